// The homing missile and the volley that launches several of them. Game
// tick only (registry thread 0); the missile draws as a large cell.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CParticle.h"
#include "projectile/LaunchSupport.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"

namespace homingmissile {

constexpr int32_t kFixedOne = 1 << CProjectile::FIXED_SHIFT;

constexpr int16_t kBaseSpeed = 30;
constexpr int32_t kSpeedSpread = 21;
constexpr int32_t kPatternSpread = 4;
constexpr int32_t kFullCircle = 360;
constexpr uint16_t kTrailBursts = 25;
constexpr int16_t kTrailColour = 6;
constexpr int16_t kDirections = 16;
constexpr int32_t kGlowHalfWidth = 32;
constexpr int32_t kGlowHalfHeight = 24;
constexpr uint8_t kGlowLevel = 255;

// The volley's children are fired into the front list.
constexpr int16_t kChildList = CGameObject::LIST_FRONT;
constexpr uint32_t kChildEffectMask = 4;   // target byte 2
constexpr int kDecayShift = 5;

// The spell-visual mode's tables at a whole degree: sin, sin x 3/4, cos,
// cos x 3/4. Without the mode (no game) the same values are computed.
struct Trig {
    double s;
    double s34;
    double c;
    double c34;
};

Trig TrigAt(int32_t degree)
{
    const int32_t a = ((degree % kFullCircle) + kFullCircle) % kFullCircle;
    if (g_pSpellVisualMode != nullptr)
        return {g_pSpellVisualMode->m_sineTable[a], g_pSpellVisualMode->m_scaledSineTable[a],
                g_pSpellVisualMode->m_cosineTable[a], g_pSpellVisualMode->m_scaledCosineTable[a]};
    const double r = a * 3.14159265358979323846 / 180.0;
    return {std::sin(r), 0.75 * std::sin(r), std::cos(r), 0.75 * std::cos(r)};
}

int64_t SquaredDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = int64_t{y1} - y0;
    return dx * dx + dy * dy;
}

int64_t RoundedLength(int64_t dx, int64_t dy)
{
    return static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
}

// A drift component moves toward 0 by the decay.
LONG Decayed(LONG value, int32_t decay)
{
    if (value < 0)
        return value > -decay ? 0 : value + decay;
    if (value > 0)
        return value < decay ? 0 : value - decay;
    return 0;
}

using sequencesupport::IsLivingCreature;

using launchsupport::CreatureBox;

// A table value truncated to a whole number before it scales the
// amplitude: only exactly 1 or -1 survives.
int32_t Kick(int32_t amplitude, double value)
{
    return amplitude * static_cast<int32_t>(value);
}

// The amplitude times the table value (or values), truncated.
int32_t Offset(int32_t amplitude, double value)
{
    return static_cast<int32_t>(amplitude * value);
}

} // namespace homingmissile

CSpellVisualMmiss::CSpellVisualMmiss(const CResourceName& cell, uint32_t drawFlags)
    : CSpellVisualLargeCell(cell, drawFlags)
{
    using namespace homingmissile;
    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    m_litByArea = 0;
    m_heightMapOffset = 1;
    m_groundGlow = 1;
    m_glowHalfWidth = kGlowHalfWidth;
    m_glowHalfHeight = kGlowHalfHeight;
    m_glowLevel = kGlowLevel;
    m_secondCellFlag = 0;
    SetLaunchFromHeight(1);
    m_sparkleTrailFlag = 0;
    SetFireSound(CResourceName("MMISS03"));
    SetArrivalSound(CResourceName("MMISS05"));
    sparkleTrail = 1;
    sparkleCount = 1;
    m_sparkleColour = kTrailColour;
    m_directionCount = kDirections;
    m_mirrorFlag = 1;
    // The draws in this order: speed, pattern, phase.
    m_speed = static_cast<int16_t>(kBaseSpeed + crt::rand() % kSpeedSpread);
    wobblePattern = FIRST_DISPLACING_PATTERN + crt::rand() % kPatternSpread;
    wobbleAngle = crt::rand() % kFullCircle;
    wobbleStep = 30;
    limitAmplitudeToDistance = 0;
    wobbleShiftX = 0;
    wobbleShiftY = 0;
}

