// The second statistics pass: attribute rules, hit points, a party member's
// experience cap and level-up notice, and the attack values of the weapon
// in hand (proficiency, specialisation, extra attacks, ranged and strength
// bonuses, racial weapons).
#include "EquipmentTestSupport.h"
#include "kelvor/ai/FeedbackProbe.h"

#include "game/CGameObjectRegistry.h"
#include "game/CRuleTables.h"
#include "charscreens/VtxScreenCreateChar.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/TwoDaWriter.h"

#include <string>
#include <vector>

namespace {

using fixtures::TwoDaWriter;

// A table whose rows are numbered 0..25 (looked up by position), every cell
// "0" but those given as {column, row, value}.
struct Cell {
    int column;
    int row;
    const char* value;
};
std::string NumberedTable(int nColumns, const std::vector<Cell>& cells)
{
    std::vector<std::string> columns;
    for (int c = 0; c < nColumns; ++c)
        columns.push_back("C" + std::to_string(c));
    TwoDaWriter writer("0");
    writer.Columns(columns);
    for (int r = 0; r <= 25; ++r) {
        std::vector<std::string> row(nColumns, "0");
        for (const Cell& cell : cells)
            if (cell.row == r)
                row[cell.column] = cell.value;
        writer.Row(std::to_string(r), row);
    }
    return writer.Text();
}

class LevelStatsTest : public EquipmentTest {
protected:
    // Weapons with one ability: its type, launcher kind, THAC0 bonus and
    // flag word.
    static std::string Weapon(uint16_t itemType, uint8_t abilityType, uint16_t launcherKind, int16_t thac0Bonus,
                              uint32_t flags)
    {
        Writer item = Writer::Item();
        Writer::ItemHeader header;
        header.itemType = itemType;
        header.maxStack = 40;
        item.SetItemHeader(header);
        Writer::ItemAbility ability;
        ability.type = abilityType;
        ability.launcherKind = launcherKind;
        ability.thac0Bonus = thac0Bonus;
        ability.flags = flags;
        item.AddItemAbility(ability);
        return item.Bytes();
    }
    std::vector<std::pair<std::string, std::string>> Items() override
    {
        return {
            {"SWORD", Weapon(20, 1, 0, 0, 0)},       {"MACE", Weapon(17, 1, 0, 0x7FFF, 1)},
            {"AXE", Weapon(21, 1, 0, 2, 1)},         {"BOW", Weapon(15, 4, 0, 1, 0)},
            {"ARROW", Weapon(5, 2, 1, 0, 0)},        {"SMALL", Weapon(24, 1, 0, 0, 0)},
            {"FIST", Weapon(28, 1, 0, 0, 0)},
        };
    }

    void SetUp() override
    {
        EquipmentTest::SetUp();
        CRuleTables& rules = m_game->m_ruleTables;
        rules.DEXMOD.Parse(NumberedTable(3, {{2, 16, "-2"}, {2, 5, "3"}, {1, 17, "2"}}).c_str());
        rules.STRMOD.Parse(NumberedTable(2, {{0, 18, "1"}}).c_str());
        rules.STRMODEX.Parse(NumberedTable(1, {{0, 25, "2"}}).c_str());
        rules.WSPECIAL.Parse(NumberedTable(2, {{0, 0, "1"}, {1, 0, "2"}, {0, 2, "2"}, {1, 2, "3"}}).c_str());
        rules.WSPATCK.Parse(NumberedTable(20, {{2, 3, "-1"}, {19, 3, "1"}}).c_str());
        rules.LoreBon.Parse(TwoDaWriter("0").Columns({"VALUE"}).Row("9", {"-30"}).Row("18", {"15"}).Text().c_str());
        rules.HPCONBon.Parse(TwoDaWriter("0")
                                 .Columns({"WARRIOR", "OTHER", "MIN_ROLL"})
                                 .Row("16", {"2", "2", "1"})
                                 .Row("18", {"4", "4", "1"})
                                 .Text()
                                 .c_str());
        rules.xpcap.Parse(TwoDaWriter("-1").Columns({"VALUE"}).Row("FIGHTER", {"8000"}).Row("MAGE", {"100000"}).Text().c_str());
        std::vector<std::string> levels, fighter;
        for (int i = 1; i <= 20; ++i) {
            levels.push_back(std::to_string(i));
            fighter.push_back(std::to_string((i - 1) * 1000));
        }
        rules.XPLevel.Parse(TwoDaWriter("-1").Columns(levels).Row("FIGHTER", fighter).Text().c_str());
    }
    void TearDown() override
    {
        m_game->m_objectRegistry.Clear();
        EquipmentTest::TearDown();
    }

