// Party arrangement ("P"): the arrangement's bytes, the host applying a
// client's and passing it on, a client following the host's (and its
// party-selection pop-up), the refusals of malformed or unfitting
// arrangements and the host closing the pop-up.
#include "LayerSessionRig.h"
#include "kelvor/screen/WorldLayoutLoad.h"

#include "kelvor/game/VtxGamePartyTestSupport.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace layertest;

using Half = BOOL (CGameMessageLayer::*)(int32_t, const BYTE*, DWORD);

constexpr int kSlots = CVtxGame::kCharacterSlotCount;

struct Pair {
    uint32_t owner;
    int32_t remote;
};
constexpr Pair kEmpty{0, -1};

class ArrangementTest : public LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        // The world screen with its layout (joining members refresh its
        // portraits); the test owns it.
        m_world = std::make_unique<CZvVtxScreenWorld>();
        m_app->m_pScreenWorld = m_world.get();
        m_app->m_pCurrentScreen.store(m_world.get());
        worldlayout::Load(*m_app, m_dir);
        worldlayout::FillSessionPartySelect(*m_world);
    }
    void TearDown() override
    {
        worldlayout::Unload(*m_world);
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_pScreenWorld = nullptr;
        LayerSessionTest::TearDown();
        m_world.reset();
    }

    // A registered creature known by the pair (kOwner, remote).
    int32_t Creature(int32_t remote)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        const int32_t nId = pCreature->GetId();
        Remotes().RemoveLocalId(nId);
        pCreature->m_controllingPlayer = static_cast<int32_t>(kOwner);
        pCreature->m_remoteId = remote;
        Remotes().Add(kOwner, remote, nId, 0);
        return nId;
    }
    // Creatures that sit in the first character slots and form the party.
    void Seat(const std::vector<int32_t>& ids)
    {
        for (size_t i = 0; i < ids.size(); ++i) {
            ASSERT_TRUE(Game().AddCharacterToParty(ids[i], -1));
            ASSERT_EQ(Game().m_fixedCharacterSlots[i], ids[i]);
        }
    }
    static std::string Arrangement(const std::vector<Pair>& slots, const std::vector<Pair>& familiars = {})
    {
        fixtures::PayloadBuilder b;
        for (int i = 0; i < kSlots; ++i) {
            const Pair p = i < static_cast<int>(slots.size()) ? slots[i] : kEmpty;
            b.U32(p.owner).I32(p.remote);
        }
        b.U8(static_cast<uint8_t>(familiars.size()));
        for (const Pair& p : familiars)
            b.U32(p.owner).I32(p.remote);
        return b.Bytes();
    }
    BOOL Receive(Half half, int slot, char subtype, const std::string& payload)
    {
        const std::string frame = Head('P', subtype) + payload;
        auto message = Copy(frame);
        return (Layer().*half)(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    std::vector<int32_t> Slots()
    {
        return std::vector<int32_t>(Game().m_fixedCharacterSlots, Game().m_fixedCharacterSlots + kSlots);
    }
    std::vector<int32_t> Familiars()
    {
        std::vector<int32_t> out;
        for (INT_PTR i = 0; i < Game().waitingList.GetSize(); ++i)
            out.push_back(static_cast<int32_t>(Game().waitingList[i]));
        return out;
    }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    void ExpectRefusals(Half half, char subtype);

    std::unique_ptr<CZvVtxScreenWorld> m_world;
};

TEST_F(ArrangementTest, NothingIsSentOutsideASession)
{
    EXPECT_FALSE(Layer().SendPartyArrangement());
    EXPECT_FALSE(Layer().BroadcastPartyArrangement());
    EXPECT_FALSE(Layer().SendClosePartyPanel(0));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartyArrangementRequest, 0, 'A', Arrangement({})));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartyArrangement, 0, 'B', Arrangement({})));
}

// Empty slots and creatures that cannot be read travel as (0, -1); an empty
// familiar list makes 49 bytes.
TEST_F(ArrangementTest, TheHostSendsItsArrangementToEveryClient)
{
    HostWith({"Cy", "Di"});
    const int32_t a = Creature(5);
    Game().m_fixedCharacterSlots[0] = a;
    Game().m_fixedCharacterSlots[2] = 0x7FFF0003;   // nobody by that id
    EXPECT_TRUE(Layer().BroadcastPartyArrangement());
    const std::string expected = Head('P', 'B') + Arrangement({{kOwner, 5}, kEmpty, kEmpty});
    ASSERT_EQ(expected.size(), 3u + 49u);
    for (const char* peer : {"Cy", "Di"}) {
        const auto sent = Sent(peer, 'P', 'B');
        ASSERT_EQ(sent.size(), 1u) << peer;
        EXPECT_EQ(Hex(Str(sent[0])), Hex(expected)) << peer;
    }

    // On the host the plain send is the broadcast; familiars follow the count.
    Game().AddFamiliar(Creature(9));
    Game().AddFamiliar(0x7FFF0004);
    EXPECT_TRUE(Layer().SendPartyArrangement());
    const auto sent = Sent("Cy", 'P', 'B');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(Str(sent[0])), Hex(Head('P', 'B') + Arrangement({{kOwner, 5}}, {{kOwner, 9}, kEmpty})));
    EXPECT_TRUE(Sent("Cy", 'P', 'A').empty());
}

