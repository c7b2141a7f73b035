// The player table, the local notices, the frame's network slots and the
// network thread's service.

#include "NetworkRig.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace nettest;

// Checks how a transport keeps its player table, its list of kicked players and its local notices,
// and what it tells the game as players come and go. Table rules are tried by direct calls on a
// lone transport; joining, kicking and leaving are played out between the two machines of a Pair,
// where messages are served when ThreadTick runs. Hooks and notices are emptied as they are read,
// so a check sees what happened since the last read. The final test runs the service on a second
// thread.
class PlayersTest : public ::testing::Test {
protected:
    // A fixture member outlives the locals of a test body, so the machines a test builds are also
    // torn down while the clock is held and sleeps are recorded.
    HeldTime m_time;
};

// The texts of the notices waiting in the notice window, taken out.
std::vector<std::string> Notices(CNetwork& net)
{
    std::vector<std::string> out;
    int sender = 0;
    int local = 0;
    DWORD length = 0;
    // Raised for the loop because the transport may have no session, as in the notice length test,
    // and put back at the end so the caller's state is unchanged.
    const BOOL wasActive = net.m_sessionActive;
    net.m_sessionActive = TRUE;
    while (net.IsMessageWaiting()) {
        BYTE* data = net.FetchMessage(sender, local, length);
        if (data == nullptr)
            break;
        // Sender -1 marks a local notice: a count byte, then the text. "Bo: " arrives with length
        // 5 and a first byte of 4. Messages from players are freed unread, so call this only when
        // none of them is still wanted.
        if (sender == -1) {
            EXPECT_EQ(data[0], length - 1);
            out.emplace_back(reinterpret_cast<char*>(data) + 1, length - 1);
        }
        net.FreeMessage(data);
    }
    net.m_sessionActive = wasActive;
    return out;
}

TEST_F(PlayersTest, TheTableAnswersLookupsByVisibility)
{
    Machine m;
    CNetwork& net = m.m_network;
    // Set before the player is added, so that GetLocalSlot can match slot 0 to this id.
    net.localPlayerId = 0x101;
    EXPECT_TRUE(net.AddPlayer(0x101, "Me", TRUE, TRUE));
    // The first flag marks the host, the second whether the player is visible from the start; Bo
    // begins hidden.
    EXPECT_TRUE(net.AddPlayer(0x102, "Bo", FALSE, FALSE));
    EXPECT_FALSE(net.AddPlayer(0x102, "Bo", FALSE, FALSE));
    EXPECT_EQ(net.playerCount, 2);
    EXPECT_EQ(net.GetLocalSlot(), 0);
    EXPECT_EQ(net.GetHostSlot(), 0);
    EXPECT_EQ(net.GetHostPlayerId(), 0x101u);

    // With FALSE a lookup passes over hidden players, with TRUE it finds them too. Names match by
    // case, and an empty name or id 0 finds nobody. "None" is 0 for an id and -1 for a slot.
    EXPECT_EQ(net.GetPlayerIdByName("Bo", FALSE), 0u);
    EXPECT_EQ(net.GetPlayerIdByName("Bo", TRUE), 0x102u);
    EXPECT_EQ(net.GetPlayerIdByName("bo", TRUE), 0u);
    EXPECT_EQ(net.GetPlayerIdByName("", TRUE), 0u);
    EXPECT_EQ(net.GetSlotOfPlayerName("Bo", FALSE), -1);
    EXPECT_EQ(net.GetSlotOfPlayerName("Bo", TRUE), 1);
    EXPECT_EQ(net.GetSlotOfPlayer(0x102, FALSE), -1);
    EXPECT_EQ(net.GetSlotOfPlayer(0x102, TRUE), 1);
    EXPECT_EQ(net.GetSlotOfPlayer(0, TRUE), -1);
    // The plain slot queries treat a hidden player as absent; the raw ones read the slot
    // regardless.
    EXPECT_EQ(net.GetPlayerIdOfSlot(1), 0u);
    EXPECT_EQ(net.GetRawPlayerId(1), 0x102u);
    CString name;
    net.GetPlayerNameOfSlot(1, name);
    EXPECT_TRUE(name.IsEmpty());
    net.GetRawPlayerName(1, name);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(name)), "Bo");

    // The result tells whether anything changed: the second call finds Bo visible already, and so
    // does the call for the whole table.
    EXPECT_TRUE(net.MakePlayerVisible(0x102));
    EXPECT_FALSE(net.MakePlayerVisible(0x102));
    EXPECT_EQ(net.GetPlayerIdOfSlot(1), 0x102u);
    EXPECT_FALSE(net.MakePlayersVisible());
    // 0x101 is 257 and 0x102 is 258. The refused second Bo leaves no entry, and a player added as
    // visible brings no separate "Visible".
    EXPECT_EQ(m.TakeHooks(), (std::vector<std::string>{"Joined(257,Me)", "Joined(258,Bo)", "Visible(258)"}));

    // A full table takes no one else.
    for (DWORD id = 0x103; id < 0x107; ++id)
        EXPECT_TRUE(net.AddPlayer(id, "P", FALSE, TRUE));
    // Ids 0x103 to 0x106 brought the count from 2 to 6, the table's limit.
    EXPECT_FALSE(net.AddPlayer(0x107, "Late", FALSE, TRUE));
    EXPECT_EQ(net.playerCount, 6);
}

