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
// m_departedLock guards the departed-player list and the send counts that
// the transport's hooks write.
class CItem;
class CResourceName;

class CGameMessageLayer {
public:
    static constexpr int kPlayerSlots = 6;
    static constexpr int kSignalListSize = 24;
    static constexpr uint32_t kDefaultClientTimeout = 150;   // seconds
    static constexpr DWORD kHeaderSize = 3;                  // 0xFF, type letter, subtype letter
    static constexpr DWORD kWaitStepMs = 60;                 // one round of a waiting loop

    CGameMessageLayer();
    ~CGameMessageLayer();
    CGameMessageLayer(const CGameMessageLayer&) = delete;
    CGameMessageLayer& operator=(const CGameMessageLayer&) = delete;

    // Remote objects (CGameMessageLayerRemoteObjects.cpp): announces a new
    // object (with its type and contents) to the other players, and an
    // object's removal. False outside a session.
    BOOL SendNewObject(int32_t nObjectId, BYTE nObjectType, const BYTE* pData, DWORD nSize);
    BOOL AnnounceObjectRemoval(int32_t nObjectId);
    // Builds the copy of an object another machine announced ("N","A").
    BOOL OnNewObject(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // The host sends the pending control changes ("N","B"); a client applies
    // them.
    void SendControlChanges();
    BOOL OnControlChanges(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Takes control of an object: on the host at once, on a client by asking
    // the host ("N","C").
    BOOL RequestControl(int32_t nObjectId);
    BOOL OnRequestControl(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // The host's grant ("N","D") makes the new controller ask for control.
    BOOL OnGiveControl(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // An owning client asks the host ("N","F") to remove an object; the host
    // removes it on every machine ("N","E").
    BOOL OnObjectRemovalRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL RemoveObjectEverywhere(int32_t nObjectId);
    BOOL OnObjectRemoved(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // ---- Loading progress (CGameMessageLayerProgress.cpp) ----------------------
    // Broadcasts the own progress record ("B","A"). False outside a session.
    BOOL SendProgress(uint32_t nProgress, uint32_t nTotal, BYTE nStatus, uint32_t nStatusValue, BYTE bWaiting,
                      uint32_t nSecondsLeft);
    // Applies a received record to the sender's slot of the progress record;
    // the host's also sets the waiting flag and seconds left here.
    BOOL ApplyProgress(int16_t nSlot, const BYTE* pMessage, DWORD nSize);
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
    BOOL SendSessionFlagBRequest(BYTE nValue);
    BOOL SendMemoryLevel(uint32_t nMemoryLevel, uint32_t nMemoryAccess);
    // A client asks the host for the settings ("K","A") and, with bWait,
    // takes them.
    BOOL RequestMultiplayerSettings(BYTE bWait);
    // The receive halves of the "K" messages (CGameMessageLayerSettings.cpp).
    // Every one but the settings record has a fixed size; a request from a
    // player without the right to change settings, or on the wrong side of
    // the session, changes nothing (false).
    BOOL ReceiveMultiplayerSettings(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnPermissionRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnPlayerReadyRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnCharacterReadyRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnCharacterControllerRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnImportCharactersRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnSessionFlagARequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnCharacterStatusRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnSessionFlagB(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnSessionFlagC(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnSessionFlagBRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnMemoryLevel(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnRestrictStoresRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Characters: asks a player for one character slot's creature; fetches
    // the creatures of one slot (or all) from their controllers and sends
    // them to the other players. Nothing outside a session.
    BOOL SendCharacterDemand(int16_t nCharacter, int32_t nPlayerSlot);
    void DemandCharacters(BYTE bAll, int32_t nCharacter, BYTE bShowProgress);
    void SendCharacters(BYTE bAll, int32_t nCharacter, BYTE bShowProgress);
    // The full character ("O","A" demand, "O","B" answer): statistics,
    // animation, portrait icons, party record and creature data. The
    // received one replaces the creature in place, keeping its object id.
    BOOL AnswerCharacterDemand(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendCharacter(const CString& sPlayerName, int16_t nCharacter, BYTE bPresent);
    BOOL ReceiveCharacter(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Character records ("O","C" and "O","D"): a player filling its
    // character slots asks the host (bFromHost, waiting for the answer) or a
    // given player for a slot's party record and creature.
    BOOL DemandCharacterRecord(int16_t nCharacter, BYTE bFromHost, int32_t nPlayerSlot);
    BOOL AnswerCharacterRecordDemand(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    void SendCharacterRecords(BYTE bAll, int32_t nCharacter, BYTE bShowProgress);
    BOOL SendCharacterRecord(const CString& sPlayerName, int16_t nCharacter, BYTE bPresent);
    BOOL ReceiveCharacterRecord(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // The host hands an object to a new controller. False outside a session.
    BOOL GiveControl(uint32_t nNewController, int32_t nObjectId);
    // ---- Dialogue token (CGameMessageLayerDialogToken.cpp) --------------------
    // One conversation at a time: answers 0 refused, 1 granted, 2 pending
    // (ask again next tick), 3 busy or not permitted. The host decides at
    // once; a client asks the host ("D","A") and polls for "D","B".
    uint8_t RequestDialogue(uint8_t nFlag);
    BOOL AnswerDialogueRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    uint8_t OnDialogueReply(const BYTE* pMessage, DWORD nSize);
    // Ends the conversation that holds the dialogue token. False outside a
    // session.
    BOOL EndDialogue();
    // The host takes the token back ("D","D"); the holder gives it back
    // ("D","C").
    BOOL RevokeDialogue();
    BOOL OnDialogueRevoked(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnDialogueEnded(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Free play: no cut-scene mode holds the game; nobody holds the token.
    static BOOL IsFreeOfCutScene();
    static BOOL IsDialogueTokenHeld();
    // The world screen shows a pop-up panel (play paused by it).
    static BOOL IsWorldPopupOpen();
    // Free play: no cut-scene mode and nobody holds the token.
    static BOOL IsPlayFree();
    // Reads "Client Timeout" of [Multiplayer]: 31..9999 seconds, else 150.
    void ReadClientTimeout();

    // ---- Addressing, role tests and waiting (CGameMessageLayer.cpp) ----------
    // Each send gives true when the message was handed to the transport.
    // To the player in the host's slot; false (nothing sent) when that slot
    // is unknown.
    BOOL SendToHost(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize);
    // To one player by name.
    BOOL SendToPlayer(const CString& sName, BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize);
    // To every other player marked present.
    BOOL SendToAll(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize);
    // To every other player, also those not yet marked present.
    BOOL SendToEveryone(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize);
    // The name of the player in the host's slot (empty when unknown).
    static CString GetHostName();
    // Role tests of the receive halves.
    static BOOL IsHostMachine();
    static BOOL IsFromHost(int32_t nSlot);
    static BOOL HasSettingsPermission(int32_t nSlot);
    // A received message holds exactly nPayload bytes behind its head.
    static BOOL HasPayloadSize(DWORD nSize, DWORD nPayload) { return nSize == kHeaderSize + nPayload; }
    // Waits for a message of that type from the named player, answering the
    // blocking requests meanwhile, and fetches it (the caller frees it with
    // CNetwork::FreeMessage). Null when the session closed, or, with
    // bEndWhenGone, when that player left first.
    BYTE* WaitForMessage(const CString& sFrom, BYTE nType, BYTE nSubtype, BOOL bEndWhenGone, DWORD& nSize);

    // ---- Fetch, blocking requests, version (CGameMessageLayerFetch.cpp) ------
    // The first waiting message of that type from the lowest player slot
    // (a new buffer, head included, the caller's; free it with
    // CNetwork::FreeMessage), or null.
    BYTE* FetchMessageFromAnyPlayer(BYTE nType, BYTE nSubtype, int32_t& nSlot, DWORD& nSize);
    // Answers at most one waiting request of each blocking kind.
    void ServiceBlockingRequests();
    // The host tells a joining player its version text and frame rate.
    BOOL SendVersion(const CString& sPlayerName);
    // A joining client compares the host's version with its own and leaves
    // the session when they differ.
    BOOL OnVersion(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // The answering half of "K","A": the host sends the settings to the
    // sender's player.
    BOOL AnswerSettingsRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // This machine's version text, "v<major>.<minor>.<private build>".
    static CString BuildVersionText();
    void SetLocalVersionText(const CString& sText) { m_localVersionText = sText; }
    void SetRemoteVersionText(const CString& sText) { m_remoteVersionText = sText; }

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
    // ---- Resources (CGameMessageLayerResources.cpp) ---------------------------
    // A client asks the host for a resource (send) and takes the answer
    // (wait) into the temporary folder (bTemporary) or the multiplayer save
    // folder.
    BOOL DemandResourceFromServer(const CString& sName, DWORD nType, BYTE bSend, BYTE bWait, BYTE bTemporary);
    // The host answers "S","A" with the resource's data (an empty resource
    // for a type it does not hand out).
    BOOL SendDemandedResource(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL ReceiveDemandedResource(const BYTE* pMessage, DWORD nSize, BYTE bTemporary);
    // Tells every other machine to load an area too.
    BOOL SendLoadArea(const CString& sName, DWORD nType, DWORD nOptions);
    BOOL OnLoadArea(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // A client sends a changed store or world map back to the host.
    BOOL SendChangedResource(const CString& sName, DWORD nType);
    BOOL OnChangedResource(int32_t nSlot, const BYTE* pMessage, DWORD nSize);

    // ---- Chat (CGameMessageLayerChat.cpp) ------------------------------------
    // Formats a typed line with the local player's name, keeps it in the chat
    // buffer and sends it to the player it names ("name:text") or to all.
    // Outside a session the buffer gets "You talking to me?" and nothing is
    // sent.
    BOOL SendChatLine(const CString& sText);
    // Adds a received chat line (a length byte, then the line).
    BOOL OnChatLine(uint32_t nSenderId, const BYTE* pMessage, DWORD nSize);

    // ---- Signals (CGameMessageLayerSignals.cpp) -------------------------------
    // A signal is a (kind, code) pair: kind "D" goes from each client to the
    // host, any other kind from the host to every client.
    BOOL SendHostSignal(uint8_t nCode);
    BOOL SendSignal(uint8_t nKind, uint8_t nCode);
    // 1 when every player concerned has signalled; one step, taking at most
    // one waiting signal. 0xFF outside a session (nobody has signalled).
    BOOL CheckSignal(uint8_t nKind, uint8_t nCode);
    // Blocks until every player concerned has signalled; false when the
    // session closes meanwhile (at once outside a session).
    BOOL WaitForSignal(uint8_t nKind, uint8_t nCode);
    // Hands the first player that has not signalled to KickPlayer; 0xFF outside a session.
    BOOL KickPlayersWithoutSignal(uint8_t nKind, uint8_t nCode);
    // A client answers the host's signal with its own ("D", code).
    BOOL OnHostSignal(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Files a received "U","A"; a full list drops its oldest entry.
    BOOL FileSignal(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Removes every filed entry of that kind and code and packs the rest.
    BOOL ConsumeSignal(uint8_t nKind, uint8_t nCode);
    // Sends the host's weather word to the other players. False outside a
    // session.
    BOOL SendWeather(uint16_t nPackedState);

    // ---- Item exchange (CGameMessageLayerItemExchange.cpp) ---------------------
    // A player asks the owner of a container or character ("E","A") to put
    // the offered item into a slot by the game's own exchange of the kind
    // ('C' container, 'D' add to a character, 'E' swap with a character's
    // slot) and waits for the answer ("E","B"). On success the item comes
    // back as the one taken out of the slot (null for none) and the offered
    // one is freed; otherwise the item is left as it was. False, with the
    // result -1 when the owner left meanwhile, when nothing was exchanged.
    BOOL RequestItemExchange(BYTE nKind, int32_t nObjectId, int16_t nSlot, CItem*& pItem, DWORD& dwResult,
                             int16_t nAmount);
    // The owner's half: carries the request out (never while the blocking
    // service runs) and answers. False only for a request too short for
    // what it declares, which is not answered.
    BOOL AnswerItemExchange(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendItemExchangeAnswer(int32_t nSlot, BYTE nOk, CItem* pItem, DWORD dwResult);
    // Reads the answer: true when the owner carried the exchange out. A
    // message too short for what it declares changes nothing (false).
    BOOL ReceiveItemExchangeAnswer(const BYTE* pMessage, DWORD nSize, CItem*& pItem, DWORD& dwResult);

    // ---- Party transitions (CGameMessageLayerAreaTransition.cpp,
    // CGameMessageLayerObjectTransition.cpp) -----------------------------------
    // The host orders every client to move the party as it does: to a point
    // of an area ("a","D") or through a travel region ("b","C"). Objects
    // travel as their network pairs; false when one is not registered.
    BOOL SendAreaTransition(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing, const CString& sAreaName,
                            const CString& sSecondName);
    // A creature's travel asks each tick: the host moves the party at once
    // (1) or answers why not (0 refused, 3 area loaded, 4 pop-up open); a
    // client asks the host ("a","A") and answers 2 until the host's answer
    // ("a","B") is taken.
    uint8_t RequestAreaTransition(int32_t nObjectId, int32_t nX, int32_t nY, int16_t nFacing,
                                  const CString& sAreaName, const CString& sSecondName);
    BOOL AnswerAreaTransitionRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnAreaTransitionReply(const BYTE* pMessage, DWORD nSize);
    // A client follows the host's order ("a","D").
    BOOL OnAreaTransition(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    void ClearAreaTransitionRequest();
    // A script schedules a party transition 90 ticks of game time on, on
    // the host's world screen; a client asks the host to ("a","C").
    BOOL RequestDelayedTransition(int32_t nValue1, int32_t nValue2, int16_t nValue3, const CString& sFirstName,
                                  const CString& sSecondName);
    BOOL OnDelayedTransitionRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendObjectTransition(int32_t nFirstId, int32_t nSecondId, const CString& sName);
    // The object transition's request ("b","A", answer "b","B"), the host's
    // answer (only after the move it grants; permission 1 needed), a client
    // following the host's order ("b","C").
    uint8_t RequestObjectTransition(int32_t nFirstId, int32_t nSecondId, const CString& sName);
    BOOL AnswerObjectTransitionRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnObjectTransitionReply(const BYTE* pMessage, DWORD nSize);
    BOOL OnObjectTransition(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    void ClearObjectTransitionRequest();

    // ---- Player removal and departed players (CGameMessageLayerRemoval.cpp) ----
    // Removes a player by name: the host tells the others ("H","B") and the
    // player ("H","C"), waits 500 ms and drops him; a client asks the host
    // ("H","A"). False outside a session, for the host's own name or an
    // unknown host, and on the host for a name it does not know.
    BOOL KickPlayer(const CString& sPlayerName);
    // The host's half of "H","A": needs permission 6; a name longer than
    // 32 characters, or the host's own, is refused.
    BOOL OnKickRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Tells every other client but the removed player which player goes.
    void SendPlayerRemoved(const CString& sPlayerName);
    // A client's halves of "H","B" (that player leaves this machine's
    // tables) and "H","C" (this machine leaves the session); only from the
    // host.
    BOOL OnPlayerRemoved(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnRemovedFromSession(int32_t nSlot);
    // Lists a player who left; a full list (six) does not keep him. True.
    BOOL AddDepartedPlayer(int32_t nPlayerId);
    // Hands the objects of every listed player to this machine and empties
    // the list. True.
    BOOL TakeOverDepartedPlayers();

    // ---- Party arrangement (CGameMessageLayerArrangement.cpp) ----
    // The arrangement is the six character slots and the familiar list as
    // network pairs: 48 bytes, a count k and 8 k bytes. A client sends its
    // own to the host ("P","A"); the host hands over to the broadcast.
    // False outside a session or while the host is unknown.
    BOOL SendPartyArrangement();
    // The host sends its arrangement to every client ("P","B"). False
    // outside a session or on a client.
    BOOL BroadcastPartyArrangement();
    // The receive halves of "P","A" (host) and "P","B" (client, from the
    // host only) apply the arrangement; one whose size does not fit its
    // count or that names a creature twice is refused (false, nothing
    // changed), and false also when the local party cannot take it.
    BOOL OnPartyArrangementRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnPartyArrangement(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // The host closes the party-selection pop-up on every client ("P","C");
    // a client follows only the host.
    BOOL SendClosePartyPanel(BYTE nValue);
    BOOL OnClosePartyPanel(int32_t nSlot, const BYTE* pMessage, DWORD nSize);

    // ---- Game-listing replies (CGameMessageLayerListing.cpp) ----
    // The four replies to a game-listing service's queries, each a text of
    // backslash-separated keys and values; always true.
    BOOL GetListingBasics(CString& sOut);
    BOOL GetListingInfo(CString& sOut);
    BOOL GetListingRules(CString& sOut);
    BOOL GetListingPlayers(CString& sOut);
    // Every backslash becomes a slash, so that a value cannot break the
    // key and value structure.
    static void ReplaceBackslashes(CString& sText);

    // ---- Chapter, journal, movie and pause requests (CGameMessageLayerChapter.cpp,
    // CGameMessageLayerJournal.cpp, CGameMessageLayerMovie.cpp, CGameMessageLayerPause.cpp) ----
    // A client asks the host for a chapter text, a journal entry, a movie or
    // a pause; the host decides and orders every client. The requests give
    // false outside a session, on the host or while the host is unknown; the
    // orders false outside a session or on a client. A receive half refuses
    // (false, nothing changed) a message too short for what it declares, a
    // request on a client and an order that did not come from the host.
    // Shared by these: the order to every client, the test that a received
    // order is the host's, and whether a rest or movie sequence holds play.
    BOOL SendClientRequest(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize);
    BOOL SendHostOrder(BYTE nType, BYTE nSubtype, const BYTE* pPayload, DWORD nSize);
    static BOOL IsOrderFromHost(int32_t nSlot);
    static BOOL IsSequenceRunning();
    // Chapter texts ("F","A" request, "F","B" order): a chapter number and
    // its text's resource name (at most 8 characters). The host starts a
    // later chapter at once when play is free, else keeps it on the world
    // screen for later; an earlier or the current one is ignored.
    BOOL RequestChapter(BYTE nChapter, const CResourceName& cTextName);
    BOOL OnChapterRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendChapter(BYTE nChapter, const CResourceName& cTextName);
    BOOL OnChapter(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Journal entries ("G","A" request, "G","B" the host's broadcast): the
    // host adds a requested entry through the journal, which passes it on;
    // a client adds one only from the host's broadcast.
    BOOL OnJournalEntryRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnJournalEntry(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Movies ("M","A" request, "M","B" order): the host plays a requested
    // movie on every machine when play is free, else keeps it for later; the
    // two time-of-day movies every machine plays itself are never relayed.
    BOOL RequestMovie(const CResourceName& cName);
    BOOL OnMovieRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendMovie(const CResourceName& cName);
    BOOL OnMovie(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Pause ("Q","A" request: reason flag, wanted state; "Q","B" the host's
    // state: sequence-clear flag, pause state, host's player id).
    BOOL RequestPause(BYTE nReason, BYTE nState);
    BOOL OnPauseRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendPauseState(BYTE bSequenceClear, BYTE nState, uint32_t nPlayerId);
    BOOL OnPauseState(int32_t nSlot, const BYTE* pMessage, DWORD nSize);

    // ---- World-map travel, party selection and rest (CGameMessageLayerWorldMapTravel.cpp,
    // CGameMessageLayerPartySelect.cpp, CGameMessageLayerRest.cpp) ----
    // The host decides these requests while play is free (no cut-scene mode,
    // nobody holds the dialogue token, no rest or movie sequence runs on
    // the world screen) and has its world screen keep them otherwise.
    static BOOL IsFreeOfSequence();
    // World-map travel ("L"). A client asks the host to open the travel
    // screen ("L","A", with the travel-source value, of which the host takes
    // the low 16 bits) or to close it ("L","B"); the host opens or closes it
    // on every machine ("L","C": open flag, the travelling player's id, the
    // value). False outside a session or on the wrong side of it; a message
    // too short for its fields, or an order not from the host, changes
    // nothing (false).
    BOOL RequestWorldMap(uint32_t nValue);
    BOOL OnWorldMapRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL RequestCloseWorldMap();
    BOOL OnCloseWorldMapRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendWorldMapStatus(BYTE bOpen, uint32_t nPlayerId, uint32_t nValue);
    BOOL OnWorldMapStatus(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // The journey: a client sends its chosen destination ("L","D"), on
    // which the host saves under "000000000-Auto-Save" and travels; the
    // host's journey goes to every client ("L","E"). The record: area name,
    // world-map link value, entrance, direction, centre flag, travel ticks.
    BOOL SendTravelRequest(const CString& sArea, int32_t nValue, const CString& sEntrance, int16_t nDirection,
                           BYTE bCentre, DWORD nTicks);
    BOOL OnTravelRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendTravel(const CString& sArea, int32_t nValue, const CString& sEntrance, int16_t nDirection,
                    BYTE bCentre, DWORD nTicks);
    BOOL OnTravel(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // An area revealed on the world map of every machine ("L","F"; a name
    // longer than 8 characters is cut).
    BOOL SendRevealArea(const CString& sName);
    BOOL OnRevealArea(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Party selection ("R"): a client with permission 6 asks the host
    // ("R","A"); the host returns to the party-selection pop-up and tells
    // every client to ("R","B").
    BOOL RequestPartySelect();
    BOOL OnPartySelectRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendPartySelect();
    BOOL OnPartySelect(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // Rest ("T", sent by RequestRest and SendRest): the host rests on a
    // client's request or keeps it; a client rests on the host's order
    // with m_bApplyingRest set, so that it does not ask back.
    BOOL OnRestRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnRest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);

    // ---- Area release query (CGameMessageLayerAreaQuery.cpp) ----
    // The host asks every client whether an area nobody stands in can be
    // unloaded ("I","A"; bRepeat 1 sends the running query again and keeps
    // the answers so far), each client answers ("I","B": "B" yes, "C" no),
    // and the host tells them what it decided ("I","C": 1 unload, 0 keep).
    // The sends are false outside a session or on the wrong side of it; a
    // receive half is false for a message too short for what it declares,
    // from the wrong sender or on the wrong side, and then changes nothing.
    BOOL SendAreaQuery(const CString& sAreaName, BYTE bRepeat);
    BOOL OnAreaQuery(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendAreaQueryAnswer(const CString& sAreaName, BYTE bYes);
    BOOL OnAreaQueryAnswer(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL SendAreaQueryResult(const CString& sAreaName, BYTE nDecision);
    BOOL OnAreaQueryResult(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL ResetAreaQuery();
    // Every asked player has answered, or the players have changed since
    // the query was sent.
    BOOL IsAreaQueryAnswered();
    // Every asked player answered yes and the players are the same.
    BOOL IsAreaQueryAgreed();

    // ---- Synchronisation point, game time and weather (CGameMessageLayerSync.cpp,
    // CGameMessageLayerGameTime.cpp, CGameMessageLayerWeather.cpp) ----
    // A client at a synchronisation point asks the host for an exchange
    // ("W","A"); the host runs it with host signal "V" and, once every
    // client has answered, releases the client that asked ("W","B").
    BOOL RequestSync();
    BOOL OnSyncRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // False, with nothing sent and the exchange left running, when no
    // requester is recorded.
    BOOL SendSyncRelease();
    BOOL OnSyncRelease(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // A client follows the host's clock ("X","A") when it is more than 5
    // ticks off or the host jumped; the host moves its clock on for a
    // client that asks ("X","B").
    BOOL OnGameTime(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    BOOL OnAdvanceTimeRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize);
    // A client hands the host's weather word ("Z","A") to its weather.
    BOOL OnWeather(int32_t nSlot, const BYTE* pMessage, DWORD nSize);

    uint8_t m_bCreatingRemoteObject = 0;   // a received object is being built: no announcements
    // Bit n: the record of character slot n was demanded ("O","C") and its
    // answer not yet taken; a record answers only such a demand.
    uint8_t m_characterRecordsDemanded = 0;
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

    // Sends that passed the session test (under m_departedLock); outside a
    // session they stay 0.
    int32_t m_nProgressSends = 0;
    int32_t m_nSettingsSends = 0;

private:
    // A client's request to the host: false outside a session, on the host
    // or while the host is unknown.
    BOOL SendRequestToHost(BYTE nSubtype, const BYTE* pPayload, DWORD nSize);
    // Who may change a setting: on the host a sender with permission 6, on
    // a client only the host.
    static BOOL MayChangeSettings(int32_t nSlot);
    // The signal check's steps: who is asked, who has signalled, the first
    // player still missing (-1 none) and filing one waiting signal of his.
    static void InitSignalFlags(uint8_t nKind, BYTE flags[kPlayerSlots]);
    void MarkSignals(uint8_t nKind, uint8_t nCode, BYTE flags[kPlayerSlots]) const;
    static int32_t FindMissingPlayer(const BYTE flags[kPlayerSlots], CString& sName);
    BOOL FileWaitingSignal(const CString& sName);
};
