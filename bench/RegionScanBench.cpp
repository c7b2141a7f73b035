// One tick of entry scans: 50 proximity regions and 30 creatures (six of
// them party members) in one area, every region's turn with the clock
// running. Between ticks the creatures step in or out of the regions, so
// that every other tick raises entries.
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameTrigger.h"
#include "util/ByteOrder.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRegions = 50;
constexpr int kCreatures = 30;
constexpr int kPartyMembers = 6;

// A 96 x 72 proximity region at (left, top) without an outline; every
// other one counts every creature.
std::vector<uint8_t> RegionRecord(int n, uint16_t left, uint16_t top)
{
    std::vector<uint8_t> record(CGameTrigger::RecordSize, 0);
    const std::string name = "Region" + std::to_string(n);
    std::memcpy(record.data(), name.data(), name.size());
    platform::WriteLE16(&record[32], CGameTrigger::TYPE_PROXIMITY);
    platform::WriteLE16(&record[34], left);
    platform::WriteLE16(&record[36], top);
    platform::WriteLE16(&record[38], static_cast<uint16_t>(left + 95));
    platform::WriteLE16(&record[40], static_cast<uint16_t>(top + 71));
    platform::WriteLE32(&record[96], (n % 2) ? CGameTrigger::FLAG_EVERY_CREATURE : 0);
    return record;
}

struct RegionScanBench {
    RegionScanBench()
    {
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        area = std::make_unique<CGameArea>(0);
        area->game = game.get();
        game->m_areaSlots[0] = area.get();
        area->loaded = 1;
        // Ten regions a row, 160 pixels apart, five rows 120 apart.
        for (int n = 0; n < kRegions; ++n) {
            const std::vector<uint8_t> record =
                RegionRecord(n, static_cast<uint16_t>(100 + 160 * (n % 10)), static_cast<uint16_t>(100 + 120 * (n / 10)));
            if (CGameTrigger* pRegion = CGameTrigger::Create(area.get(), record.data(), nullptr, 0))
                regions.push_back(pRegion);
        }
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        for (int n = 0; n < kCreatures; ++n) {
            CGameSprite* pCreature =
                CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
            if (pCreature == nullptr)
                continue;
            // Each creature has a region of its own to walk into.
            const int region = (n * 5) % kRegions;
            const POINT at = {100 + 160 * (region % 10) - 20, 100 + 120 * (region / 10) + 36};
            pCreature->AddToArea(area.get(), at, 0, CGameObject::LIST_SORTED);
            if (n < kPartyMembers)
                game->m_partyIds[game->m_partyCount++] = pCreature->GetId();
            creatures.push_back(pCreature);
        }
        area->RefreshObjectLists();
    }
    ~RegionScanBench()
    {
        game->m_objectRegistry.Clear();
        game->m_areaSlots[0] = nullptr;
        area.reset();
        app->m_pVtxGame = nullptr;
        game.reset();
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CGameArea> area;
    std::vector<CGameTrigger*> regions;
    std::vector<CGameSprite*> creatures;
};

void BM_RegionEntryScan(benchmark::State& state)
{
    RegionScanBench bench;
    int32_t step = 40;
    int64_t entries = 0;
    for (auto _ : state) {
        for (CGameTrigger* pRegion : bench.regions) {
            pRegion->IsUpdateDue(TRUE, static_cast<uint32_t>(pRegion->GetId()));
            entries += pRegion->m_pendingTriggers.GetCount();
            pRegion->ClearTriggers();
        }
        // Across the region's left edge and back; the rows stay as sorted.
        for (CGameSprite* pCreature : bench.creatures)
            pCreature->m_pos.x += step;
        step = -step;
        benchmark::ClobberMemory();
    }
    state.counters["regions"] = kRegions;
    state.counters["creatures"] = kCreatures;
    state.counters["entries_per_tick"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RegionEntryScan);

} // namespace
