// The creature's AI: its per-tick pass, notifications, the action runner and
// executor, movement, casting, travel, dialogue and item actions. Only the
// operations the messages call are here yet.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameDoor.h"
#include "screen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"

namespace {

CVtxGame* AIGame()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
}

} // namespace

// Least body: the status line comes with the creature's feedback code; only
// a party member would show one. The kind is recorded in
// m_lastStatusFeedback.
void CGameSprite::ShowStatusFeedback(int32_t kind)
{
    m_lastStatusFeedback = kind;
}

// Least body: stands for the AI's own step at the end of joining an area;
// it has nothing to do yet.
void CGameSprite::EnterAreaStep() {}

// ---- Least bodies of the item, lock, trap and store actions; the skill
// rolls and the walking into reach come with the creature AI's second
// share ----

// Least body: only the script line; the berserk state comes with the
// creature AI's second share.
int16_t CGameSprite::Berserk()
{
    DebugLog("SCR: %s goes berserk\n", GetScriptName());
    return ACTION_DONE;
}

// Least body: the door whose object id is int1 opens or closes at once,
// wherever the creature stands; -2 when there is no such door.
int16_t CGameSprite::ToggleDoorAction()
{
    CVtxGame* pGame = AIGame();
    if (pGame == nullptr)
        return ACTION_ERROR;
    const int32_t nDoorId = m_curAction.m_int1;
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShareFast(nDoorId, &pObject) != CGameObjectRegistry::kDone)
        return ACTION_ERROR;
    int16_t nResult = ACTION_ERROR;
    if (pObject->GetObjectType() == TYPE_DOOR) {
        static_cast<CGameDoor*>(pObject)->ToggleOpen(m_typeAI);
        nResult = ACTION_DONE;
    }
    pGame->m_objectRegistry.ReleaseShareFast(nDoorId);
    return nResult;
}

// The store of the first string opens for the target; without a target the
// action fails.
int16_t CGameSprite::StartStoreAction(CGameSprite* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenWorld != nullptr)
        g_pKelvorDravek->m_pScreenWorld->StartStore(m_typeAI, target->GetAIType(),
                                                    CResourceName(m_curAction.m_string1), 0);
    return ACTION_DONE;
}

// One more on the game's kill counter int1 (0..49); a full counter stays.
int16_t CGameSprite::CountKillStatAction()
{
    CVtxGame* pGame = AIGame();
    const int32_t nIndex = m_curAction.m_int1;
    if (pGame != nullptr && nIndex >= 0 && nIndex < CKillStats::CounterCount)
        pGame->m_killStats.Increment(nIndex);
    return ACTION_DONE;
}

// The target creature shows hit overlay kind 4.
int16_t CGameSprite::ShowHitOverlayAction(CGameSprite* target)
{
    if (target != nullptr)
        target->SetHitOverlay(0, 4, 0);
    return ACTION_DONE;
}

// Least body: the creature stops listening and goes at once; leaving the
// party and the walk out of view come with the creature AI's second share.
int16_t CGameSprite::WalkOutOfArea()
{
    m_listenCancel = 1;
    m_removePending = TRUE;
    return ACTION_DONE;
}
