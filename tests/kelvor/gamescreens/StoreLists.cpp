// The store screen's row lists: the party and identify rows from the
// trader's backpack, the store rows from the stock with their conditions,
// the healing rows, the prices the rows carry, selections across a rebuild,
// first rows and totals.
#include "kelvor/gamescreens/StoreRig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMost = 0xFFFFFFFF;
// An entry of the talk table the rig leaves without a text.
constexpr uint32_t kEmptyText = 7099;

class StoreListsTest : public StoreRigTest {
protected:
    void SetUp() override
    {
        StoreRigTest::SetUp();
        if (HasFatalFailure())
            return;
        StoreFile().boughtTypes = {kHelmetType, kRingType, kBoltType, kWandType};
        StoreFile().identifyPrice = 30;
        StoreFile().lore = 20;
        // Reputation 12 (90) and charisma 16 (15): 120 percent asks 126.
        SetReputation(125);
    }
    void TearDown() override
    {
        if (m_store != nullptr) {
            Store().FreeStoreList(FALSE);
            Store().FreePartyList();
            Store().FreeHealingList();
            Store().FreeIdentifyList();
        }
        StoreRigTest::TearDown();
    }
    // The store written and loaded for the screen, the trader member 0
    // with charisma 16, this machine holding the store.
    void LoadStore()
    {
        WriteStore();
        SetHolder(true);
        delete Store().m_pStore;
        Store().m_pStore = new CStore(CResourceName(kStoreName));
        Store().m_selectedMember = 0;
        Store().m_traderCharisma = 16;
    }
    // Makes the trader unreadable (an id the registry does not know) while
    // fn runs.
    template <class Fn>
    void WithoutTrader(Fn&& fn)
    {
        const int32_t id = m_game->m_partyIds[0];
        m_game->m_partyIds[0] = 0x7FFF0000;
        fn();
        m_game->m_partyIds[0] = id;
    }

    static constexpr uint16_t kHelmetType = 7;
    static constexpr uint16_t kRingType = 10;
    static constexpr uint16_t kBoltType = 5;
    static constexpr uint16_t kWandType = 35;

    static ItemDesc Helmet()
    {
        ItemDesc d;
        d.name = "HELMET";
        d.type = kHelmetType;
        d.lore = 5;
        return d;
    }
    static ItemDesc Bolts(int16_t count)
    {
        ItemDesc d;
        d.name = "BOLTS";
        d.type = kBoltType;
        d.maxStack = 40;
        d.usage = {count, 0, 0};
        return d;
    }
    // Two charges of five.
    static ItemDesc Wand()
    {
        ItemDesc d;
        d.name = "WAND";
        d.type = kWandType;
        d.lore = 10;
        fixtures::AbilityFileWriter::ItemAbility zap;
        zap.charges = 5;
        d.abilities = {zap};
        d.usage = {2, 0, 0};
        return d;
    }
    static ItemDesc Plain(const std::string& name, uint16_t type = kHelmetType)
    {
        ItemDesc d;
        d.name = name;
        d.type = type;
        return d;
    }

    std::vector<int32_t> Indexes(int32_t (CVtxScreenStore::*count)(), CStoreListEntry (CVtxScreenStore::*row)(int32_t))
    {
        std::vector<int32_t> out;
        for (int32_t n = 0; n < (Store().*count)(); ++n)
            out.push_back((Store().*row)(n).m_nIndex);
        return out;
    }
    std::vector<int32_t> StoreIndexes()
    {
        return Indexes(&CVtxScreenStore::GetStoreRowCount, &CVtxScreenStore::GetStoreRow);
    }
    std::vector<int32_t> PartyIndexes()
    {
        return Indexes(&CVtxScreenStore::GetPartyRowCount, &CVtxScreenStore::GetPartyRow);
    }
    std::vector<int32_t> IdentifyIndexes()
    {
        return Indexes(&CVtxScreenStore::GetIdentifyRowCount, &CVtxScreenStore::GetIdentifyRow);
    }
};

} // namespace

