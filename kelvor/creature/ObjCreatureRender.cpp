// Drawing the creature into the area view: whether it is seen at all, its
// light, tint and translucency, its attached visuals behind and in front of
// it, the blur trail, its mirror images and its hit overlay.
//
// Runs on the main thread inside the area's render; it only reads game state,
// except for the animation type's drawing flag, which it holds at 1 while it
// uses the type.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kStateDead = 0x800;
// A creature of a higher allegiance is no ally: invisible, it is not drawn.
constexpr uint8_t kLastAllyAllegiance = 30;
// Below this countdown a creature seen only lately is drawn dimmed.
constexpr int16_t kDimmedCountdown = 8;
constexpr int32_t kFogCellSize = 32;
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
// A mirror image may stand on this terrain although the creature may not.
constexpr uint8_t kMirrorTerrain = 14;
constexpr int32_t kMirrorSpacing = 48;
constexpr int32_t kBlurCopies = 4;

// Render flags of the animation: apply the light colour, apply the display
// tint; the area view's type flag that asks for the display tint.
constexpr DWORD kFlagLit = 0x20000;
constexpr DWORD kFlagDisplayTint = 0x10000;
constexpr uint16_t kAreaDisplayTint = 0x400;
constexpr COLORREF kInfravisionGlow = 0x6464FF;
constexpr COLORREF kWhite = 0xFFFFFF;

constexpr uint8_t kBlurTranslucency = 180;
// The invisible ally's translucency pulses over 80 ticks between 102 and 204.
constexpr uint32_t kPulsePeriod = 80;
constexpr int32_t kPulseHalf = 40;

// Takes the holder's animation type for one draw and holds its drawing flag
// at 1 for as long as the render uses it, on every way out. The type is read
// and its flag raised under the holder's swap lock: a type that the tick
// thread swaps out is then either flagged by this draw before the swap (and
// kept until the flag drops) or never reached by it. The render uses the
// type it took, never the holder's pointer again.
class CDrawingMark {
public:
    explicit CDrawingMark(CGameAnimation& holder)
    {
        CSingleLock lock(&holder.m_swapLock, TRUE);
        m_pType = holder.m_animationType;
        if (m_pType != nullptr)
            m_pType->m_drawingFlag.store(1);
    }
    ~CDrawingMark()
    {
        if (m_pType != nullptr)
            m_pType->m_drawingFlag.store(0);
    }
    CDrawingMark(const CDrawingMark&) = delete;
    CDrawingMark& operator=(const CDrawingMark&) = delete;

    CGameAnimationType* Type() const { return m_pType; }

private:
    CGameAnimationType* m_pType = nullptr;
};

bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

POINT ClampIntoArea(POINT pt, const CVantorix& view)
{
    return POINT{std::clamp<LONG>(pt.x, 0, std::max(0, view.worldWidth - 1)),
                 std::clamp<LONG>(pt.y, 0, std::max(0, view.worldHeight - 1))};
}

uint8_t InvisibleAllyTranslucency()
{
    const uint32_t nTick = g_pDravek != nullptr ? static_cast<uint32_t>(g_pDravek->m_tickCount.load()) : 0;
    const int32_t t = static_cast<int32_t>(nTick % kPulsePeriod) - kPulseHalf;
    return static_cast<uint8_t>((std::abs(t) + kPulseHalf) * 255 / 100);
}

// What every draw of the creature's animation shares.
struct CCreatureDraw {
    CVantorix* pView;
    CDisplayMode* pMode;
    int32_t nSurface;
    RECT rFrame;
    POINT ptCentre;
    DWORD dwFlags;
    COLORREF light;
    RECT rClip;
    BOOL bDither;
    BOOL bDimmed;
};

// A dead creature's visuals sit at the bottom centre of its placement; a
// living one's at its position plus each visual's own offset. The pass
// behind the creature (layer 1) draws only the back layer of two-layer
// visuals; the pass in front (layer 0) draws every visual.
void RenderAttachedVisuals(CGameSprite& creature, CGameAnimationType& type, CGameArea* pArea, CDisplayMode* pMode,
                           int32_t nSurface, const POINT& ptPos, const RECT& rFrame, const POINT& ptCentre,
                           int32_t nLayer)
{
    const bool bDead = (creature.m_derivedStats.m_stateFlags & kStateDead) != 0;
    for (int32_t i = 0; i < creature.m_attachedEffectCount; ++i) {
        auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(creature.m_attachedEffects[i]);
        if (pOffset == nullptr || pOffset->m_visible == 0 || (nLayer == 1 && pOffset->twoLayers == 0))
            continue;
        POINT ptVisual = ptPos;
        if (bDead) {
            RECT rScreen = {0, 0, 0, 0};
            type.CalculateFrameRect(rScreen, ptPos, ptCentre, creature.m_height, rFrame.right - rFrame.left,
                                    rFrame.bottom - rFrame.top);
            ptVisual = POINT{(rScreen.left + rScreen.right) / 2, rScreen.bottom};
        } else {
            ptVisual.x += pOffset->offsetX;
            ptVisual.y += pOffset->offsetY;
        }
        pOffset->m_pos = ptVisual;
        pOffset->m_height = creature.m_height;
        pOffset->RenderAttached(pArea, pMode, nSurface, nLayer);
    }
}

} // namespace

