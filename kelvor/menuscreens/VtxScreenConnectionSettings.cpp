// The connection screen's protocol and connection settings: the main panel,
// Back, the protocol, modem, serial, address, session list and phone popups,
// the session lists, the [Multiplayer] keys that remember the choices, the
// restoring of the last protocol on entry and the address check.
//
// The transport keeps the chosen provider, modem, serial settings, session,
// address and number; the screen's fields are the popups' working copies,
// handed to the transport on Done.
#include "menuscreens/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "network/DkNetwork.h"
#include "menuscreens/VtxScreenStart.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"
#include "win32/Profile.h"

#include <algorithm>
#include <cstring>

namespace connectionsettings {

constexpr const char* kSection = "Multiplayer";
constexpr const char* kLastProtocolKey = "Last Protocol Used";
constexpr const char* kModemKey = "Modem Selected";
constexpr const char* kSerialPortKey = "Serial Port";
constexpr const char* kSerialBaudKey = "Serial Baud";
constexpr const char* kAddressKey = "TCP/IP Address";
constexpr const char* kPhoneKey = "Phone Number";
constexpr const char* kSessionNameKey = "Session Name";
constexpr const char* kPlayerNameKey = "Player Name";

// What a refused stored serial setting falls back to.
constexpr int32_t kDefaultPort = 1;
constexpr int32_t kDefaultRate = 38400;

// The lists' colours (red in the low byte): the line under the pointer, and
// the chosen line.
constexpr COLORREF kHighlightColor = 0xB7FF;
constexpr COLORREF kChosenColor = 0x66FF;

// The main panel's protocol label for an unknown provider kind.
constexpr const char* kUnknownProviderLabel = "ERROR!";

// Control ids the popups' refreshes address.
constexpr uint32_t kProtocolButtonId = 0;
constexpr uint32_t kCreateId = 2;
constexpr uint32_t kJoinId = 3;
constexpr uint32_t kProtocolToggleCount = 4;
constexpr uint32_t kProtocolSettingsId = 9;
constexpr uint32_t kProtocolDoneId = 6;
constexpr uint32_t kProtocolCaptionId = 7;
constexpr uint32_t kModemListId = 2;
constexpr uint32_t kModemDoneId = 6;
constexpr uint32_t kModemCaptionId = 7;
constexpr uint32_t kPortCount = 4;
constexpr uint32_t kLastRateId = 11;
constexpr uint32_t kSerialDoneId = 15;
constexpr uint32_t kAddressEntryId = 1;
constexpr uint32_t kAddressDoneId = 3;
constexpr uint32_t kAddressListId = 6;
constexpr uint32_t kSessionListId = 1;
constexpr uint32_t kSessionDoneId = 4;
constexpr uint32_t kSessionCaptionId = 5;
constexpr uint32_t kPhoneEntryId = 1;
constexpr uint32_t kPhoneDoneId = 3;

CUILayoutPanel* PanelOrAssert(CUIManager& manager, uint32_t nPanel)
{
    CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
    DK_ASSERT(pPanel != nullptr);
    return pPanel;
}

// A control of a panel as a T; its absence is an assertion failure.
template <class T>
T* ControlOrAssert(CUIManager& manager, uint32_t nPanel, uint32_t nControl)
{
    CUILayoutPanel* pPanel = PanelOrAssert(manager, nPanel);
    T* pControl = pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(nControl)) : nullptr;
    DK_ASSERT(pControl != nullptr);
    return pControl;
}

void SetButtonEnabled(CUIManager& manager, uint32_t nPanel, uint32_t nControl, BOOL bEnabled)
{
    if (auto* pButton = ControlOrAssert<CUIControlPushButton>(manager, nPanel, nControl))
        pButton->SetEnabled(bEnabled);
}

void SetToggleSelected(CUIManager& manager, uint32_t nPanel, uint32_t nControl, BOOL bSelected)
{
    if (auto* pToggle = ControlOrAssert<CUIControlToggleButton>(manager, nPanel, nControl))
        pToggle->SetSelected(bSelected);
}

