// The connection screen's controls: the main panel's buttons, Done and
// Cancel of the popups, the protocol, port and rate toggles, the modem and
// session lists, the text entries, the creation popup's buttons, the message
// buttons and the lobby host buttons. Each reaches the screen through the
// application object. Handlers that change the popup stack take the panel
// manager's lock; Done, the creation and lobby buttons do not, since their
// ways may wait for a drawn frame (the screen locks around its own popup
// changes there).
#include "menuscreens/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

namespace connectioncontrols {

// Talk-table references of the labels that carry no text.
constexpr int32_t kNoText = -1;
// The toggles' frames: the protocol toggles show frame 0 when selected, the
// port and rate toggles frame 2.
constexpr uint16_t kProtocolSelectedFrame = 0;
// The protocol and serial pairs are mirror images: frame 2 means unselected here and selected on
// the serial popup, so one pair cannot stand in for the other.
constexpr uint16_t kProtocolUnselectedFrame = 2;
constexpr uint16_t kSerialSelectedFrame = 2;
constexpr uint16_t kSerialUnselectedFrame = 0;
// The serial popup's rates, controls 4..11 in order.
constexpr int32_t kFirstRateId = 4;
// A rate's position decides which button it belongs to, since RateOf indexes this table with the
// control id minus 4. Inserting or reordering entries changes the label and the effect of the
// buttons from that point on.
constexpr int32_t kRates[] = {14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Taken from the table so that the bound in RateOf follows its length. With eight rates starting
// at control 4, the last valid control id is 11.
constexpr int32_t kRateCount = static_cast<int32_t>(sizeof(kRates) / sizeof(kRates[0]));
constexpr int32_t kPortCount = 4;

// Looks the screen up on each call instead of keeping a pointer in the control. It gives null when
// either the application or its connection screen is absent; the assertion reports that, and the
// handlers still test the result before using it.
CVtxScreenConnection* Screen()
{
    CVtxScreenConnection* pScreen = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenConnection : nullptr;
    DK_ASSERT(pScreen != nullptr);
    return pScreen;
}

// Gives the id of the panel that owns the control. Without a panel it gives 0xFFFFFFFF, which
// matches none of the screen's panel ids; 0 could not serve here because it is the main panel.
uint32_t PanelOf(const CUIControl& cControl)
{
    DK_ASSERT(cControl.m_pPanel != nullptr);
    return cControl.m_pPanel != nullptr ? cControl.m_pPanel->m_nID : 0xFFFFFFFFu;
}

void SetLabel(CUIControlPushButton& cButton, int32_t nStrref)
{
    // The cast turns kNoText, which is -1, into 0xFFFFFFFF, so that value is what the string
    // lookup receives for a label without text.
    cButton.SetText(CGameScreen::FetchString(static_cast<DWORD>(nStrref)));
}

// Stores only the two frame numbers; whether the toggle is currently selected is not touched here.
void SetToggleFrames(CUIControlToggleButton& cToggle, uint16_t nSelected, uint16_t nUnselected)
{
    cToggle.m_nSelectedFrame = nSelected;
    cToggle.m_nUnselectedFrame = nUnselected;
}

} // namespace connectioncontrols

// ---- The main panel ----------------------------------------------------------------------

CUIControlButtonConnectionProtocol::CUIControlButtonConnectionProtocol(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, connectioncontrols::kNoText);
}

void CUIControlButtonConnectionProtocol::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    // This test has to come before the lock, because the lock is a member of the panel manager
    // inside the screen object.
    if (pScreen == nullptr)
        return;
    // Passing TRUE takes the lock at once, and the destructor releases it on return, so the whole
    // popup change happens under it and the drawing thread does not meet a half-changed stack.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->OpenPopup(CVtxScreenConnection::ProtocolPanel);
}

CUIControlButtonConnectionBack::CUIControlButtonConnectionBack(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, CVtxScreenConnection::kBackText);
}

void CUIControlButtonConnectionBack::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenConnection* pScreen = connectioncontrols::Screen())
        pScreen->OnBack();
}

CUIControlButtonConnectionCreate::CUIControlButtonConnectionCreate(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, connectioncontrols::kNoText);
}

void CUIControlButtonConnectionCreate::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    // Opening the popup only changes the stack, so the lock can be held here. The hosting itself
    // starts from the popup's own buttons, which go in without it.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->OpenPopup(CVtxScreenConnection::CreatePanel);
}

