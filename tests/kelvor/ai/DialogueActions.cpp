// The creature's dialogue actions: when two creatures stand close enough and
// in sight to talk, the walk up to the partner, the refusals, the record a
// started talk leaves (its messages in order, the talk counters, the last
// talker), the request to a creature with nothing to say, the second
// dialogue, the change of the offered dialogue, and what the runner does
// before actions 8 and 139. The world screen, with its layout, starts the
// real dialogues: "TALKDLG", offered by every creature, and its second
// dialogue "TALKALT", each of one state that always holds (the TRIGGER list
// served here makes "Fails()" a trigger that never holds).
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "game/CGameDialog.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/DialogWriter.h"
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/SearchServer.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using creaturetest::TestAnimationType;

constexpr uint8_t kNeutral = 128;
constexpr uint8_t kPartySide = 2;
constexpr const char* kTalk = "TALKDLG";
constexpr const char* kSecondTalk = "TALKALT";

// One state whose trigger always holds, with a reply that ends the talk.
std::string TalkDialog()
{
    fixtures::DialogWriter w;
    const uint32_t holds = w.AddStateTrigger("!Fails()");
    fixtures::DialogWriter::Transition reply;
    reply.flags = CGameDialogTransition::FlagHasText | CGameDialogTransition::FlagEndsDialog;
    reply.text = 1;
    w.AddState(1, holds, {reply});
    return w.Bytes();
}

// A 40 x 30 map of open ground with a wall ('0', blocking sight and
// walking) down column 30; the talker stands at cell (10, 10).
class DialogueActionsTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        std::vector<std::string> rows(kMapCellsY, std::string(kMapCellsX, '.'));
        for (std::string& row : rows)
            row[30] = '0';
        // Written before the key table is read, which registers them.
        m_dir.WriteFile("override/TRIGGER.ids", "IDS\n16432 Fails()\n");
        for (const char* name : {kTalk, kSecondTalk})
            m_dir.WriteFile(std::string("override/") + name + ".dlg", TalkDialog());
        InstallFiles("bmp", {{"TALKSR", pathtest::SearchBitmap(rows)}});
        ASSERT_FALSE(HasFatalFailure());
        worldlayout::Load(*m_app, m_dir);
        ASSERT_FALSE(HasFatalFailure());
        m_area->searchMap.Load(m_area, "TALKSR");
        m_talker = NewPlaced(Centre(10, 10));
        m_app->m_cMessageQueue.RemoveAll();
    }
    void TearDown() override
    {
        DropQueued();
        EndTalk();
        worldlayout::Unload(World());
        CreatureAreaTest::TearDown();
    }

    // A creature of personal space 3 that may speak, offers a dialogue and
    // belongs to no party.
    CGameSprite* NewPlaced(POINT at)
    {
        CGameSprite* pCreature = NewCreature();
        Anim(pCreature).m_personalSpace = 3;
        Anim(pCreature).m_animationId = 0x1000;
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        pCreature->m_scheduleActive = TRUE;
        pCreature->m_typeAI.m_allegiance = kNeutral;
        pCreature->m_dialog = CResourceName(kTalk);
        pCreature->m_altDialogResRef = CResourceName(kSecondTalk);
        pCreature->m_curAction = CScriptAction();
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    static TestAnimationType& Anim(CGameSprite* pCreature)
    {
        return *static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType);
    }
    static void SetTalkSize(CGameSprite* pCreature, uint8_t nSize)
    {
        pCreature->m_baseStats[0x2DC - CGameSprite::BASE_STATS_OFFSET] = nSize;
    }
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }

    // A dialogue the world screen started, as its start message names it:
    // the dialogue, its speaker and the creature spoken to.
    struct Start {
        std::string dialogue;
        int32_t speaker;
        int32_t gabber;
    };
    std::vector<Start> Started()
    {
        std::vector<Start> starts;
        for (CMessageStartDialog* pMessage : QueuedOf<CMessageStartDialog>())
            starts.push_back({static_cast<LPCSTR>(pMessage->m_resource), pMessage->m_otherId, pMessage->m_targetId});
        return starts;
    }
    // The world screen's dialogue is up.
    bool Talking() { return World().m_dialogActive != 0; }
    // Ends a running dialogue the way the screen does, and drops what was
    // queued.
    void EndTalk()
    {
        if (Talking())
            World().EndDialog(1, 0);
        World().m_dialog.EndDialog();
        m_app->m_cMessageQueue.RemoveAll();
    }
    // Another dialogue runs: the speaker's own, with a listener beside it.
    void RunOtherDialogue(CGameSprite* pSpeaker)
    {
        EndTalk();
        CGameSprite* pListener = NewPlaced(pSpeaker->m_pos);
        ASSERT_EQ(World().StartDialog(pListener, pSpeaker, 0, 0), 1);
        m_app->m_cMessageQueue.RemoveAll();
    }
    // The messages queued so far, by class name, in order; those of the
    // world screen's dialogue start are left out.
    std::vector<std::string> QueuedKinds()
    {
        const std::vector<std::string> screens = {
            typeid(CMessageEnterDialogMode).name(), typeid(CMessageDisplayString).name(),
            typeid(CMessageStartDialog).name(), typeid(CMessageDialogState).name()};
        std::vector<std::string> kinds;
        CTypedPtrList<CPtrList, CMessage*>& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = list.GetNext(pos);
            const std::string kind = typeid(*pMessage).name();
            if (std::find(screens.begin(), screens.end(), kind) == screens.end())
                kinds.push_back(kind);
        }
        return kinds;
    }
    // The talk counts sent: (target id, count).
    std::vector<std::pair<int32_t, int32_t>> TalkCounts()
    {
        std::vector<std::pair<int32_t, int32_t>> counts;
        for (CMessageSetTalkCount* pMessage : QueuedOf<CMessageSetTalkCount>())
            counts.emplace_back(pMessage->m_targetId, pMessage->m_count);
        return counts;
    }
    bool HasPathRequest(CGameSprite* pCreature) const { return pCreature->m_pathRequest != nullptr; }
    void DropQueued()
    {
        pathtest::DropQueuedRequests(Game(), m_creatures);
    }

    CGameSprite* m_talker = nullptr;
    std::vector<CGameSprite*> m_creatures;
};

