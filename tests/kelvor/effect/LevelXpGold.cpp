// The opcodes of the class level, experience and gold: a level drained
// below 0 kills, the protagonist's experience gains its wisdom bonus, and a
// party member's gold is the party's purse.
#include "effect/EffectOpcodes.h"

#include "creature/CComputedStats.h"
#include "game/CGameObjectRegistry.h"

#include "EffectHarness.h"

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace levelxpgoldtest {

// Permanent rows are expected to change the creature's base field, while temporary rows leave the
// base alone and show up only in the stats in force or the bonus stats. Most tables below pair the
// two timings for that reason.
constexpr uint16_t kPermanent = CGameEffect::TIMING_PERMANENT;
constexpr uint16_t kTemporary = CGameEffect::TIMING_RUNNING;
constexpr uint32_t kStateDead = 0x800;

// The wisdom table is not installed in a SetUp, so a test that expects the experience bonus has to
// call InstallWisdomBonus itself before it applies an effect.
class LevelXpGoldTest : public EffectHarness {
protected:
    // "wisxpbon": wisdom 17 gives 10 % more experience, 18 gives 15 %.
    void InstallWisdomBonus()
    {
        // Only wisdom 17 and 18 have rows, so a wisdom of 12 serves as the missing row in the
        // experience test.
        const std::string text =
            fixtures::TwoDaWriter("0").Columns({"XPBONUS"}).Row("17", {"10"}).Row("18", {"15"}).Text();
        Game().m_ruleTables.wisxpbon.Parse(text.c_str());
    }
};

TEST_F(LevelXpGoldTest, FactoryBuildsEachClassWithoutDice)
{
    const struct {
        uint16_t opcode;
        // A type_info cannot be copied, so the row keeps a reference; the object typeid yields
        // lives until the program ends.
        const std::type_info& type;
    } rows[] = {
        {CGameEffect::OPCODE_LEVEL, typeid(CGameEffectLevel)},
        {CGameEffect::OPCODE_XP, typeid(CGameEffectXP)},
        {CGameEffect::OPCODE_GOLD, typeid(CGameEffectGold)},
    };
    for (const auto& row : rows) {
        // The arguments after the opcode are param1, the mode and the timing. All are nonzero
        // here, so the comparison with the copy does not merely match zeroes.
        auto effect = Effect(row.opcode, 3, 1, 0x101);
        ASSERT_NE(effect, nullptr) << row.opcode;
        // typeid reports the dynamic type only for an expression of the polymorphic class itself;
        // applied to the smart pointer it would name the pointer's type.
        const CGameEffect& built = *effect;
        EXPECT_EQ(typeid(built), row.type) << row.opcode;
        EXPECT_EQ(effect->HasProperty(), 0) << row.opcode;
        // The caller owns what Copy returns, so the unique_ptr frees it at the end of each round.
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        const CGameEffect& copied = *copy;
        // The type is checked apart from the fields, so a copy cut down to the base class fails
        // here even if its fields compare equal.
        EXPECT_EQ(typeid(copied), row.type) << row.opcode;
        EXPECT_TRUE(*copy == *effect) << row.opcode;
    }
}

// An add that would take the base level below 0 sets it to 0 and hands the
// creature a certain DEATH of kind 4, permanent or not; reaching exactly 0
// kills nobody.
TEST_F(LevelXpGoldTest, LevelDrainedBelowZeroKills)
{
    // The base level is 3 in every row: -5 gives -2 and kills, -3 gives exactly 0 and does not.
    // For -255 the low byte alone would give 3 + 1 = 4, but the whole value gives -252, so the
    // creature dies.
    const struct {
        uint16_t timing;
        int32_t param1;
        bool dies;
        uint8_t stored;
    } cases[] = {
        {kPermanent, -5, true, 0},
        {kTemporary, -5, true, 0},
        {kPermanent, -3, false, 0},
        // The test takes all 32 bits: a low byte of +1 still drains.
        {kTemporary, -255, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " " + std::to_string(c.param1));
        // A new creature for each row starts with an empty list of handed effects, which the
        // checks of its size rely on.
        NotingCreature* pCreature = NewNotingCreature();
        ASSERT_NE(pCreature, nullptr);
        SetBase8(pCreature, CGameSprite::OFS_LEVEL1, 3);
        auto effect = Effect(CGameEffect::OPCODE_LEVEL, c.param1, STAT_CHANGE_ADD, c.timing);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Base8(pCreature, CGameSprite::OFS_LEVEL1), c.stored);
        // The effect ends at once even in the temporary rows, because a drain below 0 is written
        // to the base level and leaves nothing to keep running.
        EXPECT_EQ(effect->done, 1);
        EXPECT_EQ(effect->permanentApplied, 1);
        if (!c.dies) {
            EXPECT_TRUE(pCreature->handed.empty());
            continue;
        }
        // This must be an ASSERT, since the lines below index the first entry and an empty vector
        // has none.
        ASSERT_EQ(pCreature->handed.size(), 1u);
        const CGameEffect& death = *pCreature->handed[0].effect;
        EXPECT_EQ(typeid(death), typeid(CGameEffectDeath));
        EXPECT_EQ(death.param2, 4);
        // The death is permanent even when the drain that caused it was temporary.
        EXPECT_EQ(death.timing, kPermanent);
        EXPECT_EQ(death.sourceId, -1);
        EXPECT_EQ(death.probability, 100);
        EXPECT_EQ(pCreature->handed[0].listKind, 1);
        EXPECT_EQ(pCreature->handed[0].noSave, 1);
    }
}

