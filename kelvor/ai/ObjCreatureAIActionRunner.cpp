// The creature's action runner and action executor. The runner advances the
// current action by one step per call, keeps the per-action counters and
// moves on to the next queued action when the current one ends or gives way
// to a new order. The executor picks the row of the current id from the
// creature's dispatch table, prepares what the row asks for (pace, target)
// and runs the row's handler; ids without a row go to the scriptable base's
// dispatch. Everything here runs on the game tick.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "game/CSpell.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"

#include <array>
#include <cstring>

using namespace creatureai;

namespace {

BOOL IsNetworkGame()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

BOOL IsPartyMember(int32_t nId)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(nId) != -1;
}

// State bits of the active derived statistics the runner reads.
using creatureai::kStateLying;
constexpr uint32_t kStateRepeatCast = 0x400000;

// The repeat-cast mark lives in the creature file's flag word (creature-file
// offset 0x010), beside the other marks the AI keeps there.
constexpr uint32_t kFlagRepeatCastMarked = 0x400000;

// The ids that cast again at once while the repeat-cast state lasts.
constexpr int16_t kRepeatCastIds[] = {kActionCastSpell, kActionCastSpellAtPoint, kActionForceCastSpell,
                                      kActionForceCastSpellAtPoint, kActionCastSpell160, kActionCastSpell181,
                                      kActionCastSpell191, kActionCastSpellAtPoint192};
// The spell that is never cast twice this way.
constexpr const char* kNoRepeatSpell = "SPWI504";

// The counters of a cast and an attack round run for one round of 51 ticks.
constexpr int16_t kRoundTicks = 51;

constexpr uint16_t kOpcodeMorale = CGameEffect::OPCODE_MORALE;

uint32_t CreatureFlags(const CGameSprite& creature)
{
    return platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

void SetCreatureFlags(CGameSprite& creature, uint32_t nFlags)
{
    platform::WriteLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET), nFlags);
}

// ---- The dispatch table -------------------------------------------------------

// The pace a row sets before its handler: for creatures outside the party,
// or for every creature when the row says so.
enum class Pace : uint8_t { Keep, Walk, Run, WalkAll, RunAll };

// A handler: the creature and the target the row took (null when none);
// answers the action result.
using Handler = int16_t (*)(CGameSprite& self, CGameObject* target);
// A target lookup: the object held shared for the step (released
// afterwards), or null.
using TakeTarget = CGameObject* (*)(CGameSprite& self);
// A preparation step run before the target lookup.
using Prepare = void (*)(CGameSprite& self);

// The target kinds of the rows: C a creature, A any scriptable object, M
// the creature's own search for the object its action names.
CGameObject* TakeCreature(CGameSprite& self)
{
    return self.GetTargetObjectOfType(CGameObject::TYPE_CREATURE);
}

CGameObject* TakeAnyAI(CGameSprite& self)
{
    return self.GetTargetObjectOfType(CGameObject::TYPE_AIBASE);
}

[[maybe_unused]] CGameObject* TakeOwn(CGameSprite& self)
{
    return self.FindActionTarget();
}

// The destination marker of the rows that show one: the current action and
// the head of the queue.
void ShowMarker(CGameSprite& self)
{
    self.SetDestinationMarker(self.m_curAction, self.m_actionQueue.GetHeadPosition());
}

struct Row {
    int16_t id;
    Pace pace;
    Prepare marker;     // null: no marker
    TakeTarget target;  // null: no target
    Handler handler;
};

CGameSprite* AsCreature(CGameObject* object)
{
    if (object == nullptr || object->GetObjectType() != CGameObject::TYPE_CREATURE)
        return nullptr;
    return static_cast<CGameSprite*>(object);
}

int16_t Done(CGameSprite& /*self*/, CGameObject* /*target*/)
{
    return CGameAIBase::ACTION_DONE;
}

// Actions with no meaning for a creature fail, so the queue goes on.
int16_t Unsupported(CGameSprite& self, CGameObject* /*target*/)
{
    DebugLog("ERR: %s cannot run action %d\n", self.GetScriptName(), self.m_curAction.m_id);
    return CGameAIBase::ACTION_ERROR;
}

