// The creature's step objects: the runner and stopping by kind, and the
// steps that poison, sicken, heal, tint and flash a creature.
#include "kelvor/effect/EffectHarness.h"

#include "crt/Crt.h"
#include "frame/Dravek.h"

namespace {

// An animation that notes the colour effects it is given.
class TintAnimation : public creaturetest::TestAnimationType {
public:
    struct Tint {
        uint8_t kind;
        uint32_t color;
        uint8_t period;
        bool operator==(const Tint& other) const
        {
            return kind == other.kind && color == other.color && period == other.period;
        }
    };
    void SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t period) override
    {
        tints.push_back({kind, color, period});
    }
    void ResetColorEffects() override { ++resets; }

    std::vector<Tint> tints;
    int32_t resets = 0;
};

// A step that logs its runs and its deletion, done after a number of runs
// (never with 0).
class LoggingStep : public CEffectStep {
public:
    LoggingStep(int16_t stepKind, int32_t doneAfterRuns, std::vector<std::string>& log, std::string name)
        : m_doneAfter(doneAfterRuns), m_log(log), m_name(std::move(name))
    {
        kind = stepKind;
    }
    ~LoggingStep() override { m_log.push_back(m_name + " deleted"); }
    int32_t Step(CGameSprite* /*target*/, int32_t elapsedTicks) override
    {
        m_log.push_back(m_name + " ran " + std::to_string(elapsedTicks));
        if (++m_runs == m_doneAfter)
            done = 1;
        return 1;
    }

private:
    int32_t m_doneAfter;
    int32_t m_runs = 0;
    std::vector<std::string>& m_log;
    std::string m_name;
};

constexpr uint32_t kPoisoned = 0x4000;
constexpr uint32_t kDiseased = 0x80000;
constexpr int32_t kStepDamage = 0x200000;

class EffectStepsTest : public EffectHarness {
protected:
    void TearDown() override
    {
        // The creatures' step lists do not own their steps.
        for (CGameSprite* pCreature : m_creatures) {
            while (!pCreature->m_effectTimers.IsEmpty())
                delete pCreature->m_effectTimers.RemoveHead();
        }
        EffectHarness::TearDown();
    }

    NotingCreature* NewHandedCreature()
    {
        NotingCreature* pCreature = NewNotingCreature();
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        m_animation = new TintAnimation;
        pCreature->m_animation.m_animationType = m_animation;
        m_creatures.push_back(pCreature);
        return pCreature;
    }
    CGameSprite* NewRunnerCreature()
    {
        CGameSprite* pCreature = NewCreature();
        if (pCreature != nullptr)
            m_creatures.push_back(pCreature);
        return pCreature;
    }

    // Steps the step with the elapsed ticks until it is done or the calls
    // run out; answers the calls made.
    static int32_t Run(CEffectStep& step, NotingCreature* pCreature, int32_t maxCalls, int32_t elapsedTicks = 1)
    {
        int32_t nCalls = 0;
        while (nCalls < maxCalls && step.done == 0) {
            pCreature->call = ++nCalls;
            step.Step(pCreature, elapsedTicks);
        }
        return nCalls;
    }
    static std::vector<int32_t> Calls(const NotingCreature* pCreature)
    {
        std::vector<int32_t> calls;
        for (const NotingCreature::Handed& h : pCreature->handed)
            calls.push_back(h.call);
        return calls;
    }
    static void ExpectAll(const NotingCreature* pCreature, uint16_t opcode, int32_t param1, int32_t param2,
                          int32_t sourceId)
    {
        for (const NotingCreature::Handed& h : pCreature->handed) {
            EXPECT_EQ(h.opcode, opcode);
            EXPECT_EQ(h.param1, param1);
            EXPECT_EQ(h.param2, param2);
            EXPECT_EQ(h.sourceId, sourceId);
            EXPECT_EQ(h.listKind, 1);   // the timed list
            EXPECT_EQ(h.noSave, 1);
        }
    }
    std::vector<uint8_t> QueuedSequences()
    {
        std::vector<uint8_t> sequences;
        for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;) {
            CMessage* pMessage = m_app->m_cMessageQueue.m_list.GetNext(pos);
            if (auto* pSequence = dynamic_cast<CMessageSetSequence*>(pMessage))
                sequences.push_back(pSequence->m_sequence);
        }
        return sequences;
    }

    std::vector<CGameSprite*> m_creatures;
    TintAnimation* m_animation = nullptr;
    // The logging steps' log; it outlives the steps left for TearDown.
    std::vector<std::string> m_stepLog;
};

