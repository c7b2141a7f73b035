// Area and object transitions ("a", "b"): the host's own requests, a
// client's request and the host's answer, the answers of the blocking
// service, the scheduled transition, and the refusal of short records.
#include "LayerSessionRig.h"

#include "area/CGameArea.h"
#include "message/CGameMessageLayerSession.h"
#include "object/CGameAIBase.h"
#include "object/CGameObject.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace layertest;

// Tests moving players between areas and objects, where the host decides and a client has to ask.
// A client's request call works as a poll: the first call sends the request and returns 2, further
// calls return 2 until the reply arrives, and the next call hands over the host's answer and
// clears the pending state. On the host the same call answers at once, and requests from clients
// are answered either directly or by the blocking service, with different rules. A scheduled
// transition takes another path: it is stored in fields of the host's world screen together with
// the game time at which it is due.
class TransitionTest : public LayerWorldTest {
protected:
    // A registered object whose network pair is (owner, remote id).
    int32_t Owned(DWORD owner, int32_t remoteId)
    {
        auto* pObject = new CGameObject;
        int32_t id = -1;
        EXPECT_EQ(Game().m_objectRegistry.Add(&id, pObject, INFINITE), CGameObjectRegistry::kDone);
        // Requests name an object by this pair and not by its local id, which is why the client
        // test looks for 0x4321 and 17 in the message.
        pObject->m_controllingPlayer = static_cast<int32_t>(owner);
        pObject->m_remoteId = remoteId;
        return id;
    }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    static std::string Record(uint32_t owner, int32_t remote, const std::string& second, const std::string& area)
    {
        // The point 300, 200 and the value 4 are fixed here, so a request compared with this
        // record must pass the same numbers. Names carry a length byte and no terminator; "ENTRY"
        // and "AR0200" give 18 + 6 + 7 = 31 bytes.
        return fixtures::PayloadBuilder()
            .U32(owner)
            .I32(remote)
            .I32(300)
            .I32(200)
            .I16(4)
            .U8(static_cast<uint8_t>(second.size()))
            .Raw(second)
            .U8(static_cast<uint8_t>(area.size()))
            .Raw(area)
            .Bytes();
    }
    static std::string ObjectRecord(const std::string& name)
    {
        // Two pairs of owner and remote id, then the name with its length byte: "EXIT" gives 16 +
        // 1 + 4 = 21 bytes.
        return fixtures::PayloadBuilder().U32(1).I32(2).U32(1).I32(3).U8(static_cast<uint8_t>(name.size())).Raw(name).Bytes();
    }
    std::vector<int> Answers(const std::string& peer, char type)
    {
        std::vector<int> out;
        // A good reply is the three-byte head and one answer byte. Any other size becomes -1, so
        // it shows up as a wrong answer instead of being passed over.
        for (const Bytes& b : Sent(peer, static_cast<uint8_t>(type), 'B'))
            out.push_back(b.size() == 4 ? b[3] : -1);
        return out;
    }

};

TEST_F(TransitionTest, OutsideASessionNothingMoves)
{
    // The flag is set as if a request were still open; asking without a session must clear it, or
    // a later request would seem to be waiting already.
    Layer().m_bTransitionRequestPending = 1;
    EXPECT_EQ(Layer().RequestAreaTransition(1, 0, 0, 0, "AR0200", "ENTRY"), 0);
    EXPECT_EQ(Layer().m_bTransitionRequestPending, 0);
    EXPECT_EQ(Layer().RequestObjectTransition(1, 2, "X"), 0);
    EXPECT_FALSE(Layer().RequestDelayedTransition(1, 2, 3, "A", "B"));
    EXPECT_EQ(m_world->m_messageLayerFlag, 0);
}

