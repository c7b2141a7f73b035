// The scriptable object: the base of every object that runs scripts and
// actions (creatures, doors, containers, trigger regions, tiled objects and
// the area script runner). It owns its action queue and current action, the
// compiled scripts of its seven script slots, the triggers waiting for its
// next script pass, its script timers and the selectors of the objects that
// last acted on it. Its action bodies are spread over a folder of sources by
// topic. Everything here runs on the game-tick thread; other objects and
// machines reach the queue, the current action and the pending triggers only
// through messages.
#pragma once

#include <cstdint>

#include "mfc/Afx.h"

#include "script/CAIObjectType.h"
#include "object/CGameObject.h"
#include "script/CScriptAction.h"

class CCompiledScript;
class CGameEffect;
class CGameSprite;
class CGameVariable;
class CItem;
class CResourceName;
class CScriptResponse;
class CSpell;

// One script timer: seconds left and the timer's id.
class CScriptTimer {
public:
    int32_t m_secondsLeft = 0;
    uint8_t m_timerId = 0;
};

class CGameAIBase : public CGameObject {
public:
    // Recorded-object selectors, read by the special selector kinds by slot.
    static constexpr int RECORDED_OBJECT_COUNT = 13;
    // Script slots; levels 0, 1, 2, 4, 5, 6, 7 use slots 0 to 6, level 3 none.
    static constexpr int SCRIPT_SLOT_COUNT = 7;
    // Bit of m_flags: the action queue is held (GetNextAction takes nothing).
    static constexpr uint32_t FLAG_QUEUE_HELD = 0x1;

    // Action result codes of ExecuteAction and the action bodies.
    static constexpr int16_t ACTION_DONE = -1;
    static constexpr int16_t ACTION_ERROR = -2;
    static constexpr int16_t ACTION_STOPPED = -3;
    static constexpr int16_t ACTION_NORMAL = 0;
    static constexpr int16_t ACTION_INTERRUPTABLE = 1;
    static constexpr int16_t ACTION_NO_ACTION = 2;

    // Search-map terrain costs by terrain value 0..15; 255 is impassable.
    static constexpr uint8_t TERRAIN_TABLE[16] = {
        255, 5, 5, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 255, 5, 5};
    static constexpr uint8_t VISIBLE_TERRAIN_TABLE[16] = {
        255, 5, 5, 5, 5, 5, 5, 5, 255, 5, 255, 5, 255, 255, 255, 5};

    // Draws the first skip count and random value and queues trigger 54.
    CGameAIBase();

    // Overrides of the game object.
    ~CGameAIBase() override;                                                  // 0
    BOOL SkipTime(int32_t ticks) override;                                    // 10
    // Leaves the area, then is deleted from the registry and destroys itself.
    void RemoveFromArea() override;                                           // 17
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override;    // 24