// ---- The runner ----

// One run steps every step once with the elapsed ticks and deletes those
// asked to stop (without running them) and those that finished; stopping by
// kind only marks the steps, and the next run deletes them unrun.
TEST_F(EffectStepsTest, RunnerStepsDeletesAndStopsByKind)
{
    CGameSprite* pCreature = NewRunnerCreature();
    ASSERT_NE(pCreature, nullptr);
    std::vector<std::string>& log = m_stepLog;
    auto* pPoison = new LoggingStep(CEffectStep::KIND_POISON, 0, log, "poison");
    auto* pStopped = new LoggingStep(CEffectStep::KIND_POISON, 0, log, "stopped");
    auto* pShort = new LoggingStep(CEffectStep::KIND_COLOR_PULSE, 1, log, "short");
    auto* pRegen = new LoggingStep(CEffectStep::KIND_REGENERATION, 0, log, "regen");
    pStopped->stopRequested = 1;
    for (CEffectStep* pStep : {static_cast<CEffectStep*>(pPoison), static_cast<CEffectStep*>(pStopped),
                               static_cast<CEffectStep*>(pShort), static_cast<CEffectStep*>(pRegen)})
        pCreature->m_effectTimers.AddTail(pStep);

    EXPECT_EQ(pCreature->UpdateTimedEffectObjects(7), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"poison ran 7", "stopped deleted", "short ran 7", "short deleted",
                                             "regen ran 7"}));
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 2);

    log.clear();
    pCreature->m_effectTimers.StopAllOfKind(CEffectStep::KIND_POISON);
    EXPECT_TRUE(log.empty());   // nothing deleted by the stop itself
    EXPECT_EQ(pPoison->stopRequested, 1);
    EXPECT_EQ(pRegen->stopRequested, 0);
    pCreature->UpdateTimedEffectObjects(1);
    EXPECT_EQ(log, (std::vector<std::string>{"poison deleted", "regen ran 1"}));
    ASSERT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    EXPECT_EQ(pCreature->m_effectTimers.GetHead(), pRegen);
}

// A step that stops itself from inside its run goes in the same run.
TEST_F(EffectStepsTest, StepStoppedDuringItsRunIsDeleted)
{
    CGameSprite* pCreature = NewRunnerCreature();
    ASSERT_NE(pCreature, nullptr);
    std::vector<std::string>& log = m_stepLog;
    class SelfStopping : public LoggingStep {
    public:
        using LoggingStep::LoggingStep;
        int32_t Step(CGameSprite* target, int32_t elapsedTicks) override
        {
            LoggingStep::Step(target, elapsedTicks);
            target->m_effectTimers.StopAllOfKind(kind);
            return 1;
        }
    };
    pCreature->m_effectTimers.AddTail(new SelfStopping(CEffectStep::KIND_DISEASE, 0, log, "disease"));
    pCreature->UpdateTimedEffectObjects(1);
    EXPECT_EQ(log, (std::vector<std::string>{"disease ran 1", "disease deleted"}));
    EXPECT_TRUE(pCreature->m_effectTimers.IsEmpty());
}

// ---- Poison and disease ----

// Mode 2 with 3 hit points a second over 45 ticks: a loss of 3 (damage kind
// 0x200000, from the step's source, to the timed list without a saving
// throw) at calls 15, 30 and 45, and the step ends with the last one.
TEST_F(EffectStepsTest, PoisonLosesEverySecondUntilItsTimeIsUp)
{
    NotingCreature* pCreature = NewHandedCreature();
    ASSERT_NE(pCreature, nullptr);
    CEffectStepPoison poison;
    poison.mode = 2;
    poison.damage = 3;
    poison.remaining = 45;
    poison.sourceId = 77;

    EXPECT_EQ(Run(poison, pCreature, 100), 45);
    EXPECT_EQ(Calls(pCreature), (std::vector<int32_t>{15, 30, 45}));
    ExpectAll(pCreature, 12, 3, kStepDamage, 77);
    EXPECT_NE(Stats(pCreature).m_stateFlags & kPoisoned, 0u);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & kDiseased, 0u);
}

