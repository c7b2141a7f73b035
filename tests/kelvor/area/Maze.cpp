// The maze generator: the sizes and special rooms by difficulty, the fixed
// layout, connectivity and doors on both sides over many seeded
// generations (entry rooms on (0, 0) among them), room areas by name, and
// the record's byte image.
#include "area/CGameMaze.h"

#include "app/CKelvorDravek.h"
#include "crt/Crt.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

// Generates mazes from fixed seeds and checks them both through the accessors and in the raw
// record bytes. Each test owns its maze object, while the game state behind it is hung on the
// application, because the generator reads global variables that select the fixed layout or drop
// the companion's room. Such variables therefore have to be set before Generate is called.
// ExpectSound is the shared structural check: it tests the doors pairwise first and then floods
// the grid through them.
class MazeTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_maze.Reset();
    }
    void TearDown() override
    {
        // The application's pointer is cleared first so that it never refers to a deleted game
        // state.
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    void SetGlobal(const char* szName, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = value;
        m_game->GetVariables()->AddVariable(variable);
    }

    // Every room of the grid but the entry room reached through doors from
    // the flood's start; every door but the exit's bit 1 on both sides.
    void ExpectSound(const CGameMaze& maze)
    {
        const int32_t w = maze.GetWidth();
        const int32_t h = maze.GetHeight();
        int32_t ex = 0, ey = 0, xx = 0, xy = 0;
        maze.GetEntryRoom(ex, ey);
        maze.GetExitRoom(xx, xy);
        auto doors = [&](int32_t x, int32_t y) { return maze.GetRoom(x, y, CGameMaze::ROOM_DOORS); };
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y) {
                // A door is stored in both rooms it joins, so each bit is checked against the
                // opposite bit of the neighbour. The bounds test comes first in each condition,
                // which also makes a door leading off the grid a failure. Only the exit's south
                // door may do so.
                const int32_t d = doors(x, y);
                if (d & CGameMaze::DOOR_EAST) {
                    ASSERT_TRUE(x + 1 < w && (doors(x + 1, y) & CGameMaze::DOOR_WEST)) << x << "," << y;
                }
                if (d & CGameMaze::DOOR_WEST) {
                    ASSERT_TRUE(x > 0 && (doors(x - 1, y) & CGameMaze::DOOR_EAST)) << x << "," << y;
                }
                if (d & CGameMaze::DOOR_NORTH) {
                    ASSERT_TRUE(y > 0 && (doors(x, y - 1) & CGameMaze::DOOR_SOUTH)) << x << "," << y;
                }
                if ((d & CGameMaze::DOOR_SOUTH) && !(x == xx && y == xy)) {
                    ASSERT_TRUE(y + 1 < h && (doors(x, y + 1) & CGameMaze::DOOR_NORTH)) << x << "," << y;
                }
            }
        // Flood over the doors from the first room that is not the entry room.
        const POINT start = (ex == 0 && ey == 0) ? POINT{0, 1} : POINT{0, 0};
        // An entry room has no doors, so a flood started there would end after one room. With the
        // entry on (0, 0) the start moves to (0, 1), whose only door leads south.
        std::vector<POINT> todo = {start};
        std::set<std::pair<int32_t, int32_t>> seen = {{start.x, start.y}};
        while (!todo.empty()) {
            const POINT p = todo.back();
            todo.pop_back();
            const int32_t d = doors(p.x, p.y);
            const POINT next[4] = {{p.x, p.y - 1}, {p.x + 1, p.y}, {p.x, p.y + 1}, {p.x - 1, p.y}};
            const int32_t bits[4] = {CGameMaze::DOOR_NORTH, CGameMaze::DOOR_EAST, CGameMaze::DOOR_SOUTH,
                                     CGameMaze::DOOR_WEST};
            // The insert comes last because it marks the room as seen. Were it tried before the
            // bounds, the exit's south door would add a room below the grid and spoil the count.
            for (int i = 0; i < 4; ++i)
                if ((d & bits[i]) && next[i].x >= 0 && next[i].y >= 0 && next[i].x < w && next[i].y < h &&
                    seen.insert({next[i].x, next[i].y}).second)
                    todo.push_back(next[i]);
        }
        // An entry room at -1 means there is none, so a 4 x 4 maze without one must reach 16
        // rooms, and an 8 x 8 maze with one must reach 63.
        const size_t rooms = static_cast<size_t>(w * h) - (ex >= 0 ? 1 : 0);
        ASSERT_EQ(seen.size(), rooms);
    }

    std::unique_ptr<CVtxGame> m_game;
    CGameMaze m_maze;
};

