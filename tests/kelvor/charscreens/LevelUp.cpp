// The record screen's level-up: the gains it shows and gives, Cancel taking
// everything back, and Done keeping exactly one level-up's gains.
#include "kelvor/charscreens/CharacterRig.h"

#include "fixtures/TwoDaWriter.h"

#include "effect/CGameEffect.h"
#include "game/CVariableHash.h"
#include "message/CMessage.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace leveluptest {

// A creature that is no main character (its animation is not one of the
// protagonist's), so that its levels are those of its class combination.
constexpr uint16_t kPlainAnimation = fixtures::DemoArea::TownsfolkAnimation;
constexpr uint32_t kExperiencePerLevel = 1000;
// Creature-file offsets the level-up reads or writes.
constexpr uint32_t kFormByte = 0x23F;
constexpr uint32_t kMageExperience = 0x29C;

uint32_t ExperienceFor(uint32_t level)
{
    return kExperiencePerLevel * (level - 1);
}

} // namespace leveluptest

class LevelUpTest : public CharacterRigTest {
protected:
    using Member = characterrig::Member;

    // A party member's experience stops at its class's "xpcap" cell: the
    // members here may reach level 20 of every class. The file is there
    // before the rig indexes the override folder.
    LevelUpTest()
    {
        fixtures::TwoDaWriter cap("-1");
        cap.Columns({"VALUE"});
        for (const char* key : {"MAGE", "FIGHTER", "CLERIC", "THIEF", "BARD", "PALADIN", "FIGHTER_MAGE",
                                "FIGHTER_CLERIC", "FIGHTER_THIEF", "FIGHTER_MAGE_THIEF", "DRUID", "RANGER",
                                "MAGE_THIEF", "CLERIC_MAGE", "CLERIC_THIEF", "FIGHTER_DRUID", "FIGHTER_MAGE_CLERIC",
                                "CLERIC_RANGER"})
            cap.Row(key, {"1000000"});
        m_dir.WriteFile("override/xpcap.2DA", cap.Text());
    }
    void SetUp() override
    {
        CharacterRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_game->m_ruleTables.xpcap.Load(CResourceName());
        m_game->m_ruleTables.xpcap.Load("xpcap");
        ASSERT_EQ(m_game->m_ruleTables.GetExperienceCap(CAIObjectType(0, 0, 0, 2)), 1000000);
    }
    // A member in the next party slot, selected on the record screen.
    CGameSprite* Add(const Member& m)
    {
        const int16_t slot = m_game->m_partyCount;
        const int32_t id = AddMember(m);
        if (id < 0)
            return nullptr;
        m_screen->m_selectedMember = slot;
        // Settled: the constitution bonus is in the maximum hit points.
        CGameSprite* pCreature = Creature(id);
        pCreature->m_effectsDirty = TRUE;
        pCreature->ProcessStateChanges();
        return pCreature;
    }
    // Opens pop-up 4 through the pop-up stack; without one, runs its
    // initialisation alone.
    void Open(CGameSprite* pCreature)
    {
        m_screen->OpenPopup(CVtxScreenCharacter::PanelLevelUp, pCreature);
        if (m_screen->GetTopPopup() == nullptr) {
            m_screen->InitLevelUp(pCreature);
            m_screen->RefreshLevelUpPopup(pCreature);
        }
    }
    void Cancel(CGameSprite* pCreature)
    {
        if (m_screen->GetTopPopup() != nullptr)
            m_screen->OnPopupCancel();
        else
            m_screen->OnLevelUpCancel(pCreature);
    }
    void Done(CGameSprite* pCreature)
    {
        if (m_screen->GetTopPopup() != nullptr)
            m_screen->OnPopupDone();
        else
            m_screen->OnLevelUpDone(pCreature);
    }
    std::string Lines() { return AreaText(CVtxScreenCharacter::PanelLevelUp, 3); }
    // The number of the hit-point line, -1 without one.
    int32_t HitPointGainShown()
    {
        for (const std::string& line : AreaStrings(CVtxScreenCharacter::PanelLevelUp, 3)) {
            const size_t at = line.find(" " + Text(38713));
            if (at != std::string::npos)
                return std::stoi(line.substr(0, at));
        }
        return -1;
    }
    static std::string Gain(int32_t n, uint32_t ref) { return "+" + std::to_string(n) + " " + Text(ref); }

