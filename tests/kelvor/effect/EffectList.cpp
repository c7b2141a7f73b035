// The effect list's stored form against the game clock, removal by opcode during a pass, and the immunity test.
#include "effect/CGameEffect.h"

#include "kelvor/effect/EffectHarness.h"

#include "game/CItem.h"

#include "fixtures/GameFormatWriter.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A game whose clock the test sets.
class EffectListTest : public ::testing::Test {
protected:
    void SetUp() override { m_app->m_pVtxGame = m_game.get(); }
    void TearDown() override { m_app->m_pVtxGame = nullptr; }

    void SetClock(uint32_t nTicks) { m_game->m_clock.m_gameTime = nTicks; }

    static CGameEffect* Effect(uint16_t opcode, int32_t param2, uint32_t duration)
    {
        CGameEffectRecord record;
        InitEffectRecord(record, opcode, 5, param2, CGameEffect::TIMING_RUNNING, static_cast<int32_t>(duration));
        return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
    }
    static std::vector<uint16_t> Opcodes(CEffectList& list)
    {
        std::vector<uint16_t> opcodes;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            opcodes.push_back(list.GetNext(pos)->opcode);
        return opcodes;
    }

    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> m_game = std::make_unique<CVtxGame>();
};

TEST_F(EffectListTest, StoredDurationsAreRelativeToTheClockAndComeBackAgainstTheNewOne)
{
    SetClock(1000);
    CEffectList list;
    list.AddTail(Effect(12, 0, 1500)); // ends in 500 ticks
    list.AddTail(Effect(20, 0, 900));  // a time already past
    list.AddTail(Effect(195, 0, 2000)); // a screen tint: not read back

    uint8_t* pData = nullptr;
    const uint32_t nSize = list.Marshal(&pData);
    ASSERT_EQ(nSize, 3 * CGameEffectRecord::RECORD_SIZE);
    std::unique_ptr<uint8_t[]> owned(pData);
    CGameEffectRecord stored;
    ReadEffectRecord(pData, stored);
    EXPECT_EQ(stored.duration, 500);
    EXPECT_EQ(stored.param1, 5);
    ReadEffectRecord(pData + CGameEffectRecord::RECORD_SIZE, stored);
    EXPECT_EQ(stored.duration, -100);

    SetClock(5000);
    CEffectList read;
    read.AddTail(Effect(99, 0, 7)); // already there: kept, first
    read.Unmarshal(pData, nSize);
    EXPECT_EQ(Opcodes(read), (std::vector<uint16_t>{99, 12, 20}));
    POSITION pos = read.GetHeadPosition();
    read.GetNext(pos);
    const CGameEffect* pFirst = read.GetNext(pos);
    const CGameEffect* pSecond = read.GetNext(pos);
    EXPECT_EQ(pFirst->duration, 5500u);
    EXPECT_EQ(pFirst->durationSeconds, 500);
    EXPECT_EQ(pFirst->timing, CGameEffect::TIMING_RUNNING);
    EXPECT_EQ(pSecond->duration, 4900u);
    EXPECT_EQ(pFirst->sourceId, -1);
}

