#include "win32/Threads.h"

#include "backend/TestHooks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace platform {
namespace {

HANDLE const kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
HANDLE const kCurrentProcessPseudo = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

std::atomic<DWORD> g_nextThreadId{1};

// Waits on cv until pred holds or ms milliseconds pass (INFINITE: no limit).
template <class Pred>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Pred pred)
{
    if (ms == INFINITE) {
        cv.wait(lock, pred);
        return true;
    }
    if (ms == 0) // only looks; a timed wait would still give up the processor
        return pred();
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

// The state of one thread of the process, made by CreateThread or, for
// threads started otherwise (the main thread, the timer thread), on first
// need. Shared by the thread itself and by every handle of it, so that a
// handle may outlive the thread and the thread its handles.
struct ThreadState {
    explicit ThreadState(DWORD id) : m_id(id) {}

    DWORD WaitForEnd(DWORD ms)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return WaitUntil(m_changed, guard, ms, [this] { return m_ended; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }

    // Marks the end with exitCode unless the thread has already ended (or
    // been terminated, whose code stands).
    void Finish(DWORD exitCode)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_ended) {
            m_ended = true;
            m_exitCode = exitCode;
        }
        m_changed.notify_all();
    }

    // Parks the calling thread (which must be this one) while it is frozen, or
    // for ever once terminated.
    void Park()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [this] { return m_suspend.load() == 0 && !m_terminated.load(); });
    }

    bool MayRun() const { return m_suspend.load() == 0 && !m_terminated.load(); }

    const DWORD m_id;

    // m_lock guards every member below; m_changed is signalled when the
    // suspend count falls to 0, the thread ends or it is terminated.
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Written under m_lock; also read without it by the checkpoint's fast path.
    std::atomic<DWORD> m_suspend{0};
    std::atomic<bool> m_terminated{false};
    std::atomic<DWORD> m_sleepsBegun{0}; // for the tests' SleepsBegun
    bool m_ended = false;
    DWORD m_exitCode = STILL_ACTIVE;
    int m_priority = THREAD_PRIORITY_NORMAL;
};

// A handle of a thread.
class ThreadObject final : public KernelObject {
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}
    DWORD Wait(DWORD ms) override { return m_state->WaitForEnd(ms); }
    const std::shared_ptr<ThreadState> m_state;
};

// The calling thread's state; the end of the thread signals its handles.
struct CurrentThreadSlot {
    std::shared_ptr<ThreadState> state;
    ~CurrentThreadSlot()
    {
        if (state) {
            state->Finish(0);
            state.reset();
        }
    }
};

thread_local CurrentThreadSlot t_current;
thread_local DWORD t_threadId = 0;

ThreadState* CurrentState()
{
    if (!t_current.state)
        t_current.state = std::make_shared<ThreadState>(GetCurrentThreadId());
    return t_current.state.get();
}

// The thread behind h (a thread handle or the current-thread pseudo-handle),
// or null with ERROR_INVALID_HANDLE.
std::shared_ptr<ThreadState> AcquireThread(HANDLE h)
{
    if (h == kCurrentThreadPseudo) {
        CurrentState();
        return t_current.state;
    }
    ThreadObject* object = AcquireHandleAs<ThreadObject>(h);
    if (object == nullptr)
        return nullptr;
    std::shared_ptr<ThreadState> state = object->m_state;
    object->Release();
    return state;
}

bool IsCurrent(const std::shared_ptr<ThreadState>& state) { return state == t_current.state; }

struct StartInfo {
    std::shared_ptr<ThreadState> state;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

void ThreadMain(StartInfo info)
{
    t_threadId = info.state->m_id;
    t_current.state = info.state;
    info.state->Park(); // CREATE_SUSPENDED holds the start here
    DWORD result = info.routine(info.parameter);
    info.state->Finish(result);
}

bool IsKnownPriority(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

} // namespace

void ThreadCheckpoint()
{
    ThreadState* self = t_current.state.get();
    if (self == nullptr || self->MayRun())
        return;
    self->Park();
}

bool IsThreadFrozen(HANDLE thread)
{
    std::shared_ptr<ThreadState> t = AcquireThread(thread);
    return t && t->m_suspend.load() > 0;
}

} // namespace platform

using platform::ThreadObject;
using platform::ThreadState;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    platform::ThreadCheckpoint();
    if (routine == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>(platform::g_nextThreadId.fetch_add(1));
    if ((creationFlags & CREATE_SUSPENDED) != 0)
        state->m_suspend.store(1);
    try {
        std::thread(platform::ThreadMain, platform::StartInfo{state, routine, parameter}).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = state->m_id;
    return platform::MakeHandle(new ThreadObject(state));
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::shared_ptr<ThreadState> t = platform::AcquireThread(thread);
    if (!t)
        return FALSE;
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(t->m_lock);
    *exitCode = t->m_ended ? t->m_exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode)
{
    std::shared_ptr<ThreadState> t = platform::AcquireThread(thread);
    if (!t)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(t->m_lock);
        t->m_terminated.store(true);
        if (!t->m_ended) {
            t->m_ended = true;
            t->m_exitCode = exitCode;
        }
        t->m_changed.notify_all();
    }
    if (platform::IsCurrent(t))
        t->Park(); // for ever
    return TRUE;
}

