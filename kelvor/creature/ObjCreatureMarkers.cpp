// What the creature shows besides its body: the colour of its ring, the
// ground markers under it and at its target, its framed party portrait and
// its dot on the area map. All take their colour from GetMarkerColor.
//
// Runs on the main thread inside the area's render, the portrait panel's
// draw and the area map's draw; it only reads game state (the markers draw
// themselves, and a pressed portrait is tinted grey for its draw).
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "screen/CGameScreen.h"
#include "gamescreens/VtxScreenMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kLightViolet = 0xFFB7BE;
constexpr COLORREF kViolet = 0xC66473;
constexpr COLORREF kBrightGreen = 0x00FA00;
constexpr COLORREF kDarkGreen = 0x008000;
constexpr COLORREF kRed = 0x2000FF;
constexpr COLORREF kCyan = 0xFFFF40;
constexpr COLORREF kBlack = 0;
constexpr COLORREF kPressedTint = 0xA0A0A0;

constexpr uint8_t kLastAllyAllegiance = 30;
constexpr int32_t kFogCellSize = 32;
// Half-width and half-height of the ring at the target point.
constexpr int32_t kTargetHalfWidth = 12;
constexpr int32_t kTargetHalfHeight = 9;
constexpr int32_t kUnusedMarkerValue = 128;

// Draw flag of a cell image: tinted by its image state's tint colour.
constexpr DWORD kFlagTinted = 0x20000;
// The portrait's size inside its frame.
constexpr int32_t kPortraitWidth = 64;
constexpr int32_t kPortraitHeight = 50;

int16_t PartyIndex(CVtxGame* pGame, int32_t nId)
{
    return pGame != nullptr ? pGame->GetCharacterIndex(nId) : -1;
}

bool IsPlayerSide(uint8_t nAllegiance)
{
    switch (nAllegiance) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 30: return true;
    default: return false;
    }
}

// The GUI feedback level of the markers: the option (1..5, anything else
// read as 5), then 5 while the world screen asks for every marker, then 1
// while the game's feedback-off flag is set; the later rule wins.
int32_t MarkerFeedbackLevel(CVtxGame* pGame)
{
    int32_t nLevel = pGame != nullptr ? pGame->m_options.m_guiFeedbackLevel : 5;
    if (nLevel < 1 || nLevel > 5)
        nLevel = 5;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr && pWorld->m_feedbackFlag != 0)
        nLevel = 5;
    if (pGame != nullptr && pGame->m_feedbackOff != 0)
        nLevel = 1;
    return nLevel;
}

// The line from (x1, y1) to (x2, y2) on surface 0.
void FrameLine(CDisplayMode& mode, const RECT& rClip, LONG x1, LONG y1, LONG x2, LONG y2, COLORREF colour)
{
    mode.DrawLine(CLineRecord{x1, y1, x2, y2, 0, rClip, colour});
}

void FrameRect(CDisplayMode& mode, const RECT& rClip, const RECT& r, COLORREF colour)
{
    FrameLine(mode, rClip, r.left, r.top, r.right, r.top, colour);
    FrameLine(mode, rClip, r.left, r.bottom, r.right, r.bottom, colour);
    FrameLine(mode, rClip, r.left, r.top, r.left, r.bottom, colour);
    FrameLine(mode, rClip, r.right, r.top, r.right, r.bottom, colour);
}

// The current game screen's own video mode, else the frame's display mode.
CDisplayMode* ScreenOrDisplayMode()
{
    if (CGameScreen* pScreen = CurrentGameScreen(); pScreen != nullptr && pScreen->m_videoMode != nullptr)
        return pScreen->m_videoMode;
    return CurrentDisplayMode();
}

} // namespace