TEST_F(EffectListTest, EmptyAndDamagedStoredForms)
{
    CEffectList list;
    uint8_t dummy = 0;
    uint8_t* pData = &dummy;
    EXPECT_EQ(list.Marshal(&pData), 0u);
    EXPECT_EQ(pData, &dummy);

    list.Unmarshal(nullptr, 0);
    list.Unmarshal(nullptr, CGameEffectRecord::RECORD_SIZE);
    EXPECT_TRUE(list.IsEmpty());
    // A size that is no multiple of the record size: the whole records are
    // read, the rest ignored (the buffer is exactly that long). An opcode
    // without a class (61) gives nothing.
    struct Case {
        uint32_t size;
        std::vector<uint16_t> opcodes;
    };
    const Case cases[] = {
        {CGameEffectRecord::RECORD_SIZE + 2, {12}},
        {2 * CGameEffectRecord::RECORD_SIZE + 4, {12, 20}},
        {3 * CGameEffectRecord::RECORD_SIZE - 1, {12, 20}},
        {3 * CGameEffectRecord::RECORD_SIZE, {12, 20}},
        {4 * CGameEffectRecord::RECORD_SIZE, {12, 20, 33}},
        {CGameEffectRecord::RECORD_SIZE - 1, {}},
    };
    const uint16_t stored[] = {12, 20, 61, 33};
    for (const Case& c : cases) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.size]());
        for (uint32_t i = 0; i < 4 && (i + 1) * CGameEffectRecord::RECORD_SIZE <= c.size; ++i) {
            CGameEffectRecord record;
            InitEffectRecord(record, stored[i], 0, 0, CGameEffect::TIMING_PERMANENT, 0);
            WriteEffectRecord(record, exact.get() + i * CGameEffectRecord::RECORD_SIZE);
        }
        CEffectList read;
        read.Unmarshal(exact.get(), c.size);
        EXPECT_EQ(Opcodes(read), c.opcodes) << c.size;
    }
}

TEST_F(EffectListTest, RemoveAllOfOpcodeKeepsThePositionAndThePassValid)
{
    struct Case {
        int32_t param2;
        std::vector<uint16_t> left;
    };
    // Opcodes 5, 8(p 16), 5(p 3), 8(p 0), 8(p 16) with the first opcode 8
    // kept.
    const Case cases[] = {
        {-1, {5, 8, 5}},
        {16, {5, 8, 5, 8}},
        {7, {5, 8, 5, 8, 8}},
    };
    for (const Case& c : cases) {
        CEffectList list;
        list.AddTail(Effect(5, 0, 0));
        const POSITION kept = list.AddTail(Effect(8, 16, 0));
        list.AddTail(Effect(5, 3, 0));
        const POSITION next = list.AddTail(Effect(8, 0, 0));
        list.AddTail(Effect(8, 16, 0));
        // As during a pass whose current element is the kept one and whose
        // next element is about to go.
        list.currentPosition = kept;
        list.nextPosition = next;
        list.RemoveAllOfOpcode(8, kept, c.param2);
        EXPECT_EQ(Opcodes(list), c.left) << c.param2;
        POSITION after = kept;
        list.GetNext(after);
        EXPECT_EQ(list.nextPosition, after) << c.param2;
    }

    // Outside a pass nothing is kept.
    CEffectList list;
    list.AddTail(Effect(8, 0, 0));
    list.AddTail(Effect(8, 1, 0));
    list.RemoveAllOfOpcode(8, nullptr, -1);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.nextPosition, nullptr);
}

TEST_F(EffectListTest, ImmunityByEqualityOpcodeOrOpcodeAndSecondParameter)
{
    CEffectList immunities;
    CGameEffect* pExact = Effect(12, 4, 30);
    immunities.AddTail(pExact);
    CGameEffect* pByOpcode = Effect(40, 0, 0);
    pByOpcode->matchOpcode = 1;
    immunities.AddTail(pByOpcode);
    CGameEffect* pByParam = Effect(142, 9, 0);
    pByParam->matchOpcodeParam2 = 1;
    immunities.AddTail(pByParam);

    struct Case {
        uint16_t opcode;
        int32_t param2;
        uint32_t duration;
        int32_t immune;
    };
    const Case cases[] = {
        {12, 4, 30, 1},  // equal
        {12, 4, 31, 0},  // another duration, no match flag
        {40, 77, 5, 1},  // any effect of the opcode
        {142, 9, 5, 1},  // opcode and second parameter
        {142, 8, 5, 0},
        {41, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGameEffect> effect(Effect(c.opcode, c.param2, c.duration));
        EXPECT_EQ(immunities.IsImmune(effect.get()), c.immune) << c.opcode << " " << c.param2;
    }
}


// Passes over a creature's lists, with bodies that change the list whose
// pass runs them.
class EffectPassTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(1000);
        m_creature = NewCreature();
        ASSERT_NE(m_creature, nullptr);
    }
    // An effect of the opcode whose body notes its name among the bodies
    // that ran, then does the extra work.
    efftest::FunctionEffect* Noting(uint16_t opcode, const char* name, efftest::FunctionEffect::Body extra = {},
                                    uint16_t timing = CGameEffect::TIMING_PERMANENT)
    {
        return MakeFunction(Record(opcode, 0, 0, timing),
                            [this, name, extra](efftest::FunctionEffect& self, CGameSprite* target) {
                                m_ran.push_back(name);
                                return extra ? extra(self, target) : 1;
                            });
    }
    std::vector<std::string> Names(CEffectList& list)
    {
        std::vector<std::string> names;
        for (CGameEffect* pEffect : Elements(list))
            names.push_back(m_names.count(pEffect) != 0 ? m_names[pEffect] : "?");
        return names;
    }
    void Add(CEffectList& list, efftest::FunctionEffect* pEffect, const char* name)
    {
        m_names[pEffect] = name;
        list.AddTail(pEffect);
    }

    CGameSprite* m_creature = nullptr;
    std::vector<std::string> m_ran;
    std::map<CGameEffect*, std::string> m_names;
};

