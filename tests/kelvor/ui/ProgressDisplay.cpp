// The progress display: the bar and skull geometry, the background names,
// the full-background redraws and presenting, and the music at start and
// stop.
#include "ui/CProgressDisplay.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenStart.h"

#include "backend/TestHooks.h"
#include "dravek/TestDisplayMode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A display mode that counts the frames presented.
class CountingMode : public dravektest::TestDisplayMode {
public:
    CountingMode() : TestDisplayMode(16) {}
    BOOL Present() override
    {
        ++m_presents;
        return TRUE;
    }
    // GoogleTest builds a new fixture for each test, so this count starts at zero every time.
    int m_presents = 0;
};

class ProgressDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhooks::SetClock(100000);
        m_app = std::make_unique<CKelvorDravek>();
        m_app->m_pScreenStart = new CVtxScreenStart;
        // The screen borrows the fixture's own display mode, so m_mode must outlive the
        // application. It is declared before m_app, and TearDown destroys the application first.
        m_app->m_pScreenStart->m_videoMode = &m_mode;
        m_app->m_pCurrentScreen.store(m_app->m_pScreenStart);
    }
    void TearDown() override
    {
        // The current screen is detached before the application is destroyed, and the clock is
        // released only once the application is gone.
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
        testhooks::ReleaseClock();
    }
    CProgressDisplay& Display() { return m_app->m_cProgressDisplay; }
    // The application's progress slot, as the loading code calls it.
    void Start(DWORD kind) { m_app->DrawProgress(1, kind, 0, 0, 0, 0, 0, 0, 0, 0, 0); }
    void Stop() { m_app->DrawProgress(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }
    // Both this and Start pass 1 as the first argument. What sets an update apart is the kind of
    // 0, which does not activate a stopped display.
    void Progress(DWORD progress, DWORD total, BYTE barOff = 0)
    {
        m_app->DrawProgress(1, 0, progress, total, 0, 0, 0, 0, barOff, 0, 0);
    }

    CountingMode m_mode;
    std::unique_ptr<CKelvorDravek> m_app;
};

TEST(ProgressGeometry, BarEndCapAndSkull)
{
    struct Case {
        DWORD progress, total;
        int32_t barEnd;
        BOOL lit;
    };
    // The bar runs from 476 to 765, a span of 289, and fractions are cut off: 50 of 100 gives
    // 144.5, so 476 + 144 = 620. A total of 0 must yield the empty bar rather than a division by
    // zero. The skull is dark at 98 and lit at 99, before the bar is full.
    for (const Case& c : {Case{0, 0, 476, FALSE}, Case{100, 100, 765, TRUE}, Case{99, 100, 762, TRUE},
                          Case{98, 100, 759, FALSE}, Case{50, 100, 620, FALSE}}) {
        EXPECT_EQ(CProgressDisplay::GetBarEnd(c.progress, c.total), c.barEnd) << c.progress << "/" << c.total;
        EXPECT_EQ(CProgressDisplay::IsSkullLit(c.progress, c.total), c.lit) << c.progress << "/" << c.total;
    }
    // An empty bar puts the cap at 473.
    EXPECT_EQ(CProgressDisplay::GetBarEnd(0, 0) - CProgressDisplay::kCapOffset, 473);
}

TEST(ProgressGeometry, BackgroundNamesByKind)
{
    // The kind picks the prefix and the second argument becomes a two-digit suffix. Kinds 3 and 4
    // share one prefix, as do 1 and 6. Kind 7 with 0 yields suffix 10, so there the number is not
    // simply printed.
    EXPECT_EQ(CProgressDisplay::GetBackgroundName(3, 4).GetString(), CString("GUILG04"));
    EXPECT_EQ(CProgressDisplay::GetBackgroundName(4, 10).GetString(), CString("GUILG10"));
    EXPECT_EQ(CProgressDisplay::GetBackgroundName(5, 7).GetString(), CString("GUISG07"));
    EXPECT_EQ(CProgressDisplay::GetBackgroundName(1, 17).GetString(), CString("GUILS17"));
    EXPECT_EQ(CProgressDisplay::GetBackgroundName(6, 1).GetString(), CString("GUILS01"));
    EXPECT_EQ(CProgressDisplay::GetBackgroundName(7, 0).GetString(), CString("GUIDS10"));
}

