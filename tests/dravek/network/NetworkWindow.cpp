// The sliding window between a loopback pair, the clock driven by hand.

#include "NetworkRig.h"

#include <gtest/gtest.h>

namespace {

using namespace nettest;
using Fate = fixtures::DPlayLoopback::Fate;
using Datagram = fixtures::DPlayLoopback::Datagram;

// Tests delivery between the two windows of an open Pair: numbering, acknowledgement, repetition,
// packing and time-outs. A test queues messages with SendTo, ticks the machines to move frames
// through the loopback, and compares what Received takes out with Expected, which wraps the
// payloads as they arrive. Interceptors drop, hold or double datagrams to bring about one fault at
// a time, while some tests hand frames straight to ReceiveFrame. Time passes only when a test
// advances the clock, so the time limits can be met to the millisecond.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { m_pair.Open(); }

    // Every message of type 'C', subtype 'n', the host received, in order.
    std::vector<Bytes> Received(Machine& at, const char* from)
    {
        std::vector<Bytes> out;
        // An empty result ends the loop. It cannot be a message, since even one without payload
        // has its three leading bytes.
        for (Bytes b = FetchFrom(at.m_network, from, 'C', 'n'); !b.empty(); b = FetchFrom(at.m_network, from, 'C', 'n'))
            out.push_back(b);
        return out;
    }
    // Payloads that never share a frame (each piece is over half of one).
    static Bytes Large(int i) { return fixtures::NoiseBytes(700, static_cast<uint32_t>(i) + 1); }
    // Low byte first, so numbers above 255 stay distinct: 299 becomes 0x2B, 0x01.
    static Bytes Small(int i) { return Bytes{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)}; }
    static std::vector<Bytes> Expected(std::vector<Bytes> payloads)
    {
        for (Bytes& p : payloads)
            p = fixtures::SpecificMessage('C', 'n', p);
        return payloads;
    }
    // The host is served before the client, so a frame the client sends in one round is taken in
    // by the host in the next.
    void Both(int rounds, DWORD step = 1) { Pump({&m_pair.host, &m_pair.client}, rounds, step); }

    // Declared before the pair, so the clock is held before the machines are built and released
    // after they are gone.
    HeldTime m_time;
    Pair m_pair;
};

TEST_F(WindowTest, SequenceNumbersWrapWithoutLoss)
{
    {
        CNetworkLockHold hold(&m_pair.client.m_network.queueLock);
        CNetworkWindow& out = m_pair.ClientWindow();
        CNetworkWindow& in = m_pair.HostWindow();
        // Both ends must move together with nothing in flight, or the receiver would take the new
        // numbers for frames outside its window.
        out.ackExpected = out.nextFrameToSend = 65530;
        in.frameExpected = 65530;
        // The end of the receive window wraps as well: 65562 - 65536 = 26.
        in.tooFar = static_cast<WORD>(65530 + 32);
    }
    std::vector<Bytes> sent;
    for (int i = 0; i < 12; ++i) {
        sent.push_back(Large(i));
        ASSERT_TRUE(SendTo(m_pair.client, "Ho", 'C', 'n', sent.back()));
        Both(1);
    }
    // The acknowledgements follow on the idle link.
    Both(3, 600);
    EXPECT_EQ(Received(m_pair.host, "Cy"), Expected(sent));
    // Twelve frames use 65530 to 65535 and then 0 to 5, so 6 comes next. Large payloads make this
    // exact, with one frame per message.
    EXPECT_EQ(m_pair.ClientWindow().nextFrameToSend, 6);
    EXPECT_EQ(m_pair.ClientWindow().ackExpected, 6);
    EXPECT_EQ(m_pair.ClientWindow().nBuffered, 0);
    // The range includes its start, excludes its end and may run across the wrap: from 65530 up to
    // 4, both 65535 and 2 lie inside, while 4 and 65529 do not.
    EXPECT_TRUE(CNetworkWindow::Between(65530, 65535, 4));
    EXPECT_TRUE(CNetworkWindow::Between(65530, 2, 4));
    EXPECT_FALSE(CNetworkWindow::Between(65530, 4, 4));
    EXPECT_FALSE(CNetworkWindow::Between(65530, 65529, 4));
}

