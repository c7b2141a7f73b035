// The message format: pieces, compression, the received list's readers and
// the choice of destinations.

#include "NetworkRig.h"

#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using namespace nettest;

// Each test builds its own CNetwork, so windows and lists start out empty. The fixture itself
// holds nothing but m_time, which lasts as long as the test.
class PiecesTest : public ::testing::Test {
protected:
    HeldTime m_time;
};

// Copies the frames and leaves the list as it is, so the result stays usable after the window has
// been cleared.
std::vector<Bytes> Outgoing(CNetworkWindow& w)
{
    std::vector<Bytes> out;
    for (const CNetworkRecord& r : w.outgoingList)
        out.emplace_back(r.frame, r.frame + r.size);
    return out;
}

std::vector<size_t> Sizes(const std::vector<Bytes>& frames)
{
    std::vector<size_t> out;
    for (const Bytes& f : frames)
        out.push_back(f.size());
    return out;
}

// The first frame has a header of 12 bytes and later ones have 8. 1200 bytes become 1024 + 12 and
// 176 + 8. For 2100 the last 52 bytes are too few for a frame of their own and join the second
// piece: 1024 + 52 + 8 = 1084. For the same reason 1100 stays a single frame of 1112. An empty
// message still sends its header.
TEST_F(PiecesTest, MessagesAreCutIntoPiecesOf1024WithAShortLastPieceJoined)
{
    struct Case {
        DWORD length;
        std::vector<size_t> frames;
    };
    const Case cases[] = {
        {1200, {1036, 184}}, {2100, {1036, 1084}}, {1100, {1112}}, {1011, {1023}}, {2048, {1036, 1032}},
        {0, {12}},
    };
    for (const Case& c : cases) {
        CNetwork net;
        ASSERT_TRUE(net.AddPlayer(0x101, "Bo", FALSE, TRUE));
        const Bytes data = fixtures::NoiseBytes(c.length, c.length);
        EXPECT_EQ(net.AddMessageToWindow(0x101, 0x200, data.data(), c.length), static_cast<int>(c.frames.size()));
        const std::vector<Bytes> frames = Outgoing(net.window[0]);
        EXPECT_EQ(Sizes(frames), c.frames) << c.length;
        // The pieces carry the data in order.
        Bytes joined;
        // Skips each frame's header, 12 bytes on the first and 8 on the others, so what is left
        // must equal the input exactly.
        for (size_t i = 0; i < frames.size(); ++i)
            joined.insert(joined.end(), frames[i].begin() + (i == 0 ? 12 : 8), frames[i].end());
        EXPECT_EQ(joined, data) << c.length;
    }

    CNetwork net;
    ASSERT_TRUE(net.AddPlayer(0x101, "Bo", FALSE, TRUE));
    const Bytes data(1200, 7);
    net.AddMessageToWindow(0x101, 0x600, data.data(), 1200);
    const std::vector<Bytes> frames = Outgoing(net.window[0]);
    ASSERT_EQ(frames.size(), 2u);
    // From byte 5 on: the compression mark, 'JM', the number of pieces (2) and the length of this
    // first piece (0x0400 = 1024), both with the high byte first. The mark is 1 although the data
    // was never compressed, so it follows the flags passed in and not the content. The following
    // frame repeats the mark but has neither count nor length.
    EXPECT_EQ(Bytes(frames[0].begin() + 5, frames[0].begin() + 12), (Bytes{1, 'J', 'M', 0, 2, 4, 0}));
    EXPECT_EQ(Bytes(frames[1].begin() + 5, frames[1].begin() + 8), (Bytes{1, 'J', 'B'}));
}

