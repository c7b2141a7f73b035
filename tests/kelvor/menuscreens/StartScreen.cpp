// The start menu on the demo's "START" layout: the disc check and the lobby
// step of the first activation, the first tick with the opening movies, the
// menu commands and their keys, the quit question, the stacked message
// panels and the version notice.
// The movies lie in an archive on the hard-disc alias; no display is set up,
// so the screens switch without a display mode.
#include "menuscreens/VtxScreenStart.h"

#include "app/CKelvorDravek.h"
#include "frame/DkDriveAlias.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "menuscreens/VtxScreenLoad.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

#include "fixtures/ArchiveWriter.h"
#include "fixtures/CreateCharLayoutWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/MovieWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldMapWriter.h"

#include "kelvor/menuscreens/MusicRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::KeyFileWriter;

// The frame's shut-down, recorded instead of run.
class RecordingApp : public CKelvorDravek {
public:
    void ShutDown(int nLine, LPCSTR szFile, LPCSTR szMessage) override
    {
        ++m_shutDowns;
        m_line = nLine;
        m_fileGiven = szFile != nullptr;
        m_messageGiven = szMessage != nullptr;
    }
    int m_shutDowns = 0;
    int m_line = 0;
    bool m_fileGiven = false;
    bool m_messageGiven = false;
};

// The free-space answers of the screen's query and of the disc cache's.
struct FreeSpace {
    BOOL ok = TRUE;
    DWORD sectorsPerCluster = 8;
    DWORD bytesPerSector = 512;
    DWORD freeClusters = 0x01000000;
};
FreeSpace g_screenSpace;
FreeSpace g_cacheSpace;

BOOL Answer(const FreeSpace& s, LPDWORD pSectors, LPDWORD pBytes, LPDWORD pFree, LPDWORD pTotal)
{
    *pSectors = s.sectorsPerCluster;
    *pBytes = s.bytesPerSector;
    *pFree = s.freeClusters;
    *pTotal = s.freeClusters;
    return s.ok;
}
BOOL ScreenSpace(LPCSTR, LPDWORD a, LPDWORD b, LPDWORD c, LPDWORD d) { return Answer(g_screenSpace, a, b, c, d); }
BOOL CacheSpace(LPCSTR, LPDWORD a, LPDWORD b, LPDWORD c, LPDWORD d) { return Answer(g_cacheSpace, a, b, c, d); }

std::vector<std::string> g_sounds;
void RecordSound(const char* szSound)
{
    g_sounds.push_back(szSound);
}

// Whether a WM_CLOSE waits in the queue; empties it.
bool TakeClose()
{
    bool bClose = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        bClose = bClose || msg.message == WM_CLOSE;
    return bClose;
}

class StartScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo's screens as loose files, the movies in an archive on
        // the hard-disc alias.
        m_dir.WriteFile("hd/.keep", "x");
        const std::string alias = "hd0:=" + fixtures::WindowsPathOf(m_dir / "hd") + "\\";
        ASSERT_TRUE(m_app->m_driveAliasList.Add(new CDriveAlias(alias.c_str())));
        KeyFileWriter key;
        ASSERT_TRUE(fixtures::DemoScreens::Write(m_dir.Path(), key));
        fixtures::ArchiveWriter archive;
        const char* movies[] = {"QNDLOGO", "WKMLOGO", "OPENING", "ENDCRDIT"};
        for (uint32_t i = 0; i < 4; ++i) {
            archive.AddFile(fixtures::MovieWriter().End().Bytes(), CKelvorProjector::kMovieType);
            key.AddResource(movies[i], CKelvorProjector::kMovieType, KeyFileWriter::ArchiveLocator(0, i));
        }
        ASSERT_TRUE(archive.WriteTo(m_dir / "hd/data/movies.bif"));
        key.AddArchive("data\\movies.bif", static_cast<uint32_t>(archive.Bytes().size()));
        ASSERT_TRUE(key.WriteTo(m_dir / "Dravek.key"));
        // A new game loads the world map.
        const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap);
        // New game makes its character on the generation screen: the base
        // creature with its animation's data, and the screen's layout.
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        m_dir.WriteFile("override/CHARBASE.CRE", fixtures::CharBaseCreatureBytes());
        m_dir.WriteFile("override/GUICG.chu", fixtures::CreateCharLayoutBytes());
        for (const auto& cell : fixtures::CreateCharLayoutCells())
            m_dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        CDimm& dimm = m_app->m_dimm;
        ASSERT_TRUE(dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(dimm.LoadKeyTable(".\\Dravek.key"));
        dimm.SetMemoryBudget(100000000);

        fixtures::TalkTableWriter tlk;
        while (tlk.AddEntry("") + 1 < 20582) {
        }
        tlk.AddEntry("Quit?");
        while (tlk.AddEntry("") + 1 < 23787) {
        }
        tlk.AddEntry("Yes");
        tlk.AddEntry("");
        tlk.AddEntry("No");
        while (tlk.AddEntry("") + 1 < 28641) {
        }
        tlk.AddEntry("Done");
        // The load screen's buttons take their labels when they are made.
        while (tlk.AddEntry("") < 28648) {
        }
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));

        // The application owns and deletes its screens, game and cursor.
        m_app->m_pVtxGame = new CVtxGame;
        Game().m_gameInProgress.store(1);
        m_app->m_pVtxCursor = new CVtxCursor;
        m_app->m_pKelvorProjector = new CKelvorProjector;
        m_app->m_pScreenLoad = new CVtxScreenLoad;
        m_app->m_pScreenCreateChar = new CVtxScreenCreateChar;
        m_app->m_pScreenConnection = new CVtxScreenConnection;
        m_app->m_pScreenStart = new CVtxScreenStart;
        Game().m_resourceData.LoadFromResource("resdata");
        m_app->m_pScreenCreateChar->OnGameStart();
        for (CGameScreen* pScreen :
             std::initializer_list<CGameScreen*>{m_app->m_pKelvorProjector, m_app->m_pScreenLoad,
                                                 m_app->m_pScreenCreateChar, m_app->m_pScreenConnection,
                                                 m_app->m_pScreenStart})
            pScreen->m_videoMode = nullptr;

        g_screenSpace = FreeSpace();
        g_cacheSpace = FreeSpace();
        Start().m_pfnFreeSpace = &ScreenSpace;
        m_app->m_dimm.m_discCache.m_pfnFreeSpace = &CacheSpace;
        g_sounds.clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
        platform::FlushMessageQueue();

        Start().OnStartup();
        // R leads to the load screen, whose first showing needs its layout;
        // so does the connection screen's, which a session request leads to.
        m_app->m_pScreenLoad->OnStartup();
        m_app->m_pScreenConnection->OnStartup();
        // That start-up marks the application identifier as stored; the
        // tests look at whether the start screen's own lobby step stores it.
        m_app->m_network.lobbyCheckEnabled = 0;
        m_app->m_pCurrentScreen.store(&Start());
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        if (m_app->GetCurrentScreen() == m_app->m_pKelvorProjector)
            m_app->m_pKelvorProjector->OnDeactivate();
        m_app->m_pCurrentScreen.store(nullptr);
        platform::FlushMessageQueue();
        m_app.reset();
    }

    CVtxScreenStart& Start() { return *m_app->m_pScreenStart; }
    CVtxGame& Game() { return *m_app->m_pVtxGame; }
    CVtxCursor& Cursor() { return *m_app->m_pVtxCursor; }

    // The screen past its first showing: activated once and ticked once.
    void PastFirstShowing()
    {
        Start().OnActivate();
        Start().UpdateAsync();
        g_sounds.clear();
    }
    // One tick's keys, each with its held count.
    void Press(std::initializer_list<std::pair<BYTE, DWORD>> keys)
    {
        SHORT n = 0;
        for (const auto& k : keys) {
            Start().m_keyBuffer[n] = k.first;
            Start().m_keyCounts[n] = k.second;
            ++n;
        }
        Start().OnKeysPressed(n);
    }
    void Press(BYTE nKey) { Press({{nKey, 1}}); }
    // The ids of the open message panels, oldest first.
    std::vector<uint32_t> OpenPanels()
    {
        std::vector<uint32_t> ids;
        POSITION pos = Start().m_openPanels.GetHeadPosition();
        while (pos != nullptr)
            ids.push_back(Start().m_openPanels.GetNext(pos)->m_nID);
        return ids;
    }
    CUILayoutPanel& Panel(uint32_t nId)
    {
        CUILayoutPanel* pPanel = Start().m_manager.GetPanel(nId);
        EXPECT_NE(pPanel, nullptr) << nId;
        return *pPanel;
    }
    // The texts of text area 0 of a panel.
    std::vector<std::string> Texts(uint32_t nPanel)
    {
        auto* pArea = dynamic_cast<CUIControlTextArea*>(Panel(nPanel).GetControl(0));
        EXPECT_NE(pArea, nullptr);
        std::vector<std::string> texts;
        CString sLabel, sText;
        for (int32_t i = 0; pArea != nullptr && pArea->GetString(i, sLabel, sText); ++i) {
            // The area keeps a wrapped line's trailing space.
            sText.TrimRight();
            texts.push_back(static_cast<LPCSTR>(sText));
        }
        return texts;
    }
    std::string Caption(uint32_t nPanel, uint32_t nButton)
    {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(Panel(nPanel).GetControl(nButton));
        EXPECT_NE(pButton, nullptr);
        return pButton != nullptr ? std::string(static_cast<LPCSTR>(pButton->GetText())) : std::string();
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<RecordingApp> m_app = std::make_unique<RecordingApp>();
};

