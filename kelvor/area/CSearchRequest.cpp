// Search requests and the path-search thread: the request record, and the
// thread that takes queued requests (priority first), holds the objects
// involved, freezes a snapshot of the search map, searches it outside every
// lock and hands the path back under the search lock.
#include "area/CPathSearch.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

// ---------------------------------------------------------------------------
// The request

CSearchRequest::~CSearchRequest()
{
    delete[] friendIds;
    delete[] goalObjectIds;
    delete[] goalPoints;
    delete[] path;
}

// The first budgets shrink while the measured frame rate r is below 9:
// budget x (r + 1) / 10. Without a game state to ask r counts as 0.
void CSearchRequest::Reset()
{
    state = StateQueued;
    delay = 0;
    blockedRetry = 0;
    allegiance = 2;
    friendCount = 0;
    goalObjectCount = 0;
    goalPointCount = 0;
    occupiesMap = 1;
    priority = 1;
    searchMap = nullptr;
    std::fill(std::begin(terrainTable), std::end(terrainTable), CSearchBitmap::Impassable);
    straighten = 0;
    firstGoalOnly = 0;
    sourceId = -1;
    start[0] = start[1] = -1;
    friendIds = nullptr;
    goalObjectIds = nullptr;
    goalPoints = nullptr;
    result = 0;
    pathLength = 0;
    path = nullptr;
    budgetPriority = CPathSearch::s_nodeBudgetPriority;
    maxPriority = CPathSearch::s_nodeMaxPriority;
    budgetNormal = CPathSearch::s_nodeBudgetNormal;
    maxNormal = CPathSearch::s_nodeMaxNormal;
    CVtxGame* pGame = Game();
    const int32_t nRate = pGame != nullptr ? pGame->GetPathSearchScale() : 0;
    if (nRate < 9) {
        budgetPriority = static_cast<int16_t>(budgetPriority * (nRate + 1) / 10);
        budgetNormal = static_cast<int16_t>(budgetNormal * (nRate + 1) / 10);
    }
}

namespace {

// A copy of an array; an allocation that fails leaves it empty with count 0.
template <typename T>
T* CopyArray(const T* pSource, uint8_t& count)
{
    if (pSource == nullptr || count == 0) {
        count = 0;
        return nullptr;
    }
    T* pCopy = new (std::nothrow) T[count];
    if (pCopy == nullptr)
        count = 0;
    else
        std::copy(pSource, pSource + count, pCopy);
    return pCopy;
}

} // namespace

void CSearchRequest::CopyRequest(const CSearchRequest& other)
{
    state = StateQueued;
    delay = 0;
    blockedRetry = 0;
    priority = 1;
    start[0] = start[1] = -1;
    result = 0;
    delete[] path;
    path = nullptr;
    pathLength = 0;
    occupiesMap = other.occupiesMap;
    allegiance = other.allegiance;
    searchMap = other.searchMap;
    std::copy(std::begin(other.terrainTable), std::end(other.terrainTable), terrainTable);
    straighten = other.straighten;
    firstGoalOnly = other.firstGoalOnly;
    sourceId = other.sourceId;
    budgetPriority = other.budgetPriority;
    maxPriority = other.maxPriority;
    budgetNormal = other.budgetNormal;
    maxNormal = other.maxNormal;
    delete[] friendIds;
    delete[] goalObjectIds;
    delete[] goalPoints;
    friendCount = other.friendCount;
    goalObjectCount = other.goalObjectCount;
    goalPointCount = other.goalPointCount;
    friendIds = CopyArray(other.friendIds, friendCount);
    goalObjectIds = CopyArray(other.goalObjectIds, goalObjectCount);
    goalPoints = CopyArray(other.goalPoints, goalPointCount);
}

// ---------------------------------------------------------------------------
// The path-search thread

