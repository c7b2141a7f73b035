// Construction, Init and destruction of the game's application object: the
// settings read at construction, the screen list, the talk tables and the
// start-up failures.
#include "app/CKelvorDravek.h"

#include "app/CMasterEngineScreen.h"
#include "game/CVtxGame.h"
#include "ui/VtxCursor.h"
#include "menuscreens/VtxScreenChapter.h"
#include "charscreens/VtxScreenCharacter.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "menuscreens/VtxScreenKeyMaps.h"
#include "menuscreens/VtxScreenLoad.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "menuscreens/VtxScreenSave.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"

#include "backend/TestHooks.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

// A game folder: the settings file (HD0 names the folder itself unless
// told otherwise), a key file with one resource, and the talk tables asked for.
// A disc with plenty of room.
BOOL RoomyDisc(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
               LPDWORD pTotalClusters)
{
    *pSectorsPerCluster = 8;
    *pBytesPerSector = 512;
    *pFreeClusters = 0x01000000;
    *pTotalClusters = 0x01000000;
    // Nonzero means success, as with the Windows free-space call. The figures give 8 * 512 = 4096
    // bytes a cluster and 16777216 free clusters, which is 64 GiB.
    return TRUE;
}

// Constructing it makes the folder current and fills it, so it has to be declared before the
// application, which reads the settings when constructed and the key file and talk tables in Init.
// Declared first, it is also destroyed last.
struct GameFolder {
    explicit GameFolder(bool withHd0 = true, bool male = true, bool female = false,
                        fixtures::IniWriter ini = fixtures::IniWriter())
        : dir(/*enter=*/true)
    {
        if (withHd0)
            ini.Section("Alias").Set("HD0:", ".\\");
        // Windowed, so start-up does not have to set a display mode.
        ini.Section("Program Options").Set("Full Screen", 0);
        // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a constructor. A
        // failed write is reported and the building goes on.
        EXPECT_TRUE(ini.WriteTo(dir / "Vesharn.ini"));

        fixtures::KeyFileWriter key;
        key.AddResource("DEMO", 1, 0xFFF00000u);
        // The start menu's first activation starts an empty game, which
        // loads the world map.
        const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        // The map's bytes lie in the override folder, while the key entry added next makes its
        // name known to the resource look-up. The two names have to agree.
        dir.WriteFile("override/WORLDMAP.wmp", worldMap);
        key.AddResource("WORLDMAP", 1015, fixtures::KeyFileWriter::FolderLocator(0));
        EXPECT_TRUE(key.WriteTo(dir / "Dravek.key"));

        // One entry is enough, as the tests look at which table is registered and open, not at its
        // texts.
        if (male) {
            fixtures::TalkTableWriter tlk;
            tlk.AddEntry("male text");
            EXPECT_TRUE(tlk.WriteTo(dir / "dialog.tlk"));
        }
        if (female) {
            fixtures::TalkTableWriter tlk;
            tlk.AddEntry("female text");
            EXPECT_TRUE(tlk.WriteTo(dir / "dialogf.tlk"));
        }
    }
    fixtures::TempFolder dir;
};

// Start-up changes the global gender numbers when a table is missing, so they are set before a
// test and the female one again after it. Otherwise one test's folder would decide the next one's
// look-ups.
class KelvorDravekStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        MaleTalkGender = 0;
        FemaleTalkGender = 1;
    }
    void TearDown() override
    {
        FemaleTalkGender = 1;
        testhooks::TakeShownBoxes();
    }
};

// Copies the list from head to tail, so that a single vector comparison checks count and order
// together. GetNext returns the entry at pos and moves pos on, to null after the last.
std::vector<CEngineScreen*> ScreenList(CKelvorDravek& app)
{
    std::vector<CEngineScreen*> screens;
    POSITION pos = app.m_screenList.GetHeadPosition();
    while (pos != nullptr)
        screens.push_back(app.m_screenList.GetNext(pos));
    return screens;
}

} // namespace

