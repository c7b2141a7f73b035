// Opening and leaving a store: the function buttons by store type and flags,
// the trader and the price charisma, what a new store starts with, leaving
// only for the machine that holds the store with the store written back,
// and the host taking over the store of a player who left the session.
#include "kelvor/gamescreens/StoreRig.h"
#include "kelvor/message/LayerSessionRig.h"

#include "backend/TestHooks.h"
#include "message/CMultiplayerSettings.h"
#include "network/DkNetwork.h"
#include "ui/controls/PushButtons.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Panels = std::array<int32_t, 7>;

class StoreOpenCloseTest : public StoreRigTest {
protected:
    void SetUp() override
    {
        StoreRigTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(AddMember(), -1);
    }
    Panels FunctionPanels()
    {
        Panels panels{};
        for (int32_t n = 0; n < 7; ++n)
            panels[size_t(n)] = Store().GetFunctionPanel(n);
        return panels;
    }
    // Opens the store without choosing a function (as the world screen's
    // first step does).
    void OpenOnly(int16_t customer = 0)
    {
        WriteStore();
        Store().OpenStore(SelectorOf(m_ownerId), SelectorOf(MemberId(customer)), CResourceName(kStoreName));
    }
    CUIControlPushButton* DoneButton() { return Control<CUIControlPushButton>(3, 0); }
    // A store written back on leaving takes precedence over the test's
    // file: the test's next store replaces it.
    void ReplaceWrittenStore() { m_dir.WriteFile("temp/STORE01.STO", StoreFile().Bytes()); }
    std::string WrittenStore()
    {
        std::ifstream in(m_dir / "temp/STORE01.STO", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// ---- Function buttons ----

// The buttons follow the type's order with the functions the flags offer;
// any type past the inn orders as a plain store. The world screen opens the
// store on button 0.
TEST_F(StoreOpenCloseTest, TheFunctionButtonsFollowTheStoreTypeAndItsFlags)
{
    struct Case {
        const char* what;
        uint32_t type;
        uint32_t flags;
        uint32_t roomFlags;
        Panels panels;
    };
    const Case cases[] = {
        {"temple", 3, 0x34, 0, {6, 10, 5, -1, -1, -1, -1}},
        {"inn", 2, 0x46, 0x1, {8, 4, 9, 5, -1, -1, -1}},
        {"tavern with all", 1, 0x7F, 0xF, {9, 4, 5, 7, 10, 6, 8}},
        {"type 5 as a store", 5, 0x7F, 0x2, {4, 5, 7, 10, 6, 9, 8}},
        {"sells only", 0, 0x1, 0, {4, -1, -1, -1, -1, -1, -1}},
        {"buys only, steal", 0, 0x2 | 0x8, 0, {4, 7, -1, -1, -1, -1, -1}},
        {"rooms 0x0C alone", 3, 0, 0x0C, {8, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreFile().storeType = c.type;
        StoreFile().flags = c.flags;
        StoreFile().roomFlags = c.roomFlags;
        ReplaceWrittenStore();
        ASSERT_EQ(StartStore(), 1);
        EXPECT_EQ(FunctionPanels(), c.panels);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_store);
        EXPECT_EQ(Store().m_shownFunctionPanel, c.panels[0]);
        m_world->EndStore();
        m_app->m_pCurrentScreen.store(m_world);
    }
}

// The temple's buttons: pictures and tooltips by panel, the empty ones
// neither active nor drawn.
TEST_F(StoreOpenCloseTest, ATemplesButtonsShowTheirPicturesAndTooltips)
{
    StoreFile().storeType = 3;
    StoreFile().flags = 0x34;
    ASSERT_EQ(StartStore(), 1);
    const std::array<int32_t, 7> pictures = {3, 4, 1, 0, 0, 0, 0};
    const std::array<DWORD, 7> tooltips = {67294, 45121, 44971, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const char* names[] = {"SSBHEAL", "SSBDON", "SSBIDNT"};
    for (int32_t n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Store().GetFunctionPicture(n), pictures[size_t(n)]);
        EXPECT_EQ(Store().GetFunctionTooltip(n), tooltips[size_t(n)]);
        auto* pButton = Control<CUIControlToggleButton>(3, uint32_t(n + 1));
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->GetTooltipRef(), int32_t(tooltips[size_t(n)]));
        EXPECT_EQ(pButton->m_bActive, n < 3 ? 1 : 0);
        EXPECT_EQ(pButton->m_bInactiveRender, n < 3 ? 1 : 0);
        EXPECT_EQ(pButton->m_bSelected, n == 0 ? 1 : 0);
        if (n < 3)
            EXPECT_EQ(std::string(pButton->m_cellImage.GetResourceName().GetString()), names[n]);
    }
}

// A store offering nothing has no function at all; without a store name
// every button is empty.
TEST_F(StoreOpenCloseTest, NothingOfferedOrNoStoreGivesEmptyButtons)
{
    EXPECT_EQ(FunctionPanels(), (Panels{-1, -1, -1, -1, -1, -1, -1}));
    StoreFile().flags = 0;
    StoreFile().roomFlags = 0x10;   // not a room bit
    OpenOnly();
    EXPECT_EQ(FunctionPanels(), (Panels{-1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Store().GetFunctionTooltip(0), 0xFFFFFFFFu);
    EXPECT_EQ(Store().GetFunctionPicture(0), 0);

    Store().CloseStore();
    StoreFile().flags = 0x3;
    ReplaceWrittenStore();
    OpenOnly();
    EXPECT_EQ(Store().GetFunctionPanel(0), 4);
    Store().CloseStore();
    EXPECT_EQ(FunctionPanels(), (Panels{-1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Store().GetFunctionTooltip(0), 0xFFFFFFFFu);
}

// ---- The trader and what a new store starts with ----

// The trader is the customer (member 0 when the customer is no member);
// the charisma comes from the first member standing with the store owner,
// else it is 9.
TEST_F(StoreOpenCloseTest, TheTraderIsTheCustomerAndTheCharismaTheFirstMemberPresent)
{
    Member far;
    far.abilities[6] = 10;
    Member near = far;
    near.abilities[6] = 16;
    Member third = far;
    third.abilities[6] = 12;
    ASSERT_NE(AddMember(far), -1);    // 1
    ASSERT_NE(AddMember(near), -1);   // 2
    ASSERT_NE(AddMember(third), -1);  // 3
    PlaceInOtherArea(0);
    PlaceInOtherArea(1);

    OpenOnly(1);
    EXPECT_EQ(Store().m_selectedMember, 1);
    EXPECT_EQ(Store().m_traderCharisma, 16);

    // A customer outside the party trades as member 0.
    WriteStore();
    Store().OpenStore(SelectorOf(m_ownerId), SelectorOf(m_ownerId), CResourceName(kStoreName));
    EXPECT_EQ(Store().m_selectedMember, 0);
    EXPECT_EQ(Store().m_traderCharisma, 16);

    PlaceInOtherArea(2);
    PlaceInOtherArea(3);
    OpenOnly(3);
    EXPECT_EQ(Store().m_selectedMember, 3);
    EXPECT_EQ(Store().m_traderCharisma, 9);
}

// Rumours start afresh, the five text areas are empty, the donation panel
// has its animation, and the stock is brought up to the game time.
TEST_F(StoreOpenCloseTest, ANewStoreStartsEmptyHandedAndRestocked)
{
    ItemDesc arrows;
    arrows.name = "ARROW01";
    fixtures::StoreWriter::SaleEntry entry = StockItem(arrows, 0, 5);
    entry.lastRestock = 4500;
    entry.restockInterval = 1;
    entry.restockAmount = 2;
    entry.restockLimit = 10;
    StoreFile().sales.push_back(entry);
    m_game->m_clock.m_gameTime = 4500 + 3 * 4500 + 100;

    Store().m_tavernRumourState = 2;
    Store().m_templeRumourState = 1;
    const std::array<std::pair<uint32_t, uint32_t>, 5> areas = {{{9, 15}, {10, 0}, {6, 13}, {5, 14}, {8, 9}}};
    for (const auto& [panel, id] : areas) {
        auto* pArea = Control<CUIControlTextArea>(panel, id);
        ASSERT_NE(pArea, nullptr) << panel << "/" << id;
        Store().DisplayText(pArea, "%s", "left over");
    }

    OpenOnly();
    EXPECT_EQ(Store().m_tavernRumourState, -1);
    EXPECT_EQ(Store().m_templeRumourState, -1);
    for (const auto& [panel, id] : areas)
        EXPECT_EQ(AreaText(panel, id), "") << panel << "/" << id;
    auto* pAnimation = Control<CUIControlAnimatedButton>(10, 8);
    ASSERT_NE(pAnimation, nullptr);
    EXPECT_EQ(std::string(pAnimation->m_cAnimation.GetResourceName().GetString()), "SSDNPDAB");
    ASSERT_NE(Store().m_pStore, nullptr);
    ASSERT_NE(Store().m_pStore->GetSaleEntry(0), nullptr);
    EXPECT_EQ(Store().m_pStore->GetSaleEntry(0)->GetStock(), 6u);
    EXPECT_EQ(Store().m_pFunctionBar, Panel(3));
    EXPECT_TRUE(Panel(3)->m_bEnabled);
}

// ---- Who may trade ----

// A member trades where the store owner stands; on the healing panel a dead
// member anywhere may be chosen too.
TEST_F(StoreOpenCloseTest, MembersTradeWhereTheOwnerStandsAndTheDeadOnlyForHealing)
{
    Member dead;
    dead.hitPoints = 0;
    dead.stateFlags = 0x800;
    ASSERT_NE(AddMember(dead), -1);   // 1, dead, far away
    ASSERT_NE(AddMember(), -1);       // 2, far away
    PlaceInOtherArea(1);
    PlaceInOtherArea(2);
    StoreFile().flags = 0x23;
    OpenStore(4);
    EXPECT_TRUE(Store().CanTrade(0));
    EXPECT_FALSE(Store().CanTrade(1));
    EXPECT_FALSE(Store().CanTrade(2));
    EXPECT_FALSE(Store().CanTrade(3));   // no such member
    Store().SelectStoreFunction(6);
    EXPECT_TRUE(Store().CanTrade(1));
    EXPECT_FALSE(Store().CanTrade(2));

    // An owner who cannot be held lets nobody trade.
    Store().m_storeOwner.m_instanceId = -1;
    EXPECT_FALSE(Store().CanTrade(0));
}

// ---- Leaving ----

// Without the holder flag the Done button is disabled and Enter and Esc do
// not leave; with it they do, and the store goes back into the temporary
// folder, so that opening it again shows the changed stock.
TEST_F(StoreOpenCloseTest, OnlyTheHolderLeavesAndTheChangedStockIsWrittenBack)
{
    ItemDesc helmet;
    helmet.name = "HELM01";
    StoreFile().sales.push_back(StockItem(helmet, 3, 250));
    OpenStore(4);
    ASSERT_NE(DoneButton(), nullptr);
    EXPECT_TRUE(DoneButton()->m_bEnabled);

    SetHolder(false);
    Store().UpdateMainPanel();
    EXPECT_FALSE(DoneButton()->m_bEnabled);
    for (BYTE key : {BYTE(VK_RETURN), BYTE(VK_ESCAPE)}) {
        PressKey(key);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_store) << int(key);
    }
    Store().LeaveStore();
    EXPECT_EQ(m_app->GetCurrentScreen(), m_store);
    EXPECT_NE(Store().m_pStore, nullptr);

    for (BYTE key : {BYTE(VK_RETURN), BYTE(VK_ESCAPE)}) {
        SCOPED_TRACE(int(key));
        if (Store().m_pStore == nullptr) {
            m_app->m_pCurrentScreen.store(m_store);
            Store().OpenStore(SelectorOf(m_ownerId), SelectorOf(MemberId(0)), CResourceName(kStoreName));
            Store().SelectStoreFunction(4);
        }
        SetHolder(true);
        ASSERT_TRUE(Store().m_pStore->TakeItem(0));
        const uint32_t stock = Store().m_pStore->GetSaleEntry(0)->GetStock();
        PressKey(key);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
        EXPECT_EQ(m_world->m_storeOpen, 0);
        EXPECT_EQ(Store().m_pStore, nullptr);
        EXPECT_EQ(Store().GetFunctionPanel(0), -1);
        const std::string written = WrittenStore();
        ASSERT_GE(written.size(), 8u);
        EXPECT_EQ(written.substr(0, 8), "STORV1.1");

        // Opened again (not rewritten from the test's file), the store has
        // the stock it was left with.
        Store().OpenStore(SelectorOf(m_ownerId), SelectorOf(MemberId(0)), CResourceName(kStoreName));
        ASSERT_NE(Store().m_pStore, nullptr);
        EXPECT_EQ(Store().m_pStore->GetSaleEntry(0)->GetStock(), stock);
        Store().CloseStore();
    }
}

// Leaving ends the tick's keys: a member key behind Enter does not reach
// the store that was just closed.
TEST_F(StoreOpenCloseTest, KeysBehindALeavingKeyAreDropped)
{
    ASSERT_NE(AddMember(), -1);
    m_game->m_keyMap[1] = '2';
    OpenStore(4);
    PressKeys({BYTE(VK_RETURN), BYTE('2')});
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
    EXPECT_EQ(Store().m_pStore, nullptr);
    EXPECT_EQ(Store().m_selectedMember, 0);
}

// ---- The host takes over ----

// A guest held the store the host's screen shows; when the guest leaves the
// session the host holds it: the holder flag is set, the panel is
// refreshed with the Done button usable again, and the host is the holder.
TEST_F(StoreOpenCloseTest, TheHostTakesOverTheStoreOfAPlayerWhoLeaves)
{
    testhooks::SetClock(1000000);
    testhooks::SetSleepHook([](DWORD ms) { testhooks::AdvanceClock(ms); });
    CNetwork& host = m_app->m_network;
    CNetwork guest;
    struct Session {
        CNetwork& host;
        CNetwork& guest;
        ~Session()
        {
            if (guest.IsSessionActive())
                guest.LeaveSession(TRUE);
            if (host.IsSessionActive())
                host.LeaveSession(TRUE);
            testhooks::SetSleepHook(nullptr);
            testhooks::ReleaseClock();
        }
    } session{host, guest};
    auto pump = [&](int rounds) {
        for (int r = 0; r < rounds; ++r) {
            host.ThreadTick();
            guest.ThreadTick();
            testhooks::AdvanceClock(1);
        }
    };
    fixtures::DPlayLoopback loopback;
    ASSERT_NO_FATAL_FAILURE(layertest::HostOn(host, "Host"));
    ASSERT_NO_FATAL_FAILURE(layertest::JoinOn(guest, "Guest"));
    pump(3);
    host.MakePlayersVisible();
    guest.MakePlayersVisible();
    pump(3);
    const DWORD guestId = guest.GetLocalPlayerId();
    ASSERT_GE(host.GetSlotOfPlayer(guestId, FALSE), 0);

    OpenStore(4);
    CMultiplayerSettings& settings = m_game->m_multiplayerSettings;
    settings.storeOwner = guestId;
    settings.storeOwnerActive = 1;
    SetHolder(false);
    Store().UpdateMainPanel();
    ASSERT_FALSE(DoneButton()->m_bEnabled);

    guest.LeaveSession(TRUE);
    for (int n = 0; n < 50 && m_world->m_storeOpen == 0; ++n)
        pump(1);
    EXPECT_EQ(m_world->m_storeOpen, 1);
    EXPECT_TRUE(DoneButton()->m_bEnabled);
    EXPECT_EQ(settings.storeOwner, host.GetLocalPlayerId());
    EXPECT_EQ(m_app->GetCurrentScreen(), m_store);
}

} // namespace
