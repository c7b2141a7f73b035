// The transport's connection and session: without session objects (the
// program's state) and through the loopback.

#include "NetworkRig.h"

#include <gtest/gtest.h>

namespace {

using namespace nettest;

// Follows a connection through its steps: listing providers, building an address, hosting or
// joining, and closing. Each step relies on the one before, so the tests use the rig's Connect,
// Host and Join to reach the state they need and then read the transport's fields. A DPlayLoopback
// must exist before providers can be listed; the first test builds none and sees the steps fail.
// Hooks and recorded sleeps show what the game is told and when the transport would pause.
class SessionTest : public ::testing::Test {
protected:
    HeldTime m_time;
};

TEST_F(SessionTest, WithoutSessionObjectsEveryStepFailsWithoutSideEffects)
{
    Machine m;
    CNetwork& net = m.m_network;

    EXPECT_FALSE(net.EnumerateServiceProviders());
    EXPECT_EQ(net.providerCount, 0);
    EXPECT_EQ(net.m_pSession, nullptr);
    // Starts at a value no provider has, to show that a failed query still writes 0.
    int kind = 99;
    EXPECT_FALSE(net.GetServiceProviderType(0, kind));
    EXPECT_EQ(kind, 0);
    EXPECT_FALSE(net.SetServiceProviderIndex(0));
    EXPECT_FALSE(net.SelectServiceProvider(TRUE));

    net.newSessionName = "Game";
    net.sessionNameSet = 1;
    EXPECT_FALSE(net.HostSession());
    int error = 0;
    EXPECT_FALSE(net.JoinSession(error));
    // The code tells failures apart: 3 here, without a connection, and 4 for a wrong password
    // further down.
    EXPECT_EQ(error, 3);
    EXPECT_FALSE(net.EnumerateSessions(FALSE, FALSE));
    EXPECT_EQ(net.sessionsListed, 0);
    EXPECT_EQ(net.sessionCount, 0);
    EXPECT_FALSE(net.IsSessionActive());
    // The failed attempt to host leaves the request for a session name standing.
    EXPECT_EQ(net.sessionNameSet, 1);

    // Outside a session the description is not changed (false), and the
    // status check has nothing to find lost.
    EXPECT_FALSE(net.SetSessionDesc());
    EXPECT_TRUE(net.CheckSessionStatus(TRUE));
    EXPECT_TRUE(net.CheckSessionStatus(FALSE));
    EXPECT_EQ(net.ThreadTick(), -1);
    EXPECT_FALSE(net.LaunchFromLobby());
    net.wantLocalPlayer = 1;
    EXPECT_FALSE(net.CreateLocalPlayer(error));
    EXPECT_FALSE(net.SendSpecificMessage("Bo", 0x300, 'C', 'A', nullptr, 0));
    // None of the failed steps may reach the game, not even as a reset.
    EXPECT_TRUE(m.TakeHooks().empty());
}

TEST_F(SessionTest, SerialSettingsAndMaximumKeepTheirBounds)
{
    CNetwork net;
    // A refused value leaves the earlier setting in place, here 57600. Ports run from 1 to 4, so
    // both 0 and 5 are refused and port 1 stays.
    EXPECT_FALSE(net.SetBaudRate(57601));
    EXPECT_EQ(net.baudRate, 57600u);
    EXPECT_TRUE(net.SetBaudRate(115200));
    EXPECT_EQ(net.baudRate, 115200u);
    EXPECT_FALSE(net.SetComPort(5));
    EXPECT_FALSE(net.SetComPort(0));
    EXPECT_EQ(net.comPort, 1u);
    EXPECT_TRUE(net.SetComPort(4));
    EXPECT_FALSE(net.SetFlowControl(5));
    EXPECT_FALSE(net.SetParity(4));
    EXPECT_FALSE(net.SetStopBits(3));
    EXPECT_EQ(net.flowControl, 4u);
    // Unlike the serial setters, this one limits the value instead of refusing it: 7 becomes 6.
    net.SetMaxPlayers(7);
    EXPECT_EQ(net.maxPlayers, 6);
    net.SetMaxPlayers(3);
    EXPECT_EQ(net.maxPlayers, 3);
    net.SetSessionOptions(TRUE);
    // The option is one bit of the flags, set by TRUE and cleared by FALSE.
    EXPECT_EQ(net.sessionFlags, 0x40u);
    net.SetSessionOptions(FALSE);
    EXPECT_EQ(net.sessionFlags, 0u);
}

TEST_F(SessionTest, LeavingOutsideASessionTellsTheGameAndWaitsUnlessHurried)
{
    Machine m;
    m.m_network.LeaveSession(FALSE);
    EXPECT_EQ(m.TakeHooks(), std::vector<std::string>{"Left"});
    EXPECT_EQ(m_time.TakeSleeps(), std::vector<DWORD>{1000});

    // The hurried form skips both the hook and the pause, and closing without a session is silent
    // too. The lists were emptied above, so an entry here could only be new.
    m.m_network.LeaveSession(TRUE);
    m.m_network.CloseSession();
    EXPECT_TRUE(m.TakeHooks().empty());
    EXPECT_TRUE(m_time.TakeSleeps().empty());
}

TEST_F(SessionTest, TheLoopbackOffersTheFourProvidersAndNoOther)
{
    fixtures::DPlayLoopback loopback;
    CNetwork net;
    ASSERT_TRUE(net.EnumerateServiceProviders());
    ASSERT_EQ(net.providerCount, 4);
    std::vector<int> kinds;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        int kind = 0;
        EXPECT_TRUE(net.GetServiceProviderType(i, kind));
        kinds.push_back(kind);
        names.push_back(static_cast<LPCSTR>(net.providerName[i]));
        EXPECT_NE(net.providerConnection[i], nullptr);
    }
    // Kinds and names are in the same order: 8 is TCP/IP, 1 IPX, 4 the modem and 2 the serial
    // line.
    EXPECT_EQ(kinds, (std::vector<int>{8, 1, 4, 2}));
    EXPECT_EQ(names, (std::vector<std::string>{"TCP/IP", "IPX", "Modem", "Serial"}));
    int kind = 0;
    // Index 4 is one past the last provider.
    EXPECT_FALSE(net.GetServiceProviderType(4, kind));
    // The platform's registry lists no modem.
    EXPECT_EQ(net.modemsListed, 1);
    EXPECT_EQ(net.modemCount, 0);
}

