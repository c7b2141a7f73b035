// The timing step of an effect, the test run when a creature is handed one,
// and the saving throw.
#include "kelvor/effect/EffectHarness.h"

#include "crt/Crt.h"
#include "frame/Dravek.h"

namespace {

// Steps single effects against one creature and checks what each stage answers and leaves behind:
// AddEffect's sorting into lists, CheckImmunity, CheckSave and ProcessTiming. Stored durations are
// compared with the game clock, so the timing tests set the clock before they step. The fixture's
// Save and Immunity hand the checks pointers to the creature's own six roll bytes, so marks
// written by one check are seen by the next. SavingThrowTest builds on the same creature and adds
// known save values and rolls, and its tests put the rolls back where a marked byte would change
// the result.
class EffectTimingTest : public EffectHarness {
protected:
    // A fatal failure here keeps the test body from running, which is why the bodies use
    // m_creature without testing it again.
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        m_creature = NewCreature();
        ASSERT_NE(m_creature, nullptr);
    }
    // The bytes go in the order death, wands, polymorph, breath, spell, magic resistance.
    // CheckSave writes its marks through these pointers, so two calls in a row act like two
    // effects arriving in the same tick.
    int32_t Save(CGameEffect& effect)
    {
        uint8_t* r = m_creature->m_saveRolls;
        return effect.CheckSave(m_creature, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5]);
    }
    // The save is skipped by default, so that an answer of 0 comes from the probability roll, an
    // immunity or the level range and not from a saving throw.
    int32_t Immunity(CGameEffect& effect, int32_t skipSave = 1)
    {
        uint8_t* r = m_creature->m_saveRolls;
        return effect.CheckImmunity(m_creature, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], skipSave);
    }

    CGameSprite* m_creature = nullptr;
};

// Which of the creature's two lists keeps an effect: the timed list only
// when asked for and the effect does not last while equipped.
TEST_F(EffectTimingTest, AddEffectSortsByListKindAndMode)
{
    struct Case {
        uint8_t listKind;
        uint16_t timing;
        bool timed;
    };
    // The dispellable flag is combined with the mode in one value, so the while-equipped rows
    // appear with and without it: sorting has to look at the mode apart from the flag.
    const Case cases[] = {
        {1, CGameEffect::TIMING_PERMANENT, true},
        {1, CGameEffect::TIMING_PERMANENT | CGameEffect::TIMING_DISPELLABLE, true},
        {1, CGameEffect::TIMING_WHILE_EQUIPPED, false},
        {1, CGameEffect::TIMING_WHILE_EQUIPPED | CGameEffect::TIMING_DISPELLABLE, false},
        {2, CGameEffect::TIMING_PERMANENT, false},
        {0, CGameEffect::TIMING_PERMANENT, false},
        {2, CGameEffect::TIMING_WHILE_EQUIPPED, false},
    };
    for (const Case& c : cases) {
        CGameSprite* pCreature = NewCreature();
        ASSERT_NE(pCreature, nullptr);
        // AddEffect takes over the raw pointer. The last argument skips the saving throw, so the
        // effect can't be lost before it is sorted.
        pCreature->AddEffect(MakeFunction(Record(200, 0, 0, c.timing)), c.listKind, 1);
        EXPECT_EQ(pCreature->m_effects.GetCount(), c.timed ? 1 : 0) << int(c.listKind) << " " << c.timing;
        EXPECT_EQ(pCreature->m_equippedEffects.GetCount(), c.timed ? 0 : 1) << int(c.listKind) << " " << c.timing;
    }
}

