// New game, load game and save game: the save folder and its archive, the
// portraits, the free-space refusals, the refused names, the order of the
// save refusals, loading a damaged save, saves that fail late, and a save
// cut short at each of its file steps.
#include "VtxGamePartyTestSupport.h"

#include "kelvor/OverrideFolderTest.h"

#include "gamescreens/VtxScreenStore.h"

#include "backend/TestHooks.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/FileStepChild.h"
#include "fixtures/GameFileWriter.h"
#include "fixtures/SaveArchiveWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "fixtures/CreatureWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The answer the free-space query gives.
struct FreeSpace {
    BOOL ok;
    DWORD sectorsPerCluster;
    DWORD bytesPerSector;
    DWORD freeClusters;
};
FreeSpace g_freeSpace = {TRUE, 8, 512, 1000000};

BOOL QueryFreeSpace(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
                    LPDWORD pClusters)
{
    *pSectorsPerCluster = g_freeSpace.sectorsPerCluster;
    *pBytesPerSector = g_freeSpace.bytesPerSector;
    *pFreeClusters = g_freeSpace.freeClusters;
    *pClusters = g_freeSpace.freeClusters;
    return g_freeSpace.ok;
}

class VtxGameSaveTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        g_freeSpace = {TRUE, 8, 512, 1000000};
        const std::string worldMap = fixtures::WorldMapWriter::OneArea("AR0100");
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap);
        m_dir.WriteFile("override/noportsm.BMP", Bitmap(8, 7));
        InstallFiles("BMP", {{"PORT8", Bitmap(8, 1)}, {"PORT24", Bitmap(24, 2)}, {"PORT16", Bitmap(16, 3)}});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_game->m_pfnFreeSpace = QueryFreeSpace;
        m_portraits = InstallWorldScreen(*m_app);
    }
    void TearDown() override
    {
        testhooks::RefuseNameExchange(false);
        m_app->m_pCurrentScreen.store(nullptr);
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
    }
    // A game state built anew, as at the program's next start.
    void FreshGame()
    {
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_game->m_pfnFreeSpace = QueryFreeSpace;
    }
    static std::string Bitmap(uint16_t nBits, uint32_t nColour)
    {
        fixtures::BitmapWriter writer(4, 4, nBits);
        if (nBits == 8)
            writer.SetPalette({nColour, 0xFFFFFF});
        return writer.Bytes();
    }
    CVtxGame& Game() { return *m_game; }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream file(m_dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return fs::exists(m_dir / name); }
    // The names in a folder, sorted.
    std::vector<std::string> Names(const std::string& folder) const
    {
        std::vector<std::string> names;
        if (fs::exists(m_dir / folder))
            for (const auto& entry : fs::directory_iterator(m_dir / folder))
                names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A game of version v: its party gold (in the game file), a store in the
    // temporary folder (packed into the save's archive) and the flags of the
    // world map's first area (in the world-map file).
    void MakeVersion(int v)
    {
        Game().m_partyGold = 100 * v;
        m_dir.WriteFile("temp/STORE01.STO", "store of version " + std::to_string(v));
        Game().m_worldMap.GetArea(0, 0)->SetFlags(static_cast<uint32_t>(v));
    }
    // The version a load brought back; 0 when its three parts disagree.
    int LoadedVersion()
    {
        const int v = Game().m_partyGold / 100;
        if (ReadFile("temp/STORE01.STO") != "store of version " + std::to_string(v) ||
            Game().m_worldMap.GetArea(0, 0)->GetFlags() != static_cast<uint32_t>(v))
            return 0;
        return v;
    }
    // Copies of the save root and the temporary folder, and their return.
    void TakeSnapshot(const std::string& name)
    {
        fs::remove_all(m_dir / name);
        for (const char* folder : {"save", "temp"}) {
            fs::create_directories(m_dir / (name + "/" + folder));
            fs::copy(m_dir / folder, m_dir / (name + "/" + folder), fs::copy_options::recursive);
        }
    }
    void RestoreSnapshot(const std::string& name)
    {
        for (const char* folder : {"save", "temp"}) {
            fs::remove_all(m_dir / folder);
            fs::create_directories(m_dir / folder);
            fs::copy(m_dir / (name + "/" + folder), m_dir / folder, fs::copy_options::recursive);
        }
    }
    void PrepareSlotForCuts();
    using Files = std::map<std::string, std::string>;
    // The files of the temporary folder (not its folders) and their bytes.
    Files TemporaryFiles() const
    {
        Files files;
        for (const auto& entry : fs::directory_iterator(m_dir / "temp"))
            if (entry.is_regular_file())
                files[entry.path().filename()] = ReadFile("temp/" + entry.path().filename().string());
        return files;
    }
    int SaveInChild(const std::function<void()>& prepare, const Files* pWhole = nullptr,
                    const std::function<void()>& finish = nullptr);
    // Permissions hold only for a user other than root: as root the test
    // folder is handed to "nobody", as whom the child's save then runs.
    static constexpr uid_t kNobody = 65534;
    void HandFolderToNobody()
    {
        if (::geteuid() != 0)
            return;
        ASSERT_EQ(::lchown(m_dir.Path().c_str(), kNobody, kNobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    static void BecomeNobody()
    {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(9);
    }
    void CutSavesShortFromStep(uint64_t nFirst, uint64_t nMissing);
    // A party member in a character slot with its small portrait.
    int32_t AddCharacter(int16_t nSlot, const char* szPortrait)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        CResourceName(szPortrait)
            .CopyTo(pCreature->m_baseStats + (CGameSprite::OFS_SMALL_PORTRAIT - CGameSprite::BASE_STATS_OFFSET));
        Game().m_fixedCharacterSlots[nSlot] = pCreature->GetId();
        Game().m_partyIds[Game().m_partyCount++] = pCreature->GetId();
        return pCreature->GetId();
    }

    std::unique_ptr<CVtxGame> m_game;
    std::vector<PortraitProbe*> m_portraits;
};

TEST_F(VtxGameSaveTest, ANewGameIsNamedDefaultWithTheWorldMapAndReputationMinusTen)
{
    Game().NewGame(FALSE, FALSE);
    EXPECT_EQ(Game().m_currentSaveName, CString("default"));
    EXPECT_EQ(Game().m_reputation, -10);
    EXPECT_EQ(Game().m_startFlag, 1);
    EXPECT_EQ(Game().m_buildingFlag, 0);
    EXPECT_EQ(Game().m_worldMap.GetAreaCount(0), 1u);
}

TEST_F(VtxGameSaveTest, SavingWritesTheFolderItsArchiveAndThePortraits)
{
    Game().NewGame(FALSE, FALSE);
    AddCharacter(0, "PORT8");
    AddCharacter(2, "PORT16");
    AddCharacter(5, "PORT24");
    Game().m_areaSlots[0] = new CGameArea(0);
    Game().m_areaSlots[0]->resourceName = "AR0100";
    Game().m_currentSaveName = "000000001-Quick-Save";
    m_dir.WriteFile("temp/VESHARN.BMP", "picture");
    // A previous save of that name is replaced.
    m_dir.WriteFile("save/000000001-Quick-Save/STALE.ARE", "old");

    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    const std::string save = "save/000000001-Quick-Save/";
    EXPECT_EQ(ReadFile(save + "VESHARN.GAM").substr(0, 8), "GAMEV1.1");
    EXPECT_TRUE(Exists(save + "WORLDMAP.WMP"));
    EXPECT_EQ(ReadFile(save + "VESHARN.SAV").substr(0, 8), "SAV V1.0");
    EXPECT_FALSE(Exists(save + "AR0100.ARE"));   // packed into the archive
    EXPECT_FALSE(Exists(save + "STALE.ARE"));
    EXPECT_EQ(ReadFile(save + "PORTRT0.BMP"), Bitmap(8, 1));
    EXPECT_EQ(ReadFile(save + "PORTRT1.BMP"), Bitmap(8, 7));   // the 16-bit one
    EXPECT_EQ(ReadFile(save + "PORTRT2.BMP"), Bitmap(24, 2));
    EXPECT_FALSE(Exists(save + "PORTRT3.BMP"));
    EXPECT_FALSE(Exists("temp/VESHARN.BMP"));
    EXPECT_FALSE(Exists("temp/PORTRT0.BMP"));
    EXPECT_FALSE(Exists("temp/saving"));
    EXPECT_FALSE(Exists("save/000000001-Quick-Save.old"));
}

// The new save cannot be built late, once its working folder was made (a
// file of the temporary folder cannot be copied: a link to nothing; the first
// working folder's name is taken by a file too): the save answers 0 and the
// previous save is whole.
TEST_F(VtxGameSaveTest, ASaveThatFailsPartWayLeavesThePreviousSave)
{
    Game().NewGame(FALSE, FALSE);
    AddCharacter(0, "PORT8");
    AddCharacter(1, "PORT24");
    Game().m_currentSaveName = "KEEP";
    MakeVersion(1);
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    const std::string before = ReadFile("save/KEEP/VESHARN.GAM");
    MakeVersion(2);
    m_dir.WriteFile("temp/VESHARN.BMP", "picture");
    m_dir.WriteFile("temp/saving", "in the way");
    fs::create_symlink(m_dir / "nowhere", m_dir / "temp/BROKEN.ARE");
    EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 0);
    EXPECT_TRUE(ReadFile("save/KEEP/VESHARN.GAM") == before);
    // The failed save's picture and portraits are not left behind.
    EXPECT_FALSE(Exists("temp/VESHARN.BMP"));
    EXPECT_FALSE(Exists("temp/PORTRT0.BMP"));
    EXPECT_FALSE(Exists("temp/PORTRT1.BMP"));
    EXPECT_TRUE(Exists("save/KEEP/VESHARN.SAV"));
    EXPECT_EQ(Names("save"), std::vector<std::string>{"KEEP"});

    fs::remove(m_dir / "temp/BROKEN.ARE");
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(LoadedVersion(), 1);
}

// An area flagged as never saved stays out of a save that does not ask
// first (the save on travel): only the other area goes into the archive.
TEST_F(VtxGameSaveTest, AnAreaFlaggedNeverSavedIsNotWritten)
{
    Game().NewGame(FALSE, FALSE);
    for (const char* szName : {"AR0100", "AR0200"}) {
        CGameArea* pArea = new CGameArea(0);
        pArea->resourceName = szName;
        Game().m_areaSlots[szName[3] - '1'] = pArea;
    }
    constexpr size_t kFlags = 20 - 8;   // the flag word in the area's header
    Game().m_areaSlots[1]->header[kFlags] = 1;
    Game().m_currentSaveName = "TRAVEL";
    ASSERT_EQ(Game().SaveGame(TRUE, FALSE, FALSE), 1);
    EXPECT_TRUE(Exists("temp/AR0100.ARE"));
    EXPECT_FALSE(Exists("temp/AR0200.ARE"));
    Game().DestroyGame(FALSE, FALSE);
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_TRUE(Exists("temp/AR0100.ARE"));
    EXPECT_FALSE(Exists("temp/AR0200.ARE"));
}

TEST_F(VtxGameSaveTest, TooLittleFreeSpaceRefusesTheSaveAndAsksToClose)
{
    Game().NewGame(FALSE, FALSE);
    Game().m_currentSaveName = "LOWDISK";
    for (const FreeSpace& space : {FreeSpace{TRUE, 1, 4096, 1499}, FreeSpace{TRUE, 64, 4096, 10},
                                   FreeSpace{TRUE, 1, 512, 2000}, FreeSpace{FALSE, 8, 512, 1000000}}) {
        g_freeSpace = space;
        m_app->m_dwCloseQueryStyle = 0;
        EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 0) << space.freeClusters;
        EXPECT_EQ(m_app->m_dwCloseQueryStyle, 0x34u);
        EXPECT_EQ(m_app->m_strrefCloseQuery, 31577u);
        EXPECT_FALSE(Exists("save/LOWDISK"));
    }
}

