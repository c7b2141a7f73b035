// The store screen's services: whether a healing spell would help a member,
// buying healing spells (cast through the message queue), renting a room
// and resting in it, drinks (intoxication, the price, rumours) and
// donations (the reputation threshold, the rumour chance).
#include "kelvor/gamescreens/StoreRig.h"

#include "crt/Crt.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kDead = 0x800;
constexpr const char* kTavernRumours = "RUMDRK";
constexpr const char* kTempleRumours = "RUMTMP";

// A seed of the run time's generator whose next roll of 1..100 is this.
unsigned SeedForRoll(int32_t roll)
{
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        crt::srand(seed);
        if (crt::rand() % 100 + 1 == roll)
            return seed;
    }
    ADD_FAILURE() << "no seed for roll " << roll;
    return 1;
}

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

// ---- Whether healing helps ----

// IsHealingUseful reads only the member: no store needs to be open.
struct HealingCase {
    const char* what;
    const char* spell;
    int16_t hitPoints;
    bool dead;
    bool flaggedItem;  // an item with resource flag 0x10 in slot 5
    bool useful;
};

class StoreHealingUseTest : public StoreRigTest, public ::testing::WithParamInterface<HealingCase> {};

TEST_P(StoreHealingUseTest, AHealingSpellHelpsOnlyWhereItHasSomethingToHeal)
{
    const HealingCase& c = GetParam();
    Member m;
    m.hitPoints = c.hitPoints;
    m.maxHitPoints = 20;
    m.stateFlags = c.dead ? kDead : 0;
    ASSERT_NE(AddMember(m), -1);
    if (c.flaggedItem) {
        ItemDesc flagged;
        flagged.name = "FLAGGED1";
        flagged.itemFlags = 0x10;
        PutItem(0, 5, flagged);
    }
    EXPECT_EQ(Store().IsHealingUseful(0, CResourceName(c.spell)), c.useful ? TRUE : FALSE);
}

INSTANTIATE_TEST_SUITE_P(
    Spells, StoreHealingUseTest,
    ::testing::Values(HealingCase{"SPPR102 one missing", "SPPR102", 19, false, false, true},
                      HealingCase{"SPPR102 none missing", "SPPR102", 20, false, false, false},
                      HealingCase{"SPPR102 dead", "SPPR102", 0, true, false, false},
                      HealingCase{"SPPR401 eight missing", "SPPR401", 12, false, false, false},
                      HealingCase{"SPPR401 nine missing", "SPPR401", 11, false, false, true},
                      HealingCase{"SPPR401 dead", "SPPR401", 0, true, false, false},
                      HealingCase{"SPPR502 living", "SPPR502", 1, false, false, false},
                      HealingCase{"SPPR502 dead", "SPPR502", 0, true, false, true},
                      HealingCase{"SPPR307 flagged item", "SPPR307", 20, false, true, true},
                      HealingCase{"SPPR307 no flagged item", "SPPR307", 20, false, false, false},
                      HealingCase{"SPPR307 dead", "SPPR307", 0, true, true, false},
                      HealingCase{"any other spell", "SPPR999", 20, false, false, true}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(StoreRigTest, NoMemberNoHealingUse)
{
    EXPECT_FALSE(Store().IsHealingUseful(3, CResourceName("SPPR999")));
}

// ---- The services of an open store ----

class StoreServicesTest : public StoreRigTest {
protected:
    void SetUp() override
    {
        StoreRigTest::SetUp();
        if (HasFatalFailure())
            return;
        // The services run inside the screen's frame and read its lists.
        SetHolder(true);
        Member m;
        m.hitPoints = 5;
        m.maxHitPoints = 40;
        ASSERT_NE(AddMember(m), -1);
        SetReputation(125);
        StoreFile().storeType = 3;
        StoreFile().flags = 0x7F;
        StoreFile().roomFlags = 0xF;
    }
    void Open(uint32_t panel)
    {
        OpenStore(int32_t(panel));
        ASSERT_EQ(Store().m_shownFunctionPanel, int32_t(panel));
    }
    // The error pop-up's text, or 0 when no pop-up is up.
    DWORD ShownError()
    {
        const auto& stack = Store().m_popupStack;
        if (stack.empty() || stack.back() != CVtxScreenStore::PanelMessage1)
            return 0;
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
    uint8_t Intoxication()
    {
        return PartyMember(0)->m_baseStats[CGameSprite::OFS_INTOXICATION - CGameSprite::BASE_STATS_OFFSET];
    }
    void SetIntoxication(uint8_t value)
    {
        PartyMember(0)->m_baseStats[CGameSprite::OFS_INTOXICATION - CGameSprite::BASE_STATS_OFFSET] = value;
    }
    std::vector<CMessageInsertAction*> Casts()
    {
        return screenrig::QueuedOf<CMessageInsertAction>(m_app->m_cMessageQueue);
    }
};

// ---- Healing ----

// Two spells cast at once: two actions 160 on the trader, in the order of
// the rows, each spell's sound, and the price of both.
TEST_F(StoreServicesTest, BoughtHealingIsCastOnTheTraderInRowOrder)
{
    StoreFile().spells = {{"SPPR401", 20}, {"SPPR307", 15}, {"SPPR102", 10}};
    SetGold(100);
    Open(CVtxScreenStore::PanelHealing);
    ASSERT_EQ(Store().GetHealingRowCount(), 3);
    Store().SetHealingRowSelected(2, TRUE);
    Store().SetHealingRowSelected(0, TRUE);
    Store().UpdateHealingTotal();
    ClearSounds();

    Store().BuyHealing();

    EXPECT_EQ(Gold(), 70);
    const std::vector<CMessageInsertAction*> casts = Casts();
    ASSERT_EQ(casts.size(), 2u);
    const char* const spells[] = {"SPPR401", "SPPR102"};
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        CScriptAction& action = casts[n]->m_action;
        EXPECT_EQ(action.m_id, 160);
        EXPECT_EQ(std::string(static_cast<LPCSTR>(action.m_string1)), spells[n]);
        EXPECT_EQ(action.m_selector2.m_instanceId, MemberId(0));
        EXPECT_EQ(casts[n]->m_targetId, MemberId(0));
        EXPECT_EQ(casts[n]->m_callerId, m_ownerId);
    }
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"HEAL03", "HEAL01"}));
    EXPECT_FALSE(Store().GetHealingRow(0).m_bSelected);
    EXPECT_FALSE(Store().GetHealingRow(2).m_bSelected);
}

