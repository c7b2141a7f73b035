// The inventory's panel 3 controls: the slot buttons (press, drag, release,
// double click, right click, highlight, what they show), the figure and the
// ground slots' scroll bar.
//
// The mouse goes straight to the screen's panel manager, with the screen's
// last mouse point set as its own handlers set it.
//
// The buttons hand their work to the screen's item moves, slot table,
// pop-up stack, ground piles and hit tests, which run as they do in play.

#include "kelvor/screen/InventoryRig.h"

#include "animation/zvanimation.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "charscreens/VtxScreenInventory.h"
#include "charscreens/VtxScreenInventoryControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace invslotbuttonstest {

constexpr int32_t kBackpackSlot = 22;     // control 24
constexpr int32_t kRightRingSlot = 6;     // control 2
constexpr int32_t kFirstQuiverSlot = 11;  // control 19
constexpr int32_t kFirstWeaponSlot = 43;  // control 10
constexpr int32_t kFistSlot = 10;
constexpr uint32_t kRingTooltip = 4269;
constexpr uint32_t kBackpackTooltip = 4275;
constexpr uint32_t kGroundTooltip = 4273;
constexpr uint32_t kRingName = 7001;
constexpr uint32_t kWrongSlot = 50537;
// Usability bit that bars a human.
constexpr uint32_t kBarsHumans = 0x8000000;

inventoryrig::ItemDesc Ring(uint32_t usability = 0)
{
    inventoryrig::ItemDesc s;
    s.name = usability == 0 ? "RING1" : "RING2";
    s.type = 10;
    s.nameRef = kRingName;
    s.identifiedNameRef = kRingName;
    s.usability = usability;
    return s;
}

inventoryrig::ItemDesc Sword()
{
    inventoryrig::ItemDesc s;
    s.name = "SWORD1";
    s.type = 20;
    return s;
}

inventoryrig::ItemDesc Bow()
{
    inventoryrig::ItemDesc s;
    s.name = "BOW1";
    s.type = 15;
    fixtures::AbilityFileWriter::ItemAbility launch;
    launch.type = 4;
    s.abilities = {launch};
    return s;
}

inventoryrig::ItemDesc Arrows(int16_t count)
{
    inventoryrig::ItemDesc s;
    s.name = "ARROW1";
    s.type = 5;
    s.maxStack = 40;
    fixtures::AbilityFileWriter::ItemAbility shot;
    shot.type = 2;
    shot.launcherKind = 1; // a bow
    s.abilities = {shot};
    s.usage = {count, 0, 0};
    return s;
}

inventoryrig::ItemDesc Pebble(int n)
{
    inventoryrig::ItemDesc s;
    s.name = "PEBBLE" + std::to_string(n);
    s.type = 0;
    return s;
}

} // namespace invslotbuttonstest

using namespace invslotbuttonstest;

class InventorySlotButtonsTest : public InventoryRigTest {
protected:
    void SetUp() override
    {
        InventoryRigTest::SetUp();
        if (HasFatalFailure())
            return;
        // The pop-up panels lie over panel 3 and take no input while shut,
        // as the screen's game start leaves them.
        for (uint32_t panel = fixtures::kInvSplitPanel; panel <= fixtures::kInvMessage3Panel; ++panel)
            if (CUILayoutPanel* pPanel = Panel(panel))
                pPanel->SetEnabled(FALSE);
    }
    // The mouse at a screen point, through the panel manager.
    POINT At(uint32_t panel, uint32_t id)
    {
        const fixtures::InvPoint pt = fixtures::InventoryControlCentre(panel, id);
        return POINT{pt.x, pt.y};
    }
    void Down(POINT pt)
    {
        Screen().m_lastMousePoint = pt;
        Screen().m_manager.OnLButtonDown(pt.x, pt.y);
    }
    void Up(POINT pt)
    {
        Screen().m_lastMousePoint = pt;
        Screen().m_manager.OnLButtonUp(pt.x, pt.y);
    }
    void Move(POINT pt)
    {
        Screen().m_lastMousePoint = pt;
        Screen().m_manager.OnMouseMove(pt.x, pt.y);
    }
    void DoubleClick(POINT pt)
    {
        Screen().m_lastMousePoint = pt;
        Screen().m_manager.OnLButtonDblClk(pt.x, pt.y);
    }
    void RightClickAt(POINT pt)
    {
        Screen().m_lastMousePoint = pt;
        Screen().m_manager.OnRButtonDown(pt.x, pt.y);
        Screen().m_manager.OnRButtonUp(pt.x, pt.y);
    }
    POINT Slot3(uint32_t id) { return At(fixtures::kInvMainPanel, id); }

