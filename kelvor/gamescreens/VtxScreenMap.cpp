// The area map screen: construction, game start and end, activation and
// deactivation, the binding of the map, the routing of keys and mouse
// between the normal, placing and editing modes, the tick and drawing, and
// the buttons; then the map picture control and the notes.
#include "gamescreens/VtxScreenMap.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "resource/DkDimm.h"
#include "screen/VtxScreenCharacterData.h"
#include "gamescreens/VtxScreenMapAssert.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "screen/WorkingFolder.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "util/ByteOrder.h"
#include "video/DkVidPoly.h"
#include "video/DkVideo.h"
#include "win32/Files.h"
#include "win32/Input.h"
#include "win32/Profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mapscreen {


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
    if (CVtxGame* pGame = Game())
        pGame->UpdateScreenButtons();
}

// The notes go back into the map area before the map lets go of it.
void CVtxScreenMap::OnDeactivate()
{
    m_manager.EndCapture();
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
    CVtxGame* pGame = Game();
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
    CVtxCursor::SetButtonHeld(TRUE);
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
        m_manager.EndCapture();
        return;
    }
    if (!EditNoteAt(x, y))
        m_manager.OnLButtonDown(x, y);
}

void CVtxScreenMap::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
    if (m_bReturnToWorld) {
        m_bReturnToWorld = 0;
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            SelectScreen(pWorld);
    }
}

void CVtxScreenMap::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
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
    CVtxCursor::SetButtonHeld(FALSE);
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
    if (CVtxGame* pGame = Game())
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
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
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

// ===========================================================================
// The area map screen's picture: binding to an area, the party's dots, the
// view frame, the fog over what the party has not explored, and moving the
// world screen's view by clicking or dragging.