    virtual void ClearQueuedActions();                                        // 25
    virtual int16_t ShowFloatingText();                                       // 26
    virtual int16_t RemoveFloatingText();                                     // 27
    virtual int16_t StartDialog(CGameSprite* /*object*/) { return 0; }        // 28
    virtual void SetTarget(CGameObject* /*object*/) {}                        // 29
    virtual int32_t GetDialogAction(CScriptAction& out);                      // 30
    virtual void InsertAction(const CScriptAction& action);                   // 31
    // Takes the effect over; the base discards it.
    virtual void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave); // 32
    virtual void ClearActions(BOOL ignored);                                  // 33
    virtual void ProcessCurrentAction();                                      // 34
    virtual int16_t ExecuteAction();                                          // 35
    virtual void AddAction(const CScriptAction& action);                      // 36
    virtual void AIUpdate();                                                  // 37
    virtual void SetCurrentAction(const CScriptAction& action);               // 38
    // Takes ownership of the script.
    virtual void SetScript(int16_t level, CCompiledScript* script);           // 39
    virtual int16_t GetSightRange();                                          // 40
    virtual const uint8_t* GetTerrainTable() { return TERRAIN_TABLE; }        // 41
    virtual const uint8_t* GetVisibleTerrainTable() { return VISIBLE_TERRAIN_TABLE; } // 42
    virtual int32_t GetTriggerObject(const CScriptTrigger& trigger, CGameObject*& out); // 43
    virtual int16_t GetCallRange();                                           // 44
    virtual void ProcessPendingTriggers();                                    // 45
    virtual void OnAutoPauseEvent(uint32_t /*eventBit*/) {}                   // 46

    // Targets. Each answers the object held shared (thread 0) or null; the
    // caller releases it.
    CGameObject* GetTargetObjectOfType(uint8_t wantedType);
    CGameObject* GetActionTarget(const CAIObjectType& selector, uint8_t wantedType);
    CGameObject* GetTargetObject();
    CGameObject* FindTarget(const CAIObjectType& selector);

    // Scheduling: the queue, responses, scripts, timers and triggers.
    CScriptAction& GetNextAction(CScriptAction& out);
    void QueueResponse(const CScriptResponse& response, BOOL checkSame, BOOL clearFirst);
    void InsertResponseActions(const CScriptResponse& response);
    int32_t ExecuteInstantActions();
    BOOL IsInstantAction(int16_t actionId);
    BOOL IsInstantAction();
    void AdvanceTimers(int32_t elapsedSeconds);
    void ClearTriggers();
    void ProcessScripts();
    // Appends a copy to the pending triggers.
    void AddTrigger(const CScriptTrigger& trigger);

    const char* GetScriptName() const { return m_scriptName; }
    // The resource the object was made from (a creature keeps it).
    void SetResourceName(const CResourceName& name);
    BOOL PartyHasItem(const CResourceName& itemName);
    DWORD GetTextColor(DWORD* out);

    // Status triggers.
    uint8_t GetReaction(CGameSprite* creature);
    int32_t CountTargetItems(const CScriptTrigger& trigger);
    int32_t CountPartyItems(const CScriptTrigger& trigger);
    BOOL CheckStatAgainstValue(const CScriptTrigger& trigger, CGameObject* creature);

    // Party item removal and replacement.
    int16_t RemoveNamedItems();
    int16_t ReplaceTargetItems();
    int16_t ReplacePartyItems();

    // Spell helpers of the casting actions.
    void GetSpellResRef(int32_t spellNumber, CResourceName& out);
    BOOL CanCastSpellOn(CSpell* spell, CGameObject* target, const CResourceName& spellName);
    void AdjustSpellEffect(CGameEffect* effect, int32_t casterLevel, int32_t spellNumber);

    // Identity actions: one selector value of the target.
    int16_t ChangeEnemyAlly(CGameObject* target);
    int16_t ChangeGeneral(CGameObject* target);
    int16_t ChangeRace(CGameObject* target);
    int16_t ChangeClass(CGameObject* target);
    int16_t ChangeSpecifics(CGameObject* target);
    int16_t ChangeGender(CGameObject* target);
    int16_t ChangeAlignment(CGameObject* target);

    int16_t GenerateMaze();

    // Stat change by id; answers the amount as used. nameOut may be null.
    int32_t ChangeStat(CGameSprite* creature, int32_t statId, int32_t changeMode,
                       int32_t amount, DWORD* nameOut);

    // Script variables. FindScriptVariable serves objects that do not own
    // the local variables (scriptName may be null).
    CGameVariable* GetScriptVariable(const CString& scope, const CString& name);
    static CGameVariable* FindScriptVariable(const CString& scope, const CString& name,
                                             const char* scriptName);
    CGameVariable* GetScopedVariable(const CString& scopedName);
    int16_t SetVariableValue();
    int16_t AddToVariable();
    int16_t SetVariableToTime();
    int16_t ShiftVariableBits();

    // Script slots, timers and waits.
    int16_t LoadScriptLevel();
    int16_t LoadScriptLevelOf(CGameObject* target);
    int16_t StartScriptTimer();
    int16_t WaitSeconds();
    int16_t WaitTicks();

    // Spell casting.
    int16_t CastSpellOnObject(CGameObject* target);
    int16_t CastSpellOnPoint();
    int16_t ApplySpellEffectsNow(CGameObject* target);

    // Creature creation.
    int16_t PlaceNewCreature();
    int16_t PlaceNewCreatureInView(const CString& name);

    // Cut scenes, triggers sent to objects and action clearing.
    int16_t StartCutSceneScript();
    int16_t SendTriggerToTarget(CGameObject* target);
    int16_t SendTrigger6ToTarget(CGameObject* target);
    int16_t SendTriggerToRange();
    int16_t ClearTargetActions(CGameObject* target);
    int16_t ClearAreaActions();

    // Items, money and experience.
    int16_t MakeItemInInventory();
    int16_t MakeItemForTarget(CGameObject* target);
    int16_t CollectItemFromParty();
    int16_t ChargePartyGold(BOOL flag);
    int16_t PayGoldToParty();
    int16_t PayVariableGoldToParty();
    int16_t AwardVariableExperience();
    // Both take the item over. The ground drop answers TRUE when the pile at
    // this object's position took it; an item no pile takes is deleted.
    BOOL DropItemOnGround(CItem* item);
    void ReceiveItem(CItem* item);

    // View movement and simulated mouse clicks.
    int16_t CentreViewOnPoint();
    int16_t CentreViewOnTarget(CGameObject* target);
    int16_t StepViewTo();
    int16_t StepViewAndClick();
    int16_t StepViewAndClickTarget(CGameObject* target);
    int16_t StepViewAndRightClick();
    int16_t StepViewAndRightClickTarget(CGameObject* target);
    int16_t StepViewAndDoubleClick();
    int16_t StepViewAndDoubleClickTarget(CGameObject* target);
    int16_t StepViewAndRightDoubleClick();
    int16_t StepViewAndRightDoubleClickTarget(CGameObject* target);

    // Texts, sounds, movies, chapters, world map, music and spell visuals.
    int16_t PlaySoundHere();
    int16_t ShowTargetString(CGameObject* target);
    int16_t OpenChapterScreen();
    int16_t ShowMovie();
    int16_t RevealWorldMapArea();
    int16_t SetAreaSong();
    int16_t PlaceSpellVisual();

    // Area object state.
    int16_t OpenTargetDoor(CGameObject* target);
    int16_t CloseTargetDoor(CGameObject* target);
    int16_t SetTiledObjectState(CGameObject* target);
    int16_t SetRegionActive(CGameObject* target);
    int16_t SetTextColor();
    int16_t EnableNamedObject();
    // list: an area object list of ids.
    BOOL EnableNamedObjectInList(CPtrList& list, const CString& name, BOOL enable);

    // Party travel order, final save and network-game actions.
    int16_t SendPartyTravelling();
    int16_t WriteFinalSave();
    int16_t WaitForPlayers();
    int16_t NotifyPlayers();

    // Protagonist class change and companion class levels.
    int16_t SetProtagonistClass(uint8_t cls);
    uint8_t GetCompanionClassLevel(CGameSprite* creature, uint8_t cls);

