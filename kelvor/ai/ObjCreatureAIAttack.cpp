// The creature's attack actions and its combat rounds: the handlers of the
// attack ids and of the attack on the nearest creature of a kind, the step
// that plays one tick of a round from the animation's timing table, the roll
// to hit, the damage effect of a hit and the proficiency for a weapon.
// Everything runs on the game tick; other objects change only through
// messages.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "ai/ItemAbilityRecord.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "util/ByteOrder.h"

#include <algorithm>

using namespace creatureai;

// Named rather than anonymous: the folder is compiled in unity batches.
namespace creatureattack {

// ---- The item ability record --------------------------------------------------

using itemability::Ability;
using itemability::kTypeMelee;
using itemability::kTypeMissile;
using itemability::kTypeLauncher;
using itemability::kChargesKeptWhenUsedUp;
using itemability::kFlagAddsStrength;

// The to-hit value of an ability that never misses.
constexpr int16_t kSureHit = 32767;

// A null pointer is a normal argument here: ItemAbility passes one for a missing item, and
// AttackNearest reads the record before it has tested it.
inline Ability ReadAbility(const BYTE* p)
{
    return itemability::Read(p);
}

Ability ItemAbility(CItem* pItem, int32_t nAbility)
{
    return ReadAbility(pItem != nullptr ? pItem->GetAbility(nAbility) : nullptr);
}

// Dice count only when both numbers are positive. A flat bonus is not dice, which matters in
// CreateDamageEffect, where a weapon with dice does at least 1 point.
bool HasDice(const Ability& a)
{
    return a.dieCount > 0 && a.dieSides > 0;
}

// ---- Creature state bits (active statistics) --------------------------------

using creatureai::kStateLying;
// Worth 2 points on the attacker's side twice over, once in the to-hit total and once in the
// damage.
constexpr uint32_t kStateBlessed = 0x2;
// Read from the target, not from the attacker. RollToHit returns before it looks at a rolled 1 or
// 20, so such a hit is not critical.
constexpr uint32_t kStateAlwaysHit = 0x20;
using creatureai::kStateDead;
// Read from the attacker: a 20 still hits, but it does not become critical.
constexpr uint32_t kStateNoCritical = 0x8000;
// Turns an attacker's roll of 17, 18 or 19 into a 20.
constexpr uint32_t kStateKeenEdge = 0x10000;
using creatureai::kStateInvisible;

uint32_t State(const CGameSprite& creature)
{
    return creature.m_derivedStats.m_stateFlags;
}

// ---- Codes, ids and numbers ------------------------------------------------

// Trigger ids sent by the attack.
constexpr int16_t kTriggerAttacked = 2;
// The creature sends this to itself, with the resource name of the refused weapon as the trigger's
// string.
constexpr int16_t kTriggerWeaponUnusable = 9;
constexpr int16_t kTriggerHit = 32;
constexpr int16_t kTriggerTargetUnreachable = 38;

// Sequences the round shows.
constexpr uint8_t kSequenceAttack = 0;
constexpr uint8_t kSequenceReady = 8;

// Codes of the timing tables.
constexpr uint8_t kCodeReady = 0;
constexpr uint8_t kCodeSwing = 6;
constexpr uint8_t kCodeWindUp = 7;
constexpr uint8_t kCodeRecover = 8;
constexpr uint8_t kCodeStrike = 9;
// Codes 10 to 14 open attacks 1 to 5 of the round. Code 15 ends the round, so AttackStep must test
// it before it tests for codes from 10 upwards.
constexpr uint8_t kCodeFirstAttack = 10;
constexpr uint8_t kCodeRoundOver = 15;

// Event and status feedback codes.
constexpr int16_t kEventBackstab = 1;
constexpr int16_t kEventCritical = 2;
constexpr int16_t kEventCriticalMiss = 3;
constexpr int16_t kEventToHitRoll = 4;
constexpr int16_t kEventAttacks = 6;
constexpr int16_t kEventNoBackstab = 28;
constexpr int16_t kEventImmune = 37;
constexpr int16_t kEventCriticalAvoided = 40;
constexpr int32_t kStatusWeaponUnusable = 1;
constexpr int32_t kStatusNoTarget = 32;
constexpr int32_t kStatusRoundDone = 64;

constexpr uint16_t kOpcodeDamage = CGameEffect::OPCODE_DAMAGE;
constexpr uint16_t kOpcodeForceVisible = CGameEffect::OPCODE_FORCE_VISIBLE;

// Battle music: song type 3, with its transition value.
constexpr int16_t kSongBattle = 3;
constexpr int32_t kBattleTransition = 0x101F4;
// The battle cry of the sound set.
constexpr uint8_t kSoundSetBattleCry = 10;

// The script allowed to attack invisible creatures it hunts.
constexpr const char* kSeesInvisibleScript = "SHADOWHUNTER";

// Animations whose attack rolls follow the party's tokens instead of the
// dead's truce.
constexpr uint16_t kTokenAnimations[] = {0xE039, 0xE04E, 0xE04F};
// The animation (low 12 bits) that gains from the effect-set combat bonus.
constexpr uint16_t kBonusAnimation = 0x32;
// Classes that gain against their racial enemy.
constexpr uint8_t kRangerClass = 12;
constexpr uint8_t kRangerClericClass = 18;

// The critical-hit marks of party characters, by companion index.
constexpr int32_t kCriticalMarks[8] = {1, 2, 128, 4, 8, 16, 32, 64};
// The companion whose item in slot 7 turns critical hits away.
constexpr int32_t kCriticalGuardCompanion = 5;
// Whatever item lies in this slot counts, since RollToHit only tests that the slot is not empty.
constexpr int32_t kCriticalGuardSlot = 7;

// Without a game the answer is false, so the creature is then treated as standing outside the
// party.
bool IsPartyMember(int32_t nId)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(nId) != -1;
}

void Post(CMessage* pMessage)
{
    PostGameMessage(pMessage);
}

