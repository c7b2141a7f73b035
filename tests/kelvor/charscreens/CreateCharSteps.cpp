// The step-by-step creation of the character generation screen: rolled
// abilities, thief skills, the racial enemy's list, colours, the step
// sequence with its pop-ups, the rebuild, dual-class undoing, import and
// export of character files, picture names and sound sets.
#include "kelvor/charscreens/CreateCharRig.h"

#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "ui/controls/TextArea.h"

#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace createcharsteps {

// Offsets into the creature record, counted from its start rather than from m_baseStats; Record()
// takes off the difference. Exceptional strength sits between strength and intelligence, so code
// that walks the six abilities goes through kRolled and does not step offset by offset.
constexpr uint32_t kStrength = 0x238;
constexpr uint32_t kExStrength = 0x239;
constexpr uint32_t kIntelligence = 0x23A;
constexpr uint32_t kWisdom = 0x23B;
constexpr uint32_t kDexterity = 0x23C;
constexpr uint32_t kConstitution = 0x23D;
constexpr uint32_t kCharisma = 0x23E;
// Rolling order and the tables' column names.
constexpr uint32_t kRolled[] = {kStrength, kDexterity, kConstitution, kIntelligence, kWisdom, kCharisma};
// Parallel to kRolled, kLimitIndex and the arrays of RaceLimits: one index a means the same
// ability in all of them. Index 3, for instance, is intelligence, "INT" and AbilityIntelligence.
// Reordering one list means reordering the others, along with the class rows in WriteTables.
const char* const kColumns[] = {"STR", "DEX", "CON", "INT", "WIS", "CHR"};
// The screen's limit arrays are indexed by the generation screen's order.
constexpr int kLimitIndex[] = {
    CVtxScreenCreateChar::AbilityStrength,     CVtxScreenCreateChar::AbilityDexterity,
    CVtxScreenCreateChar::AbilityConstitution, CVtxScreenCreateChar::AbilityIntelligence,
    CVtxScreenCreateChar::AbilityWisdom,       CVtxScreenCreateChar::AbilityCharisma,
};

// A four-byte little-endian field; the tests go through Record32 and SetRecord32 for it.
constexpr uint32_t kFlags = 0x10;
// Two bytes, low byte first.
constexpr uint32_t kAnimationId = 0x28;
// The first of seven one-byte colours; the byte for range n is at kColours + n.
constexpr uint32_t kColours = 0x2C;
constexpr uint32_t kOpenLocks = 0x67;
constexpr uint32_t kStealth = 0x68;
constexpr uint32_t kFindTraps = 0x69;
constexpr uint32_t kPickPockets = 0x6A;
// The first of the four-byte sound entries. Entry n is at kSoundSet + 4 * n, so entry 99 is at
// 0xA4 + 0x18C = 0x230, still below the abilities.
constexpr uint32_t kSoundSet = 0xA4;
constexpr uint32_t kRacialEnemy = 0x241;
// Two bytes, low byte first, like the animation id.
constexpr uint32_t kKit = 0x246;

// Hands out a reference, so the same call reads and writes a byte of the live creature. The offset
// must not be below BASE_STATS_OFFSET: the subtraction is unsigned and would wrap to a huge index.
// The reference is good for as long as the creature exists.
uint8_t& Record(CGameSprite& creature, uint32_t offset)
{
    return creature.m_baseStats[offset - CGameSprite::BASE_STATS_OFFSET];
}

// Puts the value together byte by byte, so the result depends neither on the alignment of the
// field nor on the byte order of the machine.
uint32_t Record32(CGameSprite& creature, uint32_t offset)
{
    uint32_t v = 0;
    // Runs from the highest byte down, since each pass shifts the earlier ones up: the bytes 08 08
    // 00 00 come out as 0x808.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | Record(creature, offset + i);
    return v;
}

