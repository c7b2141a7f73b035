// Two movement actions that steer the creature by another creature on every
// tick: running away from it for a number of ticks (striking back at an
// enemy in reach on the way), and following it at a fixed cell offset.
//
// Like the other movement actions they never move the creature themselves:
// they set the walk goal (m_destination) and ask for paths, which the
// creature's per-tick update walks.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <new>

// Named rather than anonymous: the folder is compiled in unity batches.
namespace runawayfollow {

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;
constexpr int16_t kRunning = 1;

constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

constexpr int16_t kSequenceStand = 8;
// A runner at an area's edge calms down to this morale.
constexpr uint8_t kCalmMorale = 20;
// Within this many cells (squared) the runner flees straight away from the
// target, asking for a new point every kNearRequestPeriod ticks.
constexpr int32_t kNearDistanceSquared = 64;
constexpr int16_t kNearRequestPeriod = 15;
// The random flight offsets: 0..199 pixels beyond one cell.
constexpr int32_t kFleeRandomRange = 200;
// The three passes of the search for a point in sight: away from the
// target, one offset turned, both turned.
constexpr int32_t kAwayTries = 120;
constexpr int32_t kOneTurnedTries = 240;
constexpr int32_t kBothTurnedTries = 120;

// A follower asks for a path at most every kFollowRequestPeriod ticks.
constexpr int16_t kFollowRequestPeriod = 8;

// The item ability record: its type, range, charges and what happens when
// they are used up.
constexpr uint32_t kOfsAbilityType = 0;
constexpr uint32_t kOfsAbilityRange = 14;
constexpr uint32_t kOfsAbilityCharges = 34;
constexpr uint32_t kOfsAbilityChargeBehaviour = 36;
constexpr uint8_t kAbilityMissile = 2;
constexpr uint8_t kAbilityLauncher = 4;
constexpr uint16_t kChargesKeptWhenUsedUp = 3;

bool IsFleeingPartyMember(const CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(creature.m_id) != -1;
}

POINT FleeCellOf(const POINT& point)
{
    return {point.x / kCellWidth, point.y / kCellHeight};
}

// The personal space of a creature target; another object counts as a
// point.
int32_t PersonalSpaceOf(CGameObject* object)
{
    if (object->GetObjectType() != CGameObject::TYPE_CREATURE)
        return 1;
    return static_cast<CGameSprite*>(object)->m_animation.GetPersonalSpace();
}

POINT ClampToArea(const POINT& point, const CGameArea& area)
{
    return {std::clamp<int32_t>(point.x, 0, area.viewport.worldWidth),
            std::clamp<int32_t>(point.y, 0, area.viewport.worldHeight)};
}

// The creature stands within its personal space of an area's edge.
bool IsAtAreaEdge(CGameSprite& self, const CGameArea& area)
{
    const POINT cell = FleeCellOf(self.m_pos);
    const int32_t s = self.m_animation.GetPersonalSpace();
    return cell.x <= s || cell.x >= area.viewport.worldWidth / kCellWidth - s || cell.y <= s ||
           cell.y >= area.viewport.worldHeight / kCellHeight - s;
}

// A random flight point from the creature, away from the target unless
// the pass turns an offset; dx turned when turnX, dy when turnY.
POINT FleeCandidate(CGameSprite& self, const POINT& target, bool bTurnX, bool bTurnY, const CGameArea& area)
{
    int32_t dx = GetRandomInRange(kFleeRandomRange, 0) + kCellWidth;
    if (self.m_pos.x < target.x)
        dx = -dx;
    int32_t dy = GetRandomInRange(kFleeRandomRange, 0) + kCellHeight;
    if (self.m_pos.y < target.y)
        dy = -dy;
    if (bTurnX)
        dx = -dx;
    if (bTurnY)
        dy = -dy;
    return ClampToArea({self.m_pos.x + dx, self.m_pos.y + dy}, area);
}

bool IsInSightOf(CGameSprite& self, CGameArea& area, const POINT& point)
{
    return area.CheckLOS(self.m_pos, point, self.m_sightTerrainTable, 0) != 0;
}

// Looks for a flight point in sight in the three passes; true with the
// point when one was found.
bool FindFleePoint(CGameSprite& self, const POINT& target, CGameArea& area, POINT& found)
{
    for (int32_t i = 0; i < kAwayTries; ++i) {
        found = FleeCandidate(self, target, false, false, area);
        if (IsInSightOf(self, area, found))
            return true;
    }
    for (int32_t i = 0; i < kOneTurnedTries; ++i) {
        const bool bTurnX = GetRandomInRange(2, 0) == 0;
        found = FleeCandidate(self, target, bTurnX, !bTurnX, area);
        if (IsInSightOf(self, area, found))
            return true;
    }
    for (int32_t i = 0; i < kBothTurnedTries; ++i) {
        found = FleeCandidate(self, target, true, true, area);
        if (IsInSightOf(self, area, found))
            return true;
    }
    return false;
}

// A weapon that cannot strike back: no item or ability in the selected
// slot, a missile or launcher ability, or one used up that stays on the
// item.
bool CanStrikeWith(CItem* pItem, int32_t nAbility, const BYTE*& pRecord)
{
    pRecord = pItem != nullptr ? pItem->GetAbility(nAbility) : nullptr;
    if (pRecord == nullptr)
        return false;
    const uint8_t nType = pRecord[kOfsAbilityType];
    if (nType == kAbilityMissile || nType == kAbilityLauncher)
        return false;
    const uint16_t nCharges = platform::ReadLE16(pRecord + kOfsAbilityCharges);
    const uint16_t nBehaviour = platform::ReadLE16(pRecord + kOfsAbilityChargeBehaviour);
    return !(nBehaviour == kChargesKeptWhenUsedUp && pItem->GetUsageCount(nAbility) == 0 && nCharges != 0);
}

// The runner strikes at the nearest enemy within its weapon's reach.
void StrikeBack(CGameSprite& self, CGameObject* target, CGameArea& area)
{
    CGameSpriteEquipment& equipment = self.m_equipment;
    const BYTE* pRecord = nullptr;
    if (!CanStrikeWith(equipment.m_items[equipment.m_selectedWeapon], equipment.m_selectedAbility, pRecord))
        return;
    const int32_t nReach = platform::ReadLE16(pRecord + kOfsAbilityRange) + 1;
    const int32_t nSizeTerm =
        creatureai::GetReachSizeTerm(self.m_animation.GetPersonalSpace(), PersonalSpaceOf(target));
    const int32_t nRadius = std::min<int32_t>((nReach + nSizeTerm) * kCellWidth, INT16_MAX);
    const int32_t nEnemyId = area.GetNearestObject(self.m_id, self.m_typeAI.GetEnemySelector(),
                                                   static_cast<int16_t>(nRadius), self.m_terrainTable, 1, 0, 0);
    CGameObject* pEnemy = nullptr;
    if (nEnemyId == -1 || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(nEnemyId, &pEnemy) != CGameObjectRegistry::kDone)
        return;
    if (pEnemy->GetObjectType() == CGameObject::TYPE_CREATURE) {
        if (self.m_attackStep == -2)
            self.m_attackStep = -1;
        self.AttackStep(static_cast<CGameSprite*>(pEnemy));
    }
    g_pObjectRegistry->ReleaseShareFast(nEnemyId);
}

// The path request of a follower: both its goal and the point it follows
// are goals; the selected party members do not block it.
CSearchRequest* NewFollowRequest(CGameSprite& self, const POINT& basePoint)
{
    CSearchRequest* pRequest = new (std::nothrow) CSearchRequest;
    if (pRequest == nullptr)
        return nullptr;
    pRequest->Reset();
    pRequest->goalPoints = new (std::nothrow) POINT[2]{self.m_destination, basePoint};
    if (pRequest->goalPoints == nullptr) {
        delete pRequest;
        return nullptr;
    }
    pRequest->goalPointCount = 2;
    pRequest->searchMap = &self.m_pArea->searchMap;
    std::copy(self.m_terrainTable, self.m_terrainTable + 16, pRequest->terrainTable);
    pRequest->occupiesMap = 1;
    pRequest->straighten = self.m_animation.CanWalk() ? 1 : 0;
    pRequest->sourceId = self.m_id;
    pRequest->allegiance = self.m_typeAI.m_allegiance;
    if (CVtxGame* pGame = Game()) {
        const uint8_t nCount = pGame->selectionGroup.GetCount();
        if (nCount > 0) {
            pRequest->friendIds = pGame->selectionGroup.GetMemberIds();
            pRequest->friendCount = pRequest->friendIds != nullptr ? nCount : 0;
        }
    }
    return pRequest;
}

} // namespace runawayfollow

