// The multiplayer settings messages: the host's settings record and the
// clients' requests to change one setting.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenCreateChar.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenMultiPlayer.h"

namespace {

// Gives the running game's settings, or null before the application or its game exists. The
// pointer leads into the game object, so callers neither delete it nor keep it beyond the game's
// life. The receive halves test for null once, in CanReceive, and then dereference the result
// freely.
CMultiplayerSettings* Settings()
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return nullptr;
    return &g_pKelvorDravek->m_pVtxGame->m_multiplayerSettings;
}

} // namespace

// Marshals the host's settings into one record and sends it to the named player, or to everyone
// when the name is empty. Handlers that change a setting call it with an empty name to spread the
// result. TRUE means that the record was built and handed to the network, not that it arrived.
BOOL CGameMessageLayer::SendMultiplayerSettings(const CString& sPlayerName)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    CMultiplayerSettings* pSettings = Settings();
    if (pSettings == nullptr)
        return FALSE;
    uint8_t* pData = nullptr;
    uint32_t nSize = 0;
    // Marshal hands over an array that this method then owns. Nothing may return between the null
    // test and the delete[] below, or the record leaks.
    pSettings->Marshal(&pData, &nSize);
    if (pData == nullptr)
        return FALSE;
    if (sPlayerName.IsEmpty())
        SendToEveryone(layer::kSettings, layer::kSettingsRecord, pData, nSize);
    else
        SendToPlayer(sPlayerName, layer::kSettings, layer::kSettingsRecord, pData, nSize);
    delete[] pData;
    // The lock is taken only after the send, so the network call does not run under it. It covers
    // the counter until the method returns, and the counter goes up once per record, whether for
    // one player or for everyone.
    CSingleLock lock(&m_departedLock, TRUE);
    ++m_nSettingsSends;
    return TRUE;
}

BOOL CGameMessageLayer::AnswerSettingsRequest(int32_t nSlot, const BYTE* /*pMessage*/, DWORD /*nSize*/)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    CString sName;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sName);
    // An empty name has to stop here: passed on, it would mean "everyone" to
    // SendMultiplayerSettings, and one slot without a name would cause a broadcast.
    if (sName.IsEmpty())
        return FALSE;
    return SendMultiplayerSettings(sName);
}

// ---------------------------------------------------------------------------
// Client requests

BOOL CGameMessageLayer::SendRequestToHost(BYTE nSubtype, const BYTE* pPayload, DWORD nSize)
{
    // All the client requests below pass through this test, so on the host they return FALSE
    // without sending anything.
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    return SendToHost(layer::kSettings, nSubtype, pPayload, nSize);
}

// Sends the demand and, when bWait is exactly 1, blocks in WaitForMessage for the host's record
// and applies it before returning. With any other value it returns as soon as the demand is sent,
// so the settings may still be the old ones.
BOOL CGameMessageLayer::RequestMultiplayerSettings(BYTE bWait)
{
    if (!SendRequestToHost(layer::kSettingsDemand, nullptr, 0))
        return FALSE;
    if (bWait != 1)
        return TRUE;
    DWORD nSize = 0;
    BYTE* pAnswer = WaitForMessage(GetHostName(), layer::kSettings, layer::kSettingsRecord, FALSE, nSize);
    if (pAnswer == nullptr)
        return FALSE;
    CNetwork& net = LayerNetwork();
    // The waited message is handed straight to the receive half, which accepts a record only from
    // the host. The host's slot is therefore looked up here and passed as the sender.
    ReceiveMultiplayerSettings(net.GetSlotOfPlayer(net.GetHostPlayerId(), FALSE), pAnswer, nSize);
    // The answer belongs to the network's allocator and goes back through FreeMessage, after the
    // record has been read out of it.
    net.FreeMessage(pAnswer);
    return TRUE;
}

BOOL CGameMessageLayer::SendPermissionRequest(const CString& sPlayerName, int32_t nPermission, BYTE nValue)
{
    // This test comes before the payload is built because LayerNetwork dereferences g_pDravek,
    // which may be null when no session is open. SendRequestToHost would test too late.
    if (!IsLayerSessionOpen())
        return FALSE;
    // Bytes 0-3 hold the player id, 4-7 the permission index and 8 the value, which makes the 9
    // bytes that OnPermissionRequest demands. The player travels as an id, and the receiver turns
    // it back into a slot with SlotOfPlayerId.
    BYTE payload[9];
    layer::PutU32(payload, LayerNetwork().GetPlayerIdByName(sPlayerName, FALSE));
    layer::PutU32(payload + 4, static_cast<uint32_t>(nPermission));
    payload[8] = nValue;
    return SendRequestToHost(layer::kSettingsPermission, payload, sizeof(payload));
}

