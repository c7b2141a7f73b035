// Wisdom, THAC0, the skills, the physical and magical-element resistances,
// fatigue, intoxication, the strength bonus, morale break and reputation;
// and the opcodes that set a computed value while they last.
#include "effect/EffectOpcodes.h"

#include "creature/CComputedStats.h"

#include "kelvor/object/CreatureActionTest.h"

#include "EffectHarness.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace skillstatstest {

// Byte offsets of base fields that the tests poke and read directly. In this file each of them is
// used as a single byte; the two-byte reputation field and some others take their offsets from
// CGameSprite instead.
constexpr uint32_t kOfsThac0 = 0x052;
constexpr uint32_t kOfsResistMagicFire = 0x05E;
constexpr uint32_t kOfsResistMagicCold = 0x05F;
constexpr uint32_t kOfsResistSlashing = 0x060;
constexpr uint32_t kOfsResistCrushing = 0x061;
constexpr uint32_t kOfsResistPiercing = 0x062;
constexpr uint32_t kOfsResistMissile = 0x063;
constexpr uint32_t kOfsLockPicking = 0x067;
constexpr uint32_t kOfsStealth = 0x068;
constexpr uint32_t kOfsFindTraps = 0x069;
constexpr uint32_t kOfsPickPockets = 0x06A;
constexpr uint32_t kOfsTracking = 0x083;
constexpr uint32_t kOfsWisdom = 0x23B;

// Talk-table lines of a wisdom change: the protagonist's rise (category 3)
// and the fixed line of a fall (category 60) that anybody speaks.
constexpr DWORD kHeroWiser = 34865;
// This is also the last index written to the talk table, so it has to stay above kHeroWiser for
// both lines to exist.
constexpr DWORD kAnyoneFoolish = 68460;

using Reader = int64_t (*)(const CComputedStats&);

// Fixture for tests that call ApplyEffect on one effect directly, without the creature's
// evaluation. Nothing resets the computed statistics between such calls, so a test that depends on
// them calls Reload itself.
class SkillStatsTest : public CreatureActionTest {
protected:
    // Runs once for the whole suite, before its first test, and leaves a talk table on disk in
    // which only the two wisdom lines have text.
    static void SetUpTestSuite()
    {
        s_talkFolder = new fixtures::TempFolder;
        fixtures::TalkTableWriter tlk;
        for (DWORD i = 0; i <= kAnyoneFoolish; ++i) {
            if (i == kHeroWiser)
                tlk.AddEntry("I feel wiser");
            else if (i == kAnyoneFoolish)
                tlk.AddEntry("I feel foolish");
            else
                tlk.AddEntry("");
        }
        tlk.WriteTo(*s_talkFolder / "dialog.tlk");
    }

