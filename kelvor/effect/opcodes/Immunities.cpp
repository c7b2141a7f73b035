// Opcodes that fill the immunity and protection lists of the computed
// statistics (projectile types, creature selectors, effects, spell levels,
// weapons), the plain setters of translucency, magic resistance, to-hit
// bonus and poison resistance, and the dispel that strips a creature of its
// effects.
#include "effect/EffectOpcodes.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "projectile/NewSpellEffects.h"
#include "script/CAIObjectType.h"

#include <cstdint>
#include <new>

namespace immunityopcodes {

// The steps a dispel stops: colour pulses, auras, beams, the unused kind and
// the source-turning step.
constexpr int16_t kDispelledStepKinds[] = {
    CEffectStep::KIND_COLOR_PULSE, CEffectStep::KIND_AURA, CEffectStep::KIND_EVIL_BEAM,
    CEffectStep::KIND_UNUSED, CEffectStep::KIND_TURN_ON_SOURCE,
};
// Attached visual groups a dispel leaves running.
constexpr uint8_t kKeptVisualGroupA = 8;
constexpr uint8_t kKeptVisualGroupB = 10;

// The selector bytes of the creature-protection opcode, by param2.
constexpr int32_t kSelectorAllegiance = 2;
constexpr int32_t kSelectorGeneral = 3;
constexpr int32_t kSelectorRace = 4;
constexpr int32_t kSelectorClass = 5;
constexpr int32_t kSelectorSpecific = 6;
constexpr int32_t kSelectorGender = 7;
constexpr int32_t kSelectorAlignment = 8;

// The weapon-immunity entries by param2. Every entry covers weapons of any
// item type; m_level is the highest enchantment covered (param2 0 takes it
// from param1).
constexpr uint32_t kAnyEnchantment = 0xFFFFFFFF;
struct WeaponRow {
    uint32_t flags;
    uint32_t mask;
    uint32_t level;
};
constexpr WeaponRow kWeaponRows[CGameEffectImmunityToWeapon::ROW_COUNT] = {
    {0, 0, 0},                         // 0: enchantment at most param1
    {0x40, 0x40, kAnyEnchantment},     // 1: with flag 0x40
    {0, 0x40, kAnyEnchantment},        // 2: without flag 0x40
    {0x100, 0x100, kAnyEnchantment},   // 3: with flag 0x100
    {0, 0x100, kAnyEnchantment},       // 4: without flag 0x100
    {0, 0x100, 0},                     // 5: without flag 0x100, not enchanted
    {0x2, 0x2, kAnyEnchantment},       // 6: with flag 0x2
    {0, 0x2, kAnyEnchantment},         // 7: without flag 0x2
    {0x10, 0x10, kAnyEnchantment},     // 8: with flag 0x10
    {0, 0x10, kAnyEnchantment},        // 9: without flag 0x10
    {0x200, 0x200, kAnyEnchantment},   // 10: with flag 0x200
    {0, 0x200, kAnyEnchantment},       // 11: without flag 0x200
};

// The entry an effect-immunity opcode keeps: an effect of the opcode built
// from an otherwise empty record. Null when the factory builds nothing for
// the opcode; an opcode beyond the record's 16 bits has no class either
// (cutting it would make the creature immune to some unrelated opcode).
CGameEffect* MakeImmunityEntry(int32_t opcode, int32_t param2)
{
    if (opcode < 0 || opcode > 0xFFFF)
        return nullptr;
    CGameEffectRecord record;
    record.opcode = static_cast<uint16_t>(opcode);
    record.param2 = param2;
    return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
}

} // namespace immunityopcodes

// ---------------------------------------------------------------------------
// Dispel

CGameEffect* CGameEffectDispelEffects::Copy()
{
    return CopyAs<CGameEffectDispelEffects>();
}

// Inside a list's pass the element at that list's current position is the
// running effect (the dispel itself, in the list that holds it); it stays
// for the pass to remove.
int32_t CGameEffectDispelEffects::ApplyEffect(CGameSprite* target)
{
    target->m_effects.RemoveAll(target->m_effects.currentPosition, 0);
    target->m_equippedEffects.RemoveAll(target->m_equippedEffects.currentPosition, 1);

    for (int16_t kind : immunityopcodes::kDispelledStepKinds)
        target->m_effectTimers.StopAllOfKind(kind);

    for (int32_t i = 0; i < target->m_attachedEffectCount; ++i) {
        CSpellVisualCell* pVisual = target->m_attachedEffects[i];
        if (pVisual == nullptr)
            continue;
        const uint8_t nGroup = GetAttachedKind(pVisual);
        if (nGroup != immunityopcodes::kKeptVisualGroupA && nGroup != immunityopcodes::kKeptVisualGroupB)
            EndAttachedVisual(pVisual);
    }

    // The next state pass clears the colour effects and puts the base
    // colours back.
    target->m_colorEffectsChanged = TRUE;
    target->m_colorRangesChanged = TRUE;
    done = 1;
    return 1;
}

// ---------------------------------------------------------------------------
// Immunity and protection lists

CGameEffect* CGameEffectImmunityToProjectile::Copy()
{
    return CopyAs<CGameEffectImmunityToProjectile>();
}

// The list holds the 32-bit type number itself in each pointer-sized slot.
int32_t CGameEffectImmunityToProjectile::ApplyEffect(CGameSprite* target)
{
    const uintptr_t nType = static_cast<uint32_t>(param2);
    target->GetDerivedStats().m_projectileImmunities.AddTail(reinterpret_cast<void*>(nType));
    return 1;
}