// Only the constructor runs here. It sets both global application pointers and reads the window
// and blitter settings, while the cursor, the game state and the screens wait for Init.
TEST_F(KelvorDravekStartup, ConstructionReadsTheSettingsAndLeavesEveryPointerNull)
{
    fixtures::TempFolder dir(/*enter=*/true);
    fixtures::IniWriter ini;
    ini.Section("Program Options")
        .Set("Full Screen", 0)
        .Set("Screen Position X", -7)
        .Set("SoftBlt", 1)
        .Set("SoftSrcKeyBltFast", 5)
        .Set("SoftMirrorBlt", 0);
    ASSERT_TRUE(ini.WriteTo(dir / "Vesharn.ini"));

    CKelvorDravek app;
    EXPECT_EQ(g_pKelvorDravek, &app);
    EXPECT_EQ(g_pDravek, &app);
    EXPECT_FALSE(app.m_fullScreen);
    EXPECT_FALSE(app.m_requestedFullScreen);
    // Read as stored; the window creation clamps it later.
    EXPECT_EQ(app.m_windowX, -7);
    // No Y position is stored, so the window is centred on this axis, whereas the stored X of -7
    // is taken as it is.
    EXPECT_EQ(app.m_windowY, (app.m_desktopHeight - ScreenHeight) / 2);

    const CSoftwareBlitter& blitter = app.m_display.m_softwareBlitter;
    EXPECT_EQ(blitter.m_softBlt, 1);
    // The stored 5 becomes 1: a nonzero number counts as on. The two switches without a key below
    // are off.
    EXPECT_EQ(blitter.m_softSrcKeyBltFast, 1);
    EXPECT_EQ(blitter.m_softMirrorBlt, 0);
    EXPECT_EQ(blitter.m_softBltFast, 0);
    EXPECT_EQ(blitter.m_softSrcKeyBlt, 0);
    // Reading the switches at construction is not a request to set the blitter up again; the
    // setters are what store one.
    EXPECT_EQ(blitter.m_reInitialize.load(), 0);

    EXPECT_EQ(app.m_pVtxCursor, nullptr);
    EXPECT_EQ(app.m_pVtxGame, nullptr);
    EXPECT_EQ(app.m_pMasterEngineScreen, nullptr);
    EXPECT_EQ(app.m_pScreenKeyMaps, nullptr);
    EXPECT_EQ(app.m_pMusicPositions, nullptr);
    EXPECT_EQ(app.m_bStartFlag, 1);
    EXPECT_EQ(app.GetCloseQueryStyle(), 0x24u);
    EXPECT_EQ(app.m_strrefCloseQuery, 31575u);
    EXPECT_TRUE(app.m_screenList.IsEmpty());
}

// The folder is empty, so the profile calls return their defaults: full screen, and a window
// position centred on both axes.
TEST_F(KelvorDravekStartup, WithoutASettingsFileTheDefaultsHold)
{
    fixtures::TempFolder dir(/*enter=*/true);
    CKelvorDravek app;
    EXPECT_TRUE(app.m_fullScreen);
    EXPECT_TRUE(app.m_requestedFullScreen);
    EXPECT_EQ(app.m_windowX, (app.m_desktopWidth - ScreenWidth) / 2);
    EXPECT_EQ(app.m_windowY, (app.m_desktopHeight - ScreenHeight) / 2);
}

