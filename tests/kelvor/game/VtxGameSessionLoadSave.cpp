// Area loading and saving in a network game: a client takes the area from
// the host, the host tells the others to load it too and gives it an area
// id, the linked archives are measured, the host answers demands while it
// reads a saved game, and a save pauses everybody, fetches the characters
// and waits for every client's confirmation.
#include "SessionAreaRig.h"

#include "area/CGameArea.h"
#include "frame/DkDriveAlias.h"
#include "message/CGameMessageLayerSession.h"
#include "gamescreens/VtxScreenJournal.h"
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/ArchiveWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TileSetWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "fixtures/CreatureWriter.h"

#include <filesystem>
#include <string>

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

class VtxGameSessionTest : public SessionAreaTest {
protected:
    void BeforeGame() override
    {
        InstallTileMap();
        fixtures::AreaFileWriter area;
        area.tileMap = "MAP";
        m_area = area.Bytes();
        fixtures::WorldMapWriter worldMap;
        worldMap.maps.push_back({});
        m_dir.WriteFile("override/WORLDMAP.WMP", worldMap.Bytes());
        InstallFiles("ARE", {{"AR0100", m_area}, {"AR0200", m_area}});
        m_app->m_dimm.AddIndexedFolder(".\\temp\\", FALSE);
    }
    void SetUp() override
    {
        SessionAreaTest::SetUp();
        Game().m_pfnFreeSpace = PlentyOfSpace;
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

    // A party member in a character slot, controlled by that player.
    int32_t Character(int16_t slot, DWORD controller)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        const int32_t id = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                               static_cast<uint32_t>(kImage.size()))->GetId();
        Game().m_fixedCharacterSlots[slot] = id;
        Game().m_partyIds[Game().m_partyCount++] = id;
        Game().m_multiplayerSettings.characterController[slot] = controller;
        return id;
    }
    // The peer hands over the characters it controls: its answer to a
    // demand says the slot is empty there, which changes nothing here.
    void HandOverCharacters(const std::string& peer)
    {
        Answer(peer, 'O', 'A', 'O', 'B', [](const Bytes& demand) { return Bytes{demand[3], demand[4], 0}; }, -1);
    }
    // The peer's confirmation of the host's save: the client signal that
    // answers host signal "E".
    void ConfirmSave(const std::string& peer)
    {
        const BYTE confirmation[2] = {'D', 'E'};
        P(peer).net.SendSpecificMessage(kLocalName, 0x200, 'U', 'A', confirmation, 2);
    }
    bool SaveWritten(const char* name)
    {
        return std::filesystem::exists(std::filesystem::path(m_dir.Path()) / "mpsave" / name / "VESHARN.GAM");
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
    static const std::string kImage = fixtures::CreatureWriter().Bytes();
    Game().m_formerPartyMembers.AddTail(CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                            static_cast<uint32_t>(kImage.size()))->GetId());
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

