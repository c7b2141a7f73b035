/*
 * Puts a recursive timed mutex behind the BOOL interface of the header, and lets a scope object
 * remember whether it holds the lock, so that its destructor gives back only what it took.
 */
#include "mfc/Sync.h"

#include "win32/Threads.h"

#include <chrono>

BOOL CCriticalSection::Lock(DWORD dwTimeout)
{
    // A thread that another has suspended parks here rather than in the wait.
    platform::ThreadCheckpoint();
    if (dwTimeout == INFINITE) {
        m_mutex.lock();
        return TRUE;
    }
    if (m_mutex.try_lock())
        return TRUE;
    return m_mutex.try_lock_for(std::chrono::milliseconds(dwTimeout)) ? TRUE : FALSE;
}

BOOL CCriticalSection::Unlock()
{
    m_mutex.unlock();
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject)
{
    if (m_pObject == nullptr)
        platform::MfcFault("CSingleLock: no object");
    if (bInitialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

BOOL CSingleLock::Lock(DWORD dwTimeout)
{
    if (m_bAcquired)
        return TRUE;
    m_bAcquired = m_pObject->Lock(dwTimeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // Unlocking a mutex the thread does not own is undefined, so the flag guards the call; after
    // an explicit Unlock the destructor's call does nothing.
    if (m_bAcquired) {
        m_pObject->Unlock();
        m_bAcquired = FALSE;
    }
    return TRUE;
}
