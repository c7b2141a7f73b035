// The world screen's pop-ups: one open at a time, the message boxes and
// their answers, the rest request, the party selection, the container's
// close step, leaving the screen, party travel and the store.
#include "kelvor/screen/StoreLoad.h"
#include "kelvor/screen/WorldRig.h"

#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "screen/CGameScreen.h"
#include "menuscreens/VtxScreenChapter.h"
#include "gamescreens/VtxScreenStore.h"
#include "screen/ckelvorprojector.h"
#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"

#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace worldpopupstest {

std::vector<std::string>& Sounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

void RecordSound(const char* szSound)
{
    Sounds().push_back(szSound);
}

class WorldPopupsTest : public WorldRigTest {
protected:
    // The calendar the rest's time feedback is told in goes into the
    // override folder with the layout's files (the folder is indexed once).
    fixtures::WorldLayoutOptions LayoutOptions() override
    {
        m_dir.WriteFile("override/MONTHS.2da", fixtures::TwoDaWriter("0").Columns({"DAYS"}).Row("0", {"30"}).Text());
        return {};
    }
    void SetUp() override
    {
        WorldRigTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallBoxTexts();
        m_game->m_ruleTables.MONTHS.Load(CResourceName());
        m_game->m_ruleTables.MONTHS.Load("MONTHS");
        m_oldChapter = m_app->m_pScreenChapter;
        m_oldStore = m_app->m_pScreenStore;
        m_oldProjector = m_app->m_pKelvorProjector;
        m_app->m_pScreenChapter = m_chapter.get();
        m_app->m_pScreenStore = m_store.get();
        m_app->m_pKelvorProjector = m_projector.get();
        Sounds().clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
        m_app->m_cMessageQueue.RemoveAll();
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        m_app->m_cMessageQueue.RemoveAll();
        if (m_app->GetCurrentScreen() == m_store.get())
            m_app->m_pCurrentScreen.store(m_world);
        storeload::Unload(*m_store);
        m_app->m_pScreenChapter = m_oldChapter;
        m_app->m_pScreenStore = m_oldStore;
        m_app->m_pKelvorProjector = m_oldProjector;
        WorldRigTest::TearDown();
    }

    // The screen's texts and those of the boxes here: every reference a box
    // shows must be in the table.
    void InstallBoxTexts()
    {
        std::map<uint32_t, std::string> texts = fixtures::WorldTexts();
        // The rest's time feedback fetches its units' texts.
        for (uint32_t ref = 0; ref < 20000; ++ref)
            texts.emplace(ref, "");
        for (uint32_t ref : {4196u, 4241u, 4242u, 23787u, 23789u, 28071u, 34599u, 34600u, 34601u, 38586u, 38587u,
                             44963u, 55013u, 55021u})
            texts.emplace(ref, "Text " + std::to_string(ref));
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "boxes.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "boxes.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    template <class T>
    std::vector<T*> Queued()
    {
        std::vector<T*> found;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            if (auto* pMessage = dynamic_cast<T*>(m_app->m_cMessageQueue.m_list.GetNext(pos)))
                found.push_back(pMessage);
        return found;
    }

    // A registered container standing in the area whose item list holds
    // `gaps` empty slots, which compaction removes.
    CGameContainer& NewContainer(int gaps)
    {
        CGameContainer* pContainer = &AddContainer({500, 500});
        for (int i = 0; i < gaps; ++i)
            pContainer->m_items.Add(nullptr);
        return *pContainer;
    }
    // The looting member opens the container's panel.
    CGameContainer& OpenContainer(int32_t nLooter)
    {
        CGameContainer& chest = NewContainer(3);
        m_game->m_containerId = chest.GetId();
        m_game->m_containerUserId = nLooter;
        m_world->OpenContainerPanel();
        return chest;
    }
    void ShowBox(DWORD nMessage, int32_t nButtons)
    {
        m_world->m_partySelect.m_messageText = nMessage;
        m_world->SetMessageBoxButton(0, 28641);
        m_world->SetMessageBoxButton(1, 28641);
        m_world->OpenMessageBox(nButtons);
    }
    CVtxScreenChapter* m_oldChapter = nullptr;
    CVtxScreenStore* m_oldStore = nullptr;
    CKelvorProjector* m_oldProjector = nullptr;
    std::unique_ptr<CVtxScreenChapter> m_chapter = std::make_unique<CVtxScreenChapter>();
    std::unique_ptr<CVtxScreenStore> m_store = std::make_unique<CVtxScreenStore>();
    std::unique_ptr<CKelvorProjector> m_projector = std::make_unique<CKelvorProjector>();

    bool Running() const { return m_game->m_clock.m_running != 0 && m_world->m_paused == 0; }
    bool MainPanelsEnabled()
    {
        return Panel(0)->m_bEnabled && Panel(1)->m_bEnabled && Panel(2)->m_bEnabled;
    }
    std::string CaptionText(int panel, uint32_t id)
    {
        auto* pCaption = dynamic_cast<CUIControlCaption*>(Panel(panel)->GetControl(id));
        if (pCaption == nullptr)
            return "(no caption)";
        CString sText;
        pCaption->GetText(sText);
        return static_cast<LPCSTR>(sText);
    }
    CUIControlPushButton* Button(int panel, uint32_t id)
    {
        return dynamic_cast<CUIControlPushButton*>(Panel(panel)->GetControl(id));
    }
    void SetGlobal(const char* szName, int32_t nValue)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = nValue;
        m_game->m_globalVariables.AddVariable(variable);
    }
};

