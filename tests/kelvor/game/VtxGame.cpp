// The game-state object: construction, a game's start and end, the
// path-search thread's handshake and the small party accessors.
#include "game/CVtxGame.h"

#include "area/CGameArea.h"
#include "object/CGameObject.h"

#include "frame/DkDriveAlias.h"

#include "backend/TestHooks.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/VariableDatabaseWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Holds at most one game-state object and publishes it through the application's m_pVtxGame. A
// test that needs files in place for construction has to write them before it calls MakeGame.
class VtxGameTest : public OverrideFolderTest {
protected:
    // The application's pointer is cleared before the object is destroyed, so it is not left
    // dangling.
    void TearDown() override
    {
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // The explicit reset matters: assigning the result of make_unique alone would construct the
    // new object while the old one still lives. A reference returned by an earlier call is dead
    // after the next one.
    CVtxGame& MakeGame()
    {
        m_game.reset();   // one game-state object at a time
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        return *m_game;
    }
    // "var.var" with two global variables and one special one.
    void WriteVariables()
    {
        // Has to run before MakeGame, because construction already reads this file. GLOBAL entries
        // end up in m_globalVariables, KAPUTZ entries in m_specialVariables.
        fixtures::VariableDatabaseWriter()
            .Add("GLOBAL", "CHAPTER", 1)
            .Add("GLOBAL", "Gold_Found", 7)
            .Add("KAPUTZ", "DREAMS", 2)
            .WriteTo(m_dir / "var.var");
    }
    std::unique_ptr<CVtxGame> m_game;
};

// Counts its deletions.
struct CountedObject : CGameObject {
    explicit CountedObject(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~CountedObject() override { ++*m_pDeleted; }
    // Points at a local of the test body, which is gone before TearDown destroys the game. Each
    // counted object must therefore be deleted while the test is still running.
    int* m_pDeleted;
};

// An object queued for later deletion.
struct DisposableItem : CObject {
    explicit DisposableItem(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~DisposableItem() override { ++*m_pDeleted; }
    int* m_pDeleted;
};

} // namespace

TEST_F(VtxGameTest, ConstructionSetsTheDefaultsFoldersPalettesAndIdsLists)
{
    // One tiny bitmap serves for both files, since the test checks which palettes are found and
    // not their colours.
    const std::string sBitmap = fixtures::BitmapWriter(2, 2, 8).Bytes();
    InstallFiles("bmp", {{"PAL13", sBitmap}, {"MPALETTE", sBitmap}});
    // A leftover from an earlier run, which construction has to remove.
    m_dir.WriteFile("temp/old.tmp", "x");
    CVtxGame& game = MakeGame();

    EXPECT_EQ(game.formation, 1);
    EXPECT_EQ(game.areaPointer, 4);
    EXPECT_EQ(game.targetKind, 255);
    EXPECT_EQ(game.m_gameMode, -1);
    EXPECT_STREQ(static_cast<LPCSTR>(game.m_temporaryFolder), ".\\temp\\");
    EXPECT_STREQ(static_cast<LPCSTR>(game.m_charactersFolder), ".\\characters\\");
    EXPECT_STREQ(static_cast<LPCSTR>(game.m_singlePlayerSaveFolder), ".\\save\\");
    EXPECT_STREQ(static_cast<LPCSTR>(game.m_multiplayerSaveFolder), ".\\mpsave\\");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "temp/old.tmp"));

    CDimm& dimm = m_app->m_dimm;
    // Only the relative order of these four folders is fixed here, not their absolute indexes, so
    // another folder may be indexed between them.
    const int nScripts = dimm.GetIndexedFolderIndex(".\\scripts\\");
    const int nSounds = dimm.GetIndexedFolderIndex(".\\sounds\\");
    const int nPortraits = dimm.GetIndexedFolderIndex(".\\portraits\\");
    const int nCharacters = dimm.GetIndexedFolderIndex(".\\characters\\");
    EXPECT_NE(nCharacters, CDimm::NoFolder);
    EXPECT_LT(nScripts, nSounds);
    EXPECT_LT(nSounds, nPortraits);
    EXPECT_LT(nPortraits, nCharacters);

