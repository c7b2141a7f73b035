// The options screen: the popup stack, the quit, load and save questions and
// their keys, held keys, coming back from the key-binding and movie screens,
// Done and Cancel of the option panels (the graphics panel's brightness and
// gamma), the moments settings reach the settings file, and the controls:
// what the factory builds, the toggles' and sliders' wiring and a label's
// drawing.
#include "kelvor/screen/SaveSlotRig.h"
#include "kelvor/screen/ScreenRig.h"

#include "menuscreens/VtxScreenOptions.h"

#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "network/DkNetwork.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "ui/DkUIControls.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "win32/Profile.h"

#include "backend/TestHooks.h"

#include "dravek/network/NetworkRig.h"
#include "fixtures/DPlayLoopback.h"
#include "fixtures/MoviesLayoutWriter.h"
#include "fixtures/OptionsLayoutWriter.h"

#include <algorithm>
#include <climits>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using slotrig::SaveSlotRig;

// Screens the options screen switches to.
using screenrig::ScreenProbe;
using StartProbe = ScreenProbe<CVtxScreenStart>;
using KeysProbe = ScreenProbe<CVtxScreenKeyMaps>;
using MoviesProbe = ScreenProbe<CVtxScreenMovies>;
using SaveProbe = ScreenProbe<CVtxScreenSave>;
using LoadProbe = ScreenProbe<CVtxScreenLoad>;
using WorldProbe = ScreenProbe<slotrig::WorldLines>;

// The talk-table texts the tests read beside the screen's own: the reason
// saving is refused while the game word is set.
constexpr uint32_t kRefusalRef = 34595;
constexpr const char* kRefusalText = "Not while the world holds its breath";

// One key of a tick with its repeat state (1: a fresh press).
struct KeyPress {
    BYTE key;
    DWORD repeat = 1;
};

