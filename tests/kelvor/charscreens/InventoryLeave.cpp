// Leaving the inventory: the cursor item goes back to a member's slot, onto
// the ground at the origin member's feet or, as a last resort, away; the
// ground piles the screen looked at are compacted once; and how the screen
// finds and makes the pile at a member's feet.
#include "kelvor/screen/InventoryRig.h"

#include "message/CMessage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace inventoryleavetest {

// The backpack's creature slots.
constexpr int32_t kFirstBackpackSlot = 22;
constexpr int32_t kLastBackpackSlot = 41;
// The slot control of the helmet slot (creature slot 0).
constexpr int32_t kHelmetControl = 3;
constexpr int32_t kHelmetSlot = 0;
// The slot of a compaction message.
constexpr int16_t kCompactSlot = 0x7FFF;

} // namespace inventoryleavetest

class InventoryLeaveTest : public InventoryRigTest {
protected:
    // The compaction messages queued, by pile id.
    std::vector<int32_t> QueuedCompactions()
    {
        std::vector<int32_t> piles;
        for (CMessageContainerItems* pMessage : screenrig::QueuedOf<CMessageContainerItems>(m_app->m_cMessageQueue))
            if (pMessage->m_compact == 1 && pMessage->m_slot == inventoryleavetest::kCompactSlot &&
                pMessage->m_targetId == pMessage->m_callerId)
                piles.push_back(pMessage->m_targetId);
        return piles;
    }
    // Fills every backpack slot of a member with items of their own.
    void FillBackpack(int16_t member)
    {
        for (int32_t slot = inventoryleavetest::kFirstBackpackSlot; slot <= inventoryleavetest::kLastBackpackSlot;
             ++slot) {
            ItemDesc desc;
            desc.name = "PACK" + std::to_string(slot);
            desc.type = 1;
            PutItem(member, slot, desc);
        }
    }
    // An item on the cursor, taken from a member's slot control (-1 none).
    CItem* PutOnCursor(const ItemDesc& desc, int32_t originMember, int32_t originControl)
    {
        CItem* pItem = MakeItem(desc);
        Screen().m_pCursorItem = pItem;
        Screen().m_cursorOriginMember = originMember;
        Screen().m_cursorOriginControl = originControl;
        return pItem;
    }
    bool IsDisposed(CObject* pObject) { return m_game->m_disposableItems.Find(pObject) != nullptr; }
    // The names of the items in a member's ground pile, after the queued
    // messages ran (the pile is looked up, and made when missing).
    std::vector<std::string> PileNames(int16_t member)
    {
        std::vector<std::string> names;
        CGameContainer* pPile = Pile(m_game->GetGroundPileAtObject(MemberId(member)));
        if (pPile == nullptr)
            return {"<no pile>"};
        for (int i = 0; i < pPile->m_items.GetSize(); ++i)
            names.push_back(pPile->m_items[i] == nullptr ? std::string("<empty>")
                                                         : std::string(pPile->m_items[i]->m_resRef.GetString()));
        return names;
    }
    static ItemDesc Sword()
    {
        ItemDesc desc;
        desc.name = "SWORD01";
        desc.type = 20;
        return desc;
    }
};

// A living member's pile is found (or made in the middle of its search
// cell) with either create value and kept for the visit; a member without
// hit points gets one only when asked to create it; a member that cannot
// be held gets none.
TEST_F(InventoryLeaveTest, GroundPileAtTheMembersFeet)
{
    Member alive;
    alive.position = POINT{35, 40};
    AddMember(alive);
    Member fallen;
    fallen.hitPoints = 0;
    fallen.position = POINT{235, 140};
    AddMember(fallen);
    Open(0);

    const int32_t pile = Screen().GetGroundPile(0, FALSE);
    CGameContainer* pPile = Pile(pile);
    ASSERT_NE(pPile, nullptr);
    EXPECT_TRUE(pPile->IsPile());
    EXPECT_EQ(pPile->m_pos.x, 40);
    EXPECT_EQ(pPile->m_pos.y, 42);
    EXPECT_EQ(pPile->m_box.left, 32);
    EXPECT_EQ(pPile->m_box.top, 36);
    EXPECT_EQ(pPile->m_box.right, 49);
    EXPECT_EQ(pPile->m_box.bottom, 49);
    EXPECT_EQ(Screen().GetGroundPile(0, TRUE), pile);

    // The pile found first stays the member's for the visit.
    PartyMember(0)->m_pos = POINT{435, 340};
    EXPECT_EQ(Screen().GetGroundPile(0, FALSE), pile);

    Screen().SelectPartyMember(1);
    EXPECT_EQ(Screen().GetGroundPile(1, FALSE), -1);
    const int32_t fallenPile = Screen().GetGroundPile(1, TRUE);
    ASSERT_NE(Pile(fallenPile), nullptr);
    EXPECT_NE(fallenPile, pile);
    EXPECT_EQ(Pile(fallenPile)->m_pos.x, 232);
    EXPECT_EQ(Pile(fallenPile)->m_pos.y, 138);

    // A stale id: the member cannot be held.
    const int32_t id = m_game->m_partyIds[1];
    m_game->m_partyIds[1] = id + 0x10000;
    Screen().m_groundPileFetched[1] = 0;
    EXPECT_EQ(Screen().GetGroundPile(1, TRUE), -1);
    m_game->m_partyIds[1] = id;
}