// The protocol toggle of a provider kind; -1 for an unknown kind.
int32_t ToggleOfKind(int32_t nKind)
{
    const int32_t nProtocol = CVtxScreenConnection::ProtocolOfKind(nKind);
    return nProtocol == CVtxScreenConnection::ProtocolNone ? -1 : nProtocol - 1;
}

// The kind of the transport's chosen provider; 0 with none.
int32_t SelectedProviderKind(CNetwork& net)
{
    int nKind = 0;
    if (net.providerSelected)
        net.GetServiceProviderType(net.selectedProvider, nKind);
    return nKind;
}

// The protocol digit "Last Protocol Used" holds (its first character only);
// none for anything but 1 to 4.
int32_t StoredProtocol()
{
    const CString sValue = CVtxScreenConnection::ReadSetting(kLastProtocolKey);
    const char c = sValue.IsEmpty() ? '\0' : static_cast<LPCSTR>(sValue)[0];
    return c >= '1' && c <= '4' ? c - '0' : CVtxScreenConnection::ProtocolNone;
}

// The list's line chosen by a click: the session and its identifier, kept to
// find it again after the list is rebuilt.
void ChooseSession(CVtxScreenConnection& screen, int32_t nValue)
{
    screen.m_sessionIndex = nValue;
    GUID guid = {};
    if (CVtxScreenConnection::Network().GetSessionGuid(nValue, guid))
        screen.m_sessionGuid = guid;
}

// An entry of a popup takes the keyboard.
void CaptureEntry(CUIManager& manager, uint32_t nPanel, uint32_t nControl)
{
    if (auto* pEntry = ControlOrAssert<CUIControlTextEntry>(manager, nPanel, nControl))
        manager.SetCapture(pEntry, CUIManager::CaptureKeyboard);
}

void ScrollToTop(CUIControlTextArea* pList)
{
    if (pList != nullptr)
        pList->SetTopLine(pList->GetLinePosition(0));
}

BOOL IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One number of an address as a formatted scan's "%d" reads it: blanks, an
// optional sign, then at least one digit. Beyond 255 it is out of range
// however many digits follow, so a number past 32 bits never overflows here.
// FALSE when no digit follows.
BOOL ReadAddressNumber(const char* p, int nLength, int& nAt, BOOL& bInRange)
{
    while (nAt < nLength && IsBlank(p[nAt]))
        ++nAt;
    BOOL bNegative = FALSE;
    if (nAt < nLength && (p[nAt] == '+' || p[nAt] == '-')) {
        bNegative = p[nAt] == '-';
        ++nAt;
    }
    if (nAt >= nLength || p[nAt] < '0' || p[nAt] > '9')
        return FALSE;
    int32_t nValue = 0;
    for (; nAt < nLength && p[nAt] >= '0' && p[nAt] <= '9'; ++nAt)
        nValue = std::min(nValue * 10 + (p[nAt] - '0'), 256);
    bInRange = nValue <= 255 && (!bNegative || nValue == 0);
    return TRUE;
}

} // namespace connectionsettings

// ---- The main panel ------------------------------------------------------------------------

void CVtxScreenConnection::UpdateMainPanel()
{
    using namespace connectionsettings;
    CNetwork& net = Network();
    auto* pProtocol = ControlOrAssert<CUIControlPushButton>(m_manager, MainPanel, kProtocolButtonId);
    if (pProtocol != nullptr) {
        // Every known kind's label is the talk table's (empty today).
        CString sLabel = FetchString(static_cast<DWORD>(-1));
        if (net.providerSelected && ProtocolOfKind(SelectedProviderKind(net)) == ProtocolNone)
            sLabel = kUnknownProviderLabel;
        pProtocol->SetText(sLabel);
    }
    SetButtonEnabled(m_manager, MainPanel, kCreateId, net.providerSelected != 0);
    SetButtonEnabled(m_manager, MainPanel, kJoinId, net.providerSelected != 0);
}

// The transport forgets every choice, its password mark included; the
// connection object goes at the next frame.
void CVtxScreenConnection::OnBack()
{
    CNetwork& net = Network();
    net.UnselectSession();
    net.usePassword = 0;
    net.UnselectServiceProvider();
    net.UnselectModem();
    m_releasePending.store(1);
    CKelvorDravek* pApp = g_pKelvorDravek;
    DK_ASSERT(pApp != nullptr && pApp->m_pScreenStart != nullptr);
    if (pApp == nullptr || pApp->m_pScreenStart == nullptr)
        return;
    pApp->m_pScreenStart->SetMenuMode(2);
    SelectScreen(pApp->m_pScreenStart);
}

// ---- The protocol popup --------------------------------------------------------------------

void CVtxScreenConnection::InitProtocolPanel()
{
    CNetwork& net = Network();
    m_protocol = ProtocolNone;
    if (!net.providerSelected)
        m_protocol = connectionsettings::StoredProtocol();
    else
        m_protocol = ProtocolOfKind(connectionsettings::SelectedProviderKind(net));
    SetCaption(ProtocolPanel, connectionsettings::kProtocolCaptionId, -1);
}

void CVtxScreenConnection::UpdateProtocolPanel()
{
    using namespace connectionsettings;
    CNetwork& net = Network();
    PanelOrAssert(m_manager, ProtocolPanel);
    for (uint32_t c = 0; c < kProtocolToggleCount; ++c)
        SetButtonEnabled(m_manager, ProtocolPanel, c, FALSE);
    const BOOL bModems = net.modemsListed && net.modemCount > 0;
    for (int i = 0; i < net.providerCount; ++i) {
        int nKind = 0;
        net.GetServiceProviderType(i, nKind);
        const int32_t nToggle = ToggleOfKind(nKind);
        DK_ASSERT(nToggle >= 0);
        if (nToggle < 0)
            continue;
        // The modem provider is of no use without a modem to dial with.
        const BOOL bEnabled = nKind != CNetwork::PROVIDER_MODEM || bModems;
        SetButtonEnabled(m_manager, ProtocolPanel, static_cast<uint32_t>(nToggle), bEnabled);
    }
    DK_ASSERT(m_protocol >= ProtocolNone && m_protocol <= ProtocolSerial);
    const int32_t nSelected = m_protocol >= ProtocolIpx && m_protocol <= ProtocolSerial ? m_protocol - 1 : -1;
    for (uint32_t c = 0; c < kProtocolToggleCount; ++c)
        SetToggleSelected(m_manager, ProtocolPanel, c, static_cast<int32_t>(c) == nSelected);
    SetButtonEnabled(m_manager, ProtocolPanel, kProtocolSettingsId, HasProtocolSettings());
    SetButtonEnabled(m_manager, ProtocolPanel, kProtocolDoneId, IsDoneEnabled());
}

BOOL CVtxScreenConnection::HasProtocolSettings()
{
    switch (m_protocol) {
    case ProtocolModem:
    case ProtocolSerial: return TRUE;
    case ProtocolNone:
    case ProtocolIpx:
    case ProtocolTcpIp: return FALSE;
    default: DK_ASSERT(FALSE); return FALSE;
    }
}

void CVtxScreenConnection::OnProtocolSettings()
{
    switch (m_protocol) {
    case ProtocolModem: OpenPopup(ModemPanel); break;
    case ProtocolSerial: OpenPopup(SerialPanel); break;
    default: DK_ASSERT(FALSE); break;
    }
}

void CVtxScreenConnection::OnProtocolChoice(int32_t nChoice)
{
    m_protocol = nChoice + 1;
    UpdatePopup(ProtocolPanel);
}

// The popup closes only when the transport lists a provider of the chosen
// kind; otherwise it stays and nothing is written.
void CVtxScreenConnection::OnProtocolDone()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DK_ASSERT(m_protocol != ProtocolNone);
    const int32_t nKind = ProviderKindOf(m_protocol);
    DK_ASSERT(nKind != 0);
    if (nKind != 0 && ChooseProviderOfKind(nKind, m_protocol))
        ClosePopup();
    CNetwork& net = Network();
    if (net.connectionReady && m_asyncEnumStarted == 1) {
        net.StopSessionEnumeration();
        m_releasePending.store(1);
    }
}

// ---- The modem popup -----------------------------------------------------------------------

