// The effect factory: the record's opcode picks the class of the effect. The
// opcode name table lives here too.
#include "effect/CGameEffect.h"

#include "effect/EffectOpcodes.h"

#include <new>

namespace effectfactory {

using Maker = CGameEffect* (*)(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                               const POINT& targetPoint);

// A failed allocation gives no effect.
template <class T>
CGameEffect* Make(const CGameEffectRecord& record, const POINT& source, int32_t sourceId, const POINT& targetPoint)
{
    // The nothrow form returns null without running the constructor when memory runs out, so a
    // caller sees the same null as for an opcode without a class; an exception thrown by the
    // constructor itself still passes through. T needs the four-argument record constructor, which
    // a class such as CGameEffectDeath gets by inheriting the base constructors. T also has to
    // override Copy and ApplyEffect: the base versions compile and can be built here, but end in
    // an assertion failure when called.
    return new (std::nothrow) T(record, source, sourceId, targetPoint);
}

// The class of each opcode, one row per opcode in opcode order (188..191
// share one class); null for an opcode that has no class.
Maker ClassOf(uint16_t opcode)
{
    // Only a function pointer is picked here and no object is built, which lets HasOwnClass ask
    // the question at no cost. Opcode 13 gives the maker of CGameEffectDeath, while 61 and 65535
    // both reach the default and give null. Because the labels are compile-time constants, two
    // classes with the same OPCODE stop the build; that also catches a class derived from another
    // opcode class that forgets to declare its own number and inherits its parent's.
    switch (opcode) {
    // Opcode 0 is a real effect and not a marker for "none". A default-constructed
    // CGameEffectRecord has opcode 0, so a record that was never filled in builds an armour class
    // effect here instead of giving null. Code that wants "no effect" has to skip the call or use
    // an opcode without a row.
    case CGameEffectAC::OPCODE: return &Make<CGameEffectAC>;
    case CGameEffectAttackNo::OPCODE: return &Make<CGameEffectAttackNo>;
    case CGameEffectAwaken::OPCODE: return &Make<CGameEffectAwaken>;
    case CGameEffectBerserk::OPCODE: return &Make<CGameEffectBerserk>;
    case CGameEffectCalm::OPCODE: return &Make<CGameEffectCalm>;
    case CGameEffectCharm::OPCODE: return &Make<CGameEffectCharm>;
    // The first of the dice classes, where diceCount and diceSides describe a roll; in the other
    // classes the same two fields hold the maximum and minimum target level. The dice opcodes are
    // scattered (6, 12, 17, 18, 22, then 186 to 202), so the position of a row says nothing about
    // how its record is read. HasProperty is what tells the two readings apart.
    case CGameEffectChr::OPCODE: return &Make<CGameEffectChr>;
    case CGameEffectColorChange::OPCODE: return &Make<CGameEffectColorChange>;
    case CGameEffectColorGlowSolid::OPCODE: return &Make<CGameEffectColorGlowSolid>;
    case CGameEffectColorGlowPulse::OPCODE: return &Make<CGameEffectColorGlowPulse>;
    case CGameEffectCon::OPCODE: return &Make<CGameEffectCon>;
    case CGameEffectCurePoison::OPCODE: return &Make<CGameEffectCurePoison>;
    // The row is like its neighbours, but the base class treats opcode 12 specially: a copy made
    // through CopyAs takes over sourceResource, which copies of other opcodes lose. The factory
    // does not fill sourceResource for any class, so whoever needs it on a damage effect sets it
    // after creation and before copying.
    case CGameEffectDamage::OPCODE: return &Make<CGameEffectDamage>;
    // The number 13 is written twice, as CGameEffectDeath::OPCODE and as OPCODE_DEATH in the base
    // enum. The switch uses the constant of the class, so changing only the enum leaves the
    // factory as it was, and the two have to be changed together. Choosing the right class matters
    // for the whole list pass: this body answers 0 when it newly marks a creature dead, which
    // keeps later effects of the pass away from it.
    case CGameEffectDeath::OPCODE: return &Make<CGameEffectDeath>;
    case CGameEffectDefrost::OPCODE: return &Make<CGameEffectDefrost>;
    case CGameEffectDex::OPCODE: return &Make<CGameEffectDex>;
    case CGameEffectHaste::OPCODE: return &Make<CGameEffectHaste>;
    case CGameEffectHeal::OPCODE: return &Make<CGameEffectHeal>;
    case CGameEffectHitPoints::OPCODE: return &Make<CGameEffectHitPoints>;
    case CGameEffectInt::OPCODE: return &Make<CGameEffectInt>;
    case CGameEffectInvisible::OPCODE: return &Make<CGameEffectInvisible>;
    case CGameEffectLore::OPCODE: return &Make<CGameEffectLore>;
    case CGameEffectLuck::OPCODE: return &Make<CGameEffectLuck>;
    case CGameEffectMorale::OPCODE: return &Make<CGameEffectMorale>;
    case CGameEffectPanic::OPCODE: return &Make<CGameEffectPanic>;
    case CGameEffectPoison::OPCODE: return &Make<CGameEffectPoison>;
    case CGameEffectRemoveCurse::OPCODE: return &Make<CGameEffectRemoveCurse>;
    case CGameEffectResistAcid::OPCODE: return &Make<CGameEffectResistAcid>;
    case CGameEffectResistCold::OPCODE: return &Make<CGameEffectResistCold>;
    case CGameEffectResistElectricity::OPCODE: return &Make<CGameEffectResistElectricity>;
    case CGameEffectResistFire::OPCODE: return &Make<CGameEffectResistFire>;
    case CGameEffectResistMagic::OPCODE: return &Make<CGameEffectResistMagic>;
    case CGameEffectResurrect::OPCODE: return &Make<CGameEffectResurrect>;
    case CGameEffectSaveVsDeath::OPCODE: return &Make<CGameEffectSaveVsDeath>;
    case CGameEffectSaveVsWands::OPCODE: return &Make<CGameEffectSaveVsWands>;
    case CGameEffectSaveVsPoly::OPCODE: return &Make<CGameEffectSaveVsPoly>;
    case CGameEffectSaveVsBreath::OPCODE: return &Make<CGameEffectSaveVsBreath>;
    case CGameEffectSaveVsSpell::OPCODE: return &Make<CGameEffectSaveVsSpell>;
    case CGameEffectSilence::OPCODE: return &Make<CGameEffectSilence>;
    case CGameEffectSleep::OPCODE: return &Make<CGameEffectSleep>;
    case CGameEffectSlow::OPCODE: return &Make<CGameEffectSlow>;
    case CGameEffectSparkle::OPCODE: return &Make<CGameEffectSparkle>;
    case CGameEffectSpellMemorizationMage::OPCODE: return &Make<CGameEffectSpellMemorizationMage>;
    case CGameEffectStoneToFlesh::OPCODE: return &Make<CGameEffectStoneToFlesh>;
    // The label and the template argument name the class separately, and the compiler does not
    // check that they agree. A row with one class in the label and another in Make builds an
    // object whose opcode field, copied from the record, says one thing while its virtual methods
    // do another. When a row is copied to add a class, both names must be changed.
    case CGameEffectStr::OPCODE: return &Make<CGameEffectStr>;
    case CGameEffectStun::OPCODE: return &Make<CGameEffectStun>;
    case CGameEffectUnstun::OPCODE: return &Make<CGameEffectUnstun>;
    case CGameEffectVisible::OPCODE: return &Make<CGameEffectVisible>;
    case CGameEffectVocalize::OPCODE: return &Make<CGameEffectVocalize>;
    case CGameEffectWis::OPCODE: return &Make<CGameEffectWis>;
    case CGameEffectSingleColorPulseAll::OPCODE: return &Make<CGameEffectSingleColorPulseAll>;
    case CGameEffectColorTintSolid::OPCODE: return &Make<CGameEffectColorTintSolid>;
    case CGameEffectColorLightSolid::OPCODE: return &Make<CGameEffectColorLightSolid>;
    case CGameEffectAnimationChange::OPCODE: return &Make<CGameEffectAnimationChange>;
    case CGameEffectTHAC0::OPCODE: return &Make<CGameEffectTHAC0>;
    case CGameEffectSlay::OPCODE: return &Make<CGameEffectSlay>;
    case CGameEffectAlignmentReversal::OPCODE: return &Make<CGameEffectAlignmentReversal>;
    case CGameEffectAlignmentChange::OPCODE: return &Make<CGameEffectAlignmentChange>;
    case CGameEffectDispelEffects::OPCODE: return &Make<CGameEffectDispelEffects>;
    case CGameEffectSkillStealth::OPCODE: return &Make<CGameEffectSkillStealth>;
    case CGameEffectCastingFailure::OPCODE: return &Make<CGameEffectCastingFailure>;
    // The rows go from 60 straight to 62. Opcode 61 has no class, so it falls to the default and
    // CreateEffect gives null for it. The name table still keeps an empty entry at index 61;
    // without that entry every later name would move down by one and no longer match its opcode.
    case CGameEffectSpellMemorizationCleric::OPCODE: return &Make<CGameEffectSpellMemorizationCleric>;
    case CGameEffectInfravision::OPCODE: return &Make<CGameEffectInfravision>;
    case CGameEffectInfravisionOff::OPCODE: return &Make<CGameEffectInfravisionOff>;
    case CGameEffectBlur::OPCODE: return &Make<CGameEffectBlur>;
    case CGameEffectTranslucent::OPCODE: return &Make<CGameEffectTranslucent>;
    case CGameEffectSummon::OPCODE: return &Make<CGameEffectSummon>;
    case CGameEffectUnsummon::OPCODE: return &Make<CGameEffectUnsummon>;
    case CGameEffectNonDetection::OPCODE: return &Make<CGameEffectNonDetection>;
    case CGameEffectEndNonDetection::OPCODE: return &Make<CGameEffectEndNonDetection>;
    case CGameEffectSexChange::OPCODE: return &Make<CGameEffectSexChange>;
    case CGameEffectAIChange::OPCODE: return &Make<CGameEffectAIChange>;
    case CGameEffectDamageMod::OPCODE: return &Make<CGameEffectDamageMod>;
    case CGameEffectBlindness::OPCODE: return &Make<CGameEffectBlindness>;
    case CGameEffectCureBlindess::OPCODE: return &Make<CGameEffectCureBlindess>;
    case CGameEffectFeeblemindedness::OPCODE: return &Make<CGameEffectFeeblemindedness>;
    case CGameEffectCureFeeblemindedness::OPCODE: return &Make<CGameEffectCureFeeblemindedness>;
    case CGameEffectDisease::OPCODE: return &Make<CGameEffectDisease>;
    case CGameEffectCureDisease::OPCODE: return &Make<CGameEffectCureDisease>;
    case CGameEffectDeafness::OPCODE: return &Make<CGameEffectDeafness>;
    case CGameEffectCureDeafness::OPCODE: return &Make<CGameEffectCureDeafness>;
    case CGameEffectSetAIScript::OPCODE: return &Make<CGameEffectSetAIScript>;
    case CGameEffectImmunityToProjectile::OPCODE: return &Make<CGameEffectImmunityToProjectile>;
    case CGameEffectResistMagicFire::OPCODE: return &Make<CGameEffectResistMagicFire>;
    case CGameEffectResistMagicCold::OPCODE: return &Make<CGameEffectResistMagicCold>;
    case CGameEffectResistSlashing::OPCODE: return &Make<CGameEffectResistSlashing>;
    case CGameEffectResistCrushing::OPCODE: return &Make<CGameEffectResistCrushing>;
    case CGameEffectResistPiercing::OPCODE: return &Make<CGameEffectResistPiercing>;
    case CGameEffectResistMissile::OPCODE: return &Make<CGameEffectResistMissile>;
    case CGameEffectSkillLockPicking::OPCODE: return &Make<CGameEffectSkillLockPicking>;
    case CGameEffectSkillTraps::OPCODE: return &Make<CGameEffectSkillTraps>;
    case CGameEffectSkillPickPocket::OPCODE: return &Make<CGameEffectSkillPickPocket>;
    case CGameEffectFatigue::OPCODE: return &Make<CGameEffectFatigue>;
    case CGameEffectIntoxication::OPCODE: return &Make<CGameEffectIntoxication>;
    case CGameEffectSkillTracking::OPCODE: return &Make<CGameEffectSkillTracking>;
    case CGameEffectLevel::OPCODE: return &Make<CGameEffectLevel>;
    case CGameEffectStrExtra::OPCODE: return &Make<CGameEffectStrExtra>;
    case CGameEffectRegeneration::OPCODE: return &Make<CGameEffectRegeneration>;
    case CGameEffectDurationMod::OPCODE: return &Make<CGameEffectDurationMod>;
    case CGameEffectProtectionFromCreature::OPCODE: return &Make<CGameEffectProtectionFromCreature>;
    case CGameEffectImmunityToEffect::OPCODE: return &Make<CGameEffectImmunityToEffect>;
    case CGameEffectImmunityToSpellLevel::OPCODE: return &Make<CGameEffectImmunityToSpellLevel>;
    case CGameEffectName::OPCODE: return &Make<CGameEffectName>;
    case CGameEffectXP::OPCODE: return &Make<CGameEffectXP>;
    case CGameEffectGold::OPCODE: return &Make<CGameEffectGold>;
    case CGameEffectMoraleBreak::OPCODE: return &Make<CGameEffectMoraleBreak>;
    case CGameEffectPortrait::OPCODE: return &Make<CGameEffectPortrait>;
    case CGameEffectReputation::OPCODE: return &Make<CGameEffectReputation>;
    case CGameEffectHoldCreature::OPCODE: return &Make<CGameEffectHoldCreature>;
    case CGameEffectRetreatFrom::OPCODE: return &Make<CGameEffectRetreatFrom>;
    case CGameEffectCreateWeapon::OPCODE: return &Make<CGameEffectCreateWeapon>;
    case CGameEffectDestroyWeapon::OPCODE: return &Make<CGameEffectDestroyWeapon>;
    case CGameEffectEquipWeapon::OPCODE: return &Make<CGameEffectEquipWeapon>;
    case CGameEffectDither::OPCODE: return &Make<CGameEffectDither>;
    case CGameEffectDetectAlignment::OPCODE: return &Make<CGameEffectDetectAlignment>;
    case CGameEffectDispelInvisible::OPCODE: return &Make<CGameEffectDispelInvisible>;
    case CGameEffectShowArea::OPCODE: return &Make<CGameEffectShowArea>;
    case CGameEffectShowCreatures::OPCODE: return &Make<CGameEffectShowCreatures>;
    case CGameEffectMirrorImage::OPCODE: return &Make<CGameEffectMirrorImage>;
    case CGameEffectImmunityToWeapon::OPCODE: return &Make<CGameEffectImmunityToWeapon>;
    case CGameEffectVisualAnimationEffect::OPCODE: return &Make<CGameEffectVisualAnimationEffect>;
    case CGameEffectCreateItem::OPCODE: return &Make<CGameEffectCreateItem>;
    case CGameEffectDestroyItem::OPCODE: return &Make<CGameEffectDestroyItem>;
    case CGameEffectTeleport::OPCODE: return &Make<CGameEffectTeleport>;
    case CGameEffectKnock::OPCODE: return &Make<CGameEffectKnock>;
    case CGameEffectMovementRate::OPCODE: return &Make<CGameEffectMovementRate>;
    case CGameEffectRandomSummon::OPCODE: return &Make<CGameEffectRandomSummon>;
    case CGameEffectConfusion::OPCODE: return &Make<CGameEffectConfusion>;
    case CGameEffectNonCumulativeAid::OPCODE: return &Make<CGameEffectNonCumulativeAid>;
    case CGameEffectNonCumulativeBless::OPCODE: return &Make<CGameEffectNonCumulativeBless>;
    case CGameEffectNonCumulativeChant::OPCODE: return &Make<CGameEffectNonCumulativeChant>;
    case CGameEffectNonCumulativeDrawUponHolyMight::OPCODE: return &Make<CGameEffectNonCumulativeDrawUponHolyMight>;
    case CGameEffectNonCumulativeLuck::OPCODE: return &Make<CGameEffectNonCumulativeLuck>;
    case CGameEffectPetrification::OPCODE: return &Make<CGameEffectPetrification>;
    case CGameEffectPolymorph::OPCODE: return &Make<CGameEffectPolymorph>;
    case CGameEffectForceVisible::OPCODE: return &Make<CGameEffectForceVisible>;
    // Rows follow the opcode number and not the kind of effect, so related classes can be far
    // apart. The non-cumulative effects run from 129 to 133, then this one comes at 137 and the
    // curse at 203. The switch itself would work in any order; keeping numeric order is what makes
    // a gap or a lost row visible to a reader.
    case CGameEffectNonCumulativeChantBad::OPCODE: return &Make<CGameEffectNonCumulativeChantBad>;
    case CGameEffectSetSequence::OPCODE: return &Make<CGameEffectSetSequence>;
    case CGameEffectDisplayString::OPCODE: return &Make<CGameEffectDisplayString>;
    case CGameEffectCastingGlow::OPCODE: return &Make<CGameEffectCastingGlow>;
    case CGameEffectVisualSpellHit::OPCODE: return &Make<CGameEffectVisualSpellHit>;
    case CGameEffectPortraitIcon::OPCODE: return &Make<CGameEffectPortraitIcon>;
    case CGameEffectReplaceItem::OPCODE: return &Make<CGameEffectReplaceItem>;
    case CGameEffectDisableButton::OPCODE: return &Make<CGameEffectDisableButton>;
    case CGameEffectDisableSpellType::OPCODE: return &Make<CGameEffectDisableSpellType>;
    case CGameEffectCastSpell::OPCODE: return &Make<CGameEffectCastSpell>;
    case CGameEffectLearnSpell::OPCODE: return &Make<CGameEffectLearnSpell>;
    case CGameEffectCastSpellPoint::OPCODE: return &Make<CGameEffectCastSpellPoint>;
    case CGameEffectIdentify::OPCODE: return &Make<CGameEffectIdentify>;
    case CGameEffectDetectTraps::OPCODE: return &Make<CGameEffectDetectTraps>;
    case CGameEffectReplaceSelf::OPCODE: return &Make<CGameEffectReplaceSelf>;
    case CGameEffectPlayMovie::OPCODE: return &Make<CGameEffectPlayMovie>;
    case CGameEffectSanctuary::OPCODE: return &Make<CGameEffectSanctuary>;
    // From 154 on the name table holds only one-letter fillers, several of them equal, so its
    // texts cannot identify an opcode any more. The class constants used as labels here and the
    // Opcode enum are the only usable names for these numbers.
    case CGameEffectWebEntangle::OPCODE: return &Make<CGameEffectWebEntangle>;
    case CGameEffectMinorGlobe::OPCODE: return &Make<CGameEffectMinorGlobe>;
    case CGameEffectSpellShield::OPCODE: return &Make<CGameEffectSpellShield>;
    case CGameEffectWebHold::OPCODE: return &Make<CGameEffectWebHold>;
    case CGameEffectGrease::OPCODE: return &Make<CGameEffectGrease>;
    case CGameEffectMirrorImageCount::OPCODE: return &Make<CGameEffectMirrorImageCount>;
    case CGameEffectRemoveSanctuary::OPCODE: return &Make<CGameEffectRemoveSanctuary>;
    case CGameEffectRemovePanic::OPCODE: return &Make<CGameEffectRemovePanic>;
    case CGameEffectRemoveHold::OPCODE: return &Make<CGameEffectRemoveHold>;
    case CGameEffectRestoreMovementRate::OPCODE: return &Make<CGameEffectRestoreMovementRate>;
    case CGameEffectRemoveIntoxication::OPCODE: return &Make<CGameEffectRemoveIntoxication>;
    case CGameEffectImmobilize::OPCODE: return &Make<CGameEffectImmobilize>;
    case CGameEffectMagicResistanceBonus::OPCODE: return &Make<CGameEffectMagicResistanceBonus>;
    case CGameEffectSetHitBonus::OPCODE: return &Make<CGameEffectSetHitBonus>;
    case CGameEffectLeaveArea::OPCODE: return &Make<CGameEffectLeaveArea>;
    case CGameEffectImmunityToPortraitIcon::OPCODE: return &Make<CGameEffectImmunityToPortraitIcon>;
    case CGameEffectHitOverlay::OPCODE: return &Make<CGameEffectHitOverlay>;
    case CGameEffectAddInnateAbility::OPCODE: return &Make<CGameEffectAddInnateAbility>;
    // Opcode 172 is the first one past the end of opcodeNameTable, which has 172 entries for 0 to
    // 171. An opcode accepted by this switch is therefore not always a valid index into that
    // table: the check for an index is opcode < OPCODE_NAME_COUNT, not HasOwnClass.
    case CGameEffectRemoveInnateAbility::OPCODE: return &Make<CGameEffectRemoveInnateAbility>;
    case CGameEffectPoisonResistance::OPCODE: return &Make<CGameEffectPoisonResistance>;
    case CGameEffectPlaySound::OPCODE: return &Make<CGameEffectPlaySound>;
    case CGameEffectHoldCreatureType::OPCODE: return &Make<CGameEffectHoldCreatureType>;
    // The rows jump from 175 to 186, since 176 to 185 have no class and fall to the default. With
    // 186 the unbroken run of dice classes begins, which ends at 202; in these records diceCount
    // and diceSides are a number of dice and their sides, not a level range.
    case CGameEffectStateFlags::OPCODE: return &Make<CGameEffectStateFlags>;
    case CGameEffectSpellVisual::OPCODE: return &Make<CGameEffectSpellVisual>;
    // Four opcodes build the same class: 188, 189, 190 and 191, written as OPCODE, OPCODE + 1,
    // OPCODE + 2 and OPCODE_LAST. The labels cover the range without a hole only while OPCODE_LAST
    // equals OPCODE + 3; a wider range needs more rows. The object takes its opcode field from the
    // record and not from the class constant, so an effect made from 190 still carries 190 and can
    // be told from its three siblings.
    case CGameEffectSpellVisualFlags::OPCODE: return &Make<CGameEffectSpellVisualFlags>;
    case CGameEffectSpellVisualFlags::OPCODE + 1: return &Make<CGameEffectSpellVisualFlags>;
    case CGameEffectSpellVisualFlags::OPCODE + 2: return &Make<CGameEffectSpellVisualFlags>;
    case CGameEffectSpellVisualFlags::OPCODE_LAST: return &Make<CGameEffectSpellVisualFlags>;
    case CGameEffectHitPointTransfer::OPCODE: return &Make<CGameEffectHitPointTransfer>;
    case CGameEffectScreenShake::OPCODE: return &Make<CGameEffectScreenShake>;
    case CGameEffectScreenFlash::OPCODE: return &Make<CGameEffectScreenFlash>;
    // The factory builds a screen tint like any other effect. It is CEffectList::Unmarshal that
    // drops opcode 195 when a stored list is read back, so a tint does not return with a loaded
    // list although HasOwnClass answers true for it.
    case CGameEffectScreenTint::OPCODE: return &Make<CGameEffectScreenTint>;
    case CGameEffectProjectileSpell::OPCODE: return &Make<CGameEffectProjectileSpell>;
    // Opcodes 197 to 200 have classes of their own despite the name, so they differ from 61 and
    // 176 to 185: CreateEffect gives an object for them and HasOwnClass answers true. Removing
    // these rows would make records with these numbers yield null.
    case CGameEffectPlaceholder197::OPCODE: return &Make<CGameEffectPlaceholder197>;
    case CGameEffectPlaceholder198::OPCODE: return &Make<CGameEffectPlaceholder198>;
    case CGameEffectPlaceholder199::OPCODE: return &Make<CGameEffectPlaceholder199>;
    case CGameEffectPlaceholder200::OPCODE: return &Make<CGameEffectPlaceholder200>;
    case CGameEffectProtectionSpell::OPCODE: return &Make<CGameEffectProtectionSpell>;
    case CGameEffectInert::OPCODE: return &Make<CGameEffectInert>;
    // The run of dice classes ended with 202. From 203 on, diceCount and diceSides are again the
    // maximum and minimum target level.
    case CGameEffectNonCumulativeCurse::OPCODE: return &Make<CGameEffectNonCumulativeCurse>;
    case CGameEffectBlessCurseAura::OPCODE: return &Make<CGameEffectBlessCurseAura>;
    case CGameEffectCenterView::OPCODE: return &Make<CGameEffectCenterView>;
    case CGameEffectHitPointArmorBonus::OPCODE: return &Make<CGameEffectHitPointArmorBonus>;
    case CGameEffectSpellVisualMode::OPCODE: return &Make<CGameEffectSpellVisualMode>;
    case CGameEffectAnimationCombatBonus::OPCODE: return &Make<CGameEffectAnimationCombatBonus>;
    case CGameEffectHostileDouble::OPCODE: return &Make<CGameEffectHostileDouble>;
    case CGameEffectEvilBeam::OPCODE: return &Make<CGameEffectEvilBeam>;
    case CGameEffectRecurringText::OPCODE: return &Make<CGameEffectRecurringText>;
    // The highest opcode with a class, matching OPCODE_COUNT of 213. A new opcode 213 needs its
    // enum value, a larger OPCODE_COUNT, a class with its own OPCODE and a row here; if only the
    // row is forgotten, everything still compiles and its records silently give null.
    case CGameEffectSpeakWithDeadMarker::OPCODE: return &Make<CGameEffectSpeakWithDeadMarker>;
    // The opcode comes from stored data and can be any 16-bit value, so unknown numbers must end
    // in null here. Both callers below depend on that null: one returns no effect, the other
    // answers false.
    default: return nullptr;
    }
}

} // namespace effectfactory