TEST_F(SessionTest, AddressesCarryWhatTheProviderNeeds)
{
    fixtures::DPlayLoopback loopback;
    CNetwork net;
    ASSERT_TRUE(net.EnumerateServiceProviders());
    // Reads the current address at each call and copies it, since BuildAddress makes a new one
    // each time.
    auto built = [&net]() { return std::vector<uint8_t>(net.address, net.address + net.addressSize); };

    ASSERT_TRUE(net.SetServiceProviderIndex(ProviderIndex(net, CNetwork::PROVIDER_TCPIP)));
    ASSERT_TRUE(net.BuildAddress(TRUE));
    // A host without an address gets the local one, but only in the built address: the setting
    // itself stays empty.
    EXPECT_EQ(fixtures::DPlayLoopback::AddressText(built(), DPAID_INet), "127.0.0.1");
    EXPECT_TRUE(net.ipAddress.IsEmpty());
    ASSERT_TRUE(net.BuildAddress(FALSE));
    auto elements = fixtures::DPlayLoopback::DecodeAddress(net.address, net.addressSize);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_TRUE(elements[0].first == DPAID_ServiceProvider);
    EXPECT_TRUE(elements[1].first == DPAID_INet);
    // A client without an address still carries the element, holding just the terminating zero.
    EXPECT_EQ(elements[1].second, std::vector<uint8_t>{0});
    net.ipAddress = "10.1.2.3";
    ASSERT_TRUE(net.BuildAddress(TRUE));
    EXPECT_EQ(fixtures::DPlayLoopback::AddressText(built(), DPAID_INet), "10.1.2.3");

    ASSERT_TRUE(net.SetServiceProviderIndex(ProviderIndex(net, CNetwork::PROVIDER_SERIAL)));
    net.SetComPort(3);
    net.SetBaudRate(19200);
    ASSERT_TRUE(net.BuildAddress(FALSE));
    elements = fixtures::DPlayLoopback::DecodeAddress(net.address, net.addressSize);
    ASSERT_EQ(elements.size(), 2u);
    // Five 32-bit values: port, baud rate, stop bits, parity and flow control, so flow control
    // starts at byte 16.
    ASSERT_EQ(elements[1].second.size(), 20u);
    EXPECT_EQ(elements[1].second[0], 3);
    // The low byte comes first: 19200 is 0x4B00, stored as 0x00 and 0x4B, and these two bytes hold
    // the whole rate.
    EXPECT_EQ(elements[1].second[4] | (elements[1].second[5] << 8), 19200);
    EXPECT_EQ(elements[1].second[16], 4); // flow control

    ASSERT_TRUE(net.SetServiceProviderIndex(ProviderIndex(net, CNetwork::PROVIDER_MODEM)));
    net.phoneNumber = "5551234";
    ASSERT_TRUE(net.BuildAddress(FALSE));
    EXPECT_EQ(fixtures::DPlayLoopback::AddressText(built(), DPAID_Phone), "5551234");
    ASSERT_TRUE(net.BuildAddress(TRUE));
    // A hosting modem dials nobody, so the phone number is left out and only the provider element
    // remains.
    EXPECT_EQ(fixtures::DPlayLoopback::DecodeAddress(net.address, net.addressSize).size(), 1u);

    net.UnselectServiceProvider();
    EXPECT_FALSE(net.BuildAddress(TRUE));
    // Giving up the provider drops the built address as well, and a later build has nothing to
    // start from.
    EXPECT_EQ(net.address, nullptr);
}