// Allies by control state and whether they lead, enemies red, neutrals cyan;
// then the pulse of the screen's second member (index -1, the default, makes
// every creature outside the party pulse).
COLORREF CGameSprite::GetMarkerColor()
{
    CVtxGame* pGame = Game();
    CGameScreen* pScreen = CurrentGameScreen();
    const int16_t nIndex = PartyIndex(pGame, m_id);
    const bool bLeads = nIndex != -1 && pScreen != nullptr && pScreen->GetSelectedMember() == nIndex;
    const uint8_t nAllegiance = m_typeAI.m_allegiance;

    COLORREF colour = kBlack;
    if (IsPlayerSide(nAllegiance)) {
        if (m_outOfControl)
            colour = kYellow;
        else if (m_controlLockCount != 0)
            colour = bLeads ? kLightViolet : kViolet;
        else
            colour = bLeads ? kBrightGreen : kDarkGreen;
    } else if (nAllegiance == 255 || nAllegiance == 254) {
        colour = kRed;
    } else if (nAllegiance == 128) {
        colour = kCyan;
    } else {
        DK_ASSERT(!"a marker colour for an unknown allegiance");
    }

    const int32_t nSecond = pScreen != nullptr ? pScreen->GetSecondMember() : -1;
    if (nIndex == nSecond) {
        const auto nTick = g_pDravek != nullptr ? static_cast<uint32_t>(g_pDravek->m_tickCount.load()) : 0u;
        colour = CTargetMarker::PulseColor(colour, nTick % 20);
    }
    return colour;
}

void CGameSprite::RenderMarkers(CDisplayMode* pMode, int32_t nSurface)
{
    CGameArea* pArea = GetArea();
    if (pArea == nullptr)
        return;
    CVantorix& view = pArea->viewport;
    const POINT ptAt = {std::clamp<LONG>(m_pos.x, 0, std::max(0, view.worldWidth - 1)),
                        std::clamp<LONG>(m_pos.y, 0, std::max(0, view.worldHeight - 1))};
    if (!(pArea->visibility.GetCell(ptAt.x / kFogCellSize, ptAt.y / kFogCellSize) & CVisibility::ExploredBit))
        return;
    if (m_typeAI.m_allegiance > kLastAllyAllegiance && m_invisible)
        return;
    if (!m_scheduleActive)
        return;

    CVtxGame* pGame = Game();
    const int32_t nLevel = MarkerFeedbackLevel(pGame);

    int32_t nViewX = 0;
    int32_t nViewY = 0;
    view.GetViewPosition(nViewX, nViewY);
    // During a dialogue the creature at the view centre shows its ring.
    bool bNearCentre = false;
    if (pGame != nullptr &&
        (pGame->m_gameMode == CVtxGame::kGameModeDialog || pGame->m_gameMode == CVtxGame::kGameModeDialogLocked)) {
        const int32_t nCentreX = nViewX + (view.viewRect.right - view.viewRect.left) / 2;
        const int32_t nCentreY = nViewY + (view.viewRect.bottom - view.viewRect.top) / 2;
        bNearCentre = std::abs(m_pos.x - nCentreX) < 16 && std::abs(m_pos.y - nCentreY) < 12;
    }
    const bool bHot = pArea->hoverObjectId == m_id || pArea->hoverTargetId == m_id;
    const bool bTalking = m_talkTicks > 0;
    const bool bFirstOrder = m_marker.m_firstShowCountdown.load() > 0;
    const bool bSecondOrder = m_marker.m_secondShowCountdown.load() > 0;
    const bool bControllable = IsControllable(0) != FALSE;

    auto drawOwn = [&]() { m_marker.Render(pMode, nSurface, this); };
    auto drawTarget = [&]() {
        if (bControllable && m_target.m_point.x != -1)
            m_targetMarker.RenderAt(pMode, nSurface, POINT{nViewX, nViewY}, m_target.m_point, kTargetHalfWidth,
                                    kTargetHalfHeight, kUnusedMarkerValue);
    };

    switch (nLevel) {
    case 1:
        if (bTalking || bNearCentre || bHot || bSecondOrder)
            drawOwn();
        if (bHot || bFirstOrder || m_formationPending)
            drawTarget();
        break;
    case 2:
        if (m_selected || bHot || bFirstOrder) {
            drawOwn();
            drawTarget();
        } else if (bTalking) {
            drawOwn();
        }
        break;
    case 3:
    case 4: {
        uint8_t nMode;
        {
            std::lock_guard<std::mutex> hold(m_marker.m_lock);
            nMode = m_marker.m_mode;
        }
        const bool bShown = nLevel == 3 ? (bControllable || bHot || bFirstOrder)
                                        : (bControllable || nMode == CTargetMarker::MODE_PULSING_ELLIPSE || bHot);
        if (bShown) {
            drawOwn();
            if (m_selected || bHot)
                drawTarget();
        } else if (bTalking) {
            drawOwn();
        }
        break;
    }
    case 5:
        drawOwn();
        if (m_selected || bHot)
            drawTarget();
        break;
    default: DK_ASSERT(!"an unknown GUI feedback level"); break;
    }
}

