#include "message/CMessage.h"

#include "app/CKelvorDravek.h"
#include "game/CGameDialog.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "area/CGameArea.h"
#include "object/CGameAIBase.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "ui/VtxCursor.h"
#include "ui/controls/TextArea.h"

// A conversation on every machine: its start between two objects, a state
// shown, the response chosen, the other machines' world screen put into
// dialogue mode, and the end of the dialogue there.

namespace {

// The recorded-object selector that trigger 7 fills: the last object talked to.
constexpr int kLastTalkedToSlot = 9;

// Takes an object exclusively for the game thread; null when that fails.
CGameObject* TakeDeny(int32_t objectId)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(objectId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return nullptr;
    return pObject;
}

void GiveDeny(int32_t objectId)
{
    g_pObjectRegistry->ReleaseDeny(objectId, CGameObjectRegistry::kGameThread);
}

// The last-talked-to selector of a scriptable object.
void RecordTalker(CGameObject* object, const CAIObjectType& talker)
{
    if ((object->GetObjectType() & 1) != 0)
        static_cast<CGameAIBase*>(object)->m_recordedObjects[kLastTalkedToSlot] = talker;
}

} // namespace

// ---- "e" ---------------------------------------------------------------------

void CMessageStartDialog::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteText(m_resource);
    writer.WriteReference(m_otherId);
    writer.Finish(data, size);
}

BOOL CMessageStartDialog::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadText(m_resource) && reader.ReadObject(m_otherId);
}

// Both objects remember each other (the partner only when it is a
// creature), then the world screen's dialogue loads the resource.
void CMessageStartDialog::Run()
{
    if (m_targetId == -1 || m_otherId == -1)
        return;
    CGameObject* pOwner = TakeDeny(m_targetId);
    if (pOwner == nullptr)
        return;
    CGameObject* pPartner = TakeDeny(m_otherId);
    if (pPartner == nullptr) {
        GiveDeny(m_targetId);
        return;
    }
    RecordTalker(pOwner, pPartner->GetAIType());
    if (pPartner->GetObjectType() == CGameObject::TYPE_CREATURE)
        RecordTalker(pPartner, pOwner->GetAIType());
    GiveDeny(m_otherId);
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_dialog.LoadDialog(CResourceName(m_resource), m_targetId, m_otherId);
    GiveDeny(m_targetId);
}

// ---- "V" ---------------------------------------------------------------------

void CMessageDialogState::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_stateIndex);
    writer.Finish(data, size);
}

BOOL CMessageDialogState::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadI32(m_stateIndex);
}

// A state the (possibly reloaded) dialogue does not have ends the dialogue
// rather than leaving it on state 0 with the previous choice.
void CMessageDialogState::Run()
{
    CMessageTargetHold hold(m_targetId);
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (hold.Get() == nullptr || pWorld == nullptr)
        return;
    if (!pWorld->m_dialog.SetState(m_stateIndex, hold.Get()))
        pWorld->EndDialog(1, 1);
}

// ---- "j" ---------------------------------------------------------------------

void CMessageDialogResponse::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteText(m_text);
    writer.WriteI32(m_stateIndex);
    writer.WriteI32(m_responseIndex);
    writer.WriteI32(m_extra);
    writer.Finish(data, size);
}

BOOL CMessageDialogResponse::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadText(m_text) && reader.ReadI32(m_stateIndex) &&
           reader.ReadI32(m_responseIndex) && reader.ReadI32(m_extra);
}

// The chosen response echoes in the state it belongs to; an index that names
// no state of the current dialogue is ignored.
void CMessageDialogResponse::Run()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    if (CGameDialogState* pState = pWorld->m_dialog.GetState(m_stateIndex))
        pState->EchoResponse(m_responseIndex, m_extra, m_text);
}

// ---- "W" ---------------------------------------------------------------------

