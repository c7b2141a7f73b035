// The path search's node limit. The search itself comes with the areas
// subsystem; the limit is read once from the settings file and written back
// by the application at shut-down.
#pragma once

#include <cstdint>

// The node limit in force, process-wide. 4000 until it is read.
extern int32_t g_nPathSearchNodes;

class CPathSearch {
public:
    static constexpr int32_t kDefaultNodes = 4000;
    static constexpr int32_t kMinNodes = 1000;
    static constexpr int32_t kMaxNodes = 32000;

    // Reads [Program Options] "Path Search Nodes" (default 4000) from the
    // settings file; a value outside 1000 to 32000 becomes 1000. Stores and
    // answers the value in force.
    static int32_t ReadNodeLimit(const char* pszIniFile);
};
