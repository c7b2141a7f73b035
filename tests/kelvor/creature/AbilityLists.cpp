// Ability button lists: the spells and innate pages (one record per spell
// with its ready copies), the usable-items page and its slots, and the
// abilities of one item: the default weapon for an empty weapon slot, the
// override weapon, and what a launcher can shoot from the quiver.
#include "AbilityButtonTest.h"

#include "game/CVtxGame.h"

#include <gtest/gtest.h>

namespace {

using namespace creaturetest;

// Wraps the two list builders so that each result goes straight into a ButtonList, which copies
// the records and frees the original. Tests can therefore rebuild a page as often as they like by
// assigning over the old one.
class AbilityListsTest : public AbilityButtonTest {
protected:
    ButtonList Page(CGameSprite& creature, int16_t nCategory, BOOL bFirstOnly = FALSE)
    {
        return ButtonList(creature.BuildAbilityButtonList(nCategory, bFirstOnly));
    }
    // By default this asks for every weapon ability of the slot: -1 selects no particular ability,
    // while 0 or more asks for the one at that index.
    ButtonList ItemPage(CGameSprite& creature, int32_t nSlot, int16_t nLocation = kOnWeapon, int32_t nAbility = -1)
    {
        return ButtonList(creature.BuildItemAbilityButtonList(nSlot, nLocation, nAbility));
    }
    static std::vector<int16_t> Slots(const ButtonList& list)
    {
        // The order of the records is kept, so comparing the result with a vector checks the order
        // of the slots as well as which ones appear.
        std::vector<int16_t> slots;
        for (size_t i = 0; i < list.size(); ++i)
            slots.push_back(list[i].m_key.m_slot);
        return slots;
    }
};

// ---- Spells and innate abilities ----

TEST_F(AbilityListsTest, TheSpellsPageHasOneRecordPerSpellCountingReadyCopies)
{
    // A cleric/mage at level 5 in both classes, so priest and mage copies can share one page.
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_CLERIC_MAGE, 5);
    for (int i = 0; i < 3; ++i)
        AddCopy(creature.m_memorizedMage[0], "SPWI101");
    // A fourth copy of the same spell, not ready and in the list of another level. The count of 3
    // below shows that it is left out.
    AddCopy(creature.m_memorizedMage[1], "SPWI101", 0);
    // Kept off the bar, not ready, or out of reach: no record.
    AddCopy(creature.m_memorizedMage[0], "SPWI105", CMemorizedSpell::FLAG_READY | CMemorizedSpell::FLAG_DISABLED);
    // The spell's only ability needs caster level 9 and this creature has 5, so a ready copy still
    // gives no record.
    AddCopy(creature.m_memorizedMage[2], "SPWI301");
    AddCopy(creature.m_memorizedPriest[0], "SPPR101");
    // Cast among the innate abilities, so not on the spells page.
    AddCopy(creature.m_memorizedPriest[0], "SPPR102");

    const ButtonList page = Page(creature, kOnSpells);
    // Eight copies come down to two records.
    ASSERT_EQ(page.size(), 2u);
    // Priest copies come first.
    EXPECT_EQ(page[0].m_key.m_resRef, CResourceName("SPPR101"));
    EXPECT_EQ(page[0].m_count, 1);
    const CActionButtonRecord& mage = page[1];
    EXPECT_EQ(mage.m_key.m_resRef, CResourceName("SPWI101"));
    EXPECT_EQ(mage.m_key.m_type, 1);
    EXPECT_EQ(mage.m_count, 3);
    // The spell's abilities start at caster levels 1, 5 and 9. Level 5 reaches the second but not
    // the third, so the icon is the B one and the target kind is 4.
    EXPECT_EQ(mage.m_icon, CResourceName("SPWI101B"));
    EXPECT_EQ(mage.m_key.m_target, 4);
    EXPECT_EQ(mage.m_name, 601u);
    // The tooltip table has no row for this spell, and the tooltip is expected to equal the
    // spell's name reference.
    EXPECT_EQ(mage.m_key.m_tooltip, 601u);
    EXPECT_EQ(mage.m_disabled, 0);
}