TEST_F(VtxGameSaveTest, ACharacterThatCannotBeReadEndsTheSaveWithTheLockFree)
{
    Game().NewGame(FALSE, FALSE);
    AddCharacter(0, "PORT8");
    Game().m_fixedCharacterSlots[1] = 0x7FFF0004;
    Game().m_currentSaveName = "BROKEN";
    EXPECT_EQ(Game().SaveGame(TRUE, FALSE, FALSE), 0);
    EXPECT_TRUE(Game().m_drawAndSaveLock.Lock(0));
    Game().m_drawAndSaveLock.Unlock();
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    EXPECT_FALSE(Exists("save/BROKEN"));
}

TEST_F(VtxGameSaveTest, NamesOutsideTheSaveFolderAreRefused)
{
    Game().NewGame(FALSE, FALSE);
    for (const char* szName : {"..\\x", "a\\b", "a/b", "C:x", "..", ""}) {
        if (*szName == '\0')
            continue;
        Game().m_currentSaveName = szName;
        EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 0) << szName;
        EXPECT_FALSE(Game().LoadGame(FALSE, FALSE)) << szName;
    }
    EXPECT_FALSE(Exists("x"));
    EXPECT_FALSE(Exists("save"));
}

TEST_F(VtxGameSaveTest, SaveRefusalsComeInOrder)
{
    DWORD dwReason = 0;
    Game().m_gameMode = CVtxGame::kGameModeDialog;
    EXPECT_FALSE(Game().CanSaveGame(dwReason, TRUE, FALSE));
    EXPECT_EQ(dwReason, 34593u);
    Game().m_gameMode = CVtxGame::kGameModeNormal;

    m_app->m_pScreenWorld->m_cutSceneLeaveTicks = 5;
    EXPECT_FALSE(Game().CanSaveGame(dwReason, FALSE, FALSE));
    EXPECT_EQ(dwReason, 34593u);
    EXPECT_TRUE(Game().CanSaveGame(dwReason, FALSE, TRUE));
    m_app->m_pScreenWorld->m_cutSceneLeaveTicks = 0;

    m_app->m_pScreenWorld->m_resting = 1;
    EXPECT_FALSE(Game().CanSaveGame(dwReason, FALSE, FALSE));
    EXPECT_EQ(dwReason, 34594u);
    m_app->m_pScreenWorld->m_resting = 0;

    m_app->m_pScreenStore = new CVtxScreenStore;
    m_app->m_pCurrentScreen.store(m_app->m_pScreenStore);
    EXPECT_FALSE(Game().CanSaveGame(dwReason, FALSE, FALSE));
    EXPECT_EQ(dwReason, 34596u);
    EXPECT_TRUE(Game().CanSaveGame(dwReason, TRUE, FALSE));
    EXPECT_EQ(dwReason, 0xFFFFFFFFu);
}