namespace {

constexpr BYTE kSearchThread = 2;
constexpr int32_t kShareAttempts = 256;
constexpr int16_t kWalkingSequence = 11;
constexpr int16_t kMoveToPointAction = 23;
constexpr int32_t kGoalLineSteps = 10;

// The state byte is polled by the search without the lock.
void SetState(CSearchRequest* pRequest, uint8_t state)
{
    std::atomic_ref<uint8_t>(pRequest->state).store(state, std::memory_order_relaxed);
}
uint8_t GetState(CSearchRequest* pRequest)
{
    return std::atomic_ref<uint8_t>(pRequest->state).load(std::memory_order_relaxed);
}

POINT CellOf(const POINT& pixel)
{
    return {pixel.x / 16, pixel.y / 12};
}

uint8_t FootprintOf(CGameObject* pObject)
{
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE)
        return 0;
    return static_cast<CGameSprite*>(pObject)->GetAnimation().GetPersonalSpace();
}

// One served request: the arrays of its preparation and the holds taken.
// Goal objects follow the goal points in the point and size arrays, and the
// friends follow the goal objects.
class CRequestServer {
public:
    CRequestServer(CVtxGame* pGame, uint8_t* pSnapshot) : m_game(pGame), m_snapshot(pSnapshot) {}

    // Serves one request taken from a list; the search lock is held on entry
    // and on return.
    void Serve(CSearchRequest* pRequest, BOOL stopping);

private:
    uint8_t Prepare(CSearchRequest* pRequest);
    BOOL TakeHeld(int32_t& id, CGameArea* pArea, POINT& point, uint8_t& size, CGameObject** ppObject);
    void ReleaseHeld(int32_t id);
    void Finish(CSearchRequest* pRequest, uint8_t state);

    CVtxGame* m_game;
    uint8_t* m_snapshot;
    std::unique_ptr<POINT[]> m_points;
    std::unique_ptr<uint8_t[]> m_sizes;
    std::unique_ptr<uint8_t[]> m_moving;
};

// Takes a goal object or friend (retrying while another thread denies it);
// one that cannot be taken, is not placed or stands in another area is left
// out (id -1, point (-1, -1), size 1). Answers whether it is held.
BOOL CRequestServer::TakeHeld(int32_t& id, CGameArea* pArea, POINT& point, uint8_t& size, CGameObject** ppObject)
{
    CGameObject* pObject = nullptr;
    BYTE nAnswer = CGameObjectRegistry::kDenied;
    for (int32_t i = 0; i < kShareAttempts && nAnswer == CGameObjectRegistry::kDenied; ++i)
        nAnswer = g_pObjectRegistry->GetShare(id, kSearchThread, &pObject, INFINITE);
    if (nAnswer == CGameObjectRegistry::kDone && pObject->IsPlaced() && pObject->GetArea() == pArea) {
        POINT at;
        point = CellOf(pObject->GetPosition(at));
        size = FootprintOf(pObject);
        *ppObject = pObject;
        return TRUE;
    }
    if (nAnswer == CGameObjectRegistry::kDone)
        g_pObjectRegistry->ReleaseShare(id, kSearchThread, INFINITE);
    id = -1;
    point = {-1, -1};
    size = 1;
    *ppObject = nullptr;
    return FALSE;
}

void CRequestServer::ReleaseHeld(int32_t id)
{
    g_pObjectRegistry->ReleaseShare(id, kSearchThread, INFINITE);
}

// Frees the arrays and, under the lock, hands a searched request its path,
// then deletes a request cancelled meanwhile or gives it its final state.
void CRequestServer::Finish(CSearchRequest* pRequest, uint8_t state)
{
    m_points.reset();
    m_sizes.reset();
    m_moving.reset();
    m_game->searchLock.Lock();
    if (state == CSearchRequest::StateDone) {
        delete[] pRequest->path;
        pRequest->path = m_game->m_pathSearch->TakePath(pRequest->pathLength);
    }
    if (GetState(pRequest) == CSearchRequest::StateCancelled)
        delete pRequest;
    else
        SetState(pRequest, state);
}

void CRequestServer::Serve(CSearchRequest* pRequest, BOOL stopping)
{
    if (GetState(pRequest) == CSearchRequest::StateCancelled) {
        delete pRequest;
        return;
    }
    DK_ASSERT(GetState(pRequest) == CSearchRequest::StateQueued);
    if (stopping || m_game->m_pathSearch == nullptr || m_snapshot == nullptr || g_pObjectRegistry == nullptr) {
        SetState(pRequest, CSearchRequest::StateNotSearched);
        return;
    }
    // The last queued priority request may use its maximum budget.
    if (pRequest->priority != 0 && m_game->priorityRequests.IsEmpty())
        m_game->extendedSearch.store(1);
    SetState(pRequest, CSearchRequest::StateSearching);
    m_game->searchLock.Unlock();
    const uint8_t nState = Prepare(pRequest);
    Finish(pRequest, nState);
}