// Rows follow the backpack positions; equipped items never appear. The
// store pays 60 percent less 15 per unit it holds; an unidentified item
// sells for 1, an item without value for 0 (listed, not available), and a
// type the store does not buy is listed but not available.
TEST_F(StoreListsTest, PartyAndIdentifyRowsFollowTheTradersBackpack)
{
    Member trader;
    trader.abilities[6] = 16;
    AddMember(trader);
    AddMember();
    ItemDesc amulet = Plain("AMULET", kRingType);
    amulet.lore = 10;
    amulet.instanceFlags = 0;
    PutItem(0, 1, Plain("WORNHAT"));
    CItem* pHelmet = PutBackpack(0, 1, Helmet(), 250);
    PutBackpack(0, 4, Plain("JUNK", 99), 100);
    PutBackpack(0, 7, Plain("ROCK"), 0);
    PutBackpack(0, 12, amulet, 400);
    PutBackpack(0, 19, Bolts(20), 2);
    StoreFile().sales = {StockItem(Helmet(), 1, 250)};
    LoadStore();

    Store().BuildPartyList();
    Store().BuildIdentifyList();
    EXPECT_EQ(PartyIndexes(), (std::vector<int32_t>{1, 4, 7, 12, 19}));
    EXPECT_EQ(IdentifyIndexes(), (std::vector<int32_t>{1, 4, 7, 12, 19}));
    EXPECT_EQ(Store().GetPartyRow(0).m_pItem, pHelmet);
    struct Expect {
        uint32_t price;
        int32_t available;
        int32_t identifiable;
    };
    // The helmet with one held: 45 percent; the bolts: 60 percent of 40.
    const Expect expect[] = {{112, 1, 0}, {60, 0, 0}, {0, 0, 0}, {1, 1, 1}, {24, 1, 0}};
    for (int32_t n = 0; n < 5; ++n) {
        const CStoreListEntry party = Store().GetPartyRow(n);
        const CStoreListEntry identify = Store().GetIdentifyRow(n);
        EXPECT_EQ(party.m_nPrice, expect[n].price) << n;
        EXPECT_EQ(party.m_bAvailable, expect[n].available) << n;
        EXPECT_EQ(party.m_bSelected, 0) << n;
        EXPECT_EQ(identify.m_nPrice, 30u) << n;
        EXPECT_EQ(identify.m_bAvailable, expect[n].identifiable) << n;
        EXPECT_EQ(identify.m_pItem, party.m_pItem) << n;
    }

    // A trader that cannot be read is a programming error here.
    WithoutTrader([&] {
        EXPECT_DEATH(Store().BuildPartyList(), "Assertion failed");
        EXPECT_DEATH(Store().BuildIdentifyList(), "Assertion failed");
    });

    // A trader with an empty backpack.
    Store().m_selectedMember = 1;
    Store().BuildPartyList();
    Store().BuildIdentifyList();
    EXPECT_EQ(Store().GetPartyRowCount(), 0);
    EXPECT_EQ(Store().GetIdentifyRowCount(), 0);
}

// Entries whose condition holds come first, then the plain ones, each in
// stock order; a failing condition and an empty stock give no row; an
// empty condition text is plain. Each row asks 126 percent of the item's
// value by stack or charges, at least 1.
TEST_F(StoreListsTest, StoreRowsOfHoldingConditionsComeFirst)
{
    Member trader;
    trader.abilities[6] = 16;
    AddMember(trader);
    fixtures::StoreWriter::SaleEntry bolts = StockItem(Bolts(20), 1, 2);
    bolts.condition = kConditionHolds;
    fixtures::StoreWriter::SaleEntry wand = StockItem(Wand(), 1, 600);
    wand.condition = kConditionFails;
    fixtures::StoreWriter::SaleEntry empty = StockItem(Plain("FREEBIE"), 1, 0);
    empty.condition = kEmptyText;
    fixtures::StoreWriter::SaleEntry soldOut = StockItem(Plain("CAP"), 0, 5);
    fixtures::StoreWriter::SaleEntry wand2 = StockItem(Wand(), 1, 600);
    wand2.condition = kConditionHolds;
    StoreFile().sales = {StockItem(Helmet(), 1, 250), bolts, wand, empty, soldOut, wand2};
    LoadStore();

    Store().BuildStoreList(FALSE);
    EXPECT_EQ(StoreIndexes(), (std::vector<int32_t>{1, 5, 0, 3}));
    const uint32_t prices[] = {50, 302, 315, 1};
    for (int32_t n = 0; n < 4; ++n) {
        const CStoreListEntry row = Store().GetStoreRow(n);
        EXPECT_EQ(row.m_nPrice, prices[n]) << n;
        EXPECT_EQ(row.m_bAvailable, 1) << n;
        ASSERT_NE(row.m_pItem, nullptr) << n;
    }
    EXPECT_EQ(Store().GetStoreRow(0).m_pItem->GetUsageCount(0), 20);

    // With prune the sold-out entry leaves the store itself.
    Store().BuildStoreList(TRUE);
    EXPECT_EQ(Store().m_pStore->GetSaleCount(), 5);
    EXPECT_EQ(StoreIndexes(), (std::vector<int32_t>{1, 4, 0, 3}));

    // Without a trader there is nothing to offer.
    WithoutTrader([&] { Store().BuildStoreList(FALSE); });
    EXPECT_EQ(Store().GetStoreRowCount(), 0);
}

