// The transport's player table (six slots and the list of players this
// machine removed), the local notices, the receive path from the session
// layer and the per-tick service of the network thread.
//
// The table is changed on the network thread (the session layer's player
// messages, silence) and on the game tick (removals, visibility, the local
// player): every read and write holds playerLock, briefly, with no other
// lock taken inside it; the frame's hooks and the windows are called after
// it is released.
#include "network/DkNetwork.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A player the session layer listed.
struct ListedPlayer {
    DWORD id;
    // Copied out of the enumeration callback, so the record doesn't depend on the session layer's
    // name pointer once EnumPlayers has returned.
    CString name;
    BOOL server;
};

BOOL CollectPlayer(DPID id, DWORD playerType, LPCDPNAME name, DWORD flags, LPVOID context)
{
    // Groups and other non-player entries are skipped. TRUE tells the session layer to go on with
    // the enumeration, so one skipped entry does not end the listing.
    if (playerType != DPPLAYERTYPE_PLAYER)
        return TRUE;
    // The context is the local vector of RefreshPlayers, handed through EnumPlayers. Only that
    // vector is touched here, because the session lock is held during the callback.
    auto* pList = static_cast<std::vector<ListedPlayer>*>(context);
    CString sName;
    if (name != nullptr && name->lpszShortNameA != nullptr)
        sName = name->lpszShortNameA;
    pList->push_back(ListedPlayer{id, sName, (flags & DPPLAYER_SERVERPLAYER) != 0});
    return TRUE;
}

// Reads the short name of a system message's name record.
CString ShortName(const DPNAME& name)
{
    return name.lpszShortNameA != nullptr ? CString(name.lpszShortNameA) : CString();
}

// The longest text a notice holds behind its count byte.
constexpr int kMaxNotice = 255;

} // namespace

// ---------------------------------------------------------------------------
// Player table

void CNetwork::SetHostSlot(int nSlot)
{
    hostSlot = nSlot;
    // Copies the id out of the table, so a slot must be filled before it is made the host slot. A
    // negative slot or an empty one gives 0xFFFFFFFF, which stands for no host.
    m_hostPlayerId = (nSlot >= 0 && playerId[nSlot] != 0) ? playerId[nSlot] : 0xFFFFFFFFu;
}

// Takes no lock itself: callers hold playerLock and keep playerCount, localSlot and the host
// fields in step. An id of 0 is what marks the slot as free.
void CNetwork::EmptySlot(int nSlot)
{
    playerId[nSlot] = 0;
    playerName[nSlot].Empty();
    playerVisible[nSlot] = 0;
    playerSeen[nSlot] = 0;
}

void CNetwork::ResetPlayers()
{
    {
        CNetworkLockHold hold(&playerLock);
        SetHostSlot(-1);
        localSlot = -1;
        playerCount = 0;
        for (int i = 0; i < MAX_PLAYERS; ++i)
            EmptySlot(i);
    }
    // The windows are set up after playerLock is released because Init takes the queue lock.
    // Window code reads player ids while it holds the queue lock, so taking the two the other way
    // round could deadlock.
    for (int i = 0; i < MAX_PLAYERS; ++i)
        window[i].Init(i);
    // The notice window belongs to no slot. Its number -1 is stored as the byte 255, which
    // GetPeerId finds out of range and answers with id 0.
    noticeWindow.Init(-1);
    if (m_pFrame != nullptr)
        m_pFrame->OnPlayersReset(joinedText, kickedText, leftText);
}

void CNetwork::ClearPlayers()
{
    CNetworkLockHold hold(&playerLock);
    for (int i = 0; i < MAX_PLAYERS; ++i)
        EmptySlot(i);
    playerCount = 0;
    m_hostPlayerId = 0xFFFFFFFFu;
}

