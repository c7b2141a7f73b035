// Status triggers of a scriptable object: a table over the ids that compare
// a value of the trigger's creature, one over the ids of variables, the
// clock, the party and the object itself, then the triggers with their own
// rules: the pass counter, the random value, the item search, the sight
// triggers and their records, and the ids that answer false.
#include "object/CGameAIBase.h"

#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "object/CGameDoor.h"
#include "game/CItem.h"
#include "game/CVariableHash.h"
#include "util/ByteOrder.h"

#include "ScriptObjectTest.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "fixtures/CreatureWriter.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// Builds a script runner, a few creatures and the game state by hand, then puts script triggers to
// the runner and compares its answers with expected ones. The tests mostly pass a table of rows to
// Check, which turns each row into a trigger and hands it to Evaluate; Condition is the path for
// negated triggers. State has to be in place before a trigger is evaluated, because the answer is
// read from the live runner, creatures, area and game. A trigger also has effects in some tests,
// such as a recorded object, a queued message or a written variable, and these are checked after
// the call.
class StatusTriggersTest : public ScriptObjectTest {
protected:
    // RModCHR: charisma c gives c - 10; RModRep: reputation r gives -r.
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        // The constructor argument is the value a lookup outside the rows yields. The reaction
        // test relies on it with a charisma of 0 and a party reputation of 90.
        fixtures::TwoDaWriter charisma("0");
        fixtures::TwoDaWriter reputation("0");
        charisma.Columns({"MOD"});
        reputation.Columns({"MOD"});
        // Rows 1 to 25 only. Charisma 15 gives 5, reputation 4 gives -4 and reputation 12 gives
        // -12, the numbers used in the reaction rows.
        for (int i = 1; i <= 25; ++i) {
            charisma.Row(std::to_string(i), {std::to_string(i - 10)});
            reputation.Row(std::to_string(i), {std::to_string(-i)});
        }
        // GEM stacks, RING does not.
        return {{"RMODCHR.2da", charisma.Text()},
                {"RMODREP.2da", reputation.Text()},
                {"GEM.ITM", fixtures::AbilityFileWriter::Item().SetHeader16(56, 10).Bytes()},
                {"RING.ITM", fixtures::AbilityFileWriter::Item().SetHeader16(56, 0).Bytes()}};
    }

    CGameSprite& NewCreature(POINT point, const char* scriptName = "")
    {
        // Static, so the record is built once, each creature starts from the same one, and the
        // bytes outlive the call that reads them.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        // strncpy fills the rest of the field with zeros, so nothing of the former content follows
        // a short name.
        std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName);
        // A creature still UNSET counts as none: give it an identity.
        pCreature->m_typeAI = CAIObjectType(128, 1, 1, 2, 0, 1, 0, pCreature->GetId());
        pCreature->AddToArea(m_area.get(), point, 0, CGameObject::LIST_SORTED);
        // Refreshed at once so that a test can search the area for the creature straight after
        // this call.
        m_area->RefreshObjectLists();
        return *pCreature;
    }
    // The slot must be empty, as the pointer is overwritten without deleting what was there. Each
    // item carries a count of 3, which matters only where its file allows stacking: a GEM counts
    // as 3, a RING as 1.
    static void GiveItem(CGameSprite& creature, int slot, const char* name)
    {
        creature.m_equipment.m_items[slot] = new CItem(CResourceName(name), 3, 0, 0, 0, 0);
    }
    // Returns the entry looked up in the table, not the local variable, so that a test can watch
    // the value a trigger writes there.
    CGameVariable* Global(const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        EXPECT_TRUE(m_game->GetVariables()->AddVariable(variable));
        return m_game->GetVariables()->FindVariable(name);
    }
    // Leaves the selector and m_int3 as the constructor sets them; a test that needs either
    // assigns it afterwards.
    static CScriptTrigger Trigger(int16_t id, int32_t p1, int32_t p2 = 0, const char* s1 = "", const char* s2 = "")
    {
        CScriptTrigger trigger(id, p1);
        trigger.m_int2 = p2;
        trigger.m_string1 = s1;
        trigger.m_string2 = s2;
        return trigger;
    }
    // Evaluates a trigger and checks that no share on an object is left over. This holds for true
    // and false answers alike, so an early exit inside the evaluation has to release what it took.
    int32_t Evaluate(CGameAIBase& object, const CScriptTrigger& trigger)
    {
        const int32_t nResult = object.EvaluateStatusTrigger(trigger);
        EXPECT_EQ(SharesHeld(), 0) << std::hex << trigger.m_id;
        return nResult;
    }
    // The condition's answer, negation applied.
    BOOL Condition(CGameAIBase& object, const CScriptTrigger& trigger)
    {
        CScriptCondition condition;
        condition.AddTrigger(trigger);
        // The list passed in is empty, so the answer can come only from evaluating the trigger
        // against the current state.
        CScriptTriggerList none;
        return condition.Evaluate(none, &object);
    }

    // One row of a table: p1 and p2 become the trigger's two integers and s1 its first string.
    // Only zero or nonzero counts for holds, so a trigger may return any nonzero value for true.
    struct Case {
        int16_t id;
        int32_t p1;
        int32_t p2;
        const char* s1;
        bool holds;
    };
    // Gives each row the same selector. A failing row is reported with its id and parameters, and
    // the rows after it still run.
    void Check(CGameAIBase& object, const CAIObjectType& selector, const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            CScriptTrigger trigger = Trigger(c.id, c.p1, c.p2, c.s1);
            trigger.m_selector = selector;
            EXPECT_EQ(Evaluate(object, trigger) != 0, c.holds)
                << std::hex << "0x" << c.id << std::dec << " p1 " << c.p1 << " p2 " << c.p2 << " " << c.s1;
        }
    }
};

