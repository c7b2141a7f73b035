// The statistic rule shared by the statistic opcodes, the feedback of a
// permanent ability change, and the opcodes of armour class, attacks per
// round, charisma and constitution.
#include "effect/EffectOpcodes.h"

#include <algorithm>
#include <cstdint>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

namespace statchange {

// The feedback texts: over the creature, faded in and out, stacked upwards.
constexpr COLORREF kFloatColor = 0xBED7D7;
constexpr int32_t kFloatFlags = CFloatMessage::FLAG_FADE_IN | CFloatMessage::FLAG_FADE_OUT | CFloatMessage::FLAG_STACK;
constexpr int32_t kFloatTicks = 52;
constexpr DWORD kPanelTextColor = 0xC8FFC8;

// Ability scores stay within 1..25, stored or computed.
constexpr int32_t kAbilityLow = 1;
constexpr int32_t kAbilityHigh = 25;

// A permanent armour-class result stays within -20..20.
constexpr int32_t kArmorLow = -20;
constexpr int32_t kArmorHigh = 20;

// The attacks per round: plain counts 0..5, half-attack codes 6..10.
constexpr int32_t kAttacksPlainHigh = 5;
constexpr int32_t kAttacksHalfLow = 6;
constexpr int32_t kAttacksHigh = 10;

// Feedback categories of a constitution change, and of a charisma rise.
constexpr int32_t kConstitutionRaised = 5;
constexpr int32_t kConstitutionLowered = 62;
constexpr int32_t kCharismaRaised = 6;

// Creature-file offsets of the fields these opcodes change.
constexpr uint32_t kOfsAcCrushing = 0x04A;
constexpr uint32_t kOfsAcMissile = 0x04C;
constexpr uint32_t kOfsAcPiercing = 0x04E;
constexpr uint32_t kOfsAcSlashing = 0x050;
constexpr uint32_t kOfsNumberOfAttacks = 0x053;
constexpr uint32_t kOfsConstitution = 0x23D;

// The initialisers run: file offset, width in bytes, signedness, lowest and highest value, then
// three pointers to a computed member, of which one is set according to the member's type (signed
// byte, unsigned byte, signed 16-bit). One must be set, because GetComputedStat and
// PutComputedStat use the 16-bit pointer untested when the other two are null.
const CStatChangeField kConstitution = {kOfsConstitution, 1, false, kAbilityLow, kAbilityHigh,
                                        &CComputedStats::m_constitution, nullptr, nullptr};
const CStatChangeField kCharisma = {CGameSprite::OFS_CHARISMA, 1, false, kAbilityLow, kAbilityHigh,
                                    &CComputedStats::m_charisma, nullptr, nullptr};
// The limits 0..10 span both the plain counts and the half-attack codes, so they alone do not stop
// a value from crossing between the two. CGameEffectAttackNo::ApplyEffect keeps the ranges apart
// before it stores anything.
const CStatChangeField kAttacks = {kOfsNumberOfAttacks, 1, false, 0, kAttacksHigh,
                                   nullptr, &CComputedStats::m_numberOfAttacks, nullptr};

// The armour class and its four modifiers, by the AC opcode's param2.
struct ArmorKind {
    int32_t param2;
    uint32_t fileOffset;
    int16_t CComputedStats::*member;
};
// This kind shares the field of kind 0 but follows another rule: ApplyEffect keeps the lower of
// the two values instead of subtracting.
constexpr int32_t kArmorBest = 16;
const ArmorKind kArmorKinds[] = {
    {0, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, &CComputedStats::m_armorClass},
    {1, kOfsAcCrushing, &CComputedStats::m_acCrushingMod},
    {2, kOfsAcMissile, &CComputedStats::m_acMissileMod},
    {4, kOfsAcPiercing, &CComputedStats::m_acPiercingMod},
    {8, kOfsAcSlashing, &CComputedStats::m_acSlashingMod},
    {kArmorBest, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, &CComputedStats::m_armorClass},
};

// The kinds are matched as whole values, not as bits: a param2 of 3 is not crushing plus missile,
// it finds nothing and gives null, which the caller must test.
const ArmorKind* FindArmorKind(int32_t param2)
{
    for (const ArmorKind& kind : kArmorKinds)
        if (kind.param2 == param2)
            return &kind;
    return nullptr;
}

// Describes the stored 16-bit signed field for the permanent branch. The temporary branches go to
// the computed member directly, so these limits do not touch them.
CStatChangeField ArmorField(const ArmorKind& kind)
{
    return {kind.fileOffset, 2, true, kArmorLow, kArmorHigh, nullptr, nullptr, kind.member};
}

// Goes with a write to the base statistics, which outlasts the effect: the change must be made
// once, so each permanent branch calls this right after SetBaseStat.
void MarkPermanent(CGameEffect& effect)
{
    effect.done = 1;
    effect.permanentApplied = 1;
}

} // namespace statchange

