// Inventory screen: what the slot controls stand for, which of them a member
// may use, moving items between the cursor and the slots, the ground, other
// members and the figure, and the one sound each move plays (the world
// screen's container panel plays the same sounds).
#include "kelvor/screen/InventoryRig.h"

#include "game/CItem.h"
#include "object/CGameContainer.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventory.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "worldscreen/ZvVtxScreenWorldControls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace inventorymovestest {

using inventoryrig::ItemDesc;
using inventoryrig::Member;

// This is -1 as a DWORD. Line() turns it into an empty message line, and IsEmptyRecord() takes it
// as the name of a record that holds nothing.
constexpr DWORD kNoText = 0xFFFFFFFF;
// Passed as the count to SwapWithSlot to move a whole stack; a smaller number such as 3 splits
// that many off.
constexpr uint16_t kAll = CVtxScreenInventory::kWholeStack;

// The listener is a plain function pointer and cannot carry a fixture with it, so the recorded
// names live in one static list. That list outlives a test, which is why SetUp empties it.
std::vector<std::string>& Sounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

void RecordSound(const char* szSound)
{
    // A null name is recorded as an empty string rather than skipped, so that such a call still
    // shows up in the exact lists the tests compare against.
    Sounds().emplace_back(szSound != nullptr ? szSound : "");
}

// The count goes into the first usage entry, the one GetUsageCount(0) reads. The default maxStack
// of 1 makes an item that does not stack.
ItemDesc Desc(const std::string& name, uint16_t type, uint16_t maxStack = 1, int16_t count = 1)
{
    ItemDesc s;
    s.name = name;
    s.type = type;
    s.maxStack = maxStack;
    s.usage = {count, 0, 0};
    return s;
}

// An item for the quick-item slots: its first ability is used from there.
ItemDesc QuickDesc(const std::string& name, uint16_t type)
{
    ItemDesc s = Desc(name, type);
    fixtures::AbilityFileWriter::ItemAbility use;
    use.type = 3;
    use.location = 3;
    use.charges = 1;
    s.abilities = {use};
    return s;
}

ItemDesc Sword(const std::string& name = "SWORD") { return Desc(name, 20); }
// Rings are built with an ability because the figure tests also put them into the quick-item
// slots, once both ring slots are taken.
ItemDesc Ring(const std::string& name = "RING") { return QuickDesc(name, 10); }
// The limit of 40 is what the merge and split tests count with: 30 + 5 fits, 38 + 3 leaves one
// over.
ItemDesc Arrows(int16_t count) { return Desc("ARROW", 5, 40, count); }

// The companion a member stands for (-1: nobody of the story).
void MakeCompanion(CGameSprite* pMember, int32_t companion)
{
    // The whole field is cleared first so that nothing of a longer earlier name remains, and the
    // copy stops one byte short so that the last byte stays a terminator.
    std::memset(pMember->m_scriptName, 0, sizeof(pMember->m_scriptName));
    // The table is read for 0 to 7 only; another index gives a name that the screen reports back
    // as companion -1.
    const char* name = companion >= 0 && companion < 8 ? COMPANION_SCRIPT_NAMES[companion] : "NOBODY";
    std::strncpy(pMember->m_scriptName, name, sizeof(pMember->m_scriptName) - 1);
}

// All four fields must be blank. A record that lost its icon but still names a slot does not count
// as emptied.
bool IsEmptyRecord(const CActionButtonRecord& r)
{
    return r.m_icon.IsEmpty() && r.m_name == kNoText && r.m_key.m_slot == -1 && r.m_key.m_type == -1;
}

// ---- Constant tables, no game needed ----

struct LookCase {
    int32_t control;
    int32_t companion;
    const char* picture;   // empty: none
    DWORD tooltip;
};

// The look depends on the control and, for some controls, on the companion as well: control 5 has
// one picture for companion 4, another for 5 and a third for 0 and -1. Backpack and ground
// controls have a tooltip but no picture, and ids that are no slot have neither.
TEST(InventoryMoves, EmptySlotLookFollowsControlAndCompanion)
{
    const LookCase cases[] = {
        {0, 0, "IVPIEYER", 32787}, {0, 1, "IVPIEARR", 32857}, {0, -1, "IVPIEARR", 32857},
        {1, 0, "IVPITATT", 32797}, {2, 3, "IVPIRING", 4269}, {3, 0, "IVPIHNDR", 32801},
        {4, 2, "IVPITATT", 32797}, {5, 4, "IVPILENS", 32795}, {5, 5, "IVSLOT", 32796},
        {5, 0, "IVPIEARL", 31580}, {5, -1, "IVPIEARL", 31580}, {6, 0, "IVPICHST", 32798},
        {7, 0, "IVPIRING", 4268}, {8, 0, "IVPIWRST", 32802}, {9, 7, "IVPITATT", 32797},
        {10, 4, "IVPIBOW", 4261}, {13, 4, "IVPIBOW", 4261}, {11, 6, "IVPITETH", 4261},
        {12, 0, "IVISWRD", 4261}, {14, 0, "IVQIITM", 4274}, {18, 6, "IVQIITM", 4274},
        {19, 0, "IVIARW", 4262}, {23, 0, "IVIARW", 4262}, {24, 0, "", 4275},
        {43, 0, "", 4275}, {47, 0, "", 4273}, {56, 0, "", 4273},
        {44, 0, "", kNoText}, {45, 0, "", kNoText}, {46, 0, "", kNoText},
        {57, 0, "", kNoText}, {-1, 0, "", kNoText},
    };
    for (const LookCase& c : cases) {
        // Both outputs start with values that no case expects, so a call that left them untouched
        // would fail even where the result is an empty picture.
        CResourceName picture("JUNK");
        DWORD tooltip = 1;
        CVtxScreenInventory::GetEmptySlotLook(c.control, c.companion, picture, tooltip);
        EXPECT_EQ(std::string(picture.GetString()), std::string(c.picture))
            << "control " << c.control << " companion " << c.companion;
        EXPECT_EQ(tooltip, c.tooltip) << "control " << c.control << " companion " << c.companion;
    }
}

