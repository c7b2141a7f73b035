/*
 * Runs a ring-shaped blast: a set of invisible wave points leaves the centre at one speed, and
 * each may once start a moving animation that travels on by itself. Create builds the points, a
 * coarse grid and a burst picture, then registers the object and adds it to the area. Update moves
 * the points each tick and uses the grid to keep animations from piling up in one spot; Render
 * draws only the burst picture. Point offsets are fixed-point with y unsquashed, and y is scaled
 * by 3/4 only when an area position is needed. The ring ends when its life runs out or no live
 * point is still waiting.
 */
#include "creature/CGameExplosionRing.h"

#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/CGameMovingAnimation.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Offsets and velocities count 1024 units to a pixel.
constexpr int32_t kFixedShift = 10;
constexpr int32_t kSoundChannel = 15;
constexpr int32_t kGridCellSize = 16;
constexpr int32_t kTraceStepX = 32;   // one step of the traced quarter, unsquashed pixels
constexpr int32_t kTraceStepY = 24;
constexpr int32_t kFogCellSize = 32;
constexpr int32_t kHeightListMode = 1;
constexpr DWORD kBurstDrawFlags = 1;

struct CKindRow {
    const char* sound;
    const char* particleSound;
    uint16_t ring;
    uint16_t trail;
};
// Indexed directly by kind, which Create has checked against LAST_KIND. Raising LAST_KIND without
// adding a row still compiles, but leaves null sound names in the new entry.
constexpr CKindRow kKinds[CGameExplosionRing::LAST_KIND + 1] = {
    {"EFF_M21", "", 0, 0},
    {"EFF_M18a", "EFF_M18c", 0x500, 0x510},
    {"EFF_M18a", "EFF_M18c", 0x500, 0x510},
    {"EFF_M34", "", 0x600, 0x610},
    {"EFF_M31b", "", 0x700, 0x710},
    {"EFF_M19", "", 0x800, 0x810},
};

// The display mode whose ellipse routine traces the ring; a plain mode when
// no screen shows one yet (the routine keeps no state).
CDisplayMode& EllipseMode()
{
    static CDisplayMode plain;
    CDisplayMode* pMode = CurrentDisplayMode();
    return pMode != nullptr ? *pMode : plain;
}

// The area cell under a point of the wave, its y squashed to 3/4.
POINT AreaCellOf(const CGameExplosionRing::CWavePoint& point, const POINT& centre)
{
    // The squash is done before the shift to keep the fraction: an offsetY of 40960 (40 pixels)
    // becomes 30720, which is 30 pixels. The shift rounds negative offsets down, not towards 0.
    return visualobject::SearchCell(
        POINT{(point.offsetX >> kFixedShift) + centre.x, ((point.offsetY * 3 / 4) >> kFixedShift) + centre.y});
}

} // namespace

// Radius divided by speed, rounded up: radius 100 at speed 30 gives 99 / 30 + 1 = 4, radius 90
// gives 3. The result has to fit in a byte, so the radius may be at most 255 times the speed.
uint8_t CGameExplosionRing::LifeOf(int16_t nRadius, uint8_t nSpeed)
{
    return static_cast<uint8_t>((nRadius - 1) / nSpeed + 1);
}

// Radius in 16-pixel cells, rounded up: 100 gives 7, and so a grid of 15 by 15 cells around the
// centre.
int32_t CGameExplosionRing::GridHalfSizeOf(int16_t nRadius)
{
    return (nRadius - 1) / kGridCellSize + 1;
}

int32_t CGameExplosionRing::TraceRadiusOf(int16_t nRadius)
{
    return (nRadius - 1) / 32 + 1;
}

// The shift rounds down, so the middle cell holds only offsets from 0 up to 16 pixels. With half
// size 7, +40 pixels lands in column 9 and -40 in column 4.
POINT CGameExplosionRing::GridCellOf(const CWavePoint& point, int32_t nHalfSize)
{
    return POINT{((point.offsetX / kGridCellSize) >> kFixedShift) + nHalfSize,
                 ((point.offsetY / kGridCellSize) >> kFixedShift) + nHalfSize};
}

