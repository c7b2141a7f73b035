// The world map's travel: the price and facing of a chosen route, the
// choices that do nothing, the automatic save, the party's placement at the
// entry point, the time since rest and the failed journey.
#include "gamescreens/VtxScreenWorldMap.h"

#include "area/CSearchBitmap.h"
#include "game/CWorldMap.h"
#include "object/CGameItemList.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "kelvor/area/TravelAreaTest.h"
#include "kelvor/game/FeedbackShown.h"
#include "kelvor/gamescreens/WorldMapRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::WorldMapWriter;
using loadedarea::AddEntrance;

constexpr uint32_t kTicksPerHour = 4500;
constexpr uint32_t kStartTime = 1000000;

// World-map area indexes.
enum : int32_t { kHome, kMiddle, kFar, kSeenOnly, kReachOnly, kAlone, kMissing };

// The party stands in "AR0100" (open ground, visible). The world map leads
// from it to "AR0200" (time 1) and on to "AR0300" (time 3), and back the
// same way; "AR0400" is only visible, "AR0500" only reachable, "AR0600" has
// no links and "AR0700" no area file. Every sleep of the travel sees its
// frame drawn.
class WorldMapTravelTest : public TravelAreaTest {
protected:
    void SetUp() override
    {
        TravelAreaTest::SetUp();
        // The table was looked for before the file existed: a load under
        // another name makes the next one look again.
        Game().m_ruleTables.WMapLay.Load("");
        Game().m_ruleTables.WMapLay.Load("WMapLay");
        Game().m_worldMap.Load(CResourceName("WORLDMAP"));
        Game().m_temporaryFolder = ".\\temp\\";
        Game().m_currentSaveName = "Mine";
        Game().m_clock.m_gameTime = kStartTime;
        m_middle = NewLoadedArea(1, "AR0200");
        m_far = NewLoadedArea(2, "AR0300");
        NewLoadedArea(3, "AR0600");
        m_map = std::make_unique<CVtxScreenWorldMap>();
        m_app->m_pScreenWorldMap = m_map.get();
        m_app->m_pCurrentScreen.store(m_map.get());
        // A paused game: an area becoming visible keeps the clock where it
        // is, so that the clock shows the travel time alone.
        m_app->m_pScreenWorld->m_paused = 1;
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_pScreenWorldMap = nullptr;
        m_map.reset();
        TravelAreaTest::TearDown();
    }
    void WriteFiles() override
    {
        m_dir.WriteFile("override/WMAPLAY.2DA", Layout().Text());
        std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "temp");
        m_dir.WriteFile("override/WORLDMAP.WMP", Map().Bytes());
    }
    void Slept(DWORD) override { ++m_sleeps; }
    // Members have just rested.
    void Joined(CGameSprite* pMember) override { pMember->m_restTime = Game().m_clock.m_gameTime; }

    static fixtures::TwoDaWriter Layout()
    {
        fixtures::TwoDaWriter table("-1");
        table.Columns({"MAP_AREA"});
        const char* names[] = {"AR0100", "AR0200", "AR0300", "AR0400", "AR0500", "AR0600", "AR0700"};
        for (int i = 0; i < 7; ++i)
            table.Row(names[i], {std::to_string(i)});
        return table;
    }
    static WorldMapWriter::Area MapArea(const char* name, uint32_t flags, int32_t x, uint32_t first, uint32_t count)
    {
        WorldMapWriter::Area area;
        area.name = name;
        area.flags = flags;
        area.x = x;
        area.y = 100;
        area.groupFirst[0] = first;
        area.groupCount[0] = count;
        return area;
    }
    // Links: 0 home->middle (1), 1 middle->far (3), 2 middle->home (1),
    // 3 far->middle (3); the entry sides 0x8, 0x4, 0x2, 0x1.
    static WorldMapWriter Map()
    {
        WorldMapWriter writer;
        WorldMapWriter::Map& map = writer.AddMap();
        map.areas = {MapArea("AR0100", 0x5, 100, 0, 1),  MapArea("AR0200", 0x5, 200, 1, 2),
                     MapArea("AR0300", 0x5, 300, 3, 1),  MapArea("AR0400", 0x1, 100, 0, 0),
                     MapArea("AR0500", 0x4, 100, 0, 0),  MapArea("AR0600", 0x5, 400, 0, 0),
                     MapArea("AR0700", 0x5, 100, 0, 0)};
        map.links = {{kMiddle, 1, 0x8}, {kFar, 3, 0x4}, {kHome, 1, 0x2}, {kMiddle, 3, 0x1}};
        return writer;
    }
    // A party member in "AR0100" whose time since rest is so many hours.
    CGameSprite* NewMemberRested(POINT at, uint32_t restHours)
    {
        CGameSprite* pCreature = NewMember(at);
        pCreature->m_restTime = Game().m_clock.m_gameTime - restHours * kTicksPerHour;
        return pCreature;
    }
    // The next case starts from an empty party, seen in the party's area.
    void EmptyParty()
    {
        TravelAreaTest::EmptyParty();
        Game().m_visibleAreaIndex = 0;
    }
    // The map opens in travel mode at the party's world-map position.
    void OpenAt(const char* area, int32_t link = -1)
    {
        Game().m_worldMapPosition.m_currentArea = CResourceName(area);
        Game().m_worldMapPosition.m_currentAreaEntry = link;
        m_map->m_startArea = CResourceName(area);
        m_map->m_startLink = link;
        m_map->m_mode = 1;
        m_map->m_mayChoose = 1;
        m_map->m_requestPending = 0;
        m_app->m_pCurrentScreen.store(m_map.get());
    }
    void Choose(int32_t area) { m_map->TravelToArea(area, {0, 0}); }
    // The cell a member placed k-th stands on at an open entry cell.
    POINT FormationCell(POINT entryCell, int16_t facing, int k)
    {
        POINT* pPoints = Game().selectionGroup.GetFormationPoints(
            Game().formation, static_cast<int16_t>(((facing + 8) * 360 / 16) % 360), TRUE);
        const POINT cell = {entryCell.x + pPoints[k].x / 1000, entryCell.y + pPoints[k].y / 1000};
        delete[] pPoints;
        return cell;
    }
    CGameArea* AreaOf(CGameSprite* pCreature) { return pCreature->m_pArea; }
    bool MapOpen() const { return m_map->m_mayChoose != 0; }

    std::unique_ptr<CVtxScreenWorldMap> m_map;
    CGameArea* m_middle = nullptr;
    CGameArea* m_far = nullptr;
    int m_sleeps = 0;
};

