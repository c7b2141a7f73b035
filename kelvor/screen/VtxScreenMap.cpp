// The area map screen: construction, game start and end, activation and
// deactivation, the binding of the map, the routing of keys and mouse
// between the normal, placing and editing modes, the tick and drawing, and
// the buttons.
#include "screen/VtxScreenMap.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "screen/VtxScreenCharacterData.h"
#include "screen/VtxScreenMapAssert.h"
#include "screen/VtxScreenWorldMap.h"
#include "screen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

#include <cstdio>
#include <utility>

namespace mapscreen {

using characterdata::Game;

// The buttons' texts and font colours.
constexpr DWORD kWorldMapText = 20429;
constexpr DWORD kAddNoteText = 4182;
constexpr DWORD kDoneText = 1403;
constexpr COLORREF kButtonText = 0xFFFFFF;
constexpr COLORREF kButtonShade = 0x873235;
// The keys that click a button of panel 3.
constexpr BYTE kKeyDone = 'D';
constexpr BYTE kKeyAddNote = 'A';
constexpr BYTE kKeyNote = 'N';
constexpr BYTE kKeyWorldMap = 'W';
constexpr BYTE kPrintScreen = 44;

CZvVtxScreenWorld* World()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenWorld : nullptr;
}

// The area's title: its row of "mapname", column "STRING", a talk-table
// reference read as a decimal number.
CString AreaTitle(CVtxGame& game, const CResourceName& areaName)
{
    const CString sCell = game.m_ruleTables.mapname.GetAtByName("STRING", areaName.GetString());
    int nRef = -1;
    std::sscanf(static_cast<LPCSTR>(sCell), "%d", &nRef);
    return CGameScreen::FetchString(static_cast<DWORD>(nRef));
}

} // namespace mapscreen

CVtxScreenMap::CVtxScreenMap()
{
    const int n = FillCommonKeyTable(m_keyMap, kKeyCount);
    MAP_ASSERT(n == kKeyCount);
    SelectVideoMode(0);
}

CVtxScreenMap::~CVtxScreenMap() = default;

// ---- Game start and end, activation ------------------------------------------------------

void CVtxScreenMap::OnGameStart()
{
    m_manager.fInit(this, CResourceName("GUIMA"));
    // Nothing opens the message pop-up: it stays hidden, so that it never
    // takes the presses meant for the picture under it.
    if (CUILayoutPanel* pPopup = m_manager.GetPanel(PanelMessage))
        pPopup->SetEnabled(FALSE);
    m_selectedMember = 0;
    m_bReturnToWorld = 0;
    // The areas of an earlier game are gone.
    m_pMapArea = nullptr;
    m_nNotes = 0;
}

void CVtxScreenMap::OnGameEnd()
{
    m_manager.Uninit();
}

void CVtxScreenMap::OnActivate()
{
    if (!m_manager.m_bLoaded)
        return;
    m_bEditing = 0;
    m_bPlacing = 0;
    UpdateMainPanel();
    UpdateCursor();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, FALSE, -1);
    if (CUIControlTextEntryMapNote* pField = GetNoteField()) {
        pField->SetText(CString());
        pField->SetActive(FALSE);
    }
    const std::pair<uint32_t, DWORD> texts[] = {
        {ControlWorldMap, mapscreen::kWorldMapText},
        {ControlAddNote, mapscreen::kAddNoteText},
        {ControlDone, mapscreen::kDoneText},
    };
    for (const auto& [nControl, nText] : texts) {
        if (CUIControlPushButton* pButton = characterdata::FindButton(m_manager, PanelMain, nControl)) {
            pButton->SetText(FetchString(nText));
            pButton->m_font.SetColors(mapscreen::kButtonText, mapscreen::kButtonShade);
        }
    }
    m_manager.InvalidateAll();
    if (CVtxGame* pGame = mapscreen::Game())
        pGame->UpdateScreenButtons();
}

// The notes go back into the map area before the map lets go of it.
void CVtxScreenMap::OnDeactivate()
{
    if (CUIControl* pHolder = m_manager.GetCaptureControl()) {
        pHolder->KillFocus();
        m_manager.ReleaseCapture();
    }
    CUIControlButtonMapView* pMap = GetMapView();
    if (pMap == nullptr)
        return;
    StoreNotes();
    pMap->SetArea(nullptr);
}

void CVtxScreenMap::OnLeave()
{
    // Nothing opens a pop-up on this screen: there is none to close.
}

void CVtxScreenMap::EnableMainPanel(BOOL bEnable)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain);
    if (pPanel == nullptr)
        return;
    if (bEnable)
        PlayInterfaceSound("INT_04");
    pPanel->SetActive(bEnable);
}

