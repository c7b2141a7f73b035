// The maze areas' region rule: doors of a room, special rooms beside it, the
// last row's exit, trap regions by encounter kind, populated rooms, the
// fixed areas and areas outside the maze; the load of a maze area that
// applies the rule and fills the room.
#include "area/CGameArea.h"
#include "area/CGameMaze.h"

#include "creature/ObjCreature.h"
#include "object/CGameDoor.h"
#include "object/CGameStatic.h"
#include "object/CGameTrigger.h"

#include "app/CKelvorDravek.h"
#include "crt/Crt.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include "AreaFileTest.h"
#include "fixtures/CreatureWriter.h"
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
    // The record starts zeroed, so the names copied in without a terminator are still ended by the
    // bytes behind them.
    Record record{};
    std::memcpy(record.data(), szName, std::strlen(szName));
    platform::WriteLE16(record.data() + 32, type);
    std::memcpy(record.data() + 56, "STORED", 6);
    std::memcpy(record.data() + 64, "Stored", 6);
    return record;
}
std::string Area(const Record& r)
{
    // The destination field has eight bytes and the entrance name follows directly at 64. A name
    // that fills the field has no terminator, so the length is capped at 8 to keep the read from
    // running on.
    return std::string(reinterpret_cast<const char*>(r.data() + 56), strnlen(reinterpret_cast<const char*>(r.data() + 56), 8));
}
std::string Entrance(const Record& r)
{
    return std::string(reinterpret_cast<const char*>(r.data() + 64), strnlen(reinterpret_cast<const char*>(r.data() + 64), 32));
}
std::string TrapScript(const Record& r)
{
    // The script names expected here, such as 1300TRP1, are exactly eight characters long, so this
    // field can be full and unterminated too.
    return std::string(reinterpret_cast<const char*>(r.data() + 124), strnlen(reinterpret_cast<const char*>(r.data() + 124), 8));
}

// Calls the region rule directly on hand-made records, without loading an area. The maze is the
// shared one from GetGameMaze, not a member object, because the rule takes no maze argument. Tests
// write the grid and the special rooms straight into its image, which gives exact positions that a
// seeded generation could not promise.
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
        // The shared maze outlives the fixture, so a layout left in it would reach the next test.
        // It is emptied while the game state is still in place.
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
        // The rule looks at this flag as well as at the size: without a generated maze the foyer's
        // Exit1 is closed.
        platform::WriteLE32(m_maze.m_image + CGameMaze::OFS_GENERATED, 1);
    }
    void SetPair(uint32_t offset, int32_t x, int32_t y)
    {
        // A room's position is two consecutive little-endian words, x and then y. A coordinate of
        // -1 is stored as its unsigned bit pattern.
        platform::WriteLE32(m_maze.m_image + offset, static_cast<uint32_t>(x));
        platform::WriteLE32(m_maze.m_image + offset + 4, static_cast<uint32_t>(y));
    }
    // The answer is 1 for a region that is switched on, 0 for one that is deactivated and -1 for
    // one that keeps what the file stored. The record is changed in place when the rule picks a
    // new destination or a trap script.
    int32_t Rule(const char* szArea, Record& record) { return m_area.ApplyMazeRegionRule(szArea, record.data()); }

    std::unique_ptr<CVtxGame> m_game;
    CGameMaze& m_maze = *GetGameMaze();
    CGameArea m_area{0};
};