TEST_F(StoreServicesTest, HealingAboveTheGoldIsRefused)
{
    StoreFile().spells = {{"SPPR401", 20}, {"SPPR102", 10}};
    SetGold(29);
    Open(CVtxScreenStore::PanelHealing);
    Store().SetHealingRowSelected(0, TRUE);
    Store().SetHealingRowSelected(1, TRUE);
    Store().UpdateHealingTotal();

    Store().BuyHealing();

    EXPECT_EQ(ShownError(), 50082u);
    EXPECT_EQ(Gold(), 29);
    EXPECT_TRUE(Casts().empty());
}

// ---- Rooms ----

TEST_F(StoreServicesTest, ARoomIsPaidWhenThePartyRestsInIt)
{
    StoreFile().roomPrices[2] = 45;
    SetGold(100);
    Open(CVtxScreenStore::PanelRooms);
    Store().m_selectedRoom = 3;
    DWORD reason = 0;
    ASSERT_TRUE(m_game->CanRest(reason, 1)) << reason;

    Store().RentRoom();

    ASSERT_FALSE(Store().m_popupStack.empty());
    EXPECT_EQ(Store().m_popupStack.back(), uint32_t(CVtxScreenStore::PanelMessage2));
    EXPECT_EQ(Store().m_popupPurpose, CVtxScreenStore::PopupRestQuestion);
    EXPECT_EQ(Store().m_popupText, 4241u);
    EXPECT_EQ(Store().GetMessageButtonText(0), 4242u);
    EXPECT_EQ(Store().GetMessageButtonText(1), 4196u);
    EXPECT_EQ(Gold(), 100);

    const uint32_t timeBefore = m_game->m_clock.m_gameTime;
    Store().OnMessageButtonClick(0);

    EXPECT_EQ(Gold(), 55);
    EXPECT_EQ(Store().m_selectedRoom, 0);
    CString value;
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("HOUR", value));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(value)), "8");
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("HP", value));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(value)), "30");
    CString rested = CGameScreen::FetchString(45375);
    EXPECT_EQ(AreaLines(CVtxScreenStore::PanelRooms, 9), std::string(static_cast<LPCSTR>(rested)));
    // The party rests: the time passes and each member is healed by 30.
    EXPECT_GT(m_game->m_clock.m_gameTime, timeBefore);
    const std::vector<CMessageAddEffect*> heals = screenrig::QueuedOf<CMessageAddEffect>(m_app->m_cMessageQueue);
    ASSERT_EQ(heals.size(), 1u);
    ASSERT_NE(heals[0]->m_pEffect, nullptr);
    EXPECT_EQ(heals[0]->m_pEffect->param1, 30);
}