    // One tick's highlight of a slot control, with the pointer at a point.
    int16_t HighlightAt(uint32_t id, POINT pointer)
    {
        Screen().m_lastMousePoint = pointer;
        CUIControlButtonInventorySlot* pSlot = Slot(id);
        if (pSlot == nullptr) {
            ADD_FAILURE() << "no slot control " << id;
            return -1;
        }
        pSlot->UpdateTooltip(FALSE);
        return pSlot->m_cellImage.GetFrame();
    }
    int16_t Highlight(uint32_t id, bool over) { return HighlightAt(id, over ? Slot3(id) : InventoryRigTest::kEmptySpot); }

    void Carry(const ItemDesc& desc)
    {
        delete Screen().m_pCursorItem;
        Screen().m_pCursorItem = MakeItem(desc);
    }
    int32_t TopPopup()
    {
        CUILayoutPanel* pTop = Screen().GetTopPopup();
        return pTop != nullptr ? static_cast<int32_t>(pTop->m_nID) : -1;
    }
};

// ---- Press, drag and release ----------------------------------------------------------------

// A press picks up, the release on the same slot keeps the item on the
// cursor, and the next press on another slot puts it down there.
TEST_F(InventorySlotButtonsTest, PressAndReleaseOnOneSlotKeepsTheItemOnTheCursor)
{
    AddMember();
    CItem* pSword = PutItem(0, kBackpackSlot, Sword());
    Open();
    Down(Slot3(24));
    Up(Slot3(24));
    EXPECT_EQ(Screen().m_pCursorItem, pSword);
    EXPECT_EQ(SlotItem(0, kBackpackSlot), nullptr);
    EXPECT_FALSE(Slot(24)->m_bDragging);

    Down(Slot3(30));
    Up(Slot3(30));
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, kBackpackSlot + 6), pSword);
}

// Where a drag that picked an item up ends: back in its slot unless a slot
// or a portrait takes it.
TEST_F(InventorySlotButtonsTest, DragEndsInTheTargetOrBackInItsSlot)
{
    struct Case {
        const char* what;
        bool toPortrait;
        POINT via;             // the pointer passes here first ({-1,-1}: no move)
        uint32_t releaseOn;    // panel 3 control (ignored for the portrait)
        bool releaseOnEmpty;   // on no control at all
        int16_t member;        // where the sword ends
        int32_t slot;
    };
    const POINT none{-1, -1};
    const Case cases[] = {
        {"away and back", false, kEmptySpot, 24, false, 0, kBackpackSlot},
        {"onto empty space", false, none, 0, true, 0, kBackpackSlot},
        {"onto another backpack slot", false, none, 27, false, 0, kBackpackSlot + 3},
        {"onto the second member's portrait", true, none, 0, false, 1, kBackpackSlot},
    };
    AddMember();
    AddMember();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int16_t m = 0; m < 2; ++m)
            for (int32_t s = kBackpackSlot; s < kBackpackSlot + 20; ++s) {
                delete SlotItem(m, s);
                SlotItem(m, s) = nullptr;
            }
        Open();
        CItem* pSword = PutItem(0, kBackpackSlot, Sword());
        Down(Slot3(24));
        ASSERT_EQ(Screen().m_pCursorItem, pSword);
        if (c.via.x != -1) {
            Move(c.via);
            EXPECT_TRUE(Slot(24)->m_bLeft);
            Move(Slot3(24));
        }
        const POINT end = c.toPortrait ? At(fixtures::kInvPortraitPanel, 1)
                                       : (c.releaseOnEmpty ? kEmptySpot : Slot3(c.releaseOn));
        Up(end);
        EXPECT_EQ(Screen().m_pCursorItem, nullptr);
        EXPECT_EQ(SlotItem(c.member, c.slot), pSword);
        EXPECT_FALSE(Slot(24)->m_bDragging);
    }
}

