// The multiplayer session screen: the rows' button states in both modes,
// when the game may start, the blank rows of a machine that has just joined
// or waits for flag C, the ready sound, Esc and Enter, the world that goes
// on in mode 2, the wait popup, the chat entry that follows the permissions
// panel, a chat line's commit, the chat displays' reset, leaving the
// session, and the portrait button's drawing.
//
// The screen runs on the session rig: the application hosts or joins a
// loopback session, and the rows' settings and character slots are set by
// hand where the other machines would set them.
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "menuscreens/VtxScreenStart.h"
#include "ui/DkUIControls.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"
#include "video/DkVideo.h"

#include "backend/TestHooks.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MultiPlayerLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "platform/DDrawFixtures.h"

#include "kelvor/message/LayerSessionRig.h"
#include "kelvor/screen/ScreenRig.h"
#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace multiplayerscreentest {

using namespace layertest;

constexpr BYTE kEnter = 13;
constexpr BYTE kEsc = 27;

// The names of the tests' characters, by talk-table reference.
constexpr uint32_t kAldaRef = 500;
constexpr uint32_t kBrenRef = 501;

// A start screen that only counts its activations.
using StartProbe = screenrig::ScreenProbe<CVtxScreenStart>;

std::vector<std::string> g_sounds;
void HearSound(const char* szSound) { g_sounds.push_back(szSound); }
int Heard(const char* szSound)
{
    int n = 0;
    for (const std::string& s : g_sounds)
        n += s == szSound ? 1 : 0;
    return n;
}

class MultiPlayerScreenTest : public LayerWorldTest {
protected:
    void SetUp() override
    {
        LayerWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        m_app->m_fullScreen = FALSE;
        for (const fixtures::DemoScreens::File& f : fixtures::MultiPlayerLayoutFiles())
            m_dir.WriteFile("override/" + f.file, f.bytes);
        ASSERT_NO_FATAL_FAILURE(InstallFiles("bmp", {{"PORTA", fixtures::MultiPlayerPortraitBitmap(0x102030, 0x405060)}}));
        std::map<uint32_t, std::string> texts = fixtures::MultiPlayerTexts();
        texts[kAldaRef] = "Alda";
        texts[kBrenRef] = "Bren";
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        m_start = std::make_unique<StartProbe>();
        m_app->m_pScreenStart = m_start.get();
        m_screen = std::make_unique<CVtxScreenMultiPlayer>();
        m_app->m_pScreenMultiPlayer = m_screen.get();
        m_screen->OnStartup();
        ASSERT_TRUE(m_screen->m_manager.m_bLoaded);
        g_sounds.clear();
        g_pfnInterfaceSoundListener.store(&HearSound);
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        m_app->m_pCurrentScreen.store(nullptr);
        if (m_screen != nullptr)
            m_screen->OnShutdown();
        m_app->m_pScreenMultiPlayer = nullptr;
        m_app->m_pScreenStart = nullptr;
        LayerWorldTest::TearDown();
        m_screen.reset();
        m_start.reset();
    }

    CVtxScreenMultiPlayer& Screen() { return *m_screen; }
    CMultiplayerSettings& Settings() { return *Game().GetMultiplayerSettings(); }
    DWORD MyId() { return Net().GetLocalPlayerId(); }
    int MySlot() { return Net().GetSlotOfPlayer(MyId(), FALSE); }

