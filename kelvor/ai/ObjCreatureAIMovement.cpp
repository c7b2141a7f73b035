// The creature's movement actions: moving to a point or next to an object,
// the walking step that other actions use to approach a point, storing a
// location and walking back to it, the clean-up of a queued area travel
// after a failed walk, and the cutting of a queued line path.
//
// The handlers never move the creature themselves: they fill a path request
// and hand it to the path-search thread; the creature's per-tick update
// walks the path that comes back. They see the outcome on later ticks
// through m_path and m_pathRequest.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameTrigger.h"
#include "script/CCompiledScript.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int16_t kMoveDone = -1;
constexpr int16_t kMoveFailed = -2;
constexpr int16_t kMoveRunning = 1;

// The short search of a move whose first int is -2: no retries, and a
// small node budget.
constexpr int32_t kMoveShortSearch = -2;
constexpr int16_t kMoveShortSearchBudget = 110;
// A failed search is tried again after 1 to 8 ticks, at most four times.
constexpr int32_t kMoveMaxRetries = 4;
constexpr int32_t kMoveRetryWaitRange = 8;
// Path requests of the following object are spread over 8 ticks.
constexpr int16_t kMoveFollowPeriod = 8;
// A follower stops walking this many cells beyond its reach.
constexpr int32_t kMoveFollowSlack = 4;

constexpr uint8_t kMoveEncumbered = 1;
constexpr uint8_t kMoveOverloaded = 2;
constexpr int16_t kMoveFeedbackEncumbered = 14;
constexpr int16_t kMoveFeedbackOverloaded = 15;

// A flying creature searches with its flying terrain and occupies no cells.
constexpr uint8_t kMoveKindFlying = 2;

constexpr int32_t kMoveGridSize = CPathSearch::GRID_WIDTH;
constexpr int32_t kMoveCellWidth = 16;
constexpr int32_t kMoveCellHeight = 12;

POINT MoveCellOf(const POINT& pixel)
{
    return {pixel.x / kMoveCellWidth, pixel.y / kMoveCellHeight};
}

bool MoveSameCell(const POINT& a, const POINT& b)
{
    const POINT ca = MoveCellOf(a);
    const POINT cb = MoveCellOf(b);
    return ca.x == cb.x && ca.y == cb.y;
}