CGameEffect* CGameEffectProtectionFromCreature::Copy()
{
    return CopyAs<CGameEffectProtectionFromCreature>();
}

int32_t CGameEffectProtectionFromCreature::ApplyEffect(CGameSprite* target)
{
    auto* pSelector = new CAIObjectType;
    const uint8_t nValue = static_cast<uint8_t>(param1);
    switch (param2) {
    case immunityopcodes::kSelectorAllegiance: pSelector->m_allegiance = nValue; break;
    case immunityopcodes::kSelectorGeneral: pSelector->m_general = nValue; break;
    case immunityopcodes::kSelectorRace: pSelector->m_race = nValue; break;
    case immunityopcodes::kSelectorClass: pSelector->m_class = nValue; break;
    case immunityopcodes::kSelectorSpecific: pSelector->m_specific = nValue; break;
    case immunityopcodes::kSelectorGender: pSelector->m_gender = nValue; break;
    case immunityopcodes::kSelectorAlignment: pSelector->m_alignment = nValue; break;
    default: break;
    }
    target->GetDerivedStats().m_protectionSelectors.AddTail(pSelector);
    return 1;
}

CGameEffect* CGameEffectImmunityToEffect::Copy()
{
    return CopyAs<CGameEffectImmunityToEffect>();
}

int32_t CGameEffectImmunityToEffect::ApplyEffect(CGameSprite* target)
{
    CGameEffect* pEntry = immunityopcodes::MakeImmunityEntry(param2, 0);
    if (pEntry != nullptr) {
        pEntry->matchOpcode = 1;
        target->GetDerivedStats().m_effectImmunities.AddTail(pEntry);
    }
    return 1;
}

CGameEffect* CGameEffectImmunityToPortraitIcon::Copy()
{
    return CopyAs<CGameEffectImmunityToPortraitIcon>();
}

int32_t CGameEffectImmunityToPortraitIcon::ApplyEffect(CGameSprite* target)
{
    CGameEffect* pEntry = immunityopcodes::MakeImmunityEntry(CGameEffect::OPCODE_PORTRAITICON, param2);
    if (pEntry != nullptr) {
        pEntry->matchOpcodeParam2 = 1;
        target->GetDerivedStats().m_effectImmunities.AddTail(pEntry);
    }
    return 1;
}

CGameEffect* CGameEffectImmunityToSpellLevel::Copy()
{
    return CopyAs<CGameEffectImmunityToSpellLevel>();
}

int32_t CGameEffectImmunityToSpellLevel::ApplyEffect(CGameSprite* target)
{
    if (param1 >= 0 && param1 < CComputedStats::SPELL_LEVELS)
        target->GetDerivedStats().m_spellLevelImmunities[param1] = 1;
    return 1;
}

CGameEffect* CGameEffectImmunityToWeapon::Copy()
{
    return CopyAs<CGameEffectImmunityToWeapon>();
}

int32_t CGameEffectImmunityToWeapon::ApplyEffect(CGameSprite* target)
{
    if (param2 < 0 || param2 >= ROW_COUNT)
        return 1;
    const immunityopcodes::WeaponRow& row = immunityopcodes::kWeaponRows[param2];
    auto* pEntry = new CWeaponImmunityEntry;
    pEntry->m_key = 0;
    pEntry->m_flags = row.flags;
    pEntry->m_mask = row.mask;
    pEntry->m_level = param2 == 0 ? static_cast<uint32_t>(param1) : row.level;
    target->GetDerivedStats().m_weaponImmunities.AddTail(pEntry);
    return 1;
}

// ---------------------------------------------------------------------------
// Plain setters

CGameEffect* CGameEffectTranslucent::Copy()
{
    return CopyAs<CGameEffectTranslucent>();
}

int32_t CGameEffectTranslucent::ApplyEffect(CGameSprite* target)
{
    target->GetDerivedStats().m_translucency = static_cast<uint8_t>(param1);
    return 1;
}

CGameEffect* CGameEffectMagicResistanceBonus::Copy()
{
    return CopyAs<CGameEffectMagicResistanceBonus>();
}

int32_t CGameEffectMagicResistanceBonus::ApplyEffect(CGameSprite* target)
{
    int8_t& resistance = target->GetDerivedStats().m_resistMagic;
    const uint8_t nValue = static_cast<uint8_t>(param1);
    if (param2 == 0)
        resistance = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint8_t>(resistance) + nValue));
    else if (param2 == 1)
        resistance = static_cast<int8_t>(nValue);
    return 1;
}

CGameEffect* CGameEffectSetHitBonus::Copy()
{
    return CopyAs<CGameEffectSetHitBonus>();
}

int32_t CGameEffectSetHitBonus::ApplyEffect(CGameSprite* target)
{
    target->GetDerivedStats().m_missileThac0Bonus = static_cast<uint8_t>(param1);
    return 1;
}

CGameEffect* CGameEffectPoisonResistance::Copy()
{
    return CopyAs<CGameEffectPoisonResistance>();
}

int32_t CGameEffectPoisonResistance::ApplyEffect(CGameSprite* target)
{
    target->GetDerivedStats().m_resistDamageBit21 = static_cast<int8_t>(static_cast<uint8_t>(param1));
    return 1;
}
