// Class levels and experience of the computed statistics: which level byte a
// component of a class combination reads, combined and highest levels, the
// levels of each class side, caster levels, and the experience that counts
// for one component.
#include "creature/CComputedStats.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using S = CComputedStats;

// Sets only the three level bytes; a level not given is 0. In a chained call such as Levels(5,
// 6)->GetAverageLevel(...) the object lasts until the end of the full expression, so the result
// can be compared directly.
std::unique_ptr<S> Levels(uint8_t l1, uint8_t l2 = 0, uint8_t l3 = 0)
{
    auto s = std::make_unique<S>();
    s->m_level1 = l1;
    s->m_level2 = l2;
    s->m_level3 = l3;
    return s;
}

TEST(ClassLevels, EachComponentReadsItsLevelByte)
{
    // Levels 11, 22, 33 in the three bytes: the answer names the byte.
    const struct {
        // A single class answers with the first byte whatever component is asked for, and so does
        // the unlisted class 30. In combinations the class decides the order: the cleric ranger
        // keeps its cleric level first and its ranger level second, and the second also answers
        // for fighter. The fighter druid's second byte answers for both druid and cleric.
        uint8_t classId;
        uint8_t component;
        uint8_t level;
    } cases[] = {
        {S::CLASS_MAGE, S::CLASS_MAGE, 11},
        {S::CLASS_MAGE, S::CLASS_THIEF, 11},
        {S::CLASS_FIGHTER_MAGE, S::CLASS_FIGHTER, 11},
        {S::CLASS_FIGHTER_MAGE, S::CLASS_MAGE, 22},
        {S::CLASS_FIGHTER_MAGE_THIEF, S::CLASS_MAGE, 22},
        {S::CLASS_FIGHTER_MAGE_THIEF, S::CLASS_THIEF, 33},
        {S::CLASS_FIGHTER_MAGE_CLERIC, S::CLASS_CLERIC, 33},
        {S::CLASS_MAGE_THIEF, S::CLASS_MAGE, 11},
        {S::CLASS_MAGE_THIEF, S::CLASS_THIEF, 22},
        {S::CLASS_CLERIC_MAGE, S::CLASS_MAGE, 22},
        {S::CLASS_FIGHTER_DRUID, S::CLASS_DRUID, 22},
        {S::CLASS_FIGHTER_DRUID, S::CLASS_CLERIC, 22},
        {S::CLASS_CLERIC_RANGER, S::CLASS_RANGER, 22},
        {S::CLASS_CLERIC_RANGER, S::CLASS_FIGHTER, 22},
        {S::CLASS_CLERIC_RANGER, S::CLASS_CLERIC, 11},
        {30, S::CLASS_MAGE, 11},
    };
    for (const auto& c : cases) {
        // A new object for each case, because SetClassLevel below overwrites one of its bytes.
        auto s = Levels(11, 22, 33);
        EXPECT_EQ(s->GetClassLevel(c.classId, c.component), c.level) << int(c.classId) << "/" << int(c.component);
        // Reading the 99 back through the getter shows that both methods pick the same byte for
        // the same pair; if they differed, the old level would come back.
        s->SetClassLevel(c.classId, c.component, 99);
        EXPECT_EQ(s->GetClassLevel(c.classId, c.component), 99) << int(c.classId) << "/" << int(c.component);
    }

    // With per-class progress the component alone decides.
    auto s = Levels(11, 22, 33);
    // The bytes are now fixed by component: cleric reads the first, mage the second, thief the
    // third. A fighter asked for its mage level therefore gives 22, where without the flag it
    // gives 11.
    s->m_perClassProgress = 1;
    EXPECT_EQ(s->GetClassLevel(S::CLASS_FIGHTER, S::CLASS_MAGE), 22);
    EXPECT_EQ(s->GetClassLevel(S::CLASS_MAGE, S::CLASS_THIEF), 33);
    EXPECT_EQ(s->GetClassLevel(S::CLASS_MAGE, S::CLASS_CLERIC), 11);
    // Clearing the flag brings back the choice by class with the levels untouched, so the flag
    // only affects which byte is read.
    s->m_perClassProgress = 0;
    EXPECT_EQ(s->GetClassLevel(S::CLASS_FIGHTER, S::CLASS_MAGE), 11);
}

TEST(ClassLevels, AverageAndHighestLevels)
{
    // The average rounds up: (5 + 6) / 2 = 5.5 gives 6, and (3 + 3 + 4) / 3 = 3.33 gives 4. Only
    // bytes the class uses take part, so the paladin's 9 in the second byte is ignored, as is the
    // thief's 9 when the highest level is asked for. No class, or the number 19, gives 0.
    EXPECT_EQ(Levels(5, 6)->GetAverageLevel(S::CLASS_FIGHTER_MAGE), 6);
    EXPECT_EQ(Levels(3, 3, 4)->GetAverageLevel(S::CLASS_FIGHTER_MAGE_THIEF), 4);
    EXPECT_EQ(Levels(7, 9)->GetAverageLevel(S::CLASS_PALADIN), 7);
    EXPECT_EQ(Levels(7)->GetAverageLevel(S::CLASS_NONE), 0);
    EXPECT_EQ(Levels(7)->GetAverageLevel(19), 0);
    EXPECT_EQ(Levels(5, 6)->GetHighestLevel(S::CLASS_CLERIC_RANGER), 6);
    EXPECT_EQ(Levels(3, 9, 4)->GetHighestLevel(S::CLASS_FIGHTER_MAGE_CLERIC), 9);
    EXPECT_EQ(Levels(3, 9, 4)->GetHighestLevel(S::CLASS_THIEF), 3);
}

