// The container panel's controls: taking money and items (stacking, no room,
// scrolling the character side to the slot), giving items back (scrolling
// the container side to the first empty slot), the slots' tooltips, and the
// two scroll bars' steps and knob.
#include "kelvor/screen/WorldRig.h"

#include "game/CItem.h"
#include "object/CGameContainer.h"
#include "worldscreen/ZvVtxScreenWorldControls.h"
#include "ui/controls/Caption.h"

#include "fixtures/GameFormatWriter.h"
#include "kelvor/ui/UITestSupport.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace containerpaneltest {

using fixtures::AbilityFileWriter;

// Each test places items by hand, drives a control of the panel directly, and reads the result
// back from the looter's equipment, the container, the gold or the two scroll offsets kept in
// m_world. The fixture first registers a container, names it and a party member in the game as the
// container in use and its user, and marks the panel as the open popup. Ids from 10 on are the
// character side: with row offset r, id 10 + i shows personal slot 22 + 2r + i. Click also runs
// the message queue, so a transfer is complete when it returns.
constexpr uint32_t kGoldCaption = 0x10000036;
// The numbers differ from each other and from the empty-slot tooltips 4273 and 4275, so a tooltip
// tells which item a slot has read.
constexpr DWORD kCopperName = 901;
constexpr DWORD kArrowName = 902;
constexpr DWORD kSwordName = 903;

// An item of a maximum stack with an inventory icon and a name.
std::string ItemFile(uint16_t maxStack, const char* icon, DWORD name)
{
    // The stack limit goes at offset 56 and the icon name at 58; the limits given in SetUp are
    // what the merging tests count against.
    AbilityFileWriter item = AbilityFileWriter::Item();
    item.SetHeader32(8, name).SetHeader32(12, 0xFFFFFFFF).SetHeader16(28, 5).SetHeader16(56, maxStack);
    item.SetHeaderName(58, icon).SetHeader32(76, 1);
    item.AddAbility(0, 0);
    return item.Bytes();
}

// Holds the looter and the container by id, because the panel finds both through ids stored in the
// game; the raw container pointer is a shortcut for the tests.
class ContainerPanelTest : public WorldRigTest {
protected:
    void SetUp() override
    {
        WorldRigTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // code below would go on with a rig that is not complete.
        if (HasFatalFailure())
            return;
        m_dir.WriteFile("items/COPPER.ITM", ItemFile(5000, "ICOPPER", kCopperName));
        m_dir.WriteFile("items/ARROW.ITM", ItemFile(40, "IARROW", kArrowName));
        m_dir.WriteFile("items/SWORD.ITM", ItemFile(1, "ISWORD", kSwordName));
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\items\\", TRUE));

        m_looter = AddPartyMember({300, 300});
        m_container = new CGameContainer;
        // Add writes the new id into m_containerId, so the container's own id and the game's can
        // only be set after it.
        ASSERT_EQ(m_game->m_objectRegistry.Add(&m_containerId, m_container, INFINITE), CGameObjectRegistry::kDone);
        m_container->m_id = m_containerId;
        m_game->m_containerId = m_containerId;
        m_game->m_containerUserId = m_looter;
        m_world->m_popupPanelId = CZvVtxScreenWorld::PanelContainer;
    }

