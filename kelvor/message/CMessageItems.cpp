#include "message/CMessage.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameContainer.h"
#include "screen/CGameScreen.h"

// Items and containers: an item given to a creature, one slot of a
// container, a container's whole item list, and its flags and trap state.

namespace {

constexpr int16_t kFeedbackInventoryFull = 8;

// The active screen learns that an object's items changed.
void RefreshCharacterOnScreen(int32_t objectId)
{
    if (CGameScreen* pScreen = GetActiveGameScreen())
        pScreen->RefreshCharacter(objectId);
}

} // namespace

// ---- "C" ---------------------------------------------------------------------

void CMessageGiveItem::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteItem(m_item);
    writer.Finish(data, size);
}

BOOL CMessageGiveItem::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadItem(m_item);
}

// The first empty inventory slot takes a copy; with none the creature drops
// it, and a party member says why.
void CMessageGiveItem::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    CItem** items = pCreature->m_equipment.m_items;
    int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_INVENTORY;
    while (nSlot <= CGameSpriteEquipment::SLOT_LAST_INVENTORY && items[nSlot] != nullptr)
        ++nSlot;
    if (nSlot <= CGameSpriteEquipment::SLOT_LAST_INVENTORY) {
        items[nSlot] = new CItem(m_item);
        pCreature->EquipSlot(nSlot);
        PostGameMessage(new CMessageSetInventory(pCreature, m_targetId, m_targetId));
    } else {
        pCreature->DropItemOnGround(new CItem(m_item));
        CVtxGame* pGame = Game();
        if (pGame != nullptr && pGame->GetCharacterIndex(m_targetId) != -1)
            pGame->DisplayFeedback(kFeedbackInventoryFull, m_targetId);
    }
    RefreshCharacterOnScreen(m_targetId);
}

// ---- "M" ---------------------------------------------------------------------

void CMessageContainerItems::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_slot);
    writer.WriteU8(m_compact);
    writer.WriteItem(m_item);
    writer.Finish(data, size);
}

// The slot must be one the target container has: a negative one is the
// container's internal error, and one at or past its items would be
// appended instead of placed.
BOOL CMessageContainerItems::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    if (!reader.ReadTarget(m_targetId) || !reader.ReadI16(m_slot) || !reader.ReadU8(m_compact) ||
        !reader.ReadItem(m_item) || m_slot < 0)
        return FALSE;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_targetId, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    const BOOL bInside = pObject->GetObjectType() != CGameObject::TYPE_CONTAINER ||
                         m_slot < static_cast<CGameContainer*>(pObject)->GetItemCount();
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
    m_received = TRUE;
    return bInside;
}

// Here the item a slot held before is the caller's (the exchange's cursor
// took it); the slot item another machine replaces is nobody's and goes to
// the disposable list.
void CMessageContainerItems::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (hold.Get() == nullptr || hold.Get()->GetObjectType() != CGameObject::TYPE_CONTAINER)
        return;
    CGameContainer* pContainer = static_cast<CGameContainer*>(hold.Get());
    CItem* pOld = m_received ? pContainer->GetItem(m_slot) : nullptr;
    CItem* pNew = m_item.m_resRef.IsEmpty() ? nullptr : new CItem(m_item);
    pContainer->SetItem(m_slot, pNew);
    CVtxGame* pGame = Game();
    if (pOld != nullptr && pOld != pContainer->GetItem(m_slot)) {
        if (pGame != nullptr)
            pGame->AddDisposableItem(pOld);
        else
            delete pOld;
    }
    if (m_compact == 1)
        pContainer->CompactItems();
    else
        PostGameMessage(new CMessageContainerContents(pContainer, m_targetId, m_targetId));
}

// ---- "N" ---------------------------------------------------------------------

CMessageContainerContents::CMessageContainerContents(CGameContainer* container, int32_t callerId,
                                                     int32_t targetId)
    : CMessage(callerId, targetId)
{
    if (container == nullptr || container->GetItemCount() <= 0)
        return;
    m_slotCount = container->GetItemCount();
    m_items = new CItem*[m_slotCount];
    for (int16_t i = 0; i < m_slotCount; ++i)
        m_items[i] = container->GetItem(i);
}

