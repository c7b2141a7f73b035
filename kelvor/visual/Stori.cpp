// The spiralling shadow: launched as a homing missile, then moved far out on
// an ellipse around its target, it spirals in, fades on the spot and acts
// once. Game tick only; it draws as a large cell.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "object/CGameAIBase.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"

namespace spiralshadow {

constexpr uint32_t kDrawTranslucent = 2;
constexpr int32_t kBlendValue = 128;
constexpr int16_t kDirections = 16;
constexpr uint16_t kProjectileIndex = 36;
constexpr int32_t kSpiralRadius = 450;
constexpr int32_t kLeastDecay = 4;
constexpr int32_t kDecayRange = 3;
constexpr int32_t kFadeStep = 2;
constexpr int32_t kFadedOut = 255;
constexpr uint32_t kStateDead = 0x800;
constexpr int32_t kMarkerDuration = 300;
constexpr int32_t kActSoundChannel = 15;
constexpr int16_t kFizzleListType = 2;
constexpr int32_t kFizzleSoundChannel = 3;
// The homing missile's own values, which the shadow's launch keeps.
constexpr int32_t kLeastSpeed = 30;
constexpr int32_t kSpeedRange = 21;
constexpr int32_t kLeastPattern = 4;
constexpr int32_t kPatternRange = 4;
constexpr int32_t kLaunchAmplitude = 45;
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;
constexpr RECT kFallbackBox = {0, 0, 64, 64};

int32_t GameAreaWidth(CGameArea* area)
{
    return area != nullptr ? area->viewport.worldWidth : 0;
}

int32_t GameAreaHeight(CGameArea* area)
{
    return area != nullptr ? area->viewport.worldHeight : 0;
}

// Into 0..size - 1; an area without a size only loses negative values.
LONG ClampInto(int64_t value, int64_t size)
{
    return static_cast<LONG>(size > 0 ? std::clamp<int64_t>(value, 0, size - 1) : std::max<int64_t>(value, 0));
}

// Brought into 0..359 by one addition or subtraction.
int32_t WrapOnce(int32_t angle)
{
    if (angle >= 360)
        return angle - 360;
    if (angle < 0)
        return angle + 360;
    return angle;
}

// The four tables of the spell-visual mode at a whole degree: sin, 3/4 sin,
// cos, 3/4 cos.
struct Trig {
    double s;
    double s34;
    double c;
    double c34;
};

Trig TablesAt(int32_t angle)
{
    if (g_pSpellVisualMode != nullptr)
        return {g_pSpellVisualMode->m_sineTable[angle], g_pSpellVisualMode->m_scaledSineTable[angle],
                g_pSpellVisualMode->m_cosineTable[angle], g_pSpellVisualMode->m_scaledCosineTable[angle]};
    const double radians = angle * 3.14159265358979323846 / 180.0;
    return {std::sin(radians), std::sin(radians) * 0.75, std::cos(radians), std::cos(radians) * 0.75};
}

int64_t SquaredDistance(const POINT& a, const POINT& b)
{
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

// A creature's current frame box under an exclusive hold; the fallback box
// when it cannot be held.
RECT CreatureBox(int32_t id)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return kFallbackBox;
    RECT box = kFallbackBox;
    auto* pCreature = static_cast<CGameSprite*>(pObject);
    DK_ASSERT(pCreature->GetAnimation().GetAnimationType() != nullptr);
    if (pCreature->GetAnimation().GetAnimationType() != nullptr) {
        POINT centre = {0, 0};
        pCreature->GetAnimation().GetCurrentFrameBounds(box, centre, pCreature->m_height);
    }
    g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    return box;
}

} // namespace spiralshadow

CSpellVisualStori::CSpellVisualStori()
    : CSpellVisualLargeCell(CResourceName("S003SHDW"), spiralshadow::kDrawTranslucent)
{
    using namespace spiralshadow;
    // The homing missile's own draws come first: its speed, pattern and
    // phase.
    m_speed = static_cast<int16_t>(kLeastSpeed + crt::rand() % kSpeedRange);
    wobblePattern = kLeastPattern + crt::rand() % kPatternRange;
    wobbleAngle = crt::rand() % 360;

    if (m_pMainCell != nullptr)
        m_pMainCell->SetSequence(0);
    SetLitByArea(0);
    m_heightMapOffset = 0;
    SetGroundGlow(0);
    SetBlendValue(kBlendValue);
    m_secondCellFlag = 0;
    SetDirectionCount(kDirections);
    SetLaunchFromHeight(0);
    SetMirrorFarDirections(1);
    m_projectileIndex = kProjectileIndex;
    SetSparkleTrail(0);
    sparkleTrail = 0;
    SetFireSound(CResourceName("STORI04"));
    arrived = 0;
    wobblePattern = kLeastPattern + crt::rand() % kPatternRange;
    wobbleAngle = crt::rand() % 360;
    wobbleStep = 30;
    limitAmplitudeToDistance = 0;
    wobbleShiftX = 0;
    wobbleShiftY = 0;
}