    CGameVariable* Specialist() { return m_game->GetVariables()->FindVariable("Specialist"); }
    void SetSpecialist(int32_t value)
    {
        CGameVariable variable;
        variable.SetName("SPECIALIST");
        variable.m_type = 0;
        variable.m_intValue = value;
        ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    }
    static int32_t MageSlots(CGameSprite& creature, int32_t level)
    {
        const CMemorizationInfo* pInfo = creature.m_memorizationMage[level];
        return pInfo != nullptr ? pInfo->m_memorizable : 0;
    }
    std::vector<CMessageCreateItemInSlot*> QueuedWeapons()
    {
        return screenrig::QueuedOf<CMessageCreateItemInSlot>(m_app->m_cMessageQueue);
    }
};

// The companions' weapon skill grows by one level for each threshold the
// first class level reaches, and the text names the gain. (Six party slots:
// the cases come in two parts.)
namespace leveluptest {
struct CompanionCase {
    const char* script;
    uint8_t from;
    uint32_t to;
    int32_t slot;
    int32_t gain;
    uint32_t label;
};
constexpr CompanionCase kCompanionCases[2][4] = {
    {{"ALDRIC", 4, 11, 0, 3, 64190}, {"ALDRIC", 5, 7, 0, 0, 64190}, {"ALDRIC", 7, 8, 0, 1, 64190},
     {"FAYE", 10, 11, 0, 1, 64190}},
    {{"DESSA", 7, 13, 5, 3, 64180}, {"EDRIK", 10, 14, 3, 2, 63623}, {"GORLAN", 4, 5, 1, 1, 64187},
     {"BRYNNE", 4, 11, 0, 0, 64190}},
};
} // namespace leveluptest

class LevelUpCompanionTest : public LevelUpTest {
protected:
    void Run(const leveluptest::CompanionCase (&cases)[4])
    {
        for (const leveluptest::CompanionCase& c : cases) {
            SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.from) + " to " + std::to_string(c.to));
            Member m;
            m.animationId = leveluptest::kPlainAnimation;
            m.scriptName = c.script;
            m.levels = {c.from, 0, 0};
            m.experience = leveluptest::ExperienceFor(c.to);
            CGameSprite* pCreature = Add(m);
            ASSERT_NE(pCreature, nullptr);
            Open(pCreature);
            EXPECT_EQ(pCreature->GetProficiency(c.slot), c.gain);
            const std::string lines = Lines();
            if (c.gain > 0)
                EXPECT_NE(lines.find(Gain(c.gain, c.label)), std::string::npos) << lines;
            else
                EXPECT_EQ(lines.find(Text(c.label)), std::string::npos) << lines;
            Cancel(pCreature);
            EXPECT_EQ(pCreature->GetProficiency(c.slot), 0);
        }
    }
};

TEST_F(LevelUpCompanionTest, ProficiencyGainsOfCompanionsOneAndSix) { Run(leveluptest::kCompanionCases[0]); }
TEST_F(LevelUpCompanionTest, ProficiencyGainsOfCompanionsFourFiveSevenAndOthers)
{
    Run(leveluptest::kCompanionCases[1]);
}

