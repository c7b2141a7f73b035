// The timing step of an effect, the test run when a creature is handed one,
// and the saving throw. Times are ticks of the game clock (15 a second),
// compared unsigned with the clock's count.
#include "effect/CGameEffect.h"

#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "frame/Dravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

namespace efftiming {

constexpr uint32_t kTicksPerSecond = 15;
// The colour of both fields of a save or resistance line.
constexpr DWORD kFeedbackColor = 0xBED7D7;
// Talk-table references: the resisted line, and the save names in the
// order death, wands, polymorph, breath, spell.
constexpr DWORD kResistedText = 22899;
constexpr DWORD kSaveNames[5] = {28884, 28885, 28886, 28887, 28888};
// The saveType bits of the same saves, in the order they are considered.
constexpr int32_t kSaveBits[5] = {4, 8, 16, 2, 1};
// "Effect Text Level" bits: the detailed save line, the short one.
constexpr int32_t kDetailedSaveText = 1;
constexpr int32_t kShortSaveText = 8;
// Roll-byte bit: the feedback of this roll has been shown.
constexpr uint8_t kShownBit = 0x80;
constexpr uint16_t kPoisonOpcode = 25;
constexpr uint16_t kPortraitIconOpcode = 142;
constexpr int32_t kLevelCount = 10;

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

} // namespace efftiming

// Turns the stored mode into running state on the first step, holds delayed
// effects back, ends effects whose time is over (without running the body)
// and runs the body. The dispellable flag survives every rewrite.
int32_t CGameEffect::ProcessTiming(CGameSprite* target)
{
    using efftiming::kTicksPerSecond;
    // A creature that never received its identity is not ready for effects.
    if (target == nullptr || target->GetAIType() == CAIObjectType::UNSET)
        return 0;
    const uint32_t now = GameTime();
    const uint16_t keep = static_cast<uint16_t>(timing & TIMING_DISPELLABLE);
    const uint16_t nMode = static_cast<uint16_t>(timing & ~TIMING_DISPELLABLE);
    switch (nMode) {
    case TIMING_RUNNING:
        if (now >= duration) {
            done = 1;
            return 1;
        }
        break;
    case TIMING_DURATION:
        timing = keep | TIMING_RUNNING;
        duration = duration * kTicksPerSecond + now;
        break;
    case TIMING_DELAYED_DURATION:
        // The delay is in ticks: special's, or the duration itself; the
        // running time after it stays in durationSeconds.
        timing = keep | TIMING_DELAY_DURATION;
        if (special != 0)
            duration = static_cast<uint32_t>(special);
        duration += now;
        return 1;
    case TIMING_DELAYED_PERMANENT:
        timing = keep | TIMING_DELAY_PERMANENT;
        duration += now;
        return 1;
    case TIMING_DELAYED_EQUIPPED:
        timing = keep | TIMING_DELAY_EQUIPPED;
        duration = duration * kTicksPerSecond + now;
        return 1;
    case TIMING_DELAY_DURATION:
        if (now < duration)
            return 1;
        timing = keep | TIMING_RUNNING;
        duration = static_cast<uint32_t>(durationSeconds) * kTicksPerSecond + now;
        OnActivate(target);
        OnActivateLate(target);
        break;
    case TIMING_DELAY_PERMANENT:
        if (now < duration)
            return 1;
        timing = keep | TIMING_PERMANENT;
        OnActivate(target);
        OnActivateLate(target);
        break;
    case TIMING_DELAY_EQUIPPED:
        if (now < duration)
            return 1;
        timing = keep | TIMING_WHILE_EQUIPPED;
        OnActivate(target);
        OnActivateLate(target);
        break;
    default:
        // Permanent, while equipped, and any mode without a rule: the body
        // runs at every step and time never ends it.
        break;
    }
    return ApplyEffect(target);
}