// A record whose opcode has no class (61, 176..185, past 212) is a data
// error and gives no effect: every caller skips it.
CGameEffect* CGameEffect::CreateEffect(CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                       const POINT& targetPoint)
{
    // This has to happen before the object is made, because the constructor copies diceSides from
    // the record. Only the exact value -1 is changed: a record with -1 comes back to the caller
    // with 0 and its effect also holds 0, while -2 passes through as it is. The change is made
    // even when the opcode turns out to have no class, and a caller that writes the record out
    // again stores the 0.
    if (record.diceSides == -1)
        record.diceSides = 0;
    // The pointer is tested before the call because ClassOf gives null for an opcode without a
    // row. The new object belongs to the caller and knows only the record, source, source id and
    // target point; targetId is still -1 and sourceResource is not filled in, so a caller that
    // needs them sets them before handing the effect on. The duration is still the record's value
    // and becomes an end tick only in the timing step.
    if (effectfactory::Maker make = effectfactory::ClassOf(record.opcode))
        return make(record, source, sourceId, targetPoint);
    // Null has two causes, an opcode without a class or, from the return above, a failed
    // allocation. The caller cannot tell them apart by the result alone; HasOwnClass separates
    // them, since it answers true in the second case.
    return nullptr;
}

// Asks the same switch that CreateEffect uses, so the two cannot disagree about an opcode when
// rows are added or removed. It needs no record and allocates nothing: 60 and 212 give true, 61
// and 213 give false. True means that a class exists, not that CreateEffect will succeed, so the
// pointer from the factory still has to be tested for null.
bool CGameEffect::HasOwnClass(uint16_t opcode)
{
    return effectfactory::ClassOf(opcode) != nullptr;
}

