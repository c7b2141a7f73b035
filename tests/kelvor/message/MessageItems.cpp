// Runs of the item, container, door and creature-state messages.
#include "MessageTestSupport.h"

#include "area/CGameArea.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "kelvor/game/FeedbackShown.h"

#include <gtest/gtest.h>

namespace {

// The world screen as the current screen (where the feedback shows),
// recording the hooks the item messages call instead of running them.
struct RecordingScreen : CZvVtxScreenWorld {
    void RefreshCharacter(int32_t nObjectId) override { refreshed.push_back(nObjectId); }
    void OnPartyGoldChanged() override { ++goldChanges; }
    void InvalidateItemSlot(int32_t, int32_t nSlot) override { itemSlots.push_back(nSlot); }
    std::vector<int32_t> refreshed;
    std::vector<int32_t> itemSlots;
    int goldChanges = 0;
};

class MessageItemsTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_screen = new RecordingScreen;   // the application owns it
        m_app->m_pScreenWorld = m_screen;
        feedbacktest::ShowFeedbackOnWorld(*m_app);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen = nullptr;
        MessageTest::TearDown();
    }
    static CItem* NewItem(const char* name)
    {
        CItem* pItem = new CItem;
        pItem->m_resRef = CResourceName(name);
        return pItem;
    }
    // The letters of the queued messages, in order.
    std::string Queued()
    {
        std::string letters;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
            letters += static_cast<char>(m_app->m_cMessageQueue.m_list.GetNext(pos)->GetMsgSubType());
        return letters;
    }
    int DisposableCount() { return Game().m_disposableItems.GetCount(); }

    RecordingScreen* m_screen = nullptr;
};

TEST_F(MessageItemsTest, GiveItemFillsTheFirstFreeInventorySlotOrDropsIt)
{
    CGameSprite* pMember = NewCreature();
    CGameSprite* pStranger = NewCreature();
    const int32_t member = Add(pMember, 1);
    const int32_t stranger = Add(pStranger, 2);
    Game().m_partyIds[0] = member;
    Game().m_partyCount = 1;
    pMember->m_equipment.m_items[22] = NewItem("RING");
    CItem gift;
    gift.m_resRef = CResourceName("GEM");

    CMessageGiveItem(gift, member, member).Run();
    ASSERT_NE(pMember->m_equipment.m_items[23], nullptr);
    EXPECT_EQ(pMember->m_equipment.m_items[23]->m_resRef, "GEM");
    // The inventory message it posts (kind 3) only informs other machines.
    EXPECT_EQ(Queued(), "");
    EXPECT_EQ(m_screen->refreshed, std::vector<int32_t>{member});
    m_app->m_cMessageQueue.RemoveAll();

    // All twenty full: dropped, with the "inventory full" remark over a
    // party member only. These creatures stand in no area, so no ground pile
    // takes the item and the drop deletes it; the remark floats in the
    // visible area.
    CGameArea visible(0);
    Game().m_areaSlots[0] = &visible;
    Game().m_visibleAreaIndex = 0;
    for (CGameSprite* pCreature : {pMember, pStranger})
        for (int slot = 22; slot <= 41; ++slot)
            if (pCreature->m_equipment.m_items[slot] == nullptr)
                pCreature->m_equipment.m_items[slot] = NewItem("ROCK");
    CMessageGiveItem(gift, stranger, stranger).Run();
    EXPECT_EQ(DisposableCount(), 0);
    EXPECT_EQ(visible.floatingTexts.GetCount(), 0);
    CMessageGiveItem(gift, member, member).Run();
    EXPECT_EQ(DisposableCount(), 0);
    EXPECT_EQ(visible.floatingTexts.GetCount(), 1);
    EXPECT_EQ(feedbacktest::Remarks(visible, member).size(), 1u);
    EXPECT_EQ(Queued(), "");
    EXPECT_EQ(m_screen->refreshed.size(), 3u);
    Game().DestroyDisposableItems();
    Game().m_areaSlots[0] = nullptr;
}