// Each mode's first step at clock 1000, then the step at the tick its wait
// ends (the tick before it the effect still waits).
TEST_F(EffectTimingTest, ModesTurnIntoRunningStateAndWaitTheirDelay)
{
    struct Case {
        const char* what;
        uint16_t timing;
        int32_t duration;
        int32_t special;
        uint16_t firstTiming;
        uint32_t firstDuration;
        bool firstRuns;
        uint16_t laterTiming;  // after the wait; 0 no wait
        uint32_t laterDuration;
    };
    // Durations become absolute ticks at 15 ticks a second: 4 seconds from 1000 give 1000 + 4 * 15
    // = 1060. Mode 3 waits special ticks (1020), then runs its duration in seconds, 1020 + 10 * 15
    // = 1170; with special 0 the duration serves twice, first as 10 ticks of waiting (1010), then
    // as 10 seconds (1160). Mode 4 counts its wait in ticks (1045), but mode 5 in seconds (1000 +
    // 2 * 15 = 1030). Modes 1 and 0x42 keep their duration as it is and run at once.
    const Case cases[] = {
        {"seconds, dispellable", 0x100, 4, 0, 0x1100, 1060, true, 0, 0},
        {"delayed by special", 3, 10, 20, 6, 1020, false, 0x1000, 1170},
        {"delayed by duration ticks", 3, 10, 0, 6, 1010, false, 0x1000, 1160},
        {"delayed permanent", 4, 45, 0, 7, 1045, false, 1, 1045},
        {"delayed while equipped", 0x105, 2, 0, 0x108, 1030, false, 0x102, 1030},
        {"permanent", 1, 9, 0, 1, 9, true, 0, 0},
        {"unknown mode", 0x42, 9, 0, 0x42, 9, true, 0, 0},
    };
    for (const Case& c : cases) {
        // The clock goes back for each case, because a case with a wait leaves it at the tick
        // where that wait ended.
        SetClock(1000);
        CGameEffectRecord record = Record(200, 0, 0, c.timing, c.duration);
        record.special = c.special;
        std::unique_ptr<efftest::FunctionEffect> effect(MakeFunction(record));
        EXPECT_EQ(effect->ProcessTiming(m_creature), 1) << c.what;
        EXPECT_EQ(effect->timing, c.firstTiming) << c.what;
        EXPECT_EQ(effect->duration, c.firstDuration) << c.what;
        EXPECT_EQ(effect->m_applied, c.firstRuns ? 1 : 0) << c.what;
        if (c.laterTiming == 0)
            continue;
        // One tick short of the end, the step must change neither the mode nor the body's count.
        SetClock(c.firstDuration - 1);
        effect->ProcessTiming(m_creature);
        EXPECT_EQ(effect->timing, c.firstTiming) << c.what;
        EXPECT_EQ(effect->m_applied, 0) << c.what;
        SetClock(c.firstDuration);
        effect->ProcessTiming(m_creature);
        // The second step separates the hooks from the body: the body has run in both steps,
        // including the one that ended the wait, while each hook has run once.
        effect->ProcessTiming(m_creature);
        EXPECT_EQ(effect->timing, c.laterTiming) << c.what;
        EXPECT_EQ(effect->duration, c.laterDuration) << c.what;
        EXPECT_EQ(effect->m_applied, 2) << c.what;
        EXPECT_EQ(effect->m_activated, 1) << c.what;
        EXPECT_EQ(effect->m_activatedLate, 1) << c.what;
    }
}

// Mode 0x1000 is the running state and 1060 its absolute end. At 1059 the body runs; at 1060 the
// step sets done and leaves the body out, so the count stays 1. The step still answers 1 when it
// ends the effect, so callers must look at done and not at the answer.
TEST_F(EffectTimingTest, RunningEffectEndsAtItsTickWithoutItsBody)
{
    std::unique_ptr<efftest::FunctionEffect> effect(MakeFunction(Record(200, 0, 0, 0x1000, 1060)));
    SetClock(1059);
    EXPECT_EQ(effect->ProcessTiming(m_creature), 1);
    EXPECT_EQ(effect->m_applied, 1);
    EXPECT_EQ(effect->done, 0);
    SetClock(1060);
    EXPECT_EQ(effect->ProcessTiming(m_creature), 1);
    EXPECT_EQ(effect->m_applied, 1);
    EXPECT_EQ(effect->done, 1);
}

