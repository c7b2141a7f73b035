// Actions that make another object do something. Nothing here changes the
// other object directly: each order leaves as a message and lands when the
// message queue runs at the start of the next tick. The only exception is
// the travel order (294), which empties its creature's queue at once so that
// the travel it sends is the next thing the creature does.
#include "object/actions/ActionFamilies.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/EffectOpcodes.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"

namespace {

// Ids of the actions built for the ordered objects.
constexpr int16_t kActionAttackThird = 3;
constexpr int16_t kActionMoveToPoint = 23;
constexpr int16_t kActionFace = 84;
constexpr int16_t kActionTravel = 110;
constexpr int16_t kActionOpenContainer = 112;
constexpr int16_t kActionSetDialog = 138;

// The second parameter of the death effect for the two killing actions.
constexpr int32_t kDeathByLightning = 256;
constexpr int32_t kDeathPlain = 4;

// T drops its queue and takes the action next.
int16_t ReplaceQueueWith(CGameAIBase& self, CGameObject* target, const CScriptAction& action)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_ERROR;
    PostGameMessage(new CMessageClearActions(self.GetId(), target->GetId()));
    PostGameMessage(new CMessageInsertAction(action, self.GetId(), target->GetId()));
    return CGameAIBase::ACTION_DONE;
}

void SendDeath(CGameAIBase& self, CGameObject& target, int32_t how)
{
    PostGameMessage(new CMessageAddEffect(CGameEffectDeath::Make(how), self.GetId(), target.GetId()));
}

} // namespace

// Id 270: T attacks the object of the third selector, even when that
// selector finds nothing now (T's own action decides then).
int16_t OrderTargetToAttack(CGameAIBase& self, CGameObject* target)
{
    return ReplaceQueueWith(self, target,
                            CScriptAction(kActionAttackThird, self.m_curAction.m_selector3, 0, 0, 0));
}

// Id 271: T turns to direction I1.
int16_t OrderTargetToFace(CGameAIBase& self, CGameObject* target)
{
    return ReplaceQueueWith(self, target, CScriptAction(kActionFace, self.m_curAction.m_int1));
}

// Id 272: T's dialogue becomes S1 (eight characters kept). A creature takes
// it through its own action; the area objects take it at once.
int16_t GiveTargetDialog(CGameAIBase& self, CGameObject* target)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_ERROR;
    const CString& sDialog = self.m_curAction.m_string1;
    switch (target->GetObjectType()) {
    case CGameObject::TYPE_CREATURE: {
        CScriptAction action(kActionSetDialog, POINT{-1, -1}, 0, -1);
        action.m_string1 = sDialog;
        PostGameMessage(new CMessageInsertAction(action, self.GetId(), target->GetId()));
        return CGameAIBase::ACTION_DONE;
    }
    case CGameObject::TYPE_TRIGGER_REGION:
        static_cast<CGameTrigger*>(target)->m_dialog = CResourceName(sDialog);
        return CGameAIBase::ACTION_DONE;
    case CGameObject::TYPE_CONTAINER:
        static_cast<CGameContainer*>(target)->m_dialog = CResourceName(sDialog);
        return CGameAIBase::ACTION_DONE;
    case CGameObject::TYPE_DOOR:
        static_cast<CGameDoor*>(target)->m_dialog = CResourceName(sDialog);
        return CGameAIBase::ACTION_DONE;
    default:
        return CGameAIBase::ACTION_ERROR;
    }
}

// Id 294: T forgets its queued actions now and travels as soon as the
// message runs; its current action gives way to the new order.
int16_t SendTargetTravelling(CGameAIBase& self, CGameObject* target)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_DONE;
    auto* pTarget = static_cast<CGameAIBase*>(target);
    pTarget->ClearQueuedActions();
    pTarget->m_orderGiven = 1;
    const CScriptAction& current = self.m_curAction;
    const CScriptAction travel(kActionTravel, POINT{current.m_int1, current.m_int2}, current.m_int3, -1);
    PostGameMessage(new CMessageInsertAction(travel, pTarget->GetId(), pTarget->GetId()));
    return CGameAIBase::ACTION_DONE;
}

// Id 304: the protagonist walks to container T and opens it. Both actions
// go to the front of its queue, the walk last so that it comes first.
int16_t SendProtagonistToContainer(CGameAIBase& /*self*/, CGameObject* target)
{
    CVtxGame* pGame = Game();
    if (target == nullptr || pGame == nullptr || target->GetObjectType() != CGameObject::TYPE_CONTAINER)
        return CGameAIBase::ACTION_ERROR;
    const int32_t nProtagonist = pGame->GetFixedCharacterId(0);
    POINT position;
    target->GetPosition(position);
    PostGameMessage(new CMessageInsertAction(CScriptAction(kActionOpenContainer, target->GetId()), nProtagonist,
                                  nProtagonist));
    PostGameMessage(new CMessageInsertAction(CScriptAction(kActionMoveToPoint, position, 0, -1), nProtagonist, nProtagonist));
    return CGameAIBase::ACTION_ERROR;
}

// Id 200: T switches to animation sequence I1.
int16_t SetTargetSequence(CGameAIBase& self, CGameObject* target)
{
    if (target != nullptr)
        PostGameMessage(new CMessageSetSequence(static_cast<uint8_t>(self.m_curAction.m_int1 & 0xFF), self.GetId(),
                                     target->GetId()));
    return CGameAIBase::ACTION_DONE;
}

// Id 132: T speaks voice I1.
int16_t PlayTargetVoice(CGameAIBase& self, CGameObject* target)
{
    if (target != nullptr)
        PostGameMessage(new CMessagePlayVoice(self.m_curAction.m_int1, self.GetId(), target->GetId(), CResourceName()));
    return CGameAIBase::ACTION_DONE;
}

// Id 68: a lightning stroke hits T and kills it. The stroke is drawn by the
// acting object's area; an object in no area sends only the death.
int16_t StrikeTargetDead(CGameAIBase& self, CGameObject* target)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_DONE;
    if (CGameArea* pArea = self.GetArea()) {
        POINT position;
        target->GetPosition(position);
        pArea->viewport.StartLightning(position.x, position.y);
    }
    SendDeath(self, *target, kDeathByLightning);
    return CGameAIBase::ACTION_DONE;
}

// Id 131: T dies, unless it is dead already.
int16_t KillTarget(CGameAIBase& self, CGameObject* target)
{
    if (target != nullptr && static_cast<CGameSprite*>(target)->IsAlive())
        SendDeath(self, *target, kDeathPlain);
    return CGameAIBase::ACTION_DONE;
}

// Ids 121 and 122: cut-scene mode on and off.
int16_t EnterCutSceneMode(CGameAIBase& self, CGameObject* /*target*/)
{
    PostGameMessage(new CMessageCutSceneMode(1, self.GetId(), self.GetId()));
    return CGameAIBase::ACTION_DONE;
}

int16_t LeaveCutSceneMode(CGameAIBase& self, CGameObject* /*target*/)
{
    PostGameMessage(new CMessageCutSceneMode(0, self.GetId(), self.GetId()));
    return CGameAIBase::ACTION_DONE;
}
