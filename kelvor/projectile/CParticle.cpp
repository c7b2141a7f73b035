// The particle base and the sparkle emitter. Particles keep their ground
// point unforeshortened (1024 units a pixel) and are projected only when
// drawn; their trail is rebuilt from the velocity instead of being stored.
#include "projectile/CParticle.h"

#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "area/WallMask.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "crt/Crt.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace particledraw {

// Particles drawn through the work surface laid over their draw rectangle
// (area pixels): the screen under it is copied in at the origin, `drawEach`
// draws the particles into the locked memory, the walls in front of `at`
// (the rectangle moved down by the height) are drawn over them, and the
// work surface goes back to the screen.
template <class DrawEach>
void ThroughWorkSurface(CVantorix& view, int32_t surface, const RECT& drawRect, POINT origin, POINT at,
                        int32_t height, DrawEach drawEach)
{
    const int32_t w = drawRect.right - drawRect.left, h = drawRect.bottom - drawRect.top;
    if (w <= 0 || h <= 0)
        return;
    // The work surface starts at (0, 0) while particles stay in area pixels; CParticle::Render
    // subtracts the corner of the rectangle it is given.
    const RECT local = {0, 0, w, h};
    const POINT hotSpot = {0, 0};
    view.DrawCell(local, 2, surface, origin, hotSpot);
    // A failed lock returns before anything is put back on the screen, so the particles are
    // missing for this frame.
    if (!view.LockBackBuffer(local))
        return;
    drawEach(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch);
    const RECT walls = {drawRect.left, drawRect.top + height, drawRect.right, drawRect.bottom + height};
    view.DrawPolygon(at.x, at.y, -height, hotSpot, walls, FALSE, 0);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, local, origin.x, origin.y, 0, 0, 0);
}

// The sparks of a sparkle drawn as
// dots straight into the target surface, where the work surface would only
// carry them there unchanged: at 16 and 32 bits, the work surface colour
// keyed with the key its fill uses and big enough for the draw rectangle, no
// wall standing in front of `at` over that rectangle and no spark of the
// key's pixel (the key shows through, also over a spark drawn before it).
// False, with nothing drawn, where any of these fails: the caller draws
// through the work surface then.
bool SparksStraight(CVantorix& view, int32_t surface, const RECT& drawRect, POINT origin, POINT at,
                    std::vector<CParticle>& sparks)
{
    // The sparks draw at the depth of the current mode, into the surfaces of
    // the view's.
    CDisplayMode* pMode = view.displayMode;
    // The pixel values were made for the current mode by SetColor, while the surfaces belong to
    // the view's mode. Their depths have to agree, or the values would be written at the wrong
    // width.
    CDisplayMode* pCurrent = CColorPalette::GetCurrentDisplayMode();
    if (pMode == nullptr || pCurrent == nullptr)
        return false;
    const int depth = pMode->GetBitDepth();
    if ((depth != 16 && depth != 32) || pCurrent->GetBitDepth() != depth)
        return false;
    int fxSurface = 0;
    LPDIRECTDRAWSURFACE pWork = pMode->GetFXSurfaceIndex(fxSurface) ? pMode->GetSurface(fxSurface) : nullptr;
    DDSURFACEDESC workDesc = {};
    // DirectDraw requires dwSize to be filled in before the description is asked for.
    workDesc.dwSize = sizeof(workDesc);
    DDCOLORKEY workKey = {};
    if (pWork == nullptr || pWork->GetSurfaceDesc(&workDesc) != DD_OK ||
        pWork->GetColorKey(DDCKEY_SRCBLT, &workKey) != DD_OK)
        return false;
    const int32_t w = drawRect.right - drawRect.left, h = drawRect.bottom - drawRect.top;
    // A larger rectangle would not fit the work surface, so the two ways of drawing could differ;
    // the caller takes the other one.
    if (w > static_cast<int32_t>(workDesc.dwWidth) || h > static_cast<int32_t>(workDesc.dwHeight))
        return false;
    // At 32 bits the top byte carries no colour and is left out of the comparisons.
    const DWORD mask = depth == 16 ? 0xFFFF : 0xFFFFFF;
    const DWORD key = workKey.dwColorSpaceLowValue & mask;
    if ((pMode->RGBToPixel(pMode->GetColorKeyRGB()) & mask) != key)
        return false;
    // All sparks are checked before the first one is drawn, because false promises the caller an
    // untouched screen.
    for (const CParticle& p : sparks)
        if ((depth == 16 ? DWORD{p.pixel16} : p.pixel32 & mask) == key)
            return false;
    if (wallmask::AnyInFront(view, at.x, at.y, 0, drawRect, 0))
        return false;
    // The work surface's rectangle [0, w) x [0, h) lands at (x0, y0) on the
    // screen and is cut to the view there.
    const LONG x0 = origin.x + view.viewRect.left - view.renderX;
    const LONG y0 = origin.y + view.viewRect.top - view.renderY;
    // Cuts the rectangle to the view in work surface coordinates. With x0 at 90 and the view
    // starting at 100, left is 10 and the first ten columns are dropped.
    const LONG left = std::max<LONG>(0, view.viewRect.left - x0), right = std::min<LONG>(w, view.viewRect.right - x0);
    const LONG top = std::max<LONG>(0, view.viewRect.top - y0), bottom = std::min<LONG>(h, view.viewRect.bottom - y0);
    // Wholly outside the view counts as done: true keeps the caller from drawing again through the
    // work surface.
    if (left >= right || top >= bottom)
        return true;
    // The same visible part twice, in area pixels for clipping the sparks and in screen pixels for
    // the lock. Both have equal size, so a spark at shown.left lands in the first locked column.
    const RECT shown = {drawRect.left + left, drawRect.top + top, drawRect.left + right, drawRect.top + bottom};
    const RECT screen = {x0 + left, y0 + top, x0 + right, y0 + bottom};
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (!pMode->LockSurface(surface, &desc, &screen))
        return false;
    for (CParticle& p : sparks)
        p.Render(desc.lpSurface, desc.lPitch, shown, CParticle::ModePoint, 5);
    pMode->UnlockSurface(surface, desc.lpSurface);
    return true;
}

} // namespace particledraw