// ---- Distance, sight and the walk ----

// Two creatures in one cell and in sight talk at once: no walking step is
// asked for, the world screen starts the talker's own dialogue spoken to the
// target, and each remembers the other.
TEST_F(DialogueActionsTest, CreaturesInOneCellTalkAtOnceWithoutWalking)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    EXPECT_EQ(m_talker->InitiateDialog(pTarget), kDone);
    EXPECT_FALSE(HasPathRequest(m_talker));
    EXPECT_TRUE(Talking());
    const std::vector<Start> started = Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].gabber, pTarget->GetId());
    EXPECT_EQ(started[0].speaker, m_talker->GetId());
    EXPECT_EQ(started[0].dialogue, kTalk);
    EXPECT_EQ(m_talker->m_lastTalker.m_instanceId, pTarget->GetId());
    EXPECT_EQ(pTarget->m_lastTalker.m_instanceId, m_talker->GetId());
}

// Talking distance in cells: the size term of both (personal space or talk
// size, whichever is larger) plus two; animation 0xE00E is reached from 16
// cells farther. Two small creatures have no negative reach: they must
// stand next to each other like any others.
TEST_F(DialogueActionsTest, TalkReachGrowsWithSizesAndForTheWideTalker)
{
    struct Case {
        uint16_t animation;
        uint8_t personalSpace;
        uint8_t talkSize;
        int32_t cells;
        bool talks;
    };
    const Case cases[] = {
        {0x1000, 3, 0, 3, true},    // reach 1 + 2
        {0x1000, 3, 0, 4, false},
        {0x1000, 3, 7, 5, true},    // the talk size widens it: reach 3 + 2
        {0x1000, 3, 7, 6, false},
        {0xE00E, 3, 0, 19, true},   // 16 more
        {0xE00E, 3, 0, 20, false},
        {0x1000, 1, 0, 2, true},    // both small: reach 0 + 2
        {0x1000, 1, 0, 3, false},
        {0x1000, 1, 0, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.animation << std::dec << " size " << int(c.personalSpace)
                                        << " talk " << int(c.talkSize) << " cells " << c.cells);
        CGameSprite* pTalker = NewPlaced(Centre(2, 20));
        CGameSprite* pTarget = NewPlaced(Centre(2 + c.cells, 20));
        Anim(pTalker).m_personalSpace = c.personalSpace;
        Anim(pTarget).m_personalSpace = c.personalSpace;
        Anim(pTarget).m_animationId = c.animation;
        SetTalkSize(pTarget, c.talkSize);
        EndTalk();
        pTalker->m_curAction = CScriptAction(kActionInitiateDialog, Bound(*pTarget), 0, 0, 0);
        const int16_t nResult = pTalker->InitiateDialog(pTarget);
        EXPECT_EQ(nResult, c.talks ? kDone : kRunning);
        EXPECT_EQ(Started().size(), c.talks ? 1u : 0u);
        EXPECT_EQ(Talking(), c.talks);
        EXPECT_EQ(HasPathRequest(pTalker), !c.talks);
    }
}

