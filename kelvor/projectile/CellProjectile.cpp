// The cell projectile: a cell animation seen in flight, from its source to
// its target, sinking from its launch height to the target's middle.
#include "projectile/CProjectile.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/LaunchSupport.h"
#include "video/DkVidImage.h"

namespace cellprojectile {

// Positions and steps of the flight keep 10 fraction bits.
constexpr int32_t kFixedOne = 1 << CProjectile::FIXED_SHIFT;
// The work surface the frame is composed in.
constexpr LONG kWorkSurfaceSide = 160;
// Render divides the area position by this to find the visibility cell: x = 100 reads column 3.
constexpr int32_t kFogCellSize = 32;
// Search cells are 16 wide and 12 high, the same 4:3 ratio by which MoveTowards stretches vertical
// distances.
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
constexpr uint8_t kFootprintSize = 3;
// The constructor gives this same value to terrain entries 0, 10 and 13. Render skips the draw
// when the footprint cost comes back equal to it.
constexpr uint8_t kBlocked = 255;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr DWORD kFlagLitByArea = 0x10000;
// The same number as kMirror, but not interchangeable: this bit goes into the cell render flags,
// kMirror into the separate blit argument.
constexpr DWORD kFlagSecondCell = 4;
constexpr DWORD kMirror = 4;
constexpr DWORD kCopyView = 1;

// The trail: a shower of sparks left at each step.
constexpr uint16_t kTrailMode = CGameSparkle::ModeShower;
constexpr uint16_t kTrailBursts = 25;
constexpr uint8_t kTrailCount = 15;
constexpr uint16_t kTrailSpeed = 1000;
constexpr int16_t kTrailSpread = 10;

// The source animation's release: sequence 3 throughout, sequence 2 until
// frame 12.
constexpr int16_t kReleaseSequence = 3;
constexpr int16_t kCastSequence = 2;
constexpr int16_t kCastReleaseFrame = 12;

using launchsupport::CreatureBox;

// Whether the creature's box could be read; the box's half height then.
bool CreatureHalfHeight(int32_t id, int32_t& half)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return false;
    // The cast is unchecked, so the id must belong to a creature; Update tests the object type
    // before it calls.
    auto* pCreature = static_cast<CGameSprite*>(pObject);
    bool bRead = false;
    // Without an animation type there is no frame to measure: half keeps the caller's value and
    // the answer is false. The registry lock is released on this path too.
    if (pCreature->GetAnimation().GetAnimationType() != nullptr) {
        RECT box = {0, 0, 0, 0};
        POINT centre = {0, 0};
        pCreature->GetAnimation().GetCurrentFrameBounds(box, centre, pCreature->m_height);
        half = (box.bottom - box.top) / 2;
        bRead = true;
    }
    g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    return bRead;
}

// A drift component moves toward 0 by the decay.
int32_t Decayed(int32_t value, int32_t decay)
{
    // Stops at 0 rather than crossing it: with a decay of 3, -5 becomes -2 and then 0. The decay
    // must not be negative, or the drift would grow.
    if (value < 0)
        return value > -decay ? 0 : value + decay;
    if (value > 0)
        return value < decay ? 0 : value - decay;
    return 0;
}

int64_t SquaredDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Widening before the subtraction keeps the difference exact, and a difference of 50000 would
    // already overflow a 32-bit square.
    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = int64_t{y1} - y0;
    return dx * dx + dy * dy;
}

} // namespace cellprojectile

CProjectileCell::CProjectileCell(const CResourceName& cell)
{
    m_pMainCell = new CCellImage(cell);
    m_fixedPosition = {0, 0};
    m_step = {0, 0};
    m_drift = {0, 0};
    m_destination = {0, 0};
    // Area units per tick: MoveTowards scales its step by it and Update derives the arrival radius
    // from it.
    m_speed = 10;
    m_sourceId = 0;
    m_targetId = 0;
    m_parentId = -1;
    m_launchHeight = 0;
    m_drawFlags = 0x20000;
    // A table of terrain costs for the footprint test in Render: 255 equals kBlocked, 5 is the
    // cost of all the other terrains.
    for (int i = 0; i < TERRAIN_TABLE_SIZE; ++i)
        m_terrainTable[i] = (i == 0 || i == 10 || i == 13) ? 255 : 5;
}

// The cells go first: the main cell draws through the range palette's
// entries.
CProjectileCell::~CProjectileCell()
{
    delete m_pMainCell;
    m_pMainCell = nullptr;
    delete m_pSecondCell;
    m_pSecondCell = nullptr;
}

