// The creature's second statistics pass: the rules that depend on
// attributes, class, level and the weapon in hand, run after the effects
// have been summed into m_derivedStats.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdint>

namespace {

// Ability record fields (56-byte records of the item file).
constexpr uint32_t kAbilityType = 0;
constexpr uint32_t kAbilityThac0Bonus = 0x14;
constexpr uint32_t kAbilityFlags = 38;
// A THAC0 bonus field of this value adds nothing.
constexpr uint16_t kNoThac0Bonus = 0x7FFF;
// Ability types that shoot: ranged and launcher.
constexpr uint8_t kAbilityRanged = 2;
constexpr uint8_t kAbilityLauncher = 4;
// Ability flag bit 0: the wielder's strength counts.
constexpr uint8_t kAbilityAddsStrength = 0x01;

// Current hit points below this on a creature that is not dead have wrapped
// around in 16 bits; the wrap is undone by adding kHitPointWrap.
constexpr int32_t kHitPointWrapBelow = -200;
constexpr int32_t kHitPointWrap = 11943;

// The event feedback of a level-up that is ready.
constexpr int16_t kLevelUpFeedback = 21;

// Classes counted by the bonus priest slots, by the extra attacks and by the
// non-proficiency penalties (rule-table class ids).
constexpr uint8_t kMage = CComputedStats::CLASS_MAGE;
constexpr uint8_t kFighter = CComputedStats::CLASS_FIGHTER;
constexpr uint8_t kCleric = CComputedStats::CLASS_CLERIC;
constexpr uint8_t kThief = CComputedStats::CLASS_THIEF;
constexpr uint8_t kBard = CComputedStats::CLASS_BARD;
constexpr uint8_t kPaladin = CComputedStats::CLASS_PALADIN;
constexpr uint8_t kDruid = CComputedStats::CLASS_DRUID;
constexpr uint8_t kRanger = CComputedStats::CLASS_RANGER;

// Races with a racial weapon bonus, and the item types that earn it.
constexpr uint8_t kRaceElf = 2;
constexpr uint8_t kRaceHalfling = 5;
constexpr uint16_t kItemBow = 15;
constexpr uint16_t kItemLongSword = 19;
constexpr uint16_t kItemShortSword = 20;
constexpr uint16_t kItemSling = 18;
constexpr uint16_t kItemSmallSword = 24;

BOOL IsPartyMember(CVtxGame* pGame, int32_t nId)
{
    return pGame != nullptr && pGame->GetCharacterIndex(nId) != -1;
}

// The character-creation screen counts every creature's lack of proficiency.
BOOL IsCreationScreenCurrent()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenCreateChar != nullptr &&
           g_pKelvorDravek->GetCurrentScreen() == g_pKelvorDravek->m_pScreenCreateChar;
}

// Adds to a stored 8-bit value as the byte does.
template <class T>
void AddByte(T& value, int32_t nChange)
{
    value = static_cast<T>(static_cast<uint8_t>(static_cast<uint8_t>(value) + nChange));
}

// The THAC0 penalty of the first class of the selector that has one.
int32_t NonProficiencyPenalty(const CAIObjectType& type)
{
    if (type.IsOfClass(kRanger, TRUE) || type.IsOfClass(kPaladin, TRUE) || type.IsOfClass(kFighter, TRUE))
        return 2;
    if (type.IsOfClass(kCleric, TRUE) || type.IsOfClass(kDruid, TRUE))
        return 3;
    if (type.IsOfClass(kMage, TRUE))
        return 5;
    if (type.IsOfClass(kThief, TRUE) || type.IsOfClass(kBard, TRUE))
        return 3;
    return 0;
}

BOOL AddsStrength(const BYTE* pAbility)
{
    return pAbility != nullptr && (pAbility[kAbilityFlags] & kAbilityAddsStrength) != 0;
}

// A party member's experience stops at its class's cap (a dual-classed
// one's at the cap less what its left class's level holds), and a level-up
// is announced once when the experience allows more levels than it has.
void CheckExperienceAndLevels(CGameSprite& creature, CRuleTables& rules)
{
    CComputedStats& stats = creature.m_derivedStats;
    const CAIObjectType& start = creature.m_startTypeAI;
    const uint32_t nCap = static_cast<uint32_t>(rules.GetExperienceCap(start));
    const uint8_t nClass = start.GetClass();
    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    start.GetClassPair(nFirst, nSecond);
    uint32_t* pPool = stats.GetExperiencePtr(nClass);
    if (nFirst != nSecond) {
        const uint32_t nFirstExperience = stats.GetClassExperience(nClass, nFirst, nFirst, nSecond);
        const uint32_t nSecondExperience = stats.GetClassExperience(nClass, nSecond, nFirst, nSecond);
        if (nFirstExperience + nSecondExperience > nCap)
            *pPool = nCap - nSecondExperience;
    } else if (*pPool > nCap) {
        *pPool = nCap;
    }

    CComputedStats raised;
    raised = stats;
    rules.SetLevelsFromExperience(start, raised);
    const BOOL bReady = raised.m_level1 != stats.m_level1 || raised.m_level2 != stats.m_level2 ||
                        raised.m_level3 != stats.m_level3;
    if (bReady && !creature.m_levelUpReady)
        creature.ShowEventFeedback(kLevelUpFeedback, 0, 0, 0, 0xFFFFFFFF);
    creature.m_levelUpReady = bReady;
}

