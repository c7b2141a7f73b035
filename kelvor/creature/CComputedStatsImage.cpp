// The 150-byte image of the computed statistics' scalar fields, which the
// message layer's character exchange carries: each field at its offset,
// little-endian, one padding byte (0) at 133.
#include "creature/CComputedStats.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace {

// Visits every scalar field with its image offset; the visitor reads or
// writes it.
template <class TStats, class TVisitor>
void VisitScalars(TStats& s, TVisitor&& v)
{
    // This one table serves both directions, so moving an entry changes writing and reading
    // together. The visitor takes each field's width from its type: the four bytes at 0 put the
    // next field at 4.
    v(0, s.m_stateFlags);
    v(4, s.m_maxHitPoints);
    v(6, s.m_armorClass);
    v(8, s.m_acCrushingMod);
    v(10, s.m_acMissileMod);
    v(12, s.m_acPiercingMod);
    v(14, s.m_acSlashingMod);
    v(16, s.m_thac0);
    v(17, s.m_numberOfAttacks);
    v(18, s.m_saveVsDeath);
    v(19, s.m_saveVsWands);
    v(20, s.m_saveVsPoly);
    v(21, s.m_saveVsBreath);
    v(22, s.m_saveVsSpell);
    v(23, s.m_resistFire);
    v(24, s.m_resistCold);
    v(25, s.m_resistElectricity);
    v(26, s.m_resistAcid);
    v(27, s.m_resistMagic);
    v(28, s.m_resistMagicFire);
    v(29, s.m_resistMagicCold);
    v(30, s.m_resistSlashing);
    v(31, s.m_resistCrushing);
    v(32, s.m_resistPiercing);
    v(33, s.m_resistMissile);
    v(34, s.m_lore);
    v(35, s.m_lockPicking);
    v(36, s.m_stealth);
    v(37, s.m_findTraps);
    v(38, s.m_pickPockets);
    v(39, s.m_fatigue);
    v(40, s.m_intoxication);
    v(41, s.m_luck);
    v(42, s.m_tracking);
    v(43, s.m_level1);
    v(44, s.m_level2);
    v(45, s.m_level3);
    v(46, s.m_sex);
    v(47, s.m_strength);
    v(48, s.m_strengthExtra);
    v(49, s.m_intelligence);
    v(50, s.m_wisdom);
    v(51, s.m_dexterity);
    v(52, s.m_constitution);
    v(53, s.m_charisma);
    v(54, s.m_xpValue);
    v(58, s.m_experience);
    v(62, s.m_gold);
    v(66, s.m_moraleBreak);
    v(70, s.m_moraleRecoveryTime);
    v(74, s.m_reputation);
    v(76, s.m_hatedRace);
    v(77, s.m_damageBonus);
    v(78, s.m_spellFailureMage);
    v(79, s.m_spellFailurePriest);
    v(80, s.m_spellDurationModMage);
    v(81, s.m_spellDurationModPriest);
    v(82, s.m_turnUndeadLevel);
    v(84, s.m_backstabMultiplier);
    v(86, s.m_layOnHandsAmount);
    v(88, s.m_held);
    v(92, s.m_polymorphed);
    v(96, s.m_spareFlag);
    v(100, s.m_overlaySanctry);
    v(104, s.m_sanctuary);
    v(108, s.m_overlayWebEnt);
    v(112, s.m_overlayMinorGlobe);
    v(116, s.m_overlayShield);
    v(120, s.m_overlayGrease);
    v(124, s.m_stateFlag70);
    v(128, s.m_translucency);
    v(129, s.m_encumbrance);
    v(130, s.m_missileThac0Bonus);
    v(131, s.m_resistMagicDamage);
    v(132, s.m_resistDamageBit21);
    // The one-byte field at 132 ends before 133, which no entry covers, so this four-byte field
    // starts on an even offset.
    v(134, s.m_animationFormBonus);
    v(138, s.m_perClassProgress);
    v(142, s.m_experienceMage);
    // The last four bytes, 146 to 149, fill the image exactly; a further field would need a larger
    // SCALAR_IMAGE_SIZE.
    v(146, s.m_experienceThief);
}

// Stores the low byte first by shifting, so the result depends on neither the host's byte order
// nor the alignment of nOffset.
template <class T>
void Put(uint8_t* pImage, int nOffset, T value)
{
    using U = std::make_unsigned_t<T>;
    // Going through the unsigned type keeps the bit pattern of negatives: an int16_t of -2 becomes
    // 0xFFFE and is stored as FE, FF.
    const U u = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        pImage[nOffset + i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
T Get(const uint8_t* pImage, int nOffset)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    // Each byte is widened to U before the shift; otherwise the top byte of a 32-bit field would
    // be shifted as a signed int.
    for (size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<U>(u | (static_cast<U>(pImage[nOffset + i]) << (8 * i)));
    return static_cast<T>(u);
}

} // namespace

// The caller receives an array to free with delete[]; whatever pBuffer held before is overwritten,
// not freed. When allocation fails, pBuffer is null and nSize 0.
void CComputedStats::MarshalScalars(uint8_t*& pBuffer, int32_t& nSize) const
{
    pBuffer = new (std::nothrow) uint8_t[SCALAR_IMAGE_SIZE];
    nSize = pBuffer != nullptr ? SCALAR_IMAGE_SIZE : 0;
    if (pBuffer == nullptr)
        return;
    // Gives the padding byte its fixed 0, since no visit writes it.
    std::memset(pBuffer, 0, SCALAR_IMAGE_SIZE);
    uint8_t* pImage = pBuffer;
    VisitScalars(*this, [pImage](int nOffset, auto value) { Put(pImage, nOffset, value); });
}

// pImage must give 150 readable bytes, as the visit reads up to offset 149.
void CComputedStats::UnmarshalScalars(const uint8_t* pImage)
{
    // The per-class progress and the two further pools stay as they are.
    const uint32_t nPerClass = m_perClassProgress;
    const uint32_t nMage = m_experienceMage;
    const uint32_t nThief = m_experienceThief;
    VisitScalars(*this, [pImage](int nOffset, auto& field) {
        // The reference is stripped because Get needs the plain field type for its width and sign.
        field = Get<std::remove_reference_t<decltype(field)>>(pImage, nOffset);
    });
    // The visit has just overwritten these three from offsets 138 to 149, so the values saved
    // before it are put back.
    m_perClassProgress = nPerClass;
    m_experienceMage = nMage;
    m_experienceThief = nThief;
}
