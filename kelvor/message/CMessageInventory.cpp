/*
 * Carries item slots between machines and applies them to a creature. The whole-inventory message
 * borrows a creature's item pointers and writes the filled slots; on the receiving side it builds
 * items of its own, which Run moves into the creature slot by slot. The single-slot message
 * carries a resource name and counts instead, builds the item in Run and then posts a
 * whole-inventory message. Ownership ties the steps together: a received item belongs to its
 * message until Run hands it to the creature or disposes of it.
 */
#include "message/CMessage.h"

#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "screen/CGameScreen.h"

#include <vector>

// Inventory messages: a creature's whole set of item slots, and one new item
// made in one slot.

namespace {

constexpr uint16_t kItemResourceType = 1005;

BOOL IsSlot(int32_t slot)
{
    // The upper bound is exclusive, so -1 and SLOT_COUNT both fail. Callers rely on this before
    // they index an item array.
    return slot >= 0 && slot < CMessageSetInventory::SLOT_COUNT;
}

BOOL IsQuiverOrQuickWeapon(int32_t slot)
{
    // Both ranges include their ends: 43 and 46 count as quick weapon slots. ReplaceSlot unequips
    // such a slot only while its item is in use.
    return (slot >= CGameSpriteEquipment::SLOT_FIRST_QUIVER && slot <= CGameSpriteEquipment::SLOT_LAST_QUIVER) ||
           (slot >= 43 && slot <= 46);
}

// Whether two items differ in anything the inventory message carries.
BOOL ItemsDiffer(CItem* pOne, CItem* pOther)
{
    // Exactly one missing item is a difference. Past this test the items are both present or both
    // null, so checking one pointer is enough.
    if ((pOne == nullptr) != (pOther == nullptr))
        return TRUE;
    if (pOne == nullptr)
        return FALSE;
    for (int32_t n = 0; n < 3; ++n)
        if (pOne->GetUsageCount(n) != pOther->GetUsageCount(n))
            return TRUE;
    // A slot is left alone when all these fields match, so any field added to the item's wire form
    // must be compared here too, or a change in it alone would not be applied.
    return pOne->m_extraValue != pOther->m_extraValue || pOne->m_flags != pOther->m_flags ||
           !(pOne->m_resRef == pOther->m_resRef);
}

// Takes ownership of the item: the caller must not delete it afterwards. It goes to the game's
// disposable list, or is deleted at once when there is no game.
void DisposeOf(CItem* pItem)
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr)
        pGame->AddDisposableItem(pItem);
    else
        delete pItem;
}

// A long string: 32-bit length and the characters.
void WriteLongText(CMessageWriter& writer, const CString& text)
{
    const uint32_t nLength = static_cast<uint32_t>(text.GetLength());
    writer.WriteU32(nLength);
    // No terminator is written: a four-character text takes eight bytes, four for the length and
    // four for the characters.
    writer.WriteBytes(static_cast<LPCSTR>(text), nLength);
}

// A long string whose length does not pass the frame's end.
BOOL ReadLongText(CMessageReader& reader, CString& text)
{
    uint32_t nLength = 0;
    // The length is tested before the buffer is allocated, so a claimed length of 4000000000 in a
    // short frame is refused without reserving that memory.
    if (!reader.ReadU32(nLength) || nLength > reader.GetRemaining())
        return FALSE;
    std::vector<uint8_t> bytes(nLength);
    if (!reader.ReadBytes(bytes.data(), nLength))
        return FALSE;
    text = CString(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(nLength));
    return TRUE;
}