// The names as stored: padded with blanks to 26 characters, 84 to 108 with
// blanks and tabs, the longest and 150 onwards unpadded, 61 empty, and
// one-letter fillers from 154.
const CString CGameEffect::opcodeNameTable[CGameEffect::OPCODE_NAME_COUNT] = {
    "AC                        ", // 0
    "ATTACKNO                  ", // 1
    "AWAKEN                    ", // 2
    "BERSERK                   ", // 3
    "CALM                      ", // 4
    "CHARM                     ", // 5
    "CHR                       ", // 6
    "COLORCHANGE               ", // 7
    "COLORGLOW_SOLID           ", // 8
    "COLORGLOW_PULSE           ", // 9
    "CON                       ", // 10
    "CUREPOISON                ", // 11
    "DAMAGE                    ", // 12
    "DEATH                     ", // 13
    "DEFROST                   ", // 14
    "DEX                       ", // 15
    "HASTE                     ", // 16
    "HEAL                      ", // 17
    "HITPOINTS                 ", // 18
    "INT                       ", // 19
    "INVISIBLE                 ", // 20
    "LORE                      ", // 21
    "LUCK                      ", // 22
    "MORALE                    ", // 23
    "PANIC                     ", // 24
    "POISON                    ", // 25
    "REMOVECURSE               ", // 26
    "RESISTACID                ", // 27
    "RESISTCOLD                ", // 28
    "RESISTELECTRICITY         ", // 29
    "RESISTFIRE                ", // 30
    "RESISTMAGIC               ", // 31
    "RESURRECT                 ", // 32
    "SAVEVSDEATH               ", // 33
    "SAVEVSWANDS               ", // 34
    "SAVEVSPOLY                ", // 35
    "SAVEVSBREATH              ", // 36
    "SAVEVSSPELL               ", // 37
    "SILENCE                   ", // 38
    "SLEEP                     ", // 39
    "SLOW                      ", // 40
    "SPARKLE                   ", // 41
    "SPELLMEMORIZATIONMAGE     ", // 42
    "STONETOFLESH              ", // 43
    "STR                       ", // 44
    "STUN                      ", // 45
    "UNSTUN                    ", // 46
    "VISIBLE                   ", // 47
    "VOCALIZE                  ", // 48
    "WIS                       ", // 49
    "SINGLECOLORPULSEALL       ", // 50
    "COLORTINT_SOLID           ", // 51
    "COLORLIGHT_SOLID          ", // 52
    "ANIMATION_CHANGE          ", // 53
    "THAC0                     ", // 54
    "SLAY                      ", // 55
    "ALIGNMENTREVERSAL         ", // 56
    "ALIGNMENTCHANGE           ", // 57
    "DISPELEFFECTS             ", // 58
    "SKILLSTEALTH              ", // 59
    "CASTINGFAILURE            ", // 60
    "", // 61
    "SPELLMEMORIZATIONCLERIC   ", // 62
    "INFRAVISION               ", // 63
    "INFRAVISIONOFF            ", // 64
    "BLUR                      ", // 65
    "TRANSLUCENT               ", // 66
    "SUMMON                    ", // 67
    "UNSUMMON                  ", // 68
    "NONDETECTION              ", // 69
    "ENDNONDETECTION           ", // 70
    "SEXCHANGE                 ", // 71
    "AICHANGE                  ", // 72
    "DAMAGEMOD                 ", // 73
    "BLINDNESS                 ", // 74
    "CUREBLINDESS              ", // 75
    "FEEBLEMINDEDNESS          ", // 76
    "CUREFEEBLEMINDEDNESS      ", // 77
    "DISEASE                   ", // 78
    "CUREDISEASE               ", // 79
    "DEAFNESS                  ", // 80
    "CUREDEAFNESS              ", // 81
    "SETAISCRIPT               ", // 82
    "IMMUNITYTOPROJECTILE      ", // 83
    "RESISTMAGICFIRE \t\t", // 84
    "RESISTMAGICCOLD \t\t", // 85
    "RESISTSLASHING \t\t", // 86
    "RESISTCRUSHING \t\t", // 87
    "RESISTPIERCING \t\t", // 88
    "RESISTMISSILE \t\t", // 89
    "SKILLLOCKPICKING \t\t", // 90
    "SKILLTRAPS  \t", // 91
    "SKILLPICKPOCKET \t\t", // 92
    "FATIGUE     \t", // 93
    "INTOXICATION \t\t", // 94
    "SKILLTRACKING \t\t", // 95
    "LEVEL       \t", // 96
    "STREXTRA    \t", // 97
    "REGENERATION \t\t", // 98
    "DURATIONMOD \t", // 99
    "PROTECTIONFROMCREATURE \t\t", // 100
    "IMMUNITYTOEFFECT \t\t", // 101
    "IMMUNITYTOSPELLLEVEL \t\t", // 102
    "NAME        \t", // 103
    "XP          \t", // 104
    "GOLD        \t", // 105
    "MORALEBREAK \t", // 106
    "PORTRAIT    \t", // 107
    "REPUTATION  \t", // 108
    "HOLD_CREATURE             ", // 109
    "RETREAT_FROM              ", // 110
    "CREATE_WEAPON             ", // 111
    "DESTROY_WEAPON            ", // 112
    "EQUIP_WEAPON              ", // 113
    "DITHER                    ", // 114
    "DETECT_ALIGNMENT          ", // 115
    "DISPEL_INVISIBLE          ", // 116
    "SHOW_AREA                 ", // 117
    "SHOW_CREATURES            ", // 118
    "MIRROR_IMAGE              ", // 119
    "IMMUNITY_TO_WEAPON        ", // 120
    "VISUAL_ANIMATION_EFFECT   ", // 121
    "CREATE_ITEM               ", // 122
    "DESTROY_ITEM              ", // 123
    "TELEPORT                  ", // 124
    "KNOCK                     ", // 125
    "MOVEMENT_RATE             ", // 126
    "RANDOM_SUMMON             ", // 127
    "CONFUSION                 ", // 128
    "NON_CUMULATIVE_AID        ", // 129
    "NON_CUMULATIVE_BLESS      ", // 130
    "NON_CUMULATIVE_CHANT      ", // 131
    "NON_CUMULATIVE_DRAW_UPON_HOLY_MIGHT", // 132
    "NON_CUMULATIVE_LUCK       ", // 133
    "PETRIFICATION             ", // 134
    "POLYMORPH                 ", // 135
    "FORCE_VISIBLE             ", // 136
    "NON_CUMULATIVE_CHANTBAD   ", // 137
    "SETSEQUENCE               ", // 138
    "DISPLAYSTRING             ", // 139
    "CASTINGGLOW               ", // 140
    "VISUALSPELLHIT            ", // 141
    "PORTRAITICON              ", // 142
    "REPLACE_ITEM              ", // 143
    "DISABLE_BUTTON            ", // 144
    "DISABLE_SPELLTYPE         ", // 145
    "CAST_SPELL                ", // 146
    "LEARN_SPELL               ", // 147
    "CAST_SPELL_POINT          ", // 148
    "IDENTIFY                  ", // 149
    "DETECTTRAPS", // 150
    "REPLACESELF", // 151
    "PLAYMOVIE", // 152
    "SANCTUARY", // 153
    "e", // 154
    "f", // 155
    "g", // 156
    "h", // 157
    "i", // 158
    "j", // 159
    "k", // 160
    "l", // 161
    "m", // 162
    "n", // 163
    "o", // 164
    "p", // 165
    "q", // 166
    "q", // 167
    "q", // 168
    "q", // 169
    "q", // 170
    "q", // 171
};
