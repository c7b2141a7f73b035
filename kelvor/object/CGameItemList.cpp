/*
 * Manages the lifetime of a registered area object and, when drawn, turns its list of creature ids
 * into ground markers. Create or AddToArea obtains the registry id first, because the area queues
 * the object under that id. The list holds ids rather than pointers, so Render looks up each
 * creature anew and holds a share on it while drawing.
 */
#include "object/CGameItemList.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"

#include <new>

CGameItemList::~CGameItemList()
{
    m_ids.clear();
}

CGameItemList* CGameItemList::Create()
{
    CGameItemList* pList = new (std::nothrow) CGameItemList;
    if (pList == nullptr)
        return nullptr;
    int32_t nId = -1;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->Add(&nId, pList, INFINITE) != CGameObjectRegistry::kDone) {
        delete pList;
        return nullptr;
    }
    pList->m_id = nId;
    return pList;
}

void CGameItemList::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    // An object from Create already has its id and skips this; any other would be queued in the
    // area as -1.
    if (m_id == -1) {
        int32_t nId = -1;
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone)
            return;
        m_id = nId;
    }
    CGameObject::AddToArea(area, point, z, listType);
}

void CGameItemList::RemoveFromArea()
{
    // Runs while m_id is still registered, since the area's list entry is removed under that id.
    // It also clears m_pArea, so the destructor's own base removal returns at once.
    CGameObject::RemoveFromArea();
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return;
    delete this;
}

void CGameItemList::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface)
{
    if (pArea == nullptr || g_pObjectRegistry == nullptr || pArea->fadedToBlack.load() == 1 ||
        pArea->viewport.polygonDrawing == 0)
        return;
    for (const int32_t id : m_ids) {
        CGameObject* pObject = nullptr;
        BYTE result;
        // A busy creature is waited out; a stale or bad id is skipped.
        do
            result = g_pObjectRegistry->GetShare(id, CGameObjectRegistry::kDrawThread, &pObject, INFINITE);
        while (result == CGameObjectRegistry::kShared || result == CGameObjectRegistry::kDenied);
        if (result != CGameObjectRegistry::kDone)
            continue;
        // The type test is what makes the cast below valid.
        if (pObject->GetObjectType() == TYPE_CREATURE) {
            auto& creature = *static_cast<CGameSprite*>(pObject);
            const bool considered = creature.m_scheduleActive && creature.m_aiActive && creature.m_renderActive &&
                                    creature.m_visibleCountdown > 0 && creature.GetArea() == pArea;
            if (considered && (creature.m_selected || pArea->hoverObjectId == id || pArea->hoverTargetId == id ||
                               creature.m_typeAI.m_allegiance == 255))
                creature.RenderMarkers(pMode, surface);
        }
        // Reached for non-creatures and undrawn creatures too, so every share obtained is given
        // back.
        g_pObjectRegistry->ReleaseShare(id, CGameObjectRegistry::kDrawThread, INFINITE);
    }
}
