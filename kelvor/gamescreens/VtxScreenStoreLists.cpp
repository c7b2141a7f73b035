// The store screen's four row lists: the trader's items the store may buy
// (party list) or identify (identify list), the store's stock (store list)
// and the healing it sells (healing list); their selections, first rows and
// totals. The rows are read by the function panels and the row buttons
// (the buttons draw on the main thread, under m_listLock).
#include "gamescreens/VtxScreenStore.h"

#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "screen/VtxScreenInventoryData.h"
#include "gamescreens/VtxScreenStoreAssert.h"
#include "script/CCompiledScript.h"
#include "script/CScriptCompiler.h"

#include <algorithm>
#include <memory>

namespace storelists {

// The healing spell priced by the trader's level rather than by the store.
constexpr const char* kRaiseDeadSpell = "SPPR502";

// Classes that may steal: thief, bard, fighter-thief, fighter-mage-thief,
// mage-thief and cleric-thief.
constexpr uint8_t kStealingClasses[] = {4, 5, 9, 10, 13, 15};

constexpr int32_t kBackpackSlots = CGameSpriteEquipment::SLOT_LAST_INVENTORY -
                                   CGameSpriteEquipment::SLOT_FIRST_INVENTORY + 1;

CStoreListEntry RowOf(const std::vector<CStoreListEntry>& list, int32_t n)
{
    if (n < 0 || n >= static_cast<int32_t>(list.size()))
        return CStoreListEntry{};
    return list[static_cast<size_t>(n)];
}

void SetRowSelected(std::vector<CStoreListEntry>& list, int32_t n, BOOL bSelected)
{
    if (n >= 0 && n < static_cast<int32_t>(list.size()))
        list[static_cast<size_t>(n)].m_bSelected = bSelected ? 1 : 0;
}

void SetAllSelected(std::vector<CStoreListEntry>& list, BOOL bSelected)
{
    for (CStoreListEntry& row : list)
        row.m_bSelected = bSelected ? 1 : 0;
}

// The sum of the selected rows' prices, taken in 64 bits and held in the
// 32-bit total: the largest total when it does not fit.
uint32_t SelectedTotal(const std::vector<CStoreListEntry>& list)
{
    uint64_t nTotal = 0;
    for (const CStoreListEntry& row : list)
        if (row.m_bSelected)
            nTotal += row.m_nPrice;
    return static_cast<uint32_t>(std::min<uint64_t>(nTotal, UINT32_MAX));
}

void SetListTop(int32_t& nTop, int32_t n, int32_t nCount)
{
    STORE_ASSERT(n >= 0 && n <= nCount);
    nTop = n;
}

// The selected rows of a list, which is emptied.
std::vector<CStoreListEntry> TakeSelectedRows(std::vector<CStoreListEntry>& list)
{
    std::vector<CStoreListEntry> selected;
    for (const CStoreListEntry& row : list)
        if (row.m_bSelected)
            selected.push_back(row);
    list.clear();
    return selected;
}

// Queues a store row's item for deletion at the start of the next Render,
// since a row button may be drawing it now.
void DisposeRowItem(CStoreListEntry& row)
{
    if (row.m_pItem == nullptr)
        return;
    if (CVtxGame* pGame = Game())
        pGame->AddDisposableItem(row.m_pItem);
    else
        delete row.m_pItem;
    row.m_pItem = nullptr;
}

// Whether a set-aside row keeps a new row selected: party and identify rows
// by the very same item object; store rows by an item of the same name
// (without regard to case) and ability-0 count; healing rows by spell name.
int32_t KeptByObject(const std::vector<CStoreListEntry>& kept, CItem* pItem)
{
    return std::any_of(kept.begin(), kept.end(), [&](const CStoreListEntry& k) { return k.m_pItem == pItem; }) ? 1 : 0;
}

int32_t KeptByStoreItem(const std::vector<CStoreListEntry>& kept, CItem* pItem)
{
    const CString sName = pItem->m_resRef.GetString();
    return std::any_of(kept.begin(), kept.end(),
                       [&](const CStoreListEntry& k) {
                           return k.m_pItem != nullptr && k.m_pItem->m_resRef.GetString().CompareNoCase(sName) == 0 &&
                                  k.m_pItem->GetUsageCount(0) == pItem->GetUsageCount(0);
                       })
               ? 1
               : 0;
}

int32_t KeptBySpell(const std::vector<CStoreListEntry>& kept, const CResourceName& spell)
{
    const CString sName = spell.GetString();
    return std::any_of(kept.begin(), kept.end(),
                       [&](const CStoreListEntry& k) { return k.m_resRef.GetString().CompareNoCase(sName) == 0; })
               ? 1
               : 0;
}

// How a stock entry is offered: without a condition, with one that holds,
// or not at all.
enum class Offer { Plain, Conditional, Dropped };

// Whether the stock entry's condition text holds for the trader. The
// compiler is made on the first condition. An empty text is no condition;
// a text the compiler closes itself gives no condition and fails.
Offer EvaluateCondition(DWORD nCondition, CGameSprite& trader, std::unique_ptr<CScriptCompiler>& pCompiler)
{
    if (nCondition == 0xFFFFFFFF)
        return Offer::Plain;
    const CString sText = CGameScreen::FetchString(nCondition);
    if (sText.IsEmpty())
        return Offer::Plain;
    if (pCompiler == nullptr)
        pCompiler = std::make_unique<CScriptCompiler>();
    CScriptCondition* pCondition = pCompiler->CompileConditionText(sText);
    // Evaluated with no pending triggers, so event triggers never hold.
    const CScriptTriggerList noTriggers;
    if (pCondition == nullptr || !pCondition->Evaluate(noTriggers, &trader))
        return Offer::Dropped;
    return Offer::Conditional;
}

// Rebuilds a party or identify list: one row per filled backpack slot of
// the trader, in slot order, priced by fill; a row stays selected only for
// the very same item object. False (the list untouched) when the trader
// cannot be read.
template <class Fill>
bool BuildBackpackRows(int32_t nTraderId, std::vector<CStoreListEntry>& list, Fill&& fill)
{
    return inventorydata::WithMemberShared(nTraderId, [&](CGameSprite& trader) {
        const std::vector<CStoreListEntry> kept = TakeSelectedRows(list);
        for (int32_t p = 0; p < kBackpackSlots; ++p) {
            CStoreListEntry row;
            row.m_pItem = trader.m_equipment.m_items[CGameSpriteEquipment::SLOT_FIRST_INVENTORY + p];
            if (row.m_pItem == nullptr)
                continue;
            row.m_nIndex = p;
            fill(row);
            row.m_bSelected = KeptByObject(kept, row.m_pItem);
            list.push_back(row);
        }
    });
}

} // namespace storelists

