// The area map screen's consistency check.
//
// Every check of the screen, its map control and its notes reports the
// screen's one source name. The message is optional: MAP_ASSERT(cond) or
// MAP_ASSERT(cond, "what failed").
#pragma once

#include "frame/DkAssert.h"

namespace mapassert {

constexpr LPCSTR kSource = "VtxScreenMap";

inline LPCSTR Message() { return nullptr; }
inline LPCSTR Message(LPCSTR szMessage) { return szMessage; }

} // namespace mapassert

#define MAP_ASSERT(cond, ...)                                                                     \
    do {                                                                                          \
        if (!(cond))                                                                              \
            ReportAssertionFailure(__LINE__, mapassert::kSource, mapassert::Message(__VA_ARGS__)); \
    } while (0)
