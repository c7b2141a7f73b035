// Scripts and selectors: the script levels and where their names go, the
// selectors and the general kind a reset keeps, the memorised spells taken
// away when slots are lost, the class-restricted innate abilities and the
// priest spells a class learns.
#include "AbilityButtonTest.h"

#include "script/CCompiledScript.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace creaturetest;

// Checks what a creature keeps and what it gives up when its scripts, selectors or spells change.
// Scripts go in through SetScript and are followed into the slot array, the name fields of the
// base block and m_specificScript. The selector test compares the live, kept and start selectors
// after each step, so its steps depend on their order. The spell tests fill the memorised or known
// lists by hand, run one operation and compare the list that remains, and with it the counts and
// quick buttons that must stay in step.
class ScriptsSelectorsTest : public AbilityButtonTest {
protected:
    // A script of the name holding one block, or none.
    static CCompiledScript* NewScript(const char* szName, bool bWithBlock = true)
    {
        CCompiledScript* pScript = new CCompiledScript;
        pScript->m_resourceName = szName;
        if (bWithBlock)
            pScript->AddBlock(CScriptCondition(), CScriptResponseSet());
        return pScript;
    }
    // The OFS_ constants count from the start of a larger layout in which the base block begins at
    // BASE_STATS_OFFSET. Subtracting that gives the index into m_baseStats.
    static CResourceName BaseName(CGameSprite& creature, uint32_t nOffset)
    {
        return CResourceName::FromField(creature.m_baseStats + (nOffset - CGameSprite::BASE_STATS_OFFSET));
    }
    // The flags are listed from head to tail, so a comparison shows which copies are left and not
    // just how many.
    static std::vector<uint32_t> Flags(CTypedPtrList<CPtrList, CMemorizedSpell*>& list)
    {
        std::vector<uint32_t> flags;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            flags.push_back(list.GetNext(pos)->m_flags);
        return flags;
    }
};

// ---- Scripts ----

TEST_F(ScriptsSelectorsTest, EachScriptLevelRecordsItsNameInItsPlace)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    struct Case {
        int16_t level;
        int slot;
        uint32_t offset; // 0: no base-block name
    };
    // From level 4 on the slot is one less than the level, because level 3 has no slot of its own.
    // Level 1 has a slot but records no name, so for it the whole base block must stay the same.
    const Case cases[] = {
        {0, 0, CGameSprite::OFS_SCRIPT_LEVEL0}, {1, 1, 0},
        {4, 3, CGameSprite::OFS_SCRIPT_LEVEL4}, {5, 4, CGameSprite::OFS_SCRIPT_LEVEL5},
        {6, 5, CGameSprite::OFS_SCRIPT_LEVEL6}, {7, 6, CGameSprite::OFS_SCRIPT_LEVEL7},
    };
    uint8_t before[CGameSprite::BASE_STATS_SIZE];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::memcpy(before, creature.m_baseStats, sizeof before);
        CCompiledScript* pScript = NewScript("LEVELSCR");
        creature.SetScript(c.level, pScript);
        EXPECT_EQ(creature.m_scripts[c.slot], pScript);
        if (c.offset != 0) {
            EXPECT_EQ(BaseName(creature, c.offset), CResourceName("LEVELSCR"));
            // The 8-byte name field is cleared in both the snapshot and the creature, so the
            // comparison below proves that no other byte of the block changed.
            std::memset(before + (c.offset - CGameSprite::BASE_STATS_OFFSET), 0, 8);
            std::memset(creature.m_baseStats + (c.offset - CGameSprite::BASE_STATS_OFFSET), 0, 8);
        }
        EXPECT_EQ(std::memcmp(before, creature.m_baseStats, sizeof before), 0);
    }
    EXPECT_FALSE(creature.m_specificScript.IsValid());
}

