// The rule tables: loading the table set, the cell conventions, class keys
// and texts, experience, combat values, hit points, skills, spell slots, the
// start, store, sound and switch lookups, and the reverb tables.
#include "RuleTablesTestSupport.h"

#include "sound/Reverb.h"

#include "fixtures/TalkTableWriter.h"

#include <gtest/gtest.h>

using fixtures::TwoDaWriter;

namespace {

std::string Str(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s));
}

// XPLevel columns 1..20 for FIGHTER (1000 a level from level 2) and a MAGE
// row whose level 5 cannot be reached.
std::string ExperienceTable()
{
    std::vector<std::string> columns, fighter, mage;
    for (int i = 1; i <= 20; ++i) {
        columns.push_back(std::to_string(i));
        fighter.push_back(std::to_string((i - 1) * 1000));
        mage.push_back(i == 5 ? "-1" : std::to_string((i - 1) * 500));
    }
    return TwoDaWriter("0").Columns(columns).Row("fighter", fighter).Row("MAGE", mage).Text();
}

// A one-row table of n columns whose last cell holds the value.
std::string OneRow(int n, int last)
{
    std::vector<std::string> columns, cells;
    for (int i = 0; i < n; ++i) {
        columns.push_back("C" + std::to_string(i));
        cells.push_back(i == n - 1 ? std::to_string(last) : "0");
    }
    return TwoDaWriter("0").Columns(columns).Row("0", cells).Text();
}

} // namespace

// ---------------------------------------------------------------------------
// Loading and cell conventions

TEST_F(RuleTablesTest, LoadsTablesAndListsByNameAndMissingOnesReadEmpty)
{
    Build({{"XPLEVEL", ExperienceTable()},
           {"SKILLDEX", TwoDaWriter("*").Columns({"PICK_POCKETS", "STEALTH"}).Row("9", {"-10", "-5"}).Text()}},
          {{"INSTANT", "IDS\n3 Wait\n7 Nothing\n"}, {"NODECODE", "IDS\n1 A\n"}, {"EAXENVIR", "IDS\n8 CAVE\n"}});
    // Every member is loaded by its resource name; Instant has its index by id.
    EXPECT_EQ(Rules().XPLevel.GetHeight(), 2);
    EXPECT_EQ(Rules().SkillDex.GetHeight(), 1);
    ASSERT_NE(Rules().Instant.FindById(7), nullptr);
    EXPECT_TRUE(Rules().Instant.m_hasIndex);
    EXPECT_FALSE(Rules().NoDecode.m_hasIndex);
    EXPECT_FALSE(Rules().EAXENVIR.m_hasIndex);
    EXPECT_NE(Rules().EAXENVIR.FindByName("CAVE", TRUE), nullptr);

    // A missing table has no rows: text cells are empty, numbers 0.
    EXPECT_EQ(Rules().THAC0.GetHeight(), 0);
    EXPECT_EQ(Str(Rules().STARTARE.GetAtByName("VALUE", "START_AREA")), "");
    CComputedStats stats;
    EXPECT_EQ(Rules().GetClassThac0(2, 2, Levels(stats, 5)), 0);

    // A key that differs only in case finds the row ("fighter" was written).
    EXPECT_EQ(Rules().GetExperienceForKeyLevel("FIGHTER", 3), 2000u);
    // A value beyond the last row reads the default, not the last row.
    int32_t pick = 0, locks = 0, traps = 0, stealth = 0;
    Levels(stats, 1).m_dexterity = 9;
    Rules().GetThiefSkillModifiers(Type(4, 99), stats, pick, locks, traps, stealth);
    EXPECT_EQ(pick, -10);
    EXPECT_EQ(stealth, -5);
    stats.m_dexterity = 25;
    Rules().GetThiefSkillModifiers(Type(4, 99), stats, pick, locks, traps, stealth);
    EXPECT_EQ(pick, 0); // "*" is not a number
}

// ---------------------------------------------------------------------------
// Keys and texts

