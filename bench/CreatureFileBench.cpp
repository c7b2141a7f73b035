// The creature file: reading (through the creation function) and writing a
// creature with 40 known spells, 30 memorised copies, 40 items, 50 effects
// and 5 attached visuals.
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// CreatureImage splits kMemorised evenly over three levels with integer division, so a value that
// is not a multiple of three would yield fewer copies than it says.
constexpr int kKnownSpells = 40;
constexpr int kMemorised = 30;
constexpr int kItems = 40;
constexpr int kEffects = 50;
constexpr int kVisuals = 5;

// Names both the item files on disk and the entries in the creature's item list, so the two sides
// agree: item 7 is BITEM7 in each.
std::string ItemName(int n)
{
    return "BITEM" + std::to_string(n);
}

// An application whose override folder holds the creature's item files.
class CreatureBench {
public:
    // The paths starting with a dot are relative, so they rely on m_dir having already made the
    // temporary folder current. The files are written before the folder and key table are
    // registered.
    CreatureBench()
    {
        for (int n = 0; n < kItems; ++n)
            m_dir.WriteFile("override/" + ItemName(n) + ".ITM", fixtures::AbilityFileWriter::Item().Bytes());
        m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter().Bytes());
        m_app.m_dimm.AddIndexedFolder(".\\override\\", FALSE);
        m_app.m_dimm.LoadKeyTable(".\\Dravek.key");
        m_app.m_dimm.SetMemoryBudget(100000000);
        m_app.m_pVtxGame = m_game.get();
    }
    // This body runs before any member is destroyed, so the application drops its pointer while
    // the game still exists.
    ~CreatureBench() { m_app.m_pVtxGame = nullptr; }
    CVtxGame& Game() { return *m_game; }

private:
    // Declaration order matters: the folder is entered before the application and game are built,
    // and it goes last, after both of them.
    fixtures::TempFolder m_dir{/*enter=*/true};
    CKelvorDravek m_app;
    std::unique_ptr<CVtxGame> m_game = std::make_unique<CVtxGame>();
};

std::string CreatureImage()
{
    fixtures::CreatureWriter w;
    w.hitPoints = 40;
    w.maxHitPoints = 40;
    // 40 known spells over the mage levels, 30 memorised copies over three
    // of them.
    for (int n = 0; n < kKnownSpells; ++n)
        w.knownSpells.push_back({"SPWI" + std::to_string(100 + n), static_cast<uint16_t>(n % 9), 1});
    // Each level gets ten copies of one spell, with the last field alternating 0 and 1. Level 2
    // repeats SPWI102, which is also the known spell for n = 2, listed at level 2 % 9 = 2.
    for (uint16_t level = 0; level < 3; ++level) {
        fixtures::CreatureWriter::Memorization entry{level, 10, 10, 1, {}, {}, {}};
        for (int n = 0; n < kMemorised / 3; ++n)
            entry.spells.push_back({"SPWI" + std::to_string(100 + level), static_cast<uint32_t>(n % 2)});
        w.memorizations.push_back(entry);
    }
    // Items at file positions 6..45: worn slots 1..3, the weapon slots, the
    // quiver, the quick items, the inventory and the override slot.
    for (int n = 0; n < kItems; ++n) {
        w.items.push_back({ItemName(n), 0, {1, 0, 0}, 1});
        // The slot holds an index into the item list, not a name: slot 6 holds 0 and slot 45 holds
        // 39.
        w.slotTable[static_cast<size_t>(6 + n)] = static_cast<uint16_t>(n);
    }
    for (int n = 0; n < kEffects; ++n)
        w.effects.push_back(fixtures::CreatureWriter::EffectRecord(static_cast<uint16_t>(1 + n % 100), 1, n, 0, 0,
                                                                    100 + n));
    for (int n = 0; n < kVisuals; ++n)
        w.visuals.push_back(fixtures::CreatureWriter::VisualRecord("VIS" + std::to_string(n), 0, 0, 1,
                                                                   static_cast<uint8_t>(n), 0, 300, 1, 1, 0xFFFFFF,
                                                                   0, 0));
    return w.Bytes();
}

// The registry hands the object back through pObject, and it is freed here only when the removal
// reports kDone. A null creature is ignored.
void DeleteCreature(CVtxGame& game, CGameSprite* pCreature)
{
    CGameObject* pObject = nullptr;
    if (pCreature != nullptr &&
        game.m_objectRegistry.Delete(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
            CGameObjectRegistry::kDone)
        delete pObject;
}

void BM_CreatureFileRead(benchmark::State& state)
{
    CreatureBench bench;
    const std::string image = CreatureImage();
    for (auto _ : state) {
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()),
                                                     static_cast<uint32_t>(image.size()));
        if (pCreature == nullptr) {
            state.SkipWithError("the creature file was refused");
            break;
        }
        // Deleting inside the loop keeps creatures from piling up in the registry, so the measured
        // time covers removal as well as reading.
        DeleteCreature(bench.Game(), pCreature);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_CreatureFileRead);

void BM_CreatureFileWrite(benchmark::State& state)
{
    // The bench must outlive the creature, whose removal at the end goes through the bench's game.
    CreatureBench bench;
    const std::string image = CreatureImage();
    CGameSprite* pCreature =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
    if (pCreature == nullptr) {
        state.SkipWithError("the creature file was refused");
        return;
    }
    uint32_t nSize = 0;
    for (auto _ : state) {
        BYTE* pData = nullptr;
        int16_t nFacing = 0;
        pCreature->WriteCreatureResource(&pData, &nSize, &nFacing, TRUE);
        benchmark::DoNotOptimize(pData);
        // Each write hands over a new array that the caller frees, so the release is part of the
        // measured time.
        delete[] pData;
    }
    // nSize is left from the last write; the creature is not changed between writes here, so that
    // size stands for every iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * nSize);
    DeleteCreature(bench.Game(), pCreature);
}
BENCHMARK(BM_CreatureFileWrite);

} // namespace