namespace {

constexpr uint32_t kActionPanel = 3;
constexpr uint32_t kDialogFramePanel = 9;
constexpr uint32_t kDialogTextControl = 1;
constexpr uint32_t kDialogSecondControl = 3;
constexpr RECT kDialogViewRect = {44, 6, 556, 198};
constexpr uint8_t kDialogViewMode = 2;

// The world screen's panels for a followed dialogue: the action panel off,
// the dialogue frame on with its button inactive, the pop-up 7.
void OpenDialogPanels(CZvVtxScreenWorld& world)
{
    CUIManager* pManager = world.GetUIManager();
    if (CUILayoutPanel* pPanel = pManager->GetPanel(kActionPanel))
        pPanel->SetEnabled(FALSE);
    if (CUILayoutPanel* pFrame = pManager->GetPanel(kDialogFramePanel)) {
        pFrame->SetEnabled(TRUE);
        if (CUIControl* pButton = pFrame->GetControl(0))
            pButton->SetActive(FALSE);
        pFrame->InvalidateRect(nullptr);
    }
    world.m_popupPanelId = CZvVtxScreenWorld::PanelDialog;
    CUILayoutPanel* pDialog = pManager->GetPanel(static_cast<uint32_t>(world.GetDialogPanelId()));
    if (pDialog == nullptr)
        return;
    pDialog->SetEnabled(FALSE);
    pDialog->SetEnabled(TRUE);
    // The dialogue's text area takes over the lines and the view of the
    // text area shown before.
    CUIControlTextArea* pOld = world.m_messageText;
    CUILayoutPanel* pOldPanel = pOld != nullptr ? pOld->m_pPanel : nullptr;
    if (auto* pText = dynamic_cast<CUIControlTextArea*>(pDialog->GetControl(kDialogTextControl))) {
        if (pOld != nullptr && pOld != pText)
            pText->CopyView(pOld);
        world.m_messageText = pText;
    }
    world.m_dialogControl2 = pDialog->GetControl(kDialogSecondControl);
    world.MoveChatText(pOldPanel, pDialog);
    pDialog->InvalidateRect(nullptr);
}

// The view of a followed dialogue and where it was before.
void RememberView(CZvVtxScreenWorld& world, CGameArea* pArea)
{
    if (pArea == nullptr)
        return;
    int32_t x = 0;
    int32_t y = 0;
    pArea->viewport.GetViewPosition(x, y);
    world.m_savedViewPos = POINT{x, y};
}

} // namespace

void CMessageEnterDialogMode::MarshalMessage(uint8_t** data, uint32_t* size)
{
    MarshalTargetOnly(m_targetId, data, size);
}

BOOL CMessageEnterDialogMode::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId);
}

// The receiving machine follows a dialogue another machine started: the
// world screen becomes active, the talk table takes the speaker's gender,
// the host records the token's owner, the clock stops and the game enters
// dialogue mode (1282 with a partner here, else 386).
void CMessageEnterDialogMode::Run()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CVtxGame* pGame = Game();
    if (pWorld == nullptr || pGame == nullptr)
        return;
    g_pKelvorDravek->SelectEngine(pWorld);
    pWorld->m_dialogPartner = 0;
    BOOL bPartner = FALSE;
    uint32_t nOwner = 0;
    CGameObject* pTarget = nullptr;
    if (m_targetId != -1 && g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
        g_pKelvorDravek->m_cTlkTable.SetCurrentGender(pTarget->GetAIType().m_gender == 2 ? FemaleTalkGender
                                                                                       : MaleTalkGender);
        nOwner = static_cast<uint32_t>(pTarget->m_controllingPlayer);
        bPartner = TRUE;
        pWorld->m_dialogPartner = 1;
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
    }
    if (g_pKelvorDravek->m_network.IsHost()) {
        CMultiplayerSettings& settings = pGame->m_multiplayerSettings;
        settings.dialogueOwnerExtra = 0;
        settings.dialogueOwnerActive = 1;
        settings.dialogueOwner = nOwner;
    }
    pGame->m_clock.Stop();
    OpenDialogPanels(*pWorld);
    CGameArea* pArea = pGame->GetVisibleArea();
    pWorld->m_wantedViewRect = kDialogViewRect;
    pWorld->m_viewRectTicks = kDialogViewMode;
    RememberView(*pWorld, pArea);
    if (g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, 0, -1);
    pGame->areaPointer = 4;
    if (pArea != nullptr) {
        // The area's render step no longer scrolls at the edge or by key.
        pArea->edgeScrollState = 0;
        pArea->cursorFlags &= ~1u;
    }
    pGame->m_gameMode = bPartner ? CVtxGame::kGameModeDialogLocked : CVtxGame::kGameModeDialog;
    RememberView(*pWorld, pArea);
    if (pArea != nullptr)
        pWorld->m_savedAreaName = pArea->resourceName;
    pWorld->DisplayDialogText(CString(), CString(), 0, 0, -1, 1);
}

// ---- "Y" ---------------------------------------------------------------------

void CMessageEndDialog::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.WriteU8(m_value);
    writer.Finish(data, size);
}

BOOL CMessageEndDialog::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadU8(m_value);
}

// Clearing the owner byte first keeps the world screen's end from sending a
// message back.
void CMessageEndDialog::Run()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    pWorld->m_dialogActive = 0;
    pWorld->EndDialog(1, 1);
}