TEST_F(StatusTriggersTest, ValuesOfTheTriggersCreature)
{
    CGameAreaScriptRunner& runner = NewRunner();   // at (100, 100)
    CGameSprite& guard = NewCreature({50, 50}, "ALDRIC");
    // The fields differ where possible, so that a trigger reading the wrong one fails: 0x400A must
    // find 0x11, 0x400B 255, 0x4017 3, 0x401D 7, 0x409A 5 and 0x409B 6.
    guard.m_typeAI = CAIObjectType(255, 2, 3, 2, 7, 1, 0x11, guard.GetId(), 5, 6);
    // Differs from the script name ALDRIC, so the 0x40A0 rows show that this name is the one
    // compared: in full and without regard to case, as "guard" holds and "guards" does not.
    guard.m_typeAI.m_name = "Guard";
    // The OFS constants count from the start of the creature record, while m_baseStats begins at
    // BASE_STATS_OFFSET, hence the subtraction. With the maximum of 40 set below, 10 hit points
    // are 25 percent.
    platform::WriteLE16(guard.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET), 10);
    platform::WriteLE16(guard.m_baseStats + (CGameSprite::OFS_REPUTATION - CGameSprite::BASE_STATS_OFFSET), 12);
    // Above 127 on purpose: read as a signed byte it would be -56 and the row "greater than 127"
    // would fail. Only the low byte of p1 counts, so 0x1C8 is 200 as well, and -1 is 255, which
    // 200 is below.
    guard.m_baseStats[CGameSprite::OFS_MORALE - CGameSprite::BASE_STATS_OFFSET] = 200;
    // The byte of slot 2. It is 27 as a whole, but the 0x4097 row expects level 3, so the level is
    // only a part of the byte.
    guard.m_baseStats[CGameSprite::OFS_PROFICIENCIES - CGameSprite::BASE_STATS_OFFSET + 2] = 0x1B;
    guard.m_baseStats[CGameSprite::OFS_PROFICIENCY_POINTS - CGameSprite::BASE_STATS_OFFSET] = 4;
    CComputedStats& stats = guard.GetDerivedStats();
    stats.m_maxHitPoints = 40;
    // Bits 0x40 and 0x1 are set. Mask 0x40 therefore satisfies 0x4037 and 0x2 does not, while
    // 0x4038 holds for 0x6, of which no bit is set, and fails for 0x1.
    stats.m_stateFlags = 0x41;
    // Statistic 36 reads this value. The row with 65572, which is 65536 + 36, expects 0: cut to 16
    // bits the number would become 36 and read 18.
    stats.m_strength = 18;
    stats.m_charisma = 15;
    // The guard has three reputations with different values, so a mix-up shows: 12 in the base
    // record for 0x4019 to 0x401B, 4 here for the reaction, and -90 in m_reputation for 0x4065 to
    // 0x4067.
    stats.m_reputation = 4;
    stats.m_level1 = 7;
    stats.m_level2 = 5;
    guard.m_reputation = -90;
    guard.m_sequence = 7;
    // Counter 3 is the p1 of the 0x40A1 to 0x40A3 rows and the value is their p2. Counters 10 and
    // -1 must read as 0 instead of reaching outside the array.
    guard.SetCounter(3, -5);
    guard.m_effectMarked = 1;
    guard.m_equipment.m_selectedWeapon = 43;
    GiveItem(guard, 22, "RING");
    runner.m_recordedObjects[9] = guard.GetAIType();

    // For 0x4018 the squared distance 25 may equal the limit: p1 4 gives 25 and holds, 3 gives 16
    // and fails, -1 gives 0 and fails. INT_MAX + 1 does not fit 32 bits, so the sum has to be
    // widened first. INT_MIN holds because squaring drops the sign.
    Check(runner, Bound(guard),
          {
              {0x400A, 0x11, 0, "", true}, {0x400A, 0x12, 0, "", false},
              {0x400B, 255, 0, "", true}, {0x400C, 2, 0, "", true}, {0x400C, 7, 0, "", false},
              {0x400D, 0, 0, "", true}, {0x400E, 2, 0, "", true}, {0x4017, 3, 0, "", true},
              {0x401D, 7, 0, "", true}, {0x404D, 1, 0, "", true}, {0x409A, 5, 0, "", true},
              {0x409B, 6, 0, "", true}, {0x409B, 5, 0, "", false},
              // Hit points of the base record, and as a percentage of the maximum.
              {0x4010, 10, 0, "", true}, {0x4011, 9, 0, "", true}, {0x4012, 10, 0, "", false},
              {0x402C, 25, 0, "", true}, {0x402D, 26, 0, "", true}, {0x402E, 25, 0, "", false},
              // The morale byte, compared unsigned with the low byte of p1.
              {0x4014, 200, 0, "", true}, {0x4014, 0x1C8, 0, "", true}, {0x4015, 127, 0, "", true},
              {0x4016, -1, 0, "", true},
              // Outside the party: the base record's reputation.
              {0x4019, 12, 0, "", true}, {0x401A, 11, 0, "", true}, {0x401B, 12, 0, "", false},
              // Cells (3, 4) and (6, 8): a squared distance of 25; (p1 + 1)² in 64 bits.
              {0x4018, 4, 0, "", true}, {0x4018, 3, 0, "", false}, {0x4018, INT_MAX, 0, "", true},
              {0x4018, INT_MIN, 0, "", true}, {0x4018, -1, 0, "", false},
              // State flags: the masked bits, or none of them.
              {0x4037, 0x40, 0, "", true}, {0x4037, 0x2, 0, "", false}, {0x4038, 0x6, 0, "", true},
              {0x4038, 0x1, 0, "", false},
              // Reaction: base 10 + (15 - 10) - 4.
              {0x403C, 11, 0, "", true}, {0x403D, 10, 0, "", true}, {0x403E, 12, 0, "", true},
              // Statistic p2 (36: strength) against p1; an unknown statistic reads 0.
              {0x4044, 18, 36, "", true}, {0x4045, 17, 36, "", true}, {0x4046, 18, 36, "", false},
              {0x4044, 0, 80, "", true}, {0x4044, 0, 65572, "", true},
              {0x4061, 0, 0, "RING", true}, {0x4061, 0, 0, "GEM", false},
              {0x4064, 0, 0, "", true},
              {0x4065, -90, 0, "", true}, {0x4066, -91, 0, "", true}, {0x4067, -89, 0, "", true},
              {0x4096, 0, 0, "", true},    // the base animation type takes colour ranges
              // Proficiency slot 2 at level 3 (p1 the slot, p2 the level); a slot outside 0..5 reads 0.
              {0x4097, 2, 3, "", true}, {0x4098, 2, 4, "", true}, {0x4099, 2, 2, "", true},
              {0x4097, 6, 0, "", true}, {0x4097, -1, 0, "", true}, {0x4097, 100000, 0, "", true},
              {0x40A0, 0, 0, "guard", true}, {0x40A0, 0, 0, "guards", false},
              {0x40A1, 3, -5, "", true}, {0x40A2, 3, -4, "", true}, {0x40A3, 3, -6, "", true},
              {0x40A1, 10, 0, "", true}, {0x40A1, -1, 0, "", true},
              {0x40A7, 7, 0, "", true},
              {0x40A8, 4, 0, "", true}, {0x40A9, 5, 0, "", true}, {0x40AA, 3, 0, "", true},
              // Companion 1's fighter level within combination 9.
              {0x40AC, 2, 7, "", true}, {0x40AD, 2, 6, "", true}, {0x40AE, 2, 8, "", true},
              {0x40AC, 1, 0, "", true},
              {0x40B1, 0, 0, "", true}, {0x40B2, 0, 0, "", true},
          });
}

