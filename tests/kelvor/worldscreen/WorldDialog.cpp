// Dialogue on the world screen: the start (the hostile refusal, the second
// dialogue, the empty name, the gender of the talk, the dialogue that has
// nothing to say), the end (play, the bar and the view back, the two
// countdowns), a whole conversation answered with a reply key, the
// player's choice, and the chat line that moves between panels.
//
// The dialogues compile their triggers through the script compiler with a
// TRIGGER list served here: "Fails()" never holds, so "!Fails()" always
// holds.
#include "kelvor/screen/WorldRig.h"

#include "game/CGameDialog.h"
#include "message/CMessage.h"
#include "resource/DkTlkTbl.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"

#include "fixtures/DialogWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TalkTableWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace worlddialogtest {

using fixtures::DialogWriter;

constexpr const char* kTalk = "TALKDLG";
constexpr const char* kMute = "MUTEDLG";

// One state whose trigger holds, with two replies that end the talk.
std::string TalkDialog()
{
    DialogWriter w;
    const uint32_t holds = w.AddStateTrigger("!Fails()");
    DialogWriter::Transition reply;
    reply.flags = CGameDialogTransition::FlagHasText | CGameDialogTransition::FlagEndsDialog;
    reply.text = 1;
    DialogWriter::Transition second = reply;
    second.text = 2;
    w.AddState(1, holds, {reply, second});
    return w.Bytes();
}

// Its one state never holds.
std::string MuteDialog()
{
    DialogWriter w;
    w.AddState(1, w.AddStateTrigger("Fails()"), {});
    return w.Bytes();
}

using screenrig::QueuedOf;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace worlddialogtest

using namespace worlddialogtest;

class WorldDialogTest : public WorldRigTest {
protected:
    void SetUp() override
    {
        // The rig's layout loads the key table over every file put here.
        m_dir.WriteFile("override/TRIGGER.ids", "IDS\n16432 Fails()\n");
        m_dir.WriteFile(std::string("override/") + kTalk + ".dlg", TalkDialog());
        m_dir.WriteFile(std::string("override/") + kMute + ".dlg", MuteDialog());
        WorldRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_hero = AddPartyMember(POINT{600, 400});
        ASSERT_NE(m_hero, -1);
        m_game->m_fixedCharacterSlots[0] = m_hero;
        m_speaker = MakeCreature();
        ASSERT_NE(m_speaker, -1);
        Speaker()->m_typeAI.m_allegiance = 128;
        Speaker()->m_dialog = CResourceName(kTalk);
        // Outside the area: the tick has nothing to draw or update of it
        // (its plain animation has no cells), and the dialogue needs none.
        Speaker()->m_pos = POINT{700, 400};
        m_game->m_partyGold = 345;
        m_app->m_cMessageQueue.RemoveAll();
    }
    void TearDown() override
    {
        m_app->m_cTlkTable.SetCurrentGender(MaleTalkGender);
        WorldRigTest::TearDown();
    }
    CGameSprite* Hero() { return Creature(m_hero); }
    CGameSprite* Speaker() { return Creature(m_speaker); }
    CUIControlTextArea* DialogText()
    {
        return dynamic_cast<CUIControlTextArea*>(Panel(7)->GetControl(fixtures::kDialogText));
    }
    bool BarShown()
    {
        for (int n = 0; n < 4; ++n)
            if (Panel(n) == nullptr || !Panel(n)->m_bVisible)
                return false;
        return true;
    }
    bool BarHidden()
    {
        for (int n = 0; n < 4; ++n)
            if (Panel(n) == nullptr || Panel(n)->m_bVisible)
                return false;
        return true;
    }
    // Play as it is without a dialogue.
    void ExpectPlay()
    {
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
        EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
        EXPECT_EQ(m_game->m_clock.m_running, 1);
        EXPECT_EQ(m_world->m_paused, 0);
        EXPECT_TRUE(BarShown());
        EXPECT_EQ(m_world->m_dialogActive, 0);
        EXPECT_TRUE(m_world->m_dialog.m_participants.IsEmpty());
    }

    int32_t m_hero = -1;
    int32_t m_speaker = -1;
};

// ---- The start ----

