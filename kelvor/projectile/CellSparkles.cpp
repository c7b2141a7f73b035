// The sparkle of cell particles: each particle owns a small cell animation
// that plays as it falls; it may bounce on landing and goes when it lands
// for good or its animation reaches its last frame. All particles are drawn
// with the first particle's image. Game tick only; Render inside the area's
// draw.
#include "projectile/NewSpellEffects.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CellPlayback.h"
#include "ui/Tvideo.h"
#include "video/DkVidImage.h"

namespace cellsparkles {

// Largest side drawn in one piece; Render splits bigger frames into tiles.
constexpr int32_t kTileSide = 160;
// Makes SetCell build a LuminanceCell instead of a plain image.
constexpr uint32_t kLuminance = 0x40;
constexpr uint32_t kDrawAreaLight = 0x10000;
constexpr uint32_t kDrawOverrideTint = 0x20000;
constexpr DWORD kBlitCopyView = 1;
constexpr int32_t kBox = 10;
constexpr int32_t kFlagsConstantFall = 1;
constexpr int32_t kRingFallBase = 50;
constexpr int32_t kGravityStep = 10;

// Ring burst offsets of the box, walked one per tick.
constexpr POINT kRing[8] = {{11, -5}, {5, 5}, {-5, 11}, {-15, 5}, {-21, -5}, {-15, -15}, {-5, -21}, {5, -15}};

// Whether the image has played its sequence: only the first particle's
// image is ever drawn (which brings its frame back into the sequence), so the
// others' frames run on past the end. An image without frames never ends
// its burst here, unlike cellplayback::AtLastFrame.
bool BurstImagePlayed(CCellImage& image)
{
    return cellplayback::PlayedToEnd(image, cellplayback::EmptySequence::NotPlayed);
}

// A value drawn uniformly from the integers between v - (v >> 2) and
// v + (v >> 2) (arithmetic shifts).
int32_t Spread(int32_t v)
{
    // For 1000 the range is 750 to 1250. For -1000 the shift gives -250, so a is -750 and b is
    // -1250, which is why the two are ordered below. Values 0 to 3 shift to 0 and come back
    // unchanged.
    const int32_t a = v - (v >> 2);
    const int32_t b = v + (v >> 2);
    const int32_t lo = std::min(a, b);
    const int32_t hi = std::max(a, b);
    // The + 1 includes the upper end and keeps the divisor at least 1 when both ends are equal.
    return lo + crt::rand() % (hi - lo + 1);
}

bool Meets(const RECT& a, const RECT& b)
{
    // The strict comparison means that rectangles which merely touch do not meet: 0 to 10 and 10
    // to 20 share no column. An empty rectangle meets nothing.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

} // namespace cellsparkles

// ---------------------------------------------------------------------------
// The cell particle

CParticleCell::CParticleCell(int32_t x, int32_t y, int32_t height, int32_t dx, int32_t dy, int32_t dheight,
                             COLORREF color, int16_t trail, int32_t grav, uint16_t flagBits,
                             const CResourceName& cellName, int32_t nWallOcclusion, uint32_t nCellFlags,
                             int32_t nBlend, int32_t bounceSwitch)
    : CParticle(x, y, height, dx, dy, dheight, color, trail, grav, flagBits), wallOcclusion(nWallOcclusion),
      blend(nBlend), bounce(bounceSwitch != 0 ? dheight : 0)
{
    // SetCell leaves sequence and frame alone, so they are set afterwards, once the image exists.
    SetCell(cellName, nCellFlags);
    cell->SetSequence(0);
    cell->SetFrame(0);
}

// The image goes with the particle whatever the game's state: nothing else
// frees it.
CParticleCell::~CParticleCell()
{
    delete cell;
}

// Frees the previous image before building the new one, so a pointer taken from cell earlier is
// invalid after this call.
void CParticleCell::SetCell(const CResourceName& cellName, uint32_t nCellFlags)
{
    cellFlags = nCellFlags;
    delete cell;
    if ((nCellFlags & cellsparkles::kLuminance) != 0)
        cell = new LuminanceCell(cellName);
    else
        cell = new CCellImage(cellName);
}

// ---------------------------------------------------------------------------
// The emitter

CGameSparkleCells::CGameSparkleCells(const CResourceName& cell, uint16_t mode, uint16_t emissionTicks,
                                     int32_t speed, int32_t perTick, int32_t bounceSwitch)
    : CGameSparkle(CELL_COLOUR_SET, mode, emissionTicks, static_cast<uint8_t>(perTick),
                   static_cast<uint16_t>(speed), CELL_SPREAD, CELL_SPREAD),
      m_cell(cell), m_bounceSwitch(bounceSwitch)
{
}

CGameSparkleCells::~CGameSparkleCells()
{
    // The list holds plain pointers and owns the particles. The cast is needed for the particle's
    // destructor, and with it the image's, to run.
    while (!m_cellParticles.IsEmpty())
        delete static_cast<CParticleCell*>(m_cellParticles.RemoveHead());
}

BOOL CGameSparkleCells::CanSaveGame(DWORD& strRef)
{
    // A running burst does not hold up saving: the answer is always yes, with -1 as the string
    // reference.
    strRef = static_cast<DWORD>(-1);
    return TRUE;
}

// Column, row and height are whole units and are shifted to 10 fraction bits here; velocities and
// gravity must already be in that scale, so a dx of 4 moves 4/1024 unit per tick. Particles join
// at the tail, which keeps the oldest at the head, where Render takes its image.
void CGameSparkleCells::AddCellParticle(int32_t column, int32_t row, int32_t height, int32_t dx, int32_t dy,
                                        int32_t dheight, COLORREF colour, int32_t gravity)
{
    m_cellParticles.AddTail(new CParticleCell(column << 10, row << 10, height << 10, dx, dy, dheight, colour, 0,
                                              gravity, cellsparkles::kFlagsConstantFall, m_cell, m_wallOcclusion,
                                              m_cellFlags, m_blend, m_bounceSwitch));
}

void CGameSparkleCells::BoxBurst(int32_t bx, int32_t by, COLORREF colour, int32_t g0)
{
    using namespace cellsparkles;
    // A count of 0 makes one particle, as the plain sparkle does: an empty
    // emitter could never end.
    const int32_t n = Count();
    // Particles start at rest vertically and drift sideways in alternate directions. Gravity grows
    // by 10 per particle, so from a base of 50 they fall with 50, 60, 70 and so on and spread out
    // in height.
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t column = bx + crt::rand() % kBox;
        const int32_t row = by + crt::rand() % kBox;
        AddCellParticle(column, row, m_height, (i & 1) != 0 ? 4 : -4, 0, 0, colour, g0 + (i - 1) * kGravityStep);
    }
}

