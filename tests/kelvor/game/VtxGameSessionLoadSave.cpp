// Area loading and saving in a network game: a client takes the area from
// the host, the host tells the others to load it too and gives it an area
// id, and the host answers demands while it reads a saved game.
#include "VtxGamePartyTestSupport.h"

#include "kelvor/message/LayerSessionRig.h"

#include "area/CGameArea.h"
#include "message/CGameMessageLayerSession.h"
#include "screen/VtxScreenJournal.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "fixtures/WorldMapWriter.h"

#include <filesystem>

namespace {

using namespace layertest;

constexpr uint32_t kAreaType = 1010;

BOOL PlentyOfSpace(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
                   LPDWORD pClusters)
{
    *pSectorsPerCluster = 8;
    *pBytesPerSector = 512;
    *pFreeClusters = 1000000;
    *pClusters = 1000000;
    return TRUE;
}

class VtxGameSessionTest : public LayerSessionTest {
protected:
    void BeforeGame() override
    {
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(1).Bytes());
        m_dir.WriteFile("override/MAP.WED", fixtures::WedWriter().AddOverlay(1, 1).Bytes());
        fixtures::AreaFileWriter area;
        area.tileMap = "MAP";
        m_area = area.Bytes();
        fixtures::WorldMapWriter worldMap;
        worldMap.maps.push_back({});
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap.Bytes());
        InstallFiles("ARE", {{"AR0100", m_area}, {"AR0200", m_area}});
        std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "temp");
        m_app->m_dimm.AddIndexedFolder(".\\temp\\", FALSE);
    }
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        InstallWorldScreen(*m_app);
        Game().m_temporaryFolder = ".\\temp\\";
        Game().m_pfnFreeSpace = PlentyOfSpace;
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        delete m_app->m_pScreenWorld;
        m_app->m_pScreenWorld = nullptr;
        LayerSessionTest::TearDown();
    }
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }
    int LoadedAreas()
    {
        int n = 0;
        for (CGameArea* pArea : Game().m_areaSlots)
            n += pArea != nullptr ? 1 : 0;
        return n;
    }
    // The host's answer to a demand for the area: the area file's bytes.
    Bytes AreaAnswer(const Bytes& request)
    {
        const std::string name(request.begin() + 3 + 4, request.end());
        fixtures::PayloadBuilder b;
        b.ResourceName(name).U32(kAreaType).U32(static_cast<uint32_t>(m_area.size())).Raw(m_area);
        const std::string bytes = b.Bytes();
        return Bytes(bytes.begin(), bytes.end());
    }

    std::string m_area;
};

// The client asks the host for the area before it loads it and takes the
// host's copy; the other machines are told to load it too, with the options
// in one word.
TEST_F(VtxGameSessionTest, AClientLoadsTheAreaTheHostSends)
{
    JoinHostedBy("Host", {"Cy"});
    Answer("Host", 'S', 'A', 'S', 'B', [this](const Bytes& request) { return AreaAnswer(request); });

    CGameArea* pArea = Game().LoadArea("ar0100", 3, 1, 0);

    ASSERT_NE(pArea, nullptr);
    EXPECT_EQ(pArea->resourceName.GetString(), "AR0100");
    ASSERT_EQ(P("Host").answered.size(), 1u);
    const Bytes& demand = P("Host").answered[0];
    EXPECT_EQ(std::string(demand.begin() + 3, demand.end()), std::string("\xF2\x03\0\0AR0100", 10));
    const auto orders = Sent("Cy", 'S', 'C');
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(std::string(orders[0].begin() + 3, orders[0].end()),
              std::string("\xF2\x03\0\0\x03\x01\0\0AR0100", 14));
    // A client gets an area id of its own and keeps no area entry.
    EXPECT_LT(pArea->networkOwnerId, 0);
    EXPECT_EQ(Game().m_receivingOwner, static_cast<uint32_t>(pArea->networkOwnerId));
    EXPECT_EQ(Remotes().m_areaEntryCount, 0);
    EXPECT_EQ(m_app->m_progressStatus.m_byte1, 0);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    EXPECT_TRUE(Net().IsSessionActive());
}

// The host never answers and the session closes: the client leaves it, and
// the new area is gone again.
TEST_F(VtxGameSessionTest, AClientThatCannotHaveTheAreaLeavesTheSession)
{
    JoinHostedBy("Host");
    int sleeps = 0;
    m_onSleep = [this, &sleeps]() {
        if (++sleeps == 3)
            Net().m_sessionActive = FALSE;
    };

    EXPECT_EQ(Game().LoadArea("AR0100", 0, 1, 0), nullptr);

    EXPECT_EQ(LoadedAreas(), 0);
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
}

// The host orders the others to load while the session takes new players;
// each area gets the next free id below 0 and an entry in the remote object
// array.
TEST_F(VtxGameSessionTest, TheHostForwardsTheLoadAndNumbersTheAreas)
{
    HostWith({"Cy"});
    // The travel number while the load runs: 255 draws one of 0..4, any
    // other transition is kept as given; a new draw follows the load.
    int travelNumber = -1;
    m_onSleep = [&]() { travelNumber = Game().m_travelNumber; };

    CGameArea* pFirst = Game().LoadArea("AR0100", 255, 0, 0);
    EXPECT_GE(travelNumber, 0);
    EXPECT_LT(travelNumber, 5);
    Game().m_multiplayerSettings.acceptNewPlayers = 0;
    CGameArea* pSecond = Game().LoadArea("AR0200", 7, 0, 0);
    EXPECT_EQ(travelNumber, 7);
    EXPECT_LT(Game().m_travelNumber, 5);

    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    const auto orders = Sent("Cy", 'S', 'C');
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(std::string(orders[0].begin() + 3 + 4, orders[0].begin() + 3 + 8), std::string("\xFF\0\0\0", 4));
    EXPECT_EQ(std::string(orders[0].begin() + 3 + 8, orders[0].end()), "AR0100");
    EXPECT_EQ(pFirst->networkOwnerId, -1);
    EXPECT_EQ(pSecond->networkOwnerId, -2);
    ASSERT_EQ(Remotes().m_areaEntryCount, 2);
    EXPECT_EQ(Remotes().m_areaNames[1].GetString(), "AR0200");
    EXPECT_EQ(Remotes().m_areaOwners[1], static_cast<DWORD>(-2));
}

// While the host reads a saved game with its progress shown, it answers the
// clients' resource demands after each creature.
TEST_F(VtxGameSessionTest, TheHostAnswersDemandsWhileItReadsTheGameFile)
{
    m_app->m_pScreenJournal = new CVtxScreenJournal;
    static const BYTE kImage[] = {'C', 'R', 'E', ' ', 'V', '1', '.', '2'};
    Game().m_formerPartyMembers.AddTail(CGameSprite::Create(kImage, sizeof kImage)->GetId());
    BYTE* pData = nullptr;
    DWORD nSize = 0;
    Game().WriteGameFile(pData, nSize, FALSE);
    std::unique_ptr<BYTE[]> file(pData);
    HostWith({"Cy"});
    fixtures::PayloadBuilder demand;
    demand.U32(kAreaType).Raw("AR0100");
    Deliver("Cy", 'S', 'A', demand.Bytes());
    m_app->m_progressStatus.m_total = 30000000;

    ASSERT_TRUE(Game().ReadGameFile(file.get(), nSize, TRUE));

    const auto answers = Sent("Cy", 'S', 'B');
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].size(), 3u + 1 + 6 + 8 + m_area.size());
    delete m_app->m_pScreenJournal;
    m_app->m_pScreenJournal = nullptr;
}

} // namespace
