// The store: load and write of the store resource, prices, the stock with
// its restocking, and the drinks and spells.
#include "game/CStore.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "screen/CGameScreen.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps a store as its own copies of the resource's records: Load checks the block table and fills
// the sale list and three arrays, and BuildImage lays them out again for Marshal. The stock
// methods work on the sale list, where an entry's position is the index that GetItem, TakeItem and
// AddItem share, so removing entries shifts later indexes. Prices run from the item's value
// through a percentage rate to ScalePrice, and the rate for a held item depends on the stock in
// that list. Sold-out entries stay until RemoveSoldOutItems is called, and stock is refilled only
// when Restock is called.
constexpr char kSignature[] = "STORV1.1";

// The one store that buys a single item, whatever its bought types, and
// that item.
constexpr const char* kSingleItemStore = "VORMELT";
constexpr const char* kSingleItemBought = "TAIL";

// Item types the store pays the full buy markup for, however many it holds.
constexpr uint16_t kFullRateTypes[] = {34, 10, 1};

// The lowest rate in percent the store pays for an item it holds.
constexpr uint32_t kLowestHeldRate = 20;

// Restock intervals are in hours and the game clock in ticks, so an interval of 24 is 108000
// ticks.
constexpr uint32_t kTicksPerHour = 4500;

// A 64-bit amount held in a 32-bit price field: the largest price when it
// does not fit.
uint32_t ClampToField(uint64_t nAmount)
{
    return static_cast<uint32_t>(std::min<uint64_t>(nAmount, UINT32_MAX));
}

// value x percent / 100, at least 1; the product is taken in 64 bits, so
// that a large value or markup gives the largest price instead of wrapping.
uint32_t ScalePrice(uint64_t nValue, uint32_t nPercent)
{
    // Dividing the limit first tells whether the product would wrap, without forming it. The test
    // for 0 keeps the division valid.
    if (nPercent != 0 && nValue > UINT64_MAX / nPercent)
        return UINT32_MAX;
    // The fraction is dropped: 150 at 33 percent gives 49. A value of 1 at 20 percent gives 0,
    // which the next line raises to 1.
    const uint32_t nPrice = ClampToField(nValue * nPercent / 100);
    return nPrice == 0 ? 1 : nPrice;
}

// Whether [nOffset, nOffset + nLength) lies inside nSize bytes.
bool LiesWithin(uint64_t nOffset, uint64_t nLength, uint32_t nSize)
{
    // The sum cannot wrap: the offset comes from a 32-bit field and the length is a 32-bit count
    // times a small record size.
    return nOffset + nLength <= nSize;
}

// Copies nCount records of type T from nOffset into a new array; null for a
// count of 0. The block has been checked to lie inside the data.
template <class T>
T* CopyRecords(const BYTE* pData, uint32_t nOffset, uint32_t nCount)
{
    if (nCount == 0)
        return nullptr;
    // The caller owns the array and frees it with delete[].
    T* pRecords = new (std::nothrow) T[nCount];
    DK_ASSERT(pRecords != nullptr);
    for (uint32_t i = 0; i < nCount; ++i)
        std::memcpy(pRecords[i].m_data, pData + nOffset + uint64_t(i) * T::kSize, T::kSize);
    return pRecords;
}

// The bought types, 4 bytes each.
struct CBoughtType {
    // CopyRecords needs a kSize and an m_data in its record type; this gives the plain 4-byte
    // entries both.
    static constexpr uint32_t kSize = CStore::kBoughtTypeSize;
    uint8_t m_data[kSize];
};

// Integer ceiling of a ÷ b, b above 0.
uint32_t DivideUp(uint32_t a, uint32_t b)
{
    // 45 units in lots of 20 give 3, and 0 units give 0. The sum is taken in 64 bits so that a
    // count near the 32-bit limit does not wrap.
    return static_cast<uint32_t>((uint64_t(a) + b - 1) / b);
}

} // namespace