// ---- One pop-up at a time ----

// Whatever opens next, the container closes through its own step: its
// panel goes, the main panels come back for the new pop-up to take, and its
// gaps are closed up.
TEST_F(WorldPopupsTest, OpeningAnyPopUpClosesTheContainerThroughItsOwnCloseStep)
{
    const int32_t looter = AddPartyMember(POINT{400, 300});
    Select(looter);
    m_game->SetPartyGold(250);
    const struct {
        const char* what;
        std::function<void()> open;
        int32_t popup;
    } cases[] = {
        {"message box", [&] { ShowBox(52400, 1); }, 25},
        {"party selection", [&] { m_world->OpenPartySelectPanel(); }, 24},
        {"formation", [&] { m_world->OpenFormationPanel(); }, 27},
        {"container", [&] { m_world->OpenContainerPanel(); }, 8},
    };
    for (const auto& c : cases) {
        CGameContainer& chest = OpenContainer(looter);
        ASSERT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelContainer) << c.what;
        EXPECT_TRUE(Panel(8)->m_bEnabled) << c.what;
        EXPECT_FALSE(Running()) << c.what;
        EXPECT_FALSE(MainPanelsEnabled()) << c.what;
        EXPECT_EQ(chest.GetItemCount(), 3) << c.what;
        EXPECT_EQ(CaptionText(8, fixtures::kContainerGoldCaption), "250") << c.what;

        c.open();
        EXPECT_EQ(m_world->m_popupPanelId, c.popup) << c.what;
        EXPECT_EQ(chest.GetItemCount(), 0) << c.what;
        EXPECT_EQ(Panel(8)->m_bEnabled, c.popup == 8) << c.what;
        EXPECT_FALSE(Running()) << c.what;
        m_world->ClosePopupPanel();
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone) << c.what;
        EXPECT_TRUE(Running()) << c.what;
        EXPECT_TRUE(MainPanelsEnabled()) << c.what;
    }
}

// Leaving the screen keeps a dialogue and closes every other pop-up through
// its own step.
TEST_F(WorldPopupsTest, LeavingTheScreenKeepsTheDialogueAndClosesTheOthers)
{
    const int32_t looter = AddPartyMember(POINT{400, 300});
    Select(looter);
    CGameContainer& chest = OpenContainer(looter);
    m_world->OnLeave();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_FALSE(Panel(8)->m_bEnabled);
    EXPECT_EQ(chest.GetItemCount(), 0);
    EXPECT_TRUE(Running());

    const struct {
        const char* what;
        std::function<void()> open;
        int32_t panel;
    } cases[] = {
        {"message box", [&] { ShowBox(52400, 2); }, 26},
        {"party selection", [&] { m_world->OpenPartySelectPanel(); }, 24},
        {"formation", [&] { m_world->OpenFormationPanel(); }, 27},
        {"game over",
         [&] {
             m_world->m_popupPanelId = CZvVtxScreenWorld::PanelGameOver;
             Panel(17)->SetEnabled(TRUE);
             m_world->EnableMainPanels(FALSE);
             m_world->TogglePause(FALSE, 0, 0, CString());
         },
         17},
    };
    for (const auto& c : cases) {
        c.open();
        ASSERT_EQ(m_world->m_popupPanelId, c.panel) << c.what;
        m_world->OnLeave();
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone) << c.what;
        EXPECT_FALSE(Panel(c.panel)->m_bEnabled) << c.what;
        EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal) << c.what;
        EXPECT_TRUE(Running()) << c.what;
        EXPECT_TRUE(MainPanelsEnabled()) << c.what;
    }

    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelDialog;
    m_world->OnLeave();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelDialog);
}