// A slot that refuses the item: the item goes back silently, and the
// refusal stays on the message line.
TEST_F(InventorySlotButtonsTest, DropOnARefusingSlotReturnsTheItemAndKeepsTheRefusal)
{
    AddMember();
    CItem* pSword = PutItem(0, kBackpackSlot, Sword());
    Open();
    Down(Slot3(24));
    Up(Slot3(2));
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, kBackpackSlot), pSword);
    EXPECT_EQ(SlotItem(0, kRightRingSlot), nullptr);
    EXPECT_EQ(MessageLine(), Text(kWrongSlot));
}

// Dropped on the figure the ring is equipped; a press on the figure with
// an empty cursor changes nothing.
TEST_F(InventorySlotButtonsTest, FigureEquipsTheCarriedItem)
{
    AddMember();
    CItem* pRing = PutItem(0, kBackpackSlot, Ring());
    Open();
    Down(Slot3(24));
    Up(Slot3(fixtures::kInvFigure));
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, kRightRingSlot), pRing);

    Down(Slot3(fixtures::kInvFigure));
    Up(Slot3(fixtures::kInvFigure));
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, kRightRingSlot), pRing);

    CItem* pSecond = MakeItem(Ring());
    Screen().m_pCursorItem = pSecond;
    Down(Slot3(fixtures::kInvFigure));
    Up(Slot3(fixtures::kInvFigure));
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(SlotItem(0, 4), pSecond) << "the left ring slot, the right one being full";
}

// A double click on a stack leaves the stack in its slot and opens the
// split pop-up for it with amount 1; on a single item nothing opens.
TEST_F(InventorySlotButtonsTest, DoubleClickOnAStackOpensTheSplitPopup)
{
    AddMember();
    CItem* pArrows = PutItem(0, kFirstQuiverSlot, Arrows(5));
    CItem* pSword = PutItem(0, kBackpackSlot, Sword());
    Open();

    Down(Slot3(24));
    Up(Slot3(24));
    DoubleClick(Slot3(24));
    Up(Slot3(24));
    EXPECT_EQ(SlotItem(0, kBackpackSlot), pSword);
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(TopPopup(), -1);

    Down(Slot3(19));
    Up(Slot3(19));
    DoubleClick(Slot3(19));
    Up(Slot3(19));
    EXPECT_EQ(SlotItem(0, kFirstQuiverSlot), pArrows);
    EXPECT_EQ(pArrows->GetUsageCount(0), 5);
    EXPECT_EQ(Screen().m_pCursorItem, nullptr);
    EXPECT_EQ(TopPopup(), int32_t(CVtxScreenInventory::PanelSplit));
    EXPECT_EQ(Screen().m_popupSlot, 19);
    EXPECT_EQ(Screen().m_splitAmount, 1);
}

TEST_F(InventorySlotButtonsTest, RightClickOpensTheInformationPanelOnlyOnAnItem)
{
    AddMember();
    PutItem(0, kBackpackSlot, Sword());
    Open();
    RightClickAt(Slot3(25));
    EXPECT_EQ(TopPopup(), -1);
    EXPECT_EQ(Screen().m_popupSlot, -1);

    RightClickAt(Slot3(24));
    EXPECT_EQ(TopPopup(), int32_t(CVtxScreenInventory::PanelInfo));
    EXPECT_EQ(Screen().m_popupSlot, 24);
}

// ---- Highlight ----------------------------------------------------------------------------

