// The world screen's own controls: the clock's tooltip, animation and
// pause click, the formation buttons, the dialogue's More button, the
// party-selection portraits' overhead text, and the view follow's
// suspension.
#include "kelvor/screen/WorldRig.h"

#include "frame/Dravek.h"
#include "menuscreens/VtxScreenLoad.h"
#include "menuscreens/VtxScreenStart.h"
#include "ui/controls/Caption.h"

#include "backend/TestHooks.h"
#include "kelvor/ui/UITestSupport.h"
#include "platform/DDrawFixtures.h"
#include "worldscreen/ZvVtxScreenWorldControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/TextArea.h"

#include "fixtures/TwoDaWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace worldcontrolstest {

// Builds the calendar table and the pointer cursor on top of the world rig, then lets each test
// drive a control of the world screen directly and read the result from the game, the screen, the
// talk table's tokens or the cursor's tooltip. The derived fixtures add a load and a start screen,
// a back buffer or another start time, and each runs this SetUp first and this TearDown after its
// own clean-up.
class WorldControlsTest : public WorldRigTest {
protected:
    // The "STARTTIME" of the calendar table.
    virtual int StartTime() { return 0; }

    void SetUp() override
    {
        WorldRigTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so the derived one has to
        // ask before it uses the application and the game.
        if (HasFatalFailure())
            return;
        m_dir.WriteFile("calendar/YEARS.2da", fixtures::TwoDaWriter("0")
                                                  .Columns({"VALUE"})
                                                  .Row("STARTYEAR", {"1300"})
                                                  .Row("STARTTIME", {std::to_string(StartTime())})
                                                  .Text());
        ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\calendar\\", TRUE));
        // The game read the table before the file was there.
        m_game->m_ruleTables.YEARS.Load(CResourceName());
        m_game->m_ruleTables.YEARS.Load("YEARS");
        // Reading the cell back through the game's own table makes a wrong folder or a failed load
        // stop here, not later as a puzzling clock time.
        ASSERT_EQ(std::string(static_cast<LPCSTR>(
                      m_game->m_ruleTables.YEARS.GetAtByName(CString("VALUE"), CString("STARTTIME")))),
                  std::to_string(StartTime()));
        // The tooltip's text is kept in the cursor, so the clock needs one before it can show
        // anything.
        m_app->m_pVtxCursor = new CVtxCursor;
    }
    void TearDown() override
    {
        delete m_app->m_pVtxCursor;
        // Cleared before the base TearDown runs, so that nothing there can reach the deleted
        // cursor through the application.
        m_app->m_pVtxCursor = nullptr;
        // The flag is static and outlives the test. Left set, it would make the first portrait of
        // a later test refuse its text.
        CUIControlButtonWorldPartyPortrait::s_bOverheadShown = 0;
        WorldRigTest::TearDown();
    }

    std::string TooltipText() { return static_cast<LPCSTR>(m_app->m_pVtxCursor->m_tooltip.m_sFirstLine); }

    // Returns null when the panel is missing, when it has no such control and when the control is
    // of another class. A non-null result therefore also proves which class the layout made.
    template <class T> T* Control(int panel, uint32_t id)
    {
        CUILayoutPanel* pPanel = Panel(panel);
        return pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(id)) : nullptr;
    }
    CUIControlButtonWorldClock* Clock() { return Control<CUIControlButtonWorldClock>(0, 0); }
    // Gives "" for a token that was never set, because a failed Lookup leaves the fresh string
    // empty.
    std::string Token(const char* szName)
    {
        CString sValue;
        m_app->m_cTlkTable.m_tokens.Lookup(szName, sValue);
        return static_cast<LPCSTR>(sValue);
    }
    // The pointer over the clock (panel 0 at the bar's left, the clock at
    // 4, 4 and 64 pixels square) with tooltips due at once.
    void PointAtClock()
    {
        // The clock's centre: its offset of 4 plus half of its 64 pixels is 36 in both directions,
        // measured downwards from the bar's top.
        m_app->m_mouseX = 36;
        m_app->m_mouseY = fixtures::kBarTop + 36;
        m_world->m_manager.m_bForceTooltip = TRUE;
    }
};

