// 10,000 small specific messages from a client to its host over the loopback
// session layer, without faults and with 5 per cent loss and reordering. The
// tick clock is held and moved 10 ms per service pass, so retransmissions
// come at once in real time. Reports messages per second and how many
// messages each data frame carried.
#include "network/DkNetwork.h"

#include "backend/TestHooks.h"
#include "fixtures/DPlayLoopback.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// Pushes 10,000 small messages from a client to a host inside one process and measures the
// throughput and how well messages are packed into frames. Every iteration opens a new session,
// lets it settle, switches on the faults and then alternates sending, servicing both ends and
// draining the host until everything has arrived. Time for the network code is a held clock that
// moves only when both ends are serviced, so the loop itself drives any resending.
const GUID kBenchGuid = {0x7E5A0B01, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// The provider is chosen by type, not position. A client joins the first session it finds, so the
// host must already have been prepared.
bool Prepare(CNetwork& net, bool hosting, const char* player)
{
    net.applicationGuid = kBenchGuid;
    if (!net.EnumerateServiceProviders())
        return false;
    int tcp = -1;
    for (int i = 0; i < net.providerCount; ++i) {
        int kind = 0;
        if (net.GetServiceProviderType(i, kind) && kind == CNetwork::PROVIDER_TCPIP)
            tcp = i;
    }
    if (!net.SetServiceProviderIndex(tcp) || !net.SelectServiceProvider(hosting))
        return false;
    int error = 0;
    if (hosting) {
        net.newSessionName = "Bench";
        net.sessionNameSet = 1;
        if (!net.HostSession())
            return false;
    } else if (!net.EnumerateSessions(FALSE, FALSE) || !net.SelectSession(0) || !net.JoinSession(error)) {
        return false;
    }
    net.localPlayerName = player;
    net.wantLocalPlayer = 1;
    return net.CreateLocalPlayer(error);
}

void Service(CNetwork& a, CNetwork& b)
{
    a.ThreadTick();
    b.ThreadTick();
    testhooks::AdvanceClock(10);
}

void RunMessages(benchmark::State& state, int lossPercent, int reorderPercent)
{
    const int kMessages = 10000;
    testhooks::SetClock(1000000);
    int64_t frames = 0;
    int64_t delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loopback = std::make_unique<fixtures::DPlayLoopback>();
        auto host = std::make_unique<CNetwork>();
        auto client = std::make_unique<CNetwork>();
        // The host goes first because the client looks for its session; if the host fails, the
        // client is not tried.
        if (!Prepare(*host, true, "Ho") || !Prepare(*client, false, "Cy")) {
            state.SkipWithError("the loopback session did not open");
            break;
        }
        for (int i = 0; i < 3; ++i)
            Service(*host, *client);
        host->MakePlayersVisible();
        client->MakePlayersVisible();
        // Faults start only now, so opening the session is not exposed to them.
        loopback->SetFaults(lossPercent, 0, reorderPercent, 5);
        // The result is dropped on purpose: it discards the set-up traffic, which would otherwise
        // be counted as frames below.
        loopback->TakeSent();
        state.ResumeTiming();

        int sent = 0;
        int received = 0;
        while (received < kMessages) {
            // At most 50 messages go out per pass, so sending them all takes at least 200 passes,
            // or 2,000 ms of held clock.
            for (int burst = 0; burst < 50 && sent < kMessages; ++burst, ++sent) {
                // The first two bytes hold the message number, low byte first: message 300 gives
                // 44 and 1.
                const uint8_t payload[4] = {static_cast<uint8_t>(sent), static_cast<uint8_t>(sent >> 8), 1, 2};
                client->SendSpecificMessage("Ho", 0x200, 'C', 'n', payload, sizeof(payload));
            }
            Service(*host, *client);
            DWORD length = 0;
            // Drains all that is ready before the next pass; each buffer goes back to the host
            // that handed it out.
            while (BYTE* data = host->FetchSpecificMessage("Cy", 'C', 'n', length)) {
                host->FreeMessage(data);
                ++received;
            }
        }
        delivered += received;

        state.PauseTiming();
        // Only non-empty datagrams from the client whose first byte is 0 count, which leaves out
        // the host's own traffic.
        for (const auto& d : loopback->TakeSent())
            if (!d.bytes.empty() && d.bytes[0] == 0 && d.from == client->localPlayerId)
                ++frames;
        // Both ends are destroyed before the loopback they run over.
        client.reset();
        host.reset();
        loopback.reset();
        state.ResumeTiming();
    }
    testhooks::ReleaseClock();
    state.counters["messages_per_second"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    // An average over all iterations: 10,000 messages in 2,500 frames would give 4. The test
    // avoids dividing by zero when no frame was counted.
    state.counters["messages_per_frame"] =
        frames > 0 ? static_cast<double>(delivered) / static_cast<double>(frames) : 0.0;
}

void BM_NetworkWindowClean(benchmark::State& state)
{
    RunMessages(state, 0, 0);
}

void BM_NetworkWindowLossy(benchmark::State& state)
{
    RunMessages(state, 5, 5);
}

BENCHMARK(BM_NetworkWindowClean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkWindowLossy)->Unit(benchmark::kMillisecond);

} // namespace