// With a ring on the cursor: the ring slots light, the backpack only under
// the pointer, the ground always; with an empty cursor nothing lights.
TEST_F(InventorySlotButtonsTest, HighlightFollowsTheCarriedItemAndThePointer)
{
    AddMember();
    Open();
    struct Case {
        uint32_t control;
        int16_t away;
        int16_t over;
    };
    const Case withRing[] = {
        {2, 1, 2},    // right ring
        {7, 1, 2},    // left ring
        {3, 0, 0},    // gloves
        {24, 0, 2},   // backpack
        {43, 0, 2},
        {47, 1, 2},   // ground
        {56, 1, 2},
    };
    Carry(Ring());
    for (const Case& c : withRing) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(Highlight(c.control, false), c.away);
        EXPECT_EQ(Highlight(c.control, true), c.over);
    }

    delete Screen().m_pCursorItem;
    Screen().m_pCursorItem = nullptr;
    for (const Case& c : withRing) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(Highlight(c.control, true), 0);
    }
}

// A ring the member may not use lights no ring slot.
TEST_F(InventorySlotButtonsTest, AnItemTheMemberCannotUseLightsNoSlotOfItsKind)
{
    AddMember();
    Open();
    Carry(Ring(kBarsHumans));
    EXPECT_EQ(Highlight(2, true), 0);
    EXPECT_EQ(Highlight(7, false), 0);
    EXPECT_EQ(Highlight(24, true), 2) << "the backpack takes anything";
}

// While a pop-up is open every frame is 0.
TEST_F(InventorySlotButtonsTest, EveryHighlightIsZeroWhileAPopupIsOpen)
{
    AddMember();
    PutItem(0, kFirstWeaponSlot, Sword());
    PartyMember(0)->m_equipment.m_selectedWeapon = kFirstWeaponSlot;
    Open();
    Carry(Ring());
    ASSERT_EQ(Highlight(2, true), 2);
    Screen().m_popupStack.AddTail(Panel(fixtures::kInvSplitPanel));
    for (uint32_t id : {2u, 7u, 10u, 24u, 47u})
        EXPECT_EQ(Highlight(id, true), 0) << id;
    delete Screen().m_pCursorItem;
    Screen().m_pCursorItem = nullptr;
    EXPECT_EQ(Highlight(10, false), 0) << "not even the selected weapon";
    Screen().m_popupStack.RemoveAll();
    EXPECT_EQ(Highlight(10, false), 3);
}

// The selected weapon slot and the launcher slot of its ability show 3
// with an empty cursor; the fist selected while a weapon slot holds an
// item shows nothing.
TEST_F(InventorySlotButtonsTest, SelectedWeaponAndItsLauncherShowFrameThree)
{
    struct Case {
        const char* what;
        bool swordIn43;
        bool swordIn44;
        bool bowAndArrows;
        int32_t selected;
        int16_t control10, control11, control19, control20;
    };
    const Case cases[] = {
        {"sword selected in the first weapon slot", true, false, false, kFirstWeaponSlot, 3, 0, 0, 0},
        {"second weapon slot selected", true, true, false, kFirstWeaponSlot + 1, 0, 3, 0, 0},
        {"fist with every weapon slot empty", false, false, false, kFistSlot, 3, 0, 0, 0},
        {"fist while a weapon slot holds a sword", false, true, false, kFistSlot, 0, 0, 0, 0},
        {"arrows selected, the bow their launcher", false, false, true, kFirstQuiverSlot, 3, 0, 3, 0},
    };
    AddMember();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CItem** items = PartyMember(0)->m_equipment.m_items;
        for (int32_t s : {kFirstWeaponSlot, kFirstWeaponSlot + 1, kFirstQuiverSlot}) {
            delete items[s];
            items[s] = nullptr;
        }
        if (c.swordIn43)
            PutItem(0, kFirstWeaponSlot, Sword());
        if (c.swordIn44)
            PutItem(0, kFirstWeaponSlot + 1, Sword());
        if (c.bowAndArrows) {
            PutItem(0, kFirstWeaponSlot, Bow());
            PutItem(0, kFirstQuiverSlot, Arrows(10));
        }
        PartyMember(0)->m_equipment.m_selectedWeapon = uint8_t(c.selected);
        PartyMember(0)->m_equipment.m_selectedAbility = 0;
        Open();
        EXPECT_EQ(Highlight(10, false), c.control10);
        EXPECT_EQ(Highlight(11, false), c.control11);
        EXPECT_EQ(Highlight(19, false), c.control19);
        EXPECT_EQ(Highlight(20, false), c.control20);
    }
}