// The body's answer is the step's answer.
TEST_F(EffectTimingTest, StepAnswersWhatTheBodyAnswers)
{
    std::unique_ptr<efftest::FunctionEffect> effect(
        MakeFunction(Record(200), [](efftest::FunctionEffect&, CGameSprite*) { return 0; }));
    EXPECT_EQ(effect->ProcessTiming(m_creature), 0);
}

TEST_F(EffectTimingTest, CreatureWithTheDefaultSelectorGetsNoStepAndKeepsNothing)
{
    // With this selector the step answers 0 before it converts anything: mode 0 with 4 seconds
    // stays as it is instead of becoming 0x1000 with 1060.
    m_creature->GetAIType() = CAIObjectType::UNSET;
    std::unique_ptr<efftest::FunctionEffect> effect(MakeFunction(Record(200, 0, 0, 0, 4)));
    SetClock(1000);
    EXPECT_EQ(effect->ProcessTiming(m_creature), 0);
    EXPECT_EQ(effect->timing, 0);
    EXPECT_EQ(effect->duration, 4u);
    EXPECT_EQ(effect->m_applied, 0);

    // One effect for each list, to show that neither the timed nor the equipped list takes it.
    m_creature->AddEffect(MakeFunction(Record(200)), 1, 1);
    m_creature->AddEffect(MakeFunction(Record(200, 0, 0, 2)), 2, 1);
    EXPECT_TRUE(m_creature->m_effects.IsEmpty());
    EXPECT_TRUE(m_creature->m_equippedEffects.IsEmpty());
}

TEST_F(EffectTimingTest, TimerIsDueByModeAndTick)
{
    struct Case {
        uint16_t timing;
        uint32_t duration;
        int32_t due;
    };
    // The clock stands at 500.
    const Case cases[] = {
        {0x1000, 500, 1}, {0x1000, 501, 0}, {0x1100, 400, 1}, {6, 500, 1}, {7, 499, 1},
        {8, 501, 0},      {1, 0, 0},        {2, 0, 0},        {0x42, 0, 0},
        // A stored effect read back may still hold mode 0: not due.
        {0, 0, 0},        {0x100, 0, 0},
    };
    SetClock(500);
    for (const Case& c : cases) {
        std::unique_ptr<efftest::FunctionEffect> effect(
            MakeFunction(Record(200, 0, 0, c.timing, static_cast<int32_t>(c.duration))));
        EXPECT_EQ(effect->IsTimerDue(), c.due) << c.timing << " " << c.duration;
    }
}

// probability 0 takes hold only when the roll of 0..99 is 0; 100 always.
TEST_F(EffectTimingTest, ProbabilityRoll)
{
    int nZeroRolls = 0;
    // Seeding again before the check makes it draw the roll already seen here, which holds as long
    // as the probability roll is the check's first draw. The comparison is inclusive: probability
    // 50 lets the rolls 0 to 50 through, 51 of the 100 values.
    for (unsigned seed = 1; seed <= 400; ++seed) {
        crt::srand(seed);
        const int32_t roll = GetRandomInRange(100, 0);
        nZeroRolls += roll == 0 ? 1 : 0;
        for (uint16_t probability : {0, 50, 100}) {
            CGameEffectRecord record = Record(200);
            record.probability = probability;
            std::unique_ptr<efftest::FunctionEffect> effect(MakeFunction(record));
            crt::srand(seed);
            EXPECT_EQ(Immunity(*effect), roll <= probability ? 1 : 0) << seed << " " << probability;
        }
    }
    // Without a roll of 0 among the seeds, probability 0 would be tested on refusals alone.
    EXPECT_GT(nZeroRolls, 0);
}

