// The flame beam, the colour spray and burning hands: cell projectiles that
// stay at their caster, turn it toward the target and deliver at once when
// fired. Game tick only (registry thread 0); Render runs inside the area's
// draw.
#include "projectile/CProjectile.h"

#include <algorithm>
#include <cmath>

#include "area/CGameArea.h"
#include "area/CVisibility.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "video/DkVidImage.h"

namespace beamspray {

constexpr int32_t kFixedShift = CProjectile::FIXED_SHIFT;
constexpr int32_t kFixedOne = 1 << kFixedShift;
constexpr int32_t kFogCellSize = 32;
constexpr LONG kWorkSurfaceSide = 160;
constexpr DWORD kMirror = 4;
constexpr DWORD kBeamCellDraw = 2;
constexpr int16_t kFireColour = 67;
// Added half-width, then added length. Corners puts them on top of the base 14 and 32, so at scale
// 1 the spray is 59 to each side and 102 long.
constexpr int16_t kSprayExtents[2] = {45, 70};
constexpr int16_t kHandsExtents[2] = {23, 50};
// The triangle's base half-width and length, scaled with the distance to the
// target in steps of this many pixels.
constexpr int32_t kBaseHalfWidth = 14;
constexpr int32_t kBaseLength = 32;
constexpr int32_t kScaleStep = 32;

// 1000 cos and 1000 sin of the 16 facings, 22.5 degrees apart.
constexpr int32_t kCos[16] = {1000, 924, 707, 383, 0, -383, -707, -924, -1000, -924, -707, -383, 0, 383, 707, 924};
constexpr int32_t kSin[16] = {0, 383, 707, 924, 1000, 924, 707, 383, 0, -383, -707, -924, -1000, -924, -707, -383};

// Construction shared by the three: a stationary cell of 16 directions.
void Settle(CProjectileCell& cell)
{
    cell.SetLitByArea(0);
    cell.m_heightMapOffset = 0;
    cell.m_secondCellFlag = 0;
    // Sixteen directions match the 16 entries of kCos and kSin, which Corners indexes with the
    // facing.
    cell.SetDirectionCount(16);
    cell.SetFireSound(CResourceName());
    cell.m_parentId = -1;
}

// One tick of the spray and of burning hands: counts down, turns the caster
// toward the target. `needTarget` ends it when the target is gone.
void SprayUpdate(CProjectileCell& spray, int16_t& ticksLeft, bool needTarget)
{
    // Counted down before the test: a spray starting with 3 ticks is updated twice and removed on
    // the third call.
    --ticksLeft;
    if (spray.m_pMainCell != nullptr)
        spray.m_pMainCell->NextFrame();
    if (ticksLeft <= 0) {
        // Nothing may touch `spray` or `ticksLeft` after this, since both belong to the object
        // being removed.
        spray.RemoveAndDelete();
        return;
    }
    CGameObject* pTarget = nullptr;
    // When the id no longer resolves, the colour spray ends, while burning hands goes on with the
    // facing it last had.
    if (g_pObjectRegistry->GetShareFast(spray.m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        if (needTarget)
            spray.RemoveAndDelete();
        return;
    }
    if (needTarget && pTarget->GetArea() != spray.m_area) {
        g_pObjectRegistry->ReleaseShareFast(spray.m_targetId);
        spray.RemoveAndDelete();
        return;
    }
    spray.m_destination = pTarget->m_pos;
    spray.m_facing = spray.GetDirection(spray.m_destination.x, spray.m_destination.y);
    // The position is already copied, so the share goes back before the caster is taken below;
    // both ids can name the same object when a caster targets itself.
    g_pObjectRegistry->ReleaseShareFast(spray.m_targetId);

    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetDenyWait(spray.m_sourceId, CGameObjectRegistry::kGameThread, &pSource, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    // The type check guards the cast. A source that is no creature is left as it stands and the
    // spray alone turns.
    if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE)
        static_cast<CGameSprite*>(pSource)->TurnTo(spray.m_facing);
    g_pObjectRegistry->ReleaseDeny(spray.m_sourceId, CGameObjectRegistry::kGameThread);
    spray.m_sound.SetPosition(spray.m_pos.x, spray.m_pos.y, spray.m_height);
}

// Looks the projectile index up in the creature's immunity list. The list keeps plain numbers in
// its pointer slots, so an entry is cast back to an integer and must not be dereferenced.
bool Protected(CGameObject* object, uint16_t projectileIndex)
{
    if (object->GetObjectType() != CGameObject::TYPE_CREATURE)
        return false;
    CPtrList& types = static_cast<CGameSprite*>(object)->GetDerivedStats().m_projectileImmunities;
    for (POSITION pos = types.GetHeadPosition(); pos != nullptr;) {
        if (reinterpret_cast<uintptr_t>(types.GetNext(pos)) == projectileIndex)
            return true;
    }
    return false;
}

} // namespace beamspray

// The triangle the spray covers, for a facing, a scale and the two added
// extents: the apex, then the left and right far corners.
namespace conegeometry {

// Each far corner is the apex plus the forward vector (-sin, cos) times the length, plus or minus
// the side vector (-cos, -sin) times the half-width, all times the scale. Facing 0 points down the
// screen: with apex (100, 100), scale 1 and extents 45 and 70 the corners are (41, 202) and (159,
// 202).
void Corners(const POINT& apex, int16_t facing, int32_t scale, int32_t width, int32_t length, POINT* points)
{
    using namespace beamspray;
    // The mask keeps the table index in 0 to 15, so a facing of 17 reads entry 1.
    const int32_t f = facing & 15;
    const int64_t fx = -kSin[f];
    const int64_t fy = kCos[f];
    const int64_t sx = -kCos[f];
    const int64_t sy = -kSin[f];
    const int64_t k = scale;
    points[0] = apex;
    for (int side = 0; side < 2; ++side) {
        const int64_t sign = side == 0 ? 1 : -1;
        // Base and extent are divided by 1000 separately, each cut toward zero. Joining them can
        // shift a corner: at facing 1, scale 1 and extents 45 and 70 the right corner's x offset
        // is 0 + 14, not 15450 / 1000 = 15.
        const int64_t baseX = (sign * sx * kBaseHalfWidth + fx * kBaseLength) * k / 1000;
        const int64_t baseY = (sign * sy * kBaseHalfWidth + fy * kBaseLength) * k / 1000;
        const int64_t addX = (sign * sx * width + fx * length) * k / 1000;
        const int64_t addY = (sign * sy * width + fy * length) * k / 1000;
        points[1 + side] = POINT{static_cast<LONG>(apex.x + baseX + addX), static_cast<LONG>(apex.y + baseY + addY)};
    }
}

RECT Bounds(const POINT* points)
{
    RECT r = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < 3; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    return r;
}

// The scale of the triangle: the distance in whole steps of 32 pixels (no
// ground-plane scaling).
int16_t Scale(const POINT& from, int32_t x, int32_t y)
{
    // Widened before subtracting so that the squares cannot overflow. A distance of 100 gives
    // scale 3; below 32 pixels the scale is 0 and Corners puts all three points on the apex.
    const int64_t dx = int64_t{from.x} - x;
    const int64_t dy = int64_t{from.y} - y;
    const auto dist = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    return static_cast<int16_t>(dist / beamspray::kScaleStep);
}

} // namespace conegeometry

// ---- Beam

CProjectileBeam::CProjectileBeam() : CProjectileCell(CResourceName("SPAgScho"))
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetFrame(0);
    SetCellColour(0, beamspray::kFireColour);
    beamspray::Settle(*this);
    // One segment's length. A frame too low for a segment of a pixel would
    // give the beam no step at all.
    SIZE size = {0, 0};
    if (m_pMainCell != nullptr && m_pMainCell->GetSequenceCount() > 0 && m_pMainCell->GetSequenceLength(0) > 0)
        m_pMainCell->GetFrameSizeAt(0, 0, size, FALSE);
    // Three quarters of the frame's height: 40 gives a step of 30, while heights 0 and 1 give 0
    // and are raised to 1.
    m_speed = static_cast<int16_t>(std::max<LONG>(size.cy * 3 / 4, 1));
}

