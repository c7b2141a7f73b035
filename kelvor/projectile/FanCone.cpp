// The missile fan, the sparkle missile and the cone: projectiles that launch
// others, home without an image, or cover a triangle in front of their
// caster. Game tick only (registry thread 0).
#include "projectile/CProjectile.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "video/DkVidImage.h"

namespace fancone {

// One unit of fixed point. StepToward multiplies by it before dividing by the distance, so a slow
// or slanted step keeps its fraction.
constexpr int32_t kFixedOne = 1 << CProjectile::FIXED_SHIFT;
constexpr int16_t kMissileColour = 33;
constexpr uint32_t kFanDrawFlag = 8;
// A drift of pair k is k times as long as the flight step, and its decay is one fortieth of that
// length.
constexpr int32_t kDriftDivisor = 40;
// A creature that cannot be held counts as this box.
constexpr RECT kFallbackBox = {0, 0, 64, 64};
// The sparkle dropped by the sparkle missile at every step.
constexpr uint16_t kTrailBursts = 25;
constexpr uint8_t kTrailCount = 15;
constexpr uint16_t kTrailSpeed = 1000;
constexpr int16_t kTrailSpread = 10;
// The cone: its added width and length, how far the apex moves off the
// caster toward the aimed point, and the effects whose delay it sets.
constexpr int32_t kConeExtents[2] = {23, 50};
constexpr int32_t kApexStep = 10;
constexpr int32_t kHeldDelay = 30;
constexpr uint16_t kSpellVisualFlags = CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_FIRST + 1;
// These two are the half width and the length of one cone unit. Fire scales them by the distance
// to the aimed point and Spread uses them unscaled, so a change here moves both the area hit and
// the placed cells.
constexpr int32_t kBaseHalfWidth = 14;
constexpr int32_t kBaseLength = 32;
constexpr int32_t kScaleStep = 32;
constexpr int16_t kConeVisualDirections = 8;
constexpr int32_t kConeVisualChannel = 3;
constexpr int32_t kPaletteEntries = 256;

// 1000 cos and 1000 sin of the 16 facings, 22.5 degrees apart.
constexpr int32_t kCos[16] = {1000, 924, 707, 383, 0, -383, -707, -924, -1000, -924, -707, -383, 0, 383, 707, 924};
constexpr int32_t kSin[16] = {0, 383, 707, 924, 1000, 924, 707, 383, 0, -383, -707, -924, -1000, -924, -707, -383};

// The forward and side vectors of a facing, in thousandths.
POINT Forward(int16_t facing)
{
    // Facing 0 gives (0, 1000), along growing y, and facing 4 gives (-1000, 0). The mask wraps a
    // facing outside 0 to 15, so -1 reads entry 15 and the tables are not overrun.
    return POINT{-kSin[facing & 15], kCos[facing & 15]};
}
POINT Side(int16_t facing)
{
    // This is the forward vector of the facing four steps on, a quarter turn away: Side(0) is
    // (-1000, 0), the same as Forward(4).
    return POINT{-kCos[facing & 15], -kSin[facing & 15]};
}

// A point's offset: (side x sideScale + forward x forwardScale) x k / 1000,
// each coordinate truncated on its own.
POINT Offset(int16_t facing, int32_t sideScale, int32_t forwardScale, int32_t k)
{
    // The factor k is applied before the division, so the rounding loss isn't multiplied. At
    // facing 2 with scales 14 and 32, x is -32 for k = 1 but -97 for k = 3, not -96. A negative
    // sideScale gives the opposite side.
    const POINT f = Forward(facing);
    const POINT s = Side(facing);
    return POINT{static_cast<LONG>((int64_t{s.x} * sideScale + int64_t{f.x} * forwardScale) * k / 1000),
                 static_cast<LONG>((int64_t{s.y} * sideScale + int64_t{f.y} * forwardScale) * k / 1000)};
}

// Toward the aimed coordinate by a step, when it lies further off than that.
LONG ApexCoordinate(LONG source, int32_t aimed)
{
    // Each axis is handled alone and a gap of exactly 10 doesn't count: from 100, an aim of 130
    // gives 110, while aims of 110 or 105 leave 100.
    if (aimed - source > kApexStep)
        return source + kApexStep;
    if (source - aimed > kApexStep)
        return source - kApexStep;
    return source;
}

// The step toward the point at the speed in fixed point, over the ground
// plane; (1, 1) when the point is where it starts.
POINT StepToward(const POINT& from, const POINT& to, int32_t speed)
{
    const int64_t dx = int64_t{to.x} - from.x;
    // The y distance is stretched by 4/3 before the length is taken, and the returned y step stays
    // in that stretched scale. From (0, 0) to (30, 30) dy is 40 and the distance 50, so speed 10
    // gives 6 and 8 units, each times kFixedOne.
    const int64_t dy = int64_t{to.y} * 4 / 3 - int64_t{from.y} * 4 / 3;
    const auto dist = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    // Guards the divisions below. The (1, 1) is in raw fixed-point units, so it is a tiny step but
    // not a zero one.
    if (dist == 0)
        return POINT{1, 1};
    return POINT{static_cast<LONG>(dx * kFixedOne * speed / dist), static_cast<LONG>(dy * kFixedOne * speed / dist)};
}

int64_t SquaredDistance(const POINT& a, const POINT& b)
{
    // Plain area units without the 4/3 stretch, and no root taken: compare the result with squares
    // only. The 64-bit differences keep the squares from overflowing.
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// The bounding box of a creature's current frame at its height, read under
// an exclusive hold; the fallback box when it cannot be held.
RECT CreatureBox(int32_t id)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return kFallbackBox;
    RECT box = kFallbackBox;
    // The cast is not checked here, so callers must pass the id of a creature; the missile tests
    // the object type first.
    auto* pCreature = static_cast<CGameSprite*>(pObject);
    DK_ASSERT(pCreature->GetAnimation().GetAnimationType() != nullptr);
    // Without an animation type the box keeps the fallback size it was given above, and the hold
    // is still released below.
    if (pCreature->GetAnimation().GetAnimationType() != nullptr) {
        POINT centre = {0, 0};
        pCreature->GetAnimation().GetCurrentFrameBounds(box, centre, pCreature->m_height);
    }
    g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    return box;
}

// Leaves the area, unregisters and, when the registry lets it go, deletes
// the object.
void Leave(CProjectile& projectile)
{
    // The object may be deleted when this returns, so a caller must not touch it again. On any
    // other registry result it is out of the area but not deleted here.
    projectile.RemoveFromArea();
    CGameObject* pSelf = nullptr;
    if (g_pObjectRegistry->Delete(projectile.m_id, CGameObjectRegistry::kGameThread, &pSelf, INFINITE) ==
        CGameObjectRegistry::kDone)
        delete &projectile;
}

} // namespace fancone

