// Area files ("AREAV1.0"): the reader's check of every block, list and
// embedded file, the load of every kind of record into an area on the tile
// map "FUZZ", and the save of the area that loaded.
#include "FuzzResources.h"

#include "area/CGameArea.h"
#include "game/CVtxGame.h"

#include "fixtures/AreaFileWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/TileSetWriter.h"
#include "fixtures/CreatureWriter.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A damaged file, a tile map or tile-map door the file names that does
        // not exist, an ambient sound without names, an explored block of
        // the wrong size, or a creature resource named in a saved area ends
        // the program.
        fuzz::AllowDataAssertion("CGameAreaLoad.cpp", "Damaged area file ");
        fuzz::AllowDataAssertion("CGameAreaLoad.cpp", "Missing WED file: ");
        fuzz::AllowDataAssertion("CGameAreaLoad.cpp", nullptr);
        fuzz::AllowDataAssertion("CTiledObject.cpp", "Tiled object resref not found");
        fuzz::AllowDataAssertion("CGameSound.cpp", nullptr);
        fuzz::AllowDataAssertion("CVisibility.cpp", nullptr);
        return true;
    }();
    (void)allowed;
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    static const bool installed = [&bench] {
        bench.WriteResource(1001, fixtures::WedWriter().AddOverlay(3, 2, "FUZZ").AddDoor("DOOR01").Bytes());
        bench.WriteResource(1003, fixtures::TileSetWriter().AddPatternTiles(6).Bytes());
        return true;
    }();
    (void)installed;
    CKelvorDravek& app = bench.App();
    auto game = std::make_unique<CVtxGame>();
    app.m_pVtxGame = game.get();
    {
        CGameArea area(0);
        const bool read = fuzz::RunInput(
            [&] { area.Unmarshal(data, static_cast<uint32_t>(size), 0, "FUZZ"); });
        if (read && area.loaded) {
            area.RefreshObjectLists();
            uint8_t* pImage = nullptr;
            uint32_t imageSize = 0;
            area.Marshal(&pImage, &imageSize, 0);
            delete[] pImage;
        }
    }
    app.m_pVtxGame = nullptr;
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::AreaFileWriter empty;
    empty.tileMap = "FUZZ";
    seeds.push_back(empty.Bytes());

    fixtures::AreaFileWriter full = empty;
    full.explored = std::string(3, '\x11');
    full.withSongBlock = false;
    fixtures::AreaFileWriter::Door door;
    door.name = "Door";
    door.tileName = "DOOR01";
    door.flags = 1;
    door.closedOutline = {{1, 1}, {2, 1}, {3, 1}};
    door.openOutline = {{4, 4}};
    door.closedCells = {{0, 0}};
    door.openCells = {{1, 1}};
    door.closedBox = {0, 0, 9, 9};
    door.openBox = {0, 0, 4, 4};
    full.doors.push_back(door);
    fixtures::AreaFileWriter::Region region;
    region.outline = {{0, 0}, {9, 0}, {9, 9}};
    region.pointer = 30;
    full.regions.push_back(region);
    fixtures::AreaFileWriter::Container pile;
    pile.type = 4;
    pile.items = {{"ITEM", 0, {1, 0, 0}, 0}};
    full.containers.push_back(pile);
    full.spawnPoints.push_back({"Spawn", 5, 5, {"CRE1"}, 12, 10, 1, 0xFFFFFF, 0, 0});
    fixtures::AreaFileWriter::Sound sound;
    sound.sounds = {"S1", "S2"};
    sound.flags = 2;
    full.sounds.push_back(sound);
    full.statics.push_back({"Static", 10, 20, 0xFFFFFF, "ANIM", 0, 0x500, 4, 0, 1, 0});
    full.tiledObjects.push_back({"Tiled", "DOOR01", 0, {{2, 2}}, {}});
    fixtures::AreaFileWriter::Actor actor;
    actor.creatureFile = fixtures::CreatureWriter().Bytes();
    full.actors.push_back(actor);
    full.entrances.push_back({"Entry", 1, 2, 3});
    full.variables.push_back({"VAR", 1});
    full.notes.push_back({1, 2, "note", false, 0, 0});
    seeds.push_back(full.Bytes());

    // An actor of a whole creature file with no home point (stored 0xFFFF),
    // an expiry, a dialogue and scripts, which the save writes back.
    fixtures::AreaFileWriter actors = empty;
    fixtures::AreaFileWriter::Actor placed;
    placed.x = -150;
    placed.homeX = placed.homeY = 0xFFFF;
    placed.expiry = 300;
    placed.dialog = "talker";
    placed.scripts[0] = "first";
    placed.scripts[5] = "second";
    actors.actors.push_back(placed);
    seeds.push_back(actors.Bytes());
}