TEST_F(MazeTest, DifficultyZeroIsAFourByFourWithoutSpecialRooms)
{
    crt::srand(5);
    m_maze.Generate(0);
    EXPECT_EQ(m_maze.GetWidth(), 4);
    EXPECT_EQ(m_maze.GetHeight(), 4);
    EXPECT_TRUE(m_maze.IsGenerated());
    int32_t x = 0, y = 0;
    m_maze.GetEntryRoom(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    m_maze.GetCompanionRoom(x, y);
    EXPECT_EQ(x, -1);
    m_maze.GetFixedRoom(x, y);
    EXPECT_EQ(x, -1);
    m_maze.GetExitRoom(x, y);
    // Rows count from 0 at the north, so 3 is the last row of four and the south door asserted
    // next leads out of the grid.
    EXPECT_EQ(y, 3);
    EXPECT_TRUE(m_maze.GetDoors(x, y) & CGameMaze::DOOR_SOUTH);
    int32_t encounters = 0;
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            encounters += m_maze.GetHasEncounter(i, j);
            EXPECT_LE(m_maze.GetEncounterKind(i, j), 2);
        }
    EXPECT_EQ(encounters, 5);
    ExpectSound(m_maze);
}

TEST_F(MazeTest, TheFixedLayoutWhileInTheMaze)
{
    // With this variable set, Generate builds the fixed 3 x 3 layout although difficulty 2 would
    // otherwise give 8 x 8.
    SetGlobal(CGameMaze::IN_MAZE_VARIABLE, 1);
    m_maze.Generate(2);
    const uint8_t* p = m_maze.m_image;
    // Rooms are stored column by column, 26 bytes each and 8 to a column, so room (x, y) starts at
    // x * 208 + y * 26. The 64 rooms end at 8 * 208 = 1664, where the fields of the whole maze
    // begin.
    EXPECT_EQ(platform::ReadLE32(p + 1664), 3u);
    EXPECT_EQ(platform::ReadLE32(p + 1668), 3u);
    EXPECT_EQ(p[20], 5);      // room (0, 0)
    // Byte 20 of a room's record holds its doors. Room (1, 0) starts at 208, which puts its doors
    // at 228.
    EXPECT_EQ(p[228], 13);    // room (1, 0)
    EXPECT_EQ(platform::ReadLE32(p + 1688), 1u);
    EXPECT_EQ(platform::ReadLE32(p + 1692), 2u);
    EXPECT_EQ(platform::ReadLE32(p + 1696), 2u);
    EXPECT_EQ(platform::ReadLE32(p + 1700), 2u);
    EXPECT_EQ(static_cast<int32_t>(platform::ReadLE32(p + 1672)), -1);
    EXPECT_EQ(platform::ReadLE32(p + 1704), 20u);   // the difficulty's count stays
    // The number in an area name counts along the rows, eight to a row and from 1: 10 is 1 * 8 + 1
    // + 1, so room (1, 1). The row length stays eight in a smaller grid.
    EXPECT_EQ(m_maze.GetDoorsByName("AR1310"), 6);
    EXPECT_EQ(m_maze.GetHasEncounter(2, 0), 1);
    int32_t encounters = 0;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            encounters += m_maze.GetHasEncounter(i, j);
            EXPECT_EQ(m_maze.GetRoom(i, j, CGameMaze::ROOM_REACHED), 1);
            EXPECT_EQ(m_maze.GetRoom(i, j, CGameMaze::ROOM_REGION), 1);
        }
    EXPECT_EQ(encounters, 1);
    ExpectSound(m_maze);
}

