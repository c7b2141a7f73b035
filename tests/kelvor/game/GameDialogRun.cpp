// The dialogue run: the starting state, the responses offered, the button,
// the chosen response and where it leads, the journal and the countdown.
// The texts compile through the script compiler with the TRIGGER and ACTION
// lists served here: "Fails()" is a status trigger that never holds, so
// "!Fails()" always holds.
#include "kelvor/message/MessageTestSupport.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include "area/CGameArea.h"
#include "game/CGameDialog.h"
#include "script/CScriptCompiler.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/DialogWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::DialogWriter;

class DialogRunTest : public WorldMessageTest {
protected:
    void SetUp() override
    {
        WorldMessageTest::SetUp();
        // The dialogue's lines, and the captions of the dialogue panel's
        // button.
        std::vector<std::string> lines(34604);
        lines[1] = "Halt.";
        lines[2] = "Yes.";
        lines[34602] = "Done";
        lines[34603] = "More";
        InstallTalkTable(lines);
        // Written before Load reads the key table, which registers them.
        m_dir.WriteFile("override/TRIGGER.ids", "IDS\n16432 False()\n16432 Fails()\n");
        m_dir.WriteFile("override/ACTION.ids", "IDS\n200 Wait()\n");
        // The screen's layout: a dialogue that ends gives the bar back.
        worldlayout::Load(*m_app, *m_world, m_dir);
        ASSERT_FALSE(HasFatalFailure());
        m_hero = Add(NewCreature(), 1);
        m_speaker = Add(NewCreature(), 2);
        // Named by their own text: no name reference to fetch instead.
        for (int32_t id : {m_hero, m_speaker})
            platform::WriteLE32(Get<CGameSprite>(id)->m_baseStats, 0xFFFFFFFF);
        Get<CGameSprite>(m_hero)->m_name = "Hero";
        Get<CGameSprite>(m_speaker)->m_name = "Guard";
        Game().m_gameMode = CVtxGame::kGameModeDialogLocked;
    }
    void TearDown() override
    {
        worldlayout::Unload(*m_world);
        WorldMessageTest::TearDown();
    }
    // Installs the dialogue as "TALK" (and the stand-by speaker's creature)
    // and loads it for the hero and the speaker.
    void Load(const DialogWriter& w)
    {
        fixtures::CreatureWriter proxy;
        m_dir.WriteFile("override/DLGPROXY.cre", proxy.Bytes());
        m_dir.WriteFile("override/TALK.dlg", w.Bytes());
        ASSERT_TRUE(m_app->m_dimm.m_keyTable.Reload());
        Dialog().LoadDialog(CResourceName("TALK"), m_hero, m_speaker);
        ASSERT_GT(Dialog().m_states.GetSize(), 0);
    }
    CGameDialog& Dialog() { return m_world->m_dialog; }
    CGameSprite* Speaker() { return Get<CGameSprite>(m_speaker); }
    std::string Queued()
    {
        std::string letters;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            letters += static_cast<char>(m_app->m_cMessageQueue.m_list.GetNext(pos)->GetMsgSubType());
        return letters;
    }
    template <class T>
    T* QueuedAt(int n)
    {
        POSITION pos = m_app->m_cMessageQueue.m_list.FindIndex(n);
        return pos != nullptr ? dynamic_cast<T*>(m_app->m_cMessageQueue.m_list.GetAt(pos)) : nullptr;
    }
    void DropQueued() { m_app->m_cMessageQueue.RemoveAll(); }
    static DialogWriter::Transition Response(uint32_t flags, uint32_t trigger = DialogWriter::NoIndex)
    {
        DialogWriter::Transition t;
        t.flags = flags;
        t.text = 2;
        t.trigger = trigger;
        t.nextDialog = "TALK";
        return t;
    }

    int32_t m_hero = -1;
    int32_t m_speaker = -1;
};

TEST_F(DialogRunTest, TheStartingStateIsTheFirstThatHoldsInTriggerOrder)
{
    DialogWriter w;
    const uint32_t fails = w.AddStateTrigger("Fails()");
    const uint32_t holds = w.AddStateTrigger("!Fails()");
    const uint32_t oneCharacter = w.AddStateTrigger("x");
    w.AddState(1, oneCharacter, {});             // 0: holds, but one character never starts
    w.AddState(1, DialogWriter::NoIndex, {});    // 1: no trigger
    w.AddState(1, holds, {});                    // 2
    w.AddState(1, fails, {});                    // 3: tried first, fails
    w.AddState(1, holds, {});                    // 4: same index as 2, later in the file
    Load(w);
    DropQueued();
    EXPECT_TRUE(Dialog().FindStartingState(Speaker()));
    ASSERT_EQ(Queued(), "V");
    EXPECT_EQ(QueuedAt<CMessageDialogState>(0)->m_stateIndex, 2);
    EXPECT_EQ(QueuedAt<CMessageDialogState>(0)->m_targetId, m_speaker);
}

