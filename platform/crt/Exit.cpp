/*
 * Ends the process after flushing stdio output, which _exit would drop.
 */
#include "crt/Crt.h"

#include <cstdio>
#include <unistd.h>

namespace crt {

void AbortProcess()
{
    std::fflush(nullptr);
    ::_exit(3);
}

} // namespace crt
