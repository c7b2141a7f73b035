// The condition opcodes and their cures, disease and holding. A condition
// sets its state bit in the computed state word at every evaluation while
// it lasts (the reload has undone it); a permanent one writes the base
// record as well and ends, so only a cure takes it away again.
#include "effect/EffectOpcodes.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "script/CAIObjectType.h"
#include "util/ByteOrder.h"

#include <utility>

namespace conditionopcodes {

// State bits of the creature.
constexpr uint32_t kStateStunned = 0x8;
constexpr uint32_t kStateHeld = 0x20;
constexpr uint32_t kStateDead = CComputedStats::STATE_DEAD;
constexpr uint32_t kStateSilenced = 0x1000;
constexpr uint32_t kStateInfravision = 0x20000;
constexpr uint32_t kStateBlind = 0x40000;
constexpr uint32_t kStateDiseased = 0x80000;
constexpr uint32_t kStateFeebleminded = 0x100000;
constexpr uint32_t kStateNondetection = 0x200000;
constexpr uint32_t kStateInvisible = 0x2000000;

// Creature-file offsets of the base fields the permanent penalties change.
constexpr uint32_t kOfsThac0 = 0x052;

// Blindness makes THAC0 and armour class this much worse.
constexpr int32_t kBlindPenalty = 4;
constexpr int8_t kFeebleIntelligence = 3;
constexpr uint8_t kDeafSpellFailure = 50;

// Effects handed to the creature go to its timed list without a saving
// throw.
constexpr uint8_t kTimedList = 1;
constexpr uint8_t kNoSave = 1;

uint8_t* BaseField(CGameSprite* target, uint32_t fileOffset)
{
    return target->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

uint32_t BaseState(CGameSprite* target)
{
    return platform::ReadLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS));
}

void StoreBaseState(CGameSprite* target, uint32_t state)
{
    platform::WriteLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS), state);
}

// The additions of the penalties are plain 8- and 16-bit sums, unbounded.
void AddToBase8(CGameSprite* target, uint32_t fileOffset, int32_t amount)
{
    uint8_t* p = BaseField(target, fileOffset);
    *p = static_cast<uint8_t>(*p + amount);
}

void AddToBase16(CGameSprite* target, uint32_t fileOffset, int32_t amount)
{
    uint8_t* p = BaseField(target, fileOffset);
    platform::WriteLE16(p, static_cast<uint16_t>(platform::ReadLE16(p) + amount));
}

// Sets the condition's bit in the computed state word, and in the base
// record too when the effect is permanent; answers whether it is.
bool SetCondition(CGameEffect& effect, CGameSprite* target, uint32_t bit)
{
    target->m_derivedStats.m_stateFlags |= bit;
    if (IsPermanentStatChange(effect) == 0)
        return false;
    StoreBaseState(target, BaseState(target) | bit);
    return true;
}

void ClearCondition(CGameSprite* target, uint32_t bit)
{
    target->m_derivedStats.m_stateFlags &= ~bit;
    StoreBaseState(target, BaseState(target) & ~bit);
}

// Deletes every effect of the opcode from both lists, in the order given.
// Each list keeps the element its own pass is on, so that a cure running
// inside that pass leaves it valid.
enum class ListOrder { TIMED_FIRST, EQUIPPED_FIRST };
constexpr ListOrder kTimedFirst = ListOrder::TIMED_FIRST;
constexpr ListOrder kEquippedFirst = ListOrder::EQUIPPED_FIRST;

void RemoveEverywhere(CGameSprite* target, uint16_t opcode, ListOrder order)
{
    CEffectList* lists[2] = {&target->m_effects, &target->m_equippedEffects};
    if (order == ListOrder::EQUIPPED_FIRST)
        std::swap(lists[0], lists[1]);
    for (CEffectList* pList : lists)
        pList->RemoveAllOfOpcode(opcode, pList->currentPosition, -1);
}

// The cure of one condition: its bit off in both words, its effects gone.
int32_t Cure(CGameEffect& effect, CGameSprite* target, uint32_t bit, uint16_t curedOpcode, ListOrder order)
{
    ClearCondition(target, bit);
    RemoveEverywhere(target, curedOpcode, order);
    effect.done = 1;
    return 1;
}