TEST_F(DialogRunTest, WithoutAStartingStateTheSpeakerPlaysEntry34)
{
    DialogWriter w;
    const uint32_t fails = w.AddStateTrigger("Fails()");
    const uint32_t empty = w.AddStateTrigger("");
    w.AddState(1, fails, {});
    w.AddState(1, empty, {});
    w.AddState(1, DialogWriter::NoIndex, {});
    Load(w);
    DropQueued();
    EXPECT_FALSE(Dialog().FindStartingState(Speaker()));
    ASSERT_EQ(Queued(), "g");
    EXPECT_EQ(QueuedAt<CMessagePlaySoundSetEntry>(0)->m_entry, 34);
    EXPECT_EQ(Dialog().m_participants.GetCount(), 0);
}

TEST_F(DialogRunTest, OnlyResponsesWhoseTriggersHoldAreNumbered)
{
    DialogWriter w;
    const uint32_t empty = w.AddTransitionTrigger("");
    const uint32_t fails = w.AddTransitionTrigger("Fails()");
    const uint32_t oneCharacter = w.AddTransitionTrigger("y");
    w.AddState(1, DialogWriter::NoIndex,
               {Response(0x03, DialogWriter::NoIndex), Response(0x03, empty), Response(0x03, fails),
                Response(0x03, oneCharacter), Response(0x01)});
    Load(w);
    ASSERT_TRUE(Dialog().SetState(0, Speaker()));
    CGameDialogState* s = Dialog().GetState(0);
    const int expected[] = {255, 1, 255, 2, 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s->GetAt(i)->m_number, expected[i]) << i;
    // An empty trigger text stands as "True()", which this TRIGGER list
    // lacks: it compiles to no trigger, so flag 0x02 goes with the first
    // compile and the response holds from then on.
    EXPECT_EQ(s->GetAt(1)->m_flags & 0x02, 0u);
    EXPECT_NE(s->GetAt(2)->m_flags & 0x02, 0u);

    // The speaker's line, an empty line, then the three responses.
    ASSERT_EQ(m_world->shown.size(), 5u);
    EXPECT_EQ(m_world->shown[0].name, "Guard -");
    EXPECT_EQ(m_world->shown[0].text, "Halt.");
    EXPECT_EQ(m_world->shown[1].text, "");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(m_world->shown[1 + n].name, "    " + std::to_string(n) + ".");
        EXPECT_EQ(m_world->shown[1 + n].text, "Yes.");
    }
}

TEST_F(DialogRunTest, AStateWithoutTransitionsEndsWithoutAnEcho)
{
    DialogWriter w;
    w.AddState(1, DialogWriter::NoIndex, {});
    Load(w);
    ASSERT_TRUE(Dialog().SetState(0, Speaker()));
    EXPECT_EQ(m_world->m_dialogResponseIndex, -2);
    EXPECT_EQ(Dialog().GetState(0)->m_buttonActive, 1);
    const size_t shown = m_world->shown.size();
    DropQueued();

    Dialog().m_chosen = -2;   // the button
    Dialog().Update();
    EXPECT_EQ(m_world->shown.size(), shown);
    EXPECT_EQ(Dialog().m_active, 0);
    EXPECT_EQ(Dialog().m_participants.GetCount(), 0);
    // Each participant is told that the dialogue ended.
    EXPECT_EQ(Queued(), "1o1o");
    EXPECT_EQ(QueuedAt<CMessageAddTrigger>(0)->m_trigger.m_id, 165);
}