// ---- Price and facing of the route ----

// From an area the route's links add up; from the middle of a link, going on
// to its target or back to its start costs half the link; the facing comes
// from the last link's entry side. Without an entrance of the destination
// the party enters at the middle of the facing's edge.
TEST_F(WorldMapTravelTest, TheRouteIsPricedFromWhereThePartyStands)
{
    struct Case {
        const char* what;
        const char* start;
        int32_t link;
        int32_t destination;
        uint32_t ticks;
        int16_t facing;
        POINT edge;   // the entry point on a 640 x 360 area
    };
    const Case cases[] = {
        {"two links", "AR0100", -1, kFar, 72000, 8, {320, 239}},
        {"on along a link", "AR0100", 1, kFar, 27000, 8, {320, 239}},
        {"back along a link", "AR0100", 1, kMiddle, 27000, 0, {320, 120}},
        {"one link", "AR0300", -1, kMiddle, 54000, 0, {320, 120}},
        {"no route", "AR0100", -1, kAlone, 0, 8, {320, 239}},
    };
    const char* names[] = {"AR0100", "AR0200", "AR0300", "", "", "AR0600"};
    NeverSave(m_area);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pLeader = NewMember(Centre(5, 5));
        const uint32_t before = Game().m_clock.m_gameTime;
        OpenAt(c.start, c.link);

        Choose(c.destination);

        CGameArea* pArrival = Game().GetLoadedArea(names[c.destination]);
        EXPECT_EQ(AreaOf(pLeader), pArrival);
        EXPECT_EQ(Game().m_clock.m_gameTime - before, c.ticks > 900 ? c.ticks : 0u);
        EXPECT_EQ(pLeader->m_direction, c.facing);
        const POINT cell = FormationCell(CellOf(c.edge), c.facing, 0);
        EXPECT_EQ(CellOf(pLeader->m_pos).x, cell.x);
        EXPECT_EQ(CellOf(pLeader->m_pos).y, cell.y);
        EXPECT_EQ(Game().GetWorldMapPosition().m_currentArea, CResourceName(names[c.destination]));
        EXPECT_EQ(Game().GetWorldMapPosition().m_currentAreaEntry, -1);
        EXPECT_FALSE(MapOpen());
        EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenWorld);
        EmptyParty();
    }
}