// The game-over panel has no close here and stays the open pop-up; a panel
// id no pop-up uses is a programming error.
TEST_F(WorldPopupsTest, ClosingKeepsTheGameOverPanelAndRefusesAnUnknownPopUp)
{
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelGameOver;
    m_world->ClosePopupPanel();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelGameOver);

    m_world->m_popupPanelId = 99;
    EXPECT_EXIT(m_world->ClosePopupPanel(), ::testing::ExitedWithCode(3), "");
}

// ---- Message boxes ----

// One button shows panel 25, two panel 26, with the message-box mode word;
// each shown button carries its text.
TEST_F(WorldPopupsTest, AMessageBoxUsesThePanelOfItsButtonCountAndHoldsPlay)
{
    for (int32_t nButtons : {1, 2}) {
        const int32_t panel = 24 + nButtons;
        m_world->m_partySelect.m_messageText = 52400;
        m_world->SetMessageBoxButton(0, 28641);
        m_world->SetMessageBoxButton(1, 52400);
        m_world->OpenMessageBox(nButtons);
        EXPECT_EQ(m_world->m_popupPanelId, panel);
        EXPECT_EQ(m_game->m_gameMode, 0x8000);
        EXPECT_TRUE(Panel(panel)->m_bEnabled);
        EXPECT_FALSE(Running());
        EXPECT_FALSE(MainPanelsEnabled());
        EXPECT_EQ(CaptionText(panel, fixtures::kPopupTextCaption), "The game could not be saved.");
        ASSERT_NE(Button(panel, 1), nullptr);
        EXPECT_EQ(std::string(Button(panel, 1)->GetText()), "Done") << nButtons;
        if (nButtons == 2)
            EXPECT_EQ(std::string(Button(panel, 2)->GetText()), "The game could not be saved.");

        m_world->OnMessageBoxButton(0);
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
        EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
        EXPECT_FALSE(Panel(panel)->m_bEnabled);
        EXPECT_TRUE(Running());
        EXPECT_TRUE(MainPanelsEnabled());
    }
}

// The notices close with their first button only; the refusal to rest for
// lack of permission (55013) is such a notice.
TEST_F(WorldPopupsTest, NoticesCloseWithTheFirstButtonOnly)
{
    for (DWORD nMessage : {34599u, 34600u, 34601u, 38586u, 38587u, 52400u, 55013u, 55021u}) {
        ShowBox(nMessage, 2);
        m_world->OnMessageBoxButton(1);
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox2) << nMessage;
        m_world->OnMessageBoxButton(0);
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone) << nMessage;
    }
}

// An ending plays the death movie through the projector, the one that
// ends the game, whichever button.
TEST_F(WorldPopupsTest, AnEndingsButtonPlaysTheDeathMovie)
{
    CKelvorProjector* pProjector = m_app->m_pKelvorProjector;
    ASSERT_NE(pProjector, nullptr);
    for (int32_t nButton : {0, 1}) {
        pProjector->m_endsGame = FALSE;
        ShowBox(44963, 2);
        m_world->OnMessageBoxButton(nButton);
        EXPECT_TRUE(pProjector->m_endsGame) << nButton;
    }
}

TEST_F(WorldPopupsTest, AMessageOutsideTheTableIsAProgrammingError)
{
    ShowBox(12345, 1);
    EXPECT_EXIT(m_world->OnMessageBoxButton(0), ::testing::ExitedWithCode(3), "");
    ShowBox(28071, 2);
    EXPECT_EXIT(m_world->OnMessageBoxButton(2), ::testing::ExitedWithCode(3), "");
}