// The counterpart of Record32, low byte first: 0x810 is stored as 10 08 00 00.
void SetRecord32(CGameSprite& creature, uint32_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        Record(creature, offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

// For the two-byte fields. Using SetRecord32 on one of them would also overwrite the two bytes
// behind it.
void SetRecord16(CGameSprite& creature, uint32_t offset, uint16_t value)
{
    Record(creature, offset) = static_cast<uint8_t>(value);
    Record(creature, offset + 1) = static_cast<uint8_t>(value >> 8);
}

// The racial and class tables the roll reads: per race its minimum, maximum
// and adjustment of each ability, per class its minimums.
struct RaceLimits {
    // The row name in the two race tables, which the screen looks up by name.
    const char* race;
    // The limits apply to the dice before the adjustment is added. An elf's dexterity is rolled
    // within 7 to 18 and, with an adjustment of 1, stored as 8 to 19.
    int min[6];
    int max[6];
    int adjust[6];
};
// Values stand in rolling order: strength, dexterity, constitution, intelligence, wisdom,
// charisma. The roll test picks rows by position (0 human, 1 elf, 2 halfling), so new rows belong
// at the end.
const RaceLimits kRaces[] = {
    {"HUMAN", {3, 3, 3, 3, 3, 3}, {18, 18, 18, 18, 18, 18}, {0, 0, 0, 0, 0, 0}},
    {"ELF", {3, 7, 8, 8, 3, 8}, {18, 18, 17, 18, 18, 18}, {0, 1, -1, 0, 0, 0}},
    {"HALFLING", {7, 7, 10, 6, 3, 3}, {18, 18, 18, 18, 17, 18}, {-1, 1, 0, 0, -1, 0}},
};

// Runs the rig with the step pop-ups in the layout and with rule tables of known content, then
// starts a new character, so a test begins with a creature and an activated screen. The helpers
// read and write that creature through its raw record, which lets a test set up states the screen
// itself would not produce and see which bytes a step changed.
class CreateCharStepsTest : public CreateCharRigTest {
protected:
    // The rig asks for these options while it writes the layout file, inside its SetUp. Without
    // the step panels OpenStepPopup would have no panels to show.
    fixtures::CreateCharLayoutOptions LayoutOptions() override
    {
        fixtures::CreateCharLayoutOptions options;
        options.withStepPanels = true;
        return options;
    }
    // The tables go into the override folder before the rig indexes it; the
    // game object has read its tables by then and reads them again.
    void SetUp() override
    {
        // Comes before the rig's SetUp because InstallFiles there builds the key table once, over
        // whatever files exist at that moment.
        WriteTables();
        CreateCharRigTest::SetUp();
        // A failed ASSERT in the rig returns from the rig's own function and not from this one, so
        // the failure has to be asked for before the game objects are used.
        if (HasFatalFailure())
            return;
        // The rig's ReloadTables does not cover these five tables. They must be in place before
        // BeginNewCharacter, so that nothing in the creation works from the state read before the
        // files were written.
        CRuleTables& rules = m_game->m_ruleTables;
        for (auto& table : {std::pair<const char*, C2daTable*>{"AbRaceRq", &rules.AbRaceRq},
                            {"AbRaceAd", &rules.AbRaceAd},
                            {"AbClasRq", &rules.AbClasRq},
                            {"CHARSND", &rules.CHARSND},
                            {"SPELLS", &rules.SPELLS}}) {
            // The same two-step load as in the rig's ReloadTables: the empty name first, then the
            // real one.
            table.second->Load(CResourceName());
            table.second->Load(table.first);
        }
        // Makes the creature in slot 0 with mode 1. The assertion after it lets the tests
        // dereference Character() unchecked, as googletest skips the test body after a fatal
        // failure in SetUp.
        BeginNewCharacter();
        ASSERT_NE(Character(), nullptr);
    }

    // The name given here has to be the one the table is later loaded by; the folder and the
    // extension are added.
    void WriteTable(const std::string& name, const std::string& text)
    {
        m_dir.WriteFile("override/" + name + ".2DA", text);
    }
    // The file of that name in the characters folder, whatever the case of
    // its letters.
    bool CharacterFileExists(const std::string& name)
    {
        // Looks at the real folder on disk and not through the game's resources, so it shows that
        // the export wrote a file.
        const std::filesystem::path folder = std::filesystem::path(m_dir.Path()) / "characters";
        // directory_iterator throws on a missing folder; here that simply means the file is not
        // there.
        if (!std::filesystem::exists(folder))
            return false;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        auto lower = [](std::string s) {
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        // Both sides are lowered, so "con_.CHR" also finds a file written as "CON_.chr".
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (lower(entry.path().filename().string()) == lower(name))
                return true;
        return false;
    }
    // The race tables of kRaces and class minimums: 9 strength for a
    // fighter, 9 intelligence for a mage and a paladin's strength of 25,
    // which no roll reaches.
    void WriteTables()
    {
        std::vector<std::string> requirementColumns;
        std::vector<std::string> adjustmentColumns;
        // The requirement table has two columns per ability, MIN_ then MAX_, twelve in all, and
        // the adjustment table has one. The loop over the races below must push its values in this
        // same order.
        for (const char* column : kColumns) {
            requirementColumns.push_back(std::string("MIN_") + column);
            requirementColumns.push_back(std::string("MAX_") + column);
            adjustmentColumns.push_back(std::string("MOD_") + column);
        }
        fixtures::TwoDaWriter requirements("0");
        fixtures::TwoDaWriter adjustments("0");
        requirements.Columns(requirementColumns);
        adjustments.Columns(adjustmentColumns);
        for (const RaceLimits& race : kRaces) {
            std::vector<std::string> limits;
            std::vector<std::string> adjust;
            // Keeps step with the columns: a halfling's requirement row begins 7, 18, 7, 18, 10,
            // 18 and the adjustment row begins -1, 1, 0.
            for (int a = 0; a < 6; ++a) {
                limits.push_back(std::to_string(race.min[a]));
                limits.push_back(std::to_string(race.max[a]));
                adjust.push_back(std::to_string(race.adjust[a]));
            }
            requirements.Row(race.race, limits);
            adjustments.Row(race.race, adjust);
        }
        WriteTable("AbRaceRq", requirements.Text());
        WriteTable("AbRaceAd", adjustments.Text());
        fixtures::TwoDaWriter classes("0");
        std::vector<std::string> minimumColumns;
        for (const char* column : kColumns)
            minimumColumns.push_back(std::string("MIN_") + column);
        classes.Columns(minimumColumns);
        // The cells follow kColumns, so the fourth one is intelligence, which is why the mage's 9
        // stands there. A zero asks for nothing beyond the race's own minimum.
        classes.Row("FIGHTER", {"9", "0", "0", "0", "0", "0"});
        classes.Row("MAGE", {"0", "0", "0", "9", "0", "0"});
        classes.Row("PALADIN", {"25", "0", "0", "0", "0", "0"});
        WriteTable("AbClasRq", classes.Text());

        // Sound-set entries: 1000 + n for men, 2000 + n for women.
        fixtures::TwoDaWriter sounds("-1");
        sounds.Columns({"MALE", "FEMALE"});
        // Row n serves sound entry n. The two columns are a thousand apart, so a value read back
        // from the creature tells both the entry and the gender column it came from.
        for (int n = 0; n < 100; ++n)
            sounds.Row(std::to_string(n), {std::to_string(1000 + n), std::to_string(2000 + n)});
        WriteTable("CHARSND", sounds.Text());

        // Five first-level mage spells.
        fixtures::TwoDaWriter spells("0");
        spells.Columns({"1", "2"});
        // The 5 under column "1" makes choices 0 to 4 valid on the mage spell pop-up; the spell
        // test tries choice 5 as the first one past the end.
        spells.Row("MAGE", {"5", "3"});
        spells.Row("PRIEST", {"4", "2"});
        WriteTable("SPELLS", spells.Text());
    }

    // Changes a copy of the creature's type and hands it back through SetSelectors, so the
    // creature takes the change by its own route. The kit is written too, so that a case in a loop
    // does not inherit the kit of the case before. A test that needs another kit sets it after
    // this call.
    void SetSelector(uint8_t race, uint8_t cls, uint8_t gender = 1)
    {
        CGameSprite* pCreature = Character();
        CAIObjectType type = pCreature->GetAIType();
        type.m_race = race;
        type.m_class = cls;
        type.m_gender = gender;
        pCreature->SetSelectors(type, TRUE, TRUE);
        SetRecord16(*pCreature, kKit, 0x4000);
    }
    // Looks the creature up anew at each call, so it follows m_characterId when an import puts
    // another creature in place.
    const CAIObjectType& Type() { return Character()->GetAIType(); }
    // 0 stands for no pop-up at all, which lets a test compare the state of the stack with one
    // number.
    uint32_t TopPopup()
    {
        CUILayoutPanel* pTop = m_screen->GetTopPopup();
        return pTop != nullptr ? pTop->m_nID : 0;
    }
    // Joins the texts of the lines with "|" and drops their labels. A missing control gives "<no
    // area>", so it cannot pass for an area that is empty.
    std::string AreaText(uint32_t panel, uint32_t id)
    {
        auto* pArea = Control<CUIControlTextArea>(panel, id);
        if (pArea == nullptr)
            return "<no area>";
        std::string out;
        CString label, text;
        // GetString also ends the loop: it answers false once n is past the last line.
        for (int32_t n = 0; pArea->GetString(n, label, text); ++n)
            out += (n ? "|" : "") + std::string(static_cast<LPCSTR>(text));
        return out;
    }
};

} // namespace createcharsteps

using namespace createcharsteps;

// One-sided dice make the sum exact: three of them give 3, and 2 with the lowest dropped. No dice,
// or dice without sides, give 0.
TEST_F(CreateCharStepsTest, DiceSumTheirRollsAndMayDropTheLowest)
{
    struct Case {
        int sides, count;
        BOOL drop;
        int expected;
    };
    for (const Case& c : {Case{1, 3, FALSE, 3}, Case{1, 3, TRUE, 2}, Case{6, 0, FALSE, 0}, Case{0, 3, FALSE, 0}})
        EXPECT_EQ(CVtxScreenCreateChar::RollDice(c.sides, c.count, c.drop), c.expected)
            << c.sides << "d" << c.count << " drop " << c.drop;
    // A fixed seed keeps the run repeatable for dice drawn from std::rand.
    std::srand(7);
    bool sawLow = false, sawHigh = false;
    // Three sixes or three ones each turn up once in 216 throws on average, so about nine times in
    // 2000. That is enough to expect both ends of the range to be seen.
    for (int n = 0; n < 2000; ++n) {
        const int three = CVtxScreenCreateChar::RollDice(6, 3, FALSE);
        ASSERT_GE(three, 3);
        ASSERT_LE(three, 18);
        // Four dice less the lowest leave three, hence the same bounds of 3 and 18.
        const int dropped = CVtxScreenCreateChar::RollDice(6, 4, TRUE);
        ASSERT_GE(dropped, 3);
        ASSERT_LE(dropped, 18);
        sawLow |= three == 3;
        sawHigh |= three == 18;
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

// Rolls each race and class pair with forty seeds and checks the stored values against the tables.
// The bounds are checked on the bare roll, the sum on the values after adjustment.
TEST_F(CreateCharStepsTest, RolledAbilitiesKeepTheRacialLimitsAndSumToAtLeast75)
{
    // raceRow is the row in kRaces and differs from the game's race number: race 2 is row 1, and
    // race 5 is row 2.
    struct Case {
        uint8_t race;
        uint8_t cls;
        int raceRow;
        bool exceptional;
    };
    // Elf and human fighters get exceptional strength, a halfling fighter
    // and a mage do not.
    for (const Case& c : {Case{2, 2, 1, true}, Case{1, 2, 0, true}, Case{5, 2, 2, false}, Case{1, 1, 0, false}}) {
        SetSelector(c.race, c.cls);
        const RaceLimits& race = kRaces[c.raceRow];
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::srand(seed);
            // A leftover from an earlier roll; rolling anew has to bring it back to 0, as checked
            // below.
            m_screen->m_abilityPoints = 5;
            m_screen->RollAbilities(Character());
            CGameSprite& creature = *Character();
            int sum = 0;
            for (int a = 0; a < 6; ++a) {
                const int value = Record(creature, kRolled[a]);
                // Takes the racial adjustment off again to get the bare roll. An elf's stored
                // constitution of 16 with an adjustment of -1 was a roll of 17, just at the limit.
                const int roll = value - race.adjust[a];
                SCOPED_TRACE(testing::Message() << "race " << int(c.race) << " class " << int(c.cls) << " seed "
                                                << seed << " ability " << kColumns[a]);
                EXPECT_GE(roll, race.min[a]);
                EXPECT_LE(roll, race.max[a]);
                // The limits the screen keeps include the adjustment: 18 + 1 = 19 for an elf's
                // dexterity.
                EXPECT_EQ(m_screen->m_abilityMax[kLimitIndex[a]], race.max[a] + race.adjust[a]);
                // At least, and not equal, because a class minimum can lie above the race's: a
                // human fighter's strength starts at 9 where the race alone asks for 3.
                EXPECT_GE(m_screen->m_abilityMin[kLimitIndex[a]], race.min[a] + race.adjust[a]);
                sum += value;
            }
            // The class minimums: a fighter's strength, a mage's intelligence.
            EXPECT_GE(Record(creature, c.cls == 2 ? kStrength : kIntelligence), 9);
            EXPECT_GE(sum, 75);
            EXPECT_EQ(m_screen->m_abilityPoints, 0);
            const int extra = Record(creature, kExStrength);
            // Expected for every seed, whatever strength was rolled; it is the race and class that
            // decide here.
            if (c.exceptional) {
                EXPECT_GE(extra, 1);
                EXPECT_LE(extra, 100);
            } else {
                EXPECT_EQ(extra, 0);
            }
        }
    }
}

// A class minimum that no roll of the race can meet would roll forever: the
// roll settles on the highest values instead.
TEST_F(CreateCharStepsTest, ImpossibleLimitsEndTheRollAtTheHighestValues)
{
    // Race 1 with class 6 takes the human and paladin rows: strength must reach 25 but cannot pass
    // 18. Human adjustments are 0, so the highest rolls are stored as plain 18s.
    SetSelector(1, 6);
    std::srand(3);
    m_screen->RollAbilities(Character());
    for (uint32_t offset : kRolled)
        EXPECT_EQ(Record(*Character(), offset), 18);
}

// The store holds the abilities together with the points left to spend. Recalling abilities
// without their points would let a player gain or lose points by switching between rolls.
TEST_F(CreateCharStepsTest, AStoredRollComesBackAndAnEmptyOneDoesNothing)
{
    SetSelector(1, 2);
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupAbilities);
    CGameSprite& creature = *Character();
    // Opening rolled and emptied the store: recalling changes nothing.
    const uint8_t rolledStrength = Record(creature, kStrength);
    // No roll can produce this 4, as a fighter's minimum is 9; if it is still there after the
    // recall, nothing was written.
    Record(creature, kStrength) = 4;
    m_screen->RecallRoll(&creature);
    EXPECT_EQ(Record(creature, kStrength), 4);

    // Puts the rolled value back so that what gets stored next is a plausible roll, with charisma
    // and points set to values that can be recognised.
    Record(creature, kStrength) = rolledStrength;
    Record(creature, kCharisma) = 17;
    m_screen->m_abilityPoints = 2;
    m_screen->StoreRoll(&creature);
    // Spoils the abilities and the points after storing, so the values seen below can come from
    // nowhere but the store.
    Record(creature, kStrength) = 3;
    Record(creature, kCharisma) = 3;
    m_screen->m_abilityPoints = 0;
    m_screen->RecallRoll(&creature);
    EXPECT_EQ(Record(creature, kStrength), rolledStrength);
    EXPECT_EQ(Record(creature, kCharisma), 17);
    EXPECT_EQ(m_screen->m_abilityPoints, 2);

    // Done goes on to the next step.
    m_screen->m_currentStep = 4;
    // Two points are still unspent at this moment, and Done accepts that on the abilities pop-up.
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_currentStep, 5);
}

// The buttons are addressed by control number: 11 raises and 12 lowers stealth, 15 raises and 16
// lowers picking pockets, 17 raises opening locks. A point moves between the pool and the skill at
// each accepted press.
TEST_F(CreateCharStepsTest, ThiefSkillsSpendThirtyPointsBetweenTheBaseAnd100)
{
    SetSelector(1, 4);
    CGameSprite& creature = *Character();
    // Opening the pop-up has to replace this with the starting value.
    Record(creature, kStealth) = 50;
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupThiefSkills);
    // The starting skills of the rule tables are all 0.
    for (uint32_t offset : {kOpenLocks, kStealth, kFindTraps, kPickPockets})
        EXPECT_EQ(Record(creature, offset), 0);
    EXPECT_EQ(m_screen->m_thiefSkillPoints, 30);

    m_screen->AdjustThiefSkill(12, &creature); // lowering at the base does nothing
    EXPECT_EQ(Record(creature, kStealth), 0);
    EXPECT_EQ(m_screen->m_thiefSkillPoints, 30);

    // Twenty-five points go to stealth, leaving five. Of the ten presses that follow, five are
    // accepted and the other five find the pool empty.
    for (int n = 0; n < 25; ++n)
        m_screen->AdjustThiefSkill(11, &creature);
    for (int n = 0; n < 10; ++n)
        m_screen->AdjustThiefSkill(17, &creature);
    EXPECT_EQ(Record(creature, kStealth), 25);
    EXPECT_EQ(Record(creature, kOpenLocks), 5);
    EXPECT_EQ(m_screen->m_thiefSkillPoints, 0);
    // Done leads straight to the proficiencies and leaves the step alone; that pop-up is then
    // cancelled so the thief skills can be opened afresh.
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(CVtxScreenCreateChar::PopupProficiencies));
    m_screen->CancelPopup();

    // A skill at 100 rises no further; each lower gives a point back.
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupThiefSkills);
    // Opening has refilled the pool to 30. Writing the skill directly costs no points, which is
    // why lowering it once afterwards gives 31, more than the pool began with.
    Record(creature, kPickPockets) = 100;
    m_screen->AdjustThiefSkill(15, &creature);
    EXPECT_EQ(Record(creature, kPickPockets), 100);
    EXPECT_EQ(m_screen->m_thiefSkillPoints, 30);
    m_screen->AdjustThiefSkill(16, &creature);
    EXPECT_EQ(Record(creature, kPickPockets), 99);
    EXPECT_EQ(m_screen->m_thiefSkillPoints, 31);
    EXPECT_EQ(Record(creature, kFindTraps), 0);
}