CStore::CStore(const CResourceName& cName)
{
    Load(cName);
}

BOOL CStore::Exists(const CResourceName& cName)
{
    CScopedResourceHolder cHolder(kResourceType, cName);
    uint32_t nSize = 0;
    if (cHolder.DemandData<CStoResource>(nSize) == nullptr)
        return FALSE;
    // Pairs with the successful demand above; the failed case returns before it, as there is no
    // data to release.
    cHolder.Get<CStoResource>()->Release();
    return TRUE;
}

// Leaves the name and the header as they are. Pointers and counts are reset together, so that a
// second call frees nothing twice and the index checks refuse every drink and spell.
void CStore::Clear()
{
    while (!m_saleEntries.IsEmpty())
        delete m_saleEntries.RemoveHead();
    delete[] m_boughtTypes;
    delete[] m_drinks;
    delete[] m_spells;
    m_boughtTypes = nullptr;
    m_drinks = nullptr;
    m_spells = nullptr;
    m_boughtTypeCount = 0;
    m_drinkCount = 0;
    m_spellCount = 0;
}

// ---- Load and write ------------------------------------------------------------------------

void CStore::Load(const CResourceName& cName)
{
    // Lets one object be loaded again with another store; without it the old arrays would leak and
    // the new sale entries would join the old ones.
    Clear();
    m_name = cName;
    CScopedResourceHolder cHolder(kResourceType, cName);
    CStoResource* pResource = cHolder.Get<CStoResource>();
    DK_ASSERT_MSG(pResource != nullptr, "Store resource missing");
    uint32_t nSize = 0;
    const BYTE* pData = cHolder.DemandData<CStoResource>(nSize);
    DK_ASSERT_MSG(pData != nullptr, "Store resource has no data");
    DK_ASSERT_MSG(nSize > kSignatureSize && nSize >= kFileHeaderSize, "Store resource too short");
    std::memcpy(m_header, pData + kSignatureSize, kHeaderSize);

    // Each block is checked to lie inside the data before it is read.
    struct Block {
        uint32_t offsetField;
        uint32_t countField;
        uint32_t entrySize;
    };
    const Block blocks[] = {{SaleOffsetField, SaleCountField, CStoreItem::kSize},
                            {BoughtTypeOffsetField, BoughtTypeCountField, kBoughtTypeSize},
                            {DrinkOffsetField, DrinkCountField, CStoreDrink::kSize},
                            {SpellOffsetField, SpellCountField, CStoreSpell::kSize}};
    uint64_t nTotal = kFileHeaderSize;
    for (const Block& block : blocks) {
        // Widened before multiplying, so that a huge count cannot wrap to a small length and pass
        // the check.
        const uint64_t nLength = uint64_t(HeaderField(block.countField)) * block.entrySize;
        // The offset of an empty block is not looked at, since nothing will be read from it.
        DK_ASSERT_MSG(nLength == 0 || LiesWithin(HeaderField(block.offsetField), nLength, nSize),
                      "Store block outside the data");
        nTotal += nLength;
    }
    // Checked before anything is copied, so that a refused store holds nothing.
    DK_ASSERT_MSG(nTotal == nSize, "Store blocks do not add up to the data");

    const uint32_t nSaleOffset = HeaderField(SaleOffsetField);
    for (uint32_t i = 0; i < HeaderField(SaleCountField); ++i) {
        CStoreItem* pEntry = new (std::nothrow) CStoreItem;
        DK_ASSERT(pEntry != nullptr);
        std::memcpy(pEntry->m_data, pData + nSaleOffset + uint64_t(i) * CStoreItem::kSize, CStoreItem::kSize);
        // Adding at the tail keeps the order of the data, which gives each entry its index.
        m_saleEntries.AddTail(pEntry);
    }
    // The types are copied as raw bytes first and then decoded from little-endian into plain
    // integers, so the later searches can compare them directly. The raw copy is temporary.
    CBoughtType* pTypes =
        CopyRecords<CBoughtType>(pData, HeaderField(BoughtTypeOffsetField), HeaderField(BoughtTypeCountField));
    m_boughtTypeCount = HeaderField(BoughtTypeCountField);
    if (pTypes != nullptr) {
        m_boughtTypes = new (std::nothrow) uint32_t[m_boughtTypeCount];
        DK_ASSERT(m_boughtTypes != nullptr);
        for (uint32_t i = 0; i < m_boughtTypeCount; ++i)
            m_boughtTypes[i] = platform::ReadLE32(pTypes[i].m_data);
        delete[] pTypes;
    }
    m_drinks = CopyRecords<CStoreDrink>(pData, HeaderField(DrinkOffsetField), HeaderField(DrinkCountField));
    m_drinkCount = HeaderField(DrinkCountField);
    m_spells = CopyRecords<CStoreSpell>(pData, HeaderField(SpellOffsetField), HeaderField(SpellCountField));
    m_spellCount = HeaderField(SpellCountField);

    // Must stay after the last copy, because pData points into the demanded data until here.
    pResource->Release();
}