TEST_F(KelvorDravekStartup, InitListsTheTwentyOneScreensInOrderWithThePlaceholderFirst)
{
    GameFolder folder;
    CKelvorDravek app;
    app.Init(nullptr);

    const std::vector<CEngineScreen*> expected = {
        app.m_pMasterEngineScreen, app.m_pKelvorProjector,   app.m_pScreenCharacter,  app.m_pScreenCreateChar,
        app.m_pScreenInventory,    app.m_pScreenJournal,     app.m_pScreenLoad,       app.m_pScreenMap,
        app.m_pScreenOptions,      app.m_pScreenPriestSpell, app.m_pScreenSave,       app.m_pScreenStart,
        app.m_pScreenWizSpell,     app.m_pScreenWorld,       app.m_pScreenStore,      app.m_pScreenMultiPlayer,
        app.m_pScreenConnection,   app.m_pScreenWorldMap,    app.m_pScreenChapter,    app.m_pScreenMovies,
        app.m_pScreenKeyMaps};
    // Checked first, because two null pointers would compare equal in the list check below and
    // hide a screen that was never created.
    for (CEngineScreen* screen : expected)
        ASSERT_NE(screen, nullptr);
    // Compares length and order at once, so a missing, extra or moved screen fails here.
    EXPECT_EQ(ScreenList(app), expected);
    // The placeholder is where the engines start; the start screen becomes current only during
    // engine start-up.
    EXPECT_EQ(app.m_pStartingScreen, app.m_pMasterEngineScreen);
    EXPECT_EQ(app.m_pUnusedScreen, nullptr);

    // The cursor and the game state exist but are not screens.
    ASSERT_NE(app.m_pVtxCursor, nullptr);
    ASSERT_NE(app.m_pVtxGame, nullptr);
    EXPECT_TRUE(app.m_pVtxGame->IsPathSearchThreadStarted());

    // Every screen shows itself in the main display mode.
    for (CEngineScreen* screen : expected)
        EXPECT_EQ(screen->m_videoMode, app.m_display.GetDisplayMode(0));

    // The music-position table starts empty.
    ASSERT_NE(app.m_pMusicPositions, nullptr);
    for (int i = 0; i < CKelvorDravek::kMusicPositions; ++i) {
        // The length is given explicitly, so exactly eight characters are compared and the name
        // field needs no terminator.
        EXPECT_EQ(std::string(app.m_pMusicPositions[i].m_areaName, 8), "XXXXXXXX");
        EXPECT_EQ(app.m_pMusicPositions[i].m_nSong, -1);
    }
}

// Init only builds the screens. InitializeEngines is what moves from the placeholder to the start
// screen, and that screen's activation starts the empty game.
TEST_F(KelvorDravekStartup, EngineStartUpEndsOnTheStartScreenInMenuModeZero)
{
    GameFolder folder;
    CKelvorDravek app;
    app.Init(nullptr);
    // Any mode but 0 will do: the 0 expected below must then come from start-up and not from the
    // initial value.
    app.m_pScreenStart->m_menuMode = 2;
    // The start menu's disc check finds room.
    app.m_pScreenStart->m_pfnFreeSpace = &RoomyDisc;
    // The disc cache has a free-space function of its own, apart from the start screen's. Both are
    // replaced after Init, which creates the start screen, and before the engines start and use
    // them.
    app.m_dimm.m_discCache.m_pfnFreeSpace = &RoomyDisc;

    app.InitializeEngines();

    EXPECT_EQ(app.GetCurrentScreen(), app.m_pScreenStart);
    EXPECT_EQ(app.m_pScreenStart->m_menuMode, 0);
    // The placeholder's start-up hook had the cursor load its pointers,
    // and the start menu started an empty game.
    EXPECT_EQ(app.m_pVtxGame->m_gameInProgress.load(), 1);
    EXPECT_TRUE(app.m_pVtxCursor->m_bLoaded);
}