TEST_F(ArrangementTest, AClientSendsItsArrangementToTheHostOnly)
{
    JoinHostedBy("Ho", {"Cy"});
    Game().m_fixedCharacterSlots[1] = Creature(7);
    EXPECT_FALSE(Layer().BroadcastPartyArrangement());
    EXPECT_TRUE(Layer().SendPartyArrangement());
    const auto sent = Sent("Ho", 'P', 'A');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(Str(sent[0])), Hex(Head('P', 'A') + Arrangement({kEmpty, {kOwner, 7}})));
    EXPECT_TRUE(Sent("Cy", 'P', 'A').empty());
    EXPECT_TRUE(Sent("Cy", 'P', 'B').empty());
    // Without a known host there is nobody to send it to.
    {
        CNetworkLockHold hold(&Net().playerLock);
        Net().hostSlot = -1;
    }
    EXPECT_FALSE(Layer().SendPartyArrangement());
}

TEST_F(ArrangementTest, TheHostAppliesAClientsArrangementAndPassesItOn)
{
    HostWith({"Cy", "Di"});
    const int32_t a = Creature(5);
    const int32_t b = Creature(6);
    const int32_t f = Creature(8);
    const std::string arrangement = Arrangement({{kOwner, 5}, kEmpty, {kOwner, 6}}, {{kOwner, 8}});
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartyArrangementRequest, SlotOf("Cy"), 'A', arrangement));
    // b sits in the slot named, not also in the first empty one.
    EXPECT_EQ(Slots(), (std::vector<int32_t>{a, -1, b, -1, -1, -1}));
    EXPECT_EQ(Game().m_partyCount, 2);
    EXPECT_EQ(Familiars(), std::vector<int32_t>{f});
    for (const char* peer : {"Cy", "Di"}) {
        const auto sent = Sent(peer, 'P', 'B');
        ASSERT_EQ(sent.size(), 1u) << peer;
        EXPECT_EQ(Hex(Str(sent[0])), Hex(Head('P', 'B') + arrangement)) << peer;
    }
}

TEST_F(ArrangementTest, AClientFollowsTheHostOnly)
{
    JoinHostedBy("Ho", {"Cy"});
    const int32_t a = Creature(5);
    const int32_t f = Creature(8);
    // An unknown pair arrives as no creature.
    const std::string arrangement = Arrangement({{kOwner, 5}, kEmpty, {kOwner, 99}}, {{kOwner, 8}});
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartyArrangement, SlotOf("Cy"), 'B', arrangement));
    EXPECT_EQ(Slots(), std::vector<int32_t>(kSlots, -1));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartyArrangementRequest, SlotOf("Ho"), 'A', arrangement));
    EXPECT_EQ(Slots(), std::vector<int32_t>(kSlots, -1));

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartyArrangement, SlotOf("Ho"), 'B', arrangement));
    EXPECT_EQ(Slots(), (std::vector<int32_t>{a, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Familiars(), std::vector<int32_t>{f});
    EXPECT_TRUE(Sent("Ho", 'P', 'B').empty());   // a client passes nothing on
}

TEST_F(ArrangementTest, OnlyThePartySelectionPopUpIsRebuilt)
{
    JoinHostedBy("Ho");
    const int32_t a = Creature(5);
    const int32_t b = Creature(6);
    const int32_t f = Creature(8);
    // Another pop-up: the arrangement changes, the pop-up stays as it was.
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelContainer;
    m_world->m_partySelect.m_candidateCount = 3;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartyArrangement, SlotOf("Ho"), 'B', Arrangement({{kOwner, 5}})));
    EXPECT_EQ(Slots()[0], a);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelContainer);
    EXPECT_EQ(m_world->m_partySelect.m_candidateCount, 3);
    EXPECT_EQ(Game().m_arrangementWord, 0);

    // The party-selection pop-up (16 in a session) shows the new count and
    // lists the members but the protagonist, then the familiars.
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelPartySelectSession;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartyArrangement, SlotOf("Ho"), 'B',
                        Arrangement({{kOwner, 5}, {kOwner, 6}}, {{kOwner, 8}})));
    EXPECT_EQ(Game().m_arrangementWord, 1);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelectSession);
    ASSERT_EQ(m_world->m_partySelect.m_candidateCount, 2);
    EXPECT_EQ(m_world->m_partySelect.m_candidateIds[0], b);
    EXPECT_EQ(m_world->m_partySelect.m_candidateIds[1], f);

    // Not the current screen: nothing of the pop-up changes.
    m_app->m_pCurrentScreen.store(nullptr);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnPartyArrangement, SlotOf("Ho"), 'B', Arrangement({{kOwner, 5}})));
    EXPECT_EQ(Game().m_arrangementWord, 1);
    EXPECT_EQ(m_world->m_partySelect.m_candidateCount, 2);
}