// If the registry refuses the emitter it deletes itself, and nothing is returned to tell: the
// caller must not use the pointer afterwards. The first burst is made here, so Update finds
// particles from its first call.
void CGameSparkleCells::AddToArea(CGameArea* area, const POINT& point, int32_t z, uint8_t listType)
{
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return;
    }
    CGameObject::AddToArea(area, point, z, listType);
    if ((m_mode & ModeDirected) != 0) {
        BurstTowardsTarget();
        return;
    }
    // The box is 10 wide, so starting 5 before the point spreads the particles from -5 to +4
    // around it.
    POINT box = {point.x - 5, point.y - 5};
    if ((m_mode & ModeRing) != 0) {
        // Together with the -5 in y this is the offset of the first ring entry.
        box.x = point.x + 11;
        m_burstsDone = 0;
    }
    BoxBurst(box.x, box.y, 0, m_fallBase);
}

void CGameSparkleCells::BurstTowardsTarget()
{
    const int32_t S = m_burstSpeed;
    // Seven tenths approximates the diagonal share of the speed: S = 1000 gives 700 on both axes,
    // a length of about 990, so diagonal jets are nearly as fast as straight ones.
    const int32_t s = (S * 7) / 10;
    // The first jet of the plain sparkle's table, by direction / 2.
    const POINT jets[8] = {{s, s}, {0, S}, {-s, s}, {-S, 0}, {-s, -s}, {0, -S}, {s, -s}, {S, 0}};
    const int32_t x = m_pos.x, y = m_pos.y;
    // Halving the direction maps two neighbouring directions to one jet; the direction must lie
    // between 0 and 15 to stay inside the table.
    const POINT jet = jets[DirectionTowards(m_target.x - x, m_target.y - y) / 2];
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        // Start points lie on even offsets from -10 to +8 around the emitter.
        const int32_t column = x - 10 + 2 * (crt::rand() % 10);
        const int32_t row = y - 10 + 2 * (crt::rand() % 10);
        // An upward speed from 500 to 1500, which the particle's gravity then wears down tick by
        // tick.
        const int32_t dheight = 500 + crt::rand() % 1001;
        const int32_t dy = cellsparkles::Spread(jet.y);
        const int32_t dx = cellsparkles::Spread(jet.x);
        AddCellParticle(column, row, m_height, dx, dy, dheight, m_colours[0], m_fallBase + i * 10);
    }
}