// With an item carried, the selected weapon slot shows the fit: 1 or 2
// when it fits, 3 when it does not.
TEST_F(InventorySlotButtonsTest, SelectedWeaponSlotShowsTheFitOfTheCarriedItem)
{
    AddMember();
    PutItem(0, kFirstWeaponSlot, Sword());
    PartyMember(0)->m_equipment.m_selectedWeapon = kFirstWeaponSlot;
    Open();
    Carry(Sword());
    EXPECT_EQ(Highlight(10, false), 1);
    EXPECT_EQ(Highlight(10, true), 2);
    Carry(Ring());
    EXPECT_EQ(Highlight(10, true), 3);
    EXPECT_EQ(Highlight(11, true), 0) << "the weapon slot not selected follows the fit rule";
}

TEST_F(InventorySlotButtonsTest, HighlightRedrawsOnlyWhenTheFrameChanges)
{
    AddMember();
    Open();
    CUIControlButtonInventorySlot* pSlot = Slot(24);
    pSlot->SetHighlight(2);
    while (pSlot->NeedsRender())
        pSlot->m_nRedrawCountdown.fetch_sub(1);
    pSlot->SetHighlight(2);
    EXPECT_FALSE(pSlot->NeedsRender());
    pSlot->SetHighlight(1);
    EXPECT_TRUE(pSlot->NeedsRender());
    EXPECT_EQ(pSlot->m_cellImage.GetFrame(), 1);
}

// ---- What a slot shows --------------------------------------------------------------------

TEST_F(InventorySlotButtonsTest, SlotShowsItsItemOrItsEmptyLook)
{
    AddMember();
    CItem* pRing = PutItem(0, kRightRingSlot, Ring());
    PutItem(0, kBackpackSlot, Ring(kBarsHumans));
    AddGroundPile(0, {Pebble(0)});
    Open();
    CUIControlButtonInventorySlot::Look look;

    ASSERT_TRUE(Slot(2)->ReadLook(look, FALSE));
    EXPECT_TRUE(look.icon == pRing->GetIcon());
    EXPECT_TRUE(look.background == "IVSLOT");
    EXPECT_EQ(look.dwTooltip, kRingName);
    EXPECT_FALSE(look.bUnusable);

    ASSERT_TRUE(Slot(24)->ReadLook(look, FALSE));
    EXPECT_TRUE(look.bUnusable) << "drawn with the tint";

    ASSERT_TRUE(Slot(7)->ReadLook(look, FALSE));
    EXPECT_TRUE(look.icon.IsEmpty());
    EXPECT_TRUE(look.background == "IVPIRING");
    EXPECT_EQ(look.dwTooltip, 4268u);

    ASSERT_TRUE(Slot(25)->ReadLook(look, FALSE));
    EXPECT_TRUE(look.icon.IsEmpty());
    EXPECT_TRUE(look.background == "IVSLOT") << "the backpack has no empty picture";
    EXPECT_EQ(look.dwTooltip, kBackpackTooltip);

    ASSERT_TRUE(Slot(47)->ReadLook(look, FALSE));
    EXPECT_FALSE(look.icon.IsEmpty());
    EXPECT_TRUE(look.background == "IVSLOT");
    EXPECT_FALSE(look.bUnusable) << "ground items are never tinted";
    ASSERT_TRUE(Slot(48)->ReadLook(look, FALSE));
    EXPECT_TRUE(look.icon.IsEmpty());
    EXPECT_EQ(look.dwTooltip, kGroundTooltip);
}

