// Quick buttons: spell buttons counted from the ready copies, item buttons
// with their stack or charges and tooltips, the selected-weapon button, the
// quick weapon choice, the counts kept up to date for party members, and
// the buttons a party record rebuilds.
#include "AbilityButtonTest.h"

#include "fixtures/LayoutWriter.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUI.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace creaturetest;

// Checks how a creature fills, changes and empties its quick buttons. One group of tests passes a
// CActionButtonRecord to the Get functions and compares its fields; the other lets the creature
// work on its own m_quickSpells, m_quickItems and m_quickWeapons. In both, m_key.m_type tells what
// a button holds: 1 for a spell, 2 for an item, -1 for an empty button. The fixture's marked
// record reveals a fill that writes too much or one that was refused, and its action bar lets a
// redraw be observed.
class QuickSlotsTest : public AbilityButtonTest {
protected:
    // A record whose other fields show whether a fill left them alone.
    static CActionButtonRecord MarkedRecord()
    {
        CActionButtonRecord record;
        record.m_disabled = 1;
        record.m_isDefaultWeapon = 1;
        record.m_secondIcon = "KEEP";
        // No test here expects 77 from a fill, so finding it afterwards proves that m_count was
        // not written. The key is left as constructed, with type -1, which gives the second sign
        // of an untouched record.
        record.m_count = 77;
        return record;
    }
    // The world screen's action bar (panel 3), to see it redrawn.
    CUILayoutPanel& AddActionBar()
    {
        CUIManager& manager = m_app->m_pScreenWorld->m_manager;
        // The layout bytes live in this local string, so the pointer taken from them is valid for
        // the constructor call but not after the function returns.
        const std::string record = fixtures::LayoutPanel(3, 0, 0, 400, 60).Bytes(0, 0);
        auto* pPanel = new CUILayoutPanel(&manager, reinterpret_cast<const uint8_t*>(record.data()));
        manager.AddPanel(pPanel);
        manager.m_bLoaded = TRUE;
        pPanel->SetVisible(TRUE);
        pPanel->SetEnabled(TRUE);
        return *pPanel;
    }
};

// ---- Spell buttons ----

TEST_F(QuickSlotsTest, ASpellButtonCountsTheReadyCopies)
{
    CGameSprite& mage = NewCreature(CComputedStats::CLASS_MAGE, 5);
    // The two copies of SPWI101 lie in different level lists, and SPWI102 shares a list with one
    // of them. The expected count of 2 therefore needs a search through the levels, 1 from list 0
    // and 1 from list 2, that compares names.
    AddCopy(mage.m_memorizedMage[0], "SPWI101");
    AddCopy(mage.m_memorizedMage[2], "SPWI101");
    AddCopy(mage.m_memorizedMage[0], "SPWI102");

    CActionButtonRecord record = MarkedRecord();
    mage.GetQuickSpellButton(CResourceName("SPWI101"), record);
    EXPECT_EQ(record.m_count, 2);
    EXPECT_EQ(record.m_key.m_type, 1);
    EXPECT_EQ(record.m_key.m_resRef, CResourceName("SPWI101"));
    // Caster level 5 reaches the second ability, not the third.
    EXPECT_EQ(record.m_icon, CResourceName("SPWI101B"));
    EXPECT_EQ(record.m_key.m_target, 4);
    EXPECT_EQ(record.m_name, 601u);
    EXPECT_EQ(record.m_key.m_tooltip, 601u);
    // Only the named fields change.
    EXPECT_EQ(record.m_disabled, 1);
    EXPECT_EQ(record.m_isDefaultWeapon, 1);
    EXPECT_EQ(record.m_secondIcon, CResourceName("KEEP"));

    // Both copies spent: the button is still made, with no use left.
    for (POSITION pos = mage.m_memorizedMage[0].GetHeadPosition(); pos != nullptr;)
        mage.m_memorizedMage[0].GetNext(pos)->m_flags = 0;
    // The loop above spent both copies in list 0, SPWI102 included. This line spends the one in
    // list 2, so no ready copy of SPWI101 is left while both are still memorised.
    mage.m_memorizedMage[2].GetHead()->m_flags = 0;
    // A fresh record is needed: the key written by the first call would otherwise satisfy the
    // check below even if the second call made no button.
    record = CActionButtonRecord();
    mage.GetQuickSpellButton(CResourceName("SPWI101"), record);
    EXPECT_EQ(record.m_count, 0);
    EXPECT_EQ(record.m_key.m_resRef, CResourceName("SPWI101"));
}

