// Doors: the record as loaded and written back, the drawing pieces of a
// box, the lock and its keys, the occupied doorway, the trap, the forced
// close and lock, the state another machine sends, where a door stands
// after a change, and the sound priority and the use points.
#include "DoorTestSupport.h"

#include "area/CGameAreaFile.h"
#include "game/CGameObjectRegistry.h"
#include "object/CGameAIBase.h"

namespace {

using fixtures::AreaFileWriter;

constexpr size_t kDoorsOffset = 168;    // the header field of the door block

class DoorRecordTest : public DoorTest {
protected:
    // Saves the area and cuts out the 200 bytes that start where the 32-bit value at header byte
    // 168 points. LoadDoor writes a single door, so the offsets used on the result count from the
    // start of that door's record.
    std::string SavedRecord()
    {
        const std::string image = Save(*m_pArea);
        return image.substr(U32(image, kDoorsOffset), 200);
    }
};

TEST_F(DoorRecordTest, AnOpenDoorStandsAtItsOpenPointBlocksItsOpenCellsAndIsWrittenBackAsRead)
{
    AreaFileWriter::Door record = TestDoor(/*open=*/true);
    record.pointer = 30;
    record.trapDetectionDifficulty = 40;
    record.trapRemovalDifficulty = 50;
    record.trapped = 1;
    record.keyItem = "KEY01";
    record.lockDifficulty = 70;
    record.speakerName = 1234;
    record.dialog = "DOORDLG";
    CGameDoor& door = LoadDoor(record);
    EXPECT_TRUE(door.IsOpen());
    EXPECT_EQ(door.m_tileState.targetState, CGameDoor::TILE_OPEN);
    // TestDoor gives the open state cell (4, 10) and the shut state cells (7, 9) and (8, 9); a
    // door loaded open must block the first and leave the others free.
    EXPECT_TRUE(Blocked(4, 10));
    EXPECT_FALSE(Blocked(7, 9));
    // The expected point is the middle of the open box's bottom edge: (60 + 80) / 2 = 70 across
    // and 160 down.
    EXPECT_EQ(door.GetPos().x, 70);
    EXPECT_EQ(door.GetPos().y, 160);
    EXPECT_EQ(door.m_doorStrength, 20);     // a stored 0 reads as 20
    EXPECT_EQ(door.m_openPieces.size(), 1u);
    EXPECT_EQ(door.m_closedDrawing.size(), 4u);
    // The area's name table is asked for the upper-case name and yields the object id, while the
    // AI type keeps the spelling of the record.
    EXPECT_EQ(m_pArea->nameTable.FindVariable("DOOR1")->m_intValue, door.GetId());
    EXPECT_EQ(door.GetAIType().m_name, "Door1");

    const std::string saved = SavedRecord();
    // TestDoor writes flags 0 for an open door and 1 for a shut one, so bit 0 has to come back
    // clear.
    EXPECT_EQ(platform::ReadLE32(saved.data() + 40) & 1u, 0u);
    // The strength is saved with the value it took on loading, so the 0 that was read comes back
    // as 20.
    EXPECT_EQ(platform::ReadLE16(saved.data() + 84), 20u);
    EXPECT_EQ(saved.substr(88, 8), std::string("DOOROPEN"));
    EXPECT_EQ(saved.substr(96, 8), std::string("DOORSHUT"));
    EXPECT_EQ(platform::ReadLE32(saved.data() + 104), 30u);
    EXPECT_EQ(platform::ReadLE16(saved.data() + 108), 40u);
    EXPECT_EQ(platform::ReadLE16(saved.data() + 110), 50u);
    EXPECT_EQ(platform::ReadLE16(saved.data() + 112), 1u);
    EXPECT_EQ(saved.substr(120, 5), std::string("KEY01"));
    EXPECT_EQ(platform::ReadLE32(saved.data() + 140), 70u);
    // The use points are 16-bit coordinates from byte 144 on: 120 here is the x of the first, and
    // 80 at byte 150 is the y of the second.
    EXPECT_EQ(platform::ReadLE16(saved.data() + 144), 120u);
    EXPECT_EQ(platform::ReadLE16(saved.data() + 150), 80u);
    EXPECT_EQ(platform::ReadLE32(saved.data() + 180), 1234u);
    EXPECT_EQ(saved.substr(184, 7), std::string("DOORDLG"));
    // The right edge must return as the 80 that was read; an edge off by one would move again with
    // each save and reload.
    EXPECT_EQ(platform::ReadLE16(saved.data() + 64), 60u);    // the open box with its inclusive right
    EXPECT_EQ(platform::ReadLE16(saved.data() + 68), 80u);
}

TEST_F(DoorRecordTest, RemovingTheDoorTakesItsTileStateOffTheArea)
{
    CGameDoor& door = LoadDoor(TestDoor());
    ASSERT_EQ(m_pArea->tiledObjects.GetCount(), 1);
    // The id is copied first, because after RemoveFromArea the registry no longer hands out the
    // object and the reference must not be relied on.
    const int32_t id = door.GetId();
    door.RemoveFromArea();
    EXPECT_EQ(m_pArea->tiledObjects.GetCount(), 0);
    CGameObject* pObject = nullptr;
    EXPECT_NE(m_game->m_objectRegistry.GetShareFast(id, &pObject), CGameObjectRegistry::kDone);
}

TEST_F(DoorTest, BoxesAreCutIntoPiecesOfAtMost160Pixels)
{
    struct Case {
        RECT box;
        std::vector<RECT> pieces;
    };
    // A width of 161 is cut into 160 and 1, and a height of 200 into 160 and 40. A box of exactly
    // 160 by 160 stays whole, while a width of 320 yields a third piece of zero width at x 320, so
    // the count is not simply the width divided by 160.
    const Case cases[] = {
        {{0, 0, 160, 160}, {{0, 0, 160, 160}}},
        {{10, 20, 171, 30}, {{10, 20, 170, 30}, {170, 20, 171, 30}}},
        {{0, 0, 320, 10}, {{0, 0, 160, 10}, {160, 0, 320, 10}, {320, 0, 320, 10}}},
        {{0, 0, 10, 200}, {{0, 0, 10, 160}, {0, 160, 10, 200}}},
    };
    CGameDoor door;
    for (const Case& c : cases) {
        std::vector<RECT> pieces;
        door.SplitBoundingBox(c.box, pieces);
        // The counts must agree before the loop, which indexes the expected pieces by the position
        // in the real ones.
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.box.right;
        for (size_t n = 0; n < pieces.size(); ++n) {
            EXPECT_EQ(pieces[n].left, c.pieces[n].left) << n;
            EXPECT_EQ(pieces[n].top, c.pieces[n].top) << n;
            EXPECT_EQ(pieces[n].right, c.pieces[n].right) << n;
            EXPECT_EQ(pieces[n].bottom, c.pieces[n].bottom) << n;
        }
        door.FreeBoxPieces(pieces);
        EXPECT_TRUE(pieces.empty());
    }
}

class DoorLockTest : public DoorTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, since InstallLockTexts adds its file to the talk table of
        // m_app. That file gets 43167 entries, 0 to 43166, because a string is found by its
        // position.
        DoorTest::SetUp();
        InstallLockTexts();
    }
    // The lock flag is added to TestDoor's shut state. An empty key makes a door that names no key
    // at all, which shows another text than a door whose key is missing.
    CGameDoor& LockedDoor(const char* key)
    {
        AreaFileWriter::Door record = TestDoor();
        record.flags |= CGameDoor::FLAG_LOCKED;
        record.keyItem = key;
        return LoadDoor(record);
    }
};

