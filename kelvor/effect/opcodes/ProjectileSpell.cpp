// Opcode 196: the three spell projectiles launched from the source at the
// target, with the effects built here that each delivers.
#include "effect/EffectOpcodes.h"

#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CSpell.h"
#include "projectile/CProjectile.h"
#include "util/ByteOrder.h"
#include "visual/SpellVisualSequences.h"

namespace projectilespell {

// The acid's glow: its colour and kind, and the seconds it lasts per hit.
constexpr int32_t kAcidGlowColour = 0x6E6400;
constexpr int32_t kAcidGlowKind = 0x100000;
constexpr uint32_t kAcidGlowSecondsPerHit = 5;
// The visual the acid and the lightning show: colour mode 3, object list 2,
// a random point of the frame.
constexpr int32_t kVisualOptions = 0x320001;
constexpr uint16_t kDispellablePermanent = CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_PERMANENT;
constexpr uint16_t kDispellableDelayed = CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_DELAYED_PERMANENT;
constexpr uint8_t kTargetKind = 2;
constexpr int32_t kSpellSave = 1;
constexpr int16_t kNoTargetList = 0;
constexpr int16_t kFrontList = 2;
// The lightning's dice by the roll 1..4; a roll of 4 wraps to the first
// entry, which no other roll reads.
constexpr int32_t kLightningDiceCounts[4] = {2, 4, 5, 2};
constexpr int32_t kLightningDiceSides[4] = {2, 12, 4, 6};

int32_t HitPoints(CGameSprite* creature)
{
    return platform::ReadLE16s(creature->m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET));
}

uint32_t StateFlags(CGameSprite* creature)
{
    return platform::ReadLE32(creature->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

// The target's caster level for the acid spell; the spell is held only for
// the question.
int32_t AcidCasterLevel(CGameSprite* target)
{
    CSpell spell(CResourceName("SPWI201"));
    return target->GetCasterLevel(&spell);
}

// The spell-visual opcode's effect as the acid and lightning carry it,
// coming from the target itself.
CGameEffect* MakeVisual(CGameSprite* target, const char* cell, uint8_t power)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST, 0, kVisualOptions, kDispellablePermanent, 0);
    record.target = kTargetKind;
    record.power = power;
    CResourceName(cell).CopyTo(record.resource);
    return CGameEffect::CreateEffect(record, target->GetPos(), target->GetId(), POINT{-1, -1});
}

CGameEffectDamage* MakeDamage(CGameSprite* target, int32_t kind, uint16_t timing, uint32_t delay, uint8_t power,
                              int32_t diceCount, int32_t diceSides, int32_t saveType)
{
    return new CGameEffectDamage(0, kind, timing, delay, target->GetPos(), target->GetId(), kTargetKind, 100, power,
                                 CResourceName(), diceCount, diceSides, saveType, 0, 0);
}

// The projectile hands what it carries to its target when it arrives.
void Launch(CProjectile* projectile, CGameSprite* target, const CGameEffect& effect, int16_t listType)
{
    projectile->m_applyEffectsFlag = 1;
    projectile->Fire(target->GetArea(), effect.sourceId, effect.targetId, target->GetPos().x, target->GetPos().y,
                     target->GetPosZ(), listType);
}

void LaunchAcid(CGameSprite* target, const CGameEffect& effect)
{
    CProjectile* pProjectile = CProjectile::CreateProjectile(CGameEffectProjectileSpell::ACID_PROJECTILE, target, 1,
                                                             nullptr);
    if (pProjectile == nullptr)
        return;
    const int32_t nHits = AcidCasterLevel(target) / 3 + 1;

    CGameEffectRecord glow;
    InitEffectRecord(glow, CGameEffect::OPCODE_COLORGLOW_PULSE, kAcidGlowColour, kAcidGlowKind,
                     CGameEffect::TIMING_DISPELLABLE | CGameEffect::TIMING_DURATION,
                     static_cast<int32_t>(kAcidGlowSecondsPerHit) * nHits);
    pProjectile->AddEffect(CGameEffect::CreateEffect(glow, target->GetPos(), effect.sourceId, target->GetPos()));
    glow.opcode = CGameEffect::OPCODE_COLORTINT_SOLID;
    pProjectile->AddEffect(CGameEffect::CreateEffect(glow, target->GetPos(), effect.sourceId, target->GetPos()));
    pProjectile->AddEffect(MakeVisual(target, "S019ACID", 2));
    for (int32_t i = 0; i < nHits; ++i)
        pProjectile->AddEffect(MakeDamage(target, CGameEffectDamage::KIND_ACID, kDispellableDelayed,
                                          CGameEffectProjectileSpell::ACID_HIT_INTERVAL * static_cast<uint32_t>(i),
                                          2, 2, 4, 0));
    Launch(pProjectile, target, effect, kNoTargetList);
}

void LaunchLightning(CGameSprite* target, const CGameEffect& effect)
{
    const int32_t nRoll = 1 + crt::rand() % 4;
    CProjectile* pProjectile = CProjectile::CreateProjectile(CGameEffectProjectileSpell::LIGHTNING_PROJECTILE, target,
                                                             static_cast<int16_t>(nRoll), nullptr);
    if (pProjectile == nullptr)
        return;
    pProjectile->AddEffect(MakeVisual(target, "S031DELC", 3));
    pProjectile->AddEffect(MakeDamage(target, CGameEffectDamage::KIND_ELECTRICITY, kDispellablePermanent, 0, 3,
                                      kLightningDiceCounts[nRoll % 4], kLightningDiceSides[nRoll % 4], kSpellSave));
    Launch(pProjectile, target, effect, kFrontList);
}

void LaunchRaising(CGameSprite* target, const CGameEffect& effect)
{
    auto* pVisual = new CSpellVisualBless(CResourceName("SP62RDED"));
    pVisual->Fire(target->GetArea(), effect.sourceId, effect.targetId, target->GetPos().x, target->GetPos().y,
                  target->GetPosZ(), kFrontList);
}

} // namespace projectilespell

CGameEffect* CGameEffectProjectileSpell::Copy()
{
    return CopyAs<CGameEffectProjectileSpell>();
}

int32_t CGameEffectProjectileSpell::ApplyEffect(CGameSprite* target)
{
    namespace ps = projectilespell;

    if (firstApply == 0) {
        done = 1;
        return 1;
    }
    firstApply = 0;

    // Only the raising flies at the dead.
    if (param2 != KIND_RAISING &&
        (ps::HitPoints(target) <= -10 || (ps::StateFlags(target) & CComputedStats::STATE_DEAD) != 0)) {
        done = 1;
        return 1;
    }
    switch (param2) {
    case KIND_ACID: ps::LaunchAcid(target, *this); break;
    case KIND_LIGHTNING: ps::LaunchLightning(target, *this); break;
    case KIND_RAISING: ps::LaunchRaising(target, *this); break;
    default: break;
    }
    done = 1;
    return 1;
}