class OptionsScreenTest : public SaveSlotRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SaveSlotRig::SetUp());
        InstallLayouts();
        std::map<uint32_t, std::string> texts = fixtures::OptionsTexts();
        texts[kRefusalRef] = kRefusalText;
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "options.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "options.tlk").c_str()), 0, MaleTalkGender, TRUE));
        // A progress display answered at once, for the endings of a game.
        testhooks::SetSleepHook([this](DWORD) {
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
        g_pfnInterfaceSoundListener.store(&OptionsScreenTest::HearSound);
        s_sounds.clear();

        m_world = new WorldProbe;
        m_start = new StartProbe;
        m_keys = new KeysProbe;
        m_movies = new MoviesProbe;
        m_save = new SaveProbe;
        m_load = new LoadProbe;
        m_options = new CVtxScreenOptions;
        m_app->m_pScreenWorld = m_world;
        m_app->m_pScreenStart = m_start;
        m_app->m_pScreenKeyMaps = m_keys;
        m_app->m_pScreenMovies = m_movies;
        m_app->m_pScreenSave = m_save;
        m_app->m_pScreenLoad = m_load;
        m_app->m_pScreenOptions = m_options;
        for (CEngineScreen* pScreen : std::initializer_list<CEngineScreen*>{m_world, m_start, m_keys, m_movies,
                                                                          m_save, m_load, m_options})
            pScreen->m_videoMode = &m_mode;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_save->OnStartup();
        m_load->OnStartup();
        m_movies->OnStartup();

        StartGame();
    }
    void TearDown() override
    {
        if (m_app != nullptr && m_app->m_network.IsSessionActive())
            m_app->m_network.LeaveSession(TRUE);
        testhooks::ReleaseClock();
        g_pfnInterfaceSoundListener.store(nullptr);
        testhooks::SetSleepHook(nullptr);
        SaveSlotRig::TearDown();
    }

    // "GUIOPT" with its files, and the movie list's layout, which the list
    // is prepared on before the switch.
    void InstallLayouts()
    {
        for (const auto& files : {fixtures::OptionsLayoutFiles(), fixtures::MoviesLayoutFiles()})
            for (const fixtures::DemoScreens::File& f : files)
                m_dir.WriteFile("override/" + f.file, f.bytes);
        ASSERT_TRUE(m_app->m_dimm.m_keyTable.Reload());
    }
    // The screen's panels come with a game; the options screen is shown.
    void StartGame()
    {
        m_options->OnGameStart();
        ASSERT_TRUE(m_options->m_manager.m_bLoaded);
        m_app->m_pCurrentScreen.store(m_options);
        m_options->OnActivate();
    }

    static void HearSound(const char* szSound) { s_sounds.push_back(szSound); }

    void Press(std::initializer_list<KeyPress> keys)
    {
        SHORT n = 0;
        for (const KeyPress& k : keys) {
            m_options->m_keyBuffer[n] = k.key;
            m_options->m_keyRepeat[n] = k.repeat;
            ++n;
        }
        m_options->OnKeysPressed(n);
    }
    // The engine's pointer goes to the point and the screen hears of it.
    void MoveTo(const fixtures::LayoutPoint& pt)
    {
        m_app->m_mouseX = pt.x;
        m_app->m_mouseY = pt.y;
        m_options->OnMouseMove(pt.x, pt.y);
    }
    void ClickAt(const fixtures::LayoutPoint& pt)
    {
        m_app->m_mouseX = pt.x;
        m_app->m_mouseY = pt.y;
        m_options->OnLButtonDown(pt.x, pt.y);
        m_options->OnLButtonUp(pt.x, pt.y);
    }
    void Click(uint32_t nPanel, uint32_t nControl) { ClickAt(fixtures::OptionsControlCentre(nPanel, nControl)); }

    // The id of the top popup, -1 with none.
    int64_t Top()
    {
        CUILayoutPanel* pTop = m_options->GetTopPopup();
        return pTop != nullptr ? int64_t{pTop->m_nID} : -1;
    }
    CUILayoutPanel* Panel(uint32_t n) { return m_options->m_manager.GetPanel(n); }
    template <class T>
    T* Control(uint32_t nPanel, uint32_t nId)
    {
        return dynamic_cast<T*>(Panel(nPanel)->GetControl(nId));
    }
    std::string Version() { return screenrig::CaptionText(Control<CUIControlCaption>(0, 0x10000007)); }
    // A text area's text, without the blank its lines end in.
    std::string Area(uint32_t nPanel, uint32_t nId)
    {
        std::string text = screenrig::AreaText(Control<CUIControlTextArea>(nPanel, nId));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    std::string ButtonText(uint32_t nPanel, uint32_t nId)
    {
        auto* pButton = Control<CUIControlPushButton>(nPanel, nId);
        return pButton != nullptr ? std::string(static_cast<LPCSTR>(pButton->GetText())) : "<no button>";
    }
    static std::string Text(uint32_t nRef) { return fixtures::OptionsTexts().at(nRef); }
    std::string Ini(const char* szSection, const char* szKey)
    {
        char szValue[64] = {};
        GetPrivateProfileStringA(szSection, szKey, "<none>", szValue, sizeof(szValue), ".\\Vesharn.ini");
        return szValue;
    }
    CEngineScreen* Current() { return m_app->GetCurrentScreen(); }

    // The game clock past the last save or not, and saving allowed or not.
    void SetPlayed(bool bPlayed, bool bSavingAllowed)
    {
        m_game->m_saveTimeWord = 1000;
        m_game->m_clock.m_gameTime = bPlayed ? 1001 : 1000;
        m_game->m_gameWord = bSavingAllowed ? 0 : 1;
    }

    static inline std::vector<std::string> s_sounds;
    WorldProbe* m_world = nullptr;
    StartProbe* m_start = nullptr;
    KeysProbe* m_keys = nullptr;
    MoviesProbe* m_movies = nullptr;
    SaveProbe* m_save = nullptr;
    LoadProbe* m_load = nullptr;
    CVtxScreenOptions* m_options = nullptr;
};

// ---- The popup stack --------------------------------------------------------------------------

TEST_F(OptionsScreenTest, PanelEightAboveSixCancelsFromTheTopAndTheVersionComesBack)
{
    EXPECT_EQ(Version(), "v1.1.0000");
    const CGameOptions before = m_game->m_options;

    Click(0, fixtures::kOptionsGameButton);
    ASSERT_EQ(Top(), 6);
    m_game->m_options.m_mouseScrollSpeed = 40;   // edited on panel 6
    Click(6, fixtures::kOptionsFeedbackButton);
    ASSERT_EQ(Top(), 8);
    m_game->m_options.m_guiFeedbackLevel = 1;    // edited on panel 8
    EXPECT_FALSE(Panel(0)->m_bActive);
    EXPECT_FALSE(Panel(6)->m_bActive);
    EXPECT_TRUE(Panel(6)->m_bInactiveRender) << "the panel below stays drawn";
    EXPECT_TRUE(Panel(8)->m_bActive);

    // Something else had written over the caption meanwhile.
    m_options->SetLabelText(Panel(0), 0x10000007, "%s", "changed");
    s_sounds.clear();
    auto* pScroll = Control<CUIControlValueSliderOptions>(6, 2);
    ASSERT_NE(pScroll, nullptr);
    const int16_t nShownBefore = pScroll->m_nPosition;
    Press({{VK_ESCAPE}});
    EXPECT_EQ(Top(), 6);
    EXPECT_TRUE(Panel(6)->m_bActive);
    EXPECT_NE(pScroll->m_nPosition, nShownBefore) << "panel 6 refreshed from the record";
    EXPECT_EQ(pScroll->m_nPosition, fixtures::OptionsDefaultSteps(6, 2) - 1) << "40 of 6..50 on 5 positions";
    EXPECT_FALSE(Panel(8)->m_bEnabled);
    EXPECT_EQ(m_game->m_options.m_guiFeedbackLevel, before.m_guiFeedbackLevel) << "panel 8's copy restored";
    EXPECT_EQ(m_game->m_options.m_mouseScrollSpeed, 40) << "panel 6's edit stands until its own Cancel";
    EXPECT_EQ(Version(), "changed");
    EXPECT_EQ(std::count(s_sounds.begin(), s_sounds.end(), "INT_04"), 0);

    Press({{VK_ESCAPE}});
    EXPECT_EQ(Top(), -1);
    EXPECT_TRUE(Panel(0)->m_bActive);
    EXPECT_FALSE(Panel(6)->m_bEnabled);
    EXPECT_EQ(m_game->m_options.m_mouseScrollSpeed, before.m_mouseScrollSpeed);
    EXPECT_EQ(Version(), "v1.1.0000");
    EXPECT_EQ(std::count(s_sounds.begin(), s_sounds.end(), "INT_04"), 1);
    EXPECT_TRUE(m_options->m_savedOptions.IsEmpty());
    EXPECT_EQ(Current(), m_options);
}

TEST_F(OptionsScreenTest, DoneKeepsTheEditsAndDropsTheCopy)
{
    for (const auto& [key, panel, done] : {std::tuple<BYTE, uint32_t, uint32_t>{'A', 5, 7}, {'G', 6, 10}}) {
        SCOPED_TRACE(panel);
        Press({{key}});
        ASSERT_EQ(Top(), panel);
        m_game->m_options.m_musicVolume = 7 + int32_t(panel);
        Click(panel, done);
        EXPECT_EQ(Top(), -1);
        EXPECT_EQ(m_game->m_options.m_musicVolume, 7 + int32_t(panel));
        EXPECT_TRUE(m_options->m_savedOptions.IsEmpty());
    }
}

TEST_F(OptionsScreenTest, LeavingCancelsEveryOpenPanel)
{
    const CGameOptions before = m_game->m_options;
    Press({{'G'}});
    m_game->m_options.m_alwaysDither = 1 - before.m_alwaysDither;
    Click(6, fixtures::kOptionsAutoPauseButton);
    ASSERT_EQ(Top(), 9);
    m_game->m_options.m_autoPauseState = 0x7F;

    m_options->SelectScreen(m_world);
    EXPECT_EQ(Current(), m_world);
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_game->m_options.m_alwaysDither, before.m_alwaysDither);
    EXPECT_EQ(m_game->m_options.m_autoPauseState, before.m_autoPauseState);
}