// Builds the record of an item that is there. A default-built record stands for no item, and
// ChooseItemSound takes the put-down item first and the picked-up one second.
CInventoryItemSound Info(int32_t type, const char* own = "")
{
    CInventoryItemSound s;
    s.bPresent = true;
    s.sOwnSound = own;
    s.nItemType = type;
    return s;
}

TEST(InventoryMoves, ItemSoundsByTypeAndTheItemsOwn)
{
    // Types 27 and 31 take their sounds from a companion's script name plus a digit: 4 and 3 for
    // type 27, 2 and 1 for type 31, put-down first. The entry used here is number 4 of the table.
    const std::string companion = COMPANION_SCRIPT_NAMES[4];
    struct Case {
        int32_t type;
        std::string putDown;
        std::string pickUp;
    };
    const Case cases[] = {
        {0, "INT_12R1", "INT_12R"},   {1, "INT_12M1", "INT_12M"},   {2, "INT_12G1", "INT_12G"},
        {3, "INT_12R1", "INT_12R"},   {6, "INT_12A1", "INT_12A"},   {8, "Z_KEY2", "Z_KEY1"},
        {9, "Z_DRINK2", "Z_DRINK1"},  {10, "INT_12C1", "INT_12C"},  {38, "INT_12C1", "INT_12C"},
        {11, "INT_12Q1", "INT_12Q"},  {16, "Z_DAGGR2", "Z_DAGGR1"}, {17, "INT_12F1", "INT_12F"},
        {19, "Z_SWRD2", "Z_SWRD1"},   {20, "Z_SWRD2", "Z_SWRD1"},   {21, "Z_WEPN2", "Z_WEPN1"},
        {25, "INT_12B1", "INT_12B"},  {27, companion + "4", companion + "3"},
        {31, companion + "2", companion + "1"}, {32, "INT_12R1", "INT_12R"},
        {33, "Z_COIN2", "Z_COIN1"},   {34, "Z_GEM2B", "Z_GEM2A"},   {35, "Z_GEM1B", "Z_GEM1A"},
        {36, "INT_12L1", "INT_12L"},  {37, "Z_METAL8", "Z_METAL7"}, {39, "INT_12K1", "INT_12K"},
        {40, "Z_METAL4", "Z_METAL3"}, {41, "INT_12P1", "INT_12P"},  {42, "INT_12R1", "INT_12R"},
        {0xFFFF, "INT_12R1", "INT_12R"},
    };
    const CInventoryItemSound none;
    for (const Case& c : cases) {
        // The same type is tried on either side with nothing on the other, so a swapped pair of
        // arguments or sounds shows up. A type outside the table, such as 0xFFFF, falls back to
        // the sounds of type 0.
        EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(Info(c.type), none)), c.putDown) << c.type;
        EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(none, Info(c.type))), c.pickUp) << c.type;
    }
    // The item's own sound wins; a put-down item silences the picked-up one.
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(Info(20, "MYDROP"), none)), "MYDROP");
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(none, Info(20, "MYLIFT"))), "MYLIFT");
    // The put-down item wins even though it has no sound of its own and the picked-up one does:
    // type 20 gives Z_SWRD2 and MYLIFT is not heard.
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(Info(20), Info(34, "MYLIFT"))), "Z_SWRD2");
    EXPECT_EQ(std::string(CVtxScreenInventory::ChooseItemSound(none, none)), "");
    // A null item is accepted and reads as not present, so callers can pass an empty cursor or
    // slot straight on.
    EXPECT_FALSE(CVtxScreenInventory::ReadItemSound(nullptr, TRUE).bPresent);
}

// ---- On the screen ----

class InventoryMovesTest : public InventoryRigTest {
protected:
    // The listener goes in last, after the base fixture is up and the list is empty, so sounds
    // from the set-up are not counted as those of a move.
    void SetUp() override
    {
        InventoryRigTest::SetUp();
        Sounds().clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
    }
    // The listener is taken out before the base fixture is torn down, so nothing played on the way
    // down is recorded and the global pointer does not stay set for other tests.
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        InventoryRigTest::TearDown();
    }

    // Returns a reference to the screen's own pointer, so a test can replace or null the item and
    // the screen sees it.
    CItem*& Cursor() { return m_screen->m_pCursorItem; }
    // An item on the cursor, taken from a member's control (-1: from nowhere).
    CItem* HoldItem(const ItemDesc& desc, int32_t member = -1, int32_t control = -1)
    {
        // Loops call this again and again after refused moves that leave the item on the cursor,
        // so the previous one is freed here. Deleting null does nothing.
        delete Cursor();
        Cursor() = MakeItem(desc);
        // The origin is written directly, without a pick-up. The range check and the origin
        // asserts of later tests depend on these two values; -1 in both means that there is no
        // origin.
        m_screen->m_cursorOriginMember = member;
        m_screen->m_cursorOriginControl = control;
        return Cursor();
    }
    std::string CursorName() { return Cursor() != nullptr ? std::string(Cursor()->m_resRef.GetString()) : ""; }
    // An empty cursor gives -1, which keeps it apart from an item with a count of 0.
    int16_t CursorCount() { return Cursor() != nullptr ? Cursor()->GetUsageCount(0) : -1; }
    // Takes a creature slot, not a control. SwapWithSlot takes controls, so the tests use both
    // numberings side by side: control 24 is slot 22, control 10 is slot 43 once a weapon is
    // there.
    std::string ItemName(int16_t member, int32_t slot)
    {
        CItem* pItem = SlotItem(member, slot);
        return pItem != nullptr ? std::string(pItem->m_resRef.GetString()) : "";
    }
    // Looks the item up by its pointer, so it has to be asked before DestroyDisposableItems runs.
    bool Disposed(CItem* pItem) { return m_game->m_disposableItems.Find(pItem) != nullptr; }
    // The message line shows the text of a reference ("" for -1).
    std::string Line(DWORD ref) { return ref == kNoText ? std::string() : Text(ref); }
    // The item sounds heard, voice and interface sounds included.
    std::vector<std::string> Heard() { return Sounds(); }
};

