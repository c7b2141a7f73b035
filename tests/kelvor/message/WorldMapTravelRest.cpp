// World-map travel ("L"), party selection ("R") and rest ("T"): the host
// decides a client's request while play is free and has its world screen
// keep it otherwise; the clients follow only the host's orders; short
// messages are refused.
#include "LayerSessionRig.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include "message/CGameMessageLayerSession.h"
#include "object/CGameAIBase.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace layertest;

constexpr const char* kAutoSave = "000000000-Auto-Save";

class WorldMapTravelRestTest : public LayerSessionTest {
protected:
    void BeforeGame() override
    {
        fixtures::WorldMapWriter map;
        fixtures::WorldMapWriter::Area area;
        area.name = "AR070000";
        area.flags = 0x4;
        map.AddMap().areas.push_back(area);
        fixtures::TwoDaWriter layout("-1");
        layout.Columns({"MAP_AREA"});
        layout.Row("AR070000", {"0"});
        m_dir.WriteFile("override/WORLDMAP.WMP", map.Bytes());
        m_dir.WriteFile("override/WMAPLAY.2DA", layout.Text());
        // The calendar and the unit texts of the rest's time feedback.
        m_dir.WriteFile("override/MONTHS.2DA", fixtures::TwoDaWriter("0").Columns({"DAYS"}).Row("0", {"30"}).Text());
        // Two areas of one tile: the party's "AR0100" and the journey's
        // "AR0300LO"; "AR0200" has no area file.
        m_dir.WriteFile("override/TILES.TIS", fixtures::TileSetWriter().AddPatternTiles(1).Bytes());
        m_dir.WriteFile("override/MAP.WED", fixtures::WedWriter().AddOverlay(1, 1).Bytes());
        fixtures::AreaFileWriter areaFile;
        areaFile.tileMap = "MAP";
        m_dir.WriteFile("override/AR0100.ARE", areaFile.Bytes());
        m_dir.WriteFile("override/AR0300LO.ARE", areaFile.Bytes());
        InstallFiles("ids", {});
        InstallTalkTable(std::vector<std::string>(20000, ""));
        std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "temp");
    }
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        m_world = std::make_unique<CZvVtxScreenWorld>();
        m_map = std::make_unique<CVtxScreenWorldMap>();
        m_app->m_pScreenWorld = m_world.get();
        m_app->m_pScreenWorldMap = m_map.get();
        m_app->m_pCurrentScreen.store(m_world.get());
        Game().m_temporaryFolder = ".\\temp\\";
        Game().m_currentSaveName = "Mine";
        Game().m_worldMapPosition.m_currentArea = CResourceName("AR0100");
        Game().m_worldMapPosition.m_currentAreaEntry = -1;
        worldlayout::Load(*m_app, m_dir);
        worldlayout::FillSessionPartySelect(*m_world);
    }
    void TearDown() override
    {
        worldlayout::Unload(*m_world);
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_pScreenWorld = nullptr;
        m_app->m_pScreenWorldMap = nullptr;
        for (CGameArea*& pArea : Game().m_areaSlots) {
            delete pArea;
            pArea = nullptr;
        }
        LayerSessionTest::TearDown();
        m_map.reset();
        m_world.reset();
    }

    using Half = BOOL (CGameMessageLayer::*)(int32_t, const BYTE*, DWORD);
    // Hands a message from that slot to a receive half.
    BOOL Receive(Half half, int32_t slot, char type, char subtype, const std::string& payload)
    {
        const std::string frame = Head(type, subtype) + payload;
        auto message = Copy(frame);
        return (Layer().*half)(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    static std::string TravelRecord(const std::string& area, int32_t link, const std::string& entrance,
                                    int16_t direction, uint8_t centre, uint32_t ticks)
    {
        return fixtures::PayloadBuilder()
            .U8(static_cast<uint8_t>(area.size()))
            .Raw(area)
            .I32(link)
            .U8(static_cast<uint8_t>(entrance.size()))
            .Raw(entrance)
            .I16(direction)
            .U8(centre)
            .U32(ticks)
            .Bytes();
    }
    static std::string Status(uint8_t open, uint32_t player, uint32_t value)
    {
        return fixtures::PayloadBuilder().U8(open).U32(player).U32(value).Bytes();
    }
    CEngineScreen* Current() { return m_app->GetCurrentScreen(); }
    // Every machine leaves, so that the next session starts afresh.
    void EndSession()
    {
        for (auto& peer : m_peers)
            if (peer->net.IsSessionActive())
                peer->net.LeaveSession(TRUE);
        if (Net().IsSessionActive())
            Net().LeaveSession(TRUE);
        m_peers.clear();
    }
    void ClearRequests()
    {
        m_world->m_worldMapPending = 0;
        m_world->m_worldMapPlayerId = -1;
        m_world->m_partySelectPending = 0;
        m_world->m_restRequest = 0;
        m_world->m_popupPanelId = CZvVtxScreenWorld::PanelNone;
        m_world->m_paused = 0;
    }
    // The world-map position written into the working folder's saved game.
    std::string SavedWorldMapArea()
    {
        std::ifstream in(std::filesystem::path(m_dir.Path()) / "temp" / "VESHARN.GAM", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 0x48)
            return "";
        const std::string name = bytes.substr(0x40, 8);
        return name.substr(0, name.find('\0'));
    }

    // The party's first member, standing in "AR0100".
    CGameSprite* PartyLeader()
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        Game().m_fixedCharacterSlots[0] = Game().m_partyIds[0] = pCreature->GetId();
        Game().m_partyCount = 1;
        pCreature->AddToArea(Game().LoadArea("AR0100", 0, 0, 0), {100, 100}, 0, CGameArea::LIST_SORTED);
        return pCreature;
    }

    std::unique_ptr<CZvVtxScreenWorld> m_world;
    std::unique_ptr<CVtxScreenWorldMap> m_map;
};