// ---- The rule --------------------------------------------------------------

int32_t IsPermanentStatChange(const CGameEffect& effect)
{
    // The dispellable bit is masked out first, so a permanent effect counts as one with or without
    // it.
    return (effect.timing & ~CGameEffect::TIMING_DISPELLABLE) == CGameEffect::TIMING_PERMANENT ? 1 : 0;
}

// Takes 64 bits so that a sum or product is limited before it is narrowed: an ability of 20 raised
// by 10 arrives as 30 and leaves as 25.
int32_t LimitStatValue(const CStatChangeField& field, int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, field.minimum, field.maximum));
}

int32_t GetBaseStat(const CGameSprite& creature, const CStatChangeField& field)
{
    // Field offsets count from the start of the creature file, while m_baseStats begins at
    // BASE_STATS_OFFSET, so a field must not lie before that offset.
    const uint8_t* p = creature.m_baseStats + (field.fileOffset - CGameSprite::BASE_STATS_OFFSET);
    if (field.width == 1)
        return field.isSigned ? static_cast<int8_t>(*p) : *p;
    // Any width other than 1 is handled as a 16-bit little-endian field.
    return field.isSigned ? platform::ReadLE16s(p) : platform::ReadLE16(p);
}

// Every value is limited to the field's range before it is stored, so callers may pass raw
// results. A negative one keeps its two's complement bits: an armour class of -5 is written as
// 0xFFFB and GetBaseStat reads it back as -5.
void SetBaseStat(CGameSprite& creature, const CStatChangeField& field, int64_t value)
{
    const int32_t nValue = LimitStatValue(field, value);
    uint8_t* p = creature.m_baseStats + (field.fileOffset - CGameSprite::BASE_STATS_OFFSET);
    if (field.width == 1)
        *p = static_cast<uint8_t>(nValue);
    else
        platform::WriteLE16(p, static_cast<uint16_t>(nValue));
}

int32_t GetComputedStat(const CComputedStats& stats, const CStatChangeField& field)
{
    if (field.computedI8 != nullptr)
        return stats.*field.computedI8;
    if (field.computedU8 != nullptr)
        return stats.*field.computedU8;
    return stats.*field.computedI16;
}

// Narrows to the member's type without applying the field's limits. Callers that write a final
// value into the derived statistics pass it through LimitStatValue first.
void PutComputedStat(CComputedStats& stats, const CStatChangeField& field, int32_t value)
{
    if (field.computedI8 != nullptr)
        stats.*field.computedI8 = static_cast<int8_t>(value);
    else if (field.computedU8 != nullptr)
        stats.*field.computedU8 = static_cast<uint8_t>(value);
    else
        stats.*field.computedI16 = static_cast<int16_t>(value);
}