TEST_F(PlayersTest, TheRemovedListHoldsSixAndAKickedPlayerStaysOut)
{
    Machine m;
    CNetwork& net = m.m_network;
    for (DWORD id = 1; id <= 6; ++id)
        EXPECT_TRUE(net.AddKickedPlayer(id));
    // An id already listed is accepted without using a place; a seventh different id is refused.
    EXPECT_TRUE(net.AddKickedPlayer(3));
    EXPECT_FALSE(net.AddKickedPlayer(7));
    EXPECT_FALSE(net.AddPlayer(3, "Back", FALSE, TRUE));
    EXPECT_TRUE(net.RemoveKickedPlayer(3));
    EXPECT_FALSE(net.RemoveKickedPlayer(3));
    EXPECT_TRUE(net.AddPlayer(3, "Back", FALSE, TRUE));
    // Not in the table: only listed.
    EXPECT_TRUE(net.KickPlayer(5, TRUE));
    // Removing 3 left one place free. Player 5 is already listed and needs none, 9 takes the free
    // one, and 10 finds the list full.
    EXPECT_TRUE(net.KickPlayer(9, TRUE));
    EXPECT_FALSE(net.KickPlayer(10, TRUE));
}

TEST_F(PlayersTest, ANoticeNamesThePlayerAndFitsItsCountByte)
{
    CNetwork net;
    net.AddLocalNotice("Bo", "");
    net.joinedText = "joined";
    net.AddLocalNotice("Cy", net.joinedText);
    // 300 + 2 + 4 characters are more than a count byte can state. The name is shortened and the
    // ending kept: 249 times 'n' and then ": left" make 255, so index 248 is the last 'n'.
    net.AddLocalNotice(CString(std::string(300, 'n').c_str()), "left");
    const std::vector<std::string> notices = Notices(net);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0], "Bo: ");
    EXPECT_EQ(notices[1], "Cy: joined");
    EXPECT_EQ(notices[2].size(), 255u);
    EXPECT_EQ(notices[2].substr(248), "n: left");
}

