// The store screen's frame: the shared panels by function, the trader and
// who may be chosen, the store rows' first row over a trader switch, the
// keys, the pop-up stack with its sounds and key clicks, and the item
// information pop-up.
#include "kelvor/gamescreens/StoreRig.h"

#include "screen/CGameScreen.h"
#include "ui/controls/PushButtons.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

// A pop-up button that only counts its clicks; put in front of the
// layout's button of the same id, so that the panel finds it first.
class ClickCounter : public CUIControlPushButton {
public:
    ClickCounter(CUILayoutPanel* pPanel, const uint8_t* pRecord)
        : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
    {
    }
    void OnLButtonClick(int32_t /*x*/, int32_t /*y*/) override { ++m_clicks; }
    int m_clicks = 0;
};

class StoreScreenTest : public StoreRigTest {
protected:
    static constexpr uint32_t kGeneralName = 9001;
    static constexpr uint32_t kTrueName = 9002;
    static constexpr uint32_t kMessage = 9003;
    static constexpr uint32_t kOtherMessage = 9004;

    void SetUp() override
    {
        StoreRigTest::SetUp();
        if (HasFatalFailure())
            return;
        AddTexts({{kGeneralName, "rusty helm"},
                  {kTrueName, "Helm of Kings"},
                  {kMessage, "First message"},
                  {kOtherMessage, "Second message"}});
        // Entries 0 to 5 of the key map choose members 0 to 5.
        for (int n = 0; n < 6; ++n)
            m_game->m_keyMap[n] = BYTE('1' + n);
        StoreFile().flags = 0x7F;
        StoreFile().roomFlags = 0x1;
        ASSERT_NE(AddMember(), -1);
    }
    ClickCounter* CountClicks(uint32_t panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        if (pPanel == nullptr)
            return nullptr;
        uint8_t record[64] = {};
        platform::WriteLE32(record, id);
        auto* pCounter = new ClickCounter(pPanel, record);
        pPanel->m_lControls.AddHead(pCounter);
        return pCounter;
    }
    // A message pop-up with one or two buttons showing a text.
    void ShowMessage(uint32_t panel, DWORD text, int32_t purpose = CVtxScreenStore::PopupError)
    {
        Store().m_popupPurpose = purpose;
        Store().m_popupText = text;
        Store().SetMessageButtonText(0, 28641);
        Store().SetMessageButtonText(1, 28641);
        Store().SummonPopup(panel);
    }
    size_t PopupCount() { return Store().m_popupStack.size(); }
    std::vector<std::string> TakeSounds()
    {
        std::vector<std::string> out = Sounds();
        ClearSounds();
        return out;
    }
    ItemDesc Helmet(bool identified)
    {
        ItemDesc d;
        d.name = "HELM01";
        d.nameRef = kGeneralName;
        d.identifiedNameRef = kTrueName;
        d.instanceFlags = identified ? CItem::FlagIdentified : 0;
        d.lore = 50;   // an item without lore counts as identified
        return d;
    }
};

// ---- Shared panels and function switching ----