TEST_F(InventoryMovesTest, ControlsStandForTheirSlotsAndControl10ForTheFistWhileNoWeaponIsThere)
{
    AddMember();
    Open(0);
    // Indexed by control. Control 10 reads slot 10 here because all weapon slots are empty,
    // controls 11 to 13 are slots 44 to 46, 14 to 18 are 17 to 21, 19 to 23 are 11 to 15, and 24
    // to 43 are the backpack slots 22 to 41.
    const int32_t slots[44] = {1,  5,  6,  0,  2,  7,  8,  4,  3,  9,  10, 44, 45, 46, 17,
                               18, 19, 20, 21, 11, 12, 13, 14, 15, 22, 23, 24, 25, 26, 27,
                               28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
    for (int32_t control = 0; control < 44; ++control)
        EXPECT_EQ(m_screen->GetControlSlot(control), slots[control]) << control;
    // Any weapon slot holding an item puts control 10 on the first weapon slot.
    PutItem(0, 45, Sword());
    // The sword lies in slot 45, behind control 12, yet control 10 changes from slot 10 to the
    // still empty slot 43. The mapping depends on all the weapon slots, not on the one behind the
    // control.
    EXPECT_EQ(m_screen->GetControlSlot(10), 43);

    // The item behind a control, and nothing behind the figure's ids.
    PutItem(0, 12, Arrows(12));
    CItem* pItem = nullptr;
    DWORD name = 0;
    CResourceName icon;
    CResourceName itemName;
    // Starts at a value no case expects, so each result has to be written by the call.
    uint16_t count = 99;
    EXPECT_TRUE(m_screen->GetControlItemInfo(20, pItem, name, icon, itemName, count));
    EXPECT_EQ(pItem, SlotItem(0, 12));
    EXPECT_EQ(itemName, CResourceName("ARROW"));
    EXPECT_EQ(count, 12);
    EXPECT_TRUE(m_screen->GetControlItemInfo(12, pItem, name, icon, itemName, count));
    EXPECT_EQ(count, 0) << "a sword does not stack";
    // Three ids that are no slot and one empty backpack slot give the same answer. The outputs
    // still hold the sword from the call before, so the checks below prove that a failed call
    // resets them.
    for (int32_t control : {44, 45, 46, 24}) {
        EXPECT_FALSE(m_screen->GetControlItemInfo(control, pItem, name, icon, itemName, count)) << control;
        EXPECT_EQ(pItem, nullptr);
        EXPECT_EQ(name, kNoText);
        EXPECT_TRUE(itemName.IsEmpty());
        EXPECT_EQ(count, 0);
    }
}

// Bit n of a mask stands for control n. 0x1CC, for example, has bits 2, 3, 6, 7 and 8 set, so
// companion 2 may use just those controls; a mask of 0 bars all ten.
TEST_F(InventoryMovesTest, EquipmentControlsFollowTheCompanionsMask)
{
    AddMember();
    Open(0);
    struct Case {
        int32_t companion;
        uint32_t mask;
    };
    const Case cases[] = {{0, 0x3FF}, {1, 0x3FF}, {2, 0x1CC}, {3, 0x1ED}, {4, 0xE4},
                          {5, 0x1EC}, {6, 0},     {7, 0x3DE}, {-1, 0}};
    for (const Case& c : cases) {
        MakeCompanion(PartyMember(0), c.companion);
        // Reads the index back from the script name written above, so a wrong name fails here and
        // not as a puzzling mask.
        EXPECT_EQ(m_screen->GetSelectedCompanionIndex(), c.companion);
        for (int32_t control = 0; control < 10; ++control)
            EXPECT_EQ(m_screen->IsSlotUsable(control) != FALSE, ((c.mask >> control) & 1) != 0)
                << "companion " << c.companion << " control " << control;
    }
    // The protagonist in the ringless shape.
    MakeCompanion(PartyMember(0), 0);
    // The animation alone takes control 2 away. The other ring control, 7, stays usable, and the
    // figure test further down relies on that.
    characterdata::WriteRecord16(*PartyMember(0), CGameSprite::OFS_ANIMATION_ID, 0xE051);
    for (int32_t control = 0; control < 10; ++control)
        EXPECT_EQ(m_screen->IsSlotUsable(control) != FALSE, control != 2) << control;
}

TEST_F(InventoryMovesTest, WeaponControlsFollowTheQuickWeaponCountAndOthersAreAlwaysUsable)
{
    AddMember({.companion = 1});
    Open(0);
    // The usable weapon controls are counted from control 10 on: two quick weapon slots give 10
    // and 11 and bar 12 and 13. The checks below mean nothing with another count, so this one
    // stops the test.
    ASSERT_EQ(m_game->GetCharacterQuickWeaponSlotCount(0), 2);
    EXPECT_TRUE(m_screen->IsSlotUsable(10));
    EXPECT_TRUE(m_screen->IsSlotUsable(11));
    EXPECT_FALSE(m_screen->IsSlotUsable(12));
    EXPECT_FALSE(m_screen->IsSlotUsable(13));
    for (int32_t control : {14, 19, 24, 43, 47, 56})
        EXPECT_TRUE(m_screen->IsSlotUsable(control)) << control;

    // An unusable control takes nothing and says nothing.
    HoldItem(Sword());
    // A message is put up first because an empty line could not show that the refusal left it
    // alone.
    m_screen->ShowMessage(4273, CVtxScreenInventory::kWhite);
    EXPECT_FALSE(m_screen->SwapWithSlot(12, TRUE, kAll));
    EXPECT_EQ(SlotItem(0, 45), nullptr);
    EXPECT_EQ(CursorName(), "SWORD");
    EXPECT_EQ(MessageLine(), Line(4273));
}

TEST_F(InventoryMovesTest, PickingUpAndPuttingDownMovesTheItemAndKeepsItsOrigin)
{
    AddMember();
    Open(0);
    CItem* pSword = PutItem(0, 22, Sword());
    // Control 24 is slot 22. The pointer compared below shows that the item itself is moved and
    // not copied, and the cursor remembers the member and the control it came from.
    EXPECT_TRUE(m_screen->SwapWithSlot(24, TRUE, kAll));
    EXPECT_EQ(Cursor(), pSword);
    EXPECT_EQ(SlotItem(0, 22), nullptr);
    EXPECT_EQ(m_screen->m_cursorOriginMember, 0);
    EXPECT_EQ(m_screen->m_cursorOriginControl, 24);
    EXPECT_EQ(Heard(), std::vector<std::string>{"Z_SWRD1"});

    Sounds().clear();
    // Control 30 is slot 28. The cursor ends up empty, so its origin must go back to -1 as well; a
    // stale origin would be applied to the next item held.
    EXPECT_TRUE(m_screen->SwapWithSlot(30, TRUE, kAll));
    EXPECT_EQ(SlotItem(0, 28), pSword);
    EXPECT_EQ(Cursor(), nullptr);
    EXPECT_EQ(m_screen->m_cursorOriginMember, -1);
    EXPECT_EQ(m_screen->m_cursorOriginControl, -1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"Z_SWRD2"});
    EXPECT_EQ(MessageLine(), "");
}

