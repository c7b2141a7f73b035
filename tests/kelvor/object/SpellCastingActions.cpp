// Spells cast by script: at an object (ids 113 and 181), at a point (114)
// and at once (160). The ability by caster level, the casting time counted
// in turns with the casting sequence and its release frame, the casting
// effects of casters that are not creatures, duration scaling and the
// per-spell rules, and each effect handed out by its target type.
#include "object/CGameAIBase.h"

#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "object/CGameDoor.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"

#include "fixtures/GameFormatWriter.h"
#include "ScriptObjectTest.h"
#include "kelvor/ai/FeedbackProbe.h"
#include "fixtures/CreatureWriter.h"

#include <string>
#include <vector>

namespace {

using fixtures::AbilityFileWriter;
using Ability = AbilityFileWriter::SpellAbility;
using Effect = AbilityFileWriter::EffectRecord;

// A new current action puts a caster in its standing sequence; a cast that
// plays no sequence of its own leaves it there.
constexpr int16_t kNewActionSequence = 8;

// An animation type that counts the frames it is stepped.
class CountingAnimation : public CGameAnimationType {
public:
    void NextFrame() override { ++m_frames; }
    int m_frames = 0;
};

Effect MakeEffect(uint16_t opcode, uint8_t target, uint16_t timing = 1, int32_t duration = 0)
{
    Effect effect;
    effect.opcode = opcode;
    effect.target = target;
    effect.timing = timing;
    effect.duration = duration;
    return effect;
}

// A spell of one ability (minimum level 1) with these effects.
std::string OneAbilitySpell(const std::vector<Effect>& effects, uint16_t spellType = 2, int16_t speed = 0,
                            uint16_t minLevel = 1, uint16_t flags = 0)
{
    AbilityFileWriter::SpellHeader header;
    header.name = 7001;
    header.spellType = spellType;
    Ability ability;
    ability.minLevel = minLevel;
    ability.castingSpeed = speed;
    ability.flags = flags;
    ability.effectCount = static_cast<uint16_t>(effects.size());
    AbilityFileWriter writer = AbilityFileWriter::Spell();
    writer.SetSpellHeader(header).AddSpellAbility(ability);
    for (const Effect& effect : effects)
        writer.AddEffectRecord(effect);
    return writer.Bytes();
}

class SpellCastingTest : public ScriptObjectTest {
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        // Abilities from levels 1, 4 and 7, each with an effect for the
        // target of opcode 101, 102 or 186.
        AbilityFileWriter levels = AbilityFileWriter::Spell();
        for (uint16_t n = 0; n < 3; ++n) {
            Ability ability;
            ability.minLevel = static_cast<uint16_t>(1 + 3 * n);
            ability.effectCount = 1;
            ability.firstEffect = n;
            levels.AddSpellAbility(ability);
        }
        // The markers must stay on the target and not make it refuse what
        // comes after them: the effect immunity names an opcode without a
        // class, the spell-level immunity a level beyond the nine, and the
        // state flag sets no bit for a minute.
        for (uint16_t n = 0; n < 3; ++n) {
            Effect marker = n < 2 ? MakeEffect(static_cast<uint16_t>(101 + n), 2)
                                  : MakeEffect(CGameEffect::OPCODE_STATE_FLAGS, 2, CGameEffect::TIMING_DURATION, 60);
            if (marker.opcode == CGameEffect::OPCODE_STATE_FLAGS)
                marker.param1 = 1;
            if (marker.opcode == CGameEffect::OPCODE_IMMUNITYTOEFFECT)
                marker.param2 = 61;
            if (marker.opcode == CGameEffect::OPCODE_IMMUNITYTOSPELLLEVEL)
                marker.param1 = 10;
            levels.AddEffectRecord(marker);
        }
        // A slow spell (speed 8) with one casting effect for the target
        // (opcode 120) and an effect for the caster (opcode 110).
        auto timed = [](int16_t speed) {
            Ability ability;
            ability.castingSpeed = speed;
            ability.effectCount = 1;
            ability.firstEffect = 1;
            return AbilityFileWriter::Spell()
                .SetHeaderEffectCount(1)
                .AddSpellAbility(ability)
                .AddEffectRecord(MakeEffect(120, 2))
                .AddEffectRecord(MakeEffect(110, 1))
                .Bytes();
        };
        const std::vector<Effect> timedEffects = {MakeEffect(1, 1, 0, 60), MakeEffect(2, 1, 3, 60),
                                                  MakeEffect(3, 1, 0x100, 60), MakeEffect(4, 1, 1, 60)};
        InstallFiles("SPL",
                     {{"SPWI301", levels.Bytes()},
                      {"SPWI302", OneAbilitySpell({MakeEffect(101, 2)}, 2, 0, 6)},
                      {"SPWI303", timed(8)},
                      {"SPWI304", timed(2)},
                      {"SPWI350", OneAbilitySpell(timedEffects, 1)},
                      {"SPWI351", OneAbilitySpell(timedEffects, 2)},
                      {"SPWI104", OneAbilitySpell({MakeEffect(12, 1, 0, 1)})},
                      {"SPIN101", OneAbilitySpell({MakeEffect(12, 1, 0, 1)})},
                      {"SPWI320", OneAbilitySpell({MakeEffect(30, 0), MakeEffect(31, 9), MakeEffect(32, 4),
                                                   MakeEffect(33, 5), MakeEffect(34, 3), MakeEffect(35, 1)})},
                      {"SPWI330", OneAbilitySpell({MakeEffect(40, 2)}, 2, 0, 1, 0x400)},
                      {"SPPR104", OneAbilitySpell({MakeEffect(12, 2, 0, 1), MakeEffect(13, 1, 0, 1)}, 2, 0, 2)},
                      {"SP", OneAbilitySpell({MakeEffect(50, 1)})},
                      {"SPW", OneAbilitySpell({MakeEffect(51, 1)})},
                      {"SPWI1", OneAbilitySpell({MakeEffect(52, 1)})}});
    }
    // A creature of a level in the area, counting its animation frames.
    CGameSprite& NewCreature(uint8_t level, POINT point = {200, 200})
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->GetDerivedStats().m_level1 = level;
        pCreature->m_typeAI.m_allegiance = 2;
        delete pCreature->GetAnimation().m_animationType;
        pCreature->GetAnimation().m_animationType = new CountingAnimation;
        pCreature->m_sequence = 0;
        pCreature->AddToArea(m_area.get(), point, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    static int Frames(CGameSprite& creature)
    {
        return static_cast<CountingAnimation*>(creature.GetAnimation().m_animationType)->m_frames;
    }

    // Makes the cast the caster's current action (its first turn).
    static void Start(CGameAIBase& caster, int16_t id, const CGameObject* target, const char* s1, int32_t i1,
                      int32_t i2 = 0)
    {
        CScriptAction action = Action(id, i1);
        action.m_int2 = i2;
        action.m_string1 = s1;
        action.m_point = {300, 240};
        if (target != nullptr)
            action.m_selector2 = Bound(*target);
        caster.SetCurrentAction(action);
    }
    static int16_t Cast(CGameAIBase& caster, int16_t id, const CGameObject* target, const char* s1, int32_t i1,
                        int32_t i2 = 0)
    {
        Start(caster, id, target, s1, i1, i2);
        return caster.ExecuteAction();
    }

    // The effects queued in add-effect messages, as (opcode, target id).
    std::vector<std::pair<uint16_t, int32_t>> QueuedEffects()
    {
        std::vector<std::pair<uint16_t, int32_t>> out;
        for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>())
            out.emplace_back(pMessage->m_pEffect->opcode, pMessage->m_targetId);
        return out;
    }
    CGameEffect* QueuedEffect(uint16_t opcode)
    {
        for (CMessageAddEffect* pMessage : Queued<CMessageAddEffect>()) {
            if (pMessage->m_pEffect->opcode == opcode)
                return pMessage->m_pEffect;
        }
        return nullptr;
    }
    static std::vector<uint16_t> Opcodes(CEffectList& list)
    {
        std::vector<uint16_t> out;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            out.push_back(list.GetNext(pos)->opcode);
        return out;
    }
};

