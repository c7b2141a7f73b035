// Ending the frame's worker threads (the resource and network threads).
#pragma once

#include "win32/Win32.h"

#include <atomic>

// Sets the stop flag (and the thread's stop event, when it has one) and lets
// the worker thread run until it has ended, then closes its handle. The
// thread may be suspended (the resource thread suspends itself when idle) or
// waiting on its stop event (the network thread).
//
// A frame whose thread bodies are its own overrides calls this for both
// threads first in its own destructor: a thread that had not yet entered its
// body would otherwise call it through a frame already reduced to its base.
void StopWorkerThread(std::atomic<LONG>& stopFlag, HANDLE& hThread, HANDLE hStopEvent);
