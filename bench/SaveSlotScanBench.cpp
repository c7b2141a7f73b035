// The saved-game list's scan of the save root: every folder's game file
// (200 KB) and its seven pictures (30 KB each) are read whole, the list
// built and freed again. Arguments: the number of save folders.
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "menuscreens/CSaveGameSlot.h"

#include "fixtures/SaveFolderWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int64_t kGameFileBytes = 200 * 1024;
// A 24-bit picture of 100 x 100 pixels: 30,054 bytes.
constexpr int kPictureSide = 100;

void WriteSaves(const fixtures::TempFolder& folder, int nSaves)
{
    fixtures::SaveFolderWriter save;
    fixtures::SaveFolderWriter::RawGame raw;
    raw.gameTime = 12345;
    raw.area = "AR0100";
    raw.size = kGameFileBytes;
    save.gameFile = fixtures::SaveFolderWriter::RawGameFile(raw);
    save.screenshot = fixtures::SaveFolderWriter::Picture(kPictureSide, kPictureSide, 24, 0);
    for (int k = 0; k < fixtures::SaveFolderWriter::kPortraitCount; ++k)
        save.portraits[k] = fixtures::SaveFolderWriter::Picture(kPictureSide, kPictureSide, 24, uint32_t(k + 1));
    for (int i = 0; i < nSaves; ++i) {
        char szName[32];
        std::snprintf(szName, sizeof szName, "%09d-Save", i);
        save.Write(folder / "save", szName);
    }
}

void BM_ScanSaveFolders(benchmark::State& state)
{
    const int nSaves = static_cast<int>(state.range(0));
    fixtures::TempFolder folder{/*enter=*/true};
    WriteSaves(folder, nSaves);
    CKelvorDravek cApp;
    auto pGame = std::make_unique<CVtxGame>();
    cApp.m_pVtxGame = pGame.get();
    CSaveGameSlotList cList;
    for (auto _ : state) {
        cList.ScanAndShowLast();
        if (cList.GetSlotCount() != nSaves) {
            state.SkipWithError("the scan missed folders");
            break;
        }
        benchmark::DoNotOptimize(cList.GetSlot(nSaves - 1)->timePlayed);
    }
    cList.FreeSlots();
    cApp.m_pVtxGame = nullptr;
    state.SetItemsProcessed(state.iterations() * nSaves);
}
BENCHMARK(BM_ScanSaveFolders)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace
