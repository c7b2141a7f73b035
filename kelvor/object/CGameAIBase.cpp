// The scriptable object: construction and destruction, the action queue,
// target finding, its turn (AI update, script passes, timers, trigger
// recording), text colour and the small helpers of the actions. Its action
// dispatch and the action bodies are in actions/.
#include "object/CGameAIBase.h"

#include <algorithm>
#include <cstdlib>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "script/CCompiledScript.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

// The id of the trigger every new scriptable object sees on its first pass,
// and of the one a script timer raises when it runs out.
constexpr int16_t kTriggerCreated = 54;
constexpr int16_t kTriggerTimerExpired = 34;

// Bit of a pending trigger's flags: its object has been recorded.
constexpr uint32_t kTriggerRecorded = 0x10;

// State flag of a creature's derived statistics: blind.
constexpr uint32_t kStateBlind = 0x40000;

// Text colours (0x00BBGGRR) of the allegiance scale, and the neutral one.
constexpr DWORD kColorNeutral = 0x00C66473;
constexpr DWORD kColorAlly = 0x00008000;
constexpr DWORD kColorMiddle = 0x00FFFF40;
constexpr DWORD kColorEnemy = 0x002000FF;

// Gives back an object that a selector search held for the game tick.
void ReleaseHeld(int32_t id)
{
    g_pObjectRegistry->ReleaseShare(id, CGameObjectRegistry::kGameThread, INFINITE);
}

BOOL IsPartyMember(int32_t id)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(id) != -1;
}

// start + (end - start) * numerator / denominator for each colour byte,
// truncated toward zero.
DWORD BlendColor(DWORD start, DWORD end, int32_t numerator, int32_t denominator)
{
    DWORD result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t a = static_cast<int32_t>((start >> shift) & 0xFF);
        const int32_t b = static_cast<int32_t>((end >> shift) & 0xFF);
        const int32_t value = a + (b - a) * numerator / denominator;
        result |= static_cast<DWORD>(value & 0xFF) << shift;
    }
    return result;
}

} // namespace

// Recorded slots 0..10 start as NOTHING (11 and 12 stay EMPTY); the skip
// count and the random value are drawn; the first pass sees trigger 54.
CGameAIBase::CGameAIBase()
{
    m_objectType = TYPE_AIBASE;
    for (int i = 0; i <= 10; ++i)
        m_recordedObjects[i] = CAIObjectType::NOTHING;
    m_skippedPasses = static_cast<int16_t>(GetRandomInRange(120, 0));
    m_randomValue = GetRandomInRange(32767, 0);
    m_pendingTriggers.AddTail(new CScriptTrigger(kTriggerCreated, 0));
}

// Frees what the object owns; the triggers go without being recorded.
CGameAIBase::~CGameAIBase()
{
    while (!m_pendingTriggers.IsEmpty())
        delete m_pendingTriggers.RemoveHead();
    while (!m_actionQueue.IsEmpty())
        delete m_actionQueue.RemoveHead();
    while (!m_timers.IsEmpty())
        delete m_timers.RemoveHead();
    for (CCompiledScript*& pScript : m_scripts) {
        delete pScript;
        pScript = nullptr;
    }
}

// A jump of game time runs the timers for the seconds it skipped.
BOOL CGameAIBase::SkipTime(int32_t ticks)
{
    AdvanceTimers(ticks / 15);
    return TRUE;
}

// A scriptable object that leaves its area ceases to exist: it leaves the
// registry and deletes itself. Nothing may touch the object afterwards.
void CGameAIBase::RemoveFromArea()
{
    CGameObject::RemoveFromArea();
    if (g_pObjectRegistry == nullptr)
        return;
    CGameObject* pObject = nullptr;
    const BYTE nResult = g_pObjectRegistry->Delete(m_id, CGameObjectRegistry::kGameThread, &pObject, INFINITE);
    DK_ASSERT(nResult == CGameObjectRegistry::kDone);
    if (nResult == CGameObjectRegistry::kDone)
        delete this;
}

