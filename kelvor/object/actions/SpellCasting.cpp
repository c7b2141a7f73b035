// Spells cast by script: the helpers (a spell's resource name from its
// number, whether a spell may be cast on a target, the fixed per-spell
// changes that the caster's level makes to an effect) and the casting
// actions: at an object (ids 113 and 181), at a point (id 114) and the
// spell's effects at once (id 160).
//
// A creature caster waits out the casting time over the turns of its
// action, plays its casting sequence and reports the cast; any other object
// casts at once. The effects of the chosen ability travel in a projectile
// or go out through the message queue by their target type.
#include "object/CGameAIBase.h"
#include "ai/ObjCreatureAI.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CSpell.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

namespace {

constexpr int16_t kActionCastNow = 181;

// Creature state bits read here; what 0x2000000 means is the creature's.
constexpr uint32_t kStateDead = 0x800;
constexpr uint32_t kStateCastMarked = 0x2000000;

// The effect a marked creature gets on its own when it starts a cast.
constexpr uint16_t kOpcodeForceVisible = CGameEffect::OPCODE_FORCE_VISIBLE;
constexpr uint16_t kTimingPermanent = 1;

constexpr uint16_t kTargetKindCreature = 1;
// Ability flag: the projectile does not apply the effects it carries.
constexpr uint16_t kAbilityFlagNoApply = 0x400;

constexpr int16_t kSequenceCastQuick = 2;
constexpr int16_t kSequenceCastSlow = 3;
constexpr int16_t kSlowCastingSpeed = 2;     // above it the slow sequence plays
constexpr int32_t kReleaseLeadTurns = 12;    // the release frame comes this early
constexpr int32_t kFireHeight = 45;

constexpr uint16_t kSpellTypeMage = 1;
constexpr uint16_t kSpellTypeInnate = 4;
constexpr int16_t kFeedbackSpellCast = 5;

// An effect's target type: who receives it.
enum : uint8_t {
    kToCaster = 1,
    kToTarget = 2,
    kToParty = 3,
    kToArea = 4,
    kToAreaOutsideParty = 5,
};

// Spell-number kinds (the thousands) and the names they give.
constexpr int32_t kKindPriest = 1;
constexpr int32_t kKindWizard = 2;

void Send(CMessage* message)
{
    if (g_pKelvorDravek == nullptr) {
        delete message;
        return;
    }
    g_pKelvorDravek->m_cMessageQueue.AddMessage(message, FALSE);
}

// The spell resource, demanded for one call and released on every way out.
class HeldSpell {
public:
    explicit HeldSpell(const CResourceName& name)
    {
        m_spell.SetResRef(name, TRUE);
        m_spell.Demand();
    }
    ~HeldSpell() { m_spell.Release(); }
    HeldSpell(const HeldSpell&) = delete;
    HeldSpell& operator=(const HeldSpell&) = delete;
    CSpell& Get() { return m_spell; }

private:
    CSpell m_spell;
};

// The fields of a spell ability record the casting reads.
struct SpellAbility {
    const BYTE* record = nullptr;
    uint16_t flags = 0;
    uint16_t targetKind = 0;
    uint16_t minLevel = 0;
    int16_t castingSpeed = 0;
    uint16_t effectCount = 0;
    uint16_t projectileType = 0;
};

bool ReadAbility(CSpell& spell, int32_t n, SpellAbility& out)
{
    const BYTE* pRecord = spell.GetAbility(n);
    if (pRecord == nullptr)
        return false;
    out.record = pRecord;
    out.flags = platform::ReadLE16(pRecord + CSpell::AbilityFlagsOffset);
    out.targetKind = platform::ReadLE16(pRecord + CSpell::AbilityTargetOffset);
    out.minLevel = platform::ReadLE16(pRecord + CSpell::AbilityMinLevelOffset);
    out.castingSpeed = static_cast<int16_t>(platform::ReadLE16(pRecord + CSpell::AbilityCastingSpeedOffset));
    out.effectCount = platform::ReadLE16(pRecord + CSpell::AbilityEffectCountOffset);
    out.projectileType = platform::ReadLE16(pRecord + CSpell::AbilityProjectileOffset);
    return true;
}

// The last ability, walking from the first, whose minimum level the caster
// reaches; -1 when the first is already out of reach.
int32_t ChooseAbility(CSpell& spell, int32_t casterLevel, SpellAbility& out)
{
    int32_t nChosen = -1;
    const int32_t nCount = spell.GetAbilityCount();
    for (int32_t n = 0; n < nCount; ++n) {
        SpellAbility ability;
        if (!ReadAbility(spell, n, ability) || casterLevel < ability.minLevel)
            break;
        out = ability;
        nChosen = n;
    }
    return nChosen;
}

// The spell named by S1, or by the spell number I1 when S1 is empty.
CResourceName SpellNameOf(CGameAIBase& self)
{
    CResourceName name;
    if (!self.m_curAction.m_string1.IsEmpty())
        name = self.m_curAction.m_string1;
    else
        self.GetSpellResRef(self.m_curAction.m_int1, name);
    return name;
}

int32_t SpellNumberOf(CGameAIBase& self, const CResourceName& name)
{
    if (self.m_curAction.m_string1.IsEmpty())
        return self.m_curAction.m_int1;
    return creatureai::SpellNumberFromName(static_cast<LPCSTR>(name.GetString()));
}

// I1 for a named spell; a creature's first class level for a spell cast by
// number, 1 for any other object; never below 1.
int32_t CasterLevelOf(CGameAIBase& self)
{
    int32_t nLevel = 1;
    if (!self.m_curAction.m_string1.IsEmpty())
        nLevel = self.m_curAction.m_int1;
    else if (self.GetObjectType() == CGameObject::TYPE_CREATURE)
        nLevel = static_cast<CGameSprite&>(self).GetDerivedStats().m_level1;
    return std::max<int32_t>(nLevel, 1);
}

// Durations of timing modes 0 and 3: a creature caster scales them by its
// percentage for the spell's type (mode 3 first keeps the duration in the
// second duration field); then the per-spell rules by level.
void PrepareDuration(CGameAIBase& self, CGameEffect* effect, uint16_t spellType, int32_t level,
                     int32_t spellNumber)
{
    const uint16_t nMode = effect->timing & static_cast<uint16_t>(~CGameEffect::TIMING_DISPELLABLE);
    if (nMode != CGameEffect::TIMING_DURATION && nMode != CGameEffect::TIMING_DELAYED_DURATION)
        return;
    if (self.GetObjectType() == CGameObject::TYPE_CREATURE) {
        if (nMode == CGameEffect::TIMING_DELAYED_DURATION)
            effect->special = static_cast<int32_t>(effect->duration);
        const CComputedStats& stats = static_cast<CGameSprite&>(self).GetDerivedStats();
        const uint32_t nPercent =
            spellType == kSpellTypeMage ? stats.m_spellDurationModMage : stats.m_spellDurationModPriest;
        effect->duration = nPercent * effect->duration / 100;
    }
    self.AdjustSpellEffect(effect, level, spellNumber);
}

// Target types 3 to 5, which every casting hands out alike: a copy for each
// party member, or one for each object of the caster's area. Answers false
// for any other type and leaves the effect alone; otherwise the effect is
// used up. Without an area the effect is dropped.
bool HandOutWide(CGameAIBase& self, CGameEffect* effect)
{
    switch (effect->target) {
    case kToParty:
        if (CVtxGame* pGame = Game()) {
            for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
                const int32_t nMember = pGame->GetCharacterId(i);
                if (CGameEffect* pCopy = effect->Copy())
                    Send(new CMessageAddEffect(pCopy, self.m_id, nMember));
            }
        }
        break;
    case kToArea:
    case kToAreaOutsideParty:
        if (self.m_pArea != nullptr)
            self.m_pArea->ApplyEffectToAll(effect, effect->target == kToAreaOutsideParty);
        break;
    default:
        return false;
    }
    delete effect;
    return true;
}