// The portraits take clicks on the functions that depend on the trader;
// panels 0 and 2 are drawn but never active; one function panel is enabled
// at a time and its button alone is selected.
TEST_F(StoreScreenTest, ThePortraitsAreActiveOnTheTradersFunctionsOnly)
{
    OpenStore(4);
    struct Case {
        int32_t panel;
        bool portraits;
    };
    const Case cases[] = {{4, true}, {5, true}, {6, true}, {7, true}, {8, false}, {9, true}, {10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        Store().SelectStoreFunction(c.panel);
        EXPECT_EQ(Panel(1)->m_bActive, c.portraits ? 1 : 0);
        EXPECT_EQ(Panel(1)->m_bEnabled, c.portraits ? 1 : 0);
        EXPECT_EQ(Panel(0)->m_bActive, 0);
        EXPECT_EQ(Panel(2)->m_bActive, 0);
        for (uint32_t p = 4; p <= 10; ++p)
            EXPECT_EQ(Panel(p)->m_bEnabled, int32_t(p) == c.panel ? 1 : 0) << "panel " << p;
        for (int32_t n = 0; n < 7; ++n) {
            auto* pButton = Control<CUIControlToggleButton>(3, uint32_t(n + 1));
            ASSERT_NE(pButton, nullptr);
            EXPECT_EQ(pButton->m_bSelected, Store().GetFunctionPanel(n) == c.panel ? 1 : 0) << "button " << n;
        }
    }
}

// Any function but healing needs a living trader that can be read: a dead
// one chosen on the healing panel, or one that cannot be read, gives way to
// member 0.
TEST_F(StoreScreenTest, ADeadOrUnreadableTraderGivesWayToMemberZeroOutsideHealing)
{
    Member dead;
    dead.hitPoints = 0;
    dead.stateFlags = 0x800;
    ASSERT_NE(AddMember(dead), -1);   // 1
    ASSERT_NE(AddMember(), -1);       // 2
    OpenStore(6);
    Store().SelectPartyMember(1);
    EXPECT_EQ(Store().m_selectedMember, 1);
    Store().SelectStoreFunction(6);
    EXPECT_EQ(Store().m_selectedMember, 1);
    Store().SelectStoreFunction(4);
    EXPECT_EQ(Store().m_selectedMember, 0);

    Store().SelectPartyMember(2);
    ASSERT_EQ(Store().m_selectedMember, 2);
    const int32_t id = MemberId(2);
    MakeUnreadable(2);
    Store().SelectStoreFunction(5);
    EXPECT_EQ(Store().m_selectedMember, 0);
    m_game->m_partyIds[2] = id;
}

// Members standing elsewhere have inactive portraits and cannot be chosen;
// on the healing panel the dead among them can.
TEST_F(StoreScreenTest, MembersElsewhereCannotBeChosenExceptTheDeadForHealing)
{
    Member dead;
    dead.hitPoints = 0;
    dead.stateFlags = 0x800;
    ASSERT_NE(AddMember(), -1);       // 1, elsewhere
    ASSERT_NE(AddMember(dead), -1);   // 2, dead elsewhere
    PlaceInOtherArea(1);
    PlaceInOtherArea(2);
    OpenStore(4);
    for (uint32_t id : {0u, 6u})
        EXPECT_EQ(Control(1, id)->m_bActive, 1) << id;
    for (uint32_t id : {1u, 7u, 2u, 8u}) {
        EXPECT_EQ(Control(1, id)->m_bActive, 0) << id;
        EXPECT_EQ(Control(1, id)->m_bInactiveRender, 0) << id;
    }
    Store().SelectPartyMember(1);
    Store().SelectPartyMember(2);
    EXPECT_EQ(Store().m_selectedMember, 0);

    Store().SelectStoreFunction(6);
    EXPECT_EQ(Control(1, 2)->m_bActive, 1);
    EXPECT_EQ(Control(1, 1)->m_bActive, 0);
    Store().SelectPartyMember(2);
    EXPECT_EQ(Store().m_selectedMember, 2);
    Store().SelectPartyMember(1);
    EXPECT_EQ(Store().m_selectedMember, 2);
}

// A trader switch on the buy and sell panel keeps the store rows' first row
// while four rows still fill the list, and otherwise lowers it to the last
// full page.
TEST_F(StoreScreenTest, ATraderSwitchKeepsTheStoreRowsFirstRowWhereItIsValid)
{
    ASSERT_NE(AddMember(), -1);
    for (int n = 0; n < 10; ++n) {
        ItemDesc d;
        d.name = "ITEM0" + std::to_string(n);
        StoreFile().sales.push_back(StockItem(d, 1, 10));
    }
    OpenStore(4);
    ASSERT_EQ(Store().GetStoreRowCount(), 10);
    Store().SetStoreListTop(6);
    Store().SelectPartyMember(1);
    EXPECT_EQ(Store().m_storeTop, 6);

    // Three items sell out: seven rows, so the first row can be 3 at most.
    for (int32_t n : {7, 8, 9})
        ASSERT_TRUE(Store().m_pStore->TakeItem(n));
    Store().SelectPartyMember(0);
    EXPECT_EQ(Store().GetStoreRowCount(), 7);
    EXPECT_EQ(Store().m_storeTop, 3);
    Store().SetStoreListTop(2);
    Store().SelectPartyMember(1);
    EXPECT_EQ(Store().m_storeTop, 2);
}

// ---- Keys ----

// The keys of key-map entries 0 to 5 choose a trader with no pop-up up and
// only a member who may trade. On the rooms and donation panels the
// portraits' panel is inactive, which disables it, so the keys choose
// nobody there.
TEST_F(StoreScreenTest, MemberKeysChooseATraderOnlyWhereThePortraitsTakeClicks)
{
    ASSERT_NE(AddMember(), -1);   // 1
    ASSERT_NE(AddMember(), -1);   // 2, elsewhere
    PlaceInOtherArea(2);
    OpenStore(4);
    PressKey('2');
    EXPECT_EQ(Store().m_selectedMember, 1);
    PressKey('3');
    EXPECT_EQ(Store().m_selectedMember, 1);

    ShowMessage(11, kMessage);
    PressKey('1');
    EXPECT_EQ(Store().m_selectedMember, 1);
    Store().DismissPopup();

    for (int32_t panel : {8, 10}) {
        Store().SelectStoreFunction(panel);
        PressKey('1');
        EXPECT_EQ(Store().m_selectedMember, 1) << panel;
    }
    Store().SelectStoreFunction(9);
    PressKey('1');
    EXPECT_EQ(Store().m_selectedMember, 0);
}

// "D" clicks control 0 of pop-ups 11, 13 and 14; "R" and "C" the two
// buttons of pop-up 12, where "D" does nothing. A key that clicks drops the
// rest of the tick's keys: the Esc behind it does not close the pop-up.
// The information pop-ups have no control 0 (their Done buttons are 3 and
// 4), so there "D" is skipped and the Esc closes them.
TEST_F(StoreScreenTest, PopupKeysClickTheirButtonsAndEndTheTicksKeys)
{
    std::unique_ptr<CItem> item(MakePricedItem(Helmet(true), 10));
    OpenStore(4);
    struct Case {
        uint32_t popup;
        BYTE key;
        int32_t clicked;   // control clicked, -1 none
    };
    const Case cases[] = {
        {11, 'D', 0}, {13, 'D', -1}, {14, 'D', -1}, {12, 'R', 0},
        {12, 'C', 1}, {12, 'D', -1}, {11, 'R', -1}, {11, 'C', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.popup) + " " + char(c.key));
        ClickCounter* counters[2] = {};
        for (uint32_t id : {0u, 1u})
            if (c.popup <= 12 && Control(c.popup, id) != nullptr)
                counters[id] = CountClicks(c.popup, id);
        if (c.popup == 13) {
            Store().m_pInfoItem = item.get();
            Store().SummonPopup(13);
        } else if (c.popup == 14) {
            Store().m_infoSpell = CResourceName("SPPR102");
            Store().SummonPopup(14);
        } else {
            ShowMessage(c.popup, kMessage, CVtxScreenStore::PopupRestQuestion);
        }
        ASSERT_EQ(PopupCount(), 1u);
        PressKeys({c.key, BYTE(VK_ESCAPE)});
        for (int n = 0; n < 2; ++n)
            if (counters[n] != nullptr)
                EXPECT_EQ(counters[n]->m_clicks, c.clicked == n ? 1 : 0) << "control " << n;
        EXPECT_EQ(PopupCount(), c.clicked >= 0 ? 1u : 0u);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_store);
        while (PopupCount() > 0)
            Store().DismissPopup();
    }
}

