// The world map screen: game start and end, activation, input, the per-tick
// hover, drawing of the map, opening and closing the map, and the screen's
// three control classes; then the journey.
#include "gamescreens/VtxScreenWorldMap.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "game/CVtxGamePartyTravel.h"
#include "game/CWorldMap.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "gamescreens/VtxScreenWorldMapAssert.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"
#include "win32/Input.h"

#include <algorithm>
#include <cstring>

namespace worldmapscreen {

constexpr const char* kLayout = "GUIWMAP";
constexpr const char* kTokenCells = "WMPTY";
constexpr const char* kLabelFont = "FONTDLG";
// The fallback area of the party token when the party's area is not on the
// map.
constexpr const char* kFallbackArea = "AR0202";
constexpr uint32_t kChatPanel = 1;
constexpr DWORD kDoneText = 28641;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDoneBackground = RGB(40, 40, 140);
constexpr COLORREF kLabelBackground = RGB(171, 122, 65);

constexpr BYTE kKeyDone = 'D';
constexpr int32_t kArrowStep = 20;
// A press becomes a drag once the pointer has moved more than this far.
constexpr int32_t kDragSlackX = 5;
constexpr int32_t kDragSlackY = 4;
// The pointer shapes of the game's pointer number: 0 the arrow over a choice
// (and off the map), 4 the normal one a left screen hands back.
constexpr uint8_t kPlainPointer = 0;
constexpr uint8_t kNormalPointer = 4;

constexpr uint32_t kChoosable = CWorldMapArea::FlagShown | CWorldMapArea::FlagReachable;

// The last drag delta, kept for a pointer that leaves the window: one value
// for the whole program, changed on the timer thread only.
POINT g_lastDragDelta = {0, 0};

DWORD TickCount()
{
    return g_pDravek != nullptr ? g_pDravek->m_tickCount.load() : 0;
}

// Rectangles with right and bottom exclusive.
RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmptyRect(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

RECT Offset(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// A control's rectangle within its panel.
RECT PanelRect(const CUIControl& control)
{
    return RECT{control.m_nX, control.m_nY, control.m_nX + control.GetWidth(), control.m_nY + control.GetHeight()};
}

bool Holds(const RECT& r, LONG x, LONG y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The talk-table text of an area's name reference.
CString AreaLabel(DWORD nStrRef)
{
    return CGameScreen::FetchString(nStrRef);
}

} // namespace worldmapscreen

namespace wms = worldmapscreen;

CVtxScreenWorldMap::CVtxScreenWorldMap()
{
    int n = FillCommonKeyTable(m_keyMap, kKeyCount);
    // Behind the common keys: PgDn and PgUp, neither of which repeats.
    for (int nKey : {VK_NEXT, VK_PRIOR})
        if (n < kKeyCount)
            m_keyMap[n++] = CKeyInfo(static_cast<BYTE>(nKey), 255, 0);
    WMAP_ASSERT(n == kKeyCount);
    SelectVideoMode(0);
}

CVtxScreenWorldMap::~CVtxScreenWorldMap() = default;

// ---- Game start and end -----------------------------------------------------------------

void CVtxScreenWorldMap::OnGameStart()
{
    m_manager.fInit(this, CResourceName(wms::kLayout));
    m_selectedMember = 0;
    m_scrollX = 0;
    m_scrollY = 0;
    m_tintColor = wms::kWhite;
    SetIconTint(wms::kWhite);
    m_hoveredArea = -1;
    m_pressedArea = -1;
    m_overPressed = 0;
    m_pressPoint = POINT{0, 0};
    m_pressScroll = POINT{0, 0};
    m_buttonDown = 0;
    m_dragging = 0;
    m_pMainPanel = nullptr;
    m_pMapView = nullptr;
    m_nChatLines = 0;
    if (!m_manager.m_bLoaded)
        return;
    if (CUILayoutPanel* pPanel = m_manager.GetPanel(kMainPanel))
        if (auto* pDone = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kDoneControl)))
            pDone->m_font.SetColors(wms::kWhite, wms::kDoneBackground);
    // The multiplayer panel is never shown: its chat controls take no input
    // and draw nothing.
    if (CUILayoutPanel* pChat = m_manager.GetPanel(wms::kChatPanel))
        pChat->SetEnabled(FALSE);
}

void CVtxScreenWorldMap::OnGameEnd()
{
    m_manager.Uninit();
    m_pMainPanel = nullptr;
    m_pMapView = nullptr;
}

// ---- Activation -------------------------------------------------------------------------

void CVtxScreenWorldMap::OnActivate()
{
    if (!m_manager.m_bLoaded)
        return;
    OnMultiplayerChange();
    UpdateCursor();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->SetCursor(0, 0, -1);
    m_manager.InvalidateAll();
}

void CVtxScreenWorldMap::OnDeactivate()
{
    m_manager.EndCapture();
    m_hoveredArea = -1;
    m_pressedArea = -1;
    m_overPressed = 0;
    m_buttonDown = 0;
    m_dragging = 0;
    if (CVtxGame* pGame = Game())
        pGame->areaPointer = wms::kNormalPointer;
}

void CVtxScreenWorldMap::OnMultiplayerChange() {}

void CVtxScreenWorldMap::ResetChatCount()
{
    m_nChatLines = 0;
}

// The multiplayer settings' side of a departed player: this machine now
// holds the choice.
void CVtxScreenWorldMap::TakeOverTravel()
{
    m_mayChoose = 1;
    if (g_pDravek != nullptr)
        m_travelPlayerId = g_pDravek->m_network.GetLocalPlayerId();
    OnMultiplayerChange();
}

// ---- Tick and drawing -------------------------------------------------------------------

void CVtxScreenWorldMap::UpdateAsync()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    UpdateHover();
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenWorldMap::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// ---- Input ------------------------------------------------------------------------------

void CVtxScreenWorldMap::SetCtrlKey(BOOL bDown) { m_bCtrlKey = bDown ? 1 : 0; }
BOOL CVtxScreenWorldMap::GetCtrlKey() { return m_bCtrlKey; }
void CVtxScreenWorldMap::SetShiftKey(BOOL bDown) { m_bShiftKey = bDown ? 1 : 0; }
BOOL CVtxScreenWorldMap::GetShiftKey() { return m_bShiftKey; }
void CVtxScreenWorldMap::SetToggleKey(BOOL bToggled) { m_bToggleKey = bToggled; }
BOOL CVtxScreenWorldMap::GetToggleKey() { return m_bToggleKey; }

void CVtxScreenWorldMap::OnMouseMove(LONG x, LONG y) { m_manager.OnMouseMove(x, y); }
void CVtxScreenWorldMap::OnLButtonDblClk(LONG x, LONG y) { m_manager.OnLButtonDblClk(x, y); }

void CVtxScreenWorldMap::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenWorldMap::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenWorldMap::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenWorldMap::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenWorldMap::GetKeyMapCount() { return kKeyCount; }
CKeyInfo* CVtxScreenWorldMap::GetKeyMap() { return m_keyMap; }
BYTE* CVtxScreenWorldMap::GetKeyBuffer() { return m_keyBuffer; }

// The keys of one tick in order; a control holding the keyboard takes what
// it wants first. "D" clicks Done and drops the rest of the tick's keys.
void CVtxScreenWorldMap::OnKeysPressed(SHORT nKeys)
{
    const int32_t w = m_pMapView != nullptr ? m_pMapView->GetWidth() : 0;
    const int32_t h = m_pMapView != nullptr ? m_pMapView->GetHeight() : 0;
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (m_manager.OnKeyDown(nKey))
            continue;
        switch (nKey) {
        case VK_TAB: m_manager.ForceTooltip(); break;
        case VK_RETURN: OnDone(); break;
        case VK_ESCAPE: OnCancel(); break;
        case VK_PRIOR: ScrollVertically(-(h - 1)); break;
        case VK_NEXT: ScrollVertically(h - 1); break;
        case VK_HOME: ScrollHorizontally(-(w - 1)); break;
        case VK_END: ScrollHorizontally(w - 1); break;
        case VK_LEFT: ScrollHorizontally(-wms::kArrowStep); break;
        case VK_RIGHT: ScrollHorizontally(wms::kArrowStep); break;
        case VK_UP: ScrollVertically(-wms::kArrowStep); break;
        case VK_DOWN: ScrollVertically(wms::kArrowStep); break;
        case VK_SNAPSHOT:
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
            break;
        case wms::kKeyDone: {
            CUILayoutPanel* pPanel = m_manager.GetPanel(kMainPanel);
            auto* pDone = pPanel != nullptr ? dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kDoneControl))
                                            : nullptr;
            if (pDone != nullptr)
                pDone->OnLButtonClick(0, 0);
            return;
        }
        default: break;
        }
    }
}