// The host decides its own request at once: a pop-up (4), a cut-scene mode
// or the dialogue token (0), an area already loaded (3).
TEST_F(TransitionTest, TheHostAnswersItsOwnRequest)
{
    HostWith({"Cy"});
    m_world->m_paused = 1;
    EXPECT_EQ(Layer().RequestAreaTransition(1, 0, 0, 0, "AR0200", ""), 4);
    // Each blocking state is undone before the next is set, so every answer has a single cause.
    m_world->m_paused = 0;
    Game().m_gameMode = CVtxGame::kGameModeDialog;
    EXPECT_EQ(Layer().RequestAreaTransition(1, 0, 0, 0, "AR0200", ""), 0);
    EXPECT_EQ(Layer().RequestObjectTransition(1, 2, "X"), 0);
    Game().m_gameMode = 0;
    Game().m_multiplayerSettings.dialogueOwnerActive = 1;
    EXPECT_EQ(Layer().RequestAreaTransition(1, 0, 0, 0, "AR0200", ""), 0);
    Game().m_multiplayerSettings.dialogueOwnerActive = 0;
    auto* pArea = new CGameArea(0);
    pArea->resourceName = "AR0200";
    Game().m_areaSlots[3] = pArea;
    EXPECT_EQ(Layer().RequestAreaTransition(1, 0, 0, 0, "AR0200", ""), 3);
    // The slot holds a plain pointer, so it is emptied before the area is deleted.
    Game().m_areaSlots[3] = nullptr;
    delete pArea;
    // None of the refusals above may send the clients the order to move.
    EXPECT_TRUE(Sent("Cy", 'a', 'D').empty());
}

TEST_F(TransitionTest, AClientAsksTheHostAndTakesItsAnswer)
{
    JoinHostedBy("Ho");
    const int32_t id = Owned(0x4321, 17);
    EXPECT_EQ(Layer().RequestAreaTransition(id, 300, 200, 4, "AR0200", "ENTRY"), 2);
    // The second call finds the request pending and must not send it again, which the count of one
    // message below confirms.
    EXPECT_EQ(Layer().RequestAreaTransition(id, 300, 200, 4, "AR0200", "ENTRY"), 2);
    // One request, the second name before the area name.
    const auto sent = Sent("Ho", 'a', 'A');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('a', 'A') + Record(0x4321, 17, "ENTRY", "AR0200"));
    Deliver("Ho", 'a', 'B', std::string(1, '\x04'));
    // The same call now returns the host's byte, 4, and resets both flags, so the call after it
    // would start a new request.
    EXPECT_EQ(Layer().RequestAreaTransition(id, 300, 200, 4, "AR0200", "ENTRY"), 4);
    EXPECT_EQ(Layer().m_bTransitionRequestPending, 0);
    EXPECT_EQ(Layer().m_bTransitionReplyReady, 0);

    // The object transition alike; a name of length 0 is one length byte.
    const int32_t second = Owned(0x4321, 18);
    EXPECT_EQ(Layer().RequestObjectTransition(id, second, ""), 2);
    const auto objects = Sent("Ho", 'b', 'A');
    ASSERT_EQ(objects.size(), 1u);
    // Three head bytes, two pairs of eight bytes and the length byte.
    EXPECT_EQ(objects[0].size(), 3u + 17u);
    Deliver("Ho", 'b', 'B', std::string(1, '\x01'));
    EXPECT_EQ(Layer().RequestObjectTransition(id, second, ""), 1);
}