TEST_F(StatusTriggersTest, WithoutItsCreatureATriggerIsFalse)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // p1 is 0 for each id, so a missing creature whose values were simply taken as 0 would satisfy
    // several of them, such as 0x4010 (equal to 0) or 0x4038 (no bit of an empty mask set). The
    // creature has to be looked for before anything is compared.
    for (int16_t nId : {0x400A, 0x400D, 0x4010, 0x4018, 0x402C, 0x4038, 0x4061, 0x4064, 0x4075, 0x407B, 0x4096,
                        0x40A0, 0x40B2}) {
        CScriptTrigger trigger = Trigger(nId, 0);
        trigger.m_selector = CAIObjectType::NOTHING;
        EXPECT_EQ(Evaluate(runner, trigger), 0) << std::hex << nId;
    }
    // The runner is no creature: a selector bound to it finds none either.
    CScriptTrigger trigger = Trigger(0x400D, 0);
    trigger.m_selector = Bound(runner);
    EXPECT_EQ(Evaluate(runner, trigger), 0);
}

TEST_F(StatusTriggersTest, NegatedExistenceHoldsExactlyWithoutTheCreature)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& guard = NewCreature({60, 60});
    CScriptTrigger trigger = Trigger(0x400D, 0);
    // Negation turns the false of a missing creature into true, so a negated trigger cannot tell
    // "not found" from "found, but does not hold". For 0x400D, which asks only for existence, that
    // is the wanted answer.
    trigger.m_flags = CScriptTrigger::FLAG_NEGATE;
    trigger.m_selector = Bound(guard);
    EXPECT_FALSE(Condition(runner, trigger));
    trigger.m_selector = CAIObjectType::NOTHING;
    EXPECT_TRUE(Condition(runner, trigger));
}