TEST_F(MazeAreaTest, ARoomsDoorsOpenOrCloseItsExits)
{
    Layout(6);
    // Exit1 to Exit4 stand for north, east, south and west, so these two doors open Exit2 and
    // Exit3. A travel region with another name is tied to no door and stays on.
    m_maze.SetRoom(1, 1, CGameMaze::ROOM_DOORS, CGameMaze::DOOR_EAST | CGameMaze::DOOR_SOUTH);
    struct Case {
        const char* exit;
        int32_t answer;
    } cases[] = {{"Exit1", 0}, {"Exit2", 1}, {"Exit3", 1}, {"Exit4", 0}, {"Other", 1}};
    for (const Case& c : cases) {
        Record record = Region(c.exit, 2);
        // The neighbours of this room are ordinary rooms, so the rule only switches the exit and
        // leaves the stored destination and entrance alone.
        EXPECT_EQ(Rule("AR1310", record), c.answer) << c.exit;
        EXPECT_EQ(Area(record), "STORED") << c.exit;
        EXPECT_EQ(Entrance(record), "Stored") << c.exit;
    }
}

TEST_F(MazeAreaTest, SpecialRoomsBesideARoomAndTheLastRowLeadOut)
{
    Layout(8);
    SetPair(CGameMaze::OFS_COMPANION_ROOM, 2, 4);
    // The entry covers its stored room and the one below, here (3, 2) and (3, 3). Room (3, 4) is
    // thus its southern neighbour, and the way back from AR13WZ goes to row 2 + 2 = 4, which is
    // number 4 * 8 + 3 + 1 = 36.
    SetPair(CGameMaze::OFS_ENTRY_ROOM, 3, 2);
    SetPair(CGameMaze::OFS_FIXED_ROOM, 5, 5);
    m_maze.SetRoom(3, 4, CGameMaze::ROOM_DOORS, 15);
    m_maze.SetRoom(5, 4, CGameMaze::ROOM_DOORS, CGameMaze::DOOR_SOUTH);
    // Row 7 is the last of eight, so this south door has no room behind it and leads to AR13FY.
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
    // The party arrives on the side facing the exit it took: Exit1 pairs with Entry3 and Exit2
    // with Entry4, in both directions.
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
    // The foyer's Exit1 leads to the maze's exit room: (2, 3) is number 3 * 8 + 2 + 1 = 27. It is
    // entered from the south, hence Entry3.
    SetPair(CGameMaze::OFS_EXIT_ROOM, 2, 3);
    Record record = Region("Exit1", 2);
    EXPECT_EQ(Rule("AR13FY", record), 1);
    EXPECT_EQ(Area(record), "AR1327");
    EXPECT_EQ(Entrance(record), "Entry3");
    // A fresh record is made for each question, since the rule may have overwritten the
    // destination of the last one.
    record = Region("Exit1", 2);
    EXPECT_EQ(Rule("AR13EN", record), 1);
    EXPECT_EQ(Area(record), "AR13FY");
    // No companion's room and no entry room were placed, so the exits that would lead from their
    // areas into the maze are closed.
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
    // The same exit led to AR13EN a moment ago. The variable alone closes it while the party is in
    // the maze.
    record = Region("Exit3", 2);
    EXPECT_EQ(Rule("AR13FY", record), 0);
    // Once the maze is no longer generated there is no exit room to lead to, so Exit1 closes as
    // well.
    m_maze.Reset();
    record = Region("Exit1", 2);
    EXPECT_EQ(Rule("AR13FY", record), 0);
}