// ---- Fan

CProjectileFan::CProjectileFan(int16_t childType, const CResourceName& cell, int16_t count, int16_t colourOption)
    : CProjectileCell(cell)
{
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    // This is the number asked for. The list can be shorter, because children that could not be
    // created are skipped; Fire goes by the list.
    m_count = count;
    m_childType = static_cast<uint16_t>(childType);
    m_drawFlags |= fancone::kFanDrawFlag;
    DK_ASSERT(colourOption == 0 || colourOption == 1);
    if (colourOption == 1)
        SetCellColour(0, fancone::kMissileColour);
    for (int16_t i = 0; i < count; ++i) {
        // The projectile type created is one above childType, so a fan made with 36 launches type
        // 37.
        CProjectile* pChild =
            CProjectile::CreateProjectile(static_cast<uint16_t>(m_childType + 1), nullptr, 1, nullptr);
        if (pChild == nullptr)
            continue;
        // Only the first child is heard.
        if (i > 0)
            pChild->SetFireSound(CResourceName());
        m_children.AddTail(pChild);
    }
    m_parentId = -1;
}

// Fired children belong to their areas and have left the list; the ones
// still here were never launched and have nobody else.
CProjectileFan::~CProjectileFan()
{
    while (!m_children.IsEmpty())
        delete static_cast<CProjectile*>(m_children.RemoveHead());
}