TEST_F(EffectTimingTest, ImmunityListSpellLevelAndLevelRange)
{
    CComputedStats& stats = Stats(m_creature);
    stats.m_level1 = 3;
    // This pattern refuses effects by opcode, here 77. The other cases use 203, so that it can't
    // answer for them.
    CGameEffect* pPattern = MakeFunction(Record(77));
    pPattern->matchOpcode = 1;
    stats.m_effectImmunities.AddTail(pPattern);
    stats.m_spellLevelImmunities[3] = 1;

    struct Case {
        const char* what;
        uint16_t opcode;
        uint8_t power;
        int32_t diceCount;
        int32_t diceSides;
        uint8_t level;
        int32_t taken;
        int32_t sidesAfter;
    };
    // For these effects diceCount is the highest level affected and diceSides the lowest, both
    // inclusive. A maximum of 0 with a minimum of 0 sets no range, as the spell level 4 row shows,
    // and a negative maximum lets even level 200 through. A minimum of 0x10000 is cleared in the
    // effect itself, which is why the field is read back after the check.
    const Case cases[] = {
        {"immunity pattern", 77, 0, 0, 0, 3, 0, 0},
        {"spell level 3", 203, 3, 0, 0, 3, 0, 0},
        {"spell level 4", 203, 4, 0, 0, 3, 1, 0},
        {"level 3 in 2..5", 203, 0, 5, 2, 3, 1, 2},
        {"level 6 above 5", 203, 0, 5, 2, 6, 0, 2},
        {"level 1 below 2", 203, 0, 5, 2, 1, 0, 2},
        {"negative maximum never excludes", 203, 0, -1, 0, 200, 1, 0},
        {"minimum above 0xFFFF is dropped", 203, 0, 0, 0x10000, 3, 1, 0},
    };
    for (const Case& c : cases) {
        stats.m_level1 = c.level;
        CGameEffectRecord record = Record(c.opcode);
        record.power = c.power;
        record.diceCount = c.diceCount;
        record.diceSides = c.diceSides;
        std::unique_ptr<efftest::FunctionEffect> effect(MakeFunction(record));
        EXPECT_EQ(Immunity(*effect), c.taken) << c.what;
        EXPECT_EQ(effect->diceSides, c.sidesAfter) << c.what;
    }
}

// The hooks run once per effect taking hold: here for the modes that start
// at once, from the timing step for the delayed ones.
TEST_F(EffectTimingTest, TakingHoldStartsTheUndelayedModes)
{
    for (uint16_t timing : {0, 1, 2, 0x1000, 0x101, 3, 4, 5, 6}) {
        std::unique_ptr<efftest::FunctionEffect> effect(MakeFunction(Record(200, 0, 0, timing, 5)));
        ASSERT_EQ(Immunity(*effect), 1);
        // The low byte holds the mode without the flag, so 0x101 counts as 1 and starts here.
        // Modes 3 to 6 leave both counters at 0, because their hooks wait for the timing step. The
        // check itself doesn't run the body in either group.
        const int32_t started = (timing & 0xFF) <= 2 || timing == 0x1000 ? 1 : 0;
        EXPECT_EQ(effect->m_activated, started) << timing;
        EXPECT_EQ(effect->m_activatedLate, started) << timing;
        EXPECT_EQ(effect->m_applied, 0) << timing;
    }
}

// Saves 10, 12, 14, 9, 11 (death, wands, polymorph, breath, spell) and rolls
// 9, 12, 20, 8, 11 with a resistance roll of 50; saveType 7 offers spell,
// breath and death, and the lowest save value (breath, 9) decides.
class SavingThrowTest : public EffectTimingTest {
protected:
    // The base SetUp must come first, since it makes the creature that gets the saves and rolls.
    // The queue is emptied last, so that message counts start from 0.
    void SetUp() override
    {
        EffectTimingTest::SetUp();
        InstallTexts({{28884, "Death"}, {28887, "Breath"}, {22899, "Resisted"}});
        SetSaves(m_creature, 10, 12, 14, 9, 11);
        SetRolls(m_creature, {9, 12, 20, 8, 11, 50});
        ClearQueue();
    }
    // The default timing 1 lacks the dispellable flag, which keeps magic resistance out of the
    // tests that are about saves.
    std::unique_ptr<CGameEffect> SaveEffect(int32_t saveBonus, uint16_t timing = 1)
    {
        CGameEffectRecord record = Record(200, 0, 0, timing);
        record.saveType = 7;
        record.saveBonus = saveBonus;
        return std::unique_ptr<CGameEffect>(MakeFunction(record));
    }
    std::vector<uint8_t> Rolls() const
    {
        return std::vector<uint8_t>(m_creature->m_saveRolls, m_creature->m_saveRolls + 6);
    }
};