    // Fills a record and has the factory build the effect from it. The raw pointer goes straight
    // into a unique_ptr, so the caller owns the effect and it is never put into a creature's list.
    static std::unique_ptr<CGameEffect> Make(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing)
    {
        CGameEffectRecord record;
        InitEffectRecord(record, opcode, param1, param2, timing, 0);
        return std::unique_ptr<CGameEffect>(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
    }

    // The computed statistics as an evaluation starts them.
    static void Reload(CGameSprite& creature)
    {
        // The statistics in force are derived from the base fields, so base values must be written
        // before this call to be seen by a set or percentage that works on the computed value.
        creature.m_derivedStats.Reload(creature.m_baseStats, nullptr, nullptr);
        // Adds collect in this record. When one creature serves several cases, the sum left by an
        // earlier case would otherwise show up in the next one.
        creature.m_bonusStats.Clear();
    }

    // A base field of one or two bytes, unsigned.
    static void PutBase(CGameSprite& creature, uint32_t offset, int width, uint32_t value)
    {
        // Two-byte values go through Put16, which takes a signed argument; the cast changes the
        // type only. The other branch keeps just the low byte.
        if (width == 2)
            Put16(creature, offset, static_cast<int32_t>(value));
        else
            *Field(creature, offset) = static_cast<uint8_t>(value);
    }
    // Reads back without a sign, so a negative result appears as its unsigned pattern: a one-byte
    // field holding -20 is returned as 236.
    static uint32_t GetBase(CGameSprite& creature, uint32_t offset, int width)
    {
        return width == 2 ? Unsigned16(creature, offset) : *Field(creature, offset);
    }
};

// Checks the opcode-to-class mapping and that Copy keeps both the class and the contents. A new
// opcode class of this group needs a row here.
TEST_F(SkillStatsTest, FactoryBuildsEveryClassWithoutDice)
{
    const struct {
        uint16_t opcode;
        const std::type_info& type;
    } rows[] = {
        {CGameEffect::OPCODE_WIS, typeid(CGameEffectWis)},
        {CGameEffect::OPCODE_THAC0, typeid(CGameEffectTHAC0)},
        {CGameEffect::OPCODE_SKILLSTEALTH, typeid(CGameEffectSkillStealth)},
        {CGameEffect::OPCODE_CASTINGFAILURE, typeid(CGameEffectCastingFailure)},
        {CGameEffect::OPCODE_SPELLMEMORIZATIONCLERIC, typeid(CGameEffectSpellMemorizationCleric)},
        {CGameEffect::OPCODE_DAMAGEMOD, typeid(CGameEffectDamageMod)},
        {CGameEffect::OPCODE_RESISTMAGICFIRE, typeid(CGameEffectResistMagicFire)},
        {CGameEffect::OPCODE_RESISTMAGICCOLD, typeid(CGameEffectResistMagicCold)},
        {CGameEffect::OPCODE_RESISTSLASHING, typeid(CGameEffectResistSlashing)},
        {CGameEffect::OPCODE_RESISTCRUSHING, typeid(CGameEffectResistCrushing)},
        {CGameEffect::OPCODE_RESISTPIERCING, typeid(CGameEffectResistPiercing)},
        {CGameEffect::OPCODE_RESISTMISSILE, typeid(CGameEffectResistMissile)},
        {CGameEffect::OPCODE_SKILLLOCKPICKING, typeid(CGameEffectSkillLockPicking)},
        {CGameEffect::OPCODE_SKILLTRAPS, typeid(CGameEffectSkillTraps)},
        {CGameEffect::OPCODE_SKILLPICKPOCKET, typeid(CGameEffectSkillPickPocket)},
        {CGameEffect::OPCODE_FATIGUE, typeid(CGameEffectFatigue)},
        {CGameEffect::OPCODE_INTOXICATION, typeid(CGameEffectIntoxication)},
        {CGameEffect::OPCODE_SKILLTRACKING, typeid(CGameEffectSkillTracking)},
        {CGameEffect::OPCODE_STREXTRA, typeid(CGameEffectStrExtra)},
        {CGameEffect::OPCODE_DURATIONMOD, typeid(CGameEffectDurationMod)},
        {CGameEffect::OPCODE_MORALEBREAK, typeid(CGameEffectMoraleBreak)},
        {CGameEffect::OPCODE_REPUTATION, typeid(CGameEffectReputation)},
    };
    for (const auto& row : rows) {
        auto effect = Make(row.opcode, 3, 1, 0x101);
        // A null effect would be dereferenced on the next line, so this stops the test instead of
        // only recording a failure.
        ASSERT_NE(effect, nullptr) << row.opcode;
        // typeid applied to a reference to a polymorphic object gives its dynamic class, so the
        // comparison is with the class the factory really built and not with CGameEffect.
        const CGameEffect& built = *effect;
        EXPECT_EQ(typeid(built), row.type) << row.opcode;
        EXPECT_EQ(effect->HasProperty(), 0) << row.opcode;
        // Changed after construction, so the copy is taken from an effect that no longer matches
        // what the record alone would produce.
        effect->sourceId = 77;
        // Copy returns a new object that the caller must delete; the unique_ptr takes it over.
        std::unique_ptr<CGameEffect> copy(effect->Copy());
        const CGameEffect& copied = *copy;
        EXPECT_EQ(typeid(copied), row.type) << row.opcode;
        EXPECT_TRUE(*copy == *effect) << row.opcode;
    }
}

// A permanent change is bounded as a whole number and then stored in the
// base field; a field without an upper bound keeps the low bits. A set
// reads the low byte with the sign of its field (morale break and
// reputation always unsigned).
TEST_F(SkillStatsTest, PermanentChangesAreBoundedThenStored)
{
    // Each row puts base into the field, applies one permanent effect and expects stored in the
    // same field. The rows sit at the edges where bounding, sign and byte width give different
    // answers.
    const struct {
        uint16_t opcode;
        // Given in full width on purpose, as some modes read only part of it: 0x132 is 306, but
        // the piercing add uses the low byte 0x32, which is 50, and 10 + 50 gives 60.
        int32_t param1;
        int32_t mode;
        uint32_t offset;
        // Only reputation uses 2. Read as one byte, its expected 400 would come back as 144.
        int width;
        uint32_t base;
        // The unsigned content of the field after bounding and storing. Find traps has no upper
        // bound, so 200 + 100 = 300 keeps its low byte 44; stealth has no lower bound either, so
        // 30 - 50 = -20 reads as 236. THAC0 subtracts, so 15 - 20 = -5 is raised to 1.
        uint32_t stored;
    } cases[] = {
        // THAC0 subtracts its add; 1..25.
        {CGameEffect::OPCODE_THAC0, 2, STAT_CHANGE_ADD, kOfsThac0, 1, 15, 13},
        {CGameEffect::OPCODE_THAC0, 20, STAT_CHANGE_ADD, kOfsThac0, 1, 15, 1},
        {CGameEffect::OPCODE_THAC0, -20, STAT_CHANGE_ADD, kOfsThac0, 1, 15, 25},
        {CGameEffect::OPCODE_THAC0, 0xC8, STAT_CHANGE_SET, kOfsThac0, 1, 15, 1},   // reads -56
        {CGameEffect::OPCODE_THAC0, 50, STAT_CHANGE_PERCENT, kOfsThac0, 1, 20, 10},
        // Resistances, 0..100; a large result is not cut to a byte first.
        {CGameEffect::OPCODE_RESISTMAGICFIRE, -30, STAT_CHANGE_ADD, kOfsResistMagicFire, 1, 20, 0},
        {CGameEffect::OPCODE_RESISTMAGICFIRE, 120, STAT_CHANGE_SET, kOfsResistMagicFire, 1, 20, 100},
        {CGameEffect::OPCODE_RESISTMAGICCOLD, 100, STAT_CHANGE_ADD, kOfsResistMagicCold, 1, 100, 100},
        {CGameEffect::OPCODE_RESISTSLASHING, 150, STAT_CHANGE_PERCENT, kOfsResistSlashing, 1, 100, 100},
        {CGameEffect::OPCODE_RESISTCRUSHING, 0xC8, STAT_CHANGE_SET, kOfsResistCrushing, 1, 50, 0},   // reads -56
        {CGameEffect::OPCODE_RESISTPIERCING, 0x132, STAT_CHANGE_ADD, kOfsResistPiercing, 1, 10, 60},  // low byte
        {CGameEffect::OPCODE_RESISTMISSILE, -50, STAT_CHANGE_PERCENT, kOfsResistMissile, 1, 40, 0},
        // Skills: at least 0 (stealth not even that), no upper bound.
        {CGameEffect::OPCODE_SKILLLOCKPICKING, -50, STAT_CHANGE_ADD, kOfsLockPicking, 1, 30, 0},
        {CGameEffect::OPCODE_SKILLLOCKPICKING, 200, STAT_CHANGE_SET, kOfsLockPicking, 1, 30, 200},
        {CGameEffect::OPCODE_SKILLTRAPS, 100, STAT_CHANGE_ADD, kOfsFindTraps, 1, 200, 44},
        {CGameEffect::OPCODE_SKILLPICKPOCKET, 200, STAT_CHANGE_PERCENT, kOfsPickPockets, 1, 100, 200},
        {CGameEffect::OPCODE_SKILLTRACKING, 0x12C, STAT_CHANGE_SET, kOfsTracking, 1, 10, 44},
        {CGameEffect::OPCODE_SKILLSTEALTH, -50, STAT_CHANGE_ADD, kOfsStealth, 1, 30, 236},
        // Fatigue, intoxication and the strength bonus, 0..100.
        {CGameEffect::OPCODE_FATIGUE, -5, STAT_CHANGE_ADD, CGameSprite::OFS_FATIGUE, 1, 3, 0},
        {CGameEffect::OPCODE_INTOXICATION, 120, STAT_CHANGE_SET, CGameSprite::OFS_INTOXICATION, 1, 0, 100},
        {CGameEffect::OPCODE_STREXTRA, 150, STAT_CHANGE_PERCENT, CGameSprite::OFS_STRENGTH_EXTRA, 1, 80, 100},
        {CGameEffect::OPCODE_STREXTRA, 30, STAT_CHANGE_ADD, CGameSprite::OFS_STRENGTH_EXTRA, 1, 50, 80},
        // Morale break: a permanent add reads the low byte.
        {CGameEffect::OPCODE_MORALEBREAK, -1, STAT_CHANGE_SET, CGameSprite::OFS_MORALE_BREAK, 1, 10, 255},
        {CGameEffect::OPCODE_MORALEBREAK, 0x1FF, STAT_CHANGE_ADD, CGameSprite::OFS_MORALE_BREAK, 1, 10, 9},
        {CGameEffect::OPCODE_MORALEBREAK, 300, STAT_CHANGE_PERCENT, CGameSprite::OFS_MORALE_BREAK, 1, 100, 44},
        // Reputation: 16-bit adds and percentages, an unsigned low-byte set.
        {CGameEffect::OPCODE_REPUTATION, -20, STAT_CHANGE_ADD, CGameSprite::OFS_REPUTATION, 2, 10, 0},
        {CGameEffect::OPCODE_REPUTATION, 300, STAT_CHANGE_ADD, CGameSprite::OFS_REPUTATION, 2, 100, 400},
        {CGameEffect::OPCODE_REPUTATION, -1, STAT_CHANGE_SET, CGameSprite::OFS_REPUTATION, 2, 100, 255},
        {CGameEffect::OPCODE_REPUTATION, 150, STAT_CHANGE_PERCENT, CGameSprite::OFS_REPUTATION, 2, 100, 150},
    };
    // One creature serves all rows. That works because each row writes its own base field first
    // and only that field is checked.
    CGameSprite& creature = NewCreature("STRANGER");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.opcode) + ": " + std::to_string(c.param1) + " mode " + std::to_string(c.mode) +
                     " on " + std::to_string(c.base));
        PutBase(creature, c.offset, c.width, c.base);
        // The extra dispellable flag shows that the permanent timing is still recognised when
        // other bits are set beside it.
        auto effect = Make(c.opcode, c.param1, c.mode, CGameEffect::TIMING_PERMANENT | CGameEffect::TIMING_DISPELLABLE);
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        EXPECT_EQ(GetBase(creature, c.offset, c.width), c.stored);
        // The change now lives in the base field, so the effect has to report itself finished; if
        // it stayed, the next evaluation would apply the same change again.
        EXPECT_EQ(effect->done, 1);
        EXPECT_EQ(effect->permanentApplied, 1);
    }
    // Checked once after the loop, so it covers every row: none of these opcodes puts text over
    // the creature, unlike a permanent wisdom add.
    EXPECT_TRUE(Floating().empty());
}