// Store rows stay selected by name (without regard to case) and ability-0
// count; party rows only for the very same item object; healing rows by
// spell name, so two entries of one spell both stay selected.
TEST_F(StoreListsTest, SelectionsSurviveARebuild)
{
    AddMember();
    StoreFile().sales = {StockItem(Helmet(), 2, 250), StockItem(Bolts(20), 1, 2), StockItem(Bolts(10), 1, 2)};
    StoreFile().spells = {{"SPPR102", 10}, {"SPPR401", 40}, {"SPPR102", 15}};
    PutBackpack(0, 0, Helmet(), 250);
    PutBackpack(0, 3, Plain("JUNK"), 10);
    LoadStore();

    Store().BuildStoreList(FALSE);
    Store().SetStoreRowSelected(0, TRUE);
    Store().SetStoreRowSelected(1, TRUE);
    // The name compares without regard to case.
    Store().GetStoreRow(0).m_pItem->m_resRef = CResourceName("helmet");
    Store().BuildStoreList(FALSE);
    EXPECT_EQ(Store().GetStoreRow(0).m_bSelected, 1);
    EXPECT_EQ(Store().GetStoreRow(1).m_bSelected, 1);
    EXPECT_EQ(Store().GetStoreRow(2).m_bSelected, 0) << "another count of the same item";
    // The selected rows' items wait for the next frame to be deleted.
    m_game->DestroyDisposableItems();

    Store().BuildPartyList();
    Store().SetPartyRowSelected(0, TRUE);
    Store().SetPartyRowSelected(1, TRUE);
    Store().BuildPartyList();
    EXPECT_EQ(Store().GetPartyRow(0).m_bSelected, 1);
    PutBackpack(0, 3, Plain("JUNK"), 10);
    Store().BuildPartyList();
    EXPECT_EQ(Store().GetPartyRow(1).m_bSelected, 0) << "an equal item, another object";

    Store().BuildHealingList();
    Store().SetHealingRowSelected(0, TRUE);
    Store().BuildHealingList();
    EXPECT_EQ(Store().GetHealingRow(0).m_bSelected, 1);
    EXPECT_EQ(Store().GetHealingRow(1).m_bSelected, 0);
    EXPECT_EQ(Store().GetHealingRow(2).m_bSelected, 1);
    EXPECT_EQ(Store().GetHealingRow(2).m_nPrice, 15u);

    // Out-of-range selections change nothing; selecting all selects all.
    Store().SetHealingRowSelected(3, TRUE);
    Store().SetHealingRowSelected(-1, TRUE);
    Store().SelectAllStoreRows(TRUE);
    for (int32_t n = 0; n < 3; ++n)
        EXPECT_EQ(Store().GetStoreRow(n).m_bSelected, 1) << n;
    Store().SelectAllStoreRows(FALSE);
    EXPECT_EQ(Store().GetStoreRow(0).m_bSelected, 0);
}

// "SPPR502" costs the "RaisDead" price of the trader's highest class level
// (100 per level in the rig's table), or its stored price when the trader
// cannot be read; other healing keeps the entry's price.
TEST_F(StoreListsTest, RaiseDeadIsPricedByTheTradersLevel)
{
    Member trader;
    trader.level = 5;
    AddMember(trader);
    StoreFile().spells = {{"SPPR102", 10}, {"SPPR502", 999}};
    LoadStore();

    Store().BuildHealingList();
    ASSERT_EQ(Store().GetHealingRowCount(), 2);
    EXPECT_EQ(Store().GetHealingRow(0).m_nPrice, 10u);
    EXPECT_EQ(Store().GetHealingRow(1).m_nPrice, 500u);
    EXPECT_EQ(std::string(Store().GetHealingRow(1).m_resRef.GetString()), "SPPR502");
    EXPECT_EQ(Store().GetHealingRow(1).m_pItem, nullptr);

    WithoutTrader([&] { Store().BuildHealingList(); });
    EXPECT_EQ(Store().GetHealingRow(1).m_nPrice, 999u);
}

