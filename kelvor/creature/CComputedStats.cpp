// The computed statistics record: construction, its owning lists, and the
// class-level and experience helpers every rule lookup reads, and a least
// reload from the base record. The full reload from
// the creature file, the arithmetic of the bonus pass and marshalling come
// with the creature's statistics code.
#include "creature/CComputedStats.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "script/CAIObjectType.h"
#include "util/ByteOrder.h"

// ---------------------------------------------------------------------------
// Owning lists

CStatEntryList::~CStatEntryList()
{
    Clear();
}

void CStatEntryList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

CObjectSelectorList::~CObjectSelectorList()
{
    Clear();
}

void CObjectSelectorList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

// The given selector (an object's own) fits one of the listed ones.
BOOL CObjectSelectorList::MatchesAny(const CAIObjectType& selector) const
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (selector.MatchSelector(*GetNext(pos), FALSE, FALSE))
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Construction

// The scalars start at 0 through their initialisers and the lists empty;
// filling the spell-level tables is the creature statistics' reload.
CComputedStats::CComputedStats() = default;

// Each list frees its own elements.
CComputedStats::~CComputedStats() = default;

// ---------------------------------------------------------------------------
// Reload

namespace {

// Creature-file offsets of the base record's fields the record takes over
// (the base record starts at file offset 8).
constexpr uint32_t kBaseRecordStart = 0x008;

uint8_t BaseByte(const uint8_t* pBase, uint32_t nFileOffset)
{
    return pBase[nFileOffset - kBaseRecordStart];
}

uint16_t BaseWord(const uint8_t* pBase, uint32_t nFileOffset)
{
    return platform::ReadLE16(pBase + (nFileOffset - kBaseRecordStart));
}

uint32_t BaseLong(const uint8_t* pBase, uint32_t nFileOffset)
{
    return platform::ReadLE32(pBase + (nFileOffset - kBaseRecordStart));
}

} // namespace

// Least body until the creature's statistics code comes: every modifier
// back to 0 (the scalar image of zeros), then the values the base record
// names; the per-class progress flag is the creature's and stays.
void CComputedStats::Reload(const uint8_t* pBaseStats, CMemorizationInfo* const* ppMageInfo,
                            CMemorizationInfo* const* ppPriestInfo)
{
    const uint8_t zeros[SCALAR_IMAGE_SIZE] = {};
    UnmarshalScalars(zeros);
    m_protectionSelectors.Clear();
    m_weaponImmunities.Clear();
    m_spellDurationModMage = 100;
    m_spellDurationModPriest = 100;
    for (int32_t i = 0; i < MAGE_LEVELS; ++i)
        m_mageLevelInfo[i] = ppMageInfo != nullptr && ppMageInfo[i] != nullptr ? *ppMageInfo[i] : CMemorizationInfo{};
    for (int32_t i = 0; i < PRIEST_LEVELS; ++i)
        m_priestLevelInfo[i] =
            ppPriestInfo != nullptr && ppPriestInfo[i] != nullptr ? *ppPriestInfo[i] : CMemorizationInfo{};
    if (pBaseStats == nullptr)
        return;
    const uint8_t* b = pBaseStats;
    m_xpValue = BaseLong(b, 0x014);
    m_experience = BaseLong(b, 0x018);
    m_gold = BaseLong(b, 0x01C);
    m_stateFlags = BaseLong(b, 0x020);
    m_maxHitPoints = BaseWord(b, 0x026);
    m_reputation = BaseWord(b, 0x044);
    m_armorClass = static_cast<int16_t>(BaseWord(b, 0x048));
    m_acCrushingMod = static_cast<int16_t>(BaseWord(b, 0x04A));
    m_acMissileMod = static_cast<int16_t>(BaseWord(b, 0x04C));
    m_acPiercingMod = static_cast<int16_t>(BaseWord(b, 0x04E));
    m_acSlashingMod = static_cast<int16_t>(BaseWord(b, 0x050));
    m_thac0 = static_cast<int8_t>(BaseByte(b, 0x052));
    m_numberOfAttacks = BaseByte(b, 0x053);
    int8_t* const saves[] = {&m_saveVsDeath, &m_saveVsWands, &m_saveVsPoly, &m_saveVsBreath, &m_saveVsSpell};
    for (uint32_t i = 0; i < 5; ++i)
        *saves[i] = static_cast<int8_t>(BaseByte(b, 0x054 + i));
    int8_t* const resists[] = {&m_resistFire, &m_resistCold, &m_resistElectricity, &m_resistAcid,
                               &m_resistMagic, &m_resistMagicFire, &m_resistMagicCold, &m_resistSlashing,
                               &m_resistCrushing, &m_resistPiercing, &m_resistMissile};
    for (uint32_t i = 0; i < 11; ++i)
        *resists[i] = static_cast<int8_t>(BaseByte(b, 0x059 + i));
    int8_t* const skills[] = {&m_lore, &m_lockPicking, &m_stealth, &m_findTraps, &m_pickPockets,
                              &m_fatigue, &m_intoxication, &m_luck};
    for (uint32_t i = 0; i < 8; ++i)
        *skills[i] = static_cast<int8_t>(BaseByte(b, 0x066 + i));
    m_level1 = BaseByte(b, 0x234);
    m_level2 = BaseByte(b, 0x235);
    m_level3 = BaseByte(b, 0x236);
    m_sex = BaseByte(b, 0x237);
    int8_t* const abilities[] = {&m_strength, &m_strengthExtra, &m_intelligence, &m_wisdom,
                                 &m_dexterity, &m_constitution, &m_charisma};
    for (uint32_t i = 0; i < 7; ++i)
        *abilities[i] = static_cast<int8_t>(BaseByte(b, 0x238 + i));
    m_moraleBreak = BaseByte(b, 0x240);
    m_experienceMage = BaseLong(b, 0x29C);
    m_experienceThief = BaseLong(b, 0x2A0);
}

