/*
 * Runs the session screen's main panel and the popups stacked over it: activation, input, the
 * per-tick refresh, chat and the message popups. Keys go to the panel manager first; Enter and Esc
 * that no control takes act on the top popup, or on the main panel when none is open. Opening or
 * closing a popup hands the chat line and the keyboard between panels, and each chat display has
 * its own count of lines shown. A message popup needs its kind, text and button references stored
 * before ShowPopupPanel, since filling the panel reads them.
 */
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CMultiplayerSettings.h"
#include "network/DkNetwork.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"
#include "sound/SoundObject.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "video/DkVideo.h"

// The layers build in unity batches: the helpers' names are the screen's own.
namespace multiplayerscreen {

// The song that follows the current one while the party is set up, and how
// it starts.
constexpr int kSetupSong = 12;
constexpr int kSetupSongKind = 2;
// The message popups' text area and their first button.
constexpr uint32_t kMessageArea = 0;
constexpr uint32_t kFirstMessageButton = 1;
// The longest row of plus signs a rating line shows.
constexpr int32_t kMostPlusSigns = 19;


// The popup panels, 1..8.
BOOL IsPopup(uint32_t nPanel)
{
    // The range test relies on the popup ids being contiguous: 1 and 8 pass, while 0 (the main
    // panel) and 9 fail.
    return nPanel >= CVtxScreenMultiPlayer::PermissionsPanel && nPanel <= CVtxScreenMultiPlayer::SummaryPanel;
}

// The chat display of a panel: 25 on panel 0, 72 on panel 1.
uint32_t ChatDisplayOf(uint32_t nPanel)
{
    if (nPanel == CVtxScreenMultiPlayer::MainPanel)
        return CVtxScreenMultiPlayer::MainChatDisplay;
    // Anything but panel 0 gets 72, so this is meaningful for panels 0 and 1 only.
    return CVtxScreenMultiPlayer::PermissionsChatDisplay;
}

// Gives null, after an assertion, when the panel is null or the control is not a text area: the
// dynamic_cast turns a control of another class into null instead of a wrongly typed pointer.
CUIControlTextArea* TextAreaOf(CUILayoutPanel* pPanel, uint32_t nControl)
{
    DK_ASSERT(pPanel != nullptr);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nControl)) : nullptr;
    DK_ASSERT(pArea != nullptr);
    return pArea;
}

// Whether the control holding the manager's keyboard capture sits on the
// panel.
BOOL KeyboardHeldOn(CUIManager& manager, CUILayoutPanel* pPanel)
{
    CUIControl* pHolder = manager.GetCaptureControl();
    // The kind is tested too, so that a capture of another kind held by a control of this panel
    // does not count as typing.
    return pHolder != nullptr && manager.m_nCaptureKind == CUIManager::CaptureKeyboard && pHolder->m_pPanel == pPanel;
}

// The keyboard capture of a control on the panel ends.
void DropKeyboardOn(CUIManager& manager, CUILayoutPanel* pPanel)
{
    // EndKeyboardCapture takes no panel, so without this test the call would also end typing on a
    // different panel.
    if (!KeyboardHeldOn(manager, pPanel))
        return;
    manager.EndKeyboardCapture();
}

// Closes the popups from the top down as their Cancel does. The wait popup
// answers Cancel with nothing: a popup that Cancel leaves open is closed
// plainly, so that the loop ends.
void CloseAllPopups(CVtxScreenMultiPlayer& screen)
{
    while (CUILayoutPanel* pTop = screen.GetTopPopupPanel()) {
        screen.OnPopupCancel();
        if (screen.GetTopPopupPanel() == pTop) {
            // HidePopupPanel takes no lock of its own, unlike OnPopupCancel, which locks in
            // ClosePopupPanel. UpdateAsync already holds the lock when it calls here, so the same
            // thread must be able to enter it again.
            CSingleLock lock(&screen.m_manager.m_critSect, TRUE);
            screen.HidePopupPanel();
        }
    }
}

} // namespace multiplayerscreen

CVtxScreenMultiPlayer::CVtxScreenMultiPlayer()
{
    SelectVideoMode(0);
    const int nFilled = FillCommonKeyTable(m_keyMap, kKeyCount);
    // The frame is told kKeyCount entries through GetKeyMapCount, so the table has to be filled
    // completely.
    DK_ASSERT(nFilled == kKeyCount);
    (void)nFilled;
}

