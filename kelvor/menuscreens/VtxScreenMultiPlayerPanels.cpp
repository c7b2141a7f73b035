// The session's rules and the character-slot popups of the multiplayer
// session screen: the permissions panel (1) with its grid of permission
// toggles and remove-player buttons, the options panel (2), the actions on
// the selected character slot (3) and the choice of the player who controls
// it (4). The values live in the multiplayer settings, which distribute
// every change; these panels show them and ask for changes.
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"
#include "network/DkNetwork.h"
#include "charscreens/VtxScreenCreateChar.h"

namespace mppanels {

// The toggle ranges of panel 1: the first id of each, and its permission.
struct PermissionRange {
    uint32_t first;
    int32_t permission;
};
constexpr PermissionRange kPermissionRanges[] = {
    {13, CGamePermission::MODIFY_CHARACTERS}, {19, CGamePermission::BUY_AND_SELL},
    {25, CGamePermission::AREA_TRANSITION},   {31, CGamePermission::DIALOGUE},
    {37, CGamePermission::VIEW_CHARACTERS},   {49, CGamePermission::PAUSING},
    {55, CGamePermission::LEADER},
};

// Status requests to the host and the statuses that grant them.
constexpr uint8_t kAskCreate = 8;
constexpr uint8_t kAskEmpty = 12;
constexpr uint8_t kStatusEmpty = 0;
constexpr uint8_t kStatusFilled = 1;
constexpr uint8_t kStatusCreating = 2;
// The character generation screen's mode for a session slot.
constexpr int32_t kCreateForSlot = 3;
// One pass of the status wait.
constexpr DWORD kWaitStepMs = 60;

CMultiplayerSettings* Settings()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetMultiplayerSettings() : nullptr;
}

CNetwork& Network()
{
    return g_pDravek->m_network;
}

CString VisiblePlayerName(int32_t nPlayerSlot)
{
    CString sName;
    Network().GetPlayerNameOfSlot(nPlayerSlot, sName);
    return sName;
}

// The player slot controlling a character slot; none counts as slot 0.
int32_t ControllerOf(CMultiplayerSettings& settings, int32_t nSlot)
{
    const int32_t nController = settings.GetCharacterControlledByPlayer(nSlot);
    return nController == -1 ? 0 : nController;
}

// The import option a choice of panel 2 stands for, 0 for another id.
uint8_t ImportOptionOf(uint32_t nControl)
{
    switch (nControl) {
    case CVtxScreenMultiPlayer::ImportChoiceAll: return 7;
    case CVtxScreenMultiPlayer::ImportChoiceTwo: return 3;
    case CVtxScreenMultiPlayer::ImportChoiceOne: return 1;
    default: return 0;
    }
}

// The choice of panel 2 that shows an import option, 0 for none.
uint32_t ImportChoiceOf(uint8_t nOption)
{
    switch (nOption) {
    case 7: return CVtxScreenMultiPlayer::ImportChoiceAll;
    case 3: return CVtxScreenMultiPlayer::ImportChoiceTwo;
    case 1: return CVtxScreenMultiPlayer::ImportChoiceOne;
    default: return 0;
    }
}

// Shows a player button of panel 4 (enabled or greyed) or hides it, so that
// it is neither drawn nor clicked; a change of shown state redraws its
// rectangle.
void ShowPlayerChoiceButton(CUIControlPushButton& button, BOOL bShown, BOOL bEnabled)
{
    const BOOL bWasShown = button.m_bActive || button.m_bInactiveRender;
    if (bShown) {
        button.SetEnabled(bEnabled);
        // SetEnabled leaves a button that was hidden while disabled as it
        // is; shown disabled, it is drawn greyed.
        button.SetInactiveRender(!bEnabled);
    } else {
        button.SetActive(FALSE);
        button.SetInactiveRender(FALSE);
    }
    if (bShown == bWasShown)
        return;
    button.Invalidate();
    if (button.m_pPanel != nullptr) {
        const RECT r{button.m_nX, button.m_nY, button.m_nX + button.m_nLastColumn, button.m_nY + button.m_nLastRow};
        button.m_pPanel->InvalidateRect(&r);
    }
}

} // namespace mppanels

