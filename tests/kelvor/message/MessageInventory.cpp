// Inventory messages: payloads, refusals and the slot-by-slot run.
#include "MessageTestSupport.h"

#include "screen/CGameScreen.h"

#include <gtest/gtest.h>

namespace {

// Builds inventory and create-item messages, turns them into frames, reads the frames back and
// runs messages against one creature. A message passes through Payload, Frame and Read, which
// gives null for a frame it refuses; Run then applies it to the creature's equipment. The fixture
// holds the creature, its local id and a recording screen, so that slots, disposable items and
// refreshes can be checked after a run.
constexpr int32_t kRemoteA = 0x00020002;

struct RefreshScreen : CGameScreen {
    void RefreshCharacter(int32_t nObjectId) override { refreshed.push_back(nObjectId); }
    std::vector<int32_t> refreshed;
};

class MessageInventoryTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_creature = NewCreature();
        // Frames name the creature by kOwner and kRemoteA; messages built here take the local id
        // that Add returns.
        m_id = Add(m_creature, kRemoteA);
        m_app->m_pCurrentScreen = &m_screen;
    }
    void TearDown() override
    {
        // The screen is a member of the fixture, so the application must let go of it before the
        // base teardown.
        m_app->m_pCurrentScreen = nullptr;
        MessageTest::TearDown();
    }
    // An item as the item constructor leaves one without a resource: with
    // the identified flag.
    static CItem* NewItem(const char* name, uint32_t flags = 0)
    {
        CItem* pItem = new CItem;
        pItem->m_resRef = CResourceName(name);
        pItem->m_flags = flags | CItem::FlagIdentified;
        return pItem;
    }
    int DisposableCount() { return Game().m_disposableItems.GetCount(); }

    CGameSprite* m_creature = nullptr;
    int32_t m_id = -1;
    RefreshScreen m_screen;
};

TEST_F(MessageInventoryTest, PayloadsAndRefusals)
{
    CMessageSetInventory empty(m_creature, m_id, m_id);
    const std::string bytes = Payload(empty);
    ASSERT_EQ(bytes.size(), 13u);
    EXPECT_EQ(bytes.substr(8, 2), std::string("\0\0", 2));

    m_creature->m_equipment.m_items[3] = NewItem("HELM");
    m_creature->m_equipment.m_items[44] = NewItem("BOW", 4);
    CMessageSetInventory full(m_creature, m_id, m_id);
    const std::string frame = Frame(full, Payload(full));
    // Three bytes of head and 13 fixed ones, then 15 bytes plus the name for each item: 19 for
    // HELM and 18 for BOW, 53 in all.
    EXPECT_EQ(frame.size(), 3u + 13 + 15 + 4 + 15 + 3);
    std::unique_ptr<CMessage> read = Read('4', frame);
    ASSERT_NE(read, nullptr);
    auto& back = static_cast<CMessageSetInventory&>(*read);
    ASSERT_NE(back.m_items[44], nullptr);
    EXPECT_EQ(back.m_items[44]->m_flags, 4u | CItem::FlagIdentified);
    EXPECT_EQ(back.m_items[3]->m_resRef.GetString(), "HELM");
    for (size_t n = 0; n < frame.size(); ++n)
        EXPECT_EQ(Read('4', frame.substr(0, n)), nullptr) << n;

    fixtures::ItemFields item;
    item.name = "SWORD";
    // Writes the 13 leading bytes with a count of the caller's choosing, which may disagree with
    // the items appended.
    const auto inventory = [](int16_t count) {
        return fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I16(count).U8(10).I16(0);
    };
    // Slots run from 0 to 46: 47 and -1 are refused, and so are a negative count and a slot given
    // twice.
    EXPECT_EQ(Read('4', inventory(1).I16(47).Item(item).Frame('4')), nullptr);
    EXPECT_EQ(Read('4', inventory(1).I16(-1).Item(item).Frame('4')), nullptr);
    EXPECT_EQ(Read('4', inventory(-1).Frame('4')), nullptr);
    EXPECT_EQ(Read('4', inventory(2).I16(5).Item(item).I16(5).Item(item).Frame('4')), nullptr);
    EXPECT_NE(Read('4', inventory(1).I16(46).Item(item).Frame('4')), nullptr);
    // An unknown target stays -1; the run leaves the items to the message.
    std::unique_ptr<CMessage> orphan =
        Read('4', fixtures::PayloadBuilder().Reference(kOwner, 9).I16(1).U8(10).I16(0).I16(2).Item(item).Frame('4'));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->m_targetId, -1);
    orphan->Run();   // the destructor deletes the item (the leak check sees it)

    CMessageCreateItemInSlot create(44, "ARROWS", 20, 0, 0, m_id, m_id);
    const std::string createFrame = Frame(create, Payload(create));
    EXPECT_EQ(createFrame.size(), 3u + 28 + 6);
    ASSERT_NE(Read('>', createFrame), nullptr);
    for (size_t n = 0; n < createFrame.size(); ++n)
        EXPECT_EQ(Read('>', createFrame.substr(0, n)), nullptr) << n;
    CMessageCreateItemInSlot badSlot(47, "X", 0, 0, 0, m_id, m_id);
    EXPECT_EQ(Read('>', Frame(badSlot, Payload(badSlot))), nullptr);
    // The declared name length far exceeds the three bytes present. Added in 32 bits to the 28
    // bytes before the name, it would wrap round to 12, so a check by plain addition would let it
    // pass.
    EXPECT_EQ(Read('>', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I32(1).I32(0).I32(0).I32(0)
                            .U32(0xFFFFFFF0u).Raw("abc").Frame('>')),
              nullptr);
}

