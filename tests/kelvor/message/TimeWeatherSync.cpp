// Game time ("X"), weather ("Z") and the synchronisation point ("W"): a
// client following the host's clock and weather, the host jumping its clock
// for a client, the synchronisation action on both sides with the host's
// exchange check played by the test, and the refusal of short or foreign
// messages.
#include "LayerSessionRig.h"

#include "area/CGameArea.h"
#include "object/CGameAIBase.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace layertest;

constexpr int16_t kWaitForPlayers = 183;

class TimeWeatherSyncTest : public LayerWorldTest {
protected:
    int HostSlot() { return Net().GetHostSlot(); }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    template <class Half>
    BOOL Receive(Half half, int slot, char type, char subtype, const std::string& payload)
    {
        const std::string frame = Head(type, subtype) + payload;
        auto message = Copy(frame);
        return (Layer().*half)(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    static std::string Time(uint32_t time, uint8_t jumped)
    {
        return fixtures::PayloadBuilder().U32(time).U8(jumped).Bytes();
    }
    // The synchronisation action, run once as the script would each tick.
    int16_t RunSyncAction()
    {
        if (m_runner == nullptr) {
            m_runner = CGameAreaScriptRunner::Create();
            m_runner->m_curAction.m_id = kWaitForPlayers;
        }
        return m_runner->ExecuteAction();
    }
    // A peer answers the host's signal as a client's layer would.
    void AnswerSignal(const std::string& peer, char code)
    {
        const std::string payload = std::string("D") + code;
        P(peer).net.SendSpecificMessage(kLocalName, 0x200, 'U', 'A', reinterpret_cast<const BYTE*>(payload.data()),
                                        static_cast<DWORD>(payload.size()));
        Pump();
    }
    // The host world screen's exchange check, each tick.
    void CheckExchange()
    {
        if (Layer().CheckSignal('D', 'V')) {
            Layer().m_bSyncComplete = 1;
            if (Layer().m_bSyncRequested == 0)
                Layer().SendSyncRelease();
        }
    }
    uint8_t SyncFlags()
    {
        CGameMessageLayer& l = Layer();
        return static_cast<uint8_t>(l.m_bSyncRequested | l.m_bSyncReleased << 1 | l.m_bSyncRunning << 2 |
                                    l.m_bSyncComplete << 3);
    }

    CGameAreaScriptRunner* m_runner = nullptr;
};

// A client takes the host's time when it is more than 5 ticks off either
// way (with wrapping arithmetic) or when the host jumped; a jump also gives
// the skipped time.
TEST_F(TimeWeatherSyncTest, AClientFollowsTheHostsClock)
{
    JoinHostedBy("Ho");
    struct Case {
        uint32_t local;
        uint32_t host;
        uint8_t jumped;
        uint32_t time;
        uint32_t skip;   // 99: left alone
    };
    const Case cases[] = {
        {1000, 1005, 0, 1000, 99}, {1000, 1006, 0, 1006, 99}, {1005, 1000, 0, 1005, 99},
        {1006, 1000, 0, 1000, 99}, {7, 3, 0, 3, 99},         {2000, 2000, 1, 2000, 0},
        {1000, 1003, 1, 1003, 3},  {1000, 1003, 2, 1000, 99},
    };
    for (const Case& c : cases) {
        Game().m_clock.m_gameTime = c.local;
        m_world->m_skipTicks = 99;
        EXPECT_TRUE(Receive(&CGameMessageLayer::OnGameTime, HostSlot(), 'X', 'A', Time(c.host, c.jumped)))
            << c.local << " " << c.host;
        EXPECT_EQ(Game().m_clock.m_gameTime, c.time) << c.local << " " << c.host;
        EXPECT_EQ(m_world->m_skipTicks, c.skip) << c.local << " " << c.host;
    }
}

// A client's jump goes to the host as a request; the host jumps and tells
// everybody with the jump flag.
TEST_F(TimeWeatherSyncTest, TheHostJumpsItsClockForAClient)
{
    HostWith({"Cy", "Di"});
    Game().m_clock.m_gameTime = 1000;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAdvanceTimeRequest, SlotOf("Cy"), 'X', 'B',
                        fixtures::PayloadBuilder().U32(2000).Bytes()));
    EXPECT_EQ(Game().m_clock.m_gameTime, 3000u);
    EXPECT_EQ(m_world->m_skipTicks, 2000u);
    for (const char* peer : {"Cy", "Di"}) {
        const auto told = Sent(peer, 'X', 'A');
        ASSERT_EQ(told.size(), 1u) << peer;
        EXPECT_EQ(Str(told[0]), Head('X', 'A') + Time(3000, 1)) << peer;
    }
    EXPECT_FALSE(Layer().RequestAdvanceTime(2000));