TEST_F(StatusTriggersTest, PartyMembersReputationAndReactionAreThePartys)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& member = NewCreature({60, 60});
    m_game->m_fixedCharacterSlots[1] = member.GetId();
    // The party is kept in two places, the fixed slots and this list with its count. The count has
    // to grow with the entry.
    m_game->m_partyIds[m_game->m_partyCount++] = member.GetId();
    // The game's value is ten times the one triggers compare: 120 is reputation 12 in the rows
    // below.
    m_game->m_reputation = 120;
    // Makes the member an ally, so its reaction takes the party's 12 and not its own 4. With its
    // own value the 0x403C row would give 11 instead of 3.
    member.m_typeAI.m_allegiance = 2;
    member.GetDerivedStats().m_charisma = 15;
    member.GetDerivedStats().m_reputation = 4;
    Check(runner, Bound(member),
          {
              {0x4019, 12, 0, "", true}, {0x401A, 11, 0, "", true},
              // An ally of the party reacts to the party's reputation: 10 + 5 - 12.
              {0x403C, 3, 0, "", true},
              // Out of the tables' range: the default 0.
          });
    // Charisma 0 and reputation 900 / 10 = 90 both lie outside rows 1 to 25, so each table adds 0
    // and the base of 10 remains. Without a creature the reaction is that same base.
    member.GetDerivedStats().m_charisma = 0;
    m_game->m_reputation = 900;
    Check(runner, Bound(member), {{0x403C, 10, 0, "", true}});
    EXPECT_EQ(runner.GetReaction(nullptr), 10);
}

TEST_F(StatusTriggersTest, StatisticAgainstAValueOrARoll)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& guard = NewCreature({60, 60});
    guard.GetDerivedStats().m_strength = 18;
    struct StatCase {
        int32_t mode;
        int32_t value;
        bool holds;
    };
    // Mode 1 asks for equality and mode 2 for at least the value: 18 passes against 18 but not 19.
    // Mode 7 refuses 17, so an unlisted mode does not act like mode 2. The one-sided die makes the
    // roll certain; taken as a plain number, 0x1012 would be 4114 and the mode 2 row would fail.
    const StatCase cases[] = {
        {1, 18, true}, {1, 17, false}, {2, 18, true}, {2, 19, false}, {0, 18, true}, {7, 17, false},
        {2, 0x1000 | (1 << 4) | 2, true},    // one roll of a one-sided die plus 2: 3
        {1, 0x1000 | (1 << 4) | 2, false},
    };
    for (const StatCase& c : cases) {
        CScriptTrigger trigger = Trigger(0x407B, 36, c.mode);
        trigger.m_int3 = c.value;
        trigger.m_selector = Bound(guard);
        EXPECT_EQ(Evaluate(runner, trigger) != 0, c.holds) << c.mode << " " << c.value;
    }
    // The runner is an object but not a creature and has no statistics, so the check is false.
    EXPECT_FALSE(runner.CheckStatAgainstValue(Trigger(0x407B, 36), &runner));
}

