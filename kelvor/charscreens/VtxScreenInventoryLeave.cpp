// The inventory screen: leaving the screen with an item on the cursor, and the ground piles.
#include "charscreens/VtxScreenInventory.h"

#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"

#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"


namespace inventoryleave {

// The backpack's slot controls.
constexpr int32_t kFirstBackpackControl = 24;
constexpr int32_t kLastBackpackControl = 43;

// A container slot past the end: an item put there is added to the list.
constexpr int16_t kAppendSlot = 0x7FFF;
// The whole stack, as the container exchange counts it.
constexpr int16_t kWholeStackAmount = static_cast<int16_t>(0xFFFF);

// An item with this flag is kept while any other way exists.
constexpr uint32_t kKeepItemFlag = 0x1;

// The current hit points of a party member; false when it cannot be held.
bool ReadHitPoints(int32_t nMemberId, int32_t& nHitPoints)
{
    return inventorydata::WithMemberShared(nMemberId, [&](CGameSprite& member) {
        nHitPoints = characterdata::ReadRecord16s(member, CGameSprite::OFS_HIT_POINTS);
    });
}

// Asks for a pile's empty entries to be dropped at the next tick.
void QueueCompaction(int32_t nPileId)
{
    PostGameMessage(new CMessageContainerItems(kAppendSlot, 1, nullptr, nPileId, nPileId));
}

} // namespace inventoryleave

// Callers pass the selected member's index; the pile is looked up once per
// visit and kept.
int32_t CVtxScreenInventory::GetGroundPile(int32_t nMember, BOOL bCreate)
{
    INVENTORY_ASSERT(nMember >= 0 && nMember < kPartyMax, "a party index is 0 to 5");
    if (nMember < 0 || nMember >= kPartyMax)
        return -1;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return -1;
    const int32_t nMemberId = pGame->GetCharacterId(static_cast<int16_t>(nMember));
    int32_t nHitPoints = 0;
    if (!inventoryleave::ReadHitPoints(nMemberId, nHitPoints))
        return -1;
    if (!bCreate && nHitPoints <= 0)
        return -1;
    if (!m_groundPileFetched[nMember]) {
        m_groundPileIds[nMember] = pGame->GetGroundPileAtObject(nMemberId);
        m_groundPileFetched[nMember] = 1;
    }
    return m_groundPileIds[nMember];
}

void CVtxScreenInventory::FlushGroundPiles()
{
    for (int32_t i = 0; i < kPartyMax; ++i) {
        if (m_groundPileFetched[i] && m_groundPileIds[i] != -1)
            inventoryleave::QueueCompaction(m_groundPileIds[i]);
        m_groundPileFetched[i] = 0;
    }
}

// The cursor item goes back to where it came from, else into the backpack,
// else onto the ground at the member's feet; only when all of these fail
// is an item destroyed, and an item with the keep flag goes into the
// backpack in place of one without it.
void CVtxScreenInventory::OnLeave()
{
    while (CUILayoutPanel* pTop = GetTopPopup()) {
        OnPopupCancel();
        // A pop-up that would not close would hold the switch for ever.
        if (GetTopPopup() == pTop)
            break;
    }

    if (m_pCursorItem != nullptr) {
        m_clearMessageOnActivate = 1;
        const int32_t nShownMember = m_selectedMember;
        // An item whose origin member was lost (a move whose record update
        // failed keeps the old origin while the cursor changed) skips the
        // origin slot and keeps the shown member.
        const bool bHasOrigin = m_cursorOriginMember >= 0 && m_cursorOriginMember < kPartyMax;
        if (bHasOrigin)
            m_selectedMember = m_cursorOriginMember;

        // Back to the origin slot: an empty one, or one of the same stack.
        if (bHasOrigin && m_cursorOriginControl >= 0) {
            CItem* pSlotItem = nullptr;
            DWORD nName = 0;
            CResourceName icon, itemName;
            uint16_t nCount = 0;
            const BOOL bFull = GetControlItemInfo(m_cursorOriginControl, pSlotItem, nName, icon, itemName, nCount);
            if (!bFull || pSlotItem == nullptr)
                SwapWithSlot(m_cursorOriginControl, FALSE, kWholeStack);
            else if (itemName == m_pCursorItem->m_resRef && m_pCursorItem->GetMaxStackAmount() > 1)
                SwapWithSlot(m_cursorOriginControl, FALSE, kWholeStack);
        }

        // Into the backpack, topping up stacks on the way to an empty slot.
        for (int32_t nControl = inventoryleave::kFirstBackpackControl;
             m_pCursorItem != nullptr && nControl <= inventoryleave::kLastBackpackControl; ++nControl) {
            CItem* pSlotItem = nullptr;
            DWORD nName = 0;
            CResourceName icon, itemName;
            uint16_t nCount = 0;
            const BOOL bFull = GetControlItemInfo(nControl, pSlotItem, nName, icon, itemName, nCount);
            if (!bFull || pSlotItem == nullptr) {
                SwapWithSlot(nControl, FALSE, kWholeStack);
                break;
            }
            if (itemName == m_pCursorItem->m_resRef && m_pCursorItem->GetMaxStackAmount() > 1)
                SwapWithSlot(nControl, FALSE, kWholeStack);
        }

        // Onto the ground at the member's feet.
        if (m_pCursorItem != nullptr) {
            const int32_t nPile = GetGroundPile(m_selectedMember, TRUE);
            if (nPile != -1) {
                DWORD nCode = 0;
                RequiredGame().SwapItemWithContainer(nPile, inventoryleave::kAppendSlot, m_pCursorItem,
                                                     nCode, inventoryleave::kWholeStackAmount, 0);
                inventoryleave::QueueCompaction(nPile);
            }
        }

        // Last resort.
        if (m_pCursorItem != nullptr) {
            if ((m_pCursorItem->GetItemFlags() & inventoryleave::kKeepItemFlag) != 0) {
                for (int32_t nControl = inventoryleave::kFirstBackpackControl;
                     nControl <= inventoryleave::kLastBackpackControl; ++nControl) {
                    CItem* pSlotItem = nullptr;
                    DWORD nName = 0;
                    CResourceName icon, itemName;
                    uint16_t nCount = 0;
                    if (GetControlItemInfo(nControl, pSlotItem, nName, icon, itemName, nCount) &&
                        pSlotItem != nullptr && (pSlotItem->GetItemFlags() & inventoryleave::kKeepItemFlag) == 0) {
                        SwapWithSlot(nControl, FALSE, kWholeStack);
                        break;
                    }
                }
            }
            if (m_pCursorItem != nullptr) {
                // A control may still be drawing it: it goes at the next frame.
                RequiredGame().AddDisposableItem(m_pCursorItem);
                m_pCursorItem = nullptr;
            }
        }

        m_selectedMember = nShownMember;
        m_cursorOriginMember = -1;
        m_cursorOriginControl = -1;
    }

    FlushGroundPiles();
}