    Net().LeaveSession(TRUE);
    JoinHostedBy("Ho");
    Game().m_clock.m_gameTime = 1000;
    Game().m_clock.AddTime(2000, TRUE);
    EXPECT_EQ(Game().m_clock.m_gameTime, 1000u);
    const auto asked = Sent("Ho", 'X', 'B');
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Str(asked[0]), Head('X', 'B') + fixtures::PayloadBuilder().U32(2000).Bytes());
    EXPECT_FALSE(Layer().SendGameTime(5, 1));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnAdvanceTimeRequest, HostSlot(), 'X', 'B', Str(asked[0]).substr(3)));
    EXPECT_EQ(Game().m_clock.m_gameTime, 1000u);
}

// The host's word reaches each client's weather; with the weather option
// off the client's weather only catches up with the game time.
TEST_F(TimeWeatherSyncTest, AClientTakesTheHostsWeatherWhenItsOptionIsOn)
{
    HostWith({"Cy"});
    ASSERT_TRUE(Layer().SendWeather(0x0105));
    const auto sent = Sent("Cy", 'Z', 'A');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('Z', 'A') + std::string("\x05\x01", 2));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnWeather, SlotOf("Cy"), 'Z', 'A', std::string("\x05\x01", 2)));

    Net().LeaveSession(TRUE);
    JoinHostedBy("Ho");
    auto* pArea = new CGameArea(0);
    pArea->resourceName = "AR0100";
    Game().m_areaSlots[0] = pArea;
    Game().m_clock.m_gameTime = 4000;
    CWeather& weather = m_world->m_weather;
    EXPECT_FALSE(Layer().SendWeather(0x0105));

    Game().m_options.m_weather = 0;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnWeather, HostSlot(), 'Z', 'A', std::string("\x05\x01", 2)));
    EXPECT_EQ(weather.weatherKind, CWeather::KindNone);
    EXPECT_EQ(weather.intensityStep, 0);
    EXPECT_EQ(weather.lastUpdateTime, 4000u);

    Game().m_options.m_weather = 1;
    Game().m_clock.m_gameTime = 4100;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnWeather, HostSlot(), 'Z', 'A', std::string("\x05\x01", 2)));
    EXPECT_EQ(weather.weatherKind, CWeather::KindRain);
    EXPECT_EQ(weather.intensityStep, 4);
    EXPECT_EQ(weather.rising, 1);
    EXPECT_EQ(weather.lastUpdateTime, 4100u);
}

TEST_F(TimeWeatherSyncTest, WithoutASessionTheSynchronisationFinishesAtOnce)
{
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(SyncFlags(), 0);
    EXPECT_FALSE(Layer().RequestSync());
    EXPECT_FALSE(Layer().SendSyncRelease());
}

// A client asks once and finishes only on the host's release.
TEST_F(TimeWeatherSyncTest, AClientsPointFinishesOnlyAfterTheRelease)
{
    JoinHostedBy("Ho");
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_NORMAL);
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_NORMAL);
    const auto asked = Sent("Ho", 'W', 'A');
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Str(asked[0]), Head('W', 'A'));
    EXPECT_EQ(Layer().m_bSyncRequested, 1);

    // The host's signal is answered meanwhile; the point still waits.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnHostSignal, HostSlot(), 'U', 'B', "V"));
    EXPECT_EQ(Str(Sent("Ho", 'U', 'A').at(0)), Head('U', 'A') + "DV");
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_NORMAL);

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnSyncRelease, HostSlot(), 'W', 'B', ""));
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(SyncFlags(), 0);
    EXPECT_TRUE(Sent("Ho", 'W', 'A').empty());

    // The next point asks again.
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_NORMAL);
    EXPECT_EQ(Sent("Ho", 'W', 'A').size(), 1u);
}

// A second client reaching its point restarts the exchange and is the one
// released once every client has answered.
TEST_F(TimeWeatherSyncTest, TheLastClientToAskIsReleasedAfterTheExchange)
{
    HostWith({"Cy", "Di"});
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnSyncRequest, SlotOf("Cy"), 'W', 'A', ""));
    EXPECT_EQ(Layer().m_syncRequester, SlotOf("Cy"));
    EXPECT_EQ(Layer().m_bSyncRunning, 1);
    for (const char* peer : {"Cy", "Di"})
        EXPECT_EQ(Sent(peer, 'U', 'B').size(), 1u) << peer;
    AnswerSignal("Cy", 'V');
    CheckExchange();
    EXPECT_EQ(Layer().m_bSyncComplete, 0);

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnSyncRequest, SlotOf("Di"), 'W', 'A', ""));
    EXPECT_EQ(Layer().m_syncRequester, SlotOf("Di"));
    for (const char* peer : {"Cy", "Di"})
        EXPECT_EQ(Sent(peer, 'U', 'B').size(), 1u) << peer;
    AnswerSignal("Di", 'V');
    for (int tick = 0; tick < 4 && Layer().m_bSyncRunning; ++tick)
        CheckExchange();
    EXPECT_EQ(Layer().m_bSyncRunning, 0);
    EXPECT_EQ(Layer().m_bSyncComplete, 0);
    EXPECT_EQ(Layer().m_syncRequester, 255);
    EXPECT_EQ(Sent("Di", 'W', 'B').size(), 1u);
    EXPECT_TRUE(Sent("Cy", 'W', 'B').empty());
}