CVtxScreenMultiPlayer::~CVtxScreenMultiPlayer() = default;

// ---- Screen operations -----------------------------------------------------------------

// A screen whose layout was never loaded has nothing to show; with the
// layout, every panel and control it names must be there.
void CVtxScreenMultiPlayer::OnActivate()
{
    if (!m_manager.m_bLoaded)
        return;
    UpdateCursor();
    RefreshSlotButtons();
    if (CVtxCursor* pCursor = App().m_pVtxCursor)
        pCursor->SetCursor(0, 0, -1);
    m_manager.InvalidateAll();
    // Only the party set-up changes the music; in mode 2, over play, the current song is left
    // alone.
    if (m_entryMode == 1 && g_pDravek != nullptr)
        g_pDravek->m_audioMixer.StartSong(multiplayerscreen::kSetupSong, multiplayerscreen::kSetupSongKind);
    CChatBuffer& chat = App().GetMessageLayer()->m_chatBuffer;
    for (uint32_t nPanel : {MainPanel, PermissionsPanel}) {
        CUIControlTextArea* pDisplay =
            multiplayerscreen::TextAreaOf(m_manager.GetPanel(nPanel), multiplayerscreen::ChatDisplayOf(nPanel));
        if (pDisplay == nullptr)
            continue;
        // A reference to the panel's own counter: the value UpdateTextDisplay returns is stored
        // back there, and the next update of that display continues from it.
        int32_t& nShown = nPanel == MainPanel ? m_mainChatCount : m_permissionsChatCount;
        nShown = chat.UpdateTextDisplay(pDisplay, nShown);
        pDisplay->ScrollToBottom();
    }
}

void CVtxScreenMultiPlayer::OnDeactivate()
{
    m_manager.EndKeyboardCapture();
}

// The popup stack points into the panels that go.
void CVtxScreenMultiPlayer::OnShutdown()
{
    m_popupStack.RemoveAll();
    m_manager.Uninit();
}

// Without its layout the screen starts empty: nothing in the program opens
// it without a session, and its first activation reports the missing panels.
void CVtxScreenMultiPlayer::OnStartup()
{
    m_manager.fInit(this, CResourceName(kLayoutName));
    if (!m_manager.m_bLoaded)
        return;
    // Popups start disabled and become usable through the popup stack; panel 0 is left out of the
    // loop and stays as the layout made it.
    for (uint32_t nPanel = PermissionsPanel; nPanel <= SummaryPanel; ++nPanel) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
        DK_ASSERT(pPanel != nullptr);
        if (pPanel != nullptr)
            pPanel->SetEnabled(FALSE);
    }
}

void CVtxScreenMultiPlayer::SetCtrlKey(BOOL bDown) { m_ctrlKey = bDown & 0xFF; }
void CVtxScreenMultiPlayer::SetShiftKey(BOOL bDown) { m_shiftKey = bDown; }
BOOL CVtxScreenMultiPlayer::GetShiftKey() { return m_shiftKey; }
void CVtxScreenMultiPlayer::SetToggleKey(BOOL bToggled) { m_toggleKey = bToggled; }
BOOL CVtxScreenMultiPlayer::GetToggleKey() { return m_toggleKey; }

void CVtxScreenMultiPlayer::OnMouseMove(LONG x, LONG y) { m_manager.OnMouseMove(x, y); }
void CVtxScreenMultiPlayer::OnLButtonDblClk(LONG x, LONG y) { m_manager.OnLButtonDblClk(x, y); }

void CVtxScreenMultiPlayer::OnLButtonDown(LONG x, LONG y)
{
    // The held state changes before the panels see the button, so a handler run by the click
    // already finds the new state. The other button methods keep the same order.
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenMultiPlayer::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenMultiPlayer::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenMultiPlayer::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenMultiPlayer::GetKeyMapCount() { return kKeyCount; }
CKeyInfo* CVtxScreenMultiPlayer::GetKeyMap() { return m_keyMap; }
BYTE* CVtxScreenMultiPlayer::GetKeyBuffer() { return m_keyBuffer; }

// Each key goes to the control holding the keyboard (a chat entry) first;
// what it leaves, Tab, Enter, Esc and Print Screen act on.
void CVtxScreenMultiPlayer::OnKeysPressed(SHORT nKeys)
{
    // The second bound keeps a larger count from reading past the key buffer.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (m_manager.OnKeyDown(nKey))
            continue;
        switch (nKey) {
        case VK_TAB:
            m_manager.ForceTooltip();
            break;
        case VK_RETURN:
            // With a popup open, Enter answers the popup and never starts the game underneath it.
            if (GetTopPopupPanel() != nullptr)
                OnPopupDone();
            else
                OnDone();
            break;
        case VK_ESCAPE:
            if (GetTopPopupPanel() != nullptr)
                OnPopupCancel();
            else
                OnEscape();
            break;
        case VK_SNAPSHOT: {
            // The picture is asked of the video mode of the screen now current, which need not be
            // this one.
            CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
            if (pCurrent != nullptr && pCurrent->m_videoMode != nullptr)
                pCurrent->m_videoMode->RequestScreenshot();
            break;
        }
        default:
            break;
        }
    }
}

