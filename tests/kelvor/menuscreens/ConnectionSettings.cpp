// The connection screen's protocol and connection settings: the address
// check, the [Multiplayer] keys that restore the last protocol and the
// serial settings, the protocol popup's toggles and Done, the main panel's
// buttons and Back, the session lists (their refresh, the chosen session
// kept by its identifier and the scroll position kept), the address popup,
// and the session password, which never reaches the settings file.
#include "ConnectionRig.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

namespace {

using connectionrig::ConnectionRigTest;
using connectionrig::OtherMachine;
using Screen = CVtxScreenConnection;

// ---- The address check -------------------------------------------------------------------

struct AddressCase {
    const char* text;
    bool valid;
    // Whether every number fits 32 bits, so that the formatted scan's
    // answer is defined and must agree.
    bool scannable = true;
};

// The formatted scan the check stands in for, where its answer is defined.
bool ScanAddress(const char* text)
{
    int a = 0, b = 0, c = 0, d = 0, n = -1;
    const int count = std::sscanf(text, "%d.%d.%d.%d%n", &a, &b, &c, &d, &n);
    if (count != 4 || n != static_cast<int>(std::strlen(text)))
        return false;
    for (int v : {a, b, c, d})
        if (v < 0 || v > 255)
            return false;
    return true;
}

TEST(ConnectionAddressCheck, FourNumbersFrom0To255WithNothingAfterTheLast)
{
    const AddressCase cases[] = {
        {"1.2.3.4", true},
        {" 1.2.3.4", true},
        {"\t1. 2.\n3. 4", true},
        {"+1.-0.3.4", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"000000000000001.2.3.4", true},
        {"1.2.3.4 ", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"1.2.3.256", false},
        {"-1.2.3.4", false},
        {"1 .2.3.4", false},
        {"1..3.4", false},
        {"1.2.3.+", false},
        {"1.2.3.4x", false},
        {"a.b.c.d", false},
        {"", false},
        {"99999999999.1.1.1", false, false},
        {"4294967297.1.1.1", false, false},
        {"1.2.3.-99999999999", false, false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Screen::IsValidIpAddress(c.text) != 0, c.valid);
        if (c.scannable)
            EXPECT_EQ(ScanAddress(c.text), c.valid);
    }
}

class ConnectionSettingsTest : public ConnectionRigTest {
protected:
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// ---- [Multiplayer] keys ------------------------------------------------------------------

struct RestoreCase {
    const char* lastProtocol;
    const char* modem;            // "Modem Selected", null: not written
    int32_t protocol;             // the screen's choice after the restore
    int providerKind;             // the transport's chosen kind, 0 none
};

TEST_F(ConnectionSettingsTest, TheLastProtocolIsRestoredFromItsFirstDigit)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    ListModems({"Hayes", "Courier"});
    const RestoreCase cases[] = {
        {"1", nullptr, Screen::ProtocolIpx, CNetwork::PROVIDER_IPX},
        {"2", nullptr, Screen::ProtocolTcpIp, CNetwork::PROVIDER_TCPIP},
        {"3x", "Courier", Screen::ProtocolModem, CNetwork::PROVIDER_MODEM},
        // A modem the transport does not list leaves no provider chosen.
        {"3", "Nokia", Screen::ProtocolModem, 0},
        {"4", nullptr, Screen::ProtocolSerial, CNetwork::PROVIDER_SERIAL},
        {"", nullptr, Screen::ProtocolNone, 0},
        {"7", nullptr, Screen::ProtocolNone, 0},
        {"x2", nullptr, Screen::ProtocolNone, 0},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.lastProtocol);
        Net().UnselectServiceProvider();
        Net().UnselectModem();
        SetIni("Last Protocol Used", c.lastProtocol);
        SetIni("Modem Selected", c.modem);
        m_screen->RestoreLastProtocol();
        EXPECT_EQ(m_screen->m_protocol, c.protocol);
        EXPECT_EQ(SelectedKind(), c.providerKind);
        if (c.providerKind != 0)
            EXPECT_EQ(Ini("Last Protocol Used"), std::to_string(c.protocol));
        else
            EXPECT_EQ(Ini("Last Protocol Used", ""), c.lastProtocol);
    }
    // The modem restored is the stored one.
    SetIni("Last Protocol Used", "3");
    SetIni("Modem Selected", "Courier");
    m_screen->RestoreLastProtocol();
    EXPECT_EQ(Net().selectedModem, 1);
    EXPECT_EQ(m_screen->m_modemIndex, 1);
}