// Positions run from 0 to 4, and scrolling or dragging beyond either end stops there. 0xFF in the
// record means that no enemy has been chosen yet.
TEST_F(CreateCharStepsTest, TheRacialEnemyListScrollsWithinItsRangeAndAFlatTrackMovesNothing)
{
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupRacialEnemy);
    EXPECT_EQ(Record(*Character(), kRacialEnemy), 0xFF);
    EXPECT_EQ(m_screen->m_racialEnemyPosition, 0);

    // Because length 0 already marks a scroll, a track of length zero is written as -1 and turned
    // back into 0 at the call.
    struct Step {
        const char* what;
        int arg, length; // length 0: a scroll by arg; else a drag by arg on that track
        int expected;
    };
    // The steps build on each other, each starting at the position the last one left: 0, 1, 4, 4,
    // 0, 0, 2, 2, 2, 4, 0. A drag maps the track onto the range, so 50 of 100 gives half of 4. The
    // flat tracks come while the position is 2, where a jump to either end would show.
    const Step steps[] = {
        {"arrow down", 1, 0, 1},        {"page down", 6, 0, 4},         {"arrow down at the end", 1, 0, 4},
        {"page up", -6, 0, 0},          {"arrow up at the top", -1, 0, 0},
        {"drag half way", 50, 100, 2},  {"drag on a flat track", 90, -1, 2}, {"drag on a negative track", 90, -5, 2},
        {"drag past the end", 300, 100, 4}, {"drag above the start", -20, 100, 0},
    };
    for (const Step& step : steps) {
        // A track of zero or negative length must be caught before it is used as a divisor; the
        // two flat-track rows reach that case.
        if (step.length == 0)
            m_screen->ScrollRacialEnemies(step.arg);
        else
            m_screen->DragRacialEnemyKnob(step.arg, step.length == -1 ? 0 : step.length);
        EXPECT_EQ(m_screen->m_racialEnemyPosition, step.expected) << step.what;
    }

    // Toggle 3 at position 4 gives the sixth choice.
    m_screen->ScrollRacialEnemies(6);
    // The scroll just before has put the list at its end, position 4. Scrolling alone does not
    // count as a choice.
    EXPECT_FALSE(m_screen->IsPopupComplete(CVtxScreenCreateChar::PopupRacialEnemy, Character()));
    m_screen->OnPopupChoice(3);
    EXPECT_EQ(Record(*Character(), kRacialEnemy), 111);
    // The toggles are four apart but the values are five apart, 111 and 116, so the enemies cannot
    // be worked out by adding the toggle to a base number. A second choice simply replaces the
    // first.
    m_screen->OnPopupChoice(7);
    EXPECT_EQ(Record(*Character(), kRacialEnemy), 116);
    m_screen->m_currentStep = 5;
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_currentStep, 6);
}

