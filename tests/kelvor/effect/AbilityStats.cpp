// The opcodes of the ability scores, saving throws, resistances, lore, luck,
// morale and wizard spell slots: where each changes its statistic, its
// range, and what each does apart from the statistic rule.
#include "effect/EffectOpcodes.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"

#include "EffectHarness.h"

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

namespace abilitystatstest {

constexpr uint32_t kOfsSaveVsDeath = 0x054;
constexpr uint32_t kOfsSaveVsWands = 0x055;
constexpr uint32_t kOfsSaveVsSpell = 0x058;
constexpr uint32_t kOfsResistFire = 0x059;
constexpr uint32_t kOfsResistCold = 0x05A;
constexpr uint32_t kOfsResistElectricity = 0x05B;
constexpr uint32_t kOfsResistAcid = 0x05C;
constexpr uint32_t kOfsLore = 0x066;
constexpr uint32_t kOfsLuck = 0x06D;
constexpr uint32_t kOfsStrength = 0x238;
constexpr uint32_t kOfsIntelligence = 0x23A;
constexpr uint32_t kOfsDexterity = 0x23C;
constexpr uint32_t kOfsMorale = 0x23F;

constexpr uint32_t kLuckActed = 0x4000000;

// Talk-table lines of the protagonist "HERO" for rises of strength (1),
// intelligence (2) and dexterity (4), and the lines anybody speaks for their
// falls (58, 59, 61).
constexpr uint32_t kHeroStronger = 34849;
constexpr uint32_t kHeroCleverer = 34857;
constexpr uint32_t kHeroNimbler = 34873;
constexpr uint32_t kAnyoneWeaker = 66292;
constexpr uint32_t kAnyoneDuller = 68459;
constexpr uint32_t kAnyoneClumsier = 68461;

class AbilityStatsTest : public EffectHarness {
protected:
    std::vector<std::string> Floating()
    {
        std::vector<std::string> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.emplace_back(static_cast<LPCSTR>(m_area->floatingTexts.GetNext(pos)->m_text));
        return texts;
    }
    static uint32_t BaseState(CGameSprite* pCreature)
    {
        const uint8_t* p = BaseField(pCreature, CGameSprite::OFS_STATE_FLAGS);
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
    }
    void ClearFloating()
    {
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
    }
};

constexpr uint16_t kPermanent = CGameEffect::TIMING_PERMANENT;
constexpr uint16_t kTemporary = CGameEffect::TIMING_RUNNING;

TEST_F(AbilityStatsTest, FactoryBuildsEachClassAndOnlyLuckRollsDice)
{
    const struct {
        uint16_t opcode;
        const std::type_info& type;
    } rows[] = {
        {CGameEffect::OPCODE_DEX, typeid(CGameEffectDex)},
        {CGameEffect::OPCODE_INT, typeid(CGameEffectInt)},
        {CGameEffect::OPCODE_LORE, typeid(CGameEffectLore)},
        {CGameEffect::OPCODE_LUCK, typeid(CGameEffectLuck)},
        {CGameEffect::OPCODE_MORALE, typeid(CGameEffectMorale)},
        {CGameEffect::OPCODE_RESISTACID, typeid(CGameEffectResistAcid)},
        {CGameEffect::OPCODE_RESISTCOLD, typeid(CGameEffectResistCold)},
        {CGameEffect::OPCODE_RESISTELECTRICITY, typeid(CGameEffectResistElectricity)},
        {CGameEffect::OPCODE_RESISTFIRE, typeid(CGameEffectResistFire)},
        {CGameEffect::OPCODE_RESISTMAGIC, typeid(CGameEffectResistMagic)},
        {CGameEffect::OPCODE_SAVEVSDEATH, typeid(CGameEffectSaveVsDeath)},
        {CGameEffect::OPCODE_SAVEVSWANDS, typeid(CGameEffectSaveVsWands)},
        {CGameEffect::OPCODE_SAVEVSPOLY, typeid(CGameEffectSaveVsPoly)},
        {CGameEffect::OPCODE_SAVEVSBREATH, typeid(CGameEffectSaveVsBreath)},
        {CGameEffect::OPCODE_SAVEVSSPELL, typeid(CGameEffectSaveVsSpell)},
        {CGameEffect::OPCODE_SPELLMEMORIZATIONMAGE, typeid(CGameEffectSpellMemorizationMage)},
        {CGameEffect::OPCODE_STR, typeid(CGameEffectStr)},
    };
    for (const auto& row : rows) {
        auto effect = Effect(row.opcode, 3, 1, 0x101);
        ASSERT_NE(effect, nullptr) << row.opcode;
        const CGameEffect& built = *effect;
        EXPECT_EQ(typeid(built), row.type) << row.opcode;
        EXPECT_EQ(effect->HasProperty(), row.opcode == CGameEffect::OPCODE_LUCK ? 1 : 0) << row.opcode;
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        const CGameEffect& copied = *copy;
        EXPECT_EQ(typeid(copied), row.type) << row.opcode;
        EXPECT_TRUE(*copy == *effect) << row.opcode;
    }
}

// A permanent add of an ability score is stored within 1..25 and announced
// with the category of its ability: a rise by the protagonist, a fall by
// anybody.
TEST_F(AbilityStatsTest, PermanentAbilityAddsAreLimitedAndAnnounced)
{
    InstallTexts({{kHeroStronger, "I feel stronger"},
                  {kHeroCleverer, "I feel cleverer"},
                  {kHeroNimbler, "I feel nimbler"},
                  {kAnyoneWeaker, "I feel weaker"},
                  {kAnyoneDuller, "I feel duller"},
                  {kAnyoneClumsier, "I feel clumsier"}});
    const struct {
        const char* name;
        uint16_t opcode;
        uint32_t offset;
        int32_t param1;
        uint8_t base;
        uint8_t stored;
        const char* line;   // null: nothing shown
    } cases[] = {
        {"HERO", CGameEffect::OPCODE_STR, kOfsStrength, 3, 24, 25, "I feel stronger"},
        {"HERO", CGameEffect::OPCODE_INT, kOfsIntelligence, 1, 10, 11, "I feel cleverer"},
        {"HERO", CGameEffect::OPCODE_DEX, kOfsDexterity, 0, 10, 10, "I feel nimbler"},
        {"STRANGER", CGameEffect::OPCODE_DEX, kOfsDexterity, 2, 10, 12, nullptr},
        {"STRANGER", CGameEffect::OPCODE_STR, kOfsStrength, -30, 10, 1, "I feel weaker"},
        {"STRANGER", CGameEffect::OPCODE_INT, kOfsIntelligence, -2, 10, 8, "I feel duller"},
        {"HERO", CGameEffect::OPCODE_DEX, kOfsDexterity, -1, 10, 9, "I feel clumsier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.opcode) + " " + std::to_string(c.param1));
        ClearFloating();
        CGameSprite* pCreature = NewNamed(c.name);
        ASSERT_NE(pCreature, nullptr);
        SetBase8(pCreature, c.offset, c.base);
        auto effect = Effect(c.opcode, c.param1, STAT_CHANGE_ADD, kPermanent);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Base8(pCreature, c.offset), c.stored);
        EXPECT_EQ(effect->done, 1);
        EXPECT_EQ(effect->permanentApplied, 1);
        if (c.line == nullptr)
            EXPECT_TRUE(Floating().empty());
        else
            EXPECT_EQ(Floating(), std::vector<std::string>{c.line});
    }
}

// The saves, elemental resistances and lore by the rule, each with its own
// range; a save's add takes its amount away. Whole-number results are
// limited before they are stored, so nothing wraps round.
TEST_F(AbilityStatsTest, SavesResistancesAndLoreKeepTheirRanges)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    const struct {
        uint16_t opcode;
        uint32_t offset;
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        uint8_t base;
        int8_t stored;    // base afterwards (as the field is read)
        int8_t active;    // the statistic in force, the bonus added
        int8_t CComputedStats::*member;
    } cases[] = {
        {CGameEffect::OPCODE_SAVEVSDEATH, kOfsSaveVsDeath, kPermanent, STAT_CHANGE_ADD, 5, 3, 0, 0,
         &CComputedStats::m_saveVsDeath},
        {CGameEffect::OPCODE_SAVEVSDEATH, kOfsSaveVsDeath, kPermanent, STAT_CHANGE_ADD, -30, 5, 20, 20,
         &CComputedStats::m_saveVsDeath},
        {CGameEffect::OPCODE_SAVEVSSPELL, kOfsSaveVsSpell, kTemporary, STAT_CHANGE_SET, 25, 14, 14, 20,
         &CComputedStats::m_saveVsSpell},
        {CGameEffect::OPCODE_SAVEVSWANDS, kOfsSaveVsWands, kTemporary, STAT_CHANGE_ADD, 3, 10, 10, 7,
         &CComputedStats::m_saveVsWands},
        {CGameEffect::OPCODE_SAVEVSWANDS, kOfsSaveVsWands, kPermanent, STAT_CHANGE_PERCENT, 50, 15, 7, 7,
         &CComputedStats::m_saveVsWands},
        {CGameEffect::OPCODE_LORE, kOfsLore, kPermanent, STAT_CHANGE_PERCENT, 150, 80, 100, 100,
         &CComputedStats::m_lore},
        {CGameEffect::OPCODE_LORE, kOfsLore, kPermanent, STAT_CHANGE_SET, 0xFF, 80, 100, 100,
         &CComputedStats::m_lore},
        {CGameEffect::OPCODE_RESISTFIRE, kOfsResistFire, kTemporary, STAT_CHANGE_ADD, 30, 50, 50, 80,
         &CComputedStats::m_resistFire},
        {CGameEffect::OPCODE_RESISTCOLD, kOfsResistCold, kPermanent, STAT_CHANGE_ADD, -30, 20, 0, 0,
         &CComputedStats::m_resistCold},
        {CGameEffect::OPCODE_RESISTELECTRICITY, kOfsResistElectricity, kPermanent, STAT_CHANGE_ADD, 100, 100, 100,
         100, &CComputedStats::m_resistElectricity},
        {CGameEffect::OPCODE_RESISTACID, kOfsResistAcid, kPermanent, STAT_CHANGE_SET, 120, 10, 100, 100,
         &CComputedStats::m_resistAcid},
        {CGameEffect::OPCODE_RESISTACID, kOfsResistAcid, kTemporary, STAT_CHANGE_PERCENT, 300, 40, 40, 100,
         &CComputedStats::m_resistAcid},
        // A mode the rule does not know changes nothing.
        {CGameEffect::OPCODE_RESISTFIRE, kOfsResistFire, kPermanent, 3, 30, 50, 50, 50,
         &CComputedStats::m_resistFire},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.opcode) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1) +
                     " on " + std::to_string(c.base));
        SetBase8(pCreature, c.offset, c.base);
        Reload(pCreature);
        auto effect = Effect(c.opcode, c.param1, c.mode, c.timing);
        effect->done = 1;
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(static_cast<int8_t>(Base8(pCreature, c.offset)), c.stored);
        const bool changedBase = c.timing == kPermanent && c.mode <= STAT_CHANGE_PERCENT;
        EXPECT_EQ(effect->permanentApplied, changedBase ? 1 : 0);
        if (changedBase)
            Reload(pCreature);   // the evaluation runs again on the new base
        else if (c.mode <= STAT_CHANGE_PERCENT)
            EXPECT_EQ(effect->done, 0);
        pCreature->m_derivedStats += pCreature->m_bonusStats;
        EXPECT_EQ(pCreature->m_derivedStats.*c.member, c.active);
    }
}