BOOL CGameMessageLayer::SendPlayerReadyRequest(uint32_t nPlayerId, BYTE nReady)
{
    BYTE payload[5];
    layer::PutU32(payload, nPlayerId);
    payload[4] = nReady;
    return SendRequestToHost(layer::kSettingsPlayerReady, payload, sizeof(payload));
}

BOOL CGameMessageLayer::SendCharacterReadyRequest(int32_t nCharacter, BYTE nReady)
{
    BYTE payload[5];
    layer::PutU32(payload, static_cast<uint32_t>(nCharacter));
    payload[4] = nReady;
    return SendRequestToHost(layer::kSettingsCharacterReady, payload, sizeof(payload));
}

BOOL CGameMessageLayer::SendCharacterControllerRequest(const CString& sPlayerName, int32_t nCharacter,
                                                       BYTE nBroadcast, BYTE nTransfer)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    // Bytes 0-3 hold the character slot, 4-7 the player id, 8 the broadcast byte and 9 the
    // transfer byte. OnCharacterControllerRequest reads the same offsets, so both sides must
    // change together.
    BYTE payload[10];
    layer::PutU32(payload, static_cast<uint32_t>(nCharacter));
    layer::PutU32(payload + 4, LayerNetwork().GetPlayerIdByName(sPlayerName, FALSE));
    payload[8] = nBroadcast;
    payload[9] = nTransfer;
    return SendRequestToHost(layer::kSettingsController, payload, sizeof(payload));
}

BOOL CGameMessageLayer::SendImportCharactersRequest(BYTE nValue)
{
    return SendRequestToHost(layer::kSettingsImport, &nValue, 1);
}

BOOL CGameMessageLayer::SendSessionFlagARequest(BYTE nValue)
{
    return SendRequestToHost(layer::kSettingsFlagA, &nValue, 1);
}

BOOL CGameMessageLayer::SendCharacterStatusRequest(int16_t nCharacter, BYTE nStatus)
{
    // The character slot takes only two bytes here, unlike the four of the ready request: slot 5
    // with status 2 is sent as 5, 0, 2.
    BYTE payload[3];
    layer::PutU16(payload, static_cast<uint16_t>(nCharacter));
    payload[2] = nStatus;
    return SendRequestToHost(layer::kSettingsStatus, payload, sizeof(payload));
}

BOOL CGameMessageLayer::SendSessionFlagBRequest(BYTE nValue)
{
    // The request has its own subtype. kSettingsFlagB is the host's order to its clients, which
    // the host itself refuses in OnSessionFlagB.
    return SendRequestToHost(layer::kSettingsFlagBRequest, &nValue, 1);
}

BOOL CGameMessageLayer::SendMemoryLevel(uint32_t nMemoryLevel, uint32_t nMemoryAccess)
{
    BYTE payload[8];
    layer::PutU32(payload, nMemoryLevel);
    layer::PutU32(payload + 4, nMemoryAccess);
    return SendRequestToHost(layer::kSettingsMemory, payload, sizeof(payload));
}

BOOL CGameMessageLayer::SendRestrictStoresRequest(BYTE nValue)
{
    return SendRequestToHost(layer::kSettingsRestrictStores, &nValue, 1);
}

// ---------------------------------------------------------------------------
// The host's session option bytes

BOOL CGameMessageLayer::SendSessionFlagB(BYTE nValue)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    return SendToAll(layer::kSettings, layer::kSettingsFlagB, &nValue, 1);
}

BOOL CGameMessageLayer::SendSessionFlagC(BYTE nValue)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    return SendToAll(layer::kSettings, layer::kSettingsFlagC, &nValue, 1);
}

// ---------------------------------------------------------------------------
// Receive halves

BOOL CGameMessageLayer::MayChangeSettings(int32_t nSlot)
{
    // Lets one handler serve both directions: on the host the sender needs the settings
    // permission, while on a client only the host's word counts.
    return IsHostMachine() ? HasSettingsPermission(nSlot) : IsFromHost(nSlot);
}

namespace {

// The layer's session and the settings of the running game.
BOOL CanReceive()
{
    // Handlers must call this first. After it they use LayerNetwork, Settings() and
    // g_pKelvorDravek->m_pVtxGame without further null tests.
    return IsLayerSessionOpen() && Settings() != nullptr;
}

// Whether the player in the sender's slot controls that character slot.
BOOL ControlsCharacter(int32_t nSlot, int32_t nCharacter)
{
    // The range test has to stay on the left, so that a slot number taken from a message never
    // reaches the lookup when it is negative or too large.
    return nCharacter >= 0 && nCharacter < CMultiplayerSettings::SLOT_COUNT &&
           Settings()->GetCharacterControlledByPlayer(nCharacter) == nSlot;
}

// The slot of a player id (0 names nobody: -1).
int32_t SlotOfPlayerId(uint32_t nId)
{
    return nId == 0 ? -1 : LayerNetwork().GetSlotOfPlayer(nId, FALSE);
}

} // namespace