// Close enough but behind the wall the talker walks instead; arriving (the
// walk done) gives the next tick's test, not a start.
TEST_F(DialogueActionsTest, ATargetOutOfSightIsWalkedToAndArrivalTestsAgain)
{
    CGameSprite* pTalker = NewPlaced(Centre(29, 5));
    CGameSprite* pTarget = NewPlaced(Centre(31, 5));
    pTalker->m_curAction = CScriptAction(kActionInitiateDialog, Bound(*pTarget), 0, 0, 0);
    // Within the walk's own reach: the walk says it arrived.
    EXPECT_EQ(pTalker->InitiateDialog(pTarget), kRunning);
    EXPECT_TRUE(Started().empty());
    EXPECT_FALSE(Talking());
    EXPECT_TRUE(QueuedOf<CMessageAddTrigger>().empty());
}

// A walk that cannot get closer (an overloaded talker) still starts the
// talk when the target is in sight, without remembering the talkers; out of
// sight the action fails.
TEST_F(DialogueActionsTest, AWalkThatCannotReachStartsOnlyInSight)
{
    CGameSprite* pTarget = NewPlaced(Centre(20, 10));
    m_talker->GetDerivedStats().m_encumbrance = 2;
    const CAIObjectType before = m_talker->m_lastTalker;
    m_talker->m_curAction = CScriptAction(kActionInitiateDialog, Bound(*pTarget), 0, 0, 0);
    EXPECT_EQ(m_talker->InitiateDialog(pTarget), kDone);
    EXPECT_EQ(Started().size(), 1u);
    EXPECT_TRUE(Talking());
    EXPECT_EQ(m_talker->m_lastTalker.m_instanceId, before.m_instanceId);
    EXPECT_EQ(pTarget->m_lastTalker.m_instanceId, -1);

    CGameSprite* pHidden = NewPlaced(Centre(36, 10));
    EndTalk();
    EXPECT_EQ(m_talker->InitiateDialog(pHidden), kFailed);
    EXPECT_TRUE(Started().empty());
    EXPECT_FALSE(Talking());
}

// ---- Refusals ----

// No target, a participant that may not speak (silenced), the talker's
// no-dialogue state, or the world screen refusing (the talker offers no
// dialogue): -2, no dialogue up and nothing sent.
TEST_F(DialogueActionsTest, RefusalsFailWithoutRecordingATalk)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    EXPECT_EQ(m_talker->InitiateDialog(nullptr), kFailed);
    EXPECT_EQ(m_talker->ForceDialog(nullptr), kFailed);
    EXPECT_EQ(m_talker->ForceAltDialog(nullptr), kFailed);
    EXPECT_EQ(m_talker->RequestDialog(nullptr), kFailed);

    pTarget->GetDerivedStats().m_stateFlags = kStateSilenced;
    EXPECT_EQ(m_talker->InitiateDialog(pTarget), kFailed);
    EXPECT_EQ(m_talker->ForceDialog(pTarget), kFailed);
    pTarget->GetDerivedStats().m_stateFlags = 0;

    m_talker->GetDerivedStats().m_stateFlags = 0x2000;
    EXPECT_EQ(m_talker->InitiateDialog(pTarget), kFailed);
    EXPECT_EQ(m_talker->ForceDialog(pTarget), kFailed);
    m_talker->GetDerivedStats().m_stateFlags = 0;
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
    EXPECT_FALSE(Talking());

    m_talker->m_dialog = CResourceName();
    EXPECT_EQ(m_talker->InitiateDialog(pTarget), kFailed);
    EXPECT_EQ(m_talker->ForceDialog(pTarget), kFailed);
    EXPECT_FALSE(Talking());
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
}

