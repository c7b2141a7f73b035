// The world screen's life cycle: the game start, leaving and coming back to
// the screen, the formation pop-up, the container's slot redraw, the save
// picture's drawing and the save block after a dialogue.
#include "kelvor/screen/WorldRig.h"

#include "ui/controls/PushButtons.h"

namespace worldlifecycletest {

using WorldLifeCycleTest = WorldRigTest;

constexpr int kPopups[] = {3, 7, 8, 17, 24, 25, 26, 27, 1234, 5678};

// A game started over a game in play: every pop-up closed, play running,
// the screen's per-game state as constructed.
TEST_F(WorldLifeCycleTest, GameStartClosesThePopupsAndResetsThePlayState)
{
    for (int id : kPopups)
        Panel(id)->SetEnabled(TRUE);
    m_world->EnableMainPanels(FALSE);
    m_world->SetMainPanelsActive(FALSE);
    m_game->m_pauseFlag = 1;
    m_world->m_paused = 1;
    m_world->SetPopupPanel(27);
    m_world->m_followId = 12;
    m_world->m_cutSceneLeaveTicks = 9;
    m_world->m_wantedViewRect = RECT{0, 0, 1279, 608};
    m_world->m_autoPauseId = 5;
    m_world->m_keptValue = 0;
    m_world->m_reactionQueue.AddTail(new CReactionRecord);
    m_world->m_hitPointLossText.m_text = "stale";

    m_world->OnGameStart();

    EXPECT_EQ(m_game->m_pauseFlag, 0);
    EXPECT_EQ(m_world->m_paused, 0);
    for (int id : kPopups)
        EXPECT_FALSE(Panel(id)->m_bEnabled) << id;
    for (int id : {0, 1, 2}) {
        EXPECT_TRUE(Panel(id)->m_bEnabled) << id;
        EXPECT_TRUE(Panel(id)->m_bActive) << id;
    }
    EXPECT_EQ(m_world->GetPopupPanel(), -1);
    EXPECT_EQ(m_world->m_followId, -1);
    EXPECT_EQ(m_world->m_cutSceneLeaveTicks, 0);
    EXPECT_EQ(m_world->m_wantedViewRect.right, 1);
    EXPECT_EQ(m_world->m_wantedViewRect.bottom, 1);
    EXPECT_EQ(m_world->m_autoPauseId, -1);
    EXPECT_EQ(m_world->m_keptValue, 1);
    EXPECT_TRUE(m_world->m_reactionQueue.IsEmpty());
    EXPECT_STREQ(static_cast<LPCSTR>(m_world->m_hitPointLossText.m_text), "Hit points lost");
    EXPECT_EQ(m_world->m_hitPointLossText.m_sound.GetResRef(), CResourceName("HPLOSS"));
    EXPECT_STREQ(static_cast<LPCSTR>(m_world->m_hitPointGainText.m_text), "Hit points gained");
    EXPECT_EQ(m_world->m_hitPointGainText.m_sound.GetResRef(), CResourceName("HPGAIN"));
    EXPECT_EQ(m_game->m_actionButtons.m_mode, 0);
}

TEST_F(WorldLifeCycleTest, GameEndUnloadsTheLayout)
{
    m_world->OnGameEnd();
    EXPECT_FALSE(m_world->m_manager.m_bLoaded);
    EXPECT_EQ(Panel(2), nullptr);
}

// Leaving the screen stops the clock unless the player has paused already
// (the pause keeps its own stop).
TEST_F(WorldLifeCycleTest, LeavingStopsTheClockUnlessPaused)
{
    struct Case {
        uint8_t paused;
        uint8_t runningAfter;
        uint32_t timeAfter;
    };
    for (const Case& c : {Case{0, 0, kStartTime - 1}, Case{1, 1, kStartTime}}) {
        m_world->OnActivate();
        EXPECT_EQ(m_app->m_inGame, 1);
        m_game->m_clock.m_running = 1;
        m_game->m_clock.m_gameTime = kStartTime;
        m_world->m_paused = c.paused;
        m_world->OnDeactivate();
        EXPECT_EQ(m_app->m_inGame, 0);
        EXPECT_EQ(m_game->m_clock.m_running, c.runningAfter) << int(c.paused);
        EXPECT_EQ(m_game->m_clock.m_gameTime, c.timeAfter) << int(c.paused);
    }
}

TEST_F(WorldLifeCycleTest, LeavingWithoutAGameLeavesTheClock)
{
    m_game->m_gameInProgress.store(0);
    m_world->OnActivate();
    EXPECT_EQ(m_app->m_inGame, 0);
    m_world->OnDeactivate();
    EXPECT_EQ(m_game->m_clock.m_running, 1);
}

// Coming back to the screen runs the game's world activation: a targeting
// mode left behind ends and the action bar's highlight goes; without a game
// in progress nothing of it runs.
TEST_F(WorldLifeCycleTest, ComingBackEndsATargetingModeLeftBehind)
{
    for (const int32_t inProgress : {0, 1}) {
        m_game->m_gameInProgress.store(inProgress);
        m_game->interactionMode = 2;
        m_game->m_actionButtons.m_highlightKind = 10;
        m_world->OnActivate();
        EXPECT_EQ(m_game->interactionMode, inProgress != 0 ? 0 : 2) << inProgress;
        EXPECT_EQ(m_game->m_actionButtons.m_highlightKind,
                  inProgress != 0 ? int32_t(CZvVtxButtonArray::NoKind) : 10)
            << inProgress;
    }
}

// A day-break movie switches the area to day and then to dawn level 128, a
// night-fall movie to night; each only once.
TEST_F(WorldLifeCycleTest, ComingBackSwitchesTheLightOnce)
{
    // The area's own activation applies the time of day; only what the
    // screen adds on top is counted.
    m_world->OnActivate();
    const int32_t nDays = m_area->dayCount;
    const int32_t nNights = m_area->nightCount;
    m_area->lastDawnLevel = -1;

    m_world->m_dayBreakPending = 1;
    m_world->OnActivate();
    EXPECT_EQ(m_area->dayCount - nDays, 1);
    EXPECT_EQ(m_area->lastDawnLevel, 128);
    EXPECT_EQ(m_area->nightCount - nNights, 1);
    EXPECT_EQ(m_world->m_dayBreakPending, 0);
    EXPECT_EQ(m_world->m_firstRenderAfterActivate, 1);

    m_world->m_nightFallPending = 1;
    m_world->OnActivate();
    EXPECT_EQ(m_area->nightCount - nNights, 3);
    EXPECT_EQ(m_area->dayCount - nDays, 1);
    EXPECT_EQ(m_world->m_nightFallPending, 0);
    m_world->OnActivate();
    EXPECT_EQ(m_area->nightCount - nNights, 4);
}

// Without a selection leader the first party member that can be read is
// the selected one; a member slot whose creature is gone is passed over.
TEST_F(WorldLifeCycleTest, SelectedMemberIsTheLeaderOrTheFirstReadableMember)
{
    const int32_t first = AddPartyMember(POINT{400, 300});
    const int32_t second = AddPartyMember(POINT{500, 300});
    ASSERT_NE(second, -1);
    EXPECT_EQ(m_world->GetSelectedMember(), 0);

    Select(second);
    EXPECT_EQ(m_world->GetSelectedMember(), 1);
    EXPECT_EQ(m_world->m_selectedMember, 1);

    m_game->GetSelectionGroup()->Clear();
    m_game->m_partyIds[0] = 0x7FFF0000;
    EXPECT_EQ(m_world->GetSelectedMember(), 1);
    m_game->m_partyIds[0] = first;
}

// The container shows three items a row: scrolled to row 1, item 4 is on
// button 1 and item 2 is not shown.
TEST_F(WorldLifeCycleTest, ContainerSlotRedrawFollowsTheScrolledRow)
{
    CUILayoutPanel* pContainer = Panel(8);
    pContainer->SetEnabled(TRUE);
    m_game->m_containerId = 42;
    m_world->m_containerRow = 1;
    const auto redrawn = [&] {
        std::vector<int> ids;
        for (uint32_t i = 0; i < 6; ++i) {
            auto* pButton = dynamic_cast<CUIControlPushButton*>(pContainer->GetControl(i));
            if (pButton != nullptr && pButton->m_nRedrawCountdown.exchange(0) != 0)
                ids.push_back(static_cast<int>(i));
        }
        return ids;
    };
    redrawn();

    struct Case {
        int32_t container;
        int32_t item;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {42, 4, {1}},
        {42, 2, {}},
        {42, 9, {}},
        {42, -1, {0, 1, 2, 3, 4, 5}},
        {41, 4, {}},
    };
    for (const Case& c : cases) {
        m_world->InvalidateItemSlot(c.container, c.item);
        EXPECT_EQ(redrawn(), c.expected) << c.container << " " << c.item;
    }

    pContainer->SetEnabled(FALSE);
    m_world->InvalidateItemSlot(42, 4);
    EXPECT_TRUE(redrawn().empty());
}

TEST_F(WorldLifeCycleTest, FormationPopupStopsPlayAndClosingGivesItBack)
{
    const int32_t id = AddPartyMember(POINT{400, 300});
    Select(id);
    m_world->OpenFormationPanel();
    EXPECT_EQ(m_world->GetPopupPanel(), 27);
    EXPECT_EQ(m_game->m_gameMode, 0);
    EXPECT_EQ(m_world->m_paused, 1);
    EXPECT_EQ(m_game->m_clock.m_running, 0);
    EXPECT_TRUE(Panel(27)->m_bEnabled);
    EXPECT_FALSE(Panel(0)->m_bEnabled);

    m_world->ClosePopupPanel();
    EXPECT_EQ(m_world->GetPopupPanel(), -1);
    EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);
    EXPECT_FALSE(Panel(27)->m_bEnabled);
    for (int panel : {0, 1, 2})
        EXPECT_TRUE(Panel(panel)->m_bEnabled) << panel;
}

