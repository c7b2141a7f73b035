// The ripple wave: an explosion ring whose fronts leave ripples on the
// ground instead of puffs. Updated on the game tick; the ripples draw inside
// the area's draw.
#include "projectile/NewSpellEffects.h"

#include <algorithm>
#include <new>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"

namespace ripplewave {

// Offsets, velocities and ripple positions are fixed point with this many fraction bits. Shifting
// right by it gives whole world units, shifting left converts a world point back.
constexpr int32_t kFixedShift = CProjectile::FIXED_SHIFT;
// Side, in world units, of the squares of the spacing grid, which keeps ripples of one wave apart.
// It is separate from the search-map cells used for walls.
constexpr int32_t kGridCellSize = 16;

// The search-map cell under a front, its y squashed to 3/4.
POINT GroundCellOf(const CGameExplosionRing::CWavePoint& front, const POINT& centre)
{
    // The 3/4 is taken while the offset is still fixed point, so the fraction counts until the
    // final shift. A front 40 right of and 40 below a centre at (100, 100) is looked up at (140,
    // 130).
    return visualobject::SearchCell(POINT{centre.x + (front.offsetX >> kFixedShift),
                                          centre.y + ((front.offsetY * 3 / 4) >> kFixedShift)});
}

// Edges that only touch do not meet: a rectangle ending at x = 10 and one starting at x = 10 give
// false.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace ripplewave

// Returns a wave that is registered and placed in the area, or null with nothing left behind. Once
// placed it ends itself through Update, so the caller must not delete it.
CSpellVisualRippleWave* CSpellVisualRippleWave::Create(uint8_t kind, const uint8_t* colours, CGameArea* area,
                                                       const POINT& point, int16_t radius, uint8_t speed,
                                                       uint8_t bounceMode)
{
    DK_ASSERT(kind <= LAST_KIND);
    DK_ASSERT(area != nullptr && colours != nullptr && radius >= 1 && speed >= 1);
    if (kind > LAST_KIND || area == nullptr || colours == nullptr || radius < 1 || speed < 1 ||
        g_pObjectRegistry == nullptr)
        return nullptr;
    auto* pWave = new (std::nothrow) CSpellVisualRippleWave;
    if (pWave == nullptr)
        return nullptr;
    int32_t nId = -1;
    // The registry is asked only after Build has succeeded. On either failure the wave is in no
    // area yet, so a plain delete is enough.
    if (!pWave->Build(kind, colours, area, point, radius, speed, bounceMode, 0) ||
        g_pObjectRegistry->Add(&nId, pWave, INFINITE) != CGameObjectRegistry::kDone) {
        delete pWave;
        return nullptr;
    }
    // The id is stored before the wave enters the area, so it is already valid when AddToArea
    // runs.
    pWave->m_id = nId;
    pWave->AddToArea(area, point, 0, LIST_SORTED);
    if (pWave->HasTrail())
        pWave->MakeAnimation(pWave->m_trailAnimation, point.x << ripplewave::kFixedShift,
                             point.y << ripplewave::kFixedShift, 0, 0, static_cast<int16_t>(2 * pWave->m_life));
    return pWave;
}

// A front whose grid cell lies outside the grid (a speed large against the
// radius can carry it one cell past the edge) leaves no ripple there and
// keeps waiting, so the wave then ends when its steps run out.
void CSpellVisualRippleWave::Update()
{
    // The wave is gone once it has removed itself: nothing of it may be
    // touched after that.
    if (--m_life == 0) {
        // A wave with m_life 5 therefore moves its fronts in four updates and goes in the fifth.
        RemoveFromArea();
        return;
    }
    if (m_pArea == nullptr)
        return;

    // The grid reaches this many cells to either side of the centre: a half size of 3 gives 7
    // columns and 49 cells.
    const int32_t nx = m_gridHalfSize;
    const int32_t ny = m_gridHalfSize;
    const int32_t nColumns = 2 * nx + 1;
    const int32_t nCells = nColumns * (2 * ny + 1);
    // The counts describe the current step only, so they start from zero in each update.
    std::fill(m_grid.get(), m_grid.get() + nCells, uint8_t{0});
    // Stays true unless some front is still waiting to leave its ripple.
    bool bDone = true;
    for (int32_t i = 0; i < m_wave.Count(); ++i) {
        uint8_t& state = m_wave.states[i];
        if (state == POINT_DEAD)
            continue;
        CWavePoint& front = m_wave.points[i];
        // Taken before the move, so that a bounce can tell which axis crossed into the blocked
        // cell.
        const POINT oldCell = ripplewave::GroundCellOf(front, m_pos);
        front.offsetX += front.velocityX;
        front.offsetY += front.velocityY;
        const POINT newCell = ripplewave::GroundCellOf(front, m_pos);
        if (visualobject::CellCost(m_pArea, newCell) == visualobject::kImpassable) {
            if (m_wallRule == CGameMovingAnimation::WALL_END)
                state = POINT_DEAD;
            // Without a bounce the front stays inside the wall and moves on next update, but it
            // neither occupies a grid cell nor leaves a ripple in this step.
            if (m_wallRule != CGameMovingAnimation::WALL_BOUNCE) {
                if (state == POINT_WAITING)
                    bDone = false;
                continue;
            }
            // Only the axis whose cell changed is turned. Taking off twice the velocity undoes the
            // step and makes one the other way: offset 100 with velocity 10 went to 110 and ends
            // at 90 with velocity -10.
            if (newCell.x != oldCell.x) {
                front.offsetX -= 2 * front.velocityX;
                front.velocityX = -front.velocityX;
            }
            if (newCell.y != oldCell.y) {
                front.offsetY -= 2 * front.velocityY;
                front.velocityY = -front.velocityY;
            }
        }

        // The grid uses the unsquashed offsets. The final shift rounds down, so an offset of 40
        // units falls in cell 2 and one of -40 in cell -3.
        const int32_t nGridX = (front.offsetX / ripplewave::kGridCellSize) >> ripplewave::kFixedShift;
        const int32_t nGridY = (front.offsetY / ripplewave::kGridCellSize) >> ripplewave::kFixedShift;
        if (nGridX < -nx || nGridX > nx || nGridY < -ny || nGridY > ny) {
            if (state == POINT_WAITING)
                bDone = false;
            continue;
        }
        // Row by row from the top left corner: with a half size of 3, cell (-3, -3) is index 0,
        // the centre is 24 and (3, 3) is 48.
        uint8_t& count = m_grid[(nGridY + ny) * nColumns + nGridX + nx];
        const bool bFree = count == 0;
        ++count;
        // The first front counted in a cell may leave its ripple, the others there wait for a
        // later step. Fronts that already made theirs still count, so they hold their cell too.
        // The ripple gets the wave's remaining m_life as its steps, so one made later has fewer.
        if (bFree && state == POINT_WAITING) {
            // A ripple that cannot be made is given up like one that ended.
            CSpellVisualRipple::Create(m_ringAnimation, m_colors, m_pArea,
                                       (m_pos.x << ripplewave::kFixedShift) + front.offsetX,
                                       (m_pos.y << ripplewave::kFixedShift) + front.offsetY * 3 / 4, front.velocityX,
                                       front.velocityY * 3 / 4, m_life, 0, m_wallRule);
            state = POINT_MADE;
        } else if (state == POINT_WAITING) {
            bDone = false;
        }
    }
    if (bDone)
        RemoveFromArea();
}

// Position and velocity are fixed-point world values with the y squash already applied by the
// caller. Returns null, with the ripple deleted, if its animation or its registration fails.
CSpellVisualRipple* CSpellVisualRipple::Create(uint16_t animationId, const uint8_t* colours, CGameArea* area,
                                               int32_t x, int32_t y, int32_t velocityX, int32_t velocityY,
                                               uint8_t steps, uint8_t fadeThreshold, uint8_t bounceMode)
{
    DK_ASSERT(area != nullptr && colours != nullptr);
    if (area == nullptr || colours == nullptr || g_pObjectRegistry == nullptr)
        return nullptr;
    auto* pRipple = new (std::nothrow) CSpellVisualRipple;
    if (pRipple == nullptr)
        return nullptr;
    if (!visualobject::SetUpAnimation(pRipple->m_animation, pRipple->m_sound, animationId, colours, CResourceName(),
                                      area)) {
        delete pRipple;
        return nullptr;
    }
    pRipple->m_fixedX = x;
    pRipple->m_fixedY = y;
    pRipple->m_velocityX = velocityX;
    pRipple->m_velocityY = velocityY;
    pRipple->m_life = steps;
    pRipple->m_fadeThreshold = fadeThreshold;
    pRipple->m_wallRule = bounceMode;
    // Borrowed from the area, not owned; Render draws through it.
    pRipple->m_pViewport = &area->viewport;
    pRipple->m_cell.SetResource(CResourceName("RIPPLE"));
    pRipple->m_cell.SetSequence(0);
    pRipple->m_cell.SetFrame(0);
    // Placement takes whole world units, while m_fixedX and m_fixedY keep the fraction.
    if (!visualobject::RegisterAndPlace(*pRipple, area,
                                        POINT{x >> ripplewave::kFixedShift, y >> ripplewave::kFixedShift}, 0)) {
        delete pRipple;
        return nullptr;
    }
    return pRipple;
}

// The ripple's own frame never advances: it always shows frame 0 of
// sequence 0, as a glow at least its glow size.
void CSpellVisualRipple::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(mode != nullptr);
    if (mode == nullptr || area == nullptr || m_pViewport == nullptr)
        return;
    CVantorix& view = *m_pViewport;
    const RECT clip = view.GetWorldViewRect();
    SIZE size = {0, 0};
    POINT reference = {0, 0};
    m_cell.GetFrameSize(size, FALSE);
    m_cell.GetFrameCenter(reference, FALSE);
    // Sized to the larger of cell frame and glow on each axis: a 20 x 30 frame with a glow of 32 x
    // 24 gives 32 x 30.
    const RECT frame = {0, 0, std::max<LONG>(size.cx, m_glowHalfWidth), std::max<LONG>(size.cy, m_glowHalfHeight)};
    const POINT at = {m_pos.x, m_pos.y + area->GetHeightOffset(m_pos, m_listType)};
    const RECT drawn = {at.x - reference.x, at.y - reference.y + m_height, at.x - reference.x + frame.right,
                        at.y - reference.y + m_height + frame.bottom};
    // A ripple outside the view returns here, before any drawing call.
    if (!ripplewave::Meets(drawn, clip))
        return;
    const COLORREF light = area->GetLightColor(at, m_listType);
    // Capped before narrowing: a level of 300 becomes 255, where a bare cast would give 44.
    const auto level = static_cast<uint8_t>(std::min<uint16_t>(m_glowLevel, 255));
    if (!view.DrawCellEffect(frame, surface, at, reference, SIZE{m_glowHalfWidth, m_glowHalfHeight},
                             RGB(level, level, level), light, 0))
        return;
    view.DrawPolygon(at.x, at.y, 0, reference, drawn, m_wallMode, 0);
    // DirectDraw cannot blit to a locked surface, so the unlock stays between the polygon and the
    // surface draw.
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, frame, at.x, at.y, reference.x, reference.y, 2);
}