// The drawing step reads what the tick reads, but only through shares of
// the drawing thread: it never takes a game-thread hold, and it leaves no
// hold behind.
TEST_F(InventorySlotButtonsTest, TheDrawingReadsTheSameLookUnderDrawingSharesOnly)
{
    AddMember();
    PutItem(0, kRightRingSlot, Ring());
    PutItem(0, kBackpackSlot, Ring(kBarsHumans));
    PutItem(0, kFirstWeaponSlot, Sword());
    AddGroundPile(0, {Pebble(0)});
    Open();
    CGameObjectRegistry& registry = m_game->m_objectRegistry;
    auto holdsLeft = [&registry] {
        int32_t nHeld = 0;
        for (int16_t i = 0; i <= registry.m_highestIndex; ++i)
            for (int t = 0; t < CGameObjectRegistry::kThreadCount; ++t)
                nHeld += registry.m_entries[i].m_shareCounts[t] + registry.m_entries[i].m_denyCounts[t];
        return nHeld;
    };
    // A ring slot, the backpack (tinted item and empty), the fist and a
    // weapon slot, and the ground (item and empty).
    for (uint32_t id : {2u, 7u, 24u, 25u, 10u, 11u, 47u, 48u}) {
        SCOPED_TRACE(id);
        CUIControlButtonInventorySlot::Look tick, drawn;
        const BOOL bTick = Slot(id)->ReadLook(tick, FALSE);
        EXPECT_EQ(Slot(id)->ReadLook(drawn, TRUE), bTick);
        EXPECT_TRUE(drawn.icon == tick.icon);
        EXPECT_EQ(drawn.nCount, tick.nCount);
        EXPECT_TRUE(drawn.background == tick.background);
        EXPECT_EQ(drawn.dwTooltip, tick.dwTooltip);
        EXPECT_EQ(drawn.bUnusable, tick.bUnusable);
        EXPECT_EQ(holdsLeft(), 0);
    }

    // While the tick holds the member to change it, the drawing does not
    // read the member at all (a game-thread hold would have been granted
    // and read it); the tick's own reads go on.
    const int32_t nId = MemberId(0);
    CGameObject* pObject = nullptr;
    ASSERT_EQ(registry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE),
              CGameObjectRegistry::kDone);
    CUIControlButtonInventorySlot::Look look;
    EXPECT_FALSE(Slot(2)->ReadLook(look, TRUE)) << "the ring slot's usability is not read";
    EXPECT_TRUE(Slot(24)->ReadLook(look, TRUE));
    EXPECT_TRUE(look.icon.IsEmpty()) << "the backpack item is not read";
    EXPECT_EQ(registry.m_entries[(nId >> 16) & 0x7FFF].m_denyCounts[CGameObjectRegistry::kGameThread], 1);
    EXPECT_EQ(registry.m_entries[(nId >> 16) & 0x7FFF].m_shareCounts[CGameObjectRegistry::kDrawThread], 0);
    ASSERT_TRUE(Slot(2)->ReadLook(look, FALSE));
    EXPECT_FALSE(look.icon.IsEmpty());
    registry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    EXPECT_EQ(holdsLeft(), 0);
}

// For a member the player does not control every member slot looks empty;
// the ground still shows its items.
TEST_F(InventorySlotButtonsTest, UncontrolledMemberSlotsLookEmpty)
{
    AddMember();
    PutItem(0, kRightRingSlot, Ring());
    PutItem(0, kBackpackSlot, Sword());
    AddGroundPile(0, {Pebble(0)});
    Open();
    Screen().m_memberControllable.store(0);
    CUIControlButtonInventorySlot::Look look;
    ASSERT_TRUE(Slot(2)->ReadLook(look, FALSE));
    EXPECT_TRUE(look.icon.IsEmpty());
    EXPECT_TRUE(look.background == "IVPIRING");
    EXPECT_EQ(look.dwTooltip, kRingTooltip);
    ASSERT_TRUE(Slot(24)->ReadLook(look, FALSE));
    EXPECT_TRUE(look.icon.IsEmpty());
    EXPECT_TRUE(look.background == "IVSLOT");
    ASSERT_TRUE(Slot(47)->ReadLook(look, FALSE));
    EXPECT_FALSE(look.icon.IsEmpty());

    // The drawing takes the look: background cells and tooltip.
    Slot(2)->Render(TRUE);
    EXPECT_TRUE(Slot(2)->m_cellImage.GetResourceName() == "IVPIRING");
    EXPECT_EQ(Slot(2)->GetTooltipRef(), int32_t(kRingTooltip));
}