// Not permanent: an add goes unbounded into the bonus record, a set or a
// percentage into the statistics in force, and the effect stays.
TEST_F(SkillStatsTest, TemporaryChangesKeepTheBaseAndTheEffect)
{
    // Lambdas without captures convert to the plain function pointer Reader, which lets one table
    // read members of different types. Widening to int64_t keeps each member's own sign, so a
    // stealth of -56 stays -56 while a reputation bonus of -20 shows as 0xFFEC, or 65516.
    const Reader thac0 = [](const CComputedStats& s) -> int64_t { return s.m_thac0; };
    const Reader magicFire = [](const CComputedStats& s) -> int64_t { return s.m_resistMagicFire; };
    const Reader magicCold = [](const CComputedStats& s) -> int64_t { return s.m_resistMagicCold; };
    const Reader slashing = [](const CComputedStats& s) -> int64_t { return s.m_resistSlashing; };
    const Reader lockPicking = [](const CComputedStats& s) -> int64_t { return s.m_lockPicking; };
    const Reader stealth = [](const CComputedStats& s) -> int64_t { return s.m_stealth; };
    const Reader fatigue = [](const CComputedStats& s) -> int64_t { return s.m_fatigue; };
    const Reader moraleBreak = [](const CComputedStats& s) -> int64_t { return s.m_moraleBreak; };
    const Reader reputation = [](const CComputedStats& s) -> int64_t { return s.m_reputation; };
    // Pairs well with the permanent table: the same input can end differently here, because the
    // computed members have other types than the base fields. Setting lock picking to 200 stores
    // 200 permanently, but here it reads as -56 and is raised to 0.
    const struct {
        uint16_t opcode;
        int32_t param1;
        int32_t mode;
        uint32_t offset;
        int width;
        uint32_t base;
        bool inBonus;     // read the bonus record, else the statistics in force
        Reader read;
        // Expected content of the chosen record. Adds are seen before any bounding: THAC0 2 gives
        // -2, and morale break 0x1FF gives the full 511 where the permanent add reads only the low
        // byte. Sets and percentages are seen after it: THAC0 30 becomes 25.
        int64_t value;
    } cases[] = {
        {CGameEffect::OPCODE_THAC0, 2, STAT_CHANGE_ADD, kOfsThac0, 1, 15, true, thac0, -2},
        {CGameEffect::OPCODE_THAC0, 30, STAT_CHANGE_SET, kOfsThac0, 1, 15, false, thac0, 25},
        {CGameEffect::OPCODE_RESISTMAGICFIRE, 100, STAT_CHANGE_ADD, kOfsResistMagicFire, 1, 100, true, magicFire, 100},
        // A set of 200 reads -56 in the signed computed byte.
        {CGameEffect::OPCODE_RESISTMAGICCOLD, 200, STAT_CHANGE_SET, kOfsResistMagicCold, 1, 50, false, magicCold, 0},
        // 150 % of 100 is bounded to 100 before it is stored in the byte.
        {CGameEffect::OPCODE_RESISTSLASHING, 150, STAT_CHANGE_PERCENT, kOfsResistSlashing, 1, 100, false, slashing,
         100},
        {CGameEffect::OPCODE_RESISTSLASHING, 0x1FFCE, STAT_CHANGE_PERCENT, kOfsResistSlashing, 1, 100, false, slashing,
         0},   // 16 bits: -50 %
        {CGameEffect::OPCODE_SKILLLOCKPICKING, 200, STAT_CHANGE_SET, kOfsLockPicking, 1, 30, false, lockPicking, 0},
        // A skill's byte holds no 200: it reads -56 and ends at 0.
        {CGameEffect::OPCODE_SKILLLOCKPICKING, 200, STAT_CHANGE_PERCENT, kOfsLockPicking, 1, 100, false, lockPicking,
         0},
        {CGameEffect::OPCODE_SKILLSTEALTH, 200, STAT_CHANGE_SET, kOfsStealth, 1, 30, false, stealth, -56},
        {CGameEffect::OPCODE_FATIGUE, 150, STAT_CHANGE_PERCENT, CGameSprite::OFS_FATIGUE, 1, 100, false, fatigue, 100},
        {CGameEffect::OPCODE_MORALEBREAK, -1, STAT_CHANGE_SET, CGameSprite::OFS_MORALE_BREAK, 1, 10, false,
         moraleBreak, 255},
        {CGameEffect::OPCODE_MORALEBREAK, 0x1FF, STAT_CHANGE_ADD, CGameSprite::OFS_MORALE_BREAK, 1, 10, true,
         moraleBreak, 511},
        {CGameEffect::OPCODE_MORALEBREAK, -50, STAT_CHANGE_PERCENT, CGameSprite::OFS_MORALE_BREAK, 1, 10, false,
         moraleBreak, 0},
        {CGameEffect::OPCODE_REPUTATION, -20, STAT_CHANGE_ADD, CGameSprite::OFS_REPUTATION, 2, 100, true, reputation,
         0xFFEC},
        {CGameEffect::OPCODE_REPUTATION, 200, STAT_CHANGE_PERCENT, CGameSprite::OFS_REPUTATION, 2, 100, false,
         reputation, 200},
    };
    CGameSprite& creature = NewCreature("STRANGER");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.opcode) + ": " + std::to_string(c.param1) + " mode " + std::to_string(c.mode) +
                     " on " + std::to_string(c.base));
        PutBase(creature, c.offset, c.width, c.base);
        // Must follow PutBase: a percentage works on the value in force, so 200 % of reputation
        // 100 gives 200 only once the computed value has been taken from the new base.
        Reload(creature);
        auto effect = Make(c.opcode, c.param1, c.mode, CGameEffect::TIMING_RUNNING);
        // Starts from the opposite value, so the later check for 0 proves that ApplyEffect itself
        // clears the flag and does not merely leave a default alone.
        effect->done = 1;
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        EXPECT_EQ(c.read(c.inBonus ? creature.m_bonusStats : creature.m_derivedStats), c.value);
        // The base must be untouched, since the next reload is what takes a temporary change away
        // again.
        EXPECT_EQ(GetBase(creature, c.offset, c.width), c.base);
        EXPECT_EQ(effect->done, 0);
        EXPECT_EQ(effect->permanentApplied, 0);
    }
}