void CVtxScreenConnection::InitModemPanel()
{
    ApplyStoredModem();
    CNetwork& net = Network();
    m_modemIndex = net.modemSelected ? net.selectedModem : -1;
    SetCaption(ModemPanel, connectionsettings::kModemCaptionId, -1);
}

void CVtxScreenConnection::UpdateModemPanel()
{
    using namespace connectionsettings;
    CNetwork& net = Network();
    if (auto* pList = ControlOrAssert<CUIControlTextArea>(m_manager, ModemPanel, kModemListId)) {
        pList->RemoveAll();
        pList->m_rgbHighlight = kHighlightColor;
        CString sName;
        for (int i = 0; net.GetModemName(i, sName); ++i)
            pList->AddString(CString(), sName, pList->m_rgbLabel, i == m_modemIndex ? kChosenColor : pList->m_rgbText,
                             i, FALSE);
        ScrollToTop(pList);
    }
    SetButtonEnabled(m_manager, ModemPanel, kModemDoneId, IsDoneEnabled());
}

void CVtxScreenConnection::OnModemClicked(int32_t nValue)
{
    m_modemIndex = nValue;
    UpdatePopup(ModemPanel);
}

void CVtxScreenConnection::OnModemDone()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CNetwork& net = Network();
    net.SelectModem(m_modemIndex);
    CString sName;
    net.GetModemName(m_modemIndex, sName);
    WriteSetting(connectionsettings::kModemKey, sName);
    ClosePopup();
}

// A stored name that the transport does not list leaves no modem chosen; an
// empty one leaves the choice as it is.
void CVtxScreenConnection::ApplyStoredModem()
{
    const CString sName = ReadSetting(connectionsettings::kModemKey);
    if (sName.IsEmpty())
        return;
    CNetwork& net = Network();
    if (net.modemSelected)
        net.UnselectModem();
    net.SelectModem(net.FindModem(sName));
}

// ---- The serial popup ----------------------------------------------------------------------

void CVtxScreenConnection::InitSerialPanel()
{
    ApplyStoredSerialSettings();
}

void CVtxScreenConnection::UpdateSerialPanel()
{
    using namespace connectionsettings;
    for (uint32_t c = 0; c < kPortCount; ++c)
        SetToggleSelected(m_manager, SerialPanel, c, CUIControlButtonConnectionPort::PortOf(c) == m_serialPort);
    for (uint32_t c = kPortCount; c <= kLastRateId; ++c)
        SetToggleSelected(m_manager, SerialPanel, c, CUIControlButtonConnectionBaud::RateOf(c) == m_baudRate);
    SetButtonEnabled(m_manager, SerialPanel, kSerialDoneId, IsDoneEnabled());
}

void CVtxScreenConnection::OnPortChosen(int32_t nPort)
{
    m_serialPort = nPort;
    if (CUILayoutPanel* pTop = GetTopPopup())
        UpdatePopup(pTop->m_nID);
}

void CVtxScreenConnection::OnBaudChosen(int32_t nRate)
{
    m_baudRate = nRate;
    if (CUILayoutPanel* pTop = GetTopPopup())
        UpdatePopup(pTop->m_nID);
}

void CVtxScreenConnection::OnSerialDone()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CNetwork& net = Network();
    net.SetComPort(static_cast<DWORD>(m_serialPort));
    net.SetBaudRate(static_cast<DWORD>(m_baudRate));
    WriteSettingInt(connectionsettings::kSerialPortKey, m_serialPort);
    WriteSettingInt(connectionsettings::kSerialBaudKey, m_baudRate);
    ClosePopup();
}

void CVtxScreenConnection::ApplyStoredSerialSettings()
{
    using namespace connectionsettings;
    CNetwork& net = Network();
    if (!net.SetComPort(static_cast<DWORD>(ReadSettingInt(kSerialPortKey, kDefaultPort))))
        net.SetComPort(kDefaultPort);
    if (!net.SetBaudRate(static_cast<DWORD>(ReadSettingInt(kSerialBaudKey, kDefaultRate))))
        net.SetBaudRate(kDefaultRate);
    m_serialPort = static_cast<int32_t>(net.comPort);
    m_baudRate = static_cast<int32_t>(net.baudRate);
}