TEST_F(StatusTriggersTest, VariablesClockPartyAndTheObjectItself)
{
    CGameAreaScriptRunner& runner = NewRunner();
    Global("FOO", 6);
    Global("BAR", 3);
    // An existing variable with the value 0, to set against GLOBALNONE, which does not exist.
    Global("ZERO", 0);
    Global("TIME", 5000);
    Global("WOLF_DEAD", 2);
    CGameVariable kill;
    kill.SetName("ORC_DEAD");
    kill.m_intValue = 1;
    // Put in the kill table only, so that two lookups differ: 0x4051 falls back on it and holds
    // for "orc", while 0x4071 reads the global table and gets 0.
    m_game->GetKaputzVariables()->AddVariable(kill);
    m_game->m_clock.m_gameTime = 108000 + 5 * 4500 + 10;   // hour 5 of the second day
    m_game->m_partyCount = 2;
    m_game->m_partyGold = 100;
    m_area->resourceName = CResourceName("AR0100");
    auto* pTimer = new CScriptTimer;
    // The row with 263, which is 256 + 7, must fail; an id cut to one byte would match this timer.
    pTimer->m_timerId = 7;
    runner.m_timers.AddTail(pTimer);
    // With p1 9 the result is 17 mod 10 = 7. For -5 and INT_MIN the divisor is raised to 1 and the
    // result is 0. For INT_MAX the divisor is 2147483648, too large for a signed 32-bit sum, and
    // 17 stays 17.
    runner.m_randomValue = 17;

    // No creature is involved, so the selector is empty. The first six letters of s1 are the scope
    // and the rest is the name, without regard to case: "globalfoo" is FOO in the global table.
    // "GLOB" is too short to hold a scope and gives false. For gold, -1 is compared as 4294967295,
    // which 100 is below.
    Check(runner, CAIObjectType::EMPTY,
          {
              {0x400F, 6, 0, "globalfoo", true}, {0x400F, 6, 0, "GLOBALNONE", false},
              {0x4034, 5, 0, "GLOBALFOO", true}, {0x4035, 7, 0, "GLOBALFOO", true},
              {0x407F, 2, 0, "GLOBALFOO", true}, {0x4080, 1, 0, "GLOBALFOO", false},
              {0x4081, 6, 0, "GLOBALFOO", true}, {0x4081, 7, 0, "GLOBALFOO", false},
              {0x4095, 5, 0, "GLOBALFOO", true}, {0x4095, 6, 0, "GLOBALFOO", false},
              {0x4095, 5, 0, "GLOB", false},
              // "<name>_DEAD": the global scope falls back on the kill counts.
              {0x4051, 0, 0, "orc", true}, {0x4051, 0, 0, "wolf", true}, {0x4051, 0, 0, "elf", false},
              // The global table only; a missing count is 0.
              {0x4071, 2, 0, "wolf", true}, {0x4072, 1, 0, "wolf", true}, {0x4073, 3, 0, "wolf", true},
              {0x4071, 0, 0, "x", true}, {0x4072, -1, 0, "x", true}, {0x4073, 1, 0, "x", true},
              {0x4071, 1, 0, "orc", false}, {0x4071, 0, 0, "orc", true},
              {0x401E, 5, 0, "", true}, {0x4068, 4, 0, "", true}, {0x4069, 6, 0, "", true},
              {0x4023, 0, 0, "", true}, {0x4077, 0, 0, "", true}, {0x4030, 0, 0, "", false},
              {0x402B, 0, 0, "", true},
              // r = 17 mod (p1 + 1), never below 1.
              {0x4047, 9, 7, "", true}, {0x4048, 9, 6, "", true}, {0x4049, 9, 8, "", true},
              {0x4047, -5, 0, "", true}, {0x4047, INT_MAX, 17, "", true}, {0x4047, INT_MIN, 0, "", true},
              // Gold compared unsigned.
              {0x404E, 100, 0, "", true}, {0x404F, 99, 0, "", true}, {0x4050, -1, 0, "", true},
              {0x406A, 2, 0, "", true}, {0x406B, 1, 0, "", true}, {0x406C, 3, 0, "", true},
              {0x4089, 2, 0, "", true}, {0x408A, 3, 0, "", true}, {0x408B, 1, 0, "", true},
              {0x407C, 7, 0, "", true}, {0x407C, 263, 0, "", false},
              {0x407E, 0, 0, "ar0100", true}, {0x407E, 0, 0, "AR010", false},
              {0x409C, 5, 0, "GLOBALNONE", true},
          });
    // Two variables.
    for (const Case& c : std::vector<Case>{{0x4082, 0, 0, "", false}, {0x4083, 0, 0, "", false},
                                           {0x4084, 0, 0, "", true}, {0x4085, 0, 0, "", true},
                                           {0x4086, 0, 0, "", true}, {0x4087, 0, 0, "", true},
                                           {0x4088, 0, 0, "", false}}) {
        EXPECT_EQ(Evaluate(runner, Trigger(c.id, 0, 0, "GLOBALFOO", "GLOBALBAR")) != 0, c.holds) << std::hex << c.id;
        // A missing variable makes each of these ids false. It is not read as 0: an existing
        // variable of value 0 can still satisfy 0x4086, as the check after the loop shows.
        EXPECT_EQ(Evaluate(runner, Trigger(c.id, 0, 0, "GLOBALFOO", "GLOBALNONE")), 0) << std::hex << c.id;
    }
    EXPECT_EQ(Evaluate(runner, Trigger(0x4085, 0, 0, "GLOBALFOO", "GLOBALZERO")), 0);
    EXPECT_NE(Evaluate(runner, Trigger(0x4086, 0, 0, "GLOBALZERO", "GLOBALFOO")), 0);
    // A variable against the clock, its scope the start of s2 (compared unsigned).
    m_game->m_clock.m_gameTime = 5000;
    // Here s1 is the bare name, and of s2 only the first six letters count, so "globalxyz" still
    // means the global table.
    EXPECT_NE(Evaluate(runner, Trigger(0x403F, 0, 0, "time", "globalxyz")), 0);
    m_game->m_clock.m_gameTime = 6000;
    EXPECT_NE(Evaluate(runner, Trigger(0x4040, 0, 0, "TIME", "GLOBAL")), 0);
    m_game->m_clock.m_gameTime = 4000;
    EXPECT_NE(Evaluate(runner, Trigger(0x4041, 0, 0, "TIME", "GLOBAL")), 0);
    // TIME exists only in the global table. In the other scope it is not found, and the trigger is
    // false although the clock still reads 4000.
    EXPECT_EQ(Evaluate(runner, Trigger(0x4041, 0, 0, "TIME", "KAPUTZ")), 0);
    // 0x409C draws a number from 0 to p1 into an existing variable.
    CGameVariable* pDraw = Global("DRAW", -1);
    // The variable starts at -1, so a trigger that answered true without writing would fail the
    // lower bound on the first turn.
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(Evaluate(runner, Trigger(0x409C, 3, 0, "GLOBALDRAW")), 0);
        EXPECT_GE(pDraw->m_intValue, 0);
        EXPECT_LE(pDraw->m_intValue, 3);
    }
    // The range 0 to INT_MAX has 2147483648 values, one more than a signed 32-bit number can hold;
    // the draw must still not turn negative.
    EXPECT_NE(Evaluate(runner, Trigger(0x409C, INT_MAX, 0, "GLOBALDRAW")), 0);
    EXPECT_GE(pDraw->m_intValue, 0);
    // A busy object is not idle.
    runner.AddAction(Action(36, 0));
    EXPECT_EQ(Evaluate(runner, Trigger(0x402B, 0)), 0);
}

