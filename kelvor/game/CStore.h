// A store of the game world (merchant, tavern, inn or temple): the store
// resource ("STORV1.1", type 1014) in memory, the prices it asks and pays,
// its stock for sale with restocking over game time, the item types it buys,
// identification, drinks, rooms and spells. The store screen builds one when
// it opens, changes it while the party trades and writes it back into the
// temporary save folder with Marshal when it closes. Used on the game thread
// only.
//
// The records are kept as the bytes of the resource, so that every byte the
// game does not interpret is written back unchanged; the accessors read and
// write the fields the game uses, little-endian.
#pragma once

#include "resource/DkDataTypes.h"
#include "mfc/Afx.h"
#include "util/ByteOrder.h"
#include "win32/Win32.h"

#include <cstdint>

class CItem;

// One item for sale, 88 bytes.
class CStoreItem {
public:
    static constexpr uint32_t kSize = 88;
    // Entry flag: the stock never runs out.
    static constexpr uint32_t FlagUnlimited = 0x1;

    CResourceName GetItemName() const { return CResourceName::FromField(m_data); }
    void SetItemName(const CResourceName& cName) { cName.CopyTo(m_data); }
    uint16_t GetExtraValue() const { return platform::ReadLE16(m_data + 8); }
    void SetExtraValue(uint16_t nValue) { platform::WriteLE16(m_data + 8, nValue); }
    // Usage count of ability 0..2; for a stackable item the count of ability
    // 0 is the number of units one stock unit holds.
    uint16_t GetUsageCount(int n) const { return platform::ReadLE16(m_data + 10 + 2 * n); }
    void SetUsageCount(int n, uint16_t nCount) { platform::WriteLE16(m_data + 10 + 2 * n, nCount); }
    // The item instance's flag word (0x1 identified).
    uint32_t GetItemFlags() const { return platform::ReadLE32(m_data + 16); }
    void SetItemFlags(uint32_t nFlags) { platform::WriteLE32(m_data + 16, nFlags); }
    uint32_t GetStock() const { return platform::ReadLE32(m_data + 20); }
    void SetStock(uint32_t nStock) { platform::WriteLE32(m_data + 20, nStock); }
    uint32_t GetEntryFlags() const { return platform::ReadLE32(m_data + 24); }
    void SetEntryFlags(uint32_t nFlags) { platform::WriteLE32(m_data + 24, nFlags); }
    bool IsUnlimited() const { return (GetEntryFlags() & FlagUnlimited) != 0; }
    // The trigger text that must hold for the entry to be offered; -1 none.
    DWORD GetCondition() const { return platform::ReadLE32(m_data + 28); }
    void SetCondition(DWORD nStrRef) { platform::WriteLE32(m_data + 28, nStrRef); }
    // Game time of the last restock in ticks; 0 until the first pass.
    uint32_t GetLastRestock() const { return platform::ReadLE32(m_data + 76); }
    void SetLastRestock(uint32_t nTime) { platform::WriteLE32(m_data + 76, nTime); }
    uint32_t GetRestockLimit() const { return platform::ReadLE32(m_data + 80); }
    void SetRestockLimit(uint32_t nLimit) { platform::WriteLE32(m_data + 80, nLimit); }
    // Hours between restocks and units added each time; either at 0 or
    // below turns restocking off.
    int8_t GetRestockInterval() const { return static_cast<int8_t>(m_data[84]); }
    void SetRestockInterval(int8_t nHours) { m_data[84] = static_cast<uint8_t>(nHours); }
    int8_t GetRestockAmount() const { return static_cast<int8_t>(m_data[85]); }
    void SetRestockAmount(int8_t nAmount) { m_data[85] = static_cast<uint8_t>(nAmount); }
    bool Restocks() const { return GetRestockInterval() > 0 && GetRestockAmount() > 0; }

    uint8_t m_data[kSize] = {};
};

// One drink of a tavern, 20 bytes.
class CStoreDrink {
public:
    static constexpr uint32_t kSize = 20;

