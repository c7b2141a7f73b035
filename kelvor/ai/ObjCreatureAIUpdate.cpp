// The creature's per-tick AI pass and the small members only it uses: the
// script hook, the instant-action loop, the destination marker, the enemy
// watch and the walking step. Runs on the game tick; other objects are
// reached through the registry with thread index 0 and changed by messages.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <cmath>

namespace {

// The moves whose point the destination marker shows, and the waits that
// show the marker of whatever follows them.
bool IsMarkedMove(int16_t nId)
{
    return nId == 23 || nId == 88;
}

bool IsMarkerWait(int16_t nId)
{
    return nId == 83 || nId == 84;
}

constexpr POINT kNoDestination = {-1, -1};

} // namespace

// The marker shows where the creature will end up: the end of a chain of
// queued moves, looking through the waits between them. A move that a
// formation order is about to replace leaves the marker where the formation
// put it.
void CGameSprite::SetDestinationMarker(const CScriptAction& action, POSITION next)
{
    POINT& marker = m_target.m_point;
    const int16_t nId = action.m_id;
    if (IsMarkedMove(nId)) {
        if (next == nullptr) {
            marker = action.m_point;
            return;
        }
        POSITION after = next;
        const CScriptAction* pNext = m_actionQueue.GetNext(after);
        if (IsMarkedMove(pNext->m_id)) {
            SetDestinationMarker(*pNext, after);
            return;
        }
        if (!m_formationPending)
            marker = action.m_point;
        return;
    }
    if (nId == 27) {
        marker = action.m_point;
        return;
    }
    if (IsMarkerWait(nId)) {
        if (next == nullptr) {
            marker = kNoDestination;
            return;
        }
        POSITION after = next;
        const CScriptAction* pNext = m_actionQueue.GetNext(after);
        SetDestinationMarker(*pNext, after);
        return;
    }
    marker = kNoDestination;
}

namespace aiupdate {

using creatureai::kStateLying;
using creatureai::kStateConfused;
using creatureai::kStatePanic;
using creatureai::kStateHeldStill;
using creatureai::kStateFrozenStill;
constexpr uint32_t kStateTurned = 0x2000;
constexpr uint32_t kStateStandsIdle = 0x100000;
constexpr uint32_t kStateRandomBehaviour = 0x80000000;

constexpr int16_t kSequenceDie = 6;
constexpr int16_t kSequenceReady = 8;
constexpr int16_t kSequenceLying = 10;
constexpr int16_t kSequenceWalk = 11;
// A cut-scene actor walks at this scale.
constexpr double kCutSceneMoveScale = 6.0;

constexpr int32_t kForever = 0x7FFFFFFF;
constexpr uint8_t kPartyAllegiance = 2;
constexpr uint8_t kAllyLimit = 31;
constexpr uint8_t kUnheardAllegiance = 200;
constexpr uint8_t kHostileAllegiance = 255;
constexpr uint8_t kTurnedBackAllegiance = 254;
constexpr uint8_t kSteadyGeneral = 4;
// A creature that never turns to face a speaker.
constexpr uint32_t kCreatureNoTurn = 0x4000;
// The script passes a busy creature off screen may skip.
constexpr int16_t kMaxSkippedPasses = 120;
constexpr int16_t kBoostPasses = 5;

// Periods of the duties, in AI updates.
constexpr uint32_t kTimerPeriod = 15;
constexpr uint32_t kScriptPeriod = 16;
constexpr uint32_t kPartyReportPeriod = 16;
constexpr uint32_t kEnemyWatchPeriod = 51;
constexpr uint32_t kRandomBehaviourPeriod = 75;
constexpr uint32_t kReportPeriod = 2048;

// A duty of period n runs when the update count and the id agree modulo n,
// so that creatures spread it over the period.
bool OnPhase(const CGameSprite& self, uint32_t nPeriod)
{
    return self.m_aiUpdateCounter % nPeriod == static_cast<uint32_t>(self.m_id) % nPeriod;
}

bool InCutScene(const CVtxGame& game)
{
    return game.m_gameMode == CVtxGame::kGameModeCutScene;
}

bool InDialogue()
{
    return WorldScreen() != nullptr && !WorldScreen()->m_dialog.m_participants.IsEmpty();
}

bool IsNetworkGame()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

// The travel action waits for the other machines in a network game.
bool IsCurrentActionInstant(CGameSprite& self)
{
    if (self.m_curAction.m_id == 110 && IsNetworkGame())
        return false;
    return self.IsInstantAction() != 0;
}

bool IsMovementBlocked(const CGameSprite& self)
{
    const CComputedStats& stats = self.m_derivedStats;
    return stats.m_webHeld != 0 || stats.m_immobilized != 0 ||
           (stats.m_stateFlags & (kStateHeldStill | kStateFrozenStill)) != 0;
}

bool IsHeldBack(const CGameSprite& self)
{
    return self.m_orderTimer > 0 || self.m_dialogueHoldTicks > 0;
}

// A listener below the enemy side that listens to speakers at all.
bool IsListening(CGameSprite& self)
{
    return self.m_talkerWaitTicks >= 1 && self.GetAIType().m_allegiance < kUnheardAllegiance &&
           self.m_speechEnabled != 0;
}

// The actions that end listening: leaving, dialogue and the talk action.
bool CancelsListening(int16_t nId)
{
    return nId == 108 || nId == 176 || nId == 137 || nId == 8;
}

// The extra state word kept in the creature's record; the derived state
// word is rebuilt from it.
void ClearRecordState(CGameSprite& self, uint32_t nBits)
{
    uint8_t* pState = self.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET);
    platform::WriteLE32(pState, platform::ReadLE32(pState) & ~nBits);
}