TEST_F(PlayersTest, APlayerReportedTwiceTakesOneSlot)
{
    Pair pair;
    Host(pair.host, "Ho");
    Join(pair.client, "Cy");
    pair.host.m_network.ThreadTick(); // the player-created message
    EXPECT_EQ(pair.host.m_network.playerCount, 2);
    pair.host.m_network.RefreshPlayers(TRUE); // and the list
    EXPECT_EQ(pair.host.m_network.playerCount, 2);
    // The text after the name is empty because Machine's OnPlayersReset only logs and fills in
    // none of the strings.
    EXPECT_EQ(Notices(pair.host.m_network), std::vector<std::string>{"Cy: "});
    const std::vector<std::string> hooks = pair.host.TakeHooks();
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "Joined(" + std::to_string(pair.ClientId()) + ",Cy)"), 1);
}

TEST_F(PlayersTest, AKickedPlayerStaysOutWhileListedAndMayComeBackOnceDestroyed)
{
    Pair pair;
    pair.Open();
    CNetwork& host = pair.host.m_network;
    Notices(host);
    // Read before the client closes, since closing sets its local player id back to 0.
    const DWORD client = pair.ClientId();
    const int slot = host.GetSlotOfPlayer(client, TRUE);
    ASSERT_TRUE(host.KickPlayer(client, FALSE));
    // A real slot in the entry shows that the hook ran before the player was taken out of the
    // table.
    EXPECT_EQ(pair.host.TakeHooks(), std::vector<std::string>{"Leave(" + std::to_string(client) + ",slot " +
                                                              std::to_string(slot) + ")"});
    EXPECT_EQ(Notices(host), std::vector<std::string>{"Cy: "});
    Pump({&pair.host}, 3);
    // The client has not closed its session, so only the kicked list keeps this refresh from
    // adding it again.
    host.RefreshPlayers(TRUE);
    EXPECT_EQ(host.GetSlotOfPlayer(client, TRUE), -1);
    EXPECT_EQ(host.playerCount, 1);

    // The client goes; the session layer reports it destroyed.
    pair.client.m_network.CloseSession();
    Pump({&pair.host}, 2);
    // The report of the departure also clears the kicked entry; otherwise AddPlayer would refuse
    // the id below.
    EXPECT_EQ(std::count(std::begin(host.kickedId), std::end(host.kickedId), client), 0);
    EXPECT_TRUE(host.AddPlayer(client, "Cy", FALSE, FALSE));
}

TEST_F(PlayersTest, LosingTheHostEndsTheSessionOnAClient)
{
    Pair pair;
    pair.Open();
    pair.host.m_network.CloseSession();
    Pump({&pair.client}, 1);
    EXPECT_FALSE(pair.client.m_network.IsSessionActive());
    // "Left" comes first here because the session was lost; a machine that closes its own session
    // logs only the other two.
    EXPECT_EQ(pair.client.TakeHooks(), (std::vector<std::string>{"Left", "Closing", "Reset"}));
    EXPECT_EQ(m_time.TakeSleeps(), std::vector<DWORD>{1000});
}

TEST_F(PlayersTest, AClientLeavingIsToldToTheGameBeforeItsSlotEmpties)
{
    Pair pair;
    pair.Open();
    Notices(pair.host.m_network);
    const DWORD client = pair.ClientId();
    const int slot = pair.host.m_network.GetSlotOfPlayer(client, TRUE);
    pair.client.m_network.CloseSession();
    Pump({&pair.host}, 1);
    EXPECT_EQ(pair.host.TakeHooks(),
              std::vector<std::string>{"Leave(" + std::to_string(client) + ",slot " + std::to_string(slot) + ")"});
    EXPECT_EQ(pair.host.m_network.playerCount, 1);
    EXPECT_EQ(Notices(pair.host.m_network), std::vector<std::string>{"Cy: "});
    EXPECT_TRUE(pair.host.m_network.IsSessionActive());
}