TEST_F(VtxGameSaveTest, TheDefaultSaveLoadsFromTheNetworkSavesAndADamagedOneIsRefused)
{
    fixtures::GameFileWriter writer;
    writer.partyGold = 321;
    m_dir.WriteFile("mpsave/default/VESHARN.GAM", writer.Bytes());
    m_dir.WriteFile("mpsave/default/VESHARN.SAV",
                    fixtures::SaveArchiveWriter().AddFile("AR0100.ARE", "AREAV1.0").Bytes());
    Game().m_currentSaveName = "default";
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(Game().m_partyGold, 321);
    EXPECT_TRUE(Exists("temp/AR0100.ARE"));
    EXPECT_EQ(Game().m_gameInProgress.load(), 1);

    m_dir.WriteFile("mpsave/default/VESHARN.GAM", writer.Bytes().substr(0, 300));
    EXPECT_FALSE(Game().LoadGame(TRUE, FALSE));
    EXPECT_EQ(Game().m_gameInProgress.load(), 0);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
}

// Each name of the save root belongs to the player: a save of "X" touches no
// saved game of another name, such as one named "X.old", nor any other file
// there (a read-only one included).
TEST_F(VtxGameSaveTest, ASaveTouchesNoOtherSavedGame)
{
    m_dir.WriteFile("save/X.old/VESHARN.GAM", "the player's");
    m_dir.WriteFile("save/x.OLD/VESHARN.GAM", "the player's too");
    m_dir.WriteFile("save/readme.txt", "notes");
    ASSERT_EQ(::chmod((m_dir / "save/readme.txt").c_str(), 0444), 0);
    Game().NewGame(FALSE, FALSE);
    Game().m_currentSaveName = "X";
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    EXPECT_EQ(ReadFile("save/X.old/VESHARN.GAM"), "the player's");
    EXPECT_EQ(ReadFile("save/x.OLD/VESHARN.GAM"), "the player's too");
    EXPECT_EQ(ReadFile("save/readme.txt"), "notes");
    EXPECT_EQ(Names("save"), (std::vector<std::string>{"X", "X.old", "readme.txt", "x.OLD"}));
}

