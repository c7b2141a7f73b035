// The rendezvous signals, the signal list and the client time-out.

#include "LayerSessionRig.h"

#include "fixtures/IniWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace layertest;

// Tests how players tell one another that they have reached a rendezvous. A signal is a "U","A"
// message with a kind and a code byte, filed under its sender's slot in a ring that runs from
// m_signalRead to m_signalWrite. A check or a wait looks in that ring, and one that succeeds
// removes the entries it matched, so the tests compare the ring before and after. File puts an
// entry in directly, while Deliver sends it over the network, where a check still has to fetch it.
class SignalsTest : public LayerSessionTest {
protected:
    // A received "U","A" with that kind and code.
    void File(int slot, uint8_t kind, uint8_t code)
    {
        const BYTE message[] = {0xFF, 'U', 'A', kind, code};
        // TRUE does not prove that an entry was added: slot 6 further down gets TRUE as well and
        // is left out of the list.
        EXPECT_TRUE(Layer().FileSignal(slot, message, sizeof(message)));
    }
    // The live entries as "slot kind code" triples, in list order.
    std::vector<std::string> Entries()
    {
        const CGameMessageLayer& l = Layer();
        std::vector<std::string> out;
        // Equal indices mean an empty list, so the ring can hold at most m_signalListSize - 1
        // entries. The walk wraps and changes nothing.
        for (int i = l.m_signalRead; i != l.m_signalWrite; i = (i + 1) % l.m_signalListSize)
            out.push_back(std::to_string(l.m_signalSlot[i]) + static_cast<char>(l.m_signalKind[i]) +
                          static_cast<char>(l.m_signalCode[i]));
        return out;
    }
    // The application's peers in slot order.
    std::vector<std::string> BySlot(std::vector<std::string> names)
    {
        // Checks look for the missing player in slot order, so the tests sort by slot instead of
        // relying on the order in which the peers joined.
        std::sort(names.begin(), names.end(),
                  [&](const std::string& a, const std::string& b) { return SlotOf(a) < SlotOf(b); });
        return names;
    }
};

TEST_F(SignalsTest, OutsideASessionChecksPassAndSendsAndWaitsFail)
{
    // The check and the removal answer 0xFF, which passes a rendezvous but
    // is not the 1 of every player having signalled.
    EXPECT_EQ(Layer().CheckSignal('D', 'A'), 0xFF);
    EXPECT_EQ(Layer().KickPlayersWithoutSignal('D', 'A'), 0xFF);
    EXPECT_FALSE(Layer().WaitForSignal('C', 'H'));
    EXPECT_FALSE(Layer().SendSignal('D', 'A'));
    EXPECT_FALSE(Layer().SendHostSignal('A'));
    const BYTE hostSignal[] = {0xFF, 'U', 'B', 'E'};
    EXPECT_FALSE(Layer().OnHostSignal(0, hostSignal, sizeof(hostSignal)));
    // The list works without a session.
    File(2, 'D', 'G');
    EXPECT_EQ(Entries(), std::vector<std::string>{"2DG"});
    Layer().ConsumeSignal('D', 'G');
    EXPECT_TRUE(Entries().empty());
}

// The world screen ends a save pause only when every player has confirmed
// the save (an answer of exactly 1); without a session nobody has.
TEST_F(SignalsTest, OutsideASessionTheSavePauseDoesNotEndOnTheCheck)
{
    CZvVtxScreenWorld world;
    // The application holds a plain pointer to this local object, so it must be cleared again
    // before the test returns.
    m_app->m_pScreenWorld = &world;
    world.BeginSavePause();
    world.EndSavePause();
    EXPECT_EQ(world.m_resting, 1);
    EXPECT_EQ(world.m_paused, 1);
    world.ResumeAfterSavePause();
    EXPECT_EQ(world.m_paused, 0);
    m_app->m_pScreenWorld = nullptr;
}