TEST_F(StartScreenTest, TheFactoryBuildsTheScreensControlsOnEveryPanel)
{
    // The demo's menu has the plates of the three commands; plate 1, which
    // has none, is left out.
    for (uint32_t id : {0u, 2u, 3u})
        EXPECT_NE(dynamic_cast<CUIControlButtonStartMenu*>(Panel(0).GetControl(id)), nullptr) << id;
    EXPECT_EQ(Panel(0).GetControl(1), nullptr);
    for (uint32_t panel = 1; panel <= 4; ++panel)
        EXPECT_NE(dynamic_cast<CUIControlTextArea*>(Panel(panel).GetControl(0)), nullptr) << panel;
    auto* pMessage = dynamic_cast<CUIControlButtonStartMessage*>(Panel(3).GetControl(2));
    ASSERT_NE(pMessage, nullptr);
    EXPECT_EQ(pMessage->m_font.m_rgbFirst, 0xFFFFFFu);
    EXPECT_EQ(pMessage->m_font.m_rgbSecond, 0x763853u);
    EXPECT_EQ(Caption(3, 2), "");
    EXPECT_NE(dynamic_cast<CUIControlButtonStartVersionDone*>(Panel(4).GetControl(1)), nullptr);
    EXPECT_EQ(Caption(4, 1), "Done");
    // Only the menu is enabled after start-up.
    EXPECT_TRUE(Panel(0).m_bEnabled);
    for (uint32_t panel = 1; panel <= 4; ++panel)
        EXPECT_FALSE(Panel(panel).m_bEnabled) << panel;
}

