// The path search: A* over the 8-connected cell grid of a search map's
// snapshot, with node budgets, a live cancel test and the straightening of
// the found path.
#include "area/CPathSearch.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "win32/Win32.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

CPathNode* CPathSearch::s_nodePool = nullptr;
int32_t CPathSearch::s_nodePoolCapacity = 0;
int32_t CPathSearch::s_instanceCount = 0;
// The budgets of the default setting until the setting is read.
int16_t CPathSearch::s_nodeBudgetPriority = kDefaultNodes / 4;
int16_t CPathSearch::s_nodeMaxPriority = kDefaultNodes;
int16_t CPathSearch::s_nodeBudgetNormal = kDefaultNodes / 10;
int16_t CPathSearch::s_nodeMaxNormal = kDefaultNodes / 2;

namespace {

// The estimate's starting minimum (and, times 5, the estimate without a goal).
constexpr int64_t kNoGoalDistance = 429496729;
constexpr int32_t kNoKey = -1;

int32_t KeyOf(int32_t x, int32_t y)
{
    return x + (CPathSearch::GRID_HEIGHT - 1 - y) * CPathSearch::GRID_WIDTH;
}
int32_t KeyX(int32_t key)
{
    return key % CPathSearch::GRID_WIDTH;
}
int32_t KeyY(int32_t key)
{
    return CPathSearch::GRID_HEIGHT - 1 - key / CPathSearch::GRID_WIDTH;
}

// The game-state object's extended-search flag, read afresh at every loop
// test; 0 when there is no game state to ask.
BOOL ExtendedSearchAllowed(CSearchBitmap* pMap)
{
    CVtxGame* pGame = nullptr;
    if (pMap != nullptr && pMap->area != nullptr)
        pGame = pMap->area->GetGame();
    else
        pGame = Game();
    return pGame != nullptr && pGame->extendedSearch.load(std::memory_order_relaxed) != 0;
}

// A request's state byte is written by its owner under the search lock and
// polled here without it: an atomic view of the byte.
BOOL IsCancelled(CSearchRequest* pRequest)
{
    if (pRequest == nullptr)
        return FALSE;
    return std::atomic_ref<uint8_t>(pRequest->state).load(std::memory_order_relaxed) ==
           CSearchRequest::StateCancelled;
}

// Cost plus estimate; without a valid goal the estimate is near the top of
// the range, and the sum stays there instead of overflowing.
int32_t AddEstimate(int32_t cost, int32_t estimate)
{
    return static_cast<int32_t>(std::min<int64_t>(int64_t{cost} + estimate, INT32_MAX));
}

int32_t Sign(int32_t v)
{
    return v < 1 ? -1 : 1;
}

} // namespace

int32_t CPathSearch::ReadNodeLimit(const char* pszIniFile)
{
    int32_t nNodes = static_cast<int32_t>(
        GetPrivateProfileIntA("Program Options", "Path Search Nodes", kDefaultNodes, pszIniFile));
    if (nNodes < kMinNodes || nNodes > kMaxNodes)
        nNodes = kMinNodes;
    s_nodeBudgetPriority = static_cast<int16_t>(nNodes / 4);
    s_nodeMaxPriority = static_cast<int16_t>(nNodes);
    s_nodeBudgetNormal = static_cast<int16_t>(nNodes / 10);
    s_nodeMaxNormal = static_cast<int16_t>(nNodes / 2);
    return nNodes;
}

// ---------------------------------------------------------------------------
// Life cycle

// The first instance reads the node setting and makes the shared pool of
// N / 2 nodes (none if that fails: the next search makes it).
CPathSearch::CPathSearch(CPathNode** nodeTable) : nodeTable(nodeTable)
{
    DK_ASSERT(nodeTable != nullptr);
    if (s_instanceCount++ == 0) {
        int32_t nNodes = kDefaultNodes;
        if (g_pDravek != nullptr)
            nNodes = ReadNodeLimit(g_pDravek->GetIniFileName());
        delete[] s_nodePool;
        s_nodePool = new (std::nothrow) CPathNode[static_cast<size_t>(nNodes / 2)];
        s_nodePoolCapacity = s_nodePool != nullptr ? nNodes / 2 : 0;
    }
}

