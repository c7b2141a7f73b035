// The death and resurrection opcodes: who is told, what the corpse keeps, the
// story variables of the protagonist's deaths, the killer a companion's death
// remembers, the music of a death that ends the spell-visual mode, and where a
// revived party member comes back.
#include "kelvor/effect/EffectHarness.h"

#include "game/CVariableHash.h"
#include "object/CGameTrigger.h"
#include "projectile/ZvGlobals.h"
#include "sound/AudioMixer.h"

#include "fixtures/TempFolder.h"
#include "kelvor/menuscreens/MusicRig.h"

#include "Music.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace deathtest {

// A step object of a given kind; the death only asks steps to stop.
class KindStep : public CEffectStep {
public:
    // The kind member is inherited from the step class, so it is assigned in the body; an
    // initializer list cannot name a base member.
    explicit KindStep(int16_t stepKind) { kind = stepKind; }
};

} // namespace deathtest

// The fixture builds creatures in the harness area, runs a death on them directly and then reads
// back the results. State lives in two places that the helpers keep apart: the permanent fields,
// read as raw bytes at an offset, and the computed stats. Messages are looked up in the queue by
// trigger id, so a test that runs several deaths must clear the queue between them if it counts
// messages.
class DeathTest : public EffectHarness {
protected:
    static constexpr uint32_t kDead = CComputedStats::STATE_DEAD;

    CGameSprite* CreatureAt(POINT at, const char* scriptName = "")
    {
        CGameSprite* pCreature = NewCreatureAt(at);
        // strncpy fills the rest of the field with zeros, so a short name leaves none of the
        // earlier bytes behind it.
        std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName);
        return pCreature;
    }
    // Puts the flag word together from single bytes, lowest first, which needs no aligned field:
    // the bytes 00 40 08 00 give 0x4000 | 0x80000, that is 0x84000.
    static uint32_t BaseState(CGameSprite* pCreature)
    {
        const uint8_t* p = BaseField(pCreature, CGameSprite::OFS_STATE_FLAGS);
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24));
    }
    // The cast makes the 16-bit field signed, so that a stored 0xFFFF reads as -1 and not as
    // 65535.
    static int16_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }

    // A scope other than "GLOBAL" selects the second table. A failed add ends only this helper,
    // since a fatal assertion returns from the function it stands in; the calling test goes on.
    void SetGlobal(const char* name, int32_t value, const char* scope = "GLOBAL")
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        CVariableHash* pTable =
            std::strcmp(scope, "GLOBAL") == 0 ? Game().GetVariables() : Game().GetKaputzVariables();
        ASSERT_TRUE(pTable->AddVariable(variable));
    }
    // INT_MIN for a variable that does not exist.
    int32_t Global(const char* name, const char* scope = "GLOBAL")
    {
        CVariableHash* pTable =
            std::strcmp(scope, "GLOBAL") == 0 ? Game().GetVariables() : Game().GetKaputzVariables();
        const CGameVariable* pVariable = pTable->FindVariable(name);
        return pVariable != nullptr ? pVariable->m_intValue : INT_MIN;
    }

    // Runs a death effect's start hook and body, as the first timing step
    // does; the body's answer.
    static int32_t Kill(CGameSprite* pCreature, int32_t sourceId, POINT from = {-1, -1})
    {
        // The effect is held here and never enters the creature's lists, so what the tests see in
        // those lists is the work of the death on the other effects.
        std::unique_ptr<CGameEffectDeath> death(CGameEffectDeath::Make(0));
        death->sourceId = sourceId;
        death->source = from;
        // The hook has to come first: it decides about the killer's message from the permanent
        // state, and the body sets the dead bit in that same state.
        death->OnActivate(pCreature);
        const int32_t result = death->ApplyEffect(pCreature);
        // The effect must count as finished whichever answer the body gives, 0 for a death carried
        // out or 1 for a creature already dead or exempt.
        EXPECT_EQ(death->done, 1);
        return result;
    }
    // Makes a corpse without running the death effect, so no messages, story variables or list
    // clearing get in the way of a resurrection test. The dead bit goes into both the permanent
    // state and the computed stats, and other bits already set stay.
    static void MarkDead(CGameSprite* pCreature)
    {
        SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, BaseState(pCreature) | kDead);
        Stats(pCreature).m_stateFlags |= kDead;
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, 0);
    }

    // A flat copy of the parts of a queued message that the tests compare. It holds values and no
    // pointers, so it does not depend on the message staying in the queue.
    struct Trigger {
        int16_t id;
        int32_t caller;
        int32_t target;
        int32_t number;
    };
    // Copies the trigger messages in queue order. Tests ask several times about one death, so
    // reading must leave the queue as it was.
    std::vector<Trigger> Triggers()
    {
        std::vector<Trigger> found;
        for (CMessageAddTrigger* pMessage : QueuedOf<CMessageAddTrigger>())
            found.push_back(Trigger{pMessage->m_trigger.m_id, pMessage->m_callerId, pMessage->m_targetId,
                                    pMessage->m_trigger.GetInt1()});
        return found;
    }
    std::vector<Trigger> TriggersOf(int16_t id)
    {
        std::vector<Trigger> found;
        for (const Trigger& trigger : Triggers())
            if (trigger.id == id)
                found.push_back(trigger);
        return found;
    }
    // Lists the kinds in list order with duplicates kept, so a test can tell that each of two
    // poison steps was asked to stop. GetNext moves the position on before the step is looked at.
    static std::vector<int16_t> StopRequestedKinds(CGameSprite* pCreature)
    {
        std::vector<int16_t> kinds;
        for (POSITION pos = pCreature->m_effectTimers.GetHeadPosition(); pos != nullptr;) {
            CEffectStep* pStep = pCreature->m_effectTimers.GetNext(pos);
            if (pStep->stopRequested != 0)
                kinds.push_back(pStep->kind);
        }
        return kinds;
    }
};