CUIControlButtonConnectionJoin::CUIControlButtonConnectionJoin(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, connectioncontrols::kNoText);
}

// The join is confirmed first (reason 7: its first button goes on, the
// second cancels).
void CUIControlButtonConnectionJoin::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    // One lock covers the message fields, the button texts and the opening, so the drawing thread
    // cannot see the popup combined with the values of an earlier message.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // The message fields are filled before OpenPopup, so that whatever is set up on opening finds
    // this reason and these buttons.
    pScreen->m_messageReason = CVtxScreenConnection::ReasonConfirmJoin;
    pScreen->m_messageStrref = -1;
    pScreen->SetButtonStrref(0, connectioncontrols::kNoText);
    // Button indexes start at 0 while the controls start at 1: index 1 is control 2 of the panel,
    // and its click arrives in OnMessageButtonClick as 1.
    pScreen->SetButtonStrref(1, CVtxScreenConnection::kBackText);
    pScreen->OpenPopup(CVtxScreenConnection::ConfirmPanel);
}

// ---- Done and Cancel ---------------------------------------------------------------------

CUIControlButtonConnectionDone::CUIControlButtonConnectionDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, CVtxScreenConnection::kDoneText);
}

void CUIControlButtonConnectionDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // No lock may be taken around this call. A critical section is recursive, so if this handler
    // already held it, the screen's own unlocking further down would not free it, and a wait for a
    // drawn frame could block against the drawing thread.
    if (CVtxScreenConnection* pScreen = connectioncontrols::Screen())
        pScreen->OnDone();
}

CUIControlButtonConnectionCancel::CUIControlButtonConnectionCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, CVtxScreenConnection::kBackText);
}

void CUIControlButtonConnectionCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The button passes no panel id, which lets one class serve several popups; the screen works
    // out from its top popup what is being cancelled.
    if (CVtxScreenConnection* pScreen = connectioncontrols::Screen())
        pScreen->OnCancel();
}

// ---- The protocol popup ------------------------------------------------------------------

CUIControlButtonConnectionProtocolChoice::CUIControlButtonConnectionProtocolChoice(CUILayoutPanel* pPanel,
                                                                                   const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // The id is unsigned, so the upper bound alone checks the range 0 to 3.
    DK_ASSERT(m_nID <= 3);
    connectioncontrols::SetLabel(*this, connectioncontrols::kNoText);
    connectioncontrols::SetToggleFrames(*this, connectioncontrols::kProtocolSelectedFrame,
                                        connectioncontrols::kProtocolUnselectedFrame);
}

// The toggle's look follows the screen's choice (UpdateProtocolPanel), not
// the click itself.
void CUIControlButtonConnectionProtocolChoice::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // The raw control id, 0 to 3, is handed over without conversion, while the protocol constants
    // run from 0 to 4 with 0 meaning none. Keep that difference in mind when changing either side.
    pScreen->OnProtocolChoice(static_cast<int32_t>(m_nID));
}

CUIControlButtonConnectionSettings::CUIControlButtonConnectionSettings(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, connectioncontrols::kNoText);
}

void CUIControlButtonConnectionSettings::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // The question and the opening share one lock, so a protocol choice, which is also made under
    // it, cannot slip in between. For a protocol without settings the click does nothing.
    if (pScreen->HasProtocolSettings())
        pScreen->OnProtocolSettings();
}

// ---- The serial popup --------------------------------------------------------------------

CUIControlButtonConnectionPort::CUIControlButtonConnectionPort(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
    CString sLabel;
    // The label and the click both go through PortOf, so the text shown and the port chosen cannot
    // disagree. The base constructor has already set the id: control 0 reads "COM1" and control 3
    // reads "COM4".
    sLabel.Format("COM%d", PortOf(m_nID));
    SetText(sLabel);
    connectioncontrols::SetToggleFrames(*this, connectioncontrols::kSerialSelectedFrame,
                                        connectioncontrols::kSerialUnselectedFrame);
}

void CUIControlButtonConnectionPort::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->OnPortChosen(PortOf(m_nID));
}