TEST_F(StoreServicesTest, AnsweringNoKeepsTheRoomAndTheGold)
{
    StoreFile().roomPrices[2] = 45;
    SetGold(100);
    Open(CVtxScreenStore::PanelRooms);
    Store().m_selectedRoom = 3;
    Store().RentRoom();
    ASSERT_EQ(Store().m_popupPurpose, CVtxScreenStore::PopupRestQuestion);

    Store().OnMessageButtonClick(1);

    EXPECT_TRUE(Store().m_popupStack.empty());
    EXPECT_EQ(Store().m_selectedRoom, 3);
    EXPECT_EQ(Gold(), 100);
    EXPECT_TRUE(screenrig::QueuedOf<CMessageAddEffect>(m_app->m_cMessageQueue).empty());
}

TEST_F(StoreServicesTest, ARoomAboveTheGoldIsRefused)
{
    StoreFile().roomPrices[2] = 45;
    SetGold(44);
    Open(CVtxScreenStore::PanelRooms);
    Store().m_selectedRoom = 3;

    Store().RentRoom();

    EXPECT_EQ(ShownError(), 50085u);
    EXPECT_EQ(Gold(), 44);
    EXPECT_EQ(Store().m_selectedRoom, 3);
}

// A party that may not rest (a member in another area) is told why.
TEST_F(StoreServicesTest, ARefusedRestShowsTheReason)
{
    StoreFile().roomPrices[0] = 10;
    ASSERT_NE(AddMember(), -1);
    PlaceInOtherArea(1);
    DWORD reason = 0;
    ASSERT_FALSE(m_game->CanRest(reason, 1));
    SetGold(100);
    Open(CVtxScreenStore::PanelRooms);
    Store().m_selectedRoom = 1;

    Store().RentRoom();

    ASSERT_FALSE(Store().m_popupStack.empty());
    EXPECT_EQ(Store().m_popupStack.back(), uint32_t(CVtxScreenStore::PanelMessage1));
    EXPECT_EQ(Store().m_popupPurpose, CVtxScreenStore::PopupRestRefused);
    EXPECT_EQ(Store().m_popupText, reason);
    EXPECT_EQ(Store().GetMessageButtonText(0), 28641u);
    EXPECT_EQ(Gold(), 100);
}

// ---- Drinks ----

// One drink of price 5 with "IntoxCON" increment 20: below the maximum it
// is drunk and paid for; at or above it the trader is told it has had
// enough; the byte never wraps.
struct DrinkCase {
    const char* what;
    uint8_t intoxication;
    int maximum;
    int32_t gold;
    uint8_t intoxicationAfter;
    int32_t goldAfter;
    bool tooDrunk;
    DWORD error;
};

class StoreDrinkTest : public StoreServicesTest, public ::testing::WithParamInterface<DrinkCase> {};

