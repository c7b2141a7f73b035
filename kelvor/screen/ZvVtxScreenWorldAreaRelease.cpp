// Area release: a vacant area is written into the working save folder and
// freed; in a network session the host first asks the other machines.
#include "screen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"

// Least body: the area leaves its slot under the lock the drawing takes,
// and is destroyed after it. Writing its image into the working save folder
// comes with the world screen's own area release.
void CZvVtxScreenWorld::ReleaseArea(CGameArea* pArea)
{
    DK_ASSERT(pArea != nullptr);
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pArea == nullptr || pGame == nullptr)
        return;
    m_lock.Lock();
    BOOL bFound = FALSE;
    for (CGameArea*& pSlot : pGame->m_areaSlots)
        if (pSlot == pArea) {
            pSlot = nullptr;
            bFound = TRUE;
        }
    m_lock.Unlock();
    if (bFound)
        delete pArea;
}

// Least body: stands in for the host's vacancy query; no area is asked
// about yet, so none is released in a session.
void CZvVtxScreenWorld::QueryVacantAreas() {}
