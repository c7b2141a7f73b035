// What the players of a network session agree on. The host is the authority:
// it stores each change and sends the whole record to every player when
// asked; a client sends each change to the host as a request and takes it
// over when the host's record comes back. Outside a session every change is
// ignored.
#include "message/CMultiplayerSettings.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "gamescreens/VtxScreenStore.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cstring>
#include <new>

namespace {

// The record behind the message's three head bytes.
constexpr uint32_t kMessageHeadSize = 3;
constexpr uint32_t kPlayerRecordSize = 20;
// Both the longest area name the record can carry and the fixed width of its field.
constexpr int kAreaNameLength = 8;

// Null while there is no application object. Code that has passed InSession may use the result
// untested, since that check already implies the pointer.
CNetwork* Network()
{
    return g_pDravek != nullptr ? &g_pDravek->m_network : nullptr;
}

BOOL InSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

// Also FALSE outside a session, so a single test covers both conditions.
BOOL IsSessionHost()
{
    return InSession() && g_pDravek->m_network.IsHost();
}

CGameMessageLayer* Layer()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
}

// The settings go to every player.
void Broadcast()
{
    if (CGameMessageLayer* pLayer = Layer())
        pLayer->SendMultiplayerSettings(CString());
}

// The player id in a player slot, 0 without a visible player there.
uint32_t VisiblePlayerId(int32_t playerSlot)
{
    // Slot -1 is legal input from the callers and ends here as player id 0, the value used
    // throughout for "no player".
    if (playerSlot < 0 || playerSlot >= CMultiplayerSettings::SLOT_COUNT || Network() == nullptr)
        return 0;
    return Network()->GetPlayerIdOfSlot(playerSlot);
}

uint32_t LocalPlayerId()
{
    return Network() != nullptr ? Network()->GetLocalPlayerId() : 0;
}

void PutU32(uint8_t*& p, uint32_t n)
{
    // Low byte first; the cursor is left behind the fourth byte, so calls can simply follow one
    // another.
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<uint8_t>(n >> (8 * i));
}

// The counterpart of PutU32. It does no bounds check of its own and relies on the size test at the
// top of Unmarshal.
uint32_t GetU32(const uint8_t*& p)
{
    const uint32_t n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return n;
}

} // namespace

CMultiplayerSettings::CMultiplayerSettings()
{
    InitializeSettings();
}

void CMultiplayerSettings::InitializeSettings()
{
    // Every set allows only modifying characters, but the host's slot 0
    // allows everything.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        // The whole set is written first, since doing it after the single right would wipe that
        // right out again in the other slots.
        playerPermissions[i].SetAllPermissions(i == 0 ? 1 : 0);
        playerPermissions[i].SetPermission(CGamePermission::MODIFY_CHARACTERS, 1);
    }
    defaultPermissions.SetAllPermissions(0);
    defaultPermissions.SetPermission(CGamePermission::MODIFY_CHARACTERS, 1);

    // The host controls every character slot at first.
    const uint32_t controller = IsSessionHost() ? LocalPlayerId() : 0;
    // Outside a session, or on a client, controller is 0, which leaves the character slots without
    // a controller until a record or a later change names one.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        readyPlayers[i] = 0;
        characterController[i] = controller;
        characterReady[i] = 0;
        characterStatus[i] = 0;
    }
    charactersCleared = 0;
    // One of the three values, 1, 3 and 7, that SetImportCharacters accepts.
    importCharacters = 7;
    restrictStores = 1;
    acceptNewPlayers = 1;
    optionB = 0;
    optionC = 1;
    dialogueOwner = 0;
    dialogueOwnerExtra = 0;
    dialogueOwnerActive = 0;
    storeOwnerActive = 0;
    storeOwner = 0;
    joinedFlag = 0;
}

// ---- Readers ---------------------------------------------------------------------------------