// A catch-up of 1800 ticks with 300 left hurts only for the 300: 20 losses,
// one more when the call also completes a second of counted ticks.
TEST_F(EffectStepsTest, PoisonCatchUpHurtsOnlyForTheTimeLeft)
{
    for (int16_t tickCount : {int16_t(0), int16_t(14)}) {
        NotingCreature* pCreature = NewHandedCreature();
        ASSERT_NE(pCreature, nullptr);
        CEffectStepPoison poison;
        poison.mode = 2;
        poison.damage = 3;
        poison.remaining = 300;
        poison.tickCount = tickCount;
        poison.Step(pCreature, 1800);
        EXPECT_EQ(poison.done, 1);
        EXPECT_EQ(poison.remaining, -1500);
        EXPECT_EQ(pCreature->handed.size(), tickCount == 0 ? 20u : 21u) << tickCount;
        ExpectAll(pCreature, 12, 3, kStepDamage, -1);
    }
}

// A poison that runs longer than 32767 ticks keeps its whole time: it
// neither ends at once nor stops hurting.
TEST_F(EffectStepsTest, LongPoisonDoesNotEndAtOnce)
{
    NotingCreature* pCreature = NewHandedCreature();
    ASSERT_NE(pCreature, nullptr);
    SetClock(1000);
    CEffectStepPoison poison;
    poison.mode = 2;
    poison.damage = 1;
    poison.remaining = CEffectStepCounter::TicksUntil(1000 + 40000);
    EXPECT_EQ(poison.remaining, 40000);

    EXPECT_EQ(Run(poison, pCreature, 30), 30);
    EXPECT_EQ(poison.done, 0);
    EXPECT_EQ(poison.remaining, 39970);
    EXPECT_EQ(Calls(pCreature), (std::vector<int32_t>{15, 30}));

    SetClock(100000);
    EXPECT_EQ(CEffectStepCounter::TicksUntil(60000), -40000);
}

// The other modes over six seconds of single ticks: mode 0 loses 1 a second
// while its amount is above 0 and otherwise ends at its first whole second;
// mode 3 loses 1 every interval + 1 seconds.
TEST_F(EffectStepsTest, PoisonModes)
{
    struct Case {
        int16_t mode;
        int16_t amount;
        int16_t interval;
        std::vector<int32_t> lossCalls;
        int32_t calls;   // until done or the 90 calls run out
    };
    const Case cases[] = {
        {0, 5, 1, {15, 30, 45, 60, 75, 90}, 90},
        {0, 0, 1, {}, 15},
        {3, 1, 2, {45, 90}, 90},
        {3, 1, 0, {15, 30, 45, 60, 75, 90}, 90},
    };
    for (const Case& c : cases) {
        NotingCreature* pCreature = NewHandedCreature();
        ASSERT_NE(pCreature, nullptr);
        CEffectStepPoison poison;
        poison.mode = c.mode;
        poison.amount = c.amount;
        poison.interval = c.interval;
        poison.remaining = 1000;
        EXPECT_EQ(Run(poison, pCreature, 90), c.calls) << c.mode << "/" << c.amount;
        EXPECT_EQ(Calls(pCreature), c.lossCalls) << c.mode << "/" << c.amount;
        ExpectAll(pCreature, 12, 1, kStepDamage, -1);
    }
}

