// Containers and ground piles: the pile under a creature, found or made;
// the exchange of the cursor with a container slot (split, exchange through
// the queue, merge); refused containers; reading, typing and compacting.
#include "kelvor/message/MessageTestSupport.h"

#include "area/CGameArea.h"
#include "game/CItem.h"
#include "object/CGameContainer.h"

#include "fixtures/GameFormatWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fixtures::AbilityFileWriter;

// An item of the type and maximum stack; one that needs lore to be known
// can be unidentified.
std::string ItemFile(uint16_t type, uint16_t maxStack, uint16_t lore = 0)
{
    // A lore value above zero is what lets a test make an unidentified stack of the item, and a
    // maximum stack of 1 makes it unstackable.
    AbilityFileWriter item = AbilityFileWriter::Item();
    item.SetHeader16(28, type).SetHeader16(56, maxStack).SetHeader16(66, lore).SetHeader32(52, 10);
    item.AddAbility(0, 0);
    return item.Bytes();
}

// Holds one container in the object registry. Tests change it by id through the game and check it
// through the raw pointer, so a slot can be compared before and after the queue runs.
class VtxGameContainersTest : public MessageTest {
protected:
    // ARROW and BOLT share type 5 and a maximum of 40, and BOLT alone needs lore, so it serves the
    // tests with unidentified stacks. SWORD has a maximum of 1.
    void BeforeGame() override { InstallFiles("ITM", {{"ARROW", ItemFile(5, 40)}, {"BOLT", ItemFile(5, 40, 5)}, {"SWORD", ItemFile(20, 1)}}); }
    void SetUp() override
    {
        MessageTest::SetUp();
        // The area is made by the test and not loaded by the game, so its link back to the game is
        // set by hand.
        m_area->game = m_game.get();
        m_container = new CGameContainer;
        m_containerId = Add(m_container, 1);
    }
    void TearDown() override
    {
        // The base teardown goes first because creatures keep a raw pointer to the area in
        // m_pArea; the area must outlive them.
        MessageTest::TearDown();
        m_area.reset();
    }
    static CItem* NewItem(const char* name, int16_t count = 1, uint32_t flags = CItem::FlagIdentified)
    {
        return new CItem(CResourceName(name), count, 0, 0, 0, flags);
    }
    CItem* Slot(int16_t n) { return m_container->GetItem(n); }
    // The amount is unsigned so that 0xFFFF can be written for "all"; the cast turns it into -1
    // for the call. A success must also report code 0xFFFFFFFF, while a refusal is left for the
    // test to judge.
    BOOL Swap(int16_t nSlot, CItem*& pCursor, uint16_t nAmount = 0xFFFF)
    {
        DWORD dwCode = 0;
        const BOOL bDone = Game().SwapItemWithContainer(m_containerId, nSlot, pCursor, dwCode,
                                                        static_cast<int16_t>(nAmount), 0);
        if (bDone) {
            EXPECT_EQ(dwCode, 0xFFFFFFFFu);
        }
        return bDone;
    }
    // Looks the item up by address, so it tells whether an item that left the cursor was handed to
    // the game for later disposal.
    bool Disposed(CItem* pItem) { return Game().m_disposableItems.Find(pItem) != nullptr; }
    // A creature standing in the area.
    int32_t CreatureAt(POINT at)
    {
        // Area and position are set directly, without entering the area's object lists. Remote ids
        // start at 2, since the container took 1.
        CGameSprite* pCreature = NewCreature();
        pCreature->m_pArea = m_area.get();
        pCreature->m_pos = at;
        return Add(pCreature, ++m_lastRemoteId);
    }

    std::unique_ptr<CGameArea> m_area = std::make_unique<CGameArea>(0);
    CGameContainer* m_container = nullptr;
    int32_t m_containerId = -1;
    int32_t m_lastRemoteId = 1;
};