// Asked to talk, a speaker of allegiance 200 or more refuses with its sound
// and nothing opens; 199 talks, and so does a hostile one that was not asked.
TEST_F(WorldDialogTest, AHostileSpeakerAskedToTalkRefusesAndAFriendOpensTheDialogue)
{
    struct Case {
        uint8_t allegiance;
        uint8_t ask;
        bool talks;
    };
    const Case cases[] = {{200, 1, false}, {255, 1, false}, {199, 1, true}, {200, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "allegiance " << int(c.allegiance) << " ask " << int(c.ask));
        m_app->m_cMessageQueue.RemoveAll();
        Speaker()->m_typeAI.m_allegiance = c.allegiance;

        const int32_t nResult = m_world->StartDialog(Hero(), Speaker(), c.ask, 0);

        const std::vector<CMessagePlaySoundSetEntry*> sounds =
            QueuedOf<CMessagePlaySoundSetEntry>(m_app->m_cMessageQueue);
        if (!c.talks) {
            EXPECT_EQ(nResult, 0);
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0]->m_entry, 33);
            EXPECT_EQ(sounds[0]->m_targetId, m_speaker);
            ExpectPlay();
            EXPECT_FALSE(Panel(7)->m_bEnabled);
            continue;
        }
        EXPECT_EQ(nResult, 1);
        EXPECT_TRUE(sounds.empty());
        EXPECT_EQ(m_world->m_popupPanelId, 7);
        EXPECT_TRUE(Panel(7)->m_bEnabled);
        EXPECT_EQ(m_game->m_gameMode, 0x502);
        EXPECT_EQ(m_game->m_clock.m_running, 0);
        EXPECT_EQ(m_world->m_paused, 1);
        EXPECT_TRUE(BarHidden());
        EXPECT_TRUE(SameRect(m_world->m_wantedViewRect, RECT{0, 0, 1279, 608}));
        EXPECT_EQ(m_world->m_viewRectTicks, 2);
        EXPECT_EQ(m_world->m_messageText, DialogText());
        auto* pGold = dynamic_cast<CUIControlCaption*>(Panel(7)->GetControl(fixtures::kDialogGoldCaption));
        ASSERT_NE(pGold, nullptr);
        CString sGold;
        pGold->GetText(sGold);
        EXPECT_STREQ(static_cast<LPCSTR>(sGold), "345");
        // The speaker's first state is on its way.
        const std::vector<CMessageDialogState*> states = QueuedOf<CMessageDialogState>(m_app->m_cMessageQueue);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0]->m_targetId, m_speaker);

        m_world->EndDialog(1, 0);
        ExpectPlay();
    }
}

// While a dialogue runs a second dialogue is refused and the running one
// goes on untouched; an owner without a dialogue has nothing to start.
TEST_F(WorldDialogTest, ASecondDialogueDuringAnotherAndAnEmptyNameAreRefused)
{
    ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);
    const int32_t nOther = AddPartyMember(POINT{500, 400});
    Creature(nOther)->m_altDialogResRef = CResourceName(kMute);

    EXPECT_EQ(m_world->StartDialog(Creature(nOther), Speaker(), 0, 1), 0);
    EXPECT_EQ(m_world->m_dialog.m_resourceName, CResourceName(kTalk));
    EXPECT_EQ(m_world->m_dialog.m_initiatorId, m_hero);
    EXPECT_EQ(m_world->m_popupPanelId, 7);
    EXPECT_EQ(m_world->m_dialogActive, 1);
    m_world->EndDialog(1, 0);

    Speaker()->m_dialog = CResourceName();
    EXPECT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 0);
    ExpectPlay();
    EXPECT_FALSE(Panel(7)->m_bEnabled);
}

// A female gabber's talk comes from the female talk file until the end.
TEST_F(WorldDialogTest, AFemaleGabberTakesTheFemaleTalkFileUntilTheEnd)
{
    fixtures::TalkTableWriter female;
    female.AddEntry("");
    female.AddEntry("She speaks");
    ASSERT_TRUE(female.WriteTo(m_dir / "dialogf.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialogf.tlk").c_str()), 0, FemaleTalkGender, TRUE));
    const std::string male = static_cast<LPCSTR>(CGameScreen::FetchString(1));
    ASSERT_NE(male, "She speaks");

    Hero()->m_typeAI.m_gender = 2;
    ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);
    EXPECT_EQ(static_cast<LPCSTR>(CGameScreen::FetchString(1)), std::string("She speaks"));
    CString sGabber;
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("GABBER", sGabber));
    EXPECT_EQ(sGabber, Hero()->GetName());

    m_world->EndDialog(1, 0);
    EXPECT_EQ(static_cast<LPCSTR>(CGameScreen::FetchString(1)), male);

    Hero()->m_typeAI.m_gender = 1;
    ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);
    EXPECT_EQ(static_cast<LPCSTR>(CGameScreen::FetchString(1)), male);
    m_world->EndDialog(1, 0);
}