TEST_F(RuleTablesTest, ClassRaceAlignmentAndReputationKeys)
{
    Build({});
    struct Case {
        uint8_t cls;
        uint16_t kit;
        const char* key;
    };
    for (const Case& c : {Case{1, 0, ""}, Case{1, 0x4000, "MAGE"}, Case{1, 0x1000, "NECROMANCER"}, Case{1, 0x41, ""},
                          Case{2, 0x40, "FIGHTER"}, Case{10, 0, "FIGHTER_MAGE_THIEF"}, Case{18, 0, "CLERIC_RANGER"},
                          Case{0, 0x4000, ""}, Case{19, 0x4000, ""}})
        EXPECT_EQ(Str(Rules().GetClassKey(c.cls, c.kit)), c.key) << int(c.cls) << " " << c.kit;
    EXPECT_EQ(Str(Rules().GetRaceKey(6)), "GNOME");
    EXPECT_EQ(Str(Rules().GetRaceKey(64)), "TIEFLING");
    EXPECT_EQ(Str(Rules().GetRaceKey(7)), "");
    EXPECT_EQ(Str(Rules().GetAlignmentKey(0x31)), "C_G");
    EXPECT_EQ(Str(Rules().GetAlignmentKey(0x14)), "");
    EXPECT_EQ(Str(Rules().GetReputationKey(9)), "BAD_REPUTATION");
    EXPECT_EQ(Str(Rules().GetReputationKey(10)), "GOOD_REPUTATION");
    EXPECT_EQ(Str(Rules().GetPowerKey(9)), "BAD_POWER");

    uint8_t combined = 0;
    EXPECT_TRUE(Rules().GetMultiClass(2, 1, combined));
    EXPECT_EQ(combined, 7);
    combined = 0;
    EXPECT_TRUE(Rules().GetMultiClass(1, 2, combined));
    EXPECT_EQ(combined, 7);
    EXPECT_TRUE(Rules().GetMultiClass(12, 3, combined));
    EXPECT_EQ(combined, 18);
    combined = 55;
    EXPECT_FALSE(Rules().GetMultiClass(4, 5, combined));
    EXPECT_FALSE(Rules().GetMultiClass(2, 2, combined));
    EXPECT_EQ(combined, 55);

    EXPECT_FALSE(Rules().IsMageSchoolAllowed(0, 4));
    EXPECT_TRUE(Rules().IsMageSchoolAllowed(0x400, 6));
    EXPECT_FALSE(Rules().IsMageSchoolAllowed(0x40, 2));
    EXPECT_TRUE(Rules().IsMageSchoolAllowed(0x2000, 3));
    EXPECT_TRUE(Rules().IsMageSchoolAllowed(0x40, 1));
}

TEST_F(RuleTablesTest, ClassLabelsSetTheSchoolTokenAndFetchTheClassText)
{
    Build({});
    fixtures::TalkTableWriter tlk;
    uint32_t next = 0;
    auto add = [&](uint32_t ref, const std::string& text) {
        while (next < ref)
            next = tlk.AddEntry("filler") + 1;
        next = tlk.AddEntry(text) + 1;
    };
    add(19368, "Necromancer");
    add(19746, "Human");
    add(19750, "Mage (<MAGESCHOOL>)");
    add(33928, "Chaotic Good");
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, 0, TRUE));

    CString text("x");
    Rules().GetClassLabel(1, 0x1000, text);
    EXPECT_EQ(Str(text), "Mage (Necromancer)");
    CString school;
    ASSERT_TRUE(m_app->m_cTlkTable.m_tokens.Lookup("MAGESCHOOL", school));
    EXPECT_EQ(Str(school), "Necromancer");
    Rules().GetClassLabel(5, 0x4000, text);
    EXPECT_EQ(Str(text), "");
    Rules().GetRaceText(1, text);
    EXPECT_EQ(Str(text), "Human");
    Rules().GetRaceText(2, text);
    EXPECT_EQ(Str(text), "");
    Rules().GetAlignmentText(0x31, text);
    EXPECT_EQ(Str(text), "Chaotic Good");
}

// ---------------------------------------------------------------------------
// Experience

