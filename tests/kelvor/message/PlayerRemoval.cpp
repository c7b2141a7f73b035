// Player removal ("H"): the host's notices and the delayed drop, a client's
// request and who may make it, the clients' halves, and the list of
// departed players.
#include "LayerSessionRig.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

using Half = BOOL (CGameMessageLayer::*)(int32_t, const BYTE*, DWORD);

// The handlers are called directly through member pointers, without a message pump, and the tests
// judge them by their result, by the frames each peer holds and by who is still in the session.
class PlayerRemovalTest : public LayerSessionTest {
protected:
    // The size passed on covers the whole frame, so an empty payload still arrives as the three
    // head bytes 0xFF, 'H' and the subtype.
    BOOL Receive(Half half, int slot, char subtype, const std::string& payload)
    {
        const std::string frame = Head('H', subtype) + payload;
        auto message = Copy(frame);
        return (Layer().*half)(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    // Wire form of a name is one length byte and then the letters, with no terminator: "Cy"
    // becomes 2, 'C', 'y'.
    static std::string Named(const std::string& name) { return std::string(1, static_cast<char>(name.size())) + name; }
    // Writes straight into the host's table instead of going through SetPermission, so no settings
    // broadcast is involved. The peer must already be in the session, since the right is stored by
    // its slot.
    void GrantRemovalRight(const std::string& peer)
    {
        Game().m_multiplayerSettings.playerPermissions[SlotOf(peer)].SetPermission(CGamePermission::LEADER, 1);
    }
    bool Present(const std::string& name) { return Net().GetSlotOfPlayerName(name.c_str(), TRUE) >= 0; }
    // Nothing of type "H" reached any peer.
    void ExpectNothingSent()
    {
        // Sent hands over the matching frames and takes them away, so this check also leaves the
        // peers' "H" frames emptied for whatever follows.
        for (auto& peer : m_peers)
            for (char subtype : {'A', 'B', 'C'})
                EXPECT_TRUE(Sent(peer->name, 'H', subtype).empty()) << peer->name << subtype;
    }
};

TEST_F(PlayerRemovalTest, TheHostTellsTheOthersAndThePlayerThenDropsHimAfterHalfASecond)
{
    HostWith({"Ann", "Bob", "Cy"});
    // The id is read now because Bob can no longer be looked up once he has been dropped, and the
    // expected notice needs it.
    const DWORD bob = Id("Bob");
    // What the wait sees: the player still there, and the time it began.
    DWORD start = 0;
    bool presentDuringWait = false;
    // Runs whenever the layer sleeps. Only the first call looks at the session, because that is
    // the moment that shows the notices' head start: Bob has to be present while the wait begins.
    m_onSleep = [&] {
        if (start == 0) {
            start = GetTickCount();
            presentDuringWait = Present("Bob");
        }
    };
    const DWORD before = GetTickCount();
    EXPECT_TRUE(Layer().KickPlayer("Bob"));
    EXPECT_TRUE(presentDuringWait);
    // Unsigned subtraction stays right even if the tick counter wraps round between the two
    // readings.
    EXPECT_GE(GetTickCount() - before, 500u);
    EXPECT_FALSE(Present("Bob"));
    EXPECT_TRUE(Present("Ann"));

    // "H","B" with Bob's id to each other client; "H","C" to Bob only.
    const Bytes removed{0xFF, 'H', 'B', static_cast<uint8_t>(bob), static_cast<uint8_t>(bob >> 8),
                        static_cast<uint8_t>(bob >> 16), static_cast<uint8_t>(bob >> 24)};
    for (const char* other : {"Ann", "Cy"}) {
        EXPECT_EQ(Sent(other, 'H', 'B'), std::vector<Bytes>{removed}) << other;
        EXPECT_TRUE(Sent(other, 'H', 'C').empty()) << other;
    }
    EXPECT_TRUE(Sent("Bob", 'H', 'B').empty());
    EXPECT_EQ(Sent("Bob", 'H', 'C'), (std::vector<Bytes>{Bytes{0xFF, 'H', 'C'}}));
}

TEST_F(PlayerRemovalTest, NobodyUnknownNorTheHostIsRemoved)
{
    // Must come before HostWith, as it checks the call with no session at all. The later calls
    // have a session and fail because of the name alone.
    EXPECT_FALSE(Layer().KickPlayer("Bob"));   // no session
    HostWith({"Bob"});
    EXPECT_FALSE(Layer().KickPlayer("Nobody"));
    EXPECT_FALSE(Layer().KickPlayer(kLocalName));
    EXPECT_FALSE(Layer().KickPlayer(""));
    ExpectNothingSent();
    EXPECT_TRUE(Present("Bob"));
}

TEST_F(PlayerRemovalTest, AClientAsksTheHostAndNeverNamesTheHost)
{
    JoinHostedBy("Ho", {"Cy"});
    // A client turns this down by itself: the host does not even get a request.
    EXPECT_FALSE(Layer().KickPlayer("Ho"));
    ExpectNothingSent();
    EXPECT_TRUE(Layer().KickPlayer("Cy"));
    // The request carries the name and not the id. Only the host receives it, and Cy stays in the
    // client's list until a notice from the host arrives.
    EXPECT_EQ(Sent("Ho", 'H', 'A'), (std::vector<Bytes>{Bytes{0xFF, 'H', 'A', 2, 'C', 'y'}}));
    EXPECT_TRUE(Sent("Cy", 'H', 'A').empty());
    EXPECT_TRUE(Present("Cy"));   // the host decides
}

TEST_F(PlayerRemovalTest, TheHostCarriesOutARequestOnlyWithPermissionSix)
{
    HostWith({"Ann", "Bob"});
    // The frame is well formed and Bob exists, so the missing right is the only reason left for
    // the refusal.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnKickRequest, SlotOf("Ann"), 'A', Named("Bob")));
    ExpectNothingSent();
    EXPECT_TRUE(Present("Bob"));

    GrantRemovalRight("Ann");
    // The host's own name and unknown names are refused.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnKickRequest, SlotOf("Ann"), 'A', Named(kLocalName)));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnKickRequest, SlotOf("Ann"), 'A', Named("Zed")));
    ExpectNothingSent();
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnKickRequest, SlotOf("Ann"), 'A', Named("Bob")));
    EXPECT_FALSE(Present("Bob"));
    // Ann asked for the removal, yet she gets the same "B" notice as any other remaining client;
    // Bob gets "C" instead.
    EXPECT_EQ(Sent("Ann", 'H', 'B').size(), 1u);
    EXPECT_EQ(Sent("Bob", 'H', 'C').size(), 1u);
}