// In a network game the tile set's archive brings the archives that
// "AREALINK" links with it (the row that names it: its own name, then the n
// archives of columns 1..n): the cost is the sum of their lengths on disc,
// up to the first one that does not exist. Without a link set, or outside
// the session, it is the tile set's own archive.
TEST_F(VtxGameSessionTest, InASessionTheCacheCostSumsTheLinkedArchives)
{
    fixtures::ArchiveWriter tiles;
    tiles.AddPatternTileSet(5120, 2);
    ASSERT_TRUE(tiles.WriteTo(m_dir.Path() + "/cd1/data/tiles.bif"));
    const uint32_t own = static_cast<uint32_t>(tiles.Bytes().size());
    const uint32_t linkA = 1000;
    const uint32_t linkB = 30000;
    m_dir.WriteFile("cd1/data/linka.bif", std::string(linkA, 'a'));
    m_dir.WriteFile("cd1/data/linkb.bif", std::string(linkB, 'b'));
    const std::string alias = "cd1:=" + fixtures::WindowsPathOf(m_dir.Path() + "/cd1") + "\\";
    ASSERT_TRUE(m_app->m_driveAliasList.Add(new CDriveAlias(alias.c_str())));
    fixtures::KeyFileWriter key;
    key.AddArchive("data\\tiles.bif", own, fixtures::KeyFileWriter::OnDisc(1));
    key.AddArchive("data\\linka.bif", linkA, fixtures::KeyFileWriter::OnDisc(1));
    key.AddArchive("data\\linkb.bif", linkB, fixtures::KeyFileWriter::OnDisc(1));
    key.AddResource("MAP", 1003, fixtures::KeyFileWriter::ArchiveLocator(0, 0, 1));
    m_dir.WriteFile("Dravek.key", key.Bytes());
    ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
    auto links = [this](std::vector<std::pair<std::string, std::vector<std::string>>> rows) {
        fixtures::TwoDaWriter table("****");
        table.Columns({"COUNT", "FIRST", "SECOND", "THIRD"});
        for (const auto& [name, cells] : rows)
            table.Row(name, cells);
        Game().m_ruleTables.AREALINK.Parse(table.Text().c_str());
    };

    links({{"TILES", {"2", "LINKA", "LINKB"}}});
    EXPECT_EQ(Game().GetAreaCacheCost("AR0100"), own) << "outside a session";

    HostWith({});
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> rows;
        uint32_t cost;
    } cases[] = {
        {"its own row", {{"TILES", {"2", "LINKA", "LINKB"}}}, own + linkA + linkB},
        {"n counts the columns", {{"TILES", {"1", "LINKA", "LINKB"}}}, own + linkA},
        {"named in another row", {{"LINKB", {"1", "TILES"}}}, linkB + own},
        {"stops at a missing archive", {{"TILES", {"3", "LINKA", "NOSUCH", "LINKB"}}}, own + linkA},
        {"n of 0", {{"TILES", {"0", "LINKA"}}}, own},
        {"no row", {{"OTHER", {"1", "LINKA"}}}, own},
    };
    for (const auto& c : cases) {
        links(c.rows);
        EXPECT_EQ(Game().GetAreaCacheCost("AR0100"), c.cost) << c.what;
    }
}

// The host's save pauses play and closes the session to newcomers, fetches
// the characters from the players that control them, sends them to all and
// gives the host signal; it waits, answering the clients' demands, until
// every client has confirmed, then play and the session flag are as they
// were.
TEST_F(VtxGameSessionTest, TheHostsSaveWaitsForEveryClientsConfirmation)
{
    HostWith({"Cy", "Dee"});
    Character(0, Net().GetLocalPlayerId());
    Character(1, Id("Cy"));
    HandOverCharacters("Cy");
    Game().m_currentSaveName = "net";
    Game().m_worldMap.Load(CResourceName("WORLDMAP"));
    // Cy confirms as soon as it hears the host; Dee after ten passes of the
    // host's wait, having asked for the area meanwhile.
    Answer("Cy", 'U', 'B', 'U', 'A', [](const Bytes&) { return Bytes{'D', 'E'}; });
    int waits = 0;
    bool heldUntilDee = true;
    uint8_t takingPlayersMeanwhile = 1;
    m_onSleep = [&]() {
        if (m_app->m_progressStatus.m_waitByte != 1)
            return;
        ++waits;
        takingPlayersMeanwhile &= Game().m_multiplayerSettings.acceptNewPlayers;
        if (waits <= 10)
            heldUntilDee &= World().m_resting == 1 && World().m_paused == 1;
        if (waits == 1) {
            fixtures::PayloadBuilder demand;
            demand.U32(kAreaType).Raw("AR0100");
            const std::string bytes = demand.Bytes();
            P("Dee").net.SendSpecificMessage(kLocalName, 0x200, 'S', 'A', reinterpret_cast<const BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size()));
        } else if (waits == 10) {
            ConfirmSave("Dee");
        }
    };

    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);

    // Only Cy's character was demanded, of Cy; both went to everybody.
    ASSERT_EQ(P("Cy").answered.size(), 2u);
    EXPECT_EQ(P("Cy").answered[0], (Bytes{0xFF, 'O', 'A', 1, 0}));
    EXPECT_EQ(P("Cy").answered[1], (Bytes{0xFF, 'U', 'B', 'E'}));
    EXPECT_EQ(Sent("Dee", 'O', 'B').size(), 2u);
    EXPECT_EQ(Sent("Dee", 'S', 'B').size(), 1u);
    EXPECT_EQ(Sent("Dee", 'U', 'B').size(), 1u);
    EXPECT_GE(waits, 10);
    EXPECT_TRUE(heldUntilDee);
    EXPECT_EQ(takingPlayersMeanwhile, 0);
    EXPECT_EQ(World().m_paused, 0);
    EXPECT_EQ(World().m_resting, 0);
    EXPECT_EQ(Game().m_multiplayerSettings.acceptNewPlayers, 1);
    EXPECT_EQ(m_app->m_progressStatus.m_waitByte, 0);
    EXPECT_TRUE(SaveWritten("net"));
    // The confirmations were taken: the next save waits for new ones.
    EXPECT_EQ(Layer().CheckSignal('D', 'E'), FALSE);
}

