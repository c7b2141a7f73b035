// The dialogue token ("D"): the host's own requests, its answers to the
// clients, a client's request and its answer, the untaken grant, giving the
// token back and taking it back.
#include "LayerSessionRig.h"

#include "message/CGameMessageLayerSession.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

// The host keeps the token in its multiplayer settings as an active flag and the owner's player
// id. The tests set that state directly or through RequestDialogue, feed message halves in with
// Receive or Deliver, and then check the settings and the messages sent. A client asks with 'A'
// and is answered with 'B'; 'C' gives the token back and 'D' revokes it.
class DialogTokenTest : public LayerSessionTest {
protected:
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    // Writes the state directly, so no request is made and no message is sent.
    void GiveTokenTo(DWORD player)
    {
        Settings().dialogueOwnerActive = 1;
        Settings().dialogueOwner = player;
    }
    // The answers the application sent a peer.
    std::vector<int> Answers(const std::string& peer)
    {
        std::vector<int> out;
        // The answer is the byte after 0xFF, 'D' and 'B'. A message without it is listed as -1, so
        // it fails the comparison instead of being read past its end.
        for (const Bytes& b : Sent(peer, 'D', 'B'))
            out.push_back(b.size() > 3 ? b[3] : -1);
        return out;
    }
    // The receive halves take the sender's slot, while the token's owner is stored as a player id.
    // The frame includes its three head bytes.
    BOOL Receive(BOOL (CGameMessageLayer::*half)(int32_t, const BYTE*, DWORD), const std::string& from,
                 const std::string& frame)
    {
        auto message = Copy(frame);
        return (Layer().*half)(SlotOf(from), message.get(), static_cast<DWORD>(frame.size()));
    }
};

TEST_F(DialogTokenTest, OutsideASessionNothingIsGranted)
{
    // Set beforehand to show that the refused request clears it.
    Layer().m_bDialogRequestPending = 1;
    EXPECT_EQ(Layer().RequestDialogue(0), 0);
    EXPECT_EQ(Layer().m_bDialogRequestPending, 0);
    EXPECT_FALSE(Layer().EndDialogue());
    EXPECT_FALSE(Layer().RevokeDialogue());
}

TEST_F(DialogTokenTest, TheHostTakesTheFreeTokenAndGivesAnUntakenGrantBackOnTheSixthTick)
{
    HostWith({"Cy"});
    EXPECT_EQ(Layer().RequestDialogue(0), 1);
    EXPECT_EQ(Settings().dialogueOwner, Net().GetLocalPlayerId());
    // Each RunQueue is one tick. The grant survives five ticks without being taken up, and the
    // sixth frees the token and clears the pending flag.
    for (int tick = 1; tick <= 5; ++tick) {
        RunQueue();
        EXPECT_EQ(Settings().dialogueOwnerActive, 1) << tick;
    }
    RunQueue();
    EXPECT_EQ(Settings().dialogueOwnerActive, 0);
    EXPECT_EQ(Settings().dialogueOwner, 0u);
    EXPECT_EQ(Layer().m_bDialogRequestPending, 0);
}

TEST_F(DialogTokenTest, TheHostsOwnRequestWaitsForAFreeGame)
{
    HostWith({"Cy"});
    GiveTokenTo(Id("Cy"));
    EXPECT_EQ(Layer().RequestDialogue(0), 3);
    // Only the active flag is cleared, so the token counts as free although Cy's id is still
    // stored. The refusal that follows therefore comes from the locked dialogue mode.
    Settings().dialogueOwnerActive = 0;
    Game().m_gameMode = CVtxGame::kGameModeDialogLocked;
    EXPECT_EQ(Layer().RequestDialogue(0), 0);
    EXPECT_EQ(Settings().dialogueOwnerActive, 0);
}

// The host's answer to a client by the request flag, the permission to talk
// and whether somebody holds the token.
TEST_F(DialogTokenTest, TheHostAnswersAClientsRequest)
{
    HostWith({"Cy", "Di"});
    const struct {
        uint8_t flag;
        uint8_t permission;
        bool held;
        int answer;
    } cases[] = {
        {0, 1, false, 1}, {0, 0, false, 1}, {1, 1, false, 1}, {1, 0, false, 3},
        {0, 1, true, 0},  {0, 0, true, 0},  {1, 0, true, 3},
    };
    // With flag 0 the permission does not matter: a free token gives 1 and a held one 0. With flag
    // 1 a missing permission gives 3, whether the token is free or held.
    for (const auto& c : cases) {
        // A granted case leaves Cy as the owner, so without this reset the next case would not
        // start from a free token.
        Settings().dialogueOwnerActive = 0;
        Settings().dialogueOwner = 0;
        if (c.held)
            GiveTokenTo(Id("Di"));
        Settings().playerPermissions[SlotOf("Cy")].SetPermission(2, c.permission);
        EXPECT_TRUE(Receive(&CGameMessageLayer::AnswerDialogueRequest, "Cy", Head('D', 'A') + char(c.flag)));
        EXPECT_EQ(Answers("Cy"), std::vector<int>{c.answer}) << int(c.flag) << int(c.permission) << c.held;
        // Only answer 1 changes the owner; after 0 or 3 the earlier holder, or nobody, remains.
        EXPECT_EQ(Settings().dialogueOwner, c.answer == 1 ? Id("Cy") : c.held ? Id("Di") : 0u);
    }
}

