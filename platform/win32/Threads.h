// Threads: creation, counted suspend and resume, priority, the current thread.
#pragma once

#include "win32/Handles.h"

namespace platform {

// Called at the entry of the platform's calls. A thread that another thread
// has suspended parks here until it is resumed: Linux cannot stop a thread
// from outside, so the freeze takes effect at the frozen thread's next
// platform call.
void ThreadCheckpoint();

} // namespace platform
