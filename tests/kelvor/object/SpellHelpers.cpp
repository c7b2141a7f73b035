// The spell helpers of the casting actions: spell resource names from spell
// numbers, the check whether a spell may be cast on a target, and the fixed
// per-spell changes that the caster's level makes to an effect.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CSpell.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"
#include "object/CGameDoor.h"

#include "fixtures/GameFormatWriter.h"
#include "ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <memory>
#include <string>

namespace {

using fixtures::AbilityFileWriter;

class SpellHelpersTest : public ScriptObjectTest {
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        auto spell = [](uint16_t targetKind) {
            AbilityFileWriter::SpellAbility ability;
            ability.targetKind = targetKind;
            return AbilityFileWriter::Spell().AddSpellAbility(ability).Bytes();
        };
        InstallFiles("SPL", {{"SPPR502", spell(1)},
                             {"SPIN108", spell(1)},
                             {"SPWI101", spell(1)},
                             {"SPWI102", spell(2)},
                             {"NOABIL", AbilityFileWriter::Spell().Bytes()}});
    }

    CGameSprite& NewCreature(bool dead)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        if (dead)
            pCreature->GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
        return *pCreature;
    }

    // An effect of the opcode with a duration, second duration and save
    // bonus that the rules either replace or leave.
    static std::unique_ptr<CGameEffect> Effect(uint16_t opcode)
    {
        auto effect = std::make_unique<CGameEffect>(opcode, 0, 0, 0, 999, POINT{-1, -1}, -1, 2, 100, 0,
                                                    CResourceName(), 0, 0, 0, 3, 555);
        return effect;
    }
};

TEST_F(SpellHelpersTest, ResourceNamesByKindAndNumber)
{
    CGameAreaScriptRunner& runner = NewRunner();
    const std::pair<int32_t, const char*> cases[] = {
        {1104, "SPPR104"}, {2216, "SPWI216"}, {2005, "SPWI005"}, {3101, "SPIN101"},
        {101, "SPIN101"},  {4001, "SPIN001"}, {1999, "SPPR999"},
    };
    for (const auto& c : cases) {
        CResourceName name;
        runner.GetSpellResRef(c.first, name);
        EXPECT_EQ(name.GetString(), CString(c.second)) << c.first;
    }
}

TEST_F(SpellHelpersTest, TargetCheckRefusesOnlyDeadCreaturesForCreatureSpells)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& living = NewCreature(false);
    CGameSprite& dead = NewCreature(true);
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    struct Case {
        const char* spell;
        CGameObject* target;
        BOOL expected;
    };
    const Case cases[] = {
        {"SPWI101", &living, TRUE},
        {"SPWI101", &dead, FALSE},
        // The two spells meant for the dead.
        {"SPPR502", &dead, TRUE},
        {"SPIN108", &dead, TRUE},
        // A first ability that does not aim at creatures.
        {"SPWI102", &dead, TRUE},
        // No first ability, or no spell at all: never on a creature.
        {"NOABIL", &living, FALSE},
        {"NOSUCH", &living, FALSE},
        // Anything that is not a creature.
        {"NOABIL", &door, TRUE},
        {"SPWI101", &door, TRUE},
    };
    for (const Case& c : cases) {
        const CResourceName name(c.spell);
        CSpell spell(name);
        EXPECT_EQ(runner.CanCastSpellOn(&spell, c.target, name), c.expected) << c.spell;
    }
}

