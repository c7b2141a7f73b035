// The inventory's item information pop-up (identifying on sight, the modes
// of its two action buttons, browsing, an item that left its slot) and the
// ability choice pop-up (its list, its buttons and what Done applies).
#include "kelvor/screen/InventoryRig.h"

#include "fixtures/CellAnimWriter.h"
#include "ui/controls/PushButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inventoryinfotest {

using fixtures::kInvAbilityPanel;
using fixtures::kInvInfoPanel;
using Ability = fixtures::AbilityFileWriter::ItemAbility;

constexpr uint32_t kAbilitiesButton = 8;
constexpr uint32_t kActionButton = 9;
constexpr uint32_t kDescription = 5;
constexpr uint32_t kAbilityTitle = 8;

// A weapon ability offered in the weapon slots (location 1) or a power
// offered in the quick-item slots (location 3).
Ability WeaponAbility()
{
    Ability a;
    a.type = 1;
    a.location = 1;
    return a;
}

Ability QuickAbility(uint16_t charges = 0)
{
    Ability a;
    a.type = 3;
    a.location = 3;
    a.charges = charges;
    return a;
}

// A bow: its one ability shoots the ammunition of the quiver (launcher
// kind 1).
inventoryrig::ItemDesc Bow()
{
    inventoryrig::ItemDesc s;
    s.name = "BOW01";
    s.type = 15;
    Ability shoot;
    shoot.type = 4;
    shoot.location = 1;
    s.abilities = {shoot};
    return s;
}

inventoryrig::ItemDesc Arrows(const std::string& name)
{
    inventoryrig::ItemDesc s;
    s.name = name;
    s.type = 5;
    s.maxStack = 40;
    s.usage = {20, 0, 0};
    Ability fly;
    fly.type = 2;
    fly.location = 1;
    fly.launcherKind = 1;
    s.abilities = {fly};
    return s;
}

} // namespace inventoryinfotest

using namespace inventoryinfotest;

class InventoryInfoTest : public InventoryRigTest {
protected:
    void SetUp() override
    {
        InventoryRigTest::SetUp();
        if (HasFatalFailure())
            return;
        Member m;
        m.lore = 5;
        ASSERT_NE(AddMember(m), -1);
        Open(0);
    }