// Ranges 1 and 2 share one list: swatch 30 gives 36 + 30 = 66, then swatch 31 jumps to 21 and 33
// gives 23. Ranges 3 and 6 have lists of their own. -1 is the answer just past the end of a list,
// at swatch 34, 18 and 12.
TEST_F(CreateCharStepsTest, SwatchColoursFollowTheRangeBeingEdited)
{
    struct Case {
        uint8_t range;
        uint32_t swatch;
        int colour;
    };
    const Case cases[] = {
        {1, 0, 36},  {2, 30, 66}, {1, 31, 21},  {2, 33, 23}, {1, 34, -1},  {3, 0, 83},  {3, 1, 107},
        {3, 9, 16},  {3, 17, 105}, {3, 18, -1}, {6, 0, 79},  {6, 6, 111},  {6, 11, 82}, {6, 12, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVtxScreenCreateChar::GetSwatchColour(c.range, c.swatch), c.colour)
            << "range " << int(c.range) << " swatch " << c.swatch;
}

// Two pop-ups work together through m_colourRange: the first sets it, the second uses it to find
// both the list of colours and the byte to write.
TEST_F(CreateCharStepsTest, AColourPartOpensTheSwatchesAndASwatchWithAColourIsTaken)
{
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupColourParts);
    m_screen->OnPopupChoice(3); // the part of range 3
    EXPECT_EQ(m_screen->m_colourRange, 3);
    ASSERT_EQ(TopPopup(), static_cast<uint32_t>(CVtxScreenCreateChar::PopupColours));
    // Kept to show that a swatch without a colour leaves the byte alone as well as the pop-up
    // open.
    const uint8_t before = Record(*Character(), kColours + 3);
    m_screen->OnPopupChoice(18); // no colour: nothing happens
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(CVtxScreenCreateChar::PopupColours));
    EXPECT_EQ(Record(*Character(), kColours + 3), before);
    // Swatch 1 of range 3 is colour 107. Taking it closes the swatches and uncovers the parts,
    // ready for another one.
    m_screen->OnPopupChoice(1);
    EXPECT_EQ(Record(*Character(), kColours + 3), 107);
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(CVtxScreenCreateChar::PopupColourParts));
}

// The upper bound is 8 and the lower one is m_firstStep rather than 0, so a character that was let
// in at a later step cannot go back before it.
TEST_F(CreateCharStepsTest, StepsMoveWithinTheirBoundsAndPickTheirPopups)
{
    m_screen->m_firstStep = 2;
    m_screen->m_currentStep = 7;
    // The first call goes from 7 to 8, the second must stay there.
    m_screen->NextStep();
    m_screen->NextStep();
    EXPECT_EQ(m_screen->m_currentStep, 8);
    m_screen->m_currentStep = 3;
    // The same pattern downwards: from 3 to 2, then held at the first step.
    m_screen->OnBackButton();
    m_screen->OnBackButton();
    EXPECT_EQ(m_screen->m_currentStep, 2);
    m_screen->PreviousStep();
    EXPECT_EQ(m_screen->m_currentStep, 2);

    struct Case {
        int step;
        uint8_t cls;
        uint32_t popup;
    };
    using S = CVtxScreenCreateChar;
    // Step 5 is the one that depends on the class: classes 4 and 15 start with the thief skills,
    // the other classes listed go straight to the proficiencies.
    const Case cases[] = {
        {0, 2, S::PopupGender},         {1, 2, S::PopupRace},          {2, 2, S::PopupClass},
        {3, 2, S::PopupAlignment},      {4, 2, S::PopupAbilities},     {5, 2, S::PopupProficiencies},
        {5, 17, S::PopupProficiencies}, {5, 4, S::PopupThiefSkills},   {5, 15, S::PopupThiefSkills},
        {5, 5, S::PopupProficiencies},  {5, 18, S::PopupProficiencies}, {6, 2, S::PopupColourParts},
        {7, 2, S::PopupName},
    };
    for (const Case& c : cases) {
        SetSelector(1, c.cls);
        for (uint32_t offset : {kOpenLocks, kStealth, kFindTraps, kPickPockets})
            Record(*Character(), offset) = 40;
        m_screen->m_currentStep = c.step;
        // The call does more than answer: at step 5 it resets the thief skills of classes 5 and
        // 18. The 40 written before each case makes that visible, and shows that the other cases
        // leave the skills alone.
        EXPECT_EQ(m_screen->GetStepPopup(Character()), c.popup) << "step " << c.step << " class " << int(c.cls);
        // A bard or ranger keeps only its class skill (the tables give 0).
        const bool cleared = c.step == 5 && (c.cls == 5 || c.cls == 18);
        EXPECT_EQ(Record(*Character(), kFindTraps), cleared ? 0 : 40);
    }
}

