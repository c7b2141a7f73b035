// Cell visuals whose frames may outgrow the viewport's work surface, drawn
// in tiles of at most 160 x 160, and the visuals that draw a row of
// translucent after-images behind themselves while they move. Updates run
// on the game tick; Render inside the area's draw.
#include "projectile/NewSpellEffects.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/DkAssert.h"
#include "frame/DkCpuInfo.h"
#include "game/CGameObjectRegistry.h"
#include "ui/Tvideo.h"
#include "video/DkVidImage.h"

namespace largecells {

constexpr int32_t kTileSide = 160;
constexpr uint32_t kDrawTranslucent = 0x2;
constexpr uint32_t kDrawAreaLight = 0x10000;
constexpr uint32_t kDrawOverrideTint = 0x20000;
constexpr DWORD kBlitCopyView = 1;
constexpr DWORD kBlitMirror = 4;
// The trail's images: the newest by its luminance, the others translucent,
// a lone image at half strength.
constexpr uint32_t kTrailNewestFlags = 0x40;
constexpr int32_t kTrailSingleLevel = 128;
constexpr uint8_t kTrailSpacingShift = 2;

bool Intersect(RECT& out, const RECT& a, const RECT& b)
{
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

bool Meets(const RECT& a, const RECT& b)
{
    RECT unused;
    return Intersect(unused, a, b);
}

int32_t HasMmx()
{
    return GetSystemInfo().m_cpuInfo.HasMmx() ? 1 : 0;
}

// A position step, shifted right arithmetically; wide enough for any pair of
// positions.
int32_t Spacing(int32_t now, int32_t before, uint8_t shift)
{
    return static_cast<int32_t>((static_cast<int64_t>(now) - before) >> std::min<int>(shift, 63));
}

// Where and how a frame is drawn: everything one draw of an image needs but
// the point it is drawn at.
struct FrameDraw {
    CVantorix* view = nullptr;
    CCellImage* image = nullptr;
    int32_t surface = 0;
    RECT frame = {0, 0, 0, 0};      // (0, 0, w, h)
    POINT centre = {0, 0};
    bool mirrored = false;
    DWORD blit = 0;
    uint32_t flags = 0;
    int32_t level = 0;
    int32_t handedHeight = 0;       // lifts the image off the ground point of a glow or second cell
    bool glow = false;
    SIZE glowHalf = {0, 0};
    COLORREF glowGrey = 0;
    COLORREF tint = CVantorix::NoLight;
    bool walls = false;
    uint8_t wallMode = 0;
};

// One image of the frame at the point: in one piece when it fits the work
// surface, else in c x r equal tiles of at most 160 x 160, row by row. The
// caller holds a demand on the cell resource and has handed the draw flags
// to the image.
void DrawFrameAt(const FrameDraw& d, POINT at, const RECT& wallRect)
{
    CVantorix& view = *d.view;
    const int32_t w = d.frame.right - d.frame.left;
    const int32_t h = d.frame.bottom - d.frame.top;
    const auto columns = static_cast<uint8_t>((w - 1) / kTileSide + 1);
    const auto rows = static_cast<uint8_t>((h - 1) / kTileSide + 1);
    if (columns == 0 || rows == 0)
        return;
    auto prepare = [&](const RECT& rect, POINT position, POINT reference) -> bool {
        if (d.glow)
            return view.DrawCellEffect(rect, d.surface, position, reference, d.glowHalf, d.glowGrey, d.tint,
                                       d.blit) != FALSE;
        return view.DrawCell(rect, d.blit | kBlitCopyView, d.surface, position, reference) &&
               view.LockBackBuffer(rect);
    };
    if (columns == 1 && rows == 1) {
        if (!prepare(d.frame, at, d.centre))
            return;
        view.RenderIntoBackBufferClipped(d.image, d.frame, d.centre.x, d.centre.y - d.handedHeight, d.flags,
                                         d.level);
        if (d.walls)
            view.DrawPolygon(at.x, at.y, 0, d.centre, wallRect, d.wallMode, d.blit);
        view.UnlockBackBuffer(nullptr, POINT{0, 0});
        view.DrawSurface(d.surface, d.frame, at.x, at.y, d.centre.x, d.centre.y, d.blit);
        return;
    }
    const int32_t tileWidth = w / columns;
    const int32_t tileHeight = h / rows;
    const RECT tileRect = {0, 0, tileWidth, tileHeight};
    POINT position = at;
    POINT reference = d.centre;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            if (prepare(tileRect, position, reference)) {
                const RECT part = {c * tileWidth, r * tileHeight, (c + 1) * tileWidth, (r + 1) * tileHeight};
                d.image->RenderToBuffer(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch, 0, 0, part, TRUE,
                                        d.flags, d.level);
                if (d.walls)
                    view.DrawPolygon(position.x, position.y, 0, reference, wallRect, d.wallMode, d.blit);
                view.UnlockBackBuffer(nullptr, POINT{0, 0});
                view.DrawSurface(d.surface, tileRect, position.x, position.y, reference.x, reference.y, d.blit);
            }
            position.x += tileWidth;
            if (d.mirrored)
                reference.x -= 2 * tileWidth;
        }
        position.x = at.x;
        position.y += tileHeight;
        reference = d.centre;
    }
}

