// The world screen's class-level services: the watched keys, scrolling the
// view, pausing, the pop-ups that stop play and the end of the game.
#include "kelvor/area/AreaGameTest.h"

#include "area/Vantorix.h"
#include "frame/Dravek.h"

namespace worldscreentest {

struct KeyRow {
    int index;
    BYTE key;
    BYTE delay;
    BYTE rate;
};

// The borders of every run of the table and the odd keys between them.
constexpr KeyRow kKeyRows[] = {
    {0, VK_ESCAPE, 255, 0},   {1, '1', 0, 0},          {9, '9', 0, 0},         {10, VK_SPACE, 255, 0},
    {11, 'A', 0, 0},          {36, 'Z', 0, 0},         {37, '0', 0, 0},        {38, VK_BACK, 0, 0},
    {39, VK_END, 255, 0},     {40, VK_HOME, 255, 0},   {41, VK_LEFT, 1, 1},    {44, VK_DOWN, 1, 1},
    {45, 0x2A, 255, 0},       {46, VK_INSERT, 255, 0}, {47, VK_DELETE, 0, 0},  {48, VK_NUMPAD0, 255, 0},
    {49, VK_NUMPAD1, 1, 1},   {52, VK_NUMPAD4, 1, 1},  {53, VK_NUMPAD5, 255, 0}, {54, VK_NUMPAD6, 1, 1},
    {57, VK_NUMPAD9, 1, 1},   {58, VK_MULTIPLY, 255, 0}, {63, VK_DIVIDE, 255, 0}, {64, VK_F1, 255, 0},
    {75, VK_F12, 255, 0},     {76, 0x2C, 255, 0},      {77, VK_RETURN, 255, 0}, {78, 0xC0, 0, 0},
    {83, 0xDC, 0, 0},         {88, 0xBF, 0, 0},        {89, VK_TAB, 255, 0},   {90, VK_NEXT, 255, 0},
    {91, VK_PRIOR, 255, 0},
};

class WorldScreenTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_world = m_app->m_pScreenWorld;
        m_area->viewport.viewRect = RECT{0, 0, 1280, 727};
        m_area->viewport.worldWidth = 4000;
        m_area->viewport.worldHeight = 3000;
        m_game->m_clock.m_running = 1;
        m_game->m_clock.m_gameTime = 1000;
    }
    void TearDown() override
    {
        g_dwFrameRate = m_savedFrameRate;
        AreaGameTest::TearDown();
    }

    CZvVtxScreenWorld* m_world = nullptr;
    DWORD m_savedFrameRate = g_dwFrameRate;
};

TEST_F(WorldScreenTest, TheKeyTableWatchesNinetyTwoKeysInItsOrder)
{
    ASSERT_EQ(m_world->GetKeyMapCount(), 92);
    const CKeyInfo* pKeys = m_world->GetKeyMap();
    for (const KeyRow& row : kKeyRows) {
        // 0 stands for the frame's repeat, so the record decides what is kept.
        const CKeyInfo expected(row.key, row.delay, row.rate);
        EXPECT_EQ(pKeys[row.index].m_virtualKey, row.key) << row.index;
        EXPECT_EQ(pKeys[row.index].m_repeatDelay, expected.m_repeatDelay) << row.index;
        EXPECT_EQ(pKeys[row.index].m_repeatRate, expected.m_repeatRate) << row.index;
    }
}

// Speeds are for 24 frames a second; 0 jumps and stays on the point.
TEST_F(WorldScreenTest, ScrollSpeedFollowsTheFrameRateAndZeroJumps)
{
    g_dwFrameRate = 30;
    m_world->ScrollViewTo(400, 300, 24);
    EXPECT_EQ(m_area->viewport.autoScrollSpeed, 30);

    m_world->ScrollViewTo(200, 100, 0);
    int32_t x = -1;
    int32_t y = -1;
    m_area->viewport.GetViewPosition(x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(m_area->viewport.autoScrollSpeed, 0);
}

TEST_F(WorldScreenTest, PauseStopsTheClockAndASecondCallResumes)
{
    EXPECT_EQ(m_world->TogglePause(TRUE, 0, 0, CString("why")), 1);
    EXPECT_EQ(m_world->m_paused, 1);
    EXPECT_EQ(m_world->m_pauseShown, 1);
    EXPECT_EQ(m_game->m_pauseFlag, 1);
    EXPECT_EQ(m_game->m_clock.m_running, 0);
    EXPECT_EQ(m_game->m_clock.m_gameTime, 999u);

    EXPECT_EQ(m_world->TogglePause(TRUE, 0, 0, CString()), 1);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_world->m_pauseShown, 0);
    EXPECT_EQ(m_game->m_pauseFlag, 0);
    EXPECT_EQ(m_game->m_clock.m_running, 1);
}

// The game-over panel and the dialogue keep play stopped.
TEST_F(WorldScreenTest, PauseDoesNotResumeUnderGameOverOrDialogue)
{
    for (int32_t nPanel : {int32_t(CZvVtxScreenWorld::PanelGameOver), m_world->GetDialogPanelId()}) {
        m_world->m_popupPanelId = CZvVtxScreenWorld::PanelNone;
        if (!m_world->m_paused)
            m_world->TogglePause(FALSE, 0, 0, CString());
        m_world->m_popupPanelId = nPanel;
        m_world->TogglePause(FALSE, 0, 0, CString());
        EXPECT_EQ(m_world->m_paused, 1) << nPanel;
        EXPECT_EQ(m_game->m_pauseFlag, 1) << nPanel;
        EXPECT_EQ(m_game->m_clock.m_running, 0) << nPanel;
    }
}

// Closing the action menu, directly or as the open pop-up, gives play back
// even when play was paused before the menu opened.
TEST_F(WorldScreenTest, ClosingTheActionMenuResumesPlay)
{
    for (bool bThroughPopup : {false, true}) {
        m_world->TogglePause(FALSE, 0, 0, CString());
        m_world->m_popupPanelId = CZvVtxScreenWorld::PanelActionMenu;
        m_game->m_actionButtons.m_actionMenuOpen = 1;
        if (bThroughPopup)
            m_world->ClosePopupPanel();
        else
            m_world->CloseActionMenu();
        EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone) << bThroughPopup;
        EXPECT_EQ(m_game->m_actionButtons.m_actionMenuOpen, 0) << bThroughPopup;
        EXPECT_EQ(m_world->m_paused, 0) << bThroughPopup;
        EXPECT_EQ(m_game->m_clock.m_running, 1) << bThroughPopup;
    }
}

TEST_F(WorldScreenTest, FormationPanelNeedsASelection)
{
    m_world->OpenFormationPanel();
    EXPECT_EQ(m_world->m_popupPanelId, CZvVtxScreenWorld::PanelNone);
    EXPECT_EQ(m_world->m_paused, 0);
    EXPECT_EQ(m_game->m_gameMode, CVtxGame::kGameModeNormal);
}

// Outside a session the end of the game is started here for the next tick.
TEST_F(WorldScreenTest, EndGameOutsideASessionIsStarted)
{
    EXPECT_TRUE(m_world->EndGame());
    EXPECT_EQ(m_world->m_endGamePending, 1);
}

} // namespace worldscreentest