TEST_F(SessionTest, HostAndClientMeetAndTheHostKeepsOnePlaceOpen)
{
    Pair pair;
    // The steps of Pair::Open are taken one by one here, because Open would make the players
    // visible and the hidden state is checked below.
    Host(pair.host, "Ho", "Keep");
    EXPECT_TRUE(pair.host.m_network.IsSessionActive());
    EXPECT_TRUE(pair.host.m_network.IsHost());
    EXPECT_EQ(pair.host.m_network.GetHostPlayerId(), pair.HostId());

    Join(pair.client, "Cy");
    CNetwork& client = pair.client.m_network;
    EXPECT_EQ(client.sessionCount, 1);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(client.sessionName[0])), "Keep");
    EXPECT_TRUE(client.IsSessionActive());
    EXPECT_FALSE(client.IsHost());

    Pump({&pair.host, &pair.client}, 3);
    // Each side knows both players; the client learnt the host from the list.
    EXPECT_EQ(pair.host.m_network.playerCount, 2);
    EXPECT_EQ(client.playerCount, 2);
    EXPECT_EQ(client.GetHostPlayerId(), pair.HostId());
    // The host is known to the client but stays hidden until MakePlayersVisible is called, so only
    // the lookup that includes hidden players finds it.
    EXPECT_EQ(client.GetSlotOfPlayer(pair.HostId(), FALSE), -1);
    EXPECT_GE(client.GetSlotOfPlayer(pair.HostId(), TRUE), 0);
    // Two players: the host's description allows three.
    pair.host.m_network.CheckSessionStatus(FALSE);
    EXPECT_EQ(pair.host.m_network.maxPlayers, 3);
}

TEST_F(SessionTest, JoiningChecksThePasswordAndRepeatsWhileConnecting)
{
    Pair pair;
    // Set before hosting, so that the session is created with its password.
    pair.host.m_network.usePassword = 1;
    pair.host.m_network.password = "open";
    Host(pair.host, "Ho");

    CNetwork& client = pair.client.m_network;
    Connect(client, FALSE);
    // The loopback answers "still connecting" twice; the listing has to repeat its request to
    // succeed. The join below is put through the same with three such answers.
    pair.loopback.AnswerConnecting(2);
    ASSERT_TRUE(client.EnumerateSessions(FALSE, FALSE));
    ASSERT_TRUE(client.SelectSession(0));
    EXPECT_TRUE(client.SelectedSessionNeedsPassword());
    int error = 0;
    client.usePassword = 1;
    client.password = "shut";
    EXPECT_FALSE(client.JoinSession(error));
    EXPECT_EQ(error, 4);
    client.password = "open";
    pair.loopback.AnswerConnecting(3);
    EXPECT_TRUE(client.JoinSession(error));
    EXPECT_TRUE(client.IsSessionActive());
}

