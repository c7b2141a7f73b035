// The game clock: its tick, day and night of the visible area, skips and
// the formatted calendar.
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TimerWorldTest : public OverrideFolderTest {
protected:
    // The calendar tables are installed before the game reads its rule
    // tables.
    void SetUp() override
    {
        InstallFiles("2da", {{"MONTHS", fixtures::TwoDaWriter("0")
                                            .Columns({"DAYS", "NAME"})
                                            .Row("0", {"30", "1"})
                                            .Row("1", {"30", "2"})
                                            .Row("2", {"0", "3"})
                                            .Text()},
                             {"YEARS", fixtures::TwoDaWriter("0")
                                           .Columns({"VALUE"})
                                           .Row("STARTYEAR", {"1300"})
                                           .Row("STARTTIME", {"0"})
                                           .Text()}});
        m_game = new CVtxGame;
        m_app->m_pVtxGame = m_game;
        m_area = new CGameArea(0);
        m_area->viewport.areaTypeFlags = 0x400;   // follows day and night
        m_game->m_areaSlots[0] = m_area;
    }
    void TearDown() override
    {
        m_game->m_areaSlots[0] = nullptr;
        delete m_area;
        m_app->m_pVtxGame = nullptr;
        delete m_game;
        m_game = nullptr;
    }
    CTimerWorld& Clock() { return m_game->m_clock; }
    // Runs the per-tick step at game time t - 1 so that it lands on t.
    void StepTo(uint32_t t)
    {
        Clock().m_gameTime = t - 1;
        Clock().Tick(1);
    }
    std::string Token(const char* szName)
    {
        CString sValue;
        m_app->m_cTlkTable.m_tokens.Lookup(szName, sValue);
        return static_cast<LPCSTR>(sValue);
    }

    CVtxGame* m_game = nullptr;
    CGameArea* m_area = nullptr;
};

} // namespace

TEST_F(TimerWorldTest, TimeMovesOnEvenApplicationTicksWhileRunningOrForced)
{
    Clock().m_gameTime = 100;
    m_app->m_tickCount = 2;
    Clock().Tick(0);   // not running
    EXPECT_EQ(Clock().m_gameTime, 100u);
    Clock().Tick(1);
    EXPECT_EQ(Clock().m_gameTime, 101u);
    Clock().m_running = 1;
    Clock().Tick(0);
    EXPECT_EQ(Clock().m_gameTime, 102u);
    m_app->m_tickCount = 3;
    Clock().Tick(1);
    EXPECT_EQ(Clock().m_gameTime, 102u);
}

TEST_F(TimerWorldTest, TheTickGivesDayNightTheNoticesAndTheTwilightLevels)
{
    m_app->m_tickCount = 0;
    StepTo(31500);
    EXPECT_EQ(m_area->dayCount, 1);
    StepTo(99000);
    EXPECT_EQ(m_area->nightCount, 1);
    StepTo(26550);
    EXPECT_EQ(m_area->preDawnNoticeCount, 1);
    StepTo(94050);
    EXPECT_EQ(m_area->preDuskNoticeCount, 1);

    struct Case {
        uint32_t t;
        int32_t dawn;
        int32_t dusk;
    };
    const Case cases[] = {{27000, 0, -1}, {29250, 128, -1}, {31499, 255, -1}, {94500, -1, 255}, {98999, -1, 0}};
    for (const Case& c : cases) {
        m_area->lastDawnLevel = m_area->lastDuskLevel = -1;
        Clock().m_lightLevel = 77;   // differs from every level above
        StepTo(c.t + 108000);        // the time of day counts, not the day
        EXPECT_EQ(m_area->lastDawnLevel, c.dawn) << c.t;
        EXPECT_EQ(m_area->lastDuskLevel, c.dusk) << c.t;
    }
    // A level equal to the last one given is not given again.
    m_area->lastDawnLevel = -1;
    StepTo(27001);
    EXPECT_EQ(m_area->lastDawnLevel, -1);

    // No day and night without the area's flag.
    m_area->viewport.areaTypeFlags = 0;
    StepTo(31500);
    EXPECT_EQ(m_area->dayCount, 1);
}