namespace particledraw {

// Plots the dot's pixels of the given size relative to (x, y); put(col, row)
// writes one clipped pixel.
template <typename Put>
void PlusDot(int32_t x, int32_t y, int32_t size, Put put)
{
    // The size is the number of pixels: 1 is the centre alone, 2 adds the one above, 3 the left, 4
    // the right and 5 the one below.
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

// Takes positions and speeds in 1024ths of a pixel, with y on the unforeshortened ground. The y
// speed is stored as given, unlike in SetVelocity, which scales it by 3/4.
CParticle::CParticle(int32_t x, int32_t y, int32_t height, int32_t dx, int32_t dy, int32_t dheight, COLORREF color,
                     int16_t trail, int32_t grav, uint16_t flagBits)
    : posX(x), posY(y), posZ(height), velX(dx), velY(dy), velZ(dheight), tailLength(trail), gravity(grav),
      flags(flagBits)
{
    SetColor(color);
}

// Copies the whole state but clears the splash mark, so a copy made from a splashed particle
// starts as one that has not splashed.
CParticle::CParticle(const CParticle& other)
    : posX(other.posX), posY(other.posY), posZ(other.posZ), velX(other.velX), velY(other.velY), velZ(other.velZ),
      age(other.age), tailLength(other.tailLength), delay(other.delay), pixel16(other.pixel16),
      pixel32(other.pixel32), gravity(other.gravity), flags(other.flags), lifetime(other.lifetime), splashed(0)
{
}

// Moves the particle one tick and reports its state: 0 in flight, 1 on the ground with some trail
// left, 2 finished. CParticleCloud::Update turns 1 into a splash and deletes on 2.
int32_t CParticle::Update()
{
    // The old value is tested: a lifetime of 1 allows one more tick, and the call that finds 0
    // ends the particle wherever it is.
    const int32_t taken = lifetime--;
    if (taken == 0)
        return 2;
    int32_t step;
    // With this flag gravity is a fixed fall per tick and the vertical speed is cleared. Without
    // it gravity eats into the speed: velZ 3000 and gravity 1024 raise the particle by 1976 now
    // and by 952 on the next tick.
    if ((flags & FlagConstantFall) != 0) {
        posZ = std::max(0, posZ - gravity);
        step = 0;
    } else {
        step = velZ - gravity;
        posZ = std::max(0, posZ + step);
    }
    // Ground movement happens in the air only, so a particle that has landed stays at its last
    // point while the trail runs out.
    if (posZ > 0) {
        ++age;
        posX += velX;
        posY += velY;
        velZ = step;
        return 0;
    }
    // On the ground the trail loses one step a tick: a length of 2 returns 1 twice and then 2.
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
    // Stored raw. A caller that wants the 3/4 scaling of SetVelocity has to apply it first, as
    // GenerateDrops does.
    velX = vector[0];
    velY = vector[1];
    velZ = vector[2];
}

void CParticle::SetVelocity(int32_t dx, int32_t dy, int32_t dheight)
{
    velX = dx;
    // Scales the y speed to three quarters: 4000 is stored as 3000. Passing a stored velY back in
    // shrinks it again.
    velY = (dy * 3) >> 2;
    velZ = dheight;
}

void CParticle::SetColor(COLORREF rgb)
{
    // A COLORREF holds red in the lowest byte, then green, then blue.
    const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode == nullptr) {
        // No display yet: the common 5-6-5 and 8-8-8 layouts.
        pixel16 = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        pixel32 = (r << 16) | (g << 8) | b;
        return;
    }
    // Shifting a 32-bit value by 32 or more is undefined, so the positions are limited to 31.
    const uint32_t rs = pMode->m_redPosition & 31, gs = pMode->m_greenPosition & 31,
                   bs = pMode->m_bluePosition & 31;
    // The loss is the number of low bits dropped from a channel: with a red loss of 3 and position
    // 11, a red of 255 becomes 31 << 11 = 0xF800.
    pixel16 = static_cast<uint16_t>(((r >> pMode->m_redLoss) << rs) | ((g >> pMode->m_greenLoss) << gs) |
                                    ((b >> pMode->m_blueLoss) << bs));
    pixel32 = (r << rs) | (g << gs) | (b << bs);
}

// rowLength counts pixels here, not bytes. Each pixel of the dot is clipped alone, so a dot across
// the edge keeps the part that lies inside.
void CParticle::DrawDot16(uint16_t* pBuffer, int32_t rowLength, int32_t px, int32_t py, const RECT& rect,
                          int32_t size) const
{
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    particledraw::PlusDot(px - rect.left, py - rect.top, size, [&](int32_t c, int32_t r) {
        if (c >= 0 && c < w && r >= 0 && r < h)
            pBuffer[static_cast<ptrdiff_t>(r) * rowLength + c] = pixel16;
    });
}

// Here rowLength counts bytes and a column is three bytes wide, written from the low byte of
// pixel32 upwards.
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

// Draws the particle and its trail into locked memory whose first pixel is the top left of `rect`.
// Earlier positions are not stored; they are found by walking the velocity backwards from the
// present state.
void CParticle::Render(void* pSurface, LONG pitch, const RECT& rect, int32_t mode, int32_t size)
{
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pSurface == nullptr || pMode == nullptr)
        return;
    const int depth = pMode->GetBitDepth();
    // Other depths and modes outside the known range draw nothing.
    if ((depth != 16 && depth != 24 && depth != 32) || mode < ModeStreak || mode > ModePlus)
        return;
    // The pitch is in bytes; the 16 and 32 bit writers step in whole pixels, so it is divided by 2
    // or 4, while 24 bits keeps bytes.
    const int32_t rowLength = depth == 16 ? pitch >> 1 : depth == 24 ? pitch : pitch >> 2;
    auto* pBytes = static_cast<uint8_t*>(pSurface);
    // The trail cannot be longer than the ticks flown, or it would reach back past the starting
    // point: age 1 with a trail length of 5 draws 2 positions.
    const int32_t n = std::min<int32_t>(age, tailLength) + 1;
    int32_t x = posX, y = posY, z = posZ, v = velZ;
    // Undoes one tick. The vertical speed grows by FixedOne a step going back, whatever this
    // particle's own gravity is, so the trail is an approximation for other values.
    auto stepBack = [&]() {
        x -= velX;
        y -= velY;
        z -= v;
        v += FixedOne;
    };
    if (mode == ModeStreak) {
        const RECT clip = {rect.left, rect.top, rect.right - 1, rect.bottom - 1};
        for (int32_t k = 0; k < n; ++k) {
            // Each piece joins a position to the one before it, so even a particle with no trail
            // draws a line of one step.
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
            // Point mode writes one pixel per position and does not use `size`.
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

// Multiplies each channel by k and stops at 255, so a bright channel cannot spill into its
// neighbour: 100 times 3 becomes 255.
COLORREF Brightened(COLORREF c, int32_t k)
{
    auto channel = [&](int shift) { return std::min<uint32_t>(((c >> shift) & 0xFF) * k, 255) << shift; };
    return channel(0) | channel(8) | channel(16);
}

} // namespace sparkleemit

void CGameSparkle::ReadColours(uint16_t colourSet, COLORREF (&colours)[5])
{
    // Cleared first, so an unknown colour set, a missing game or a cell that does not parse leaves
    // black.
    std::fill(std::begin(colours), std::end(colours), COLORREF{0});
    if (colourSet < 1 || colourSet > 12 || Game() == nullptr)
        return;
    const C2daTable& table = Game()->m_ruleTables.SPRKLCLR;
    // The sets count from 1 and are not in table order: set 1 reads row 5, set 2 reads row 0.
    const int32_t row = sparkleemit::kSetRows[colourSet - 1];
    for (int32_t i = 0; i < 5; ++i) {
        const CString sCell = table.GetAt(i, row);
        unsigned r = 0, g = 0, b = 0;
        // A cell counts only when all three numbers are read. Each is cut to its low byte so that
        // a large value cannot reach the next channel.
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

CGameSparkle::~CGameSparkle() = default;

void CGameSparkle::ReserveSparks(size_t count)
{
    // Reserves for the first burst only; later bursts of a ring find sparks present and let the
    // vector grow by itself.
    if (m_particles.empty())
        m_particles.reserve(count);
}

// Four falling limits as shares of the starting height; Update picks the colour from them. A
// height of 100 gives 99, 85, 75 and 54. The byte fields hold the results for heights up to 258.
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
    // The row is stretched by 4/3 before it is stored, so row 300 is kept as 400 on the ground
    // plane. The spark starts at the sparkle's own height with no y speed.
    m_particles.push_back(CParticle(column << 10, ((row * 4) / 3) << 10, m_height << 10, dx, 0, dheight, colour, 0,
                                    g, CParticle::FlagConstantFall));
}

// Scatters the sparks over a box whose top left is (bx, by). Each spark gets 10 more gravity than
// the one before, so a burst does not land all at once.
void CGameSparkle::Burst(int32_t bx, int32_t by, int32_t g0, bool singleColour)
{
    // The spreads are used as divisors below and must be at least 1.
    const int32_t w = SpreadWidth(), h = SpreadHeight(), n = Count();
    ReserveSparks(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t rx = crt::rand() % w;
        const int32_t ry = crt::rand() % h;
        // An odd column offset picks the second colour unless the burst is to have one colour.
        const COLORREF colour = singleColour || (rx & 1) == 0 ? m_colours[0] : m_colours[1];
        AddSpark(bx + rx, by + ry, (i & 1) != 0 ? 4 : -4, 0, colour, g0 + (i - 1) * 10);
    }
}

void CGameSparkle::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    SetHeightThresholds(z);
    // A refused sparkle deletes itself, so a caller must not use its pointer after this call.
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return;
    }
    // Has to come before the bursts, which read m_pos and m_height.
    CGameObject::AddToArea(area, point, z, listType);
    const int32_t x = point.x, y = point.y;
    const int32_t w = SpreadWidth(), h = SpreadHeight();
    if ((m_mode & ModeDirected) != 0) {
        // The directed mode sets its own draw rectangle, so neither the box nor Burst below is
        // used.
        BurstTowardsTarget();
        return;
    }
    int32_t bx, by;
    if ((m_mode & ModeRing) != 0) {
        m_burstsDone = 0;
        // The first ring burst lies 16 pixels to the right of the point; Update then walks the
        // eight offsets of kRing, one a tick.
        bx = x + 16 - (w >> 1);
        by = y - (h >> 1);
        // Half the spread plus the ring's radius of 16: a spread of 10 gives 21 to each side. The
        // top is raised further by the height the sparks fall from.
        const int32_t half = (w >> 1) + 16;
        m_drawRect = {std::max(0, x - half), std::max(0, y - z - half), x + half, y + half};
    } else {
        bx = x - (w >> 1);
        by = y - (h >> 1);
        // Reaches from the box at its starting height down to the box on the ground, so the fall
        // stays inside.
        m_drawRect = {std::max(0, bx), std::max(0, by - z), bx + w - 1, by + h - 1};
    }
    Burst(bx, by, m_fallBase, false);
}

// Gives one of eight even directions counted as the facings are: 0 down, 4 left, 8 up, 12 right. A
// zero vector gives 12.
int32_t CGameSparkle::DirectionTowards(int32_t dx, int32_t dy)
{
    const int64_t ax = dx >= 0 ? dx : -static_cast<int64_t>(dx);
    const int64_t ay = dy >= 0 ? dy : -static_cast<int64_t>(dy);
    // Whole-number slope tests at 16/27 and 38/7, done in 64 bits so the products cannot overflow.
    // For (10, 10), 270 > 160 makes it steep but 70 > 380 fails, which gives 14, down and to the
    // right.
    const bool steep = ay * 27 > ax * 16;
    const bool steeper = steep && ay * 7 > ax * 38;
    if (dy >= 0)
        return dx >= 0 ? (steeper ? 0 : steep ? 14 : 12) : (steeper ? 0 : steep ? 2 : 4);
    return dx >= 0 ? (steeper ? 8 : steep ? 10 : 12) : (steeper ? 8 : steep ? 6 : 4);
}

void CGameSparkle::BurstTowardsTarget()
{
    const int32_t S = m_burstSpeed;
    // About the diagonal share of the speed, so slanting jets are as fast as straight ones: 1000
    // gives 700 on each axis.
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
    ReserveSparks(3 * static_cast<size_t>(n));
    // Directions are even, so halving gives the row. A row holds the chosen direction in the
    // middle and its two neighbours: row 0 fans out around straight down.
    for (const POINT& jet : jets[d / 2]) {
        for (int32_t i = 0; i < n; ++i) {
            // Steps of two pixels around the point: a spread of 10 gives offsets from -10 to +8.
            const int32_t column = x - w + 2 * (crt::rand() % w);
            const int32_t row = y - h + 2 * (crt::rand() % h);
            // These sparks start with an upward speed of 1000 besides the jet's own, so they rise
            // before gravity wins. Gravity grows by 10 from spark to spark within a jet.
            m_particles.push_back(CParticle(column << 10, ((row * 4) / 3) << 10, z << 10, jet.x, jet.y, 1000,
                                            m_colours[0], 0, m_fallBase + i * 10, CParticle::FlagConstantFall));
        }
    }
}

// The sparks still falling move up in place of the landed ones, keeping
// their order.
void CGameSparkle::Update()
{
    // A sparkle must have been given its sparks by AddToArea before its first tick.
    DK_ASSERT(!m_particles.empty());
    size_t kept = 0;
    for (size_t i = 0; i < m_particles.size(); ++i) {
        CParticle& p = m_particles[i];
        const int32_t h = p.posZ >> 10;
        // The two lowest bits of the height give a factor from 1 to 4, so a spark flickers as it
        // falls.
        const int32_t k = (h & 3) + 1;
        int32_t band = -1;
        // The limits fall from index 0 to 3, so the lowest band has to be tested first. Started at
        // 100, a spark at 60 is not below 54 but is below 75 and gets band 3. At or above the
        // first limit it keeps its colour.
        if (h < m_heightThresholds[3])
            band = 4;
        else if (h < m_heightThresholds[2])
            band = 3;
        else if (h < m_heightThresholds[1])
            band = 2;
        else if (h < m_heightThresholds[0])
            band = 1;
        if (band > 0)
            p.SetColor(sparkleemit::Brightened(m_colours[band], k));
        // About half of the time the spark turns round sideways, which makes it waver. These
        // sparks have a y speed of 0, so the scaling in SetVelocity has nothing to change.
        if ((m_mode & ModeDirected) == 0 && (crt::rand() & 4) != 0)
            p.SetVelocity(-p.velX, p.velY, p.velZ);
        // The fall is worked out here and not by CParticle::Update, so gravity adds up in spite of
        // the constant-fall flag: from rest with gravity 50 a spark drops 50, then 100, then 150
        // units.
        const int32_t step = p.velZ - p.gravity;
        p.posZ = std::max(0, p.posZ + step);
        if (p.posZ > 0) {
            p.posX += p.velX;
            p.posY += p.velY;
            p.velZ = step;
            if (kept != i)
                m_particles[kept] = p;
            ++kept;
        }
    }
    m_particles.erase(m_particles.begin() + static_cast<ptrdiff_t>(kept), m_particles.end());
    // Tested before the next ring burst, so a ring whose sparks have all landed ends even with
    // bursts left. After the delete no member may be read.
    if (m_particles.empty()) {
        CGameObject::RemoveFromArea();
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry != nullptr &&
            g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
                CGameObjectRegistry::kDone)
            delete this;
        return;
    }
    if ((m_mode & ModeRing) != 0 && m_burstsDone < m_burstCount) {
        // The mask starts the eight offsets again when more than eight bursts are asked for.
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
    const int32_t px = x - (w >> 1);
    const int32_t py = m_mode == ModeRing ? y - z - 16 : m_mode == ModeDirected ? y - z - 50 : y - z;
    // False means that nothing was drawn, so falling through to the work surface cannot draw a
    // spark twice.
    if (particledraw::SparksStraight(view, surface, m_drawRect, POINT{px, py}, POINT{x, y}, m_particles))
        return;
    particledraw::ThroughWorkSurface(view, surface, m_drawRect, POINT{px, py}, POINT{x, y}, 0,
                                     [&](void* pBits, LONG pitch) {
                                         for (CParticle& p : m_particles)
                                             p.Render(pBits, pitch, m_drawRect, CParticle::ModePoint, 5);
                                     });
}

CParticleCloud::CParticleCloud(CGameArea* area, int32_t x, int32_t y, int32_t height, uint16_t value, int16_t kind,
                               int32_t strength)
    : m_area(area), m_point{x, y}, m_height(height), m_direction(value), m_kind(kind), m_strength(strength)
{
    SetDrawRect();
    GenerateDrops();
}

CParticleCloud::~CParticleCloud()
{
    // Both lists own their particles; whatever has not run out by now is freed here.
    while (!m_drops.IsEmpty())
        delete m_drops.RemoveHead();
    while (!m_splashes.IsEmpty())
        delete m_splashes.RemoveHead();
}

#include "frame/Dravek.h"

namespace bloodcloud {

// The work surface the cloud is composed in: the display mode's, else the
// main mode's 160 by 160.
SIZE WorkSurfaceSize()
{
    DWORD w = 0, h = 0;
    CDisplayMode* pMode = CColorPalette::GetCurrentDisplayMode();
    if (pMode != nullptr && pMode->GetFXSurfaceSize(w, h) && w > 0 && h > 0)
        return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
    return SIZE{CMainDisplayMode::FXSurfaceSize, CMainDisplayMode::FXSurfaceSize};
}

int32_t R(int32_t range)
{
    return GetRandomInRange(range, 0);
}

} // namespace bloodcloud

void CParticleCloud::SetDrawRect()
{
    const SIZE work = bloodcloud::WorkSurfaceSize();
    // Taking one off first keeps the rectangle within the work surface: a side of 160 gives 79
    // each way, 158 in all.
    const int32_t hw = (work.cx - 1) >> 1, hh = (work.cy - 1) >> 1;
    const int32_t x = m_point.x, y = m_point.y;
    m_drawRect = {std::max(0, x - hw), std::max(0, y - m_height - hh), x + hw, y - m_height + hh};
    // The origin is not cut at 0 as the rectangle is, so near the area's left or top edge the two
    // differ.
    m_originX = x - hw;
    m_originY = y - m_height - hh;
}

// Fills m_drops with groups, each a main drop and its random followers, all rising from one ground
// point at one height. Returns the number of drops made.
int32_t CParticleCloud::GenerateDrops()
{
    using bloodcloud::R;
    const int64_t fine = static_cast<int64_t>(m_strength) << 10;
    // Starting heights run upwards from a fifth of the strength, over a span of three fifths:
    // strength 50 gives a low of 10240 and a span of 30720, or 10 and 30 pixels.
    const auto low = static_cast<int32_t>((fine * 2) / 10);
    const auto span = static_cast<int32_t>((fine * 8) / 10 - low);
    m_renderMode = 2;
    CParticle drop;
    // A trail length of 1 makes a landed drop report 1 once and then 2, so it throws a single
    // splash.
    drop.SetTrailLength(1);
    // Update and Render stop at the first drop whose delay has not come, so drops must be added in
    // the order of their delays. All those made here share one.
    drop.SetDelay(m_ticks);
    const int32_t groundX = static_cast<int32_t>(static_cast<int64_t>(m_point.x) << 10);
    const int32_t groundY = static_cast<int32_t>(((static_cast<int64_t>(m_point.y) << 10) * 4) / 3);
    int32_t made = 0;
    // `t` moves on by a random amount, so the number of groups differs from cloud to cloud.
    for (int32_t t = 0; t < 30;) {
        int32_t vx = -6000 + R(12000);
        int32_t vy = -6000 + R(12000);
        const int32_t h0 = low + R(span);
        const int32_t followers = R(20);
        drop.SetPosition(groundX, groundY, h0);
        // The main drop keeps whatever velocity the last follower left.
        drop.SetColor(m_colours[R(2)]);
        m_drops.AddTail(new CParticle(drop));
        ++made;
        for (int32_t j = 0; j < followers; ++j) {
            drop.SetColor(m_colours[R(2)]);
            // SetVelocityVector stores the values raw, so the 3/4 for y is applied here.
            const int32_t v[3] = {vx, (vy * 3) >> 2, R(8000)};
            drop.SetVelocityVector(v);
            m_drops.AddTail(new CParticle(drop));
            ++made;
            // Each follower goes 50 units further on both axes than the last, which draws the
            // group out into a streak.
            vx += 50;
            vy += 50;
        }
        t += R(5);
    }
    return made;
}

// Advances splashes and drops by one tick and frees the finished ones. False tells the caller that
// both lists are empty and the cloud is over.
bool CParticleCloud::Update()
{
    ++m_ticks;
    for (POSITION pos = m_splashes.GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        // GetNext moves `pos` on before the entry can be removed, so RemoveAt(here) does not break
        // the walk.
        CParticle* pSplash = m_splashes.GetNext(pos);
        if (pSplash->Update() == 2) {
            m_splashes.RemoveAt(here);
            delete pSplash;
        }
    }
    for (POSITION pos = m_drops.GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CParticle* pDrop = m_drops.GetNext(pos);
        if (pDrop->GetDelay() > m_ticks)
            break;
        const int32_t result = pDrop->Update();
        DK_ASSERT(result >= 0 && result <= 2);
        if (result == 2) {
            m_drops.RemoveAt(here);
            delete pDrop;
        } else if (result == 1 && pDrop->IsSplashed() == 0) {
            // The splash starts as a copy to keep the colour, then gets the landing point at
            // height 0 and a new upward speed. The splashes were walked earlier in this tick, so
            // it first moves on the next one.
            auto* pSplash = new CParticle(*pDrop);
            m_splashes.AddTail(pSplash);
            pSplash->SetPosition(pDrop->posX, pDrop->posY, 0);
            // SetVelocity takes 3/4 of the drop's y speed, so the splash drifts less that way. The
            // added 1024 gives it at least a pixel of rise per tick.
            pSplash->SetVelocity(pDrop->velX, pDrop->velY, (bloodcloud::R(4) << 10) + 1024);
            pSplash->SetTrailLength(2);
        }
    }
    return !m_drops.IsEmpty() || !m_splashes.IsEmpty();
}

void CParticleCloud::Render(int32_t /*unused*/, int32_t surface)
{
    if (m_area == nullptr)
        return;
    CVantorix& view = m_area->viewport;
    CDisplayMode* pMode = view.displayMode != nullptr ? view.displayMode : CColorPalette::GetCurrentDisplayMode();
    DK_ASSERT(pMode != nullptr && surface >= 0 && static_cast<DWORD>(surface) < pMode->GetSurfaceCount());
    // Repeats the assertion's test so that a bad surface index is turned away where assertions are
    // compiled out.
    if (pMode == nullptr || surface < 0 || static_cast<DWORD>(surface) >= pMode->GetSurfaceCount())
        return;
    if (m_drops.IsEmpty() && m_splashes.IsEmpty())
        return;
    const RECT shown = view.GetWorldViewRect();
    if (m_drawRect.right <= shown.left || m_drawRect.left >= shown.right || m_drawRect.bottom <= shown.top ||
        m_drawRect.top >= shown.bottom)
        return;
    particledraw::ThroughWorkSurface(
        view, surface, m_drawRect, POINT{m_originX, m_originY}, m_point, m_height, [&](void* pBits, LONG pitch) {
            // Splashes go first, so drops still in flight are drawn over them.
            for (POSITION pos = m_splashes.GetHeadPosition(); pos != nullptr;)
                m_splashes.GetNext(pos)->Render(pBits, pitch, m_drawRect, CParticle::ModePoint, 5);
            for (POSITION pos = m_drops.GetHeadPosition(); pos != nullptr;) {
                CParticle* pDrop = m_drops.GetNext(pos);
                if (pDrop->GetDelay() > m_ticks)
                    break;
                // In plus mode the size is picked again for each drop in each frame, so the drops
                // flicker.
                if (m_renderMode == CParticle::ModePlus)
                    pDrop->Render(pBits, pitch, m_drawRect, CParticle::ModePlus, bloodcloud::R(5) + 1);
                else
                    pDrop->Render(pBits, pitch, m_drawRect, m_renderMode, 5);
            }
        });
}

// ---- Sparkle missiles and the drifting sparkle --------------------------------------
#include <cmath>

// ---------------------------------------------------------------------------
// The sparkle missiles

namespace sparklemissile {

// Takes and gives back one's own registration; false when the registry
// refused (the object is then deleted by the caller).
bool Unregister(CGameObject& object)
{
    CGameObject* pObject = nullptr;
    return g_pObjectRegistry != nullptr &&
           g_pObjectRegistry->Delete(object.m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
               CGameObjectRegistry::kDone;
}

} // namespace sparklemissile

CGameSparkle* CGameSparkleMissile::NewShower(uint16_t mode, uint16_t burstCount)
{
    // Fifteen sparks in a box of 10 by 10. The burst speed of 1000 has an effect in directed mode
    // alone, on arrival.
    return new CGameSparkle(m_colourSet, mode, burstCount, 15, 1000, 10, 10);
}

CGameSparkle* CGameSparkleCellsMissile::NewShower(uint16_t mode, uint16_t burstCount)
{
    return new CGameSparkleCells(m_cell, mode, burstCount, 1000, 5, 1);
}

bool CGameSparkleMissile::PlaceShower(CGameSparkle* pShower)
{
    // True means the shower was handed over, not that the registry took it.
    if (pShower == nullptr || m_pArea == nullptr)
        return false;
    // A shower the registry refuses deletes itself.
    pShower->AddToArea(m_pArea, m_pos, m_height, LIST_SORTED);
    return true;
}

bool CGameSparkleMissile::Launch(CGameArea* area, CGameObject* source, CGameObject* target, int32_t value,
                                 int32_t height, uint16_t colourSet)
{
    DK_ASSERT(area != nullptr && source != nullptr && target != nullptr);
    // Ids are kept, not pointers, because either object may vanish while the missile is in flight.
    m_sourceId = source->m_id;
    m_targetId = target->m_id;
    m_launchValue = value;
    const POINT from = source->m_pos, to = target->m_pos;
    // Starts 10 pixels out from the source on both axes, on the target's side; equal coordinates
    // count as the positive side.
    const POINT start = {to.x < from.x ? from.x - 10 : from.x + 10, to.y < from.y ? from.y - 10 : from.y + 10};
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    CGameObject::AddToArea(area, start, height, LIST_BACK);
    m_colourSet = colourSet;
    // The precise position is kept in 1024ths with y stretched to the ground plane; m_pos is
    // derived from it on each moving tick.
    m_posX = static_cast<int32_t>(static_cast<int64_t>(start.x) << 10);
    m_posY = static_cast<int32_t>(((static_cast<int64_t>(start.y) << 10) * 4) / 3);
    // A ring makes one burst a tick, so asking for m_delay bursts keeps it busy while the missile
    // waits.
    PlaceShower(NewShower(CGameSparkle::ModeRing, static_cast<uint16_t>(m_delay)));
    return true;
}

void CGameSparkleMissile::Update()
{
    // With a delay of 8 the first eight calls return here and the ninth moves the missile.
    if (m_ticks++ < m_delay)
        return;
    CGameObject* pTarget = nullptr;
    // Without its target the missile stays where it is and tries again on the next tick.
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone)
        return;
    // Arrival means sharing a 16 by 12 cell with the target point noted on an earlier tick, since
    // a step rarely ends exactly on it.
    if (m_pos.x / 16 == m_targetX / 16 && m_pos.y / 12 == m_targetY / 12) {
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        // Arrive may delete this object, so the share is given back first and Update returns at
        // once.
        Arrive();
        return;
    }
    const POINT to = pTarget->m_pos;
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
    // The step is worked out again only when the target has moved, which also covers the first
    // moving tick.
    if (to.x != m_targetX || to.y != m_targetY) {
        const int64_t dx = static_cast<int64_t>(to.x) - m_pos.x;
        const int64_t dy = (static_cast<int64_t>(to.y) * 4) / 3 - (static_cast<int64_t>(m_pos.y) * 4) / 3;
        const auto dist = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5);
        // Standing on the target's new point: keep the step it had.
        if (dist != 0) {
            // Splits the speed along the way to the target: dx 30 and a stretched dy of 40 make a
            // distance of 50, so speed 10 gives 6144 and 8192, or 6 and 8 pixels a tick.
            m_velX = static_cast<int32_t>((dx << 10) * m_speed / dist);
            m_velY = static_cast<int32_t>((dy << 10) * m_speed / dist);
        }
        m_targetX = to.x;
        m_targetY = to.y;
    }
    m_posX += m_velX;
    m_posY += m_velY;
    m_pos.x = m_posX >> 10;
    m_pos.y = static_cast<int32_t>((static_cast<int64_t>(m_posY) * 3) / 4) >> 10;
    // A new shower is left at each step and falls by itself, which forms the missile's trail.
    PlaceShower(NewShower(CGameSparkle::ModeShower, 25));
}