// The preparation and the search, outside the lock; answers the request's
// final state (3 once searched).
uint8_t CRequestServer::Prepare(CSearchRequest* pRequest)
{
    CPathSearch& search = *m_game->m_pathSearch;
    search.straighten = pRequest->blockedRetry != 0 ? 0 : pRequest->straighten;
    const BOOL bFriends = pRequest->blockedRetry == 0;
    const int32_t nPoints = pRequest->goalPointCount;
    const int32_t nObjects = pRequest->goalObjectCount;
    const int32_t nFriends = bFriends ? pRequest->friendCount : 0;
    m_points.reset(new (std::nothrow) POINT[static_cast<size_t>(nPoints + nObjects + nFriends)]);
    m_sizes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(nObjects + nFriends + 1)]);
    if (bFriends)
        m_moving.reset(new (std::nothrow) uint8_t[static_cast<size_t>(nFriends) + 1]());
    if (m_points == nullptr || m_sizes == nullptr || (bFriends && m_moving == nullptr))
        return CSearchRequest::StateNotSearched;
    for (int32_t i = 0; i < nPoints; ++i)
        m_points[i] = pRequest->goalPoints[i];

    CSearchBitmap* pMap = pRequest->searchMap;
    CGameObject* pSource = nullptr;
    const int32_t nSourceId = pRequest->sourceId;
    if (g_pObjectRegistry->GetShareWait(nSourceId, kSearchThread, &pSource, INFINITE) != CGameObjectRegistry::kDone)
        return CSearchRequest::StateNotSearched;
    CGameArea* pArea = pSource->GetArea();
    if ((pRequest->occupiesMap != 0 && !pSource->IsPlaced()) || pMap == nullptr || pArea == nullptr ||
        pArea != pMap->area) {
        ReleaseHeld(nSourceId);
        return CSearchRequest::StateNotSearched;
    }
    POINT at;
    POINT startCell = CellOf(pSource->GetPosition(at));
    if (startCell.x < 0 || startCell.x >= CPathSearch::GRID_WIDTH)
        startCell.x = 0;
    if (startCell.y < 0 || startCell.y >= CPathSearch::GRID_HEIGHT)
        startCell.y = 0;
    const uint8_t nSourceSize = FootprintOf(pSource);

    // Goal objects, then friends; each held until the snapshot is taken.
    BOOL bGoalObjectFound = FALSE;
    for (int32_t i = 0; i < nObjects; ++i) {
        CGameObject* pObject = nullptr;
        bGoalObjectFound |= TakeHeld(pRequest->goalObjectIds[i], pArea, m_points[nPoints + i], m_sizes[i], &pObject);
    }
    if (nPoints == 0 && !bGoalObjectFound) {
        ReleaseHeld(nSourceId);
        return CSearchRequest::StateNoGoal;
    }
    for (int32_t i = 0; i < nFriends; ++i) {
        CGameObject* pObject = nullptr;
        if (TakeHeld(pRequest->friendIds[i], pArea, m_points[nPoints + nObjects + i], m_sizes[nObjects + i],
                     &pObject) &&
            pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pSprite = static_cast<CGameSprite*>(pObject);
            m_moving[i] = pSprite->m_sequence == kWalkingSequence || pSprite->m_curAction.m_id == kMoveToPointAction;
        }
    }

    pMap->TakeSnapshot(pRequest->terrainTable, m_snapshot, pRequest->allegiance, nSourceSize);
    pArea->pathSearchActive.store(1);
    ReleaseHeld(nSourceId);
    // Goal objects and moving friends do not block their own squares.
    for (int32_t i = 0; i < nObjects; ++i) {
        if (pRequest->goalObjectIds[i] == -1)
            continue;
        ReleaseHeld(pRequest->goalObjectIds[i]);
        pMap->RemoveSnapshotObject(m_points[nPoints + i], m_sizes[i]);
    }
    for (int32_t i = 0; i < nFriends; ++i) {
        if (pRequest->friendIds[i] == -1)
            continue;
        ReleaseHeld(pRequest->friendIds[i]);
        if (m_moving[i] != 0 && pRequest->friendIds[i] != nSourceId)
            pMap->RemoveSnapshotObject(m_points[nPoints + nObjects + i], m_sizes[nObjects + i]);
    }
    if (pRequest->occupiesMap != 0) {
        pMap->RemoveSnapshotObject(startCell, nSourceSize);
        if (pRequest->blockedRetry != 0)
            pMap->AddSnapshotCorners(startCell, nSourceSize);
    }

    // Goal points become the first usable cell on the line from the goal
    // toward the start.
    BOOL bAccepted = FALSE;
    for (int32_t i = 0; i < nPoints; ++i) {
        POINT& goal = m_points[i];
        if (goal.x == -1 && goal.y == -1)
            continue;
        if (pRequest->firstGoalOnly != 0 && bAccepted) {
            goal = {-1, -1};
            continue;
        }
        POINT cell = CellOf(goal);
        if (pArea->FindSnapshotCellOnLine(startCell.x, startCell.y, cell, kGoalLineSteps)) {
            goal = cell;
            bAccepted = TRUE;
        } else {
            goal = {-1, -1};
        }
    }
    if (!bAccepted && !bGoalObjectFound) {
        pArea->pathSearchActive.store(0);
        return CSearchRequest::StateNoGoal;
    }

    const BOOL bPriority = pRequest->priority != 0;
    const POINT searchStart = bPriority ? startCell : POINT{pRequest->start[0], pRequest->start[1]};
    const RECT bounds = {0, 0, pMap->width - 1, pMap->height - 1};
    pRequest->result = search.Search(searchStart, m_points.get(), static_cast<int16_t>(nPoints + nObjects),
                                     bPriority ? pRequest->budgetPriority : pRequest->budgetNormal,
                                     bPriority ? pRequest->maxPriority : pRequest->maxNormal, pMap, pRequest, &bounds);
    pArea->pathSearchActive.store(0);
    return CSearchRequest::StateDone;
}

