// network/: the network transport.
//
// The network transport. This system never creates its session objects, so no
// session is ever active: ServicePoll answers a negative interval, the session
// and host flags stay false and the session object stays null.
//
// Threads: the network thread polls it; the flags are atomics so that the
// thread reads what the main thread wrote without a lock.
#pragma once

#include "mfc/Afx.h"

#include <atomic>
#include <cstdint>

class CNetwork : public CObject {
public:
    CNetwork();
    ~CNetwork() override = default;

    // Services the session; answers the milliseconds to wait, negative when
    // the session ended or there is none (always, here).
    int32_t ServicePoll();

    // The player's slot 0..5, or -1 (always -1: no session has players).
    int GetSlotOfPlayer(DWORD playerId, BOOL bFlag);
    // The host player's identifier, -1 when there is none.
    DWORD GetHostPlayerId() const { return m_hostPlayerId; }

    BOOL IsSessionActive() const { return m_sessionActive.load(); }
    BOOL IsHost() const { return m_isHost.load(); }

    // A session is open (never, here).
    std::atomic<BOOL> m_sessionActive;
    // This machine hosts the session (never, here).
    std::atomic<BOOL> m_isHost;
    // The session object (an interface of the platform's play layer); never
    // created in this system.
    void* m_pSession;
    // The host player's identifier, -1 when none.
    DWORD m_hostPlayerId;
};
