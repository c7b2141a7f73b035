// Synchronisation objects of the class library: the recursive critical
// section, and CSingleLock, which holds one for a scope.
#pragma once

#include "mfc/Object.h"
#include "win32/WinTypes.h"

#include <mutex>

class CSyncObject : public CObject {
public:
    // Answer TRUE when the object was taken / released.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
    ~CSyncObject() override = default;
};

// Recursive: the owning thread may lock it again and must unlock it as many
// times. Lock with a timeout other than INFINITE answers FALSE when the
// section was not free in time.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    BOOL Lock() { return Lock(INFINITE); }
    BOOL Lock(DWORD dwTimeout) override;
    BOOL Unlock() override;

private:
    std::recursive_timed_mutex m_mutex;
};

// Holds a synchronisation object; the destructor releases it when this lock
// still holds it. One CSingleLock belongs to one thread.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // Locking again while locked answers TRUE without taking it twice.
    BOOL Lock(DWORD dwTimeout = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};