// The spell's casting effects, handed out by a caster that is not a
// creature on the first turn of its cast; target is null for a cast at a
// point, which drops effects meant for the target.
void HandOutCastingEffects(CGameAIBase& self, CSpell& spell, const CResourceName& name, CGameObject* target)
{
    const int32_t nCount = spell.GetCastingEffectCount();
    for (int32_t n = 0; n < nCount; ++n) {
        CGameEffect* pEffect = spell.GetCastingEffect(n);
        if (pEffect == nullptr)
            continue;
        pEffect->sourceId = self.m_id;
        pEffect->targetPoint = self.m_pos;
        pEffect->targetId = target != nullptr ? target->GetId() : -1;
        pEffect->sourceResource = name;
        if (pEffect->target == kToCaster)
            self.AddEffect(pEffect, 1, 1);
        else if (pEffect->target == kToTarget && target != nullptr)
            Send(new CMessageAddEffect(pEffect, self.m_id, target->GetId()));
        else if (!HandOutWide(self, pEffect))
            delete pEffect;
    }
}

// A marked creature that starts a cast gets the force-visible effect on
// itself.
void MarkCaster(CGameSprite& caster)
{
    CGameEffectRecord record;
    InitEffectRecord(record, kOpcodeForceVisible);
    record.timing = kTimingPermanent;
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, caster.m_pos, caster.GetId(), caster.m_pos);
    if (pEffect != nullptr)
        Send(new CMessageAddEffect(pEffect, caster.GetId(), caster.GetId()));
}