    // The screen in a mode, shown by the frame's switch.
    void Open(int32_t mode)
    {
        Screen().m_entryMode = mode;
        Screen().InitMode(mode);
        m_app->SelectEngine(m_screen.get());
        ASSERT_EQ(m_app->GetCurrentScreen(), m_screen.get());
    }
    // A creature named by a talk-table reference with a small portrait.
    int32_t MakeCharacter(uint32_t nameRef, const char* portrait)
    {
        CGameSprite* pCreature = NewCreature();
        platform::WriteLE32(pCreature->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET), nameRef);
        CResourceName(portrait).CopyTo(pCreature->m_baseStats +
                                       (CGameSprite::OFS_SMALL_PORTRAIT - CGameSprite::BASE_STATS_OFFSET));
        return Add(pCreature, static_cast<int32_t>(nameRef));
    }
    // A character slot as the settings and the game hold it.
    void SetRow(int slot, uint8_t status, int32_t characterId, DWORD controllerId, bool ready)
    {
        Settings().characterStatus[slot] = status;
        Settings().characterController[slot] = controllerId;
        Settings().characterReady[slot] = ready ? 1 : 0;
        Game().m_fixedCharacterSlots[slot] = characterId;
    }
    void ClearRows()
    {
        for (int slot = 0; slot < 6; ++slot)
            SetRow(slot, 0, -1, 0, false);
    }

    template <class T>
    T* Control(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<T>(Screen(), panel, id);
    }
    CUIControlTextEntry* Entry(uint32_t panel, uint32_t id) { return Control<CUIControlTextEntry>(panel, id); }
    int64_t Top()
    {
        CUILayoutPanel* pTop = Screen().GetTopPopupPanel();
        return pTop != nullptr ? int64_t{pTop->m_nID} : -1;
    }
    void Press(std::initializer_list<BYTE> keys) { screenrig::PressKeys(Screen(), keys); }
    void Click(uint32_t panel, uint32_t id)
    {
        const fixtures::LayoutPoint pt = fixtures::MultiPlayerControlCentre(panel, id);
        m_app->m_mouseX = pt.x;
        m_app->m_mouseY = pt.y;
        screenrig::ClickAt(Screen(), pt);
    }
    // The keyboard holder of the screen's manager, null when none.
    CUIControl* KeyboardHolder()
    {
        CUIManager& manager = Screen().m_manager;
        return manager.m_nCaptureKind == CUIManager::CaptureKeyboard ? manager.GetCaptureControl() : nullptr;
    }

    std::unique_ptr<CVtxScreenMultiPlayer> m_screen;
    std::unique_ptr<StartProbe> m_start;
};

// ---- The rows' button states ------------------------------------------------------------------

// Each row as GetSlotButtonStates reads it, on a client: the controller is
// this machine or the host, the slot empty, filled, orphaned (filled
// without a creature) or being created; leader is permission 6 of this
// machine's slot; the host flag is set by hand where a case needs it.
TEST_F(MultiPlayerScreenTest, SlotButtonStatesFollowTheTableOfEachMode)
{
    JoinHostedBy("Cy");
    const int32_t alda = MakeCharacter(kAldaRef, "PORTA");
    enum Kind { Empty, Filled, Orphaned, Creating };
    struct Case {
        int mode;
        bool mine;
        Kind kind;
        bool ready;
        bool flagC;
        bool leader;
        bool host;
        bool expectReady, expectPlayer, expectCharacter;
    };
    const Case cases[] = {
        // mode 1
        {1, true, Filled, false, true, false, false, true, false, true},
        {1, true, Filled, true, true, false, false, true, false, false},
        {1, true, Orphaned, false, true, true, false, false, false, false},
        {1, true, Creating, false, true, true, false, false, false, false},
        {1, true, Empty, false, true, false, false, false, false, true},
        {1, false, Filled, false, true, true, false, false, true, false},
        {1, false, Empty, false, true, false, true, false, true, false},
        {1, false, Filled, false, true, false, false, false, false, false},
        {1, true, Filled, false, false, true, true, false, false, false},
        // mode 2
        {2, true, Filled, false, true, true, false, false, true, false},
        {2, true, Filled, false, true, false, false, false, false, false},
        {2, false, Empty, false, true, false, true, false, false, false},
        {2, false, Filled, true, true, false, true, false, true, false},
    };
    const uint8_t status[] = {0, 1, 1, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " mine " + std::to_string(c.mine) + " kind " +
                     std::to_string(c.kind) + " ready " + std::to_string(c.ready) + " C " + std::to_string(c.flagC) +
                     " leader " + std::to_string(c.leader) + " host " + std::to_string(c.host));
        Screen().m_entryMode = c.mode;
        SetRow(2, status[c.kind], c.kind == Filled ? alda : -1, c.mine ? MyId() : Id("Cy"), c.ready);
        Settings().optionC = c.flagC ? 1 : 0;
        Settings().playerPermissions[MySlot()].m_permissions[CGamePermission::LEADER] = c.leader ? 1 : 0;
        Net().m_isHost = c.host ? TRUE : FALSE;
        BOOL ready = 9, player = 9, character = 9;
        Screen().GetSlotButtonStates(2, ready, player, character);
        Net().m_isHost = FALSE;
        EXPECT_EQ(ready != 0, c.expectReady);
        EXPECT_EQ(player != 0, c.expectPlayer);
        EXPECT_EQ(character != 0, c.expectCharacter);
    }
}