TEST_F(SessionTest, AListingThatLosesTheChosenSessionClearsTheChoice)
{
    Pair pair;
    Host(pair.host, "Ho");
    CNetwork& client = pair.client.m_network;
    Connect(client, FALSE);
    ASSERT_TRUE(client.EnumerateSessions(FALSE, FALSE));
    ASSERT_TRUE(client.SelectSession(0));
    GUID chosen;
    ASSERT_TRUE(client.GetSessionGuid(0, chosen));
    // Choosing a session stores its GUID, which is what a later listing can be compared with.
    EXPECT_TRUE(client.joinGuid == chosen);

    pair.host.m_network.CloseSession();
    // An empty listing is still a success; the lost choice shows in the fields.
    ASSERT_TRUE(client.EnumerateSessions(FALSE, FALSE));
    EXPECT_EQ(client.sessionCount, 0);
    EXPECT_EQ(client.sessionSelected, 0);
    EXPECT_EQ(client.selectedSession, -1);
    EXPECT_TRUE(client.joinGuid == GUID{});
}

TEST_F(SessionTest, ClosingTellsTheGameAndReturnsToTheChosenProvider)
{
    Pair pair;
    pair.Open();
    CNetwork& host = pair.host.m_network;
    host.CloseSession();
    // No "Left" here: that entry belongs to LeaveSession, not to a plain close.
    EXPECT_EQ(pair.host.TakeHooks(), (std::vector<std::string>{"Closing", "Reset"}));
    EXPECT_FALSE(host.IsSessionActive());
    EXPECT_FALSE(host.IsHost());
    EXPECT_EQ(host.localPlayerId.load(), 0u);
    EXPECT_EQ(host.localPlayerCreated, 0);
    EXPECT_EQ(host.playerCount, 0);
    EXPECT_EQ(host.maxPlayers, 6);
    // The provider stays chosen while the connection made with it is gone.
    EXPECT_EQ(host.connectionReady, 0);
    EXPECT_EQ(host.providerSelected, 1);
    EXPECT_EQ(host.ThreadTick(), -1);
    // This is -1 seen as a DWORD, the answer when there is no host.
    EXPECT_EQ(host.GetHostPlayerId(), 0xFFFFFFFFu);
}

TEST_F(SessionTest, ALobbyLaunchHostsWithThePlayerItNames)
{
    fixtures::DPlayLoopback loopback;
    loopback.SetLobbyLaunch("Lobbied", "Lo", true, kGameGuid);
    Machine m;
    CNetwork& net = m.m_network;
    EXPECT_FALSE(net.LaunchFromLobby()); // not enabled
    net.lobbyCheckEnabled = 1;
    net.lobbyLaunchAllowed = 1;
    net.SetSessionOptions(TRUE);
    ASSERT_TRUE(net.LaunchFromLobby());
    EXPECT_TRUE(net.IsSessionActive());
    EXPECT_TRUE(net.IsHost());
    EXPECT_NE(net.localPlayerId.load(), 0u);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(net.localPlayerName)), "Lo");
    // Found without asking for hidden players, so the lobby's player is visible at once.
    EXPECT_EQ(net.GetSlotOfPlayerName("Lo", FALSE), net.GetLocalSlot());
    EXPECT_EQ(net.GetHostPlayerId(), net.localPlayerId.load());
    // Tried once only.
    net.CloseSession();
    // Allowed again after the session is closed, so neither a lowered permission nor a running
    // session explains the refusal.
    net.lobbyLaunchAllowed = 1;
    net.SetSessionOptions(TRUE);
    EXPECT_FALSE(net.LaunchFromLobby());
}

} // namespace