// A disease counts the ticks of a call that reached the losses twice: 150
// ticks end after 141 calls, with a loss at each whole second before.
TEST_F(EffectStepsTest, DiseaseEndsEarlyAndSetsItsOwnState)
{
    NotingCreature* pCreature = NewHandedCreature();
    ASSERT_NE(pCreature, nullptr);
    CEffectStepDisease disease;
    EXPECT_EQ(disease.kind, CEffectStep::KIND_DISEASE);
    disease.mode = 2;
    disease.damage = 2;
    disease.remaining = 150;
    disease.sourceId = 5;

    EXPECT_EQ(Run(disease, pCreature, 200), 141);
    EXPECT_EQ(Calls(pCreature), (std::vector<int32_t>{15, 30, 45, 60, 75, 90, 105, 120, 135}));
    ExpectAll(pCreature, 12, 2, kStepDamage, 5);
    EXPECT_NE(Stats(pCreature).m_stateFlags & kDiseased, 0u);
    EXPECT_EQ(Stats(pCreature).m_stateFlags & kPoisoned, 0u);
}

// ---- Regeneration ----

// With interval 15 a heal (opcode 17) comes at calls 16, 32, 48 while the
// creature is below its saved maximum, never at the maximum; the time runs
// down either way.
TEST_F(EffectStepsTest, RegenerationHealsEveryIntervalPlusOneCallsBelowTheMaximum)
{
    for (uint16_t hitPoints : {uint16_t(10), uint16_t(20)}) {
        NotingCreature* pCreature = NewHandedCreature();
        ASSERT_NE(pCreature, nullptr);
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, hitPoints);
        pCreature->m_previousStats.m_maxHitPoints = 20;
        CEffectStepRegeneration regeneration;
        EXPECT_EQ(regeneration.kind, CEffectStep::KIND_REGENERATION);
        regeneration.damage = 4;
        regeneration.interval = 15;
        regeneration.remaining = 50;

        EXPECT_EQ(Run(regeneration, pCreature, 100), 50) << hitPoints;
        EXPECT_EQ(Calls(pCreature), hitPoints < 20 ? (std::vector<int32_t>{16, 32, 48}) : std::vector<int32_t>{})
            << hitPoints;
        ExpectAll(pCreature, 17, 4, 0, -1);
    }
}

// ---- Colour pulse ----

// A pulse of length 1 shows its start colour once and ends on its second
// call, clearing the colour effects when asked to.
TEST_F(EffectStepsTest, PulseOfLengthOneShowsItsStartColourOnce)
{
    for (int32_t clearAtEnd : {0, 1}) {
        NotingCreature* pCreature = NewHandedCreature();
        ASSERT_NE(pCreature, nullptr);
        pCreature->m_effectsDirty = FALSE;
        CEffectStepColorPulse pulse;
        EXPECT_EQ(pulse.kind, CEffectStep::KIND_COLOR_PULSE);
        pulse.length = 0;   // taken as 1
        pulse.mode = 1;
        pulse.clearAtEnd = clearAtEnd;
        pulse.red = {0x40, 0x11, 0};
        pulse.green = {0x80, 0x22, 0};
        pulse.blue = {0xC0, 0x33, 0};

        EXPECT_EQ(Run(pulse, pCreature, 10), 2);
        EXPECT_EQ(m_animation->tints, (std::vector<TintAnimation::Tint>{{1, 0x332211, 1}}));
        EXPECT_EQ(m_animation->resets, clearAtEnd);
        EXPECT_EQ(pCreature->m_effectsDirty, clearAtEnd);
    }
}