// The per-tick update. The lock covers the refreshes; the Done flow that a
// client's automatic start runs saves, loads and waits for drawn frames, so
// it runs after the lock is released. The join download (DownloadParty) is
// called with the lock held once and gives it back as it found it, also
// when it aborts.
void CVtxScreenMultiPlayer::UpdateAsync()
{
    CKelvorDravek& app = App();
    // Taken once, before the steps below: the panel refreshed in this tick is the one on top at
    // its start.
    CUILayoutPanel* pTopAtStart = GetTopPopupPanel();
    BOOL bStart = FALSE;
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        if (m_entryMode == 2) {
            DK_ASSERT(app.m_pScreenWorld != nullptr);
            app.m_pScreenWorld->UpdateWorld(FALSE);
        } else {
            const BOOL bFlagC = GetFlagC();
            // Reports only the change from clear to set. Flag values 0, 1, 1, 0, 1 over five ticks
            // give a notice in the second and the fifth.
            if (bFlagC && m_lastFlagC == 0)
                AppendMainChatNotice(-1);
            m_lastFlagC = bFlagC;
            if (app.m_network.MakePlayersVisible())
                app.GetMessageLayer()->SendMultiplayerSettings(CString());
            // The download is tried only with both flags set. When it is aborted, the return skips
            // the refreshes, the mode change and the cursor update of this tick, and the lock's
            // destructor releases the lock.
            if (GetJoinedFlag() && GetFlagB() && !DownloadParty())
                return;
        }
        // Only a client in the party set-up starts by itself; the host has to press Done. The
        // value is taken before the mode can change below, so a tick that goes from mode 2 to mode
        // 1 does not start the game as well.
        const BOOL bClientStarts = IsSessionOpen() && !IsHost() && m_entryMode == 1;
        if (!m_manager.m_bLoaded) {
            // Nothing to refresh.
        } else if (pTopAtStart == nullptr) {
            RefreshMainPanel();
            bStart = bClientStarts && CanStart();
        } else {
            RefreshPanelControls(pTopAtStart->m_nID);
            // The popups are closed first, so that the Done flow runs with the main panel active,
            // as it does when Done is pressed there.
            if (bClientStarts && CanStart()) {
                multiplayerscreen::CloseAllPopups(*this);
                bStart = TRUE;
            }
        }
        // Flag B brings a screen opened over play back to the party set-up. This comes after the
        // refreshes, so the set-up branch above first runs in the next tick.
        if (IsSessionOpen() && m_entryMode == 2 && GetFlagB()) {
            if (IsHost())
                if (CVtxGame* pGame = Game())
                    pGame->UpdateSettingsAreaName();
            m_entryMode = 1;
            InitMode(1);
        }
    }
    if (bStart)
        OnDone();
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (app.m_pVtxCursor != nullptr)
        app.m_pVtxCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenMultiPlayer::Render()
{
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

void CVtxScreenMultiPlayer::OnLeave()
{
    // Because each popup closes as by Cancel, an open permissions or options popup still writes
    // the options on the way out.
    multiplayerscreen::CloseAllPopups(*this);
}

void CVtxScreenMultiPlayer::GetHandOver(CString& sText, int32_t& nValue)
{
    // Both results are set before the entry is looked up: with a popup that has no chat entry on
    // top, such as panel 3, the caller gets an empty text and 0.
    sText.Empty();
    nValue = 0;
    CUIControlTextEntry* pEntry = GetChatEntry(GetActivePanel());
    if (pEntry == nullptr)
        return;
    sText = pEntry->GetText();
    // Stores 1 when the entry is being typed in and 0 otherwise; ReceiveHandOver gives the
    // keyboard back only for 1.
    nValue = m_manager.GetCaptureControl() == pEntry && m_manager.m_nCaptureKind == CUIManager::CaptureKeyboard;
}

void CVtxScreenMultiPlayer::ReceiveHandOver(const CString& sText, int32_t nValue)
{
    // The text goes to whichever panel is active here, and is dropped when that panel has no chat
    // entry.
    CUIControlTextEntry* pEntry = GetChatEntry(GetActivePanel());
    if (pEntry == nullptr)
        return;
    pEntry->SetText(sText);
    if (nValue == 1)
        m_manager.SetCapture(pEntry, CUIManager::CaptureKeyboard);
}

// ---- Modes and chat ------------------------------------------------------------------------

void CVtxScreenMultiPlayer::InitMode(int32_t nMode)
{
    m_entryMode = nMode;
    if (GetJoinedFlag())
        AppendMainChatNotice(-1);
    if (nMode == 1) {
        // Seeds the value UpdateAsync compares with, so that a flag already set on entry is not
        // reported as a change in the first tick.
        m_lastFlagC = GetFlagC();
        if (m_lastFlagC == 0)
            AppendMainChatNotice(-1);
    }
}

void CVtxScreenMultiPlayer::ClearChatDisplays()
{
    for (uint32_t nPanel : {MainPanel, PermissionsPanel}) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
        // Tested here, ahead of TextAreaOf, because that helper asserts on a null panel; the chat
        // can thus be cleared when the panels do not exist.
        if (pPanel == nullptr)
            continue;
        if (CUIControlTextArea* pDisplay =
                multiplayerscreen::TextAreaOf(pPanel, multiplayerscreen::ChatDisplayOf(nPanel)))
            pDisplay->RemoveAll();
    }
    // The counts go back to 0 together with the displays. A count left over would make the next
    // update take lines as shown that are no longer there.
    m_mainChatCount = 0;
    m_permissionsChatCount = 0;
}