TEST_F(MessageInventoryTest, RunReplacesOnlyTheSlotsThatDiffer)
{
    // Slot 22 holds an item equal to the message's, slot 23 one that differs in its flags and slot
    // 24 one the message leaves out. The first must stay the same object, the second be replaced,
    // the third go.
    CItem* pKept = NewItem("RING");
    CItem* pOld = NewItem("CLOAK", 1);
    m_creature->m_equipment.m_items[22] = pKept;
    m_creature->m_equipment.m_items[23] = pOld;
    m_creature->m_equipment.m_items[24] = NewItem("GEM");

    fixtures::ItemFields ring, cloak;
    ring.name = "RING";
    cloak.name = "CLOAK";
    cloak.flags = 2;   // differs only in its flags
    std::unique_ptr<CMessage> read = Read('4', fixtures::PayloadBuilder().Reference(kOwner, kRemoteA).I16(2).U8(10)
                                                   .I16(0).I16(22).Item(ring).I16(23).Item(cloak).Frame('4'));
    ASSERT_NE(read, nullptr);
    read->Run();
    EXPECT_EQ(m_creature->m_equipment.m_items[22], pKept);
    ASSERT_NE(m_creature->m_equipment.m_items[23], nullptr);
    EXPECT_NE(m_creature->m_equipment.m_items[23], pOld);
    EXPECT_EQ(m_creature->m_equipment.m_items[23]->m_flags, 2u | CItem::FlagIdentified);
    EXPECT_EQ(m_creature->m_equipment.m_items[24], nullptr);
    // The message's equal ring, the old cloak and the gem are disposed of.
    EXPECT_EQ(DisposableCount(), 3);
    ASSERT_EQ(m_screen.refreshed.size(), 1u);
    EXPECT_EQ(m_screen.refreshed[0], m_id);

    // On something that is not a creature nothing is handed over.
    const int32_t other = Add(new CGameAIBase, 0x00020009);
    std::unique_ptr<CMessage> elsewhere = Read('4', fixtures::PayloadBuilder().Reference(kOwner, 0x00020009).I16(1)
                                                        .U8(10).I16(0).I16(22).Item(ring).Frame('4'));
    ASSERT_NE(elsewhere, nullptr);
    // Reading finds the target whatever its class; it is the run that passes over a non-creature,
    // so the ring stays with the message and the count at 3.
    EXPECT_EQ(elsewhere->m_targetId, other);
    elsewhere->Run();
    EXPECT_EQ(DisposableCount(), 3);
}

TEST_F(MessageInventoryTest, CreateItemWithAnUnknownNameEmptiesTheSlotAndAnnounces)
{
    m_creature->m_equipment.m_items[44] = NewItem("BOW");
    CMessageCreateItemInSlot create(44, "NOSUCH", 1, 0, 0, m_id, m_id);
    // The unknown name yields no item, yet the run still moves the bow to the disposable list and
    // refreshes the character once.
    create.Run();
    EXPECT_EQ(m_creature->m_equipment.m_items[44], nullptr);
    EXPECT_EQ(DisposableCount(), 1);
    EXPECT_EQ(m_screen.refreshed.size(), 1u);
}

} // namespace