uint8_t CMultiplayerSettings::GetPermission(int32_t playerSlot, int32_t index)
{
    // Slot -1 is let through on purpose: it asks for the default permissions.
    if (playerSlot < -1 || playerSlot >= SLOT_COUNT || index < 0 || index >= CGamePermission::PERMISSION_COUNT)
        return 0;
    // Slot -1 and slots without a visible player have id 0 and end here, so the array below is not
    // indexed with -1.
    if (VisiblePlayerId(playerSlot) == 0)
        return defaultPermissions.GetPermission(index);
    return playerPermissions[playerSlot].GetPermission(index);
}

BOOL CMultiplayerSettings::GetPlayerReady(int32_t playerSlot)
{
    if (playerSlot < 0 || playerSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__, "CMultiplayerSettings::GetPlayerReady: Bad Player Slot.");
        return FALSE;
    }
    const uint32_t playerId = VisiblePlayerId(playerSlot);
    // Blank entries of the ready list hold 0, so searching for id 0 would report an empty slot as
    // ready.
    if (playerId == 0)
        return FALSE;
    // The list is kept by player id, not by slot: the player of slot 2 may well stand in entry 0,
    // so the entries have to be searched.
    for (uint32_t ready : readyPlayers)
        if (ready == playerId)
            return TRUE;
    return FALSE;
}

// The player slot, among the visible players, of the character slot's
// controller; -1 when it has none.
int32_t CMultiplayerSettings::GetCharacterControlledByPlayer(int32_t characterSlot)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__,
                               "CMultiplayerSettings::GetCharacterControlledByPlayer: Bad Character Slot.");
        return -1;
    }
    const uint32_t playerId = characterController[characterSlot];
    if (playerId == 0 || Network() == nullptr)
        return -1;
    return Network()->GetSlotOfPlayer(playerId, FALSE);
}

uint8_t CMultiplayerSettings::GetCharacterReady(int32_t characterSlot)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__, "CMultiplayerSettings::GetCharacterReady: Bad Character Slot.");
        return 0;
    }
    return characterReady[characterSlot];
}

uint8_t CMultiplayerSettings::GetCharacterStatus(int32_t characterSlot)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__, "CMultiplayerSettings::GetCharacterStatus: Bad Character Slot.");
        return 0;
    }
    return characterStatus[characterSlot];
}

// Puts one player in control of the character slots for a while. There is a single backup, so a
// second call before RestoreControllers would overwrite the original controllers with the
// temporary ones. Nothing is sent to other machines.
void CMultiplayerSettings::SaveControllers(uint32_t playerId)
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        savedControllers[i] = characterController[i];
        characterController[i] = playerId;
    }
}

// Needs an earlier SaveControllers, whose copy it puts back. Like that call it changes this
// machine alone and does not broadcast.
void CMultiplayerSettings::RestoreControllers()
{
    for (int i = 0; i < SLOT_COUNT; ++i)
        characterController[i] = savedControllers[i];
}

// ---- Changes ---------------------------------------------------------------------------------

void CMultiplayerSettings::SetPermission(int32_t playerSlot, int32_t index, uint8_t value, BOOL broadcast)
{
    if (!InSession())
        return;
    const uint32_t playerId = VisiblePlayerId(playerSlot);
    // A client changes nothing here and waits for the host's record. The request names the player
    // instead of giving a slot number; with slot -1 the name stays empty.
    if (!Network()->IsHost()) {
        CString sName;
        if (playerSlot >= 0 && playerSlot < SLOT_COUNT)
            Network()->GetPlayerNameOfSlot(playerSlot, sName);
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendPermissionRequest(sName, index, value);
        return;
    }
    // Without a visible player in the slot the change goes to the default set, which
    // ResetPlayerPermissions later copies to a player.
    CGamePermission& target = playerId != 0 ? playerPermissions[playerSlot] : defaultPermissions;
    // The host keeps every right in the table; its own set takes the value.
    uint8_t stored = value;
    // If the host sets one of its own rights to 0, the table still stores 1 while the game's
    // m_permissions receives the 0.
    if (playerId != 0 && playerId == LocalPlayerId()) {
        stored = 1;
        if (CVtxGame* pGame = Game())
            pGame->m_permissions.SetPermission(index, value);
    }
    target.SetPermission(index, stored);
    // Some rights bring others along: LEADER turns on the whole set, BUY_AND_SELL also DIALOGUE.
    // This works in one direction, so taking LEADER away removes that right alone and leaves the
    // others as they are.
    if (value == 1 && index == CGamePermission::LEADER)
        target.SetAllPermissions(stored);
    else if (value == 1 && index == CGamePermission::BUY_AND_SELL)
        target.SetPermission(CGamePermission::DIALOGUE, stored);
    // With broadcast FALSE the other players learn of the change with the next record that is
    // sent, which lets a caller make several changes and send once.
    if (broadcast)
        Broadcast();
}