    CUIControlPushButton* Button(uint32_t panel, uint32_t id) { return Control<CUIControlPushButton>(panel, id); }
    std::string ButtonText(uint32_t panel, uint32_t id)
    {
        CUIControlPushButton* pButton = Button(panel, id);
        return pButton == nullptr ? "<no button>" : std::string(static_cast<LPCSTR>(pButton->GetText()));
    }
    // The information pop-up's preparation and refresh for a slot control,
    // as opening it does.
    void Describe(int32_t control)
    {
        Screen().m_popupSlot = control;
        Screen().InitInfoPanel(Panel(kInvInfoPanel));
        Screen().RefreshInfoPanel(TRUE);
    }
    // A text area's lines end in the blank that followed their last word.
    static std::string Trimmed(std::string s)
    {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    bool Identified(CItem* pItem) { return pItem != nullptr && (pItem->m_flags & CItem::FlagIdentified) != 0; }
    ItemDesc Unidentified(const std::string& name, uint16_t lore)
    {
        ItemDesc s;
        s.name = name;
        s.type = 20;
        s.lore = lore;
        s.instanceFlags = 0;
        return s;
    }
};

// ---- the information pop-up ----

// An item whose lore is not above the member's is identified as the pop-up
// opens, so button 8 offers the abilities rather than identifying.
TEST_F(InventoryInfoTest, OpeningIdentifiesWhatTheMemberKnowsEnoughAbout)
{
    struct Case {
        uint16_t itemLore;
        bool identified;
        uint32_t buttonText;
    };
    const Case cases[] = {{4, true, 4255}, {5, true, 4255}, {6, false, 4256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemLore);
        CItem* pItem = PutItem(0, 22, Unidentified("LORE" + std::to_string(c.itemLore), c.itemLore));
        Describe(24);
        EXPECT_EQ(Identified(pItem), c.identified);
        EXPECT_EQ(Screen().m_abilitiesButtonMode, c.identified ? CVtxScreenInventory::AbilitiesMode
                                                               : CVtxScreenInventory::IdentifyMode);
        EXPECT_EQ(ButtonText(kInvInfoPanel, kAbilitiesButton), Text(c.buttonText));
        // Identifying is always offered; an identified backpack item has no
        // ability choice.
        EXPECT_EQ(Screen().IsAbilitiesButtonEnabled(), c.identified ? FALSE : TRUE);
        EXPECT_EQ(Button(kInvInfoPanel, kAbilitiesButton)->m_bActive != 0, !c.identified);
    }
}

// The description runs beside the picture for as many lines as the font's
// '@' is tall; a font whose line step is 0 gives none instead of dividing
// by it.
TEST_F(InventoryInfoTest, DescriptionLinesBesideThePictureFollowTheFont)
{
    PutItem(0, 22, ItemDesc{});
    auto* pArea = Control<CUIControlTextArea>(kInvInfoPanel, kDescription);
    ASSERT_NE(pArea, nullptr);

    Describe(24);
    SIZE glyph{0, 0};
    ASSERT_TRUE(pArea->m_cTextFont.GetFrameSizeAt('@' - 1, 0, glyph, FALSE));
    const int32_t baseline = pArea->m_cTextFont.GetBaseline(FALSE);
    ASSERT_GT(baseline, 0);
    EXPECT_EQ(pArea->m_sLabelSeparator, CString(" "));
    EXPECT_EQ(pArea->m_nHangingLines, uint16_t((glyph.cy + baseline - 1) / baseline));

    // A font whose second glyph (the line step) is 0 pixels high.
    using Glyph = fixtures::CellAnimWriter::Glyph;
    const std::vector<Glyph> glyphs = {{1, 4, 8, 0, 7, std::vector<uint8_t>(32, 1)},
                                       {2, 4, 0, 0, 0, {}},
                                       {'@', 6, 20, 0, 19, std::vector<uint8_t>(120, 1)}};
    m_dir.WriteFile("items/FLATFONT.BAM", fixtures::CellAnimWriter::Font(glyphs).Bytes());
    ASSERT_TRUE(m_app->m_dimm.m_keyTable.Reload());
    pArea->SetTextFont(CResourceName("FLATFONT"), 0xFFFFFF, 0);
    ASSERT_EQ(pArea->m_cTextFont.GetBaseline(FALSE), 0);
    ASSERT_TRUE(pArea->m_cTextFont.GetFrameSizeAt('@' - 1, 0, glyph, FALSE));
    ASSERT_EQ(glyph.cy, 20);
    pArea->m_nHangingLines = 7;
    Screen().InitInfoPanel(Panel(kInvInfoPanel));
    EXPECT_EQ(pArea->m_nHangingLines, 0);
}

// Button 9 reads "use" for both use modes, "copy" without flag 0x800 and
// "talk" for a conversable item without it.
TEST_F(InventoryInfoTest, ActionButtonModeFollowsTheUseFlagAndTheDialogue)
{
    struct Case {
        uint32_t itemFlags;
        const char* dialog;
        int32_t mode;
        uint32_t text;
    };
    const Case cases[] = {
        {0x800, "", CVtxScreenInventory::UseMode, 4251},
        {0, "", CVtxScreenInventory::CopyMode, 4252},
        {0, "ITEMTALK", CVtxScreenInventory::TalkMode, 4254},
        {0x800, "ITEMTALK", CVtxScreenInventory::TalkAsUseMode, 4251},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        ItemDesc s;
        s.name = "ACT" + std::to_string(n++);
        s.itemFlags = c.itemFlags;
        s.dialog = c.dialog;
        PutItem(0, 23, s);
        Describe(25);
        EXPECT_EQ(Screen().m_actionButtonMode, c.mode);
        EXPECT_EQ(ButtonText(kInvInfoPanel, kActionButton), Text(c.text));
    }
}

// Abilities are chosen only in a weapon or quick-item slot, only among more
// than one, and never for a scroll.
TEST_F(InventoryInfoTest, AbilitiesButtonNeedsAChoiceInAWeaponOrQuickSlot)
{
    struct Case {
        const char* what;
        int32_t slot;
        int32_t control;
        uint16_t type;
        std::vector<Ability> abilities;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"weapon, two abilities", 43, 10, 20, {WeaponAbility(), WeaponAbility()}, true},
        {"weapon, one ability", 43, 10, 20, {WeaponAbility()}, false},
        {"quick item, two powers", 17, 14, 0, {QuickAbility(), QuickAbility()}, true},
        {"quick item, one power", 18, 15, 0, {QuickAbility()}, false},
        {"scroll in a quick slot", 19, 16, 11, {QuickAbility(), QuickAbility()}, false},
        {"backpack, two abilities", 22, 24, 20, {WeaponAbility(), WeaponAbility()}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemDesc s;
        s.name = "ABL" + std::to_string(n++);
        s.type = c.type;
        s.abilities = c.abilities;
        PutItem(0, c.slot, s);
        Describe(c.control);
        ASSERT_EQ(Screen().m_abilitiesButtonMode, CVtxScreenInventory::AbilitiesMode);
        EXPECT_EQ(Screen().IsAbilitiesButtonEnabled() != 0, c.enabled);
        CUIControlPushButton* pButton = Button(kInvInfoPanel, kAbilitiesButton);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->m_bActive != 0, c.enabled);
        EXPECT_EQ(pButton->m_bInactiveRender != 0, !c.enabled);
    }
}