// A save made while play was paused leaves it paused.
TEST_F(VtxGameSessionTest, ASaveWhilePausedStaysPaused)
{
    HostWith({"Cy"});
    Game().m_currentSaveName = "net";
    Answer("Cy", 'U', 'B', 'U', 'A', [](const Bytes&) { return Bytes{'D', 'E'}; });
    World().TogglePause(FALSE, 1, 0, CString());

    ASSERT_EQ(Game().SaveGame(FALSE, FALSE, FALSE), 1);

    EXPECT_EQ(World().m_paused, 1);
    EXPECT_EQ(World().m_resting, 0);
}

// The session ends while the host waits for its client: the save stands,
// with its progress display closed, and the world screen is no longer held
// (nobody is left to confirm), so that a later save is not refused.
TEST_F(VtxGameSessionTest, ASaveWhoseSessionEndsWhileWaitingStands)
{
    HostWith({"Cy"});
    Game().m_currentSaveName = "net";
    int waits = 0;
    m_onSleep = [this, &waits]() {
        if (m_app->m_progressStatus.m_waitByte == 1 && ++waits == 5)
            Net().m_sessionActive = FALSE;
    };

    EXPECT_EQ(Game().SaveGame(TRUE, FALSE, FALSE), 1);

    EXPECT_EQ(waits, 5);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    EXPECT_EQ(m_app->m_progressStatus.m_waitByte, 0);
    EXPECT_EQ(World().m_resting, 0);
    EXPECT_EQ(World().m_paused, 0);
    EXPECT_TRUE(SaveWritten("net"));
    DWORD dwReason = 0;
    EXPECT_TRUE(Game().CanSaveGame(dwReason, FALSE, FALSE));
}

// The multiplayer screen saving on its own: no pause, no characters, no
// signal and no wait.
TEST_F(VtxGameSessionTest, TheMultiplayerScreensOwnSaveDoesNotWait)
{
    HostWith({"Cy"});
    Game().m_currentSaveName = "net";
    CVtxScreenMultiPlayer multiPlayer;
    multiPlayer.m_saving = 1;
    m_app->m_pScreenMultiPlayer = &multiPlayer;

    const int32_t result = Game().SaveGame(FALSE, FALSE, FALSE);
    m_app->m_pScreenMultiPlayer = nullptr;

    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Sent("Cy", 'U', 'B').empty());
    EXPECT_EQ(World().m_resting, 0);
    EXPECT_EQ(Game().m_multiplayerSettings.acceptNewPlayers, 1);
    EXPECT_TRUE(SaveWritten("net"));
}

} // namespace