// ---- Leaving ----------------------------------------------------------------------------

void CVtxScreenWorldMap::OnDone()
{
    switch (m_mode.load()) {
    case 0:
        EndTravel(FALSE);
        if (g_pKelvorDravek != nullptr)
            SelectScreen(g_pKelvorDravek->m_pScreenMap);
        break;
    case 1:
        if (!IsChoiceOpen())
            break;
        EndTravel(FALSE);
        if (g_pKelvorDravek != nullptr)
            SelectScreen(g_pKelvorDravek->m_pScreenWorld);
        break;
    default:
        WMAP_ASSERT(FALSE, "bad world map mode");
        break;
    }
}

void CVtxScreenWorldMap::OnCancel()
{
    OnDone();
}

// ---- Opening and closing ----------------------------------------------------------------

// The choice state is kept even while the layout is not loaded (the map
// then shows nothing), so that the travel messages still find it.
void CVtxScreenWorldMap::StartTravel(int32_t nMode, int32_t nDirection, int32_t /*nLocalFlag*/)
{
    m_mode = nMode;
    m_hoveredArea = -1;
    m_pressedArea = -1;
    m_direction = nDirection;
    CVtxGame* pGame = Game();
    {
        // The draw reads the party's start, the panel, the view, the
        // pictures and the rectangles: all change under the section, since
        // the map may be opened again while it shows.
        CSingleLock lock(&m_areaLock, TRUE);
        if (pGame != nullptr) {
            const CWorldMapPosition& position = pGame->GetWorldMapPosition();
            m_startArea = position.m_currentArea;
            m_startLink = position.m_currentAreaEntry;
        }
        m_requestPending = 0;
        m_mayChoose = 1;
        if (!m_manager.m_bLoaded)
            return;

        CUILayoutPanel* pPanel = m_manager.GetPanel(kMainPanel);
        WMAP_ASSERT(pPanel != nullptr, "no world map panel");
        if (pPanel == nullptr)
            return;
        auto* pView = dynamic_cast<CUIControlButtonWorldMapView*>(pPanel->GetControl(kViewControl));
        WMAP_ASSERT(pView != nullptr, "no world map view");
        if (pView == nullptr)
            return;
        m_pMainPanel = pPanel;
        m_pMapView = pView;
        pPanel->SetEnabled(TRUE);
        WMAP_ASSERT(pGame != nullptr);
        if (pGame == nullptr)
            return;

        CWorldMap& worldMap = pGame->m_worldMap;
        CWorldMapEntry* pMap = worldMap.GetMap(0);
        m_mapImage.SetResRef(pMap->GetBackground());
        m_iconImage.SetResource(pMap->GetIconResource());
        m_tokenImage.SetResource(CResourceName(wms::kTokenCells));
        m_labelFont.SetResource(CResourceName(wms::kLabelFont));
        m_labelFont.SetColors(wms::kBlack, wms::kLabelBackground);
        const uint32_t nAreas = worldMap.GetAreaCount(0);
        m_areaRects.resize(nAreas);
        m_areaLabels.assign(nAreas, CString());
        for (uint32_t i = 0; i < nAreas; ++i) {
            const DWORD nName = worldMap.GetArea(0, i)->GetCaption();
            if (nName != 0xFFFFFFFF)
                m_areaLabels[i] = wms::AreaLabel(nName);
            m_areaRects[i] = ComputeAreaRect(0, i);
        }
    }
    CenterOnPartyToken();
}

