// The store screen's function panels: names and gold on every panel, the
// rows shown on the row buttons and captions, which of them may be chosen
// (by the store's flags, the trader and the holder flag), the rooms, the
// drinks and the donation.
#include "kelvor/gamescreens/StoreRig.h"

#include "fixtures/CellAnimWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHelmetNameRef = 7100;
constexpr uint32_t kAmuletNameRef = 7101;

class StorePanelsTest : public StoreRigTest {
protected:
    void SetUp() override
    {
        StoreRigTest::SetUp();
        if (HasFatalFailure())
            return;
        AddTexts({{kHelmetNameRef, "Helmet"}, {kAmuletNameRef, "Amulet"}});
        StoreFile().boughtTypes = {kHelmetType, kRingType};
        StoreFile().identifyPrice = 30;
        StoreFile().lore = 20;
        SetReputation(125);
        SetGold(700);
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
    // The store written and loaded for the screen with its lists built,
    // the rig's store owner, the trader member 0 with charisma 16.
    void LoadStore(bool holder = true)
    {
        WriteStore();
        SetHolder(holder);
        Store().FreeStoreList(FALSE);
        delete Store().m_pStore;
        Store().m_pStore = new CStore(CResourceName(kStoreName));
        Store().m_storeOwner = SelectorOf(m_ownerId);
        Store().m_selectedMember = 0;
        Store().m_traderCharisma = 16;
        Store().BuildStoreList(FALSE);
        Store().BuildPartyList();
        Store().BuildIdentifyList();
        Store().BuildHealingList();
    }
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
    // The usability bit that bars humans (the rig's members are human).
    static constexpr uint32_t kNotForHumans = 0x8000000;

    static ItemDesc Helmet()
    {
        ItemDesc d;
        d.name = "HELMET";
        d.type = kHelmetType;
        d.nameRef = kHelmetNameRef;
        d.identifiedNameRef = kHelmetNameRef;
        return d;
    }
    static ItemDesc Amulet()
    {
        ItemDesc d;
        d.name = "AMULET";
        d.type = kRingType;
        d.lore = 10;
        d.nameRef = kAmuletNameRef;
        d.identifiedNameRef = kAmuletNameRef;
        d.instanceFlags = 0;
        return d;
    }
    // A member with a helmet in backpack position 0 and an unidentified
    // amulet in position 2; the store sells one helmet and a bow that
    // humans cannot use.
    void StockAndBackpack()
    {
        AddMember();
        PutBackpack(0, 0, Helmet(), 250);
        PutBackpack(0, 2, Amulet(), 400);
        ItemDesc bow;
        bow.name = "BOW";
        bow.type = 15;
        bow.usability = kNotForHumans;
        StoreFile().sales = {StockItem(Helmet(), 1, 250), StockItem(bow, 1, 100)};
    }
    std::string PricedRow(const std::string& name, uint32_t price)
    {
        return "T45374 " + name + " for " + std::to_string(price);
    }
    CUIControlButtonStoreItem* Row(uint32_t panel, uint32_t id)
    {
        return Control<CUIControlButtonStoreItem>(panel, id);
    }
    std::string EntryText(uint32_t panel, uint32_t id)
    {
        auto* pEntry = Control<CUIControlTextEntry>(panel, id);
        return pEntry != nullptr ? std::string(static_cast<LPCSTR>(pEntry->GetText())) : "<no entry>";
    }
    // A text as a text area's line holds it: each word followed by a blank.
    std::string Shown(uint32_t ref) { return Text(ref) + " "; }
    BOOL Enabled(uint32_t panel, uint32_t id)
    {
        auto* pButton = Control<CUIControlPushButton>(panel, id);
        return pButton != nullptr ? pButton->m_bEnabled : -1;
    }
};

} // namespace

