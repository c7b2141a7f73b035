// The area release query ("I"): the host's query and the answers it
// gathers, the resend of a late query on the test clock, the players
// changing meanwhile, the client's answer and its following of the host's
// decision, and the refusal of short or foreign messages. The host's world
// screen, which drives the query, is played by the tests in its order.
#include "LayerSessionRig.h"

#include "area/CGameArea.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace layertest;

class AreaQueryTest : public LayerWorldTest {
protected:
    // A loaded area in a slot (slot 0 is the one shown).
    CGameArea* Area(int slot, const char* name, uint8_t partyCount = 0)
    {
        auto* pArea = new CGameArea(static_cast<uint8_t>(slot));
        pArea->resourceName = name;
        pArea->partyCount = partyCount;
        Game().m_areaSlots[slot] = pArea;
        return pArea;
    }
    int HostSlot() { return Net().GetHostSlot(); }
    static std::string Named(const std::string& name) { return std::string(1, static_cast<char>(name.size())) + name; }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    std::vector<std::string> SentStr(const std::string& to, char subtype)
    {
        std::vector<std::string> out;
        for (const Bytes& b : Sent(to, 'I', static_cast<uint8_t>(subtype)))
            out.push_back(Str(b));
        return out;
    }
    // A receive half handed a frame of exactly its size.
    template <class Half>
    BOOL Receive(Half half, int slot, char subtype, const std::string& payload)
    {
        const std::string frame = Head('I', subtype) + payload;
        auto message = Copy(frame);
        return (Layer().*half)(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    std::string Answers() { return std::string(reinterpret_cast<const char*>(Layer().m_areaQueryAnswer), 6); }

};

TEST_F(AreaQueryTest, NothingRunsOutsideASessionOrOnTheWrongSide)
{
    EXPECT_FALSE(Layer().SendAreaQuery("AR0200", 0));
    EXPECT_EQ(Layer().m_bAreaQueryActive, 0);
    EXPECT_FALSE(Layer().IsAreaQueryAnswered());
    EXPECT_FALSE(Layer().IsAreaQueryAgreed());
    EXPECT_FALSE(Layer().SendAreaQueryResult("AR0200", 1));

    JoinHostedBy("Ho");
    EXPECT_FALSE(Layer().SendAreaQuery("AR0200", 0));
    EXPECT_FALSE(Layer().ResetAreaQuery());
    EXPECT_FALSE(Layer().IsAreaQueryAnswered());
    EXPECT_TRUE(Sent("Ho", 'I', 'A').empty());
}

// Every other player is asked; the answers come in by player; "C" from
// anybody keeps the area; the result ends the query and goes to everybody.
TEST_F(AreaQueryTest, TheHostGathersTheAnswersAndSendsItsDecision)
{
    HostWith({"Cy", "Di"});
    ASSERT_TRUE(Layer().SendAreaQuery("AR0200", 0));
    EXPECT_EQ(Layer().m_areaQueryDeadline, GetTickCount() + 5000);
    EXPECT_EQ(SentStr("Cy", 'A'), std::vector<std::string>{Head('I', 'A') + Named("AR0200")});
    EXPECT_EQ(SentStr("Di", 'A'), std::vector<std::string>{Head('I', 'A') + Named("AR0200")});
    std::string expected = "JJJJJJ";
    expected[SlotOf("Cy")] = 'A';
    expected[SlotOf("Di")] = 'A';
    EXPECT_EQ(Answers(), expected);
    EXPECT_EQ(Layer().m_bAreaQueryActive, 1);
    EXPECT_FALSE(Layer().IsAreaQueryAnswered());

    // An answer about another area changes nothing.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Cy"), 'B', Named("AR0300") + "B"));
    EXPECT_EQ(Answers(), expected);

    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Cy"), 'B', Named("AR0200") + "B"));
    EXPECT_FALSE(Layer().IsAreaQueryAnswered());
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Di"), 'B', Named("AR0200") + "C"));
    EXPECT_TRUE(Layer().IsAreaQueryAnswered());
    EXPECT_FALSE(Layer().IsAreaQueryAgreed());
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Di"), 'B', Named("AR0200") + "B"));
    EXPECT_TRUE(Layer().IsAreaQueryAgreed());

    ASSERT_TRUE(Layer().SendAreaQueryResult("AR0200", 1));
    EXPECT_EQ(SentStr("Cy", 'C'), std::vector<std::string>{Head('I', 'C') + Named("AR0200") + '\x01'});
    EXPECT_EQ(SentStr("Di", 'C'), std::vector<std::string>{Head('I', 'C') + Named("AR0200") + '\x01'});
    EXPECT_EQ(Layer().m_bAreaQueryActive, 0);
    EXPECT_TRUE(Layer().m_areaQueryName.IsEmpty());
    EXPECT_EQ(Layer().m_areaQueryDeadline, 0u);
    EXPECT_EQ(Answers(), "JJJJJJ");
    for (DWORD id : Layer().m_areaQueryPlayerId)
        EXPECT_EQ(id, 0u);
    // No query runs: a late answer is dropped.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Cy"), 'B', Named("AR0200") + "C"));
    EXPECT_EQ(Answers(), "JJJJJJ");
}

// The world screen's step on the host each tick of 100 ms of the test
// clock: a query not answered in time goes out again, keeping the answers.
TEST_F(AreaQueryTest, ALateQueryIsSentAgainEveryFiveSecondsKeepingTheAnswers)
{
    HostWith({"Cy", "Di"});
    ASSERT_TRUE(Layer().SendAreaQuery("AR0200", 0));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Cy"), 'B', Named("AR0200") + "B"));
    Sent("Cy", 'I', 'A');
    Sent("Di", 'I', 'A');
    const DWORD start = GetTickCount();
    std::vector<DWORD> resent;
    for (int tick = 0; tick < 120; ++tick) {
        testhooks::AdvanceClock(100);
        if (!Layer().IsAreaQueryAnswered() && GetTickCount() > Layer().m_areaQueryDeadline) {
            ASSERT_TRUE(Layer().SendAreaQuery("AR0200", 1));
            resent.push_back(GetTickCount() - start);
        }
    }
    // The pumps of the rig move the clock a little too.
    ASSERT_EQ(resent.size(), 2u);
    EXPECT_GE(resent[0], 5000u);
    EXPECT_LT(resent[0], 5200u);
    EXPECT_GE(resent[1] - resent[0], 5000u);
    EXPECT_LT(resent[1] - resent[0], 5200u);
    EXPECT_EQ(SentStr("Di", 'A').size(), 2u);
    EXPECT_EQ(Layer().m_areaQueryAnswer[SlotOf("Cy")], 'B');
    EXPECT_EQ(Layer().m_areaQueryAnswer[SlotOf("Di")], 'A');
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Di"), 'B', Named("AR0200") + "B"));
    EXPECT_TRUE(Layer().IsAreaQueryAnswered());
    EXPECT_TRUE(Layer().IsAreaQueryAgreed());
}

// A player joining or leaving ends the wait, and the area is kept.
TEST_F(AreaQueryTest, PlayersChangingEndTheWaitWithTheAreaKept)
{
    HostWith({"Cy", "Di"});
    ASSERT_TRUE(Layer().SendAreaQuery("AR0200", 0));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Cy"), 'B', Named("AR0200") + "B"));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Di"), 'B', Named("AR0200") + "B"));
    AddPeer("Ed", true);
    EXPECT_TRUE(Layer().IsAreaQueryAnswered());
    EXPECT_FALSE(Layer().IsAreaQueryAgreed());

    ASSERT_TRUE(Layer().SendAreaQuery("AR0200", 0));
    EXPECT_FALSE(Layer().IsAreaQueryAnswered());
    const int slot = SlotOf("Di");
    P("Di").net.LeaveSession(TRUE);
    Pump();
    ASSERT_EQ(Net().GetPlayerIdOfSlot(slot), 0u);
    EXPECT_TRUE(Layer().IsAreaQueryAnswered());
    EXPECT_FALSE(Layer().IsAreaQueryAgreed());
}