TEST_F(MazeAreaTest, TheTrapOfTheEncountersKindIsArmedAndTheOthersDeactivated)
{
    Layout(6);
    m_maze.SetRoom(1, 1, CGameMaze::ROOM_HAS_ENCOUNTER, 1);
    // Kind 1 selects trapb. The other trap names, and a type 0 region with a name of its own, are
    // switched off in this room.
    m_maze.SetRoom(1, 1, CGameMaze::ROOM_ENCOUNTER_KIND, 1);
    crt::srand(11);
    Record trapb = Region("TRAPB", 0);
    EXPECT_EQ(Rule("AR1310", trapb), 1);
    const std::string script = TrapScript(trapb);
    // The script is drawn at random from four, so the test accepts each of them and does not
    // depend on the order of the random numbers.
    EXPECT_TRUE(script == "1300TRP1" || script == "1300TRP2" || script == "1300TRP3" || script == "1300TRP4")
        << script;
    for (const char* szName : {"trapa", "trapc", "other"}) {
        Record record = Region(szName, 0);
        EXPECT_EQ(Rule("AR1310", record), 0) << szName;
        // A deactivated trap gets no script: the field stays empty as it was built.
        EXPECT_EQ(TrapScript(record), "");
    }
    // No encounter, or a fixed area: every trap is deactivated.
    Record other = Region("trapb", 0);
    // AR1311 is room (2, 1), which the layout left without an encounter.
    EXPECT_EQ(Rule("AR1311", other), 0);
    EXPECT_EQ(Rule("AR13EN", other), 0);
    // Information regions are left as stored.
    Record info = Region("trapb", 1);
    EXPECT_EQ(Rule("AR1310", info), -1);
}

TEST_F(MazeAreaTest, PopulatedRoomsAndOtherAreasKeepTheirRegions)
{
    Layout(6);
    // The mark is what turns the answers for AR1310 from 0 or 1 into -1. A room is ruled once, and
    // later visits keep the regions as they were saved.
    m_maze.MarkRoomPopulated("AR1310");
    for (const char* szArea : {"AR1310", "AR0100", "ar1310", "AR1399", "AR13X1"}) {
        Record record = Region("Exit1", 2);
        EXPECT_EQ(Rule(szArea, record), -1) << szArea;
        EXPECT_EQ(Area(record), "STORED");
        Record trap = Region("trapa", 0);
        EXPECT_EQ(Rule(szArea, trap), -1) << szArea;
    }
}

// ---------------------------------------------------------------------------
// The load of a maze area

class MazeAreaLoadTest : public AreaFileTest {
protected:
    void SetUp() override
    {
        // Written before the override folder is scanned.
        m_dir.WriteFile("override/CHIGH.CRE", fixtures::CreatureWriter().Bytes());
        AreaFileTest::SetUp();
        m_maze.Reset();
        // The grid is written by hand with no doors at all, so a test opens only those of the room
        // it loads.
        platform::WriteLE32(m_maze.m_image + CGameMaze::OFS_WIDTH, 3);
        platform::WriteLE32(m_maze.m_image + CGameMaze::OFS_HEIGHT, 3);
        platform::WriteLE32(m_maze.m_image + CGameMaze::OFS_GENERATED, 1);
    }
    void TearDown() override
    {
        m_maze.Reset();
        AreaFileTest::TearDown();
    }
    void Global(const char* szName, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = value;
        m_game->GetVariables()->AddVariable(variable);
    }
    // A room area's file: its four doors stored open, its four exits.
    static fixtures::AreaFileWriter RoomFile()
    {
        fixtures::AreaFileWriter w;
        // The doors are listed in the order of the exits below, so Exit1 belongs to NorthDoor and
        // Exit4 to WestDoor.
        for (const char* szDoor : {"NorthDoor", "EastDoor", "SouthDoor", "WestDoor"}) {
            fixtures::AreaFileWriter::Door door;
            door.name = szDoor;
            door.tileName = "DOOR01";
            w.doors.push_back(door);
        }
        for (const char* szExit : {"Exit1", "Exit2", "Exit3", "Exit4"}) {
            fixtures::AreaFileWriter::Region region;
            region.name = szExit;
            region.type = CGameTrigger::TYPE_TRAVEL;
            region.outline = {{0, 0}, {9, 0}, {9, 9}};
            region.destinationArea = "STORED";
            // All four exits are stored switched off, so one that is on after the load can only
            // have been switched on by the rule.
            region.flags = CGameTrigger::FLAG_DEACTIVATED;
            w.regions.push_back(region);
        }
        return w;
    }
    CGameArea& LoadAs(const std::string& bytes, const char* szName)
    {
        // Each call builds a separate area. The name passed in decides which room the bytes stand
        // for, so one file serves as an ordinary room and as the foyer.
        CGameArea& area = NewArea();
        area.Unmarshal(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 0, szName);
        area.RefreshObjectLists();
        return area;
    }
    template <class T>
    T* Named(CGameArea& area, uint8_t type, const char* szName)
    {
        // The first object with the name is returned, or null when there is none.
        for (T* pObject : Objects<T>(area, type))
            if (std::strcmp(pObject->GetScriptName(), szName) == 0)
                return pObject;
        return nullptr;
    }

