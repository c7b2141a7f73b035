// Searches of an area's objects.
#include "area/CGameArea.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"

namespace {

int32_t ItemToId(void* pItem)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(pItem));
}

int64_t DistanceSquared(const POINT& a, const POINT& b)
{
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

} // namespace

// Least body until the area's queries are built: the nearest creature of the
// area's three object lists (other than the reference object) whose
// dialogue is the name, within the range of the reference object's
// position. Doors, containers and trigger regions join the search when they
// carry their dialogue names.
int32_t CGameArea::FindNearestObjectWithDialog(int32_t referenceId, const CResourceName& dialog, int16_t range)
{
    CGameObject* pReference = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(referenceId, &pReference) !=
                                            CGameObjectRegistry::kDone)
        return -1;
    POINT origin;
    pReference->GetPosition(origin);
    g_pObjectRegistry->ReleaseShareFast(referenceId);
    const int64_t nLimit = int64_t{range} * range;
    int32_t nBest = -1;
    int64_t nBestDistance = nLimit + 1;
    for (CPtrList* pList : {&objectsSorted, &objectsBack, &objectsFront}) {
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
            const int32_t nId = ItemToId(pList->GetNext(pos));
            CGameObject* pObject = nullptr;
            if (nId == referenceId || g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
                continue;
            if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
                static_cast<CGameSprite*>(pObject)->m_dialog == dialog) {
                POINT at;
                const int64_t nDistance = DistanceSquared(origin, pObject->GetPosition(at));
                if (nDistance <= nLimit && nDistance < nBestDistance) {
                    nBest = nId;
                    nBestDistance = nDistance;
                }
            }
            g_pObjectRegistry->ReleaseShareFast(nId);
        }
    }
    return nBest;
}

// Least body until items carry their dialogue data: no creature is found.
int32_t CGameArea::FindNearestCreatureWithItem(int32_t /*referenceId*/, const CResourceName& /*item*/,
                                               int16_t /*range*/, int32_t& /*value*/)
{
    return -1;
}

// Least body until the area's queries are built: every area allows saving.
BOOL CGameArea::CanSaveGame(DWORD& strRef)
{
    strRef = 0xFFFFFFFF;
    return TRUE;
}
