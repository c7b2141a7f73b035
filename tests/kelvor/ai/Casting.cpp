// The creature's spell-casting actions (31 and 191 at an object, 95 and 192
// at a point): turning first, the spells for the dead, the memorised copy
// and the list it comes from, the casting time with its sequence and extra
// frame, the fizzle roll and interruptions, the duration percentages, the
// unseen target and the unseen caster, and the spell number of a name.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "effect/CGameEffect.h"
#include "message/CMessage.h"

#include "fixtures/GameFormatWriter.h"
#include "kelvor/ai/CastingTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace creatureai;
using fixtures::AbilityFileWriter;

constexpr uint32_t kStateInvisible = 0x2000000;

struct TestSpell {
    uint16_t spellType;       // 1 mage, 2 priest, 4 innate
    uint16_t level;
    int16_t castingTime;
    uint16_t effectOpcode;    // one effect for the caster
    uint16_t effectTiming = 1;
    int32_t effectDuration = 0;
    uint16_t projectileType = 1;
    uint16_t targetKind = 1;  // of the first ability
};

// The effects that show which spell reached the caster: opcodes that do
// nothing and stay for their time.
constexpr uint16_t kMarkerSlow = CGameEffect::OPCODE_EQUIP_WEAPON;
constexpr uint16_t kMarkerQuick = CGameEffect::OPCODE_DITHER;

std::string MakeSpell(const TestSpell& fields)
{
    AbilityFileWriter::SpellHeader header;
    header.spellType = fields.spellType;
    header.level = fields.level;
    AbilityFileWriter::SpellAbility ability;
    ability.minLevel = 0;
    ability.range = 20;
    ability.targetKind = fields.targetKind;
    ability.castingSpeed = fields.castingTime;
    ability.projectileType = fields.projectileType;
    ability.effectCount = 1;
    AbilityFileWriter::EffectRecord effect;
    effect.opcode = fields.effectOpcode;
    effect.target = 1;
    effect.timing = fields.effectTiming;
    effect.duration = fields.effectDuration;
    return AbilityFileWriter::Spell().SetSpellHeader(header).AddSpellAbility(ability).AddEffectRecord(effect).Bytes();
}

class CreatureCastingTest : public CastingTest {
protected:
    std::vector<std::pair<std::string, std::string>> GameFiles() override
    {
        return {
            {"SPWI201.SPL", MakeSpell({1, 2, 3, kMarkerSlow})},
            {"SPWI202.SPL", MakeSpell({1, 2, 0, kMarkerQuick, 0, 60})},
            {"SPPR201.SPL", MakeSpell({2, 2, 0, 203, 0, 60})},
            {"SPIN101.SPL", MakeSpell({4, 1, 0, 204})},
            {"SPIN108.SPL", MakeSpell({4, 1, 0, 205})},
            {"SPPR502.SPL", MakeSpell({2, 5, 0, 206})},
            {"SPWI301.SPL", MakeSpell({1, 3, 0, 207})},
            {"SPPR701.SPL", MakeSpell({2, 7, 0, 208})},
            {"SPWI910.SPL", MakeSpell({1, 10, 0, 209})},
            {"SPPR001.SPL", MakeSpell({2, 0, 0, 210})},
            {"SPWI990.SPL", MakeSpell({1, 1, 0, 211, 1, 0, 290})},
            {"SPWI991.SPL", MakeSpell({1, 1, 0, 212, 1, 0, 0})},
        };
    }

    static CScriptAction CastAction(int16_t id, const char* spell, POINT point = {0, 0})
    {
        CScriptAction action;
        action.m_id = id;
        action.m_string1 = spell;
        action.m_point = point;
        return action;
    }
    static CMemorizedSpell* AddCopy(CTypedPtrList<CPtrList, CMemorizedSpell*>& list, const char* spell)
    {
        auto* pCopy = new CMemorizedSpell;
        pCopy->m_resRef = CResourceName(spell);
        pCopy->m_flags = CMemorizedSpell::FLAG_READY;
        list.AddTail(pCopy);
        return pCopy;
    }
    // The opcodes of the spells' own effects (200 and up) in a list; the
    // casting glow's effect is left out.
    static std::vector<uint16_t> Opcodes(CEffectList& list)
    {
        std::vector<uint16_t> out;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            const uint16_t nOpcode = list.GetNext(pos)->opcode;
            if (nOpcode == kMarkerSlow || nOpcode == kMarkerQuick || nOpcode >= 200)
                out.push_back(nOpcode);
        }
        return out;
    }
    // A cast of the caster at itself, run to its end; the result.
    int16_t CastAtSelf(CGameSprite& caster, int16_t id, const char* spell)
    {
        Face(caster, caster.m_pos);
        Start(caster, CastAction(id, spell), &caster);
        int16_t nResult = 0;
        TicksToEnd(caster, nResult);
        return nResult;
    }
};