// Aims at the target object's position and ignores the point passed in. Each path deletes the fan
// and returns false, so false is no sign that nothing was launched, and the caller must drop its
// pointer either way.
bool CProjectileFan::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                          int32_t /*height*/, int16_t extra)
{
    using namespace fancone;
    // The fan never enters an area: whatever happens it is gone after this,
    // with any child it could not launch.
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pObject) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    // The position is copied and the hold released at once; neither the target nor the source is
    // held while the children are launched.
    const POINT target = pObject->m_pos;
    g_pObjectRegistry->ReleaseShareFast(targetId);
    if (g_pObjectRegistry->GetShareFast(sourceId, &pObject) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    m_pos = pObject->m_pos;
    g_pObjectRegistry->ReleaseShareFast(sourceId);

    // The fan's own speed sets this vector, which serves only to size and direct the drifts. Each
    // child gets its flight from its own Fire.
    const POINT v = StepToward(m_pos, target, m_speed);
    const auto length = static_cast<int64_t>(std::sqrt(static_cast<double>(int64_t{v.x} * v.x + int64_t{v.y} * v.y)));

    // Launches one child with copies of the fan's effects; whether it is
    // still there to be given a drift.
    auto launch = [&](CProjectile* pChild) {
        // Every child gets its own copies, so the fan's list stays whole for the next one. An
        // effect that can't be copied is left out for that child.
        for (POSITION pos = m_effectList.GetHeadPosition(); pos != nullptr;) {
            if (CGameEffect* pCopy = m_effectList.GetNext(pos)->Copy())
                pChild->AddEffect(pCopy);
        }
        // A false result means the child may already have deleted itself, as the Fire methods in
        // this file do, so it must not be touched again.
        return pChild->Fire(area, sourceId, targetId, m_pos.x, m_pos.y, 0, extra);
    };
    int64_t k = 1;
    while (!m_children.IsEmpty()) {
        // The child leaves the list before it is launched. Otherwise the fan's destructor would
        // delete a projectile that is already flying or gone.
        auto* pFirst = static_cast<CProjectile*>(m_children.RemoveHead());
        const bool bFirstFlies = launch(pFirst);
        // With an odd number the last child has no partner and gets no sideways drift: five
        // children make two pairs and one straight flight.
        if (m_children.IsEmpty()) {
            if (bFirstFlies)
                pFirst->SetDrift(POINT{0, 0}, static_cast<uint16_t>(m_speed));
            break;
        }
        auto* pSecond = static_cast<CProjectile*>(m_children.RemoveHead());
        const bool bSecondFlies = launch(pSecond);
        // With v = (6000, 8000) the length is 10000, so pair 1 has decay 250 and pair 2 has 500.
        // The value fits 16 bits while k x length stays below 2,621,440.
        const auto decay = static_cast<uint16_t>(k * length / kDriftDivisor);
        // The drift is v turned a quarter and lengthened by k. For v = (6000, 8000) the first pair
        // gets (8000, -6000) and (-8000, 6000), the second pair twice that, so the pairs open
        // evenly to both sides.
        if (bFirstFlies)
            pFirst->SetDrift(POINT{static_cast<LONG>(k * v.y), static_cast<LONG>(-k * v.x)}, decay);
        if (bSecondFlies)
            pSecond->SetDrift(POINT{static_cast<LONG>(-k * v.y), static_cast<LONG>(k * v.x)}, decay);
        ++k;
    }
    delete this;
    return false;
}

CProjectileFanMagmiss::CProjectileFanMagmiss(int16_t count, int16_t colourOption)
    : CProjectileFan(36, CResourceName("MAGMISS"), count, colourOption)
{
    SetLitByArea(0);
    m_heightMapOffset = 0;
    SetGroundGlow(1);
    m_glowHalfWidth = 10;
    m_glowHalfHeight = 7;
    m_glowLevel = 128;
    m_secondCellFlag = 0;
    SetDirectionCount(1);
    SetFireSound(CResourceName());
    m_parentId = -1;
}

// ---- Sparkle missile

CProjectileSparkleTrail::CProjectileSparkleTrail(int16_t sparkleColour)
{
    m_fixedPosition = {0, 0};
    m_step = {0, 0};
    m_drift = {0, 0};
    // The flight step isn't set up here or in Fire. Update works it out when it finds the target
    // somewhere other than this stored destination.
    m_destination = {0, 0};
    m_speed = 10;
    m_sourceId = 0;
    m_targetId = 0;
    m_fireSound = CResourceName();
    m_sparkleColour = sparkleColour;
    for (int i = 0; i < TERRAIN_TABLE_SIZE; ++i)
        m_terrainTable[i] = (i == 0 || i == 10 || i == 13) ? 255 : 5;
    m_parentId = -1;
}

