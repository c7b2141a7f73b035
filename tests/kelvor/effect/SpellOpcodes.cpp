// Casts the source creature is told to make (level floor, the message that
// carries them, a missing source), spells learnt by the level their names
// carry, innate abilities granted and taken, and the locks on action
// buttons and spell kinds that hold only while their effects last.
#include "kelvor/effect/EffectHarness.h"

#include "game/CSelectionGroup.h"

#include "fixtures/GameFormatWriter.h"

#include <cstring>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace spellopcodetest {

using Writer = fixtures::AbilityFileWriter;

// A spell whose abilities have these minimum levels, in order.
std::string SpellWithLevels(const std::vector<uint16_t>& minLevels)
{
    Writer::SpellHeader header;
    header.spellType = 1;
    header.level = 5;
    Writer w = Writer::Spell();
    w.SetSpellHeader(header);
    for (uint16_t level : minLevels) {
        Writer::SpellAbility ability;
        ability.minLevel = level;
        w.AddSpellAbility(ability);
    }
    return w.Bytes();
}

} // namespace spellopcodetest

class SpellOpcodeTest : public EffectHarness {
protected:
    static constexpr int32_t kLongAfter = 100000;

    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(100);
        // The first ability's floor counts, not the highest one.
        InstallFiles("spl", {{"SPWI501", spellopcodetest::SpellWithLevels({5, 9})},
                             {"SPWI502", spellopcodetest::SpellWithLevels({})},
                             {"SPIN101", spellopcodetest::SpellWithLevels({1})}});
        m_caster = NewCreatureAt({100, 100});
        m_target = NewCreatureAt({200, 120});
        ASSERT_NE(m_caster, nullptr);
        ASSERT_NE(m_target, nullptr);
        ClearQueue();
    }

    // An effect the caster sent, aimed at a point.
    std::unique_ptr<CGameEffect> FromCaster(uint16_t opcode, const char* szSpell, int32_t param1,
                                            int32_t sourceId, POINT targetPoint = {-1, -1})
    {
        CGameEffectRecord record = Record(opcode, param1, 0);
        std::unique_ptr<CGameEffect> effect(
            CGameEffect::CreateEffect(record, m_caster->GetPos(), sourceId, targetPoint));
        if (effect != nullptr)
            effect->resource = szSpell;
        return effect;
    }
    std::unique_ptr<CGameEffect> Effect(uint16_t opcode, const char* szSpell, int32_t param2)
    {
        std::unique_ptr<CGameEffect> effect(Make(Record(opcode, 0, param2)));
        if (effect != nullptr)
            effect->resource = szSpell;
        return effect;
    }
    void AddTimed(uint16_t opcode, int32_t param2, int32_t endTick)
    {
        m_target->m_effects.AddTail(Make(Record(opcode, 0, param2, CGameEffect::TIMING_RUNNING, endTick)));
    }

    // Names of every known spell, list by list (priest levels, mage levels,
    // then innate abilities), as "list:name".
    std::vector<std::string> Known(CGameSprite* pCreature)
    {
        std::vector<std::string> names;
        for (int n = 0; n < CGameSprite::NUM_KNOWN_SPELL_LISTS; ++n)
            for (POSITION pos = pCreature->m_knownSpells[n].GetHeadPosition(); pos != nullptr;) {
                CKnownSpell* pSpell = pCreature->m_knownSpells[n].GetNext(pos);
                names.push_back(std::to_string(n) + ":" + static_cast<LPCSTR>(pSpell->m_resRef.GetString()));
            }
        return names;
    }

    std::vector<uint32_t> DisabledButtons()
    {
        const CComputedStats& stats = Stats(m_target);
        return std::vector<uint32_t>(stats.m_disabledButtons,
                                     stats.m_disabledButtons + CComputedStats::DISABLED_BUTTONS);
    }

    static void SetSpellButton(CActionButtonRecord& button, const char* szName)
    {
        button = CActionButtonRecord();
        button.m_key.m_type = 1;
        button.m_key.m_resRef = szName;
        button.m_count = 1;
    }

    CGameSprite* m_caster = nullptr;
    CGameSprite* m_target = nullptr;
};