TEST_F(WorldMapTravelRestTest, OutsideASessionNothingIsSent)
{
    EXPECT_FALSE(Layer().RequestWorldMap(1));
    EXPECT_FALSE(Layer().RequestCloseWorldMap());
    EXPECT_FALSE(Layer().SendWorldMapStatus(1, 2, 3));
    EXPECT_FALSE(Layer().SendTravelRequest("AR0200", -1, "", 0, 0, 0));
    EXPECT_FALSE(Layer().SendTravel("AR0200", -1, "", 0, 0, 0));
    EXPECT_FALSE(Layer().SendRevealArea("AR0200"));
    EXPECT_FALSE(Layer().RequestPartySelect());
    EXPECT_FALSE(Layer().SendPartySelect());
    EXPECT_FALSE(Layer().RequestRest(8, 0));
    EXPECT_FALSE(Layer().SendRest(255, 8, 0));
}

// Each state that holds play: the host's world screen keeps a client's
// travel, party-selection and rest request instead of carrying it out.
TEST_F(WorldMapTravelRestTest, RequestsWhilePlayIsNotFreeAreKept)
{
    HostWith({"Cy"});
    const int slot = SlotOf("Cy");
    Game().m_multiplayerSettings.SetPermission(slot, 6, 1, FALSE);
    SentAny("Cy");
    struct Case {
        const char* what;
        int32_t mode;
        uint8_t token;
        uint8_t resting;
    };
    const Case cases[] = {
        {"dialogue mode", CVtxGame::kGameModeDialog, 0, 0},
        {"locked dialogue mode", CVtxGame::kGameModeDialogLocked, 0, 0},
        {"dialogue token held", CVtxGame::kGameModeNormal, 1, 0},
        {"rest or movie sequence", CVtxGame::kGameModeNormal, 0, 1},
    };
    for (const Case& c : cases) {
        ClearRequests();
        Game().m_gameMode = c.mode;
        Game().m_multiplayerSettings.dialogueOwnerActive = c.token;
        m_world->m_resting = c.resting;
        EXPECT_FALSE(CGameMessageLayer::IsFreeOfSequence()) << c.what;

        EXPECT_TRUE(Receive(&CGameMessageLayer::OnWorldMapRequest, slot, 'L', 'A',
                            fixtures::PayloadBuilder().U32(0x2A0005).Bytes()))
            << c.what;
        EXPECT_EQ(m_world->m_worldMapPending, 1) << c.what;
        EXPECT_EQ(m_world->m_worldMapPlayerId, static_cast<int32_t>(Id("Cy"))) << c.what;
        EXPECT_EQ(m_world->m_worldMapValue, 5) << c.what;

        EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartySelectRequest, slot, 'R', 'A', "")) << c.what;
        EXPECT_EQ(m_world->m_partySelectPending, 1) << c.what;

        EXPECT_TRUE(Receive(&CGameMessageLayer::OnRestRequest, slot, 'T', 'A',
                            fixtures::PayloadBuilder().I32(8).U8(1).Bytes()))
            << c.what;
        EXPECT_EQ(m_world->m_restRequest, 1) << c.what;
        EXPECT_EQ(m_world->m_restRequestValue1, 8) << c.what;
        EXPECT_EQ(m_world->m_restRequestValue2, 1) << c.what;

        EXPECT_EQ(Current(), m_world.get()) << c.what;
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone) << c.what;
    }
    EXPECT_TRUE(SentAny("Cy").empty());
    Game().m_gameMode = CVtxGame::kGameModeNormal;
    Game().m_multiplayerSettings.dialogueOwnerActive = 0;
    m_world->m_resting = 0;
    EXPECT_TRUE(CGameMessageLayer::IsFreeOfSequence());
}