// A load screen without its layout: it becomes current without showing
// anything.
class InertLoadScreen : public CVtxScreenLoad {
public:
    void OnActivate() override {}
    void OnDeactivate() override {}
};

// The game-over panel's buttons leave for the start or the load screen and
// end the game; the frame's waits are answered at once.
class WorldGameOverTest : public WorldControlsTest {
protected:
    void SetUp() override
    {
        WorldControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Each sleep clears both flags, so a loop that sleeps until one of them is 0 ends after
        // its first sleep, although no frame is drawn here.
        testhooks::SetSleepHook([this](DWORD) {
            m_app->m_frameDue.store(0);
            m_app->m_inDraw.store(0);
        });
        m_app->m_pScreenStart = new CVtxScreenStart;
        m_app->m_pScreenStart->m_videoMode = nullptr;
        m_app->m_pScreenLoad = new InertLoadScreen;
        m_app->m_pScreenLoad->m_videoMode = nullptr;
        // A starting value that can be told apart: Quit has to turn it into 0, and Load has to
        // leave it at 3.
        m_app->m_pScreenStart->m_menuMode = 3;
        m_world->m_popupPanelId = CZvVtxScreenWorld::PanelGameOver;
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it goes before anything is torn down; a later sleep
        // would otherwise call into a dead object.
        testhooks::SetSleepHook(nullptr);
        WorldControlsTest::TearDown();
    }
};