// With no state that holds, the speaker says so (entry 34), the empty line
// the start put into the text goes again, the text stays on a line that is
// still there (the last one left, or none in an empty text) and the
// dialogue is torn down.
TEST_F(WorldDialogTest, ADialogueWithNothingToSayEndsAtOnceAndLeavesTheTextAsItWas)
{
    Speaker()->m_dialog = CResourceName(kMute);
    for (int nLines : {0, 3}) {
        SCOPED_TRACE(testing::Message() << nLines << " lines before");
        m_app->m_cMessageQueue.RemoveAll();
        CUIControlTextArea* pText = DialogText();
        ASSERT_NE(pText, nullptr);
        pText->RemoveAll();
        POSITION posLast = nullptr;
        for (int n = 0; n < nLines; ++n)
            posLast = pText->AddString("", "line", 0, 0xFFFFFF, -1, TRUE);

        EXPECT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 0);

        const std::vector<CMessagePlaySoundSetEntry*> sounds =
            QueuedOf<CMessagePlaySoundSetEntry>(m_app->m_cMessageQueue);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0]->m_entry, 34);
        EXPECT_EQ(sounds[0]->m_targetId, m_speaker);
        EXPECT_EQ(pText->m_nStringCount, nLines);
        EXPECT_EQ(pText->m_posTopLine, posLast);
        if (posLast != nullptr)
            EXPECT_NE(pText->GetLineIndex(pText->m_posTopLine), 0xFFFF);
        ExpectPlay();
        EXPECT_FALSE(Panel(7)->m_bEnabled);
    }
}

// The speaker turns to the gabber unless it faces it already or may not
// turn (its flag 0x4000); the gabber turns to the speaker whatever its flags.
TEST_F(WorldDialogTest, BothTurnToEachOtherUnlessFacingOrTheSpeakerMayNotTurn)
{
    struct Case {
        bool speakerFacing;
        bool speakerNoTurn;
        bool gabberFacing;
        bool speakerTurns;
        bool gabberTurns;
    };
    const Case cases[] = {
        {false, false, false, true, true},
        {true, false, false, false, true},
        {false, true, false, false, true},
        {false, false, true, true, false},
    };
    auto setFlag = [](CGameSprite* pCreature, bool bOn) {
        uint8_t* pFlags = pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET);
        pFlags[1] = static_cast<uint8_t>(bOn ? (pFlags[1] | 0x40) : (pFlags[1] & ~0x40));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speakerFacing << c.speakerNoTurn << c.gabberFacing);
        m_app->m_cMessageQueue.RemoveAll();
        const POINT heroAt = Hero()->GetPos();
        const POINT speakerAt = Speaker()->GetPos();
        const int16_t toHero = Speaker()->GetDirectionTo(heroAt);
        const int16_t toSpeaker = Hero()->GetDirectionTo(speakerAt);
        Speaker()->m_direction = c.speakerFacing ? toHero : static_cast<int16_t>((toHero + 8) % 16);
        Hero()->m_direction = c.gabberFacing ? toSpeaker : static_cast<int16_t>((toSpeaker + 8) % 16);
        setFlag(Speaker(), c.speakerNoTurn);
        setFlag(Hero(), true);

        ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);

        bool bSpeakerTurns = false;
        bool bGabberTurns = false;
        for (CMessageTurnTowards* pTurn : QueuedOf<CMessageTurnTowards>(m_app->m_cMessageQueue)) {
            if (pTurn->m_targetId == m_speaker && pTurn->m_point.x == heroAt.x && pTurn->m_point.y == heroAt.y)
                bSpeakerTurns = true;
            if (pTurn->m_targetId == m_hero && pTurn->m_point.x == speakerAt.x && pTurn->m_point.y == speakerAt.y)
                bGabberTurns = true;
        }
        EXPECT_EQ(bSpeakerTurns, c.speakerTurns);
        EXPECT_EQ(bGabberTurns, c.gabberTurns);
        m_world->EndDialog(1, 0);
    }
}

// ---- The end ----

