/*
 * Reads the path search node limit from the ini file into g_nPathSearchNodes.
 */
#include "CPathSearch.h"

#include "win32/Win32.h"

int32_t g_nPathSearchNodes = CPathSearch::kDefaultNodes;

int32_t CPathSearch::ReadNodeLimit(const char* pszIniFile)
{
    int32_t nNodes = static_cast<int32_t>(
        GetPrivateProfileIntA("Program Options", "Path Search Nodes", kDefaultNodes, pszIniFile));
    // A value above kMaxNodes also becomes kMinNodes, not kMaxNodes.
    if (nNodes < kMinNodes || nNodes > kMaxNodes)
        nNodes = kMinNodes;
    g_nPathSearchNodes = nNodes;
    return nNodes;
}
