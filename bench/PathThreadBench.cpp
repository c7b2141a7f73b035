// The path-search thread: 200 requests (priority and normal, mixed) of
// creatures on a 320 x 320 search map with walls, queued as the creatures
// queue them and collected once every one is finished.
#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Times a background search thread working through a batch handed over by the main thread. The
// set-up writes a map file, loads it through the resource manager, registers the creatures with
// the game and only then starts the thread. Each iteration builds its requests untimed, appends
// them to the game's two lists under searchLock with one semaphore count apiece, and polls their
// states under the same lock until the last is finished. The requests are deleted here, also
// untimed.
constexpr int32_t kSide = 320;
constexpr int32_t kRequests = 200;
constexpr int32_t kCreatures = 20;
// Indexed by terrain, the map's pixel value. The map below holds only 0 and 1, so only the first
// two entries, 255 for walls and 5 for open ground, come into play.
constexpr uint8_t kTable[16] = {255, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 5, 5, 255, 5, 5};

void BM_PathThread200(benchmark::State& state)
{
    // Entered as the current folder, so that the relative paths below resolve inside it; declared
    // first, so it outlives the application that reads from it.
    fixtures::TempFolder dir(/*enter=*/true);
    auto app = std::make_unique<CKelvorDravek>();
    fixtures::BitmapWriter bmp(kSide, kSide, 4);
    bmp.SetPalette(std::vector<uint32_t>(16, 0));
    // Vertical walls stand at x = 20, 60, 100 and so on, open where y % 50 is 0 to 5; horizontal
    // ones at y = 30, 90, 150 and so on, open where x % 45 is 0 to 6.
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            bmp.SetPixel(x, y, (x % 40 == 20 && y % 50 > 5) || (y % 60 == 30 && x % 45 > 6) ? 0 : 1);
    dir.WriteFile("override/BENCHSR.bmp", bmp.Bytes());
    dir.WriteFile("Dravek.key",
                  fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
    app->m_dimm.AddIndexedFolder(".\\override\\", FALSE);
    app->m_dimm.LoadKeyTable(".\\Dravek.key");
    app->m_dimm.SetMemoryBudget(100000000);
    auto game = std::make_unique<CVtxGame>();
    app->m_pVtxGame = game.get();
    auto area = std::make_unique<CGameArea>(0);
    area->game = game.get();
    area->searchMap.Load(area.get(), "BENCHSR");

    std::vector<int32_t> ids;
    for (int32_t i = 0; i < kCreatures; ++i) {
        auto* pSprite = new CGameSprite(nullptr, 0);
        pSprite->GetAnimation().m_animationType = new CGameAnimationType;
        int32_t id = -1;
        game->m_objectRegistry.Add(&id, pSprite, INFINITE);
        pSprite->m_id = id;
        pSprite->m_pArea = area.get();
        const POINT cell = {10 + (i * 37) % 300, 3 + (i * 53) % 310};
        // The centre of a 16 x 12 pixel cell: creature 1 stands in cell (47, 56), at pixel (760,
        // 678).
        pSprite->m_pos = {cell.x * 16 + 8, cell.y * 12 + 6};
        area->searchMap.AddObject(cell, pSprite->GetAnimation().GetPersonalSpace());
        ids.push_back(id);
    }
    game->StartPathSearchThread();

    std::vector<CSearchRequest*> requests(kRequests);
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < kRequests; ++i) {
            auto* pRequest = new CSearchRequest;
            pRequest->Reset();
            pRequest->sourceId = ids[i % kCreatures];
            pRequest->searchMap = &area->searchMap;
            pRequest->allegiance = 31;
            std::copy(std::begin(kTable), std::end(kTable), pRequest->terrainTable);
            pRequest->priority = i % 3 == 0 ? 1 : 0;
            pRequest->straighten = 1;
            // Must repeat the cell formula of the set-up, so that a search starts where its
            // creature stands. Each creature gets 10 of the 200 requests.
            const int32_t s = i % kCreatures;
            pRequest->start[0] = 10 + (s * 37) % 300;
            pRequest->start[1] = 3 + (s * 53) % 310;
            pRequest->goalPointCount = 1;
            // Goals are in pixels while the start is in cells: request 1 aims at (1216, 408), the
            // corner of cell (76, 34).
            pRequest->goalPoints = new POINT[1]{{((i * 71) % 310 + 5) * 16, ((i * 29) % 310 + 5) * 12}};
            requests[i] = pRequest;
        }
        state.ResumeTiming();
        for (CSearchRequest* pRequest : requests) {
            CSingleLock lock(&game->searchLock, TRUE);
            if (pRequest->priority != 0) {
                game->priorityRequests.AddTail(pRequest);
                game->extendedSearch.store(0);
            } else {
                game->normalRequests.AddTail(pRequest);
            }
            // Released after the append, so a count never precedes its request.
            ReleaseSemaphore(game->pathSearchSemaphore.load(), 1, nullptr);
        }
        // Collected as the owners collect: each finished request under the
        // search lock.
        for (CSearchRequest* pRequest : requests) {
            for (;;) {
                {
                    // The inner scope drops the lock before the yield; held across it, the lock
                    // would keep the search thread from finishing the request.
                    CSingleLock lock(&game->searchLock, TRUE);
                    if (pRequest->state == CSearchRequest::StateNoGoal ||
                        pRequest->state == CSearchRequest::StateDone ||
                        pRequest->state == CSearchRequest::StateNotSearched)
                        break;
                }
                std::this_thread::yield();
            }
        }
        state.PauseTiming();
        for (CSearchRequest* pRequest : requests)
            delete pRequest;
        state.ResumeTiming();
    }
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kRequests), benchmark::Counter::kIsIterationInvariantRate);
    // The game goes before the area, because its creatures point to the area.
    game.reset();
    area->searchMap.Unload();
    area.reset();
    app->m_pVtxGame = nullptr;
}
// Wall time, since the searches run on another thread, whose work the main thread's CPU time would
// miss.
BENCHMARK(BM_PathThread200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