TEST_F(DeathTest, DeathFromASourceTellsTheKillerTheVictimAndTheOnlookers)
{
    m_area->visibility.sightRange = 4; // 128 pixels
    CGameSprite* pVictim = CreatureAt({100, 100});
    // This value has to come back as the number carried by the killer's trigger 75.
    SetBase32(pVictim, CGameSprite::OFS_XP_VALUE, 300);
    CGameSprite* pKiller = CreatureAt({130, 100});
    CGameSprite* pOnlooker = CreatureAt({100, 140});
    // 400 pixels across and 200 down is about 447 pixels away, well past the sight range of 128;
    // the killer at 30 and the onlooker at 40 are inside it.
    CGameSprite* pFarAway = CreatureAt({500, 300});
    const int32_t victim = pVictim->GetId();

    m_area->RefreshObjectLists(); // the area lists take the new creatures
    EXPECT_EQ(Kill(pVictim, pKiller->GetId()), 0);

    const std::vector<Trigger> killed = TriggersOf(75);
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0].caller, victim);
    EXPECT_EQ(killed[0].target, pKiller->GetId());
    EXPECT_EQ(killed[0].number, 300);
    for (CMessageAddTrigger* pMessage : QueuedOf<CMessageAddTrigger>())
        if (pMessage->m_trigger.m_id == 75)
            EXPECT_EQ(pMessage->m_trigger.m_selector.m_instanceId, victim);

    const std::vector<Trigger> died = TriggersOf(37);
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0].caller, pKiller->GetId());
    EXPECT_EQ(died[0].target, victim);

    std::vector<int32_t> onlookers;
    // Trigger 74 goes to those in sight, the killer among them. The checks below look for single
    // ids in the list, so neither the order nor further receivers matter.
    for (const Trigger& trigger : TriggersOf(74)) {
        EXPECT_EQ(trigger.caller, victim);
        onlookers.push_back(trigger.target);
    }
    EXPECT_NE(std::find(onlookers.begin(), onlookers.end(), pOnlooker->GetId()), onlookers.end());
    EXPECT_NE(std::find(onlookers.begin(), onlookers.end(), pKiller->GetId()), onlookers.end());
    EXPECT_EQ(std::find(onlookers.begin(), onlookers.end(), pFarAway->GetId()), onlookers.end());
}