    static CItem* NewItem(const char* name, int16_t count = 1)
    {
        // The count comes back as GetUsageCount(0). The item is a bare allocation that the caller
        // must put into a slot or the container.
        return new CItem(CResourceName(name), count, 0, 0, 0, CItem::FlagIdentified);
    }
    template <class T> T* Control(uint32_t id)
    {
        // The result is null when the panel or the control is missing and also when the control is
        // of another type, so a wrong id shows up as a failed null check.
        CUILayoutPanel* pPanel = Panel(CZvVtxScreenWorld::PanelContainer);
        return pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(id)) : nullptr;
    }
    CUIControlButtonWorldContainerSlot* Slot(uint32_t id) { return Control<CUIControlButtonWorldContainerSlot>(id); }
    CUIControlScrollBarWorldContainer* Bar(uint32_t id) { return Control<CUIControlScrollBarWorldContainer>(id); }
    void Click(uint32_t id)
    {
        CUIControlButtonWorldContainerSlot* pSlot = Slot(id);
        ASSERT_NE(pSlot, nullptr) << id;
        pSlot->OnLButtonClick(0, 0);
        // Items given to the container arrive through the queue.
        m_app->m_cMessageQueue.RunMessages();
    }
    // Gives the slot itself by reference, so a test can read or replace it. Assigning does not
    // free the item held before, which is why tests delete that one first.
    CItem*& Personal(int slot) { return Creature(m_looter)->m_equipment.m_items[slot]; }
    // Fills every personal slot 22..41 with a sword.
    void FillPersonalSlots()
    {
        for (int slot = 22; slot <= 41; ++slot)
            Personal(slot) = NewItem("SWORD");
    }
    // Looks the pointer up in the game's list of disposable items without reading the item, so it
    // shows that a used-up item was handed over there.
    bool Disposed(CItem* pItem) { return m_game->m_disposableItems.Find(pItem) != nullptr; }
    std::string GoldText()
    {
        CString sText;
        Control<CUIControlCaption>(kGoldCaption)->GetText(sText);
        return static_cast<LPCSTR>(sText);
    }

    int32_t m_looter = -1;
    CGameContainer* m_container = nullptr;
    int32_t m_containerId = -1;
};

} // namespace containerpaneltest

using namespace containerpaneltest;

// ---- Taking ----

TEST_F(ContainerPanelTest, TakingCopperAddsItsCountToTheGoldAndTheItemIsGone)
{
    // 100 + 37 = 137 must appear both in the party's gold and in the caption, and the loop over
    // the personal slots makes sure the coins were not also stored as an item.
    CItem* pCopper = NewItem("COPPER", 37);
    m_container->SetItem(0, pCopper);
    m_game->m_partyGold = 100;
    Click(0);
    EXPECT_EQ(m_game->GetPartyGold(), 137);
    EXPECT_EQ(GoldText(), "137");
    EXPECT_TRUE(Disposed(pCopper));
    EXPECT_EQ(m_container->GetItem(0), nullptr);
    for (int slot = 22; slot <= 41; ++slot)
        EXPECT_EQ(Personal(slot), nullptr) << slot;
}

TEST_F(ContainerPanelTest, ATakenItemMergesIntoAStackWithRoomElseTakesTheFirstEmptySlot)
{
    // A full stack first, then one with room: the item joins the second.
    Personal(22) = NewItem("ARROW", 40);
    Personal(23) = NewItem("SWORD");
    Personal(24) = NewItem("ARROW", 30);
    // 30 + 10 = 40 is exactly the arrow limit, so a merge that just fills the stack is allowed.
    // The full stack in 22 is passed over rather than ending the search, and the empty slot 25
    // stays empty.
    CItem* pTaken = NewItem("ARROW", 10);
    m_container->SetItem(0, pTaken);
    Click(0);
    EXPECT_EQ(Personal(24)->GetUsageCount(0), 40);
    EXPECT_EQ(Personal(22)->GetUsageCount(0), 40);
    EXPECT_EQ(Personal(25), nullptr);
    EXPECT_TRUE(Disposed(pTaken));
    EXPECT_EQ(m_container->GetItem(0), nullptr);

    // A stack that would overflow is not merged into: the first empty slot.
    m_container->SetItem(0, NewItem("ARROW", 5));
    Click(0);
    EXPECT_EQ(Personal(24)->GetUsageCount(0), 40);
    ASSERT_NE(Personal(25), nullptr);
    EXPECT_EQ(Personal(25)->GetUsageCount(0), 5);

    // An item that does not stack goes to the first empty slot.
    CItem* pSword = NewItem("SWORD");
    m_container->SetItem(1, pSword);
    Click(1);
    // Comparing pointers shows that the item itself moves and is not replaced by a copy.
    EXPECT_EQ(Personal(26), pSword);
    EXPECT_EQ(m_container->GetItem(1), nullptr);
}