TEST_F(StartScreenTest, TheDiscCheckNeedsFreeSectorsBytesAndTheCachesBudget)
{
    struct Case {
        const char* name;
        FreeSpace screen;
        FreeSpace cache;
        bool passes;
    };
    const FreeSpace roomy;
    FreeSpace tiny;
    tiny.freeClusters = 100;
    const Case cases[] = {
        {"1499 sectors of 1000000 bytes", {TRUE, 1, 1000000, 1499}, roomy, false},
        {"1500 sectors of 1000000 bytes", {TRUE, 1, 1000000, 1500}, roomy, true},
        {"9764 sectors of 512 bytes", {TRUE, 4, 512, 2441}, roomy, false},
        {"9765 sectors of 512 bytes", {TRUE, 5, 512, 1953}, roomy, true},
        {"the query fails", {FALSE, 8, 512, 0x01000000}, roomy, false},
        {"the cache's budget is not covered", roomy, tiny, false},
        // Clusters times sectors per cluster is 2^32: 0 in 32 bits.
        {"a product past 32 bits", {TRUE, 2, 512, 0x80000000u}, roomy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_screenSpace = c.screen;
        g_cacheSpace = c.cache;
        Start().m_firstShowingPending = 1;
        m_app->m_strrefCloseQuery = CKelvorDravek::kDefaultCloseQueryStrRef;
        m_app->m_dwCloseQueryStyle = CKelvorDravek::kDefaultCloseQueryStyle;
        m_app->m_bStartFlag = 1;

        Start().OnActivate();

        EXPECT_EQ(TakeClose(), !c.passes);
        EXPECT_EQ(Start().m_firstShowingPending, c.passes ? 1 : 0);
        EXPECT_EQ(m_app->m_strrefCloseQuery, c.passes ? CKelvorDravek::kDefaultCloseQueryStrRef : 1401u);
        EXPECT_EQ(m_app->m_dwCloseQueryStyle, c.passes ? CKelvorDravek::kDefaultCloseQueryStyle : 16u);
        // A failed check stops before the lobby step.
        EXPECT_EQ(m_app->m_bStartFlag, c.passes ? 0 : 1);
    }
}

TEST_F(StartScreenTest, WithoutALobbyTheFirstActivationStartsAnEmptyGame)
{
    Game().m_gameInProgress.store(0);
    Start().OnActivate();

    // The lobby was asked with the program's identifier and failed.
    const CNetwork& net = m_app->m_network;
    EXPECT_EQ(std::memcmp(&net.applicationGuid, &CKelvorDravek::kApplicationGuid, sizeof(GUID)), 0);
    EXPECT_EQ(net.lobbyCheckEnabled, 1);
    EXPECT_EQ(net.maxPlayers, 6);
    EXPECT_EQ(net.lobbyLaunchAllowed, 1);
    EXPECT_EQ(net.sessionFlags, static_cast<DWORD>(DPSESSION_KEEPALIVE));
    EXPECT_EQ(m_app->m_lobbyConnected, 0);
    EXPECT_EQ(m_app->m_bStartFlag, 0);
    EXPECT_EQ(Game().m_gameInProgress.load(), 1);
    EXPECT_EQ(Start().m_firstShowingPending, 1);
    EXPECT_EQ(m_app->GetCurrentScreen(), &Start());
    EXPECT_TRUE(Cursor().m_bLoaded);
}

TEST_F(StartScreenTest, ASessionRequestLeadsToTheConnectionScreenOrToTheNoticeOfASmallCache)
{
    m_app->m_hostRequest = 1;
    Start().OnActivate();
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenConnection);
    EXPECT_EQ(Start().m_firstShowingPending, 0);
    // The lobby step was skipped and the flag is kept for the connection
    // screen.
    EXPECT_EQ(m_app->m_network.lobbyCheckEnabled, 0);
    EXPECT_EQ(m_app->m_bStartFlag, 1);

    m_app->m_pCurrentScreen.store(&Start());
    m_app->m_dimm.m_discCache.m_limit = 60000000;
    Start().OnActivate();
    EXPECT_EQ(m_app->GetCurrentScreen(), &Start());
    EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{2});
    EXPECT_EQ(Start().m_messageMode, CVtxScreenStart::MessageMultiplayerRefused);
    EXPECT_EQ(Caption(2, 1), "Done");
    Press(VK_RETURN);
    EXPECT_TRUE(OpenPanels().empty());
}

TEST_F(StartScreenTest, TheFirstTickHidesThePointerAndPlaysTheOpeningMoviesWhenTheirArchiveExists)
{
    Start().OnActivate();
    Start().UpdateAsync();
    EXPECT_EQ(Start().m_firstShowingPending, 0);
    EXPECT_FALSE(Cursor().m_bLoaded);
    EXPECT_EQ(Cursor().m_nCurrentPointer, 100);
    EXPECT_EQ(m_app->GetCurrentScreen(), &Start());
    EXPECT_EQ(m_app->m_pKelvorProjector->m_queue.GetCount(), 0);
    // The next tick brings the normal pointer back.
    Start().UpdateAsync();
    EXPECT_TRUE(Cursor().m_bLoaded);
    EXPECT_EQ(Cursor().m_nCurrentPointer, 0);

    // With the archive on the "vu2:" alias the movies play.
    m_dir.WriteFile("vu2/zidudoz.uva", "movies");
    const std::string alias = "vu2:=" + fixtures::WindowsPathOf(m_dir / "vu2") + "\\";
    ASSERT_TRUE(m_app->m_driveAliasList.Add(new CDriveAlias(alias.c_str())));
    m_app->m_fullScreen = TRUE;
    Start().m_firstShowingPending = 1;
    Start().UpdateAsync();
    CKelvorProjector& projector = *m_app->m_pKelvorProjector;
    EXPECT_EQ(m_app->GetCurrentScreen(), &projector);
    EXPECT_STREQ(static_cast<LPCSTR>(projector.m_movieName.GetString()), "QNDLOGO");
    std::vector<std::string> queued;
    POSITION pos = projector.m_queue.GetHeadPosition();
    while (pos != nullptr)
        queued.push_back(static_cast<LPCSTR>(projector.m_queue.GetNext(pos)->m_name.GetString()));
    EXPECT_EQ(queued, (std::vector<std::string>{"WKMLOGO", "OPENING"}));
}

