// The world map: load and write of the resource byte for byte, the area
// flags, the area names through the layout table, and the route search.
#include "game/CWorldMap.h"

#include "game/CVtxGame.h"

#include "fixtures/TwoDaWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::WorldMapWriter;

class WorldMapTest : public OverrideFolderTest {
protected:
    // The application's pointer is cleared before the game is destroyed, so it does not point at a
    // dead game in between.
    void TearDown() override
    {
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // Installs the resource "WORLDMAP" and the layout table, builds the game
    // and loads the map.
    CWorldMap& Load(const WorldMapWriter& writer, const std::vector<std::vector<std::string>>& layout = {})
    {
        // A row's name is the area name and its MAP_AREA cell the index of that area in the map.
        // Without rows the table has just its column.
        fixtures::TwoDaWriter table("-1");
        table.Columns({"MAP_AREA"});
        for (const auto& row : layout)
            table.Row(row[0], {row[1]});
        m_dir.WriteFile("override/WMAPLAY.2DA", table.Text());
        InstallFiles("WMP", {{"WORLDMAP", writer.Bytes()}});
        m_game = std::make_unique<CVtxGame>();
        // The application must point at the game before the map loads. The reference returned
        // below belongs to m_game, so it ends with TearDown or with another Load in the same test.
        m_app->m_pVtxGame = m_game.get();
        m_game->m_worldMap.Load(CResourceName("WORLDMAP"));
        return m_game->m_worldMap;
    }
    // BuildImage allocates the block and leaves it to the caller, so the bytes are copied out and
    // the block is freed with delete[].
    static std::string Image(CWorldMap& map)
    {
        BYTE* pData = nullptr;
        uint32_t nSize = 0;
        map.BuildImage(pData, nSize);
        std::string bytes(reinterpret_cast<const char*>(pData), nSize);
        delete[] pData;
        return bytes;
    }
    // Takes over the list: copies the link indexes in list order, then deletes it. The list must
    // not be null, so a test that expects no route compares FindRoute with nullptr instead of
    // passing the result here.
    static std::vector<int32_t> Take(CWorldMapLinkList* pList)
    {
        std::vector<int32_t> out;
        POSITION pos = pList->GetHeadPosition();
        while (pos != nullptr)
            out.push_back(pList->GetNext(pos));
        delete pList;
        return out;
    }
    std::unique_ptr<CVtxGame> m_game;
};

// Fills link group 0 only; groups 1 to 3 keep the writer's defaults. The first value is an index
// into the links of the area's own map.
WorldMapWriter::Area MakeArea(const std::string& name, uint32_t flags, uint32_t first = 0, uint32_t count = 0)
{
    WorldMapWriter::Area area;
    area.name = name;
    area.flags = flags;
    area.groupFirst[0] = first;
    area.groupCount[0] = count;
    return area;
}

// A0 -> A1 (10), A0 -> A2 (3), A1 -> A3 (1), A2 -> A1 (4).
WorldMapWriter FourAreas(uint32_t area2Flags = 0x5)
{
    WorldMapWriter writer;
    WorldMapWriter::Map& map = writer.AddMap();
    // Area 0 owns links 0 and 1, area 1 link 2 and area 2 link 3; area 3 has no way out.
    map.areas = {MakeArea("AR0100", 0x5, 0, 2), MakeArea("AR0200", 0x5, 2, 1), MakeArea("AR0300", area2Flags, 3, 1),
                 MakeArea("AR0400", 0x5)};
    // Each link is target area, distance, entrance flags. The area it starts from is not stored in
    // it but follows from the group that holds it.
    map.links = {{1, 10, 0}, {2, 3, 0}, {3, 1, 0}, {1, 4, 0}};
    return writer;
}

// The argument moves the map entries within the file and leaves the records alone. Link and area
// indexes start at 0 again in the second map, so its area 0 owns links 0 and 1 of that map, not of
// the file.
WorldMapWriter TwoMaps(bool bEntriesLast)
{
    WorldMapWriter writer;
    writer.SetEntriesLast(bEntriesLast);
    WorldMapWriter::Map& first = writer.AddMap();
    first.areas = {MakeArea("AR0100", 0x1, 0, 1), MakeArea("AR0101", 0x9)};
    first.links = {{1, 7, 0x4}};
    WorldMapWriter::Map& second = writer.AddMap();
    second.background = "WMAP2";
    second.areas = {MakeArea("AR0600", 0x3, 0, 2), MakeArea("AR0601", 0x1), MakeArea("AR0602", 0x1)};
    second.links = {{1, 2, 0}, {2, 5, 0x8}};
    return writer;
}

} // namespace