// The world screen drawing into a back buffer of 565 pixels.
class WorldClockDrawTest : public WorldControlsTest {
protected:
    void SetUp() override
    {
        WorldControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The helper makes its own assertions, and those return only from the helper; the wrapper
        // stops SetUp as well.
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = ddtest::MakeSurface(m_dd, 1280, 800, ddtest::k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        // The mode takes its channel layout from the surface's format, so what the controls draw
        // can be compared with colours packed as 565.
        m_mode.ReadPixelFormat(ddtest::PixelFormatOf(ddtest::k565));
        m_savedMode = m_world->m_videoMode;
        m_world->m_videoMode = &m_mode;
    }
    void TearDown() override
    {
        // m_savedMode is still null if SetUp stopped before the swap. Otherwise the screen gets
        // its own mode back before the base class takes it down, since m_mode belongs to this
        // fixture.
        if (m_world != nullptr && m_savedMode != nullptr)
            m_world->m_videoMode = m_savedMode;
        WorldControlsTest::TearDown();
        // Released last, after the screen that drew into the surface is gone.
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }
    // The pixel at the clock's centre after a forced draw.
    DWORD DrawnClockCentre()
    {
        // Blanked first, so that a draw that paints nothing reads as 0 and not as the pixel of the
        // draw before.
        ddtest::WritePixels(m_back, [](int, int) { return DWORD{0}; });
        Clock()->Render(TRUE);
        // Pixels lie row by row, 1280 to a row, so the index is y * 1280 + x for the same point
        // that PointAtClock uses.
        return ddtest::ReadPixels(m_back)[static_cast<size_t>((fixtures::kBarTop + 36) * 1280 + 36)];
    }

    uitest::TableMode<1> m_mode;
    // Null means the screen's mode has not been replaced yet; TearDown relies on this.
    CDisplayMode* m_savedMode = nullptr;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

class WorldClockLateStartTest : public WorldControlsTest {
protected:
    // SetUp calls this virtual once the object is complete, so the 100 is in the table before the
    // clock first reads it.
    int StartTime() override { return 100; }
};

// The parts are kept as text because the tokens are text: the hour has no leading zero, the minute
// has two digits.
struct ClockCase {
    // Game time counts 75 to the minute, 4500 to the hour and 108000 to the day.
    uint32_t gameTime;
    const char* hour;
    const char* minute;
    const char* ampm;
};

} // namespace worldcontrolstest

using namespace worldcontrolstest;

// ---- Clock ----

TEST_F(WorldControlsTest, TheWorldLayoutBuildsTheScreensOwnControls)
{
    EXPECT_NE(Clock(), nullptr);
    EXPECT_NE((Control<CUIControlButtonWorldDialogMore>(7, 0)), nullptr);
    EXPECT_NE((Control<CUIControlButtonWorldGameOverLoad>(17, 1)), nullptr);
    EXPECT_NE((Control<CUIControlButtonWorldGameOverQuit>(17, 2)), nullptr);
    // Seven portraits, 0 to 6; the streamed id tells which one failed.
    for (uint32_t id = 0; id <= 6; ++id)
        EXPECT_NE((Control<CUIControlButtonWorldPartyPortrait>(24, id)), nullptr) << id;
    EXPECT_NE((Control<CUIControlButtonWorldPartyDone>(24, 8)), nullptr);
    EXPECT_NE((Control<CUIControlButtonWorldPartyRemove>(24, 15)), nullptr);
    // Box 25 has one answer, box 26 two.
    EXPECT_NE((Control<CUIControlButtonWorldMessageBoxButton>(25, 1)), nullptr);
    for (uint32_t id : {1u, 2u})
        EXPECT_NE((Control<CUIControlButtonWorldMessageBoxButton>(26, id)), nullptr) << id;
    for (uint32_t id = 0; id < CUIControlButtonWorldFormation::kCount; ++id)
        EXPECT_NE((Control<CUIControlButtonWorldFormation>(27, id)), nullptr) << id;
    EXPECT_NE((Control<CUIControlButtonWorldFormationDone>(27, 13)), nullptr);
}

TEST_F(WorldControlsTest, TheClocksTooltipShowsTheTwelveHourTimeAndIsRebuiltWhenTheMinuteChanges)
{
    CUIControlButtonWorldClock* pClock = Clock();
    ASSERT_NE(pClock, nullptr);
    PointAtClock();
    // The cases cover midnight, both halves of the day, the last minute of an hour and a second
    // day. For example 58500 + 75 * 59 = 62925 is 13 hours and 59 minutes, shown as 1:59 PM.
    const ClockCase cases[] = {
        {0, "12", "00", "AM"},
        {4500 * 13, "1", "00", "PM"},
        {58500 + 75 * 59, "1", "59", "PM"},
        {4500 * 11 + 75, "11", "01", "AM"},
        {108000 + 4500 * 12, "12", "00", "PM"},   // the next day at noon
    };
    for (const ClockCase& c : cases) {
        m_game->m_clock.m_gameTime = c.gameTime;
        // Hidden first, so that each case builds the tooltip from nothing and does not refresh the
        // one before.
        pClock->HideTooltip();
        pClock->UpdateTooltip(TRUE);
        EXPECT_EQ(Token("CLOCK_HOUR"), c.hour) << c.gameTime;
        EXPECT_EQ(Token("CLOCK_MINUTE"), c.minute) << c.gameTime;
        EXPECT_EQ(Token("CLOCK_AMPM"), c.ampm) << c.gameTime;
        EXPECT_EQ(pClock->m_bTooltipShown, 1) << c.gameTime;
        EXPECT_EQ(TooltipText(), std::string(c.hour) + ":" + c.minute + " " + c.ampm);
        EXPECT_EQ(m_world->m_manager.GetTooltipControl(), pClock);
    }

    // While shown, a new minute is taken into the tooltip.
    m_game->m_clock.m_gameTime = 0;
    pClock->UpdateTooltip(TRUE);
    EXPECT_EQ(pClock->m_nShownMinute, 0);
    // One minute later, this time with no HideTooltip in between, so the update has to notice by
    // itself that m_nShownMinute is out of date.
    m_game->m_clock.m_gameTime = 75;
    pClock->UpdateTooltip(TRUE);
    EXPECT_EQ(pClock->m_nShownMinute, 1);
    EXPECT_EQ(Token("CLOCK_MINUTE"), "01");
    // The whole text is new and not just the minute: the last case of the loop was in the
    // afternoon, and the line now ends in AM.
    EXPECT_EQ(TooltipText(), "12:01 AM");
    EXPECT_EQ(pClock->m_bTooltipShown, 1);
}

TEST_F(WorldClockLateStartTest, TheStartTimeOfTheCalendarMovesTheClock)
{
    PointAtClock();
    // Without the start time 62250 / 75 = 830 minutes, or 1:50 PM. The expected 2:10 PM is 20
    // minutes later, so a STARTTIME of 100 adds 1500 to the game time, 15 for each unit.
    m_game->m_clock.m_gameTime = 62250;
    Clock()->UpdateTooltip(TRUE);
    EXPECT_EQ(Token("CLOCK_HOUR"), "2");
    EXPECT_EQ(Token("CLOCK_MINUTE"), "10");
    EXPECT_EQ(Token("CLOCK_AMPM"), "PM");
    EXPECT_EQ(TooltipText(), "2:10 PM");
}

TEST_F(WorldControlsTest, TheClocksTooltipWaitsForThePointerAndTheDelay)
{
    CUIControlButtonWorldClock* pClock = Clock();
    ASSERT_NE(pClock, nullptr);
    // Emptied so that the hour token can only be there if the clock wrote it during this test.
    m_app->m_cTlkTable.m_tokens.RemoveAll();
    // The pointer elsewhere.
    m_app->m_mouseX = 600;
    m_app->m_mouseY = 300;
    // The delay is out of the way here, so the pointer's place alone keeps the tooltip down. The
    // second half turns this round: the pointer is right and the delay is not over.
    m_world->m_manager.m_bForceTooltip = TRUE;
    pClock->UpdateTooltip(TRUE);
    EXPECT_EQ(pClock->m_bTooltipShown, 0);
    EXPECT_EQ(Token("CLOCK_HOUR"), "");
    // Over the clock, but the tooltip is not due yet.
    PointAtClock();
    m_world->m_manager.m_bForceTooltip = FALSE;
    m_world->m_manager.m_nHoverCounter = 0;
    pClock->UpdateTooltip(TRUE);
    EXPECT_EQ(pClock->m_bTooltipShown, 0);
}

TEST_F(WorldControlsTest, TheClockTurnsOnlyWhileTheGameClockRuns)
{
    CUIControlButtonWorldClock* pClock = Clock();
    ASSERT_NE(pClock, nullptr);
    // The panel's hover pass reaches the clock with the pointer elsewhere.
    m_app->m_mouseX = 600;
    m_app->m_mouseY = 300;
    // The test takes whichever frame the clock starts on and only compares with it.
    const int16_t first = pClock->m_cellImage.GetFrame();
    Panel(0)->UpdateTooltips();
    const int16_t second = pClock->m_cellImage.GetFrame();
    EXPECT_NE(second, first);
    Panel(0)->UpdateTooltips();
    EXPECT_EQ(pClock->m_cellImage.GetFrame(), first);   // two frames: back to the first
    EXPECT_EQ(pClock->m_bClockRan, 1);

    m_game->m_clock.m_running = 0;
    // Set to 0 so that a redraw asked for by the next update can be seen.
    pClock->m_nRedrawCountdown.store(0);
    // m_bClockRan still holds 1 from the last pass. The update sees the change to a standing
    // clock, keeps the frame, stores 0 and asks for one redraw.
    pClock->UpdateTooltip(FALSE);
    EXPECT_EQ(pClock->m_cellImage.GetFrame(), first);
    EXPECT_EQ(pClock->m_bClockRan, 0);
    EXPECT_GT(pClock->m_nRedrawCountdown.load(), 0);   // the stop is drawn once
    pClock->m_nRedrawCountdown.store(0);
    // Now the stored state and the clock agree, so no further redraw is asked for.
    pClock->UpdateTooltip(FALSE);
    EXPECT_EQ(pClock->m_nRedrawCountdown.load(), 0);
    EXPECT_EQ(pClock->m_cellImage.GetFrame(), first);
}

TEST_F(WorldControlsTest, ClickingTheClockTogglesThePauseUnlessTheActionMenuIsOpen)
{
    CUIControlButtonWorldClock* pClock = Clock();
    ASSERT_NE(pClock, nullptr);
    ASSERT_EQ(m_game->m_clock.m_running, 1);

    // With the action menu open the click must change neither the clock nor the pause flag.
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelActionMenu;
    pClock->OnLButtonClick(0, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);
    EXPECT_EQ(m_world->m_paused, 0);

    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelNone;
    pClock->OnLButtonClick(0, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 0);
    EXPECT_NE(m_world->m_paused, 0);
    pClock->OnLButtonClick(0, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);
    EXPECT_EQ(m_world->m_paused, 0);
}

// ---- Formation ----

TEST_F(WorldControlsTest, ChoosingAFormationLightsExactlyThatButton)
{
    // A middle button, then the first and the last, so each later choice also has to put out the
    // one lit before it.
    for (uint32_t chosen : {5u, 0u, 12u}) {
        auto* pChosen = Control<CUIControlButtonWorldFormation>(27, chosen);
        ASSERT_NE(pChosen, nullptr);
        pChosen->OnLButtonClick(0, 0);
        EXPECT_EQ(m_game->formation, static_cast<int16_t>(chosen));
        int lit = 0;
        for (uint32_t id = 0; id < CUIControlButtonWorldFormation::kCount; ++id) {
            auto* pButton = Control<CUIControlButtonWorldFormation>(27, id);
            ASSERT_NE(pButton, nullptr);
            const uint16_t expected = id == chosen ? 2 : 0;
            EXPECT_EQ(pButton->m_nNormalFrame, expected) << chosen << " " << id;
            // The shown cell must follow the normal frame at once and not wait for the next press
            // or release.
            EXPECT_EQ(pButton->m_cellImage.GetFrame(), static_cast<int16_t>(expected)) << chosen << " " << id;
            EXPECT_EQ(pButton->m_nPressedFrame, 1);
            lit += pButton->m_nNormalFrame == 2 ? 1 : 0;
        }
        EXPECT_EQ(lit, 1);
    }
}

TEST_F(WorldControlsTest, TheBarsFormationButtonClosesTheOpenPopupAndOpensTheFormations)
{
    const int32_t member = AddPartyMember({300, 300});
    Select(member);
    auto* pOpen = Control<CUIControl>(0, 4);
    auto* pButton = dynamic_cast<CUIControlPushButton*>(pOpen);
    ASSERT_NE(pButton, nullptr);
    // The container has to be set before its panel opens. It serves as the open pop-up that the
    // formation button must replace.
    m_game->m_containerId = AddContainer({400, 400}).GetId();
    m_world->OpenContainerPanel();
    ASSERT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelContainer);
    pButton->OnLButtonClick(0, 0);
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelFormation);
    EXPECT_EQ(m_game->m_gameMode, 0);

    // The formation's Done closes it again.
    auto* pDone = Control<CUIControlButtonWorldFormationDone>(27, 13);
    ASSERT_NE(pDone, nullptr);
    pDone->OnLButtonClick(0, 0);
    EXPECT_NE(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelFormation);
}