// Through the creature's evaluation a permanent set is in force in the same
// pass and its effect is gone; a temporary one stays and holds.
TEST_F(AbilityStatsTest, SaveChangesThroughTheEvaluation)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, kOfsSaveVsDeath, 14);
    SetBase8(pCreature, kOfsSaveVsSpell, 14);
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_SAVEVSDEATH, 9, STAT_CHANGE_SET)));
    pCreature->m_effects.AddTail(
        Make(Record(CGameEffect::OPCODE_SAVEVSSPELL, 4, STAT_CHANGE_ADD, CGameEffect::TIMING_DURATION, 60)));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        EXPECT_EQ(Stats(pCreature).m_saveVsDeath, 9);
        EXPECT_EQ(Stats(pCreature).m_saveVsSpell, 10);
        EXPECT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{CGameEffect::OPCODE_SAVEVSSPELL});
    }
    EXPECT_EQ(Base8(pCreature, kOfsSaveVsDeath), 9);
    EXPECT_EQ(Base8(pCreature, kOfsSaveVsSpell), 14);
}

// The magic-damage resistance has no base value: whatever the timing it
// works on the current evaluation and stays; a percentage scales the value
// of the last evaluation. The bonus record's sum leaves this statistic out,
// so an add has to show in the active value at once.
TEST_F(AbilityStatsTest, MagicDamageResistanceNeverEndsByItself)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        int8_t before;   // the last evaluation's value
        int8_t active;
    } cases[] = {
        {kPermanent, STAT_CHANGE_ADD, 30, 0, 30},
        {kTemporary, STAT_CHANGE_ADD, 0x10A, 0, 10},   // the low byte, signed
        {kTemporary, STAT_CHANGE_ADD, -5, 0, 0},
        {kPermanent, STAT_CHANGE_SET, 90, 0, 90},
        {kTemporary, STAT_CHANGE_SET, 0x164, 0, 100},   // the low byte: 100
        {kTemporary, STAT_CHANGE_SET, 150, 0, 0},       // the low byte reads -106
        {kTemporary, STAT_CHANGE_SET, -5, 0, 0},
        {kPermanent, STAT_CHANGE_PERCENT, 50, 60, 30},
        {kTemporary, STAT_CHANGE_PERCENT, 300, 60, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1));
        Reload(pCreature);
        pCreature->m_previousStats.m_resistMagicDamage = c.before;
        auto effect = Effect(CGameEffect::OPCODE_RESISTMAGIC, c.param1, c.mode, c.timing);
        effect->done = 1;
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(effect->done, 0);
        EXPECT_EQ(effect->permanentApplied, 0);
        pCreature->m_derivedStats += pCreature->m_bonusStats;
        EXPECT_EQ(pCreature->m_derivedStats.m_resistMagicDamage, c.active);
    }

    // A permanent one in the list acts at every evaluation and stays.
    pCreature->m_effects.AddTail(Make(Record(CGameEffect::OPCODE_RESISTMAGIC, 40, STAT_CHANGE_ADD)));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        EXPECT_EQ(Stats(pCreature).m_resistMagicDamage, 40);
        EXPECT_EQ(pCreature->m_effects.GetCount(), 1);
    }
}