// The first turn of a creature's timed cast: the glow, the mark and the
// casting sequence. A cast at a point switches the sequence first and marks
// the caster whatever it aims at.
void BeginCreatureCast(CGameSprite& caster, CSpell& spell, const SpellAbility& ability, const POINT& point,
                       CGameObject* target)
{
    const int16_t nSequence = ability.castingSpeed > kSlowCastingSpeed ? kSequenceCastSlow : kSequenceCastQuick;
    const bool bMarked = (caster.GetDerivedStats().m_stateFlags & kStateCastMarked) != 0;
    if (target == nullptr) {
        if (caster.m_sequence != nSequence)
            caster.SetSequence(nSequence);
        caster.StartCastingGlow(&spell, ability.record, point, nullptr);
        if (bMarked)
            MarkCaster(caster);
        return;
    }
    caster.StartCastingGlow(&spell, ability.record, point, target);
    if (bMarked && target != &caster)
        MarkCaster(caster);
    if (caster.m_sequence != nSequence)
        caster.SetSequence(nSequence);
}

// A cast at an object (target set) or at a point (target null), one turn:
// 0 while the cast goes on, -1 once the spell went off, -2 when it cannot.
int16_t RunCast(CGameAIBase& self, CGameObject* target, const POINT& point)
{
    const bool bNow = self.m_curAction.m_id == kActionCastNow;
    const CResourceName name = SpellNameOf(self);
    const int32_t nSpellNumber = SpellNumberOf(self, name);
    const int32_t nLevel = CasterLevelOf(self);
    HeldSpell held(name);
    CSpell& spell = held.Get();
    if (target != nullptr && !bNow && !self.CanCastSpellOn(&spell, target, name))
        return CGameAIBase::ACTION_ERROR;
    SpellAbility ability;
    const int32_t nAbility = ChooseAbility(spell, nLevel, ability);
    if (nAbility < 0)
        return CGameAIBase::ACTION_ERROR;

    const int32_t nCastingTime = (ability.castingSpeed * 51) >> 3;
    const bool bCreature = self.GetObjectType() == CGameObject::TYPE_CREATURE;
    if (bCreature && bNow) {
        static_cast<CGameSprite&>(self).StartCastingGlow(&spell, ability.record, point, target);
    } else if (bCreature) {
        CGameSprite& caster = static_cast<CGameSprite&>(self);
        const int16_t nNotedSequence = caster.m_sequence;
        caster.m_castingTime = ability.castingSpeed;
        if (self.m_actionTicks == 0)
            BeginCreatureCast(caster, spell, ability, point, target);
        if (self.m_actionTicks < nCastingTime) {
            // A slow cast shows its release frame ahead of the release.
            if (nNotedSequence == kSequenceCastSlow && nCastingTime == self.m_actionTicks + kReleaseLeadTurns)
                caster.GetAnimation().NextFrame();
            return CGameAIBase::ACTION_NORMAL;
        }
    } else if (self.m_actionTicks == 0) {
        HandOutCastingEffects(self, spell, name, target);
    } else if (self.m_actionTicks < nCastingTime) {
        return CGameAIBase::ACTION_NORMAL;
    }

    const int32_t nTargetId = target != nullptr ? target->GetId() : -1;
    const uint16_t nSpellType = spell.GetSpellType();
    CProjectile* pProjectile =
        CProjectile::CreateProjectile(ability.projectileType, &self, static_cast<int16_t>(nLevel), &spell);
    if (pProjectile != nullptr)
        pProjectile->m_applyEffectsFlag = (ability.flags & kAbilityFlagNoApply) == 0 ? 1 : 0;
    for (int32_t k = 0; k < ability.effectCount; ++k) {
        CGameEffect* pEffect = spell.GetAbilityEffect(nAbility, k);
        if (pEffect == nullptr)
            continue;
        pEffect->sourceId = self.m_id;
        pEffect->targetPoint = point;
        pEffect->sourceResource = name;
        pEffect->targetId = target != nullptr ? nTargetId : self.m_id;
        PrepareDuration(self, pEffect, nSpellType, nLevel, nSpellNumber);
        if (pEffect->target == kToCaster)
            Send(new CMessageAddEffect(pEffect, self.m_id, self.m_id));
        else if (pEffect->target == kToTarget && pProjectile != nullptr)
            pProjectile->AddEffect(pEffect);
        else if (!HandOutWide(self, pEffect))
            delete pEffect;
    }
    if (bCreature)
        static_cast<CGameSprite&>(self).ShowEventFeedback(kFeedbackSpellCast, nSpellType == kSpellTypeInnate ? 0 : 1,
                                                         0, 0, spell.GetName());
    if (pProjectile != nullptr)
        pProjectile->Fire(self.m_pArea, self.m_id, nTargetId, point.x, point.y, kFireHeight, 0);
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint != nullptr)
        g_pSpellVisualMode->activeTint->keepUntilEnd = 1;
    return CGameAIBase::ACTION_DONE;
}

} // namespace