void CVtxScreenMap::UpdateMainPanel()
{
    CUIControlButtonMapView* pMap = GetMapView();
    MAP_ASSERT(pMap != nullptr, "panel 3 or its map control is missing");
    if (pMap == nullptr)
        return;
    RefreshPortraits(1, 0);
    CVtxGame* pGame = mapscreen::Game();
    MAP_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;

    const int32_t nId = pGame->GetCharacterId(static_cast<int16_t>(m_selectedMember));
    CGameObject* pObject = nullptr;
    const BYTE nResult = pGame->m_objectRegistry.GetShareFast(nId, &pObject);
    MAP_ASSERT(nResult == CGameObjectRegistry::kDone, "the selected member cannot be read");
    if (nResult != CGameObjectRegistry::kDone)
        return;
    CGameArea* pArea = pObject != nullptr ? pObject->GetArea() : nullptr;
    if (pArea == nullptr)
        pArea = pGame->GetVisibleArea();
    pGame->m_objectRegistry.ReleaseShareFast(nId);
    if (pArea == nullptr)
        return;

    m_pMapArea = pArea;
    pMap->SetArea(pArea);
    SetLabelText(m_manager.GetPanel(PanelMain), CaptionTitle, "%s",
                 static_cast<LPCSTR>(mapscreen::AreaTitle(*pGame, pArea->resourceName)));
}

CUIControlButtonMapView* CVtxScreenMap::GetMapView()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain);
    return pPanel != nullptr ? dynamic_cast<CUIControlButtonMapView*>(pPanel->GetControl(ControlMap)) : nullptr;
}

CUIControlTextEntryMapNote* CVtxScreenMap::GetNoteField()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain);
    return pPanel != nullptr ? dynamic_cast<CUIControlTextEntryMapNote*>(pPanel->GetControl(ControlNoteText))
                             : nullptr;
}

// ---- Keys ------------------------------------------------------------------------------------

void CVtxScreenMap::SetCtrlKey(BOOL bDown)
{
    m_bCtrlKey = bDown ? 1 : 0;
}

void CVtxScreenMap::SetShiftKey(BOOL bDown)
{
    m_bShiftKey = bDown ? 1 : 0;
}

BOOL CVtxScreenMap::GetShiftKey()
{
    return m_bShiftKey;
}

SHORT CVtxScreenMap::GetKeyMapCount()
{
    return kKeyCount;
}

CKeyInfo* CVtxScreenMap::GetKeyMap()
{
    return m_keyMap;
}

BYTE* CVtxScreenMap::GetKeyBuffer()
{
    return m_keyBuffer;
}

// The keys of one tick in order. The note text field takes every key while
// a note is typed; otherwise a key may click a button of panel 3, which
// ends the tick's keys.
void CVtxScreenMap::OnKeysPressed(SHORT nKeys)
{
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (m_manager.OnKeyDown(nKey))
            continue;
        int32_t nControl = -1;
        switch (nKey) {
        case VK_TAB:
            m_manager.ForceTooltip();
            break;
        case mapscreen::kPrintScreen:
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
            break;
        case VK_RETURN:
        case VK_ESCAPE:
        case mapscreen::kKeyDone:
            nControl = ControlDone;
            break;
        case mapscreen::kKeyAddNote:
        case mapscreen::kKeyNote:
            if (m_bPlacing)
                StopAddingNote();
            else
                nControl = ControlAddNote;
            break;
        case mapscreen::kKeyWorldMap:
            nControl = ControlWorldMap;
            break;
        default:
            break;
        }
        if (nControl < 0)
            continue;
        if (CUIControlPushButton* pButton = characterdata::FindButton(m_manager, PanelMain, uint32_t(nControl))) {
            pButton->OnLButtonClick(0, 0);
            return;
        }
    }
}

// ---- Mouse -------------------------------------------------------------------------------

void CVtxScreenMap::OnMouseMove(LONG x, LONG y)
{
    ShowNoteUnder(x, y);
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenMap::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain);
    MAP_ASSERT(pPanel != nullptr);
    CUIControlButtonMapView* pMap = GetMapView();
    if (pPanel == nullptr || pMap == nullptr || !pMap->HasMap())
        return;
    if (pMap->IsOver(POINT{x - pPanel->m_nX, y - pPanel->m_nY}))
        m_bReturnToWorld = 1;
}