// The lower right quarter is traced from both of its ends, with the step
// flags of the first region of a midpoint circle of the trace radius: the
// first region leaves the bottom point rightward, the second the right point
// downward. Each point runs outward from the centre at the speed; the four
// quadrant copies take the velocity's signs, and the copies of a point on an
// axis that would double it are dead from the start.
bool CGameExplosionRing::BuildWave(int16_t nRadius, uint8_t nSpeed, CWave& wave)
{
    const int32_t r = TraceRadiusOf(nRadius);
    // A first region of a circle of radius r has fewer than r + 2 steps.
    const int32_t nCapacity = r + 2;
    // The byte beyond nCapacity leaves room for the closing flag written below, should the routine
    // fill its whole capacity.
    std::unique_ptr<uint8_t[]> firstFlags(new (std::nothrow) uint8_t[nCapacity + 1]());
    std::unique_ptr<uint8_t[]> secondFlags(new (std::nothrow) uint8_t[nCapacity + 1]());
    if (firstFlags == nullptr || secondFlags == nullptr)
        return false;
    // One more than the steps returned, because the starting point counts too: 3 steps make 4
    // points.
    const int32_t F = EllipseMode().ComputeEllipseSteps(r, r, firstFlags.get(), nCapacity) + 1;
    firstFlags[F - 1] = 1;
    const int32_t E = EllipseMode().ComputeEllipseSteps(r, r, secondFlags.get(), nCapacity) + 1;
    secondFlags[E - 1] = 1;

    // Four blocks of F + E points, one per quadrant, each holding the first region and then the
    // second. With F and E both 4, point 5 of block 2 is at index 2 * 8 + 5 = 21.
    const int32_t nCount = 4 * (F + E);
    wave.points.reset(new (std::nothrow) CWavePoint[nCount]);
    wave.states.reset(new (std::nothrow) uint8_t[nCount]());
    if (wave.points == nullptr || wave.states == nullptr)
        return false;
    wave.firstCount = F;
    wave.secondCount = E;

    const int32_t nBlock = F + E;
    auto place = [&](int32_t nIndex, int32_t dx, int32_t dy, bool bFirstRegion) {
        const double fDistance = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        // The minimum of 1 keeps the divisions below from dividing by zero if the trace reaches
        // the centre.
        const int64_t d = std::max<int64_t>(1, std::llround(fDistance));
        // Scales the direction to the speed, in 64 bits because the product can pass the 32-bit
        // range. For dx 32, dy 76 and speed 30 the distance rounds to 82, giving vx 11988 and vy
        // 28472, about 30 pixels a tick.
        const auto vx = static_cast<int32_t>(int64_t{dx} * 1024 * nSpeed / d);
        const auto vy = static_cast<int32_t>(int64_t{dy} * 1024 * nSpeed / d);
        const int32_t signX[4] = {1, 1, -1, -1};
        const int32_t signY[4] = {1, -1, 1, -1};
        for (int32_t b = 0; b < 4; ++b) {
            CWavePoint& point = wave.points[b * nBlock + nIndex];
            point = CWavePoint{0, 0, signY[b] * vy, signX[b] * vx};
        }
        // With no sideways velocity, blocks 2 and 3 would only repeat blocks 0 and 1. Likewise,
        // with no vertical velocity below, blocks 1 and 3 repeat blocks 0 and 2.
        if (bFirstRegion && vx == 0) {
            wave.states[2 * nBlock + nIndex] = POINT_DEAD;
            wave.states[3 * nBlock + nIndex] = POINT_DEAD;
        }
        if (!bFirstRegion && vy == 0) {
            wave.states[1 * nBlock + nIndex] = POINT_DEAD;
            wave.states[3 * nBlock + nIndex] = POINT_DEAD;
        }
    };
    // The traced positions serve only as directions, since every point starts at the centre and
    // place brings each one to the same speed.
    int32_t dx = 0;
    int32_t dy = nRadius;
    for (int32_t i = 0; i < F; ++i) {
        place(i, dx, dy, true);
        dx += kTraceStepX;
        if (firstFlags[i] == 1)
            dy -= kTraceStepY;
    }
    dx = nRadius;
    dy = 0;
    for (int32_t i = 0; i < E; ++i) {
        place(F + i, dx, dy, false);
        dy += kTraceStepY;
        if (secondFlags[i] == 1)
            dx -= kTraceStepX;
    }
    return true;
}

