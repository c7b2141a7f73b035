// The draw-mode record, the control base, the layout panel and the panel
// manager (see DkUI.h).
#include "ui/DkUI.h"

#include "ui/CDkuiResource.h"
#include "area/CGameArea.h"
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "frame/DkAssert.h"
#include "ui/DkUIControls.h"
#include "video/DkVidImage.h"
#include "video/DkVidPoly.h"
#include "video/DkVideo.h"
#include "ui/VtxCursor.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <climits>

namespace {

// The application's current mouse position in screen pixels; (-1, -1)
// without a frame.
POINT CurrentMousePosition()
{
    POINT pt{-1, -1};
    CDravek* pFrame = g_pDravek;
    if (pFrame == nullptr)
        return pt;
    pFrame->m_mousePositionLock.Lock();
    pt.x = pFrame->m_mouseX;
    pt.y = pFrame->m_mouseY;
    pFrame->m_mousePositionLock.Unlock();
    return pt;
}

// Whether the visible area is fading out, fading in or held black.
BOOL IsAreaFading()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    CGameArea* pArea = pGame->GetVisibleArea();
    if (pArea == nullptr)
        return FALSE;
    return pArea->fadeOutActive.load() != 0 || pArea->fadeInActive.load() != 0 || pArea->fadedToBlack.load() != 0;
}

BOOL TooltipsOn()
{
    return CUIManager::GetTooltipDelay() != CUIManager::kTooltipsOff;
}

BOOL IsRectEmptyInclusive(const RECT& r)
{
    return r.right < r.left || r.bottom < r.top;
}