BOOL CGameMessageLayer::ReceiveMultiplayerSettings(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || IsHostMachine() || !IsFromHost(nSlot) ||
        !HasPayloadSize(nSize, CMultiplayerSettings::SETTINGS_RECORD_SIZE))
        return FALSE;
    // Unmarshal gets the message from its header on, whereas the other handlers step over
    // kHeaderSize before reading their fields.
    return Settings()->Unmarshal(pMessage, nSize);
}

// A request for player id 0 changes the default permissions; one naming the
// local player also changes the local permission set.
BOOL CGameMessageLayer::OnPermissionRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !HasPayloadSize(nSize, 9) || !MayChangeSettings(nSlot))
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const uint32_t nId = layer::GetU32(p);
    const uint32_t nIndex = layer::GetU32(p + 4);
    // The index is compared unsigned, so one test covers both ends: a sent -1 arrives as
    // 4294967295 and is refused. Only after this is the cast back to int32_t harmless.
    if (nIndex >= static_cast<uint32_t>(CGamePermission::PERMISSION_COUNT))
        return FALSE;
    if (nId != 0 && nId == LayerNetwork().GetLocalPlayerId())
        g_pKelvorDravek->m_pVtxGame->m_permissions.SetPermission(static_cast<int32_t>(nIndex), p[8]);
    Settings()->SetPermission(SlotOfPlayerId(nId), static_cast<int32_t>(nIndex), p[8], TRUE);
    return TRUE;
}

BOOL CGameMessageLayer::OnPlayerReadyRequest(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !IsHostMachine() || !HasPayloadSize(nSize, 5))
        return FALSE;
    // Only a player of the session has a place in the ready list: any other
    // id would run the list out of room, which ends the program.
    const uint32_t nId = layer::GetU32(pMessage + kHeaderSize);
    // The membership test applies only to marking a player ready. Clearing the mark with 0 also
    // passes for an id that no longer has a slot, such as that of a player who has left.
    if (pMessage[kHeaderSize + 4] != 0 && SlotOfPlayerId(nId) < 0)
        return FALSE;
    Settings()->SetPlayerReady(nId, pMessage[kHeaderSize + 4], TRUE);
    return TRUE;
}

BOOL CGameMessageLayer::OnCharacterReadyRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !HasPayloadSize(nSize, 5) || (!IsHostMachine() && !IsFromHost(nSlot)))
        return FALSE;
    const int32_t nCharacter = static_cast<int32_t>(layer::GetU32(pMessage + kHeaderSize));
    // The right comes from controlling the character, not from the settings permission: a player
    // may mark only a character whose controller is the sender's own slot.
    if (!ControlsCharacter(nSlot, nCharacter))
        return FALSE;
    Settings()->SetCharacterReady(nCharacter, pMessage[kHeaderSize + 4], TRUE);
    // On the host this spreads the new state to everyone. On a client, which handles the same
    // message when it comes from the host, the call returns FALSE at once, so no record is echoed
    // back.
    SendMultiplayerSettings(CString());
    return TRUE;
}

BOOL CGameMessageLayer::OnCharacterControllerRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !HasPayloadSize(nSize, 10) || !MayChangeSettings(nSlot))
        return FALSE;
    const BYTE* p = pMessage + kHeaderSize;
    const int32_t nCharacter = static_cast<int32_t>(layer::GetU32(p));
    // Only the range is tested, not who controls the slot, because a sender with the right to
    // change settings may reassign another player's character. Player id 0 becomes slot -1 below.
    if (nCharacter < 0 || nCharacter >= CMultiplayerSettings::SLOT_COUNT)
        return FALSE;
    Settings()->SetCharacterControlledByPlayer(nCharacter, SlotOfPlayerId(layer::GetU32(p + 4)), p[8], p[9]);
    SendMultiplayerSettings(CString());
    return TRUE;
}

BOOL CGameMessageLayer::OnImportCharactersRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !HasPayloadSize(nSize, 1) || !MayChangeSettings(nSlot))
        return FALSE;
    // The setting knows three values and stops the program on any other.
    const BYTE nValue = pMessage[kHeaderSize];
    if (nValue != 1 && nValue != 3 && nValue != 7)
        return FALSE;
    Settings()->SetImportCharacters(nValue);
    SendMultiplayerSettings(CString());
    return TRUE;
}

BOOL CGameMessageLayer::OnSessionFlagARequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !HasPayloadSize(nSize, 1) || !MayChangeSettings(nSlot))
        return FALSE;
    Settings()->SetSessionFlagA(pMessage[kHeaderSize], TRUE);
    SendMultiplayerSettings(CString());
    return TRUE;
}