int16_t Idle(CGameSprite& self, CGameObject* /*target*/)
{
    ++self.m_idleActionTicks;
    return CGameAIBase::ACTION_DONE;
}

int16_t DebugCommand(CGameSprite& self, CGameObject* /*target*/)
{
    if (CVtxGame* pGame = Game())
        pGame->RunAnimationDebugCommand(static_cast<char>(48 + (self.m_curAction.m_int1 & 0xFF)));
    return CGameAIBase::ACTION_DONE;
}

int16_t SetInterruptible(CGameSprite& self, CGameObject* /*target*/)
{
    if (self.m_curAction.m_int1 == 0)
        self.m_behaviourFlags |= CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE;
    else
        self.m_behaviourFlags &= ~CGameSprite::BEHAVIOUR_NOT_INTERRUPTIBLE;
    return CGameAIBase::ACTION_DONE;
}

// Actions 102, 103 and 104 raise, set and lower the target's morale through
// a permanent effect; without a target creature the effect is discarded.
int16_t ChangeTargetMorale(CGameSprite& self, CGameObject* target)
{
    const CScriptAction& action = self.m_curAction;
    int32_t nParam1 = action.m_int1;
    int32_t nParam2 = 0;
    if (action.m_id == kActionMoraleIncrease)
        nParam2 = 1;
    else if (action.m_id == kActionMoraleDecrease)
        nParam1 = -action.m_int1;
    CGameEffectRecord record;
    InitEffectRecord(record, kOpcodeMorale);
    record.param1 = nParam1;
    record.param2 = nParam2;
    record.timing = CGameEffect::TIMING_PERMANENT;
    const POINT none = {-1, -1};
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, self.m_pos, self.m_id, none);
    if (pEffect == nullptr)
        return CGameAIBase::ACTION_DONE;
    CGameSprite* pTarget = AsCreature(target);
    if (pTarget == nullptr) {
        delete pEffect;
        return CGameAIBase::ACTION_DONE;
    }
    PostGameMessage(new CMessageAddEffect(pEffect, self.m_id, pTarget->GetId()));
    return CGameAIBase::ACTION_DONE;
}

int16_t DestroySelf(CGameSprite& self, CGameObject* /*target*/)
{
    self.m_removePending = TRUE;
    return CGameAIBase::ACTION_DONE;
}

int16_t FollowWithView(CGameSprite& self, CGameObject* /*target*/)
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_followId = self.m_id;
    return CGameAIBase::ACTION_DONE;
}

// The target selector becomes the creature's own selector and both stored
// copies.
int16_t TakeSelector(CGameSprite& self, CGameObject* /*target*/)
{
    const CAIObjectType selector = self.m_curAction.m_selector2;
    self.SetSelectors(selector, TRUE, TRUE);
    return CGameAIBase::ACTION_DONE;
}

// The count changes only when the message runs, as on every machine.
int16_t SetTalkCount(CGameSprite& self, CGameObject* /*target*/)
{
    PostGameMessage(new CMessageSetTalkCount(self.m_curAction.m_int1, self.m_id, self.m_id));
    return CGameAIBase::ACTION_DONE;
}

// The dialogue after the party dialogue: the "PDIALOG" cell of the
// creature's script name, or "multig" when the table has none.
int16_t PostDialogue(CGameSprite& self, CGameObject* /*target*/)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return CGameAIBase::ACTION_DONE;
    const C2daTable& table = pGame->m_ruleTables.PDIALOG;
    CString sName = table.GetAtByName("POST_DIALOG_FILE", self.GetScriptName());
    if (sName == table.GetDefault())
        sName = "multig";
    self.m_dialog = CResourceName(sName);
    if (IsNetworkGame())
        PostGameMessage(new CMessageSetDialogResource(self.m_dialog, self.m_id, self.m_id));
    return CGameAIBase::ACTION_DONE;
}

int16_t SetListenEnabled(CGameSprite& self, CGameObject* /*target*/)
{
    self.m_speechEnabled = static_cast<uint8_t>(self.m_curAction.m_int1 & 0xFF);
    return CGameAIBase::ACTION_DONE;
}