bool CSpellVisualMmiss::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t /*x*/, int32_t /*y*/,
                             int32_t /*height*/, int16_t listType)
{
    using namespace homingmissile;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    // The caller gave the missile up: one that cannot launch has nobody
    // left to delete it.
    CGameObject* pTarget = nullptr;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    if (!IsLivingCreature(pTarget)) {
        g_pObjectRegistry->ReleaseShareFast(targetId);
        delete this;
        return false;
    }
    const POINT targetPoint = pTarget->m_pos;
    const RECT box = CreatureBox(targetId);
    g_pObjectRegistry->ReleaseShareFast(targetId);

    launchsupport::Launch launch;
    if (!launchsupport::ReadLaunch(*this, sourceId, targetPoint, launch)) {
        delete this;
        return false;
    }
    const int32_t h = launch.height;
    const POINT start = launch.start;

    const int64_t distance = SquaredDistance(start.x, start.y, targetPoint.x, targetPoint.y);
    m_startDistanceSquared = static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX));
    m_launchHeight = static_cast<int16_t>(h - static_cast<int16_t>((box.bottom - box.top) >> 1));
    m_remainingHeight = m_launchHeight;

    if (g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, start, h, static_cast<uint8_t>(listType));
    PlaySound(m_fireSound, m_fireSoundLooping, 0);
    m_fixedPosition = ToFixedPoint(start);
    m_destination = targetPoint;
    m_facing = GetDirection(targetPoint.x, targetPoint.y);
    coursePoint = m_pos;
    coursePointFixed = m_fixedPosition;
    wobbleAmplitude = START_AMPLITUDE;
    amplitudeDecay = 0;
    return true;
}

void CSpellVisualMmiss::MoveTowards(int32_t x, int32_t y)
{
    using namespace homingmissile;
    // Homing.
    const int64_t dx = int64_t{x} - m_pos.x;
    const int64_t dy = int64_t{y} * 4 / 3 - int64_t{m_pos.y} * 4 / 3;
    const int64_t d = RoundedLength(dx, dy);
    if (d != 0) {
        m_step.x = static_cast<LONG>(dx * kFixedOne * m_speed / d + m_drift.x);
        m_step.y = static_cast<LONG>(dy * kFixedOne * m_speed / d + m_drift.y);
        m_destination = {x, y};
    } else {
        m_step = {1, 1};
    }

    // Amplitude.
    wobbleAmplitude -= amplitudeDecay;
    if (limitAmplitudeToDistance != 0) {
        if (wobbleAmplitude < 1)
            wobbleAmplitude = 1;
        else if (wobbleAmplitude > d)
            wobbleAmplitude = static_cast<int32_t>(d);
    } else if (wobbleAmplitude <= 1) {
        wobbleAmplitude = 1;
    }

    // Phase.
    wobbleAngle += wobbleStep;
    if (wobbleAngle >= kFullCircle)
        wobbleAngle -= kFullCircle;
    else if (wobbleAngle < 0)
        wobbleAngle += kFullCircle;

    // A shift past the width leaves only the sign.
    const int32_t ax = wobbleAmplitude >> std::min<int>(wobbleShiftX, 31);
    const int32_t ay = wobbleAmplitude >> std::min<int>(wobbleShiftY, 31);
    const Trig t = TrigAt(wobbleAngle);

    POINT position = {0, 0};
    POINT fixed = {0, 0};
    if (wobblePattern < FIRST_DISPLACING_PATTERN) {
        // Steering: a kick for this step only.
        switch (wobblePattern) {
        case 0:
            m_step.x += Kick(ax, t.c);
            m_step.y += Kick(ay, t.s34);
            break;
        case 1:
            m_step.x += Kick(ax, t.s);
            m_step.y += Kick(ay, t.c34);
            break;
        case 2:
            m_step.x += Kick(ax, t.c * t.s);
            m_step.y += Kick(ay, t.s34);
            break;
        default:
            m_step.x += Kick(ax, t.s);
            m_step.y += Kick(ay, t.c34 * t.c);
            break;
        }
        fixed = {m_fixedPosition.x + m_step.x, m_fixedPosition.y + m_step.y};
        position = ToAreaPoint(fixed);
    } else {
        // Displacing: the course carries the flight, the missile is drawn
        // beside it.
        coursePointFixed.x += m_step.x;
        coursePointFixed.y += m_step.y;
        coursePoint = ToAreaPoint(coursePointFixed);
        int32_t termX = 0;
        int32_t termY = 0;
        switch (wobblePattern) {
        case 4:
            termX = Offset(ax, t.c);
            termY = Offset(ay, t.s34);
            break;
        case 5:
            termX = Offset(ax, t.s);
            termY = Offset(ay, t.c34);
            break;
        case 6:
            termX = Offset(ax, t.c * t.s);
            termY = Offset(ay, t.s34);
            break;
        case 7:
            termX = Offset(ax, t.s);
            termY = Offset(ay, t.c34 * t.c);
            break;
        case 8:
            termY = Offset(ay, t.s34);
            break;
        case 9:
            termX = Offset(ax, t.c);
            break;
        case 10:
            termX = Offset(ax, t.c);
            termY = Offset(ay, t.c34);
            break;
        default:
            termX = Offset(ax, t.s);
            termY = Offset(ay, t.s34);
            break;
        }
        position = {coursePoint.x + termX, coursePoint.y + termY};
        fixed = ToFixedPoint(position);
    }

    // The facing is the way from the old position to the new one.
    m_facing = GetDirection(position.x, position.y);
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    if (m_area != nullptr) {
        nWidth = m_area->viewport.worldWidth;
        nHeight = m_area->viewport.worldHeight;
    }
    if (nWidth > 0 && nHeight > 0) {
        // The fixed point's y is the ground plane's (4/3 of the area's): its
        // last row is the fixed form of the area's last row.
        const POINT last = ToFixedPoint(POINT{nWidth - 1, nHeight - 1});
        fixed.x = std::clamp<LONG>(fixed.x, 0, last.x);
        fixed.y = std::clamp<LONG>(fixed.y, 0, last.y);
        position.x = std::clamp<LONG>(position.x, 0, nWidth - 1);
        position.y = std::clamp<LONG>(position.y, 0, nHeight - 1);
    }
    m_fixedPosition = fixed;
    m_pos = position;

    if (sparkleTrail != 0 && m_area != nullptr) {
        auto* pSparkle =
            new CGameSparkle(static_cast<uint16_t>(m_sparkleColour), static_cast<uint16_t>(sparkleMode), kTrailBursts,
                             sparkleCount, sparkleSpeed, sparkleSpreadWidth, sparkleSpreadHeight);
        // The sparkle deletes itself when the registry refuses it.
        pSparkle->AddToArea(m_area, m_pos, m_height, m_listType);
    }

    m_drift.x = Decayed(m_drift.x, m_driftDecay);
    m_drift.y = Decayed(m_drift.y, m_driftDecay);
}