TEST_F(AbilityListsTest, DisabledSpellTypesAndOneSpellAreShownDisabled)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_CLERIC_MAGE, 5);
    AddCopy(creature.m_memorizedMage[0], "SPWI105");
    AddCopy(creature.m_memorizedMage[0], "SPWI101");
    AddCopy(creature.m_memorizedPriest[0], "SPPR101");
    AddCopy(creature.m_memorizedInnate, "SPIN101");
    // A priest spell placed in the innate list; its ability has the innate location, so it belongs
    // on the innate page.
    AddCopy(creature.m_memorizedInnate, "SPPR102");

    ButtonList page = Page(creature, kOnSpells);
    ASSERT_EQ(page.size(), 3u);
    // The priest spell takes index 0, then the mage spells follow in the order they were added,
    // which puts SPWI105 at 1 and SPWI101 at 2.
    EXPECT_EQ(page[1].m_key.m_resRef, CResourceName("SPWI105"));
    EXPECT_EQ(page[1].m_disabled, 1);
    EXPECT_EQ(page[0].m_disabled, 0);
    EXPECT_EQ(page[2].m_disabled, 0);

    // Index 1 covers priest spells: the record of SPPR101 turns disabled while the mage spell
    // SPWI101 does not. The page has to be built again, because a ButtonList is a copy and does
    // not follow later changes.
    creature.m_derivedStats.m_disabledSpellTypes[1] = 1;
    page = Page(creature, kOnSpells);
    EXPECT_EQ(page[0].m_disabled, 1);
    EXPECT_EQ(page[2].m_disabled, 0);

    ButtonList innate = Page(creature, kOnInnate);
    ASSERT_EQ(innate.size(), 2u);
    EXPECT_EQ(innate[0].m_key.m_resRef, CResourceName("SPIN101"));
    EXPECT_EQ(innate[1].m_key.m_resRef, CResourceName("SPPR102"));
    // The priest entry set above is still on, and it does not touch the innate spell; that one
    // answers to index 2, set next.
    EXPECT_EQ(innate[0].m_disabled, 0);
    creature.m_derivedStats.m_disabledSpellTypes[2] = 1;
    innate = Page(creature, kOnInnate);
    EXPECT_EQ(innate[0].m_disabled, 1);
}

TEST_F(AbilityListsTest, ThePageTestStopsAtTheFirstRecord)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_CLERIC_MAGE, 5);
    // A creature with nothing to offer still yields a list object, only an empty one, which
    // ButtonList relies on.
    EXPECT_EQ(Page(creature, kOnSpells, TRUE).size(), 0u);
    EXPECT_EQ(Page(creature, kOnItems, TRUE).size(), 0u);
    EXPECT_EQ(Page(creature, kOnInnate, TRUE).size(), 0u);
    // Category 1 is the weapon location, which has no page of this kind; weapon abilities are
    // listed per slot through ItemPage.
    EXPECT_EQ(Page(creature, 1).size(), 0u);

    AddCopy(creature.m_memorizedPriest[0], "SPPR101");
    AddCopy(creature.m_memorizedMage[0], "SPWI101");
    Give(creature, 17, "POTION", 3);
    Give(creature, 18, "DAGGER", 3);
    // Two spells are ready, so a size of 1 shows that the search ended at the first record, and
    // the full page after it shows that both were there to find.
    EXPECT_EQ(Page(creature, kOnSpells, TRUE).size(), 1u);
    EXPECT_EQ(Page(creature, kOnSpells).size(), 2u);
    // Must be set before the items pages are built: with the mapping at 1, slots 17 and 18 are not
    // looked at and both items would be missing.
    m_game->m_options.m_quickItemMapping = 0;
    EXPECT_EQ(Page(creature, kOnItems, TRUE).size(), 1u);
    EXPECT_EQ(Page(creature, kOnItems).size(), 2u);
}