bool MoveSamePoint(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

POINT MoveCellOfKey(int32_t key)
{
    return {key % kMoveGridSize, kMoveGridSize - 1 - key / kMoveGridSize};
}

int32_t MoveKeyOf(const POINT& cell)
{
    return cell.x + (kMoveGridSize - 1 - cell.y) * kMoveGridSize;
}

POINT MoveCornerOf(const POINT& cell)
{
    return {cell.x * kMoveCellWidth, cell.y * kMoveCellHeight};
}

int32_t MoveCellDistance(const POINT& a, const POINT& b)
{
    return GetChebyshevDistance(a, b);
}

// A target outside the area's pixels (the right and bottom edges belong to
// no cell of it); a creature in no area has no pixels to walk to.
bool MoveIsOutsideArea(CGameSprite& creature, const POINT& target)
{
    CGameArea* pArea = creature.GetArea();
    if (pArea == nullptr)
        return true;
    return target.x < 0 || target.x >= pArea->viewport.worldWidth || target.y < 0 ||
           target.y >= pArea->viewport.worldHeight;
}

// The search this action asked for came back without a path, or the path
// ended short of the target cell.
bool MoveSearchCameBackEmpty(CGameSprite& creature)
{
    return creature.m_path == nullptr && creature.m_pathRequest == nullptr && creature.m_actionTicks > 0;
}

// Shows the encumbrance line on every tick (the feedback shows each line
// once per action); false when the creature is overloaded and cannot walk.
bool MoveCanWalkWithLoad(CGameSprite& creature)
{
    const uint8_t nState = creature.GetDerivedStats().m_encumbrance;
    if (nState == kMoveOverloaded) {
        creature.ShowEventFeedback(kMoveFeedbackOverloaded, 0, 0, 0, 0xFFFFFFFF);
        return false;
    }
    if (nState == kMoveEncumbered)
        creature.ShowEventFeedback(kMoveFeedbackEncumbered, 0, 0, 0, 0xFFFFFFFF);
    return true;
}

// The fields every request of these handlers shares; the caller adds the
// goal. Null without an area to search or memory for the request.
CSearchRequest* MoveNewRequest(CGameSprite& creature)
{
    if (creature.GetArea() == nullptr)
        return nullptr;
    CSearchRequest* pRequest = new (std::nothrow) CSearchRequest;
    if (pRequest == nullptr)
        return nullptr;
    pRequest->Reset();
    pRequest->searchMap = &creature.GetArea()->searchMap;
    pRequest->straighten = creature.GetAnimation().CanWalk() ? 1 : 0;
    pRequest->sourceId = creature.GetId();
    pRequest->allegiance = creature.m_typeAI.m_allegiance;
    std::copy(creature.m_terrainTable, creature.m_terrainTable + 16, pRequest->terrainTable);
    return pRequest;
}

// The request of a walk to one point: the flying terrain for a flying
// creature, and the selected party members, whose squares a moving member
// does not block. Null when it cannot be allocated.
CSearchRequest* MoveNewPointRequest(CGameSprite& creature, const POINT& target)
{
    CSearchRequest* pRequest = MoveNewRequest(creature);
    if (pRequest == nullptr)
        return nullptr;
    pRequest->goalPoints = new (std::nothrow) POINT[1]{target};
    if (pRequest->goalPoints == nullptr) {
        delete pRequest;
        return nullptr;
    }
    pRequest->goalPointCount = 1;
    if (creature.GetAnimation().GetMovementKind() == kMoveKindFlying) {
        std::copy(creature.m_flyTerrainTable, creature.m_flyTerrainTable + 16, pRequest->terrainTable);
        pRequest->occupiesMap = 0;
    }
    if (CVtxGame* pGame = Game()) {
        const uint8_t nCount = pGame->selectionGroup.GetCount();
        if (nCount > 0) {
            pRequest->friendIds = pGame->selectionGroup.GetMemberIds();
            pRequest->friendCount = pRequest->friendIds != nullptr ? nCount : 0;
        }
    }
    return pRequest;
}

// Asks for a path to the target and remembers it as the goal. A short
// search (first int -2) starts from the creature's own cell with a small
// budget on the second queue and keeps the path being walked; any other
// drops the path and goes on the first queue.
int16_t MoveRequestWalkTo(CGameSprite& creature, const POINT& target)
{
    creature.m_destination = target;
    CSearchRequest* pRequest = MoveNewPointRequest(creature, target);
    if (pRequest == nullptr)
        return kMoveFailed;
    if (creature.m_curAction.m_int1 == kMoveShortSearch) {
        const POINT own = MoveCellOf(creature.m_pos);
        pRequest->start[0] = own.x;
        pRequest->start[1] = own.y;
        pRequest->maxNormal = pRequest->budgetNormal;
        pRequest->budgetNormal = kMoveShortSearchBudget;
        creature.RequestPathSearch(pRequest, FALSE, FALSE);
    } else {
        creature.RequestPathSearch(pRequest, FALSE, TRUE);
    }
    return kMoveRunning;
}

// The steps of a walk to a point that come after the failed-search test:
// waiting for the requested walk, or asking for one.
int16_t MoveWalkOrRequest(CGameSprite& creature, const POINT& target)
{
    if (MoveSamePoint(target, creature.m_destination))
        return kMoveRunning;
    return MoveRequestWalkTo(creature, target);
}

// A failed search of a move: the move again behind a wait of 1 to 8 ticks
// (the wait, inserted last, runs first), unless the retries are used up or
// the target cell cannot be stood on. Always ends this action.
int16_t MoveRetry(CGameSprite& creature, const POINT& target)
{
    CScriptAction& action = creature.m_curAction;
    ++action.m_int2;
    if (action.m_int2 > kMoveMaxRetries ||
        creature.GetArea()->searchMap.GetCost(MoveCellOf(target), creature.m_terrainTable, nullptr, 0) ==
            CSearchBitmap::Impassable) {
        creature.DiscardPendingTravel();
        return kMoveFailed;
    }
    creature.m_destination = target;
    if (creature.m_orderGiven == 0) {
        const int16_t nId = action.m_id == creatureai::kActionMoveToPoint90 ? creatureai::kActionMoveToPoint90
                                                                             : creatureai::kActionMoveToPoint;
        const int32_t nWait = 1 + GetRandomInRange(kMoveRetryWaitRange, 0);
        creature.InsertAction(CScriptAction(nId, target, action.m_int1, action.m_int2));
        creature.InsertAction(CScriptAction(creatureai::kActionWaitTicks, POINT{-1, -1}, nWait, -1));
    }
    creature.DiscardPendingTravel();
    return kMoveFailed;
}

// The request of a walk next to an object: the object is the goal, and the
// creature's walking terrain is used whatever its movement kind.
int16_t MoveRequestWalkToObject(CGameSprite& creature, CGameObject* target)
{
    creature.m_destination = target->m_pos;
    CSearchRequest* pRequest = MoveNewRequest(creature);
    if (pRequest == nullptr)
        return kMoveFailed;
    pRequest->goalObjectIds = new (std::nothrow) int32_t[1]{target->GetId()};
    if (pRequest->goalObjectIds == nullptr) {
        delete pRequest;
        return kMoveFailed;
    }
    pRequest->goalObjectCount = 1;
    creature.m_followRequested = 1;
    creature.RequestPathSearch(pRequest, FALSE, TRUE);
    return kMoveRunning;
}

// The cells within which the creature counts as next to the target: its
// personal space, or for a creature target the size term of both.
int32_t MoveReachTo(CGameSprite& creature, CGameObject* target)
{
    const int32_t nOwn = creature.GetAnimation().GetPersonalSpace();
    if (target->GetObjectType() != CGameObject::TYPE_CREATURE)
        return nOwn;
    const int32_t nOther = static_cast<CGameSprite*>(target)->GetAnimation().GetPersonalSpace();
    return creatureai::GetReachSizeTerm(nOwn, nOther);
}

} // namespace