// Gender, the pop-up after it, race and class, each through the step
// button, a choice and Done; Done is refused until a choice is made.
TEST_F(CreateCharStepsTest, TheFirstStepsRunThroughTheirPopups)
{
    using S = CVtxScreenCreateChar;
    // From here on the test drives the screen as a player would, and the step number moves when
    // the last pop-up of a step is done.
    m_screen->m_currentStep = 0;
    m_screen->OnStepButton();
    ASSERT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupGender));
    EXPECT_EQ(Type().m_gender, 0);
    // With gender still 0 the pop-up stays up.
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupGender));
    m_screen->OnPopupChoice(3);
    EXPECT_EQ(Type().m_gender, 2);
    m_screen->OnPopupDone(CString());
    // Gender has a second pop-up in the same step, so the step is still 0 here and becomes 1 at
    // the next Done.
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupAfterGender));
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_currentStep, 1);

    m_screen->OnStepButton();
    ASSERT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupRace));
    // The choice numbers begin at 2, so 6 picks the fifth entry of the list, race 5.
    m_screen->OnPopupChoice(6); // races 1, 2, 3, 6, 5, 4
    EXPECT_EQ(Type().m_race, 5);
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(m_screen->m_currentStep, 2);

    m_screen->OnStepButton();
    ASSERT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupClass));
    EXPECT_EQ(Type().m_class, 0);
    // Counted from 2 as well: choice 9 is the eighth and last class of the list, 5.
    m_screen->OnPopupChoice(9); // classes 2, 12, 6, 3, 11, 1, 4, 5
    EXPECT_EQ(Type().m_class, 5);
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_currentStep, 3);
    // The rebuild gave the bard halfling woman her animation and the
    // default colours.
    CGameSprite& creature = *Character();
    // The two bytes are joined low byte first. Class 5, race 5 and gender 2 give 0x6313; the
    // rebuild runs once the class is known, as the id depends on all three.
    EXPECT_EQ(Record(creature, kAnimationId) | (Record(creature, kAnimationId + 1) << 8), 0x6313);
    const uint8_t defaults[] = {30, 54, 52, 12, 23, 30, 0};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(Record(creature, kColours + n), defaults[n]) << n;
}

// The school pop-up lies on top of the class pop-up. One Done on the upper one must finish both,
// or the player would be left on a class pop-up already answered.
TEST_F(CreateCharStepsTest, AMageSchoolMakesAMageOfThatSchoolAndClosesBothPopups)
{
    using S = CVtxScreenCreateChar;
    SetSelector(1, 0);
    m_screen->m_currentStep = 2;
    m_screen->OnStepButton();
    // Choice 11 is no class of its own; it opens the schools.
    m_screen->OnPopupChoice(11);
    ASSERT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupMageSchool));
    EXPECT_FALSE(m_screen->IsPopupComplete(S::PopupMageSchool, Character()));
    // Choices count from 2 here too: 2 is 0x40, 3 is 0x80 and 4 is 0x100. The choice sets the
    // class and the kit together.
    m_screen->OnPopupChoice(4); // kits 0x40, 0x80, 0x100, ...
    EXPECT_EQ(Type().m_class, 1);
    EXPECT_EQ(Record(*Character(), kKit) | (Record(*Character(), kKit + 1) << 8), 0x100);
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_currentStep, 3);
}

// In these cases the hexadecimal digits add up separately: the third-lowest follows the class,
// 0x10 is added for gender 2, and the lowest follows the race. Class 2, race 2, gender 2 gives
// 0x6000 + 0x100 + 0x10 + 1 = 0x6111. Races 2 and 3 share a digit, as do 4 and 6.
TEST_F(CreateCharStepsTest, CreationAnimationsComeFromClassRaceAndGender)
{
    struct Case {
        uint8_t cls, race, gender;
        uint16_t id;
    };
    const Case cases[] = {
        {1, 1, 1, 0x6200}, {2, 2, 2, 0x6111},  {18, 3, 1, 0x6101}, {3, 4, 1, 0x6002},
        {15, 6, 2, 0x6012}, {4, 5, 1, 0x6303}, {13, 1, 2, 0x6310},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVtxScreenCreateChar::GetCreationAnimationId(c.cls, c.race, c.gender), c.id)
            << int(c.cls) << "/" << int(c.race) << "/" << int(c.gender);
}

// The dual-class bits name the class the creature had first. Undoing turns the combined class back
// into that one and clears those bits, while other bits such as 0x800 are kept.
TEST_F(CreateCharStepsTest, UndoingTheDualClassFlagsGivesTheFirstClassBack)
{
    struct Case {
        uint8_t cls;
        uint32_t flags;
        uint8_t expected;
        uint32_t flagsAfter;
    };
    // With class 7 the bit 0x010 gives class 1 and 0x008 gives class 2; when both are set, as in
    // 0x018, the result is class 1. The last row, 0x806, has bits on both sides of the dual-class
    // ones and must come through unchanged.
    const Case cases[] = {
        {7, 0x810, 1, 0x800}, {7, 0x008, 2, 0},   {7, 0x018, 1, 0},    {8, 0x020, 3, 0},
        {13, 0x010, 1, 0},    {15, 0x040, 4, 0},  {16, 0x080, 11, 0},  {18, 0x020, 3, 0},
        // Flags that name neither class of the row, and a class of no row:
        // the class stays and the bits go.
        {7, 0x100, 7, 0},     {2, 0x008, 2, 0},
        // No dual-class bit: nothing changes.
        {7, 0x806, 7, 0x806},
    };
    for (const Case& c : cases) {
        SetSelector(1, c.cls);
        SetRecord32(*Character(), kFlags, c.flags);
        CVtxScreenCreateChar::UndoDualClass(Character());
        EXPECT_EQ(Type().m_class, c.expected) << int(c.cls) << " 0x" << std::hex << c.flags;
        EXPECT_EQ(Record32(*Character(), kFlags), c.flagsAfter) << int(c.cls) << " 0x" << std::hex << c.flags;
    }
}