TEST_F(TimerWorldTest, ApplyTimeOfDayGivesThePreDawnNoticeOnlyBeforeDawn)
{
    Clock().m_gameTime = 100000;
    Clock().ApplyTimeOfDay();
    EXPECT_EQ(m_area->nightCount, 1);
    EXPECT_EQ(m_area->preDawnNoticeCount, 0);
    Clock().m_gameTime = 26700;
    Clock().ApplyTimeOfDay();
    EXPECT_EQ(m_area->nightCount, 2);
    EXPECT_EQ(m_area->preDawnNoticeCount, 1);
    Clock().m_gameTime = 94100;
    Clock().ApplyTimeOfDay();
    EXPECT_EQ(m_area->dayCount, 1);
    EXPECT_EQ(m_area->preDuskNoticeCount, 1);
}

TEST_F(TimerWorldTest, SkipsOf900TicksOrLessAreIgnored)
{
    struct Case {
        uint32_t start;
        bool addTime;       // AddTime, else AdvanceToTimeOfDay
        uint32_t argument;
        uint32_t advance;
    };
    const Case cases[] = {
        {50000, true, 900, 0},
        {50000, true, 901, 901},
        {50000, false, 50900, 0},
        {50000, false, 50901, 901},
        {50000, false, 50000, 0},
        {50000, false, 49900, 107900},
        {108000 + 50000, false, 49900, 107900},
    };
    for (const Case& c : cases) {
        Clock().m_gameTime = c.start;
        if (c.addTime)
            Clock().AddTime(c.argument, 1);
        else
            Clock().AdvanceToTimeOfDay(c.argument);
        EXPECT_EQ(Clock().m_gameTime - c.start, c.advance) << c.argument;
    }

    // A client asks the host and keeps its own clock.
    m_app->m_network.m_sessionActive = TRUE;
    Clock().m_gameTime = 1000;
    Clock().AddTime(5000, 1);
    EXPECT_EQ(Clock().m_gameTime, 1000u);
    m_app->m_network.m_sessionActive = FALSE;
}

// The world screen shows a jump that was made here: every jump to a time of
// day, and an added time only when asked to.
TEST_F(TimerWorldTest, TheWorldScreenIsToldOfTheJumpsItShows)
{
    m_app->m_pScreenWorld = new CZvVtxScreenWorld;
    CZvVtxScreenWorld& world = *m_app->m_pScreenWorld;
    Clock().m_gameTime = 50000;
    Clock().AddTime(2000, 0);
    EXPECT_EQ(world.m_skipTicks, 0u);
    Clock().AddTime(3000, 1);
    EXPECT_EQ(world.m_skipTicks, 3000u);
    Clock().AdvanceToTimeOfDay(60000);
    EXPECT_EQ(world.m_skipTicks, 5000u);
    EXPECT_EQ(Clock().m_gameTime, 60000u);

    // On a client nothing moves until the host's time comes back.
    world.m_skipTicks = 0;
    m_app->m_network.m_sessionActive = TRUE;
    Clock().AdvanceToTimeOfDay(70000);
    EXPECT_EQ(Clock().m_gameTime, 60000u);
    EXPECT_EQ(world.m_skipTicks, 0u);
    m_app->m_network.m_sessionActive = FALSE;
}

TEST_F(TimerWorldTest, FormattingSetsTheCalendarTokens)
{
    // Entry 1 shows the date; the duration texts stand at their references.
    fixtures::TalkTableWriter cTalk;
    for (uint32_t nRef = 0; nRef <= 19313; ++nRef)
        cTalk.AddEntry(nRef == 1 ? "<DAY>.<MONTH>.<YEAR> <HOUR>:<MINUTE>" : std::string());
    ASSERT_TRUE(cTalk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

    CString sOut;
    Clock().FormatTimeShort(3408300, 1, sOut);
    EXPECT_EQ(Token("DAY"), "2");
    EXPECT_EQ(Token("MONTH"), "2");
    EXPECT_EQ(Token("HOUR"), "13");
    EXPECT_EQ(Token("MINUTE"), "02");
    EXPECT_EQ(Token("YEAR"), "1300");
    EXPECT_EQ(Token("GAMEDAY"), "32");
    EXPECT_EQ(Token("GAMEDAYS"), "31");
    EXPECT_EQ(Token("HOURS_ELAPSED"), "757");
    EXPECT_STREQ(static_cast<LPCSTR>(sOut), "2.2.1300 13:02");
    Clock().FormatTimeLong(3408300, 1, sOut);
    EXPECT_EQ(Token("MINUTE"), "24");

    Clock().FormatTimeShort(0, 1, sOut);
    EXPECT_EQ(Token("DAY"), "1");
    EXPECT_EQ(Token("MONTH"), "1");
    EXPECT_EQ(Token("HOUR"), "0");
    EXPECT_EQ(Token("MINUTE"), "00");
}