CPathSearch::~CPathSearch()
{
    ClearPath();
    if (--s_instanceCount == 0) {
        delete[] s_nodePool;
        s_nodePool = nullptr;
        s_nodePoolCapacity = 0;
    }
}

// ---------------------------------------------------------------------------
// The stored path

void CPathSearch::ClearPath()
{
    delete[] path;
    path = nullptr;
    pathLength = 0;
    pathCursor = -1;
}

int32_t* CPathSearch::TakePath(int16_t& length)
{
    int16_t nKept = 0;
    for (int16_t i = 0; i < pathLength; ++i)
        if (path[i] != kNoKey)
            path[nKept++] = path[i];
    int32_t* pPath = path;
    length = nKept;
    path = nullptr;
    pathLength = 0;
    pathCursor = -1;
    return pPath;
}

POINT CPathSearch::GetNextCell()
{
    if (path == nullptr)
        return {-1, -1};
    int16_t i = pathCursor;
    while (++i < pathLength) {
        if (path[i] != kNoKey) {
            pathCursor = i;
            return {KeyX(path[i]), KeyY(path[i])};
        }
    }
    return {-1, -1};
}

// ---------------------------------------------------------------------------
// The estimate

// 5 times the smallest grid distance (25 a straight cell, 35 a diagonal one
// over terrain of cost 5) to any goal; 0 exactly on a goal.
int32_t CPathSearch::EstimateCost(uint32_t key, const int32_t* pGoalKeys, int16_t goalCount)
{
    const int32_t x = KeyX(static_cast<int32_t>(key));
    const int32_t y = KeyY(static_cast<int32_t>(key));
    int64_t nBest = kNoGoalDistance;
    for (int16_t i = 0; i < goalCount; ++i) {
        if (pGoalKeys[i] == kNoKey)
            continue;
        const int64_t dx = std::abs(x - KeyX(pGoalKeys[i]));
        const int64_t dy = std::abs(y - KeyY(pGoalKeys[i]));
        nBest = std::min(nBest, 5 * std::abs(dx - dy) + 7 * std::min(dx, dy));
    }
    return static_cast<int32_t>(5 * nBest);
}

// ---------------------------------------------------------------------------
// The open heap: a complete binary tree of linked nodes. The bits of a
// position (1 the root) below its top bit lead from the root to it, child 1
// for a 0 bit and child 2 for a 1 bit.

namespace {

CPathNode* NodeAt(CPathNode* pRoot, int32_t position)
{
    int32_t nBit = 0;
    while ((position >> (nBit + 1)) != 0)
        ++nBit;
    CPathNode* pNode = pRoot;
    while (nBit-- > 0 && pNode != nullptr)
        pNode = ((position >> nBit) & 1) != 0 ? pNode->heapChild2 : pNode->heapChild1;
    return pNode;
}

// Exchanges a node with its heap parent by relinking both (the node table
// and the path links point at the nodes, so their contents stay in place).
void SwapWithParent(CPathNode* pChild, CPathNode*& pRoot)
{
    CPathNode* pParent = pChild->heapParent;
    CPathNode* pGrand = pParent->heapParent;
    CPathNode* pChild1 = pChild->heapChild1;
    CPathNode* pChild2 = pChild->heapChild2;
    if (pParent->heapChild1 == pChild) {
        pChild->heapChild1 = pParent;
        pChild->heapChild2 = pParent->heapChild2;
    } else {
        pChild->heapChild2 = pParent;
        pChild->heapChild1 = pParent->heapChild1;
    }
    for (CPathNode* pSibling : {pChild->heapChild1, pChild->heapChild2})
        if (pSibling != nullptr)
            pSibling->heapParent = pChild;
    pParent->heapChild1 = pChild1;
    pParent->heapChild2 = pChild2;
    for (CPathNode* pBelow : {pChild1, pChild2})
        if (pBelow != nullptr)
            pBelow->heapParent = pParent;
    pChild->heapParent = pGrand;
    if (pGrand == nullptr)
        pRoot = pChild;
    else if (pGrand->heapChild1 == pParent)
        pGrand->heapChild1 = pChild;
    else
        pGrand->heapChild2 = pChild;
}

int16_t LevelsOf(int32_t count)
{
    int16_t nLevels = 0;
    while (count != 0) {
        ++nLevels;
        count >>= 1;
    }
    return nLevels;
}

} // namespace