TEST_F(ScriptsSelectorsTest, LevelTwoAlsoNamesTheSpecificScriptAndLevelThreeNothing)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    CCompiledScript* pSpecific = NewScript("SPECIFIC");
    creature.SetScript(2, pSpecific);
    EXPECT_EQ(creature.m_scripts[2], pSpecific);
    EXPECT_EQ(creature.m_specificScript, CResourceName("SPECIFIC"));

    // The slots are compared as pointers. Levels 3, 8 and -1 must neither replace a script nor
    // touch the specific name set above.
    CCompiledScript* before[CGameAIBase::SCRIPT_SLOT_COUNT];
    std::memcpy(before, creature.m_scripts, sizeof before);
    for (int16_t nLevel : {3, 8, -1}) {
        creature.SetScript(nLevel, NewScript("NOWHERE"));
        EXPECT_EQ(std::memcmp(before, creature.m_scripts, sizeof before), 0) << nLevel;
    }
    EXPECT_EQ(creature.m_specificScript, CResourceName("SPECIFIC"));

    // A new script replaces the old one, which goes.
    creature.SetScript(2, NewScript("SECOND"));
    EXPECT_EQ(creature.m_specificScript, CResourceName("SECOND"));
}

// ---- Selectors ----

TEST_F(ScriptsSelectorsTest, AResetKeepsOnlyTheGeneralKindAnEffectGave)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    const CAIObjectType file(255, 1, 2, CComputedStats::CLASS_FIGHTER, 0, 1, 0, creature.GetId());
    // The live selector takes the new value in each call of this test. The first flag also sets
    // the kept selector and the second the start selector, as the two calls at the end show by
    // leaving one or both at 255.
    creature.SetSelectors(file, TRUE, TRUE);
    // Effects: the kept selector turns into another kind, the live one
    // changes allegiance.
    creature.m_baseTypeAI.m_general = 4;
    creature.m_baseTypeAI.m_race = 9;
    creature.m_typeAI.m_allegiance = 2;

    // The reset undoes the live allegiance, from 2 back to 255, and the kept race, from 9 back to
    // 2. The kept general kind of 4 survives, but it does not reach the live or the start
    // selector, which both read 1.
    creature.ResetSelectors();
    EXPECT_EQ(creature.m_typeAI.m_allegiance, 255);
    EXPECT_EQ(creature.m_typeAI.m_general, 1);
    EXPECT_EQ(creature.m_baseTypeAI.m_general, 4);
    EXPECT_EQ(creature.m_baseTypeAI.m_race, 2);
    EXPECT_EQ(creature.m_startTypeAI.m_general, 1);

    // Only now does the general kind of the kept selector, 4, spread to the other two. The reset
    // and this copy are separate steps, and the copy relies on the reset having left the 4 in
    // place.
    creature.CopyGeneralKind();
    EXPECT_EQ(creature.m_typeAI.m_general, 4);
    EXPECT_EQ(creature.m_startTypeAI.m_general, 4);

    const CAIObjectType other(128, 3, 3, CComputedStats::CLASS_MAGE);
    creature.SetSelectors(other, FALSE, FALSE);
    EXPECT_EQ(creature.m_typeAI.m_allegiance, 128);
    EXPECT_EQ(creature.m_baseTypeAI.m_allegiance, 255);
    EXPECT_EQ(creature.m_startTypeAI.m_allegiance, 255);
    creature.SetSelectors(other, FALSE, TRUE);
    EXPECT_EQ(creature.m_baseTypeAI.m_allegiance, 255);
    EXPECT_EQ(creature.m_startTypeAI.m_allegiance, 128);
}

// ---- Spells lost and learned ----