TEST_F(ConnectionSettingsTest, RefusedSerialSettingsFallBackAndDoneStoresTheChosenOnes)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    SetIni("Serial Port", "9");
    SetIni("Serial Baud", "9600");
    SetIni("Last Protocol Used", "4");
    m_screen->RestoreLastProtocol();
    EXPECT_EQ(Net().comPort, 1u);
    EXPECT_EQ(Net().baudRate, 38400u);
    EXPECT_EQ(SelectedKind(), CNetwork::PROVIDER_SERIAL);

    // The popup shows the transport's port and rate; toggles choose others.
    SetIni("Serial Port", "3");
    SetIni("Serial Baud", "115200");
    Open(Screen::SerialPanel);
    EXPECT_EQ(m_screen->m_serialPort, 3);
    EXPECT_EQ(m_screen->m_baudRate, 115200);
    EXPECT_TRUE(Selected(4, fixtures::kConnPortToggle + 2));
    EXPECT_FALSE(Selected(4, fixtures::kConnPortToggle));
    EXPECT_TRUE(Selected(4, fixtures::kConnBaudToggle + 5));
    EXPECT_EQ(Label(4, fixtures::kConnPortToggle + 3), "COM4");
    EXPECT_EQ(Label(4, fixtures::kConnBaudToggle + 7), "256000");

    Click(4, fixtures::kConnPortToggle + 1);
    Click(4, fixtures::kConnBaudToggle);
    EXPECT_TRUE(Selected(4, fixtures::kConnPortToggle + 1));
    EXPECT_FALSE(Selected(4, fixtures::kConnPortToggle + 2));
    EXPECT_TRUE(Selected(4, fixtures::kConnBaudToggle));
    Click(4, fixtures::ConnectionDoneButton(Screen::SerialPanel));
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Net().comPort, 2u);
    EXPECT_EQ(Net().baudRate, 14400u);
    EXPECT_EQ(Ini("Serial Port"), "2");
    EXPECT_EQ(Ini("Serial Baud"), "14400");
}

// ---- The protocol popup ------------------------------------------------------------------

TEST_F(ConnectionSettingsTest, TheModemToggleNeedsAModemAndSettingsOnlyTheModemAndSerialProtocols)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    ASSERT_GE(ProviderOf(CNetwork::PROVIDER_MODEM), 0);
    Click(0, fixtures::kConnProtocolButton);
    ASSERT_EQ(Top(), Screen::ProtocolPanel);
    EXPECT_TRUE(Enabled(1, fixtures::kConnProtocolToggle + 0));
    EXPECT_TRUE(Enabled(1, fixtures::kConnProtocolToggle + 1));
    EXPECT_FALSE(Enabled(1, fixtures::kConnProtocolToggle + 2));
    EXPECT_TRUE(Enabled(1, fixtures::kConnProtocolToggle + 3));
    // Nothing chosen yet: no Done, no settings.
    EXPECT_FALSE(Enabled(1, fixtures::ConnectionDoneButton(Screen::ProtocolPanel)));
    EXPECT_FALSE(Enabled(1, fixtures::kConnSettingsButton));

    for (int32_t protocol = Screen::ProtocolIpx; protocol <= Screen::ProtocolSerial; ++protocol) {
        SCOPED_TRACE(protocol);
        m_screen->OnProtocolChoice(protocol - 1);
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(Selected(1, c), static_cast<int32_t>(c) == protocol - 1);
        EXPECT_EQ(Enabled(1, fixtures::kConnSettingsButton), protocol >= Screen::ProtocolModem);
        EXPECT_TRUE(Enabled(1, fixtures::ConnectionDoneButton(Screen::ProtocolPanel)));
    }

    // With a modem listed the toggle is enabled.
    ListModems({"Hayes"});
    m_screen->UpdateProtocolPanel();
    EXPECT_TRUE(Enabled(1, fixtures::kConnProtocolToggle + 2));
}