void CGameSparkleCells::Update()
{
    using namespace cellsparkles;
    // Holds between ticks because the emitter leaves the area as soon as its last particle goes.
    DK_ASSERT(!m_cellParticles.IsEmpty());
    for (POSITION pos = m_cellParticles.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the current position is kept for RemoveAt; the loop can then go
        // on after a removal.
        const POSITION here = pos;
        auto* p = static_cast<CParticleCell*>(m_cellParticles.GetNext(pos));
        p->cell->NextFrame();
        // The tested bit flips the sideways velocity in about half the ticks, which makes the
        // particle flutter; directed jets keep their course.
        if ((m_mode & ModeDirected) == 0 && (crt::rand() & 4) != 0)
            p->SetVelocity(-p->velX, p->velY, p->velZ);
        // Gravity adds up over the ticks: from height 100 at rest with gravity 50, the steps are
        // -50 and -100, and the second one is cut at 0 and lands.
        const int32_t step = p->velZ - p->gravity;
        p->posZ = std::max(0, p->posZ + step);
        if (p->posZ > 0 && !BurstImagePlayed(*p->cell)) {
            p->posX += p->velX;
            p->posY += p->velY;
            p->velZ = step;
            continue;
        }
        // Reached on landing or when the image has played. The rebound speed is spent and then cut
        // by at least 10: from 800 with a random part of 300 it falls to 490. It therefore reaches
        // 0 or less in the end, and the test also keeps the modulus away from 0.
        if (p->bounce > 0) {
            p->velZ = p->bounce;
            p->bounce -= crt::rand() % p->bounce + 10;
            continue;
        }
        // Taken off the list before the delete, so the emitter's destructor cannot free it a
        // second time.
        m_cellParticles.RemoveAt(here);
        delete p;
        if (m_cellParticles.IsEmpty()) {
            // The last particle ends the emitter: it leaves the area, then the registry, and is
            // deleted only when the registry has let go of its id. The return must follow at once,
            // as no member may be touched after the delete.
            CGameObject::RemoveFromArea();
            CGameObject* pObject = nullptr;
            if (g_pObjectRegistry != nullptr &&
                g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
                    CGameObjectRegistry::kDone)
                delete this;
            return;
        }
    }
    // Runs after the loop, so new particles first move on the next tick. The mask walks the ring
    // round again: the ninth burst uses entry 0.
    if ((m_mode & ModeRing) != 0 && m_burstsDone < m_burstCount) {
        const POINT& o = kRing[m_burstsDone & 7];
        ++m_burstsDone;
        BoxBurst(m_pos.x + o.x, m_pos.y + o.y, m_colours[0], kRingFallBase);
    }
}