TEST_F(PlayerRemovalTest, MalformedRequestsAreRefused)
{
    HostWith({"Ann", "Bob"});
    // With the right granted, a refusal below can only come from the shape of the payload.
    GrantRemovalRight("Ann");
    const std::string longName(33, 'x');
    // Each entry breaks the length byte or what follows it; 33 letters is one past the limit. The
    // literal for the cut name is split after \x03 because a hex escape would otherwise swallow
    // the 'B' as a further digit, and the explicit size 3 covers the length byte and two of the
    // three promised letters.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"length without name", std::string(1, '\x03')},
        {"name cut short", std::string("\x03" "Bo", 3)},
        {"longer than 32", Named(longName)},
        {"length 255, nothing behind", std::string(1, '\xFF')},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnKickRequest, SlotOf("Ann"), 'A', c.second)) << c.first;
    ExpectNothingSent();
    EXPECT_TRUE(Present("Bob"));
}

TEST_F(PlayerRemovalTest, AClientFollowsOnlyTheHostsNotices)
{
    JoinHostedBy("Ho", {"Cy", "Di"});
    const DWORD cy = Id("Cy");
    // Low byte first, the same order in which the host writes the id into its "B" notice.
    const std::string id{static_cast<char>(cy), static_cast<char>(cy >> 8), static_cast<char>(cy >> 16),
                         static_cast<char>(cy >> 24)};
    // From another client, or too short: nothing changes.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPlayerRemoved, SlotOf("Di"), 'B', id));
    // Tries every cut from no byte to three of the four; the complete id comes last because it
    // really removes Cy.
    for (size_t n = 0; n < id.size(); ++n)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnPlayerRemoved, SlotOf("Ho"), 'B', id.substr(0, n))) << n;
    EXPECT_TRUE(Present("Cy"));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPlayerRemoved, SlotOf("Ho"), 'B', id));
    EXPECT_FALSE(Present("Cy"));

    // This half takes no payload, so the sender's slot is all it can judge by. Another client
    // cannot end the session; the host's notice ends it and sets the closing flag.
    EXPECT_FALSE(Layer().OnRemovedFromSession(SlotOf("Di")));
    EXPECT_TRUE(Net().IsSessionActive());
    EXPECT_TRUE(Layer().OnRemovedFromSession(SlotOf("Ho")));
    EXPECT_FALSE(Net().IsSessionActive());
    EXPECT_EQ(Layer().m_bSessionClosing.load(), 1);
}

TEST_F(PlayerRemovalTest, TheHostIgnoresTheClientsHalves)
{
    HostWith({"Cy"});
    // Four bytes are enough for an id, so the refusal is not about length: a host does not follow
    // removal notices from its clients.
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPlayerRemoved, SlotOf("Cy"), 'B', std::string(4, '\0')));
    EXPECT_FALSE(Layer().OnRemovedFromSession(SlotOf("Cy")));
    EXPECT_TRUE(Net().IsSessionActive());
}

TEST_F(PlayerRemovalTest, SixDepartedPlayersAreKeptUntilTakenOver)
{
    // Seven players for six places. The seventh call still returns TRUE, but 17 is not stored and
    // the first six stay as they were.
    for (int32_t id = 11; id <= 17; ++id)
        EXPECT_TRUE(Layer().AddDepartedPlayer(id));
    EXPECT_EQ(std::vector<DWORD>(Layer().m_departedPlayers, Layer().m_departedPlayers + 6),
              (std::vector<DWORD>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(Layer().m_bDepartedPending, 1);

    // Their objects come to this machine and the list is free again.
    CGameObject* pObject = new CGameObject;
    const int32_t nId = Add(pObject, 3);
    pObject->m_controllingPlayer = 12;
    // Replaces the pair under which the object was registered, so that it belongs to departed
    // player 12 under remote id 3 and the take-over has something to find.
    Remotes().RemoveLocalId(nId);
    ASSERT_TRUE(Remotes().Add(12, 3, nId, 0));
    EXPECT_TRUE(Layer().TakeOverDepartedPlayers());
    EXPECT_EQ(Layer().m_bDepartedPending, 0);
    EXPECT_EQ(std::vector<DWORD>(Layer().m_departedPlayers, Layer().m_departedPlayers + 6),
              std::vector<DWORD>(6, 0));
    EXPECT_NE(pObject->m_controllingPlayer, 12);
    // The emptied list fills from the front again, so 17, dropped before, now lands in the first
    // place.
    EXPECT_TRUE(Layer().AddDepartedPlayer(17));
    EXPECT_EQ(Layer().m_departedPlayers[0], 17u);
}

} // namespace
