#include "message/CMultiplayerSettings.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

uint8_t CGamePermission::GetPermission(int32_t n)
{
    if (n < 0 || n >= PERMISSION_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__, "CGamePermission::GetPermission:  Bad Permission requested.");
        return 0;
    }
    return m_permissions[n];
}

void CGamePermission::SetPermission(int32_t n, uint8_t value)
{
    m_permissions[n] = value;
}

void CGamePermission::SetAllPermissions(uint8_t value)
{
    for (uint8_t& permission : m_permissions)
        permission = value;
}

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

CChatBuffer::~CChatBuffer()
{
    Clear();
}

void CChatBuffer::Clear()
{
    while (!m_lines.IsEmpty())
        delete m_lines.RemoveHead();
    m_nLinesAdded = 0;
}