// ---- Usable items ----

TEST_F(AbilityListsTest, TheItemsPageLooksAtTheWornQuickAndWeaponSlots)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    // The same potion goes into every slot, so the slot alone decides whether a record appears.
    // Slots 20, 22, 41 and 42 are filled too, and are expected on neither page.
    for (int32_t nSlot : {0, 16, 17, 18, 20, 22, 41, 42, 44})
        Give(creature, nSlot, "POTION", 2);

    m_game->m_options.m_quickItemMapping = 1;
    // With the mapping at 1 the quick slots 17 and 18 drop out; with 0 they come back between 16
    // and 44.
    EXPECT_EQ(Slots(Page(creature, kOnItems)), (std::vector<int16_t>{0, 16, 44}));
    m_game->m_options.m_quickItemMapping = 0;
    const ButtonList page = Page(creature, kOnItems);
    EXPECT_EQ(Slots(page), (std::vector<int16_t>{0, 16, 17, 18, 44}));
    EXPECT_EQ(page[4].m_count, 2);
    EXPECT_EQ(page[4].m_icon, CResourceName("IPOTION"));
    EXPECT_EQ(page[4].m_key.m_ability, 0);
}

TEST_F(AbilityListsTest, TheItemsPageOffersOnlyWhatCanBeUsedNow)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    m_game->m_options.m_quickItemMapping = 0;
    // The scroll's learning ability stays off; its second ability is there.
    Give(creature, 17, "SCROLL");
    // The reference is kept so that the ring can be identified later without giving it again.
    CItem& ring = Give(creature, 18, "RING");
    Give(creature, 19, "WAND", 3);
    // The bow and the arrows have abilities on the weapon location only, so neither adds a record
    // to this page.
    Give(creature, 43, "BOW");
    Give(creature, 11, "ARROW", 20);

    ButtonList page = Page(creature, kOnItems);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].m_icon, CResourceName("ISCROLL2"));
    // The record keeps the ability's index within the item, so the second ability stays 1 even
    // though the first was skipped.
    EXPECT_EQ(page[0].m_key.m_ability, 1);
    EXPECT_EQ(page[1].m_icon, CResourceName("IRING"));
    // The count is the 3 the wand was given, not the 10 charges written in its ability.
    EXPECT_EQ(page[2].m_count, 3);
    EXPECT_EQ(page[2].m_showCount, 0);

    // Identifying the ring frees its second ability, which comes right after IRING at index 2 and
    // pushes the wand to 3.
    ring.m_flags |= CItem::FlagIdentified;
    page = Page(creature, kOnItems);
    ASSERT_EQ(page.size(), 4u);
    EXPECT_EQ(page[2].m_icon, CResourceName("IRINGI"));
}

// ---- One item's abilities ----

TEST_F(AbilityListsTest, AWeaponListsItsAbilitiesAtTheLocation)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Give(creature, 44, "SWORD");
    ButtonList list = ItemPage(creature, 44);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_icon, CResourceName("ISWORD1"));
    EXPECT_EQ(list[0].m_key.m_slot, 44);
    // The value comes from the SWORD row of the tooltip table, first column, and not from the
    // sword's name reference.
    EXPECT_EQ(list[0].m_key.m_tooltip, kTooltipSword);
    EXPECT_EQ(list[1].m_key.m_ability, 1);
    EXPECT_EQ(list[0].m_isDefaultWeapon, 0);

    list = ItemPage(creature, 44, kOnWeapon, 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_icon, CResourceName("ISWORD2"));
    EXPECT_EQ(ItemPage(creature, 44, kOnItems).size(), 0u);
    // Slot 47 is empty and the creature has no default weapon in slot 10, so there is nothing to
    // list.
    EXPECT_EQ(ItemPage(creature, 47).size(), 0u);

    // A scroll offers its first ability only.
    Give(creature, 17, "CHARM");
    EXPECT_EQ(ItemPage(creature, 17, kOnItems).size(), 1u);
    Give(creature, 17, "SCROLL");
    // The second ability of SCROLL exists at this location and the items page does offer it, but
    // asking for it through the item's own list gives nothing.
    EXPECT_EQ(ItemPage(creature, 17, kOnItems, 1).size(), 0u);
}