TEST_F(ContainerPanelTest, WithNoRoomAnywhereTheItemGoesBackToItsContainerSlot)
{
    FillPersonalSlots();
    delete Personal(30);
    // The only stack of arrows has room for 2, but 38 + 5 = 43 is over 40. The taken stack is not
    // split: all 5 return to index 1 and the stack in slot 30 keeps its 38.
    Personal(30) = NewItem("ARROW", 38);
    m_container->SetItem(0, NewItem("SWORD"));
    m_container->SetItem(1, NewItem("ARROW", 5));
    Click(1);
    ASSERT_NE(m_container->GetItem(1), nullptr);
    EXPECT_EQ(m_container->GetItem(1)->m_resRef, CResourceName("ARROW"));
    EXPECT_EQ(m_container->GetItem(1)->GetUsageCount(0), 5);
    EXPECT_EQ(Personal(30)->GetUsageCount(0), 38);
    EXPECT_EQ(m_container->GetItemCount(), 2);
}

TEST_F(ContainerPanelTest, ATakenItemOutsideTheShownRowsScrollsTheCharacterSide)
{
    // Free slots: 31 (row 4) and then 41 (row 9, shown from row 8 at most).
    FillPersonalSlots();
    // A slot's row is (slot - 22) / 2, so 31 is in row 4 and 41 in row 9. Two rows are shown out
    // of ten, so the offset ends at 8, where row 9 is the lower one.
    delete Personal(31);
    Personal(31) = nullptr;
    delete Personal(41);
    Personal(41) = nullptr;
    m_container->SetItem(0, NewItem("SWORD"));
    m_container->SetItem(1, NewItem("SWORD"));
    Click(0);
    EXPECT_NE(Personal(31), nullptr);
    EXPECT_EQ(m_world->m_containerPartyRow, 4);
    Click(1);
    EXPECT_NE(Personal(41), nullptr);
    EXPECT_EQ(m_world->m_containerPartyRow, 8);

    // A slot in the shown rows leaves the view alone.
    delete Personal(38);
    Personal(38) = nullptr;
    m_container->SetItem(2, NewItem("SWORD"));
    Click(2);
    EXPECT_NE(Personal(38), nullptr);
    EXPECT_EQ(m_world->m_containerPartyRow, 8);
}

TEST_F(ContainerPanelTest, ASlotClickDoesNothingWhileTheLooterCanNotBeRead)
{
    m_container->SetItem(0, NewItem("SWORD"));
    // No object is registered under this id, so the looter can not be found and the item must stay
    // where it is instead of being lost between the two sides.
    m_game->m_containerUserId = 999999;
    Click(0);
    EXPECT_NE(m_container->GetItem(0), nullptr);
}

// ---- Giving ----

TEST_F(ContainerPanelTest, AGivenItemGoesToTheFirstEmptyContainerSlotScrollingTheContainerSide)
{
    // Seven items fill indexes 0 to 6, so the given one lands at 7. With three slots to a row that
    // is row 7 / 3 = 2, the offset expected below.
    for (int16_t n = 0; n < 7; ++n)
        m_container->SetItem(n, NewItem("SWORD"));
    Personal(22) = NewItem("ARROW", 12);
    Click(10);
    EXPECT_EQ(Personal(22), nullptr);
    EXPECT_EQ(m_world->m_containerRow, 2);
    ASSERT_EQ(m_container->GetItemCount(), 8);
    ASSERT_NE(m_container->GetItem(7), nullptr);
    EXPECT_EQ(m_container->GetItem(7)->m_resRef, CResourceName("ARROW"));
    EXPECT_EQ(m_container->GetItem(7)->GetUsageCount(0), 12);

    // A hole among the shown rows is filled without scrolling.
    m_world->m_containerRow = 0;
    delete m_container->GetItem(4);
    // The container still holds the pointer just deleted, so the slot must be cleared before
    // anything reads it.
    m_container->SetItem(4, nullptr);
    Personal(23) = NewItem("SWORD");
    // At offset 0 id 11 stands for slot 23; any other offset would make the click below reach a
    // different slot.
    m_world->m_containerPartyRow = 0;
    Click(11);
    EXPECT_EQ(Personal(23), nullptr);
    EXPECT_NE(m_container->GetItem(4), nullptr);
    EXPECT_EQ(m_world->m_containerRow, 0);
}