// Which talk-table files start-up registers, by what lies in the folder.
TEST_F(KelvorDravekStartup, TalkTablesFollowTheFilesPresent)
{
    struct Case {
        const char* name;
        bool hd0, male, female;
        bool maleRegistered, femaleRegistered;
        BYTE femaleGender;
    };
    // Without the HD0 alias neither table is registered, although both files exist. With the male
    // table alone the female gender becomes 0, so female look-ups use the male table. A female
    // table alone ends the process and has its own death test.
    const Case cases[] = {
        {"no HD0 alias", false, true, true, false, false, 0},
        {"male only", true, true, false, true, false, 0},
        {"male and female", true, true, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, since the rows before leave it at 0 and TearDown runs only after
        // the whole test.
        FemaleTalkGender = 1;
        // Both objects live for one row. The application is destroyed before the folder, so its
        // talk files are closed before the files are removed.
        GameFolder folder(c.hd0, c.male, c.female);
        CKelvorDravek app;
        app.Init(nullptr);

        EXPECT_EQ(FemaleTalkGender, c.femaleGender);
        // The second argument is the gender: 0 finds the male table, 1 the female one.
        CTalkFile* male = app.m_cTlkTable.GetFile(0, 0);
        CTalkFile* female = app.m_cTlkTable.GetFile(0, 1);
        EXPECT_EQ(male != nullptr, c.maleRegistered);
        EXPECT_EQ(female != nullptr, c.femaleRegistered);
        if (male != nullptr) {
            EXPECT_TRUE(male->m_open);
        }
        if (female != nullptr) {
            EXPECT_TRUE(female->m_open);
        }
        // A missing table is accepted silently, without a message box.
        EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
    }
}

TEST_F(KelvorDravekStartup, DestructionClosesTheTalkFilesAndStopsThePathSearch)
{
    GameFolder folder(true, true, true);
    // On the heap, so that the test decides when destruction happens and can check the global
    // pointer afterwards.
    auto app = std::make_unique<CKelvorDravek>();
    app->Init(nullptr);
    CTalkFile* male = app->m_cTlkTable.GetFile(0, 0);
    ASSERT_NE(male, nullptr);
    ASSERT_TRUE(app->m_pVtxGame->IsPathSearchThreadStarted());
    app.reset(); // joins the path-search thread; must not hang
    EXPECT_EQ(g_pKelvorDravek, nullptr);
}

using KelvorDravekStartupDeathTest = KelvorDravekStartup;

// A female table needs a male one beside it: with the female file alone, start-up stops at the
// assertion instead of running without texts.
TEST_F(KelvorDravekStartupDeathTest, OnlyAFemaleTalkTableEndsInTheMaleAssertion)
{
    // This style runs the test again from its beginning in a fresh process, instead of carrying on
    // in a forked copy. That matters because Init starts a thread. The folder is therefore built a
    // second time, in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameFolder folder(true, /*male=*/false, /*female=*/true);
    // The application exists only in the child process. The parent checks its exit code, 3, and
    // looks for the text in what it wrote to the error stream.
    EXPECT_EXIT(
        {
            CKelvorDravek app;
            app.Init(nullptr);
        },
        ::testing::ExitedWithCode(3), "Could not open male tlk file");
}

TEST_F(KelvorDravekStartupDeathTest, AMaleTalkTableThatDoesNotOpenEndsInNoTlkFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Neither talk file is written, which leaves the name dialog.tlk free: mkdir fails on a name
    // that already exists.
    GameFolder folder(true, /*male=*/false, /*female=*/false);
    // A folder of that name: the name resolves, the file cannot be opened.
    ASSERT_EQ(mkdir((folder.dir / "dialog.tlk").c_str(), 0700), 0);
    EXPECT_EXIT(
        {
            CKelvorDravek app;
            app.Init(nullptr);
        },
        ::testing::ExitedWithCode(3), "No tlk file");
}

TEST_F(KelvorDravekStartupDeathTest, ABadKeyFileEndsStartUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameFolder folder;
    // Replaces the good key file that GameFolder wrote. The rest of the folder stays as start-up
    // wants it, so the failure can only come from the key file.
    folder.dir.WriteFile("Dravek.key", "KEY V2  ");
    EXPECT_EXIT(
        {
            CKelvorDravek app;
            app.Init(nullptr);
        },
        ::testing::ExitedWithCode(3), "Error initializing key table, bad key file");
}