// A client answers yes only for an area it can let go, and then holds
// travel into it.
TEST_F(AreaQueryTest, AClientAnswersForItsOwnAreas)
{
    JoinHostedBy("Ho");
    Area(0, "AR0100");   // the area shown
    CGameArea* pVacant = Area(1, "AR0200");
    CGameArea* pOccupied = Area(2, "AR0300", 2);
    struct Case {
        const char* name;
        char answer;
    };
    const Case cases[] = {{"AR0100", 'C'}, {"AR0200", 'B'}, {"AR0300", 'C'}, {"AR0900", 'C'}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQuery, HostSlot(), 'A', Named(c.name))) << c.name;
        EXPECT_EQ(SentStr("Ho", 'B'), std::vector<std::string>{Head('I', 'B') + Named(c.name) + c.answer}) << c.name;
    }
    EXPECT_EQ(pVacant->enterable, 0);
    EXPECT_EQ(pOccupied->enterable, 1);
    EXPECT_EQ(Game().m_areaSlots[0]->enterable, 1);
}

// The host's decision: keep gives travel back, release unloads the area;
// an area this machine could not let go stays whatever the host says.
TEST_F(AreaQueryTest, AClientFollowsTheHostsDecision)
{
    JoinHostedBy("Ho");
    CGameArea* pShown = Area(0, "AR0100");
    CGameArea* pKept = Area(1, "AR0200");
    Area(2, "AR0300");
    CGameArea* pOccupied = Area(3, "AR0400", 1);
    pKept->enterable = 0;
    pShown->enterable = 0;
    pOccupied->enterable = 0;
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryResult, HostSlot(), 'C', Named("AR0200") + '\x00'));
    EXPECT_EQ(pKept->enterable, 1);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryResult, HostSlot(), 'C', Named("AR0300") + '\x01'));
    EXPECT_EQ(Game().m_areaSlots[2], nullptr);
    EXPECT_EQ(Game().GetLoadedArea("AR0300"), nullptr);
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryResult, HostSlot(), 'C', Named("AR0100") + '\x01'));
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryResult, HostSlot(), 'C', Named("AR0400") + '\x01'));
    EXPECT_EQ(Game().m_areaSlots[0], pShown);
    EXPECT_EQ(Game().m_areaSlots[3], pOccupied);
    EXPECT_EQ(pShown->enterable, 1);
    EXPECT_EQ(pOccupied->enterable, 1);
    // An area not loaded here: nothing to do.
    EXPECT_TRUE(Receive(&CGameMessageLayer::OnAreaQueryResult, HostSlot(), 'C', Named("AR0900") + '\x01'));
}

