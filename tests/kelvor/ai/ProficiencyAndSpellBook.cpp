// The proficiency bytes of the base record (current and saved level, the
// swap and the commit), the caster level, and the whole-book spell
// operations with the spending of one memorised copy (action 147).
#include "creature/ObjCreature.h"

#include "game/CSpell.h"

#include "kelvor/creature/AbilityButtonTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace creaturetest;

// Checks the packed proficiency bytes, the caster level by spell kind and the spell book on a test
// creature. The helpers read raw base bytes and copy flags beside the accessors, so a test also
// sees the bits an accessor leaves out. Spells() supplies the spell files, whose header level and
// type decide which memorised list a spend searches. In the spending tests -1 means a copy was
// spent and -2 that none was found.
class ProficiencyTest : public AbilityButtonTest {
protected:
    // The offsets count from the start of the whole record while m_baseStats begins at
    // BASE_STATS_OFFSET, hence the subtraction. A reference is returned so that tests can both
    // plant and read a byte. The slot is not checked here, so callers keep it within 0 to 5.
    static uint8_t& SlotByte(CGameSprite& creature, int32_t slot)
    {
        return creature.m_baseStats[CGameSprite::OFS_PROFICIENCIES - CGameSprite::BASE_STATS_OFFSET + slot];
    }
    static uint8_t& PointsByte(CGameSprite& creature)
    {
        return creature.m_baseStats[CGameSprite::OFS_PROFICIENCY_POINTS - CGameSprite::BASE_STATS_OFFSET];
    }

    // Extends the base fixture's spells rather than replacing them. The lists count from 0 and
    // spell levels from 1, so the level 3 mage spell belongs in m_memorizedMage[2] and the level 4
    // priest spell in m_memorizedPriest[3].
    std::vector<std::pair<std::string, std::string>> Spells() override
    {
        auto spells = AbilityButtonTest::Spells();
        auto withLevel = [](uint16_t nType, uint16_t nLevel) {
            fixtures::AbilityFileWriter spell = fixtures::AbilityFileWriter::Spell();
            fixtures::AbilityFileWriter::SpellHeader header;
            header.spellType = nType;
            header.level = nLevel;
            return spell.SetSpellHeader(header).AddSpellAbility(SpellAbility(kOnSpells, "ICON")).Bytes();
        };
        spells.emplace_back("SPWI310", withLevel(kSpellMage, 3));
        spells.emplace_back("SPPR410", withLevel(kSpellPriest, 4));
        spells.emplace_back("SPIN110", withLevel(kSpellInnate, 1));
        // Levels no list of their kind has.
        spells.emplace_back("SPWI010", withLevel(kSpellMage, 0));
        // Level 0 would give index -1, and innate spells have a single list, which only level 1
        // fits.
        spells.emplace_back("SPPR710", withLevel(kSpellPriest, 7));
        spells.emplace_back("SPIN210", withLevel(kSpellInnate, 2));
        return spells;
    }

    // Collects the flags in list order, so a comparison shows which copy was spent and not just
    // how many.
    static std::vector<uint32_t> Flags(CTypedPtrList<CPtrList, CMemorizedSpell*>& list)
    {
        std::vector<uint32_t> flags;
        // GetNext returns the entry at pos and moves pos on, which is why the loop header has no
        // step of its own.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            flags.push_back(list.GetNext(pos)->m_flags);
        return flags;
    }
    // Starts from a fresh action so that no name or number from an earlier run remains. Callers
    // give either a name or a number and leave the other empty or 0.
    static int16_t RunAction147(CGameSprite& creature, const char* szName, int32_t nNumber)
    {
        creature.m_curAction = CScriptAction();
        creature.m_curAction.m_string1 = szName;
        creature.m_curAction.m_int1 = nNumber;
        return creature.ExpendSpellAction();
    }
};

// ---- Proficiencies ----

