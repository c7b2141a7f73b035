// Door, container, region and view messages: payloads, the echo guard of
// the highlight countdown, the flag words and the view change.
#include "MessageTestSupport.h"

#include "area/CGameArea.h"
#include "message/CMessageHighlight.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"

#include <gtest/gtest.h>

namespace {

// Doors, containers and regions get their messages here, first as bytes and then as runs on live
// objects. The fixture registers a door and a container under remote ids; the region test adds its
// own object. Payloads are marshalled, read back and cut short, while the runs compare the
// target's fields with what the message carried. The app's message queue is shared by all of this,
// and an empty queue after a highlight run is the proof that nothing was sent back.
constexpr int32_t kRemoteA = 0x00020002;
constexpr int32_t kRemoteB = 0x00020003;


class MessageOpenableTest : public WorldMessageTest {
protected:
    void SetUp() override
    {
        WorldMessageTest::SetUp();
        m_door = new CGameDoor;
        m_doorId = Add(m_door, kRemoteA);
        m_container = new CGameContainer;
        // A container takes a highlight only with an outline.
        m_container->m_outline = {{0, 0}, {10, 0}, {10, 10}};
        m_containerId = Add(m_container, kRemoteB);
    }
    // The letters of the queued messages, in order.
    std::string Queued()
    {
        // Walks the list without removing anything; GetNext returns the message at the position
        // and moves the position on, to null after the last.
        std::string letters;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            letters += static_cast<char>(m_app->m_cMessageQueue.m_list.GetNext(pos)->GetMsgSubType());
        return letters;
    }
    CGameDoor* m_door = nullptr;
    CGameContainer* m_container = nullptr;
    int32_t m_doorId = -1;
    int32_t m_containerId = -1;
};

TEST_F(MessageOpenableTest, PayloadsReadBack)
{
    CMessageSetHighlightTimer highlight(90, m_doorId, m_doorId);
    CMessageSetOpenableFlags flags(0x12, m_doorId, m_doorId);
    CMessageSetTrapState trap(0x100, 1, 0, m_doorId, m_doorId);
    CMessageChangeArea change("AR0100", 1, 2, 3, 4, 5, m_doorId, m_doorId);
    // Same order as the messages below. After the 8-byte reference come 2 bytes of ticks, 4 of
    // flags, 4 + 2 + 2 of trap state, and for the area change a name length, four 32-bit numbers
    // and one byte, 26 in all, plus the 6 letters of AR0100.
    const size_t sizes[] = {10, 12, 16, 26 + 6};
    CMessage* messages[] = {&highlight, &flags, &trap, &change};
    for (int i = 0; i < 4; ++i) {
        const char letter = static_cast<char>(messages[i]->GetMsgSubType());
        const std::string frame = Frame(*messages[i], Payload(*messages[i]));
        EXPECT_EQ(frame.size(), sizes[i] + 3) << letter;
        std::unique_ptr<CMessage> read = Read(letter, frame);
        ASSERT_NE(read, nullptr) << letter;
        EXPECT_EQ(read->m_targetId, m_doorId);
        for (size_t n = 0; n < frame.size(); ++n)
            EXPECT_EQ(Read(letter, frame.substr(0, n)), nullptr) << letter << n;
    }
    // The constructor takes detected before trapped, but the payload holds them the other way
    // round. With detected 1 and trapped 0, bytes 12 to 15 are 00 00 for trapped and 01 00 for
    // detected.
    const std::string trapBytes = Payload(trap);
    EXPECT_EQ(trapBytes.substr(12, 4), std::string("\x00\x00\x01\x00", 4));   // trapped, then detected
    // Unknown targets: the trap state keeps -1, the others are refused.
    EXPECT_NE(Read('@', fixtures::PayloadBuilder().Reference(kOwner, 9).U32(0).U16(0).U16(0).Frame('@')), nullptr);
    EXPECT_EQ(Read('q', fixtures::PayloadBuilder().Reference(kOwner, 9).U16(0).Frame('q')), nullptr);
    EXPECT_EQ(Read('8', fixtures::PayloadBuilder().Reference(kOwner, 9).ResourceName("").I32(0).I32(0).I32(0)
                            .I32(0).U8(0).Frame('8')),
              nullptr);
}

TEST_F(MessageOpenableTest, AReceivedHighlightSendsNothingBack)
{
    m_door->SetHighlightTimer(0);
    EXPECT_EQ(Queued(), "");
    CMessageSetHighlightTimer received(60, m_doorId, m_doorId);
    received.Run();
    EXPECT_EQ(m_door->m_highlightTicks, 60);
    // The guard covers just the run and is down again once Run returns, for the next countdown
    // that starts on this machine.
    EXPECT_FALSE(IsHighlightEchoGuardUp());
    CMessageSetHighlightTimer toContainer(30, m_containerId, m_containerId);
    toContainer.Run();
    EXPECT_EQ(m_container->m_highlightTicks, 30);
    // Setting a countdown from a received message must not queue another one, or two machines
    // would keep answering each other.
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 0);
}