// Action 29 (k = 1) and action 184 (k = 0) go on with k; both end with -1
// once m_fleeTicks passes int1, and 184 also when a creature outside the
// party reaches the edge of its area.
int16_t CGameSprite::RunAwayFrom(CGameObject* target)
{
    using namespace runawayfollow;
    if (target == nullptr)
        return kFailed;
    const int16_t k = m_curAction.m_id == creatureai::kActionRunAwayFrom ? 1 : 0;
    const int16_t n = m_fleeTicks;
    ++m_fleeTicks;
    if (m_curAction.m_int1 < n) {
        m_fleeTicks = 0;
        if (m_sequence != kSequenceStand) {
            PostGameMessage(new CMessageClearPath(m_id, m_id));
            PostGameMessage(new CMessageSetSequence(kSequenceStand, m_id, m_id));
        }
        return kDone;
    }
    if (m_pArea == nullptr)
        return k;
    CGameArea& area = *m_pArea;
    if (m_curAction.m_id == creatureai::kActionRunAwayFrom184 && !IsFleeingPartyMember(*this) &&
        IsAtAreaEdge(*this, area)) {
        m_baseStats[OFS_MORALE - BASE_STATS_OFFSET] = kCalmMorale;
        return kDone;
    }
    const POINT own = FleeCellOf(m_pos);
    const POINT other = FleeCellOf(target->m_pos);
    const int32_t d2 = (other.x - own.x) * (other.x - own.x) + (other.y - own.y) * (other.y - own.y);
    if (d2 <= kNearDistanceSquared) {
        if (m_fleeTicks % kNearRequestPeriod == 0) {
            m_destination = ClampToArea({2 * m_pos.x - target->m_pos.x, 2 * m_pos.y - target->m_pos.y}, area);
            WalkToPoint(m_destination, FALSE);
        }
    } else if (m_path == nullptr && m_pathRequest == nullptr) {
        POINT found = {0, 0};
        if (FindFleePoint(*this, target->m_pos, area, found)) {
            m_destination = found;
            if (found.x != m_pos.x || found.y != m_pos.y)
                WalkToPoint(found, FALSE);
            return k;
        }
    }
    if (m_curAction.m_int2 == 0)
        StrikeBack(*this, target, area);
    return k;
}