    CGameMaze& m_maze = *GetGameMaze();
};

TEST_F(MazeAreaLoadTest, AnUnfilledRoomGetsItsCreaturesWallsAndLockedDoorsOnce)
{
    // Room 1 is (0, 0); it opens to the east and the south.
    m_maze.SetRoom(0, 0, CGameMaze::ROOM_DOORS, CGameMaze::DOOR_EAST | CGameMaze::DOOR_SOUTH);
    Global("MazeDifficulty", 2);
    // The seed fixes the random choices of the filling, so a failure can be repeated.
    crt::srand(3);
    const std::string bytes = RoomFile().Bytes();
    CGameArea& area = LoadAs(bytes, "AR1301");
    EXPECT_TRUE(m_maze.IsRoomPopulated("AR1301"));

    // The region rule: the closed sides' exits are switched off, the open
    // ones on, whatever the file stored.
    for (const auto& [szExit, on] : {std::pair{"Exit1", false}, {"Exit2", true}, {"Exit3", true}, {"Exit4", false}}) {
        CGameTrigger* pExit = Named<CGameTrigger>(area, CGameObject::TYPE_TRIGGER_REGION, szExit);
        ASSERT_NE(pExit, nullptr) << szExit;
        // An answer of 0 from the rule sets the deactivated flag and 1 clears it, so Exit2 and
        // Exit3 lose the flag the file gave them.
        EXPECT_EQ((pExit->m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED) == 0, on) << szExit;
    }
    // The closed sides get their wall pictures and their doors locked.
    std::vector<std::string> pictures;
    for (CGameStatic* pStatic : Objects<CGameStatic>(area, CGameObject::TYPE_STATIC_ANIMATION)) {
        pictures.push_back(reinterpret_cast<const char*>(pStatic->m_record));
        EXPECT_EQ(pStatic->GetFlags(), 0x19u);
        EXPECT_EQ(pStatic->GetHeight(), 30);
    }
    // Sorted because the order in which the wall pictures are added is of no interest, only which
    // ones there are.
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(pictures, (std::vector<std::string>{"A13xxDN", "A13xxDW"}));
    for (const auto& [szDoor, locked] :
         {std::pair{"NorthDoor", true}, {"EastDoor", false}, {"SouthDoor", false}, {"WestDoor", true}}) {
        CGameDoor* pDoor = Named<CGameDoor>(area, CGameObject::TYPE_DOOR, szDoor);
        ASSERT_NE(pDoor, nullptr) << szDoor;
        EXPECT_EQ((pDoor->m_flags & CGameDoor::FLAG_LOCKED) != 0, locked) << szDoor;
        // A closed side changes two flags of its door: locked is set and the stored open flag is
        // cleared. The doors of open sides keep the file's state.
        EXPECT_EQ((pDoor->m_flags & CGameDoor::FLAG_OPEN) == 0, locked) << szDoor;
    }
    // One to three creatures of the difficulty, at the fixed places.
    const auto creatures = Objects<CGameSprite>(area, CGameObject::TYPE_CREATURE);
    ASSERT_GE(creatures.size(), 1u);
    // The number is random, so only its range is checked, and each creature's position must match
    // one of the three places exactly.
    ASSERT_LE(creatures.size(), 3u);
    const POINT places[] = {{686, 498}, {886, 722}, {497, 726}};
    for (CGameSprite* pCreature : creatures) {
        EXPECT_EQ(pCreature->m_resRef.GetString(), "CHIGH");
        EXPECT_TRUE(std::any_of(std::begin(places), std::end(places), [&](POINT p) {
            return p.x == pCreature->m_pos.x && p.y == pCreature->m_pos.y;
        }));
    }

    // A second load of the filled room keeps the stored regions and adds
    // nothing.
    CGameArea& again = LoadAs(bytes, "AR1301");
    EXPECT_TRUE(Objects<CGameSprite>(again, CGameObject::TYPE_CREATURE).empty());
    EXPECT_TRUE(Objects<CGameStatic>(again, CGameObject::TYPE_STATIC_ANIMATION).empty());
    // Exit2 and Exit3 were switched on by the first load. Here they are off again, as the file
    // stores them, because the rule answers -1 for a populated room.
    for (CGameTrigger* pExit : Objects<CGameTrigger>(again, CGameObject::TYPE_TRIGGER_REGION))
        EXPECT_NE(pExit->m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED, 0u);
}