// Returns true only when the missile is registered and in the area. On false it has already
// deleted itself. Both share holds last until the end, so each failure path has to release exactly
// the ones taken by then.
bool CProjectileSparkleTrail::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/,
                                   int32_t /*y*/, int32_t height, int16_t /*extra*/)
{
    using namespace fancone;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    CGameObject* pTarget = nullptr;
    // The caller gave the missile up: one that cannot launch has nobody left
    // to delete it.
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(targetId);
        delete this;
        return false;
    }
    const bool bCreature = pTarget->GetObjectType() == CGameObject::TYPE_CREATURE;
    const RECT box = bCreature ? CreatureBox(targetId) : RECT{0, 0, 0, 0};
    POINT start = pSource->m_pos;
    CProjectile::GetObjectPosition(sourceId, &start, 1);
    const POINT targetPoint = pTarget->m_pos;
    if (bCreature) {
        const int64_t distance = SquaredDistance(start, targetPoint);
        // Distances beyond the 32-bit range are capped. A creature standing on the start point
        // gives 0, which Update treats as an arrival before it would divide by it.
        m_startDistanceSquared = static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
        // The height to lose on the way to the middle of the target's box: launched at 50 toward a
        // box 64 high, that is 50 - 32 = 18. It is negative when the missile starts below the
        // middle and has to climb.
        m_launchHeight = static_cast<int16_t>(height - (box.bottom - box.top) / 2);
    } else {
        // With no creature to aim at, a launch height of 0 keeps the flight level, and the 1 only
        // keeps the division in Update valid.
        m_startDistanceSquared = 1;
        m_launchHeight = 0;
    }
    m_remainingHeight = m_launchHeight;
    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        g_pObjectRegistry->ReleaseShareFast(targetId);
        delete this;
        return false;
    }
    AddToArea(area, start, height, LIST_BACK);
    // The fixed-point position is the one the flight adds to; m_pos is derived from it at each
    // step, so fractions of a step add up instead of being lost.
    m_fixedPosition = ToFixedPoint(start);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    g_pObjectRegistry->ReleaseShareFast(targetId);
    return true;
}

// Moves one step per call, in a fixed order: target check, arrival check, height, course, move,
// sparkle. A target that is gone or has changed area ends the missile without an arrival.
void CProjectileSparkleTrail::Update()
{
    using namespace fancone;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    if (pTarget->GetArea() != m_area) {
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        RemoveAndDelete();
        return;
    }
    // The reach is one more than a step, 11 for speed 10, so rounding can't carry the missile past
    // the point. It is measured to the destination stored by the last step, not to where the
    // target stands now.
    const int64_t reach = int64_t{m_speed} + 1;
    if (SquaredDistance(m_destination, m_pos) <= reach * reach) {
        // Released first because the id is read from this object, and no member is touched after
        // the arrival call.
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        OnArrival();
        return;
    }
    if (m_startDistanceSquared == 0) {
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        OnArrival();
        return;
    }
    const POINT targetPoint = pTarget->m_pos;
    const bool bCreature = pTarget->GetObjectType() == CGameObject::TYPE_CREATURE;
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
    const int64_t d2 = SquaredDistance(targetPoint, m_pos);

    if (m_drift.x == 0 && m_drift.y == 0) {
        // The height left shrinks with the square of the distance. With 18 to lose from 100 away,
        // at 50 away it is 18 x 2500 / 10000 = 4, so 14 are already gone. A target that runs
        // further off than the start raises the missile again.
        const auto newHeight = static_cast<int16_t>(int64_t{m_launchHeight} * d2 / m_startDistanceSquared);
        // Only the change is applied, so m_height minus m_remainingHeight stays constant and the
        // missile ends at the middle of the box measured at launch.
        m_height -= m_remainingHeight - newHeight;
        m_remainingHeight = newHeight;
    } else if (bCreature) {
        const RECT box = CreatureBox(m_targetId);
        const int32_t half = (box.bottom - box.top) / 2;
        // A drifting missile can't use the distance formula here; it moves one unit per step
        // toward the middle, up or down by the sign of the launch height. The box is read anew
        // each time because it follows the current frame.
        if (m_height != half)
            m_height += m_launchHeight < 0 ? 1 : -1;
    }
    // The course is worked out again only when the target has moved; toward a standing target the
    // same step is repeated.
    if (targetPoint.x != m_destination.x || targetPoint.y != m_destination.y) {
        m_step = StepToward(m_pos, targetPoint, m_speed);
        m_destination = targetPoint;
    }
    m_fixedPosition.x += m_step.x;
    m_fixedPosition.y += m_step.y;
    m_pos = ToAreaPoint(m_fixedPosition);

    auto* pSparkle = new CGameSparkle(static_cast<uint16_t>(m_sparkleColour), CGameSparkle::ModeShower, kTrailBursts,
                                      kTrailCount, kTrailSpeed, kTrailSpread, kTrailSpread);
    // The sparkle deletes itself when the registry refuses it.
    pSparkle->AddToArea(m_area, m_pos, m_height, LIST_SORTED);
    m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
}

