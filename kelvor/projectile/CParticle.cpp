// The particle base: position, colour and drawing into locked memory. The
// motion and the other render modes' own drawings belong to the projectiles
// that use them; mode 2 draws one pixel here until they do.
#include "projectile/CParticle.h"

#include "video/DkVidPal.h"
#include "video/DkVideo.h"
#include "game/CGameObjectRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

int BytesPerPixel()
{
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    return (pMode != nullptr ? pMode->GetBitDepth() : 16) / 8;
}

} // namespace

void CParticle::SetPosition(int32_t x, int32_t y, int32_t z)
{
    posX = x;
    posY = y;
    posZ = z;
}

void CParticle::SetColor(COLORREF c)
{
    colour = c;
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode != nullptr && pMode->GetBitDepth() == 16)
        pixel16 = static_cast<uint16_t>(pMode->RGBToPixel(c));
    else
        pixel16 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    pixel32 = pMode != nullptr && pMode->GetBitDepth() != 16 ? pMode->RGBToPixel(c) : (r << 16) | (g << 8) | b;
}

void CParticle::PlotPoint(uint8_t* pSurface, LONG pitch, const RECT& worldRect, int bytesPerPixel, int32_t x,
                          int32_t y, int32_t z) const
{
    const int32_t sx = x / FixedOne;
    const int32_t sy = (y / FixedOne) * 3 / 4 - z / FixedOne;
    if (sx < worldRect.left || sx >= worldRect.right || sy < worldRect.top || sy >= worldRect.bottom)
        return;
    uint8_t* p = pSurface + static_cast<ptrdiff_t>(sy - worldRect.top) * pitch +
                 static_cast<ptrdiff_t>(sx - worldRect.left) * bytesPerPixel;
    if (bytesPerPixel == 2)
        std::memcpy(p, &pixel16, 2);
    else
        std::memcpy(p, &pixel32, static_cast<size_t>(bytesPerPixel));
}

void CParticle::Render(void* pSurface, LONG pitch, const RECT& worldRect, int32_t mode, int32_t /*extra*/)
{
    if (pSurface == nullptr)
        return;
    const int bpp = BytesPerPixel();
    if (bpp < 2 || bpp > 4)
        return;
    uint8_t* p = static_cast<uint8_t*>(pSurface);
    if (mode != ModeStreak) {
        PlotPoint(p, pitch, worldRect, bpp, posX, posY, posZ);
        return;
    }
    const int32_t segments = std::min(age, tailLength) + 1;
    for (int32_t k = 0; k < segments; ++k)
        PlotPoint(p, pitch, worldRect, bpp, posX - k * velX, posY - k * velY, posZ - k * velZ);
}

// ---------------------------------------------------------------------------
// The sparkle emitter

CGameSparkle::CGameSparkle(uint16_t colourSet, uint16_t mode, uint16_t burstCount, uint8_t count,
                           uint16_t burstSpeed, int16_t spreadWidth, int16_t spreadHeight)
    : m_colourSet(colourSet), m_mode(mode), m_burstCount(burstCount), m_count(count), m_burstSpeed(burstSpeed),
      m_spreadWidth(spreadWidth), m_spreadHeight(spreadHeight)
{
}

void CGameSparkle::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return;
    }
    CGameObject::AddToArea(area, point, z, listType);
}

void CGameSparkle::Update()
{
    CGameObject::RemoveFromArea();
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return;
    delete this;
}

void CGameSparkle::SetTarget(int32_t x, int32_t y)
{
    m_target = POINT{x, y};
}

void CGameSparkle::SetFallBase(int32_t value)
{
    m_fallBase = value;
}

CGameSparkleCells::CGameSparkleCells(const CResourceName& cell, uint16_t mode, uint16_t emissionTicks,
                                     int32_t speed, int32_t perTick, int32_t flag)
    : CGameSparkle(CELL_COLOUR_SET, mode, emissionTicks, static_cast<uint8_t>(perTick),
                   static_cast<uint16_t>(speed), CELL_SPREAD, CELL_SPREAD),
      m_cell(cell), m_cellFlag(flag)
{
}

CParticleCloud::CParticleCloud(CGameArea* area, int32_t x, int32_t y, int32_t height, uint16_t value, int16_t kind,
                               int32_t frameHeight)
    : m_area(area), m_point{x, y}, m_height(height), m_value(value), m_kind(kind), m_frameHeight(frameHeight)
{
}

// Least body: a cloud owns nothing yet.
CParticleCloud::~CParticleCloud() = default;