    // A registered creature of the class and level 3 (the live and the file
    // selectors), THAC0 20, one attack, strength 18, outside the party.
    CGameSprite& Fighter(uint8_t nClass = CComputedStats::CLASS_FIGHTER)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->m_typeAI.m_class = nClass;
        pCreature->m_startTypeAI.m_class = nClass;
        CComputedStats& stats = pCreature->m_derivedStats;
        stats.m_level1 = 3;
        stats.m_thac0 = 20;
        stats.m_numberOfAttacks = 1;
        stats.m_strength = 18;
        stats.m_maxHitPoints = 30;
        return *pCreature;
    }
    // Puts the named items into the slots and selects the first of them.
    static void Wield(CGameSprite& creature, const std::vector<std::pair<int, std::string>>& slots)
    {
        for (const auto& slot : slots) {
            delete creature.m_equipment.m_items[slot.first];
            creature.m_equipment.m_items[slot.first] = NewItem(slot.second.c_str());
        }
        creature.m_equipment.m_selectedWeapon = static_cast<uint8_t>(slots.front().first);
        creature.m_equipment.m_selectedAbility = 0;
    }
    void JoinParty(CGameSprite& creature)
    {
        m_game->m_partyIds[0] = creature.GetId();
        m_game->m_partyCount = 1;
    }
    void ShowCreationScreen()
    {
        m_app->m_pScreenCreateChar = new CVtxScreenCreateChar;
        m_app->m_pCurrentScreen.store(m_app->m_pScreenCreateChar);
    }
    static int Thac0(CGameSprite& creature) { return creature.m_derivedStats.m_thac0; }
};

// A weapon the creature has no proficiency in costs a party member the
// class's penalty; a creature outside the party gets the specialisation
// table's row 0 instead, unless the character-creation screen is up.
TEST_F(LevelStatsTest, NoProficiencyCostsThePartyAndTheCreationScreenThePenalty)
{
    struct Case {
        const char* what;
        uint8_t cls;
        bool party;
        bool creation;
        int thac0;
        int damage;
    } cases[] = {
        {"party fighter", CComputedStats::CLASS_FIGHTER, true, false, 22, 0},
        {"fighter outside the party", CComputedStats::CLASS_FIGHTER, false, false, 19, 2},
        {"outside the party, creation screen", CComputedStats::CLASS_FIGHTER, false, true, 22, 0},
        {"party mage", CComputedStats::CLASS_MAGE, true, false, 25, 0},
        {"party druid", CComputedStats::CLASS_DRUID, true, false, 23, 0},
        {"party fighter-thief", CComputedStats::CLASS_FIGHTER_THIEF, true, false, 22, 0},
    };
    for (const Case& c : cases) {
        CGameSprite& creature = Fighter(c.cls);
        Wield(creature, {{43, "SWORD"}});
        if (c.party)
            JoinParty(creature);
        if (c.creation)
            ShowCreationScreen();
        EXPECT_TRUE(creature.RecalculateWeaponStats()) << c.what;
        EXPECT_EQ(Thac0(creature), c.thac0) << c.what;
        EXPECT_EQ(creature.m_derivedStats.m_damageBonus, c.damage) << c.what;
        m_app->m_pCurrentScreen.store(nullptr);
        m_game->m_partyCount = 0;
    }
}

// Numbers of attacks from 6 up are half attacks: one extra half attack moves
// between the ranges (5 becomes 5 and a half, a half becomes 1); a fighter
// above level 20 reads the last column.
TEST_F(LevelStatsTest, ExtraHalfAttacksMoveBetweenWholeAndHalfNumbers)
{
    struct Case {
        uint8_t level;
        uint8_t attacks;
        uint8_t expected;
    } cases[] = {{3, 1, 7}, {3, 2, 8}, {3, 5, 11}, {3, 6, 1}, {3, 7, 2}, {25, 2, 3}, {1, 2, 2}};
    for (const Case& c : cases) {
        CGameSprite& creature = Fighter();
        creature.SetProficiency(4, 3);   // maces
        Wield(creature, {{43, "MACE"}});
        creature.m_derivedStats.m_level1 = c.level;
        creature.m_derivedStats.m_numberOfAttacks = c.attacks;
        creature.RecalculateWeaponStats();
        EXPECT_EQ(creature.m_derivedStats.m_numberOfAttacks, c.expected) << int(c.level) << " " << int(c.attacks);
    }
}

