// The connection screen itself: construction, the screen's lifecycle, input,
// the per-tick update and drawing with the start-up countdown and the
// deferred-step display switch, the popup stack, Done and Cancel of the top
// popup, the message popups and the wait for a drawn frame.
#include "menuscreens/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "game/LoadingScreen.h"
#include "message/CGameMessageLayer.h"
#include "network/DkNetwork.h"
#include "resource/DkTlkTbl.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/UIControlButtons.h"
#include "video/DkVideo.h"
#include "win32/Profile.h"

#include <cstring>

// The layers build in unity batches: the helpers' names are the screen's own.
namespace connectionscreen {

// The message panels' text area and their first button.
constexpr uint32_t kMessageAreaId = 0;
// Button i of a message popup is control 1 + i, so the two buttons of the confirm popup are
// controls 1 and 2.
constexpr uint32_t kFirstMessageButtonId = 1;
// The wait for a drawn frame sleeps this long at a time.
constexpr DWORD kFrameWaitMs = 25;
// The password was once kept in the settings file; it never is now.
constexpr const char* kSection = "Multiplayer";
constexpr const char* kOldPasswordKey = "Session Password";

// Deletes the key only where there is one, so that a settings file without
// it is left as it is.
void RemoveOldPassword(const CString& sFile)
{
    // A value no file holds: the answer when the key is missing.
    constexpr const char* kAbsent = "\x01";
    // Four bytes are enough, as the text is only compared with the one-character marker. A longer
    // value is cut to three characters and still differs from it, and a key that is present but
    // empty reads as "" and differs too, so both are removed.
    char szValue[4] = {};
    GetPrivateProfileStringA(kSection, kOldPasswordKey, kAbsent, szValue, sizeof(szValue), sFile);
    // A null value makes the profile call delete the key itself instead of writing an empty one.
    if (std::strcmp(szValue, kAbsent) != 0)
        WritePrivateProfileStringA(kSection, kOldPasswordKey, nullptr, sFile);
}

// The popups, which start hidden: every panel of the layout but the main one.
const uint32_t kPopupPanels[] = {
    CVtxScreenConnection::ProtocolPanel,  CVtxScreenConnection::ModemPanel,       CVtxScreenConnection::SerialPanel,
    CVtxScreenConnection::AddressPanel,   CVtxScreenConnection::CreatePanel,      CVtxScreenConnection::PasswordPanel,
    CVtxScreenConnection::PlayerNamePanel, CVtxScreenConnection::SessionListPanel, CVtxScreenConnection::PhonePanel,
    CVtxScreenConnection::WaitPanel,      CVtxScreenConnection::NoticePanel,      CVtxScreenConnection::LobbyHostPanel,
    CVtxScreenConnection::ConfirmPanel,
};

// The popups whose Done is a click on their button 0. OnDone asks this first and so passes over
// IsDoneEnabled for them.
BOOL IsMessagePanel(uint32_t nPanel)
{
    return nPanel == CVtxScreenConnection::WaitPanel || nPanel == CVtxScreenConnection::NoticePanel ||
           nPanel == CVtxScreenConnection::ConfirmPanel;
}

// Mouse and keys count only while input is on and no network step waits.
BOOL InputAllowed(const CVtxScreenConnection& screen)
{
    // The mouse and key handlers ask this on entry and drop the event when it fails; nothing is
    // queued for later.
    return screen.m_inputEnabled != 0 && screen.m_stepPending.load() == 0;
}

} // namespace connectionscreen

CVtxScreenConnection::CVtxScreenConnection()
{
    SelectVideoMode(0);
    // The table must come out exactly full, since GetKeyMapCount reports kKeyCount entries
    // whatever was filled.
    const int nFilled = FillCommonKeyTable(m_keyMap, kKeyCount);
    DK_ASSERT(nFilled == kKeyCount);
    (void)nFilled;
}

CVtxScreenConnection::~CVtxScreenConnection() = default;

