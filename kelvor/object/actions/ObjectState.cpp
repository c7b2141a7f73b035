// Actions that switch the area's objects: doors opened and closed as if a
// creature worked them, tiled objects put into a state, trigger regions
// deactivated and reactivated, statics and containers enabled by name, and
// the colour of the acting object's own texts.
#include "object/CGameAIBase.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameStatic.h"
#include "object/CGameTiledObject.h"
#include "object/CGameTrigger.h"

#include <cstdint>
#include <cstring>

namespace {

// Container flag: the container takes no clicks, highlight, drawing or scripts.
constexpr uint32_t kContainerInactive = 0x80;

// Works the door as the acting object would, holding it exclusively; -2
// when the door cannot be held. A door already in the wanted state is left
// alone.
int16_t WorkDoor(CGameAIBase& self, CGameObject* target, bool open)
{
    if (target == nullptr)
        return CGameAIBase::ACTION_ERROR;
    auto* pDoor = static_cast<CGameDoor*>(target);
    if (pDoor->IsOpen() == open)
        return CGameAIBase::ACTION_DONE;
    CGameObject* pHeld = nullptr;
    const int32_t id = pDoor->GetId();
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pHeld, INFINITE) !=
            CGameObjectRegistry::kDone)
        return CGameAIBase::ACTION_ERROR;
    pDoor->ToggleOpen(self.GetAIType());
    g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    return CGameAIBase::ACTION_DONE;
}

CString FieldText(const char* field)
{
    char text[33] = {};
    std::memcpy(text, field, 32);
    return CString(text);
}

} // namespace

int16_t CGameAIBase::OpenTargetDoor(CGameObject* target)
{
    return WorkDoor(*this, target, true);
}

int16_t CGameAIBase::CloseTargetDoor(CGameObject* target)
{
    return WorkDoor(*this, target, false);
}

// I1 0 leaves the object in its second state, any other value in its first.
int16_t CGameAIBase::SetTiledObjectState(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    auto* pTiled = static_cast<CGameTiledObject*>(target);
    if ((m_curAction.m_int1 == 0) != pTiled->IsSecondState())
        pTiled->Toggle();
    return ACTION_DONE;
}

// The flag changes at once; the trapped value changes when the state
// message runs, so a deactivated region loses its trap on every machine
// and a reactivated one does not get it back.
int16_t CGameAIBase::SetRegionActive(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    auto* pRegion = static_cast<CGameTrigger*>(target);
    if (m_curAction.m_int1 != 0)
        pRegion->m_triggerFlags &= ~CGameTrigger::FLAG_DEACTIVATED;
    else
        pRegion->m_triggerFlags |= CGameTrigger::FLAG_DEACTIVATED;
    const bool active = !(pRegion->m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED);
    const uint16_t trapped = pRegion->m_trapped != 0 && active ? 1 : 0;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(
            new CMessageSetTrapState(pRegion->m_triggerFlags, pRegion->m_trapDetected, trapped, m_id, pRegion->GetId()),
            FALSE);
    return ACTION_DONE;
}

int16_t CGameAIBase::SetTextColor()
{
    m_textColor = static_cast<DWORD>(m_curAction.m_int1);
    return ACTION_DONE;
}

// The sorted list first; the back list only when nothing there has the name.
int16_t CGameAIBase::EnableNamedObject()
{
    if (m_pArea == nullptr)
        return ACTION_DONE;
    const CString name = m_curAction.m_string1;
    const BOOL enable = m_curAction.m_int1 != 0;
    if (!EnableNamedObjectInList(m_pArea->objectsSorted, name, enable))
        EnableNamedObjectInList(m_pArea->objectsBack, name, enable);
    return ACTION_DONE;
}

BOOL CGameAIBase::EnableNamedObjectInList(CPtrList& list, const CString& name, BOOL enable)
{
    if (g_pObjectRegistry == nullptr)
        return FALSE;
    BOOL found = FALSE;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr && !found;) {
        const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == TYPE_STATIC_ANIMATION) {
            auto* pStatic = static_cast<CGameStatic*>(pObject);
            if (pStatic->GetName().CompareNoCase(name) == 0) {
                pStatic->SetEnabled(enable);
                found = TRUE;
            }
        } else if (pObject->GetObjectType() == TYPE_CONTAINER) {
            auto* pContainer = static_cast<CGameContainer*>(pObject);
            if (FieldText(pContainer->GetScriptName()).CompareNoCase(name) == 0) {
                if (enable)
                    pContainer->m_flags &= ~kContainerInactive;
                else
                    pContainer->m_flags |= kContainerInactive;
                found = TRUE;
            }
        }
        g_pObjectRegistry->ReleaseShareFast(id);
    }
    return found;
}