void CVtxScreenWorldMap::EndTravel(BOOL bTravelled)
{
    // Only a travel choice is shared: a map opened to look at (mode 0) closes
    // on this machine alone, and must not close another machine's travel.
    if (m_mode.load() == 1 && m_mayChoose.load() != 0 && !bTravelled && g_pKelvorDravek != nullptr) {
        CGameMessageLayer& layer = *g_pKelvorDravek->GetMessageLayer();
        if (IsLayerSessionOpen() && !LayerNetwork().IsHost())
            layer.RequestCloseWorldMap();
        else
            layer.SendWorldMapStatus(0, 0, 0);
    }
    CVtxGame* pGame = Game();
    WMAP_ASSERT(pGame != nullptr);
    if (pGame != nullptr) {
        pGame->SelectAllCharacters(0);
        pGame->GetSelectionGroup()->StopMembers();
    }
    {
        CSingleLock lock(&m_areaLock, TRUE);
        std::vector<RECT>().swap(m_areaRects);
        std::vector<CString>().swap(m_areaLabels);
    }
    if (m_pMainPanel != nullptr)
        m_pMainPanel->SetEnabled(FALSE);
    // A closed map holds no choice (and no request) until it opens again.
    m_mayChoose = 0;
    m_requestPending = 0;
}

// ---- The areas --------------------------------------------------------------------------

// The icon frame around the area's position; a name widens the rectangle
// to the label (one pixel to spare on each side) and lengthens it below the
// icon. Without a label font the name is not drawn, so it takes no room.
RECT CVtxScreenWorldMap::ComputeAreaRect(uint32_t nMap, uint32_t nArea)
{
    CVtxGame* pGame = Game();
    WMAP_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return RECT{0, 0, 0, 0};
    CWorldMapArea* pEntry = pGame->m_worldMap.GetArea(nMap, nArea);
    m_iconImage.SetSequence(pEntry->GetIconSequence());
    m_iconImage.SetFrame(0);
    SIZE size{0, 0};
    POINT centre{0, 0};
    m_iconImage.GetFrameSize(size, FALSE);
    m_iconImage.GetFrameCenter(centre, FALSE);
    RECT r{pEntry->GetX() - centre.x, pEntry->GetY() - centre.y, pEntry->GetX() + size.cx - centre.x,
           pEntry->GetY() + size.cy - centre.y};
    const DWORD nName = pEntry->GetCaption();
    if (nName != 0xFFFFFFFF && m_labelFont.GetResourceObject() != nullptr) {
        const CString sText = nMap == 0 && nArea < m_areaLabels.size() ? m_areaLabels[nArea] : wms::AreaLabel(nName);
        const int32_t w = m_labelFont.GetStringWidth(sText, FALSE);
        const int32_t b = m_labelFont.GetBaseline(FALSE);
        const int32_t d = (std::max<int32_t>(0, w - (r.right - r.left)) >> 1) + 1;
        r.left -= d;
        r.right += d;
        r.bottom += b + 11;
    }
    return r;
}

int32_t CVtxScreenWorldMap::GetAreaAt(const POINT& ptView)
{
    const LONG x = ptView.x + m_scrollX.load();
    const LONG y = ptView.y + m_scrollY.load();
    CSingleLock lock(&m_areaLock, TRUE);
    for (size_t i = 0; i < m_areaRects.size(); ++i)
        if (wms::Holds(m_areaRects[i], x, y))
            return static_cast<int32_t>(i);
    return -1;
}

BOOL CVtxScreenWorldMap::IsChoosable(int32_t nArea)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || nArea < 0 || static_cast<uint32_t>(nArea) >= pGame->m_worldMap.GetAreaCount(0))
        return FALSE;
    return (pGame->m_worldMap.GetArea(0, static_cast<uint32_t>(nArea))->GetFlags() & wms::kChoosable) == wms::kChoosable;
}

BOOL CVtxScreenWorldMap::IsChoiceOpen() const
{
    return m_mode.load() == 1 && m_mayChoose.load() != 0 && m_requestPending.load() == 0;
}

// ---- Scrolling --------------------------------------------------------------------------

void CVtxScreenWorldMap::SetScrollPosition(POINT pt)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || m_pMapView == nullptr)
        return;
    uint32_t nMapW = 0;
    uint32_t nMapH = 0;
    pGame->m_worldMap.GetMapSize(0, nMapW, nMapH);
    const int64_t nMaxX = int64_t(nMapW) - m_pMapView->GetWidth();
    const int64_t nMaxY = int64_t(nMapH) - m_pMapView->GetHeight();
    const int32_t x = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(pt.x, nMaxX), 0));
    const int32_t y = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(pt.y, nMaxY), 0));
    if (x == m_scrollX.load() && y == m_scrollY.load())
        return;
    m_scrollX = x;
    m_scrollY = y;
    m_pMapView->Invalidate();
}

void CVtxScreenWorldMap::ScrollVertically(int32_t dy)
{
    if (!m_dragging.load())
        SetScrollPosition(POINT{m_scrollX.load(), m_scrollY.load() + dy});
}

void CVtxScreenWorldMap::ScrollHorizontally(int32_t dx)
{
    if (!m_dragging.load())
        SetScrollPosition(POINT{m_scrollX.load() + dx, m_scrollY.load()});
}

void CVtxScreenWorldMap::CenterOnPartyToken()
{
    if (m_pMapView == nullptr)
        return;
    const POINT t = GetPartyTokenPosition();
    SetScrollPosition(POINT{t.x - m_pMapView->GetWidth() / 2, t.y - m_pMapView->GetHeight() / 2});
}