TEST_F(ContainerPanelTest, ClickingAnEmptyCharacterSlotMovesNothing)
{
    m_container->SetItem(0, NewItem("SWORD"));
    // With the offset at 0 this is slot 24, which nothing has filled. The count would change if an
    // empty slot were passed on as an item.
    Click(12);
    EXPECT_EQ(m_container->GetItemCount(), 1);
    EXPECT_EQ(m_world->m_containerRow, 0);
}

// ---- Tooltips ----

TEST_F(ContainerPanelTest, EmptySlotsHaveTheirSidesTooltipAndFilledOnesTheItemsName)
{
    m_container->SetItem(0, NewItem("SWORD"));
    Personal(23) = NewItem("ARROW", 7);
    struct Case {
        uint32_t id;
        int32_t tooltip;
        bool hasItem;
        const char* icon;
        // The count shown on the button, not the item's own: a single sword gives 0, a stack of 7
        // arrows gives 7.
        int16_t count;
    };
    const Case cases[] = {
        {0, static_cast<int32_t>(kSwordName), true, "ISWORD", 0},
        {1, 4273, false, "", 0},
        {10, 4275, false, "", 0},
        {11, static_cast<int32_t>(kArrowName), true, "IARROW", 7},
    };
    for (const Case& c : cases) {
        CUIControlButtonWorldContainerSlot* pSlot = Slot(c.id);
        ASSERT_NE(pSlot, nullptr) << c.id;
        pSlot->m_bVisible = 1;
        pSlot->m_bActive = 1;
        // Starting from 0 means that a countdown above 0 afterwards comes from UpdateTooltip. The
        // empty slots had no item before either, so nothing changes for them.
        pSlot->m_nRedrawCountdown.store(0);
        pSlot->UpdateTooltip(FALSE);
        EXPECT_EQ(pSlot->m_nTooltipRef, c.tooltip) << c.id;
        EXPECT_EQ((pSlot->m_nFlags & CUIControlButtonWorldContainerSlot::FlagHasItem) != 0, c.hasItem) << c.id;
        EXPECT_EQ(pSlot->m_cIcon, CResourceName(c.icon)) << c.id;
        EXPECT_EQ(pSlot->m_nCount, c.count) << c.id;
        // A changed slot is redrawn; an unchanged one is not.
        EXPECT_EQ(pSlot->m_nRedrawCountdown.load() > 0, c.hasItem) << c.id;
    }

    // The character side follows its scroll offset: row 1 shows slots 24..27.
    m_world->m_containerPartyRow = 1;
    // Id 11 now stands for slot 22 + 2 + 1 = 25, which is empty, so the arrow's name from slot 23
    // must give way to the empty tooltip.
    Slot(11)->UpdateTooltip(FALSE);
    EXPECT_EQ(Slot(11)->m_nTooltipRef, 4275);
}

// ---- Scroll bars ----