// Cleaning comes before the device check: "a.u.x" first becomes "aux" and then gets its
// underscore. The comparison ignores case but covers the whole name, so "aux1" stays as it is, and
// the letters keep the case they were typed in. Nothing but dots leaves an empty name.
TEST_F(CreateCharStepsTest, ExportNamesLoseUnsafeCharactersAndDeviceNamesGetAnUnderscore)
{
    struct Case {
        const char* entry;
        const char* name;
    };
    const Case cases[] = {
        {"  Harold ", "Harold"},   {"Ha.r?o:l<d>", "Harold"}, {"a|b*c/d\\e\"f", "abcdef"},
        {"aux", "aux_"},           {"CON", "CON_"},           {" Prn ", "Prn_"},
        {"a.u.x", "aux_"},         {"aux1", "aux1"},          {"nul", "nul"},
        {"...", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(static_cast<LPCSTR>(CVtxScreenCreateChar::MakeExportName(c.entry)), c.name) << c.entry;
}

// The export writes the creature under the cleaned name; importing that
// file replaces the creature, and without a session the creation goes on
// at step 6.
TEST_F(CreateCharStepsTest, AnExportedCharacterImportsAsTheNewCreature)
{
    // The rig does not make this folder, and the export needs it to write into.
    std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "characters");
    Character()->m_name = "Wren";
    SetRecord32(*Character(), 0x08, 0xFFFFFFFF); // no name reference: the stored name is the name
    // Carries a dual-class bit, 0x008, besides 0x800. Had the import undone the dual class, 0x800
    // alone would be left.
    SetRecord32(*Character(), kFlags, 0x808);
    // The entry is trimmed, loses its dot and then matches a device name: " con. " becomes "con"
    // and then "con_".
    m_screen->ExportCharacter(" con. ");
    EXPECT_TRUE(CharacterFileExists("con_.CHR"));

    const int32_t oldId = m_screen->m_characterId;
    m_screen->m_currentStep = 3;
    // The import takes the bare name, without folder or extension.
    m_screen->ImportCharacter("con_");
    ASSERT_NE(m_screen->m_characterId, oldId);
    // The old creature is gone from the game, not just from the screen, so the pointers and
    // references a caller took from it before the import must not be used again.
    EXPECT_EQ(Creature(oldId), nullptr);
    ASSERT_NE(Character(), nullptr);
    EXPECT_STREQ(static_cast<LPCSTR>(Character()->m_name), "Wren");
    // All three import permissions count as set: the flags are kept.
    EXPECT_EQ(Record32(*Character(), kFlags), 0x808u);
    EXPECT_EQ(m_screen->m_currentStep, 6);
    // The first step moves along with the current one, so Back cannot return to steps the imported
    // character has already settled.
    EXPECT_EQ(m_screen->m_firstStep, 6);

    // A name with no file leaves no creature and the steps as they were.
    m_screen->m_currentStep = 2;
    m_screen->ImportCharacter("nobody");
    // The previous creature is given up even though no new one came in its place. Code that runs
    // after an import has to allow for Character() being null.
    EXPECT_EQ(m_screen->m_characterId, -1);
    EXPECT_EQ(m_screen->m_currentStep, 2);
    // Without a creature there is nothing to export.
    EXPECT_DEATH(m_screen->ExportCharacter("wren"), "Assertion failed");
}

// The list of character files lives as long as the pop-up: opening makes it, and a completed Done
// drops it and sets the pointer to null.
TEST_F(CreateCharStepsTest, TheExportPopupEndsTheCreation)
{
    std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "characters");
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupExport);
    ASSERT_NE(m_screen->m_characterFileList, nullptr);
    // An empty name is refused.
    m_screen->OnPopupDone("   ");
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(CVtxScreenCreateChar::PopupExport));
    m_screen->OnPopupDone("prn");
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_characterFileList, nullptr);
    // Mode 0 is what the screen is left with once a creation is over; BeginNewCharacter had set it
    // to 1.
    EXPECT_EQ(m_screen->m_mode, 0);
    EXPECT_TRUE(CharacterFileExists("prn_.CHR"));
}

// The index wraps both ways round the number of names for the gender: 0 - 1 becomes 11 of 12, 11 +
// 1 becomes 0, and a step of 25 through 20 names ends at 5.
TEST_F(CreateCharStepsTest, PictureNamesStepRoundTheGendersTable)
{
    EXPECT_EQ(CVtxScreenCreateChar::GetPictureNameCount(1), 20);
    EXPECT_EQ(CVtxScreenCreateChar::GetPictureNameCount(2), 12);
    m_screen->m_pictureNameIndex = 0;
    m_screen->StepPictureName(-1, 2);
    EXPECT_EQ(m_screen->m_pictureNameIndex, 11);
    m_screen->StepPictureName(1, 2);
    EXPECT_EQ(m_screen->m_pictureNameIndex, 0);
    m_screen->StepPictureName(25, 1);
    EXPECT_EQ(m_screen->m_pictureNameIndex, 5);
    for (uint8_t gender : {1, 2}) {
        // Walks the whole table of each gender, so a name added later is held to the same form:
        // four to eight characters, ending in G.
        for (int n = 0; n < CVtxScreenCreateChar::GetPictureNameCount(gender); ++n) {
            m_screen->m_pictureNameIndex = n;
            const std::string name = static_cast<LPCSTR>(m_screen->GetPictureName(gender));
            EXPECT_GE(name.size(), 4u) << name;
            EXPECT_LE(name.size(), 8u) << name;
            EXPECT_EQ(name.back(), 'G') << name;
        }
    }
}

// The default set has thirteen samples; each press moves to the next and
// the round wraps to the first.
TEST_F(CreateCharStepsTest, TheDefaultSamplesCycleThroughTheirEntries)
{
    m_screen->m_soundSetChoice = 0;
    m_screen->m_soundSampleLetter = 0;
    // The letter moves on before the sample is played, so the first press gives 1 and not 0; entry
    // 0 comes round after 12.
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 1};
    for (int letter : expected) {
        m_screen->PlayNextSample(Character());
        EXPECT_EQ(m_screen->m_soundSampleLetter, letter);
    }
    // A letter left beyond the round by a listed set starts it again.
    m_screen->m_soundSampleLetter = 20;
    // The next letter is taken modulo the thirteen samples: 20 + 1 = 21, less 13 is 8. The round
    // is entered in the middle and not at its first sample.
    m_screen->PlayNextSample(Character());
    EXPECT_EQ(m_screen->m_soundSampleLetter, 8);
}

// The creature is a woman, gender 2, so its entries have to come from the 2000 column of CHARSND.
// The choice is kept by the screen and written to the creature at Done.
TEST_F(CreateCharStepsTest, ChoosingASoundSetFillsTheEntriesAndClearsEntry74)
{
    SetSelector(1, 2, 2);
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupSoundSet);
    ASSERT_NE(m_screen->m_soundSetList, nullptr);
    // Opening the list does not choose a set, so Done would be refused at this point.
    EXPECT_FALSE(m_screen->IsPopupComplete(CVtxScreenCreateChar::PopupSoundSet, Character()));
    m_screen->OnPopupChoice(0); // the default set
    // A name left from an earlier set. The default set works through the entries alone, so Done
    // must empty it.
    Character()->m_voiceSet = CResourceName("OLDSET");
    m_screen->m_currentStep = 6;
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_soundSetList, nullptr);
    EXPECT_EQ(m_screen->m_currentStep, 7);
    // The first and the last entry are checked to show that the copy covers all hundred rows.
    EXPECT_EQ(Record32(*Character(), kSoundSet), 2000u);
    EXPECT_EQ(Record32(*Character(), kSoundSet + 4 * 99), 2099u);
    // The table does have a value for this row, 2074, so the cleared entry is the work of the
    // screen and not a gap in the table.
    EXPECT_EQ(Record32(*Character(), kSoundSet + 4 * 74), 0xFFFFFFFFu);
    EXPECT_TRUE(Character()->m_voiceSet.IsEmpty());
}

