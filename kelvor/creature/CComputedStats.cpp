// The computed statistics record: construction, the reload from a
// creature's base record, clearing, copying, the bonus pass with its limits,
// the owning lists, and the class-level and experience helpers every rule
// lookup reads. The scalar image is in CComputedStatsImage.cpp.
#include "creature/CComputedStats.h"

#include "game/CVtxGame.h"
#include "script/CAIObjectType.h"
#include "animation/ObjAnimation.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

// ---------------------------------------------------------------------------
// Owning lists

CStatEntryList::~CStatEntryList()
{
    // The list stores raw pointers, so dropping its nodes frees no entries. The destructor
    // therefore has to run Clear while the entries can still be reached.
    Clear();
}

void CStatEntryList::Clear()
{
    // Each entry is unlinked before it is deleted, so the list never holds a pointer to a freed
    // object. An empty list skips the loop, which makes a repeated Clear harmless.
    while (!IsEmpty())
        delete RemoveHead();
}

CObjectSelectorList::~CObjectSelectorList()
{
    Clear();
}

// This has the same ownership rule as CStatEntryList: whatever is added must come from new and
// belong to this list alone, because it is deleted here.
void CObjectSelectorList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

// The given selector (an object's own) fits one of the listed ones.
BOOL CObjectSelectorList::MatchesAny(const CAIObjectType& selector) const
{
    // GetNext returns the current element and moves pos on, so the loop header needs no step. An
    // empty list falls through to FALSE.
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (selector.MatchSelector(*GetNext(pos), FALSE, FALSE))
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Construction

// A cleared record: every scalar 0 (the duration percentages too), the
// level tables at their defaults.
CComputedStats::CComputedStats()
{
    // Starting from Clear rather than Reload leaves the duration percentages at 0. Such a record
    // can gather bonuses for operator+=, which would otherwise add an extra 100 to each
    // percentage.
    Clear();
}

CComputedStats::CComputedStats(const uint8_t* pBaseStats, CMemorizationInfo* const* ppMageInfo,
                               CMemorizationInfo* const* ppPriestInfo)
{
    Reload(pBaseStats, ppMageInfo, ppPriestInfo);
}

// Each list frees its own elements.
CComputedStats::~CComputedStats() = default;

// ---------------------------------------------------------------------------
// Reload

namespace {

// Creature-file offsets of the base record's fields the record takes over
// (the base record starts at file offset 8).
constexpr uint32_t kBaseRecordStart = 0x008;

// Callers pass creature-file offsets, and the 8 bytes before the base record are taken off here:
// file offset 0x020 becomes index 0x18. An offset below 8 would wrap to a huge index, and nothing
// checks the upper end, so the caller's block must reach every offset used.
uint8_t BaseByte(const uint8_t* pBase, uint32_t nFileOffset)
{
    return pBase[nFileOffset - kBaseRecordStart];
}

uint16_t BaseWord(const uint8_t* pBase, uint32_t nFileOffset)
{
    return platform::ReadLE16(pBase + (nFileOffset - kBaseRecordStart));
}

// The furthest read in Reload is the long at 0x2A0, which covers block bytes 0x298 to 0x29B. A
// block passed to Reload has to be at least that long.
uint32_t BaseLong(const uint8_t* pBase, uint32_t nFileOffset)
{
    return platform::ReadLE32(pBase + (nFileOffset - kBaseRecordStart));
}

// The memorisation-info entries: each present one copied, a missing one (or
// a missing array) the default entry of its level (level n + 1, counts 0).
template <int32_t N>
void LoadLevelInfo(CMemorizationInfo (&table)[N], CMemorizationInfo* const* ppInfo)
{
    // N comes from the destination table, not from the source. A non-null ppInfo must therefore
    // have at least N pointers, though single ones may be null.
    for (int32_t i = 0; i < N; ++i) {
        if (ppInfo != nullptr && ppInfo[i] != nullptr) {
            // The entry is assigned by value. The source pointer is neither kept nor freed, so it
            // stays the caller's.
            table[i] = *ppInfo[i];
        } else {
            // The entry is reset whole before its level is set, so no counts from an earlier load
            // survive. Index 0 gets level 1, index 6 gets level 7.
            table[i] = CMemorizationInfo{};
            table[i].m_level = static_cast<uint16_t>(i + 1);
        }
    }
}

} // namespace

// The backstab multiplier and the lay-on-hands amount keep their values: the
// recomputation stores them right after this. A missing base block reads as
// zeros.
void CComputedStats::Reload(const uint8_t* pBaseStats, CMemorizationInfo* const* ppMageInfo,
                            CMemorizationInfo* const* ppPriestInfo)
{
    static const uint8_t kNoBase[0x310 - kBaseRecordStart] = {};
    const uint8_t* b = pBaseStats != nullptr ? pBaseStats : kNoBase;

    // Values are taken over raw from here on, without limits. ApplyLimits runs at the end of
    // operator+=, so a freshly reloaded record can still hold out-of-range statistics.
    m_stateFlags = BaseLong(b, 0x020);
    m_maxHitPoints = BaseWord(b, 0x026);
    // The word is read unsigned and the cast restores its sign: 0xFFFE becomes -2. Without a
    // signed field, negative armor classes would turn into large positive ones.
    m_armorClass = static_cast<int16_t>(BaseWord(b, 0x048));
    m_acCrushingMod = static_cast<int16_t>(BaseWord(b, 0x04A));
    m_acMissileMod = static_cast<int16_t>(BaseWord(b, 0x04C));
    m_acPiercingMod = static_cast<int16_t>(BaseWord(b, 0x04E));
    m_acSlashingMod = static_cast<int16_t>(BaseWord(b, 0x050));
    m_thac0 = static_cast<int8_t>(BaseByte(b, 0x052));
    m_numberOfAttacks = BaseByte(b, 0x053);
    // The order of this table is the order of the file bytes 0x054 to 0x058. Swapping two entries
    // would silently exchange two saving throws.
    int8_t* const saves[] = {&m_saveVsDeath, &m_saveVsWands, &m_saveVsPoly, &m_saveVsBreath, &m_saveVsSpell};
    for (uint32_t i = 0; i < 5; ++i)
        *saves[i] = static_cast<int8_t>(BaseByte(b, 0x054 + i));
    // Eleven consecutive bytes, 0x059 to 0x063, are matched by position. An added or removed entry
    // needs the loop count below changed with it.
    int8_t* const resists[] = {&m_resistFire, &m_resistCold, &m_resistElectricity, &m_resistAcid,
                               &m_resistMagic, &m_resistMagicFire, &m_resistMagicCold, &m_resistSlashing,
                               &m_resistCrushing, &m_resistPiercing, &m_resistMissile};
    for (uint32_t i = 0; i < 11; ++i)
        *resists[i] = static_cast<int8_t>(BaseByte(b, 0x059 + i));
    // File bytes 0x64 and 0x65 are not statistics.
    int8_t* const skills[] = {&m_lore, &m_lockPicking, &m_stealth, &m_findTraps, &m_pickPockets,
                              &m_fatigue, &m_intoxication, &m_luck};
    // Reading resumes at 0x066, past the two skipped bytes, and ends at 0x06D. The table holds
    // fatigue, intoxication and luck as well as the skills, because they follow directly in the
    // file.
    for (uint32_t i = 0; i < 8; ++i)
        *skills[i] = static_cast<int8_t>(BaseByte(b, 0x066 + i));
    m_tracking = static_cast<int8_t>(BaseByte(b, 0x083));
    // The three level bytes are stored without regard to class. Which class each one belongs to is
    // worked out later by GetClassLevel from the class id and m_perClassProgress.
    m_level1 = BaseByte(b, 0x234);
    m_level2 = BaseByte(b, 0x235);
    m_level3 = BaseByte(b, 0x236);
    m_sex = BaseByte(b, 0x237);
    // The exceptional part of strength sits between strength and intelligence in the file, so it
    // has to be second here as well. The bytes run from 0x238 to 0x23E.
    int8_t* const abilities[] = {&m_strength, &m_strengthExtra, &m_intelligence, &m_wisdom,
                                 &m_dexterity, &m_constitution, &m_charisma};
    for (uint32_t i = 0; i < 7; ++i)
        *abilities[i] = static_cast<int8_t>(BaseByte(b, 0x238 + i));
    m_xpValue = BaseLong(b, 0x014);
    m_experience = BaseLong(b, 0x018);
    m_gold = BaseLong(b, 0x01C);
    m_moraleRecoveryTime = BaseWord(b, 0x242);
    m_reputation = BaseWord(b, 0x044);
    m_moraleBreak = BaseByte(b, 0x240);
    m_hatedRace = BaseByte(b, 0x241);

    // The base record supplies none of the values in this group. They restart from neutral values
    // so that results of an earlier computation do not pile up.
    m_damageBonus = 0;
    m_spellFailureMage = 0;
    m_spellFailurePriest = 0;
    // Duration modifiers are percentages that bonuses are added to, so 100 is the neutral start: a
    // bonus of 50 gives 150.
    m_spellDurationModMage = 100;
    m_spellDurationModPriest = 100;
    m_turnUndeadLevel = 0;
    m_held = 0;
    m_polymorphed = 0;
    m_translucency = 0;
    m_spareFlag = 0;
    m_overlaySanctry = 0;
    m_sanctuary = 0;
    m_overlayWebEnt = 0;
    m_overlayMinorGlobe = 0;
    m_overlayShield = 0;
    m_overlayGrease = 0;
    m_stateFlag70 = 0;
    m_animationFormBonus = 0;

    // The protagonist's animations keep fighter, mage and thief progress apart.
    m_perClassProgress = CGameAnimationType::IsProtagonistId(BaseWord(b, 0x028)) ? 1 : 0;
    // Both extra pools are loaded whether or not per-class progress is on. GetExperiencePtr hands
    // them out only when the flag is set, so otherwise they are simply carried along.
    m_experienceMage = BaseLong(b, 0x29C);
    m_experienceThief = BaseLong(b, 0x2A0);

    m_encumbrance = 0;
    m_missileThac0Bonus = 0;
    m_resistMagicDamage = 0;
    m_resistDamageBit21 = 0;

    // The lists have to be emptied because a reload reuses the same record. Immunities and colour
    // entries from the previous computation would otherwise stay in force.
    ClearContainers();
    LoadLevelInfo(m_mageLevelInfo, ppMageInfo);
    LoadLevelInfo(m_priestLevelInfo, ppPriestInfo);
    // Disabled buttons and spell types are reset here rather than in ClearContainers, so calling
    // that method alone leaves them as they are.
    std::fill(std::begin(m_disabledButtons), std::end(m_disabledButtons), 0u);
    std::fill(std::begin(m_disabledSpellTypes), std::end(m_disabledSpellTypes), 0u);
    m_webHeld = 0;
    m_immobilized = 0;
    m_fastRegeneration = 0;
}

// ---------------------------------------------------------------------------
// Clearing, copying and the bonus pass

// The projectile list only forgets its values; the owning lists free theirs.
void CComputedStats::ClearContainers()
{
    m_projectileImmunities.RemoveAll();
    m_effectImmunities.Clear();
    m_protectionSelectors.Clear();
    // The spell-level immunities are a plain array, but they are reset together with the immunity
    // lists so that Reload and Clear both cover them.
    std::fill(std::begin(m_spellLevelImmunities), std::end(m_spellLevelImmunities), 0u);
    m_weaponImmunities.Clear();
    m_colorRanges.Clear();
    m_colorEffects.Clear();
}

// Two things differ from Reload: the backstab multiplier and lay-on-hands amount are zeroed as
// well, and the duration percentages go to 0 instead of 100. No limits are applied, so strength,
// for example, stays at 0 although ApplyLimits would raise it to 1. A new scalar member needs a
// line here as well as in Reload, operator= and, if bonuses may change it, operator+=.
void CComputedStats::Clear()
{
    m_stateFlags = 0;
    m_maxHitPoints = 0;
    m_armorClass = 0;
    m_acCrushingMod = 0;
    m_acMissileMod = 0;
    m_acPiercingMod = 0;
    m_acSlashingMod = 0;
    m_thac0 = 0;
    m_numberOfAttacks = 0;
    m_saveVsDeath = 0;
    m_saveVsWands = 0;
    m_saveVsPoly = 0;
    m_saveVsBreath = 0;
    m_saveVsSpell = 0;
    m_resistFire = 0;
    m_resistCold = 0;
    m_resistElectricity = 0;
    m_resistAcid = 0;
    m_resistMagic = 0;
    m_resistMagicFire = 0;
    m_resistMagicCold = 0;
    m_resistSlashing = 0;
    m_resistCrushing = 0;
    m_resistPiercing = 0;
    m_resistMissile = 0;
    m_lore = 0;
    m_lockPicking = 0;
    m_stealth = 0;
    m_findTraps = 0;
    m_pickPockets = 0;
    m_fatigue = 0;
    m_intoxication = 0;
    m_luck = 0;
    m_tracking = 0;
    m_level1 = 0;
    m_level2 = 0;
    m_level3 = 0;
    m_sex = 0;
    m_strength = 0;
    m_strengthExtra = 0;
    m_intelligence = 0;
    m_wisdom = 0;
    m_dexterity = 0;
    m_constitution = 0;
    m_charisma = 0;
    m_xpValue = 0;
    m_experience = 0;
    m_gold = 0;
    m_moraleBreak = 0;
    m_moraleRecoveryTime = 0;
    m_reputation = 0;
    m_hatedRace = 0;
    m_damageBonus = 0;
    m_spellFailureMage = 0;
    m_spellFailurePriest = 0;
    m_spellDurationModMage = 0;
    m_spellDurationModPriest = 0;
    m_turnUndeadLevel = 0;
    m_backstabMultiplier = 0;
    m_layOnHandsAmount = 0;
    m_held = 0;
    m_polymorphed = 0;
    m_spareFlag = 0;
    m_overlaySanctry = 0;
    m_sanctuary = 0;
    m_overlayWebEnt = 0;
    m_overlayMinorGlobe = 0;
    m_overlayShield = 0;
    m_overlayGrease = 0;
    m_stateFlag70 = 0;
    m_translucency = 0;
    m_encumbrance = 0;
    m_missileThac0Bonus = 0;
    m_resistMagicDamage = 0;
    m_resistDamageBit21 = 0;
    m_animationFormBonus = 0;
    m_perClassProgress = 0;
    m_experienceMage = 0;
    m_experienceThief = 0;
    m_webHeld = 0;
    m_immobilized = 0;
    m_fastRegeneration = 0;
    ClearContainers();
    // Passing no array takes the default branch for each entry, so the tables end up with levels
    // 1, 2, 3 and so on rather than all zero.
    LoadLevelInfo(m_mageLevelInfo, nullptr);
    LoadLevelInfo(m_priestLevelInfo, nullptr);
}

// Scalars are copied one by one and the owning lists are rebuilt from duplicates. Both records can
// then be changed or destroyed independently.
CComputedStats& CComputedStats::operator=(const CComputedStats& other)
{
    // This guard is needed for correctness, not speed. On self-assignment the Clear calls below
    // would empty the source lists before they were copied.
    if (this == &other)
        return *this;
    m_stateFlags = other.m_stateFlags;
    m_maxHitPoints = other.m_maxHitPoints;
    m_armorClass = other.m_armorClass;
    m_acCrushingMod = other.m_acCrushingMod;
    m_acMissileMod = other.m_acMissileMod;
    m_acPiercingMod = other.m_acPiercingMod;
    m_acSlashingMod = other.m_acSlashingMod;
    m_thac0 = other.m_thac0;
    m_numberOfAttacks = other.m_numberOfAttacks;
    m_saveVsDeath = other.m_saveVsDeath;
    m_saveVsWands = other.m_saveVsWands;
    m_saveVsPoly = other.m_saveVsPoly;
    m_saveVsBreath = other.m_saveVsBreath;
    m_saveVsSpell = other.m_saveVsSpell;
    m_resistFire = other.m_resistFire;
    m_resistCold = other.m_resistCold;
    m_resistElectricity = other.m_resistElectricity;
    m_resistAcid = other.m_resistAcid;
    m_resistMagic = other.m_resistMagic;
    m_resistMagicFire = other.m_resistMagicFire;
    m_resistMagicCold = other.m_resistMagicCold;
    m_resistSlashing = other.m_resistSlashing;
    m_resistCrushing = other.m_resistCrushing;
    m_resistPiercing = other.m_resistPiercing;
    m_resistMissile = other.m_resistMissile;
    m_lore = other.m_lore;
    m_lockPicking = other.m_lockPicking;
    m_stealth = other.m_stealth;
    m_findTraps = other.m_findTraps;
    m_pickPockets = other.m_pickPockets;
    m_fatigue = other.m_fatigue;
    m_intoxication = other.m_intoxication;
    m_luck = other.m_luck;
    m_tracking = other.m_tracking;
    m_level1 = other.m_level1;
    m_level2 = other.m_level2;
    m_level3 = other.m_level3;
    m_sex = other.m_sex;
    m_strength = other.m_strength;
    m_strengthExtra = other.m_strengthExtra;
    m_intelligence = other.m_intelligence;
    m_wisdom = other.m_wisdom;
    m_dexterity = other.m_dexterity;
    m_constitution = other.m_constitution;
    m_charisma = other.m_charisma;
    m_xpValue = other.m_xpValue;
    m_experience = other.m_experience;
    m_gold = other.m_gold;
    m_moraleBreak = other.m_moraleBreak;
    m_moraleRecoveryTime = other.m_moraleRecoveryTime;
    m_reputation = other.m_reputation;
    m_hatedRace = other.m_hatedRace;
    m_damageBonus = other.m_damageBonus;
    m_spellFailureMage = other.m_spellFailureMage;
    m_spellFailurePriest = other.m_spellFailurePriest;
    m_spellDurationModMage = other.m_spellDurationModMage;
    m_spellDurationModPriest = other.m_spellDurationModPriest;
    m_turnUndeadLevel = other.m_turnUndeadLevel;
    m_backstabMultiplier = other.m_backstabMultiplier;
    m_layOnHandsAmount = other.m_layOnHandsAmount;
    m_held = other.m_held;
    m_polymorphed = other.m_polymorphed;
    m_spareFlag = other.m_spareFlag;
    m_overlaySanctry = other.m_overlaySanctry;
    m_sanctuary = other.m_sanctuary;
    m_overlayWebEnt = other.m_overlayWebEnt;
    m_overlayMinorGlobe = other.m_overlayMinorGlobe;
    m_overlayShield = other.m_overlayShield;
    m_overlayGrease = other.m_overlayGrease;
    m_stateFlag70 = other.m_stateFlag70;
    m_translucency = other.m_translucency;
    m_encumbrance = other.m_encumbrance;
    m_missileThac0Bonus = other.m_missileThac0Bonus;
    m_resistMagicDamage = other.m_resistMagicDamage;
    m_resistDamageBit21 = other.m_resistDamageBit21;
    m_animationFormBonus = other.m_animationFormBonus;
    m_perClassProgress = other.m_perClassProgress;
    m_experienceMage = other.m_experienceMage;
    m_experienceThief = other.m_experienceThief;

    // Projectile immunities are plain values, so forgetting the old ones and appending the others
    // is enough. No element has to be freed or duplicated.
    m_projectileImmunities.RemoveAll();
    for (POSITION pos = other.m_projectileImmunities.GetHeadPosition(); pos != nullptr;)
        m_projectileImmunities.AddTail(other.m_projectileImmunities.GetNext(pos));
    // The old effects are freed first, then each source effect makes its own duplicate through
    // Copy. This list deletes what it holds, so Copy has to hand over a separate heap object; a
    // shared pointer would be deleted twice.
    m_effectImmunities.Clear();
    for (POSITION pos = other.m_effectImmunities.GetHeadPosition(); pos != nullptr;)
        m_effectImmunities.AddTail(other.m_effectImmunities.GetNext(pos)->Copy());
    // Selectors and, below, weapon immunities are duplicated with new through their copy
    // constructors. AddTail keeps the source order, which matters because the MatchesAny searches
    // go from head to tail.
    m_protectionSelectors.Clear();
    for (POSITION pos = other.m_protectionSelectors.GetHeadPosition(); pos != nullptr;)
        m_protectionSelectors.AddTail(new CAIObjectType(*other.m_protectionSelectors.GetNext(pos)));
    m_weaponImmunities.Clear();
    for (POSITION pos = other.m_weaponImmunities.GetHeadPosition(); pos != nullptr;)
        m_weaponImmunities.AddTail(new CWeaponImmunityEntry(*other.m_weaponImmunities.GetNext(pos)));
    // The colour containers are assigned whole, so how their entries are duplicated is decided by
    // their own assignment operators.
    m_colorRanges = other.m_colorRanges;
    m_colorEffects = other.m_colorEffects;
    std::copy(std::begin(other.m_spellLevelImmunities), std::end(other.m_spellLevelImmunities),
              std::begin(m_spellLevelImmunities));
    // The level tables and the disabled flags are fixed-size arrays of the same type in both
    // records, so the ranges match and no length check is needed.
    std::copy(std::begin(other.m_mageLevelInfo), std::end(other.m_mageLevelInfo), std::begin(m_mageLevelInfo));
    std::copy(std::begin(other.m_priestLevelInfo), std::end(other.m_priestLevelInfo), std::begin(m_priestLevelInfo));
    std::copy(std::begin(other.m_disabledButtons), std::end(other.m_disabledButtons), std::begin(m_disabledButtons));
    std::copy(std::begin(other.m_disabledSpellTypes), std::end(other.m_disabledSpellTypes),
              std::begin(m_disabledSpellTypes));
    m_webHeld = other.m_webHeld;
    m_immobilized = other.m_immobilized;
    m_fastRegeneration = other.m_fastRegeneration;
    return *this;
}

namespace {

// Sums that wrap at the field's own width, as the stored statistic does.
template <class T>
void AddWrapping(T& field, T bonus)
{
    using U = std::make_unsigned_t<T>;
    // The addition is done on unsigned values because signed overflow at int width would be
    // undefined. The result is cut to the field's width: on a signed byte 120 + 10 = 130 is stored
    // as -126, and on an unsigned byte a bonus of 255 acts as -1, so 3 becomes 2.
    field = static_cast<T>(static_cast<U>(static_cast<U>(field) + static_cast<U>(bonus)));
}

// A sum taken as integers and held to 0..nUpper (resistances, lore, skills).
void AddClamped(int8_t& field, int8_t bonus, int32_t nUpper)
{
    // Adding at int width keeps the true sum for the clamp: 100 + 50 = 150 becomes 127, where a
    // byte would have wrapped to -106. Clamping at each addition makes the order of bonuses count:
    // 100 + 50 - 40 ends at 87, but 100 - 40 + 50 at 110. A bonus of 0 still lifts a negative
    // field to 0. nUpper must not exceed 127, or the cast back would change the value.
    field = static_cast<int8_t>(std::clamp(static_cast<int32_t>(field) + bonus, 0, nUpper));
}

// Callers name T explicitly because the plain int literals would clash with the narrower field
// type during deduction. The field is bound by reference, so naming a type other than the field's
// own does not compile.
template <class T>
void Limit(T& field, T low, T high)
{
    field = std::clamp(field, low, high);
}

} // namespace

// Allocates nothing: the bonus record's lists are not taken over.
CComputedStats& CComputedStats::operator+=(const CComputedStats& o)
{
    // State flags, sex, hated race, encumbrance, the missile THAC0 bonus, the magic damage
    // resistance, m_resistDamageBit21, the level tables and the disabled flags do not appear in
    // the sums below. They keep the values of the left-hand record.
    AddWrapping(m_maxHitPoints, o.m_maxHitPoints);
    AddWrapping(m_armorClass, o.m_armorClass);
    AddWrapping(m_acCrushingMod, o.m_acCrushingMod);
    AddWrapping(m_acMissileMod, o.m_acMissileMod);
    AddWrapping(m_acPiercingMod, o.m_acPiercingMod);
    AddWrapping(m_acSlashingMod, o.m_acSlashingMod);
    AddWrapping(m_thac0, o.m_thac0);
    AddWrapping(m_numberOfAttacks, o.m_numberOfAttacks);
    AddWrapping(m_saveVsDeath, o.m_saveVsDeath);
    AddWrapping(m_saveVsWands, o.m_saveVsWands);
    AddWrapping(m_saveVsPoly, o.m_saveVsPoly);
    AddWrapping(m_saveVsBreath, o.m_saveVsBreath);
    AddWrapping(m_saveVsSpell, o.m_saveVsSpell);

    // Resistances get their range only here, as ApplyLimits does not touch them. The upper bound
    // of 127 is simply the largest value the signed byte can hold.
    AddClamped(m_resistFire, o.m_resistFire, 127);
    AddClamped(m_resistCold, o.m_resistCold, 127);
    AddClamped(m_resistElectricity, o.m_resistElectricity, 127);
    AddClamped(m_resistAcid, o.m_resistAcid, 127);
    AddClamped(m_resistMagic, o.m_resistMagic, 127);
    AddClamped(m_resistMagicFire, o.m_resistMagicFire, 127);
    AddClamped(m_resistMagicCold, o.m_resistMagicCold, 127);
    AddClamped(m_resistSlashing, o.m_resistSlashing, 127);
    AddClamped(m_resistCrushing, o.m_resistCrushing, 127);
    AddClamped(m_resistPiercing, o.m_resistPiercing, 127);
    AddClamped(m_resistMissile, o.m_resistMissile, 127);
    AddClamped(m_lore, o.m_lore, 127);
    // The bound of 125 for these four skills is repeated in ApplyLimits, so both places have to be
    // changed together.
    AddClamped(m_lockPicking, o.m_lockPicking, 125);
    AddClamped(m_stealth, o.m_stealth, 125);
    AddClamped(m_findTraps, o.m_findTraps, 125);
    AddClamped(m_pickPockets, o.m_pickPockets, 125);

    // These sums may leave the permitted range for a moment. ApplyLimits at the end brings back
    // those that have a limit, such as a luck of 15 + 10 = 25, which comes down to 20.
    AddWrapping(m_fatigue, o.m_fatigue);
    AddWrapping(m_intoxication, o.m_intoxication);
    AddWrapping(m_luck, o.m_luck);
    AddWrapping(m_tracking, o.m_tracking);
    AddWrapping(m_level1, o.m_level1);
    AddWrapping(m_level2, o.m_level2);
    AddWrapping(m_level3, o.m_level3);
    AddWrapping(m_strength, o.m_strength);
    AddWrapping(m_strengthExtra, o.m_strengthExtra);
    AddWrapping(m_intelligence, o.m_intelligence);
    AddWrapping(m_wisdom, o.m_wisdom);
    AddWrapping(m_dexterity, o.m_dexterity);
    AddWrapping(m_constitution, o.m_constitution);
    AddWrapping(m_charisma, o.m_charisma);

    // For the 32-bit amounts a reduction is stored as its two's complement: 100 gold plus
    // 0xFFFFFFF6 wraps to 90. There is no floor at 0, so taking away more than is there gives a
    // very large amount.
    AddWrapping(m_xpValue, o.m_xpValue);
    AddWrapping(m_experience, o.m_experience);
    AddWrapping(m_gold, o.m_gold);
    AddWrapping(m_moraleBreak, o.m_moraleBreak);
    AddWrapping(m_moraleRecoveryTime, o.m_moraleRecoveryTime);
    AddWrapping(m_reputation, o.m_reputation);

    AddWrapping(m_damageBonus, o.m_damageBonus);
    AddWrapping(m_spellFailureMage, o.m_spellFailureMage);
    AddWrapping(m_spellFailurePriest, o.m_spellFailurePriest);
    AddWrapping(m_spellDurationModMage, o.m_spellDurationModMage);
    AddWrapping(m_spellDurationModPriest, o.m_spellDurationModPriest);
    AddWrapping(m_turnUndeadLevel, o.m_turnUndeadLevel);
    AddWrapping(m_backstabMultiplier, o.m_backstabMultiplier);
    AddWrapping(m_layOnHandsAmount, o.m_layOnHandsAmount);

    // On/off states are combined with OR, so a flag set in either record stays set and two sources
    // of 1 still give 1, not 2. A bonus record can therefore switch a state on but never off.
    m_held |= o.m_held;
    m_polymorphed |= o.m_polymorphed;
    // Translucency is an amount rather than a flag, so it is summed in the midst of the ORed
    // fields.
    AddWrapping(m_translucency, o.m_translucency);
    m_spareFlag |= o.m_spareFlag;
    m_overlaySanctry |= o.m_overlaySanctry;
    m_sanctuary |= o.m_sanctuary;
    m_overlayWebEnt |= o.m_overlayWebEnt;
    m_overlayMinorGlobe |= o.m_overlayMinorGlobe;
    m_overlayShield |= o.m_overlayShield;
    m_overlayGrease |= o.m_overlayGrease;
    m_stateFlag70 |= o.m_stateFlag70;
    m_animationFormBonus |= o.m_animationFormBonus;
    // Setting this flag through a bonus also changes which level byte and experience pool the
    // class helpers pick afterwards.
    m_perClassProgress |= o.m_perClassProgress;
    m_webHeld |= o.m_webHeld;
    m_immobilized |= o.m_immobilized;
    m_fastRegeneration |= o.m_fastRegeneration;

    AddWrapping(m_experienceMage, o.m_experienceMage);
    AddWrapping(m_experienceThief, o.m_experienceThief);
    // Limits come last so that they see the finished sums: 5 hit points with a bonus that cancels
    // them reach 0 and are raised to 1.
    ApplyLimits();
    return *this;
}

// Signed fields compare signed and unsigned ones unsigned, so a reputation
// that wrapped below 0 is a large number and comes down to 200. Fields
// without a limit, and the experience pools (whose limit is the whole
// unsigned range), are left alone.
void CComputedStats::ApplyLimits()
{
    // Once the dead bit is set, every state outside DEAD_KEEP_MASK is dropped. This class does not
    // restore the dropped bits, short of a new Reload or a copy.
    if ((m_stateFlags & STATE_DEAD) != 0)
        m_stateFlags &= DEAD_KEEP_MASK;
    // Only an exact 0 is corrected. There is no upper limit on hit points here.
    if (m_maxHitPoints == 0)
        m_maxHitPoints = 1;
    // The general armor class and its four modifiers are limited separately to -10..10, so a later
    // sum of two of them can still leave that range.
    for (int16_t* pAc : {&m_armorClass, &m_acCrushingMod, &m_acMissileMod, &m_acPiercingMod, &m_acSlashingMod})
        Limit<int16_t>(*pAc, -10, 10);
    Limit<int8_t>(m_thac0, -20, 20);
    // The field is unsigned, so only the upper bound has an effect. A sum that wraps below 0 shows
    // as a value near 255 and comes down to 10, not up to 0.
    Limit<uint8_t>(m_numberOfAttacks, 0, 10);
    for (int8_t* pSave : {&m_saveVsDeath, &m_saveVsWands, &m_saveVsPoly, &m_saveVsBreath, &m_saveVsSpell})
        Limit<int8_t>(*pSave, 0, 20);
    Limit<int8_t>(m_lore, 0, 127); // 0..255 on a signed byte
    for (int8_t* pSkill : {&m_lockPicking, &m_stealth, &m_findTraps, &m_pickPockets})
        Limit<int8_t>(*pSkill, 0, 125);
    Limit<int8_t>(m_fatigue, 0, 100);
    Limit<int8_t>(m_intoxication, 0, 100);
    Limit<int8_t>(m_luck, -20, 20);
    Limit<int8_t>(m_tracking, 0, 127); // 0..255 on a signed byte
    // Level bytes are unsigned as well: 200 becomes 127, and a level of 0 is left alone, as unused
    // level bytes may be 0.
    for (uint8_t* pLevel : {&m_level1, &m_level2, &m_level3})
        Limit<uint8_t>(*pLevel, 0, 127);
    // The floor is 1 here but 0 for the exceptional part on the next line, so a cleared record
    // that goes through the limits ends with strength 1 and extra 0.
    Limit<int8_t>(m_strength, 1, 25);
    Limit<int8_t>(m_strengthExtra, 0, 100);
    for (int8_t* pAbility : {&m_intelligence, &m_wisdom, &m_dexterity, &m_constitution, &m_charisma})
        Limit<int8_t>(*pAbility, 1, 25);
    Limit<uint32_t>(m_moraleBreak, 0, 20);
    Limit<uint16_t>(m_reputation, 10, 200);
    Limit<uint8_t>(m_spellFailureMage, 0, 100);
    Limit<uint8_t>(m_spellFailurePriest, 0, 100);
    // 32767 is the largest value of the type, so in effect only negative results are changed, to
    // 0.
    for (int16_t* pValue : {&m_turnUndeadLevel, &m_backstabMultiplier, &m_layOnHandsAmount})
        Limit<int16_t>(*pValue, 0, 32767);
}

// 1 at the first entry that covers the weapon: any kind or the weapon's,
// the masked flag bits agreeing, and a level not below the weapon's.
BOOL CStatEntryList::MatchesAny(const CWeaponImmunityEntry& weapon) const
{
    // Mask bits outside this set are ignored even when an entry asks for them. An entry mask of
    // 0x3, for instance, compares only bit 0x2.
    constexpr uint32_t kComparedBits = 0x2 | 0x10 | 0x40 | 0x100 | 0x200;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CWeaponImmunityEntry* pEntry = GetNext(pos);
        const uint32_t nMask = pEntry->m_mask & kComparedBits;
        // A key of 0 stands for any kind. The XOR leaves the differing flag bits and nMask keeps
        // those the entry cares about, so with a mask of 0x2, flags 0x2 and 0x42 agree. A mask of
        // 0 disregards flags altogether. An entry of level 2 covers weapon levels up to 2 but not
        // 3.
        if ((pEntry->m_key == 0 || pEntry->m_key == weapon.m_key) &&
            ((pEntry->m_flags ^ weapon.m_flags) & nMask) == 0 && pEntry->m_level >= weapon.m_level)
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Class levels and experience

namespace {

// Which level byte holds a component of a class combination without
// per-class progress: 1, 2 or 3.
int LevelByteOf(uint8_t nClassId, uint8_t nComponentId)
{
    // The order of a combination's parts decides the byte, so the table has to agree with the
    // order in which the level bytes are stored. A component that is not part of the combination
    // is not reported; it falls to byte 1, so callers must check the class first.
    switch (nClassId) {
    case CComputedStats::CLASS_FIGHTER_MAGE:
        return nComponentId == CComputedStats::CLASS_MAGE ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_CLERIC:
        return nComponentId == CComputedStats::CLASS_CLERIC ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_THIEF:
        return nComponentId == CComputedStats::CLASS_THIEF ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_MAGE_THIEF:
        if (nComponentId == CComputedStats::CLASS_MAGE)
            return 2;
        return nComponentId == CComputedStats::CLASS_THIEF ? 3 : 1;
    // Mage/thief and cleric/thief share a rule: the thief part is in the second byte and whichever
    // other part there is comes first.
    case CComputedStats::CLASS_MAGE_THIEF:
    case CComputedStats::CLASS_CLERIC_THIEF:
        return nComponentId == CComputedStats::CLASS_THIEF ? 2 : 1;
    case CComputedStats::CLASS_CLERIC_MAGE:
        return nComponentId == CComputedStats::CLASS_MAGE ? 2 : 1;
    // The second part answers to either the cleric or the druid id, so priest lookups with either
    // one find the same level.
    case CComputedStats::CLASS_FIGHTER_DRUID:
        return (nComponentId == CComputedStats::CLASS_CLERIC || nComponentId == CComputedStats::CLASS_DRUID) ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_MAGE_CLERIC:
        if (nComponentId == CComputedStats::CLASS_MAGE)
            return 2;
        return nComponentId == CComputedStats::CLASS_CLERIC ? 3 : 1;
    // Here the warrior part sits in the second byte and the cleric part in the first, unlike the
    // fighter combinations above. Asking for the fighter or the ranger gives the same level.
    case CComputedStats::CLASS_CLERIC_RANGER:
        return (nComponentId == CComputedStats::CLASS_FIGHTER || nComponentId == CComputedStats::CLASS_RANGER) ? 2
                                                                                                              : 1;
    default:
        return 1;
    }
}

// Under per-class progress the component alone decides.
int PerClassLevelByteOf(uint8_t nComponentId)
{
    // The layout is fixed whatever the combination: a fighter/thief keeps the thief level in byte
    // 3 here, but in byte 2 without per-class progress.
    if (nComponentId == CComputedStats::CLASS_MAGE)
        return 2;
    if (nComponentId == CComputedStats::CLASS_THIEF)
        return 3;
    return 1;
}

bool IsTripleClass(uint8_t nClassId)
{
    return nClassId == CComputedStats::CLASS_FIGHTER_MAGE_THIEF ||
           nClassId == CComputedStats::CLASS_FIGHTER_MAGE_CLERIC;
}

bool IsDoubleClass(uint8_t nClassId)
{
    // The range tests depend on the numeric order of the class ids. A new id placed inside either
    // range would count as a double class, and so have its experience halved and its levels
    // averaged.
    return (nClassId >= CComputedStats::CLASS_FIGHTER_MAGE && nClassId <= CComputedStats::CLASS_FIGHTER_THIEF) ||
           (nClassId >= CComputedStats::CLASS_MAGE_THIEF && nClassId <= CComputedStats::CLASS_FIGHTER_DRUID) ||
           nClassId == CComputedStats::CLASS_CLERIC_RANGER;
}

} // namespace

// The byte is chosen from m_perClassProgress first and the class combination second. No class is
// refused, so the result means something only when the component really belongs to nClassId.
uint8_t CComputedStats::GetClassLevel(uint8_t nClassId, uint8_t nComponentId) const
{
    const int nByte = m_perClassProgress != 0 ? PerClassLevelByteOf(nComponentId) : LevelByteOf(nClassId, nComponentId);
    return nByte == 1 ? m_level1 : (nByte == 2 ? m_level2 : m_level3);
}

void CComputedStats::SetClassLevel(uint8_t nClassId, uint8_t nComponentId, uint8_t nValue)
{
    // This choice has to stay identical to the one in GetClassLevel, or a level written here would
    // be read back from another byte. The value is stored without a limit.
    const int nByte = m_perClassProgress != 0 ? PerClassLevelByteOf(nComponentId) : LevelByteOf(nClassId, nComponentId);
    (nByte == 1 ? m_level1 : (nByte == 2 ? m_level2 : m_level3)) = nValue;
}

// The result is never null and points into this record, so it must not outlive it and writing
// through it changes the record. Without per-class progress, every component shares m_experience
// and the argument is ignored.
uint32_t* CComputedStats::GetExperiencePtr(uint8_t nComponentId)
{
    if (m_perClassProgress != 0) {
        if (nComponentId == CLASS_MAGE)
            return &m_experienceMage;
        if (nComponentId == CLASS_THIEF)
            return &m_experienceThief;
    }
    return &m_experience;
}

uint32_t CComputedStats::GetClassExperience(uint8_t nClassId, uint8_t nComponentId, uint8_t nClassA, uint8_t nClassB)
{
    // Without per-class progress, GetExperiencePtr ignores its argument, so passing the class id
    // still yields the shared pool.
    const uint32_t nPool = *GetExperiencePtr(m_perClassProgress != 0 ? nComponentId : nClassId);
    // The remainder of the division is lost: a pool of 10000 counts as 3333 for each part.
    if (IsTripleClass(nClassId))
        return nPool / 3;
    if (!IsDoubleClass(nClassId))
        return nPool;
    // When nClassA is the combination itself, the creature advances in both classes at once and
    // each gets half, rounded down: 5001 gives 2500.
    if (nClassId == nClassA)
        return nPool >> 1;
    // From here on the creature is dual-classed, with nClassA as the class that still advances.
    // That class alone takes the whole pool.
    if (nComponentId == nClassA)
        return nPool;
    // The left class of a dual-classed creature never rises: it counts
    // exactly what its present level needs.
    if (Game() == nullptr)
        return 0;
    // The stored level is turned back into experience through the rule tables, which is why a
    // missing game object yields 0 above. The lookup uses nClassB, not nComponentId, so any
    // component other than nClassA gets this same answer.
    return Game()->m_ruleTables.GetExperienceForLevel(nClassB, GetClassLevel(nClassId, nClassB));
}

// Unlike GetClassLevel, this filters by class: a class without a warrior part gives 0 rather than
// some other class's level. Paladins and rangers count as fighters.
uint8_t CComputedStats::GetFighterLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_FIGHTER:
    case CLASS_PALADIN:
    case CLASS_RANGER:
        return m_level1;
    case CLASS_FIGHTER_MAGE:
    case CLASS_FIGHTER_CLERIC:
    case CLASS_FIGHTER_THIEF:
    case CLASS_FIGHTER_MAGE_THIEF:
    case CLASS_FIGHTER_DRUID:
    case CLASS_FIGHTER_MAGE_CLERIC:
        return GetClassLevel(nClassId, CLASS_FIGHTER);
    // The ranger id is passed because that is the warrior part of this combination. Without
    // per-class progress it selects the second level byte.
    case CLASS_CLERIC_RANGER:
        return GetClassLevel(nClassId, CLASS_RANGER);
    default:
        return 0;
    }
}

