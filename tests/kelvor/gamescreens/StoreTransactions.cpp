// The store screen's item deals: buying the selected store rows into the
// trader's backpack (stacks, free slots, no room, not enough gold, endless
// stock), selling the selected party rows (stolen items refused),
// identifying, and stealing (the chance from the pick-pockets skill, a
// theft that succeeds, and one that is caught and ends the store).
#include "kelvor/gamescreens/StoreRig.h"

#include "crt/Crt.h"
#include "dsound/Mixer.h"
#include "sound/AudioMixer.h"
#include "message/CMessage.h"
#include "charscreens/VtxScreenInventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStolen = 0x4;
constexpr int32_t kBackpack = 20;

// A seed of the run time's generator whose next rolls of 1..100 are these.
unsigned SeedForRolls(const std::vector<int32_t>& rolls)
{
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        crt::srand(seed);
        bool match = true;
        for (int32_t roll : rolls)
            match = match && crt::rand() % 100 + 1 == roll;
        if (match)
            return seed;
    }
    ADD_FAILURE() << "no seed for the rolls";
    return 1;
}

// A test name from a case's words: "would overflow, no room" gives
// "WouldOverflowNoRoom".
std::string CaseName(const char* szWhat)
{
    std::string name;
    bool upper = true;
    for (const char* p = szWhat; *p != 0; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)) == 0) {
            upper = true;
            continue;
        }
        name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
        upper = false;
    }
    return name;
}

class StoreTransactionsTest : public StoreRigTest {
protected:
    void SetUp() override
    {
        StoreRigTest::SetUp();
        if (HasFatalFailure())
            return;
        // The deals run inside the screen's frame and rebuild its lists.
        SetHolder(true);
    }

    // Items of the deals: a helmet of base value 250, bolts of base value 2
    // in stacks of up to 40, a wand of base value 600 with 5 charges, and a
    // rock that fills a backpack slot.
    static ItemDesc Helmet()
    {
        ItemDesc d;
        d.name = "HELM01";
        d.type = 7;
        return d;
    }
    static ItemDesc Bolts(int16_t count, bool identified = true)
    {
        ItemDesc d;
        d.name = "BOLT01";
        d.type = 31;
        d.maxStack = 40;
        d.lore = 10;
        d.usage = {count, 0, 0};
        d.instanceFlags = identified ? CItem::FlagIdentified : 0;
        return d;
    }
    static ItemDesc Wand(int16_t charges)
    {
        ItemDesc d;
        d.name = "WAND01";
        d.type = 35;
        fixtures::AbilityFileWriter::ItemAbility zap;
        zap.type = 3;
        zap.charges = 5;
        zap.chargeDepletion = 1;
        d.abilities = {zap};
        d.usage = {charges, 0, 0};
        return d;
    }
    static ItemDesc Rock()
    {
        ItemDesc d;
        d.name = "ROCK01";
        d.type = 0;
        return d;
    }