void CVtxScreenStore::BuildPartyList()
{
    CSingleLock lock(&m_listLock, TRUE);
    const bool bRead = storelists::BuildBackpackRows(GetTraderId(), m_partyList, [&](CStoreListEntry& row) {
        row.m_nPrice = m_pStore->GetSellPrice(row.m_pItem);
        row.m_bAvailable = m_pStore->WillBuyItem(row.m_pItem) && row.m_nPrice != 0 ? 1 : 0;
    });
    STORE_ASSERT(bRead, "BuildPartyList: the trader cannot be read");
}

void CVtxScreenStore::BuildStoreList(BOOL bPrune)
{
    CSingleLock lock(&m_listLock, TRUE);
    CVtxGame* pGame = Game();
    STORE_ASSERT(pGame != nullptr);
    if (pGame == nullptr || m_pStore == nullptr)
        return;
    if (bPrune)
        m_pStore->RemoveSoldOutItems();

    std::vector<CStoreListEntry> kept;
    for (CStoreListEntry& row : m_storeList) {
        if (row.m_bSelected)
            kept.push_back(row);
        else
            storelists::DisposeRowItem(row);
    }
    m_storeList.clear();

    std::unique_ptr<CScriptCompiler> pCompiler;
    std::vector<CStoreListEntry> plain;
    const uint16_t nReputation = static_cast<uint16_t>(pGame->m_reputation / 10);
    inventorydata::WithMemberShared(GetTraderId(), [&](CGameSprite& trader) {
        for (int32_t i = 0; i < m_pStore->GetSaleCount(); ++i) {
            auto pItem = std::make_unique<CItem>();
            DWORD nCondition = 0xFFFFFFFF;
            if (!m_pStore->GetItem(i, *pItem, &nCondition))
                continue;
            const storelists::Offer offer = storelists::EvaluateCondition(nCondition, trader, pCompiler);
            if (offer == storelists::Offer::Dropped)
                continue;
            CStoreListEntry row;
            row.m_nIndex = i;
            row.m_bAvailable = 1;
            row.m_nPrice = m_pStore->GetBuyPrice(pItem.get(), m_traderCharisma, nReputation);
            row.m_bSelected = storelists::KeptByStoreItem(kept, pItem.get());
            row.m_pItem = pItem.release();
            (offer == storelists::Offer::Conditional ? m_storeList : plain).push_back(row);
        }
    });
    // The conditional entries first, then the plain ones, each in stock order.
    m_storeList.insert(m_storeList.end(), plain.begin(), plain.end());
    for (CStoreListEntry& row : kept)
        storelists::DisposeRowItem(row);
}

