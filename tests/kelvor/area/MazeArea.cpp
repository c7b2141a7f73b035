// The maze areas' region rule: doors of a room, special rooms beside it, the
// last row's exit, trap regions by encounter kind, populated rooms, the
// fixed areas and areas outside the maze.
#include "area/CGameArea.h"
#include "area/CGameMaze.h"

#include "app/CKelvorDravek.h"
#include "crt/Crt.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Record = std::array<uint8_t, 196>;

// A region record of the type with the script name and a stored destination.
Record Region(const char* szName, uint16_t type)
{
    Record record{};
    std::memcpy(record.data(), szName, std::strlen(szName));
    platform::WriteLE16(record.data() + 32, type);
    std::memcpy(record.data() + 56, "STORED", 6);
    std::memcpy(record.data() + 64, "Stored", 6);
    return record;
}
std::string Area(const Record& r)
{
    return std::string(reinterpret_cast<const char*>(r.data() + 56), strnlen(reinterpret_cast<const char*>(r.data() + 56), 8));
}
std::string Entrance(const Record& r)
{
    return std::string(reinterpret_cast<const char*>(r.data() + 64), strnlen(reinterpret_cast<const char*>(r.data() + 64), 32));
}
std::string TrapScript(const Record& r)
{
    return std::string(reinterpret_cast<const char*>(r.data() + 124), strnlen(reinterpret_cast<const char*>(r.data() + 124), 8));
}

class MazeAreaTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_maze.Reset();
    }
    void TearDown() override
    {
        m_maze.Reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // A generated maze of side n with nothing in it but the given doors.
    void Layout(int32_t side)
    {
        m_maze.Reset();
        platform::WriteLE32(m_maze.m_image + CGameMaze::OFS_WIDTH, static_cast<uint32_t>(side));
        platform::WriteLE32(m_maze.m_image + CGameMaze::OFS_HEIGHT, static_cast<uint32_t>(side));
        platform::WriteLE32(m_maze.m_image + CGameMaze::OFS_GENERATED, 1);
    }
    void SetPair(uint32_t offset, int32_t x, int32_t y)
    {
        platform::WriteLE32(m_maze.m_image + offset, static_cast<uint32_t>(x));
        platform::WriteLE32(m_maze.m_image + offset + 4, static_cast<uint32_t>(y));
    }
    int32_t Rule(const char* szArea, Record& record) { return m_area.ApplyMazeRegionRule(szArea, record.data()); }

    std::unique_ptr<CVtxGame> m_game;
    CGameMaze& m_maze = *GetGameMaze();
    CGameArea m_area{0};
};

TEST_F(MazeAreaTest, ARoomsDoorsOpenOrCloseItsExits)
{
    Layout(6);
    m_maze.SetRoom(1, 1, CGameMaze::ROOM_DOORS, CGameMaze::DOOR_EAST | CGameMaze::DOOR_SOUTH);
    struct Case {
        const char* exit;
        int32_t answer;
    } cases[] = {{"Exit1", 0}, {"Exit2", 1}, {"Exit3", 1}, {"Exit4", 0}, {"Other", 1}};
    for (const Case& c : cases) {
        Record record = Region(c.exit, 2);
        EXPECT_EQ(Rule("AR1310", record), c.answer) << c.exit;
        EXPECT_EQ(Area(record), "STORED") << c.exit;
        EXPECT_EQ(Entrance(record), "Stored") << c.exit;
    }
}

TEST_F(MazeAreaTest, SpecialRoomsBesideARoomAndTheLastRowLeadOut)
{
    Layout(8);
    SetPair(CGameMaze::OFS_COMPANION_ROOM, 2, 4);
    SetPair(CGameMaze::OFS_ENTRY_ROOM, 3, 2);
    SetPair(CGameMaze::OFS_FIXED_ROOM, 5, 5);
    m_maze.SetRoom(3, 4, CGameMaze::ROOM_DOORS, 15);
    m_maze.SetRoom(5, 4, CGameMaze::ROOM_DOORS, CGameMaze::DOOR_SOUTH);
    m_maze.SetRoom(6, 7, CGameMaze::ROOM_DOORS, CGameMaze::DOOR_SOUTH);
    struct Case {
        const char* area;
        const char* exit;
        const char* destination;
        const char* entrance;
    } cases[] = {
        {"AR1336", "Exit4", "AR13FD", "Entry2"},   // room (3, 4): companion at (2, 4)
        {"AR1336", "Exit1", "AR13WZ", "Entry3"},   // entry at (3, 2)
        {"AR1338", "Exit3", "AR13EN", "Entry1"},   // room (5, 4): fixed room below
        {"AR1363", "Exit3", "AR13FY", "Entry1"},   // room (6, 7): the last row
        {"AR13FD", "Exit2", "AR1336", "Entry4"},
        {"AR13WZ", "Exit3", "AR1336", "Entry1"},
        {"AR13EN", "Exit1", "AR1338", "Entry3"},
    };
    for (const Case& c : cases) {
        Record record = Region(c.exit, 2);
        EXPECT_EQ(Rule(c.area, record), 1) << c.area << " " << c.exit;
        EXPECT_EQ(Area(record), c.destination) << c.area << " " << c.exit;
        EXPECT_EQ(Entrance(record), c.entrance) << c.area << " " << c.exit;
    }
}