// Walks to the point at the action's cell offset from where the target is
// going (or stands), and keeps doing so until the runner replaces the
// action.
int16_t CGameSprite::FollowAtOffset(CGameObject* target)
{
    using namespace runawayfollow;
    if (target == nullptr)
        return kFailed;
    POINT base = target->m_pos;
    if (target->GetObjectType() == TYPE_CREATURE) {
        const POINT goal = static_cast<CGameSprite*>(target)->m_destination;
        if (goal.x != -1 && goal.y != -1)
            base = goal;
    }
    const POINT goal = {base.x + m_curAction.m_point.x * kCellWidth, base.y + m_curAction.m_point.y * kCellHeight};
    if (goal.x == m_destination.x && goal.y == m_destination.y && m_followRequested != 0) {
        m_followTicks = 0;
        return kRunning;
    }
    const int32_t d = GetChebyshevDistance(FleeCellOf(m_pos), FleeCellOf(goal));
    const int32_t o = creatureai::GetReachSizeTerm(m_animation.GetPersonalSpace(), PersonalSpaceOf(target));
    if ((o + 1) * (o + 1) >= d * d) {
        m_followTicks = 0;
        m_followRequested = 0;
        return kRunning;
    }
    m_followRequested = 0;
    m_destination = goal;
    if (m_followTicks % kFollowRequestPeriod == 0) {
        CSearchRequest* pRequest = m_pArea != nullptr ? NewFollowRequest(*this, base) : nullptr;
        if (pRequest == nullptr)
            return kFailed;
        RequestPathSearch(pRequest, FALSE, TRUE);
        m_followRequested = 1;
    }
    ++m_followTicks;
    return kRunning;
}