// Handed over as any effect is, the death runs in the creature's evaluation:
// the timed list ends empty, the death included, and the item effects stay
// but for the two visual opcodes.
TEST_F(DeathTest, HandedOverLikeAnyEffectTheDeathLeavesNoTimedEffects)
{
    CGameSprite* pVictim = CreatureAt({100, 100});
    CGameSprite* pKiller = CreatureAt({130, 100});
    // Opcodes 109 and 162 are the two that must go from the item effects; 20 stands between them
    // and must stay.
    for (uint16_t opcode : {109, 20, 162})
        pVictim->m_equippedEffects.AddTail(Make(Record(opcode)));
    pVictim->m_effects.AddTail(Make(Record(30, 0, 0, CGameEffect::TIMING_RUNNING, 100000)));

    CGameEffectRecord record = Record(CGameEffectDeath::OPCODE, 0, 0, CGameEffect::TIMING_DURATION, 0);
    CGameEffect* pDeath = CGameEffect::CreateEffect(record, pKiller->GetPos(), pKiller->GetId(), {-1, -1});
    // The death takes itself out of the timed list during this call, so pDeath must not be used
    // afterwards.
    pVictim->AddEffect(pDeath, 1, 1);

    EXPECT_TRUE(pVictim->m_effects.IsEmpty());
    EXPECT_EQ(Opcodes(pVictim->m_equippedEffects), (std::vector<uint16_t>{20}));
    EXPECT_NE(BaseState(pVictim) & kDead, 0u);
    // Exactly one message to the killer shows that the start hook ran once on this path too, where
    // the test does not call it itself.
    EXPECT_EQ(TriggersOf(75).size(), 1u);
}