TEST_F(CreatureCastingTest, ACasterFacingAwayTurnsBeforeAnythingElse)
{
    CGameSprite& caster = NewCreature({100, 96});
    CGameSprite& target = NewCreature({180, 96});
    caster.m_direction = static_cast<int16_t>((caster.GetDirectionTo(target.m_pos) + 8) % 16);
    Start(caster, CastAction(kActionCastSpell191, "SPWI202"), &target);
    EXPECT_EQ(Tick(caster), 0);
    const auto turns = Queued<CMessageTurnTowards>();
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0]->m_point.x, target.m_pos.x);
    EXPECT_EQ(turns[0]->m_point.y, target.m_pos.y);
    EXPECT_EQ(caster.m_castTicks, -1);
    EXPECT_EQ(caster.m_castSpell, nullptr);
    // Once it faces the target, the cast goes on (casting time 0: at once).
    Face(caster, target.m_pos);
    EXPECT_EQ(Tick(caster), -1);
    EXPECT_EQ(Opcodes(caster.m_effects), std::vector<uint16_t>{kMarkerQuick});
    EXPECT_EQ(SharesHeld(), 0);
}

// Casting time 3: threshold (3 x 51) >> 3 = 19 ticks of the counter in
// sequence 3, with one extra frame where the counter is 7.
TEST_F(CreatureCastingTest, CastingTimeSetsSequenceThresholdAndExtraFrame)
{
    CGameSprite& caster = NewCreature({100, 96});
    CGameSprite& target = NewCreature({180, 96});
    Face(caster, target.m_pos);
    Start(caster, CastAction(kActionCastSpell191, "SPWI201"), &target);
    for (int n = 0; n < 19; ++n) {
        ASSERT_EQ(Tick(caster), 0) << n;
        EXPECT_EQ(caster.m_sequence, 3);
        EXPECT_EQ(caster.m_castTicks, n);
        EXPECT_EQ(Frames(caster), n >= 7 ? 1 : 0) << n;
        EXPECT_TRUE(Opcodes(caster.m_effects).empty());
    }
    EXPECT_EQ(caster.m_castingTime, 3);
    EXPECT_EQ(Tick(caster), -1);
    EXPECT_EQ(caster.m_castTicks, 19);
    EXPECT_EQ(Opcodes(caster.m_effects), std::vector<uint16_t>{kMarkerSlow});
    EXPECT_EQ(caster.m_lastStatusFeedback, 64);
    // In range and in sight: the caster was told to stop walking.
    EXPECT_FALSE(Queued<CMessageClearPath>().empty());
}

TEST_F(CreatureCastingTest, CastingTimeZeroReleasesOnTheTickTheCopyIsUsed)
{
    CGameSprite& caster = NewCreature({100, 96});
    CMemorizedSpell* pCopy = AddCopy(caster.m_memorizedMage[1], "SPWI202");
    Face(caster, caster.m_pos);
    Start(caster, CastAction(kActionCastSpell, "SPWI202"), &caster);
    EXPECT_EQ(Tick(caster), -1);
    EXPECT_EQ(pCopy->m_flags & CMemorizedSpell::FLAG_READY, 0u);
    EXPECT_EQ(caster.m_sequence, 2);
    EXPECT_EQ(Opcodes(caster.m_effects), std::vector<uint16_t>{kMarkerQuick});
}