TEST_F(SignalsTest, TheClientTimeOutIsBounded)
{
    // The accepted range is 31 to 9999. The values just outside it, 30 and 10000, give 150, as do
    // a negative number and a missing key.
    const std::pair<const char*, uint32_t> cases[] = {{"30", 150},  {"-5", 150},   {"10000", 150},
                                                      {nullptr, 150}, {"31", 31}, {"9999", 9999}};
    for (const auto& c : cases) {
        fixtures::IniWriter ini;
        ini.Section("Multiplayer");
        if (c.first != nullptr)
            ini.Set("Client Timeout", c.first);
        ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
        // No case expects 1, so a read that left the old value in place would fail.
        Layer().m_clientTimeout = 1;
        Layer().ReadClientTimeout();
        EXPECT_EQ(Layer().m_clientTimeout, c.second) << (c.first ? c.first : "missing");
    }
}

TEST_F(SignalsTest, ConsumingRemovesEveryMatchAndPacksTheRestInOrder)
{
    File(0, 'D', 'A');
    File(1, 'C', 'B');
    File(0, 'D', 'A');
    File(2, 'D', 'E');
    Layer().ConsumeSignal('D', 'A');
    EXPECT_EQ(Entries(), (std::vector<std::string>{"1CB", "2DE"}));
    // Four entries with two matches leave two, moved down to indices 0 and 1, so the next one
    // filed lands at index 2.
    EXPECT_EQ(Layer().m_signalRead, 0);
    EXPECT_EQ(Layer().m_signalWrite, 2);
    File(3, 'D', 'V');
    EXPECT_EQ(Layer().m_signalSlot[2], 3);
    EXPECT_EQ(Layer().m_signalCode[2], 'V');
    // A sender without a slot, or a message too short, is not filed.
    File(6, 'D', 'A');
    const BYTE shortMessage[] = {0xFF, 'U', 'A', 'D'};
    Layer().FileSignal(1, shortMessage, sizeof(shortMessage));
    EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(SignalsTest, AFullListDropsItsOldestEntries)
{
    for (int i = 0; i < 30; ++i)
        File(i % 6, 'D', static_cast<uint8_t>('a' + i));
    const std::vector<std::string> entries = Entries();
    // Of 30 signals the last 23 stay, so i = 0 to 6 are gone. The front is i = 7, "1Dh", and the
    // back is i = 29, "5D~".
    ASSERT_EQ(entries.size(), 23u);
    EXPECT_EQ(entries.front(), std::to_string(7 % 6) + "D" + static_cast<char>('a' + 7));
    EXPECT_EQ(entries.back(), std::to_string(29 % 6) + "D" + static_cast<char>('a' + 29));
    // This is i = 10, from the middle of the list, so the gap has to close without disturbing
    // either end.
    Layer().ConsumeSignal('D', 'a' + 10);
    const std::vector<std::string> packed = Entries();
    ASSERT_EQ(packed.size(), 22u);
    EXPECT_EQ(packed.front(), entries.front());
    EXPECT_EQ(packed.back(), entries.back());
}

TEST_F(SignalsTest, TheHostAloneHasNobodyToWaitFor)
{
    HostWith({});
    EXPECT_TRUE(Layer().CheckSignal('D', 'A'));
    EXPECT_TRUE(Layer().WaitForSignal('D', 'A'));
}

TEST_F(SignalsTest, ACheckTakesOneSignalFromTheFirstMissingPlayer)
{
    HostWith({"Ann", "Bob"});
    const std::vector<std::string> order = BySlot({"Ann", "Bob"});
    // The later slot's signal arrives first, to show that arrival order does not decide whose
    // message is fetched.
    Deliver(order[1], 'U', 'A', "DA");
    Deliver(order[0], 'U', 'A', "DX");
    Deliver(order[0], 'U', 'A', "DA");
    EXPECT_FALSE(Layer().CheckSignal('D', 'A'));   // files the first one's "D","X"
    const std::string first = std::to_string(SlotOf(order[0]));
    EXPECT_EQ(Entries(), std::vector<std::string>{first + "DX"});
    EXPECT_FALSE(Layer().CheckSignal('D', 'A'));   // then its "D","A"
    // The check that fetches the last signal still answers false; the next one finds both entries
    // and removes them, leaving "D","X".
    EXPECT_FALSE(Layer().CheckSignal('D', 'A'));   // then the second one's
    EXPECT_EQ(Entries().size(), 3u);
    EXPECT_TRUE(Layer().CheckSignal('D', 'A'));
    EXPECT_EQ(Entries(), std::vector<std::string>{first + "DX"});
}

TEST_F(SignalsTest, TheFirstMissingPlayerIsHandedToTheRemoval)
{
    HostWith({"Ann", "Bob"});
    const std::vector<std::string> order = BySlot({"Ann", "Bob"});
    // Only the lower slot has signalled, so the other player is the one sent "H","C" and dropped
    // from the session.
    File(SlotOf(order[0]), 'D', 'G');
    EXPECT_TRUE(Layer().KickPlayersWithoutSignal('D', 'G'));
    EXPECT_EQ(Sent(order[1], 'H', 'C').size(), 1u);
    EXPECT_TRUE(Sent(order[0], 'H', 'C').empty());
    EXPECT_EQ(Net().GetSlotOfPlayerName(order[1].c_str(), TRUE), -1);
    // Nothing is consumed.
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(SignalsTest, AClientWaitsForTheHostsAnswerAndAnswersHostSignals)
{
    JoinHostedBy("Ho", {"Cy"});
    // The scripted host replies "C","H" to a "U","A" it receives, so the send below is what gives
    // the wait its signal.
    Answer("Ho", 'U', 'A', 'U', 'A', [](const Bytes&) { return Bytes{'C', 'H'}; });
    EXPECT_TRUE(Layer().SendSignal('D', 'G'));
    EXPECT_TRUE(Layer().WaitForSignal('C', 'H'));
    ASSERT_EQ(P("Ho").answered.size(), 1u);
    EXPECT_EQ(P("Ho").answered[0], (Bytes{0xFF, 'U', 'A', 'D', 'G'}));
    EXPECT_TRUE(Entries().empty());

    const BYTE hostSignal[] = {0xFF, 'U', 'B', 'E'};
    EXPECT_TRUE(Layer().OnHostSignal(SlotOf("Ho"), hostSignal, sizeof(hostSignal)));
    EXPECT_FALSE(Layer().OnHostSignal(SlotOf("Cy"), hostSignal, sizeof(hostSignal)));
    EXPECT_FALSE(Layer().OnHostSignal(SlotOf("Ho"), hostSignal, 3));
    // Three calls give one answer: the one from a player who is not the host and the one without
    // its code byte are refused. The answer repeats the host's code under kind 'D'.
    const auto answers = Sent("Ho", 'U', 'A');
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], (Bytes{0xFF, 'U', 'A', 'D', 'E'}));
    EXPECT_TRUE(Sent("Cy", 'U', 'A').empty());
}

