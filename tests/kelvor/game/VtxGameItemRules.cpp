// Item and equipment rules: the slot table and its reasons, usability by
// alignment, race, specific and class, the companions' refusals, and the
// exchange of the cursor item with a slot: splits, merges and exchanges.
#include "kelvor/message/MessageTestSupport.h"

#include "animation/ObjAnimation.h"
#include "game/CItem.h"
#include "projectile/ZvGlobals.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

using fixtures::AbilityFileWriter;

// The reason word holds this value whenever there is no message to show. That covers success and
// also the silent refusals, so a test must check the returned BOOL as well as the reason.
constexpr DWORD kNone = 0xFFFFFFFF;
// Stands for any of companion 6's weapon remarks.
constexpr DWORD kWeaponRemark = 1;
// Every faction bit set: no faction restriction.
constexpr DWORD kNoFactionRestriction = 0x1D740;
// The position in this list becomes part of an item's file name, and one item is written per
// entry. A mask used in a case table below has to be listed here first, or no item exists for it.
constexpr DWORD kUsabilityMasks[] = {0x1,      0x2,       0x4,       0x8,       0x10,       0x20,
                                     0x8000000, 0x40000000, 0x800000, 0x4000000, 0x1000000, 0x200000,
                                     0x100000, 0x10000000, 0x2000000, 0x40000,  0x800,      0x80,
                                     0x400000, 0x2000,    0x4000,    0x20000,   0x80000,    0x1000};

// The item whose usability mask is the mask plus every faction bit.
std::string MaskItemName(DWORD dwMask)
{
    // 0x20 is at index 5 and gives "USE5"; 0x40000 is at index 15 and gives "USE15". An unlisted
    // mask makes find return the end, which gives "USE24", a name no file is written for.
    const auto* pAt = std::find(std::begin(kUsabilityMasks), std::end(kUsabilityMasks), dwMask);
    return "USE" + std::to_string(pAt - std::begin(kUsabilityMasks));
}

// An item: type, maximum stack, lore, item flags, usability mask; an
// ability whose first word is abilityWord unless withoutAbility.
std::string ItemFile(uint16_t type, uint16_t maxStack = 1, uint16_t lore = 0, uint32_t flags = 0, uint32_t usability = 0,
                     uint16_t abilityWord = 0, bool withoutAbility = false)
{
    // The setters take byte offsets into the item header: 24 for the flags, 28 for the type, 30
    // for the usability mask, 56 for the maximum stack and 66 for the lore.
    AbilityFileWriter item = AbilityFileWriter::Item();
    item.SetHeader16(28, type).SetHeader16(56, maxStack).SetHeader16(66, lore).SetHeader32(24, flags);
    item.SetHeader32(30, usability).SetHeader32(52, 10);
    // An item without an ability is a case of its own: NOABIL relies on it to be refused by a
    // quick slot with 50545, where POTION, of the same type, is accepted.
    if (!withoutAbility)
        item.AddAbility(0, 0).SetAbility16(0, 0, abilityWord);
    return item.Bytes();
}