TEST_F(OptionsScreenTest, DoneOrCancelWithoutAPopupIsAControlledStop)
{
    EXPECT_EXIT(m_options->OnDoneButtonClick(), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(m_options->OnPopupCancel(), ::testing::ExitedWithCode(3), "");
}

// The panels go with the game, and the open popups and their copies with
// them; until the next game the screen does nothing when shown.
TEST_F(OptionsScreenTest, TheEndOfTheGameUnloadsThePanelsAndForgetsThePopups)
{
    Press({{'G'}});
    Click(6, fixtures::kOptionsFeedbackButton);
    ASSERT_EQ(Top(), 8);
    m_options->OnGameEnd();
    EXPECT_FALSE(m_options->m_manager.m_bLoaded);
    EXPECT_EQ(Top(), -1);
    EXPECT_TRUE(m_options->m_savedOptions.IsEmpty());

    m_game->SetKey(30, BYTE('Z'));
    m_game->m_keyMap[30] = 0;
    m_options->OnActivate();
    EXPECT_EQ(m_game->m_keyMap[30], 0) << "nothing happens while nothing is loaded";
    m_game->SetKey(30, 0);

    ASSERT_NO_FATAL_FAILURE(StartGame());
    EXPECT_EQ(Version(), "v1.1.0000");
    Press({{'A'}});
    EXPECT_EQ(Top(), 5);
}

// ---- Questions ----------------------------------------------------------------------------------

TEST_F(OptionsScreenTest, TheQuitQuestionFollowsTheClockAndWhetherSavingIsAllowed)
{
    const struct {
        bool played;
        bool savingAllowed;
        uint32_t message;
        uint32_t panel;
        std::vector<uint32_t> buttons;
    } cases[] = {
        {false, true, 20582, 3, {2595, 4196}},           // nothing since the last save, load or start
        {false, false, 20582, 3, {2595, 4196}},
        {true, false, 39431, 3, {2595, 4196}},           // played, saving refused: quit or cancel
        {true, true, 39430, 4, {28645, 2595, 4196}},     // played: save first, quit or cancel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetPlayed(c.played, c.savingAllowed);
        Press({{'Q'}});
        ASSERT_EQ(Top(), c.panel);
        EXPECT_EQ(Area(c.panel, fixtures::kOptionsMessageArea), Text(c.message));
        for (size_t b = 0; b < c.buttons.size(); ++b)
            EXPECT_EQ(ButtonText(c.panel, uint32_t(b)), Text(c.buttons[b])) << b;
        EXPECT_EQ(m_options->m_buttonCount, int32_t(c.buttons.size()));
        Press({{'C'}});
        EXPECT_EQ(Top(), -1);
        EXPECT_EQ(Current(), m_options);
    }
}

TEST_F(OptionsScreenTest, TheClockIsComparedUnsigned)
{
    m_game->m_saveTimeWord = 0x7FFFFFFF;
    m_game->m_clock.m_gameTime = 0x80000000u;   // past it, though negative as a signed value
    Press({{'Q'}});
    EXPECT_EQ(Top(), 4);
}

TEST_F(OptionsScreenTest, SavingRefusedShowsTheReasonAndSavingAllowedOpensTheSaveScreen)
{
    SetPlayed(true, false);
    Press({{'S'}});
    ASSERT_EQ(Top(), 2);
    EXPECT_EQ(Area(2, fixtures::kOptionsMessageArea), kRefusalText);
    EXPECT_EQ(ButtonText(2, 0), Text(28641));
    Press({{VK_RETURN}});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Current(), m_options);

    SetPlayed(true, true);
    Press({{'S'}});
    EXPECT_EQ(Current(), m_save);
    EXPECT_EQ(m_save->m_entryMode, 0);
}

