// The creature's weapon choice (best melee weapon, action 174's ranged
// weapon) and the check before an item ability is used: used up, vanished,
// broken, and the trigger that tells the creature.
#include "creature/ObjCreature.h"

#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "screen/CGameScreen.h"

#include "kelvor/creature/AbilityButtonTest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace creaturetest;
using fixtures::AbilityFileWriter;

// Installed as the current screen, it keeps the ids in call order, so a test can check both whom a
// refresh was for and how many were asked for.
class RefreshRecordingScreen : public CGameScreen {
public:
    void RefreshCharacter(int32_t nObjectId) override { refreshed.push_back(nObjectId); }
    std::vector<int32_t> refreshed;
};

class WeaponChoiceTest : public AbilityButtonTest {
protected:
    void SetUp() override
    {
        AbilityButtonTest::SetUp();
        // The application gets a plain pointer to a member of this fixture, which is why TearDown
        // clears it before the base class takes the rest down.
        m_app->m_pCurrentScreen = &m_screen;
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen = nullptr;
        m_game->m_partyCount = 0;
        AbilityButtonTest::TearDown();
    }

    // An ability is worth its highest roll, dice * sides + bonus: 2 * 4 + 1 and 1 * 8 + 1 both
    // give 9. By average roll they would be 6 and 5.5, and the tie the first test needs would not
    // exist.
    static AbilityFileWriter::ItemAbility Melee(uint16_t dice, uint16_t sides, int16_t bonus)
    {
        AbilityFileWriter::ItemAbility ability = Ability(kMelee, kOnWeapon, "IMELEE");
        ability.diceCount = dice;
        ability.diceSides = sides;
        ability.damageBonus = bonus;
        return ability;
    }
    static AbilityFileWriter::ItemAbility Charged(uint16_t charges, uint16_t depletion, uint32_t flags = 0)
    {
        AbilityFileWriter::ItemAbility ability = Ability(kMagical, kOnItems, "IUSE");
        ability.charges = charges;
        ability.chargeDepletion = depletion;
        ability.flags = flags;
        return ability;
    }
    std::vector<std::pair<std::string, std::string>> Items() override
    {
        auto items = AbilityButtonTest::Items();
        // 2d4 + 1 and 1d8 + 1 are both worth 9; 1d6 is worth 6.
        items.emplace_back("AXE", Item(Header(25, 1), 520, {Melee(2, 4, 1), Melee(1, 6, 0)}));
        items.emplace_back("MACE", Item(Header(17, 1), 521, {Melee(1, 8, 1)}));
        items.emplace_back("CLUB", Item(Header(17, 1), 522, {Melee(1, 6, 0)}));
        items.emplace_back("PUNCH", Item(Header(28, 1), 523, {Melee(1, 2, 0)}));
        items.emplace_back("SLING", Item(Header(18, 1), 524, {Ability(kRanged, kOnWeapon, "ISLING")}));
        items.emplace_back("ELIXIR", Item(Header(9, 1), 525, {Charged(1, 1)}));
        items.emplace_back("ELIXIRS", Item(Header(9, 10), 526, {Charged(1, 1)}));
        items.emplace_back("GLASS", Item(Header(9, 1), 527, {Charged(0, 1, 0x2)}));
        return items;
    }
    // The name set here is the one the tests later expect in the trigger. The returned reference
    // lets a test set the usage count; the tests stop using it once a refused use has emptied the
    // slot.
    CItem& Put(CGameSprite& creature, int32_t nSlot, const char* szName, int16_t nCount = 1)
    {
        CItem& item = Give(creature, nSlot, szName, nCount);
        item.SetResRef(CResourceName(szName), TRUE);
        return item;
    }
    // Makes the creature the whole party: it takes entry 0 and the count becomes 1, so a second
    // call would replace the first member rather than add one.
    void JoinParty(CGameSprite& creature)
    {
        m_game->m_partyIds[0] = creature.GetId();
        m_game->m_partyCount = 1;
    }
    // Filters the queued trigger messages by id 9 and keeps queue order, so one call after several
    // refusals lists their names in the order the uses were tried.
    std::vector<std::string> ItemUnusableTriggers()
    {
        std::vector<std::string> names;
        for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
            if (pMessage->m_trigger.m_id == 9)
                names.push_back(static_cast<const char*>(pMessage->m_trigger.m_string1));
        return names;
    }

    RefreshRecordingScreen m_screen;
};

TEST_F(WeaponChoiceTest, TheBestMeleeAbilityWinsAndALaterOneWinsATie)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Put(creature, 10, "PUNCH");
    Put(creature, 43, "CLUB");
    Put(creature, 44, "AXE");
    EXPECT_EQ(creature.SelectBestMeleeWeapon(), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 44);
    // AXE's second ability is worth 6 and does not displace its first, worth 9, so the index stays
    // 0.
    EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);

    // MACE (9) ties with AXE's first ability and comes later.
    Put(creature, 46, "MACE");
    EXPECT_EQ(creature.SelectBestMeleeWeapon(), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 46);

    // Blocked: nothing changes.
    creature.m_weaponChoiceBlocked = 1;
    // A direct selection still works while the choice is blocked. Moving to CLUB first gives the
    // check something to catch: an unblocked melee choice would go back to MACE in slot 46.
    creature.SelectWeaponAbility(43, 0, 0, 1);
    EXPECT_EQ(creature.SelectBestMeleeWeapon(), -2);
    EXPECT_EQ(creature.SelectRangedWeapon(), -2);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 43);
}