// The rows follow the store's healing entries; "SPPR502" costs what the
// trader's level asks when the trader can be read. Rows stay selected by
// spell name.
void CVtxScreenStore::BuildHealingList()
{
    CSingleLock lock(&m_listLock, TRUE);
    const std::vector<CStoreListEntry> kept = storelists::TakeSelectedRows(m_healingList);
    if (m_pStore == nullptr)
        return;
    for (int32_t i = 0; i < static_cast<int32_t>(m_pStore->GetSpellCount()); ++i) {
        CStoreListEntry row;
        if (!m_pStore->GetSpell(i, row.m_resRef, row.m_nPrice))
            continue;
        row.m_nIndex = i;
        row.m_bAvailable = 1;
        CVtxGame* pGame = Game();
        if (row.m_resRef == storelists::kRaiseDeadSpell && pGame != nullptr) {
            inventorydata::WithMemberShared(GetTraderId(), [&](CGameSprite& trader) {
                row.m_nPrice = static_cast<uint32_t>(
                    pGame->m_ruleTables.GetRaiseDeadCost(trader.GetAIType(), trader.GetDerivedStats()));
            });
        }
        row.m_bSelected = storelists::KeptBySpell(kept, row.m_resRef);
        m_healingList.push_back(row);
    }
}

// Priced by the store's identify price, available for what the store can
// identify.
void CVtxScreenStore::BuildIdentifyList()
{
    CSingleLock lock(&m_listLock, TRUE);
    const bool bRead = storelists::BuildBackpackRows(GetTraderId(), m_identifyList, [&](CStoreListEntry& row) {
        row.m_nPrice = m_pStore->GetIdentifyPrice();
        row.m_bAvailable = m_pStore->CanIdentifyItem(row.m_pItem) ? 1 : 0;
    });
    STORE_ASSERT(bRead, "BuildIdentifyList: the trader cannot be read");
}

void CVtxScreenStore::FreePartyList()
{
    CSingleLock lock(&m_listLock, TRUE);
    m_partyList.clear();
}

void CVtxScreenStore::FreeStoreList(BOOL bDestroyNow)
{
    CSingleLock lock(&m_listLock, TRUE);
    for (CStoreListEntry& row : m_storeList) {
        if (bDestroyNow) {
            delete row.m_pItem;
            row.m_pItem = nullptr;
        } else {
            storelists::DisposeRowItem(row);
        }
    }
    m_storeList.clear();
}

void CVtxScreenStore::FreeHealingList()
{
    CSingleLock lock(&m_listLock, TRUE);
    m_healingList.clear();
}

void CVtxScreenStore::FreeIdentifyList()
{
    CSingleLock lock(&m_listLock, TRUE);
    m_identifyList.clear();
}

CStoreListEntry CVtxScreenStore::GetPartyRow(int32_t n)
{
    return storelists::RowOf(m_partyList, n);
}

CStoreListEntry CVtxScreenStore::GetStoreRow(int32_t n)
{
    return storelists::RowOf(m_storeList, n);
}

CStoreListEntry CVtxScreenStore::GetHealingRow(int32_t n)
{
    return storelists::RowOf(m_healingList, n);
}

CStoreListEntry CVtxScreenStore::GetIdentifyRow(int32_t n)
{
    return storelists::RowOf(m_identifyList, n);
}