// A target of action 139 is not asked while it listens elsewhere, walks out
// of the area (or the asker announced that), panics, is in one of the
// states that close its ears, or is confused while the asker sees an enemy.
TEST_F(DialogueActionsTest, ARequestedTargetMustBeFreeToListen)
{
    struct Case {
        const char* what;
        void (*set)(CGameSprite& asker, CGameSprite& target);
    };
    const Case cases[] = {
        {"listening elsewhere", [](CGameSprite&, CGameSprite& t) { t.m_listenCancel = 1; }},
        {"walking out", [](CGameSprite&, CGameSprite& t) { t.m_curAction.m_id = kActionWalkOutOfArea; }},
        {"walking out 176", [](CGameSprite&, CGameSprite& t) { t.m_curAction.m_id = kActionWalkOutOfArea176; }},
        {"asker announced 108", [](CGameSprite& a, CGameSprite&) { a.m_announcedActionId = kActionWalkOutOfArea; }},
        {"asker silenced", [](CGameSprite& a, CGameSprite&) { a.GetDerivedStats().m_stateFlags = kStateSilenced; }},
        {"panicking", [](CGameSprite&, CGameSprite& t) { t.m_outOfControl = TRUE; }},
        {"state 4", [](CGameSprite&, CGameSprite& t) { t.GetDerivedStats().m_stateFlags = 0x4; }},
        {"state 8", [](CGameSprite&, CGameSprite& t) { t.GetDerivedStats().m_stateFlags = 0x8; }},
        {"state 0x100000", [](CGameSprite&, CGameSprite& t) { t.GetDerivedStats().m_stateFlags = 0x100000; }},
        {"state 0x80000000", [](CGameSprite&, CGameSprite& t) { t.GetDerivedStats().m_stateFlags = 0x80000000; }},
        {"confused, enemy seen",
         [](CGameSprite& a, CGameSprite& t) {
             t.GetDerivedStats().m_stateFlags = 0x2;
             a.m_enemyInSight = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pAsker = NewPlaced(Centre(5, 25));
        CGameSprite* pTarget = NewPlaced(Centre(5, 25));
        c.set(*pAsker, *pTarget);
        EXPECT_EQ(pAsker->RequestDialog(pTarget), kFailed);
    }
    EXPECT_TRUE(Started().empty());
    EXPECT_FALSE(Talking());

    // Confused alone does not close the ears.
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    pTarget->GetDerivedStats().m_stateFlags = 0x2;
    EXPECT_EQ(m_talker->RequestDialog(pTarget), kDone);
    EXPECT_TRUE(Talking());
}

// The world screen refuses an asked talk with a partner of a hostile side
// (200 and above), and the second dialogue while another dialogue runs; a
// creature's own dialogue is not asked, so a hostile talker starts it.
// Action 168 needs no voice, action 137 does.
TEST_F(DialogueActionsTest, HostilePartnersAndTheSecondDialogueDuringAnotherAreRefused)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    pTarget->m_typeAI.m_allegiance = 200;
    EXPECT_EQ(m_talker->RequestDialog(pTarget), kFailed);
    EXPECT_FALSE(Talking());
    EXPECT_TRUE(Started().empty());
    pTarget->m_typeAI.m_allegiance = 199;
    EXPECT_EQ(m_talker->RequestDialog(pTarget), kDone);
    EXPECT_TRUE(Talking());

    EndTalk();
    m_talker->m_typeAI.m_allegiance = 200;
    EXPECT_EQ(m_talker->InitiateDialog(pTarget), kDone);
    EXPECT_TRUE(Talking());
    m_talker->m_typeAI.m_allegiance = kNeutral;

    m_talker->GetDerivedStats().m_stateFlags = kStateSilenced | 0x2000;
    EndTalk();
    EXPECT_EQ(m_talker->ForceDialog(pTarget), kFailed);
    EXPECT_EQ(m_talker->ForceAltDialog(pTarget), kDone);
    const std::vector<Start> started = Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].dialogue, kSecondTalk);
    EXPECT_EQ(m_talker->m_altDialogPartner.m_instanceId, pTarget->GetId());
    EXPECT_EQ(m_talker->m_lastTalker.m_instanceId, pTarget->GetId());

    CGameSprite* pSpeaker = NewPlaced(Centre(20, 20));
    RunOtherDialogue(pSpeaker);
    EXPECT_EQ(m_talker->ForceAltDialog(pTarget), kFailed);
}