// Breath has the lowest value, 9, and its roll of 8 fails. Spell is offered too and would make 11
// against 11, but it doesn't get to decide.
TEST_F(SavingThrowTest, FailedSaveLetsTheEffectOnAndMarksNothing)
{
    EXPECT_EQ(Save(*SaveEffect(0)), 1);
    EXPECT_EQ(Rolls(), (std::vector<uint8_t>{9, 12, 20, 8, 11, 50}));
    EXPECT_EQ(QueuedCount(), 0u);
}

TEST_F(SavingThrowTest, SuccessfulSaveMarksTheRollsThatSavedAndShowsOneLine)
{
    struct Case {
        int32_t textLevel;
        bool detailed;
        bool shown;
    };
    // The lowest bit of the level picks the detailed line: 1 and 63 have it, 62 doesn't and gets
    // the plain text, and 0 shows nothing.
    const Case cases[] = {{62, false, true}, {1, true, true}, {63, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        // Marks left by the case before would suppress the line this case expects.
        SetRolls(m_creature, {9, 12, 20, 8, 11, 50});
        ClearQueue();
        Game().m_options.effectTextLevel = c.textLevel;
        EXPECT_EQ(Save(*SaveEffect(1)), 0) << c.textLevel;
        // Death (10 against 10) and breath (9 against 9) saved; only their
        // bytes are marked.
        EXPECT_EQ(Rolls(), (std::vector<uint8_t>{0x89, 12, 20, 0x88, 11, 50})) << c.textLevel;
        const auto texts = QueuedOf<CMessageDisplayText>();
        const auto strings = QueuedOf<CMessageDisplayString>();
        EXPECT_EQ(QueuedCount(), c.shown ? 1u : 0u) << c.textLevel;
        if (c.shown && c.detailed) {
            ASSERT_EQ(strings.size(), 1u);
            EXPECT_EQ(strings[0]->m_text, CString("Breath : 9"));
            EXPECT_EQ(strings[0]->m_textColor, 0xBED7D7u);
        } else if (c.shown) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->m_textRef, 28887u);
            EXPECT_EQ(texts[0]->m_nameColor, 0xBED7D7u);
        }
        // A second effect in the same tick saves again and shows nothing.
        ClearQueue();
        EXPECT_EQ(Save(*SaveEffect(1)), 0) << c.textLevel;
        EXPECT_EQ(QueuedCount(), 0u) << c.textLevel;
    }
}

// Of equal save values the earlier save in the order death, wands,
// polymorph, breath, spell decides; values of 20 and more never count.
TEST_F(SavingThrowTest, ChoiceOfSave)
{
    struct Case {
        const char* what;
        std::vector<int8_t> saves;
        std::vector<uint8_t> rolls;
        // Bits that offer saves: 1 spell, 2 breath, 4 death, 8 wands, 16 polymorph. So 6 is death
        // with breath and 9 is wands with spell.
        int32_t saveType;
        int32_t goesOn;
    };
    // In the tie death decides with 8 against 9 and fails, although breath rolled 19; offered
    // alone, breath stops the effect. With values of 20 and more, rolls of 20 don't help. In the
    // last two rows spell rolls 15 and wands 1, so the answer shows which of them decided.
    const Case cases[] = {
        {"death wins a tie with breath", {9, 20, 20, 9, 20}, {8, 1, 1, 19, 1, 0}, 6, 1},
        {"breath alone", {9, 20, 20, 9, 20}, {8, 1, 1, 19, 1, 0}, 2, 0},
        {"every value 20 or more", {20, 25, 20, 20, 20}, {20, 20, 20, 20, 20, 0}, 31, 1},
        {"no save type", {1, 1, 1, 1, 1}, {20, 20, 20, 20, 20, 0}, 0, 1},
        {"spell lower than wands decides", {20, 5, 20, 20, 4}, {1, 1, 1, 1, 15, 0}, 9, 0},
        {"wands lower than spell decides", {20, 4, 20, 20, 5}, {1, 1, 1, 1, 15, 0}, 9, 1},
    };
    for (const Case& c : cases) {
        SetSaves(m_creature, c.saves[0], c.saves[1], c.saves[2], c.saves[3], c.saves[4]);
        SetRolls(m_creature, c.rolls);
        CGameEffectRecord record = Record(200);
        record.saveType = c.saveType;
        std::unique_ptr<CGameEffect> effect(MakeFunction(record));
        EXPECT_EQ(Save(*effect), c.goesOn) << c.what;
    }
}