// ---- The TCP/IP address popup --------------------------------------------------------------

void CVtxScreenConnection::InitAddressPanel()
{
    using namespace connectionsettings;
    auto* pEntry = ControlOrAssert<CUIControlTextEntry>(m_manager, AddressPanel, kAddressEntryId);
    ScrollToTop(ControlOrAssert<CUIControlTextArea>(m_manager, AddressPanel, kAddressListId));
    if (pEntry != nullptr)
        m_manager.SetCapture(pEntry, CUIManager::CaptureKeyboard);
}

// Choosing a session empties the address.
void CVtxScreenConnection::UpdateAddressPanel()
{
    using namespace connectionsettings;
    if (m_sessionIndex >= 0)
        if (auto* pEntry = ControlOrAssert<CUIControlTextEntry>(m_manager, AddressPanel, kAddressEntryId))
            pEntry->SetText(CString());
    FillSessionList(AddressPanel, kAddressListId);
    SetButtonEnabled(m_manager, AddressPanel, kAddressDoneId, IsDoneEnabled());
}

void CVtxScreenConnection::SelectAddressPanelSession(int32_t nValue)
{
    connectionsettings::ChooseSession(*this, nValue);
    UpdatePopup(AddressPanel);
}

// With an address, the join waits for a drawn frame and runs as a deferred
// step; without one, it joins the session chosen from the list. An invalid
// address shows a notice and changes nothing.
void CVtxScreenConnection::OnAddressDone()
{
    CNetwork& net = Network();
    const CString sTyped = GetEntryText(AddressPanel, connectionsettings::kAddressEntryId, FALSE);
    if (!sTyped.IsEmpty()) {
        if (!IsValidIpAddress(sTyped)) {
            ShowNotice(ReasonBadAddress);
            return;
        }
        const CString sAddress = GetEntryText(AddressPanel, connectionsettings::kAddressEntryId, TRUE);
        {
            CSingleLock lock(&m_manager.m_critSect, TRUE);
            ClosePopup();
        }
        ShowWaitAndWaitForFrame(ReasonConnecting);
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        net.StopSessionEnumeration();
        net.ipAddress = sAddress;
        net.SelectServiceProvider(TRUE);
        WriteSetting(connectionsettings::kAddressKey, sAddress);
        ScheduleStep(StepJoin, 1);
        return;
    }
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        DK_ASSERT(m_sessionIndex != -1);
        net.SelectSession(m_sessionIndex);
        ClosePopup();
    }
    JoinSelectedSession();
}

// ---- The session list popup ----------------------------------------------------------------

void CVtxScreenConnection::InitSessionPanel()
{
    using namespace connectionsettings;
    CNetwork& net = Network();
    m_sessionIndex = net.sessionSelected ? net.selectedSession : -1;
    ScrollToTop(ControlOrAssert<CUIControlTextArea>(m_manager, SessionListPanel, kSessionListId));
    SetCaption(SessionListPanel, kSessionCaptionId, -1);
}

void CVtxScreenConnection::UpdateSessionPanel()
{
    using namespace connectionsettings;
    FillSessionList(SessionListPanel, kSessionListId);
    SetButtonEnabled(m_manager, SessionListPanel, kSessionDoneId, IsDoneEnabled());
}

void CVtxScreenConnection::SelectSessionListSession(int32_t nValue)
{
    connectionsettings::ChooseSession(*this, nValue);
    UpdatePopup(SessionListPanel);
}

void CVtxScreenConnection::OnSessionListDone()
{
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        DK_ASSERT(m_sessionIndex != -1);
        Network().SelectSession(m_sessionIndex);
        ClosePopup();
    }
    ShowWaitAndWaitForFrame(ReasonConnecting);
    JoinSelectedSession();
}

// ---- The phone number popup ----------------------------------------------------------------

void CVtxScreenConnection::InitPhonePanel()
{
    connectionsettings::CaptureEntry(m_manager, PhonePanel, connectionsettings::kPhoneEntryId);
}

void CVtxScreenConnection::UpdatePhonePanel()
{
    connectionsettings::SetButtonEnabled(m_manager, PhonePanel, connectionsettings::kPhoneDoneId, IsDoneEnabled());
}