void SendTrigger(int16_t nTrigger, const CAIObjectType& selector, int32_t nFrom, int32_t nTo)
{
    Post(new CMessageAddTrigger(CScriptTrigger(nTrigger, selector, 0), nFrom, nTo));
}

// The creature switches its sequence at the next tick unless it shows it
// already.
void ShowSequence(CGameSprite& self, uint8_t nSequence)
{
    if (self.m_sequence != nSequence)
        Post(new CMessageSetSequence(nSequence, self.m_id, self.m_id));
}

uint16_t AnimationId(CGameSprite& creature)
{
    // The offset constant counts from the start of a larger record, while m_baseStats begins at
    // BASE_STATS_OFFSET, so that much is taken off. The value is stored little-endian.
    return platform::ReadLE16(creature.m_baseStats + (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET));
}

bool IsRacialEnemy(CGameSprite& self, uint8_t nTargetRace)
{
    // Both the race and the class must match. The result is worth 4 points in RollToHit and
    // another 4 in CreateDamageEffect.
    const uint8_t nClass = self.m_typeAI.m_class;
    return nTargetRace == self.m_derivedStats.m_hatedRace &&
           (nClass == kRangerClass || nClass == kRangerClericClass);
}

// The armour modifier that meets a damage type; type 5 meets the crushing
// one, unknown types none.
int16_t ArmourModifier(const CComputedStats& stats, uint16_t nDamageType)
{
    // RollToHit adds the result to the attacker's total, so a positive modifier makes the target
    // easier to hit.
    switch (nDamageType) {
    case 1:
        return stats.m_acPiercingMod;
    case 2:
    case 5:
        return stats.m_acCrushingMod;
    case 3:
        return stats.m_acSlashingMod;
    case 4:
        return stats.m_acMissileMod;
    default:
        return 0;
    }
}

// The second parameter of the damage effect: the damage kind's bit.
int32_t DamageTypeFlag(uint16_t nDamageType)
{
    // Type 2 falls to the default and carries no bit, whereas type 5, which shares its armour
    // modifier, has a bit of its own.
    switch (nDamageType) {
    case 1:
        return 0x100000;
    case 3:
        return 0x1000000;
    case 4:
        return 0x800000;
    case 5:
        return 0x8000000;
    default:
        return 0;
    }
}

// The weapon as the target's weapon immunities see it: its item type, flag
// word and enchantment, read from the item in the entry's own layout.
CWeaponImmunityEntry WeaponEntry(CItem* pItem)
{
    // Without an item the entry keeps its constructed values and is still matched against the
    // immunities.
    CWeaponImmunityEntry entry;
    if (pItem != nullptr)
        pItem->GetInfo(entry.m_key, entry.m_flags, entry.m_mask, entry.m_level);
    return entry;
}

// The dice of an ability and its bonus.
int32_t RollDamage(const Ability& a, int32_t nLuck)
{
    // Each die adds 1 to a draw that starts at zero: two dice with draws 3 and 0 and a bonus of 3
    // give 4 + 1 + 3 = 8. With no dice only the bonus is left, and a negative bonus can take the
    // sum below zero, which CreateDamageEffect corrects.
    int32_t nDamage = 0;
    for (uint16_t i = 0; i < a.dieCount; ++i)
        nDamage += 1 + GetRandomInRange(a.dieSides, nLuck);
    return nDamage + a.damageBonus;
}

// Cells between two area points, as squares of the column and row
// differences.
int32_t CellDx(const POINT& a, const POINT& b)
{
    // Each coordinate is divided before the subtraction, so whole cells are compared and not
    // pixels: x values 31 and 32 lie one cell apart, while 16 and 31 lie in the same cell. A cell
    // is 16 wide and 12 high.
    return a.x / 16 - b.x / 16;
}
int32_t CellDy(const POINT& a, const POINT& b)
{
    return a.y / 12 - b.y / 12;
}

int32_t Square(int32_t n)
{
    return n * n;
}

// Whether the target is within reach of the weapon ability and in sight.
bool IsInReach(CGameSprite& self, CGameSprite& target, const Ability& ability, CItem* pAmmunition)
{
    const int32_t dx = CellDx(self.m_pos, target.m_pos);
    const int32_t dy = CellDy(self.m_pos, target.m_pos);
    int32_t d2 = 0;
    int32_t nRange = ability.range;
    // A missile measures the straight distance, other weapons the larger of the two differences,
    // so that a diagonal step counts as one cell. For 3 columns and 4 rows the squares are 25 for
    // a missile and 16 otherwise.
    if (ability.type == kTypeMissile) {
        d2 = Square(dx) + Square(dy);
        // The longer of the two ranges wins; ammunition can extend the reach of the weapon but not
        // shorten it.
        if (pAmmunition != nullptr)
            nRange = std::max<int32_t>(nRange, ItemAbility(pAmmunition, 0).range);
    } else {
        d2 = Square(std::max(std::abs(dx), std::abs(dy)));
    }
    // One cell is added to the range, plus a term for the size of both creatures. With range 1 and
    // a size term of 0, r is 2 and a melee target two cells off on the diagonal is in reach, as 4
    // <= 4.
    const int32_t r = nRange + 1 +
                      GetReachSizeTerm(self.m_animation.GetPersonalSpace(), target.m_animation.GetPersonalSpace());
    // While AttackStep has m_useInReach set, one more cell is allowed, so a target that steps back
    // a cell does not break off a blow already begun. With r = 2 a distance of 3 then still
    // passes, as 9 <= 9.
    const bool bNear = d2 <= Square(r) || (self.m_useInReach != 0 && d2 <= Square(r + 1));
    if (!bNear)
        return false;
    if (self.m_pArea == nullptr)
        return false;
    // Sight is tested last, only for a target that is near enough and when the creature has an
    // area.
    return self.m_pArea->CheckLOS(self.m_pos, target.m_pos, self.m_sightTerrainTable, self.IsControllable(0)) != 0;
}

