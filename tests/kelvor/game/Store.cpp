// The store: prices paid and asked, what it buys and identifies, the stock
// bought, sold, cleaned and restocked, and the resource read and written
// back byte for byte.
#include "game/CStore.h"

#include "game/CItem.h"
#include "game/CVtxGame.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/StoreWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::AbilityFileWriter;
using fixtures::StoreWriter;

// Length of an hour in units of the game clock. A restock interval of 4 is therefore 4 x 4500 =
// 18000 clock units.
constexpr uint32_t kHour = 4500;

// An item resource: type, value, maximum stack, lore, and the default
// charges of each ability (one ability at least).
std::string ItemFile(uint16_t type, uint32_t value, uint16_t maxStack, uint16_t lore,
                     const std::vector<uint16_t>& charges = {0})
{
    // The numbers passed to the setters are byte offsets in the item header, and SetAbility16
    // takes an offset within one ability record.
    AbilityFileWriter item = AbilityFileWriter::Item();
    item.SetHeader16(28, type).SetHeader32(52, value).SetHeader16(56, maxStack).SetHeader16(66, lore);
    // An ability must be added before its charges are set, because SetAbility16 addresses the
    // record by index n.
    for (size_t n = 0; n < charges.size(); ++n)
        item.AddAbility(0, 0).SetAbility16(static_cast<uint32_t>(n), 34, charges[n]);
    return item.Bytes();
}

// A sale entry with a stock of so many units. The first usage count says what one unit holds: the
// pieces of a stack, or the charges of a wand.
StoreWriter::SaleEntry Entry(const std::string& name, uint32_t stock, uint16_t units = 1)
{
    StoreWriter::SaleEntry entry;
    entry.name = name;
    entry.stock = stock;
    entry.usageCounts[0] = units;
    return entry;
}

// Fixture for one store at a time. A test calls Install first, which writes the files and builds
// the game, and then Open, which loads a store by name. A reference returned by Open is good only
// until the next Open.
class StoreTest : public OverrideFolderTest {
protected:
    void TearDown() override
    {
        // The app holds a bare pointer to the game, so it is cleared before the game is destroyed.
        // The last opened store is still alive at this point and goes only with the fixture, so
        // its destructor must not need the game.
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // Installs the items, the price tables, a talk table and the stores, and
    // builds the game.
    void Install(const std::map<std::string, StoreWriter>& stores,
                 const std::vector<std::pair<std::string, std::string>>& rawStores = {})
    {
        // Reputation 10 and charisma 12 add up to 110 percent.
        Install(stores, {{9, "70"}}, {{11, "40"}}, rawStores);
    }
    // As above with the cells (column: text) of row 0 of "REPMODST" and
    // "CHRMODST"; every other cell holds 0.
    void Install(const std::map<std::string, StoreWriter>& stores, const std::map<int, std::string>& repCells,
                 const std::map<int, std::string>& chrCells,
                 const std::vector<std::pair<std::string, std::string>>& rawStores = {})
    {
        // Most prices below can be read off the value. SWORD, GEM, RING and BOOK are worth 100, so
        // their price equals the percentage applied. ROCK and DUST have no value, and CROWN has
        // the largest value 32 bits can hold.
        const std::map<std::string, std::string> items = {
            {"SWORD", ItemFile(20, 100, 1, 10)},
            {"WAND", ItemFile(35, 1000, 1, 20, {10})},
            {"ARROW", ItemFile(5, 2, 40, 0)},
            {"DUST", ItemFile(5, 0, 20, 0)},
            {"ROCK", ItemFile(20, 0, 1, 10)},
            {"GEM", ItemFile(34, 100, 1, 0)},
            {"RING", ItemFile(10, 100, 1, 0)},
            {"BOOK", ItemFile(1, 100, 1, 0)},
            {"TAIL", ItemFile(20, 10, 1, 0)},
            {"HELMET", ItemFile(7, 250, 1, 5)},
            {"BOLT", ItemFile(5, 2, 40, 0)},
            {"WAND5", ItemFile(35, 600, 1, 0, {5})},
            {"HRING", ItemFile(10, 250, 1, 0)},
            {"CROWN", ItemFile(7, 0xFFFFFFFF, 1, 0)},
            {"GOLDBAR", ItemFile(5, 1000000, 32000, 0)},
            {"SILVER", ItemFile(5, 200000, 32000, 0)},
        };
        for (const auto& item : items)
            m_dir.WriteFile("override/" + item.first + ".ITM", item.second);
        // A score is looked up one column lower, since columns count from 0: reputation 10 reads
        // column 9 and charisma 12 reads column 11. Twenty columns cover scores 1 to 20.
        fixtures::TwoDaWriter rep("0"), chr("0");
        std::vector<std::string> columns, repRow, chrRow;
        for (int i = 0; i < 20; ++i) {
            columns.push_back("C" + std::to_string(i));
            repRow.push_back(repCells.count(i) != 0 ? repCells.at(i) : "0");
            chrRow.push_back(chrCells.count(i) != 0 ? chrCells.at(i) : "0");
        }
        m_dir.WriteFile("override/REPMODST.2DA", rep.Columns(columns).Row("0", repRow).Text());
        m_dir.WriteFile("override/CHRMODST.2DA", chr.Columns(columns).Row("0", chrRow).Text());
        std::vector<std::pair<std::string, std::string>> files = rawStores;
        for (const auto& store : stores)
            files.push_back({store.first, store.second.Bytes()});
        InstallFiles("STO", files);

        // A sale entry's condition is an index into this table. Entries 0 and 1 are empty texts
        // and entry 2 is a script condition, which is what the sold-out test tells apart.
        fixtures::TalkTableWriter tlk;
        for (const char* line : {"", "", "InParty(\"Ajantis\")"})
            tlk.AddEntry(line);
        // The file has to be on disc before the app's talk table is told to add it.
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        // The app gets a bare pointer while the fixture keeps ownership. Restock takes no time
        // argument, so a test moves time by setting the clock of this game.
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    // The new store is fully loaded before the assignment destroys the old one, so for a moment
    // both exist, even when the name is the same.
    CStore& Open(const char* name)
    {
        m_store = std::make_unique<CStore>(CResourceName(name));
        return *m_store;
    }
    // Flag 0x1 marks the item as identified, which is the default here because an unidentified
    // item is priced differently. The count is the stack size, or the charges left for a wand.
    static std::unique_ptr<CItem> Item(const char* name, uint32_t flags = 0x1, int16_t count = 1)
    {
        return std::make_unique<CItem>(CResourceName(name), count, 0, 0, 0, flags);
    }
    static std::string Image(CStore& store)
    {
        // BuildImage allocates the buffer and leaves it to the caller, who frees it with delete[].
        // The string is built with an explicit length because the image contains zero bytes.
        BYTE* pData = nullptr;
        uint32_t nSize = 0;
        store.BuildImage(pData, nSize);
        std::string bytes(reinterpret_cast<const char*>(pData), nSize);
        delete[] pData;
        return bytes;
    }
    // Reads the stored stock numbers. An unlimited entry therefore shows whatever number it holds,
    // which may be 0.
    std::vector<uint32_t> Stocks(CStore& store)
    {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < store.GetSaleCount(); ++i)
            out.push_back(store.GetSaleEntry(i)->GetStock());
        return out;
    }

    // Owned here and lent to the app from Install to TearDown.
    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CStore> m_store;
};

// Buy markup 40, depreciation 10, sell markup 150.
StoreWriter Shop()
{
    // Types 20 and 35 take in SWORD, ROCK, TAIL and the wands. Lore 10 is exactly the lore of
    // SWORD and below the 20 of WAND.
    StoreWriter shop;
    shop.lore = 10;
    shop.boughtTypes = {20, 35};
    return shop;
}

} // namespace