// Mode 3 is neither an add, a set nor a percentage. ApplyEffect still returns 1, but base,
// statistics in force, bonus record and the permanent marker must all stay as they were.
TEST_F(SkillStatsTest, UnknownModeChangesNothing)
{
    const struct {
        uint16_t opcode;
        uint32_t offset;
        int width;
    } rows[] = {
        {CGameEffect::OPCODE_WIS, kOfsWisdom, 1},
        {CGameEffect::OPCODE_THAC0, kOfsThac0, 1},
        {CGameEffect::OPCODE_RESISTMISSILE, kOfsResistMissile, 1},
        {CGameEffect::OPCODE_SKILLTRAPS, kOfsFindTraps, 1},
        {CGameEffect::OPCODE_MORALEBREAK, CGameSprite::OFS_MORALE_BREAK, 1},
        {CGameEffect::OPCODE_REPUTATION, CGameSprite::OFS_REPUTATION, 2},
    };
    // The protagonist is used because a permanent wisdom add of 5 would make this creature speak;
    // the empty list at the end therefore shows that an unknown mode is silent too.
    CGameSprite& creature = NewCreature("HERO");
    for (const auto& row : rows) {
        // 12 lies inside the bounds of each field in the table, so bounding the unchanged value
        // cannot move it.
        PutBase(creature, row.offset, row.width, 12);
        // Both storage paths are tried: permanent timing would write the base field, running
        // timing the computed records. The casts give the braced list one element type, which the
        // range loop needs.
        for (uint16_t timing : {uint16_t(CGameEffect::TIMING_PERMANENT), uint16_t(CGameEffect::TIMING_RUNNING)}) {
            Reload(creature);
            // A reference, so the second reading below sees the live statistics, while the before
            // array holds copied numbers.
            const CComputedStats& stats = creature.m_derivedStats;
            const int64_t before[] = {stats.m_thac0, stats.m_wisdom, stats.m_reputation, stats.m_moraleBreak};
            auto effect = Make(row.opcode, 5, 3, timing);
            EXPECT_EQ(effect->ApplyEffect(&creature), 1);
            // Holds for permanent timing as well: the marker is set only when a change was really
            // made to the base.
            EXPECT_EQ(effect->permanentApplied, 0) << row.opcode;
            EXPECT_EQ(GetBase(creature, row.offset, row.width), 12u) << row.opcode;
            const int64_t after[] = {stats.m_thac0, stats.m_wisdom, stats.m_reputation, stats.m_moraleBreak};
            EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after))) << row.opcode;
            // Reload has just cleared the bonus record, so anything but 0 would be an add made in
            // spite of the unknown mode.
            EXPECT_EQ(creature.m_bonusStats.m_thac0, 0);
            EXPECT_EQ(creature.m_bonusStats.m_reputation, 0);
        }
    }
    EXPECT_TRUE(Floating().empty());
}