// ---- Starting ---------------------------------------------------------------------------------

class MultiPlayerStartCheck : public MultiPlayerScreenTest {
protected:
    // A host with one other player.
    void Host()
    {
        HostWith({"Cy"});
        m_alda = MakeCharacter(kAldaRef, "PORTA");
        m_bren = MakeCharacter(kBrenRef, "PORTA");
    }
    // Both players ready; slot 0 holds a ready character, the others are
    // empty: the game may start.
    void MakeStartable()
    {
        Net().m_isHost = TRUE;
        ClearRows();
        SetRow(0, 1, m_alda, MyId(), true);
        Settings().readyPlayers[0] = MyId();
        Settings().readyPlayers[1] = Id("Cy");
        Settings().optionB = 0;
        Settings().joinedFlag = 0;
        Screen().m_entryMode = 1;
    }
    int32_t m_alda = -1;
    int32_t m_bren = -1;
};

TEST_F(MultiPlayerStartCheck, CanStartRefusesOnEachOfItsConditions)
{
    Host();
    MakeStartable();
    ASSERT_TRUE(Screen().CanStart());
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"the joined flag", [&] { Settings().joinedFlag = 1; }},
        {"a known player not ready", [&] { Settings().readyPlayers[1] = 0; }},
        {"a slot being created", [&] { SetRow(3, 2, -1, Id("Cy"), false); }},
        {"a present character not ready", [&] { SetRow(4, 1, m_bren, Id("Cy"), false); }},
        {"a client while flag B is 1", [&] {
             Net().m_isHost = FALSE;
             Settings().optionB = 1;
         }},
        {"slot 0 empty", [&] { SetRow(0, 0, -1, 0, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeStartable();
        c.make();
        EXPECT_FALSE(Screen().CanStart());
        // In play the screen always lets Done through.
        Screen().m_entryMode = 2;
        EXPECT_TRUE(Screen().CanStart());
    }
    // Flag B alone does not stop the host.
    MakeStartable();
    Settings().optionB = 1;
    EXPECT_TRUE(Screen().CanStart());
    Net().m_isHost = TRUE;
}

// Done follows CanStart on every refresh of the rows.
TEST_F(MultiPlayerStartCheck, DoneIsEnabledOnlyWhileTheGameMayStart)
{
    Host();
    MakeStartable();
    Open(1);
    auto* pDone = Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::DoneButton);
    ASSERT_NE(pDone, nullptr);
    Screen().RefreshMainPanel();
    EXPECT_TRUE(pDone->m_bEnabled);
    Settings().characterReady[0] = 0;
    Screen().RefreshMainPanel();
    EXPECT_FALSE(pDone->m_bEnabled);
}

// In play Done is always enabled and only goes back to the world; Enter
// without a popup is Done.
TEST_F(MultiPlayerStartCheck, DoneInPlayOnlyReturnsToTheWorld)
{
    Host();
    MakeStartable();
    Settings().characterReady[0] = 0;
    Open(2);
    Screen().RefreshMainPanel();
    ASSERT_TRUE(Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::DoneButton)->m_bEnabled);
    Click(0, CVtxScreenMultiPlayer::DoneButton);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world.get());
    EXPECT_EQ(Screen().m_bStartingGame, 0);
    EXPECT_TRUE(Net().IsSessionActive());

    Open(2);
    Press({kEnter});
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world.get());
}

// ---- Blank rows -------------------------------------------------------------------------------

