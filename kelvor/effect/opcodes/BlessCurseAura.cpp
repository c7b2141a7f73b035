// The blessing and curse aura: the opcode that starts it on its holder and
// the step that pulses it over everything around.
#include "effect/EffectOpcodes.h"

#include <cstdint>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "script/CAIObjectType.h"

namespace blesscurseaura {

constexpr int32_t kTicksPerSecond = 15;
// Pulse effects are timed and can be dispelled.
constexpr uint16_t kPulseTiming = CGameEffect::TIMING_DURATION | CGameEffect::TIMING_DISPELLABLE;
constexpr int32_t kPulsePower = 3;
constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;

} // namespace blesscurseaura

CGameEffect* CGameEffectBlessCurseAura::Copy()
{
    return CopyAs<CGameEffectBlessCurseAura>();
}

// Steps are not saved: an aura that comes back from a saved game starts a
// new step for the time it has left.
int32_t CGameEffectBlessCurseAura::ApplyEffect(CGameSprite* target)
{
    if (firstApply != 0) {
        auto* pStep = new CEffectStepAura;
        pStep->sourceId = sourceId;
        pStep->remaining = static_cast<int32_t>(duration - GameTime());
        pStep->param1 = param1;
        target->m_effectTimers.AddTail(pStep);
        firstApply = 0;
    }
    done = 0;
    return 1;
}

int32_t CEffectStepAura::Step(CGameSprite* target, int32_t elapsedTicks)
{
    using namespace blesscurseaura;
    // The step that uses up its time still pulses when one is due: a long
    // catch-up call must not swallow the last pulse.
    remaining -= elapsedTicks;
    if (remaining <= 0)
        done = 1;

    if (countdown != 0) {
        --countdown;
        return 1;
    }
    countdown = period;

    CGameArea* pArea = target->GetArea();
    if (pArea == nullptr)
        return 1;

    CAIObjectType holderType;
    holderType.CopyFields(target->GetAIType());

    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_NON_CUMULATIVE_BLESS, param1, 0, kPulseTiming,
                     period / kTicksPerSecond + 1);
    record.power = kPulsePower;

    CPtrList ids;
    pArea->GetAllInRange(target->GetPos(), CAIObjectType::EMPTY, static_cast<int16_t>(radius),
                         target->GetTerrainTable(), ids, FALSE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        record.opcode = holderType.IsEnemyOf(pObject->GetAIType()) ? CGameEffect::OPCODE_NON_CUMULATIVE_CURSE
                                                                   : CGameEffect::OPCODE_NON_CUMULATIVE_BLESS;
        if ((pObject->GetObjectType() & CGameObject::TYPE_AIBASE) != 0) {
            CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
            if (pEffect != nullptr)
                static_cast<CGameAIBase*>(pObject)->AddEffect(pEffect, kTimedList, kNoSave);
        }
        g_pObjectRegistry->ReleaseShareFast(nId);
    }
    return 1;
}