// A first row may be the row count (four empty rows show); past it, or
// below 0, is a programming error. Rows outside a list are the empty row.
TEST_F(StoreListsTest, FirstRowsReachTheRowCount)
{
    AddMember();
    StoreFile().sales = {StockItem(Helmet(), 1, 250), StockItem(Plain("JUNK"), 1, 10)};
    StoreFile().drinks = {{kDrinkNameRef, 5, 0}};
    LoadStore();
    Store().BuildStoreList(FALSE);

    Store().SetStoreListTop(2);
    EXPECT_EQ(Store().m_storeTop, 2);
    for (int32_t n : {-1, 2, 3, 4, 5}) {
        const CStoreListEntry row = Store().GetStoreRow(n);
        EXPECT_EQ(row.m_pItem, nullptr) << n;
        EXPECT_EQ(row.m_nIndex, -1) << n;
        EXPECT_EQ(row.m_bSelected, 0) << n;
        EXPECT_EQ(row.m_bAvailable, 0) << n;
        EXPECT_EQ(row.m_nPrice, 0u) << n;
        EXPECT_TRUE(row.m_resRef.IsEmpty()) << n;
    }
    Store().SetDrinkListTop(1);
    EXPECT_EQ(Store().m_drinkTop, 1);
    EXPECT_DEATH(Store().SetStoreListTop(3), "Assertion failed");
    EXPECT_DEATH(Store().SetPartyListTop(-1), "Assertion failed");
    EXPECT_DEATH(Store().SetDrinkListTop(2), "Assertion failed");
}

// The totals sum the selected rows' prices; a sum past the 32-bit field
// stops at its largest value instead of wrapping.
TEST_F(StoreListsTest, TotalsSumTheSelectedRows)
{
    Member trader;
    trader.abilities[6] = 16;
    AddMember(trader);
    StoreFile().sales = {StockItem(Helmet(), 1, 250), StockItem(Bolts(20), 1, 2), StockItem(Wand(), 1, 600)};
    StoreFile().spells = {{"SPPR102", 10}, {"SPPR401", 40}};
    PutBackpack(0, 0, Helmet(), 250);
    PutBackpack(0, 1, Bolts(20), 2);
    LoadStore();
    Store().BuildStoreList(FALSE);
    Store().BuildPartyList();
    Store().BuildHealingList();
    Store().BuildIdentifyList();

    Store().SetStoreRowSelected(0, TRUE);
    Store().SetStoreRowSelected(2, TRUE);
    Store().SelectAllPartyRows(TRUE);
    Store().SetHealingRowSelected(1, TRUE);
    Store().SelectAllIdentifyRows(TRUE);
    Store().UpdateBuyTotal();
    Store().UpdateSellTotal();
    Store().UpdateHealingTotal();
    Store().UpdateIdentifyTotal();
    EXPECT_EQ(Store().m_buyTotal, 315u + 302u);
    // The store holds a helmet and 20 bolts: 45 and 20 percent.
    EXPECT_EQ(Store().m_sellTotal, 112u + 8u);
    EXPECT_EQ(Store().m_healingTotal, 40u);
    EXPECT_EQ(Store().m_identifyTotal, 60u);

    // Two crowns of the largest value each ask the largest price.
    ItemDesc crown = Plain("CROWN");
    StoreFile().sales = {StockItem(crown, 1, kMost), StockItem(crown, 1, kMost)};
    Store().FreeStoreList(FALSE);
    LoadStore();
    Store().BuildStoreList(FALSE);
    Store().SelectAllStoreRows(TRUE);
    Store().UpdateBuyTotal();
    EXPECT_EQ(Store().GetStoreRow(0).m_nPrice, kMost);
    EXPECT_EQ(Store().m_buyTotal, kMost);
}

// Buying needs a store that sells, the holder flag and a selected store
// row; stealing a trader of a thief class.
TEST_F(StoreListsTest, WhoMayBuyAndSteal)
{
    AddMember();
    StoreFile().sales = {StockItem(Helmet(), 1, 250)};
    LoadStore();
    Store().BuildStoreList(FALSE);
    EXPECT_FALSE(Store().CanBuy()) << "nothing selected";
    Store().SetStoreRowSelected(0, TRUE);
    EXPECT_TRUE(Store().CanBuy());
    SetHolder(false);
    EXPECT_FALSE(Store().CanBuy()) << "another machine holds the store";
    SetHolder(true);
    StoreFile().flags = 0x2;
    Store().FreeStoreList(FALSE);
    LoadStore();
    Store().BuildStoreList(FALSE);
    Store().SetStoreRowSelected(0, TRUE);
    EXPECT_FALSE(Store().CanBuy()) << "a store that only buys";

    struct Case {
        uint8_t classId;
        bool steals;
    };
    const Case cases[] = {{4, true},   {5, true},  {9, true},  {10, true}, {13, true}, {15, true},
                          {1, false},  {2, false}, {3, false}, {6, false}, {8, false}, {12, false}};
    for (const Case& c : cases) {
        PartyMember(0)->m_typeAI.m_class = c.classId;
        EXPECT_EQ(Store().CanTraderSteal() != FALSE, c.steals) << int(c.classId);
    }
    WithoutTrader([&] { EXPECT_FALSE(Store().CanTraderSteal()); });
}