// The answers of each question by key. Each case starts on the options
// screen with no popup open.
TEST_F(OptionsScreenTest, EachQuestionAnswersItsKeys)
{
    const struct {
        const char* name;
        bool played;
        bool savingAllowed;
        BYTE ask;          // the key that asks: Q or L
        KeyPress answer;
        int64_t top;       // the top popup after the answer (-1: none)
        char screen;       // 'o' options, 's' save, 't' start, 'l' load
    } cases[] = {
        // The three-button question: Enter and D do nothing, S saves (then
        // quits), a fresh Q quits, Esc or C cancel; a held Q does not quit.
        {"three Enter", true, true, 'Q', {VK_RETURN}, 4, 'o'},
        {"three D", true, true, 'Q', {'D'}, 4, 'o'},
        {"three S", true, true, 'Q', {'S'}, -1, 's'},
        {"three Q", true, true, 'Q', {'Q'}, -1, 't'},
        {"three held Q", true, true, 'Q', {'Q', 7}, 4, 'o'},
        {"three Esc", true, true, 'Q', {VK_ESCAPE}, -1, 'o'},
        {"three held Esc", true, true, 'Q', {VK_ESCAPE, 255}, -1, 'o'},
        {"three C", true, true, 'Q', {'C'}, -1, 'o'},
        // The two-button questions: a fresh Q quits, a held Q does nothing, L
        // loads only on the load question.
        {"nothing unsaved Q", false, true, 'Q', {'Q'}, -1, 't'},
        {"nothing unsaved held Q", false, true, 'Q', {'Q', 255}, 3, 'o'},
        {"nothing unsaved L", false, true, 'Q', {'L'}, 3, 'o'},
        {"refused Q", true, false, 'Q', {'Q'}, -1, 't'},
        {"refused C", true, false, 'Q', {'C'}, -1, 'o'},
        {"load L", true, true, 'L', {'L'}, -1, 'l'},
        {"load held L", true, true, 'L', {'L', 9}, -1, 'l'},
        {"load Q", true, true, 'L', {'Q'}, 3, 'o'},
        {"load Esc", true, true, 'L', {VK_ESCAPE}, -1, 'o'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_pCurrentScreen.store(m_options);
        while (Top() != -1)
            m_options->OnPopupCancel();
        m_save->m_entryMode = -1;
        m_load->m_entryMode = -1;
        SetPlayed(c.played, c.savingAllowed);
        Press({{c.ask}});
        ASSERT_NE(Top(), -1);
        Press({c.answer});
        EXPECT_EQ(Top(), c.top);
        CEngineScreen* pExpected = c.screen == 's'   ? static_cast<CEngineScreen*>(m_save)
                                   : c.screen == 't' ? static_cast<CEngineScreen*>(m_start)
                                   : c.screen == 'l' ? static_cast<CEngineScreen*>(m_load)
                                                     : static_cast<CEngineScreen*>(m_options);
        EXPECT_EQ(Current(), pExpected);
        if (c.screen == 's')
            EXPECT_EQ(m_save->m_entryMode, 1) << "save, then quit";
        if (c.screen == 'l')
            EXPECT_EQ(m_load->m_entryMode, 2);
    }
}

TEST_F(OptionsScreenTest, QuittingEndsTheGameOnTheStartMenu)
{
    SetPlayed(false, true);
    m_game->m_gameInProgress.store(1);
    Press({{'Q'}});
    Click(3, 0);
    EXPECT_EQ(Current(), m_start);
    EXPECT_EQ(m_start->m_menuMode, 0);
    EXPECT_EQ(m_game->m_gameInProgress.load(), 0);
}

TEST_F(OptionsScreenTest, AMessageButtonTheQuestionDoesNotHaveIsAControlledStop)
{
    SetPlayed(false, true);
    Press({{'Q'}});   // two buttons
    EXPECT_EXIT(m_options->OnMessageButtonClick(2), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(m_options->OnMessageButtonClick(3), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(m_options->SetButtonStrref(3, 1), ::testing::ExitedWithCode(3), "");
}

// In a network session: loading first takes the party's characters (the
// second session flag then set, the third cleared) and opens the load screen
// in mode 3; quitting leaves the session and shows the start panels.
TEST_F(OptionsScreenTest, InASessionLoadingTakesThePartyAndQuittingLeavesTheSession)
{
    fixtures::DPlayLoopback loopback;
    testhooks::SetClock(1000000);
    CNetwork& net = m_app->m_network;
    nettest::Connect(net, TRUE);
    net.newSessionName = "Game";
    net.sessionNameSet = 1;
    ASSERT_TRUE(net.HostSession());
    nettest::CreateLocal(net, "Me");
    ASSERT_TRUE(net.IsSessionActive());
    m_start->OnStartup();

    CMultiplayerSettings* pSettings = m_game->GetMultiplayerSettings();
    pSettings->optionB = 0;
    pSettings->optionC = 1;
    SetPlayed(true, true);
    Press({{'L'}});
    Press({{'L'}});
    EXPECT_EQ(Current(), m_load);
    EXPECT_EQ(m_load->m_entryMode, 3);
    EXPECT_EQ(pSettings->optionB, 1);
    EXPECT_EQ(pSettings->optionC, 0);

    m_app->m_pCurrentScreen.store(m_options);
    m_app->GetMessageLayer()->m_bSessionClosing.store(1);
    SetPlayed(false, true);
    Press({{'Q'}});
    Press({{'Q'}});
    EXPECT_EQ(Current(), m_start);
    EXPECT_FALSE(net.IsSessionActive());
    EXPECT_EQ(m_app->GetMessageLayer()->m_bSessionClosing.load(), 0);
    EXPECT_FALSE(m_start->m_openPanels.IsEmpty()) << "the start panels are shown";
}

// ---- Keys with no popup open -----------------------------------------------------------------

TEST_F(OptionsScreenTest, EscReturnsToPlayFreshOrHeldAndEnterToo)
{
    for (const KeyPress k : {KeyPress{VK_ESCAPE, 1}, KeyPress{VK_ESCAPE, 255}, KeyPress{VK_RETURN, 1},
                             KeyPress{'R', 1}, KeyPress{'D', 1}}) {
        SCOPED_TRACE(std::to_string(k.key) + "/" + std::to_string(k.repeat));
        m_app->m_pCurrentScreen.store(m_options);
        Press({k});
        EXPECT_EQ(Current(), m_world);
    }
}

TEST_F(OptionsScreenTest, ALetterOpensItsPanelAndEndsTheTicksKeys)
{
    // V opens the graphics panel; the A after it is not handled this tick.
    Press({{'V'}, {'A'}});
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(m_options->m_savedOptions.GetCount(), 1);
    // Keys without a button on the top panel are passed over; Tab and Print
    // Screen do their own work and go on.
    m_mode.m_screenshotRequested = 0;
    m_options->m_manager.m_bForceTooltip = 0;
    Press({{'X'}, {'Q'}, {VK_TAB}, {VK_SNAPSHOT}, {'D'}});
    EXPECT_EQ(Top(), -1) << "D is Done of the graphics panel";
    EXPECT_EQ(m_mode.m_screenshotRequested, 1);
    EXPECT_TRUE(m_options->m_manager.m_bForceTooltip);
}

// ---- Other screens and back ------------------------------------------------------------------

TEST_F(OptionsScreenTest, ComingBackFromTheKeyAndMovieScreensShowsTheMainPanelAndRereadsTheKeys)
{
    constexpr int32_t kRow = 30;
    for (const auto& [key, screen] : {std::pair<BYTE, CGameScreen*>{'K', m_keys}, {'M', m_movies}}) {
        SCOPED_TRACE(key);
        m_app->m_pCurrentScreen.store(m_options);
        Press({{key}});
        ASSERT_EQ(Current(), screen);
        // The other screen changed the file and wrote over the caption.
        m_game->SetKey(kRow, BYTE('Z'));
        m_game->m_keyMap[kRow] = 0;
        m_options->SetLabelText(Panel(0), 0x10000007, "%s", "changed");

        screen->SelectScreen(m_options);
        EXPECT_EQ(Current(), m_options);
        EXPECT_TRUE(Panel(0)->m_bActive);
        EXPECT_EQ(Version(), "v1.1.0000");
        EXPECT_EQ(m_game->m_keyMap[kRow], BYTE('Z'));
        m_game->SetKey(kRow, 0);
    }
}

// ---- Settings and the settings file ------------------------------------------------------------

TEST_F(OptionsScreenTest, GameOptionsReachTheFileWhenTheScreenStopsBeingCurrent)
{
    m_game->m_options.m_mouseScrollSpeed = 37;
    Press({{'G'}});
    Click(6, 10);
    EXPECT_NE(Ini("Game Options", "Mouse Scroll Speed"), "37") << "not while the screen is shown";
    Press({{'R'}});
    ASSERT_EQ(Current(), m_world);
    EXPECT_EQ(Ini("Game Options", "Mouse Scroll Speed"), "37");
}

TEST_F(OptionsScreenTest, ProgramOptionsReachTheFileAtShutdown)
{
    m_game->m_options.m_musicVolume = 12;
    m_game->m_options.m_tooltips = 0x7FFFFFFF;
    m_mode.m_brightnessCorrection = 24;
    m_mode.m_gammaCorrection = 3;
    Press({{'R'}});
    EXPECT_EQ(Ini("Program Options", "Volume Music"), "<none>");
    m_app->m_pCurrentScreen.store(m_options);
    m_app->WriteOptions();
    EXPECT_EQ(Ini("Program Options", "Volume Music"), "12");
    EXPECT_EQ(Ini("Program Options", "Tooltips"), "2147483647");
    EXPECT_EQ(Ini("Program Options", "Brightness Correction"), "24");
    EXPECT_EQ(Ini("Program Options", "Gamma Correction"), "3");
}

TEST_F(OptionsScreenTest, TheBlitKeysReachTheFileAtDoneOnlyForTheTogglesThatChanged)
{
    CSoftwareBlitter& blitter = m_app->m_display.m_softwareBlitter;
    blitter.m_softMirrorBlt = 0;
    blitter.m_softSrcKeyBltFast = 0;
    blitter.m_softSrcKeyBlt = 1;   // either of the pair counts as set
    blitter.m_softBltFast = 0;
    blitter.m_softBlt = 0;

    // Cancel applies nothing.
    Press({{'V'}});
    Click(1, 4);
    Click(1, 8);
    EXPECT_EQ(Ini("Program Options", "SoftMirrorBlt"), "<none>");

    Press({{'V'}});
    EXPECT_TRUE(Control<CUIControlToggleButton>(1, 5)->m_bSelected);
    Click(1, 5);   // on to off
    Click(1, 6);   // off to on
    Click(1, 4);   // off to on and back: unchanged
    Click(1, 4);
    EXPECT_EQ(Ini("Program Options", "SoftBlt"), "<none>") << "not before Done";
    Click(1, 7);
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Ini("Program Options", "SoftSrcKeyBltFast"), "0");
    EXPECT_EQ(Ini("Program Options", "SoftSrcKeyBlt"), "0");
    EXPECT_EQ(Ini("Program Options", "SoftBltFast"), "1");
    EXPECT_EQ(Ini("Program Options", "SoftBlt"), "1");
    EXPECT_EQ(Ini("Program Options", "SoftMirrorBlt"), "<none>");
    EXPECT_EQ(blitter.m_softBlt, 1);
    EXPECT_EQ(blitter.m_softSrcKeyBlt, 0);
}

TEST_F(OptionsScreenTest, CancelOfTheGraphicsPanelRestoresBrightnessAndGamma)
{
    m_mode.m_brightnessCorrection = 20;
    m_mode.m_gammaCorrection = 2;
    const CGameOptions before = m_game->m_options;
    Press({{'V'}});
    // The sliders move the corrections at once.
    ClickAt(fixtures::OptionsKnobCentre(1, 1, 4, fixtures::OptionsDefaultSteps(1, 1)));
    ClickAt(fixtures::OptionsKnobCentre(1, 2, 0, fixtures::OptionsDefaultSteps(1, 2)));
    EXPECT_EQ(m_mode.m_brightnessCorrection, 40);
    EXPECT_EQ(m_mode.m_gammaCorrection, 0);
    m_game->m_options.m_tooltips = 3;

    Press({{VK_ESCAPE}});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_mode.m_brightnessCorrection, 20);
    EXPECT_EQ(m_mode.m_gammaCorrection, 2);
    EXPECT_EQ(m_game->m_options.m_tooltips, before.m_tooltips);
}

// Cancel of the sound panel gives the mixer back the switches the panel's
// toggles had passed to it.
TEST_F(OptionsScreenTest, CancelOfTheSoundPanelSwitchesTheMixerBack)
{
    CAudioMixer& mixer = m_app->m_audioMixer;
    mixer.EnableSound(TRUE);
    m_game->m_options.m_soundProcessing = 1;
    Press({{'A'}});
    Click(5, 16);
    ASSERT_EQ(m_game->m_options.m_soundProcessing, 0);
    EXPECT_FALSE(mixer.IsSoundEnabled());
    Click(5, 8);
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_game->m_options.m_soundProcessing, 1);
    EXPECT_TRUE(mixer.IsSoundEnabled());
}

