// The statistic rule (add, set and percentage, permanent or for the current
// evaluation), the feedback of permanent ability changes, and the opcodes of
// armour class, attacks per round, charisma and constitution.
#include "effect/EffectOpcodes.h"

#include "creature/CComputedStats.h"

#include "kelvor/object/CreatureActionTest.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// Offsets into the creature's base record. Constitution and the attack count are read and written
// as single bytes through Field, while crushing armour class is a signed 16-bit value that goes
// through Put16 and Signed16.
constexpr uint32_t kOfsConstitution = 0x23D;
constexpr uint32_t kOfsAcCrushing = 0x04A;
constexpr uint32_t kOfsNumberOfAttacks = 0x053;

// Talk-table lines of the feedback categories: a constitution rise (5) and
// a charisma rise (6) of the protagonist "HERO", and the fixed line of a
// constitution fall (62) that anybody speaks.
constexpr DWORD kHeroTougher = 34881;
constexpr DWORD kHeroCharming = 34889;
// Also the last index that SetUpTestSuite writes, so a new line with a higher number needs the
// loop bound there raised.
constexpr DWORD kAnyoneFrailer = 68462;

// The tests call ApplyEffect directly and keep ownership of the effect, so its done,
// permanentApplied and param1 fields can still be read afterwards. An evaluation is played by
// hand: Reload, ApplyEffect, then the bonus record added to the derived one.
class StatChangeTest : public CreatureActionTest {
protected:
    // GoogleTest calls this once before the first test of the suite, so the large table is written
    // once and not for each test.
    static void SetUpTestSuite()
    {
        s_talkFolder = new fixtures::TempFolder;
        fixtures::TalkTableWriter tlk;
        // AddEntry takes no number, so an entry's position is its line number. Every index from 0
        // to 68462 therefore has to be added in order; skipping one would shift all the later
        // lines.
        for (DWORD i = 0; i <= kAnyoneFrailer; ++i) {
            if (i == kHeroTougher)
                tlk.AddEntry("I feel tougher");
            else if (i == kHeroCharming)
                tlk.AddEntry("I feel charming");
            else if (i == kAnyoneFrailer)
                tlk.AddEntry("I feel frail");
            else
                tlk.AddEntry("");
        }
        tlk.WriteTo(*s_talkFolder / "dialog.tlk");
    }