// The store's name in upper case and the gold on every panel; the trader's
// name keeps its case, and is empty when the trader cannot be read.
TEST_F(StorePanelsTest, NamesAndGoldOnEveryPanel)
{
    AddMember();
    LoadStore();
    struct Captions {
        uint32_t panel;
        void (CVtxScreenStore::*update)();
        uint32_t storeName;
        uint32_t gold;
        uint32_t traderName;   // 0: none
    };
    const Captions panels[] = {
        {4, &CVtxScreenStore::UpdateBuySellPanel, 0x10000001, 0x10000002, 0x10000005},
        {5, &CVtxScreenStore::UpdateIdentifyPanel, 0x0FFFFFFF, 0x10000000, 0x10000002},
        {6, &CVtxScreenStore::UpdateHealingPanel, 0x0FFFFFFF, 0x10000000, 0x1000000E},
        {7, &CVtxScreenStore::UpdateStealPanel, 0x10000000, 0x10000001, 0x10000002},
        {8, &CVtxScreenStore::UpdateRoomsPanel, 0x1000000A, 0x1000000B, 0},
        {9, &CVtxScreenStore::UpdateDrinksPanel, 0x1000000A, 0x1000000B, 0},
        {10, &CVtxScreenStore::UpdateDonatePanel, 0x10000005, 0x10000006, 0},
    };
    for (const Captions& c : panels) {
        (Store().*c.update)();
        EXPECT_EQ(CaptionText(c.panel, c.storeName), "HARBOUR SHOP") << c.panel;
        EXPECT_EQ(CaptionText(c.panel, c.gold), "700") << c.panel;
        if (c.traderName != 0)
            EXPECT_EQ(CaptionText(c.panel, c.traderName), MemberName(0)) << c.panel;
    }
    WithoutTrader([&] {
        for (const Captions& c : panels) {
            if (c.traderName == 0)
                continue;
            (Store().*c.update)();
            EXPECT_EQ(CaptionText(c.panel, c.traderName), "") << c.panel;
        }
    });
}

// Store rows show their priced text ("ITEMNAME" and "ITEMCOST" into string
// 45374) and may be chosen; party rows show what the store pays. A store
// that sells but does not buy lists the party rows disabled and keeps Sell
// disabled, while Buy works.
TEST_F(StorePanelsTest, BuySellRowsFollowWhatTheStoreDoes)
{
    StockAndBackpack();
    StoreFile().flags = 0x1;
    LoadStore();
    Store().SetStoreRowSelected(0, TRUE);
    Store().UpdateBuyTotal();
    Store().UpdateBuySellPanel();

    EXPECT_EQ(CaptionText(4, 0x1000000B), PricedRow("Helmet", 315));
    EXPECT_EQ(CaptionText(4, 0x1000000C), PricedRow("", 126));
    EXPECT_EQ(CaptionText(4, 0x1000000D), "");
    EXPECT_EQ(CaptionText(4, 0x10000003), "315");
    ASSERT_NE(Row(4, 8), nullptr);
    EXPECT_TRUE(Row(4, 8)->m_bSelected);
    EXPECT_TRUE(Row(4, 8)->m_bEnabled);
    EXPECT_EQ(Row(4, 8)->m_nStyleWord, 1);
    // A bow the trader cannot use shows with style word 0 and may be bought.
    EXPECT_TRUE(Row(4, 9)->m_bEnabled);
    EXPECT_EQ(Row(4, 9)->m_nStyleWord, 0);
    EXPECT_FALSE(Row(4, 10)->m_bEnabled) << "an empty row";
    EXPECT_TRUE(Enabled(4, 0)) << "Buy";

    // The helmet with one held in stock fetches 45 percent; the amulet,
    // unidentified, 1.
    EXPECT_EQ(CaptionText(4, 0x10000014), PricedRow("Helmet", 112));
    EXPECT_EQ(CaptionText(4, 0x10000015), PricedRow("Amulet", 1));
    EXPECT_EQ(CaptionText(4, 0x10000016), "");
    for (uint32_t id = 17; id <= 20; ++id)
        EXPECT_FALSE(Row(4, id)->m_bEnabled) << id;
    EXPECT_FALSE(Enabled(4, 1)) << "Sell";

    // A store that buys lets the party rows be chosen; their style word is
    // whether they may be.
    StoreFile().flags = 0x3;
    LoadStore();
    Store().UpdateBuySellPanel();
    EXPECT_TRUE(Row(4, 17)->m_bEnabled);
    EXPECT_EQ(Row(4, 17)->m_nStyleWord, 1);
    EXPECT_FALSE(Row(4, 19)->m_bEnabled) << "an empty row";
    EXPECT_EQ(Row(4, 19)->m_nStyleWord, 0);
    EXPECT_FALSE(Enabled(4, 0)) << "Buy with nothing selected";
}

