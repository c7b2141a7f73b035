// The area file: the saved image's layout and size, the fixed blocks and
// their defaults, a file written, read and written again, and the reader's
// refusal of a damaged file before it reads anything.
#include "AreaFileTest.h"

#include "area/CMapNote.h"
#include "object/CGameDoor.h"
#include "object/CGameTiledObject.h"
#include "object/CGameTrigger.h"
#include "fixtures/CreatureWriter.h"

#include <cstring>

namespace {

using fixtures::AreaFileWriter;

// Only the fixed parts are left when an area holds nothing: a 284-byte header, 144 bytes of songs
// up to 428, the 228-byte second block up to 656, and 3 bytes of explored bits, 659 in all.
TEST_F(AreaFileTest, EmptyAreaSavesToTheSmallestImage)
{
    CGameArea& area = Load(AreaFileWriter().Bytes());
    // The clock runs at 15 ticks a second, so 4500 ticks must be saved as 300. It has to be set
    // before the save, which stamps the time into the header.
    m_game->m_clock.m_gameTime = 4500;
    const std::string image = Save(area);

    ASSERT_EQ(image.size(), 659u);
    EXPECT_EQ(image.substr(0, 8), "AREAV1.0");
    EXPECT_EQ(U32(image, 188), 284u);
    EXPECT_EQ(U32(image, 192), 428u);
    EXPECT_EQ(U32(image, 160), 656u);
    // One bit for each cell: 24 cells fill 3 bytes.
    EXPECT_EQ(U32(image, 156), 3u);    // 6 x 4 fog cells
    EXPECT_EQ(U32(image, 16), 300u);   // the game time in seconds
    EXPECT_EQ(image.substr(8, 6), "AR0100");
    for (size_t at = 142; at < 148; ++at)
        EXPECT_EQ(image[at], 0) << at;
    for (size_t at = 208; at < 284; ++at)
        EXPECT_EQ(image[at], 0) << at;
    // No objects, variables, entrances or notes: counts and offsets 0.
    for (size_t at : {84, 92, 96, 100, 104, 108, 112, 120, 124, 132, 136, 164, 168, 172, 176, 180, 184, 200, 204})
        EXPECT_EQ(U32(image, at), 0u) << at;
    // These are 16-bit fields, some packed in pairs such as 88 and 90, so a 32-bit read would mix
    // two of them.
    for (size_t at : {88, 90, 116, 118, 128, 130, 140})
        EXPECT_EQ(U16(image, at), 0u) << at;
}

TEST_F(AreaFileTest, MissingSongAndSecondBlocksReadAsDefaults)
{
    AreaFileWriter writer;
    writer.withSongBlock = false;
    writer.withSecondBlock = false;
    CGameArea& area = Load(writer.Bytes());
    // Ten slots of four bytes take bytes 0 to 39 and default to all ones; the rest of the block
    // defaults to 0.
    for (int slot = 0; slot < 10; ++slot)
        EXPECT_EQ(platform::ReadLE32(area.songs + 4 * slot), 0xFFFFFFFFu) << slot;
    for (size_t at = 40; at < CGameArea::SongsSize; ++at)
        EXPECT_EQ(area.songs[at], 0) << at;
    for (uint8_t byte : area.headerB)
        EXPECT_EQ(byte, 0);

    // The second half covers blocks that are present: a volume over 100 is cut to 100, while 60
    // passes unchanged.
    AreaFileWriter loud;
    loud.dayVolume = 150;
    loud.nightVolume = 60;
    loud.songSlots[0] = 3;
    loud.secondBlock = std::string(CGameArea::HeaderBSize, '\x5A');
    CGameArea& other = Load(loud.Bytes());
    EXPECT_EQ(platform::ReadLE32(other.songs + 56), 100u);
    EXPECT_EQ(platform::ReadLE32(other.songs + 76), 60u);
    const std::string image = Save(other);
    // The save writes the limited volume, not the 150 the file came with.
    EXPECT_EQ(U32(image, 284 + 56), 100u);
    EXPECT_EQ(U32(image, 284), 3u);
    // The second block must come back byte for byte.
    EXPECT_EQ(image.substr(428, 228), std::string(228, '\x5A'));
}

// An area of every kind of record.
AreaFileWriter FullArea()
{
    AreaFileWriter w;
    w.areaFlags = 6;
    w.areaTypeFlags = 0x400;
    w.rain = 20;
    // Four different bytes, so a swapped or shortened copy would show in the saved image.
    w.keptValue = 0x01020304;
    // Three bytes match the 24 fog cells of the fixture's 3 x 2 tile map.
    w.explored = std::string("\x01\x80\x0F", 3);
    AreaFileWriter::Door door;
    door.name = "Door One";
    // This must be a door the fixture's tile map declares, as must TILED01 below.
    door.tileName = "DOOR01";
    door.flags = 1 | 2;    // closed, locked
    // The point (20, 10) lies on the straight line from (10, 10) to (30, 10). Four points go in,
    // but the saved outline is expected to have 3.
    door.closedOutline = {{10, 10}, {20, 10}, {30, 10}, {30, 20}};
    door.openOutline = {{5, 5}, {6, 9}};
    door.closedCells = {{1, 1}, {1, 2}};
    door.openCells = {{3, 3}};
    door.closedBox = {10, 10, 30, 20};
    door.openBox = {5, 5, 6, 9};
    w.doors.push_back(door);
    AreaFileWriter::Region region;
    region.name = "Travel";
    region.type = 2;
    region.box = {0, 0, 40, 40};
    region.outline = {{0, 0}, {40, 0}, {40, 40}};
    region.pointer = 30;
    region.destinationArea = "AR0200";
    region.destinationEntrance = "Entry1";
    region.sound = "AMB01";
    w.regions.push_back(region);
    AreaFileWriter::Container chest;
    chest.name = "Chest";
    chest.x = 50;
    chest.y = 60;
    chest.box = {40, 50, 60, 70};
    chest.outline = {{40, 50}, {60, 50}, {60, 70}};
    chest.items = {{"SWORD", 0, {1, 0, 0}, 1}, {"POTION", 2, {5, 0, 0}, 0}};
    w.containers.push_back(chest);
    // A container without an outline: it adds an item to the item table but nothing to the vertex
    // table.
    AreaFileWriter::Container pile;
    pile.name = "Pile";
    pile.type = 4;
    pile.x = 37;
    pile.y = 40;
    pile.items = {{"GOLD", 0, {30, 0, 0}, 0}};
    w.containers.push_back(pile);
    w.spawnPoints.push_back({"Spawn", 70, 80, {"GOBLIN", "ORC"}, -1, 60, 1, 0xFFFFFF, 0, 0});
    AreaFileWriter::Sound sound;
    sound.name = "Birds";
    sound.x = 90;
    sound.y = 91;
    sound.sounds = {"BIRD1"};
    sound.flags = 3;
    w.sounds.push_back(sound);
    AreaFileWriter::Static statue;
    statue.name = "Statue";
    statue.x = 100;
    statue.y = 200;
    statue.height = 30;
    statue.animation = "STATUE";
    w.statics.push_back(statue);
    w.tiledObjects.push_back({"Tiled", "TILED01", 1, {{4, 4}}, {{5, 5}, {5, 6}}});
    w.entrances.push_back({"Entry1", 11, 12, 4});
    w.entrances.push_back({"Entry2", 13, 14, 8});
    w.variables.push_back({"SEEN", 7});
    w.notes.push_back({20, 30, "A note", true, 1, 255});
    return w;
}

TEST_F(AreaFileTest, WrittenAreaReadsBackToTheSameImage)
{
    CGameArea& area = Load(FullArea().Bytes());
    const std::string first = Save(area);
    // The second load starts from the program's own image, so the two saves compare like with
    // like, whatever layout the fixture writer chose.
    CGameArea& again = Load(first);
    const std::string second = Save(again);
    // The save walks each list from its end, so records of one kind may
    // change places; the image keeps its size and its fixed blocks.
    EXPECT_EQ(first.size(), second.size());
    EXPECT_EQ(first.substr(0, 84), second.substr(0, 84));
    // From the end of the header: 144 + 228 = 372 bytes of fixed blocks, then the 3 explored
    // bytes.
    EXPECT_EQ(first.substr(284, 372 + 3), second.substr(284, 372 + 3));

    // Every kind of object came through.
    EXPECT_EQ(U32(first, 164), 1u);    // doors
    EXPECT_EQ(U16(first, 90), 1u);     // regions
    EXPECT_EQ(U16(first, 116), 2u);    // containers
    // The item table is shared: two from the chest and one from the pile.
    EXPECT_EQ(U16(first, 118), 3u);    // items
    EXPECT_EQ(U32(first, 100), 1u);    // spawn points
    EXPECT_EQ(U16(first, 130), 1u);    // ambient sounds
    EXPECT_EQ(U32(first, 172), 1u);    // statics
    EXPECT_EQ(U32(first, 180), 1u);    // tiled objects
    EXPECT_EQ(U32(first, 108), 2u);    // entrances
    EXPECT_EQ(U32(first, 204), 1u);    // notes
    EXPECT_EQ(U32(first, 196), 0x01020304u);
    EXPECT_EQ(first.substr(U32(first, 160), 3), std::string("\x01\x80\x0F", 3));

    // The vertex table: the containers' outlines, the door's four lists, the
    // region's outline, the tiled object's two cell lists.
    EXPECT_EQ(U16(first, 128), 3u + 0u + 3u + 2u + 2u + 1u + 3u + 1u + 2u);
    const size_t doorRecord = U32(first, 168);
    EXPECT_EQ(U32(first, doorRecord + 44), 3u);    // after the chest's outline
    EXPECT_EQ(U16(first, doorRecord + 48), 3u);
    EXPECT_EQ(U32(first, doorRecord + 40) & 1u, 1u);
    const size_t regionRecord = U32(first, 92);
    // The chest and the door's four lists fill entries 0 to 10, so the region starts at 11 and its
    // three points end at 13.
    EXPECT_EQ(U32(first, regionRecord + 44), 3u + 3u + 2u + 2u + 1u);
    EXPECT_EQ(first.substr(regionRecord + 172, 5), "AMB01");
    const size_t tiledRecord = U32(first, 184);
    // The tiled object's first list is the single entry 14, and its second takes 15 and 16, the
    // end of the table.
    EXPECT_EQ(U32(first, tiledRecord + 44), 14u);
    EXPECT_EQ(U32(first, tiledRecord + 52), 15u);

    // The read-back area holds what the file said.
    ASSERT_EQ(Objects<CGameDoor>(again, CGameObject::TYPE_DOOR).size(), 1u);
    // In the file a set bit 0 marks the door closed; in the object the same state shows as a clear
    // open flag.
    EXPECT_EQ(Objects<CGameDoor>(again, CGameObject::TYPE_DOOR)[0]->m_flags & CGameDoor::FLAG_OPEN, 0u);
    ASSERT_EQ(Objects<CGameTiledObject>(again, CGameObject::TYPE_TILED_OBJECT).size(), 1u);
    ASSERT_EQ(Objects<CGameTrigger>(again, CGameObject::TYPE_TRIGGER_REGION).size(), 1u);
    EXPECT_EQ(Objects<CGameTrigger>(again, CGameObject::TYPE_TRIGGER_REGION)[0]->m_sound, "AMB01");
    ASSERT_NE(again.variables.FindVariable("SEEN"), nullptr);
    EXPECT_EQ(again.variables.FindVariable("SEEN")->m_intValue, 7);
    ASSERT_EQ(again.entrances.GetCount(), 2);
    // Entrances must still be in their first order after a save and a reload.
    EXPECT_STREQ(again.entrances.GetHead()->m_name, "Entry1");
    EXPECT_EQ(again.entrances.GetTail()->m_facing, 8);
    ASSERT_EQ(again.automapNotes.GetCount(), 1);
    EXPECT_EQ(again.automapNotes.GetHead()->text, "A note");
    EXPECT_EQ(again.automapNotes.GetHead()->colour, 255);
}

TEST_F(AreaFileTest, NoteWithoutTerminatorIsCutAtItsTextField)
{
    AreaFileWriter w;
    w.notes.push_back({1, 2, std::string(600, 'n'), false, 0, 0xFFFFFF});
    CGameArea& area = Load(w.Bytes());
    ASSERT_EQ(area.automapNotes.GetCount(), 1);
    // The field holds 500 bytes and the last is kept for the terminator, so 499 of the 600 letters
    // remain.
    EXPECT_EQ(area.automapNotes.GetHead()->text.GetLength(), 499);
    // Written back terminated within its 500 bytes.
    const std::string image = Save(area);
    const size_t note = U32(image, 200);
    // The text starts 8 bytes into the note record, so index 499 is the last byte of its field.
    EXPECT_EQ(image[note + 8 + 499], '\0');
}

using AreaFileDeathTest = AreaFileTest;

// Follows an offset stored in the header, so a damage can patch a field inside a record wherever
// the writer placed it.
uint32_t At32(const std::string& bytes, size_t at)
{
    return platform::ReadLE32(bytes.data() + at);
}

// Each damage names the part the reader refuses.
struct Damage {
    const char* what;
    void (*apply)(std::string& bytes);
    const char* part;
};

// Each entry spoils one field of a good file. The song block is moved to 100 bytes before the end,
// where its 144 bytes cannot fit. The item index 9 exceeds a table of 3. Values such as 0xFFFFFFFE
// sit just below the 32-bit limit: adding a count of 2 in 32 bits gives 0, so a bounds check on a
// wrapped sum would accept them.
const Damage kDamages[] = {
    {"cut inside the header", [](std::string& b) { b.resize(200); }, "header"},
    {"actor offset past the end", [](std::string& b) { fixtures::PatchLE32(b, 84, static_cast<uint32_t>(b.size())); },
     "actors"},
    {"vertex count too large", [](std::string& b) { fixtures::PatchLE16(b, 128, 0xFFFF); }, "vertices"},
    {"door count too large", [](std::string& b) { fixtures::PatchLE32(b, 164, 0x10000000); }, "doors"},
    {"song block past the end",
     [](std::string& b) { fixtures::PatchLE32(b, 188, static_cast<uint32_t>(b.size()) - 100); }, "song block"},
    {"explored block too large", [](std::string& b) { fixtures::PatchLE32(b, 156, 0xFFFFFFF0u); }, "explored block"},
    {"door list beyond the vertex table",
     [](std::string& b) { fixtures::PatchLE32(b, At32(b, 168) + 72, 0xFFFFFFFEu); }, "door vertices"},
    {"container items beyond the item table", [](std::string& b) { fixtures::PatchLE32(b, At32(b, 112) + 68, 9); },
     "container items"},
    {"creature file past the end", [](std::string& b) { fixtures::PatchLE32(b, At32(b, 84) + 140, 0x7FFFFFFF); },
     "creature file"},
};

TEST_F(AreaFileDeathTest, DamagedFileIsRefusedNamingThePart)
{
    AreaFileWriter w = FullArea();
    // The full area has no actor, and the creature file damage needs an actor record to patch.
    AreaFileWriter::Actor actor;
    actor.creatureFile = fixtures::CreatureWriter().Bytes();
    w.actors.push_back(actor);
    for (const Damage& damage : kDamages) {
        std::string bytes = w.Bytes();
        damage.apply(bytes);
        // The load runs in a child process, so its exit with code 3 does not stop the loop and the
        // remaining damages are still tried.
        EXPECT_EXIT(Load(bytes), ::testing::ExitedWithCode(3), std::string("Damaged area file AR0100: ") + damage.part)
            << damage.what;
    }
}

// The exit code is the same as for a damaged file, so the message is what tells the two apart.
TEST_F(AreaFileDeathTest, MissingTileMapEndsTheProgram)
{
    AreaFileWriter w;
    w.tileMap = "NOMAP";
    EXPECT_EXIT(Load(w.Bytes()), ::testing::ExitedWithCode(3), "Missing WED file: NOMAP");
}

} // namespace