// Through the evaluation the drained creature really dies.
TEST_F(LevelXpGoldTest, TemporaryDrainKillsThroughTheEvaluation)
{
    // A noting creature would only serve to inspect the effect it is handed; an ordinary one shows
    // the state that results.
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, CGameSprite::OFS_LEVEL1, 3);
    pCreature->m_effects.AddTail(
        Make(Record(CGameEffect::OPCODE_LEVEL, -5, STAT_CHANGE_ADD, CGameEffect::TIMING_DURATION, 60)));
    pCreature->ApplyEffects();
    EXPECT_EQ(Base8(pCreature, CGameSprite::OFS_LEVEL1), 0);
    EXPECT_NE(Base32(pCreature, CGameSprite::OFS_STATE_FLAGS) & kStateDead, 0u);
    // One evaluation is enough to clear the list, although the drain was given a duration of 60.
    EXPECT_TRUE(pCreature->m_effects.IsEmpty());
}

// The other level changes keep 0..100; results are limited as whole
// numbers, so a shrinking percentage never wraps round to a high level.
TEST_F(LevelXpGoldTest, LevelModesKeepTheirRange)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    // Sums are limited after the arithmetic: 3 + 120 = 123 becomes 100, and 200 % of 30 is 60. -50
    // % of 10 is -5 and becomes 0, where a wrapped byte would read 251 and end up at 100. 3000 %
    // of 10 is 300 and becomes 100, where a byte would keep 44. Mode 3 changes nothing.
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        uint8_t base;
        uint8_t stored;
        uint8_t active;   // in force, the bonus added
    } cases[] = {
        {kPermanent, STAT_CHANGE_ADD, 5, 3, 8, 8},
        {kPermanent, STAT_CHANGE_ADD, 120, 3, 100, 100},
        {kTemporary, STAT_CHANGE_ADD, 2, 3, 3, 5},
        {kPermanent, STAT_CHANGE_SET, 150, 3, 100, 100},
        {kPermanent, STAT_CHANGE_SET, -1, 3, 100, 100},   // the low byte, unsigned
        {kTemporary, STAT_CHANGE_SET, -1, 3, 3, 100},
        {kPermanent, STAT_CHANGE_PERCENT, 200, 30, 60, 60},
        {kPermanent, STAT_CHANGE_PERCENT, -50, 10, 0, 0},
        {kTemporary, STAT_CHANGE_PERCENT, 3000, 10, 10, 100},
        {kPermanent, 3, 5, 3, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1));
        SetBase8(pCreature, CGameSprite::OFS_LEVEL1, c.base);
        // The rows share one creature, so the derived stats are brought back to the base just
        // written; otherwise a temporary change from one row would show in the next.
        Reload(pCreature);
        auto effect = Effect(CGameEffect::OPCODE_LEVEL, c.param1, c.mode, c.timing);
        // Starting from 1 makes the later check for 0 meaningful: a temporary effect has to clear
        // the flag itself.
        effect->done = 1;
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Base8(pCreature, CGameSprite::OFS_LEVEL1), c.stored);
        // A permanent change reaches the derived stats only through a reload from the base. A
        // temporary one must not be reloaded, as that would discard the change under test.
        if (c.timing == kPermanent) {
            Reload(pCreature);
        } else {
            EXPECT_EQ(effect->done, 0);
        }
        // A temporary add is kept in the bonus stats, so the two are summed by hand here: base 3
        // and bonus 2 give 5.
        pCreature->m_derivedStats += pCreature->m_bonusStats;
        EXPECT_EQ(pCreature->m_derivedStats.m_level1, c.active);
    }
}