void CGameSparkleCells::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    using namespace cellsparkles;
    DK_ASSERT(mode != nullptr);
    if (area == nullptr || m_cellParticles.IsEmpty())
        return;
    auto* pFirst = static_cast<CParticleCell*>(m_cellParticles.GetHead());
    CCellImage* pImage = pFirst->cell;
    CBamResource* pResource = pImage != nullptr ? pImage->GetResourceObject() : nullptr;
    if (pResource == nullptr)
        return;
    if (pResource->Demand() == nullptr) {
        pResource->Release();
        return;
    }
    POINT centre = {0, 0};
    SIZE size = {0, 0};
    pImage->GetFrameCenter(centre, FALSE);
    pImage->GetFrameSize(size, FALSE);
    const int32_t w = size.cx, h = size.cy;
    // Rounds up: a width of 160 gives 1 column, 161 gives 2. A width of 0 would also give 1, and
    // 256 columns would wrap to 0 in the 8-bit count, hence the separate tests below.
    const auto columns = static_cast<uint8_t>((w - 1) / kTileSide + 1);
    const auto rows = static_cast<uint8_t>((h - 1) / kTileSide + 1);
    if (w <= 0 || h <= 0 || columns == 0 || rows == 0) {
        pResource->Release();
        return;
    }
    const int32_t tileWidth = w / columns;
    const int32_t tileHeight = h / rows;
    const RECT frame = {0, 0, w, h};
    const RECT tileRect = {0, 0, tileWidth, tileHeight};

    CVantorix& view = area->viewport;
    uint32_t baseFlags = pFirst->cellFlags;
    if (pFirst->useViewportTint != 0 && view.lightingOverride != CVantorix::NoLight) {
        baseFlags |= kDrawOverrideTint;
        pImage->m_imageState.SetTintColor(view.lightingOverride);
    }
    // Done once before the loop, since all the particles share this image.
    pImage->RealizePaletteForDraw(baseFlags);
    const RECT shown = view.GetWorldViewRect();

    for (POSITION pos = m_cellParticles.GetHeadPosition(); pos != nullptr;) {
        auto* p = static_cast<CParticleCell*>(m_cellParticles.GetNext(pos));
        // Height is subtracted from the row, so a higher particle appears further up, and then the
        // fraction bits are dropped.
        const POINT at = {p->posX >> 10, (p->posY - p->posZ) >> 10};
        const RECT screen = {at.x - centre.x, at.y - centre.y, at.x - centre.x + w, at.y - centre.y + h};
        if (!Meets(screen, shown))
            continue;
        // A fresh copy per particle, so the area light bit of one does not pass to the next.
        uint32_t flags = baseFlags;
        if (p->litByArea != 0) {
            POINT lightAt = at;
            // The terrain offset moves only the point where the light is read; the particle is
            // still drawn at its own position.
            lightAt.y += area->GetHeightOffset(at, p->lightMode);
            pImage->m_imageState.SetTintColor(area->GetLightColor(lightAt, p->lightMode));
            flags |= kDrawAreaLight;
        }
        const DWORD blit = static_cast<DWORD>(p->blitFlags);
        POINT point = at;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                if (view.DrawCell(tileRect, blit | kBlitCopyView, surface, point, centre) &&
                    view.LockBackBuffer(tileRect)) {
                    if (columns == 1 && rows == 1) {
                        view.RenderIntoBackBufferClipped(pImage, frame, centre.x, centre.y, flags, p->blend);
                    } else {
                        // Cuts this tile's part out of the full frame: with 100-wide tiles, column
                        // 1 covers 100 to 200.
                        const RECT part = {c * tileWidth, r * tileHeight, (c + 1) * tileWidth,
                                           (r + 1) * tileHeight};
                        pImage->RenderToBuffer(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch, 0, 0, part,
                                               TRUE, flags, p->blend);
                    }
                    if (p->wallOcclusion != 0)
                        view.DrawPolygon(point.x, point.y, 0, centre, screen, static_cast<uint8_t>(p->wallMode),
                                         blit);
                    view.UnlockBackBuffer(nullptr, POINT{0, 0});
                    view.DrawSurface(surface, tileRect, point.x, point.y, centre.x, centre.y, blit);
                }
                // Advances even when the tile could not be drawn, so the tiles after it keep their
                // places.
                point.x += tileWidth;
            }
            point.x = at.x;
            point.y += tileHeight;
        }
    }
    // Balances the Demand above; the image data has to stay available until the last particle is
    // drawn.
    pResource->Release();
}