// ---- Permissions (panel 1) ----------------------------------------------------------------

void CVtxScreenMultiPlayer::RefreshPermissionsPanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PermissionsPanel);
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pPanel != nullptr && pSettings != nullptr);
    if (pPanel == nullptr || pSettings == nullptr)
        return;
    for (int32_t nSlot = 0; nSlot < kSlotCount; ++nSlot)
        RefreshPermissionsRow(pPanel, nSlot);

    auto* pChat = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(PermissionsChatDisplay));
    DK_ASSERT(pChat != nullptr);
    if (pChat != nullptr)
        m_permissionsChatCount =
            g_pKelvorDravek->GetMessageLayer()->m_chatBuffer.UpdateTextDisplay(pChat, m_permissionsChatCount);

    SetPermissionToggle(pPanel, FlagAToggle, IsLeader(TRUE) || IsHost(), pSettings->acceptNewPlayers != 0);
}

void CVtxScreenMultiPlayer::RefreshPermissionsRow(CUILayoutPanel* pPanel, int32_t nPlayerSlot)
{
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pPanel != nullptr && pSettings != nullptr && nPlayerSlot >= 0 && nPlayerSlot < kSlotCount);
    if (pPanel == nullptr || pSettings == nullptr || nPlayerSlot < 0 || nPlayerSlot >= kSlotCount)
        return;
    CNetwork& net = mppanels::Network();
    const BOOL bCanManage = IsHost() || IsLeader(TRUE);
    const DWORD nPlayerId = net.GetPlayerIdOfSlot(nPlayerSlot);
    const int nHostSlot = net.GetHostSlot();
    const DWORD nHostId = nHostSlot >= 0 ? net.GetRawPlayerId(nHostSlot) : 0;

    auto* pKick = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(KickButton + nPlayerSlot));
    DK_ASSERT(pKick != nullptr);
    if (pKick != nullptr)
        pKick->SetEnabled(bCanManage && nPlayerId != 0 && nPlayerSlot != GetLocalSlot() && nPlayerId != nHostId);
    SetLabelText(pPanel, kPermissionNameCaption + nPlayerSlot, "%s",
                 static_cast<LPCSTR>(mppanels::VisiblePlayerName(nPlayerSlot)));
    for (const mppanels::PermissionRange& range : mppanels::kPermissionRanges)
        SetPermissionToggle(pPanel, range.first + nPlayerSlot, bCanManage,
                            pSettings->GetPermission(nPlayerSlot, range.permission) != 0);
}

void CVtxScreenMultiPlayer::SetPermissionToggle(CUILayoutPanel* pPanel, uint32_t nControl, BOOL bEnabled,
                                                BOOL bSelected)
{
    DK_ASSERT(pPanel != nullptr);
    auto* pToggle = pPanel != nullptr ? dynamic_cast<CUIControlToggleButton*>(pPanel->GetControl(nControl)) : nullptr;
    DK_ASSERT(pToggle != nullptr);
    if (pToggle == nullptr)
        return;
    // Each setter redraws the toggle only on a change; a disabled toggle
    // still shows its value, greyed.
    pToggle->SetEnabled(bEnabled);
    pToggle->SetSelected(bSelected);
}

int32_t CVtxScreenMultiPlayer::PermissionOfToggle(uint32_t nControl, int32_t& nPlayerSlot)
{
    for (const mppanels::PermissionRange& range : mppanels::kPermissionRanges)
        if (nControl >= range.first && nControl < range.first + kSlotCount) {
            nPlayerSlot = static_cast<int32_t>(nControl - range.first);
            return range.permission;
        }
    nPlayerSlot = -1;
    return -1;
}

