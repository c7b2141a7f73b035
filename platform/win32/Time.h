// Time: the millisecond tick count, the wall-clock date and time, and the
// high-resolution counter.
//
// GetTickCount and timeGetTime (mmsystem/Timers.h) read one clock: 32-bit
// milliseconds from an arbitrary start, wrapping after about 49.7 days. Tests
// may stop it and move it by hand (testhooks::SetClock in backend/TestHooks.h).
#pragma once

#include "win32/WinTypes.h"

DWORD GetTickCount();

// The date and time now, in local time and in UTC.
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

// A monotonic counter and its ticks per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