// Outside a loaded layout (a screen that was never started up) there is no
// display to write to.
void CVtxScreenMultiPlayer::AppendMainChatNotice(int32_t nStrref)
{
    if (!m_manager.m_bLoaded)
        return;
    CUIControlTextArea* pDisplay = multiplayerscreen::TextAreaOf(m_manager.GetPanel(MainPanel), MainChatDisplay);
    // The text is passed as an argument of "%s", so a percent sign in it is not read as a format.
    // The cast is needed because a CString object must not go through variable arguments.
    if (pDisplay != nullptr)
        DisplayText(pDisplay, "%s", static_cast<LPCSTR>(FetchString(static_cast<DWORD>(nStrref))));
}

// Only panels 0 and 1 have a chat entry. The null for other panels is an ordinary answer, which
// the callers take as nothing to do.
CUIControlTextEntry* CVtxScreenMultiPlayer::GetChatEntry(CUILayoutPanel* pPanel)
{
    if (pPanel == nullptr)
        return nullptr;
    switch (pPanel->m_nID) {
    case MainPanel:
        return dynamic_cast<CUIControlTextEntry*>(pPanel->GetControl(MainChatEntry));
    case PermissionsPanel:
        return dynamic_cast<CUIControlTextEntry*>(pPanel->GetControl(PermissionsChatEntry));
    default:
        return nullptr;
    }
}

void CVtxScreenMultiPlayer::TransferChatEntry(CUILayoutPanel* pFrom, CUILayoutPanel* pTo)
{
    CUIControlTextEntry* pFromEntry = GetChatEntry(pFrom);
    CUIControlTextEntry* pToEntry = GetChatEntry(pTo);
    // Text moves only between panels 0 and 1. When the options popup opens over panel 0, the line
    // being typed simply stays in panel 0's entry.
    if (pFromEntry == nullptr || pToEntry == nullptr)
        return;
    pToEntry->SetText(pFromEntry->GetText());
    if (m_manager.GetCaptureControl() == pFromEntry && m_manager.m_nCaptureKind == CUIManager::CaptureKeyboard)
        m_manager.SetCapture(pToEntry, CUIManager::CaptureKeyboard);
}

// ---- The popup stack -----------------------------------------------------------------------

CUILayoutPanel* CVtxScreenMultiPlayer::GetTopPopupPanel()
{
    return m_popupStack.GetTop();
}