// Back to play: the view scrolls back at speed 16 while it is nearer than
// 700 pixels to where the dialogue started (squared distance below
// 490,001), and jumps from farther.
TEST_F(WorldDialogTest, TheEndScrollsBackToANearViewAndJumpsFromAFarOne)
{
    struct Case {
        int32_t x;
        int32_t y;
        bool jumps;
    };
    const Case cases[] = {{600, 400, true}, {500, 400, false}, {0, 700, false}, {0, 701, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view at " << c.x << "," << c.y);
        m_area->viewport.SetViewPosition(0, 0, TRUE);
        ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);
        EXPECT_EQ(m_world->m_savedViewPos.x, 0);
        EXPECT_EQ(m_world->m_savedAreaName, m_area->resourceName);
        m_area->viewport.SetViewPosition(c.x, c.y, TRUE);
        m_area->viewport.autoScrollSpeed = -1;

        m_world->EndDialog(0, 0);

        ExpectPlay();
        EXPECT_TRUE(SameRect(m_world->m_wantedViewRect, RECT{0, 0, 1280, 727}));
        EXPECT_EQ(m_world->m_viewRectTicks, 2);
        EXPECT_EQ(m_area->viewport.autoScrollTarget.x, 0);
        EXPECT_EQ(m_area->viewport.autoScrollTarget.y, 0);
        if (c.jumps)
            EXPECT_EQ(m_area->viewport.autoScrollSpeed, 0);
        else
            EXPECT_EQ(m_area->viewport.autoScrollSpeed, static_cast<int16_t>(16 * g_dwFrameRate / 24));
    }
}

// After the end saving is refused until the tick has counted the 30 ticks
// down, and the party selection stays shut for 6 ticks. Without a dialogue
// set up and without force, the end touches nothing but the bar and the two
// countdowns.
TEST_F(WorldDialogTest, TheEndBlocksSavingForThirtyTicksAndAnUnforcedEndWithoutDialogueOnlyShowsTheBar)
{
    ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);
    m_world->EndDialog(0, 0);
    EXPECT_EQ(m_world->m_partySelectDelay, 6);
    DWORD dwReason = 0;
    Tick(10);
    EXPECT_FALSE(m_game->CanSaveGame(dwReason, FALSE, FALSE));
    EXPECT_EQ(m_world->m_partySelectDelay, 0);
    Tick(20);
    EXPECT_TRUE(m_game->CanSaveGame(dwReason, FALSE, FALSE));

    for (int n = 0; n < 4; ++n)
        Panel(n)->SetVisible(FALSE);
    m_game->m_gameMode = 0x502;
    m_game->m_clock.Stop();
    m_world->m_popupPanelId = 7;
    m_world->EndDialog(0, 0);
    EXPECT_TRUE(BarShown());
    EXPECT_EQ(m_world->m_cutSceneLeaveTicks, 30);
    EXPECT_EQ(m_world->m_partySelectDelay, 6);
    EXPECT_EQ(m_game->m_gameMode, 0x502);
    EXPECT_EQ(m_game->m_clock.m_running, 0);
    EXPECT_EQ(m_world->m_popupPanelId, 7);
}

// ---- A whole conversation ----

// The state's text and its two numbered replies come up; a reply key held
// from an earlier tick chooses nothing, its first press chooses reply 1,
// and the next tick ends the dialogue with play and the bar back.
TEST_F(WorldDialogTest, AReplyKeyAnswersAndTheDialogueEndsWithPlayBack)
{
    ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);
    m_app->m_cMessageQueue.RunMessages();
    ASSERT_EQ(m_world->m_dialog.m_active, 1);
    CUIControlTextArea* pText = DialogText();
    std::vector<std::string> labels;
    for (int32_t n = 0; n < pText->m_nStringCount; ++n) {
        CString sLabel;
        CString sText;
        ASSERT_TRUE(pText->GetString(n, sLabel, sText));
        labels.push_back(static_cast<LPCSTR>(sLabel));
    }
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[labels.size() - 2].rfind("    1.", 0), 0u) << labels[labels.size() - 2];
    EXPECT_EQ(labels[labels.size() - 1].rfind("    2.", 0), 0u) << labels[labels.size() - 1];

    auto press = [&](BYTE key, DWORD held) {
        m_world->m_keyBuffer[0] = key;
        m_world->m_keyRepeat[0] = held;
        m_world->OnKeysPressed(1);
    };
    press('1', 3);
    EXPECT_EQ(m_world->m_dialog.m_chosen, -1);
    press('1', 1);
    EXPECT_EQ(m_world->m_dialog.m_chosen, 0);

    // The rig's area has no map to lay out again: it takes the dialogue's
    // view as it is.
    m_area->viewport.viewRect = m_world->m_wantedViewRect;
    Tick(1);
    m_app->m_cMessageQueue.RunMessages();
    ExpectPlay();
    EXPECT_FALSE(Panel(7)->m_bEnabled);
}