TEST_F(RuleTablesTest, ExperienceRaisesLevelsAsFarAsItReaches)
{
    Build({{"XPLEVEL", ExperienceTable()},
           {"LVL21PLS", TwoDaWriter("*").Columns({"XPGAP"}).Row("FIGHTER", {"250"}).Row("MAGE", {"0"}).Text()},
           {"XPCAP", TwoDaWriter("0").Columns({"VALUE"}).Row("FIGHTER_MAGE", {"8000"}).Text()}});
    CComputedStats stats;
    // Exactly the level-2 requirement rises; one point less does not.
    Levels(stats, 1).m_experience = 1000;
    Rules().SetLevelsFromExperience(Type(2), stats);
    EXPECT_EQ(stats.m_level1, 2);
    Levels(stats, 1).m_experience = 999;
    Rules().SetLevelsFromExperience(Type(2), stats);
    EXPECT_EQ(stats.m_level1, 1);
    // Several levels in one call.
    Levels(stats, 1).m_experience = 6500;
    Rules().SetLevelsFromExperience(Type(2), stats);
    EXPECT_EQ(stats.m_level1, 7);
    // A class at level 0 stays there.
    Levels(stats, 0).m_experience = 6500;
    Rules().SetLevelsFromExperience(Type(2), stats);
    EXPECT_EQ(stats.m_level1, 0);
    // A -1 cell stops the level below it.
    Levels(stats, 1).m_experience = 4000000000u;
    Rules().SetLevelsFromExperience(Type(1), stats);
    EXPECT_EQ(stats.m_level1, 4);
    // A fighter/mage rises in each class by half its experience.
    Levels(stats, 1, 1).m_experience = 4000;
    Rules().SetLevelsFromExperience(Type(7), stats);
    EXPECT_EQ(stats.m_level1, 3); // fighter: 2000
    EXPECT_EQ(stats.m_level2, 4); // mage: 2000, but level 5 is -1

    // Beyond 20: the level-20 value plus one gap per level.
    EXPECT_EQ(Rules().GetExperienceForKeyLevel("FIGHTER", 21), 19000u + 250u);
    EXPECT_EQ(Rules().GetExperienceForKeyLevel("FIGHTER", 25), 19000u + 5 * 250u);
    EXPECT_EQ(Rules().GetExperienceForLevel(2, 3), 2000u);
    EXPECT_EQ(Rules().GetExperienceForLevel(7, 3), 0u);
    // Experience beyond every requirement: the byte stops at 255.
    Levels(stats, 1).m_experience = 0xFFFFFFF0u;
    stats.m_perClassProgress = 0;
    CRuleTables& rules = Rules();
    rules.RaiseClassLevel(2, 2, 2, 2, stats);
    EXPECT_EQ(stats.m_level1, 255);

    EXPECT_EQ(Rules().GetExperienceCap(Type(7)), 8000);
    EXPECT_EQ(Rules().GetExperienceCap(Type(0)), -1);
    EXPECT_EQ(Rules().GetExperienceCap(Type(19)), -1);
}

// ---------------------------------------------------------------------------
// THAC0, saving throws, backstab, lay on hands