TEST_F(LevelUpTest, HitPointsAtLeastOneAndTheRollIsRemembered)
{
    // No level to gain: the roll gives nothing, a single-class member still
    // gets one hit point.
    Member still;
    still.animationId = leveluptest::kPlainAnimation;
    still.levels = {3, 0, 0};
    still.experience = leveluptest::ExperienceFor(3);
    CGameSprite* pStill = Add(still);
    ASSERT_NE(pStill, nullptr);
    const uint32_t max = Header16(*pStill, CGameSprite::OFS_MAX_HIT_POINTS);
    const uint32_t current = Header16(*pStill, CGameSprite::OFS_HIT_POINTS);
    Open(pStill);
    EXPECT_EQ(HitPointGainShown(), 1) << Lines();
    EXPECT_EQ(Header16(*pStill, CGameSprite::OFS_MAX_HIT_POINTS), max + 1);
    EXPECT_EQ(Header16(*pStill, CGameSprite::OFS_HIT_POINTS), current + 1);
    Cancel(pStill);
    EXPECT_EQ(Header16(*pStill, CGameSprite::OFS_MAX_HIT_POINTS), max);

    // Four levels of d10: a fresh roll differs from seed to seed, the
    // level-up opened again for the same levels gives the first roll.
    Member fighter;
    fighter.animationId = leveluptest::kPlainAnimation;
    fighter.levels = {1, 0, 0};
    fighter.experience = leveluptest::ExperienceFor(5);
    CGameSprite* pFighter = Add(fighter);
    ASSERT_NE(pFighter, nullptr);
    std::srand(1);
    Open(pFighter);
    const int32_t first = HitPointGainShown();
    EXPECT_GE(first, 4) << Lines();
    CComputedStats raised;
    raised = pFighter->GetDerivedStats();
    Cancel(pFighter);

    int32_t seed = 2;
    for (; seed < 200; ++seed) {
        std::srand(unsigned(seed));
        if (m_game->m_ruleTables.GetHitPointGain(pFighter->m_baseTypeAI, pFighter->GetDerivedStats(), raised, 15) !=
            first)
            break;
    }
    ASSERT_LT(seed, 200) << "no seed rolls differently";
    std::srand(unsigned(seed));
    Open(pFighter);
    EXPECT_EQ(HitPointGainShown(), first) << Lines();
    Cancel(pFighter);
}

