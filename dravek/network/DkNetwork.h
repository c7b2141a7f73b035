// network/: the network transport.
//
// The network transport: the session layer's connection, session and player
// table (DkNetwork.cpp, DkNetworkPlayers.cpp), the message format with its
// send and receive operations (DkNetworkMessages.cpp) and the sliding window
// that makes the session layer's datagrams a reliable, ordered stream to each
// player (DkNetworkWindow.cpp).
//
// The session and lobby objects come from the platform's DirectPlay layer,
// whose creation fails in the program: there every operation that needs one
// takes its failure path, no session opens and the network thread only
// sleeps. Tests plug a loopback in behind the platform.
//
// The transport reaches the game only through its frame's network slots
// (OnPlayersReset to OnNetworkMessage); a transport without a frame calls no
// hook.
//
// Threads and locks. The screens and the game tick call the connection,
// send and fetch operations; the network thread runs ThreadTick and
// everything below it. Three critical sections, always taken in this order:
//  - queueLock guards every window's lists, buffers, timers and counters;
//  - sessionLock guards every call on a session or lobby object and the two
//    object pointers;
//  - playerLock guards the player table (ids, names, flags, the removed
//    list, localSlot, hostSlot, m_hostPlayerId). It is held only briefly and
//    no other lock is taken while it is held.
// No hook is called while the session or player lock is held. The session
// and host flags and localPlayerId are atomics read by the network thread;
// the other connection fields are written by the screens.
#pragma once

#include "mfc/Afx.h"
#include "dplay/DPlay.h"
#include "win32/Win32.h"

#include <atomic>
#include <cstdint>
#include <list>

class CDravek;
class CNetwork;

// Holds a critical section for one scope.
class CNetworkLockHold {
public:
    explicit CNetworkLockHold(CRITICAL_SECTION* pSection) : m_pSection(pSection) { EnterCriticalSection(pSection); }
    ~CNetworkLockHold() { LeaveCriticalSection(m_pSection); }
    CNetworkLockHold(const CNetworkLockHold&) = delete;
    CNetworkLockHold& operator=(const CNetworkLockHold&) = delete;

private:
    CRITICAL_SECTION* m_pSection;
};

// One entry of a window's lists and buffers: the frame and who sends it to
// whom. The record owns its frame (allocated with new[]).
struct CNetworkRecord {
    DWORD senderId = 0;
    DWORD receiverId = 0;
    BYTE* frame = nullptr;
    DWORD size = 0;
};

// The sliding window to the player of one slot (or the notice window, player
// number 255, which never transmits). Every member is guarded by the owning
// transport's queueLock.
class CNetworkWindow {
public:
    enum { WINDOW_SIZE = 32 };
    static constexpr DWORD WINDOW_TIMEOUT = 2200;
    static constexpr DWORD SILENCE_TIMEOUT = 15000;
    static constexpr DWORD IDLE_INTERVAL = 500;
    // Frame kinds (byte 0).
    enum { FRAME_DATA = 0, FRAME_ACK = 1, FRAME_NAK = 2, FRAME_UNSEQUENCED = 3 };
    // Signatures of a record's frame (bytes 6 and 7).
    enum { SIGNATURE_NONE = 0, SIGNATURE_JM = 1, SIGNATURE_JB = 2, SIGNATURE_MG = 3 };

    CNetworkWindow();
    ~CNetworkWindow();
    CNetworkWindow(const CNetworkWindow&) = delete;
    CNetworkWindow& operator=(const CNetworkWindow&) = delete;

    // ---- Sliding window (DkNetworkWindow.cpp) --------------------------------
    void Init(int nPlayerNumber);
    void Clear();
    void AddOutgoing(DWORD dwSender, DWORD dwReceiver, BYTE* pFrame, DWORD dwSize, BOOL bTakeLock);
    void AddReceived(DWORD dwSender, DWORD dwReceiver, BYTE* pFrame, DWORD dwSize);
    void SendCall();
    void FrameSend(BYTE nKind, WORD nSequence);
    void ReceiveFrame(BYTE* pFrame, DWORD dwSize);
    void ServiceTimers();
    BOOL IsPeerSilent() const;
    void FlushToHost();
    // b lies in the circular half-open interval [a, c).
    static BOOL Between(WORD a, WORD b, WORD c);

    // ---- Reading the received list (DkNetworkMessages.cpp) ---------------------
    // The caller holds the queue lock for these.
    // The head record forms a complete message.
    BOOL IsHeadComplete() const;
    // Removes the head message and answers its joined data (new[], the
    // caller's), or null when it is not complete or memory ran out.
    BYTE* TakeHead(DWORD& dwSender, DWORD& dwReceiver, BYTE& bCompressed, DWORD& dwLength);
    // The first complete specific message of that type and subtype: whether
    // there is one, and removing it (everything before it stays).
    BOOL IsSpecificComplete(BYTE nType, BYTE nSubtype) const;
    BYTE* TakeSpecific(BYTE nType, BYTE nSubtype, BYTE& bCompressed, DWORD& dwLength);