TEST_F(RuleTablesTest, CombatValuesCombineClassesAndClampLevels)
{
    std::vector<std::string> levels, fighter, mage;
    for (int i = 1; i <= 60; ++i) {
        levels.push_back(std::to_string(i));
        fighter.push_back(std::to_string(i == 60 ? 1 : 20 - i / 2));
        mage.push_back(std::to_string(21 - i / 3));
    }
    std::vector<std::string> saveLevels, saves;
    for (int i = 1; i <= 21; ++i) {
        saveLevels.push_back(std::to_string(i));
        saves.push_back(std::to_string(i == 21 ? 3 : 16 - i / 2));
    }
    Build({{"THAC0", TwoDaWriter("*").Columns(levels).Row("FIGHTER", fighter).Row("MAGE", mage).Text()},
           {"SAVEWAR", TwoDaWriter("*").Columns(saveLevels).Row("DEATH", saves).Text()},
           {"SAVEWIZ", TwoDaWriter("*").Columns(saveLevels).Row("DEATH", {"25"}).Text()},
           {"SAVECNDH", TwoDaWriter("*").Columns({"17"}).Row("DEATH", {"5"}).Text()},
           {"BACKSTAB", TwoDaWriter("*").Columns({"1", "5", "9", "13"}).Row("THIEF", {"2", "3", "4", "5"}).Text()}});
    CComputedStats stats;
    // Level 70 reads column 60.
    EXPECT_EQ(Rules().GetThac0(Type(2), Levels(stats, 70)), 1);
    // A fighter/mage takes the lower value: fighter 6 gives 17, mage 9 gives 18.
    EXPECT_EQ(Rules().GetThac0(Type(7), Levels(stats, 6, 9)), 17);
    EXPECT_EQ(Rules().GetThac0(Type(7), Levels(stats, 1, 30)), 11);
    EXPECT_EQ(Rules().GetThac0(Type(19), Levels(stats, 5)), 0);
    // A per-class character takes the best of the classes it has levels in:
    // the fighter and thief of level 0 do not count.
    CComputedStats perClass;
    perClass.m_perClassProgress = 1;
    EXPECT_EQ(Rules().GetThac0(Type(1), Levels(perClass, 0, 3, 0)), 20);

    // A paladin's save is 2 below a fighter's of the same level.
    const int32_t fighterSave = Rules().GetSavingThrow(Type(2), Levels(stats, 4), 10, "DEATH");
    EXPECT_EQ(fighterSave, 14);
    EXPECT_EQ(Rules().GetSavingThrow(Type(6), Levels(stats, 4), 10, "DEATH"), fighterSave - 2);
    // Level 25 reads column 21.
    EXPECT_EQ(Rules().GetSavingThrow(Type(2), Levels(stats, 25), 10, "DEATH"), 3);
    // A dwarf's bonus of 5 on 3 gives 0; a raw 25 gives 20.
    EXPECT_EQ(Rules().GetSavingThrow(Type(2, 4), Levels(stats, 25), 17, "DEATH"), 0);
    EXPECT_EQ(Rules().GetSavingThrow(Type(1), Levels(stats, 1), 17, "DEATH"), 20);
    // A per-class fighter of level 4 saves as one: the mage and thief of
    // level 0 would read 0 and count for nothing.
    EXPECT_EQ(Rules().GetSavingThrow(Type(2), Levels(perClass, 4, 0, 0), 10, "DEATH"), fighterSave);

    // A fighter/thief backstabs with its thief level (above 13 read as 13);
    // a bard has no multiplier.
    EXPECT_EQ(Rules().GetBackstabMultiplier(Type(9), Levels(stats, 1, 5)), 3);
    EXPECT_EQ(Rules().GetBackstabMultiplier(Type(4), Levels(stats, 20)), 5);
    EXPECT_EQ(Rules().GetBackstabMultiplier(Type(5), Levels(stats, 9)), 0);
    EXPECT_EQ(Rules().GetLayOnHandsAmount(Type(6), Levels(stats, 7)), 14);
    EXPECT_EQ(Rules().GetLayOnHandsAmount(Type(2), Levels(stats, 7)), 0);
}

// ---------------------------------------------------------------------------
// Hit points