void CMultiplayerSettings::ResetPlayerPermissions(int32_t playerSlot, BOOL broadcast)
{
    // Unlike SetPermission, a client's call is dropped here and does not become a request.
    if (!IsSessionHost() || playerSlot < 0 || playerSlot >= SLOT_COUNT)
        return;
    playerPermissions[playerSlot] = defaultPermissions;
    if (broadcast)
        Broadcast();
}

void CMultiplayerSettings::SetPlayerReady(uint32_t playerId, BOOL ready, BOOL broadcast)
{
    if (!InSession())
        return;
    if (!Network()->IsHost()) {
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendPlayerReadyRequest(playerId, ready ? 1 : 0);
        return;
    }
    // Each matching entry is blanked and the gap is left in place: removing 5 from 5, 9, 7 gives
    // 0, 9, 7. A player who was not listed causes no broadcast.
    if (!ready) {
        BOOL bRemoved = FALSE;
        for (uint32_t& entry : readyPlayers)
            if (entry == playerId) {
                entry = 0;
                bRemoved = TRUE;
            }
        if (bRemoved && broadcast)
            Broadcast();
        return;
    }
    // A player already listed must not take a second entry, and as nothing changes nothing is
    // sent.
    for (uint32_t entry : readyPlayers)
        if (entry == playerId)
            return;
    // The first blank entry is reused: adding 4 to 0, 9, 7 gives 4, 9, 7. The assertion below is
    // reached when no entry is blank.
    for (uint32_t& entry : readyPlayers)
        if (entry == 0) {
            entry = playerId;
            if (broadcast)
                Broadcast();
            return;
        }
    ReportAssertionFailure(__LINE__, __FILE__, "CMultiplayerSettings::SetPlayerReady: No blank slot for new player!");
}

void CMultiplayerSettings::SetCharacterControlledByPlayer(int32_t characterSlot, int32_t playerSlot, BOOL broadcast,
                                                          BOOL transfer)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__,
                               "CMultiplayerSettings::SetCharacterControlledByPlayer: Bad Character Slot.");
        return;
    }
    // Player slot -1 passes this test and means "no player". A client forwards it with an empty
    // name, while the host turns it away further down.
    if (playerSlot < -1 || playerSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__,
                               "CMultiplayerSettings::SetCharacterControlledByPlayer: Bad player slot.");
        return;
    }
    if (!InSession())
        return;
    const uint32_t playerId = VisiblePlayerId(playerSlot);
    CGameMessageLayer* pLayer = Layer();
    if (!Network()->IsHost()) {
        CString sName;
        if (playerId != 0)
            Network()->GetPlayerNameOfSlot(playerSlot, sName);
        if (pLayer != nullptr)
            pLayer->SendCharacterControllerRequest(sName, characterSlot, broadcast ? 1 : 0, transfer ? 1 : 0);
        return;
    }
    // The host leaves a character in status 2 with its controller, and does not hand a slot to a
    // player it cannot see.
    if (characterStatus[characterSlot] == 2 || playerId == 0)
        return;
    if (characterController[characterSlot] != playerId) {
        // A character every machine holds is first fetched from its old
        // controller and sent to the others.
        if (characterStatus[characterSlot] == 1 && transfer && pLayer != nullptr) {
            // Both calls have to come before the assignment below, while characterController still
            // names the old controller.
            pLayer->DemandCharacters(0, characterSlot, 0);
            pLayer->SendCharacters(0, characterSlot, 0);
        }
        characterController[characterSlot] = playerId;
    }
    // Holds because a player id of 0 has already returned above, so a successful change does not
    // leave the slot without a controller.
    DK_ASSERT(characterController[characterSlot] != 0);
    if (broadcast)
        Broadcast();
    CVtxGame* pGame = Game();
    // This is reached even when the controller was already the right one, so repeating the call
    // during a running game gives control again.
    if (optionB == 0 && pGame != nullptr && pGame->m_gameInProgress.load() != 0 && pLayer != nullptr)
        pLayer->GiveControl(playerId, pGame->GetCharacterSlot(static_cast<int16_t>(characterSlot)));
}