namespace mapview {

// One map pixel stands for 32/3 area pixels; C++ division truncates toward
// zero as the scale wants.
int32_t AreaToMap(int32_t v)
{
    return v * 3 / 32;
}
int32_t MapToArea(int32_t v)
{
    return v * 32 / 3;
}

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Union(const RECT& a, const RECT& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The creature's base state flags (creature file offset 0x20).
uint32_t BaseStateFlags(CGameSprite& creature)
{
    return platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

// Fills one fog polygon of map points in black.
void FillFog(const DDSURFACEDESC& desc, const RECT& rRegion, const CPolygonVertex* pVertices, int nCount,
             bool bConvex)
{
    CScreenPolygon polygon;
    polygon.SetVertices(pVertices, nCount);
    const DWORD dwFlags = PolygonFillSolid | PolygonFillNoCache;
    if (bConvex)
        polygon.FillConvex(desc.lpSurface, desc.lPitch, rRegion, 0, dwFlags, POINT{0, 0});
    else
        polygon.Fill(desc.lpSurface, desc.lPitch, rRegion, 0, dwFlags, POINT{0, 0});
}

} // namespace mapview

CUIControlButtonMapView::CUIControlButtonMapView(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft | MouseRight, FALSE)
{
    EnableMouseTracking();
}

CUIControlButtonMapView::~CUIControlButtonMapView() = default;

BOOL CUIControlButtonMapView::HasMap() const
{
    return m_bHasMap && !m_mapImage.GetResRef().GetString().IsEmpty();
}

void CUIControlButtonMapView::GetMapSize(int32_t& nWidth, int32_t& nHeight)
{
    nWidth = nHeight = 0;
    if (m_mapImage.GetResource() != nullptr)
        m_mapImage.GetSize(nWidth, nHeight);
}

POINT CUIControlButtonMapView::GetImageOffset()
{
    int32_t nWidth = 0, nHeight = 0;
    GetMapSize(nWidth, nHeight);
    return POINT{std::max(0, (GetWidth() - nWidth) >> 1), std::max(0, (GetHeight() - nHeight) >> 1)};
}

// Limited above by the image's size, not below: a point in the margin left
// of or above a small image gives a negative area point.
POINT CUIControlButtonMapView::PanelToArea(int32_t x, int32_t y)
{
    int32_t nWidth = 0, nHeight = 0;
    GetMapSize(nWidth, nHeight);
    const POINT ptOffset = GetImageOffset();
    const int32_t mx = std::min(x - m_nX - ptOffset.x, nWidth);
    const int32_t my = std::min(y - m_nY - ptOffset.y, nHeight);
    return POINT{mapview::MapToArea(mx), mapview::MapToArea(my)};
}

SIZE CUIControlButtonMapView::GetViewSize() const
{
    if (m_pArea == nullptr)
        return SIZE{0, 0};
    const RECT& r = m_pArea->viewport.viewRect;
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// ---- Binding -------------------------------------------------------------------------------

void CUIControlButtonMapView::SetArea(CGameArea* pArea)
{
    CString sAreaName;
    {
        CSingleLock lock(&m_lock, TRUE);
        if (pArea == nullptr) {
            m_mapImage.SetResRef(CResourceName());
            m_bHasMap = 0;
            return;
        }
        const CResourceName name = pArea->resourceName;
        sAreaName = name.GetString();
        m_pArea = pArea;
        const bool bKnown = g_pDravek != nullptr &&
                            g_pDravek->m_dimm.m_keyTable.FindEntry(name, CMosaicImage::ResourceType) != nullptr;
        if (!bKnown) {
            if (m_mapImage.GetResource() != nullptr || !m_mapImage.GetResRef().GetString().IsEmpty()) {
                m_mapImage.SetResRef(CResourceName());
                m_bHasMap = 0;
            }
        } else {
            if (!(m_mapImage.GetResRef() == name))
                m_mapImage.SetResRef(name);
            m_bHasMap = 1;
        }

        // The dots of the members standing in this area, read as the tick.
        m_nMarkers = 0;
        if (CVtxGame* pGame = Game()) {
            for (int16_t n = 0; n < 6; ++n) {
                const int32_t nId = pGame->GetCharacterId(n);
                CGameObject* pObject = nullptr;
                if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                if (pObject != nullptr && pObject->GetArea() == pArea && m_nMarkers < kMaxMarkers)
                    m_markers[m_nMarkers++] = Marker{pObject->GetPos().x, pObject->GetPos().y, nId};
                pGame->m_objectRegistry.ReleaseShareFast(nId);
            }
        }

        // The view as the viewport shows it, pulled back one pixel where it
        // reaches the area's right or bottom edge.
        int32_t nViewX = 0, nViewY = 0;
        pArea->viewport.GetViewPosition(nViewX, nViewY);
        const SIZE view = GetViewSize();
        m_rView = RECT{nViewX, nViewY, nViewX + view.cx, nViewY + view.cy};
        if (m_rView.left > pArea->viewport.worldWidth - view.cx - 1)
            OffsetRect(&m_rView, -1, 0);
        if (m_rView.top > pArea->viewport.worldHeight - view.cy - 1)
            OffsetRect(&m_rView, 0, -1);
        InvalidateMap();
    }
    if (CVtxScreenMap* pScreen = GetMapScreenOf(*this))
        pScreen->LoadNotes(sAreaName);
}

void CUIControlButtonMapView::InvalidateMap()
{
    Invalidate();
    int32_t nWidth = 0, nHeight = 0;
    if (HasMap()) {
        GetMapSize(nWidth, nHeight);
        nWidth = std::min(nWidth, GetWidth() + 1);
        nHeight = std::min(nHeight, GetHeight() + 1);
    }
    m_rDirty = RECT{0, 0, nWidth + 1, nHeight + 1};
    if (m_pPanel != nullptr)
        if (CUIControl* pField = m_pPanel->GetControl(CVtxScreenMap::ControlNoteText))
            pField->Invalidate();
}

// While the picture is still being redrawn the target waits; the tick's
// UpdateTooltip applies it once the redraw is done.
void CUIControlButtonMapView::MoveView(POINT ptTarget)
{
    if (!HasMap())
        return;
    if (m_nRedrawCountdown.load() > 0) {
        m_ptPending = ptTarget;
        return;
    }
    m_ptPending = m_ptLastApplied = ptTarget;
    CSingleLock lock(&m_lock, TRUE);
    if (m_pArea == nullptr)
        return;
    const SIZE view = GetViewSize();
    const int32_t x = std::max(0, std::min<int32_t>(ptTarget.x, m_pArea->viewport.worldWidth - view.cx - 1));
    const int32_t y = std::max(0, std::min<int32_t>(ptTarget.y, m_pArea->viewport.worldHeight - view.cy - 1));
    m_pArea->viewport.SetViewPosition(x, y, TRUE);
    m_rView = RECT{x, y, x + view.cx, y + view.cy};
    InvalidateMap();
}

// ---- Mouse ---------------------------------------------------------------------------------

void CUIControlButtonMapView::OnLButtonDown(int32_t x, int32_t y)
{
    if (!HasMap() || !m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    CVtxScreenMap* pScreen = GetMapScreenOf(*this);
    if (pScreen != nullptr && pScreen->IsAddingNote()) {
        pScreen->AddNote(x, y);
        return;
    }
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    if (pManager != nullptr)
        pManager->SetCapture(this, CUIManager::CaptureLeft);
    const POINT pt = PanelToArea(x, y);
    if (PtInRect(&m_rView, pt)) {
        m_bDragging = 1;
        m_nGrabX = pt.x - m_rView.left;
        m_nGrabY = pt.y - m_rView.top;
    } else {
        m_bDragging = 0;
    }
    if (pManager != nullptr)
        pManager->HoldBackTooltip(static_cast<int32_t>(m_nID));
    PlayInterfaceSound("INT_10");
}

void CUIControlButtonMapView::OnMouseMove(int32_t x, int32_t y)
{
    if (!HasMap() || !m_bDragging || m_pArea == nullptr)
        return;
    const POINT pt = PanelToArea(x, y);
    MoveView(POINT{pt.x - m_nGrabX, pt.y - m_nGrabY});
    m_bMoved = 1;
}

void CUIControlButtonMapView::OnLButtonUp(int32_t x, int32_t y)
{
    if (!HasMap() || !m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    if (IsOver(POINT{x, y}))
        OnLButtonClick(x, y);
    m_bDragging = 0;
    m_bMoved = 0;
}

// A click centres the view on the point; the end of a drag puts the view
// where the grabbed point was dragged.
void CUIControlButtonMapView::OnLButtonClick(int32_t x, int32_t y)
{
    if (!HasMap() || m_pArea == nullptr)
        return;
    const POINT pt = PanelToArea(x, y);
    if (m_bDragging && m_bMoved) {
        MoveView(POINT{pt.x - m_nGrabX, pt.y - m_nGrabY});
        return;
    }
    const SIZE view = GetViewSize();
    MoveView(POINT{pt.x - (view.cx >> 1), pt.y - (view.cy >> 1)});
}

void CUIControlButtonMapView::OnRButtonDown(int32_t x, int32_t y)
{
    CVtxScreenMap* pScreen = GetMapScreenOf(*this);
    if (pScreen == nullptr)
        return;
    if (pScreen->IsAddingNote())
        pScreen->StopAddingNote();
    else
        pScreen->AddNote(x, y);
}

// The control never shows a tooltip; a drag's last position waits here
// until the picture has been redrawn.
void CUIControlButtonMapView::UpdateTooltip(BOOL)
{
    CUIControlPushButton::UpdateTooltip(FALSE);
    if (m_bMoved && (m_ptPending.x != m_ptLastApplied.x || m_ptPending.y != m_ptLastApplied.y))
        MoveView(m_ptPending);
}

// ---- Drawing -------------------------------------------------------------------------------

BOOL CUIControlButtonMapView::NeedsRender()
{
    return (m_bActive || m_bInactiveRender) && m_nRedrawCountdown.load() > 0;
}

// The image part of the dirty region and the view frame, then the fog, the
// dots and the frame into the surface locked once over that region, then
// the notes.
void CUIControlButtonMapView::Render(BOOL bForce)
{
    {
        CSingleLock lock(&m_lock, TRUE);
        if (!(m_bActive || m_bInactiveRender) || !HasMap() || (m_nRedrawCountdown.load() == 0 && !bForce))
            return;
        if (m_nRedrawCountdown.load() > 0)
            --m_nRedrawCountdown;

        const RECT rViewMap{mapview::AreaToMap(m_rView.left), mapview::AreaToMap(m_rView.top),
                            mapview::AreaToMap(m_rView.right), mapview::AreaToMap(m_rView.bottom)};
        RECT rRegion = mapview::Union(m_rDirty, rViewMap);
        ++rRegion.right;
        ++rRegion.bottom;

        const POINT ptOffset = GetImageOffset();
        const int32_t nPanelX = m_pPanel != nullptr ? m_pPanel->m_nX : 0;
        const int32_t nPanelY = m_pPanel != nullptr ? m_pPanel->m_nY : 0;
        const POINT ptOrigin{nPanelX + m_nX + ptOffset.x, nPanelY + m_nY + ptOffset.y};
        RECT rScreen = rRegion;
        OffsetRect(&rScreen, ptOrigin.x, ptOrigin.y);

        const BOOL bDrawn = m_mapImage.RenderToSurface(0, ptOrigin.x, ptOrigin.y, rRegion, rScreen, 0, FALSE);
        MAP_ASSERT(bDrawn, "the map picture cannot be drawn");

        CDisplayMode* pMode = GetScreenMode();
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        if (pMode != nullptr && pMode->LockSurface(0, &desc, &rScreen)) {
            RenderFog(desc, rRegion);
            RenderPartyMarkers(desc, rRegion);
            RenderViewRect(desc, rRegion, m_rView);
            pMode->UnlockSurface(0, desc.lpSurface);
        }
        if (CVtxScreenMap* pScreen = GetMapScreenOf(*this))
            pScreen->RenderNotes();
    }
    if (m_pPanel != nullptr)
        if (CUIControl* pTitle = m_pPanel->GetControl(CVtxScreenMap::CaptionTitle))
            pTitle->Invalidate();
}

// Each fog cell is 3 x 3 map pixels. A cell with unexplored neighbours on
// two touching sides loses the triangle toward them, one with three loses
// all but a notch toward its explored side, and an unexplored cell is black
// whole. The fills stay inside the locked region.
void CUIControlButtonMapView::RenderFog(const DDSURFACEDESC& desc, const RECT& rRegion)
{
    MAP_ASSERT(m_pArea != nullptr, "no area for the fog");
    if (m_pArea == nullptr)
        return;
    CVisibility& fog = m_pArea->visibility;
    CSingleLock lock(&fog.lock, TRUE);
    if (fog.cells == nullptr)
        return;
    const int32_t nRight = std::min(3 * fog.width, ((rRegion.right + 2) / 3) * 3);
    const int32_t nBottom = std::min(3 * fog.height, ((rRegion.bottom + 2) / 3) * 3);
    for (int32_t r = std::max(0, rRegion.top / 3); 3 * r < nBottom; ++r) {
        for (int32_t c = std::max(0, rRegion.left / 3); 3 * c < nRight; ++c) {
            const int32_t nIndex = r * fog.width + c;
            const uint8_t nCode = fog.GetCellPattern(nIndex) & 0x0F;
            const uint16_t x = static_cast<uint16_t>(3 * c);
            const uint16_t y = static_cast<uint16_t>(3 * r);
            const uint16_t x1 = static_cast<uint16_t>(x + 1), x2 = static_cast<uint16_t>(x + 2);
            const uint16_t y1 = static_cast<uint16_t>(y + 1), y2 = static_cast<uint16_t>(y + 2);
            switch (nCode) {
            case 15: {
                if (fog.cells[nIndex] & CVisibility::ExploredBit)
                    break;
                const CPolygonVertex v[] = {{x, y}, {x2, y}, {x2, y2}, {x, y2}};
                mapview::FillFog(desc, rRegion, v, 4, true);
                break;
            }
            case 3: {
                const CPolygonVertex v[] = {{x, y}, {x2, y}, {x2, y2}};
                mapview::FillFog(desc, rRegion, v, 3, true);
                break;
            }
            case 6: {
                const CPolygonVertex v[] = {{x2, y}, {x2, y2}, {x, y2}};
                mapview::FillFog(desc, rRegion, v, 3, true);
                break;
            }
            case 12: {
                const CPolygonVertex v[] = {{x, y}, {x2, y2}, {x, y2}};
                mapview::FillFog(desc, rRegion, v, 3, true);
                break;
            }
            case 9: {
                const CPolygonVertex v[] = {{x, y}, {x2, y}, {x, y2}};
                mapview::FillFog(desc, rRegion, v, 3, true);
                break;
            }
            case 7: {
                const CPolygonVertex v[] = {{x, y}, {x2, y}, {x2, y2}, {x, y2}, {x1, y1}};
                mapview::FillFog(desc, rRegion, v, 5, false);
                break;
            }
            case 11: {
                const CPolygonVertex v[] = {{x, y}, {x2, y}, {x2, y2}, {x1, y1}, {x, y2}};
                mapview::FillFog(desc, rRegion, v, 5, false);
                break;
            }
            case 13: {
                const CPolygonVertex v[] = {{x, y}, {x2, y}, {x1, y1}, {x2, y2}, {x, y2}};
                mapview::FillFog(desc, rRegion, v, 5, false);
                break;
            }
            case 14: {
                const CPolygonVertex v[] = {{x, y}, {x1, y1}, {x2, y}, {x2, y2}, {x, y2}};
                mapview::FillFog(desc, rRegion, v, 5, false);
                break;
            }
            default:
                break;
            }
        }
    }
}

// The drawing side reads each member under a share of its own thread,
// asking again while the tick holds it exclusively; a member that cannot be
// read, or is dead, gets no dot.
void CUIControlButtonMapView::RenderPartyMarkers(const DDSURFACEDESC& desc, const RECT& rRegion)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    // The dot measures its point from map point (0, 0), which lies
    // rRegion's corner before the locked memory's first byte.
    DDSURFACEDESC descOrigin = desc;
    const int32_t nBytes = GetScreenMode() != nullptr ? GetScreenMode()->GetBitDepth() / 8 : 0;
    descOrigin.lpSurface = static_cast<uint8_t*>(desc.lpSurface) - static_cast<ptrdiff_t>(rRegion.top) * desc.lPitch -
                           static_cast<ptrdiff_t>(rRegion.left) * nBytes;
    CGameObjectRegistry& registry = pGame->m_objectRegistry;
    for (uint16_t n = 0; n < m_nMarkers; ++n) {
        const Marker& marker = m_markers[n];
        CGameObject* pObject = nullptr;
        BYTE nResult = CGameObjectRegistry::kDenied;
        while (nResult == CGameObjectRegistry::kDenied)
            nResult = registry.GetShare(marker.id, CGameObjectRegistry::kDrawThread, &pObject, INFINITE);
        if (nResult != CGameObjectRegistry::kDone)
            continue;
        if (pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pCreature = static_cast<CGameSprite*>(pObject);
            if ((mapview::BaseStateFlags(*pCreature) & kNoDotStates) == 0)
                pCreature->RenderMapDot(descOrigin, rRegion, POINT{marker.x, marker.y});
        }
        registry.ReleaseShare(marker.id, CGameObjectRegistry::kDrawThread, INFINITE);
    }
}

void CUIControlButtonMapView::RenderViewRect(const DDSURFACEDESC& desc, const RECT& rRegion, const RECT& rView)
{
    CDisplayMode* pMode = GetScreenMode();
    if (pMode == nullptr)
        return;
    const int32_t l = mapview::AreaToMap(rView.left);
    const int32_t t = mapview::AreaToMap(rView.top);
    const int32_t r = mapview::AreaToMap(rView.right);
    const int32_t b = mapview::AreaToMap(rView.bottom);
    // The line clip holds its last column and row.
    const RECT rClip{rRegion.left, rRegion.top, rRegion.right - 1, rRegion.bottom - 1};
    pMode->DrawLineLocked(l, t, r, t, desc, rClip, kViewColour, FALSE);
    pMode->DrawLineLocked(r, t, r, b, desc, rClip, kViewColour, FALSE);
    pMode->DrawLineLocked(r, b, l, b, desc, rClip, kViewColour, FALSE);
    pMode->DrawLineLocked(l, b, l, t, desc, rClip, kViewColour, FALSE);
}

// ===========================================================================
// The area map screen's notes: the note table and the map area's note list,
// the automatic notes of "autonote.ini", placing, editing and deleting user
// notes, the hover display, the markers, and the note text field.

namespace mapnotes {

constexpr char kAutoNoteFile[] = "autonote.ini";
constexpr char kAutoMarker[] = "ronote";
constexpr char kUserMarker[] = "usernote";
constexpr int32_t kAutoColour = 255;
constexpr int32_t kUserColour = 0xFFFFFF;
// The screen the markers are clipped to (the display's full size).
constexpr RECT kScreenRect = {0, 0, ScreenWidth, ScreenHeight};
constexpr RECT kHidden = {-1, -1, -1, -1};

bool IsHidden(const RECT& r)
{
    return r.left == -1 && r.top == -1 && r.right == -1 && r.bottom == -1;
}

bool Holds(const RECT& r, LONG x, LONG y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// A note's text never runs past the 499 characters its record holds.
CString CutText(const CString& sText)
{
    return sText.GetLength() > CVtxScreenMap::kMaxNoteText ? sText.Left(CVtxScreenMap::kMaxNoteText) : sText;
}

// An automatic note shows only where its own fog cell and the four next to
// it are explored. A point outside the fog map is never looked up there and
// stays hidden.
bool IsAutoNoteShown(CVisibility& fog, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || fog.cells == nullptr)
        return false;
    const int32_t nColumn = x / 3;
    const int32_t nRow = y / 3;
    if (nColumn >= fog.width || nRow >= fog.height)
        return false;
    CSingleLock lock(&fog.lock, TRUE);
    return (fog.GetCellPattern(nRow * fog.width + nColumn) & 0x0F) == 0;
}

} // namespace mapnotes

// ---- The table and the area ----------------------------------------------------------

// The map area keeps its notes once its map has been seen; only an area
// whose list is empty reads its section of the file.
void CVtxScreenMap::LoadNotes(const CString& sAreaName)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_nNotes = 0;
    if (m_pMapArea != nullptr && !m_pMapArea->automapNotes.IsEmpty()) {
        for (POSITION pos = m_pMapArea->automapNotes.GetHeadPosition(); pos != nullptr && m_nNotes < kMaxNotes;)
            m_notes[m_nNotes++] = *m_pMapArea->automapNotes.GetNext(pos);
        return;
    }
    m_nNotes = ReadAutoNotes(GetAutoNoteFileName(), sAreaName, m_notes, kMaxNotes);
}

// An empty table is stored too, so that a deleted last note stays deleted.
void CVtxScreenMap::StoreNotes()
{
    if (m_pMapArea == nullptr)
        return;
    CTypedPtrList<CPtrList, CMapNote*>& list = m_pMapArea->automapNotes;
    while (!list.IsEmpty())
        delete list.RemoveHead();
    for (int32_t n = 0; n < m_nNotes; ++n)
        list.AddTail(new CMapNote(m_notes[n]));
}

int32_t CVtxScreenMap::ReadAutoNotes(LPCSTR szFileName, LPCSTR szArea, CMapNote* pNotes, int32_t nMax)
{
    if (pNotes == nullptr || nMax <= 0)
        return 0;
    const int32_t nCount = static_cast<int32_t>(GetPrivateProfileIntA(szArea, "count", 0, szFileName));
    const int32_t nRead = std::clamp(nCount, 0, nMax);
    for (int32_t n = 0; n < nRead; ++n) {
        const std::string sNumber = std::to_string(n + 1);
        CMapNote& note = pNotes[n];
        note.x = static_cast<int32_t>(GetPrivateProfileIntA(szArea, ("xPos" + sNumber).c_str(), 0, szFileName));
        note.y = static_cast<int32_t>(GetPrivateProfileIntA(szArea, ("yPos" + sNumber).c_str(), 0, szFileName));
        const UINT nText = GetPrivateProfileIntA(szArea, ("text" + sNumber).c_str(), 0, szFileName);
        note.text = mapnotes::CutText(FetchString(static_cast<DWORD>(nText)));
        note.kind = 1;
        note.colour = mapnotes::kAutoColour;
        note.marker = mapnotes::kHidden;
    }
    return nRead;
}

// The folder is asked for its length first, so that no depth is too deep.
CString CVtxScreenMap::GetAutoNoteFileName()
{
    const CString sPath = GetWorkingFolderFile(mapnotes::kAutoNoteFile);
    MAP_ASSERT(!sPath.IsEmpty(), "the working folder cannot be read");
    return sPath.IsEmpty() ? CString("\\") + mapnotes::kAutoNoteFile : sPath;
}

// ---- Placing, editing, deleting -------------------------------------------------------

void CVtxScreenMap::StartAddingNote()
{
    if (m_nNotes >= kMaxNotes)
        return;
    m_bPlacing = 1;
    if (CVtxGame* pGame = Game())
        pGame->areaPointer = kPlacingPointer;
}

void CVtxScreenMap::StopAddingNote()
{
    m_bPlacing = 0;
    if (CVtxGame* pGame = Game())
        pGame->areaPointer = kDefaultPointer;
}

void CVtxScreenMap::AddNote(int32_t x, int32_t y)
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        if (m_nNotes >= kMaxNotes)
            return;
        CMapNote& note = m_notes[m_nNotes];
        note.x = x;
        note.y = y;
        note.text.Empty();
        note.kind = 0;
        note.colour = mapnotes::kUserColour;
        note.marker = RECT{x, y - kMarkerHeight, x + kMarkerWidth, y};
        m_nEditedNote = m_nNotes;
        ++m_nNotes;
        m_bEditing = 1;
    }
    if (CUIControlTextEntryMapNote* pField = GetNoteField()) {
        pField->SetActive(TRUE);
        pField->SetText(CString());
        pField->SetFocus();
    }
    SetEditedNoteText(CString());
}

void CVtxScreenMap::SetEditedNoteText(const CString& sText)
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        if (m_nEditedNote >= 0 && m_nEditedNote < m_nNotes)
            m_notes[m_nEditedNote].text = mapnotes::CutText(sText);
    }
    InvalidateScreen();
}