// Delivers on launch instead of on arrival. The base launch comes first, and when it fails the
// object is not touched again.
bool CProjectileBeam::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                           int32_t height, int16_t extra)
{
    if (!CProjectileCell::Fire(area, sourceId, targetId, x, y, height, extra))
        return false;
    DeliverEffects();
    return true;
}

void CProjectileBeam::Update()
{
    using namespace beamspray;
    // Tested before the countdown, unlike SprayUpdate: 3 ticks give three full updates and removal
    // on the fourth call. Setting the count to 0 further down therefore ends the beam on the next
    // tick.
    if (m_ticksLeft == 0) {
        RemoveAndDelete();
        return;
    }
    --m_ticksLeft;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();

    CGameObject* pTarget = nullptr;
    // The beam cannot outlive its target: an id that no longer resolves, or a target in another
    // area, removes it.
    if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    if (pTarget->GetArea() != m_area) {
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        RemoveAndDelete();
        return;
    }
    m_destination = pTarget->m_pos;
    m_heightDifference = pTarget->m_height - m_height;
    g_pObjectRegistry->ReleaseShareFast(m_targetId);

    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetDenyWait(m_sourceId, CGameObjectRegistry::kGameThread, &pSource, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    // A creature works out the direction itself and is turned to it; for other sources the
    // projectile's own direction is used.
    if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pCreature = static_cast<CGameSprite*>(pSource);
        m_facing = pCreature->GetDirectionTo(m_destination);
        pCreature->TurnTo(m_facing);
    } else {
        m_facing = GetDirection(m_destination.x, m_destination.y);
    }
    UpdateCellSequence(nullptr);
    g_pObjectRegistry->ReleaseDeny(m_sourceId, CGameObjectRegistry::kGameThread);

    // The start is read again each tick, so the beam follows a moving caster. m_fixedPosition has
    // to change together with m_pos because Render steps from the fixed value.
    POINT start = m_pos;
    CProjectile::GetObjectPosition(m_sourceId, &start, 1);
    m_pos = start;
    m_fixedPosition = ToFixedPoint(start);

    const int64_t dx = int64_t{m_destination.x} - m_pos.x;
    // Screen rows are stretched by 4/3 to measure along the ground: a target 30 rows lower counts
    // as 40 away.
    const int64_t dy = int64_t{m_destination.y} * 4 / 3 - int64_t{m_pos.y} * 4 / 3;
    const auto dist = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    // With no distance there is no direction to step in and a division by zero segments would
    // follow, so nothing is drawn and the next Update removes the beam.
    if (dist == 0) {
        m_ticksLeft = 0;
        m_segmentCount = 0;
    } else {
        // Past 255 segments the count would wrap; the beam stops short.
        const int64_t speed = std::max<int64_t>(m_speed, 1);
        // Rounded up so that a rest still gets a segment: distance 100 at speed 30 gives (100 +
        // 29) / 30 = 4.
        const int64_t segments = std::min<int64_t>((dist + speed - 1) / speed, MAX_SEGMENTS);
        m_segmentCount = static_cast<uint8_t>(segments);
        // Dividing by the segment count, not the speed, makes the steps fill the distance: 100
        // pixels in 4 segments are 25 each. A capped count gives longer steps. The y step stays in
        // stretched units until Render.
        m_step = {static_cast<LONG>(dx * kFixedOne / segments), static_cast<LONG>(dy * kFixedOne / segments)};
    }
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}