// Wisdom follows the rule exactly: 1..25, and only a permanent add is
// announced, as a rise when param1 is 0 or more.
TEST_F(SkillStatsTest, WisdomPermanentAddIsAnnounced)
{
    // Tells apart who speaks and when. A permanent add of 0 by the protagonist counts as a rise
    // and is announced although the value stays 12; the stranger's rise is silent, but its fall is
    // spoken.
    const struct {
        const char* name;
        uint16_t timing;
        int32_t mode;
        int32_t param1;
        // Bounds seen from 12: 12 + 30 = 42 is cut to 25, and 12 - 20 = -8 is raised to 1. The
        // running add leaves the base at 12, as its effect goes to the bonus record.
        uint8_t stored;     // from 12
        const char* line;   // null: nothing shown
    } cases[] = {
        {"HERO", CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, 0, 12, "I feel wiser"},
        {"HERO", CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, 30, 25, "I feel wiser"},
        {"STRANGER", CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, -20, 1, "I feel foolish"},
        {"STRANGER", CGameEffect::TIMING_PERMANENT, STAT_CHANGE_ADD, 2, 14, nullptr},
        {"HERO", CGameEffect::TIMING_PERMANENT, STAT_CHANGE_SET, 18, 18, nullptr},
        {"HERO", CGameEffect::TIMING_RUNNING, STAT_CHANGE_ADD, 2, 12, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param1));
        // Floating text and screen lines outlive a case. Without clearing both, the counts below
        // would include what an earlier case announced.
        ClearFloating();
        m_screen->lines.clear();
        // A fresh creature for each case, because the name decides which lines it may speak.
        CGameSprite& creature = NewCreature(c.name);
        *Field(creature, kOfsWisdom) = 12;
        Reload(creature);
        auto effect = Make(CGameEffectWis::OPCODE, c.param1, c.mode, c.timing);
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        EXPECT_EQ(*Field(creature, kOfsWisdom), c.stored);

        const auto shown = Floating();
        if (c.line == nullptr) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(m_screen->lines.empty());
            continue;
        }
        // Guards the indexing below. A failure here leaves the whole test, so later cases are not
        // run.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->m_text, c.line);
        // The text has to hang on the creature whose wisdom changed, not on one made for an
        // earlier case.
        EXPECT_EQ(shown[0]->m_objectId, creature.GetId());
        // An announcement appears twice: as text over the creature and as one line on the message
        // screen.
        ASSERT_EQ(m_screen->lines.size(), 1u);
        EXPECT_EQ(m_screen->lines[0].text, c.line);
    }
}