// The single mage also goes through GetClassLevel, since its level is in byte 2 under per-class
// progress and in byte 1 otherwise. Bards give 0 here; their casting level comes from
// GetWizardCasterLevel.
uint8_t CComputedStats::GetMageLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_MAGE:
    case CLASS_FIGHTER_MAGE:
    case CLASS_FIGHTER_MAGE_THIEF:
    case CLASS_MAGE_THIEF:
    case CLASS_CLERIC_MAGE:
    case CLASS_FIGHTER_MAGE_CLERIC:
        return GetClassLevel(nClassId, CLASS_MAGE);
    default:
        return 0;
    }
}

uint8_t CComputedStats::GetThiefLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    // Bards are treated as thieves, with their one level taken from the first byte.
    case CLASS_THIEF:
    case CLASS_BARD:
        return m_level1;
    case CLASS_FIGHTER_THIEF:
    case CLASS_FIGHTER_MAGE_THIEF:
    case CLASS_MAGE_THIEF:
    case CLASS_CLERIC_THIEF:
        return GetClassLevel(nClassId, CLASS_THIEF);
    default:
        return 0;
    }
}

// Paladins and rangers give 0 here although they can cast priest spells. Their reduced level is
// calculated in GetPriestCasterLevel.
uint8_t CComputedStats::GetPriestLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_CLERIC:
    case CLASS_DRUID:
        return m_level1;
    case CLASS_FIGHTER_CLERIC:
    case CLASS_CLERIC_MAGE:
    case CLASS_CLERIC_THIEF:
    case CLASS_FIGHTER_MAGE_CLERIC:
    case CLASS_CLERIC_RANGER:
        return GetClassLevel(nClassId, CLASS_CLERIC);
    case CLASS_FIGHTER_DRUID:
        return GetClassLevel(nClassId, CLASS_DRUID);
    default:
        return 0;
    }
}