bool CGameExplosionRing::Build(uint8_t nKind, const uint8_t* pColors, CGameArea* pArea, const POINT& centre,
                               int16_t nRadius, uint8_t nSpeed, uint8_t nWallRule, int16_t nBaseLife)
{
    const CKindRow& row = kKinds[nKind];
    m_objectType = TYPE_OBJECT;
    m_kind = nKind;
    std::copy(pColors, pColors + COLOR_COUNT, m_colors);
    m_baseLife = nBaseLife;
    m_wallRule = nWallRule;
    m_life = LifeOf(nRadius, nSpeed);

    m_sound.SetResRef(CResourceName(row.sound));
    m_sound.SetChannel(kSoundChannel, pArea);
    m_sound.PlayAt(centre.x, centre.y, 0, FALSE);
    m_particleSound = CResourceName(row.particleSound);
    m_ringAnimation = row.ring;
    m_trailAnimation = row.trail;

    m_burstImage.SetResource(CResourceName("SPBOOM"));
    m_burstPalette.SetType(1);
    if (CVtxGame* pGame = Game()) {
        m_burstPalette.SetRangeFromBitmap(0, m_colors[0], pGame->m_masterPalette);
        if (HasTrail())
            m_burstPalette.SetRangeFromBitmap(1, m_colors[1], pGame->m_masterPalette);
    }
    m_burstImage.SetPalette(m_burstPalette);
    if (m_burstImage.GetResourceObject() != nullptr) {
        m_burstImage.SetSequence(0);
        const int nLength = m_burstImage.GetSequenceLength(0);
        // A ring without a trail starts on the last frame, where Update does not advance the
        // picture and Render returns before drawing it. An empty sequence falls back to frame 0.
        m_burstImage.SetFrame(static_cast<int16_t>(!HasTrail() && nLength > 0 ? nLength - 1 : 0));
    }

    m_gridHalfSize = GridHalfSizeOf(nRadius);
    const int32_t nSide = 2 * m_gridHalfSize + 1;
    m_grid.reset(new (std::nothrow) uint8_t[nSide * nSide]());
    if (m_grid == nullptr)
        return false;
    return BuildWave(nRadius, nSpeed, m_wave);
}

CGameExplosionRing* CGameExplosionRing::Create(uint8_t nKind, const uint8_t* pColors, CGameArea* pArea,
                                               const POINT& centre, int16_t nRadius, uint8_t nSpeed,
                                               uint8_t nWallRule, int16_t nBaseLife)
{
    DK_ASSERT(nKind <= LAST_KIND);
    DK_ASSERT(pArea != nullptr && pColors != nullptr && nRadius >= 1 && nSpeed >= 1);
    if (nKind > LAST_KIND || pArea == nullptr || pColors == nullptr || nRadius < 1 || nSpeed < 1 ||
        g_pObjectRegistry == nullptr)
        return nullptr;
    auto* pRing = new (std::nothrow) CGameExplosionRing;
    if (pRing == nullptr)
        return nullptr;
    int32_t nId = -1;
    // Build runs first, so the registry only ever receives a complete ring. If either fails, the
    // object still belongs to this function and is deleted here.
    if (!pRing->Build(nKind, pColors, pArea, centre, nRadius, nSpeed, nWallRule, nBaseLife) ||
        g_pObjectRegistry->Add(&nId, pRing, INFINITE) != CGameObjectRegistry::kDone) {
        delete pRing;
        return nullptr;
    }
    pRing->m_id = nId;
    pRing->AddToArea(pArea, centre, 0, LIST_SORTED);
    // Has to follow AddToArea, because MakeAnimation passes on m_pArea. This one stands still at
    // the centre; with a base life of 20 and a ring life of 4 it gets 28.
    if (pRing->HasTrail())
        pRing->MakeAnimation(pRing->m_trailAnimation, centre.x << kFixedShift, centre.y << kFixedShift, 0, 0,
                             static_cast<int16_t>(nBaseLife + 2 * pRing->m_life));
    return pRing;
}