// A name longer than the file system allows for a folder (with a margin) is
// refused before anything is written.
TEST_F(VtxGameSaveTest, ANameTooLongForAFolderIsRefusedBeforeAnythingIsWritten)
{
    Game().NewGame(FALSE, FALSE);
    for (const size_t nLength : {201u, 252u, 255u, 256u, 300u}) {
        Game().m_currentSaveName = CString(std::string(nLength, 'n').c_str());
        EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 0) << nLength;
        EXPECT_FALSE(Exists("save")) << nLength;
        EXPECT_FALSE(Exists("temp/VESHARN.GAM")) << nLength;
    }
    Game().m_currentSaveName = CString(std::string(200, 'n').c_str());
    EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    EXPECT_TRUE(Game().LoadGame(FALSE, FALSE));
}

// Read-only files in a save folder come along as writable copies: the load,
// the saves after it and the next start all go through.
TEST_F(VtxGameSaveTest, ReadOnlyFilesInASaveFolderStopNothing)
{
    Game().NewGame(FALSE, FALSE);
    Game().m_currentSaveName = "RO";
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    m_dir.WriteFile("save/RO/NOTES.BMP", "notes");
    for (const char* szName : {"save/RO/NOTES.BMP", "save/RO/VESHARN.GAM", "save/RO/VESHARN.SAV"})
        ASSERT_EQ(::chmod((m_dir / szName).c_str(), 0444), 0);

    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(GetFileAttributesA(".\\temp\\NOTES.BMP"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(".\\temp\\VESHARN.GAM"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(ReadFile("temp/NOTES.BMP"), "notes");

    // Read-only files the temporary folder still holds (as an earlier
    // version left them) do not stop the next start either.
    ASSERT_EQ(::chmod((m_dir / "temp/NOTES.BMP").c_str(), 0444), 0);
    FreshGame();
    EXPECT_FALSE(Exists("temp/NOTES.BMP"));
    Game().m_currentSaveName = "RO";
    EXPECT_TRUE(Game().LoadGame(FALSE, FALSE));
}

// The world map and the areas are written as checked steps of the save: one
// that cannot be written (its name taken by a folder) stops the save, which
// answers 0, and the previous save stays as it was.
TEST_F(VtxGameSaveTest, AWorldMapOrAreaThatCannotBeWrittenStopsTheSave)
{
    for (const char* szBlocked : {"WORLDMAP.WMP", "AR0100.ARE"}) {
        Game().NewGame(FALSE, FALSE);
        Game().m_areaSlots[0] = new CGameArea(0);
        Game().m_areaSlots[0]->resourceName = "AR0100";
        Game().m_currentSaveName = "BLOCKED";
        MakeVersion(1);
        ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1) << szBlocked;
        const std::string before = ReadFile("save/BLOCKED/VESHARN.GAM");
        MakeVersion(2);
        fs::remove(m_dir / ("temp/" + std::string(szBlocked)));
        fs::create_directory(m_dir / ("temp/" + std::string(szBlocked)));
        EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 0) << szBlocked;
        EXPECT_TRUE(ReadFile("save/BLOCKED/VESHARN.GAM") == before) << szBlocked;
        fs::remove(m_dir / ("temp/" + std::string(szBlocked)));
        Game().DestroyGame(FALSE, FALSE);
    }
}

// The previous save's copy cannot be deleted (a folder inside it): later
// saves of that name go on all the same.
TEST_F(VtxGameSaveTest, AnOldCopyThatCannotBeDeletedStopsNoLaterSave)
{
    Game().NewGame(FALSE, FALSE);
    Game().m_currentSaveName = "STUCK";
    MakeVersion(1);
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    m_dir.WriteFile("save/STUCK/KEEP/inside.txt", "the player's");
    for (int v = 2; v <= 4; ++v) {
        MakeVersion(v);
        ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1) << v;
    }
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(LoadedVersion(), 4);
    EXPECT_EQ(Names("save"), std::vector<std::string>{"STUCK"});
}