void CMultiplayerSettings::SetCharacterReady(int32_t characterSlot, BOOL ready, BOOL broadcast)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__, "CMultiplayerSettings::SetCharacterReady: Bad Character Slot.");
        return;
    }
    if (!InSession())
        return;
    if (!Network()->IsHost()) {
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendCharacterReadyRequest(characterSlot, ready ? 1 : 0);
        return;
    }
    // Any nonzero BOOL is stored as 1, so the byte in the record is 0 or 1.
    characterReady[characterSlot] = ready ? 1 : 0;
    if (broadcast)
        Broadcast();
}

// Empties the game's character slot unless this machine's player controls it.
void CMultiplayerSettings::ClearCharacterUnlessLocal(int32_t characterSlot)
{
    if (characterController[characterSlot] == LocalPlayerId())
        return;
    if (CVtxGame* pGame = Game())
        pGame->ClearCharacterSlot(static_cast<int16_t>(characterSlot));
}

void CMultiplayerSettings::SignalCharacterStatus(int32_t characterSlot, uint8_t signal, BOOL force, BOOL broadcast)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__,
                               "CMultiplayerSettings::SignalCharacterStatus: Bad Character Slot.");
        return;
    }
    if (!InSession())
        return;
    // Taken before the host test because both sides use it: a client reports signals just for
    // characters it controls, and the host uses it to decide whether it must ask for the
    // character.
    const BOOL bLocalControl = characterController[characterSlot] == LocalPlayerId();
    CGameMessageLayer* pLayer = Layer();
    if (!Network()->IsHost()) {
        if (bLocalControl && pLayer != nullptr)
            pLayer->SendCharacterStatusRequest(static_cast<int16_t>(characterSlot), signal);
        return;
    }
    // Standing before the switch, this drops the ready mark for any signal, even one the switch
    // does not know.
    characterReady[characterSlot] = 0;
    // Signal 8 leads to status 2, signals 9 and 12 to status 0, and signals 10 and 11 to status 1,
    // the last with a condition.
    switch (signal) {
    case 8:
        characterStatus[characterSlot] = 2;
        ClearCharacterUnlessLocal(characterSlot);
        break;
    case 9:
    case 12:
        characterStatus[characterSlot] = 0;
        ClearCharacterUnlessLocal(characterSlot);
        break;
    case 10:
    case 11:
        // When another player controls the character and force is off, the status stays as it was
        // and the character is demanded from the controller's player slot. It becomes 1 at once if
        // the host controls it or the caller forces it.
        if (bLocalControl || force)
            characterStatus[characterSlot] = 1;
        else if (pLayer != nullptr)
            pLayer->SendCharacterDemand(static_cast<int16_t>(characterSlot),
                                        GetCharacterControlledByPlayer(characterSlot));
        break;
    default:
        break;
    }
    if (broadcast)
        Broadcast();
}

