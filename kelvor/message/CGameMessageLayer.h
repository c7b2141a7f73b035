// The older send-and-receive message layer of network play: request and
// answer messages named by a type letter and a subtype letter, carried by the
// transport behind its three header bytes. One member of the application
// object. Every send and receive half tests the session first; no session is
// ever opened in this system, so they end there.
#pragma once

#include "message/CMultiplayerSettings.h"
#include "mfc/Afx.h"

#include <atomic>
#include <cstdint>

// The layer runs on the thread that drives screens and game state. The
// transport's thread raises m_bSessionLeft and m_bSessionClosing (atomics);
// m_departedLock guards the departed-player list and the stand-in records
// that the transport's hooks write.
class CGameMessageLayer {
public:
    static constexpr int kPlayerSlots = 6;
    static constexpr int kSignalListSize = 24;
    static constexpr uint32_t kDefaultClientTimeout = 150;   // seconds

    CGameMessageLayer();
    ~CGameMessageLayer();
    CGameMessageLayer(const CGameMessageLayer&) = delete;
    CGameMessageLayer& operator=(const CGameMessageLayer&) = delete;

    // Remote objects: announces a new object (with its type and contents) to
    // the other players, and an object's removal. False outside a session.
    BOOL SendNewObject(int32_t nObjectId, BYTE nObjectType, const BYTE* pData, DWORD nSize);
    BOOL AnnounceObjectRemoval(int32_t nObjectId);
    // Broadcasts the own loading progress. False outside a session.
    BOOL SendProgress(int32_t nProgress, int32_t nTotal);
    // Sends the host's party arrangement (character slots and familiars)
    // to every client. False outside a session.
    BOOL BroadcastPartyArrangement();
    // Sends the multiplayer settings to one player, or to all when the name
    // is empty. False outside a session.
    BOOL SendMultiplayerSettings(const CString& sPlayerName);
    // A client asks the host to change a permission. False outside a session.
    BOOL SendPermissionRequest(const CString& sPlayerName, int32_t nPermission, BYTE nValue);
    // The client's settings requests to the host, the host's session option
    // bytes and a client's memory options report. False outside a session.
    BOOL SendPlayerReadyRequest(uint32_t nPlayerId, BYTE nReady);
    BOOL SendCharacterReadyRequest(int32_t nCharacter, BYTE nReady);
    BOOL SendCharacterControllerRequest(const CString& sPlayerName, int32_t nCharacter, BYTE nBroadcast,
                                        BYTE nTransfer);
    BOOL SendImportCharactersRequest(BYTE nValue);
    BOOL SendSessionFlagARequest(BYTE nValue);
    BOOL SendCharacterStatusRequest(int16_t nCharacter, BYTE nStatus);
    BOOL SendRestrictStoresRequest(BYTE nValue);
    BOOL SendSessionFlagB(BYTE nValue);
    BOOL SendSessionFlagC(BYTE nValue);
    BOOL SendMemoryLevel(uint32_t nMemoryLevel, uint32_t nMemoryAccess);
    // Characters: asks a player for one character slot's creature; fetches
    // the creatures of one slot (or all) from their controllers and sends
    // them to the other players. Nothing outside a session.
    BOOL SendCharacterDemand(int16_t nCharacter, int32_t nPlayerSlot);
    void DemandCharacters(BYTE bAll, int32_t nCharacter, BYTE bShowProgress);
    void SendCharacters(BYTE bAll, int32_t nCharacter, BYTE bShowProgress);
    // The host hands an object to a new controller. False outside a session.
    BOOL GiveControl(uint32_t nNewController, int32_t nObjectId);
    // Ends the conversation that holds the dialogue token. False outside a
    // session.
    BOOL EndDialogue();
    // Reads "Client Timeout" of [Multiplayer]: 31..9999 seconds, else 150.
    void ReadClientTimeout();

    // Stand-ins of the transport's hooks until their own work lands.
    void OnPlayerJoined(const CString& sPlayerName);
    void RemovePlayer(int32_t nPlayerID);
    // Empties the chat lines.
    void ClearChat();