TEST_F(ConnectionSettingsTest, ProtocolDoneChoosesTheProviderOfThatKindOrStaysOpenWithoutOne)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    // A session list refreshed on an IPX connection before: its listing
    // stops and the connection object goes at the next frame.
    ChooseProvider(CNetwork::PROVIDER_IPX);
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    m_screen->m_asyncEnumStarted = 1;
    m_screen->m_releasePending.store(0);
    Net().UnselectServiceProvider();

    Click(0, fixtures::kConnProtocolButton);
    Click(1, fixtures::kConnProtocolToggle + 1);
    EXPECT_EQ(m_screen->m_protocol, Screen::ProtocolTcpIp);
    Click(1, fixtures::ConnectionDoneButton(Screen::ProtocolPanel));
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(SelectedKind(), CNetwork::PROVIDER_TCPIP);
    EXPECT_EQ(Ini("Last Protocol Used"), "2");
    EXPECT_EQ(m_screen->m_releasePending.load(), 1);
    EXPECT_EQ(Net().m_pSession, nullptr);

    // Reopened, the popup shows the transport's choice.
    Click(0, fixtures::kConnProtocolButton);
    EXPECT_EQ(m_screen->m_protocol, Screen::ProtocolTcpIp);
    EXPECT_TRUE(Selected(1, fixtures::kConnProtocolToggle + 1));

    // A transport that lists IPX only: choosing serial changes nothing.
    Net().UnselectServiceProvider();
    Net().providerCount = 1;
    Net().providerGuid[0] = DPSPGUID_IPX;
    m_screen->OnProtocolChoice(Screen::ProtocolSerial - 1);
    EXPECT_FALSE(Enabled(1, fixtures::kConnProtocolToggle + 3));
    Press({VK_RETURN});
    EXPECT_EQ(Top(), Screen::ProtocolPanel);
    EXPECT_FALSE(Net().providerSelected);
    EXPECT_EQ(Ini("Last Protocol Used"), "2");
}

TEST_F(ConnectionSettingsTest, TheModemPopupListsTheModemsWithTheChosenOneColouredAndDoneStoresIt)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    ListModems({"Hayes", "Courier", "Zoom"});
    SetIni("Modem Selected", "Courier");
    m_screen->m_protocol = Screen::ProtocolModem;
    Open(Screen::ModemPanel);
    EXPECT_EQ(m_screen->m_modemIndex, 1);
    EXPECT_EQ(Net().selectedModem, 1);
    EXPECT_EQ(ListText(3, fixtures::kConnModemList), "Hayes|Courier|Zoom");
    EXPECT_EQ(LineColour(3, fixtures::kConnModemList, 1), 0x66FFu);
    EXPECT_EQ(Control<CUIControlTextArea>(3, fixtures::kConnModemList)->m_rgbHighlight, 0xB7FFu);
    EXPECT_TRUE(Enabled(3, fixtures::ConnectionDoneButton(Screen::ModemPanel)));

    {
        CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
        Control<CUIControlTextArea>(3, fixtures::kConnModemList)->OnStringClicked(2);
    }
    EXPECT_EQ(LineColour(3, fixtures::kConnModemList, 2), 0x66FFu);
    EXPECT_NE(LineColour(3, fixtures::kConnModemList, 1), 0x66FFu);
    Press({VK_RETURN});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Net().selectedModem, 2);
    EXPECT_EQ(Ini("Modem Selected"), "Zoom");

    // A stored name the transport does not list leaves no modem chosen.
    SetIni("Modem Selected", "Nokia");
    Open(Screen::ModemPanel);
    EXPECT_EQ(m_screen->m_modemIndex, -1);
    EXPECT_FALSE(Net().modemSelected);
    EXPECT_FALSE(Enabled(3, fixtures::ConnectionDoneButton(Screen::ModemPanel)));
}

// ---- The main panel ----------------------------------------------------------------------

TEST_F(ConnectionSettingsTest, CreateAndJoinNeedAChosenProvider)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    m_screen->UpdateMainPanel();
    EXPECT_FALSE(Enabled(0, fixtures::kConnCreateButton));
    EXPECT_FALSE(Enabled(0, fixtures::kConnJoinButton));
    EXPECT_EQ(Label(0, fixtures::kConnProtocolButton), "");
    for (int kind : {CNetwork::PROVIDER_IPX, CNetwork::PROVIDER_TCPIP, CNetwork::PROVIDER_MODEM,
                     CNetwork::PROVIDER_SERIAL}) {
        SCOPED_TRACE(kind);
        ChooseProvider(kind);
        m_screen->UpdateMainPanel();
        EXPECT_TRUE(Enabled(0, fixtures::kConnCreateButton));
        EXPECT_TRUE(Enabled(0, fixtures::kConnJoinButton));
        EXPECT_EQ(Label(0, fixtures::kConnProtocolButton), "");
    }
    // A provider of a kind the screen does not know.
    Net().providerGuid[Net().selectedProvider] = GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    m_screen->UpdateMainPanel();
    EXPECT_EQ(Label(0, fixtures::kConnProtocolButton), "ERROR!");

    // Create opens the creation popup.
    ChooseProvider(CNetwork::PROVIDER_IPX);
    m_screen->UpdateMainPanel();
    Click(0, fixtures::kConnCreateButton);
    EXPECT_EQ(Top(), Screen::CreatePanel);
}