TEST_F(VtxGameContainersTest, APileIsFoundOnTheCreaturesCellOrMadeInItsMiddle)
{
    // Cells are 16 wide and 12 high: x 35 falls in 32..48 and y 40 in 36..48, so the middle is
    // (40, 42). The box's right and bottom lie one past those edges, at 49.
    const int32_t creature = CreatureAt({35, 40});
    const int32_t pile = Game().GetGroundPileAtObject(creature);
    auto* pPile = Get<CGameContainer>(pile);
    ASSERT_NE(pPile, nullptr);
    EXPECT_EQ(pPile->m_containerType, CGameContainer::TYPE_PILE);
    EXPECT_EQ(pPile->m_pos.x, 40);
    EXPECT_EQ(pPile->m_pos.y, 42);
    EXPECT_EQ(pPile->m_box.left, 32);
    EXPECT_EQ(pPile->m_box.top, 36);
    EXPECT_EQ(pPile->m_box.right, 49);
    EXPECT_EQ(pPile->m_box.bottom, 49);
    EXPECT_EQ(pPile->GetArea(), m_area.get());
    EXPECT_EQ(Game().GetContainerType(pile), CGameContainer::TYPE_PILE);

    // Found while still waiting to be placed, and after.
    const int32_t other = CreatureAt({44, 46});
    // (44, 46) is in the same cell. The pile is still in the area's pending list, so the search
    // has to cover that list too, or a second pile would be made here.
    EXPECT_EQ(Game().GetGroundPileAtObject(other), pile);
    m_area->RefreshObjectLists();
    EXPECT_EQ(Game().GetGroundPileAtObject(creature), pile);
    EXPECT_EQ(Game().GetGroundPileAtObject(other), pile);
    // One object in the back list and none pending shows that the repeated lookups made no
    // duplicate.
    EXPECT_EQ(m_area->objectsBack.GetCount(), 1);
    EXPECT_EQ(m_area->pendingAdd[CGameArea::LIST_BACK].GetCount(), 0);

    EXPECT_NE(Game().GetGroundPileAtObject(CreatureAt({48, 40})), pile);   // the next cell
    // An id with no object behind it gives -1 and no pile.
    EXPECT_EQ(Game().GetGroundPileAtObject(-5), -1);
}

TEST_F(VtxGameContainersTest, DroppingOntoAnEmptySlotShowsTheCopyAfterTheNextTick)
{
    CItem* pCursor = NewItem("SWORD");
    // Remembered because the swap clears the cursor pointer, and the checks below need the
    // original's address.
    CItem* pDropped = pCursor;
    EXPECT_TRUE(Swap(0, pCursor));
    EXPECT_EQ(pCursor, nullptr);
    EXPECT_TRUE(Disposed(pDropped));
    // The cursor is emptied at once, but the slot is filled by a queued message, so it stays empty
    // until the queue runs.
    EXPECT_EQ(Slot(0), nullptr);
    RunQueue();
    ASSERT_NE(Slot(0), nullptr);
    EXPECT_NE(Slot(0), pDropped);
    EXPECT_EQ(Slot(0)->m_resRef, CResourceName("SWORD"));
}

TEST_F(VtxGameContainersTest, SplitsExchangesAndMerges)
{
    // Part of a stack onto the empty cursor, with the slot's identified bit.
    m_container->SetItem(0, NewItem("BOLT", 10, 0));
    CItem* pCursor = nullptr;
    EXPECT_TRUE(Swap(0, pCursor, 3));
    ASSERT_NE(pCursor, nullptr);
    // A split needs no tick: 10 less 3 leaves 7 in the slot, and the new stack of 3 is on the
    // cursor.
    EXPECT_EQ(Slot(0)->GetUsageCount(0), 7);
    EXPECT_EQ(pCursor->GetUsageCount(0), 3);
    EXPECT_EQ(pCursor->m_flags & CItem::FlagIdentified, 0u);
    delete pCursor;

    // The whole stack (all, or as many as it holds) is picked up at once.
    for (uint16_t amount : {uint16_t{0xFFFF}, uint16_t{7}}) {
        // The first pass picks up the 7 left by the split; the second finds the slot empty and
        // puts a fresh stack of 7 there.
        CItem* pStack = Slot(0) != nullptr ? Slot(0) : NewItem("BOLT", 7, 0);
        m_container->SetItem(0, pStack);
        pCursor = nullptr;
        EXPECT_TRUE(Swap(0, pCursor, amount));
        EXPECT_EQ(pCursor, pStack);
        EXPECT_EQ(Slot(0), nullptr);
        delete pCursor;
    }
    // Running the queue shows that no message left by the pickups puts an item back.
    RunQueue();
    EXPECT_EQ(Slot(0), nullptr);

    // 30 onto 20 (maximum 40): 40 and 10 left; 20 onto 20: the cursor empties.
    m_container->SetItem(1, NewItem("ARROW", 20));
    pCursor = NewItem("ARROW", 30);
    EXPECT_TRUE(Swap(1, pCursor));
    EXPECT_EQ(Slot(1)->GetUsageCount(0), 40);
    ASSERT_NE(pCursor, nullptr);
    EXPECT_EQ(pCursor->GetUsageCount(0), 10);
    delete pCursor;
    m_container->SetItem(2, NewItem("ARROW", 20));
    pCursor = NewItem("ARROW", 20);
    CItem* pMerged = pCursor;
    // The amount does not limit a merge: 25 is asked, the cursor holds 20, and 20 + 20 fills the
    // slot to exactly 40.
    EXPECT_TRUE(Swap(2, pCursor, 25));
    EXPECT_EQ(pCursor, nullptr);
    EXPECT_TRUE(Disposed(pMerged));
    EXPECT_EQ(Slot(2)->GetUsageCount(0), 40);

    // Different identified bits: exchanged, not merged.
    CItem* pSlotStack = NewItem("BOLT", 5, CItem::FlagIdentified);
    m_container->SetItem(3, pSlotStack);
    pCursor = NewItem("BOLT", 6, 0);
    // Here too the amount of 2 splits nothing. The slot's stack reaches the cursor at once, and
    // all 6 of the other arrive with the queue.
    EXPECT_TRUE(Swap(3, pCursor, 2));
    EXPECT_EQ(pCursor, pSlotStack);
    delete pCursor;
    RunQueue();
    ASSERT_NE(Slot(3), nullptr);
    EXPECT_EQ(Slot(3)->GetUsageCount(0), 6);
}