// Mode 5 must return before either purse is touched. In mode 1 the call sets the creature's gold
// and also resets the party's gold, so it is not to be run on a party whose gold should stay.
TEST_F(CreateCharStepsTest, StartingGoldIsLeftAloneInAnAbilityIncrease)
{
    Character()->SetGold(50);
    m_game->SetPartyGold(7);
    m_screen->m_mode = 5;
    m_screen->SetStartingGold(Character());
    EXPECT_EQ(Character()->GetGold(), 50u);
    EXPECT_EQ(m_game->GetPartyGold(), 7);
    m_screen->m_mode = 1;
    m_screen->SetStartingGold(Character());
    // The rule tables give no starting gold yet.
    EXPECT_EQ(Character()->GetGold(), 0u);
    EXPECT_EQ(m_game->GetPartyGold(), 0);
}

// Counts outside 1 to 19 write no line at all, not even one without pluses.
TEST_F(CreateCharStepsTest, AProficiencyLineHasOnePlusPerLevelFrom1To19)
{
    auto* pArea = Control<CUIControlTextArea>(0, fixtures::kCgHelpArea);
    ASSERT_NE(pArea, nullptr);
    for (int count : {0, 20, -1, 3, 19}) {
        // The area is shared by all the counts, so it is emptied first; otherwise the pluses of
        // earlier lines would be added to the count.
        pArea->RemoveAll();
        m_screen->WriteProficiencyLine(pArea, 0xFFFFFFFF, count);
        const std::string text = AreaText(0, fixtures::kCgHelpArea);
        if (count < 1 || count > 19)
            EXPECT_EQ(text, "") << count;
        else
            EXPECT_EQ(std::count(text.begin(), text.end(), '+'), count) << text;
    }
}

// Works from the three permission bits. Without bit 0 the character is kept whole. Bit 0 without
// bit 1 makes it new and sends it to step 5. Bits 0 and 1 keep it but set the starting gold,
// unless bit 2 is there too.
TEST_F(CreateCharStepsTest, ImportPermissionsDecideWhatAnImportedCharacterKeeps)
{
    struct Case {
        uint8_t bits;
        int step;
        bool goldApplied;
        bool madeNew; // dual class undone, starting values, rebuild
    };
    // The gold of a character made new is still 50 here although it will be replaced: starting
    // gold is given later, when step 5 is finished.
    const Case cases[] = {
        {0, 6, false, false}, {6, 6, false, false}, {3, 6, true, false},
        {7, 6, false, false}, {1, 5, false, true},  {5, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << int(c.bits));
        SetSelector(1, 7);
        CGameSprite& creature = *Character();
        // Class 7 with bit 0x10 goes back to class 1 when the dual class is undone. That clears
        // the bit, and the 0x800 expected afterwards is set while the character is made new.
        SetRecord32(creature, kFlags, 0x10);
        // A value the rebuild would not produce. It survives if no rebuild ran; otherwise class 1,
        // race 1 and gender 1 give 0x6200.
        SetRecord16(creature, kAnimationId, 0x1234);
        creature.SetGold(50);
        m_screen->m_mode = 1;
        m_screen->m_abilityPoints = 0;
        m_screen->m_currentStep = 2;
        m_screen->m_firstStep = 0;
        // Works on the creature in place, unlike ImportCharacter, so the reference stays good for
        // the checks below.
        m_screen->ApplyImportPermissions(&creature, c.bits);
        EXPECT_EQ(m_screen->m_currentStep, c.step);
        EXPECT_EQ(m_screen->m_firstStep, c.step);
        EXPECT_EQ(creature.GetGold(), c.goldApplied ? 0u : 50u);
        EXPECT_EQ(Type().m_class, c.madeNew ? 1 : 7);
        EXPECT_EQ(Record32(creature, kFlags), c.madeNew ? 0x800u : 0x10u);
        EXPECT_EQ(m_screen->m_abilityPoints, c.madeNew ? 21 : 0);
        EXPECT_EQ(Record(creature, kAnimationId) | (Record(creature, kAnimationId + 1) << 8),
                  c.madeNew ? 0x6200 : 0x1234);
    }
}

// Trimming touches the ends alone; the space between the two words is kept. Text made of blanks is
// refused like an empty one.
TEST_F(CreateCharStepsTest, TheNamePopupNamesTheCreatureWithItsTrimmedText)
{
    m_screen->m_currentStep = 7;
    m_screen->OnStepButton();
    ASSERT_EQ(TopPopup(), static_cast<uint32_t>(CVtxScreenCreateChar::PopupName));
    m_screen->OnPopupDone("  ");
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(CVtxScreenCreateChar::PopupName));
    m_screen->OnPopupDone("  Odo Brightwater ");
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_currentStep, 8);
    // The name reference has to be taken out as well, as the stored name is used when there is no
    // reference.
    EXPECT_EQ(Record32(*Character(), 0x08), 0xFFFFFFFFu);
    EXPECT_STREQ(static_cast<LPCSTR>(Character()->GetName()), "Odo Brightwater");
}

// Runs like the mage school: choice 10 on the class pop-up opens a second one above it, and a
// single Done there closes both and ends the step.
TEST_F(CreateCharStepsTest, AMultiClassReplacesTheClassAndClosesBothPopups)
{
    using S = CVtxScreenCreateChar;
    SetSelector(3, 0);
    m_screen->m_currentStep = 2;
    m_screen->OnStepButton();
    m_screen->OnPopupChoice(10);
    ASSERT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupMultiClass));
    // A single class does not finish the multi-class pop-up.
    EXPECT_FALSE(m_screen->IsPopupComplete(S::PopupMultiClass, Character()));
    // Again counted from 2, so 4 is the third entry of the list, class 7.
    m_screen->OnPopupChoice(4); // classes 9, 8, 7, 13, ...
    EXPECT_EQ(Type().m_class, 7);
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_currentStep, 3);
    // The rebuild ran with the combined class: class 7 adds 0x100, and race 3 has the lowest digit
    // 1.
    EXPECT_EQ(Record(*Character(), kAnimationId) | (Record(*Character(), kAnimationId + 1) << 8), 0x6101);
}

