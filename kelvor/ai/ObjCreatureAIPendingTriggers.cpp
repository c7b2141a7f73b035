// The creature's own handling of its pending triggers: besides being read by
// the script pass, some events change the creature at once. Being attacked
// breaks a charm and may wake a sleeper, a call for help turns the team
// hostile, being hurt, a death seen and a kill move morale, and a kill is
// credited to the killer and the party. Each trigger is acted on once (the
// call for help on every pass), on the game tick.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdint>

// File-local helpers, named apart from the neighbours compiled in the same
// batch.
namespace pendingtriggers {
namespace {

// Bit of a pending trigger's flags: this pass has acted on it (the
// scriptable base keeps its own bit, 0x10).
constexpr uint32_t kTriggerActedOn = 0x4;

constexpr int16_t kTriggerAttacked = 2;
constexpr int16_t kTriggerCallForHelp = 3;
constexpr int16_t kTriggerHurt = 32;
constexpr int16_t kTriggerDeathSeen = 74;
constexpr int16_t kTriggerKilled = 75;

constexpr uint32_t kStateCharmed = 0x2000;
constexpr uint32_t kStateAsleep = 0x400;
// Creature flag: the creature answers its team's call for help.
constexpr uint32_t kFlagAnswersCall = 0x8000;

constexpr uint8_t kAllegianceParty = 2;
constexpr uint8_t kAllegianceLastAlly = 30;
constexpr uint8_t kAllegianceHostile = 255;

constexpr int32_t kMaxMorale = 20;
// Victim classes whose death changes the party's reputation, and the rows of
// the reputation table they use.
constexpr uint8_t kClassInnocent = 155;
constexpr uint8_t kClassGuard = 156;
constexpr int32_t kReputationEventInnocent = 0;
constexpr int32_t kReputationEventGuard = 3;

// The effects a wake-up ends: sleep, unconsciousness and the like.
constexpr uint16_t kOpcodeHold = CGameEffect::OPCODE_HOLD_CREATURE;
constexpr uint16_t kOpcodeSleepVisual = CGameEffect::OPCODE_REMOVE_HOLD;
constexpr uint16_t kOpcodeSleepState = CGameEffect::OPCODE_COLORGLOW_SOLID;
constexpr uint16_t kOpcodeStateBit = CGameEffect::OPCODE_STATE_FLAGS;
constexpr int32_t kSleepVisualGroup = 17;

bool InParty(CVtxGame& game, int32_t id)
{
    return game.GetCharacterIndex(id) != -1;
}

uint8_t& Morale(CGameSprite& creature)
{
    return creature.m_baseStats[CGameSprite::OFS_MORALE - CGameSprite::BASE_STATS_OFFSET];
}

// Every morale change is kept within 0..20.
void ChangeMorale(CGameSprite& creature, int32_t delta)
{
    uint8_t& nMorale = Morale(creature);
    nMorale = static_cast<uint8_t>(std::clamp<int32_t>(nMorale + delta, 0, kMaxMorale));
}

uint32_t CreatureFlags(CGameSprite& creature)
{
    return platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

// Five rolls of 1..20 and one of 1..100 against a plain effect of power 7;
// an answer of 0 wakes the creature.
void TryToWake(CGameSprite& self)
{
    uint8_t rolls[6];
    for (int i = 0; i < 5; ++i)
        rolls[i] = static_cast<uint8_t>(crt::rand() % 20 + 1);
    rolls[5] = static_cast<uint8_t>(crt::rand() % 100 + 1);
    CGameEffect* pEffect =
        new CGameEffect(0, 0, 0, 0, 0, self.m_pos, self.m_id, 0, 100, 7, CResourceName(), 0, 0, 1, 0, 0);
    if (pEffect->CheckSave(&self, &rolls[0], &rolls[1], &rolls[2], &rolls[3], &rolls[4], &rolls[5]) == 0) {
        self.m_effects.RemoveAllOfOpcode(kOpcodeHold, nullptr, 2);
        self.m_effects.RemoveAllOfOpcode(kOpcodeSleepVisual, nullptr, -1);
        self.m_effects.RemoveAllOfOpcode(kOpcodeSleepState, nullptr, -1);
        self.m_effects.RemoveAllOfOpcode(kOpcodeStateBit, nullptr, 0x400);
        self.EndAttachedVisualEffects(kSleepVisualGroup);
        self.m_effectsDirty = TRUE;
    }
    delete pEffect;
}

// An attack ends listening, breaks the charm of an ally attacked by an ally
// (party members stay as they are), and a sleeper that fails the wake-up
// throw wakes.
void OnAttackedTrigger(CGameSprite& self, const CScriptTrigger& trigger)
{
    self.m_talkerWaitTicks = 0;
    self.m_listenSpeakerId = -1;
    if ((self.m_derivedStats.m_stateFlags & kStateCharmed) != 0) {
        CGameObject* pAttacker = self.GetActionTarget(trigger.m_selector, CGameObject::TYPE_CREATURE);
        if (pAttacker != nullptr) {
            CVtxGame* pGame = Game();
            if (self.m_typeAI.m_allegiance <= kAllegianceLastAlly &&
                pAttacker->GetAIType().m_allegiance <= kAllegianceLastAlly && !InParty(*pGame, self.m_id)) {
                self.BecomeHostile();
                self.m_effects.RemoveAllOfOpcode(CGameEffect::OPCODE_CHARM, nullptr, -1);
                self.m_equippedEffects.RemoveAllOfOpcode(CGameEffect::OPCODE_CHARM, nullptr, -1);
            }
            g_pObjectRegistry->ReleaseShare(pAttacker->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
        }
    }
    if ((self.m_derivedStats.m_stateFlags & kStateAsleep) != 0)
        TryToWake(self);
}

// Morale falls by 2 when the hit points first drop below half since the last
// morale step, and by 2 more below a quarter; the hit points of that step
// are kept so that further hits in the same band cost nothing.
void OnHurtTrigger(CGameSprite& self)
{
    self.m_talkerWaitTicks = 0;
    self.m_listenSpeakerId = -1;
    const int32_t nHitPoints = self.GetBaseHitPoints();
    if (self.m_typeAI.m_allegiance == kAllegianceParty) {
        self.m_hitPointMark = nHitPoints;
        return;
    }
    const int32_t nMaximum = self.m_derivedStats.m_maxHitPoints;
    // Without maximum hit points there is no share of them to compare.
    if (nMaximum == 0)
        return;
    const int32_t nNow = nHitPoints * 100 / nMaximum;
    const int32_t nBefore = self.m_hitPointMark * 100 / nMaximum;
    if (nNow < 50 && nBefore > 49) {
        ChangeMorale(self, -2);
        if (nNow < 25 && nBefore > 24)
            ChangeMorale(self, -2);
        self.m_hitPointMark = nHitPoints;
    } else if (nNow < 25 && nBefore > 24) {
        ChangeMorale(self, -2);
        self.m_hitPointMark = nHitPoints;
    }
}

// Outside the party a death of the creature's own kind costs 1 morale, the
// death of an enemy gives 2.
void OnDeathSeenTrigger(CGameSprite& self, const CScriptTrigger& trigger)
{
    if (self.m_typeAI.m_allegiance == kAllegianceParty)
        return;
    CAIObjectType victim(trigger.m_selector);
    victim.m_name = CString();
    victim.m_instanceId = -1;
    if (self.m_typeAI.MatchSelector(victim, FALSE, FALSE))
        ChangeMorale(self, -1);
    else if (self.m_typeAI.IsEnemyOf(victim))
        ChangeMorale(self, 2);
}

// A kill heartens a creature outside the party; an ally's kill also counts
// for the party's reputation, the killer's statistics and the party's
// experience.
void OnKillTrigger(CGameSprite& self, const CScriptTrigger& trigger, CVtxGame& game)
{
    if (self.m_typeAI.m_allegiance != kAllegianceParty)
        ChangeMorale(self, 3);
    if (self.m_typeAI.m_allegiance > kAllegianceLastAlly)
        return;
    if (trigger.m_selector.m_class == kClassInnocent)
        game.ChangeReputationByEvent(kReputationEventInnocent);
    else if (trigger.m_selector.m_class == kClassGuard)
        game.ChangeReputationByEvent(kReputationEventGuard);
    const int32_t nVictimId = trigger.m_selector.m_instanceId;
    CGameObject* pVictim = nullptr;
    const BYTE nResult =
        g_pObjectRegistry->GetShare(nVictimId, CGameObjectRegistry::kGameThread, &pVictim, INFINITE);
    if (nResult == CGameObjectRegistry::kDone) {
        CGameSprite* pCreature =
            pVictim->GetObjectType() == CGameObject::TYPE_CREATURE ? static_cast<CGameSprite*>(pVictim) : nullptr;
        self.m_stats.AddKill(pCreature);
        if (pCreature != nullptr && !InParty(game, nVictimId))
            game.AddExperienceParty(pCreature->m_derivedStats.m_xpValue);
        g_pObjectRegistry->ReleaseShare(nVictimId, CGameObjectRegistry::kGameThread, INFINITE);
    } else if (nResult == CGameObjectRegistry::kStaleId && !InParty(game, nVictimId)) {
        game.AddExperienceParty(static_cast<DWORD>(trigger.m_int1));
    }
}

} // namespace
} // namespace pendingtriggers

void CGameSprite::ProcessPendingTriggers()
{
    using namespace pendingtriggers;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    CGameAIBase::ProcessPendingTriggers();
    for (POSITION pos = m_pendingTriggers.GetHeadPosition(); pos != nullptr;) {
        CScriptTrigger* pTrigger = m_pendingTriggers.GetNext(pos);
        if ((pTrigger->m_flags & kTriggerActedOn) != 0 && pTrigger->m_id != kTriggerCallForHelp)
            continue;
        pTrigger->m_flags |= kTriggerActedOn;
        switch (pTrigger->m_id) {
        case kTriggerAttacked:
            OnAttackedTrigger(*this, *pTrigger);
            break;
        case kTriggerCallForHelp:
            if ((CreatureFlags(*this) & kFlagAnswersCall) != 0 && pTrigger->m_selector.m_team == m_typeAI.m_team) {
                m_typeAI.m_allegiance = kAllegianceHostile;
                m_baseTypeAI.m_allegiance = kAllegianceHostile;
                m_startTypeAI.m_allegiance = kAllegianceHostile;
            }
            break;
        case kTriggerHurt:
            OnHurtTrigger(*this);
            break;
        case kTriggerDeathSeen:
            OnDeathSeenTrigger(*this, *pTrigger);
            break;
        case kTriggerKilled:
            OnKillTrigger(*this, *pTrigger, *pGame);
            break;
        default:
            break;
        }
    }
}