// A control the member cannot use shows nothing and has no tooltip; its
// redraw counter still runs down.
TEST_F(InventorySlotButtonsTest, UnusableControlDrawsNothing)
{
    Member m;
    m.companion = 6; // no equipment slot at all
    AddMember(m);
    Open();
    CUIControlButtonInventorySlot::Look look;
    EXPECT_FALSE(Slot(2)->ReadLook(look, FALSE));
    const CResourceName before = Slot(2)->m_cellImage.GetResourceName();
    Slot(2)->Invalidate();
    Slot(2)->Render(FALSE);
    Slot(2)->Render(FALSE);
    EXPECT_FALSE(Slot(2)->NeedsRender());
    EXPECT_EQ(Slot(2)->GetTooltipRef(), -1);
    EXPECT_TRUE(Slot(2)->m_cellImage.GetResourceName() == before);
}

// ---- The figure ----------------------------------------------------------------------------

TEST_F(InventorySlotButtonsTest, FigureBitmapIsNamedAfterTheCurrentCell)
{
    AddMember();
    Open();
    CGameSprite* pMember = PartyMember(0);
    auto* pType =
        dynamic_cast<CGameAnimationTypeZorvanthelCharacter*>(pMember->GetAnimation().GetAnimationType());
    ASSERT_NE(pType, nullptr);
    ASSERT_NE(pType->GetCurrentCell(), nullptr);
    char szCell[12] = {};
    pType->GetCurrentCell()->GetResourceName().CopyTerminated(szCell);
    const std::string cell(szCell);
    ASSERT_GE(cell.size(), 7u);
    const std::string expected = "IVP" + cell.substr(4, 3);
    const CResourceName name = CUIControlButtonInventoryFigure::GetFigureBitmap(FALSE);
    EXPECT_TRUE(name == expected.c_str()) << cell;
    const auto figures = fixtures::InventoryFigureNames();
    EXPECT_NE(std::find(figures.begin(), figures.end(), expected), figures.end());

    CCellImage* pCell = pType->m_currentCell;
    pType->m_currentCell = nullptr;
    EXPECT_TRUE(CUIControlButtonInventoryFigure::GetFigureBitmap(FALSE).IsEmpty());
    pType->m_currentCell = pCell;
}

// ---- The ground scroll bar ----------------------------------------------------------------

TEST_F(InventorySlotButtonsTest, GroundScrollsByRowsAndPages)
{
    struct Case {
        int entries;
        std::vector<int32_t> scrollDowns; // offsets after each arrow press
        int32_t pageDownFromTop;
    };
    const Case cases[] = {
        {9, {2, 4, 6, 8, 8}, 8},
        {7, {2, 4, 6, 6}, 6},
        {0, {0}, 0},
    };
    // One member per pile, far apart, so that each stands on its own pile.
    int16_t member = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Member m;
        m.position = POINT{300 + 500 * member, 400};
        AddMember(m);
        std::vector<ItemDesc> descs;
        for (int n = 0; n < c.entries; ++n)
            descs.push_back(Pebble(n));
        const int32_t pile = AddGroundPile(member, descs);
        ASSERT_NE(pile, -1);
        Open(member);
        ++member;
        Screen().m_groundOffset = 0;
        auto* pBar = Control<CUIControlScrollerInventoryGround>(fixtures::kInvMainPanel, fixtures::kInvGroundScroller);
        ASSERT_NE(pBar, nullptr);
        ASSERT_EQ(Screen().m_groundOffset, 0);
        for (int32_t expected : c.scrollDowns) {
            pBar->ScrollDown();
            EXPECT_EQ(Screen().m_groundOffset, expected);
        }
        pBar->PageUp();
        EXPECT_EQ(Screen().m_groundOffset, 0);
        pBar->PageUp();
        EXPECT_EQ(Screen().m_groundOffset, 0);
        pBar->ScrollUp();
        EXPECT_EQ(Screen().m_groundOffset, 0);
        pBar->PageDown();
        EXPECT_EQ(Screen().m_groundOffset, c.pageDownFromTop);
        if (c.pageDownFromTop > 0) {
            pBar->ScrollUp();
            EXPECT_EQ(Screen().m_groundOffset, c.pageDownFromTop - 2);
        }
    }
}