TEST_F(AbilityListsTest, AnEmptyWeaponSlotListsTheDefaultWeapon)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Give(creature, 10, "FIST");
    const ButtonList list = ItemPage(creature, 45);
    ASSERT_EQ(list.size(), 1u);
    // The key names slot 10, where the weapon really lies, and not the empty slot 45 that was
    // asked for.
    EXPECT_EQ(list[0].m_key.m_slot, 10);
    EXPECT_EQ(list[0].m_icon, CResourceName("IFIST"));
    EXPECT_EQ(list[0].m_isDefaultWeapon, 1);
    // Only the weapon buttons fall back on it.
    EXPECT_EQ(ItemPage(creature, 45, kOnItems).size(), 0u);

    delete creature.m_equipment.m_items[10];
    // The slot has to be nulled after the delete, because the next call looks at it again and
    // would otherwise follow a freed pointer.
    creature.m_equipment.m_items[10] = nullptr;
    EXPECT_EQ(ItemPage(creature, 45).size(), 0u);
}

TEST_F(AbilityListsTest, TheOverrideWeaponTakesThePlaceOfTheWeaponSlots)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Give(creature, 42, "SWORD");
    // All four weapon slots are filled, so the empty lists below come from the override and not
    // from empty slots.
    for (int32_t nSlot = 43; nSlot <= 46; ++nSlot)
        Give(creature, nSlot, "FIST");

    // Ability 0 is asked for, yet both sword abilities come back: the override weapon is listed
    // whole, and only through the first weapon slot, 43.
    const ButtonList first = ItemPage(creature, 43, kOnWeapon, 0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].m_key.m_slot, 42);
    EXPECT_EQ(first[1].m_key.m_slot, 42);
    for (int32_t nSlot = 44; nSlot <= 46; ++nSlot)
        EXPECT_EQ(ItemPage(creature, nSlot).size(), 0u) << nSlot;
    // Other locations are not overridden.
    EXPECT_EQ(ItemPage(creature, 43, kOnItems).size(), 0u);
}

// A launcher lists the quiver's ammunition that fits it, each with the
// launcher as its second picture.
TEST_F(AbilityListsTest, ALauncherListsTheAmmunitionThatFitsIt)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Give(creature, 43, "BOW");
    Give(creature, 11, "ARROW", 20);
    // Placed between the two arrows, so the test also shows that ammunition that does not fit is
    // skipped without ending the search.
    Give(creature, 12, "BOLT", 10);
    Give(creature, 13, "FARROW", 7);

    const ButtonList list = ItemPage(creature, 43);
    ASSERT_EQ(list.size(), 2u);
    // The keys point to the quiver slots of the ammunition, not to slot 43 of the launcher.
    EXPECT_EQ(Slots(list), (std::vector<int16_t>{11, 13}));
    EXPECT_EQ(list[0].m_name, kArrowName);
    EXPECT_EQ(list[0].m_icon, CResourceName("IARROW"));
    EXPECT_EQ(list[1].m_count, 7);
    for (size_t i = 0; i < list.size(); ++i) {
        // The second picture is the icon from the bow's item header, IBOW, and not its ability
        // icon, IBOWA.
        EXPECT_EQ(list[i].m_secondIcon, CResourceName("IBOW"));
        EXPECT_EQ(list[i].m_secondName, kBowName);
    }
}

} // namespace