TEST_F(RuleTablesTest, HitPointsRollDiceAndAddTheConstitutionBonus)
{
    TwoDaWriter war("*");
    war.Columns({"SIDES", "ROLLS", "MODIFIER"}).Row("1", {"10", "1", "7"});
    for (int i = 2; i <= 20; ++i)
        war.Row(std::to_string(i), i >= 10 ? std::vector<std::string>{"6", "0", "3"}
                                           : std::vector<std::string>{"10", "1", "0"});
    TwoDaWriter wiz("*");
    wiz.Columns({"SIDES", "ROLLS", "MODIFIER"});
    for (int i = 1; i <= 20; ++i)
        wiz.Row(std::to_string(i), {"4", "1", "0"});
    Build({{"HPWAR", war.Text()},
           {"HPWIZ", wiz.Text()},
           {"HPROG", TwoDaWriter("*").Columns({"SIDES", "ROLLS", "MODIFIER"}).Row("2", {"x", "2", "0"}).Text()},
           {"HPCONBON",
            TwoDaWriter("*").Columns({"WARRIOR", "OTHER", "MIN_ROLL"}).Row("16", {"2", "1", "3"}).Text()}});
    // The first level gives the dice's maximum; ROLLS 0 gives MODIFIER.
    EXPECT_EQ(Rules().RollDice(10, 1, 1, 0, 7), 10);
    EXPECT_EQ(Rules().RollDice(8, 0, 5, 0, 3), 3);
    // With MIN_ROLL 3 no die of a later level gives less.
    for (int i = 0; i < 50; ++i) {
        const int32_t roll = Rules().RollDice(4, 1, 3, 3, 9);
        EXPECT_GE(roll, 3);
        EXPECT_LE(roll, 4);
    }
    CComputedStats before, after;
    // A new fighter: level 1 is rolled at maximum.
    EXPECT_EQ(Rules().GetHitPointGain(Type(2), Levels(before, 0), Levels(after, 1), 10), 10);
    // Levels 21 and above roll with row 20 (ROLLS 0, MODIFIER 3).
    EXPECT_EQ(Rules().GetHitPointGain(Type(2), Levels(before, 20), Levels(after, 23), 10), 9);
    // An existing fighter/mage gains at least 1 per level, half a roll each.
    const int32_t gain = Rules().GetHitPointGain(Type(7), Levels(before, 2, 2), Levels(after, 3, 3), 10);
    EXPECT_GE(gain, 2);
    EXPECT_LE(gain, 5 + 2);
    // A new fighter/mage rolls both classes in full and takes the mean.
    EXPECT_EQ(Rules().GetHitPointGain(Type(7), Levels(before, 0, 0), Levels(after, 1, 1), 10), (10 + 4) / 2);
    // A row whose SIDES is not a number gives 0 a die, at least 1 a level.
    EXPECT_EQ(Rules().GetClassHitPointGain(4, 4, Levels(before, 1), Levels(after, 2), 0, 1), 1);

    int32_t bonus = 0, minimum = 0;
    Rules().GetConstitutionBonus(7, 16, bonus, minimum);
    EXPECT_EQ(bonus, 2);
    EXPECT_EQ(minimum, 3);
    Rules().GetConstitutionBonus(1, 16, bonus, minimum);
    EXPECT_EQ(bonus, 1);
    EXPECT_EQ(Rules().GetConHitPointBonus(Type(7), Levels(after, 6, 5), 16), 11);
    EXPECT_EQ(Rules().GetConHitPointBonus(Type(19), Levels(after, 6, 5), 16), 0);
    after.m_perClassProgress = 1;
    EXPECT_EQ(Rules().GetConHitPointBonus(Type(1), Levels(after, 2, 7, 3), 16), 14);
}

// ---------------------------------------------------------------------------
// Skills, proficiencies, lore