    DWORD GetName() const { return platform::ReadLE32(m_data + 8); }
    uint32_t GetPrice() const { return platform::ReadLE32(m_data + 12); }
    // The store screen runs the rumour dialogue when a roll of 1..100 does
    // not exceed it.
    uint32_t GetRumourChance() const { return platform::ReadLE32(m_data + 16); }

    uint8_t m_data[kSize] = {};
};

// One spell a temple casts, 12 bytes.
class CStoreSpell {
public:
    static constexpr uint32_t kSize = 12;

    CResourceName GetSpellName() const { return CResourceName::FromField(m_data); }
    uint32_t GetPrice() const { return platform::ReadLE32(m_data + 8); }

    uint8_t m_data[kSize] = {};
};

class CStore {
public:
    static constexpr uint16_t kResourceType = 1014;
    // The signature, then the 148 header bytes the store keeps.
    static constexpr uint32_t kSignatureSize = 8;
    static constexpr uint32_t kHeaderSize = 148;
    static constexpr uint32_t kFileHeaderSize = kSignatureSize + kHeaderSize;
    static constexpr uint32_t kBoughtTypeSize = 4;

    // Store flags.
    enum : uint32_t { FlagCanBuy = 0x1, FlagCanSell = 0x2 };

    // Offsets of the header fields, from the start of the resource.
    enum : uint32_t {
        StoreTypeField = 8,
        StoreNameField = 12,
        StoreFlagsField = 16,
        SellMarkupField = 20,
        BuyMarkupField = 24,
        DepreciationField = 28,
        StealDifficultyField = 32,
        BoughtTypeOffsetField = 44,
        BoughtTypeCountField = 48,
        SaleOffsetField = 52,
        SaleCountField = 56,
        LoreField = 60,
        IdentifyPriceField = 64,
        DrinkDialogField = 68,
        DrinkOffsetField = 76,
        DrinkCountField = 80,
        DonationDialogField = 84,
        RoomFlagsField = 92,
        RoomPriceField = 96,   // four prices, room kinds 1..4
        SpellOffsetField = 112,
        SpellCountField = 116,
    };

    // An empty store.
    CStore() = default;
    // An empty store, then Load of the name.
    explicit CStore(const CResourceName& cName);
    // Whether a store of the name can be loaded here: its resource is known
    // and gives data. A name from another machine is checked with it first.
    static BOOL Exists(const CResourceName& cName);
    ~CStore() { Clear(); }
    CStore(const CStore&) = delete;
    CStore& operator=(const CStore&) = delete;

    // Replaces the contents by the named store resource. A missing or
    // damaged resource (no data, a header cut short, a block outside the
    // data, blocks that do not add up to the data) is an assertion failure.
    void Load(const CResourceName& cName);
    // Writes the contents as a "STORV1.1" resource of the store's name into
    // the folder: sale entries, bought types, drinks and spells from offset
    // 156 on, the stored offsets and counts rewritten to match.
    void Marshal(const CString& sFolder);
    // The resource image Marshal writes, in a new buffer (delete[] by the
    // caller).
    void BuildImage(BYTE*& pData, uint32_t& nSize);

    // What the party pays for one unit: the sell markup adjusted by the
    // reputation and charisma tables; at least 1.
    uint32_t GetBuyPrice(CItem* pItem, uint8_t nCharisma, uint16_t nReputation);
    // What the store pays: 1 for an unidentified item, 0 for an item without
    // value, else the buy markup lowered by the units of the item held.
    uint32_t GetSellPrice(CItem* pItem);
    BOOL WillBuyItem(CItem* pItem);
    // True when the store buys the item's type, the item is not yet
    // identified and the store's lore reaches the item's.
    BOOL CanIdentifyItem(CItem* pItem);
    // Fills the item from sale entry n; true when the entry exists and has
    // stock. A missing entry sets the condition to -1; an entry without
    // stock leaves it.
    BOOL GetItem(int32_t nIndex, CItem& cItem, DWORD* pCondition = nullptr);
    // Takes one unit from sale entry n; true when one was taken.
    BOOL TakeItem(int32_t nIndex);
    // Takes in an item the party sells; the index of the entry that holds
    // it.
    int32_t AddItem(CItem* pItem);
    // Deletes the sale entries that are spent: no stock, no unlimited stock,
    // no condition with a text, no restocking.
    void RemoveSoldOutItems();
    BOOL GetSpell(int32_t nIndex, CResourceName& cName, uint32_t& nPrice);
    BOOL GetDrink(int32_t nIndex, DWORD& nName, uint32_t& nPrice, uint32_t& nRumourChance);
    // Adds stock by the game time passed since each entry's last restock.
    void Restock();