// Spent copies go first, from the back; then ready ones, whose quick spell
// buttons lose a use each.
TEST_F(ScriptsSelectorsTest, RemovingMemorisedSpellsTakesSpentCopiesFirst)
{
    const uint32_t kReady = CMemorizedSpell::FLAG_READY;
    struct Case {
        int32_t n;
        std::vector<uint32_t> left;
        // A value of -1 stands for a button that was emptied.
        int16_t buttonCount;
    };
    // The list is a ready SPWI101, a ready SPWI102 and a spent SPWI102. Taking 1 removes the spent
    // copy and leaves the button at 1. Taking 2 also removes the ready SPWI102 from the back, so
    // its button goes from 1 to 0 and is emptied. Taking 5 of 3 empties the list and stops there.
    const Case cases[] = {
        {0, {kReady, kReady, 0}, 1},
        {1, {kReady, kReady}, 1},
        {2, {kReady}, -1},
        {5, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CGameSprite& member = NewMember(CComputedStats::CLASS_MAGE);
        member.SetMageMemorizationCount(3, 3);
        // The stored count starts equal to the three copies added below. Removal must lower it
        // together with the list, so that 3 - 2 leaves 1 in both.
        member.m_memorizationMage[3]->m_memorizedCount = 3;
        AddCopy(member.m_memorizedMage[3], "SPWI101");
        AddCopy(member.m_memorizedMage[3], "SPWI102");
        AddCopy(member.m_memorizedMage[3], "SPWI102", 0);
        SetSpellButton(member.m_quickSpells[0], "SPWI102", 1);

        member.RemoveMemorizedMageSpells(3, c.n);
        EXPECT_EQ(Flags(member.m_memorizedMage[3]), c.left);
        EXPECT_EQ(member.m_memorizationMage[3]->m_memorizedCount, c.left.size());
        if (c.buttonCount >= 0) {
            EXPECT_EQ(member.m_quickSpells[0].m_count, c.buttonCount);
        } else {
            EXPECT_EQ(member.m_quickSpells[0].m_key.m_type, -1);
        }
    }
}

TEST_F(ScriptsSelectorsTest, RemovingMemorisedPriestSpellsWorksTheSame)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_CLERIC);
    member.SetPriestMemorizationCount(1, 2);
    member.m_memorizationPriest[1]->m_memorizedCount = 2;
    // Here the spent copy is at the front, unlike in the mage test. That it still goes first shows
    // that being spent counts before the position in the list.
    AddCopy(member.m_memorizedPriest[1], "SPPR201", 0);
    AddCopy(member.m_memorizedPriest[1], "SPPR202");
    SetSpellButton(member.m_quickSpells[1], "SPPR202", 1);

    member.RemoveMemorizedPriestSpells(1, 1);
    ASSERT_EQ(member.m_memorizedPriest[1].GetCount(), 1);
    EXPECT_EQ(member.m_memorizedPriest[1].GetHead()->m_resRef, CResourceName("SPPR202"));
    EXPECT_EQ(member.m_quickSpells[1].m_count, 1);
    // Only the ready copy is left, so this call takes it and uses up the button's single use.
    member.RemoveMemorizedPriestSpells(1, 1);
    EXPECT_TRUE(member.m_memorizedPriest[1].IsEmpty());
    EXPECT_EQ(member.m_memorizationPriest[1]->m_memorizedCount, 0u);
    EXPECT_EQ(member.m_quickSpells[1].m_key.m_type, -1);
}