// The menu song: in a window on a desktop deeper than 16 bits it starts at
// the first showing; in full screen the opening movies come first and the
// song waits for the next activation.
TEST_F(StartScreenTest, InFullScreenTheMenuSongWaitsForTheNextActivation)
{
    CAudioMixer& mixer = m_app->m_audioMixer;
    ASSERT_NO_FATAL_FAILURE(musicrig::StartMusic(m_dir, mixer, 3));
    ASSERT_NE(GetDesktopBitDepth(), 16);
    const int nBefore = mixer.GetRequestedSong();
    ASSERT_NE(nBefore, 1);

    m_app->m_fullScreen = TRUE;
    Start().OnActivate();
    Start().UpdateAsync();   // the first tick (no movies here)
    EXPECT_EQ(mixer.GetRequestedSong(), nBefore);
    Start().OnActivate();
    EXPECT_EQ(mixer.GetRequestedSong(), 1);

    mixer.StartSong(2, 1);
    m_app->m_fullScreen = FALSE;
    Start().m_firstShowingPending = 1;
    Start().OnActivate();
    EXPECT_EQ(mixer.GetRequestedSong(), 1);
    musicrig::StopMusic(mixer);
}

TEST_F(StartScreenTest, PendingEndCreditsPlayAtTheNextTick)
{
    PastFirstShowing();
    m_app->m_fullScreen = TRUE;
    Start().SetEndCreditsPending();
    EXPECT_EQ(m_app->GetCurrentScreen(), &Start());
    Start().UpdateAsync();
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pKelvorProjector);
    EXPECT_STREQ(static_cast<LPCSTR>(m_app->m_pKelvorProjector->m_movieName.GetString()), "ENDCRDIT");
    EXPECT_EQ(Start().m_endCreditsPending, 0);
}

TEST_F(StartScreenTest, TheQuitQuestionOpensOnceAndItsAnswers)
{
    PastFirstShowing();
    // Holding A opens it once.
    Press({{'A', 1}});
    Press({{'A', 20}});
    Press({{'A', 23}});
    EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{3});
    EXPECT_EQ(Texts(3), std::vector<std::string>{"Quit?"});
    EXPECT_EQ(Caption(3, 1), "Yes");
    EXPECT_EQ(Caption(3, 2), "No");
    Press('N');

    struct Case {
        BYTE key;
        bool quits;
    };
    for (const Case& c : {Case{VK_ESCAPE, false}, Case{'N', false}, Case{VK_RETURN, true}, Case{'Y', true}}) {
        SCOPED_TRACE(c.key);
        Start().m_exitRequested.store(0);
        Start().OnMenuCommand(3);
        ASSERT_EQ(OpenPanels(), std::vector<uint32_t>{3});
        Press(c.key);
        EXPECT_TRUE(OpenPanels().empty());
        EXPECT_EQ(Start().m_exitRequested.load(), c.quits ? 1 : 0);
    }

    // The next draw shuts down in order, without a message box.
    EXPECT_EQ(m_app->m_shutDowns, 0);
    Start().Render();
    EXPECT_EQ(m_app->m_shutDowns, 1);
    EXPECT_EQ(m_app->m_line, -1);
    EXPECT_FALSE(m_app->m_fileGiven);
    EXPECT_FALSE(m_app->m_messageGiven);
}

TEST_F(StartScreenTest, WithAPanelOpenOnlyTheFirstKeyOfATickCounts)
{
    PastFirstShowing();
    Start().OnMenuCommand(3);
    // Esc answers no; the Enter of the same tick is dropped.
    Press({{VK_ESCAPE, 1}, {VK_RETURN, 1}});
    EXPECT_TRUE(OpenPanels().empty());
    EXPECT_EQ(Start().m_exitRequested.load(), 0);
    // Keys a panel does not know are dropped too: R loads nothing.
    Start().OnMenuCommand(3);
    Press({{'R', 1}});
    EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{3});
    EXPECT_EQ(m_app->GetCurrentScreen(), &Start());
}

TEST_F(StartScreenTest, AfterACancelledLoadTheFirstEscOnlyResetsTheMenuMode)
{
    PastFirstShowing();
    Start().SetMenuMode(1);
    Press(VK_ESCAPE);
    EXPECT_EQ(Start().m_menuMode, 0);
    EXPECT_TRUE(OpenPanels().empty());
    Press(VK_ESCAPE);
    EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{3});
}