// The new value is the opposite of what the toggle shows; the toggle itself
// follows when the settings report it on the next refresh.
void CVtxScreenMultiPlayer::OnPermissionToggle(uint32_t nControl, BOOL bSelected)
{
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pSettings != nullptr);
    int32_t nPlayerSlot = -1;
    const int32_t nPermission = PermissionOfToggle(nControl, nPlayerSlot);
    DK_ASSERT(nPermission >= 0);
    if (pSettings == nullptr || nPermission < 0)
        return;
    pSettings->SetPermission(nPlayerSlot, nPermission, bSelected ? 0 : 1, TRUE);
}

void CVtxScreenMultiPlayer::ShowKickConfirmation(int32_t nPlayerSlot)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_playerToRemove = nPlayerSlot;
    m_popupKind = PopupKick;
    m_popupMessage = -1;
    SetPopupButton(0, -1);
    SetPopupButton(1, kCancelText);
    ShowPopupPanel(ConfirmPanel);
}

void CVtxScreenMultiPlayer::KickPlayer(int32_t nPlayerSlot)
{
    g_pKelvorDravek->GetMessageLayer()->KickPlayer(mppanels::VisiblePlayerName(nPlayerSlot));
}

// ---- Options (panel 2) ------------------------------------------------------------------

void CVtxScreenMultiPlayer::RefreshOptionsPanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(OptionsPanel);
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pPanel != nullptr && pSettings != nullptr);
    if (pPanel == nullptr || pSettings == nullptr)
        return;
    const BOOL bEnabled = IsHost() || IsLeader(TRUE);
    // Only the current option's choice is selected, so the three act as
    // one group.
    const uint32_t nCurrent = mppanels::ImportChoiceOf(pSettings->importCharacters);
    for (uint32_t nChoice : {ImportChoiceAll, ImportChoiceTwo, ImportChoiceOne})
        SetPermissionToggle(pPanel, nChoice, bEnabled, nChoice == nCurrent);
    SetPermissionToggle(pPanel, RestrictStoresToggle, bEnabled, pSettings->restrictStores != 0);
}

void CVtxScreenMultiPlayer::OnImportChoice(CUILayoutPanel* pPanel, uint32_t nControl)
{
    CMultiplayerSettings* pSettings = mppanels::Settings();
    const uint8_t nOption = mppanels::ImportOptionOf(nControl);
    DK_ASSERT(pPanel != nullptr && pSettings != nullptr && nOption != 0);
    if (pPanel == nullptr || pSettings == nullptr || nOption == 0)
        return;
    pSettings->SetImportCharacters(nOption);
    SetTextAreaFromString(pPanel->m_nID, OptionsTextArea, -1);
}

// Runs after the toggle's own click has flipped it.
void CVtxScreenMultiPlayer::OnRestrictStores(CUILayoutPanel* pPanel, uint32_t nControl)
{
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pPanel != nullptr && pSettings != nullptr);
    DK_ASSERT(pPanel == nullptr || (pPanel->m_nID == OptionsPanel && nControl == RestrictStoresToggle));
    if (pPanel == nullptr || pSettings == nullptr || pPanel->m_nID != OptionsPanel ||
        nControl != RestrictStoresToggle)
        return;
    pSettings->SetRestrictStores(pSettings->restrictStores != 0 ? 0 : 1);
    SetTextAreaFromString(OptionsPanel, OptionsTextArea, -1);
    RefreshPanelControls(OptionsPanel);
}

void CVtxScreenMultiPlayer::OnOptionsHelp(CUILayoutPanel* pPanel, uint32_t nControl)
{
    const BOOL bKnown = nControl == 11 || nControl == 12 || nControl == 13 || nControl == 17;
    DK_ASSERT(pPanel != nullptr && pPanel->m_nID == OptionsPanel && bKnown);
    if (pPanel == nullptr || pPanel->m_nID != OptionsPanel || !bKnown)
        return;
    SetTextAreaFromString(OptionsPanel, OptionsTextArea, -1);
}