TEST_F(ContainerPanelTest, LineAndPageStepsStopAtBothEnds)
{
    // Seven items: three container rows.
    for (int16_t n = 0; n < 7; ++n)
        m_container->SetItem(n, NewItem("SWORD"));
    struct Case {
        uint32_t bar;
        // A pointer to member lets one loop check both bars, each against the offset it moves.
        int32_t CZvVtxScreenWorld::*offset;
        int32_t last;
    };
    const Case cases[] = {
        {52, &CZvVtxScreenWorld::m_containerRow, 3},
        {53, &CZvVtxScreenWorld::m_containerPartyRow, 8},
    };
    for (const Case& c : cases) {
        CUIControlScrollBarWorldContainer* pBar = Bar(c.bar);
        ASSERT_NE(pBar, nullptr) << c.bar;
        int32_t& offset = m_world->*c.offset;
        offset = 0;
        pBar->ScrollUp();
        pBar->PageUp();
        EXPECT_EQ(offset, 0) << c.bar;
        pBar->ScrollDown();
        EXPECT_EQ(offset, 1) << c.bar;
        pBar->PageDown();
        EXPECT_EQ(offset, 3) << c.bar;
        // A line step is 1 and a page step 2. The character bar goes 3, 5, 7 and then 8 rather
        // than 9, while the container bar is already at its end of 3; the further pages must not
        // pass either end.
        for (int i = 0; i < 6; ++i)
            pBar->PageDown();
        EXPECT_EQ(offset, c.last) << c.bar;
        pBar->ScrollDown();
        EXPECT_EQ(offset, c.last) << c.bar;
        pBar->PageUp();
        EXPECT_EQ(offset, c.last - 2) << c.bar;
        pBar->ScrollUp();
        EXPECT_EQ(offset, c.last - 3) << c.bar;
    }
}

TEST_F(ContainerPanelTest, AKnobMoveSetsTheOffsetInProportionAndABarWithoutTrackMovesNothing)
{
    for (int16_t n = 0; n < 7; ++n)
        m_container->SetItem(n, NewItem("SWORD"));
    CUIControlScrollBarWorldContainer* pContainerBar = Bar(52);
    CUIControlScrollBarWorldContainer* pCharacterBar = Bar(53);
    ASSERT_NE(pContainerBar, nullptr);
    ASSERT_NE(pCharacterBar, nullptr);

    // The offset is the end offset times the knob position over the track length, in whole
    // numbers: 8 * 30 / 80 = 3 here, and 3 * 60 / 80 = 2.25 is cut to 2 for the container bar.
    pCharacterBar->m_nTrackLength = 80;
    pCharacterBar->m_nKnobPosition = 30;
    pCharacterBar->OnKnobMoved();
    EXPECT_EQ(m_world->m_containerPartyRow, 8 * 30 / 80);
    pContainerBar->m_nTrackLength = 80;
    pContainerBar->m_nKnobPosition = 60;
    pContainerBar->OnKnobMoved();
    EXPECT_EQ(m_world->m_containerRow, 3 * 60 / 80);

    // A track of no length leaves the offsets as they are.
    for (int16_t length : {int16_t{0}, int16_t{-12}}) {
        // A length of 0 would divide by zero, and -12 would give negative offsets, 3 * 5 / -12 =
        // -1 and 8 * 30 / -12 = -20. Both offsets must therefore keep the 2 and 3 set above.
        pContainerBar->m_nTrackLength = length;
        pContainerBar->m_nKnobPosition = 5;
        pContainerBar->OnKnobMoved();
        EXPECT_EQ(m_world->m_containerRow, 2) << length;
        pCharacterBar->m_nTrackLength = length;
        pCharacterBar->OnKnobMoved();
        EXPECT_EQ(m_world->m_containerPartyRow, 3) << length;
    }
}

// ---- Done ----

TEST_F(ContainerPanelTest, DoneClosesThePanel)
{
    auto* pDone = Control<CUIControlButtonWorldContainerDone>(51);
    ASSERT_NE(pDone, nullptr);
    pDone->OnLButtonClick(0, 0);
    // Only leaving the container panel is checked, not which panel id replaces it.
    EXPECT_NE(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelContainer);
}

// ---- Pressing ----

namespace containerpaneltest {

// The listener is a plain function pointer and can capture nothing, so the sounds are kept in a
// static list. It outlives a single test and has to be cleared before use.
std::vector<std::string>& PressSounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

void RecordPressSound(const char* szSound)
{
    // The text is copied into a string, so the caller's pointer need not stay valid after the
    // call.
    PressSounds().push_back(szSound);
}

} // namespace containerpaneltest

