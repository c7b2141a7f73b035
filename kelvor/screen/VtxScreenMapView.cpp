// The area map screen's picture: binding to an area, the party's dots, the
// view frame, the fog over what the party has not explored, and moving the
// world screen's view by clicking or dragging.
#include "screen/VtxScreenMap.h"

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
#include "screen/VtxScreenMapAssert.h"
#include "util/ByteOrder.h"
#include "video/DkVidPoly.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstring>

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
        if (CVtxGame* pGame = characterdata::Game()) {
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
    CVtxGame* pGame = characterdata::Game();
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