// The last link's entry side decides the facing, in the order 0x1, 0x4, 0x8,
// 0x2.
TEST_F(WorldMapTravelTest, TheLastLinksEntrySideGivesTheFacing)
{
    const struct {
        uint32_t flags;
        int16_t facing;
    } cases[] = {{0x1, 0}, {0x4, 8}, {0x8, 12}, {0x2, 4}, {0x5, 0}, {0xC, 8}, {0xA, 12}};
    NeverSave(m_area);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        platform::WriteLE32(Game().m_worldMap.GetLink(0, 0)->m_data + 40, c.flags);
        CGameSprite* pLeader = NewMember(Centre(5, 5));
        OpenAt("AR0100");
        Choose(kMiddle);
        EXPECT_EQ(AreaOf(pLeader), m_middle);
        EXPECT_EQ(pLeader->m_direction, c.facing);
        EmptyParty();
    }
}

// ---- Choices that do nothing ----

// Choosing the party's own area closes the map at no cost and without a
// save; a destination that is not visible and reachable, a closed choice, a
// party whose first member cannot be held and a start that is not on the
// world map change nothing, and the map stays open.
TEST_F(WorldMapTravelTest, ChoicesThatMakeNoJourney)
{
    CGameSprite* pLeader = NewMember(Centre(5, 5));
    const uint32_t before = Game().m_clock.m_gameTime;

    OpenAt("AR0100");
    Choose(kHome);
    EXPECT_FALSE(MapOpen());
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenWorld);
    EXPECT_EQ(Game().m_clock.m_gameTime, before);
    EXPECT_EQ(Game().m_currentSaveName, "Mine");
    EXPECT_EQ(AreaOf(pLeader), m_area);

    struct Case {
        const char* what;
        const char* start;
        int32_t destination;
        std::function<void()> arrange;
    };
    // The last case empties the party.
    const Case cases[] = {
        {"only visible", "AR0100", kSeenOnly, [] {}},
        {"only reachable", "AR0100", kReachOnly, [] {}},
        {"view mode", "AR0100", kMiddle, [this] { m_map->m_mode = 0; }},
        {"may not choose", "AR0100", kMiddle, [this] { m_map->m_mayChoose = 0; }},
        {"waits for the host", "AR0100", kMiddle, [this] { m_map->m_requestPending = 1; }},
        {"start not on the map", "AR9999", kMiddle, [] {}},
        {"no start area", "", kMiddle, [] {}},
        {"no party", "AR0100", kMiddle, [this] { EmptyParty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenAt(c.start);
        c.arrange();
        Choose(c.destination);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_map.get());
        if (Game().m_partyCount > 0)
            EXPECT_EQ(AreaOf(pLeader), m_area);
        EXPECT_EQ(Game().GetWorldMapPosition().m_currentArea, CResourceName(c.start));
        EXPECT_EQ(Game().m_clock.m_gameTime, before);
        EXPECT_EQ(Game().m_currentSaveName, "Mine");
        EXPECT_EQ(m_sleeps, 0);
    }
}

// ---- The automatic save ----