TEST_F(WeaponChoiceTest, WithoutAMeleeAbilityTheFistIsChosen)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Put(creature, 10, "PUNCH");
    Put(creature, 43, "SLING");   // ranged only
    // Starts with the sling in hand, so ending on slot 10 proves that the choice moved away from a
    // weapon without a melee ability.
    creature.SelectWeaponAbility(43, 0, 0, 0);
    EXPECT_EQ(creature.SelectBestMeleeWeapon(), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 10);
    EXPECT_EQ(creature.m_equipment.m_selectedAbility, 0);
}

TEST_F(WeaponChoiceTest, Action174KeepsAMembersRangedChoiceAndRearmsOthers)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Put(creature, 10, "PUNCH");
    Put(creature, 43, "BOW");
    Put(creature, 12, "BOLT");    // no crossbow carried: passed over
    Put(creature, 13, "ARROW");
    Put(creature, 14, "FARROW");

    EXPECT_EQ(creature.SelectRangedWeapon(), -1);
    // With a bow the selected slot is that of the ammunition, not the bow's own 43. Slot 13 is the
    // first whose ammunition fits; 14 would fit too but comes later.
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 13);

    // A creature outside the party is re-armed even when it holds a ranged
    // weapon already.
    creature.SelectWeaponAbility(14, 0, 0, 1);
    // Had this selection failed, slot 13 would still be chosen from before and the next check
    // would pass without any re-arming, so the test stops here.
    ASSERT_EQ(creature.m_equipment.m_selectedWeapon, 14);
    EXPECT_EQ(creature.SelectRangedWeapon(), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 13);

    // A party member keeps it.
    JoinParty(creature);
    creature.SelectWeaponAbility(14, 0, 0, 1);
    // The result is -1 whether the weapon is kept or changed, so the selected slot is what tells
    // the two apart.
    EXPECT_EQ(creature.SelectRangedWeapon(), -1);
    EXPECT_EQ(creature.m_equipment.m_selectedWeapon, 14);
}

TEST_F(WeaponChoiceTest, NoItemOrNoAbilityIsRefusedWithTrigger9)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    Put(creature, 18, "ELIXIR");
    EXPECT_EQ(creature.CheckItemUse(47, 0), 1);
    EXPECT_EQ(creature.CheckItemUse(-1, 0), 1);
    EXPECT_EQ(creature.CheckItemUse(19, 0), 1);
    // The item exists but has a single ability, index 0, so index 2 is refused. Unlike the three
    // calls before it, this one has an item to name in its trigger.
    EXPECT_EQ(creature.CheckItemUse(18, 2), 1);
    EXPECT_EQ(ItemUnusableTriggers(), (std::vector<std::string>{"", "", "", "ELIXIR"}));
    // One refresh per refusal. The parentheses matter: they build four copies of the id, where
    // braces would build a list of the two numbers.
    EXPECT_EQ(m_screen.refreshed, std::vector<int32_t>(4, creature.GetId()));
    for (CMessageAddTrigger* pMessage : Queued<CMessageAddTrigger>())
        EXPECT_EQ(pMessage->m_targetId, creature.GetId());
}

TEST_F(WeaponChoiceTest, AUsedUpItemThatVanishesLeavesItsSlot)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    CItem& single = Put(creature, 18, "ELIXIR");
    single.SetUsageCount(0, 1);
    EXPECT_EQ(creature.CheckItemUse(18, 0), 0);   // a charge left
    EXPECT_TRUE(ItemUnusableTriggers().empty());

    single.SetUsageCount(0, 0);
    EXPECT_EQ(creature.CheckItemUse(18, 0), 1);
    EXPECT_EQ(creature.m_equipment.m_items[18], nullptr);

    // The whole stack of ten goes when its charge is used up, not one piece of it.
    CItem& stack = Put(creature, 19, "ELIXIRS", 10);
    stack.SetUsageCount(0, 0);
    EXPECT_EQ(creature.CheckItemUse(19, 0), 1);
    EXPECT_EQ(creature.m_equipment.m_items[19], nullptr);
    EXPECT_EQ(ItemUnusableTriggers(), (std::vector<std::string>{"ELIXIR", "ELIXIRS"}));
}

// A party member with luck 0 breaks the item on rolls 0..4 of 1000; luck 1
// raises every roll to 10 or more, and a creature outside the party never
// rolls.
TEST_F(WeaponChoiceTest, OnlyAnUnluckyPartyMemberBreaksABreakableItem)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    for (unsigned seed = 1; seed <= 200; ++seed) {
        srand(seed);
        // A fresh item each round keeps the rounds independent. The last one stays in slot 18 and
        // serves the luck 1 loop below, which puts none there itself.
        Put(creature, 18, "GLASS");
        ASSERT_EQ(creature.CheckItemUse(18, 0), 0);
    }
    JoinParty(creature);
    creature.m_derivedStats.m_luck = 1;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        srand(seed);
        ASSERT_EQ(creature.CheckItemUse(18, 0), 0);
    }
    // Luck 0: some draw of many breaks it, and then it is gone.
    creature.m_derivedStats.m_luck = 0;
    int nUses = 0;
    srand(7);
    // Five rolls in 1000 break the item, so about 200 uses are expected; the limit of 20000 ends
    // the loop if it never breaks. Stopping at the empty slot also matters for the trigger check,
    // since another use would be refused for want of an item and add a second trigger.
    while (creature.m_equipment.m_items[18] != nullptr && nUses < 20000) {
        creature.CheckItemUse(18, 0);
        ++nUses;
    }
    EXPECT_EQ(creature.m_equipment.m_items[18], nullptr);
    // A single name after many uses shows that the successful ones queue no trigger and the
    // breaking one queues exactly one.
    EXPECT_EQ(ItemUnusableTriggers(), std::vector<std::string>{"GLASS"});
}

} // namespace