TEST_F(RuleTablesTest, SkillsProficienciesAndLore)
{
    Build({{"SKILLRAC", TwoDaWriter("0").Columns({"PICK_POCKETS", "OPEN_LOCKS", "FIND_TRAPS", "STEALTH"})
                            .Row("HALFLING", {"10", "5", "-10", "0"}).Text()},
           {"SKILLDEX", TwoDaWriter("0").Columns({"PICK_POCKETS", "OPEN_LOCKS", "FIND_TRAPS", "STEALTH"})
                            .Row("18", {"5", "0", "0", "0"}).Text()},
           {"PROFS", TwoDaWriter("0").Columns({"FIRST_LEVEL", "RATE"}).Row("FIGHTER", {"4", "3"})
                         .Row("FIGHTER_MAGE", {"2", "4"}).Row("MAGE", {"1", "0"}).Text()},
           {"LORE", TwoDaWriter("0").Columns({"RATE"}).Row("FIGHTER", {"1"}).Row("THIEF", {"3"}).Row("BARD", {"50"})
                        .Text()},
           {"INTOXCON", TwoDaWriter("0").Columns({"A", "B", "C"}).Row("1", {"7", "8", "9"}).Text()}});
    CComputedStats stats;
    Levels(stats, 1).m_dexterity = 18;
    int8_t pick = 120, locks = 5, traps = 5, stealth = 3;
    Rules().ApplyThiefSkillModifiers(Type(4, 5), stats, pick, locks, traps, stealth);
    EXPECT_EQ(pick, 127);
    EXPECT_EQ(locks, 10);
    EXPECT_EQ(traps, 0);
    EXPECT_EQ(stealth, 3);

    EXPECT_EQ(Rules().GetProficiencySlotsForLevels(2, 0, 1), 4);
    EXPECT_EQ(Rules().GetProficiencySlotsForLevels(2, 2, 3), 1);
    EXPECT_EQ(Rules().GetProficiencySlotsForLevels(2, 3, 4), 0);
    // A rate of 0 gains nothing beyond the first level.
    EXPECT_EQ(Rules().GetProficiencySlotsForLevels(1, 0, 1), 1);
    EXPECT_EQ(Rules().GetProficiencySlotsForLevels(1, 1, 9), 0);
    CComputedStats before, after;
    // A fighter/mage gains by its fighter level from its own row.
    EXPECT_EQ(Rules().GetProficiencySlotGain(Type(7), Levels(before, 3, 9), Levels(after, 4, 12)), 1);
    // Under per-class progress only a fighter gains, 3 at level 1.
    after.m_perClassProgress = 1;
    EXPECT_EQ(Rules().GetProficiencySlotGain(Type(2), Levels(before, 0), Levels(after, 1)), 3);
    EXPECT_EQ(Rules().GetProficiencySlotGain(Type(1), Levels(before, 0), Levels(after, 0, 1)), 0);

    // A fighter/thief's lore is the higher of the two, not the sum; 200 is 127.
    EXPECT_EQ(Rules().GetLore(Type(9), Levels(stats, 10, 4)), 12);
    EXPECT_EQ(Rules().GetLore(Type(5), Levels(stats, 4)), 127);

    int32_t a = 0, b = 0, c = 0;
    Rules().GetIntoxicationValues(1, a, b, c);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(c, 9);
}

// ---------------------------------------------------------------------------
// Spell slots

TEST_F(RuleTablesTest, SpellSlotsAndSpellNames)
{
    Build({{"MXSPLWIZ", TwoDaWriter("0").Columns({"1", "2"}).Row("5", {"2", "0"}).Row("30", {"9", "9"}).Text()},
           {"MXSPLPRS", TwoDaWriter("0").Columns({"1", "2"}).Row("3", {"2", "0"}).Row("21", {"8", "8"}).Text()},
           {"MXSPLRAN", TwoDaWriter("0").Columns({"1"}).Row("9", {"2"}).Row("12", {"4"}).Text()},
           {"MXSPLWIS", TwoDaWriter("0").Columns({"1", "2"}).Row("17", {"1", "1"}).Text()}});
    CComputedStats stats;
    // A specialist gets one more slot where it has any.
    EXPECT_EQ(Rules().GetMaxMageSpells(Type(1), Levels(stats, 5), 0x1000, 1), 3);
    EXPECT_EQ(Rules().GetMaxMageSpells(Type(1), Levels(stats, 5), 0x1000, 2), 0);
    EXPECT_EQ(Rules().GetMaxMageSpells(Type(1), Levels(stats, 5), 0x4000, 1), 2);
    EXPECT_EQ(Rules().GetMaxMageSpells(Type(1), Levels(stats, 40), 0x4000, 1), 9);

    int32_t wisdom = -1;
    Levels(stats, 25).m_wisdom = 17;
    EXPECT_EQ(Rules().GetMaxPriestSpells(Type(3), stats, 1, wisdom), 8);
    EXPECT_EQ(wisdom, 1);
    // No slots at that level: no wisdom bonus.
    Levels(stats, 3);
    EXPECT_EQ(Rules().GetMaxPriestSpells(Type(3), stats, 2, wisdom), 0);
    EXPECT_EQ(wisdom, 0);
    // A cleric/ranger keeps its cleric slots unless the ranger's exceed them.
    EXPECT_EQ(Rules().GetMaxPriestSpells(Type(18), Levels(stats, 3, 9), 1, wisdom), 2);
    EXPECT_EQ(wisdom, 1);
    EXPECT_EQ(Rules().GetMaxPriestSpells(Type(18), Levels(stats, 3, 12), 1, wisdom), 4);
    EXPECT_EQ(wisdom, 0);

    EXPECT_EQ(Str(Rules().GetMageSpellResRef(1, 0).GetString()), "SPWI101");
    EXPECT_EQ(Str(Rules().GetPriestSpellResRef(3, 4).GetString()), "SPPR305");
}