    // The signature of a record's frame; NONE for a frame too short to hold one.
    static int GetSignature(const CNetworkRecord& record);
    // The piece count of a "JM" frame (unsigned).
    static WORD GetPieceCount(const CNetworkRecord& record);

    // The owning transport (set by its constructor).
    CNetwork* m_pNetwork;

    // ---- Fields, in order ---------------------------------------------------
    BYTE active;
    BYTE playerNumber;
    WORD ackExpected;
    WORD nextFrameToSend;
    WORD frameExpected;
    WORD tooFar;
    CNetworkRecord outBuffer[WINDOW_SIZE];
    CNetworkRecord inBuffer[WINDOW_SIZE];
    std::list<CNetworkRecord> receivedList;
    std::list<CNetworkRecord> outgoingList;
    BYTE timerRunning[WINDOW_SIZE];
    DWORD timerDeadline[WINDOW_SIZE];
    BYTE arrived[WINDOW_SIZE];
    WORD nBuffered;
    BYTE noNak;
    DWORD timeout;
    DWORD ackDeadline;
    BYTE ackTimerRunning;
    BYTE activity;
    DWORD nextDue;
    DWORD silenceDeadline;
    DWORD idleDeadline;

private:
    // The player id this window talks to, and whether it is the local player.
    DWORD GetPeerId() const;
    BOOL IsLocalPeer() const;
    // Deadlines: a retransmission or acknowledgement deadline past
    // 0xFFFFFBFF is due at once (0); an idle or silence deadline that would
    // overflow never comes (0xFFFFFFFF).
    static DWORD TimerDeadline(DWORD dwNow, DWORD dwDelay);
    static DWORD WatchDeadline(DWORD dwNow, DWORD dwDelay);
    void ResetCounters();
    // Appends the blocks of a packed frame as records of their own.
    void UnpackInto(std::list<CNetworkRecord>& list, const CNetworkRecord& record);
    // The first complete specific message of that type: its first record and
    // its number of records.
    BOOL FindSpecific(BYTE nType, BYTE nSubtype, std::list<CNetworkRecord>::const_iterator& at,
                      int& nRecords) const;
    // Joins the data of the message whose first record is at `it` (count
    // records), removes them and answers the data (null: no memory).
    BYTE* TakeMessageAt(std::list<CNetworkRecord>::iterator it, int nRecords, DWORD& dwLength);
    // Stops the program: a record that cannot be where it is.
    void ReportMisordering(const CNetworkRecord& record) const;
    static void FreeList(std::list<CNetworkRecord>& list);
};

class CNetwork : public CObject {
public:
    enum { MAX_SERVICE_PROVIDERS = 4, MAX_MODEMS = 20, MAX_SESSIONS = 64, MAX_PLAYERS = 6 };
    enum { MAX_PIECE_DATA = 1024, COMPRESS_THRESHOLD = 128 };
    enum { PIECE_HEADER_JM = 12, PIECE_HEADER_JB = 8 };
    // Service-provider kinds (bits).
    enum { PROVIDER_IPX = 1, PROVIDER_SERIAL = 2, PROVIDER_MODEM = 4, PROVIDER_TCPIP = 8 };
    // Send flags.
    static constexpr DWORD SEND_TO_ALL = 0x100;
    static constexpr DWORD SEND_SPECIFIC = 0x200;
    static constexpr DWORD SEND_COMPRESSED = 0x400;
    static constexpr DWORD SEND_INVISIBLE = 0x800;
    // A stated uncompressed length from this on is refused (the plain form's
    // first byte would stop being 0).
    static constexpr DWORD MAX_UNCOMPRESSED = 0x1000000;
    // JoinSession's error codes.
    enum { JOIN_FAILED = 3, JOIN_BAD_PASSWORD = 4 };

    CNetwork();
    ~CNetwork() override;
    CNetwork(const CNetwork&) = delete;
    CNetwork& operator=(const CNetwork&) = delete;

    // The frame whose network slots the transport calls (null: none).
    void SetFrame(CDravek* pFrame) { m_pFrame = pFrame; }