void CGameAIBase::ClearQueuedActions()
{
    while (!m_actionQueue.IsEmpty())
        delete m_actionQueue.RemoveHead();
    m_runningResponseNumber = -1;
    m_runningResponseBlock = -1;
    m_runningResponseSlot = -1;
}

// An object without a dialogue of its own: the empty action at (-1, -1).
int32_t CGameAIBase::GetDialogAction(CScriptAction& out)
{
    out = CScriptAction();
    out.m_point = {-1, -1};
    out.m_int2 = -1;
    return 0;
}

void CGameAIBase::InsertAction(const CScriptAction& action)
{
    m_actionQueue.AddHead(new CScriptAction(action));
}

// The base keeps no effects: it discards the one it is handed.
void CGameAIBase::AddEffect(CGameEffect* effect, uint8_t /*listKind*/, uint8_t /*noSave*/)
{
    delete effect;
}

// Drops queue, pending triggers (after recording their objects) and the
// current action.
void CGameAIBase::ClearActions(BOOL /*ignored*/)
{
    ClearQueuedActions();
    ClearTriggers();
    m_curAction = CScriptAction();
}

void CGameAIBase::AddAction(const CScriptAction& action)
{
    m_actionQueue.AddTail(new CScriptAction(action));
}

// The party's sight range in 32-pixel cells, in pixels.
int16_t CGameAIBase::GetSightRange()
{
    if (m_pArea == nullptr)
        return 0;
    return static_cast<int16_t>(m_pArea->visibility.sightRange * 32);
}

int16_t CGameAIBase::GetCallRange()
{
    return GetSightRange();
}

// The creature the trigger's selector designates, unless it has no identity
// yet (its own selector is still UNSET). Answers 0.
int32_t CGameAIBase::GetTriggerObject(const CScriptTrigger& trigger, CGameObject*& out)
{
    CAIObjectType selector = trigger.m_selector;
    selector.Resolve(this);
    out = selector.FindObjectOfType(this, TYPE_CREATURE, FALSE);
    if (out != nullptr && out->GetAIType().IsSameType(CAIObjectType::UNSET)) {
        ReleaseHeld(out->GetId());
        out = nullptr;
    }
    return 0;
}

// ---- Targets ---------------------------------------------------------------

// The object the selector designates, held shared, unless it is a creature
// shielded against objects like this one.
CGameObject* CGameAIBase::FindTarget(const CAIObjectType& selector)
{
    CGameObject* pObject = selector.FindObject(this, FALSE);
    if (pObject != nullptr && pObject->GetObjectType() == TYPE_CREATURE &&
        static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_protectionSelectors.MatchesAny(GetAIType())) {
        ReleaseHeld(pObject->GetId());
        pObject = nullptr;
    }
    SetTarget(pObject);
    return pObject;
}

CGameObject* CGameAIBase::GetTargetObject()
{
    return FindTarget(m_curAction.m_selector2);
}

CGameObject* CGameAIBase::GetTargetObjectOfType(uint8_t wantedType)
{
    return FilterTarget(GetTargetObject(), wantedType);
}

CGameObject* CGameAIBase::GetActionTarget(const CAIObjectType& selector, uint8_t wantedType)
{
    return FilterTarget(FindTarget(selector), wantedType);
}

// The type test (0 any, 1 any scriptable kind, else that type) and a blind
// creature's short reach; a refused object is released.
CGameObject* CGameAIBase::FilterTarget(CGameObject* object, uint8_t wantedType)
{
    if (object != nullptr && !IsWantedType(object->GetObjectType(), wantedType)) {
        ReleaseHeld(object->GetId());
        object = nullptr;
    }
    if (object != nullptr && !IsWithinBlindReach(object)) {
        ReleaseHeld(object->GetId());
        object = nullptr;
    }
    SetTarget(object);
    return object;
}

