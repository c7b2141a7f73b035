// The action menu's five buttons: the kinds each mode shows, the talk
// toggle, the ability page and its paging, clicks on buttons that can not
// be used, and the leader the array falls back on.
#include "kelvor/creature/AbilityButtonTest.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"

#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxButtonArray.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using namespace creaturetest;
using Kinds = std::array<int32_t, CZvVtxButtonArray::ButtonCount>;

// The digits: frame d of sequence 0 is one pixel of its own colour.
std::string DigitCells()
{
    fixtures::CellAnimWriter cells;
    std::vector<uint32_t> palette(256, 0);
    std::vector<uint16_t> frames;
    for (int d = 0; d < 10; ++d) {
        palette[d + 1] = 0x202020u * static_cast<uint32_t>(d + 1);
        frames.push_back(static_cast<uint16_t>(cells.AddFrame(1, 1, 0, 0, {static_cast<uint8_t>(d + 1)}, false)));
    }
    cells.SetPalette(palette);
    cells.AddCycle(frames);
    return cells.Bytes();
}

class ButtonArrayTest : public AbilityButtonTest {
protected:
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        auto files = AbilityButtonTest::RuleFiles();
        files.emplace_back("NUMBER.BAM", DigitCells());
        return files;
    }
    std::vector<std::pair<std::string, std::string>> Spells() override
    {
        auto spells = AbilityButtonTest::Spells();
        for (const char* szName : {"SPIN103", "SPIN104", "SPIN108"})
            spells.emplace_back(szName, Spell(kSpellInnate, 850, 0, {SpellAbility(kOnInnate, "SPINA")}));
        return spells;
    }

    std::vector<std::pair<std::string, std::string>> Items() override
    {
        auto items = AbilityButtonTest::Items();
        auto header = Header(20, 1, "ICURSED");
        fixtures::AbilityFileWriter item = fixtures::AbilityFileWriter::Item();
        item.SetItemHeader(header).SetHeader32(CItem::GeneralNameOffset, 520);
        item.SetHeader32(CItem::ItemFlagsOffset, kCursed);
        item.AddItemAbility(Ability(kMelee, kOnWeapon, "ICURSED"));
        items.emplace_back("CURSED", item.Bytes());
        return items;
    }
    static constexpr uint32_t kCursed = 0x10;

    CZvVtxButtonArray& Buttons() { return m_game->m_actionButtons; }

    // Quick weapon n holds the weapon of its slot and that slot is in hand.
    static void HoldQuickWeapon(CGameSprite& leader, int32_t n, const char* szItem)
    {
        const int32_t nSlot = CGameSpriteEquipment::SLOT_FIRST_WEAPON + n;
        Give(leader, nSlot, szItem);
        CActionButtonRecord& record = leader.m_quickWeapons[n];
        record = CActionButtonRecord();
        record.m_icon = szItem;
        record.m_key.m_type = 2;
        record.m_key.m_slot = static_cast<int16_t>(nSlot);
        record.m_key.m_ability = 0;
        leader.m_equipment.m_selectedWeapon = static_cast<uint8_t>(nSlot);
        leader.m_equipment.m_selectedAbility = 0;
    }

    Kinds ShownKinds()
    {
        Kinds kinds{};
        for (int i = 0; i < CZvVtxButtonArray::ButtonCount; ++i)
            kinds[i] = Buttons().m_kinds[i];
        return kinds;
    }

    // A party member selected alone, the leader of the array.
    CGameSprite& Leader(uint8_t nClass, int32_t nCompanion = -1)
    {
        CGameSprite& member = NewMember(nClass);
        if (nCompanion >= 0)
            std::strncpy(member.m_scriptName, COMPANION_SCRIPT_NAMES[nCompanion], sizeof(member.m_scriptName) - 1);
        m_game->GetSelectionGroup()->AddMember(&member);
        return member;
    }
};

constexpr int32_t N = CZvVtxButtonArray::NoKind;