// Browsing visits the occupied slots in the fixed order (equipment pairs,
// quick items, quiver, weapons, backpack, ground) and wraps at both ends.
TEST_F(InventoryInfoTest, BrowsingFollowsTheOrderAndWraps)
{
    // Controls 5 (slot 7), 14 (slot 17), 19 (slot 11), 10 (slot 43) and 30
    // (slot 28).
    for (int32_t slot : {7, 17, 11, 43, 28})
        PutItem(0, slot, ItemDesc{"BRW" + std::to_string(slot)});
    const std::vector<int32_t> forward = {14, 19, 10, 30, 5, 14};
    int32_t control = 5;
    for (int32_t expected : forward) {
        control = Screen().SelectNextInfoItem(control, 1);
        EXPECT_EQ(control, expected);
        EXPECT_EQ(Screen().m_popupSlot, expected);
    }
    const std::vector<int32_t> backward = {5, 30, 10, 19, 14, 5};
    control = 14;
    for (int32_t expected : backward) {
        control = Screen().SelectNextInfoItem(control, -7);
        EXPECT_EQ(control, expected);
    }
    // Direction 0 stays.
    EXPECT_EQ(Screen().SelectNextInfoItem(19, 0), 19);
    EXPECT_EQ(Screen().m_popupSlot, 5);
}

TEST_F(InventoryInfoTest, BrowsingAloneStaysAndFromOutsideTheOrderSkipsItsEnd)
{
    // Without a weapon control 10 shows the fist slot: empty it too.
    delete SlotItem(0, 10);
    SlotItem(0, 10) = nullptr;
    PutItem(0, 28, ItemDesc{"ALONE"});
    EXPECT_EQ(Screen().SelectNextInfoItem(30, 1), 30);
    EXPECT_EQ(Screen().SelectNextInfoItem(30, -1), 30);

    // Items on both ends of the order: control 0 (slot 1) and the ground's
    // last two controls. From the figure (44), which is not in the order,
    // forward starts at the second entry and backward at the next-to-last.
    delete SlotItem(0, 28);
    SlotItem(0, 28) = nullptr;
    PutItem(0, 1, ItemDesc{"FIRST"});
    PutItem(0, 7, ItemDesc{"SECOND"});
    std::vector<ItemDesc> ground(10, ItemDesc{"PEBBLE"});
    ASSERT_NE(AddGroundPile(0, ground), -1);
    EXPECT_EQ(Screen().SelectNextInfoItem(44, 1), 5);
    EXPECT_EQ(Screen().SelectNextInfoItem(44, -1), 55);
    // And from the ground's last control forward wraps to the first.
    EXPECT_EQ(Screen().SelectNextInfoItem(56, 1), 0);
}

// The item browsed to is identified on sight too, and the refresh that
// follows starts its description at the top.
TEST_F(InventoryInfoTest, BrowsingIdentifiesAndStartsTheDescriptionAtTheTop)
{
    PutItem(0, 22, ItemDesc{"KNOWN"});
    ItemDesc next = Unidentified("STRANGE", 3);
    next.descriptionRef = kMemberNameRef;
    CItem* pNext = PutItem(0, 23, next);
    Describe(24);
    auto* pArea = Control<CUIControlTextArea>(kInvInfoPanel, kDescription);
    ASSERT_NE(pArea, nullptr);
    for (int i = 0; i < 30; ++i)
        Screen().DisplayText(pArea, "%s", "filler filler filler");
    pArea->SetTopLine(pArea->GetLinePosition(6));
    ASSERT_EQ(pArea->GetTopLineIndex(), 6);

    EXPECT_EQ(Screen().SelectNextInfoItem(24, 1), 25);
    EXPECT_TRUE(Identified(pNext));
    Screen().RefreshInfoPanel(TRUE);
    EXPECT_EQ(pArea->GetTopLineIndex(), 0);
    EXPECT_EQ(Trimmed(AreaText(kInvInfoPanel, kDescription)), MemberName(0));
    EXPECT_EQ(CaptionText(kInvInfoPanel, 0x1000000B), "");
}