TEST_F(ProficiencyTest, CurrentAndSavedLevelsKeepTheOtherBits)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    // The low three bits hold the current level and the next three the saved one: 0xEA is 11 101
    // 010 in binary.
    SlotByte(creature, 2) = 0xEA;   // current 2, saved 5, bits 6 and 7 set
    EXPECT_EQ(creature.GetProficiency(2), 2);
    EXPECT_EQ(creature.GetSavedProficiency(2), 5);

    // Only the two three-bit fields change places: 11 101 010 becomes 11 010 101, which is 0xD5.
    creature.SwapProficiency(2);
    EXPECT_EQ(SlotByte(creature, 2), 0xD5);
    // The current 5 is above the saved 2, so 5 stays and only the saved field is cleared, leaving
    // 0xC5.
    creature.CommitProficiency(2);
    EXPECT_EQ(SlotByte(creature, 2), 0xC5);
    // A saved level of 0 leaves the current one.
    creature.CommitProficiency(2);
    EXPECT_EQ(SlotByte(creature, 2), 0xC5);

    SlotByte(creature, 0) = 0x53;
    creature.SwapProficiency(0);
    EXPECT_EQ(SlotByte(creature, 0), 0x5A);
    // The opposite case: the saved 3 is above the current 2, so it becomes the current level and
    // the saved field is cleared, 0x5A turning into 0x43.
    creature.CommitProficiency(0);
    EXPECT_EQ(SlotByte(creature, 0), 0x43);

    SlotByte(creature, 1) = 0x53;
    creature.SetProficiency(1, 12);   // only the low three bits count
    EXPECT_EQ(SlotByte(creature, 1), 0x54);
    // 9 is 1001 in binary, so its low three bits leave 1; the saved 2 and bit 6 stay as they were.
    creature.SetProficiency(1, 9);
    EXPECT_EQ(SlotByte(creature, 1), 0x51);
    creature.SetSavedProficiency(1, 7);
    EXPECT_EQ(SlotByte(creature, 1), 0x79);

    // The points fill one whole byte, so larger values wrap at 256: 260 is stored as 4 and 300 as
    // 44.
    creature.SetProficiencyPoints(260);
    EXPECT_EQ(PointsByte(creature), 4);
    creature.SetProficiencyPoints(300);
    EXPECT_EQ(creature.GetProficiencyPoints(), 44);
}

TEST_F(ProficiencyTest, TheWholeSetWalksSixSlotsAndNoOtherSlotIsReached)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_FIGHTER);
    // Index of the byte just before slot 0. With the one seven further on it fences in the six
    // slots. The marker 0x2A reads as current 2, saved 5, so a stray swap or commit would change
    // it.
    const uint32_t nBefore = CGameSprite::OFS_PROFICIENCIES - CGameSprite::BASE_STATS_OFFSET - 1;
    creature.m_baseStats[nBefore] = 0x2A;
    creature.m_baseStats[nBefore + 7] = 0x2A;   // the byte after slot 5
    // Each slot starts with current level slot and saved level slot + 1; slot 5, for example,
    // holds 0x35. The swap must therefore leave slot + 1 as current, and the commit keeps that
    // higher level.
    for (int32_t slot = 0; slot < 6; ++slot)
        SlotByte(creature, slot) = static_cast<uint8_t>(0x08 * (slot + 1) + slot);

    creature.SwapAllProficiencies();
    for (int32_t slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(creature.GetProficiency(slot), slot + 1);
        EXPECT_EQ(creature.GetSavedProficiency(slot), slot);
    }
    creature.CommitAllProficiencies();
    for (int32_t slot = 0; slot < 6; ++slot)
        EXPECT_EQ(SlotByte(creature, slot), slot + 1);

    // Scripts pass the slot: outside 0..5 reads 0 and writes nothing.
    for (int32_t slot : {-1, 6, 200}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(creature.GetProficiency(slot), 0);
        EXPECT_EQ(creature.GetSavedProficiency(slot), 0);
        creature.SetProficiency(slot, 5);
        creature.SetSavedProficiency(slot, 5);
        creature.SwapProficiency(slot);
        creature.CommitProficiency(slot);
    }
    EXPECT_EQ(creature.m_baseStats[nBefore], 0x2A);
    EXPECT_EQ(creature.m_baseStats[nBefore + 7], 0x2A);
}