// Returns TRUE only when the id took a free slot. A known player, a removed player and a full
// table all give FALSE, so callers can use the result to decide whether a join is news.
BOOL CNetwork::AddPlayer(DWORD dwId, const CString& sName, BOOL bServerPlayer, BOOL bVisible)
{
    if (dwId == 0) {
        ReportAssertionFailure(__LINE__, __FILE__, nullptr);
        return FALSE;
    }
    const DWORD dwLocal = localPlayerId.load();
    int nAdded = -1;
    {
        CNetworkLockHold hold(&playerLock);
        int nFree = -1;
        for (int i = 0; i < MAX_PLAYERS; ++i) {
            // The first free slot is remembered but the loop runs on, since the same id may sit in
            // a later slot and must not be entered twice.
            if (playerId[i] == 0) {
                if (nFree < 0)
                    nFree = i;
                continue;
            }
            if (playerId[i] == dwLocal)
                localSlot = i;
            if (playerId[i] == dwId) {
                // Known already: the table is only refreshed.
                playerSeen[i] = 1;
                if (bServerPlayer)
                    SetHostSlot(i);
                return FALSE;
            }
        }
        // An id in kickedId stays out even while the session layer goes on listing it, so a
        // removed player does not come back with the next poll.
        if (std::find(std::begin(kickedId), std::end(kickedId), dwId) != std::end(kickedId) || nFree < 0)
            return FALSE;
        // The id is stored before SetHostSlot runs, because that call reads it back from the slot.
        playerId[nFree] = dwId;
        playerName[nFree] = sName;
        playerVisible[nFree] = bVisible ? 1 : 0;
        playerSeen[nFree] = 1;
        if (bServerPlayer)
            SetHostSlot(nFree);
        if (dwId == dwLocal)
            localSlot = nFree;
        ++playerCount;
        nAdded = nFree;
    }
    // The slot may still carry the sequence numbers and frames of an earlier player, so its window
    // starts afresh before the frame hears of the new one.
    window[nAdded].Init(nAdded);
    if (m_pFrame != nullptr)
        m_pFrame->OnPlayerJoined(dwId, sName);
    return TRUE;
}

// Works in steps: find the slot under the lock, release it, tell the frame and pass on unsent
// traffic, then empty the slot under the lock again. FALSE means that the id is not in the table.
BOOL CNetwork::RemovePlayer(DWORD dwId, BOOL bHurry)
{
    int nSlot = -1;
    BOOL bHost = FALSE;
    {
        CNetworkLockHold hold(&playerLock);
        for (int i = 0; i < MAX_PLAYERS && nSlot < 0; ++i)
            if (dwId != 0 && playerId[i] == dwId)
                nSlot = i;
        bHost = nSlot >= 0 && nSlot == hostSlot;
    }
    if (nSlot < 0)
        return FALSE;
    // The session does not outlive its host here: removing the host's player leaves the session
    // instead of emptying one slot.
    if (bHost) {
        LeaveSession(bHurry);
        return TRUE;
    }
    if (m_pFrame != nullptr)
        m_pFrame->OnMultiplayerLeave(dwId);
    // Runs while the player is still in the table, and without playerLock, since it takes the
    // queue lock and calls into the frame.
    window[nSlot].FlushToHost();
    {
        CNetworkLockHold hold(&playerLock);
        // The lock was released in between, so the slot is checked once more. If it no longer
        // holds this id, neither the slot nor the count is touched.
        if (playerId[nSlot] == dwId) {
            EmptySlot(nSlot);
            --playerCount;
            if (localSlot == nSlot)
                localSlot = -1;
        }
    }
    return TRUE;
}

// Removes a player and records the id, so that AddPlayer refuses it from then on. An id that is
// not in the table is only recorded, with no notice.
BOOL CNetwork::KickPlayer(DWORD dwId, BOOL bHurry)
{
    BOOL bInTable = FALSE;
    BOOL bKicked = FALSE;
    CString sName;
    {
        CNetworkLockHold hold(&playerLock);
        for (int i = 0; i < MAX_PLAYERS && !bInTable; ++i)
            if (dwId != 0 && playerId[i] == dwId) {
                bInTable = TRUE;
                // The name is saved now because RemovePlayer wipes it, and the notice is written
                // afterwards.
                sName = playerName[i];
            }
        bKicked = std::find(std::begin(kickedId), std::end(kickedId), dwId) != std::end(kickedId);
    }
    if (!bInTable)
        return bKicked ? TRUE : AddKickedPlayer(dwId);
    if (!RemovePlayer(dwId, bHurry))
        return FALSE;
    // Recorded only after the removal. FALSE here means that the list is full: the player has left
    // the table, but no notice is shown.
    const BOOL bResult = AddKickedPlayer(dwId);
    if (bResult)
        AddLocalNotice(sName, kickedText);
    return bResult;
}

