// The converging shroud: a ring of translucent figures that circles a
// creature and closes in on it (or, as the spreading burst, moves away from
// it). Game tick only (registry thread 0); drawn inside the area's draw.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cstdint>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "visual/SequenceSupport.h"

namespace shrou {

constexpr uint32_t kTranslucent = 2;       // draw flag: the blend value is the translucency level
constexpr int32_t kStartBlend = 50;
constexpr int32_t kBlendStep = 4;
constexpr int32_t kBlendCap = 246;         // from here one more step would pass the cap
constexpr uint16_t kProjectileIndex = 228;
constexpr int32_t kConvergingStep = 10;
constexpr int32_t kConvergingDecay = 16;
constexpr int32_t kSpreadingStart = 1;
constexpr int32_t kSpreadingDecay = -8;
constexpr int32_t kSpreadingStep = -30;
constexpr int32_t kClosingStep = 30;       // figures without effects circle faster near the creature
constexpr int32_t kClosingDecay = 1;       // and come in slower
constexpr uint8_t kLaunchList = 1;
constexpr int32_t kArrivalChannel = 3;
constexpr int32_t kArrivalRange = 4096;

const char* const kCell = "S048CRTR";
const char* const kFireSound = "SHROU03";
const char* const kArrivalSound = "SHROU05";
const char* const kSphere = "S048SPHR";

// One turn's correction brings a figure's angle back into 0..359; an angle
// set further out is taken modulo a turn rather than read past the tables.
int32_t Wrapped(int32_t angle)
{
    if (angle < 0)
        angle += 360;
    else if (angle >= 360)
        angle -= 360;
    return angle >= 0 && angle < 360 ? angle : (angle % 360 + 360) % 360;
}

using sequencesupport::IsLivingCreature;

int32_t ClampTo(int32_t value, int32_t size)
{
    return size > 0 ? std::clamp<int32_t>(value, 0, size - 1) : std::max<int32_t>(value, 0);
}

} // namespace shrou

CSpellVisualShrou::CSpellVisualShrou(const CResourceName& cell) : CSpellVisualMmiss(cell, shrou::kTranslucent)
{
    using namespace shrou;
    // The missile's own draws (speed, pattern, phase) came first; the
    // figure's angle and pair count follow.
    m_heightMapOffset = 0;
    m_groundGlow = 0;
    m_blendValue = kStartBlend;
    m_launchFromHeightFlag = 0;
    m_projectileIndex = kProjectileIndex;
    sparkleTrail = 0;
    m_fireSound = CResourceName(kFireSound);
    m_arrivalSound = CResourceName();
    wobbleAngle = crt::rand() % 360;
    wobbleStep = kConvergingStep;
    wobblePattern = PATTERN_PLAIN;
    pairCount = static_cast<uint8_t>(3 + crt::rand() % 4);
}

POINT CSpellVisualShrou::PointAbout(CGameArea* area, int32_t x, int32_t y) const
{
    const int32_t a = shrou::Wrapped(wobbleAngle);
    if (g_pSpellVisualMode == nullptr)
        return {shrou::ClampTo(x, area->viewport.worldWidth), shrou::ClampTo(y, area->viewport.worldHeight)};
    const auto dx = static_cast<int32_t>(wobbleAmplitude * g_pSpellVisualMode->m_cosineTable[a]);
    const auto dy = static_cast<int32_t>(wobbleAmplitude * g_pSpellVisualMode->m_scaledSineTable[a]);
    return {shrou::ClampTo(x + dx, area->viewport.worldWidth), shrou::ClampTo(y + dy, area->viewport.worldHeight)};
}