void CProjectileBeam::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    using namespace beamspray;
    DK_ASSERT(mode != nullptr);
    if (mode == nullptr || area == nullptr || m_pMainCell == nullptr)
        return;
    const DWORD mirror = (m_mirrorFlag != 0 && m_shownFacing > 8) ? kMirror : 0;
    const int32_t z = m_height;
    POINT anchor = {m_pos.x, m_pos.y - z + area->GetHeightOffset(m_pos, m_listType)};
    POINT centre = {0, 0};
    SIZE size = {0, 0};
    m_pMainCell->GetFrameCenter(centre, FALSE);
    m_pMainCell->GetFrameSize(size, FALSE);
    RECT frame = {0, 0, std::min(size.cx, kWorkSurfaceSide), std::min(size.cy, kWorkSurfaceSide)};
    const LONG width = frame.right;
    const LONG height = frame.bottom;
    CVantorix& view = area->viewport;
    const RECT shown = view.GetWorldViewRect();

    for (int32_t i = 0; i < m_segmentCount; ++i) {
        RECT screen;
        // Mirrored, the hot spot is measured from the right edge: with width 40 and centre 10 the
        // frame starts 30 pixels left of the anchor instead of 10.
        screen.left = mirror != 0 ? anchor.x - (width - centre.x) : anchor.x - centre.x;
        screen.top = anchor.y - centre.y;
        screen.right = screen.left + width;
        screen.bottom = screen.top + height;
        // Visibility is tested for each segment at its own anchor, so a beam can be shown in part.
        const bool bSeen =
            (area->visibility.GetCell(anchor.x / kFogCellSize, anchor.y / kFogCellSize) & CVisibility::ViewerBits) != 0;
        const bool bMeets = width > 0 && height > 0 && screen.right > shown.left && shown.right > screen.left &&
                            screen.bottom > shown.top && shown.bottom > screen.top;
        // The order matters: the screen is copied to the work surface, the segment drawn on it,
        // the walls in front over that, and the result goes back after the unlock. The lock is
        // tried only once DrawCell has succeeded.
        if (bSeen && bMeets && view.DrawCell(frame, kBeamCellDraw, surface, anchor, centre) &&
            view.LockBackBuffer(frame)) {
            view.RenderIntoBackBufferClipped(m_pMainCell, frame, centre.x, centre.y, 0, 0);
            view.DrawPolygon(anchor.x, anchor.y, 0, centre, screen, FALSE, mirror);
            view.UnlockBackBuffer(nullptr, POINT{0, 0});
            view.DrawSurface(surface, frame, anchor.x, anchor.y, centre.x, centre.y, mirror);
        }
        const int64_t next = int64_t{i} + 1;
        // Taken from the start point rather than the previous anchor, so the rounding to whole
        // pixels is not carried from segment to segment. The y is brought back from ground to
        // screen by 3/4.
        anchor.x = static_cast<LONG>((int64_t{m_fixedPosition.x} + next * m_step.x) >> kFixedShift);
        anchor.y = static_cast<LONG>((((int64_t{m_fixedPosition.y} + next * m_step.y) * 3) / 4) >> kFixedShift) - z +
                   area->GetHeightOffset(m_pos, m_listType);
        // The beam climbs or sinks a pixel a segment toward the target's
        // height.
        if (m_heightDifference > 0)
            anchor.y -= static_cast<LONG>(std::min<int64_t>(next, m_heightDifference));
        else if (m_heightDifference < 0)
            anchor.y += static_cast<LONG>(std::min<int64_t>(next, -int64_t{m_heightDifference}));
    }
}