void CGameSprite::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface)
{
    if (!m_renderActive)
        return;
    DK_ASSERT(pMode != nullptr);
    if (!m_scheduleActive || pMode == nullptr)
        return;
    const CDrawingMark mark(m_animation);
    if (mark.Type() == nullptr)
        return;
    CGameAnimationType& type = *mark.Type();
    if (type.IsRebuilding())
        return;

    CVtxGame* pGame = Game();
    const bool bVisibilityRule = pGame != nullptr && pGame->m_displaySwitch == 1;
    const bool bDead = (m_derivedStats.m_stateFlags & kStateDead) != 0;
    if (!m_alwaysVisible && bVisibilityRule && !bDead && m_visibleCountdown <= 0)
        return;
    if (pArea == nullptr || GetArea() != pArea)
        return;
    if (m_typeAI.m_allegiance > kLastAllyAllegiance && m_invisible)
        return;

    CVantorix& view = pArea->viewport;
    const POINT ptAt = ClampIntoArea(m_pos, view);
    BOOL bDimmed = FALSE;
    if (bVisibilityRule) {
        const uint8_t nFog = pArea->visibility.GetCell(ptAt.x / kFogCellSize, ptAt.y / kFogCellSize);
        if (!(nFog & CVisibility::ExploredBit))
            return;
        bDimmed = m_visibleCountdown < kDimmedCountdown || (nFog & CVisibility::ViewerBits) == 0;
    }

    CCreatureDraw draw{};
    draw.pView = &view;
    draw.pMode = pMode;
    draw.nSurface = nSurface;
    draw.bDimmed = bDimmed;
    draw.rClip = view.GetWorldViewRect();
    type.GetCurrentFrameBounds(draw.rFrame, draw.ptCentre, m_height);
    const POINT ptPos = {ptAt.x, ptAt.y + pArea->GetHeightOffset(ptAt, m_listType)};
    draw.bDither = pArea->hoverObjectId == m_id || (pGame != nullptr && pGame->m_options.m_alwaysDither != 0);

    // The light: none when unlit; the view's tint while one is set; else the
    // area's light, which an alive creature glowing in infravision in a dark
    // spot replaces by the glow while the area counts creatures in darkness.
    const bool bDisplayTint = (view.areaTypeFlags & kAreaDisplayTint) != 0;
    draw.dwFlags = kFlagLit;
    draw.light = 0;
    if (!m_lit) {
        draw.dwFlags = 0;
    } else if (view.lightingOverride != CVantorix::NoLight) {
        draw.light = view.lightingOverride;
        if (bDisplayTint)
            draw.dwFlags |= kFlagDisplayTint;
    } else {
        draw.light = pArea->GetLightColor(POINT{ptAt.x, ptPos.y + m_height}, 0);
        const COLORREF tint = bDisplayTint ? pMode->m_tintColor : kWhite;
        if (pArea->darkCreatureCount != 0 && type.UsesAreaTint() && !bDead && IsDarkLight(draw.light, tint))
            draw.light = kInfravisionGlow;
        else if (bDisplayTint)
            draw.dwFlags |= kFlagDisplayTint;
    }

    uint8_t nTranslucency = m_blurred ? kBlurTranslucency : 0;
    if (m_invisible)
        nTranslucency = InvisibleAllyTranslucency();
    nTranslucency = std::max(nTranslucency, m_derivedStats.m_translucency);

    // Draws the animation at a point when its placement meets the view.
    auto drawAt = [&](POINT ptDraw, uint8_t nLevel) {
        RECT rScreen = {0, 0, 0, 0};
        type.CalculateFrameRect(rScreen, ptDraw, draw.ptCentre, m_height, draw.rFrame.right - draw.rFrame.left,
                                draw.rFrame.bottom - draw.rFrame.top);
        if (!Meets(rScreen, draw.rClip))
            return false;
        type.Render(draw.pView, draw.pMode, draw.nSurface, draw.rFrame, ptDraw, draw.ptCentre, draw.dwFlags, draw.light,
                    rScreen, static_cast<uint8_t>(draw.bDither), draw.bDimmed, m_height, nLevel);
        return true;
    };

    RenderAttachedVisuals(*this, type, pArea, pMode, nSurface, ptPos, draw.rFrame, draw.ptCentre, 1);

    if (m_blurred && (m_pos.x != m_motionAnchor.x || m_pos.y != m_motionAnchor.y)) {
        const POINT step = {(m_pos.x - m_motionAnchor.x) >> 1, (m_pos.y - m_motionAnchor.y) >> 1};
        POINT ptDraw = ptPos;
        for (int32_t i = 0; i < kBlurCopies; ++i) {
            drawAt(ptDraw, nTranslucency);
            ptDraw.x -= step.x;
            ptDraw.y -= step.y;
        }
    } else {
        drawAt(ptPos, nTranslucency);
    }

    RenderHitOverlay(pMode, nSurface);
    RenderAttachedVisuals(*this, type, pArea, pMode, nSurface, ptPos, draw.rFrame, draw.ptCentre, 0);

    // Mirror images stand 48 pixels apart around the creature, on open
    // ground that has been explored.
    const int32_t nImages = m_mirrorImageCount;
    if (nImages > 0) {
        int32_t x = ptAt.x - ((nImages / 2) + 1) * kMirrorSpacing;
        for (int32_t i = 0; i <= nImages; ++i) {
            x += kMirrorSpacing;
            if (x == ptAt.x)
                continue;
            const POINT ptImage = ClampIntoArea(POINT{x, ptPos.y}, view);
            const uint8_t nTerrain =
                pArea->searchMap.GetTerrain(ptImage.x / kSearchCellWidth, ptImage.y / kSearchCellHeight);
            const bool bOpen = m_terrainTable[nTerrain & 0xF] != CSearchBitmap::Impassable || nTerrain == kMirrorTerrain;
            const bool bExplored = (pArea->visibility.GetCell(ptImage.x / kFogCellSize, ptImage.y / kFogCellSize) &
                                    CVisibility::ExploredBit) != 0;
            if (bOpen && bExplored)
                drawAt(ptImage, 0);
        }
    }
}