BOOL CGameAIBase::IsWantedType(uint8_t objectType, uint8_t wantedType)
{
    if (wantedType == 0)
        return TRUE;
    if (wantedType == 1)
        return (objectType & 1) != 0;
    return objectType == wantedType;
}

// A blind creature outside the party reaches creatures only within
// (personal space >> 1) + 4 search-map cells.
BOOL CGameAIBase::IsWithinBlindReach(CGameObject* object)
{
    if (GetObjectType() != TYPE_CREATURE || object->GetObjectType() != TYPE_CREATURE || IsPartyMember(m_id))
        return TRUE;
    CGameSprite* pSelf = static_cast<CGameSprite*>(this);
    if ((pSelf->GetDerivedStats().m_stateFlags & kStateBlind) == 0)
        return TRUE;
    const POINT own = PointToSearchCell(m_pos.x, m_pos.y);
    const POINT other = PointToSearchCell(object->m_pos.x, object->m_pos.y);
    const int32_t nDistance = std::max(std::abs(own.x - other.x), std::abs(own.y - other.y));
    return nDistance <= (pSelf->GetAnimation().GetPersonalSpace() >> 1) + 4;
}

// ---- Small queries ---------------------------------------------------------

// 1 when a party member carries an item of that name; 0 at once when a
// member cannot be taken.
BOOL CGameAIBase::PartyHasItem(const CResourceName& itemName)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
        const int32_t nId = pGame->GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            return FALSE;
        const BOOL bHas = pObject->GetObjectType() == TYPE_CREATURE &&
                          static_cast<CGameSprite*>(pObject)->FindItemSlot(itemName, 0) != -1;
        g_pObjectRegistry->ReleaseShareFast(nId);
        if (bHas)
            return TRUE;
    }
    return FALSE;
}

// The colour set for the object's texts, or one by allegiance: 127 its own
// colour, below 128 from green to yellow, from 128 from yellow to red.
DWORD CGameAIBase::GetTextColor(DWORD* out)
{
    if (out != nullptr)
        *out = m_textColor;
    if (m_textColor != 0xFFFFFFFF)
        return m_textColor;
    const int32_t nAllegiance = GetAIType().m_allegiance;
    if (nAllegiance == 127)
        return kColorNeutral;
    if (nAllegiance < 128)
        return BlendColor(kColorAlly, kColorMiddle, nAllegiance, 128);
    return BlendColor(kColorMiddle, kColorEnemy, nAllegiance - 128, 127);
}

// ---- Helpers of the actions and status triggers ----------------------------

// Steps the level while the experience stays at or above (delta > 0), or
// below (delta < 0), the experience of level + delta. The walk stays within
// the levels a level byte can name, so a class without a table (every level
// at 0) cannot step for ever.
int32_t GetLevelChangeExperience(uint8_t cls, int32_t level, int32_t experience, int32_t delta)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return 0;
    CRuleTables& rules = pGame->m_ruleTables;
    auto experienceOf = [&](int32_t lv) -> int64_t {
        return rules.GetExperienceForLevel(cls, static_cast<uint8_t>(lv + delta));
    };
    int64_t nNeeded = experienceOf(level);
    if (delta > 0) {
        while (experience >= nNeeded && level + delta < 255) {
            ++level;
            nNeeded = experienceOf(level);
        }
    } else if (delta < 0) {
        while (experience < nNeeded && level + delta > 0) {
            --level;
            nNeeded = experienceOf(level);
        }
    }
    return static_cast<int32_t>(nNeeded);
}

void ApplyBoundedChange(uint16_t& value, int32_t amount, int32_t minimum, int32_t maximum, int32_t mode)
{
    int32_t nNew = mode == 3 ? amount : static_cast<int32_t>(value) + amount;
    if (nNew < minimum)
        nNew = minimum;
    if (nNew > maximum)
        nNew = maximum;
    value = static_cast<uint16_t>(nNew);
}

