// The store screen's services: healing spells the temple casts on the
// trader, a room for the party to rest in, drinks (with the tavern's
// rumours) and donations (with the temple's rumours and the reputation they
// may earn). Each runs at once on the game tick, inside the screen's input
// handling, and ends by refreshing the function panel.
#include "gamescreens/VtxScreenStore.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CGameDialog.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "resource/DkTlkTbl.h"
#include "script/CScriptAction.h"
#include "screen/VtxScreenInventoryData.h"
#include "gamescreens/VtxScreenStoreAssert.h"
#include "ui/DkUI.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <vector>

namespace storeservices {

using inventorydata::Hold;
using inventorydata::MemberHold;

constexpr DWORD kOkButton = 28641;
enum : DWORD {
    kNotEnoughGoldForHealing = 50082,
    kNotEnoughGoldForDrink = 50083,
    kNotEnoughGoldForRoom = 50085,
    kTooDrunk = 38275,
    kRestQuestion = 4241,
    kRestYes = 4242,
    kRestNo = 4196,
    kRested = 45375,
};
// The action that applies a spell resource to its target at once.
constexpr int16_t kApplySpellAction = 160;
// A night's rest in hours: 36000 ticks.
constexpr int32_t kRestHours = 36000 / 5 / 60 / 15;
// Text areas: the rooms panel's, the drinks panel's (on the current function
// panel) and the donation panel's; the donation panel's animation.
constexpr uint32_t kRoomsText = 9;
constexpr uint32_t kDrinksText = 15;
constexpr uint32_t kDonateText = 0;
constexpr uint32_t kDonateAnimation = 8;
// "Reputati": the donation that earns reputation, by reputation row.
constexpr int32_t kDonationColumn = 8;
constexpr int32_t kDonationReputationEvent = 4;
// The item resource flag that makes "SPPR307" worth casting.
constexpr uint32_t kCurableItemFlag = 0x10;
constexpr uint32_t kNoString = 0xFFFFFFFF;

CUIControlTextArea* TextArea(CUILayoutPanel* pPanel, uint32_t nControl)
{
    STORE_ASSERT(pPanel != nullptr);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nControl)) : nullptr;
    STORE_ASSERT(pArea != nullptr);
    return pArea;
}

// The hit points a night in a room of the type heals: 10 a type.
int32_t RoomHealing(int32_t nRoom)
{
    STORE_ASSERT(nRoom >= 1 && nRoom <= 4);
    return nRoom >= 1 && nRoom <= 4 ? 10 * nRoom : 0;
}

// Intoxication after a drink: the byte stays within 0..255 however large
// the table's increment.
uint8_t AddIntoxication(uint8_t nNow, int32_t nIncrement)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(int64_t{nNow} + nIncrement, 0, 255));
}

// A rumour of the dialogue for the held trader into the text area, the
// next one of its kind (the first one of a store is random), then an empty
// line.
void TellRumour(CVtxScreenStore& screen, const CResourceName& cDialog, CGameSprite* pTrader, int32_t& nState,
                CUIControlTextArea* pText)
{
    CGameDialog dialog;
    dialog.Clear();
    CTalkEntry rumour;
    dialog.PickStateText(cDialog, pTrader, nState, rumour);
    dialog.Clear();
    if (pText == nullptr)
        return;
    screen.DisplayText(pText, "%s", static_cast<LPCSTR>(rumour.m_text));
    screen.DisplayText(pText, "%s", "");
}

} // namespace storeservices

