// Actions 28, 145 and 148: a creature walks up to a door, container or
// trigger region and removes its trap, picks its lock or forces it. Each
// outcome reaches the object's scripts as a trigger, the player as event
// feedback over the creature, and the object itself (and the other machines)
// as a state message; a lock picked on a container only changes when that
// message runs.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/KvUtil.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "script/CScriptAction.h"

namespace trapsandlocks {

constexpr int16_t kFeedbackLockForcedDoor = 24;
constexpr int16_t kFeedbackDoorResisted = 25;
constexpr int16_t kFeedbackLockForcedContainer = 26;
constexpr int16_t kFeedbackContainerResisted = 27;
constexpr int16_t kFeedbackLockPicked = 8;
constexpr int16_t kFeedbackLockResisted = 9;
constexpr int16_t kFeedbackTrapRemoved = 10;
constexpr int16_t kFeedbackTrapRemovalFailed = 39;

constexpr int16_t kTriggerTrapRemoved = 86;
constexpr int16_t kTriggerTrapBotched = 82;
constexpr int16_t kTriggerRegionTrapBotched = 76;
constexpr int16_t kTriggerTrapRemovalFailed = 95;
constexpr int16_t kTriggerLockOpened = 87;
constexpr int16_t kTriggerLockResisted = 96;

constexpr uint32_t kDoorForced = 0x10;
// A difficulty of 100 or more is out of reach of any skill.
constexpr uint32_t kImpossible = 100;
// A miss by more than this sets the trap off (or loses it).
constexpr uint32_t kBotchMargin = 25;
// Squared search-cell distances within which the work can be done.
constexpr int32_t kReachSkill = 16;
constexpr int32_t kReachForce = 9;
constexpr int32_t kStrengthColumn = 2;

const char* const kSoundPicked = "AMB_D21D";
const char* const kSoundResisted = "AMB_D21";

void Feedback(CGameSprite& actor, int16_t code)
{
    actor.ShowEventFeedback(code, 0, 0, 0, 0xFFFFFFFF);
}

void SendTrigger(CGameSprite& actor, CGameObject& object, int16_t id)
{
    PostGameMessage(new CMessageAddTrigger(CScriptTrigger(id, actor.m_typeAI, 0), actor.GetId(), object.GetId()));
}

// The skill plus a roll of 0..9 that luck pushes toward 9.
int32_t Roll(int32_t skill, int8_t luck)
{
    return skill + GetRandomInRange(10, luck);
}

// Deliberately unsigned: a skill above a difficulty that is already out of
// reach still counts as a miss by a wide margin.
bool MissedBadly(uint32_t difficulty, int32_t skill)
{
    return difficulty - static_cast<uint32_t>(skill) > kBotchMargin;
}

// The skill is compared signed: a skill of zero or below beats nothing,
// where an unsigned comparison would let it beat every lock.
bool Beats(int32_t skill, uint32_t difficulty)
{
    return difficulty < kImpossible && static_cast<int32_t>(difficulty) < skill;
}

// The common start: wake the object's scripts, then walk until the point is
// within the squared cell distance. Answers -1 when the work can go on now,
// else the walk's result for the executor.
int16_t ComeWithinReach(CGameSprite& actor, CGameObject& object, const POINT& point, int32_t reach)
{
    PostGameMessage(new CMessageForceScripts(1, actor.GetId(), object.GetId()));
    const POINT own = creatureai::SearchCellOf(actor.m_pos);
    const POINT there = creatureai::SearchCellOf(point);
    const int32_t dx = own.x - there.x;
    const int32_t dy = own.y - there.y;
    if (dx * dx + dy * dy <= reach)
        return CGameAIBase::ACTION_DONE;
    return actor.WalkToPoint(point);
}

// An invisible creature at work on a lock is shown.
void Reveal(CGameSprite& actor)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_FORCE_VISIBLE);
    record.timing = CGameEffect::TIMING_PERMANENT;
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, actor.m_pos, actor.GetId(), POINT{-1, -1});
    if (pEffect == nullptr)
        return;
    pEffect->sourceId = actor.GetId();
    pEffect->targetId = actor.GetId();
    PostGameMessage(new CMessageAddEffect(pEffect, actor.GetId(), actor.GetId()));
}

