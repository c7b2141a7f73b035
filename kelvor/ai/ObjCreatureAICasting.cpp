// The creature's spell-casting actions: at an object (31 and 191) and at a
// point (95 and 192). A cast runs over many ticks: the caster turns to its
// target, walks into range and sight when it must, waits for its casting
// counter, uses up a memorised copy, glows and plays its casting sequence
// for the casting time, and then either fizzles or releases the spell, whose
// effects go out by their target kind and in a projectile fired at the
// target. Also the pieces the item-use actions share with the casts. Runs on
// the game tick; other objects are changed through messages.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

// File-local pieces live in a named namespace: the folder is compiled in
// unity batches, where unnamed namespaces of neighbouring files meet.
namespace spellcast {

// State bits of the active derived statistics read here.
using creatureai::kStateSilenced;
using creatureai::kStateInvisible;

constexpr uint16_t kOpcodeForceVisible = CGameEffect::OPCODE_FORCE_VISIBLE;
constexpr int16_t kTriggerTargetUnseen = 38;
constexpr int32_t kStatusTargetUnseen = 32;
constexpr int32_t kStatusDone = 64;
constexpr int16_t kEventSpellCast = 5;

constexpr uint16_t kSpellTypeMage = 1;
constexpr uint16_t kSpellTypePriest = 2;
// Innate abilities of this kind are reported without the casting word.
constexpr uint16_t kSpellTypeQuiet = 4;

constexpr int16_t kSequenceCastQuick = 2;
constexpr int16_t kSequenceCastSlow = 3;
// From this casting time on the slow sequence plays.
constexpr int16_t kSlowCastingTime = 3;
// The slow sequence steps one extra frame this many ticks before release.
constexpr int16_t kReleaseFrameLead = 12;

// Ability flag: the projectile does not tell its target who hit it.
constexpr uint16_t kAbilityNoHitTriggers = 0x400;

// Target kinds of an effect record.
constexpr uint8_t kToCaster = 1;
constexpr uint8_t kToProjectile = 2;
constexpr uint8_t kToParty = 3;
constexpr uint8_t kToArea = 4;
constexpr uint8_t kToAreaOutsideParty = 5;

// The two spells that may be cast at a dead creature anywhere: no range,
// no line of sight, no walking.
constexpr const char* kSpellsForTheDead[] = {"SPIN108", "SPPR502"};
// Innate abilities an object cast uses without a memorised copy.
constexpr const char* kSpellsWithoutCopy[] = {"SPIN101", "SPIN103"};

BOOL IsOneOf(const CString& sName, const char* const (&names)[2])
{
    for (const char* pName : names) {
        if (std::strcmp(static_cast<LPCSTR>(sName), pName) == 0)
            return TRUE;
    }
    return FALSE;
}

// The spell the action names: its first string, or the spell of number
// int1 when that is empty.
CString SpellNameOf(CGameSprite& self)
{
    if (!self.m_curAction.m_string1.IsEmpty())
        return self.m_curAction.m_string1;
    CResourceName name;
    self.GetSpellResRef(self.m_curAction.m_int1, name);
    return name.GetString();
}

int32_t SpellNumberOf(const CGameSprite& self)
{
    if (self.m_curAction.m_string1.IsEmpty())
        return self.m_curAction.m_int1;
    return creatureai::SpellNumberFromName(static_cast<LPCSTR>(self.m_curAction.m_string1));
}

// The fields of a spell ability record the casts read.
struct SpellAbility {
    const BYTE* record = nullptr;
    int32_t index = -1;
    uint16_t flags = 0;
    int16_t castingTime = 0;
    uint16_t effectCount = 0;
    uint16_t projectileType = 0;
};

// The ability in effect: the last one, in order, whose minimum level the
// caster reaches; the walk stops at the first that asks for more. False
// when even the first does.
bool FindAbility(CSpell& spell, int32_t nCasterLevel, SpellAbility& out)
{
    const int32_t nCount = spell.GetAbilityCount();
    for (int32_t n = 0; n < nCount; ++n) {
        const BYTE* pRecord = spell.GetAbility(n);
        if (pRecord == nullptr || platform::ReadLE16(pRecord + CSpell::AbilityMinLevelOffset) > nCasterLevel)
            break;
        out.record = pRecord;
        out.index = n;
        out.flags = platform::ReadLE16(pRecord + CSpell::AbilityFlagsOffset);
        out.castingTime = static_cast<int16_t>(platform::ReadLE16(pRecord + CSpell::AbilityCastingSpeedOffset));
        out.effectCount = platform::ReadLE16(pRecord + CSpell::AbilityEffectCountOffset);
        out.projectileType = platform::ReadLE16(pRecord + CSpell::AbilityProjectileOffset);
    }
    return out.record != nullptr;
}

// The ticks a casting time lasts: eight units to a round of 51 ticks.
int32_t CastingThreshold(int16_t nCastingTime)
{
    return (static_cast<int32_t>(nCastingTime) * 51) >> 3;
}

// The spell a tick works with before the copy is used: the one being cast,
// or a temporary one made for this tick; demanded for the tick and given
// back (the temporary one freed) by the destructor.
class TickSpell {
public:
    TickSpell(CSpell* pCast, const CString& sName)
    {
        if (pCast == nullptr) {
            m_pOwn = new (std::nothrow) CSpell;
            if (m_pOwn != nullptr)
                m_pOwn->SetResRef(CResourceName(sName), TRUE);
            pCast = m_pOwn;
        }
        m_pSpell = pCast;
        if (m_pSpell != nullptr)
            m_pSpell->Demand();
    }
    ~TickSpell()
    {
        if (m_pSpell != nullptr)
            m_pSpell->Release();
        delete m_pOwn;
    }
    TickSpell(const TickSpell&) = delete;
    TickSpell& operator=(const TickSpell&) = delete;
    CSpell* Get() const { return m_pSpell; }

private:
    CSpell* m_pSpell = nullptr;
    CSpell* m_pOwn = nullptr;
};

// The memorised list a spell of level L and kind k is looked for in, and the
// flag that disables that list: priest levels above 6 use the sixth list,
// mage levels above 9 the ninth, every other kind the innate list.
CTypedPtrList<CPtrList, CMemorizedSpell*>& MemorisedList(CGameSprite& self, uint16_t nType, int32_t nLevel,
                                                         uint32_t& nDisabled)
{
    const uint32_t* pDisabled = self.m_derivedStats.m_disabledSpellTypes;
    if (nType == kSpellTypePriest) {
        nDisabled = pDisabled[1];
        return self.m_memorizedPriest[std::min<int32_t>(nLevel, CGameSprite::NUM_PRIEST_LEVELS) - 1];
    }
    if (nType == kSpellTypeMage) {
        nDisabled = pDisabled[0];
        return self.m_memorizedMage[std::min<int32_t>(nLevel, CGameSprite::NUM_MAGE_LEVELS) - 1];
    }
    nDisabled = pDisabled[2];
    return self.m_memorizedInnate;
}

// Uses up the first ready memorised copy of the spell being cast (its name
// compared exactly) and shows one copy less on the action bar. False when
// there is none, when the list is disabled, or for a level below 1, which
// has no list.
BOOL UseMemorisedCopy(CGameSprite& self, const CString& sName)
{
    CSpell& spell = *self.m_castSpell;
    const int32_t nLevel = spell.GetLevel();
    if (nLevel < 1)
        return FALSE;
    uint32_t nDisabled = 0;
    CTypedPtrList<CPtrList, CMemorizedSpell*>& list = MemorisedList(self, spell.GetSpellType(), nLevel, nDisabled);
    if (nDisabled != 0)
        return FALSE;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CMemorizedSpell* pEntry = list.GetNext(pos);
        if (pEntry->m_resRef == sName && (pEntry->m_flags & CMemorizedSpell::FLAG_READY) != 0) {
            pEntry->m_flags &= ~CMemorizedSpell::FLAG_READY;
            CAbilityKey key;
            key.m_type = 1;
            key.m_slot = -1;
            key.m_ability = -1;
            key.m_resRef = CResourceName(sName);
            key.m_target = -1;
            self.UpdateQuickSlots(key, -1, FALSE);
            return TRUE;
        }
    }
    return FALSE;
}

