// The cut-scene start, the triggers an object sends to others and the
// clearing of other objects' actions. Every order leaves as a message; only
// the cut-scene start with I1 set also stops each actor's current action at
// once.
#include "object/CGameAIBase.h"

#include <memory>

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "script/CCompiledScript.h"

namespace {

// Triggers handed to other objects.
constexpr int16_t kTriggerFromSendTrigger = 36;   // id 62
constexpr int16_t kTriggerFromSendTrigger6 = 6;   // id 16
constexpr int16_t kTriggerToRange = 47;           // id 106

void ReleaseShared(int32_t id)
{
    if (g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShare(id, CGameObjectRegistry::kGameThread, INFINITE);
}

// The first response of a block, when it has one with an action.
CScriptResponse* PartOf(CScriptConditionResponse& block)
{
    CTypedPtrList<CPtrList, CScriptResponse*>& responses = block.m_responseSet.m_responses;
    if (responses.IsEmpty())
        return nullptr;
    CScriptResponse* pResponse = responses.GetHead();
    return pResponse->m_actions.IsEmpty() ? nullptr : pResponse;
}

} // namespace

// Ids 120 and 310: every block of script S1 gives one actor its part. The
// first action of the block's first response only names the actor (its
// second object); the rest of that response is the part. With I1 set the
// actors drop what they are doing; otherwise the parts queue behind it.
int16_t CGameAIBase::StartCutSceneScript()
{
    if (m_curAction.m_string1.IsEmpty())
        return ACTION_ERROR;
    const BOOL bClearFirst = m_curAction.m_int1 != 0;
    CCompiledScript script{CResourceName(m_curAction.m_string1)};
    for (POSITION pos = script.m_blocks.GetHeadPosition(); pos != nullptr;) {
        CScriptResponse* pPart = PartOf(*script.m_blocks.GetNext(pos));
        if (pPart == nullptr)
            continue;
        const std::unique_ptr<CScriptAction> pActorAction(pPart->m_actions.RemoveHead());
        pActorAction->ResolveObjects(this);
        CGameObject* pActor = pActorAction->m_selector2.FindObjectOfType(this, TYPE_AIBASE, FALSE);
        if (pActor == nullptr)
            continue;
        const int32_t nActorId = pActor->GetId();
        PostGameMessage(new CMessageAddResponse(*pPart, 0, bClearFirst, m_id, nActorId));
        if (bClearFirst)
            static_cast<CGameAIBase*>(pActor)->SetCurrentAction(CScriptAction());
        if ((pActor->GetObjectType() & TYPE_AIBASE) != 0)
            PostGameMessage(new CMessageSuspendScripts(1, m_id, nActorId));
        ReleaseShared(nActorId);
    }
    return ACTION_DONE;
}

// Id 62: T receives trigger 36 with I1, from this object.
int16_t CGameAIBase::SendTriggerToTarget(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    const CScriptTrigger trigger(kTriggerFromSendTrigger, GetAIType(), m_curAction.m_int1);
    PostGameMessage(new CMessageAddTrigger(trigger, m_id, target->GetId()));
    return ACTION_DONE;
}

// Id 16: T receives trigger 6 with I1, from this object.
int16_t CGameAIBase::SendTrigger6ToTarget(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    const CScriptTrigger trigger(kTriggerFromSendTrigger6, GetAIType(), m_curAction.m_int1);
    PostGameMessage(new CMessageAddTrigger(trigger, m_id, target->GetId()));
    return ACTION_DONE;
}

// Id 106: every object within this object's call range receives trigger 47
// with I1, in the order the area's range search gives. An object in no area
// reaches nobody.
int16_t CGameAIBase::SendTriggerToRange()
{
    if (m_pArea == nullptr)
        return ACTION_DONE;
    CPtrList ids{10};
    POINT position;
    GetPosition(position);
    m_pArea->GetAllInRange(position, CAIObjectType::EMPTY, GetCallRange(), GetVisibleTerrainTable(), ids, FALSE,
                           FALSE);
    const CScriptTrigger trigger(kTriggerToRange, GetAIType(), m_curAction.m_int1);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        PostGameMessage(new CMessageAddTrigger(trigger, m_id, nId));
    }
    return ACTION_DONE;
}

// Id 133: T's action queue is emptied.
int16_t CGameAIBase::ClearTargetActions(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    PostGameMessage(new CMessageClearActions(m_id, target->GetId()));
    return ACTION_DONE;
}

// Id 123, also used by the world screen and the game: every other creature
// and plain scriptable object of the area drops its queue and idles. Doors,
// containers and regions keep theirs. The list is read with the game tick's
// unlocked access; the changes come later, by message.
int16_t CGameAIBase::ClearAreaActions()
{
    if (m_pArea == nullptr || g_pObjectRegistry == nullptr)
        return ACTION_DONE;
    const CScriptAction idle(0, POINT{-1, -1}, 0, -1);
    for (POSITION pos = m_pArea->objectsSorted.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pArea->objectsSorted.GetNext(pos)));
        if (nId == m_id)
            continue;
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        const uint8_t nType = pObject->GetObjectType();
        if (nType == TYPE_AIBASE || nType == TYPE_CREATURE) {
            PostGameMessage(new CMessageClearActions(m_id, nId));
            PostGameMessage(new CMessageInsertAction(idle, m_id, nId));
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    return ACTION_DONE;
}