// The limit applies to the whole message, which is the payload plus three bytes of head (0xFF and
// the two type letters). A payload of 124 gives 127 and stays plain, while 125 gives 128 and is
// compressed.
TEST_F(PiecesTest, SpecificMessagesFrom128BytesOnAreCompressedWithTheirHeadReadable)
{
    fixtures::DPlayLoopback loopback;
    CNetwork net;
    ASSERT_TRUE(net.EnumerateServiceProviders()); // a session object, no session
    ASSERT_TRUE(net.AddPlayer(0x101, "Bo", FALSE, TRUE));

    ASSERT_TRUE(net.SendSpecificMessage("Bo", 0, 'C', 'A', nullptr, 0));
    std::vector<Bytes> frames = Outgoing(net.window[0]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 15u);
    EXPECT_EQ(Bytes(frames[0].begin() + 5, frames[0].end()), (Bytes{0, 'J', 'M', 0, 1, 0, 3, 0xFF, 'C', 'A'}));
    // The window is emptied and set up again between the sends, so that the next Outgoing sees a
    // single message.
    net.window[0].Clear();
    net.window[0].Init(0);

    const Bytes payload124(124, 'x');
    ASSERT_TRUE(net.SendSpecificMessage("Bo", 0, 'C', 'B', payload124.data(), 124));
    frames = Outgoing(net.window[0]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][5], 0);
    EXPECT_EQ(frames[0].size(), 12u + 127u);
    net.window[0].Clear();
    net.window[0].Init(0);

    const Bytes payload125(125, 'x');
    ASSERT_TRUE(net.SendSpecificMessage("Bo", 0, 'C', 'B', payload125.data(), 125));
    frames = Outgoing(net.window[0]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][5], 1);
    // The head and the type stay in clear, followed by the payload length of 125 with the high
    // byte first. That length does not count the three head bytes.
    EXPECT_EQ(Bytes(frames[0].begin() + 12, frames[0].begin() + 19), (Bytes{0xFF, 'C', 'B', 0, 0, 0, 125}));
    // Goes in as the compressed size and comes back as the plain size. The plain message has the
    // head again but not the length field.
    DWORD length = static_cast<DWORD>(frames[0].size() - 12);
    BYTE* plain = net.UncompressMessage(frames[0].data() + 12, length);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Bytes(plain, plain + length), fixtures::SpecificMessage('C', 'B', payload125));
    net.FreeMessage(plain);
}

TEST_F(PiecesTest, UncompressingTriesTwiceTheStatedLengthOnce)
{
    CNetwork net;
    const Bytes payload = fixtures::NoiseBytes(150, 3);
    // States 100 bytes for a payload of 150. The first attempt runs out of room and the second,
    // with 200, succeeds. The returned length is the true one, 150 + 3 = 153, not the size of the
    // buffer.
    Bytes message = fixtures::CompressedSpecific('C', '6', payload, 100);
    DWORD length = static_cast<DWORD>(message.size());
    BYTE* plain = net.UncompressMessage(message.data(), length);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(length, 153u);
    EXPECT_EQ(Bytes(plain, plain + length), fixtures::SpecificMessage('C', '6', payload));
    net.FreeMessage(plain);

    const Bytes text(300, 'q');
    // The plain form has no type head, so the result is the text alone.
    message = fixtures::CompressedPlain(text);
    length = static_cast<DWORD>(message.size());
    plain = net.UncompressMessage(message.data(), length);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Bytes(plain, plain + length), text);
    net.FreeMessage(plain);
    EXPECT_FALSE(net.FreeMessage(nullptr));
}

using PiecesDeathTest = PiecesTest;

// The stated length comes from the message and sets the size of a buffer, so an impossible value
// has to end the program with exit code 3 before memory is asked for.
TEST_F(PiecesDeathTest, AStatedLengthThatCannotBeTrueStopsWithoutAllocating)
{
    // Runs in the child process of the death test, so the exit does not end the test program.
    const auto run = [](Bytes message) {
        CNetwork net;
        DWORD length = static_cast<DWORD>(message.size());
        net.UncompressMessage(message.data(), length);
    };
    // Twice too small, 16 MB or more, and a buffer shorter than its header.
    EXPECT_EXIT(run(fixtures::CompressedSpecific('C', '6', fixtures::NoiseBytes(500, 1), 100)),
                ::testing::ExitedWithCode(3), "Uncompress in network layer failed.  Error code -5");
    // 0x1000000 is exactly 16 MB and is already refused, although the real payload is 10 bytes.
    EXPECT_EXIT(run(fixtures::CompressedSpecific('C', '6', Bytes(10, 1), 0x1000000)),
                ::testing::ExitedWithCode(3), "Uncompress in network layer failed");
    EXPECT_EXIT(run(fixtures::CompressedPlain(Bytes(10, 1), 0xFFFFFFFF)), ::testing::ExitedWithCode(3),
                "Uncompress in network layer failed");
    // One byte follows the type where the length field needs four, so the length must not be read
    // at all.
    EXPECT_EXIT(run(Bytes{0xFF, 'C', '6', 0}), ::testing::ExitedWithCode(3), "Uncompress in network layer failed");
}

// Records appended to a window's received list as if they had arrived.
void Arrive(CNetwork& net, int slot, const std::vector<Bytes>& frames)
{
    for (const Bytes& f : frames)
        net.window[slot].AddReceived(0x101, 0x202, NewFrame(f), static_cast<DWORD>(f.size()));
}

