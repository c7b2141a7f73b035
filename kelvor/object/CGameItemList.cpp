#include "object/CGameItemList.h"

#include "game/CGameObjectRegistry.h"

#include <new>

CGameItemList* CGameItemList::Create()
{
    CGameItemList* pMarker = new (std::nothrow) CGameItemList;
    if (pMarker == nullptr)
        return nullptr;
    int32_t nId = -1;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->Add(&nId, pMarker, INFINITE) != CGameObjectRegistry::kDone) {
        delete pMarker;
        return nullptr;
    }
    pMarker->m_id = nId;
    return pMarker;
}
