// The spell states of opcode 201: the ward values they raise, the effects
// they hand on with the caster's level, their visuals, the refused second
// casts, the suppressed cast and the source that cannot be read.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "fixtures/GameFormatWriter.h"
#include "projectile/NewSpellEffects.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace protectionspelltest {

std::string SpellOfType(uint16_t nType)
{
    fixtures::AbilityFileWriter::SpellHeader header;
    header.spellType = nType;
    header.level = 1;
    return fixtures::AbilityFileWriter::Spell().SetSpellHeader(header).AddSpellAbility({}).Bytes();
}

constexpr uint32_t kNow = 3000;
// The effect's expiry as the first timing step leaves it.
constexpr uint32_t kExpiry = kNow + 900;

} // namespace protectionspelltest

using namespace protectionspelltest;

class ProtectionSpellTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        std::vector<std::pair<std::string, std::string>> spells;
        for (const char* name : {"SPWI304", "SPWI111", "SPWI209", "SPWI704", "SPWI102", "SPWI601", "SPWI312",
                                 "SPWI119", "SPWI314"})
            spells.emplace_back(name, SpellOfType(1));
        for (const char* name : {"SPPR302", "SPPR106"})
            spells.emplace_back(name, SpellOfType(2));
        InstallFiles("SPL", spells);
        SetClock(kNow);
        SetClockRunning(true);
    }

    // A caster of the class and level, standing in the area.
    CGameSprite* Caster(uint8_t nClass, uint8_t nLevel, POINT at = {100, 300})
    {
        CGameSprite* pCaster = NewCreatureAt(at);
        pCaster->GetAIType().m_class = nClass;
        pCaster->m_derivedStats.m_level1 = nLevel;
        return pCaster;
    }
    CGameSprite* Mage(uint8_t nLevel) { return Caster(CComputedStats::CLASS_MAGE, nLevel); }

    static std::unique_ptr<CGameEffect> State(int32_t nState, int32_t sourceId, const char* cell = "SPSHIELD")
    {
        CGameEffectRecord record = Record(CGameEffect::OPCODE_PROTECTION_SPELL, 0, nState, 0, 0);
        std::unique_ptr<CGameEffect> pEffect(CGameEffect::CreateEffect(record, {-1, -1}, sourceId, {-1, -1}));
        pEffect->resource = CResourceName(cell);
        pEffect->duration = kExpiry;
        return pEffect;
    }

    // The attached visual of a group, or null.
    static CSpellVisualCellOffset* Visual(CGameSprite* pCreature, uint8_t nGroup)
    {
        for (int32_t i = 0; i < pCreature->m_attachedEffectCount; ++i) {
            auto* pVisual = dynamic_cast<CSpellVisualCellOffset*>(pCreature->m_attachedEffects[i]);
            if (pVisual != nullptr && pVisual->kind == nGroup)
                return pVisual;
        }
        return nullptr;
    }


    static std::vector<uint16_t> HandedOpcodes(const NotingCreature& creature)
    {
        std::vector<uint16_t> opcodes;
        for (const auto& handed : creature.handed)
            opcodes.push_back(handed.opcode);
        return opcodes;
    }
};

TEST_F(ProtectionSpellTest, TheFactoryBuildsTheClassWithDiceAndItsCopy)
{
    std::unique_ptr<CGameEffect> pEffect = Effect(CGameEffect::OPCODE_PROTECTION_SPELL, 0, 14);
    ASSERT_NE(dynamic_cast<CGameEffectProtectionSpell*>(pEffect.get()), nullptr);
    EXPECT_EQ(pEffect->HasProperty(), 1);
    std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
    ASSERT_NE(dynamic_cast<CGameEffectProtectionSpell*>(pCopy.get()), nullptr);
    EXPECT_EQ(pCopy->param2, 14);
}