// While play is free the host opens the travel screen for the asking player
// on every machine, with the low 16 bits of the travel-source value; a
// close request closes it everywhere.
TEST_F(WorldMapTravelRestTest, TheHostOpensAndClosesTheTravelScreenForEverybody)
{
    HostWith({"Cy", "Di"});
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnWorldMapRequest, SlotOf("Cy"), 'L', 'A',
                        fixtures::PayloadBuilder().U32(0x12345).Bytes()));
    EXPECT_EQ(Current(), m_map.get());
    EXPECT_EQ(m_map->m_mode, 1);
    EXPECT_EQ(m_map->m_direction, 0x2345);
    EXPECT_EQ(m_map->m_startArea, CResourceName("AR0100"));
    EXPECT_EQ(m_world->m_worldMapPending, 0);
    const std::string open = Head('L', 'C') + Status(1, Id("Cy"), 0x2345);
    for (const char* peer : {"Cy", "Di"}) {
        const auto sent = Sent(peer, 'L', 'C');
        ASSERT_EQ(sent.size(), 1u) << peer;
        EXPECT_EQ(Str(sent[0]), open) << peer;
    }

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnCloseWorldMapRequest, SlotOf("Di"), 'L', 'B', ""));
    EXPECT_EQ(Current(), m_world.get());
    const auto closed = Sent("Cy", 'L', 'C');
    ASSERT_FALSE(closed.empty());
    for (const Bytes& b : closed)
        EXPECT_EQ(Str(b), Head('L', 'C') + Status(0, 0, 0));

    // A close request while the travel screen is not shown changes nothing.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnCloseWorldMapRequest, SlotOf("Di"), 'L', 'B', ""));
    EXPECT_TRUE(Sent("Cy", 'L', 'C').empty());
    EXPECT_EQ(Current(), m_world.get());
}

// A client follows the host's open and close orders and sends nothing back;
// the same order from another player, or a request, changes nothing.
TEST_F(WorldMapTravelRestTest, AClientFollowsOnlyTheHostsTravelScreenOrders)
{
    JoinHostedBy("Ho", {"Cy"});
    const int host = SlotOf("Ho");
    const DWORD me = Net().GetLocalPlayerId();

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnWorldMapStatus, host, 'L', 'C', Status(0, me, 3)));
    EXPECT_EQ(Current(), m_world.get());
    EXPECT_EQ(m_map->m_mayChoose, 0);

    EXPECT_FALSE(Receive(&CGameMessageLayer::OnWorldMapStatus, SlotOf("Cy"), 'L', 'C', Status(1, me, 3)));
    EXPECT_EQ(Current(), m_world.get());

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnWorldMapStatus, host, 'L', 'C', Status(1, me, 3)));
    EXPECT_EQ(Current(), m_map.get());
    EXPECT_EQ(m_map->m_direction, 3);
    // Open again while open: restarted with the new value.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnWorldMapStatus, host, 'L', 'C', Status(1, Id("Cy"), 9)));
    EXPECT_EQ(Current(), m_map.get());
    EXPECT_EQ(m_map->m_direction, 9);
    EXPECT_EQ(m_map->m_mayChoose, 1);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnWorldMapStatus, host, 'L', 'C', Status(0, 0, 0)));
    EXPECT_EQ(Current(), m_world.get());
    EXPECT_TRUE(Sent("Ho", 'L', 'B').empty());

    // The requests are the host's to answer.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnWorldMapRequest, SlotOf("Cy"), 'L', 'A', std::string(4, '\0')));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnCloseWorldMapRequest, SlotOf("Cy"), 'L', 'B', ""));
    EXPECT_EQ(m_world->m_worldMapPending, 0);

    // Closing the travel screen itself asks the host; the request carries
    // the value in 4 bytes.
    m_map->StartTravel(1, 3, 1);
    m_map->EndTravel(FALSE);
    EXPECT_EQ(Sent("Ho", 'L', 'B').size(), 1u);
    // A map opened only to look at closes here alone: the host's travel
    // choice stays open.
    m_map->StartTravel(0, 8, 0);
    m_map->EndTravel(FALSE);
    EXPECT_TRUE(Sent("Ho", 'L', 'B').empty());
    EXPECT_TRUE(Layer().RequestWorldMap(0x10007));
    const auto asked = Sent("Ho", 'L', 'A');
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Str(asked[0]), Head('L', 'A') + fixtures::PayloadBuilder().U32(0x10007).Bytes());
}