// The host's own point: it runs the exchange and finishes when it is
// complete; with no requester nobody is released and the exchange runs on.
TEST_F(TimeWeatherSyncTest, TheHostsPointWaitsForEveryClient)
{
    HostWith({"Cy"});
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_NORMAL);
    EXPECT_EQ(Layer().m_bSyncRunning, 1);
    EXPECT_EQ(Str(Sent("Cy", 'U', 'B').at(0)), Head('U', 'B') + "V");
    EXPECT_FALSE(Layer().SendSyncRelease());
    EXPECT_EQ(Layer().m_bSyncRunning, 1);
    EXPECT_TRUE(Sent("Cy", 'W', 'B').empty());
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_NORMAL);
    EXPECT_TRUE(Sent("Cy", 'U', 'B').empty());

    AnswerSignal("Cy", 'V');
    for (int tick = 0; tick < 4 && !Layer().m_bSyncComplete; ++tick)
        CheckExchange();
    EXPECT_EQ(Layer().m_bSyncComplete, 1);
    EXPECT_TRUE(Sent("Cy", 'W', 'B').empty());
    EXPECT_EQ(RunSyncAction(), CGameAIBase::ACTION_DONE);
    EXPECT_EQ(SyncFlags(), 0);
    EXPECT_FALSE(Layer().RequestSync());
}

// Every cut of each message is refused with nothing changed; the host's
// orders are taken only from the host's slot, the requests only on the
// host.
TEST_F(TimeWeatherSyncTest, ShortOrForeignMessagesAreRefused)
{
    using Half = BOOL (CGameMessageLayer::*)(int32_t, const BYTE*, DWORD);
    struct Table {
        const char* what;
        Half half;
        char type;
        char subtype;
        std::string payload;
    };
    const std::vector<Table> orders = {
        {"time", &CGameMessageLayer::OnGameTime, 'X', 'A', Time(5000, 1)},
        {"weather", &CGameMessageLayer::OnWeather, 'Z', 'A', std::string("\x05\x01", 2)},
        {"release", &CGameMessageLayer::OnSyncRelease, 'W', 'B', ""},
    };
    JoinHostedBy("Ho", {"Cy"});
    Game().m_clock.m_gameTime = 1000;
    const auto Unchanged = [&](const char* what) {
        EXPECT_EQ(Game().m_clock.m_gameTime, 1000u) << what;
        EXPECT_EQ(m_world->m_weather.weatherKind, CWeather::KindNone) << what;
        EXPECT_EQ(m_world->m_skipTicks, 0u) << what;
        EXPECT_EQ(Layer().m_bSyncReleased, 0) << what;
    };
    for (const Table& t : orders) {
        for (size_t n = 0; n < t.payload.size(); ++n)
            EXPECT_FALSE(Receive(t.half, HostSlot(), t.type, t.subtype, t.payload.substr(0, n))) << t.what << " " << n;
        const std::string head = Head(t.type, t.subtype);
        for (DWORD n = 0; n < 3; ++n)
            EXPECT_FALSE((Layer().*t.half)(HostSlot(), reinterpret_cast<const BYTE*>(head.data()), n)) << t.what << " " << n;
        EXPECT_FALSE(Receive(t.half, SlotOf("Cy"), t.type, t.subtype, t.payload)) << t.what;
        Unchanged(t.what);
    }
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnSyncRequest, HostSlot(), 'W', 'A', ""));
}

TEST_F(TimeWeatherSyncTest, ShortRequestsAreRefusedOnTheHost)
{
    HostWith({"Cy"});
    Game().m_clock.m_gameTime = 1000;
    const std::string ticks = fixtures::PayloadBuilder().U32(2000).Bytes();
    for (size_t n = 0; n < ticks.size(); ++n)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnAdvanceTimeRequest, SlotOf("Cy"), 'X', 'B', ticks.substr(0, n)))
            << n;
    EXPECT_EQ(Game().m_clock.m_gameTime, 1000u);
    const std::string head = Head('W', 'A');
    for (DWORD n = 0; n < 3; ++n)
        EXPECT_FALSE(Layer().OnSyncRequest(SlotOf("Cy"), reinterpret_cast<const BYTE*>(head.data()), n)) << n;
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnSyncRequest, 6, 'W', 'A', ""));
    EXPECT_EQ(Layer().m_bSyncRunning, 0);
    EXPECT_EQ(Layer().m_syncRequester, 255);
    EXPECT_TRUE(Sent("Cy", 'U', 'B').empty());
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnGameTime, SlotOf("Cy"), 'X', 'A', Time(5000, 1)));
}

} // namespace
