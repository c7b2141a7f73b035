// The particle base and the sparkle emitter. Particles keep their ground
// point unforeshortened (1024 units a pixel) and are projected only when
// drawn; their trail is rebuilt from the velocity instead of being stored.
#include "projectile/CParticle.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "crt/Crt.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace particledraw {

// Plots the dot's pixels of the given size relative to (x, y); put(col, row)
// writes one clipped pixel.
template <typename Put>
void PlusDot(int32_t x, int32_t y, int32_t size, Put put)
{
    DK_ASSERT(size >= 1 && size <= 5);
    if (size < 1 || size > 5)
        return;
    if (size >= 5)
        put(x, y + 1);
    if (size >= 4)
        put(x + 1, y);
    if (size >= 3)
        put(x - 1, y);
    if (size >= 2)
        put(x, y - 1);
    put(x, y);
}

} // namespace particledraw

CParticle::CParticle(int32_t x, int32_t y, int32_t height, int32_t dx, int32_t dy, int32_t dheight, COLORREF color,
                     int16_t trail, int32_t grav, uint16_t flagBits)
    : posX(x), posY(y), posZ(height), velX(dx), velY(dy), velZ(dheight), tailLength(trail), gravity(grav),
      flags(flagBits)
{
    SetColor(color);
}

CParticle::CParticle(const CParticle& other)
    : posX(other.posX), posY(other.posY), posZ(other.posZ), velX(other.velX), velY(other.velY), velZ(other.velZ),
      age(other.age), tailLength(other.tailLength), delay(other.delay), pixel16(other.pixel16),
      pixel32(other.pixel32), gravity(other.gravity), flags(other.flags), lifetime(other.lifetime), splashed(0)
{
}

int32_t CParticle::Update()
{
    const int32_t taken = lifetime--;
    if (taken == 0)
        return 2;
    int32_t step;
    if ((flags & FlagConstantFall) != 0) {
        posZ = std::max(0, posZ - gravity);
        step = 0;
    } else {
        step = velZ - gravity;
        posZ = std::max(0, posZ + step);
    }
    if (posZ > 0) {
        ++age;
        posX += velX;
        posY += velY;
        velZ = step;
        return 0;
    }
    if (tailLength != 0) {
        --tailLength;
        return 1;
    }
    return 2;
}

void CParticle::CopyColor(const CParticle& other)
{
    pixel16 = other.pixel16;
    pixel32 = other.pixel32;
}

void CParticle::Move(int32_t ddx, int32_t ddy, int32_t ddheight)
{
    posX += ddx;
    posY += ddy;
    posZ += ddheight;
}

void CParticle::Accelerate(int32_t ddx, int32_t ddy, int32_t ddheight)
{
    velX += ddx;
    velY += ddy;
    velZ += ddheight;
}

void CParticle::SetPositionVector(const int32_t* vector)
{
    SetPosition(vector[0], vector[1], vector[2]);
}

void CParticle::SetPosition(int32_t x, int32_t y, int32_t z)
{
    posX = x;
    posY = y;
    posZ = z;
}

void CParticle::SetVelocityVector(const int32_t* vector)
{
    velX = vector[0];
    velY = vector[1];
    velZ = vector[2];
}

void CParticle::SetVelocity(int32_t dx, int32_t dy, int32_t dheight)
{
    velX = dx;
    velY = (dy * 3) >> 2;
    velZ = dheight;
}

void CParticle::SetColor(COLORREF rgb)
{
    const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode == nullptr) {
        // No display yet: the common 5-6-5 and 8-8-8 layouts.
        pixel16 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        pixel32 = (r << 16) | (g << 8) | b;
        return;
    }
    const uint32_t rs = pMode->m_redPosition & 31, gs = pMode->m_greenPosition & 31,
                   bs = pMode->m_bluePosition & 31;
    pixel16 = static_cast<uint16_t>(((r >> pMode->m_redLoss) << rs) | ((g >> pMode->m_greenLoss) << gs) |
                                    ((b >> pMode->m_blueLoss) << bs));
    pixel32 = (r << rs) | (g << gs) | (b << bs);
}