// ---- Help texts ---------------------------------------------------------------------------------

TEST_F(OptionsScreenTest, TheDefaultHelpComesBackOnceWhenThePointerLeavesTheControls)
{
    Press({{'G'}});
    const std::string defaultHelp = Area(6, 12);
    EXPECT_EQ(defaultHelp, Text(31212));
    MoveTo(fixtures::OptionsControlCentre(6, 5));
    EXPECT_EQ(Area(6, 12), Text(31222));
    MoveTo(fixtures::OptionsBlankPoint(6));
    EXPECT_EQ(Area(6, 12), defaultHelp);
    // Once: the area is not filled again while the pointer stays off the
    // controls.
    Control<CUIControlTextArea>(6, 12)->RemoveAll();
    MoveTo(fixtures::OptionsBlankPoint(6));
    EXPECT_EQ(Area(6, 12), "");
    // The panel buttons and the sliders show theirs too.
    MoveTo(fixtures::OptionsControlCentre(6, fixtures::kOptionsAutoPauseButton));
    EXPECT_EQ(Area(6, 12), Text(31214));
    MoveTo(fixtures::OptionsControlCentre(6, 3));
    EXPECT_EQ(Area(6, 12), Text(31231));
    // A label shows the help of the control it names, pointed at or pressed.
    MoveTo(fixtures::OptionsControlCentre(6, 17));
    EXPECT_EQ(Area(6, 12), Text(31222));
    MoveTo(fixtures::OptionsBlankPoint(6));
    ClickAt(fixtures::OptionsControlCentre(6, 17));
    EXPECT_EQ(Area(6, 12), Text(31222));
}