CSpellVisualVolley::CSpellVisualVolley(int16_t count, int16_t childIndex, int16_t /*unused*/)
    : CProjectileCell(CResourceName("TRAVEL"))
{
    using namespace homingmissile;
    SetDirectionCount(kDirections);
    SetLaunchFromHeight(1);
    SetSparkleColour(kTrailColour);
    SetSparkleTrail(0);
    SetFireSound(CResourceName());
    SetArrivalSound(CResourceName());
    SetVisible(0);
    m_parentId = -1;
    childCount = count;
    for (int16_t i = 0; i < count; ++i) {
        CProjectile* pChild =
            CProjectile::CreateProjectile(static_cast<uint16_t>(childIndex + 1), nullptr, 1, nullptr);
        // A child type without a class gives nothing to launch.
        if (pChild == nullptr)
            continue;
        pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        children.AddTail(pChild);
    }
}

// Fired children belong to their areas and have left the list; the ones
// still here were never launched and have nobody else.
CSpellVisualVolley::~CSpellVisualVolley()
{
    while (!children.IsEmpty())
        delete static_cast<CProjectile*>(children.RemoveHead());
}

bool CSpellVisualVolley::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                              int32_t /*height*/, int16_t /*extra*/)
{
    using namespace homingmissile;
    // The volley never enters an area: whatever happens it is gone after
    // this, with any child it did not launch.
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pObject) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    m_pos = pObject->m_pos;
    g_pObjectRegistry->ReleaseShareFast(sourceId);

    const int64_t dx = int64_t{x} - m_pos.x;
    const int64_t dy = int64_t{y} * 4 / 3 - int64_t{m_pos.y} * 4 / 3;
    const int64_t d = RoundedLength(dx, dy);
    int64_t vx = 1;
    int64_t vy = 1;
    if (d != 0) {
        vx = dx * kFixedOne * m_speed / d;
        vy = dy * kFixedOne * m_speed / d;
    }
    const auto length = static_cast<int64_t>(std::sqrt(static_cast<double>(vx * vx + vy * vy)));

    bool bTargetCounts = false;
    if (g_pObjectRegistry->GetShareFast(targetId, &pObject) == CGameObjectRegistry::kDone) {
        bTargetCounts = IsLivingCreature(pObject);
        g_pObjectRegistry->ReleaseShareFast(targetId);
    }
    if (bTargetCounts) {
        int64_t k = 1;
        while (!children.IsEmpty()) {
            auto* pChild = static_cast<CProjectile*>(children.RemoveHead());
            pChild->AddEffectsByTargetMask(m_effectList, kChildEffectMask);
            pChild->SetLaunchFromHeight(m_launchFromHeightFlag);
            pChild->SetSparkleTrail(m_sparkleTrailFlag);
            pChild->SetSparkleColour(m_sparkleColour);
            pChild->SetParentId(m_parentId);
            const bool bFlies = pChild->Fire(area, sourceId, targetId, x, y, 0, kChildList);
            // Both numbers are drawn whether or not the child is still there
            // to take its drift.
            const int64_t r1 = crt::rand() % (2 * k + 1) - k;
            const int64_t r2 = crt::rand() % (2 * k + 1) - k;
            if (bFlies)
                pChild->SetDrift(POINT{static_cast<LONG>(vy * r2), static_cast<LONG>(-vx * r1)},
                                 static_cast<uint16_t>((k * length) >> kDecayShift));
            ++k;
        }
    }
    delete this;
    return false;
}