// The two spells for the dead reach a dead creature anywhere without
// walking; a spell whose first ability aims at creatures fails on it.
TEST_F(CreatureCastingTest, OnlyTheSpellsForTheDeadReachADistantCorpse)
{
    struct Case {
        const char* spell;
        int16_t result;
    } cases[] = {{"SPPR502", -1}, {"SPIN108", -1}, {"SPWI301", -2}};
    for (const Case& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& caster = NewCreature({40, 36});
        CGameSprite& corpse = NewCreature({600, 420});
        corpse.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
        Face(caster, corpse.m_pos);
        Start(caster, CastAction(kActionCastSpell191, c.spell), &corpse);
        EXPECT_EQ(Tick(caster), c.result) << c.spell;
        EXPECT_TRUE(Queued<CMessageClearPath>().empty()) << c.spell;
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(CreatureCastingTest, TheObjectCastOfSpin101NeedsNoCopyThePointCastDoes)
{
    CGameSprite& caster = NewCreature({100, 96});
    EXPECT_EQ(CastAtSelf(caster, kActionCastSpell, "SPIN101"), -1);
    EXPECT_EQ(CastAtSelf(caster, kActionCastSpell, "SPWI202"), -2);

    const POINT point = {180, 96};
    Face(caster, point);
    Start(caster, CastAction(kActionCastSpellAtPoint, "SPIN101", point), nullptr);
    int16_t nResult = 0;
    TicksToEnd(caster, nResult);
    EXPECT_EQ(nResult, -2);
    CMemorizedSpell* pCopy = AddCopy(caster.m_memorizedInnate, "SPIN101");
    Start(caster, CastAction(kActionCastSpellAtPoint, "SPIN101", point), nullptr);
    TicksToEnd(caster, nResult);
    EXPECT_EQ(nResult, -1);
    EXPECT_EQ(pCopy->m_flags & CMemorizedSpell::FLAG_READY, 0u);
}

// Priest levels above 6 use the sixth list, mage levels above 9 the ninth;
// a disabled kind finds no copy even when one is ready; a spell of level 0
// has no list at all.
TEST_F(CreatureCastingTest, TheMemorisedCopyComesFromTheListOfTheSpellsKindAndLevel)
{
    struct Case {
        const char* spell;
        bool priestList;
        int list;             // index of the list the copy is in
        int disabledKind;     // -1 none
        int16_t result;
    } cases[] = {
        {"SPPR701", true, 5, -1, -1},
        {"SPWI910", false, 8, -1, -1},
        {"SPPR201", true, 1, 1, -2},
        {"SPWI202", false, 1, 1, -1},
        {"SPWI202", false, 1, 0, -2},
        {"SPPR001", true, 0, -1, -2},
    };
    for (const Case& c : cases) {
        CGameSprite& caster = NewCreature({100, 96});
        if (c.disabledKind >= 0)
            caster.GetDerivedStats().m_disabledSpellTypes[c.disabledKind] = 1;
        CMemorizedSpell* pCopy = AddCopy(
            c.priestList ? caster.m_memorizedPriest[c.list] : caster.m_memorizedMage[c.list], c.spell);
        EXPECT_EQ(CastAtSelf(caster, kActionCastSpell, c.spell), c.result) << c.spell;
        EXPECT_EQ((pCopy->m_flags & CMemorizedSpell::FLAG_READY) == 0, c.result == -1) << c.spell;
        // The point cast takes its copy from the same list.
        if (c.result == -1) {
            pCopy->m_flags = CMemorizedSpell::FLAG_READY;
            const POINT point = {180, 96};
            Face(caster, point);
            Start(caster, CastAction(kActionCastSpellAtPoint, c.spell, point), nullptr);
            int16_t nResult = 0;
            TicksToEnd(caster, nResult);
            EXPECT_EQ(nResult, -1) << c.spell;
            EXPECT_EQ(pCopy->m_flags & CMemorizedSpell::FLAG_READY, 0u) << c.spell;
        }
    }
}

TEST_F(CreatureCastingTest, FizzleChancesFollowTheSpellsKind)
{
    struct Case {
        const char* spell;
        uint8_t mageChance;
        uint8_t priestChance;
        int16_t result;
    } cases[] = {
        {"SPWI202", 100, 0, -2},
        {"SPWI202", 0, 100, -1},
        {"SPPR201", 0, 100, -2},
        {"SPPR201", 100, 0, -1},
        {"SPIN101", 100, 100, -1},  // innate abilities never fizzle by chance
    };
    for (const Case& c : cases) {
        CGameSprite& caster = NewCreature({100, 96});
        caster.GetDerivedStats().m_spellFailureMage = c.mageChance;
        caster.GetDerivedStats().m_spellFailurePriest = c.priestChance;
        EXPECT_EQ(CastAtSelf(caster, kActionCastSpell191, c.spell), c.result) << c.spell;
        EXPECT_EQ(caster.m_lastStatusFeedback, c.result == -1 ? 64 : -1) << c.spell;
    }
}

// Interrupted before the threshold, the spell is lost without a fizzle (-1
// and no effect); interrupted on the threshold tick, it fizzles.
TEST_F(CreatureCastingTest, AnInterruptionLosesTheSpellOrFizzlesIt)
{
    for (int16_t interruptAt : {5, 19}) {
        CGameSprite& caster = NewCreature({100, 96});
        Face(caster, caster.m_pos);
        Start(caster, CastAction(kActionCastSpell191, "SPWI201"), &caster);
        int16_t nResult = 0;
        for (int n = 0; n < 30; ++n) {
            if (caster.m_castTicks + 1 == interruptAt)
                caster.m_castInterrupted = 1;
            nResult = Tick(caster);
            if (nResult != 0)
                break;
        }
        EXPECT_EQ(caster.m_castTicks, interruptAt);
        EXPECT_EQ(nResult, interruptAt < 19 ? -1 : -2);
        EXPECT_TRUE(Opcodes(caster.m_effects).empty());
        EXPECT_EQ(caster.m_lastStatusFeedback, -1);
    }
}

TEST_F(CreatureCastingTest, TimedEffectsFollowTheDurationPercentageOfTheSpellsKind)
{
    struct Case {
        const char* spell;
        uint8_t mage;
        uint8_t priest;
        uint32_t duration;
    } cases[] = {{"SPWI202", 150, 50, 90}, {"SPPR201", 150, 50, 30}, {"SPWI202", 0, 100, 0}};
    for (const Case& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& caster = NewCreature({100, 96});
        caster.GetDerivedStats().m_spellDurationModMage = c.mage;
        caster.GetDerivedStats().m_spellDurationModPriest = c.priest;
        const POINT point = {180, 96};
        Face(caster, point);
        Start(caster, CastAction(kActionCastSpellAtPoint192, c.spell, point), nullptr);
        int16_t nResult = 0;
        TicksToEnd(caster, nResult);
        EXPECT_EQ(nResult, -1);
        // At a point the caster's own effects come by message.
        const auto added = Queued<CMessageAddEffect>();
        ASSERT_EQ(added.size(), 1u) << c.spell;
        EXPECT_EQ(added[0]->m_targetId, caster.GetId());
        EXPECT_EQ(added[0]->m_pEffect->duration, c.duration) << c.spell;
    }
}

// A projectile type without a projectile class fails the release before
// any effect goes out.
TEST_F(CreatureCastingTest, AProjectileTypeOutsideTheTableFailsBeforeAnyEffect)
{
    for (const char* spell : {"SPWI990", "SPWI991"}) {
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& caster = NewCreature({100, 96});
        const POINT point = {180, 96};
        Face(caster, point);
        Start(caster, CastAction(kActionCastSpellAtPoint192, spell, point), nullptr);
        int16_t nResult = 0;
        TicksToEnd(caster, nResult);
        EXPECT_EQ(nResult, -2) << spell;
        EXPECT_TRUE(Queued<CMessageAddEffect>().empty()) << spell;
        EXPECT_EQ(caster.m_lastStatusFeedback, -1);
    }
}

TEST_F(CreatureCastingTest, AnUnseenTargetFailsAndAnUnseenCasterShowsItself)
{
    CGameSprite& caster = NewCreature({100, 96});
    CGameSprite& target = NewCreature({180, 96});
    Face(caster, target.m_pos);
    target.GetDerivedStats().m_stateFlags |= kStateInvisible;
    Start(caster, CastAction(kActionCastSpell191, "SPWI202"), &target);
    EXPECT_EQ(Tick(caster), -2);
    EXPECT_EQ(caster.m_lastStatusFeedback, 32);
    const auto triggers = Queued<CMessageAddTrigger>();
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0]->m_trigger.m_id, 38);
    EXPECT_EQ(triggers[0]->m_targetId, caster.GetId());

    // An invisible caster casting at another creature gets the force-visible
    // effect; casting at itself it does not.
    target.GetDerivedStats().m_stateFlags &= ~kStateInvisible;
    caster.GetDerivedStats().m_stateFlags |= kStateInvisible;
    m_app->m_cMessageQueue.RemoveAll();
    Start(caster, CastAction(kActionCastSpell191, "SPWI202"), &target);
    EXPECT_EQ(Tick(caster), -1);
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{136, caster.GetId()}}));
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(CastAtSelf(caster, kActionCastSpell191, "SPWI202"), -1);
    EXPECT_TRUE(QueuedEffects().empty());
}

TEST(SpellNumber, KindFromTheThirdCharacterNumberFromTheDigitsThatExist)
{
    struct Case {
        const char* name;
        int32_t number;
    } cases[] = {
        {"SPPR502", 1502}, {"SPWI504", 2504}, {"SPIN101", 3101}, {"SPWI5", 2005},  {"SPWI50", 2050},
        {"SPW", 2000},     {"SP", 3000},      {"", 3000},        {"sppr502", 3502}, {"SPPR5X2", 1005},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpellNumberFromName(c.name), c.number) << c.name;
}

} // namespace