// ---- Spell helpers ------------------------------------------------------------

// "SP", the kind ("PR" priest, "WI" wizard, "IN" anything else) and the
// number within the kind in three digits.
void CGameAIBase::GetSpellResRef(int32_t spellNumber, CResourceName& out)
{
    const int32_t nKind = spellNumber / 1000;
    const char* pKind = nKind == kKindPriest ? "PR" : nKind == kKindWizard ? "WI" : "IN";
    char text[16];
    std::snprintf(text, sizeof text, "SP%s%03d", pKind, spellNumber % 1000);
    out = text;
}

// Any object but a creature may be aimed at; a creature only when the spell
// has a first ability, and a dead one only by the two spells meant for the
// dead or when that ability does not aim at creatures.
BOOL CGameAIBase::CanCastSpellOn(CSpell* spell, CGameObject* target, const CResourceName& spellName)
{
    spell->Demand();
    struct Release {
        CSpell* spell;
        ~Release() { spell->Release(); }
    } release{spell};
    if (target->GetObjectType() != TYPE_CREATURE)
        return TRUE;
    SpellAbility ability;
    if (!ReadAbility(*spell, 0, ability))
        return FALSE;
    const BOOL bForTheDead = spellName == "SPPR502" || spellName == "SPIN108";
    const BOOL bDead = (static_cast<CGameSprite*>(target)->GetDerivedStats().m_stateFlags & kStateDead) != 0;
    return !(ability.targetKind == kTargetKindCreature && !bForTheDead && bDead);
}

namespace {

// Sets the duration together with the copy the effect's timing keeps.
void SetDuration(CGameEffect* effect, int32_t duration)
{
    effect->duration = static_cast<uint32_t>(duration);
    effect->durationSeconds = duration;
}

} // namespace