// ---- Rest ----

// Allowed: the question with two buttons, and Yes rests ten hours. Refused:
// the game's reason with one button, which closes it again (55013 included).
TEST_F(WorldPopupsTest, TheRestButtonAsksOrShowsTheGamesReason)
{
    AddPartyMember(POINT{400, 300});
    m_world->RequestRest();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox2);
    EXPECT_EQ(m_world->m_partySelect.m_messageText, 4241u);
    EXPECT_EQ(m_world->GetMessageBoxButton(0), 4242u);
    EXPECT_EQ(m_world->GetMessageBoxButton(1), 4196u);
    m_world->OnMessageBoxButton(1);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);

    m_world->RequestRest();
    const uint32_t before = m_game->m_clock.m_gameTime;
    m_world->OnMessageBoxButton(0);
    // Ten hours pass; each stop of the clock on the way steps it back a tick.
    EXPECT_NEAR(static_cast<double>(m_game->m_clock.m_gameTime), before + 36000.0, 2.0);
    EXPECT_NE(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox2);

    m_world->ClosePopupPanel();
    m_game->m_permissions.SetPermission(CGamePermission::LEADER, 0);
    m_world->RequestRest();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox1);
    EXPECT_EQ(m_world->m_partySelect.m_messageText, 55013u);
    EXPECT_EQ(m_world->GetMessageBoxButton(0), 28641u);
    m_world->OnMessageBoxButton(0);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_TRUE(Running());
}

// The story gate refuses the quick save with the one-button box.
TEST_F(WorldPopupsTest, TheQuickSaveGateOpensTheOneButtonBox)
{
    AddPartyMember(POINT{400, 300});
    m_game->m_keyMap[20] = 'S';
    SetGlobal(story::kStoryCounter, 51);
    SetGlobal(story::kMazeVisited, 1);
    m_world->m_keyBuffer[0] = 'S';
    m_world->m_keyRepeat[0] = 1;
    m_world->OnKeysPressed(1);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox1);
    EXPECT_EQ(m_world->m_partySelect.m_messageText, 52400u);
    EXPECT_EQ(std::string(Button(25, 1)->GetText()), "Done");
    EXPECT_TRUE(m_game->m_currentSaveName.IsEmpty());
}

// ---- Party selection ----

// The candidates are the members but the protagonist, then the waiting
// characters, at most ten of them; Done needs nobody more to leave, Remove a
// selection, and a second click on a selected portrait unselects it.
TEST_F(WorldPopupsTest, ThePartySelectionListsTheCandidatesAndEnablesItsButtons)
{
    const int32_t hero = AddPartyMember(POINT{400, 300});
    std::vector<int32_t> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(AddPartyMember(POINT{450 + 20 * i, 300}));
    for (int i = 0; i < 9; ++i) {
        const int32_t id = MakeCreature();
        m_game->waitingList.Add(static_cast<DWORD>(id));
        expected.push_back(id);
    }
    expected.resize(CPartySelectRecord::MaxCandidates);
    m_game->m_arrangementWord = 1;
    m_world->OpenPartySelectPanel();

    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelect);
    EXPECT_EQ(m_game->m_gameMode, 0x802);
    EXPECT_FALSE(Running());
    ASSERT_EQ(m_world->m_partySelect.m_candidateCount, CPartySelectRecord::MaxCandidates);
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < 12; ++i)
        if (m_world->GetPartySelectCandidate(i) != -1)
            shown.push_back(m_world->GetPartySelectCandidate(i));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), hero), 0);
    EXPECT_EQ(CaptionText(24, fixtures::kPartySelectCountCaption), "1");
    EXPECT_FALSE(Button(24, 8)->m_bEnabled);
    EXPECT_FALSE(Button(24, 15)->m_bEnabled);

    m_world->OnPartySelectPortrait(2);
    EXPECT_EQ(m_world->m_partySelect.m_selectedId, expected[2]);
    EXPECT_TRUE(Button(24, 15)->m_bEnabled);
    m_world->OnPartySelectPortrait(2);
    EXPECT_EQ(m_world->m_partySelect.m_selectedId, -1);
    EXPECT_FALSE(Button(24, 15)->m_bEnabled);

    // Done is refused while someone must still leave.
    m_world->OnPartySelectDone();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelect);
    m_game->m_arrangementWord = 0;
    m_world->RefreshPartySelectPanel();
    EXPECT_EQ(CaptionText(24, fixtures::kPartySelectCountCaption), "0");
    EXPECT_TRUE(Button(24, 8)->m_bEnabled);
}