// The union of two inclusive rectangles, an empty one giving the other.
RECT UnionInclusive(const RECT& a, const RECT& b)
{
    if (IsRectEmptyInclusive(a))
        return b;
    if (IsRectEmptyInclusive(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The intersection of two rectangles (same convention for both); false when
// it is empty.
BOOL IntersectInclusive(RECT& out, const RECT& a, const RECT& b)
{
    out.left = std::max(a.left, b.left);
    out.top = std::max(a.top, b.top);
    out.right = std::min(a.right, b.right);
    out.bottom = std::min(a.bottom, b.bottom);
    return out.left <= out.right && out.top <= out.bottom;
}

constexpr RECT kEmptyRect{0, 0, -1, -1};

} // namespace

BOOL DemandCellResource(CCellImage& cImage)
{
    CBamResource* pResource = cImage.GetResourceObject();
    if (pResource == nullptr)
        return FALSE;
    if (pResource->Demand() == nullptr) {
        pResource->Release();
        return FALSE;
    }
    return TRUE;
}

void ReleaseCellResource(CCellImage& cImage)
{
    if (CBamResource* pResource = cImage.GetResourceObject())
        pResource->Release();
}

// ====================================================================================
// CUIDrawMode
// ====================================================================================

CUIDrawMode::CUIDrawMode(int32_t nCallerMode, int32_t nAlpha) : m_nMode(MapMode(nCallerMode)), m_nAlpha(nAlpha) {}

CUIDrawMode CUIDrawMode::FromInternal(int32_t nInternalMode, int32_t nAlpha)
{
    CUIDrawMode mode;
    mode.m_nMode = nInternalMode;
    mode.SetAlpha(nAlpha);
    return mode;
}

int32_t CUIDrawMode::MapMode(int32_t nCallerMode)
{
    switch (nCallerMode) {
    case 1:
        return ModeTranslucent;
    case 2:
        return ModePlain;
    case 3:
        return ModePlain | ModeTranslucent;
    default:
        return 0;
    }
}

int32_t CUIDrawMode::SetAlpha(int32_t nAlpha)
{
    if (m_nMode & ModeTranslucent)
        m_nAlpha = std::clamp(nAlpha, 0, 255);
    else
        m_nAlpha = -1;
    return m_nAlpha;
}

// ====================================================================================
// CUIControl
// ====================================================================================

CUIControl::CUIControl(CUILayoutPanel* pPanel, const uint8_t* pRecord, BOOL bBackgroundRedraw)
    : m_drawMode(2, -1), m_pPanel(pPanel), m_nID(0), m_nX(0), m_nY(0), m_nLastColumn(0), m_nLastRow(0),
      m_bActive(1), m_bMouseTracking(0), m_bWantsMouseMove(0), m_rClip{0, 0, 0, 0}, m_bInactiveRender(0),
      m_bBackgroundRedraw(bBackgroundRedraw), m_bTooltipShown(0), m_nTooltipRef(-1), m_bVisible(1)
{
    if (pRecord == nullptr)
        return;
    m_nID = platform::ReadLE32(pRecord + 0);
    m_nX = platform::ReadLE16(pRecord + 4);
    m_nY = platform::ReadLE16(pRecord + 6);
    m_nLastColumn = static_cast<int32_t>(platform::ReadLE16(pRecord + 8)) - 1;
    m_nLastRow = static_cast<int32_t>(platform::ReadLE16(pRecord + 10)) - 1;
    if (platform::ReadLE16(pRecord + 12) & 0x100)
        EnableMouseTracking();
}

CUIControl::~CUIControl() = default;

BOOL CUIControl::IsOver(const POINT& pt)
{
    return m_bVisible && pt.x >= m_nX && pt.x <= m_nX + m_nLastColumn && pt.y >= m_nY && pt.y <= m_nY + m_nLastRow;
}

void CUIControl::SetActive(BOOL bActive)
{
    m_bActive = bActive ? 1 : 0;
}

BOOL CUIControl::HitTest(const POINT&)
{
    return TRUE;
}

void CUIControl::KillFocus() {}
void CUIControl::SetFocus() {}
void CUIControl::OnMouseMove(int32_t, int32_t) {}
void CUIControl::OnLButtonDown(int32_t, int32_t) {}
void CUIControl::OnLButtonUp(int32_t, int32_t) {}
void CUIControl::OnLButtonDblClk(int32_t, int32_t) {}
void CUIControl::OnRButtonDown(int32_t, int32_t) {}
void CUIControl::OnRButtonUp(int32_t, int32_t) {}
void CUIControl::OnKeyDown(uint16_t) {}

void CUIControl::UpdateTooltip(BOOL bOver)
{
    if (!m_bVisible || !(m_bActive || m_bInactiveRender))
        return;
    CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr;
    if (IsAreaFading()) {
        if (pManager != nullptr && pManager->GetTooltipControl() != nullptr)
            pManager->GetTooltipControl()->HideTooltip();
        return;
    }
    if (!bOver || m_pPanel == nullptr)
        return;
    const POINT mouse = CurrentMousePosition();
    const POINT pt{mouse.x - m_pPanel->m_nX, mouse.y - m_pPanel->m_nY};
    if (!HitTest(pt))
        return;
    if (!(m_bActive || m_bInactiveRender) || !m_pPanel->m_bEnabled || m_bTooltipShown)
        return;
    if (pManager == nullptr)
        return;
    if (!pManager->m_bForceTooltip) {
        const int32_t nDelay = CUIManager::GetTooltipDelay();
        if (nDelay == CUIManager::kTooltipsOff || pManager->m_nHoverCounter < nDelay)
            return;
    }
    if (m_nTooltipRef == -1)
        return;
    CUIControl* pShown = pManager->GetTooltipControl();
    if (pShown != nullptr && pShown != this)
        pShown->HideTooltip();
    if (ShowTooltip()) {
        m_bTooltipShown = 1;
        pManager->SetTooltipControl(this);
    }
}

int32_t CUIControl::GetTooltipRef()
{
    return m_nTooltipRef;
}

void CUIControl::HideTooltip()
{
    m_bTooltipShown = 0;
}

void CUIControl::SetTooltipRef(int32_t nRef)
{
    m_nTooltipRef = nRef;
}

BOOL CUIControl::ShowTooltip()
{
    CVtxCursor* pCursor = Cursor();
    if (pCursor == nullptr)
        return FALSE;
    const int32_t nRef = m_nTooltipRef;
    return pCursor->SetTooltip(nRef, this, CString(), TRUE) ? TRUE : FALSE;
}

BOOL CUIControl::NeedsRender()
{
    return FALSE;
}

void CUIControl::EnableMouseTracking()
{
    m_bMouseTracking = 1;
    if (m_pPanel != nullptr)
        m_pPanel->m_bHasMouseTracking = 1;
}

// ====================================================================================
// CUILayoutPanel
// ====================================================================================

CUILayoutPanel::CUILayoutPanel(CUIManager* pManager, const uint8_t* pRecord)
    : m_drawMode(2, -1), m_controlsDrawMode(2, -1), m_pManager(pManager), m_nID(0), m_nX(0), m_nY(0),
      m_nLastColumn(-1), m_nLastRow(-1), m_nRedrawCountdown(0), m_bEnabled(1), m_rDirty(kEmptyRect),
      m_bHasMouseTracking(0), m_bHasMouseMove(0), m_bInactiveRender(0), m_bActive(1), m_bVisible(0),
      m_rMoveBounds{0, 0, 0, 0}, m_rGivenBounds{0, 0, 0, 0}
{
    if (pRecord != nullptr) {
        m_nID = platform::ReadLE32(pRecord + 0x00);
        m_nX = platform::ReadLE16(pRecord + 0x04);
        m_nY = platform::ReadLE16(pRecord + 0x06);
        m_nLastColumn = static_cast<int32_t>(platform::ReadLE16(pRecord + 0x08)) - 1;
        m_nLastRow = static_cast<int32_t>(platform::ReadLE16(pRecord + 0x0A)) - 1;
        if (platform::ReadLE16(pRecord + 0x0C) == 1) {
            const CResourceName cName = CResourceName::FromField(pRecord + 0x10);
            if (!(cName == CResourceName()))
                m_background.SetResRef(cName);
        }
    }
    SetVisible(TRUE);
}

CUILayoutPanel::~CUILayoutPanel()
{
    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr)
        delete m_lControls.GetNext(pos);
    m_lControls.RemoveAll();
    // The background mosaic releases its resource in its own destructor.
}

void CUILayoutPanel::AddControl(const uint8_t* pRecord, uint32_t nAvailable)
{
    if (pRecord == nullptr)
        return;
    AppendControl(CreateControl(pRecord, nAvailable));
}

void CUILayoutPanel::AppendControl(CUIControl* pControl)
{
    if (pControl != nullptr)
        m_lControls.AddTail(pControl);
}

CUIControl* CUILayoutPanel::GetControl(uint32_t nID)
{
    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr) {
        CUIControl* pControl = m_lControls.GetNext(pos);
        if (pControl->m_nID == nID)
            return pControl;
    }
    return nullptr;
}