// Holds a demand on the image's cell resource for a run of draws; false
// when the resource cannot be had (nothing is drawn then).
class Demand {
public:
    explicit Demand(CCellImage* image) : m_pResource(image != nullptr ? image->GetResourceObject() : nullptr)
    {
        if (m_pResource != nullptr && m_pResource->Demand() == nullptr) {
            m_pResource->Release();
            m_pResource = nullptr;
        }
    }
    ~Demand()
    {
        if (m_pResource != nullptr)
            m_pResource->Release();
    }
    Demand(const Demand&) = delete;
    Demand& operator=(const Demand&) = delete;
    explicit operator bool() const { return m_pResource != nullptr; }

private:
    CBamResource* m_pResource;
};

// The large frame of a cell projectile or area burst: no blit flags but the
// mirror, the projectile's draw flags with the area light, no override tint
// and no walls, through the area's own viewport. False when the frame fits
// the work surface: the projectile's own render draws it then.
bool RenderLargeFrame(CProjectileCell& cell, CGameArea* area, int32_t surface)
{
    if (area == nullptr || cell.m_pMainCell == nullptr)
        return true;
    CVantorix& view = area->viewport;
    const RECT clip = view.GetWorldViewRect();
    if (cell.m_shownFacing != cell.m_facing && cell.m_directionCount > 1)
        cell.UpdateCellSequence(cell.m_pMainCell);
    FrameDraw d;
    cell.GetCellFrameRect(&d.frame, &d.centre, cell.m_pMainCell);
    const int32_t w = d.frame.right - d.frame.left;
    const int32_t h = d.frame.bottom - d.frame.top;
    if (w <= kTileSide && h <= kTileSide)
        return false;

    POINT at = cell.m_pos;
    if (cell.m_groundGlow == 0 && cell.m_secondCellFlag == 0)
        at.y -= cell.m_height;
    if (cell.m_heightMapOffset != 0)
        at.y += area->GetHeightOffset(at, cell.m_listType);
    d.mirrored = cell.m_mirrorFlag != 0 && cell.m_shownFacing > 8;
    RECT screen;
    screen.left = d.mirrored ? at.x - (w - d.centre.x) : at.x - d.centre.x;
    screen.top = at.y - d.centre.y;
    screen.right = screen.left + w;
    screen.bottom = screen.top + h;
    RECT visible;
    if (!Intersect(visible, screen, clip))
        return true;
    d.view = &view;
    d.image = cell.m_pMainCell;
    d.surface = surface;
    d.blit = d.mirrored ? kBlitMirror : 0;
    d.flags = cell.m_drawFlags;
    d.level = cell.m_blendValue;
    if (cell.m_litByArea != 0) {
        d.tint = area->GetLightColor(at, cell.m_listType);
        d.flags |= kDrawAreaLight;
        cell.m_pMainCell->m_imageState.SetTintColor(d.tint);
    }
    d.glow = cell.m_groundGlow != 0;
    d.glowHalf = SIZE{cell.m_glowHalfWidth, cell.m_glowHalfHeight};
    d.glowGrey = RGB(cell.m_glowLevel, cell.m_glowLevel, cell.m_glowLevel);
    const Demand demand(cell.m_pMainCell);
    if (!demand)
        return true;
    cell.m_pMainCell->RealizePaletteForDraw(d.flags);
    DrawFrameAt(d, at, visible);
    // (hasMmx: the portable blitters leave no processor state to end.)
    return true;
}

} // namespace largecells

// ---------------------------------------------------------------------------
// Large cell and large area burst

CSpellVisualLargeCell::CSpellVisualLargeCell(const CResourceName& cell, uint32_t drawFlags) : CProjectileCell(cell)
{
    m_drawFlags = drawFlags;
    if ((drawFlags & DRAW_LUMINANCE) != 0) {
        delete m_pMainCell;
        m_pMainCell = new LuminanceCell(cell);
    }
    hasMmx = largecells::HasMmx();
    m_sparkleColour = 2;
    m_groundGlow = 0;
}

void CSpellVisualLargeCell::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(mode != nullptr);
    if (m_visible == 0)
        return;
    if (!largecells::RenderLargeFrame(*this, area, surface))
        CProjectileCell::Render(area, mode, surface);
}