// Leaving without a cursor item closes the pop-ups and queues one
// compaction for each pile looked at during the visit, and only those.
TEST_F(InventoryLeaveTest, LeavingCompactsThePilesSeenOnce)
{
    for (int n = 0; n < 3; ++n)
        AddMember();
    Open(0);
    const int32_t unseen = AddGroundPile(2, {Sword()});
    const int32_t first = Screen().GetGroundPile(0, FALSE);
    Screen().SelectPartyMember(1);
    const int32_t second = Screen().GetGroundPile(1, FALSE);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    ASSERT_NE(unseen, -1);

    Screen().m_messageKind = CVtxScreenInventory::MessageRestRefused;
    Screen().m_messageText = 4241;
    Screen().SetOptionText(0, 28641);
    Screen().PushPopup(fixtures::kInvMessage1Panel);
    Screen().m_popupSlot = 24;
    Screen().PushPopup(fixtures::kInvSplitPanel);
    ASSERT_EQ(Screen().m_popupStack.GetCount(), 2);

    Screen().OnLeave();
    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(Screen().m_selectedMember, 1);
    EXPECT_EQ(Screen().m_clearMessageOnActivate, 0);
    EXPECT_EQ(QueuedCompactions(), (std::vector<int32_t>{first, second}));

    // The flags went with the flush: leaving again queues nothing more.
    Screen().OnLeave();
    EXPECT_EQ(QueuedCompactions().size(), 2u);
}

// With the origin member's backpack full the item goes onto the ground at
// that member's feet (the pile is made there), the screen shows the member
// it showed before, and the pile is compacted.
TEST_F(InventoryLeaveTest, FullBackpackSendsTheItemToTheOriginMembersPile)
{
    AddMember();
    AddMember();
    FillBackpack(1);
    ItemDesc helmet;
    helmet.name = "HELM01";
    helmet.type = 7;
    PutItem(1, inventoryleavetest::kHelmetSlot, helmet);
    Open(0);
    PutOnCursor(Sword(), 1, inventoryleavetest::kHelmetControl);

    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(Screen().m_cursorOriginMember, -1);
    EXPECT_EQ(Screen().m_cursorOriginControl, -1);
    EXPECT_EQ(Screen().m_selectedMember, 0);
    EXPECT_EQ(Screen().m_clearMessageOnActivate, 1);
    const std::vector<int32_t> compactions = QueuedCompactions();

    Tick();
    EXPECT_EQ(PileNames(1), (std::vector<std::string>{"SWORD01"}));
    // Compacted at once and again with the piles of the visit.
    const int32_t pile = m_game->GetGroundPileAtObject(MemberId(1));
    EXPECT_EQ(std::count(compactions.begin(), compactions.end(), pile), 2);
    EXPECT_EQ(PileNames(0), (std::vector<std::string>{}));
    EXPECT_EQ(std::string(SlotItem(1, inventoryleavetest::kHelmetSlot)->m_resRef.GetString()), "HELM01");
}

// An item whose origin member was lost (-1) keeps the member shown and goes
// the way of the others from the backpack on, here onto that member's pile.
TEST_F(InventoryLeaveTest, ItemWithoutOriginMemberStaysWithTheShownMember)
{
    AddMember();
    AddMember();
    FillBackpack(1);
    Open(1);
    PutOnCursor(Sword(), -1, -1);

    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(Screen().m_selectedMember, 1);
    Tick();
    EXPECT_EQ(PileNames(1), (std::vector<std::string>{"SWORD01"}));
    EXPECT_EQ(PileNames(0), (std::vector<std::string>{}));
}