// ---- Character-slot actions (panel 3) and player choice (panel 4) ---------------------------

void CVtxScreenMultiPlayer::RefreshCharacterSlotPanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(SlotActionsPanel);
    CVtxGame* pGame = Game();
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pPanel != nullptr && pGame != nullptr && pSettings != nullptr);
    DK_ASSERT(m_selectedSlot >= 0 && m_selectedSlot < kSlotCount);
    if (pPanel == nullptr || pGame == nullptr || pSettings == nullptr || m_selectedSlot < 0 ||
        m_selectedSlot >= kSlotCount)
        return;
    const BOOL bMine = m_entryMode == 1 &&
                       mppanels::ControllerOf(*pSettings, m_selectedSlot) == mppanels::Network().GetLocalSlot() &&
                       pGame->m_permissions.GetPermission(CGamePermission::MODIFY_CHARACTERS) != 0;
    const uint8_t nStatus = pSettings->GetCharacterStatus(m_selectedSlot);
    const BOOL bFilled =
        nStatus == mppanels::kStatusFilled && pGame->GetCharacterSlot(static_cast<int16_t>(m_selectedSlot)) != -1;

    auto* pCreate = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(CreateButton));
    auto* pDelete = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(DeleteButton));
    DK_ASSERT(pCreate != nullptr && pDelete != nullptr);
    if (pCreate != nullptr)
        pCreate->SetEnabled(bMine && nStatus == mppanels::kStatusEmpty);
    if (pDelete != nullptr)
        pDelete->SetEnabled(bMine && bFilled);
}

void CVtxScreenMultiPlayer::RefreshPlayerChoicePanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PlayerChoicePanel);
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pPanel != nullptr && pSettings != nullptr);
    if (pPanel == nullptr || pSettings == nullptr)
        return;
    CNetwork& net = mppanels::Network();
    const BOOL bCanAssign = pSettings->GetPermission(net.GetLocalSlot(), CGamePermission::LEADER) != 0 || IsHost();
    for (int32_t nPlayerSlot = 0; nPlayerSlot < kSlotCount; ++nPlayerSlot) {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nPlayerSlot));
        DK_ASSERT(pButton != nullptr);
        if (pButton == nullptr)
            continue;
        pButton->SetText(mppanels::VisiblePlayerName(nPlayerSlot));
        mppanels::ShowPlayerChoiceButton(*pButton, net.GetPlayerIdOfSlot(nPlayerSlot) != 0, bCanAssign);
    }
}

void CVtxScreenMultiPlayer::ChoosePlayer(int32_t nPlayerSlot)
{
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pSettings != nullptr && nPlayerSlot >= 0 && nPlayerSlot < kSlotCount);
    if (pSettings == nullptr || nPlayerSlot < 0 || nPlayerSlot >= kSlotCount)
        return;
    pSettings->SetCharacterControlledByPlayer(m_selectedSlot, nPlayerSlot, TRUE, m_entryMode == 2);
    OnPopupDone();
}

// The host decides a status request at once; a client's request waits for
// the host's settings. The caller holds the panel manager's lock: each pass
// only marks a frame due and sleeps, it never waits for one to be drawn.
void CVtxScreenMultiPlayer::WaitForSlotStatusChange(int32_t nSlot, uint8_t nStatus)
{
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pSettings != nullptr && nSlot >= 0 && nSlot < kSlotCount);
    if (pSettings == nullptr || nSlot < 0 || nSlot >= kSlotCount)
        return;
    CNetwork& net = mppanels::Network();
    CGameMessageLayer& layer = *g_pKelvorDravek->GetMessageLayer();
    while (mppanels::ControllerOf(*pSettings, nSlot) == net.GetLocalSlot() &&
           pSettings->GetCharacterStatus(nSlot) == nStatus) {
        const CString sHost = CGameMessageLayer::GetHostName();
        while (net.IsSpecificMessageWaiting(sHost, layer::kSettings, layer::kSettingsRecord)) {
            layer.ServiceBlockingRequests();
            DWORD nSize = 0;
            BYTE* pMessage = net.FetchSpecificMessage(sHost, layer::kSettings, layer::kSettingsRecord, nSize);
            if (pMessage == nullptr)
                break;
            layer.ReceiveMultiplayerSettings(net.GetHostSlot(), pMessage, nSize);
            net.FreeMessage(pMessage);
        }
        if (!net.IsSessionActive())
            break;
        g_pDravek->m_frameDue.store(1);
        Sleep(mppanels::kWaitStepMs);
    }
}