bool CSpellVisualShrou::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t extra)
{
    using namespace shrou;
    SetVisible(0);
    if (!CSpellVisualMmiss::Fire(area, sourceId, targetId, x, y, 0, kLaunchList))
        return false;

    if (extra > EXTRA_SPREADING) {
        wobbleAmplitude = FAR_DISTANCE;
        amplitudeDecay = kConvergingDecay;
    } else {
        wobbleAmplitude = kSpreadingStart;
        amplitudeDecay = kSpreadingDecay;
        wobbleStep = kSpreadingStep;
        m_updateMask = 0;
    }

    m_pos = PointAbout(area, x, y);
    m_fixedPosition = ToFixedPoint(m_pos);
    SetVisible(1);

    if (extra >= 0) {
        // One record serves the four effects: each keeps what the one
        // before set unless it changes it.
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_AC, 3, 0, 0x100, pairCount * 51 / 15);
        record.target = 2;
        record.saveType = 0;
        CResourceName().CopyTo(record.resource);
        const POINT target = {x, y};
        const auto carry = [&] {
            if (CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, sourceId, target))
                AddEffect(pEffect);
        };
        carry();
        record.opcode = CGameEffect::OPCODE_SKILLSTEALTH;
        record.param2 = 0;
        record.param1 = 10;
        carry();
        record.opcode = CGameEffect::OPCODE_TRANSLUCENT;
        record.param1 = 128;
        carry();
        record.opcode = CGameEffect::OPCODE_PROTECTION_SPELL;
        record.param2 = 5;
        CResourceName(kSphere).CopyTo(record.resource);
        carry();
        wobblePattern = PATTERN_CARRYING;
    }

    if (extra >= 0 || extra == EXTRA_SPREADING) {
        const int16_t nCompanionExtra = extra < 0 ? EXTRA_SPREADING_COMPANION : EXTRA_COMPANION;
        for (int i = 1; i <= 2 * pairCount - 1; ++i) {
            auto* pCompanion = new CSpellVisualShrou(CResourceName(kCell));
            pCompanion->SetFireSound(CResourceName());
            pCompanion->SetArrivalSound(CResourceName());
            pCompanion->wobbleAngle = crt::rand() % 360;
            pCompanion->wobbleStep = wobbleStep;
            // A companion that could not launch is gone already.
            if (pCompanion->Fire(area, sourceId, targetId, x, y, 0, nCompanionExtra)) {
                pCompanion->wobbleAmplitude = wobbleAmplitude;
                pCompanion->amplitudeDecay = amplitudeDecay;
            }
        }
    }
    return true;
}

void CSpellVisualShrou::Update()
{
    using namespace shrou;
    if (wobblePattern == PATTERN_DELIVERED) {
        if (!m_sound.IsPlaying())
            RemoveAndDelete();
        return;
    }

    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone) {
        RemoveAndDelete();
        return;
    }
    if (!IsLivingCreature(pTarget)) {
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        RemoveAndDelete();
        return;
    }
    const POINT next = PointAbout(m_area, pTarget->m_pos.x, pTarget->m_pos.y);
    g_pObjectRegistry->ReleaseShareFast(m_targetId);

    m_facing = GetDirection(next.x, next.y);
    m_pos = next;
    m_fixedPosition = ToFixedPoint(next);
    wobbleAngle = Wrapped(wobbleAngle + wobbleStep);
    wobbleAmplitude -= amplitudeDecay;

    if (amplitudeDecay > 0 && wobbleAmplitude <= FADE_DISTANCE) {
        m_blendValue = m_blendValue >= kBlendCap ? MAX_BLEND : m_blendValue + kBlendStep;
        if (wobblePattern >= 0) {
            wobbleStep = kClosingStep;
            amplitudeDecay = kClosingDecay;
        }
    }

    if (wobbleAmplitude >= 1) {
        if (wobbleAmplitude > FAR_DISTANCE && !m_sound.IsPlaying())
            RemoveAndDelete();
        return;
    }
    if (wobblePattern != PATTERN_CARRYING) {
        RemoveAndDelete();
        return;
    }
    g_pSpellVisualMode->PlaySoundAt(CResourceName(kArrivalSound), m_area, m_pos.x, m_pos.y, m_height, 0,
                                    kArrivalChannel, kArrivalRange);
    DeliverEffects();
    wobblePattern = PATTERN_DELIVERED;
    SetVisible(0);
}