// ---- What a started talk leaves ----

// In order: the partner drops its own talk action, both talk counts rise,
// and trigger 7 reaches the talker naming the partner and the partner
// naming the talker.
TEST_F(DialogueActionsTest, AStartedTalkSendsItsMessagesInOrder)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    m_talker->m_talkCount = 4;
    pTarget->m_talkCount = 9;
    ASSERT_EQ(m_talker->ForceDialog(pTarget), kDone);
    const std::vector<std::string> expected = {
        typeid(CMessageAbortAction).name(), typeid(CMessageSetTalkCount).name(),
        typeid(CMessageSetTalkCount).name(), typeid(CMessageAddTrigger).name(),
        typeid(CMessageAddTrigger).name(),
    };
    EXPECT_EQ(QueuedKinds(), expected);
    ASSERT_EQ(QueuedOf<CMessageAbortAction>().size(), 1u);
    EXPECT_EQ(QueuedOf<CMessageAbortAction>()[0]->m_targetId, pTarget->GetId());
    const std::vector<std::pair<int32_t, int32_t>> counts = {{m_talker->GetId(), 5}, {pTarget->GetId(), 10}};
    EXPECT_EQ(TalkCounts(), counts);
    const std::vector<CMessageAddTrigger*> triggers = QueuedOf<CMessageAddTrigger>();
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0]->m_targetId, m_talker->GetId());
    EXPECT_EQ(triggers[0]->m_trigger.m_id, 7);
    EXPECT_EQ(triggers[0]->m_trigger.m_selector.m_instanceId, pTarget->GetId());
    EXPECT_EQ(triggers[1]->m_targetId, pTarget->GetId());
    EXPECT_EQ(triggers[1]->m_callerId, m_talker->GetId());
    EXPECT_EQ(triggers[1]->m_trigger.m_id, 7);
    EXPECT_EQ(triggers[1]->m_trigger.m_selector.m_instanceId, m_talker->GetId());
}

// A party member's count never rises; a talker in the no-dialogue state
// raises nobody's (the request and the second dialogue start in that
// state).
TEST_F(DialogueActionsTest, TalkCountsSkipPartyMembersAndTheNoDialogueState)
{
    struct Case {
        uint8_t talkerSide;
        uint8_t targetSide;
        bool noDialogue;
        bool talkerCounted;
        bool targetCounted;
    };
    const Case cases[] = {
        {kNeutral, kNeutral, false, true, true},
        {kPartySide, kNeutral, false, false, true},
        {kNeutral, kPartySide, false, true, false},
        {kPartySide, kPartySide, false, false, false},
        {kNeutral, kNeutral, true, false, false},
    };
    for (int16_t nAction : {kActionRequestDialog, kActionForceAltDialog}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "action " << nAction << " sides " << int(c.talkerSide) << "/"
                                            << int(c.targetSide) << " no-dialogue " << c.noDialogue);
            EndTalk();
            CGameSprite* pTalker = NewPlaced(Centre(3, 3));
            CGameSprite* pTarget = NewPlaced(Centre(3, 3));
            pTalker->m_typeAI.m_allegiance = c.talkerSide;
            pTarget->m_typeAI.m_allegiance = c.targetSide;
            if (c.noDialogue)
                pTalker->GetDerivedStats().m_stateFlags = 0x2000;
            const int16_t nResult =
                nAction == kActionRequestDialog ? pTalker->RequestDialog(pTarget) : pTalker->ForceAltDialog(pTarget);
            ASSERT_EQ(nResult, kDone);
            std::vector<std::pair<int32_t, int32_t>> expected;
            if (c.talkerCounted)
                expected.emplace_back(pTalker->GetId(), 1);
            if (c.targetCounted)
                expected.emplace_back(pTarget->GetId(), 1);
            EXPECT_EQ(TalkCounts(), expected);
            EXPECT_EQ(QueuedOf<CMessageAddTrigger>().size(), 2u);
        }
    }
}