TEST_F(MazeAreaLoadTest, RoomsWithoutCreaturesAndTheFoyersDoors)
{
    // All four doors open and no usable difficulty: nothing is added.
    m_maze.SetRoom(1, 0, CGameMaze::ROOM_DOORS, 15);
    Global("MazeDifficulty", 5);
    CGameArea& room = LoadAs(RoomFile().Bytes(), "AR1302");
    EXPECT_TRUE(Objects<CGameSprite>(room, CGameObject::TYPE_CREATURE).empty());
    EXPECT_TRUE(Objects<CGameStatic>(room, CGameObject::TYPE_STATIC_ANIMATION).empty());
    // The room counts as filled even though nothing was put in it, so a later change of the
    // difficulty brings no creatures here.
    EXPECT_TRUE(m_maze.IsRoomPopulated("AR1302"));

    // The foyer before a generation: its north door is walled and locked
    // once; with the party in the maze its south door too.
    m_maze.Reset();
    Global(CGameMaze::IN_MAZE_VARIABLE, 1);
    CGameArea& foyer = LoadAs(RoomFile().Bytes(), "AR13FY");
    std::vector<std::string> pictures;
    for (CGameStatic* pStatic : Objects<CGameStatic>(foyer, CGameObject::TYPE_STATIC_ANIMATION))
        pictures.push_back(reinterpret_cast<const char*>(pStatic->m_record));
    std::sort(pictures.begin(), pictures.end());
    // The foyer's north wall has a picture of its own, A13xxFDN, where an ordinary room uses
    // A13xxDN.
    EXPECT_EQ(pictures, (std::vector<std::string>{"A13xxDS", "A13xxFDN"}));
    EXPECT_NE(Named<CGameDoor>(foyer, CGameObject::TYPE_DOOR, "NorthDoor")->m_flags & CGameDoor::FLAG_LOCKED, 0u);
    EXPECT_NE(Named<CGameDoor>(foyer, CGameObject::TYPE_DOOR, "SouthDoor")->m_flags & CGameDoor::FLAG_LOCKED, 0u);
    EXPECT_EQ(Named<CGameDoor>(foyer, CGameObject::TYPE_DOOR, "EastDoor")->m_flags & CGameDoor::FLAG_LOCKED, 0u);
    // The foyer's locks are also noted in the maze record, which outlives the loaded area. With
    // both noted, the next load of the same file adds no further wall pictures.
    EXPECT_TRUE(m_maze.GetNorthDoorLocked());
    EXPECT_TRUE(m_maze.GetSouthDoorLocked());
    CGameArea& again = LoadAs(RoomFile().Bytes(), "AR13FY");
    EXPECT_TRUE(Objects<CGameStatic>(again, CGameObject::TYPE_STATIC_ANIMATION).empty());
}

} // namespace