TEST_P(StoreDrinkTest, ADrinkRaisesTheIntoxicationUpToTheMaximum)
{
    const DrinkCase& c = GetParam();
    // No sobering up in the state pass that follows the drink.
    SetTable("IntoxCON", fixtures::IntoxConTable(20, 0, c.maximum));
    StoreFile().drinks = {{kDrinkNameRef, 5, 0}};
    SetGold(c.gold);
    Open(CVtxScreenStore::PanelDrinks);
    SetIntoxication(c.intoxication);
    ClearSounds();

    Store().BuyDrink(0);

    EXPECT_EQ(Intoxication(), c.intoxicationAfter);
    EXPECT_EQ(Gold(), c.goldAfter);
    EXPECT_EQ(ShownError(), c.error);
    const std::string tooDrunk = static_cast<LPCSTR>(CGameScreen::FetchString(38275));
    EXPECT_EQ(AreaLines(CVtxScreenStore::PanelDrinks, 15), c.tooDrunk ? tooDrunk + "|" : "");
    EXPECT_EQ(SoundCount("ITE_02"), c.error == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Drinks, StoreDrinkTest,
                         ::testing::Values(DrinkCase{"below the maximum", 40, 50, 20, 60, 15, false, 0},
                                           DrinkCase{"at the maximum", 50, 50, 20, 50, 20, true, 0},
                                           DrinkCase{"above the maximum", 60, 50, 20, 60, 20, true, 0},
                                           DrinkCase{"price above the gold", 40, 50, 4, 40, 4, false, 50083},
                                           DrinkCase{"saturates", 250, 255, 20, 255, 15, false, 0}),
                         [](const auto& info) { return CaseName(info.param.what); });

// A rumour rate of 0 never tells one; 100 always does, and the rumours of
// one store follow in order from wherever the first one started.
TEST_F(StoreServicesTest, TavernRumoursFollowTheRumourRate)
{
    SetTable("IntoxCON", fixtures::IntoxConTable(1, 0, 100));
    WriteRumourDialog(kTavernRumours, {kRumourRef, kRumourRef + 1, kRumourRef + 2});
    StoreFile().drinkDialog = kTavernRumours;
    StoreFile().drinks = {{kDrinkNameRef, 1, 0}, {kDrinkNameRef + 1, 1, 100}};
    SetGold(100);
    Open(CVtxScreenStore::PanelDrinks);

    crt::srand(SeedForRoll(1));
    Store().BuyDrink(0);
    EXPECT_EQ(AreaLines(CVtxScreenStore::PanelDrinks, 15), "");

    for (int n = 0; n < 4; ++n)
        Store().BuyDrink(1);
    const std::string told = AreaLines(CVtxScreenStore::PanelDrinks, 15);
    const std::vector<std::string> orders = {
        "Rumour A||Rumour B||Rumour C||Rumour A|", "Rumour B||Rumour C||Rumour A||Rumour B|",
        "Rumour C||Rumour A||Rumour B||Rumour C|"};
    EXPECT_NE(std::find(orders.begin(), orders.end(), told), orders.end()) << told;
    EXPECT_EQ(Gold(), 95);
}

// ---- Donations ----

// With a "Reputati" threshold and a "DONARUMR" factor: the donation is paid,
// earns reputation from the threshold on, and tells a temple rumour when the
// roll is at most amount x factor (at most 100).
struct DonationCase {
    const char* what;
    int threshold;
    int factor;
    uint32_t amount;
    int32_t roll;
    bool reputation;
    bool rumour;
};

class StoreDonationTest : public StoreServicesTest, public ::testing::WithParamInterface<DonationCase> {};

TEST_P(StoreDonationTest, ADonationEarnsReputationFromTheThresholdAndMayTellARumour)
{
    const DonationCase& c = GetParam();
    SetTable("Reputati", fixtures::ReputatiTable(c.threshold, 1));
    SetTable("DONARUMR", fixtures::DonaRumrTable(c.factor));
    WriteRumourDialog(kTempleRumours, {kRumourRef});
    StoreFile().donationDialog = kTempleRumours;
    SetGold(100);
    Open(CVtxScreenStore::PanelDonate);
    Store().m_donationAmount = c.amount;
    ClearSounds();
    crt::srand(SeedForRoll(c.roll));

    Store().Donate();

    EXPECT_EQ(Gold(), 100 - int32_t(c.amount));
    EXPECT_EQ(m_game->m_reputation, c.reputation ? 126 : 125);
    EXPECT_EQ(AreaLines(CVtxScreenStore::PanelDonate, 0), c.rumour ? "||Rumour A|" : "|");
    EXPECT_EQ(SoundCount("INT_13"), 1);
    EXPECT_EQ(Store().m_donationAmount, c.amount);
}

INSTANTIATE_TEST_SUITE_P(Donations, StoreDonationTest,
                         ::testing::Values(DonationCase{"at the threshold", 40, 3, 40, 100, true, true},
                                           DonationCase{"below the threshold", 40, 3, 39, 100, false, true},
                                           DonationCase{"threshold 0", 0, 3, 40, 100, false, true},
                                           DonationCase{"chance 60, roll 60", 40, 3, 20, 60, false, true},
                                           DonationCase{"chance 60, roll 61", 40, 3, 20, 61, false, false},
                                           DonationCase{"chance 100 from 34", 40, 3, 34, 100, false, true},
                                           DonationCase{"chance 99 at 33", 40, 3, 33, 100, false, false}),
                         [](const auto& info) { return CaseName(info.param.what); });

// The donation is paid before the trader is taken: one that cannot be held
// gets no reputation and no rumour.
TEST_F(StoreServicesTest, ADonationIsPaidEvenWithoutATrader)
{
    WriteRumourDialog(kTempleRumours, {kRumourRef});
    StoreFile().donationDialog = kTempleRumours;
    SetGold(100);
    Open(CVtxScreenStore::PanelDonate);
    Store().m_donationAmount = 50;
    // The registry knows no object of the trader's id for a moment.
    const int32_t traderId = m_game->m_partyIds[0];
    m_game->m_partyIds[0] = 0x7FFF0000;
    crt::srand(SeedForRoll(1));

    Store().Donate();
    m_game->m_partyIds[0] = traderId;

    EXPECT_EQ(Gold(), 50);
    EXPECT_EQ(m_game->m_reputation, 125);
    EXPECT_EQ(AreaLines(CVtxScreenStore::PanelDonate, 0), "");
}

TEST_F(StoreServicesTest, NoDonationBeyondTheGold)
{
    SetGold(30);
    Open(CVtxScreenStore::PanelDonate);
    Store().m_donationAmount = 31;
    EXPECT_FALSE(Store().CanDonate());
    Store().Donate();
    EXPECT_EQ(Gold(), 30);
    Store().m_donationAmount = 30;
    EXPECT_TRUE(Store().CanDonate());
}

} // namespace