// ---- Message boxes ----

TEST_F(WorldControlsTest, AMessageBoxButtonAnswersWithItsPlaceAmongTheButtons)
{
    // A notice: its one button (control 1) is answer 0 and closes it.
    m_world->m_partySelect.m_messageText = 55013;
    // The argument is the number of buttons and picks the box: 1 opens the box on panel 25, 2 the
    // one on panel 26. The message is set beforehand. A button's answer is its control id less
    // one.
    m_world->OpenMessageBox(1);
    ASSERT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox1);
    auto* pOnly = Control<CUIControlButtonWorldMessageBoxButton>(25, 1);
    ASSERT_NE(pOnly, nullptr);
    pOnly->OnLButtonClick(0, 0);
    EXPECT_NE(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox1);

    // The rest question: the second button (control 2, answer 1) closes the
    // box without resting.
    m_world->m_partySelect.m_messageText = 4241;
    m_world->OpenMessageBox(2);
    ASSERT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox2);
    // Resting would move the game clock on, so an unchanged time shows that the second answer did
    // not rest.
    const uint32_t before = m_game->m_clock.m_gameTime;
    auto* pSecond = Control<CUIControlButtonWorldMessageBoxButton>(26, 2);
    ASSERT_NE(pSecond, nullptr);
    pSecond->OnLButtonClick(0, 0);
    EXPECT_NE(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelMessageBox2);
    EXPECT_EQ(m_game->m_clock.m_gameTime, before);
}