// Twenty points a thief level, no more than the four skills lack to 100.
TEST_F(LevelUpTest, ThiefSkillPoints)
{
    struct Case {
        std::array<uint8_t, 4> skills; // open locks, stealth, find traps, pick pockets
        int32_t points;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 40},
        {{95, 90, 95, 95}, 25},
        {{100, 100, 100, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        Member m;
        m.classId = CComputedStats::CLASS_THIEF;
        m.animationId = leveluptest::kPlainAnimation;
        m.levels = {1, 0, 0};
        m.experience = leveluptest::ExperienceFor(3);
        m.skills = c.skills;
        CGameSprite* pCreature = Add(m);
        ASSERT_NE(pCreature, nullptr);
        Open(pCreature);
        EXPECT_EQ(m_screen->m_thiefSkillPoints, c.points);
        const bool shown = Lines().find(std::to_string(c.points) + " " + Text(38716)) != std::string::npos;
        EXPECT_EQ(shown, c.points > 0) << Lines();
        int32_t pick = -1, locks = -1, traps = -1, stealth = -1;
        m_screen->GetThiefSkillStartValues(&pick, &locks, &traps, &stealth);
        EXPECT_EQ(pick, c.skills[3]);
        EXPECT_EQ(locks, c.skills[0]);
        EXPECT_EQ(traps, c.skills[2]);
        EXPECT_EQ(stealth, c.skills[1]);
        EXPECT_EQ(CaptionText(CVtxScreenCharacter::PanelLevelUp, 0x10000006), std::to_string(c.points));
        Cancel(pCreature);
    }
}

// With points left, Done waits while some skill is below 100 and below 125
// with its modifier (a halfling of dexterity 18 has stealth modifier 25, of
// dexterity 19 one of 26).
TEST_F(LevelUpTest, DoneWaitsForSkillPoints)
{
    struct Case {
        int32_t points;
        uint8_t dexterity;
        uint8_t stealth;
        uint8_t others;
        BOOL enabled;
    };
    const Case cases[] = {
        {0, 18, 10, 10, 1},   {5, 18, 99, 100, 0}, {5, 19, 99, 100, 1},
        {5, 18, 100, 100, 1}, {5, 18, 100, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points, dexterity " + std::to_string(c.dexterity) + ", stealth " +
                     std::to_string(c.stealth));
        Member m;
        m.classId = CComputedStats::CLASS_THIEF;
        m.race = 5; // halfling
        m.animationId = leveluptest::kPlainAnimation;
        m.abilities[4] = c.dexterity;
        m.skills = {c.others, c.stealth, c.others, c.others};
        CGameSprite* pCreature = Add(m);
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_effectsDirty = TRUE;
        pCreature->ProcessStateChanges();
        m_screen->m_thiefSkillPoints = c.points;
        EXPECT_EQ(m_screen->IsLevelUpDoneEnabled(pCreature), c.enabled);
    }
}

// The main character at fighter level 6 reaching 12 at once: the first
// rule that fits (stage one) is the only one; the new level above the old
// highest one brings ability points, and Done takes the member to the
// generation screen to spend them.
TEST_F(LevelUpTest, MainCharacterStageOneAbilityPointsAndGenerationScreen)
{
    SetSpecialist(0);
    Member m;
    m.levels = {6, 0, 0};
    m.experience = leveluptest::ExperienceFor(12);
    CGameSprite* pCreature = Add(m);
    ASSERT_NE(pCreature, nullptr);
    ASSERT_EQ(pCreature->GetDerivedStats().m_perClassProgress, 1u);
    const uint8_t strength = Header8(*pCreature, CGameSprite::OFS_STRENGTH);
    Open(pCreature);
    const std::string lines = Lines();
    EXPECT_NE(lines.find("6 " + Text(38714)), std::string::npos) << lines;
    EXPECT_NE(lines.find(Gain(1, 41274)), std::string::npos) << lines;
    EXPECT_EQ(lines.find(Text(41273)), std::string::npos) << lines;
    EXPECT_EQ(lines.find(Text(39438)), std::string::npos) << lines;
    // Shown, not yet given.
    EXPECT_EQ(pCreature->m_unallocatedPoints, 0);
    EXPECT_EQ(Specialist()->m_intValue, 0);
    EXPECT_EQ(Header8(*pCreature, CGameSprite::OFS_STRENGTH), strength);

    Done(pCreature);
    EXPECT_EQ(pCreature->m_unallocatedPoints, 6);
    EXPECT_EQ(Specialist()->m_intValue, 1);
    pCreature->ProcessStateChanges();
    EXPECT_EQ(pCreature->GetDerivedStats().m_strength, strength + 1);
    EXPECT_EQ(Header8(*pCreature, CGameSprite::OFS_LEVEL1), 12);
    EXPECT_EQ(m_screen->GetTopPopup(), nullptr);
    EXPECT_EQ(m_screen->m_headerSnapshot, nullptr);
    EXPECT_EQ(m_screen->m_statsSnapshot, nullptr);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenCreateChar);
    EXPECT_EQ(m_app->m_pScreenCreateChar->m_mode, 5);
    EXPECT_EQ(m_app->m_pScreenCreateChar->m_abilityPoints, 6);
}

// Stage two by the "Specialist" value: the value of stage one gives stage
// two with its extras; any other value, a missing variable included (read
// as 0 and left missing), gives the late stage two.
namespace leveluptest {
struct StageTwoCase {
    bool present;
    int32_t value;
    int32_t after;
    bool stageTwo;
};
} // namespace leveluptest