void CGameExplosionRing::MakeAnimation(uint16_t nAnimationId, int32_t nX, int32_t nY, int32_t nVelocityX,
                                       int32_t nVelocityY, int16_t nLife)
{
    CGameMovingAnimation::Create(nAnimationId, m_colors, m_particleSound, m_pArea, nX, nY, 0, nVelocityX,
                                 nVelocityY, nLife, 0, m_wallRule);
}

void CGameExplosionRing::Update()
{
    if (m_burstImage.GetResourceObject() != nullptr && !m_burstImage.IsLastFrame(FALSE))
        m_burstImage.NextFrame();
    // The ring is gone once it has removed itself: nothing of it may be
    // touched after that.
    if (--m_life == 0) {
        RemoveFromArea();
        return;
    }
    if (m_pArea == nullptr)
        return;

    const int32_t g = m_gridHalfSize;
    const int32_t nSide = 2 * g + 1;
    // The counts concern only this tick's positions, so the grid starts empty each time.
    std::fill(m_grid.get(), m_grid.get() + nSide * nSide, uint8_t{0});
    bool bAllDone = true;
    for (int32_t i = 0; i < m_wave.Count(); ++i) {
        uint8_t& state = m_wave.states[i];
        if (state == POINT_DEAD)
            continue;
        CWavePoint& point = m_wave.points[i];
        const POINT oldCell = AreaCellOf(point, m_pos);
        point.offsetX += point.velocityX;
        point.offsetY += point.velocityY;
        const POINT newCell = AreaCellOf(point, m_pos);
        if (visualobject::CellCost(m_pArea, newCell) == visualobject::kImpassable) {
            if (m_wallRule == CGameMovingAnimation::WALL_END) {
                state = POINT_DEAD;
                continue;
            }
            // Under the remaining rules the point keeps its new offset and may come out beyond the
            // wall on a later tick. Until then it starts nothing, but a waiting point keeps the
            // ring alive.
            if (m_wallRule != CGameMovingAnimation::WALL_BOUNCE) {
                if (state == POINT_WAITING)
                    bAllDone = false;
                continue;
            }
            // Only an axis whose cell changed is reversed: offset 3000 at velocity 500 had become
            // 3500 and goes to 2500, with velocity -500.
            if (newCell.x != oldCell.x) {
                point.offsetX -= 2 * point.velocityX;
                point.velocityX = -point.velocityX;
            }
            if (newCell.y != oldCell.y) {
                point.offsetY -= 2 * point.velocityY;
                point.velocityY = -point.velocityY;
            }
        }

        // The life bounds the reach, so points stay inside the grid: radius 100 at speed 30 allows
        // three moves, 90 pixels, which is column 12 of 0 to 14.
        const POINT gridCell = GridCellOf(point, g);
        DK_ASSERT(gridCell.x >= 0 && gridCell.x < nSide && gridCell.y >= 0 && gridCell.y < nSide);
        if (gridCell.x < 0 || gridCell.x >= nSide || gridCell.y < 0 || gridCell.y >= nSide)
            continue;
        const int32_t nAtX = (m_pos.x << kFixedShift) + point.offsetX;
        const int32_t nAtY = (m_pos.y << kFixedShift) + point.offsetY * 3 / 4;
        if (HasTrail()) {
            const int32_t nLife = m_life;
            // The bound falls as the ring ages, so trail pieces become more frequent: 111 at life
            // 30, 33 at life 10 and 30 below that. Points that have already started their
            // animation still leave a trail.
            if (GetRandomInRange(nLife * nLife * nLife / 1000 * 3 + 30, 0) == 0)
                MakeAnimation(m_trailAnimation, nAtX, nAtY, 0, 0, static_cast<int16_t>(m_baseLife + 2 * m_life));
        }
        uint8_t& count = m_grid[gridCell.y * nSide + gridCell.x];
        ++count;
        // Only the first point counted in a cell may start its animation. Near the centre many
        // points share a cell, so the rest wait for a later tick when they have spread out. Points
        // already made are counted too and can hold a waiting one back.
        if (count == 1 && state == POINT_WAITING) {
            // The animation gets the point's own velocity, y squashed like the position, and the
            // ring's remaining life, so both would end together.
            MakeAnimation(m_ringAnimation, nAtX, nAtY, point.velocityX, point.velocityY * 3 / 4, m_life);
            state = POINT_MADE;
        } else if (state == POINT_WAITING) {
            bAllDone = false;
        }
    }
    // Done after the loop because removal may delete the ring, including the states and points
    // being walked. The animations already started do not need it.
    if (bAllDone)
        RemoveFromArea();
}