    // A trader in party slot 0 (charisma 16) at reputation 125: store rows
    // cost 126 percent of their value.
    void AddTrader(uint8_t classId = 2, int8_t pickPockets = 0)
    {
        Member m;
        m.abilities[6] = 16;
        m.classId = classId;
        m.pickPockets = pickPockets;
        ASSERT_NE(AddMember(m), -1);
        SetReputation(125);
    }
    // Fills the trader's backpack with rocks except the positions given.
    void FillBackpack(const std::vector<int32_t>& free = {})
    {
        for (int32_t p = 0; p < kBackpack; ++p)
            if (std::find(free.begin(), free.end(), p) == free.end() && BackpackItem(0, p) == nullptr)
                PutBackpack(0, p, Rock(), 1);
    }
    // Opens the store on a function panel; the tests below need the
    // screen's frame and lists.
    void Open(uint32_t panel)
    {
        OpenStore(int32_t(panel));
        ASSERT_EQ(Store().m_shownFunctionPanel, int32_t(panel));
    }
    // Selects store rows by index and refreshes the buy total.
    void SelectStoreRows(const std::vector<int32_t>& rows)
    {
        for (int32_t n : rows)
            Store().SetStoreRowSelected(n, TRUE);
        Store().UpdateBuyTotal();
    }
    uint32_t Stock(int32_t entry) { return Store().m_pStore->GetSaleEntry(entry)->GetStock(); }
    // The error pop-up's text, or 0 when no pop-up is up.
    DWORD ShownError()
    {
        const auto& stack = Store().m_popupStack;
        if (stack.empty() || stack.back() != CVtxScreenStore::PanelMessage1)
            return 0;
        EXPECT_EQ(Store().m_popupPurpose, CVtxScreenStore::PopupError);
        EXPECT_EQ(Store().GetMessageButtonText(0), 28641u);
        return Store().m_popupText;
    }
    // A text area's lines joined by '|', without the blank the area keeps
    // after a line's last word.
    std::string AreaLines(uint32_t panel, uint32_t id)
    {
        std::string text = AreaText(panel, id);
        for (size_t at; (at = text.find(" |")) != std::string::npos;)
            text.erase(at, 1);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    int16_t Count(CItem* pItem) { return pItem != nullptr ? pItem->GetUsageCount(0) : -1; }
    std::string Name(CItem* pItem)
    {
        return pItem != nullptr ? std::string(static_cast<LPCSTR>(pItem->m_resRef.GetString())) : "-";
    }
};

// ---- Buying ----

// The helmet takes the free slot, the bolts join the trader's stack of the
// same identified state, the wand finds no room and stays selected; only
// what was placed is paid for, and the first bought item's sound plays.
TEST_F(StoreTransactionsTest, BuyingPlacesWhatFitsAndChargesOnlyForIt)
{
    AddTrader();
    StoreFile().sales = {StockItem(Helmet(), 2, 250), StockItem(Bolts(20), 3, 2), StockItem(Wand(2), 1, 600)};
    PutBackpack(0, 0, Bolts(15), 2);
    FillBackpack({5});
    SetGold(700);
    Open(CVtxScreenStore::PanelBuySell);
    ASSERT_EQ(Store().GetStoreRowCount(), 3);
    EXPECT_EQ(Store().GetStoreRow(0).m_nPrice, 315u);
    EXPECT_EQ(Store().GetStoreRow(1).m_nPrice, 50u);
    EXPECT_EQ(Store().GetStoreRow(2).m_nPrice, 302u);
    SelectStoreRows({0, 1, 2});
    ClearSounds();

    Store().BuyItems();

    EXPECT_EQ(Name(BackpackItem(0, 5)), "HELM01");
    EXPECT_EQ(Count(BackpackItem(0, 0)), 35);
    EXPECT_EQ(Gold(), 335);
    EXPECT_EQ(ShownError(), 68468u);
    EXPECT_EQ(Stock(0), 1u);
    EXPECT_EQ(Stock(1), 2u);
    EXPECT_EQ(Stock(2), 1u);
    // The rebuilt list keeps the wand selected, and only the wand.
    ASSERT_EQ(Store().GetStoreRowCount(), 3);
    EXPECT_FALSE(Store().GetStoreRow(0).m_bSelected);
    EXPECT_FALSE(Store().GetStoreRow(1).m_bSelected);
    EXPECT_TRUE(Store().GetStoreRow(2).m_bSelected);
    CItem helmet(CResourceName("HELM01"), 1, 0, 0, 0, CItem::FlagIdentified);
    const std::string helmetSound = static_cast<LPCSTR>(CVtxScreenInventory::ChooseItemSound(
        CVtxScreenInventory::ReadItemSound(&helmet, TRUE), CInventoryItemSound()));
    ASSERT_FALSE(helmetSound.empty());
    const std::vector<std::string> expected = {"INT_13", helmetSound};
    std::vector<std::string> played;
    for (const std::string& sound : Sounds())
        if (sound == "INT_13" || sound == helmetSound)
            played.push_back(sound);
    EXPECT_EQ(played, expected);
}

// One row of 20 bolts bought into a backpack with a stack of bolts; where
// the stack cannot take them whole they go into the free slot, or with no
// free slot nothing is bought.
struct StackCase {
    const char* what;
    int16_t stack;
    bool stackIdentified;
    bool freeSlot;
    int16_t stackAfter;
    int16_t freeSlotAfter;  // -1 empty
    DWORD error;
};

class StoreStackTest : public StoreTransactionsTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(StoreStackTest, ABoughtStackJoinsOnlyAStackThatTakesItWhole)
{
    const StackCase& c = GetParam();
    SCOPED_TRACE(c.what);
    AddTrader();
    StoreFile().sales = {StockItem(Bolts(20), 5, 2)};
    PutBackpack(0, 0, Bolts(c.stack, c.stackIdentified), 2);
    FillBackpack(c.freeSlot ? std::vector<int32_t>{7} : std::vector<int32_t>{});
    SetGold(100);
    Open(CVtxScreenStore::PanelBuySell);
    SelectStoreRows({0});
    ClearSounds();