// GetSellPrice is the party's side of the trade: what the store pays for an item. GetBuyPrice is
// what it asks for one.
TEST_F(StoreTest, WhatTheStorePays)
{
    StoreWriter held = Shop();
    // Five units would bring GEM, RING and BOOK down to the floor of 20 if depreciation applied.
    // Their expected 40 shows that types 34, 10 and 1 are exempt from it.
    held.sales = {Entry("SWORD", 3), Entry("GEM", 5), Entry("RING", 5), Entry("BOOK", 5)};
    StoreWriter many = Shop();
    many.sales = {Entry("SWORD", 2), Entry("SWORD", 3)};
    StoreWriter unlimited = Shop();
    // Stock 0 with entry flag 0x1 means unlimited, and it pays the floor rate at once. Counted by
    // its stock alone, the entry would leave the markup at 40.
    unlimited.sales = {Entry("SWORD", 0)};
    unlimited.sales[0].entryFlags = 0x1;
    Install({{"EMPTY", Shop()}, {"HELD", held}, {"MANY", many}, {"UNLIM", unlimited}});

    struct Case {
        const char* what;
        const char* store;
        std::unique_ptr<CItem> item;
        uint32_t price;
    };
    // Built ahead of the table because its charges have to be changed first; the table then takes
    // ownership of it.
    std::unique_ptr<CItem> halfWand = Item("WAND");
    halfWand->m_usageCount1 = 5;
    // The wand has 5 of 10 charges, so 1000 counts as 500, and 40 percent of that is 200. Five
    // arrows at 2 are worth 10, which gives 4.
    const Case cases[] = {
        {"unidentified", "EMPTY", Item("SWORD", 0), 1},
        {"unidentified without value", "EMPTY", Item("ROCK", 0), 1},
        {"identified without value", "EMPTY", Item("ROCK"), 0},
        {"none held: the buy markup", "EMPTY", Item("SWORD"), 40},
        {"3 held: 40 - 30 meets the floor", "HELD", Item("SWORD"), 20},
        {"5 held, in two entries: the floor", "MANY", Item("SWORD"), 20},
        {"unlimited entry", "UNLIM", Item("SWORD"), 20},
        {"type 34 at the full markup", "HELD", Item("GEM"), 40},
        {"type 10 at the full markup", "HELD", Item("RING"), 40},
        {"type 1 at the full markup", "HELD", Item("BOOK"), 40},
        {"a wand at half charges", "EMPTY", std::move(halfWand), 200},
        {"a stack of 5 arrows", "EMPTY", Item("ARROW", 0x1, 5), 4},
    };
    for (const Case& c : cases) {
        CStore& store = Open(c.store);
        EXPECT_EQ(store.GetSellPrice(c.item.get()), c.price) << c.what;
    }
}