void CParticle::DrawDot16(uint16_t* pBuffer, int32_t rowLength, int32_t px, int32_t py, const RECT& rect,
                          int32_t size) const
{
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    particledraw::PlusDot(px - rect.left, py - rect.top, size, [&](int32_t c, int32_t r) {
        if (c >= 0 && c < w && r >= 0 && r < h)
            pBuffer[static_cast<ptrdiff_t>(r) * rowLength + c] = pixel16;
    });
}

void CParticle::DrawDot24(uint8_t* pBuffer, int32_t rowLength, int32_t px, int32_t py, const RECT& rect,
                          int32_t size) const
{
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    particledraw::PlusDot(px - rect.left, py - rect.top, size, [&](int32_t c, int32_t r) {
        if (c >= 0 && c < w && r >= 0 && r < h) {
            uint8_t* p = pBuffer + static_cast<ptrdiff_t>(r) * rowLength + static_cast<ptrdiff_t>(c) * 3;
            p[0] = static_cast<uint8_t>(pixel32);
            p[1] = static_cast<uint8_t>(pixel32 >> 8);
            p[2] = static_cast<uint8_t>(pixel32 >> 16);
        }
    });
}

void CParticle::DrawDot32(uint32_t* pBuffer, int32_t rowLength, int32_t px, int32_t py, const RECT& rect,
                          int32_t size) const
{
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    particledraw::PlusDot(px - rect.left, py - rect.top, size, [&](int32_t c, int32_t r) {
        if (c >= 0 && c < w && r >= 0 && r < h)
            pBuffer[static_cast<ptrdiff_t>(r) * rowLength + c] = pixel32;
    });
}

void CParticle::Render(void* pSurface, LONG pitch, const RECT& rect, int32_t mode, int32_t size)
{
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pSurface == nullptr || pMode == nullptr)
        return;
    const int depth = pMode->GetBitDepth();
    if ((depth != 16 && depth != 24 && depth != 32) || mode < ModeStreak || mode > ModePlus)
        return;
    const int32_t rowLength = depth == 16 ? pitch >> 1 : depth == 24 ? pitch : pitch >> 2;
    auto* pBytes = static_cast<uint8_t*>(pSurface);
    const int32_t n = std::min<int32_t>(age, tailLength) + 1;
    int32_t x = posX, y = posY, z = posZ, v = velZ;
    auto stepBack = [&]() {
        x -= velX;
        y -= velY;
        z -= v;
        v += FixedOne;
    };
    if (mode == ModeStreak) {
        const RECT clip = {rect.left, rect.top, rect.right - 1, rect.bottom - 1};
        for (int32_t k = 0; k < n; ++k) {
            const int32_t nx = x >> 10, ny = ScreenRow(y, z);
            stepBack();
            const int32_t ox = x >> 10, oy = ScreenRow(y, z);
            if (depth == 16)
                pMode->DrawLine16(ox, oy, nx, ny, reinterpret_cast<WORD*>(pBytes), rowLength, clip, pixel16, FALSE);
            else if (depth == 24)
                pMode->DrawLine24(ox, oy, nx, ny, pBytes, rowLength, clip, pixel32, FALSE);
            else
                pMode->DrawLine32(ox, oy, nx, ny, reinterpret_cast<DWORD*>(pBytes), rowLength, clip, pixel32,
                                  FALSE);
        }
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        const int32_t column = x >> 10, row = ScreenRow(y, z);
        if (mode == ModePlus) {
            if (depth == 16)
                DrawDot16(reinterpret_cast<uint16_t*>(pBytes), rowLength, column, row, rect, size);
            else if (depth == 24)
                DrawDot24(pBytes, rowLength, column, row, rect, size);
            else
                DrawDot32(reinterpret_cast<uint32_t*>(pBytes), rowLength, column, row, rect, size);
        } else if (column >= rect.left && column < rect.right && row >= rect.top && row < rect.bottom) {
            const ptrdiff_t c = column - rect.left, r = row - rect.top;
            if (depth == 16) {
                reinterpret_cast<uint16_t*>(pBytes)[r * rowLength + c] = pixel16;
            } else if (depth == 24) {
                uint8_t* p = pBytes + r * pitch + c * 3;
                p[0] = static_cast<uint8_t>(pixel32);
                p[1] = static_cast<uint8_t>(pixel32 >> 8);
                p[2] = static_cast<uint8_t>(pixel32 >> 16);
            } else {
                reinterpret_cast<uint32_t*>(pBytes)[r * rowLength + c] = pixel32;
            }
        }
        stepBack();
    }
}

