// Threads: creation, counted suspend and resume, priority, the current thread.
//
// Threads are real threads. Linux has no way to stop another thread from
// outside, so SuspendThread of another thread only marks it frozen; the frozen
// thread parks at its next platform call (ThreadCheckpoint) until its suspend
// count is back to 0. A thread that suspends itself blocks inside the call.
#pragma once

#include "win32/Handles.h"

// Only ever passed as null by the code; declared, not defined, so that any
// other header may give the full definition.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using THREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
using LPTHREAD_START_ROUTINE = THREAD_START_ROUTINE;

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD MAXIMUM_SUSPEND_COUNT = 127;

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

constexpr DWORD THREAD_ALL_ACCESS = 0x1F03FF;
constexpr DWORD PROCESS_ALL_ACCESS = 0x1F0FFF;

// Starts routine(parameter) on a new thread. The handle stays valid until
// closed, whether or not the thread has ended; waiting on it waits for the
// end. *threadId (when given) receives the thread's id. With CREATE_SUSPENDED
// the routine starts only once ResumeThread brings the count to 0.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);

// STILL_ACTIVE while the thread runs, then the routine's result.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Ends another thread: its handle is signalled at once with exitCode, and the
// thread itself never comes back from its next platform call. Called on the
// calling thread, it never returns.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

// The pseudo-handle of the calling thread, (HANDLE)-2; it is not in the handle
// table (DuplicateHandle turns it into a real one) and CloseHandle refuses it.
HANDLE GetCurrentThread();
// A small non-zero id, stable for the thread's life, unique in the process.
DWORD GetCurrentThreadId();
// The pseudo-handle of the process, (HANDLE)-1 (equal to INVALID_HANDLE_VALUE,
// as on Windows).
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();

// Both process arguments must be the current process. The current-thread
// pseudo-handle becomes a real handle of the calling thread; a real handle
// gets one more reference (the same value comes back; close it once per
// duplicate). DUPLICATE_CLOSE_SOURCE closes the source.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);

// Recorded only; the scheduler is left alone.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Both answer the previous suspend count, or (DWORD)-1 on failure. Resuming a
// thread whose count is 0 answers 0 and changes nothing.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

// Real sleep; Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD ms);

namespace platform {

// Called at the entry of the platform's calls. A thread that another thread
// has suspended parks here until it is resumed: Linux cannot stop a thread
// from outside, so the freeze takes effect at the frozen thread's next
// platform call.
void ThreadCheckpoint();

// True while the thread's suspend count is above 0 (real or pseudo-handle).
bool IsThreadFrozen(HANDLE thread);

} // namespace platform