void CVtxScreenStore::SetPartyRowSelected(int32_t n, BOOL bSelected)
{
    storelists::SetRowSelected(m_partyList, n, bSelected);
}

void CVtxScreenStore::SetStoreRowSelected(int32_t n, BOOL bSelected)
{
    storelists::SetRowSelected(m_storeList, n, bSelected);
}

void CVtxScreenStore::SetHealingRowSelected(int32_t n, BOOL bSelected)
{
    storelists::SetRowSelected(m_healingList, n, bSelected);
}

void CVtxScreenStore::SetIdentifyRowSelected(int32_t n, BOOL bSelected)
{
    storelists::SetRowSelected(m_identifyList, n, bSelected);
}

void CVtxScreenStore::SelectAllPartyRows(BOOL bSelected)
{
    storelists::SetAllSelected(m_partyList, bSelected);
}

void CVtxScreenStore::SelectAllStoreRows(BOOL bSelected)
{
    storelists::SetAllSelected(m_storeList, bSelected);
}

void CVtxScreenStore::SelectAllHealingRows(BOOL bSelected)
{
    storelists::SetAllSelected(m_healingList, bSelected);
}

void CVtxScreenStore::SelectAllIdentifyRows(BOOL bSelected)
{
    storelists::SetAllSelected(m_identifyList, bSelected);
}

void CVtxScreenStore::SetPartyListTop(int32_t n)
{
    storelists::SetListTop(m_partyTop, n, GetPartyRowCount());
}

void CVtxScreenStore::SetStoreListTop(int32_t n)
{
    storelists::SetListTop(m_storeTop, n, GetStoreRowCount());
}

void CVtxScreenStore::SetHealingListTop(int32_t n)
{
    storelists::SetListTop(m_healingTop, n, GetHealingRowCount());
}

void CVtxScreenStore::SetIdentifyListTop(int32_t n)
{
    storelists::SetListTop(m_identifyTop, n, GetIdentifyRowCount());
}

void CVtxScreenStore::SetDrinkListTop(int32_t n)
{
    storelists::SetListTop(m_drinkTop, n, GetDrinkCount());
}

void CVtxScreenStore::UpdateSellTotal()
{
    m_sellTotal = storelists::SelectedTotal(m_partyList);
}

void CVtxScreenStore::UpdateBuyTotal()
{
    m_buyTotal = storelists::SelectedTotal(m_storeList);
}

void CVtxScreenStore::UpdateHealingTotal()
{
    m_healingTotal = storelists::SelectedTotal(m_healingList);
}

void CVtxScreenStore::UpdateIdentifyTotal()
{
    m_identifyTotal = storelists::SelectedTotal(m_identifyList);
}

BOOL CVtxScreenStore::CanBuy()
{
    if (m_pStore == nullptr || (m_pStore->GetStoreFlags() & CStore::FlagCanBuy) == 0 || !IsStoreHolder())
        return FALSE;
    return std::any_of(m_storeList.begin(), m_storeList.end(),
                       [](const CStoreListEntry& row) { return row.m_bSelected != 0; });
}

BOOL CVtxScreenStore::CanTraderSteal()
{
    BOOL bThief = FALSE;
    inventorydata::WithMemberShared(GetTraderId(), [&](CGameSprite& trader) {
        const uint8_t nClass = trader.GetAIType().GetClass();
        bThief = std::find(std::begin(storelists::kStealingClasses), std::end(storelists::kStealingClasses), nClass) !=
                 std::end(storelists::kStealingClasses);
    });
    return bThief;
}

int32_t CVtxScreenStore::GetPartyRowCount()
{
    return static_cast<int32_t>(m_partyList.size());
}

int32_t CVtxScreenStore::GetStoreRowCount()
{
    return static_cast<int32_t>(m_storeList.size());
}

int32_t CVtxScreenStore::GetHealingRowCount()
{
    return static_cast<int32_t>(m_healingList.size());
}

int32_t CVtxScreenStore::GetIdentifyRowCount()
{
    return static_cast<int32_t>(m_identifyList.size());
}

int32_t CVtxScreenStore::GetDrinkCount()
{
    return m_pStore != nullptr ? static_cast<int32_t>(m_pStore->GetDrinkCount()) : 0;
}
