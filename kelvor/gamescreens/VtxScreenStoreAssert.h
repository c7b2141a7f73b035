// The store screen's consistency check.
//
// Every check of the screen, in whichever of its source files, reports the
// screen's one source name rather than the file it sits in. The message is
// optional: STORE_ASSERT(cond) or STORE_ASSERT(cond, "what failed").
#pragma once

#include "frame/DkAssert.h"

namespace storeassert {

constexpr LPCSTR kSource = "VtxScreenStore";

inline LPCSTR Message() { return nullptr; }
inline LPCSTR Message(LPCSTR szMessage) { return szMessage; }

} // namespace storeassert

#define STORE_ASSERT(cond, ...)                                                                       \
    do {                                                                                              \
        if (!(cond))                                                                                  \
            ReportAssertionFailure(__LINE__, storeassert::kSource, storeassert::Message(__VA_ARGS__)); \
    } while (0)