// ---- Lifecycle ----------------------------------------------------------------------------

void CVtxScreenConnection::OnActivate()
{
    UpdateMainPanel();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, 0, -1);
    m_manager.InvalidateAll();
    // A countdown of 2 means that PrepareEntry(0) has run and no frame has been counted yet. The
    // flag keeps a further activation in that state from stacking a second wait popup; UpdateAsync
    // closes the popup once the countdown reaches 0.
    if (m_activatedOnce == 0 && m_startupCountdown == 2) {
        m_activatedOnce = 1;
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        // The reason and the string are set before OpenPopup, because InitMessagePanel reads the
        // string while the popup is being prepared.
        m_messageReason = ReasonStartup;
        m_messageStrref = -1;
        OpenPopup(WaitPanel);
        SetPointerShown(FALSE);
    }
}

void CVtxScreenConnection::OnDeactivate()
{
    m_manager.EndKeyboardCapture();
}

void CVtxScreenConnection::OnShutdown()
{
    // The stack refers to panels of the manager, so it is emptied before the manager is torn down.
    m_popupStack.RemoveAll();
    m_manager.Uninit();
}

// The transport learns the program's identifier; a password an older version
// left in the settings file is removed; the layout is loaded with its popups
// hidden.
void CVtxScreenConnection::OnStartup()
{
    CNetwork& net = Network();
    net.applicationGuid = CKelvorDravek::kApplicationGuid;
    net.lobbyCheckEnabled = 1;
    if (g_pDravek != nullptr)
        connectionscreen::RemoveOldPassword(g_pDravek->GetIniFileName());
    m_manager.fInit(this, CResourceName(kLayoutName));
    // Without a layout there are no panels to hide.
    if (!m_manager.m_bLoaded)
        return;
    for (uint32_t nPanel : connectionscreen::kPopupPanels)
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel))
            pPanel->SetEnabled(FALSE);
}

// ---- Input --------------------------------------------------------------------------------

void CVtxScreenConnection::SetCtrlKey(BOOL bDown) { m_ctrlKey = bDown & 0xFF; }
void CVtxScreenConnection::SetShiftKey(BOOL bDown) { m_shiftKey = bDown; }
BOOL CVtxScreenConnection::GetShiftKey() { return m_shiftKey; }
void CVtxScreenConnection::SetToggleKey(BOOL bToggled) { m_toggleKey = bToggled; }
BOOL CVtxScreenConnection::GetToggleKey() { return m_toggleKey; }

void CVtxScreenConnection::OnMouseMove(LONG x, LONG y)
{
    if (connectionscreen::InputAllowed(*this))
        m_manager.OnMouseMove(x, y);
}