BOOL CVtxScreenStore::IsHealingUseful(int32_t nIndex, const CResourceName& spell)
{
    using namespace storeservices;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    MemberHold member(pGame->GetCharacterId(static_cast<int16_t>(nIndex)), Hold::Shared);
    CGameSprite* pMember = member.Get();
    if (pMember == nullptr)
        return FALSE;
    const CComputedStats& stats = pMember->GetDerivedStats();
    const int32_t nMissing = int32_t{stats.m_maxHitPoints} - pMember->GetBaseHitPoints();
    const bool bDead = (stats.m_stateFlags & CComputedStats::STATE_DEAD) != 0;
    if (spell == "SPPR102")
        return !bDead && nMissing >= 1;
    if (spell == "SPPR401")
        return !bDead && nMissing >= 9;
    if (spell == "SPPR502")
        return bDead;
    if (spell == "SPPR307") {
        if (bDead)
            return FALSE;
        for (CItem* pItem : pMember->m_equipment.m_items)
            if (pItem != nullptr && (pItem->GetItemFlags() & kCurableItemFlag) != 0)
                return TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CVtxScreenStore::CanBuyHealing()
{
    return std::any_of(m_healingList.begin(), m_healingList.end(),
                       [](const CStoreListEntry& row) { return row.m_bSelected != 0; }) &&
           CanTrade(GetSelectedMember());
}

void CVtxScreenStore::BuyHealing()
{
    using namespace storeservices;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!CanBuyHealing())
        return;
    CVtxGame* pGame = Game();
    int64_t nGold = static_cast<int64_t>(ReadPartyGold());
    if (m_healingTotal > nGold) {
        ShowError(kNotEnoughGoldForHealing);
        return;
    }
    const int32_t nOwnerId = m_storeOwner.m_instanceId;
    const int32_t nTraderId = GetTraderId();
    {
        MemberHold owner(nOwnerId, Hold::Exclusive);
        if (!owner.IsHeld())
            return;
        MemberHold trader(nTraderId, Hold::Exclusive);
        CGameSprite* pTrader = trader.Get();
        if (pTrader == nullptr)
            return;
        std::vector<CScriptAction> casts;
        for (CStoreListEntry& row : m_healingList) {
            if (!row.m_bSelected || row.m_nPrice > nGold)
                continue;
            nGold -= row.m_nPrice;
            row.m_bSelected = 0;
            // The trader is the target of its own copy of the spell.
            casts.emplace_back(kApplySpellAction, pTrader->GetAIType(), row.m_resRef.GetString());
            const CString sSound = pGame->m_ruleTables.GetSpellSoundEffect(row.m_resRef);
            if (!sSound.IsEmpty())
                PlayInterfaceSound(sSound);
        }
        for (const CScriptAction& cast : casts)
            g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageInsertAction(cast, nOwnerId, nTraderId), 0);
        pTrader->m_effectsDirty = TRUE;
        pTrader->ProcessStateChanges();
    }
    WritePartyGold(nGold);
    BuildHealingList();
    SetHealingListTop(0);
    UpdateHealingTotal();
    UpdateMainPanel();
}

uint32_t CVtxScreenStore::GetRoomPrice()
{
    if (m_selectedRoom == 0)
        return 0;
    STORE_ASSERT(m_selectedRoom >= 1 && m_selectedRoom <= 4);
    if (m_selectedRoom < 1 || m_selectedRoom > 4)
        return 0;
    return m_pStore->GetRoomPrice(m_selectedRoom);
}

BOOL CVtxScreenStore::CanRentRoom()
{
    return IsStoreHolder() && m_selectedRoom != 0;
}

void CVtxScreenStore::RentRoom()
{
    using namespace storeservices;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!CanRentRoom())
        return;
    if (ReadPartyGold() < GetRoomPrice()) {
        ShowError(kNotEnoughGoldForRoom);
        return;
    }
    DWORD dwReason = kNoString;
    if (Game()->CanRest(dwReason, 1)) {
        m_popupPurpose = PopupRestQuestion;
        m_popupText = kRestQuestion;
        SetMessageButtonText(0, kRestYes);
        SetMessageButtonText(1, kRestNo);
        SummonPopup(PanelMessage2);
    } else {
        m_popupPurpose = PopupRestRefused;
        m_popupText = dwReason;
        SetMessageButtonText(0, kOkButton);
        SummonPopup(PanelMessage1);
    }
}

// The answer yes to the rest question: the room is paid for, the panel says
// how long the party slept and what it healed, and the party rests. The
// room choice is spent either way.
void CVtxScreenStore::RestInRoom()
{
    using namespace storeservices;
    const uint64_t nGold = ReadPartyGold();
    const uint32_t nPrice = GetRoomPrice();
    const int32_t nRoom = m_selectedRoom;
    m_selectedRoom = 0;
    if (nGold < nPrice)
        return;
    WritePartyGold(static_cast<int64_t>(nGold - nPrice));
    const int32_t nHealing = RoomHealing(nRoom);
    CString sNumber;
    sNumber.Format("%d", kRestHours);
    g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("HOUR", sNumber);
    sNumber.Format("%d", nHealing);
    g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("HP", sNumber);
    if (CUIControlTextArea* pText = TextArea(m_manager.GetPanel(PanelRooms), kRoomsText)) {
        pText->RemoveAll();
        DisplayText(pText, "%s", static_cast<LPCSTR>(FetchString(kRested)));
    }
    Game()->RestParty(255, nHealing, 1);
}