    // An effect of the opcode as the factory builds it from a record.
    static std::unique_ptr<CGameEffect> Make(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing)
    {
        CGameEffectRecord record;
        InitEffectRecord(record, opcode, param1, param2, timing, 0);
        // The unique_ptr takes over the object from the factory, and the effect never enters a
        // creature's list here, so nothing else has to delete it.
        return std::unique_ptr<CGameEffect>(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
    }
    static std::unique_ptr<CGameEffect> Permanent(uint16_t opcode, int32_t param1, int32_t param2)
    {
        return Make(opcode, param1, param2, CGameEffect::TIMING_PERMANENT);
    }
    static std::unique_ptr<CGameEffect> Temporary(uint16_t opcode, int32_t param1, int32_t param2)
    {
        return Make(opcode, param1, param2, CGameEffect::TIMING_RUNNING);
    }

    // The computed statistics as an evaluation starts them: the base record
    // reloaded, the bonus record cleared.
    static void Reload(CGameSprite& creature)
    {
        // Both records have to be reset. Reload drops what an earlier effect did to the derived
        // values, and Clear drops the collected additions, which would otherwise be counted again
        // in the next case.
        creature.m_derivedStats.Reload(creature.m_baseStats, nullptr, nullptr);
        creature.m_bonusStats.Clear();
    }
};

TEST_F(StatChangeTest, FactoryBuildsTheClassesAndCopiesKeepThem)
{
    const struct {
        uint16_t opcode;
        // Held by reference because std::type_info cannot be copied; the objects typeid returns
        // live until the program ends.
        const std::type_info& type;
        int32_t dice;
    } rows[] = {
        {0, typeid(CGameEffectAC), 0},
        {1, typeid(CGameEffectAttackNo), 0},
        {6, typeid(CGameEffectChr), 1},
        {10, typeid(CGameEffectCon), 0},
    };
    for (const auto& row : rows) {
        // The timing 0x101 has a bit above its low byte, so the check on the copy below covers
        // more than the low byte.
        auto effect = Make(row.opcode, 3, 1, 0x101);
        ASSERT_NE(effect, nullptr);
        // Applied to a reference to a polymorphic object, typeid gives the class actually built.
        // The named reference keeps the operator call of unique_ptr out of the typeid operand.
        const CGameEffect& built = *effect;
        EXPECT_EQ(typeid(built), row.type) << row.opcode;
        EXPECT_EQ(effect->HasProperty(), row.dice) << row.opcode;
        // The factory was given -1 as the source, so 77 makes the effect differ from a freshly
        // built one before it is copied.
        effect->sourceId = 77;
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        const CGameEffect& copied = *copy;
        EXPECT_EQ(typeid(copied), row.type) << row.opcode;
        EXPECT_TRUE(*copy == *effect) << row.opcode;
        EXPECT_EQ(copy->timing, 0x101);
    }
}

// A permanent rise or fall of constitution is stored within 1..25 and
// announced: a rise only by a companion, a fall by anybody.
TEST_F(StatChangeTest, PermanentConstitutionAddIsStoredAndAnnounced)
{
    // The limits show in 24 + 2 = 26, stored as 25, and 10 - 30 = -20, stored as 1. Adding 0
    // counts as a rise and is announced although 12 stays 12, and the lower-case "hero" is
    // recognised like "HERO". The rise of "STRANGER" is stored but stays silent.
    const struct {
        const char* name;
        int32_t param1;
        uint8_t base;
        uint8_t stored;
        const char* line;   // null: nothing shown
    } cases[] = {
        {"HERO", 2, 24, 25, "I feel tougher"},
        {"hero", 0, 12, 12, "I feel tougher"},
        {"STRANGER", 2, 10, 12, nullptr},
        {"STRANGER", -30, 10, 1, "I feel frail"},
        {"HERO", -1, 10, 9, "I feel frail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.param1));
        // Each case makes a new creature, but the floating texts and the panel lines are shared,
        // so what the previous case showed has to go first.
        ClearFloating();
        m_screen->lines.clear();
        CGameSprite& creature = NewCreature(c.name);
        *Field(creature, kOfsConstitution) = c.base;
        auto effect = Permanent(CGameEffectCon::OPCODE, c.param1, STAT_CHANGE_ADD);

        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        EXPECT_EQ(*Field(creature, kOfsConstitution), c.stored);
        EXPECT_EQ(effect->done, 1);
        EXPECT_EQ(effect->permanentApplied, 1);

        const auto shown = Floating();
        if (c.line == nullptr) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(m_screen->lines.empty());
            continue;
        }
        // An assertion that ends the test, because the lines below index the first element.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->m_text, c.line);
        EXPECT_EQ(shown[0]->m_objectId, creature.GetId());
        EXPECT_EQ(shown[0]->m_colour, 0xBED7D7u);
        EXPECT_EQ(shown[0]->m_flags, 7);
        EXPECT_EQ(shown[0]->m_expiryTime, 1052u);
        EXPECT_EQ(shown[0]->m_pendingFontName, "VSHRFONT");
        // The same text goes to two places, floating at the creature and as a line in the message
        // panel, each with its own colour.
        ASSERT_EQ(m_screen->lines.size(), 1u);
        EXPECT_EQ(m_screen->lines[0].name, "");
        EXPECT_EQ(m_screen->lines[0].text, c.line);
        EXPECT_EQ(m_screen->lines[0].nameColor, 0u);
        EXPECT_EQ(m_screen->lines[0].textColor, 0xC8FFC8u);
    }
}

TEST_F(StatChangeTest, FeedbackWithoutMessagePanelOnlyFloats)
{
    // The two outputs are independent: with the panel hidden its line is dropped, and the floating
    // text still appears.
    m_screen->SetPanelShown(false);
    CGameSprite& creature = NewCreature("HERO");
    *Field(creature, kOfsConstitution) = 10;
    // The effect is a temporary object destroyed at the end of this statement, so the floating
    // text counted next has outlived it.
    Permanent(CGameEffectCon::OPCODE, 1, STAT_CHANGE_ADD)->ApplyEffect(&creature);
    EXPECT_EQ(Floating().size(), 1u);
    EXPECT_TRUE(m_screen->lines.empty());
}

// Set and percentage change the base record when permanent, silently; the
// permanent set reads its value unsigned, percentages use the base value.
TEST_F(StatChangeTest, PermanentSetAndPercentageAreLimitedAndSilent)
{
    // Percentages are cut to whole numbers before the limits 1 and 25 apply: 150 % of 18 is 27,
    // stored as 25; 50 % of 17 is 8.5, stored as 8; -50 % of 18 is -9, stored as 1. Setting 0xFF
    // gives 25 because it is read as 255; read as -1 it would give 1.
    const struct {
        int32_t mode;
        int32_t param1;
        uint8_t base;
        uint8_t stored;
    } cases[] = {
        {STAT_CHANGE_SET, 14, 10, 14},     {STAT_CHANGE_SET, 0xFF, 10, 25},  {STAT_CHANGE_SET, 0, 10, 1},
        {STAT_CHANGE_PERCENT, 150, 18, 25}, {STAT_CHANGE_PERCENT, 50, 17, 8}, {STAT_CHANGE_PERCENT, -50, 18, 1},
        {STAT_CHANGE_PERCENT, 0x10064, 10, 10},  // param1 counts in 16 bits: 100 %
    };
    CGameSprite& creature = NewCreature("HERO");
    for (const auto& c : cases) {
        *Field(creature, kOfsConstitution) = c.base;
        auto effect = Permanent(CGameEffectCon::OPCODE, c.param1, c.mode);
        effect->ApplyEffect(&creature);
        EXPECT_EQ(*Field(creature, kOfsConstitution), c.stored) << c.mode << " " << c.param1;
        EXPECT_EQ(effect->permanentApplied, 1);
    }
    // Checked once for all the cases: even a set from 10 to 14 on "HERO", which as an addition
    // would be announced, shows nothing.
    EXPECT_TRUE(Floating().empty());
}

// Not permanent: the base stays, the change is made in the statistics of
// the current evaluation and the effect stays in its list.
TEST_F(StatChangeTest, TemporaryChangesLeaveTheBaseAndKeepTheEffect)
{
    CGameSprite& creature = NewCreature("HERO");
    *Field(creature, CGameSprite::OFS_CHARISMA) = 12;
    // From a base of 12: 30 is limited to 25, -5 to 1, 50 % gives 6 and adding 3 gives 15. A
    // temporary set keeps the sign of -5. In 0x1FE the low byte is 0xFE, or -2, hence 10.
    const struct {
        int32_t mode;
        int32_t param1;
        int32_t derived;   // charisma in force after the bonus is added
    } cases[] = {
        {STAT_CHANGE_SET, 30, 25},
        {STAT_CHANGE_SET, -5, 1},
        {STAT_CHANGE_PERCENT, 50, 6},
        {STAT_CHANGE_ADD, 3, 15},
        {STAT_CHANGE_ADD, 0x1FE, 10},   // the low byte, signed: -2
    };
    for (const auto& c : cases) {
        Reload(creature);
        auto effect = Temporary(CGameEffectChr::OPCODE, c.param1, c.mode);
        // Starting from 1 shows that ApplyEffect itself writes the 0 expected below.
        effect->done = 1;
        effect->ApplyEffect(&creature);
        // An addition is collected in the bonus record and reaches the derived value only through
        // this sum, so charisma must not be read before it.
        creature.m_derivedStats += creature.m_bonusStats;
        EXPECT_EQ(creature.m_derivedStats.m_charisma, c.derived) << c.mode << " " << c.param1;
        EXPECT_EQ(*Field(creature, CGameSprite::OFS_CHARISMA), 12);
        EXPECT_EQ(effect->done, 0);
        EXPECT_EQ(effect->permanentApplied, 0);
    }
    // When the effect is gone the next evaluation is the base value again.
    Reload(creature);
    EXPECT_EQ(creature.m_derivedStats.m_charisma, 12);
    EXPECT_TRUE(Floating().empty());
}

TEST_F(StatChangeTest, UnknownModeChangesNothing)
{
    CGameSprite& creature = NewCreature("HERO");
    *Field(creature, kOfsConstitution) = 10;
    Reload(creature);
    for (uint16_t timing : {uint16_t(CGameEffect::TIMING_PERMANENT), uint16_t(CGameEffect::TIMING_RUNNING)}) {
        // The mode 3 is none of add, set and percentage. ApplyEffect still returns 1, and
        // permanentApplied stays 0 even with permanent timing, so that flag tells of a change made
        // and not of the timing.
        auto effect = Make(CGameEffectCon::OPCODE, 5, 3, timing);
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        EXPECT_EQ(effect->permanentApplied, 0);
    }
    EXPECT_EQ(*Field(creature, kOfsConstitution), 10);
    // The bonus record is not added in this test, so the derived and bonus records are each
    // checked on their own.
    EXPECT_EQ(creature.m_derivedStats.m_constitution, 10);
    EXPECT_EQ(creature.m_bonusStats.m_constitution, 0);
    EXPECT_TRUE(Floating().empty());
}

// With luck 9 every die shows its highest face, so two six-sided dice give 12.
TEST_F(StatChangeTest, CharismaRollsItsDiceOnceAndAnnouncesOnlyARise)
{
    CGameSprite& creature = NewCreature("HERO");
    // The dice take their luck from the statistics of the previous evaluation, a record that
    // Reload in this fixture does not name, so the value set here holds for the passes below.
    creature.m_previousStats.m_luck = 9;
    *Field(creature, CGameSprite::OFS_CHARISMA) = 10;
    auto rise = Permanent(CGameEffectChr::OPCODE, 0, STAT_CHANGE_ADD);
    rise->diceCount = 2;
    rise->diceSides = 6;
    rise->ApplyEffect(&creature);
    // The roll is left in param1 and firstApply drops to 0, which keeps later applications from
    // rolling again. The base then goes from 10 to 10 + 12 = 22.
    EXPECT_EQ(rise->param1, 12);
    EXPECT_EQ(rise->firstApply, 0);
    EXPECT_EQ(*Field(creature, CGameSprite::OFS_CHARISMA), 22);
    ASSERT_EQ(Floating().size(), 1u);
    EXPECT_EQ(Floating()[0]->m_text, "I feel charming");

    // Luck -9 gives every die its lowest face; a temporary roll is kept and
    // added again at every evaluation.
    creature.m_previousStats.m_luck = -9;
    auto temporary = Temporary(CGameEffectChr::OPCODE, 0, STAT_CHANGE_ADD);
    temporary->diceCount = 3;
    temporary->diceSides = 4;
    // Three dice showing 1 give 3. The second pass must find 3 again, neither 6 from a bonus left
    // over nor a second roll added to param1.
    for (int pass = 0; pass < 2; ++pass) {
        Reload(creature);
        temporary->ApplyEffect(&creature);
        EXPECT_EQ(creature.m_bonusStats.m_charisma, 3);
    }
    EXPECT_EQ(temporary->param1, 3);

    // The rise above left its text behind, which would spoil the check for silence. The fall takes
    // 22 to 18 and says nothing even for "HERO", unlike a fall of constitution.
    ClearFloating();
    m_screen->lines.clear();
    auto fall = Permanent(CGameEffectChr::OPCODE, -4, STAT_CHANGE_ADD);
    fall->ApplyEffect(&creature);
    EXPECT_EQ(*Field(creature, CGameSprite::OFS_CHARISMA), 18);
    EXPECT_TRUE(Floating().empty());
    EXPECT_TRUE(m_screen->lines.empty());
}

// Whatever rand gives, a die stays within its faces.
TEST_F(StatChangeTest, CharismaDiceStayWithinTheirFaces)
{
    CGameSprite& creature = NewCreature("STRANGER");
    // The casts give all the values one type, which the braced list needs for its element type to
    // be deduced.
    for (int8_t luck : {int8_t(-3), int8_t(0), int8_t(2)}) {
        creature.m_previousStats.m_luck = luck;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            // Fixed seeds make a failing roll repeatable with the same C library.
            std::srand(seed);
            // An effect rolls only at its first application, so every seed needs a new one.
            auto effect = Temporary(CGameEffectChr::OPCODE, 0, STAT_CHANGE_ADD);
            effect->diceCount = 2;
            effect->diceSides = 6;
            Reload(creature);
            effect->ApplyEffect(&creature);
            EXPECT_GE(effect->param1, 2);
            EXPECT_LE(effect->param1, 12);
        }
    }
}

