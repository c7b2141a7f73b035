// The path search and its requests. CPathSearch is a best-first search with
// an estimate over an 8-connected grid of at most 320 by 320 search-map
// cells, with a node budget, a live cancel test and an optional straightening
// pass; it runs only on the path-search thread, against the snapshot of the
// search map. CSearchRequest is what a walking object fills and queues for
// that thread.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

class CSearchBitmap;
class CSearchRequest;

// One reached cell of a search, taken from the shared node pool.
class CPathNode {
public:
    CPathNode* parent = nullptr;        // best route so far; null at the start node
    CPathNode* heapChild1 = nullptr;
    CPathNode* heapChild2 = nullptr;
    CPathNode* heapParent = nullptr;    // null at the heap root
    uint32_t key = 0;                   // cell key x + (319 - y) * 320
    int32_t cost = 0;                   // g
    int32_t estimate = 0;               // f: cost plus the estimate of the rest
    uint8_t inOpen = 0;                 // 1 while in the open heap
};

// Threads: only the path-search thread searches, takes and clears paths; it
// takes a path (TakePath) under the game-state object's search lock.
class CPathSearch {
public:
    static constexpr int32_t GRID_WIDTH = 320;
    static constexpr int32_t GRID_HEIGHT = 320;
    static constexpr int32_t NodeTableSize = GRID_WIDTH * GRID_HEIGHT;
    // [Program Options] "Path Search Nodes": default, and the range outside
    // which the value becomes the minimum.
    static constexpr int32_t kDefaultNodes = 4000;
    static constexpr int32_t kMinNodes = 1000;
    static constexpr int32_t kMaxNodes = 32000;

    explicit CPathSearch(CPathNode** nodeTable);
    ~CPathSearch();
    CPathSearch(const CPathSearch&) = delete;
    CPathSearch& operator=(const CPathSearch&) = delete;

    // Reads [Program Options] "Path Search Nodes" (default 4000; a value
    // outside 1000 to 32000 becomes 1000) from the settings file and sets the
    // four node-count statics from it; answers the value. The first
    // construction reads the setting this way, and the game-state object
    // at its own construction (so the value written back at shut-down is
    // the one in force).
    static int32_t ReadNodeLimit(const char* pszIniFile);

    // 1 a full path to a goal is stored, 0 a partial path toward the goals,
    // -1 out of memory. A goal with x or y -1 is no goal; bounds null means
    // (0, 0, 319, 319).
    int16_t Search(POINT start, const POINT* pGoals, int16_t goalCount, int16_t budget, int16_t maxBudget,
                   CSearchBitmap* pMap, CSearchRequest* pRequest, const RECT* pBounds);
    // The path without its dropped entries; the caller owns the array.
    int32_t* TakePath(int16_t& length);
    void ClearPath();
    // The next cell of the stored path, (-1, -1) at its end.
    POINT GetNextCell();

    int32_t EstimateCost(uint32_t key, const int32_t* pGoalKeys, int16_t goalCount);
    void PushOpen(CPathNode* pNode);
    CPathNode* PopOpen();
    int16_t BuildPath(CPathNode* pNode, CSearchBitmap* pMap);
    void StraightenSegment(int32_t* pSegment, int32_t* pWork, uint8_t costClass, CSearchBitmap* pMap);

    int32_t straighten = 1;
    CPathNode** nodeTable = nullptr;    // 102400 entries by cell key, owned by the game-state object
    CPathNode* heapRoot = nullptr;
    int16_t heapDepth = 0;
    int16_t heapCount = 0;
    int32_t* path = nullptr;            // cell keys, first cell first; -1 entries are dropped cells
    int16_t pathLength = 0;
    int16_t pathCursor = -1;            // last cell handed out by GetNextCell

    // The node pool shared by every instance, and the instance count that
    // decides who makes and frees it.
    static CPathNode* s_nodePool;
    static int32_t s_nodePoolCapacity;
    static int32_t s_instanceCount;
    // Node budgets from the node setting N: N / 4, N, N / 10, N / 2.
    static int16_t s_nodeBudgetPriority;
    static int16_t s_nodeMaxPriority;
    static int16_t s_nodeBudgetNormal;
    static int16_t s_nodeMaxNormal;
};

// A path request of one walking object. Its owner fills it and queues it on
// the game-state object's lists; the path-search thread serves it.
// Threads: the state, the two queue lists and the hand-over of the path are
// guarded by the game-state object's search lock.
class CSearchRequest {
public:
    // Request states.
    enum : uint8_t {
        StateQueued = 0,        // new, delayed or queued
        StateSearching = 1,
        StateNoGoal = 2,        // no goal could be used; no path
        StateDone = 3,          // result, path and pathLength are valid
        StateCancelled = 4,     // the thread deletes it when it next meets it
        StateNotSearched = 5,
    };

    CSearchRequest() = default;
    ~CSearchRequest();
    CSearchRequest(const CSearchRequest&) = delete;
    CSearchRequest& operator=(const CSearchRequest&) = delete;

    void Reset();
    // Builds this fresh request from another: its own copies of the arrays,
    // state 0, priority, no start, no result.
    void CopyRequest(const CSearchRequest& other);

    uint8_t state = StateQueued;
    uint8_t delay = 0;                  // ticks the owner still waits before queueing
    int32_t blockedRetry = 0;
    uint8_t allegiance = 2;
    uint8_t friendCount = 0;
    uint8_t goalObjectCount = 0;
    uint8_t goalPointCount = 0;
    int32_t occupiesMap = 1;
    int32_t priority = 1;
    CSearchBitmap* searchMap = nullptr;
    uint8_t terrainTable[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                255, 255, 255, 255, 255, 255, 255, 255};
    int32_t straighten = 0;
    int32_t firstGoalOnly = 0;
    int32_t sourceId = -1;
    int32_t start[2] = {-1, -1};        // start cell of a normal request
    int32_t* friendIds = nullptr;       // friendCount ids, owned
    int32_t* goalObjectIds = nullptr;   // goalObjectCount ids, owned
    POINT* goalPoints = nullptr;        // goalPointCount area points, owned
    int16_t budgetPriority = 0;
    int16_t maxPriority = 0;
    int16_t budgetNormal = 0;
    int16_t maxNormal = 0;
    int16_t result = 0;                 // 1 full path, 0 partial, -1 no path
    int16_t pathLength = 0;
    int32_t* path = nullptr;            // pathLength cell keys, owned
};

// The path-search thread's procedure, started once by the game-state object.
DWORD PathSearchThreadProc(LPVOID pParameter);