void CGameSparkleMissile::Arrive()
{
    CGameSparkle* pBurst = NewShower(CGameSparkle::ModeDirected, 25);
    pBurst->SetTarget(-m_velX, -m_velY);
    PlaceShower(pBurst);
    CGameObject::RemoveFromArea();
    if (sparklemissile::Unregister(*this))
        delete this;
}

// ---------------------------------------------------------------------------
// The drifting sparkle

CGameSparkleDrift::CGameSparkleDrift(int32_t reentryRangeX, int32_t reentryRangeY, uint16_t colourSet,
                                     uint16_t mode, uint16_t burstCount)
    : CGameSparkle(colourSet, mode, burstCount, 15, 1000, 10, 10), m_reentryRangeX(reentryRangeX),
      m_reentryRangeY(reentryRangeY)
{
}

uint8_t CGameSparkleDrift::ShiftForGrid(int32_t cells)
{
    // The logarithm below needs a positive argument, so 25 cells or more return early. Update
    // shifts the speed right by the result, which lets a 5 by 5 grid (shift 1) drift faster than a
    // single dot (shift 8).
    if (cells >= 25)
        return 1;
    const auto value = static_cast<int32_t>(std::log(static_cast<double>(25 - cells)) / 0.301029996 - 2);
    const auto shift = static_cast<uint8_t>(value);
    return shift > 1 ? shift : 1;
}

