// The creature's walking: asking the path-search thread for a path and
// following the path it hands back, cell by cell; the walk to one point and
// the scripted orbit or straight slide.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CPathSearch.h"
#include "area/CSearchBitmap.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Search-map cells are 16 by 12 pixels; a path keys them as x + (319 - y) * 320.
constexpr int32_t kGridSize = 320;
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

constexpr int16_t kSequenceStand = 7;
constexpr int16_t kSequenceReady = 8;
constexpr int16_t kSequenceWalk = 11;

// A flying creature occupies no cells and searches with its flying terrain.
constexpr uint8_t kMovementFlying = 2;
// A blocked creature searches again after 0..14 ticks.
constexpr int32_t kRetryDelayRange = 15;
constexpr double kPi = 3.1415926535;

POINT WalkCellOf(const POINT& pixel)
{
    return {pixel.x / kCellWidth, pixel.y / kCellHeight};
}

int32_t WalkKeyOf(const POINT& cell)
{
    return cell.x + (kGridSize - 1 - cell.y) * kGridSize;
}

POINT WalkCellOfKey(int32_t key)
{
    return {key % kGridSize, kGridSize - 1 - key / kGridSize};
}

POINT CentreOf(const POINT& cell)
{
    return {cell.x * kCellWidth + kCellWidth / 2, cell.y * kCellHeight + kCellHeight / 2};
}

// The search may poll a request's state outside the lock; every write and
// every read here is made under the search lock as well.
uint8_t RequestStateOf(CSearchRequest* pRequest)
{
    return std::atomic_ref<uint8_t>(pRequest->state).load(std::memory_order_relaxed);
}

void SetRequestState(CSearchRequest* pRequest, uint8_t state)
{
    std::atomic_ref<uint8_t>(pRequest->state).store(state, std::memory_order_relaxed);
}

// Whether the path-search thread may hold the request: queued with no start
// delay left, or being searched.
bool ThreadMayHold(CSearchRequest* pRequest)
{
    const uint8_t state = RequestStateOf(pRequest);
    return (state == CSearchRequest::StateQueued && pRequest->delay == 0) ||
           state == CSearchRequest::StateSearching;
}

// Appends the request to the priority list (a fresh search, which also ends
// the extended budget of the one being searched) or the normal list, and
// wakes the thread. The caller holds the search lock.
void QueueRequest(CVtxGame& game, CSearchRequest* pRequest)
{
    if (pRequest->priority != 0) {
        game.priorityRequests.AddTail(pRequest);
        game.extendedSearch.store(0);
    } else {
        game.normalRequests.AddTail(pRequest);
    }
    if (HANDLE hSemaphore = game.pathSearchSemaphore.load())
        ReleaseSemaphore(hSemaphore, 1, nullptr);
}

// Marks a request the thread may hold as withdrawn (the thread deletes it)
// and answers a fresh copy of it, or null when no copy could be made. The
// caller holds the search lock.
CSearchRequest* WithdrawAndCopy(CSearchRequest* pRequest)
{
    SetRequestState(pRequest, CSearchRequest::StateCancelled);
    CSearchRequest* pCopy = new (std::nothrow) CSearchRequest;
    if (pCopy != nullptr)
        pCopy->CopyRequest(*pRequest);
    return pCopy;
}

// Holds the game's search lock, when there is a game, until the end of the
// scope or Unlock.
class SearchLockHold {
public:
    explicit SearchLockHold(CVtxGame* pGame) : m_lock(pGame != nullptr ? &pGame->searchLock : nullptr)
    {
        if (m_lock != nullptr)
            m_lock->Lock();
    }
    ~SearchLockHold() { Unlock(); }
    SearchLockHold(const SearchLockHold&) = delete;
    SearchLockHold& operator=(const SearchLockHold&) = delete;
    void Unlock()
    {
        if (m_lock != nullptr)
            m_lock->Unlock();
        m_lock = nullptr;
    }

private:
    CCriticalSection* m_lock;
};

} // namespace

// ---- Requests ----