TEST_F(QuickSlotsTest, ASpellNotMemorisedOrOutOfReachLeavesTheButton)
{
    CGameSprite& mage = NewCreature(CComputedStats::CLASS_MAGE, 5);
    AddCopy(mage.m_memorizedMage[2], "SPWI301");
    mage.AddKnownMageSpell(CResourceName("SPWI101"), 0);

    // SPWI101 is known but has no memorised copy, which is not enough for a button. SPWI301 is
    // memorised and ready, yet has nothing a level 5 caster can use.
    for (const char* szSpell : {"SPWI101", "SPWI301", ""}) {
        SCOPED_TRACE(szSpell);
        CActionButtonRecord record = MarkedRecord();
        // A refused fill is silent: it shows only in the record staying as it was. A record that
        // already held a button would go on showing that button, so callers must start from an
        // empty one.
        mage.GetQuickSpellButton(CResourceName(szSpell), record);
        EXPECT_EQ(record.m_count, 77);
        EXPECT_EQ(record.m_key.m_type, -1);
        EXPECT_FALSE(record.m_icon.IsValid());
    }
}

// Ready priest copies are counted first; mage copies only when no priest
// copy is ready.
TEST_F(QuickSlotsTest, TheFirstKindWithAReadyCopyGivesTheCount)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_CLERIC_MAGE, 5);
    // The flags value 0 makes this a spent copy. It must not end the search among the priest
    // lists' successors: the count of 2 comes from the two ready mage copies.
    AddCopy(creature.m_memorizedPriest[0], "SPWI101", 0);
    AddCopy(creature.m_memorizedMage[0], "SPWI101");
    AddCopy(creature.m_memorizedMage[0], "SPWI101");
    CActionButtonRecord record;
    creature.GetQuickSpellButton(CResourceName("SPWI101"), record);
    EXPECT_EQ(record.m_count, 2);

    // With the priest copy ready the count becomes 1, not 3, because the kinds are never added
    // together.
    creature.m_memorizedPriest[0].GetHead()->m_flags = CMemorizedSpell::FLAG_READY;
    creature.GetQuickSpellButton(CResourceName("SPWI101"), record);
    EXPECT_EQ(record.m_count, 1);
}

// ---- Item buttons ----

TEST_F(QuickSlotsTest, AnItemButtonCountsAStackOrOwnCharges)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Give(creature, 17, "DAGGER", 12);
    // The reference is kept so that the charges can be changed below while the wand stays in its
    // slot.
    CItem& wand = Give(creature, 18, "WAND", 5);
    Give(creature, 43, "SWORD");

    CActionButtonRecord daggers = MarkedRecord();
    creature.GetQuickItemButton(17, 0, daggers);
    EXPECT_EQ(daggers.m_count, 12);
    // m_showCount tells a stack from charges. Twelve stacked daggers set it to 1; the wand below
    // has a count of 5 but leaves it 0.
    EXPECT_EQ(daggers.m_showCount, 1);
    EXPECT_EQ(daggers.m_icon, CResourceName("IDAGGER"));
    EXPECT_EQ(daggers.m_name, kDaggerName);
    EXPECT_EQ(daggers.m_key.m_type, 2);
    EXPECT_EQ(daggers.m_key.m_slot, 17);
    EXPECT_EQ(daggers.m_key.m_ability, 0);
    // A tooltip cell that is no number gives the item's name.
    EXPECT_EQ(daggers.m_key.m_tooltip, kDaggerName);
    EXPECT_EQ(daggers.m_disabled, 1);
    EXPECT_EQ(daggers.m_secondIcon, CResourceName("KEEP"));

    CActionButtonRecord charges;
    creature.GetQuickItemButton(18, 0, charges);
    EXPECT_EQ(charges.m_count, 5);
    EXPECT_EQ(charges.m_showCount, 0);
    // The charge is taken from the item itself, not from the button. The next fill reads the item
    // again and turns 5 into 4 in the same record.
    wand.SetUsageCount(0, 4);
    creature.GetQuickItemButton(18, 0, charges);
    EXPECT_EQ(charges.m_count, 4);

    // Neither stacking nor charged: no count; the tooltip table by ability.
    CActionButtonRecord first;
    CActionButtonRecord second;
    // The ability number picks the icon and the tooltip within one item. Ability 0 of the sword
    // has its own tooltip entry; ability 1 has the icon ISWORD2 but falls back to the sword's name
    // as its tooltip.
    creature.GetQuickItemButton(43, 0, first);
    creature.GetQuickItemButton(43, 1, second);
    EXPECT_EQ(first.m_count, 0);
    EXPECT_EQ(first.m_key.m_tooltip, kTooltipSword);
    EXPECT_EQ(second.m_icon, CResourceName("ISWORD2"));
    EXPECT_EQ(second.m_key.m_tooltip, kSwordName);
}