class LevelUpStageTwoTest : public LevelUpTest {
protected:
    void Run(const leveluptest::StageTwoCase& c)
    {
        if (c.present)
            SetSpecialist(c.value);
        Member m;
        m.levels = {11, 0, 0};
        m.experience = leveluptest::ExperienceFor(12);
        CGameSprite* pCreature = Add(m);
        ASSERT_NE(pCreature, nullptr);
        const uint8_t strength = Header8(*pCreature, CGameSprite::OFS_STRENGTH);
        const uint8_t constitution = Header8(*pCreature, CGameSprite::OFS_STRENGTH + 5);
        Open(pCreature);
        const std::string lines = Lines();
        EXPECT_NE(lines.find(Gain(1, 41274)), std::string::npos) << lines;
        EXPECT_EQ(lines.find(Gain(1, 41273)) != std::string::npos, c.stageTwo) << lines;
        EXPECT_EQ(lines.find(Gain(3, 39438)) != std::string::npos, c.stageTwo) << lines;
        const uint32_t shownMax = Header16(*pCreature, CGameSprite::OFS_MAX_HIT_POINTS);
        Done(pCreature);
        pCreature->ProcessStateChanges();
        EXPECT_EQ(pCreature->GetDerivedStats().m_strength, strength + 1);
        EXPECT_EQ(pCreature->GetDerivedStats().m_constitution, constitution + (c.stageTwo ? 1 : 0));
        // The constitution effect brings its own bonus; the +3 is in the
        // header already.
        EXPECT_GE(Header16(*pCreature, CGameSprite::OFS_MAX_HIT_POINTS), shownMax);
        if (c.present)
            EXPECT_EQ(Specialist()->m_intValue, c.after);
        else
            EXPECT_EQ(Specialist(), nullptr);
    }
};

TEST_F(LevelUpStageTwoTest, AfterStageOne) { Run({true, 1, 4, true}); }
TEST_F(LevelUpStageTwoTest, AfterAnotherClassesStage) { Run({true, 3, 7, false}); }
TEST_F(LevelUpStageTwoTest, WithoutTheVariable) { Run({false, 0, 0, false}); }

// Companion 3 gains 5 lore for each first-class level, shown and kept in the
// header beside another member's; at 100 it gains and shows nothing.
TEST_F(LevelUpTest, CompanionThreeGainsLorePerLevel)
{
    constexpr uint32_t kLoreOffset = 0x66;
    struct Case {
        const char* script;
        uint8_t lore;
        bool shown;
    };
    const Case cases[] = {{"STRANGER", 20, false}, {"CAEL", 20, true}, {"CAEL", 100, false}};
    int32_t lore[3] = {0, 0, 0};
    for (int32_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.lore));
        Member m;
        m.animationId = leveluptest::kPlainAnimation;
        m.scriptName = c.script;
        m.levels = {4, 0, 0};
        m.experience = leveluptest::ExperienceFor(6);
        m.lore = c.lore;
        CGameSprite* pCreature = Add(m);
        ASSERT_NE(pCreature, nullptr);
        Open(pCreature);
        EXPECT_EQ(Lines().find(Gain(10, 39439)) != std::string::npos, c.shown) << Lines();
        lore[i] = Header8(*pCreature, kLoreOffset);
        Cancel(pCreature);
        EXPECT_EQ(Header8(*pCreature, kLoreOffset), c.lore);
    }
    EXPECT_EQ(lore[1], lore[0] + 10);
    EXPECT_EQ(lore[2], 100);
}

// The mage's stage two brings 5 lore that stays: in the header and in the
// statistics the next pass builds from it, beside a late stage two.
TEST_F(LevelUpTest, MageStageTwoLoreIsKept)
{
    constexpr uint32_t kLoreOffset = 0x66;
    SetSpecialist(0);
    int32_t stored[2] = {0, 0};
    int32_t derived[2] = {0, 0};
    for (int32_t stageTwo = 0; stageTwo < 2; ++stageTwo) {
        SCOPED_TRACE(stageTwo ? "stage two" : "late stage two");
        Specialist()->m_intValue = stageTwo ? 3 : 0;
        Member m;
        m.classId = CComputedStats::CLASS_MAGE;
        m.levels = {0, 11, 0};
        m.lore = 50; // above what level 11 gives, so that none of it is lost when that is taken off
        m.raw = {{leveluptest::kMageExperience, 0xF8}, {leveluptest::kMageExperience + 1, 0x2A}}; // 11000
        CGameSprite* pCreature = Add(m);
        ASSERT_NE(pCreature, nullptr);
        Open(pCreature);
        EXPECT_EQ(Lines().find(Gain(5, 39439)) != std::string::npos, stageTwo == 1) << Lines();
        Done(pCreature);
        EXPECT_EQ(Specialist()->m_intValue, stageTwo ? 6 : 9);
        EXPECT_EQ(Header8(*pCreature, CGameSprite::OFS_LEVEL2), 12);
        pCreature->m_effectsDirty = TRUE;
        pCreature->ProcessStateChanges();
        stored[stageTwo] = Header8(*pCreature, kLoreOffset);
        derived[stageTwo] = pCreature->GetDerivedStats().m_lore;
    }
    EXPECT_EQ(stored[1], stored[0] + 5);
    EXPECT_EQ(derived[1], derived[0] + 5);
}