    // ---- Session objects and connection (DkNetwork.cpp) ----------------------
    BOOL CreateDirectPlay(const GUID& provider, IDirectPlay3A** ppObject);
    BOOL CreateLobby(IDirectPlayLobby2A** ppObject);
    BOOL EnumerateServiceProviders();
    BOOL GetServiceProviderType(int nIndex, int& nKind);
    BOOL SetServiceProviderIndex(int nIndex);
    void UnselectServiceProvider();
    BOOL SelectServiceProvider(BOOL bHosting);
    void ReleaseDirectPlay();
    BOOL BuildAddress(BOOL bHosting);

    BOOL ModemsInstalled();
    void EnumerateModems();
    int FindModem(const CString& sName);
    BOOL GetModemName(int nIndex, CString& sName);
    BOOL SelectModem(int nIndex);
    void UnselectModem();
    BOOL SetBaudRate(DWORD dwRate);
    BOOL SetComPort(DWORD dwPort);
    BOOL SetFlowControl(DWORD dwMode);
    BOOL SetParity(DWORD dwMode);
    BOOL SetStopBits(DWORD dwMode);

    void SetSessionOptions(BOOL bKeepAlive);
    BOOL LaunchFromLobby();

    BOOL EnumerateSessions(BOOL bAsynchronous, BOOL bStop);
    BOOL StopSessionEnumeration();
    BOOL SelectSession(int nIndex);
    void UnselectSession();
    BOOL SelectFirstSession();
    BOOL SelectedSessionNeedsPassword();
    BOOL GetSessionName(int nIndex, CString& sName);
    BOOL GetSessionGuid(int nIndex, GUID& guid);
    BOOL HostSession();
    BOOL JoinSession(int& nErrorCode);
    void SetMaxPlayers(int nCount);
    BOOL SetSessionDesc();
    BOOL CheckSessionStatus(BOOL bPoll);
    void LeaveSession(BOOL bHurry);
    void CloseSession();

    // ---- Messages (DkNetworkMessages.cpp) -------------------------------------
    BOOL SendSpecificMessage(const CString& sTo, DWORD dwFlags, BYTE nType, BYTE nSubtype, const BYTE* pPayload,
                             DWORD dwLength);
    BOOL SendMessageToPlayers(const CString& sTo, DWORD dwFlags, const BYTE* pData, DWORD dwLength);
    int AddMessageToWindow(DWORD dwPlayerId, DWORD dwFlags, const BYTE* pData, DWORD dwLength);
    BYTE* CreateCopyMessage(const BYTE* pData, DWORD dwLength, BYTE bCompressed, BOOL bWindowed, WORD nPieces);
    // The buffers these answer are new[] and the caller's (FreeMessage).
    BYTE* FetchSpecificMessage(const CString& sFrom, BYTE nType, BYTE nSubtype, DWORD& dwLength);
    BOOL IsSpecificMessageWaiting(const CString& sFrom, BYTE nType, BYTE nSubtype);
    BYTE* FetchMessage(int& nSenderSlot, int& nLocalSlot, DWORD& dwLength);
    BOOL IsMessageWaiting();
    BOOL FreeMessage(BYTE* pBuffer);
    BYTE* UncompressMessage(const BYTE* pBuffer, DWORD& dwLength);

    // ---- Players and service (DkNetworkPlayers.cpp) ------------------------------
    void ResetPlayers();
    void ClearPlayers();
    BOOL AddPlayer(DWORD dwId, const CString& sName, BOOL bServerPlayer, BOOL bVisible);
    BOOL RemovePlayer(DWORD dwId, BOOL bHurry);
    BOOL KickPlayer(DWORD dwId, BOOL bHurry);
    BOOL AddKickedPlayer(DWORD dwId);
    BOOL RemoveKickedPlayer(DWORD dwId);
    void RefreshPlayers(BOOL bPoll);
    BOOL MakePlayerVisible(DWORD dwId);
    BOOL MakePlayersVisible();
    BOOL CreateLocalPlayer(int& nErrorCode);
    BOOL DestroyLocalPlayer();

    DWORD GetPlayerIdOfSlot(int nSlot);
    // The id that slot's removed-player entry holds (0 for none or a bad slot).
    DWORD GetKickedPlayerId(int nSlot);
    void GetPlayerNameOfSlot(int nSlot, CString& sName);
    DWORD GetRawPlayerId(int nSlot);
    void GetRawPlayerName(int nSlot, CString& sName);
    DWORD GetPlayerIdByName(const CString& sName, BOOL bIncludeInvisible);
    int GetSlotOfPlayer(DWORD dwId, BOOL bIncludeInvisible);
    int GetSlotOfPlayerName(const CString& sName, BOOL bIncludeInvisible);
    // The host player's id, -1 when there is none.
    DWORD GetHostPlayerId();
    int GetLocalSlot();
    int GetHostSlot();