// The rate for held items is the buy markup less depreciation x units held,
// and 20 once that drop reaches markup - 20, however large the store file's
// numbers are. A sword (value 100) and a stack of 50 arrows (value 100)
// fetch the rate itself.
TEST_F(StoreTest, TheHeldItemRateMeetsItsFloorForAnyDepreciationAndStock)
{
    struct Case {
        const char* what;
        uint32_t markup, depreciation;
        std::vector<StoreWriter::SaleEntry> sales;
        const char* item;
        uint32_t price;
    };
    // The first case drops by 10 x 2 = 20, exactly 40 - 20, and the second by 19, leaving 21. The
    // last holds 2 units of 5 arrows: 10 x 3 = 30 off 60 leaves 30. In the largest-stacks case the
    // drop multiplied out is about 2^81, more than even 64 bits hold.
    const Case cases[] = {
        {"a drop of exactly markup - 20", 40, 10, {Entry("SWORD", 2)}, "SWORD", 20},
        {"a drop one short of it", 40, 19, {Entry("SWORD", 1)}, "SWORD", 21},
        {"a markup below the floor", 10, 0, {}, "SWORD", 20},
        {"no depreciation", 40, 0, {Entry("SWORD", 0xFFFFFFFF)}, "SWORD", 40},
        {"the largest depreciation and stock", 40, 0xFFFFFFFF, {Entry("SWORD", 0xFFFFFFFF)}, "SWORD", 20},
        {"stock past 32 bits over two entries", 40, 1, {Entry("SWORD", 0xFFFFFFFF), Entry("SWORD", 0xFFFFFFFF)},
         "SWORD", 20},
        {"the largest stacks", 40, 0xFFFFFFFF,
         {Entry("ARROW", 0xFFFFFFFF, 0xFFFF), Entry("ARROW", 0xFFFFFFFF, 0xFFFF)}, "ARROW", 20},
        {"a small stack", 60, 3, {Entry("ARROW", 2, 5)}, "ARROW", 30},
    };
    std::map<std::string, StoreWriter> stores;
    // Gives every case its own store, RATE0 onwards, so that a single Install serves the whole
    // table.
    for (size_t n = 0; n < std::size(cases); ++n) {
        StoreWriter store = Shop();
        store.buyMarkup = cases[n].markup;
        store.depreciation = cases[n].depreciation;
        store.sales = cases[n].sales;
        stores["RATE" + std::to_string(n)] = store;
    }
    Install(stores);
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        CStore& store = Open(("RATE" + std::to_string(n)).c_str());
        // Fifty arrows at 2 are worth 100, so the price is again the rate itself. The count is
        // above the item's maximum stack of 40, and the price still counts all 50.
        const bool bArrows = std::string(c.item) == "ARROW";
        // The temporary item lives until the end of the full expression, which is long enough for
        // the price call.
        EXPECT_EQ(store.GetSellPrice(Item(c.item, 0x1, bArrows ? 50 : 1).get()), c.price) << c.what;
    }
}

TEST_F(StoreTest, WhatTheStoreAsks)
{
    Install({{"SHOP", Shop()}});
    CStore& store = Open("SHOP");
    // 150 percent, times 110 percent for reputation 10 and charisma 12.
    EXPECT_EQ(store.GetBuyPrice(Item("SWORD").get(), 12, 10), 165u);
    // Five arrows are worth 10, and 165 percent of that is 16.5; the fraction is dropped.
    EXPECT_EQ(store.GetBuyPrice(Item("ARROW", 0x1, 5).get(), 12, 10), 16u);
    // Other columns hold 0: nothing is free.
    EXPECT_EQ(store.GetBuyPrice(Item("SWORD").get(), 3, 3), 1u);
    // An item without value still costs 1 at good modifiers, so the least price does not depend on
    // the table cells being 0.
    EXPECT_EQ(store.GetBuyPrice(Item("ROCK").get(), 12, 10), 1u);
}

