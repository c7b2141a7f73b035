#include "message/CMessage.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameDoor.h"
#include "screen/CGameScreen.h"

// Small changes of one creature or one door: a door opened or closed on
// behalf of an actor, a door's whole state, a creature's path, activity,
// turn mask, trigger block, leaving flag, and the item destroyed in a slot.

namespace {


CGameDoor* GetDoor(const CMessageTargetHold& hold)
{
    if (hold.Get() == nullptr || hold.Get()->GetObjectType() != CGameObject::TYPE_DOOR)
        return nullptr;
    return static_cast<CGameDoor*>(hold.Get());
}

} // namespace

// ---- "S" ---------------------------------------------------------------------

void CMessageSetDoorOpen::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.WriteReference(m_callerId);
    writer.WriteU8(m_open);
    writer.Finish(data, size);
}

BOOL CMessageSetDoorOpen::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadTargetOrNone(m_callerId) && reader.ReadU8(m_open);
}

// A door already in the wanted state is left alone without looking at the
// caller; otherwise it toggles on behalf of the caller's selector.
void CMessageSetDoorOpen::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameDoor* pDoor = GetDoor(hold);
    if (pDoor == nullptr || (pDoor->m_flags & CGameDoor::FLAG_OPEN) == m_open)
        return;
    CGameObject* pCaller = nullptr;
    if (m_callerId == -1 || g_pObjectRegistry->GetShareFast(m_callerId, &pCaller) != CGameObjectRegistry::kDone)
        return;
    const CAIObjectType actor = pCaller->GetAIType();
    pDoor->ToggleOpen(actor);
    g_pObjectRegistry->ReleaseShareFast(m_callerId);
}

// ---- "T" ---------------------------------------------------------------------

CMessageDoorStatus::CMessageDoorStatus(CGameDoor* door, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
    if (door == nullptr)
        return;
    m_open = static_cast<uint8_t>(door->m_flags & CGameDoor::FLAG_OPEN);
    m_flags = door->m_flags;
    m_trapDetected = door->m_trapDetected;
    m_trapped = door->m_trapped;
}

void CMessageDoorStatus::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_open);
    writer.WriteU32(m_flags);
    writer.WriteU16(m_trapped);
    writer.WriteU16(m_trapDetected);
    writer.Finish(data, size);
}

BOOL CMessageDoorStatus::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_open) && reader.ReadU32(m_flags) &&
           reader.ReadU16(m_trapped) && reader.ReadU16(m_trapDetected);
}

void CMessageDoorStatus::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameDoor* pDoor = GetDoor(hold))
        pDoor->SetDoorState(m_open, m_flags, m_trapped, m_trapDetected);
}

// ---- "U" ---------------------------------------------------------------------

void CMessageClearPath::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageClearPath::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId);
}

void CMessageClearPath::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    pCreature->ClearPath();
    pCreature->CancelPathSearch();
}

// ---- "l" ---------------------------------------------------------------------

void CMessageSetActive::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_aiActive);
    writer.WriteI32(m_renderActive);
    writer.Finish(data, size);
}

BOOL CMessageSetActive::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI32(m_aiActive) && reader.ReadI32(m_renderActive);
}

void CMessageSetActive::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    pCreature->m_aiActive = m_aiActive;
    pCreature->m_renderActive = m_renderActive;
}

// ---- "m" ---------------------------------------------------------------------

void CMessageSetUpdateMask::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_mask);
    writer.Finish(data, size);
}

BOOL CMessageSetUpdateMask::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU8(m_mask);
}

void CMessageSetUpdateMask::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_updateMask = m_mask;
}

// ---- "n" ---------------------------------------------------------------------

void CMessageBlockTriggers::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_countdown);
    writer.Finish(data, size);
}

BOOL CMessageBlockTriggers::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI16(m_countdown);
}

// The dialogue hold is the countdown during which the AI drops triggers.
void CMessageBlockTriggers::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_dialogueHoldTicks = m_countdown;
}

// ---- "(" ---------------------------------------------------------------------

void CMessageSetLeaving::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.Finish(data, size);
}

BOOL CMessageSetLeaving::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId);
}

void CMessageSetLeaving::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_leavingArea = 1;
}

// ---- "i" ---------------------------------------------------------------------

void CMessageDestroyItem::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_slot);
    writer.Finish(data, size);
}

// A slot number outside 0..46 is refused.
BOOL CMessageDestroyItem::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI16(m_slot) && m_slot >= 0 &&
           m_slot < CGameSpriteEquipment::NUM_SLOTS;
}

// Empties the slot (its item goes to the disposable list), posts the
// creature's inventory and tells the screen, also for an empty slot. A slot
// number outside 0..46 is ignored.
void CMessageDestroyItem::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr || m_slot < 0 || m_slot >= CGameSpriteEquipment::NUM_SLOTS)
        return;
    CItem*& pSlot = pCreature->m_equipment.m_items[m_slot];
    if (pSlot != nullptr) {
        pCreature->UnequipSlot(m_slot);
        CItem* pItem = pSlot;
        pSlot = nullptr;
        if (CVtxGame* pGame = Game())
            pGame->AddDisposableItem(pItem);
        else
            delete pItem;
        if (m_slot == pCreature->m_equipment.m_selectedWeapon)
            pCreature->SelectBestMeleeWeapon();
    }
    PostGameMessage(new CMessageSetInventory(pCreature, m_targetId, m_targetId));
    if (CGameScreen* pScreen = GetActiveGameScreen())
        pScreen->RefreshCharacter(m_targetId);
}