// Cancel restores the header, the derived statistics and the constitution
// bonus and gives nothing; opening again and Done gives one level-up's
// gains, once.
TEST_F(LevelUpTest, CancelThenDoneGivesOneLevelUp)
{
    SetSpecialist(0);
    Member m;
    m.classId = CComputedStats::CLASS_MAGE;
    m.levels = {0, 1, 0};
    m.raw = {{leveluptest::kMageExperience, 0x70}, {leveluptest::kMageExperience + 1, 0x17}}; // 6000: level 7
    CGameSprite* pCreature = Add(m);
    ASSERT_NE(pCreature, nullptr);
    ASSERT_EQ(pCreature->GetDerivedStats().m_perClassProgress, 1u);
    std::vector<uint8_t> header(pCreature->m_baseStats, pCreature->m_baseStats + CGameSprite::BASE_STATS_SIZE);
    const uint8_t level = pCreature->GetDerivedStats().m_level2;
    const uint16_t maxHitPoints = pCreature->GetDerivedStats().m_maxHitPoints;
    const int32_t slots = MageSlots(*pCreature, 0);
    const int8_t intelligence = pCreature->GetDerivedStats().m_intelligence;
    const int32_t conBonus = pCreature->m_conHitPointBonus;

    Open(pCreature);
    EXPECT_EQ(pCreature->GetDerivedStats().m_level2, 7);
    const std::string lines = Lines();
    EXPECT_NE(lines.find("6 " + Text(38714)), std::string::npos) << lines;
    EXPECT_NE(lines.find(Gain(1, 39440)), std::string::npos) << lines;
    EXPECT_NE(lines.find(Text(38717)), std::string::npos) << lines;
    EXPECT_EQ(MageSlots(*pCreature, 0), slots);
    pCreature->m_conHitPointBonus = conBonus + 5;
    Cancel(pCreature);

    EXPECT_EQ(std::memcmp(pCreature->m_baseStats, header.data(), header.size()), 0);
    EXPECT_EQ(pCreature->GetDerivedStats().m_level2, level);
    EXPECT_EQ(pCreature->GetDerivedStats().m_maxHitPoints, maxHitPoints);
    EXPECT_EQ(pCreature->m_conHitPointBonus, conBonus);
    EXPECT_EQ(m_screen->m_headerSnapshot, nullptr);
    EXPECT_EQ(m_screen->m_statsSnapshot, nullptr);
    EXPECT_EQ(m_screen->m_conBonusSnapshot, 0);
    EXPECT_EQ(pCreature->m_unallocatedPoints, 0);
    EXPECT_EQ(Specialist()->m_intValue, 0);
    EXPECT_EQ(MageSlots(*pCreature, 0), slots);
    pCreature->ProcessStateChanges();
    EXPECT_EQ(pCreature->GetDerivedStats().m_intelligence, intelligence);

    Open(pCreature);
    EXPECT_EQ(Lines(), lines);
    Done(pCreature);
    EXPECT_EQ(pCreature->m_unallocatedPoints, 6);
    EXPECT_EQ(Specialist()->m_intValue, 3);
    pCreature->ProcessStateChanges();
    EXPECT_EQ(pCreature->GetDerivedStats().m_intelligence, intelligence + 1);
    // Level 7 of "MxSplWiz": min(5, 1 + (7 - 1) / 2) first-level spells.
    EXPECT_EQ(MageSlots(*pCreature, 0), 4);
    EXPECT_EQ(Header8(*pCreature, CGameSprite::OFS_LEVEL2), 7);
}