// ---- Dialogue More ----

TEST_F(WorldControlsTest, MoreGoesOnToTheNextPageWhileTheTextContinues)
{
    auto* pMore = Control<CUIControlButtonWorldDialogMore>(7, 0);
    auto* pText = Control<CUIControlTextArea>(7, 1);
    ASSERT_NE(pMore, nullptr);
    ASSERT_NE(pText, nullptr);
    pText->AddMark(3);
    // Steps onto the only mark, 3. The click on More then finds no further mark, which leaves -1
    // as the current one and turns the button off.
    pText->NextMark();
    ASSERT_EQ(pText->m_nCurrentMark, 3);
    pMore->SetActive(TRUE);
    pMore->m_bContinue = 1;
    pMore->OnLButtonClick(0, 0);
    EXPECT_EQ(pText->m_nCurrentMark, -1);
    EXPECT_EQ(pMore->m_bActive, 0);
    EXPECT_EQ(pMore->m_bContinue, 1);   // only the dialogue changes it
}

TEST_F(WorldControlsTest, AnActiveMoreButtonDrawsEveryFrameAndAForcedStateWins)
{
    auto* pMore = Control<CUIControlButtonWorldDialogMore>(7, 0);
    ASSERT_NE(pMore, nullptr);
    pMore->SetActive(FALSE);
    EXPECT_FALSE(pMore->NeedsRender());
    pMore->SetActive(TRUE);
    EXPECT_TRUE(pMore->NeedsRender());
    // Even with no redraw pending, an active button still asks to be drawn.
    pMore->m_nRedrawCountdown.store(0);
    EXPECT_TRUE(pMore->NeedsRender());

    // The first argument switches the forcing on and the second is the state forced, so the
    // SetActive(TRUE) that follows has no effect.
    pMore->SetForcedState(1, 0);
    EXPECT_EQ(pMore->m_bActive, 0);
    pMore->SetActive(TRUE);
    EXPECT_EQ(pMore->m_bActive, 0);
    // Forcing is switched off, and SetActive decides again in both directions.
    pMore->SetForcedState(0, 1);
    pMore->SetActive(FALSE);
    EXPECT_EQ(pMore->m_bActive, 0);
    pMore->SetActive(TRUE);
    EXPECT_EQ(pMore->m_bActive, 1);
}

