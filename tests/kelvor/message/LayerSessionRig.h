// A network session for the message layer's tests: the application's own
// transport hosts or joins a session of the loopback session layer, and
// peers (bare transports without a frame) play the other machines. A peer
// can hold scripted answers, sent when a given message from the application
// arrives, and lists what the application sent it.
//
// Time is held: the platform's Sleep advances the tick clock by the time
// asked, runs every transport's per-tick service and the peers' scripts,
// and does what the main thread's draw step would (clears the frame-due and
// in-draw flags). No thread is started.
#pragma once

#include "MessageTestSupport.h"

#include "dravek/network/NetworkRig.h"
#include "fixtures/DPlayLoopback.h"
#include "message/CGameMessageLayer.h"
#include "network/DkNetwork.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace layertest {

using Bytes = std::vector<uint8_t>;

using nettest::Connect;
using nettest::CreateLocal;

inline void HostOn(CNetwork& net, const char* player)
{
    Connect(net, TRUE);
    net.newSessionName = "Game";
    net.sessionNameSet = 1;
    ASSERT_TRUE(net.HostSession());
    CreateLocal(net, player);
}

inline void JoinOn(CNetwork& net, const char* player)
{
    Connect(net, FALSE);
    ASSERT_TRUE(net.EnumerateSessions(FALSE, FALSE));
    ASSERT_TRUE(net.SelectSession(0));
    int error = -1;
    ASSERT_TRUE(net.JoinSession(error));
    CreateLocal(net, player);
}

// One of the other machines.
struct Peer {
    // A scripted answer: when (type, subtype) from the application waits
    // here, it is taken, kept in m_answered and the reply goes back.
    struct Script {
        uint8_t type;
        uint8_t subtype;
        uint8_t replyType;
        uint8_t replySubtype;
        std::function<Bytes(const Bytes& request)> reply;
        int remaining;   // answers left (-1 for every one)
    };

    std::string name;
    CNetwork net;
    std::vector<Script> scripts;
    std::vector<Bytes> answered;
};

class LayerSessionTest : public MessageTest {
protected:
    static constexpr const char* kLocalName = "Me";

    void SetUp() override
    {
        MessageTest::SetUp();
        testhooks::SetClock(1000000);
        testhooks::SetSleepHook([this](DWORD ms) { OnSleep(ms); });
    }
    void TearDown() override
    {
        testhooks::SetSleepHook(nullptr);
        for (auto& peer : m_peers)
            if (peer->net.IsSessionActive())
                peer->net.LeaveSession(TRUE);
        if (Net().IsSessionActive())
            Net().LeaveSession(TRUE);
        m_peers.clear();
        testhooks::ReleaseClock();
        MessageTest::TearDown();
    }

    CNetwork& Net() { return m_app->m_network; }
    CGameMessageLayer& Layer() { return *m_app->GetMessageLayer(); }

    // The application hosts; each name joins as a peer (made visible on
    // the application's side when visible is true).
    void HostWith(const std::vector<std::string>& peers, const std::vector<bool>& visible = {})
    {
        HostOn(Net(), kLocalName);
        for (size_t i = 0; i < peers.size(); ++i)
            AddPeer(peers[i], i < visible.size() ? visible[i] : true);
    }
    // A peer hosts; the application joins, then the other peers.
    void JoinHostedBy(const std::string& host, const std::vector<std::string>& others = {})
    {
        auto peer = std::make_unique<Peer>();
        peer->name = host;
        HostOn(peer->net, host.c_str());
        m_peers.push_back(std::move(peer));
        JoinOn(Net(), kLocalName);
        Pump(3);
        for (const std::string& name : others)
            AddPeer(name, true);
        ShowEveryone();
    }
    Peer& AddPeer(const std::string& name, bool visible)
    {
        auto peer = std::make_unique<Peer>();
        peer->name = name;
        JoinOn(peer->net, name.c_str());
        m_peers.push_back(std::move(peer));
        Pump(3);
        for (auto& p : m_peers)
            p->net.MakePlayersVisible();
        if (visible)
            Net().MakePlayerVisible(Id(name));
        Pump(3);
        return *m_peers.back();
    }
    void ShowEveryone()
    {
        Net().MakePlayersVisible();
        for (auto& p : m_peers)
            p->net.MakePlayersVisible();
        Pump(3);
    }

    Peer& P(const std::string& name)
    {
        for (auto& p : m_peers)
            if (p->name == name)
                return *p;
        ADD_FAILURE() << "no peer " << name;
        return *m_peers.front();
    }
    DWORD Id(const std::string& name) { return P(name).net.GetLocalPlayerId(); }
    // The application's slot of a peer.
    int SlotOf(const std::string& name) { return Net().GetSlotOfPlayer(Id(name), TRUE); }

    // Every transport runs its service; the clock moves 1 ms per round.
    void Pump(int rounds = 4)
    {
        for (int r = 0; r < rounds; ++r) {
            Net().ThreadTick();
            for (auto& p : m_peers)
                p->net.ThreadTick();
            testhooks::AdvanceClock(1);
        }
    }