TEST_F(ButtonArrayTest, TheMainPageAndTheGroupPage)
{
    Leader(CComputedStats::CLASS_FIGHTER);
    ASSERT_EQ(Buttons().UpdateButtons(1, 0), 1);
    EXPECT_EQ(ShownKinds(), (Kinds{27, 28, 29, 30, 31}));
    for (int i = 0; i < CZvVtxButtonArray::ButtonCount; ++i) {
        EXPECT_EQ(Buttons().m_buttons[i].enabled, 1);
        EXPECT_EQ(Buttons().m_buttons[i].disabled, 0);
    }
    EXPECT_EQ(Buttons().m_buttons[0].tooltipRef, 41625);
    EXPECT_EQ(Buttons().m_buttons[4].tooltipRef, 4709);

    // The group page stays whatever page a tab asks for, until SetMode.
    Buttons().SetMode(6);
    Buttons().UpdateButtons(1, 2);
    EXPECT_EQ(ShownKinds(), (Kinds{8, 9, 10, 11, N}));
    EXPECT_EQ(Buttons().m_mode, 6);
    EXPECT_EQ(Buttons().m_buttons[4].enabled, 0);
    Buttons().SetMode(0);
    Buttons().UpdateButtons(1, 4);
    EXPECT_EQ(Buttons().m_mode, 4);
    EXPECT_EQ(ShownKinds(), (Kinds{N, N, N, N, N}));
}

TEST_F(ButtonArrayTest, TheTalkPageTogglesTheTalkCursor)
{
    Leader(CComputedStats::CLASS_FIGHTER);
    Buttons().UpdateButtons(1, 1);
    EXPECT_EQ(ShownKinds(), (Kinds{N, N, N, N, N}));
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 18);
    EXPECT_EQ(Buttons().m_highlightKind, 9);

    Buttons().UpdateButtons(1, 1);
    EXPECT_EQ(m_game->interactionMode, 0);
    EXPECT_EQ(Buttons().m_highlightKind, N);
}

TEST_F(ButtonArrayTest, TheProtagonistsAbilityPagePages)
{
    CGameSprite& leader = Leader(CComputedStats::CLASS_THIEF, 0);
    for (const char* szName : {"SPIN103", "SPIN104", "SPIN108"})
        AddCopy(leader.m_memorizedInnate, szName);

    Buttons().UpdateButtons(1, 5);
    EXPECT_EQ(ShownKinds(), (Kinds{5, 6, 7, 1, 0}));
    EXPECT_EQ(Buttons().m_abilityCount, 6);
    EXPECT_EQ(Buttons().m_records[3].m_key.m_resRef, CResourceName("SPIN104"));
    EXPECT_EQ(Buttons().m_buttons[3].count, 1);
    EXPECT_EQ(Buttons().m_buttons[3].enabled, 1);

    Buttons().OnPageButton(14);
    EXPECT_EQ(Buttons().m_abilityPageOffset, 1);
    EXPECT_EQ(ShownKinds(), (Kinds{6, 7, 1, 0, 33}));
    EXPECT_EQ(Buttons().m_abilityCount, 6);
    // No page beyond the last.
    Buttons().OnPageButton(14);
    EXPECT_EQ(Buttons().m_abilityPageOffset, 1);
    Buttons().OnPageButton(13);
    EXPECT_EQ(ShownKinds(), (Kinds{5, 6, 7, 1, 0}));
}

TEST_F(ButtonArrayTest, ButtonsThatCanNotBeUsedIgnoreClicks)
{
    Leader(CComputedStats::CLASS_FIGHTER);
    Buttons().UpdateButtons(1, 0);
    EXPECT_EQ(Buttons().OnButtonClick(-1), 0);
    EXPECT_EQ(Buttons().OnButtonClick(5), 0);

    // Group page: button 4 is empty, and a greyed talk button takes no click.
    Buttons().SetMode(6);
    Buttons().UpdateButtons(1, 6);
    EXPECT_EQ(Buttons().OnButtonClick(4), 1);
    Buttons().m_buttons[1].disabled = 1;
    EXPECT_EQ(Buttons().OnButtonClick(1), 1);
    EXPECT_EQ(m_game->interactionMode, 0);
    EXPECT_EQ(Buttons().FindButton(9), CZvVtxButtonArray::NoButton);
    EXPECT_EQ(Buttons().FindButton(10), 2);

    // A usable one toggles its command and the rebuild shows it selected.
    EXPECT_NE(Buttons().OnButtonClick(2), 0);
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 12);
    EXPECT_EQ(Buttons().m_buttons[2].selected, 1);
    EXPECT_NE(Buttons().OnButtonClick(2), 0);
    EXPECT_EQ(m_game->interactionMode, 0);
    EXPECT_EQ(Buttons().m_buttons[2].selected, 0);
    EXPECT_EQ(Buttons().m_buttons[3].selected, 1);
}