// Among equal estimates the node that has come farther (larger cost) rises.
void CPathSearch::PushOpen(CPathNode* pNode)
{
    pNode->inOpen = 1;
    pNode->heapChild1 = nullptr;
    pNode->heapChild2 = nullptr;
    pNode->heapParent = nullptr;
    const int32_t position = heapCount + 1;
    if (heapRoot == nullptr) {
        heapRoot = pNode;
    } else {
        CPathNode* pParent = NodeAt(heapRoot, position >> 1);
        pNode->heapParent = pParent;
        if ((position & 1) != 0)
            pParent->heapChild2 = pNode;
        else
            pParent->heapChild1 = pNode;
    }
    heapCount = static_cast<int16_t>(position);
    heapDepth = LevelsOf(position);
    while (pNode->heapParent != nullptr) {
        const CPathNode* pParent = pNode->heapParent;
        if (pNode->estimate < pParent->estimate ||
            (pNode->estimate == pParent->estimate && pNode->cost >= pParent->cost))
            SwapWithParent(pNode, heapRoot);
        else
            break;
    }
}

CPathNode* CPathSearch::PopOpen()
{
    CPathNode* pTop = heapRoot;
    if (pTop == nullptr)
        return nullptr;
    CPathNode* pLast = NodeAt(heapRoot, heapCount);
    heapCount = static_cast<int16_t>(heapCount - 1);
    heapDepth = LevelsOf(heapCount);
    if (pLast == pTop) {
        heapRoot = nullptr;
        return pTop;
    }
    // The last node takes the root's place and sinks.
    CPathNode* pLastParent = pLast->heapParent;
    if (pLastParent->heapChild1 == pLast)
        pLastParent->heapChild1 = nullptr;
    else
        pLastParent->heapChild2 = nullptr;
    pLast->heapChild1 = pTop->heapChild1;
    pLast->heapChild2 = pTop->heapChild2;
    for (CPathNode* pBelow : {pLast->heapChild1, pLast->heapChild2})
        if (pBelow != nullptr)
            pBelow->heapParent = pLast;
    pLast->heapParent = nullptr;
    heapRoot = pLast;
    pTop->heapChild1 = pTop->heapChild2 = pTop->heapParent = nullptr;
    for (;;) {
        CPathNode* pSmaller = pLast->heapChild1;
        if (pSmaller == nullptr)
            break;
        if (pLast->heapChild2 != nullptr && pLast->heapChild2->estimate < pSmaller->estimate)
            pSmaller = pLast->heapChild2;
        if (pSmaller->estimate >= pLast->estimate)
            break;
        SwapWithParent(pSmaller, heapRoot);
    }
    return pTop;
}

// ---------------------------------------------------------------------------
// The search