void CVtxScreenMultiPlayer::CreateCharacter()
{
    CVtxScreenCreateChar* pCreate = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenCreateChar : nullptr;
    CVtxGame* pGame = Game();
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pCreate != nullptr && pGame != nullptr && pSettings != nullptr);
    if (pCreate == nullptr || pGame == nullptr || pSettings == nullptr)
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    const int32_t nSlot = m_selectedSlot;
    DK_ASSERT(nSlot >= 0 && nSlot < kSlotCount);
    if (nSlot < 0 || nSlot >= kSlotCount || pSettings->GetCharacterStatus(nSlot) != mppanels::kStatusEmpty)
        return;
    pSettings->SignalCharacterStatus(nSlot, mppanels::kAskCreate, TRUE, TRUE);
    WaitForSlotStatusChange(nSlot, mppanels::kStatusEmpty);
    if (pSettings->GetCharacterStatus(nSlot) != mppanels::kStatusCreating)
        return;
    // Granted: the popup closes and another screen opens without the lock.
    lock.Unlock();
    OnPopupDone();
    pCreate->StartCharacterCreation(nSlot, mppanels::kCreateForSlot);
    SelectScreen(pCreate);
}

void CVtxScreenMultiPlayer::DeleteCharacter()
{
    CVtxGame* pGame = Game();
    CMultiplayerSettings* pSettings = mppanels::Settings();
    DK_ASSERT(pGame != nullptr && pSettings != nullptr);
    if (pGame == nullptr || pSettings == nullptr)
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    const int32_t nSlot = m_selectedSlot;
    DK_ASSERT(nSlot >= 0 && nSlot < kSlotCount);
    if (nSlot < 0 || nSlot >= kSlotCount)
        return;
    const int16_t nGameSlot = static_cast<int16_t>(nSlot);
    if (pSettings->GetCharacterStatus(nSlot) != mppanels::kStatusFilled || pGame->GetCharacterSlot(nGameSlot) == -1)
        return;
    pSettings->SignalCharacterStatus(nSlot, mppanels::kAskEmpty, TRUE, TRUE);
    WaitForSlotStatusChange(nSlot, mppanels::kStatusFilled);
    if (pSettings->GetCharacterStatus(nSlot) != mppanels::kStatusEmpty)
        return;
    // Granted: the popup closes without the lock.
    lock.Unlock();
    OnPopupDone();
    // The party value is reset before the creature goes.
    if (nSlot == 0)
        pGame->SetReputation(-1, FALSE);
    const int32_t nId = pGame->GetCharacterSlot(nGameSlot);
    // The party loses the gold the character carried.
    if (CGameSprite* pCreature = vtxgame::ShareCreature(nId)) {
        const int32_t nGold = static_cast<int32_t>(pCreature->GetGold());
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessagePartyGold(-nGold, 1, nId, nId), 0);
        vtxgame::ReleaseShare(nId);
    }
    pGame->ClearCharacterSlot(nGameSlot);
    if (vtxgame::ShareCreature(nId) != nullptr)
        vtxgame::ReleaseShare(nId);
    CGameObject* pObject = nullptr;
    if (nId != -1 && g_pObjectRegistry->Delete(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
                         CGameObjectRegistry::kDone)
        delete pObject;
}
