// The story checks and the party's talk that the world screen's tick runs:
// the game-over check, the protagonist's death, the alignment drift, the
// area comments, the banter between companions and the queued reactions.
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

// Least body: stands in for the game-over check; the game never ends here.
int32_t CZvVtxScreenWorld::CheckGameOver()
{
    return 0;
}

// Least body: stands in for the banter between two companions.
void CZvVtxScreenWorld::UpdateBanter() {}

// Least body: stands in for a companion's comment on the area.
void CZvVtxScreenWorld::MakeAreaComment() {}

// Least body: stands in for the protagonist's alignment drift.
void CZvVtxScreenWorld::UpdateProtagonistAlignment() {}

// Least body: stands in for speaking the queued reactions; the queue keeps
// its records.
void CZvVtxScreenWorld::PlayReactionQueue() {}

// Least body: stands in for the protagonist's death handling after the
// death movie.
void CZvVtxScreenWorld::HandleProtagonistDeath() {}

// Least body until the party's spoken reactions are built: the event names
// are kept, oldest first.
void CZvVtxScreenWorld::ReactToEvent(const CString& sEventName)
{
    m_reactionEvents.AddTail(sEventName);
}