void SetRecordState(CGameSprite& self, uint32_t nBits)
{
    uint8_t* pState = self.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET);
    platform::WriteLE32(pState, platform::ReadLE32(pState) | nBits);
}

// The next queued action becomes current; with none left the creature is
// no longer a cut-scene actor and its dialogue hold ends.
void TakeNextAction(CGameSprite& self)
{
    if (!self.m_actionQueue.IsEmpty()) {
        CScriptAction next;
        self.GetNextAction(next);
        self.SetCurrentAction(next);
        self.m_orderGiven = 0;
        if (self.m_curAction.m_id != 0)
            return;
    }
    self.m_scriptsHeld = 0;
    self.m_dialogueHoldTicks = 0;
}

void TakeNextIfIdle(CGameSprite& self)
{
    if (self.m_curAction.m_id == 0)
        TakeNextAction(self);
}

// A creature that may run only instant actions drops an ordinary one.
void DropOrdinaryAction(CGameSprite& self)
{
    if (self.m_curAction.m_id == 0 || IsCurrentActionInstant(self))
        return;
    CScriptAction next;
    self.GetNextAction(next);
    self.SetCurrentAction(next);
    self.m_orderGiven = 0;
}

// The runner once, then again while the new current action is instant.
void RunActions(CGameSprite& self)
{
    self.RunActionStep(0);
    while (IsCurrentActionInstant(self))
        self.RunActionStep(0);
}

// A forced action replaces the queue and the walk and cuts the running
// action short. The one record is reused for every forced action.
void ForceAction(CGameSprite& self, const CScriptAction& action)
{
    self.ClearQueuedActions();
    self.ClearPath();
    self.m_orderGiven = 1;
    self.InsertAction(action);
}

CScriptAction& ForcedAction(int16_t nId)
{
    static CScriptAction s_forced;
    s_forced = CScriptAction();
    s_forced.m_id = nId;
    return s_forced;
}

// Inside the part of the area the view shows now.
bool IsInView(CGameSprite& self)
{
    if (self.m_pArea == nullptr)
        return false;
    CVantorix& view = self.m_pArea->viewport;
    int32_t x = 0;
    int32_t y = 0;
    view.GetViewPosition(x, y);
    const int32_t w = view.viewRect.right - view.viewRect.left;
    const int32_t h = view.viewRect.bottom - view.viewRect.top;
    return self.m_pos.x >= x && self.m_pos.x < x + w && self.m_pos.y >= y && self.m_pos.y < y + h;
}