BOOL CNetwork::AddKickedPlayer(DWORD dwId)
{
    CNetworkLockHold hold(&playerLock);
    for (DWORD& entry : kickedId)
        if (entry == 0 || entry == dwId) {
            entry = dwId;
            return TRUE;
        }
    return FALSE;
}

BOOL CNetwork::RemoveKickedPlayer(DWORD dwId)
{
    CNetworkLockHold hold(&playerLock);
    BOOL bFound = FALSE;
    // Runs through the whole list without stopping at the first match, since an id can be held
    // more than once.
    for (DWORD& entry : kickedId)
        if (entry == dwId) {
            entry = 0;
            bFound = TRUE;
        }
    return bFound;
}

// The players are only recorded while the session lock is held; they enter
// the table after it is released, since adding one takes the queue lock.
void CNetwork::RefreshPlayers(BOOL bPoll)
{
    if (!m_sessionActive.load())
        return;
    // Without bPoll the table is rebuilt from the session's list and nobody is reported as gone.
    // With bPoll it is compared with the list, and players who are missing from it are removed
    // with a notice.
    if (!bPoll)
        ClearPlayers();
    {
        CNetworkLockHold hold(&playerLock);
        // All marks are cleared before the listing; AddPlayer sets them again for each player it
        // finds or enters. What is still 0 afterwards was not listed.
        for (BYTE& seen : playerSeen)
            seen = 0;
    }
    std::vector<ListedPlayer> listed;
    {
        CNetworkLockHold hold(&sessionLock);
        if (m_pSession == nullptr)
            return;
        m_pSession->EnumPlayers(nullptr, CollectPlayer, &listed, DPENUMPLAYERS_ALL);
    }
    for (const ListedPlayer& player : listed)
        if (player.id != 0)
            AddPlayer(player.id, player.name, player.server, FALSE);
    if (!bPoll)
        return;
    // The lock is held for one slot at a time and is free again before RemovePlayer, which takes
    // it itself and calls the frame.
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        DWORD dwId;
        CString sName;
        {
            CNetworkLockHold hold(&playerLock);
            if (playerId[i] == 0 || playerSeen[i])
                continue;
            dwId = playerId[i];
            sName = playerName[i];
        }
        if (RemovePlayer(dwId, FALSE))
            AddLocalNotice(sName, leftText);
        else
            RemoveKickedPlayer(dwId);
    }
}

// TRUE only for a change from hidden to visible, so the frame is told once and a second call for
// the same player does nothing.
BOOL CNetwork::MakePlayerVisible(DWORD dwId)
{
    BOOL bChanged = FALSE;
    {
        CNetworkLockHold hold(&playerLock);
        for (int i = 0; i < MAX_PLAYERS; ++i)
            if (dwId != 0 && playerId[i] == dwId && !playerVisible[i]) {
                playerVisible[i] = 1;
                bChanged = TRUE;
            }
    }
    if (bChanged && m_pFrame != nullptr)
        m_pFrame->OnPlayerStateChanged(dwId);
    return bChanged;
}

BOOL CNetwork::MakePlayersVisible()
{
    BOOL bChanged = FALSE;
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        DWORD dwId;
        {
            CNetworkLockHold hold(&playerLock);
            // A visible slot yields 0 just like an empty one, so only hidden players are passed
            // on. The lock ends with this block, before MakePlayerVisible takes it.
            dwId = playerVisible[i] ? 0 : playerId[i];
        }
        if (dwId != 0 && MakePlayerVisible(dwId))
            bChanged = TRUE;
    }
    return bChanged;
}