TEST_F(InventoryMovesTest, AnExchangePlaysOnlyThePutDownSound)
{
    AddMember();
    Open(0);
    ItemDesc axe = Desc("AXE", 25);
    PutItem(0, 43, axe);
    ItemDesc sword = Sword();
    // This field names the sound the item plays when put down, in place of the Z_SWRD2 of its
    // type.
    sword.usedUpItem = "MYDROP";
    HoldItem(sword);
    EXPECT_TRUE(m_screen->SwapWithSlot(10, TRUE, kAll));
    EXPECT_EQ(ItemName(0, 43), "SWORD");
    EXPECT_EQ(CursorName(), "AXE");
    EXPECT_EQ(Heard(), std::vector<std::string>{"MYDROP"});

    // A silent move plays nothing and leaves the line alone.
    Sounds().clear();
    m_screen->ShowMessage(4273, CVtxScreenInventory::kWhite);
    // The axe lifted by the exchange goes to the empty slot 22. With FALSE the move still happens,
    // but neither a sound nor the clearing of the line goes with it.
    EXPECT_TRUE(m_screen->SwapWithSlot(24, FALSE, kAll));
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(MessageLine(), Line(4273));
}

// The put-down item of a merge is handed to the disposable list by the
// exchange itself: its sound is read before.
TEST_F(InventoryMovesTest, AMergedAwayStackStillPlaysItsOwnPutDownSound)
{
    AddMember();
    Open(0);
    // 30 in the slot and 5 held make 35, below the limit of 40, so the held stack merges
    // completely and its object is no longer needed.
    ItemDesc arrows = Arrows(30);
    arrows.usedUpItem = "ARRDROP";
    PutItem(0, 22, arrows);
    arrows.usage[0] = 5;
    CItem* pHeld = HoldItem(arrows, 0, 25);
    EXPECT_TRUE(m_screen->SwapWithSlot(24, TRUE, kAll));
    EXPECT_EQ(SlotItem(0, 22)->GetUsageCount(0), 35);
    EXPECT_EQ(Cursor(), nullptr);
    EXPECT_TRUE(Disposed(pHeld));
    EXPECT_EQ(Heard(), std::vector<std::string>{"ARRDROP"});
    // The held item is freed here, after the last check that uses its pointer.
    m_game->DestroyDisposableItems();
}

TEST_F(InventoryMovesTest, ASplitTakesPartOfAStackAndTopsUpAnotherWithTheRest)
{
    AddMember();
    Open(0);
    PutItem(0, 11, Arrows(12));
    // Three of the 12 arrows in slot 11 go to the cursor and 9 stay.
    EXPECT_TRUE(m_screen->SwapWithSlot(19, TRUE, 3));
    EXPECT_EQ(SlotItem(0, 11)->GetUsageCount(0), 9);
    EXPECT_EQ(CursorCount(), 3);
    EXPECT_EQ(m_screen->m_cursorOriginControl, 19);

    // 38 and the 3 held make 41, so the slot fills to 40 and one arrow stays on the cursor. That
    // rest now counts as coming from control 24, not from control 19 where it was split off.
    PutItem(0, 22, Arrows(38));
    EXPECT_TRUE(m_screen->SwapWithSlot(24, TRUE, kAll));
    EXPECT_EQ(SlotItem(0, 22)->GetUsageCount(0), 40);
    EXPECT_EQ(CursorCount(), 1);
    EXPECT_EQ(m_screen->m_cursorOriginMember, 0);
    EXPECT_EQ(m_screen->m_cursorOriginControl, 24);
}