// The host saves automatically before the journey a client chose: the saved
// game still holds the world-map position the party left. The journey goes
// to every client with the same record first; "AR0200" cannot be loaded, so
// the host leaves the session, the party stays and the world-map position
// goes back to where it stands.
TEST_F(WorldMapTravelRestTest, TheHostSavesBeforeTheJourneyAClientChose)
{
    HostWith({"Cy"});
    // Cy confirms the save when the host signals it.
    Answer("Cy", 'U', 'B', 'U', 'A', [](const Bytes&) { return Bytes{'D', 'E'}; });
    m_app->m_pCurrentScreen.store(m_map.get());
    CGameSprite* pLeader = PartyLeader();
    const std::string record = TravelRecord("AR0200", 3, "ENTRY", 4, 0, 36000);
    // The order reaches Cy while the host serves the clients before the
    // load, before it leaves the session.
    std::vector<Bytes> orders;
    m_onSleep = [&]() {
        for (Bytes& order : Sent("Cy", 'L', 'E'))
            orders.push_back(std::move(order));
    };

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnTravelRequest, SlotOf("Cy"), 'L', 'D', record));

    EXPECT_EQ(Game().m_currentSaveName, kAutoSave);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(m_dir.Path()) / "mpsave" / kAutoSave));
    EXPECT_EQ(SavedWorldMapArea(), "AR0100");
    EXPECT_EQ(Game().GetWorldMapPosition().m_currentArea, CResourceName("AR0100"));
    EXPECT_EQ(Game().GetWorldMapPosition().m_currentAreaEntry, -1);
    EXPECT_EQ(pLeader->m_pArea, Game().GetLoadedArea("AR0100"));
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    EXPECT_EQ(Current(), m_world.get());
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(Str(orders[0]), Head('L', 'E') + record);
}

// A client ignores a travel request; it makes the host's journey without
// saving and without answering, meeting the host afterwards; a journey from
// anyone but the host, or on the host, is refused.
TEST_F(WorldMapTravelRestTest, AClientMakesOnlyTheHostsJourney)
{
    // A client takes its areas from the host: both stand loaded before.
    CGameSprite* pLeader = PartyLeader();
    CGameArea* pArrival = Game().LoadArea("AR0300LO", 0, 0, 0);
    ASSERT_NE(pArrival, nullptr);
    JoinHostedBy("Ho", {"Cy"});
    m_app->m_pCurrentScreen.store(m_map.get());
    m_map->StartTravel(1, 8, 1);
    SentAny("Ho");
    // A name longer than 8 characters is cut; the journey ends in the middle.
    const std::string record = TravelRecord("AR0300LONGER", 7, "", 8, 1, 0);
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnTravelRequest, SlotOf("Cy"), 'L', 'D', record));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnTravel, SlotOf("Cy"), 'L', 'E', record));
    EXPECT_EQ(pLeader->m_pArea, Game().GetLoadedArea("AR0100"));
    EXPECT_EQ(Current(), m_map.get());

    // The host answers the client's arrival with its own signal.
    Answer("Ho", 'U', 'A', 'U', 'A', [](const Bytes&) { return Bytes{'C', 'H'}; });
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnTravel, SlotOf("Ho"), 'L', 'E', record));
    EXPECT_EQ(pLeader->m_pArea, pArrival);
    EXPECT_EQ(pLeader->m_pos.x / 16, pArrival->viewport.worldWidth / 2 / 16);
    EXPECT_EQ(pLeader->m_pos.y / 12, pArrival->viewport.worldHeight / 2 / 12);
    EXPECT_EQ(Game().GetWorldMapPosition().m_currentArea, CResourceName("AR0300LO"));
    EXPECT_EQ(Game().GetWorldMapPosition().m_currentAreaEntry, 7);
    EXPECT_EQ(Game().m_currentSaveName, "Mine");
    EXPECT_EQ(Current(), m_world.get());
    EXPECT_TRUE(Net().IsSessionActive());
    // The client tells the host its progress and its arrival (answered
    // once), nothing of the world map.
    for (const Bytes& message : SentAny("Ho"))
        EXPECT_EQ(Str(message).substr(0, 3), Head('B', 'A'));
    ASSERT_EQ(P("Ho").answered.size(), 1u);
    EXPECT_EQ(Str(P("Ho").answered[0]), Head('U', 'A') + "DG");

    EndSession();
    HostWith({"Di"});
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnTravel, SlotOf("Di"), 'L', 'E', record));
    EXPECT_EQ(pLeader->m_pArea, pArrival);
}