    Store().BuyItems();

    ASSERT_NE(BackpackItem(0, 0), nullptr);
    EXPECT_EQ(Count(BackpackItem(0, 0)), c.stackAfter);
    EXPECT_EQ(BackpackItem(0, 0)->m_flags & CItem::FlagIdentified, c.stackIdentified ? CItem::FlagIdentified : 0u);
    if (c.freeSlot)
        EXPECT_EQ(Count(BackpackItem(0, 7)), c.freeSlotAfter);
    const bool bought = c.error == 0;
    EXPECT_EQ(Gold(), bought ? 50 : 100);
    EXPECT_EQ(Stock(0), bought ? 4u : 5u);
    EXPECT_EQ(ShownError(), c.error);
    EXPECT_EQ(Store().GetStoreRow(0).m_bSelected, bought ? 0 : 1);
    // The bolts' own sound, also when they went onto the stack.
    CItem bolts(CResourceName("BOLT01"), 20, 0, 0, 0, CItem::FlagIdentified);
    const std::string boltSound = static_cast<LPCSTR>(CVtxScreenInventory::ChooseItemSound(
        CVtxScreenInventory::ReadItemSound(&bolts, TRUE), CInventoryItemSound()));
    EXPECT_EQ(SoundCount("INT_13"), bought ? 1 : 0);
    EXPECT_EQ(SoundCount(boltSound), bought ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Stacks, StoreStackTest,
                         ::testing::Values(StackCase{"fits", 20, true, true, 40, -1, 0},
                                           StackCase{"would overflow", 30, true, true, 30, 20, 0},
                                           StackCase{"would overflow, no room", 30, true, false, 30, -1, 68052},
                                           // The add merges no other identified state: it would
                                           // exchange the two, and the trader's stack would be lost.
                                           StackCase{"other identified state", 15, false, true, 15, 20, 0},
                                           StackCase{"other identified state, no room", 15, false, false, 15, -1,
                                                     68052}),
                         [](const auto& info) { return CaseName(info.param.what); });

TEST_F(StoreTransactionsTest, ABuyTotalAboveTheGoldBuysNothing)
{
    AddTrader();
    StoreFile().sales = {StockItem(Helmet(), 2, 250), StockItem(Bolts(20), 3, 2)};
    SetGold(364);
    Open(CVtxScreenStore::PanelBuySell);
    SelectStoreRows({0, 1});
    ASSERT_EQ(Store().m_buyTotal, 365u);
    ClearSounds();

    Store().BuyItems();

    EXPECT_EQ(ShownError(), 50081u);
    EXPECT_EQ(Gold(), 364);
    EXPECT_EQ(Stock(0), 2u);
    EXPECT_EQ(Stock(1), 3u);
    for (int32_t p = 0; p < kBackpack; ++p)
        EXPECT_EQ(BackpackItem(0, p), nullptr) << p;
    EXPECT_EQ(SoundCount("INT_13"), 0);
}

// After a purchase both lists show what was bought: the store list from the
// bought row, the party list from its backpack position, neither past its
// last four rows; a bought row already in view leaves its list where it is.
TEST_F(StoreTransactionsTest, BuyingScrollsBothListsToWhatWasBought)
{
    AddTrader();
    for (int n = 0; n < 10; ++n) {
        ItemDesc d = Helmet();
        d.name = "HELM1" + std::to_string(n);
        StoreFile().sales.push_back(StockItem(d, 1, 10));
    }
    for (int32_t p = 0; p < 10; ++p)
        PutBackpack(0, p, Rock(), 1);
    SetGold(1000);
    Open(CVtxScreenStore::PanelBuySell);
    ASSERT_EQ(Store().GetStoreRowCount(), 10);
    ASSERT_EQ(Store().GetPartyRowCount(), 10);

    SelectStoreRows({7});
    Store().BuyItems();

    EXPECT_EQ(Name(BackpackItem(0, 10)), "HELM17");
    ASSERT_EQ(Store().GetStoreRowCount(), 9);
    EXPECT_EQ(Store().m_storeTop, 5);
    ASSERT_EQ(Store().GetPartyRowCount(), 11);
    EXPECT_EQ(Store().m_partyTop, 7);

    // Row 6 is in view (rows 5 to 8): the store list keeps its top, only
    // limited to the 8 rows left; the party list's new row 11 is not in
    // view, and the list stops at its last four.
    SelectStoreRows({6});
    Store().BuyItems();

    EXPECT_EQ(Name(BackpackItem(0, 11)), "HELM16");
    EXPECT_EQ(Store().m_storeTop, 4);
    EXPECT_EQ(Store().m_partyTop, 8);
}

// An unlimited entry sells again and again and keeps its stock.
TEST_F(StoreTransactionsTest, AnUnlimitedEntryNeverRunsOut)
{
    AddTrader();
    fixtures::StoreWriter::SaleEntry helmets = StockItem(Helmet(), 1, 250);
    helmets.entryFlags = 0x1;
    StoreFile().sales = {helmets};
    SetGold(1000);
    Open(CVtxScreenStore::PanelBuySell);
    for (int32_t n = 0; n < 3; ++n) {
        SelectStoreRows({0});
        Store().BuyItems();
        EXPECT_EQ(Name(BackpackItem(0, n)), "HELM01") << n;
    }
    EXPECT_EQ(Gold(), 1000 - 3 * 315);
    EXPECT_EQ(Stock(0), 1u);
    EXPECT_EQ(Store().GetStoreRowCount(), 1);
}

// ---- Selling ----

// A sells; B is stolen, which stops the walk: B and C stay in the backpack
// and selected. A row priced 0 is never sold.
TEST_F(StoreTransactionsTest, SellingStopsAtAStolenItem)
{
    AddTrader();
    StoreFile().boughtTypes = {7, 10, 0};
    StoreFile().sales = {StockItem(Helmet(), 1, 250)};
    ItemDesc stolen = Helmet();
    stolen.instanceFlags |= kStolen;
    ItemDesc ring;
    ring.name = "RING01";
    ring.type = 10;
    PutBackpack(0, 0, Helmet(), 250);
    PutBackpack(0, 1, stolen, 250);
    PutBackpack(0, 2, ring, 300);
    SetGold(0);
    Open(CVtxScreenStore::PanelBuySell);
    ASSERT_EQ(Store().GetPartyRowCount(), 3);
    EXPECT_EQ(Store().GetPartyRow(0).m_nPrice, 112u);
    CItem* pB = BackpackItem(0, 1);
    CItem* pC = BackpackItem(0, 2);
    for (int32_t n = 0; n < 3; ++n)
        Store().SetPartyRowSelected(n, TRUE);
    Store().UpdateSellTotal();
    ClearSounds();

    Store().SellItems();

    EXPECT_EQ(Gold(), 112);
    EXPECT_EQ(ShownError(), 50086u);
    EXPECT_EQ(BackpackItem(0, 0), nullptr);
    EXPECT_EQ(Stock(0), 2u);
    EXPECT_EQ(BackpackItem(0, 1), pB);
    EXPECT_EQ(BackpackItem(0, 2), pC);
    ASSERT_EQ(Store().GetPartyRowCount(), 2);
    EXPECT_TRUE(Store().GetPartyRow(0).m_bSelected);
    EXPECT_TRUE(Store().GetPartyRow(1).m_bSelected);
    EXPECT_EQ(SoundCount("INT_13"), 1);
}

// The gold a sale brings stops at the most the gold field holds.
TEST_F(StoreTransactionsTest, SoldGoldStopsAtTheFieldsLimit)
{
    AddTrader();
    StoreFile().boughtTypes = {7};
    PutBackpack(0, 0, Helmet(), 250);
    SetGold(INT32_MAX - 100);
    Open(CVtxScreenStore::PanelBuySell);
    ASSERT_EQ(Store().GetPartyRow(0).m_nPrice, 150u);
    Store().SetPartyRowSelected(0, TRUE);

    Store().SellItems();

    EXPECT_EQ(BackpackItem(0, 0), nullptr);
    EXPECT_EQ(Gold(), INT32_MAX);
}

TEST_F(StoreTransactionsTest, ARowPricedZeroIsNeverSold)
{
    AddTrader();
    StoreFile().boughtTypes = {7};
    PutBackpack(0, 0, Helmet(), 0);
    SetGold(0);
    Open(CVtxScreenStore::PanelBuySell);
    ASSERT_EQ(Store().GetPartyRow(0).m_nPrice, 0u);
    CItem* pHelmet = BackpackItem(0, 0);
    Store().SetPartyRowSelected(0, TRUE);

    Store().SellItems();

    EXPECT_EQ(BackpackItem(0, 0), pHelmet);
    EXPECT_EQ(Gold(), 0);
    EXPECT_EQ(Store().m_pStore->GetSaleCount(), 0);
}

// ---- Identifying ----

// Two items at 30 each: with 60 gold both are identified and described,
// each description followed by an empty line; with 59 nothing is.
class StoreIdentifyTest : public StoreTransactionsTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(StoreIdentifyTest, IdentifyingNeedsTheGoldForTheWholeSelection)
{
    const int32_t gold = GetParam();
    AddTexts({{9101, "Plain blade"}, {9102, "Blade of dawn"}, {9103, "Plain ring"}, {9104, "Ring of dusk"}});
    AddTrader();
    StoreFile().flags = 0x7;
    StoreFile().boughtTypes = {10, 20};
    StoreFile().lore = 50;
    StoreFile().identifyPrice = 30;
    ItemDesc blade;
    blade.name = "BLADE01";
    blade.type = 20;
    blade.lore = 20;
    blade.instanceFlags = 0;
    blade.descriptionRef = 9101;
    blade.identifiedDescriptionRef = 9102;
    ItemDesc ring = blade;
    ring.name = "RING02";
    ring.type = 10;
    ring.descriptionRef = 9103;
    ring.identifiedDescriptionRef = 9104;
    PutBackpack(0, 0, blade, 100);
    PutBackpack(0, 1, ring, 100);
    SetGold(gold);
    Open(CVtxScreenStore::PanelIdentify);
    ASSERT_EQ(Store().GetIdentifyRowCount(), 2);
    Store().SetIdentifyRowSelected(0, TRUE);
    Store().SetIdentifyRowSelected(1, TRUE);
    Store().UpdateIdentifyTotal();
    ClearSounds();