// Only the protagonist (its script name exactly) gains the bonus of its
// wisdom's row; a missing row gives none.
TEST_F(LevelXpGoldTest, ExperienceAddGainsTheProtagonistsWisdomBonus)
{
    InstallWisdomBonus();
    // With wisdom 17 a gain of 1000 becomes 1100; with 18 it becomes 1150, and the base of 50
    // makes 1200. The temporary row leaves the base at 50 and puts the whole 1100 in the bonus. A
    // loss of 500 from 300 stops at 0.
    const struct {
        const char* name;
        int8_t wisdom;
        uint16_t timing;
        int32_t param1;
        uint32_t base;
        uint32_t stored;
        uint32_t bonus;
    } cases[] = {
        {"HERO", 17, kPermanent, 1000, 0, 1100, 0},
        {"HERO", 18, kPermanent, 1000, 50, 1200, 0},
        {"HERO", 17, kTemporary, 1000, 50, 50, 1100},
        {"ALDRIC", 17, kPermanent, 1000, 0, 1000, 0},
        {"hero", 17, kPermanent, 1000, 0, 1000, 0},
        {"HERO", 12, kPermanent, 1000, 0, 1000, 0},
        {"STRANGER", 17, kPermanent, -500, 300, 0, 0},
        {"HERO", 17, kPermanent, -500, 300, 0, 0},   // a loss takes no bonus
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.wisdom) + " " + std::to_string(c.param1));
        CGameSprite* pCreature = NewNamed(c.name);
        ASSERT_NE(pCreature, nullptr);
        SetBase32(pCreature, CGameSprite::OFS_EXPERIENCE, c.base);
        Reload(pCreature);
        // Wisdom is set directly in the derived stats, so this has to come after the reload, which
        // refreshes them from the base.
        pCreature->m_derivedStats.m_wisdom = c.wisdom;
        auto effect = Effect(CGameEffect::OPCODE_XP, c.param1, STAT_CHANGE_ADD, c.timing);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Base32(pCreature, CGameSprite::OFS_EXPERIENCE), c.stored);
        EXPECT_EQ(pCreature->m_bonusStats.m_experience, c.bonus);
        EXPECT_EQ(effect->done, c.timing == kPermanent ? 1 : 0);
        EXPECT_EQ(effect->permanentApplied, c.timing == kPermanent ? 1 : 0);
    }
}

// Set and percentage, worked out wide and never below 0: a negative
// percentage takes experience away instead of wrapping round.
TEST_F(LevelXpGoldTest, ExperienceSetAndPercentage)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    // 100000 % of 30000000 is 30000000000, too large for 32 bits, and is held at 0x7FFFFFFF. 50 %
    // of 1000 as a temporary change leaves the base at 1000 with 500 in force, and mode 4 changes
    // nothing.
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        uint32_t base;
        uint32_t stored;
        uint32_t active;
    } cases[] = {
        {kPermanent, STAT_CHANGE_SET, 4000, 100, 4000, 4000},
        {kPermanent, STAT_CHANGE_SET, -5, 100, 0, 0},
        {kTemporary, STAT_CHANGE_SET, 4000, 100, 100, 4000},
        {kPermanent, STAT_CHANGE_PERCENT, 150, 1000, 1500, 1500},
        {kPermanent, STAT_CHANGE_PERCENT, -50, 1000, 0, 0},
        {kPermanent, STAT_CHANGE_PERCENT, 100000, 30000000, 0x7FFFFFFF, 0x7FFFFFFF},
        {kTemporary, STAT_CHANGE_PERCENT, 50, 1000, 1000, 500},
        {kPermanent, 4, 50, 1000, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1));
        SetBase32(pCreature, CGameSprite::OFS_EXPERIENCE, c.base);
        Reload(pCreature);
        auto effect = Effect(CGameEffect::OPCODE_XP, c.param1, c.mode, c.timing);
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Base32(pCreature, CGameSprite::OFS_EXPERIENCE), c.stored);
        if (c.timing == kPermanent)
            Reload(pCreature);
        // No bonus is added before this check, as the table has no add rows.
        EXPECT_EQ(Stats(pCreature).m_experience, c.active);
    }
}