// The THAC0 bonuses of the weapon, its launcher, dexterity for shots and
// strength for weapons that count it, and the racial weapons.
TEST_F(LevelStatsTest, WeaponLauncherAttributeAndRaceBonuses)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> slots;
        uint8_t race;
        int8_t strengthExtra;
        int thac0;
    } cases[] = {
        // 20 - 2 (ability) - 2 (proficiency 2) - 1 (strength 18) - 2 (extra 25).
        {"axe counting strength", {{43, "AXE"}}, 0, 25, 13},
        // A bonus of 0x7FFF adds nothing: 20 + 2 (no proficiency) - 1 (strength 18).
        {"mace without a bonus", {{43, "MACE"}}, 0, 0, 21},
        // 20 - 1 (bow) - 2 (proficiency 2 through the bow) - 2 (dexterity 17) - 1 (elf with a bow).
        {"elf shooting arrows", {{11, "ARROW"}, {44, "BOW"}}, 2, 0, 14},
        // 20 + 2 (no proficiency) - 1 (halfling with its weapon).
        {"halfling with its small weapon", {{43, "SMALL"}}, 5, 0, 21},
    };
    for (const Case& c : cases) {
        CGameSprite& creature = Fighter();
        JoinParty(creature);
        creature.SetProficiency(2, 2);   // axes
        creature.SetProficiency(5, 2);   // bows
        creature.m_typeAI.m_race = c.race;
        creature.m_derivedStats.m_dexterity = 17;
        creature.m_derivedStats.m_strengthExtra = c.strengthExtra;
        Wield(creature, c.slots);
        EXPECT_TRUE(creature.RecalculateWeaponStats()) << c.what;
        EXPECT_EQ(Thac0(creature), c.thac0) << c.what;
        m_game->m_partyCount = 0;
    }
}

// Dexterity's armour class (clamped to -10..10), lore with its bonus
// (clamped to 0..100) and the strength extra of anything but strength 18,
// below or above it.
TEST_F(LevelStatsTest, AttributeRulesClampTheirResults)
{
    struct Case {
        int8_t dexterity;
        int16_t armorClass;
        int16_t expectedArmorClass;
        int8_t wisdom;
        int8_t lore;
        int8_t expectedLore;
        int8_t strength;
        int8_t expectedExtra;
    } cases[] = {
        {16, 4, 2, 18, 80, 95, 18, 50},
        {16, -9, -10, 18, 90, 100, 17, 0},
        {5, 9, 10, 9, 20, 0, 3, 0},
        {16, 4, 2, 18, 80, 95, 19, 0},
    };
    for (const Case& c : cases) {
        CGameSprite& creature = Fighter();
        CComputedStats& stats = creature.m_derivedStats;
        stats.m_dexterity = c.dexterity;
        stats.m_armorClass = c.armorClass;
        stats.m_wisdom = c.wisdom;
        stats.m_lore = c.lore;
        stats.m_strength = c.strength;
        stats.m_strengthExtra = 50;
        creature.RecalculateLevelStats();
        EXPECT_EQ(stats.m_armorClass, c.expectedArmorClass) << int(c.dexterity);
        EXPECT_EQ(stats.m_lore, c.expectedLore) << int(c.wisdom) << " " << int(c.lore);
        EXPECT_EQ(stats.m_strengthExtra, c.expectedExtra) << int(c.strength);
    }
}