// Luck effects do not add up: the first one the evaluation reaches acts
// with its dice (a one-sided die always shows 1), any later one is deleted
// at its first evaluation.
TEST_F(AbilityStatsTest, OnlyTheFirstLuckEffectActs)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, kOfsLuck, 2);
    CGameEffectRecord first = Record(CGameEffect::OPCODE_LUCK, 7, STAT_CHANGE_ADD, CGameEffect::TIMING_DURATION, 60);
    first.diceCount = 3;
    first.diceSides = 1;
    CGameEffectRecord second = first;
    second.diceCount = 5;
    pCreature->m_effects.AddTail(Make(first));
    pCreature->m_effects.AddTail(Make(second));

    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        // The record's own param1 is replaced by the roll.
        EXPECT_EQ(Stats(pCreature).m_luck, 5);
        EXPECT_NE(Stats(pCreature).m_stateFlags & kLuckActed, 0u);
        ASSERT_EQ(pCreature->m_effects.GetCount(), 1);
        EXPECT_EQ(pCreature->m_effects.GetHead()->param1, 3);
    }
    EXPECT_EQ(static_cast<int8_t>(Base8(pCreature, kOfsLuck)), 2);
}

// A permanent luck effect leaves its mark in the base state: every later
// luck effect on the creature ends without acting.
TEST_F(AbilityStatsTest, PermanentLuckMarksTheCreatureForGood)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, kOfsLuck, 4);
    CGameEffectRecord lasting = Record(CGameEffect::OPCODE_LUCK, 0, STAT_CHANGE_ADD);
    lasting.diceCount = 1;
    lasting.diceSides = 1;
    pCreature->m_effects.AddTail(Make(lasting));
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(Base8(pCreature, kOfsLuck), 5);
    EXPECT_EQ(Stats(pCreature).m_luck, 5);
    EXPECT_NE(BaseState(pCreature) & kLuckActed, 0u);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());

    CGameEffectRecord later = Record(CGameEffect::OPCODE_LUCK, 0, STAT_CHANGE_ADD, CGameEffect::TIMING_DURATION, 60);
    later.diceCount = 2;
    later.diceSides = 1;
    pCreature->m_effects.AddTail(Make(later));
    EXPECT_EQ(pCreature->ApplyEffects(), 1);
    EXPECT_EQ(Stats(pCreature).m_luck, 5);
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// Luck is signed throughout, a permanent set included (a set whose low byte
// is 200 reads -56).
TEST_F(AbilityStatsTest, LuckModesStayWithinTheirSignedRange)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t dice;       // one-sided dice: the amount
        int8_t base;
        int8_t stored;
        int8_t active;
    } cases[] = {
        {kPermanent, STAT_CHANGE_ADD, 30, 4, 20, 20},
        {kPermanent, STAT_CHANGE_PERCENT, 200, -8, -16, -16},
        {kPermanent, STAT_CHANGE_PERCENT, 200, -15, -20, -20},
        {kPermanent, STAT_CHANGE_SET, 200, 4, -20, -20},
        {kPermanent, STAT_CHANGE_SET, 7, -4, 7, 7},
        {kTemporary, STAT_CHANGE_SET, 25, -3, -3, 20},
        {kTemporary, STAT_CHANGE_ADD, 6, -3, -3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.dice));
        SetBase8(pCreature, kOfsLuck, static_cast<uint8_t>(c.base));
        SetBase32(pCreature, CGameSprite::OFS_STATE_FLAGS, 0);
        Reload(pCreature);
        auto effect = Effect(CGameEffect::OPCODE_LUCK, 0, c.mode, c.timing);
        effect->diceCount = c.dice;
        effect->diceSides = 1;
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(effect->firstApply, 0);
        EXPECT_EQ(static_cast<int8_t>(Base8(pCreature, kOfsLuck)), c.stored);
        if (c.timing == kPermanent)
            Reload(pCreature);
        pCreature->m_derivedStats += pCreature->m_bonusStats;
        EXPECT_EQ(pCreature->m_derivedStats.m_luck, c.active);
    }
}