TEST_F(SpellCastingTest, AbilityFollowsTheCasterLevel)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite& caster = NewCreature(5);
    CGameSprite& target = NewCreature(1, {260, 200});
    // Spell by number: the creature's level 5 reaches the abilities of
    // levels 1 and 4; the second one's effect flies to the target.
    EXPECT_EQ(Cast(caster, 181, &target, "", 2301), -1);
    EXPECT_EQ(Opcodes(target.m_effects), std::vector<uint16_t>{102});
    EXPECT_EQ(feedback.Shown(caster.GetId()), std::vector<std::string>{"Casting"});
    // Named, the level is I1.
    EXPECT_EQ(Cast(caster, 181, &target, "SPWI301", 9), -1);
    EXPECT_EQ(Opcodes(target.m_effects), (std::vector<uint16_t>{102, 186}));
    // A spell by number with a level in I2 becomes the named form.
    EXPECT_EQ(Cast(caster, 181, &target, "", 2301, 1), -1);
    EXPECT_EQ(caster.m_curAction.m_string1, CString("SPWI301"));
    EXPECT_EQ(caster.m_curAction.m_int1, 1);
    EXPECT_EQ(caster.m_curAction.m_int2, 0);
    EXPECT_EQ(Opcodes(target.m_effects), (std::vector<uint16_t>{102, 186, 101}));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SpellCastingTest, NoAbilityWithinReachFailsWithoutATrace)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite& caster = NewCreature(5);
    CGameSprite& target = NewCreature(1, {260, 200});
    for (int16_t id : {113, 181}) {
        EXPECT_EQ(Cast(caster, id, &target, "", 2302), -2);
        EXPECT_EQ(caster.m_sequence, kNewActionSequence);
        EXPECT_TRUE(feedback.Shown().empty());
    }
    // A spell that does not exist has no ability either.
    EXPECT_EQ(Cast(caster, 114, nullptr, "NOSUCH", 3), -2);
    EXPECT_TRUE(Queued<CMessageAddEffect>().empty());
    EXPECT_TRUE(target.m_effects.IsEmpty());
    // No target: fails at once.
    EXPECT_EQ(Cast(caster, 113, nullptr, "SPWI301", 1), -2);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SpellCastingTest, CreatureWaitsOutTheCastingTime)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite& caster = NewCreature(5);
    CGameSprite& target = NewCreature(1, {260, 200});
    Start(caster, 113, &target, "SPWI303", 3);
    // Speed 8: 8 x 51 >> 3 = 51 turns of waiting, in the slow sequence; the
    // release frame comes 12 turns before the release.
    for (int nTurn = 0; nTurn <= 50; ++nTurn) {
        caster.ProcessCurrentAction();
        ASSERT_EQ(caster.m_curAction.m_id, 113) << nTurn;
        EXPECT_EQ(caster.m_sequence, 3);
        EXPECT_EQ(Frames(caster), nTurn >= 39 ? 1 : 0) << nTurn;
        if (nTurn == 0) {
            // The start of the cast hands the spell's casting effect to the
            // target.
            EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{120, target.GetId()}}));
            m_app->m_cMessageQueue.RemoveAll();
        }
        EXPECT_TRUE(Queued<CMessageAddEffect>().empty()) << nTurn;
    }
    EXPECT_EQ(caster.m_castingTime, 8);
    caster.ProcessCurrentAction();
    EXPECT_EQ(caster.m_curAction.m_id, 0);
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{110, caster.GetId()}}));
    EXPECT_EQ(feedback.Shown(caster.GetId()), std::vector<std::string>{"Casting"});
    EXPECT_EQ(Frames(caster), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SpellCastingTest, QuickCastPlaysTheShortSequenceWithoutReleaseFrame)
{
    CGameSprite& caster = NewCreature(5);
    Start(caster, 114, nullptr, "SPWI304", 3);
    // Speed 2: 12 turns.
    int nTurns = 0;
    while (caster.m_curAction.m_id == 114 && nTurns < 100) {
        caster.ProcessCurrentAction();
        ++nTurns;
    }
    EXPECT_EQ(nTurns, 13);
    EXPECT_EQ(caster.m_sequence, 2);
    EXPECT_EQ(Frames(caster), 0);
    // At a point the caster's own effect still reaches it.
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{110, caster.GetId()}}));
}