// Play input needs an area that takes input and no cut scene.
TEST_F(WorldLifeCycleTest, PlayInputNeedsATakingAreaAndNoCutScene)
{
    EXPECT_TRUE(m_world->IsPlayInputAllowed());
    m_game->cutSceneMode = 1;
    EXPECT_FALSE(m_world->IsPlayInputAllowed());
    m_game->cutSceneMode = 0;
    m_area->fadedToBlack = 1;
    EXPECT_FALSE(m_world->IsPlayInputAllowed());
    m_area->fadedToBlack = 0;
}

// A shown panel follows its bit of the game mode word; a hidden one is left.
TEST_F(WorldLifeCycleTest, PanelActivityFollowsTheGameModeBit)
{
    CUILayoutPanel* pContainer = Panel(8);
    pContainer->SetEnabled(TRUE);
    m_game->m_gameMode = 0x200;
    m_world->SetPanelActiveByMode(8, 0x200);
    EXPECT_TRUE(pContainer->m_bActive);
    m_game->m_gameMode = 0x182;
    m_world->SetPanelActiveByMode(8, 0x200);
    EXPECT_FALSE(pContainer->m_bActive);

    pContainer->SetEnabled(FALSE);
    m_game->m_gameMode = 0x200;
    m_world->SetPanelActiveByMode(8, 0x200);
    EXPECT_FALSE(pContainer->m_bActive);
}

