// The store resource: the load with its block checks, the write back, the
// prices of the item "FUZZ" (a stackable item of type 20 and value 10, units
// of which the store's entries of that name hold) and the stock passes over
// what was read.
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "game/CItem.h"
#include "game/CStore.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/StoreWriter.h"

#include <algorithm>

namespace {

std::string ItemFile()
{
    return fixtures::AbilityFileWriter::Item()
        .SetHeader16(CItem::ItemTypeOffset, 20)
        .SetHeader32(CItem::BaseValueOffset, 10)
        .SetHeader16(CItem::MaxStackAmountOffset, 20)
        .AddAbility(0, 0)
        .Bytes();
}

void Price(CStore& store)
{
    CItem item(CResourceName("FUZZ"), 5, 0, 0, 0, CItem::FlagIdentified);
    store.GetSellPrice(&item);
    store.GetBuyPrice(&item, 12, 10);
    store.WillBuyItem(&item);
    store.CanIdentifyItem(&item);
}

void Walk(CStore& store)
{
    Price(store);
    for (int32_t i = -1; i <= std::min<int32_t>(store.GetSaleCount(), 64); ++i)
        store.TakeItem(i);
    CResourceName name;
    DWORD nName = 0;
    uint32_t nPrice = 0, nChance = 0;
    for (int32_t i = -1; i <= std::min<int32_t>(static_cast<int32_t>(store.GetSpellCount()), 64); ++i)
        store.GetSpell(i, name, nPrice);
    for (int32_t i = -1; i <= std::min<int32_t>(static_cast<int32_t>(store.GetDrinkCount()), 64); ++i)
        store.GetDrink(i, nName, nPrice, nChance);
    store.Restock();
    store.RemoveSoldOutItems();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        // A damaged store (no data, a header cut short, a block outside the
        // data, blocks that do not add up) ends in a failed check.
        fuzz::AllowDataAssertion("CStore.cpp", "Store ");
        // A condition text whose reference names no open talk table.
        fuzz::AllowDataAssertion("DkTlkTbl.cpp", nullptr);
        fuzz::ResourceBench::Get().WriteResource(1005, ItemFile());
        return true;
    }();
    (void)prepared;
    fuzz::ResourceBench::Get().WithResource<CStoResource>(CStore::kResourceType, fuzz::Bytes(data, size),
                                                          [](CStoResource&) {
                                                              CStore store(CResourceName("FUZZ"));
                                                              BYTE* pImage = nullptr;
                                                              uint32_t nSize = 0;
                                                              store.BuildImage(pImage, nSize);
                                                              delete[] pImage;
                                                              Walk(store);
                                                          });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::StoreWriter store;
    store.boughtTypes = {20, 35};
    fixtures::StoreWriter::SaleEntry entry;
    entry.name = "SWORD";
    entry.stock = 0;
    entry.restockInterval = 4;
    entry.restockAmount = 2;
    store.sales = {entry, entry};
    store.drinks = {{501, 5, 30}};
    store.spells = {{"SPPR103", 40}};
    seeds.push_back(store.Bytes());
    store.SetBlockOrder({fixtures::StoreWriter::Spells, fixtures::StoreWriter::Drinks, fixtures::StoreWriter::Sales,
                         fixtures::StoreWriter::BoughtTypes});
    seeds.push_back(store.Bytes());
    seeds.push_back(fixtures::StoreWriter().Bytes());
    // The largest depreciation over the largest stacks of the priced item.
    fixtures::StoreWriter held;
    held.depreciation = 0xFFFFFFFF;
    fixtures::StoreWriter::SaleEntry stack;
    stack.name = "FUZZ";
    stack.stock = 0xFFFFFFFF;
    stack.usageCounts[0] = 0xFFFF;
    held.sales = {stack, stack};
    seeds.push_back(held.Bytes());
}