// The modem dials the number in a deferred step, after the wait popup has
// been drawn.
void CVtxScreenConnection::OnPhoneDone()
{
    const CString sNumber = GetEntryText(PhonePanel, connectionsettings::kPhoneEntryId, TRUE);
    {
        CSingleLock lock(&m_manager.m_critSect, TRUE);
        ClosePopup();
    }
    ShowWaitAndWaitForFrame(ReasonDialling);
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CNetwork& net = Network();
    net.phoneNumber = sNumber;
    net.SelectServiceProvider(FALSE);
    WriteSetting(connectionsettings::kPhoneKey, sNumber);
    ScheduleStep(StepJoin, 1);
}

// ---- Session lists -------------------------------------------------------------------------

void CVtxScreenConnection::EnumerateSessions(BOOL bAsync)
{
    CNetwork& net = Network();
    if (net.connectionReady)
        net.EnumerateSessions(bAsync, FALSE);
}

// The list is rebuilt from the transport's sessions; the chosen session stays
// chosen, wherever it moved, while one with its identifier is listed, and
// the list keeps its scroll position.
void CVtxScreenConnection::FillSessionList(uint32_t nPanel, uint32_t nControl)
{
    using namespace connectionsettings;
    auto* pList = ControlOrAssert<CUIControlTextArea>(m_manager, nPanel, nControl);
    if (pList == nullptr)
        return;
    const int32_t nTopLine = pList->GetTopLineIndex();
    pList->RemoveAll();
    pList->m_rgbHighlight = kHighlightColor;
    CNetwork& net = Network();
    const int32_t nSessions = net.sessionsListed ? net.sessionCount : 0;
    const BOOL bKeep = m_sessionIndex >= 0;
    m_sessionIndex = -1;
    for (int32_t i = 0; i < nSessions; ++i) {
        GUID guid = {};
        if (bKeep && m_sessionIndex == -1 && net.GetSessionGuid(i, guid) &&
            std::memcmp(&guid, &m_sessionGuid, sizeof(GUID)) == 0)
            m_sessionIndex = i;
        CString sName;
        net.GetSessionName(i, sName);
        pList->AddString(CString(), sName, pList->m_rgbLabel, i == m_sessionIndex ? kChosenColor : pList->m_rgbText, i,
                         FALSE);
    }
    const int32_t nTop = std::max(0, std::min(nTopLine, pList->GetLineCount() - pList->GetVisibleLines()));
    pList->SetTopLine(pList->GetLinePosition(nTop));
}

// ---- Restoring the last protocol -----------------------------------------------------------

// At the end of each entry's start-up wait the provider of the stored
// protocol is chosen again; the modem protocol only with its stored modem.
void CVtxScreenConnection::RestoreLastProtocol()
{
    m_protocol = connectionsettings::StoredProtocol();
    if (m_protocol == ProtocolNone)
        return;
    CNetwork& net = Network();
    int32_t nKind = ProviderKindOf(m_protocol);
    if (m_protocol == ProtocolModem) {
        ApplyStoredModem();
        if (net.modemSelected)
            m_modemIndex = net.selectedModem;
        else
            nKind = 0;
    } else if (m_protocol == ProtocolSerial) {
        ApplyStoredSerialSettings();
    }
    if (nKind != 0)
        ChooseProviderOfKind(nKind, m_protocol);
}

BOOL CVtxScreenConnection::ChooseProviderOfKind(int32_t nKind, int32_t nProtocol)
{
    CNetwork& net = Network();
    BOOL bFound = FALSE;
    for (int i = 0; i < net.providerCount; ++i) {
        int nFound = 0;
        if (!net.GetServiceProviderType(i, nFound) || nFound != nKind)
            continue;
        net.SetServiceProviderIndex(i);
        WriteSettingInt(connectionsettings::kLastProtocolKey, nProtocol);
        bFound = TRUE;
    }
    return bFound;
}