TEST_F(ProficiencyTest, TheCasterLevelFollowsTheSpellsKind)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_CLERIC_MAGE, 7);
    EXPECT_EQ(creature.GetCasterLevel(nullptr), 1);
    CSpell mage(CResourceName("SPWI310"));
    CSpell priest(CResourceName("SPPR410"));
    CSpell innate(CResourceName("SPIN110"));
    const uint8_t nClass = CComputedStats::CLASS_CLERIC_MAGE;
    // The expected value is cut to its low byte, as the caster level is compared as a byte.
    EXPECT_EQ(creature.GetCasterLevel(&mage), creature.m_derivedStats.GetWizardCasterLevel(nClass) & 0xFF);
    EXPECT_EQ(creature.GetCasterLevel(&priest), creature.m_derivedStats.GetPriestCasterLevel(nClass) & 0xFF);
    EXPECT_EQ(creature.GetCasterLevel(&innate), creature.m_derivedStats.GetAverageLevel(nClass) & 0xFF);
    // Guards against the comparisons above passing merely because both sides are 0.
    EXPECT_GT(creature.GetCasterLevel(&mage), 0);
}

// ---- The spell book ----

TEST_F(ProficiencyTest, Action147SpendsTheFirstReadyCopyOfItsLevelOnly)
{
    CGameSprite& mage = NewCreature(CComputedStats::CLASS_MAGE, 9);
    // Flag bit 0 marks a copy as ready. The first copy is spent already and must be skipped; the 3
    // in the second shows that spending clears bit 0 alone and leaves 2.
    AddCopy(mage.m_memorizedMage[2], "SPWI310", 0);
    AddCopy(mage.m_memorizedMage[2], "SPWI310", 3);
    AddCopy(mage.m_memorizedMage[2], "SPWI310", 1);
    AddCopy(mage.m_memorizedMage[0], "SPWI310", 1);   // not the spell's level

    // With an empty name the number selects the spell: 2310 stands for SPWI310.
    EXPECT_EQ(RunAction147(mage, "", 2310), -1);
    EXPECT_EQ(Flags(mage.m_memorizedMage[2]), (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_EQ(RunAction147(mage, "", 2310), -1);
    EXPECT_EQ(Flags(mage.m_memorizedMage[2]), (std::vector<uint32_t>{0, 2, 0}));
    EXPECT_EQ(RunAction147(mage, "", 2310), -2);
    EXPECT_EQ(Flags(mage.m_memorizedMage[0]), (std::vector<uint32_t>{1}));

    // The name as given, case included.
    AddCopy(mage.m_memorizedMage[2], "SPWI310", 1);
    // A ready copy was just added, so this -2 comes from the lower-case name alone; the next call
    // spends that copy.
    EXPECT_EQ(RunAction147(mage, "spwi310", 0), -2);
    EXPECT_EQ(RunAction147(mage, "SPWI310", 0), -1);
}

TEST_F(ProficiencyTest, ASpentCopyLowersThePartyMembersQuickButton)
{
    CGameSprite& member = NewMember(CComputedStats::CLASS_MAGE, 9);
    AddCopy(member.m_memorizedMage[2], "SPWI310");
    AddCopy(member.m_memorizedMage[2], "SPWI310");
    // The button's count is set by hand to match the two copies, so one spend must bring it to 1.
    SetSpellButton(member.m_quickSpells[0], "SPWI310", 2);
    EXPECT_EQ(member.ExpendMemorizedSpell("SPWI310"), -1);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 1);
    // Nothing spent, nothing shown.
    member.m_memorizedMage[2].GetHead()->m_flags = 0;
    member.m_memorizedMage[2].GetTail()->m_flags = 0;
    EXPECT_EQ(member.ExpendMemorizedSpell("SPWI310"), -2);
    EXPECT_EQ(member.m_quickSpells[0].m_count, 1);
}

// A spell whose stored level has no list of its kind (or no spell at all)
// gives -2 rather than reaching past the lists.
TEST_F(ProficiencyTest, ALevelOutsideTheKindsListsIsNotFound)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_CLERIC_MAGE, 9);
    // These copies sit in valid lists. They show that the failing lookups spend nothing, since
    // both can still be spent afterwards.
    AddCopy(creature.m_memorizedPriest[3], "SPPR410");
    AddCopy(creature.m_memorizedInnate, "SPIN110");
    for (const char* szName : {"SPWI010", "SPPR710", "SPIN210", "NOSPELL"}) {
        SCOPED_TRACE(szName);
        EXPECT_EQ(creature.ExpendMemorizedSpell(szName), -2);
    }
    EXPECT_EQ(creature.ExpendMemorizedSpell("SPPR410"), -1);
    EXPECT_EQ(creature.ExpendMemorizedSpell("SPIN110"), -1);
}