// ---------------------------------------------------------------------------
// The sparkle emitter

namespace sparkleemit {

// The "SPRKLCLR" row of each colour set 1..12.
constexpr int32_t kSetRows[12] = {5, 0, 6, 1, 8, 2, 7, 9, 3, 4, 10, 11};

// Ring burst offsets, walked one per tick.
constexpr POINT kRing[8] = {{16, 0}, {10, 10}, {0, 16}, {-10, 10}, {-16, 0}, {-10, -10}, {0, -16}, {10, -10}};

COLORREF Brightened(COLORREF c, int32_t k)
{
    auto channel = [&](int shift) { return std::min<uint32_t>(((c >> shift) & 0xFF) * k, 255) << shift; };
    return channel(0) | channel(8) | channel(16);
}

} // namespace sparkleemit

void CGameSparkle::ReadColours(uint16_t colourSet, COLORREF (&colours)[5])
{
    std::fill(std::begin(colours), std::end(colours), COLORREF{0});
    if (colourSet < 1 || colourSet > 12 || g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return;
    const C2daTable& table = g_pKelvorDravek->m_pVtxGame->m_ruleTables.SPRKLCLR;
    const int32_t row = sparkleemit::kSetRows[colourSet - 1];
    for (int32_t i = 0; i < 5; ++i) {
        const CString sCell = table.GetAt(i, row);
        unsigned r = 0, g = 0, b = 0;
        if (std::sscanf(static_cast<LPCSTR>(sCell), "RGB(%u,%u,%u)", &r, &g, &b) == 3)
            colours[i] = (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
    }
}

CGameSparkle::CGameSparkle(uint16_t colourSet, uint16_t mode, uint16_t burstCount, uint8_t count,
                           uint16_t burstSpeed, int16_t spreadWidth, int16_t spreadHeight)
    : m_mode(mode), m_burstCount(burstCount), m_count(count), m_burstSpeed(burstSpeed), m_spreadWidth(spreadWidth),
      m_spreadHeight(spreadHeight), m_colourSet(colourSet)
{
    ReadColours(colourSet, m_colours);
}

// The sparks themselves go with their blocks.
CGameSparkle::~CGameSparkle() = default;

CParticle* CGameSparkle::NewSpark(const CParticle& spark)
{
    if (m_freeSparks.empty()) {
        m_sparkBlocks.push_back(std::make_unique<CParticle[]>(SPARK_BLOCK));
        CParticle* pBlock = m_sparkBlocks.back().get();
        for (size_t i = SPARK_BLOCK; i > 0; --i)
            m_freeSparks.push_back(&pBlock[i - 1]);
    }
    CParticle* pSpark = m_freeSparks.back();
    m_freeSparks.pop_back();
    *pSpark = spark;
    return pSpark;
}

void CGameSparkle::SetHeightThresholds(int32_t height)
{
    m_heightThresholds[0] = static_cast<uint8_t>((height * 127) >> 7);
    m_heightThresholds[1] = static_cast<uint8_t>((height * 109) >> 7);
    m_heightThresholds[2] = static_cast<uint8_t>((height * 96) >> 7);
    m_heightThresholds[3] = static_cast<uint8_t>((height * 70) >> 7);
}

void CGameSparkle::SetTarget(int32_t x, int32_t y)
{
    DK_ASSERT((m_mode & ModeDirected) != 0);
    m_target = POINT{x, y};
}

void CGameSparkle::SetFallBase(int32_t value)
{
    m_fallBase = value;
}

void CGameSparkle::SetBurstSpeed(uint16_t value)
{
    DK_ASSERT((m_mode & ModeDirected) != 0);
    m_burstSpeed = value;
}

void CGameSparkle::AddSpark(int32_t column, int32_t row, int32_t dx, int32_t dheight, COLORREF colour, int32_t g)
{
    m_particles.AddTail(NewSpark(CParticle(column << 10, ((row * 4) / 3) << 10, m_height << 10, dx, 0, dheight,
                                           colour, 0, g, CParticle::FlagConstantFall)));
}

void CGameSparkle::Burst(int32_t bx, int32_t by, int32_t g0, bool singleColour)
{
    const int32_t w = SpreadWidth(), h = SpreadHeight(), n = Count();
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t rx = crt::rand() % w;
        const int32_t ry = crt::rand() % h;
        const COLORREF colour = singleColour || (rx & 1) == 0 ? m_colours[0] : m_colours[1];
        AddSpark(bx + rx, by + ry, (i & 1) != 0 ? 4 : -4, 0, colour, g0 + (i - 1) * 10);
    }
}

void CGameSparkle::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    SetHeightThresholds(z);
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return;
    }
    CGameObject::AddToArea(area, point, z, listType);
    const int32_t x = point.x, y = point.y;
    const int32_t w = SpreadWidth(), h = SpreadHeight();
    if ((m_mode & ModeDirected) != 0) {
        BurstTowardsTarget();
        return;
    }
    int32_t bx, by;
    if ((m_mode & ModeRing) != 0) {
        m_burstsDone = 0;
        bx = x + 16 - (w >> 1);
        by = y - (h >> 1);
        const int32_t half = (w >> 1) + 16;
        m_drawRect = {std::max(0, x - half), std::max(0, y - z - half), x + half, y + half};
    } else {
        bx = x - (w >> 1);
        by = y - (h >> 1);
        m_drawRect = {std::max(0, bx), std::max(0, by - z), bx + w - 1, by + h - 1};
    }
    Burst(bx, by, m_fallBase, false);
}