// Companion 7's weapon is replaced when its first level crosses 4, 7 or 10;
// the replacement is queued by Done only.
TEST_F(LevelUpTest, CompanionWeaponQueuedByDoneOnly)
{
    Member m;
    m.animationId = leveluptest::kPlainAnimation;
    m.scriptName = "GORLAN";
    m.levels = {6, 0, 0};
    m.experience = leveluptest::ExperienceFor(7);
    m.raw = {{leveluptest::kFormByte, 20}};
    CGameSprite* pCreature = Add(m);
    ASSERT_NE(pCreature, nullptr);
    const uint8_t selected = pCreature->m_equipment.m_selectedWeapon;
    ASSERT_NE(pCreature->m_equipment.m_items[selected], nullptr);

    Open(pCreature);
    EXPECT_NE(Lines().find(Text(39437)), std::string::npos) << Lines();
    Cancel(pCreature);
    EXPECT_TRUE(QueuedWeapons().empty());

    Open(pCreature);
    Done(pCreature);
    const auto queued = QueuedWeapons();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(queued[0]->m_name)), "LGCLAW2");
    EXPECT_EQ(queued[0]->m_slot, int32_t(selected));
    EXPECT_EQ(queued[0]->m_count1, 0);
    EXPECT_EQ(queued[0]->m_count2, 0);
    EXPECT_EQ(queued[0]->m_count3, 0);
}

// The pop-up's captions: the hit points, the thief's four skills with
// their modifiers (at most 125), the others' none.
TEST_F(LevelUpTest, RefreshShowsSkillsByClass)
{
    struct Case {
        uint8_t classId;
        const char* stealth;
        const char* pickPockets;
    };
    const Case cases[] = {
        {CComputedStats::CLASS_THIEF, "40%", "20%"},
        // The level-up sets the ranger's stealth (10 + 5 L) and the bard's
        // pick pockets (15 + 5 L) from their tables.
        {CComputedStats::CLASS_RANGER, "30%", "0%"},
        {CComputedStats::CLASS_BARD, "0%", "25%"},
        {CComputedStats::CLASS_FIGHTER, "0%", "0%"},
    };
    int16_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.classId));
        Member m;
        m.classId = c.classId;
        m.race = 5; // halfling: stealth +15, pick pockets +5
        m.animationId = leveluptest::kPlainAnimation;
        m.skills = {10, 25, 10, 15};
        CGameSprite* pCreature = Add(m);
        ASSERT_NE(pCreature, nullptr);
        Open(pCreature);
        EXPECT_EQ(CaptionText(CVtxScreenCharacter::PanelLevelUp, 0x10000008), c.stealth);
        EXPECT_EQ(CaptionText(CVtxScreenCharacter::PanelLevelUp, 0x1000000C), c.pickPockets);
        EXPECT_EQ(CaptionText(CVtxScreenCharacter::PanelLevelUp, 0x10000025),
                  std::to_string(Header16(*pCreature, CGameSprite::OFS_HIT_POINTS)));
        EXPECT_EQ(CaptionText(CVtxScreenCharacter::PanelLevelUp, 0x10000000),
                  Text(fixtures::kRecMemberNameRef + uint32_t(slot++)));
        // No points and every skill at its start value: the skill buttons
        // are off; with points they are on.
        auto* pButton = Control<CUIControlPushButton>(CVtxScreenCharacter::PanelLevelUp, 16);
        ASSERT_NE(pButton, nullptr);
        EXPECT_FALSE(pButton->m_bEnabled);
        m_screen->m_thiefSkillPoints = 3;
        m_screen->RefreshLevelUpPopup(pCreature);
        EXPECT_TRUE(pButton->m_bEnabled);
        m_screen->m_thiefSkillPoints = 0;
        Cancel(pCreature);
    }
}