// Leaving an area that may be saved saves automatically with its picture and
// writes the area into the temporary folder; an area never saved is neither.
TEST_F(WorldMapTravelTest, LeavingAnAreaSavesAutomaticallyUnlessItIsNeverSaved)
{
    NewMember(Centre(5, 5));
    OpenAt("AR0100");
    Choose(kMiddle);
    EXPECT_EQ(Game().m_currentSaveName, "000000000-Auto-Save");
    EXPECT_EQ(m_area->imageStored, 1);

    EmptyParty();
    m_area->imageStored = 0;
    Game().m_currentSaveName = "Mine";
    NeverSave(m_middle);
    Game().m_visibleAreaIndex = m_middle->areaSlot;
    CGameSprite* pLeader = NewCreature();
    pLeader->AddToArea(m_middle, Centre(5, 5), 0, CGameObject::LIST_SORTED);
    MakePartyMember(pLeader);
    OpenAt("AR0200");
    Choose(kHome);
    EXPECT_EQ(AreaOf(pLeader), m_area);
    EXPECT_EQ(Game().m_currentSaveName, "Mine");
    EXPECT_EQ(m_middle->imageStored, 0);
}

// ---- Placement ----

// The members arrive in formation at the "frommap" entrance, facing as the
// entrance does; a dead member lying as a body goes to the back list without
// a facing and is not selected; the destination becomes the visible area.
TEST_F(WorldMapTravelTest, TheMembersArriveInFormationAtTheEntrance)
{
    NeverSave(m_area);
    const POINT entrance = Centre(20, 15);
    AddEntrance(m_far, "frommap", entrance, 4);
    std::vector<CGameSprite*> party = NewParty(3);
    SetDead(party[1]);
    party[1]->m_direction = 9;

    OpenAt("AR0100");
    Choose(kFar);

    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(AreaOf(party[k]), m_far);
        const POINT cell = FormationCell(CellOf(entrance), 4, k);
        EXPECT_EQ(party[k]->m_pos.x, cell.x * 16 + 8);
        EXPECT_EQ(party[k]->m_pos.y, cell.y * 12 + 6);
    }
    EXPECT_EQ(party[0]->m_direction, 4);
    EXPECT_EQ(party[2]->m_direction, 4);
    EXPECT_EQ(party[1]->m_listType, CGameObject::LIST_BACK);
    EXPECT_EQ(party[1]->m_direction, 9);
    EXPECT_TRUE(Game().selectionGroup.IsMember(party[0]->GetId()));
    EXPECT_FALSE(Game().selectionGroup.IsMember(party[1]->GetId()));
    EXPECT_TRUE(Game().selectionGroup.IsMember(party[2]->GetId()));
    EXPECT_EQ(Game().GetVisibleArea(), m_far);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
}

// The second member's formation cell lies inside a walled box: it is
// searched again around the first member and lands in its sight.
TEST_F(WorldMapTravelTest, AMemberCutOffByAWallStandsInSightOfThePreviousOne)
{
    NeverSave(m_area);
    m_far->searchMap.Load(m_far, kWalledMap);
    const int16_t facing = 0;
    const POINT first = FormationCell({0, 0}, facing, 0);
    const POINT second = FormationCell({0, 0}, facing, 1);
    ASSERT_FALSE(first.x == second.x && first.y == second.y);
    const POINT entryCell = {26 - second.x, 12 - second.y};
    AddEntrance(m_far, "frommap", Centre(entryCell.x, entryCell.y), facing);
    std::vector<CGameSprite*> party = NewParty(2);

    OpenAt("AR0100");
    Choose(kFar);

    const POINT placed = CellOf(party[1]->m_pos);
    EXPECT_FALSE(placed.x >= 24 && placed.x <= 28 && placed.y >= 10 && placed.y <= 14);
    EXPECT_TRUE(m_far->CheckLOS(party[0]->m_pos, party[1]->m_pos, party[1]->GetTerrainTable(), FALSE));
}