TEST_F(MessageItemsTest, ContainerSlotsAndContents)
{
    CGameContainer* pContainer = new CGameContainer;
    const int32_t container = Add(pContainer, 1);
    pContainer->SetItem(0, NewItem("A"));
    pContainer->SetItem(1, NewItem("B"));
    pContainer->SetItem(2, NewItem("C"));

    // An empty name empties the slot; the container's own item is given
    // back to the caller's bookkeeping, so it is deleted here.
    CItem* pOld = pContainer->GetItem(1);
    CMessageContainerItems(1, 0, nullptr, container, container).Run();
    delete pOld;
    EXPECT_EQ(pContainer->GetItem(1), nullptr);
    CItem item;
    item.m_resRef = CResourceName("D");
    CMessageContainerItems(3, 1, &item, container, container).Run();
    EXPECT_EQ(pContainer->GetItemCount(), 3);   // compacted: A, C, D
    EXPECT_EQ(pContainer->GetItem(2)->m_resRef, "D");
    EXPECT_EQ(Queued(), "");

    // A received contents message with one slot: the rest are emptied and
    // their items go to the disposable list.
    fixtures::ItemFields fields;
    fields.name = "E";
    std::unique_ptr<CMessage> contents =
        Read('N', fixtures::PayloadBuilder().Reference(kOwner, 1).I16(1).I16(1).I16(0).Item(fields).Frame('N'));
    ASSERT_NE(contents, nullptr);
    contents->Run();
    EXPECT_EQ(pContainer->GetItem(0)->m_resRef, "E");
    EXPECT_EQ(pContainer->GetItem(1), nullptr);
    EXPECT_EQ(pContainer->GetItem(2), nullptr);
    EXPECT_EQ(DisposableCount(), 3);
    contents.reset();   // the container keeps "E"
    EXPECT_EQ(pContainer->GetItem(0)->m_resRef, "E");
    Game().DestroyDisposableItems();

    // One whose target is gone deletes the items it made with itself.
    std::unique_ptr<CMessage> orphan =
        Read('N', fixtures::PayloadBuilder().Reference(kOwner, 77).I16(1).I16(1).I16(0).Item(fields).Frame('N'));
    ASSERT_NE(orphan, nullptr);
    orphan->Run();

    CMessageContainerStatus(0x24, 1, 2, container, container).Run();
    EXPECT_EQ(pContainer->m_flags, 0x24u);
    EXPECT_EQ(pContainer->m_trapDetected, 1);
    EXPECT_EQ(pContainer->m_trapped, 2);
}

// A slot another machine sets replaces an item that only the container
// held: it goes to the disposable list (here the exchange's cursor would
// have taken it, and the run leaves it alone).
TEST_F(MessageItemsTest, AReceivedSlotHandsTheItemItReplacesToTheDisposableList)
{
    CGameContainer* pContainer = new CGameContainer;
    const int32_t container = Add(pContainer, 1);
    pContainer->SetItem(0, NewItem("A"));
    CItem* pB = NewItem("B");
    pContainer->SetItem(1, pB);

    fixtures::ItemFields fields;
    fields.name = "E";
    std::unique_ptr<CMessage> slot =
        Read('M', fixtures::PayloadBuilder().Reference(kOwner, 1).I16(1).U8(0).Item(fields).Frame('M'));
    ASSERT_NE(slot, nullptr);
    slot->Run();
    EXPECT_EQ(pContainer->GetItem(1)->m_resRef, "E");
    ASSERT_EQ(DisposableCount(), 1);
    EXPECT_EQ(Game().m_disposableItems.GetHead(), pB);
    Game().DestroyDisposableItems();

    CItem* pKept = pContainer->GetItem(0);
    CItem item;
    item.m_resRef = CResourceName("F");
    CMessageContainerItems(0, 0, &item, container, container).Run();
    EXPECT_EQ(DisposableCount(), 0);
    delete pKept;
}

// A received contents message may declare thousands of slots: they are all
// set first and the container (here a ground pile, whose icons are chosen
// over its whole list) is refreshed once, not once per slot.
TEST_F(MessageItemsTest, AContentsMessageOfManySlotsRefreshesItsContainerOnce)
{
    CGameContainer* pPile = new CGameContainer;
    pPile->m_containerType = CGameContainer::TYPE_PILE;
    const int32_t pile = Add(pPile, 1);
    pPile->SetItem(0, NewItem("A"));
    m_screen->itemSlots.clear();

    fixtures::ItemFields fields;
    fields.name = "E";
    const int16_t kSlots = 20000;
    std::unique_ptr<CMessage> contents = Read(
        'N', fixtures::PayloadBuilder().Reference(kOwner, 1).I16(kSlots).I16(1).I16(kSlots - 1).Item(fields).Frame('N'));
    ASSERT_NE(contents, nullptr);
    contents->Run();
    EXPECT_EQ(pPile->GetItemCount(), kSlots);
    EXPECT_EQ(pPile->GetItem(0), nullptr);
    ASSERT_NE(pPile->GetItem(kSlots - 1), nullptr);
    EXPECT_EQ(pPile->GetItem(kSlots - 1)->m_resRef, "E");
    EXPECT_EQ(m_screen->itemSlots, std::vector<int32_t>{-1});
    EXPECT_EQ(DisposableCount(), 1);
    Game().DestroyDisposableItems();
    (void)pile;
}