// The constitution bonus moves both maximum hit points as it changes; the
// maximum is at least the level; current hit points that wrapped below
// -200 are mended unless the creature is dead.
TEST_F(LevelStatsTest, HitPointRules)
{
    CGameSprite& fighter = Fighter();
    fighter.m_derivedStats.m_level1 = 1;
    BYTE* pBaseMax = fighter.m_baseStats + (CGameSprite::OFS_MAX_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
    platform::WriteLE16(pBaseMax, 30);
    fighter.m_conHitPointBonus = 2;
    for (const auto& step : {std::pair<int8_t, int>{18, 32}, {16, 30}}) {
        fighter.m_derivedStats.m_constitution = step.first;
        fighter.RecalculateLevelStats();
        EXPECT_EQ(fighter.m_derivedStats.m_maxHitPoints, step.second) << int(step.first);
        EXPECT_EQ(platform::ReadLE16(pBaseMax), step.second) << int(step.first);
    }
    EXPECT_EQ(fighter.m_conHitPointBonus, 2);
    EXPECT_FALSE(fighter.m_levelStatsPending);

    CGameSprite& mage = Fighter(CComputedStats::CLASS_MAGE);
    mage.m_derivedStats.m_level1 = 5;
    mage.m_derivedStats.m_maxHitPoints = 2;
    mage.RecalculateLevelStats();
    EXPECT_EQ(mage.m_derivedStats.m_maxHitPoints, 5);

    BYTE* pHitPoints = fighter.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
    struct Case {
        int16_t hitPoints;
        uint32_t state;
        uint16_t max;
        int16_t expected;
    } cases[] = {
        {-250, 0, 30, 30},
        {-250, 0, 20000, -250 + 11943},
        {-250, CComputedStats::STATE_DEAD, 30, -250},
        {-200, 0, 30, -200},
    };
    for (const Case& c : cases) {
        platform::WriteLE16(pHitPoints, static_cast<uint16_t>(c.hitPoints));
        fighter.m_derivedStats.m_stateFlags = c.state;
        fighter.m_derivedStats.m_maxHitPoints = c.max;
        fighter.m_hitPointMark = -1000;
        fighter.RecalculateLevelStats();
        EXPECT_EQ(platform::ReadLE16s(pHitPoints), c.expected) << c.hitPoints << " " << c.max;
        EXPECT_EQ(fighter.m_hitPointMark, c.expected) << c.hitPoints << " " << c.max;
    }
}

// A party member's experience stops at its class's cap; a dual-classed
// one's pool stops where the pool and its left class's level together make
// the cap. A level-up is announced once, when it becomes ready.
TEST_F(LevelStatsTest, ExperienceCapAndLevelUpNotice)
{
    // Fighter level 5 (4000 experience) left for mage: 98000 + 4000 is over
    // the mage's cap of 100000.
    CGameSprite& dual = Fighter(CComputedStats::CLASS_FIGHTER_MAGE);
    platform::WriteLE32(dual.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET), 0x8);
    dual.m_startTypeAI.m_instanceId = dual.GetId();
    dual.m_derivedStats.m_level1 = 5;
    dual.m_derivedStats.m_level2 = 1;
    dual.m_derivedStats.m_experience = 98000;
    JoinParty(dual);
    dual.RecalculateLevelStats();
    EXPECT_EQ(dual.m_derivedStats.m_experience, 96000u);

    // Outside the party nothing is capped.
    CGameSprite& fighter = Fighter();
    fighter.m_derivedStats.m_level1 = 1;
    fighter.m_derivedStats.m_experience = 9000;
    fighter.RecalculateLevelStats();
    EXPECT_EQ(fighter.m_derivedStats.m_experience, 9000u);
    EXPECT_FALSE(fighter.m_levelUpReady);

    FeedbackProbe feedback(*m_app, *m_game, m_dir / "feedback.tlk");
    FeedbackProbe::Speaker(fighter);
    JoinParty(fighter);
    fighter.RecalculateLevelStats();
    EXPECT_EQ(fighter.m_derivedStats.m_experience, 8000u);
    EXPECT_TRUE(fighter.m_levelUpReady);
    EXPECT_EQ(feedback.Shown(), std::vector<std::string>{FeedbackProbe::Line(39)});
    EXPECT_EQ(fighter.m_derivedStats.m_level1, 1);   // only the notice; the levels stay

    fighter.RecalculateLevelStats();
    EXPECT_TRUE(fighter.m_levelUpReady);
    EXPECT_TRUE(feedback.Shown().empty());

    fighter.m_derivedStats.m_level1 = 9;
    fighter.RecalculateLevelStats();
    EXPECT_FALSE(fighter.m_levelUpReady);
}

} // namespace