void CVtxScreenConnection::OnLButtonDblClk(LONG x, LONG y)
{
    if (connectionscreen::InputAllowed(*this))
        m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenConnection::OnLButtonDown(LONG x, LONG y)
{
    if (!connectionscreen::InputAllowed(*this))
        return;
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenConnection::OnLButtonUp(LONG x, LONG y)
{
    if (!connectionscreen::InputAllowed(*this))
        return;
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenConnection::OnRButtonDown(LONG x, LONG y)
{
    if (!connectionscreen::InputAllowed(*this))
        return;
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenConnection::OnRButtonUp(LONG x, LONG y)
{
    if (!connectionscreen::InputAllowed(*this))
        return;
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenConnection::GetKeyMapCount() { return kKeyCount; }
CKeyInfo* CVtxScreenConnection::GetKeyMap() { return m_keyMap; }
BYTE* CVtxScreenConnection::GetKeyBuffer() { return m_keyBuffer; }

// Esc and Enter belong to the screen, before any entry sees them; every
// other key goes to the control holding the keyboard, and only without one
// do Tab and Print Screen act.
void CVtxScreenConnection::OnKeysPressed(SHORT nKeys)
{
    if (!connectionscreen::InputAllowed(*this))
        return;
    // Bounded by the table size as well as by the reported count, so a larger nKeys cannot read
    // past the key buffer.
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (nKey == VK_ESCAPE) {
            // With no popup open Esc does nothing, yet it is still used up here and never reaches
            // a control. Enter below follows the same rule.
            if (GetTopPopup() != nullptr)
                OnCancel();
            continue;
        }
        if (nKey == VK_RETURN) {
            if (GetTopPopup() != nullptr)
                OnDone();
            continue;
        }
        // A true answer means that a control took the key, which ends its handling; a focused
        // entry so keeps Tab and Print Screen from acting.
        if (m_manager.OnKeyDown(nKey))
            continue;
        if (nKey == VK_TAB) {
            m_manager.ForceTooltip();
        } else if (nKey == VK_SNAPSHOT) {
            // The picture is asked of the frame's current screen and its video mode, either of
            // which may be null.
            CEngineScreen* pCurrent = g_pDravek != nullptr ? g_pDravek->GetCurrentScreen() : nullptr;
            if (pCurrent != nullptr && pCurrent->m_videoMode != nullptr)
                pCurrent->m_videoMode->RequestScreenshot();
        }
    }
}

// ---- Per tick and per frame ------------------------------------------------------------------

void CVtxScreenConnection::UpdateAsync()
{
    // A return from the lobby takes a whole tick of its own. The flag is cleared only after
    // ResumeFromLobby is back, and the rest of the update starts with the next tick.
    if (m_lobbyResume != 0) {
        ResumeFromLobby();
        m_lobbyResume = 0;
        return;
    }
    // The countdown runs 2, 1, 0, -1. PrepareEntry sets 2, the first drawn frame lowers it to 1,
    // the second lists the providers and lowers it to 0, and this block then runs once and leaves
    // -1, which neither this test nor the one in Render accepts.
    if (m_startupCountdown == 0) {
        // The providers were listed in the second drawn frame.
        {
            // The lock covers just the popup change. It is let go before the lobby start or the
            // protocol restore below, because a wait for a drawn frame with the lock held would
            // keep the popup from being drawn.
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            // ClosePopup requires an open popup, so the stack is asked first.
            if (GetTopPopup() != nullptr)
                ClosePopup();
            UpdateMainPanel();
        }
        m_startupCountdown = -1;
        SetPointerShown(TRUE);
        CKelvorDravek* pApp = g_pKelvorDravek;
        // A start from the lobby replaces the restore of the last protocol. A host request wins
        // over a join request; with only m_lobbyConnected set, neither start is made and the
        // protocol is not restored either.
        if (pApp != nullptr && pApp->m_bStartFlag != 0 &&
            (pApp->m_hostRequest != 0 || pApp->m_joinRequest != 0 || pApp->m_lobbyConnected != 0)) {
            if (pApp->m_hostRequest != 0)
                StartLobbyHost();
            else if (pApp->m_joinRequest != 0)
                StartLobbyJoin();
        } else {
            RestoreLastProtocol();
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            // The panel is refreshed a second time because the first refresh came before
            // RestoreLastProtocol.
            UpdateMainPanel();
        }
    }
    // A pending step holds back the rest of the update. Ticks come and go here until Render has
    // armed the step, and the tick that runs it also ends here.
    if (m_stepPending.load() == 1) {
        if (m_stepArmed.load() == 1) {
            // Cleared before the step runs, so that a step which asks for a following one does not
            // have its request wiped afterwards. The mouse and keys are no longer held back by the
            // step from here on.
            m_stepPending.store(0);
            RunDeferredStep(m_stepKind.load(), m_stepPhase.load());
        }
        return;
    }
    if (CUILayoutPanel* pTop = GetTopPopup()) {
        const uint32_t nTop = pTop->m_nID;
        if (nTop == SessionListPanel || nTop == AddressPanel) {
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x00000100 it gives 0x200, which is 512 ms.
            if (GetTickCount() - m_lastRefreshTick > kRefreshInterval) {
                CNetwork& net = Network();
                // Selecting the provider may fail, so readiness is tested again below. On failure
                // the refresh tick is left alone, and the next tick tries again without waiting
                // for the interval.
                if (!net.connectionReady) {
                    net.ipAddress = "";
                    net.SelectServiceProvider(FALSE);
                }
                if (net.connectionReady) {
                    m_asyncEnumStarted = 1;
                    // The sessions are enumerated without the panel manager's lock; only the
                    // refresh of the popup takes it, so drawing is not held up by the search.
                    EnumerateSessions(TRUE);
                    CSingleLock lock(&m_manager.m_critSect, TRUE);
                    // The popup may have closed meanwhile.
                    if (GetTopPopup() == pTop)
                        UpdatePopup(nTop);
                    // Taken after the enumeration, so that the interval counts from its end and a
                    // slow search is not followed at once by another.
                    m_lastRefreshTick = GetTickCount();
                }
            }
        } else if (nTop == LobbyHostPanel) {
            // Asked on each tick that gets here while the lobby host popup is on top; the settings
            // are sent only on a true answer.
            if (Network().MakePlayersVisible() && g_pKelvorDravek != nullptr)
                g_pKelvorDravek->GetMessageLayer()->SendMultiplayerSettings(CString());
        }
    }
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

// The draw thread's half of the deferred-step handshake: the display
// cooperation is switched first, and only then is the step armed, so the
// tick that runs it sees the switch made.
void CVtxScreenConnection::Render()
{
    if (m_stepPending.load() == 1 && m_stepArmed.load() == 0) {
        // The mode wanted must be stored before the step is made pending, as it is read here as
        // soon as the pending flag is seen.
        if (g_pDravek != nullptr)
            g_pDravek->m_display.SetExclusive(m_exclusiveModeWanted.load());
        m_stepArmed.store(1);
        // This frame draws nothing. Later frames draw as usual even if the step has not run yet,
        // since the armed flag makes the test above fail.
        return;
    }
    // Other code only sets the flag, and the release itself happens here at the start of a frame.
    // After PrepareEntry(0) it therefore comes in the first frame, ahead of the provider listing
    // in the second.
    if (m_releasePending.load() == 1) {
        Network().ReleaseDirectPlay();
        m_releasePending.store(0);
    }
    if (m_startupCountdown >= 1) {
        // Two frames show the wait popup before the listing blocks.
        if (m_startupCountdown == 1)
            Network().EnumerateServiceProviders();
        --m_startupCountdown;
    }
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
}

// Every popup closes: the wait and lobby host popups directly, the others as
// their Cancel would (the player-name popup so leaves the joined session).
void CVtxScreenConnection::OnLeave()
{
    // Each pass must take one popup off the stack or the loop would not end. OnCancel leaves the
    // wait and lobby host popups open, which is why those two are closed directly.
    while (CUILayoutPanel* pTop = GetTopPopup()) {
        if (pTop->m_nID == WaitPanel || pTop->m_nID == LobbyHostPanel) {
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            ClosePopup();
        } else {
            OnCancel();
        }
    }
}

// ---- Entry ---------------------------------------------------------------------------------

void CVtxScreenConnection::PrepareEntry(int32_t nLobby)
{
    m_inputEnabled = 1;
    m_protocol = ProtocolNone;
    if (nLobby != 0) {
        // Only the low byte is kept, so a value must lie in 1 to 255 to be noticed by UpdateAsync.
        // This way in sets up no countdown and no release.
        m_lobbyResume = static_cast<uint8_t>(nLobby);
    } else {
        m_startupCountdown = 2;
        m_activatedOnce = 0;
        m_releasePending.store(1);
        // The first automatic session search is thus due one full interval after entry, not at
        // once.
        m_lastRefreshTick = GetTickCount();
    }
    // A lobby launch is handled before the player may act.
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_bStartFlag != 0)
        m_inputEnabled = 0;
}

void CVtxScreenConnection::SetReleasePending(int32_t nFlag)
{
    m_releasePending.store(static_cast<uint8_t>(nFlag));
}

// ---- The popup stack -----------------------------------------------------------------------

CUILayoutPanel* CVtxScreenConnection::GetTopPopup()
{
    return m_popupStack.GetTop();
}

void CVtxScreenConnection::OpenPopup(uint32_t nPanel)
{
    // Ended first, so that keys do not go on to an entry of the panel being covered.
    m_manager.EndKeyboardCapture();
    // The stack gets both hooks, one to set up the panel and one to refresh it. The callers in
    // this screen hold the panel manager's lock around the call.
    m_popupStack.Open(
        nPanel, [this](CUILayoutPanel* pPanel) { InitPopup(pPanel->m_nID); },
        [this](CUILayoutPanel* pPanel) { UpdatePopup(pPanel->m_nID); });
}

void CVtxScreenConnection::ClosePopup()
{
    m_manager.EndKeyboardCapture();
    // Closing with nothing open is a caller's error; callers check GetTopPopup first or know their
    // popup is open.
    DK_ASSERT(!m_popupStack.IsEmpty());
    // After the close either the popup now on top is refreshed or, when none is left, the main
    // panel.
    m_popupStack.Close([this](CUILayoutPanel* pTop) { UpdatePopup(pTop->m_nID); }, [this] { UpdateMainPanel(); });
}

void CVtxScreenConnection::InitPopup(uint32_t nPanel)
{
    switch (nPanel) {
    case MainPanel: break;
    case ProtocolPanel: InitProtocolPanel(); break;
    case ModemPanel: InitModemPanel(); break;
    case SerialPanel: InitSerialPanel(); break;
    case AddressPanel: InitAddressPanel(); break;
    case SessionListPanel: InitSessionPanel(); break;
    case PhonePanel: InitPhonePanel(); break;
    case CreatePanel: InitCreatePanel(); break;
    case PasswordPanel: InitPasswordPanel(); break;
    case PlayerNamePanel: InitPlayerNamePanel(); break;
    case LobbyHostPanel: InitLobbyHostPanel(); break;
    // The three message popups share one set-up and differ in their number of buttons.
    case WaitPanel:
    case NoticePanel:
    case ConfirmPanel: InitMessagePanel(nPanel); break;
    default: DK_ASSERT(FALSE); break;
    }
}

void CVtxScreenConnection::UpdatePopup(uint32_t nPanel)
{
    // The main panel has no case here and would assert: it is refreshed through UpdateMainPanel.
    switch (nPanel) {
    case ProtocolPanel: UpdateProtocolPanel(); break;
    case ModemPanel: UpdateModemPanel(); break;
    case SerialPanel: UpdateSerialPanel(); break;
    case AddressPanel: UpdateAddressPanel(); break;
    case SessionListPanel: UpdateSessionPanel(); break;
    case PhonePanel: UpdatePhonePanel(); break;
    case CreatePanel: UpdateCreatePanel(); break;
    case PasswordPanel: UpdatePasswordPanel(); break;
    case PlayerNamePanel: UpdatePlayerNamePanel(); break;
    // These four show nothing that changes while they are open, so there is nothing to refresh.
    case WaitPanel:
    case NoticePanel:
    case LobbyHostPanel:
    case ConfirmPanel: break;
    default: DK_ASSERT(FALSE); break;
    }
}

// ---- Done and Cancel -----------------------------------------------------------------------

BOOL CVtxScreenConnection::IsDoneEnabled()
{
    CUILayoutPanel* pTop = GetTopPopup();
    if (pTop == nullptr)
        return FALSE;
    switch (pTop->m_nID) {
    case ProtocolPanel: return m_protocol != ProtocolNone;
    case ModemPanel: return m_modemIndex != -1;
    case SerialPanel: return TRUE;
    // Either is enough here: a session picked from the list or an address typed in.
    case AddressPanel: return m_sessionIndex != -1 || !GetEntryText(AddressPanel, 1, TRUE).IsEmpty();
    // Both entries must hold text; one alone leaves the button off.
    case CreatePanel: return !GetEntryText(CreatePanel, 0, TRUE).IsEmpty() && !GetEntryText(CreatePanel, 1, TRUE).IsEmpty();
    case PasswordPanel: return !GetEntryText(PasswordPanel, 2, TRUE).IsEmpty();
    case PlayerNamePanel: return !GetEntryText(PlayerNamePanel, 5, TRUE).IsEmpty();
    case PhonePanel: return !GetEntryText(PhonePanel, 1, TRUE).IsEmpty();
    case SessionListPanel: return m_sessionIndex != -1;
    case WaitPanel:
    case NoticePanel:
    case LobbyHostPanel:
    case ConfirmPanel: return TRUE;
    default: return FALSE;
    }
}

// Reached without the panel manager's lock (Enter and the Done buttons):
// each popup's Done takes it around its own popup changes and waits for a
// drawn frame without it.
void CVtxScreenConnection::OnDone()
{
    CUILayoutPanel* pTop = GetTopPopup();
    if (pTop == nullptr)
        return;
    const uint32_t nTop = pTop->m_nID;
    // Enter on a message popup counts as its first button. On the confirm popup that means going
    // on with the join; on the start-up wait popup the click has no effect.
    if (connectionscreen::IsMessagePanel(nTop)) {
        OnMessageButtonClick(0);
        return;
    }
    // Enter arrives here without passing through the button, so the condition has to be checked
    // again.
    if (!IsDoneEnabled())
        return;
    switch (nTop) {
    case ProtocolPanel: OnProtocolDone(); break;
    case ModemPanel: OnModemDone(); break;
    case SerialPanel: OnSerialDone(); break;
    case AddressPanel: OnAddressDone(); break;
    case SessionListPanel: OnSessionListDone(); break;
    case PhonePanel: OnPhoneDone(); break;
    case PasswordPanel: OnPasswordDone(); break;
    case PlayerNamePanel: OnPlayerNameDone(); break;
    // The create and lobby host popups pass the check above but have no action here, so Enter
    // leaves them as they are.
    default: break;
    }
}

void CVtxScreenConnection::OnCancel()
{
    // The lock is held for the whole call, so the popup looked at is the one that gets closed.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CUILayoutPanel* pTop = GetTopPopup();
    if (pTop == nullptr)
        return;
    switch (pTop->m_nID) {
    // These cannot be cancelled: Esc leaves the wait and lobby host popups standing.
    case MainPanel:
    case WaitPanel:
    case LobbyHostPanel:
        break;
    case ProtocolPanel:
    case ModemPanel:
    case SerialPanel:
    case AddressPanel:
    case CreatePanel:
    case SessionListPanel:
    case PhonePanel:
    case NoticePanel:
    case ConfirmPanel:
        ClosePopup();
        break;
    case PasswordPanel:
        // Giving up the password also drops the chosen session, and the next drawn frame releases
        // DirectPlay.
        m_sessionIndex = -1;
        m_releasePending.store(1);
        ClosePopup();
        break;
    case PlayerNamePanel:
        // The session was joined already: it is left again.
        Network().LeaveSession(TRUE);
        m_releasePending.store(1);
        ClosePopup();
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

// ---- Message popups ------------------------------------------------------------------------

void CVtxScreenConnection::OnMessageButtonClick(int32_t nIndex)
{
    DK_ASSERT(nIndex == 0 || nIndex == 1);
    if (nIndex != 0 && nIndex != 1)
        return;
    // Carries the decision out of the locked block, so that StartJoin runs after the lock is gone.
    BOOL bStartJoin = FALSE;
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        switch (m_messageReason) {
        case ReasonWrongPassword:
        case ReasonJoinFailed:
        case ReasonPlayerFailed:
        case ReasonNoTcpIp:
        case ReasonBadAddress:
            if (nIndex == 0)
                ClosePopup();
            break;
        // Both buttons close the popup, but only button 0 goes on: index 0 gives TRUE, index 1
        // gives FALSE.
        case ReasonConfirmJoin:
            ClosePopup();
            bStartJoin = nIndex == 0;
            break;
        default:
            // The wait popup's reasons have no buttons.
            break;
        }
    }
    // The way to a session may wait for drawn frames: without the lock.
    if (bStartJoin)
        StartJoin();
}

void CVtxScreenConnection::InitMessagePanel(uint32_t nPanel)
{
    // The count set here drives the button loop below, so it must match the buttons the layout
    // gives the panel.
    switch (nPanel) {
    case WaitPanel: m_messageButtonCount = 0; break;
    case NoticePanel: m_messageButtonCount = 1; break;
    case ConfirmPanel: m_messageButtonCount = 2; break;
    default: DK_ASSERT(FALSE); return;
    }
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    CTalkEntry cEntry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(static_cast<DWORD>(m_messageStrref), cEntry);
    // A missing control or one of another class both give null, which asserts and is then passed
    // over. The buttons below are treated the same way.
    auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(connectionscreen::kMessageAreaId));
    DK_ASSERT(pArea != nullptr);
    if (pArea != nullptr)
        ShowMessageEntry(cEntry, pArea);
    for (int32_t i = 0; i < m_messageButtonCount; ++i) {
        const uint32_t nId = connectionscreen::kFirstMessageButtonId + static_cast<uint32_t>(i);
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nId));
        DK_ASSERT(pButton != nullptr);
        // The captions come from SetButtonStrref, which must have been called for each button
        // before the popup is opened.
        if (pButton != nullptr)
            pButton->SetText(FetchString(static_cast<DWORD>(GetButtonStrref(i))));
    }
}

void CVtxScreenConnection::SetButtonStrref(int32_t nIndex, int32_t nStrref)
{
    DK_ASSERT(nIndex == 0 || nIndex == 1);
    if (nIndex == 0 || nIndex == 1)
        m_buttonStrrefs[nIndex] = nStrref;
}

int32_t CVtxScreenConnection::GetButtonStrref(int32_t nIndex)
{
    DK_ASSERT(nIndex == 0 || nIndex == 1);
    // The two comparisons bind tighter than the conditional, so 0 and 1 both read the array and
    // any other index gives -1.
    return nIndex == 0 || nIndex == 1 ? m_buttonStrrefs[nIndex] : -1;
}

void CVtxScreenConnection::SetCaption(uint32_t nPanel, uint32_t nControl, int32_t nStrref)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(nControl)) : nullptr;
    DK_ASSERT(pArea != nullptr);
    if (pArea == nullptr)
        return;
    // Emptied first, so that the caption replaces the old text instead of being added to it.
    pArea->RemoveAll();
    // The string is passed as an argument and not as the format, so a percent sign in it is shown
    // as it stands.
    DisplayText(pArea, "%s", static_cast<LPCSTR>(FetchString(static_cast<DWORD>(nStrref))));
}

