// The older send-and-receive message layer. No session is ever opened, so the
// sends have nobody to reach; the flags and the chat lines are kept.
#pragma once

#include "mfc/Afx.h"

#include <atomic>
#include <cstdint>

// m_cLock guards the player table and the chat lines; the two flags are set
// on the network thread and read on the timer thread.
class CGameMessageLayer {
public:
    CGameMessageLayer();
    ~CGameMessageLayer();
    CGameMessageLayer(const CGameMessageLayer&) = delete;
    CGameMessageLayer& operator=(const CGameMessageLayer&) = delete;

    // Broadcasts the own progress fields to the session.
    void SendProgress(int32_t nProgress, int32_t nTotal);
    // Sends the multiplayer settings to one player, or to all when empty.
    void SendMultiplayerSettings(const CString& sPlayerName);
    void OnPlayerJoined(const CString& sPlayerName);
    // Drops a player (under the layer's lock).
    void RemovePlayer(int32_t nPlayerID);
    // Empties the chat lines.
    void ClearChat();

    // Journal forwarding: the host passes a new entry on to the other
    // machines, a client asks the host to add it. Both answer false outside a
    // session, where nobody can be reached.
    BOOL SendJournalEntry(DWORD strRef, int32_t chapter, uint32_t time);
    BOOL RequestJournalEntry(DWORD strRef, int32_t chapter, uint32_t time);

    CCriticalSection m_cLock;
    CStringList m_lChatLines;
    std::atomic<int32_t> m_bSessionLeft{0};
    std::atomic<int32_t> m_bSessionClosing{0};
    // Raised while a client adds an entry the host sent, so that the journal
    // adds it here instead of sending it back.
    BOOL m_bApplyingJournal = FALSE;

    // What was handed to the layer last (no session carries it anywhere);
    // under m_cLock.
    int32_t m_nProgressSends = 0;
    int32_t m_nSettingsSends = 0;
    CString m_sLastJoinedName;
    int32_t m_nLastRemovedPlayer = -1;
};