// With no room and no ground to drop it on, an item without the keep flag
// is destroyed at the next drawn frame, without a word.
TEST_F(InventoryLeaveTest, ItemWithNoPlaceLeftIsDestroyed)
{
    AddMember();
    FillBackpack(0);
    // Out of every area: no pile can be had at its feet.
    PartyMember(0)->RemoveFromArea();
    Open(0);
    CItem* pItem = PutOnCursor(Sword(), 0, inventoryleavetest::kHelmetControl);
    // The helmet slot holds something else, so the item cannot go back.
    ItemDesc helmet;
    helmet.name = "HELM01";
    helmet.type = 7;
    PutItem(0, inventoryleavetest::kHelmetSlot, helmet);

    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_TRUE(IsDisposed(pItem));
    EXPECT_EQ(Screen().m_cursorOriginMember, -1);
    EXPECT_TRUE(QueuedCompactions().empty());
    EXPECT_EQ(std::string(SlotItem(0, inventoryleavetest::kFirstBackpackSlot)->m_resRef.GetString()), "PACK22");
}

// ---- with the item moves ----

TEST_F(InventoryLeaveTest, ItemGoesBackToItsEmptyOriginSlot)
{
    AddMember();
    AddMember();
    Open(0);
    ItemDesc helmet;
    helmet.name = "HELM01";
    helmet.type = 6;
    PutOnCursor(helmet, 1, inventoryleavetest::kHelmetControl);
    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(Screen().m_selectedMember, 0);
    ASSERT_NE(SlotItem(1, inventoryleavetest::kHelmetSlot), nullptr);
    EXPECT_EQ(std::string(SlotItem(1, inventoryleavetest::kHelmetSlot)->m_resRef.GetString()), "HELM01");
}

TEST_F(InventoryLeaveTest, StackMergesBackAndRefilledSlotSendsToBackpack)
{
    AddMember();
    Open(0);
    ItemDesc arrows;
    arrows.name = "ARROW01";
    arrows.type = 5;
    arrows.maxStack = 40;
    arrows.usage = {7, 0, 0};
    PutItem(0, 11, arrows);
    arrows.usage = {5, 0, 0};
    PutOnCursor(arrows, 0, 19);
    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, 11)->GetUsageCount(0), 12);

    ItemDesc helmet;
    helmet.name = "HELM01";
    helmet.type = 7;
    PutItem(0, inventoryleavetest::kHelmetSlot, helmet);
    PutItem(0, 22, Sword());
    ItemDesc other = helmet;
    other.name = "HELM02";
    PutOnCursor(other, 0, inventoryleavetest::kHelmetControl);
    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(std::string(SlotItem(0, inventoryleavetest::kHelmetSlot)->m_resRef.GetString()), "HELM01");
    ASSERT_NE(SlotItem(0, 23), nullptr);
    EXPECT_EQ(std::string(SlotItem(0, 23)->m_resRef.GetString()), "HELM02");
}

TEST_F(InventoryLeaveTest, BackpackStacksAreToppedUpOnTheWay)
{
    AddMember();
    Open(0);
    ItemDesc arrows;
    arrows.name = "ARROW01";
    arrows.type = 5;
    arrows.maxStack = 40;
    arrows.usage = {38, 0, 0};
    PutItem(0, 22, arrows);
    PutItem(0, 23, Sword());
    arrows.usage = {39, 0, 0};
    PutItem(0, 24, arrows);
    arrows.usage = {10, 0, 0};
    PutOnCursor(arrows, -1, -1);
    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, 22)->GetUsageCount(0), 40);
    EXPECT_EQ(SlotItem(0, 24)->GetUsageCount(0), 40);
    ASSERT_NE(SlotItem(0, 25), nullptr);
    EXPECT_EQ(SlotItem(0, 25)->GetUsageCount(0), 7);
}

TEST_F(InventoryLeaveTest, KeptItemTakesThePlaceOfOneWithoutTheFlag)
{
    AddMember();
    FillBackpack(0);
    PartyMember(0)->RemoveFromArea();
    Open(0);
    ItemDesc keep = Sword();
    keep.itemFlags = 1;
    CItem* pKept = PutOnCursor(keep, -1, -1);
    CItem* pFirst = SlotItem(0, 22);
    Screen().OnLeave();
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, 22), pKept);
    EXPECT_TRUE(IsDisposed(pFirst));
}
