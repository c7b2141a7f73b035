#include "win32/Sync.h"

#include "win32/Threads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

struct CriticalSectionLock {
    std::recursive_mutex mutex;
};

namespace {

using Clock = std::chrono::steady_clock;

template <class Pred>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Pred pred)
{
    if (ms == INFINITE) {
        cv.wait(lock, pred);
        return true;
    }
    // A zero time-out only looks: a timed wait on the condition would still
    // enter the kernel and give up the processor once.
    if (ms == 0)
        return pred();
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}

class EventObject final : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    DWORD Wait(DWORD ms) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!WaitUntil(m_changed, guard, ms, [this] { return m_signalled; }))
            return WAIT_TIMEOUT;
        if (!m_manualReset)
            m_signalled = false;
        return WAIT_OBJECT_0;
    }

    void Set()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_signalled = true;
            if (m_manualReset)
                m_changed.notify_all();
            else
                m_changed.notify_one();
        }
        NoteObjectSignalled();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signalled = false;
    }

private:
    const bool m_manualReset;
    // m_lock guards m_signalled; m_changed is signalled when it is set.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled;
};

class SemaphoreObject final : public KernelObject {
public:
    SemaphoreObject(LONG initial, LONG maximum) : m_maximum(maximum), m_count(initial) {}

    DWORD Wait(DWORD ms) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!WaitUntil(m_changed, guard, ms, [this] { return m_count > 0; }))
            return WAIT_TIMEOUT;
        --m_count;
        return WAIT_OBJECT_0;
    }

    bool Post(LONG count, LONG* previous)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_count > m_maximum - count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return false;
        }
        if (previous != nullptr)
            *previous = m_count;
        m_count += count;
        m_changed.notify_all();
        guard.unlock();
        NoteObjectSignalled();
        return true;
    }

private:
    const LONG m_maximum;
    // m_lock guards m_count; m_changed is signalled when it rises.
    std::mutex m_lock;
    std::condition_variable m_changed;
    LONG m_count;
};

// One byte of the lock file per purpose: holding byte 0 is owning the mutex;
// every process that has the name open holds a shared lock on byte 1, so a
// creator that cannot lock byte 1 exclusively knows the name is open elsewhere.
// The locks belong to the open file (not the process), so two opens in one
// process exclude each other as two processes do.
constexpr off_t kOwnerByte = 0;
constexpr off_t kPresenceByte = 1;

bool SetFileLock(int fd, short type, off_t start, bool wait)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    int result;
    do
        result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (result == -1 && errno == EINTR);
    return result == 0;
}

class MutexObject;

// Guards the table of named mutexes open in this process.
std::mutex g_namedLock;
std::unordered_map<std::string, MutexObject*>& NamedMutexes()
{
    static auto* table = new std::unordered_map<std::string, MutexObject*>;
    return *table;
}

class MutexObject final : public KernelObject {
public:
    // fd: the open lock file of a named mutex, or -1.
    MutexObject(std::string name, int fd) : m_name(std::move(name)), m_fd(fd) {}

    ~MutexObject() override
    {
        // Closing the file gives up its locks, the ownership with them.
        if (m_fd >= 0)
            close(m_fd);
        if (!m_name.empty()) {
            std::lock_guard<std::mutex> guard(g_namedLock);
            auto it = NamedMutexes().find(m_name);
            if (it != NamedMutexes().end() && it->second == this)
                NamedMutexes().erase(it);
        }
    }

    DWORD Wait(DWORD ms) override
    {
        const DWORD me = GetCurrentThreadId();
        const Clock::time_point start = Clock::now();
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_owner == me) {
            ++m_recursion;
            return WAIT_OBJECT_0;
        }
        if (!WaitUntil(m_changed, guard, ms, [this] { return m_owner == 0; }))
            return WAIT_TIMEOUT;
        m_owner = me;
        if (m_fd < 0) {
            m_recursion = 1;
            return WAIT_OBJECT_0;
        }
        // Named: this thread now stands for the process; the other threads
        // here wait behind it while it polls for the lock file.
        Clock::duration step = std::chrono::milliseconds(1);
        for (;;) {
            if (SetFileLock(m_fd, F_WRLCK, kOwnerByte, false)) {
                m_recursion = 1;
                return WAIT_OBJECT_0;
            }
            Clock::duration pause = step;
            if (ms != INFINITE) {
                Clock::duration left = std::chrono::milliseconds(ms) - (Clock::now() - start);
                if (left <= Clock::duration::zero()) {
                    m_owner = 0;
                    m_changed.notify_one();
                    return WAIT_TIMEOUT;
                }
                pause = std::min(step, left);
            }
            guard.unlock();
            std::this_thread::sleep_for(pause);
            guard.lock();
            step = std::min<Clock::duration>(step * 2, std::chrono::milliseconds(10));
        }
    }

    bool Unlock()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_owner != GetCurrentThreadId() || m_recursion == 0) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--m_recursion == 0) {
            if (m_fd >= 0)
                SetFileLock(m_fd, F_UNLCK, kOwnerByte, false);
            m_owner = 0;
            m_changed.notify_one();
        }
        return true;
    }

    // Takes the mutex for the calling thread when nobody holds it.
    void TakeIfFree() { Wait(0); }

