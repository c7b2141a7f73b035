// The serpent: a head that coils out of its caster while its body grows,
// then flies at its target and strikes. Game tick only (registry thread 0);
// the head draws as a large cell, the segments as spell visuals of their own.
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"

namespace serpentvisual {

constexpr int32_t kFullCircle = 360;
// The course's fixed point: a pixel is this many units.
constexpr int32_t kFixedOne = 1 << CProjectile::FIXED_SHIFT;
constexpr int32_t kStartRadius = 24;
constexpr int32_t kCoilStep = 24;
// The spiral's centre lies this far below the caster's position.
constexpr int32_t kCoilDrop = 12;
constexpr int16_t kFlightSpeed = 5;
constexpr int32_t kFlightStepBase = 12;
constexpr int32_t kFlightStepSpread = 13;
constexpr int16_t kDirections = 16;
constexpr int32_t kSegmentChannel = 3;
constexpr uint32_t kLuminance = 0x40;

double Cos(int32_t degree)
{
    return g_pSpellVisualMode->m_cosineTable[degree];
}
double Sin(int32_t degree)
{
    return g_pSpellVisualMode->m_sineTable[degree];
}
double Sin34(int32_t degree)
{
    return g_pSpellVisualMode->m_scaledSineTable[degree];
}
double Cos34(int32_t degree)
{
    return g_pSpellVisualMode->m_scaledCosineTable[degree];
}

int32_t Wrapped(int32_t degree)
{
    return ((degree % kFullCircle) + kFullCircle) % kFullCircle;
}

} // namespace serpentvisual

CSpellVisualAdder::CSpellVisualAdder() : CSpellVisualMmiss(CResourceName("S019HEAD"), serpentvisual::kLuminance)
{
    using namespace serpentvisual;
    m_updateMask = 2;
    wobbleAngle = crt::rand() % kFullCircle;
    wobbleStep = kCoilStep;
    limitAmplitudeToDistance = 0;
    wobbleShiftX = 0;
    wobbleShiftY = 0;
    m_mirrorFlag = 1;
    m_directionCount = kDirections;
    m_groundGlow = 0;
    m_heightMapOffset = 0;
    SetLaunchFromHeight(0);
    SetFireSound(CResourceName("ADDER04"));
    SetArrivalSound(CResourceName("ADDER05"));
    sparkleTrail = 0;
    inFlight = 0;
    arrivalCount = 0;
    riseCount = 0;
}

bool CSpellVisualAdder::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace serpentvisual;
    SetVisible(0);
    if (!CSpellVisualMmiss::Fire(area, sourceId, targetId, x, y, 0, 0))
        return false;
    wobbleAmplitude = kStartRadius;
    amplitudeDecay = 0;
    chainSavedPoint = m_pos;
    chainPoint = m_pos;
    chainSavedHeight = m_height;
    chainHeight = m_height;
    // The flight brings the head's height toward the target's middle a pixel
    // a tick rather than along the arc.
    m_driftingFlag = 1;

    CGameObject* pSource = nullptr;
    if (g_pSpellVisualMode != nullptr &&
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) == CGameObjectRegistry::kDone) {
        const int32_t dx = x - pSource->m_pos.x;
        const int32_t dy = y - pSource->m_pos.y;
        wobbleAngle = Wrapped(wobbleAngle);
        POINT at = {pSource->m_pos.x + static_cast<int32_t>(kStartRadius * Cos(wobbleAngle)),
                    pSource->m_pos.y + static_cast<int32_t>(kStartRadius * Sin34(wobbleAngle)) + kCoilDrop};
        const int32_t nWidth = area->viewport.worldWidth;
        const int32_t nHeight = area->viewport.worldHeight;
        if (nWidth > 0 && nHeight > 0)
            at = {std::clamp<LONG>(at.x, 0, nWidth - 1), std::clamp<LONG>(at.y, 0, nHeight - 1)};
        m_facing = GetDirection(at.x, at.y);
        m_pos = at;
        m_fixedPosition = ToFixedPoint(at);
        m_height = pSource->m_height;
        if (dx < dy)
            wobblePattern = (crt::rand() & 1) != 0 ? 9 : 11;
        else
            wobblePattern = (crt::rand() & 1) != 0 ? 8 : 10;
        g_pObjectRegistry->ReleaseShareFast(sourceId);
    }
    SetVisible(1);
    return true;
}