BOOL CGameMessageLayer::OnCharacterStatusRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !IsHostMachine() || !HasPayloadSize(nSize, 3))
        return FALSE;
    // The cast through int16_t restores the sign: bytes 255, 255 become -1, which
    // ControlsCharacter then refuses.
    const int32_t nCharacter = static_cast<int16_t>(layer::GetU16(pMessage + kHeaderSize));
    if (!ControlsCharacter(nSlot, nCharacter))
        return FALSE;
    Settings()->SignalCharacterStatus(nCharacter, pMessage[kHeaderSize + 2], FALSE, TRUE);
    return TRUE;
}

// The party set-up flag: a client on a screen that allows it moves to the
// multiplayer screen for the set-up.
BOOL CGameMessageLayer::OnSessionFlagB(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || IsHostMachine() || !IsFromHost(nSlot) || !HasPayloadSize(nSize, 1))
        return FALSE;
    const BYTE nValue = pMessage[kHeaderSize];
    // The flag is stored before any of the screen tests, so a client that stays on its present
    // screen still knows it.
    Settings()->SetSessionFlagB(nValue);
    if (nValue != 1)
        return TRUE;
    CKelvorDravek* pApp = g_pKelvorDravek;
    CVtxScreenMultiPlayer* pMulti = pApp->m_pScreenMultiPlayer;
    // This must precede the comparison with the current screen: if both were null they would
    // compare equal, and the branch would dereference a null screen.
    if (pMulti == nullptr)
        return TRUE;
    CEngineScreen* pCurrent = pApp->GetCurrentScreen();
    if (pCurrent == pMulti) {
        // A repeated order finds entry mode 1 already set and does not initialise the screen
        // again.
        if (pMulti->m_entryMode != 1) {
            pMulti->m_entryMode = 1;
            // On the switching path below, too, the mode is set and initialised first, and
            // SelectEngine comes last, so the screen is prepared before it is selected. The load,
            // character creation and connection screens are left alone.
            pMulti->InitMode(1);
        }
    } else if (pCurrent == nullptr || (pCurrent != pApp->m_pScreenLoad && pCurrent != pApp->m_pScreenCreateChar &&
                                       pCurrent != pApp->m_pScreenConnection)) {
        pApp->m_pVtxGame->areaPointer = 4;
        pMulti->m_entryMode = 1;
        pMulti->InitMode(1);
        pApp->SelectEngine(pMulti);
    }
    return TRUE;
}

BOOL CGameMessageLayer::OnSessionFlagC(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || IsHostMachine() || !IsFromHost(nSlot) || nSize < kHeaderSize + 1)
        return FALSE;
    Settings()->SetSessionFlagC(pMessage[kHeaderSize]);
    return TRUE;
}

// Refused silently (true) without the right to change settings.
BOOL CGameMessageLayer::OnSessionFlagBRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !IsHostMachine() || nSize < kHeaderSize + 1)
        return FALSE;
    if (HasSettingsPermission(nSlot))
        Settings()->SetSessionFlagB(pMessage[kHeaderSize]);
    return TRUE;
}

// The host's memory options settle on the lowest of all machines.
BOOL CGameMessageLayer::OnMemoryLevel(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !IsHostMachine() || nSize < kHeaderSize + 8)
        return FALSE;
    CVtxGame* pGame = g_pKelvorDravek->m_pVtxGame;
    const uint32_t nLevel = layer::GetU32(pMessage + kHeaderSize);
    const uint32_t nAccess = layer::GetU32(pMessage + kHeaderSize + 4);
    BOOL bChanged = FALSE;
    // Each value only ever goes down, and the two are judged separately. With a host level of 3, a
    // report of 1 lowers it to 1, and a later report of 2 changes nothing. The comparison is
    // unsigned, so a very large report cannot turn into a negative level.
    if (nAccess < static_cast<uint32_t>(pGame->m_options.m_memoryAccess)) {
        pGame->m_options.m_memoryAccess = static_cast<int32_t>(nAccess);
        bChanged = TRUE;
    }
    if (nLevel < static_cast<uint32_t>(pGame->m_options.m_memoryLevel)) {
        pGame->m_options.m_memoryLevel = static_cast<int32_t>(nLevel);
        bChanged = TRUE;
    }
    // One record goes out even when both values fell, and none when neither did, so reports that
    // change nothing cause no traffic.
    if (bChanged)
        SendMultiplayerSettings(CString());
    return TRUE;
}

BOOL CGameMessageLayer::OnRestrictStoresRequest(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!CanReceive() || !HasPayloadSize(nSize, 1) || !MayChangeSettings(nSlot))
        return FALSE;
    Settings()->SetRestrictStores(pMessage[kHeaderSize]);
    SendMultiplayerSettings(CString());
    return TRUE;
}