TEST_F(ButtonArrayTest, ClickingTheHighlightedQuickItemAgainCancelsIt)
{
    CGameSprite& leader = Leader(CComputedStats::CLASS_FIGHTER);
    CActionButtonRecord& item = leader.m_quickItems[1];
    item.m_icon = "IWAND";
    item.m_count = 3;
    item.m_key.m_type = 2;
    item.m_key.m_slot = 18;
    item.m_key.m_ability = 0;
    Buttons().UpdateButtons(1, 4);
    EXPECT_EQ(ShownKinds(), (Kinds{N, 23, N, N, N}));
    EXPECT_EQ(Buttons().m_buttons[1].count, 3);

    Buttons().m_highlightKind = 23;
    m_game->interactionMode = 2;
    EXPECT_NE(Buttons().OnButtonClick(1), 0);
    EXPECT_EQ(Buttons().m_highlightKind, N);
    EXPECT_EQ(m_game->interactionMode, 0);
}

TEST_F(ButtonArrayTest, WithNobodySelectedTheFirstPartyMemberLeads)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_FIGHTER);
    member.m_pArea = m_area.get();
    ASSERT_TRUE(m_game->AddCharacterToParty(member.GetId(), -1));
    ASSERT_TRUE(m_game->GetSelectionGroup()->IsEmpty());
    EXPECT_EQ(Buttons().UpdateButtons(1, 0), 1);
    EXPECT_EQ(m_game->GetSelectionGroup()->GetLeaderId(), member.GetId());
    EXPECT_EQ(ShownKinds(), (Kinds{27, 28, 29, 30, 31}));
}

// The selection the menu took over comes back once; a second restore
// selects nobody and frees nothing. A game that ends with the menu open
// leaves the array holding the ids: the array's end must free them (the
// leak checker reports them otherwise when the fixture's game goes).
TEST_F(ButtonArrayTest, TheSavedSelectionComesBackOnceAndGoesWithTheArray)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_FIGHTER);
    member.m_pArea = m_area.get();
    ASSERT_TRUE(m_game->AddCharacterToParty(member.GetId(), -1));
    CSelectionGroup& group = *m_game->GetSelectionGroup();
    group.AddMember(&member);
    auto SaveSelection = [&] {
        Buttons().m_savedSelectionCount = static_cast<uint8_t>(group.GetCount());
        Buttons().m_savedSelection = group.GetMemberIds();
    };

    SaveSelection();
    m_game->UnselectAll();
    ASSERT_TRUE(group.IsEmpty());
    Buttons().RestoreSavedSelection();
    EXPECT_TRUE(group.IsMember(member.GetId()));
    EXPECT_EQ(Buttons().m_savedSelection, nullptr);
    EXPECT_EQ(Buttons().m_savedSelectionCount, 0);
    Buttons().RestoreSavedSelection();
    EXPECT_TRUE(group.IsEmpty());

    group.AddMember(&member);
    SaveSelection();
    Buttons().m_actionMenuOpen = 1;
}