void CVtxScreenConnection::ShowNotice(int32_t nReason)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_messageReason = nReason;
    m_messageStrref = -1;
    // A notice has a single button, so only caption 0 is set, and it must be set before OpenPopup.
    SetButtonStrref(0, kDoneText);
    OpenPopup(NoticePanel);
}

// The wait popup is opened under the lock; the lock is let go before the
// wait, since the draw thread takes it to draw the popup.
void CVtxScreenConnection::ShowWaitAndWaitForFrame(int32_t nReason)
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        m_messageReason = nReason;
        m_messageStrref = -1;
        OpenPopup(WaitPanel);
        SetPointerShown(FALSE);
    }
    // Must be called with the lock free on this thread; a caller still holding it would block the
    // very frame being waited for.
    loadingscreen::WaitForDrawnFrameWithoutEngine(connectionscreen::kFrameWaitMs, FALSE);
}

void CVtxScreenConnection::SetPointerShown(BOOL bShown)
{
    // Does nothing before a video mode is selected.
    if (m_videoMode != nullptr)
        m_videoMode->m_pointerEnabled.store(bShown);
}

CNetwork& CVtxScreenConnection::Network()
{
    // Hands out a reference, so the frame object must exist whenever this is called.
    return g_pDravek->m_network;
}

// ---- The control factory's hook ---------------------------------------------------------------