// A machine that has just joined, or that waits for flag C, shows no row:
// every button and caption empty and hidden, the ready toggles enabled and
// unselected, no portrait; in mode 1 the joined machine's Done stays
// disabled (flag C alone is none of CanStart's conditions).
TEST_F(MultiPlayerScreenTest, RowsAreBlankWithTheJoinedFlagOrWithoutFlagC)
{
    HostWith({"Cy"});
    const int32_t alda = MakeCharacter(kAldaRef, "PORTA");
    struct Case {
        const char* what;
        uint8_t joined;
        uint8_t flagC;
    };
    for (const Case& c : {Case{"joined", 1, 1}, Case{"flag C clear", 0, 0}}) {
        SCOPED_TRACE(c.what);
        ClearRows();
        for (int slot = 0; slot < 6; ++slot)
            SetRow(slot, 1, alda, slot % 2 == 0 ? MyId() : Id("Cy"), true);
        Settings().readyPlayers[0] = MyId();
        Settings().readyPlayers[1] = Id("Cy");
        Settings().joinedFlag = 0;
        Settings().optionC = 1;
        Open(1);
        Screen().RefreshMainPanel();
        ASSERT_TRUE(Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::DoneButton)->m_bEnabled)
            << "the rows show the party before the change";

        Settings().joinedFlag = c.joined;
        Settings().optionC = c.flagC;
        Screen().RefreshMainPanel();
        for (uint32_t row = 0; row < 6; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            auto* pReady = Control<CUIControlButtonMultiPlayerReady>(0, CVtxScreenMultiPlayer::ReadyToggle + row);
            ASSERT_NE(pReady, nullptr);
            EXPECT_TRUE(pReady->m_bActive);
            EXPECT_FALSE(pReady->m_bSelected);
            for (uint32_t button : {CVtxScreenMultiPlayer::PlayerButton + row, CVtxScreenMultiPlayer::CharacterButton + row}) {
                auto* pButton = Control<CUIControlPushButton>(0, button);
                ASSERT_NE(pButton, nullptr);
                EXPECT_EQ(std::string(pButton->GetText()), "");
                EXPECT_FALSE(pButton->m_bActive);
                EXPECT_FALSE(pButton->m_bInactiveRender);
            }
            for (uint32_t caption : {CVtxScreenMultiPlayer::kPlayerCaption + row, CVtxScreenMultiPlayer::kCharacterCaption + row}) {
                auto* pCaption = Control<CUIControlCaption>(0, caption);
                EXPECT_EQ(screenrig::CaptionText(pCaption), "");
                ASSERT_NE(pCaption, nullptr);
                EXPECT_FALSE(pCaption->m_bActive);
                EXPECT_FALSE(pCaption->m_bInactiveRender);
            }
            auto* pPortrait = Control<CUIControlButtonMultiPlayerPortrait>(0, CVtxScreenMultiPlayer::PortraitButton + row);
            ASSERT_NE(pPortrait, nullptr);
            EXPECT_EQ(std::string(pPortrait->m_sPortrait), "");
        }
        if (c.joined)
            EXPECT_FALSE(Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::DoneButton)->m_bEnabled);
        m_app->m_pCurrentScreen.store(nullptr);
    }
}

// A visible row names the player and the character and shows the portrait;
// the host sees the player buttons, the local player its character button.
TEST_F(MultiPlayerScreenTest, AVisibleRowShowsThePlayerTheCharacterAndThePortrait)
{
    HostWith({"Cy"});
    const int32_t alda = MakeCharacter(kAldaRef, "PORTA");
    ClearRows();
    SetRow(0, 1, alda, MyId(), false);
    SetRow(1, 1, -1, Id("Cy"), false);
    Open(1);
    Screen().RefreshMainPanel();
    EXPECT_EQ(std::string(Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::PlayerButton)->GetText()), kLocalName);
    EXPECT_EQ(std::string(Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::CharacterButton)->GetText()), "Alda");
    EXPECT_EQ(std::string(Control<CUIControlButtonMultiPlayerPortrait>(0, CVtxScreenMultiPlayer::PortraitButton)->m_sPortrait),
              "PORTA");
    // An orphaned slot of the other player: its character shows as a caption
    // with the empty text, its player button is hidden (not empty, not filled).
    EXPECT_FALSE(Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::PlayerButton + 1)->m_bActive);
    EXPECT_EQ(screenrig::CaptionText(Control<CUIControlCaption>(0, CVtxScreenMultiPlayer::kPlayerCaption + 1)), "Cy");
    EXPECT_TRUE(Control<CUIControlCaption>(0, CVtxScreenMultiPlayer::kCharacterCaption + 1)->m_bActive);
    EXPECT_EQ(screenrig::CaptionText(Control<CUIControlCaption>(0, CVtxScreenMultiPlayer::kCharacterCaption + 1)), "");
}

// ---- The ready sound --------------------------------------------------------------------------