// Takes over ownership. On false the object has already deleted itself and the caller must not
// touch it; on true it is registered and placed in the area. The target is read under a share lock
// and its position copied out, so nothing below depends on the target still existing.
bool CProjectileCell::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                           int32_t /*height*/, int16_t /*extra*/)
{
    using namespace cellprojectile;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    // The caller gave the projectile up: one that cannot launch has nobody
    // left to delete it.
    CGameObject* pTarget = nullptr;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    const POINT targetPoint = pTarget->m_pos;
    const bool bTargetIsCreature = pTarget->GetObjectType() == CGameObject::TYPE_CREATURE;
    const RECT box = bTargetIsCreature ? CreatureBox(targetId) : RECT{0, 0, 0, 0};
    g_pObjectRegistry->ReleaseShareFast(targetId);

    launchsupport::Launch launch;
    // The target's share is already released here, so the launch data is worked out from the
    // copied point.
    if (!launchsupport::ReadLaunch(*this, sourceId, targetPoint, launch)) {
        delete this;
        return false;
    }
    const int32_t h = launch.height;
    const POINT start = launch.start;

    // For a creature m_launchHeight is the drop still to be made, not the height itself. A launch
    // at height 60 against a box 40 high gives 60 - 20 = 40, so the flight ends at height 20, the
    // middle of the box.
    if (bTargetIsCreature) {
        const int64_t distance = SquaredDistance(start.x, start.y, targetPoint.x, targetPoint.y);
        // The field has 32 bits, so the 64-bit square is capped instead of wrapping to a negative
        // divisor.
        m_startDistanceSquared = static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
        const auto halfHeight = static_cast<int16_t>((box.bottom - box.top) >> 1);
        m_launchHeight = static_cast<int16_t>(h - halfHeight);
    } else {
        // With a drop of 0 and a divisor of 1 the height formula in Update yields 0 at any
        // distance, so the projectile keeps its launch height.
        m_startDistanceSquared = 1;
        m_launchHeight = 0;
    }
    // Update subtracts the difference between this and the new remainder, so both must start equal
    // or the first tick would make the height jump.
    m_remainingHeight = m_launchHeight;

    // Registration comes before the area: on failure the object is in neither, and a plain delete
    // is enough.
    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, start, h, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    // From here the fixed-point position carries the flight: MoveTowards adds its steps to it and
    // derives m_pos from it.
    m_fixedPosition = ToFixedPoint(start);
    m_destination = targetPoint;
    m_facing = GetDirection(targetPoint.x, targetPoint.y);
    return true;
}

void CProjectileCell::Update()
{
    using namespace cellprojectile;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();
    // Measured to the destination stored by the last MoveTowards, so arrival is judged against
    // where the target was a tick ago, before its new position is read.
    const int64_t distance = SquaredDistance(m_pos.x, m_pos.y, m_destination.x, m_destination.y);
    const int64_t reach = int64_t{m_speed} + 1;
    // At speed 10 the reach is 11, so any squared distance up to 121 arrives. A start distance of
    // 0 must be caught here as well, since it is the divisor of the height formula below.
    if (distance <= reach * reach || m_startDistanceSquared == 0) {
        OnArrival();
        return;
    }

    // Without a target id the flight goes to the stored destination and the height stays as it is.
    if (m_targetId == -1) {
        MoveTowards(m_destination.x, m_destination.y);
    } else {
        CGameObject* pTarget = nullptr;
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
            RemoveAndDelete();
            return;
        }
        // A target that changed area ends the flight. The share has to be given back here because
        // the early return skips the release further down.
        if (pTarget->GetArea() != m_area) {
            g_pObjectRegistry->ReleaseShareFast(m_targetId);
            RemoveAndDelete();
            return;
        }
        if (m_driftingFlag == 0) {
            // The remaining drop shrinks with the square of the distance. With a drop of 40, half
            // way leaves a quarter of the squared distance and so 10: 30 of the 40 units are
            // already lost, and the descent flattens towards the end.
            const auto newHeight = static_cast<int16_t>(int64_t{m_launchHeight} * distance / m_startDistanceSquared);
            // Applying just the change also works backwards: if the target runs away and the
            // distance grows, the projectile rises again.
            m_height -= m_remainingHeight - newHeight;
            m_remainingHeight = newHeight;
        } else if (pTarget->GetObjectType() == CGameObject::TYPE_CREATURE) {
            // While drifting, the height moves one unit per tick towards the creature's current
            // middle, up if the launch was below it and down otherwise. If the box cannot be read
            // the height stays.
            int32_t half = 0;
            if (CreatureHalfHeight(m_targetId, half) && m_height != half)
                m_height += m_launchHeight < 0 ? 1 : -1;
        }
        // Copied while the share is held, because the target may not be read once it is released.
        const POINT targetPoint = pTarget->m_pos;
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        MoveTowards(targetPoint.x, targetPoint.y);
    }

    // Comes after the move, so the sparks appear at the new position and height.
    if (m_sparkleTrailFlag != 0) {
        auto* pSparkle = new CGameSparkle(static_cast<uint16_t>(m_sparkleColour), kTrailMode, kTrailBursts,
                                          kTrailCount, kTrailSpeed, kTrailSpread, kTrailSpread);
        // The sparkle deletes itself when the registry refuses it.
        pSparkle->AddToArea(m_area, m_pos, m_height, LIST_SORTED);
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}