TEST_F(OptionsScreenTest, WithNoPopupAMouseMoveShowsNoHelp)
{
    m_options->m_defaultHelpShown = 0;
    m_options->m_helpSet = 5;
    MoveTo(fixtures::OptionsBlankPoint(0));
    EXPECT_EQ(m_options->m_helpSet, 5);
    EXPECT_EQ(Top(), -1);
}

// ---- The controls -------------------------------------------------------------------------------

TEST_F(OptionsScreenTest, EveryControlOfTheLayoutIsOfItsOwnClass)
{
    using Kind = fixtures::OptionsControlKind;
    for (uint32_t panel : fixtures::OptionsPanelIds()) {
        for (const fixtures::OptionsControl& c : fixtures::OptionsPanelControls(panel)) {
            SCOPED_TRACE("panel " + std::to_string(panel) + " control " + std::to_string(c.id));
            CUIControl* p = Panel(panel)->GetControl(c.id);
            ASSERT_NE(p, nullptr);
            const std::type_info& t = typeid(*p);
            switch (c.kind) {
            case Kind::MenuButton: EXPECT_EQ(t, typeid(CUIControlButtonOptionsMenu)); break;
            case Kind::Slider: EXPECT_EQ(t, typeid(CUIControlValueSliderOptions)); break;
            case Kind::Toggle: EXPECT_EQ(t, typeid(CUIControlToggleButtonOptions)); break;
            case Kind::Done: EXPECT_EQ(t, typeid(CUIControlButtonOptionsDone)); break;
            case Kind::Cancel: EXPECT_EQ(t, typeid(CUIControlButtonOptionsCancel)); break;
            case Kind::Label: EXPECT_EQ(t, typeid(CUIControlButtonOptionsLabel)); break;
            case Kind::MessageButton: EXPECT_EQ(t, typeid(CUIControlButtonOptionsPopup)); break;
            case Kind::TextArea: EXPECT_EQ(t, typeid(CUIControlTextArea)); break;
            case Kind::Caption: EXPECT_EQ(t, typeid(CUIControlCaption)); break;
            }
            // The option panels' controls get mouse moves (the help texts).
            if (c.kind == Kind::Slider || c.kind == Kind::Toggle || c.kind == Kind::Label ||
                c.kind == Kind::MenuButton)
                EXPECT_EQ(p->m_bWantsMouseMove, 1);
        }
    }
    EXPECT_EQ(ButtonText(0, 0), Text(28638));
    EXPECT_EQ(ButtonText(0, 9), Text(38156));
    EXPECT_EQ(ButtonText(5, 7), Text(28641));
    EXPECT_EQ(ButtonText(5, 8), Text(4196));
    EXPECT_EQ(ButtonText(6, 8), "") << "the game panel's buttons have no text of their own";
}