TEST_F(DialogTokenTest, ARequestAnsweredFromTheBlockingServiceIsRefused)
{
    HostWith({"Cy"});
    Deliver("Cy", 'D', 'A', std::string(1, '\0'));
    // The token is free and the flag is 0, which AnswerDialogueRequest answers with 1 when called
    // directly. From the blocking service the same request gets 0 and the token stays free.
    Layer().ServiceBlockingRequests();
    EXPECT_EQ(Answers("Cy"), std::vector<int>{0});
    EXPECT_EQ(Settings().dialogueOwnerActive, 0);
}

TEST_F(DialogTokenTest, AClientAsksOnceAndTakesTheAnswerWhenItArrives)
{
    JoinHostedBy("Hy");
    // 2 means the answer is still outstanding. The caller repeats the call until another value
    // comes back, and the argument travels to the host as the request flag.
    EXPECT_EQ(Layer().RequestDialogue(1), 2);
    const auto asked = Sent("Hy", 'D', 'A');
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (Bytes{0xFF, 'D', 'A', 1}));
    EXPECT_EQ(Layer().RequestDialogue(1), 2);
    EXPECT_TRUE(Sent("Hy", 'D', 'A').empty());   // asked once only

    Deliver("Hy", 'D', 'B', "");   // too short: no answer
    EXPECT_EQ(Layer().RequestDialogue(1), 2);
    Deliver("Hy", 'D', 'B', std::string(1, '\x01'));
    EXPECT_EQ(Layer().RequestDialogue(1), 1);
    EXPECT_EQ(Layer().m_bDialogRequestPending, 0);
}

TEST_F(DialogTokenTest, OnlyTheHolderGivesTheTokenBack)
{
    HostWith({"Cy", "Di"});
    GiveTokenTo(Id("Cy"));
    // TRUE says only that the message was accepted: Di is not the owner, so the token stays with
    // Cy.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnDialogueEnded, "Di", Head('D', 'C') + '\x01'));
    EXPECT_EQ(Settings().dialogueOwner, Id("Cy"));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnDialogueEnded, "Cy", Head('D', 'C') + '\x01'));
    EXPECT_EQ(Settings().dialogueOwnerActive, 0);
    EXPECT_EQ(Settings().dialogueOwner, 0u);
}

TEST_F(DialogTokenTest, AClientEndsItsConversationAndObeysOnlyTheHost)
{
    JoinHostedBy("Hy", {"Cy"});
    Layer().m_bDialogRequestPending = 1;
    EXPECT_TRUE(Layer().EndDialogue());
    const auto given = Sent("Hy", 'D', 'C');
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0], (Bytes{0xFF, 'D', 'C', 1}));

    EXPECT_FALSE(Receive(&CGameMessageLayer::OnDialogueRevoked, "Cy", Head('D', 'D')));
    // The first 'C' was taken out by the earlier read, so an empty list shows that Cy's order
    // caused no new one.
    EXPECT_TRUE(Sent("Hy", 'D', 'C').empty());
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnDialogueRevoked, "Hy", Head('D', 'D')));
    // The client answers the host's revocation by giving the token back with a 'C' of its own.
    EXPECT_EQ(Sent("Hy", 'D', 'C').size(), 1u);
}

TEST_F(DialogTokenTest, TheHostRevokesTheHoldersToken)
{
    HostWith({"Cy"});
    GiveTokenTo(Id("Cy"));
    EXPECT_TRUE(Layer().RevokeDialogue());
    EXPECT_EQ(Sent("Cy", 'D', 'D').size(), 1u);
}

// A holder that has left has no slot: the revocation ends the host's own
// dialogue state, which frees only a token the host holds, so the departed
// player's token stays taken.
TEST_F(DialogTokenTest, ADepartedHoldersTokenStaysTaken)
{
    HostWith({"Cy"});
    GiveTokenTo(0x7777);
    EXPECT_TRUE(Layer().RevokeDialogue());
    EXPECT_EQ(Settings().dialogueOwnerActive, 1);
    EXPECT_EQ(Settings().dialogueOwner, 0x7777u);
}

} // namespace
