// The store screen's item deals: buying and stealing the selected store
// rows, selling the selected party rows and identifying the selected
// identify rows. Each runs at once on the game tick, inside the screen's
// input handling, and ends by rebuilding the lists it changed.
#include "gamescreens/VtxScreenStore.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CItem.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "resource/DkTlkTbl.h"
#include "script/CScriptAction.h"
#include "charscreens/VtxScreenInventory.h"
#include "screen/VtxScreenInventoryData.h"
#include "gamescreens/VtxScreenStoreAssert.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "ui/controls/TextArea.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace storetransactions {

using inventorydata::Hold;
using inventorydata::MemberHold;

constexpr int16_t kFirstBackpackSlot = CGameSpriteEquipment::SLOT_FIRST_INVENTORY;
constexpr int32_t kBackpackSlots = 20;
// Item instance flag: the item was stolen.
constexpr uint32_t kStolen = 0x4;
// The whole stack moves with an item (the amount's 16 bits all set).
constexpr int16_t kWholeStack = -1;
constexpr DWORD kOkButton = 28641;
enum : DWORD {
    kNotEnoughGoldToBuy = 50081,
    kNotEnoughGoldToIdentify = 50084,
    kStolenItem = 50086,
    kNoRoomForAny = 68052,
    kNoRoomForSome = 68468,
};
// The trader's voice lines by script name: caught stealing, no room.
constexpr int32_t kCaughtLine = 50;
constexpr int32_t kNoRoomLine = 52;
// Triggers of a failed theft: the owner saw it, and was attacked.
constexpr int16_t kTriggerPickPocketFailed = 94;
constexpr int16_t kTriggerAttackedBy = 2;
// The identify panel's text area.
constexpr uint32_t kIdentifyText = 14;

// Where a list starts after a deal that made position a the one to show: a
// shown row keeps the list where it is; no list starts past its last four.
int32_t ScrolledTop(int32_t nPosition, int32_t nTop, int32_t nRows)
{
    if (nPosition >= nTop && nPosition < nTop + CVtxScreenStore::kVisibleRows)
        nPosition = nTop;
    return std::min(nPosition, std::max(0, nRows - CVtxScreenStore::kVisibleRows));
}

// The success chance of a theft in percent. The skill is a signed byte: a
// negative skill counts as none and any skill over 100 as 100, so that the
// chance is never more than the skill above the difficulty.
int32_t StealChance(int8_t nSkill, uint32_t nDifficulty)
{
    const int64_t nClamped = std::clamp<int64_t>(nSkill, 0, 100);
    return static_cast<int32_t>(std::max<int64_t>(0, nClamped - static_cast<int64_t>(nDifficulty)));
}

// The trader's line of a category, spoken fire-and-forget on its own sound
// channel; its text is not shown.
void VoiceTraderLine(CGameSprite* pTrader, int32_t nCategory)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pKelvorDravek == nullptr)
        return;
    const DWORD nLine = pGame->GetStrrefByName(CString(pTrader->GetScriptName()), nCategory);
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(nLine, entry);
    if (!entry.m_sound.GetResRef().IsValid())
        return;
    entry.m_sound.SetFireAndForget(TRUE);
    entry.m_sound.SetChannel(pTrader->GetSoundChannel(), pTrader->m_pArea);
    entry.m_sound.Play(FALSE);
}

// Everything the walk over the store rows collects while buying or
// stealing.
struct RowWalk {
    std::vector<CItem*> dispose;
    int32_t nRoomRows = 0;
    bool bNoRoom = false;
};

} // namespace storetransactions

uint64_t CVtxScreenStore::ReadPartyGold()
{
    using namespace storetransactions;
    CVtxGame* pGame = Game();
    return pGame != nullptr ? static_cast<uint64_t>(std::max<int32_t>(pGame->GetPartyGold(), 0)) : 0;
}

void CVtxScreenStore::WritePartyGold(int64_t nGold)
{
    using namespace storetransactions;
    if (CVtxGame* pGame = Game())
        pGame->SetPartyGold(static_cast<int32_t>(std::clamp<int64_t>(nGold, 0, std::numeric_limits<int32_t>::max())));
}

int32_t CVtxScreenStore::RollD100()
{
    return crt::rand() % 100 + 1;
}