TEST_F(ProficiencyTest, WholeBookOperationsTouchOneKind)
{
    CGameSprite& creature = NewCreature(CComputedStats::CLASS_CLERIC_MAGE, 9);
    // The same spell goes into two levels, neither next to the other, so an operation that stops
    // at the first list would be caught.
    for (int32_t nLevel : {0, 3}) {
        ASSERT_TRUE(creature.AddKnownPriestSpell(CResourceName("SPPR410"), nLevel));
        AddCopy(creature.m_memorizedPriest[nLevel], "SPPR410");
    }
    ASSERT_TRUE(creature.AddKnownMageSpell(CResourceName("SPWI310"), 2));
    AddCopy(creature.m_memorizedMage[2], "SPWI310");
    AddCopy(creature.m_memorizedMage[2], "SPWI310");

    // Only the memorised copies go; the known spells stay, and so does the mage side.
    creature.UnmemorizeAllPriestSpells();
    EXPECT_TRUE(creature.m_memorizedPriest[0].IsEmpty());
    EXPECT_TRUE(creature.m_memorizedPriest[3].IsEmpty());
    EXPECT_NE(creature.GetKnownPriestSpell(0, 0), nullptr);
    EXPECT_NE(creature.GetKnownPriestSpell(3, 0), nullptr);
    EXPECT_EQ(creature.m_memorizedMage[2].GetCount(), 2);

    // Every copy ready again; the other flag bits stay.
    creature.m_memorizedMage[2].GetHead()->m_flags = CMemorizedSpell::FLAG_DISABLED;
    creature.m_memorizedMage[2].GetTail()->m_flags = 0;
    // Neither copy was ready before this call, so the ready bit in both results comes from the
    // restore.
    creature.RestoreMageSpells();
    EXPECT_EQ(Flags(creature.m_memorizedMage[2]),
              (std::vector<uint32_t>{CMemorizedSpell::FLAG_DISABLED | CMemorizedSpell::FLAG_READY,
                                     CMemorizedSpell::FLAG_READY}));

    // Forgetting goes further than unmemorising: it removes the known spells along with their
    // memorised copies, here for the mage kind only.
    creature.ForgetAllMageSpells();
    EXPECT_TRUE(creature.m_memorizedMage[2].IsEmpty());
    EXPECT_EQ(creature.GetKnownMageSpell(2, 0), nullptr);
    EXPECT_NE(creature.GetKnownPriestSpell(0, 0), nullptr);
    creature.ForgetAllPriestSpells();
    EXPECT_EQ(creature.GetKnownPriestSpell(3, 0), nullptr);
}

} // namespace