void CGameSprite::RequestPathSearch(CSearchRequest* pRequest, BOOL bRetry, BOOL bFresh)
{
    if (bFresh)
        ClearPath();
    if (pRequest != m_pathRequest) {
        CancelPathSearch();
        m_pathRequest = pRequest;
    }
    CVtxGame* pGame = Game();
    {
        SearchLockHold lock(pGame);
        SetRequestState(pRequest, CSearchRequest::StateQueued);
        pRequest->blockedRetry = bRetry ? 1 : 0;
        pRequest->delay = bRetry ? static_cast<uint8_t>(GetRandomInRange(kRetryDelayRange, 0)) : 0;
        pRequest->priority = bFresh ? 1 : 0;
        // A delayed request is queued by the walking step when its delay ends.
        if (pRequest->delay == 0 && pGame != nullptr)
            QueueRequest(*pGame, pRequest);
    }
    SetSequence(kSequenceReady);
}

// A request the thread may hold is left to it, marked withdrawn; any other
// (still waiting for its delay, or finished) is deleted here.
void CGameSprite::CancelPathSearch()
{
    if (m_pathRequest == nullptr)
        return;
    CVtxGame* pGame = Game();
    SearchLockHold lock(pGame);
    DK_ASSERT_MSG(RequestStateOf(m_pathRequest) != CSearchRequest::StateCancelled, "held path request already withdrawn");
    if (ThreadMayHold(m_pathRequest) && pGame != nullptr)
        SetRequestState(m_pathRequest, CSearchRequest::StateCancelled);
    else
        delete m_pathRequest;
    m_pathRequest = nullptr;
}

// ---- The path ----

// The waypoint is the creature's own spot, so the next walking step takes
// key 1 at once. A short path whose ends lie close together is walked
// backwards rather than turned about.
void CGameSprite::SetPath(int32_t* pPath, int16_t nLength)
{
    ClearPath();
    m_path = pPath;
    m_pathLength = pPath != nullptr ? nLength : 0;
    m_pathIndex = 1;
    m_waypoint = {m_pos.x + 4, m_pos.y + 3};
    m_walkBackwards = FALSE;
    if (m_path != nullptr && m_pathLength >= 1 && m_pathLength <= 4) {
        const POINT first = WalkCellOfKey(m_path[0]);
        const POINT last = WalkCellOfKey(m_path[m_pathLength - 1]);
        if (std::abs(last.x - first.x) <= 4 && std::abs(last.y - first.y) <= 4)
            m_walkBackwards = TRUE;
    }
}

void CGameSprite::ClearPath()
{
    delete[] m_path;
    m_path = nullptr;
    m_pathLength = 0;
    m_pathIndex = 0;
}

// While walking, the centre of the cell the creature is walking into: the
// path-search thread places it there as an obstacle.
POINT& CGameSprite::GetPosition(POINT& out)
{
    if (m_path != nullptr && m_pathIndex >= 1 && m_pathIndex <= m_pathLength)
        out = CentreOf(WalkCellOfKey(m_path[m_pathIndex - 1]));
    else
        out = m_pos;
    return out;
}

// ---- The walking step ----

void CGameSprite::FollowPath()
{
    if (m_path == nullptr && m_pathRequest != nullptr)
        TakeOverSearch();
    if (m_path != nullptr)
        WalkPath();
}

void CGameSprite::TakeOverSearch()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CSingleLock lock(&pGame->searchLock, TRUE);
    CSearchRequest* pRequest = m_pathRequest;
    const uint8_t state = RequestStateOf(pRequest);
    DK_ASSERT_MSG(state != CSearchRequest::StateCancelled, "held path request already withdrawn");
    if (state == CSearchRequest::StateQueued) {
        if (pRequest->delay > 1) {
            --pRequest->delay;
        } else if (pRequest->delay == 1) {
            pRequest->delay = 0;
            QueueRequest(*pGame, pRequest);
        } else if (pRequest->priority == 0) {
            // The path ran out while its continuation still waits: search
            // afresh from where the creature stands.
            CSearchRequest* pCopy = WithdrawAndCopy(pRequest);
            m_pathRequest = nullptr;
            lock.Unlock();
            if (pCopy != nullptr)
                RequestPathSearch(pCopy, FALSE, TRUE);
            else
                SetSequence(kSequenceStand);
        }
        return;
    }
    if (state == CSearchRequest::StateNotSearched || state == CSearchRequest::StateNoGoal) {
        lock.Unlock();
        delete pRequest;
        m_pathRequest = nullptr;
        SetSequence(kSequenceStand);
        return;
    }
    if (state == CSearchRequest::StateDone)
        TakeOverPath(lock);
}