CSpellVisualLargeCellGroup::CSpellVisualLargeCellGroup(const CResourceName& cell, uint32_t drawFlags,
                                                       int32_t blendValue)
    : CProjectileCellGroup(cell)
{
    delete m_pMainCell;
    if ((drawFlags & CSpellVisualLargeCell::DRAW_LUMINANCE) != 0)
        m_pMainCell = new LuminanceCell(cell);
    else
        m_pMainCell = new CCellImage(cell);
    m_drawFlags = drawFlags;
    m_blendValue = blendValue;
    hasMmx = largecells::HasMmx();
}

void CSpellVisualLargeCellGroup::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    DK_ASSERT(mode != nullptr);
    if (m_visible == 0)
        return;
    if (!largecells::RenderLargeFrame(*this, area, surface))
        CProjectileCellGroup::Render(area, mode, surface);
}

// ---------------------------------------------------------------------------
// After-images of a spell visual

CSpellVisualCellPulse::CSpellVisualCellPulse(const CResourceName& cell, int32_t value1, int32_t value2,
                                             int32_t value3, int32_t value4, int32_t value5, uint8_t nMaxImages,
                                             uint8_t nSpacingShift, uint8_t nLevelBase, uint8_t nLevelStep)
    : CSpellVisualCell(cell, value1, value2, value3, value4, value5), maxImages(nMaxImages), levelBase(nLevelBase),
      levelStep(nLevelStep), spacingShift(nSpacingShift)
{
    // The default level counts back from the oldest image, at 250.
    if (levelBase == DEFAULT_LEVEL)
        levelBase = static_cast<uint8_t>(-6 - (maxImages - 1) * levelStep);
}

void CSpellVisualCellPulse::Update()
{
    if (m_pos.x == lastX && m_pos.y == lastY) {
        if (imageCount > 1)
            --imageCount;
    } else if (imageCount < maxImages) {
        ++imageCount;
    }
    lastX = m_pos.x;
    lastY = m_pos.y;
    CSpellVisualCell::Update();
}

void CSpellVisualCellPulse::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    using namespace largecells;
    DK_ASSERT(mode != nullptr);
    if (m_visible == 0)
        return;
    if (imageCount <= 1) {
        CSpellVisualCell::Render(area, mode, surface);
        return;
    }
    if (viewport == nullptr || m_pMainCell == nullptr)
        return;
    CVantorix& view = *viewport;
    const RECT clip = view.GetWorldViewRect();
    if (m_shownFacing != m_facing && m_directionCount > 1)
        UpdateCellSequence(m_pMainCell);
    FrameDraw d;
    GetCellFrameRect(&d.frame, &d.centre, m_pMainCell);
    const int32_t w = d.frame.right - d.frame.left;
    const int32_t h = d.frame.bottom - d.frame.top;

    // The newest image, placed as the visual alone is.
    POINT at = m_pos;
    if (m_groundGlow != 0 || m_secondCellFlag != 0)
        d.handedHeight = m_height;
    else
        at.y -= m_height;
    if (m_heightMapOffset != 0 && area != nullptr)
        at.y += area->GetHeightOffset(at, m_listType);
    d.mirrored = m_mirrorFlag != 0 && m_shownFacing > 8;
    d.blit = static_cast<DWORD>(blitFlags) | (d.mirrored ? kBlitMirror : 0);
    RECT screen;
    screen.left = d.mirrored ? at.x - (w - d.centre.x) : at.x - d.centre.x;
    screen.top = at.y - d.centre.y;
    screen.right = screen.left + w;
    screen.bottom = screen.top + h;
    RECT visible;
    if (!Intersect(visible, screen, clip))
        return;

    d.flags = m_drawFlags | kDrawTranslucent;
    if (m_litByArea != 0 && area != nullptr) {
        d.tint = area->GetLightColor(at, m_listType);
        d.flags |= kDrawAreaLight;
        m_pMainCell->m_imageState.SetTintColor(d.tint);
    }
    if (useGlobalTint != 0 && view.lightingOverride != CVantorix::NoLight) {
        d.tint = view.lightingOverride;
        d.flags |= kDrawOverrideTint;
        m_pMainCell->m_imageState.SetTintColor(d.tint);
    }
    d.view = &view;
    d.image = m_pMainCell;
    d.surface = surface;
    d.glow = m_groundGlow != 0;
    d.glowHalf = SIZE{m_glowHalfWidth, m_glowHalfHeight};
    d.glowGrey = RGB(m_glowLevel, m_glowLevel, m_glowLevel);
    d.walls = wallOcclusion != 0;
    d.wallMode = static_cast<uint8_t>(wallMode);

    // Spaced back along the last step, the oldest image first.
    const int32_t dx = Spacing(m_pos.x, lastX, spacingShift);
    const int32_t dy = Spacing(m_pos.y, lastY, spacingShift);
    POINT point = {at.x - (imageCount - 1) * dx, at.y - (imageCount - 1) * dy};
    const Demand demand(m_pMainCell);
    if (!demand)
        return;
    m_pMainCell->RealizePaletteForDraw(d.flags);
    for (int32_t i = imageCount - 1; i >= 0; --i) {
        d.level = static_cast<uint8_t>(levelBase + i * levelStep);
        const RECT image = {screen.left + point.x - at.x, screen.top + point.y - at.y,
                            screen.right + point.x - at.x, screen.bottom + point.y - at.y};
        RECT wallRect;
        if (!Intersect(wallRect, image, clip))
            wallRect = image;
        DrawFrameAt(d, point, wallRect);
        point.x += dx;
        point.y += dy;
    }
    // (hasMmx: the portable blitters leave no processor state to end.)
}