// A revealed area reaches every machine's world map, its name cut to 8
// characters; the script action sends it in a session.
TEST_F(WorldMapTravelRestTest, ARevealedAreaIsRevealedEverywhere)
{
    Game().m_worldMap.Load(CResourceName("WORLDMAP"));
    ASSERT_NE(Game().m_worldMap.GetArea(0, 0), nullptr);
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRevealArea, 0, 'L', 'F', "\x08" "AR070000"));
    EXPECT_EQ(Game().m_worldMap.GetArea(0, 0)->GetFlags(), 0x4u);

    JoinHostedBy("Ho", {"Cy"});
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnRevealArea, SlotOf("Cy"), 'L', 'F', "\x0B" "AR070000XYZ"));
    EXPECT_EQ(Game().m_worldMap.GetArea(0, 0)->GetFlags(), 0x7u);

    auto* pRunner = CGameAreaScriptRunner::Create();
    ASSERT_NE(pRunner, nullptr);
    pRunner->m_curAction.m_id = 170;
    pRunner->m_curAction.m_string1 = "AR0900";
    EXPECT_EQ(pRunner->ExecuteAction(), -1);
    for (const char* peer : {"Ho", "Cy"}) {
        const auto sent = Sent(peer, 'L', 'F');
        ASSERT_EQ(sent.size(), 1u) << peer;
        EXPECT_EQ(Str(sent[0]), Head('L', 'F') + "\x06" "AR0900") << peer;
    }
}

// Party selection needs permission 6; the host then returns to the pop-up
// and tells the clients, keeping its pause state to go back to.
TEST_F(WorldMapTravelRestTest, PartySelectionNeedsPermissionAndReachesEveryMachine)
{
    HostWith({"Cy"});
    const int slot = SlotOf("Cy");
    Game().m_multiplayerSettings.SetPermission(slot, 6, 0, FALSE);
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartySelectRequest, slot, 'R', 'A', ""));
    EXPECT_EQ(m_world->m_partySelectPending, 0);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_TRUE(Sent("Cy", 'R', 'B').empty());

    Game().m_multiplayerSettings.SetPermission(slot, 6, 1, FALSE);
    m_app->m_pCurrentScreen.store(m_map.get());
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartySelectRequest, slot, 'R', 'A', ""));
    EXPECT_EQ(Current(), m_world.get());
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelectSession);
    EXPECT_EQ(m_world->m_pausedBeforePartySelect, 0);
    EXPECT_EQ(m_world->m_paused, 1);
    EXPECT_EQ(m_world->m_partySelectPending, 0);
    const auto sent = Sent("Cy", 'R', 'B');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('R', 'B') + "\x01");

    // A client: only from the host; the pause state is kept before the
    // pop-up pauses play.
    EndSession();
    ClearRequests();
    JoinHostedBy("Ho", {"Di"});
    m_app->m_pCurrentScreen.store(m_map.get());
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartySelect, SlotOf("Di"), 'R', 'B', "\x01"));
    EXPECT_EQ(Current(), m_map.get());
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartySelectRequest, SlotOf("Di"), 'R', 'A', ""));
    m_world->m_paused = 1;
    m_world->m_pausedBeforePartySelect = 0;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartySelect, SlotOf("Ho"), 'R', 'B', "\x01"));
    EXPECT_EQ(Current(), m_world.get());
    EXPECT_EQ(m_world->m_pausedBeforePartySelect, 1);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelectSession);
    EXPECT_TRUE(Layer().RequestPartySelect());
    EXPECT_EQ(Sent("Ho", 'R', 'A').size(), 1u);
}

