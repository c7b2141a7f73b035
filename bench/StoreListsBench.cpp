// The store screen's row lists:
//   BM_StoreBuildStoreList  one BuildStoreList (no pruning) of a store of 300
//                           stock entries, 60 of which carry a condition
//                           text (30 that hold, 30 that fail) compiled and
//                           evaluated for the trader, every row priced;
//                           `rows` must be 270, `per_build_us` is one build.
//   BM_StoreBuildPartyList  one BuildPartyList of a trader with 20 backpack
//                           items against the same 300 entries: each item's
//                           selling price counts the units the store holds
//                           of it; `rows` must be 20.
// The rows of the store list go to the game's disposable list, emptied
// between builds outside the timing. No layout, nothing drawn.
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "gamescreens/VtxScreenStore.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/GameFormatWriter.h"
#include "fixtures/StoreWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TwoDaWriter.h"

#include "BenchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace storelistsbench {

constexpr int kEntries = 300;
constexpr int kConditional = 60;
constexpr int kItemKinds = 30;
constexpr int kBackpack = 20;
// Talk-table entries 1 and 2: a condition that holds and one that fails.
constexpr uint32_t kHolds = 1;
constexpr uint32_t kFails = 2;

std::string ItemName(int n)
{
    return "BITEM" + std::to_string(n);
}

// Every third kind is a stack of up to 20.
std::string ItemFile(int n)
{
    const bool bStack = n % 3 == 0;
    fixtures::AbilityFileWriter::ItemHeader header;
    header.itemType = bStack ? 5 : 20;
    header.maxStack = bStack ? 20 : 1;
    header.icon = "IBENCH";
    return fixtures::AbilityFileWriter::Item()
        .SetItemHeader(header)
        .SetHeader32(52, 10 + static_cast<uint32_t>(n))
        .AddAbility(0, 0)
        .Bytes();
}

std::string PriceTable(int nColumn, const char* szCell)
{
    std::vector<std::string> columns, cells;
    for (int i = 0; i < 20; ++i) {
        columns.push_back("C" + std::to_string(i));
        cells.push_back(i == nColumn ? szCell : "0");
    }
    return fixtures::TwoDaWriter("0").Columns(columns).Row("0", cells).Text();
}

// 300 entries over 30 item kinds; every fifth entry carries a condition,
// alternately one that holds and one that fails.
std::string StoreFile()
{
    fixtures::StoreWriter store;
    store.boughtTypes = {5, 20};
    for (int i = 0; i < kEntries; ++i) {
        fixtures::StoreWriter::SaleEntry entry;
        entry.name = ItemName(i % kItemKinds);
        entry.stock = 1 + static_cast<uint32_t>(i % 4);
        entry.usageCounts[0] = static_cast<uint16_t>(i % kItemKinds % 3 == 0 ? 5 : 1);
        if (i % (kEntries / kConditional) == 0)
            entry.condition = (i / (kEntries / kConditional)) % 2 == 0 ? kHolds : kFails;
        store.sales.push_back(entry);
    }
    return store.Bytes();
}

struct ListsBench {
    ListsBench()
    {
        for (int n = 0; n < kItemKinds; ++n)
            dir.WriteFile("override/" + ItemName(n) + ".ITM", ItemFile(n));
        dir.WriteFile("override/BSTORE.STO", StoreFile());
        dir.WriteFile("override/TRIGGER.ids", "IDS\n16419 True()\n16432 False()\n");
        dir.WriteFile("override/ACTION.ids", "IDS\n200 Wait()\n");
        dir.WriteFile("override/REPMODST.2DA", PriceTable(9, "100"));
        dir.WriteFile("override/CHRMODST.2DA", PriceTable(11, "10"));
        fixtures::TalkTableWriter tlk;
        for (const char* line : {"", "True()", "False()"})
            tlk.AddEntry(line);
        ok = tlk.WriteTo(dir / "dialog.tlk");
        ok = ok && app->m_cTlkTable.AddFile(CString((dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE);
        ok = fixtures::DemoArea::WriteAnimationData(dir.Path()) && ok;
        ok = benchscene::UseOverrideFolder(dir, app->m_dimm) && ok;
        if (!ok)
            return;
        game = std::make_unique<CVtxGame>();
        app->m_pVtxGame = game.get();
        game->m_resourceData.LoadFromResource("resdata");
        game->m_reputation = 100;
        screen = std::make_unique<CVtxScreenStore>();
        screen->m_pStore = new CStore(CResourceName("BSTORE"));
        screen->m_traderCharisma = 12;
        ok = AddTrader();
    }
    ~ListsBench()
    {
        if (screen != nullptr) {
            screen->FreeStoreList(TRUE);
            screen->FreePartyList();
        }
        screen.reset();
        if (game != nullptr) {
            game->DestroyDisposableItems();
            game->m_objectRegistry.Clear();
        }
        app->m_pVtxGame = nullptr;
        game.reset();
    }
    ListsBench(const ListsBench&) = delete;
    ListsBench& operator=(const ListsBench&) = delete;

    // A fighter in party slot 0 with one item of each of 20 kinds in its
    // backpack.
    bool AddTrader()
    {
        fixtures::CreatureWriter cre;
        cre.hitPoints = 10;
        cre.maxHitPoints = 10;
        cre.animationId = fixtures::DemoArea::TownsfolkAnimation;
        cre.Set8(0x315, 1);
        cre.Set8(0x316, 1);
        cre.Set8(0x317, 2);
        const std::string bytes = cre.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        if (pCreature == nullptr)
            return false;
        pCreature->m_inParty = 1;
        for (int p = 0; p < kBackpack; ++p) {
            CItem*& pSlot = pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_FIRST_INVENTORY + p];
            delete pSlot;
            pSlot = new CItem(CResourceName(ItemName(p).c_str()), 1, 0, 0, 0, CItem::FlagIdentified);
        }
        game->m_partyIds[0] = pCreature->GetId();
        game->m_fixedCharacterSlots[0] = pCreature->GetId();
        game->m_partyCount = 1;
        screen->m_selectedMember = 0;
        return true;
    }

    fixtures::TempFolder dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> game;
    std::unique_ptr<CVtxScreenStore> screen;
    bool ok = false;
};

void BM_StoreBuildStoreList(benchmark::State& state)
{
    ListsBench bench;
    if (!bench.ok) {
        state.SkipWithError("the store or the trader was not made");
        return;
    }
    int64_t nBuilds = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.screen->BuildStoreList(FALSE);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++nBuilds;
        benchmark::ClobberMemory();
        bench.game->DestroyDisposableItems();
    }
    state.counters["per_build_us"] = seconds * 1e6 / static_cast<double>(nBuilds);
    state.counters["rows"] = bench.screen->GetStoreRowCount();
}
BENCHMARK(BM_StoreBuildStoreList)->Unit(benchmark::kMicrosecond);

void BM_StoreBuildPartyList(benchmark::State& state)
{
    ListsBench bench;
    if (!bench.ok) {
        state.SkipWithError("the store or the trader was not made");
        return;
    }
    int64_t nBuilds = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.screen->BuildPartyList();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++nBuilds;
        benchmark::ClobberMemory();
    }
    state.counters["per_build_us"] = seconds * 1e6 / static_cast<double>(nBuilds);
    state.counters["rows"] = bench.screen->GetPartyRowCount();
}
BENCHMARK(BM_StoreBuildPartyList)->Unit(benchmark::kMicrosecond);

} // namespace storelistsbench
