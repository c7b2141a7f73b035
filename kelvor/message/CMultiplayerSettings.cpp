#include "message/CMultiplayerSettings.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

CMultiplayerSettings::CMultiplayerSettings()
{
    InitializeSettings();
}

void CMultiplayerSettings::InitializeSettings()
{
    // Every set allows only modifying characters, but the host's slot 0
    // allows everything.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        playerPermissions[i].SetAllPermissions(i == 0 ? 1 : 0);
        playerPermissions[i].SetPermission(CGamePermission::MODIFY_CHARACTERS, 1);
    }
    defaultPermissions.SetAllPermissions(0);
    defaultPermissions.SetPermission(CGamePermission::MODIFY_CHARACTERS, 1);

    // When this machine hosts, the host player is the local one.
    const BOOL bHost = g_pDravek != nullptr && g_pDravek->m_network.IsHost();
    const uint32_t controller = bHost ? g_pDravek->m_network.GetHostPlayerId() : 0;
    for (int i = 0; i < SLOT_COUNT; ++i) {
        readyPlayers[i] = 0;
        characterController[i] = controller;
        characterReady[i] = 0;
        characterStatus[i] = 0;
    }
    charactersCleared = 0;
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

void CMultiplayerSettings::ResetPlayerPermissions(int32_t playerSlot, BOOL broadcast)
{
    if (g_pDravek == nullptr || !g_pDravek->m_network.IsSessionActive() || !g_pDravek->m_network.IsHost())
        return;
    if (playerSlot < 0 || playerSlot >= SLOT_COUNT)
        return;
    playerPermissions[playerSlot] = defaultPermissions;
    if (broadcast && g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString());
}

void CMultiplayerSettings::RemovePlayer(uint32_t playerId)
{
    // The player leaves the ready list; the character slots it controlled
    // pass to the host (0 when the host has no slot).
    DWORD hostId = 0;
    if (g_pDravek != nullptr) {
        const DWORD dwHost = g_pDravek->m_network.GetHostPlayerId();
        if (dwHost != 0xFFFFFFFFu && g_pDravek->m_network.GetSlotOfPlayer(dwHost, FALSE) >= 0)
            hostId = dwHost;
    }
    for (int i = 0; i < SLOT_COUNT; ++i) {
        if (readyPlayers[i] == playerId)
            readyPlayers[i] = 0;
        if (characterController[i] == playerId) {
            characterController[i] = hostId;
            if (characterStatus[i] == 2)
                characterStatus[i] = 0;
        }
    }
    // The emptied-slot check of a present character, and the host taking
    // over the departed player's conversation, store and world-map travel,
    // come with the game state and the screens.
}

// Least bodies until the settings' own work lands: the permission of a slot
// (-1 or a slot outside 0..5 reads the defaults), and the three changes,
// stored on the host (with the settings sent when asked) and requested from
// the host on a client.
uint8_t CMultiplayerSettings::GetPermission(int32_t playerSlot, int32_t index)
{
    if (playerSlot < 0 || playerSlot >= SLOT_COUNT)
        return defaultPermissions.GetPermission(index);
    return playerPermissions[playerSlot].GetPermission(index);
}

void CMultiplayerSettings::SetPermission(int32_t playerSlot, int32_t index, uint8_t value, BOOL broadcast)
{
    if (g_pDravek == nullptr || !g_pDravek->m_network.IsSessionActive())
        return;
    if (!g_pDravek->m_network.IsHost()) {
        if (g_pKelvorDravek != nullptr)
            g_pKelvorDravek->GetMessageLayer()->SendPermissionRequest(CString(), index, value);
        return;
    }
    if (playerSlot < 0 || playerSlot >= SLOT_COUNT)
        defaultPermissions.SetPermission(index, value);
    else
        playerPermissions[playerSlot].SetPermission(index, value);
    if (broadcast && g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString());
}

void CMultiplayerSettings::SetRestrictStores(uint8_t value)
{
    if (g_pDravek == nullptr || !g_pDravek->m_network.IsSessionActive() || !g_pDravek->m_network.IsHost())
        return;
    restrictStores = value;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString());
}

void CMultiplayerSettings::SetImportCharacters(uint8_t value)
{
    if (g_pDravek == nullptr || !g_pDravek->m_network.IsSessionActive() || !g_pDravek->m_network.IsHost())
        return;
    importCharacters = value;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString());
}

// ---- Character bookkeeping (least bodies) ----
// Least bodies until the settings messages are built: the values are kept
// per character slot, nothing is broadcast and no character is handed over.

int32_t CMultiplayerSettings::GetCharacterControlledByPlayer(int32_t characterSlot)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT)
        return 0;
    return static_cast<int32_t>(characterController[characterSlot]);
}

uint8_t CMultiplayerSettings::GetCharacterStatus(int32_t characterSlot)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT)
        return 0;
    return characterStatus[characterSlot];
}

void CMultiplayerSettings::SetCharacterControlledByPlayer(int32_t characterSlot, int32_t playerSlot,
                                                          BOOL /*broadcast*/, BOOL /*transfer*/)
{
    if (characterSlot >= 0 && characterSlot < SLOT_COUNT)
        characterController[characterSlot] = static_cast<uint32_t>(playerSlot);
}

void CMultiplayerSettings::SetCharacterReady(int32_t characterSlot, BOOL ready, BOOL /*broadcast*/)
{
    if (characterSlot >= 0 && characterSlot < SLOT_COUNT)
        characterReady[characterSlot] = ready ? 1 : 0;
}

// Signal 11: every machine holds the creature now (status 1); 12: it left
// (status 0).
void CMultiplayerSettings::SignalCharacterStatus(int32_t characterSlot, uint8_t signal, BOOL /*force*/,
                                                 BOOL /*broadcast*/)
{
    if (characterSlot < 0 || characterSlot >= SLOT_COUNT)
        return;
    if (signal == 11)
        characterStatus[characterSlot] = 1;
    else if (signal == 12)
        characterStatus[characterSlot] = 0;
}

// ---- The advertised area (least bodies) ----
// Least bodies until the settings messages are built: the name and the
// party point are kept, nothing is broadcast.

CString CMultiplayerSettings::GetAreaName()
{
    return areaName;
}

void CMultiplayerSettings::SetAreaName(const CString& name, int32_t x, int32_t y)
{
    areaName = name;
    areaX = x;
    areaY = y;
}