TEST_F(WorldMapTest, OneMapComesBackByteForByte)
{
    const WorldMapWriter oneMap = FourAreas();
    EXPECT_EQ(Image(Load(oneMap)), oneMap.Bytes());
}

TEST_F(WorldMapTest, TwoMapsAreWrittenWithTheirOwnOffsets)
{
    // Read from a file whose map entries come last, written back in the
    // game's order: every record the same, only the offsets rewritten.
    CWorldMap& map = Load(TwoMaps(true));
    ASSERT_EQ(map.GetMapCount(), 2u);
    EXPECT_EQ(map.GetMap(1)->GetBackground(), "WMAP2");
    EXPECT_EQ(map.GetArea(1, 2)->GetAreaName(), "AR0602");
    EXPECT_EQ(map.GetLink(1, 1)->GetDistance(), 5u);
    EXPECT_EQ(map.GetLink(0, 0)->GetEntranceFlags(), 0x4u);
    EXPECT_EQ(Image(map), TwoMaps(false).Bytes());
    // BuildImage also updates the offsets held by the loaded map, so these checks have to follow
    // the Image call.
    EXPECT_EQ(map.GetMapEntryOffset(), 16u);
    // Map 1's areas follow map 0's; its links follow map 0's links.
    EXPECT_EQ(map.GetMap(1)->GetAreaOffset(), 16u + 2 * 184 + 2 * 240);
    // A map entry takes 184 bytes, an area 240 and a link 216. All five areas come before the
    // first link, so map 1's links start at 16 + 368 + 1200 + 216 = 1800.
    EXPECT_EQ(map.GetMap(1)->GetLinkOffset(), 16u + 2 * 184 + 5 * 240 + 216);
}