// The script phase: on phase 16, while no hold counts down, for the living
// and for a dead creature's one last pass. With bFull a busy creature still
// runs its scripts now and then; otherwise only pending triggers wake them.
void ScriptPhase(CGameSprite& self, bool bFull)
{
    if (!OnPhase(self, kScriptPeriod) || IsHeldBack(self) || !(self.IsAlive() || self.m_deadScriptPass != 0))
        return;
    self.m_deadScriptPass = 1;
    ++self.m_scriptPassCounter;
    const bool bTriggers = !self.m_pendingTriggers.IsEmpty();
    bool bRun = bTriggers;
    if (bFull)
        bRun = bRun || self.m_curAction.m_id == 0 || self.m_skippedPasses >= kMaxSkippedPasses ||
               self.m_triggerAfterglow > 0 || IsInView(self);
    if (bRun) {
        if (!self.IsAlive())
            self.m_deadScriptPass = 0;
        if (bTriggers)
            self.m_triggerAfterglow = kBoostPasses;
        self.RunScripts();
        if (self.m_triggerAfterglow > 0)
            --self.m_triggerAfterglow;
        self.m_skippedPasses = 0;
    } else {
        ++self.m_skippedPasses;
    }
    self.m_orderTimer = 0;
    self.m_dialogueHoldTicks = 0;
}

// While cut-scene mode lasts the animation's move scale is kept aside and
// given back when it ends.
void UpdateCutSceneMoveScale(CGameSprite& self, bool bCutScene)
{
    CGameAnimation& animation = self.m_animation;
    if (bCutScene) {
        if (self.m_moveScaleSaved == 0) {
            self.m_savedMoveScale = static_cast<uint8_t>(animation.GetMoveScale());
            self.m_moveScaleSaved = 1;
            if (self.m_savedMoveScale != kCutSceneMoveScale)
                self.RecomputeStepVector();
        } else if (animation.GetMoveScale() != kCutSceneMoveScale) {
            self.m_moveScaleSaved = 1;
            self.RecomputeStepVector();
        }
        return;
    }
    if (self.m_moveScaleSaved == 0)
        return;
    self.m_moveScaleSaved = 0;
    animation.SetMoveScale(self.m_savedMoveScale);
    self.m_effectsDirty = TRUE;
    if (self.m_savedMoveScale != kCutSceneMoveScale)
        self.RecomputeStepVector();
}

// Ends a panic the morale started: the queue head becomes current again.
void EndPanic(CGameSprite& self)
{
    self.m_outOfControl = FALSE;
    PostGameMessage(new CMessageUpdateCreature(&self, self.m_id, self.m_id));
    self.ClearQueuedActions();
    PostGameMessage(new CMessageClearPath(self.m_id, self.m_id));
    CScriptAction next;
    self.GetNextAction(next);
    self.SetCurrentAction(next);
    ClearRecordState(self, kStatePanic);
    self.m_derivedStats.m_stateFlags &= ~kStatePanic;
}

// The morale broke: the creature cries out and panics, flees, or turns on
// whoever is near, by a roll of 0..99.
void StartPanic(CGameSprite& self)
{
    self.m_outOfControl = TRUE;
    PostGameMessage(new CMessageUpdateCreature(&self, self.m_id, self.m_id));
    self.PlaySoundSetEntry(2, 0, TRUE, FALSE, -1);
    const int32_t nRoll = GetRandomInRange(100, 0);
    CScriptAction* pAction = nullptr;
    if (nRoll < 10) {
        self.ShowEventFeedback(18, 0, 0, 0, 0xFFFFFFFF);
        pAction = &ForcedAction(24);
        pAction->m_point = {-1, -1};
        SetRecordState(self, kStatePanic);
    } else if (nRoll < 90) {
        self.ShowEventFeedback(19, 0, 0, 0, 0xFFFFFFFF);
        pAction = &ForcedAction(184);
        pAction->m_int1 = kForever;
        SetRecordState(self, kStatePanic);
    } else {
        self.ShowEventFeedback(20, 0, 0, 0, 0xFFFFFFFF);
        self.m_enemyInSight = 1;
        pAction = &ForcedAction(124);
        pAction->m_int1 = kForever;
    }
    self.ClearQueuedActions();
    self.m_orderGiven = 1;
    self.InsertAction(*pAction);
}