// One slot of the run: the message's item (taken out of the message)
// replaces the creature's when they differ.
void ReplaceSlot(CItem*& pMessageItem, CGameSprite* pCreature, int32_t nSlot, CItem* pLauncher)
{
    CGameSpriteEquipment& equipment = pCreature->m_equipment;
    CItem* pNew = pMessageItem;
    CItem* pOld = equipment.m_items[nSlot];
    // Clearing the message's pointer here moves ownership out, so the destructor cannot delete an
    // item that the creature now holds or that was disposed of.
    pMessageItem = nullptr;
    // With equal items the creature keeps its own object, so its pointer and equipped state stay
    // undisturbed and only the received copy goes.
    if (!ItemsDiffer(pNew, pOld)) {
        if (pNew != nullptr)
            DisposeOf(pNew);
        return;
    }
    const BOOL bWorn = nSlot <= CGameSpriteEquipment::SLOT_LAST_WORN;
    if (pOld != nullptr) {
        // Unequipping gets just the slot number, so it must happen while the old item is still in
        // the slot. With slot 44 selected, a change in slot 45 unequips only if 45 holds the
        // launcher.
        if (bWorn || (IsQuiverOrQuickWeapon(nSlot) && (nSlot == equipment.m_selectedWeapon || pOld == pLauncher)))
            pCreature->UnequipSlot(nSlot);
        DisposeOf(pOld);
    }
    equipment.m_items[nSlot] = pNew;
    if (pNew == nullptr)
        return;
    if (bWorn)
        pCreature->EquipSlot(nSlot);
    // The selection still names this slot but the item behind it is new, so the weapon is selected
    // again with the creature's current ability. The message's own selection follows later, in
    // Run.
    if (nSlot == equipment.m_selectedWeapon)
        pCreature->SelectWeaponAbility(static_cast<uint8_t>(nSlot), static_cast<uint8_t>(equipment.m_selectedAbility),
                                       0, 1);
}

void RefreshScreen(int32_t targetId)
{
    if (CGameScreen* pScreen = GetActiveGameScreen())
        pScreen->RefreshCharacter(targetId);
}

} // namespace

// ---- "4" ---------------------------------------------------------------------

CMessageSetInventory::CMessageSetInventory(CGameSprite* creature, int32_t callerId, int32_t targetId)
    : CMessage(callerId, targetId)
{
    if (creature == nullptr)
        return;
    const CGameSpriteEquipment& equipment = creature->m_equipment;
    // Only pointers are copied. MarshalMessage reads through them, so the creature's items must
    // still exist when the message is written.
    for (int i = 0; i < SLOT_COUNT; ++i)
        m_items[i] = equipment.m_items[i];
    m_selectedWeapon = equipment.m_selectedWeapon;
    m_selectedAbility = static_cast<int16_t>(equipment.m_selectedAbility);
}

// A creature's own items are forgotten, never deleted; the items read from
// a frame that no run took over are deleted.
CMessageSetInventory::~CMessageSetInventory()
{
    if (!m_ownsItems)
        return;
    for (CItem* pItem : m_items)
        delete pItem;
}

void CMessageSetInventory::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    // The count precedes the entries in the frame, so it takes a pass of its own. Items in slots 2
    // and 5 give a count of 2, then 2 and its item, then 5 and its item.
    int16_t nCount = 0;
    for (CItem* pItem : m_items)
        nCount = static_cast<int16_t>(nCount + (pItem != nullptr ? 1 : 0));
    writer.WriteI16(nCount);
    writer.WriteU8(m_selectedWeapon);
    writer.WriteI16(m_selectedAbility);
    for (int16_t nSlot = 0; nSlot < SLOT_COUNT; ++nSlot) {
        if (m_items[nSlot] == nullptr)
            continue;
        writer.WriteI16(nSlot);
        writer.WriteItem(*m_items[nSlot]);
    }
    writer.Finish(data, size);
}

// An unknown target stays -1 and the frame is still read; a bad count or
// slot number refuses it.
BOOL CMessageSetInventory::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    if (m_ownsItems)
        for (CItem*& pItem : m_items) {
            delete pItem;
            pItem = nullptr;
        }
    for (CItem*& pItem : m_items)
        pItem = nullptr;
    // Ownership is claimed after borrowed pointers are cleared, so the creature's items are not
    // deleted, and before the first item is read, so a frame refused midway still has its items
    // freed.
    m_ownsItems = TRUE;
    int16_t nCount = 0;
    if (!reader.ReadTargetOrNone(m_targetId) || !reader.ReadI16(nCount) || !reader.ReadU8(m_selectedWeapon) ||
        !reader.ReadI16(m_selectedAbility) || nCount < 0 || nCount > SLOT_COUNT)
        return FALSE;
    for (int16_t i = 0; i < nCount; ++i) {
        int16_t nSlot = -1;
        // A slot named twice refuses the frame; storing the second item would lose the pointer to
        // the first.
        if (!reader.ReadI16(nSlot) || !IsSlot(nSlot) || m_items[nSlot] != nullptr)
            return FALSE;
        CItem* pItem = new CItem;
        if (!reader.ReadItem(*pItem)) {
            // The item is not yet in m_items, so the destructor would not find it.
            delete pItem;
            return FALSE;
        }
        m_items[nSlot] = pItem;
    }
    return TRUE;
}