    // Game time: the host broadcasts its clock ("X","A": the time and a jump
    // flag), a client asks the host to move the clock on ("X","B": ticks)
    // instead of jumping itself. False outside a session or on the wrong
    // side of it.
    BOOL SendGameTime(uint32_t nGameTime, BYTE bJumped);
    BOOL RequestAdvanceTime(uint32_t nTicks);

    // Journal forwarding: the host passes a new entry on to the other
    // machines, a client asks the host to add it. Both answer false outside a
    // session, where nobody can be reached.
    BOOL SendJournalEntry(DWORD strRef, int32_t chapter, uint32_t time);
    BOOL RequestJournalEntry(DWORD strRef, int32_t chapter, uint32_t time);
    // Rest: a client asks the host to rest, the host orders the others to
    // rest with the dream it chose (255 none). False outside a session.
    BOOL RequestRest(int32_t nAmount, uint8_t bFromStore);
    BOOL SendRest(uint8_t nDream, int32_t nAmount, uint8_t bFromStore);
    // Sends a signal (kind and code letters) to the host. False outside a
    // session.
    BOOL SendSignal(uint8_t nKind, uint8_t nCode);
    // Sends the host's weather word to the other players. False outside a
    // session.
    BOOL SendWeather(uint16_t nPackedState);

    uint8_t m_bCreatingRemoteObject = 0;   // a received object is being built: no announcements
    uint8_t m_bRemovingObject = 0;         // a removal ordered through the layer runs
    uint8_t m_bApplyingRest = 0;
    uint8_t m_bApplyingJournal = 0;        // a journal entry the host sent is added here
    uint8_t m_bInBlockingService = 0;      // ServiceBlockingRequests runs
    // Raised by the application's session-closed notification on the
    // transport's thread (the design's m_bSessionClosed).
    std::atomic<int32_t> m_bSessionClosing{0};
    CChatBuffer m_chatBuffer;
    uint8_t m_signalListSize = kSignalListSize;
    uint8_t m_signalRead = 0;
    uint8_t m_signalWrite = 0;
    uint8_t m_signalSlot[kSignalListSize];
    uint8_t m_signalKind[kSignalListSize] = {};
    uint8_t m_signalCode[kSignalListSize] = {};
    uint8_t m_bAreaQueryActive = 0;
    CString m_areaQueryName;
    DWORD m_areaQueryDeadline = 0;
    uint8_t m_areaQueryAnswer[kPlayerSlots];
    DWORD m_areaQueryPlayerId[kPlayerSlots] = {};
    CCriticalSection m_departedLock;
    DWORD m_departedPlayers[kPlayerSlots] = {};
    uint8_t m_bDepartedPending = 0;
    uint8_t m_bDialogRequestPending = 0;
    uint8_t m_bDialogReplyReady = 0;
    uint8_t m_nDialogReply = 0;
    int32_t m_nDialogReplyTicks = 0;       // counted down by the message queue's tick
    uint8_t m_bTransitionRequestPending = 0;
    uint8_t m_bTransitionReplyReady = 0;
    uint8_t m_nTransitionReply = 0;
    uint8_t m_bObjectTransitionPending = 0;
    uint8_t m_bObjectTransitionReplyReady = 0;
    uint8_t m_nObjectTransitionReply = 0;
    uint8_t m_bSyncRequested = 0;
    uint8_t m_bSyncReleased = 0;
    uint8_t m_bSyncRunning = 0;
    uint8_t m_bSyncComplete = 0;
    uint8_t m_syncRequester = 255;
    uint8_t m_bVersionMismatch = 0;
    CString m_localVersionText;
    CString m_remoteVersionText;
    uint8_t m_versionMismatchReason = 0;
    uint32_t m_clientTimeout = kDefaultClientTimeout;   // seconds
    // Raised by the application's leave request on the transport's thread
    // (the design's m_bLeaveRequested).
    std::atomic<int32_t> m_bSessionLeft{0};
    uint8_t m_bApplyingReputation = 0;
    uint8_t m_bApplyingHighlight = 0;

    // What the stand-ins were handed last (under m_departedLock): sends that
    // passed the session test, the last joined and removed players.
    int32_t m_nProgressSends = 0;
    int32_t m_nSettingsSends = 0;
    CString m_sLastJoinedName;
    int32_t m_nLastRemovedPlayer = -1;
};
