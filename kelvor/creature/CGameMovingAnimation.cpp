/*
 * Moves, draws and ends a drifting animation, and supplies the terrain, drawing and set-up helpers
 * that the visual objects share. Creation makes the animation type and sound first, then fills in
 * the motion values, and registers and places the object last, so a failure at either stage can
 * simply delete it. Each update counts down the life, moves the fixed-point position, derives the
 * pixel position from it and applies the wall rule when the search cell changes. Drawing only
 * reads the resulting position, shown flag and life.
 */
#include "creature/CGameMovingAnimation.h"

#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"

#include <algorithm>
#include <new>

namespace visualobject {

const uint8_t kTerrainTable[16] = {255, 5, 5, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 255, 5, 5};

namespace {

constexpr int32_t kFogCellSize = 32;
constexpr DWORD kDrawFlags = 0x30000;
constexpr int32_t kHeightListMode = 1;

// The comparisons are strict, so rectangles that merely touch do not meet: one ending at x 100 and
// one starting at x 100 give false.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

POINT SearchCell(const POINT& point)
{
    // Cells are wider than they are high, so the axes divide differently: point (40, 30) lies in
    // cell (2, 2).
    return POINT{point.x / kSearchCellWidth, point.y / kSearchCellHeight};
}

uint8_t CellCost(CGameArea* pArea, const POINT& cell)
{
    uint8_t nTerrain = 0;
    return pArea->searchMap.GetCost(cell, kTerrainTable, &nTerrain, 0);
}

void RenderAnimation(CGameObject& object, CGameAnimation& animation, CGameArea* pArea, CDisplayMode* pMode,
                     int32_t nSurface, BOOL bSeeThrough, BOOL bFading)
{
    if (pArea == nullptr || animation.m_animationType == nullptr)
        return;
    const POINT at = object.m_pos;
    // Visibility is tested at the object's ground position, whatever its height, and before any
    // frame geometry is worked out.
    if ((pArea->visibility.GetCell(at.x / kFogCellSize, at.y / kFogCellSize) & CVisibility::ViewerBits) == 0)
        return;
    CVantorix& view = pArea->viewport;
    const RECT rView = view.GetWorldViewRect();
    RECT rFrame = {0, 0, 0, 0};
    POINT ptCentre = {0, 0};
    animation.GetCurrentFrameBounds(rFrame, ptCentre, object.m_height);
    // The foot point carries only the area's height offset; the object's own height is passed
    // separately to the rectangle and drawing calls.
    const POINT ptFoot = {at.x, at.y + pArea->GetHeightOffset(at, kHeightListMode)};
    RECT rScreen = {0, 0, 0, 0};
    animation.CalculateFrameRect(rScreen, ptFoot, ptCentre, object.m_height, rFrame.right - rFrame.left,
                                 rFrame.bottom - rFrame.top);
    if (!Meets(rScreen, rView))
        return;
    const COLORREF light = pArea->GetLightColor(POINT{ptFoot.x, ptFoot.y + object.m_height}, object.m_listType);
    animation.Render(&view, pMode, nSurface, rFrame, ptFoot, ptCentre, kDrawFlags, light, rScreen,
                     static_cast<uint8_t>(bSeeThrough), bFading, object.m_height, 0);
}

// Every visual object plays its sounds on this channel.
constexpr int32_t kSoundChannel = 15;

BOOL SetUpAnimation(CGameAnimation& animation, CSoundObject& sound, uint16_t nAnimationId, const uint8_t* pColors,
                    const CResourceName& soundName, CGameArea* pArea)
{
    // The type comes first because it is the step that can fail; the sound is still untouched when
    // FALSE is returned.
    animation.m_animationType = CGameAnimationType::Create(nAnimationId, pColors, 0, nullptr);
    if (animation.m_animationType == nullptr)
        return FALSE;
    sound.SetResRef(soundName);
    sound.SetChannel(kSoundChannel, pArea);
    return TRUE;
}

BOOL RegisterAndPlace(CGameObject& object, CGameArea* pArea, const POINT& point, int32_t nHeight)
{
    int32_t nId = -1;
    // Registration precedes placement, so a refused object has not entered the area and its
    // creator can delete it directly.
    if (g_pObjectRegistry->Add(&nId, &object, INFINITE) != CGameObjectRegistry::kDone)
        return FALSE;
    object.m_id = nId;
    object.AddToArea(pArea, point, nHeight, CGameObject::LIST_SORTED);
    return TRUE;
}

} // namespace visualobject

namespace {

constexpr int32_t kFixedShift = 10;
constexpr int32_t kSoundChance = 200;   // one tick in this many plays the sound

} // namespace

CGameMovingAnimation* CGameMovingAnimation::Create(uint16_t nAnimationId, const uint8_t* pColors,
                                                   const CResourceName& sound, CGameArea* pArea, int32_t nX,
                                                   int32_t nY, int32_t nHeight, int32_t nVelocityX,
                                                   int32_t nVelocityY, int16_t nLife, uint8_t nFadeThreshold,
                                                   uint8_t nWallRule)
{
    DK_ASSERT(pArea != nullptr && pColors != nullptr);
    if (pArea == nullptr || pColors == nullptr || g_pObjectRegistry == nullptr)
        return nullptr;
    auto* pObject = new (std::nothrow) CGameMovingAnimation;
    if (pObject == nullptr)
        return nullptr;
    if (!visualobject::SetUpAnimation(pObject->m_animation, pObject->m_sound, nAnimationId, pColors, sound, pArea)) {
        delete pObject;
        return nullptr;
    }
    pObject->m_fixedX = nX;
    pObject->m_fixedY = nY;
    pObject->m_velocityX = nVelocityX;
    pObject->m_velocityY = nVelocityY;
    pObject->m_life = nLife;
    pObject->m_fadeThreshold = nFadeThreshold;
    pObject->m_wallRule = nWallRule;
    // The shift drops the fraction for the pixel position only: 2560 gives pixel 2, while m_fixedX
    // keeps the remaining 512.
    if (!visualobject::RegisterAndPlace(*pObject, pArea, POINT{nX >> kFixedShift, nY >> kFixedShift}, nHeight)) {
        delete pObject;
        return nullptr;
    }
    return pObject;
}

void CGameMovingAnimation::Update()
{
    if (m_life != 0) {
        // The count drops before the move, so a life of 1 ends on the first update without moving,
        // and a life of 3 allows two moves.
        if (--m_life == 0) {
            // The call may delete this object, so no member may be touched after it; the same
            // holds for the other removals in this method.
            RemoveFromArea();
            return;
        }
    } else if (m_animation.IsSequenceEnd()) {
        RemoveFromArea();
        return;
    }
    CGameArea* pArea = m_pArea;
    if (pArea == nullptr)
        return;

    const POINT oldCell = visualobject::SearchCell(m_pos);
    m_fixedX += m_velocityX;
    m_fixedY += m_velocityY;
    m_pos = {m_fixedX >> kFixedShift, m_fixedY >> kFixedShift};
    const POINT newCell = visualobject::SearchCell(m_pos);
    // Terrain is looked up only on entering another cell, so movement inside one cell never
    // triggers the wall rule.
    if (newCell.x != oldCell.x || newCell.y != oldCell.y) {
        if (visualobject::CellCost(pArea, newCell) != visualobject::kImpassable) {
            m_shown = TRUE;
        } else if (m_wallRule == WALL_END) {
            RemoveFromArea();
            return;
        } else if (m_wallRule != WALL_BOUNCE) {
            m_shown = FALSE;
        } else {
            if (newCell.x != oldCell.x) {
                // Taking off twice the velocity undoes this tick's step and makes one the other
                // way. From 16000 at speed 500, x reaches 16500 (pixel 16, a new cell), then
                // becomes 15500 with speed -500. Only an axis whose cell changed is reversed.
                m_fixedX -= 2 * m_velocityX;
                m_velocityX = -m_velocityX;
            }
            if (newCell.y != oldCell.y) {
                m_fixedY -= 2 * m_velocityY;
                m_velocityY = -m_velocityY;
            }
            m_pos = {m_fixedX >> kFixedShift, m_fixedY >> kFixedShift};
        }
    }
    // A hidden object still gets here, so its frames advance and its sound may play while it is
    // inside a wall.
    m_animation.NextFrame();
    if (GetRandomInRange(kSoundChance, 0) == 0 && !m_sound.IsPlaying())
        m_sound.PlayAt(m_pos.x, m_pos.y, m_height, FALSE);
}

void CGameMovingAnimation::RemoveFromArea()
{
    // The base class must take the object out of the area while it still exists; deletion follows
    // only when unregistering succeeds.
    CGameObject::RemoveFromArea();
    if (g_pObjectRegistry == nullptr || !UnregisterWhenReleased(*g_pObjectRegistry, m_id))
        return;
    delete this;
}

void CGameMovingAnimation::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface)
{
    DK_ASSERT(pMode != nullptr);
    if (!m_shown || pMode == nullptr)
        return;
    // With a threshold of 10, lives 9 to 1 draw fading. A life of 0 is also below any nonzero
    // threshold, so an animation bound to its sequence then fades throughout.
    visualobject::RenderAnimation(*this, m_animation, pArea, pMode, nSurface, FALSE, m_life < m_fadeThreshold);
}