TEST_F(WindowTest, ThirtyTwoFramesInFlightHoldTheRestBack)
{
    // Byte 0 is the kind, and 0 means data. Acknowledgements still pass, but with no data arriving
    // they free no place.
    m_pair.loopback.SetInterceptor([](const Datagram& d) { return d.bytes[0] == 0 ? Fate::DROP : Fate::DELIVER; });
    std::vector<Bytes> sent;
    for (int i = 0; i < 40; ++i) {
        sent.push_back(Large(i));
        ASSERT_TRUE(SendTo(m_pair.client, "Ho", 'C', 'n', sent.back()));
    }
    m_pair.client.m_network.ThreadTick();
    EXPECT_EQ(m_pair.ClientWindow().nBuffered, 32);
    // 40 messages less the 32 in flight leave 8 waiting without a number.
    EXPECT_EQ(m_pair.ClientWindow().outgoingList.size(), 8u);
    EXPECT_EQ(CountKind(m_pair.loopback.TakeSent(), m_pair.ClientId(), 0), 32);

    // Once frames get through, acknowledgements make room for the rest.
    m_pair.loopback.SetInterceptor(nullptr);
    // 300 rounds of 20 ms are 6 seconds: time for repeats, yet well under the 15 seconds after
    // which a silent partner is dropped.
    Both(300, 20);
    EXPECT_EQ(Received(m_pair.host, "Cy"), Expected(sent));
    EXPECT_EQ(m_pair.ClientWindow().nBuffered, 0);
    EXPECT_TRUE(m_pair.ClientWindow().outgoingList.empty());
}

TEST_F(WindowTest, AFrameThatArrivesTwiceIsDeliveredOnce)
{
    // Acknowledgements are doubled too, so the sender also has to bear hearing the same one twice.
    m_pair.loopback.SetInterceptor([](const Datagram&) { return Fate::DUPLICATE; });
    std::vector<Bytes> sent;
    for (int i = 0; i < 5; ++i) {
        sent.push_back(Large(i));
        SendTo(m_pair.client, "Ho", 'C', 'n', sent.back());
        Both(1);
    }
    Both(3);
    EXPECT_EQ(Received(m_pair.host, "Cy"), Expected(sent));
}

TEST_F(WindowTest, AnEarlyFrameWaitsForTheGapWithOneNegativeAcknowledgement)
{
    int data = 0;
    m_pair.loopback.SetInterceptor([&data](const Datagram& d) {
        // The counter moves only for data frames, because && skips it for other kinds; so exactly
        // the first data frame is held.
        return (d.bytes[0] == 0 && data++ == 0) ? Fate::HOLD : Fate::DELIVER;
    });
    std::vector<Bytes> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(Large(i));
        SendTo(m_pair.client, "Ho", 'C', 'n', sent.back());
        m_pair.client.m_network.ThreadTick();
    }
    m_pair.host.m_network.ThreadTick();
    {
        CNetworkLockHold hold(&m_pair.host.m_network.queueLock);
        CNetworkWindow& in = m_pair.HostWindow();
        EXPECT_TRUE(in.receivedList.empty());
        // Frames 1 and 2 are stored in their places but not handed on, since 0 is still missing.
        EXPECT_EQ(in.arrived[1] + in.arrived[2], 2);
        EXPECT_EQ(in.frameExpected, 0);
    }
    // Two frames came early, yet the gap is reported once.
    EXPECT_EQ(CountKind(m_pair.loopback.TakeSent(), m_pair.HostId(), 2), 1);

    // The negative acknowledgement brings frame 0 again; the held copy comes
    // late and is dropped.
    m_pair.client.m_network.ThreadTick();
    m_pair.host.m_network.ThreadTick();
    m_pair.loopback.ReleaseHeld();
    Both(3);
    EXPECT_EQ(Received(m_pair.host, "Cy"), Expected(sent));
}

TEST_F(WindowTest, ADataFrameOutsideTheReceiveWindowStillAcknowledges)
{
    m_pair.loopback.SetInterceptor([](const Datagram& d) { return d.bytes[0] == 0 ? Fate::DROP : Fate::DELIVER; });
    for (int i = 0; i < 3; ++i)
        SendTo(m_pair.client, "Ho", 'C', 'n', Large(i));
    m_pair.client.m_network.ThreadTick();
    ASSERT_EQ(m_pair.ClientWindow().nBuffered, 3);

    // The header gives kind 0, number 500 and acknowledgement 2. Number 500 lies far outside the
    // 32 frames expected, so the data is refused, but the acknowledgement covers frames 0 to 2 and
    // moves ackExpected to 3.
    const Bytes stray =
        fixtures::WithWindowHeader(fixtures::JmPiece(1, fixtures::SpecificMessage('C', 'n', {9})), 0, 500, 2);
    m_pair.ClientWindow().ReceiveFrame(NewFrame(stray), static_cast<DWORD>(stray.size()));
    EXPECT_EQ(m_pair.ClientWindow().nBuffered, 0);
    EXPECT_EQ(m_pair.ClientWindow().ackExpected, 3);
    EXPECT_TRUE(m_pair.ClientWindow().receivedList.empty());
}