// The extra attacks of the fighter level and the proficiency. Numbers of
// attacks from 6 up stand for half attacks (6 is one half, 7 one and a
// half...), so a negative table value of -w moves w half steps between the
// two ranges.
void AddExtraAttacks(CGameSprite& creature, CRuleTables& rules, int32_t nProficiency)
{
    CComputedStats& stats = creature.m_derivedStats;
    const CAIObjectType& type = creature.m_typeAI;
    const uint8_t nClass = type.GetClass();
    int32_t nFighterLevel = 0;
    if (stats.m_perClassProgress == 1)
        nFighterLevel = stats.GetFighterLevel(kFighter);
    else if (type.IsOfClass(kRanger, TRUE) || type.IsOfClass(kPaladin, TRUE) ||
             type.IsOfClass(kFighter, TRUE))
        nFighterLevel = stats.GetFighterLevel(nClass);
    const int32_t nColumn = nFighterLevel > 20 ? 19 : nFighterLevel - 1;
    const int32_t nValue = rules.WSPATCK.GetAtInt(nColumn, std::min(nProficiency, 5));
    if (nValue > 0) {
        AddByte(stats.m_numberOfAttacks, nValue);
    } else if (nValue < 0) {
        const int32_t nHalves = -nValue;
        AddByte(stats.m_numberOfAttacks, stats.m_numberOfAttacks > 5 ? nHalves - 6 : nHalves + 5);
    }
}

} // namespace

BOOL CGameSprite::RecalculateLevelStats()
{
    CVtxGame* pGame = Game();
    UpdateClassInnateAbilities();
    CComputedStats& stats = m_derivedStats;
    if (pGame != nullptr) {
        CRuleTables& rules = pGame->m_ruleTables;
        stats.m_armorClass = static_cast<int16_t>(stats.m_armorClass + rules.DEXMOD.GetAtInt(2, stats.m_dexterity));
        if (stats.m_armorClass < -10)
            stats.m_armorClass = -10;
        else if (stats.m_armorClass > 10)
            stats.m_armorClass = 10;

        rules.ApplyThiefSkillModifiers(m_typeAI, stats, stats.m_pickPockets, stats.m_lockPicking, stats.m_findTraps,
                                       stats.m_stealth);

        const int32_t nLore = stats.m_lore + rules.GetLoreBonus(stats.m_wisdom, stats.m_intelligence);
        stats.m_lore = static_cast<int8_t>(nLore >= 100 ? 100 : nLore < 0 ? 0 : nLore);

        if (m_startTypeAI.IsOfClass(kCleric, TRUE) || m_startTypeAI.IsOfClass(kDruid, TRUE) ||
            m_startTypeAI.IsOfClass(kRanger, TRUE) || m_startTypeAI.IsOfClass(kPaladin, TRUE)) {
            for (int32_t nLevel = 1; nLevel <= NUM_PRIEST_LEVELS; ++nLevel) {
                CMemorizationInfo& info = stats.m_priestLevelInfo[nLevel - 1];
                if (m_memorizationPriest[nLevel - 1] == nullptr || info.m_memorizable == 0)
                    continue;
                int32_t nWisdomBonus = 0;
                rules.GetMaxPriestSpells(m_startTypeAI, stats, nLevel, nWisdomBonus);
                info.m_memorizable = static_cast<uint16_t>(info.m_memorizable + nWisdomBonus);
            }
        }
    }

    // Both maximum hit points take the change of the constitution bonus, and
    // the bonus is stored.
    ApplyConHitPointBonus();
    const uint8_t nAverageLevel = stats.GetAverageLevel(m_typeAI.GetClass());
    if (static_cast<int16_t>(stats.m_maxHitPoints) <= nAverageLevel)
        stats.m_maxHitPoints = nAverageLevel;

    BYTE* pHitPoints = m_baseStats + (OFS_HIT_POINTS - BASE_STATS_OFFSET);
    int16_t nHitPoints = platform::ReadLE16s(pHitPoints);
    if (m_hitPointMark < nHitPoints)
        m_hitPointMark = nHitPoints;
    if (nHitPoints < kHitPointWrapBelow && (stats.m_stateFlags & CComputedStats::STATE_DEAD) == 0) {
        nHitPoints = static_cast<int16_t>(nHitPoints + kHitPointWrap);
        if (nHitPoints > static_cast<int16_t>(stats.m_maxHitPoints))
            nHitPoints = static_cast<int16_t>(stats.m_maxHitPoints);
        platform::WriteLE16(pHitPoints, static_cast<uint16_t>(nHitPoints));
        if (m_hitPointMark < nHitPoints)
            m_hitPointMark = nHitPoints;
    }

    if (IsPartyMember(pGame, m_id))
        CheckExperienceAndLevels(*this, pGame->m_ruleTables);

    if (stats.m_strength != 18)
        stats.m_strengthExtra = 0;
    return RecalculateWeaponStats();
}