// The cure removes every other effect of its own opcode, before and after
// it; the pass goes on with what follows the cure and ends the cure through
// done.
TEST_F(EffectPassTest, CureRemovesItsOpcodeAroundItAndThePassGoesOn)
{
    CEffectList& list = m_creature->m_effects;
    Add(list, Noting(50, "a"), "a");
    Add(list, Noting(70, "b"), "b");
    Add(list, Noting(50, "cure", efftest::CureBody(50, true)), "cure");
    Add(list, Noting(50, "c"), "c");
    Add(list, Noting(70, "d"), "d");
    Add(list, Noting(50, "e"), "e");
    EXPECT_EQ(list.ProcessEffects(m_creature), 1);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"a", "b", "cure", "d"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(list.currentPosition, nullptr);
    EXPECT_EQ(list.nextPosition, nullptr);
}

// After a body answers 0 the later elements' steps do not run, but the
// finished ones among them still go.
TEST_F(EffectPassTest, BodyAnsweringZeroStopsLaterStepsButNotTheirRemoval)
{
    CEffectList& list = m_creature->m_effects;
    Add(list, Noting(1, "first"), "first");
    Add(list, Noting(2, "stop", [](efftest::FunctionEffect&, CGameSprite*) { return 0; }), "stop");
    efftest::FunctionEffect* pFinished = Noting(3, "finished");
    pFinished->done = 1;
    Add(list, pFinished, "finished");
    // Its time is over, but its step does not run to see it.
    Add(list, Noting(4, "over", {}, CGameEffect::TIMING_RUNNING), "over");
    Add(list, Noting(5, "last"), "last");
    EXPECT_EQ(list.ProcessEffects(m_creature), 0);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"first", "stop"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"first", "stop", "over", "last"}));
    // The next pass runs them all again.
    m_ran.clear();
    EXPECT_EQ(list.ProcessEffects(m_creature), 0);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"first", "stop"}));
}

// Removing the dispellable effects from inside a pass ends the pass after
// the current element; the others stay for the next pass.
TEST_F(EffectPassTest, RemoveAllFromInsideAPassEndsIt)
{
    CEffectList& list = m_creature->m_effects;
    const uint16_t dispellable = CGameEffect::TIMING_PERMANENT | CGameEffect::TIMING_DISPELLABLE;
    Add(list, Noting(1, "before", {}, dispellable), "before");
    Add(list, Noting(2, "dispel",
                     [](efftest::FunctionEffect&, CGameSprite* target) {
                         target->m_effects.RemoveAll(target->m_effects.currentPosition, 1);
                         return 1;
                     }),
        "dispel");
    Add(list, Noting(3, "flagged", {}, dispellable), "flagged");
    Add(list, Noting(4, "plain"), "plain");
    EXPECT_EQ(list.ProcessEffects(m_creature), 1);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"before", "dispel"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"dispel", "plain"}));

    // Outside a pass everything but the kept element goes.
    list.RemoveAll(nullptr, 0);
    EXPECT_TRUE(list.IsEmpty());
}