// The entry point: the named entrance, the facing's edge when the area has
// no such entrance, the middle with an encounter.
TEST_F(WorldMapTravelTest, TheEntryPointFollowsEntranceFacingAndEncounter)
{
    NeverSave(m_area);
    AddEntrance(m_far, "frommap", Centre(20, 15), 4);
    const struct {
        const char* what;
        const char* entrance;
        int16_t facing;
        BYTE encounter;
        POINT entry;
        int16_t arrivalFacing;
    } cases[] = {
        {"entrance", "FROMMAP", 12, 0, Centre(20, 15), 4},
        {"missing entrance", "nowhere", 12, 0, {160, 180}, 12},
        {"no entrance", "", 4, 0, {479, 180}, 4},
        {"encounter", "frommap", 8, 1, {320, 180}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite* pLeader = NewMember(Centre(5, 5));
        EXPECT_TRUE(m_map->ExecuteTravel(CResourceName("AR0300"), c.entrance, c.facing, c.encounter, 0));
        const POINT cell = FormationCell(CellOf(c.entry), c.arrivalFacing, 0);
        EXPECT_EQ(CellOf(pLeader->m_pos).x, cell.x);
        EXPECT_EQ(CellOf(pLeader->m_pos).y, cell.y);
        EXPECT_EQ(pLeader->m_direction, c.arrivalFacing);
        EmptyParty();
    }
}

// ---- Time ----

// Travel adds to the time since rest only up to 30 hours; a member beyond
// keeps what it has. The clock moves by the travel time when it is more
// than 900 ticks; the travel's feedback line, shown where the world screen is
// up, names the time when it is 4500 ticks or more.
TEST_F(WorldMapTravelTest, TimeSinceRestGrowsUpToThirtyHours)
{
    NeverSave(m_area);
    const struct {
        uint32_t ticks;
        uint32_t hoursBefore;
        uint32_t hoursAfter;
    } cases[] = {{72000, 10, 26}, {72000, 20, 30}, {72000, 40, 40}, {9000, 29, 30}, {9000, 0, 2}, {900, 40, 40}};
    // The calendar and the talk table the time is told with.
    m_dir.WriteFile("override/MONTHS.2da", fixtures::TwoDaWriter("0").Columns({"DAYS"}).Row("0", {"30"}).Text());
    ASSERT_TRUE(m_app->m_dimm.m_keyTable.Reload());
    Game().m_ruleTables.MONTHS.Load("");
    Game().m_ruleTables.MONTHS.Load("MONTHS");
    ASSERT_EQ(Game().m_ruleTables.MONTHS.GetAtByName(CString("DAYS"), CString("0")), CString("30"));
    ASSERT_NO_FATAL_FAILURE(feedbacktest::InstallEmptyTalkTable(*m_app, m_dir));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ticks) + " " + std::to_string(c.hoursBefore));
        CGameSprite* pMember = NewMemberRested(Centre(5, 5), c.hoursBefore);
        const uint32_t before = Game().m_clock.m_gameTime;
        feedbacktest::ShowFeedbackOnWorld(*m_app);
        m_app->m_cMessageQueue.RemoveAll();
        EXPECT_TRUE(m_map->ExecuteTravel(CResourceName("AR0200"), "", 0, 0, c.ticks));
        const uint32_t moved = Game().m_clock.m_gameTime - before;
        EXPECT_EQ(moved, c.ticks > 900 ? c.ticks : 0u);
        CString travelled;
        Game().m_clock.FormatTimeShort(c.ticks, 19261, travelled);
        EXPECT_EQ(feedbacktest::PanelLines(*m_app),
                  c.ticks >= 4500 ? std::vector<std::string>{static_cast<LPCSTR>(travelled)} : std::vector<std::string>{});
        if (c.ticks > 900)
            EXPECT_EQ(Game().m_clock.m_gameTime - pMember->m_restTime, c.hoursAfter * kTicksPerHour);
        else
            EXPECT_EQ(Game().m_clock.m_gameTime - pMember->m_restTime, c.hoursAfter * kTicksPerHour - c.ticks);
        EmptyParty();
        Game().m_visibleAreaIndex = 0;
    }
}

// ---- A failed journey ----