TEST_F(PiecesTest, FetchingByTypeLeavesEarlierMessagesInPlaceAndInOrder)
{
    CNetwork net;
    ASSERT_TRUE(net.AddPlayer(0x101, "Bo", FALSE, TRUE));
    // With its three head bytes the message has 1503 bytes, so it arrives as 1024 and 479 in two
    // records. Fetching it by type has to remove both.
    const Bytes big = fixtures::NoiseBytes(1500, 9);
    const Bytes bigMessage = fixtures::SpecificMessage('C', 'X', big);
    Arrive(net, 0,
           {fixtures::JmPiece(1, fixtures::SpecificMessage('C', 'A', {1})),
            fixtures::JmPiece(2, Bytes(bigMessage.begin(), bigMessage.begin() + 1024)),
            fixtures::JbPiece(Bytes(bigMessage.begin() + 1024, bigMessage.end())),
            fixtures::MgNotice("hello"),
            fixtures::JmPiece(1, fixtures::SpecificMessage('C', 'B', {2}))});

    EXPECT_TRUE(net.IsSpecificMessageWaiting("Bo", 'C', 'B'));
    EXPECT_FALSE(net.IsSpecificMessageWaiting("Bo", 'C', 'Z'));
    EXPECT_FALSE(net.IsSpecificMessageWaiting("Nobody", 'C', 'B'));
    EXPECT_EQ(FetchFrom(net, "Bo", 'C', 'B'), fixtures::SpecificMessage('C', 'B', {2}));
    EXPECT_EQ(FetchFrom(net, "Bo", 'C', 'X'), bigMessage);
    // The message was taken out by the first fetch, so a second one finds nothing.
    EXPECT_TRUE(FetchFrom(net, "Bo", 'C', 'B').empty());

    // What was passed over is still there, in order.
    int sender = 9;
    // Starts at 9 so that the check for 0 inside the loop shows that FetchMessage really wrote the
    // sender.
    int local = 9;
    DWORD length = 0;
    std::vector<Bytes> rest;
    // Switched on by hand for the untyped calls, since no session was opened, and off again before
    // the network object is destroyed.
    net.m_sessionActive = TRUE;
    EXPECT_TRUE(net.IsMessageWaiting());
    while (BYTE* data = net.FetchMessage(sender, local, length)) {
        rest.emplace_back(data, data + length);
        EXPECT_EQ(sender, 0);
        net.FreeMessage(data);
    }
    net.m_sessionActive = FALSE;
    // The notice comes out as a length byte, 5, followed by its text.
    EXPECT_EQ(rest, (std::vector<Bytes>{fixtures::SpecificMessage('C', 'A', {1}), Bytes{5, 'h', 'e', 'l', 'l', 'o'}}));
}

TEST_F(PiecesTest, AMessageIsCompleteOnlyWithAllItsPiecesEvenBeyond127)
{
    CNetwork net;
    ASSERT_TRUE(net.AddPlayer(0x101, "Bo", FALSE, TRUE));
    // 1021 bytes plus the head of three fill the first piece to exactly 1024. The piece count of
    // 130 does not fit a signed byte, so a reader that treats it as one would misjudge when the
    // message is complete.
    const Bytes head = fixtures::SpecificMessage('C', 'L', Bytes(1021, 'a'));
    Arrive(net, 0, {fixtures::JmPiece(130, head)});
    // Adds 128 pieces, which makes 129 with the head: one short of complete.
    for (int i = 1; i < 129; ++i)
        Arrive(net, 0, {fixtures::JbPiece(Bytes(1024, static_cast<uint8_t>(i)))});
    EXPECT_FALSE(net.IsSpecificMessageWaiting("Bo", 'C', 'L'));
    // Taken because IsHeadComplete reads the received list. The hold lasts to the end of the test,
    // so Arrive and FetchFrom below run on this thread with the lock already held.
    CNetworkLockHold hold(&net.queueLock);
    EXPECT_FALSE(net.window[0].IsHeadComplete());
    Arrive(net, 0, {fixtures::JbPiece(Bytes(5, 0xEE))});
    EXPECT_TRUE(net.window[0].IsHeadComplete());
    const Bytes whole = FetchFrom(net, "Bo", 'C', 'L');
    EXPECT_EQ(whole.size(), 1024u * 129 + 5);
    EXPECT_EQ(whole.back(), 0xEE);
    EXPECT_TRUE(net.window[0].receivedList.empty());
}

// A message for a hidden player is kept, not dropped. It cannot be found by name until the player
// is made visible, and then it is fetched as usual.
TEST_F(PiecesTest, FetchingAnsweresOnlyVisiblePlayersByName)
{
    CNetwork net;
    ASSERT_TRUE(net.AddPlayer(0x101, "Bo", FALSE, FALSE));
    Arrive(net, 0, {fixtures::JmPiece(1, fixtures::SpecificMessage('C', 'A', {}))});
    EXPECT_FALSE(net.IsSpecificMessageWaiting("Bo", 'C', 'A'));
    EXPECT_TRUE(FetchFrom(net, "Bo", 'C', 'A').empty());
    net.MakePlayerVisible(0x101);
    EXPECT_EQ(FetchFrom(net, "Bo", 'C', 'A'), fixtures::SpecificMessage('C', 'A', {}));
}