TEST_F(InventoryMovesTest, CopperOnTheCursorGoesIntoThePurse)
{
    AddMember();
    Open(0);
    m_game->m_partyGold = 100;
    CItem* pCopper = PutItem(0, 22, Desc("COPPER", 33, 5000, 60));
    // Money does not stay on the cursor: the pick-up adds the 60 to the 100 in the purse, empties
    // the slot and the cursor and hands the item to the disposable list.
    EXPECT_TRUE(m_screen->SwapWithSlot(24, TRUE, kAll));
    EXPECT_EQ(m_game->GetPartyGold(), 160);
    EXPECT_EQ(SlotItem(0, 22), nullptr);
    EXPECT_EQ(Cursor(), nullptr);
    EXPECT_TRUE(Disposed(pCopper));
    EXPECT_EQ(m_screen->m_cursorOriginMember, -1);

    // Part of a stack, and copper that a refused move leaves on the cursor.
    PutItem(0, 23, Desc("COPPER", 33, 5000, 50));
    // Control 25 is slot 23. The 20 split off raise the purse from 160 to 180 and the other 30
    // stay in the slot.
    EXPECT_TRUE(m_screen->SwapWithSlot(25, TRUE, 20));
    EXPECT_EQ(m_game->GetPartyGold(), 180);
    EXPECT_EQ(SlotItem(0, 23)->GetUsageCount(0), 30);
    EXPECT_EQ(Cursor(), nullptr);

    CItem* pHeld = HoldItem(Desc("COPPER", 33, 5000, 7));
    // The return value speaks of the slot, not of the cursor. The move is refused and returns
    // FALSE, yet the 7 coins still go to the purse, 180 to 187, and the cursor is empty
    // afterwards.
    EXPECT_FALSE(m_screen->SwapWithSlot(3, TRUE, kAll)) << "copper is no glove";
    EXPECT_EQ(m_game->GetPartyGold(), 187);
    EXPECT_EQ(Cursor(), nullptr);
    EXPECT_TRUE(Disposed(pHeld));
    m_game->DestroyDisposableItems();
}

TEST_F(InventoryMovesTest, TheUnarmedFistGivesNothingAndTheCompanionSaysSo)
{
    AddMember();
    Open(0);
    // Companion index -> the voice list it speaks from.
    const int32_t kinds[8] = {5, 0, 3, 2, 6, 7, 4, 1};
    for (int32_t companion = -1; companion < 8; ++companion) {
        MakeCompanion(PartyMember(0), companion);
        Sounds().clear();
        // The line is emptied before each try, or the remark of the companion before would satisfy
        // the check.
        m_screen->ShowMessage(kNoText, CVtxScreenInventory::kWhite);
        EXPECT_FALSE(m_screen->SwapWithSlot(10, TRUE, kAll)) << companion;
        EXPECT_EQ(Cursor(), nullptr);
        if (companion < 0) {
            EXPECT_EQ(MessageLine(), "");
            EXPECT_TRUE(Heard().empty());
            continue;
        }
        EXPECT_EQ(MessageLine(), Line(58938)) << companion;
        ASSERT_EQ(Heard().size(), 1u) << companion;
        // Only the first five characters are fixed, CMPV and the list digit, so for companion 0
        // the name must begin with CMPV5. The rest is left open.
        EXPECT_EQ(Heard()[0].substr(0, 5), "CMPV" + std::to_string(kinds[companion])) << companion;
    }
    // Without feedback: nothing shown.
    MakeCompanion(PartyMember(0), 0);
    Sounds().clear();
    m_screen->ShowMessage(kNoText, CVtxScreenInventory::kWhite);
    EXPECT_FALSE(m_screen->SwapWithSlot(10, FALSE, kAll));
    EXPECT_EQ(MessageLine(), "");
    EXPECT_TRUE(Heard().empty());

    // Any weapon in a weapon slot: no remark.
    PutItem(0, 44, Sword());
    // The sword sits in slot 44, so control 10 now means the empty slot 43 and no longer the fist.
    // Nothing can be lifted there, but the remark must not come.
    m_screen->SwapWithSlot(10, TRUE, kAll);
    EXPECT_NE(MessageLine(), Line(58938));
}

TEST_F(InventoryMovesTest, RefusalsShowTheRulesReasonOrTheWeaponlessCompanionsRemark)
{
    AddMember();
    Open(0);
    HoldItem(Ring());
    EXPECT_FALSE(m_screen->SwapWithSlot(6, TRUE, kAll)) << "a ring is no robe";
    EXPECT_EQ(MessageLine(), Line(50537));
    EXPECT_EQ(CursorName(), "RING");
    EXPECT_TRUE(Heard().empty());

    // For this companion a refused weapon brings a remark of its own in place of the general text
    // 50537.
    MakeCompanion(PartyMember(0), 6);
    struct Case {
        uint16_t type;
        std::vector<DWORD> remarks;
    };
    const Case cases[] = {{16, {63622}}, {17, {63622}}, {19, {63622}}, {20, {63622}}, {21, {63622}},
                          {25, {63622}}, {15, {59157, 61799}}, {18, {59157, 61799}}, {30, {59157, 61799}}};
    for (const Case& c : cases) {
        HoldItem(Desc("WEAPON", c.type));
        EXPECT_FALSE(m_screen->SwapWithSlot(10, TRUE, kAll)) << c.type;
        bool found = false;
        // Types 15, 18 and 30 have two possible remarks, and either one passes.
        for (DWORD remark : c.remarks)
            found = found || MessageLine() == Line(remark);
        EXPECT_TRUE(found) << "type " << c.type << ": " << MessageLine();
    }
    // Another member keeps the rules' reason for the same refusal.
    MakeCompanion(PartyMember(0), 1);
    HoldItem(Desc("WEAPON", 41));
    EXPECT_FALSE(m_screen->SwapWithSlot(10, TRUE, kAll));
    EXPECT_EQ(MessageLine(), Line(50537));
}