BOOL CUILayoutPanel::SetVisible(BOOL bVisible)
{
    const BOOL bOld = m_bVisible;
    m_bVisible = bVisible ? 1 : 0;
    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr)
        m_lControls.GetNext(pos)->m_bVisible = m_bVisible;
    return bOld;
}

void CUILayoutPanel::SetEnabled(BOOL bEnabled)
{
    m_bEnabled = bEnabled ? 1 : 0;
    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr) {
        CUIControl* pControl = m_lControls.GetNext(pos);
        pControl->SetActive(bEnabled);
        if (!bEnabled && m_pManager != nullptr && m_pManager->GetTooltipControl() == pControl)
            m_pManager->ClearTooltip(4);
    }
}

void CUILayoutPanel::SetInactiveRender(BOOL bValue)
{
    m_bInactiveRender = bValue ? 1 : 0;
    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr)
        m_lControls.GetNext(pos)->SetInactiveRender(bValue);
}

void CUILayoutPanel::SetActive(BOOL bActive)
{
    const int32_t nValue = bActive ? 1 : 0;
    if (nValue == m_bActive)
        return;
    m_bActive = nValue;
    SetEnabled(nValue);
    SetInactiveRender(!nValue);
    InvalidateRect(nullptr);
}

BOOL CUILayoutPanel::IsWorldPanelOne() const
{
    if (m_nID != 1 || m_pManager == nullptr || g_pKelvorDravek == nullptr)
        return FALSE;
    CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld;
    return pWorld != nullptr && m_pManager == &pWorld->m_manager;
}

void CUILayoutPanel::InvalidateRect(const RECT* pRect)
{
    if (!m_bVisible || !(m_bEnabled || m_bInactiveRender))
        return;
    if (m_nRedrawCountdown.load() == 0)
        m_rDirty = kEmptyRect;
    const BOOL bWorldPanelOne = IsWorldPanelOne();
    const RECT rWhole{0, 0, m_nLastColumn, m_nLastRow};
    if (pRect == nullptr) {
        m_rDirty = rWhole;
        if (bWorldPanelOne) {
            POSITION pos = m_lControls.GetHeadPosition();
            while (pos != nullptr)
                m_lControls.GetNext(pos)->Invalidate();
        }
    } else {
        RECT rInside;
        const BOOL bInside = IntersectInclusive(rInside, *pRect, rWhole) && rInside.left == pRect->left &&
                             rInside.top == pRect->top && rInside.right == pRect->right &&
                             rInside.bottom == pRect->bottom;
        DK_ASSERT_MSG(bInside, "DkUI: invalidation rectangle outside the panel");
        if (!bInside)
            return;
        m_rDirty = UnionInclusive(m_rDirty, *pRect);
    }
    // The countdown goes up last, so that the drawing thread never sees it
    // before the dirty rectangle.
    m_nRedrawCountdown.store(static_cast<int16_t>(bWorldPanelOne ? 5 : 2));
}