// The return ward refuses a second cast while it holds: the fizzle plays at
// the creature, and neither the ward nor the first visual change.
TEST_F(ProtectionSpellTest, TheReturnWardFizzlesWhenCastAgain)
{
    CGameSprite* pCaster = Mage(6);
    CGameSprite* pTarget = NewCreatureAt({400, 300});
    pTarget->m_height = 12;

    auto pFirst = State(3, pCaster->m_id);
    EXPECT_EQ(pFirst->ApplyEffect(pTarget), 1);
    EXPECT_EQ(pFirst->done, 1);
    EXPECT_EQ(pTarget->m_wardGroup3, 1);
    CSpellVisualCellOffset* pVisual = Visual(pTarget, 3);
    ASSERT_NE(pVisual, nullptr);
    EXPECT_EQ(pVisual->playMode, 4);
    EXPECT_EQ(pVisual->endTime, kNow + 75 * 6);
    EXPECT_TRUE(VisualsInArea("SE10FIZZ").empty());

    pTarget->m_wardGroup3 = 2;   // one charge spent by a hit already
    const size_t nEffects = static_cast<size_t>(pTarget->m_effects.GetCount());
    auto pSecond = State(3, pCaster->m_id);
    EXPECT_EQ(pSecond->ApplyEffect(pTarget), 1);
    EXPECT_EQ(pSecond->done, 1);
    EXPECT_EQ(pTarget->m_wardGroup3, 2);
    EXPECT_EQ(Visual(pTarget, 3), pVisual);
    EXPECT_EQ(pTarget->m_attachedEffectCount, 1);
    EXPECT_EQ(static_cast<size_t>(pTarget->m_effects.GetCount()), nEffects);

    const std::vector<CSpellVisualCell*> fizzles = VisualsInArea("SE10FIZZ");
    ASSERT_EQ(fizzles.size(), 1u);
    EXPECT_EQ(fizzles[0]->m_pos.x, 400);
    EXPECT_EQ(fizzles[0]->m_pos.y, 300);
    EXPECT_EQ(fizzles[0]->m_height, 12);
    EXPECT_EQ(fizzles[0]->playMode, 1);
    EXPECT_EQ(fizzles[0]->m_fireSound, CResourceName("MAGIC01"));
    EXPECT_EQ(fizzles[0]->m_sound.GetChannel(), 3);
    EXPECT_EQ(fizzles[0]->m_fireSoundLooping, 0);
}

// The stronger return ward takes a fifth of the caster's level as charges:
// below level 5 that is none, so the next cast is not refused.
TEST_F(ProtectionSpellTest, TheStrongReturnWardCountsFifthsOfTheLevel)
{
    struct Case {
        uint8_t level;
        uint8_t charges;
    };
    for (const Case c : {Case{4, 0}, Case{5, 1}, Case{14, 2}}) {
        SCOPED_TRACE(c.level);
        CGameSprite* pCaster = Mage(c.level);
        NotingCreature* pTarget = NewNotingCreature();
        auto pEffect = State(16, pCaster->m_id);
        pEffect->ApplyEffect(pTarget);
        EXPECT_EQ(pTarget->m_wardGroup3, c.charges);
        ASSERT_EQ(pTarget->handed.size(), 1u);
        EXPECT_EQ(pTarget->handed[0].opcode, CGameEffect::OPCODE_COLORGLOW_PULSE);
        EXPECT_EQ(static_cast<uint32_t>(pTarget->handed[0].param1), 0x615AB400u);
        EXPECT_EQ(pTarget->handed[0].effect->durationSeconds, 5 * c.level);
        CSpellVisualCellOffset* pVisual = Visual(pTarget, 16);
        ASSERT_NE(pVisual, nullptr);
        EXPECT_EQ(pVisual->m_pMainCell->m_imageState.GetTintColor(), 0x615AB4u);

        // A second cast fizzles only while charges are left.
        auto pAgain = State(16, pCaster->m_id);
        pAgain->ApplyEffect(pTarget);
        EXPECT_EQ(pTarget->handed.size(), c.charges == 0 ? 2u : 1u);
    }
}