TEST_F(DialogRunTest, AResponseWithoutTextIsOfferedOnTheButtonAndContinues)
{
    DialogWriter w;
    DialogWriter::Transition onward = Response(0x00);
    onward.nextState = 1;
    w.AddState(1, DialogWriter::NoIndex, {onward});
    w.AddState(1, DialogWriter::NoIndex, {});
    Load(w);
    ASSERT_TRUE(Dialog().SetState(0, Speaker()));
    EXPECT_EQ(m_world->m_dialogResponseIndex, 0);
    EXPECT_EQ(Dialog().GetState(0)->GetAt(0)->m_onButton, 1);
    EXPECT_EQ(Dialog().GetState(0)->m_buttonActive, 1);
    DropQueued();

    // A link to the same dialogue keeps the speaker and starts nothing.
    Dialog().m_chosen = 0;
    Dialog().Update();
    ASSERT_EQ(Queued(), "jV");
    EXPECT_EQ(QueuedAt<CMessageDialogState>(1)->m_stateIndex, 1);
    EXPECT_EQ(Dialog().m_speakerId, m_speaker);
    EXPECT_EQ(Dialog().m_chosen, -1);
    RunQueue();
    EXPECT_EQ(Dialog().m_currentState, 1);
    EXPECT_EQ(Dialog().m_active, 1);
}

TEST_F(DialogRunTest, ALinkToADialogueNobodyHasMakesAStandBySpeaker)
{
    DialogWriter w;
    DialogWriter::Transition away = Response(0x01);
    away.nextDialog = "ELSEWHER";
    away.nextState = 3;
    w.AddState(1, DialogWriter::NoIndex, {away});
    Load(w);
    // The proxy joins the speaker's area, whose additions are never applied
    // here.
    CGameArea area(0);
    Speaker()->AddToArea(&area, POINT{300, 200}, 0, 0);
    ASSERT_TRUE(Dialog().SetState(0, Speaker()));
    DropQueued();
    Dialog().m_chosen = 0;
    Dialog().Update();
    ASSERT_EQ(Queued(), "jeV");
    const int32_t proxy = Dialog().m_speakerId;
    ASSERT_NE(proxy, m_speaker);
    CGameSprite* pProxy = Get<CGameSprite>(proxy);
    ASSERT_NE(pProxy, nullptr);
    EXPECT_EQ(pProxy->m_resRef, CResourceName("DLGPROXY"));
    EXPECT_EQ(pProxy->m_dialog, CResourceName("ELSEWHER"));
    POINT at;
    EXPECT_EQ(pProxy->GetPosition(at).x, 300);
    EXPECT_EQ(at.y, 200);
    EXPECT_EQ(pProxy->m_sequence, 8);
    EXPECT_NE(pProxy->m_animation.m_animationType, nullptr);   // built as every creature is
    auto* pStart = QueuedAt<CMessageStartDialog>(1);
    EXPECT_EQ(pStart->m_resource, "ELSEWHER");
    EXPECT_EQ(pStart->m_otherId, proxy);
    EXPECT_EQ(pStart->m_targetId, m_hero);
    EXPECT_EQ(QueuedAt<CMessageDialogState>(2)->m_targetId, proxy);
}

TEST_F(DialogRunTest, AnEndingResponseWithAJournalEntryAddsItAndEchoes)
{
    DialogWriter w;
    DialogWriter::Transition bye = Response(0x01 | 0x08 | 0x10);
    bye.journal = 77;
    w.AddState(1, DialogWriter::NoIndex, {bye});
    Load(w);
    ASSERT_TRUE(Dialog().SetState(0, Speaker()));
    const size_t shown = m_world->shown.size();
    Dialog().m_chosen = 0;
    Dialog().Update();
    EXPECT_EQ(Game().m_journal.GetCount(), 1);
    ASSERT_EQ(m_world->shown.size(), shown + 2);
    EXPECT_EQ(m_world->shown[shown].name, "Hero -");
    EXPECT_EQ(m_world->shown[shown].text, "Yes.");
    EXPECT_EQ(Dialog().m_active, 0);
}

TEST_F(DialogRunTest, AResponsesActionsGoToTheSpeaker)
{
    // An action a dialogue response queues without running it at once
    // (neither listed as instant nor a wait while the dialogue runs).
    DialogWriter w;
    const uint32_t wait = w.AddAction("Wait(1)");
    DialogWriter::Transition act = Response(0x01 | 0x04);
    act.action = wait;
    DialogWriter::Transition actAndEnd = Response(0x01 | 0x04 | 0x08);
    actAndEnd.action = wait;
    w.AddState(1, DialogWriter::NoIndex, {act, actAndEnd});
    Load(w);

    // Going on: the speaker takes the actions at once and waits.
    ASSERT_TRUE(Dialog().SetState(0, Speaker()));
    DropQueued();
    Dialog().m_chosen = 0;
    Dialog().Update();
    ASSERT_EQ(Speaker()->m_actionQueue.GetCount(), 1);
    EXPECT_EQ(Speaker()->m_actionQueue.GetHead()->m_id, 200);
    EXPECT_EQ(Speaker()->m_dialogueHoldTicks, 75);
    EXPECT_EQ(Queued(), "ojV");

    // Ending: the actions travel as messages, the queue cleared first.
    ASSERT_TRUE(Dialog().SetState(0, Speaker()));
    DropQueued();
    Dialog().m_chosen = 1;
    Dialog().Update();
    ASSERT_EQ(Queued().substr(0, 3), "cno");
    EXPECT_EQ(QueuedAt<CMessageAddResponse>(0)->m_clearFirst, 1);
    EXPECT_EQ(QueuedAt<CMessageBlockTriggers>(1)->m_countdown, 75);
}