bool CGameSparkleDrift::Place(CGameArea* area, int32_t x, int32_t y, int32_t height, uint8_t listType)
{
    DK_ASSERT(area != nullptr);
    m_viewport = &area->viewport;
    const int32_t W = m_viewport->worldWidth, H = m_viewport->worldHeight;
    // A place too close to an edge is moved in from the opposite one: in a world 1000 wide, x = 3
    // becomes 995 - 8 = 987 and x = 1000 becomes 10.
    if (x < 5)
        x = (W - 5) - (x + 5);
    if (x > W - 5)
        x = x - (W - 5) + 5;
    if (y < 5)
        y = (H - 5) - (y + 5);
    if (y > H - 5)
        y = y - (H - 5) + 5;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    CGameObject::AddToArea(area, POINT{x, y}, height, listType);
    // Update moves neither this rectangle nor the dots. Render draws them in this fixed frame and
    // lays the result at the current m_pos.
    m_drawRect = {std::max(0, x - 2), std::max(0, y - 2 - height), x + 2, y + 2};
    int32_t r[7];
    // Drawn one by one into an array because the language leaves open in which order calls inside
    // one expression run.
    for (int32_t& value : r)
        value = crt::rand();
    // Gives 1 to 9, with the middle values more likely than the ends.
    const int32_t columns = r[0] % (5 - r[1] % 5) + r[2] % 5 + 1;
    const int32_t rows = r[3] % (5 - r[4] % 5) + r[5] % 5 + 1;
    const bool cutCorners = (r[6] & 1) != 0;
    m_shift = ShiftForGrid(columns * rows);
    // A single dot is its own corner and would vanish, so it is never cut.
    const bool cut = cutCorners && columns * rows > 1;
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            if (cut && (i == 0 || i == rows - 1) && (j == 0 || j == columns - 1))
                continue;
            // Each channel runs from 1 to 255, so no dot is black.
            const uint32_t red = crt::rand() % 255 + 1;
            const uint32_t green = crt::rand() % 255 + 1;
            const uint32_t blue = crt::rand() % 255 + 1;
            m_particles.push_back(CParticle((x + i) << 10, ((y * 4) / 3 + j) << 10, height << 10, 0, 0, 0,
                                            red | green << 8 | blue << 16, 0, 0, CParticle::FlagConstantFall));
            ++m_dotCount;
        }
    }
    return true;
}