TEST_F(ConnectionSettingsTest, BackForgetsTheTransportsChoicesAndShowsTheStartScreenInMenuMode2)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    HostElsewhere("Far");
    ListProviders();
    ListModems({"Hayes"});
    ChooseProvider(CNetwork::PROVIDER_TCPIP);
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    ASSERT_TRUE(Net().SelectSession(0));
    ASSERT_TRUE(Net().SelectModem(0));
    Net().usePassword = 1;
    m_screen->m_releasePending.store(0);

    Click(0, fixtures::kConnBackButton);
    EXPECT_FALSE(Net().sessionSelected);
    EXPECT_EQ(Net().usePassword, 0);
    EXPECT_FALSE(Net().providerSelected);
    EXPECT_FALSE(Net().modemSelected);
    EXPECT_EQ(m_screen->m_releasePending.load(), 1);
    EXPECT_EQ(m_start->m_menuMode, 2);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_start);
    EXPECT_EQ(m_start->m_activations, 1);
}

// ---- Session lists -----------------------------------------------------------------------

// The list refreshes at most every 5000 ms; the chosen session stays chosen
// by its identifier wherever it moves, and is dropped once it is gone.
TEST_F(ConnectionSettingsTest, AnOpenSessionListRefreshesEvery5000MsKeepingTheChosenSessionByIdentifier)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    HostElsewhere("Alpha");
    OtherMachine& beta = HostElsewhere("Beta");
    HostElsewhere("Gamma");
    ListProviders();
    ChooseProvider(CNetwork::PROVIDER_IPX);
    m_screen->m_lastRefreshTick = GetTickCount();
    Open(Screen::SessionListPanel);
    // Nothing is listed before the first refresh.
    EXPECT_EQ(ListText(11, fixtures::kConnSessionList), "");
    EXPECT_FALSE(Enabled(11, fixtures::ConnectionDoneButton(Screen::SessionListPanel)));

    testhooks::AdvanceClock(5000);
    m_screen->UpdateAsync();
    EXPECT_EQ(ListText(11, fixtures::kConnSessionList), "");   // not more than 5000 ms yet
    testhooks::AdvanceClock(1);
    m_screen->UpdateAsync();
    EXPECT_TRUE(Net().connectionReady);
    EXPECT_EQ(m_screen->m_asyncEnumStarted, 1);
    ASSERT_EQ(ListText(11, fixtures::kConnSessionList), "Alpha|Beta|Gamma");

    // Choosing Gamma colours its line and enables Done.
    m_screen->SelectSessionListSession(2);
    EXPECT_EQ(m_screen->m_sessionIndex, 2);
    EXPECT_EQ(LineColour(11, fixtures::kConnSessionList, 2), 0x66FFu);
    EXPECT_NE(LineColour(11, fixtures::kConnSessionList, 0), 0x66FFu);
    EXPECT_TRUE(Enabled(11, fixtures::ConnectionDoneButton(Screen::SessionListPanel)));

    // Beta closes: Gamma moves up and stays chosen.
    beta.net.LeaveSession(TRUE);
    testhooks::AdvanceClock(5001);
    m_screen->UpdateAsync();
    ASSERT_EQ(ListText(11, fixtures::kConnSessionList), "Alpha|Gamma");
    EXPECT_EQ(m_screen->m_sessionIndex, 1);
    EXPECT_EQ(LineColour(11, fixtures::kConnSessionList, 1), 0x66FFu);

    // Gamma closes: nothing is chosen and Done is disabled.
    m_others.back()->net.LeaveSession(TRUE);
    testhooks::AdvanceClock(5001);
    m_screen->UpdateAsync();
    EXPECT_EQ(ListText(11, fixtures::kConnSessionList), "Alpha");
    EXPECT_EQ(m_screen->m_sessionIndex, -1);
    EXPECT_FALSE(Enabled(11, fixtures::ConnectionDoneButton(Screen::SessionListPanel)));
}