BOOL CGameSprite::RecalculateWeaponStats()
{
    CItem* pWeapon = SelectedWeapon();
    const BYTE* pAbility = pWeapon != nullptr ? pWeapon->GetAbility(m_equipment.m_selectedAbility) : nullptr;
    CVtxGame* pGame = Game();
    if (pAbility == nullptr || pGame == nullptr)
        return FALSE;
    CRuleTables& rules = pGame->m_ruleTables;
    CComputedStats& stats = m_derivedStats;

    const uint16_t nThac0Bonus = platform::ReadLE16(pAbility + kAbilityThac0Bonus);
    if (nThac0Bonus != kNoThac0Bonus)
        AddByte(stats.m_thac0, -static_cast<int32_t>(nThac0Bonus & 0xFF));
    CItem* pLauncher = GetLauncherItem(pAbility);
    const BYTE* pLauncherAbility = pLauncher != nullptr ? pLauncher->GetAbility(0) : nullptr;
    if (pLauncherAbility != nullptr)
        AddByte(stats.m_thac0, -static_cast<int32_t>(platform::ReadLE16(pLauncherAbility + kAbilityThac0Bonus) & 0xFF));

    int32_t nProficiency = GetWeaponProficiency(pWeapon);
    if (pLauncher != nullptr)
        nProficiency = std::max(nProficiency, GetWeaponProficiency(pLauncher));

    if (nProficiency < 0) {
        AddByte(stats.m_thac0, nProficiency);
    } else if (nProficiency == 0 && (IsPartyMember(pGame, m_id) || IsCreationScreenCurrent())) {
        AddByte(stats.m_thac0, NonProficiencyPenalty(m_typeAI));
    } else {
        AddByte(stats.m_thac0, -rules.WSPECIAL.GetAtInt(0, nProficiency));
        AddByte(stats.m_damageBonus, rules.WSPECIAL.GetAtInt(1, nProficiency));
        AddExtraAttacks(*this, rules, nProficiency);
    }

    const uint8_t nType = pAbility[kAbilityType];
    if (nType == kAbilityRanged || nType == kAbilityLauncher) {
        AddByte(stats.m_thac0, -rules.DEXMOD.GetAtInt(1, stats.m_dexterity));
        AddByte(stats.m_thac0, -static_cast<int32_t>(stats.m_missileThac0Bonus));
    } else if (AddsStrength(pAbility) || AddsStrength(pLauncherAbility)) {
        AddByte(stats.m_thac0, -rules.STRMOD.GetAtInt(0, stats.m_strength));
        AddByte(stats.m_thac0, -rules.STRMODEX.GetAtInt(0, stats.m_strengthExtra));
    }

    const uint16_t nLauncherType = pLauncher != nullptr ? pLauncher->GetItemType() : 0;
    const uint16_t nWeaponType = pWeapon->GetItemType();
    const uint8_t nRace = m_typeAI.m_race;
    const BOOL bElf = nRace == kRaceElf && (pLauncher != nullptr ? nLauncherType == kItemBow
                                                                  : nWeaponType == kItemLongSword ||
                                                                        nWeaponType == kItemShortSword);
    const BOOL bHalfling =
        nRace == kRaceHalfling && (pLauncher != nullptr ? nLauncherType == kItemSling : nWeaponType == kItemSmallSword);
    if (bElf || bHalfling)
        AddByte(stats.m_thac0, -1);
    return TRUE;
}

// The character screens assign proficiency levels as pending ones; this
// makes them the creature's own.
void CGameSprite::RecomputeProficiencies()
{
    CommitAllProficiencies();
}