TEST_F(MazeTest, ManySeededGenerationsEndConnected)
{
    // Without a game state the reset deletes no stored areas (a folder
    // listing each time) and the companion's variable counts as 0.
    m_app->m_pVtxGame = nullptr;
    int32_t entryAtOrigin = 0;
    for (uint32_t seed = 1; seed <= 10000; ++seed) {
        crt::srand(seed);
        m_maze.Generate(2);
        ASSERT_EQ(m_maze.GetWidth(), 8);
        int32_t ex = 0, ey = 0, cx = 0, cy = 0, xx = 0, xy = 0;
        m_maze.GetEntryRoom(ex, ey);
        m_maze.GetCompanionRoom(cx, cy);
        m_maze.GetExitRoom(xx, xy);
        // Counted to prove at the end that some seeds took the other starting room in ExpectSound.
        entryAtOrigin += ex == 0 && ey == 0 ? 1 : 0;
        ASSERT_GE(ex, 0);
        ASSERT_EQ(m_maze.GetDoors(ex, ey), 0);
        ASSERT_EQ(m_maze.GetRoom(ex, ey, CGameMaze::ROOM_POPULATED), 1);
        // The entry takes two rooms of a column: the upper one is closed and the lower one opens
        // only to the south.
        ASSERT_EQ(m_maze.GetDoors(ex, ey + 1), CGameMaze::DOOR_SOUTH);
        // The companion's room keeps clear of the entry rooms, lies left of
        // the last column and opens east; the exit avoids it.
        ASSERT_LE(cx, 6);
        ASSERT_TRUE(m_maze.GetDoors(cx, cy) & CGameMaze::DOOR_EAST);
        // The entry covers rows ey and ey + 1, and one room around them stays free. With the entry
        // on (3, 2), a companion's room in columns 2 to 4 must lie in row 0 or from row 5 on.
        ASSERT_TRUE(std::abs(cx - ex) > 1 || (cy < ey - 1 || cy > ey + 2)) << seed;
        ASSERT_FALSE(xx == cx && xy == cy);
        ASSERT_EQ(xy, 7);
        // A fatal assertion inside ExpectSound leaves only that function, so this wrapper is
        // needed to stop the loop at the failing seed.
        ASSERT_NO_FATAL_FAILURE(ExpectSound(m_maze)) << seed;
    }
    EXPECT_GT(entryAtOrigin, 0);
}

TEST_F(MazeTest, DifficultiesSizeTheGridAndOutOfRangeOnesAreClamped)
{
    SetGlobal(CGameMaze::COMPANION_VARIABLE, 1);   // freed: no companion's room
    struct Case {
        int32_t difficulty;
        int32_t side;
        int32_t encounters;
    } cases[] = {{1, 6, 12}, {-3, 4, 5}, {7, 8, 20}, {2, 8, 20}};
    // Difficulty -3 counts as 0 and 7 as 2. The same maze object is used throughout, so the 4 x 4
    // case runs over what the 6 x 6 one left.
    for (const Case& c : cases) {
        crt::srand(77);
        m_maze.Generate(c.difficulty);
        EXPECT_EQ(m_maze.GetWidth(), c.side);
        int32_t encounters = 0;
        // All 64 rooms are counted whatever the grid's size, so an encounter left outside a
        // smaller grid by the previous case would show up in the sum.
        for (int32_t x = 0; x < 8; ++x)
            for (int32_t y = 0; y < 8; ++y)
                encounters += m_maze.GetHasEncounter(x, y);
        EXPECT_EQ(encounters, c.encounters);
        int32_t cx = 0, cy = 0;
        m_maze.GetCompanionRoom(cx, cy);
        EXPECT_EQ(cx, -1);
        ExpectSound(m_maze);
    }
}