// Without the holder flag (another player holds the store) the store rows
// show but cannot be chosen, and the party rows of the buy and sell, the
// identify and the steal panel are blank; the healing rows show unselected
// but enabled.
TEST_F(StorePanelsTest, WithoutTheHolderFlagRowsCannotBeChosen)
{
    Member thief;
    thief.classId = 4;
    AddMember(thief);
    PutBackpack(0, 0, Helmet(), 250);
    PutBackpack(0, 2, Amulet(), 400);
    StoreFile().sales = {StockItem(Helmet(), 1, 250)};
    StoreFile().spells = {{"SPPR102", 10}};
    LoadStore(false);
    Store().SetStoreRowSelected(0, TRUE);
    Store().SetHealingRowSelected(0, TRUE);

    Store().UpdateBuySellPanel();
    EXPECT_EQ(CaptionText(4, 0x1000000B), PricedRow("Helmet", 315));
    EXPECT_FALSE(Row(4, 8)->m_bEnabled);
    EXPECT_FALSE(Enabled(4, 0)) << "Buy";
    Store().UpdateStealPanel();
    EXPECT_EQ(CaptionText(7, 0x10000008), "Helmet");
    EXPECT_FALSE(Row(7, 5)->m_bEnabled);
    Store().UpdateIdentifyPanel();

    struct Blank {
        uint32_t panel;
        uint32_t firstRow;
        uint32_t firstText;
    };
    for (const Blank& b : {Blank{4, 17, 0x10000014}, Blank{5, 6, 0x10000009}, Blank{7, 14, 0x10000011}}) {
        for (uint32_t n = 0; n < 4; ++n) {
            CUIControlButtonStoreItem* pRow = Row(b.panel, b.firstRow + n);
            ASSERT_NE(pRow, nullptr) << b.panel << " " << n;
            EXPECT_FALSE(pRow->m_bEnabled) << b.panel << " " << n;
            EXPECT_FALSE(pRow->m_bSelected) << b.panel << " " << n;
            EXPECT_EQ(pRow->m_nStyleWord, 1) << b.panel << " " << n;
            EXPECT_EQ(CaptionText(b.panel, b.firstText + n), "") << b.panel << " " << n;
        }
    }

    Store().UpdateHealingPanel();
    auto* pHealing = Control<CUIControlButtonStoreHealing>(6, 5);
    ASSERT_NE(pHealing, nullptr);
    EXPECT_FALSE(pHealing->m_bSelected);
    EXPECT_TRUE(pHealing->m_bEnabled);
    EXPECT_EQ(CaptionText(6, 0x10000008), PricedRow("Heal SPPR102", 10));

    // Holding the store again, the same rows may be chosen.
    SetHolder(true);
    Store().UpdateBuySellPanel();
    EXPECT_TRUE(Row(4, 8)->m_bEnabled);
    EXPECT_EQ(CaptionText(4, 0x10000014), PricedRow("Helmet", 112));
    Store().UpdateHealingPanel();
    EXPECT_TRUE(pHealing->m_bSelected);
}

// Identify rows carry the identify price and may be chosen for what the
// store can identify; the steal panel names its rows without a price, and
// its party rows are never chosen.
TEST_F(StorePanelsTest, IdentifyAndStealRows)
{
    Member thief;
    thief.classId = 4;
    AddMember(thief);
    PutBackpack(0, 0, Helmet(), 250);
    PutBackpack(0, 2, Amulet(), 400);
    StoreFile().sales = {StockItem(Helmet(), 1, 250)};
    LoadStore();

    Store().UpdateIdentifyPanel();
    EXPECT_EQ(CaptionText(5, 0x10000009), PricedRow("Helmet", 30));
    EXPECT_EQ(CaptionText(5, 0x1000000A), PricedRow("Amulet", 30));
    EXPECT_FALSE(Row(5, 6)->m_bEnabled) << "identified already";
    EXPECT_TRUE(Row(5, 7)->m_bEnabled);
    EXPECT_EQ(CaptionText(5, 0x10000001), "0");

    Store().UpdateStealPanel();
    EXPECT_EQ(CaptionText(7, 0x10000008), "Helmet");
    EXPECT_TRUE(Row(7, 5)->m_bEnabled) << "a thief may steal";
    EXPECT_EQ(CaptionText(7, 0x10000011), "Helmet");
    EXPECT_EQ(CaptionText(7, 0x10000012), "Amulet");
    EXPECT_FALSE(Row(7, 14)->m_bEnabled);
    EXPECT_EQ(Row(7, 14)->m_nStyleWord, 1);

    PartyMember(0)->m_typeAI.m_class = 2;
    Store().UpdateStealPanel();
    EXPECT_FALSE(Row(7, 5)->m_bEnabled) << "a fighter may not";
}

