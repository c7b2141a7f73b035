// Known and memorised spells: known lists without doubles, memorising
// against the limits of the derived statistics and the creature's own
// entries, innate abilities granted and withdrawn with their quick buttons,
// and the class-derived turning, backstab and lay-on-hands values.
#include "AbilityButtonTest.h"
#include "kelvor/ai/FeedbackProbe.h"

#include <gtest/gtest.h>

namespace {

using creaturetest::AbilityButtonTest;

// Adds to the inherited fixture only a reader for memorised lists. The tests set entries, counts
// and buttons directly on the creature, so each one starts from numbers it chose itself.
class SpellsTest : public AbilityButtonTest {
protected:
    // Walks the list from head to tail and collects the resource names, so one comparison checks
    // both contents and order. The list itself is not changed, and an empty list gives an empty
    // vector.
    static std::vector<CString> Names(CTypedPtrList<CPtrList, CMemorizedSpell*>& list)
    {
        std::vector<CString> names;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            names.push_back(list.GetNext(pos)->m_resRef.GetString());
        return names;
    }
};

TEST_F(SpellsTest, AKnownSpellIsListedOnceAndRemovedByName)
{
    CGameSprite& mage = NewCreature(CComputedStats::CLASS_MAGE);
    EXPECT_TRUE(mage.AddKnownMageSpell(CResourceName("SPWI101"), 0));
    // The name differs only in case from the one above. The call still returns TRUE although no
    // entry is added, so the result means that the spell is known, not that the list grew.
    EXPECT_TRUE(mage.AddKnownMageSpell(CResourceName("spwi101"), 0));
    EXPECT_TRUE(mage.AddKnownMageSpell(CResourceName("SPWI102"), 0));
    ASSERT_EQ(mage.m_knownSpells[CGameSprite::KNOWN_LIST_FIRST_MAGE].GetCount(), 2);
    const CKnownSpell* pKnown = mage.GetKnownMageSpell(0, 1);
    ASSERT_NE(pKnown, nullptr);
    EXPECT_EQ(pKnown->m_resRef, CResourceName("SPWI102"));
    EXPECT_EQ(pKnown->m_level, 0);
    EXPECT_EQ(pKnown->m_type, 1);
    // Positions start at 0 and two spells are known, so position 2 is one past the end and gives
    // null.
    EXPECT_EQ(mage.GetKnownMageSpell(0, 2), nullptr);
    EXPECT_EQ(mage.FindKnownMageSpell(CResourceName("SPWI102"), 0), 1);
    // The search covers only the level it is given: the same name is at position 1 of level 0 and
    // absent from level 1.
    EXPECT_EQ(mage.FindKnownMageSpell(CResourceName("SPWI102"), 1), -1);

    // Each kind keeps its own lists and its type value.
    EXPECT_TRUE(mage.AddKnownPriestSpell(CResourceName("SPPR201"), 1));
    EXPECT_TRUE(mage.AddKnownInnateAbility(CResourceName("SPIN101"), 0));
    EXPECT_EQ(mage.GetKnownPriestSpell(1, 0)->m_type, 0);
    EXPECT_EQ(mage.GetKnownInnateAbility(0, 0)->m_type, 2);
    // A priest spell of level 1 lands in list 1, so priest lists are indexed by the level itself,
    // while mage lists start at KNOWN_LIST_FIRST_MAGE.
    EXPECT_EQ(mage.m_knownSpells[1].GetCount(), 1);
    EXPECT_EQ(mage.m_knownSpells[CGameSprite::KNOWN_LIST_INNATE].GetCount(), 1);

    EXPECT_TRUE(mage.RemoveKnownMageSpell(CResourceName("SPWI101"), 0));
    EXPECT_FALSE(mage.RemoveKnownMageSpell(CResourceName("SPWI101"), 0));
    // Removing SPWI101 moved SPWI102 from position 1 to 0. A position kept across a removal no
    // longer names the same spell.
    EXPECT_EQ(mage.FindKnownMageSpell(CResourceName("SPWI102"), 0), 0);
}

// The limit is the derived statistics' number memorisable, whatever count
// the creature's own entry holds; the entry counts each new copy.
TEST_F(SpellsTest, MemorisingStopsAtTheLimitOfTheDerivedStatistics)
{
    CGameSprite& mage = NewCreature(CComputedStats::CLASS_MAGE);
    mage.AddKnownMageSpell(CResourceName("SPWI101"), 2);
    mage.AddKnownMageSpell(CResourceName("SPWI102"), 2);
    // Three different numbers show which one decides: 7 in the creature's own entry, 9 as its
    // count and 2 in the derived statistics. This call has to come before the count is written,
    // because it makes the entry when there is none.
    mage.SetMageMemorizationCount(2, 7);
    mage.m_memorizationMage[2]->m_memorizedCount = 9;
    mage.m_derivedStats.m_mageLevelInfo[2].m_memorizable = 2;

    int32_t nIndex = -1;
    // The arguments are the level and the position in the known list; nIndex receives the position
    // of the new copy in the memorised list. Known spell 1 therefore becomes copy 0, and known
    // spell 0 becomes copy 1.
    EXPECT_TRUE(mage.MemorizeMageSpell(2, 1, nIndex));
    EXPECT_EQ(nIndex, 0);
    EXPECT_TRUE(mage.MemorizeMageSpell(2, 0, nIndex));
    EXPECT_EQ(nIndex, 1);
    // Reset so that the check after the refused call can show that a failure leaves nIndex alone.
    nIndex = -1;
    EXPECT_FALSE(mage.MemorizeMageSpell(2, 0, nIndex));
    EXPECT_EQ(nIndex, -1);
    EXPECT_EQ(Names(mage.m_memorizedMage[2]), (std::vector<CString>{"SPWI102", "SPWI101"}));
    EXPECT_EQ(mage.GetMemorizedMageSpell(2, 0)->m_flags, 0u);
    // 9 + 2 = 11: the two successful calls each add one and the refused third adds nothing.
    EXPECT_EQ(mage.m_memorizationMage[2]->m_memorizedCount, 11u);

    // A known entry that does not exist memorises nothing.
    mage.m_derivedStats.m_mageLevelInfo[2].m_memorizable = 5;
    EXPECT_FALSE(mage.MemorizeMageSpell(2, 2, nIndex));
    EXPECT_EQ(mage.m_memorizedMage[2].GetCount(), 2);
}

TEST_F(SpellsTest, ALevelWithoutAnInformationEntryMemorisesNothing)
{
    CGameSprite& cleric = NewCreature(CComputedStats::CLASS_CLERIC);
    cleric.AddKnownPriestSpell(CResourceName("SPPR101"), 0);
    // The derived limit alone would allow four copies, but no count was set for this priest level,
    // so it has no entry and the call is refused.
    cleric.m_derivedStats.m_priestLevelInfo[0].m_memorizable = 4;
    int32_t nIndex = -1;
    EXPECT_FALSE(cleric.MemorizePriestSpell(0, 0, nIndex));
    EXPECT_TRUE(cleric.m_memorizedPriest[0].IsEmpty());

    // The innate level has only its own entry as the limit.
    cleric.AddKnownInnateAbility(CResourceName("SPIN101"), 0);
    EXPECT_FALSE(cleric.MemorizeInnateAbility(0, 0, nIndex));
    cleric.SetInnateMemorizationCount(0, 1);
    EXPECT_TRUE(cleric.MemorizeInnateAbility(0, 0, nIndex));
    EXPECT_FALSE(cleric.MemorizeInnateAbility(0, 0, nIndex));
}

TEST_F(SpellsTest, UnmemorisingRemovesOnlyACopyThatExists)
{
    CGameSprite& mage = NewCreature(CComputedStats::CLASS_MAGE);
    mage.SetMageMemorizationCount(0, 3);
    // AddCopy is given only the list, so the entry's count has to be set to 3 by hand to match.
    for (const char* szName : {"SPWI101", "SPWI102", "SPWI103"})
        AddCopy(mage.m_memorizedMage[0], szName);
    mage.m_memorizationMage[0]->m_memorizedCount = 3;

    EXPECT_FALSE(mage.UnmemorizeMageSpell(0, 5));
    EXPECT_FALSE(mage.UnmemorizeMageSpell(0, -1));
    EXPECT_EQ(mage.m_memorizedMage[0].GetCount(), 3);
    EXPECT_EQ(mage.m_memorizationMage[0]->m_memorizedCount, 3u);

    // Position 1 is the middle copy. Its neighbours keep their order and the count drops with the
    // list, from 3 to 2.
    EXPECT_TRUE(mage.UnmemorizeMageSpell(0, 1));
    EXPECT_EQ(Names(mage.m_memorizedMage[0]), (std::vector<CString>{"SPWI101", "SPWI103"}));
    EXPECT_EQ(mage.m_memorizationMage[0]->m_memorizedCount, 2u);
}

TEST_F(SpellsTest, SettingTheNumberMemorisableMakesTheEntryWhenMissing)
{
    CGameSprite& mage = NewCreature(CComputedStats::CLASS_MAGE);
    ASSERT_EQ(mage.m_memorizationMage[4], nullptr);
    mage.SetMageMemorizationCount(4, 3);
    ASSERT_NE(mage.m_memorizationMage[4], nullptr);
    EXPECT_EQ(mage.m_memorizationMage[4]->m_level, 4);
    EXPECT_EQ(mage.m_memorizationMage[4]->m_memorizable, 3);
    EXPECT_EQ(mage.m_memorizationMage[4]->m_memorizableAfterEffects, 3);
    EXPECT_EQ(mage.m_memorizationMage[4]->m_type, 1);
    // Lowering the limit to 1 with a count of 2 changes the limit only; the setter does not cut
    // the count down to fit.
    mage.m_memorizationMage[4]->m_memorizedCount = 2;
    mage.SetMageMemorizationCount(4, 1);
    EXPECT_EQ(mage.m_memorizationMage[4]->m_memorizable, 1);
    EXPECT_EQ(mage.m_memorizationMage[4]->m_memorizedCount, 2u);

    mage.SetPriestMemorizationCount(5, 2);
    EXPECT_EQ(mage.m_memorizationPriest[5]->m_type, 0);
    mage.SetInnateMemorizationCount(0, 2);
    EXPECT_EQ(mage.m_memorizationInnate->m_type, 2);
}

TEST_F(SpellsTest, EachGrantOfAnInnateAbilityAddsOneReadyUse)
{
    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    FeedbackProbe::Speaker(creature);
    creature.SetInnateMemorizationCount(0, 1);
    AddCopy(creature.m_memorizedInnate, "SPIN102");
    creature.AddKnownInnateAbility(CResourceName("SPIN102"), 0);

    creature.AddInnateAbility(CResourceName("SPIN101"), TRUE);
    EXPECT_EQ(feedback.Shown(), std::vector<std::string>{FeedbackProbe::Line(53)});
    creature.AddInnateAbility(CResourceName("SPIN101"), FALSE);
    creature.AddInnateAbility(CResourceName("SPIN101"), FALSE);
    EXPECT_TRUE(feedback.Shown().empty());

    // SPIN102 and a single SPIN101 are known, however often the latter is granted. The limit rises
    // with each grant: 1 + 3 = 4.
    EXPECT_EQ(creature.m_knownSpells[CGameSprite::KNOWN_LIST_INNATE].GetCount(), 2);
    EXPECT_EQ(creature.m_memorizationInnate->m_memorizable, 4);
    EXPECT_EQ(Names(creature.m_memorizedInnate),
              (std::vector<CString>{"SPIN102", "SPIN101", "SPIN101", "SPIN101"}));
    // Starts at 1 because copy 0 was placed by AddCopy and not by a grant.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(creature.GetMemorizedInnateAbility(0, n)->m_flags, CMemorizedSpell::FLAG_READY);

    // An ability whose spell does not load is granted without feedback.
    creature.AddInnateAbility(CResourceName("SPIN999"), TRUE);
    EXPECT_TRUE(feedback.Shown().empty());
    EXPECT_EQ(creature.m_memorizedInnate.GetCount(), 5);
}

// A file may hold more copies than its limit: the grant raises the limit
// and adds the known entry, but no copy.
TEST_F(SpellsTest, AGrantBeyondTheLimitAddsNoCopy)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    creature.SetInnateMemorizationCount(0, 1);
    for (int i = 0; i < 3; ++i)
        AddCopy(creature.m_memorizedInnate, "SPIN102");