CUILayoutPanel* CVtxScreenMultiPlayer::GetActivePanel()
{
    CUILayoutPanel* pTop = GetTopPopupPanel();
    return pTop != nullptr ? pTop : m_manager.GetPanel(MainPanel);
}

// The chat line being typed moves up with the popup and back down when it
// closes.
void CVtxScreenMultiPlayer::ShowPopupPanel(uint32_t nPanel)
{
    CUILayoutPanel* pActive = GetActivePanel();
    CUILayoutPanel* pNew = m_manager.GetPanel(nPanel);
    DK_ASSERT(pActive != nullptr && pNew != nullptr);
    if (pActive == nullptr || pNew == nullptr)
        return;
    // The transfer has to come first, as it checks whether the old entry still holds the keyboard.
    // If it moved the capture, the next call finds none on the old panel; if the new panel has no
    // chat entry, that call ends the typing, so keys do not reach the covered panel.
    TransferChatEntry(pActive, pNew);
    multiplayerscreen::DropKeyboardOn(m_manager, pActive);
    m_popupStack.Open(
        nPanel, [this](CUILayoutPanel* pPanel) { RefreshPanelContent(pPanel->m_nID); },
        [this](CUILayoutPanel* pPanel) { RefreshPanelControls(pPanel->m_nID); });
}

void CVtxScreenMultiPlayer::HidePopupPanel()
{
    CUILayoutPanel* pTop = GetTopPopupPanel();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    POSITION pos = m_popupStack.GetTailPosition();
    // GetPrev moves pos to the panel below the top. With panels 1 and 5 open, pos ends at panel 1;
    // with panel 1 alone it becomes null, and panel 0 is the one below.
    m_popupStack.GetPrev(pos);
    CUILayoutPanel* pBelow = pos != nullptr ? m_popupStack.GetAt(pos) : m_manager.GetPanel(MainPanel);
    TransferChatEntry(pTop, pBelow);
    multiplayerscreen::DropKeyboardOn(m_manager, pTop);
    m_popupStack.Close([this](CUILayoutPanel* pNewTop) { RefreshPanelControls(pNewTop->m_nID); },
                       [this] {
                           // Lines that arrived while popups covered the main panel are added now,
                           // before its controls are refreshed.
                           CatchUpMainChat();
                           RefreshMainPanel();
                       });
}

void CVtxScreenMultiPlayer::OnPopupDone()
{
    CUILayoutPanel* pTop = GetTopPopupPanel();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    switch (pTop->m_nID) {
    case NoticePanel:
    case ConfirmPanel:
        // Done on a message popup counts as pressing its first button, so what happens depends on
        // m_popupKind.
        OnPopupButton(0);
        return;
    // The waiting popup has no buttons, and Enter must not close it either.
    case WaitPanel:
        return;
    default:
        break;
    }
    ClosePopupPanel(pTop->m_nID);
}

void CVtxScreenMultiPlayer::OnPopupCancel()
{
    CUILayoutPanel* pTop = GetTopPopupPanel();
    DK_ASSERT(pTop != nullptr);
    if (pTop == nullptr)
        return;
    // On a confirmation this only closes the popup: the action of its first button does not run.
    ClosePopupPanel(pTop->m_nID);
}

void CVtxScreenMultiPlayer::ClosePopupPanel(uint32_t nPanel)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    switch (nPanel) {
    case PermissionsPanel:
    case OptionsPanel:
        // Done and Cancel both arrive here, so Cancel writes the options too; it does not undo
        // changes made in the popup.
        if (CVtxGame* pGame = Game())
            pGame->WriteMultiplayerOptions();
        HidePopupPanel();
        break;
    case SlotActionsPanel:
    case PlayerChoicePanel:
    case SummaryPanel:
    case NoticePanel:
    case ConfirmPanel:
        HidePopupPanel();
        break;
    // CloseAllPopups depends on the waiting popup staying open here and closes it itself.
    case MainPanel:
    case WaitPanel:
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

// Leaving the session switches screens: that runs after the lock is given
// back, as every screen switch of this screen does.
void CVtxScreenMultiPlayer::OnPopupButton(int32_t nIndex)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 3);
    if (nIndex < 0 || nIndex >= 3)
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    switch (m_popupKind) {
    case PopupNotice:
        if (nIndex == 0)
            HidePopupPanel();
        break;
    case PopupWait:
        break;
    case PopupPartySetup:
        if (nIndex == 0)
            RequestPartySetup();
        // Buttons 0 and 1 both close the popup, but only 0 acts. Index 2 is accepted and does
        // nothing, here and for the two kinds below.
        if (nIndex <= 1)
            HidePopupPanel();
        break;
    case PopupKick:
        if (nIndex == 0)
            KickPlayer(m_playerToRemove);
        if (nIndex <= 1)
            HidePopupPanel();
        break;
    case PopupLeave:
        if (nIndex <= 1)
            HidePopupPanel();
        if (nIndex == 0) {
            // The popup is already hidden under the lock at this point. After Unlock the
            // CSingleLock no longer owns the lock, so its destructor does not release it a second
            // time.
            lock.Unlock();
            LeaveToStartScreen();
        }
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenMultiPlayer::SetPopupButton(int32_t nIndex, int32_t nStrref)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 3);
    if (nIndex >= 0 && nIndex < 3)
        m_popupButtons[nIndex] = nStrref;
}