TEST_F(DoorLockTest, ALockedDoorWithoutAKeyShowsWhyAndStaysShut)
{
    CGameDoor& door = LockedDoor("");
    CGameSprite& actor = NewCreature({10, 10});
    // The actor is passed as an AI type; NewCreature puts the creature's id into it, which lets
    // the door find the creature behind it.
    door.ToggleOpen(actor.GetAIType());
    EXPECT_FALSE(door.IsOpen());
    EXPECT_EQ(Triggers(door), std::vector<int16_t>{175});
    ASSERT_EQ(m_world->shown.size(), 1u);
    EXPECT_EQ(m_world->shown[0].id, door.GetId());
    EXPECT_EQ(m_world->shown[0].text, "no key");
    EXPECT_EQ(m_world->shown[0].colour, 0xFFFFFFu);
    // A refused attempt changes no state, so no status is sent and no sound is chosen.
    EXPECT_TRUE(Queued<CMessageDoorStatus>().empty());
    EXPECT_TRUE(door.m_doorSound.GetResRef().IsEmpty());
}

TEST_F(DoorLockTest, AKeyOfThePartyOrOfTheActorOpensTheDoorWhichStaysLocked)
{
    for (const bool actorHasKey : {false, true}) {
        // The party is emptied for each round, so that the new member takes slot 0. If the member
        // of the first round stayed, the key it carries would open the second door and the actor's
        // own key would not be put to the test.
        m_game->m_partyCount = 0;
        CGameDoor& door = LockedDoor("KEY01");
        CGameSprite& member = NewMember({10, 10});
        CGameSprite& stranger = NewCreature({20, 10});
        GiveItem(actorHasKey ? stranger : member, "KEY01");
        door.ToggleOpen((actorHasKey ? stranger : member).GetAIType());
        EXPECT_TRUE(door.IsOpen()) << actorHasKey;
        // A key lets the door open without clearing its lock flag.
        EXPECT_TRUE(door.IsLocked()) << actorHasKey;
        EXPECT_TRUE(m_world->shown.empty()) << actorHasKey;
        // Only the creature's own key leaves the locked trigger behind.
        EXPECT_EQ(Triggers(door).front(), actorHasKey ? 175 : 157) << actorHasKey;
    }
}

