// The spell screens' consistency check: a failed check names the source of
// the screen it happened on ("VtxScreenPriestSpell" or "VtxScreenWizSpell"),
// whichever shared file the check sits in. The message is optional:
// SPELL_ASSERT(screen, cond) or SPELL_ASSERT(screen, cond, "what failed").
#pragma once

#include "frame/DkAssert.h"

namespace spellassert {

inline LPCSTR Message() { return nullptr; }
inline LPCSTR Message(LPCSTR szMessage) { return szMessage; }

} // namespace spellassert

#define SPELL_ASSERT(screen, cond, ...)                                                               \
    do {                                                                                              \
        if (!(cond))                                                                                  \
            ReportAssertionFailure(__LINE__, (screen).GetParams().szSourceName,                       \
                                   spellassert::Message(__VA_ARGS__));                                \
    } while (0)