// A listener keeps still and faces its speaker; no action runs meanwhile.
void Listen(CGameSprite& self, CVtxGame& game)
{
    if (self.m_outOfControl)
        EndPanic(self);
    --self.m_talkerWaitTicks;
    const int16_t nSequence = self.m_sequence;
    if (nSequence != kSequenceReady && nSequence != kSequenceDie && nSequence != kSequenceLying)
        PostGameMessage(new CMessageSetSequence(kSequenceReady, self.m_id, self.m_id));
    CGameObject* pSpeaker = nullptr;
    const int32_t nSpeakerId = self.m_listenSpeakerId;
    if (game.m_objectRegistry.GetShareFast(nSpeakerId, &pSpeaker) == CGameObjectRegistry::kDone) {
        const POINT ptSpeaker = pSpeaker->m_pos;
        const uint32_t nFlags =
            platform::ReadLE32(self.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
        if (self.m_direction != self.GetDirectionTo(ptSpeaker) && (nFlags & kCreatureNoTurn) == 0)
            PostGameMessage(new CMessageTurnTowards(ptSpeaker, self.m_id, self.m_id));
        game.m_objectRegistry.ReleaseShareFast(nSpeakerId);
    }
    if (self.m_path != nullptr)
        PostGameMessage(new CMessageClearPath(self.m_id, self.m_id));
}

// A living creature off its lying state comes to the front list; a dead
// one lying down goes to the back list.
void PlaceInList(CGameSprite& self)
{
    uint32_t& nState = self.m_derivedStats.m_stateFlags;
    const bool bLying = (nState & kStateLying) != 0;
    if (self.IsAlive() && !bLying && self.GetListType() == CGameObject::LIST_BACK) {
        nState |= kStateLying;
        self.MoveToFrontList();
        nState &= ~kStateLying;
    } else if (!self.IsAlive() && bLying && self.GetListType() != CGameObject::LIST_BACK &&
               self.m_pendingBackMoves == 0) {
        self.MoveToBackList();
    }
}

// Random behaviour: on its phase one of ten reactions, the first of which
// ends the state with a last effect of its own.
void ActRandomly(CGameSprite& self)
{
    if (!OnPhase(self, kRandomBehaviourPeriod))
        return;
    const int32_t nRoll = crt::rand() % 10;
    CScriptAction* pAction = nullptr;
    if (nRoll == 0) {
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_RETREAT_FROM, 0, 8, 0, 10);
        for (POSITION pos = self.m_effects.GetHeadPosition(); pos != nullptr;) {
            const CGameEffect* pEffect = self.m_effects.GetNext(pos);
            if (pEffect->opcode == CGameEffect::OPCODE_CONFUSION) {
                record.timing = static_cast<uint16_t>(pEffect->timing & ~CGameEffect::TIMING_DISPELLABLE);
                record.duration = static_cast<int32_t>(pEffect->duration);
                break;
            }
        }
        self.AddEffect(CGameEffect::CreateEffect(record, self.m_pos, self.m_id, self.m_pos), 1, 1);
        self.m_derivedStats.m_stateFlags &= ~kStateRandomBehaviour;
        ClearRecordState(self, kStateRandomBehaviour);
        self.m_effects.RemoveAllOfOpcode(CGameEffect::OPCODE_CONFUSION, nullptr, -1);
        pAction = &ForcedAction(85);
        pAction->m_int1 = kForever;
    } else if (nRoll <= 5) {
        pAction = &ForcedAction(130);
        pAction->m_int1 = kForever;
    } else if (nRoll <= 8) {
        static const int16_t kAttackIds[3] = {3, 94, 251};
        pAction = &ForcedAction(kAttackIds[nRoll - 6]);
        pAction->m_selector2 = CAIObjectType::EMPTY;
        pAction->m_selector2.m_instanceId = -1;
    } else {
        pAction = &ForcedAction(0);
    }
    ForceAction(self, *pAction);
}