// Enter answers a pop-up and Esc cancels it; Esc needs the holder flag,
// and without a pop-up both leave only for the holder (StoreOpenClose). The
// spell information shows the spell's name and description.
TEST_F(StoreScreenTest, EnterClosesTheInformationAndEscNeedsTheHolder)
{
    std::unique_ptr<CItem> item(MakePricedItem(Helmet(true), 10));
    OpenStore(4);
    SetHolder(false);
    Store().m_pInfoItem = item.get();
    Store().SummonPopup(13);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(PopupCount(), 1u);
    PressKey(VK_RETURN);
    EXPECT_EQ(PopupCount(), 0u);
    EXPECT_EQ(Store().m_pInfoItem, nullptr);

    SetHolder(true);
    Store().m_infoSpell = CResourceName("SPPR102");
    Store().SummonPopup(14);
    EXPECT_EQ(CaptionText(14, 0x0FFFFFFF), "Heal SPPR102");
    EXPECT_EQ(AreaText(14, 2).rfind("About SPPR102", 0), 0u) << AreaText(14, 2);
    PressKey(VK_ESCAPE);
    EXPECT_EQ(PopupCount(), 0u);
    EXPECT_TRUE(Store().m_infoSpell.IsEmpty());
    EXPECT_EQ(m_app->GetCurrentScreen(), m_store);
}

// ---- The pop-up stack ----