// Sending a member away asks first; Yes queues action 21 for it, lowers the
// count to leave (never below 0) and shows the selection again without it.
// After Done play runs even when it was paused before.
TEST_F(WorldPopupsTest, SendingAMemberAwayAsksQueuesItsLeaveAndReturnsToTheSelection)
{
    AddPartyMember(POINT{400, 300});
    const int32_t first = AddPartyMember(POINT{450, 300});
    const int32_t second = AddPartyMember(POINT{500, 300});
    m_game->m_arrangementWord = 1;
    m_world->TogglePause(FALSE, 0, 0, CString());
    m_world->m_pausedBeforePartySelect = 1;
    m_world->OpenPartySelectPanel();

    for (const int32_t leaving : {first, second}) {
        m_world->OnPartySelectPortrait(0);
        ASSERT_EQ(m_world->m_partySelect.m_selectedId, leaving);
        m_world->OnPartySelectRemove();
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox2);
        EXPECT_FALSE(Panel(24)->m_bEnabled);
        EXPECT_EQ(m_world->m_partySelect.m_messageText, 28071u);
        EXPECT_EQ(m_world->GetMessageBoxButton(0), 23787u);
        EXPECT_EQ(m_world->GetMessageBoxButton(1), 23789u);

        m_world->OnMessageBoxButton(0);
        const auto actions = Queued<CMessageInsertAction>();
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0]->m_targetId, leaving);
        EXPECT_EQ(actions[0]->m_action.m_id, 21);
        EXPECT_EQ(actions[0]->m_action.m_point.x, -1);
        EXPECT_EQ(actions[0]->m_action.m_point.y, -1);
        EXPECT_EQ(actions[0]->m_action.m_int1, -1);
        EXPECT_EQ(m_game->m_arrangementWord, 0);
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelect);
        EXPECT_TRUE(Panel(24)->m_bEnabled);
        EXPECT_NE(m_world->GetPartySelectCandidate(0), leaving);
        m_app->m_cMessageQueue.RemoveAll();
    }
    EXPECT_EQ(m_world->m_partySelect.m_candidateCount, 0);

    // No: the box closes and the selection shows again, nobody leaves.
    m_world->m_partySelect.m_selectedId = first;
    m_world->OnPartySelectRemove();
    m_world->OnMessageBoxButton(1);
    EXPECT_TRUE(Queued<CMessageInsertAction>().empty());
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelect);

    m_world->OnPartySelectDone();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_world->m_partySelect.m_candidateCount, -1);
    EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(MainPanelsEnabled());
}

// A companion that can speak says one of its farewells on its party
// channel; anybody else leaves in silence.
TEST_F(WorldPopupsTest, ACompanionSentAwaySaysAFarewell)
{
    AddPartyMember(POINT{400, 300});
    const int32_t companion = AddPartyMember(POINT{450, 300});
    const int32_t stranger = AddPartyMember(POINT{500, 300});
    std::strcpy(Creature(companion)->m_scriptName, "CAEL");
    std::strcpy(Creature(stranger)->m_scriptName, "STRANGER");
    m_world->OpenPartySelectPanel();
    for (const int32_t leaving : {stranger, companion}) {
        Sounds().clear();
        m_world->m_partySelect.m_selectedId = leaving;
        m_world->RemoveSelectedMember();
        if (leaving == stranger)
            EXPECT_TRUE(Sounds().empty());
        else
            EXPECT_EQ(Sounds(), std::vector<std::string>{"CMPF3A"});
    }
}

// ---- Travel ----