// ---------------------------------------------------------------------------
// Start, stores, sounds and switch tables

TEST_F(RuleTablesTest, StartStoresSoundsAndDescriptions)
{
    Build({{"STARTARE", TwoDaWriter("*").Columns({"VALUE"}).Row("START_AREA", {"AR0100"})
                            .Row("START_XPOS", {"300"}).Row("START_YPOS", {"400"}).Text()},
           {"STARTPOS", TwoDaWriter("0").Columns({"1", "2"}).Row("START_XPOS", {"10", "20"})
                            .Row("START_YPOS", {"11", "21"}).Text()},
           {"REPSTART", TwoDaWriter("0").Columns({"VALUE"}).Row("L_G", {"12"}).Text()},
           {"REPMODST", OneRow(20, 80)},
           {"CHRMODST", OneRow(18, 90)},
           {"DONARUMR", TwoDaWriter("0").Columns({"A"}).Row("0", {"3"}).Text()},
           {"CSOUND", TwoDaWriter("*").Columns({"A"}).Row("0", {"!name"}).Row("1", {"plain"}).Text()},
           {"CHARSND", TwoDaWriter("0").Columns({"MALE", "FEMALE", "CUSTOM3"}).Row("4", {"1", "2", "3"}).Text()},
           {"CLASWEAP", TwoDaWriter("0").Columns({"FIST", "DAGGER", "HAMMER", "AXE", "CLUB", "BOW"})
                            .Row("AJANTIS", {"1", "x", "0", "1", "1", "1"}).Text()}});
    CResourceName area;
    POINT point{};
    Rules().GetStartArea(area, point);
    EXPECT_EQ(Str(area.GetString()), "AR0100");
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(point.y, 400);
    EXPECT_EQ(Rules().GetStartPosition(1).y, 21);
    EXPECT_EQ(Rules().GetStartingReputation(0x11), 12);

    // The one-row tables are read by column: reputation 20 and charisma 18.
    uint32_t percentage = 100;
    Rules().ApplyStorePriceModifiers(18, 20, percentage);
    EXPECT_EQ(percentage, 170u);
    EXPECT_EQ(Rules().GetDonationFactor(10), 30);
    EXPECT_EQ(Rules().GetDonationFactor(40), 100);
    // The product does not overflow.
    EXPECT_EQ(Rules().GetDonationFactor(0x7FFFFFFF), 100);

    CString entry;
    EXPECT_TRUE(Rules().GetCharacterSoundEntry(entry, 0));
    EXPECT_EQ(Str(entry), "name");
    EXPECT_FALSE(Rules().GetCharacterSoundEntry(entry, 1));
    EXPECT_EQ(Str(entry), "plain");
    EXPECT_EQ(Rules().GetCharacterSoundNumber(0, 4, 2), 2u);
    EXPECT_EQ(Rules().GetCharacterSoundNumber(0, 4, 1), 1u);
    EXPECT_EQ(Rules().GetCharacterSoundNumber(3, 4, 2), 3u);
    EXPECT_EQ(Rules().GetWeaponKindAllowed("ajantis", 3), 1);
    EXPECT_EQ(Rules().GetWeaponKindAllowed("ajantis", 1), 0);
    EXPECT_EQ(Rules().GetWeaponKindAllowed("ajantis", 6), 0);
}