private:
    const std::string m_name; // empty: unnamed
    const int m_fd;
    // m_lock guards the owner (a thread id, 0 for none) and the recursion
    // count; m_changed is signalled when the owner goes.
    std::mutex m_lock;
    std::condition_variable m_changed;
    DWORD m_owner = 0;
    DWORD m_recursion = 0;
};

HANDLE CreateNamedMutex(BOOL initialOwner, const char* name)
{
    std::lock_guard<std::mutex> guard(g_namedLock);
    auto it = NamedMutexes().find(name);
    if (it != NamedMutexes().end() && it->second->AddRefIfAlive()) {
        HANDLE handle = MakeHandle(it->second);
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    std::string folder;
    if (!NamedObjectFolder(folder))
        return nullptr;
    std::string path = folder + "/" + NamedObjectFileName(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    bool exists = false;
    if (!SetFileLock(fd, F_WRLCK, kPresenceByte, false)) {
        if (errno != EAGAIN && errno != EACCES) {
            close(fd);
            SetLastError(ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        exists = true;
    }
    // Turns the probe into the shared presence lock (or waits out another
    // process's probe).
    if (!SetFileLock(fd, F_RDLCK, kPresenceByte, true)) {
        close(fd);
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto* mutex = new MutexObject(name, fd);
    NamedMutexes()[name] = mutex;
    HANDLE handle = MakeHandle(mutex);
    if (initialOwner && !exists)
        mutex->TakeIfFree();
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace

bool NamedObjectFolder(std::string& folder)
{
    const uid_t uid = getuid();
    struct stat st;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        folder = runtime;
        return true;
    }
    std::string base = "/tmp";
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/' && stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
        base = tmp;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string path = (base == "/" ? "" : base) + "/vesharn-" + std::to_string(uid);
    if (mkdir(path.c_str(), 0700) == 0)
        chmod(path.c_str(), 0700); // whatever the umask took away
    // Whoever made it, it is used only as a real folder of ours that nobody
    // else can enter.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 07777) != 0700) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    folder = path;
    return true;
}

std::string NamedObjectFileName(const char* name)
{
    std::string file;
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        hash = (hash ^ c) * 16777619u;
        if (file.size() < 128) {
            bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-';
            file.push_back(plain ? static_cast<char>(c) : '_');
        }
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return file + suffix + ".lock";
}

} // namespace platform

using platform::CriticalSectionLock;

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock = new CriticalSectionLock;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    delete section->lock;
    section->lock = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    platform::ThreadCheckpoint();
    section->lock->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    platform::ThreadCheckpoint();
    return section->lock->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock->mutex.unlock();
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    HANDLE handle = platform::MakeHandle(new platform::EventObject(manualReset != FALSE, initialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE event)
{
    auto* e = platform::AcquireHandleAs<platform::EventObject>(event);
    if (e == nullptr)
        return FALSE;
    e->Set();
    e->Release();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto* e = platform::AcquireHandleAs<platform::EventObject>(event);
    if (e == nullptr)
        return FALSE;
    e->Reset();
    e->Release();
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = platform::MakeHandle(new platform::SemaphoreObject(initialCount, maximumCount));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    auto* s = platform::AcquireHandleAs<platform::SemaphoreObject>(semaphore);
    if (s == nullptr)
        return FALSE;
    bool done = false;
    if (releaseCount <= 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    else
        done = s->Post(releaseCount, previousCount);
    s->Release();
    return done ? TRUE : FALSE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    platform::ThreadCheckpoint();
    if (name != nullptr && name[0] != '\0')
        return platform::CreateNamedMutex(initialOwner, name);
    auto* mutex = new platform::MutexObject(std::string(), -1);
    HANDLE handle = platform::MakeHandle(mutex);
    if (initialOwner)
        mutex->TakeIfFree();
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto* m = platform::AcquireHandleAs<platform::MutexObject>(mutex);
    if (m == nullptr)
        return FALSE;
    bool done = m->Unlock();
    m->Release();
    return done ? TRUE : FALSE;
}
