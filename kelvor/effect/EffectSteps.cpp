// The step objects effects leave on a creature, run once per game tick from
// its step list, and stopping them by kind. Like the rest of the effect
// system this runs on the game tick and takes no lock.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

namespace effectsteps {

constexpr int32_t kTicksPerSecond = 15;
// The derived state bits the poison and disease steps keep set.
constexpr uint32_t kStatePoisoned = 0x4000;
constexpr uint32_t kStateDiseased = 0x80000;
// The damage kind of the hit points poison and disease take.
constexpr int32_t kStepDamageKind = 0x200000;
constexpr uint16_t kOpcodeDamage = CGameEffect::OPCODE_DAMAGE;
constexpr uint16_t kOpcodeHeal = CGameEffect::OPCODE_HEAL;
// Effects the steps hand their creature go to its timed list without a
// saving throw.
constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;
// Sound channel of effect sounds.
constexpr int kEffectSoundChannel = 15;
// The flash step's sequences and its last tint.
constexpr uint8_t kFlashSequence = 4;
constexpr uint8_t kFlashEndSequence = 6;
constexpr uint32_t kFlashEndTint = 0x4B4B4B;

// An effect of the opcode built from values (the rest of its record empty,
// certain, from no source), tagged with the step's source and handed to the
// creature, which may still refuse it.
void HandEffect(CGameSprite* target, uint16_t opcode, int32_t param1, int32_t param2, int32_t sourceId)
{
    CGameEffectRecord record;
    InitEffectRecord(record, opcode, param1, param2, 0, 0);
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pEffect == nullptr)
        return;
    pEffect->sourceId = sourceId;
    target->AddEffect(pEffect, kTimedList, kNoSave);
}

// The creature's animation type must be there when a step tints it.
CGameAnimation& TintedAnimation(CGameSprite* target)
{
    CGameAnimation& animation = target->GetAnimation();
    DK_ASSERT_MSG(animation.m_animationType != nullptr, "a step tints a creature without an animation type");
    return animation;
}

void QueueSequence(CGameSprite* target, uint8_t sequence)
{
    if (g_pKelvorDravek == nullptr)
        return;
    const int32_t nId = target->GetId();
    g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageSetSequence(sequence, nId, nId), FALSE);
}

uint32_t Grey(uint8_t value)
{
    return static_cast<uint32_t>(value) * 0x010101u;
}

// The work poison and disease share: a step of one call, answering whether
// the call reached the hit-point losses.
bool RunLosses(CEffectStepCounter& step, CGameSprite* target, int32_t elapsedTicks, uint32_t stateBit)
{
    DK_ASSERT_MSG(step.mode == 0 || step.mode == 2 || step.mode == 3, "a poison or disease step of unknown mode");
    int32_t nSeconds = elapsedTicks / kTicksPerSecond;
    // The derived statistics are rebuilt from the base at each evaluation:
    // the state bit is set again every call.
    target->m_derivedStats.m_stateFlags |= stateBit;
    ++step.tickCount;
    step.remaining -= elapsedTicks;
    if (step.remaining <= 0)
        step.done = 1;
    if (nSeconds == 0 && step.tickCount % kTicksPerSecond != 0)
        return false;
    if (step.tickCount % kTicksPerSecond == 0) {
        ++nSeconds;
        step.tickCount = 0;
    }
    // Time past the end does not hurt.
    if (step.remaining <= 0)
        nSeconds -= -step.remaining / kTicksPerSecond;
    for (int32_t i = 0; i < nSeconds; ++i) {
        switch (step.mode) {
        case 0:
            if (step.amount <= 0) {
                step.done = 1;
                return true;
            }
            HandEffect(target, kOpcodeDamage, 1, kStepDamageKind, step.sourceId);
            break;
        case 2:
            HandEffect(target, kOpcodeDamage, step.damage, kStepDamageKind, step.sourceId);
            break;
        case 3:
            if (step.secondCount < step.interval) {
                ++step.secondCount;
            } else {
                step.secondCount = 0;
                HandEffect(target, kOpcodeDamage, 1, kStepDamageKind, step.sourceId);
            }
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace effectsteps

// Only the step classes that effects make have a body.
int32_t CEffectStep::Step(CGameSprite* /*target*/, int32_t /*elapsedTicks*/)
{
    DK_ASSERT_MSG(false, "CEffectStep::Step of the base class");
    return 0;
}

// The runner deletes the steps on its next run; nothing goes here.
void CEffectStepList::StopAllOfKind(int16_t kind)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CEffectStep* pStep = GetNext(pos);
        if (pStep->kind == kind)
            pStep->stopRequested = 1;
    }
}

// A sound message tells the other machines; this one plays the sound through
// a temporary object, which a sound that does not loop outlives.
void PlayEffectSoundAt(const CResourceName& name, CGameSprite* creature)
{
    const int32_t nId = creature->GetId();
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessagePlaySound(name, nId, nId), FALSE);
    CSoundObject sound;
    sound.SetResRef(name);
    if (!sound.IsLooping())
        sound.SetFireAndForget(TRUE);
    sound.SetChannel(effectsteps::kEffectSoundChannel, creature->GetArea());
    sound.PlayAt(creature->GetPos().x, creature->GetPos().y, 0, FALSE);
}

// ---- Colour pulse ----

uint32_t CEffectStepColorPulse::CurrentColor() const
{
    return static_cast<uint32_t>(red.current) | (static_cast<uint32_t>(green.current) << 8) |
           (static_cast<uint32_t>(blue.current) << 16);
}