// Maps the zero-based control id to a port number, 0 to 1 and 3 to 4. An id of 4 or more asserts
// and gives 0, which is free to mean unknown because the ports start at 1.
int32_t CUIControlButtonConnectionPort::PortOf(uint32_t nControl)
{
    DK_ASSERT(nControl < static_cast<uint32_t>(connectioncontrols::kPortCount));
    return nControl < static_cast<uint32_t>(connectioncontrols::kPortCount) ? static_cast<int32_t>(nControl) + 1 : 0;
}

CUIControlButtonConnectionBaud::CUIControlButtonConnectionBaud(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, MouseLeft, FALSE)
{
    CString sLabel;
    // The text comes from the same table as the click: control 4 shows "14400" and control 11
    // shows "256000".
    sLabel.Format("%d", RateOf(m_nID));
    SetText(sLabel);
    connectioncontrols::SetToggleFrames(*this, connectioncontrols::kSerialSelectedFrame,
                                        connectioncontrols::kSerialUnselectedFrame);
}

void CUIControlButtonConnectionBaud::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->OnBaudChosen(RateOf(m_nID));
}

// Finds the rate by position. Control 6 gives index 2 and so 38400, the screen's initial rate;
// control 3 gives -1 and control 12 gives 8, and both are refused.
int32_t CUIControlButtonConnectionBaud::RateOf(uint32_t nControl)
{
    // The id is widened to a signed 64-bit value before the subtraction. In 32-bit unsigned
    // arithmetic control 0 would wrap to 4294967292 instead of giving -4, and the test for a
    // negative index would mean nothing.
    const int64_t nIndex = static_cast<int64_t>(nControl) - connectioncontrols::kFirstRateId;
    // The result is kept because it serves twice, for the assertion and for the choice below, so
    // the table is not read with a bad index even where the assertion lets execution continue.
    const BOOL bKnown = nIndex >= 0 && nIndex < connectioncontrols::kRateCount;
    DK_ASSERT(bKnown);
    return bKnown ? connectioncontrols::kRates[nIndex] : 0;
}

// ---- The creation popup ------------------------------------------------------------------

CUIControlButtonConnectionNewGame::CUIControlButtonConnectionNewGame(CUILayoutPanel* pPanel,
                                                                     const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, CVtxScreenConnection::kNewGameText);
}

void CUIControlButtonConnectionNewGame::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Called without the lock, as Done is: hosting may show the wait popup, and
    // ShowWaitAndWaitForFrame requires that its caller does not hold it.
    if (CVtxScreenConnection* pScreen = connectioncontrols::Screen())
        pScreen->HostNewGame();
}

CUIControlButtonConnectionLoadGame::CUIControlButtonConnectionLoadGame(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    connectioncontrols::SetLabel(*this, CVtxScreenConnection::kLoadGameText);
}

void CUIControlButtonConnectionLoadGame::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The same rule as for a new game: the lock stays free here, because both ways prepare the
    // connection through PrepareHosting.
    if (CVtxScreenConnection* pScreen = connectioncontrols::Screen())
        pScreen->HostLoadGame();
}

// ---- Message and lobby host buttons ------------------------------------------------------

CUIControlButtonConnectionMessage::CUIControlButtonConnectionMessage(CUILayoutPanel* pPanel,
                                                                     const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

// The constructor sets no label, since the texts change with each message and are given through
// SetButtonStrref when one is shown.
void CUIControlButtonConnectionMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Control ids 1 and 2 become button indexes 0 and 1, matching the two entries of
    // m_buttonStrrefs. The cast comes first so that the subtraction is signed.
    if (CVtxScreenConnection* pScreen = connectioncontrols::Screen())
        pScreen->OnMessageButtonClick(static_cast<int32_t>(m_nID) - 1);
}

CUIControlButtonConnectionLobbyHost::CUIControlButtonConnectionLobbyHost(CUILayoutPanel* pPanel,
                                                                         const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    // Controls other than 1 and 2 keep this value, so the third button is built without a text of
    // its own.
    int32_t nStrref = connectioncontrols::kNoText;
    if (m_nID == 1)
        nStrref = CVtxScreenConnection::kNewGameText;
    else if (m_nID == 2)
        nStrref = CVtxScreenConnection::kLoadGameText;
    connectioncontrols::SetLabel(*this, nStrref);
}