TEST_F(OptionsScreenTest, AFeedbackToggleFlipsOnlyItsOwnBitAndShowsItsHelp)
{
    m_game->m_options.effectTextLevel = 0x12;
    Press({{'G'}});
    Click(6, fixtures::kOptionsFeedbackButton);
    ASSERT_EQ(Top(), 8);
    auto* pToggle = Control<CUIControlToggleButtonOptions>(8, 4);   // bit 0x02
    ASSERT_TRUE(pToggle->m_bSelected);
    s_sounds.clear();
    Click(8, 4);
    EXPECT_EQ(m_game->m_options.effectTextLevel, 0x10);
    EXPECT_FALSE(pToggle->m_bSelected);
    EXPECT_EQ(Area(8, 9), Text(37457));
    ASSERT_FALSE(s_sounds.empty());
    EXPECT_EQ(s_sounds.back(), "INT_02") << "now not selected";
    Click(8, 4);
    EXPECT_EQ(m_game->m_options.effectTextLevel, 0x12);
}

TEST_F(OptionsScreenTest, DraggingAVolumeSliderAppliesEveryStep)
{
    m_game->m_options.m_musicVolume = 0;
    Press({{'A'}});
    const uint16_t n = fixtures::OptionsDefaultSteps(5, 4);
    // The knob is grabbed at position 0 and dragged step by step.
    const fixtures::LayoutPoint grab = fixtures::OptionsKnobCentre(5, 4, 0, n);
    m_app->m_mouseX = grab.x;
    m_app->m_mouseY = grab.y;
    m_options->OnLButtonDown(grab.x, grab.y);
    std::vector<int32_t> seen;
    for (int32_t p = 1; p <= 3; ++p) {
        MoveTo(fixtures::OptionsKnobCentre(5, 4, p, n));
        seen.push_back(m_game->m_options.m_musicVolume);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{100 / (n - 1), 200 / (n - 1), 300 / (n - 1)}));
    EXPECT_EQ(Area(5, 9), Text(31225)) << "the slider's help while dragging";
    const fixtures::LayoutPoint end = fixtures::OptionsKnobCentre(5, 4, 3, n);
    m_options->OnLButtonUp(end.x, end.y);
    EXPECT_EQ(m_game->m_options.m_musicVolume, 300 / (n - 1));
}