// Down for mode 0, up for the other modes, modulo 256.
void CEffectStepColorPulse::MoveChannels()
{
    for (Channel* pChannel : {&red, &green, &blue}) {
        const int32_t nDelta = mode == 0 ? -pChannel->delta : pChannel->delta;
        pChannel->current = static_cast<uint8_t>(pChannel->current + nDelta);
    }
}

// The first call shows the start colour and works out the per-call change;
// the calls up to `length` show the colour moving, and call `length` (the
// second when the length is 1) ends the pulse.
int32_t CEffectStepColorPulse::Step(CGameSprite* target, int32_t /*elapsedTicks*/)
{
    if (length == 0)
        length = 1;
    const int16_t nOldTick = tick;
    ++tick;
    if (nOldTick == 0) {
        effectsteps::TintedAnimation(target).SetColorEffectAll(mode, CurrentColor(), 1);
        done = 0;
        for (Channel* pChannel : {&red, &green, &blue}) {
            const int32_t nSpan = mode == 0 ? 255 - pChannel->target : pChannel->target;
            pChannel->delta = static_cast<int8_t>(nSpan / length);
        }
        MoveChannels();
        return 1;
    }
    if (tick >= length) {
        done = 1;
        if (clearAtEnd) {
            effectsteps::TintedAnimation(target).ResetColorEffects();
            target->m_effectsDirty = TRUE;
        }
        return 1;
    }
    effectsteps::TintedAnimation(target).SetColorEffectAll(mode, CurrentColor(), 1);
    MoveChannels();
    return 1;
}

// ---- Poison, disease and regeneration ----

int32_t CEffectStepCounter::TicksUntil(uint32_t endTick)
{
    return static_cast<int32_t>(endTick - GameTime());
}

int32_t CEffectStepPoison::Step(CGameSprite* target, int32_t elapsedTicks)
{
    effectsteps::RunLosses(*this, target, elapsedTicks, effectsteps::kStatePoisoned);
    return 1;
}

// A call that reached the losses counts its ticks a second time.
int32_t CEffectStepDisease::Step(CGameSprite* target, int32_t elapsedTicks)
{
    if (!effectsteps::RunLosses(*this, target, elapsedTicks, effectsteps::kStateDiseased))
        return 1;
    remaining -= elapsedTicks;
    if (remaining <= 0)
        done = 1;
    return 1;
}

// The heal needs the creature below the maximum of its saved statistics.
int32_t CEffectStepRegeneration::Step(CGameSprite* target, int32_t elapsedTicks)
{
    if (secondCount < interval) {
        ++secondCount;
    } else {
        secondCount = 0;
        if (target->GetBaseHitPoints() < static_cast<int32_t>(target->m_previousStats.m_maxHitPoints))
            effectsteps::HandEffect(target, effectsteps::kOpcodeHeal, damage, 0, -1);
    }
    remaining -= elapsedTicks;
    if (remaining <= 0)
        done = 1;
    return 1;
}

// ---- Flash ----

CEffectStepFlash::CEffectStepFlash(Variant flashVariant, uint8_t startGrey) : variant(flashVariant), grey(startGrey)
{
    kind = KIND_UNUSED;
}

int32_t CEffectStepFlash::Step(CGameSprite* target, int32_t elapsedTicks)
{
    return variant == VARIANT_SHOCK ? StepShock(target, elapsedTicks) : StepFire(target, elapsedTicks);
}

int32_t CEffectStepFlash::StepFire(CGameSprite* target, int32_t /*elapsedTicks*/)
{
    return Flash(target, "FIRE", 1);
}

int32_t CEffectStepFlash::StepShock(CGameSprite* target, int32_t /*elapsedTicks*/)
{
    return Flash(target, "ELEC2", 2);
}

// The first call picks 4..9 flashes and starts sound, overlay and the grey;
// each later call darkens the grey, every second one plays sequence 4 again
// and counts a flash off; with none left the creature is left dark grey.
int32_t CEffectStepFlash::Flash(CGameSprite* target, const char* sound, uint8_t overlayKind)
{
    const int16_t nOldTick = tick;
    ++tick;
    if (nOldTick == 0) {
        flashes = static_cast<int16_t>(4 + GetRandomInRange(6, 0));
        PlayEffectSoundAt(CResourceName(sound), target);
        target->SetHitOverlay(overlayKind, 0, static_cast<uint8_t>(flashes * 8));
        effectsteps::TintedAnimation(target).SetColorEffectAll(0, effectsteps::Grey(grey), 1);
        effectsteps::QueueSequence(target, effectsteps::kFlashSequence);
        greyStep = static_cast<uint8_t>(180 / (flashes * 2));
        grey = static_cast<uint8_t>(grey - greyStep);
        done = 0;
        return 1;
    }
    if (flashes != 0) {
        effectsteps::TintedAnimation(target).SetColorEffectAll(0, effectsteps::Grey(grey), 1);
        grey = static_cast<uint8_t>(grey - greyStep);
        if (tick % 2 == 0) {
            effectsteps::QueueSequence(target, effectsteps::kFlashSequence);
            --flashes;
        }
        return 1;
    }
    effectsteps::TintedAnimation(target).SetColorEffectAll(0, effectsteps::kFlashEndTint, 1);
    effectsteps::QueueSequence(target, effectsteps::kFlashEndSequence);
    done = 1;
    return 1;
}
