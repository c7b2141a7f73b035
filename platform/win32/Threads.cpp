#include "win32/Threads.h"

namespace platform {

void ThreadCheckpoint()
{
}

} // namespace platform