TEST_F(MazeAreaTest, TheFixedAreasWithoutSpecialRooms)
{
    Layout(4);
    SetPair(CGameMaze::OFS_EXIT_ROOM, 2, 3);
    Record record = Region("Exit1", 2);
    EXPECT_EQ(Rule("AR13FY", record), 1);
    EXPECT_EQ(Area(record), "AR1327");
    EXPECT_EQ(Entrance(record), "Entry3");
    record = Region("Exit1", 2);
    EXPECT_EQ(Rule("AR13EN", record), 1);
    EXPECT_EQ(Area(record), "AR13FY");
    record = Region("Exit2", 2);
    EXPECT_EQ(Rule("AR13FD", record), 0);
    record = Region("Exit3", 2);
    EXPECT_EQ(Rule("AR13WZ", record), 0);
    record = Region("Exit4", 2);
    EXPECT_EQ(Rule("AR13FY", record), 0);
    record = Region("Exit3", 2);
    EXPECT_EQ(Rule("AR13FY", record), 1);
    EXPECT_EQ(Area(record), "AR13EN");
    CGameVariable inMaze;
    inMaze.SetName(CGameMaze::IN_MAZE_VARIABLE);
    inMaze.m_intValue = 1;
    m_game->GetVariables()->AddVariable(inMaze);
    record = Region("Exit3", 2);
    EXPECT_EQ(Rule("AR13FY", record), 0);
    m_maze.Reset();
    record = Region("Exit1", 2);
    EXPECT_EQ(Rule("AR13FY", record), 0);
}

TEST_F(MazeAreaTest, TheTrapOfTheEncountersKindIsArmedAndTheOthersDeactivated)
{
    Layout(6);
    m_maze.SetRoom(1, 1, CGameMaze::ROOM_HAS_ENCOUNTER, 1);
    m_maze.SetRoom(1, 1, CGameMaze::ROOM_ENCOUNTER_KIND, 1);
    crt::srand(11);
    Record trapb = Region("TRAPB", 0);
    EXPECT_EQ(Rule("AR1310", trapb), 1);
    const std::string script = TrapScript(trapb);
    EXPECT_TRUE(script == "1300TRP1" || script == "1300TRP2" || script == "1300TRP3" || script == "1300TRP4")
        << script;
    for (const char* szName : {"trapa", "trapc", "other"}) {
        Record record = Region(szName, 0);
        EXPECT_EQ(Rule("AR1310", record), 0) << szName;
        EXPECT_EQ(TrapScript(record), "");
    }
    // No encounter, or a fixed area: every trap is deactivated.
    Record other = Region("trapb", 0);
    EXPECT_EQ(Rule("AR1311", other), 0);
    EXPECT_EQ(Rule("AR13EN", other), 0);
    // Information regions are left as stored.
    Record info = Region("trapb", 1);
    EXPECT_EQ(Rule("AR1310", info), -1);
}

TEST_F(MazeAreaTest, PopulatedRoomsAndOtherAreasKeepTheirRegions)
{
    Layout(6);
    m_maze.MarkRoomPopulated("AR1310");
    for (const char* szArea : {"AR1310", "AR0100", "ar1310", "AR1399", "AR13X1"}) {
        Record record = Region("Exit1", 2);
        EXPECT_EQ(Rule(szArea, record), -1) << szArea;
        EXPECT_EQ(Area(record), "STORED");
        Record trap = Region("trapa", 0);
        EXPECT_EQ(Rule(szArea, trap), -1) << szArea;
    }
}

} // namespace