// At an area: the top middle of its rectangle. A party whose area is not on
// the map (or that has no area name) stands at "AR0202", and at (0, 0)
// when that is not on the map either. On a link: halfway between the two
// areas' icon positions.
POINT CVtxScreenWorldMap::GetPartyTokenPosition()
{
    CVtxGame* pGame = Game();
    WMAP_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return POINT{0, 0};
    CWorldMap& worldMap = pGame->m_worldMap;
    if (m_startLink == -1) {
        uint32_t nArea = 0;
        const BOOL bFound = (!m_startArea.IsEmpty() && worldMap.FindArea(0, m_startArea.GetString(), nArea)) ||
                            worldMap.FindArea(0, CString(wms::kFallbackArea), nArea);
        if (!bFound)
            return POINT{0, 0};
        CSingleLock lock(&m_areaLock, TRUE);
        const RECT r = nArea < m_areaRects.size() ? m_areaRects[nArea] : ComputeAreaRect(0, nArea);
        return POINT{(r.left + r.right) / 2, r.top};
    }
    const uint32_t nLink = static_cast<uint32_t>(m_startLink);
    const int32_t nSource = worldMap.FindAreaOfLink(0, static_cast<int32_t>(nLink));
    const CWorldMapArea* pA = worldMap.GetArea(0, static_cast<uint32_t>(nSource));
    const CWorldMapArea* pB = worldMap.GetArea(0, worldMap.GetLink(0, nLink)->GetTargetArea());
    const uint32_t x = (static_cast<uint32_t>(pA->GetX()) + static_cast<uint32_t>(pB->GetX())) / 2;
    const uint32_t y = (static_cast<uint32_t>(pA->GetY()) + static_cast<uint32_t>(pB->GetY())) / 2;
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

// ---- The pointer over the map -----------------------------------------------------------

void CVtxScreenWorldMap::UpdateHover()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || m_pMainPanel == nullptr || m_pMapView == nullptr)
        return;
    const POINT mouse = GetPointerPosition();
    const POINT p{mouse.x - m_pMainPanel->m_nX, mouse.y - m_pMainPanel->m_nY};
    const RECT rView = wms::PanelRect(*m_pMapView);
    const bool bOver = wms::Holds(rView, p.x, p.y);
    const bool bOpen = IsChoiceOpen() != 0;
    bool bOverArea = false;

    if (bOver && bOpen) {
        const int32_t a = GetAreaAt(POINT{p.x - rView.left, p.y - rView.top});
        const int32_t nPressed = m_pressedArea.load();
        if (nPressed != -1) {
            const int32_t bOverPressed = a == nPressed ? 1 : 0;
            if (bOverPressed != m_overPressed.load()) {
                m_overPressed = bOverPressed;
                InvalidateArea(nPressed);
            }
        }
        // The hovered area pulses: it is drawn again every tick.
        if (m_hoveredArea.load() != -1)
            InvalidateArea(m_hoveredArea.load());
        if (a == -1) {
            m_hoveredArea = -1;
        } else if (IsChoosable(a)) {
            bOverArea = true;
            if (a != m_hoveredArea.load())
                InvalidateArea(a);
            m_hoveredArea = a;
        } else {
            m_hoveredArea = -1;
        }
    }

    const bool bDragging = m_dragging.load() != 0;
    uint8_t nShape;
    if (!bOver)
        nShape = bDragging ? kMapPointer : wms::kPlainPointer;
    else if (bOpen && !bDragging && (m_pressedArea.load() != -1 || bOverArea))
        nShape = wms::kPlainPointer;
    else
        nShape = kMapPointer;
    pGame->areaPointer = nShape;
}

void CVtxScreenWorldMap::OnMapButtonDown(const POINT& pt)
{
    m_pressPoint = pt;
    m_pressScroll = POINT{m_scrollX.load(), m_scrollY.load()};
    m_buttonDown = 1;
    m_dragging = 0;
    m_overPressed = 0;
    if (!IsChoiceOpen() || m_pMapView == nullptr)
        return;
    int32_t nPressed = -1;
    const RECT rView = wms::PanelRect(*m_pMapView);
    if (wms::Holds(rView, pt.x, pt.y))
        nPressed = GetAreaAt(POINT{pt.x - rView.left, pt.y - rView.top});
    if (nPressed != -1 && IsChoosable(nPressed)) {
        m_pressedArea = nPressed;
        m_overPressed = 1;
        InvalidateArea(nPressed);
    } else {
        m_pressedArea = -1;
        m_overPressed = 0;
    }
}

// A press on a choosable area never drags; any other press drags the map
// once the pointer has left the slack around the press point, and keeps
// dragging until the release.
void CVtxScreenWorldMap::OnMapMouseMove(const POINT& pt)
{
    if (!m_buttonDown.load())
        return;
    if (IsChoiceOpen() && m_pressedArea.load() != -1)
        return;
    if (pt.x == -1 || pt.y == -1) {
        SetScrollPosition(POINT{m_pressScroll.x - wms::g_lastDragDelta.x, m_pressScroll.y - wms::g_lastDragDelta.y});
        return;
    }
    const POINT delta{pt.x - m_pressPoint.x, pt.y - m_pressPoint.y};
    if (delta.x < -wms::kDragSlackX || delta.x > wms::kDragSlackX || delta.y < -wms::kDragSlackY || delta.y > wms::kDragSlackY)
        m_dragging = 1;
    if (m_dragging.load())
        SetScrollPosition(POINT{m_pressScroll.x - delta.x, m_pressScroll.y - delta.y});
    wms::g_lastDragDelta = delta;
}

void CVtxScreenWorldMap::OnMapButtonUp(const POINT& pt)
{
    const int32_t nPressed = m_pressedArea.load();
    if (IsChoiceOpen() && nPressed != -1 && m_pMapView != nullptr) {
        const RECT rView = wms::PanelRect(*m_pMapView);
        const int32_t a = wms::Holds(rView, pt.x, pt.y) ? GetAreaAt(POINT{pt.x - rView.left, pt.y - rView.top}) : -1;
        if (a == nPressed)
            TravelToArea(nPressed, pt);
        InvalidateArea(nPressed);
        m_pressedArea = -1;
        m_overPressed = 0;
    }
    m_buttonDown = 0;
    m_dragging = 0;
}

// ---- Drawing ----------------------------------------------------------------------------

void CVtxScreenWorldMap::SetIconTint(COLORREF rgb)
{
    if (rgb == m_tintColor)
        return;
    m_tintColor = rgb;
    const int32_t channels[3] = {static_cast<int32_t>(GetRValue(rgb)), static_cast<int32_t>(GetGValue(rgb)),
                                 static_cast<int32_t>(GetBValue(rgb))};
    constexpr int kSlot[3] = {CColorPalette::EntryRed, CColorPalette::EntryGreen, CColorPalette::EntryBlue};
    for (int32_t i = 1; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const int32_t k = channels[c];
            m_iconTint[i][kSlot[c]] = static_cast<uint8_t>(((255 - k) * 100 / 256 * i + k * 100) / 100);
        }
    m_iconImage.SetPaletteEntries(&m_iconTint[0][0], 256, 0);
    m_labelFont.SetColors(wms::kBlack, wms::kLabelBackground);
}