// The click only asks the settings; the refresh that sees the change plays
// "GAM_02" once, whoever changed it.
TEST_F(MultiPlayerScreenTest, TheReadySoundPlaysOnceOnTheRefreshThatSeesTheChange)
{
    HostWith({"Cy"});
    const int32_t alda = MakeCharacter(kAldaRef, "PORTA");
    const int32_t bren = MakeCharacter(kBrenRef, "PORTA");
    ClearRows();
    SetRow(0, 1, alda, MyId(), false);
    SetRow(1, 1, bren, Id("Cy"), false);
    Open(1);
    Screen().RefreshMainPanel();
    g_sounds.clear();

    auto* pReady = Control<CUIControlButtonMultiPlayerReady>(0, CVtxScreenMultiPlayer::ReadyToggle);
    ASSERT_TRUE(pReady->m_bActive);
    pReady->OnLButtonClick(0, 0);
    EXPECT_EQ(Settings().characterReady[0], 1);
    EXPECT_FALSE(pReady->m_bSelected) << "the toggle follows on the refresh";
    EXPECT_TRUE(g_sounds.empty());

    Screen().RefreshMainPanel();
    EXPECT_TRUE(pReady->m_bSelected);
    EXPECT_EQ(Heard("GAM_02"), 1);
    Screen().RefreshMainPanel();
    EXPECT_EQ(Heard("GAM_02"), 1);

    // Another player's character becomes ready.
    Settings().characterReady[1] = 1;
    Screen().RefreshMainPanel();
    EXPECT_EQ(Heard("GAM_02"), 2);
    EXPECT_TRUE(Control<CUIControlButtonMultiPlayerReady>(0, CVtxScreenMultiPlayer::ReadyToggle + 1)->m_bSelected);
    EXPECT_EQ(Heard("INT_01") + Heard("INT_02"), 0);
}

// ---- Keys and ticks ---------------------------------------------------------------------------

TEST_F(MultiPlayerScreenTest, EscDoesNothingInSetupAndReturnsToPlayInMode2)
{
    HostWith({"Cy"});
    Open(1);
    Press({kEsc});
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen.get());
    EXPECT_EQ(Top(), -1);

    Open(2);
    Press({kEsc});
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world.get());
}

// In play the world goes on under the screen: each tick is one world
// update without object scheduling.
TEST_F(MultiPlayerScreenTest, Mode2RunsOneWorldUpdateEveryTick)
{
    HostWith({"Cy"});
    Open(2);
    Game().m_gameInProgress.store(1);
    m_world->m_partySelectDelay = 10;
    for (int i = 0; i < 3; ++i)
        Screen().UpdateAsync();
    EXPECT_EQ(m_world->m_partySelectDelay, 7);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen.get());
}

// The wait popup has no button: Enter and Esc leave it as it is.
TEST_F(MultiPlayerScreenTest, TheWaitPopupIgnoresEnterAndEsc)
{
    HostWith({"Cy"});
    Open(1);
    {
        CSingleLock lock(&Screen().m_manager.m_critSect, TRUE);
        Screen().m_popupKind = CVtxScreenMultiPlayer::PopupWait;
        Screen().m_popupMessage = -1;
        Screen().ShowPopupPanel(CVtxScreenMultiPlayer::WaitPanel);
    }
    EXPECT_EQ(Screen().m_popupButtonCount, 0);
    Press({kEnter, kEsc});
    EXPECT_EQ(Top(), int64_t{CVtxScreenMultiPlayer::WaitPanel});
    EXPECT_EQ(m_app->GetCurrentScreen(), m_screen.get());

    // Leaving the screen closes it all the same.
    Screen().OnLeave();
    EXPECT_EQ(Top(), -1);
    EXPECT_TRUE(Screen().m_manager.GetPanel(0)->m_bActive);
}

// ---- The chat entries -------------------------------------------------------------------------