TEST_F(ConnectionSettingsTest, ARefreshKeepsTheListsScrollPosition)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    ChooseProvider(CNetwork::PROVIDER_IPX);
    Open(Screen::SessionListPanel);
    auto* pList = Control<CUIControlTextArea>(11, fixtures::kConnSessionList);
    ASSERT_NE(pList, nullptr);
    // A short list, so that a few sessions fill more than a page.
    pList->m_nVisibleLines = 5;
    const int visible = pList->GetVisibleLines();
    for (int i = 0; i < visible + 4; ++i)
        HostElsewhere("S" + std::to_string(i));
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    m_screen->EnumerateSessions(FALSE);
    m_screen->UpdatePopup(Screen::SessionListPanel);
    ASSERT_EQ(pList->GetLineCount(), visible + 4);
    pList->SetTopLine(pList->GetLinePosition(3));

    testhooks::AdvanceClock(5001);
    m_screen->UpdateAsync();
    EXPECT_EQ(pList->GetTopLineIndex(), 3);

    // Fewer lines than the kept position would show: the list's last page.
    for (int i = 0; i < 3; ++i)
        m_others[static_cast<size_t>(i)]->net.LeaveSession(TRUE);
    testhooks::AdvanceClock(5001);
    m_screen->UpdateAsync();
    EXPECT_EQ(pList->GetLineCount(), visible + 1);
    EXPECT_EQ(pList->GetTopLineIndex(), 1);
}

// ---- The address popup -------------------------------------------------------------------

TEST_F(ConnectionSettingsTest, TypingAnAddressDropsTheChosenSessionAndChoosingOneEmptiesTheAddress)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    HostElsewhere("Alpha");
    ListProviders();
    ChooseProvider(CNetwork::PROVIDER_TCPIP);
    ASSERT_TRUE(Net().SelectServiceProvider(FALSE));
    ASSERT_TRUE(Net().EnumerateSessions(FALSE, FALSE));
    Open(Screen::AddressPanel);
    const uint32_t done = fixtures::ConnectionDoneButton(Screen::AddressPanel);
    // An empty address needs a chosen session.
    EXPECT_FALSE(Enabled(5, done));

    {
        CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
        Control<CUIControlTextArea>(5, fixtures::kConnAddressSessions)->OnStringClicked(0);
    }
    EXPECT_EQ(m_screen->m_sessionIndex, 0);
    EXPECT_TRUE(Enabled(5, done));

    Press({'1'});
    EXPECT_EQ(m_screen->m_sessionIndex, -1);
    EXPECT_EQ(EntryText(5, fixtures::kConnAddressEntry), "1");
    EXPECT_TRUE(Enabled(5, done));

    m_screen->SelectAddressPanelSession(0);
    EXPECT_EQ(EntryText(5, fixtures::kConnAddressEntry), "");
    EXPECT_EQ(m_screen->m_sessionIndex, 0);
    EXPECT_TRUE(Enabled(5, done));
}

TEST_F(ConnectionSettingsTest, AnInvalidAddressShowsNoticeReason8AndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    ChooseProvider(CNetwork::PROVIDER_TCPIP);
    Net().ipAddress = "10.0.0.1";
    Open(Screen::AddressPanel);
    SetEntry(5, fixtures::kConnAddressEntry, "99999999999.1.1.1");
    m_screen->UpdatePopup(Screen::AddressPanel);
    Click(5, fixtures::ConnectionDoneButton(Screen::AddressPanel));
    EXPECT_EQ(Stack(), (std::vector<uint32_t>{Screen::AddressPanel, Screen::NoticePanel}));
    EXPECT_EQ(m_screen->m_messageReason, Screen::ReasonBadAddress);
    EXPECT_EQ(Ini("TCP/IP Address"), "<missing>");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Net().ipAddress)), "10.0.0.1");
    EXPECT_EQ(m_screen->m_stepPending.load(), 0);
    EXPECT_EQ(m_sleeps, 0);
}