// The store screen's rows: sell markup 120 at reputation 12 (90) and
// charisma 16 (15) asks 126 percent; buy markup 60 with depreciation 15
// pays 60 percent less 15 per unit held, never below 20.
TEST_F(StoreTest, PricesOfTheStoreScreensRows)
{
    StoreWriter asks = Shop();
    asks.sellMarkup = 120;
    StoreWriter pays = Shop();
    pays.buyMarkup = 60;
    pays.depreciation = 15;
    std::map<std::string, StoreWriter> stores = {{"ASKS", asks}, {"PAYS0", pays}};
    // A helmet is worth 250. One held pays 45 percent, 112.5 cut to 112; two pay 30 percent, 75;
    // three would pay 15 percent, so the floor of 20 gives 50.
    for (uint32_t held = 1; held <= 3; ++held) {
        StoreWriter holding = pays;
        // The ring has the same value and stock as the helmet, so the 150 it fetches at PAYS3
        // comes from its type alone.
        holding.sales = {Entry("HELMET", held), Entry("HRING", held)};
        stores["PAYS" + std::to_string(held)] = holding;
    }
    StoreWriter unlimited = pays;
    // With a limited stock of 1 the rate would be 45 percent and the price 112. The expected 50 is
    // the floor rate that unlimited stock brings.
    unlimited.sales = {Entry("HELMET", 1)};
    unlimited.sales[0].entryFlags = 0x1;
    stores["PAYSU"] = unlimited;
    StoreWriter bolts = pays;
    // Two units of 10 bolts count as 20 held, and 20 x 15 is far past the floor. Twenty bolts
    // worth 40 then fetch 8, against 24 where none are held.
    bolts.sales = {Entry("BOLT", 2, 10)};
    stores["PAYSB"] = bolts;
    Install(stores, {{11, "90"}}, {{15, "15"}});

    CStore& store = Open("ASKS");
    // Two of 5 charges make the value 600 x 2 / 5 = 240, and 126 percent of that is 302.4, asked
    // as 302.
    std::unique_ptr<CItem> wand = Item("WAND5", 0x1, 2);
    EXPECT_EQ(store.GetBuyPrice(Item("HELMET").get(), 16, 12), 315u);
    EXPECT_EQ(store.GetBuyPrice(Item("BOLT", 0x1, 20).get(), 16, 12), 50u);
    EXPECT_EQ(store.GetBuyPrice(wand.get(), 16, 12), 302u);
    EXPECT_EQ(store.GetBuyPrice(Item("ROCK").get(), 16, 12), 1u);

    struct Case {
        const char* store;
        const char* item;
        uint32_t flags;
        int16_t count;
        uint32_t price;
    };
    // The last two rows differ in kind: an unidentified helmet fetches a flat 1, while an
    // identified rock without value fetches 0.
    const Case cases[] = {
        {"PAYS0", "HELMET", 0x1, 1, 150}, {"PAYS1", "HELMET", 0x1, 1, 112}, {"PAYS2", "HELMET", 0x1, 1, 75},
        {"PAYS3", "HELMET", 0x1, 1, 50},  {"PAYSU", "HELMET", 0x1, 1, 50},  {"PAYS3", "HRING", 0x1, 1, 150},
        {"PAYS0", "BOLT", 0x1, 20, 24},   {"PAYSB", "BOLT", 0x1, 20, 8},    {"PAYS0", "HELMET", 0, 1, 1},
        {"PAYS0", "ROCK", 0x1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Open(c.store).GetSellPrice(Item(c.item, c.flags, c.count).get()), c.price)
            << c.item << " at " << c.store;
}

// Values, stacks, markups and table cells too large for a 32-bit product
// give the largest price the field holds, never a wrapped one; the
// modifiers' sum below 0 gives the least price.
TEST_F(StoreTest, PricesTooLargeForTheirFieldStopAtTheLargest)
{
    constexpr uint32_t kMost = 0xFFFFFFFF;
    StoreWriter dear = Shop();
    // A sword's value of 100 cancels the percent, so the price before modifiers is the markup
    // itself, 2^32 - 1. The 110 percent for the scores then takes it past the field.
    dear.sellMarkup = 0xFFFFFFFF;
    dear.buyMarkup = 200;
    StoreWriter hoard = Shop();
    // The unlimited entry forces the lowest rate of 20 percent, whatever the depreciation.
    hoard.sales = {Entry("SILVER", 0)};
    hoard.sales[0].entryFlags = 0x1;
    // Scores are passed as charisma, then reputation. 12 and 10 give the usual 40 + 70, 13 and 11
    // give two billion twice, and 14 and 13 give 20 - 90 = -70. Four billion is already past a
    // signed 32-bit integer, so even the sum of the cells needs a wider type.
    Install({{"SHOP", Shop()}, {"DEAR", dear}, {"HOARD", hoard}}, {{9, "70"}, {10, "2000000000"}, {12, "-90"}},
            {{11, "40"}, {12, "2000000000"}, {13, "20"}});

    CStore& store = Open("SHOP");
    // A value of 2^32 - 1 at 165 percent.
    EXPECT_EQ(store.GetBuyPrice(Item("CROWN").get(), 12, 10), kMost);
    // A stack of 32000 bars of 1,000,000 is worth 32,000,000,000, of which
    // the store pays 40 percent.
    EXPECT_EQ(store.GetSellPrice(Item("GOLDBAR", 0x1, 32000).get()), kMost);
    // Cells adding up to 4,000,000,000 percent.
    EXPECT_EQ(store.GetBuyPrice(Item("SWORD").get(), 13, 11), kMost);
    // Cells adding up to -70 percent.
    EXPECT_EQ(store.GetBuyPrice(Item("SWORD").get(), 14, 13), 1u);
    // Prices in range are unchanged by the wider products.
    EXPECT_EQ(store.GetBuyPrice(Item("SWORD").get(), 12, 10), 165u);

    CStore& dearStore = Open("DEAR");
    EXPECT_EQ(dearStore.GetBuyPrice(Item("SWORD").get(), 12, 10), kMost);
    // Twice the largest 32-bit value, since this store's buy markup is 200 percent.
    EXPECT_EQ(dearStore.GetSellPrice(Item("CROWN").get()), kMost);

    // A stack worth 6,000,000,000 at the lowest rate, 20 percent, fetches a
    // price within the field.
    EXPECT_EQ(Open("HOARD").GetSellPrice(Item("SILVER", 0x1, 30000).get()), 1200000000u);
}

TEST_F(StoreTest, WhatTheStoreBuysAndIdentifies)
{
    StoreWriter vormelt = Shop();
    // Types 20 and 5 cover SWORD and ARROW, so their refusal below shows that the type list is not
    // consulted for this store name.
    vormelt.boughtTypes = {20, 5};
    StoreWriter unlearned = Shop();
    // One short of the sword's lore of 10. Shop, with exactly 10, can identify it, so equal lore
    // is enough.
    unlearned.lore = 9;
    Install({{"SHOP", Shop()}, {"VORMELT", vormelt}, {"UNLEARN", unlearned}});

    CStore& shop = Open("SHOP");
    EXPECT_TRUE(shop.WillBuyItem(Item("SWORD").get()));
    EXPECT_TRUE(shop.WillBuyItem(Item("WAND").get()));
    EXPECT_TRUE(shop.WillBuyItem(Item("TAIL").get()));
    EXPECT_FALSE(shop.WillBuyItem(Item("ARROW").get()));
    EXPECT_TRUE(shop.CanIdentifyItem(Item("SWORD", 0).get()));
    EXPECT_FALSE(shop.CanIdentifyItem(Item("SWORD").get()));    // already identified
    EXPECT_FALSE(shop.CanIdentifyItem(Item("WAND", 0).get()));  // lore 20 above the store's 10
    EXPECT_FALSE(shop.CanIdentifyItem(Item("GEM", 0).get()));   // a type it does not buy
    // This Open destroys the store that shop refers to, so shop must not be used from here on.
    EXPECT_FALSE(Open("UNLEARN").CanIdentifyItem(Item("SWORD", 0).get()));

    // This store buys its one item and nothing else, whatever its types.
    CStore& single = Open("VORMELT");
    EXPECT_TRUE(single.WillBuyItem(Item("TAIL").get()));
    EXPECT_FALSE(single.WillBuyItem(Item("SWORD").get()));
    EXPECT_FALSE(single.WillBuyItem(Item("ARROW").get()));
}

TEST_F(StoreTest, GettingAndTakingSaleEntries)
{
    StoreWriter shop = Shop();
    // Three states side by side: stock to run down, an entry with none left, and an entry made
    // unlimited below.
    shop.sales = {Entry("WAND", 2), Entry("SWORD", 0), Entry("SWORD", 1)};
    shop.sales[0].extraValue = 7;
    shop.sales[0].usageCounts[0] = 6;
    shop.sales[0].itemFlags = 0x40;
    shop.sales[0].condition = 2;
    shop.sales[2].entryFlags = 0x1;
    // The item flags are 0, so the identified bit seen later can only come from the unlimited
    // stock.
    shop.sales[2].itemFlags = 0;
    Install({{"SHOP", shop}});
    CStore& store = Open("SHOP");

    CItem item;
    // 99 is a marker that no result below uses, so an untouched condition can be told from one
    // that was written.
    DWORD condition = 99;
    ASSERT_TRUE(store.GetItem(0, item, &condition));
    EXPECT_EQ(item.m_resRef, "WAND");
    EXPECT_EQ(item.m_extraValue, 7);
    EXPECT_EQ(item.m_flags, 0x40u);   // lore 20: not identified
    EXPECT_EQ(item.m_usageCount1, 6);
    EXPECT_EQ(condition, 2u);
    // Unlimited stock shows the item identified.
    CItem unlimited;
    ASSERT_TRUE(store.GetItem(2, unlimited));
    EXPECT_EQ(unlimited.m_flags, 0x1u);

    // No stock leaves the condition; no entry sets it to -1.
    condition = 99;
    // The entry exists but is sold out. The caller can tell this from a bad index, because only a
    // bad index changes the condition.
    EXPECT_FALSE(store.GetItem(1, item, &condition));
    EXPECT_EQ(condition, 99u);
    EXPECT_FALSE(store.GetItem(3, item, &condition));
    EXPECT_EQ(condition, 0xFFFFFFFFu);
    condition = 99;
    EXPECT_FALSE(store.GetItem(-1, item, &condition));
    EXPECT_EQ(condition, 0xFFFFFFFFu);

    // Stock 2 allows two takes and the third fails. The sold-out entry stays in the list, so
    // indices do not shift while items are being taken.
    EXPECT_TRUE(store.TakeItem(0));
    EXPECT_TRUE(store.TakeItem(0));
    EXPECT_FALSE(store.TakeItem(0));
    EXPECT_FALSE(store.TakeItem(1));
    EXPECT_TRUE(store.TakeItem(2));
    EXPECT_FALSE(store.TakeItem(3));
    // Unlimited stock never runs down.
    EXPECT_EQ(Stocks(store), (std::vector<uint32_t>{0, 0, 1}));
}

TEST_F(StoreTest, SellingAddsToTheStock)
{
    StoreWriter shop = Shop();
    // ARROW and GEM are of types this shop does not buy, yet AddItem takes them below. It does not
    // check the type itself, so callers have to ask WillBuyItem first.
    shop.sales = {Entry("ARROW", 1, 5), Entry("SWORD", 0), Entry("GEM", 0), Entry("DUST", 3, 0)};
    shop.sales[2].entryFlags = 0x1;
    Install({{"SHOP", shop}});
    CStore& store = Open("SHOP");

    // 7 arrows where a unit holds 5: two units.
    EXPECT_EQ(store.AddItem(Item("ARROW", 0x1, 7).get()), 0);
    // The return value is the index of the entry the item went into. An existing sold-out entry is
    // used again rather than a second one made.
    EXPECT_EQ(store.AddItem(Item("SWORD").get()), 1);
    // The unlimited entry accepts the item, but its stock number stays 0.
    EXPECT_EQ(store.AddItem(Item("GEM").get()), 2);
    // An entry that names no unit size takes each unit as one.
    EXPECT_EQ(store.AddItem(Item("DUST", 0x1, 7).get()), 3);
    // ARROW goes from 1 to 3 with the two units added, and DUST from 3 to 10 with seven units of
    // one.
    EXPECT_EQ(Stocks(store), (std::vector<uint32_t>{3, 1, 0, 10}));

}

TEST_F(StoreTest, SellingANewItemMakesAnEntry)
{
    Install({{"SHOP", Shop()}});
    CStore& store = Open("SHOP");
    // A wand is recharged to its maximum.
    std::unique_ptr<CItem> wand = Item("WAND", 0x41);
    // Three charges are left of the 10 that the item file gives, so the 10 checked below must come
    // from the item's default and not from this wand.
    wand->m_usageCount1 = 3;
    wand->m_extraValue = 9;
    EXPECT_EQ(store.AddItem(wand.get()), 0);
    const CStoreItem* pWand = store.GetSaleEntry(0);
    EXPECT_EQ(pWand->GetItemName(), "WAND");
    EXPECT_EQ(pWand->GetStock(), 1u);
    EXPECT_EQ(pWand->GetUsageCount(0), 10);
    EXPECT_EQ(pWand->GetItemFlags(), 0x41u);
    EXPECT_EQ(pWand->GetExtraValue(), 9);
    EXPECT_EQ(pWand->GetEntryFlags(), 0u);
    // -1 means the new entry has no condition. The restock fields are left unset too, so an item
    // sold to the store does not replenish itself.
    EXPECT_EQ(pWand->GetCondition(), 0xFFFFFFFFu);
    EXPECT_EQ(pWand->GetLastRestock(), 0u);
    EXPECT_FALSE(pWand->Restocks());
    // A stack with value is kept unit by unit; one without in stacks of its
    // maximum (20), rounded up.
    EXPECT_EQ(store.AddItem(Item("ARROW", 0x1, 7).get()), 1);
    // Twenty-five at 20 to a stack make two units. The rounding is in the seller's favour, as the
    // store then holds 40.
    EXPECT_EQ(store.AddItem(Item("DUST", 0x1, 25).get()), 2);
    EXPECT_EQ(Stocks(store), (std::vector<uint32_t>{1, 7, 2}));
    EXPECT_EQ(store.GetSaleEntry(1)->GetUsageCount(0), 1);
    EXPECT_EQ(store.GetSaleEntry(2)->GetUsageCount(0), 20);
}

TEST_F(StoreTest, SoldOutEntriesGoUnlessSomethingKeepsThem)
{
    StoreWriter shop = Shop();
    // Only ARROW has stock. The others are at 0, so each one that survives does so for a reason
    // set below, and SWORD has none.
    shop.sales = {Entry("SWORD", 0), Entry("WAND", 0), Entry("GEM", 0), Entry("RING", 0), Entry("BOOK", 0),
                  Entry("ARROW", 2), Entry("TAIL", 0)};
    shop.sales[1].condition = 1;   // an empty text
    shop.sales[2].condition = 2;   // a text
    shop.sales[3].restockInterval = 4;
    shop.sales[3].restockAmount = 1;
    shop.sales[4].entryFlags = 0x1;
    shop.sales[6].restockInterval = 4;   // no amount: does not restock
    Install({{"SHOP", shop}});
    CStore& store = Open("SHOP");
    store.RemoveSoldOutItems();
    std::vector<std::string> names;
    for (int32_t i = 0; i < store.GetSaleCount(); ++i)
        names.push_back(static_cast<LPCSTR>(store.GetSaleEntry(i)->GetItemName().GetString()));
    // WAND goes because its condition is an empty text, and TAIL because an interval without an
    // amount does not count as restocking. The survivors keep their order.
    EXPECT_EQ(names, (std::vector<std::string>{"GEM", "RING", "BOOK", "ARROW"}));
}

TEST_F(StoreTest, RestockingFollowsTheGameClock)
{
    StoreWriter shop = Shop();
    // The first three share interval and amount but differ in room below the limit: SWORD has
    // plenty, WAND runs into it and GEM is already above it.
    shop.sales = {Entry("SWORD", 1), Entry("WAND", 8), Entry("GEM", 12), Entry("RING", 0), Entry("BOOK", 0)};
    for (int i = 0; i < 3; ++i) {
        shop.sales[i].lastRestock = 1000;
        shop.sales[i].restockLimit = i == 0 ? 100 : 10;
        shop.sales[i].restockInterval = 4;
        shop.sales[i].restockAmount = 3;
    }
    shop.sales[3].restockInterval = 4;   // first pass: only the time is set
    shop.sales[3].restockAmount = 3;
    shop.sales[3].restockLimit = 10;
    shop.sales[4].lastRestock = 1000;    // restocking off
    shop.sales[4].restockLimit = 10;
    shop.sales[4].restockAmount = 3;
    Install({{"SHOP", shop}});
    CStore& store = Open("SHOP");

    // Ten hours are two whole intervals of 4 with two hours over. SWORD goes 1 + 6 = 7, and WAND
    // would reach 14 but stops at 10.
    m_game->m_clock.m_gameTime = 1000 + 10 * kHour;
    store.Restock();
    // Two intervals: 6 more, up to the limit; a stock at or above it stays.
    EXPECT_EQ(Stocks(store), (std::vector<uint32_t>{7, 10, 12, 0, 0}));
    // The time moves on by the two intervals, keeping the two hours left.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.GetSaleEntry(i)->GetLastRestock(), 1000u + 36000u) << i;
    // An entry without an earlier time is stamped with the present, 46000, and gets no stock for
    // the time before that.
    EXPECT_EQ(store.GetSaleEntry(3)->GetLastRestock(), 1000u + 10 * kHour);
    EXPECT_EQ(store.GetSaleEntry(4)->GetLastRestock(), 1000u);

    // Two hours later the kept hours make up a third interval.
    m_game->m_clock.m_gameTime += 2 * kHour - 1;
    // The clock reads 54999, which is 17999 after the kept time of 37000 and one short of an
    // interval, so nothing is added yet.
    store.Restock();
    EXPECT_EQ(Stocks(store)[0], 7u);
    // Now exactly 18000 have passed, and a full interval counts as soon as it is reached.
    m_game->m_clock.m_gameTime += 1;
    store.Restock();
    EXPECT_EQ(Stocks(store)[0], 10u);
    // The entry first timed two hours ago waits for its interval.
    EXPECT_EQ(Stocks(store)[3], 0u);
}

TEST_F(StoreTest, DrinksAndSpells)
{
    StoreWriter inn = Shop();
    // The fields of a drink are name, price and chance, and those of a spell are resource name and
    // price, in the order the getters return them.
    inn.drinks = {{501, 5, 30}, {502, 9, 60}};
    inn.spells = {{"SPPR103", 40}, {"SPPR212", 200}};
    Install({{"INN", inn}});
    CStore& store = Open("INN");
    DWORD name = 0;
    uint32_t price = 0, chance = 0;
    ASSERT_TRUE(store.GetDrink(1, name, price, chance));
    EXPECT_EQ(name, 502u);
    EXPECT_EQ(price, 9u);
    EXPECT_EQ(chance, 60u);
    // Indices count from 0, so 2 is the first one past the end; a negative index is refused as
    // well.
    EXPECT_FALSE(store.GetDrink(2, name, price, chance));
    EXPECT_FALSE(store.GetDrink(-1, name, price, chance));
    CResourceName spell;
    ASSERT_TRUE(store.GetSpell(1, spell, price));
    EXPECT_EQ(spell, "SPPR212");
    EXPECT_EQ(price, 200u);
    EXPECT_FALSE(store.GetSpell(2, spell, price));
    EXPECT_FALSE(store.GetSpell(-1, spell, price));
}

// A store with every block and a few fields set.
StoreWriter FullStore()
{
    // The values differ from one another as far as possible, so that a field read from or written
    // to the wrong place shows up in the byte comparison.
    StoreWriter full = Shop();
    full.storeName = 7001;
    full.stealDifficulty = 35;
    full.identifyPrice = 100;
    full.drinkDialog = "RUMOUR1";
    full.donationDialog = "RUMOUR2";
    full.roomFlags = 0xF;
    full.roomPrices[0] = 1;
    full.roomPrices[3] = 40;
    full.sales = {Entry("WAND", 2), Entry("ARROW", 5, 20)};
    full.sales[1].lastRestock = 99;
    // A negative interval has to survive as a signed number on reading and come back unchanged on
    // writing.
    full.sales[1].restockInterval = -3;
    full.drinks = {{501, 5, 30}};
    full.spells = {{"SPPR103", 40}, {"SPPR212", 200}, {"SPPR301", 300}};
    return full;
}

TEST_F(StoreTest, AStoreIsWrittenBackByteForByte)
{
    StoreWriter moved = FullStore();
    // The block order is changed while the contents stay the same, so loading has to follow the
    // offsets in the header instead of assuming a fixed layout.
    moved.SetBlockOrder({StoreWriter::Spells, StoreWriter::Drinks, StoreWriter::Sales, StoreWriter::BoughtTypes});
    Install({{"FULL", FullStore()}, {"MOVED", moved}, {"NOBLOCKS", StoreWriter()}});

    CStore& full = Open("FULL");
    EXPECT_EQ(full.GetStoreName(), 7001u);
    EXPECT_EQ(full.GetStealDifficulty(), 35u);
    EXPECT_EQ(full.GetIdentifyPrice(), 100u);
    EXPECT_EQ(full.GetDrinkDialog(), "RUMOUR1");
    EXPECT_EQ(full.GetDonationDialog(), "RUMOUR2");
    // Rooms are numbered from 1 here, so room 4 reads roomPrices[3].
    EXPECT_EQ(full.GetRoomPrice(4), 40u);
    EXPECT_EQ(full.GetSaleEntry(1)->GetRestockInterval(), -3);
    EXPECT_EQ(Image(full), FullStore().Bytes());

    // Blocks read from elsewhere come back in the writer's order.
    CStore& movedStore = Open("MOVED");
    EXPECT_EQ(movedStore.GetSpellCount(), 3u);
    EXPECT_EQ(movedStore.GetBoughtType(1), 35u);
    // The expected bytes are those of the unmoved store: BuildImage lays the blocks out afresh and
    // does not keep the offsets it was loaded with.
    EXPECT_EQ(Image(movedStore), FullStore().Bytes());

    EXPECT_EQ(Image(Open("NOBLOCKS")), StoreWriter().Bytes());
}

TEST_F(StoreTest, MarshalWritesTheStoreThatTheNextLoadFinds)
{
    Install({{"FULL", FullStore()}});
    CStore& store = Open("FULL");
    // Both a changed stock and a new entry are needed, so that the saved file differs from the
    // installed one in content and in length.
    ASSERT_TRUE(store.TakeItem(0));
    EXPECT_EQ(store.AddItem(Item("SWORD").get()), 2);
    // Writing the marker puts the temp folder in place before Marshal writes into it.
    m_dir.WriteFile("temp/marker", "");
    store.Marshal(".\\temp\\");
    // Binary mode keeps the bytes as they are; text mode on Windows would translate line ends and
    // stop at a Ctrl-Z.
    std::ifstream file(m_dir / "temp/FULL.STO", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, Image(store));

    // The installed FULL is still in the override folder with stocks 2 and 5. Getting 1, 5, 1
    // proves that the saved copy is found first. The earlier store reference is dead after this
    // line, so the comparison uses the saved bytes.
    CStore& reloaded = Open("FULL");
    EXPECT_EQ(Stocks(reloaded), (std::vector<uint32_t>{1, 5, 1}));
    EXPECT_EQ(Image(reloaded), written);
}

TEST_F(StoreTest, DamagedStoresAreFatal)
{
    StoreWriter outside = FullStore();
    // This offset is 16 short of 2^32, so offset plus length can wrap to a small number. The
    // bounds check has to hold without relying on that sum in 32 bits.
    outside.SetBlockOffset(StoreWriter::Drinks, 0xFFFFFFF0);
    StoreWriter overflow = FullStore();
    // 780903145 x 88 is 2^36 + 24, which becomes a harmless-looking 24 in 32 bits.
    overflow.SetBlockCount(StoreWriter::Sales, 0x2E8BA2E9);   // times 88 wraps in 32 bits
    StoreWriter more = FullStore();
    // Three spells are present, so a fourth would be read from beyond the end of the data.
    more.SetBlockCount(StoreWriter::Spells, 4);
    const std::string whole = FullStore().Bytes();
    // The raw files are damage made by editing finished bytes: a header cut off at 150, four bytes
    // that belong to no block, and a signature of the same length but another kind.
    Install({{"OUTSIDE", outside}, {"OVERFLOW", overflow}, {"MORE", more}},
            {{"SHORT", StoreWriter().Bytes().substr(0, 150)},
             {"TRAILING", whole + std::string(4, '\0')},
             {"NOTSTORE", "STORV1.0" + whole.substr(8)}});
    // EXPECT_EXIT runs the statement in a child process and checks its exit code and error output.
    // The fatal exit thus ends only the child, and m_store in the test itself stays empty.
    EXPECT_EXIT(Open("OUTSIDE"), ::testing::ExitedWithCode(3), "Store block outside the data");
    EXPECT_EXIT(Open("OVERFLOW"), ::testing::ExitedWithCode(3), "Store block outside the data");
    EXPECT_EXIT(Open("MORE"), ::testing::ExitedWithCode(3), "Store block outside the data");
    EXPECT_EXIT(Open("SHORT"), ::testing::ExitedWithCode(3), "Store resource too short");
    EXPECT_EXIT(Open("TRAILING"), ::testing::ExitedWithCode(3), "Store blocks do not add up");
    EXPECT_EXIT(Open("NOTSTORE"), ::testing::ExitedWithCode(3), "Store resource has no data");
    // No file of this name was installed, and that has its own message, separate from a file that
    // is present but not usable.
    EXPECT_EXIT(Open("NOSUCH"), ::testing::ExitedWithCode(3), "Store resource missing");
}
