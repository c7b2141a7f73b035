// The message layer's addressing, fetch, blocking service, waiting loop and
// version exchange, in loopback sessions.

#include "LayerSessionRig.h"

#include "frame/Dravek.h"
#include "game/CVariableHash.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace layertest;

// Plays the application as host or client against simulated peers and checks what its message
// layer sends, fetches, answers and refuses. HostWith or JoinHostedBy opens the session, Deliver
// puts a peer's frame on the wire, and Sent takes out the frames a peer has received. Frames start
// with three bytes, 0xFF and two letters, which the layer uses to pick messages. Later tests carry
// the version exchange through to leaving the session, and pass game frames from the wire to
// CMessage. Fetched frames go back through FreeMessage.
std::string Str(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class MessageLayerTest : public LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        // The frame rate is a global that outlives the fixture and takes part in the version
        // exchange, so it is saved before a test changes it.
        m_savedRate = g_dwFrameRate;
        // The version text joins the first two product numbers and the private build: these values
        // give v1.2.beta.
        m_app->m_productVersion = "1, 2, 0, 0";
        m_app->m_privateBuild = "beta";
    }
    void TearDown() override
    {
        g_dwFrameRate = m_savedRate;
        LayerSessionTest::TearDown();
    }
    DWORD m_savedRate = 30;
};

TEST_F(MessageLayerTest, OutsideASessionNothingIsSent)
{
    EXPECT_FALSE(Layer().SendVersion("Cy"));
    // A complete version frame: the head, then seven bytes with a text length of 0. Its length
    // gives no ground for refusal, so the missing session has to.
    const std::string frame = Head('Y', 'A') + std::string("\x03\x00\x00", 3) + std::string(4, '\0');
    auto message = Copy(frame);
    EXPECT_FALSE(Layer().OnVersion(0, message.get(), static_cast<DWORD>(frame.size())));
    EXPECT_FALSE(Layer().SendMultiplayerSettings(""));
    EXPECT_FALSE(Layer().AnswerSettingsRequest(0, nullptr, 3));
    EXPECT_EQ(Layer().m_bVersionMismatch, 0);
}

TEST_F(MessageLayerTest, AddressingReachesTheRightPlayers)
{
    HostWith({"Ann", "Bob"}, {true, false});
    const BYTE payload[] = {7};
    EXPECT_TRUE(Layer().SendToAll('Z', 'A', payload, 1));
    EXPECT_TRUE(Layer().SendToEveryone('Z', 'B', payload, 1));
    EXPECT_TRUE(Layer().SendToPlayer("Ann", 'Z', 'C', payload, 1));
    EXPECT_EQ(Sent("Ann", 'Z', 'A').size(), 1u);
    EXPECT_EQ(Sent("Bob", 'Z', 'A').size(), 0u);   // not yet present
    EXPECT_EQ(Sent("Ann", 'Z', 'B').size(), 1u);
    EXPECT_EQ(Sent("Bob", 'Z', 'B').size(), 1u);
    EXPECT_EQ(Sent("Ann", 'Z', 'C').size(), 1u);
    EXPECT_EQ(Sent("Bob", 'Z', 'C').size(), 0u);
}

TEST_F(MessageLayerTest, AClientReachesOnlyTheHostAndNobodyWhileTheHostIsUnknown)
{
    JoinHostedBy("Ho", {"Cy"});
    const BYTE payload[] = {1, 2};
    EXPECT_TRUE(Layer().SendToHost('Z', 'A', payload, 2));
    const auto atHost = Sent("Ho", 'Z', 'A');
    ASSERT_EQ(atHost.size(), 1u);
    EXPECT_EQ(Str(atHost[0]), Head('Z', 'A') + std::string("\x01\x02", 2));
    EXPECT_TRUE(Sent("Cy", 'Z', 'A').empty());

    {
        CNetworkLockHold hold(&Net().playerLock);
        // With no host slot there is nobody to address, so the send must fail. Ho's list is empty
        // again because the earlier Sent took its frame out.
        Net().hostSlot = -1;
    }
    EXPECT_FALSE(Layer().SendToHost('Z', 'A', payload, 2));
    EXPECT_TRUE(Sent("Ho", 'Z', 'A').empty());
}