    creature.AddInnateAbility(CResourceName("SPIN101"), FALSE);
    // 1 + 1 = 2 is still below the three copies held, so there is no room for another.
    EXPECT_EQ(creature.m_memorizationInnate->m_memorizable, 2);
    EXPECT_EQ(creature.FindKnownInnateAbility(CResourceName("SPIN101"), 0), 0);
    EXPECT_EQ(creature.m_memorizedInnate.GetCount(), 3);
}

TEST_F(SpellsTest, WithdrawingAnInnateAbilityTakesOneUseFromItsQuickButtons)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_FIGHTER);
    for (int i = 0; i < 3; ++i)
        member.AddInnateAbility(CResourceName("SPIN101"), FALSE);
    // Buttons 0 and 2 hold the same ability with different counts, so each must be lowered on its
    // own: 3 becomes 2, and 1 becomes 0. Button 1 holds another ability and must stay at 2.
    SetSpellButton(member.m_quickSpells[0], "SPIN101", 3);
    SetSpellButton(member.m_quickSpells[1], "SPIN102", 2);
    SetSpellButton(member.m_quickSpells[2], "SPIN101", 1);

    member.RemoveInnateAbility(CResourceName("SPIN101"));
    // The known entry goes with the first withdrawal, although two of the three copies remain.
    EXPECT_EQ(member.FindKnownInnateAbility(CResourceName("SPIN101"), 0), -1);
    EXPECT_EQ(member.m_memorizedInnate.GetCount(), 2);
    EXPECT_EQ(member.m_memorizationInnate->m_memorizable, 2);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 2);
    EXPECT_EQ(member.m_quickSpells[1].m_count, 2);
    // The button that reached 0 is empty.
    EXPECT_EQ(member.m_quickSpells[2].m_key.m_type, -1);
    EXPECT_FALSE(member.m_quickSpells[2].m_key.m_resRef.IsValid());

    // Withdrawing what is not there changes no limit.
    member.RemoveInnateAbility(CResourceName("SPIN555"));
    EXPECT_EQ(member.m_memorizationInnate->m_memorizable, 2);
}