void CUILayoutPanel::Render()
{
    const DWORD dwFlags = static_cast<DWORD>(m_drawMode.m_nMode) | 1;
    if (!m_bVisible || !(m_bEnabled || m_bInactiveRender))
        return;

    BOOL bBackgroundDrawn = FALSE;
    BOOL bDrawn = FALSE;
    RECT rScreenDirty{0, 0, 0, 0};
    if (m_nRedrawCountdown.load() > 0) {
        const RECT rDirty = m_rDirty;
        rScreenDirty = RECT{rDirty.left + m_nX, rDirty.top + m_nY, rDirty.right + m_nX + 1, rDirty.bottom + m_nY + 1};
        --m_nRedrawCountdown;
        if (HasBackground()) {
            const RECT rSource{rDirty.left, rDirty.top, rDirty.right + 1, rDirty.bottom + 1};
            m_background.RenderToSurface(0, m_nX, m_nY, rSource, rScreenDirty, dwFlags, FALSE);
        }
        bBackgroundDrawn = TRUE;
        bDrawn = TRUE;
    }

    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr) {
        CUIControl* pControl = m_lControls.GetNext(pos);
        const RECT rControl{m_nX + pControl->m_nX, m_nY + pControl->m_nY,
                            m_nX + pControl->m_nX + pControl->m_nLastColumn + 1,
                            m_nY + pControl->m_nY + pControl->m_nLastRow + 1};
        if (pControl->NeedsRender()) {
            if (pControl->m_bBackgroundRedraw && HasBackground()) {
                const RECT rSource{pControl->m_nX, pControl->m_nY, pControl->m_nX + pControl->m_nLastColumn + 1,
                                   pControl->m_nY + pControl->m_nLastRow + 1};
                m_background.RenderToSurface(0, m_nX, m_nY, rSource, rControl, dwFlags, FALSE);
            }
            pControl->SetClipRect(rControl);
            pControl->Render(bBackgroundDrawn);
            bDrawn = TRUE;
        } else if (bBackgroundDrawn) {
            // Exclusive right and bottom on both sides.
            RECT rClip;
            rClip.left = std::max(rScreenDirty.left, rControl.left);
            rClip.top = std::max(rScreenDirty.top, rControl.top);
            rClip.right = std::min(rScreenDirty.right, rControl.right);
            rClip.bottom = std::min(rScreenDirty.bottom, rControl.bottom);
            if (rClip.left < rClip.right && rClip.top < rClip.bottom) {
                pControl->SetClipRect(rClip);
                pControl->Render(TRUE);
                bDrawn = TRUE;
            }
        }
    }

    if (bDrawn && !m_bActive) {
        // The shade of an inactive panel: a black stipple over the panel.
        CDisplayMode* pMode = m_background.GetDisplayMode();
        if (pMode == nullptr)
            return;
        const int32_t nWidth = GetWidth();
        const int32_t nHeight = GetHeight();
        if (nWidth < 2 || nHeight < 2)
            return;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        const RECT rLock{m_nX, m_nY, m_nX + nWidth - 1, m_nY + nHeight - 1};
        if (!pMode->LockSurface(0, &desc, &rLock))
            return;
        const CPolygonVertex vertices[4] = {
            {0, 0},
            {static_cast<uint16_t>(nWidth - 1), 0},
            {static_cast<uint16_t>(nWidth - 1), static_cast<uint16_t>(nHeight - 1)},
            {0, static_cast<uint16_t>(nHeight - 1)},
        };
        CScreenPolygon polygon;
        polygon.SetVertices(vertices, 4);
        const RECT rClip{0, 0, nWidth - 1, nHeight - 1};
        polygon.Fill(desc.lpSurface, desc.lPitch, rClip, 0, PolygonFillNoCache, POINT{0, 0});
        pMode->UnlockSurface(0, desc.lpSurface);
    }
}

int32_t CUILayoutPanel::UpdateTooltips()
{
    if (!m_bVisible || !(m_bEnabled || m_bInactiveRender))
        return -1;
    const POINT mouse = CurrentMousePosition();
    const POINT pt{mouse.x - m_nX, mouse.y - m_nY};
    const BOOL bTooltips = TooltipsOn() || (m_pManager != nullptr && m_pManager->m_bForceTooltip);
    int32_t nFound = -1;
    POSITION pos = m_lControls.GetHeadPosition();
    while (pos != nullptr) {
        CUIControl* pControl = m_lControls.GetNext(pos);
        if (m_bEnabled && bTooltips && pControl->IsOver(pt)) {
            pControl->UpdateTooltip(TRUE);
            nFound = static_cast<int32_t>(pControl->m_nID);
        } else if (pControl->m_bMouseTracking) {
            pControl->UpdateTooltip(pControl->IsOver(pt));
        }
    }
    return nFound;
}

