// The area file's object records: what each object's constructor makes of
// its record (outlines, boxes, the door's closed bit and cells, defaults and
// limits) and what its marshal operation writes back; the actors built or
// skipped by their expiry and their creature data.
#include "AreaFileTest.h"

#include "creature/ObjCreature.h"
#include "object/AreaObjectOutline.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameSound.h"
#include "object/CGameSpawning.h"
#include "object/CGameStatic.h"
#include "object/CGameTiledObject.h"
#include "object/CGameTrigger.h"

#include "fixtures/CompiledScriptWriter.h"
#include "fixtures/CreatureWriter.h"
#include "script/CCompiledScript.h"

namespace {

using fixtures::AreaFileWriter;

// Each test describes an area with AreaFileWriter, loads it, checks the objects built from the
// records, and then reads single fields back from the saved image at their byte offsets.
class AreaRecordsTest : public AreaFileTest {
protected:
    bool Blocked(CGameArea& area, int32_t x, int32_t y)
    {
        // The cells are stored row after row, so cell (x, y) is at y * width + x. Only the door
        // bit is looked at; other reasons for a blocked cell do not count.
        return (area.searchMap.cellFlags[y * area.searchMap.width + x] & CSearchBitmap::DoorBit) != 0;
    }
    // The first record of a block of the saved image.
    static std::string Record(const std::string& image, size_t offsetField, size_t size)
    {
        // offsetField is the place in the image where the block's own offset is stored, not the
        // offset itself: for doors the word at 168 tells where the records begin.
        return image.substr(U32(image, offsetField), size);
    }
};

TEST(AreaObjectOutline, DropsVerticesOnAStraightLine)
{
    struct Case {
        std::vector<POINT> outline;
        std::vector<POINT> kept;
    };
    // A middle vertex goes when the steps before and after it have the same direction. Steps of 3
    // across with 1 and 2 down give 333 and 666 in thousandths and keep the vertex. An outline of
    // two points stays as it is.
    const Case cases[] = {
        {{{10, 10}, {20, 10}, {30, 10}, {30, 20}}, {{10, 10}, {30, 10}, {30, 20}}},     // equal y
        {{{5, 0}, {5, 7}, {5, 9}, {8, 9}}, {{5, 0}, {5, 9}, {8, 9}}},                  // equal x
        {{{0, 0}, {10, 5}, {20, 10}, {20, 30}}, {{0, 0}, {20, 10}, {20, 30}}},         // equal slopes
        {{{0, 0}, {3, 1}, {6, 3}}, {{0, 0}, {3, 1}, {6, 3}}},                          // 333 and 666
        {{{0, 0}, {0, 5}, {4, 9}}, {{0, 0}, {0, 5}, {4, 9}}},                          // a vertical step
        {{{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        // ReduceOutline works on the vector it is given, so each case hands it a copy.
        std::vector<POINT> outline = c.outline;
        areaobject::ReduceOutline(outline);
        // Must stop the test when the sizes differ, as the loop indexes the expected outline with
        // the size of the reduced one.
        ASSERT_EQ(outline.size(), c.kept.size());
        for (size_t n = 0; n < outline.size(); ++n) {
            EXPECT_EQ(outline[n].x, c.kept[n].x);
            EXPECT_EQ(outline[n].y, c.kept[n].y);
        }
    }
}

TEST_F(AreaRecordsTest, ClosedDoorBlocksItsClosedCellsAndIsWrittenClosed)
{
    AreaFileWriter w;
    AreaFileWriter::Door door;
    door.tileName = "DOOR01";
    // In the record bit 1 means closed, the reverse of the object's FLAG_OPEN, so loading and
    // saving both have to turn it round.
    door.flags = 1;
    // (20, 10) lies on the line from (10, 10) to (30, 10) and is dropped on loading, which leaves
    // three vertices in the object and in the saved count.
    door.closedOutline = {{10, 10}, {20, 10}, {30, 10}, {30, 20}};
    door.closedCells = {{1, 1}, {2, 1}};
    door.openCells = {{5, 5}};
    door.closedBox = {10, 10, 30, 20};
    door.openBox = {0, 0, 8, 8};
    w.doors.push_back(door);
    CGameArea& area = Load(w.Bytes());
    auto doors = Objects<CGameDoor>(area, CGameObject::TYPE_DOOR);
    ASSERT_EQ(doors.size(), 1u);
    CGameDoor& loaded = *doors[0];
    EXPECT_EQ(loaded.m_flags & CGameDoor::FLAG_OPEN, 0u);
    EXPECT_EQ(loaded.m_closedOutline.size(), 3u);
    // Only the cells of the current state are blocked. The open cell (5, 5) stays free while the
    // door is closed.
    EXPECT_TRUE(Blocked(area, 1, 1));
    EXPECT_TRUE(Blocked(area, 2, 1));
    EXPECT_FALSE(Blocked(area, 5, 5));
    EXPECT_EQ(loaded.GetPos().x, 20);    // bottom centre of the closed box
    EXPECT_EQ(loaded.GetPos().y, 20);
    // The door's tile object in the tile map, by the record's name, shows it closed.
    ASSERT_EQ(area.tiledObjects.GetCount(), 1);
    // The tile list holds a pointer to the state inside the door, not a copy, so the entry is
    // valid only as long as the door lives.
    EXPECT_EQ(area.tiledObjects.GetHead(), &loaded.m_tileState);
    EXPECT_EQ(loaded.m_tileState.doorIndex, 0);
    EXPECT_EQ(loaded.m_tileState.targetState, CGameDoor::TILE_CLOSED);

    // The door block's offset is stored at 168, and one door record takes 200 bytes.
    const std::string record = Record(Save(area), 168, 200);
    EXPECT_EQ(platform::ReadLE32(record.data() + 40) & 1u, 1u);
    EXPECT_EQ(platform::ReadLE16(record.data() + 48), 3u);
    EXPECT_EQ(platform::ReadLE16(record.data() + 84), 20u);    // a stored 0 reads as 20
    EXPECT_EQ(platform::ReadLE16(record.data() + 60), 30u);    // the inclusive right

    // An open door blocks its open cells, and is written open.
    w.doors[0].flags = 0;
    // The changed writer is loaded as a new area, so no cells blocked by the closed door are
    // carried over.
    CGameArea& open = Load(w.Bytes());
    EXPECT_FALSE(Blocked(open, 1, 1));
    EXPECT_TRUE(Blocked(open, 5, 5));
    EXPECT_EQ(platform::ReadLE32(Record(Save(open), 168, 200).data() + 40) & 1u, 0u);
}

TEST_F(AreaRecordsTest, PileWithoutBoxGetsItsSearchCell)
{
    AreaFileWriter w;
    AreaFileWriter::Container pile;
    pile.type = 4;
    pile.x = 37;
    pile.y = 40;
    pile.items = {{"GOLD", 3, {25, 0, 0}, 1}};
    w.containers.push_back(pile);
    CGameArea& area = Load(w.Bytes());
    auto containers = Objects<CGameContainer>(area, CGameObject::TYPE_CONTAINER);
    ASSERT_EQ(containers.size(), 1u);
    // Without a box the pile takes its search cell: 37 / 16 is column 2, which starts at 32, and
    // 40 / 12 is row 3, which starts at 36.
    EXPECT_EQ(containers[0]->m_box.left, 32);
    EXPECT_EQ(containers[0]->m_box.top, 36);
    ASSERT_EQ(containers[0]->GetItemCount(), 1);
    // The first of the item's three counts in the record.
    EXPECT_EQ(containers[0]->GetItem(0)->m_usageCount1, 25);

    const std::string image = Save(area);
    const std::string record = Record(image, 112, 192);
    EXPECT_EQ(platform::ReadLE16(record.data() + 56), 32u);
    EXPECT_EQ(platform::ReadLE16(record.data() + 58), 36u);
    // The box is written with its last pixels included: 32 + 15 and 36 + 11 both give 47.
    EXPECT_EQ(platform::ReadLE16(record.data() + 60), 47u);
    EXPECT_EQ(platform::ReadLE16(record.data() + 62), 47u);
    // Items have a block of their own, with its offset stored at 120 and 20 bytes for each item.
    const std::string item = Record(image, 120, 20);
    EXPECT_EQ(item.substr(0, 4), "GOLD");
    EXPECT_EQ(platform::ReadLE16(item.data() + 8), 3u);
    EXPECT_EQ(platform::ReadLE32(item.data() + 16), 1u);
}

TEST_F(AreaRecordsTest, RegionPointerThirtyReadsAsFortyTwo)
{
    // 5 stands for the values that pass through unchanged, 30 for the one that is replaced.
    for (uint32_t pointer : {30u, 5u}) {
        AreaFileWriter w;
        AreaFileWriter::Region region;
        region.outline = {{0, 0}, {10, 0}, {10, 10}};
        region.pointer = pointer;
        region.sound = "SOUND1";
        w.regions.push_back(region);
        CGameArea& area = Load(w.Bytes());
        auto regions = Objects<CGameTrigger>(area, CGameObject::TYPE_TRIGGER_REGION);
        ASSERT_EQ(regions.size(), 1u);
        const uint32_t expected = pointer == 30 ? 42 : pointer;
        EXPECT_EQ(regions[0]->m_pointer, expected);
        const std::string record = Record(Save(area), 92, 196);
        // The replaced value is what gets written, so a saved area holds 42 and never goes back to
        // 30.
        EXPECT_EQ(platform::ReadLE32(record.data() + 52), expected);
        EXPECT_EQ(record.substr(172, 6), "SOUND1");
    }
}

TEST_F(AreaRecordsTest, StaticStandsAtItsHeightAndIsWrittenAtItsGroundPoint)
{
    AreaFileWriter w;
    AreaFileWriter::Static statue;
    statue.x = 100;
    statue.y = 200;
    statue.height = 30;
    w.statics.push_back(statue);
    CGameArea& area = Load(w.Bytes());
    auto statics = Objects<CGameStatic>(area, CGameObject::TYPE_STATIC_ANIMATION);
    ASSERT_EQ(statics.size(), 1u);
    // The height is added to the row on loading: 200 + 30 = 230.
    EXPECT_EQ(statics[0]->GetPos().y, 230);
    // Saving takes the height off again. If it did not, the object would sink by 30 rows with each
    // save and load.
    EXPECT_EQ(platform::ReadLE16(Record(Save(area), 176, 76).data() + 34), 200u);
}

TEST_F(AreaRecordsTest, SpawnPointAndSoundDefaultsAndLimits)
{
    AreaFileWriter w;
    w.spawnPoints.push_back({"Spawn", 5, 6, {"CRE1"}, 12, 10, 1, 0xFFFFFF, 0, 0});
    AreaFileWriter::Sound sound;
    sound.sounds = {"S1", "S2"};
    // More than the two names given and more than the limit of 10, so it shows both the limit in
    // the object and what is saved.
    sound.nameCount = 12;
    sound.volume = 150;
    sound.interval = 10;
    sound.variation = 9;
    sound.flags = 3;
    w.sounds.push_back(sound);
    CGameArea& area = Load(w.Bytes());
    auto spawns = Objects<CGameSpawning>(area, CGameObject::TYPE_SPAWN_POINT);
    ASSERT_EQ(spawns.size(), 1u);
    // The record's two chances are 0, and a chance of 0 reads as 100.
    EXPECT_EQ(spawns[0]->GetDayChance(), 100);
    EXPECT_EQ(spawns[0]->GetNightChance(), 100);
    EXPECT_EQ(spawns[0]->GetNameCount(), 10);
    auto sounds = Objects<CGameSound>(area, CGameObject::TYPE_AMBIENT_SOUND);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->GetNameCount(), 10);
    // The record's flags are 3. With two usable names the looping bit is taken away and only bit 1
    // remains.
    EXPECT_EQ(sounds[0]->GetFlags(), 1u);    // looping needs exactly one name

    const std::string image = Save(area);
    EXPECT_EQ(platform::ReadLE16(Record(image, 96, 200).data() + 116), 12u);    // the record stays whole
    const std::string record = Record(image, 132, 212);
    // The volume of 150 is limited to 100, and the limited value is the one written.
    EXPECT_EQ(platform::ReadLE16(record.data() + 46), 100u);
    // The variation of 9 is cut to half of the interval of 10, which gives 5.
    EXPECT_EQ(platform::ReadLE32(record.data() + 136), 5u);
    // The name count is written as it was read, 12, although the object itself works with 10.
    EXPECT_EQ(platform::ReadLE16(record.data() + 128), 12u);
}

TEST_F(AreaRecordsTest, TiledObjectBlocksItsCurrentCellsAndJoinsTheTileList)
{
    AreaFileWriter w;
    w.tiledObjects.push_back({"Tiled", "TILED01", 0, {{3, 4}}, {{6, 7}}});
    CGameArea& area = Load(w.Bytes());
    // The record's state is 0, so the first cell list blocks and the second stays free.
    EXPECT_TRUE(Blocked(area, 3, 4));
    EXPECT_FALSE(Blocked(area, 6, 7));
    ASSERT_EQ(area.tiledObjects.GetCount(), 1);
    EXPECT_EQ(area.tiledObjects.GetHead()->targetState, CGameTiledObject::TILE_FIRST);
    area.Unload();
    // Unloading has to empty the list as well, since it holds pointers to tile states that would
    // otherwise outlast their objects.
    EXPECT_EQ(area.tiledObjects.GetCount(), 0);
}

// An actor with an embedded creature file.
AreaFileWriter::Actor Actor(uint32_t expiry)
{
    AreaFileWriter::Actor actor;
    actor.x = 40;
    actor.y = 50;
    actor.homeX = 41;
    actor.homeY = 51;
    // Outside 0 to 15 on purpose: 0x13 is 19, and the loaded creature faces direction 3, the low
    // four bits.
    actor.facing = 0x13;
    actor.expiry = expiry;
    actor.scripts[0] = "GUARD";
    // The creature data travels inside the area file, so these actors need no creature resource.
    actor.creatureFile = fixtures::CreatureWriter().Bytes();
    return actor;
}

TEST_F(AreaRecordsTest, ActorsAreBuiltUntilTheirTimeRunsOut)
{
    AreaFileWriter w;
    w.actors.push_back(Actor(100));
    w.actors.push_back(Actor(0xFFFFFFFF));
    // The expiry of 100 is reached at game time 1500, 15 units for each count. At 1499 both actors
    // are built, at 1500 only the one with 0xFFFFFFFF.
    for (uint32_t now : {1499u, 1500u}) {
        // The clock must be set before Load, because the expiry is tested while the actors are
        // being built.
        m_game->m_clock.m_gameTime = now;
        CGameArea& area = Load(w.Bytes());
        EXPECT_EQ(Objects<CGameSprite>(area, CGameObject::TYPE_CREATURE).size(), now < 1500 ? 2u : 1u) << now;
    }
    auto creatures = Objects<CGameSprite>(*m_areas.back(), CGameObject::TYPE_CREATURE);
    ASSERT_EQ(creatures.size(), 1u);
    CGameSprite& creature = *creatures[0];
    EXPECT_EQ(creature.GetPos().x, 40);
    EXPECT_EQ(creature.GetPos().y, 50);
    EXPECT_EQ(creature.m_direction, 3);
    EXPECT_EQ(creature.m_homePoint.x, 41);
    // The base stats begin BASE_STATS_OFFSET bytes into the creature file, so that much is taken
    // off the file offset to reach the script name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(creature.m_baseStats) + CGameSprite::OFS_SCRIPT_LEVEL0 -
                              CGameSprite::BASE_STATS_OFFSET,
                          5),
              "GUARD");

    const std::string image = Save(*m_areas.back());
    // The expired actor was never built, so the saved area has a single actor record.
    ASSERT_EQ(U16(image, 88), 1u);
    const std::string record = Record(image, 84, 272);
    EXPECT_EQ(platform::ReadLE32(record.data() + 56), 0xFFFFFFFFu);
    EXPECT_EQ(record[128], 0);    // the creature file is embedded
    // The record holds the offset of the embedded creature file at 136 and its size at 140.
    const uint32_t file = platform::ReadLE32(record.data() + 136);
    EXPECT_EQ(image.substr(file, 8), "CRE V1.2");
    EXPECT_EQ(platform::ReadLE32(record.data() + 140), fixtures::CreatureWriter::MinimalSize);
}

TEST_F(AreaRecordsTest, PartyMembersStayOutOfTheSavedArea)
{
    AreaFileWriter w;
    w.actors.push_back(Actor(0xFFFFFFFF));
    AreaFileWriter::Actor other = Actor(0xFFFFFFFF);
    // A different x, so that the saved record shows which of the two creatures was written.
    other.x = 90;
    w.actors.push_back(other);
    CGameArea& area = Load(w.Bytes());
    auto creatures = Objects<CGameSprite>(area, CGameObject::TYPE_CREATURE);
    ASSERT_EQ(creatures.size(), 2u);
    m_game->m_partyIds[0] = creatures[0]->GetId();
    m_game->m_partyCount = 1;
    const std::string image = Save(area);
    m_game->m_partyCount = 0;
    // Only the creature outside the party is written, so the first record must be that of the
    // second actor.
    ASSERT_EQ(U16(image, 88), 1u);
    EXPECT_EQ(U16(Record(image, 84, 272), 32), static_cast<uint16_t>(creatures[1]->GetPos().x));
}

// The entry's scripts are compiled from their resources into the levels the
// entry's order gives (0, 6, 4, 5, 7, 2); an empty name keeps the slot.
class AreaActorScriptsTest : public AreaRecordsTest {
protected:
    // The script "GUARD" of two blocks, in the override folder before it is indexed.
    void SetUp() override
    {
        // The script has two identical blocks, so that a compiled script can be told from an empty
        // one by its block count.
        fixtures::ScriptBlockText block;
        block.responses.push_back({});
        m_dir.WriteFile("override/GUARD.BCS", fixtures::CompiledScriptWriter().AddBlock(block).AddBlock(block).Text());
        AreaRecordsTest::SetUp();
    }
};

TEST_F(AreaActorScriptsTest, ActorScriptsAreCompiledIntoTheirLevels)
{
    AreaFileWriter w;
    AreaFileWriter::Actor actor = Actor(0xFFFFFFFF);
    // Entry 1 goes to level 6, which is slot 5 because level 3 has no slot. Entry 5 goes to level
    // 2 and slot 2.
    actor.scripts[1] = "SIXTH";
    actor.scripts[5] = "SECOND";
    w.actors.push_back(actor);
    CGameArea& area = Load(w.Bytes());
    auto creatures = Objects<CGameSprite>(area, CGameObject::TYPE_CREATURE);
    ASSERT_EQ(creatures.size(), 1u);
    CGameSprite& creature = *creatures[0];
    // Slots: levels 0, 1, 2 and 4..7 in slots 0..6.
    ASSERT_NE(creature.m_scripts[0], nullptr);
    EXPECT_EQ(creature.m_scripts[0]->m_resourceName.GetString(), "GUARD");
    EXPECT_EQ(creature.m_scripts[0]->m_blocks.GetCount(), 2);
    ASSERT_NE(creature.m_scripts[5], nullptr);
    EXPECT_EQ(creature.m_scripts[5]->m_resourceName.GetString(), "SIXTH");
    // A name without a resource still gives a script object. It keeps the name and has no blocks,
    // so it is not the same as an empty slot.
    EXPECT_TRUE(creature.m_scripts[5]->m_blocks.IsEmpty());   // no such resource
    ASSERT_NE(creature.m_scripts[2], nullptr);
    EXPECT_EQ(creature.m_scripts[2]->m_resourceName.GetString(), "SECOND");
    for (int slot : {1, 3, 4, 6})
        EXPECT_EQ(creature.m_scripts[slot], nullptr) << slot;
    // The level-2 name, kept nowhere in the creature file, goes back into the entry.
    const std::string record = Record(Save(area), 84, 272);
    EXPECT_EQ(std::string(record.data() + 120, 6), "SECOND");
}

TEST_F(AreaRecordsTest, ActorOfAMissingCreatureResourceBuildsNoCreature)
{
    AreaFileWriter w;
    AreaFileWriter::Actor actor;
    actor.resource = "NOSUCH";
    w.actors.push_back(actor);
    CGameArea& area = Load(w.Bytes());
    EXPECT_TRUE(Objects<CGameSprite>(area, CGameObject::TYPE_CREATURE).empty());
    // The missing resource costs only this one actor; the area itself still loads.
    EXPECT_EQ(area.loaded, 1);
}

using AreaRecordsDeathTest = AreaRecordsTest;

TEST_F(AreaRecordsDeathTest, CreatureResourceInASavedAreaEndsTheProgram)
{
    AreaFileWriter w;
    // A saved time marks the area as a saved one, where an actor that names a creature resource
    // instead of embedding its data is a fatal error. In the test before, without it, the actor
    // was merely skipped.
    w.savedTime = 10;
    AreaFileWriter::Actor actor;
    actor.resource = "NOSUCH";
    w.actors.push_back(actor);
    // Load runs in the child process of the death test, so the exit with code 3 does not end the
    // other tests. The message must name the source file that gave up.
    EXPECT_EXIT(Load(w.Bytes()), ::testing::ExitedWithCode(3), "CGameAreaLoad.cpp");
}

TEST_F(AreaRecordsDeathTest, AmbientSoundWithoutNamesEndsTheProgram)
{
    AreaFileWriter w;
    // An ambient sound left at its defaults has no names, which its constructor does not accept.
    w.sounds.push_back({});
    EXPECT_EXIT(Load(w.Bytes()), ::testing::ExitedWithCode(3), "CGameSound.cpp");
}

} // namespace