TEST_F(SpellCastingTest, CastNowSkipsTheTargetCheckAndTheWait)
{
    CGameSprite& caster = NewCreature(5);
    CGameSprite& corpse = NewCreature(1, {260, 200});
    corpse.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    EXPECT_EQ(Cast(caster, 113, &corpse, "SPWI303", 3), -2);
    EXPECT_EQ(caster.m_sequence, kNewActionSequence);
    EXPECT_EQ(Cast(caster, 181, &corpse, "SPWI303", 3), -1);
    EXPECT_EQ(caster.m_sequence, kNewActionSequence);
    // The casting effect goes to the corpse as the cast starts.
    EXPECT_EQ(QueuedEffects(),
              (std::vector<std::pair<uint16_t, int32_t>>{{120, corpse.GetId()}, {110, caster.GetId()}}));
}

TEST_F(SpellCastingTest, DoorAppliesItsCastingEffectsAndFiresAtOnce)
{
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    CGameSprite& target = NewCreature(1, {260, 200});
    EXPECT_EQ(Cast(door, 113, &target, "SPWI303", 3), -1);
    // The casting effect goes to the target, the spell's own one to the door.
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{120, target.GetId()}, {110, door.GetId()}}));
    EXPECT_EQ(QueuedEffect(120)->sourceResource, "SPWI303");
    // At a point the casting effect for a target has none and is dropped.
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(Cast(door, 114, nullptr, "SPWI303", 3), -1);
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{110, door.GetId()}}));
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SpellCastingTest, CreatureScalesDurationsByTheSpellTypesPercentage)
{
    struct Case {
        const char* spell;
        uint8_t mage;
        uint8_t priest;
        uint32_t scaled;    // the 60 ticks of timing modes 0 and 3
    };
    const Case cases[] = {
        {"SPWI350", 50, 100, 30},    // type 1: the first percentage
        {"SPWI351", 50, 100, 60},    // any other type: the second
        {"SPWI351", 100, 25, 15},
        {"SPWI350", 100, 100, 60},
    };
    // With the clock standing the casting effects would run the state-change
    // pass at once, which rebuilds the percentages set here.
    m_game->m_clock.m_running = 1;
    for (const Case& c : cases) {
        m_app->m_cMessageQueue.RemoveAll();
        CGameSprite& caster = NewCreature(5);
        caster.GetDerivedStats().m_spellDurationModMage = c.mage;
        caster.GetDerivedStats().m_spellDurationModPriest = c.priest;
        EXPECT_EQ(Cast(caster, 181, &caster, c.spell, 3), -1);
        ASSERT_EQ(Queued<CMessageAddEffect>().size(), 4u);
        EXPECT_EQ(QueuedEffect(1)->duration, c.scaled) << c.spell;
        // Timing 3 keeps the unscaled duration in its second field first.
        EXPECT_EQ(QueuedEffect(2)->duration, c.scaled) << c.spell;
        EXPECT_EQ(QueuedEffect(2)->special, 60);
        // The dispellable bit does not hide mode 0; mode 1 is never scaled.
        EXPECT_EQ(QueuedEffect(3)->duration, c.scaled) << c.spell;
        EXPECT_EQ(QueuedEffect(4)->duration, 60u);
    }
    // Other casters scale nothing.
    m_app->m_cMessageQueue.RemoveAll();
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Cast(runner, 114, nullptr, "SPWI350", 3), -1);
    EXPECT_EQ(QueuedEffect(1)->duration, 60u);
}