TEST_F(VtxGameContainersTest, RefusedContainersAndSlotsLeaveTheCursor)
{
    // The test keeps ownership through the unique_ptr, which holds only as long as every swap
    // below is refused and leaves the item alone.
    std::unique_ptr<CItem> cursor(NewItem("SWORD"));
    CItem* pCursor = cursor.get();
    EXPECT_FALSE(Swap(-1, pCursor));
    EXPECT_EQ(pCursor, cursor.get());
    // An arbitrary starting value: finding 7 afterwards proves that a refused swap does not write
    // the code.
    DWORD dwCode = 7;
    EXPECT_FALSE(Game().SwapItemWithContainer(9999, 0, pCursor, dwCode, 1, 0));
    EXPECT_EQ(dwCode, 7u);
    // An object that is no container.
    const int32_t creature = Add(NewCreature(), 9);
    EXPECT_FALSE(Game().SwapItemWithContainer(creature, 0, pCursor, dwCode, 1, 0));
    EXPECT_EQ(pCursor, cursor.get());
    EXPECT_EQ(Game().GetContainerItemCount(9999), 0);
    EXPECT_EQ(Game().GetContainerType(9999), -1);
}

TEST_F(VtxGameContainersTest, ReadingAndCompacting)
{
    m_container->SetItem(0, NewItem("ARROW", 12));
    m_container->SetItem(1, NewItem("BOLT"));
    m_container->SetItem(2, NewItem("SWORD"));
    // A slot emptied between two items (a slot past the end appends).
    delete m_container->GetItem(1);
    m_container->SetItem(1, nullptr);
    // The count covers slots up to the last item, gaps included, so it is still 3 with two items
    // left.
    EXPECT_EQ(Game().GetContainerItemCount(m_containerId), 3);
    CItem* pItem = nullptr;
    DWORD dwName = 0;
    CResourceName icon;
    CResourceName resRef;
    int16_t nCount = -1;
    EXPECT_EQ(Game().GetContainerItemInfo(m_containerId, 0, pItem, dwName, icon, resRef, nCount),
              CGameObjectRegistry::kDone);
    // The caller gets the slot's own item and not a copy, so it must not delete it.
    EXPECT_EQ(pItem, Slot(0));
    EXPECT_EQ(resRef, CResourceName("ARROW"));
    EXPECT_EQ(nCount, 12);
    EXPECT_EQ(Game().GetContainerItemInfo(m_containerId, 2, pItem, dwName, icon, resRef, nCount),
              CGameObjectRegistry::kDone);
    EXPECT_EQ(nCount, 0);   // not stackable
    // The outputs still hold the sword from slot 2, so the checks prove that an empty slot
    // overwrites them with blanks.
    Game().GetContainerItemInfo(m_containerId, 1, pItem, dwName, icon, resRef, nCount);
    EXPECT_EQ(pItem, nullptr);
    EXPECT_EQ(dwName, 0xFFFFFFFFu);
    EXPECT_TRUE(resRef.IsEmpty());
    EXPECT_EQ(Game().GetContainerType(m_containerId), 0);

    // Compacting closes the gap and keeps the order: the sword moves from slot 2 to slot 1 and the
    // count drops to 2.
    Game().CompactContainer(m_containerId);
    EXPECT_EQ(Game().GetContainerItemCount(m_containerId), 2);
    EXPECT_EQ(Slot(1)->m_resRef, CResourceName("SWORD"));
}

} // namespace