// The pulse runs 3, 2, 1, 0, 0, 1, 2, 3 in steps of two ticks: each channel
// goes that many thirds of the way to white.
COLORREF CVtxScreenWorldMap::GetHoverColor(COLORREF rgb)
{
    const int32_t p = static_cast<int32_t>((wms::TickCount() >> 1) & 7);
    const int32_t v = p < 4 ? 3 - p : p - 4;
    auto pulse = [v](int32_t k) { return k + (255 - k) * v / 3; };
    return RGB(pulse(GetRValue(rgb)), pulse(GetGValue(rgb)), pulse(GetBValue(rgb)));
}

COLORREF CVtxScreenWorldMap::GetPressedColor(COLORREF /*rgb*/)
{
    return wms::kWhite;
}

void CVtxScreenWorldMap::InvalidateArea(int32_t nArea)
{
    if (nArea == -1 || m_pMapView == nullptr || m_pMapView->m_pPanel == nullptr)
        return;
    RECT r;
    {
        CSingleLock lock(&m_areaLock, TRUE);
        if (m_areaRects.empty() || static_cast<size_t>(nArea) >= m_areaRects.size())
            return;
        r = m_areaRects[static_cast<size_t>(nArea)];
    }
    const RECT rView = wms::PanelRect(*m_pMapView);
    r = wms::Intersect(wms::Offset(r, rView.left - m_scrollX.load(), rView.top - m_scrollY.load()), rView);
    if (wms::IsEmptyRect(r))
        return;
    // The panel takes its rectangles with right and bottom inclusive.
    const RECT rInclusive{r.left, r.top, r.right - 1, r.bottom - 1};
    m_pMapView->m_pPanel->InvalidateRect(&rInclusive);
}

// The tint of an area this draw: white but for the pressed area under the
// pointer and, with none pressed, the hovered one, while the choice is
// open and no drag is under way.
namespace worldmapscreen {

COLORREF AreaTint(CVtxScreenWorldMap& screen, int32_t nArea)
{
    if (!screen.IsChoiceOpen() || screen.m_dragging.load())
        return wms::kWhite;
    const int32_t nPressed = screen.m_pressedArea.load();
    if (nPressed != -1)
        return nArea == nPressed && screen.m_overPressed.load() ? screen.GetPressedColor(wms::kWhite) : wms::kWhite;
    return nArea == screen.m_hoveredArea.load() ? screen.GetHoverColor(wms::kWhite) : wms::kWhite;
}

} // namespace worldmapscreen

void CVtxScreenWorldMap::RenderMap(const RECT& rRedraw)
{
    CSingleLock lock(&m_areaLock, TRUE);
    CVtxGame* pGame = Game();
    if (m_areaRects.empty() || pGame == nullptr || m_pMainPanel == nullptr || m_pMapView == nullptr ||
        m_videoMode == nullptr)
        return;
    const LONG sx = m_scrollX.load();
    const LONG sy = m_scrollY.load();
    const LONG nViewW = m_pMapView->GetWidth();
    const LONG nViewH = m_pMapView->GetHeight();
    const LONG vx = m_pMainPanel->m_nX + m_pMapView->m_nX;
    const LONG vy = m_pMainPanel->m_nY + m_pMapView->m_nY;
    const RECT rV{vx, vy, vx + nViewW - 1, vy + nViewH - 1};
    const RECT rC = wms::Intersect(wms::Offset(rRedraw, vx, vy), rV);
    uint32_t nMapW = 0;
    uint32_t nMapH = 0;
    pGame->m_worldMap.GetMapSize(0, nMapW, nMapH);
    const RECT rShown{sx, sy, sx + static_cast<LONG>(std::min<int64_t>(nViewW - 1, nMapW)),
                      sy + static_cast<LONG>(std::min<int64_t>(nViewH - 1, nMapH))};
    const RECT rM = wms::Intersect(wms::Offset(rRedraw, sx, sy), rShown);
    if (wms::IsEmptyRect(rC))
        return;

    if (m_mapImage.GetResource() != nullptr)
        m_mapImage.RenderToSurface(0, vx - sx, vy - sy, rM, rC, 0, FALSE);

    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (!m_videoMode->LockSurface(0, &desc, &rC))
        return;
    // Drawing is relative to the locked rectangle's top-left.
    const RECT rClip{0, 0, rC.right - rC.left, rC.bottom - rC.top};
    const LONG ox = vx - sx - rC.left;
    const LONG oy = vy - sy - rC.top;
    CBamResource* pIcons = m_iconImage.GetResourceObject();
    CBamResource* pFont = m_labelFont.GetResourceObject();
    // One demand each for the whole draw; an empty holder draws nothing.
    const bool bIcons = pIcons != nullptr && pIcons->Demand() != nullptr;
    const bool bLabels = pFont != nullptr && pFont->Demand() != nullptr;

    CWorldMap& worldMap = pGame->m_worldMap;
    const uint32_t nAreas = std::min<uint32_t>(worldMap.GetAreaCount(0), static_cast<uint32_t>(m_areaRects.size()));
    auto drawn = [&](uint32_t i) {
        return (worldMap.GetArea(0, i)->GetFlags() & CWorldMapArea::FlagShown) != 0 &&
               !wms::IsEmptyRect(wms::Intersect(m_areaRects[i], rM));
    };
    if (bIcons)
        for (uint32_t i = 0; i < nAreas; ++i) {
            if (!drawn(i))
                continue;
            const CWorldMapArea* pEntry = worldMap.GetArea(0, i);
            SetIconTint(wms::AreaTint(*this, static_cast<int32_t>(i)));
            m_iconImage.SetSequence(pEntry->GetIconSequence());
            m_iconImage.SetFrame(0);
            const BOOL bDrawn = DrawCellFrame(m_iconImage, desc.lpSurface, desc.lPitch, ox + pEntry->GetX(),
                                              oy + pEntry->GetY(), rClip, 0);
            WMAP_ASSERT(bDrawn, "world map icon");
        }
    if (bLabels) {
        const int32_t nBaseline = m_labelFont.GetBaseline(TRUE);
        for (uint32_t i = 0; i < nAreas; ++i) {
            const DWORD nName = worldMap.GetArea(0, i)->GetCaption();
            if (!drawn(i) || nName == 0xFFFFFFFF)
                continue;
            SetIconTint(wms::AreaTint(*this, static_cast<int32_t>(i)));
            const RECT& r = m_areaRects[i];
            const CString& sText = m_areaLabels[i];
            const int32_t w = m_labelFont.GetStringWidth(sText, TRUE);
            const LONG x = ox + r.left + (((r.right - r.left) - w) >> 1);
            const LONG y = oy + r.bottom - nBaseline;
            const BOOL bDrawn = m_labelFont.DrawText(sText, desc.lpSurface, desc.lPitch, x, y, rClip, 0, -1, TRUE);
            WMAP_ASSERT(bDrawn, "world map label");
        }
    }
    if (bIcons)
        pIcons->Release();
    if (bLabels)
        pFont->Release();

    const POINT t = GetPartyTokenPosition();
    if (m_tokenImage.GetResourceObject() != nullptr) {
        const BOOL bDrawn = DrawCellFrame(m_tokenImage, desc.lpSurface, desc.lPitch, ox + t.x, oy + t.y, rClip, 0);
        WMAP_ASSERT(bDrawn, "world map token");
    }
    m_videoMode->UnlockSurface(0, desc.lpSurface);
}

