// The evil-seeking beam: an effect that leaves a step on its holder, and the
// step that sweeps a band ahead of the holder for evil objects, marking each
// with a purple glow and, the first time, a visual.
#include "effect/EffectOpcodes.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "object/CGameAIBase.h"
#include "projectile/NewSpellEffects.h"
#include "script/CAIObjectType.h"

#include <algorithm>
#include <new>

namespace evilbeam {

// The glow: a purple (red 0xAA, green 0x14, blue 0xAA) pulse of range 20 and
// period 20, dispellable, handed out without a saving throw.
constexpr int32_t kGlowColour = static_cast<int32_t>(0xAA14AA00u);
constexpr int32_t kGlowRangeAndPeriod = 0x00140014;
constexpr uint8_t kGlowPower = 1;
// The glow outlasts the gap between two pulses by this many seconds.
constexpr int32_t kGlowExtraSeconds = 6;
constexpr int32_t kTicksPerSecond = 15;

// Half the band's width, and how far below the holder's point the band
// starts.
constexpr int32_t kHalfWidth = 60;
constexpr int32_t kBaseDrop = 45;
// The band is tested as the triangle of its first three corners.
constexpr int32_t kTestedCorners = 3;

// Bit 0 of the type byte marks every scriptable object.
constexpr uint8_t kScriptableBit = 0x01;
// The alignment bytes of the three evil alignments.
constexpr uint8_t kEvilAlignments[] = {0x13, 0x23, 0x33};

constexpr const char* kVisualCell = "SP16DEVL";
constexpr uint32_t kRangePaletteCell = 0x40;
constexpr int32_t kPlayOnce = 1;
constexpr int16_t kFrontList = 2;

constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;

// value * step / 1000, truncated toward zero.
int32_t Along(int16_t step, int32_t value)
{
    return static_cast<int32_t>(step) * value / 1000;
}

bool IsEvil(uint8_t alignment)
{
    return std::find(std::begin(kEvilAlignments), std::end(kEvilAlignments), alignment) !=
           std::end(kEvilAlignments);
}

// Whether the creature already carries, in its timed list, a glow like the
// one given (same opcode, parameters and power).
bool CarriesGlow(CGameSprite* creature, const CGameEffect& glow)
{
    for (POSITION pos = creature->m_effects.GetHeadPosition(); pos != nullptr;) {
        const CGameEffect* pEffect = creature->m_effects.GetNext(pos);
        if (pEffect->opcode == glow.opcode && pEffect->param2 == glow.param2 && pEffect->param1 == glow.param1 &&
            pEffect->power == glow.power)
            return true;
    }
    return false;
}

} // namespace evilbeam

// ---- Opcode 210 -----------------------------------------------------------------------

CGameEffect* CGameEffectEvilBeam::Copy()
{
    return CopyAs<CGameEffectEvilBeam>();
}

// The effect stays in the list for its own time; only its first pass does
// anything.
int32_t CGameEffectEvilBeam::ApplyEffect(CGameSprite* target)
{
    if (firstApply != 0) {
        auto* pStep = new CEffectStepEvilBeam;
        pStep->sourceId = sourceId;
        pStep->remaining = CEffectStepCounter::TicksUntil(duration);
        pStep->PrepareGlow(target);
        target->m_effectTimers.AddTail(pStep);
        firstApply = 0;
    }
    done = 0;
    return 1;
}

// ---- The beam step --------------------------------------------------------------------

CEffectStepEvilBeam::~CEffectStepEvilBeam()
{
    delete glow;
}

void CEffectStepEvilBeam::PrepareGlow(CGameSprite* holder)
{
    using namespace evilbeam;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_PULSE, kGlowColour, kGlowRangeAndPeriod,
                     CGameEffect::TIMING_DURATION | CGameEffect::TIMING_DISPELLABLE,
                     period / kTicksPerSecond + kGlowExtraSeconds);
    record.power = kGlowPower;
    delete glow;
    const POINT at = holder->GetPos();
    glow = CGameEffect::CreateEffect(record, at, sourceId, at);
}

CEffectStepEvilBeam::Band CEffectStepEvilBeam::BuildBand(const POINT& at, int32_t height, int16_t facing) const
{
    using namespace evilbeam;
    // A facing outside the sixteen directions is taken modulo 16 rather than
    // read past the tables.
    const int f = facing & (DIRECTION_COUNT - 1);
    const int a = (f + 12) % DIRECTION_COUNT;
    const int b = (f + 4) % DIRECTION_COUNT;
    const POINT base = {at.x, at.y + kBaseDrop - height};

    Band band;
    POINT* p = band.points;
    p[0] = {base.x + Along(directionX[a], kHalfWidth), base.y + Along(directionY[a], kHalfWidth)};
    p[1] = {base.x + Along(directionX[b], kHalfWidth), base.y + Along(directionY[b], kHalfWidth)};
    p[2] = {p[0].x + Along(directionX[f], length), p[0].y + Along(directionY[f], length)};
    p[3] = {p[1].x + Along(directionX[f], length), p[1].y + Along(directionY[f], length)};
    band.bounds = {p[0].x, p[0].y, p[0].x, p[0].y};
    for (const POINT& corner : band.points) {
        band.bounds.left = std::min<LONG>(band.bounds.left, corner.x);
        band.bounds.top = std::min<LONG>(band.bounds.top, corner.y);
        band.bounds.right = std::max<LONG>(band.bounds.right, corner.x);
        band.bounds.bottom = std::max<LONG>(band.bounds.bottom, corner.y);
    }
    return band;
}

// The state bit is set on every call: the derived statistics are rebuilt at
// each evaluation. The step does this call's work even on its last call.
int32_t CEffectStepEvilBeam::Step(CGameSprite* target, int32_t elapsedTicks)
{
    remaining -= elapsedTicks;
    if (remaining <= 0)
        done = 1;
    target->GetDerivedStats().m_stateFlags |= STATE_BEAM;
    if (countdown != 0) {
        --countdown;
        return 1;
    }
    countdown = period;
    Pulse(target);
    return 1;
}

void CEffectStepEvilBeam::Pulse(CGameSprite* holder)
{
    using namespace evilbeam;
    CGameArea* pArea = holder->GetArea();
    if (pArea == nullptr || glow == nullptr || g_pObjectRegistry == nullptr)
        return;
    const Band band = BuildBand(holder->GetPos(), holder->GetPosZ(), holder->m_direction);
    CPtrList ids;
    pArea->GetAllInPolygon(band.bounds, band.points, kTestedCorners, CAIObjectType::EMPTY, holder->GetTerrainTable(),
                           ids);

    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if ((pObject->GetObjectType() & kScriptableBit) == 0 || !IsEvil(pObject->GetAIType().m_alignment)) {
            g_pObjectRegistry->ReleaseShareFast(nId);
            continue;
        }
        const bool bFound = pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
                            CarriesGlow(static_cast<CGameSprite*>(pObject), *glow);
        static_cast<CGameAIBase*>(pObject)->AddEffect(glow->Copy(), kTimedList, kNoSave);
        if (!bFound) {
            auto* pVisual = new (std::nothrow)
                CSpellVisualCell(CResourceName(kVisualCell), 0, kRangePaletteCell, 0, 0, kPlayOnce);
            if (pVisual != nullptr) {
                pVisual->followTarget = 1;
                const POINT at = pObject->GetPos();
                pVisual->Fire(pObject->GetArea(), sourceId, nId, at.x, at.y, pObject->GetPosZ(), kFrontList);
            }
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
}