HANDLE GetCurrentThread() { return platform::kCurrentThreadPseudo; }

DWORD GetCurrentThreadId()
{
    if (platform::t_threadId == 0)
        platform::t_threadId = platform::g_nextThreadId.fetch_add(1);
    return platform::t_threadId;
}

HANDLE GetCurrentProcess() { return platform::kCurrentProcessPseudo; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD,
                     BOOL, DWORD options)
{
    if (sourceProcess != platform::kCurrentProcessPseudo || targetProcess != platform::kCurrentProcessPseudo) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (source == platform::kCurrentThreadPseudo) {
        if (target == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        platform::CurrentState();
        *target = platform::MakeHandle(new ThreadObject(platform::t_current.state));
        return TRUE;
    }
    platform::KernelObject* object = platform::AcquireHandle(source);
    if (object == nullptr)
        return FALSE;
    bool closeSource = (options & DUPLICATE_CLOSE_SOURCE) != 0;
    if (target == nullptr) {
        // Only closing the source is meaningful without a target.
        object->Release();
        if (!closeSource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return CloseHandle(source);
    }
    // The reference just taken belongs to the new handle.
    *target = platform::MakeHandle(object);
    if (closeSource)
        CloseHandle(source);
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (!platform::IsKnownPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<ThreadState> t = platform::AcquireThread(thread);
    if (!t)
        return FALSE;
    std::lock_guard<std::mutex> guard(t->m_lock);
    t->m_priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    std::shared_ptr<ThreadState> t = platform::AcquireThread(thread);
    if (!t)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(t->m_lock);
    return t->m_priority;
}

DWORD SuspendThread(HANDLE thread)
{
    platform::ThreadCheckpoint();
    std::shared_ptr<ThreadState> t = platform::AcquireThread(thread);
    if (!t)
        return static_cast<DWORD>(-1);
    DWORD previous;
    {
        std::lock_guard<std::mutex> guard(t->m_lock);
        previous = t->m_suspend.load();
        if (previous >= MAXIMUM_SUSPEND_COUNT) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return static_cast<DWORD>(-1);
        }
        t->m_suspend.store(previous + 1);
    }
    // A thread that suspends itself stops here until another resumes it; any
    // other thread stops at its next checkpoint.
    if (platform::IsCurrent(t))
        t->Park();
    return previous;
}

DWORD ResumeThread(HANDLE thread)
{
    platform::ThreadCheckpoint();
    std::shared_ptr<ThreadState> t = platform::AcquireThread(thread);
    if (!t)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(t->m_lock);
    DWORD previous = t->m_suspend.load();
    if (previous > 0) {
        t->m_suspend.store(previous - 1);
        if (previous == 1)
            t->m_changed.notify_all();
    }
    return previous;
}

namespace {

// The test's replacement of the wait (testhooks::SetSleepHook). Sleep reads
// the flag alone on the usual path; the function is copied under the lock so
// that a hook replaced meanwhile is never called half-assigned.
std::atomic<bool> g_sleepHooked{false};
std::mutex g_sleepHookLock;
std::function<void(DWORD)> g_sleepHook;

bool CallSleepHook(DWORD ms)
{
    if (!g_sleepHooked.load())
        return false;
    std::function<void(DWORD)> hook;
    {
        std::lock_guard<std::mutex> guard(g_sleepHookLock);
        hook = g_sleepHook;
    }
    if (!hook)
        return false;
    hook(ms);
    return true;
}

} // namespace

namespace testhooks {

void SetSleepHook(std::function<void(DWORD)> hook)
{
    std::lock_guard<std::mutex> guard(g_sleepHookLock);
    g_sleepHooked.store(static_cast<bool>(hook));
    g_sleepHook = std::move(hook);
}

} // namespace testhooks

void Sleep(DWORD ms)
{
    platform::ThreadCheckpoint();
    platform::CurrentState()->m_sleepsBegun.fetch_add(1);
    if (CallSleepHook(ms))
        return;
    if (ms == 0) {
        std::this_thread::yield();
    } else if (ms == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    platform::ThreadCheckpoint();
}

namespace testhooks {

DWORD SleepsBegun(HANDLE thread)
{
    std::shared_ptr<ThreadState> t = platform::AcquireThread(thread);
    return t ? t->m_sleepsBegun.load() : 0;
}

} // namespace testhooks
