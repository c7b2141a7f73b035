// Class loss: a creature subject to it whose threshold value drops below 70
// becomes a plain class, forgets its class-bound innate abilities and takes
// the plain class's experience.
#include "creature/ObjCreature.h"

#include "kelvor/area/AreaGameTest.h"

#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Offsets as they count in the creature file, not in m_baseStats; Base() turns them into record
// addresses by taking off BASE_STATS_OFFSET.
constexpr uint32_t kFlagsOffset = 0x010;
constexpr uint32_t kExperienceOffset = 0x018;
constexpr uint32_t kLevelsOffset = 0x234;
constexpr uint32_t kSubject = 0x800;

// Every test works on the one creature that SetUp makes: Subject() puts it in the starting state,
// GiveInnate() fills its ability lists, and Count(), Flags() and Base() read back what
// UpdateClassInnateAbilities() left. The helpers go through m_creature, so none may run before
// SetUp has set it.
class CreatureClassLossTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        // Plain fighters need (level - 1) x 1000 experience.
        std::vector<std::string> levels, fighter;
        // Column names and row values grow together, so column "4" holds 3000 and column "7" holds
        // 6000.
        for (int i = 1; i <= 20; ++i) {
            levels.push_back(std::to_string(i));
            fighter.push_back(std::to_string((i - 1) * 1000));
        }
        Game().m_ruleTables.XPLevel.Parse(
            fixtures::TwoDaWriter("-1").Columns(levels).Row("FIGHTER", fighter).Text().c_str());
        m_creature = Creature(MakeCreature());
    }
    // A creature of the class, with the flag word, threshold value and
    // level given.
    CGameSprite& Subject(uint8_t nClass, uint32_t nFlags, uint16_t nThreshold, uint8_t nLevel)
    {
        // Only the class, flag word, threshold value and derived level are reset. Abilities,
        // experience and the level bytes of the base record stay as an earlier call left them.
        CGameSprite& c = *m_creature;
        c.m_typeAI.m_class = nClass;
        c.m_baseTypeAI.m_class = nClass;
        c.m_startTypeAI.m_class = nClass;
        platform::WriteLE32(Base(kFlagsOffset), nFlags);
        c.GetDerivedStats().m_reputation = nThreshold;
        c.GetDerivedStats().m_level1 = nLevel;
        return c;
    }
    BYTE* Base(uint32_t nFileOffset) { return m_creature->m_baseStats + (nFileOffset - CGameSprite::BASE_STATS_OFFSET); }
    uint32_t Flags() { return platform::ReadLE32(Base(kFlagsOffset)); }
    // The known and memorised innate abilities of that name.
    int Count(const char* name)
    {
        const CResourceName resRef(name);
        int n = 0;
        // GetNext() returns the current entry and moves pos on, so the loop has no step of its
        // own.
        for (POSITION pos = m_creature->m_knownSpells[CGameSprite::KNOWN_LIST_INNATE].GetHeadPosition();
             pos != nullptr;)
            n += m_creature->m_knownSpells[CGameSprite::KNOWN_LIST_INNATE].GetNext(pos)->m_resRef == resRef;
        for (POSITION pos = m_creature->m_memorizedInnate.GetHeadPosition(); pos != nullptr;)
            n += m_creature->m_memorizedInnate.GetNext(pos)->m_resRef == resRef;
        return n;
    }
    void GiveInnate(const char* name, int nKnown, int nMemorised)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        for (int i = 0; i < nKnown; ++i)
            ASSERT_TRUE(m_creature->AddKnownInnateAbility(CResourceName(name), 0));
        for (int i = 0; i < nMemorised; ++i) {
            CMemorizedSpell* pSpell = new CMemorizedSpell;
            pSpell->m_resRef = name;
            pSpell->m_flags = CMemorizedSpell::FLAG_READY;
            m_creature->m_memorizedInnate.AddTail(pSpell);
        }
    }
    CGameSprite* m_creature = nullptr;
};