// Every cut of each message, and a length byte that claims more than
// follows, is refused with nothing changed; the host's orders are taken
// only from the host, an answer only on the host.
TEST_F(AreaQueryTest, ShortOrForeignOrdersAreRefusedOnAClient)
{
    using Half = BOOL (CGameMessageLayer::*)(int32_t, const BYTE*, DWORD);
    struct Table {
        const char* what;
        Half half;
        char subtype;
        std::string payload;
    };
    const std::vector<Table> clientHalves = {
        {"query", &CGameMessageLayer::OnAreaQuery, 'A', Named("AR0200")},
        {"result", &CGameMessageLayer::OnAreaQueryResult, 'C', Named("AR0200") + '\x01'},
    };
    JoinHostedBy("Ho", {"Cy"});
    CGameArea* pArea = Area(1, "AR0200");
    for (const Table& t : clientHalves) {
        for (size_t n = 0; n < t.payload.size(); ++n)
            EXPECT_FALSE(Receive(t.half, HostSlot(), t.subtype, t.payload.substr(0, n))) << t.what << " " << n;
        EXPECT_FALSE(Receive(t.half, HostSlot(), t.subtype, "\x07" "AR0200")) << t.what;
        EXPECT_FALSE(Receive(t.half, SlotOf("Cy"), t.subtype, t.payload)) << t.what;
    }
    EXPECT_FALSE(Layer().OnAreaQuery(HostSlot(), reinterpret_cast<const BYTE*>("\xFF"), 1));
    EXPECT_EQ(Game().m_areaSlots[1], pArea);
    EXPECT_EQ(pArea->enterable, 1);
    EXPECT_TRUE(Sent("Ho", 'I', 'B').empty());
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, HostSlot(), 'B', Named("AR0200") + "B"));
}

TEST_F(AreaQueryTest, ShortOrForeignAnswersAreRefusedOnTheHost)
{
    HostWith({"Cy"});
    CGameArea* pArea = Area(1, "AR0200");
    ASSERT_TRUE(Layer().SendAreaQuery("AR0200", 0));
    const std::string answer = Named("AR0200") + "B";
    for (size_t n = 0; n < answer.size(); ++n)
        EXPECT_FALSE(Receive(&CGameMessageLayer::OnAreaQueryAnswer, SlotOf("Cy"), 'B', answer.substr(0, n))) << n;
    EXPECT_EQ(Layer().m_areaQueryAnswer[SlotOf("Cy")], 'A');
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnAreaQuery, SlotOf("Cy"), 'A', Named("AR0200")));
    EXPECT_FALSE(Receive(&CGameMessageLayer::OnAreaQueryResult, SlotOf("Cy"), 'C', Named("AR0200") + '\x01'));
    EXPECT_EQ(Game().m_areaSlots[1], pArea);
}

} // namespace