// The picture of a save is drawn over the whole play view; the player's
// view comes back as it was.
TEST_F(WorldLifeCycleTest, AreaSnapshotPutsTheViewBack)
{
    m_area->viewport.viewRect = RECT{0, 0, 1279, 608};
    m_area->viewport.SetViewPosition(300, 200, TRUE);
    m_world->RenderAreaSnapshot();
    const RECT r = m_area->viewport.viewRect;
    EXPECT_EQ(r.right, 1279);
    EXPECT_EQ(r.bottom, 608);
    int32_t x = -1;
    int32_t y = -1;
    m_area->viewport.GetViewPosition(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
}

// The end of a dialogue blocks saving for 30 ticks unless the caller allows
// a save after a dialogue.
TEST_F(WorldLifeCycleTest, SaveRightAfterADialogueIsRefused)
{
    m_world->EndDialog(0, 0);
    EXPECT_EQ(m_world->m_cutSceneLeaveTicks, 30);
    DWORD dwReason = 0;
    EXPECT_FALSE(m_game->CanSaveGame(dwReason, FALSE, FALSE));
    EXPECT_EQ(dwReason, 34593u);
    EXPECT_TRUE(m_game->CanSaveGame(dwReason, FALSE, TRUE));

    m_world->m_cutSceneLeaveTicks = 0;
    EXPECT_TRUE(m_game->CanSaveGame(dwReason, FALSE, FALSE));
}

// A layout that loads without the menu buttons' panel is refused.
class WorldLayoutWithoutMenuTest : public AreaGameTest {};

TEST_F(WorldLayoutWithoutMenuTest, GameStartAssertsOnAMissingPanelTwo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::WorldLayoutOptions options;
    options.withPanel2 = false;
    m_dir.WriteFile("override/GUIWORLD.chu", fixtures::WorldLayoutBytes(options));
    InstallFiles("BAM", fixtures::WorldLayoutCells());
    CZvVtxScreenWorld* pWorld = m_app->m_pScreenWorld;
    EXPECT_DEATH(pWorld->OnGameStart(), "Assertion failed");
}

} // namespace worldlifecycletest