int32_t CVtxScreenMultiPlayer::GetPopupButton(int32_t nIndex)
{
    DK_ASSERT(nIndex >= 0 && nIndex < 3);
    // An index out of range reads as -1, the same value a button has before it is set.
    return nIndex >= 0 && nIndex < 3 ? m_popupButtons[nIndex] : -1;
}

void CVtxScreenMultiPlayer::RefreshPanelContent(uint32_t nPanel)
{
    DK_ASSERT(multiplayerscreen::IsPopup(nPanel));
    if (!multiplayerscreen::IsPopup(nPanel))
        return;
    RefreshSlotButtons();
    switch (nPanel) {
    case PermissionsPanel: {
        CUIControlTextArea* pDisplay = multiplayerscreen::TextAreaOf(m_manager.GetPanel(nPanel), PermissionsChatDisplay);
        if (pDisplay != nullptr) {
            m_permissionsChatCount =
                App().GetMessageLayer()->m_chatBuffer.UpdateTextDisplay(pDisplay, m_permissionsChatCount);
            pDisplay->ScrollToBottom();
        }
        break;
    }
    case OptionsPanel:
        SetTextAreaFromString(nPanel, OptionsTextArea, -1);
        break;
    case SummaryPanel:
        RefreshSummaryPanel(m_manager.GetPanel(nPanel));
        break;
    case NoticePanel:
    case WaitPanel:
    case ConfirmPanel:
        RefreshMessagePanel(nPanel);
        break;
    // Panels 3 and 4 have nothing to fill once at opening; their state is refreshed by
    // RefreshPanelControls.
    default:
        break;
    }
}

// Runs every tick for the top popup, and again when a popup above it closes, so it only brings
// controls up to date. Texts that would lose their scroll position or pile up belong in
// RefreshPanelContent.
void CVtxScreenMultiPlayer::RefreshPanelControls(uint32_t nPanel)
{
    switch (nPanel) {
    case PermissionsPanel:
        RefreshPermissionsPanel();
        break;
    case OptionsPanel:
        RefreshOptionsPanel();
        break;
    case SlotActionsPanel:
        RefreshCharacterSlotPanel();
        break;
    case PlayerChoicePanel:
        RefreshPlayerChoicePanel();
        break;
    // These panels are filled when they open and do not change while shown.
    case NoticePanel:
    case WaitPanel:
    case ConfirmPanel:
    case SummaryPanel:
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenMultiPlayer::CatchUpMainChat()
{
    CUIControlTextArea* pDisplay = multiplayerscreen::TextAreaOf(m_manager.GetPanel(MainPanel), MainChatDisplay);
    if (pDisplay == nullptr)
        return;
    m_mainChatCount = App().GetMessageLayer()->m_chatBuffer.UpdateTextDisplay(pDisplay, m_mainChatCount);
    pDisplay->ScrollToBottom();
}

// Fills a message popup from m_popupMessage and the button references, which must be set before it
// opens. The panel alone decides the number of buttons: one for a notice, none for waiting, two
// for a confirmation.
void CVtxScreenMultiPlayer::RefreshMessagePanel(uint32_t nPanel)
{
    switch (nPanel) {
    case NoticePanel: m_popupButtonCount = 1; break;
    case WaitPanel: m_popupButtonCount = 0; break;
    case ConfirmPanel: m_popupButtonCount = 2; break;
    default:
        DK_ASSERT(FALSE);
        return;
    }
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    CTalkEntry cEntry;
    App().m_cTlkTable.Fetch(static_cast<DWORD>(m_popupMessage), cEntry);
    ShowMessageEntry(cEntry, multiplayerscreen::TextAreaOf(pPanel, multiplayerscreen::kMessageArea));
    for (int32_t i = 0; i < m_popupButtonCount; ++i) {
        // Button index i is control i + 1, as control 0 is the text area: a confirmation sets
        // controls 1 and 2 from references 0 and 1.
        const uint32_t nButton = multiplayerscreen::kFirstMessageButton + static_cast<uint32_t>(i);
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nButton));
        DK_ASSERT(pButton != nullptr);
        if (pButton != nullptr)
            pButton->SetText(FetchString(static_cast<DWORD>(GetPopupButton(i))));
    }
}