    // ---- Header fields ----------------------------------------------------------------------
    // 0 store, 1 tavern, 2 inn, 3 temple.
    uint32_t GetStoreType() const { return HeaderField(StoreTypeField); }
    DWORD GetStoreName() const { return HeaderField(StoreNameField); }
    uint32_t GetStoreFlags() const { return HeaderField(StoreFlagsField); }
    uint32_t GetSellMarkup() const { return HeaderField(SellMarkupField); }
    uint32_t GetBuyMarkup() const { return HeaderField(BuyMarkupField); }
    uint32_t GetDepreciation() const { return HeaderField(DepreciationField); }
    uint32_t GetStealDifficulty() const { return HeaderField(StealDifficultyField); }
    uint32_t GetLore() const { return HeaderField(LoreField); }
    uint32_t GetIdentifyPrice() const { return HeaderField(IdentifyPriceField); }
    CResourceName GetDrinkDialog() const { return CResourceName::FromField(m_header + DrinkDialogField - 8); }
    CResourceName GetDonationDialog() const { return CResourceName::FromField(m_header + DonationDialogField - 8); }
    uint32_t GetRoomFlags() const { return HeaderField(RoomFlagsField); }
    // The price of room kind 1..4.
    uint32_t GetRoomPrice(int nKind) const { return HeaderField(RoomPriceField + 4 * (nKind - 1)); }

    const CResourceName& GetName() const { return m_name; }
    int32_t GetSaleCount() const { return m_saleEntries.GetCount(); }
    // Sale entry n in list order; null outside the list.
    CStoreItem* GetSaleEntry(int32_t nIndex) const;
    uint32_t GetBoughtTypeCount() const { return m_boughtTypeCount; }
    uint32_t GetBoughtType(uint32_t n) const { return m_boughtTypes[n]; }
    uint32_t GetDrinkCount() const { return m_drinkCount; }
    uint32_t GetSpellCount() const { return m_spellCount; }

private:
    // Deletes the sale entries and frees the arrays.
    void Clear();
    // A 32-bit header field at its resource offset.
    uint32_t HeaderField(uint32_t nOffset) const { return platform::ReadLE32(m_header + nOffset - kSignatureSize); }
    // The item's worth before markups: its price scaled by its charges, or
    // times its stack; in 64 bits, as a stack's worth may pass 32.
    static uint64_t GetItemValue(CItem* pItem);
    // The rate in percent the store pays for an item of another kind than
    // 1, 10 and 34.
    uint32_t GetHeldItemRate(CItem* pItem);
    // Sale entry of the item's name and its index; null when none.
    CStoreItem* FindSaleEntry(const CResourceName& cName, int32_t& nIndex) const;
    // A new sale entry for an item the store has none of.
    static CStoreItem* NewSaleEntry(CItem* pItem);

    CResourceName m_name;
    uint8_t m_header[kHeaderSize] = {};
    CTypedPtrList<CPtrList, CStoreItem*> m_saleEntries{10};
    uint32_t* m_boughtTypes = nullptr;
    uint32_t m_boughtTypeCount = 0;
    CStoreDrink* m_drinks = nullptr;
    uint32_t m_drinkCount = 0;
    CStoreSpell* m_spells = nullptr;
    uint32_t m_spellCount = 0;
};