void CVtxScreenMap::DeleteEditedNote()
{
    DeleteNote(m_nEditedNote);
    InvalidateScreen();
}

void CVtxScreenMap::EndNoteEdit()
{
    m_bEditing = 0;
    InvalidateScreen();
}

void CVtxScreenMap::DeleteNote(int32_t nIndex)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (nIndex < 0 || nIndex >= m_nNotes)
        return;
    for (int32_t n = nIndex; n + 1 < m_nNotes; ++n)
        m_notes[n] = m_notes[n + 1];
    --m_nNotes;
}

void CVtxScreenMap::InvalidateScreen()
{
    m_manager.InvalidateAll();
}

// ---- Hover and click ------------------------------------------------------------------

int32_t CVtxScreenMap::FindNoteAt(LONG x, LONG y) const
{
    for (int32_t n = 0; n < m_nNotes; ++n) {
        const RECT& r = m_notes[n].marker;
        if (!mapnotes::IsHidden(r) && mapnotes::Holds(r, x, y))
            return n;
    }
    return -1;
}

// While neither a note is typed nor the map dragged, the field shows the
// text of the note under the pointer; with no note found (a drag finds
// none) and no note typed, the field is hidden and emptied.
void CVtxScreenMap::ShowNoteUnder(LONG x, LONG y)
{
    CUIControlTextEntryMapNote* pField = GetNoteField();
    CUIControlButtonMapView* pMap = GetMapView();
    if (pField == nullptr)
        return;
    CString sText;
    int32_t nNote = -1;
    if (!m_bEditing && (pMap == nullptr || !pMap->IsDragging())) {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        nNote = FindNoteAt(x, y);
        if (nNote >= 0)
            sText = m_notes[nNote].text;
    }
    if (nNote >= 0) {
        if (!pField->m_bActive)
            pField->SetActive(TRUE);
        pField->SetText(sText);
        return;
    }
    if (m_bEditing)
        return;
    if (pField->m_bActive) {
        pField->SetActive(FALSE);
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(PanelMain))
            pPanel->InvalidateRect(nullptr);
    }
    pField->SetText(CString());
}