POINT PointToSearchCell(int32_t x, int32_t y)
{
    return POINT{x / 16, y / 12};
}

POINT SearchCellToPoint(int32_t x, int32_t y)
{
    return POINT{x * 16, y * 12};
}

// ---- The turn --------------------------------------------------------------

// Takes the next queued action and makes it current; with nothing left the
// scripts may run again.
void CGameAIBase::TakeNextAction()
{
    if (m_actionQueue.IsEmpty()) {
        m_scriptsHeld = 0;
        return;
    }
    CScriptAction next;
    GetNextAction(next);
    SetCurrentAction(next);
    m_orderGiven = 0;
    if (m_curAction.m_id == 0)
        m_scriptsHeld = 0;
}

// In network play the travel action (110) is never run at once here.
BOOL CGameAIBase::IsCurrentActionInstantHere()
{
    if (m_curAction.m_id == 110 && g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive())
        return FALSE;
    return IsInstantAction();
}

// One turn: timers once a second, a script pass on one update in 16 (spread
// by id), then the current action and every instant one after it. While the
// clock is stopped only actions run, and only for a dialogue participant or
// when instant.
void CGameAIBase::AIUpdate()
{
    if (m_curAction.m_id == 0)
        TakeNextAction();
    m_randomValue = GetRandomInRange(32767, 0);
    CVtxGame* pGame = Game();
    const BOOL bClockRunning = pGame != nullptr && pGame->m_clock.m_running;
    if (bClockRunning || m_firstForceFlag || m_forcedUpdate) {
        ++m_aiUpdateCounter;
        const uint32_t nId = static_cast<uint32_t>(m_id);
        if (m_aiUpdateCounter % 15 == nId % 15)
            AdvanceTimers(1);
        if (m_aiUpdateCounter % 16 == nId % 16 || m_firstForceFlag || m_secondForceFlag || m_forcedUpdate)
            RunScriptPass();
        if (m_curAction.m_id == 0)
            TakeNextAction();
        if (m_listPosition != nullptr) {
            while (IsCurrentActionInstantHere())
                ProcessCurrentAction();
        }
        m_forcedUpdate = 0;
        return;
    }
    if (m_curAction.m_id == 0)
        TakeNextAction();
    if (WorldScreen() != nullptr) {
        CGameDialog& dialog = WorldScreen()->m_dialog;
        if (!dialog.m_participants.IsEmpty() && dialog.IsParticipant(m_id))
            ProcessCurrentAction();
    }
    while (IsCurrentActionInstantHere())
        ProcessCurrentAction();
}

// A considered script pass: the scripts run when the object is idle, when
// triggers wait, after 120 skipped passes, during the afterglow, or when
// forced.
void CGameAIBase::RunScriptPass()
{
    m_firstForceFlag = 0;
    m_secondForceFlag = 0;
    ++m_scriptPassCounter;
    const BOOL bTriggersPending = !m_pendingTriggers.IsEmpty();
    if (m_curAction.m_id == 0 || bTriggersPending || m_skippedPasses >= 120 || m_triggerAfterglow > 0 ||
        m_forcedUpdate) {
        if (bTriggersPending)
            m_triggerAfterglow = 5;
        ProcessScripts();
        if (m_triggerAfterglow > 0)
            --m_triggerAfterglow;
        m_skippedPasses = 0;
    } else {
        ++m_skippedPasses;
    }
}