// The battle music of the creature's area.
void StartBattleMusic(CGameSprite& self)
{
    if (self.m_pArea == nullptr)
        return;
    // The position is saved before the song changes. Both handlers come here on each tick that
    // finds a usable weapon, not only on the first.
    self.m_pArea->SaveMusicPosition();
    self.m_pArea->PlaySong(kSongBattle, kBattleTransition);
}

// A creature outside the party always cries out at the start of an attack,
// a party member one time in six.
void BattleCry(CGameSprite& self)
{
    if (IsPartyMember(self.m_id) && GetRandomInRange(6, 0) != 0)
        return;
    Post(new CMessagePlaySoundSetEntry(kSoundSetBattleCry, 1, 1, -1, self.m_id, self.m_id));
}

// Hands an effect of an item ability to those its target byte names.
void DeliverEffect(CGameSprite& self, CGameSprite& target, CGameEffect* pEffect)
{
    CVtxGame* pGame = Game();
    // This function takes over pEffect in every case: it goes into a message or is deleted here,
    // so the caller must not touch it afterwards.
    switch (pEffect->target) {
    case 1:
        Post(new CMessageAddEffect(pEffect, self.m_id, self.m_id));
        break;
    case 2:
        Post(new CMessageAddEffect(pEffect, self.m_id, target.m_id));
        break;
    case 3:
        // Each member gets a copy of its own, because one effect cannot belong to several
        // messages; the original is deleted after the loop, also when there is no game or no
        // member.
        for (int16_t n = 0; pGame != nullptr && n < pGame->m_partyCount; ++n) {
            const int32_t nMember = pGame->GetCharacterId(n);
            if (nMember != -1)
                Post(new CMessageAddEffect(pEffect->Copy(), self.m_id, nMember));
        }
        delete pEffect;
        break;
    case 4:
    case 5:
        // The effect is deleted right after the call, so the area must not hold on to this
        // pointer.
        if (self.m_pArea != nullptr)
            self.m_pArea->ApplyEffectToAll(pEffect, pEffect->target == 5);
        delete pEffect;
        break;
    default:
        delete pEffect;
        break;
    }
}

// The effect blocks of a melee hit: the weapon ability's, then the first
// ability of the ammunition.
void DeliverAbilityEffects(CGameSprite& self, CGameSprite& target, CItem* pItem, int32_t nAbility)
{
    // The ability record is tested first because the effect count is read straight from its bytes.
    if (pItem == nullptr || pItem->GetAbility(nAbility) == nullptr)
        return;
    const int32_t nCount = platform::ReadLE16(pItem->GetAbility(nAbility) + CItem::AbilityEffectCountOffset);
    for (int32_t i = 0; i < nCount; ++i) {
        CGameEffect* pEffect = pItem->GetAbilityEffect(nAbility, i);
        if (pEffect == nullptr)
            continue;
        // Source and target are filled in before the hand-over, since DeliverEffect may already
        // have deleted the effect or copied it when it returns.
        pEffect->source = self.m_pos;
        pEffect->sourceId = self.m_id;
        pEffect->targetPoint = target.m_pos;
        DeliverEffect(self, target, pEffect);
    }
}

// The projectile of the coming missile strike.
void MakeCastProjectile(CGameSprite& self, const Ability& ability)
{
    // The creature owns at most one waiting projectile, and an earlier one is deleted here. A
    // projectile that has been fired must therefore be detached from m_castProjectile before this
    // is called. The new pointer can be null, which AttackStep checks.
    delete self.m_castProjectile;
    self.m_castProjectile = CProjectile::CreateProjectile(ability.projectileType, &self, 0, nullptr);
}

} // namespace creatureattack

namespace atk = creatureattack;

// ---- Handlers ----------------------------------------------------------------

int16_t CGameSprite::Attack(CGameObject* target)
{
    CGameSprite* pTarget = target != nullptr && target->GetObjectType() == TYPE_CREATURE
                               ? static_cast<CGameSprite*>(target)
                               : nullptr;
    // The area and movement tests run only on a proven creature. A failure is reported both as
    // feedback and as a trigger to the creature itself, carrying the selector of the action.
    if (pTarget == nullptr || pTarget->m_pArea != m_pArea || pTarget->m_animation.GetMovementKind() == 2) {
        ShowStatusFeedback(atk::kStatusNoTarget);
        atk::SendTrigger(atk::kTriggerTargetUnreachable, m_curAction.m_selector2, m_id, m_id);
        return ACTION_ERROR;
    }
    if (pTarget == this)
        return ACTION_ERROR;
    const bool bFist = m_equipment.m_selectedWeapon == CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
    // A dead target ends the action as done and not as an error. The same holds for a lying target
    // when the default weapon slot is selected, as that weapon does not strike creatures on the
    // ground.
    if ((atk::State(*pTarget) & atk::kStateDead) != 0 || ((atk::State(*pTarget) & atk::kStateLying) != 0 && bFist)) {
        ShowStatusFeedback(atk::kStatusNoTarget);
        return ACTION_DONE;
    }

    CItem* pItem = m_equipment.m_items[m_equipment.m_selectedWeapon];
    // The best melee weapon is selected, but this action still fails; the new weapon serves only
    // an attack started afterwards.
    if (pItem == nullptr) {
        SelectBestMeleeWeapon();
        ShowStatusFeedback(atk::kStatusWeaponUnusable);
        return ACTION_ERROR;
    }
    const BYTE* pRecord = pItem->GetAbility(m_equipment.m_selectedAbility);
    if (pRecord == nullptr) {
        ShowStatusFeedback(atk::kStatusWeaponUnusable);
        return ACTION_ERROR;
    }
    const atk::Ability ability = atk::ReadAbility(pRecord);
    // A launcher cannot strike by itself. The other refusal needs all three conditions: the item
    // stays when used up, its ability counts charges, and none are left. An ability with 0 charges
    // in its record is uncounted and passes.
    if (ability.type == atk::kTypeLauncher ||
        (ability.chargeBehaviour == atk::kChargesKeptWhenUsedUp && ability.charges != 0 &&
         pItem->GetUsageCount(m_equipment.m_selectedAbility) == 0)) {
        CScriptTrigger trigger(atk::kTriggerWeaponUnusable, 0);
        trigger.m_string1 = pItem->m_resRef.GetString();
        atk::Post(new CMessageAddTrigger(trigger, m_id, m_id));
        return ACTION_ERROR;
    }

    if (m_actionTicks == 0)
        ShowEventFeedback(atk::kEventAttacks, 0, 0, 0, static_cast<DWORD>(pTarget->GetNameStrref()));
    atk::StartBattleMusic(*this);
    // The cry belongs to the plain attack action only; the one-round action also runs through this
    // handler and stays silent.
    if (m_actionTicks == 0 && m_curAction.m_id == kActionAttack)
        atk::BattleCry(*this);

    if (atk::IsInReach(*this, *pTarget, ability, GetLauncherItem(pRecord))) {
        if (m_path != nullptr)
            atk::Post(new CMessageClearPath(m_id, m_id));
        // The step value -2 marks a finished round and -1 asks AttackStep to set up a new one.
        // Without this change the old round would be looked up in the timing table with a negative
        // step.
        if (m_attackStep == -2)
            m_attackStep = -1;
        const int16_t r = AttackStep(pTarget);
        // A step below 1 means that the round has just ended (-2) or that a new one was just set
        // up (0). The very first tick also leaves 0 behind, and the test of m_actionTicks keeps
        // that from counting as a finished round.
        if (m_attackStep < 1 && m_actionTicks != 0) {
            ShowStatusFeedback(atk::kStatusRoundDone);
            // Action 105 plays one round only.
            if (m_curAction.m_id == kActionAttackOneRound)
                return ACTION_DONE;
        }
        return r;
    }
    // Arriving is not the end of the attack, so done becomes 1 and the action goes on; the next
    // tick tests the reach again.
    const int16_t r = MoveToObject(target);
    return r == ACTION_DONE ? 1 : r;
}