int16_t CPathSearch::Search(POINT start, const POINT* pGoals, int16_t goalCount, int16_t budget, int16_t maxBudget,
                            CSearchBitmap* pMap, CSearchRequest* pRequest, const RECT* pBounds)
{
    const int16_t nGoals = std::max<int16_t>(goalCount, 0);
    int32_t* pGoalKeys = new (std::nothrow) int32_t[static_cast<size_t>(nGoals) + 1];
    if (pGoalKeys == nullptr)
        return -1;
    for (int16_t i = 0; i < nGoals; ++i)
        pGoalKeys[i] = (pGoals[i].x == -1 || pGoals[i].y == -1) ? kNoKey : KeyOf(pGoals[i].x, pGoals[i].y);

    ClearPath();
    // The pool holds every node index the budgets can reach (the start is
    // entry 0, so at least one node).
    const int32_t nNeeded = std::max({int32_t{budget}, int32_t{maxBudget}, int32_t{1}});
    if (s_nodePool != nullptr && s_nodePoolCapacity < nNeeded) {
        delete[] s_nodePool;
        s_nodePool = nullptr;
        s_nodePoolCapacity = 0;
    }
    if (s_nodePool == nullptr) {
        s_nodePool = new (std::nothrow) CPathNode[static_cast<size_t>(nNeeded)];
        if (s_nodePool == nullptr) {
            delete[] pGoalKeys;
            return -1;
        }
        s_nodePoolCapacity = nNeeded;
    }

    heapRoot = nullptr;
    heapDepth = 0;
    heapCount = 0;
    std::fill(nodeTable, nodeTable + NodeTableSize, nullptr);

    const RECT bounds = pBounds != nullptr ? *pBounds : RECT{0, 0, GRID_WIDTH - 1, GRID_HEIGHT - 1};
    CPathNode* pStart = &s_nodePool[0];
    *pStart = CPathNode{};
    pStart->key = static_cast<uint32_t>(KeyOf(start.x, start.y));
    pStart->estimate = AddEstimate(0, EstimateCost(pStart->key, pGoalKeys, nGoals));
    nodeTable[pStart->key] = pStart;
    PushOpen(pStart);
    CPathNode* pBest = pStart;
    int32_t i = 0;

    auto withinBudget = [&]() { return i < budget || (ExtendedSearchAllowed(pMap) && i < maxBudget); };
    while (!IsCancelled(pRequest) && heapRoot != nullptr && withinBudget()) {
        CPathNode* pNode = PopOpen();
        if (pNode->estimate == pNode->cost) {
            delete[] pGoalKeys;
            return BuildPath(pNode, pMap);
        }
        const int32_t x = KeyX(static_cast<int32_t>(pNode->key));
        const int32_t y = KeyY(static_cast<int32_t>(pNode->key));
        // Never a neighbour outside the bounds.
        const int32_t dyFrom = std::max<int32_t>(-1, bounds.top - y);
        const int32_t dyTo = std::min<int32_t>(1, bounds.bottom - y);
        const int32_t dxFrom = std::max<int32_t>(-1, bounds.left - x);
        const int32_t dxTo = std::min<int32_t>(1, bounds.right - x);
        for (int32_t dy = dyFrom; dy <= dyTo; ++dy) {
            for (int32_t dx = dxFrom; dx <= dxTo; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const uint8_t c = pMap->GetSnapshotCost(x + dx, y + dy);
                if (c == CSearchBitmap::Impassable)
                    continue;
                const int32_t nCost = pNode->cost + (dx != 0 && dy != 0 ? 7 : 5) * c;
                const int32_t nKey = KeyOf(x + dx, y + dy);
                CPathNode* pNext = nodeTable[nKey];
                if (pNext != nullptr && nCost >= pNext->cost)
                    continue;
                ++i;
                if (!withinBudget())
                    continue;
                if (pNext == nullptr) {
                    pNext = &s_nodePool[i];
                    *pNext = CPathNode{};
                    pNext->key = static_cast<uint32_t>(nKey);
                    nodeTable[nKey] = pNext;
                }
                // A node still in the heap keeps its place there.
                pNext->cost = nCost;
                pNext->estimate = AddEstimate(nCost, EstimateCost(pNext->key, pGoalKeys, nGoals));
                pNext->parent = pNode;
                if (pNext->inOpen == 0)
                    PushOpen(pNext);
            }
        }
        if (pNode->estimate - pNode->cost < pBest->estimate - pBest->cost)
            pBest = pNode;
        pNode->inOpen = 0;
    }
    delete[] pGoalKeys;
    const int16_t nResult = BuildPath(pBest, pMap);
    return nResult == 1 ? 0 : nResult;
}

// ---------------------------------------------------------------------------
// Building and straightening the path