void CGameSparkleDrift::RemoveAndDelete()
{
    CGameObject::RemoveFromArea();
    if (sparklemissile::Unregister(*this))
        delete this;
}

void CGameSparkleDrift::Update()
{
    if (m_active == 0 || m_viewport == nullptr)
        return;
    // Shifting right divides the speed by a power of two: 1024 with shift 8 moves 4 pixels. The
    // mask keeps the shift defined.
    const uint32_t shift = m_shift & 31u;
    int32_t x = m_pos.x + (m_velX >> shift);
    int32_t y = m_pos.y + (m_velY >> shift);
    const RECT view = m_viewport->GetWorldViewRect();
    const int32_t vx = view.left, vy = view.top;
    // A view not laid out yet still picks a place inside its corner.
    const int32_t vw = std::max<int32_t>(1, view.right - view.left), vh = std::max<int32_t>(1, view.bottom - view.top);
    const int32_t W = m_viewport->worldWidth, H = m_viewport->worldHeight;
    // A range of 0 means no scatter and must not reach the modulo.
    auto jitter = [](int32_t range) { return range != 0 ? crt::rand() % range : 0; };
    // Freezes and hides the sparkle without deleting it; later calls of Update and Render return
    // at the top. Clearing both speeds also keeps the vertical test below from acting in the same
    // tick.
    auto stop = [&]() {
        m_velX = 0;
        m_velY = 0;
        m_active = 0;
        m_visible = 0;
    };
    // Leaving counts from 5 pixels outside the view or 5 from the world's edge, and only in the
    // direction of travel, so a sparkle that has just come in at the far side is not sent back.
    if (m_velX < 0 && (x < vx - 5 || x < 5)) {
        if (m_reenter != 0) {
            // Comes back beyond the right edge of the view, up to the re-entry range further out
            // but kept inside the world, at a random height of the view.
            x = std::min(vx + vw + 5 + jitter(m_reentryRangeX), W - 5);
            y = vy + crt::rand() % vh;
        } else {
            x = 5;
            stop();
        }
    } else if (m_velX > 0 && (x > vx + vw + 5 || x > W - 5)) {
        if (m_reenter != 0) {
            x = vx - 5 - jitter(m_reentryRangeX);
            if (x <= 5)
                x = 5;
            y = vy + crt::rand() % vh;
        } else {
            x = W - 5;
            stop();
        }
    }
    // Same rule for the vertical way out, tested on the y that the horizontal case may just have
    // replaced.
    if (m_velY < 0 && (y < vy - 5 || y < 5)) {
        if (m_reenter != 0) {
            x = vx + crt::rand() % vw;
            y = std::min(vy + vh + 5 + jitter(m_reentryRangeY), H - 5);
        } else {
            y = 5;
            stop();
        }
    } else if (m_velY > 0 && (y > vy + vh + 5 || y > H - 5)) {
        if (m_reenter != 0) {
            x = vx + crt::rand() % vw;
            y = vy - 5 - jitter(m_reentryRangeY);
            if (y <= 5)
                y = 5;
        } else {
            y = H - 5;
            stop();
        }
    }
    m_pos = POINT{x, y};
    for (CParticle& p : m_particles) {
        // One random value fills all three channels, so the dots twinkle in greys and lose the
        // colours they were placed with: 0x80 becomes 0x808080.
        const uint32_t grey = crt::rand() % 255 + 1;
        p.SetColor(grey * 0x010101u);
    }
}