TEST_F(WindowTest, AnIdleLinkSendsAnAcknowledgementEvery500Milliseconds)
{
    // Each frame sent restarts the idle wait.
    testhooks::AdvanceClock(600);
    m_pair.host.m_network.ThreadTick();
    m_pair.loopback.TakeSent();
    testhooks::AdvanceClock(499);
    m_pair.host.m_network.ThreadTick();
    EXPECT_EQ(CountKind(m_pair.loopback.TakeSent(), m_pair.HostId(), 1), 0);
    // 499 + 2 = 501 ms have passed. The first tick sends, which restarts the wait, so the second
    // tick at the same time stays quiet.
    testhooks::AdvanceClock(2);
    m_pair.host.m_network.ThreadTick();
    m_pair.host.m_network.ThreadTick();
    EXPECT_EQ(CountKind(m_pair.loopback.TakeSent(), m_pair.HostId(), 1), 1);
    testhooks::AdvanceClock(501);
    m_pair.host.m_network.ThreadTick();
    EXPECT_EQ(CountKind(m_pair.loopback.TakeSent(), m_pair.HostId(), 1), 1);
}

TEST_F(WindowTest, AfterFifteenSilentSecondsTheHostDropsTheClient)
{
    const DWORD client = m_pair.ClientId();
    // Only the host is served, so the client falls silent. Sixteen steps of one second go past the
    // limit of fifteen.
    for (int i = 0; i < 16; ++i) {
        testhooks::AdvanceClock(1000);
        m_pair.host.m_network.ThreadTick();
    }
    EXPECT_EQ(m_pair.host.m_network.GetSlotOfPlayer(client, TRUE), -1);
    // A silent client is put on the kicked list, which keeps it from being added again from the
    // session's player list.
    EXPECT_EQ(m_pair.host.m_network.kickedId[0], client);
    EXPECT_TRUE(m_pair.host.m_network.IsSessionActive());
    const std::vector<std::string> hooks = m_pair.host.TakeHooks();
    ASSERT_EQ(hooks.size(), 1u);
    // Searching backwards from position 0 tests only the start of the entry, leaving the slot
    // number open.
    EXPECT_EQ(hooks[0].rfind("Leave(" + std::to_string(client), 0), 0u);
}

TEST_F(WindowTest, AfterFifteenSilentSecondsAClientLeaves)
{
    for (int i = 0; i < 16 && m_pair.client.m_network.IsSessionActive(); ++i) {
        testhooks::AdvanceClock(1000);
        m_pair.client.m_network.ThreadTick();
    }
    EXPECT_FALSE(m_pair.client.m_network.IsSessionActive());
    // The same hooks and the same pause as when the host closes the session.
    EXPECT_EQ(m_pair.client.TakeHooks(), (std::vector<std::string>{"Left", "Closing", "Reset"}));
    EXPECT_EQ(m_time.TakeSleeps(), std::vector<DWORD>{1000});
}

TEST_F(WindowTest, SmallMessagesShareAFrameAndArriveSeparatelyInOrder)
{
    std::vector<Bytes> sent;
    for (int i = 0; i < 50; ++i) {
        sent.push_back(Small(i));
        SendTo(m_pair.client, "Ho", 'C', 'n', sent.back());
    }
    // The single tick comes after the messages are queued; a tick between them would have sent
    // several frames.
    m_pair.client.m_network.ThreadTick();
    const auto datagrams = m_pair.loopback.TakeSent();
    // 50 pieces of 17 bytes: 60 fit under 1024, so one frame.
    ASSERT_EQ(CountKind(datagrams, m_pair.ClientId(), 0), 1);
    // Each piece is 12 bytes of header, 3 of message start and 2 of payload. The total of 850
    // shows that the window header takes no bytes beyond the pieces.
    EXPECT_EQ(datagrams[0].bytes.size(), 50u * 17);
    Both(2);
    EXPECT_EQ(Received(m_pair.host, "Cy"), Expected(sent));
}