// The path reaches the creature through the set-path message at the start
// of the next tick. A search stopped short by its budget continues from the
// path's last cell while the creature walks the first part.
void CGameSprite::TakeOverPath(CSingleLock& lock)
{
    CVtxGame* pGame = Game();
    CSearchRequest* pRequest = m_pathRequest;
    int32_t* pPath = pRequest->path;
    const int16_t nLength = pRequest->pathLength;
    pRequest->path = nullptr;
    pRequest->pathLength = 0;
    DK_ASSERT_MSG(pPath != nullptr && nLength >= 1, "finished search without a path");
    if (pPath == nullptr || nLength < 1) {
        lock.Unlock();
        delete[] pPath;
        delete pRequest;
        m_pathRequest = nullptr;
        SetSequence(kSequenceStand);
        return;
    }
    CMessageQueue& queue = g_pKelvorDravek->m_cMessageQueue;
    queue.AddMessage(new CMessageSetPath(WalkKeyOf(WalkCellOf(m_pos)), pPath, nLength, 1, m_destination.x, m_destination.y,
                                         GetId(), GetId()),
                     FALSE);
    if (pRequest->result == 0 && nLength != 1) {
        const POINT last = WalkCellOfKey(pPath[nLength - 1]);
        pRequest->start[0] = last.x;
        pRequest->start[1] = last.y;
        RequestPathSearch(pRequest, FALSE, FALSE);
    } else {
        delete pRequest;
        m_pathRequest = nullptr;
        if (nLength == 1) {
            // The creature stands on its goal.
            lock.Unlock();
            queue.AddMessage(new CMessageClearPath(GetId(), GetId()), FALSE);
            if (m_sequence != kSequenceStand)
                queue.AddMessage(new CMessageSetSequence(kSequenceStand, GetId(), GetId()), FALSE);
            delete[] pPath;
            return;
        }
    }
    SetWalkingSound();
    if (m_leadsGroupMove) {
        pGame->selectionGroup.FollowLeaderPath(reinterpret_cast<const DWORD*>(pPath), nLength, m_destination, m_pos,
                                               m_groupMoveValue);
        m_leadsGroupMove = FALSE;
        m_groupMoveValue = 0;
    }
    if (m_pathNotifyId != -1) {
        queue.AddMessage(new CMessageFollowerSignal(GetId(), m_pathNotifyId), FALSE);
        m_pathNotifyId = -1;
    }
    delete[] pPath;
}