TEST_F(SpellCastingTest, SpellNumberFromTheNumberOrTheName)
{
    CGameSprite& caster = NewCreature(3);
    // By number: the name from 2104 and the rule of 2104 at the creature's
    // level 3 (5 x 3 + 5).
    EXPECT_EQ(Cast(caster, 181, &caster, "", 2104), -1);
    ASSERT_NE(QueuedEffect(12), nullptr);
    EXPECT_EQ(QueuedEffect(12)->duration, 20u);
    EXPECT_EQ(QueuedEffect(12)->special, 15);
    EXPECT_EQ(QueuedEffect(12)->sourceResource, "SPWI104");
    // By name: the number from the name (3101) and the level from I1.
    m_app->m_cMessageQueue.RemoveAll();
    EXPECT_EQ(Cast(caster, 181, &caster, "SPIN101", 7), -1);
    EXPECT_EQ(QueuedEffect(12)->duration, 30u);
    // Names too short to hold a spell number still cast.
    for (const char* name : {"SP", "SPW", "SPWI1"}) {
        m_app->m_cMessageQueue.RemoveAll();
        EXPECT_EQ(Cast(caster, 181, &caster, name, 1), -1) << name;
        EXPECT_EQ(Queued<CMessageAddEffect>().size(), 1u) << name;
    }
}