TEST_F(InventoryInfoTest, RefreshShowsTheItemsNameAndWhetherItIsIdentified)
{
    ItemDesc s = Unidentified("ODDITY", 9);
    s.nameRef = kMemberNameRef + 1;
    s.descriptionRef = kMemberNameRef + 2;
    CItem* pItem = PutItem(0, 22, s);
    Describe(24);
    ASSERT_FALSE(Identified(pItem));
    std::string upper = MemberName(1);
    for (char& ch : upper)
        ch = char(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(CaptionText(kInvInfoPanel, 0x10000000), upper);
    EXPECT_EQ(CaptionText(kInvInfoPanel, 0x1000000B), Text(4279));
    EXPECT_EQ(Trimmed(AreaText(kInvInfoPanel, kDescription)), MemberName(2));
    EXPECT_EQ(Control<CUIControlButtonInventoryInfoIcon>(kInvInfoPanel, 2)->m_pItem, pItem);
    EXPECT_EQ(Control<CUIControlButtonInventoryInfoPicture>(kInvInfoPanel, 7)->m_picture, pItem->GetIcon());
}

// Button 8 opens the ability choice or the identify question; after the
// item has left its slot it closes the pop-up and says so.
TEST_F(InventoryInfoTest, AbilitiesButtonOpensTheChoiceOrTheQuestionOrReportsTheItemGone)
{
    ItemDesc weapon;
    weapon.name = "TWOWAY";
    weapon.type = 20;
    weapon.abilities = {WeaponAbility(), WeaponAbility()};
    PutItem(0, 43, weapon);
    Screen().m_popupSlot = 10;
    Screen().PushPopup(kInvInfoPanel);
    Screen().OnAbilitiesButton();
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, kInvAbilityPanel);
    Screen().OnPopupCancel();

    ItemDesc strange = Unidentified("RIDDLE", 99);
    PutItem(0, 22, strange);
    Screen().m_popupSlot = 24;
    Screen().PopPopup();
    Screen().PushPopup(kInvInfoPanel);
    ASSERT_EQ(Screen().m_abilitiesButtonMode, CVtxScreenInventory::IdentifyMode);
    Screen().OnAbilitiesButton();
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, fixtures::kInvMessage3Panel);
    EXPECT_EQ(Screen().m_messageKind, CVtxScreenInventory::MessageIdentify);
    EXPECT_EQ(Screen().m_messageText, 4258u);
    EXPECT_EQ(Screen().GetOptionText(0), 4259u);
    EXPECT_EQ(Screen().GetOptionText(1), 4260u);
    EXPECT_EQ(Screen().GetOptionText(2), 4196u);
    Screen().OnPopupCancel();
    ASSERT_NE(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(Screen().GetTopPopup()->m_nID, kInvInfoPanel);

    delete SlotItem(0, 22);
    SlotItem(0, 22) = nullptr;
    Screen().OnAbilitiesButton();
    EXPECT_EQ(Screen().GetTopPopup(), nullptr);
    EXPECT_EQ(MessageLine(), Text(4257));
}

// ---- the ability choice ----

// A launcher opens with no ammunition chosen; choosing entry i selects the
// ammunition of quiver slot 11 + i.
TEST_F(InventoryInfoTest, LauncherChoosesTheAmmunitionOfAQuiverSlot)
{
    PutItem(0, 43, Bow());
    PutItem(0, 11, Arrows("ARROWA"));
    PutItem(0, 12, Arrows("ARROWB"));
    CGameSprite* pMember = PartyMember(0);
    pMember->m_quickWeapons[0].m_key.m_ability = 0;

    Screen().m_popupSlot = 10;
    Screen().InitAbilityPanel(Panel(kInvAbilityPanel));
    EXPECT_EQ(Screen().m_abilityChoice, -1);
    ASSERT_NE(Screen().m_pAbilityList, nullptr);
    EXPECT_EQ(Screen().m_pAbilityList->GetCount(), 2);

    Screen().m_abilityChoice = 1;
    Screen().ApplyAbilityChoice(pMember);
    EXPECT_EQ(pMember->m_equipment.m_selectedWeapon, 12);
    Screen().SetAbilityList(nullptr);
}