// The forced behaviour of a disabling state; true when one applied.
bool ApplyForcedState(CGameSprite& self)
{
    const uint32_t nState = self.m_derivedStats.m_stateFlags;
    const int16_t nCurrent = self.m_curAction.m_id;
    if ((nState & kStateConfused) != 0 && self.m_enemyInSight) {
        self.UpdateEnemyInSight();
        if (nCurrent != 3 && nCurrent != 124) {
            CScriptAction& action = ForcedAction(124);
            action.m_int1 = kForever;
            ForceAction(self, action);
        }
        return true;
    }
    if ((nState & kStateStandsIdle) != 0) {
        if (nCurrent != 0)
            ForceAction(self, ForcedAction(0));
        return true;
    }
    if ((nState & kStateRandomBehaviour) != 0) {
        ActRandomly(self);
        return true;
    }
    if ((nState & kStateTurned) != 0 && self.m_startTypeAI.m_allegiance < kAllyLimit) {
        const uint8_t nAllegiance = self.GetAIType().m_allegiance;
        if (nAllegiance == kHostileAllegiance) {
            const bool bOnAllies = nCurrent == 134 && self.m_curAction.m_selector2.m_allegiance <= 30;
            if (!bOnAllies) {
                CScriptAction& action = ForcedAction(134);
                action.m_point = {-1, -1};
                action.m_selector2 = CAIObjectType::EMPTY;
                action.m_selector2.m_instanceId = -1;
                action.m_selector2.m_allegiance = 30;
                ForceAction(self, action);
            }
            return true;
        }
        if (nAllegiance == kTurnedBackAllegiance) {
            if (nCurrent != 0)
                ForceAction(self, ForcedAction(0));
            return true;
        }
    }
    return false;
}

// The end of every full pass: the state changes, then the actions the
// creature may run now.
void RunEndPart(CGameSprite& self, CVtxGame& game)
{
    const BOOL bMayAct = self.ProcessStateChanges();
    if (!bMayAct || self.m_listPosition == nullptr || IsListening(self))
        return;
    const bool bCutScene = InCutScene(game);
    if (!self.IsAlive()) {
        self.RunInstantActions();
        DropOrdinaryAction(self);
        return;
    }
    if (!IsMovementBlocked(self)) {
        // In a cut-scene only its actors act.
        if (!bCutScene || self.m_scriptsHeld != 0)
            RunActions(self);
        return;
    }
    if (bCutScene)
        RunActions(self);
    else
        self.RunInstantActions();
}

// The pass of a creature off its schedule or switched off while time runs.
void ReducedPass(CGameSprite& self)
{
    ++self.m_aiUpdateCounter;
    if (OnPhase(self, kTimerPeriod))
        self.AdvanceTimers(1);
    ScriptPhase(self, false);
    TakeNextIfIdle(self);
    self.RunInstantActions();
    DropOrdinaryAction(self);
}

// The pass while the game clock stands: the marker, and for dialogue
// participants one step of their action.
void PausedPass(CGameSprite& self)
{
    const bool bHeldBack = (self.m_behaviourFlags & CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE) != 0;
    if (self.m_orderGiven == 0 || bHeldBack || !IsHeldBack(self)) {
        self.UpdateDestinationMarker(self.m_curAction, self.m_actionQueue.GetHeadPosition());
    } else if (!self.m_actionQueue.IsEmpty()) {
        POSITION pos = self.m_actionQueue.GetHeadPosition();
        const CScriptAction* pFirst = self.m_actionQueue.GetNext(pos);
        self.UpdateDestinationMarker(*pFirst, pos);
    }
    if (self.m_curAction.m_id == 0 && !self.m_actionQueue.IsEmpty())
        TakeNextAction(self);
    if (InDialogue() && WorldScreen()->m_dialog.IsParticipant(self.m_id))
        self.RunActionStep(0);
    self.RunInstantActions();
}