TEST_F(MessageItemsTest, DestroyItemEmptiesTheSlotAndAlwaysPostsTheInventory)
{
    CGameSprite* pCreature = NewCreature();
    const int32_t creature = Add(pCreature, 1);
    CMessageDestroyItem(30, creature, creature).Run();
    EXPECT_EQ(m_screen->refreshed, std::vector<int32_t>{creature});

    // The selected weapon slot: the best melee weapon is looked for again.
    // These items have no resource, so no melee ability: the fist is asked
    // for, and with no usable fist the selection falls back to where it was.
    pCreature->m_equipment.m_items[43] = NewItem("AXE");
    pCreature->m_equipment.m_items[45] = NewItem("MACE");
    pCreature->m_equipment.m_selectedWeapon = 43;
    CMessageDestroyItem(43, creature, creature).Run();
    EXPECT_EQ(pCreature->m_equipment.m_items[43], nullptr);
    EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, 43);
    pCreature->m_equipment.m_selectedWeapon = 45;
    EXPECT_EQ(DisposableCount(), 1);
    // Another slot leaves the selection alone; numbers outside 0..46 do
    // nothing at all.
    pCreature->m_equipment.m_items[22] = NewItem("GEM");
    CMessageDestroyItem(22, creature, creature).Run();
    EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, 45);
    EXPECT_EQ(m_screen->refreshed.size(), 3u);
    for (int16_t slot : {-1, 47, 300})
        CMessageDestroyItem(slot, creature, creature).Run();
    EXPECT_EQ(m_screen->refreshed.size(), 3u);
    Game().DestroyDisposableItems();
}

TEST_F(MessageItemsTest, DoorsOpenOnBehalfOfTheirCallerAndTakeWholeStates)
{
    CGameDoor* pDoor = new CGameDoor;
    const int32_t door = Add(pDoor, 1);
    const int32_t actor = Add(NewCreature(), 2);

    // Already closed: nothing changes, and a gone caller is not looked at.
    CMessageSetDoorOpen(0, 0x7FFF0000, door).Run();
    EXPECT_EQ(pDoor->m_flags, 0u);
    CMessageSetDoorOpen(1, 0x7FFF0000, door).Run();
    EXPECT_EQ(pDoor->m_flags, 0u);
    CMessageSetDoorOpen(1, actor, door).Run();
    EXPECT_EQ(pDoor->m_flags, CGameDoor::FLAG_OPEN);

    pDoor->m_flags = 0x9;
    pDoor->m_trapped = 1;
    CMessageDoorStatus status(pDoor, door, door);
    EXPECT_EQ(status.m_open, 1);
    EXPECT_EQ(status.m_flags, 0x9u);
    // Built without a door: closes the target and clears its state.
    CMessageDoorStatus(nullptr, door, door).Run();
    EXPECT_EQ(pDoor->m_flags, 0u);
    EXPECT_EQ(pDoor->m_trapped, 0);
    status.Run();
    EXPECT_EQ(pDoor->m_flags, 0x9u);
}

TEST_F(MessageItemsTest, CreatureStateMessagesChangeCreaturesOnly)
{
    CGameSprite* pCreature = NewCreature();
    const int32_t creature = Add(pCreature, 1);
    CGameDoor* pDoor = new CGameDoor;
    const int32_t door = Add(pDoor, 2);
    for (int32_t id : {creature, door}) {
        CMessageSetActive(0, 1, id, id).Run();
        CMessageSetUpdateMask(7, id, id).Run();
        CMessageBlockTriggers(75, id, id).Run();
        CMessageSetLeaving(id, id).Run();
    }
    EXPECT_EQ(pCreature->m_aiActive, 0);
    EXPECT_EQ(pCreature->m_renderActive, 1);
    EXPECT_EQ(pCreature->m_updateMask, 7);
    EXPECT_EQ(pCreature->m_dialogueHoldTicks, 75);
    EXPECT_EQ(pCreature->m_leavingArea, 1);
    EXPECT_EQ(pDoor->m_updateMask, 1);
}

} // namespace