// Answered from the blocking service: an area transition that play does not
// allow gets 3, a pop-up 4; an object transition is always refused.
TEST_F(TransitionTest, TheBlockingServiceAnswersEveryRequestWithoutMoving)
{
    HostWith({"Cy"});
    struct Case {
        const char* what;
        uint8_t paused;
        uint16_t mode;
        int answer;
    };
    // The third case shows that a pop-up outranks the game mode: 4 is answered although the mode
    // alone would give 3.
    const Case cases[] = {
        {"cut-scene", 0, CVtxGame::kGameModeDialog, 3},
        {"pop-up", 1, 0, 4},
        {"pop-up in a cut-scene", 1, CVtxGame::kGameModeDialogLocked, 4},
    };
    for (const Case& c : cases) {
        m_world->m_paused = c.paused;
        Game().m_gameMode = c.mode;
        Deliver("Cy", 'a', 'A', Record(0x99, 1, "", "AR0200"));
        Layer().ServiceBlockingRequests();
        // Reading the sent messages also removes them, so each round sees just its own answer.
        EXPECT_EQ(Answers("Cy", 'a'), std::vector<int>{c.answer}) << c.what;
    }
    m_world->m_paused = 0;
    Game().m_gameMode = 0;
    // Play is free again and the sender has permission 1, so the refusal below can come only from
    // the blocking service itself.
    Game().m_multiplayerSettings.SetPermission(SlotOf("Cy"), 1, 1, FALSE);
    Deliver("Cy", 'b', 'A', ObjectRecord("EXIT"));
    Layer().ServiceBlockingRequests();
    EXPECT_EQ(Answers("Cy", 'b'), std::vector<int>{0});
}

// Outside the blocking service: play not free refuses (0); an object
// transition without the sender's permission 1 is refused.
TEST_F(TransitionTest, TheHostRefusesWhatPlayOrPermissionDoesNotAllow)
{
    HostWith({"Cy"});
    Game().m_gameMode = CVtxGame::kGameModeDialog;
    const std::string area = Head('a', 'A') + Record(0x99, 1, "", "AR0200");
    auto message = Copy(area);
    // TRUE means that the request was readable and has been answered, not that it was granted; the
    // refusal is in the answer byte. The same game mode gives 3 in the blocking service but 0
    // here.
    EXPECT_TRUE(Layer().AnswerAreaTransitionRequest(SlotOf("Cy"), message.get(), static_cast<DWORD>(area.size())));
    EXPECT_EQ(Answers("Cy", 'a'), std::vector<int>{0});
    Game().m_gameMode = 0;
    // The game mode is back to 0, so the missing permission is what refuses the object transition.
    Game().m_multiplayerSettings.SetPermission(SlotOf("Cy"), 1, 0, FALSE);
    const std::string object = Head('b', 'A') + ObjectRecord("EXIT");
    auto objectMessage = Copy(object);
    EXPECT_TRUE(
        Layer().AnswerObjectTransitionRequest(SlotOf("Cy"), objectMessage.get(), static_cast<DWORD>(object.size())));
    EXPECT_EQ(Answers("Cy", 'b'), std::vector<int>{0});
}

TEST_F(TransitionTest, AScheduledTransitionIsKeptByTheHostsWorldScreen)
{
    // On a client the script's notice goes to the host.
    JoinHostedBy("Ho");
    auto* pRunner = CGameAreaScriptRunner::Create();
    pRunner->m_curAction.m_id = 189;
    pRunner->m_curAction.m_point = {640, 480};
    // The message has 16 bits for this value, so 0x12345 is sent as 0x2345, and the host later
    // stores that shortened number.
    pRunner->m_curAction.m_int1 = 0x12345;
    pRunner->m_curAction.m_string1 = "AR0300";
    pRunner->m_curAction.m_string2 = "DOOR1";
    EXPECT_EQ(pRunner->ExecuteAction(), -1);
    const auto sent = Sent("Ho", 'a', 'C');
    ASSERT_EQ(sent.size(), 1u);
    // Here the area name comes before the second name, the reverse of the order in an area
    // transition request.
    const std::string record = fixtures::PayloadBuilder()
                                   .I32(640)
                                   .I32(480)
                                   .I16(0x2345)
                                   .U8(6)
                                   .Raw("AR0300")
                                   .U8(5)
                                   .Raw("DOOR1")
                                   .Bytes();
    EXPECT_EQ(Str(sent[0]), Head('a', 'C') + record);
    // The client has only passed the notice on; its own world screen must not schedule anything.
    EXPECT_EQ(m_world->m_messageLayerFlag, 0);

    // The host schedules it 90 ticks of game time on, in argument order.
    Net().LeaveSession(TRUE);
    HostWith({"Cy"});
    Game().m_clock.m_gameTime = 1000;
    const std::string frame = Head('a', 'C') + record;
    auto message = Copy(frame);
    EXPECT_TRUE(Layer().OnDelayedTransitionRequest(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())));
    EXPECT_EQ(m_world->m_messageLayerFlag, 1);
    // The due time is the host's clock plus the delay: 1000 + 90 = 1090.
    EXPECT_EQ(m_world->m_messageLayerId, 1090);
    EXPECT_EQ(m_world->m_pendingTransitionValue1, 640);
    EXPECT_EQ(m_world->m_pendingTransitionValue2, 480);
    EXPECT_EQ(m_world->m_pendingTransitionValue3, 0x2345);
    // The names change places on the way: "AR0300" comes first in the message but ends up in the
    // second field.
    EXPECT_EQ(m_world->m_pendingTransitionFirstName, CString("DOOR1"));
    EXPECT_EQ(m_world->m_pendingTransitionSecondName, CString("AR0300"));
}