// The encumbrance shows the trader's backpack use, and zeros without a
// trader.
TEST_F(StorePanelsTest, EncumbranceOfTheTrader)
{
    StockAndBackpack();
    LoadStore();
    Store().UpdateBuySellPanel();
    auto* pWeight = Control<CUIControlEncumbranceButton>(4, 25);
    ASSERT_NE(pWeight, nullptr);
    EXPECT_EQ(pWeight->m_nUsedSlots, 2);
    EXPECT_EQ(pWeight->m_nTotalSlots, 20);
    EXPECT_GT(pWeight->m_nLimit, 0u);

    WithoutTrader([&] { Store().UpdateStealPanel(); });
    auto* pStealWeight = Control<CUIControlEncumbranceButton>(7, 22);
    ASSERT_NE(pStealWeight, nullptr);
    EXPECT_EQ(pStealWeight->m_nWeight, 0u);
    EXPECT_EQ(pStealWeight->m_nLimit, 0u);
    EXPECT_EQ(pStealWeight->m_nUsedSlots, 0);
    EXPECT_EQ(pStealWeight->m_nTotalSlots, 0);
}

// A room exists by its bit of the room flags; the chosen room's toggle and
// picture show selected and its description shows, which stays when no
// room is chosen.
TEST_F(StorePanelsTest, RoomsShowTheChosenRoom)
{
    AddMember();
    StoreFile().roomFlags = 0x5;
    LoadStore();
    Store().m_selectedRoom = 3;
    Store().UpdateRoomsPanel();
    for (uint32_t n = 0; n < 4; ++n) {
        for (uint32_t id : {n, n + 4}) {
            auto* pButton = Control<CUIControlToggleButton>(8, id);
            ASSERT_NE(pButton, nullptr) << id;
            EXPECT_EQ(pButton->m_bEnabled != 0, n == 0 || n == 2) << id;
            EXPECT_EQ(pButton->m_bSelected != 0, n == 2) << id;
        }
    }
    EXPECT_EQ(AreaText(8, 9), Shown(66867));

    Store().m_selectedRoom = 1;
    Store().UpdateRoomsPanel();
    EXPECT_EQ(AreaText(8, 9), Shown(66865));
    Store().m_selectedRoom = 0;
    Store().UpdateRoomsPanel();
    EXPECT_EQ(AreaText(8, 9), Shown(66865)) << "the last description stays";
    EXPECT_FALSE(Control<CUIControlToggleButton>(8, 0)->m_bSelected);
}

// With 3 drinks from the first, buttons 3 and 4 are empty and disabled;
// the rumour area keeps its text while the first-letter area is emptied.
TEST_F(StorePanelsTest, DrinksListTheStoresDrinks)
{
    AddMember();
    StoreFile().drinks = {{kDrinkNameRef, 5, 0}, {kDrinkNameRef + 1, 8, 0}, {kDrinkNameRef + 2, 12, 0}};
    LoadStore();
    auto* pRumours = Control<CUIControlTextArea>(9, 15);
    auto* pLetter = Control<CUIControlTextArea>(9, 13);
    ASSERT_NE(pRumours, nullptr);
    ASSERT_NE(pLetter, nullptr);
    Store().DisplayText(pRumours, "%s", "Rumour A");
    Store().DisplayText(pLetter, "%s", "old");

    Store().UpdateDrinksPanel();
    for (uint32_t n = 3; n < 5; ++n) {
        auto* pButton = Control<CUIControlPushButton>(9, n);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pButton->GetText())), "") << n;
        EXPECT_FALSE(pButton->m_bEnabled) << n;
        EXPECT_EQ(CaptionText(9, 0x10000005 + n), "") << n;
    }
    EXPECT_EQ(AreaText(9, 15), "Rumour A ");
    EXPECT_EQ(AreaText(9, 13), "");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(pLetter->m_sLabelSeparator)), " ");

    // The drinks show while the trader may trade here (the store owner's
    // area).
    ASSERT_TRUE(Store().CanTrade(0));
    const char* names[] = {"Ale", "Wine", "Mead"};
    const char* prices[] = {"5", "8", "12"};
    for (uint32_t n = 0; n < 3; ++n) {
        auto* pButton = Control<CUIControlPushButton>(9, n);
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pButton->GetText())), names[n]) << n;
        EXPECT_TRUE(pButton->m_bEnabled) << n;
        EXPECT_EQ(CaptionText(9, 0x10000005 + n), prices[n]) << n;
    }
    Store().SetDrinkListTop(2);
    Store().UpdateDrinksPanel();
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Control<CUIControlPushButton>(9, 0)->GetText())), "Mead");
    EXPECT_FALSE(Control<CUIControlPushButton>(9, 1)->m_bEnabled);
}