// ---- Action 139 ----

// A target with nothing to say gets trigger 164 naming the asker straight
// in its pending list and the action ends: no message, no counter, no
// dialogue.
TEST_F(DialogueActionsTest, ARequestToATargetWithoutDialogueOnlyTellsIt)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    pTarget->m_dialog = CResourceName();
    const int nPendingBefore = static_cast<int>(pTarget->m_pendingTriggers.GetCount());
    EXPECT_EQ(m_talker->RequestDialog(pTarget), kDone);
    ASSERT_EQ(static_cast<int>(pTarget->m_pendingTriggers.GetCount()), nPendingBefore + 1);
    CScriptTrigger* pTrigger = pTarget->m_pendingTriggers.GetTail();
    EXPECT_EQ(pTrigger->m_id, 164);
    EXPECT_EQ(pTrigger->m_selector.m_instanceId, m_talker->GetId());
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
    EXPECT_FALSE(Talking());
    EXPECT_EQ(m_talker->m_lastTalker.m_instanceId, -1);
}

// A started request asks the world screen for the target's dialogue spoken to
// the asker (with the hostility check, seen above), empties
// the asker's queue and current action, and an invisible asker in reach
// shows itself and ends its sanctuary; from the end of a failed walk only
// the visibility effect is sent.
TEST_F(DialogueActionsTest, AStartedRequestClearsTheAskersActionsAndShowsIt)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    m_talker->m_curAction = CScriptAction(kActionRequestDialog, Bound(*pTarget), 0, 0, 0);
    m_talker->m_actionQueue.AddTail(new CScriptAction(kActionWaitTicks, POINT{-1, -1}, 5, 0));
    m_talker->GetDerivedStats().m_stateFlags = kStateInvisible;
    m_talker->GetDerivedStats().m_sanctuary = 1;
    EXPECT_EQ(m_talker->RequestDialog(pTarget), kDone);
    const std::vector<Start> started = Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].gabber, m_talker->GetId());
    EXPECT_EQ(started[0].speaker, pTarget->GetId());
    EXPECT_EQ(started[0].dialogue, kTalk);
    EXPECT_TRUE(m_talker->m_actionQueue.IsEmpty());
    EXPECT_EQ(m_talker->m_curAction.m_id, kActionNone);
    std::vector<uint16_t> opcodes;
    for (CMessageAddEffect* pMessage : QueuedOf<CMessageAddEffect>())
        opcodes.push_back(pMessage->m_pEffect->opcode);
    EXPECT_EQ(opcodes, (std::vector<uint16_t>{136, 160}));

    EndTalk();
    CGameSprite* pFar = NewPlaced(Centre(20, 10));
    m_talker->GetDerivedStats().m_encumbrance = 2;
    EXPECT_EQ(m_talker->RequestDialog(pFar), kDone);
    opcodes.clear();
    for (CMessageAddEffect* pMessage : QueuedOf<CMessageAddEffect>())
        opcodes.push_back(pMessage->m_pEffect->opcode);
    EXPECT_EQ(opcodes, (std::vector<uint16_t>{136}));
}

// ---- Through the runner ----