// Evaluates the script slots in order until one gives actions and queues
// them. A party member whose party scripts are off, or an object walking,
// following or in the attack order, runs slot 0 only and keeps its triggers
// until it fires.
void CGameAIBase::ProcessScripts()
{
    if (m_scriptsHeld)
        return;
    ProcessPendingTriggers();
    CScriptResponse* pResponse = nullptr;
    if (m_scripts[0] != nullptr)
        pResponse = m_scripts[0]->Evaluate(m_pendingTriggers, this);
    if (RunsOnlyFirstSlot()) {
        if (pResponse != nullptr && !pResponse->m_actions.IsEmpty()) {
            pResponse->m_scriptSlot = 0;
            QueueResponse(*pResponse, TRUE, TRUE);
            DeletePendingTriggers();
        }
        delete pResponse;
        return;
    }
    int16_t nSlot = 0;
    while ((pResponse == nullptr || pResponse->m_actions.IsEmpty()) && nSlot < SCRIPT_SLOT_COUNT - 1) {
        delete pResponse;
        pResponse = nullptr;
        ++nSlot;
        CCompiledScript* pScript = m_scripts[nSlot];
        if (pScript != nullptr && !pScript->m_blocks.IsEmpty())
            pResponse = pScript->Evaluate(m_pendingTriggers, this);
    }
    if (pResponse != nullptr && !pResponse->m_actions.IsEmpty()) {
        pResponse->m_scriptSlot = nSlot;
        QueueResponse(*pResponse, TRUE, TRUE);
    }
    delete pResponse;
    DeletePendingTriggers();
}

BOOL CGameAIBase::RunsOnlyFirstSlot()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr && !pGame->m_partyScriptsSwitch && IsPartyMember(m_id))
        return TRUE;
    const int16_t nId = m_curAction.m_id;
    return nId == 27 || nId == 87 || (nId == 23 && m_curAction.m_int3 == 1);
}

void CGameAIBase::DeletePendingTriggers()
{
    while (!m_pendingTriggers.IsEmpty())
        delete m_pendingTriggers.RemoveHead();
}

// A response handed over by a script pass or a message: with checkSame, the
// one already running (same block and slot, recorded ones not negative) is
// not queued twice; otherwise its actions follow the queue (or replace it
// with clearFirst) and it becomes the running response.
void CGameAIBase::QueueResponse(const CScriptResponse& response, BOOL checkSame, BOOL clearFirst)
{
    if (checkSame && m_runningResponseBlock >= 0 && m_runningResponseSlot >= 0 &&
        m_runningResponseBlock == response.m_blockNumber && m_runningResponseSlot == response.m_scriptSlot)
        return;
    if (clearFirst)
        ClearQueuedActions();
    SetRunningResponse(response);
    for (POSITION pos = response.m_actions.GetHeadPosition(); pos != nullptr;)
        m_actionQueue.AddTail(new CScriptAction(*response.m_actions.GetNext(pos)));
}

void CGameAIBase::SetRunningResponse(const CScriptResponse& response)
{
    m_runningResponseNumber = response.m_chosenPosition;
    m_runningResponseBlock = response.m_blockNumber;
    m_runningResponseSlot = response.m_scriptSlot;
    m_orderGiven = 1;
}

// A dialogue response: its instant actions and its id-200 actions lead the
// queue, in the response's order; the others are not queued.
void CGameAIBase::InsertResponseActions(const CScriptResponse& response)
{
    SetRunningResponse(response);
    for (POSITION pos = response.m_actions.GetTailPosition(); pos != nullptr;) {
        const CScriptAction* pAction = response.m_actions.GetPrev(pos);
        if (IsInstantAction(pAction->m_id) || pAction->m_id == 200)
            m_actionQueue.AddHead(new CScriptAction(*pAction));
    }
}

// Runs the instant actions that lead the queue now; an action that is not
// instant waits at the end of the queue. Answers how many ran.
int32_t CGameAIBase::ExecuteInstantActions()
{
    int32_t nCount = 0;
    if (m_curAction.m_id == 0) {
        TakeNextAction();
        if (m_curAction.m_id != 0 && !IsInstantAction())
            ParkCurrentAction();
    }
    while (IsInstantAction()) {
        ProcessCurrentAction();
        ++nCount;
    }
    if (m_curAction.m_id != 0)
        ParkCurrentAction();
    return nCount;
}