// The start hook reads the permanent state before the body runs: a creature
// already dead, frozen or turned to stone sends its killer nothing; without a
// source the creature tells itself.
TEST_F(DeathTest, KillerTriggerDependsOnSourceAndStateBeforeTheBody)
{
    // killerTriggers counts trigger 75, the message to the killer. diedFromSelf tells who must be
    // the caller of trigger 37, which the victim gets in every row.
    struct Case {
        const char* name;
        uint32_t state;
        bool withSource;
        size_t killerTriggers;
        bool diedFromSelf;
    };
    const Case cases[] = {
        {"living, from a source", 0, true, 1, false},
        {"frozen", 0x40, true, 0, false},
        {"turned to stone", 0x80, true, 0, false},
        {"no source", 0, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the messages of the row before would be counted again: the second row would
        // find two of trigger 37 instead of one.
        ClearQueue();
        CGameSprite* pVictim = CreatureAt({100, 100});
        CGameSprite* pKiller = CreatureAt({300, 300});
        // Only the permanent state is set, the one the start hook reads; the computed stats are
        // left alone.
        SetBase32(pVictim, CGameSprite::OFS_STATE_FLAGS, c.state);
        Kill(pVictim, c.withSource ? pKiller->GetId() : -1);

        EXPECT_EQ(TriggersOf(75).size(), c.killerTriggers);
        const std::vector<Trigger> died = TriggersOf(37);
        ASSERT_EQ(died.size(), 1u);
        EXPECT_EQ(died[0].caller, c.diedFromSelf ? pVictim->GetId() : pKiller->GetId());
        EXPECT_EQ(died[0].target, pVictim->GetId());
        // Both bits go from the permanent state; the dead bit comes.
        EXPECT_EQ(BaseState(pVictim) & 0xC0u, 0u);
        EXPECT_NE(BaseState(pVictim) & kDead, 0u);
    }
}

// Fills every place a death clears with both things that must go and things that must stay, then
// checks each place once. The creature dies without a source, so no killer plays a part.
TEST_F(DeathTest, TheCorpseKeepsItsItemEffectsAndOnlyTheLastingSteps)
{
    CGameSprite* pVictim = CreatureAt({100, 100});
    // The allegiance is not the 2 of a player character, so morale is set to 10 by the death; the
    // next test shows that 2 keeps it.
    pVictim->m_baseTypeAI.m_allegiance = 128;
    SetBase8(pVictim, CGameSprite::OFS_MORALE, 3);
    SetBase16(pVictim, CGameSprite::OFS_HIT_POINTS, 12);
    SetBase32(pVictim, CGameSprite::OFS_STATE_FLAGS, 0x4000 | 0x80000);
    Stats(pVictim).m_stateFlags = 0x4000 | 0x80000;
    Stats(pVictim).m_held = 1;
    // 109 appears twice, the second time right after 162, so a removal loop that lost its place
    // after taking an effect out, or stopped at the first match, would leave one behind. Only 20
    // and 7 may remain.
    for (uint16_t opcode : {109, 20, 162, 109, 7})
        pVictim->m_equippedEffects.AddTail(Make(Record(opcode)));
    for (uint16_t opcode : {12, 30})
        pVictim->m_effects.AddTail(Make(Record(opcode)));
    // The test owns the steps; the creature's timer list gets plain pointers to them.
    std::vector<std::unique_ptr<deathtest::KindStep>> steps;
    for (int16_t kind : {CEffectStep::KIND_POISON, CEffectStep::KIND_REGENERATION, CEffectStep::KIND_DISEASE,
                         CEffectStep::KIND_RECURRING_TEXT, CEffectStep::KIND_POISON}) {
        steps.push_back(std::make_unique<deathtest::KindStep>(kind));
        pVictim->m_effectTimers.AddTail(steps.back().get());
    }

    EXPECT_EQ(Kill(pVictim, -1), 0);

    EXPECT_EQ(Opcodes(pVictim->m_equippedEffects), (std::vector<uint16_t>{20, 7}));
    EXPECT_TRUE(pVictim->m_effects.IsEmpty());
    EXPECT_EQ(StopRequestedKinds(pVictim),
              (std::vector<int16_t>{CEffectStep::KIND_POISON, CEffectStep::KIND_DISEASE, CEffectStep::KIND_POISON}));
    // The whole permanent word is compared: 0x4000 and 0x80000 are gone and nothing but the dead
    // bit is left. The computed flags below are masked to these three bits, so others in them do
    // not count.
    EXPECT_EQ(BaseState(pVictim), kDead);
    EXPECT_EQ(Stats(pVictim).m_stateFlags & (kDead | 0x4000 | 0x80000), kDead);
    EXPECT_EQ(HitPoints(pVictim), 0);
    EXPECT_EQ(Base8(pVictim, CGameSprite::OFS_MORALE), 10);
    EXPECT_EQ(Stats(pVictim).m_held, 0u);
    EXPECT_EQ(pVictim->m_sequence, 6);
    // Both the current type and the start type must change, not just one of them.
    EXPECT_EQ(pVictim->GetAIType().m_general, 3);
    EXPECT_EQ(pVictim->m_startTypeAI.m_general, 3);
    // The vector is destroyed when this body ends, before the fixture is torn down, and a list
    // still holding the pointers would then refer to freed steps.
    pVictim->m_effectTimers.RemoveAll(); // the steps are the test's
}

TEST_F(DeathTest, APlayerCharacterKeepsItsMoraleAndASecondDeathOnlyFixesTheSequence)
{
    CGameSprite* pVictim = CreatureAt({100, 100});
    pVictim->m_baseTypeAI.m_allegiance = 2;
    SetBase8(pVictim, CGameSprite::OFS_MORALE, 7);
    EXPECT_EQ(Kill(pVictim, -1), 0);
    EXPECT_EQ(Base8(pVictim, CGameSprite::OFS_MORALE), 7);

    // Moves the corpse out of sequence 6 and gives it a timed effect, so the second death has
    // something to correct and something it must not clear. The answer 1 marks that the body
    // stopped early.
    pVictim->SetSequence(0);
    pVictim->m_effects.AddTail(Make(Record(12)));
    EXPECT_EQ(Kill(pVictim, -1), 1);
    EXPECT_EQ(pVictim->m_sequence, 6);
    EXPECT_EQ(pVictim->m_effects.GetCount(), 1);
}

TEST_F(DeathTest, ACreatureThatIgnoresDeathKeepsLiving)
{
    CGameSprite* pExempt = CreatureAt({100, 100});
    SetBase16(pExempt, CGameSprite::OFS_HIT_POINTS, 5);
    pExempt->m_deathExempt = TRUE;
    // The answer is the same 1 as for a creature already dead; the clear dead bit and the 5 hit
    // points tell the two cases apart.
    EXPECT_EQ(Kill(pExempt, -1), 1);
    EXPECT_EQ(BaseState(pExempt) & kDead, 0u);
    EXPECT_EQ(HitPoints(pExempt), 5);
}

// The protagonist's deaths in the fortress count against an allowance; two
// other areas end the game at once. A story variable the game does not
// define leaves its step out.
TEST_F(DeathTest, ProtagonistDeathsKeepTheStoryVariables)
{
    struct Case {
        const char* area;
        int32_t deaths;           // INT_MIN: not defined
        int32_t allowed;
        int32_t deathsAfter;
        int32_t gameOverAfter;
    };
    // In AR1201 the count goes from 1 to 2 against an allowance of 1 and Game_Over becomes 4; in
    // AR1200 it goes from 0 to 1 against 2 and the game goes on. AR1204 and AR1203 set 4 without
    // counting, even with 0 deaths against 5 allowed. AR0100 does neither, and in the last row the
    // undefined counter is not created and Game_Over stays 0.
    const Case cases[] = {
        {"AR1201", 1, 1, 2, 4},
        {"AR1201", 2, 2, 3, 4},
        {"AR1200", 0, 2, 1, 0},
        {"AR1204", 1, 1, 1, 4},
        {"AR1203", 0, 5, 0, 4},
        {"AR0100", 1, 1, 1, 0},
        {"AR1201", INT_MIN, 1, INT_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " deaths " + std::to_string(c.deaths));
        // Empties the table for each row; otherwise the last row would find the Death_Fortress
        // left by an earlier one and not be undefined at all.
        Game().GetVariables()->Clear();
        if (c.deaths != INT_MIN)
            SetGlobal("Death_Fortress", c.deaths);
        SetGlobal("Fortress_Death_Counter", c.allowed);
        SetGlobal("Game_Over", 0);
        m_area->resourceName = c.area;
        CGameSprite* pHero = CreatureAt({100, 100}, "HERO");
        CGameSprite* pFriend = CreatureAt({200, 100}, "BRYNNE");
        // The first fixed slot is what makes this creature the protagonist; party membership alone
        // does not.
        Game().m_fixedCharacterSlots[0] = pHero->GetId();
        MakePartyMember(pHero);
        MakePartyMember(pFriend);
        // BRYNNE's line when HERO falls.
        Game().m_ruleTables.Death.Parse(
            CString(fixtures::TwoDaWriter("0").Columns({"HERO"}).Row("BRYNNE", {"BRYSAD"}).Text().c_str()));
        // The row before ended in the cut scene mode, so without this reset the mode check below
        // would pass even if the death changed nothing.
        Game().m_gameMode = CVtxGame::kGameModeNormal;

        Kill(pHero, -1);

        EXPECT_EQ(Global("Death_Fortress"), c.deathsAfter);
        EXPECT_EQ(Global("Game_Over"), c.gameOverAfter);
        // The game's death sequence starts; the party may react.
        EXPECT_EQ(Game().m_gameMode, CVtxGame::kGameModeCutScene);
        CReactionRecordList& reactions = World().m_reactionQueue;
        ASSERT_FALSE(reactions.IsEmpty());
        // The tail is the newest entry. The loop does not empty the reaction queue itself, so the
        // head could belong to an earlier row.
        EXPECT_EQ(reactions.GetTail()->m_speaker, pFriend->GetId());
        EXPECT_EQ(reactions.GetTail()->m_soundName, CResourceName("BRYSAD"));
        // The next row adds two new creatures as party members and must start from an empty party.
        Game().m_partyCount = 0;
    }
}

TEST_F(DeathTest, ACompanionKilledByTheProtagonistIsRemembered)
{
    CGameSprite* pHero = CreatureAt({100, 100}, "HERO");
    pHero->GetAIType().m_allegiance = 2;
    pHero->GetAIType().m_instanceId = pHero->GetId();
    Game().m_fixedCharacterSlots[0] = pHero->GetId();
    SetGlobal("PM_Killed", 0);

    CGameSprite* pStranger = CreatureAt({200, 100}, "BRYNNE");
    Kill(pStranger, -1);
    EXPECT_EQ(Global("PM_Killed"), 0);

    CGameSprite* pCompanion = CreatureAt({150, 100}, "cael");
    // No damage effect runs in this test, so the last hitter is set by hand; the death takes the
    // killer from here. The test after this one gets it through real blows.
    pCompanion->m_lastHitter = pHero->GetAIType();
    Kill(pCompanion, pHero->GetId());
    EXPECT_EQ(Global("PM_Killed"), 1);
}

// The killer is the object whose damage landed last: the protagonist's
// killing blow on a companion is remembered, a blow of its before someone
// else's killing one is not, nor before a trap's.
TEST_F(DeathTest, TheProtagonistsKillingBlowOnACompanionIsRemembered)
{
    CGameSprite* pHero = CreatureAt({100, 100}, "HERO");
    pHero->GetAIType().m_allegiance = 2;
    Game().m_fixedCharacterSlots[0] = pHero->GetId();
    CGameSprite* pStranger = CreatureAt({300, 100}, "STRANGER");
    pStranger->GetAIType().m_allegiance = 255;
    // A trap region, named as every region of an area file is.
    auto* pTrap = new CGameTrigger;
    // Add receives the address of m_id along with the object, and the region's id is then used as
    // the source of its damage.
    ASSERT_EQ(Game().m_objectRegistry.Add(&pTrap->m_id, pTrap, INFINITE), CGameObjectRegistry::kDone);
    pTrap->m_typeAI.m_name = "TRAP01";
    pTrap->m_pos = {160, 100};
    SetGlobal("PM_Killed", 0);
    // Deals one blow as a damage effect carrying the attacker's position and id. The effect is
    // applied directly and freed here, and a blow that takes the last hit points leads to the
    // death.
    const auto hit = [](CGameObject* pFrom, CGameSprite* pVictim, int32_t amount) {
        CGameEffectRecord record = Record(CGameEffectDamage::OPCODE, amount, 0);
        std::unique_ptr<CGameEffect> pHit(
            CGameEffect::CreateEffect(record, pFrom->GetPos(), pFrom->GetId(), {-1, -1}));
        pHit->ApplyEffect(pVictim);
    };
    // The order of the rows matters: PM_Killed is set to 0 once, before the loop, so the two rows
    // that expect 0 must run before the one that raises it to 1.
    const struct {
        const char* what;
        CGameObject* first;
        CGameObject* last;
        int32_t killed;
    } cases[] = {{"the stranger's blow last", pHero, pStranger, 0},
                 {"the trap's blow last", pHero, pTrap, 0},
                 {"the hero's blow last", pStranger, pHero, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pCompanion = CreatureAt({150, 100}, "cael");
        // With 10 hit points the first blow of 3 leaves 7, and the second of 30 kills, so both
        // attackers have hit but only the last one is the killer.
        SetBase16(pCompanion, CGameSprite::OFS_HIT_POINTS, 10);
        hit(c.first, pCompanion, 3);
        ASSERT_EQ(BaseState(pCompanion) & kDead, 0u);
        hit(c.last, pCompanion, 30);
        EXPECT_NE(BaseState(pCompanion) & kDead, 0u);
        EXPECT_EQ(Global("PM_Killed"), c.killed);
    }
}

// Whichever death ends the spell-visual mode, that of the creature whose
// death ends the visual or the protagonist's, the music paused on entering
// the mode plays on.
TEST_F(DeathTest, ADeathThatEndsTheSpellVisualModeLetsTheMusicPlayOn)
{
    fixtures::TempFolder dir(true);
    CAudioMixer mixer;
    // StartMusic can fail with a fatal assertion, which would end only that function; the wrapper
    // ends this test as well.
    ASSERT_NO_FATAL_FAILURE(musicrig::StartMusic(dir, mixer, 2));
    mixer.StartSong(1, 1);
    ASSERT_NE(MusGetStream(), nullptr);
    // Asks for the current stream on each call and does not keep a pointer from before the mode
    // was entered.
    const auto musicPaused = [] { return SndStreamIsPaused(MusGetStream()) != 0; };
    ASSERT_NE(g_pSpellVisualMode, nullptr);
    const CSpellVisualMode& mode = *g_pSpellVisualMode;

    CGameSprite* pHero = CreatureAt({100, 100}, "HERO");
    Game().m_fixedCharacterSlots[0] = pHero->GetId();
    CGameSprite* pCaster = CreatureAt({200, 100}, "CASTER");
    pCaster->m_animation.m_animationType->m_animationId = 0xE038;
    CGameSprite* pKiller = CreatureAt({300, 100}, "KILLER");
    const struct {
        const char* what;
        CGameSprite* victim;
        int32_t source;
    } cases[] = {{"the death that ends the visual", pCaster, pKiller->GetId()}, {"the protagonist's death", pHero, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has to enter the spell-visual mode from the normal one, whatever mode the death
        // in the row before left.
        Game().m_gameMode = CVtxGame::kGameModeNormal;
        Effect(CGameEffect::OPCODE_SPELL_VISUAL_MODE, 1, 0)->ApplyEffect(c.victim);
        // Both must hold before the death; if the mode had never started, or the music had never
        // paused, the checks after it would pass without proving anything.
        ASSERT_EQ(mode.m_activeFlag, 1);
        ASSERT_TRUE(musicPaused());
        Kill(c.victim, c.source);
        EXPECT_EQ(mode.m_activeFlag, 0);
        EXPECT_EQ(mode.m_musicPaused, 0);
        EXPECT_FALSE(musicPaused());
    }
    // Stops the music while the mixer and the temporary folder still exist; both are locals and go
    // when the body ends.
    musicrig::StopMusic(mixer);
}

// ---- Resurrection ------------------------------------------------------------

class ResurrectTest : public DeathTest {
protected:
    // Runs the body alone, without a start hook. The answer and the done flag are handed back
    // separately; pDone may be left out by a test that does not look at the flag.
    static int32_t Resurrect(CGameSprite* pCreature, int32_t* pDone = nullptr)
    {
        std::unique_ptr<CGameEffectResurrect> effect(CGameEffectResurrect::Make(-1));
        const int32_t result = effect->ApplyEffect(pCreature);
        if (pDone != nullptr)
            *pDone = effect->done;
        return result;
    }
};

TEST_F(ResurrectTest, TheRevivedGetOneHitPointOrTheirFullMaximumInACutScene)
{
    for (int32_t cutScene : {0, 1}) {
        SCOPED_TRACE(cutScene);
        Game().cutSceneMode = cutScene;
        CGameSprite* pCreature = CreatureAt({100, 100}, "DESSA");
        SetBase16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS, 40);
        SetGlobal("DESSA_DEAD", 1, "KAPUTZ");
        MarkDead(pCreature);
        // Comes after MarkDead because it replaces the whole word. The bits 0x200, 0x80 and 0x40
        // must go along with the dead bit, while 0x4000 must survive, so the word ends as exactly
        // 0x4000.
        SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, kDead | 0x200 | 0x80 | 0x40 | 0x4000);
        pCreature->m_effects.AddTail(Make(Record(12)));

        int32_t done = 0;
        EXPECT_EQ(Resurrect(pCreature, &done), 1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(HitPoints(pCreature), cutScene != 0 ? 40 : 1);
        EXPECT_EQ(BaseState(pCreature), 0x4000u);
        EXPECT_EQ(Stats(pCreature).m_stateFlags & kDead, 0u);
        EXPECT_TRUE(pCreature->m_effects.IsEmpty());
        EXPECT_EQ(Global("DESSA_DEAD", "KAPUTZ"), 0);
        // The sequence is checked only outside a cut scene; the cut scene row makes no claim about
        // it.
        if (cutScene == 0)
            EXPECT_EQ(pCreature->m_sequence, 8);
    }
}

// The living get the same answer and done flag as the revived, so the difference shows in what
// stays: 9 hit points and the one timed effect, which a resurrection would clear.
TEST_F(ResurrectTest, TheLivingAreLeftAlone)
{
    CGameSprite* pCreature = CreatureAt({100, 100});
    SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, 9);
    pCreature->m_effects.AddTail(Make(Record(12)));
    int32_t done = 0;
    EXPECT_EQ(Resurrect(pCreature, &done), 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(HitPoints(pCreature), 9);
    EXPECT_EQ(pCreature->m_effects.GetCount(), 1);
}

// A party member outside every area comes back beside the protagonist when
// it died far away, and near its own cell otherwise.
TEST_F(ResurrectTest, APartyMemberOutsideTheAreasIsPutBack)
{
    // Cells are 16 by 12 pixels, so this position is cell (20, 15).
    CGameSprite* pHero = CreatureAt({320, 180}, "HERO");
    Game().m_fixedCharacterSlots[0] = pHero->GetId();
    MakePartyMember(pHero);

    struct Case {
        const char* name;
        POINT diedAt;
        // Near: 40 / 16 and 30 / 12 both give 2, and 18 squared plus 13 squared is 493. Far: the
        // division gives (-62, -83), and 82 squared plus 98 squared is 16328, so the member comes
        // back beside the protagonist.
        POINT nearCell;   // the cell it should come back at or next to
    };
    // (20, 15) is the protagonist's cell; (2, 2) lies 493 cells squared away,
    // (-1000, -1000) far beyond 2700.
    const Case cases[] = {
        {"near", {40, 30}, {2, 2}},
        {"far", {-1000, -1000}, {20, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* pMember = NewCreature();
        MakePartyMember(pMember);
        // GetPos gives a reference, so this sets the place of death without putting the creature
        // into an area.
        pMember->GetPos() = c.diedAt;
        MarkDead(pMember);
        ASSERT_EQ(pMember->GetArea(), nullptr);

        EXPECT_EQ(Resurrect(pMember), 1);
        EXPECT_EQ(pMember->GetArea(), m_area);
        const POINT at = pMember->GetPos();
        // The member is put at the corner of a cell, so both remainders are zero and the divisions
        // below are exact.
        EXPECT_EQ(at.x % 16, 0);
        EXPECT_EQ(at.y % 12, 0);
        const int32_t dx = at.x / 16 - c.nearCell.x;
        const int32_t dy = at.y / 12 - c.nearCell.y;
        // A squared distance of up to 2 admits the cell itself and its eight neighbours, the
        // diagonal ones giving 1 + 1; two cells away would already give 4.
        EXPECT_LE(dx * dx + dy * dy, 2) << at.x << "," << at.y;
        EXPECT_EQ(HitPoints(pMember), 1);
    }
}

TEST_F(ResurrectTest, WithoutTheProtagonistAPartyMemberIsRevivedButNotPlaced)
{
    CGameSprite* pMember = NewCreature();
    MakePartyMember(pMember);
    MarkDead(pMember);
    // An id of -1 leaves the game without a protagonist, and so without a place to put the member.
    Game().m_fixedCharacterSlots[0] = -1;
    int32_t done = 0;
    // Reviving comes before placing: the answer 0 and the clear done flag mark the effect as
    // unfinished, yet the dead bit is already gone and the hit point is given.
    EXPECT_EQ(Resurrect(pMember, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(BaseState(pMember) & kDead, 0u);
    EXPECT_EQ(HitPoints(pMember), 1);
    EXPECT_EQ(pMember->GetArea(), nullptr);
}

TEST(DeathEffects, TheFactoryBuildsTheResurrectionAndItsCopyKeepsTheClass)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffectResurrect::OPCODE, 0, 0, CGameEffect::TIMING_PERMANENT, 0);
    std::unique_ptr<CGameEffect> made(CGameEffect::CreateEffect(record, {5, 6}, 7, {-1, -1}));
    ASSERT_NE(dynamic_cast<CGameEffectResurrect*>(made.get()), nullptr);
    // Copy returns a pointer to the base class, so only the dynamic cast shows that the copy is
    // still a resurrection and not a plain effect. The source id 7 and the position given to the
    // factory must come along.
    std::unique_ptr<CGameEffect> copy(made->Copy());
    EXPECT_NE(dynamic_cast<CGameEffectResurrect*>(copy.get()), nullptr);
    EXPECT_EQ(copy->sourceId, 7);
    EXPECT_EQ(copy->source.x, 5);
}