TEST_F(StatusTriggersTest, TimeOfDay)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct TimeCase {
        uint32_t time;
        int32_t part;   // the one of 0..3 that holds
    };
    // An hour is 4500 ticks and a day 108000. Part 3 runs from 06:00 (27000) to 07:00, part 0 to
    // 21:00 (94500), part 1 to 22:00 (99000) and part 2 over midnight to 06:00. Each boundary is
    // tried at its first tick and the tick before it. The last entry is 06:00 of the second day,
    // so whole days must be dropped first.
    for (const TimeCase& c : {TimeCase{27000, 3}, TimeCase{31499, 3}, TimeCase{31500, 0}, TimeCase{94499, 0},
                              TimeCase{94500, 1}, TimeCase{98999, 1}, TimeCase{99000, 2}, TimeCase{0, 2},
                              TimeCase{26999, 2}, TimeCase{108000 + 27000, 3}}) {
        m_game->m_clock.m_gameTime = c.time;
        // -1 and 4 are no parts of the day and must fail at each of the times; among 0 to 3
        // exactly one holds.
        for (int32_t p1 = -1; p1 <= 4; ++p1)
            EXPECT_EQ(Evaluate(runner, Trigger(0x401F, p1)) != 0, p1 == c.part) << c.time << " " << p1;
    }
}

TEST_F(StatusTriggersTest, EveryNthPass)
{
    CGameAreaScriptRunner& runner = NewRunner();
    runner.m_skippedPasses = 0;   // scripts run on every pass
    int nTrue = 0;
    for (int32_t nPass = 1; nPass <= 64; ++nPass) {
        runner.m_scriptPassCounter = nPass;
        const bool holds = Evaluate(runner, Trigger(0x4027, 16)) != 0;
        EXPECT_EQ(holds, nPass % 16 == 0) << nPass;
        nTrue += holds ? 1 : 0;
    }
    EXPECT_EQ(nTrue, 4);
    // Skipped passes catch up with the multiple they crossed.
    runner.m_scriptPassCounter = 18;
    // Pass 18 with 3 skipped reaches back to 15, so the multiple 16 was crossed and the trigger
    // holds although 18 is no multiple itself.
    runner.m_skippedPasses = 3;
    EXPECT_NE(Evaluate(runner, Trigger(0x4027, 16)), 0);
    // No multiples of 0; no overflow at the ends of the range.
    EXPECT_EQ(Evaluate(runner, Trigger(0x4027, 0)), 0);
    runner.m_scriptPassCounter = INT_MIN;
    runner.m_skippedPasses = 0;
    // Every number is a multiple of -1, so this holds. INT_MIN divided by -1 does not fit an int,
    // and a plain remainder of the two is undefined, so the case needs its own handling.
    EXPECT_NE(Evaluate(runner, Trigger(0x4027, -1)), 0);
}

TEST_F(StatusTriggersTest, MaximumHitPointsOfZeroGiveNoPercentage)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& guard = NewCreature({60, 60});
    platform::WriteLE16(guard.m_baseStats + (CGameSprite::OFS_MAX_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET), 0);
    guard.m_derivedStats.m_maxHitPoints = 0;
    // Each row would hold if the percentage were taken as 0: it equals 0, is below 100 and is
    // above -1. All three must be false, so a maximum of 0 has to be caught before the division
    // and the comparison.
    Check(runner, Bound(guard), {{0x402C, 0, 0, "", false}, {0x402D, 100, 0, "", false}, {0x402E, -1, 0, "", false}});
}