// Typed text and the keyboard go to the permissions panel's entry when it
// opens and come back when it closes. (A mouse press on a button takes the
// keyboard away by itself: the buttons' own actions open and close here.)
TEST_F(MultiPlayerScreenTest, ChatTextAndKeyboardFollowThePermissionsPanel)
{
    HostWith({"Cy"});
    Open(1);
    CUIControlTextEntry* pMain = Entry(0, CVtxScreenMultiPlayer::MainChatEntry);
    CUIControlTextEntry* pPermissions = Entry(1, CVtxScreenMultiPlayer::PermissionsChatEntry);
    ASSERT_NE(pMain, nullptr);
    ASSERT_NE(pPermissions, nullptr);
    Screen().m_manager.SetCapture(pMain, CUIManager::CaptureKeyboard);
    Press({'H', 'I'});
    EXPECT_EQ(std::string(pMain->GetText()), "hi");

    Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::PermissionsButton)->OnLButtonClick(0, 0);
    ASSERT_EQ(Top(), int64_t{CVtxScreenMultiPlayer::PermissionsPanel});
    EXPECT_EQ(std::string(pPermissions->GetText()), "hi");
    EXPECT_EQ(KeyboardHolder(), pPermissions);
    EXPECT_FALSE(pMain->m_bEditing);
    Press({'X'});
    EXPECT_EQ(std::string(pPermissions->GetText()), "hix");

    Control<CUIControlPushButton>(1, fixtures::kMpPermissionsAccept)->OnLButtonClick(0, 0);
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(std::string(pMain->GetText()), "hix");
    EXPECT_EQ(KeyboardHolder(), pMain);

    // A click on the permissions button ends the typing first: the text
    // moves alone.
    Click(0, CVtxScreenMultiPlayer::PermissionsButton);
    ASSERT_EQ(Top(), int64_t{CVtxScreenMultiPlayer::PermissionsPanel});
    EXPECT_EQ(std::string(pPermissions->GetText()), "hix");
    EXPECT_EQ(KeyboardHolder(), nullptr);
}

// Enter in the entry sends the line to the session and empties the entry;
// the screen's own Enter (Done) does not run.
TEST_F(MultiPlayerScreenTest, CommittingAChatLineSendsItAndEmptiesTheEntry)
{
    HostWith({"Cy"});
    Open(1);
    CUIControlTextEntry* pMain = Entry(0, CVtxScreenMultiPlayer::MainChatEntry);
    ASSERT_NE(pMain, nullptr);
    Screen().m_manager.SetCapture(pMain, CUIManager::CaptureKeyboard);
    Press({'H', 'E', 'Y', kEnter});
    EXPECT_EQ(std::string(pMain->GetText()), "");
    CChatBuffer& chat = Layer().m_chatBuffer;
    ASSERT_FALSE(chat.m_lines.IsEmpty());
    EXPECT_EQ(std::string(*chat.m_lines.GetTail()), "[Me]:  hey");
    bool reached = false;
    for (const Bytes& message : SentAny("Cy"))
        reached = reached || std::string(message.begin(), message.end()).find("[Me]:  hey") != std::string::npos;
    EXPECT_TRUE(reached) << "the line goes to the other players";

    // The next refresh shows it in the chat display.
    Screen().RefreshMainPanel();
    EXPECT_NE(screenrig::AreaText(Control<CUIControlTextArea>(0, CVtxScreenMultiPlayer::MainChatDisplay)).find("hey"),
              std::string::npos);
}

// A screen switch hands the typed chat line and the keyboard over: from
// the top popup's entry, or panel 0's; a popup without an entry hands over
// nothing.
TEST_F(MultiPlayerScreenTest, TheHandOverCarriesTheActiveChatEntry)
{
    HostWith({"Cy"});
    Open(1);
    Screen().ReceiveHandOver(CString("to all"), 1);
    CUIControlTextEntry* pMain = Entry(0, CVtxScreenMultiPlayer::MainChatEntry);
    EXPECT_EQ(std::string(pMain->GetText()), "to all");
    EXPECT_EQ(KeyboardHolder(), pMain);
    CString text;
    int32_t focus = -1;
    Screen().GetHandOver(text, focus);
    EXPECT_EQ(std::string(text), "to all");
    EXPECT_EQ(focus, 1);

    Control<CUIControlPushButton>(0, CVtxScreenMultiPlayer::PermissionsButton)->OnLButtonClick(0, 0);
    Screen().ReceiveHandOver(CString("leader"), 0);
    Screen().GetHandOver(text, focus);
    EXPECT_EQ(std::string(text), "leader");
    EXPECT_EQ(focus, 1) << "the keyboard followed the text into the permissions panel";

    Screen().ShowLeaveConfirmation();
    Screen().GetHandOver(text, focus);
    EXPECT_EQ(std::string(text), "");
    EXPECT_EQ(focus, 0);
}