// The player's choice is marked in any case; the response goes to the
// dialogue only while the dialogue does not hold it back.
TEST_F(WorldDialogTest, AChosenResponseReachesTheDialogueUnlessItIsHeldBack)
{
    for (int32_t nHold : {0, 1}) {
        SCOPED_TRACE(nHold);
        m_world->m_dialogResponseChosen = 0;
        m_world->m_dialog.m_chosen = -1;
        m_world->m_dialogResponseIndex = 3;
        m_world->m_dialogHoldFlag = nHold;
        m_world->ChooseDialogResponse();
        EXPECT_EQ(m_world->m_dialogResponseChosen, 1);
        EXPECT_EQ(m_world->m_dialog.m_chosen, nHold == 0 ? 3 : -1);
    }
    // A new dialogue starts with nothing chosen.
    ASSERT_EQ(m_world->StartDialog(Hero(), Speaker(), 0, 0), 1);
    EXPECT_EQ(m_world->m_dialogResponseChosen, 0);
    m_world->EndDialog(1, 0);
}

// ---- The chat line ----

class WorldChatTest : public WorldDialogTest {
protected:
    // A panel of that id with a text entry of that id (none for -1).
    CUILayoutPanel* AddChatPanel(uint32_t nPanelId, int32_t nEntryId)
    {
        const std::string panel = fixtures::LayoutPanel(nPanelId, 0, 0, 300, 200).Bytes(0, 0);
        auto* pPanel = new CUILayoutPanel(&m_world->m_manager, reinterpret_cast<const uint8_t*>(panel.data()));
        m_world->m_manager.AddPanel(pPanel);
        if (nEntryId >= 0) {
            fixtures::TextEntryRecord record(static_cast<uint32_t>(nEntryId), 10, 10, 200, 30);
            record.maxLength = 64;
            const std::string bytes = record.Bytes();
            pPanel->AppendControl(new CUIControlTextEntry(pPanel, reinterpret_cast<const uint8_t*>(bytes.data()), FALSE));
        }
        return pPanel;
    }
    CUIControlTextEntry* Entry(CUILayoutPanel* pPanel, uint32_t nId)
    {
        return dynamic_cast<CUIControlTextEntry*>(pPanel->GetControl(nId));
    }
};

TEST_F(WorldChatTest, TheChatLineMovesWithItsTextAndTheKeyboardBetweenPanels)
{
    CUILayoutPanel* p18 = AddChatPanel(18, 3);
    CUILayoutPanel* p19 = AddChatPanel(19, 5);
    CUILayoutPanel* p21 = AddChatPanel(21, 5);
    CUILayoutPanel* p22 = AddChatPanel(22, 4);
    const std::pair<CUILayoutPanel*, int32_t> ids[] = {
        {p18, 3}, {p19, 5}, {p21, 5}, {p22, 4}, {Panel(7), -1}, {Panel(24), -1}, {nullptr, -1}};
    for (const auto& id : ids)
        EXPECT_EQ(m_world->GetChatControlId(id.first), id.second);

    Entry(p18, 3)->SetText("hello all");
    Entry(p22, 4)->SetText("old");
    m_world->m_manager.SetCapture(Entry(p18, 3), 2);
    m_world->MoveChatText(p18, p22);
    EXPECT_EQ(Entry(p22, 4)->GetText(), CString("hello all"));
    EXPECT_EQ(m_world->m_manager.GetCaptureControl(), Entry(p22, 4));

    // Without the keyboard the text moves alone.
    m_world->m_manager.ReleaseCapture();
    Entry(p21, 5)->SetText("x");
    m_world->MoveChatText(p22, p21);
    EXPECT_EQ(Entry(p21, 5)->GetText(), CString("hello all"));
    EXPECT_EQ(m_world->m_manager.GetCaptureControl(), nullptr);

    // From a panel without a chat line the new line starts empty; into one
    // without, nothing changes.
    Entry(p19, 5)->SetText("left over");
    m_world->MoveChatText(Panel(7), p19);
    EXPECT_EQ(Entry(p19, 5)->GetText(), CString(""));
    m_world->MoveChatText(p18, Panel(7));
    EXPECT_EQ(Entry(p18, 3)->GetText(), CString("hello all"));
}