// The tick the copy is used: the caster shows itself when invisible (for a
// cast at an object only when aimed at another), the spell being cast is
// made anew and counted, and a memorised copy is used when the action asks
// for one. -2 when that fails, else 0.
int16_t UseCast(CGameSprite& self, const CString& sName, BOOL bShowSelf, BOOL bNeedsCopy)
{
    if (bShowSelf && (self.m_derivedStats.m_stateFlags & kStateInvisible) != 0)
        creatureai::ShowCasterVisible(self);
    delete self.m_castSpell;
    self.m_castSpell = new (std::nothrow) CSpell;
    if (self.m_castSpell == nullptr)
        return CGameAIBase::ACTION_ERROR;
    // The spell being cast keeps only its load request between ticks (a new
    // action deletes it as it stands); each tick demands what it reads.
    self.m_castSpell->SetResRef(CResourceName(sName), TRUE);
    self.m_stats.AddSpellUse(CResourceName(sName));
    if (!bNeedsCopy)
        return 0;
    self.m_castSpell->Demand();
    const BOOL bUsed = UseMemorisedCopy(self, sName);
    self.m_castSpell->Release();
    if (!bUsed) {
        delete self.m_castSpell;
        self.m_castSpell = nullptr;
        return CGameAIBase::ACTION_ERROR;
    }
    return 0;
}