TEST_F(TransitionTest, ShortRecordsAreRefused)
{
    const std::string area = Record(0x99, 1, "ENTRY", "AR0200");
    const std::string object = ObjectRecord("EXIT");
    const std::string delayed = fixtures::PayloadBuilder().I32(1).I32(2).I16(3).U8(1).Raw("A").U8(1).Raw("B").Bytes();
    HostWith({"Cy"});
    // Every cut from nothing to one byte short is tried, so lengths that end inside a number,
    // before a length byte or within a name are all covered. The full record is left out because
    // it would be answered.
    for (size_t n = 0; n < area.size(); ++n) {
        const std::string frame = Head('a', 'A') + area.substr(0, n);
        auto message = Copy(frame);
        EXPECT_FALSE(Layer().AnswerAreaTransitionRequest(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())))
            << n;
    }
    for (size_t n = 0; n < object.size(); ++n) {
        const std::string frame = Head('b', 'A') + object.substr(0, n);
        auto message = Copy(frame);
        EXPECT_FALSE(
            Layer().AnswerObjectTransitionRequest(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())))
            << n;
    }
    for (size_t n = 0; n < delayed.size(); ++n) {
        const std::string frame = Head('a', 'C') + delayed.substr(0, n);
        auto message = Copy(frame);
        EXPECT_FALSE(Layer().OnDelayedTransitionRequest(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())))
            << n;
    }
    // An unreadable request gets no reply at all, unlike a refused one, which is answered with 0.
    EXPECT_TRUE(Sent("Cy", 'a', 'B').empty());
    EXPECT_TRUE(Sent("Cy", 'b', 'B').empty());
    EXPECT_EQ(m_world->m_messageLayerFlag, 0);

    // On a client: the orders and an answer without its byte.
    Net().LeaveSession(TRUE);
    JoinHostedBy("Ho");
    for (size_t n = 0; n < area.size(); ++n) {
        const std::string frame = Head('a', 'D') + area.substr(0, n);
        auto message = Copy(frame);
        EXPECT_FALSE(Layer().OnAreaTransition(0, message.get(), static_cast<DWORD>(frame.size()))) << n;
    }
    for (size_t n = 0; n < object.size(); ++n) {
        const std::string frame = Head('b', 'C') + object.substr(0, n);
        auto message = Copy(frame);
        EXPECT_FALSE(Layer().OnObjectTransition(0, message.get(), static_cast<DWORD>(frame.size()))) << n;
    }
    const std::string empty = Head('a', 'B');
    auto reply = Copy(empty);
    // A length of 3 is the head alone. The ready flag must stay 0, or the next request call would
    // take an answer that never came.
    EXPECT_FALSE(Layer().OnAreaTransitionReply(reply.get(), 3));
    EXPECT_EQ(Layer().m_bTransitionReplyReady, 0);
}

} // namespace