// In these cases a paladin turns undead two levels below his own, never less than 0 (level 7 gives
// 5, level 1 gives 0), and lays on hands for twice his level. A thief of level 9 has 1 + 9 / 4 =
// 3; level 20 lies past the last table level and gives the value of level 13, 1 + 13 / 4 = 4.
TEST_F(SpellsTest, TheClassGivesTurningBackstabAndLayOnHands)
{
    struct Case {
        uint8_t classId;
        uint8_t level;
        int16_t turnUndead;
        int16_t backstab;
        int16_t layOnHands;
    };
    // Backstab multipliers by thief level 0..13: 1 + level / 4.
    const Case cases[] = {
        {CComputedStats::CLASS_PALADIN, 1, 0, 1, 2},
        {CComputedStats::CLASS_PALADIN, 2, 0, 1, 4},
        {CComputedStats::CLASS_PALADIN, 7, 5, 1, 14},
        {CComputedStats::CLASS_CLERIC, 6, 6, 1, 0},
        {CComputedStats::CLASS_FIGHTER_CLERIC, 4, 4, 1, 0},
        {CComputedStats::CLASS_THIEF, 9, 0, 3, 0},
        {CComputedStats::CLASS_THIEF, 20, 0, 4, 0},
        {CComputedStats::CLASS_FIGHTER, 9, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // Names the failing row of the table. The casts to int are needed because a uint8_t would
        // be printed as a character.
        SCOPED_TRACE(testing::Message() << "class " << int(c.classId) << " level " << int(c.level));
        CGameSprite& creature = NewCreature(c.classId, c.level);
        EXPECT_EQ(creature.GetTurnUndeadLevel(), c.turnUndead);
        EXPECT_EQ(creature.GetBackstabMultiplier(), c.backstab);
        EXPECT_EQ(creature.GetLayOnHandsAmount(), c.layOnHands);
    }
}

} // namespace