// The level of a class combination: a single class's level, the average of
// two or three levels plus one (rounded down), 0 without a class.
uint8_t CComputedStats::GetAverageLevel(uint8_t nClassId) const
{
    // The upper test relies on CLASS_CLERIC_RANGER being the last class id. A class added after it
    // would read as level 0 until this line is changed.
    if (nClassId == CLASS_NONE || nClassId > CLASS_CLERIC_RANGER)
        return 0;
    // The sum is taken at int width, so three bytes cannot overflow it. Levels 5, 4 and 6 give 15
    // / 3 + 1 = 6.
    if (IsTripleClass(nClassId))
        return static_cast<uint8_t>((m_level1 + m_level2 + m_level3) / 3 + 1);
    // Levels 7 and 8 give 15 / 2 = 7, plus one is 8. The third byte is left out, whatever it
    // holds.
    if (IsDoubleClass(nClassId))
        return static_cast<uint8_t>((m_level1 + m_level2) / 2 + 1);
    return m_level1;
}

// Only as many bytes as the class has parts are compared, so a leftover value in an unused byte
// cannot win. There is no check for a missing class: it gives the first level byte, where
// GetAverageLevel gives 0.
uint8_t CComputedStats::GetHighestLevel(uint8_t nClassId) const
{
    if (IsTripleClass(nClassId))
        return std::max({m_level1, m_level2, m_level3});
    if (IsDoubleClass(nClassId))
        return std::max(m_level1, m_level2);
    return m_level1;
}