// In the placing mode a press on the map places a note and nothing else; in
// the editing mode any press ends the edit; otherwise a press on a user
// note edits it, and any other press goes to the panels.
void CVtxScreenMap::OnLButtonDown(LONG x, LONG y)
{
    characterdata::SetPointerHeld(TRUE);
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain);
    CUIControlButtonMapView* pMap = GetMapView();
    CUIControlTextEntryMapNote* pField = GetNoteField();
    if (m_bPlacing) {
        const POINT pt{x - (pPanel != nullptr ? pPanel->m_nX : 0), y - (pPanel != nullptr ? pPanel->m_nY : 0)};
        const bool bOnMap = pMap != nullptr && pMap->IsOver(pt) && (pField == nullptr || !pField->IsOver(pt));
        if (bOnMap)
            m_manager.OnLButtonDown(x, y);
        StopAddingNote();
        // The field takes the keyboard only for a note that was placed: a
        // map without a picture places none.
        if (bOnMap && m_bEditing && pField != nullptr)
            m_manager.SetCapture(pField, CUIManager::CaptureKeyboard);
        return;
    }
    if (m_bEditing) {
        if (pField != nullptr) {
            // Enter ends the edit; a field that gave up the keyboard (Esc)
            // takes it back first, so that its text is stored.
            if (!pField->m_bEditing)
                pField->SetFocus();
            pField->OnKeyDown(VK_RETURN);
            pField->KillFocus();
        }
        if (CUIControl* pHolder = m_manager.GetCaptureControl()) {
            pHolder->KillFocus();
            m_manager.ReleaseCapture();
        }
        return;
    }
    if (!EditNoteAt(x, y))
        m_manager.OnLButtonDown(x, y);
}

void CVtxScreenMap::OnLButtonUp(LONG x, LONG y)
{
    characterdata::SetPointerHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
    if (m_bReturnToWorld) {
        m_bReturnToWorld = 0;
        if (CZvVtxScreenWorld* pWorld = mapscreen::World())
            SelectScreen(pWorld);
    }
}

void CVtxScreenMap::OnRButtonDown(LONG x, LONG y)
{
    characterdata::SetPointerHeld(TRUE);
    CUIControlTextEntryMapNote* pField = GetNoteField();
    if (m_bPlacing) {
        if (pField != nullptr)
            pField->SetActive(FALSE);
        StopAddingNote();
        return;
    }
    if (m_bEditing)
        return;
    m_manager.OnRButtonDown(x, y);
    if (m_bEditing && pField != nullptr) {
        pField->SetActive(TRUE);
        m_manager.SetCapture(pField, CUIManager::CaptureKeyboard);
    }
}

void CVtxScreenMap::OnRButtonUp(LONG x, LONG y)
{
    characterdata::SetPointerHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

// ---- Tick and drawing ------------------------------------------------------------------

void CVtxScreenMap::UpdateAsync()
{
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenMap::Render()
{
    if (CVtxGame* pGame = mapscreen::Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// ---- The controls ----------------------------------------------------------------------

CVtxScreenMap* GetMapScreenOf(CUIControl& control)
{
    if (control.m_pPanel == nullptr || control.m_pPanel->m_pManager == nullptr)
        return nullptr;
    return dynamic_cast<CVtxScreenMap*>(control.m_pPanel->m_pManager->m_pOwner);
}

CUIControlButtonMapWorldMap::CUIControlButtonMapWorldMap(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

// The world map opens to look at (mode 0, direction 8, not local); the
// placing mode stays as it is until the map screen comes back.
void CUIControlButtonMapWorldMap::OnLButtonClick(int32_t, int32_t)
{
    CVtxScreenMap* pScreen = GetMapScreenOf(*this);
    CVtxScreenWorldMap* pWorldMap = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenWorldMap : nullptr;
    MAP_ASSERT(pScreen != nullptr && pWorldMap != nullptr);
    if (pScreen == nullptr || pWorldMap == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pWorldMap->StartTravel(0, 8, 0);
    pScreen->SelectScreen(pWorldMap);
}

CUIControlButtonMapAddNote::CUIControlButtonMapAddNote(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonMapAddNote::OnLButtonClick(int32_t, int32_t)
{
    if (CVtxScreenMap* pScreen = GetMapScreenOf(*this))
        pScreen->StartAddingNote();
}

CUIControlButtonMapDone::CUIControlButtonMapDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonMapDone::OnLButtonClick(int32_t, int32_t)
{
    CVtxScreenMap* pScreen = GetMapScreenOf(*this);
    if (pScreen == nullptr)
        return;
    if (pScreen->IsAddingNote())
        pScreen->StopAddingNote();
    if (CZvVtxScreenWorld* pWorld = mapscreen::World())
        pScreen->SelectScreen(pWorld);
}

CUIControlButtonMapPopupDone::CUIControlButtonMapPopupDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenMap::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonMapWorldMap>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonMapAddNote>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonMapView>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlTextEntryMapNote>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonMapDone>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonMapPopupDone>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