void CUIControlButtonConnectionLobbyHost::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The id goes over unchanged, 1 to 3, unlike the message buttons, which subtract one first.
    if (CVtxScreenConnection* pScreen = connectioncontrols::Screen())
        pScreen->OnLobbyHostButton(m_nID);
}

// ---- The lists ---------------------------------------------------------------------------
// Each highlights the line under the pointer and hands a clicked line's
// value (its index in the transport's list) to the screen.

CUIControlTextAreaConnectionModems::CUIControlTextAreaConnectionModems(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, TRUE)
{
    EnableMouseTracking();
}

void CUIControlTextAreaConnectionModems::OnStringClicked(int32_t nData)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // The button-like click carries only the line's value, so the list keeps no record of which
    // modem is chosen; that state is the screen's.
    pScreen->OnModemClicked(nData);
}

CUIControlTextAreaConnectionAddressSessions::CUIControlTextAreaConnectionAddressSessions(CUILayoutPanel* pPanel,
                                                                                         const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, TRUE)
{
    EnableMouseTracking();
}

void CUIControlTextAreaConnectionAddressSessions::OnStringClicked(int32_t nData)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // Each of the two session lists reports to its own screen method, because the value passed
    // does not tell which panel was clicked.
    pScreen->SelectAddressPanelSession(nData);
}

CUIControlTextAreaConnectionSessions::CUIControlTextAreaConnectionSessions(CUILayoutPanel* pPanel,
                                                                           const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, TRUE)
{
    EnableMouseTracking();
}

void CUIControlTextAreaConnectionSessions::OnStringClicked(int32_t nData)
{
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->SelectSessionListSession(nData);
}

// ---- The entries -------------------------------------------------------------------------

CUIControlTextEntryConnection::CUIControlTextEntryConnection(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, FALSE)
{
}

void CUIControlTextEntryConnection::OnKeyDown(uint16_t nKey)
{
    // The base class handles the key first, so that the refresh below sees the text after this
    // key. In the other order the popup would lag one keystroke behind. This part also runs when
    // the screen is absent, and without the lock.
    CUIControlTextEntry::OnKeyDown(nKey);
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // The panel is taken from the control rather than fixed, because the same class serves the
    // password entries of panels 6 and 7.
    pScreen->UpdatePopup(connectioncontrols::PanelOf(*this));
}

// The entry starts with its key's stored value; the password (kind 1) has no
// key and starts empty.
CUIControlTextEntryConnectionSetting::CUIControlTextEntryConnectionSetting(CUILayoutPanel* pPanel,
                                                                           const uint8_t* pRecord, int32_t nKind)
    : CUIControlTextEntry(pPanel, pRecord, FALSE), m_nKind(nKind)
{
    // The check relies on the setting kinds being consecutive, 0 to 4. The password kind lies
    // inside the range and is valid here, although it has no key.
    DK_ASSERT(nKind >= CVtxScreenConnection::SettingSessionName && nKind <= CVtxScreenConnection::SettingPhoneNumber);
    LPCSTR szKey = CVtxScreenConnection::SettingKeyOf(nKind);
    if (szKey == nullptr)
        return;
    // The value is read once, when the control is built; this class does not read it again if the
    // file changes later.
    const CString sStored = CVtxScreenConnection::ReadSetting(szKey);
    // A missing key and an empty value are treated alike: the entry keeps the text the base class
    // gave it.
    if (!sStored.IsEmpty())
        SetText(sStored);
}

// Typing an address drops the session chosen from the list beside it.
void CUIControlTextEntryConnectionSetting::OnKeyDown(uint16_t nKey)
{
    CUIControlTextEntry::OnKeyDown(nKey);
    CVtxScreenConnection* pScreen = connectioncontrols::Screen();
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    // Entries of this class sit on several panels, so the panel decides whether the session is
    // dropped; typing a player name or a phone number elsewhere leaves the choice alone.
    const uint32_t nPanel = connectioncontrols::PanelOf(*this);
    // The text is not compared, so each key that arrives on this panel drops the choice, even one
    // that leaves the address unchanged. The value -1 is the field's initial one, meaning no
    // session.
    if (nPanel == CVtxScreenConnection::AddressPanel)
        pScreen->m_sessionIndex = -1;
    // Refreshing comes last so that the popup is updated with the session already dropped, and not
    // with one found at the previous address.
    pScreen->UpdatePopup(nPanel);
}