// Each opcode builds its own class, and a copy (as an item or spell hands
// out) is of that class with the same fields.
TEST_F(SpellOpcodeTest, FactoryBuildsEachClassAndCopiesKeepIt)
{
    const struct {
        uint16_t opcode;
        const std::type_info& type;
    } rows[] = {
        {CGameEffect::OPCODE_DISABLE_BUTTON, typeid(CGameEffectDisableButton)},
        {CGameEffect::OPCODE_DISABLE_SPELLTYPE, typeid(CGameEffectDisableSpellType)},
        {CGameEffect::OPCODE_CAST_SPELL, typeid(CGameEffectCastSpell)},
        {CGameEffect::OPCODE_LEARN_SPELL, typeid(CGameEffectLearnSpell)},
        {CGameEffect::OPCODE_CAST_SPELL_POINT, typeid(CGameEffectCastSpellPoint)},
        {CGameEffect::OPCODE_ADD_INNATE_ABILITY, typeid(CGameEffectAddInnateAbility)},
        {CGameEffect::OPCODE_REMOVE_INNATE_ABILITY, typeid(CGameEffectRemoveInnateAbility)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.opcode);
        std::unique_ptr<CGameEffect> effect(Effect(row.opcode, "SPWI501", 2));
        ASSERT_NE(effect, nullptr);
        const CGameEffect& built = *effect;
        EXPECT_EQ(typeid(built), row.type);
        effect->sourceId = 31;
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        ASSERT_NE(copy, nullptr);
        const CGameEffect& copied = *copy;
        EXPECT_EQ(typeid(copied), row.type);
        EXPECT_TRUE(*copy == *effect);
        EXPECT_EQ(copy->param2, 2);
        EXPECT_TRUE(copy->resource == CResourceName("SPWI501"));
    }
}

// The cast goes to the source as an order from the target: the target's own
// selector, the spell, and a level raised to the first ability's floor and
// kept in the effect. A spell without abilities, or no spell at all, keeps
// the given level.
TEST_F(SpellOpcodeTest, CastSpellSendsTheSourceACastAtTheFloorLevel)
{
    struct Case {
        const char* spell;
        int32_t level;
        int32_t castAt;
    };
    const Case cases[] = {
        {"SPWI501", 1, 5},
        {"SPWI501", 9, 9},
        {"SPWI502", 3, 3},
        {"SPWI599", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spell) + " at " + std::to_string(c.level));
        ClearQueue();
        auto cast = FromCaster(CGameEffect::OPCODE_CAST_SPELL, c.spell, c.level, m_caster->GetId());
        ASSERT_NE(cast, nullptr);
        EXPECT_EQ(cast->ApplyEffect(m_target), 1);
        EXPECT_EQ(cast->done, 1);
        EXPECT_EQ(cast->param1, c.castAt);

        const auto sent = QueuedOf<CMessageAddAction>();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->m_targetId, m_caster->GetId());
        EXPECT_EQ(sent[0]->m_callerId, m_target->GetId());
        CScriptAction& action = sent[0]->m_action;
        EXPECT_EQ(action.m_id, 113);
        EXPECT_EQ(action.m_string1, CString(c.spell));
        EXPECT_EQ(action.m_int1, c.castAt);
        EXPECT_EQ(action.m_int2, 0);
        EXPECT_TRUE(action.m_selector2 == m_target->GetAIType());
    }

    // The caster queues the cast when the message runs.
    const int nBefore = m_caster->m_actionQueue.GetCount();
    m_app->m_cMessageQueue.RunMessages();
    ASSERT_EQ(m_caster->m_actionQueue.GetCount(), nBefore + 1);
    EXPECT_EQ(m_caster->m_actionQueue.GetTail()->m_id, 113);
    EXPECT_EQ(m_caster->m_actionQueue.GetTail()->m_string1, CString("SPWI599"));
}

TEST_F(SpellOpcodeTest, CastAtPointCarriesTheEffectsTargetPoint)
{
    auto cast = FromCaster(CGameEffect::OPCODE_CAST_SPELL_POINT, "SPWI501", 2, m_caster->GetId(), {300, 210});
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->ApplyEffect(m_target), 1);
    EXPECT_EQ(cast->done, 1);
    EXPECT_EQ(cast->param1, 5);

    const auto sent = QueuedOf<CMessageAddAction>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_targetId, m_caster->GetId());
    EXPECT_EQ(sent[0]->m_callerId, m_target->GetId());
    const CScriptAction& action = sent[0]->m_action;
    EXPECT_EQ(action.m_id, 114);
    EXPECT_EQ(action.m_string1, CString("SPWI501"));
    EXPECT_EQ(action.m_int1, 5);
    EXPECT_EQ(action.m_int2, -1);
    EXPECT_EQ(action.m_point.x, 300);
    EXPECT_EQ(action.m_point.y, 210);
}