TEST_F(QuickSlotsTest, NoItemButtonForWhatCannotBeUsed)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Give(creature, 43, "BOW");
    Give(creature, 11, "ARROW", 20);
    Give(creature, 17, "SWORD");
    struct Case {
        const char* what;
        int32_t slot;
        int32_t ability;
    };
    // The slots are chosen so that one requirement fails at a time. The sword in slot 17 has
    // abilities 0 and 1, so 2 is the first number past its end. The bow in slot 43 is refused even
    // though arrows lie in slot 11, since the arrows carry the ranged button and the bow does not.
    const Case cases[] = {
        {"no slot", -1, 0},
        {"no ability", 17, -1},
        {"an empty slot", 18, 0},
        {"an ability the item lacks", 17, 2},
        {"the launcher's own ability", 43, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CActionButtonRecord record = MarkedRecord();
        creature.GetQuickItemButton(c.slot, c.ability, record);
        EXPECT_EQ(record.m_key.m_type, -1);
        EXPECT_EQ(record.m_count, 77);
    }
}

// The bow in slot 43 is the launcher the arrows need; without one the
// arrows make no button.
TEST_F(QuickSlotsTest, ARangedAbilityNeedsItsLauncher)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Give(creature, 11, "ARROW", 20);
    CActionButtonRecord record;
    creature.GetQuickItemButton(11, 0, record);
    EXPECT_EQ(record.m_key.m_type, -1);

    Give(creature, 43, "BOW");
    creature.GetQuickItemButton(11, 0, record);
    EXPECT_EQ(record.m_key.m_slot, 11);
    EXPECT_EQ(record.m_count, 20);
    // The arrows give the slot, the count and the main icon, while the launcher fills the second
    // icon and name. For an item that needs no launcher the second icon is left alone, as the
    // dagger button shows.
    EXPECT_EQ(record.m_secondIcon, CResourceName("IBOW"));
    EXPECT_EQ(record.m_secondName, kBowName);
}

// ---- The selected weapon ----

TEST_F(QuickSlotsTest, TheSelectedWeaponButtonShowsTheShownWeapon)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    CActionButtonRecord record = MarkedRecord();
    // Slot 44 is still empty. Unlike GetQuickItemButton, which leaves the record alone for an
    // empty slot, this function falls back to slot 10 with ability 1, the slot the default weapon
    // also uses, and replaces the marked count of 77 with 0.
    creature.m_shownWeaponSlot = 44;
    creature.GetSelectedWeaponButton(record);
    EXPECT_EQ(record.m_icon, CResourceName("NOICON"));
    EXPECT_EQ(record.m_key.m_type, 2);
    EXPECT_EQ(record.m_key.m_slot, 10);
    EXPECT_EQ(record.m_key.m_ability, 1);
    EXPECT_EQ(record.m_key.m_tooltip, 0xFFFFFFFFu);
    EXPECT_EQ(record.m_count, 0);

    Give(creature, 44, "SWORD");
    // The button takes its ability from m_shownWeaponAbility, so this is set to 0 to get the icon
    // ISWORD1 and the tooltip of the first ability.
    creature.m_shownWeaponAbility = 0;
    creature.GetSelectedWeaponButton(record);
    EXPECT_EQ(record.m_icon, CResourceName("ISWORD1"));
    EXPECT_EQ(record.m_key.m_slot, 44);
    EXPECT_EQ(record.m_key.m_ability, 0);
    EXPECT_EQ(record.m_key.m_tooltip, kTooltipSword);

    // No launcher is held here, yet the count of 30 is written. GetQuickItemButton would make no
    // button for the same arrows.
    Give(creature, 12, "ARROW", 30);
    creature.m_shownWeaponSlot = 12;
    creature.GetSelectedWeaponButton(record);
    EXPECT_EQ(record.m_count, 30);
}

