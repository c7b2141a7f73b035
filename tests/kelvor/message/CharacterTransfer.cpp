// Character records between machines ("O","C" and "O","D").

#include "LayerSessionRig.h"

#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

class CharacterTransferTest : public LayerSessionTest {
protected:
    // A creature in a character slot; answers its id.
    int32_t PutCharacter(int16_t slot)
    {
        const std::string bytes = fixtures::CreatureWriter().Bytes();
        CGameSprite* creature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(creature, nullptr);
        if (creature == nullptr)
            return -1;
        EXPECT_TRUE(Game().SetCharacterSlot(slot, creature->m_id));
        return creature->m_id;
    }
    BOOL Receive(int slot, const std::string& frame)
    {
        auto message = Copy(frame);
        return Layer().ReceiveCharacterRecord(slot, message.get(), static_cast<DWORD>(frame.size()));
    }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
};

TEST_F(CharacterTransferTest, OutsideASessionNothingIsSent)
{
    EXPECT_FALSE(Layer().DemandCharacterRecord(2, 1, 0));
    EXPECT_FALSE(Layer().SendCharacterRecord("Cy", 2, 1));
    EXPECT_FALSE(Receive(0, Head('O', 'D') + std::string("\x02\x00\x00", 3)));
    Layer().SendCharacterRecords(1, 0, 1);   // returns at once
    Layer().DemandCharacters(1, 0, 1);
    Layer().SendCharacters(1, 0, 1);
    EXPECT_EQ(m_app->m_progressStatus.m_progress, 0u);
}

TEST_F(CharacterTransferTest, TheHostAnswersARecordDemandAndTheRecordRebuildsTheCharacter)
{
    HostWith({"Cy"});
    const int32_t original = PutCharacter(2);
    Deliver("Cy", 'O', 'C', std::string("\x02\x00", 2));
    Deliver("Cy", 'O', 'C', std::string("\x04\x00", 2));   // an empty slot
    Layer().ServiceBlockingRequests();
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'O', 'D');
    ASSERT_EQ(sent.size(), 2u);
    const std::string record = Str(sent[0]);
    ASSERT_EQ(record.size(), 3u + 3 + 360 + fixtures::CreatureWriter::Size);
    EXPECT_EQ(static_cast<uint8_t>(record[5]), 1);
    EXPECT_EQ(static_cast<uint8_t>(record[3 + 3 + 4]), 363 & 0xFF);   // the data's payload offset
    EXPECT_EQ(Str(sent[1]), Head('O', 'D') + std::string("\x04\x00\x00", 3));

    // The record fills the emptied slot with a new creature.
    ASSERT_TRUE(Game().ClearCharacterSlot(2));
    EXPECT_TRUE(Receive(SlotOf("Cy"), record));
    const int32_t rebuilt = Game().GetCharacterSlot(2);
    EXPECT_NE(rebuilt, -1);
    EXPECT_NE(rebuilt, original);
    EXPECT_EQ(Layer().m_bCreatingRemoteObject, 0);
}

TEST_F(CharacterTransferTest, ARecordOfAnEmptySlotEmptiesIt)
{
    HostWith({"Cy"});
    PutCharacter(3);
    EXPECT_TRUE(Receive(SlotOf("Cy"), Head('O', 'D') + std::string("\x03\x00\x00", 3)));
    EXPECT_EQ(Game().GetCharacterSlot(3), -1);
}

TEST_F(CharacterTransferTest, ARecordSayingMoreThanItHoldsIsRefused)
{
    HostWith({"Cy"});
    PutCharacter(1);
    Deliver("Cy", 'O', 'C', std::string("\x01\x00", 2));
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'O', 'D');
    ASSERT_EQ(sent.size(), 1u);
    const std::string good = Str(sent[0]);
    ASSERT_TRUE(Game().ClearCharacterSlot(1));
    std::string badOffset = good;
    badOffset[3 + 3 + 4] = static_cast<char>(0x10);   // the data inside the record
    std::string badSize = good;
    badSize[3 + 3 + 8 + 2] = 1;                       // past the end
    std::string badSlot = good;
    badSlot[3] = 6;
    for (const std::string& frame : {good.substr(0, good.size() - 1), good.substr(0, 3 + 3 + 100),
                                     good.substr(0, 4), badOffset, badSize, badSlot}) {
        EXPECT_FALSE(Receive(SlotOf("Cy"), frame));
        EXPECT_EQ(Game().GetCharacterSlot(1), -1);
    }
    // A demand for a slot outside 0..5 is refused.
    const std::string demand = Head('O', 'C') + std::string("\x06\x00", 2);
    auto message = Copy(demand);
    EXPECT_FALSE(Layer().AnswerCharacterRecordDemand(SlotOf("Cy"), message.get(), static_cast<DWORD>(demand.size())));
}

} // namespace