// The control drawn on top that is under the panel-relative point, or null.
// With bMoves only the controls that want mouse moves count.
static CUIControl* FindControlAt(CTypedPtrList<CPtrList, CUIControl*>& lControls, const POINT& pt, BOOL bMoves)
{
    POSITION pos = lControls.GetTailPosition();
    while (pos != nullptr) {
        CUIControl* pControl = lControls.GetPrev(pos);
        if (bMoves && !pControl->m_bWantsMouseMove)
            continue;
        if (pControl->IsOver(pt) && pControl->HitTest(pt))
            return pControl;
    }
    return nullptr;
}

void CUILayoutPanel::ForwardMouse(const POINT& ptScreen, BOOL bMoves, void (CUIControl::*pfnEvent)(int32_t, int32_t))
{
    if (!m_bVisible || !m_bEnabled)
        return;
    const POINT pt{ptScreen.x - m_nX, ptScreen.y - m_nY};
    if (CUIControl* pControl = FindControlAt(m_lControls, pt, bMoves))
        (pControl->*pfnEvent)(pt.x, pt.y);
}

void CUILayoutPanel::OnLButtonDown(const POINT& ptScreen)
{
    ForwardMouse(ptScreen, FALSE, &CUIControl::OnLButtonDown);
}

void CUILayoutPanel::OnLButtonDblClk(const POINT& ptScreen)
{
    ForwardMouse(ptScreen, FALSE, &CUIControl::OnLButtonDblClk);
}

void CUILayoutPanel::OnRButtonDown(const POINT& ptScreen)
{
    ForwardMouse(ptScreen, FALSE, &CUIControl::OnRButtonDown);
}

void CUILayoutPanel::OnMouseMove(const POINT& ptScreen)
{
    if (m_bHasMouseMove)
        ForwardMouse(ptScreen, TRUE, &CUIControl::OnMouseMove);
}

void CUILayoutPanel::SetDrawMode(int32_t nWhich, int32_t nCallerMode)
{
    if (nWhich == 0 || nWhich == -1)
        m_drawMode.SetMode(nCallerMode);
    if (nWhich == 1 || nWhich == -1) {
        m_controlsDrawMode.SetMode(nCallerMode);
        POSITION pos = m_lControls.GetHeadPosition();
        while (pos != nullptr)
            m_lControls.GetNext(pos)->m_drawMode.SetMode(nCallerMode);
    }
}

CUIDrawMode CUILayoutPanel::GetDrawMode(int32_t nWhich) const
{
    return nWhich == 0 ? m_drawMode : m_controlsDrawMode;
}

int32_t CUILayoutPanel::SetAlpha(int32_t nWhich, int32_t nAlpha)
{
    if (nWhich == 0 || nWhich == -1) {
        m_drawMode.SetAlpha(nAlpha);
        // The mosaic's translucency is 0..255; -1 (not translucent) leaves
        // it fully opaque.
        m_background.m_translucency = m_drawMode.m_nAlpha >= 0 ? m_drawMode.m_nAlpha : 255;
    }
    if (nWhich == 1 || nWhich == -1) {
        m_controlsDrawMode.SetAlpha(nAlpha);
        POSITION pos = m_lControls.GetHeadPosition();
        while (pos != nullptr)
            m_lControls.GetNext(pos)->m_drawMode.SetAlpha(nAlpha);
    }
    return nAlpha;
}

int32_t CUILayoutPanel::GetAlpha(int32_t nWhich) const
{
    return nWhich == 0 ? m_drawMode.m_nAlpha : m_controlsDrawMode.m_nAlpha;
}

void CUILayoutPanel::SetMoveBounds(const RECT& r)
{
    m_rGivenBounds = r;
    const int32_t nHalfWidth = m_nLastColumn >> 1;
    const int32_t nHalfHeight = m_nLastRow >> 1;
    m_rMoveBounds = RECT{r.left - nHalfWidth, r.top - nHalfHeight, r.right + nHalfWidth, r.bottom + nHalfHeight};
}

BOOL CUILayoutPanel::MoveTo(const POINT& pt)
{
    m_nX = pt.x;
    m_nY = pt.y;
    const RECT& b = m_rMoveBounds;
    const auto inside = [&b](int32_t x, int32_t y) {
        return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
    };
    if (inside(m_nX, m_nY) && inside(m_nX + m_nLastColumn, m_nY + m_nLastRow))
        return FALSE;
    m_nX = std::max<int32_t>(b.left, std::min<int32_t>(m_nX, b.right));
    m_nY = std::max<int32_t>(b.top, std::min<int32_t>(m_nY, b.bottom));
    return TRUE;
}

