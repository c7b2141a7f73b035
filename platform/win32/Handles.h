// Kernel objects behind HANDLE values.
//
// Every kernel object of the platform (file, find search, thread, event, mutex,
// semaphore) derives from KernelObject. A HANDLE is an entry of the handle
// table that refers to one object and holds one reference to it; every use
// looks the entry up first, so a closed, stale or foreign handle fails with
// ERROR_INVALID_HANDLE instead of touching freed memory. A duplicate is a new
// entry for the same object (as on the original system, a distinct value), so
// closing one handle twice fails the second time even while another handle
// keeps the object alive. The object is deleted with its last reference.
#pragma once

#include "win32/WinTypes.h"

#include <atomic>

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 1;
constexpr DWORD DUPLICATE_SAME_ACCESS = 2;

namespace platform {

class KernelObject {
public:
    KernelObject();
    virtual ~KernelObject();
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // Waits until the object is signalled or ms milliseconds pass (INFINITE:
    // no limit). Answers WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_ABANDONED or
    // WAIT_FAILED. Objects that cannot be waited on answer WAIT_FAILED.
    virtual DWORD Wait(DWORD ms);

    void AddRef() { m_refs.fetch_add(1); }
    // Adds a reference unless the object is already on its way out.
    bool AddRefIfAlive()
    {
        long n = m_refs.load();
        while (n > 0)
            if (m_refs.compare_exchange_weak(n, n + 1))
                return true;
        return false;
    }
    // Drops one reference; deletes the object at zero. Answers the count left.
    long Release();

private:
    std::atomic<long> m_refs{1};
};

// Called by an object after it became signalled: wakes the message waits
// that wait on objects too (MsgWaitForMultipleObjects), so that they look
// again.
void NoteObjectSignalled();

// Makes a new handle for obj; the handle takes over one reference to it.
HANDLE MakeHandle(KernelObject* obj);
// A second handle for the object behind h (nullptr when h is not live).
HANDLE DuplicateObjectHandle(HANDLE h);

// Answers the object behind h when h is live (and of type T), else nullptr
// with ERROR_INVALID_HANDLE set. The object stays alive while the caller holds
// the returned reference; call Release() when done.
KernelObject* AcquireHandle(HANDLE h);

template <class T>
T* AcquireHandleAs(HANDLE h)
{
    KernelObject* obj = AcquireHandle(h);
    if (obj == nullptr)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(obj))
        return typed;
    obj->Release();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

} // namespace platform

BOOL CloseHandle(HANDLE h);
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