// An area that cannot be loaded: the progress display closes, the party
// stays and the world-map position is put back; the map closes.
TEST_F(WorldMapTravelTest, AFailedLoadLeavesThePartyAndThePositionWhereTheyWere)
{
    NeverSave(m_area);
    CGameSprite* pLeader = NewMember(Centre(5, 5));
    const uint32_t before = Game().m_clock.m_gameTime;
    OpenAt("AR0200", 1);

    Choose(kMissing);

    EXPECT_EQ(AreaOf(pLeader), m_area);
    EXPECT_EQ(Game().GetWorldMapPosition().m_currentArea, CResourceName("AR0200"));
    EXPECT_EQ(Game().GetWorldMapPosition().m_currentAreaEntry, 1);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
    EXPECT_EQ(Game().m_clock.m_gameTime, before);
    EXPECT_FALSE(MapOpen());
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenWorld);
    // The leader's hold was given back.
    CGameObject* pObject = nullptr;
    EXPECT_EQ(Game().m_objectRegistry.GetDeny(pLeader->GetId(), 1, &pObject, 0), CGameObjectRegistry::kDone);
    Game().m_objectRegistry.ReleaseDeny(pLeader->GetId(), 1);

    // Without a party member to hold the journey fails the same way.
    EmptyParty();
    EXPECT_FALSE(m_map->ExecuteTravel(CResourceName("AR0200"), "", 0, 0, 72000));
    EXPECT_EQ(Game().m_clock.m_gameTime, before);
    EXPECT_EQ(m_app->m_progressStatus.m_showing, 0);
}

// ---- From the map ----

// The screen's rig: "AR0100" at map area 0, "AR0200" at area 1 one link of
// time 1 away, entered from its "frommap" entrance.
class WorldMapJourneyTest : public WorldMapRigTest {
protected:
    // Every sleep of the journey sees its frame drawn.
    void SetUp() override
    {
        WorldMapRigTest::SetUp();
        testhooks::SetSleepHook([this](DWORD) {
            ++m_sleeps;
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
    }
    void TearDown() override
    {
        testhooks::SetSleepHook(nullptr);
        WorldMapRigTest::TearDown();
    }
    CGameArea* Destination()
    {
        CGameArea* pArea = OtherArea();
        pArea->loaded = 1;
        pArea->searchMap.width = kCellsX;
        pArea->searchMap.height = kCellsY;
        pArea->searchMap.cellFlags = new uint8_t[kCellsX * kCellsY]();
        pArea->occupancy = new uint8_t[kCellsX * kCellsY / 2]();
        pArea->viewport.worldWidth = kCellsX * CSelectionGroup::CellWidth;
        pArea->viewport.worldHeight = kCellsY * CSelectionGroup::CellHeight;
        pArea->viewport.viewRect = m_area->viewport.viewRect;
        pArea->visibility.Init(pArea);
        pArea->markerObject = CGameItemList::Create();
        AddEntrance(pArea, "frommap", {400, 300}, 4);
        return pArea;
    }

    int m_sleeps = 0;
};

// Releasing the pointer over a reachable area on the map takes the party
// there: the members stand around the entrance facing as it does, the clock
// has moved by the route's time, the world-map position names the area and
// the world screen is current.
TEST_F(WorldMapJourneyTest, ChoosingAnAreaOnTheMapTakesThePartyThere)
{
    const int32_t first = AddMember();
    const int32_t second = AddMember();
    CGameArea* pDestination = Destination();
    m_app->m_pScreenWorld->m_paused = 1;
    const uint32_t before = m_game->m_clock.m_gameTime;
    Open(1);

    ChooseArea(1);

    for (const int32_t id : {first, second}) {
        CGameSprite* pMember = Creature(id);
        EXPECT_EQ(pMember->m_pArea, pDestination);
        EXPECT_LE(std::abs(pMember->m_pos.x / 16 - 400 / 16), 3);
        EXPECT_LE(std::abs(pMember->m_pos.y / 12 - 300 / 12), 3);
        EXPECT_EQ(pMember->m_direction, 4);
    }
    EXPECT_EQ(m_game->m_clock.m_gameTime - before, 18000u);
    EXPECT_EQ(m_game->GetWorldMapPosition().m_currentArea, CResourceName("AR0200"));
    EXPECT_EQ(m_game->GetWorldMapPosition().m_currentAreaEntry, -1);
    EXPECT_EQ(m_game->m_currentSaveName, "000000000-Auto-Save");
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenWorld);
    EXPECT_EQ(m_wmap->m_mayChoose, 0);
}

} // namespace