void CGameSprite::WalkPath()
{
    if (m_waypoint.x / 8 == (m_pos.x + 4) / 8 && m_waypoint.y / 6 == (m_pos.y + 3) / 6 && !StartNextCell())
        return;
    // A creature facing more than four directions away stands while the
    // per-tick update turns it; one walking backwards never does.
    const int32_t nTurn = std::abs(m_desiredDirection - m_direction);
    if (!m_walkBackwards && nTurn >= 5 && nTurn <= 8) {
        m_turningInPlace = TRUE;
        return;
    }
    m_turningInPlace = FALSE;
    SetSequence(kSequenceWalk);

    const POINT exactBefore = m_exactPos;
    m_exactPos.x += m_moveStep.x;
    m_exactPos.y += m_moveStep.y;
    m_motionAnchor = m_pos;
    const int64_t scaledY = static_cast<int64_t>(m_exactPos.y) * 3;
    m_pos = {m_exactPos.x >> 10, static_cast<int32_t>((scaledY < 0 ? scaledY + 3 : scaledY) >> 12)};

    const POINT oldCell = WalkCellOf(m_motionAnchor);
    const POINT newCell = WalkCellOf(m_pos);
    if ((oldCell.x != newCell.x || oldCell.y != newCell.y) && m_pArea != nullptr &&
        m_animation.GetMovementKind() != kMovementFlying) {
        CSearchBitmap& map = m_pArea->searchMap;
        const uint8_t nSize = m_animation.GetPersonalSpace();
        map.RemoveObject(oldCell, nSize);
        if (map.GetFootprintCost(newCell, m_terrainTable, nSize) == CSearchBitmap::Impassable) {
            map.AddObject(oldCell, nSize);
            m_pos = m_motionAnchor;
            m_exactPos = exactBefore;
            SearchAgainWhenBlocked();
            return;
        }
        map.AddObject(newCell, nSize);
    }
    MarkSightWhenMoved();
}

// At the waypoint: ends the walk at the last key, or aims the step at the
// next cell's centre. Answers whether the creature walks on.
BOOL CGameSprite::StartNextCell()
{
    if (m_pathIndex >= m_pathLength) {
        ClearPath();
        SetSequence(m_pathRequest != nullptr ? kSequenceReady : kSequenceStand);
        if (m_sightMarked == 0 && m_pArea != nullptr) {
            m_pArea->visibility.MoveViewer(m_lastSightPoint, m_pos, GetId(), m_sightTerrainTable);
            m_lastSightPoint = m_pos;
            m_sightMarked = 1;
        }
        return FALSE;
    }
    const POINT cell = WalkCellOfKey(m_path[m_pathIndex++]);
    m_waypoint = CentreOf(cell);
    // Distances count vertical pixels 4/3, a cell being 16 by 16 that way.
    const int32_t dx = cell.x * kCellWidth + 8 - m_pos.x;
    const int32_t dy = cell.y * 16 + 8 - (m_pos.y * 4) / 3;
    const int32_t d = static_cast<int32_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) + 0.5);
    if (d == 0) {
        ClearPath();
        SetSequence(m_pathRequest != nullptr ? kSequenceReady : kSequenceStand);
        return FALSE;
    }
    const double speed = m_animation.GetMoveScale();
    if (speed <= 8.0) {
        m_moveStep = {static_cast<int32_t>(static_cast<double>(dx * 1024) * speed / d),
                      static_cast<int32_t>(static_cast<double>(dy * 1024) * speed / d)};
    } else {
        // Fast creatures land on the centre after a whole number of ticks.
        // The 8-bit integer part of a speed of 256 or more is 0: it counts
        // as 1 rather than divide by 0.
        int32_t nWhole = static_cast<uint8_t>(static_cast<int32_t>(speed));
        if (nWhole == 0)
            nWhole = 1;
        const int32_t nTicks = d < speed ? 1 : (d + nWhole / 2) / nWhole;
        m_moveStep = {dx * 1024 / nTicks, dy * 1024 / nTicks};
    }
    TurnTowards(m_waypoint);
    return TRUE;
}

// The step into a cell that another object or a closed door blocks has
// been undone; the creature searches again after a random delay.
void CGameSprite::SearchAgainWhenBlocked()
{
    if (m_pathRequest == nullptr) {
        const POINT goal = CentreOf(WalkCellOfKey(m_path[m_pathLength - 1]));
        WalkToPoint(goal, TRUE);
        return;
    }
    CVtxGame* pGame = Game();
    SearchLockHold lock(pGame);
    CSearchRequest* pRequest = m_pathRequest;
    DK_ASSERT_MSG(RequestStateOf(pRequest) != CSearchRequest::StateCancelled, "held path request already withdrawn");
    if (ThreadMayHold(pRequest)) {
        CSearchRequest* pCopy = WithdrawAndCopy(pRequest);
        m_pathRequest = nullptr;
        if (pCopy != nullptr)
            RequestPathSearch(pCopy, TRUE, TRUE);
        else
            SetSequence(kSequenceStand);
        return;
    }
    delete[] pRequest->path;
    pRequest->path = nullptr;
    pRequest->pathLength = 0;
    RequestPathSearch(pRequest, TRUE, TRUE);
}