// Action 8 waits while the visible area fades, is done for a participant of
// the running dialogue, fails without a protagonist and otherwise talks to
// party member 0.
TEST_F(DialogueActionsTest, TheRunnerTalksToTheProtagonistForAction8)
{
    CGameSprite* pProtagonist = NewPlaced(m_talker->m_pos);
    CGameSprite* pOther = NewPlaced(Centre(20, 10));
    const CScriptAction talk(kActionInitiateDialog, POINT{-1, -1}, 0, 0);

    m_talker->m_curAction = talk;
    EXPECT_EQ(m_talker->ExecuteAction(), kFailed);

    MakePartyMember(pProtagonist);
    m_area->fadeOutActive = 1;
    EXPECT_EQ(m_talker->ExecuteAction(), 0);
    m_area->fadeOutActive = 0;
    m_area->fadedToBlack = 1;
    EXPECT_EQ(m_talker->ExecuteAction(), 0);
    m_area->fadedToBlack = 0;

    // Spoken to in another creature's dialogue: done, nothing more started.
    // (Joining a dialogue sets a participant's own action aside.)
    ASSERT_EQ(World().StartDialog(m_talker, pOther, 0, 0), 1);
    m_app->m_cMessageQueue.RemoveAll();
    m_talker->m_curAction = talk;
    EXPECT_EQ(m_talker->ExecuteAction(), kDone);
    EXPECT_TRUE(Started().empty());
    EndTalk();

    m_talker->m_curAction = talk;
    EXPECT_EQ(m_talker->ExecuteAction(), kDone);
    const std::vector<Start> started = Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].gabber, pProtagonist->GetId());
    EXPECT_EQ(started[0].speaker, m_talker->GetId());
}

// Action 139 asks the action's target while no dialogue runs; while one
// runs it joins it, walking to the current speaker and asking the world
// screen with no second object.
TEST_F(DialogueActionsTest, TheRunnerLetsAction139JoinTheRunningDialogue)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    m_talker->m_curAction = CScriptAction(kActionRequestDialog, Bound(*pTarget), 0, 0, 0);
    EXPECT_EQ(m_talker->ExecuteAction(), kDone);
    std::vector<Start> started = Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].speaker, pTarget->GetId());

    CGameSprite* pSpeaker = NewPlaced(Centre(20, 10));
    RunOtherDialogue(pSpeaker);
    m_talker->m_curAction = CScriptAction(kActionRequestDialog, Bound(*pTarget), 0, 0, 0);
    EXPECT_EQ(m_talker->ExecuteAction(), kRunning);
    EXPECT_TRUE(Started().empty());
    ASSERT_TRUE(HasPathRequest(m_talker));

    // The joiner is spoken to by the running dialogue's speaker, in that
    // dialogue.
    CGameSprite* pJoiner = NewPlaced(pSpeaker->m_pos);
    pJoiner->m_curAction = CScriptAction(kActionRequestDialog, Bound(*pTarget), 0, 0, 0);
    EXPECT_EQ(pJoiner->ExecuteAction(), kDone);
    started = Started();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].speaker, pSpeaker->GetId());
    EXPECT_EQ(started[0].gabber, pJoiner->GetId());
    EXPECT_EQ(started[0].dialogue, kTalk);
    EXPECT_EQ(pJoiner->m_lastTalker.m_instanceId, pSpeaker->GetId());
    // A hostile speaker refuses the joiner.
    pSpeaker->m_typeAI.m_allegiance = 255;
    m_app->m_cMessageQueue.RemoveAll();
    pJoiner->m_curAction = CScriptAction(kActionRequestDialog, Bound(*pTarget), 0, 0, 0);
    EXPECT_EQ(pJoiner->ExecuteAction(), kFailed);
}

// Actions 137 and 168 take the action's target; action 138 sets the
// offered dialogue from its first string, eight characters of it.
TEST_F(DialogueActionsTest, TheRunnerForcesDialoguesAndSetsTheOfferedOne)
{
    CGameSprite* pTarget = NewPlaced(m_talker->m_pos);
    for (int16_t nAction : {kActionForceDialog, kActionForceAltDialog}) {
        EndTalk();
        m_talker->m_curAction = CScriptAction(nAction, Bound(*pTarget), 0, 0, 0);
        EXPECT_EQ(m_talker->ExecuteAction(), kDone) << nAction;
        const std::vector<Start> started = Started();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].gabber, pTarget->GetId());
        EXPECT_EQ(started[0].dialogue, nAction == kActionForceAltDialog ? kSecondTalk : kTalk);
    }
    CScriptAction set(kActionSetDialog, POINT{-1, -1}, 0, 0);
    set.m_string1 = "newdialogue";
    m_talker->m_curAction = set;
    EXPECT_EQ(m_talker->ExecuteAction(), kDone);
    EXPECT_STREQ(static_cast<LPCSTR>(m_talker->m_dialog.GetString()), "NEWDIALO");
}

} // namespace