// The absorb pool is 3 plus the level plus 0..9; its visual ends 75 ticks a
// level later, and the pool goes with it.
TEST_F(ProtectionSpellTest, TheAbsorbPoolLastsAsLongAsItsVisual)
{
    CGameSprite* pCaster = Mage(5);
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::srand(seed);
        CGameSprite* pTarget = NewCreatureAt({400, 300});
        auto pEffect = State(0, pCaster->m_id);
        ASSERT_EQ(pEffect->ApplyEffect(pTarget), 1);
        const int16_t nPool = static_cast<int16_t>(pTarget->m_wardGroup0);
        EXPECT_GE(nPool, 8);
        EXPECT_LE(nPool, 17);
        CSpellVisualCellOffset* pVisual = Visual(pTarget, 0);
        ASSERT_NE(pVisual, nullptr);
        EXPECT_EQ(pVisual->endTime, kNow + 375);
        EXPECT_EQ(pVisual->m_sourceId, pCaster->m_id);
        EXPECT_EQ(pVisual->m_cell, CResourceName("SPSHIELD"));

        SetClock(kNow + 374);
        pTarget->UpdateOverlays();
        EXPECT_EQ(pTarget->m_wardGroup0, nPool);
        SetClock(kNow + 375);
        pTarget->UpdateOverlays();
        EXPECT_EQ(pTarget->m_wardGroup0, 0);
        EXPECT_EQ(pTarget->m_attachedEffectCount, 0);
        SetClock(kNow);
    }
}

// The states that hand effects on: the opcodes in order, the ward they
// raise, and the end of their visual, for a level-4 mage.
TEST_F(ProtectionSpellTest, StatesHandTheirEffectsAndTimeTheirVisuals)
{
    using Op = CGameEffect;
    const std::vector<uint16_t> saves = {Op::OPCODE_SAVEVSDEATH, Op::OPCODE_SAVEVSWANDS, Op::OPCODE_SAVEVSPOLY,
                                         Op::OPCODE_SAVEVSBREATH, Op::OPCODE_SAVEVSSPELL};
    auto withSaves = [&saves](uint16_t first) {
        std::vector<uint16_t> all = {first};
        all.insert(all.end(), saves.begin(), saves.end());
        return all;
    };
    struct Case {
        int32_t state;
        std::vector<uint16_t> opcodes;
        int32_t seconds;                        // the first handed effect's duration
        uint8_t CGameSprite::*ward;             // the u8 ward raised, or null
        uint32_t endTime;
        uint32_t tint;
    };
    const Case cases[] = {
        {1, withSaves(Op::OPCODE_AC), 100, &CGameSprite::m_wardGroup1, kNow + 1500, CSpellVisualCell::NO_COLOUR},
        {4, {}, 0, &CGameSprite::m_wardGroup4, kNow + 1050, CSpellVisualCell::NO_COLOUR},
        {13, {}, 0, nullptr, kNow + 750, CSpellVisualCell::NO_COLOUR},
        {14, {Op::OPCODE_RESISTFIRE, Op::OPCODE_RESISTMAGICFIRE}, 20, nullptr, kNow + 300, 0x5EC2FE},
        // 25 x 4 / 2 seconds.
        {15, withSaves(Op::OPCODE_AC), 50, &CGameSprite::m_wardGroup1, kNow + 750, 0x538D90},
    };
    CGameSprite* pCaster = Mage(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        NotingCreature* pTarget = NewNotingCreature();
        auto pEffect = State(c.state, pCaster->m_id);
        EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_EQ(HandedOpcodes(*pTarget), c.opcodes);
        for (const auto& handed : pTarget->handed) {
            EXPECT_EQ(handed.listKind, 1);
            EXPECT_EQ(handed.noSave, 1);
            EXPECT_EQ(handed.sourceId, -1);
        }
        if (!c.opcodes.empty())
            EXPECT_EQ(pTarget->handed[0].effect->durationSeconds, c.seconds);
        if (c.ward != nullptr)
            EXPECT_EQ(pTarget->*c.ward, 1);
        CSpellVisualCellOffset* pVisual = Visual(pTarget, static_cast<uint8_t>(c.state));
        ASSERT_NE(pVisual, nullptr);
        EXPECT_EQ(pVisual->endTime, c.endTime);
        EXPECT_EQ(pVisual->m_pMainCell->m_imageState.GetTintColor(), c.tint);
    }
}