TEST_F(MazeTest, RoomAreasByName)
{
    SetGlobal(CGameMaze::IN_MAZE_VARIABLE, 1);
    m_maze.Generate(0);
    EXPECT_FALSE(m_maze.IsRoomPopulated("AR13FY"));
    m_maze.MarkRoomPopulated("AR13FY");
    EXPECT_FALSE(m_maze.IsRoomPopulated("ar13fy"));
    EXPECT_FALSE(m_maze.IsRoomPopulated("AR1310"));
    m_maze.MarkRoomPopulated("AR1310");
    EXPECT_TRUE(m_maze.IsRoomPopulated("AR1310"));
    EXPECT_EQ(m_maze.GetRoom(1, 1, CGameMaze::ROOM_POPULATED), 1);
    EXPECT_EQ(m_maze.GetDoorsByName("AR1301"), 5);
    // Suffixes that are no room select nothing.
    const uint8_t before = m_maze.m_image[0];
    // Room numbers run from 1 to 64, so 00 and 65 lie just outside. Names that are no room answer
    // as populated, which keeps a caller from filling them, and marking them must not fall back on
    // the first room's record.
    for (const char* szName : {"AR1300", "AR1365", "AR13X1", "AR13F", "A"}) {
        EXPECT_TRUE(m_maze.IsRoomPopulated(szName)) << szName;
        m_maze.MarkRoomPopulated(szName);
        EXPECT_EQ(m_maze.GetDoorsByName(szName), 0) << szName;
    }
    EXPECT_EQ(m_maze.m_image[0], before);
    // Room 64 is (7, 7); outside the grid the doors query answers 0.
    EXPECT_FALSE(m_maze.IsRoomPopulated("AR1364"));
    // The doors query is limited by the 3 x 3 grid, unlike the populated flag, which can be asked
    // for in all 64 rooms.
    EXPECT_EQ(m_maze.GetDoors(3, 0), 0);
    EXPECT_EQ(m_maze.GetDoors(-1, 0), 0);
}

TEST_F(MazeTest, TheRecordRoundTripsByteForByteAndResetKeepsPadding)
{
    crt::srand(3);
    m_maze.Generate(1);
    m_maze.SetNorthDoorLocked(TRUE);
    m_maze.m_image[7 * 208 + 7 * 26 + 21] = 0x5A;   // a padding byte outside the grid
    CGameMaze copy;
    // The image is the whole state that has to be carried over: the getters of the copy answer
    // from these bytes alone.
    std::memcpy(copy.m_image, m_maze.m_image, CGameMaze::kImageSize);
    EXPECT_EQ(std::memcmp(copy.m_image, m_maze.m_image, CGameMaze::kImageSize), 0);
    EXPECT_TRUE(copy.GetNorthDoorLocked());
    EXPECT_FALSE(copy.GetSouthDoorLocked());
    EXPECT_EQ(platform::ReadLE32(copy.m_image + 1712), 1u);
    m_maze.Reset();
    // Difficulty 1 gives a 6 x 6 grid, so room (7, 7) is unused, and Reset has to leave its
    // padding byte as it was.
    EXPECT_EQ(m_maze.m_image[7 * 208 + 7 * 26 + 21], 0x5A);
    EXPECT_EQ(m_maze.GetWidth(), 0);
    EXPECT_FALSE(m_maze.IsGenerated());
    EXPECT_FALSE(m_maze.GetNorthDoorLocked());
}

TEST_F(MazeTest, LeavingTheMazeResetsItAndClearsTheVariable)
{
    SetGlobal(CGameMaze::IN_MAZE_VARIABLE, 1);
    m_maze.Generate(0);
    m_maze.LeaveMaze();
    EXPECT_FALSE(m_maze.IsGenerated());
    // The variable stays in the table with the value 0. It is not removed, so the lookup still
    // finds it.
    EXPECT_EQ(m_game->GetVariables()->FindVariable(CGameMaze::IN_MAZE_VARIABLE)->m_intValue, 0);
}

} // namespace