// ---- Cone

CProjectileCone::CProjectileCone(CGameObject* source) : CProjectileCell(CResourceName("TRAVEL"))
{
    SetVisible(0);
    // At the ends of the cone these add to the base of 14 and 32, so each unit of scale is 37 to
    // either side and 82 long.
    m_coneExtents[0] = fancone::kConeExtents[0];
    m_coneExtents[1] = fancone::kConeExtents[1];
    m_fireSound = CResourceName();
    m_arrivalSound = CResourceName();
    // The selector is fixed at construction, and Fire uses it to choose who is caught. A null or
    // non-creature source takes the other branch.
    if (source != nullptr && source->GetObjectType() == CGameObject::TYPE_CREATURE)
        m_includeSelector = source->GetAIType().GetEnemySelector();
    else
        m_includeSelector = allZeroSelector;
}

// The cone does all its work in this one call: it finds the objects in the triangle, posts the
// effects, places the animation and removes itself. It returns false on every path with the object
// gone, so the caller must not use it afterwards.
bool CProjectileCone::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                           int32_t height, int16_t /*extra*/)
{
    using namespace fancone;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    CGameObject* pSource = nullptr;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    POINT sourcePoint = pSource->m_pos;
    CProjectile::GetObjectPosition(sourceId, &sourcePoint, 1);
    const POINT apex = {ApexCoordinate(sourcePoint.x, x), ApexCoordinate(sourcePoint.y, y)};
    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        delete this;
        return false;
    }
    AddToArea(area, apex, height, LIST_SORTED);
    PlaySound(m_fireSound, 0, 1);
    m_fixedPosition = ToFixedPoint(apex);
    m_pos = apex;
    m_destination = {x, y};
    m_facing = GetDirection(x, y);

    const int64_t dx = int64_t{x} - apex.x;
    const int64_t dy = int64_t{y} - apex.y;
    // The scale is a whole number: aimed 100 from the apex gives 3. Under 32 it is 0 and both far
    // corners stay on the apex.
    const auto k = static_cast<int16_t>(static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) /
                                        kScaleStep);
    POINT points[3] = {apex, apex, apex};
    for (int side = 0; side < 2; ++side) {
        const int32_t sign = side == 0 ? 1 : -1;
        // With apex (200, 200), facing 0 and k = 3, base is (-42, 96) and added (-69, 150), giving
        // the corner (89, 446), and (311, 446) for the other side. The triangle follows one of 16
        // facings, not the exact line to the aimed point, and reaches well beyond that point.
        const POINT base = Offset(m_facing, sign * kBaseHalfWidth, kBaseLength, k);
        const POINT added = Offset(m_facing, sign * m_coneExtents[0], m_coneExtents[1], k);
        points[1 + side] = POINT{apex.x + base.x + added.x, apex.y + base.y + added.y};
    }
    // Starts as an empty box on the apex and grows to hold all three corners; in the example above
    // it ends as 89, 200, 311, 446.
    RECT bounds = {apex.x, apex.y, apex.x, apex.y};
    for (const POINT& p : points) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    CPtrList ids(10);
    area->GetAllInPolygon(bounds, points, 3, m_includeSelector, area->losTerrainTable, ids);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        // The list holds ids stored as pointer values, not objects. Each has to be looked up
        // again, and one that can't be held is skipped.
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        // Only objects whose type has the lowest bit set are sent the effects.
        if ((pObject->GetObjectType() & 1) != 0) {
            for (POSITION effectPos = m_effectList.GetHeadPosition(); effectPos != nullptr;) {
                CGameEffect* pEffect = m_effectList.GetNext(effectPos);
                // Holds and spell-visual flags take hold a moment after the
                // cone, also for the cone's own target.
                if (pEffect->opcode == CGameEffect::OPCODE_HOLD_CREATURE || pEffect->opcode == kSpellVisualFlags)
                    pEffect->special = kHeldDelay;
                CGameEffect* pCopy = pEffect->Copy();
                if (pCopy == nullptr)
                    continue;
                // Each caught object gets a separate copy bearing its own id as target, since the
                // effect in the list is shared by the whole loop.
                pCopy->sourceId = m_sourceId;
                pCopy->targetId = nId;
                PostGameMessage(new CMessageAddEffect(pCopy, m_sourceId, nId));
            }
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    DeliverEffects();

    // The cone animation hangs below the caster by half its frame's height.
    // Only a creature has a frame; another source keeps its point.
    POINT visualPoint = pSource->m_pos;
    if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pCreature = static_cast<CGameSprite*>(pSource);
        DK_ASSERT(pCreature->GetAnimation().GetAnimationType() != nullptr);
        if (pCreature->GetAnimation().GetAnimationType() != nullptr) {
            RECT box = {0, 0, 0, 0};
            POINT centre = {0, 0};
            pCreature->GetAnimation().GetCurrentFrameBounds(box, centre, pCreature->m_height);
            // A frame 70 high moves the point down by 35.
            visualPoint.y += (box.bottom - box.top) >> 1;
        }
    }
    auto* pVisual = new CSpellVisualCell(CResourceName("S052CONE"), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, 1);
    pVisual->SetFacing(m_facing);
    pVisual->SetDirectionCount(kConeVisualDirections);
    pVisual->SetMirrorFarDirections(1);
    // The visual deletes itself when it cannot be placed.
    pVisual->PlaceInArea(area, visualPoint, pSource->m_height, LIST_FRONT, CResourceName(), kConeVisualChannel, 0, 1);
    // The source has been held since the start of the method because its position, frame and
    // height are still read for the visual; this must stay after the last of those reads.
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    RemoveAndDelete();
    return false;
}