// The pass of an active creature while time runs.
void FullPass(CGameSprite& self, CVtxGame& game)
{
    ++self.m_aiUpdateCounter;
    --self.m_orderTimer;
    --self.m_dialogueHoldTicks;
    const bool bParty = game.GetCharacterIndex(self.m_id) != -1;
    if (bParty)
        self.QueueReputationRemark();
    // Fatigue grows with the game time since the rest; it is counted here,
    // where the morale is, so that it grows in play.
    self.UpdateFatigue();

    if (self.IsAlive() && self.GetAIType().m_general != kSteadyGeneral && !self.UpdateMorale()) {
        if (!self.m_outOfControl && self.GetAIType().m_allegiance != kPartyAllegiance)
            StartPanic(self);
        RunEndPart(self, game);
        return;
    }
    const uint32_t nState = self.m_derivedStats.m_stateFlags;
    if (self.m_talkerWaitTicks > 0 && self.GetAIType().m_allegiance < kUnheardAllegiance &&
        (nState & kStateLying) == 0 && self.m_speechEnabled != 0) {
        Listen(self, game);
        RunEndPart(self, game);
        return;
    }
    if (self.m_outOfControl)
        EndPanic(self);
    if (OnPhase(self, kTimerPeriod))
        self.AdvanceTimers(1);
    PlaceInList(self);

    bool bForced = self.IsInterruptible() && ApplyForcedState(self);
    if (bForced) {
        self.m_forcedStateActive = 1;
    } else if (self.m_forcedStateActive != 0) {
        // The state has gone: what it forced stops once.
        self.m_forcedStateActive = 0;
        if (self.m_curAction.m_id != 0)
            ForceAction(self, ForcedAction(0));
        bForced = true;
    }
    if (bForced) {
        self.ProcessPendingTriggers();
        RunEndPart(self, game);
        return;
    }
    self.UpdateEnemyInSight();
    self.UpdateModalState();
    if (IsHeldBack(self))
        self.ClearTriggers();
    ScriptPhase(self, true);
    if (self.m_curAction.m_id == 0 && !self.m_actionQueue.IsEmpty())
        TakeNextAction(self);
    RunEndPart(self, game);
}

} // namespace aiupdate

// While the game's cut-scene flag is set, or the current action keeps the AI
// out, or the creature holds interruptions back, its scripts do not run.
void CGameSprite::RunScripts()
{
    CVtxGame* pGame = Game();
    if (m_scriptsHeld != 0 || (pGame != nullptr && pGame->cutSceneMode != 0) || !IsInterruptible() ||
        (m_behaviourFlags & BEHAVIOUR_NOT_INTERRUPTIBLE) != 0)
        return;
    ProcessScripts();
}

int32_t CGameSprite::RunInstantActions()
{
    int32_t nCount = 0;
    while (aiupdate::IsCurrentActionInstant(*this)) {
        RunActionStep(0);
        ++nCount;
    }
    return nCount;
}

// A move or guard order that reaches a marked object lowers that object's
// ring again once the order shows its destination.
void CGameSprite::UpdateDestinationMarker(const CScriptAction& action, POSITION next)
{
    if (m_formationPending)
        return;
    SetDestinationMarker(action, next);
    if ((action.m_id != 23 && action.m_id != 27) || m_target.m_id == -1)
        return;
    CVtxGame* pGame = Game();
    if (m_selected && IsControllable(0) && pGame != nullptr) {
        CGameObject* pObject = nullptr;
        const int32_t nMarkedId = m_target.m_id;
        if (pGame->m_objectRegistry.GetShareFast(nMarkedId, &pObject) != CGameObjectRegistry::kDone)
            return;
        if (pObject->GetObjectType() == TYPE_CREATURE) {
            CTargetMarker& marker = static_cast<CGameSprite*>(pObject)->m_marker;
            if (marker.m_mode != 2)
                marker.SetState(1, FALSE);
        }
        pGame->m_objectRegistry.ReleaseShareFast(nMarkedId);
    }
    m_target.m_id = -1;
}