TEST_F(StatusTriggersTest, ItemsOfTheTargetAndOfTheParty)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& first = NewCreature({60, 60});
    CGameSprite& second = NewCreature({70, 60});
    CGameSprite& stranger = NewCreature({80, 60});
    // Only the fixed slots are filled, with gaps at 1 and 2; m_partyIds stays empty. The party
    // count therefore has to go through these slots and pass over the unused ones.
    m_game->m_fixedCharacterSlots[0] = first.GetId();
    m_game->m_fixedCharacterSlots[3] = second.GetId();
    GiveItem(first, 22, "RING");
    GiveItem(first, 23, "RING");
    GiveItem(second, 24, "RING");
    GiveItem(first, 25, "GEM");    // a stack of 3
    GiveItem(second, 26, "GEM");
    GiveItem(stranger, 22, "RING");

    CScriptTrigger target = Trigger(0x408C, 2, 0, "RING");
    target.m_selector = Bound(first);
    EXPECT_EQ(runner.CountTargetItems(target), 2);
    EXPECT_NE(Evaluate(runner, target), 0);
    target.m_selector = CAIObjectType::NOTHING;
    EXPECT_EQ(runner.CountTargetItems(target), 0);
    // Two rings of the first member and one of the second. The stranger's ring is left out, and
    // the count of 3 inside each ring is ignored because rings do not stack.
    EXPECT_EQ(runner.CountPartyItems(Trigger(0x408F, 0, 0, "RING")), 3);
    EXPECT_EQ(runner.CountPartyItems(Trigger(0x408F, 0, 0, "GEM")), 6);
    // The party has 6 gems, two stacks of 3, which is fewer than 7. The next line asks for more
    // than 2 rings, and there are 3.
    EXPECT_NE(Evaluate(runner, Trigger(0x4090, 7, 0, "GEM")), 0);
    EXPECT_NE(Evaluate(runner, Trigger(0x4091, 2, 0, "RING")), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(StatusTriggersTest, ItemSearchReachesSevenHundredPixels)
{
    CGameAreaScriptRunner& runner = NewRunner();   // at (100, 100)
    // The runner stands at x 100, so this creature is 699 pixels away and the next one 701, one on
    // each side of the limit. Neither is in the party, so the search covers other creatures of the
    // area too.
    CGameSprite& near = NewCreature({799, 100});
    CGameSprite& far = NewCreature({801, 100});
    GiveItem(near, 22, "NEAR");
    GiveItem(far, 22, "FAR");
    EXPECT_NE(Evaluate(runner, Trigger(0x4093, 0, 0, "NEAR")), 0);
    EXPECT_EQ(Evaluate(runner, Trigger(0x4093, 0, 0, "FAR")), 0);
    EXPECT_EQ(Evaluate(runner, Trigger(0x4093, 0, 0, "NONE")), 0);
}

TEST_F(StatusTriggersTest, ViewAndFloatingTexts)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& guard = NewCreature({50, 50});
    m_area->viewport.viewX = 0;
    m_area->viewport.viewY = 0;
    m_area->viewport.viewRect = {0, 0, 640, 480};
    Check(runner, Bound(guard), {{0x40B0, 0, 0, "", true}, {0x4078, 0, 0, "", false}});
    // The text carries the guard's id, which ties it to the creature 0x4078 asks about; the same
    // trigger was false one step earlier.
    m_area->floatingTexts.AddTail(new CFloatMessage(CString("Hello"), 50, 50, guard.GetId(), 0xFFFFFF, 0, 1));
    Check(runner, Bound(guard), {{0x4078, 0, 0, "", true}});
    m_area->viewport.viewX = 100;
    Check(runner, Bound(guard), {{0x40B0, 0, 0, "", false}});
    // An area that is not shown.
    m_game->m_visibleAreaIndex = 1;
    // The view is moved back over the guard, whose text is still in the list, so only the area not
    // being shown can make both triggers false.
    m_area->viewport.viewX = 0;
    Check(runner, Bound(guard), {{0x40B0, 0, 0, "", false}, {0x4078, 0, 0, "", false}});
}

TEST_F(StatusTriggersTest, SeeingADesignatedObjectRecordsIt)
{
    CGameAreaScriptRunner& runner = NewRunner();   // at (100, 100)
    // Placed on the runner's own spot, because the area has no search map from which a line of
    // sight could be worked out.
    CGameSprite& member = NewCreature({100, 100});
    m_game->m_fixedCharacterSlots[0] = member.GetId();
    m_game->m_partyIds[m_game->m_partyCount++] = member.GetId();
    CScriptTrigger sees = Trigger(0x401C, 0);
    sees.m_selector = Bound(member);

    EXPECT_NE(Evaluate(runner, sees), 0);
    // The selector names one object, so slot 8 receives its full identity. A selector that only
    // describes objects leaves just an id there, as the next test shows.
    EXPECT_TRUE(runner.m_recordedObjects[8] == member.GetAIType());
    EXPECT_EQ(runner.m_visibleCountdown, 32);
    auto records = Queued<CMessageRememberTriggerObject>();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_triggerId, 0x401C);
    EXPECT_TRUE(records[0]->m_selector == member.GetAIType());

    // Already recorded: nothing is sent again.
    runner.m_visibleCountdown = 0;
    EXPECT_NE(Evaluate(runner, sees), 0);
    EXPECT_EQ(Queued<CMessageRememberTriggerObject>().size(), 1u);
    // The countdown was set to 0 by hand; 32 here would mean that the object had been recorded a
    // second time.
    EXPECT_EQ(runner.m_visibleCountdown, 0);

    // Out of sight (the area has no search map for a line of sight).
    member.m_pos = {400, 300};
    EXPECT_EQ(Evaluate(runner, sees), 0);
    sees.m_selector = CAIObjectType::NOTHING;
    // An id that belongs to no object: the lookup fails and the answer has to be false.
    sees.m_selector.m_instanceId = 0x7FFF0001;
    EXPECT_EQ(Evaluate(runner, sees), 0);
}

