// The creature's equipment: the item-slot and item tables of the creature
// file, the default weapon every creature holds in slot 10, the launcher a
// ranged ability needs, and equipping and unequipping the slots.
#include "creature/ObjCreature.h"

#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "util/ByteOrder.h"

namespace {

// The 16-bit launcher kind of an item ability record (0 none).
constexpr uint32_t kEquipmentAbilityLauncherKind = 16;

} // namespace

// Least body: no item is read from the tables yet; slot 10 gets the plain
// default weapon, selected with ability 0 and not equipped.
void CGameSpriteEquipment::ReadItemTables(uint16_t* /*pSlotTable*/, const BYTE* /*pItemTable*/,
                                          uint32_t /*nItemCount*/, CGameSprite* pCreature)
{
    m_owner = pCreature;
    delete m_items[SLOT_DEFAULT_WEAPON];
    m_items[SLOT_DEFAULT_WEAPON] = new CItem(CResourceName(CRuleTables::FIST), 0, 0, 0, 0, 0);
    m_selectedWeapon = SLOT_DEFAULT_WEAPON;
    m_selectedAbility = 0;
}

// Least body: no item is written yet; every position empty, the default
// weapon selected with ability 0.
void CGameSpriteEquipment::WriteItemTables(uint16_t* pSlotTable, BYTE** ppItemTable, uint32_t* pItemCount)
{
    DK_ASSERT(pSlotTable != nullptr && ppItemTable != nullptr && pItemCount != nullptr);
    for (uint32_t i = 0; i < SLOT_TABLE_SELECTED_WEAPON; ++i)
        pSlotTable[i] = SLOT_TABLE_EMPTY;
    pSlotTable[SLOT_TABLE_SELECTED_WEAPON] = SLOT_TABLE_DEFAULT_WEAPON;
    pSlotTable[SLOT_TABLE_SELECTED_ABILITY] = 0;
    *ppItemTable = nullptr;
    *pItemCount = 0;
}

// Least body: no launcher is looked up yet.
CItem* CGameSprite::GetLauncherItem(const BYTE* /*pAbility*/)
{
    return nullptr;
}

// Least body: no launcher is looked up yet, so only an ability that needs
// none (launcher kind 0), asked without an item, has its launcher.
BOOL CGameSprite::HasLauncher(const BYTE* pAbility, CItem* pItem)
{
    if (pAbility == nullptr || pItem != nullptr)
        return FALSE;
    return platform::ReadLE16(pAbility + kEquipmentAbilityLauncherKind) == 0;
}
