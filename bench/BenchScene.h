// What the benchmarks that load game data share: the resource manager
// pointed at a folder's override files, plain cell-animation and search
// map files for the override folder, the demo area loaded into a new game, and the tear-down
// of a game with loaded areas.
#pragma once

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace benchscene {

// A key table of one resource that lives nowhere written into the folder,
// the manager reading ".\override\" and that key table, and a budget large
// enough that nothing is evicted while a benchmark runs. False when the
// folder or the key table could not be read.
inline bool UseOverrideFolder(fixtures::TempFolder& dir, CDimm& dimm)
{
    dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                    .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                    .Bytes());
    const bool folder = dimm.AddIndexedFolder(".\\override\\", FALSE) != FALSE;
    const bool key = dimm.LoadKeyTable(".\\Dravek.key") != FALSE;
    dimm.SetMemoryBudget(100000000);
    return folder && key;
}

// A cell-animation file of `sequences` sequences of `frames` frames each,
// every frame width x height of index 1 with its centre at the middle, in
// the palette given.
inline std::string CellFile(int sequences, int frames, uint16_t width, uint16_t height,
                            const std::vector<uint32_t>& palette)
{
    fixtures::CellAnimWriter writer;
    writer.SetPalette(palette);
    const int16_t cx = static_cast<int16_t>(width / 2);
    const int16_t cy = static_cast<int16_t>(height / 2);
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 1);
    for (int s = 0; s < sequences; ++s) {
        std::vector<uint16_t> cycle;
        for (int f = 0; f < frames; ++f)
            cycle.push_back(static_cast<uint16_t>(writer.AddFrame(width, height, cx, cy, pixels, false)));
        writer.AddCycle(cycle);
    }
    return writer.Bytes();
}

// A search map file (type 1, "BMP") of side x side cells, 4 bits a cell:
// open ground (terrain 1) but where isWall(x, y) holds, wall (terrain 0).
template <class IsWall>
std::string SearchMapFile(int32_t side, IsWall isWall)
{
    fixtures::BitmapWriter bmp(side, side, 4);
    bmp.SetPalette(std::vector<uint32_t>(16, 0));
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            bmp.SetPixel(x, y, isWall(x, y) ? 0 : 1);
    return bmp.Bytes();
}

// Every cell of the area seen by a party member and explored, so that
// what the area draws is not skipped as out of sight.
inline void SeeWholeArea(CGameArea& area)
{
    CVisibility& sight = area.visibility;
    for (int32_t y = 0; y < sight.height; ++y)
        for (int32_t x = 0; x < sight.width; ++x)
            if (uint8_t* pCell = sight.CellAt(x, y))
                *pCell |= CVisibility::ExploredBit | 1;
}

// A new game with the demo area loaded as the game loads it, visible and
// its clock running, the world screen current. The area, or null when it
// did not load.
inline CGameArea* StartDemoGame(CKelvorDravek& app, std::unique_ptr<CVtxGame>& game)
{
    app.m_pCurrentScreen.store(app.m_pScreenWorld);
    game = std::make_unique<CVtxGame>();
    app.m_pVtxGame = game.get();
    game->m_resourceData.LoadFromResource("resdata");
    CGameArea* pArea = game->LoadArea(fixtures::DemoArea::Name, 0, 0, 0);
    if (pArea == nullptr || pArea->loaded != 1)
        return nullptr;
    pArea->RefreshObjectLists();
    game->m_visibleAreaIndex = pArea->areaSlot;
    game->m_clock.m_running = 1;
    return pArea;
}

// The game's objects leave their areas before the areas go; then the areas
// it loaded and the game itself.
inline void FreeLoadedGame(CKelvorDravek& app, std::unique_ptr<CVtxGame>& game)
{
    game->m_objectRegistry.Clear();
    for (CGameArea*& pArea : game->m_areaSlots) {
        if (pArea != nullptr)
            pArea->loaded = 0;
        delete pArea;
        pArea = nullptr;
    }
    app.m_pVtxGame = nullptr;
    game.reset();
}

} // namespace benchscene