TEST_F(QuickSlotsTest, ChoosingTheWeaponInUseAgainStartsAnAttack)
{
    CGameSprite& creature = NewMember(CComputedStats::CLASS_FIGHTER);
    Give(creature, 44, "SWORD");
    // Slot and ability are all that the test fills in before the choice; no icon, name or count is
    // needed to select a weapon.
    creature.m_quickWeapons[1].m_key.m_slot = 44;
    creature.m_quickWeapons[1].m_key.m_ability = 1;

    // The first choice changes the weapon to slot 44 with ability 1 and counts as an order, but
    // leaves the interaction mode at 0.
    creature.SelectQuickWeapon(1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 44);
    EXPECT_EQ(creature.m_equipment.m_selectedAbility, 1);
    EXPECT_EQ(creature.m_shownWeaponSlot, 44);
    EXPECT_EQ(creature.m_shownWeaponAbility, 1);
    EXPECT_EQ(creature.m_orderGiven, 1);
    EXPECT_EQ(m_game->interactionMode, 0);

    // A leftover resource is planted so that the check for an invalid one below proves that
    // starting the attack clears it.
    m_game->m_inputResource = "SPWI101";
    creature.SelectQuickWeapon(1);
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 12);
    EXPECT_FALSE(m_game->m_inputResource.IsValid());

    // A negative number is the default weapon.
    m_game->interactionMode = 0;
    // This is a change from slot 44 to slot 10, not a repeated choice, so the mode stays at the 0
    // set just before.
    creature.SelectQuickWeapon(-1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 10);
    EXPECT_EQ(creature.m_shownWeaponSlot, 10);
    EXPECT_EQ(m_game->interactionMode, 0);

    // An empty button selects nothing.
    creature.m_quickWeapons[2] = CActionButtonRecord();
    // Slot 10 is still selected from the step before. An unchanged 10 and a mode of 0 show that
    // the empty button caused neither a selection nor an attack.
    creature.SelectQuickWeapon(2);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 10);
    EXPECT_EQ(m_game->interactionMode, 0);
}

TEST_F(QuickSlotsTest, WhileTheOverrideWeaponIsHeldNoQuickWeaponIsChosen)
{
    CGameSprite& creature = NewMember(CComputedStats::CLASS_FIGHTER);
    Give(creature, 44, "SWORD");
    // The item in slot 42 makes the difference: button 1 and the sword in slot 44 are set up as
    // for a choice that works. The selected weapon stays 10 and no order is noted, but the mode
    // goes to 2 at the first press instead of the second.
    Give(creature, 42, "SWORD");
    creature.m_quickWeapons[1].m_key.m_slot = 44;
    creature.m_quickWeapons[1].m_key.m_ability = 0;
    creature.SelectQuickWeapon(1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 10);
    EXPECT_EQ(creature.m_orderGiven, 0);
    EXPECT_EQ(m_game->interactionMode, 2);
}

// ---- Counts ----

// Weapon and item buttons change at their first match only, spell buttons
// at every match; a button left without uses is emptied.
TEST_F(QuickSlotsTest, CountsChangeAtTheFirstItemButtonAndEverySpellButton)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_FIGHTER);
    // Buttons 0 and 2 hold the same item, with button 1 between them, so a change that ran on past
    // the first match would show in button 2.
    for (int n : {0, 2}) {
        member.m_quickItems[n].m_key = ItemKey(17, 0);
        member.m_quickItems[n].m_count = 4;
    }
    member.m_quickWeapons[0].m_key = ItemKey(43, 0);
    member.m_quickWeapons[1].m_key = ItemKey(43, 0);
    SetSpellButton(member.m_quickSpells[0], "SPWI101", 2);
    SetSpellButton(member.m_quickSpells[2], "SPWI101", 1);

    member.UpdateQuickSlots(ItemKey(17, 0), -1, FALSE);
    EXPECT_EQ(member.m_quickItems[0].m_count, 3);
    EXPECT_EQ(member.m_quickItems[2].m_count, 4);
    // Button 0 stands at 3 after the call above, so 3 - 3 = 0 empties it. Button 2 keeps its 4,
    // for the call ends at the match it found even when that button is emptied.
    member.UpdateQuickSlots(ItemKey(17, 0), -3, FALSE);
    EXPECT_EQ(member.m_quickItems[0].m_key.m_type, -1);
    EXPECT_EQ(member.m_quickItems[2].m_count, 4);

    // One call changes both spell buttons: 2 - 1 = 1 stays in button 0, and 1 - 1 = 0 empties
    // button 2.
    member.UpdateQuickSlots(SpellKey("SPWI101"), -1, FALSE);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 1);
    EXPECT_EQ(member.m_quickSpells[2].m_key.m_type, -1);

    // With a change of 0 and TRUE as the last argument, the first weapon button of that key is
    // emptied. The second, with the same key, keeps slot 43.
    member.UpdateQuickSlots(ItemKey(43, 0), 0, TRUE);
    EXPECT_EQ(member.m_quickWeapons[0].m_key.m_type, -1);
    EXPECT_EQ(member.m_quickWeapons[1].m_key.m_slot, 43);

    // The tooltip and target take no part in the match.
    CAbilityKey key = SpellKey("SPWI101");
    key.m_tooltip = 12;
    key.m_target = 3;
    // The count goes from 1 to 6 although this key carries another tooltip and target than the
    // button might, so a use is matched by what it is, not by how it was shown.
    member.UpdateQuickSlots(key, 5, FALSE);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 6);
}