void CGameSparkleDrift::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t surface)
{
    if (m_visible == 0 || m_viewport == nullptr)
        return;
    CVantorix& view = *m_viewport;
    const int32_t w = m_drawRect.right - m_drawRect.left, h = m_drawRect.bottom - m_drawRect.top;
    if (w <= 0 || h <= 0)
        return;
    const RECT local = {0, 0, w, h};
    // Centred on the moving position; m_drawRect supplies the size and the dots' frame but not the
    // place on the screen.
    const POINT at = {m_pos.x - (w >> 1), m_pos.y - m_height};
    view.DrawCell(local, 2, surface, at, POINT{0, 0});
    if (!view.LockBackBuffer(local))
        return;
    for (CParticle& p : m_particles)
        p.Render(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch, m_drawRect, CParticle::ModePoint, 5);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, local, at.x, at.y, 0, 0, 0);
}

// (end of sparkle missiles)

// ---- Stain, lightning bolt, null effect and ripple image ----------------------------
#include "projectile/ZvGlobals.h"

#include <vector>

// ---------------------------------------------------------------------------
// The particle stain

namespace particlestain {

// The drawn rectangle around the stain's point by direction: left, top,
// right, bottom.
constexpr int32_t kRects[16][4] = {
    {-40, 0, 40, 40},    {-50, -20, 10, 40},  {-50, -20, 10, 40},  {-50, -20, 10, 40},
    {-50, -30, 0, 30},   {-50, -40, 10, 20},  {-50, -40, 10, 20},  {-50, -40, 10, 20},
    {-30, -40, 40, 0},   {-10, -40, 50, 20},  {-10, -40, 50, 20},  {-10, -40, 50, 20},
    {0, -40, 55, 40},    {-10, -20, 50, 40},  {-10, -20, 50, 40},  {-10, -20, 50, 40},
};

// Leaves the area, gives back the registration and deletes the object when
// the registry let it go.
void RemoveAndDelete(CGameObject* pObject)
{
    pObject->RemoveFromArea();
    CGameObject* pTaken = nullptr;
    if (g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->Delete(pObject->m_id, CGameObjectRegistry::kGameThread, &pTaken, INFINITE) ==
            CGameObjectRegistry::kDone)
        delete pObject;
}

bool Misses(const RECT& a, const RECT& b)
{
    // Edges that only touch count as a miss, since right and bottom lie outside the rectangle.
    return a.right <= b.left || a.left >= b.right || a.bottom <= b.top || a.top >= b.bottom;
}

} // namespace particlestain