// The fixed per-spell rules by caster level; other spells keep the effect.
// The second duration field is the effect's special value.
void CGameAIBase::AdjustSpellEffect(CGameEffect* effect, int32_t casterLevel, int32_t spellNumber)
{
    const int32_t L = static_cast<int16_t>(casterLevel);
    const uint16_t nOpcode = effect->opcode;
    switch (spellNumber) {
    case 3101:
        if (nOpcode == 45)
            break;
        SetDuration(effect, std::min(5 * L, 30));
        // Without the variable the save bonus stays as the spell gives it.
        if (CGameVariable* pVariable = FindScriptVariable("GLOBAL", story::kTauntSaveBonus, nullptr))
            effect->saveBonus = pVariable->m_intValue;
        break;
    case 2104:
        SetDuration(effect, 5 * L + 5);
        effect->special = 15;
        break;
    case 2114:
        if (nOpcode != 8) {
            int32_t nRandom = 0;
            if (GetObjectType() == TYPE_CREATURE)
                nRandom = GetRandomInRange(16, static_cast<CGameSprite*>(this)->GetDerivedStats().m_luck);
            else
                nRandom = crt::rand() % 16;
            SetDuration(effect, 5 * L + 5 + nRandom);
        }
        effect->special = 15;
        break;
    case 2214:
        SetDuration(effect, 5 * L);
        effect->special = 15;
        break;
    case 2216:
        SetDuration(effect, 5 * L + 15);
        effect->special = 15;
        break;
    case 2311:
        SetDuration(effect, 5 * L);
        effect->special = 25;
        break;
    case 1104:
        SetDuration(effect, std::min(25 * L + 50, 300));
        break;
    case 2308: {
        // A number 0..14 that stays the same for the same caster.
        const int32_t K = static_cast<int32_t>(static_cast<uint32_t>(m_id) % 15);
        if (nOpcode == 195 || nOpcode == 207)
            break;
        if (nOpcode == 191) {
            SetDuration(effect, 5);
            effect->special = 7 + K;
        } else if (nOpcode == 174) {
            SetDuration(effect, 1);
            effect->special = 7 + K;
        } else {
            SetDuration(effect, 5 * L);
            effect->special = 7;
        }
        break;
    }
    case 2402:
        SetDuration(effect, L + 10);
        effect->special = 25;
        break;
    case 2401:
        if (nOpcode == 39) {
            SetDuration(effect, 10);
            effect->special = 100;
        }
        break;
    default:
        break;
    }
}

// ---- Casting actions ---------------------------------------------------------

int16_t CGameAIBase::CastSpellOnObject(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    return RunCast(*this, target, target->GetPos());
}

int16_t CGameAIBase::CastSpellOnPoint()
{
    return RunCast(*this, nullptr, m_curAction.m_point);
}

// The first ability's effects, at once and whatever the caster's level: no
// casting time, no projectile, no report.
int16_t CGameAIBase::ApplySpellEffectsNow(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    const CResourceName name = SpellNameOf(*this);
    const int32_t nSpellNumber = SpellNumberOf(*this, name);
    HeldSpell held(name);
    CSpell& spell = held.Get();
    if (!CanCastSpellOn(&spell, target, name))
        return ACTION_ERROR;
    SpellAbility ability;
    if (!ReadAbility(spell, 0, ability))
        return ACTION_ERROR;
    const uint16_t nSpellType = spell.GetSpellType();
    for (int32_t k = 0; k < ability.effectCount; ++k) {
        CGameEffect* pEffect = spell.GetAbilityEffect(0, k);
        if (pEffect == nullptr)
            continue;
        pEffect->source = m_pos;
        pEffect->sourceId = m_id;
        pEffect->targetPoint = target->GetPos();
        pEffect->sourceResource = name;
        PrepareDuration(*this, pEffect, nSpellType, ability.minLevel, nSpellNumber);
        if (pEffect->target == kToCaster)
            Send(new CMessageAddEffect(pEffect, m_id, m_id));
        else if (pEffect->target == kToTarget)
            Send(new CMessageAddEffect(pEffect, m_id, target->GetId()));
        else if (!HandOutWide(*this, pEffect))
            delete pEffect;
    }
    return ACTION_DONE;
}