void RemoveDoorTrap(CGameSprite& actor, CGameDoor& door, int32_t skill)
{
    if (door.m_trapped == 0)
        return;
    const uint32_t difficulty = door.m_trapRemovalDifficulty;
    bool bChanged = false;
    if (Beats(skill, difficulty)) {
        SendTrigger(actor, door, kTriggerTrapRemoved);
        door.m_trapped = 0;
        door.SetHighlightTimer(0);
        Feedback(actor, kFeedbackTrapRemoved);
        bChanged = true;
    } else {
        if (MissedBadly(difficulty, skill)) {
            SendTrigger(actor, door, kTriggerTrapBotched);
            if ((door.m_flags & CGameDoor::FLAG_RESET_TRAP) == 0) {
                door.m_trapped = 0;
                bChanged = true;
            }
        }
        SendTrigger(actor, door, kTriggerTrapRemovalFailed);
        Feedback(actor, kFeedbackTrapRemovalFailed);
    }
    if (bChanged)
        PostGameMessage(new CMessageDoorStatus(&door, actor.GetId(), door.GetId()));
}

void RemoveRegionTrap(CGameSprite& actor, CGameTrigger& region, int32_t skill)
{
    if (region.m_trapped == 0 || (region.m_triggerFlags & CGameTrigger::FLAG_DEACTIVATED) != 0)
        return;
    const uint32_t difficulty = region.m_trapRemovalDifficulty;
    if (Beats(skill, difficulty)) {
        SendTrigger(actor, region, kTriggerTrapRemoved);
        region.m_trapped = 0;
        region.SetHighlightTimer(0);
        Feedback(actor, kFeedbackTrapRemoved);
        PostGameMessage(new CMessageSetTrapState(region.m_triggerFlags, region.m_trapDetected, 0, actor.GetId(),
                                                 region.GetId()));
        return;
    }
    if (MissedBadly(difficulty, skill))
        SendTrigger(actor, region, kTriggerRegionTrapBotched);
    SendTrigger(actor, region, kTriggerTrapRemovalFailed);
    Feedback(actor, kFeedbackTrapRemovalFailed);
}

void RemoveContainerTrap(CGameSprite& actor, CGameContainer& container, int32_t skill)
{
    if (container.m_trapped == 0)
        return;
    const uint32_t difficulty = container.m_trapRemovalDifficulty;
    bool bChanged = false;
    if (Beats(skill, difficulty)) {
        SendTrigger(actor, container, kTriggerTrapRemoved);
        container.SetHighlightTimer(0);
        container.SetTrapped(0);
        container.SetTrapDetected(0);
        Feedback(actor, kFeedbackTrapRemoved);
        bChanged = true;
    } else {
        if (MissedBadly(difficulty, skill)) {
            SendTrigger(actor, container, kTriggerTrapBotched);
            if ((container.m_flags & CGameContainer::FLAG_RESET_TRAP) == 0) {
                container.SetTrapped(0);
                bChanged = true;
            }
        }
        SendTrigger(actor, container, kTriggerTrapRemovalFailed);
        Feedback(actor, kFeedbackTrapRemovalFailed);
    }
    if (bChanged)
        PostGameMessage(new CMessageContainerStatus(container.m_flags, container.m_trapDetected, container.m_trapped,
                                                    actor.GetId(), container.GetId()));
}

// The lock of a door or container, as the three handlers see it.
struct Lock {
    CGameAIBase* object = nullptr;
    uint32_t* flags = nullptr;
    uint32_t lockedBit = 0;
    uint32_t difficulty = 0;
    bool IsLocked() const { return (*flags & lockedBit) != 0; }
};

bool FindLock(CGameObject* target, Lock& lock)
{
    if (target == nullptr)
        return false;
    if (target->GetObjectType() == CGameObject::TYPE_DOOR) {
        CGameDoor* pDoor = static_cast<CGameDoor*>(target);
        lock = {pDoor, &pDoor->m_flags, CGameDoor::FLAG_LOCKED, static_cast<uint32_t>(pDoor->m_lockDifficulty)};
        return true;
    }
    if (target->GetObjectType() == CGameObject::TYPE_CONTAINER) {
        CGameContainer* pContainer = static_cast<CGameContainer*>(target);
        lock = {pContainer, &pContainer->m_flags, CGameContainer::FLAG_LOCKED, pContainer->m_lockDifficulty};
        return true;
    }
    return false;
}

} // namespace trapsandlocks

int16_t CGameSprite::RemoveTraps(CGameObject* target)
{
    using namespace trapsandlocks;
    if (target == nullptr)
        return ACTION_ERROR;
    const int32_t nType = target->GetObjectType();
    if (nType != TYPE_DOOR && nType != TYPE_CONTAINER && nType != TYPE_TRIGGER_REGION)
        return ACTION_ERROR;
    const int16_t nWalk = ComeWithinReach(*this, *target, target->m_pos, kReachSkill);
    if (nWalk != ACTION_DONE)
        return nWalk;
    if (m_path != nullptr)
        PostGameMessage(new CMessageClearPath(GetId(), GetId()));

    const int32_t nSkill = Roll(m_derivedStats.m_findTraps, m_derivedStats.m_luck);
    if (nType == TYPE_DOOR)
        RemoveDoorTrap(*this, *static_cast<CGameDoor*>(target), nSkill);
    else if (nType == TYPE_TRIGGER_REGION)
        RemoveRegionTrap(*this, *static_cast<CGameTrigger*>(target), nSkill);
    else
        RemoveContainerTrap(*this, *static_cast<CGameContainer*>(target), nSkill);
    return ACTION_DONE;
}

