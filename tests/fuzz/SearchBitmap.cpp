// Search maps (a bitmap resource read as the area's walking grid): the load
// with its size limit, cost queries inside and outside the grid, marking and
// the snapshot, and the sight of a creature that joins the party there (the
// join's viewer message run on it at the centre of the map).
#include "FuzzResources.h"

#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CreatureWriter.h"

#include <string>
#include <vector>

namespace {

// A game holding one creature; the game ends when the program does.
struct Joiner {
    Joiner()
    {
        CKelvorDravek& app = fuzz::ResourceBench::Get().App();
        app.m_pVtxGame = new CVtxGame;
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        creature = CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    // Ends the game while the application still stands, so that the
    // creature goes with it.
    ~Joiner() { fuzz::ResourceBench::Get().App().m_pVtxGame->DestroyGame(FALSE, FALSE); }
    CGameSprite* creature = nullptr;
};

// The creature stands at the centre of the map and becomes a viewer of the
// area as the join makes it one, then leaves.
void JoinAtCentre(CGameArea& area, CGameSprite& creature)
{
    const CSearchBitmap& map = area.searchMap;
    area.viewport.worldWidth = map.width * 16;
    area.viewport.worldHeight = map.height * 12;
    area.visibility.Free();
    area.visibility.Init(&area);
    creature.m_pArea = &area;
    creature.m_pos = {map.width * 8, map.height * 6};
    CMessageSetViewer(1, creature.GetId(), creature.GetId()).Run();
    CMessageSetViewer(0, creature.GetId(), creature.GetId()).Run();
    creature.m_pArea = nullptr;
    area.visibility.Free();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        // A map larger than the path search's grid is refused.
        fuzz::AllowDataAssertion("CSearchBitmap.cpp", "Search map ");
        return true;
    }();
    (void)allowed;
    static Joiner joiner;
    static CGameArea area(0);
    static std::vector<uint8_t> snapshot(102400);
    static const uint8_t table[16] = {255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255, 11, 12, 13, 14, 15};
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    bench.WriteResource(1, fuzz::Bytes(data, size));
    fuzz::RunInput([&] {
        CSearchBitmap& map = area.searchMap;
        map.Load(&area, "FUZZ");
        if (joiner.creature != nullptr && map.width > 0 && map.height > 0)
            JoinAtCentre(area, *joiner.creature);
        const POINT cells[] = {{0, 0}, {map.width - 1, map.height - 1}, {map.width / 2, map.height / 2}, {-1, 3},
                               {map.width, 0}};
        map.AddDoorCells(cells, 5);
        for (const POINT& c : cells) {
            uint8_t terrain = 0;
            map.GetCost(c, table, &terrain, 1);
            map.AddObject(c, 5);
            map.GetSquareCost(c, table, 4, &terrain);
        }
        map.GetNearestOpenSquare(map.width / 2, map.height / 2, table, 3, 4);
        map.TakeSnapshot(table, snapshot.data(), 31, 3);
        for (const POINT& c : cells) {
            map.GetSnapshotCost(c.x, c.y);
            map.RemoveSnapshotObject(c, 5);
            map.AddSnapshotCorners(c, 5);
        }
        map.Unload();
    });
    area.searchMap.Unload();    // drops the last hold, so the next input is read anew
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    std::vector<uint32_t> palette(16, 0);
    fixtures::BitmapWriter walls(6, 5, 4);
    walls.SetPalette(palette);
    for (int32_t x = 0; x < 6; ++x)
        walls.SetPixel(x, 2, x % 2 == 0 ? 10 : 1);
    seeds.push_back(walls.Bytes());
    seeds.push_back(fixtures::BitmapWriter(3, 3, 8).SetPalette(palette).SetPixel(1, 1, 200).Bytes());
    // Ground of terrain 8 around the joiner: the walking table bars it, the
    // sight table sees across it.
    fixtures::BitmapWriter band(20, 16, 4);
    band.SetPalette(palette);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 20; ++x)
            band.SetPixel(x, y, x == 13 || y == 3 ? 8 : 1);
    seeds.push_back(band.Bytes());
    // A map wider than the grid, which the load refuses with a failed check:
    // it joins the fuzz build's corpus only, since the check ends a seed
    // program.
#ifdef VESHARN_FUZZ
    seeds.push_back(fixtures::BitmapWriter(330, 1, 4).SetPalette(palette).Bytes());
#endif
}