TEST_F(WorldMapTest, FourAreaExampleMarshalsAndRoutes)
{
    CWorldMap& map = Load(FourAreas());
    map.Marshal(".\\save\\");
    std::ifstream file(m_dir / "save/WORLDMAP.WMP", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // One map with four areas and four links: 16 + 184 + 4 * 240 + 4 * 216 = 2024 bytes. The areas
    // start at 16 + 184 = 200 and the links at 200 + 960 = 1160.
    ASSERT_EQ(written.size(), 2024u);
    EXPECT_EQ(map.GetMap(0)->GetAreaOffset(), 200u);
    EXPECT_EQ(map.GetMap(0)->GetLinkOffset(), 1160u);
    EXPECT_EQ(written, FourAreas().Bytes());

    // A route lists link indexes in travel order. Links 1, 3 and 2 lead over areas 2 and 1 for 3 +
    // 4 + 1 = 8, which beats the shorter chain of links 0 and 2 at 10 + 1 = 11.
    EXPECT_EQ(Take(map.FindRoute(0, 0, 3)), (std::vector<int32_t>{1, 3, 2}));
    // From an area to itself the route is an empty list, not null; null means that there is no
    // route.
    EXPECT_TRUE(Take(map.FindRoute(0, 0, 0)).empty());
    EXPECT_EQ(map.FindLinkTo(0, 2, 1), 3);
    EXPECT_EQ(map.FindLinkTo(0, 3, 0), -1);
    EXPECT_EQ(map.FindAreaOfLink(0, 2), 1);
    EXPECT_EQ(map.FindAreaOfLink(0, 3), 2);
}

TEST_F(WorldMapTest, RoutesAvoidAreasThatAreNotReachable)
{
    // Without 0x4 on area 2 the cheaper way through it is closed.
    CWorldMap& map = Load(FourAreas(0x1));
    // The route falls back to links 0 and 2, at a distance of 11 instead of 8.
    EXPECT_EQ(Take(map.FindRoute(0, 0, 3)), (std::vector<int32_t>{0, 2}));
    // Nor may the destination itself lack it.
    EXPECT_EQ(map.FindRoute(0, 0, 2), nullptr);
}

TEST_F(WorldMapTest, GroupsAreWalkedInTheOrderZeroTwoOneThree)
{
    WorldMapWriter writer;
    WorldMapWriter::Map& m = writer.AddMap();
    WorldMapWriter::Area start = MakeArea("AR0100", 0x5);
    // Group g holds just link g, so the order of the links shows the order in which the groups
    // were walked.
    for (int g = 0; g < 4; ++g) {
        start.groupFirst[g] = static_cast<uint32_t>(g);
        start.groupCount[g] = 1;
    }
    m.areas = {start, MakeArea("AR0200", 0x5)};
    // Four links of equal distance to area 1.
    m.links = {{1, 2, 0}, {1, 2, 0}, {1, 2, 0}, {1, 2, 0}};
    CWorldMap& map = Load(writer);
    EXPECT_EQ(Take(map.GetAreaLinks(0, 0)), (std::vector<int32_t>{0, 2, 1, 3}));
    EXPECT_EQ(map.GetGroupLinkCount(0, 0, 2), 1u);
    EXPECT_EQ(map.GetGroupLink(0, 0, 3, 0), map.GetLink(0, 3));
    // All four links cost the same, and the one walked first, link 0, is kept.
    EXPECT_EQ(Take(map.FindRoute(0, 0, 1)), (std::vector<int32_t>{0}));
}

TEST_F(WorldMapTest, MarkingRevealingAndFindingAreas)
{
    // The map has areas 0 to 3, so the cell "7" is a number but lies outside it, and "x" is no
    // number at all.
    CWorldMap& map = Load(FourAreas(),
                          {{"ar0100", "0"}, {"AR0900", "1"}, {"AR0300", "2"}, {"AR0800", "7"}, {"AR0500", "x"}});
    // The flags start from 0 so that the values below show exactly the bits that marking sets: 0x8
    // and 0x1 for both areas, and 0x4 as well for "ar0100".
    map.GetArea(0, 0)->SetFlags(0);
    map.GetArea(0, 1)->SetFlags(0);
    EXPECT_TRUE(map.MarkAreaVisited(0, "ar0100"));
    EXPECT_EQ(map.GetArea(0, 0)->GetFlags(), 0xDu);
    EXPECT_TRUE(map.MarkAreaVisited(0, "AR0900"));
    EXPECT_EQ(map.GetArea(0, 1)->GetFlags(), 0x9u);

    // Revealing switches bit 0x2 and keeps the rest: 0x5 becomes 0x7 and goes back to 0x5.
    EXPECT_TRUE(map.SetAreaRevealed(0, "AR0300", TRUE));
    EXPECT_EQ(map.GetArea(0, 2)->GetFlags(), 0x7u);
    EXPECT_TRUE(map.SetAreaRevealed(0, "AR0300", FALSE));
    EXPECT_EQ(map.GetArea(0, 2)->GetFlags(), 0x5u);

    // A value that is no area of this map shows that a failed FindArea leaves its output alone.
    uint32_t nArea = 99;
    // Missing rows, cells that are not numbers and indexes past the map's
    // areas are all "not on the map"; nothing changes.
    for (const char* szName : {"AR0700", "AR0500", "AR0800", "AR1300"}) {
        SCOPED_TRACE(szName);
        EXPECT_FALSE(map.FindArea(0, szName, nArea));
        EXPECT_FALSE(map.MarkAreaVisited(0, szName));
        EXPECT_FALSE(map.SetAreaRevealed(0, szName, TRUE));
    }
    EXPECT_EQ(nArea, 99u);
}

TEST_F(WorldMapTest, MazeNamesMapToAreaTenOnlyWhenTheMapHasIt)
{
    WorldMapWriter writer;
    WorldMapWriter::Map& m = writer.AddMap();
    // Eleven areas make 10 the last valid index. The layout table gets no rows, so a name can be
    // found here only by the "AR13" rule, which accepts the text in the middle of a name too.
    for (int i = 0; i < 11; ++i)
        m.areas.push_back(MakeArea("AR" + std::to_string(1000 + i), 0));
    CWorldMap& map = Load(writer);
    uint32_t nArea = 0;
    EXPECT_TRUE(map.FindArea(0, "xAR13y", nArea));
    EXPECT_EQ(nArea, 10u);
    EXPECT_TRUE(map.MarkAreaVisited(0, "AR1301"));
    EXPECT_EQ(map.GetArea(0, 10)->GetFlags(), 0x9u);
}

TEST_F(WorldMapTest, RevealLinkTargetsOpensOnlyRevealedUnvisitedTargets)
{
    WorldMapWriter writer;
    WorldMapWriter::Map& m = writer.AddMap();
    // The three targets differ in their flags: area 1 is revealed (0x2), area 2 revealed and
    // visited (0x2 | 0x8), area 3 neither.
    m.areas = {MakeArea("AR0100", 0x5, 0, 3), MakeArea("A1", 0x2), MakeArea("A2", 0xA), MakeArea("A3", 0x0)};
    m.links = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}};
    CWorldMap& map = Load(writer, {{"AR0100", "0"}});
    map.RevealGroupNeighbours(0, "AR0100", 0);
    // Opening adds 0x1 and 0x4 to the 0x2 already there, which gives 0x7.
    EXPECT_EQ(map.GetArea(0, 1)->GetFlags(), 0x7u);
    EXPECT_EQ(map.GetArea(0, 2)->GetFlags(), 0xAu);
    EXPECT_EQ(map.GetArea(0, 3)->GetFlags(), 0x0u);
}

