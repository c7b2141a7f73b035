// The creature's equipment: the item-slot and item tables of the creature
// file, the default weapon every creature holds in slot 10, the launcher a
// ranged ability needs, and equipping and unequipping the slots.
#include "creature/ObjCreature.h"

#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

#include <new>

// Assertions of the creature's code name its source file "ObjCreature".
#define EQUIPMENT_ASSERT(cond, msg)                                   \
    do {                                                              \
        if (!(cond))                                                  \
            ReportAssertionFailure(__LINE__, "ObjCreature", (msg));   \
    } while (0)

using Equipment = CGameSpriteEquipment;

namespace {

// Item ability record fields read here.
constexpr uint32_t kEquipmentAbilityType = 0;
constexpr uint32_t kEquipmentAbilityLauncherKind = 16;
constexpr uint8_t kEquipmentAbilityRanged = 2;
constexpr uint8_t kEquipmentAbilityLauncher = 4;

// The item-table entry: name, 16-bit value, three usage counts, flags.
constexpr uint32_t kItemEntryName = 0;
constexpr uint32_t kItemEntryValue = 8;
constexpr uint32_t kItemEntryUsage = 10;
constexpr uint32_t kItemEntryFlags = 16;

// The file position of each slot 0..46 (slot 10, the default weapon, has
// none).
constexpr int8_t kPositionOfSlot[Equipment::NUM_SLOTS] = {
    3,  6,  7,  8,  4,  19, 5,  0,  1,  2,            // worn equipment
    -1,                                               // default weapon
    13, 14, 15, 16, 17, 18,                           // quiver
    20, 21, 22, 23, 24,                               // quick items
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34,           // inventory
    35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
    45,                                               // override weapon
    9,  10, 11, 12,                                   // weapon slots
};

// Slots in the order their items are written to the item table.
constexpr uint8_t kWriteOrder[] = {7,  8,  9,  0,  4,  6,  1,  2,  3,  5,  43, 44, 45, 46, 11, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                   29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
static_assert(sizeof(kWriteOrder) == Equipment::NUM_SLOTS - 1);

// The worn slots in the order EquipAll and UnequipAll visit them.
constexpr uint8_t kWornOrder[] = {6, 1, 9, 5, 7, 8, 0, 2, 3, 4};

// The selected weapon is stored as a signed offset from the first weapon
// slot; offsets below -43 or above 3 name no slot.
constexpr int32_t kLowestSelectionOffset = -Equipment::SLOT_FIRST_WEAPON;
constexpr int32_t kHighestSelectionOffset = Equipment::SLOT_LAST_WEAPON - Equipment::SLOT_FIRST_WEAPON;

// The companion whose own weapon lives in the default weapon slot.
constexpr int32_t kCompanionWithSlotWeapon = 7;

// Launcher kinds 1..3 and the item type each asks for.
constexpr uint16_t kLauncherItemType[4] = {0, 15, 27, 18};
// Kind 2 is the only one for which the default weapon is searched (one
// companion's default weapon is a crossbow).
constexpr uint16_t kLauncherKindSearchingDefault = 2;

uint8_t AbilityType(const BYTE* pAbility)
{
    return pAbility[kEquipmentAbilityType];
}

uint16_t LauncherKind(const BYTE* pAbility)
{
    return platform::ReadLE16(pAbility + kEquipmentAbilityLauncherKind);
}

// A new item from item-table entry n.
CItem* NewItemFromEntry(const BYTE* pItemTable, uint32_t n)
{
    const BYTE* pEntry = pItemTable + static_cast<size_t>(n) * Equipment::ITEM_ENTRY_SIZE;
    CItem* pItem = new (std::nothrow)
        CItem(CResourceName::FromField(pEntry + kItemEntryName), platform::ReadLE16s(pEntry + kItemEntryUsage),
              platform::ReadLE16s(pEntry + kItemEntryUsage + 2), platform::ReadLE16s(pEntry + kItemEntryUsage + 4),
              platform::ReadLE16(pEntry + kItemEntryValue), platform::ReadLE32(pEntry + kItemEntryFlags));
    EQUIPMENT_ASSERT(pItem != nullptr, "ReadItemTables: an item could not be made");
    return pItem;
}

// Writes the item as item-table entry n. The usage counts are written as
// the item keeps them: read through the item's abilities, a stack without an
// ability (its amount is the first count), an item with fewer than three
// abilities or one whose resource is missing would lose its counts on every
// save.
void WriteItemEntry(BYTE* pItemTable, uint32_t n, CItem& item)
{
    BYTE* pEntry = pItemTable + static_cast<size_t>(n) * Equipment::ITEM_ENTRY_SIZE;
    item.m_resRef.CopyTo(pEntry + kItemEntryName);
    platform::WriteLE16(pEntry + kItemEntryValue, item.m_extraValue);
    const int16_t counts[3] = {item.m_usageCount1, item.m_usageCount2, item.m_usageCount3};
    for (int32_t i = 0; i < 3; ++i)
        platform::WriteLE16(pEntry + kItemEntryUsage + 2 * i, static_cast<uint16_t>(counts[i]));
    platform::WriteLE32(pEntry + kItemEntryFlags, item.m_flags);
}

} // namespace

// Indexed by companion index + 1: other creatures and the protagonist fight
// with their fists, each companion with a weapon of its own (the fifth, a
// crossbow).
const char* const CGameSpriteEquipment::DEFAULT_WEAPONS[9] = {
    "FIST", "FIST", "CWALDRIC", "CWBRYNNE", "CWCAEL", "CWDESSA", "CWEDRIK", "CWFAYE", "CWGORLAN",
};

// The slot the file position p (0..45) fills, or -1.
static int32_t SlotOfPosition(int32_t nPosition)
{
    for (int32_t nSlot = 0; nSlot < Equipment::NUM_SLOTS; ++nSlot)
        if (kPositionOfSlot[nSlot] == nPosition)
            return nSlot;
    return -1;
}

CItem* CGameSpriteEquipment::MakeDefaultWeapon(int32_t nCompanion)
{
    const int32_t nRow = nCompanion >= -1 && nCompanion <= 7 ? nCompanion + 1 : 0;
    CItem* pWeapon = new (std::nothrow) CItem(CResourceName(DEFAULT_WEAPONS[nRow]), 0, 0, 0, 0, 0);
    EQUIPMENT_ASSERT(pWeapon != nullptr, "ReadItemTables: the default weapon could not be made");
    delete m_items[SLOT_DEFAULT_WEAPON];
    m_items[SLOT_DEFAULT_WEAPON] = pWeapon;
    return pWeapon;
}

void CGameSpriteEquipment::ReadItemTables(uint16_t* pSlotTable, const BYTE* pItemTable, uint32_t nItemCount,
                                          CGameSprite* pCreature)
{
    EQUIPMENT_ASSERT(pCreature != nullptr, "ReadItemTables: no creature");
    m_owner = pCreature;
    const int32_t nCompanion = GetCompanionIndex(CString(pCreature->GetScriptName()));
    if (nItemCount == 0) {
        MakeDefaultWeapon(nCompanion);
        m_selectedWeapon = SLOT_DEFAULT_WEAPON;
        m_selectedAbility = 0;
        return;
    }
    EQUIPMENT_ASSERT(m_selectedWeapon == SLOT_DEFAULT_WEAPON && pSlotTable != nullptr && pItemTable != nullptr,
                     "ReadItemTables: not a fresh record, or a table is missing");
    MakeDefaultWeapon(nCompanion);

    // Positions 0..45 in file order: the worn items (0..8 and 19) are
    // equipped at once, the rest only stored.
    for (int32_t nPosition = 0; nPosition < static_cast<int32_t>(SLOT_TABLE_SELECTED_WEAPON); ++nPosition) {
        const int32_t nSlot = SlotOfPosition(nPosition);
        const uint16_t nEntry = pSlotTable[nPosition];
        if (nEntry == SLOT_TABLE_EMPTY)
            continue;
        if (nEntry >= nItemCount) {
            pSlotTable[nPosition] = SLOT_TABLE_EMPTY;
            continue;
        }
        CItem* pItem = NewItemFromEntry(pItemTable, nEntry);
        delete m_items[nSlot];
        m_items[nSlot] = pItem;
        if (nSlot <= SLOT_LAST_WORN) {
            pItem->Equip(pCreature, FALSE);
        } else if (nSlot >= SLOT_FIRST_WEAPON && nCompanion == kCompanionWithSlotWeapon) {
            // This companion keeps its weapon in the default weapon slot.
            delete m_items[SLOT_DEFAULT_WEAPON];
            m_items[SLOT_DEFAULT_WEAPON] = pItem;
            m_items[nSlot] = nullptr;
        }
    }
    ReadSelection(pSlotTable);
    EquipSelectedWeapon(pCreature);

    CItem* pWeapon = m_items[m_selectedWeapon];
    const BYTE* pFirst = pWeapon != nullptr ? pWeapon->GetAbility(0) : nullptr;
    if (pFirst != nullptr && AbilityType(pFirst) == kEquipmentAbilityLauncher)
        pCreature->SelectLauncherFor(pWeapon);
}

// Position 46 holds the selected slot as an offset from slot 43 (1000 the
// default weapon), position 47 its ability; a selection that names an empty
// slot or an ability the item lacks falls back to the default weapon.
void CGameSpriteEquipment::ReadSelection(const uint16_t* pSlotTable)
{
    m_selectedWeapon = SLOT_DEFAULT_WEAPON;
    m_selectedAbility = 0;
    const int32_t nOffset = static_cast<int16_t>(pSlotTable[SLOT_TABLE_SELECTED_WEAPON]);
    const uint16_t nAbility = pSlotTable[SLOT_TABLE_SELECTED_ABILITY];
    if (nOffset < kLowestSelectionOffset || nOffset > kHighestSelectionOffset)
        return;
    const int32_t nSlot = SLOT_FIRST_WEAPON + nOffset;
    CItem* pItem = m_items[nSlot];
    if (pItem == nullptr || nAbility >= pItem->GetAbilityCount())
        return;
    m_selectedWeapon = static_cast<uint8_t>(nSlot);
    m_selectedAbility = nAbility;
}

// The launcher the selected ability needs first, then the weapon itself,
// each with its effects.
void CGameSpriteEquipment::EquipSelectedWeapon(CGameSprite* pCreature)
{
    CItem* pWeapon = m_items[m_selectedWeapon];
    if (pWeapon == nullptr)
        return;
    const BYTE* pAbility = pWeapon->GetAbility(m_selectedAbility);
    if (pAbility != nullptr && AbilityType(pAbility) == kEquipmentAbilityRanged) {
        CItem* pLauncher = pCreature->GetLauncherItem(pAbility);
        if (pLauncher != nullptr)
            pLauncher->Equip(pCreature, FALSE);
    }
    pWeapon->Equip(pCreature, FALSE);
}

void CGameSpriteEquipment::WriteItemTables(uint16_t* pSlotTable, BYTE** ppItemTable, uint32_t* pItemCount)
{
    EQUIPMENT_ASSERT(pSlotTable != nullptr && ppItemTable != nullptr && pItemCount != nullptr,
                     "WriteItemTables: a table is missing");
    const int32_t nCompanion =
        m_owner != nullptr ? GetCompanionIndex(CString(m_owner->GetScriptName())) : -1;
    // This companion's weapon lives in the default weapon slot while in
    // memory and is written from the first weapon slot. Should that slot
    // hold an item of its own, the weapon is not written.
    CItem* pTemporary = nullptr;
    if (nCompanion == kCompanionWithSlotWeapon && m_items[SLOT_FIRST_WEAPON] == nullptr &&
        m_items[SLOT_DEFAULT_WEAPON] != nullptr) {
        pTemporary = new (std::nothrow) CItem(*m_items[SLOT_DEFAULT_WEAPON]);
        EQUIPMENT_ASSERT(pTemporary != nullptr, "WriteItemTables: the weapon could not be copied");
        m_items[SLOT_FIRST_WEAPON] = pTemporary;
    }

    for (uint32_t i = 0; i < SLOT_TABLE_ENTRIES; ++i)
        pSlotTable[i] = SLOT_TABLE_EMPTY;
    pSlotTable[SLOT_TABLE_SELECTED_WEAPON] = SLOT_TABLE_DEFAULT_WEAPON;
    pSlotTable[SLOT_TABLE_SELECTED_ABILITY] = 0;
    *ppItemTable = nullptr;
    *pItemCount = 0;

    uint32_t nCount = 0;
    for (uint8_t nSlot : kWriteOrder)
        if (m_items[nSlot] != nullptr)
            ++nCount;
    if (nCount != 0) {
        BYTE* pTable = new (std::nothrow) BYTE[static_cast<size_t>(nCount) * ITEM_ENTRY_SIZE]();
        EQUIPMENT_ASSERT(pTable != nullptr, "WriteItemTables: no memory for the item table");
        uint32_t n = 0;
        for (uint8_t nSlot : kWriteOrder) {
            if (m_items[nSlot] == nullptr)
                continue;
            WriteItemEntry(pTable, n, *m_items[nSlot]);
            pSlotTable[kPositionOfSlot[nSlot]] = static_cast<uint16_t>(n);
            ++n;
        }
        EQUIPMENT_ASSERT(n == nCount, "WriteItemTables: the item count does not match");
        if (m_selectedWeapon != SLOT_DEFAULT_WEAPON) {
            pSlotTable[SLOT_TABLE_SELECTED_WEAPON] =
                static_cast<uint16_t>(static_cast<int16_t>(m_selectedWeapon - SLOT_FIRST_WEAPON));
            pSlotTable[SLOT_TABLE_SELECTED_ABILITY] = m_selectedAbility;
        }
        *ppItemTable = pTable;
        *pItemCount = nCount;
    }

    if (pTemporary != nullptr) {
        m_items[SLOT_FIRST_WEAPON] = nullptr;
        delete pTemporary;
    }
}

// ---- Launchers ------------------------------------------------------------------------------

// The slot of the first item of the type launcher kind 1..3 asks for: the
// weapon slots in order, for kind 2 the default weapon first; -1 none.
int32_t CGameSprite::FindLauncherSlot(uint16_t nKind)
{
    if (nKind < 1 || nKind > 3)
        return -1;
    const uint16_t nType = kLauncherItemType[nKind];
    auto holds = [&](int32_t nSlot) {
        CItem* pItem = m_equipment.m_items[nSlot];
        return pItem != nullptr && pItem->GetItemType() == nType;
    };
    if (nKind == kLauncherKindSearchingDefault && holds(Equipment::SLOT_DEFAULT_WEAPON))
        return Equipment::SLOT_DEFAULT_WEAPON;
    for (int32_t nSlot = Equipment::SLOT_FIRST_WEAPON; nSlot <= Equipment::SLOT_LAST_WEAPON; ++nSlot)
        if (holds(nSlot))
            return nSlot;
    return -1;
}

CItem* CGameSprite::GetLauncherItem(const BYTE* pAbility)
{
    if (pAbility == nullptr || AbilityType(pAbility) != kEquipmentAbilityRanged)
        return nullptr;
    const int32_t nSlot = FindLauncherSlot(LauncherKind(pAbility));
    return nSlot >= 0 ? m_equipment.m_items[nSlot] : nullptr;
}

int32_t CGameSprite::GetLauncherSlot(int32_t nSlot, int32_t nAbility)
{
    if (nSlot < 0 || nSlot >= Equipment::NUM_SLOTS || m_equipment.m_items[nSlot] == nullptr)
        return -1;
    const BYTE* pAbility = m_equipment.m_items[nSlot]->GetAbility(nAbility);
    if (pAbility == nullptr || AbilityType(pAbility) != kEquipmentAbilityRanged)
        return -1;
    return FindLauncherSlot(LauncherKind(pAbility));
}

BOOL CGameSprite::HasLauncher(const BYTE* pAbility, CItem* pItem)
{
    if (pAbility == nullptr)
        return FALSE;
    const uint16_t nKind = LauncherKind(pAbility);
    if (pItem != nullptr)
        return nKind >= 1 && nKind <= 3 && pItem->GetItemType() == kLauncherItemType[nKind];
    if (nKind == 0)
        return TRUE;
    return FindLauncherSlot(nKind) >= 0;
}

// ---- Equipping ------------------------------------------------------------------------------

CItem* CGameSprite::SelectedWeapon()
{
    return m_equipment.m_selectedWeapon < Equipment::NUM_SLOTS ? m_equipment.m_items[m_equipment.m_selectedWeapon]
                                                                : nullptr;
}

CItem* CGameSprite::GetSelectedLauncher()
{
    CItem* pWeapon = SelectedWeapon();
    return pWeapon != nullptr ? GetLauncherItem(pWeapon->GetAbility(m_equipment.m_selectedAbility)) : nullptr;
}

void CGameSprite::EquipAll(BOOL bLookOnly)
{
    for (uint8_t nSlot : kWornOrder)
        if (m_equipment.m_items[nSlot] != nullptr)
            m_equipment.m_items[nSlot]->Equip(this, bLookOnly);
    CItem* pWeapon = SelectedWeapon();
    if (pWeapon != nullptr)
        pWeapon->Equip(this, bLookOnly);
    if (CItem* pLauncher = GetSelectedLauncher())
        pLauncher->Equip(this, bLookOnly);
}

void CGameSprite::UnequipAll(BOOL bLookOnly)
{
    for (uint8_t nSlot : kWornOrder)
        if (m_equipment.m_items[nSlot] != nullptr)
            m_equipment.m_items[nSlot]->Unequip(this, TRUE, bLookOnly);
    CItem* pWeapon = SelectedWeapon();
    if (pWeapon != nullptr)
        pWeapon->Unequip(this, TRUE, bLookOnly);
    if (CItem* pLauncher = GetSelectedLauncher())
        pLauncher->Unequip(this, TRUE, bLookOnly);
}

void CGameSprite::EquipSlot(int32_t nSlot)
{
    if (nSlot < 0 || nSlot > Equipment::SLOT_DEFAULT_WEAPON || m_equipment.m_items[nSlot] == nullptr)
        return;
    m_equipment.m_items[nSlot]->Equip(this, FALSE);
}

// Worn slots and the default weapon are unequipped as they stand; the
// override weapon never is; any other slot only while it holds the weapon
// in use, together with its launcher.
void CGameSprite::UnequipSlot(int32_t nSlot)
{
    if (nSlot < 0 || nSlot >= Equipment::NUM_SLOTS || nSlot == Equipment::SLOT_OVERRIDE_WEAPON)
        return;
    CItem* pItem = m_equipment.m_items[nSlot];
    if (pItem == nullptr)
        return;
    if (nSlot <= Equipment::SLOT_DEFAULT_WEAPON) {
        pItem->Unequip(this, TRUE, FALSE);
        return;
    }
    if (nSlot != m_equipment.m_selectedWeapon)
        return;
    pItem->Unequip(this, TRUE, FALSE);
    if (CItem* pLauncher = GetSelectedLauncher())
        pLauncher->Unequip(this, TRUE, FALSE);
}