CGameParticleStain::CGameParticleStain(int32_t x, int32_t y, uint16_t direction, uint16_t remaining, int32_t value)
    : m_remaining(remaining), m_value(value)
{
    int32_t left, top, right, bottom;
    // Directions 0 to 15 have their own rectangle; a larger value takes the whole work surface
    // centred on the point, for example 80 each way for 160 by 160.
    if (direction <= 15) {
        const int32_t(&r)[4] = particlestain::kRects[direction];
        left = r[0];
        top = r[1];
        right = r[2];
        bottom = r[3];
    } else {
        const SIZE work = bloodcloud::WorkSurfaceSize();
        left = -(work.cx >> 1);
        top = -(work.cy >> 1);
        right = work.cx >> 1;
        bottom = work.cy >> 1;
    }
    m_originX = x + left;
    m_originY = y + top;
    m_drawRect = {std::max(0, x + left), std::max(0, y + top), x + right, y + bottom};
}

// Returns null when the registry refuses. Otherwise the stain is registered, stands in the area
// and is still empty, and the caller fills it through AddParticle.
CGameParticleStain* CGameParticleStain::Create(CGameArea* area, int32_t x, int32_t y, uint16_t direction,
                                               uint16_t remaining, int32_t value)
{
    auto* pStain = new CGameParticleStain(x, y, direction, remaining, value);
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&pStain->m_id, pStain, INFINITE) != CGameObjectRegistry::kDone) {
        delete pStain;
        return nullptr;
    }
    pStain->CGameObject::AddToArea(area, POINT{x, y}, 0, LIST_BACK);
    return pStain;
}

CGameParticleStain::~CGameParticleStain()
{
    while (!m_particles.IsEmpty())
        delete m_particles.RemoveHead();
}

void CGameParticleStain::AddParticle(const CParticle& particle)
{
    auto* pCopy = new CParticle;
    // Takes over position, velocity and colour alone; the rest keeps a new particle's defaults.
    // The raw setter keeps the y speed from being scaled once more.
    pCopy->SetPositionVector(particle.GetPosition());
    pCopy->SetVelocityVector(particle.GetVelocity());
    pCopy->CopyColor(particle);
    m_particles.AddTail(pCopy);
}

void CGameParticleStain::Update()
{
    // An empty stain waits here without counting down, so it can be placed before its particles
    // are added.
    if (m_particles.IsEmpty())
        return;
    // The stain ages in stages: full size while the hold lasts, then one size smaller each tick,
    // and at size 1 it loses one random particle a tick.
    if (m_dotSize > 1) {
        if (m_holdTicks == 0)
            --m_dotSize;
        else
            --m_holdTicks;
        return;
    }
    // The modulo is defined because an empty list has already returned.
    const POSITION pos = m_particles.FindIndex(crt::rand() % m_particles.GetCount());
    delete m_particles.GetAt(pos);
    m_particles.RemoveAt(pos);
    // The end depends on this count and not on the list, so the number given to Create has to fit
    // the particles added. Leftovers are freed by the destructor.
    --m_remaining;
    if (m_remaining == 0)
        particlestain::RemoveAndDelete(this);
}

void CGameParticleStain::Render(CGameArea* area, CDisplayMode* /*mode*/, int32_t surface)
{
    if (area == nullptr)
        return;
    CVantorix& view = area->viewport;
    CDisplayMode* pMode = view.displayMode != nullptr ? view.displayMode : CColorPalette::GetCurrentDisplayMode();
    DK_ASSERT(pMode != nullptr && surface >= 0 && static_cast<DWORD>(surface) < pMode->GetSurfaceCount());
    if (pMode == nullptr || surface < 0 || static_cast<DWORD>(surface) >= pMode->GetSurfaceCount())
        return;
    if (m_particles.IsEmpty() || particlestain::Misses(m_drawRect, view.GetWorldViewRect()))
        return;
    // Kept to 1 to 5, the sizes PlusDot accepts.
    const int32_t size = std::clamp<int32_t>(m_dotSize, 1, 5);
    particledraw::ThroughWorkSurface(view, surface, m_drawRect, POINT{m_originX, m_originY}, m_pos, m_height,
                                     [&](void* pBits, LONG pitch) {
                                         for (POSITION pos = m_particles.GetHeadPosition(); pos != nullptr;)
                                             m_particles.GetNext(pos)->Render(pBits, pitch, m_drawRect,
                                                                              CParticle::ModePlus, size);
                                     });
}