int32_t CGameSparkle::DirectionTowards(int32_t dx, int32_t dy)
{
    const int64_t ax = dx >= 0 ? dx : -static_cast<int64_t>(dx);
    const int64_t ay = dy >= 0 ? dy : -static_cast<int64_t>(dy);
    const bool steep = ay * 27 > ax * 16;
    const bool steeper = steep && ay * 7 > ax * 38;
    if (dy >= 0)
        return dx >= 0 ? (steeper ? 0 : steep ? 14 : 12) : (steeper ? 0 : steep ? 2 : 4);
    return dx >= 0 ? (steeper ? 8 : steep ? 10 : 12) : (steeper ? 8 : steep ? 6 : 4);
}

void CGameSparkle::BurstTowardsTarget()
{
    const int32_t S = m_burstSpeed;
    const int32_t s = (S * 7) / 10;
    const int32_t x = m_pos.x, y = m_pos.y, z = m_height;
    // The jets' (dx, dy) by direction / 2.
    const POINT jets[8][3] = {
        {{s, s}, {0, S}, {-s, s}},     {{0, S}, {-s, s}, {-S, 0}},   {{-s, s}, {-S, 0}, {-s, -s}},
        {{-S, 0}, {-s, -s}, {0, -S}},  {{-s, -s}, {0, -S}, {s, -s}}, {{0, -S}, {s, -s}, {S, 0}},
        {{s, -s}, {S, 0}, {s, s}},     {{S, 0}, {s, s}, {0, S}},
    };
    const int32_t d = DirectionTowards(m_target.x - x, m_target.y - y);
    m_drawRect = {std::max(0, x - 50), std::max(0, y - z - 50), x + 50, y - z + 50};
    const int32_t w = SpreadWidth(), h = SpreadHeight(), n = Count();
    for (const POINT& jet : jets[d / 2]) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t column = x - w + 2 * (crt::rand() % w);
            const int32_t row = y - h + 2 * (crt::rand() % h);
            m_particles.AddTail(NewSpark(CParticle(column << 10, ((row * 4) / 3) << 10, z << 10, jet.x, jet.y, 1000,
                                                   m_colours[0], 0, m_fallBase + i * 10,
                                                   CParticle::FlagConstantFall)));
        }
    }
}