int16_t CGameSprite::PickLock(CGameObject* target)
{
    using namespace trapsandlocks;
    Lock lock;
    if (!FindLock(target, lock))
        return ACTION_ERROR;
    const int16_t nWalk = ComeWithinReach(*this, *target, target->m_pos, kReachSkill);
    if (nWalk != ACTION_DONE)
        return nWalk;
    if ((m_derivedStats.m_stateFlags & creatureai::kStateInvisible) != 0)
        Reveal(*this);

    const int32_t nSkill = Roll(m_derivedStats.m_lockPicking, m_derivedStats.m_luck);
    if (!lock.IsLocked())
        return ACTION_DONE;
    if (!Beats(nSkill, lock.difficulty)) {
        SendTrigger(*this, *target, kTriggerLockResisted);
        Feedback(*this, kFeedbackLockResisted);
        PlaySoundResource(CResourceName(kSoundResisted));
        return ACTION_DONE;
    }
    SendTrigger(*this, *target, kTriggerLockOpened);
    uint32_t nFlags = *lock.flags & ~lock.lockedBit;
    // A door gives way at once; a container takes its new flags when the
    // message runs.
    if (target->GetObjectType() == TYPE_DOOR)
        *lock.flags = nFlags;
    Feedback(*this, kFeedbackLockPicked);
    PlaySoundResource(CResourceName(kSoundPicked));
    PostGameMessage(new CMessageSetOpenableFlags(nFlags, GetId(), target->GetId()));
    return ACTION_DONE;
}

int16_t CGameSprite::ForceOpen(CGameObject* target)
{
    using namespace trapsandlocks;
    Lock lock;
    if (!FindLock(target, lock))
        return ACTION_ERROR;
    const bool bDoor = target->GetObjectType() == TYPE_DOOR;
    const POINT point = bDoor ? static_cast<CGameDoor*>(target)->GetNearestUsePoint(m_pos) : target->m_pos;
    const int16_t nWalk = ComeWithinReach(*this, *target, point, kReachForce);
    if (nWalk != ACTION_DONE)
        return nWalk;

    int32_t nStrength = 0;
    if (CVtxGame* pGame = Game(); pGame != nullptr)
        nStrength = pGame->m_ruleTables.STRMOD.GetAtInt(kStrengthColumn, m_derivedStats.m_strength) +
                    pGame->m_ruleTables.STRMODEX.GetAtInt(kStrengthColumn, m_derivedStats.m_strengthExtra);
    const int32_t nSkill = static_cast<int16_t>(Roll(nStrength, m_derivedStats.m_luck));
    // Only the low half of the difficulty counts against strength; a
    // difficulty of 100 or more still holds.
    const bool bBeaten = static_cast<int16_t>(lock.difficulty & 0xFFFF) < nSkill && lock.difficulty < kImpossible;

    if (bDoor) {
        CGameDoor& door = *static_cast<CGameDoor*>(target);
        if (!lock.IsLocked()) {
            Feedback(*this, kFeedbackLockForcedDoor);
        } else if (bBeaten) {
            SendTrigger(*this, door, kTriggerLockOpened);
            door.m_flags = (door.m_flags & ~CGameDoor::FLAG_LOCKED) | kDoorForced;
            Feedback(*this, kFeedbackLockForcedDoor);
            PostGameMessage(new CMessageSetOpenableFlags(door.m_flags, GetId(), door.GetId()));
            if (!door.IsOpen())
                door.ToggleOpen(m_typeAI);
        } else {
            Feedback(*this, kFeedbackDoorResisted);
        }
        return ACTION_DONE;
    }
    CGameContainer& container = *static_cast<CGameContainer*>(target);
    if (!lock.IsLocked()) {
        Feedback(*this, kFeedbackLockForcedContainer);
    } else if (bBeaten) {
        Feedback(*this, kFeedbackLockForcedContainer);
        SendTrigger(*this, container, kTriggerLockOpened);
        PostGameMessage(
            new CMessageSetOpenableFlags(container.m_flags & ~CGameContainer::FLAG_LOCKED, GetId(), container.GetId()));
    } else {
        SendTrigger(*this, container, kTriggerLockResisted);
        Feedback(*this, kFeedbackContainerResisted);
    }
    return ACTION_DONE;
}