// Paladins cast priest spells from their ninth level and rangers from their
// eighth, but a caster level is never below 1.
uint8_t CComputedStats::GetPriestCasterLevel(uint8_t nClassId) const
{
    switch (nClassId) {
    case CLASS_CLERIC:
    case CLASS_DRUID:
        return m_level1;
    case CLASS_PALADIN:
        // The subtraction is done as int, so low levels go negative instead of wrapping before max
        // lifts them to 1. Levels 1 to 9 all give 1, level 10 gives 2. This does not test whether
        // the paladin can cast yet.
        return static_cast<uint8_t>(std::max(m_level1 - 8, 1));
    case CLASS_RANGER:
        // The ranger's offset is one smaller: level 8 gives 1 and level 12 gives 5.
        return static_cast<uint8_t>(std::max(m_level1 - 7, 1));
    case CLASS_FIGHTER_DRUID:
        return GetClassLevel(nClassId, CLASS_DRUID);
    default:
        // Classes without a priest part also end here and get a level byte instead of 0, so the
        // caller has to know beforehand that the class casts priest spells.
        return GetClassLevel(nClassId, CLASS_CLERIC);
    }
}

uint8_t CComputedStats::GetWizardCasterLevel(uint8_t nClassId) const
{
    // A bard's level is in the first byte, whereas asking for the mage part under per-class
    // progress would read the second one. Other classes are not filtered, so a non-caster gets a
    // level here where GetMageLevel gives 0.
    if (nClassId == CLASS_BARD)
        return m_level1;
    return GetClassLevel(nClassId, CLASS_MAGE);
}

