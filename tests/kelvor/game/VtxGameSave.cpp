// New game, load game and save game: the save folder and its archive, the
// portraits, the free-space refusals, the refused names, the order of the
// save refusals, and loading a damaged save.
#include "VtxGamePartyTestSupport.h"

#include "kelvor/OverrideFolderTest.h"

#include "screen/VtxScreenStore.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/GameFileWriter.h"
#include "fixtures/SaveArchiveWriter.h"
#include "fixtures/WorldMapWriter.h"

#include <filesystem>
#include <fstream>
#include <iterator>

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
        fixtures::WorldMapWriter worldMap;
        worldMap.maps.push_back({});
        worldMap.maps.back().areas.push_back({});
        worldMap.maps.back().areas.back().name = "AR0100";
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap.Bytes());
        m_dir.WriteFile("override/noportsm.BMP", Bitmap(8, 7));
        InstallFiles("BMP", {{"PORT8", Bitmap(8, 1)}, {"PORT24", Bitmap(24, 2)}, {"PORT16", Bitmap(16, 3)}});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_game->m_pfnFreeSpace = QueryFreeSpace;
        m_portraits = InstallWorldScreen(*m_app);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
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
    // A party member in a character slot with its small portrait.
    int32_t AddCharacter(int16_t nSlot, const char* szPortrait)
    {
        static const BYTE kImage[] = {'C', 'R', 'E', ' ', 'V', '1', '.', '2'};
        CGameSprite* pCreature = CGameSprite::Create(kImage, sizeof kImage);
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

// The new save cannot be built (its working folder's name is taken by a
// file): the save stops with its assertion and the previous save is whole.
TEST_F(VtxGameSaveTest, ASaveThatFailsPartWayLeavesThePreviousSave)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Game().NewGame(FALSE, FALSE);
    Game().m_currentSaveName = "KEEP";
    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);
    const std::string before = ReadFile("save/KEEP/VESHARN.GAM");
    m_dir.WriteFile("temp/saving", "in the way");
    EXPECT_EXIT(Game().SaveGame(FALSE, FALSE, FALSE), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadFile("save/KEEP/VESHARN.GAM"), before);
    EXPECT_TRUE(Exists("save/KEEP/VESHARN.SAV"));
    EXPECT_FALSE(Exists("save/KEEP.old"));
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

    m_app->m_pScreenWorld->m_postDialogCountdown = 5;
    EXPECT_FALSE(Game().CanSaveGame(dwReason, FALSE, FALSE));
    EXPECT_EQ(dwReason, 34593u);
    EXPECT_TRUE(Game().CanSaveGame(dwReason, FALSE, TRUE));
    m_app->m_pScreenWorld->m_postDialogCountdown = 0;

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

} // namespace