TEST_F(ProgressDisplayTest, ProgressIsIgnoredUntilStarted)
{
    Progress(10, 100);
    EXPECT_EQ(Display().m_nBackgroundDraws, 0);
    EXPECT_EQ(m_mode.m_presents, 0);
    // -1 means no bar has been drawn yet.
    EXPECT_EQ(Display().m_nLastBarEnd, -1);
}

TEST_F(ProgressDisplayTest, ResetRedrawsTheBackgroundTwice)
{
    Start(1);
    EXPECT_EQ(Display().m_bActive.load(), 1);
    Progress(10, 100);
    Progress(20, 100);
    Progress(30, 100);
    // Only the first two updates draw the full background, yet all three present. Start itself
    // presents nothing.
    EXPECT_EQ(Display().m_nBackgroundDraws, 2);
    EXPECT_EQ(m_mode.m_presents, 3);
    // 30 of 100 gives 289 * 30 / 100 = 86.7, cut to 86.
    EXPECT_EQ(Display().m_nLastBarEnd, 476 + 86);

    // Reset starts the count again, so the next two updates each draw the full background.
    Display().Reset();
    Progress(40, 100);
    EXPECT_EQ(Display().m_nBackgroundDraws, 1);
    Progress(50, 100);
    EXPECT_EQ(Display().m_nBackgroundDraws, 2);

    // Three seconds later the background is drawn in full again.
    testhooks::AdvanceClock(3000);
    Progress(60, 100);
    // The count restarts rather than growing to 3, so 1 here means a fresh full redraw.
    EXPECT_EQ(Display().m_nBackgroundDraws, 1);
    Stop();
    EXPECT_EQ(Display().m_bActive.load(), 0);
}

TEST_F(ProgressDisplayTest, BarOffRedrawsTheBackgroundAloneAndPresents)
{
    Start(1);
    Progress(10, 100);
    Progress(20, 100);
    const int32_t barEnd = Display().m_nLastBarEnd;
    Progress(90, 100, 1);
    // The two earlier updates had brought the count to 2. The bar-off update restarts it and draws
    // once.
    EXPECT_EQ(Display().m_nBackgroundDraws, 1);
    EXPECT_EQ(Display().m_nLastBarEnd, barEnd);   // no bar drawn
    EXPECT_EQ(m_mode.m_presents, 3);
    Stop();
}

TEST_F(ProgressDisplayTest, StopRestartsTheAreaMusicAfterTenTicks)
{
    m_app->m_pVtxGame = new CVtxGame;
    CGameArea* area = new CGameArea(0);
    m_app->m_pVtxGame->m_areaSlots[0] = area;
    m_app->m_audioMixer.SetCurrentArea(area);
    // These values differ from the ones expected after Stop, so the checks below prove that Stop
    // changed both.
    area->musicDelay = 0;
    area->musicStarted = 1;

    Start(1);
    // While progress is shown, the mixer holds a marker instead of the area. Stop puts the area
    // back.
    EXPECT_EQ(m_app->m_audioMixer.GetCurrentArea(), CAudioMixer::NoAreaMarker());
    Stop();
    EXPECT_EQ(m_app->m_audioMixer.GetCurrentArea(), area);
    EXPECT_EQ(area->musicDelay, 10u);
    EXPECT_EQ(area->musicStarted, 0);
    // The mixer and the game slot both still point at the area, so both are cleared before it is
    // deleted. Otherwise TearDown would destroy the application with dangling pointers.
    m_app->m_audioMixer.SetCurrentArea(nullptr);
    m_app->m_pVtxGame->m_areaSlots[0] = nullptr;
    delete area;
}

} // namespace