TEST_F(StatChangeTest, ArmorClass)
{
    CGameSprite& creature = NewCreature("HERO");
    // With param2 0 or 1 the value is subtracted, so a positive param1 lowers the field: 10 - 25 =
    // -15. Results stay within -20 and 20, as 10 - 40 and 10 + 15 show. With 16 the armour class
    // becomes param1 only if that is lower: 5 becomes 2, but 0 stays 0. The values 3 and 32 leave
    // it at 5.
    const struct {
        uint16_t timing;
        int32_t param1;
        int32_t param2;
        uint32_t offset;
        int16_t base;
        int16_t stored;    // base afterwards
        int16_t derived;   // the field in force afterwards, the bonus added
        // Only the temporary rows with param2 0 or 1 clear the flag; with 16 or 3 the effect keeps
        // the 1 it started with.
        int32_t done;      // done afterwards, starting from 1
    } cases[] = {
        {CGameEffect::TIMING_PERMANENT, 25, 0, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 10, -15, -15, 1},
        {CGameEffect::TIMING_PERMANENT, 40, 0, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 10, -20, -20, 1},
        {CGameEffect::TIMING_PERMANENT, -15, 0, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 10, 20, 20, 1},
        {CGameEffect::TIMING_PERMANENT, 2, 16, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5, 2, 2, 1},
        {CGameEffect::TIMING_PERMANENT, 3, 1, kOfsAcCrushing, 0, -3, -3, 1},
        {CGameEffect::TIMING_RUNNING, 2, 16, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5, 5, 2, 1},
        {CGameEffect::TIMING_RUNNING, 2, 16, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 0, 0, 0, 1},
        {CGameEffect::TIMING_RUNNING, 4, 0, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5, 5, 1, 0},
        {CGameEffect::TIMING_RUNNING, 0x10002, 1, kOfsAcCrushing, 0, 0, -2, 0},  // the low 16 bits
        {CGameEffect::TIMING_RUNNING, 3, 3, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5, 5, 5, 1},
        {CGameEffect::TIMING_PERMANENT, 3, 32, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 5, 5, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.timing) + " " + std::to_string(c.param1) + " " + std::to_string(c.param2));
        // Both fields are zeroed before the row's own base is written, since the row uses one of
        // the two and the other may hold the previous row's value. Reload comes after, so that the
        // derived record starts from the new base.
        Put16(creature, CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, 0);
        Put16(creature, kOfsAcCrushing, 0);
        Put16(creature, c.offset, c.base);
        Reload(creature);
        auto effect = Make(CGameEffectAC::OPCODE, c.param1, c.param2, c.timing);
        effect->done = 1;
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        creature.m_derivedStats += creature.m_bonusStats;
        EXPECT_EQ(Signed16(creature, c.offset), c.stored);
        const int16_t derived = c.offset == kOfsAcCrushing ? creature.m_derivedStats.m_acCrushingMod
                                                           : creature.m_derivedStats.m_armorClass;
        // A permanent change goes to the base record, and the derived record was loaded before it,
        // so only temporary rows are compared here.
        if (c.timing != CGameEffect::TIMING_PERMANENT)
            EXPECT_EQ(derived, c.derived);
        EXPECT_EQ(effect->done, c.done);
    }
}