// Hands back a new array that the caller must free with delete[]. The blocks follow the header
// without gaps, in the order sale entries, bought types, drinks, spells, so their sizes add up to
// the total Load asks for.
void CStore::BuildImage(BYTE*& pData, uint32_t& nSize)
{
    const uint64_t nSale = uint64_t(m_saleEntries.GetCount()) * CStoreItem::kSize;
    const uint64_t nBought = uint64_t(m_boughtTypeCount) * kBoughtTypeSize;
    const uint64_t nDrinks = uint64_t(m_drinkCount) * CStoreDrink::kSize;
    const uint64_t nSpells = uint64_t(m_spellCount) * CStoreSpell::kSize;
    const uint64_t nTotal = kFileHeaderSize + nSale + nBought + nDrinks + nSpells;
    DK_ASSERT(nTotal <= UINT32_MAX);
    nSize = static_cast<uint32_t>(nTotal);
    pData = new (std::nothrow) BYTE[nSize]();
    DK_ASSERT(pData != nullptr);

    std::memcpy(pData, kSignature, kSignatureSize);
    // The copied header still has the offsets and counts from loading; the place calls below
    // overwrite them in the image, while m_header stays unchanged.
    std::memcpy(pData + kSignatureSize, m_header, kHeaderSize);
    uint32_t nPosition = kFileHeaderSize;
    // Each block's offset and count go into the written header.
    auto place = [&](uint32_t nOffsetField, uint32_t nCountField, uint32_t nCount, uint64_t nLength) {
        platform::WriteLE32(pData + nOffsetField, nPosition);
        platform::WriteLE32(pData + nCountField, nCount);
        nPosition += static_cast<uint32_t>(nLength);
    };
    // A separate cursor, because nPosition must still be the start of the block when place stores
    // it.
    uint32_t nAt = nPosition;
    for (POSITION pos = m_saleEntries.GetHeadPosition(); pos != nullptr; nAt += CStoreItem::kSize)
        std::memcpy(pData + nAt, m_saleEntries.GetNext(pos)->m_data, CStoreItem::kSize);
    place(SaleOffsetField, SaleCountField, static_cast<uint32_t>(m_saleEntries.GetCount()), nSale);
    for (uint32_t i = 0; i < m_boughtTypeCount; ++i)
        platform::WriteLE32(pData + nPosition + i * kBoughtTypeSize, m_boughtTypes[i]);
    place(BoughtTypeOffsetField, BoughtTypeCountField, m_boughtTypeCount, nBought);
    for (uint32_t i = 0; i < m_drinkCount; ++i)
        std::memcpy(pData + nPosition + i * CStoreDrink::kSize, m_drinks[i].m_data, CStoreDrink::kSize);
    place(DrinkOffsetField, DrinkCountField, m_drinkCount, nDrinks);
    for (uint32_t i = 0; i < m_spellCount; ++i)
        std::memcpy(pData + nPosition + i * CStoreSpell::kSize, m_spells[i].m_data, CStoreSpell::kSize);
    place(SpellOffsetField, SpellCountField, m_spellCount, nSpells);
    DK_ASSERT(nPosition == nSize);
}