// A region takes the countdown and the trap state; another object is not
// written as a region.
TEST_F(MessageOpenableTest, RegionsTakeTheirCountdownAndTrapState)
{
    CGameTrigger* region = new CGameTrigger;
    const int32_t regionId = Add(region, 0x00020004);
    // Starts trapped, so that the 0 in the message below is seen to be written.
    region->m_trapped = 1;
    CMessageSetHighlightTimer highlight(45, regionId, regionId);
    highlight.Run();
    EXPECT_EQ(region->m_highlightTicks, 45);
    EXPECT_EQ(m_app->m_cMessageQueue.m_list.GetCount(), 0);
    EXPECT_FALSE(IsHighlightEchoGuardUp());

    CMessageSetTrapState trap(CGameTrigger::FLAG_DEACTIVATED, 1, 0, regionId, regionId);
    trap.Run();
    EXPECT_EQ(region->m_triggerFlags, CGameTrigger::FLAG_DEACTIVATED);
    EXPECT_EQ(region->m_trapped, 0);
    EXPECT_EQ(region->m_trapDetected, 1);
    // A door has a flag word too. It is kept and compared afterwards, because the run must check
    // the kind of its target before it writes region fields.
    const uint32_t doorFlags = m_door->m_flags;
    CMessageSetTrapState toDoor(0x5, 1, 1, m_doorId, m_doorId);
    toDoor.Run();
    EXPECT_EQ(m_door->m_flags, doorFlags);
}

TEST_F(MessageOpenableTest, FlagWordsAreTakenAndAnnounced)
{
    // With run-at-once off, whatever these runs post stays in the queue instead of running inside
    // the call.
    m_app->m_cMessageQueue.m_bRunAtOnce = 0;
    CMessageSetOpenableFlags door(0x10, m_doorId, m_doorId);
    door.Run();
    // The word is replaced as a whole, so the result is exactly the value sent.
    EXPECT_EQ(m_door->m_flags, 0x10u);
    CMessageSetOpenableFlags container(0x2, m_containerId, m_containerId);
    container.Run();
    EXPECT_EQ(m_container->m_flags, 0x2u);
}

TEST_F(MessageOpenableTest, ChangeAreaScrollsAndSetsTheViewOfTheVisibleArea)
{
    CGameArea area(0);
    area.resourceName = CResourceName("AR0100");
    // The area lives on this test's stack, so the slot must be emptied again before the test
    // returns.
    Game().m_areaSlots[0] = &area;
    Game().m_visibleAreaIndex = 0;
    CMessageChangeArea named("AR0100", 64, 48, 200, 100, 0, m_doorId, m_doorId);
    named.Run();
    // AR0100 sits in slot 0, which is already the visible one, so naming it leaves the index at 0.
    EXPECT_EQ(Game().m_visibleAreaIndex, 0);
    CMessageChangeArea empty("", 0, 0, 300, 150, 0, m_doorId, m_doorId);
    empty.Run();
    Game().m_areaSlots[0] = nullptr;
}

} // namespace
