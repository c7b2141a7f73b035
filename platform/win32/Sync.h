// Synchronisation: critical sections, events, semaphores and mutexes.
//
// Every wait goes through WaitForSingleObject (win32/Handles.h), which parks a
// frozen thread first (platform::ThreadCheckpoint). Time-outs are real time.
#pragma once

#include "win32/Handles.h"

#include <string>

// Only ever passed as null by the code; declared, not defined, so that any
// other header may give the full definition.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// ---- Critical sections ---------------------------------------------------
// Recursive, in-process. The structure only points at the lock, so that it can
// be a member by value; it must be initialised before use and not copied
// while initialised.
namespace platform {
struct CriticalSectionLock;
}

struct CRITICAL_SECTION {
    platform::CriticalSectionLock* lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
// Parks a frozen thread first, then takes the lock (again, for its owner).
void EnterCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the lock was taken without waiting.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// ---- Events --------------------------------------------------------------
// An auto-reset event lets one waiter through per SetEvent; a manual-reset
// event stays signalled until ResetEvent. Names are not shared.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- Semaphores ----------------------------------------------------------
// A wait takes one from the count. Names are not shared.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES security, LONG initialCount, LONG maximumCount, LPCSTR name);
// Adds count; past the maximum it fails with ERROR_TOO_MANY_POSTS and leaves
// the count as it was. *previousCount (when given) receives the old count.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// ---- Mutexes -------------------------------------------------------------
// Owned by a thread, recursively; a wait takes it. An unnamed mutex is
// in-process. A named mutex is also shared with other processes of the user
// through a lock file in the per-user runtime folder: creating a name that is
// already open (here or in another process) succeeds with ERROR_ALREADY_EXISTS,
// and a wait answers WAIT_TIMEOUT while another process holds it. With
// initialOwner the calling thread takes a mutex that it creates.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
// Fails with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE mutex);

namespace platform {

// The folder that holds the lock files of named mutexes: $XDG_RUNTIME_DIR when
// it is a folder (not a link) of the user that others cannot write to, else
// "vesharn-<uid>" in $TMPDIR (or /tmp), created with mode 0700 when missing
// and used only when it is a real folder of the user with mode 0700. Answers
// false (ERROR_ACCESS_DENIED) when neither will do.
bool NamedObjectFolder(std::string& folder);

// The lock file name of a mutex name: characters other than [A-Za-z0-9._-]
// become '_', and a hash of the exact name keeps different names apart.
std::string NamedObjectFileName(const char* name);

} // namespace platform