TEST_F(PlayersTest, MessagesOnTheirWayToADepartingPlayerAreOfferedToTheHost)
{
    Pair pair;
    pair.Open();
    // Nothing reaches the client any more.
    pair.loopback.SetInterceptor([](const fixtures::DPlayLoopback::Datagram&) {
        return fixtures::DPlayLoopback::DROP;
    });
    // Byte 2 of a message is its subtype, after 0xFF and the type. The game accepts all but 'x'.
    pair.host.m_forward = [](const Bytes& data) { return data.size() >= 3 && data[2] != 'x'; };
    const Bytes big = fixtures::NoiseBytes(2500, 4);
    SendTo(pair.host, "Cy", 'C', 'A', {1});
    SendTo(pair.host, "Cy", 'C', 'x', {2});
    pair.host.m_network.ThreadTick(); // these two in flight, packed
    SendTo(pair.host, "Cy", 'C', 'B', big); // three pieces still waiting
    SendTo(pair.host, "Cy", 'C', 'x', big);
    SendTo(pair.host, "Cy", 'C', 'M', {3});

    pair.client.m_network.CloseSession();
    pair.loopback.SetInterceptor(nullptr);
    Pump({&pair.host}, 3);

    // One offer per message, by its first piece.
    ASSERT_EQ(pair.host.m_offered.size(), 5u);
    std::string subtypes;
    for (const Bytes& offer : pair.host.m_offered)
        subtypes += static_cast<char>(offer[2]);
    EXPECT_EQ(subtypes, "AxBxM");
    CNetwork& host = pair.host.m_network;
    // Accepted messages now come from the host's own player, with the pieces of 'B' joined again.
    EXPECT_EQ(FetchFrom(host, "Ho", 'C', 'A'), fixtures::SpecificMessage('C', 'A', {1}));
    EXPECT_EQ(FetchFrom(host, "Ho", 'C', 'B'), fixtures::SpecificMessage('C', 'B', big));
    EXPECT_EQ(FetchFrom(host, "Ho", 'C', 'M'), fixtures::SpecificMessage('C', 'M', {3}));
    EXPECT_TRUE(FetchFrom(host, "Ho", 'C', 'x').empty());
    // An empty list shows that no later piece of the refused big message was left behind.
    EXPECT_TRUE(host.window[host.GetLocalSlot()].receivedList.empty());
}

TEST_F(PlayersTest, ResetsAskForTheNoticeTexts)
{
    Machine m;
    m.m_network.ResetPlayers();
    m.m_network.ResetPlayers();
    EXPECT_EQ(m.TakeHooks(), (std::vector<std::string>{"Reset", "Reset"}));
}

// The network thread's service runs on a thread of its own here, while the
// game side sends, fetches and kicks.
TEST_F(PlayersTest, TheServiceRunsOnItsOwnThreadBesideTheGameTick)
{
    Pair pair;
    pair.Open();
    std::atomic<bool> stop{false};
    // Lives on this stack and is used by the thread, so the test has to wait for the thread before
    // returning.
    std::pair<Pair*, std::atomic<bool>*> args{&pair, &stop};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<std::pair<Pair*, std::atomic<bool>*>*>(p);
            while (!a->second->load()) {
                a->first->host.m_network.ThreadTick();
                a->first->client.m_network.ThreadTick();
                // Only this thread moves the held clock, so the transport's timers advance with
                // the service rounds.
                testhooks::AdvanceClock(5);
            }
            return 0;
        },
        &args, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    std::vector<Bytes> got;
    for (int i = 0; i < 200; ++i)
        SendTo(pair.client, "Ho", 'C', 'n', {static_cast<uint8_t>(i)});
    while (got.size() < 200) {
        Bytes b = FetchFrom(pair.host.m_network, "Cy", 'C', 'n');
        if (!b.empty())
            got.push_back(b);
        // Reads the player table while the other thread may be working on it.
        pair.host.m_network.GetSlotOfPlayer(pair.ClientId(), TRUE);
    }
    // Must come before the wait, as the thread's loop ends on nothing else.
    stop = true;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(got[static_cast<size_t>(i)], fixtures::SpecificMessage('C', 'n', {static_cast<uint8_t>(i)}));
}

} // namespace