// A save run in a child process, which first calls prepare and after the
// save finish: the child's exit code holds the save's answer (bit 0),
// whether the save root holds the one slot "SLOT" (bit 1), whether the
// temporary folder holds no working folder (bit 2) and, given the files
// that a whole save leaves there, whether each of its files is as it was
// before the save or as the whole save writes it (bit 3; its pictures
// aside, which a failed save deletes); anything else (an assertion, a
// signal) gives -1.
constexpr int kChildAnswered = 64;

int VtxGameSaveTest::SaveInChild(const std::function<void()>& prepare, const Files* pWhole,
                                 const std::function<void()>& finish)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const Files before = TemporaryFiles();
        prepare();
        const int32_t nSaved = Game().SaveGame(FALSE, FALSE, FALSE);
        testhooks::SetFileStepHook(nullptr);
        if (finish)
            finish();
        bool bClean = true;
        for (const auto& entry : fs::directory_iterator(m_dir / "temp"))
            if (entry.path().filename().string().rfind("saving", 0) == 0)
                bClean = false;
        bool bWhole = true;
        if (pWhole != nullptr) {
            const Files after = TemporaryFiles();
            auto same = [](const Files& files, const std::string& name, const std::string* pBytes) {
                const auto it = files.find(name);
                return it == files.end() ? pBytes == nullptr : pBytes != nullptr && it->second == *pBytes;
            };
            for (const Files* pFiles : {&before, &after})
                for (const auto& [name, bytes] : *pFiles) {
                    if (name.size() > 4 && name.substr(name.size() - 4) == ".BMP")
                        continue;
                    const auto it = after.find(name);
                    const std::string* pNow = it == after.end() ? nullptr : &it->second;
                    if (!same(before, name, pNow) && !same(*pWhole, name, pNow))
                        bWhole = false;
                }
        }
        const int nCode = (nSaved == 1 ? 1 : 0) | (Names("save") == std::vector<std::string>{"SLOT"} ? 2 : 0) |
                          (bClean ? 4 : 0) | (bWhole ? 8 : 0);
        // Apart from the exit codes of an assertion or of a failed start.
        ::_exit(nSaved == 0 || nSaved == 1 ? kChildAnswered + nCode : 1);
    }
    int nStatus = 0;
    if (pid < 0 || ::waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus))
        return -1;
    const int nExit = WEXITSTATUS(nStatus);
    return nExit >= kChildAnswered && nExit < kChildAnswered + 16 ? nExit - kChildAnswered : -1;
}