// ---------------------------------------------------------------------------
// Class levels and experience

namespace {

// Which level byte holds a component of a class combination without
// per-class progress: 1, 2 or 3.
int LevelByteOf(uint8_t nClassId, uint8_t nComponentId)
{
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
    case CComputedStats::CLASS_MAGE_THIEF:
    case CComputedStats::CLASS_CLERIC_THIEF:
        return nComponentId == CComputedStats::CLASS_THIEF ? 2 : 1;
    case CComputedStats::CLASS_CLERIC_MAGE:
        return nComponentId == CComputedStats::CLASS_MAGE ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_DRUID:
        return (nComponentId == CComputedStats::CLASS_CLERIC || nComponentId == CComputedStats::CLASS_DRUID) ? 2 : 1;
    case CComputedStats::CLASS_FIGHTER_MAGE_CLERIC:
        if (nComponentId == CComputedStats::CLASS_MAGE)
            return 2;
        return nComponentId == CComputedStats::CLASS_CLERIC ? 3 : 1;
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
    return (nClassId >= CComputedStats::CLASS_FIGHTER_MAGE && nClassId <= CComputedStats::CLASS_FIGHTER_THIEF) ||
           (nClassId >= CComputedStats::CLASS_MAGE_THIEF && nClassId <= CComputedStats::CLASS_FIGHTER_DRUID) ||
           nClassId == CComputedStats::CLASS_CLERIC_RANGER;
}

} // namespace

uint8_t CComputedStats::GetClassLevel(uint8_t nClassId, uint8_t nComponentId) const
{
    const int nByte = m_perClassProgress != 0 ? PerClassLevelByteOf(nComponentId) : LevelByteOf(nClassId, nComponentId);
    return nByte == 1 ? m_level1 : (nByte == 2 ? m_level2 : m_level3);
}

void CComputedStats::SetClassLevel(uint8_t nClassId, uint8_t nComponentId, uint8_t nValue)
{
    const int nByte = m_perClassProgress != 0 ? PerClassLevelByteOf(nComponentId) : LevelByteOf(nClassId, nComponentId);
    (nByte == 1 ? m_level1 : (nByte == 2 ? m_level2 : m_level3)) = nValue;
}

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
    const uint32_t nPool = *GetExperiencePtr(m_perClassProgress != 0 ? nComponentId : nClassId);
    if (IsTripleClass(nClassId))
        return nPool / 3;
    if (!IsDoubleClass(nClassId))
        return nPool;
    if (nClassId == nClassA)
        return nPool >> 1;
    if (nComponentId == nClassA)
        return nPool;
    // The left class of a dual-classed creature never rises: it counts
    // exactly what its present level needs.
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return 0;
    return g_pKelvorDravek->m_pVtxGame->m_ruleTables.GetExperienceForLevel(nClassB, GetClassLevel(nClassId, nClassB));
}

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
    case CLASS_CLERIC_RANGER:
        return GetClassLevel(nClassId, CLASS_RANGER);
    default:
        return 0;
    }
}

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
    if (nClassId == 0)
        return 0;
    if (IsTripleClass(nClassId))
        return static_cast<uint8_t>((m_level1 + m_level2 + m_level3) / 3 + 1);
    if (IsDoubleClass(nClassId))
        return static_cast<uint8_t>((m_level1 + m_level2) / 2 + 1);
    return m_level1;
}

// Least bodies until the caster-level rules are built: the cleric and the
// mage component's levels.
uint8_t CComputedStats::GetPriestCasterLevel(uint8_t nClassId) const
{
    return GetClassLevel(nClassId, CLASS_CLERIC);
}

uint8_t CComputedStats::GetWizardCasterLevel(uint8_t nClassId) const
{
    return GetClassLevel(nClassId, CLASS_MAGE);
}

// A statistic by its script id: signed fields sign-extended, unsigned ones
// zero-extended; ids 71 to 75 and ids outside 1..79 read 0.
int32_t CComputedStats::GetStat(int16_t nId) const
{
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
    case 68: return m_level2;
    case 69: return m_level3;
    case 70: return static_cast<int32_t>(m_stateFlag70);
    case 76: return static_cast<int32_t>(m_animationFormBonus);
    case 77: return static_cast<int32_t>(m_perClassProgress);
    case 78: return static_cast<int32_t>(m_experienceMage);
    case 79: return static_cast<int32_t>(m_experienceThief);
    default: return 0;
    }
}