int16_t LockControl(CGameSprite& self, CGameObject* /*target*/)
{
    self.m_controlLockCount = self.m_curAction.m_int1 * 15;
    return CGameAIBase::ACTION_DONE;
}

// A creature in no area has no tint to set: the action only finishes.
int16_t AreaTint(CGameSprite& self, CGameObject* /*target*/)
{
    if (self.m_pArea == nullptr)
        return CGameAIBase::ACTION_DONE;
    const CScriptAction& action = self.m_curAction;
    const COLORREF tint = static_cast<COLORREF>((action.m_int1 & 0xFF) | (action.m_int2 & 0xFF) << 8 |
                                                (action.m_int3 & 0xFF) << 16);
    self.m_pArea->viewport.lightingOverride = tint;
    return CGameAIBase::ACTION_DONE;
}

int16_t SetSavedLocation(CGameSprite& self, CGameObject* /*target*/)
{
    self.m_savedLocation = self.m_curAction.m_point;
    self.m_savedDirection = static_cast<int16_t>(self.m_curAction.m_int1);
    return CGameAIBase::ACTION_DONE;
}

int16_t ClearOwnPath(CGameSprite& self, CGameObject* /*target*/)
{
    PostGameMessage(new CMessageClearPath(self.m_id, self.m_id));
    return CGameAIBase::ACTION_DONE;
}