TEST_F(StartScreenTest, TheMenuButtonsAndTheirKeys)
{
    PastFirstShowing();
    // Command 1 does nothing.
    Start().OnMenuCommand(1);
    EXPECT_TRUE(OpenPanels().empty());
    EXPECT_EQ(m_app->GetCurrentScreen(), &Start());
    // A repeated R is no press.
    Press({{'R', 30}});
    EXPECT_EQ(m_app->GetCurrentScreen(), &Start());

    // R opens the load screen in its start-menu mode.
    Start().SetMenuMode(2);
    m_app->m_pScreenLoad->m_entryMode = 3;
    Press('R');
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenLoad);
    EXPECT_EQ(m_app->m_pScreenLoad->m_entryMode, 0);
    EXPECT_EQ(Start().m_menuMode, 0);

    // Button 0 starts character creation on its screen.
    m_app->m_pCurrentScreen.store(&Start());
    Start().SetMenuMode(2);
    dynamic_cast<CUIControlButtonStartMenu*>(Panel(0).GetControl(0))->OnLButtonClick(0, 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenCreateChar);
    EXPECT_EQ(Start().m_newGameRequested, 0);
    EXPECT_EQ(Start().m_menuMode, 0);

    // Button 3 asks whether to quit.
    m_app->m_pCurrentScreen.store(&Start());
    dynamic_cast<CUIControlButtonStartMenu*>(Panel(0).GetControl(3))->OnLButtonClick(0, 0);
    EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{3});
}

TEST_F(StartScreenTest, StackedPanelsHandTheirStateBackInTurn)
{
    PastFirstShowing();
    Start().ShowStartPanels();
    Start().OnMenuCommand(3);
    EXPECT_EQ(OpenPanels(), (std::vector<uint32_t>{2, 3}));
    EXPECT_FALSE(Panel(0).m_bActive);
    EXPECT_FALSE(Panel(2).m_bActive);
    EXPECT_TRUE(Panel(2).m_bInactiveRender);
    EXPECT_TRUE(Panel(3).m_bActive);
    EXPECT_TRUE(Panel(3).m_bEnabled);

    // The newest closes; the older one is active again.
    dynamic_cast<CUIControlButtonStartMessage*>(Panel(3).GetControl(2))->OnLButtonClick(0, 0);
    EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{2});
    EXPECT_FALSE(Panel(3).m_bEnabled);
    EXPECT_TRUE(Panel(2).m_bActive);
    EXPECT_TRUE(Panel(2).m_bEnabled);
    EXPECT_FALSE(Panel(0).m_bActive);
    // The last one closes; the menu is active again.
    Press(VK_ESCAPE);
    EXPECT_TRUE(OpenPanels().empty());
    EXPECT_TRUE(Panel(0).m_bActive);
    EXPECT_FALSE(Panel(2).m_bEnabled);
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"INT_03", "INT_03", "INT_03", "INT_04"}));
}

TEST_F(StartScreenTest, BackFromNetworkPlayTheVersionNoticeOrTheDoneNotice)
{
    PastFirstShowing();
    CDisplayMode* pMode = m_app->m_display.GetDisplayMode(0);
    ASSERT_NE(pMode, nullptr);
    Start().m_videoMode = pMode;
    CGameMessageLayer& layer = *m_app->GetMessageLayer();
    for (uint8_t reason : {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{7}}) {
        SCOPED_TRACE(int(reason));
        layer.m_bVersionMismatch = 1;
        layer.m_versionMismatchReason = reason;
        layer.m_remoteVersionText = "2.1";
        layer.m_localVersionText = "1.9";
        pMode->m_pointerEnabled.store(FALSE);
        Start().ShowStartPanels();
        EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{4});
        EXPECT_EQ(layer.m_bVersionMismatch, 0);
        EXPECT_TRUE(pMode->m_pointerEnabled.load());
        CString sValue;
        ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("SERVERVERSION", sValue));
        EXPECT_STREQ(static_cast<LPCSTR>(sValue), "2.1");
        ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("CLIENTVERSION", sValue));
        EXPECT_STREQ(static_cast<LPCSTR>(sValue), "1.9");
        EXPECT_EQ(Texts(4), std::vector<std::string>{""});
        Press(reason % 2 == 0 ? VK_RETURN : VK_ESCAPE);
        EXPECT_TRUE(OpenPanels().empty());
    }

    pMode->m_pointerEnabled.store(FALSE);
    Start().ShowStartPanels();
    EXPECT_EQ(OpenPanels(), std::vector<uint32_t>{2});
    EXPECT_EQ(Start().m_messageMode, CVtxScreenStart::MessageNotice);
    EXPECT_EQ(Caption(2, 1), "Done");
    EXPECT_EQ(Texts(2), std::vector<std::string>{""});
    EXPECT_TRUE(pMode->m_pointerEnabled.load());
    Start().m_videoMode = nullptr;
}

} // namespace
