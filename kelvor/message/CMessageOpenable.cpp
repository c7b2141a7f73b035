#include "message/CMessage.h"
#include "message/CMessageHighlight.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"

// Door, container, region and view messages: the highlight countdown after a
// trap was found, the flag word of a door or container, a region's trap
// state, and the view every machine moves to.

namespace {

constexpr uint16_t kAreaResourceType = 1010;

// Stands in for the message layer's flag while there is no application.
uint8_t g_spareEchoGuard = 0;

// Raised while a received countdown is applied (the tick thread only): the
// message layer's highlight-apply flag.
uint8_t& EchoGuard()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer()->m_bApplyingHighlight
                                      : g_spareEchoGuard;
}

} // namespace

void SendHighlightChange(int32_t objectId, uint16_t oldTicks, uint16_t newTicks)
{
    if (oldTicks == newTicks || EchoGuard())
        return;
    PostGameMessage(new CMessageSetHighlightTimer(newTicks, objectId, objectId));
}

bool IsHighlightEchoGuardUp()
{
    return EchoGuard() != 0;
}

// ---- "q" ---------------------------------------------------------------------

void CMessageSetHighlightTimer::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU16(m_countdown);
    writer.Finish(data, size);
}

BOOL CMessageSetHighlightTimer::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU16(m_countdown);
}

// The echo guard keeps the object's own setter from sending the countdown
// back.
void CMessageSetHighlightTimer::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameObject* pObject = hold.Get();
    if (pObject == nullptr)
        return;
    EchoGuard() = 1;
    switch (pObject->GetObjectType()) {
    case CGameObject::TYPE_DOOR:
        static_cast<CGameDoor*>(pObject)->SetHighlightTimer(m_countdown);
        break;
    case CGameObject::TYPE_CONTAINER:
        static_cast<CGameContainer*>(pObject)->SetHighlightTimer(m_countdown);
        break;
    case CGameObject::TYPE_TRIGGER_REGION:
        static_cast<CGameTrigger*>(pObject)->SetHighlightTimer(m_countdown);
        break;
    default:
        break;
    }
    EchoGuard() = 0;
}

// ---- "#" ---------------------------------------------------------------------

void CMessageSetOpenableFlags::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU32(m_flags);
    writer.Finish(data, size);
}

BOOL CMessageSetOpenableFlags::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadU32(m_flags);
}

// A door or container takes the flag word and announces its new state.
void CMessageSetOpenableFlags::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameObject* pObject = hold.Get();
    if (pObject == nullptr)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_DOOR) {
        CGameDoor* pDoor = static_cast<CGameDoor*>(pObject);
        pDoor->m_flags = m_flags;
        PostGameMessage(new CMessageDoorStatus(pDoor, m_targetId, m_targetId));
    } else if (pObject->GetObjectType() == CGameObject::TYPE_CONTAINER) {
        CGameContainer* pContainer = static_cast<CGameContainer*>(pObject);
        pContainer->SetFlags(m_flags);
        PostGameMessage(new CMessageContainerStatus(pContainer->m_flags, pContainer->m_trapDetected,
                                                    pContainer->m_trapped, m_targetId, m_targetId));
    }
}

// ---- "@" ---------------------------------------------------------------------

void CMessageSetTrapState::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU32(m_flags);
    writer.WriteU16(m_trapped);
    writer.WriteU16(m_trapDetected);
    writer.Finish(data, size);
}

// An unknown target stays -1 and the frame is still read.
BOOL CMessageSetTrapState::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadU32(m_flags) && reader.ReadU16(m_trapped) &&
           reader.ReadU16(m_trapDetected);
}

// The three members are a trigger region's: any other object is left alone
// rather than written as if it were one.
void CMessageSetTrapState::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameObject* pObject = hold.Get();
    if (pObject == nullptr || pObject->GetObjectType() != CGameObject::TYPE_TRIGGER_REGION)
        return;
    CGameTrigger* pRegion = static_cast<CGameTrigger*>(pObject);
    pRegion->m_triggerFlags = m_flags;
    pRegion->m_trapped = m_trapped;
    pRegion->m_trapDetected = m_trapDetected;
}

// ---- "8" ---------------------------------------------------------------------

void CMessageChangeArea::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteResourceName(m_areaName);
    writer.WriteI32(m_viewX);
    writer.WriteI32(m_viewY);
    writer.WriteI32(m_scrollX);
    writer.WriteI32(m_scrollY);
    writer.WriteU8(m_speed);
    writer.Finish(data, size);
}

BOOL CMessageChangeArea::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    int32_t nTargetId = -1;
    CMessageReader::Reference kind = CMessageReader::REFERENCE_UNKNOWN;
    if (!reader.ReadReference(nTargetId, kind) || !reader.ReadResourceName(m_areaName) || !reader.ReadI32(m_viewX) ||
        !reader.ReadI32(m_viewY) || !reader.ReadI32(m_scrollX) || !reader.ReadI32(m_scrollY) ||
        !reader.ReadU8(m_speed))
        return FALSE;
    m_targetId = nTargetId;
    return kind == CMessageReader::REFERENCE_KNOWN;
}

// The named area (loaded first when it is not) becomes the visible one with
// the view start; the world screen scrolls to the target in every case.
void CMessageChangeArea::Run()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr && !m_areaName.IsEmpty()) {
        CGameArea* pArea = pGame->GetLoadedArea(m_areaName);
        if (pArea == nullptr && g_pDravek != nullptr &&
            g_pDravek->m_dimm.m_keyTable.FindEntry(CResourceName(m_areaName), kAreaResourceType) != nullptr)
            pArea = pGame->LoadArea(m_areaName, 255, 0, 0);
        if (pArea != nullptr) {
            CGameArea* pVisible = pGame->GetVisibleArea();
            if (pArea != pVisible) {
                if (pVisible != nullptr) {
                    pVisible->hoverFound = 0;
                    pVisible->hoverObjectId = -1;
                    pVisible->hoverTicks = 0;
                    pVisible->OnDeactivate();
                }
                pGame->m_visibleAreaIndex = pArea->areaSlot;
                pArea->OnActivate();
            }
            pArea->viewport.SetViewPosition(m_viewX, m_viewY, TRUE);
        }
    }
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenWorld != nullptr)
        g_pKelvorDravek->m_pScreenWorld->ScrollViewTo(m_scrollX, m_scrollY, m_speed);
}
