// What the layer's files share: the session test, the send flags and the
// letters of every message type, kept together (type letter first, then its
// subtype letters, then its code letters).
#pragma once

#include "frame/Dravek.h"
#include "network/DkNetwork.h"

#include <cstdint>

class CMessageReader;

// The application's in-session flag.
inline BOOL IsLayerSessionOpen()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

// The application's transport (only valid while g_pDravek is set).
inline CNetwork& LayerNetwork()
{
    return g_pDravek->m_network;
}

namespace layer {

// Send flags of CNetwork::SendSpecificMessage.
constexpr DWORD kToOne = CNetwork::SEND_SPECIFIC;                                       // 0x200
constexpr DWORD kToAll = CNetwork::SEND_SPECIFIC | CNetwork::SEND_TO_ALL;               // 0x300
constexpr DWORD kToEveryone = kToAll | CNetwork::SEND_INVISIBLE;                        // 0xB00

// Loading progress.
constexpr BYTE kProgress = 'B';
constexpr BYTE kProgressReport = 'A';
// The CMessage family (not this layer's).
constexpr BYTE kMessageFamily = 'C';
// Dialogue token.
constexpr BYTE kDialogue = 'D';
constexpr BYTE kDialogueRequest = 'A';
constexpr BYTE kDialogueReply = 'B';
constexpr BYTE kDialogueEnded = 'C';
constexpr BYTE kDialogueRevoked = 'D';
constexpr BYTE kDialogueRefused = 0;
constexpr BYTE kDialogueGranted = 1;
constexpr BYTE kDialoguePending = 2;
constexpr BYTE kDialogueBusy = 3;
// Item exchange.
constexpr BYTE kExchange = 'E';
constexpr BYTE kExchangeRequest = 'A';
constexpr BYTE kExchangeAnswer = 'B';
constexpr BYTE kExchangeContainer = 'C';   // the kinds: the container exchange,
constexpr BYTE kExchangeAddToCharacter = 'D';   // an item added to a character,
constexpr BYTE kExchangeWithCharacter = 'E';    // an item swapped with a character's slot
// Chapter texts.
constexpr BYTE kChapter = 'F';
constexpr BYTE kChapterRequest = 'A';
constexpr BYTE kChapterOrder = 'B';
// Journal entries.
constexpr BYTE kJournal = 'G';
constexpr BYTE kJournalRequest = 'A';
constexpr BYTE kJournalEntry = 'B';
// The area release query and its answers.
constexpr BYTE kAreaQuery = 'I';
constexpr BYTE kAreaQueryAsk = 'A';
constexpr BYTE kAreaQueryAnswer = 'B';
constexpr BYTE kAreaQueryResult = 'C';
constexpr BYTE kAreaQueryNotAsked = 'J';   // the answers: no player or the local one,
constexpr BYTE kAreaQueryAwaited = 'A';    // asked and not answered,
constexpr BYTE kAreaQueryYes = 'B';        // it can go,
constexpr BYTE kAreaQueryNo = 'C';         // it stays
// Multiplayer settings.
constexpr BYTE kSettings = 'K';
constexpr BYTE kSettingsDemand = 'A';
constexpr BYTE kSettingsRecord = 'B';
constexpr BYTE kSettingsPermission = 'C';
constexpr BYTE kSettingsPlayerReady = 'D';
constexpr BYTE kSettingsCharacterReady = 'E';
constexpr BYTE kSettingsController = 'F';
constexpr BYTE kSettingsImport = 'G';
constexpr BYTE kSettingsFlagA = 'H';
constexpr BYTE kSettingsStatus = 'I';
constexpr BYTE kSettingsFlagB = 'J';
constexpr BYTE kSettingsFlagC = 'K';
constexpr BYTE kSettingsFlagBRequest = 'L';
constexpr BYTE kSettingsMemory = 'M';
constexpr BYTE kSettingsRestrictStores = 'N';
// Movies.
constexpr BYTE kMovie = 'M';
constexpr BYTE kMovieRequest = 'A';
constexpr BYTE kMovieOrder = 'B';
// World-map travel.
constexpr BYTE kWorldMap = 'L';
constexpr BYTE kWorldMapRequest = 'A';
constexpr BYTE kWorldMapCloseRequest = 'B';
constexpr BYTE kWorldMapStatus = 'C';
constexpr BYTE kTravelRequest = 'D';
constexpr BYTE kTravelOrder = 'E';
constexpr BYTE kRevealArea = 'F';
// Remote objects.
constexpr BYTE kObjects = 'N';
constexpr BYTE kObjectNew = 'A';
constexpr BYTE kObjectControl = 'B';
constexpr BYTE kObjectControlRequest = 'C';
constexpr BYTE kObjectControlGrant = 'D';
constexpr BYTE kObjectRemoval = 'E';
constexpr BYTE kObjectRemovalRequest = 'F';
// Characters.
constexpr BYTE kCharacters = 'O';
constexpr BYTE kCharacterDemand = 'A';
constexpr BYTE kCharacterAnswer = 'B';
constexpr BYTE kCharacterRecordDemand = 'C';
constexpr BYTE kCharacterRecordAnswer = 'D';
// Pause.
constexpr BYTE kPause = 'Q';
constexpr BYTE kPauseRequest = 'A';
constexpr BYTE kPauseState = 'B';
// Party selection.
constexpr BYTE kPartySelect = 'R';
constexpr BYTE kPartySelectRequest = 'A';
constexpr BYTE kPartySelectOrder = 'B';
// Resources.
constexpr BYTE kResources = 'S';
constexpr BYTE kResourceDemand = 'A';
constexpr BYTE kResourceAnswer = 'B';
constexpr BYTE kResourceAreaLoad = 'C';
constexpr BYTE kResourceChanged = 'D';
// Rest.
constexpr BYTE kRest = 'T';
constexpr BYTE kRestRequest = 'A';
constexpr BYTE kRestOrder = 'B';
// Signals.
constexpr BYTE kSignals = 'U';
constexpr BYTE kSignalClient = 'A';
constexpr BYTE kSignalHost = 'B';
constexpr BYTE kSignalKindClient = 'C';
constexpr BYTE kSignalKindHost = 'D';
// Synchronisation point.
constexpr BYTE kSync = 'W';
constexpr BYTE kSyncRequest = 'A';
constexpr BYTE kSyncRelease = 'B';
constexpr BYTE kSyncSignal = 'V';
// Game time.
constexpr BYTE kGameTime = 'X';
constexpr BYTE kGameTimeHost = 'A';
constexpr BYTE kGameTimeAdvance = 'B';
// Version exchange.
constexpr BYTE kVersion = 'Y';
constexpr BYTE kVersionReport = 'A';
constexpr BYTE kVersionFormat = 3;
// Weather.
constexpr BYTE kWeather = 'Z';
constexpr BYTE kWeatherState = 'A';
// Party area transition and transition through two objects.
constexpr BYTE kAreaTransition = 'a';
constexpr BYTE kAreaTransitionRequest = 'A';
constexpr BYTE kAreaTransitionReply = 'B';
constexpr BYTE kAreaTransitionDelayed = 'C';
constexpr BYTE kAreaTransitionOrder = 'D';
// The answers to a transition request.
constexpr BYTE kTransitionRefused = 0;
constexpr BYTE kTransitionDone = 1;      // the host performed it
constexpr BYTE kTransitionPending = 2;   // ask again (never sent)
constexpr BYTE kTransitionLoaded = 3;    // the area is loaded on the host, or the blocking service answered
constexpr BYTE kTransitionPopup = 4;     // the host shows a pop-up panel
constexpr BYTE kObjectTransition = 'b';
constexpr BYTE kObjectTransitionRequest = 'A';
constexpr BYTE kObjectTransitionReply = 'B';
constexpr BYTE kObjectTransitionOrder = 'C';

// The network pair (owner, remote id) of a registered object, read through
// a share that does not wait; false when the object is not here.
BOOL GetNetworkPair(int32_t nObjectId, uint32_t& nOwner, uint32_t& nRemoteId);

// An 8-bit length and that many characters, read through the reader's size
// checks.
BOOL ReadCountedName(CMessageReader& reader, CString& sName);

// Makes the screen the current one through the current screen's switch
// (nothing when it is current already or missing).
void ShowScreen(CEngineScreen* pScreen);

// Little-endian fields of a payload.
inline void PutU16(BYTE* p, uint32_t n)
{
    p[0] = static_cast<BYTE>(n);
    p[1] = static_cast<BYTE>(n >> 8);
}
inline void PutU32(BYTE* p, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(n >> (8 * i));
}
inline uint16_t GetU16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const BYTE* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace layer