TEST_F(SpellCastingTest, EffectsGoOutByTargetType)
{
    CGameSprite& caster = NewCreature(5);
    CGameSprite& member = NewCreature(1, {400, 300});
    m_game->m_partyIds[0] = member.GetId();
    m_game->m_partyCount = 1;
    // In the area: 0 and 9 are dropped; 4 reaches every object of the area,
    // 5 every one outside the party, 3 the party member, 1 the caster.
    EXPECT_EQ(Cast(caster, 181, &caster, "SPWI320", 3), -1);
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{32, caster.GetId()},
                                                                           {32, member.GetId()},
                                                                           {33, caster.GetId()},
                                                                           {34, member.GetId()},
                                                                           {35, caster.GetId()}}));
    // A caster in no area drops the area-wide effects and goes on.
    m_app->m_cMessageQueue.RemoveAll();
    CGameAreaScriptRunner* pLoose = CGameAreaScriptRunner::Create();
    ASSERT_NE(pLoose, nullptr);
    Start(*pLoose, 114, nullptr, "SPWI320", 3);
    EXPECT_EQ(pLoose->ExecuteAction(), -1);
    EXPECT_EQ(QueuedEffects(), (std::vector<std::pair<uint16_t, int32_t>>{{34, member.GetId()},
                                                                           {35, pLoose->GetId()}}));
    m_game->m_partyCount = 0;
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(SpellCastingTest, ProjectileAppliesItsEffectsUnlessTheAbilitySaysNot)
{
    CGameSprite& caster = NewCreature(5);
    CGameSprite& target = NewCreature(1, {260, 200});
    EXPECT_EQ(Cast(caster, 181, &target, "SPWI330", 3), -1);
    EXPECT_TRUE(target.m_effects.IsEmpty());
    EXPECT_EQ(Cast(caster, 181, &target, "SPWI301", 1), -1);
    EXPECT_EQ(Opcodes(target.m_effects), std::vector<uint16_t>{101});
    CGameEffect* pEffect = target.m_effects.GetHead();
    EXPECT_EQ(pEffect->sourceId, caster.GetId());
    EXPECT_EQ(pEffect->targetId, target.GetId());
    EXPECT_EQ(pEffect->targetPoint.x, 260);
    EXPECT_EQ(pEffect->sourceResource, "SPWI301");
}

TEST_F(SpellCastingTest, CastReleasesTheRunningScreenTint)
{
    ASSERT_NE(g_pSpellVisualMode, nullptr);
    CGameScreenTint* pTint = CGameScreenTint::Create(m_area.get(), 0, 1, 0, 0, 0, -8, -8, -8, CResourceName(), 0,
                                                     100, 0, -1, -1, 0, 0);
    ASSERT_NE(pTint, nullptr);
    ASSERT_EQ(g_pSpellVisualMode->activeTint, pTint);
    CGameSprite& caster = NewCreature(5);
    EXPECT_EQ(Cast(caster, 114, nullptr, "SPWI304", 3), 0);
    EXPECT_EQ(pTint->keepUntilEnd, 0);
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Cast(runner, 114, nullptr, "SPWI304", 3), -1);
    EXPECT_EQ(pTint->keepUntilEnd, 1);
    pTint->RemoveFromArea();
    EXPECT_EQ(g_pSpellVisualMode->activeTint, nullptr);
}

TEST_F(SpellCastingTest, EffectsAtOnceFromTheFirstAbility)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite& caster = NewCreature(9);
    CGameSprite& target = NewCreature(1, {260, 200});
    // The rule of 1104 uses the first ability's minimum level 2, not the
    // caster's: 25 x 2 + 50.
    EXPECT_EQ(Cast(caster, 160, &target, "SPPR104", 9), -1);
    EXPECT_EQ(QueuedEffects(),
              (std::vector<std::pair<uint16_t, int32_t>>{{12, target.GetId()}, {13, caster.GetId()}}));
    EXPECT_EQ(QueuedEffect(12)->duration, 100u);
    EXPECT_EQ(QueuedEffect(12)->source.x, 200);
    EXPECT_EQ(caster.m_sequence, kNewActionSequence);
    EXPECT_TRUE(feedback.Shown().empty());
    // A dead creature with a spell for creatures: refused.
    m_app->m_cMessageQueue.RemoveAll();
    target.GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    EXPECT_EQ(Cast(caster, 160, &target, "SPPR104", 9), -2);
    EXPECT_TRUE(Queued<CMessageAddEffect>().empty());
    // Only creatures are targets.
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR);
    EXPECT_EQ(Cast(caster, 160, &door, "SPPR104", 9), -2);
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