// A rising pulse moves each channel by target / length per call and a
// falling one by (255 - target) / length, modulo 256; a pulse of length L
// shows L - 1 colours and ends on call L.
TEST_F(EffectStepsTest, PulseMovesItsColourByTheDeltas)
{
    struct Case {
        uint8_t mode;
        int16_t length;
        uint8_t start;                     // every channel's start value
        uint8_t targets[3];
        std::vector<uint32_t> colors;      // shown, in order
    };
    const Case cases[] = {
        {1, 4, 0, {0x40, 0x80, 0xC0}, {0x000000, 0x302010, 0x604020}},
        {2, 3, 0, {0x30, 0x00, 0xFF}, {0x000000, 0x550010}},
        {0, 5, 255, {0xFF, 5, 55}, {0xFFFFFF, 0xD7CDFF, 0xAF9BFF, 0x8769FF}},
        // The channels change modulo 256.
        {1, 3, 0xF0, {0x60, 0x60, 0x60}, {0xF0F0F0, 0x101010}},
    };
    for (const Case& c : cases) {
        NotingCreature* pCreature = NewHandedCreature();
        ASSERT_NE(pCreature, nullptr);
        CEffectStepColorPulse pulse;
        pulse.mode = c.mode;
        pulse.length = c.length;
        pulse.red = {c.targets[0], c.start, 0};
        pulse.green = {c.targets[1], c.start, 0};
        pulse.blue = {c.targets[2], c.start, 0};
        EXPECT_EQ(Run(pulse, pCreature, 20), std::max<int32_t>(c.length, 2)) << int(c.mode) << "/" << c.length;
        std::vector<uint32_t> shown;
        for (const TintAnimation::Tint& tint : m_animation->tints) {
            EXPECT_EQ(tint.kind, c.mode);
            EXPECT_EQ(tint.period, 1);
            shown.push_back(tint.color);
        }
        EXPECT_EQ(shown, c.colors) << int(c.mode) << "/" << c.length;
        EXPECT_EQ(m_animation->resets, 0);
    }
}

// ---- Flash ----

// 4..9 flashes in fading grey: the variant's sound and hit overlay, sequence
// 4 at the start and at every second call, then dark grey and sequence 6.
TEST_F(EffectStepsTest, FlashFadesThroughItsFlashesAndEndsDarkGrey)
{
    struct Case {
        CEffectStepFlash::Variant variant;
        unsigned seed;
    };
    for (const Case& c : {Case{CEffectStepFlash::VARIANT_FIRE, 3u}, Case{CEffectStepFlash::VARIANT_SHOCK, 11u}}) {
        NotingCreature* pCreature = NewHandedCreature();
        ASSERT_NE(pCreature, nullptr);
        ClearQueue();
        crt::srand(c.seed);
        const int32_t nFlashes = 4 + GetRandomInRange(6, 0);
        crt::srand(c.seed);
        CEffectStepFlash flash(c.variant, 200);
        const int32_t nCalls = Run(flash, pCreature, 40);

        EXPECT_EQ(flash.flashes, 0);
        EXPECT_EQ(nCalls, 2 * nFlashes + 1);
        const uint8_t nStep = static_cast<uint8_t>(180 / (nFlashes * 2));
        EXPECT_EQ(flash.greyStep, nStep);
        ASSERT_EQ(m_animation->tints.size(), static_cast<size_t>(nCalls));
        for (int32_t i = 0; i + 1 < nCalls; ++i) {
            const uint32_t grey = static_cast<uint8_t>(200 - i * nStep);
            EXPECT_EQ(m_animation->tints[i], (TintAnimation::Tint{0, grey * 0x010101u, 1})) << i;
        }
        EXPECT_EQ(m_animation->tints.back(), (TintAnimation::Tint{0, 0x4B4B4B, 1}));
        std::vector<uint8_t> sequences(nFlashes + 1, 4);
        sequences.push_back(6);
        EXPECT_EQ(QueuedSequences(), sequences);
    }
}

} // namespace

namespace {

// Programming errors end the program through the assertion routine: the
// base class's Step, and a poison or disease step of a mode no opcode makes.
TEST(EffectStepsDeathTest, BaseStepAndUnknownModesAssert)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    class BareStep : public CEffectStep {};
    EXPECT_EXIT(BareStep().Step(nullptr, 1), ::testing::ExitedWithCode(3), "base class");
    for (int16_t mode : {int16_t(1), int16_t(4)}) {
        EXPECT_EXIT(
            {
                CEffectStepPoison poison;
                poison.mode = mode;
                poison.Step(nullptr, 15);
            },
            ::testing::ExitedWithCode(3), "unknown mode")
            << mode;
        EXPECT_EXIT(
            {
                CEffectStepDisease disease;
                disease.mode = mode;
                disease.Step(nullptr, 15);
            },
            ::testing::ExitedWithCode(3), "unknown mode")
            << mode;
    }
}

} // namespace