// With no source the message finds nobody to run on: nothing is queued and
// no creature gains an action, but the effect still ends.
TEST_F(SpellOpcodeTest, CastWithoutASourceCastsNothing)
{
    for (uint16_t opcode : {CGameEffect::OPCODE_CAST_SPELL, CGameEffect::OPCODE_CAST_SPELL_POINT}) {
        SCOPED_TRACE(opcode);
        const int nCaster = m_caster->m_actionQueue.GetCount();
        const int nTarget = m_target->m_actionQueue.GetCount();
        auto cast = FromCaster(opcode, "SPWI501", 1, -1, {300, 210});
        ASSERT_NE(cast, nullptr);
        EXPECT_EQ(cast->ApplyEffect(m_target), 1);
        EXPECT_EQ(cast->done, 1);
        m_app->m_cMessageQueue.RunMessages();
        EXPECT_EQ(QueuedCount(), 0u);
        EXPECT_EQ(m_caster->m_actionQueue.GetCount(), nCaster);
        EXPECT_EQ(m_target->m_actionQueue.GetCount(), nTarget);
    }
}

// The level comes from the third character from the end; the kind from
// param2. Names too short for that character, or without a digit there
// (or a 0), and kinds outside 0..2 teach nothing; every one ends.
TEST_F(SpellOpcodeTest, LearnSpellAddsToTheListOfTheLevelInItsName)
{
    struct Case {
        const char* spell;
        int32_t kind;
        std::vector<std::string> known;
    };
    const Case cases[] = {
        {"SPPR101", 1, {"0:SPPR101"}},
        {"SPPR603", 1, {"5:SPPR603"}},
        {"SPWI304", 0, {"8:SPWI304"}},
        {"SPWI915", 0, {"14:SPWI915"}},
        {"SPIN101", 2, {"15:SPIN101"}},
        {"SPWI304", 3, {}},
        {"SPWI304", -1, {}},
        {"SPPR701", 1, {}},
        {"SPWI004", 0, {}},
        {"SPWIX04", 0, {}},
        {"04", 0, {}},
        {"", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spell) + " kind " + std::to_string(c.kind));
        CGameSprite* pLearner = NewCreature();
        ASSERT_NE(pLearner, nullptr);
        const std::vector<std::string> before = Known(pLearner);
        auto learn = Effect(CGameEffect::OPCODE_LEARN_SPELL, c.spell, c.kind);
        ASSERT_NE(learn, nullptr);
        EXPECT_EQ(learn->ApplyEffect(pLearner), 1);
        EXPECT_EQ(learn->done, 1);
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.known.begin(), c.known.end());
        EXPECT_EQ(Known(pLearner), expected);
        // A second lesson adds no second entry.
        learn->ApplyEffect(pLearner);
        EXPECT_EQ(Known(pLearner), expected);
    }
}

// A grant needs a spell resource of that name; the removal takes back what
// the grant gave.
TEST_F(SpellOpcodeTest, InnateAbilityIsGrantedOnlyForAKnownSpellAndTakenBack)
{
    auto missing = Effect(CGameEffect::OPCODE_ADD_INNATE_ABILITY, "SPIN999", 0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->ApplyEffect(m_target), 1);
    EXPECT_EQ(missing->done, 1);
    EXPECT_TRUE(m_target->m_knownSpells[CGameSprite::KNOWN_LIST_INNATE].IsEmpty());
    EXPECT_TRUE(m_target->m_memorizedInnate.IsEmpty());

    auto grant = Effect(CGameEffect::OPCODE_ADD_INNATE_ABILITY, "SPIN101", 0);
    ASSERT_NE(grant, nullptr);
    EXPECT_EQ(grant->ApplyEffect(m_target), 1);
    EXPECT_EQ(grant->done, 1);
    EXPECT_NE(m_target->FindKnownInnateAbility(CResourceName("SPIN101"), 0), -1);
    ASSERT_EQ(m_target->m_memorizedInnate.GetCount(), 1);
    EXPECT_EQ(m_target->m_memorizedInnate.GetHead()->m_flags & CMemorizedSpell::FLAG_READY,
              CMemorizedSpell::FLAG_READY);
    ASSERT_NE(m_target->m_memorizationInnate, nullptr);
    EXPECT_EQ(m_target->m_memorizationInnate->m_memorizable, 1);

    auto take = Effect(CGameEffect::OPCODE_REMOVE_INNATE_ABILITY, "SPIN101", 0);
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->ApplyEffect(m_target), 1);
    EXPECT_EQ(take->done, 1);
    EXPECT_EQ(m_target->FindKnownInnateAbility(CResourceName("SPIN101"), 0), -1);
    EXPECT_TRUE(m_target->m_memorizedInnate.IsEmpty());
    EXPECT_EQ(m_target->m_memorizationInnate->m_memorizable, 0);
}