// The portrait at p + (3, 3) (pressed: p + (5, 5), tinted grey) inside a
// frame in the marker's colour, with a yellow inner frame when highlighted.
void CGameSprite::RenderPortraitFrame(const POINT& point, BOOL bPressed, BOOL bHighlighted, BOOL bDialogue)
{
    CDisplayMode* pMode = ScreenOrDisplayMode();
    if (pMode == nullptr)
        return;
    CVtxGame* pGame = Game();
    COLORREF colour = kBlack;
    if (bDialogue) {
        CGameArea* pArea = GetArea();
        if ((pArea != nullptr && pArea->hoverObjectId == m_id) || m_talkTicks > 0)
            colour = m_marker.m_color.load();
        else if (m_selected)
            colour = kBrightGreen;
    } else {
        CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
        CGameScreen* pScreen = CurrentGameScreen();
        const int16_t nIndex = PartyIndex(pGame, m_id);
        if (pCurrent != nullptr && g_pKelvorDravek != nullptr && pCurrent == g_pKelvorDravek->m_pScreenMap)
            colour = GetMarkerColor();
        else if (nIndex != -1 && pScreen != nullptr && pScreen->GetSelectedMember() == nIndex)
            colour = kBrightGreen;
    }

    const int32_t nInset = bPressed ? 5 : 3;
    const POINT ptImage = {point.x + nInset, point.y + nInset};
    DWORD nWidth = 0;
    DWORD nHeight = 0;
    pMode->GetScreenSize(nWidth, nHeight);
    const RECT rClip = {0, 0, static_cast<LONG>(nWidth), static_cast<LONG>(nHeight)};
    DWORD dwFlags = 0;
    if (bPressed) {
        m_portraitImage.m_imageState.SetTintColor(kPressedTint);
        dwFlags = kFlagTinted;
    }
    m_portraitImage.RenderToSurface(0, ptImage.x, ptImage.y, rClip, nullptr, 0, dwFlags, -1);

    RECT rFrame = {ptImage.x - 1, ptImage.y - 1, ptImage.x + kPortraitWidth, ptImage.y + kPortraitHeight};
    FrameRect(*pMode, rClip, rFrame, colour);
    if (bHighlighted) {
        InflateRect(&rFrame, -2, -2);
        FrameRect(*pMode, rClip, rFrame, kYellow);
    }
}

// A 3 x 2 dot at three thirty-seconds of the area point, on locked surface
// memory whose origin the point and the clip rectangle are measured from.
void CGameSprite::RenderMapDot(const DDSURFACEDESC& desc, const RECT& rClip, const POINT& ptArea)
{
    CDisplayMode* pMode = ScreenOrDisplayMode();
    if (pMode == nullptr || desc.lpSurface == nullptr)
        return;
    const int32_t x = ptArea.x * 3 / 32;
    const int32_t y = ptArea.y * 3 / 32;
    const DWORD nPixel = pMode->RGBToPixel(GetMarkerColor());
    const int32_t nBytes = pMode->GetBitDepth() / 8;
    auto* pMemory = static_cast<uint8_t*>(desc.lpSurface);
    for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 3; ++dx) {
            const int32_t px = x + dx;
            const int32_t py = y + dy;
            if (px < rClip.left || px >= rClip.right || py < rClip.top || py >= rClip.bottom)
                continue;
            std::memcpy(pMemory + py * desc.lPitch + px * nBytes, &nPixel, static_cast<size_t>(nBytes));
        }
}
