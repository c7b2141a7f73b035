// The world map screen's consistency check.
//
// Every check of the screen, in whichever of its source files, reports the
// screen's one source name rather than the file it sits in. The message is
// optional: WMAP_ASSERT(cond) or WMAP_ASSERT(cond, "what failed").
#pragma once

#include "frame/DkAssert.h"

namespace worldmapassert {

constexpr LPCSTR kSource = "VtxScreenWorldMap";

inline LPCSTR Message() { return nullptr; }
inline LPCSTR Message(LPCSTR szMessage) { return szMessage; }

} // namespace worldmapassert

#define WMAP_ASSERT(cond, ...)                                                                       \
    do {                                                                                              \
        if (!(cond))                                                                                  \
            ReportAssertionFailure(__LINE__, worldmapassert::kSource, worldmapassert::Message(__VA_ARGS__)); \
    } while (0)
