#include "area/CPathSearch.h"

#include "win32/Win32.h"

CPathNode* CPathSearch::s_nodePool = nullptr;
int32_t CPathSearch::s_nodePoolCapacity = 0;
int32_t CPathSearch::s_instanceCount = 0;
// The budgets of the default setting until the setting is read.
int16_t CPathSearch::s_nodeBudgetPriority = kDefaultNodes / 4;
int16_t CPathSearch::s_nodeMaxPriority = kDefaultNodes;
int16_t CPathSearch::s_nodeBudgetNormal = kDefaultNodes / 10;
int16_t CPathSearch::s_nodeMaxNormal = kDefaultNodes / 2;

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

// Least bodies until the search is built: the search works on the game
// state's node table, which it does not own.
CPathSearch::CPathSearch(CPathNode** nodeTable) : nodeTable(nodeTable)
{
    ++s_instanceCount;
}

CPathSearch::~CPathSearch()
{
    --s_instanceCount;
    delete[] path;
    path = nullptr;
}