void CVtxScreenStore::BuyDrink(int32_t nRow)
{
    using namespace storeservices;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DWORD dwName = kNoString;
    uint32_t nPrice = 0;
    uint32_t nRumourChance = 0;
    if (!CanTrade(GetSelectedMember()) || !IsStoreHolder() ||
        !m_pStore->GetDrink(m_drinkTop + nRow, dwName, nPrice, nRumourChance))
        return;
    const uint64_t nGold = ReadPartyGold();
    if (nPrice > nGold) {
        ShowError(kNotEnoughGoldForDrink);
        return;
    }
    PlayInterfaceSound("ITE_02");
    {
        MemberHold trader(GetTraderId(), Hold::Exclusive);
        CGameSprite* pTrader = trader.Get();
        if (pTrader == nullptr)
            return;
        int32_t nIncrement = 0;
        int32_t nRecovery = 0;
        int32_t nMaximum = 0;
        Game()->m_ruleTables.GetIntoxicationValues(pTrader->GetDerivedStats().m_constitution, nIncrement, nRecovery,
                                                   nMaximum);
        CUIControlTextArea* pText = TextArea(GetFunctionPanelObject(), kDrinksText);
        uint8_t& nIntoxication =
            pTrader->m_baseStats[CGameSprite::OFS_INTOXICATION - CGameSprite::BASE_STATS_OFFSET];
        if (nIntoxication < nMaximum) {
            nIntoxication = AddIntoxication(nIntoxication, nIncrement);
            pTrader->m_effectsDirty = TRUE;
            pTrader->ProcessStateChanges();
            if (static_cast<uint32_t>(RollD100()) <= nRumourChance)
                TellRumour(*this, m_pStore->GetDrinkDialog(), pTrader, m_tavernRumourState, pText);
            WritePartyGold(static_cast<int64_t>(nGold - nPrice));
        } else if (pText != nullptr) {
            DisplayText(pText, "%s", static_cast<LPCSTR>(FetchString(kTooDrunk)));
            DisplayText(pText, "%s", "");
        }
    }
    UpdateMainPanel();
}

BOOL CVtxScreenStore::CanDonate()
{
    return IsStoreHolder() && m_donationAmount != 0 && ReadPartyGold() >= m_donationAmount;
}

void CVtxScreenStore::Donate()
{
    using namespace storeservices;
    if (!CanDonate())
        return;
    CVtxGame* pGame = Game();
    const uint32_t nAmount = m_donationAmount;
    WritePartyGold(static_cast<int64_t>(ReadPartyGold()) - nAmount);
    UpdateMainPanel();
    PlayInterfaceSound("INT_13");
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelDonate);
    STORE_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    if (auto* pAnimation = dynamic_cast<CUIControlAnimatedButton*>(pPanel->GetControl(kDonateAnimation)))
        pAnimation->StartAnimation();

    MemberHold trader(GetTraderId(), Hold::Exclusive);
    CGameSprite* pTrader = trader.Get();
    if (pTrader == nullptr)
        return;
    CUIControlTextArea* pText = TextArea(pPanel, kDonateText);
    if (pText == nullptr)
        return;
    int32_t nThreshold = 0;
    const CString sThreshold = pGame->m_ruleTables.Reputati.GetAt(kDonationColumn, pGame->m_reputation / 10 - 1);
    std::sscanf(static_cast<LPCSTR>(sThreshold), "%d", &nThreshold);
    DisplayText(pText, "%s", static_cast<LPCSTR>(FetchString(kNoString)));
    if (nThreshold != 0 && int64_t{nAmount} >= nThreshold)
        pGame->ChangeReputationByEvent(kDonationReputationEvent);
    DisplayText(pText, "%s", "");
    const int32_t nChance =
        pGame->m_ruleTables.GetDonationFactor(static_cast<int32_t>(std::min<uint32_t>(nAmount, INT32_MAX)));
    if (static_cast<uint8_t>(RollD100()) <= nChance)
        TellRumour(*this, m_pStore->GetDonationDialog(), pTrader, m_templeRumourState, pText);
}
