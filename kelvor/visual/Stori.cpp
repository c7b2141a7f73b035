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
// From the starting blend of 128, 63 steps reach 254 and the 64th reaches 256, the first value
// above kFadedOut, so the fade lasts 64 ticks.
constexpr int32_t kFadeStep = 2;
constexpr int32_t kFadedOut = 255;
constexpr uint32_t kStateDead = 0x800;
constexpr int32_t kMarkerDuration = 300;
constexpr int32_t kActSoundChannel = 15;
constexpr int16_t kFizzleListType = 2;
constexpr int32_t kFizzleSoundChannel = 3;
constexpr int32_t kLeastPattern = 4;
constexpr int32_t kPatternRange = 4;

// A null area counts as size 0, which makes ClampInto drop the upper limit.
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
    // The size test is needed because std::clamp requires its low bound not to exceed its high
    // one, and a size of 0 would give 0 and -1. With size 1000, 1200 becomes 999.
    return static_cast<LONG>(size > 0 ? std::clamp<int64_t>(value, 0, size - 1) : std::max<int64_t>(value, 0));
}

// Brought into 0..359 by one addition or subtraction.
int32_t WrapOnce(int32_t angle)
{
    // Holds for inputs from -360 to 719; anything further out stays outside the range, and
    // TablesAt uses the result as an index.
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

// The angle must already be wrapped, since it indexes the tables directly. Without a mode object
// the same four values are computed, so callers needn't care which source was used.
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
    // Widened before subtracting, because a difference of 50000 already squares to more than 32
    // bits can hold.
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

} // namespace spiralshadow

CSpellVisualStori::CSpellVisualStori()
    : CSpellVisualMmiss(CResourceName("S003SHDW"), spiralshadow::kDrawTranslucent)
{
    using namespace spiralshadow;
    // The missile's own draws (speed, pattern, phase) came first.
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
    // Gives 4 to 7. These values replace the base constructor's draws, and the order of the rand
    // calls decides which number each field receives.
    wobblePattern = kLeastPattern + crt::rand() % kPatternRange;
    wobbleAngle = crt::rand() % 360;
    wobbleStep = 30;
    limitAmplitudeToDistance = 0;
    wobbleShiftX = 0;
    wobbleShiftY = 0;
}

bool CSpellVisualStori::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace spiralshadow;
    // Hidden while the base launch places it, so that it isn't shown at the launch point before
    // being moved onto the ellipse. It stays hidden if the launch fails.
    SetVisible(0);
    if (!CSpellVisualMmiss::Fire(area, sourceId, targetId, x, y, 0, 1))
        return false;
    // Set after the base Fire, so these values replace whatever it left there. The decay is 4, 5
    // or 6.
    wobbleAmplitude = kSpiralRadius;
    amplitudeDecay = kLeastDecay + crt::rand() % kDecayRange;

    const Trig t = TablesAt(WrapOnce(wobbleAngle));
    // The vertical radius is three quarters of the horizontal one. Aimed at 1000, 1000 in a large
    // enough area, angle 0 starts at 1450, 1000 and angle 90 at about 1000, 1337. Sums are 64-bit
    // so that they can't overflow before the clamp.
    const POINT start = {ClampInto(int64_t{x} + static_cast<int64_t>(kSpiralRadius * t.c), GameAreaWidth(m_area)),
                         ClampInto(int64_t{y} + static_cast<int64_t>(kSpiralRadius * t.s34), GameAreaHeight(m_area))};
    m_pos = start;
    m_fixedPosition = ToFixedPoint(start);
    // The spiral turns about the aimed point, not about the launch point.
    coursePoint = {x, y};
    coursePointFixed = ToFixedPoint(coursePoint);
    // Measured from the clamped start, since Update divides by it to scale the arc. An unclamped
    // start at angle 0 gives 450 squared, 202500.
    m_startDistanceSquared = static_cast<int32_t>(std::min<int64_t>(SquaredDistance(start, coursePoint), INT32_MAX));
    SetVisible(1);
    return true;
}

// Runs in two phases split by arrived: flight towards a target looked up every tick, then a fade
// on the spot that needs no target until it ends.
void CSpellVisualStori::Update()
{
    using namespace spiralshadow;
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();

    if (arrived == 0) {
        const int64_t d2 = SquaredDistance(m_destination, m_pos);
        // Squares are compared to avoid a root. A speed of 9 gives a reach of 10, so a squared
        // distance of 100 or less counts as arrival.
        const int64_t reach = int64_t{m_speed} + 1;
        if (d2 <= reach * reach) {
            PlaySound(CResourceName("STORI05"), 0, 1);
            arrived = 1;
            m_updateMask = 0;
            return;
        }
        CGameObject* pTarget = nullptr;
        // A successful GetShareFast must be matched by one ReleaseShareFast on every path; the
        // failing path holds nothing to release.
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
            RemoveAndDelete();
            return;
        }
        if (pTarget->m_pArea != m_pArea) {
            // Released before the removal, because m_targetId belongs to the object about to go.
            g_pObjectRegistry->ReleaseShareFast(m_targetId);
            RemoveAndDelete();
            return;
        }
        // The arc: it rises to the target's middle as it closes in. A start
        // point clamped onto the target itself leaves no arc to follow.
        const int64_t e = m_startDistanceSquared > 0 ? d2 * m_launchHeight / m_startDistanceSquared : 0;
        const auto arc = static_cast<int16_t>(e);
        // Only the change since the last tick is applied, so height changed elsewhere is kept.
        // With a launch height of 80 and half the distance left, the squared ratio is a quarter
        // and the arc is 20.
        m_height += arc - m_remainingHeight;
        m_remainingHeight = arc;
        // Copied while the share is held, as pTarget must not be used after the release.
        const POINT target = pTarget->m_pos;
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        MoveTowards(target.x, target.y);
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
        return;
    }

    SetBlendValue(GetBlendValue() + kFadeStep);
    // Relies on GetBlendValue returning 256 as such; a value wrapped to a byte would never pass
    // this test.
    if (GetBlendValue() <= kFadedOut)
        return;

    // Looked up afresh, since the target may have vanished during the fade; then the shadow goes
    // without effect or fizzle. The share is kept until both branches are done with pTarget.
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    CGameVariable* pVariable = CGameAIBase::FindScriptVariable("GLOBAL", "Speak_with_Dead", nullptr);
    // The type test must stay first, because the casts after it are valid only for a creature. A
    // missing script variable counts as not qualifying, just like one already at 1.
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
        // Once this is 1, a later shadow fizzles unless something sets the variable to another
        // value.
        pVariable->m_intValue = 1;
        CGameEffectRecord record{};
        InitEffectRecord(record, CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER, 0, 0, 0, kMarkerDuration);
        if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
            static_cast<CGameSprite*>(pTarget)->AddEffect(pEffect, 1, 1);
    } else {
        auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, 1);
        // Uses the target's present place, which may differ from the shadow's after the fade.
        pFizzle->PlaceInArea(pTarget->m_pArea, pTarget->m_pos, pTarget->m_height, kFizzleListType,
                             CResourceName("MAGIC01"), kFizzleSoundChannel, 0, 1);
    }
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
    RemoveAndDelete();
}