BOOL CUILayoutPanel::MoveCentreTo(const POINT& pt)
{
    return MoveTo(POINT{pt.x - (m_nLastColumn >> 1), pt.y - (m_nLastRow >> 1)});
}

BOOL CUILayoutPanel::ContainsScreenPoint(int32_t x, int32_t y) const
{
    return x >= m_nX && x <= m_nX + m_nLastColumn && y >= m_nY && y <= m_nY + m_nLastRow;
}

// ====================================================================================
// CUIManager
// ====================================================================================

CUIManager::CUIManager()
    : m_bLoaded(FALSE), m_pOwner(nullptr), m_pCaptureControl(nullptr), m_bEnabled(TRUE), m_nHoverCounter(0),
      m_nUnused1(0), m_nUnused2(0), m_nUnused3(0), m_nCaptureKind(CaptureLeft), m_bCounting(1), m_nHeldBackId(-1),
      m_bForceTooltip(FALSE), m_pTooltipControl(nullptr)
{
}

CUIManager::~CUIManager()
{
    Uninit();
    // Panels added without a load (AddPanel on an unloaded manager) are
    // owned too.
    DeletePanels();
}

void CUIManager::DeletePanels()
{
    CVtxCursor* pCursor = Cursor();
    CUIControl* pOwner = pCursor != nullptr ? pCursor->m_pTooltipOwner : nullptr;
    if (m_pTooltipControl != nullptr ||
        (pOwner != nullptr && pOwner->m_pPanel != nullptr && pOwner->m_pPanel->m_pManager == this))
        ClearTooltip(4);
    m_pCaptureControl = nullptr;
    m_pTooltipControl = nullptr;
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr)
        delete m_lPanels.GetNext(pos);
    m_lPanels.RemoveAll();
}

int32_t CUIManager::GetTooltipDelay()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->m_options.m_tooltips : kTooltipsOff;
}

void CUIManager::fInit(CGameScreen* pOwner, const CResourceName& cName)
{
    if (m_bLoaded)
        return;
    m_cResName = cName;
    m_pOwner = pOwner;
    if (g_pDravek == nullptr)
        return;
    CDimm& dimm = g_pDravek->m_dimm;
    auto* pLayout = dynamic_cast<CDkuiResource*>(dimm.GetResourceObject(cName, LayoutResourceType));
    if (pLayout == nullptr)
        return;
    if (pLayout->Demand() == nullptr) {
        // A failed demand is still counted: balance it before giving the
        // object back.
        pLayout->Release();
        dimm.ReleaseResourceObject(pLayout);
        return;
    }
    g_pDravek->m_audioMixer.UpdateMusic();

    BOOL bComplete = TRUE;
    const uint32_t nPanels = pLayout->GetPanelCount();
    for (uint32_t i = 0; i < nPanels; ++i) {
        const BYTE* pPanelRecord = pLayout->GetPanel(i);
        if (pPanelRecord == nullptr) {
            bComplete = FALSE;
            break;
        }
        auto* pPanel = new CUILayoutPanel(this, pPanelRecord);
        m_lPanels.AddTail(pPanel);
        const uint32_t nControls = pLayout->GetControlCount(i);
        for (uint32_t j = 0; j < nControls; ++j) {
            const BYTE* pRecord = pLayout->GetControl(i, j);
            pPanel->AddControl(pRecord, pLayout->GetBytesAfter(pRecord));
        }
        g_pDravek->m_audioMixer.UpdateMusic();
    }

    if (bComplete) {
        m_bLoaded = TRUE;
    } else {
        // A layout with a missing panel record leaves the manager unloaded
        // and without panels.
        DeletePanels();
    }
    pLayout->Release();
    dimm.ReleaseResourceObject(pLayout);
}

void CUIManager::Uninit()
{
    if (!m_bLoaded)
        return;
    DeletePanels();
    m_bLoaded = FALSE;
}

CUILayoutPanel* CUIManager::GetPanel(uint32_t nID)
{
    if (!m_bLoaded)
        return nullptr;
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr) {
        CUILayoutPanel* pPanel = m_lPanels.GetNext(pos);
        if (pPanel->m_nID == nID)
            return pPanel;
    }
    return nullptr;
}

void CUIManager::EndKeyboardCapture()
{
    if (m_pCaptureControl == nullptr || m_nCaptureKind != CaptureKeyboard)
        return;
    m_pCaptureControl->KillFocus();
    ReleaseCapture();
}

void CUIManager::EndCapture()
{
    if (m_pCaptureControl == nullptr)
        return;
    m_pCaptureControl->KillFocus();
    ReleaseCapture();
}