TEST_F(MessageLayerTest, TheLowestSlotIsFetchedFirstOneMessagePerCall)
{
    HostWith({"A1", "A2", "A3"});
    // Find the peers in the application's slots, lowest first.
    std::vector<std::string> bySlot = {"A1", "A2", "A3"};
    std::sort(bySlot.begin(), bySlot.end(), [&](const std::string& a, const std::string& b) {
        return SlotOf(a) < SlotOf(b);
    });
    // The player in the highest slot writes first, so fetching in order of arrival would return
    // "late" before "early".
    Deliver(bySlot[2], 'Z', 'Q', "late");
    Deliver(bySlot[0], 'Z', 'Q', "early");

    int32_t slot = -1;
    DWORD size = 0;
    BYTE* first = Layer().FetchMessageFromAnyPlayer('Z', 'Q', slot, size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(slot, SlotOf(bySlot[0]));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first), size), Head('Z', 'Q') + "early");
    Net().FreeMessage(first);
    BYTE* second = Layer().FetchMessageFromAnyPlayer('Z', 'Q', slot, size);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(slot, SlotOf(bySlot[2]));
    Net().FreeMessage(second);
    EXPECT_EQ(Layer().FetchMessageFromAnyPlayer('Z', 'Q', slot, size), nullptr);
}

TEST_F(MessageLayerTest, TheBlockingServiceAnswersOneRequestOfAKindPerCall)
{
    HostWith({"Ann", "Bob"});
    Deliver("Ann", 'K', 'A', "");
    Deliver("Bob", 'K', 'A', "");
    Layer().ServiceBlockingRequests();
    EXPECT_EQ(Layer().m_bInBlockingService, 0);
    // The sum leaves open which player is served first. Sent removes what it returns, so the
    // second sum counts new answers only.
    const size_t first = Sent("Ann", 'K', 'B').size() + Sent("Bob", 'K', 'B').size();
    EXPECT_EQ(first, 1u);
    Layer().ServiceBlockingRequests();
    const size_t second = Sent("Ann", 'K', 'B').size() + Sent("Bob", 'K', 'B').size();
    EXPECT_EQ(second, 1u);
}

TEST_F(MessageLayerTest, AWaitAnswersTheRequestsOfThePlayerItWaitsOn)
{
    HostWith({"Cy"});
    // Cy answers only once it has the settings it asked for.
    Deliver("Cy", 'K', 'A', "");
    // Cy sends Z,B only after receiving K,B, the answer to the request already waiting. A wait
    // that did not serve Cy's requests meanwhile would never see the message it waits for.
    Answer("Cy", 'K', 'B', 'Z', 'B', [](const Bytes&) { return Bytes{42}; });
    DWORD size = 0;
    BYTE* answer = Layer().WaitForMessage("Cy", 'Z', 'B', TRUE, size);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), size), Head('Z', 'B') + "\x2a");
    Net().FreeMessage(answer);
    EXPECT_EQ(P("Cy").answered.size(), 1u);
    EXPECT_GT(m_sleeps, 0);
}

TEST_F(MessageLayerTest, AWaitEndsWhenThePlayerLeavesOrTheSessionCloses)
{
    HostWith({"Cy", "Di"});
    P("Cy").net.LeaveSession(TRUE);
    DWORD size = 0;
    EXPECT_EQ(Layer().WaitForMessage("Cy", 'Z', 'B', TRUE, size), nullptr);

    // A wait without the player test ends when the session is left.
    Net().LeaveSession(TRUE);
    // Di has not left, so it is the closed session that ends this wait.
    EXPECT_EQ(Layer().WaitForMessage("Di", 'Z', 'B', FALSE, size), nullptr);
}