// Where a spell goes: the target's point and id, or for a cast at a point
// the point and no object.
struct Aim {
    POINT point;
    CGameObject* target;
};

// The percentage of the caster's duration modifier for the spell's kind;
// other kinds keep their durations.
void ScaleDuration(CGameSprite& self, CGameEffect& effect, uint16_t nType)
{
    if (nType == kSpellTypeMage)
        effect.duration = effect.duration * self.m_derivedStats.m_spellDurationModMage / 100;
    else if (nType == kSpellTypePriest)
        effect.duration = effect.duration * self.m_derivedStats.m_spellDurationModPriest / 100;
}

// The spell goes off: its effects are handed out and the projectile fired.
// The demand of the spell being cast is given back on every way out. -2
// for a projectile type without a projectile class, before anything is
// handed out; -1 otherwise.
int16_t Release(CGameSprite& self, const SpellAbility& ability, const Aim& aim)
{
    CSpell& spell = *self.m_castSpell;
    const int32_t nCasterLevel = self.GetCasterLevel(&spell);
    CProjectile* pProjectile =
        CProjectile::CreateProjectile(ability.projectileType, &self, static_cast<int16_t>(nCasterLevel), nullptr);
    if (pProjectile == nullptr) {
        spell.Release();
        return CGameAIBase::ACTION_ERROR;
    }
    self.m_castProjectile = pProjectile;
    self.PlayCastingSound(&spell, ability.record);
    pProjectile->m_sendHitTriggersFlag = (ability.flags & kAbilityNoHitTriggers) == 0 ? 1 : 0;

    const uint16_t nType = spell.GetSpellType();
    const int32_t nSpellNumber = SpellNumberOf(self);
    const int32_t nTargetId = aim.target != nullptr ? aim.target->GetId() : self.GetId();
    for (int32_t j = 0; j < ability.effectCount; ++j) {
        CGameEffect* pEffect = spell.GetAbilityEffect(ability.index, j);
        if (pEffect == nullptr)
            continue;
        pEffect->source = self.m_pos;
        pEffect->sourceId = self.GetId();
        pEffect->targetPoint = aim.point;
        pEffect->sourceResource = spell.m_name;
        pEffect->targetId = nTargetId;
        const uint16_t nMode = static_cast<uint16_t>(pEffect->timing & ~CGameEffect::TIMING_DISPELLABLE);
        if (nMode == CGameEffect::TIMING_DURATION)
            ScaleDuration(self, *pEffect, nType);
        if (nMode == CGameEffect::TIMING_DURATION || nMode == CGameEffect::TIMING_DELAYED_DURATION)
            self.AdjustSpellEffect(pEffect, nCasterLevel, nSpellNumber);
        if (pEffect->target != kToCaster) {
            creatureai::HandOutByTargetKind(self, pEffect, *pProjectile);
        } else if (aim.target != nullptr) {
            // A cast at an object applies the caster's own effects at once.
            pEffect->targetId = self.GetId();
            self.AddEffect(pEffect, 1, 0);
        } else {
            PostGameMessage(new CMessageAddEffect(pEffect, self.GetId(), self.GetId()));
        }
    }

    self.ShowEventFeedback(kEventSpellCast, nType == kSpellTypeQuiet ? 0 : 1, 0, 0, spell.GetName());
    const int32_t nHeight = pProjectile->GetLaunchHeight(&self);
    self.m_castProjectile = nullptr;
    pProjectile->Fire(self.m_pArea, self.GetId(), aim.target != nullptr ? aim.target->GetId() : -1, aim.point.x,
                      aim.point.y, nHeight, 0);
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint != nullptr)
        g_pSpellVisualMode->activeTint->keepUntilEnd = 1;
    spell.Release();
    self.ShowStatusFeedback(kStatusDone);
    return CGameAIBase::ACTION_DONE;
}