int16_t CGameSprite::AttackNearest()
{
    // The second selector keeps the kind of creature wanted, the third the one being hunted now.
    // They start out equal and part when a search below finds a particular creature.
    if (m_actionTicks == 0) {
        m_curAction.m_selector2.Resolve(this);
        m_curAction.m_selector3 = m_curAction.m_selector2;
    }

    // The object comes with a share in the registry that must be given back. The rejecting branch
    // and the end of the method each do so, so a new early return in between has to release it as
    // well.
    CGameObject* pObject = GetActionTarget(m_curAction.m_selector3, TYPE_CREATURE);
    CGameSprite* pTarget =
        pObject != nullptr && pObject->GetObjectType() == TYPE_CREATURE ? static_cast<CGameSprite*>(pObject) : nullptr;
    const bool bFist = m_equipment.m_selectedWeapon == CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
    // The tests of Attack in one expression, plus invisibility, which only the named script may
    // ignore. The null test must stay first, as the others read the target.
    const bool bUsable = pTarget != nullptr && pTarget->m_pArea == m_pArea &&
                         pTarget->m_animation.GetMovementKind() != 2 && (atk::State(*pTarget) & atk::kStateDead) == 0 &&
                         pTarget != this && !((atk::State(*pTarget) & atk::kStateLying) != 0 && bFist) &&
                         ((atk::State(*pTarget) & atk::kStateInvisible) == 0 || GetScriptName() == CString(atk::kSeesInvisibleScript));
    if (!bUsable) {
        // The share on the rejected object is returned before the search, and on pObject rather
        // than pTarget, because an object that is no creature holds one too.
        if (pObject != nullptr && g_pObjectRegistry != nullptr)
            g_pObjectRegistry->ReleaseShare(pObject->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
        m_curAction.m_selector2.Resolve(this);
        if (m_pArea == nullptr)
            return ACTION_DONE;
        const int32_t nNearest = m_pArea->GetNearestObject(m_id, m_curAction.m_selector2, GetSightRange(),
                                                           m_sightTerrainTable, TRUE, FALSE, FALSE);
        // Nothing of the kind within sight means the work is finished, not that it failed.
        if (nNearest == -1)
            return ACTION_DONE;
        // Only the id is filled in, so the following ticks go after this one creature instead of
        // choosing by kind again.
        m_curAction.m_selector3 = CAIObjectType(0, 0, 0, 0, 0, 0, 0, nNearest);
        CGameObject* pNew = nullptr;
        CGameObjectRegistry* pRegistry = g_pObjectRegistry;
        if (pRegistry == nullptr || pRegistry->GetShareFast(nNearest, &pNew) != CGameObjectRegistry::kDone)
            return ACTION_ERROR;
        // The type has to be read while the share is held; after the release pNew must not be
        // used. This tick only picks the target, and the attack on it begins with the next call.
        const bool bCreature = pNew->GetObjectType() == TYPE_CREATURE;
        pRegistry->ReleaseShareFast(nNearest);
        return bCreature ? 1 : ACTION_ERROR;
    }

    int16_t nResult = 1;
    if (m_actionTicks == 0) {
        atk::BattleCry(*this);
        ShowEventFeedback(atk::kEventAttacks, 0, 0, 0, static_cast<DWORD>(pTarget->GetNameStrref()));
    }

    CItem* pItem = m_equipment.m_items[m_equipment.m_selectedWeapon];
    const BYTE* pRecord = pItem != nullptr ? pItem->GetAbility(m_equipment.m_selectedAbility) : nullptr;
    const atk::Ability ability = atk::ReadAbility(pRecord);
    bool bWeaponUsable = true;
    // An empty weapon slot ends the action with an error, whereas a spent or unsuitable weapon
    // only sends the trigger and leaves the result at 1, so the action continues. Attack returns
    // an error in both cases.
    if (pItem == nullptr) {
        SelectBestMeleeWeapon();
        nResult = ACTION_ERROR;
        bWeaponUsable = false;
    } else if (pRecord == nullptr || ability.type == atk::kTypeLauncher ||
               (ability.chargeBehaviour == atk::kChargesKeptWhenUsedUp && ability.charges != 0 &&
                pItem->GetUsageCount(m_equipment.m_selectedAbility) == 0)) {
        CScriptTrigger trigger(atk::kTriggerWeaponUnusable, 0);
        trigger.m_string1 = pItem->m_resRef.GetString();
        atk::Post(new CMessageAddTrigger(trigger, m_id, m_id));
        bWeaponUsable = false;
    }

    if (bWeaponUsable) {
        atk::StartBattleMusic(*this);
        if (atk::IsInReach(*this, *pTarget, ability, GetLauncherItem(pRecord))) {
            if (m_path != nullptr)
                atk::Post(new CMessageClearPath(m_id, m_id));
            if (m_attackStep == -2)
                m_attackStep = -1;
            nResult = AttackStep(pTarget);
            // Coming within reach restarts the count of the chase.
            m_chaseTicks = 0;
            if (m_attackStep == 0 && m_actionTicks != 0)
                ShowStatusFeedback(atk::kStatusRoundDone);
        } else {
            // Once the ticks out of reach exceed the action's number, the selector is resolved
            // afresh: with 30, counted from 0, this happens on the 31st tick. The count is not
            // reset here, so it repeats on each further tick out of reach. The walk below still
            // heads for the old target in this tick.
            if (++m_chaseTicks > m_curAction.m_int1) {
                m_curAction.m_selector2.Resolve(this);
                m_curAction.m_selector3 = m_curAction.m_selector2;
            }
            nResult = MoveToObject(pTarget);
            if (nResult == ACTION_DONE)
                nResult = 1;
        }
    }
    // Gives back the share taken with GetActionTarget. pTarget is the same object as pObject here
    // and must not be used after this.
    if (g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShare(pTarget->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
    return nResult;
}

// ---- The combat round --------------------------------------------------------

// One tick of the round: 1 when the action may be interrupted now, 0 while
// busy, -2 when the weapon is spent or there is none to fight with.
int16_t CGameSprite::AttackStep(CGameSprite* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    int32_t nSlot = m_equipment.m_selectedWeapon;
    int32_t nAbility = m_equipment.m_selectedAbility;
    CItem* pItem = m_equipment.m_items[nSlot];
    if (pItem == nullptr) {
        // This tick goes on with the default weapon slot and its first ability, whatever weapon
        // the selection chose; the local slot and ability must change together with pItem, since
        // the charge code further down uses all three.
        SelectBestMeleeWeapon();
        nSlot = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
        nAbility = 0;
        pItem = m_equipment.m_items[nSlot];
        // Without a fist weapon as well there is nothing to fight with.
        if (pItem == nullptr)
            return ACTION_ERROR;
    }
    const atk::Ability ability = atk::ItemAbility(pItem, nAbility);
    if (ability.type == atk::kTypeLauncher)
        return ACTION_ERROR;
    const bool bMissile = ability.type == atk::kTypeMissile;
    CItem* pAmmunition = bMissile ? GetLauncherItem(pItem->GetAbility(nAbility)) : nullptr;

    if (m_direction != GetDirectionTo(target->m_pos))
        atk::Post(new CMessageTurnTowards(target->m_pos, m_id, m_id));

    if (m_attackStep == -1) {
        m_attackStep = 0;
        // The row is the weapon's speed shifted by a draw less 3 and held within 0 to 10: speed 5
        // with a draw of 4 gives row 6, speed 0 with a draw of 1 gives -2 and so row 0. Luck
        // enters with its sign reversed, unlike in the damage roll.
        const int32_t nRow = ability.speed + GetRandomInRange(6, -m_derivedStats.m_luck) - 3;
        m_attackRow = static_cast<int16_t>(std::clamp(nRow, 0, 10));
        // No blow can fall until an attack code of the new round arms it.
        m_strikeArmed = 0;
        if (bMissile)
            atk::MakeCastProjectile(*this, ability);
    }

    // With no attacks the code stays at ready and the creature just stands. Counts from 6 up share
    // the table of their whole attacks: 7, which stands for 2.5, uses table 2.
    const uint8_t a = m_derivedStats.m_numberOfAttacks;
    uint8_t nCode = atk::kCodeReady;
    if (a != 0) {
        const uint8_t nTable = a >= 6 ? static_cast<uint8_t>(a - 5) : a;
        nCode = m_animation.GetRandomBaseValue(nTable, static_cast<uint8_t>(m_attackRow),
                                               static_cast<uint8_t>(m_attackStep));
    }

    if (nCode == atk::kCodeRoundOver) {
        m_useInReach = 0;
        atk::ShowSequence(*this, atk::kSequenceReady);
        // The projectile prepared for a further shot is not needed once the round is over.
        if (bMissile) {
            delete m_castProjectile;
            m_castProjectile = nullptr;
        }
        m_attackStep = -2;
        return 1;
    }
    if (nCode >= atk::kCodeFirstAttack) {
        // Attack n of the round begins. A count of 6 to 10 stands for 1 to 5
        // whole attacks and a half: the attack after the whole ones happens
        // in half of the rounds (2.5 attacks strike a third time every other
        // round on average).
        const int32_t n = nCode - 9;
        // With a count of 7 there are 2 whole attacks: attacks 1 and 2 happen, attack 3 depends on
        // the draw, and 4 and 5 do not happen. With a count of 3, codes 10 to 12 happen and 13
        // does not.
        bool bHappens = false;
        if (a <= 5) {
            bHappens = n <= a;
        } else {
            const int32_t nWhole = a - 5;
            bHappens = n <= nWhole || (n == nWhole + 1 && GetRandomInRange(2, 0) == 0);
        }
        // Both marks outlast this tick. An attack that does not happen also disarms the one
        // before, so the strike code that follows deals no blow and spends no charge.
        m_useInReach = bHappens ? 1 : 0;
        m_strikeArmed = bHappens ? 1 : 0;
        // A melee fighter shows the swing even for an attack that does not happen; a missile
        // attack is shown only when a shot will follow.
        if (!bMissile || bHappens)
            atk::ShowSequence(*this, atk::kSequenceAttack);
        return 0;
    }
    switch (nCode) {
    case atk::kCodeReady:
        m_useInReach = 0;
        atk::ShowSequence(*this, atk::kSequenceReady);
        return 1;
    case atk::kCodeSwing:
        if (!bMissile) {
            atk::ShowSequence(*this, atk::kSequenceAttack);
            atk::Post(new CMessageRememberObject(m_typeAI, m_id, target->m_id));
        }
        return 1;
    case atk::kCodeWindUp:
        // The longer reach already holds during the wind-up, so the target cannot slip out of it
        // between here and the strike.
        m_useInReach = 1;
        if (!bMissile || m_strikeArmed != 0)
            atk::ShowSequence(*this, atk::kSequenceAttack);
        return 0;
    case atk::kCodeRecover:
        m_useInReach = 0;
        return 0;
    case atk::kCodeStrike:
        break;
    default:
        return 0;
    }

    // The strike.
    m_useInReach = 1;
    atk::Post(new CMessageRememberObject(m_typeAI, m_id, target->m_id));
    // Striking reveals the attacker, even if the blow is not armed. The change goes out as an
    // effect message and the flags are left alone here, because RollToHit and CreateDamageEffect
    // below still read the invisible bit for the attack bonus and the backstab.
    if ((atk::State(*this) & atk::kStateInvisible) != 0) {
        CGameEffectRecord record;
        InitEffectRecord(record, atk::kOpcodeForceVisible);
        const POINT none = {-1, -1};
        if (CGameEffect* pVisible = CGameEffect::CreateEffect(record, m_pos, m_id, none))
            atk::Post(new CMessageAddEffect(pVisible, m_id, m_id));
    }
    if (m_strikeArmed != 0) {
        if (bMissile) {
            atk::ShowSequence(*this, atk::kSequenceAttack);
            if (m_castProjectile == nullptr)
                atk::MakeCastProjectile(*this, ability);
            if (m_castProjectile != nullptr) {
                BOOL bCritical = FALSE;
                const BOOL bHit = RollToHit(target, pItem, nAbility, bCritical);
                // A miss and an immune target both leave the projectile without effects, yet it is
                // still fired, so the shot is seen. Only the immunity is reported here, as
                // RollToHit has reported the miss.
                if (!bHit || target->m_derivedStats.m_weaponImmunities.MatchesAny(atk::WeaponEntry(pItem))) {
                    if (bHit)
                        ShowEventFeedback(atk::kEventImmune, 0, 0, 0, 0xFFFFFFFF);
                    m_castProjectile->ClearEffects();
                } else {
                    // Damage and ability effects are loaded onto the projectile instead of being
                    // posted to the target, so they must be added before it is fired.
                    if (CGameEffect* pDamage =
                            CreateDamageEffect(pItem, pAmmunition, nAbility, bCritical, target->m_typeAI.m_race))
                        m_castProjectile->AddEffect(pDamage);
                    ApplyItemAbilityEffects(m_castProjectile, pItem, nAbility, target->m_pos);
                }
                const int32_t nHeight = m_castProjectile->GetLaunchHeight(this);
                atk::Post(new CMessagePointEvent(static_cast<int16_t>(m_castProjectile->GetProjectileIndex()),
                                            target->m_id, target->m_pos, nHeight, m_id, m_id));
                // The pointer is detached first because MakeCastProjectile deletes whatever
                // m_castProjectile still holds, which would be the projectile just fired.
                CProjectile* pFired = m_castProjectile;
                m_castProjectile = nullptr;
                pFired->Fire(m_pArea, m_id, target->m_id, target->m_pos.x, target->m_pos.y, nHeight, 0);
                atk::MakeCastProjectile(*this, ability);
            }
        } else {
            atk::ShowSequence(*this, atk::kSequenceAttack);
            BOOL bCritical = FALSE;
            if (RollToHit(target, pItem, nAbility, bCritical)) {
                atk::SendTrigger(atk::kTriggerHit, m_typeAI, m_id, target->m_id);
                // For a melee hit, immunity holds back only the damage effect. The trigger has
                // been sent already, and the ability's other effects are delivered below in either
                // case.
                if (!target->m_derivedStats.m_weaponImmunities.MatchesAny(atk::WeaponEntry(pItem))) {
                    if (CGameEffect* pDamage =
                            CreateDamageEffect(pItem, pAmmunition, nAbility, bCritical, target->m_typeAI.m_race))
                        atk::Post(new CMessageAddEffect(pDamage, m_id, target->m_id));
                } else {
                    ShowEventFeedback(atk::kEventImmune, 0, 0, 0, 0xFFFFFFFF);
                }
                atk::DeliverAbilityEffects(*this, *target, pItem, nAbility);
                if (pAmmunition != nullptr)
                    atk::DeliverAbilityEffects(*this, *target, pAmmunition, 0);
                // With the first ward group set and the second not, the hit brings a second damage
                // effect with amount 0 and the bit that DamageTypeFlag gives for type 1.
                if (target->m_wardGroup2 == 0 && target->m_wardGroup1 != 0) {
                    CGameEffectRecord record;
                    InitEffectRecord(record, atk::kOpcodeDamage, 0, 0x100000, 0, 0);
                    const POINT none = {-1, -1};
                    if (CGameEffect* pExtra = CGameEffect::CreateEffect(record, m_pos, m_id, none))
                        atk::Post(new CMessageAddEffect(pExtra, m_id, target->m_id));
                }
            }
        }
    }

    int16_t nResult = 0;
    // Each armed strike costs a charge, hit or miss. An ability whose record has 0 charges is
    // uncounted and is left alone.
    if (m_strikeArmed != 0 && ability.charges != 0) {
        pItem->SetUsageCount(nAbility, static_cast<int16_t>(pItem->GetUsageCount(nAbility) - 1));
        CAbilityKey key;
        key.m_type = 2;
        key.m_slot = static_cast<int16_t>(nSlot);
        key.m_ability = static_cast<int16_t>(nAbility);
        UpdateQuickSlots(key, -1, FALSE);
        // Tested after the charge is taken, so the strike that spends the last one still counts,
        // and only the result tells the handler that the weapon is finished.
        if (CheckItemUse(static_cast<int16_t>(nSlot), static_cast<int16_t>(nAbility)) != 0) {
            ShowStatusFeedback(atk::kStatusWeaponUnusable);
            nResult = ACTION_ERROR;
        }
    }
    // The target learns of every strike, whether a blow fell or not.
    atk::SendTrigger(atk::kTriggerAttacked, m_typeAI, m_id, target->m_id);
    return nResult;
}

BOOL CGameSprite::RollToHit(CGameSprite* target, CItem* weapon, int32_t ability, BOOL& critical)
{
    // Cleared before any return, so the caller can rely on the value even when the roll is cut
    // short.
    critical = FALSE;
    if (target == nullptr)
        return FALSE;
    const atk::Ability a = atk::ItemAbility(weapon, ability);
    // A hit needs nNeed <= nTotal, so raising nNeed makes it harder and raising nTotal easier.
    // With 15 against armour class 4 the need is 11, and a roll of 10 with luck 1 just reaches it.
    int32_t nNeed = m_derivedStats.m_thac0 - target->m_derivedStats.m_armorClass;
    int32_t nRoll = 1 + GetRandomInRange(20, 0);
    int32_t nTotal = nRoll + m_derivedStats.m_luck;

    const uint16_t nAnimation = atk::AnimationId(*this);
    const bool bTokenAnimation =
        std::find(std::begin(atk::kTokenAnimations), std::end(atk::kTokenAnimations), nAnimation) != std::end(atk::kTokenAnimations);
    const bool bTargetInParty = target->m_typeAI.m_allegiance == 2;
    if (!bTokenAnimation) {
        // While the variable is 1, attackers of this general kind find party members 4 points
        // harder to hit. The token animations skip this and are held back by the party's token
        // instead.
        if (m_typeAI.m_general == 4 && bTargetInParty) {
            CGameVariable* pTruce = GetScriptVariable("GLOBAL", "Dead_Truce");
            if (pTruce != nullptr && pTruce->m_intValue == 1)
                nNeed += 4;
        }
    } else if (bTargetInParty && PartyHasItem(CResourceName("NTOKEN"))) {
        nNeed += 3;
    }

    // Returns before the roll is judged: a rolled 1 does not miss, a 20 is not critical, and no
    // roll is shown.
    if (a.toHit == atk::kSureHit)
        return TRUE;
    nTotal += atk::ArmourModifier(target->m_derivedStats, a.damageType);
    if ((atk::State(*this) & atk::kStateBlessed) != 0)
        nTotal += 2;
    // A melee blow from invisibility gains 4. If the attacker can also backstab, the table entry
    // for the target's dexterity goes into the need, so a positive entry makes the blow harder to
    // land.
    if (a.type == atk::kTypeMelee && (atk::State(*this) & atk::kStateInvisible) != 0) {
        nTotal += 4;
        if (m_derivedStats.m_backstabMultiplier > 1) {
            if (CVtxGame* pGame = Game())
                nNeed += pGame->m_ruleTables.DEXMOD.GetAtInt(2, target->m_derivedStats.m_dexterity);
        }
    }
    if ((atk::State(*target) & atk::kStateInvisible) != 0)
        nTotal -= 4;
    if ((atk::State(*target) & atk::kStateAlwaysHit) != 0)
        return TRUE;
    if (a.type == atk::kTypeMissile) {
        // The distance is squared, so the limits are 3, 64 and 32 cells. Two columns and two rows
        // give 8 and cost 8 points, while three columns alone give 9 and cost nothing. The far
        // limit must be tested before the middle one, which would otherwise catch it as well.
        const int32_t d = atk::Square(atk::CellDx(m_pos, target->m_pos)) + atk::Square(atk::CellDy(m_pos, target->m_pos));
        if (d < 9)
            nTotal -= 8;
        else if (d > 4096)
            nTotal -= 5;
        else if (d > 1024)
            nTotal -= 2;
    }
    if (atk::IsRacialEnemy(*this, target->m_typeAI.m_race))
        nTotal += 4;
    if (m_derivedStats.m_animationFormBonus != 0 && (nAnimation & 0xFFF) == atk::kBonusAnimation)
        nTotal += 3;

    // Decided on the total before the roll is altered below. The keen edge changes nRoll alone, so
    // a 17 counts as a 20 but adds nothing to nTotal.
    BOOL bHit = nNeed <= nTotal;
    if ((atk::State(*this) & atk::kStateKeenEdge) != 0 && nRoll > 16)
        nRoll = 20;
    if (nRoll == 20) {
        bHit = TRUE;
        CVtxGame* pGame = Game();
        // Only a party member who is the named companion and carries an item in that slot is
        // guarded. The blow still hits; it merely loses its critical effect.
        const bool bGuarded = pGame != nullptr && pGame->GetCharacterIndex(target->m_id) != -1 &&
                              GetCompanionIndex(target->GetScriptName()) == atk::kCriticalGuardCompanion &&
                              target->m_equipment.m_items[atk::kCriticalGuardSlot] != nullptr;
        if (bGuarded || (atk::State(*this) & atk::kStateNoCritical) != 0) {
            ShowEventFeedback(atk::kEventCriticalAvoided, 0, 0, 0, 0xFFFFFFFF);
        } else {
            critical = TRUE;
            ShowEventFeedback(atk::kEventCritical, 0, 0, 0, 0xFFFFFFFF);
        }
    } else if (nRoll == 1) {
        bHit = FALSE;
        ShowEventFeedback(atk::kEventCriticalMiss, 0, 0, 0, 0xFFFFFFFF);
    }
    // Halved for display only, as the hit has been decided. The roll shown beside it is the
    // altered one, 20 for a keen 17.
    const int32_t nShown = m_halfStrike != 0 ? nTotal / 2 : nTotal;
    ShowEventFeedback(atk::kEventToHitRoll, static_cast<int16_t>(nShown), static_cast<int16_t>(bHit),
                      static_cast<int16_t>(nRoll), 0xFFFFFFFF);
    return bHit;
}

CGameEffect* CGameSprite::CreateDamageEffect(CItem* weapon, CItem* ammunition, int32_t ability, BOOL critical,
                                             uint8_t targetRace)
{
    const atk::Ability a = atk::ItemAbility(weapon, ability);
    const int32_t nLuck = m_derivedStats.m_luck;
    int32_t nDamage = atk::RollDamage(a, nLuck);
    bool bDealsDamage = atk::HasDice(a) || a.damageBonus != 0;
    bool bAddsStrength = (a.flags & atk::kFlagAddsStrength) != 0;
    // Ammunition adds its own dice and bonus from its first ability, and a strength flag on either
    // item is enough for both.
    if (ammunition != nullptr) {
        const atk::Ability ammo = atk::ItemAbility(ammunition, 0);
        nDamage += atk::RollDamage(ammo, nLuck);
        bDealsDamage = bDealsDamage || atk::HasDice(ammo) || ammo.damageBonus != 0;
        bAddsStrength = bAddsStrength || (ammo.flags & atk::kFlagAddsStrength) != 0;
    }
    // Only the weapon's own dice give the minimum of 1: one die showing 2 with a bonus of -5
    // yields 1. Without dice the floor is 0, so damage cannot turn into a negative amount.
    const int32_t nMinimum = atk::HasDice(a) ? 1 : 0;

    // The attacker's own bonuses count only for a weapon that deals damage.
    if (bDealsDamage) {
        nDamage += m_derivedStats.m_damageBonus;
        if ((atk::State(*this) & atk::kStateBlessed) != 0)
            nDamage += 2;
        if (bAddsStrength) {
            if (CVtxGame* pGame = Game()) {
                // Both tables are added: one is read by strength, the other by the extra strength
                // value.
                nDamage += pGame->m_ruleTables.STRMOD.GetAtInt(1, m_derivedStats.m_strength);
                nDamage += pGame->m_ruleTables.STRMODEX.GetAtInt(1, m_derivedStats.m_strengthExtra);
            }
        }
    }
    // This stands outside the block above, so it also counts for a weapon without dice or bonus.
    if (atk::IsRacialEnemy(*this, targetRace))
        nDamage += 4;
    // The floor comes before the multiplications, so a critical hit with a weapon that has dice
    // does at least 2.
    nDamage = std::max(nDamage, nMinimum);

    if (critical)
        nDamage *= 2;
    // The backstab multiplies what the critical has already doubled: 7 points become 14 and, with
    // a multiplier of 3, 42. A multiplier below 1 is raised to 1 so that it cannot wipe out the
    // damage. An item with the tested flag keeps the damage as it is and reports that instead.
    if (a.type == atk::kTypeMelee && (atk::State(*this) & atk::kStateInvisible) != 0 && m_derivedStats.m_backstabMultiplier != 1) {
        if (weapon != nullptr && (weapon->GetItemFlags() & 0x400000) != 0) {
            ShowEventFeedback(atk::kEventNoBackstab, 0, 0, 0, 0xFFFFFFFF);
        } else {
            nDamage *= std::max<int32_t>(m_derivedStats.m_backstabMultiplier, 1);
            ShowEventFeedback(atk::kEventBackstab, 0, 0, 0, 0xFFFFFFFF);
        }
    }

    int32_t nMark = 0;
    if (critical && m_typeAI.m_allegiance == 2) {
        const int32_t nCompanion = GetCompanionIndex(GetScriptName());
        // The index is checked at both ends because it picks from a table of eight; for other
        // names the mark stays 0.
        if (nCompanion >= 0 && nCompanion < 8)
            nMark = atk::kCriticalMarks[nCompanion];
    }
    CGameEffectRecord record;
    InitEffectRecord(record, atk::kOpcodeDamage, nDamage, atk::DamageTypeFlag(a.damageType), 0, 0);
    record.special = nMark;
    const POINT none = {-1, -1};
    // The caller owns the new effect and must hand it on to a message or a projectile. The result
    // can be null, which both uses in AttackStep check.
    return CGameEffect::CreateEffect(record, m_pos, m_id, none);
}

// The level of the proficiency slot that the item's weapon kind (its item
// type) falls under; 0 for an item of no weapon kind. A creature outside the
// party never counts a negative level.
int32_t CGameSprite::GetWeaponProficiency(CItem* item)
{
    if (item == nullptr)
        return 0;
    int32_t nSlot = -1;
    // Several item types share a slot, for example 16, 19 and 20. Other types return at once, so
    // GetProficiency is not asked for slot -1.
    switch (item->GetItemType()) {
    case 15:
    case 27:
        nSlot = 5;
        break;
    case 16:
    case 19:
    case 20:
        nSlot = 1;
        break;
    case 17:
    case 26:
        nSlot = 4;
        break;
    case 21:
        nSlot = 2;
        break;
    case 25:
        nSlot = 3;
        break;
    case 28:
    case 41:
        nSlot = 0;
        break;
    default:
        return 0;
    }
    const int32_t nLevel = GetProficiency(nSlot);
    // A negative level is kept for party members alone.
    if (nLevel < 0 && !atk::IsPartyMember(m_id))
        return 0;
    return nLevel;
}