void CMultiplayerSettings::SetImportCharacters(uint8_t value)
{
    if (!InSession())
        return;
    DK_ASSERT(value == 1 || value == 3 || value == 7);
    // The value is tested before the host check, so a client does not send a bad one as a request
    // either. The return covers the case where execution continues after the assertion.
    if (value != 1 && value != 3 && value != 7)
        return;
    if (!Network()->IsHost()) {
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendImportCharactersRequest(value);
        return;
    }
    importCharacters = value;
    Broadcast();
}

void CMultiplayerSettings::SetRestrictStores(uint8_t value)
{
    if (!InSession())
        return;
    if (!Network()->IsHost()) {
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendRestrictStoresRequest(value);
        return;
    }
    restrictStores = value;
    Broadcast();
}

// While 0 the session is described as closed to new players.
void CMultiplayerSettings::SetSessionFlagA(uint8_t value, BOOL broadcast)
{
    if (!InSession())
        return;
    if (!Network()->IsHost()) {
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendSessionFlagARequest(value);
        return;
    }
    acceptNewPlayers = value;
    // The network's copy is set before the description, so that the description can go out with
    // the new value.
    Network()->acceptingPlayers = value;
    Network()->SetSessionDesc();
    if (broadcast)
        Broadcast();
}

// A client stores the value directly and sends no request, unlike with the settings above. The
// host sends just this flag and not the whole record, although the record carries it as well.
void CMultiplayerSettings::SetSessionFlagB(uint8_t value)
{
    if (!InSession())
        return;
    optionB = value;
    if (Network()->IsHost())
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendSessionFlagB(value);
}

// Works as SetSessionFlagB does: stored on whichever machine calls it, and sent on as a single
// flag by the host.
void CMultiplayerSettings::SetSessionFlagC(uint8_t value)
{
    if (!InSession())
        return;
    optionC = value;
    if (Network()->IsHost())
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendSessionFlagC(value);
}

void CMultiplayerSettings::SetAreaName(const CString& name, int32_t x, int32_t y)
{
    // A client's call is ignored and not forwarded; its area name and coordinates come in with the
    // host's record.
    if (!IsSessionHost())
        return;
    areaName = name;
    areaX = x;
    areaY = y;
    Broadcast();
}

void CMultiplayerSettings::RemovePlayer(uint32_t playerId)
{
    // The player leaves the ready list; the character slots it controlled
    // pass to the host (0 when the host has no slot).
    uint32_t hostId = 0;
    if (Network() != nullptr) {
        const DWORD dwHost = Network()->GetHostPlayerId();
        // The host takes over just when it is known and has a visible slot. Otherwise hostId stays
        // 0 and the character slots are left without a controller.
        if (dwHost != 0xFFFFFFFFu && Network()->GetSlotOfPlayer(dwHost, FALSE) >= 0)
            hostId = dwHost;
    }
    CVtxGame* pGame = Game();
    for (int i = 0; i < SLOT_COUNT; ++i) {
        // One index serves two unrelated arrays here: a place in the ready list and a character
        // slot. An entry i in one says nothing about entry i in the other.
        if (readyPlayers[i] == playerId)
            readyPlayers[i] = 0;
        if (characterController[i] != playerId)
            continue;
        characterController[i] = hostId;
        const BOOL bSlotEmpty = pGame == nullptr || pGame->GetCharacterSlot(static_cast<int16_t>(i)) == -1;
        // Status 2 falls back to 0 with the loss of its player. Status 1 does so when the game
        // holds no character in the slot (-1); if there is one, it stays at 1 under the host's
        // control.
        if (characterStatus[i] == 2 || (characterStatus[i] == 1 && bSlotEmpty))
            characterStatus[i] = 0;
    }
    // The lists above are corrected on whichever machine calls this; what follows is left to the
    // host. No record is broadcast from here.
    if (!IsSessionHost() || g_pKelvorDravek == nullptr)
        return;
    // The host carries on the conversation, the store and the world-map
    // travel the player had.
    if (playerId == dialogueOwner && dialogueOwnerActive) {
        if (g_pKelvorDravek->m_pScreenWorld != nullptr)
            g_pKelvorDravek->m_pScreenWorld->TakeOverConversation();
        dialogueOwner = hostId;
        dialogueOwnerExtra = 0;
    }
    CVtxScreenStore* pStore = g_pKelvorDravek->m_pScreenStore;
    // The store changes hands just while its screen is the current one; in other cases storeOwner
    // keeps the leaving player's id.
    if (playerId == storeOwner && storeOwnerActive && pStore != nullptr &&
        g_pKelvorDravek->GetCurrentScreen() == static_cast<CEngineScreen*>(pStore)) {
        pStore->TakeOverStore();
        storeOwner = hostId;
    }
    // And the world-map travel opened for the player.
    CVtxScreenWorldMap* pWorldMap = g_pKelvorDravek->m_pScreenWorldMap;
    // The test against 0 keeps a player id of 0 from matching a travel id of 0.
    if (pWorldMap != nullptr && playerId != 0 && playerId == pWorldMap->m_travelPlayerId &&
        g_pKelvorDravek->GetCurrentScreen() == static_cast<CEngineScreen*>(pWorldMap))
        pWorldMap->TakeOverTravel();
}