void CStore::Marshal(const CString& sFolder)
{
    BYTE* pData = nullptr;
    uint32_t nSize = 0;
    BuildImage(pData, nSize);
    if (g_pDravek != nullptr)
        g_pDravek->m_dimm.WriteResourceToFolder(sFolder, m_name, kResourceType, pData, nSize);
    // The image is built and freed here even when there is no application object to write it.
    delete[] pData;
}

// ---- Prices ---------------------------------------------------------------------------------

uint64_t CStore::GetItemValue(CItem* pItem)
{
    uint64_t nValue = pItem->GetBaseValue();
    if (pItem->GetMaxStackAmount() < 2) {
        int32_t nMaximum = 0;
        int32_t nCurrent = 0;
        for (int32_t n = 0; n < 3; ++n) {
            const int16_t nCharges = pItem->GetMaxUsageCount(n);
            // A slot without a maximum counts on neither side, so its usage count cannot distort
            // the share.
            if (nCharges == 0)
                continue;
            nMaximum += nCharges;
            nCurrent += pItem->GetUsageCount(n);
        }
        // Charges are pooled over the slots: a value of 1000 with 4 of 10 and 2 of 5 left gives
        // 1000 x 6 / 15 = 400. An item with no charges at all keeps its full value.
        if (nMaximum > 0)
            nValue = nValue * static_cast<uint32_t>(nCurrent) / static_cast<uint32_t>(nMaximum);
    } else {
        // The stack count is a 16-bit field of the item.
        nValue *= static_cast<uint16_t>(pItem->GetUsageCount(0));
    }
    return nValue;
}

// The method names take the customer's side and the markups the store's: what the customer pays to
// buy uses the sell markup. Without a game the markup applies unmodified.
uint32_t CStore::GetBuyPrice(CItem* pItem, uint8_t nCharisma, uint16_t nReputation)
{
    uint32_t nPercent = GetSellMarkup();
    if (CVtxGame* pGame = Game())
        pGame->m_ruleTables.ApplyStorePriceModifiers(nCharisma, nReputation, nPercent);
    return ScalePrice(GetItemValue(pItem), nPercent);
}

// The buy markup less the depreciation for each unit held. With markup 50 and depreciation 10, two
// held units give 30; four would give 10, so the floor of 20 is returned.
uint32_t CStore::GetHeldItemRate(CItem* pItem)
{
    const bool bStackable = pItem->GetMaxStackAmount() > 1;
    // Units are counted up to 2^32 only: from there on, any depreciation of
    // 1 or more already drops a 32-bit markup to the floor. So the sum stays
    // below 2^49 and the drop below 2^64.
    constexpr uint64_t kEnoughHeld = uint64_t{1} << 32;
    uint64_t nHeld = 0;
    for (POSITION pos = m_saleEntries.GetHeadPosition(); pos != nullptr;) {
        const CStoreItem* pEntry = m_saleEntries.GetNext(pos);
        if (!(pEntry->GetItemName() == pItem->m_resRef))
            continue;
        if (pEntry->IsUnlimited())
            return kLowestHeldRate;
        const uint64_t nStock = pEntry->GetStock();
        // Stock counts lots, and for a stackable item usage count 0 is the lot size: a stock of 3
        // in lots of 20 is 60 units.
        const uint64_t nUnits = bStackable ? nStock * pEntry->GetUsageCount(0) : nStock;
        nHeld = std::min(nHeld + nUnits, kEnoughHeld);
    }
    const uint32_t nMarkup = GetBuyMarkup();
    // The test of the markup comes first because markup - 20 would wrap below zero for a smaller
    // one. Past this test the drop is under the markup, so the cast and the subtraction are exact.
    const uint64_t nDrop = uint64_t{GetDepreciation()} * nHeld;
    // The floor holds once the drop reaches markup - 20.
    if (nMarkup <= kLowestHeldRate || nDrop >= nMarkup - kLowestHeldRate)
        return kLowestHeldRate;
    return nMarkup - static_cast<uint32_t>(nDrop);
}