// A spell list of seven entries, the third one greyed.
TEST_F(ButtonArrayTest, TheSpellListPagesAndGreysWhatCanNotBeCast)
{
    Leader(CComputedStats::CLASS_MAGE);
    Buttons().FreeSpellButtonList();
    CZvVtxButtonArray::m_spellButtonList = new CAbilityButtonList;
    for (int i = 0; i < 7; ++i) {
        auto* pEntry = new CActionButtonRecord;
        pEntry->m_key.m_type = 1;
        pEntry->m_key.m_resRef = CResourceName(("SPWI10" + std::to_string(i)).c_str());
        pEntry->m_count = static_cast<int16_t>(i + 1);
        pEntry->m_disabled = i == 2 ? 1 : 0;
        CZvVtxButtonArray::m_spellButtonList->AddTail(pEntry);
    }
    Buttons().SetMode(3);
    for (int i = 0; i < CZvVtxButtonArray::ButtonCount; ++i)
        Buttons().m_kinds[i] = 17 + i;
    Buttons().m_listOffset = 0;
    Buttons().RebuildButtons();
    EXPECT_EQ(Buttons().m_buttons[2].disabled, 1);
    EXPECT_EQ(Buttons().m_buttons[2].tooltipRef, 41658);
    EXPECT_EQ(Buttons().m_buttons[2].picture.m_name, CResourceName("AMGENB1"));
    EXPECT_EQ(Buttons().OnButtonClick(2), 1);
    EXPECT_EQ(Buttons().m_highlightKind, N);
    EXPECT_EQ(Buttons().FindButton(19), CZvVtxButtonArray::NoButton);

    // The next page ends at the last entry; the entries past it are empty.
    struct Step {
        int32_t control;
        int32_t offset;
        int32_t firstCount;
    };
    for (const Step& step : {Step{14, 2, 3}, Step{14, 2, 3}, Step{13, 0, 1}, Step{13, 0, 1}}) {
        Buttons().OnPageButton(step.control);
        EXPECT_EQ(Buttons().m_listOffset, step.offset) << step.control;
        EXPECT_EQ(Buttons().m_buttons[0].count, step.firstCount) << step.control;
    }
    Buttons().m_listOffset = 4;
    Buttons().RebuildButtons();
    EXPECT_EQ(Buttons().m_buttons[2].enabled, 1);
    EXPECT_EQ(Buttons().m_buttons[3].enabled, 0);
    EXPECT_EQ(Buttons().OnButtonClick(3), 1);
}

// The ones digit at (25, 25) from the button's point, each further digit 5
// pixels to the left; a count of 0 draws nothing.
TEST_F(ButtonArrayTest, ACountIsDrawnFromItsLastDigit)
{
    dravektest::ImageMode mode{32, 160, 120};
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    auto drawn = [&]() {
        std::vector<std::pair<POINT, DWORD>> pixels;
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 160; ++x) {
                DWORD value = 0;
                std::memcpy(&value, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
                if ((value & 0xFFFFFF) != 0)
                    pixels.push_back({POINT{x, y}, value & 0xFFFFFF});
            }
        }
        mode.GetSurface(0)->Unlock(nullptr);
        return pixels;
    };
    POINT at{40, 30};
    Buttons().m_buttons[2].count = 0;
    EXPECT_EQ(Buttons().RenderButtonCount(&at, 0, 2, 0), 1);
    EXPECT_TRUE(drawn().empty());

    Buttons().m_buttons[2].count = 10;
    Buttons().RenderButtonCount(&at, 0, 2, 0);
    const auto pixels = drawn();
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_EQ(pixels[0].first.x, 40 + 20);
    EXPECT_EQ(pixels[1].first.x, 40 + 25);
    EXPECT_EQ(pixels[0].first.y, 30 + 25);
    EXPECT_EQ(pixels[1].first.y, 30 + 25);
    // '1' is drawn in the second digit's colour, '0' in the first's.
    EXPECT_GT(pixels[0].second, pixels[1].second);
    m_app->m_display.SetCurrentDisplayMode(nullptr);
}