// These opcodes write a value instead of changing one. For casting failure and duration, param2
// picks the mage with 0 and the priest with 1, and another number writes nothing; the damage bonus
// ignores param2.
TEST_F(SkillStatsTest, DirectSettersWriteTheStatisticsInForce)
{
    CGameSprite& creature = NewCreature("STRANGER");
    const struct {
        uint16_t opcode;
        int32_t param1;
        int32_t param2;
        // All five results are given in each row, so a value written for the wrong caster is
        // noticed. Untouched ones show their defaults, 0 for failure and damage and 100 for
        // duration. Damage is held to -20..20, so 25 gives 20; casting failure reads the low byte,
        // so 0x150 gives 0x50.
        int32_t mageFailure, priestFailure, damageBonus, mageDuration, priestDuration;
    } cases[] = {
        {CGameEffect::OPCODE_CASTINGFAILURE, 0x150, 0, 0x50, 0, 0, 100, 100},
        {CGameEffect::OPCODE_CASTINGFAILURE, 40, 1, 0, 40, 0, 100, 100},
        {CGameEffect::OPCODE_CASTINGFAILURE, 40, 2, 0, 0, 0, 100, 100},
        {CGameEffect::OPCODE_DAMAGEMOD, 25, 0, 0, 0, 20, 100, 100},
        {CGameEffect::OPCODE_DAMAGEMOD, -100, 0, 0, 0, -20, 100, 100},
        {CGameEffect::OPCODE_DAMAGEMOD, 0x1FF, 7, 0, 0, -1, 100, 100},   // the low byte, signed
        {CGameEffect::OPCODE_DURATIONMOD, 50, 0, 0, 0, 0, 50, 100},
        {CGameEffect::OPCODE_DURATIONMOD, 200, 1, 0, 0, 0, 100, 200},
        {CGameEffect::OPCODE_DURATIONMOD, 200, -1, 0, 0, 0, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.opcode) + ": " + std::to_string(c.param1) + ", " + std::to_string(c.param2));
        // Each setter touches one statistic at most. Without the reload, the mage failure of 0x50
        // from the first row would still stand in the second, which expects 0.
        Reload(creature);
        // Permanent timing does not end them either.
        auto effect = Make(c.opcode, c.param1, c.param2, CGameEffect::TIMING_PERMANENT);
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        const CComputedStats& stats = creature.m_derivedStats;
        EXPECT_EQ(stats.m_spellFailureMage, c.mageFailure);
        EXPECT_EQ(stats.m_spellFailurePriest, c.priestFailure);
        EXPECT_EQ(stats.m_damageBonus, c.damageBonus);
        EXPECT_EQ(stats.m_spellDurationModMage, c.mageDuration);
        EXPECT_EQ(stats.m_spellDurationModPriest, c.priestDuration);
        // The value sits only in the statistics in force and is lost at the next reload, so the
        // effect must stay to write it again.
        EXPECT_EQ(effect->done, 0);
        EXPECT_EQ(effect->permanentApplied, 0);
    }
}