TEST_F(ContainerPanelTest, PressingASlotTakesThePointerWithoutTheClickSound)
{
    CUIControlButtonWorldContainerSlot* pSlot = Slot(3);
    ASSERT_NE(pSlot, nullptr);
    PressSounds().clear();
    g_pfnInterfaceSoundListener.store(&RecordPressSound);
    pSlot->m_bActive = 1;
    pSlot->OnLButtonDown(0, 0);
    EXPECT_EQ(pSlot->m_bPressed, 1);
    EXPECT_EQ(m_world->m_manager.GetCaptureControl(), pSlot);
    EXPECT_TRUE(PressSounds().empty());
    // Done, a plain button, sounds.
    auto* pDone = Control<CUIControlButtonWorldContainerDone>(51);
    ASSERT_NE(pDone, nullptr);
    pDone->m_bActive = 1;
    pDone->OnLButtonDown(0, 0);
    // The listener is global, so it is taken out again before later presses can add to the list.
    // The one sound left is that of Done, since the list was still empty after the slot's press.
    g_pfnInterfaceSoundListener.store(nullptr);
    EXPECT_EQ(PressSounds().size(), 1u);

    // A disabled slot takes no press.
    m_world->m_manager.ReleaseCapture();
    pSlot->m_bPressed = 0;
    pSlot->m_bEnabled = 0;
    pSlot->OnLButtonDown(0, 0);
    EXPECT_EQ(pSlot->m_bPressed, 0);
    EXPECT_EQ(m_world->m_manager.GetCaptureControl(), nullptr);
}

// ---- Picture ----

TEST_F(ContainerPanelTest, ThePictureDrawsItsNamedCellsAtTheControlAndNothingWithoutAName)
{
    auto* pPicture = Control<CUIControlButtonWorldContainerPicture>(50);
    ASSERT_NE(pPicture, nullptr);
    IDirectDraw* dd = nullptr;
    ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(dd));
    IDirectDrawSurface* back = ddtest::MakeSurface(dd, 1280, 800, ddtest::k565);
    ASSERT_NE(back, nullptr);
    // A display mode whose single surface is the test's own, so what the control draws can be read
    // back from it. It lives on the stack, so the world's pointer to it must be put back before
    // the test returns.
    uitest::TableMode<1> mode;
    mode.m_table[0] = back;
    mode.ReadPixelFormat(ddtest::PixelFormatOf(ddtest::k565));
    CDisplayMode* pSaved = m_world->m_videoMode;
    m_world->m_videoMode = &mode;
    pPicture->m_bVisible = 1;
    pPicture->m_bActive = 1;
    const RECT r = pPicture->GetScreenRect();
    auto drawnAt = [&](LONG x, LONG y) {
        // The surface is blacked out before each render, so a coloured pixel can only come from
        // the render that follows. The index y * 1280 + x relies on the surface being 1280 wide.
        ddtest::WritePixels(back, [](int, int) { return DWORD{0}; });
        pPicture->Render(TRUE);
        return ddtest::ReadPixels(back)[static_cast<size_t>(y * 1280 + x)];
    };

    EXPECT_EQ(drawnAt(r.left + 1, r.top + 1), DWORD{0});
    pPicture->SetPicture(CResourceName("AMGENB1"));
    const uint32_t rgb = fixtures::WorldCellColour("AMGENB1", 0, 0);
    // The cell's colour is packed into the surface's 565 format first, because the pixels read
    // back have only that precision.
    EXPECT_EQ(drawnAt(r.left + 1, r.top + 1),
              ddtest::Pack(ddtest::k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    // One pixel left of the control stays black, so the picture starts at the control's edge and
    // not before it.
    EXPECT_EQ(drawnAt(r.left - 1, r.top + 1), DWORD{0});

    // The world gets its own mode back before the surface behind the temporary one is released.
    m_world->m_videoMode = pSaved;
    uitest::ReleaseDirectDraw(dd, {back});
}