// ---- Party selection portraits ----

TEST_F(WorldControlsTest, APortraitShowsItsCandidatesOverheadTextOnceUntilAnEmptyPortraitIsHovered)
{
    const int32_t first = AddPartyMember({300, 300});
    const int32_t second = AddPartyMember({400, 300});
    m_world->m_partySelect.m_candidateIds[0] = first;
    m_world->m_partySelect.m_candidateIds[1] = second;
    // Portrait n stands for candidate n. With two candidates, portraits 0 and 1 are filled and
    // portrait 5 is empty.
    m_world->m_partySelect.m_candidateCount = 2;
    auto* p0 = Control<CUIControlButtonWorldPartyPortrait>(24, 0);
    auto* p1 = Control<CUIControlButtonWorldPartyPortrait>(24, 1);
    auto* pEmpty = Control<CUIControlButtonWorldPartyPortrait>(24, 5);
    ASSERT_NE(p0, nullptr);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(pEmpty, nullptr);

    // The first call sets the shared flag, which then blocks both filled portraits. The empty
    // portrait shows nothing itself but clears the flag, so p1 can show its text, and that blocks
    // p0 again.
    EXPECT_TRUE(p0->ShowTooltip());
    EXPECT_FALSE(p0->ShowTooltip());
    EXPECT_FALSE(p1->ShowTooltip());   // the flag is shared
    EXPECT_FALSE(pEmpty->ShowTooltip());
    EXPECT_TRUE(p1->ShowTooltip());
    EXPECT_FALSE(p0->ShowTooltip());
}

// ---- View follow ----