int16_t CGameSprite::MoveToPoint()
{
    CScriptAction& action = m_curAction;
    if (action.m_id == creatureai::kActionMoveToPointScripted) {
        const int32_t nLeft = action.m_int1 - 1;
        if (nLeft < 1) {
            action.m_id = creatureai::kActionJumpToActionPoint;
            return JumpToPoint(action.m_point.x, action.m_point.y, TRUE);
        }
        action.m_int1 = nLeft;
    }
    if (!MoveCanWalkWithLoad(*this)) {
        DiscardPendingTravel();
        return kMoveFailed;
    }
    const POINT target = action.m_point;
    if (MoveSameCell(m_pos, target))
        return kMoveDone;
    if (MoveIsOutsideArea(*this, target)) {
        DiscardPendingTravel();
        return kMoveFailed;
    }
    if (MoveSearchCameBackEmpty(*this)) {
        if (action.m_int1 == kMoveShortSearch)
            return kMoveFailed;
        return MoveRetry(*this, target);
    }
    return MoveWalkOrRequest(*this, target);
}

// The move's steps without encumbrance, feedback, retries or travel
// clean-up: a failed normal search leaves the goal in place, so the
// creature stands until the caller's action ends.
int16_t CGameSprite::WalkToPoint(const POINT& point)
{
    if (MoveSameCell(m_pos, point))
        return kMoveDone;
    if (MoveIsOutsideArea(*this, point))
        return kMoveFailed;
    if (MoveSearchCameBackEmpty(*this) && m_curAction.m_int1 == kMoveShortSearch)
        return kMoveFailed;
    return MoveWalkOrRequest(*this, point);
}

int16_t CGameSprite::MoveToObject(CGameObject* target)
{
    if (!MoveCanWalkWithLoad(*this))
        return kMoveFailed;
    if (target == nullptr)
        return kMoveFailed;
    CScriptAction& action = m_curAction;
    if (action.m_id == creatureai::kActionMoveToObject && action.m_int1 != 0) {
        if (action.m_int1 < 2) {
            DebugLog("FYI: MoveToObject() timeout!\n");
            return kMoveDone;
        }
        --action.m_int1;
    }
    const POINT targetPos = target->m_pos;
    const int32_t nDistance = MoveCellDistance(MoveCellOf(m_pos), MoveCellOf(targetPos));
    const int32_t nReach = MoveReachTo(*this, target);
    const bool bFollowing = action.m_id == creatureai::kActionMoveToObject180;
    if (bFollowing && nDistance <= nReach + kMoveFollowSlack) {
        if (m_path != nullptr)
            PostGameMessage(new CMessageClearPath(GetId(), GetId()));
        return kMoveRunning;
    }
    if (nDistance <= nReach + 1)
        return bFollowing ? kMoveRunning : kMoveDone;

    m_homeRange = 0;
    if (MoveSameCell(targetPos, m_destination) && m_followRequested != 0 &&
        (m_path != nullptr || m_pathRequest != nullptr))
        return kMoveRunning;
    m_followRequested = 0;
    if (m_followTicks % kMoveFollowPeriod == 0 && MoveRequestWalkToObject(*this, target) == kMoveFailed)
        return kMoveFailed;
    ++m_followTicks;
    return kMoveRunning;
}

int16_t CGameSprite::SaveLocation()
{
    m_savedLocation = m_pos;
    m_savedDirection = m_direction;
    return kMoveDone;
}