void CVtxScreenMultiPlayer::SetTextAreaFromString(uint32_t nPanel, uint32_t nControl, int32_t nStrref)
{
    CUIControlTextArea* pArea = multiplayerscreen::TextAreaOf(m_manager.GetPanel(nPanel), nControl);
    if (pArea == nullptr)
        return;
    // Emptied first, because DisplayText appends and the popup can be opened many times.
    pArea->RemoveAll();
    DisplayText(pArea, "%s", static_cast<LPCSTR>(FetchString(static_cast<DWORD>(nStrref))));
}

void CVtxScreenMultiPlayer::OnEscape()
{
    switch (m_entryMode) {
    case 1:
        // Esc does nothing in the party set-up; leaving the session goes through the confirmation
        // popup instead.
        break;
    case 2:
        SelectScreen(App().m_pScreenWorld);
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

void CVtxScreenMultiPlayer::ShowLeaveConfirmation()
{
    // The fields and the opening share one lock, so the popup is never seen with another message's
    // kind or texts. Button 0 leaves and button 1 only closes, as OnPopupButton treats PopupLeave.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_popupKind = PopupLeave;
    m_popupMessage = -1;
    SetPopupButton(0, -1);
    SetPopupButton(1, kCancelText);
    ShowPopupPanel(ConfirmPanel);
}

// Must be called without the manager's lock, since it switches screens. The menu mode is set
// before the switch, so the start screen already has it when it is shown.
void CVtxScreenMultiPlayer::LeaveToStartScreen()
{
    CKelvorDravek& app = App();
    DK_ASSERT(app.m_pScreenStart != nullptr);
    app.m_pScreenStart->SetMenuMode(0);
    SelectScreen(app.m_pScreenStart);
    app.m_network.LeaveSession(TRUE);
}

// ---- Helpers without a caller ----------------------------------------------------------------

void CVtxScreenMultiPlayer::SetTooltips(uint32_t nPanel, uint32_t nControl, uint32_t nFirst, uint32_t nLast,
                                        int32_t nStrref)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    auto setOne = [pPanel, nStrref](uint32_t nId) {
        CUIControl* pControl = pPanel->GetControl(nId);
        DK_ASSERT(pControl != nullptr);
        if (pControl != nullptr)
            pControl->SetTooltipRef(nStrref);
    };
    setOne(nControl);
    // The second condition ends the loop if nId wraps to 0 after the highest value, provided
    // nFirst is above 0. With nFirst greater than nLast, only nControl gets the tooltip.
    for (uint32_t nId = nFirst; nId <= nLast && nId >= nFirst; ++nId)
        setOne(nId);
}

void CVtxScreenMultiPlayer::FocusChatEntry()
{
    if (CUIControlTextEntry* pEntry = GetChatEntry(GetActivePanel()))
        m_manager.SetCapture(pEntry, CUIManager::CaptureKeyboard);
}

void CVtxScreenMultiPlayer::AppendRatingLine(CUIControlTextArea* pArea, int32_t nStrref, int32_t nPlusSigns)
{
    // A count outside 1 to 19 adds no line at all, rather than a heading without signs.
    if (nPlusSigns < 1 || nPlusSigns > multiplayerscreen::kMostPlusSigns)
        return;
    // One character longer than the longest row and zero-filled, so the text is terminated even
    // with 19 signs; a count of 3 gives "+++" after the heading.
    char szSigns[multiplayerscreen::kMostPlusSigns + 1] = {};
    for (int32_t i = 0; i < nPlusSigns; ++i)
        szSigns[i] = '+';
    DisplayText(pArea, "%s %s", static_cast<LPCSTR>(FetchString(static_cast<DWORD>(nStrref))), szSigns);
}