    // A lettered message from a peer to the application (delivered).
    void Deliver(const std::string& from, uint8_t type, uint8_t subtype, const std::string& payload)
    {
        P(from).net.SendSpecificMessage(kLocalName, 0x200, type, subtype,
                                        reinterpret_cast<const BYTE*>(payload.data()),
                                        static_cast<DWORD>(payload.size()));
        Pump();
    }
    // A plain line from a peer to the application (delivered).
    void DeliverPlain(const std::string& from, const Bytes& data)
    {
        P(from).net.SendMessageToPlayers(kLocalName, 0x200, data.data(), static_cast<DWORD>(data.size()));
        Pump();
    }
    // Takes every message of that type the application sent to a peer.
    std::vector<Bytes> Sent(const std::string& to, uint8_t type, uint8_t subtype)
    {
        Pump();
        std::vector<Bytes> out;
        CNetwork& net = P(to).net;
        while (net.IsSpecificMessageWaiting(kLocalName, type, subtype)) {
            DWORD size = 0;
            BYTE* data = net.FetchSpecificMessage(kLocalName, type, subtype, size);
            if (data == nullptr)
                break;
            out.emplace_back(data, data + size);
            net.FreeMessage(data);
        }
        return out;
    }
    // Takes every message (lettered or not) that reached a peer, in order.
    std::vector<Bytes> SentAny(const std::string& to)
    {
        Pump();
        std::vector<Bytes> out;
        CNetwork& net = P(to).net;
        while (net.IsMessageWaiting()) {
            int sender = -1;
            int local = -1;
            DWORD size = 0;
            BYTE* data = net.FetchMessage(sender, local, size);
            if (data == nullptr)
                break;
            out.emplace_back(data, data + size);
            net.FreeMessage(data);
        }
        return out;
    }
    // Holds an answer on a peer.
    void Answer(const std::string& peer, uint8_t type, uint8_t subtype, uint8_t replyType, uint8_t replySubtype,
                std::function<Bytes(const Bytes&)> reply, int times = 1)
    {
        P(peer).scripts.push_back({type, subtype, replyType, replySubtype, std::move(reply), times});
    }

    // The application's received message, as the layer's receive halves
    // take it: a buffer of exactly its size.
    static std::unique_ptr<BYTE[]> Copy(const std::string& frame)
    {
        std::unique_ptr<BYTE[]> buffer(new BYTE[frame.size() + 1]);
        std::copy(frame.begin(), frame.end(), buffer.get());
        return buffer;
    }
    static std::string Head(char type, char subtype) { return std::string("\xFF") + type + subtype; }

    fixtures::DPlayLoopback m_loopback;
    std::vector<std::unique_ptr<Peer>> m_peers;
    int m_sleeps = 0;
    int m_maxSleeps = 2000;   // a wait that never ends fails instead of hanging
    // Runs in every sleep after the peers' scripts: what the other machines
    // or the game do meanwhile.
    std::function<void()> m_onSleep;

private:
    void RunScripts()
    {
        for (auto& p : m_peers)
            for (Peer::Script& s : p->scripts) {
                while (s.remaining != 0 && p->net.IsSpecificMessageWaiting(kLocalName, s.type, s.subtype)) {
                    DWORD size = 0;
                    BYTE* data = p->net.FetchSpecificMessage(kLocalName, s.type, s.subtype, size);
                    if (data == nullptr)
                        break;
                    Bytes request(data, data + size);
                    p->net.FreeMessage(data);
                    p->answered.push_back(request);
                    const Bytes reply = s.reply(request);
                    p->net.SendSpecificMessage(kLocalName, 0x200, s.replyType, s.replySubtype,
                                               reply.empty() ? nullptr : reply.data(),
                                               static_cast<DWORD>(reply.size()));
                    if (s.remaining > 0)
                        --s.remaining;
                }
            }
    }
    void OnSleep(DWORD ms)
    {
        if (++m_sleeps > m_maxSleeps) {
            // Ends a runaway wait: the session is left, the time passes and
            // the frame counts as drawn, so that the waits after it end too.
            if (m_sleeps == m_maxSleeps + 1)
                ADD_FAILURE() << "a wait did not end";
            Net().m_sessionActive = FALSE;
            testhooks::AdvanceClock(ms);
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
            return;
        }
        testhooks::AdvanceClock(ms);
        // A sleep of a transport's own service (the network thread's in the
        // program) only lets the time pass.
        if (m_inSleep)
            return;
        m_inSleep = true;
        Pump(2);
        RunScripts();
        if (m_onSleep)
            m_onSleep();
        Pump(2);
        m_inSleep = false;
        m_app->m_frameDue.store(0);
        m_app->m_inDraw.store(0);
    }
    bool m_inSleep = false;
};

// The same with a world screen of the test's own.
class LayerWorldTest : public LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        m_world = std::make_unique<CZvVtxScreenWorld>();
        m_app->m_pScreenWorld = m_world.get();
    }
    void TearDown() override
    {
        m_app->m_pScreenWorld = nullptr;
        LayerSessionTest::TearDown();
        m_world.reset();
    }

    std::unique_ptr<CZvVtxScreenWorld> m_world;
};

} // namespace layertest