// Levels 1..6 with these slot counts before the effect; the second count
// of each level starts 10 higher.
TEST_F(SkillStatsTest, PriestSlotsGrowOrDouble)
{
    using Counts = std::vector<uint16_t>;
    // Levels 2 and 5 have no slots, which separates the two rules: an add skips a level whose
    // first count is 0, doubling does not look at it.
    const Counts start = {2, 0, 3, 1, 0, 4};
    // With param2 not 0, its bits choose the levels, bit 0 being level 1, and param1 is added: 5
    // is binary 101, so levels 1 and 3 go from 2 and 3 to 3 and 4. With param2 0, levels 1 up to
    // param1 are doubled; -1 reaches no level.
    const struct {
        int32_t param1;
        int32_t param2;
        Counts after;
        Counts afterSecond;
    } cases[] = {
        {1, 5, {3, 0, 4, 1, 0, 4}, {13, 10, 14, 11, 10, 14}},      // levels 1 and 3
        {1, 2, start, {12, 10, 13, 11, 10, 14}},                   // level 2 has no slots
        {2, 0x3F, {4, 0, 5, 3, 0, 6}, {14, 10, 15, 13, 10, 16}},
        {9, 0, {4, 0, 6, 2, 0, 8}, {24, 20, 26, 22, 20, 28}},      // all six doubled
        {2, 0, {4, 0, 3, 1, 0, 4}, {24, 20, 13, 11, 10, 14}},      // levels 1 and 2
        {-1, 0, start, {12, 10, 13, 11, 10, 14}},
    };
    CGameSprite& creature = NewCreature("STRANGER");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.param1) + ", " + std::to_string(c.param2));
        Reload(creature);
        // Index 0 is level 1. The counts are written after the reload because it builds these
        // statistics anew.
        CMemorizationInfo* levels = creature.m_derivedStats.m_priestLevelInfo;
        for (size_t i = 0; i < start.size(); ++i) {
            levels[i].m_memorizable = start[i];
            // Never 0 here, so it shows which count the rule tests. An add to level 2 leaves this
            // at 10 because the first count is 0, whereas doubling turns the same 10 into 20.
            levels[i].m_memorizableAfterEffects = static_cast<uint16_t>(start[i] + 10);
        }
        auto effect = Make(CGameEffectSpellMemorizationCleric::OPCODE, c.param1, c.param2, CGameEffect::TIMING_RUNNING);
        EXPECT_EQ(effect->ApplyEffect(&creature), 1);
        Counts after, afterSecond;
        for (size_t i = 0; i < start.size(); ++i) {
            after.push_back(levels[i].m_memorizable);
            afterSecond.push_back(levels[i].m_memorizableAfterEffects);
        }
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(afterSecond, c.afterSecond);
        EXPECT_EQ(effect->done, 0);
    }
}