TEST_F(DoorLockTest, AKeyNobodyCarriesWithAnActorThatIsNoCreatureKeepsTheDoorShut)
{
    CGameDoor& door = LockedDoor("KEY01");
    NewMember({10, 10});
    // A script runner stands in for an actor that is no creature, so the search for the key has to
    // cope with an actor that carries nothing.
    CGameAreaScriptRunner* pRunner = CGameAreaScriptRunner::Create();
    ASSERT_NE(pRunner, nullptr);
    door.ToggleOpen(pRunner->GetAIType());
    EXPECT_FALSE(door.IsOpen());
    EXPECT_EQ(Triggers(door), std::vector<int16_t>{175});
    ASSERT_EQ(m_world->shown.size(), 1u);
    EXPECT_EQ(m_world->shown[0].text, "key missing");
    EXPECT_EQ(m_world->shown[0].colour, 0xFFFFFFu);
}

TEST_F(DoorTest, AnOccupiedDoorwayKeepsTheDoorOpenWithoutASound)
{
    CGameDoor& door = LoadDoor(TestDoor(/*open=*/true));
    // Cell (8, 9) is one of the two cells the shut door would block; one occupant is enough to
    // stop the closing.
    m_pArea->searchMap.AddObject({8, 9}, 1);
    door.ToggleOpen(door.GetAIType());
    EXPECT_TRUE(door.IsOpen());
    EXPECT_TRUE(Triggers(door).empty());
    EXPECT_TRUE(Queued<CMessageDoorStatus>().empty());
    EXPECT_TRUE(door.m_doorSound.GetResRef().IsEmpty());
    EXPECT_FALSE(Blocked(7, 9));

    // With the cell free again the same call succeeds, which shows that the occupant alone held
    // the door open. Closing leaves trigger 158, one status message and the closing sound.
    m_pArea->searchMap.RemoveObject({8, 9}, 1);
    door.ToggleOpen(door.GetAIType());
    EXPECT_FALSE(door.IsOpen());
    EXPECT_EQ(Triggers(door), std::vector<int16_t>{158});
    EXPECT_EQ(Queued<CMessageDoorStatus>().size(), 1u);
    EXPECT_EQ(door.m_doorSound.GetResRef(), CResourceName("DOORSHUT"));
    EXPECT_EQ(door.m_doorSound.GetChannel(), 5);
}

TEST_F(DoorTest, ATrapFiresOnOpeningAndIsDisarmedUnlessItResets)
{
    for (const bool reset : {false, true}) {
        // Messages of the first round would otherwise be counted in the second.
        m_app->m_cMessageQueue.RemoveAll();
        AreaFileWriter::Door record = TestDoor();
        record.trapped = 1;
        if (reset)
            record.flags |= CGameDoor::FLAG_RESET_TRAP;
        CGameDoor& door = LoadDoor(record);
        door.ToggleOpen(door.GetAIType());
        EXPECT_TRUE(door.IsOpen()) << reset;
        EXPECT_EQ(Triggers(door), std::vector<int16_t>{82}) << reset;
        EXPECT_EQ(door.m_trapped, reset ? 1 : 0) << reset;
        // Opening sends one status. Disarming the trap sends another, so a trap that resets leaves
        // one message and a trap that is used up leaves two.
        EXPECT_EQ(Queued<CMessageDoorStatus>().size(), reset ? 1u : 2u) << reset;
    }
}

TEST_F(DoorTest, CloseAndLockNeedsItsFlagOrForceAndIgnoresTheDoorway)
{
    CGameDoor& door = LoadDoor(TestDoor(/*open=*/true));
    door.CloseAndLock(FALSE);
    EXPECT_TRUE(door.IsOpen());
    EXPECT_FALSE(door.IsLocked());
    EXPECT_TRUE(Queued<CMessageDoorStatus>().empty());

    // An occupant in this cell would stop ToggleOpen, but the forced close does not ask about the
    // doorway.
    m_pArea->searchMap.AddObject({7, 9}, 1);
    door.CloseAndLock(TRUE);
    EXPECT_FALSE(door.IsOpen());
    EXPECT_TRUE(door.IsLocked());
    // The shut door stands at the middle of its closed box's bottom edge: (100 + 140) / 2 = 120
    // across and 130 down.
    EXPECT_EQ(door.GetPos().x, 120);
    EXPECT_EQ(door.GetPos().y, 130);
    EXPECT_EQ(door.m_tileState.targetState, CGameDoor::TILE_CLOSED);
    EXPECT_TRUE(Blocked(8, 9));
    EXPECT_FALSE(Blocked(4, 10));
    EXPECT_EQ(Queued<CMessageDoorStatus>().size(), 1u);
    // Unlike ToggleOpen, this way of closing leaves no trigger and no sound; the status message is
    // its one outward sign.
    EXPECT_TRUE(Triggers(door).empty());
    EXPECT_TRUE(door.m_doorSound.GetResRef().IsEmpty());

    // With the flag a script needs no force.
    CGameDoor& flagged = LoadDoor([] {
        AreaFileWriter::Door record = TestDoor(/*open=*/true);
        record.flags |= CGameDoor::FLAG_SCRIPT_LOCKABLE;
        return record;
    }());
    flagged.CloseAndLock(FALSE);
    EXPECT_FALSE(flagged.IsOpen());
    EXPECT_TRUE(flagged.IsLocked());
}