// On failure nErrorCode is 1 for a name already in the table, 3 for a lost connection or a generic
// error and 2 for other errors; success gives 0. With no active session, or no local player
// wanted, it is left unchanged.
BOOL CNetwork::CreateLocalPlayer(int& nErrorCode)
{
    if (!m_sessionActive.load() || !wantLocalPlayer) {
        localPlayerCreated = 0;
        return FALSE;
    }
    // Hidden players count too, so a name is also taken when its owner has not been published yet.
    if (GetSlotOfPlayerName(localPlayerName, TRUE) >= 0) {
        localPlayerCreated = 0;
        nErrorCode = 1;
        return FALSE;
    }
    // The DPNAME record needs writable character pointers. They point into this string, which must
    // therefore live until CreatePlayer has returned.
    std::string name = static_cast<LPCSTR>(localPlayerName);
    DPNAME dpName = {sizeof(DPNAME), 0, name.data(), name.data()};
    DPID newId = 0;
    HRESULT hr;
    {
        CNetworkLockHold hold(&sessionLock);
        hr = m_pSession != nullptr ? m_pSession->CreatePlayer(&newId, &dpName, nullptr, nullptr, 0,
                                                              m_isHost.load() ? DPPLAYER_SERVERPLAYER : 0)
                                   : DPERR_OUTOFMEMORY;
    }
    if (hr != DP_OK) {
        localPlayerCreated = 0;
        nErrorCode = (hr == DPERR_NOCONNECTION || hr == DPERR_GENERIC) ? 3 : 2;
        return FALSE;
    }
    localPlayerCreated = 1;
    // Stored before AddPlayer, which compares the new id with it to set localSlot.
    localPlayerId.store(newId);
    AddPlayer(newId, localPlayerName, m_isHost.load(), TRUE);
    nErrorCode = 0;
    return TRUE;
}

