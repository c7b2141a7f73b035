// The action dispatch of the scriptable objects: one step of the current
// action by its id. Every id 0..312 names one entry of the table below: how
// the body obtains the object it acts on (none, the target selector's
// object, or that object only of a type) and the body. Ids without a body
// take the error path and answer -2.
#include "object/CGameAIBase.h"

#include <array>

#include "game/CGameObjectRegistry.h"
#include "object/actions/ActionFamilies.h"
#include "script/CCompiledScript.h"

namespace {

constexpr int kActionIdCount = 313;

// Action ids with work of the dispatch itself.
constexpr int16_t kActionIdle = 0;
constexpr int16_t kActionNextAction = 178;

// How a body obtains its object T.
enum class TargetWay : uint8_t {
    None,     // the body acts on no other object
    Any,      // the target selector's object, whatever its type
    OfType,   // that object only when of the entry's type (1: any scriptable kind)
};

// A body: the acting object and T (null when none was found or none is
// wanted); answers the action result.
using ActionBody = int16_t (*)(CGameAIBase& self, CGameObject* target);

struct ActionEntry {
    ActionBody body = nullptr;   // null: the error path
    TargetWay way = TargetWay::None;
    uint8_t type = 0;            // the wanted type of TargetWay::OfType
};

// ---- The dispatch's own cases -----------------------------------------------

// Id 0: idle.
int16_t Idle(CGameAIBase& /*self*/, CGameObject* /*target*/)
{
    return CGameAIBase::ACTION_NO_ACTION;
}

// Ids 1, 36 and 287: nothing to do; the next action follows.
int16_t DoNothing(CGameAIBase& /*self*/, CGameObject* /*target*/)
{
    return CGameAIBase::ACTION_ERROR;
}

// Id 178: the pre-step has already gone on with the next queued action; a
// second 178 that came up that way is done.
int16_t NextAction(CGameAIBase& /*self*/, CGameObject* /*target*/)
{
    return CGameAIBase::ACTION_DONE;
}

// ---- The table ----------------------------------------------------------------

using ActionTableArray = std::array<ActionEntry, kActionIdCount>;

// Script variables: the members that write one variable, and the arithmetic
// the dispatch runs itself.
void AddVariableActions(ActionTableArray& table)
{
    table[30] = {[](CGameAIBase& self, CGameObject*) { return self.SetVariableValue(); }};
    table[109] = {[](CGameAIBase& self, CGameObject*) { return self.AddToVariable(); }};
    table[115] = {[](CGameAIBase& self, CGameObject*) { return self.SetVariableToTime(); }};
    table[229] = {[](CGameAIBase& self, CGameObject*) { return self.ShiftVariableBits(); }};
    table[230] = table[229];
    for (int nId : {202, 227, 228, 260, 261})
        table[nId] = {RunVariableArithmetic};
    for (int nId = 231; nId <= 245; ++nId)
        table[nId] = {RunVariableArithmetic};
}

// Script levels, timers and waits; 219 and 220 draw their time first.
void AddScriptSlotActions(ActionTableArray& table)
{
    table[60] = {[](CGameAIBase& self, CGameObject*) { return self.LoadScriptLevel(); }};
    table[61] = {[](CGameAIBase& self, CGameObject*) { return self.StartScriptTimer(); }};
    table[63] = {[](CGameAIBase& self, CGameObject*) { return self.WaitSeconds(); }};
    table[83] = {[](CGameAIBase& self, CGameObject*) { return self.WaitTicks(); }};
    table[219] = {RunRandomWait};
    table[220] = {RunRandomTimer};
    table[246] = {[](CGameAIBase& self, CGameObject* target) { return self.LoadScriptLevelOf(target); },
                  TargetWay::Any};
}

// The party's travel order, the final save, the network-game steps and the
// protagonist's class change.
void AddGameActions(ActionTableArray& table)
{
    table[183] = {[](CGameAIBase& self, CGameObject*) { return self.WaitForPlayers(); }};
    table[189] = {[](CGameAIBase& self, CGameObject*) { return self.NotifyPlayers(); }};
    table[190] = {[](CGameAIBase& self, CGameObject*) { return self.WriteFinalSave(); }};
    table[281] = {[](CGameAIBase& self, CGameObject*) { return self.SendPartyTravelling(); }};
    table[293] = {[](CGameAIBase& self, CGameObject*) {
        return self.SetProtagonistClass(static_cast<uint8_t>(self.m_curAction.m_int1));
    }};
}

// Doors, tiled objects, regions and names of the area objects.
void AddObjectStateActions(ActionTableArray& table)
{
    table[143] = {[](CGameAIBase& self, CGameObject* target) { return self.OpenTargetDoor(target); },
                  TargetWay::OfType, CGameObject::TYPE_DOOR};
    table[144] = {[](CGameAIBase& self, CGameObject* target) { return self.CloseTargetDoor(target); },
                  TargetWay::OfType, CGameObject::TYPE_DOOR};
    table[172] = {[](CGameAIBase& self, CGameObject* target) { return self.SetTiledObjectState(target); },
                  TargetWay::OfType, CGameObject::TYPE_TILED_OBJECT};
    table[177] = {[](CGameAIBase& self, CGameObject* target) { return self.SetRegionActive(target); },
                  TargetWay::OfType, CGameObject::TYPE_TRIGGER_REGION};
    table[209] = {[](CGameAIBase& self, CGameObject*) { return self.SetTextColor(); }};
    table[286] = {[](CGameAIBase& self, CGameObject*) { return self.EnableNamedObject(); }};
}

// Spell casting. Ids 113 and 181 first turn a spell given by number with a
// level in I2 into its name with the level in I1; id 160 seeks a creature
// missing from the search again by the id its target selector holds.
void AddSpellActions(ActionTableArray& table)
{
    table[113] = {[](CGameAIBase& self, CGameObject* target) {
                      CScriptAction& action = self.m_curAction;
                      if (action.m_int2 != 0) {
                          CResourceName name;
                          self.GetSpellResRef(action.m_int1, name);
                          action.m_string1 = name.GetString();
                          action.m_int1 = action.m_int2;
                          action.m_int2 = 0;
                      }
                      return self.CastSpellOnObject(target);
                  },
                  TargetWay::OfType, CGameObject::TYPE_AIBASE};
    table[181] = table[113];
    table[114] = {[](CGameAIBase& self, CGameObject*) { return self.CastSpellOnPoint(); }};
    table[160] = {[](CGameAIBase& self, CGameObject* target) {
                      if (target != nullptr)
                          return self.ApplySpellEffectsNow(target);
                      CAIObjectType byId = CAIObjectType::EMPTY;
                      byId.m_instanceId = self.m_curAction.m_selector2.m_instanceId;
                      CGameObject* pFound = byId.m_instanceId != -1
                                                ? self.GetActionTarget(byId, CGameObject::TYPE_CREATURE)
                                                : nullptr;
                      const int16_t nResult = self.ApplySpellEffectsNow(pFound);
                      if (pFound != nullptr)
                          g_pObjectRegistry->ReleaseShare(pFound->GetId(), CGameObjectRegistry::kGameThread,
                                                          INFINITE);
                      return nResult;
                  },
                  TargetWay::OfType, CGameObject::TYPE_CREATURE};
}

// Creature statistics.
void AddStatActions(ActionTableArray& table)
{
    constexpr uint8_t kCreature = CGameObject::TYPE_CREATURE;
    table[216] = {RestoreHitPoints, TargetWay::OfType, kCreature};
    table[217] = {ChangeStatWithText, TargetWay::OfType, kCreature};
    table[259] = {ChangeHitPoints, TargetWay::Any};
    table[265] = {ChangeProficiency, TargetWay::OfType, kCreature};
    table[273] = {SetTargetCounter, TargetWay::OfType, kCreature};
    table[274] = {AddToTargetCounter, TargetWay::OfType, kCreature};
    table[277] = {AddProficiencyPoints, TargetWay::OfType, kCreature};
    table[305] = {RaiseToFullHitPoints, TargetWay::OfType, kCreature};
    table[306] = {AwardTargetExperience, TargetWay::OfType, kCreature};
}

// Identity and activity.
void AddIdentityActions(ActionTableArray& table)
{
    constexpr uint8_t kCreature = CGameObject::TYPE_CREATURE;
    table[125] = {DeactivateTarget, TargetWay::Any};
    table[126] = {ActivateTarget, TargetWay::Any};
    table[153] = {[](CGameAIBase& self, CGameObject* target) { return self.ChangeEnemyAlly(target); },
                  TargetWay::OfType, kCreature};
    table[154] = {[](CGameAIBase& self, CGameObject* target) { return self.ChangeGeneral(target); },
                  TargetWay::OfType, kCreature};
    table[155] = {[](CGameAIBase& self, CGameObject* target) { return self.ChangeRace(target); },
                  TargetWay::OfType, kCreature};
    table[156] = {[](CGameAIBase& self, CGameObject* target) { return self.ChangeClass(target); },
                  TargetWay::OfType, kCreature};
    table[157] = {[](CGameAIBase& self, CGameObject* target) { return self.ChangeSpecifics(target); },
                  TargetWay::OfType, kCreature};
    table[158] = {[](CGameAIBase& self, CGameObject* target) { return self.ChangeGender(target); },
                  TargetWay::OfType, kCreature};
    table[159] = {[](CGameAIBase& self, CGameObject* target) { return self.ChangeAlignment(target); },
                  TargetWay::OfType, kCreature};
    table[268] = {ChangeTargetFaction, TargetWay::Any};
    table[269] = {ChangeTargetTeam, TargetWay::Any};
}

// Items, money and experience; the party's item removal and replacement.
// Ids 169, 223 and 307 find their target creature themselves; 140 takes T
// of any type and answers for one that is no creature itself.
void AddItemActions(ActionTableArray& table)
{
    table[82] = {[](CGameAIBase& self, CGameObject*) { return self.MakeItemInInventory(); }};
    table[116] = {[](CGameAIBase& self, CGameObject*) { return self.CollectItemFromParty(); }};
    table[188] = table[116];
    table[193] = table[116];
    table[117] = {[](CGameAIBase& self, CGameObject*) { return self.ChargePartyGold(FALSE); }};
    // The money leaves the party for nobody; the result is fixed.
    table[221] = {[](CGameAIBase& self, CGameObject*) {
        self.ChargePartyGold(TRUE);
        return CGameAIBase::ACTION_ERROR;
    }};
    table[118] = {[](CGameAIBase& self, CGameObject*) { return self.PayGoldToParty(); }};
    table[171] = table[118];
    table[140] = {[](CGameAIBase& self, CGameObject* target) { return self.MakeItemForTarget(target); },
                  TargetWay::Any};
    table[141] = {[](CGameAIBase& self, CGameObject*) { return self.PayVariableGoldToParty(); }};
    // The award is heard: the action's S1 becomes the sound, which the sound
    // action's body plays at the acting object.
    table[165] = {[](CGameAIBase& self, CGameObject*) {
        const int16_t nResult = self.AwardVariableExperience();
        self.m_curAction.m_string1 = "sptr_02";
        self.PlaySoundHere();
        return nResult;
    }};
    table[169] = {[](CGameAIBase& self, CGameObject*) { return self.RemoveNamedItems(); }};
    table[222] = table[169];
    table[223] = {[](CGameAIBase& self, CGameObject*) { return self.ReplaceTargetItems(); }};
    table[307] = table[223];
    table[224] = {[](CGameAIBase& self, CGameObject*) { return self.ReplacePartyItems(); }};
    table[308] = table[224];
}

// Orders given to other objects.
void AddOrderActions(ActionTableArray& table)
{
    constexpr uint8_t kCreature = CGameObject::TYPE_CREATURE;
    table[68] = {StrikeTargetDead, TargetWay::OfType, kCreature};
    table[121] = {EnterCutSceneMode};
    table[122] = {LeaveCutSceneMode};
    table[131] = {KillTarget, TargetWay::OfType, kCreature};
    table[132] = {PlayTargetVoice, TargetWay::OfType, kCreature};
    table[200] = {SetTargetSequence, TargetWay::OfType, kCreature};
    table[270] = {OrderTargetToAttack, TargetWay::OfType, kCreature};
    table[271] = {OrderTargetToFace, TargetWay::OfType, kCreature};
    table[272] = {GiveTargetDialog, TargetWay::Any};
    table[294] = {SendTargetTravelling, TargetWay::OfType, kCreature};
    table[304] = {SendProtagonistToContainer, TargetWay::Any};
}

// Cut-scenes, triggers sent to objects and action clearing.
void AddCutSceneActions(ActionTableArray& table)
{
    constexpr uint8_t kScriptable = CGameObject::TYPE_AIBASE;
    table[16] = {[](CGameAIBase& self, CGameObject* target) { return self.SendTrigger6ToTarget(target); },
                 TargetWay::OfType, kScriptable};
    table[62] = {[](CGameAIBase& self, CGameObject* target) { return self.SendTriggerToTarget(target); },
                 TargetWay::OfType, kScriptable};
    table[106] = {[](CGameAIBase& self, CGameObject*) { return self.SendTriggerToRange(); }};
    table[120] = {[](CGameAIBase& self, CGameObject*) { return self.StartCutSceneScript(); }};
    table[310] = table[120];
    table[123] = {[](CGameAIBase& self, CGameObject*) { return self.ClearAreaActions(); }};
    table[133] = {[](CGameAIBase& self, CGameObject* target) { return self.ClearTargetActions(target); },
                  TargetWay::Any};
}

// Creature creation.
void AddCreationActions(ActionTableArray& table)
{
    table[7] = {[](CGameAIBase& self, CGameObject*) { return self.PlaceNewCreature(); }};
    table[295] = {[](CGameAIBase& self, CGameObject*) {
        return self.PlaceNewCreatureInView(self.m_curAction.m_string1);
    }};
}

// World, party and presentation. Id 8 holds the first party member itself;
// 276 and 302 test T's type themselves.
void AddWorldActions(ActionTableArray& table)
{
    for (int nId : {8, 64, 65, 66, 67, 136, 162, 163, 164, 173, 185, 186, 204, 205, 247, 267, 290, 296, 297,
                    298, 299, 300, 301, 312})
        table[nId] = {RunWorldAction};
    table[276] = {RunWorldAction, TargetWay::Any};
    table[302] = {RunWorldAction, TargetWay::Any};
    table[278] = {RunWorldAction, TargetWay::OfType, CGameObject::TYPE_TRIGGER_REGION};
    table[279] = {RunWorldAction, TargetWay::OfType, CGameObject::TYPE_TRIGGER_REGION};
}

// Story and maze.
void AddStoryActions(ActionTableArray& table)
{
    table[226] = {[](CGameAIBase& self, CGameObject*) { return self.GenerateMaze(); }};
    for (int nId : {283, 284, 285, 288, 289, 309, 311})
        table[nId] = {RunStoryAction};
}

// Texts, sounds, movies, chapters, world map, music and spell visuals; the
// floating texts through the object's own operations.
void AddPresentationActions(ActionTableArray& table)
{
    table[26] = {[](CGameAIBase& self, CGameObject*) { return self.PlaySoundHere(); }};
    table[151] = {[](CGameAIBase& self, CGameObject* target) { return self.ShowTargetString(target); },
                  TargetWay::OfType, 1};
    table[161] = {[](CGameAIBase& self, CGameObject*) { return self.OpenChapterScreen(); }};
    table[167] = {[](CGameAIBase& self, CGameObject*) { return self.ShowMovie(); }};
    table[170] = {[](CGameAIBase& self, CGameObject*) { return self.RevealWorldMapArea(); }};
    table[187] = {[](CGameAIBase& self, CGameObject*) { return self.SetAreaSong(); }};
    for (int nId = 210; nId <= 213; ++nId)
        table[nId] = {[](CGameAIBase& self, CGameObject*) { return self.ShowFloatingText(); }};
    table[214] = {[](CGameAIBase& self, CGameObject*) { return self.RemoveFloatingText(); }};
    table[291] = {[](CGameAIBase& self, CGameObject*) { return self.PlaceSpellVisual(); }};
    table[292] = table[291];
}

// View movement and simulated mouse clicks.
void AddViewActions(ActionTableArray& table)
{
    table[49] = {[](CGameAIBase& self, CGameObject*) { return self.CentreViewOnPoint(); }};
    table[50] = {[](CGameAIBase& self, CGameObject* target) { return self.CentreViewOnTarget(target); },
                 TargetWay::Any};
    table[51] = {[](CGameAIBase& self, CGameObject*) { return self.StepViewAndClick(); }};
    table[52] = {[](CGameAIBase& self, CGameObject* target) { return self.StepViewAndClickTarget(target); },
                 TargetWay::Any};
    table[53] = {[](CGameAIBase& self, CGameObject*) { return self.StepViewAndRightClick(); }};
    table[54] = {[](CGameAIBase& self, CGameObject* target) { return self.StepViewAndRightClickTarget(target); },
                 TargetWay::Any};
    table[55] = {[](CGameAIBase& self, CGameObject*) { return self.StepViewAndDoubleClick(); }};
    table[56] = {[](CGameAIBase& self, CGameObject* target) { return self.StepViewAndDoubleClickTarget(target); },
                 TargetWay::Any};
    table[57] = {[](CGameAIBase& self, CGameObject*) { return self.StepViewAndRightDoubleClick(); }};
    table[58] = {[](CGameAIBase& self, CGameObject* target) {
                     return self.StepViewAndRightDoubleClickTarget(target);
                 },
                 TargetWay::Any};
    table[59] = {[](CGameAIBase& self, CGameObject*) { return self.StepViewTo(); }};
}

ActionTableArray BuildActionTable()
{
    ActionTableArray table{};
    table[kActionIdle] = {Idle};
    table[1] = {DoNothing};
    table[36] = {DoNothing};
    table[kActionNextAction] = {NextAction};
    table[287] = {DoNothing};
    AddVariableActions(table);
    AddScriptSlotActions(table);
    AddGameActions(table);
    AddObjectStateActions(table);
    AddSpellActions(table);
    AddStatActions(table);
    AddIdentityActions(table);
    AddItemActions(table);
    AddOrderActions(table);
    AddCutSceneActions(table);
    AddCreationActions(table);
    AddWorldActions(table);
    AddStoryActions(table);
    AddPresentationActions(table);
    AddViewActions(table);
    return table;
}

const ActionTableArray& ActionTable()
{
    static const ActionTableArray table = BuildActionTable();
    return table;
}

// The object a body acts on, held shared for the game tick while the call
// runs and released on every way out.
class HeldTarget {
public:
    HeldTarget(CGameAIBase& self, const ActionEntry& entry)
    {
        switch (entry.way) {
        case TargetWay::None:
            break;
        case TargetWay::Any:
            m_object = self.GetTargetObject();
            break;
        case TargetWay::OfType:
            m_object = self.GetTargetObjectOfType(entry.type);
            break;
        }
    }
    HeldTarget(const HeldTarget&) = delete;
    HeldTarget& operator=(const HeldTarget&) = delete;
    ~HeldTarget()
    {
        if (m_object != nullptr && g_pObjectRegistry != nullptr)
            g_pObjectRegistry->ReleaseShare(m_object->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
    }
    CGameObject* Get() const { return m_object; }

private:
    CGameObject* m_object = nullptr;
};

} // namespace

// One step of the current action. Id 178 first goes on with the next queued
// action (the empty action when there is none) and runs that one.
int16_t CGameAIBase::ExecuteAction()
{
    if (m_curAction.m_id == kActionNextAction) {
        CScriptAction next;
        GetNextAction(next);
        SetCurrentAction(next);
    }
    const int16_t nId = m_curAction.m_id;
    const uint16_t nIndex = static_cast<uint16_t>(nId);
    const ActionEntry* pEntry = nIndex < kActionIdCount ? &ActionTable()[nIndex] : nullptr;
    if (pEntry == nullptr || pEntry->body == nullptr) {
        DebugLog("ERR: %s executig bad AIBase command %d\n", static_cast<LPCSTR>(GetAIType().m_name), nId);
        return ACTION_ERROR;
    }
    HeldTarget target(*this, *pEntry);
    return pEntry->body(*this, target.Get());
}

bool HasActionBody(int16_t id)
{
    const uint16_t nIndex = static_cast<uint16_t>(id);
    return nIndex < kActionIdCount && ActionTable()[nIndex].body != nullptr;
}