private:
    // Steps of the turn and of target finding.
    void TakeNextAction();
    BOOL IsCurrentActionInstantHere();
    void RunScriptPass();
    BOOL RunsOnlyFirstSlot();
    void DeletePendingTriggers();
    void SetRunningResponse(const CScriptResponse& response);
    void ParkCurrentAction();
    void ForwardAction(CScriptAction& action);
    void RecordTriggerObject(const CScriptTrigger& trigger);
    CGameObject* FilterTarget(CGameObject* object, uint8_t wantedType);
    static BOOL IsWantedType(uint8_t objectType, uint8_t wantedType);
    BOOL IsWithinBlindReach(CGameObject* object);

public:
    // Objects recorded by events; slots 0..10 start as NOTHING, 11 and 12
    // as EMPTY.
    CAIObjectType m_recordedObjects[RECORDED_OBJECT_COUNT];
    int32_t m_lastEventValue = 0;      // first parameter of the last trigger 2 or 32
    CCompiledScript* m_scripts[SCRIPT_SLOT_COUNT] = {};   // owned
    CTypedPtrList<CPtrList, CScriptAction*> m_actionQueue;        // owned; front first
    CScriptTriggerList m_pendingTriggers;                         // owned
    uint32_t m_aiUpdateCounter = 0;    // AI updates with the clock going or forced
    CTypedPtrList<CPtrList, CScriptTimer*> m_timers;              // owned
    // The response whose actions were queued last; -1 for none.
    int16_t m_runningResponseNumber = -1;
    int16_t m_runningResponseBlock = -1;
    int16_t m_runningResponseSlot = -1;
    // Raised when a response's actions or an order were queued; an
    // interruptible action then gives way.
    int32_t m_orderGiven = 0;
    int16_t m_actionTicks = 0;         // times the current action has run
    CScriptAction m_curAction;         // id 0: none
    int32_t m_scriptPassCounter = 0;
    int16_t m_skippedPasses = 0;       // script passes skipped since scripts last ran
    int16_t m_triggerAfterglow = 0;    // further passes that run scripts after triggers
    char m_scriptName[32] = {};
    int32_t m_scriptsHeld = 0;         // while set, script passes do nothing
    int32_t m_firstForceFlag = 1;      // next update is a script pass, even with the clock stopped
    int32_t m_secondForceFlag = 0;     // next update is a script pass while the clock runs
    int32_t m_randomValue = 0;         // renewed on every AI update
    uint8_t m_reactionBase = 10;
    DWORD m_textColor = 0xFFFFFFFF;    // 0x00BBGGRR; 0xFFFFFFFF for none
    uint32_t m_flags = 0;              // FLAG_QUEUE_HELD; other bits are the creature's
    int32_t m_forcedUpdate = 0;        // next update runs its full pass
};

// Level reached by stepping from level by delta through the class's
// experience table; answers the experience of the last level looked at.
int32_t GetLevelChangeExperience(uint8_t cls, int32_t level, int32_t experience, int32_t delta);
// value := amount (mode 3) or value + amount, then bounded to minimum..maximum.
void ApplyBoundedChange(uint16_t& value, int32_t amount, int32_t minimum, int32_t maximum,
                        int32_t mode);
// Search-map cells are 16 by 12 pixels.
POINT PointToSearchCell(int32_t x, int32_t y);
POINT SearchCellToPoint(int32_t x, int32_t y);

// The per-area object that runs the area's script (slot 6) under the area's
// name; the area loader builds it through Create and keeps its id.
class CGameAreaScriptRunner : public CGameAIBase {
public:
    // A registered runner, or null when the registry refused it (the runner
    // is then deleted here).
    static CGameAreaScriptRunner* Create();

    CGameAreaScriptRunner() = default;

    BOOL CanSaveGame(DWORD& strRef) override                                  // 9
    {
        strRef = 0xFFFFFFFF;
        return TRUE;
    }
    BOOL SkipTime(int32_t /*ticks*/) override { return TRUE; }                 // 10
    int16_t GetSightRange() override;                                         // 40
};