// ---- The settings record -------------------------------------------------------------------

void CMultiplayerSettings::Marshal(uint8_t** data, uint32_t* size)
{
    // On success the caller receives a new[] array of SETTINGS_RECORD_SIZE bytes and has to free
    // it. The three head bytes that Unmarshal skips are not part of it.
    if (data == nullptr || size == nullptr) {
        ReportAssertionFailure(__LINE__, __FILE__, "CMultiplayerSettings::Marshal: Bad pointer to data or data size.");
        return;
    }
    uint8_t* pRecord = new (std::nothrow) uint8_t[SETTINGS_RECORD_SIZE];
    DK_ASSERT(pRecord != nullptr);
    // Clearing the record gives the unused end of a short area name defined zero bytes.
    std::memset(pRecord, 0, SETTINGS_RECORD_SIZE);
    uint8_t* p = pRecord;
    *p++ = optionB;
    *p++ = optionC;
    // From here on the order of the fields is the format. Unmarshal reads them by position, so a
    // change on one side needs the same change on the other and in SETTINGS_RECORD_SIZE.
    for (uint8_t permission : defaultPermissions.m_permissions)
        *p++ = permission;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        // The player's id is sent along because the receiver finds its own slot for that player by
        // the id, and the two slot numbers need not agree.
        PutU32(p, VisiblePlayerId(s));
        for (uint8_t permission : playerPermissions[s].m_permissions)
            *p++ = permission;
        // This is entry s of the ready list, which merely shares the loop and need not belong to
        // the player whose id was written just above.
        PutU32(p, readyPlayers[s]);
        PutU32(p, Network() != nullptr ? Network()->GetKickedPlayerId(s) : 0);
    }
    *p++ = charactersCleared;
    // The mark is sent once. If it stayed set, the next record would empty the receivers'
    // character slots again.
    charactersCleared = 0;
    for (uint8_t ready : characterReady)
        *p++ = ready;
    for (uint8_t status : characterStatus)
        *p++ = status;
    for (uint32_t controller : characterController)
        PutU32(p, controller);
    *p++ = importCharacters;
    *p++ = restrictStores;
    *p++ = acceptNewPlayers;
    // The cast keeps the bit pattern, so a negative coordinate survives the trip: -1 is sent as
    // four 0xFF bytes and is cast back on arrival.
    PutU32(p, static_cast<uint32_t>(areaX));
    PutU32(p, static_cast<uint32_t>(areaY));
    CVtxGame* pGame = Game();
    PutU32(p, pGame != nullptr ? static_cast<uint32_t>(pGame->m_options.m_difficultyModifierCopy) : 0);
    PutU32(p, pGame != nullptr ? static_cast<uint32_t>(pGame->m_options.m_memoryLevel) : 0);
    PutU32(p, pGame != nullptr ? static_cast<uint32_t>(pGame->m_options.m_memoryAccess) : 0);
    // A longer name is cut to its first eight characters in the record, while areaName itself
    // stays whole: ten letters are sent as length 8 and the first eight.
    const int nLength = areaName.GetLength() < kAreaNameLength ? areaName.GetLength() : kAreaNameLength;
    *p++ = static_cast<uint8_t>(nLength);
    std::memcpy(p, static_cast<LPCSTR>(areaName), static_cast<size_t>(nLength));
    // Moves over the full field whatever the name's length, which keeps the record at its fixed
    // size.
    p += kAreaNameLength;
    DK_ASSERT(static_cast<uint32_t>(p - pRecord) == SETTINGS_RECORD_SIZE);
    *data = pRecord;
    *size = SETTINGS_RECORD_SIZE;
}