void CGameExplosionRing::RemoveFromArea()
{
    CGameObject::RemoveFromArea();
    // The object is deleted only once the registry has released its id; otherwise it is left
    // allocated.
    if (g_pObjectRegistry == nullptr || !UnregisterWhenReleased(*g_pObjectRegistry, m_id))
        return;
    delete this;
}

void CGameExplosionRing::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t nSurface)
{
    DK_ASSERT(pMode != nullptr);
    if (pMode == nullptr || pArea == nullptr || m_burstImage.GetResourceObject() == nullptr)
        return;
    CVantorix& view = pArea->viewport;
    // The inner maximum keeps the upper bound from falling below 0 in a world of no size, since
    // std::clamp needs ordered bounds.
    const POINT at = {std::clamp<LONG>(m_pos.x, 0, std::max(0, view.worldWidth - 1)),
                      std::clamp<LONG>(m_pos.y, 0, std::max(0, view.worldHeight - 1))};
    if ((pArea->visibility.GetCell(at.x / kFogCellSize, at.y / kFogCellSize) & CVisibility::ViewerBits) == 0)
        return;
    if (m_burstImage.IsLastFrame(FALSE))
        return;
    const POINT ptFoot = {at.x, at.y + pArea->GetHeightOffset(at, kHeightListMode)};
    POINT ptHot = {0, 0};
    SIZE size = {0, 0};
    m_burstImage.GetFrameCenter(ptHot, FALSE);
    m_burstImage.GetFrameSize(size, FALSE);
    const RECT rFrame = {0, 0, size.cx, size.cy};
    // The frame moved so that its centre point falls on the foot: foot (200, 150), centre (40, 30)
    // and size 80 by 60 give (160, 120) to (240, 180).
    const RECT rWorld = {ptFoot.x - ptHot.x, ptFoot.y - ptHot.y, ptFoot.x - ptHot.x + size.cx,
                         ptFoot.y - ptHot.y + size.cy};
    // The order matters: DrawCell prepares the surface before the lock, the picture and polygon
    // are drawn while it is held, and DrawSurface follows the unlock. If the lock fails, there is
    // nothing to unlock or show.
    view.DrawCell(rFrame, 2, nSurface, ptFoot, ptHot);
    if (!view.LockBackBuffer(rFrame))
        return;
    view.RenderIntoBackBuffer(&m_burstImage, ptHot.x, ptHot.y, kBurstDrawFlags, 0);
    view.DrawPolygon(m_pos.x, m_pos.y, m_height, ptHot, rWorld, FALSE, 0);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(nSurface, rFrame, ptFoot.x, ptFoot.y, ptHot.x, ptHot.y, 1);
}