// The armour state's saves come from the armour's record with their own
// bonus; the record's power and duration stay.
TEST_F(ProtectionSpellTest, TheSavesShareTheArmourRecord)
{
    CGameSprite* pCaster = Mage(2);
    NotingCreature* pTarget = NewNotingCreature();
    State(1, pCaster->m_id)->ApplyEffect(pTarget);
    ASSERT_EQ(pTarget->handed.size(), 6u);
    EXPECT_EQ(pTarget->handed[0].param1, 3);
    EXPECT_EQ(pTarget->handed[0].param2, 0x10);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(pTarget->handed[i].param1, 1);
        EXPECT_EQ(pTarget->handed[i].param2, 0);
        EXPECT_EQ(pTarget->handed[i].effect->durationSeconds, 50);
        EXPECT_EQ(pTarget->handed[i].effect->power, 1);
    }
}

// The fire aura's pulse starts at once; its glow and both resistances wait
// 35 ticks. Its level is the caster's priest level.
TEST_F(ProtectionSpellTest, TheFireAuraDelaysItsGlowAndResistances)
{
    CGameSprite* pPriest = Caster(CComputedStats::CLASS_CLERIC, 3);
    NotingCreature* pTarget = NewNotingCreature();
    State(11, pPriest->m_id)->ApplyEffect(pTarget);
    ASSERT_EQ(HandedOpcodes(*pTarget),
              (std::vector<uint16_t>{CGameEffect::OPCODE_SINGLECOLORPULSEALL, CGameEffect::OPCODE_COLORGLOW_PULSE,
                                     CGameEffect::OPCODE_RESISTFIRE, CGameEffect::OPCODE_RESISTMAGICFIRE}));
    EXPECT_EQ(pTarget->handed[0].timing, CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_PERMANENT);
    EXPECT_EQ(pTarget->handed[0].effect->special, 0);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(pTarget->handed[i].timing, CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_DELAYED_DURATION);
        EXPECT_EQ(pTarget->handed[i].effect->special, 35);
        EXPECT_EQ(pTarget->handed[i].effect->durationSeconds, 40);
    }
    EXPECT_EQ(pTarget->handed[2].param1, 50);
    EXPECT_EQ(pTarget->handed[3].param2, 1);
    ASSERT_NE(Visual(pTarget, 11), nullptr);
    EXPECT_EQ(Visual(pTarget, 11)->endTime, kNow + 15 * 40);
}