// The casting stage, on every tick once the copy is used: the glow and the
// sequence when the cast starts, the wait for the casting time, the fizzle
// roll and the release. bStart: the glow and sequence are due on this tick;
// bMarkStarted: the cast records that they came (a cast at an object).
int16_t RunCasting(CGameSprite& self, const Aim& aim, BOOL bStart, BOOL bMarkStarted, int16_t nSequenceAtStart)
{
    if (self.m_castSpell == nullptr)
        return 1;
    CSpell& spell = *self.m_castSpell;
    spell.Demand();
    SpellAbility ability;
    if (!FindAbility(spell, self.GetCasterLevel(&spell), ability)) {
        spell.Release();
        return CGameAIBase::ACTION_ERROR;
    }
    self.m_castingTime = ability.castingTime;
    if (bStart) {
        self.StartCastingGlow(&spell, ability.record, aim.point, aim.target);
        if (bMarkStarted)
            self.m_castStarted = 1;
        const int16_t nSequence = ability.castingTime < kSlowCastingTime ? kSequenceCastQuick : kSequenceCastSlow;
        if (nSequenceAtStart != nSequence)
            self.SetSequence(nSequence);
    }
    const int32_t nThreshold = CastingThreshold(ability.castingTime);
    if (self.m_castTicks < nThreshold) {
        if (self.m_castInterrupted != 0) {
            // The copy is gone and nothing is cast.
            spell.Release();
            return CGameAIBase::ACTION_DONE;
        }
        if (self.m_sequence == kSequenceCastSlow && self.m_castTicks == nThreshold - kReleaseFrameLead)
            self.GetAnimation().NextFrame();
        spell.Release();
        return 0;
    }
    const uint16_t nType = spell.GetSpellType();
    const int32_t nRoll = GetRandomInRange(100, 0);
    const BOOL bFizzle = (nType == kSpellTypeMage && nRoll < self.m_derivedStats.m_spellFailureMage) ||
                         (nType == kSpellTypePriest && nRoll < self.m_derivedStats.m_spellFailurePriest) ||
                         self.m_castInterrupted != 0;
    if (bFizzle) {
        spell.Release();
        creatureai::ShowFizzleVisual(self);
        if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint != nullptr)
            g_pSpellVisualMode->activeTint->Reverse();
        return CGameAIBase::ACTION_ERROR;
    }
    return Release(self, ability, aim);
}

// A projectile left from an earlier action is dropped on the first tick.
void DropLeftoverProjectile(CGameSprite& self)
{
    if (self.m_actionTicks == 0 && self.m_castProjectile != nullptr) {
        delete self.m_castProjectile;
        self.m_castProjectile = nullptr;
    }
}

// Arms the casting counter once an earlier cast or use has let it go.
void ArmCounter(CGameSprite& self)
{
    if (self.m_castTicks == -1) {
        self.m_castTicks = 0;
        self.m_castCounting = 1;
    }
}

} // namespace spellcast

// ---- Pieces shared with the item-use actions ----------------------------------------

void creatureai::ShowCasterVisible(CGameSprite& caster)
{
    CGameEffectRecord record;
    InitEffectRecord(record, spellcast::kOpcodeForceVisible);
    record.timing = CGameEffect::TIMING_PERMANENT;
    const POINT none = {-1, -1};
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, caster.m_pos, caster.GetId(), none);
    if (pEffect != nullptr)
        PostGameMessage(new CMessageAddEffect(pEffect, caster.GetId(), caster.GetId()));
}

void creatureai::ShowFizzleVisual(CGameSprite& caster)
{
    CSpellVisualCell* pVisual = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, 0x40, 0, 0, 1);
    pVisual->PlaceInArea(caster.m_pArea, caster.m_pos, caster.GetPosZ(), CGameObject::LIST_FRONT,
                         CResourceName("MAGIC01"), 3, 0, 1);
}

void creatureai::HandOutByTargetKind(CGameSprite& caster, CGameEffect* pEffect, CProjectile& projectile)
{
    switch (pEffect->target) {
    case spellcast::kToProjectile:
        projectile.AddEffect(pEffect);
        return;
    case spellcast::kToParty:
        if (CVtxGame* pGame = Game()) {
            for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
                if (CGameEffect* pCopy = pEffect->Copy())
                    PostGameMessage(new CMessageAddEffect(pCopy, caster.GetId(), pGame->GetCharacterId(i)));
            }
        }
        break;
    case spellcast::kToArea:
    case spellcast::kToAreaOutsideParty:
        if (caster.m_pArea != nullptr)
            caster.m_pArea->ApplyEffectToAll(pEffect, pEffect->target == spellcast::kToAreaOutsideParty);
        break;
    default:
        break;
    }
    delete pEffect;
}