TEST_F(RuleTablesTest, SwitchTablesPickRowsByRaceClassAndReputation)
{
    Build({{"CHPTXT1", TwoDaWriter("NONE").Columns({"0", "1", "2"})
                           .Row("SWITCH", {"RACE", "CLASS", "NONE"})
                           .Row("HUMAN", {"100", "0", "0"})
                           .Row("FIGHTER", {"0", "200", "0"})
                           .Row("GOOD_POWER", {"NONE", "POWER2", "x"}).Text()},
           {"CHPTXT2", TwoDaWriter("*").Columns({"0", "1"})
                           .Row("SWITCH", {"DEFAULT", "REPUTATION"})
                           .Row("DEFAULT", {"5", "0"})
                           .Row("BAD_REPUTATION", {"0", "6"}).Text()}});
    CResourceName power("x");
    std::unique_ptr<CList<int32_t, int32_t>> list(Rules().ResolveSwitchTable(CResourceName("CHPTXT1"), 1, 2, 10, power));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetHead(), 100);
    EXPECT_EQ(list->GetTail(), 200);
    EXPECT_EQ(Str(power.GetString()), "POWER2");

    // No NONE column: the walk stops at the first missing column.
    list.reset(Rules().ResolveSwitchTable(CResourceName("CHPTXT2"), 1, 2, 9, power));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetHead(), 5);
    EXPECT_EQ(list->GetTail(), 6);
    EXPECT_EQ(Str(power.GetString()), "*");

    list.reset(Rules().ResolveSwitchTable(CResourceName("NOTABLE"), 1, 2, 10, power));
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_TRUE(power.IsEmpty());
}

// ---------------------------------------------------------------------------
// Sound channels and reverb

TEST_F(RuleTablesTest, ReverbPresetsWrapAndLookUpTheirEnvironment)
{
    Build({{"SNDCHANN", TwoDaWriter("0").Columns({"VOL", "REVERB", "MIX"}).Row("0", {"100", "0", "0.0"})
                            .Row("1", {"100", "1", "0.5"}).Text()},
           {"REVERB", TwoDaWriter("*").Columns({"ENV", "V", "D", "P", "MIX"})
                          .Row("0", {"CAVE", "0.1", "0.2", "0.3", "0.8"})
                          .Row("1", {"NOWHERE", "0.4", "0.5", "0.6", "x"}).Text()}},
          {{"EAXENVIR", "IDS\n2 ROOM\n8 CAVE\n"}});
    EXPECT_EQ(Rules().GetChannelReverbFlag(1), 1);
    EXPECT_EQ(Rules().GetChannelReverbFlag(0), 0);
    EXPECT_EQ(Rules().GetChannelReverbFlag(7), 0);
    EXPECT_FLOAT_EQ(Rules().GetChannelReverbMix(1, 0), 0.4f);
    EXPECT_EQ(Rules().GetChannelReverbMix(1, 1), 0.0f); // not a number

    CReverbPreset preset{};
    EXPECT_EQ(Rules().GetReverbPreset(preset, 2), 0);
    EXPECT_EQ(preset.m_environment, 8u);
    EXPECT_FLOAT_EQ(preset.m_damping, 0.3f);
    EXPECT_EQ(Rules().GetReverbPreset(preset, 1), 1);
    EXPECT_EQ(preset.m_environment, 8u); // unknown name: left alone
    EXPECT_FLOAT_EQ(preset.m_volume, 0.4f);
}

TEST_F(RuleTablesTest, ReverbPresetWithoutRowsFillsNothing)
{
    Build({});
    CReverbPreset preset{5, 1.0f, 2.0f, 3.0f};
    EXPECT_EQ(Rules().GetReverbPreset(preset, 4), 0);
    EXPECT_EQ(preset.m_environment, 5u);
    EXPECT_FLOAT_EQ(preset.m_volume, 1.0f);
}