// The application's chat reset empties both displays and the counts.
TEST_F(MultiPlayerScreenTest, ResetChatEmptiesBothChatDisplays)
{
    HostWith({"Cy"});
    Layer().m_chatBuffer.AddLine(CString("one"));
    Layer().m_chatBuffer.AddLine(CString("two"));
    Open(1);
    auto* pMain = Control<CUIControlTextArea>(0, CVtxScreenMultiPlayer::MainChatDisplay);
    auto* pPermissions = Control<CUIControlTextArea>(1, CVtxScreenMultiPlayer::PermissionsChatDisplay);
    EXPECT_EQ(screenrig::AreaText(pMain), "one |two ");
    EXPECT_EQ(screenrig::AreaText(pPermissions), "one |two ");
    EXPECT_EQ(Screen().m_mainChatCount, 2);

    m_app->ResetChat();
    EXPECT_EQ(pMain->GetLineCount(), 0);
    EXPECT_EQ(pPermissions->GetLineCount(), 0);
    EXPECT_EQ(Screen().m_mainChatCount, 0);
    EXPECT_EQ(Screen().m_permissionsChatCount, 0);
    Layer().m_chatBuffer.AddLine(CString("three"));
    Screen().RefreshMainPanel();
    EXPECT_EQ(screenrig::AreaText(pMain), "three ");
}

// ---- Leaving ----------------------------------------------------------------------------------

// The leave question's second button only closes it; the first leaves the
// session for the start screen in menu mode 0.
TEST_F(MultiPlayerScreenTest, TheLeaveQuestionLeavesTheSessionForTheStartScreen)
{
    HostWith({"Cy"});
    Open(1);
    Click(0, CVtxScreenMultiPlayer::LeaveButton);
    ASSERT_EQ(Top(), int64_t{CVtxScreenMultiPlayer::ConfirmPanel});
    EXPECT_EQ(Screen().m_popupKind, CVtxScreenMultiPlayer::PopupLeave);
    EXPECT_EQ(std::string(Control<CUIControlPushButton>(7, 2)->GetText()), "Cancel");
    Click(7, 2);
    EXPECT_EQ(Top(), -1);
    EXPECT_TRUE(Net().IsSessionActive());

    Click(0, CVtxScreenMultiPlayer::LeaveButton);
    Press({kEnter});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_start.get());
    EXPECT_EQ(m_start->m_activations, 1);
    EXPECT_FALSE(Net().IsSessionActive());
}

// ---- The portrait button's drawing ------------------------------------------------------------

constexpr int kW = 200;
constexpr int kH = 120;
constexpr DWORD kSentinel = 0x1234;
constexpr uint8_t kButtonIndex = 10;
constexpr uint32_t kButtonColour = 0xFF00FF;
constexpr uint32_t kEdgeColour = 0x20C040;
constexpr uint32_t kFieldColour = 0x4080C0;
constexpr uint32_t kOwnEdgeColour = 0xC02020;
constexpr uint32_t kOwnFieldColour = 0x2020C0;
// The panel at (20, 30), the button at (10, 5) of it, 52 x 72: the picture
// starts at (39, 42), and at (41, 44) while pressed.
constexpr int kPictureX = 20 + 10 + 9;
constexpr int kPictureY = 30 + 5 + 7;

std::string PortraitButtonCells()
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[kButtonIndex] = kButtonColour;
    a.SetPalette(palette);
    std::vector<uint16_t> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(uint16_t(a.AddFrame(52, 72, 0, 0, std::vector<uint8_t>(52 * 72, kButtonIndex), false)));
    a.AddCycle(frames);
    return a.Bytes();
}

class MultiPlayerPortraitDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace ddtest;
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        uitest::ShowScreen(*m_app, m_mode, m_screen);
        Clear();
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(
            m_dir, *m_app,
            {{"MPPORT", 1000, "mpport.bam", PortraitButtonCells()},
             {"noportsm", 1, "noportsm.bmp", fixtures::MultiPlayerPortraitBitmap(kEdgeColour, kFieldColour, 24)},
             {"OWN8", 1, "own8.bmp", fixtures::MultiPlayerPortraitBitmap(kOwnEdgeColour, kOwnFieldColour, 8)},
             {"OWN16", 1, "own16.bmp", fixtures::MultiPlayerPortraitBitmap(kOwnEdgeColour, kOwnFieldColour, 16)}}));
        m_manager = std::make_unique<CUIManager>();
        m_manager->m_bLoaded = TRUE;
        const std::string panel = fixtures::LayoutPanel(0, 20, 30, 150, 90).Bytes(0, 0);
        m_panel = new CUILayoutPanel(m_manager.get(), reinterpret_cast<const uint8_t*>(panel.data()));
        m_manager->AddPanel(m_panel);
        fixtures::PushButtonRecord r(CVtxScreenMultiPlayer::PortraitButton, 10, 5, 52, 72);
        r.animation = "MPPORT";
        r.normalFrame = 0;
        r.pressedFrame = 1;
        r.disabledFrame = 3;
        const std::string record = r.Bytes();
        m_portrait = new CUIControlButtonMultiPlayerPortrait(m_panel, reinterpret_cast<const uint8_t*>(record.data()));
        m_panel->AppendControl(m_portrait);
        m_panel->SetVisible(TRUE);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
        m_screen.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }
    DWORD Pixel(int x, int y) { return ddtest::ReadPixels(m_back)[size_t(y * kW + x)]; }
    DWORD Rgb(uint32_t rgb) { return ddtest::Pack(ddtest::k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
    void Clear() { ddtest::WritePixels(m_back, [](int, int) { return kSentinel; }); }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    uitest::TableMode<1> m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    std::unique_ptr<CUIManager> m_manager;
    CUILayoutPanel* m_panel = nullptr;
    CUIControlButtonMultiPlayerPortrait* m_portrait = nullptr;
};

// An empty row, a missing picture and one of 16 bits draw "noportsm"; a
// picture of 8 bits draws itself. The picture lies over the button's frame.
TEST_F(MultiPlayerPortraitDrawing, TheRowsPictureOrNoportsmIsDrawnOverTheFrame)
{
    struct Case {
        const char* name;
        uint32_t edge, field;
    };
    const Case cases[] = {
        {"", kEdgeColour, kFieldColour},
        {"NOSUCH", kEdgeColour, kFieldColour},
        {"OWN16", kEdgeColour, kFieldColour},
        {"OWN8", kOwnEdgeColour, kOwnFieldColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        m_portrait->SetPortrait(CString(c.name));
        m_portrait->Render(TRUE);
        EXPECT_EQ(Pixel(kPictureX - 1, kPictureY - 1), Rgb(kButtonColour)) << "the frame under the picture";
        EXPECT_EQ(Pixel(kPictureX, kPictureY), Rgb(c.edge));
        EXPECT_EQ(Pixel(kPictureX + 10, kPictureY + 10), Rgb(c.field));
        EXPECT_EQ(Pixel(kPictureX + 37, kPictureY + 59), Rgb(c.edge)) << "the whole 38 x 60 picture shows";
    }
}

TEST_F(MultiPlayerPortraitDrawing, APressedPortraitIsDrawnTwoPixelsLowerAndFurtherRight)
{
    m_portrait->SetPortrait(CString());
    m_portrait->m_bPressed = 1;
    m_portrait->Render(TRUE);
    EXPECT_EQ(Pixel(kPictureX, kPictureY), Rgb(kButtonColour));
    EXPECT_EQ(Pixel(kPictureX + 1, kPictureY + 1), Rgb(kButtonColour));
    EXPECT_EQ(Pixel(kPictureX + 2, kPictureY + 2), Rgb(kEdgeColour));
    EXPECT_EQ(Pixel(kPictureX + 12, kPictureY + 12), Rgb(kFieldColour));
}

// The button draws only when due or forced, and a new name makes it due.
TEST_F(MultiPlayerPortraitDrawing, ThePortraitRedrawsOnlyForANewName)
{
    m_portrait->SetPortrait(CString("OWN8"));
    while (m_portrait->NeedsRender())
        m_portrait->Render(FALSE);
    Clear();
    m_portrait->SetPortrait(CString("OWN8"));
    m_portrait->Render(FALSE);
    EXPECT_EQ(Pixel(kPictureX, kPictureY), kSentinel);
    m_portrait->SetPortrait(CString());
    m_portrait->Render(FALSE);
    EXPECT_EQ(Pixel(kPictureX, kPictureY), Rgb(kEdgeColour));
}

} // namespace multiplayerscreentest