// The host rests on a free request and orders every client to rest; a
// client asks the host, but not while it applies the host's order.
TEST_F(WorldMapTravelRestTest, RestIsTheHostsDecision)
{
    HostWith({"Cy"});
    const uint32_t before = Game().m_clock.m_gameTime;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnRestRequest, SlotOf("Cy"), 'T', 'A',
                        fixtures::PayloadBuilder().I32(8).U8(0).Bytes()));
    EXPECT_EQ(m_world->m_restRequest, 0);
    EXPECT_GT(Game().m_clock.m_gameTime, before);
    const auto orders = Sent("Cy", 'T', 'B');
    ASSERT_EQ(orders.size(), 1u);
    // The dream the host chose, then the amount and the flag.
    ASSERT_EQ(orders[0].size(), 3u + 6u);
    EXPECT_EQ(Str(orders[0]).substr(4), fixtures::PayloadBuilder().I32(8).U8(0).Bytes());
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRest, SlotOf("Cy"), 'T', 'B', Str(orders[0]).substr(3)));

    EndSession();
    JoinHostedBy("Ho", {"Di"});
    EXPECT_TRUE(Game().RestParty(255, 8, 0));
    const auto asked = Sent("Ho", 'T', 'A');
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Str(asked[0]), Head('T', 'A') + fixtures::PayloadBuilder().I32(8).U8(0).Bytes());

    const std::string order = fixtures::PayloadBuilder().U8(255).I32(8).U8(0).Bytes();
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRest, SlotOf("Di"), 'T', 'B', order));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnRestRequest, SlotOf("Di"), 'T', 'A', order.substr(1)));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnRest, SlotOf("Ho"), 'T', 'B', order));
    EXPECT_EQ(Layer().m_bApplyingRest, 0);
    EXPECT_TRUE(Sent("Ho", 'T', 'A').empty());
    EXPECT_EQ(m_world->m_restRequest, 0);
}

// Every receive half refuses a message too short for its fields or for a
// length byte it holds, and changes nothing.
TEST_F(WorldMapTravelRestTest, ShortMessagesAreRefused)
{
    struct Case {
        const char* what;
        bool onHost;
        Half half;
        char type;
        char subtype;
        std::string payload;
    };
    const std::string record = TravelRecord("AR0200", 3, "ENTRY", 4, 0, 36000);
    const Case cases[] = {
        {"travel screen request", true, &CGameMessageLayer::OnWorldMapRequest, 'L', 'A', std::string(4, '\x01')},
        {"travel screen order", false, &CGameMessageLayer::OnWorldMapStatus, 'L', 'C', Status(1, 5, 6)},
        {"travel request", true, &CGameMessageLayer::OnTravelRequest, 'L', 'D', record},
        {"journey", false, &CGameMessageLayer::OnTravel, 'L', 'E', record},
        {"revealed area", true, &CGameMessageLayer::OnRevealArea, 'L', 'F', "\x06" "AR0200"},
        {"rest request", true, &CGameMessageLayer::OnRestRequest, 'T', 'A', std::string("\x08\0\0\0\0", 5)},
        {"rest order", false, &CGameMessageLayer::OnRest, 'T', 'B', std::string("\xFF\x08\0\0\0\0", 6)},
    };
    const uint32_t time = Game().m_clock.m_gameTime;
    for (const Case& c : cases) {
        if (c.onHost)
            HostWith({"Cy"});
        else
            JoinHostedBy("Cy");
        const int slot = SlotOf("Cy");
        SentAny("Cy");
        for (size_t n = 0; n < c.payload.size(); ++n)
            EXPECT_FALSE(Receive(c.half, slot, c.type, c.subtype, c.payload.substr(0, n))) << c.what << " " << n;
        EXPECT_TRUE(SentAny("Cy").empty()) << c.what;
        EndSession();
    }
    EXPECT_EQ(Current(), m_world.get());
    EXPECT_EQ(m_world->m_worldMapPending, 0);
    EXPECT_EQ(m_world->m_worldMapPlayerId, -1);
    EXPECT_EQ(m_world->m_restRequest, 0);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    EXPECT_EQ(Game().m_currentSaveName, "Mine");
    EXPECT_EQ(Game().GetWorldMapPosition().m_currentArea, CResourceName("AR0100"));
    EXPECT_EQ(Game().m_clock.m_gameTime, time);
}

} // namespace
