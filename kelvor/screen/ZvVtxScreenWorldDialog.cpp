// Conversations on the world screen: the dialogue pop-up, the clock and
// the view around a dialogue, and the player's choice of a reply.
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

// Ends the dialogue; while this machine owns it the other machines are told.
// The panel closing comes with the world screen's dialogue panel.
void CZvVtxScreenWorld::EndDialog(uint8_t /*bForce*/, int32_t /*nIgnored*/)
{
    // No save in the first ticks after a dialogue: the tick counts it down.
    m_cutSceneLeaveTicks = 30;
    if (m_dialogActive != 0)
        PostGameMessage(new CMessageEndDialog(m_dialogActive, -1, -1));
    m_dialogActive = 0;
    m_dialog.EndDialog();
}

// Least body: records the start and gives the refusals the creatures rely
// on; otherwise it answers m_startDialogAnswer. The dialogue panel does not
// open yet. While a dialogue runs, the second dialogue is refused (the
// running one goes on with its speaker otherwise); an asked talk is refused
// by a partner of a hostile side.
int32_t CZvVtxScreenWorld::StartDialog(CGameSprite* pGabber, CGameSprite* pOwner, uint8_t bAsk, uint8_t bSecond)
{
    constexpr uint8_t kHostileSideFrom = 200;
    m_startDialogCalls.push_back({pGabber, pOwner, bAsk, bSecond});
    const bool bRunning = !m_dialog.m_participants.IsEmpty();
    if (bRunning && bSecond != 0)
        return 0;
    if (bAsk != 0 && bSecond == 0) {
        uint8_t nPartnerSide = 0;
        if (pOwner != nullptr) {
            nPartnerSide = pOwner->GetAIType().m_allegiance;
        } else if (bRunning) {
            CGameObject* pSpeaker = nullptr;
            if (m_dialog.GetCurrentSpeaker(&pSpeaker) == CGameObjectRegistry::kDone && pSpeaker != nullptr) {
                nPartnerSide = pSpeaker->GetAIType().m_allegiance;
                g_pObjectRegistry->ReleaseShareFast(pSpeaker->GetId());
            }
        }
        if (nPartnerSide >= kHostileSideFrom)
            return 0;
    }
    return m_startDialogAnswer;
}

int32_t CZvVtxScreenWorld::GetDialogPanelId()
{
    return PanelDialog;
}

// Least body until the world screen's dialogue panel work: the host carries
// on a conversation a departed player led; nothing is shown of it yet.
void CZvVtxScreenWorld::TakeOverConversation() {}