// Returns 1 for a permanent addition and 0 for a temporary one; through ApplyStatChange this
// result decides whether feedback is shown.
int32_t StatChangeAdd(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field)
{
    // Just the low eight bits of param1 count, as a signed number: 255 means -1.
    const int32_t nAmount = static_cast<int8_t>(effect.param1);
    if (IsPermanentStatChange(effect)) {
        SetBaseStat(target, field, static_cast<int64_t>(GetBaseStat(target, field)) + nAmount);
        statchange::MarkPermanent(effect);
        return 1;
    }
    // The bonus record takes the sum in the field's own width; the addition
    // into the computed statistics limits it later.
    PutComputedStat(target.m_bonusStats, field, GetComputedStat(target.m_bonusStats, field) + nAmount);
    effect.done = 0;
    return 0;
}

// The low byte of param1 replaces the statistic. A temporary value goes into the derived
// statistics, not the bonus record, because it must stand in place of the old value rather than be
// added to it.
void StatChangeSet(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field)
{
    if (IsPermanentStatChange(effect)) {
        SetBaseStat(target, field, static_cast<uint8_t>(effect.param1));
        statchange::MarkPermanent(effect);
        return;
    }
    PutComputedStat(target.m_derivedStats, field, LimitStatValue(field, static_cast<int8_t>(effect.param1)));
    effect.done = 0;
}

// The percentage is taken from the base value even for a temporary change, so several such effects
// do not compound: the last one applied overwrites the others' result.
void StatChangePercent(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field)
{
    // Multiplying before dividing keeps the fraction until the end, where it is cut off: 15 at 50
    // percent is 750 / 100, so 7. At 150 percent a base of 18 gives 27, which the ability limit
    // then lowers to 25.
    const int64_t nValue =
        static_cast<int64_t>(GetBaseStat(target, field)) * static_cast<int16_t>(effect.param1) / 100;
    if (IsPermanentStatChange(effect)) {
        SetBaseStat(target, field, nValue);
        statchange::MarkPermanent(effect);
        return;
    }
    PutComputedStat(target.m_derivedStats, field, LimitStatValue(field, nValue));
    effect.done = 0;
}

// The result is not a success flag: it is 1 for a permanent addition alone. Set and percent give 0
// even when they changed the base value, so callers show no feedback for them.
int32_t ApplyStatChange(CGameEffect& effect, CGameSprite& target, const CStatChangeField& field)
{
    switch (effect.param2) {
    case STAT_CHANGE_ADD:
        return StatChangeAdd(effect, target, field);
    case STAT_CHANGE_SET:
        StatChangeSet(effect, target, field);
        return 0;
    case STAT_CHANGE_PERCENT:
        StatChangePercent(effect, target, field);
        return 0;
    default:
        // A mode the rule does not know is bad data: the creature stays as
        // it is.
        return 0;
    }
}

// The total is kept in param1, where the additive rule finds it. A param1 given in advance is used
// as it is, and later applications reuse the first roll, provided the caller clears firstApply
// after this call.
void RollStatChangeDice(CGameEffect& effect, CGameSprite& target)
{
    if (effect.firstApply == 0 || effect.param1 != 0)
        return;
    // Luck is read from m_previousStats, not from the derived record that effects write to.
    const int32_t nLuck = target.m_previousStats.m_luck;
    // The roll counts its dice in eight bits.
    const uint8_t nDice = static_cast<uint8_t>(effect.diceCount);
    // With the count cut to eight bits, 258 dice roll as 2, and 0 or 256 leave param1 at 0.
    for (uint8_t i = 0; i < nDice; ++i)
        effect.param1 += GetRandomInRange(effect.diceSides, nLuck) + 1;
}

