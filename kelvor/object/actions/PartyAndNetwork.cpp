// Actions that act on the game as a whole: the travel order to the whole
// party, the final saved game, and the two steps of a network game, the
// meeting point of all players and the notice to them. The network steps
// end at once in single play.
#include "object/CGameAIBase.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"

namespace {

constexpr int16_t kActionTravel = 110;
constexpr char kFinalSaveName[] = "000000002-Final-Save";
// The host's signal that starts a meeting of the players.
constexpr uint8_t kSyncSignal = 'V';

BOOL IsSessionActive()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

} // namespace

// The whole current action, as a travel action, heads every party
// creature's cleared queue.
int16_t CGameAIBase::SendPartyTravelling()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return ACTION_DONE;
    CScriptAction travel = m_curAction;
    travel.m_id = kActionTravel;
    pGame->GiveActionToAllCharacters(travel, TRUE, nullptr);
    return ACTION_DONE;
}

// The acting object's update holds it exclusively; the save needs that hold
// given up and takes it back afterwards. A client never saves.
int16_t CGameAIBase::WriteFinalSave()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return ACTION_DONE;
    if (IsSessionActive() && !g_pKelvorDravek->m_network.IsHost())
        return ACTION_DONE;
    if (g_pObjectRegistry->ReleaseDeny(m_id, CGameObjectRegistry::kGameThread) != CGameObjectRegistry::kDone)
        return ACTION_DONE;
    pGame->m_currentSaveName = kFinalSaveName;
    pGame->SaveGame(TRUE, FALSE, FALSE);
    CGameObject* pSelf = nullptr;
    if (g_pObjectRegistry->GetDenyWait(m_id, CGameObjectRegistry::kGameThread, &pSelf, INFINITE) !=
        CGameObjectRegistry::kDone)
        return ACTION_ERROR;
    return ACTION_DONE;
}

// All players meet here: the host starts the exchange and waits until every
// client has answered; a client asks once and waits for the host's release.
// The progress lives in the message layer's four flags, not in the action.
int16_t CGameAIBase::WaitForPlayers()
{
    if (!IsSessionActive())
        return ACTION_DONE;
    CGameMessageLayer& layer = g_pKelvorDravek->m_cMessageLayer;
    const BOOL nHost = g_pKelvorDravek->m_network.IsHost();
    uint8_t nWatched = 0;
    if (nHost == 1) {
        if (layer.m_bSyncRunning == 0) {
            layer.m_bSyncRequested = 0;
            layer.m_bSyncReleased = 0;
            layer.m_bSyncComplete = 0;
            layer.m_bSyncRunning = 1;
            layer.SendHostSignal(kSyncSignal);
        }
        nWatched = layer.m_bSyncComplete;
    } else if (nHost == 0) {
        // One request per point; the host's release sets the released flag.
        if (layer.m_bSyncRequested == 0) {
            layer.m_bSyncRequested = 1;
            layer.m_bSyncReleased = 0;
            layer.RequestSync();
        }
        nWatched = layer.m_bSyncReleased;
    } else {
        return ACTION_ERROR;
    }
    if (nWatched != 1)
        return ACTION_NORMAL;
    layer.m_bSyncRequested = 0;
    layer.m_bSyncRunning = 0;
    layer.m_bSyncComplete = 0;
    layer.m_bSyncReleased = 0;
    return ACTION_DONE;
}

// In a session the notice (P, the low 16 bits of I1, S2 and S1) goes to
// the other players through the message layer's scheduled transition.
int16_t CGameAIBase::NotifyPlayers()
{
    if (IsSessionActive())
        g_pKelvorDravek->m_cMessageLayer.RequestDelayedTransition(
            m_curAction.m_point.x, m_curAction.m_point.y, static_cast<int16_t>(m_curAction.m_int1),
            m_curAction.m_string2, m_curAction.m_string1);
    return ACTION_DONE;
}