    // Range 12 has no bitmap of its own and falls back to the master palette, with no companion.
    // Range 13 has PAL13, the one bitmap counted in m_paletteBitmaps, and gets a companion too.
    EXPECT_EQ(game.GetColorRangeSource(12, 0), &game.m_masterPalette);
    EXPECT_EQ(game.GetColorRangeSource(12, 1), nullptr);   // PAL12 is absent
    EXPECT_EQ(game.m_paletteBitmaps.m_count, 1);
    ASSERT_NE(game.GetColorRangeSource(13, 0), nullptr);
    EXPECT_NE(game.GetColorRangeSource(13, 1), nullptr);   // its companion, untested

    EXPECT_EQ(game.m_idsCache.m_entries.GetCount(), CVtxGame::kIdsPreloadCount);
}

TEST_F(VtxGameTest, InitGameStartsAGameAndReadsTheDefaultVariablesOfBothScopes)
{
    WriteVariables();
    CVtxGame& game = MakeGame();
    // InitGame has not run yet, so these values come from construction alone.
    EXPECT_EQ(game.GetCurrentChapter(), 1);
    ASSERT_NE(game.m_specialVariables.FindVariable("DREAMS"), nullptr);

    // Changes that InitGame undoes or keeps.
    CGameVariable cLocal;
    cLocal.SetName("LOCAL");
    // The same variable goes into three tables to tell them apart: InitGame empties the global and
    // object-name tables of it and leaves the special table's copy alone.
    game.m_globalVariables.AddVariable(cLocal);
    game.m_objectNameTable.AddVariable(cLocal);
    game.m_specialVariables.AddVariable(cLocal);
    // All permissions are taken away first, so the ones found set below can only have been given
    // by InitGame.
    game.m_permissions.SetAllPermissions(0);

    // The flag picks the kind of start: with 1 the game mode becomes 322 and cut-scene mode is on,
    // with 0 they are -1 and 0, as the second start at the end shows.
    game.m_newGameFlag = 1;
    game.InitGame();
    // One past 31500, the time of day at which the clock's tick gives day to the area.
    EXPECT_EQ(game.m_clock.m_gameTime, 31501u);
    EXPECT_EQ(game.m_gameMode, 322);
    EXPECT_EQ(game.cutSceneMode, 1);
    EXPECT_EQ(game.m_gameInProgress.load(), 1);
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n)
        EXPECT_EQ(game.m_permissions.GetPermission(n), 1) << n;
    EXPECT_EQ(game.m_globalVariables.FindVariable("LOCAL"), nullptr);
    EXPECT_EQ(game.m_objectNameTable.FindVariable("LOCAL"), nullptr);
    EXPECT_NE(game.m_specialVariables.FindVariable("LOCAL"), nullptr);
    // Read again from the file, and found in lower case although it was written as Gold_Found.
    EXPECT_EQ(game.m_globalVariables.FindVariable("gold_found")->m_intValue, 7);
    EXPECT_NE(game.m_specialVariables.FindVariable("DREAMS"), nullptr);

    // The first game must be ended before the same object starts another. Neither a progress
    // display nor a nested flow is asked for.
    game.DestroyGame(FALSE, FALSE);
    game.m_newGameFlag = 0;
    game.InitGame();
    EXPECT_EQ(game.m_gameMode, -1);
    EXPECT_EQ(game.cutSceneMode, 0);
}

TEST_F(VtxGameTest, TheChapterIsSetOnlyInAnExistingChapterVariable)
{
    CVtxGame& game = MakeGame();
    // Removes any CHAPTER that construction may have brought in, so the setter meets a table
    // without it. A missing chapter then reads as 0.
    game.GetVariables()->Clear();
    game.SetCurrentChapter(4);
    EXPECT_EQ(game.GetVariables()->FindVariable("CHAPTER"), nullptr);   // never created
    EXPECT_EQ(game.GetCurrentChapter(), 0);
    CGameVariable chapter;
    chapter.SetName("CHAPTER");
    chapter.m_intValue = 1;
    ASSERT_TRUE(game.GetVariables()->AddVariable(chapter));
    game.SetCurrentChapter(4);
    EXPECT_EQ(game.GetCurrentChapter(), 4);
}