void CProjectileCone::Update()
{
    // Life counts updates: a value of 3 leaves on the third call, and 1 or less on the first.
    --m_life;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();
    if (m_life > 0)
        return;
    fancone::Leave(*this);
}

// Places a cell at both far corners of one cone unit, then repeats from each corner until depth
// runs out. Depth 3 makes 2 + 4 + 8 = 14 cells, and a depth below 2 still makes two. Inner
// branches meet: at facing 0 left-then-right and right-then-left both end at (0, 64) from the
// start, so cells can lie on top of each other.
void CProjectileCone::Spread(const POINT& point, int16_t depth, int16_t facing)
{
    using namespace fancone;
    const POINT a = Offset(facing, kBaseHalfWidth, kBaseLength, 1);
    const POINT b = Offset(facing, -kBaseHalfWidth, kBaseLength, 1);
    const POINT pa = {point.x + a.x, point.y + a.y};
    const POINT pb = {point.x + b.x, point.y + b.y};
    for (const POINT& at : {pa, pb}) {
        CResourceName cell;
        if (m_pMainCell != nullptr)
            cell = m_pMainCell->GetResourceName();
        auto* pCell = new CProjectileConeCell(cell, m_rangePalette, facing, m_life);
        pCell->SetLaunchFromHeight(m_launchFromHeightFlag);
        // Must be the last use of pCell, because PlaceAt deletes a cell it can't register.
        pCell->PlaceAt(m_area, at, m_height);
    }
    if (depth >= 2) {
        Spread(pa, static_cast<int16_t>(depth - 1), facing);
        Spread(pb, static_cast<int16_t>(depth - 1), facing);
    }
}

// ---- Cone cell

CProjectileConeCell::CProjectileConeCell(const CResourceName& cell, const CColorPalette& palette, int16_t facing,
                                         int16_t life)
    : CProjectileCell(cell)
{
    SetLitByArea(0);
    m_heightMapOffset = 0;
    SetGroundGlow(0);
    m_secondCellFlag = 0;
    SetDirectionCount(16);
    // Taken from the cone that spreads it, and counted down by the cell's own Update from then on.
    m_life = life;
    m_facing = facing;
    UpdateCellSequence(nullptr);
    // A copy of the colours: the cone that made the cell goes first.
    for (int i = 0; i < fancone::kPaletteEntries; ++i)
        m_rangePalette.SetEntryValue(static_cast<uint16_t>(i), palette.GetEntryValue(static_cast<uint16_t>(i)));
    // The animation gets this object's own palette, after the loop has filled it, and not the one
    // passed in.
    if (m_pMainCell != nullptr)
        m_pMainCell->SetPalette(m_rangePalette);
}

// Takes over the cell: it is either registered and in the area, or deleted when this returns, and
// the caller isn't told which.
void CProjectileConeCell::PlaceAt(CGameArea* area, const POINT& point, int32_t height)
{
    m_area = area;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return;
    }
    AddToArea(area, point, height, LIST_SORTED);
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
}

void CProjectileConeCell::Update()
{
    // The cell only plays its animation until its life is used up; it doesn't move and delivers no
    // effects here. Leave may delete it, so it has to remain the last statement.
    --m_life;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();
    if (m_life > 0)
        return;
    fancone::Leave(*this);
}