// The knob: top line offset / 2 of (E + 10) / 2 lines, 5 shown; a 9-entry
// pile at offset 8 puts it at the end of its travel. The ground slots are
// redrawn with it.
TEST_F(InventorySlotButtonsTest, KnobFollowsTheOffsetAndTheOffsetFollowsTheKnob)
{
    AddMember();
    std::vector<ItemDesc> descs;
    for (int n = 0; n < 9; ++n)
        descs.push_back(Pebble(n));
    AddGroundPile(0, descs);
    Open();
    auto* pBar = Control<CUIControlScrollerInventoryGround>(fixtures::kInvMainPanel, fixtures::kInvGroundScroller);
    ASSERT_NE(pBar, nullptr);
    ASSERT_GT(pBar->m_nTravel, 1);
    EXPECT_EQ(pBar->m_nKnobPosition, 0);
    for (uint32_t id = fixtures::kInvFirstGround; id <= fixtures::kInvLastGround; ++id)
        Slot(id)->m_nRedrawCountdown.store(0);
    pBar->PageDown();
    EXPECT_EQ(Screen().m_groundOffset, 8);
    EXPECT_EQ(pBar->m_nKnobPosition, pBar->m_nTravel);
    for (uint32_t id = fixtures::kInvFirstGround; id <= fixtures::kInvLastGround; ++id)
        EXPECT_TRUE(Slot(id)->NeedsRender()) << id;

    // Dragged: E x knob / track, rounded down to even.
    for (int16_t position : {int16_t(0), int16_t(1), int16_t(pBar->m_nTravel / 2), pBar->m_nTravel}) {
        SCOPED_TRACE(position);
        pBar->m_nKnobPosition = position;
        pBar->OnKnobMoved();
        const int32_t expected = (8 * position / pBar->m_nTrackLength) & ~1;
        EXPECT_EQ(Screen().m_groundOffset, expected);
    }
}

// Without a ground pile (a member with no hit points gets none) every
// scroll does nothing.
TEST_F(InventorySlotButtonsTest, ScrollingWithoutAPileDoesNothing)
{
    inventoryrig::Member fallen;
    fallen.hitPoints = 0;
    AddMember(fallen);
    Open();
    auto* pBar = Control<CUIControlScrollerInventoryGround>(fixtures::kInvMainPanel, fixtures::kInvGroundScroller);
    ASSERT_NE(pBar, nullptr);
    ASSERT_EQ(Screen().GetGroundPile(0, FALSE), -1);
    Screen().m_groundOffset = 4;
    pBar->PageUp();
    pBar->ScrollUp();
    pBar->OnKnobMoved();
    EXPECT_EQ(Screen().m_groundOffset, 4);
}

// A layout whose scroll bar leaves no track: the knob gives offset 0
// instead of dividing by the track's length.
class InventoryGroundNoTrackTest : public InventorySlotButtonsTest {
protected:
    fixtures::InventoryLayoutOptions LayoutOptions() override
    {
        fixtures::InventoryLayoutOptions options;
        options.groundTrack = 0;
        return options;
    }
};

TEST_F(InventoryGroundNoTrackTest, KnobOnATrackOfNoLengthGivesOffsetZero)
{
    AddMember();
    std::vector<ItemDesc> descs;
    for (int n = 0; n < 9; ++n)
        descs.push_back(Pebble(n));
    AddGroundPile(0, descs);
    Open();
    auto* pBar = Control<CUIControlScrollerInventoryGround>(fixtures::kInvMainPanel, fixtures::kInvGroundScroller);
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->m_nTrackLength, 0);
    for (int16_t track : {int16_t(0), int16_t(-6)}) {
        SCOPED_TRACE(track);
        pBar->m_nTrackLength = track;
        Screen().m_groundOffset = 6;
        pBar->m_nKnobPosition = 1;
        pBar->OnKnobMoved();
        EXPECT_EQ(Screen().m_groundOffset, 0);
    }
}
