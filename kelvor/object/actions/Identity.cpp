// How scripts see another object: one value of a creature's selectors
// (allegiance, general, race, class, specifics, gender, alignment), the
// faction and team of any object, and whether an object takes part at all
// (deactivation and activation).
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameStatic.h"
#include "object/CGameTrigger.h"
#include "object/actions/ActionFamilies.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

using SelectorValue = uint8_t CAIObjectType::*;

// Flag bits of the objects that deactivation switches.
constexpr uint32_t kRegionInactive = 0x100;
constexpr uint32_t kContainerInactive = 0x80;

// The own selector takes the value with its other values kept; the
// remembered and the base selector both become the former remembered
// selector with the value, so that a later reset keeps the change. The
// other machines learn it through the creature's update.
int16_t ChangeSelectorValue(CGameAIBase& self, CGameObject* target, SelectorValue value)
{
    if (target == nullptr || target->GetObjectType() != CGameObject::TYPE_CREATURE)
        return CGameAIBase::ACTION_DONE;
    CGameSprite* pCreature = static_cast<CGameSprite*>(target);
    const uint8_t nValue = static_cast<uint8_t>(self.m_curAction.m_int1);
    CAIObjectType own = pCreature->GetAIType();
    CAIObjectType remembered = pCreature->m_baseTypeAI;
    CAIObjectType base = pCreature->m_baseTypeAI;
    own.*value = nValue;
    remembered.*value = nValue;
    base.*value = nValue;
    pCreature->SetSelectors(own, TRUE, FALSE);
    pCreature->m_baseTypeAI = remembered;
    pCreature->m_startTypeAI = base;
    const int32_t nId = pCreature->GetId();
    PostGameMessage(new CMessageUpdateCreature(pCreature, nId, nId));
    return CGameAIBase::ACTION_DONE;
}

// Faction or team: every selector of T keeps its other values.
int16_t ChangeGroupValue(CGameAIBase& self, CGameObject* target, SelectorValue value)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_ERROR;
    const uint8_t nValue = static_cast<uint8_t>(self.m_curAction.m_int1);
    CAIObjectType own = target->GetAIType();
    own.*value = nValue;
    target->SetAIType(own, FALSE);
    if (target->GetObjectType() == CGameObject::TYPE_CREATURE) {
        CGameSprite* pCreature = static_cast<CGameSprite*>(target);
        pCreature->m_baseTypeAI.*value = nValue;
        pCreature->m_startTypeAI.*value = nValue;
    }
    return CGameAIBase::ACTION_DONE;
}

// A creature outside the party; party members keep acting whatever scripts
// ask.
bool IsNonPartyCreature(CGameObject* target)
{
    return target->GetObjectType() == CGameObject::TYPE_CREATURE && Game() != nullptr &&
           Game()->GetCharacterIndex(target->GetId()) == -1;
}

void SetStaticShown(CGameStatic& object, bool shown)
{
    const uint32_t nFlags = object.GetFlags();
    object.SetFlags(shown ? (nFlags | CGameStatic::FLAG_ENABLED) : (nFlags & ~CGameStatic::FLAG_ENABLED));
}

// The region, container and static switches of ids 125 and 126.
void SetAreaObjectActive(CGameObject* target, bool active)
{
    switch (target->GetObjectType()) {
    case CGameObject::TYPE_TRIGGER_REGION: {
        uint32_t& nFlags = static_cast<CGameTrigger*>(target)->m_triggerFlags;
        nFlags = active ? (nFlags & ~kRegionInactive) : (nFlags | kRegionInactive);
        break;
    }
    case CGameObject::TYPE_CONTAINER: {
        CGameContainer* pContainer = static_cast<CGameContainer*>(target);
        const uint32_t nFlags = pContainer->m_flags;
        pContainer->SetFlags(active ? (nFlags & ~kContainerInactive) : (nFlags | kContainerInactive));
        break;
    }
    case CGameObject::TYPE_STATIC_ANIMATION:
        SetStaticShown(*static_cast<CGameStatic*>(target), active);
        break;
    default:
        break;
    }
}

} // namespace

int16_t CGameAIBase::ChangeEnemyAlly(CGameObject* target)
{
    return ChangeSelectorValue(*this, target, &CAIObjectType::m_allegiance);
}

int16_t CGameAIBase::ChangeGeneral(CGameObject* target)
{
    return ChangeSelectorValue(*this, target, &CAIObjectType::m_general);
}

int16_t CGameAIBase::ChangeRace(CGameObject* target)
{
    return ChangeSelectorValue(*this, target, &CAIObjectType::m_race);
}

int16_t CGameAIBase::ChangeClass(CGameObject* target)
{
    return ChangeSelectorValue(*this, target, &CAIObjectType::m_class);
}

int16_t CGameAIBase::ChangeSpecifics(CGameObject* target)
{
    return ChangeSelectorValue(*this, target, &CAIObjectType::m_specific);
}

int16_t CGameAIBase::ChangeGender(CGameObject* target)
{
    return ChangeSelectorValue(*this, target, &CAIObjectType::m_gender);
}

int16_t CGameAIBase::ChangeAlignment(CGameObject* target)
{
    return ChangeSelectorValue(*this, target, &CAIObjectType::m_alignment);
}

// Id 268.
int16_t ChangeTargetFaction(CGameAIBase& self, CGameObject* target)
{
    return ChangeGroupValue(self, target, &CAIObjectType::m_faction);
}

// Id 269.
int16_t ChangeTargetTeam(CGameAIBase& self, CGameObject* target)
{
    return ChangeGroupValue(self, target, &CAIObjectType::m_team);
}

// Id 125: a creature outside the party leaves play (its AI stops, I1 says
// whether it is still drawn) and the view stops following it; regions,
// containers and statics are switched off.
int16_t DeactivateTarget(CGameAIBase& self, CGameObject* target)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_DONE;
    if (IsNonPartyCreature(target)) {
        const int32_t nId = target->GetId();
        PostGameMessage(new CMessageSetActive(0, self.m_curAction.m_int1, self.GetId(), nId));
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld != nullptr && pWorld->m_followId > -1 && pWorld->m_followId == nId)
            pWorld->m_followId = Game()->GetFixedCharacterId(0);
        return CGameAIBase::ACTION_DONE;
    }
    SetAreaObjectActive(target, false);
    return CGameAIBase::ACTION_DONE;
}

// Id 126: the reverse of 125; the view's followed creature stays as it is.
int16_t ActivateTarget(CGameAIBase& self, CGameObject* target)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_DONE;
    if (IsNonPartyCreature(target)) {
        PostGameMessage(new CMessageSetActive(1, 1, self.GetId(), target->GetId()));
        return CGameAIBase::ACTION_DONE;
    }
    SetAreaObjectActive(target, true);
    return CGameAIBase::ACTION_DONE;
}