// Each button kind 0..5 is locked by its own flag; other kinds lock
// nothing. None of them ends the effect.
TEST_F(SpellOpcodeTest, DisableButtonSetsOnlyItsOwnKind)
{
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, -1}) {
        SCOPED_TRACE(kind);
        std::memset(Stats(m_target).m_disabledButtons, 0, sizeof Stats(m_target).m_disabledButtons);
        auto lock = Effect(CGameEffect::OPCODE_DISABLE_BUTTON, "", kind);
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->ApplyEffect(m_target), 1);
        EXPECT_EQ(lock->done, 0);
        std::vector<uint32_t> expected(CComputedStats::DISABLED_BUTTONS, 0);
        if (kind >= 0 && kind < CComputedStats::DISABLED_BUTTONS)
            expected[kind] = 1;
        EXPECT_EQ(DisabledButtons(), expected);
    }
}

// In the creature's list the lock is set again at every evaluation while
// the effect lasts and is gone once it has ended; a kind it cannot lock
// still keeps its effect for the whole time.
TEST_F(SpellOpcodeTest, ButtonLockHoldsWhileItsEffectLasts)
{
    AddTimed(CGameEffect::OPCODE_DISABLE_BUTTON, 2, 500);
    AddTimed(CGameEffect::OPCODE_DISABLE_BUTTON, 6, 800);
    const std::vector<uint32_t> none(CComputedStats::DISABLED_BUTTONS, 0);
    std::vector<uint32_t> second = none;
    second[2] = 1;

    m_target->ApplyEffects();
    m_target->ApplyEffects();
    EXPECT_EQ(DisabledButtons(), second);
    EXPECT_EQ(m_target->m_effects.GetCount(), 2);

    SetClock(600);
    m_target->ApplyEffects();
    EXPECT_EQ(DisabledButtons(), none);
    ASSERT_EQ(m_target->m_effects.GetCount(), 1);
    EXPECT_EQ(m_target->m_effects.GetHead()->param2, 6);

    SetClock(900);
    m_target->ApplyEffects();
    EXPECT_TRUE(m_target->m_effects.IsEmpty());
}

// The spell-kind lock empties the quick spell buttons of its kind only for a
// creature selected alone, and sets its flag in any case.
TEST_F(SpellOpcodeTest, SpellKindLockEmptiesItsButtonsOfALoneSelection)
{
    CSelectionGroup* pGroup = Game().GetSelectionGroup();
    MakePartyMember(m_target);
    MakePartyMember(m_caster);
    auto fill = [this] {
        SetSpellButton(m_target->m_quickSpells[0], "SPWI101");
        SetSpellButton(m_target->m_quickSpells[1], "SPPR101");
        SetSpellButton(m_target->m_quickSpells[2], "SPIN101");
    };
    auto kept = [this](int n) { return m_target->m_quickSpells[n].m_key.m_type == 1; };

    // Two selected: the buttons stay.
    pGroup->AddMember(m_target);
    pGroup->AddMember(m_caster);
    fill();
    AddTimed(CGameEffect::OPCODE_DISABLE_SPELLTYPE, 0, 500);
    m_target->ApplyEffects();
    EXPECT_EQ(Stats(m_target).m_disabledSpellTypes[0], 1u);
    EXPECT_EQ(Stats(m_target).m_disabledSpellTypes[1], 0u);
    EXPECT_TRUE(kept(0) && kept(1) && kept(2));

    // Alone: the mage button goes at the next evaluation, and again after a
    // new one is put there.
    pGroup->RemoveMember(m_caster);
    m_target->ApplyEffects();
    EXPECT_FALSE(kept(0));
    EXPECT_TRUE(kept(1) && kept(2));
    fill();
    m_target->ApplyEffects();
    EXPECT_FALSE(kept(0));
    EXPECT_TRUE(kept(1) && kept(2));
    EXPECT_EQ(m_target->m_effects.GetCount(), 1);

    // A kind outside 0..2 locks and empties nothing.
    m_target->m_effects.Clear();
    fill();
    AddTimed(CGameEffect::OPCODE_DISABLE_SPELLTYPE, 3, 500);
    m_target->ApplyEffects();
    EXPECT_TRUE(kept(0) && kept(1) && kept(2));
    for (uint32_t flag : Stats(m_target).m_disabledSpellTypes)
        EXPECT_EQ(flag, 0u);
    pGroup->RemoveMember(m_target);
}