// A typed number or address is confirmed after the wait popup has been
// drawn; the join then waits as a deferred step.
TEST_F(ConnectionSettingsTest, ANumberOrAValidAddressSchedulesTheJoinAfterTheWaitPopup)
{
    struct Case {
        int kind;
        uint32_t panel;
        uint32_t entry;
        const char* typed;
        int32_t reason;
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        {CNetwork::PROVIDER_MODEM, Screen::PhonePanel, fixtures::kConnPhoneEntry, " 555 0100 ", Screen::ReasonDialling,
         "Phone Number", "555 0100"},
        {CNetwork::PROVIDER_TCPIP, Screen::AddressPanel, fixtures::kConnAddressEntry, " 10.1.2.3",
         Screen::ReasonConnecting, "TCP/IP Address", "10.1.2.3"},
    };
    ASSERT_NO_FATAL_FAILURE(Show());
    ListProviders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ChooseProvider(c.kind);
        m_screen->m_stepPending.store(0);
        m_sleeps = 0;
        Open(c.panel);
        SetEntry(c.panel, c.entry, c.typed);
        m_screen->UpdatePopup(c.panel);
        ASSERT_TRUE(Enabled(c.panel, fixtures::ConnectionDoneButton(c.panel)));
        Click(c.panel, fixtures::ConnectionDoneButton(c.panel));

        EXPECT_EQ(Stack(), std::vector<uint32_t>{Screen::WaitPanel});
        EXPECT_EQ(m_screen->m_messageReason, c.reason);
        EXPECT_GE(m_sleeps, 1);
        EXPECT_EQ(Ini(c.key), c.stored);
        const CString& held = c.kind == CNetwork::PROVIDER_MODEM ? Net().phoneNumber : Net().ipAddress;
        EXPECT_EQ(std::string(static_cast<LPCSTR>(held)), c.stored);
        EXPECT_EQ(m_screen->m_stepPending.load(), 1);
        EXPECT_EQ(m_screen->m_stepKind.load(), Screen::StepJoin);
        EXPECT_EQ(m_screen->m_stepPhase.load(), 1);
        CSingleLock lock(&m_screen->m_manager.m_critSect, TRUE);
        m_screen->ClosePopup();
    }
}

// The address entry starts with the stored address; the others with theirs.
TEST_F(ConnectionSettingsTest, SettingsBoundEntriesStartWithTheirStoredValues)
{
    SetIni("TCP/IP Address", "10.1.2.3");
    SetIni("Phone Number", "555 0100");
    SetIni("Session Name", "Evening");
    SetIni("Player Name", "Ash");
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(EntryText(5, fixtures::kConnAddressEntry), "10.1.2.3");
    EXPECT_EQ(EntryText(12, fixtures::kConnPhoneEntry), "555 0100");
    EXPECT_EQ(EntryText(6, fixtures::kConnSessionNameEntry), "Evening");
    EXPECT_EQ(EntryText(6, fixtures::kConnCreatePlayerNameEntry), "Ash");
    EXPECT_EQ(EntryText(8, fixtures::kConnPlayerNameEntry), "Ash");
}

// ---- The session password ----------------------------------------------------------------

// An older settings file may hold the password: start-up removes the key
// (and nothing else), and the password entries are plain ones that start
// empty.
TEST_F(ConnectionSettingsTest, ThePasswordIsNeverReadFromTheSettingsFileAndAnOldKeyIsRemoved)
{
    SetIni("Session Password", "swordfish");
    SetIni("Session Name", "Evening");
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(Ini("Session Password"), "<missing>");
    EXPECT_EQ(Ini("Session Name"), "Evening");
    // Without the key, the file is left as it is.
    const std::string before = FileText(m_dir / "Vesharn.ini");
    m_screen->OnStartup();
    EXPECT_EQ(FileText(m_dir / "Vesharn.ini"), before);

    for (auto [panel, id] : {std::pair<uint32_t, uint32_t>{6, fixtures::kConnCreatePasswordEntry},
                             std::pair<uint32_t, uint32_t>{7, fixtures::kConnPasswordEntry}}) {
        SCOPED_TRACE(panel);
        auto* pEntry = Control<CUIControlTextEntry>(panel, id);
        ASSERT_NE(pEntry, nullptr);
        EXPECT_NE(dynamic_cast<CUIControlTextEntryConnection*>(pEntry), nullptr);
        EXPECT_EQ(dynamic_cast<CUIControlTextEntryConnectionSetting*>(pEntry), nullptr);
        EXPECT_EQ(EntryText(panel, id), "");
    }
    // A settings-bound entry of the password kind has no key to read.
    EXPECT_EQ(Screen::SettingKeyOf(Screen::SettingSessionPassword), nullptr);
}

} // namespace