// Gives each test a running game with one creature in party position 0 and a set of small item
// files to equip it from. Tests put items straight into its slots through Slot, offer a cursor
// item through Swap or the game's own call, and then compare the result, the reason and where each
// item ended up. Items are raw pointers, so a test has to know after every call whether the slot,
// the cursor or the game's disposal list holds the item.
class VtxGameItemRulesTest : public MessageTest {
protected:
    // Writes the exclusion table and the item files that the tests later name in NewItem. Only the
    // type, stack, lore, flags, usability and ability word differ between items, so a change to
    // one entry here can shift the outcome of several tests.
    void BeforeGame() override
    {
        // EXCLA and EXCLB are marked with 1 and the table's default is 0, so an item without a
        // row, such as RING, counts as unmarked.
        m_dir.WriteFile("override/ITEMEXCL.2DA",
                        fixtures::TwoDaWriter("0").Columns({"VALUE"}).Row("EXCLA", {"1"}).Row("EXCLB", {"1"}).Text());
        // The type numbers decide which slots accept an item. GLOVE, BOUND and EXCLB share type 6
        // and so all suit slot 0, which lets a refusal there be traced to another rule than the
        // type.
        std::map<std::string, std::string> items = {
            {"ARROW", ItemFile(5, 40)},          {"BOLT", ItemFile(5, 40, 5)},
            {"SWORD", ItemFile(20)},             {"BOW", ItemFile(15)},
            {"BOW2", ItemFile(15)},              {"CLAWS", ItemFile(41)},
            {"KORVMANT", ItemFile(2)},           {"ROBE", ItemFile(2)},
            {"SPWI105", ItemFile(11)},           {"POTION", ItemFile(11)},
            {"NOABIL", ItemFile(11, 1, 0, 0, 0, 0, true)},
            {"UNIDUSE", ItemFile(11, 1, 5, 0, 0, 0x100)},
            {"IDUSE", ItemFile(11, 1, 0, 0, 0, 0x200)},
            {"BOUND", ItemFile(6, 1, 5, 0x10)},  {"GLOVE", ItemFile(6)},
            {"EXCLA", ItemFile(10)},             {"EXCLB", ItemFile(6)},
            {"RING", ItemFile(10)},              {"OCULARIX", ItemFile(36)},
            {"EAR", ItemFile(36)},               {"CHEST", ItemFile(2)},
        };
        // These all have the sword's type 20 and differ from one another only through the
        // usability mask.
        for (DWORD dwMask : kUsabilityMasks)
            items[MaskItemName(dwMask)] = ItemFile(20, 1, 0, 0, dwMask | kNoFactionRestriction);
        // The map's pairs have const keys, so they are copied into a vector of plain pairs, the
        // form handed to InstallFiles.
        std::vector<std::pair<std::string, std::string>> files(items.begin(), items.end());
        InstallFiles("ITM", files);
    }
    void SetUp() override
    {
        MessageTest::SetUp();
        // The creature gets its animation and script name before it is registered, and its id then
        // goes into party position 0, the index the tests pass to the game's calls.
        m_member = NewCreature();
        // Worn items put their looks on the animation.
        delete m_member->GetAnimation().m_animationType;
        // The old animation type is deleted just before, because overwriting the raw pointer would
        // otherwise lose it.
        m_member->GetAnimation().m_animationType = new CGameAnimationType;
        SetCompanion(-1);
        m_memberId = Add(m_member, 1);
        Game().m_partyIds[0] = m_memberId;
        Game().m_partyCount = 1;
    }
    // The cursor item is released while the game still exists. Left to the unique_ptr alone, it
    // would be destroyed with the fixture, after the base class has already taken its state down.
    void TearDown() override
    {
        m_cursor.reset();
        MessageTest::TearDown();
    }
    // The script name is what makes the member a given companion, so a test can change identity
    // midway without a new creature. A negative index gives "GUARD", a member to whom no companion
    // rule applies. Equipment is left as it is.
    void SetCompanion(int32_t nIndex)
    {
        // Clearing the whole buffer first keeps the tail of a longer earlier name from staying
        // behind the new one.
        std::memset(m_member->m_scriptName, 0, sizeof(m_member->m_scriptName));
        if (nIndex >= 0)
            std::strcpy(m_member->m_scriptName, COMPANION_SCRIPT_NAMES[nIndex]);
        else
            std::strcpy(m_member->m_scriptName, "GUARD");
    }
    // The caller owns the result until a slot or the game takes it. Flag 0x1 is the identified
    // bit, so items are identified unless a test passes 0; count is the usage count at index 0,
    // which serves as the stack size.
    static CItem* NewItem(const char* name, int16_t count = 1, uint32_t flags = 0x1)
    {
        return new CItem(CResourceName(name), count, 0, 0, 0, flags);
    }
    // Returns a reference to the pointer itself so tests can assign to it. Assigning does not free
    // the item that was there; a test deletes it first or keeps its address.
    CItem*& Slot(int n) { return m_member->m_equipment.m_items[n]; }
    // Swaps the cursor (an item of this name or none) with slot n.
    BOOL Swap(int16_t nSlot, const char* cursor, DWORD& dwReason, uint16_t nAmount = 0xFFFF)
    {
        CItem* pCursor = cursor != nullptr ? NewItem(cursor) : nullptr;
        // The default amount 0xFFFF becomes -1 as an int16_t. The stack test passes the same value
        // when a whole cursor stack is dropped.
        const BOOL bDone =
            Game().SwapItemWithCharacter(0, nSlot, pCursor, dwReason, static_cast<int16_t>(nAmount), 0);
        // The call receives pCursor by reference, so it now holds what the exchange left: null if
        // the slot took the item, the offered item after a refusal, or the item that was in the
        // slot. Storing it frees the leftover of the previous Swap, so pointers to that one must
        // not be used any more.
        m_cursor.reset(pCursor);
        return bDone;
    }

    CGameSprite* m_member = nullptr;
    int32_t m_memberId = -1;
    std::unique_ptr<CItem> m_cursor;
};