// Removal by a built pattern (as item removal does) from inside a pass:
// the current element is only marked done and goes at the end of its step;
// the element the pass would go on with is removed and skipped.
TEST_F(EffectPassTest, RemoveEffectDuringAPassSparesTheCurrentAndNextElements)
{
    CEffectList& list = m_creature->m_equippedEffects;
    const CGameEffectRecord self = Record(43, 1, 0, CGameEffect::TIMING_WHILE_EQUIPPED);
    const CGameEffectRecord next = Record(43, 2, 0, CGameEffect::TIMING_WHILE_EQUIPPED);
    auto takeOff = [self, next](efftest::FunctionEffect&, CGameSprite* target) {
        for (const CGameEffectRecord& record : {self, next}) {
            std::unique_ptr<CGameEffect> pattern(Make(record));
            EXPECT_EQ(target->m_equippedEffects.RemoveEffect(pattern.get()), 1);
        }
        return 1;
    };
    Add(list, MakeFunction(self, [this, takeOff](efftest::FunctionEffect& e, CGameSprite* t) {
            m_ran.push_back("self");
            return takeOff(e, t);
        }),
        "self");
    Add(list, MakeFunction(next, [this](efftest::FunctionEffect&, CGameSprite*) {
            m_ran.push_back("next");
            return 1;
        }),
        "next");
    Add(list, Noting(44, "last"), "last");
    EXPECT_EQ(list.ProcessEffects(m_creature), 1);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"self", "last"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"last"}));
}

TEST_F(EffectPassTest, SetParam1OfOpcodeAndDueTimers)
{
    CEffectList& list = m_creature->m_effects;
    Add(list, Noting(9, "a"), "a");
    Add(list, Noting(8, "b"), "b");
    Add(list, Noting(9, "c"), "c");
    EXPECT_EQ(list.SetParam1OfOpcode(9, 77), 1);
    std::vector<int32_t> params;
    for (CGameEffect* pEffect : Elements(list))
        params.push_back(pEffect->param1);
    EXPECT_EQ(params, (std::vector<int32_t>{77, 0, 77}));

    EXPECT_EQ(m_creature->HasDueEffects(), 0);
    efftest::FunctionEffect* pTimed = MakeFunction(Record(5, 0, 0, CGameEffect::TIMING_RUNNING, 1200));
    m_creature->m_equippedEffects.AddTail(pTimed);
    EXPECT_EQ(m_creature->HasDueEffects(), 0);
    SetClock(1200);
    EXPECT_EQ(m_creature->HasDueEffects(), 1);
    EXPECT_EQ(m_creature->m_effects.AnyTimerDue(), 0);
}

// The evaluation runs the equipment's list first, then the timed list, and
// again from the base record while a pass changed it: a permanent change is
// in the derived statistics after one evaluation.
TEST_F(EffectPassTest, EvaluationOrderAndPermanentChanges)
{
    SetBase8(m_creature, 0x23D, 10);
    auto raiseCon = [this](efftest::FunctionEffect& self, CGameSprite* target) {
        m_ran.push_back("permanent");
        SetBase8(target, 0x23D, static_cast<uint8_t>(Base8(target, 0x23D) + 2));
        self.permanentApplied = 1;
        self.done = 1;
        return 1;
    };
    m_creature->m_effects.AddTail(MakeFunction(Record(10), raiseCon));
    m_creature->m_effects.AddTail(Noting(2, "timed"));
    m_creature->m_equippedEffects.AddTail(Noting(1, "equipped", {}, CGameEffect::TIMING_WHILE_EQUIPPED));
    EXPECT_EQ(m_creature->ApplyEffects(), 1);
    EXPECT_EQ(Stats(m_creature).m_constitution, 12);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"equipped", "permanent", "timed", "equipped", "timed"}));
    EXPECT_EQ(m_creature->m_effects.permanentChanged, 0);
}