// ---------------------------------------------------------------------------
// The lightning bolt

bool CGameLightningBolt::Launch(CGameArea* area, CGameObject* source, CGameObject* target, const int32_t* pRecord,
                                int32_t height, int32_t /*unused*/)
{
    DK_ASSERT(area != nullptr && source != nullptr && target != nullptr && pRecord != nullptr);
    m_sourceId = source->m_id;
    m_targetId = target->m_id;
    m_pRecord = pRecord;
    // The first number of the record is how many ticks the bolt lasts once its delay is over.
    m_duration = static_cast<int16_t>(*pRecord);
    m_targetX = target->m_pos.x;
    m_targetY = target->m_pos.y;
    const POINT from = source->m_pos;
    // The bolt leaves 15 pixels to the side and 11 rows away from the source, toward the target;
    // equal coordinates take the positive side.
    m_startX = m_targetX < from.x ? from.x - 15 : from.x + 15;
    m_startY = m_targetY < from.y ? from.y - 11 : from.y + 11;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    // m_pos holds the way from start to target, not a place in the area; Render works from the
    // start and target fields instead.
    CGameObject::AddToArea(area, POINT{m_targetX - m_startX, m_targetY - m_startY}, height, LIST_SORTED);
    return true;
}

void CGameLightningBolt::Update()
{
    // Two stages: the delay runs down first, then the duration, and the bolt is removed on the
    // call that finds the duration at 0.
    if (m_delay <= 0) {
        if (m_duration == 0)
            particlestain::RemoveAndDelete(this);
        else
            --m_duration;
        return;
    }
    if (--m_delay != 0)
        return;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        // Back to 1, so the next tick tries the target again and Render goes on showing nothing.
        m_delay = 1;
        return;
    }
    // The end point is read again when the delay runs out, as the target may have moved since the
    // launch; it then stays fixed for the bolt's life.
    m_targetX = pTarget->m_pos.x;
    m_targetY = pTarget->m_pos.y;
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
    m_pos = POINT{m_targetX - m_startX, m_targetY - m_startY};
}

void CGameLightningBolt::Render(CGameArea* area, CDisplayMode* /*mode*/, int32_t surface)
{
    if (m_delay != 0 || area == nullptr)
        return;
    CVantorix& view = area->viewport;
    int32_t vx = 0, vy = 0;
    view.GetViewPosition(vx, vy);
    // Makes (vx, vy) the value that turns area into screen pixels by subtraction: a view at 500
    // drawn from screen column 10 gives 490, so area x 520 lands at 30.
    vx -= view.viewRect.left;
    vy -= view.viewRect.top;
    const int32_t h = m_height;
    view.DrawLightningBolt(surface, view.viewRect, m_startX - vx, m_startY - vy - h, m_targetX - vx,
                           m_targetY - vy - h, 0xFFFFFF, 0xFF7800, 0xFF0000);
}

// ---------------------------------------------------------------------------
// The ripple image

BOOL CBitmapImageRipple::Render24To16Effects(BYTE* pDest, LONG nPitch, const BYTE* pSource, int nColumns, int nRows,
                                             int nSkip, DWORD dwFlags)
{
    // Step, phase and amplitude are static and so shared by all ripple images: each drawing moves
    // the wave on for the next. A step of 0 marks the first use, which picks 1 to 4.
    if (s_step == 0)
        s_step = static_cast<int8_t>(1 + crt::rand() % 4);
    if (pDest == nullptr || pSource == nullptr || nColumns <= 0 || nRows <= 0 || nSkip < 0)
        return TRUE;
    const int32_t w = nColumns, h = nRows;
    // A source row is three bytes a pixel plus nSkip bytes of padding. The copy keeps that layout
    // because the base class reads it with the same nSkip.
    const size_t stride = static_cast<size_t>(w) * 3 + static_cast<size_t>(nSkip);
    std::vector<BYTE> work(stride * static_cast<size_t>(h), 0);
    const double* pCos = g_pSpellVisualMode != nullptr ? g_pSpellVisualMode->m_cosineTable : nullptr;
    const double* pSin34 = g_pSpellVisualMode != nullptr ? g_pSpellVisualMode->m_scaledSineTable : nullptr;
    const double amplitude = s_amplitude;
    // Brings the shared phase into 0 to 359, also from a negative value (-10 becomes 350), before
    // it indexes the tables.
    int32_t phase = ((s_phase % 360) + 360) % 360;
    for (int32_t i = 0; i < h; ++i) {
        BYTE* out = work.data() + stride * static_cast<size_t>(i);
        for (int32_t j = 0; j < w; ++j, out += 3) {
            double c, s34;
            if (pCos != nullptr) {
                c = pCos[phase];
                s34 = pSin34[phase];
            } else {
                // Without the tables the same values are computed from degrees; the sine is taken
                // at 3/4, which flattens the wave vertically.
                const double r = phase * 0.017453292519444445;
                c = std::cos(r);
                s34 = std::sin(r) * 3.0 / 4.0;
            }
            // The displacement is cut toward zero: amplitude 5 at phase 60 gives dx 2 and dy 3.
            const auto dx = static_cast<int32_t>(amplitude * c);
            const auto dy = static_cast<int32_t>(amplitude * s34);
            // The phase moves a degree with each pixel and is not reset at a new row, so the
            // pattern slants across rows.
            phase = phase == 359 ? 0 : phase + 1;
            int32_t si = i, sj = j;
            // A displaced position outside the image falls back to the pixel itself, so nothing is
            // read beyond the source.
            if (j + dx >= 0 && j + dx < w && i + dy >= 0 && i + dy < h) {
                si = i + dy;
                sj = j + dx;
            }
            // Reads from the untouched source and writes to the copy; working in place would
            // displace pixels that were already displaced.
            std::memcpy(out, pSource + stride * static_cast<size_t>(si) + static_cast<size_t>(sj) * 3, 3);
        }
    }
    s_phase = phase;
    // The amplitude swings between about -10 and 10: with a step of 3 it goes from 9 to 12, the
    // step turns, and the next drawing is back at 9.
    s_amplitude += s_step;
    if (s_amplitude >= 10 || s_amplitude <= -10)
        s_step = static_cast<int8_t>(-s_step);
    CBitmapImage::Render24To16Effects(pDest, nPitch, work.data(), w, h, nSkip, dwFlags);
    return TRUE;
}
// (end of stain and ripple image)
