// The inventory's test layout and rig: "GUIINV" builds every control with
// the class the screen expects, no two controls of a panel overlap (tests
// click by point), and the rig's members, items, ground pile, texts and
// tables come out as described.
#include "kelvor/screen/InventoryRig.h"
#include "kelvor/screen/LayoutExpectations.h"

#include "ui/controls/Scroller.h"
#include "ui/controls/TextEntry.h"

#include <gtest/gtest.h>

#include "fixtures/DemoScreensWriter.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace inventoryfixturestest {

using namespace fixtures;

using namespace layoutexpectations;

// The ids that must be item slots on the main panel: 0 to 43, then the ground slots. Range
// includes both of its ends, as the six portraits from Range(0, 5) show.
std::vector<uint32_t> SlotIds()
{
    std::vector<uint32_t> ids = Range(0, 43);
    // The last ground id is included, hence the <=.
    for (uint32_t id = kInvFirstGround; id <= kInvLastGround; ++id)
        ids.push_back(id);
    return ids;
}

// Each row gives a panel, the ids on it, a label for failure messages and a class test. The first
// test below counts the ids of all rows, so an id belongs in exactly one row: listed twice, it
// would raise the total by one and fail the comparison with the layout.
const std::vector<Expected>& ExpectedControls()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A row holds one panel, which is why the message panels repeat their rows.
    static const std::vector<Expected> table = {
        {kInvPortraitPanel, Range(0, 5), "portrait", Is<CUIControlButtonInventoryPortrait>()},
        {kInvMainPanel, SlotIds(), "slot", Is<CUIControlButtonInventorySlot>()},
        {kInvMainPanel, {kInvFigure}, "figure", Is<CUIControlButtonInventoryFigure>()},
        {kInvMainPanel, {kInvGroundScroller}, "ground scroller", Is<CUIControlScrollerInventoryGround>()},
        {kInvMainPanel, {kInvEncumbrance}, "weight", Is<CUIControlEncumbranceButton>()},
        {kInvMainPanel, Range(0x10000039, 0x1000003F), "caption", Is<CUIControlCaption>()},
        {kInvSplitPanel, {0}, "split icon", Is<CUIControlButtonInventorySplitIcon>()},
        {kInvSplitPanel, {1}, "split cancel", Is<CUIControlButtonInventorySplitCancel>()},
        {kInvSplitPanel, {2}, "split done", Is<CUIControlButtonInventorySplitDone>()},
        {kInvSplitPanel, {3, 4}, "split step", Is<CUIControlButtonInventorySplitStep>()},
        {kInvSplitPanel, {6}, "split amount", Is<CUIControlTextEntryInventorySplitAmount>()},
        {kInvInfoPanel, {2}, "info icon", Is<CUIControlButtonInventoryInfoIcon>()},
        {kInvInfoPanel, {4}, "info done", Is<CUIControlButtonInventoryDone>()},
        {kInvInfoPanel, {5}, "info text", IsExactly<CUIControlTextArea>()},
        {kInvInfoPanel, {6}, "info scroll bar", IsExactly<CUIControlScroller>()},
        {kInvInfoPanel, {7}, "info picture", Is<CUIControlButtonInventoryInfoPicture>()},
        {kInvInfoPanel, {8}, "identify", Is<CUIControlButtonInventoryInfoIdentify>()},
        {kInvInfoPanel, {9}, "use", Is<CUIControlButtonInventoryInfoUse>()},
        {kInvInfoPanel, {13, 14}, "browse", Is<CUIControlButtonInventoryInfoBrowse>()},
        {kInvInfoPanel, {0x10000000, 0x1000000B}, "caption", Is<CUIControlCaption>()},
        {kInvAbilityPanel, {1, 2, 3}, "ability", Is<CUIControlButtonInventoryAbility>()},
        {kInvAbilityPanel, {7}, "ability done", Is<CUIControlButtonInventoryDone>()},
        {kInvAbilityPanel, {8}, "ability text", IsExactly<CUIControlTextArea>()},
        {kInvAbilityPanel, {9}, "ability scroll bar", IsExactly<CUIControlScroller>()},
        {kInvAbilityPanel, {10}, "ability cancel", Is<CUIControlButtonInventoryAbilityCancel>()},
        {kInvAbilityPanel, {0x1000000A, 0x10000003, 0x10000004, 0x10000005}, "caption", Is<CUIControlCaption>()},
        {kInvMessage1Panel, {0}, "option", Is<CUIControlButtonInventoryMessage>()},
        {kInvMessage2Panel, {0, 1}, "option", Is<CUIControlButtonInventoryMessage>()},
        {kInvMessage3Panel, {0, 1, 2}, "option", Is<CUIControlButtonInventoryMessage>()},
        {kInvMessage1Panel, {3}, "message text", IsExactly<CUIControlTextArea>()},
        {kInvMessage2Panel, {3}, "message text", IsExactly<CUIControlTextArea>()},
        {kInvMessage3Panel, {3}, "message text", IsExactly<CUIControlTextArea>()},
    };
    return table;
}