    Store().IdentifyItems();

    const bool enough = gold == 60;
    EXPECT_EQ(BackpackItem(0, 0)->m_flags & CItem::FlagIdentified, enough ? CItem::FlagIdentified : 0u);
    EXPECT_EQ(BackpackItem(0, 1)->m_flags & CItem::FlagIdentified, enough ? CItem::FlagIdentified : 0u);
    EXPECT_EQ(Gold(), enough ? 0 : 59);
    EXPECT_EQ(AreaLines(CVtxScreenStore::PanelIdentify, 14),
              enough ? "Blade of dawn||Ring of dusk|" : "");
    EXPECT_EQ(SoundCount("IDENT03"), enough ? 1 : 0);
    EXPECT_EQ(ShownError(), enough ? 0u : 50084u);
}

INSTANTIATE_TEST_SUITE_P(Gold, StoreIdentifyTest, ::testing::Values(60, 59));

// ---- Stealing ----

class StoreStealingTest : public StoreTransactionsTest {
protected:
    static constexpr uint8_t kThief = 4;

    // A thief trader and a store that may be stolen from, with two helmets
    // and two wands in stock; the first row selected.
    void OpenSteal(int8_t skill, uint32_t difficulty, uint8_t classId = kThief)
    {
        AddTrader(classId, skill);
        StoreFile().flags = 0xB;
        StoreFile().boughtTypes = {7};
        StoreFile().stealDifficulty = difficulty;
        StoreFile().sales = {StockItem(Helmet(), 2, 250), StockItem(Wand(5), 2, 600)};
        SetGold(50);
        Open(CVtxScreenStore::PanelSteal);
        SelectStoreRows({0});
    }
    void TearDown() override
    {
        if (m_mixerStarted) {
            Mixer().ShutDown();
            platform::HoldAudioCallback(false);
        }
        StoreTransactionsTest::TearDown();
    }
    // The sound mixer runs (its callback held), listening in the area.
    void StartMixer()
    {
        platform::HoldAudioCallback(true);
        m_mixerStarted = true;
        Mixer().StartUp(nullptr, 12, 21);
        ASSERT_TRUE(Mixer().IsAvailable());
        Mixer().SetListenPosition(600, 480, 0);
        Mixer().SetCurrentArea(m_area);
    }
    // The one voice playing is on the trader's channel; nothing floats over
    // anyone.
    void ExpectTraderVoiceOnly()
    {
        ASSERT_EQ(Mixer().GetPlayingCount(), 1);
        const auto* pVoice = static_cast<CSoundVoice*>(Mixer().m_playing.GetHead());
        EXPECT_EQ(pVoice->m_channel, PartyMember(0)->GetSoundChannel());
        EXPECT_EQ(m_area->floatingTexts.GetCount(), 0);
    }
    bool StoreIsCurrent() { return m_app->m_pCurrentScreen.load() == m_store; }
    std::vector<CMessageAddTrigger*> Triggers()
    {
        return screenrig::QueuedOf<CMessageAddTrigger>(m_app->m_cMessageQueue);
    }