// A simple condition: the bit, ended when permanent.
int32_t Condition(CGameEffect& effect, CGameSprite* target, uint32_t bit)
{
    if (SetCondition(effect, target, bit))
        effect.done = 1;
    return 1;
}

// Invisibility ends, unless the creature had nondetection at its last
// evaluation and the cure respects that.
int32_t EndInvisibility(CGameEffect& effect, CGameSprite* target, bool respectNondetection)
{
    if (respectNondetection && (target->m_previousStats.m_stateFlags & kStateNondetection) != 0) {
        effect.done = 1;
        return 1;
    }
    return Cure(effect, target, kStateInvisible, CGameEffect::OPCODE_INVISIBLE, ListOrder::TIMED_FIRST);
}

// The selector byte HOLD_CREATURE compares, by its param2; false for a
// param2 that names none. A creature of a class combination that does not
// count as its earlier class yet is taken by its current class.
bool SelectorByte(CGameSprite* target, int32_t selector, uint8_t& value)
{
    const CAIObjectType& type = target->GetAIType();
    switch (selector) {
    case 2: value = type.m_allegiance; return true;
    case 3: value = type.m_general; return true;
    case 4: value = type.m_race; return true;
    case 5: {
        uint8_t nFirst = 0;
        uint8_t nSecond = 0;
        type.GetClassPair(nFirst, nSecond);
        value = type.m_class;
        if (nFirst != nSecond && !type.IsOfClass(nSecond, TRUE))
            value = nFirst;
        return true;
    }
    case 6: value = type.m_specific; return true;
    case 7: value = type.m_gender; return true;
    case 8: value = type.m_alignment; return true;
    default: return false;
    }
}

// The ability DISEASE kinds 4 to 9 lower, in the bonus statistics.
int8_t* DiseasedAbility(CComputedStats& bonus, int32_t kind)
{
    switch (kind) {
    case 4: return &bonus.m_strength;
    case 5: return &bonus.m_dexterity;
    case 6: return &bonus.m_constitution;
    case 7: return &bonus.m_intelligence;
    case 8: return &bonus.m_wisdom;
    case 9: return &bonus.m_charisma;
    default: return nullptr;
    }
}

} // namespace conditionopcodes

// ---- Conditions ----------------------------------------------------------------

CGameEffect* CGameEffectInfravision::Copy()
{
    return CopyAs<CGameEffectInfravision>();
}

int32_t CGameEffectInfravision::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::Condition(*this, target, conditionopcodes::kStateInfravision);
}

CGameEffect* CGameEffectNonDetection::Copy()
{
    return CopyAs<CGameEffectNonDetection>();
}

int32_t CGameEffectNonDetection::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::Condition(*this, target, conditionopcodes::kStateNondetection);
}

CGameEffect* CGameEffectBlindness::Copy()
{
    return CopyAs<CGameEffectBlindness>();
}

int32_t CGameEffectBlindness::ApplyEffect(CGameSprite* target)
{
    using namespace conditionopcodes;
    CComputedStats& stats = target->m_derivedStats;
    stats.m_thac0 = static_cast<int8_t>(stats.m_thac0 + kBlindPenalty);
    stats.m_armorClass = static_cast<int16_t>(stats.m_armorClass + kBlindPenalty);
    if (SetCondition(*this, target, kStateBlind)) {
        AddToBase8(target, kOfsThac0, kBlindPenalty);
        AddToBase16(target, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, kBlindPenalty);
        AddToBase16(target, CGameSprite::OFS_ARMOR_CLASS, kBlindPenalty);
        done = 1;
    }
    return 1;
}

CGameEffect* CGameEffectFeeblemindedness::Copy()
{
    return CopyAs<CGameEffectFeeblemindedness>();
}

int32_t CGameEffectFeeblemindedness::ApplyEffect(CGameSprite* target)
{
    using namespace conditionopcodes;
    target->m_derivedStats.m_intelligence = kFeebleIntelligence;
    if (SetCondition(*this, target, kStateFeebleminded)) {
        *BaseField(target, CGameSprite::OFS_INTELLIGENCE) = static_cast<uint8_t>(kFeebleIntelligence);
        done = 1;
    }
    return 1;
}