TEST_F(PiecesDeathTest, ARecordThatCannotBeWhereItIsStopsWithTheMisorderingReport)
{
    // Tries the fetch by type first and then the untyped one. Whichever meets the bad record first
    // ends the process.
    const auto run = [](std::vector<Bytes> frames) {
        CNetwork net;
        net.AddPlayer(0x101, "Bo", FALSE, TRUE);
        Arrive(net, 0, frames);
        FetchFrom(net, "Bo", 'C', 'A');
        int sender = 0;
        int local = 0;
        DWORD length = 0;
        net.m_sessionActive = TRUE;
        net.FetchMessage(sender, local, length);
    };
    const Bytes message = fixtures::SpecificMessage('C', 'A', {});
    // A continuation piece with no first piece before it. The prefix in the report ends in 4a 42,
    // the letters 'JB' at bytes 6 and 7 of the frame.
    EXPECT_EXIT(run({fixtures::JbPiece(message)}), ::testing::ExitedWithCode(3),
                "Messages have been misordered.*PN:0 FTS:0 TF:32 AE:0 NB:0 FE:0.*Message Prefix: 0 0 0 0 0 0 4a 42");
    // A first piece that claims zero pieces can never be completed. In the next case a new first
    // piece stands where the second piece of the previous message should be.
    EXPECT_EXIT(run({fixtures::JmPiece(0, message)}), ::testing::ExitedWithCode(3), "misordered");
    EXPECT_EXIT(run({fixtures::JmPiece(2, message), fixtures::JmPiece(1, message)}), ::testing::ExitedWithCode(3),
                "misordered");
}

TEST_F(PiecesTest, DestinationsFollowTheFlagsAndTheTable)
{
    fixtures::DPlayLoopback loopback;
    CNetwork net;
    ASSERT_TRUE(net.EnumerateServiceProviders());
    net.localPlayerId = 0x101;
    ASSERT_TRUE(net.AddPlayer(0x101, "Me", TRUE, TRUE));
    ASSERT_TRUE(net.AddPlayer(0x102, "Seen", FALSE, TRUE));
    ASSERT_TRUE(net.AddPlayer(0x103, "Hidden", FALSE, FALSE));
    const Bytes data = {0xFF, 'C', 'A'};
    // Returns the queue length of the three windows and sets them up afresh, so each check sees
    // just the sends made since the last one.
    auto queued = [&net]() {
        std::vector<size_t> out;
        for (int i = 0; i < 3; ++i) {
            out.push_back(net.window[i].outgoingList.size());
            net.window[i].Init(i);
        }
        return out;
    };

    // With an empty name and 0x300 the message goes to visible players other than the local one.
    // 0xB00 adds the hidden player, and 0xA00 does the same for a send by name.
    EXPECT_TRUE(net.SendMessageToPlayers("", 0x300, data.data(), 3));
    EXPECT_EQ(queued(), (std::vector<size_t>{0, 1, 0}));
    EXPECT_TRUE(net.SendMessageToPlayers("", 0xB00, data.data(), 3));
    EXPECT_EQ(queued(), (std::vector<size_t>{0, 1, 1}));
    EXPECT_FALSE(net.SendMessageToPlayers("Hidden", 0x200, data.data(), 3));
    EXPECT_TRUE(net.SendMessageToPlayers("Hidden", 0xA00, data.data(), 3));
    EXPECT_EQ(queued(), (std::vector<size_t>{0, 0, 1}));
    // The local player's own name is refused, as are an unknown name and an empty name with 0x200.
    // The check that follows shows that a refused send queues nothing.
    EXPECT_FALSE(net.SendMessageToPlayers("Me", 0x200, data.data(), 3));
    EXPECT_FALSE(net.SendMessageToPlayers("Nobody", 0x200, data.data(), 3));
    EXPECT_FALSE(net.SendMessageToPlayers("", 0x200, data.data(), 3));
    EXPECT_EQ(queued(), (std::vector<size_t>{0, 0, 0}));

    // Long plain data travels in the plain compressed form.
    const Bytes chat(400, 'c');
    EXPECT_TRUE(net.SendMessageToPlayers("Seen", 0x200, chat.data(), 400));
    ASSERT_EQ(net.window[1].outgoingList.size(), 1u);
    const CNetworkRecord& r = net.window[1].outgoingList.front();
    EXPECT_EQ(r.frame[5], 1);
    // Without a type head the length field comes right after the 12 header bytes. It holds the
    // plain size, high byte first.
    EXPECT_EQ(platform::ReadBE32(r.frame + 12), 400u);
}

} // namespace