TEST_F(QuickSlotsTest, TheActionBarShowsTheNewCounts)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_FIGHTER);
    CUILayoutPanel& bar = AddActionBar();
    // Mode 2 is set first to give mode 5 something to return to. The update must leave the bar in
    // mode 2 again.
    m_game->m_actionButtons.SetMode(2);
    m_game->m_actionButtons.SetMode(5);
    // Setting up the panel and the modes may already have asked for a redraw. Clearing the
    // countdown ties the value found below to the update alone.
    bar.m_nRedrawCountdown = 0;

    member.UpdateQuickSlots(SpellKey("SPWI101"), -1, FALSE);
    EXPECT_EQ(m_game->m_actionButtons.m_mode, 2);
    EXPECT_GT(bar.m_nRedrawCountdown.load(), 0);
}

TEST_F(QuickSlotsTest, ACreatureOutsideThePartyKeepsItsButtons)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    SetSpellButton(creature.m_quickSpells[0], "SPWI101", 1);
    creature.m_quickItems[0].m_key = ItemKey(17, 0);
    creature.m_quickItems[0].m_count = 1;
    m_game->m_actionButtons.SetMode(2);
    m_game->m_actionButtons.SetMode(5);

    // Each count is 1, so both the change of -1 and the TRUE would empty a party member's button.
    // That they stay, along with mode 5, shows that the party check comes before any change.
    creature.UpdateQuickSlots(SpellKey("SPWI101"), -1, TRUE);
    creature.UpdateQuickSlots(ItemKey(17, 0), -1, TRUE);
    EXPECT_EQ(creature.m_quickSpells[0].m_count, 1);
    EXPECT_EQ(creature.m_quickItems[0].m_count, 1);
    EXPECT_EQ(m_game->m_actionButtons.m_mode, 5);
}

// ---- Refresh and removal ----

TEST_F(QuickSlotsTest, ARefreshShowsTheNameOfAnItemIdentifiedSince)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    CItem& ring = Give(creature, 18, "RING");
    creature.GetQuickItemButton(18, 0, creature.m_quickItems[1]);
    EXPECT_EQ(creature.m_quickItems[1].m_name, 511u);

    ring.m_flags |= CItem::FlagIdentified;
    // The refresh goes back to the item through the slot and ability stored in the button's key,
    // which is how the name changes from 511 to 512.
    creature.RefreshQuickItemSlot(1);
    EXPECT_EQ(creature.m_quickItems[1].m_name, 512u);
    EXPECT_EQ(creature.m_quickItems[1].m_key.m_tooltip, 512u);

    Give(creature, 43, "SWORD");
    // The key alone is enough for a refresh; the name is filled in from the sword it points at.
    creature.m_quickWeapons[0].m_key = ItemKey(43, 0);
    creature.RefreshQuickWeaponSlot(0);
    EXPECT_EQ(creature.m_quickWeapons[0].m_name, kSwordName);
    // A button without a slot stays as it is.
    creature.m_quickWeapons[1] = CActionButtonRecord();
    creature.RefreshQuickWeaponSlot(1);
    EXPECT_EQ(creature.m_quickWeapons[1].m_name, 0xFFFFFFFFu);
}