// Advances one tick towards the point. Vertical distances are stretched by 4/3 to match the scale
// of m_fixedPosition, and the step is scaled to m_speed. For an offset of (30, 30) at speed 10, dy
// is 40 and dist 50, so the step is 6 units across and 8 stretched units down, 6144 and 8192 in
// fixed point.
void CProjectileCell::MoveTowards(int32_t x, int32_t y)
{
    using namespace cellprojectile;
    m_facing = GetDirection(x, y);
    const int64_t dx = int64_t{x} - m_pos.x;
    const int64_t dy = int64_t{y} * 4 / 3 - int64_t{m_pos.y} * 4 / 3;
    const auto dist = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    // Both offsets are 0 here, and dividing by dist would fail. The tiny step of 1/1024 unit
    // stands in, without drift and with the destination unchanged.
    if (dist == 0) {
        m_step = {1, 1};
    } else {
        m_step.x = static_cast<LONG>(dx * kFixedOne * m_speed / dist);
        m_step.y = static_cast<LONG>(dy * kFixedOne * m_speed / dist);
        // Keeps the destination on a moving target; the arrival test of the next Update reads it.
        m_destination = {x, y};
        // Drift is added after scaling, in the same fixed-point units, so it can make the step
        // longer or shorter than m_speed.
        m_step.x += m_drift.x;
        m_step.y += m_drift.y;
    }
    m_fixedPosition.x += m_step.x;
    m_fixedPosition.y += m_step.y;
    // Decays after use, so the full drift acts on the first step. A decay of 0 leaves it constant.
    m_drift.x = Decayed(m_drift.x, m_driftDecay);
    m_drift.y = Decayed(m_drift.y, m_driftDecay);
    // The whole-unit position is always derived from the fixed-point one, so fractions carry over
    // between ticks instead of being lost.
    m_pos = ToAreaPoint(m_fixedPosition);
}

void CProjectileCell::SetCellResource(const CResourceName& name)
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetResource(name);
}

// Picks the sequence for the current facing; a null image means the main cell. With mirroring,
// facings on the far side borrow the opposite sequence and Render flips it: facing 12 of 16 uses
// sequence 4, and with 8 directions 12 becomes 6 and then 2.
void CProjectileCell::UpdateCellSequence(CCellImage* image)
{
    CCellImage* pCell = image != nullptr ? image : m_pMainCell;
    if (m_directionCount == 1 || m_facing == m_shownFacing || pCell == nullptr)
        return;
    if (m_directionCount == 16) {
        pCell->SetSequence(static_cast<uint16_t>(m_mirrorFlag != 0 && m_facing > 8 ? 16 - m_facing : m_facing));
    } else if (m_directionCount == 8) {
        const int16_t s = static_cast<int16_t>(m_facing >> 1);
        pCell->SetSequence(static_cast<uint16_t>(m_mirrorFlag != 0 && m_facing >= 10 ? 8 - s : s));
    }
    // Another image must not mark the facing as shown, or the main cell would skip its own change
    // of sequence.
    if (pCell == m_pMainCell)
        m_shownFacing = m_facing;
}