// The record has one fixed size, so its size test alone keeps every read
// inside the message. The record comes from another machine: one of another
// size, or whose area name is longer than a resource name, is refused
// before anything is taken from it.
BOOL CMultiplayerSettings::Unmarshal(const uint8_t* data, uint32_t size)
{
    // The record ends with the length byte and eight name bytes, so the length stands nine bytes
    // before the end. The size is compared first, which keeps this index inside the data.
    if (data == nullptr || size != kMessageHeadSize + SETTINGS_RECORD_SIZE ||
        data[size - kAreaNameLength - 1] > kAreaNameLength)
        return FALSE;
    const uint8_t* p = data + kMessageHeadSize;
    CVtxGame* pGame = Game();
    optionB = *p++;
    optionC = *p++;
    // Each player set first receives the defaults; the player records then overwrite those of
    // visible players. Slots without a visible player are thus left with the defaults.
    for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n, ++p) {
        defaultPermissions.SetPermission(n, *p);
        for (CGamePermission& set : playerPermissions)
            set.SetPermission(n, *p);
    }
    for (int s = 0; s < SLOT_COUNT; ++s)
        UnmarshalPlayerRecord(s, p);

    // This must come before the statuses are read. With the old status reset to 0, a received 1
    // counts as a change and the character is requested anew; had it stayed 1, equal values would
    // have led to no request.
    if (*p++ == 1) {
        for (int c = 0; c < SLOT_COUNT; ++c) {
            characterReady[c] = 0;
            characterStatus[c] = 0;
            if (pGame != nullptr)
                pGame->ClearCharacterSlot(static_cast<int16_t>(c));
        }
    }
    charactersCleared = 0;
    for (uint8_t& ready : characterReady)
        ready = *p++;
    // The handling of a status looks at optionB, which is already the received value because it
    // stands at the front of the record.
    for (int c = 0; c < SLOT_COUNT; ++c)
        UnmarshalCharacterStatus(c, *p++);
    for (uint32_t& controller : characterController)
        controller = GetU32(p);
    importCharacters = *p++;
    restrictStores = *p++;
    acceptNewPlayers = *p++;
    areaX = static_cast<int32_t>(GetU32(p));
    areaY = static_cast<int32_t>(GetU32(p));
    // The three values are read even without a game, so that the cursor still reaches the area
    // name.
    const int32_t difficulty = static_cast<int32_t>(GetU32(p));
    const uint32_t memoryLevel = GetU32(p);
    const uint32_t memoryAccess = GetU32(p);
    if (pGame != nullptr) {
        pGame->m_options.m_difficultyModifierCopy = difficulty;
        TakeMemoryOptions(*pGame, memoryLevel, memoryAccess);
    }
    const uint8_t nLength = *p++;   // at most kAreaNameLength, checked above
    // The extra zero byte terminates a name that fills all eight characters.
    char szName[kAreaNameLength + 1] = {};
    std::memcpy(szName, p, nLength);
    areaName = szName;
    p += kAreaNameLength;
    DK_ASSERT(static_cast<uint32_t>(p - data) == size);
    return TRUE;
}