// Through the creature's evaluation: a permanent THAC0 change is in force
// after one evaluation and the effect is gone; the value setters stay in
// the list, write their values at every evaluation, and once they are gone
// the reload brings the defaults back.
class SkillStatsEvaluationTest : public EffectHarness {};

// Here the effects run through the creature's list, so their removal, the clearing of the bonus
// record and the adding in of bonuses are tested together.
TEST_F(SkillStatsEvaluationTest, SettersLastAsLongAsTheirEffects)
{
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    ASSERT_NE(pCreature, nullptr);
    SetBase8(pCreature, kOfsThac0, 15);
    SetBase8(pCreature, kOfsResistSlashing, 100);
    // The list takes plain pointers; those still in it at the end are deleted by the loop below.
    pCreature->m_effects.AddTail(Make(Record(CGameEffectTHAC0::OPCODE, 2, STAT_CHANGE_ADD)));
    const uint16_t kTimed = CGameEffect::TIMING_DURATION;
    pCreature->m_effects.AddTail(
        Make(Record(CGameEffectResistSlashing::OPCODE, 100, STAT_CHANGE_ADD, kTimed, 60)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffectDamageMod::OPCODE, 25, 0, kTimed, 60)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffectCastingFailure::OPCODE, 40, 1, kTimed, 60)));
    pCreature->m_effects.AddTail(Make(Record(CGameEffectDurationMod::OPCODE, 50, 0, kTimed, 60)));

    // The second pass catches anything that builds up. THAC0 would fall to 11 if its add were
    // applied twice, and the slashing bonus would reach 200 if the bonus record were not cleared
    // between evaluations.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(pCreature->ApplyEffects(), 1);
        EXPECT_EQ(Base8(pCreature, kOfsThac0), 13);
        EXPECT_EQ(Stats(pCreature).m_thac0, 13);
        EXPECT_EQ(Stats(pCreature).m_damageBonus, 20);
        EXPECT_EQ(Stats(pCreature).m_spellFailurePriest, 40);
        EXPECT_EQ(Stats(pCreature).m_spellDurationModMage, 50);
        // The add stays unbounded in the bonus record; the sum is limited
        // when it is added in.
        EXPECT_EQ(pCreature->m_bonusStats.m_resistSlashing, 100);
        // Base 100 plus bonus 100 makes 200, which is held at 127, the top of a signed byte, and
        // not at the 100 that bounds a set or percentage.
        EXPECT_EQ(Stats(pCreature).m_resistSlashing, 127);
        // THAC0 is missing already after the first pass, so a finished effect leaves the list
        // within the evaluation that applied it. The others keep the order in which they were
        // added.
        EXPECT_EQ(Opcodes(pCreature->m_effects),
                  (std::vector<uint16_t>{CGameEffectResistSlashing::OPCODE, CGameEffectDamageMod::OPCODE,
                                         CGameEffectCastingFailure::OPCODE, CGameEffectDurationMod::OPCODE}));
    }

    // RemoveHead only unlinks and returns the pointer, so each effect has to be deleted here.
    while (!pCreature->m_effects.IsEmpty())
        delete pCreature->m_effects.RemoveHead();
    // Emptying the list alone changes no statistic; the old values stand until this evaluation
    // reloads them.
    pCreature->ApplyEffects();
    EXPECT_EQ(Stats(pCreature).m_damageBonus, 0);
    EXPECT_EQ(Stats(pCreature).m_spellFailurePriest, 0);
    EXPECT_EQ(Stats(pCreature).m_spellDurationModMage, 100);
    EXPECT_EQ(Stats(pCreature).m_resistSlashing, 100);
    // Stays at 13 and does not return to 15, because the permanent change was written to the base
    // from which the reload starts.
    EXPECT_EQ(Stats(pCreature).m_thac0, 13);
}

} // namespace skillstatstest