TEST_F(SignalsTest, AClientChecksTheHostsSignalAfterTheHostLeft)
{
    JoinHostedBy("Ho", {"Cy"});
    EXPECT_FALSE(Layer().CheckSignal('C', 'B'));
    P("Ho").net.LeaveSession(TRUE);
    Pump(6);
    // With the host gone there is nobody left to wait for, so the same check now passes instead of
    // holding the client up.
    EXPECT_TRUE(Layer().CheckSignal('C', 'B'));
}

TEST_F(SignalsTest, ASignalToAnUnknownHostReachesNobody)
{
    JoinHostedBy("Ho", {"Cy"});
    {
        // hostSlot is changed under the player lock, and the inner scope releases it before the
        // layer sends.
        CNetworkLockHold hold(&Net().playerLock);
        Net().hostSlot = -1;
    }
    // Kind 'D' is meant for the host. The send reports success even though no slot is known and
    // nothing goes out.
    EXPECT_TRUE(Layer().SendSignal('D', 'A'));
    EXPECT_TRUE(Sent("Ho", 'U', 'A').empty());
    EXPECT_TRUE(Sent("Cy", 'U', 'A').empty());
    // Other kinds go to every other player.
    EXPECT_TRUE(Layer().SendSignal('C', 'B'));
    EXPECT_EQ(Sent("Cy", 'U', 'A').size(), 1u);
}

} // namespace