TEST_F(VtxGameItemRulesTest, TheSlotTableAndItsReasons)
{
    struct Case {
        const char* what;
        // The index given to SetCompanion; -1 stands for the guard, 0 for the protagonist.
        int32_t companion;
        int16_t slot;
        const char* cursor;
        BOOL done;
        // Either the exact reason or kWeaponRemark, which is compared as a set of possible numbers
        // further down.
        DWORD reason;
    };
    // Several rows work as pairs that isolate one rule. KORVMANT is refused in slot 8 with 50532
    // while ROBE, of the same type, is accepted there, and KORVMANT itself goes into inventory
    // slot 30 freely.
    const Case cases[] = {
        {"slot 10 refuses a cursor item", -1, 10, "SWORD", FALSE, 50537},
        {"slot 10 refuses taking out", -1, 10, nullptr, FALSE, 50537},
        {"a sword in the hand slot", -1, 0, "SWORD", FALSE, 50537},
        {"a glove in the hand slot", -1, 0, "GLOVE", TRUE, kNone},
        {"claws for a guard", -1, 43, "CLAWS", FALSE, 50537},
        {"claws for companion 6", 6, 43, "CLAWS", TRUE, kWeaponRemark},
        {"a sword for companion 6", 6, 43, "SWORD", FALSE, 50537},
        {"a sword in a weapon slot", -1, 44, "SWORD", TRUE, kNone},
        {"KORVMANT outside its areas", -1, 8, "KORVMANT", FALSE, 50532},
        {"another robe", -1, 8, "ROBE", TRUE, kNone},
        {"SPWI105 in a quick slot", -1, 17, "SPWI105", FALSE, 50537},
        {"a potion in a quick slot", -1, 21, "POTION", TRUE, kNone},
        {"no ability in a quick slot", -1, 18, "NOABIL", FALSE, 50545},
        {"arrows in a quiver", -1, 11, "ARROW", TRUE, kNone},
        {"a sword in a quiver", -1, 12, "SWORD", FALSE, 50537},
        {"anything in the inventory", -1, 30, "KORVMANT", TRUE, kNone},
        {"the protagonist's ear slot", 0, 1, "EAR", TRUE, kNone},
        {"a companion's ear slot", 2, 1, "EAR", FALSE, 50537},
        {"slot 47", -1, 47, "SWORD", FALSE, kNone},
        {"slot -1", -1, -1, "SWORD", FALSE, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCompanion(c.companion);
        // Both reasons start at 0, which no row expects, so a call that fails to write its reason
        // is noticed even where kNone is the expected answer.
        DWORD dwReason = 0;
        DWORD dwPlaceReason = 0;
        CItem* pCursor = c.cursor != nullptr ? NewItem(c.cursor) : nullptr;
        // The placement check runs before the swap, while the slot is still empty, and uses an
        // item of its own that is deleted right after. Both calls must agree on the result.
        const BOOL bPlace = Game().CanPlaceItemInSlot(0, c.slot, pCursor, dwPlaceReason);
        delete pCursor;
        EXPECT_EQ(Swap(c.slot, c.cursor, dwReason), c.done);
        if (c.reason == kWeaponRemark) {
            // Companion 6 remarks on its weapons; placing alone says nothing.
            EXPECT_TRUE(dwReason == 59158 || dwReason == 59857 || dwReason == 61853 || dwReason == 61854) << dwReason;
            EXPECT_EQ(dwPlaceReason, kNone);
        } else {
            EXPECT_EQ(dwReason, c.reason);
            EXPECT_EQ(dwPlaceReason, c.reason);
        }
        EXPECT_EQ(bPlace, c.done);
        if (c.done) {
            // The slot took the item; put it back on the cursor.
            EXPECT_EQ(m_cursor, nullptr);
            // The slot must be empty again for the next row; an item left behind would turn later
            // placements into exchanges and could trigger the rules that look at other slots.
            delete Slot(c.slot);
            Slot(c.slot) = nullptr;
        } else {
            // A refusal leaves the cursor as it was: still holding an item if one was offered,
            // still empty if the row tried to take something out.
            EXPECT_EQ(c.cursor == nullptr, m_cursor == nullptr);
        }
    }
}

TEST_F(VtxGameItemRulesTest, QuickSlotAbilitiesFollowTheIdentifiedBit)
{
    DWORD dwReason = 0;
    // UNIDUSE carries ability word 0x100 and starts unidentified. It is refused with 50544, and
    // the same item is accepted as soon as bit 0x1 is set.
    CItem* pCursor = NewItem("UNIDUSE", 1, 0);
    EXPECT_FALSE(Game().SwapItemWithCharacter(0, 17, pCursor, dwReason, 1, 0));
    EXPECT_EQ(dwReason, 50544u);
    pCursor->m_flags = 0x1;
    EXPECT_TRUE(Game().SwapItemWithCharacter(0, 17, pCursor, dwReason, 1, 0));
    EXPECT_EQ(pCursor, nullptr);
    // The opposite case: ability word 0x200 is refused while the item is identified, which is
    // NewItem's default.
    pCursor = NewItem("IDUSE");
    EXPECT_FALSE(Game().SwapItemWithCharacter(0, 18, pCursor, dwReason, 1, 0));
    EXPECT_EQ(dwReason, 50544u);
    // The refused item still belongs to the test, unlike the one slot 17 took above.
    delete pCursor;
}

TEST_F(VtxGameItemRulesTest, SlotRulesThatLookAtOtherSlots)
{
    DWORD dwReason = 0;
    // An item in slot 42 freezes the quivers and weapon slots.
    Slot(42) = NewItem("SWORD");
    Slot(11) = NewItem("ARROW", 5);
    // Slot 12 is empty and arrows suit it, so only the item in slot 42 can be the cause. Taking
    // arrows out of slot 11 is refused as well, while inventory slot 30 is not affected.
    EXPECT_FALSE(Swap(12, "ARROW", dwReason));
    EXPECT_EQ(dwReason, kNone);
    EXPECT_FALSE(Swap(11, nullptr, dwReason));
    EXPECT_FALSE(Swap(45, "SWORD", dwReason));
    EXPECT_EQ(dwReason, kNone);
    EXPECT_TRUE(Swap(30, "SWORD", dwReason));
    // Slot 42 has to be emptied here, or the freeze would also refuse the sword that is expected
    // to go into slot 44 below.
    delete Slot(42);
    Slot(42) = nullptr;

    // A second bow in the weapon slots is refused without a message.
    Slot(43) = NewItem("BOW");
    // BOW2 is another item of the same type 15, so the rule goes by type and not by name. The
    // sword accepted next shows that slot 44 itself is open.
    EXPECT_FALSE(Swap(44, "BOW2", dwReason));
    EXPECT_EQ(dwReason, kNone);
    EXPECT_TRUE(Swap(44, "SWORD", dwReason));

    // Two items marked in the exclusion table may not be worn together.
    Slot(4) = NewItem("EXCLA");
    // EXCLB has the glove's type and would fit slot 0 on its own; the marked EXCLA in slot 4 is
    // what bars it. RING has EXCLA's type but no row in the table, so it may be worn beside it.
    EXPECT_FALSE(Swap(0, "EXCLB", dwReason));
    EXPECT_EQ(dwReason, kNone);
    EXPECT_TRUE(Swap(6, "RING", dwReason));
}

TEST_F(VtxGameItemRulesTest, BoundItemsGoInIdentifiedAndStay)
{
    DWORD dwReason = 0;
    CItem* pCursor = NewItem("BOUND", 1, 0);
    // The swap succeeds and still reports 50538, so a reason other than kNone does not always mean
    // refusal.
    EXPECT_TRUE(Game().SwapItemWithCharacter(0, 0, pCursor, dwReason, 1, 0));
    EXPECT_EQ(dwReason, 50538u);
    EXPECT_EQ(pCursor, nullptr);
    ASSERT_NE(Slot(0), nullptr);
    // The item was created with flags 0; putting it on set the identified bit.
    EXPECT_EQ(Slot(0)->m_flags & 0x1, 0x1u);
    EXPECT_FALSE(Swap(0, nullptr, dwReason));
    EXPECT_EQ(dwReason, 50538u);
    // Offering a replacement does not help: a bound item can be neither taken out nor exchanged,
    // and it is still in the slot afterwards.
    EXPECT_FALSE(Swap(0, "GLOVE", dwReason));
    EXPECT_EQ(dwReason, 50538u);
    EXPECT_EQ(Slot(0)->m_resRef, "BOUND");
}

TEST_F(VtxGameItemRulesTest, CompanionRefusalsAndRemarks)
{
    DWORD dwReason = 0;
    // The protagonist keeps its ear slot, and OCULARIX in it.
    SetCompanion(0);
    Slot(1) = NewItem("EAR");
    // Taking the ear item out is refused with 59154, yet exchanging it for another in the next
    // step is allowed: the rule only keeps the slot from becoming empty.
    EXPECT_FALSE(Swap(1, nullptr, dwReason));
    EXPECT_EQ(dwReason, 59154u);
    EXPECT_TRUE(Swap(1, "EAR", dwReason));
    delete Slot(1);
    Slot(1) = NewItem("OCULARIX");
    // OCULARIX is held more strictly than EAR, as even an exchange fails, with the same 50538 that
    // bound items give.
    EXPECT_FALSE(Swap(1, "EAR", dwReason));
    EXPECT_EQ(dwReason, 50538u);

    // Companion 5 keeps its chest; companion 6 remarks on its weapons.
    SetCompanion(5);
    Slot(8) = NewItem("CHEST");
    EXPECT_FALSE(Swap(8, nullptr, dwReason));
    EXPECT_EQ(dwReason, 59148u);
    // As with the protagonist's ear slot, an exchange passes where taking out does not. The chest
    // item moves to m_cursor, and the next Swap frees it.
    EXPECT_TRUE(Swap(8, "ROBE", dwReason));
    SetCompanion(6);
    EXPECT_TRUE(Swap(43, "CLAWS", dwReason));
    EXPECT_TRUE(dwReason == 59158 || dwReason == 59857 || dwReason == 61853 || dwReason == 61854) << dwReason;

    // Companion 3's first ring remark, once.
    SetCompanion(3);
    // The variable is added with value 0, meaning the remark has not been made. The first ring
    // sets it to 1, and the second ring, in slot 6, then goes in with no reason given.
    CGameVariable variable;
    variable.SetName("Liss_Ring_Equipped");
    variable.m_intValue = 0;
    Game().GetVariables()->AddVariable(variable);
    EXPECT_TRUE(Swap(4, "RING", dwReason));
    EXPECT_TRUE(dwReason == 59155 || dwReason == 59156) << dwReason;
    EXPECT_EQ(Game().GetVariables()->FindVariable("Liss_Ring_Equipped")->m_intValue, 1);
    EXPECT_TRUE(Swap(6, "RING", dwReason));
    EXPECT_EQ(dwReason, kNone);
}

TEST_F(VtxGameItemRulesTest, StacksSplitMergeOrExchange)
{
    DWORD dwReason = 0;
    // Take 3 of 10: 7 stay, 3 go to the cursor identified as the stack was.
    Slot(11) = NewItem("BOLT", 10, 0);
    CItem* pCursor = nullptr;
    // An empty cursor with an amount of 3 splits the stack: the slot keeps its item with 7, and a
    // new item with 3 is put on the cursor.
    EXPECT_TRUE(Game().SwapItemWithCharacter(0, 11, pCursor, dwReason, 3, 0));
    ASSERT_NE(pCursor, nullptr);
    EXPECT_EQ(Slot(11)->GetUsageCount(0), 7);
    EXPECT_EQ(pCursor->GetUsageCount(0), 3);
    EXPECT_EQ(pCursor->m_flags & 0x1, 0u);
    // Only the split-off part is deleted. The 7 bolts stay in slot 11 and are what the fatal split
    // at the end of this test works on.
    delete pCursor;

    // Drop 30 on 20 (maximum 40): 40 and 10 left on the cursor.
    Slot(12) = NewItem("ARROW", 20);
    pCursor = NewItem("ARROW", 30);
    // 20 and 30 make 50, which is 10 above the maximum of 40, so the excess stays on the cursor
    // item.
    EXPECT_TRUE(Game().SwapItemWithCharacter(0, 12, pCursor, dwReason, static_cast<int16_t>(0xFFFF), 0));
    EXPECT_EQ(Slot(12)->GetUsageCount(0), 40);
    ASSERT_NE(pCursor, nullptr);
    EXPECT_EQ(pCursor->GetUsageCount(0), 10);
    delete pCursor;
    // Drop 20 on 20: the cursor empties and its item waits for disposal.
    Slot(13) = NewItem("ARROW", 20);
    pCursor = NewItem("ARROW", 20);
    // The address is kept because the call sets pCursor to null. The item is then found in the
    // game's disposal list, so the test must not delete it.
    CItem* pDropped = pCursor;
    EXPECT_TRUE(Game().SwapItemWithCharacter(0, 13, pCursor, dwReason, static_cast<int16_t>(0xFFFF), 0));
    EXPECT_EQ(pCursor, nullptr);
    EXPECT_EQ(Slot(13)->GetUsageCount(0), 40);
    EXPECT_NE(Game().m_disposableItems.Find(pDropped), nullptr);

    // Different identified bits: exchanged, not merged.
    Slot(14) = NewItem("BOLT", 5, 0x1);
    pCursor = NewItem("BOLT", 6, 0);
    CItem* pWasCursor = pCursor;
    CItem* pWasSlot = Slot(14);
    // The amount of 2 has no effect here: the two stacks change places whole, as the pointer
    // comparisons show.
    EXPECT_TRUE(Game().SwapItemWithCharacter(0, 14, pCursor, dwReason, 2, 0));
    EXPECT_EQ(Slot(14), pWasCursor);
    EXPECT_EQ(pCursor, pWasSlot);
    delete pCursor;

    // An amount of 0 where a stack is split is fatal.
    pCursor = nullptr;
    // The death test runs the call in a child process, which must exit with code 3 and print the
    // message; the items in this process are not touched.
    EXPECT_EXIT(Game().SwapItemWithCharacter(0, 11, pCursor, dwReason, 0, 0), ::testing::ExitedWithCode(3),
                "Stack split of 0 items");
}

TEST_F(VtxGameItemRulesTest, AddingToTheInventory)
{
    DWORD dwReason = 0;
    // Slots 22 to 41 are the inventory, so this fills all twenty of them.
    for (int n = 22; n <= 41; ++n)
        Slot(n) = NewItem("SWORD");
    CItem* pCursor = NewItem("RING");
    // 0x7FFF asks for any free inventory slot instead of a particular one. With none free the
    // result is 50546, and the ring stays on the cursor.
    EXPECT_FALSE(Game().AddItemToCharacter(0, pCursor, 0x7FFF, dwReason, 1, 0));
    EXPECT_EQ(dwReason, 50546u);
    EXPECT_EQ(Game().FindEmptyInventorySlot(0), -1);
    // Naming a slot does not get round its rules: 42 is refused without a message, and 10 is
    // refused too.
    EXPECT_FALSE(Game().AddItemToCharacter(0, pCursor, 42, dwReason, 1, 0));
    EXPECT_EQ(dwReason, kNone);
    EXPECT_FALSE(Game().AddItemToCharacter(0, pCursor, 10, dwReason, 1, 0));
    // An occupied slot exchanges.
    CItem* pSword = Slot(30);
    // A full inventory does not stop an exchange: the ring goes into slot 30 and the sword from
    // there comes to the cursor, to be placed again below.
    EXPECT_TRUE(Game().AddItemToCharacter(0, pCursor, 30, dwReason, 1, 0));
    EXPECT_EQ(pCursor, pSword);
    delete Slot(25);
    Slot(25) = nullptr;
    EXPECT_EQ(Game().FindEmptyInventorySlot(0), 25);
    // With slot 25 freed, the same 0x7FFF request now succeeds and puts the sword exactly where
    // FindEmptyInventorySlot pointed.
    EXPECT_TRUE(Game().AddItemToCharacter(0, pCursor, 0x7FFF, dwReason, 1, 0));
    EXPECT_EQ(pCursor, nullptr);
    EXPECT_EQ(Slot(25), pSword);
}

TEST_F(VtxGameItemRulesTest, ItemInfoOfASlot)
{
    Slot(11) = NewItem("ARROW", 12);
    Slot(0) = NewItem("GLOVE");
    CItem* pItem = nullptr;
    DWORD dwName = 0;
    // The outputs start with values the calls must replace, so the IsEmpty checks below cannot
    // pass by accident.
    CResourceName icon("X"), resRef("X");
    int16_t nCount = -1;
    EXPECT_EQ(Game().GetCharacterItemInfo(0, 11, pItem, dwName, icon, resRef, nCount), 0);
    EXPECT_EQ(pItem, Slot(11));
    EXPECT_EQ(resRef, "ARROW");
    EXPECT_EQ(nCount, 12);
    EXPECT_EQ(Game().GetCharacterItemInfo(0, 0, pItem, dwName, icon, resRef, nCount), 0);
    // The glove was created with a count of 1 but its maximum stack is 1, and the reported count
    // is 0; the arrows, which can stack to 40, report their 12.
    EXPECT_EQ(nCount, 0);
    for (int16_t nSlot : {47, -1}) {
        // For a slot outside the table the return value is 47, for -1 as well as for 47, and the
        // name, icon, resource name and count are reset.
        EXPECT_EQ(Game().GetCharacterItemInfo(0, nSlot, pItem, dwName, icon, resRef, nCount), 47);
        EXPECT_EQ(dwName, kNone);
        EXPECT_TRUE(icon.IsEmpty());
        EXPECT_TRUE(resRef.IsEmpty());
        EXPECT_EQ(nCount, 0);
    }
}

TEST_F(VtxGameItemRulesTest, UsabilityByAlignmentRaceSpecificAndClass)
{
    // A reference to the member's own type, so each row's assignments below take effect on the
    // next check.
    CAIObjectType& cType = m_member->GetAIType();
    struct Case {
        DWORD mask;
        uint8_t alignment, race, specific, cls;
        BOOL usable;
    };
    // Each row sets one of the four fields and leaves the rest 0, so one rule is tested at a time.
    // For alignment, mask 0x1 bars values whose high hex digit is 3 and 0x2 those whose low digit
    // is 3: 0x23 is barred by 0x2 but 0x22 is not. Some bits serve two fields: 0x100000 bars
    // specific 7 and also class 6, and 0x200000 bars specific 6 and class 12.
    const Case cases[] = {
        {0x1, 0x31, 0, 0, 0, FALSE},   {0x1, 0x32, 0, 0, 0, FALSE},   {0x1, 0x33, 0, 0, 0, FALSE},
        {0x1, 0x21, 0, 0, 0, TRUE},    {0x2, 0x13, 0, 0, 0, FALSE},   {0x2, 0x23, 0, 0, 0, FALSE},
        {0x2, 0x22, 0, 0, 0, TRUE},    {0x4, 0x11, 0, 0, 0, FALSE},   {0x4, 0x21, 0, 0, 0, FALSE},
        {0x8, 0x12, 0, 0, 0, FALSE},   {0x8, 0x32, 0, 0, 0, FALSE},   {0x10, 0x13, 0, 0, 0, FALSE},
        {0x20, 0x22, 0, 0, 0, FALSE},  {0x20, 0x12, 0, 0, 0, TRUE},   {0x8000000, 0, 1, 0, 0, FALSE},
        {0x8000000, 0, 2, 0, 0, TRUE}, {0x40000000, 0, 0, 2, 0, FALSE}, {0x800000, 0, 0, 3, 0, FALSE},
        {0x4000000, 0, 0, 4, 0, FALSE}, {0x1000000, 0, 0, 5, 0, FALSE}, {0x200000, 0, 0, 6, 0, FALSE},
        {0x100000, 0, 0, 7, 0, FALSE}, {0x10000000, 0, 0, 8, 0, FALSE}, {0x2000000, 0, 0, 9, 0, FALSE},
        {0x2000000, 0, 0, 8, 0, TRUE}, {0x40000, 0, 0, 0, 1, FALSE},  {0x800, 0, 0, 0, 2, FALSE},
        {0x80, 0, 0, 0, 3, FALSE},     {0x400000, 0, 0, 0, 4, FALSE}, {0x100000, 0, 0, 0, 6, FALSE},
        {0x2000, 0, 0, 0, 7, FALSE},   {0x4000, 0, 0, 0, 8, FALSE},   {0x20000, 0, 0, 0, 9, FALSE},
        {0x200000, 0, 0, 0, 12, FALSE}, {0x80000, 0, 0, 0, 13, FALSE}, {0x1000, 0, 0, 0, 16, FALSE},
        {0x800, 0, 0, 0, 1, TRUE},     {0x80, 0, 0, 0, 5, TRUE},
    };
    for (const Case& c : cases) {
        cType.m_alignment = c.alignment;
        cType.m_race = c.race;
        cType.m_specific = c.specific;
        cType.m_class = c.cls;
        std::unique_ptr<CItem> pItem(NewItem(MaskItemName(c.mask).c_str()));
        // Stops the test if the item does not carry the expected mask, because the usability
        // results would then say nothing about the rule.
        ASSERT_EQ(pItem->GetUsability(), c.mask | kNoFactionRestriction);
        DWORD dwReason = 0;
        const BOOL bUsable = Game().CheckItemUsable(0, pItem.get(), dwReason, TRUE);
        EXPECT_EQ(bUsable, c.usable) << std::hex << c.mask << " " << int(c.alignment) << " " << int(c.cls);
        EXPECT_EQ(dwReason, c.usable ? kNone : 50532u);
        // The drawing thread asks the same.
        EXPECT_EQ(Game().CheckItemUsable(0, pItem.get(), dwReason, FALSE), c.usable);
    }
    DWORD dwReason = 0;
    // No item at all is usable, but only for a member the registry holds; the last check of this
    // test gets FALSE for the same null item.
    EXPECT_TRUE(Game().CheckItemUsable(0, nullptr, dwReason, TRUE));
    // Class 5 has no bit, so no mask can bar it by class; the class change test below relies on
    // this.
    EXPECT_EQ(Game().GetClassUsabilityBit(5), 0u);
    EXPECT_TRUE(Game().IsItemBarredBySpecific(2, 0x40000000));
    EXPECT_FALSE(Game().IsItemBarredBySpecific(3, 0x40000000));
    // Someone the registry does not hold uses nothing.
    Game().m_partyIds[0] = -1;
    EXPECT_FALSE(Game().CheckItemUsable(0, nullptr, dwReason, TRUE));
}

// The class change's test looks at the combination it will give and, unless
// told otherwise, at the new class on its own; never at the member.
TEST_F(VtxGameItemRulesTest, ClassUseForAClassChange)
{
    struct Case {
        DWORD mask;
        int32_t combination, newClass, oldClass;
        BOOL flag;
        BOOL usable;
    };
    // The bits follow from the class rows of the test above: class 1 has 0x40000, class 2 has
    // 0x800 and class 7 has 0x2000. So 0x40000 with combination 7 can only be barred through the
    // new class 1.
    const Case cases[] = {
        // Barred for the fighter-mage combination, whatever else holds.
        {0x2000, 7, 1, 2, FALSE, FALSE},
        {0x2000, 7, 1, 2, TRUE, FALSE},
        {0x2000, 7, 7, 7, FALSE, FALSE},
        // Barred for the new class alone: only without the flag, and only
        // while new and old class differ.
        {0x40000, 7, 1, 2, FALSE, FALSE},
        {0x40000, 7, 1, 2, TRUE, TRUE},
        {0x40000, 7, 1, 1, FALSE, TRUE},
        // The old class's bit counts for nothing.
        {0x800, 7, 1, 2, FALSE, TRUE},
        // A class without a bit bars nothing.
        {0x40000, 14, 5, 3, FALSE, TRUE},
    };
    // The member's own class would bar everything here: it is not asked.
    m_member->GetAIType().m_class = 1;
    for (const Case& c : cases) {
        std::unique_ptr<CItem> pItem(NewItem(MaskItemName(c.mask).c_str()));
        DWORD dwReason = 0;
        EXPECT_EQ(Game().CanClassUseItem(pItem.get(), c.combination, c.newClass, c.oldClass, c.flag, dwReason),
                  c.usable)
            << std::hex << c.mask << std::dec << " " << c.combination << " " << c.newClass << " " << c.oldClass;
        // The reason is the same 50532 that CheckItemUsable gives, and it is reset to kNone when
        // the item is allowed.
        EXPECT_EQ(dwReason, c.usable ? kNone : 50532u);
    }
    DWORD dwReason = 0;
    EXPECT_TRUE(Game().CanClassUseItem(nullptr, 7, 1, 2, FALSE, dwReason));
}

// The paper doll asks the member's animation for a part's resource name and
// a location's palette.
class PaperDollAnimation : public CGameAnimationType {
public:
    // Records which location was asked for and returns the address of that record as the palette.
    // The pointer is only a recognisable value to compare; it does not point to a palette and must
    // not be read through.
    CColorPalette* GetColorRangePalette(uint8_t nLocation) override
    {
        m_location = nLocation;
        return reinterpret_cast<CColorPalette*>(&m_location);
    }
    // Only location 2 has a name, so a test can tell a part that exists from one that does not.
    void GetPartResourceName(CString& sName, uint8_t nLocation) override
    {
        sName = nLocation == 2 ? "CHMB2" : "";
    }
    uint8_t m_location = 0;
};

TEST_F(VtxGameItemRulesTest, ThePaperDollsAnimationQueries)
{
    // The member's animation holds the object from here on; pType is kept only to compare
    // addresses and read the recorded location.
    auto* pType = new PaperDollAnimation;
    delete m_member->GetAnimation().m_animationType;
    m_member->GetAnimation().m_animationType = pType;
    EXPECT_EQ(std::string(Game().GetCharacterAnimationResRef(0, 2)), "CHMB2");
    EXPECT_EQ(std::string(Game().GetCharacterAnimationResRef(0, 3)), "");
    EXPECT_EQ(Game().QueryCharacterAnimation(0, 5), reinterpret_cast<CColorPalette*>(&pType->m_location));
    // Shows that the location number reached the animation unchanged, not merely that some pointer
    // came back.
    EXPECT_EQ(pType->m_location, 5);
    // A member the registry does not give.
    EXPECT_EQ(std::string(Game().GetCharacterAnimationResRef(3, 2)), "");
    // Position 3 is beyond the party of one, and the queries answer with an empty name and a null
    // palette.
    EXPECT_EQ(Game().QueryCharacterAnimation(3, 5), nullptr);
}

} // namespace