void CSpellVisualAdder::Update()
{
    using namespace serpentvisual;
    // The serpent stands still while its caster cannot be held.
    const int32_t sourceId = m_sourceId;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr || g_pSpellVisualMode == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;

    if (inFlight == 0) {
        if (segments.size() < MAX_SEGMENTS) {
            auto* pSegment = new CSpellVisualCell(CResourceName("S019BSEG"), 0, kLuminance, 0, 0, 0);
            pSegment->followTarget = 0;
            // A segment that cannot be placed has deleted itself.
            if (pSegment->PlaceInArea(m_area, chainPoint, chainHeight, CGameObject::LIST_SORTED, CResourceName(),
                                      kSegmentChannel, 0, 1))
                segments.push_back(pSegment);
        }
        wobbleAngle = Wrapped(wobbleAngle + wobbleStep);
        wobbleAmplitude += 1;
        POINT at = {pSource->m_pos.x + static_cast<int32_t>(wobbleAmplitude * Cos(wobbleAngle)),
                    pSource->m_pos.y + static_cast<int32_t>(wobbleAmplitude * Sin34(wobbleAngle)) + kCoilDrop};
        m_facing = GetDirection(at.x, at.y);
        if (m_area != nullptr && m_area->viewport.worldWidth > 0 && m_area->viewport.worldHeight > 0)
            at = {std::clamp<LONG>(at.x, 0, m_area->viewport.worldWidth - 1),
                  std::clamp<LONG>(at.y, 0, m_area->viewport.worldHeight - 1)};
        m_pos = at;
        m_fixedPosition = ToFixedPoint(at);
        m_height = pSource->m_height + riseCount / 2;
        ++riseCount;
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);

        if (wobbleAmplitude > COIL_RADIUS) {
            m_updateMask = 0;
            inFlight = 1;
            m_speed = kFlightSpeed;
            amplitudeDecay = crt::rand() & 1;
            wobbleStep = kFlightStepBase + crt::rand() % kFlightStepSpread;
            // The course goes on from where the spiral has left the head.
            const int32_t a = wobbleAngle;
            const int32_t r = wobbleAmplitude;
            switch (wobblePattern) {
            case 8:
                coursePointFixed.x += static_cast<int32_t>(r * Cos(a)) * kFixedOne;
                break;
            case 9:
                coursePointFixed.y += static_cast<int32_t>(r * Sin34(a)) * kFixedOne;
                break;
            case 10:
                coursePointFixed.y +=
                    (static_cast<int32_t>(r * Sin34(a)) - static_cast<int32_t>(r * Cos34(a))) * kFixedOne;
                break;
            case 11:
                coursePointFixed.x +=
                    (static_cast<int32_t>(r * Cos(a)) - static_cast<int32_t>(r * Sin(a))) * kFixedOne;
                break;
            default:
                break;
            }
        }
    } else {
        // The flight may end the head (its target gone or in another area):
        // nothing of it may be touched then.
        const int32_t selfId = m_id;
        CProjectileCell::Update();
        CGameObject* pSelf = nullptr;
        if (g_pObjectRegistry->GetShareFast(selfId, &pSelf) != CGameObjectRegistry::kDone || pSelf != this) {
            g_pObjectRegistry->ReleaseShareFast(sourceId);
            return;
        }
        g_pObjectRegistry->ReleaseShareFast(selfId);
        if (arrivalCount >= ARRIVALS_TO_END) {
            g_pObjectRegistry->ReleaseShareFast(sourceId);
            RemoveAndDelete();
            return;
        }
    }

    // Each segment takes the place the one before it had.
    chainPoint = m_pos;
    chainHeight = m_height;
    for (CSpellVisualCell* pSegment : segments) {
        chainSavedPoint = pSegment->m_pos;
        chainSavedHeight = pSegment->m_height;
        pSegment->m_pos = chainPoint;
        pSegment->m_fixedPosition = ToFixedPoint(chainPoint);
        pSegment->m_height = chainHeight;
        chainPoint = chainSavedPoint;
        chainHeight = chainSavedHeight;
    }
    g_pObjectRegistry->ReleaseShareFast(sourceId);
}

void CSpellVisualAdder::OnArrival()
{
    if (arrivalCount < UINT8_MAX)
        ++arrivalCount;
    if (arrivalCount != 1)
        return;
    SetVisible(0);
    PlaySound(m_arrivalSound, m_arrivalSoundLooping, 1);
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);
    DeliverEffects();
}

// The segments belong to the area but only the head moves them: left behind
// they would stay there for ever.
void CSpellVisualAdder::RemoveAndDelete()
{
    std::vector<CSpellVisualCell*> body;
    body.swap(segments);
    for (CSpellVisualCell* pSegment : body)
        pSegment->RemoveAndDelete();
    CSpellVisualMmiss::RemoveAndDelete();
}