// Done without a choice changes nothing.
TEST_F(InventoryInfoTest, NoChoiceAppliesNothing)
{
    ItemDesc weapon;
    weapon.name = "TWOWAY";
    weapon.type = 20;
    weapon.abilities = {WeaponAbility(), WeaponAbility()};
    PutItem(0, 43, weapon);
    CGameSprite* pMember = PartyMember(0);
    const uint8_t selected = pMember->m_equipment.m_selectedWeapon;
    pMember->m_quickWeapons[0].m_name = 777;

    Screen().m_popupSlot = 10;
    Screen().m_abilityChoice = -1;
    Screen().ApplyAbilityChoice(pMember);
    EXPECT_EQ(pMember->m_equipment.m_selectedWeapon, selected);
    EXPECT_EQ(pMember->m_quickWeapons[0].m_name, 777u);

    // A choice for a slot control that is no weapon or quick item neither.
    Screen().m_popupSlot = 24;
    Screen().m_abilityChoice = 1;
    Screen().ApplyAbilityChoice(pMember);
    EXPECT_EQ(pMember->m_equipment.m_selectedWeapon, selected);
    EXPECT_EQ(pMember->m_quickWeapons[0].m_name, 777u);
}

// A quick item's record is refreshed before the list is built; the choice
// is the record's ability, and Done copies the chosen entry into it.
TEST_F(InventoryInfoTest, QuickItemChoiceStartsFromItsRecordAndIsCopiedBack)
{
    ItemDesc wand;
    wand.name = "WAND01";
    wand.type = 35;
    wand.nameRef = kMemberNameRef + 3;
    wand.abilities = {QuickAbility(5), QuickAbility(3)};
    wand.usage = {5, 3, 0};
    PutItem(0, 17, wand);
    CGameSprite* pMember = PartyMember(0);
    CActionButtonRecord& record = pMember->m_quickItems[0];
    record.m_key.m_slot = 17;
    record.m_key.m_ability = 1;
    record.m_name = 12345;  // stale

    Screen().m_popupSlot = 14;
    Screen().InitAbilityPanel(Panel(kInvAbilityPanel));
    EXPECT_EQ(record.m_name, kMemberNameRef + 3);
    EXPECT_EQ(Screen().m_abilityChoice, 1);
    ASSERT_NE(Screen().m_pAbilityList, nullptr);
    ASSERT_EQ(Screen().m_pAbilityList->GetCount(), 2);

    Screen().m_abilityChoice = 0;
    Screen().ApplyAbilityChoice(pMember);
    EXPECT_EQ(record.m_key.m_ability, 0);
    EXPECT_EQ(record.m_key.m_slot, 17);
    EXPECT_EQ(record.m_count, 5);
}

// Two abilities: two enabled buttons with their records and one disabled,
// empty button; the chosen one is selected; title and caption are fixed.
TEST_F(InventoryInfoTest, AbilityPanelShowsTheListAndTheChoice)
{
    ItemDesc weapon;
    weapon.name = "TWOWAY";
    weapon.type = 20;
    weapon.nameRef = kMemberNameRef + 4;
    Ability second = WeaponAbility();
    second.icon = "ISECOND";
    weapon.abilities = {WeaponAbility(), second};
    PutItem(0, 43, weapon);
    PartyMember(0)->m_quickWeapons[0].m_key.m_ability = 1;

    Screen().m_popupSlot = 10;
    Screen().InitAbilityPanel(Panel(kInvAbilityPanel));
    ASSERT_EQ(Screen().m_abilityChoice, 1);
    Screen().RefreshAbilityPanel();

    EXPECT_EQ(Trimmed(AreaText(kInvAbilityPanel, kAbilityTitle)), Text(52733));
    EXPECT_EQ(CaptionText(kInvAbilityPanel, 0x1000000A), Text(53296));
    const char* icons[] = {"ITWOWAY", "ISECOND", ""};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* pButton = Control<CUIControlButtonInventoryAbility>(kInvAbilityPanel, 1 + i);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->m_bEnabled != 0, i < 2);
        EXPECT_EQ(pButton->m_record.m_icon, CResourceName(icons[i]));
        EXPECT_EQ(CaptionText(kInvAbilityPanel, 0x10000003 + i), i < 2 ? MemberName(4) : "");
        if (i < 2)
            EXPECT_EQ(pButton->m_bSelected != 0, i == 1);
    }
    Screen().SetAbilityList(nullptr);
    EXPECT_EQ(Screen().m_pAbilityList, nullptr);
}