// The current action goes back to the end of the queue; none is current.
void CGameAIBase::ParkCurrentAction()
{
    AddAction(m_curAction);
    m_curAction = CScriptAction();
}

// Listed in "Instant", or, while a dialogue runs, one of the waits and
// turns that a dialogue response runs at once.
BOOL CGameAIBase::IsInstantAction(int16_t actionId)
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->m_ruleTables.Instant.FindById(actionId) != nullptr)
        return TRUE;
    if (WorldScreen() == nullptr || WorldScreen()->m_dialog.m_participants.IsEmpty())
        return FALSE;
    return actionId == 63 || actionId == 83 || actionId == 84 || actionId == 215;
}

BOOL CGameAIBase::IsInstantAction()
{
    return IsInstantAction(m_curAction.m_id);
}

// One step of the current action; a finished one (or an interruptible one
// when a new response waits) gives way to the next queued action.
void CGameAIBase::ProcessCurrentAction()
{
    const int16_t nResult = ExecuteAction();
    if (nResult == ACTION_DONE || nResult == ACTION_ERROR || nResult == ACTION_STOPPED) {
        CScriptAction next;
        GetNextAction(next);
        SetCurrentAction(next);
        if (m_curAction.m_id == 0) {
            m_runningResponseNumber = -1;
            m_runningResponseBlock = -1;
            m_runningResponseSlot = -1;
        }
    } else if (nResult == ACTION_INTERRUPTABLE && m_orderGiven) {
        ++m_actionTicks;
        CScriptAction next;
        GetNextAction(next);
        SetCurrentAction(next);
        m_orderGiven = 0;
    } else {
        ++m_actionTicks;
    }
}

// Takes the first queued action meant for this object. An action whose
// first selector names another performer goes to that object as a message
// (or vanishes when it cannot be found); empty actions are dropped.
CScriptAction& CGameAIBase::GetNextAction(CScriptAction& out)
{
    while ((m_flags & FLAG_QUEUE_HELD) == 0 && !m_actionQueue.IsEmpty()) {
        CScriptAction* pAction = m_actionQueue.RemoveHead();
        if (pAction->m_id == 0) {
            delete pAction;
            continue;
        }
        out = *pAction;
        const CAIObjectType& performer = pAction->m_selector1;
        if (performer.MatchSelector(CAIObjectType::EMPTY, FALSE, FALSE) && performer.m_name.IsEmpty() &&
            performer.m_specialCases[0] == 0) {
            delete pAction;
            return out;
        }
        ForwardAction(out);
        delete pAction;
    }
    out = CScriptAction();
    return out;
}

// Hands the action to the scriptable object its first selector designates.
void CGameAIBase::ForwardAction(CScriptAction& action)
{
    CAIObjectType performer = action.m_selector1;
    performer.Resolve(this);
    CGameObject* pPerformer = performer.FindObjectOfType(this, TYPE_AIBASE, FALSE);
    if (pPerformer == nullptr)
        return;
    action.m_selector1 = CAIObjectType::EMPTY;
    action.m_runFlags |= 1;
    PostGameMessage(new CMessageAddAction(action, m_id, pPerformer->GetId()));
    ReleaseHeld(pPerformer->GetId());
}

// A fresh current action: its selectors are resolved now unless its id is
// listed in "NoDecode".
void CGameAIBase::SetCurrentAction(const CScriptAction& action)
{
    m_actionTicks = 0;
    m_orderGiven = 0;
    m_curAction = action;
    if (m_curAction.m_id == 0)
        return;
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->m_ruleTables.NoDecode.FindById(m_curAction.m_id) != nullptr)
        return;
    m_curAction.ResolveObjects(this);
}

// Levels 0, 1, 2 and 4..7 address slots 0..6; level 3 and levels outside
// 0..7 have no slot, and the script handed over is deleted.
void CGameAIBase::SetScript(int16_t level, CCompiledScript* script)
{
    static const int8_t SlotOfLevel[8] = {0, 1, 2, -1, 3, 4, 5, 6};
    const int nSlot = (level >= 0 && level < 8) ? SlotOfLevel[level] : -1;
    if (nSlot < 0) {
        delete script;
        return;
    }
    delete m_scripts[nSlot];
    m_scripts[nSlot] = script;
}