TEST(ClassLevels, TheLevelOfEachClassSide)
{
    const auto s = Levels(11, 22, 33);
    // A 0 means the class has no such side. The bard counts on the thief side and not the mage
    // side, the paladin on the fighter side only, and the cleric ranger's fighter level comes from
    // the second byte.
    const struct {
        uint8_t classId;
        uint8_t fighter, mage, thief, priest;
    } cases[] = {
        {S::CLASS_FIGHTER, 11, 0, 0, 0},
        {S::CLASS_BARD, 0, 0, 11, 0},
        {S::CLASS_PALADIN, 11, 0, 0, 0},
        {S::CLASS_DRUID, 0, 0, 0, 11},
        {S::CLASS_FIGHTER_MAGE_THIEF, 11, 22, 33, 0},
        {S::CLASS_FIGHTER_MAGE_CLERIC, 11, 22, 0, 33},
        {S::CLASS_FIGHTER_DRUID, 11, 0, 0, 22},
        {S::CLASS_CLERIC_THIEF, 0, 0, 22, 11},
        {S::CLASS_CLERIC_RANGER, 22, 0, 0, 11},
        {S::CLASS_NONE, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s->GetFighterLevel(c.classId), c.fighter) << int(c.classId);
        EXPECT_EQ(s->GetMageLevel(c.classId), c.mage) << int(c.classId);
        EXPECT_EQ(s->GetThiefLevel(c.classId), c.thief) << int(c.classId);
        EXPECT_EQ(s->GetPriestLevel(c.classId), c.priest) << int(c.classId);
    }
}

TEST(ClassLevels, CasterLevelsAreNeverBelowOne)
{
    // Paladin priest levels lag by 8 and ranger ones by 7, held at 1 or more: paladin 10 gives 2,
    // paladin 3 would give -5 and so gives 1, ranger 12 gives 5. The wizard level has no such lag
    // and falls back to the first byte for classes without a mage side, as with the fighter
    // druid's 4.
    const struct {
        uint8_t classId;
        uint8_t level1, level2;
        uint8_t priest, wizard;
    } cases[] = {
        {S::CLASS_PALADIN, 3, 0, 1, 3},   {S::CLASS_PALADIN, 9, 0, 1, 9},   {S::CLASS_PALADIN, 10, 0, 2, 10},
        {S::CLASS_RANGER, 8, 0, 1, 8},    {S::CLASS_RANGER, 12, 0, 5, 12},  {S::CLASS_CLERIC, 7, 0, 7, 7},
        {S::CLASS_BARD, 6, 0, 6, 6},      {S::CLASS_FIGHTER_DRUID, 4, 9, 9, 4},
        {S::CLASS_CLERIC_MAGE, 5, 8, 5, 8},
    };
    for (const auto& c : cases) {
        const auto s = Levels(c.level1, c.level2);
        EXPECT_EQ(s->GetPriestCasterLevel(c.classId), c.priest) << int(c.classId) << " " << int(c.level1);
        EXPECT_EQ(s->GetWizardCasterLevel(c.classId), c.wizard) << int(c.classId) << " " << int(c.level1);
    }
}

TEST(ClassLevels, ExperienceThatCountsForAComponent)
{
    S triple;
    // Ten points over three classes give 3 each; the division drops the remainder.
    triple.m_experience = 10;
    for (uint8_t component : {S::CLASS_FIGHTER, S::CLASS_MAGE, S::CLASS_THIEF})
        EXPECT_EQ(triple.GetClassExperience(S::CLASS_FIGHTER_MAGE_THIEF, component, S::CLASS_FIGHTER, S::CLASS_MAGE),
                  3u);

    S single;
    single.m_experience = 1001;
    EXPECT_EQ(single.GetClassExperience(S::CLASS_THIEF, S::CLASS_THIEF, S::CLASS_THIEF, S::CLASS_THIEF), 1001u);

    S dual;
    // An odd pool shows the rounding: 1001 / 2 = 500, with the odd point dropped.
    dual.m_experience = 1001;
    // Asked for the class as a whole: half the pool; for its first class: the
    // pool.
    EXPECT_EQ(dual.GetClassExperience(S::CLASS_FIGHTER_MAGE, S::CLASS_FIGHTER, S::CLASS_FIGHTER_MAGE, S::CLASS_MAGE),
              500u);
    // Only the third argument differs from the call above, and it alone decides between half the
    // pool and all of it.
    EXPECT_EQ(dual.GetClassExperience(S::CLASS_FIGHTER_MAGE, S::CLASS_FIGHTER, S::CLASS_FIGHTER, S::CLASS_MAGE), 1001u);

    // Per-class progress: each component its own pool.
    S perClass;
    // GetExperiencePtr answers with the address of a pool, and this flag decides which: with it
    // set, fighter, mage and thief each have their own.
    perClass.m_perClassProgress = 1;
    perClass.m_experience = 100;
    perClass.m_experienceMage = 200;
    perClass.m_experienceThief = 300;
    EXPECT_EQ(*perClass.GetExperiencePtr(S::CLASS_FIGHTER), 100u);
    EXPECT_EQ(*perClass.GetExperiencePtr(S::CLASS_MAGE), 200u);
    EXPECT_EQ(*perClass.GetExperiencePtr(S::CLASS_THIEF), 300u);
    EXPECT_EQ(perClass.GetClassExperience(S::CLASS_MAGE, S::CLASS_MAGE, S::CLASS_MAGE, S::CLASS_MAGE), 200u);
    // Without the flag the thief's own 300 is ignored and the shared pool's 100 is read.
    perClass.m_perClassProgress = 0;
    EXPECT_EQ(*perClass.GetExperiencePtr(S::CLASS_THIEF), 100u);
}

} // namespace