// ---- The handlers ---------------------------------------------------------------------

int16_t CGameSprite::CastSpell(CGameObject* target)
{
    const int16_t nSequenceAtStart = m_sequence;
    m_pendingButton.m_key.m_resRef = CResourceName();
    spellcast::DropLeftoverProjectile(*this);
    if (target == nullptr)
        return ACTION_ERROR;
    // An unseen creature cannot be aimed at; the caster's script hears of it.
    if (target->GetObjectType() == TYPE_CREATURE && target != this &&
        (static_cast<CGameSprite*>(target)->m_derivedStats.m_stateFlags & spellcast::kStateInvisible) != 0) {
        ShowStatusFeedback(spellcast::kStatusTargetUnseen);
        PostGameMessage(new CMessageAddTrigger(
            CScriptTrigger(spellcast::kTriggerTargetUnseen, m_curAction.m_selector2, 0), m_id, m_id));
        return ACTION_ERROR;
    }
    const POINT targetPos = target->GetPos();
    if (m_direction != GetDirectionTo(targetPos)) {
        PostGameMessage(new CMessageTurnTowards(targetPos, m_id, m_id));
        return 0;
    }
    // The protagonist's changed appearance ends when it casts.
    CVtxGame* pGame = Game();
    if (pGame != nullptr && GetCompanionIndex(GetScriptName()) == 0 && pGame->GetAppearance() == 1)
        pGame->SetProtagonistAppearance(0, 0);

    const CString sName = spellcast::SpellNameOf(*this);
    if (m_castStarted == 0) {
        spellcast::TickSpell spell(m_castSpell, sName);
        if (spell.Get() == nullptr)
            return ACTION_ERROR;
        if (!spellcast::IsOneOf(sName, spellcast::kSpellsForTheDead)) {
            if (!CanCastSpellOn(spell.Get(), target, CResourceName(sName)))
                return ACTION_ERROR;
            if (IsInSpellRange(spell.Get(), targetPos) && m_pArea != nullptr &&
                m_pArea->CheckLOS(m_pos, targetPos, m_sightTerrainTable, 0)) {
                PostGameMessage(new CMessageClearPath(m_id, m_id));
            } else {
                const int16_t nMove = MoveToObject(target);
                if (nMove != ACTION_DONE)
                    return nMove;
            }
        }
        spellcast::ArmCounter(*this);
    }

    if (m_castTicks == 0) {
        const BOOL bNeedsCopy = m_curAction.m_id == creatureai::kActionCastSpell &&
                                !spellcast::IsOneOf(sName, spellcast::kSpellsWithoutCopy);
        const int16_t nUse = spellcast::UseCast(*this, sName, target->GetId() != m_id, bNeedsCopy);
        if (nUse != 0)
            return nUse;
    }

    return spellcast::RunCasting(*this, {targetPos, target}, m_castStarted == 0, TRUE, nSequenceAtStart);
}

int16_t CGameSprite::CastSpellAtPoint()
{
    const int16_t nSequenceAtStart = m_sequence;
    spellcast::DropLeftoverProjectile(*this);
    const POINT point = m_curAction.m_point;
    if (m_direction != GetDirectionTo(point)) {
        PostGameMessage(new CMessageTurnTowards(point, m_id, m_id));
        return 0;
    }
    if ((m_derivedStats.m_stateFlags & spellcast::kStateSilenced) != 0)
        return ACTION_ERROR;

    const CString sName = spellcast::SpellNameOf(*this);
    {
        spellcast::TickSpell spell(m_castSpell, sName);
        if (spell.Get() == nullptr)
            return ACTION_ERROR;
        if (IsInSpellRange(spell.Get(), point) && m_pArea != nullptr &&
            m_pArea->CheckLOS(m_pos, point, m_sightTerrainTable, 0)) {
            PostGameMessage(new CMessageClearPath(m_id, m_id));
        } else {
            const int16_t nMove = WalkToPoint(point);
            if (nMove != ACTION_DONE)
                return nMove;
        }
        spellcast::ArmCounter(*this);
    }

    const BOOL bUseTick = m_castTicks == 0;
    if (bUseTick) {
        const int16_t nUse =
            spellcast::UseCast(*this, sName, TRUE, m_curAction.m_id == creatureai::kActionCastSpellAtPoint);
        if (nUse != 0)
            return nUse;
    }
    return spellcast::RunCasting(*this, {point, nullptr}, bUseTick, FALSE, nSequenceAtStart);
}