// The target's script name and the category select a talk entry. Its text and its sound are
// handled independently, so an entry with one but not the other still gives what it has.
void ShowCompanionFeedback(CGameSprite* target, int32_t category)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || target == nullptr)
        return;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(pGame->GetStrrefByName(target->GetScriptName(), category), entry);

    if (!entry.m_text.IsEmpty()) {
        // Without a visible area the floating text is skipped, but the message panel below still
        // gets its line.
        if (CGameArea* pArea = pGame->GetVisibleArea()) {
            auto* pText = new CFloatMessage(entry.m_text, -1, -1, target->GetId(), statchange::kFloatColor, 0, 0);
            pText->SetFontName(CFloatMessage::DEFAULT_FONT);
            pText->SetFlags(statchange::kFloatFlags);
            pText->SetDuration(statchange::kFloatTicks);
            pArea->AddFloatingText(pText, FALSE);
        }
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld != nullptr && pWorld->m_messageText != nullptr)
            pWorld->DisplayDialogText(CString(), entry.m_text, 0, statchange::kPanelTextColor, -1, 0);
    }
    if (entry.m_sound.GetResRef().IsValid()) {
        // These settings must come before Play. The entry is a local object that is gone when the
        // function returns, so the sound is told to run on by itself.
        entry.m_sound.SetFireAndForget(TRUE);
        entry.m_sound.SetChannel(target->GetSoundChannel() & 0xFF, target->m_pArea);
        entry.m_sound.Play(FALSE);
    }
}

// ---- Opcode 0: armour class --------------------------------------------------

CGameEffect* CGameEffectAC::Copy()
{
    return CopyAs<CGameEffectAC>();
}

// The arithmetic is 16-bit, on the low 16 bits of param1 (lower is better).
int32_t CGameEffectAC::ApplyEffect(CGameSprite* target)
{
    const statchange::ArmorKind* pKind = statchange::FindArmorKind(param2);
    if (pKind == nullptr)
        return 1;   // an armour class the opcode does not know: bad data, nothing changes
    const CStatChangeField field = statchange::ArmorField(*pKind);
    const int16_t nAmount = static_cast<int16_t>(param1);

    if (IsPermanentStatChange(*this)) {
        const int16_t nBase = static_cast<int16_t>(GetBaseStat(*target, field));
        // With a base of 5 and an amount of 3, the ordinary kinds give 2 and the best kind gives
        // 3; with a base of 2 the best kind leaves 2. SetBaseStat then applies the limits: -19
        // less 3 is -22 and is stored as -20.
        const int16_t nResult =
            param2 == statchange::kArmorBest ? std::min(nAmount, nBase) : static_cast<int16_t>(nBase - nAmount);
        SetBaseStat(*target, field, nResult);
        statchange::MarkPermanent(*this);
        return 1;
    }
    if (param2 == statchange::kArmorBest) {
        // The effect stays in its list as it is; the value is not limited.
        int16_t& nValue = target->m_derivedStats.*pKind->member;
        // Compares with what the derived statistics hold at this moment, so a worse amount changes
        // nothing.
        nValue = std::min(nAmount, nValue);
        return 1;
    }
    int16_t& nBonus = target->m_bonusStats.*pKind->member;
    // Subtracted because lower is better: an amount of 2 takes the bonus from 0 to -2.
    nBonus = static_cast<int16_t>(nBonus - nAmount);
    done = 0;
    return 1;
}

// ---- Opcode 1: attacks per round ---------------------------------------------

CGameEffect* CGameEffectAttackNo::Copy()
{
    return CopyAs<CGameEffectAttackNo>();
}