TEST_F(WorldControlsTest, SuspendingTheViewFollowKeepsTheFollowedCreature)
{
    const int32_t leader = AddPartyMember({300, 300});
    const int32_t other = AddPartyMember({400, 300});
    m_world->m_followId = other;
    // 0 suspends: the followed id moves into m_savedFollowId and -1, nobody, takes its place. 1
    // moves it back and empties the saved one.
    m_world->SuspendViewFollow(0);
    EXPECT_EQ(m_world->m_followId, -1);
    EXPECT_EQ(m_world->m_savedFollowId, other);
    m_world->SuspendViewFollow(1);
    EXPECT_EQ(m_world->m_followId, other);
    EXPECT_EQ(m_world->m_savedFollowId, -1);

    // Following nobody: nobody is followed afterwards either.
    m_world->m_followId = -1;
    m_world->SuspendViewFollow(0);
    EXPECT_EQ(m_world->m_savedFollowId, -1);
    m_world->SuspendViewFollow(1);
    EXPECT_EQ(m_world->m_followId, -1);

    // The followed creature leaves the party meanwhile: character slot 0's
    // creature is followed.
    m_world->m_followId = other;
    m_world->SuspendViewFollow(0);
    BOOL bWasFamiliar = FALSE;
    // Removed while its id is still the saved one. Resuming must not follow a creature outside the
    // party, so it falls back to the leader in slot 0.
    ASSERT_TRUE(m_game->RemoveCharacterFromParty(other, bWasFamiliar));
    ASSERT_EQ(m_game->GetCharacterIndex(other), -1);
    m_world->SuspendViewFollow(1);
    EXPECT_EQ(m_world->m_followId, leader);
    EXPECT_EQ(m_world->m_savedFollowId, -1);
}

TEST_F(WorldControlsTest, TheFollowButtonsRefreshIsReported)
{
    EXPECT_EQ(m_world->SuspendViewFollow(0), 1);
    // With the manager taken down the button can't be refreshed, and the call reports that with 0.
    m_world->m_manager.Uninit();
    EXPECT_EQ(m_world->SuspendViewFollow(1), 0);
}

// ---- Game over ----

TEST_F(WorldGameOverTest, QuitReturnsToTheStartMenuAndEndsTheGame)
{
    auto* pQuit = Control<CUIControlButtonWorldGameOverQuit>(17, 2);
    ASSERT_NE(pQuit, nullptr);
    pQuit->OnLButtonClick(0, 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenStart);
    EXPECT_EQ(m_app->m_pScreenStart->m_menuMode, 0);
    EXPECT_EQ(m_game->m_gameInProgress.load(), 0);
    // Ending the game also gives up the loaded area, so the first slot is empty.
    EXPECT_EQ(m_game->m_areaSlots[0], nullptr);
}

TEST_F(WorldGameOverTest, LoadOpensTheLoadScreenForSinglePlayAndEndsTheGame)
{
    auto* pLoad = Control<CUIControlButtonWorldGameOverLoad>(17, 1);
    ASSERT_NE(pLoad, nullptr);
    pLoad->OnLButtonClick(0, 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_app->m_pScreenLoad);
    EXPECT_EQ(m_app->m_pScreenLoad->m_entryMode, 2);
    EXPECT_EQ(m_game->m_gameInProgress.load(), 0);
    // Still the value from SetUp: Load does not touch the start screen's menu, unlike Quit.
    EXPECT_EQ(m_app->m_pScreenStart->m_menuMode, 3);
}

// ---- Gold ----

TEST_F(WorldControlsTest, ThePartysGoldIsShownByTheDialogueOrTheContainerPopupOnly)
{
    auto text = [this](int panel, uint32_t id) {
        CString sText;
        Control<CUIControlCaption>(panel, id)->GetText(sText);
        return std::string(static_cast<LPCSTR>(sText));
    };
    // The captions' first texts come from the layout, so they are noted and compared, not assumed.
    const std::string dialogBefore = text(7, 0x10000003);
    const std::string containerBefore = text(8, 0x10000036);

    m_game->m_partyGold = 250;
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelNone;
    m_world->OnPartyGoldChanged();
    EXPECT_EQ(text(7, 0x10000003), dialogBefore);
    EXPECT_EQ(text(8, 0x10000036), containerBefore);

    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelDialog;
    m_world->OnPartyGoldChanged();
    EXPECT_EQ(text(7, 0x10000003), "250");
    EXPECT_EQ(text(8, 0x10000036), containerBefore);

    // A new amount, so that the dialogue's caption staying at 250 proves it was not written. Being
    // negative, it also shows that the sign is kept.
    m_game->m_partyGold = -4;
    m_world->m_popupPanelId = CZvVtxScreenWorld::PanelContainer;
    m_world->OnPartyGoldChanged();
    EXPECT_EQ(text(8, 0x10000036), "-4");
    EXPECT_EQ(text(7, 0x10000003), "250");
}