TEST_F(StatusTriggersTest, SeeingTheNearestObjectOfASelectorRecordsItsId)
{
    CGameAreaScriptRunner& runner = NewRunner();   // at (100, 100)
    m_area->visibility.sightRange = 14;
    CGameSprite& wolf = NewCreature({120, 100});
    wolf.m_typeAI.m_general = 4;
    m_game->m_fixedCharacterSlots[0] = wolf.GetId();
    m_game->m_partyIds[m_game->m_partyCount++] = wolf.GetId();
    CScriptTrigger sees = Trigger(0x401C, 0);
    // The zero for the first field leaves it open, so this matches any object whose m_general is
    // 4, here the wolf.
    sees.m_selector = CAIObjectType(0, 4);

    EXPECT_NE(Evaluate(runner, sees), 0);
    // Only the id is recorded, in an otherwise empty identity. Comparing slot 8 with the wolf's
    // full type would fail.
    CAIObjectType expected = CAIObjectType::EMPTY;
    expected.m_instanceId = wolf.GetId();
    EXPECT_TRUE(runner.m_recordedObjects[8] == expected);
    EXPECT_EQ(runner.m_visibleCountdown, 32);
    auto records = Queued<CMessageRememberTriggerObject>();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->m_triggerId, 0x401C);
    EXPECT_TRUE(records[0]->m_selector == expected);
    // Slot 8 holds that id already: nothing is sent.
    EXPECT_NE(Evaluate(runner, sees), 0);
    EXPECT_EQ(Queued<CMessageRememberTriggerObject>().size(), 1u);
    // Nothing of the selector: false, nothing recorded.
    sees.m_selector = CAIObjectType(0, 5);
    EXPECT_EQ(Evaluate(runner, sees), 0);
    EXPECT_TRUE(runner.m_recordedObjects[8] == expected);
}

TEST_F(StatusTriggersTest, CountOfTheSelectorInSight)
{
    CGameAreaScriptRunner& runner = NewRunner();   // at (100, 100)
    m_area->visibility.sightRange = 14;
    for (int i = 0; i < 3; ++i)
        NewCreature({100, 100}).m_typeAI.m_general = 4;
    // Matches the selector too, so a count that ignored sight would be 4: "equal to 3" and "less
    // than 4" would then both fail.
    NewCreature({2000, 100}).m_typeAI.m_general = 4;   // far beyond sight
    CScriptTrigger count = Trigger(0x4028, 3);
    count.m_selector = CAIObjectType(0, 4);
    EXPECT_NE(Evaluate(runner, count), 0);
    count.m_id = 0x4029;
    count.m_int1 = 4;
    EXPECT_NE(Evaluate(runner, count), 0);
    count.m_id = 0x402A;
    count.m_int1 = 2;
    EXPECT_NE(Evaluate(runner, count), 0);
}

TEST_F(StatusTriggersTest, LivingPartyMember)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& member = NewCreature({60, 60});
    NewCreature({70, 60}).m_typeAI.m_general = 3;   // not in the party
    m_game->m_fixedCharacterSlots[0] = member.GetId();
    m_game->m_partyIds[m_game->m_partyCount++] = member.GetId();
    CScriptTrigger trigger = Trigger(0x4043, 0);
    trigger.m_selector = Bound(member);
    EXPECT_NE(Evaluate(runner, trigger), 0);
    // New creatures get 1 as their second identity field, so the member matches. The 3 used
    // further down belongs only to the creature outside the party, which must not count.
    trigger.m_selector = CAIObjectType(0, 1);
    EXPECT_NE(Evaluate(runner, trigger), 0);
    trigger.m_selector = CAIObjectType(0, 3);
    EXPECT_EQ(Evaluate(runner, trigger), 0);
    // The member stays in the party and the selector still finds it; the dead state alone turns
    // the answer to false.
    member.GetDerivedStats().m_stateFlags = CComputedStats::STATE_DEAD;
    trigger.m_selector = Bound(member);
    EXPECT_EQ(Evaluate(runner, trigger), 0);
}

TEST_F(StatusTriggersTest, LockedDoor)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR, {200, 200});
    CGameSprite& guard = NewCreature({60, 60});
    CScriptTrigger trigger = Trigger(0x40A6, 0);
    trigger.m_selector = Bound(door);
    EXPECT_EQ(Evaluate(runner, trigger), 0);
    door.m_flags |= CGameDoor::FLAG_LOCKED;
    EXPECT_NE(Evaluate(runner, trigger), 0);
    // The guard exists but is no door, so the object's type has to be checked before its flags are
    // read.
    trigger.m_selector = Bound(guard);
    EXPECT_EQ(Evaluate(runner, trigger), 0);
}

TEST_F(StatusTriggersTest, UnlistedIdsAreFalse)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // Ids from the gaps between the handled ones, the neighbours 0x4009 and 0x40B3 just outside
    // the range used in the other tests, and values far away, including a negative one. An id
    // without a rule must answer false, not fall into the case next to it.
    for (int16_t nId : {0x4020, 0x4022, 0x4024, 0x4026, 0x402F, 0x4031, 0x4033, 0x4036, 0x4039, 0x403B, 0x404A,
                        0x404C, 0x4052, 0x4060, 0x4062, 0x4063, 0x406D, 0x4070, 0x4076, 0x4079, 0x407A, 0x4092,
                        0x4094, 0x409D, 0x409F, 0x40A4, 0x40A5, 0x40AB, 0x40AF, 0x4009, 0x40B3, 0x4000, 0x7FFF,
                        0x0023, -1}) {
        CScriptTrigger trigger = Trigger(nId, 0);
        trigger.m_selector = CAIObjectType::EMPTY;
        EXPECT_EQ(Evaluate(runner, trigger), 0) << std::hex << nId;
    }
}

} // namespace