// A statistic by its script id: signed fields sign-extended, unsigned ones
// zero-extended; ids 71 to 75 and ids outside 1..79 read 0.
int32_t CComputedStats::GetStat(int16_t nId) const
{
    // The ids are fixed by the scripts that use them, so a case number must not be reused or
    // shifted. State flags, encumbrance, the missile THAC0 bonus and the web-held, immobilized and
    // fast-regeneration flags have no id here.
    switch (nId) {
    case 1: return m_maxHitPoints;
    case 2: return m_armorClass;
    case 3: return m_acCrushingMod;
    case 4: return m_acMissileMod;
    case 5: return m_acPiercingMod;
    case 6: return m_acSlashingMod;
    case 7: return m_thac0;
    case 8: return m_numberOfAttacks;
    case 9: return m_saveVsDeath;
    case 10: return m_saveVsWands;
    case 11: return m_saveVsPoly;
    case 12: return m_saveVsBreath;
    case 13: return m_saveVsSpell;
    case 14: return m_resistFire;
    case 15: return m_resistCold;
    case 16: return m_resistElectricity;
    case 17: return m_resistAcid;
    case 18: return m_resistMagic;
    case 19: return m_resistMagicFire;
    case 20: return m_resistMagicCold;
    case 21: return m_resistSlashing;
    case 22: return m_resistCrushing;
    case 23: return m_resistPiercing;
    case 24: return m_resistMissile;
    case 25: return m_lore;
    case 26: return m_lockPicking;
    case 27: return m_stealth;
    case 28: return m_findTraps;
    case 29: return m_pickPockets;
    case 30: return m_fatigue;
    case 31: return m_intoxication;
    case 32: return m_luck;
    case 33: return m_tracking;
    case 34: return m_level1;
    case 35: return m_sex;
    case 36: return m_strength;
    case 37: return m_strengthExtra;
    case 38: return m_intelligence;
    case 39: return m_wisdom;
    case 40: return m_dexterity;
    case 41: return m_constitution;
    case 42: return m_charisma;
    // The unsigned 32-bit amounts keep their bits in the cast, so values above 2147483647 read as
    // negative: 3000000000 comes out as -1294967296.
    case 43: return static_cast<int32_t>(m_xpValue);
    case 44: return static_cast<int32_t>(m_experience);
    case 45: return static_cast<int32_t>(m_gold);
    case 46: return static_cast<int32_t>(m_moraleBreak);
    case 47: return static_cast<int32_t>(m_moraleRecoveryTime);
    case 48: return m_reputation;
    case 49: return m_hatedRace;
    case 50: return m_damageBonus;
    case 51: return m_spellFailureMage;
    case 52: return m_spellFailurePriest;
    case 53: return m_spellDurationModMage;
    case 54: return m_spellDurationModPriest;
    case 55: return m_turnUndeadLevel;
    case 56: return m_backstabMultiplier;
    case 57: return m_layOnHandsAmount;
    case 58: return static_cast<int32_t>(m_held);
    case 59: return static_cast<int32_t>(m_polymorphed);
    case 60: return m_translucency;
    case 61: return static_cast<int32_t>(m_spareFlag);
    case 62: return static_cast<int32_t>(m_overlaySanctry);
    case 63: return static_cast<int32_t>(m_sanctuary);
    case 64: return static_cast<int32_t>(m_overlayWebEnt);
    case 65: return static_cast<int32_t>(m_overlayMinorGlobe);
    case 66: return static_cast<int32_t>(m_overlayShield);
    case 67: return static_cast<int32_t>(m_overlayGrease);
    // The second and third levels have ids far from the first one's 34. All three are raw bytes,
    // so the caller needs the class to know whose level it reads.
    case 68: return m_level2;
    case 69: return m_level3;
    case 70: return static_cast<int32_t>(m_stateFlag70);
    case 76: return static_cast<int32_t>(m_animationFormBonus);
    case 77: return static_cast<int32_t>(m_perClassProgress);
    case 78: return static_cast<int32_t>(m_experienceMage);
    case 79: return static_cast<int32_t>(m_experienceThief);
    // An unknown id gives the same 0 as a statistic that really is 0, so callers cannot tell the
    // two apart.
    default: return 0;
    }
}
