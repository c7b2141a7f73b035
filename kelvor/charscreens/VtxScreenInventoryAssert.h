// The inventory screen's consistency check.
//
// Every check of the screen, in whichever of its source files, reports the
// screen's one source name rather than the file it sits in, so that a failed
// check reads the same wherever the body was split to. The message is
// optional: INVENTORY_ASSERT(cond) or INVENTORY_ASSERT(cond, "what failed").
#pragma once

#include "frame/DkAssert.h"

namespace inventoryassert {

constexpr LPCSTR kSource = "VtxScreenInventory";

inline LPCSTR Message() { return nullptr; }
inline LPCSTR Message(LPCSTR szMessage) { return szMessage; }

} // namespace inventoryassert

#define INVENTORY_ASSERT(cond, ...)                                                                   \
    do {                                                                                              \
        if (!(cond))                                                                                  \
            ReportAssertionFailure(__LINE__, inventoryassert::kSource,                                \
                                   inventoryassert::Message(__VA_ARGS__));                            \
    } while (0)