// The text to edit is the one the field shows: the hover put the note's
// text there.
BOOL CVtxScreenMap::EditNoteAt(LONG x, LONG y)
{
    const int32_t nNote = FindNoteAt(x, y);
    if (nNote < 0 || m_notes[nNote].kind != 0)
        return FALSE;
    m_nEditedNote = nNote;
    m_bEditing = 1;
    if (CUIControlTextEntryMapNote* pField = GetNoteField())
        m_manager.SetCapture(pField, CUIManager::CaptureKeyboard);
    return TRUE;
}

// ---- Markers ---------------------------------------------------------------------------

void CVtxScreenMap::RenderNotes()
{
    const CResourceName autoName(mapnotes::kAutoMarker);
    const CResourceName userName(mapnotes::kUserMarker);
    if (!(m_autoMarker.GetResRef() == autoName))
        m_autoMarker.SetResRef(autoName);
    if (!(m_userMarker.GetResRef() == userName))
        m_userMarker.SetResRef(userName);
    CUIControlButtonMapView* pMap = GetMapView();
    if (pMap == nullptr)
        return;
    const POINT ptImage = pMap->GetImageOffset();
    const int32_t nOriginX = pMap->m_nX + ptImage.x;
    const int32_t nOriginY = pMap->m_nY + ptImage.y;

    CSingleLock lock(&m_manager.m_critSect, TRUE);
    for (int32_t n = 0; n < m_nNotes; ++n) {
        CMapNote& note = m_notes[n];
        const bool bAuto = note.kind != 0;
        if (bAuto && (m_pMapArea == nullptr || !mapnotes::IsAutoNoteShown(m_pMapArea->visibility, note.x, note.y))) {
            note.marker = mapnotes::kHidden;
            continue;
        }
        const POINT pt = bAuto ? POINT{nOriginX + note.x, nOriginY + note.y} : POINT{note.x, note.y};
        note.marker = RECT{pt.x, pt.y - kMarkerHeight, pt.x + kMarkerWidth, pt.y};
        CBitmapImage& marker = bAuto ? m_autoMarker : m_userMarker;
        if (marker.GetResource() != nullptr)
            marker.RenderToSurface(0, pt.x, pt.y - kMarkerHeight, mapnotes::kScreenRect, 0, FALSE);
    }
}

// ---- The note text field ----------------------------------------------------------------

CUIControlTextEntryMapNote::CUIControlTextEntryMapNote(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, TRUE)
{
}

void CUIControlTextEntryMapNote::OnTextEntered(CString sText)
{
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    if (pManager != nullptr)
        pManager->EndKeyboardCapture();
    KillFocus();
    CVtxScreenMap* pScreen = GetMapScreenOf(*this);
    if (pScreen == nullptr)
        return;
    if (!sText.IsEmpty())
        pScreen->SetEditedNoteText(sText);
    else
        pScreen->DeleteEditedNote();
    pScreen->EndNoteEdit();
}