TEST_F(MessageLayerTest, TheHostSendsItsVersionToAJoiningPlayerOnly)
{
    // Set before Cy joins, because the frame goes out during the join and carries the rate as four
    // bytes, lowest first: 30 becomes 1e 00 00 00.
    g_dwFrameRate = 30;
    HostWith({});
    AddPeer("Cy", false);   // the join notification sends it, before the player is present
    const auto sent = Sent("Cy", 'Y', 'A');
    ASSERT_EQ(sent.size(), 1u);
    const std::string text = "v1.2.beta";
    EXPECT_EQ(Str(sent[0]), Head('Y', 'A') + std::string("\x03", 1) + static_cast<char>(text.size()) + text +
                                std::string("\x00\x1e\x00\x00\x00", 5));
    EXPECT_EQ(sent[0].size(), 3 + 7 + text.size());
    EXPECT_FALSE(Layer().SendVersion(kLocalName));
}

// The host's "Y","A" as a client receives it.
std::string VersionFrame(const std::string& text, uint8_t after, uint32_t rate)
{
    fixtures::PayloadBuilder b;
    // Seven bytes surround the text: two before it, one after it and four for the rate. The length
    // is a single byte, so the text may have at most 255 characters.
    b.U8(3).U8(static_cast<uint8_t>(text.size())).Raw(text).U8(after).U32(rate);
    return std::string("\xFF" "YA") + b.Bytes();
}

// The first three fields are what the host sends, the rest what the client must record. Reason 1
// is a different text, 2 a different byte after it and 3 a different rate; numbers are recorded as
// decimal text.
struct VersionCase {
    std::string text;
    uint8_t after;
    uint32_t rate;
    uint8_t reason;
    const char* remote;
    const char* local;
};

class VersionMismatchTest : public MessageLayerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionMismatchTest, AClientLeavesWhenTheVersionDiffers)
{
    const VersionCase& c = GetParam();
    g_dwFrameRate = 25;
    JoinHostedBy("Ho");
    const std::string frame = VersionFrame(c.text, c.after, c.rate);
    auto message = Copy(frame);
    EXPECT_FALSE(Layer().OnVersion(SlotOf("Ho"), message.get(), static_cast<DWORD>(frame.size())));
    EXPECT_EQ(Layer().m_bVersionMismatch, 1);
    EXPECT_EQ(Layer().m_versionMismatchReason, c.reason);
    EXPECT_STREQ(Layer().m_remoteVersionText, c.remote);
    EXPECT_STREQ(Layer().m_localVersionText, c.local);
    EXPECT_FALSE(Net().IsSessionActive());
}

INSTANTIATE_TEST_SUITE_P(Reasons, VersionMismatchTest,
                         ::testing::Values(VersionCase{"v1.2.beta", 0, 30, 3, "30", "25"},
                                           VersionCase{"v1.3.beta", 0, 25, 1, "v1.3.beta", "v1.2.beta"},
                                           VersionCase{"v1.2.beta", 7, 25, 2, "7", "0"}));

TEST_F(MessageLayerTest, AMatchingVersionIsAcceptedAndAForeignOrShortOneRefused)
{
    g_dwFrameRate = 25;
    JoinHostedBy("Ho", {"Cy"});
    const std::string good = VersionFrame("v1.2.beta", 0, 25);
    auto message = Copy(good);
    EXPECT_TRUE(Layer().OnVersion(SlotOf("Ho"), message.get(), static_cast<DWORD>(good.size())));
    const std::string bad = VersionFrame("v9.9.beta", 0, 25);
    auto badMessage = Copy(bad);
    // Only the host sends the version.
    EXPECT_FALSE(Layer().OnVersion(SlotOf("Cy"), badMessage.get(), static_cast<DWORD>(bad.size())));
    // Too short for the text and fields it declares.
    for (size_t cut = 1; cut <= 7; ++cut) {
        // The whole frame has 19 bytes. Cuts of 1 to 4 shorten the rate, 5 also takes the byte
        // before it, and 6 and 7 reach into the text. The text is a mismatching one, so a cut
        // frame that was parsed anyway would set the mismatch flag checked below.
        const std::string shortFrame = bad.substr(0, bad.size() - cut);
        auto shortMessage = Copy(shortFrame);
        EXPECT_FALSE(Layer().OnVersion(SlotOf("Ho"), shortMessage.get(), static_cast<DWORD>(shortFrame.size())));
    }
    EXPECT_EQ(Layer().m_bVersionMismatch, 0);
    EXPECT_TRUE(Net().IsSessionActive());
}


