// The drifting spell visual: one cell gliding across the view with its
// after-images, re-entering at the opposite side or stopping at the edge.
// Game tick only (registry thread 0); it draws as the after-image visual,
// inside the area's draw.
#include "projectile/NewSpellEffects.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "game/CVtxGame.h"
#include "video/DkVidImage.h"

namespace driftvisual {

constexpr int32_t kSoundChannel = 3;

// One number drawn; a remainder of it below the bound, 0 without a bound.
int32_t RandomBelow(int32_t bound)
{
    const int32_t nValue = crt::rand();
    return bound > 0 ? nValue % bound : 0;
}

// The extra distance outside the view: drawn only for a nonzero range.
int32_t Jitter(int32_t range)
{
    return range != 0 ? crt::rand() % range : 0;
}

} // namespace driftvisual

CSpellVisualDrift::CSpellVisualDrift(const CResourceName& cell, int32_t rangeX, int32_t rangeY, uint8_t nMaxImages)
    : CSpellVisualCellPulse(cell, 0, 1, 0, 0, 2, nMaxImages, 1, 50, 20), reentryRangeX(rangeX), reentryRangeY(rangeY)
{
    PickSequence(1);
}

// A cell without any sequence still draws its number and keeps sequence 0.
void CSpellVisualDrift::PickSequence(int32_t force)
{
    CCellImage& cell = *m_pMainCell;
    const uint16_t nPrevious = cell.GetSequence();
    const auto nSequence = static_cast<uint16_t>(driftvisual::RandomBelow(cell.GetSequenceCount()));
    cell.SetSequence(nSequence);
    if (force == 0 && nSequence == nPrevious)
        return;
    SIZE size = {0, 0};
    cell.GetFrameSize(size, FALSE);
    frameWidth = size.cx;
    frameHeight = size.cy;
    halfWidth = frameWidth >> 1;
    halfHeight = frameHeight >> 1;
}

bool CSpellVisualDrift::Place(CGameArea* area, int32_t x, int32_t y, int32_t height, uint8_t listType)
{
    if (area == nullptr)
        area = VisibleArea();
    if (area != nullptr) {
        const int32_t nWidth = area->viewport.worldWidth;
        const int32_t nHeight = area->viewport.worldHeight;
        x = std::min(std::max(x, halfWidth), nWidth - halfWidth);
        y = std::min(std::max(y, halfHeight), nHeight - halfHeight);
    }
    if (!PlaceInArea(area, POINT{x, y}, height, listType, CResourceName(), driftvisual::kSoundChannel, 0, 1))
        return false;
    lastX = m_pos.x;
    lastY = m_pos.y;
    return true;
}

void CSpellVisualDrift::Update()
{
    using driftvisual::Jitter;
    using driftvisual::RandomBelow;
    if (maxImages > 1) {
        if (m_pos.x == lastX && m_pos.y == lastY) {
            if (imageCount != 1)
                --imageCount;
        } else if (imageCount < maxImages) {
            ++imageCount;
        }
    }
    lastX = m_pos.x;
    lastY = m_pos.y;

    if (viewport == nullptr || m_pArea == nullptr)
        return;
    int32_t x = m_pos.x + velX;
    int32_t y = m_pos.y + velY;
    const RECT view = viewport->GetWorldViewRect();
    const int32_t vx = view.left;
    const int32_t vy = view.top;
    const int32_t vw = view.right - view.left;
    const int32_t vh = view.bottom - view.top;
    const int32_t nWidth = m_pArea->viewport.worldWidth;
    const int32_t nHeight = m_pArea->viewport.worldHeight;
    // Stopped at an edge for good: still, hidden and no longer animating.
    auto stop = [this]() {
        velX = 0;
        velY = 0;
        animating = 0;
        m_visible = 0;
    };

    const bool bLeftOut = velX < 0 && (x < vx - halfWidth || x < halfWidth);
    const bool bRightOut = velX > 0 && (x > vx + vw + halfWidth || x > nWidth - halfWidth);
    if (bLeftOut || bRightOut) {
        PickSequence(0);
        if (reenter != 0) {
            if (bLeftOut)
                x = std::min(vx + vw + halfWidth + Jitter(reentryRangeX), nWidth - halfWidth);
            else
                x = std::max(vx - halfWidth - Jitter(reentryRangeX), halfWidth);
            y = vy + RandomBelow(vh);
        } else {
            x = bLeftOut ? halfWidth : nWidth - halfWidth;
            stop();
        }
    }

    const bool bUpOut = velY < 0 && (y < vy - halfHeight || y < halfHeight);
    const bool bDownOut = velY > 0 && (y > vy + vh + halfHeight || y > nHeight - halfHeight);
    if (bUpOut || bDownOut) {
        PickSequence(0);
        if (reenter != 0) {
            x = vx + RandomBelow(vw);
            if (bUpOut)
                y = std::min(vy + vh + halfHeight + Jitter(reentryRangeY), nHeight - halfHeight);
            else
                y = std::max(vy - halfHeight - Jitter(reentryRangeY), halfHeight);
        } else {
            y = bUpOut ? halfHeight : nHeight - halfHeight;
            stop();
        }
    }

    m_pos = {x, y};
    m_fixedPosition = {x << 10, static_cast<int32_t>((static_cast<int64_t>(y) << 10) * 4 / 3)};
}