// Morale is a one-time change of the base value whatever the timing; it is
// no computed statistic, so the evaluation is not asked to run again.
TEST_F(AbilityStatsTest, MoraleChangesTheBaseOnceWithinItsRange)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        uint8_t base;
        uint8_t stored;
        int32_t done;
    } cases[] = {
        {kTemporary, STAT_CHANGE_ADD, 5, 18, 20, 1},
        {kPermanent, STAT_CHANGE_ADD, -30, 5, 0, 1},
        {kTemporary, STAT_CHANGE_SET, 12, 5, 12, 1},
        {kPermanent, STAT_CHANGE_SET, 0xFF, 5, 20, 1},
        {kTemporary, STAT_CHANGE_PERCENT, 50, 11, 5, 1},
        {kTemporary, 7, 50, 11, 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1));
        SetBase8(pCreature, kOfsMorale, c.base);
        auto effect = Effect(CGameEffect::OPCODE_MORALE, c.param1, c.mode, c.timing);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Base8(pCreature, kOfsMorale), c.stored);
        EXPECT_EQ(effect->done, c.done);
        EXPECT_EQ(effect->permanentApplied, 0);
    }
}

// The wizard slots of the active table: a mask adds to the levels that have
// slots, param2 0 doubles the first param1 levels (at most nine). The
// effect stays whatever its timing.
TEST_F(AbilityStatsTest, WizardSlotsByMaskOrDoubled)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    const uint16_t start[CComputedStats::MAGE_LEVELS] = {4, 3, 2, 0, 1, 1, 1, 1, 1};
    const struct {
        int32_t param2;
        int32_t param1;
        uint16_t counts[CComputedStats::MAGE_LEVELS];
    } cases[] = {
        {5, 1, {5, 3, 3, 0, 1, 1, 1, 1, 1}},
        {0x1FF, 2, {6, 5, 4, 0, 3, 3, 3, 3, 3}},   // level 4 has no slots
        {0, 12, {8, 6, 4, 0, 2, 2, 2, 2, 2}},
        {0, 2, {8, 6, 2, 0, 1, 1, 1, 1, 1}},
        {0, -1, {4, 3, 2, 0, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.param2) + " " + std::to_string(c.param1));
        CMemorizationInfo* pLevels = pCreature->m_derivedStats.m_mageLevelInfo;
        for (int i = 0; i < CComputedStats::MAGE_LEVELS; ++i) {
            pLevels[i].m_memorizable = start[i];
            pLevels[i].m_memorizableAfterEffects = start[i];
        }
        for (uint16_t timing : {kPermanent, kTemporary}) {
            auto effect = Effect(CGameEffect::OPCODE_SPELLMEMORIZATIONMAGE, c.param1, c.param2, timing);
            effect->done = 1;
            EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
            EXPECT_EQ(effect->done, 0);
            EXPECT_EQ(effect->permanentApplied, 0);
            for (int i = 0; i < CComputedStats::MAGE_LEVELS; ++i) {
                EXPECT_EQ(pLevels[i].m_memorizable, c.counts[i]) << "level " << i + 1;
                EXPECT_EQ(pLevels[i].m_memorizableAfterEffects, c.counts[i]) << "level " << i + 1;
                pLevels[i].m_memorizable = start[i];
                pLevels[i].m_memorizableAfterEffects = start[i];
            }
        }
    }
}

} // namespace abilitystatstest