// The rolls are the target's of this tick, shared by every effect reaching it
// in the tick; bit 7 of a roll byte keeps the second effect from showing the
// same line again.
int32_t CGameEffect::CheckSave(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                               uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll)
{
    using namespace efftiming;
    uint8_t* rolls[5] = {deathRoll, wandsRoll, polyRoll, breathRoll, spellRoll};
    int32_t adjusted[5];
    for (int i = 0; i < 5; ++i)
        adjusted[i] = Clamp((*rolls[i] & 0x7F) + saveBonus, 0, 20);
    const int32_t nResistRoll = *resistRoll & 0x7F;

    if ((opcode == kPoisonOpcode || (opcode == kPortraitIconOpcode && param2 == 6)) &&
        target->m_mirrorImageCount != 0)
        return 0;

    const CComputedStats& stats = target->GetDerivedStats();
    if ((timing & TIMING_DISPELLABLE) != 0 && stats.m_resistMagic > nResistRoll) {
        if ((*resistRoll & kShownBit) == 0) {
            PostGameMessage(new CMessageDisplayText(static_cast<DWORD>(target->GetNameStrref()), kResistedText,
                                                    kFeedbackColor, kFeedbackColor, -1, 0, target->GetId(),
                                                    target->GetId()));
            *resistRoll |= kShownBit;
        }
        return 0;
    }
    if (saveType == 0)
        return 1;

    const int32_t values[5] = {stats.m_saveVsDeath, stats.m_saveVsWands, stats.m_saveVsPoly, stats.m_saveVsBreath,
                               stats.m_saveVsSpell};
    int32_t nThreshold = 20;
    int32_t nChosenRoll = 0;
    int32_t nChosen = -1;
    bool bFeedback = false;
    for (int i = 0; i < 5; ++i) {
        if ((saveType & kSaveBits[i]) == 0 || values[i] >= nThreshold)
            continue;
        nChosenRoll = adjusted[i];
        nThreshold = values[i];
        nChosen = i;
        if ((*rolls[i] & kShownBit) == 0 && adjusted[i] >= values[i]) {
            *rolls[i] |= kShownBit;
            bFeedback = true;
        }
    }
    if (nChosenRoll < nThreshold)
        return 1;

    // Saved.
    if (bFeedback && nChosen >= 0) {
        CVtxGame* pGame = Game();
        const int32_t nTextLevel = pGame != nullptr ? pGame->m_options.effectTextLevel : 0;
        if ((nTextLevel & kDetailedSaveText) != 0) {
            CTalkEntry entry;
            g_pKelvorDravek->m_cTlkTable.Fetch(kSaveNames[nChosen], entry);
            CString sText;
            sText.Format("%s : %d", static_cast<LPCSTR>(entry.m_text), nChosenRoll);
            PostGameMessage(new CMessageDisplayString(target->GetName(), sText, kFeedbackColor, kFeedbackColor, -1,
                                                      0, target->GetId(), target->GetId()));
        } else if ((nTextLevel & kShortSaveText) != 0) {
            PostGameMessage(new CMessageDisplayText(static_cast<DWORD>(target->GetNameStrref()),
                                                    kSaveNames[nChosen], kFeedbackColor, kFeedbackColor, -1, 0,
                                                    target->GetId(), target->GetId()));
        }
    }
    return 0;
}

// Runs once, when a creature is handed the effect: probability, saving
// throw, immunity list, spell-level immunity, level range; then starts the
// effect (the delayed modes start later, from the timing step).
int32_t CGameEffect::CheckImmunity(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                                   uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll, int32_t skipSave)
{
    if (target == nullptr || target->AcceptsEffect(this) == 0)
        return 0;
    if (GetRandomInRange(100, 0) > probability)
        return 0;
    if (skipSave == 0 && CheckSave(target, deathRoll, wandsRoll, polyRoll, breathRoll, spellRoll, resistRoll) == 0)
        return 0;
    CComputedStats& stats = target->GetDerivedStats();
    if (stats.m_effectImmunities.IsImmune(this) != 0)
        return 0;
    if (power < efftiming::kLevelCount && stats.m_spellLevelImmunities[power] != 0)
        return 0;
    if (HasProperty() == 0) {
        // Outside the dice classes the dice fields are a range of target
        // levels, compared unsigned: a negative maximum never excludes.
        const uint32_t nLevel = stats.GetHighestLevel(target->GetAIType().GetClass());
        if (diceCount != 0 && nLevel > static_cast<uint32_t>(diceCount))
            return 0;
        if (static_cast<uint32_t>(diceSides) > 0xFFFF)
            diceSides = 0;
        if (nLevel < static_cast<uint32_t>(diceSides))
            return 0;
    }
    const uint16_t nMode = static_cast<uint16_t>(timing & ~TIMING_DISPELLABLE);
    if (nMode == TIMING_RUNNING || nMode == TIMING_DURATION || nMode == TIMING_PERMANENT ||
        nMode == TIMING_WHILE_EQUIPPED) {
        OnActivate(target);
        OnActivateLate(target);
    }
    return 1;
}

// A delayed effect (its delay running, modes 6 to 8) or one running for a
// time (0x1000) whose tick has come. An effect read back from a stored list
// may still hold mode 0; it is not due (its first timing step converts it).
int32_t CGameEffect::IsTimerDue()
{
    const uint16_t nMode = static_cast<uint16_t>(timing & ~TIMING_DISPELLABLE);
    const bool bTimed = nMode == TIMING_DELAY_DURATION || nMode == TIMING_DELAY_PERMANENT ||
                        nMode == TIMING_DELAY_EQUIPPED || nMode == TIMING_RUNNING;
    return bTimed && duration <= GameTime() ? 1 : 0;
}