uint32_t CStore::GetSellPrice(CItem* pItem)
{
    // Comes before the test for worthless items, so an unidentified item brings 1 whatever its
    // base value.
    if ((pItem->m_flags & CItem::FlagIdentified) == 0)
        return 1;
    // Needs its own return, since ScalePrice never gives less than 1.
    if (pItem->GetBaseValue() == 0)
        return 0;
    const uint16_t nType = pItem->GetItemType();
    const bool bFullRate = std::find(std::begin(kFullRateTypes), std::end(kFullRateTypes), nType) !=
                           std::end(kFullRateTypes);
    const uint32_t nRate = bFullRate ? GetBuyMarkup() : GetHeldItemRate(pItem);
    return ScalePrice(GetItemValue(pItem), nRate);
}

BOOL CStore::WillBuyItem(CItem* pItem)
{
    if (m_name == kSingleItemStore)
        return pItem->m_resRef == kSingleItemBought;
    const uint16_t nType = pItem->GetItemType();
    for (uint32_t i = 0; i < m_boughtTypeCount; ++i)
        if (m_boughtTypes[i] == nType)
            return TRUE;
    return FALSE;
}

BOOL CStore::CanIdentifyItem(CItem* pItem)
{
    const uint16_t nType = pItem->GetItemType();
    // With no bought types both ends of the range are the same null pointer, and the search ends
    // at once with FALSE.
    if (std::find(m_boughtTypes, m_boughtTypes + m_boughtTypeCount, nType) == m_boughtTypes + m_boughtTypeCount)
        return FALSE;
    if ((pItem->m_flags & CItem::FlagIdentified) != 0)
        return FALSE;
    return GetLore() >= pItem->GetLoreValue();
}

// ---- Stock ----------------------------------------------------------------------------------

CStoreItem* CStore::GetSaleEntry(int32_t nIndex) const
{
    if (nIndex < 0)
        return nullptr;
    // FindIndex gives null past the end of the list, so an index that is too large also answers
    // null.
    POSITION pos = m_saleEntries.FindIndex(nIndex);
    return pos != nullptr ? m_saleEntries.GetAt(pos) : nullptr;
}

// Only fills in the caller's item; the stock goes down in TakeItem.
BOOL CStore::GetItem(int32_t nIndex, CItem& cItem, DWORD* pCondition)
{
    const CStoreItem* pEntry = GetSaleEntry(nIndex);
    if (pEntry == nullptr) {
        if (pCondition != nullptr)
            *pCondition = 0xFFFFFFFF;
        return FALSE;
    }
    if (pEntry->GetStock() == 0)
        return FALSE;
    cItem.SetResRef(pEntry->GetItemName(), TRUE);
    cItem.m_extraValue = pEntry->GetExtraValue();
    cItem.m_flags = pEntry->GetItemFlags();
    // Set after the entry's flags are copied, which would otherwise overwrite it. The lore value
    // is asked for once the item has its new name.
    if (cItem.GetLoreValue() == 0 || pEntry->IsUnlimited())
        cItem.m_flags |= CItem::FlagIdentified;
    cItem.m_usageCount1 = static_cast<int16_t>(pEntry->GetUsageCount(0));
    cItem.m_usageCount2 = static_cast<int16_t>(pEntry->GetUsageCount(1));
    cItem.m_usageCount3 = static_cast<int16_t>(pEntry->GetUsageCount(2));
    if (pCondition != nullptr)
        *pCondition = pEntry->GetCondition();
    return TRUE;
}