CGameEffect* CGameEffectDeafness::Copy()
{
    return CopyAs<CGameEffectDeafness>();
}

// Deafness has no permanent form: whatever its timing it changes only the
// computed statistics and stays.
int32_t CGameEffectDeafness::ApplyEffect(CGameSprite* target)
{
    CComputedStats& stats = target->m_derivedStats;
    stats.m_spellFailureMage = static_cast<uint8_t>(stats.m_spellFailureMage + conditionopcodes::kDeafSpellFailure);
    stats.m_spellFailurePriest =
        static_cast<uint8_t>(stats.m_spellFailurePriest + conditionopcodes::kDeafSpellFailure);
    return 1;
}

// ---- Cures -----------------------------------------------------------------------

CGameEffect* CGameEffectUnstun::Copy()
{
    return CopyAs<CGameEffectUnstun>();
}

// The held bit is left to the next evaluation, which no longer finds the
// hold effects.
int32_t CGameEffectUnstun::ApplyEffect(CGameSprite* target)
{
    target->m_derivedStats.m_held = 0;
    conditionopcodes::Cure(*this, target, conditionopcodes::kStateStunned, CGameEffect::OPCODE_STUN,
                           conditionopcodes::kTimedFirst);
    conditionopcodes::RemoveEverywhere(target, CGameEffect::OPCODE_HOLD_CREATURE, conditionopcodes::kTimedFirst);
    return 1;
}

CGameEffect* CGameEffectVisible::Copy()
{
    return CopyAs<CGameEffectVisible>();
}

int32_t CGameEffectVisible::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::EndInvisibility(*this, target, true);
}

CGameEffect* CGameEffectDispelInvisible::Copy()
{
    return CopyAs<CGameEffectDispelInvisible>();
}

int32_t CGameEffectDispelInvisible::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::EndInvisibility(*this, target, true);
}

CGameEffect* CGameEffectForceVisible::Copy()
{
    return CopyAs<CGameEffectForceVisible>();
}

int32_t CGameEffectForceVisible::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::EndInvisibility(*this, target, false);
}

CGameEffect* CGameEffectVocalize::Copy()
{
    return CopyAs<CGameEffectVocalize>();
}

int32_t CGameEffectVocalize::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::Cure(*this, target, conditionopcodes::kStateSilenced, CGameEffect::OPCODE_SILENCE,
                                  conditionopcodes::kTimedFirst);
}

CGameEffect* CGameEffectInfravisionOff::Copy()
{
    return CopyAs<CGameEffectInfravisionOff>();
}

int32_t CGameEffectInfravisionOff::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::Cure(*this, target, conditionopcodes::kStateInfravision,
                                  CGameEffect::OPCODE_INFRAVISION, conditionopcodes::kEquippedFirst);
}

CGameEffect* CGameEffectEndNonDetection::Copy()
{
    return CopyAs<CGameEffectEndNonDetection>();
}

int32_t CGameEffectEndNonDetection::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::Cure(*this, target, conditionopcodes::kStateNondetection,
                                  CGameEffect::OPCODE_NONDETECTION, conditionopcodes::kTimedFirst);
}

CGameEffect* CGameEffectCureBlindess::Copy()
{
    return CopyAs<CGameEffectCureBlindess>();
}

// A permanent blindness keeps its THAC0 and armour-class penalties.
int32_t CGameEffectCureBlindess::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::Cure(*this, target, conditionopcodes::kStateBlind, CGameEffect::OPCODE_BLINDNESS,
                                  conditionopcodes::kTimedFirst);
}

CGameEffect* CGameEffectCureFeeblemindedness::Copy()
{
    return CopyAs<CGameEffectCureFeeblemindedness>();
}

// A permanent feeblemindedness keeps its intelligence of 3.
int32_t CGameEffectCureFeeblemindedness::ApplyEffect(CGameSprite* target)
{
    return conditionopcodes::Cure(*this, target, conditionopcodes::kStateFeebleminded,
                                  CGameEffect::OPCODE_FEEBLEMINDEDNESS, conditionopcodes::kTimedFirst);
}