// The large first letter spans the glyph's height over the font's line
// step, rounded up; a step or glyph of 0 or less gives no lines.
TEST_F(StorePanelsTest, FirstLetterLines)
{
    struct Case {
        int32_t glyph, baseline;
        uint16_t lines;
    };
    const Case cases[] = {{20, 10, 2}, {21, 10, 3}, {9, 10, 1}, {30, 0, 0}, {30, -4, 0}, {0, 10, 0}, {-5, 10, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CVtxScreenStore::GetFirstLetterLines(c.glyph, c.baseline), c.lines) << c.glyph << "/" << c.baseline;
}

// The donation amount shows as typed; an amount of 0 leaves Donate
// disabled.
TEST_F(StorePanelsTest, DonationShowsTheAmount)
{
    AddMember();
    LoadStore();
    Store().m_donationAmount = 0;
    Store().UpdateDonatePanel();
    EXPECT_EQ(EntryText(10, 3), "0");
    EXPECT_FALSE(Enabled(10, 2));
    Store().m_donationAmount = 250;
    Store().UpdateDonatePanel();
    EXPECT_EQ(EntryText(10, 3), "250");
}

namespace {

// The drinks panel's first-letter area in a font whose line step (the
// glyph of character code 2) is 0 pixels high.
class StoreFlatLetterTest : public StorePanelsTest {
protected:
    static constexpr const char* kFlatFont = "FLATFONT";

    void SetUp() override
    {
        m_dir.WriteFile(std::string("override/") + kFlatFont + ".BAM", FlatFont());
        StorePanelsTest::SetUp();
    }
    fixtures::StoreLayoutOptions StoreOptions() override
    {
        fixtures::StoreLayoutOptions options;
        options.letterFont = kFlatFont;
        return options;
    }
    // A glyph of 8 x 12 for every character code but 2, whose glyph has no
    // height.
    static std::string FlatFont()
    {
        fixtures::CellAnimWriter font;
        font.SetPalette({0x000000, 0xFFFFFF});
        const std::vector<uint8_t> pixels(8 * 12, 1);
        const int glyph = font.AddFrame(8, 12, 0, 12, pixels, false);
        const int flat = font.AddFrame(8, 0, 0, 0, {}, false);
        for (int code = 1; code < 256; ++code)
            font.AddCycle({static_cast<uint16_t>(code == 2 ? flat : glyph)});
        return font.Bytes();
    }
};

} // namespace

// A line step of 0 gives the large first letter no lines, rather than a
// division by zero.
TEST_F(StoreFlatLetterTest, ALineStepOfZeroGivesNoLines)
{
    AddMember();
    LoadStore();
    auto* pLetter = Control<CUIControlTextArea>(9, 13);
    ASSERT_NE(pLetter, nullptr);
    pLetter->m_nHangingLines = 7;
    Store().UpdateDrinksPanel();
    ASSERT_NE(pLetter->m_cTextFont.GetResourceObject(), nullptr) << "the flat font is loaded";
    EXPECT_EQ(pLetter->m_cTextFont.GetBaseline(FALSE), 0);
    EXPECT_EQ(pLetter->m_nHangingLines, 0);
}