BOOL CStore::TakeItem(int32_t nIndex)
{
    CStoreItem* pEntry = GetSaleEntry(nIndex);
    if (pEntry == nullptr)
        return FALSE;
    if (pEntry->IsUnlimited())
        return TRUE;
    if (pEntry->GetStock() == 0)
        return FALSE;
    // An entry that reaches 0 stays in the list, so the indexes of the others hold until
    // RemoveSoldOutItems runs.
    pEntry->SetStock(pEntry->GetStock() - 1);
    return TRUE;
}

// Gives the first entry with the name. When none matches, nIndex ends as the number of entries.
CStoreItem* CStore::FindSaleEntry(const CResourceName& cName, int32_t& nIndex) const
{
    nIndex = 0;
    for (POSITION pos = m_saleEntries.GetHeadPosition(); pos != nullptr; ++nIndex) {
        CStoreItem* pEntry = m_saleEntries.GetNext(pos);
        if (pEntry->GetItemName() == cName)
            return pEntry;
    }
    return nullptr;
}

CStoreItem* CStore::NewSaleEntry(CItem* pItem)
{
    const bool bStackable = pItem->GetMaxStackAmount() > 1;
    const uint32_t nUnits = bStackable ? static_cast<uint16_t>(pItem->GetUsageCount(0)) : 1;
    // Stackable items with no base value are kept in full stacks: 45 units with a maximum stack of
    // 20 become a stock of 3 in lots of 20. Other stackable items are kept as single units, here a
    // stock of 45.
    const uint32_t nPerUnit = bStackable && pItem->GetBaseValue() == 0 ? pItem->GetMaxStackAmount() : 1;
    CStoreItem* pEntry = new (std::nothrow) CStoreItem;
    DK_ASSERT(pEntry != nullptr);
    pEntry->SetItemName(pItem->m_resRef);
    pEntry->SetExtraValue(pItem->m_extraValue);
    pEntry->SetItemFlags(pItem->m_flags);
    pEntry->SetStock(DivideUp(nUnits, nPerUnit));
    pEntry->SetEntryFlags(0);
    // Must come before the loop, which replaces it where the item has a maximum for slot 0.
    pEntry->SetUsageCount(0, static_cast<uint16_t>(nPerUnit));
    // The store recharges what it takes in.
    for (int32_t n = 0; n < 3; ++n) {
        const int16_t nCharges = pItem->GetMaxUsageCount(n);
        if (nCharges != 0)
            pEntry->SetUsageCount(n, static_cast<uint16_t>(nCharges));
    }
    // This value stands for no condition; RemoveSoldOutItems then looks up no string for the
    // entry.
    pEntry->SetCondition(0xFFFFFFFF);
    return pEntry;
}

// Returns the index of the entry that took the item. An existing entry only gains stock and keeps
// its own flags and charges, and an unlimited one stays unchanged.
int32_t CStore::AddItem(CItem* pItem)
{
    int32_t nIndex = 0;
    CStoreItem* pEntry = FindSaleEntry(pItem->m_resRef, nIndex);
    if (pEntry == nullptr) {
        m_saleEntries.AddTail(NewSaleEntry(pItem));
        return m_saleEntries.GetCount() - 1;
    }
    if (pEntry->IsUnlimited())
        return nIndex;
    uint32_t nUnits = 1;
    uint32_t nPerUnit = 1;
    if (pItem->GetMaxStackAmount() > 1) {
        nUnits = static_cast<uint16_t>(pItem->GetUsageCount(0));
        // An entry that names no unit size counts each unit as one.
        nPerUnit = std::max<uint32_t>(pEntry->GetUsageCount(0), 1);
    }
    // A part lot counts as a whole one: 45 units into an entry with lots of 20 add 3.
    pEntry->SetStock(pEntry->GetStock() + DivideUp(nUnits, nPerUnit));
    return nIndex;
}

