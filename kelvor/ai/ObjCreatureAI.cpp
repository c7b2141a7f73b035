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

// Least body: the trap stays; without a target the action fails.
int16_t CGameSprite::RemoveTraps(CGameObject* target)
{
    return target != nullptr ? ACTION_DONE : ACTION_ERROR;
}

// Least body: the lock holds; without a target the action fails.
int16_t CGameSprite::PickLock(CGameObject* target)
{
    return target != nullptr ? ACTION_DONE : ACTION_ERROR;
}

// Least body: the lock holds; without a target the action fails.
int16_t CGameSprite::ForceOpen(CGameObject* target)
{
    return target != nullptr ? ACTION_DONE : ACTION_ERROR;
}

