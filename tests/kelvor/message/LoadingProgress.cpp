// The loading progress record: broadcast and applied per player.

#include "LayerSessionRig.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

// Checks the loading progress record in both directions: what SendProgress broadcasts and what
// ApplyProgress stores for a player. Record builds the expected frame by hand, three header bytes
// followed by 4 + 4 + 1 + 4 + 1 + 4 = 18 bytes of payload, and the same frame serves as sent text
// and as received input.
std::string Record(uint32_t progress, uint32_t total, uint8_t status, uint32_t value, uint8_t waiting,
                   uint32_t seconds)
{
    fixtures::PayloadBuilder b;
    b.U32(progress).U32(total).U8(status).U32(value).U8(waiting).U32(seconds);
    // The literal is split because B and A are hexadecimal digits: written as one, they would be
    // read as part of the \xFF escape.
    return std::string("\xFF" "BA") + b.Bytes();
}

class LoadingProgressTest : public LayerSessionTest {
protected:
    CProgressStatus& Status() { return m_app->m_progressStatus; }
    BOOL Apply(int slot, const std::string& frame)
    {
        auto message = Copy(frame);
        return Layer().ApplyProgress(static_cast<int16_t>(slot), message.get(), static_cast<DWORD>(frame.size()));
    }
};

TEST_F(LoadingProgressTest, TheOwnRecordGoesToEveryPresentPlayer)
{
    // Outside a session there is nobody to send to, and the call reports failure.
    EXPECT_FALSE(Layer().SendProgress(1, 2, 3, 4, 5, 6));
    // Bob is listed but not present, so the broadcast has to skip him.
    HostWith({"Ann", "Bob"}, {true, false});
    EXPECT_TRUE(Layer().SendProgress(10, 20, 3, 0x01020304, 1, 300));
    const auto sent = Sent("Ann", 'B', 'A');
    ASSERT_EQ(sent.size(), 1u);
    const std::string expected = Record(10, 20, 3, 0x01020304, 1, 300);
    EXPECT_EQ(std::string(sent[0].begin(), sent[0].end()), expected);
    EXPECT_EQ(sent[0].size(), 3u + 18u);
    EXPECT_TRUE(Sent("Bob", 'B', 'A').empty());
}

TEST_F(LoadingProgressTest, OnlyTheHostsRecordSetsTheWaitingState)
{
    JoinHostedBy("Ho", {"Cy"});
    // Both start values differ from what the record below carries, so a wrongly applied waiting
    // state would show.
    Status().m_waitByte = 0;
    Status().m_value4 = 255;
    const int cy = SlotOf("Cy");
    EXPECT_TRUE(Apply(cy, Record(5, 9, 2, 7, 1, 300)));
    EXPECT_EQ(Status().GetPlayerProgress(cy), 5u);
    EXPECT_EQ(Status().GetPlayerTotal(cy), 9u);
    EXPECT_EQ(Status().GetPlayerState(cy), 2);
    EXPECT_EQ(Status().GetPlayerValue(cy), 7u);
    EXPECT_EQ(Status().m_waitByte, 0);
    EXPECT_EQ(Status().m_value4, 255u);

    const int ho = SlotOf("Ho");
    EXPECT_TRUE(Apply(ho, Record(1, 2, 0, 0, 1, 300)));
    EXPECT_EQ(Status().m_waitByte, 1);
    // Only the low byte of the 300 seconds is kept: 300 - 256 = 44.
    EXPECT_EQ(Status().m_value4, 44u);
}

TEST_F(LoadingProgressTest, ARecordOfAnotherSizeOrSlotIsRefused)
{
    const std::string good = Record(5, 9, 2, 7, 0, 0);
    EXPECT_TRUE(Apply(1, good));   // works without a session
    // Set back to 0 so that a refused record that still wrote its 5 would be noticed at the end.
    Status().SetPlayerProgress(1, 0);
    // One byte short, one byte too long, and the bare header: the size has to match exactly.
    for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", good.substr(0, 3)})
        EXPECT_FALSE(Apply(1, bad));
    EXPECT_FALSE(Apply(6, good));
    EXPECT_FALSE(Apply(-1, good));
    EXPECT_EQ(Status().GetPlayerProgress(1), 0u);
}

} // namespace