// Each change of state puts the door at its new state's reference point,
// blocks exactly the new state's cells and shows the new state's tiles.
TEST_F(DoorTest, AfterEveryChangeTheDoorStandsWhereItsNewStateSaysAndBlocksItsCells)
{
    CGameDoor& door = LoadDoor(TestDoor());
    auto expectState = [&](bool open, const char* when) {
        EXPECT_EQ(door.IsOpen(), open) << when;
        EXPECT_EQ(door.GetPos().x, open ? 70 : 120) << when;
        EXPECT_EQ(door.GetPos().y, open ? 160 : 130) << when;
        EXPECT_EQ(Blocked(4, 10), open) << when;
        EXPECT_EQ(Blocked(7, 9), !open) << when;
        EXPECT_EQ(Blocked(8, 9), !open) << when;
        EXPECT_EQ(door.m_tileState.targetState, open ? CGameDoor::TILE_OPEN : CGameDoor::TILE_CLOSED) << when;
    };
    expectState(false, "loaded");
    door.ToggleOpen(door.GetAIType());
    expectState(true, "toggled open");
    door.ToggleOpen(door.GetAIType());
    expectState(false, "toggled shut");

    // What the two toggles left behind is cleared, so the empty checks at the end speak for
    // SetDoorState alone.
    m_app->m_cMessageQueue.RemoveAll();
    door.ClearTriggers();
    door.m_doorSound.SetResRef(CResourceName());
    door.SetDoorState(1, CGameDoor::FLAG_LOCKED, 1, 1);
    expectState(true, "state sent open");
    EXPECT_TRUE(door.IsLocked());
    EXPECT_EQ(door.m_trapped, 1);
    EXPECT_EQ(door.m_trapDetected, 1);
    // The first argument decides the state: 0 shuts the door even though the flags passed along
    // contain FLAG_OPEN. The lock goes as well, because FLAG_LOCKED is absent from the new flags.
    door.SetDoorState(0, CGameDoor::FLAG_OPEN, 0, 0);
    expectState(false, "state sent shut");
    EXPECT_FALSE(door.IsLocked());
    EXPECT_TRUE(Triggers(door).empty());
    // A state that was received is applied silently. A status queued here would send it out again,
    // and two machines could go on answering each other.
    EXPECT_TRUE(Queued<CMessageDoorStatus>().empty());
    EXPECT_TRUE(door.m_doorSound.GetResRef().IsEmpty());
}

TEST_F(DoorTest, TheSoundFadesWithDistanceAndTheVerticalCountsFourThirds)
{
    EXPECT_EQ(CGameDoor::SoundPriority(0, 0), 99);
    // Half of the 1280 range costs only a quarter of the 99, 24 after rounding down, so the
    // priority falls with the square of the distance and not evenly.
    EXPECT_EQ(CGameDoor::SoundPriority(640, 0), 75);
    EXPECT_EQ(CGameDoor::SoundPriority(-640, 0), 75);
    EXPECT_EQ(CGameDoor::SoundPriority(1280, 0), 0);
    EXPECT_EQ(CGameDoor::SoundPriority(5000, 5000), 0);
    // 480 down weighs as 480 * 4 / 3 = 640, hence the same 75 as 640 across.
    EXPECT_EQ(CGameDoor::SoundPriority(0, 480), 75);

    CGameDoor door;
    door.m_usePoint1 = {100, 0};     // 100 across
    door.m_usePoint2 = {0, 80};      // 80 down weighs as 106: farther
    // The points differ in x, 100 against 0, so this coordinate tells which one was chosen; the
    // next check uses y in the same way.
    EXPECT_EQ(door.GetNearestUsePoint({0, 0}).x, 100);
    door.m_usePoint2 = {0, 74};      // 74 down weighs as 98: nearer
    EXPECT_EQ(door.GetNearestUsePoint({0, 0}).y, 74);
}

} // namespace
