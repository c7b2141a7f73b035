#include "win32/Handles.h"

#include "win32/Threads.h"

#include <mutex>
#include <unordered_set>

namespace platform {
namespace {

// Guards the set of live kernel objects.
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<KernelObject*>& LiveObjects()
{
    static auto* live = new std::unordered_set<KernelObject*>;
    return *live;
}

} // namespace

KernelObject::KernelObject() = default;

KernelObject::~KernelObject()
{
    std::lock_guard<std::mutex> guard(TableLock());
    LiveObjects().erase(this);
}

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
    std::lock_guard<std::mutex> guard(TableLock());
    LiveObjects().insert(obj);
    return static_cast<HANDLE>(obj);
}

KernelObject* AcquireHandle(HANDLE h)
{
    auto* obj = static_cast<KernelObject*>(h);
    std::lock_guard<std::mutex> guard(TableLock());
    if (h == nullptr || h == INVALID_HANDLE_VALUE || LiveObjects().count(obj) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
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
    platform::KernelObject* obj = platform::AcquireHandle(h);
    if (obj == nullptr)
        return FALSE;
    // One reference for the acquire above, one for the handle being closed.
    obj->Release();
    obj->Release();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms)
{
    platform::ThreadCheckpoint();
    platform::KernelObject* obj = platform::AcquireHandle(h);
    if (obj == nullptr)
        return WAIT_FAILED;
    DWORD result = obj->Wait(ms);
    obj->Release();
    return result;
}