// The stored form at clock 5000 and read back at 9000: durations relative
// to the clock, the screen tint dropped.
TEST_F(EffectPassTest, StoredFormMovesWithTheClock)
{
    SetClock(5000);
    CEffectList list;
    list.AddTail(MakeFunction(Record(12, 3, 0, CGameEffect::TIMING_RUNNING, 5600)));
    list.AddTail(MakeFunction(Record(195, 0, 0, CGameEffect::TIMING_RUNNING, 5010)));
    list.AddTail(MakeFunction(Record(20, 0, 0, CGameEffect::TIMING_PERMANENT, 0)));
    uint8_t* pData = nullptr;
    const uint32_t nSize = list.Marshal(&pData);
    ASSERT_EQ(nSize, 144u);
    std::unique_ptr<uint8_t[]> owned(pData);
    CGameEffectRecord first;
    ReadEffectRecord(pData, first);
    EXPECT_EQ(first.duration, 600);
    EXPECT_EQ(first.timing, CGameEffect::TIMING_RUNNING);
    EXPECT_EQ(first.param1, 3);

    SetClock(9000);
    // 100 bytes: the first two records (the second the dropped tint).
    for (uint32_t size : {144u, 100u}) {
        CEffectList read;
        read.Unmarshal(pData, size);
        ASSERT_EQ(Opcodes(read), size == 144 ? (std::vector<uint16_t>{12, 20}) : (std::vector<uint16_t>{12}))
            << size;
        const CGameEffect* pFirst = read.GetHead();
        EXPECT_EQ(pFirst->duration, 9600u);
        EXPECT_EQ(pFirst->durationSeconds, 600);
        EXPECT_EQ(pFirst->firstApply, 1);
    }
}


// An equipped ring whose own equipping effect takes the ring off: item
// removal deletes the ring's effects from the list whose pass runs the
// body, the running one and the one after it included.
TEST_F(EffectPassTest, ItemTakenOffByItsOwnEffect)
{
    fixtures::AbilityFileWriter ring = fixtures::AbilityFileWriter::Item();
    for (int32_t marker : {1, 2}) {
        fixtures::AbilityFileWriter::EffectRecord effect;
        effect.opcode = CGameEffect::OPCODE_STATE_FLAGS;   // no bits: stays while worn, changes nothing
        effect.param1 = marker;
        effect.timing = CGameEffect::TIMING_WHILE_EQUIPPED;
        ring.AddEffectRecord(effect);
    }
    ring.SetHeaderEffectCount(2);
    InstallFiles("itm", {{"RING", ring.Bytes()}});
    CItem item(CResourceName("RING"), 1, 0, 0, 0, 0);
    item.Equip(m_creature, FALSE);
    CEffectList& list = m_creature->m_equippedEffects;
    ASSERT_EQ(list.GetCount(), 2);

    // The ring's first effect gets the body that takes the ring off.
    CGameEffect* pPlain = list.RemoveHead();
    CGameEffectRecord* pRecord = pPlain->GetRecord();
    efftest::FunctionEffect* pTakeOff =
        MakeFunction(*pRecord, [this, &item](efftest::FunctionEffect&, CGameSprite* target) {
            m_ran.push_back("take off");
            item.Unequip(target, FALSE, FALSE);
            return 1;
        });
    delete pRecord;
    pTakeOff->target = pPlain->target;
    delete pPlain;
    m_names[pTakeOff] = "take off";
    list.AddHead(pTakeOff);
    Add(list, Noting(44, "last", {}, CGameEffect::TIMING_WHILE_EQUIPPED), "last");

    EXPECT_EQ(list.ProcessEffects(m_creature), 1);
    EXPECT_EQ(m_ran, (std::vector<std::string>{"take off", "last"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"last"}));
}

} // namespace