// Gives one frame and one centre that hold both the main cell and what lies under it. With nothing
// under it, the main cell's own box is returned without the height, which Render then takes off
// the anchor instead.
void CProjectileCell::GetCellFrameRect(RECT* frame, POINT* centre, CCellImage* image)
{
    CCellImage* pCell = image != nullptr ? image : m_pMainCell;
    POINT mainCentre = {0, 0};
    SIZE mainSize = {0, 0};
    if (pCell != nullptr) {
        pCell->GetFrameCenter(mainCentre, FALSE);
        pCell->GetFrameSize(mainSize, FALSE);
    }
    // What is drawn under the main cell: the ground glow's box, else the
    // second cell.
    POINT underCentre = {0, 0};
    SIZE underSize = {0, 0};
    if (m_groundGlow != 0) {
        underCentre = {m_glowHalfWidth, m_glowHalfHeight};
        underSize = {2 * m_glowHalfWidth, 2 * m_glowHalfHeight};
    } else if (m_secondCellFlag != 0 && m_pSecondCell != nullptr) {
        m_pSecondCell->GetFrameCenter(underCentre, FALSE);
        m_pSecondCell->GetFrameSize(underSize, FALSE);
    } else {
        *centre = mainCentre;
        *frame = RECT{0, 0, mainSize.cx, mainSize.cy};
        return;
    }
    // Lowering the shared centre by the height leaves room to draw the main cell that far above
    // the ground layer.
    mainCentre.y += m_height;
    *centre = POINT{std::max(mainCentre.x, underCentre.x), std::max(mainCentre.y, underCentre.y)};
    *frame = RECT{0, 0, mainSize.cx + centre->x - mainCentre.x, mainSize.cy + centre->y - mainCentre.y};
    // The box grows to hold both layers about the common centre. A 20x20 main cell centred at (10,
    // 10) at height 30, over a glow with half sizes 15 and 10, gives centre (15, 40) and a frame
    // of 30x50.
    frame->right = std::max<LONG>(frame->right, underSize.cx + centre->x - underCentre.x);
    frame->bottom = std::max<LONG>(frame->bottom, underSize.cy + centre->y - underCentre.y);
}

void CProjectileCell::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    using namespace cellprojectile;
    DK_ASSERT(mode != nullptr);
    if (mode == nullptr || area == nullptr || m_pMainCell == nullptr)
        return;
    DWORD flags = GetDrawFlags();
    COLORREF light = kWhite;
    DWORD mirror = 0;
    const int32_t x = m_pos.x;
    const int32_t y = m_pos.y;
    const int32_t z = m_height;
    if (m_visible == 0 || (area->visibility.GetCell(x / kFogCellSize, y / kFogCellSize) & CVisibility::ViewerBits) == 0)
        return;
    if (area->searchMap.GetFootprintCost(POINT{x / kSearchCellWidth, y / kSearchCellHeight}, m_terrainTable,
                                         kFootprintSize) == kBlocked)
        return;
    if (m_litByArea != 0)
        flags |= kFlagLitByArea;
    if (m_secondCellFlag != 0)
        flags |= kFlagSecondCell;
    // Must precede GetCellFrameRect, which measures the frame of the sequence now set.
    if (m_directionCount > 1)
        UpdateCellSequence(nullptr);

    CVantorix& view = area->viewport;
    const RECT shown = view.GetWorldViewRect();
    RECT frame = {0, 0, 0, 0};
    POINT centre = {0, 0};
    GetCellFrameRect(&frame, &centre, nullptr);
    // The frame is composed in the work surface, so a larger one is cut to its side.
    frame.right = std::min(frame.right, kWorkSurfaceSide);
    frame.bottom = std::min(frame.bottom, kWorkSurfaceSide);

    const bool bUnder = m_groundGlow != 0 || m_secondCellFlag != 0;
    // With a layer underneath, the anchor stays on the ground and the main cell is raised inside
    // the frame; otherwise the anchor itself is raised. At y = 200 and z = 30 the anchor is 200 or
    // 170.
    const int32_t lift = bUnder ? z : 0;
    POINT anchor = {x, bUnder ? y : y - z};
    if (m_heightMapOffset != 0)
        anchor.y += area->GetHeightOffset(POINT{x, y}, m_listType);

    // Uses the facing last given to the cell, so the flip matches the sequence being drawn.
    const bool bMirrored = m_mirrorFlag != 0 && m_shownFacing > 8;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    RECT screen;
    // Mirroring swaps the parts left and right of the centre: width 40, centre 10 and anchor 100
    // cover 90 to 130 plainly, 70 to 110 mirrored.
    screen.left = bMirrored ? anchor.x - (width - centre.x) : anchor.x - centre.x;
    screen.top = anchor.y - centre.y;
    screen.right = screen.left + width;
    screen.bottom = screen.top + height;
    // An empty rectangle meets nothing.
    if (width <= 0 || height <= 0 || screen.right <= shown.left || shown.right <= screen.left ||
        screen.bottom <= shown.top || shown.bottom <= screen.top)
        return;

    if (m_litByArea != 0 || m_groundGlow != 0)
        light = area->GetLightColor(anchor, m_listType);
    if (bMirrored)
        mirror = kMirror;

    // With a glow, DrawCellEffect takes the place of both DrawCell and LockBackBuffer. A false
    // from any of them ends the draw before anything is rendered or unlocked.
    if (m_groundGlow != 0) {
        const COLORREF grey = RGB(m_glowLevel, m_glowLevel, m_glowLevel);
        if (!view.DrawCellEffect(frame, surface, anchor, centre, SIZE{m_glowHalfWidth, m_glowHalfHeight}, grey,
                                 light, mirror))
            return;
    } else if (!view.DrawCell(frame, mirror | kCopyView, surface, anchor, centre) || !view.LockBackBuffer(frame)) {
        return;
    }
    if (m_litByArea != 0)
        m_pMainCell->m_imageState.SetTintColor(light);
    // Rendered first so that the main cell lies over it, and at the unlifted centre, so it stays
    // on the ground.
    if (m_secondCellFlag != 0 && m_pSecondCell != nullptr)
        view.RenderIntoBackBufferClipped(m_pSecondCell, frame, centre.x, centre.y, flags, 0);
    if (m_useGlowBitmap != 0) {
        CBmpResource* pBitmap = m_glowBitmap.GetResource();
        // The bitmap's colours replace the main cell's palette entries; the bitmap is released
        // after the cell has been rendered.
        if (pBitmap != nullptr && m_glowBitmap.DemandResource() != nullptr)
            m_pMainCell->SetPaletteEntries(pBitmap->GetPalette(), pBitmap->GetColorCount(), 0);
        view.RenderIntoBackBufferClipped(m_pMainCell, frame, centre.x, centre.y - lift, flags, m_blendValue);
        if (pBitmap != nullptr)
            m_glowBitmap.ReleaseResource();
    } else {
        view.RenderIntoBackBufferClipped(m_pMainCell, frame, centre.x, centre.y - lift, flags, m_blendValue);
    }
    // Has to run before the unlock, while the composed frame is still in the back buffer;
    // DrawSurface then puts the result on the surface.
    view.DrawPolygon(anchor.x, anchor.y, 0, centre, screen, FALSE, mirror);
    view.UnlockBackBuffer(nullptr, POINT{0, 0});
    view.DrawSurface(surface, frame, anchor.x, anchor.y, centre.x, centre.y, mirror);
}