int16_t CVtxScreenStore::FindSlotForItem(CItem* pItem)
{
    using namespace storetransactions;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pItem == nullptr)
        return -1;
    if (pItem->GetMaxStackAmount() > 1) {
        MemberHold trader(GetTraderId(), Hold::Shared);
        if (CGameSprite* pTrader = trader.Get()) {
            const int32_t nAdded = static_cast<uint16_t>(pItem->GetUsageCount(0));
            for (int32_t p = 0; p < kBackpackSlots; ++p) {
                CItem* pStack = pTrader->m_equipment.m_items[kFirstBackpackSlot + p];
                // A stack takes the item only in the same identified state:
                // the add merges no other, it exchanges them.
                if (pStack == nullptr || pStack->m_resRef.IsEmpty() || pStack->m_resRef != pItem->m_resRef ||
                    ((pStack->m_flags ^ pItem->m_flags) & CItem::FlagIdentified) != 0)
                    continue;
                if (static_cast<uint16_t>(pStack->GetUsageCount(0)) + nAdded <= pStack->GetMaxStackAmount())
                    return static_cast<int16_t>(kFirstBackpackSlot + p);
            }
        }
    }
    return pGame->FindEmptyInventorySlot(static_cast<int16_t>(GetSelectedMember()));
}

void CVtxScreenStore::ShowError(DWORD nStrRef)
{
    using namespace storetransactions;
    m_popupPurpose = PopupError;
    m_popupText = nStrRef;
    SetMessageButtonText(0, kOkButton);
    SummonPopup(PanelMessage1);
}

// An add that handed an item back is taken back whole: the trader's item
// (exchanged out of the slot) goes back in, or the units merged onto the
// trader's stack come off it again, and the row's item returns to the
// stock. nCount is the row item's stack count before the add.
void CVtxScreenStore::UndoItemAdd(int16_t nSlot, CItem* pNew, CItem* pBack, int16_t nCount)
{
    using namespace storetransactions;
    CVtxGame* pGame = Game();
    const int16_t nTrader = static_cast<int16_t>(GetSelectedMember());
    DWORD dwReason = 0;
    if (pBack != pNew) {
        // The row's item sits in the slot; exchanging again puts the
        // trader's item back and hands the row's item out (the two did not
        // merge one way, so they do not merge the other way either).
        pGame->AddItemToCharacter(nTrader, pBack, nSlot, dwReason, kWholeStack, 0);
        STORE_ASSERT(pBack == pNew);
    } else {
        const int16_t nMoved = static_cast<int16_t>(nCount - pNew->GetUsageCount(0));
        CItem* pSplit = nullptr;
        if (nMoved > 0 && pGame->AddItemToCharacter(nTrader, pSplit, nSlot, dwReason, nMoved, 0) && pSplit != nullptr)
            pGame->AddDisposableItem(pSplit);
        pNew->SetUsageCount(0, nCount);
    }
    m_pStore->AddItem(pNew);
}

// Buying and stealing alike: a new item filled from row n's stock entry and
// taken from the stock; null when the stock had none left (the item is then
// disposed of).
CItem* CVtxScreenStore::TakeStockItem(int32_t nRow, std::vector<CItem*>& dispose)
{
    CItem* pNew = new CItem;
    m_pStore->GetItem(m_storeList[nRow].m_nIndex, *pNew);
    if (!m_pStore->TakeItem(m_storeList[nRow].m_nIndex)) {
        dispose.push_back(pNew);
        return nullptr;
    }
    return pNew;
}

// Puts a taken stock item into the trader's slot, marked with the flags
// (made while the item is still in hand: after the add it may already wait
// for deletion). TRUE when the trader has it; otherwise it is back in the
// stock, unmarked, and disposed of, and an add that handed something back
// also counts as no room.
BOOL CVtxScreenStore::PutStockItem(CItem* pNew, int16_t nSlot, uint32_t nFlags, std::vector<CItem*>& dispose,
                                   bool& bNoRoom)
{
    using namespace storetransactions;
    pNew->m_flags |= nFlags;
    const int16_t nCount = pNew->GetUsageCount(0);
    CItem* pBack = pNew;
    DWORD dwReason = 0;
    const BOOL bAdded = Game()->AddItemToCharacter(static_cast<int16_t>(GetSelectedMember()), pBack, nSlot, dwReason,
                                                   kWholeStack, 0);
    if (bAdded && pBack == nullptr)
        return TRUE;
    pNew->m_flags &= ~nFlags;
    if (bAdded) {
        UndoItemAdd(nSlot, pNew, pBack, nCount);
        bNoRoom = true;
    } else {
        m_pStore->AddItem(pNew);
    }
    dispose.push_back(pNew);
    return FALSE;
}