TEST_F(DialogRunTest, InDialogueModeWithoutAnActiveStateTheSeventhTickEnds)
{
    Dialog().AddParticipant(m_hero);
    for (int tick = 1; tick <= 6; ++tick) {
        Dialog().Update();
        EXPECT_EQ(Dialog().m_participants.GetCount(), 1) << tick;
    }
    Dialog().Update();
    EXPECT_EQ(Dialog().m_participants.GetCount(), 0);
    EXPECT_EQ(Dialog().m_countdown, 6);
    // Outside dialogue mode nothing counts.
    Game().m_gameMode = CVtxGame::kGameModeNormal;
    Dialog().AddParticipant(m_hero);
    for (int tick = 1; tick <= 10; ++tick)
        Dialog().Update();
    EXPECT_EQ(Dialog().m_participants.GetCount(), 1);
}

TEST_F(DialogRunTest, TheInitiatorsNameColourComesFromItsCreatureColourByte)
{
    Get<CGameSprite>(m_hero)->m_baseStats[0x2E - CGameSprite::BASE_STATS_OFFSET] = 10;
    DialogWriter w;
    w.AddState(1, DialogWriter::NoIndex, {});
    Load(w);
    EXPECT_EQ(Dialog().m_initiatorColor, 0x75A1B8u);
    EXPECT_EQ(Dialog().m_initiatorName, "Hero");

    // A creature made from a resource takes the byte from it.
    fixtures::CreatureWriter cre;
    cre.colours[2] = 10;
    const std::string bytes = cre.Bytes();
    CGameSprite* pSprite =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(pSprite, nullptr);
    EXPECT_EQ(pSprite->m_baseStats[0x2E - CGameSprite::BASE_STATS_OFFSET], 10);
}

TEST_F(DialogRunTest, PickedLinesComeFromTheStatesThatHoldInTriggerOrder)
{
    DialogWriter w;
    const uint32_t holds = w.AddStateTrigger("!Fails()");
    const uint32_t fails = w.AddStateTrigger("Fails()");
    DialogWriter::Transition noted = Response(0x10);
    noted.journal = 5;
    w.AddState(2, DialogWriter::NoIndex, {noted});   // always a candidate, ordered last
    w.AddState(2, fails, {});
    w.AddState(1, holds, {});
    Load(w);
    struct Case {
        int32_t counter;
        const char* text;
        int32_t after;
    };
    for (const Case& c : {Case{0, "Halt.", 1}, Case{1, "Yes.", 2}, Case{5, "Yes.", 2}}) {
        int32_t counter = c.counter;
        CTalkEntry line;
        EXPECT_TRUE(Dialog().PickStateText(CResourceName("TALK"), Speaker(), counter, line)) << c.counter;
        EXPECT_EQ(std::string(static_cast<LPCSTR>(line.m_text)), c.text) << c.counter;
        EXPECT_EQ(counter, c.after) << c.counter;
    }
    // The journal entry of the last state's first transition, once.
    EXPECT_EQ(Game().m_journal.GetCount(), 1);
    int32_t counter = -1;
    CTalkEntry line;
    EXPECT_TRUE(Dialog().PickStateText(CResourceName("TALK"), Speaker(), counter, line));
    EXPECT_TRUE(counter == 1 || counter == 2) << counter;
}

TEST(DialogScriptText, StatementsAreSplitAfterEachTopLevelCall)
{
    auto split = [](const char* text) { return std::string(static_cast<LPCSTR>(SplitStatementsIntoLines(text))); };
    EXPECT_EQ(split(""), "");
    EXPECT_EQ(split("A(B(1)) C(\"x\")"), "A(B(1))\n C(\"x\")\n");
    EXPECT_EQ(split("A()\nB()"), "A()\nB()\n");
    // Brackets inside quotes count like all others.
    EXPECT_EQ(split("C(\")\")"), "C(\")\n\")");
}

} // namespace
