/*
 * Registers handle entries in one mutex-guarded set and counts references on the objects behind
 * them. MakeHandle lists a new entry, AcquireHandle checks a value against the set and takes a
 * reference for its caller, and CloseHandle delists the entry and drops the reference it held. The
 * last-error value is separate for each thread.
 */
#include "win32/Handles.h"

#include "win32/Threads.h"

#include <mutex>
#include <unordered_set>

namespace platform {
namespace {

struct HandleEntry {
    KernelObject* object;
};

// Guards the set of live handle entries.
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<HandleEntry*>& LiveHandles()
{
    // Deliberately never deleted, so handles closed during static destruction still find the set.
    static auto* live = new std::unordered_set<HandleEntry*>;
    return *live;
}

} // namespace

KernelObject::KernelObject() = default;

KernelObject::~KernelObject() = default;

DWORD KernelObject::Wait(DWORD)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

long KernelObject::Release()
{
    long left = m_refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

HANDLE MakeHandle(KernelObject* obj)
{
    auto* entry = new HandleEntry{obj};
    std::lock_guard<std::mutex> guard(TableLock());
    LiveHandles().insert(entry);
    return static_cast<HANDLE>(entry);
}

HANDLE DuplicateObjectHandle(HANDLE h)
{
    KernelObject* obj = AcquireHandle(h);
    // The reference AcquireHandle took passes to the new entry, so no Release follows.
    return obj == nullptr ? nullptr : MakeHandle(obj);
}

KernelObject* AcquireHandle(HANDLE h)
{
    auto* entry = static_cast<HandleEntry*>(h);
    // Held until the reference is taken: CloseHandle must take this lock to delist an entry before
    // deleting it.
    std::lock_guard<std::mutex> guard(TableLock());
    if (h == nullptr || h == INVALID_HANDLE_VALUE || LiveHandles().count(entry) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    KernelObject* obj = entry->object;
    if (!obj->AddRefIfAlive()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return obj;
}

} // namespace platform

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

BOOL CloseHandle(HANDLE h)
{
    auto* entry = static_cast<platform::HandleEntry*>(h);
    {
        std::lock_guard<std::mutex> guard(platform::TableLock());
        if (h == nullptr || h == INVALID_HANDLE_VALUE || platform::LiveHandles().erase(entry) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // Released outside the lock, because a destructor that closes handles would otherwise deadlock
    // on the non-recursive mutex.
    platform::KernelObject* obj = entry->object;
    delete entry;
    obj->Release();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms)
{
    platform::ThreadCheckpoint();
    platform::KernelObject* obj = platform::AcquireHandle(h);
    if (obj == nullptr)
        return WAIT_FAILED;
    // The acquired reference keeps the object alive even if another thread closes h during the
    // wait.
    DWORD result = obj->Wait(ms);
    obj->Release();
    return result;
}