TEST_F(VtxGameTest, DestroyGameWithoutAGameStillClearsTheRegistryAndTheTemporaryFolder)
{
    CVtxGame& game = MakeGame();
    int nDeleted = 0;
    int32_t nId = -1;
    // Add returns 0 on success and writes the new id through its first argument. The registry now
    // holds the object, and ending the game deletes it.
    ASSERT_EQ(game.m_objectRegistry.Add(&nId, new CountedObject(&nDeleted), INFINITE), 0);
    m_dir.WriteFile("temp/left.tmp", "x");

    game.DestroyGame(FALSE, FALSE);
    EXPECT_EQ(nDeleted, 1);
    EXPECT_EQ(game.m_objectRegistry.m_checkCounter, 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "temp/left.tmp"));
    EXPECT_EQ(game.m_destroyingFlag, 0);

    // A party member is unregistered and deleted, its slot emptied.
    ASSERT_EQ(game.m_objectRegistry.Add(&nId, new CountedObject(&nDeleted), INFINITE), 0);
    // The id stands in a fixed slot, in the party list and in the registry at once, yet the object
    // must be deleted once: the count goes from 1 to 2, not 3.
    game.m_fixedCharacterSlots[0] = nId;
    game.m_partyIds[0] = nId;
    game.m_partyCount = 1;
    // The area belongs to the game state from here on. DestroyGame deletes it and empties the
    // slot, so the test must not delete it.
    game.m_areaSlots[3] = new CGameArea(3);
    game.DestroyGame(FALSE, FALSE);
    EXPECT_EQ(nDeleted, 2);
    EXPECT_EQ(game.m_fixedCharacterSlots[0], -1);
    EXPECT_EQ(game.m_partyCount, 0);
    EXPECT_EQ(game.m_areaSlots[3], nullptr);
}

TEST_F(VtxGameTest, ThePathSearchThreadIsStoppedAndJoinedOnlyWhenItWasStarted)
{
    MakeGame();
    // The semaphore exists from construction on, so its presence does not tell whether the thread
    // runs.
    ASSERT_NE(m_game->pathSearchSemaphore.load(), nullptr);
    m_game.reset();   // never started: nothing to wait for
    m_app->m_pVtxGame = nullptr;

    CVtxGame& game = MakeGame();
    ASSERT_TRUE(game.StartPathSearchThread());
    EXPECT_TRUE(game.IsPathSearchThreadStarted());
    // Reports success as well, so callers may ask for the thread without checking first whether it
    // is running.
    EXPECT_TRUE(game.StartPathSearchThread());   // a second start does nothing
    m_game.reset();                                // stops and joins
}

// An area loaded while no game runs goes with the game-state object (the
// leak checker reports it otherwise).
TEST_F(VtxGameTest, AnAreaLoadedWithoutAGameIsFreedWithTheGameState)
{
    CVtxGame& game = MakeGame();
    // Fixes the precondition: with no game in progress, the destructor itself has to free the
    // loaded area.
    ASSERT_FALSE(game.m_gameInProgress.load());
    game.m_areaSlots[2] = new CGameArea(2);
    m_game.reset();
    m_app->m_pVtxGame = nullptr;
}

TEST_F(VtxGameTest, PartyAccessorsCheckTheirIndexes)
{
    CVtxGame& game = MakeGame();
    game.m_partyIds[0] = 10;
    game.m_partyIds[1] = 11;
    game.m_partyIds[2] = 12;
    game.m_partyIds[3] = 13;   // beyond the count
    game.m_partyCount = 3;
    EXPECT_EQ(game.GetCharacterId(2), 12);
    // The first index past the count, the first below zero and the lowest 16-bit value.
    for (int16_t n : {3, -1, -32768})
        EXPECT_EQ(game.GetCharacterId(n), -1) << n;
    EXPECT_EQ(game.GetCharacterIndex(11), 1);
    EXPECT_EQ(game.GetCharacterIndex(13), -1);
    // -1 is also the answer for "nobody", so searching for it must not match an unused entry.
    EXPECT_EQ(game.GetCharacterIndex(-1), -1);
    EXPECT_EQ(game.GetCharacterSlotOfId(-1), -1);

    EXPECT_TRUE(game.SetCharacterSlot(2, 40));
    EXPECT_FALSE(game.SetCharacterSlot(2, 41));   // not empty
    EXPECT_EQ(game.GetCharacterSlot(2), 40);
    EXPECT_EQ(game.GetCharacterSlotOfId(40), 2);
    // Out-of-range indexes give -1 here, whereas GetCharacterSlot ends the process for the same
    // index 6.
    EXPECT_EQ(game.GetFixedCharacterId(6), -1);
    EXPECT_EQ(game.GetFixedCharacterId(-1), -1);

    struct Case {
        int16_t value;
        BOOL clamp;
        int16_t stored;
    };
    // Reputation is stored times ten, and clamping holds the value to 1 through 20 before that: 25
    // becomes 20 and is stored as 200, and 0 becomes 1 and is stored as 10. Unclamped, 25 gives
    // 250 and -1 gives -10.
    for (const Case& c : {Case{25, 1, 200}, Case{0, 1, 10}, Case{25, 0, 250}, Case{-1, 0, -10}}) {
        game.SetReputation(c.value, c.clamp);
        EXPECT_EQ(game.m_reputation, c.stored) << c.value;
    }

    game.DestroyDisposableItems();   // empty: nothing to take
    int nDeleted = 0;
    // The list takes ownership: DestroyDisposableItems deletes both items and leaves the list
    // empty.
    game.AddDisposableItem(new DisposableItem(&nDeleted));
    game.AddDisposableItem(new DisposableItem(&nDeleted));
    game.DestroyDisposableItems();
    EXPECT_EQ(nDeleted, 2);
    EXPECT_TRUE(game.m_disposableItems.IsEmpty());
}