void CStore::RemoveSoldOutItems()
{
    for (POSITION pos = m_saleEntries.GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        // Moves pos on before the entry may be removed, so the walk does not depend on a freed
        // element.
        CStoreItem* pEntry = m_saleEntries.GetNext(pos);
        if (pEntry->GetStock() != 0 || pEntry->IsUnlimited())
            continue;
        // A sold-out entry with a condition stays as long as the condition's string has text.
        if (pEntry->GetCondition() != 0xFFFFFFFF && !CGameScreen::FetchString(pEntry->GetCondition()).IsEmpty())
            continue;
        if (pEntry->Restocks())
            continue;
        m_saleEntries.RemoveAt(at);
        delete pEntry;
    }
}

void CStore::Restock()
{
    if (Game() == nullptr)
        return;
    const uint32_t nNow = Game()->m_clock.m_gameTime;
    for (POSITION pos = m_saleEntries.GetHeadPosition(); pos != nullptr;) {
        CStoreItem* pEntry = m_saleEntries.GetNext(pos);
        if (!pEntry->Restocks())
            continue;
        // A time of 0 marks an entry whose count has not begun: this call only starts it, and
        // stock comes after a full interval.
        if (pEntry->GetLastRestock() == 0) {
            pEntry->SetLastRestock(nNow);
            continue;
        }
        const int32_t nInterval = pEntry->GetRestockInterval();
        // The difference is taken as signed, so a last restock later than the present time gives
        // no large count of hours.
        const int32_t nHours = static_cast<int32_t>(nNow - pEntry->GetLastRestock()) / int32_t(kTicksPerHour);
        if (nHours < nInterval)
            continue;
        const uint32_t nPasses = static_cast<uint32_t>(nHours / nInterval);
        // Stock already at or above the limit, for example from items sold to the store, is not
        // cut down to it.
        if (pEntry->GetStock() < pEntry->GetRestockLimit()) {
            // Catches up on all passes at once: stock 3, amount 2 and limit 5 after two passes
            // give 7, held to 5.
            const uint64_t nStock = pEntry->GetStock() + uint64_t(nPasses) * uint32_t(pEntry->GetRestockAmount());
            pEntry->SetStock(static_cast<uint32_t>(std::min<uint64_t>(nStock, pEntry->GetRestockLimit())));
        }
        // Moves on by whole intervals and not to the present, so the rest carries over: 60 hours
        // at an interval of 24 are 2 passes, and 12 hours count toward the next. It moves for a
        // full entry too, so time spent full earns no stock later.
        pEntry->SetLastRestock(pEntry->GetLastRestock() + nPasses * uint32_t(nInterval) * kTicksPerHour);
    }
}

// ---- Drinks and spells ----------------------------------------------------------------------

BOOL CStore::GetSpell(int32_t nIndex, CResourceName& cName, uint32_t& nPrice)
{
    // The sign is tested before the cast to unsigned. A store without spells has a count of 0, so
    // its null array is never read, and the outputs stay untouched on FALSE.
    if (nIndex < 0 || static_cast<uint32_t>(nIndex) >= m_spellCount)
        return FALSE;
    cName = m_spells[nIndex].GetSpellName();
    nPrice = m_spells[nIndex].GetPrice();
    return TRUE;
}

BOOL CStore::GetDrink(int32_t nIndex, DWORD& nName, uint32_t& nPrice, uint32_t& nRumourChance)
{
    if (nIndex < 0 || static_cast<uint32_t>(nIndex) >= m_drinkCount)
        return FALSE;
    nName = m_drinks[nIndex].GetName();
    nPrice = m_drinks[nIndex].GetPrice();
    nRumourChance = m_drinks[nIndex].GetRumourChance();
    return TRUE;
}