// Does not go through ApplyStatChange, since the number holds two scales: plain counts up to 5 and
// half-attack codes from 6. Limiting to 0..10 alone would let a plain 5 plus 1 turn into the
// half-attack code 6.
int32_t CGameEffectAttackNo::ApplyEffect(CGameSprite* target)
{
    using namespace statchange;
    const int32_t nBase = GetBaseStat(*target, kAttacks);
    const bool bPermanent = IsPermanentStatChange(*this) != 0;
    // A change keeps the count within the range of the value it starts from.
    const auto inRangeOf = [](int32_t nTested, int64_t nValue) {
        // From a plain 4, adding 3 gives 5; from code 7, taking away 3 gives 6.
        return nTested <= kAttacksPlainHigh ? std::clamp<int64_t>(nValue, 0, kAttacksPlainHigh)
                                            : std::clamp<int64_t>(nValue, kAttacksHalfLow, kAttacksHigh);
    };
    int64_t nResult = 0;
    switch (param2) {
    case STAT_CHANGE_ADD:
        if (!bPermanent) {
            // The temporary addition goes to the bonus record without a range check here, and
            // returns at once so that the code after the switch does not overwrite the derived
            // count.
            target->m_bonusStats.m_numberOfAttacks =
                static_cast<uint8_t>(target->m_bonusStats.m_numberOfAttacks + static_cast<int8_t>(param1));
            done = 0;
            return 1;
        }
        nResult = inRangeOf(nBase, static_cast<int64_t>(nBase) + static_cast<int8_t>(param1));
        break;
    case STAT_CHANGE_SET:
        // Setting may move the count from one scale to the other; just the upper end needs a
        // limit, as the byte is read unsigned.
        nResult = std::min<int32_t>(static_cast<uint8_t>(param1), kAttacksHigh);
        break;
    case STAT_CHANGE_PERCENT: {
        // Percentages scale the plain count, or the part of a half-attack
        // code above 5; a result never falls out of its range.
        const int32_t nTested = bPermanent ? nBase : target->m_derivedStats.m_numberOfAttacks;
        const int32_t nPercent = static_cast<int16_t>(param1);
        // A plain 2 at 10 percent comes to 0 and is raised to 1. For a half-attack code 8, the
        // part above 5 is 3; at 150 percent it becomes 4, giving code 9.
        if (nTested <= kAttacksPlainHigh)
            nResult = std::clamp<int64_t>(static_cast<int64_t>(nBase) * nPercent / 100, 1, kAttacksPlainHigh);
        else
            nResult = std::clamp<int64_t>(static_cast<int64_t>(nBase - kAttacksPlainHigh) * nPercent / 100 +
                                              kAttacksPlainHigh,
                                          kAttacksHalfLow, kAttacksHigh);
        break;
    }
    default:
        return 1;   // bad data: nothing changes
    }
    // Permanent changes of all three modes arrive here, but of the temporary ones just set and
    // percent, whose result replaces the derived count.
    if (bPermanent) {
        SetBaseStat(*target, kAttacks, nResult);
        MarkPermanent(*this);
    } else {
        target->m_derivedStats.m_numberOfAttacks = static_cast<uint8_t>(nResult);
        done = 0;
    }
    return 1;
}

// ---- Opcode 6: charisma ------------------------------------------------------

CGameEffect* CGameEffectChr::Copy()
{
    return CopyAs<CGameEffectChr>();
}

int32_t CGameEffectChr::ApplyEffect(CGameSprite* target)
{
    // Must run before the change is applied, so that param1 holds the rolled amount, and before
    // firstApply is cleared below, or nothing would be rolled.
    RollStatChangeDice(*this, *target);
    // A fall of charisma is not announced.
    if (ApplyStatChange(*this, *target, statchange::kCharisma) != 0 && param1 > 0)
        ShowCompanionFeedback(target, statchange::kCharismaRaised);
    firstApply = 0;
    return 1;
}

// ---- Opcode 10: constitution -------------------------------------------------

CGameEffect* CGameEffectCon::Copy()
{
    return CopyAs<CGameEffectCon>();
}

// No dice are rolled here: param1 is used as given. Feedback follows a permanent addition, and
// unlike charisma a loss is announced too, under its own category.
int32_t CGameEffectCon::ApplyEffect(CGameSprite* target)
{
    if (ApplyStatChange(*this, *target, statchange::kConstitution) != 0)
        ShowCompanionFeedback(target,
                              param1 >= 0 ? statchange::kConstitutionRaised : statchange::kConstitutionLowered);
    firstApply = 0;
    return 1;
}