// Each timer that runs out raises trigger 34 with its id and goes.
void CGameAIBase::AdvanceTimers(int32_t elapsedSeconds)
{
    for (POSITION pos = m_timers.GetHeadPosition(); pos != nullptr;) {
        const POSITION current = pos;
        CScriptTimer* pTimer = m_timers.GetNext(pos);
        pTimer->m_secondsLeft -= elapsedSeconds;
        if (pTimer->m_secondsLeft <= 0) {
            AddTrigger(CScriptTrigger(kTriggerTimerExpired, pTimer->m_timerId));
            m_timers.RemoveAt(current);
            delete pTimer;
        }
    }
}

// Records the objects of the triggers not seen yet in the recorded-object
// slots and tells the other machines. Every 3600 game ticks the reaction
// base is renewed.
void CGameAIBase::ProcessPendingTriggers()
{
    CVtxGame* pGame = Game();
    if (pGame != nullptr && (pGame->m_clock.m_gameTime / 4) % 900 == 0)
        PostGameMessage(new CMessageSetBaseValue(11, m_id, m_id));
    for (POSITION pos = m_pendingTriggers.GetHeadPosition(); pos != nullptr;) {
        CScriptTrigger* pTrigger = m_pendingTriggers.GetNext(pos);
        if (pTrigger->m_flags & kTriggerRecorded)
            continue;
        pTrigger->m_flags |= kTriggerRecorded;
        RecordTriggerObject(*pTrigger);
        if (pGame != nullptr && pGame->m_objectTypeSymbols.FindById(pTrigger->m_id) != nullptr &&
            !(pTrigger->m_selector == m_recordedObjects[7])) {
            m_recordedObjects[7] = pTrigger->m_selector;
            PostGameMessage(new CMessageRememberTriggerObject(pTrigger->m_selector, 0, m_id, m_id));
        }
    }
}

// The recorded slot of an event trigger's object by the trigger's id.
void CGameAIBase::RecordTriggerObject(const CScriptTrigger& trigger)
{
    int nSlot = -1;
    switch (trigger.m_id) {
    case 2:
        m_lastEventValue = trigger.m_int1;
        OnAutoPauseEvent(2);
        // Between party members an attack is not remembered.
        if (IsPartyMember(m_id) && IsPartyMember(trigger.m_selector.m_instanceId))
            return;
        nSlot = 0;
        break;
    case 3: nSlot = 6; break;
    case 6: nSlot = 1; break;
    case 7: nSlot = 9; break;
    case 47: nSlot = 10; break;
    case 32:
        m_lastEventValue = trigger.m_int1;
        OnAutoPauseEvent(4);
        nSlot = 5;
        break;
    default:
        return;
    }
    if (trigger.m_selector == m_recordedObjects[nSlot])
        return;
    m_recordedObjects[nSlot] = trigger.m_selector;
    PostGameMessage(new CMessageRememberTriggerObject(trigger.m_selector, trigger.m_id, m_id, m_id));
}

// Records the triggers' objects, then drops every pending trigger.
void CGameAIBase::ClearTriggers()
{
    ProcessPendingTriggers();
    DeletePendingTriggers();
}

void CGameAIBase::AddTrigger(const CScriptTrigger& trigger)
{
    m_pendingTriggers.AddTail(new CScriptTrigger(trigger));
}

// ---- Kept from earlier work ------------------------------------------------

// A creature keeps the resource it was made from; other objects record
// theirs when they carry the field.
void CGameAIBase::SetResourceName(const CResourceName& name)
{
    if (GetObjectType() == TYPE_CREATURE)
        static_cast<CGameSprite*>(this)->m_resRef = name;
}