TEST_F(WorldMapTest, DamagedResourcesAreRefusedWithoutReadingPastTheEnd)
{
    const std::string good = FourAreas().Bytes();
    std::string noMaps = good;
    // Byte 8 follows the 8-byte signature and is the low byte of the map count, so a count of 1
    // becomes 0.
    noMaps[8] = 0;
    // The links come last in the file, so one missing byte leaves the fourth link incomplete.
    std::string shortLinks = good.substr(0, good.size() - 1);
    std::string farAreas = good;
    // The map entry starts at 16, so this changes byte 39 of the entry.
    farAreas[16 + 39] = static_cast<char>(0xF0);
    for (const std::string& bytes : {noMaps, shortLinks, farAreas, std::string("WMAPV1.0"),
                                     std::string("WMAPV2.0") + good.substr(8)}) {
        m_dir.WriteFile("override/WORLDMAP.WMP", bytes);
        // The statement runs in a child process, so its local game and the changed application
        // pointer don't reach the later rounds. A load that accepts the bytes gets to
        // std::exit(0), and the test fails because code 3 is expected.
        EXPECT_EXIT(
            {
                InstallFiles("WMP", {});
                CVtxGame game;
                m_app->m_pVtxGame = &game;
                game.m_worldMap.Load(CResourceName("WORLDMAP"));
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), "");
    }
}

// The indexes inside the blocks are checked at load as the blocks are: a
// link group must run within the map's links and a link must lead to one of
// the map's areas, or the load fails before any travel query could follow
// them.
TEST_F(WorldMapTest, LinkGroupsAndLinkTargetsOutsideTheMapAreRefusedAtLoad)
{
    struct Case {
        const char* what;
        WorldMapWriter writer;
    };
    std::vector<Case> cases;
    cases.push_back({"a count of billions", FourAreas()});
    cases.back().writer.maps[0].areas[0].groupCount[1] = 0xF0000000u;
    cases.push_back({"a group one past the last link", FourAreas()});
    cases.back().writer.maps[0].areas[1].groupCount[0] = 3;    // links 2 to 4 of 4
    cases.push_back({"a group whose end wraps 32 bits", FourAreas()});
    cases.back().writer.maps[0].areas[3].groupFirst[2] = 0xFFFFFFFFu;
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would pass for an end within the four links.
    cases.back().writer.maps[0].areas[3].groupCount[2] = 2;
    cases.push_back({"an empty group past the links", FourAreas()});
    // A start of 5 is refused even though the group holds nothing; the last valid start is 4, the
    // number of links.
    cases.back().writer.maps[0].areas[3].groupFirst[3] = 5;
    cases.push_back({"a link to the area past the last", FourAreas()});
    cases.back().writer.maps[0].links[3].target = 4;
    cases.push_back({"a link to area 2^32 - 1", FourAreas()});
    cases.back().writer.maps[0].links[0].target = 0xFFFFFFFFu;
    cases.push_back({"the second map's group past its own links", TwoMaps(false)});
    // The second map has two links, but the file has three in all, so a check against the file's
    // total would let this group through.
    cases.back().writer.maps[1].areas[0].groupCount[0] = 3;

    for (const Case& c : cases) {
        m_dir.WriteFile("override/WORLDMAP.WMP", c.writer.Bytes());
        // The expected message ties the refusal to the link checks; exit code 3 alone would also
        // match the damage cases above.
        EXPECT_EXIT(
            {
                InstallFiles("WMP", {});
                CVtxGame game;
                m_app->m_pVtxGame = &game;
                game.m_worldMap.Load(CResourceName("WORLDMAP"));
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), "World map link")
            << c.what;
    }

    // An empty group may start at the end of the links.
    WorldMapWriter edge = FourAreas();
    // Start 4 with count 0 ends at 4, just within the four links. The area's links are then an
    // empty list, not null, and area 0 keeps its own two.
    edge.maps[0].areas[3].groupFirst[3] = 4;
    CWorldMap& map = Load(edge);
    EXPECT_EQ(Take(map.GetAreaLinks(0, 3)), std::vector<int32_t>{});
    EXPECT_EQ(Take(map.GetAreaLinks(0, 0)), (std::vector<int32_t>{0, 1}));
}