// Without proficiency points to give (the tables give none), Done goes on
// by class: to the mage spells, the priest spells, the racial enemy, or the
// next step with the starting gold.
TEST_F(CreateCharStepsTest, TheProficiencyDoneLeadsOnByClass)
{
    using S = CVtxScreenCreateChar;
    // next is the pop-up expected after Done, or 0 when the step is finished and none follows.
    struct Case {
        uint8_t cls;
        uint32_t next;
    };
    const Case cases[] = {
        {1, S::PopupMageSpells},   {13, S::PopupMageSpells},  {17, S::PopupMageSpells},
        {3, S::PopupPriestMemory}, {16, S::PopupPriestMemory}, {18, S::PopupPriestMemory},
        {12, S::PopupRacialEnemy}, {2, 0},                     {6, 0},
    };
    for (const Case& c : cases) {
        SetSelector(1, c.cls);
        // Marks the creature: the gold stays 40 while further pop-ups of the step are to come and
        // drops to the starting gold, 0 here, when the step ends.
        Character()->SetGold(40);
        m_screen->m_mode = 1;
        m_screen->m_currentStep = 5;
        m_screen->OpenStepPopup(S::PopupProficiencies);
        // Holds the premise of the test: with points to spend, Done would not have to lead on.
        EXPECT_EQ(Character()->GetProficiencyPoints(), 0);
        m_screen->OnPopupDone(CString());
        EXPECT_EQ(TopPopup(), c.next) << int(c.cls);
        EXPECT_EQ(m_screen->m_currentStep, c.next == 0 ? 6 : 5) << int(c.cls);
        EXPECT_EQ(Character()->GetGold(), c.next == 0 ? 0u : 40u) << int(c.cls);
        // Closes what the case left open, one pop-up per call, so the next case starts from an
        // empty stack.
        while (m_screen->GetTopPopup() != nullptr)
            m_screen->CancelPopup();
    }
}

// A choice is a toggle on the creature's list of known spells, and m_spellPicks counts what may
// still be taken. Choice n stands for spell n + 1 of the first level: choice 0 is SPWI101 and
// choice 4 is SPWI105.
TEST_F(CreateCharStepsTest, MageSpellChoicesSpendAndReturnPicks)
{
    using S = CVtxScreenCreateChar;
    SetSelector(1, 1);
    CGameSprite& creature = *Character();
    creature.AddKnownMageSpell(CResourceName("SPWI205"), 0);
    m_screen->OpenStepPopup(S::PopupMageSpells);
    // Opening the pop-up forgets the spells known before, so the picks always start from an empty
    // list. FindKnownMageSpell answers -1 for a spell that is not known, and 0 is a valid
    // position.
    EXPECT_EQ(creature.FindKnownMageSpell(CResourceName("SPWI205"), 0), -1);
    EXPECT_EQ(m_screen->m_spellPicks, 2);

    m_screen->ToggleMageSpellChoice(0, &creature);
    EXPECT_GE(creature.FindKnownMageSpell(CResourceName("SPWI101"), 0), 0);
    EXPECT_EQ(m_screen->m_spellPicks, 1);
    m_screen->ToggleMageSpellChoice(0, &creature); // unchoosing gives the pick back
    EXPECT_EQ(creature.FindKnownMageSpell(CResourceName("SPWI101"), 0), -1);
    EXPECT_EQ(m_screen->m_spellPicks, 2);
    // These two use up both picks. The two calls after them must change neither the list nor the
    // count, the first for want of picks and the second because the choice is out of range.
    m_screen->ToggleMageSpellChoice(1, &creature);
    m_screen->ToggleMageSpellChoice(4, &creature);
    m_screen->ToggleMageSpellChoice(2, &creature); // no picks left
    m_screen->ToggleMageSpellChoice(5, &creature); // past the table's five
    EXPECT_EQ(m_screen->m_spellPicks, 0);
    EXPECT_GE(creature.FindKnownMageSpell(CResourceName("SPWI105"), 0), 0);
    EXPECT_EQ(creature.FindKnownMageSpell(CResourceName("SPWI103"), 0), -1);
    EXPECT_EQ(creature.FindKnownMageSpell(CResourceName("SPWI106"), 0), -1);
    // Done is accepted with no picks left and goes on to memorising within the same step.
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), static_cast<uint32_t>(S::PopupMageMemory));
    while (m_screen->GetTopPopup() != nullptr)
        m_screen->CancelPopup();

    // A mage of a school has three picks.
    SetRecord16(creature, kKit, 0x200);
    // The kit written by SetSelector gave two picks; with 0x200 in its place opening gives three.
    m_screen->OpenStepPopup(S::PopupMageSpells);
    EXPECT_EQ(m_screen->m_spellPicks, 3);
}

// Two characters are exported from the same creature under different names, so the name inside the
// file tells which one was imported.
TEST_F(CreateCharStepsTest, TheImportPopupListsTheCharacterFilesAndImportsTheChosenOne)
{
    std::filesystem::create_directories(std::filesystem::path(m_dir.Path()) / "characters");
    SetRecord32(*Character(), 0x08, 0xFFFFFFFF);
    Character()->m_name = "Bram";
    m_screen->ExportCharacter("bram");
    Character()->m_name = "Ash";
    m_screen->ExportCharacter("ash");
    // The list must leave this file out, so that two names remain below.
    m_dir.WriteFile("characters/toolongname.chr", "x");

    // Opened after the files are written, because the list is filled at the opening.
    m_screen->OpenStepPopup(CVtxScreenCreateChar::PopupImport);
    ASSERT_NE(m_screen->m_characterFileList, nullptr);
    std::vector<std::string> names;
    for (POSITION pos = m_screen->m_characterFileList->GetHeadPosition(); pos != nullptr;)
        names.emplace_back(static_cast<LPCSTR>(m_screen->m_characterFileList->GetNext(pos)));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_FALSE(m_screen->IsPopupComplete(CVtxScreenCreateChar::PopupImport, Character()));
    // The test does not count on the order of the list: it looks where "bram" stands, in any case
    // of letters, and chooses that place.
    const uint32_t bram = static_cast<CString>(names[0].c_str()).CompareNoCase("bram") == 0 ? 0 : 1;
    m_screen->OnPopupChoice(bram);
    m_screen->OnPopupDone(CString());
    EXPECT_EQ(TopPopup(), 0u);
    EXPECT_EQ(m_screen->m_characterFileList, nullptr);
    ASSERT_NE(Character(), nullptr);
    // The creature in place before the import was called "Ash", so this name can only have come
    // from the file.
    EXPECT_STREQ(static_cast<LPCSTR>(Character()->m_name), "Bram");
    EXPECT_EQ(m_screen->m_currentStep, 6);
}

// Puts items into several slots across the equipment and expects them all gone, save the one in
// slot 10.
TEST_F(CreateCharStepsTest, StrippingLeavesNoGoldAndOnlyTheDefaultWeaponSlot)
{
    CGameSprite& creature = *Character();
    creature.SetGold(30);
    // Fills a slot only when it is empty, so an item the creature already carries is not
    // overwritten and lost.
    for (int slot : {1, 10, 22, 41, 46})
        if (creature.m_equipment.m_items[slot] == nullptr)
            creature.m_equipment.m_items[slot] = new CItem();
    // The pointer is kept to show that slot 10 still holds the very same item and not a new one.
    CItem* pDefault = creature.m_equipment.m_items[10];
    m_screen->StripCharacter(&creature);
    EXPECT_EQ(creature.GetGold(), 0u);
    // Goes through all the slots and not just the ones filled above, so items that came with the
    // creature have to be gone too.
    for (int slot = 0; slot < CGameSpriteEquipment::NUM_SLOTS; ++slot)
        EXPECT_EQ(creature.m_equipment.m_items[slot], slot == 10 ? pDefault : nullptr) << slot;
}