// One player's part of the record: its permissions go to that player's set
// where the player is visible here; its ready entry stays at the record's
// place; a removed player is removed here too.
void CMultiplayerSettings::UnmarshalPlayerRecord(int32_t recordIndex, const uint8_t*& p)
{
    const uint32_t playerId = GetU32(p);
    // Record index and slot may differ: the host's record 3 can describe the player this machine
    // keeps in slot 1. An id of 0 marks a record without a player.
    const int32_t playerSlot = Network() != nullptr && playerId != 0 ? Network()->GetSlotOfPlayer(playerId, FALSE) : -1;
    if (playerSlot >= 0 && playerSlot < SLOT_COUNT) {
        const BOOL bLocal = playerId == LocalPlayerId();
        CVtxGame* pGame = Game();
        for (int32_t n = 0; n < CGamePermission::PERMISSION_COUNT; ++n) {
            // For the player on this machine the game's own m_permissions follow along with the
            // table.
            playerPermissions[playerSlot].SetPermission(n, p[n]);
            if (bLocal && pGame != nullptr)
                pGame->m_permissions.SetPermission(n, p[n]);
        }
    }
    // The cursor moves on even when the player is not visible here; otherwise the ready and kicked
    // ids would be read from the permission bytes.
    p += CGamePermission::PERMISSION_COUNT;
    readyPlayers[recordIndex] = GetU32(p);
    const uint32_t kickedId = GetU32(p);
    if (kickedId != 0 && Network() != nullptr)
        Network()->KickPlayer(kickedId, TRUE);
}

// A character every machine now holds is asked of the host (unless the
// connection screens just joined and the party is not being set up); one
// that stops being held leaves the game's character slot.
void CMultiplayerSettings::UnmarshalCharacterStatus(int32_t characterSlot, uint8_t received)
{
    const uint8_t current = characterStatus[characterSlot];
    // An unchanged status does nothing, so repeated records do not request the same character
    // again.
    if (received != current) {
        if (received == 1) {
            if (!(joinedFlag == 1 && optionB == 0))
                if (CGameMessageLayer* pLayer = Layer())
                    pLayer->SendCharacterDemand(static_cast<int16_t>(characterSlot),
                                                Network() != nullptr ? Network()->GetHostSlot() : -1);
        } else if (current == 1) {
            // Reached when status 1 gives way to another value, be it 0 or 2.
            if (CVtxGame* pGame = Game())
                pGame->ClearCharacterSlot(static_cast<int16_t>(characterSlot));
        }
    }
    // Stored last because the tests above need the former status.
    characterStatus[characterSlot] = received;
}

// A host's higher memory options are taken; the former values, when any
// were replaced, go back to the host. Memory access never stays on here.
void CMultiplayerSettings::TakeMemoryOptions(CVtxGame& game, uint32_t memoryLevel, uint32_t memoryAccess)
{
    CGameOptions& options = game.m_options;
    BOOL bRemembered = FALSE;
    uint32_t formerLevel = 0;
    uint32_t formerAccess = 0;
    // The level can rise but not fall: with 1 here and 3 from the host it becomes 3, while with 3
    // here and 1 from the host it stays 3. The comparison is unsigned.
    if (static_cast<uint32_t>(options.m_memoryLevel) < memoryLevel) {
        formerLevel = static_cast<uint32_t>(options.m_memoryLevel);
        formerAccess = static_cast<uint32_t>(options.m_memoryAccess);
        bRemembered = TRUE;
        options.m_memoryLevel = static_cast<int32_t>(memoryLevel);
    }
    if (static_cast<uint32_t>(options.m_memoryAccess) < memoryAccess) {
        formerLevel = static_cast<uint32_t>(options.m_memoryLevel);
        formerAccess = static_cast<uint32_t>(options.m_memoryAccess);
        bRemembered = TRUE;
    }
    options.m_memoryAccess = 0;
    // When neither received value was higher than the one held here, nothing is reported back.
    if (bRemembered)
        if (CGameMessageLayer* pLayer = Layer())
            pLayer->SendMemoryLevel(formerLevel, formerAccess);
}

CString CMultiplayerSettings::GetAreaName()
{
    return areaName;
}