// Game-state frames from the wire. A frame whose class is of a kind that no
// machine sends (kinds 1 to 3 run here alone or nowhere) is refused unread,
// whatever it carries: a well-formed turn towards a point leaves the
// creature as it was. A frame of a sent kind runs.
TEST_F(MessageLayerTest, AReceivedGameFrameRunsOnlyWhenItsKindIsOneThatIsSent)
{
    HostWith({"Ann"});
    CGameSprite* pCreature = NewCreature();
    const int32_t id = Add(pCreature, 0x00020002);
    pCreature->SetDirection(5);
    const auto fromWire = [&](uint8_t letter, const std::string& payload) {
        Deliver("Ann", CMessage::MSG_TYPE, letter, payload);
        int32_t slot = -1;
        DWORD size = 0;
        BYTE* pFrame = Layer().FetchMessageFromAnyPlayer(CMessage::MSG_TYPE, letter, slot, size);
        // An ASSERT would return without a value, which a lambda returning BOOL cannot do; hence
        // the separate null test.
        EXPECT_NE(pFrame, nullptr) << letter;
        if (pFrame == nullptr)
            return FALSE;
        const BOOL bRan = CMessage::RunReceivedFrame(pFrame, size);
        Net().FreeMessage(pFrame);
        return bRan;
    };
    const std::string target = fixtures::PayloadBuilder().Reference(kOwner, 0x00020002).Bytes();

    // An effect added, an animation and a sequence set, a viewer made, an
    // inventory replaced, a container's slot and contents, a view change, a
    // voice line.
    for (char letter : {'B', 'D', 'y', '^', '4', 'M', 'N', '8', '%'})
        EXPECT_FALSE(fromWire(static_cast<uint8_t>(letter), target + std::string(64, '\0'))) << letter;
    // And so every class of those kinds, as the wire hands its frame over.
    int localKinds = 0;
    for (const char* p = CMessage::SUBTYPE_LETTERS; *p != '\0'; ++p) {
        const auto letter = static_cast<uint8_t>(*p);
        std::unique_ptr<CMessage> pMessage(CMessage::CreateMessage(letter));
        // Letters without a class are skipped, and so are the kinds above COMM_NONE, which are
        // sent between machines.
        if (pMessage == nullptr || pMessage->GetCommType() > CMessage::COMM_NONE)
            continue;
        ++localKinds;
        // The literal is split because C is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        const std::string frame = std::string("\xFF" "C") + *p + target + std::string(64, '\0');
        EXPECT_FALSE(CMessage::RunReceivedFrame(reinterpret_cast<const uint8_t*>(frame.data()),
                                                static_cast<uint32_t>(frame.size())))
            << *p;
    }
    // Without a fixed count the loop would also pass if CreateMessage made nothing. Adding or
    // removing a class of these kinds changes the number.
    EXPECT_EQ(localKinds, 48);
    CMessageTurnTowards turn(POINT{400, 0x40000000}, id, id);
    EXPECT_FALSE(fromWire('p', Payload(turn)));
    // Still the 5 given to SetDirection above, so the turn was not run.
    EXPECT_EQ(pCreature->m_desiredDirection, 5);

    CVariableHash& globals = *Game().GetVariables();
    CGameVariable variable;
    variable.SetName("TIMER1");
    ASSERT_TRUE(globals.AddVariable(variable));
    // The counterpart to the refusals: a sent kind takes the same path through fromWire, and the
    // stored 300 shows that it ran.
    CMessageSetVariable set("GLOBAL", "TIMER1", 300, 0, id, id);
    EXPECT_TRUE(fromWire('2', Payload(set)));
    EXPECT_EQ(globals.FindVariable("TIMER1")->m_intValue, 300);
}

} // namespace