TEST_F(InventoryMovesTest, WeaponSlotMovesKeepTheSelectedWeaponAndTheQuickWeaponRecord)
{
    AddMember();
    Open(0);
    CGameSprite* pMember = PartyMember(0);
    HoldItem(Sword());
    // With no weapon there, control 10 reads as slot 10, but a weapon put on it lands in slot 43.
    // The selected weapon and the first quick weapon record must follow it there.
    EXPECT_TRUE(m_screen->SwapWithSlot(10, TRUE, kAll));
    EXPECT_EQ(ItemName(0, 43), "SWORD");
    EXPECT_EQ(pMember->m_equipment.m_selectedWeapon, 43);
    EXPECT_EQ(pMember->m_quickWeapons[0].m_key.m_slot, 43);
    EXPECT_FALSE(IsEmptyRecord(pMember->m_quickWeapons[0]));

    // Lifting the last weapon undoes all of it: the selection returns to slot 10, the fist, and
    // the record is emptied. A record still naming slot 43 would point at an item that has gone.
    EXPECT_TRUE(m_screen->SwapWithSlot(10, TRUE, kAll));
    EXPECT_EQ(CursorName(), "SWORD");
    EXPECT_EQ(SlotItem(0, 43), nullptr);
    EXPECT_EQ(pMember->m_equipment.m_selectedWeapon, 10);
    EXPECT_TRUE(IsEmptyRecord(pMember->m_quickWeapons[0]));
}

TEST_F(InventoryMovesTest, QuickItemMovesStopTheMemberAndTakingOneOutEmptiesItsRecord)
{
    AddMember();
    Open(0);
    CGameSprite* pMember = PartyMember(0);
    HoldItem(QuickDesc("POTION", 9));
    // A destination is set before each move so that the -1 checked afterwards can come only from
    // the member being stopped.
    pMember->m_destination = {100, 100};
    // Control 15 is slot 18, the second quick-item slot, so the record that changes is number 1.
    EXPECT_TRUE(m_screen->SwapWithSlot(15, TRUE, kAll));
    EXPECT_EQ(ItemName(0, 18), "POTION");
    EXPECT_EQ(pMember->m_quickItems[1].m_key.m_slot, 18);
    EXPECT_EQ(pMember->m_destination.x, -1) << "stopped";

    pMember->m_destination = {100, 100};
    EXPECT_TRUE(m_screen->SwapWithSlot(15, TRUE, kAll));
    EXPECT_EQ(CursorName(), "POTION");
    EXPECT_TRUE(IsEmptyRecord(pMember->m_quickItems[1]));
    EXPECT_EQ(pMember->m_destination.x, -1) << "stopped";
    Tick();
}

TEST_F(InventoryMovesTest, AnItemFromAMemberOutOfRangeGoesNowhere)
{
    AddMember({.position = POINT{600, 480}});
    AddMember({.companion = 1, .position = POINT{910, 790}});
    Open(1);
    // The origin is member 0 while member 1 is shown. Both the slot move and the give are refused
    // with the same text, and the sword stays on the cursor.
    HoldItem(Sword(), 0, 24);
    EXPECT_FALSE(m_screen->SwapWithSlot(24, TRUE, kAll));
    EXPECT_EQ(MessageLine(), Line(4276));
    EXPECT_EQ(SlotItem(1, 22), nullptr);
    EXPECT_FALSE(m_screen->GiveCursorItemToMember(1, TRUE));
    EXPECT_EQ(MessageLine(), Line(4276));
    EXPECT_EQ(CursorName(), "SWORD");
    EXPECT_TRUE(Heard().empty());

    // Within range the give puts it into the first free backpack slot.
    AddMember({.companion = 2, .position = POINT{900, 790}});
    EXPECT_TRUE(m_screen->GiveCursorItemToMember(2, TRUE));
    // The sword goes to the member named in the call, although the screen still shows member 1.
    EXPECT_EQ(ItemName(2, 22), "SWORD");
    EXPECT_EQ(Cursor(), nullptr);
    EXPECT_EQ(m_screen->m_cursorOriginMember, -1);
    EXPECT_EQ(Heard(), std::vector<std::string>{"Z_SWRD2"});
}

