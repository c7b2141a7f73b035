// The party member's locator: the arrow at the view's edge that points to a
// member outside the view. How often it shows follows the game option
// "Locator Feedback Level"; at the lower levels only while the member is hit
// (the arrow then blinks) or under the pointer.
//
// Runs on the main thread inside the area's render; it only reads game state
// (the game's locator image takes the direction and tint of each draw).
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"

namespace {

constexpr COLORREF kArrowTint = 0xF6FF00;
// Draw flag of a cell image: tinted by its image state's tint colour.
constexpr DWORD kFlagTinted = 0x20000;
// A hit member's arrow is shown in the second half of each 20 ticks.
constexpr uint32_t kBlinkPeriod = 20;
constexpr uint32_t kBlinkShown = 10;

bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The arrow's sequence for a creature left, right, above or below the view:
// 0 right, then counter-clockwise in steps of 45 degrees; -1 for none.
int16_t ArrowSequence(bool bLeft, bool bRight, bool bAbove, bool bBelow)
{
    if (bRight)
        return bAbove ? 1 : bBelow ? 7 : 0;
    if (bLeft)
        return bAbove ? 3 : bBelow ? 5 : 4;
    if (bAbove)
        return 2;
    if (bBelow)
        return 6;
    return -1;
}

} // namespace

BOOL CGameSprite::RenderLocator(CGameArea* pArea, CDisplayMode* /*pMode*/, int32_t nSurface)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pArea == nullptr || pGame->GetCharacterIndex(m_id) == -1)
        return FALSE;

    const uint32_t nTick = g_pDravek != nullptr ? static_cast<uint32_t>(g_pDravek->m_tickCount.load()) : 0;
    const bool bFlashing = m_hitFlagged && m_hitPulseTicks != 0 && nTick % kBlinkPeriod >= kBlinkShown;
    switch (pGame->m_options.m_locatorFeedbackLevel) {
    case 4:
    case 5: break;
    case 3:
        if (!bFlashing && pArea->hoverObjectId != m_id)
            return FALSE;
        break;
    case 2:
        if (!bFlashing)
            return FALSE;
        break;
    default: return FALSE;
    }

    if (!m_scheduleActive || !m_aiActive || !m_renderActive)
        return FALSE;
    if ((m_derivedStats.m_stateFlags & CComputedStats::STATE_DEAD) != 0 || GetArea() != pArea)
        return FALSE;
    CGameAnimationType* pType = m_animation.m_animationType;
    if (pType == nullptr)
        return FALSE;

    // The view in area coordinates, and the creature's rectangle around its
    // foot point: any overlap means it is on screen.
    CVantorix& view = pArea->viewport;
    const RECT& rScreen = view.viewRect;
    int32_t nViewX = 0;
    int32_t nViewY = 0;
    view.GetViewPosition(nViewX, nViewY);
    const RECT rView = {nViewX, nViewY, nViewX + (rScreen.right - rScreen.left),
                        nViewY + (rScreen.bottom - rScreen.top)};
    const POINT ptFoot = {m_pos.x, m_pos.y + pArea->GetHeightOffset(m_pos, m_listType)};
    RECT rFrame = {0, 0, 0, 0};
    POINT ptCentre = {0, 0};
    m_animation.GetCurrentFrameBounds(rFrame, ptCentre, m_height);
    RECT rCreature = {0, 0, 0, 0};
    m_animation.CalculateFrameRect(rCreature, ptFoot, ptCentre, m_height, rFrame.right - rFrame.left,
                                   rFrame.bottom - rFrame.top);
    if (Meets(rCreature, rView))
        return FALSE;

    const bool bLeft = ptFoot.x < rView.left;
    const bool bRight = ptFoot.x > rView.right;
    const bool bAbove = ptFoot.y + m_height < rView.top;
    const bool bBelow = ptFoot.y > rView.bottom;
    const int16_t nSequence = ArrowSequence(bLeft, bRight, bAbove, bBelow);
    if (nSequence == -1)
        return FALSE;
    POINT ptArrow = {0, 0};
    switch (nSequence) {
    case 0: ptArrow = {rScreen.right, ptFoot.y - nViewY + rScreen.top}; break;
    case 1: ptArrow = {rScreen.right, rScreen.top}; break;
    case 2: ptArrow = {m_pos.x - nViewX + rScreen.left, rScreen.top}; break;
    case 3: ptArrow = {rScreen.left, rScreen.top}; break;
    case 4: ptArrow = {rScreen.left, ptFoot.y - nViewY + rScreen.top}; break;
    case 5: ptArrow = {rScreen.left, rScreen.bottom}; break;
    case 6: ptArrow = {m_pos.x - nViewX + rScreen.left, rScreen.bottom}; break;
    default: ptArrow = {rScreen.right, rScreen.bottom}; break;
    }

    CCellImage& arrow = pGame->m_worldMapPointerImage;
    arrow.SetSequence(static_cast<uint16_t>(nSequence));
    arrow.SetFrame(0);
    arrow.m_imageState.SetTintColor(m_hitFlagged && m_hitPulseTicks > 0 ? m_hitPulseColor : kArrowTint);
    arrow.RenderToSurface(nSurface, ptArrow.x, ptArrow.y, rScreen, nullptr, 0, kFlagTinted, -1);
    return TRUE;
}
