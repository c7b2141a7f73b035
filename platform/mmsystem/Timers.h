// Multimedia timers and the multimedia clock.
//
// Every timer runs on one shared timer thread, so callbacks never overlap one
// another or themselves. A callback that outlasts its period is not re-entered:
// the next due time is taken after it returns, on the timer's own cadence,
// skipping the periods that were missed. timeKillEvent works from inside any
// callback; from another thread it returns once that timer's callback is not
// running (unless the timer thread has been suspended, which would never let
// the callback finish). Timers run on real time, not on the test clock.
#pragma once

#include "mmsystem/Devices.h"

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr MMRESULT TIMERR_STRUCT = 129;

constexpr UINT TIME_ONESHOT = 0x0;
constexpr UINT TIME_PERIODIC = 0x1;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0;
constexpr UINT TIME_CALLBACK_EVENT_SET = 0x10;
constexpr UINT TIME_CALLBACK_EVENT_PULSE = 0x20;
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x100;

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

// The callback's arguments: the timer id, a message (always 0), the user
// value given to timeSetEvent and two reserved values (0).
using TIMECALLBACK = void (*)(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);
using LPTIMECALLBACK = TIMECALLBACK;

// Milliseconds on the clock of GetTickCount (win32/Time.h).
DWORD timeGetTime();

// Periods from 1 to 1000000 ms. TIMERR_NOCANDO for a null pointer or a size
// smaller than TIMECAPS.
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT capsSize);

// Recorded only (the timer thread is always as precise as it can be);
// TIMERR_NOCANDO out of range, and for an end without a matching begin.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Starts a timer that calls callback(id, 0, user, 0, 0) after delay ms, once
// (TIME_ONESHOT) or every delay ms (TIME_PERIODIC). Answers the timer's
// non-zero id, or 0 for a delay outside 1..1000000, a null callback or an
// event callback (not supported). resolution is accepted and ignored.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);

// Stops a timer: TIMERR_NOERROR, or MMSYSERR_INVALPARAM for an id that is not
// a live timer (a one-shot timer is gone once its callback has returned).
MMRESULT timeKillEvent(UINT id);