void CUIManager::SetCapture(CUIControl* pControl, BYTE nKind)
{
    DK_ASSERT(pControl != nullptr);
    if (pControl == nullptr)
        return;
    if (m_pCaptureControl != nullptr)
        m_pCaptureControl->KillFocus();
    m_pCaptureControl = pControl;
    m_nCaptureKind = nKind;
    pControl->SetFocus();
}

void CUIManager::ClearTooltip(int32_t nPointer)
{
    m_nHoverCounter = 0;
    m_bForceTooltip = FALSE;
    CVtxCursor* pCursor = Cursor();
    if (pCursor != nullptr && pCursor->m_pTooltipOwner != nullptr) {
        pCursor->m_pTooltipOwner->HideTooltip();
        pCursor->m_pTooltipOwner = nullptr;
        pCursor->HideTooltip();
    }
    if (CVtxGame* pGame = Game()) {
        if (pGame->areaPointer == 101)
            pGame->areaPointer = static_cast<uint8_t>(nPointer);
    }
    // The pointer is drawn anew in the next frame.
    if (g_pDravek != nullptr)
        g_pDravek->m_pointerDrawn.store(0);
    m_pTooltipControl = nullptr;
}

void CUIManager::ForceTooltip()
{
    m_bForceTooltip = TRUE;
    m_nHoverCounter = GetTooltipDelay();
}

void CUIManager::HoldBackTooltip(int32_t nControlId)
{
    m_bCounting = 0;
    m_nHeldBackId = nControlId;
    m_nHoverCounter = 0;
}

void CUIManager::UpdateHoverTime()
{
    if (!m_bLoaded || !m_bEnabled)
        return;
    const POINT mouse = CurrentMousePosition();
    const BOOL bTooltips = TooltipsOn() || m_bForceTooltip;
    int32_t nFound = -1;
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr) {
        CUILayoutPanel* pPanel = m_lPanels.GetNext(pos);
        if (pPanel->m_bHasMouseTracking)
            nFound = pPanel->UpdateTooltips();
        else if (bTooltips && pPanel->m_bVisible && pPanel->ContainsScreenPoint(mouse.x, mouse.y))
            nFound = pPanel->UpdateTooltips();
    }
    if (m_bCounting == 0) {
        if (nFound == m_nHeldBackId)
            return;
        m_bCounting = 1;
        m_nHeldBackId = -1;
    }
    // The counter stops at its maximum (a forced tooltip with tooltips off
    // starts it there).
    if (m_nHoverCounter < INT32_MAX)
        ++m_nHoverCounter;
}

void CUIManager::OnMouseMove(int32_t x, int32_t y)
{
    BOOL bKeep = FALSE;
    if (m_pTooltipControl != nullptr && m_pTooltipControl->m_pPanel != nullptr) {
        const POINT mouse = CurrentMousePosition();
        const CUILayoutPanel* pPanel = m_pTooltipControl->m_pPanel;
        const POINT pt{mouse.x - pPanel->m_nX, mouse.y - pPanel->m_nY};
        bKeep = m_pTooltipControl->IsOver(pt) && m_pTooltipControl->HitTest(pt);
    }
    if (!bKeep)
        ClearTooltip(4);

    if (m_pCaptureControl != nullptr && (m_nCaptureKind == CaptureLeft || m_nCaptureKind == CaptureRight)) {
        const CUILayoutPanel* pPanel = m_pCaptureControl->m_pPanel;
        const int32_t nPanelX = pPanel != nullptr ? pPanel->m_nX : 0;
        const int32_t nPanelY = pPanel != nullptr ? pPanel->m_nY : 0;
        m_pCaptureControl->OnMouseMove(x - nPanelX, y - nPanelY);
        return;
    }
    const POINT mouse = CurrentMousePosition();
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr) {
        CUILayoutPanel* pPanel = m_lPanels.GetNext(pos);
        if (pPanel->m_bHasMouseMove && pPanel->m_bVisible && pPanel->ContainsScreenPoint(mouse.x, mouse.y))
            pPanel->OnMouseMove(POINT{x, y});
    }
}