TEST_F(CreatureClassLossTest, ClassSixBelowTheThresholdLosesEveryCopyOfItsAbilities)
{
    // 69 is the highest value that still loses the class. Level 4 gives the (4 - 1) x 1000 = 3000
    // experience expected below.
    CGameSprite& c = Subject(6, kSubject, 69, 4);
    GiveInnate("SPIN109", 2, 3);
    GiveInnate("SPIN120", 1, 1);
    GiveInnate("SPIN121", 1, 2);
    GiveInnate("SPIN108", 1, 1);
    c.UpdateClassInnateAbilities();
    EXPECT_EQ(c.m_typeAI.m_class, 2);
    EXPECT_EQ(c.m_baseTypeAI.m_class, 2);
    EXPECT_EQ(c.m_startTypeAI.m_class, 2);
    EXPECT_EQ(Count("SPIN109"), 0);
    EXPECT_EQ(Count("SPIN120"), 0);
    EXPECT_EQ(Count("SPIN121"), 0);
    EXPECT_EQ(Count("SPIN108"), 2) << "not bound to class 6";
    // The subject bit stays and 0x200 joins it; class 18 gets 0x400 instead.
    EXPECT_EQ(Flags(), kSubject | 0x200);
    EXPECT_EQ(platform::ReadLE32(Base(kExperienceOffset)), 3000u);

    // The change is one-way: a second call finds class 2 and does nothing.
    GiveInnate("SPIN109", 1, 0);
    // The subject bit and the value 69 still stand, so only the changed class keeps the new
    // SPIN109.
    c.UpdateClassInnateAbilities();
    EXPECT_EQ(Count("SPIN109"), 1);
}

TEST_F(CreatureClassLossTest, ClassEighteenSwapsItsLevelsAndDoublesThePlainExperience)
{
    CGameSprite& c = Subject(18, kSubject, 10, 7);
    // Subject() sets just the derived level, so both level bytes need values here, and different
    // ones, or the swap would not show.
    Base(kLevelsOffset)[0] = 7;
    Base(kLevelsOffset)[1] = 5;
    GiveInnate("SPIN108", 1, 2);
    c.UpdateClassInnateAbilities();
    EXPECT_EQ(Base(kLevelsOffset)[0], 5);
    EXPECT_EQ(Base(kLevelsOffset)[1], 7);
    EXPECT_EQ(c.m_typeAI.m_class, 8);
    // Level 7 costs 6000, doubled to 12000; level 5 would have given 8000.
    EXPECT_EQ(platform::ReadLE32(Base(kExperienceOffset)), 12000u);
    EXPECT_EQ(Count("SPIN108"), 0);
    EXPECT_EQ(Flags(), kSubject | 0x400);
}

// No loss at the threshold, without the subject bit, or for another class.
TEST_F(CreatureClassLossTest, NothingHappensOutsideTheRule)
{
    struct Case {
        uint8_t cls;
        uint32_t flags;
        uint16_t threshold;
    };
    // In order: the threshold itself, a value far above it, no flags, a flag word with 0x200 but
    // no subject bit, and two classes the rule leaves alone even at value 0.
    const Case cases[] = {{6, kSubject, 70}, {12, kSubject, 200}, {6, 0, 0}, {18, 0x200, 10}, {2, kSubject, 0},
                          {7, kSubject, 0}};
    for (const Case& k : cases) {
        CGameSprite& c = Subject(k.cls, k.flags, k.threshold, 3);
        // 99 is no value of the fighter row, so experience taken from the table would be noticed.
        platform::WriteLE32(Base(kExperienceOffset), 99);
        GiveInnate("SPIN109", 1, 0);
        c.UpdateClassInnateAbilities();
        EXPECT_EQ(c.m_typeAI.m_class, k.cls) << int(k.cls) << " " << k.threshold;
        EXPECT_EQ(Flags(), k.flags);
        EXPECT_EQ(platform::ReadLE32(Base(kExperienceOffset)), 99u);
        // The cases share one creature and each adds a copy, so the count may exceed 1.
        EXPECT_GE(Count("SPIN109"), 1);
    }
}

} // namespace