// ---------------------------------------------------------------------------
// The trail

CSpellVisualTrail::CSpellVisualTrail(const CResourceName& cell, uint8_t nMaxImages)
    : CSpellVisualLargeCell(cell, DRAW_LUMINANCE), maxImages(nMaxImages),
      levelBase(static_cast<uint8_t>(-16 * nMaxImages - 48))
{
    m_updateMask = 0;
}

bool CSpellVisualTrail::Launch(CGameArea* area, int32_t x, int32_t y, int32_t destX, int32_t destY,
                               int32_t /*unused*/, uint8_t listType)
{
    m_sourceId = -1;
    m_targetId = -1;
    m_area = area;
    m_launchHeight = 0;
    m_remainingHeight = 0;
    int32_t nId = -1;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    m_id = nId;
    AddToArea(area, POINT{x, y}, 0, listType);
    m_fixedPosition = {static_cast<LONG>(int64_t{x} << 10), static_cast<LONG>((int64_t{y} << 10) * 4 / 3)};
    m_destination = {destX, destY};
    SetFacing(GetDirection(destX, destY));
    lastX = m_pos.x;
    lastY = m_pos.y;
    return true;
}

void CSpellVisualTrail::Update()
{
    if (maxImages > 1) {
        if (m_pos.x == lastX && m_pos.y == lastY) {
            if (imageCount > 1)
                --imageCount;
        } else if (imageCount < maxImages) {
            ++imageCount;
        }
    }
    lastX = m_pos.x;
    lastY = m_pos.y;
    CProjectileCell::Update();
}

void CSpellVisualTrail::Render(CGameArea* /*area*/, CDisplayMode* mode, int32_t surface)
{
    using namespace largecells;
    DK_ASSERT(mode != nullptr);
    if (m_visible == 0 || m_area == nullptr || m_pMainCell == nullptr)
        return;
    CVantorix& view = m_area->viewport;
    const RECT clip = view.GetWorldViewRect();
    RECT frame = {0, 0, 0, 0};
    POINT centre = {0, 0};
    GetCellFrameRect(&frame, &centre, m_pMainCell);
    // No tiles: a larger frame shows only what fits the work surface.
    frame.right = std::min<LONG>(frame.right, kTileSide);
    frame.bottom = std::min<LONG>(frame.bottom, kTileSide);
    const int32_t w = frame.right - frame.left;
    const int32_t h = frame.bottom - frame.top;
    if (w <= 0 || h <= 0)
        return;
    auto drawAt = [&](POINT at, uint32_t flags, int32_t level) {
        const RECT screen = {at.x - centre.x, at.y - centre.y, at.x - centre.x + w, at.y - centre.y + h};
        if (!Meets(screen, clip))
            return;
        if (!view.DrawCell(frame, kBlitCopyView, surface, at, centre) || !view.LockBackBuffer(frame))
            return;
        view.RenderIntoBackBufferClipped(m_pMainCell, frame, centre.x, centre.y, flags, level);
        view.UnlockBackBuffer(nullptr, POINT{0, 0});
        view.DrawSurface(surface, frame, at.x, at.y, centre.x, centre.y, 0);
    };
    const POINT at = {m_pos.x, m_pos.y - m_height};
    if (maxImages < 2) {
        drawAt(at, kTrailNewestFlags, kTrailSingleLevel);
        return;
    }
    const int32_t dx = Spacing(m_pos.x, lastX, kTrailSpacingShift);
    const int32_t dy = Spacing(m_pos.y, lastY, kTrailSpacingShift);
    POINT point = {at.x - (imageCount - 1) * dx, at.y - (imageCount - 1) * dy};
    for (int32_t i = imageCount - 1; i >= 0; --i) {
        drawAt(point, i == 0 ? kTrailNewestFlags : kDrawTranslucent, static_cast<uint8_t>(levelBase + i * levelStep));
        point.x += dx;
        point.y += dy;
    }
}