// Nothing is stored while either coordinate is below 1. The stored facing
// is taken up whether the walk arrived or failed.
int16_t CGameSprite::ReturnToSavedLocation()
{
    if (m_savedLocation.x < 1 || m_savedLocation.y < 1)
        return kMoveDone;
    const int16_t nResult = WalkToPoint(m_savedLocation);
    if (nResult == kMoveDone || nResult == kMoveFailed) {
        DebugLog("SCR: ReturnToSavedLocation  DONE. Turning.\n");
        TurnTo(m_savedDirection);
        if (!MoveSamePoint(m_pos, POINT{-1, -1}) || m_pArea != nullptr)
            PostGameMessage(new CMessageUpdateCreature(this, GetId(), GetId()));
    }
    return nResult;
}

// A party member whose walk to an exit failed does not travel unless it
// already stands in the exit region: a queued travel at the head of the
// queue is kept only then.
void CGameSprite::DiscardPendingTravel()
{
    if (m_actionQueue.IsEmpty())
        return;
    CScriptAction* pHead = m_actionQueue.GetHead();
    if (pHead->m_id != creatureai::kActionTravelToArea)
        return;
    CVtxGame* pGame = Game();
    CGameObject* pRegion = nullptr;
    if (pGame == nullptr || pGame->m_objectRegistry.GetShareFast(pHead->m_int1, &pRegion) !=
                                CGameObjectRegistry::kDone) {
        delete m_actionQueue.RemoveHead();
        return;
    }
    const bool bInside = pRegion->GetObjectType() == CGameObject::TYPE_TRIGGER_REGION &&
                         static_cast<CGameTrigger*>(pRegion)->IsPointInside(m_pos);
    pGame->m_objectRegistry.ReleaseShareFast(pHead->m_int1);
    if (!bInside)
        delete m_actionQueue.RemoveHead();
}

// The queued line paths are arrays of cell keys; the parallel list holds
// their lengths.
void CGameSprite::ClearWaypoints()
{
    while (!m_waypointRecords.IsEmpty())
        delete[] static_cast<int32_t*>(m_waypointRecords.RemoveHead());
    m_waypointList.RemoveAll();
}

// Cuts 3 n cells of cell distance off the end of the path: whole segments
// are dropped while they are shorter than what is left to cut, and the
// last one is shortened by the rest. Where too few cells would remain, the
// end is pushed back beyond the cell before it instead, reached is set and
// the path stays as it is. Answers the pixel corner of the new end.
//
// When the rest to cut equals the last segment, the end moves onto the cell
// before it (the last cell is dropped), so the answer and the path agree
// and exactly 3 n cells are cut.
POINT& CGameSprite::ShortenPath(POINT& out, int32_t*& path, int16_t& length, int16_t n, uint8_t& reached)
{
    reached = 0;
    // Too short to cut: the end stays where it is (the creature's own spot
    // without a path).
    if (path == nullptr || length < 2) {
        reached = 1;
        out = path != nullptr && length == 1 ? MoveCornerOf(MoveCellOfKey(path[0])) : m_pos;
        return out;
    }
    int32_t nCut = std::max<int32_t>(0, 3 * n);
    POINT end = MoveCellOfKey(path[length - 1]);
    POINT before = MoveCellOfKey(path[length - 2]);
    int32_t nSegment = MoveCellDistance(end, before);
    while (nSegment < nCut) {
        if (length - 1 < 3) {
            const int32_t nSteps = nCut / std::max<int32_t>(nSegment, 1) + 1;
            const POINT beyond = {end.x - (end.x - before.x) * nSteps, end.y - (end.y - before.y) * nSteps};
            reached = 1;
            out = MoveCornerOf(beyond);
            return out;
        }
        --length;
        nCut -= nSegment;
        end = before;
        before = MoveCellOfKey(path[length - 2]);
        nSegment = MoveCellDistance(end, before);
    }
    if (nCut > 0 && nCut == nSegment) {
        --length;
        end = before;
    } else if (nCut < nSegment) {
        const double fx = before.x - end.x;
        const double fy = before.y - end.y;
        const int32_t nLength = static_cast<int32_t>(std::lround(std::sqrt(fx * fx + fy * fy)));
        // Fixed point with 10 bits of fraction, rounded down.
        end.x += ((before.x - end.x) * 1024 * nCut / nLength) >> 10;
        end.y += ((before.y - end.y) * 1024 * nCut / nLength) >> 10;
        path[length - 1] = MoveKeyOf(end);
    }
    out = MoveCornerOf(end);
    return out;
}