TEST_F(VtxGameTest, AdvanceProgressWithRestartRedrawsAndBroadcastsAtOnce)
{
    CVtxGame& game = MakeGame();
    // An active session is what gives the progress message someone to go to.
    m_app->m_network.m_sessionActive = TRUE;
    // The three flags start at 0, so the values of 1 found afterwards were set by the call. No
    // drawing step runs here to clear them again.
    m_app->m_frameDue.store(0);
    m_app->m_dimm.m_stop.store(0);
    m_app->m_dimm.m_busy.store(0);
    game.AdvanceProgress(100, TRUE);
    EXPECT_EQ(m_app->m_frameDue.load(), 1);
    // The resource service keeps out of the redraw.
    EXPECT_EQ(m_app->m_dimm.m_stop.load(), 1);
    EXPECT_EQ(m_app->m_dimm.m_busy.load(), 1);
    EXPECT_EQ(m_app->GetMessageLayer()->m_nProgressSends, 1);
    EXPECT_EQ(m_app->m_progressStatus.m_progress, 100u);
    m_app->m_network.m_sessionActive = FALSE;
}

// Time is held and every sleep is the main thread's draw step: it notes what
// the display showed and clears the frame-due and in-draw flags.
class VtxGameEndDisplayTest : public VtxGameTest {
protected:
    // What the progress status held at the moment of one sleep. The member complete is a copy of
    // the status's m_byte2.
    struct SleepSeen {
        DWORD ms;
        BYTE showing;
        DWORD progress;
        DWORD total;
        BYTE complete;
    };
    // The clock moves only by the length of each sleep, so the waits run at once and repeat
    // exactly. The engine counts as active because the game's end waits for frames only then.
    void SetUp() override
    {
        testhooks::SetClock(1000000);
        testhooks::SetSleepHook([this](DWORD ms) {
            const CProgressStatus& cStatus = m_app->m_progressStatus;
            // The status is noted before the flags are cleared, so the record shows what the
            // awaited frame would have drawn.
            m_sleeps.push_back({ms, cStatus.m_showing, cStatus.m_progress, cStatus.m_total, cStatus.m_byte2});
            testhooks::AdvanceClock(ms);
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
        m_app->m_engineActive.store(1);
    }
    // The hook captures this fixture and records into it, so it is removed, and the clock
    // released, before the game is destroyed.
    void TearDown() override
    {
        testhooks::SetSleepHook(nullptr);
        testhooks::ReleaseClock();
        VtxGameTest::TearDown();
    }
    // The length tells the waits apart: 25 ms sleeps belong to the wait before opening and to the
    // steps' redraws, 50 ms sleeps to the wait before closing.
    int CountSleeps(DWORD ms) const
    {
        int n = 0;
        for (const SleepSeen& s : m_sleeps)
            n += s.ms == ms ? 1 : 0;
        return n;
    }
    std::vector<SleepSeen> m_sleeps;
};

// The game's end opens its own display once no frame is pending, steps it
// seven times, and closes it once a frame has shown it complete.
TEST_F(VtxGameEndDisplayTest, TheOwnDisplayWaitsForTheFrameOnBothEnds)
{
    struct Case {
        const char* what;
        LONG frameDue;
        LONG inDraw;
    };
    // Each flag is set alone, so a wait that looked at only one of them would fail one of the
    // cases.
    for (const Case& c : {Case{"a frame due", 1, 0}, Case{"a frame in drawing", 0, 1}}) {
        CVtxGame& game = MakeGame();
        m_sleeps.clear();
        m_app->m_frameDue.store(c.frameDue);
        m_app->m_inDraw.store(c.inDraw);

        game.DestroyGame(TRUE, FALSE);

        // Asserted rather than expected, because front() and back() below need a list that is not
        // empty.
        ASSERT_GE(m_sleeps.size(), 3u) << c.what;
        EXPECT_EQ(m_sleeps.front().ms, 25u) << c.what;
        EXPECT_EQ(m_sleeps.front().showing, 0) << c.what;   // waited before opening
        const SleepSeen& last = m_sleeps.back();
        EXPECT_EQ(last.ms, 50u) << c.what;
        EXPECT_EQ(last.showing, 1) << c.what;
        // Seven steps of 714285 make 4999995, five short of the total, so the full value seen here
        // must be set when the display completes and does not come from the steps alone.
        EXPECT_EQ(last.total, 5000000u) << c.what;
        EXPECT_EQ(last.progress, 5000000u) << c.what;
        EXPECT_EQ(last.complete, 1) << c.what;
        // One sleep is enough, since the hook clears both flags during it.
        EXPECT_EQ(CountSleeps(50), 1) << c.what;
        EXPECT_EQ(m_app->m_progressStatus.m_showing, 0) << c.what;
    }
}

TEST_F(VtxGameEndDisplayTest, WithoutItsOwnDisplayTheEndOnlyStepsOrDoesNothing)
{
    struct Case {
        const char* what;
        BOOL showProgress;
        BOOL nested;
        // Progress the call must add to the outer display: seven steps of 714285, or 4999995, when
        // nested, and nothing otherwise. Nesting alone decides it; the second case steps although
        // showProgress is FALSE.
        DWORD added;
    };
    const Case cases[] = {
        {"nested in a flow that shows progress", TRUE, TRUE, 7 * 714285},
        {"nested without progress", FALSE, TRUE, 7 * 714285},
        {"no progress", FALSE, FALSE, 0},
    };
    for (const Case& c : cases) {
        CVtxGame& game = MakeGame();
        m_sleeps.clear();
        CProgressStatus& cStatus = m_app->m_progressStatus;
        // Stands for a display that an outer flow has already opened. The call may add to its
        // progress, here from 100 to 5000095, but must neither change its total nor close it.
        cStatus.m_showing = 1;
        cStatus.m_progress = 100;
        cStatus.m_total = 50000000;
        m_app->m_frameDue.store(1);

        game.DestroyGame(c.showProgress, c.nested);

        EXPECT_EQ(cStatus.m_progress, 100 + c.added) << c.what;
        EXPECT_EQ(cStatus.m_total, 50000000u) << c.what;
        EXPECT_EQ(cStatus.m_showing, 1) << c.what;
        EXPECT_EQ(CountSleeps(50), 0) << c.what;
        for (const SleepSeen& s : m_sleeps)
            EXPECT_EQ(s.ms, 25u) << c.what;   // the steps' redraws only
        // The next case needs a fresh status, and the showing flag is cleared by hand along with
        // the reset.
        cStatus.Reset();
        cStatus.m_showing = 0;
    }
}

// A frame that drives no screen, or that is shutting down, draws no more
// frames: the end does not wait for one.
TEST_F(VtxGameEndDisplayTest, NoFrameIsAwaitedFromAFrameThatDrawsNone)
{
    struct Case {
        const char* what;
        LONG engineActive;
        LONG shuttingDown;
    };
    // Either condition alone has to be enough to skip the waits, so each case sets up just one.
    for (const Case& c : {Case{"no screen driven", 0, 0}, Case{"shutting down", 1, 1}}) {
        CVtxGame& game = MakeGame();
        // Replaces the fixture's hook with one that leaves m_frameDue set, as when nobody draws.
        // The clock still advances, so a wait with a time limit can run out. The last three fields
        // are not checked here and stay 0.
        testhooks::SetSleepHook([this](DWORD ms) {
            m_sleeps.push_back({ms, m_app->m_progressStatus.m_showing, 0, 0, 0});
            testhooks::AdvanceClock(ms);   // the flags stay set
        });
        m_sleeps.clear();
        m_app->m_engineActive.store(c.engineActive);
        m_app->m_shuttingDown.store(c.shuttingDown);
        m_app->m_frameDue.store(1);

        game.DestroyGame(TRUE, FALSE);

        EXPECT_EQ(CountSleeps(50), 0) << c.what;
        for (const SleepSeen& s : m_sleeps)
            EXPECT_EQ(s.showing, 1) << c.what;   // none before the display opened
        // The display is closed even though no frame has shown it complete.
        EXPECT_EQ(m_app->m_progressStatus.m_showing, 0) << c.what;
        // Put back so that neither the next case nor TearDown runs with the application shutting
        // down.
        m_app->m_shuttingDown.store(0);
    }
}

TEST_F(VtxGameTest, BadCharacterSlotsAndNullDisposableItemsAreFatal)
{
    CVtxGame& game = MakeGame();
    // The statement runs in a child process that is expected to end with code 3, so the game
    // object in this process stays usable for the next check.
    EXPECT_EXIT(game.GetCharacterSlot(6), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(game.SetCharacterSlot(-1, 5), ::testing::ExitedWithCode(3), "");
    // Queuing and destroying run as one statement, so the test does not depend on which of the two
    // calls rejects the null item.
    EXPECT_EXIT(
        {
            game.AddDisposableItem(nullptr);
            game.DestroyDisposableItems();
        },
        ::testing::ExitedWithCode(3), "");
}

// A cached archive copy shorter than CACHVALD's size for it (or the table's
// default) is dropped; longer copies and other files stay.
TEST_F(VtxGameTest, ValidateArchiveCacheDropsCopiesShorterThanTheTableSays)
{
    // Maps the hd0: drive alias to the test's folder, in Windows form with a closing backslash.
    const std::string sAlias = "hd0:=" + fixtures::WindowsPathOf(m_dir.Path()) + "\\";
    ASSERT_TRUE(m_app->m_driveAliasList.Add(new CDriveAlias(sAlias.c_str())));
    // The writer's argument 6 is the table's default. Only AREA has a row, so CITY and TOWN are
    // measured against 6.
    m_dir.WriteFile("override/CACHVALD.2da",
                    fixtures::TwoDaWriter("6").Columns({"NAME", "SIZE"}).Row("0", {"AREA", "100"}).Text());
    // The sizes in the key file are not the ones that count: TOWN is listed with 10, and its
    // 6-byte copy still stays because the table's default is 6.
    m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                      .AddArchive("data\\AREA.bif", 100, fixtures::KeyFileWriter::OnDisc(1))
                                      .AddArchive("data\\CITY.bif", 10, fixtures::KeyFileWriter::OnDisc(1))
                                      .AddArchive("data\\TOWN.bif", 10, fixtures::KeyFileWriter::OnDisc(1))
                                      .Bytes());
    CDimm& dimm = m_app->m_dimm;
    // The override folder is indexed before the check runs, so that CACHVALD can be found as a
    // resource.
    ASSERT_TRUE(dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(dimm.LoadKeyTable(".\\Dravek.key"));
    m_dir.WriteFile("cache/data/AREA.bif", std::string(99, 'a'));   // below its row's 100
    m_dir.WriteFile("cache/data/CITY.bif", std::string(5, 'c'));    // below the default 6
    m_dir.WriteFile("cache/data/TOWN.bif", std::string(6, 't'));
    m_dir.WriteFile("cache/data/notes.txt", "x");
    // Runs after the copies are written, because it takes in what lies in the cache folder. The
    // count of 3 shows that notes.txt is not taken for an archive.
    ASSERT_TRUE(dimm.m_discCache.Init(CString()));
    ASSERT_EQ(dimm.m_discCache.GetEntryCount(), 3u);

    MakeGame().ValidateArchiveCache();
    EXPECT_FALSE(std::filesystem::exists(m_dir / "cache/data/AREA.bif"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "cache/data/CITY.bif"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "cache/data/TOWN.bif"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "cache/data/notes.txt"));
    // A dropped copy has to leave the cache's own list as well as the disk; only TOWN remains.
    EXPECT_EQ(dimm.m_discCache.GetEntryCount(), 1u);
}