// The disc fills at each file step of a save in turn (from that step on no
// file grows): the save answers 0 and goes back to the game, the working
// folder is gone, the temporary folder holds no file cut short, and the
// slot loads the previous save; once the disc fills only after everything
// was written the save answers 1 and the new one loads.
TEST_F(VtxGameSaveTest, ADiscThatFillsAtAnyStepLeavesThePreviousSave)
{
    PrepareSlotForCuts();
    uint64_t nSteps = 0;
    testhooks::SetFileStepHook([&nSteps](uint64_t n) { nSteps = n; });
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    testhooks::SetFileStepHook(nullptr);
    ASSERT_GT(nSteps, 3u);
    // The game at version 2 again, over the slot's save of version 1.
    auto loadVersionTwo = [this] {
        RestoreSnapshot("before");
        FreshGame();
        Game().m_currentSaveName = "SLOT";
        ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
        ASSERT_EQ(LoadedVersion(), 1);
        MakeVersion(2);
    };
    // What a whole save of that game leaves in the temporary folder.
    loadVersionTwo();
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    const Files whole = TemporaryFiles();
    ASSERT_EQ(whole.count("VESHARN.GAM"), 1u);
    int nFailed = 0;
    for (uint64_t nFull = 1; nFull <= nSteps; ++nFull) {
        loadVersionTwo();
        const int nCode = SaveInChild([nFull] {
            ::signal(SIGXFSZ, SIG_IGN);
            testhooks::SetFileStepHook([nFull](uint64_t n) {
                if (n == nFull) {
                    const rlimit full = {0, RLIM_INFINITY};
                    ::setrlimit(RLIMIT_FSIZE, &full);
                }
            });
        }, &whole);
        ASSERT_NE(nCode, -1) << "full from step " << nFull;
        EXPECT_EQ(nCode & 14, 14) << "full from step " << nFull;
        const bool bSaved = (nCode & 1) != 0;
        nFailed += bSaved ? 0 : 1;
        FreshGame();
        Game().m_currentSaveName = "SLOT";
        ASSERT_TRUE(Game().LoadGame(FALSE, FALSE)) << "full from step " << nFull;
        EXPECT_EQ(LoadedVersion(), bSaved ? 2 : 1) << "full from step " << nFull;
    }
    EXPECT_GT(nFailed, 0);
    // The game goes on: with room again the next save stands.
    MakeVersion(3);
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(LoadedVersion(), 3);
}