// Either separator gives the point; a text without one after its first
// character is an entrance name with the point (-1, -1).
TEST_F(WorldPopupsTest, TravelToAnAreaReadsThePointOrTheEntranceName)
{
    const int32_t member = AddPartyMember(POINT{400, 300});
    const int32_t other = AddPartyMember(POINT{450, 300});
    Select(member);
    const struct {
        const char* location;
        POINT point;
        const char* entrance;
    } cases[] = {
        {"10,20", {10, 20}, ""},      {"10.20", {10, 20}, ""},  {"300.45", {300, 45}, ""},
        {".5", {-1, -1}, ".5"},       {",5", {-1, -1}, ",5"},   {"EXIT1", {-1, -1}, "EXIT1"},
        {nullptr, {0, 0}, ""},
    };
    for (const auto& c : cases) {
        const std::string what = c.location != nullptr ? c.location : "(none)";
        m_app->m_cMessageQueue.RemoveAll();
        m_world->MovePartyToArea(CString("AR0100"), c.location);
        const auto actions = Queued<CMessageInsertAction>();
        ASSERT_EQ(actions.size(), 1u) << what;
        EXPECT_EQ(actions[0]->m_targetId, member) << what;
        EXPECT_NE(actions[0]->m_targetId, other) << what;
        const CScriptAction& action = actions[0]->m_action;
        EXPECT_EQ(action.m_id, 110) << what;
        EXPECT_EQ(std::string(action.m_string1), "AR0100") << what;
        EXPECT_EQ(action.m_point.x, c.point.x) << what;
        EXPECT_EQ(action.m_point.y, c.point.y) << what;
        EXPECT_EQ(std::string(action.m_string2), c.entrance) << what;
    }
}

// ---- Store ----

// Outside a session the store screen takes over with its first function;
// leaving gives play and the full view back. The party's first member
// trades: buying and selling lists that member's backpack.
TEST_F(WorldPopupsTest, TheStoreStopsPlayAndLeavingItGivesPlayAndTheViewBack)
{
    AddPartyMember(POINT{400, 300});
    CVtxScreenStore* pStore = m_app->m_pScreenStore;
    ASSERT_NE(pStore, nullptr);
    ASSERT_NO_FATAL_FAILURE(storeload::Load(*m_app, *pStore, m_dir, {"STORE01"}));
    EXPECT_EQ(pStore->GetFunctionPanel(0), -1);
    EXPECT_EQ(m_world->StartStore(CAIObjectType(), CAIObjectType(), CResourceName("STORE01"), 0), 1);
    EXPECT_EQ(m_world->m_storeOpen, 1);
    EXPECT_FALSE(Running());
    EXPECT_EQ(m_app->GetCurrentScreen(), pStore);
    EXPECT_EQ(pStore->m_storeName, CResourceName("STORE01"));
    EXPECT_EQ(pStore->m_shownFunctionPanel, pStore->GetFunctionPanel(0));
    EXPECT_TRUE(Queued<CMessageStartStore>().empty());

    EXPECT_EQ(m_world->EndStore(), 0);
    EXPECT_TRUE(Running());
    EXPECT_EQ(m_world->m_wantedViewRect.left, 0);
    EXPECT_EQ(m_world->m_wantedViewRect.top, 0);
    EXPECT_EQ(m_world->m_wantedViewRect.right, 1280);
    EXPECT_EQ(m_world->m_wantedViewRect.bottom, 727);
    EXPECT_EQ(m_world->m_viewRectTicks, 2);
    EXPECT_TRUE(Queued<CMessagePartyGold>().empty());
    EXPECT_EQ(pStore->GetFunctionPanel(0), -1);
    EXPECT_EQ(m_world->m_storeOpen, 0);
}

// ---- Console ----

TEST_F(WorldPopupsTest, TheConsoleTakesTheKeyboardAndGivesItBack)
{
    m_world->OpenConsolePanel();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelConsole);
    EXPECT_FALSE(Running());
    ASSERT_NE(Panel(5678), nullptr);
    EXPECT_TRUE(Panel(5678)->m_bEnabled);
    EXPECT_EQ(m_world->m_manager.GetCaptureControl(), Panel(5678)->GetControl(0));

    m_world->ClosePopupPanel();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_world->m_manager.GetCaptureControl(), nullptr);
    EXPECT_FALSE(Panel(5678)->m_bEnabled);
    EXPECT_FALSE(Panel(1234)->m_bEnabled);
    EXPECT_TRUE(Running());
}

} // namespace worldpopupstest