TEST_F(WindowTest, TrafficToTheLocalPlayerNeverReachesTheSessionLayer)
{
    CNetwork& host = m_pair.host.m_network;
    const int local = host.GetLocalSlot();
    const Bytes message = fixtures::SpecificMessage('C', 'n', {1, 2});
    host.AddMessageToWindow(m_pair.HostId(), 0x200, message.data(), static_cast<DWORD>(message.size()));
    host.ThreadTick();
    EXPECT_TRUE(m_pair.loopback.TakeSent().empty());
    // Delivery to oneself uses no sequence number; one tick is enough to make the message ready to
    // fetch.
    EXPECT_EQ(host.window[local].nextFrameToSend, 0);
    EXPECT_EQ(FetchFrom(host, "Ho", 'C', 'n'), message);
}

TEST_F(WindowTest, DamagedDatagramsNeverEnterTheWindow)
{
    CNetworkWindow& in = m_pair.HostWindow();
    const Bytes frames[] = {
        Bytes{0, 0, 0},                                                    // shorter than a header
        fixtures::WithWindowHeader(Bytes(7, 0), 0, 0, 0xFFFF),              // data without a signature
        fixtures::WithWindowHeader(Bytes{0, 0, 0, 0, 0, 0, 'J', 'M', 0, 1}, 0, 0, 0xFFFF), // short "JM"
        fixtures::WithWindowHeader(Bytes{0, 0, 0, 0, 0, 0, 'J'}, 3, 0, 0),  // unsequenced, too short
    };
    for (const Bytes& f : frames)
        in.ReceiveFrame(NewFrame(f), static_cast<DWORD>(f.size()));
    EXPECT_TRUE(in.receivedList.empty());
    // A damaged frame must not use up number 0, or the good frame with that number would be taken
    // for an old one.
    EXPECT_EQ(in.frameExpected, 0);
    // A frame that states more than it holds is kept whole, unpacked.
    const Bytes claims = fixtures::WithWindowHeader(fixtures::JmPiece(1, {0xFF, 'C', 'n'}, false, 900), 0, 0, 0xFFFF);
    in.ReceiveFrame(NewFrame(claims), static_cast<DWORD>(claims.size()));
    ASSERT_EQ(in.receivedList.size(), 1u);
    EXPECT_EQ(FetchFrom(m_pair.host.m_network, "Cy", 'C', 'n'), (Bytes{0xFF, 'C', 'n'}));
}

TEST_F(WindowTest, APackedFrameIsCutIntoItsMessagesAndATornTailDropped)
{
    CNetworkWindow& in = m_pair.HostWindow();
    const Bytes a = fixtures::JmPiece(1, fixtures::SpecificMessage('C', 'n', {1}));
    const Bytes b = fixtures::JmPiece(1, fixtures::SpecificMessage('C', 'n', {2, 2}));
    // States 40 bytes but holds 4. Inside a packed frame the stated sizes show where the next
    // message starts, so cutting stops here with the first two kept.
    const Bytes torn = fixtures::JmPiece(1, fixtures::SpecificMessage('C', 'n', {3}), false, 40);
    const Bytes packed = fixtures::WithWindowHeader(fixtures::Packed({a, b, torn}), 0, 0, 0xFFFF);
    in.ReceiveFrame(NewFrame(packed), static_cast<DWORD>(packed.size()));
    EXPECT_EQ(in.receivedList.size(), 2u);
    EXPECT_EQ(Received(m_pair.host, "Cy"), Expected({{1}, {2, 2}}));
}

TEST_F(WindowTest, WithLossDuplicationAndReorderingEveryMessageArrivesOnceInOrder)
{
    m_pair.loopback.SetFaults(10, 5, 10, 27);
    std::vector<Bytes> sent;
    for (int i = 0; i < 300; ++i) {
        // Every seventh message is large, so frames of one message mix with frames of many.
        sent.push_back(i % 7 == 0 ? Large(i) : Small(i));
        SendTo(m_pair.client, "Ho", 'C', 'n', sent.back());
        // Serving only after every fifth message lets small ones gather and share frames.
        if (i % 5 == 0)
            Both(1, 7);
    }
    std::vector<Bytes> got;
    // At most 400 rounds of 50 ms, 20 seconds on the held clock; it ends sooner once 300 messages
    // have come.
    for (int r = 0; r < 400 && got.size() < sent.size(); ++r) {
        Both(1, 50);
        for (Bytes& b : Received(m_pair.host, "Cy"))
            got.push_back(b);
    }
    // One comparison covers loss, repeats and order, since any of them would put a wrong payload
    // at some position.
    EXPECT_EQ(got, Expected(sent));
    EXPECT_TRUE(m_pair.host.m_network.IsSessionActive());
}

} // namespace