bool CSpellVisualStori::LaunchMissile(CGameArea* area, int32_t sourceId, int32_t targetId, int16_t listType)
{
    using namespace spiralshadow;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;

    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    if (pTarget->GetObjectType() != CGameObject::TYPE_CREATURE ||
        (static_cast<CGameSprite*>(pTarget)->GetDerivedStats().m_stateFlags & kStateDead) != 0) {
        g_pObjectRegistry->ReleaseShareFast(targetId);
        delete this;
        return false;
    }
    const POINT target = pTarget->m_pos;
    g_pObjectRegistry->ReleaseShareFast(targetId);
    const RECT box = CreatureBox(targetId);

    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    const int32_t nLaunchHeight = GetLaunchHeight(pSource);
    const bool bCreatureSource = pSource->GetObjectType() == CGameObject::TYPE_CREATURE;
    const POINT sourcePoint = pSource->m_pos;
    g_pObjectRegistry->ReleaseShareFast(sourceId);

    POINT launch = sourcePoint;
    CProjectile::GetObjectPosition(sourceId, &launch, 1);
    if (bCreatureSource) {
        const int32_t dx = launch.x / kCellWidth - target.x / kCellWidth;
        const int32_t dy = launch.y / kCellHeight - target.y / kCellHeight;
        if (dx * dx + dy * dy <= 2)
            launch = sourcePoint;
    }

    m_startDistanceSquared = static_cast<int32_t>(std::min<int64_t>(SquaredDistance(target, launch), INT32_MAX));
    m_launchHeight = static_cast<int16_t>(nLaunchHeight - (box.bottom - box.top) / 2);
    m_remainingHeight = m_launchHeight;

    int32_t nId = -1;
    if (g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    m_id = nId;
    AddToArea(area, launch, nLaunchHeight, static_cast<uint8_t>(listType));
    PlaySound(m_fireSound, m_fireSoundLooping, 0);

    m_fixedPosition = ToFixedPoint(m_pos);
    m_destination = target;
    SetFacing(GetDirection(target.x, target.y));
    coursePoint = m_pos;
    coursePointFixed = ToFixedPoint(coursePoint);
    wobbleAmplitude = kLaunchAmplitude;
    amplitudeDecay = 0;
    return true;
}

bool CSpellVisualStori::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace spiralshadow;
    SetVisible(0);
    if (!LaunchMissile(area, sourceId, targetId, 1))
        return false;
    wobbleAmplitude = kSpiralRadius;
    amplitudeDecay = kLeastDecay + crt::rand() % kDecayRange;

    const Trig t = TablesAt(WrapOnce(wobbleAngle));
    const POINT start = {ClampInto(int64_t{x} + static_cast<int64_t>(kSpiralRadius * t.c), GameAreaWidth(m_area)),
                         ClampInto(int64_t{y} + static_cast<int64_t>(kSpiralRadius * t.s34), GameAreaHeight(m_area))};
    m_pos = start;
    m_fixedPosition = ToFixedPoint(start);
    // The spiral turns about the aimed point, not about the launch point.
    coursePoint = {x, y};
    coursePointFixed = ToFixedPoint(coursePoint);
    m_startDistanceSquared = static_cast<int32_t>(std::min<int64_t>(SquaredDistance(start, coursePoint), INT32_MAX));
    SetVisible(1);
    return true;
}