void CVtxScreenStore::BuyItems()
{
    using namespace storetransactions;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!CanBuy())
        return;
    CVtxGame* pGame = Game();
    int64_t nGold = static_cast<int64_t>(ReadPartyGold());
    if (m_buyTotal > nGold) {
        ShowError(kNotEnoughGoldToBuy);
        return;
    }
    RowWalk walk;
    CInventoryItemSound firstSound;
    int32_t nFirstRow = -1;
    int32_t nFirstPosition = -1;
    for (int32_t n = 0; n < static_cast<int32_t>(m_storeList.size()); ++n) {
        if (!m_storeList[n].m_bSelected || m_storeList[n].m_nPrice > nGold)
            continue;
        const int16_t nSlot = FindSlotForItem(m_storeList[n].m_pItem);
        if (nSlot < 0) {
            walk.bNoRoom = true;
            continue;
        }
        ++walk.nRoomRows;
        CItem* pNew = TakeStockItem(n, walk.dispose);
        if (pNew == nullptr)
            continue;
        // The sound is read before the add, which may merge the item into a
        // stack and queue it for deletion.
        const CInventoryItemSound sound = CVtxScreenInventory::ReadItemSound(pNew, TRUE);
        bool bUndone = false;
        if (!PutStockItem(pNew, nSlot, 0, walk.dispose, bUndone)) {
            if (bUndone) {
                --walk.nRoomRows;
                walk.bNoRoom = true;
            }
            continue;
        }
        nGold -= m_storeList[n].m_nPrice;
        m_storeList[n].m_bSelected = 0;
        if (nFirstRow == -1) {
            nFirstRow = n;
            nFirstPosition = nSlot - kFirstBackpackSlot;
            firstSound = sound;
        }
    }
    if (walk.bNoRoom)
        ShowError(walk.nRoomRows == 0 ? kNoRoomForAny : kNoRoomForSome);

    WritePartyGold(nGold);
    BuildStoreList(TRUE);
    BuildPartyList();
    UpdateBuyTotal();
    UpdateSellTotal();
    for (CItem* pItem : walk.dispose)
        pGame->AddDisposableItem(pItem);

    SetStoreListTop(ScrolledTop(nFirstRow != -1 ? nFirstRow : m_storeTop, m_storeTop, GetStoreRowCount()));
    SetPartyListTop(ScrolledTop(nFirstRow != -1 ? nFirstPosition : m_partyTop, m_partyTop, GetPartyRowCount()));
    if (nFirstRow != -1) {
        PlayInterfaceSound("INT_13");
        CVtxScreenInventory::PlayItemSound(firstSound, CInventoryItemSound());
    }
    UpdateMainPanel();
}

void CVtxScreenStore::SellItems()
{
    using namespace storetransactions;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!CanSell())
        return;
    CVtxGame* pGame = Game();
    const int16_t nTrader = static_cast<int16_t>(GetSelectedMember());
    int64_t nGold = static_cast<int64_t>(ReadPartyGold());
    std::vector<CItem*> dispose;
    int32_t nFirstEntry = -1;
    int32_t nFirstPosition = -1;
    for (CStoreListEntry& row : m_partyList) {
        if (!row.m_bSelected || row.m_nPrice == 0)
            continue;
        STORE_ASSERT(row.m_nIndex >= 0 && row.m_nIndex < kBackpackSlots);
        const int16_t nSlot = static_cast<int16_t>(kFirstBackpackSlot + row.m_nIndex);
        CItem* pItem = nullptr;
        DWORD dwName = 0;
        CResourceName cIcon;
        CResourceName cResRef;
        int16_t nCount = 0;
        pGame->GetCharacterItemInfo(nTrader, nSlot, pItem, dwName, cIcon, cResRef, nCount);
        if (pItem == nullptr)
            continue;
        if ((pItem->m_flags & kStolen) != 0) {
            ShowError(kStolenItem);
            break;
        }
        CItem* pOut = nullptr;
        DWORD dwReason = 0;
        if (!pGame->AddItemToCharacter(nTrader, pOut, nSlot, dwReason, kWholeStack, 0) || pOut == nullptr)
            continue;
        const int32_t nEntry = m_pStore->AddItem(pOut);
        nGold += row.m_nPrice;
        row.m_bSelected = 0;
        dispose.push_back(pOut);
        if (nFirstEntry == -1) {
            nFirstEntry = nEntry;
            nFirstPosition = row.m_nIndex;
        }
    }

    WritePartyGold(nGold);
    BuildStoreList(FALSE);
    BuildPartyList();
    UpdateBuyTotal();
    UpdateSellTotal();
    for (CItem* pItem : dispose)
        pGame->AddDisposableItem(pItem);
    if (nFirstEntry != -1) {
        SetStoreListTop(ScrolledTop(nFirstEntry, m_storeTop, GetStoreRowCount()));
        SetPartyListTop(ScrolledTop(nFirstPosition, m_partyTop, GetPartyRowCount()));
        PlayInterfaceSound("INT_13");
    }
    UpdateMainPanel();
}