    int32_t ThreadTick();
    void SlidingWindowReceive();
    // Adds a local notice ("name: text") to the notice window.
    void AddLocalNotice(const CString& sName, const CString& sText);

    BOOL IsSessionActive() const { return m_sessionActive.load(); }
    BOOL IsHost() const { return m_isHost.load(); }
    // The local player's identifier (0 while there is no session).
    DWORD GetLocalPlayerId() const { return localPlayerId.load(); }

    // ---- Connection and session fields ----------------------------------------
    IDirectPlay3A* m_pSession;  // the session object; null without one
    IDirectPlayLobby2A* lobby;
    GUID applicationGuid;
    BYTE lobbyCheckEnabled;
    BYTE lobbyLaunchTried;
    BYTE providersListed;
    BYTE providerSelected;
    int32_t selectedProvider;
    int32_t providerCount;
    BYTE* providerConnection[MAX_SERVICE_PROVIDERS];
    DWORD providerConnectionSize[MAX_SERVICE_PROVIDERS];
    CString providerName[MAX_SERVICE_PROVIDERS];
    GUID providerGuid[MAX_SERVICE_PROVIDERS];
    BYTE connectionReady;
    BYTE modemsListed;
    BYTE modemSelected;
    int32_t selectedModem;
    int32_t modemCount;
    CString modemName[MAX_MODEMS];
    CString ipAddress;
    CString phoneNumber;
    DWORD comPort;
    DWORD baudRate;
    DWORD stopBits;
    DWORD parity;
    DWORD flowControl;
    BYTE addressValid;
    BYTE* address;
    DWORD addressSize;
    BYTE sessionsListed;
    BYTE sessionSelected;
    int32_t selectedSession;
    int32_t sessionCount;
    CString sessionName[MAX_SESSIONS];
    GUID sessionGuid[MAX_SESSIONS];
    BYTE sessionNeedsPassword[MAX_SESSIONS];
    GUID joinGuid;
    BYTE sessionNameSet;
    CString newSessionName;
    BYTE usePassword;
    CString password;
    BYTE acceptingPlayers;
    // The description built for opening and changing a session; its two
    // string pointers are set only for the duration of a call.
    DPSESSIONDESC2 sessionDesc;
    BYTE* fetchedDesc;
    DWORD fetchedDescSize;
    std::atomic<BOOL> m_sessionActive;  // in a session
    std::atomic<BOOL> m_isHost;         // this machine created the session
    int32_t maxPlayers;
    DWORD sessionFlags;
    BYTE lobbyLaunchAllowed;
    BYTE sessionOptionsSet;
    CString joinedText;
    CString leftText;
    CString kickedText;
    BYTE wantLocalPlayer;
    BYTE localPlayerCreated;
    std::atomic<DWORD> localPlayerId;
    CString localPlayerName;

    // ---- Player table (playerLock) ----------------------------------------------
    int32_t playerCount;
    CString playerName[MAX_PLAYERS];
    DWORD playerId[MAX_PLAYERS];
    BYTE playerVisible[MAX_PLAYERS];
    BYTE playerSeen[MAX_PLAYERS];
    DWORD kickedId[MAX_PLAYERS];
    int32_t localSlot;
    int32_t hostSlot;
    // The host player's id (the id in hostSlot), -1 when none.
    DWORD m_hostPlayerId;

    CNetworkWindow window[MAX_PLAYERS];
    CNetworkWindow noticeWindow;
    CRITICAL_SECTION queueLock;
    CRITICAL_SECTION sessionLock;
    CRITICAL_SECTION playerLock;

private:
    friend class CNetworkWindow;

    CDravek* m_pFrame;

    // The selected provider's kind, 0 when none.
    int GetSelectedProviderKind();
    // Open with the still-connecting repetition, under the session lock.
    HRESULT OpenSession(DPSESSIONDESC2& desc, DWORD dwFlags);
    void ClearSessionList();
    void ClearProviderList();
    void ReleaseSessionObjects();
    // hostSlot and the id it publishes (player lock held).
    void SetHostSlot(int nSlot);
    void EmptySlot(int nSlot);
    // Hands a system message of the session layer to the player table.
    void HandleSystemMessage(const BYTE* pData, DWORD dwSize);
    // Session-layer callbacks.
    static BOOL EnumConnectionsCallback(LPCGUID provider, LPVOID connection, DWORD connectionSize, LPCDPNAME name,
                                        DWORD flags, LPVOID context);
    static BOOL EnumSessionsCallback(LPCDPSESSIONDESC2 session, LPDWORD timeOut, DWORD flags, LPVOID context);
    static BOOL EnumModemAddressCallback(REFGUID dataType, DWORD dataSize, LPCVOID data, LPVOID context);
};