// Refreshed on the creature's 51-tick phase from the nearest enemy within
// sight range; a creature whose AI is kept out sees none.
void CGameSprite::UpdateEnemyInSight()
{
    if (!IsInterruptible())
        m_enemyInSight = 0;
    if (!aiupdate::OnPhase(*this, aiupdate::kEnemyWatchPeriod))
        return;
    if (GetListType() != LIST_SORTED || m_pArea == nullptr) {
        m_enemyInSight = 0;
        return;
    }
    const int32_t nEnemy = m_pArea->GetNearestObject(m_id, m_typeAI.GetEnemySelector(), GetSightRange(),
                                                     m_sightTerrainTable, FALSE, FALSE, FALSE);
    m_enemyInSight = nEnemy != -1 ? 1 : 0;
}

// Distances count vertical pixels 4/3; the step has 10 fraction bits.
void CGameSprite::RecomputeStepVector()
{
    const int64_t dx = m_waypoint.x - m_pos.x;
    const int64_t dy = m_waypoint.y - m_pos.y;
    const int64_t nSquare = dx * dx + (dy * dy * 16) / 9;
    const int64_t nDistance = static_cast<int64_t>(std::sqrt(static_cast<double>(nSquare)) + 0.5);
    if (nDistance == 0) {
        m_moveStep = {0, 0};
        return;
    }
    const double fScale = m_animation.GetMoveScale();
    const double fX = static_cast<double>(dx * 1024) * fScale / static_cast<double>(nDistance);
    const double fY = static_cast<double>(((dy * 4) / 3) * 1024) * fScale / static_cast<double>(nDistance);
    m_moveStep = {static_cast<int32_t>(fX), static_cast<int32_t>(fY)};
}

// One AI pass: the duties of every pass, then the reduced, paused or full
// pass by whether time runs and the creature is active.
void CGameSprite::AIUpdate()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (m_orderTimer > 0)
        m_behaviourFlags &= ~BEHAVIOUR_NOT_INTERRUPTIBLE;
    aiupdate::UpdateCutSceneMoveScale(*this, aiupdate::InCutScene(*pGame));
    m_randomValue = GetRandomInRange(32767, 0);
    const bool bAlive = IsAlive() != 0;
    if (!bAlive && m_sequence != aiupdate::kSequenceDie && m_sequence != aiupdate::kSequenceLying)
        SetSequence(aiupdate::kSequenceLying);
    if (!bAlive && m_pArea == nullptr) {
        if (ProcessStateChanges()) {
            if (aiupdate::IsCurrentActionInstant(*this))
                RunInstantActions();
            else
                aiupdate::DropOrdinaryAction(*this);
        }
        return;
    }
    if (m_path == nullptr && m_sequence == aiupdate::kSequenceWalk && GetListType() != LIST_FRONT)
        SetSequence(aiupdate::kSequenceReady);
    if (m_selected && !IsControllable(0)) {
        Unselect();
        pGame->UpdateActionBarForSelection();
    }
    if (m_talkerWaitTicks != 0) {
        bool bCancel = m_listenCancel == 1 || aiupdate::CancelsListening(m_curAction.m_id) ||
                       aiupdate::CancelsListening(m_announcedActionId) || !IsInterruptible();
        if (!bCancel && m_talkerWaitTicks > 0 && !m_pendingTriggers.IsEmpty()) {
            const int16_t nTrigger = m_pendingTriggers.GetHead()->m_id;
            bCancel = nTrigger == 2 || nTrigger == 32;
        }
        if (bCancel)
            m_talkerWaitTicks = 0;
    }
    aiupdate::TakeNextIfIdle(*this);

    const bool bParty = pGame->GetCharacterIndex(m_id) != -1;
    if ((bParty && aiupdate::OnPhase(*this, aiupdate::kPartyReportPeriod)) ||
        aiupdate::OnPhase(*this, aiupdate::kReportPeriod)) {
        if (bParty && bAlive && m_sequence != aiupdate::kSequenceWalk)
            JumpToPoint(m_pos.x, m_pos.y, FALSE);
        PostGameMessage(new CMessageUpdateCreature(this, m_id, m_id));
    }

    const bool bRunning = pGame->m_clock.m_running != 0;
    if (bRunning && m_controlLockCount > 0)
        --m_controlLockCount;
    if (!bRunning)
        aiupdate::PausedPass(*this);
    else if (!IsPresentBySchedule())
        aiupdate::ReducedPass(*this);
    else
        aiupdate::FullPass(*this, *pGame);
}