// ---- Colour spray

CProjectileColourSpray::CProjectileColourSpray() : CProjectileCell(CResourceName("COLRSPRY"))
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    beamspray::Settle(*this);
    m_coneExtents[0] = beamspray::kSprayExtents[0];
    m_coneExtents[1] = beamspray::kSprayExtents[1];
}

// Finds the objects inside the triangle and posts each one its own copies of the effects.
// DeliverEffects comes after the loop, which still needs m_effectList to copy from.
bool CProjectileColourSpray::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                  int32_t height, int16_t extra)
{
    if (!CProjectileCell::Fire(area, sourceId, targetId, x, y, height, extra))
        return false;
    // Position, destination and facing are read after the base launch has succeeded; they fix the
    // triangle once, and later turning in Update does not search again.
    const int16_t k = conegeometry::Scale(m_pos, m_destination.x, m_destination.y);
    POINT points[3];
    conegeometry::Corners(m_pos, m_facing, k, m_coneExtents[0], m_coneExtents[1], points);
    CPtrList ids(10);
    area->GetAllInPolygon(conegeometry::Bounds(points), points, 3, allZeroSelector, m_terrainTable, ids);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        if (nId == m_sourceId)
            continue;
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // Worked out while the share is held, because the object may not be read after the
        // release. Objects whose type has bit 0 clear are passed over, as are creatures immune to
        // this projectile.
        const bool bSkip = (pObject->GetObjectType() & 1) == 0 || beamspray::Protected(pObject, m_projectileIndex);
        g_pObjectRegistry->ReleaseShareFast(nId);
        if (bSkip)
            continue;
        // One copy per effect and object is needed because the source and target ids are written
        // into the effect itself.
        for (POSITION effectPos = m_effectList.GetHeadPosition(); effectPos != nullptr;) {
            CGameEffect* pCopy = m_effectList.GetNext(effectPos)->Copy();
            if (pCopy == nullptr)
                continue;
            pCopy->sourceId = m_sourceId;
            pCopy->targetId = nId;
            PostGameMessage(new CMessageAddEffect(pCopy, m_sourceId, nId));
        }
    }
    DeliverEffects();
    return true;
}

void CProjectileColourSpray::Update()
{
    beamspray::SprayUpdate(*this, m_ticksLeft, true);
}

// ---- Burning hands

CProjectileBurningHands::CProjectileBurningHands() : CProjectileCell(CResourceName("SPBRNHND"))
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    SetCellColour(0, beamspray::kFireColour);
    beamspray::Settle(*this);
    m_coneExtents[0] = beamspray::kHandsExtents[0];
    m_coneExtents[1] = beamspray::kHandsExtents[1];
}

bool CProjectileBurningHands::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                   int32_t height, int16_t extra)
{
    if (!CProjectileCell::Fire(area, sourceId, targetId, x, y, height, extra))
        return false;
    DeliverEffects();
    return true;
}

// The flames stay for their ticks even when the target is gone.
void CProjectileBurningHands::Update()
{
    beamspray::SprayUpdate(*this, m_ticksLeft, false);
}
