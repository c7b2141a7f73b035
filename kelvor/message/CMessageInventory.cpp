#include "message/CMessage.h"

#include "creature/ObjCreature.h"

// Inventory messages. Their payloads and runs come with the second half of
// the family; until then each gives size 0 when marshalled, refuses a frame
// and does nothing when run. The inventory message already records a
// creature's item slots when built.

void CMessageSetInventory::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageSetInventory::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageSetInventory::Run()
{
}

void CMessageCreateItemInSlot::MarshalMessage(uint8_t** data, uint32_t* size)
{
    *data = nullptr;
    *size = 0;
}

BOOL CMessageCreateItemInSlot::UnmarshalMessage(const uint8_t* /*data*/, uint32_t /*size*/)
{
    return FALSE;
}

void CMessageCreateItemInSlot::Run()
{
}

CMessageSetInventory::CMessageSetInventory(CGameSprite* creature, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
    if (creature == nullptr)
        return;
    const CGameSpriteEquipment& equipment = creature->m_equipment;
    for (int i = 0; i < SLOT_COUNT; ++i)
        m_items[i] = equipment.m_items[i];
    m_selectedWeapon = equipment.m_selectedWeapon;
    m_selectedAbility = static_cast<int16_t>(equipment.m_selectedAbility);
}

// The creature's own items are forgotten, never deleted.
CMessageSetInventory::~CMessageSetInventory()
{
    if (!m_ownsItems)
        return;
    for (CItem* pItem : m_items)
        delete pItem;
}