void CGameSparkle::Update()
{
    DK_ASSERT(!m_particles.IsEmpty());
    for (POSITION pos = m_particles.GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        auto* p = static_cast<CParticle*>(m_particles.GetNext(pos));
        const int32_t h = p->posZ >> 10;
        const int32_t k = (h & 3) + 1;
        int32_t band = -1;
        if (h < m_heightThresholds[3])
            band = 4;
        else if (h < m_heightThresholds[2])
            band = 3;
        else if (h < m_heightThresholds[1])
            band = 2;
        else if (h < m_heightThresholds[0])
            band = 1;
        if (band > 0)
            p->SetColor(sparkleemit::Brightened(m_colours[band], k));
        if ((m_mode & ModeDirected) == 0 && (crt::rand() & 4) != 0)
            p->SetVelocity(-p->velX, p->velY, p->velZ);
        const int32_t step = p->velZ - p->gravity;
        p->posZ = std::max(0, p->posZ + step);
        if (p->posZ > 0) {
            p->posX += p->velX;
            p->posY += p->velY;
            p->velZ = step;
            continue;
        }
        m_particles.RemoveAt(here);
        FreeSpark(p);
        if (m_particles.IsEmpty()) {
            CGameObject::RemoveFromArea();
            CGameObject* pObject = nullptr;
            if (g_pObjectRegistry != nullptr &&
                g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
                    CGameObjectRegistry::kDone)
                delete this;
            return;
        }
    }
    if ((m_mode & ModeRing) != 0 && m_burstsDone < m_burstCount) {
        const POINT& o = sparkleemit::kRing[m_burstsDone & 7];
        ++m_burstsDone;
        Burst(m_pos.x - (SpreadWidth() >> 1) + o.x, m_pos.y - (SpreadHeight() >> 1) + o.y, 50, true);
    }
}

void CGameSparkle::Render(CGameArea* area, CDisplayMode* /*mode*/, int32_t surface)
{
    if (area == nullptr || m_pos.x < 0 || m_pos.y < 0)
        return;
    const int32_t x = m_pos.x, y = m_pos.y, z = m_height;
    if ((area->visibility.GetCell(x / 32, y / 32) & CVisibility::ViewerBits) == 0)
        return;
    CVantorix& view = area->viewport;
    const RECT shown = view.GetWorldViewRect();
    if (m_drawRect.right <= shown.left || m_drawRect.left >= shown.right || m_drawRect.bottom <= shown.top ||
        m_drawRect.top >= shown.bottom)
        return;
    const int32_t w = m_drawRect.right - m_drawRect.left, h = m_drawRect.bottom - m_drawRect.top;
    if (w <= 0 || h <= 0)
        return;
    const RECT local = {0, 0, w, h};
    const int32_t px = x - (w >> 1);
    const int32_t py = m_mode == ModeRing ? y - z - 16 : m_mode == ModeDirected ? y - z - 50 : y - z;
    const POINT hotSpot = {0, 0};
    view.DrawCell(local, 2, surface, POINT{px, py}, hotSpot);
    if (!view.LockBackBuffer(local))
        return;
    for (POSITION pos = m_particles.GetHeadPosition(); pos != nullptr;) {
        auto* p = static_cast<CParticle*>(m_particles.GetNext(pos));
        p->Render(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch, m_drawRect, CParticle::ModePoint, 5);
    }
    view.DrawPolygon(x, y, 0, hotSpot, m_drawRect, FALSE, 0);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, local, px, py, 0, 0, 0);
}

CParticleCloud::CParticleCloud(CGameArea* area, int32_t x, int32_t y, int32_t height, uint16_t value, int16_t kind,
                               int32_t frameHeight)
    : m_area(area), m_point{x, y}, m_height(height), m_value(value), m_kind(kind), m_frameHeight(frameHeight)
{
}

// Least body: a cloud owns nothing yet.
CParticleCloud::~CParticleCloud() = default;

// ---- Sparkle missiles and the drifting sparkle --------------------------------------
// (end of sparkle missiles)

// ---- Stain, lightning bolt, null effect and ripple image ----------------------------
// (end of stain and ripple image)