// The container's items are never deleted here; the items a received frame
// made are, when no run took them.
CMessageContainerContents::~CMessageContainerContents()
{
    if (m_ownsItems)
        for (int16_t i = 0; i < m_slotCount; ++i)
            delete m_items[i];
    delete[] m_items;
}

void CMessageContainerContents::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    int16_t nUsed = 0;
    for (int16_t i = 0; i < m_slotCount; ++i)
        if (m_items[i] != nullptr)
            ++nUsed;
    writer.WriteI16(m_slotCount);
    writer.WriteI16(nUsed);
    for (int16_t i = 0; i < m_slotCount; ++i) {
        if (m_items[i] == nullptr)
            continue;
        writer.WriteI16(i);
        writer.WriteItem(*m_items[i]);
    }
    writer.Finish(data, size);
}

// Refuses an entry whose slot index is not below the slot count.
BOOL CMessageContainerContents::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    int16_t nSlotCount, nUsed;
    if (!reader.ReadTargetOrNone(m_targetId) || !reader.ReadI16(nSlotCount) || !reader.ReadI16(nUsed) ||
        nSlotCount < 0 || nUsed < 0)
        return FALSE;
    if (m_ownsItems)
        for (int16_t i = 0; i < m_slotCount; ++i)
            delete m_items[i];
    delete[] m_items;
    m_slotCount = nSlotCount;
    m_items = new CItem*[nSlotCount > 0 ? nSlotCount : 1]();
    m_ownsItems = TRUE;
    for (int16_t n = 0; n < nUsed; ++n) {
        int16_t nSlot;
        if (!reader.ReadI16(nSlot) || nSlot < 0 || nSlot >= nSlotCount)
            return FALSE;
        delete m_items[nSlot];
        m_items[nSlot] = new CItem;
        if (!reader.ReadItem(*m_items[nSlot]))
            return FALSE;
    }
    return TRUE;
}

// The container ends up with exactly the message's slots; the items it
// loses go to the game's disposable list.
void CMessageContainerContents::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (hold.Get() == nullptr || hold.Get()->GetObjectType() != CGameObject::TYPE_CONTAINER)
        return;
    CGameContainer* pContainer = static_cast<CGameContainer*>(hold.Get());
    CVtxGame* pGame = Game();
    const auto dispose = [pGame](CItem* pItem) {
        if (pGame != nullptr)
            pGame->AddDisposableItem(pItem);
        else
            delete pItem;
    };
    // Every slot is set first and the container refreshed once: a refresh
    // per slot would walk the whole list for each of them.
    const int16_t nCount = m_slotCount > pContainer->GetItemCount() ? m_slotCount : pContainer->GetItemCount();
    for (int16_t i = 0; i < nCount; ++i) {
        CItem* pOld = pContainer->GetItem(i);
        CItem* pNew = i < m_slotCount ? m_items[i] : nullptr;
        if (!pContainer->PutItem(i, pNew)) {
            dispose(pNew);
            continue;
        }
        if (pOld != nullptr && pOld != pNew)
            dispose(pOld);
    }
    pContainer->OnItemsChanged(-1);
    // The container now holds the message's items.
    m_ownsItems = FALSE;
}

// ---- "O" ---------------------------------------------------------------------

void CMessageContainerStatus::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU32(m_flags);
    writer.WriteU16(m_trapped);
    writer.WriteU16(m_trapDetected);
    writer.Finish(data, size);
}

BOOL CMessageContainerStatus::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadU32(m_flags) && reader.ReadU16(m_trapped) &&
           reader.ReadU16(m_trapDetected);
}

void CMessageContainerStatus::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (hold.Get() == nullptr || hold.Get()->GetObjectType() != CGameObject::TYPE_CONTAINER)
        return;
    CGameContainer* pContainer = static_cast<CGameContainer*>(hold.Get());
    pContainer->SetFlags(m_flags);
    pContainer->SetTrapped(m_trapped);
    pContainer->SetTrapDetected(m_trapDetected);
}