CUIControl* CVtxScreenConnection::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel,
                                                      const uint8_t* pRecord, uint32_t nAvailable)
{
    // Each class is built through MakeSized, which is given the bytes available along with the
    // record. A label not listed gives null.
    switch (nLabel) {
    case LabelProtocol: return MakeSized<CUIControlButtonConnectionProtocol>(nAvailable, pPanel, pRecord);
    case LabelBack: return MakeSized<CUIControlButtonConnectionBack>(nAvailable, pPanel, pRecord);
    case LabelCreate: return MakeSized<CUIControlButtonConnectionCreate>(nAvailable, pPanel, pRecord);
    case LabelJoin: return MakeSized<CUIControlButtonConnectionJoin>(nAvailable, pPanel, pRecord);
    case LabelProtocolChoice:
        return MakeSized<CUIControlButtonConnectionProtocolChoice>(nAvailable, pPanel, pRecord);
    case LabelDone: return MakeSized<CUIControlButtonConnectionDone>(nAvailable, pPanel, pRecord);
    case LabelCancel: return MakeSized<CUIControlButtonConnectionCancel>(nAvailable, pPanel, pRecord);
    case LabelSettings: return MakeSized<CUIControlButtonConnectionSettings>(nAvailable, pPanel, pRecord);
    case LabelModems: return MakeSized<CUIControlTextAreaConnectionModems>(nAvailable, pPanel, pRecord);
    case LabelPort: return MakeSized<CUIControlButtonConnectionPort>(nAvailable, pPanel, pRecord);
    case LabelBaud: return MakeSized<CUIControlButtonConnectionBaud>(nAvailable, pPanel, pRecord);
    case LabelAddressEntry:
        // The four setting entries share one class and differ only in the setting passed last; the
        // plain entry below is a class of its own and gets no setting.
        return MakeSized<CUIControlTextEntryConnectionSetting>(nAvailable, pPanel, pRecord, SettingTcpIpAddress);
    case LabelAddressSessions:
        return MakeSized<CUIControlTextAreaConnectionAddressSessions>(nAvailable, pPanel, pRecord);
    case LabelSessionNameEntry:
        return MakeSized<CUIControlTextEntryConnectionSetting>(nAvailable, pPanel, pRecord, SettingSessionName);
    case LabelPlayerNameEntry:
        return MakeSized<CUIControlTextEntryConnectionSetting>(nAvailable, pPanel, pRecord, SettingPlayerName);
    case LabelPlainEntry: return MakeSized<CUIControlTextEntryConnection>(nAvailable, pPanel, pRecord);
    case LabelNewGame: return MakeSized<CUIControlButtonConnectionNewGame>(nAvailable, pPanel, pRecord);
    case LabelLoadGame: return MakeSized<CUIControlButtonConnectionLoadGame>(nAvailable, pPanel, pRecord);
    case LabelSessions: return MakeSized<CUIControlTextAreaConnectionSessions>(nAvailable, pPanel, pRecord);
    case LabelPhoneEntry:
        return MakeSized<CUIControlTextEntryConnectionSetting>(nAvailable, pPanel, pRecord, SettingPhoneNumber);
    case LabelMessage: return MakeSized<CUIControlButtonConnectionMessage>(nAvailable, pPanel, pRecord);
    case LabelLobbyHost: return MakeSized<CUIControlButtonConnectionLobbyHost>(nAvailable, pPanel, pRecord);
    default: return nullptr;
    }
}