// The class abilities are for the protagonist thief and companion 1 only;
// hiding is toggled and, when it starts, queued as the leader's next action.
TEST_F(ButtonArrayTest, TheClassAbilitiesToggleTheirModalStates)
{
    CGameSprite& fighter = Leader(CComputedStats::CLASS_FIGHTER, 0);
    Buttons().m_kinds[0] = 7;
    Buttons().RebuildButtons();
    EXPECT_EQ(Buttons().OnButtonClick(0), 0);
    EXPECT_EQ(fighter.m_modalState, 0);
    m_game->GetSelectionGroup()->Clear();

    CGameSprite& thief = Leader(CComputedStats::CLASS_THIEF, 0);
    for (const char* szName : {"SPIN103", "SPIN104", "SPIN108"})
        AddCopy(thief.m_memorizedInnate, szName);
    Buttons().UpdateButtons(1, 5);
    ASSERT_EQ(Buttons().FindButton(7), 2);
    EXPECT_NE(Buttons().OnButtonClick(2), 0);
    EXPECT_EQ(thief.m_modalState, 3);
    EXPECT_EQ(Buttons().m_highlightKind, 7);
    EXPECT_EQ(Buttons().m_buttons[2].selected, 1);
    const auto queued = Queued<CMessageInsertAction>();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->m_action.m_id, 18);

    EXPECT_NE(Buttons().OnButtonClick(2), 0);
    EXPECT_EQ(thief.m_modalState, 0);
    EXPECT_EQ(Buttons().m_highlightKind, N);
    EXPECT_EQ(Queued<CMessageInsertAction>().size(), 1u);
}

TEST_F(ButtonArrayTest, WithoutALeaderTheMenuCloses)
{
    Buttons().m_actionMenuOpen = 1;
    EXPECT_EQ(Buttons().UpdateButtons(1, 0), 0);
    EXPECT_EQ(Buttons().m_actionMenuOpen, 0);
}

TEST_F(ButtonArrayTest, ModesRestoreAndReapply)
{
    Buttons().SetMode(2);
    Buttons().SetMode(5);
    Buttons().ReapplyMode();
    EXPECT_EQ(Buttons().m_mode, 5);
    EXPECT_EQ(Buttons().m_previousMode, 2);
    Buttons().RestorePreviousMode();
    EXPECT_EQ(Buttons().m_mode, 2);
    // A previous mode of 0 keeps the current page.
    Buttons().SetMode(0);
    Buttons().SetMode(4);
    Buttons().RestorePreviousMode();
    EXPECT_EQ(Buttons().m_mode, 4);
}

// Putting the weapon in hand away leaves the fist; a weapon that can not be
// put away stays in hand and is marked for the feedback.
TEST_F(ButtonArrayTest, TheWeaponInHandIsPutAwayUnlessItCanNotBe)
{
    struct Case {
        const char* item;
        uint8_t handAfter;
        uint32_t markAfter;
    };
    for (const Case& c : {Case{"SWORD", CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, 0},
                          Case{"CURSED", CGameSpriteEquipment::SLOT_FIRST_WEAPON, 1}}) {
        m_game->GetSelectionGroup()->Clear();
        CGameSprite& leader = Leader(CComputedStats::CLASS_FIGHTER);
        HoldQuickWeapon(leader, 0, c.item);
        Buttons().m_kinds[0] = 13;
        Buttons().RebuildButtons();
        ASSERT_EQ(Buttons().m_buttons[0].enabled, 1) << c.item;
        leader.m_equipment.m_items[CGameSpriteEquipment::SLOT_FIRST_WEAPON]->m_flags = 0;
        EXPECT_NE(Buttons().OnButtonClick(0), 0) << c.item;
        EXPECT_EQ(leader.m_equipment.m_selectedWeapon, c.handAfter) << c.item;
        CItem* pItem = leader.m_equipment.m_items[CGameSpriteEquipment::SLOT_FIRST_WEAPON];
        ASSERT_NE(pItem, nullptr) << c.item;
        EXPECT_EQ(pItem->m_flags & 1u, c.markAfter) << c.item;
        EXPECT_EQ(Buttons().m_highlightKind, N) << c.item;
    }
}