// The demo's base creature file as the demo writes it.
std::string CharBaseDemoBytes(const std::filesystem::path& demo)
{
    // Binary mode keeps the bytes as they are; text mode on Windows would change line ends inside
    // the creature data. A file that can't be opened gives an empty string, which the caller has
    // to check for.
    std::ifstream in(demo / "override" / (std::string(DemoArea::CharacterBase) + ".CRE"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the rectangles share at least one pixel. Right and bottom edges are exclusive, so
// neighbours may touch: with x 0, width 10 beside x 10, the test 10 < 0 + 10 fails and there is no
// overlap.
bool Overlap(const InvRect& a, const InvRect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Adds nothing to the rig; it gives these tests a suite name of their own.
class InventoryFixturesTest : public InventoryRigTest {};

// Checks both directions: each id in the table must be loaded with its class, and the layout must
// list no more controls than the table has.
TEST_F(InventoryFixturesTest, LayoutBuildsEveryControlWithTheScreensClass)
{
    size_t expected = 0;
    for (const Expected& e : ExpectedControls())
        for (uint32_t id : e.ids) {
            ++expected;
            // A missing control ends the test here, before its pointer reaches the class check.
            CUIControl* pControl = Control(e.panel, id);
            ASSERT_NE(pControl, nullptr) << "panel " << e.panel << " control " << std::hex << id;
            EXPECT_TRUE(e.isOfClass(pControl)) << e.what << ": panel " << e.panel << " control " << std::hex << id;
        }
    // Every control the layout lists on panels 3 to 9 is in the table, so
    // none is built as something the table does not name.
    size_t listed = 0;
    // Relies on the panel ids from the main panel to the third message panel being consecutive.
    for (uint32_t panel = kInvMainPanel; panel <= kInvMessage3Panel; ++panel)
        listed += InventoryPanelControls(panel).size();
    // Panel 1 lies outside the loop above, but its portraits are counted in expected. If the
    // portrait row changes its number of ids, this 6 has to change with it.
    EXPECT_EQ(listed + 6, expected); // + the six portraits of panel 1
}

TEST_F(InventoryFixturesTest, NoTwoControlsOfAPanelOverlapAndEachLiesInItsPanel)
{
    // Starts at 0, so it also covers the panels before the main one, which the class table mostly
    // leaves out.
    for (uint32_t panel = 0; panel <= kInvMessage3Panel; ++panel) {
        const InvRect p = InventoryPanelRect(panel);
        const std::vector<uint32_t> ids = InventoryPanelControls(panel);
        // With an empty list the loops below would pass without checking anything.
        ASSERT_FALSE(ids.empty()) << panel;
        for (size_t i = 0; i < ids.size(); ++i) {
            const InvRect a = InventoryControlRect(panel, ids[i]);
            // Control rectangles are relative to their panel, so the panel's own x and y play no
            // part. In a panel 100 wide, a control 20 wide fits at x 80 but not at x 81.
            EXPECT_TRUE(a.w > 0 && a.h > 0 && a.x >= 0 && a.y >= 0 && a.x + a.w <= p.w && a.y + a.h <= p.h)
                << "panel " << panel << " control " << std::hex << ids[i];
            // Starting at i + 1 compares each pair once and never a control with itself; Overlap
            // gives the same answer in either order.
            for (size_t j = i + 1; j < ids.size(); ++j)
                EXPECT_FALSE(Overlap(a, InventoryControlRect(panel, ids[j])))
                    << "panel " << panel << ": " << std::hex << ids[i] << " and " << ids[j];
        }
    }
    // The loaded panel sits where the writer says, so centres hit.
    CUILayoutPanel* pMain = Panel(kInvMainPanel);
    ASSERT_NE(pMain, nullptr);
    CUIControl* pBackpack = pMain->GetControl(30);
    ASSERT_NE(pBackpack, nullptr);
    const InvPoint centre = InventoryControlCentre(kInvMainPanel, 30);
    const InvRect r = InventoryControlRect(kInvMainPanel, 30);
    // Integer division rounds down: a width of 37 puts the centre 18 pixels from the left edge.
    EXPECT_EQ(centre.x, r.x + r.w / 2);
    EXPECT_EQ(centre.y, r.y + r.h / 2);
    // A point between the figure and the backpack lies on no control.
    for (uint32_t id : InventoryPanelControls(kInvMainPanel)) {
        const InvRect c = InventoryControlRect(kInvMainPanel, id);
        // A rectangle of one pixel turns Overlap into a test of whether the point lies inside the
        // control.
        EXPECT_FALSE(Overlap(c, {kEmptySpot.x, kEmptySpot.y, 1, 1})) << id;
    }
}

TEST_F(InventoryFixturesTest, MembersCarryTheirHeaderFieldsAndCompanionNames)
{
    // The numbers differ from one another, so a value written to another field's offset shows up
    // as a mismatch.
    Member hero;
    hero.companion = 0;
    hero.hitPoints = 7;
    hero.maxHitPoints = 12;
    hero.lore = 33;
    hero.abilities[0] = 18;
    hero.abilities[1] = 50;
    hero.abilities[2] = 15;
    hero.kit = 0x4001;
    hero.talkByte = 9;
    hero.position = POINT{35, 40};
    Member stranger;
    stranger.companion = -1;
    stranger.scriptName = "STRANGER";
    Member third;
    third.companion = 3;
    // The three calls run from left to right, so the hero joins first and is the one
    // PartyMember(0) returns below.
    const int32_t a = AddMember(hero), b = AddMember(stranger), c = AddMember(third);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    ASSERT_NE(c, -1);
    EXPECT_EQ(m_game->m_partyCount, 3);

    EXPECT_EQ(GetCompanionIndexById(a), 0);
    // A member without a companion number reports -1, though it still counts among the three in
    // the party.
    EXPECT_EQ(GetCompanionIndexById(b), -1);
    EXPECT_EQ(GetCompanionIndexById(c), 3);

    CGameSprite* pHero = PartyMember(0);
    ASSERT_NE(pHero, nullptr);
    const uint8_t* header = pHero->m_baseStats;
    auto h8 = [header](uint32_t offset) { return header[offset]; };
    // Puts two bytes together with the low one first: the kit 0x4001 is stored as 01 40 and read
    // as 0x01 | 0x40 << 8.
    auto h16 = [header](uint32_t offset) { return uint32_t(header[offset]) | uint32_t(header[offset + 1]) << 8; };
    // h16 reads just two bytes, so the expected text reference is cut to its low 16 bits too.
    EXPECT_EQ(h16(0x00), (kMemberNameRef + 0) & 0xFFFF);
    // The cast makes the value signed, so hit points below zero would also compare correctly.
    EXPECT_EQ(int16_t(h16(0x1C)), 7);
    EXPECT_EQ(h16(0x1E), 12u);
    EXPECT_EQ(h8(0x5E), 33);
    // The three ability scores lie in consecutive bytes, in the order of the abilities array.
    EXPECT_EQ(h8(0x230), 18);
    EXPECT_EQ(h8(0x231), 50);
    EXPECT_EQ(h8(0x232), 15);
    EXPECT_EQ(h16(0x23E), 0x4001u);
    EXPECT_EQ(h8(0x2D4), 9);
    POINT at;
    pHero->GetPosition(at);
    EXPECT_EQ(at.x, 35);
    EXPECT_EQ(at.y, 40);
}

// Sets each field in the description, then reads it back through the item's own getters, which
// shows that the written item file and the loader agree.
TEST_F(InventoryFixturesTest, ItemsComeFromTheirFilesWithTheChosenFields)
{
    ASSERT_NE(AddMember(), -1);
    ItemDesc arrows;
    arrows.name = "ARROW";
    arrows.type = 5;
    arrows.maxStack = 40;
    arrows.usage = {20, 0, 0};
    arrows.lore = 25;
    arrows.itemFlags = 0x800;
    arrows.usedUpItem = "QUIVER";
    arrows.dialog = "ARRDLG";
    arrows.dialogName = 4321;
    // No instance flags means the item starts out unidentified, as checked below.
    arrows.instanceFlags = 0;
    fixtures::AbilityFileWriter::ItemAbility shot;
    shot.type = 2;
    shot.identifyFlags = 1;
    shot.charges = 3;
    shot.chargeDepletion = 2;
    arrows.abilities = {shot};
    CItem* pArrows = PutItem(0, 11, arrows);
    ASSERT_NE(pArrows, nullptr);
    // The slot must hold the very item PutItem returned, not an equal copy.
    EXPECT_EQ(SlotItem(0, 11), pArrows);
    EXPECT_EQ(pArrows->GetItemType(), 5);
    EXPECT_EQ(pArrows->GetMaxStackAmount(), 40);
    EXPECT_EQ(pArrows->GetUsageCount(0), 20);
    EXPECT_EQ(pArrows->GetLoreValue(), 25);
    EXPECT_EQ(pArrows->GetItemFlags(), 0x800u);
    EXPECT_EQ(pArrows->GetIcon(), CResourceName("IARROW"));
    EXPECT_EQ(pArrows->GetUsedUpItem(), CResourceName("QUIVER"));
    EXPECT_EQ(pArrows->m_flags & CItem::FlagIdentified, 0u);
    // Has to come before the two checks below, which read the dialog fields directly instead of
    // through a getter.
    pArrows->LoadDialogInfo();
    EXPECT_EQ(pArrows->m_dialogResRef, CResourceName("ARRDLG"));
    EXPECT_EQ(pArrows->m_dialogNameRef, 4321u);
    ASSERT_EQ(pArrows->GetAbilityCount(), 1);
    const BYTE* pAbility = pArrows->GetAbility(0);
    ASSERT_NE(pAbility, nullptr);
    // The offsets are those of identifyFlags, charges and chargeDepletion in the ability record.
    // One byte of each is enough for values as small as 1, 3 and 2.
    EXPECT_EQ(pAbility[0x01], 1);
    EXPECT_EQ(pAbility[0x22], 3);
    EXPECT_EQ(pAbility[0x24], 2);

    // A copyable scroll: ability 1's first effect learns the spell.
    CItem* pScroll = MakeItem(inventoryrig::CopyableScroll("SCRL1", "SPWI305"));
    ASSERT_NE(pScroll, nullptr);
    EXPECT_EQ(pScroll->GetItemType(), 11);
    CGameEffect* pEffect = pScroll->GetAbilityEffect(1, 0);
    ASSERT_NE(pEffect, nullptr);
    EXPECT_EQ(pEffect->opcode, CGameEffect::OPCODE_LEARN_SPELL);
    EXPECT_EQ(pEffect->resource, CResourceName("SPWI305"));
    // The effect belongs to the caller, and so does the scroll, which was made without being put
    // into a slot. The arrows are not deleted here because they stay in the member's slot.
    delete pEffect;
    delete pScroll;
}

TEST_F(InventoryFixturesTest, GroundPileTextsAndTablesAreInPlace)
{
    Member m;
    m.position = POINT{35, 40};
    ASSERT_NE(AddMember(m), -1);
    ItemDesc gem;
    gem.name = "GEM";
    gem.type = 34;
    const int32_t pile = AddGroundPile(0, {gem, gem, gem});
    CGameContainer* pPile = Pile(pile);
    ASSERT_NE(pPile, nullptr);
    // Three equal gems stay three entries; the pile does not merge them into one.
    EXPECT_EQ(pPile->GetItemCount(), 3);
    // Looks the pile up from the member's side, which must lead to the same id that AddGroundPile
    // returned.
    EXPECT_EQ(m_game->GetGroundPileAtObject(MemberId(0)), pile);

    // Texts (the inventory's) and the members' names.
    for (uint32_t ref : {4196u, 4257u, 28641u, 52733u, 63622u})
        EXPECT_EQ(std::string(static_cast<LPCSTR>(CGameScreen::FetchString(ref))), Text(ref)) << ref;
    EXPECT_EQ(std::string(static_cast<LPCSTR>(CGameScreen::FetchString(kMemberNameRef + 2))), MemberName(2));

    // INTMOD: intelligence 13 may copy level index 2 and know 6 a level.
    CComputedStats stats;
    // The tables read the intelligence from the stats passed in, so a local object is enough and
    // no member has to change.
    stats.m_intelligence = 13;
    EXPECT_EQ(m_game->m_ruleTables.GetIntelligenceModifier1(stats), 2);
    EXPECT_EQ(m_game->m_ruleTables.GetIntelligenceModifier2(stats), 6);
    stats.m_intelligence = 15;
    // A second score with a different result shows that the row follows the intelligence: 13 gives
    // 2, 15 gives 3.
    EXPECT_EQ(m_game->m_ruleTables.GetIntelligenceModifier1(stats), 3);
}

TEST_F(InventoryFixturesTest, ScreenIsCurrentWithItsLayoutAndTakesInput)
{
    ASSERT_NE(AddMember(), -1);
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_screen);
    EXPECT_TRUE(m_screen->m_manager.m_bLoaded);
    // Opens the inventory for member 0, so a member has to be added first.
    Open(0);
    Tick(2);
    MoveTo(30);
    Click(30);
    RightClick(12);
    // Moving, clicking and right-clicking must leave the inventory as the current screen.
    EXPECT_EQ(m_app->m_pCurrentScreen.load(), m_screen);
}

// The demo data: the base creature carries its six items, each with an item
// file and an icon the slots can draw (sequence 1), and the demo's screen
// files hold the inventory's layout and the pictures the screen names.
TEST_F(InventoryFixturesTest, DemoBaseCreatureCarriesItsItemsWithTheirFiles)
{
    const std::filesystem::path root(m_dir.Path());
    const std::filesystem::path demo = root / "demo";
    // The demo goes into its own folder; only the files copied below reach the folder that gets
    // indexed.
    ASSERT_TRUE(DemoArea::Write(demo.string()));
    std::filesystem::create_directories(root / "items");
    auto copy = [&demo, &root](const std::string& file) {
        // With an error code the copy reports failure instead of throwing, so the test names the
        // file and goes on to the next.
        std::error_code error;
        std::filesystem::copy_file(demo / "override" / file, root / "items" / file,
                                   std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << file;
    };
    for (const DemoArea::CarriedItem& item : DemoArea::CharacterItems)
        copy(std::string(item.name) + ".ITM");
    copy(std::string(DemoArea::IdentifyScroll) + ".SPL");
    // Comes after the copies so that the files are there when the folder is indexed.
    IndexFolder(".\\items\\");

    const std::string base = CharBaseDemoBytes(demo);
    ASSERT_FALSE(base.empty());
    CGameSprite* pBase =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(base.data()), static_cast<uint32_t>(base.size()));
    ASSERT_NE(pBase, nullptr);
    struct Carried {
        int slot;
        uint16_t type;
        int16_t count; // -1: not a stack
    };
    // Keyed by item name, with the slot, type and stack count the base creature must have. For
    // example, DEMOARRW sits in slot 11 with type 5 and a count of 20.
    const std::map<std::string, Carried> expected = {
        {"SWORD01", {43, DemoArea::SwordType, -1}}, {DemoArea::ArmourItem, {8, 2, -1}},
        {DemoArea::BandItem, {22, 10, -1}},          {"DEMOARRW", {11, 5, 20}},
        {"COPPER", {23, 0, int16_t(DemoArea::CharacterCopper)}}, {DemoArea::IdentifyScroll, {24, 11, -1}},
    };
    for (const auto& [name, want] : expected) {
        CItem* pItem = pBase->m_equipment.m_items[want.slot];
        ASSERT_NE(pItem, nullptr) << name;
        EXPECT_EQ(pItem->m_resRef, CResourceName(name.c_str())) << name;
        EXPECT_EQ(pItem->GetItemType(), want.type) << name;
        // Items marked -1 skip the count: the sword's is not compared, while the arrows must have
        // 20.
        if (want.count >= 0)
            EXPECT_EQ(pItem->GetUsageCount(0), want.count) << name;
        // The icon's file is in the demo, with the slots' sequence.
        const std::string icon = static_cast<LPCSTR>(pItem->GetIcon().GetString());
        EXPECT_TRUE(std::filesystem::exists(demo / "override" / (icon + ".BAM"))) << name << " " << icon;
    }
    // The scroll's second ability learns the spell of its name.
    CItem* pScroll = pBase->m_equipment.m_items[24];
    ASSERT_NE(pScroll, nullptr);
    CGameEffect* pLearn = pScroll->GetAbilityEffect(1, 0);
    ASSERT_NE(pLearn, nullptr);
    EXPECT_EQ(pLearn->opcode, CGameEffect::OPCODE_LEARN_SPELL);
    EXPECT_EQ(pLearn->resource, CResourceName(DemoArea::IdentifyScroll));
    // Only the effect is deleted; the scroll still sits in the creature's slot.
    delete pLearn;

    // A set keeps each name once, so a count of 1 below means the file is present, not that it was
    // listed only once.
    std::set<std::string> names;
    for (const DemoScreens::File& f : DemoScreens::InventoryFiles())
        names.insert(f.name);
    std::vector<std::string> wanted = {"GUIINV", kInvSlotFrame, kInvUnusableTint, kInvFont, kInvButtonCells, "INTMOD"};
    for (const std::string& picture : InventoryEmptySlotPictures())
        wanted.push_back(picture);
    for (const std::string& figure : InventoryFigureNames())
        wanted.push_back(figure);
    for (const std::string& name : wanted)
        EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(InventoryFigureNames().front().substr(0, 3), "IVP");
    // After the first three letters, the first figure's name must match the demo character's first
    // picture: a picture ABCXYZ would need the figure IVPXYZ.
    EXPECT_EQ(InventoryFigureNames().front().substr(3), std::string(DemoArea::CharacterPictures[0]).substr(3));
}

} // namespace inventoryfixturestest
