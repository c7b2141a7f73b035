// Simulated machines for the transport's tests: each is a frame (whose
// network slots record what they are told) with its own transport, and they
// meet through the loopback session layer. The tick clock is held and moved
// by hand; sleeps are recorded instead of waited.
#pragma once

#include "dravek/DravekTestFrame.h"
#include "fixtures/DPlayLoopback.h"
#include "fixtures/NetworkFrameWriter.h"
#include "network/DkNetwork.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nettest {

using fixtures::Bytes;

// A frame whose network slots record their calls.
class Machine : public dravektest::TestFrame {
public:
    void OnPlayersReset(CString&, CString&, CString&) override { Log("Reset"); }
    void OnSessionLeft() override { Log("Left"); }
    void OnSessionClosing() override { Log("Closing"); }
    void OnPlayerJoined(DWORD id, const CString& name) override
    {
        Log("Joined(" + std::to_string(id) + "," + std::string(static_cast<LPCSTR>(name)) + ")");
    }
    void OnPlayerStateChanged(DWORD id) override { Log("Visible(" + std::to_string(id) + ")"); }
    void OnMultiplayerLeave(DWORD id) override
    {
        // The player is still in the table while the game is told.
        Log("Leave(" + std::to_string(id) + ",slot " + std::to_string(m_network.GetSlotOfPlayer(id, TRUE)) + ")");
    }
    BOOL OnNetworkMessage(const BYTE* data, DWORD size) override
    {
        m_offered.emplace_back(data, data + size);
        return m_forward ? m_forward(Bytes(data, data + size)) : FALSE;
    }

    void Log(const std::string& entry) { m_hooks.push_back(entry); }
    std::vector<std::string> TakeHooks()
    {
        std::vector<std::string> out;
        out.swap(m_hooks);
        return out;
    }

    std::vector<std::string> m_hooks;
    std::vector<Bytes> m_offered;
    std::function<BOOL(const Bytes&)> m_forward;
};

// Holds the tick clock (at a value far from 0 and from the wrap) and records
// the platform's sleeps for the test's lifetime.
class HeldTime {
public:
    HeldTime()
    {
        testhooks::SetClock(1000000);
        testhooks::SetSleepHook([this](DWORD ms) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sleeps.push_back(ms);
        });
    }
    ~HeldTime()
    {
        testhooks::SetSleepHook(nullptr);
        testhooks::ReleaseClock();
    }
    std::vector<DWORD> TakeSleeps()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<DWORD> out;
        out.swap(m_sleeps);
        return out;
    }

private:
    std::mutex m_lock;
    std::vector<DWORD> m_sleeps;
};

inline const GUID kGameGuid = {0x7E5A0001, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// The index of the provider of that kind in the transport's list, or -1.
inline int ProviderIndex(CNetwork& net, int kind)
{
    for (int i = 0; i < net.providerCount; ++i) {
        int found = 0;
        if (net.GetServiceProviderType(i, found) && found == kind)
            return i;
    }
    return -1;
}

// Lists the providers and readies the TCP/IP connection.
inline void Connect(CNetwork& net, BOOL hosting)
{
    net.applicationGuid = kGameGuid;
    ASSERT_TRUE(net.EnumerateServiceProviders());
    ASSERT_TRUE(net.SetServiceProviderIndex(ProviderIndex(net, CNetwork::PROVIDER_TCPIP)));
    ASSERT_TRUE(net.SelectServiceProvider(hosting));
}

inline void CreateLocal(CNetwork& net, const char* player)
{
    net.localPlayerName = player;
    net.wantLocalPlayer = 1;
    int error = -1;
    ASSERT_TRUE(net.CreateLocalPlayer(error));
    ASSERT_EQ(error, 0);
}

inline void Host(Machine& m, const char* player, const char* session = "Game")
{
    Connect(m.m_network, TRUE);
    m.m_network.newSessionName = session;
    m.m_network.sessionNameSet = 1;
    ASSERT_TRUE(m.m_network.HostSession());
    CreateLocal(m.m_network, player);
}

inline void Join(Machine& m, const char* player)
{
    Connect(m.m_network, FALSE);
    ASSERT_TRUE(m.m_network.EnumerateSessions(FALSE, FALSE));
    ASSERT_TRUE(m.m_network.SelectSession(0));
    int error = -1;
    ASSERT_TRUE(m.m_network.JoinSession(error));
    CreateLocal(m.m_network, player);
}

// Every machine runs its service once per round; the clock then moves on.
inline void Pump(const std::vector<Machine*>& machines, int rounds, DWORD stepMs = 1)
{
    for (int r = 0; r < rounds; ++r) {
        for (Machine* m : machines)
            m->m_network.ThreadTick();
        testhooks::AdvanceClock(stepMs);
    }
}

// A host and a client in one session, each seeing the other as visible.
struct Pair {
    fixtures::DPlayLoopback loopback;
    Machine host;
    Machine client;

    void Open()
    {
        Host(host, "Ho");
        Join(client, "Cy");
        Pump({&host, &client}, 3);
        host.m_network.MakePlayersVisible();
        client.m_network.MakePlayersVisible();
        host.TakeHooks();
        client.TakeHooks();
        loopback.TakeSent();
    }
    DWORD HostId() { return host.m_network.localPlayerId; }
    DWORD ClientId() { return client.m_network.localPlayerId; }
    // The window on each side that talks to the other.
    CNetworkWindow& HostWindow() { return host.m_network.window[host.m_network.GetSlotOfPlayer(ClientId(), TRUE)]; }
    CNetworkWindow& ClientWindow()
    {
        return client.m_network.window[client.m_network.GetSlotOfPlayer(HostId(), TRUE)];
    }
};

// Sends a specific message from one machine to a named player.
inline BOOL SendTo(Machine& from, const char* to, char type, char subtype, const Bytes& payload)
{
    return from.m_network.SendSpecificMessage(to, 0x200, static_cast<BYTE>(type), static_cast<BYTE>(subtype),
                                              payload.empty() ? nullptr : payload.data(),
                                              static_cast<DWORD>(payload.size()));
}

// Fetches the next specific message of that type from a named player.
inline Bytes FetchFrom(CNetwork& at, const char* from, char type, char subtype)
{
    DWORD length = 0;
    BYTE* data = at.FetchSpecificMessage(from, static_cast<BYTE>(type), static_cast<BYTE>(subtype), length);
    if (data == nullptr)
        return {};
    Bytes out(data, data + length);
    at.FreeMessage(data);
    return out;
}

// Counts the datagrams of one kind (0 data, 1 ack, 2 nak) from a player.
inline int CountKind(const std::vector<fixtures::DPlayLoopback::Datagram>& sent, DWORD from, uint8_t kind)
{
    int n = 0;
    for (const auto& d : sent)
        if (d.from == from && !d.bytes.empty() && d.bytes[0] == kind)
            ++n;
    return n;
}

// A frame copy the window may own.
inline BYTE* NewFrame(const Bytes& bytes)
{
    BYTE* frame = new BYTE[bytes.size() == 0 ? 1 : bytes.size()];
    std::copy(bytes.begin(), bytes.end(), frame);
    return frame;
}

} // namespace nettest