// A quick weapon button of ammunition shows the item of its paged slot:
// its picture, name and stack, selected while that slot is in hand; an empty
// slot leaves the button without picture and unusable.
TEST_F(ButtonArrayTest, AmmunitionButtonsShowTheItemOfTheirSlot)
{
    CGameSprite& leader = Leader(CComputedStats::CLASS_FIGHTER);
    Give(leader, CGameSpriteEquipment::SLOT_FIRST_QUIVER, "ARROW", 30);
    Give(leader, CGameSpriteEquipment::SLOT_FIRST_QUIVER + 1, "BOLT", 12);
    for (int n = 0; n < 3; ++n) {
        CActionButtonRecord& record = leader.m_quickWeapons[n];
        record = CActionButtonRecord();
        record.m_icon = "STALE";
        record.m_name = 999;
        record.m_count = 1;
        record.m_secondIcon = "IBOW";
        record.m_key.m_slot = static_cast<int16_t>(CGameSpriteEquipment::SLOT_FIRST_QUIVER + n);
        Buttons().m_kinds[n] = 13 + n;
    }
    leader.m_equipment.m_selectedWeapon = CGameSpriteEquipment::SLOT_FIRST_QUIVER + 1;

    struct Expected {
        int32_t listOffset;
        int32_t button;
        const char* picture;
        int32_t tooltip;
        int32_t count;
        int32_t selected;
        int32_t enabled;
    };
    for (const Expected& e : {Expected{0, 0, "IARROW", static_cast<int32_t>(kArrowName), 30, 0, 1},
                              Expected{0, 1, "IBOLT", 506, 12, 1, 1},
                              Expected{0, 2, "", 4262, 0, 0, 0},
                              Expected{1, 0, "IBOLT", 506, 12, 1, 1},
                              Expected{1, 1, "", 4262, 0, 0, 0}}) {
        Buttons().m_listOffset = e.listOffset;
        Buttons().RebuildButtons();
        const CActionButtonState& button = Buttons().m_buttons[e.button];
        SCOPED_TRACE(std::to_string(e.listOffset) + "/" + std::to_string(e.button));
        EXPECT_EQ(button.picture.m_name, CResourceName(e.picture));
        EXPECT_EQ(button.tooltipRef, e.tooltip);
        EXPECT_EQ(button.count, e.count);
        EXPECT_EQ(button.selected, e.selected);
        EXPECT_EQ(button.enabled, e.enabled);
    }
}

// The companion that pages its weapons takes the clicked quiver slot in
// hand, its ammunition becomes the launcher's quick weapon button, and the
// attack cursor is on.
TEST_F(ButtonArrayTest, ThePagingCompanionLoadsItsLauncher)
{
    CGameSprite& leader = Leader(CComputedStats::CLASS_FIGHTER, 4);
    Give(leader, CGameSpriteEquipment::SLOT_FIRST_WEAPON + 1, "BOW");
    Give(leader, CGameSpriteEquipment::SLOT_FIRST_QUIVER + 1, "ARROW", 25);
    leader.m_quickWeapons[1] = CActionButtonRecord();
    Buttons().m_listOffset = 1;
    Buttons().m_kinds[0] = 13;
    Buttons().m_buttons[0].enabled = 1;

    EXPECT_NE(Buttons().ActivateButton(13, 0), 0);
    EXPECT_EQ(leader.m_equipment.m_selectedWeapon, CGameSpriteEquipment::SLOT_FIRST_QUIVER + 1);
    EXPECT_EQ(leader.m_equipment.m_selectedAbility, 0);
    const CActionButtonRecord& loaded = leader.m_quickWeapons[1];
    EXPECT_EQ(loaded.m_key.m_slot, CGameSpriteEquipment::SLOT_FIRST_QUIVER + 1);
    EXPECT_EQ(loaded.m_icon, CResourceName("IARROW"));
    EXPECT_EQ(loaded.m_secondIcon, CResourceName("IBOW"));
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 12);

    // A slot whose item needs no launcher is taken in hand and changes no
    // quick weapon button.
    Give(leader, CGameSpriteEquipment::SLOT_FIRST_QUIVER, "DAGGER", 5);
    const CActionButtonRecord before = leader.m_quickWeapons[0];
    Buttons().m_listOffset = 0;
    EXPECT_NE(Buttons().ActivateButton(13, 0), 0);
    EXPECT_EQ(leader.m_equipment.m_selectedWeapon, CGameSpriteEquipment::SLOT_FIRST_QUIVER);
    EXPECT_EQ(leader.m_quickWeapons[1].m_icon, CResourceName("IARROW"));
    EXPECT_EQ(leader.m_quickWeapons[0].m_icon, before.m_icon);
    EXPECT_EQ(leader.m_quickWeapons[0].m_key.m_slot, before.m_key.m_slot);
}