// Each refusal leaves the party as it was: sizes that do not fit the count,
// and a creature named twice.
void ArrangementTest::ExpectRefusals(Half half, char subtype)
{
    SCOPED_TRACE(subtype);
    const int32_t b = Creature(6);
    Creature(5);
    Creature(8);
    Seat({b});
    const std::string good = Arrangement({{kOwner, 5}}, {{kOwner, 8}});
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"no count", good.substr(0, 48)},
        {"a familiar short", good.substr(0, good.size() - 1)},
        {"count 1, no familiar", good.substr(0, 49)},
        {"count 0, a familiar behind", Arrangement({{kOwner, 5}}) + std::string(8, '\0')},
        {"a byte too many", good + "x"},
        {"count 255, 48 bytes behind", Arrangement({}).substr(0, 48) + "\xFF" + std::string(48, '\0')},
        {"two slots, one creature", Arrangement({{kOwner, 5}, {kOwner, 5}})},
        {"a member also a familiar", Arrangement({{kOwner, 5}}, {{kOwner, 5}})},
        {"a familiar twice", Arrangement({}, {{kOwner, 8}, {kOwner, 8}})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Receive(half, SlotOf("Ho"), subtype, c.second)) << c.first;
        EXPECT_EQ(Slots(), (std::vector<int32_t>{b, -1, -1, -1, -1, -1})) << c.first;
        EXPECT_TRUE(Familiars().empty()) << c.first;
    }
    EXPECT_TRUE(Receive(half, SlotOf("Ho"), subtype, good));
    EXPECT_EQ(Familiars().size(), 1u);
}

TEST_F(ArrangementTest, MalformedRequestsAreRefusedByTheHost)
{
    HostWith({"Ho"});
    ExpectRefusals(&CGameMessageLayer::OnPartyArrangementRequest, 'A');
    EXPECT_EQ(Sent("Ho", 'P', 'B').size(), 1u);   // the good one only
}

TEST_F(ArrangementTest, MalformedArrangementsAreRefusedByAClient)
{
    JoinHostedBy("Ho");
    ExpectRefusals(&CGameMessageLayer::OnPartyArrangement, 'B');
}

// Two members swapping slots do not fit the order in which slots are
// filled: the second cannot join while it still holds its old place. The
// game's own call stops at that assertion; a peer's ends with false.
TEST_F(ArrangementTest, AnArrangementThatDoesNotFitEndsWithFalseOnlyWhenItCameFromAPeer)
{
    JoinHostedBy("Ho");
    const int32_t a = Creature(5);
    const int32_t b = Creature(6);
    Seat({a, b});
    const int32_t swapped[kSlots] = {b, a, -1, -1, -1, -1};
    EXPECT_EXIT(Game().ApplyPartyArrangement(swapped, 0, nullptr), ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnPartyArrangement, SlotOf("Ho"), 'B',
                         Arrangement({{kOwner, 6}, {kOwner, 5}})));
}

TEST_F(ArrangementTest, TheHostClosesThePartySelectionPopUpOnTheClients)
{
    HostWith({"Cy"});
    EXPECT_TRUE(Layer().SendClosePartyPanel(0));
    EXPECT_EQ(Sent("Cy", 'P', 'C'), (std::vector<Bytes>{Bytes{0xFF, 'P', 'C', 0}}));
}

TEST_F(ArrangementTest, AClientClosesThePopUpOnTheHostsOrder)
{
    JoinHostedBy("Ho", {"Cy"});
    EXPECT_FALSE(Layer().SendClosePartyPanel(0));   // host only
    auto open = [&] {
        m_world->m_popupPanelId = CZvVtxScreenWorld::PanelPartySelectSession;
        m_world->m_partySelect.m_candidateCount = 2;
        m_world->m_paused = 1;
        Game().m_clock.m_running = 0;
    };
    open();
    const std::pair<const char*, std::string> refused[] = {{"empty", ""}, {"two bytes", std::string(2, '\0')}};
    for (const auto& c : refused)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnClosePartyPanel, SlotOf("Ho"), 'C', c.second)) << c.first;
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnClosePartyPanel, SlotOf("Cy"), 'C', std::string(1, '\0')));
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelPartySelectSession);

    // A value other than 0 closes the pop-up through its own close step,
    // which gives play back in any case.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnClosePartyPanel, SlotOf("Ho"), 'C', std::string(1, '\1')));
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_world->m_partySelect.m_candidateCount, -1);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(Game().m_clock.m_running, 1);

    // Value 0 lets play go on as well.
    open();
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnClosePartyPanel, SlotOf("Ho"), 'C', std::string(1, '\0')));
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(Game().m_clock.m_running, 1);

    // Another pop-up is left alone.
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelContainer;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnClosePartyPanel, SlotOf("Ho"), 'C', std::string(1, '\0')));
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelContainer);
}

} // namespace