// The second pool's visual uses "TRAVEL" whatever the effect named, is
// hidden and still, and takes the state's practically endless effects with
// it when it ends.
TEST_F(ProtectionSpellTest, TheSecondPoolMarksItsLifetimeWithAHiddenVisual)
{
    CGameSprite* pCaster = Mage(3);
    CGameSprite* pTarget = NewCreatureAt({400, 300});
    auto pEffect = State(7, pCaster->m_id, "SPSHIELD");
    pEffect->ApplyEffect(pTarget);
    EXPECT_EQ(pEffect->resource, CResourceName("TRAVEL"));
    EXPECT_EQ(static_cast<int16_t>(pTarget->m_wardGroup7), 11);
    CSpellVisualCellOffset* pVisual = Visual(pTarget, 7);
    ASSERT_NE(pVisual, nullptr);
    EXPECT_EQ(pVisual->m_cell, CResourceName("TRAVEL"));
    EXPECT_EQ(pVisual->m_visible, 0);
    EXPECT_EQ(pVisual->animating, 0);

    std::vector<uint16_t> onCreature = Opcodes(pTarget->m_effects);
    EXPECT_EQ(std::count(onCreature.begin(), onCreature.end(), CGameEffect::OPCODE_COLORGLOW_SOLID), 1);
    EXPECT_EQ(std::count(onCreature.begin(), onCreature.end(), CGameEffect::OPCODE_AC), 1);

    pVisual->finished = 1;
    pTarget->UpdateOverlays();
    EXPECT_EQ(pTarget->m_wardGroup7, 0);
    onCreature = Opcodes(pTarget->m_effects);
    EXPECT_EQ(std::count(onCreature.begin(), onCreature.end(), CGameEffect::OPCODE_COLORGLOW_SOLID), 0);
    EXPECT_EQ(std::count(onCreature.begin(), onCreature.end(), CGameEffect::OPCODE_AC), 0);
}

// The globe holds its last frame until the effect's expiry and brings an
// outer visual of group 10; both carry a radius of 6 a level.
TEST_F(ProtectionSpellTest, TheGlobeAttachesTwoVisuals)
{
    CGameSprite* pCaster = Mage(4);
    NotingCreature* pTarget = NewNotingCreature();
    State(8, pCaster->m_id)->ApplyEffect(pTarget);
    CSpellVisualCellOffset* pInner = Visual(pTarget, 8);
    CSpellVisualCellOffset* pOuter = Visual(pTarget, 10);
    ASSERT_NE(pInner, nullptr);
    ASSERT_NE(pOuter, nullptr);
    EXPECT_EQ(pInner->playMode, 0);
    EXPECT_EQ(pOuter->playMode, 2);
    EXPECT_EQ(pOuter->m_cell, CResourceName("S061GLWB"));
    for (CSpellVisualCellOffset* pVisual : {pInner, pOuter}) {
        EXPECT_EQ(pVisual->endTime, kExpiry);
        EXPECT_EQ(pVisual->m_sparkleColour, 24);
    }
    EXPECT_TRUE(pTarget->handed.empty());
}

// The looping states play their middle part for the rest of the effect;
// state 6 is suppressed for one spell cast in the altered areas.
TEST_F(ProtectionSpellTest, TheLoopingStatesAndTheSuppressedCast)
{
    CGameSprite* pCaster = Mage(4);
    CGameSprite* pTarget = NewCreatureAt({400, 300});
    auto pLoop = State(5, pCaster->m_id);
    pLoop->ApplyEffect(pTarget);
    ASSERT_NE(Visual(pTarget, 5), nullptr);
    EXPECT_EQ(Visual(pTarget, 5)->playMode, 3);
    EXPECT_EQ(Visual(pTarget, 5)->loopTicks, kExpiry - kNow);
    EXPECT_EQ(Visual(pTarget, 5)->twoLayers, 0);

    auto pElsewhere = State(6, pCaster->m_id);
    pElsewhere->sourceResource = CResourceName("SPWI504");
    pElsewhere->ApplyEffect(pTarget);
    ASSERT_NE(Visual(pTarget, 6), nullptr);
    EXPECT_EQ(Visual(pTarget, 6)->twoLayers, 1);
    EXPECT_EQ(Visual(pTarget, 6)->loopTicks, kExpiry - kNow);

    m_area->resourceName = CResourceName("AR0901");
    ClearQueue();
    CGameSprite* pOther = NewCreatureAt({500, 300});
    // Another spell is not suppressed there.
    auto pOtherSpell = State(6, pCaster->m_id);
    pOtherSpell->sourceResource = CResourceName("SPWI505");
    pOtherSpell->ApplyEffect(pOther);
    EXPECT_NE(Visual(pOther, 6), nullptr);
    EXPECT_TRUE(QueuedOf<CMessagePlaySound>().empty());

    CGameSprite* pThird = NewCreatureAt({600, 300});
    auto pSuppressed = State(6, pCaster->m_id);
    pSuppressed->sourceResource = CResourceName("SPWI504");
    pSuppressed->targetId = pThird->m_id;
    EXPECT_EQ(pSuppressed->ApplyEffect(pThird), 1);
    EXPECT_EQ(pSuppressed->done, 1);
    EXPECT_EQ(pThird->m_attachedEffectCount, 0);
    const std::vector<CMessagePlaySound*> sounds = QueuedOf<CMessagePlaySound>();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->m_name, CResourceName("MAGIC02"));
}