// ---- Clock drawing ----

TEST_F(WorldClockDrawTest, TheClockIsDrawnGreyedWhileTheGameClockStands)
{
    ASSERT_NE(Clock(), nullptr);
    // Frame 1: the cells' first two palette entries are never greyed.
    const uint32_t rgb = fixtures::WorldCellColour(fixtures::kClockCells, 0, 1);
    // The fixture's colour is 0xRRGGBB; its three bytes are taken apart and packed into the
    // surface's 565 form.
    const DWORD colour = ddtest::Pack(ddtest::k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    Clock()->m_cellImage.SetFrame(1);
    EXPECT_EQ(DrawnClockCentre(), colour);

    m_game->m_clock.m_running = 0;
    const DWORD grey = DrawnClockCentre();
    EXPECT_NE(grey, colour);
    // Black would mean that the clock was not drawn at all.
    EXPECT_NE(grey, DWORD{0});
    // Equal channels, as 5 and 6 bits hold them.
    const unsigned r = (grey >> 11) & 0x1F;
    // Green has one bit more than the others, so red is doubled for the comparison. A grey of 100
    // is held as 12, 25 and 12: 24 against 25, within the tolerance of 2 for lost low bits.
    const unsigned g = (grey >> 5) & 0x3F;
    const unsigned b = grey & 0x1F;
    EXPECT_LE(std::abs(int(r * 2) - int(g)), 2) << std::hex << grey;
    EXPECT_LE(std::abs(int(r) - int(b)), 1) << std::hex << grey;

    // The colour must come back, so greying may not alter the cells' palette for good.
    m_game->m_clock.m_running = 1;
    EXPECT_EQ(DrawnClockCentre(), colour);
}

TEST_F(WorldClockDrawTest, ASelectedCandidatesPortraitIsFramedInGreen)
{
    m_world->m_partySelect.m_candidateIds[0] = AddPartyMember({300, 300});
    m_world->m_partySelect.m_candidateCount = 1;
    auto* pPortrait = Control<CUIControlButtonWorldPartyPortrait>(24, 0);
    ASSERT_NE(pPortrait, nullptr);
    // The party-selection panel is never opened here, so the portrait is made visible and active
    // by hand.
    pPortrait->m_bVisible = 1;
    pPortrait->m_bActive = 1;
    const RECT r = pPortrait->GetScreenRect();
    std::vector<DWORD> drawn;
    // Reads whatever drawn holds at the time of the call, so the same lambda serves both passes of
    // the loop.
    auto pixel = [&](LONG x, LONG y) { return drawn[static_cast<size_t>(y * 1280 + x)]; };
    const DWORD green = ddtest::Pack(ddtest::k565, 0, 255, 0);

    for (BOOL selected : {TRUE, FALSE}) {
        pPortrait->m_bSelected = selected;
        ddtest::WritePixels(m_back, [](int, int) { return DWORD{0}; });
        pPortrait->Render(TRUE);
        drawn = ddtest::ReadPixels(m_back);
        // The four corners and the middle of the top edge. A RECT's right and bottom lie just
        // outside it, hence the - 1. Unselected, the same points must stay blank.
        for (POINT pt : {POINT{r.left, r.top}, POINT{r.right - 1, r.top}, POINT{r.left, r.bottom - 1},
                         POINT{r.right - 1, r.bottom - 1}, POINT{(r.left + r.right) / 2, r.top}})
            EXPECT_EQ(pixel(pt.x, pt.y), selected ? green : DWORD{0}) << selected << " " << pt.x << "," << pt.y;
        // Nothing is drawn outside the portrait.
        EXPECT_EQ(pixel(r.left - 1, r.top), DWORD{0});
        EXPECT_EQ(pixel(r.right, r.bottom - 1), DWORD{0});
    }
}