TEST_F(QuickSlotsTest, QuickSpellsAreRemovedOnlyFromTheOneSelectedCreature)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_MAGE);
    CGameSprite& other = NewMember(CComputedStats::CLASS_MAGE);
    SetSpellButton(member.m_quickSpells[0], "SPWI101", 2);
    SetSpellButton(member.m_quickSpells[1], "SPWI112", 1);
    SetSpellButton(member.m_quickSpells[2], "SPPR101", 1);

    // Nobody is selected yet, so the call does nothing. It does nothing either while two members
    // are selected, even though this creature is one of them.
    member.RemoveQuickSpell("SPWI101", FALSE);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 2);

    CSelectionGroup* pGroup = m_game->GetSelectionGroup();
    pGroup->AddMember(&member);
    pGroup->AddMember(&other);
    member.RemoveQuickSpell("SPWI101", FALSE);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 2);
    pGroup->RemoveMember(&other);

    member.RemoveQuickSpell("SPWI1", FALSE);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 2);
    // TRUE makes the text a prefix: SPWI1 fits SPWI101 and SPWI112 but not SPPR101. With FALSE
    // just above, the whole name had to match and none did. A matching button is emptied outright,
    // whatever its count.
    member.RemoveQuickSpell("SPWI1", TRUE);
    EXPECT_EQ(member.m_quickSpells[0].m_key.m_type, -1);
    EXPECT_EQ(member.m_quickSpells[1].m_key.m_type, -1);
    EXPECT_EQ(member.m_quickSpells[2].m_count, 1);
    pGroup->RemoveMember(&member);
}

// ---- The party record ----

// A saved party member's buttons are rebuilt from the slots and spells the
// record names, from what the creature holds.
TEST_F(QuickSlotsTest, APartyRecordRebuildsTheButtonsFromTheCreature)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_MAGE);
    Give(creature, 43, "SWORD");
    Give(creature, 17, "DAGGER", 6);
    AddCopy(creature.m_memorizedMage[0], "SPWI101");

    BYTE record[CGameSprite::PARTY_RECORD_SIZE] = {};
    // Unused entries must read as -1, because a zero would name slot 0. The first range holds four
    // 16-bit weapon slots and then four abilities, the second five item slots and then five
    // abilities.
    std::memset(record + 0x08C, 0xFF, 0x09C - 0x08C);
    std::memset(record + 0x0B4, 0xFF, 0x0C8 - 0x0B4);
    platform::WriteLE16(record + 0x08C, 43);
    platform::WriteLE16(record + 0x094, 1);
    // Weapon entry 1 names slot 44, where the creature holds nothing, so its button must end up
    // empty.
    platform::WriteLE16(record + 0x08C + 2, 44);
    platform::WriteLE16(record + 0x094 + 2, 0);
    // Names are 8 bytes apart, so + 8 is spell button 1 and + 16 is button 2. Seven characters are
    // copied and the eighth byte stays 0 from the initialiser. SPWI999 has no memorised copy and
    // gives no button.
    std::memcpy(record + 0x09C + 8, "SPWI101", 7);
    std::memcpy(record + 0x09C + 16, "SPWI999", 7);
    // Entries are 2 bytes wide, so + 6 is item button 3, both among the slots and among the
    // abilities.
    platform::WriteLE16(record + 0x0B4 + 6, 17);
    platform::WriteLE16(record + 0x0BE + 6, 0);
    platform::WriteLE32(record + 0x0EC, 0xFFFFFFFF);
    creature.ReadPartyRecord(record, FALSE, FALSE);

    EXPECT_EQ(creature.m_quickWeapons[0].m_key.m_slot, 43);
    EXPECT_EQ(creature.m_quickWeapons[0].m_icon, CResourceName("ISWORD2"));
    EXPECT_EQ(creature.m_quickWeapons[1].m_key.m_type, -1);
    EXPECT_EQ(creature.m_quickSpells[1].m_count, 1);
    EXPECT_EQ(creature.m_quickSpells[1].m_icon, CResourceName("SPWI101B"));
    EXPECT_EQ(creature.m_quickSpells[2].m_key.m_type, -1);
    EXPECT_EQ(creature.m_quickItems[3].m_count, 6);
    EXPECT_EQ(creature.m_quickItems[0].m_key.m_type, -1);
}

} // namespace