// Nothing happens for a dead target or a caster the registry cannot give;
// the latter leaves the effect running, to end on its next pass.
TEST_F(ProtectionSpellTest, DeadTargetsAndLostCastersGetNothing)
{
    CGameSprite* pCaster = Mage(5);
    struct Case {
        uint16_t hitPoints;
        uint32_t state;
    };
    for (const Case c : {Case{static_cast<uint16_t>(-10), 0}, Case{20, 0x800}}) {
        NotingCreature* pTarget = NewNotingCreature();
        SetBase16(pTarget, CGameSprite::OFS_HIT_POINTS, c.hitPoints);
        SetBase32(pTarget, CGameSprite::OFS_STATE_FLAGS, c.state);
        auto pEffect = State(1, pCaster->m_id);
        EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_EQ(pTarget->m_wardGroup1, 0);
        EXPECT_TRUE(pTarget->handed.empty());
        EXPECT_EQ(pTarget->m_attachedEffectCount, 0);
    }

    NotingCreature* pTarget = NewNotingCreature();
    auto pLost = State(1, 0x7FFF0000);
    EXPECT_EQ(pLost->ApplyEffect(pTarget), 0);
    EXPECT_EQ(pLost->done, 0);
    EXPECT_EQ(pLost->firstApply, 0);
    EXPECT_EQ(pTarget->m_wardGroup1, 0);
    EXPECT_TRUE(pTarget->handed.empty());
    EXPECT_EQ(pTarget->m_attachedEffectCount, 0);
    EXPECT_EQ(pLost->ApplyEffect(pTarget), 1);
    EXPECT_EQ(pLost->done, 1);
    EXPECT_EQ(pTarget->m_attachedEffectCount, 0);

    // A source that is no creature has no caster level: it counts as lost.
    auto* pObject = new CSpellVisualCell(CResourceName("SPSHIELD"), 1, 0x40, 0, 0, 1);
    ASSERT_TRUE(pObject->PlaceInArea(m_area, {300, 300}, 0, CGameObject::LIST_FRONT, CResourceName(), 0, 0, 1));
    auto pFromObject = State(1, pObject->m_id);
    EXPECT_EQ(pFromObject->ApplyEffect(pTarget), 0);
    EXPECT_EQ(pFromObject->done, 0);
    EXPECT_EQ(pTarget->m_wardGroup1, 0);
    EXPECT_TRUE(pTarget->handed.empty());
}

// A new cast of a state replaces its visual while the earlier cast's
// effects stay.
TEST_F(ProtectionSpellTest, ACastAgainReplacesTheVisualOfItsGroup)
{
    CGameSprite* pCaster = Mage(2);
    NotingCreature* pTarget = NewNotingCreature();
    State(1, pCaster->m_id)->ApplyEffect(pTarget);
    SetClock(kNow + 100);
    State(1, pCaster->m_id)->ApplyEffect(pTarget);
    EXPECT_EQ(pTarget->m_attachedEffectCount, 1);
    ASSERT_NE(Visual(pTarget, 1), nullptr);
    EXPECT_EQ(Visual(pTarget, 1)->endTime, kNow + 100 + 750);
    EXPECT_EQ(pTarget->handed.size(), 12u);
    EXPECT_EQ(pTarget->m_wardGroup1, 1);
}
