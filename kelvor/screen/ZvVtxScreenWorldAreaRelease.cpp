// Area release: a vacant area is written into the working save folder and
// freed; in a network session the host first asks the other machines.
#include "screen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "ui/VtxCursor.h"
#include "frame/DkAssert.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "screen/VtxScreenChapter.h"
#include "screen/VtxScreenMultiPlayer.h"
#include "screen/VtxScreenWorldMap.h"
#include "screen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"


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

// Least body until the session's chat fields are built: a text entry that
// the old panel holds as its control 3 gives its text to the new panel's.
void CZvVtxScreenWorld::CopyPanelControl(CUILayoutPanel* pOldPanel, CUILayoutPanel* pNewPanel)
{
    if (pOldPanel == nullptr || pNewPanel == nullptr || pOldPanel == pNewPanel)
        return;
    auto* pFrom = dynamic_cast<CUIControlTextEntry*>(pOldPanel->GetControl(3));
    auto* pTo = dynamic_cast<CUIControlTextEntry*>(pNewPanel->GetControl(3));
    if (pFrom != nullptr && pTo != nullptr)
        pTo->SetText(pFrom->GetText());
}

// Least body of the host's movie for every machine: the movie sequence holds
// play (m_resting, and a pause when play ran, its state kept in the rest
// bytes), the clients are told and the projector plays the movie. Giving
// play back when the movie ends comes with the world screen's tick.
void CZvVtxScreenWorld::PlayMovieForAll(const CResourceName& cName)
{
    if (g_pKelvorDravek == nullptr)
        return;
    m_restKeptPaused = m_paused;
    m_resting = 1;
    if (!m_paused)
        TogglePause(0, 1, static_cast<int32_t>(g_pKelvorDravek->m_network.GetLocalPlayerId()), CString());
    g_pKelvorDravek->GetMessageLayer()->SendMovie(cName);
    m_movieName = cName;
    if (CKelvorProjector* pProjector = g_pKelvorDravek->m_pKelvorProjector)
        pProjector->PlayMovie(cName, TRUE, FALSE, TRUE);
    m_movieName = CResourceName();
}

// A save in a network game pauses play for everybody: the session stops
// taking players and play is paused, both as they were kept for the end.
void CZvVtxScreenWorld::BeginSavePause()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pGame == nullptr)
        return;
    m_restKeptSessionFlag = pGame->m_multiplayerSettings.acceptNewPlayers;
    pGame->m_multiplayerSettings.SetSessionFlagA(0, TRUE);
    m_restKeptPaused = m_paused;
    m_resting = 1;
    if (!m_paused)
        TogglePause(FALSE, 1, static_cast<int32_t>(g_pDravek->m_network.GetLocalPlayerId()), CString());
}

// Play resumes once every player concerned has confirmed the save.
void CZvVtxScreenWorld::EndSavePause()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pGame == nullptr || g_pKelvorDravek->GetMessageLayer()->CheckSignal('D', 'E') != 1)
        return;
    ResumeAfterSavePause();
}

// Play as it was before the save pause: running again unless it was paused
// already, and the session taking players as it did.
void CZvVtxScreenWorld::ResumeAfterSavePause()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    if (pGame == nullptr)
        return;
    m_resting = 0;
    if (!m_restKeptPaused && m_paused)
        TogglePause(FALSE, 1, static_cast<int32_t>(g_pDravek->m_network.GetLocalPlayerId()), CString());
    pGame->m_multiplayerSettings.SetSessionFlagA(m_restKeptSessionFlag, TRUE);
}