    bool m_mixerStarted = false;
};

// The chance is the skill over the difficulty: a roll at the chance steals,
// one above it is caught. The skill counts from 0 to 100 whatever its byte
// holds.
struct StealCase {
    const char* what;
    int8_t skill;
    uint32_t difficulty;
    int32_t roll;
    bool caught;
};

class StoreStealRollTest : public StoreStealingTest, public ::testing::WithParamInterface<StealCase> {};

TEST_P(StoreStealRollTest, TheRollAgainstTheSkillOverTheDifficultyDecides)
{
    const StealCase& c = GetParam();
    SCOPED_TRACE(c.what);
    OpenSteal(c.skill, c.difficulty);
    crt::srand(SeedForRolls({c.roll}));

    Store().StealItems();

    EXPECT_EQ(StoreIsCurrent(), !c.caught);
    EXPECT_EQ(Triggers().size(), c.caught ? 2u : 0u);
    EXPECT_EQ(BackpackItem(0, 0) != nullptr, !c.caught);
    EXPECT_EQ(Gold(), 50);
}

INSTANTIATE_TEST_SUITE_P(Rolls, StoreStealRollTest,
                         ::testing::Values(StealCase{"at the chance", 90, 30, 60, false},
                                           StealCase{"above the chance", 90, 30, 61, true},
                                           StealCase{"skill below the difficulty", 35, 60, 1, true},
                                           StealCase{"negative skill", -5, 0, 1, true},
                                           StealCase{"skill above 100", 120, 0, 100, false},
                                           StealCase{"skill above 100, difficulty 1", 120, 1, 100, true}),
                         [](const auto& info) { return CaseName(info.param.what); });

TEST_F(StoreStealingTest, AStolenItemIsMarkedAndCostsNothing)
{
    OpenSteal(90, 30);
    crt::srand(SeedForRolls({1}));
    ClearSounds();

    Store().StealItems();

    ASSERT_NE(BackpackItem(0, 0), nullptr);
    EXPECT_EQ(Name(BackpackItem(0, 0)), "HELM01");
    EXPECT_EQ(BackpackItem(0, 0)->m_flags & kStolen, kStolen);
    EXPECT_EQ(Stock(0), 1u);
    EXPECT_EQ(Gold(), 50);
    EXPECT_EQ(SoundCount("SPE_01A"), 1);
    EXPECT_TRUE(StoreIsCurrent());
    EXPECT_FALSE(Store().GetStoreRow(0).m_bSelected);

    // Selling it back gives the stolen-item message.
    Store().BuildPartyList();
    ASSERT_EQ(Store().GetPartyRowCount(), 1);
    Store().SetPartyRowSelected(0, TRUE);
    Store().SellItems();
    EXPECT_EQ(ShownError(), 50086u);
    EXPECT_EQ(Name(BackpackItem(0, 0)), "HELM01");
}

// The first row is stolen, the second roll is caught: the owner learns of
// it, the store ends and is written back, and the first item stays with the
// trader.
TEST_F(StoreStealingTest, ACaughtThiefEndsTheStore)
{
    OpenSteal(90, 30);
    SelectStoreRows({0, 1});
    crt::srand(SeedForRolls({10, 95}));
    const int32_t traderId = MemberId(0);
    StartMixer();

    Store().StealItems();

    // The trader's caught line is spoken, not shown.
    ExpectTraderVoiceOnly();
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_world);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "temp/STORE01.STO"));
    ASSERT_NE(BackpackItem(0, 0), nullptr);
    EXPECT_EQ(BackpackItem(0, 0)->m_flags & kStolen, kStolen);
    EXPECT_EQ(BackpackItem(0, 1), nullptr);
    const std::vector<CMessageAddTrigger*> triggers = Triggers();
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0]->m_trigger.m_id, 94);
    EXPECT_EQ(triggers[0]->m_callerId, m_ownerId);
    EXPECT_EQ(triggers[0]->m_targetId, m_ownerId);
    EXPECT_EQ(triggers[0]->m_trigger.m_selector.m_instanceId, traderId);
    EXPECT_EQ(triggers[1]->m_trigger.m_id, 2);
    EXPECT_EQ(triggers[1]->m_callerId, traderId);
    EXPECT_EQ(triggers[1]->m_targetId, m_ownerId);
    EXPECT_EQ(triggers[1]->m_trigger.m_selector.m_instanceId, traderId);
}

// A theft without room takes nothing; the trader says so.
TEST_F(StoreStealingTest, NoRoomForTheLootIsSpoken)
{
    OpenSteal(90, 30);
    FillBackpack();
    crt::srand(SeedForRolls({1}));
    StartMixer();
    ClearSounds();

    Store().StealItems();

    ExpectTraderVoiceOnly();
    EXPECT_EQ(Stock(0), 2u);
    EXPECT_EQ(SoundCount("SPE_01A"), 0);
    EXPECT_TRUE(StoreIsCurrent());
    EXPECT_TRUE(Store().GetStoreRow(0).m_bSelected);
}

// A trader of another class does not steal at all.
TEST_F(StoreStealingTest, OnlyAThiefSteals)
{
    OpenSteal(90, 0, 2);
    crt::srand(SeedForRolls({1}));

    Store().StealItems();

    EXPECT_EQ(BackpackItem(0, 0), nullptr);
    EXPECT_TRUE(StoreIsCurrent());
    EXPECT_TRUE(Triggers().empty());
}

} // namespace
