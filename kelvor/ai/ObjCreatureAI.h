// Shared pieces of the creature's AI bodies in this folder: the action ids
// the runner and the handlers name, and small helpers used by several
// handlers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace creatureai {

// The reach a creature adds for its own size and its target's: half of each
// personal space (less one) and one less. The original kept this in 8 bits,
// where two personal spaces of 1 wrapped to 255 and put every target within
// 256 cells in reach; it is computed signed here and never goes below 0.
inline int32_t GetReachSizeTerm(int32_t nOwnPersonalSpace, int32_t nTargetPersonalSpace)
{
    const int32_t nTerm = ((nOwnPersonalSpace - 1) >> 1) + ((nTargetPersonalSpace - 1) >> 1) - 1;
    return std::max<int32_t>(nTerm, 0);
}

} // namespace creatureai