// The ink's bounds on the back buffer, and the count of pixels drawn
// outside the rectangle.
struct InkBounds {
    int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
    int outside = 0;
    bool Empty() const { return left > right; }
    double CentreX() const { return (left + right) / 2.0; }
    double CentreY() const { return (top + bottom) / 2.0; }
};

InkBounds InkOf(IDirectDrawSurface* pBack, const RECT& r)
{
    InkBounds ink;
    const std::vector<DWORD> px = ddtest::ReadPixels(pBack);
    for (int y = 0; y < slotrig::kScreenH; ++y)
        for (int x = 0; x < slotrig::kScreenW; ++x) {
            if (px[size_t(y * slotrig::kScreenW + x)] == slotrig::kSentinel)
                continue;
            if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
                ++ink.outside;
                continue;
            }
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

TEST_F(OptionsScreenTest, ALabelDrawsOnlyItsTextCentred)
{
    Press({{'V'}});
    auto* pLabel = Control<CUIControlButtonOptionsLabel>(1, 10);
    ASSERT_NE(pLabel, nullptr);
    const RECT r = pLabel->GetScreenRect();
    auto draw = [&](const char* text) {
        ddtest::WritePixels(m_back, [](int, int) { return slotrig::kSentinel; });
        pLabel->SetText(text);
        pLabel->Render(TRUE);
        return InkOf(m_back, r);
    };
    const InkBounds one = draw("Brightness");
    const InkBounds two = draw("Bright\nness");
    for (const InkBounds& ink : {one, two}) {
        ASSERT_FALSE(ink.Empty()) << "no text drawn";
        EXPECT_EQ(ink.outside, 0);
        EXPECT_NEAR(ink.CentreX(), (r.left + r.right - 1) / 2.0, 4.0);
        // No frame: the rectangle's edges keep what was under them.
        EXPECT_GT(ink.left, r.left);
        EXPECT_GT(ink.top, r.top);
        EXPECT_LT(ink.bottom, r.bottom - 1);
    }
    // Two lines, each centred by its own width, the block centred where the
    // one line was (to within the typeface's own unevenness: "Brightness"
    // hangs a descender below the line, "ness" does not).
    EXPECT_LT(two.right - two.left, one.right - one.left);
    EXPECT_GT(two.bottom - two.top, one.bottom - one.top);
    EXPECT_NEAR(two.CentreY(), one.CentreY(), 3.0);
    // Without a text nothing is drawn.
    EXPECT_TRUE(draw("").Empty());
    EXPECT_EQ(draw("").outside, 0);
}

} // namespace
