// Containers and ground piles: the pile under a creature (found or made),
// a container slot read for display, the exchange of items between the
// cursor and a container slot with the stack rules of the party's slots
// (without usability tests), and the compaction of a container's list when
// its panel closes. Game thread only.
#include "game/CVtxGame.h"
#include "game/ItemStacks.h"

#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CItem.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"

#include <algorithm>

namespace {

constexpr DWORD kNoCode = static_cast<DWORD>(-1);

// A container held exclusively by the game thread without waiting, given
// back at the end of the scope; null when refused or not a container.
class CContainerDeny {
public:
    CContainerDeny(CGameObjectRegistry& registry, int32_t nId) : m_registry(registry), m_id(nId)
    {
        CGameObject* pObject = nullptr;
        if (m_registry.GetDeny(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) != CGameObjectRegistry::kDone)
            return;
        m_held = true;
        if (pObject->GetObjectType() == CGameObject::TYPE_CONTAINER)
            m_container = static_cast<CGameContainer*>(pObject);
    }
    ~CContainerDeny()
    {
        if (m_held)
            m_registry.ReleaseDeny(m_id, CGameObjectRegistry::kGameThread);
    }
    CContainerDeny(const CContainerDeny&) = delete;
    CContainerDeny& operator=(const CContainerDeny&) = delete;
    CGameContainer* Get() const { return m_container; }

private:
    CGameObjectRegistry& m_registry;
    int32_t m_id;
    bool m_held = false;
    CGameContainer* m_container = nullptr;
};

bool SameIdentified(CItem* a, CItem* b)
{
    return ((a->m_flags ^ b->m_flags) & CItem::FlagIdentified) == 0;
}

// The cursor's item goes into the slot through the queue (a copy, at the
// next tick) and the slot's item onto the cursor; an empty cursor empties
// the slot at once.
void ExchangeWithContainer(CVtxGame& game, CGameContainer* pContainer, int16_t nSlot, CItem*& pCursor)
{
    const int32_t nId = pContainer->GetId();
    CItem* pSlotItem = pContainer->GetItem(nSlot);
    if (pCursor != nullptr) {
        PostGameMessage(new CMessageContainerItems(nSlot, 0, pCursor, nId, nId));
        game.AddDisposableItem(pCursor);
    } else {
        pContainer->SetItem(nSlot, nullptr);
        PostGameMessage(new CMessageContainerItems(nSlot, 0, nullptr, nId, nId));
    }
    pCursor = pSlotItem;
}

} // namespace

// The pile on the object's search cell, or a new one in the middle of that
// cell.
int32_t CVtxGame::GetGroundPileAtObject(int32_t nObjectId)
{
    CGameObject* pObject = nullptr;
    if (m_objectRegistry.GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
        return -1;
    POINT at;
    pObject->GetPosition(at);
    CGameArea* pArea = pObject->GetArea();
    int32_t nPile = -1;
    if (pArea != nullptr) {
        nPile = pArea->FindGroundPile(at);
        if (nPile == -1) {
            const POINT centre = {at.x + 8 - at.x % 16, at.y + 6 - at.y % 12};
            const RECT rect = {centre.x - 8, centre.y - 6, centre.x + 9, centre.y + 7};
            if (CGameContainer* pPile = CGameContainer::CreateGroundPile(pArea, rect))
                nPile = pPile->GetId();
        }
    }
    m_objectRegistry.ReleaseShareFast(nObjectId);
    return nPile;
}

// Exactly one of a split, an exchange and a merge. The from-host flag
// changes nothing here.
BOOL CVtxGame::SwapItemWithContainer(int32_t nContainerId, int16_t nSlot, CItem*& pCursorItem, DWORD& dwCode,
                                     int16_t nAmount, BYTE /*bFromHost*/)
{
    // A slot from another machine may be negative.
    if (nSlot < 0)
        return FALSE;
    CContainerDeny hold(m_objectRegistry, nContainerId);
    CGameContainer* pContainer = hold.Get();
    if (pContainer == nullptr)
        return FALSE;
    const uint16_t nWanted = static_cast<uint16_t>(nAmount);
    CItem* pSlotItem = pContainer->GetItem(nSlot);
    const bool bStack = pSlotItem != nullptr && pSlotItem->GetMaxStackAmount() > 1;
    if (bStack && pCursorItem == nullptr && nWanted < static_cast<uint16_t>(pSlotItem->GetUsageCount(0)))
        SplitItemStack(pSlotItem, pCursorItem, nWanted);
    else if (!bStack || pCursorItem == nullptr || !(pSlotItem->m_resRef == pCursorItem->m_resRef) ||
             !SameIdentified(pSlotItem, pCursorItem))
        ExchangeWithContainer(*this, pContainer, nSlot, pCursorItem);
    else
        MergeItemStack(*this, pSlotItem, pCursorItem, nWanted);
    dwCode = kNoCode;
    return TRUE;
}

int32_t CVtxGame::GetContainerItemCount(int32_t nContainerId)
{
    CGameObject* pObject = nullptr;
    if (m_objectRegistry.GetShareFast(nContainerId, &pObject) != CGameObjectRegistry::kDone)
        return 0;
    int32_t nCount = 0;
    if (pObject->GetObjectType() == CGameObject::TYPE_CONTAINER)
        nCount = static_cast<CGameContainer*>(pObject)->GetItemCount();
    m_objectRegistry.ReleaseShareFast(nContainerId);
    return nCount;
}

BYTE CVtxGame::GetContainerItemInfo(int32_t nContainerId, int16_t nSlot, CItem*& pItem, DWORD& dwName,
                                    CResourceName& cIcon, CResourceName& cResRef, int16_t& nCount)
{
    pItem = nullptr;
    dwName = kNoCode;
    cIcon = CResourceName();
    cResRef = CResourceName();
    nCount = 0;
    CGameObject* pObject = nullptr;
    const BYTE nResult = m_objectRegistry.GetShareFast(nContainerId, &pObject);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    if (pObject->GetObjectType() == CGameObject::TYPE_CONTAINER)
        pItem = static_cast<CGameContainer*>(pObject)->GetItem(nSlot);
    if (pItem != nullptr) {
        dwName = pItem->GetName();
        cIcon = pItem->GetIcon();
        cResRef = pItem->m_resRef;
        if (pItem->GetMaxStackAmount() > 1)
            nCount = pItem->GetUsageCount(0);
    }
    m_objectRegistry.ReleaseShareFast(nContainerId);
    return nResult;
}

int16_t CVtxGame::GetContainerType(int32_t nContainerId)
{
    CGameObject* pObject = nullptr;
    if (m_objectRegistry.GetShareFast(nContainerId, &pObject) != CGameObjectRegistry::kDone)
        return -1;
    int16_t nType = -1;
    if (pObject->GetObjectType() == CGameObject::TYPE_CONTAINER)
        nType = static_cast<int16_t>(static_cast<CGameContainer*>(pObject)->m_containerType);
    m_objectRegistry.ReleaseShareFast(nContainerId);
    return nType;
}

void CVtxGame::CompactContainer(int32_t nContainerId)
{
    CContainerDeny hold(m_objectRegistry, nContainerId);
    if (CGameContainer* pContainer = hold.Get())
        pContainer->CompactItems();
}