int32_t CVtxScreenConnection::ProviderKindOf(int32_t nProtocol)
{
    switch (nProtocol) {
    case ProtocolIpx: return CNetwork::PROVIDER_IPX;
    case ProtocolTcpIp: return CNetwork::PROVIDER_TCPIP;
    case ProtocolModem: return CNetwork::PROVIDER_MODEM;
    case ProtocolSerial: return CNetwork::PROVIDER_SERIAL;
    case ProtocolNone: return 0;
    default: DK_ASSERT(FALSE); return 0;
    }
}

int32_t CVtxScreenConnection::ProtocolOfKind(int32_t nKind)
{
    switch (nKind) {
    case CNetwork::PROVIDER_IPX: return ProtocolIpx;
    case CNetwork::PROVIDER_TCPIP: return ProtocolTcpIp;
    case CNetwork::PROVIDER_MODEM: return ProtocolModem;
    case CNetwork::PROVIDER_SERIAL: return ProtocolSerial;
    default: return ProtocolNone;
    }
}

// ---- The address check ---------------------------------------------------------------------

// Four numbers separated by dots, as "%d.%d.%d.%d%n" scans them (blanks and a
// sign before each number; nothing may follow the fourth), each 0..255. The
// text is read by hand: a scanned number past 32 bits has no defined value.
BOOL CVtxScreenConnection::IsValidIpAddress(const CString& sText)
{
    const char* p = sText;
    const int nLength = sText.GetLength();
    int nAt = 0;
    BOOL bValid = TRUE;
    for (int nNumber = 0; nNumber < 4; ++nNumber) {
        if (nNumber > 0) {
            if (nAt >= nLength || p[nAt] != '.')
                return FALSE;
            ++nAt;
        }
        BOOL bInRange = FALSE;
        if (!connectionsettings::ReadAddressNumber(p, nLength, nAt, bInRange))
            return FALSE;
        bValid = bValid && bInRange;
    }
    return bValid && nAt == nLength;
}

// ---- [Multiplayer] of the settings file ----------------------------------------------------

CString CVtxScreenConnection::ReadSetting(LPCSTR szKey)
{
    char szValue[kSettingLength] = {};
    if (g_pDravek != nullptr)
        GetPrivateProfileStringA(connectionsettings::kSection, szKey, "", szValue, kSettingLength,
                                 g_pDravek->GetIniFileName());
    return CString(szValue);
}

int32_t CVtxScreenConnection::ReadSettingInt(LPCSTR szKey, int32_t nDefault)
{
    if (g_pDravek == nullptr)
        return nDefault;
    return static_cast<int32_t>(
        GetPrivateProfileIntA(connectionsettings::kSection, szKey, nDefault, g_pDravek->GetIniFileName()));
}

void CVtxScreenConnection::WriteSetting(LPCSTR szKey, const CString& sValue)
{
    if (g_pDravek != nullptr)
        WritePrivateProfileStringA(connectionsettings::kSection, szKey, sValue, g_pDravek->GetIniFileName());
}

void CVtxScreenConnection::WriteSettingInt(LPCSTR szKey, int32_t nValue)
{
    CString sValue;
    sValue.Format("%d", nValue);
    WriteSetting(szKey, sValue);
}

// The password (kind 1) has no key: it is never stored.
LPCSTR CVtxScreenConnection::SettingKeyOf(int32_t nKind)
{
    switch (nKind) {
    case SettingSessionName: return connectionsettings::kSessionNameKey;
    case SettingSessionPassword: return nullptr;
    case SettingPlayerName: return connectionsettings::kPlayerNameKey;
    case SettingTcpIpAddress: return connectionsettings::kAddressKey;
    case SettingPhoneNumber: return connectionsettings::kPhoneKey;
    default: DK_ASSERT(FALSE); return nullptr;
    }
}

CString CVtxScreenConnection::GetEntryText(uint32_t nPanel, uint32_t nControl, BOOL bTrim)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    auto* pEntry = pPanel != nullptr ? dynamic_cast<CUIControlTextEntry*>(pPanel->GetControl(nControl)) : nullptr;
    if (pEntry == nullptr)
        return CString();
    CString sText = pEntry->GetText();
    if (bTrim) {
        sText.TrimLeft();
        sText.TrimRight();
    }
    return sText;
}