// A failed attempt to hide greys the hide button until its countdown ends.
TEST_F(ButtonArrayTest, HidingIsGreyedWhileTheRetryCountdownRuns)
{
    CGameSprite& thief = Leader(CComputedStats::CLASS_THIEF, 0);
    Buttons().UpdateButtons(1, 5);
    ASSERT_EQ(Buttons().FindButton(7), 2);
    thief.m_hideRetryTicks = 90;
    Buttons().RebuildButtons();
    EXPECT_EQ(Buttons().m_buttons[2].disabled, 1);
    EXPECT_EQ(Buttons().FindButton(7), CZvVtxButtonArray::NoButton);
    EXPECT_EQ(Buttons().OnButtonClick(2), 1);
    EXPECT_EQ(thief.m_modalState, 0);
    EXPECT_EQ(Buttons().m_buttons[1].disabled, 0);

    thief.m_hideRetryTicks = 0;
    Buttons().RebuildButtons();
    EXPECT_EQ(Buttons().m_buttons[2].disabled, 0);
}

// The spell book's tooltip follows the member the current screen shows,
// not the leader.
TEST_F(ButtonArrayTest, TheSpellBookTooltipFollowsTheScreensMember)
{
    CGameSprite& fighter = Leader(CComputedStats::CLASS_FIGHTER);
    CGameSprite& mage = NewMember(CComputedStats::CLASS_MAGE);
    for (CGameSprite* pMember : {&fighter, &mage}) {
        pMember->m_pArea = m_area.get();
        ASSERT_TRUE(m_game->AddCharacterToParty(pMember->GetId(), -1));
    }
    CGameScreen screen;
    m_app->m_pCurrentScreen.store(&screen);
    struct Case {
        int32_t member;
        int32_t tooltip;
    };
    for (const Case& c : {Case{0, 4709}, Case{1, 41624}, Case{5, 4709}}) {
        screen.SetSelectedMember(c.member);
        Buttons().UpdateButtons(1, 0);
        EXPECT_EQ(Buttons().m_buttons[4].tooltipRef, c.tooltip) << c.member;
    }
    m_app->m_pCurrentScreen.store(nullptr);
}

// The paging companion gets its second weapon page only for a weapon in the
// last paged slot that is no launcher; holding that slot opens on that page.
TEST_F(ButtonArrayTest, ThePagingCompanionsWeaponPage)
{
    CGameSprite& leader = Leader(CComputedStats::CLASS_FIGHTER, 4);
    const int32_t nLast = CGameSpriteEquipment::SLOT_FIRST_QUIVER + 4;
    struct Case {
        const char* item;
        BOOL toggles;
    };
    for (const Case& c : {Case{"DAGGER", TRUE}, Case{"BOW", FALSE}}) {
        Give(leader, nLast, c.item);
        EXPECT_EQ(Buttons().HasWeaponPageToggle(&leader), c.toggles) << c.item;
    }
    Give(leader, nLast, "DAGGER");
    leader.m_equipment.m_selectedWeapon = static_cast<uint8_t>(nLast);
    Buttons().UpdateButtons(1, 2);
    EXPECT_EQ(Buttons().m_listOffset, 1);
    Buttons().OnPageButton(13);
    EXPECT_EQ(Buttons().m_listOffset, 0);
    Buttons().OnPageButton(14);
    EXPECT_EQ(Buttons().m_listOffset, 1);

    // Any other leader has one page.
    m_game->GetSelectionGroup()->Clear();
    CGameSprite& other = Leader(CComputedStats::CLASS_FIGHTER, 1);
    Give(other, nLast, "DAGGER");
    EXPECT_FALSE(Buttons().HasWeaponPageToggle(&other));
}

} // namespace