TEST_F(ScriptsSelectorsTest, ClassRestrictedInnateAbilitiesFollowTheClass)
{
    const uint32_t kReady = CMemorizedSpell::FLAG_READY;
    // A disabled ability keeps its ready bit. Being usable is a separate bit, and the pass must
    // change that one alone in both directions.
    const uint32_t kDisabled = CMemorizedSpell::FLAG_READY | CMemorizedSpell::FLAG_DISABLED;
    struct Case {
        uint8_t classId;
        const char* ability;
        uint32_t flags;
    };
    // The combined classes matter here: SPIN107 is open to a druid and a fighter druid alike, and
    // SPIN108, closed to a druid, is open to a cleric ranger.
    const Case cases[] = {
        {CComputedStats::CLASS_DRUID, "SPIN108", kDisabled},
        {CComputedStats::CLASS_DRUID, "SPIN107", kReady},
        {CComputedStats::CLASS_FIGHTER_DRUID, "SPIN107", kReady},
        {CComputedStats::CLASS_FIGHTER_DRUID, "SPIN111", kReady},
        {CComputedStats::CLASS_FIGHTER, "SPIN110", kDisabled},
        {CComputedStats::CLASS_CLERIC_RANGER, "SPIN108", kReady},
        {CComputedStats::CLASS_RANGER, "SPIN109", kDisabled},
        {CComputedStats::CLASS_PALADIN, "SPIN109", kReady},
        // Abilities of no class are always usable.
        {CComputedStats::CLASS_FIGHTER, "SPIN101", kReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.classId) << " " << c.ability);
        CGameSprite& creature = NewCreature(c.classId);
        // Marked the other way first, so that the pass must change it.
        const uint32_t nOtherWay = c.flags == kReady ? kDisabled : kReady;
        AddCopy(creature.m_memorizedInnate, c.ability, nOtherWay);
        creature.UpdateInnateUsability();
        EXPECT_EQ(creature.m_memorizedInnate.GetHead()->m_flags, c.flags);
    }
}

// SPPR202 is not for clerics, SPPR203 not for druids.
TEST_F(ScriptsSelectorsTest, APriestLearnsTheSpellsOfALevelItKnowsNothingOf)
{
    struct Case {
        uint8_t classId;
        std::vector<const char*> known;
        std::vector<CString> learned;
    };
    // The third case shows that a single known spell, SPPR299, is enough to keep the level from
    // being filled, although a cleric would otherwise learn two.
    const Case cases[] = {
        {CComputedStats::CLASS_CLERIC, {}, {"SPPR201", "SPPR203"}},
        {CComputedStats::CLASS_DRUID, {}, {"SPPR201", "SPPR202"}},
        {CComputedStats::CLASS_CLERIC, {"SPPR299"}, {"SPPR299"}},
        {CComputedStats::CLASS_FIGHTER, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.classId) << " knowing " << c.known.size());
        CGameSprite& priest = NewCreature(c.classId);
        // The level needs both this entry and the slots in the derived stats. The fighter gets
        // them too, so that its empty list comes from its class and not from missing slots.
        priest.SetPriestMemorizationCount(1, 2);
        priest.m_derivedStats.m_priestLevelInfo[1].m_memorizable = 2;
        for (const char* szName : c.known)
            priest.AddKnownPriestSpell(CResourceName(szName), 1);
        priest.LearnClassPriestSpells();
        std::vector<CString> names;
        for (POSITION pos = priest.m_knownSpells[1].GetHeadPosition(); pos != nullptr;)
            names.push_back(priest.m_knownSpells[1].GetNext(pos)->m_resRef.GetString());
        EXPECT_EQ(names, c.learned);
    }
}

// A level without an entry, or without slots, learns nothing.
TEST_F(ScriptsSelectorsTest, APriestLearnsNothingWithoutSlots)
{
    CGameSprite& cleric = NewCreature(CComputedStats::CLASS_CLERIC);
    // Slots alone are tested first, while the level has no entry. The order matters, since the
    // entry made below stays for the rest of the test.
    cleric.m_derivedStats.m_priestLevelInfo[1].m_memorizable = 2;
    cleric.LearnClassPriestSpells();
    EXPECT_TRUE(cleric.m_knownSpells[1].IsEmpty());

    cleric.SetPriestMemorizationCount(1, 2);
    cleric.m_derivedStats.m_priestLevelInfo[1].m_memorizable = 0;
    cleric.LearnClassPriestSpells();
    EXPECT_TRUE(cleric.m_knownSpells[1].IsEmpty());
}

} // namespace