TEST_F(SavingThrowTest, MagicResistanceStopsOnlyDispellableEffects)
{
    Stats(m_creature).m_resistMagic = 60;
    // Rolls of 1 fail each offered save, so an answer of 0 can come only from resistance: 59 is
    // below 60.
    SetRolls(m_creature, {1, 1, 1, 1, 1, 59});
    EXPECT_EQ(Save(*SaveEffect(0, 0x101)), 0);
    const auto texts = QueuedOf<CMessageDisplayText>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->m_textRef, 22899u);
    EXPECT_EQ(texts[0]->m_textColor, 0xBED7D7u);
    // The marked byte is 0xBB, or 187, which is not below 60. The next effect is resisted all the
    // same, so the mark has to be taken off before the comparison.
    EXPECT_EQ(m_creature->m_saveRolls[5], 0x80 | 59);
    // The second effect of the tick is resisted without a second line.
    EXPECT_EQ(Save(*SaveEffect(0, 0x101)), 0);
    EXPECT_EQ(QueuedCount(), 1u);
    // Without the flag the resistance does not count.
    EXPECT_EQ(Save(*SaveEffect(-30, 1)), 1);
    // A roll of 60 passes.
    SetRolls(m_creature, {1, 1, 1, 1, 1, 60});
    // The bonus of -30 brings the rolls to 1 - 30 = -29, so no save can stop the effect and the
    // answer speaks for resistance alone.
    EXPECT_EQ(Save(*SaveEffect(-30, 0x101)), 1);
}

TEST_F(SavingThrowTest, PoisonOnMirrorImagesIsRefused)
{
    m_creature->m_mirrorImageCount = 2;
    struct Case {
        uint16_t opcode;
        int32_t param2;
        int32_t goesOn;
    };
    // Opcode 25 is refused whatever its param2 here, opcode 142 with param2 6 but not with 5. Once
    // the image count is 0, opcode 25 goes on, which ties the refusal to the images.
    for (const Case& c : {Case{25, 0, 0}, Case{142, 6, 0}, Case{142, 5, 1}, Case{200, 0, 1}}) {
        std::unique_ptr<CGameEffect> effect(MakeFunction(Record(c.opcode, 0, c.param2)));
        EXPECT_EQ(Save(*effect), c.goesOn) << c.opcode << " " << c.param2;
    }
    m_creature->m_mirrorImageCount = 0;
    std::unique_ptr<CGameEffect> effect(MakeFunction(Record(25)));
    EXPECT_EQ(Save(*effect), 1);
}

// AddEffect hands its skip-save flag to the test.
TEST_F(SavingThrowTest, AddEffectSkipsTheSaveOnlyWhenAsked)
{
    m_creature->AddEffect(SaveEffect(1).release(), 1, 0);
    EXPECT_TRUE(m_creature->m_effects.IsEmpty());
    // The first call may have marked the rolls. Putting them back leaves the skip flag as the one
    // difference between the two calls.
    SetRolls(m_creature, {9, 12, 20, 8, 11, 50});
    m_creature->AddEffect(SaveEffect(1).release(), 1, 1);
    EXPECT_EQ(m_creature->m_effects.GetCount(), 1);
}

} // namespace