CGameEffect* CGameEffectCureDisease::Copy()
{
    return CopyAs<CGameEffectCureDisease>();
}

int32_t CGameEffectCureDisease::ApplyEffect(CGameSprite* target)
{
    conditionopcodes::Cure(*this, target, conditionopcodes::kStateDiseased, CGameEffect::OPCODE_DISEASE,
                           conditionopcodes::kEquippedFirst);
    target->m_effectTimers.StopAllOfKind(CEffectStep::KIND_DISEASE);
    return 1;
}

CGameEffect* CGameEffectCureDeafness::Copy()
{
    return CopyAs<CGameEffectCureDeafness>();
}

// Deafness sets no state bit: only its effects go.
int32_t CGameEffectCureDeafness::ApplyEffect(CGameSprite* target)
{
    conditionopcodes::RemoveEverywhere(target, CGameEffect::OPCODE_DEAFNESS, conditionopcodes::kTimedFirst);
    done = 1;
    return 1;
}

// ---- Disease -----------------------------------------------------------------------

CGameEffect* CGameEffectDisease::Copy()
{
    return CopyAs<CGameEffectDisease>();
}

int32_t CGameEffectDisease::ApplyEffect(CGameSprite* target)
{
    target->m_derivedStats.m_stateFlags |= conditionopcodes::kStateDiseased;
    const int32_t nKind = param2 & 0xFFFF;
    if (int8_t* pAbility = conditionopcodes::DiseasedAbility(target->m_bonusStats, nKind)) {
        *pAbility = static_cast<int8_t>(*pAbility - static_cast<uint8_t>(param1));
        return 1;
    }
    if (nKind > 3)
        return 1;   // a kind the opcode does not know: only the bit

    const int16_t nParam = static_cast<int16_t>(param1 & 0xFFFF);
    auto* pStep = new CEffectStepDisease;
    switch (nKind) {
    case 0:
        pStep->mode = 0;
        pStep->amount = nParam;
        break;
    case 1:
        pStep->mode = 0;
        pStep->amount = static_cast<int16_t>(int64_t{target->GetBaseHitPoints()} * param1 / 100);
        break;
    case 2:
        pStep->mode = 2;
        pStep->amount = 1;
        pStep->damage = nParam;
        break;
    default:
        pStep->mode = 3;
        pStep->amount = 1;
        pStep->interval = nParam;
        break;
    }
    pStep->sourceId = sourceId;
    // The whole 32-bit difference: a disease of more than 32767 ticks must
    // not look as if its time were already over.
    pStep->remaining = CEffectStepCounter::TicksUntil(duration);
    target->m_effectTimers.AddTail(pStep);
    done = 1;
    return 1;
}

// ---- Holding ------------------------------------------------------------------------

CGameEffect* CGameEffectHoldCreature::Copy()
{
    return CopyAs<CGameEffectHoldCreature>();
}

// Unlike the hold by creature type, this hold shows no portrait icon.
int32_t CGameEffectHoldCreature::ApplyEffect(CGameSprite* target)
{
    using namespace conditionopcodes;
    if ((BaseState(target) & kStateDead) != 0)
        return 1;

    uint8_t nValue = 0;
    if (SelectorByte(target, param2, nValue) && (param1 == 0 || nValue == static_cast<uint8_t>(param1))) {
        target->m_derivedStats.m_held = 1;
        target->m_derivedStats.m_stateFlags |= kStateHeld;
    }

    if (firstApply == 0)
        return 1;
    firstApply = 0;
    if (IsPermanentStatChange(*this) != 0) {
        target->ClearQueuedActions();
        return 1;
    }
    // The end of the hold waits out the hold's own time, then lifts it.
    CGameEffectRecord record;
    const int32_t nTicksLeft = CEffectStepCounter::TicksUntil(duration);
    InitEffectRecord(record, CGameEffect::OPCODE_REMOVE_HOLD, 0, 0, TIMING_DELAYED_PERMANENT, nTicksLeft);
    CGameEffect* pEnd = CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pEnd != nullptr)
        target->AddEffect(pEnd, kTimedList, kNoSave);
    return 1;
}