TEST_F(SpellHelpersTest, PerSpellRulesByLevel)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        int32_t spell;
        int32_t level;
        uint16_t opcode;
        int32_t duration;   // 999: unchanged
        int32_t special;    // 555: unchanged
    };
    const Case cases[] = {
        {1104, 10, 12, 300, 555},   // 25 x 10 + 50 = 300 reaches the cap
        {1104, 11, 12, 300, 555},
        {1104, 2, 12, 100, 555},
        {3101, 7, 12, 30, 555},
        {3101, 5, 12, 25, 555},
        {3101, 7, 45, 999, 555},    // stun is left alone
        {2104, 3, 12, 20, 15},
        {2114, 3, 8, 999, 15},      // the glow keeps its duration
        {2214, 4, 12, 20, 15},
        {2216, 2, 12, 25, 15},
        {2311, 3, 12, 15, 25},
        {2308, 3, 12, 15, 7},
        {2308, 3, 195, 999, 555},
        {2308, 3, 207, 999, 555},
        {2402, 5, 12, 15, 25},
        {2401, 5, 39, 10, 100},
        {2401, 5, 40, 999, 555},
        {2105, 5, 12, 999, 555},    // no rule
    };
    for (const Case& c : cases) {
        auto effect = Effect(c.opcode);
        runner.AdjustSpellEffect(effect.get(), c.level, c.spell);
        EXPECT_EQ(effect->duration, static_cast<uint32_t>(c.duration)) << c.spell << " " << c.level;
        // The timing's kept copy always follows the duration.
        EXPECT_EQ(effect->durationSeconds, c.duration) << c.spell;
        EXPECT_EQ(effect->special, c.special) << c.spell;
        EXPECT_EQ(effect->saveBonus, 3) << c.spell;
    }
}

TEST_F(SpellHelpersTest, TauntSpellTakesItsSaveBonusFromTheStoryVariable)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // Without the variable the save bonus stays as the spell gave it.
    auto effect = Effect(12);
    runner.AdjustSpellEffect(effect.get(), 7, 3101);
    EXPECT_EQ(effect->saveBonus, 3);
    EXPECT_EQ(effect->duration, 30u);

    CGameVariable variable;
    variable.SetName(story::kTauntSaveBonus);
    variable.m_intValue = -4;
    ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    effect = Effect(12);
    runner.AdjustSpellEffect(effect.get(), 7, 3101);
    EXPECT_EQ(effect->saveBonus, -4);
}

TEST_F(SpellHelpersTest, SpellOf2308KeepsOneNumberPerCaster)
{
    CGameAreaScriptRunner& first = NewRunner();
    CGameAreaScriptRunner& second = NewRunner();
    for (CGameAreaScriptRunner* pCaster : {&first, &second}) {
        const int32_t K = static_cast<int32_t>(static_cast<uint32_t>(pCaster->GetId()) % 15);
        for (int i = 0; i < 3; ++i) {
            auto visual = Effect(191);
            pCaster->AdjustSpellEffect(visual.get(), 4, 2308);
            EXPECT_EQ(visual->duration, 5u);
            EXPECT_EQ(visual->special, 7 + K);
            auto sound = Effect(174);
            pCaster->AdjustSpellEffect(sound.get(), 4, 2308);
            EXPECT_EQ(sound->duration, 1u);
            EXPECT_EQ(sound->special, 7 + K);
        }
    }
}

TEST_F(SpellHelpersTest, SpellOf2114AddsARollOfSixteen)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& creature = NewCreature(false);
    creature.GetDerivedStats().m_luck = 0;
    for (CGameAIBase* pCaster : {static_cast<CGameAIBase*>(&runner), static_cast<CGameAIBase*>(&creature)}) {
        for (int i = 0; i < 40; ++i) {
            auto effect = Effect(12);
            pCaster->AdjustSpellEffect(effect.get(), 3, 2114);
            EXPECT_GE(effect->duration, 20u);
            EXPECT_LE(effect->duration, 35u);
            EXPECT_EQ(effect->special, 15);
        }
    }
    // The creature's roll modifier shifts the roll, which stays within 0..15.
    for (const auto& luck : {std::pair<int8_t, uint32_t>{100, 35u}, {-100, 20u}}) {
        creature.GetDerivedStats().m_luck = luck.first;
        auto effect = Effect(12);
        creature.AdjustSpellEffect(effect.get(), 3, 2114);
        EXPECT_EQ(effect->duration, luck.second);
    }
}

} // namespace