// Takes the head of the priority list, else of the normal list.
CSearchRequest* TakeNext(CVtxGame* pGame)
{
    if (!pGame->priorityRequests.IsEmpty())
        return pGame->priorityRequests.RemoveHead();
    return pGame->normalRequests.RemoveHead();
}

} // namespace

DWORD PathSearchThreadProc(LPVOID pParameter)
{
    CVtxGame* pGame = static_cast<CVtxGame*>(pParameter);
    if (g_pDravek != nullptr)
        g_pDravek->RegisterThread();
    HANDLE hSemaphore = pGame->pathSearchSemaphore.load();
    // The thread's own snapshot buffer; without it every request ends in 5.
    std::unique_ptr<uint8_t[]> pSnapshot(new (std::nothrow) uint8_t[CPathSearch::NodeTableSize]);
    CRequestServer server(pGame, pSnapshot.get());
    BOOL bLocked = FALSE;
    for (;;) {
        if (WaitForSingleObject(hSemaphore, INFINITE) != WAIT_OBJECT_0)
            break;
        pGame->searchLock.Lock();
        bLocked = TRUE;
        // An empty wake-up is the game state's request to stop.
        if (pGame->priorityRequests.IsEmpty() && pGame->normalRequests.IsEmpty())
            break;
        const BOOL bStopping = pGame->pathThreadStop.load() != 0;
        while (!pGame->priorityRequests.IsEmpty() || !pGame->normalRequests.IsEmpty()) {
            server.Serve(TakeNext(pGame), bStopping);
        }
        // A stop that came during the batch had its wake-up absorbed below:
        // the flag itself ends the thread.
        if (pGame->pathThreadStop.load() != 0)
            break;
        ReleaseSemaphore(hSemaphore, 1, nullptr);
        const BOOL bWoken = WaitForSingleObject(hSemaphore, INFINITE) == WAIT_OBJECT_0;
        pGame->searchLock.Unlock();
        bLocked = FALSE;
        if (!bWoken)
            break;
    }
    if (!bLocked)
        pGame->searchLock.Lock();
    HANDLE hLeft = pGame->pathSearchSemaphore.exchange(nullptr);
    if (hLeft != nullptr)
        CloseHandle(hLeft);
    pGame->searchLock.Unlock();
    return 0;
}