// ---- Controls ---------------------------------------------------------------------------

namespace worldmapscreen {

CVtxScreenWorldMap* OwnerOf(const CUIControl& control)
{
    CUIManager* pManager = control.m_pPanel != nullptr ? control.m_pPanel->m_pManager : nullptr;
    return pManager != nullptr ? dynamic_cast<CVtxScreenWorldMap*>(pManager->m_pOwner) : nullptr;
}

} // namespace worldmapscreen

CUIControlButtonWorldMapDone::CUIControlButtonWorldMapDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(wms::kDoneText));
}

void CUIControlButtonWorldMapDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenWorldMap* pScreen = wms::OwnerOf(*this);
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->OnDone();
}

CUIControlButtonWorldMapScroll::CUIControlButtonWorldMapScroll(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlRepeatButton(pPanel, pRecord)
{
}

void CUIControlButtonWorldMapScroll::OnHeld()
{
    CVtxScreenWorldMap* pScreen = wms::OwnerOf(*this);
    switch (m_nID) {
    case 1:
        if (pScreen != nullptr)
            pScreen->ScrollVertically(-wms::kArrowStep);
        break;
    case 2:
        if (pScreen != nullptr)
            pScreen->ScrollVertically(wms::kArrowStep);
        break;
    default:
        WMAP_ASSERT(FALSE, "world map scroll button");
        break;
    }
}

CUIControlButtonWorldMapView::CUIControlButtonWorldMapView(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}

void CUIControlButtonWorldMapView::OnMouseMove(int32_t x, int32_t y)
{
    if (CVtxScreenWorldMap* pScreen = wms::OwnerOf(*this))
        pScreen->OnMapMouseMove(POINT{x, y});
}

void CUIControlButtonWorldMapView::OnLButtonDown(int32_t x, int32_t y)
{
    if (!m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    if (CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr) {
        pManager->SetCapture(this, CUIManager::CaptureLeft);
        pManager->HoldBackTooltip(static_cast<int32_t>(m_nID));
    }
    if (CVtxScreenWorldMap* pScreen = wms::OwnerOf(*this))
        pScreen->OnMapButtonDown(POINT{x, y});
}

void CUIControlButtonWorldMapView::OnLButtonUp(int32_t x, int32_t y)
{
    if (!m_bActive || (m_nMouseButtons & MouseLeft) == 0)
        return;
    if (CUIManager* pManager = m_pPanel != nullptr ? m_pPanel->m_pManager : nullptr)
        pManager->EndCapture();
    if (CVtxScreenWorldMap* pScreen = wms::OwnerOf(*this))
        pScreen->OnMapButtonUp(POINT{x, y});
}

// The part of the view to draw comes as the panel's clip, on the screen.
void CUIControlButtonWorldMapView::Render(BOOL bForce)
{
    if (!BeginRender(bForce))
        return;
    CVtxScreenWorldMap* pScreen = wms::OwnerOf(*this);
    if (pScreen == nullptr)
        return;
    const LONG dx = m_nX + (m_pPanel != nullptr ? m_pPanel->m_nX : 0);
    const LONG dy = m_nY + (m_pPanel != nullptr ? m_pPanel->m_nY : 0);
    pScreen->RenderMap(wms::Offset(m_rClip, -dx, -dy));
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenWorldMap::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                                    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonWorldMapDone>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonWorldMapScroll>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonWorldMapView>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlEditMultiPlayerChat>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}

// ===========================================================================
// The world map's travel: the price of the chosen route, the automatic save
// and the journey that moves the party into the destination area. Runs on
// the timer thread inside one tick; the waits let the main thread draw the
// progress display meanwhile.

namespace worldmapjourney {
namespace {

constexpr uint32_t kWorldMap = 0;
// A link's travel time counts in units of four hours of game ticks.
constexpr DWORD kTicksPerTimeUnit = 15 * 4 * 60 * 5;
// Travel never pushes a creature's time since rest beyond 30 hours.
constexpr int64_t kRestCap = 4500 * 30;
constexpr const char* kMapEntrance = "frommap";
// The fall-back entry point lies this far from the edge the party enters by.
constexpr int32_t kEdgeDistanceX = 2 * 16 * 5;
constexpr int32_t kEdgeDistanceY = 2 * 12 * 5;
constexpr int kLoadVariants = 5;
constexpr int16_t kTravelFeedback = 6;

// Whether the party's first member can be held now (the hold is given back
// at once).
BOOL CanHoldLeader(CVtxGame& game)
{
    const int32_t nId = game.GetCharacterId(0);
    if (vtxgame::DenyCreature(nId) == nullptr)
        return FALSE;
    vtxgame::ReleaseDeny(nId);
    return TRUE;
}

// Where the party sets out from: the world-map area, the link it stands on
// (-1 at the area), the link back to the area it left when it turns round
// on that link (-1 none), and the half link's travel time already counted.
struct Departure {
    uint32_t nArea = 0;
    int32_t nLink = -1;
    int32_t nBackLink = -1;
    DWORD nTicks = 0;
};

// FALSE when the start is not on the world map (an empty or unknown area
// name, a link of no area): the choice then does nothing.
BOOL FindDeparture(CWorldMap& map, const CResourceName& cStartArea, int32_t nStartLink, uint32_t nDestination,
                   Departure& departure)
{
    if (nStartLink == -1) {
        const CString sStart = cStartArea.GetString();
        return !sStart.IsEmpty() && map.FindArea(kWorldMap, sStart, departure.nArea);
    }
    const int32_t nSource = map.FindAreaOfLink(kWorldMap, static_cast<uint32_t>(nStartLink));
    if (nSource < 0)
        return FALSE;
    const CWorldMapLink* pLink = map.GetLink(kWorldMap, static_cast<uint32_t>(nStartLink));
    departure.nArea = static_cast<uint32_t>(nSource);
    departure.nLink = nStartLink;
    // Going back to the area the link leaves from: the way starts at the
    // link's target and turns round on the link back.
    if (departure.nArea == nDestination) {
        departure.nArea = pLink->GetTargetArea();
        departure.nBackLink = map.FindLinkTo(kWorldMap, departure.nArea, nDestination);
    }
    departure.nTicks = (pLink->GetDistance() * kTicksPerTimeUnit) / 2;
    return TRUE;
}

// The facing the party arrives with, from the side the last link enters by.
int16_t FacingOfEntryFlags(uint32_t nFlags)
{
    if (nFlags & 0x1)
        return 0;
    if (nFlags & 0x4)
        return 8;
    if (nFlags & 0x8)
        return 12;
    if (nFlags & 0x2)
        return 4;
    WMAP_ASSERT(FALSE, "route without an entry side");
    return 10;
}

// Without a route, the facing follows the direction from the start's icon to
// the destination's, the differences taken as unsigned 32-bit values.
int16_t FacingOfPositions(const CWorldMapArea& start, const CWorldMapArea& destination)
{
    const uint32_t sx = static_cast<uint32_t>(start.GetX());
    const uint32_t sy = static_cast<uint32_t>(start.GetY());
    const uint32_t dx = static_cast<uint32_t>(destination.GetX());
    const uint32_t dy = static_cast<uint32_t>(destination.GetY());
    const bool a = sx - dx >= sy - dy;
    const bool b = dx - sx >= sy - dy;
    if (a && b)
        return 8;
    if (a)
        return 4;
    if (b)
        return 12;
    return 0;
}

// Adds the time of every link of the route but the one the party stands on
// and the one it turns round on (their half is counted already) and answers
// the facing of the last link. The list is deleted.
int16_t PriceRoute(CWorldMap& map, CWorldMapLinkList* pRoute, const Departure& departure, DWORD& nTicks)
{
    uint32_t nLastFlags = 0;
    for (POSITION pos = pRoute->GetHeadPosition(); pos != nullptr;) {
        const int32_t nLink = pRoute->GetNext(pos);
        const CWorldMapLink* pLink = map.GetLink(kWorldMap, static_cast<uint32_t>(nLink));
        if (nLink != departure.nLink && nLink != departure.nBackLink)
            nTicks += pLink->GetDistance() * kTicksPerTimeUnit;
        nLastFlags = pLink->GetEntranceFlags();
    }
    delete pRoute;
    return FacingOfEntryFlags(nLastFlags);
}

// The journey would leave the visible area: the automatic save, except from
// an area never saved and on a client of a session.
void SaveBeforeLeaving(CVtxGame& game)
{
    CGameArea* pVisible = game.GetVisibleArea();
    if (pVisible == nullptr || partytravel::IsSaveExcluded(pVisible))
        return;
    if (partytravel::InSession() && !partytravel::OnHost())
        return;
    partytravel::AutoSave(game);
}

// The point a facing enters by when no entrance names it: the middle of the
// edge the party comes from, kept off the edge itself.
POINT EdgePoint(int32_t nWidth, int32_t nHeight, int16_t nFacing)
{
    switch (nFacing) {
    case 0: return {nWidth / 2, kEdgeDistanceY};
    case 4: return {nWidth - 1 - kEdgeDistanceX, nHeight / 2};
    case 8: return {nWidth / 2, nHeight - 1 - kEdgeDistanceY};
    case 12: return {kEdgeDistanceX, nHeight / 2};
    default: break;
    }
    WMAP_ASSERT(FALSE, "no entry point for that facing");
    return {nWidth / 2, nHeight / 2};
}

// The entry point in area pixels: the middle with an encounter, else the
// named entrance (whose facing then holds), else the edge of the facing. An
// entrance the area does not have counts as none.
POINT FindEntryPoint(CGameArea& area, const CString& sEntrance, BYTE nEncounter, int16_t& nFacing)
{
    const int32_t nWidth = area.viewport.worldWidth;
    const int32_t nHeight = area.viewport.worldHeight;
    if (nEncounter != 0)
        return {nWidth / 2, nHeight / 2};
    if (!sEntrance.IsEmpty()) {
        POINT at = {0, 0};
        int16_t nEntranceFacing = 0;
        if (area.GetEntrance(sEntrance, at, nEntranceFacing)) {
            nFacing = nEntranceFacing;
            return at;
        }
    }
    return EdgePoint(nWidth, nHeight, nFacing);
}

// The time since rest (game time less the rest time) grows by the travel
// only up to the cap; a member already beyond it keeps what it has. Signed
// 64-bit, so that a member who rested recently (a negative excess) gains the
// whole travel.
uint32_t CapRestTime(uint32_t nRestTime, uint32_t nGameTime, DWORD nTicks)
{
    const int64_t nExcess = int64_t{nTicks} - kRestCap + int64_t{nGameTime} - int64_t{nRestTime};
    return nRestTime + static_cast<uint32_t>(std::clamp<int64_t>(nExcess, 0, int64_t{nTicks}));
}

// The travel time passes for the party. FALSE when a member cannot be held,
// which ends the journey there.
BOOL SpendTravelTime(CVtxGame& game, DWORD nTicks)
{
    for (int16_t i = 0; i < game.m_partyCount; ++i) {
        const int32_t nId = game.GetCharacterId(i);
        CGameSprite* pMember = vtxgame::DenyCreature(nId);
        if (pMember == nullptr)
            return FALSE;
        pMember->m_restTime = CapRestTime(pMember->m_restTime, game.m_clock.m_gameTime, nTicks);
        vtxgame::ReleaseDeny(nId);
    }
    if (!partytravel::InSession() || partytravel::OnHost()) {
        game.m_clock.AddTime(nTicks, 1);
        game.DisplayFeedback(kTravelFeedback, static_cast<int32_t>(nTicks));
    }
    return TRUE;
}

void ShowWorldScreen()
{
    layer::ShowScreen(g_pKelvorDravek->m_pScreenWorld);
}

} // namespace
} // namespace worldmapjourney

void CVtxScreenWorldMap::TravelToArea(int32_t nAreaIndex, POINT /*pt*/)
{
    using namespace worldmapjourney;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || nAreaIndex < 0 || !CanHoldLeader(*pGame))
        return;
    if (m_mode != 1 || m_mayChoose == 0 || m_requestPending != 0)
        return;
    CVtxGame& game = *pGame;
    CWorldMap& map = game.m_worldMap;
    const uint32_t nDestination = static_cast<uint32_t>(nAreaIndex);
    Departure departure;
    if (!FindDeparture(map, m_startArea, m_startLink, nDestination, departure))
        return;
    const CWorldMapArea& destination = *map.GetArea(kWorldMap, nDestination);
    const uint32_t nWanted = CWorldMapArea::FlagShown | CWorldMapArea::FlagReachable;
    if ((destination.GetFlags() & nWanted) != nWanted)
        return;
    if (departure.nArea == nDestination) {
        EndTravel(FALSE);
        ShowWorldScreen();
        return;
    }

    DWORD nTicks = departure.nTicks;
    int16_t nFacing = 0;
    if (CWorldMapLinkList* pRoute = map.FindRoute(kWorldMap, departure.nArea, nDestination))
        nFacing = PriceRoute(map, pRoute, departure, nTicks);
    else
        nFacing = FacingOfPositions(*map.GetArea(kWorldMap, departure.nArea), destination);
    const CResourceName cName = destination.GetAreaName();

    partytravel::SilenceArea();
    SaveBeforeLeaving(game);
    const CWorldMapPosition left = game.m_worldMapPosition;
    game.m_worldMapPosition.m_currentArea = cName;
    game.m_worldMapPosition.m_currentAreaEntry = -1;
    if (partytravel::InSession() && !partytravel::OnHost()) {
        g_pKelvorDravek->GetMessageLayer()->SendTravelRequest(cName.GetString(), -1, kMapEntrance, nFacing, 0,
                                                             nTicks);
        m_requestPending = 1;
        return;
    }
    // A journey that did not happen leaves the party where the map says.
    if (!ExecuteTravel(cName, kMapEntrance, nFacing, 0, nTicks))
        game.m_worldMapPosition = left;
    EndTravel(TRUE);
    ShowWorldScreen();
}

BOOL CVtxScreenWorldMap::ExecuteTravel(const CResourceName& cName, const CString& sEntrance, int16_t nFacing,
                                       BYTE nEncounter, DWORD nTicks)
{
    using namespace worldmapjourney;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    CVtxGame& game = *pGame;
    const CString sName = cName.GetString();
    if (partytravel::OnHost())
        g_pKelvorDravek->GetMessageLayer()->SendTravel(sName, game.GetWorldMapPosition().m_currentAreaEntry,
                                                      sEntrance, nFacing, nEncounter, nTicks);
    partytravel::Closing closing;
    game.m_travelNumber = static_cast<uint8_t>(crt::rand() % kLoadVariants);
    partytravel::Open(game, closing, partytravel::kTravelWork, -1);
    g_pDravek->m_progressStatus.m_waitByte = 0;
    if (closing.bHost)
        partytravel::ServeBeforeLoad();

    CGameArea* pArea = game.LoadArea(sName, 255, 0, 1);
    const int32_t nLeaderId = game.GetCharacterId(0);
    CGameSprite* pLeader = vtxgame::DenyCreature(nLeaderId);
    closing.nTravellerId = nLeaderId;
    closing.bDenied = pLeader != nullptr;
    if (pLeader == nullptr || pArea == nullptr) {
        if (partytravel::InSession())
            g_pDravek->m_network.LeaveSession(TRUE);
        closing.EndEarly(game);
        return FALSE;
    }

    const POINT entry = FindEntryPoint(*pArea, sEntrance, nEncounter, nFacing);
    const POINT entryCell = {entry.x / CSelectionGroup::CellWidth, entry.y / CSelectionGroup::CellHeight};
    if (!partytravel::MovePartyMembers(game, pArea, entryCell, nFacing, TRUE)) {
        WMAP_ASSERT(FALSE, "party member lost on the journey");
        closing.EndEarly(game);
        return FALSE;
    }
    partytravel::PostCreatureUpdate(pLeader);
    closing.GiveBackTraveller();

    partytravel::FinishLoad();
    const POINT travelPoint = {entryCell.x * CSelectionGroup::CellWidth, entryCell.y * CSelectionGroup::CellHeight};
    if (closing.bHost) {
        partytravel::HostRendezvous(game, TRUE, sName, travelPoint);
        closing.RestoreSessionFlag(game);
    } else {
        partytravel::ClientRendezvous(game, TRUE, sName);
    }
    partytravel::CloseAfterRendezvous();
    if (nTicks > 0 && !SpendTravelTime(game, nTicks))
        return TRUE;
    if (closing.bHost && partytravel::InSession())
        partytravel::SendStragglers(game, sName, travelPoint, partytravel::Stragglers::Unowned);
    return TRUE;
}