// A party member's gold effect changes the party's purse whatever its
// timing, and ends; the member's own gold stays.
TEST_F(LevelXpGoldTest, PartyMembersGoldIsThePartysPurse)
{
    CGameSprite* pMember = NewNamed("ALDRIC");
    ASSERT_NE(pMember, nullptr);
    MakePartyMember(pMember);
    // The member's own gold differs from every purse amount below, so a change made to the wrong
    // one shows.
    SetBase32(pMember, CGameSprite::OFS_GOLD, 7);
    // An add reads the low 16 bits as a signed number: 0x10032 counts as 50, while -200 stays
    // negative and takes the purse of 100 down to 0. A set reads only the low byte, so 300 becomes
    // 300 - 256 = 44. Percentages use the whole purse: 150 % of 1000 is 1500.
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        int32_t purse;
        int32_t after;
    } cases[] = {
        {kTemporary, STAT_CHANGE_ADD, 50, 100, 150},
        {kPermanent, STAT_CHANGE_ADD, -200, 100, 0},
        {kTemporary, STAT_CHANGE_ADD, 0x10032, 100, 150},   // the low 16 bits
        {kTemporary, STAT_CHANGE_SET, 300, 100, 44},
        {kPermanent, STAT_CHANGE_PERCENT, 150, 1000, 1500},
        {kTemporary, STAT_CHANGE_PERCENT, -50, 1000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1));
        Game().m_partyGold = c.purse;
        auto effect = Effect(CGameEffect::OPCODE_GOLD, c.param1, c.mode, c.timing);
        EXPECT_EQ(effect->ApplyEffect(pMember), 1);
        EXPECT_EQ(Game().GetPartyGold(), c.after);
        // Temporary rows end as well, since the purse has been changed for good and there is
        // nothing to undo later.
        EXPECT_EQ(effect->done, 1);
        EXPECT_EQ(effect->permanentApplied, 1);
        EXPECT_EQ(Base32(pMember, CGameSprite::OFS_GOLD), 7u);
    }
    // A mode the rule does not know leaves the purse and the effect alone.
    Game().m_partyGold = 100;
    auto unknown = Effect(CGameEffect::OPCODE_GOLD, 5, 3, kPermanent);
    EXPECT_EQ(unknown->ApplyEffect(pMember), 1);
    EXPECT_EQ(Game().GetPartyGold(), 100);
    // The effect stays unfinished although its timing is permanent and ApplyEffect still returned
    // 1.
    EXPECT_EQ(unknown->done, 0);
}

// Anybody else's gold follows the rule's modes and never goes below 0.
TEST_F(LevelXpGoldTest, OtherCreaturesGoldByTheModes)
{
    CGameSprite* pCreature = NewNamed("STRANGER");
    ASSERT_NE(pCreature, nullptr);
    // The purse is only a witness here: the last line of the test checks that no row touched it.
    Game().m_partyGold = 1000;
    // 30 - 100 is held at 0, and a set of 300 again keeps only its low byte, 44. The temporary 50
    // % of 200 puts 100 in force while the base stays 200.
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        uint32_t base;
        uint32_t stored;
        uint32_t active;   // in force, the bonus added
    } cases[] = {
        {kPermanent, STAT_CHANGE_ADD, -100, 30, 0, 0},
        {kPermanent, STAT_CHANGE_ADD, 70, 30, 100, 100},
        {kTemporary, STAT_CHANGE_ADD, 20, 30, 30, 50},
        {kPermanent, STAT_CHANGE_SET, 300, 30, 44, 44},
        {kTemporary, STAT_CHANGE_SET, 300, 30, 30, 44},
        {kPermanent, STAT_CHANGE_PERCENT, -50, 200, 0, 0},
        {kTemporary, STAT_CHANGE_PERCENT, 50, 200, 200, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1));
        SetBase32(pCreature, CGameSprite::OFS_GOLD, c.base);
        Reload(pCreature);
        auto effect = Effect(CGameEffect::OPCODE_GOLD, c.param1, c.mode, c.timing);
        effect->done = 1;
        EXPECT_EQ(effect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(Base32(pCreature, CGameSprite::OFS_GOLD), c.stored);
        if (c.timing == kPermanent) {
            EXPECT_EQ(effect->permanentApplied, 1);
            Reload(pCreature);
        } else {
            EXPECT_EQ(effect->done, 0);
        }
        // The temporary add of 20 lies in the bonus stats and counts only after this sum, 30 + 20
        // = 50.
        pCreature->m_derivedStats += pCreature->m_bonusStats;
        EXPECT_EQ(pCreature->m_derivedStats.m_gold, c.active);
    }
    EXPECT_EQ(Game().GetPartyGold(), 1000);
}

} // namespace levelxpgoldtest