BOOL CNetwork::DestroyLocalPlayer()
{
    if (!localPlayerCreated)
        return FALSE;
    HRESULT hr;
    {
        CNetworkLockHold hold(&sessionLock);
        hr = m_pSession != nullptr ? m_pSession->DestroyPlayer(localPlayerId.load()) : DPERR_GENERIC;
    }
    if (hr != DP_OK)
        return FALSE;
    // Cleared only after the session layer has confirmed, so a failed call can be repeated.
    localPlayerCreated = 0;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Lookups

DWORD CNetwork::GetPlayerIdOfSlot(int nSlot)
{
    CNetworkLockHold hold(&playerLock);
    // A hidden player reads like an empty slot here. Code that needs the id before publication
    // uses GetRawPlayerId.
    return (nSlot >= 0 && nSlot < MAX_PLAYERS && playerVisible[nSlot]) ? playerId[nSlot] : 0;
}

DWORD CNetwork::GetKickedPlayerId(int nSlot)
{
    CNetworkLockHold hold(&playerLock);
    return (nSlot >= 0 && nSlot < MAX_PLAYERS) ? kickedId[nSlot] : 0;
}

void CNetwork::GetPlayerNameOfSlot(int nSlot, CString& sName)
{
    CNetworkLockHold hold(&playerLock);
    sName = (nSlot >= 0 && nSlot < MAX_PLAYERS && playerVisible[nSlot]) ? playerName[nSlot] : CString();
}

DWORD CNetwork::GetRawPlayerId(int nSlot)
{
    CNetworkLockHold hold(&playerLock);
    return (nSlot >= 0 && nSlot < MAX_PLAYERS) ? playerId[nSlot] : 0;
}

void CNetwork::GetRawPlayerName(int nSlot, CString& sName)
{
    CNetworkLockHold hold(&playerLock);
    sName = (nSlot >= 0 && nSlot < MAX_PLAYERS) ? playerName[nSlot] : CString();
}

DWORD CNetwork::GetPlayerIdByName(const CString& sName, BOOL bIncludeInvisible)
{
    if (sName.IsEmpty())
        return 0;
    CNetworkLockHold hold(&playerLock);
    // The first slot with this name decides. If that player is hidden and hidden ones are not
    // wanted, the answer is 0 without a look at later slots, whereas GetSlotOfPlayerName searches
    // on.
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (playerId[i] != 0 && playerName[i] == sName)
            return (playerVisible[i] || bIncludeInvisible) ? playerId[i] : 0;
    return 0;
}

int CNetwork::GetSlotOfPlayer(DWORD dwId, BOOL bIncludeInvisible)
{
    // Free slots hold id 0, so without this test a search for 0 that includes hidden players would
    // return a free slot.
    if (dwId == 0)
        return -1;
    CNetworkLockHold hold(&playerLock);
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (playerId[i] == dwId && (playerVisible[i] || bIncludeInvisible))
            return i;
    return -1;
}

int CNetwork::GetSlotOfPlayerName(const CString& sName, BOOL bIncludeInvisible)
{
    if (sName.IsEmpty())
        return -1;
    CNetworkLockHold hold(&playerLock);
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (playerId[i] != 0 && playerName[i] == sName && (playerVisible[i] || bIncludeInvisible))
            return i;
    return -1;
}

DWORD CNetwork::GetHostPlayerId()
{
    CNetworkLockHold hold(&playerLock);
    return m_hostPlayerId;
}

int CNetwork::GetLocalSlot()
{
    CNetworkLockHold hold(&playerLock);
    return localSlot;
}

int CNetwork::GetHostSlot()
{
    CNetworkLockHold hold(&playerLock);
    return hostSlot;
}

// ---------------------------------------------------------------------------
// Notices, receiving and the per-tick service

// " name: text" with its blank replaced by the count of what follows; a name
// that would make it longer than a count byte can say is cut.
void CNetwork::AddLocalNotice(const CString& sName, const CString& sText)
{
    const std::string tail = std::string(": ") + static_cast<LPCSTR>(sText);
    std::string name = static_cast<LPCSTR>(sName);
    // The blank is not counted. With a tail of 6 characters the name may keep 249, which makes 255
    // counted characters and 256 in all.
    if (name.size() + tail.size() > static_cast<size_t>(kMaxNotice))
        name.resize(tail.size() < static_cast<size_t>(kMaxNotice) ? kMaxNotice - tail.size() : 0);
    std::string text = " " + name + tail;
    text.resize(std::min(text.size(), static_cast<size_t>(kMaxNotice) + 1));
    // For the name "Ann" and the text "left", " Ann: left" has 10 characters, so the first byte
    // becomes 9.
    text[0] = static_cast<char>(text.size() - 1);
    BYTE* pFrame = CreateCopyMessage(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0,
                                     FALSE, 0);
    if (pFrame == nullptr)
        return;
    // AddReceived takes no lock itself, so it is held here. The frame passes to the window's list,
    // which frees it later.
    CNetworkLockHold hold(&queueLock);
    noticeWindow.AddReceived(0, localPlayerId.load(), pFrame,
                             static_cast<DWORD>(PIECE_HEADER_JB + text.size()));
}

void CNetwork::HandleSystemMessage(const BYTE* pData, DWORD dwSize)
{
    if (dwSize < sizeof(DPMSG_GENERIC))
        return;
    DPMSG_GENERIC generic;
    // Each message is copied into a local structure after its size check, so no field is read past
    // the buffer or at an unaligned address. The copy holds the name's pointer, not its
    // characters, so the buffer must stay until the name is read.
    std::memcpy(&generic, pData, sizeof(generic));
    switch (generic.dwType) {
    case DPSYS_CREATEPLAYERORGROUP: {
        if (dwSize < sizeof(DPMSG_CREATEPLAYERORGROUP))
            return;
        DPMSG_CREATEPLAYERORGROUP message;
        std::memcpy(&message, pData, sizeof(message));
        const CString sName = ShortName(message.dpnName);
        // The notice depends on AddPlayer's result, so a player whom a refresh has already entered
        // is not announced again.
        if (message.dpId != 0 && AddPlayer(message.dpId, sName, FALSE, FALSE))
            AddLocalNotice(sName, joinedText);
        return;
    }
    case DPSYS_DESTROYPLAYERORGROUP: {
        if (dwSize < sizeof(DPMSG_DESTROYPLAYERORGROUP))
            return;
        DPMSG_DESTROYPLAYERORGROUP message;
        std::memcpy(&message, pData, sizeof(message));
        const CString sName = ShortName(message.dpnName);
        if (RemovePlayer(message.dpId, FALSE))
            AddLocalNotice(sName, leftText);
        else
            RemoveKickedPlayer(message.dpId);
        return;
    }
    case DPSYS_SESSIONLOST:
        LeaveSession(FALSE);
        return;
    default:
        return;
    }
}

// Drains the session layer until it reports no message or an error. Each buffer is either freed
// here or handed to a window, which then owns it.
void CNetwork::SlidingWindowReceive()
{
    for (;;) {
        DWORD dwSize = 128;
        BYTE* pBuffer = new (std::nothrow) BYTE[dwSize];
        if (pBuffer == nullptr)
            return;
        DPID from = 0;
        DPID to = 0;
        HRESULT hr;
        {
            CNetworkLockHold hold(&sessionLock);
            hr = m_pSession != nullptr ? m_pSession->Receive(&from, &to, 0, pBuffer, &dwSize) : DPERR_NOMESSAGES;
            // The session layer has put the needed size into dwSize. The second call stays under
            // the same lock, so no other holder can fetch the message in between.
            if (hr == DPERR_BUFFERTOOSMALL) {
                delete[] pBuffer;
                pBuffer = new (std::nothrow) BYTE[dwSize];
                hr = pBuffer != nullptr ? m_pSession->Receive(&from, &to, 0, pBuffer, &dwSize) : DPERR_NOMEMORY;
            }
        }
        if (hr != DP_OK) {
            delete[] pBuffer;
            return;
        }
        if (from == DPID_SYSMSG) {
            // Called after the session lock is released: the handlers take the queue lock, and
            // FrameSend takes the session lock inside that one.
            HandleSystemMessage(pBuffer, dwSize);
            delete[] pBuffer;
            continue;
        }
        int nSlot = -1;
        {
            CNetworkLockHold hold(&playerLock);
            for (int i = 0; i < MAX_PLAYERS && nSlot < 0; ++i)
                if (playerId[i] == from)
                    nSlot = i;
        }
        BOOL bActive;
        {
            CNetworkLockHold hold(&queueLock);
            bActive = nSlot >= 0 && window[nSlot].active;
        }
        if (bActive)
            window[nSlot].ReceiveFrame(pBuffer, dwSize);
        else
            delete[] pBuffer;
    }
}

// Returns the wait in milliseconds until the next call, 0 to 10, or -1 when no session is active.
int32_t CNetwork::ThreadTick()
{
    if (!m_sessionActive.load())
        return -1;
    auto servicedSlot = [this](int nSlot) {
        if (GetRawPlayerId(nSlot) == 0)
            return FALSE;
        CNetworkLockHold hold(&queueLock);
        return static_cast<BOOL>(window[nSlot].active);
    };
    // Sending comes first because SendCall clears each window's activity mark. Later sends and
    // received frames set it again, and ServiceTimers reads it at the end.
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (servicedSlot(i))
            window[i].SendCall();
    SlidingWindowReceive();
    for (int i = 0; i < MAX_PLAYERS && m_sessionActive.load(); ++i) {
        if (!servicedSlot(i))
            continue;
        window[i].ServiceTimers();
        if (!window[i].IsPeerSilent())
            continue;
        const int nHost = GetHostSlot();
        const int nLocal = GetLocalSlot();
        // The host removes silent players, but not its own slot. Other machines act only on a
        // silent host, by leaving, and ignore silence from the rest.
        if (nHost >= 0 && nHost == nLocal) {
            if (i != nLocal)
                KickPlayer(GetRawPlayerId(i), FALSE);
        } else if (i == nHost) {
            LeaveSession(FALSE);
        }
    }
    if (!m_sessionActive.load())
        return -1;
    CheckSessionStatus(TRUE);
    if (!m_sessionActive.load())
        return -1;

    const DWORD dwNow = GetTickCount();
    // Computed in 64 bits so that adding 10 near the end of the tick counter does not wrap to a
    // small number.
    uint64_t nDue = static_cast<uint64_t>(dwNow) + 10;
    for (int i = 0; i < MAX_PLAYERS; ++i)
        if (servicedSlot(i)) {
            CNetworkLockHold hold(&queueLock);
            nDue = std::min<uint64_t>(nDue, window[i].nextDue);
        }
    if (nDue <= dwNow)
        return 0;
    // At tick 1000 a window due at 1004 gives 4. One due at 1200 gives 10, since nDue started at
    // 1010.
    return static_cast<int32_t>(std::min<uint64_t>(nDue - dwNow, 10));
}