// A save root that cannot be written: the save answers 0, the working folder
// is gone and the previous save loads.
TEST_F(VtxGameSaveTest, ASaveFolderThatCannotBeWrittenLeavesThePreviousSave)
{
    PrepareSlotForCuts();
    HandFolderToNobody();
    fs::permissions(m_dir / "save", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const int nCode = SaveInChild(BecomeNobody);
    fs::permissions(m_dir / "save", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(nCode, 14);
    FreshGame();
    Game().m_currentSaveName = "SLOT";
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(LoadedVersion(), 1);
}

// The save root can be written but not opened, so the last step, writing
// the root itself through to the disc, fails once the new save has taken
// its place: the save stands and says so, and the slot loads it.
TEST_F(VtxGameSaveTest, ASaveWhoseRootCannotBeWrittenThroughStands)
{
    PrepareSlotForCuts();
    HandFolderToNobody();
    const fs::perms writeOnly = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec;
    const fs::path root = m_dir / "save";
    fs::permissions(root, writeOnly);
    const int nCode =
        SaveInChild(BecomeNobody, nullptr, [root] { fs::permissions(root, fs::perms::owner_all, fs::perm_options::add); });
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(nCode, 15);
    FreshGame();
    Game().m_currentSaveName = "SLOT";
    ASSERT_TRUE(Game().LoadGame(FALSE, FALSE));
    EXPECT_EQ(LoadedVersion(), 2);
}

// The slot "SLOT" holds a save of version 1 and the game is at version 2; the
// folders as they are now are kept as the snapshot "before".
void VtxGameSaveTest::PrepareSlotForCuts()
{
    Game().NewGame(FALSE, FALSE);
    Game().m_currentSaveName = "SLOT";
    MakeVersion(1);
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    MakeVersion(2);
    TakeSnapshot("before");
}

// The save of version 2 is cut short at step nFirst, nFirst + 1, ... of its
// file steps in turn, each time in a child process that ends there, as a
// crash would end the program, until a save runs to its end. After each cut
// a fresh game state finds the slot holding the previous save (up to the
// swap) or the new one (from the swap on), whole: the game file, the world
// map and the archive's files all of one version; and a next save and load
// of the slot succeed. The save root never holds another name; it lacks the
// slot after nMissing cuts, when the listing, a load and a save of another
// name each put the old save back.
void VtxGameSaveTest::CutSavesShortFromStep(uint64_t nFirst, uint64_t nMissing)
{
    constexpr uint64_t kStepLimit = 1000;
    // Every child saves the game of version 2 over the save of version 1.
    fixtures::FileStepChildren children([this] { Game().SaveGame(FALSE, FALSE, FALSE); });
    fixtures::ChildEnd end = fixtures::ChildEnd::AtStep;
    uint64_t n = nFirst - 1;
    uint64_t nFirstNew = 0;
    uint64_t nFoundMissing = 0;
    while (end == fixtures::ChildEnd::AtStep && n < kStepLimit) {
        ++n;
        RestoreSnapshot("before");
        end = children.Run(n);
        ASSERT_NE(end, fixtures::ChildEnd::Failed) << "cut at step " << n;
        const std::vector<std::string> names = Names("save");
        if (names.empty()) {
            ++nFoundMissing;
            TakeSnapshot("cut");
            std::unique_ptr<CStringList> pList(Game().GetSaveFolderList());
            ASSERT_NE(pList, nullptr);
            EXPECT_EQ(pList->GetCount(), 1) << "cut at step " << n;
            EXPECT_EQ(Names("save"), std::vector<std::string>{"SLOT"}) << "cut at step " << n;
            RestoreSnapshot("cut");
            Game().m_currentSaveName = "OTHER";
            EXPECT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
            EXPECT_EQ(Names("save"), (std::vector<std::string>{"OTHER", "SLOT"})) << "cut at step " << n;
            RestoreSnapshot("cut");
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"SLOT"}) << "cut at step " << n;
        }
        FreshGame();
        Game().m_currentSaveName = "SLOT";
        ASSERT_TRUE(Game().LoadGame(FALSE, FALSE)) << "cut at step " << n;
        const int nFound = LoadedVersion();
        if (nFound == 2 && nFirstNew == 0)
            nFirstNew = n;
        EXPECT_EQ(nFound, nFirstNew == 0 ? 1 : 2) << "cut at step " << n;
        MakeVersion(3);
        ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1) << "cut at step " << n;
        ASSERT_TRUE(Game().LoadGame(FALSE, FALSE)) << "cut at step " << n;
        EXPECT_EQ(LoadedVersion(), 3) << "cut at step " << n;
    }
    EXPECT_EQ(end, fixtures::ChildEnd::Finished);
    EXPECT_GT(nFirstNew, nFirst);
    EXPECT_EQ(nFoundMissing, nMissing);
}

TEST_F(VtxGameSaveTest, ASaveCutShortAtAnyFileStepLeavesTheOldOrTheNewSaveWhole)
{
    PrepareSlotForCuts();
    CutSavesShortFromStep(1, 0);
}

// The same on a file system that cannot exchange two names: the old save is
// moved out of the root before the new one moves in. Up to the refused
// exchange, which takes no step, the save's steps are those of the test
// above; the cuts start two steps before the first rename, which a save run
// here finds as the last step before the slot goes missing.
TEST_F(VtxGameSaveTest, WithoutTheExchangeACutSaveLeavesTheOldOrTheNewSaveWhole)
{
    testhooks::RefuseNameExchange(true);
    PrepareSlotForCuts();
    uint64_t nMissingFrom = 0;
    testhooks::SetFileStepHook([this, &nMissingFrom](uint64_t n) {
        if (nMissingFrom == 0 && !Exists("save/SLOT"))
            nMissingFrom = n;
    });
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    testhooks::SetFileStepHook(nullptr);
    ASSERT_GT(nMissingFrom, 3u);
    RestoreSnapshot("before");
    CutSavesShortFromStep(nMissingFrom - 2, 1);
}

} // namespace
