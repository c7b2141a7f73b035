#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"

BOOL CGameMessageLayer::EndDialogue()
{
    if (!IsLayerSessionOpen())
        return FALSE;
    if (g_pDravek->m_network.IsHost()) {
        // The host frees the token when it holds it itself.
        CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
        if (pGame != nullptr &&
            pGame->m_multiplayerSettings.dialogueOwner == g_pDravek->m_network.GetLocalPlayerId()) {
            pGame->m_multiplayerSettings.dialogueOwnerActive = 0;
            pGame->m_multiplayerSettings.dialogueOwner = 0;
        }
    }
    // A client gives the token back with "D","C"; that send comes with the
    // layer's dialogue-token work.
    m_bDialogRequestPending = 0;
    m_nDialogReply = 0;
    m_bDialogReplyReady = 0;
    m_nDialogReplyTicks = 0;
    return TRUE;
}