// A party member that has moved into another 32-pixel square marks what it
// sees from there, unless it stands on an impassable cell.
void CGameSprite::MarkSightWhenMoved()
{
    CVtxGame* pGame = Game();
    if ((m_pos.x / 32 == m_lastSightPoint.x / 32 && m_pos.y / 32 == m_lastSightPoint.y / 32) || pGame == nullptr ||
        m_pArea == nullptr || pGame->GetCharacterIndex(GetId()) == -1)
        return;
    if (m_pArea->searchMap.GetCost(WalkCellOf(m_pos), m_terrainTable, nullptr, 0) == CSearchBitmap::Impassable) {
        m_sightMarked = 0;
        return;
    }
    m_pArea->visibility.MoveViewer(m_lastSightPoint, m_pos, GetId(), m_sightTerrainTable);
    m_lastSightPoint = m_pos;
    m_sightMarked = 1;
}

// ---- Special moves ----

// The request searches from the creature's cell (fresh) with its walking
// terrain, or its flying terrain without occupying cells. An ally's search
// keeps out of what the party has never seen.
void CGameSprite::WalkToPoint(const POINT& point, BOOL bDelayed)
{
    m_pathSearchFailed = FALSE;
    ClearPath();
    CancelPathSearch();
    CSearchRequest* pRequest = new (std::nothrow) CSearchRequest;
    if (pRequest == nullptr)
        return;
    pRequest->Reset();
    pRequest->goalPoints = new (std::nothrow) POINT[1]{point};
    if (pRequest->goalPoints == nullptr) {
        delete pRequest;
        return;
    }
    pRequest->goalPointCount = 1;
    const BOOL bFlying = m_animation.GetMovementKind() == kMovementFlying;
    const uint8_t* pTable = bFlying ? m_flyTerrainTable : m_terrainTable;
    std::copy(pTable, pTable + 16, pRequest->terrainTable);
    pRequest->searchMap = m_pArea != nullptr ? &m_pArea->searchMap : nullptr;
    pRequest->allegiance = m_typeAI.m_allegiance;
    pRequest->occupiesMap = bFlying ? 0 : 1;
    pRequest->straighten = m_animation.CanWalk() ? 1 : 0;
    pRequest->sourceId = GetId();
    RequestPathSearch(pRequest, bDelayed, TRUE);
}

void CGameSprite::StartOrbitMove(uint8_t nArc, int8_t nSense, int16_t nRadius)
{
    m_pathSearchFailed = FALSE;
    ClearPath();
    CancelPathSearch();
    m_orbitRadius = nRadius;
    m_orbitSense = nSense;
    m_orbitStepsDone = 0.0;
    m_motionAnchor = m_pos;
    m_turningInPlace = FALSE;
    m_walkBackwards = FALSE;
    SetSequence(kSequenceWalk);
    const double speed = m_animation.GetMoveScale();
    if (nArc == 0) {
        m_orbitSense = 0;
        m_orbitStepCount = nRadius / speed;
        return;
    }
    m_orbitStepCount = nArc * kPi * nRadius / speed / 2;
    // The centre lies sideways of the creature, by the cardinal direction
    // nearest to its facing.
    const int32_t nSide = nRadius * nSense;
    switch (((m_direction + 2) / 4) * 4 % 16) {
    case 0: m_motionAnchor.x += nSide; break;
    case 4: m_motionAnchor.y += nSide * 3 / 4; break;
    case 8: m_motionAnchor.x -= nSide; break;
    default: m_motionAnchor.y -= nSide * 3 / 4; break;
    }
    m_orbitStartAngle = (8 - m_direction) * kPi / 8 + (nSense == -1 ? kPi : 0.0);
}