// The rows: id, pace, marker (&ShowMarker or null), target (&TakeCreature,
// &TakeAnyAI, &TakeOwn or null), handler. A handler that another topic
// provides joins with one line here; until then its id goes to the
// scriptable base's dispatch.
const Row kRows[] = {
    {kActionNone, Pace::Keep, nullptr, nullptr, &Idle},
    {kActionNoOp1, Pace::Keep, nullptr, nullptr, &Done},
    {kActionNoOp36, Pace::Keep, nullptr, nullptr, &Done},
    {kActionNoOp127, Pace::Keep, nullptr, nullptr, &Done},
    {kActionNoOp206, Pace::Keep, nullptr, nullptr, &Done},
    {kActionNoOp225, Pace::Keep, nullptr, nullptr, &Done},
    {kActionInitiateDialog, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return RunInitiateDialogAction(s); }},
    {kActionRequestDialog, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return RunRequestDialogAction(s); }},
    {kActionForceDialog, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.ForceDialog(t); }},
    {kActionForceAltDialog, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.ForceAltDialog(t); }},
    {kActionSetDialog, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.SetDialogAction(); }},
    {kActionRunAwayFrom, Pace::Run, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.RunAwayFrom(t); }},
    {kActionRunAwayFrom184, Pace::Run, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.RunAwayFrom(t); }},
    {kActionFollowAtOffset, Pace::Keep, nullptr, &TakeOwn,
     [](CGameSprite& s, CGameObject* t) { return s.FollowAtOffset(t); }},
    {kActionUnsupported5, Pace::Walk, nullptr, &TakeCreature, &Unsupported},
    {kActionUnsupported6, Pace::Keep, nullptr, nullptr, &Unsupported},
    {kActionUnsupported12, Pace::Keep, nullptr, nullptr, &Unsupported},
    {kActionPickPockets, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.PickPockets(AsCreature(t)); }},
    {kActionRemoveTraps, Pace::Keep, nullptr, &TakeAnyAI,
     [](CGameSprite& s, CGameObject* t) { return s.RemoveTraps(t); }},
    {kActionFinishAtOnce33, Pace::Keep, nullptr, nullptr, &Done},
    {kActionCastSpell, Pace::Keep, nullptr, &TakeAnyAI, [](CGameSprite& s, CGameObject* t) { return s.CastSpell(t); }},
    {kActionCastSpell191, Pace::Keep, nullptr, &TakeAnyAI, [](CGameSprite& s, CGameObject* t) { return s.CastSpell(t); }},
    {kActionCastSpellAtPoint, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.CastSpellAtPoint(); }},
    {kActionCastSpellAtPoint192, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.CastSpellAtPoint(); }},
    {kActionUseItem, Pace::Keep, nullptr, &TakeAnyAI, [](CGameSprite& s, CGameObject* t) { return s.UseItem(t); }},
    {kActionUseItemAtPoint, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.UseItemAtPoint(); }},
    {kActionDebugCommand, Pace::Keep, nullptr, nullptr, &DebugCommand},
    {kActionSetInterruptible, Pace::Keep, nullptr, nullptr, &SetInterruptible},
    {kActionSelectWeapon, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.SelectWeaponAction(); }},
    {kActionDropItem, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.DropItemAction(); }},
    {kActionDropInventory, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.DropInventory(0); }},
    {kActionGiveItem, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.GiveItem(AsCreature(t)); }},
    {kActionTakePartyItems, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.TakePartyItems(); }},
    {kActionOpenContainer, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.OpenContainer(); }},
    {kActionMoraleIncrease, Pace::Keep, nullptr, &TakeCreature, &ChangeTargetMorale},
    {kActionMoraleSet, Pace::Keep, nullptr, &TakeCreature, &ChangeTargetMorale},
    {kActionMoraleDecrease, Pace::Keep, nullptr, &TakeCreature, &ChangeTargetMorale},
    {kActionWalkOutOfArea, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.WalkOutOfArea(); }},
    {kActionWalkOutOfArea176, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.WalkOutOfArea(); }},
    {kActionDestroySelf, Pace::Keep, nullptr, nullptr, &DestroySelf},
    {kActionRandomWalk, Pace::Walk, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.RandomWalk(); }},
    {kActionRandomWalkRun, Pace::Run, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.RandomWalk(); }},
    {kActionRandomTurn, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.RandomWalk(); }},
    {kActionGuardPoint, Pace::Keep, &ShowMarker, nullptr, [](CGameSprite& s, CGameObject*) { return s.GuardPoint(); }},
    {kActionProtectObject, Pace::Keep, nullptr, &TakeAnyAI,
     [](CGameSprite& s, CGameObject* t) { return s.ProtectObject(t); }},
    {kActionBerserk, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.Berserk(); }},
    {kActionBecomeHostile, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.BecomeHostile(); }},
    {kActionShout, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.ShoutToNearby(); }},
    {kActionJoinParty, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.JoinParty(); }},
    {kActionLeaveParty, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.LeaveParty(); }},
    {kActionPanic, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.Panic(); }},
    {kActionPatternSequence, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) {
         s.m_attackStep = 0;
         return s.RunPatternSequence();
     }},
    {kActionSequence4Once, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.PlaySequence4Once(); }},
    {kActionSequence6ForTicks, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.PlaySequence6ForTicks(); }},
    {kActionPlaySequenceOnTarget, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) {
         CGameSprite* pTarget = AsCreature(t);
         return pTarget != nullptr ? pTarget->PlayGivenSequenceOnce(static_cast<int16_t>(s.m_curAction.m_int1))
                                   : CGameAIBase::ACTION_DONE;
     }},
    {kActionPlaySequenceOnce, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.PlaySequenceOnce(); }},
    {kActionPlaySequenceForSeconds, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.PlaySequenceForSeconds(); }},
    {kActionFollowWithView, Pace::Keep, nullptr, nullptr, &FollowWithView},
    {kActionLeadLine, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.LeadLine(); }},
    {kActionFollowInLine, Pace::Walk, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.FollowInLine(); }},
    {kActionFollowInLineRun, Pace::Run, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.FollowInLine(); }},
    {kActionHide, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.Hide(); }},
    {kActionRest, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.RestAction(); }},
    {kActionAttackOneOfKind, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.AttackOneOfKind(t); }},
    {kActionWaitForArrivalSignal, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.WaitForArrivalSignal(); }},
    {kActionRandomArcMove, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.RandomArcMove(); }},
    {kActionArcMoveToPoint, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.ArcMoveToPoint(); }},
    {kActionMoveByOffset, Pace::WalkAll, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.MoveByOffset(); }},
    {kActionMoveByOffsetRun, Pace::RunAll, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.MoveByOffset(); }},
    {kActionChangeColor, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.ChangeColorAction(); }},
    {kActionFinishAtOnce11, Pace::Keep, nullptr, &TakeOwn, &Done},
    {kActionFinishAtOnce13, Pace::Keep, nullptr, nullptr, &Done},
    {kActionFinishAtOnce14, Pace::Keep, nullptr, &TakeOwn, &Done},
    {kActionFinishAtOnce20, Pace::Keep, nullptr, &TakeAnyAI, &Done},
    {kActionToggleDoor, Pace::Walk, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.UseDoor(); }},
    {kActionToggleDoorRun, Pace::Run, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.UseDoor(); }},
    {kActionPickLock, Pace::Keep, nullptr, &TakeAnyAI,
     [](CGameSprite& s, CGameObject* t) { return s.PickLock(t); }},
    {kActionExpendSpell, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.ExpendSpellAction(); }},
    {kActionForceOpen, Pace::Run, nullptr, &TakeAnyAI,
     [](CGameSprite& s, CGameObject* t) { return s.ForceOpen(t); }},
    {kActionSelectMeleeWeapon, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.SelectBestMeleeWeapon(); }},
    {kActionStartStore, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.StartStoreAction(AsCreature(t)); }},
    {kActionTakeSelector, Pace::Keep, nullptr, nullptr, &TakeSelector},
    {kActionSetTalkCount, Pace::Keep, nullptr, nullptr, &SetTalkCount},
    {kActionSelectRangedWeapon, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.SelectRangedWeapon(); }},
    {kActionPostDialogue, Pace::Keep, nullptr, nullptr, &PostDialogue},
    {kActionSetListenEnabled, Pace::Keep, nullptr, nullptr, &SetListenEnabled},
    {kActionLockControl, Pace::Keep, nullptr, nullptr, &LockControl},
    {kActionAreaTint, Pace::Keep, nullptr, nullptr, &AreaTint},
    {kActionCountKill, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.CountKillStatAction(); }},
    {kActionHitOverlay, Pace::Keep, nullptr, &TakeCreature,
     [](CGameSprite& s, CGameObject* t) { return s.ShowHitOverlayAction(AsCreature(t)); }},
    {kActionSetSavedLocation, Pace::Keep, nullptr, nullptr, &SetSavedLocation},
    {kActionClearPath, Pace::Keep, nullptr, nullptr, &ClearOwnPath},
    {kActionTravelToArea, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.TravelToArea(); }},
    {kActionAttack, Pace::Walk, nullptr, &TakeCreature, [](CGameSprite& s, CGameObject* t) { return s.Attack(t); }},
    {kActionAttack98, Pace::Walk, nullptr, &TakeCreature, [](CGameSprite& s, CGameObject* t) { return s.Attack(t); }},
    {kActionAttackOneRound, Pace::Keep, nullptr, &TakeCreature, [](CGameSprite& s, CGameObject* t) { return s.Attack(t); }},
    {kActionAttackRun, Pace::Run, nullptr, &TakeCreature, [](CGameSprite& s, CGameObject* t) { return s.Attack(t); }},
    {kActionAttackRun252, Pace::Run, nullptr, &TakeCreature, [](CGameSprite& s, CGameObject* t) { return s.Attack(t); }},
    {kActionAttackNearest, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.AttackNearest(); }},
    {kActionMoveToObject, Pace::Walk, nullptr, &TakeAnyAI, [](CGameSprite& s, CGameObject* t) { return s.MoveToObject(t); }},
    {kActionMoveToObject180, Pace::Walk, nullptr, &TakeAnyAI,
     [](CGameSprite& s, CGameObject* t) { return s.MoveToObject(t); }},
    {kActionMoveToObjectRun, Pace::Run, nullptr, &TakeAnyAI,
     [](CGameSprite& s, CGameObject* t) { return s.MoveToObject(t); }},
    {kActionMoveToObjectRun254, Pace::Run, nullptr, &TakeAnyAI,
     [](CGameSprite& s, CGameObject* t) { return s.MoveToObject(t); }},
    {kActionMoveToPoint, Pace::Walk, &ShowMarker, nullptr, [](CGameSprite& s, CGameObject*) { return s.MoveToPoint(); }},
    {kActionMoveToPoint90, Pace::Walk, &ShowMarker, nullptr, [](CGameSprite& s, CGameObject*) { return s.MoveToPoint(); }},
    {kActionMoveToPointRun, Pace::Run, &ShowMarker, nullptr, [](CGameSprite& s, CGameObject*) { return s.MoveToPoint(); }},
    {kActionMoveToPointRun249, Pace::Run, &ShowMarker, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.MoveToPoint(); }},
    {kActionMoveToPointScripted, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.MoveToPoint(); }},
    {kActionJumpToActionPoint, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.JumpToActionPoint(); }},
    {kActionFaceDirection, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.FaceDirection(); }},
    {kActionFaceObject, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.FaceObject(); }},
    {kActionSaveLocation, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.SaveLocation(); }},
    {kActionLeaveArea, Pace::Keep, nullptr, nullptr, [](CGameSprite& s, CGameObject*) { return s.LeaveArea(); }},
    {kActionTravelByWorldMap, Pace::Keep, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.TravelByWorldMap(); }},
    {kActionReturnToSavedLocation, Pace::Walk, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.ReturnToSavedLocation(); }},
    {kActionReturnToSavedLocationRun, Pace::Run, nullptr, nullptr,
     [](CGameSprite& s, CGameObject*) { return s.ReturnToSavedLocation(); }},
};