TEST_F(StatChangeTest, AttacksPerRoundKeepTheirRange)
{
    CGameSprite& creature = NewCreature("HERO");
    // An addition stays within the group its base belongs to, 0 to 5 or 6 to 10: 5 + 1 stays 5, 7
    // - 3 stops at 6 and 7 + 9 at 10. A set is limited to 10 only. A percentage is not always a
    // plain product: 200 % of 2 is 4, but 200 % of 7 gives 9, and 10 % of 2 gives 1, not 0.
    const struct {
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        uint8_t base;
        uint8_t stored;    // base afterwards
        uint8_t derived;   // in force afterwards, the bonus added
    } cases[] = {
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, 1, 5, 5, 5},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, 1, 7, 8, 8},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, 9, 7, 10, 10},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, -3, 2, 0, 0},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, -3, 7, 6, 6},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_SET, 200, 2, 10, 10},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_PERCENT, 200, 7, 9, 9},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_PERCENT, 200, 2, 4, 4},
        {CGameEffect::TIMING_PERMANENT, STAT_CHANGE_PERCENT, 10, 2, 1, 1},
        {CGameEffect::TIMING_RUNNING, STAT_CHANGE_SET, 0xC8, 2, 2, 10},
        {CGameEffect::TIMING_RUNNING, STAT_CHANGE_PERCENT, 300, 3, 3, 5},
        {CGameEffect::TIMING_RUNNING, STAT_CHANGE_ADD, 2, 3, 3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.param1) + " on " + std::to_string(c.base));
        *Field(creature, kOfsNumberOfAttacks) = c.base;
        Reload(creature);
        auto effect = Make(CGameEffectAttackNo::OPCODE, c.param1, c.mode, c.timing);
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        EXPECT_EQ(*Field(creature, kOfsNumberOfAttacks), c.stored);
        // A permanent change is in the base record and shows in the derived one only after a
        // reload. A temporary one lives in the evaluation's own records, which a reload would
        // wipe, so there the bonus is added instead.
        if (c.timing == CGameEffect::TIMING_PERMANENT) {
            EXPECT_EQ(effect->permanentApplied, 1);
            Reload(creature);
        } else {
            EXPECT_EQ(effect->done, 0);
            creature.m_derivedStats += creature.m_bonusStats;
        }
        EXPECT_EQ(creature.m_derivedStats.m_numberOfAttacks, c.derived);
    }
}

} // namespace