TEST_F(InventoryMovesTest, AGiveToTheOriginMemberUsesItsFirstEmptyBackpackSlot)
{
    AddMember();
    Open(0);
    PutItem(0, 22, Sword("SWORDA"));
    // The item came from a weapon control, but a give to its own member does not send it back
    // there; it takes slot 23, the first empty one after the occupied 22.
    HoldItem(Sword(), 0, 10);
    EXPECT_TRUE(m_screen->GiveCursorItemToMember(0, TRUE));
    EXPECT_EQ(ItemName(0, 23), "SWORD");
    EXPECT_EQ(Cursor(), nullptr);

    // A full backpack: nothing moves and the line is cleared.
    for (int32_t slot = 22; slot <= 41; ++slot)
        if (SlotItem(0, slot) == nullptr)
            PutItem(0, slot, Sword("SWORDB"));
    HoldItem(Ring(), 0, 2);
    // Unlike the move to an unusable control, a give that finds no room clears the line, so a text
    // has to stand there first.
    m_screen->ShowMessage(4273, CVtxScreenInventory::kWhite);
    EXPECT_FALSE(m_screen->GiveCursorItemToMember(0, TRUE));
    EXPECT_EQ(CursorName(), "RING");
    EXPECT_EQ(MessageLine(), "");
    // The origin survives the failed give, so the ring can still be returned to where it came
    // from.
    EXPECT_EQ(m_screen->m_cursorOriginMember, 0);

    // With nothing on the cursor there is nothing to give.
    delete Cursor();
    Cursor() = nullptr;
    EXPECT_FALSE(m_screen->GiveCursorItemToMember(0, TRUE));
}

TEST_F(InventoryMovesTest, TheFigurePlacesARingOnTheFirstFreeUsableRingOrQuickSlot)
{
    AddMember();
    Open(0);
    // Rings 2 and 7, then the quick items 14 to 18, then an exchange with 7.
    const int32_t slots[] = {6, 4, 17, 18, 19, 20, 21};
    for (size_t n = 0; n < std::size(slots); ++n) {
        HoldItem(Ring("RING" + std::to_string(n)));
        EXPECT_TRUE(m_screen->EquipCursorItem()) << n;
        EXPECT_EQ(ItemName(0, slots[n]), "RING" + std::to_string(n));
        EXPECT_EQ(Cursor(), nullptr);
    }
    // All seven places are full now. The exchange takes slot 4, the last of the two ring slots and
    // not a quick-item slot, so RING1, placed there second, comes back on the cursor.
    HoldItem(Ring("RING9"));
    EXPECT_TRUE(m_screen->EquipCursorItem());
    EXPECT_EQ(ItemName(0, 4), "RING9");
    EXPECT_EQ(CursorName(), "RING1");

    // Type 1 has no place; an empty cursor does nothing.
    HoldItem(Desc("AMULET", 1));
    EXPECT_FALSE(m_screen->EquipCursorItem());
    EXPECT_EQ(CursorName(), "AMULET");
    delete Cursor();
    Cursor() = nullptr;
    EXPECT_FALSE(m_screen->EquipCursorItem());
}

TEST_F(InventoryMovesTest, TheFigureSkipsAnUnusableRingControl)
{
    AddMember();
    Open(0);
    // This animation bars control 2, so the ring must go past the empty slot 6 to control 7, which
    // is slot 4.
    characterdata::WriteRecord16(*PartyMember(0), CGameSprite::OFS_ANIMATION_ID, 0xE051);
    HoldItem(Ring());
    EXPECT_TRUE(m_screen->EquipCursorItem());
    EXPECT_EQ(ItemName(0, 4), "RING");
    EXPECT_EQ(SlotItem(0, 6), nullptr);
}

TEST_F(InventoryMovesTest, TheFigureFillsTheFirstEmptyWeaponControlElseExchangesWithTheLastUsable)
{
    // This companion has two usable weapon controls, 10 and 11, so the third sword already meets a
    // full set.
    AddMember({.companion = 1});
    Open(0);
    HoldItem(Sword("SWORD1"));
    EXPECT_TRUE(m_screen->EquipCursorItem());
    HoldItem(Sword("SWORD2"));
    EXPECT_TRUE(m_screen->EquipCursorItem());
    EXPECT_EQ(ItemName(0, 43), "SWORD1");
    EXPECT_EQ(ItemName(0, 44), "SWORD2");
    // Control 11 is the last usable one, so SWORD3 replaces SWORD2 there and SWORD1 stays in slot
    // 43.
    HoldItem(Sword("SWORD3"));
    EXPECT_TRUE(m_screen->EquipCursorItem());
    EXPECT_EQ(ItemName(0, 44), "SWORD3");
    EXPECT_EQ(CursorName(), "SWORD2");
    EXPECT_EQ(SlotItem(0, 45), nullptr) << "control 12 is not usable for this member";
}

TEST_F(InventoryMovesTest, TheWeaponlessCompanionRemarksOnAGarmentItCannotWear)
{
    AddMember({.companion = 6});
    Open(0);
    HoldItem(Desc("CHASTITY", 2));
    EXPECT_FALSE(m_screen->EquipCursorItem());
    EXPECT_EQ(CursorName(), "CHASTITY");
    ASSERT_EQ(Heard().size(), 1u);
    // This remark comes from another set than the one about the fist: the same companion begins
    // with CMPR6 here and with CMPV4 there.
    EXPECT_EQ(Heard()[0].substr(0, 5), "CMPR6");
}

