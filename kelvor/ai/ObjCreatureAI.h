// Shared pieces of the creature's AI bodies in this folder: the action ids
// the runner and the handlers name, and small helpers used by several
// handlers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

class CGameEffect;
class CGameSprite;
class CProjectile;

namespace creatureai {

// Action ids that the creature's action runner, its executor and the
// handlers name. Several ids share one handler (walking and running
// variants, the point and object forms of a cast); each has its own name.
enum : int16_t {
    kActionNone = 0,
    kActionNoOp1 = 1,
    kActionAttack = 3,
    kActionUnsupported5 = 5,
    kActionUnsupported6 = 6,
    kActionInitiateDialog = 8,
    kActionDropItem = 9,
    kActionBecomeHostile = 10,
    kActionFinishAtOnce11 = 11,
    kActionUnsupported12 = 12,
    kActionFinishAtOnce13 = 13,
    kActionFinishAtOnce14 = 14,
    kActionGiveItem = 15,
    kActionShout = 17,
    kActionHide = 18,
    kActionJoinParty = 19,
    kActionFinishAtOnce20 = 20,
    kActionLeaveParty = 21,
    kActionMoveToObject = 22,
    kActionMoveToPoint = 23,
    kActionPanic = 24,
    kActionPickPockets = 25,
    kActionGuardPoint = 27,
    kActionRemoveTraps = 28,
    kActionRunAwayFrom = 29,
    kActionCastSpell = 31,
    kActionFinishAtOnce33 = 33,
    kActionUseItem = 34,
    kActionNoOp36 = 36,
    kActionPatternSequence = 38,
    kActionSequence4Once = 39,
    kActionSequence6ForTicks = 40,
    kActionFollowAtOffset = 47,
    kActionJumpToActionPoint = 48,
    kActionWaitSeconds = 63,
    kActionDebugCommand = 69,
    kActionWaitTicks = 83,
    kActionFaceDirection = 84,
    kActionRandomWalk = 85,
    kActionSetInterruptible = 86,
    kActionProtectObject = 87,
    kActionLeadLine = 88,
    kActionFollowInLine = 89,
    kActionMoveToPoint90 = 90,
    kActionTravelByWorldMap = 91,
    kActionSelectWeapon = 92,
    kActionTravelToArea = 93,
    kActionAttackOneOfKind = 94,
    kActionCastSpellAtPoint = 95,
    kActionRest = 96,
    kActionUseItemAtPoint = 97,
    kActionAttack98 = 98,
    kActionWaitForArrivalSignal = 99,
    kActionRandomArcMove = 100,
    kActionArcMoveToPoint = 101,
    kActionMoraleIncrease = 102,
    kActionMoraleSet = 103,
    kActionMoraleDecrease = 104,
    kActionAttackOneRound = 105,
    kActionMoveByOffset = 107,
    kActionWalkOutOfArea = 108,
    kActionLeaveArea = 110,
    kActionDestroySelf = 111,
    kActionOpenContainer = 112,
    kActionForceCastSpell = 113,
    kActionForceCastSpellAtPoint = 114,
    kActionDropInventory = 119,
    kActionBerserk = 124,
    kActionNoOp127 = 127,
    kActionRandomTurn = 130,
    kActionAttackNearest = 134,
    kActionFollowWithView = 135,
    kActionForceDialog = 137,
    kActionSetDialog = 138,
    kActionRequestDialog = 139,
    kActionToggleDoor = 142,
    kActionPickLock = 145,
    kActionChangeAnimation = 146,
    kActionExpendSpell = 147,
    kActionForceOpen = 148,
    kActionSelectMeleeWeapon = 149,
    kActionStartStore = 150,
    kActionTakeSelector = 152,
    kActionCastSpell160 = 160,
    kActionSetTalkCount = 166,
    kActionForceAltDialog = 168,
    kActionSelectRangedWeapon = 174,
    kActionPostDialogue = 175,
    kActionWalkOutOfArea176 = 176,
    kActionNextAction = 178,
    kActionSetListenEnabled = 179,
    kActionMoveToObject180 = 180,
    kActionCastSpell181 = 181,
    kActionLockControl = 182,
    kActionRunAwayFrom184 = 184,
    kActionCastSpell191 = 191,
    kActionCastSpellAtPoint192 = 192,
    kActionPlaySequenceOnTarget = 200,
    kActionAreaTint = 201,
    kActionCountKill = 203,
    kActionNoOp206 = 206,
    kActionSaveLocation = 207,
    kActionReturnToSavedLocation = 208,
    kActionFaceObject = 215,
    kActionPlaySequenceOnce = 218,
    kActionBaseDispatch219 = 219,
    kActionNoOp225 = 225,
    kActionMoveToPointRun = 248,
    kActionMoveToPointRun249 = 249,
    kActionRandomWalkRun = 250,
    kActionAttackRun = 251,
    kActionAttackRun252 = 252,
    kActionMoveToObjectRun = 253,
    kActionMoveToObjectRun254 = 254,
    kActionFollowInLineRun = 255,
    kActionReturnToSavedLocationRun = 256,
    kActionMoveByOffsetRun = 257,
    kActionToggleDoorRun = 258,
    kActionChangeColor = 262,
    kActionPlaySequenceForSeconds = 263,
    kActionTakePartyItems = 264,
    kActionHitOverlay = 266,
    kActionSetSavedLocation = 280,
    kActionClearPath = 282,
    kActionMoveToPointScripted = 303,
};

// Bits of the computed state word (CComputedStats::m_stateFlags) that the
// AI's topics read.
constexpr uint32_t kStateLying = 0x1;
constexpr uint32_t kStateConfused = 0x2;
constexpr uint32_t kStatePanic = 0x4;
constexpr uint32_t kStateHeldStill = 0x40;
constexpr uint32_t kStateFrozenStill = 0x80;
constexpr uint32_t kStateDead = 0x800;
constexpr uint32_t kStateSilenced = 0x1000;
constexpr uint32_t kStateInvisible = 0x2000000;

// The search-map cell of an area point: 16 x 12 pixels a cell.
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
inline POINT SearchCellOf(const POINT& point)
{
    return {point.x / kSearchCellWidth, point.y / kSearchCellHeight};
}

// The reach a creature adds for its own size and its target's: half of each
// personal space (less one) and one less. The original kept this in 8 bits,
// where two personal spaces of 1 wrapped to 255 and put every target within
// 256 cells in reach; it is computed signed here and never goes below 0.
inline int32_t GetReachSizeTerm(int32_t nOwnPersonalSpace, int32_t nTargetPersonalSpace)
{
    const int32_t nTerm = ((nOwnPersonalSpace - 1) >> 1) + ((nTargetPersonalSpace - 1) >> 1) - 1;
    return std::max<int32_t>(nTerm, 0);
}

// The number a spell's resource name stands for: 1000 for a priest spell
// ('P' as third character), 2000 for a mage spell ('W'), 3000 for any other,
// plus the decimal value of the up to three digits from the fifth character
// on ("SPPR502" 1502, "SPWI504" 2504, "SPIN101" 3101). Only the characters
// the name has are read: a name without a third character is of neither
// kind, and one without digits there adds 0.
inline int32_t SpellNumberFromName(const char* pName)
{
    if (pName == nullptr)
        return 3000;
    size_t nLength = 0;
    while (nLength < 7 && pName[nLength] != '\0')
        ++nLength;
    int32_t nNumber = 3000;
    if (nLength > 2 && pName[2] == 'P')
        nNumber = 1000;
    else if (nLength > 2 && pName[2] == 'W')
        nNumber = 2000;
    int32_t nDigits = 0;
    for (size_t i = 4; i < nLength && pName[i] >= '0' && pName[i] <= '9'; ++i)
        nDigits = nDigits * 10 + (pName[i] - '0');
    return nNumber + nDigits;
}

// Shared by the spell-casting and item-use handlers (bodies beside the
// casting handlers).
//
// An invisible caster acting on something shows itself: a permanent
// force-visible effect reaches it through the message queue.
void ShowCasterVisible(CGameSprite& caster);
// The fizzle visual and its sound at the caster.
void ShowFizzleVisual(CGameSprite& caster);
// An effect of a released spell or used item goes where its target kind
// says: 2 into the projectile, 3 a copy to each party member, 4 every object
// of the caster's area, 5 those of them outside the party. Kind 1 (the
// caster) is the callers' own; it and every other kind are deleted here.
void HandOutByTargetKind(CGameSprite& caster, CGameEffect* pEffect, CProjectile& projectile);

// The executor's steps of the two dialogue actions that walk (bodies beside
// the dialogue handlers). Action 8 waits while the visible area fades, is
// done for a creature already in the running dialogue, and talks to the
// protagonist; action 139 asks the target of the action, or joins the
// running dialogue without one.
int16_t RunInitiateDialogAction(CGameSprite& self);
int16_t RunRequestDialogAction(CGameSprite& self);

} // namespace creatureai