// A second pop-up makes the first inactive but keeps it shown; dismissing
// it shows the first again, unrefilled, with "INT_03"; dismissing the last
// plays "INT_04", gives the main panels back and refreshes the function
// panel.
TEST_F(StoreScreenTest, PopupsStackAndTheLastOneGivesTheMainPanelsBack)
{
    std::unique_ptr<CItem> item(MakePricedItem(Helmet(false), 10));
    OpenStore(4);
    TakeSounds();

    ShowMessage(11, kMessage);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"INT_03"});
    EXPECT_EQ(AreaText(11, 3).rfind("First message", 0), 0u) << AreaText(11, 3);
    EXPECT_EQ(Panel(4)->m_bActive, 0);
    EXPECT_EQ(Panel(3)->m_bActive, 0);
    EXPECT_EQ(Panel(1)->m_bActive, 0);
    EXPECT_EQ(Panel(11)->m_bActive, 1);
    EXPECT_EQ(Panel(11)->m_bEnabled, 1);

    Store().m_pInfoItem = item.get();
    Store().SummonPopup(13);
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"INT_03"});
    EXPECT_EQ(Panel(11)->m_bActive, 0);
    EXPECT_EQ(Panel(11)->m_bInactiveRender, 1);
    EXPECT_EQ(Panel(13)->m_bActive, 1);
    EXPECT_EQ(Store().GetTopPopup(), Panel(13));

    Store().m_popupText = kOtherMessage;
    Store().m_pInfoItem = nullptr;
    Store().DismissPopup();
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"INT_03"});
    EXPECT_EQ(Store().GetTopPopup(), Panel(11));
    EXPECT_EQ(Panel(13)->m_bEnabled, 0);
    EXPECT_EQ(Panel(11)->m_bActive, 1);
    EXPECT_EQ(AreaText(11, 3).rfind("First message", 0), 0u) << AreaText(11, 3);

    // The refresh of the function panel shows the holder flag's change.
    SetHolder(false);
    Store().DismissPopup();
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"INT_04"});
    EXPECT_EQ(Store().GetTopPopup(), nullptr);
    EXPECT_EQ(Panel(11)->m_bEnabled, 0);
    EXPECT_EQ(Panel(4)->m_bActive, 1);
    EXPECT_EQ(Panel(3)->m_bActive, 1);
    EXPECT_EQ(Panel(1)->m_bActive, 1);
    EXPECT_FALSE(Control<CUIControlPushButton>(3, 0)->m_bEnabled);
}

// Leaving the screen closes every pop-up, whoever holds the store.
TEST_F(StoreScreenTest, LeavingClosesEveryPopupWithoutTheHolder)
{
    std::unique_ptr<CItem> item(MakePricedItem(Helmet(true), 10));
    OpenStore(4);
    SetHolder(false);
    ShowMessage(12, kMessage, CVtxScreenStore::PopupRestQuestion);
    Store().m_pInfoItem = item.get();
    Store().SummonPopup(13);
    ASSERT_EQ(PopupCount(), 2u);
    Store().OnLeave();
    EXPECT_EQ(PopupCount(), 0u);
    EXPECT_EQ(Store().m_pInfoItem, nullptr);
    EXPECT_EQ(Panel(12)->m_bEnabled, 0);
    EXPECT_EQ(Panel(4)->m_bActive, 1);
}

// The gold changing refreshes the function panel only while no pop-up is
// up.
TEST_F(StoreScreenTest, AGoldChangeRefreshesThePanelWithoutAPopup)
{
    OpenStore(4);
    auto* pDone = Control<CUIControlPushButton>(3, 0);
    ASSERT_NE(pDone, nullptr);
    ShowMessage(11, kMessage);
    SetHolder(false);
    Store().OnPartyGoldChanged();
    EXPECT_TRUE(pDone->m_bEnabled);
    Store().OnCancelButtonClick();   // refused without the holder
    ASSERT_EQ(PopupCount(), 1u);
    SetHolder(true);
    Store().OnCancelButtonClick();
    ASSERT_EQ(PopupCount(), 0u);
    SetHolder(false);
    Store().OnPartyGoldChanged();
    EXPECT_FALSE(pDone->m_bEnabled);
}

// ---- Item information ----

// An unidentified item shows its general name in upper case with the note
// below it; an identified one its own name and no note.
TEST_F(StoreScreenTest, TheItemInformationNotesAnUnidentifiedItem)
{
    OpenStore(4);
    struct Case {
        bool identified;
        const char* name;
        std::string note;
    };
    const Case cases[] = {{false, "RUSTY HELM", Text(4279)}, {true, "HELM OF KINGS", ""}};
    ASSERT_FALSE(Text(4279).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CItem> item(MakePricedItem(Helmet(c.identified), 10));
        Store().m_pInfoItem = item.get();
        Store().SummonPopup(13);
        EXPECT_EQ(CaptionText(13, 0x0FFFFFFF), c.name);
        EXPECT_EQ(CaptionText(13, 0x10000000), c.note);
        Store().OnDoneButtonClick();
        EXPECT_EQ(PopupCount(), 0u);
    }
}

} // namespace