// Replaces every slot whose item differs; equal items read from the frame
// are disposed of, and the creature's replaced items too.
void CMessageSetInventory::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    // The items stay with the message here, and its destructor deletes them.
    if (pCreature == nullptr)
        return;
    CGameSpriteEquipment& equipment = pCreature->m_equipment;
    CItem* pLauncher = nullptr;
    CItem* pWeapon = equipment.m_selectedWeapon < SLOT_COUNT ? equipment.m_items[equipment.m_selectedWeapon] : nullptr;
    if (pWeapon == nullptr) {
        pCreature->SelectWeaponAbility(CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, 0, 0, 0);
    } else if (const BYTE* pAbility = pWeapon->GetAbility(equipment.m_selectedAbility)) {
        // The launcher is looked up before the loop, while the old weapon is still in place;
        // ReplaceSlot needs it to recognise a slot that is in use without being selected.
        pLauncher = pCreature->GetLauncherItem(pAbility);
    }
    for (int32_t nSlot = 0; nSlot < SLOT_COUNT; ++nSlot)
        ReplaceSlot(m_items[nSlot], pCreature, nSlot, pLauncher);
    // The cast undoes the constructor's narrowing: an ability of 65535 is stored as -1 and must
    // compare as 65535 again.
    if (m_selectedWeapon != equipment.m_selectedWeapon ||
        static_cast<uint16_t>(m_selectedAbility) != equipment.m_selectedAbility)
        pCreature->SelectWeaponAbility(m_selectedWeapon, static_cast<uint8_t>(m_selectedAbility), 0, 1);
    RefreshScreen(m_targetId);
}

// ---- ">" ---------------------------------------------------------------------

void CMessageCreateItemInSlot::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_slot);
    writer.WriteI32(m_count1);
    writer.WriteI32(m_count2);
    writer.WriteI32(m_count3);
    WriteLongText(writer, m_name);
    writer.Finish(data, size);
}

BOOL CMessageCreateItemInSlot::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    // ReadLongText assigns the text only on success, so clearing it first keeps an earlier name
    // from surviving a refused frame.
    m_name.Empty();
    return reader.ReadTarget(m_targetId) && reader.ReadI32(m_slot) && IsSlot(m_slot) && reader.ReadI32(m_count1) &&
           reader.ReadI32(m_count2) && reader.ReadI32(m_count3) && ReadLongText(reader, m_name);
}

// Empties the slot, makes the named item there when it is an item resource,
// and announces the creature's inventory.
void CMessageCreateItemInSlot::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    // The slot is tested again because a message made directly by its constructor has not been
    // through UnmarshalMessage.
    if (pCreature == nullptr || !IsSlot(m_slot))
        return;
    CGameSpriteEquipment& equipment = pCreature->m_equipment;
    if (CItem* pOld = equipment.m_items[m_slot]) {
        pCreature->UnequipSlot(m_slot);
        DisposeOf(pOld);
        // The slot is emptied before another weapon is chosen, so the choice cannot find the item
        // just disposed of.
        equipment.m_items[m_slot] = nullptr;
        if (m_slot == equipment.m_selectedWeapon)
            pCreature->SelectBestMeleeWeapon();
    }
    const CResourceName name(m_name);
    // A name without an entry of the item type creates nothing, and the slot stays empty.
    if (g_pDravek != nullptr && !name.IsEmpty() &&
        g_pDravek->m_dimm.m_keyTable.FindEntry(name, kItemResourceType) != nullptr) {
        equipment.m_items[m_slot] = new CItem(name, static_cast<int16_t>(m_count1), static_cast<int16_t>(m_count2),
                                              static_cast<int16_t>(m_count3), 0, 0);
        pCreature->EquipSlot(m_slot);
        // A new item in a quick weapon slot is also selected, with ability 0; one in a quiver slot
        // is only equipped.
        if (m_slot >= 43 && m_slot <= 46)
            pCreature->SelectWeaponAbility(static_cast<uint8_t>(m_slot), 0, 1, 1);
    }
    // Posted even when no item was made, so that the emptied slot is announced as well.
    PostGameMessage(new CMessageSetInventory(pCreature, m_targetId, m_targetId));
    RefreshScreen(m_targetId);
}