void CVtxScreenStore::IdentifyItems()
{
    using namespace storetransactions;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (!CanIdentify())
        return;
    int64_t nGold = static_cast<int64_t>(ReadPartyGold());
    if (m_identifyTotal > nGold) {
        ShowError(kNotEnoughGoldToIdentify);
        return;
    }
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelIdentify);
    STORE_ASSERT(pPanel != nullptr);
    auto* pText = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kIdentifyText)) : nullptr;
    STORE_ASSERT(pText != nullptr);
    if (pText == nullptr)
        return;
    for (CStoreListEntry& row : m_identifyList) {
        if (!row.m_bSelected || row.m_nPrice > nGold || row.m_pItem == nullptr)
            continue;
        row.m_pItem->m_flags |= CItem::FlagIdentified;
        nGold -= row.m_nPrice;
        row.m_bSelected = 0;
        DisplayText(pText, "%s", static_cast<LPCSTR>(FetchString(row.m_pItem->GetDescription())));
        DisplayText(pText, "%s", "");
    }
    PlayInterfaceSound("IDENT03");
    WritePartyGold(nGold);
    BuildIdentifyList();
    SetIdentifyListTop(0);
    UpdateIdentifyTotal();
    UpdateMainPanel();
}

void CVtxScreenStore::StealItems()
{
    using namespace storetransactions;
    if (!CanSteal())
        return;
    CVtxGame* pGame = Game();
    int32_t nChance = 0;
    {
        MemberHold trader(GetTraderId(), Hold::Shared);
        if (trader.Get() == nullptr)
            return;
        nChance = StealChance(trader.Get()->GetDerivedStats().m_pickPockets, m_pStore->GetStealDifficulty());
    }
    RowWalk walk;
    bool bCaught = false;
    bool bStolen = false;
    for (int32_t n = 0; n < static_cast<int32_t>(m_storeList.size()); ++n) {
        if (!m_storeList[n].m_bSelected)
            continue;
        if (RollD100() > nChance) {
            bCaught = true;
            break;
        }
        const int16_t nSlot = FindSlotForItem(m_storeList[n].m_pItem);
        if (nSlot < 0) {
            walk.bNoRoom = true;
            continue;
        }
        CItem* pNew = TakeStockItem(n, walk.dispose);
        if (pNew == nullptr || !PutStockItem(pNew, nSlot, kStolen, walk.dispose, walk.bNoRoom))
            continue;
        bStolen = true;
        m_storeList[n].m_bSelected = 0;
    }
    if (bCaught)
        CatchThief();
    else
        FinishTheft(bStolen, walk.bNoRoom);
    for (CItem* pItem : walk.dispose)
        pGame->AddDisposableItem(pItem);
}

// The owner saw the theft: the trader says its line, the owner learns who
// tried it and was attacked by whom, and the store ends at once.
void CVtxScreenStore::CatchThief()
{
    using namespace storetransactions;
    const int32_t nOwnerId = m_storeOwner.m_instanceId;
    const int32_t nTraderId = GetTraderId();
    {
        MemberHold trader(nTraderId, Hold::Shared);
        if (CGameSprite* pTrader = trader.Get()) {
            VoiceTraderLine(pTrader, kCaughtLine);
            const CAIObjectType& thief = pTrader->GetAIType();
            CMessageQueue& queue = g_pKelvorDravek->m_cMessageQueue;
            queue.AddMessage(
                new CMessageAddTrigger(CScriptTrigger(kTriggerPickPocketFailed, thief, 0), nOwnerId, nOwnerId), 0);
            queue.AddMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerAttackedBy, thief, 0), nTraderId, nOwnerId),
                             0);
        }
    }
    CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld;
    SelectScreen(pWorld);
    pWorld->EndStore();
}

void CVtxScreenStore::FinishTheft(bool bStolen, bool bNoRoom)
{
    using namespace storetransactions;
    if (bStolen)
        PlayInterfaceSound("SPE_01A");
    if (bNoRoom) {
        MemberHold trader(GetTraderId(), Hold::Shared);
        if (CGameSprite* pTrader = trader.Get())
            VoiceTraderLine(pTrader, kNoRoomLine);
    }
    BuildPartyList();
    BuildStoreList(FALSE);
    SetPartyListTop(0);
    SetStoreListTop(0);
    UpdateMainPanel();
}

BOOL CVtxScreenStore::CanSell()
{
    const auto selected = [](const CStoreListEntry& row) { return row.m_bSelected != 0; };
    return m_pStore != nullptr && (m_pStore->GetStoreFlags() & CStore::FlagCanSell) != 0 && IsStoreHolder() &&
           std::any_of(m_partyList.begin(), m_partyList.end(), selected);
}

BOOL CVtxScreenStore::CanIdentify()
{
    return std::any_of(m_identifyList.begin(), m_identifyList.end(),
                       [](const CStoreListEntry& row) { return row.m_bSelected != 0; });
}

BOOL CVtxScreenStore::CanSteal()
{
    return CanTraderSteal() && CanTrade(GetSelectedMember()) && IsStoreHolder() &&
           std::any_of(m_storeList.begin(), m_storeList.end(),
                       [](const CStoreListEntry& row) { return row.m_bSelected != 0; });
}