// Ids 0..303 have a place; every id above goes to the scriptable base.
constexpr int kRowIdCount = 304;

const Row* FindRow(int16_t nId)
{
    static const std::array<const Row*, kRowIdCount> table = [] {
        std::array<const Row*, kRowIdCount> t{};
        for (const Row& row : kRows)
            t[row.id] = &row;
        return t;
    }();
    const uint16_t nIndex = static_cast<uint16_t>(nId);
    return nIndex < kRowIdCount ? table[nIndex] : nullptr;
}

// The target a row took, given back when the step ends.
class HeldTarget {
public:
    HeldTarget(CGameSprite& self, TakeTarget take) : m_object(take != nullptr ? take(self) : nullptr) {}
    HeldTarget(const HeldTarget&) = delete;
    HeldTarget& operator=(const HeldTarget&) = delete;
    ~HeldTarget()
    {
        if (m_object != nullptr && g_pObjectRegistry != nullptr)
            g_pObjectRegistry->ReleaseShare(m_object->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
    }
    CGameObject* Get() const { return m_object; }

private:
    CGameObject* m_object;
};

// A creature outside the party walks or runs as the row says; party
// members keep the pace the player chose unless the row sets it for all.
void SetPace(CGameSprite& self, Pace pace)
{
    int32_t nRun = 0;
    switch (pace) {
    case Pace::Keep:
        return;
    case Pace::Walk:
    case Pace::Run:
        if (IsPartyMember(self.m_id))
            return;
        nRun = pace == Pace::Run ? 1 : 0;
        break;
    case Pace::WalkAll:
        nRun = 0;
        break;
    case Pace::RunAll:
        nRun = 1;
        break;
    }
    self.m_animation.SetRunMode(nRun, TRUE);
}

BOOL IsRepeatCastId(int16_t nId)
{
    for (int16_t nRepeat : kRepeatCastIds) {
        if (nRepeat == nId)
            return TRUE;
    }
    return FALSE;
}

// While the repeat-cast state lasts, a cast that just finished runs once
// more at once (the casts at an object or a point becoming their forced
// forms at the caster's level); the mark set here lets the second
// completion end the action. Answers the result that stands.
int16_t RepeatCast(CGameSprite& self, int16_t nResult)
{
    const CScriptAction& action = self.m_curAction;
    if (nResult != CGameAIBase::ACTION_DONE || (self.m_derivedStats.m_stateFlags & kStateRepeatCast) == 0 ||
        strcmp(static_cast<LPCSTR>(action.m_string1), kNoRepeatSpell) == 0 || !IsRepeatCastId(action.m_id))
        return nResult;
    const uint32_t nFlags = CreatureFlags(self);
    if ((nFlags & kFlagRepeatCastMarked) != 0) {
        SetCreatureFlags(self, nFlags & ~kFlagRepeatCastMarked);
        return nResult;
    }
    CScriptAction again = action;
    if (again.m_id == kActionCastSpell || again.m_id == kActionCastSpellAtPoint) {
        again.m_id = again.m_id == kActionCastSpell ? kActionForceCastSpell : kActionForceCastSpellAtPoint;
        again.m_int1 = self.GetCasterLevel(self.m_castSpell);
        again.m_int2 = 0;
        again.m_int3 = 0;
        again.m_string2 = "";
    }
    SetCreatureFlags(self, nFlags | kFlagRepeatCastMarked);
    self.m_actionTicks = 0;
    self.m_castTicks = 0;
    self.m_castCounting = 0;
    self.m_castStarted = 0;
    self.SetCurrentAction(again);
    return self.ExecuteAction();
}

} // namespace