// Button-down routing shared by the three press kinds.
void CUIManager::RoutePress(int32_t x, int32_t y, PressKind eKind)
{
    ClearTooltip(4);
    if (!m_bLoaded || !m_bEnabled)
        return;
    if (m_pCaptureControl != nullptr) {
        if (m_nCaptureKind == CaptureLeft || m_nCaptureKind == CaptureRight)
            return;
        if (m_nCaptureKind == CaptureKeyboard && eKind != PressDouble) {
            const CUILayoutPanel* pPanel = m_pCaptureControl->m_pPanel;
            const int32_t nX = x - (pPanel != nullptr ? pPanel->m_nX : 0);
            const int32_t nY = y - (pPanel != nullptr ? pPanel->m_nY : 0);
            if (eKind == PressLeft)
                m_pCaptureControl->OnLButtonDown(nX, nY);
            else
                m_pCaptureControl->OnRButtonDown(nX, nY);
        }
    }
    const POINT pt{x, y};
    POSITION pos = m_lPanels.GetTailPosition();
    while (pos != nullptr) {
        CUILayoutPanel* pPanel = m_lPanels.GetPrev(pos);
        if (!pPanel->m_bVisible || !pPanel->ContainsScreenPoint(x, y) || !pPanel->m_bEnabled)
            continue;
        switch (eKind) {
        case PressLeft:
            pPanel->OnLButtonDown(pt);
            break;
        case PressRight:
            pPanel->OnRButtonDown(pt);
            break;
        case PressDouble:
            pPanel->OnLButtonDblClk(pt);
            break;
        }
        return;
    }
}

void CUIManager::OnLButtonDown(int32_t x, int32_t y)
{
    RoutePress(x, y, PressLeft);
}

void CUIManager::OnRButtonDown(int32_t x, int32_t y)
{
    RoutePress(x, y, PressRight);
}

void CUIManager::OnLButtonDblClk(int32_t x, int32_t y)
{
    RoutePress(x, y, PressDouble);
}

void CUIManager::RouteRelease(int32_t x, int32_t y, BYTE nKind)
{
    ClearTooltip(4);
    CUIControl* pControl = m_pCaptureControl;
    if (pControl == nullptr || m_nCaptureKind != nKind)
        return;
    const CUILayoutPanel* pPanel = pControl->m_pPanel;
    const int32_t nX = x - (pPanel != nullptr ? pPanel->m_nX : 0);
    const int32_t nY = y - (pPanel != nullptr ? pPanel->m_nY : 0);
    if (nKind == CaptureLeft)
        pControl->OnLButtonUp(nX, nY);
    else
        pControl->OnRButtonUp(nX, nY);
    if (m_pCaptureControl == pControl) {
        pControl->KillFocus();
        m_pCaptureControl = nullptr;
    }
}

void CUIManager::OnLButtonUp(int32_t x, int32_t y)
{
    RouteRelease(x, y, CaptureLeft);
}

void CUIManager::OnRButtonUp(int32_t x, int32_t y)
{
    RouteRelease(x, y, CaptureRight);
}

BOOL CUIManager::OnKeyDown(uint16_t nKey)
{
    if (m_pCaptureControl == nullptr || m_nCaptureKind != CaptureKeyboard)
        return FALSE;
    m_pCaptureControl->OnKeyDown(nKey);
    return TRUE;
}

void CUIManager::Render()
{
    m_critSect.Lock();
    if (m_bLoaded && m_bEnabled) {
        POSITION pos = m_lPanels.GetHeadPosition();
        while (pos != nullptr)
            m_lPanels.GetNext(pos)->Render();
    }
    m_critSect.Unlock();
}

void CUIManager::InvalidateAll()
{
    if (!m_bLoaded || !m_bEnabled)
        return;
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr)
        m_lPanels.GetNext(pos)->InvalidateRect(nullptr);
}

void CUIManager::InvalidateRect(const RECT* pRect)
{
    if (!m_bLoaded || !m_bEnabled)
        return;
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr) {
        CUILayoutPanel* pPanel = m_lPanels.GetNext(pos);
        if (!pPanel->m_bEnabled)
            continue;
        if (pRect == nullptr) {
            pPanel->InvalidateRect(nullptr);
            continue;
        }
        const RECT rPanel{pPanel->m_nX, pPanel->m_nY, pPanel->m_nX + pPanel->m_nLastColumn,
                          pPanel->m_nY + pPanel->m_nLastRow};
        RECT rOverlap;
        if (IntersectInclusive(rOverlap, *pRect, rPanel)) {
            const RECT rLocal{rOverlap.left - pPanel->m_nX, rOverlap.top - pPanel->m_nY,
                              rOverlap.right - pPanel->m_nX, rOverlap.bottom - pPanel->m_nY};
            pPanel->InvalidateRect(&rLocal);
        }
    }
}

void CUIManager::SetEnabled(BOOL bEnabled)
{
    m_bEnabled = bEnabled ? TRUE : FALSE;
    POSITION pos = m_lPanels.GetHeadPosition();
    while (pos != nullptr)
        m_lPanels.GetNext(pos)->SetEnabled(bEnabled);
}

void CUIManager::AddPanel(CUILayoutPanel* pPanel)
{
    if (pPanel != nullptr)
        m_lPanels.AddTail(pPanel);
}