TEST_F(InventoryMovesTest, ChoosingATargetPrefersEmptyUsableControlsThenTheLastUsableOne)
{
    AddMember({.companion = 2});   // controls 2, 3, 6, 7, 8 only
    Open(0);
    // The two numbers after the list split it into preferred controls and further ones. With 4 and
    // 1, controls 0, 1, 2 and 7 are preferred and 14 is the reserve; 0 and 1 are barred for this
    // companion, so 2 comes first.
    const int32_t list[] = {0, 1, 2, 7, 14};
    EXPECT_EQ(m_screen->ChooseTargetSlot(list, 4, 1), 2);
    PutItem(0, 6, Ring("RINGA"));
    EXPECT_EQ(m_screen->ChooseTargetSlot(list, 4, 1), 7);
    PutItem(0, 4, Ring("RINGB"));
    // An empty reserve control beats an exchange with a full preferred one.
    EXPECT_EQ(m_screen->ChooseTargetSlot(list, 4, 1), 14);
    PutItem(0, 17, Ring("RINGC"));
    // With everything full the search goes back to the preferred part and gives its last usable
    // control, 7, not the reserve 14.
    EXPECT_EQ(m_screen->ChooseTargetSlot(list, 4, 1), 7) << "the last usable preferred one";
    // Here control 0 is the whole preferred part and it is barred, so the last usable one of the
    // entire list is taken.
    EXPECT_EQ(m_screen->ChooseTargetSlot(list, 1, 4), 14) << "the last usable of all";
    const int32_t unusable[] = {0, 1, 4};
    // An id comes back even when no control may be used, so the result does not prove that the
    // control is usable.
    EXPECT_EQ(m_screen->ChooseTargetSlot(unusable, 3, 0), 4) << "none usable: the last id";
    // RINGC fills slot 17 behind control 14, which makes 15 the first empty control of the range.
    EXPECT_EQ(m_screen->ChooseSlotInRange(14, 18), 15);
}

TEST_F(InventoryMovesTest, ADropOnAFarGroundControlPadsThePileAndTheCompactionClosesTheGap)
{
    AddMember();
    Open(0);
    const int32_t pile = AddGroundPile(0, {Sword("SWORDA"), Sword("SWORDB"), Sword("SWORDC")});
    ASSERT_NE(pile, -1);
    ASSERT_EQ(m_screen->GetGroundPile(0, FALSE), pile);
    HoldItem(Ring());
    // The pile had 3 items and counts 9 after the drop, so five empty places lie between the
    // swords and the ring until the pile is compacted.
    EXPECT_TRUE(m_screen->SwapWithSlot(56, TRUE, kAll));
    EXPECT_EQ(Cursor(), nullptr);
    EXPECT_EQ(m_game->GetContainerItemCount(pile), 9);
    EXPECT_EQ(m_screen->m_groundRefreshCount, 2);
    EXPECT_EQ(Heard(), std::vector<std::string>{"INT_12C1"});
    // The compaction runs here, not in the move. It brings the 9 places down to 4 and the ring to
    // index 3, right behind the swords.
    Tick();
    ASSERT_EQ(m_game->GetContainerItemCount(pile), 4);
    ASSERT_NE(Pile(pile)->GetItem(3), nullptr);
    EXPECT_EQ(Pile(pile)->GetItem(3)->m_resRef, CResourceName("RING"));

    // Taking it back from the ground control that now shows it.
    EXPECT_TRUE(m_screen->SwapWithSlot(50, TRUE, kAll));
    EXPECT_EQ(CursorName(), "RING");
    EXPECT_EQ(m_screen->m_cursorOriginMember, 0);
    EXPECT_EQ(m_screen->m_cursorOriginControl, 50);
    EXPECT_EQ(Heard().back(), "INT_12C");
}

// The world screen's container panel plays the same sounds: a taken item as
// picked up, a given item as put down.
TEST_F(InventoryMovesTest, TheContainerPanelPlaysTakenItemsAsPickedUpAndGivenOnesAsPutDown)
{
    const int32_t looter = AddMember();
    auto* pContainer = new CGameContainer;
    int32_t containerId = -1;
    // Add writes the new id into containerId, so the object can be given its own id only
    // afterwards.
    ASSERT_EQ(m_game->m_objectRegistry.Add(&containerId, pContainer, INFINITE), CGameObjectRegistry::kDone);
    pContainer->m_id = containerId;
    // The container, its user and the open panel are set by hand, in place of a member walking up
    // and opening it.
    m_game->m_containerId = containerId;
    m_game->m_containerUserId = looter;
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelContainer;
    CUILayoutPanel* pPanel = m_world->m_manager.GetPanel(CZvVtxScreenWorld::PanelContainer);
    ASSERT_NE(pPanel, nullptr);
    // Gives null both for a missing control and for one of another class, so the asserts below
    // catch either before a click goes through the pointer.
    auto slot = [pPanel](uint32_t id) {
        return dynamic_cast<CUIControlButtonWorldContainerSlot*>(pPanel->GetControl(id));
    };
    ASSERT_NE(slot(0), nullptr);
    ASSERT_NE(slot(10), nullptr);

    pContainer->SetItem(0, MakeItem(Desc("GEM", 34)));
    // The click only queues the transfer, so the messages have to run before the gem is in the
    // member's backpack.
    slot(0)->OnLButtonClick(0, 0);
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(ItemName(0, 22), "GEM");
    EXPECT_EQ(Heard(), std::vector<std::string>{"Z_GEM2A"});

    Sounds().clear();
    // Slot 10 belongs to the member's side of the panel and shows the gem just taken, so this
    // click gives it back.
    slot(10)->OnLButtonClick(0, 0);
    m_app->m_cMessageQueue.RunMessages();
    EXPECT_EQ(SlotItem(0, 22), nullptr);
    EXPECT_EQ(Heard(), std::vector<std::string>{"Z_GEM2B"});

    // Money taken plays as picked up too, after it has gone to the purse.
    Sounds().clear();
    m_game->m_partyGold = 0;
    pContainer->SetItem(1, MakeItem(Desc("COPPER", 33, 5000, 12)));
    // Money is credited within the click itself: the purse is checked without running the message
    // queue first.
    slot(1)->OnLButtonClick(0, 0);
    EXPECT_EQ(m_game->GetPartyGold(), 12);
    EXPECT_EQ(Heard(), std::vector<std::string>{"Z_COIN1"});
    m_game->DestroyDisposableItems();
}

} // namespace inventorymovestest