void CSpellVisualStori::MoveTowards(int32_t x, int32_t y)
{
    using namespace spiralshadow;
    const int64_t dx = int64_t{x} - m_pos.x;
    const int64_t dy = int64_t{y} * 4 / 3 - int64_t{m_pos.y} * 4 / 3;
    const auto d = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5));
    POINT velocity = {1, 1};
    if (d != 0) {
        velocity = {static_cast<LONG>(dx * 1024 * m_speed / d + m_drift.x),
                    static_cast<LONG>(dy * 1024 * m_speed / d + m_drift.y)};
        m_destination = {x, y};
    }
    m_step = velocity;

    wobbleAmplitude -= amplitudeDecay;
    if (limitAmplitudeToDistance != 0)
        wobbleAmplitude = static_cast<int32_t>(std::clamp<int64_t>(wobbleAmplitude, 1, std::max<int64_t>(d, 1)));
    else if (wobbleAmplitude <= 1)
        wobbleAmplitude = 1;
    wobbleAngle = WrapOnce(wobbleAngle + wobbleStep);

    const int32_t ax = wobbleAmplitude >> wobbleShiftX;
    const int32_t ay = wobbleAmplitude >> wobbleShiftY;
    const Trig t = TablesAt(std::clamp(wobbleAngle, 0, 359));
    // The displacing patterns; the shadow picks 4 to 7.
    double termX = 0.0;
    double termY = 0.0;
    switch (wobblePattern) {
    case 5:
        termX = ax * t.s;
        termY = ay * t.c34;
        break;
    case 6:
        termX = ax * t.c * t.s;
        termY = ay * t.s34;
        break;
    case 7:
        termX = ax * t.s;
        termY = ay * t.c34 * t.c;
        break;
    case 8:
        termY = ay * t.s34;
        break;
    case 9:
        termX = ax * t.c;
        break;
    case 10:
        termX = ax * t.c;
        termY = ay * t.c34;
        break;
    default:
        if (wobblePattern >= 11) {
            termX = ax * t.s;
            termY = ay * t.s34;
        } else {
            termX = ax * t.c;
            termY = ay * t.s34;
        }
        break;
    }
    coursePointFixed.x += velocity.x;
    coursePointFixed.y += velocity.y;
    coursePoint = ToAreaPoint(coursePointFixed);
    POINT next = {coursePoint.x + static_cast<LONG>(termX), coursePoint.y + static_cast<LONG>(termY)};

    SetFacing(GetDirection(next.x, next.y));
    const int32_t nWidth = GameAreaWidth(m_area);
    const int32_t nHeight = GameAreaHeight(m_area);
    next = {ClampInto(next.x, nWidth), ClampInto(next.y, nHeight)};
    POINT fixed = ToFixedPoint(next);
    if (nWidth > 0)
        fixed.x = std::clamp<LONG>(fixed.x, 0, (nWidth - 1) << FIXED_SHIFT);
    if (nHeight > 0)
        fixed.y = std::clamp<LONG>(fixed.y, 0, (nHeight - 1) << FIXED_SHIFT);
    m_pos = next;
    m_fixedPosition = fixed;

    auto decay = [this](LONG& value) {
        if (std::abs(value) < m_driftDecay)
            value = 0;
        else
            value += value > 0 ? -m_driftDecay : m_driftDecay;
    };
    decay(m_drift.x);
    decay(m_drift.y);
}

void CSpellVisualStori::Update()
{
    using namespace spiralshadow;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();

    if (arrived == 0) {
        const int64_t d2 = SquaredDistance(m_destination, m_pos);
        const int64_t reach = int64_t{m_speed} + 1;
        if (d2 <= reach * reach) {
            PlaySound(CResourceName("STORI05"), 0, 1);
            arrived = 1;
            m_updateMask = 0;
            return;
        }
        CGameObject* pTarget = nullptr;
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
            RemoveAndDelete();
            return;
        }
        if (pTarget->m_pArea != m_pArea) {
            g_pObjectRegistry->ReleaseShareFast(m_targetId);
            RemoveAndDelete();
            return;
        }
        // The arc: it rises to the target's middle as it closes in. A start
        // point clamped onto the target itself leaves no arc to follow.
        const int64_t e = m_startDistanceSquared > 0 ? d2 * m_launchHeight / m_startDistanceSquared : 0;
        const auto arc = static_cast<int16_t>(e);
        m_height += arc - m_remainingHeight;
        m_remainingHeight = arc;
        const POINT target = pTarget->m_pos;
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        MoveTowards(target.x, target.y);
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
        return;
    }

    SetBlendValue(GetBlendValue() + kFadeStep);
    if (GetBlendValue() <= kFadedOut)
        return;

    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    CGameVariable* pVariable = CGameAIBase::FindScriptVariable("GLOBAL", "Speak_with_Dead", nullptr);
    const bool bQualifies =
        pTarget->GetObjectType() == CGameObject::TYPE_CREATURE &&
        (static_cast<CGameSprite*>(pTarget)->GetDerivedStats().m_stateFlags & kStateDead) == 0 &&
        static_cast<CGameSprite*>(pTarget)->m_isCharacter != FALSE && pVariable != nullptr &&
        pVariable->m_intValue != 1;
    if (bQualifies) {
        {
            // Fire and forget: it plays on once the object is gone.
            CSoundObject sound;
            sound.SetResRef(CResourceName("STORI06"));
            sound.SetChannel(kActSoundChannel, m_pArea);
            sound.SetFireAndForget(TRUE);
            sound.PlayAt(m_pos.x, m_pos.y, m_height, FALSE);
        }
        pVariable->m_intValue = 1;
        CGameEffectRecord record{};
        InitEffectRecord(record, CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER, 0, 0, 0, kMarkerDuration);
        if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
            static_cast<CGameSprite*>(pTarget)->AddEffect(pEffect, 1, 1);
    } else {
        auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, 1);
        pFizzle->PlaceInArea(pTarget->m_pArea, pTarget->m_pos, pTarget->m_height, kFizzleListType,
                             CResourceName("MAGIC01"), kFizzleSoundChannel, 0, 1);
    }
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
    RemoveAndDelete();
}