// Unlike SetCellResource this destroys the image object, so pointers to the old cell become
// invalid.
void CProjectileCell::ReplaceCell(const CResourceName& name)
{
    delete m_pMainCell;
    m_pMainCell = new CCellImage(name);
}

void CProjectileCell::SetCellColour(int16_t range, int16_t colour)
{
    if (range >= 0 && range < RANGE_COUNT)
        m_rangeColours[range] = colour;
    // Without a game there is no master palette to read: the range keeps its colours, and the
    // palette is still handed to the cell.
    if (CVtxGame* pGame = Game())
        m_rangePalette.SetRangeFromBitmap(range, colour, pGame->m_masterPalette);
    if (m_pMainCell != nullptr)
        m_pMainCell->SetPalette(m_rangePalette);
}

void CProjectileCell::SetGlowBitmap(const CString& name)
{
    // An empty name changes nothing: an earlier bitmap stays in use.
    if (name.IsEmpty())
        return;
    m_glowBitmap.SetResRef(CResourceName(name));
    m_useGlowBitmap = 1;
}

// Answers 1 when the source is gone or is no creature, so nobody waits for a source that cannot
// release. In sequence 2, frame 11 still answers 0 and frame 12 answers 1.
int32_t CProjectileCell::IsSourceReleased()
{
    using namespace cellprojectile;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) != CGameObjectRegistry::kDone)
        return 1;
    int32_t nReleased = 1;
    if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pCreature = static_cast<CGameSprite*>(pSource);
        if (pCreature->m_sequence == kReleaseSequence ||
            (pCreature->m_sequence == kCastSequence && pCreature->GetAnimation().GetAnimationType() != nullptr &&
             pCreature->GetAnimation().GetCurrentFrame() < kCastReleaseFrame))
            nReleased = 0;
    }
    g_pObjectRegistry->ReleaseShareFast(m_sourceId);
    return nReleased;
}