// One step of the current action by the creature's table. Id 178 is a
// placeholder: the next queued action takes its place before the lookup.
int16_t CGameSprite::ExecuteAction()
{
    if (m_curAction.m_id == kActionNextAction) {
        CScriptAction next;
        GetNextAction(next);
        SetCurrentAction(next);
    }
    const Row* pRow = FindRow(m_curAction.m_id);
    if (pRow == nullptr)
        return CGameAIBase::ExecuteAction();
    SetPace(*this, pRow->pace);
    if (pRow->marker != nullptr)
        pRow->marker(*this);
    HeldTarget target(*this, pRow->target);
    return pRow->handler(*this, target.Get());
}

// One step of the action runner. unused: kept for the callers that pass a
// value.
void CGameSprite::RunActionStep(int32_t /*unused*/)
{
    // List moves the area could not make at once are tried again.
    if (m_pendingFrontMoves > 0) {
        --m_pendingFrontMoves;
        MoveToFrontList();
    }
    if (m_pendingBackMoves > 0) {
        --m_pendingBackMoves;
        MoveToBackList();
    }
    if (m_castTicks >= 0) {
        ++m_castTicks;
        if (m_castTicks >= kRoundTicks && m_castCounting == 0)
            m_castTicks = -1;
    }
    if (m_attackStep > -2) {
        ++m_attackStep;
        if (m_attackStep >= kRoundTicks)
            m_attackStep = -2;
    }

    // A dead or lying creature runs only instant actions; the leave-area
    // action is not instant in a network game.
    const uint32_t nState = m_derivedStats.m_stateFlags;
    if ((nState & (CComputedStats::STATE_DEAD | kStateLying)) != 0) {
        const BOOL bInstant =
            IsInstantAction(m_curAction.m_id) && !(m_curAction.m_id == kActionLeaveArea && IsNetworkGame());
        if (!bInstant)
            return;
    }

    m_typeAI.m_instanceId = m_id;
    m_baseTypeAI.m_instanceId = m_id;
    m_startTypeAI.m_instanceId = m_id;

    if (m_curAction.m_id != kActionNone && IsControllable(0)) {
        if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
            pWorld->m_banterTicks = 0;
            pWorld->m_banterStarted = 0;
        }
    }

    int16_t nResult = ExecuteAction();
    nResult = RepeatCast(*this, nResult);

    if (nResult == ACTION_DONE || nResult == ACTION_ERROR || nResult == ACTION_STOPPED) {
        CScriptAction next;
        GetNextAction(next);
        SetCurrentAction(next);
        if (m_curAction.m_id == kActionNone) {
            m_runningResponseNumber = -1;
            m_runningResponseBlock = -1;
            m_runningResponseSlot = -1;
        }
    } else if (m_orderGiven != 0 && nResult == ACTION_INTERRUPTABLE &&
               (m_behaviourFlags & BEHAVIOUR_NOT_INTERRUPTIBLE) == 0) {
        if (m_path != nullptr)
            PostGameMessage(new CMessageClearPath(m_id, m_id));
        ++m_actionTicks;
        CScriptAction next;
        GetNextAction(next);
        SetCurrentAction(next);
        m_orderGiven = 0;
    } else {
        ++m_actionTicks;
    }
    m_castInterrupted = 0;
}