// The path from the start to the node; with straighten set, the straight
// runs of one cost class lose their middle cells (marked -1).
int16_t CPathSearch::BuildPath(CPathNode* pNode, CSearchBitmap* pMap)
{
    int32_t nLength = 0;
    for (const CPathNode* p = pNode; p != nullptr; p = p->parent)
        ++nLength;
    path = new (std::nothrow) int32_t[static_cast<size_t>(nLength)];
    if (path == nullptr) {
        pathLength = 0;
        return -1;
    }
    pathLength = static_cast<int16_t>(nLength);
    pathCursor = -1;
    if (nLength == 1) {
        path[0] = static_cast<int32_t>(pNode->key);
        return 1;
    }
    int32_t* pWork = nullptr;
    if (straighten != 0) {
        pWork = new (std::nothrow) int32_t[static_cast<size_t>(nLength - 1)];
        if (pWork == nullptr) {
            ClearPath();
            return -1;
        }
    }
    int32_t k = nLength - 1;
    const CPathNode* p = pNode;
    for (; p != nullptr; p = p->parent)
        path[k--] = static_cast<int32_t>(p->key);
    if (pWork == nullptr)
        return 1;

    // Segments are cut where the direction or the cost class changes.
    int32_t segment[3] = {-1, -1, nLength - 1};
    int32_t nDirection = path[nLength - 2] - path[nLength - 1];
    uint8_t nClass = pMap->GetSnapshotCost(KeyX(path[nLength - 1]), KeyY(path[nLength - 1]));
    auto shift = [&segment](int32_t third) {
        segment[0] = segment[1];
        segment[1] = segment[2];
        segment[2] = third;
    };
    for (k = nLength - 2; k >= 0; --k) {
        if (path[k] - path[k + 1] != nDirection) {
            nDirection = path[k] - path[k + 1];
            shift(k + 2);
            StraightenSegment(segment, pWork, nClass, pMap);
            segment[2] = k;
        }
        const uint8_t nCellClass = pMap->GetSnapshotCost(KeyX(path[k]), KeyY(path[k]));
        if (nCellClass != nClass) {
            shift(k + 1);
            StraightenSegment(segment, pWork, nClass, pMap);
            nClass = nCellClass;
            segment[1] = -1;
            segment[2] = k;
        }
    }
    shift(0);
    StraightenSegment(segment, pWork, nClass, pMap);
    delete[] pWork;
    return 1;
}

// Replaces the inner entries of a segment (first, second, third) by -1 when
// the straight line from cell first to cell third crosses only cells of the
// cost class, one line cell per path entry.
void CPathSearch::StraightenSegment(int32_t* pSegment, int32_t* pWork, uint8_t costClass, CSearchBitmap* pMap)
{
    const int32_t first = pSegment[0];
    const int32_t second = pSegment[1];
    const int32_t third = pSegment[2];
    if (first == -1 || first <= third || (second - third <= 3 && first - second <= 3))
        return;
    const int32_t xA = KeyX(path[first]);
    const int32_t yA = KeyY(path[first]);
    const int32_t dx = KeyX(path[third]) - xA;
    const int32_t dy = KeyY(path[third]) - yA;
    if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) {
        pSegment[1] = first;
        return;
    }
    const int32_t sx = Sign(dx);
    const int32_t sy = Sign(dy);
    const int32_t nLength = first - third;
    int32_t x = xA;
    int32_t y = yA;
    if (nLength == std::abs(dx)) {
        int32_t acc = ((2 * yA + 1) * dx * sx) / 2;
        for (int32_t e = first - 1; e > third; --e) {
            x += sx;
            acc += dy;
            y = (acc / dx) * sx;
            pWork[e] = KeyOf(x, y);
        }
    } else if (nLength == std::abs(dy)) {
        int32_t acc = ((2 * xA + 1) * dy * sy) / 2;
        for (int32_t e = first - 1; e > third; --e) {
            y += sy;
            acc += dx;
            x = (acc / dy) * sy;
            pWork[e] = KeyOf(x, y);
        }
    } else {
        return;
    }
    for (int32_t e = first - 1; e > third; --e)
        if (pMap->GetSnapshotCost(KeyX(pWork[e]), KeyY(pWork[e])) != costClass)
            return;
    for (int32_t e = first - 1; e > third; --e)
        path[e] = kNoKey;
    pSegment[1] = first;
}
