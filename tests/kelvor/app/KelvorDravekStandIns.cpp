// The game-side services the application relies on before their subsystems
// are built: the game state's path-search thread, the game screen base, the
// interface manager and the layout panel.
#include "app/CKelvorDravek.h"

#include "game/CVtxGame.h"
#include "ui/DkUIControls.h"
#include "menuscreens/VtxScreenStart.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class StandIns : public ::testing::Test {
protected:
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
};

} // namespace

TEST_F(StandIns, ThePathSearchThreadRegistersWithTheFrameAndEndsWithTheGameState)
{
    const unsigned before = m_app->m_threadCount.load();
    {
        CVtxGame game;
        EXPECT_FALSE(game.IsPathSearchThreadStarted());
        ASSERT_TRUE(game.StartPathSearchThread());
        EXPECT_TRUE(game.StartPathSearchThread()); // a second start does nothing
        // The thread registers itself; wait for it without a clock by
        // yielding until the count moves (it is bound to).
        while (m_app->m_threadCount.load() == before)
            Sleep(0);
        EXPECT_EQ(m_app->m_threadCount.load(), before + 1);
    } // the destructor sets the stop event and joins
    CVtxGame neverStarted; // a game state without the thread ends without waiting
    EXPECT_FALSE(neverStarted.IsPathSearchThreadStarted());
}

TEST_F(StandIns, AGameScreenSwitchesThroughTheFrame)
{
    m_app->m_fullScreen = FALSE; // a window: no display mode has to be set
    m_app->m_requestedFullScreen = FALSE;
    CVtxScreenStart first;
    CVtxScreenStart second;
    EXPECT_EQ(first.GetUIManager(), &first.m_manager);
    first.SelectScreen(&second);
    EXPECT_EQ(m_app->GetCurrentScreen(), &second);
    EXPECT_EQ(second.m_previousScreen, nullptr);
    second.SelectScreen(&first);
    EXPECT_EQ(m_app->GetCurrentScreen(), &first);
    EXPECT_EQ(first.m_previousScreen, &second);
    m_app->m_pCurrentScreen = nullptr;
}

TEST_F(StandIns, InvalidateAllMarksPanelsOnlyOfALoadedEnabledManager)
{
    uint8_t record[CUILayoutPanel::kRecordSize] = {};
    CUIManager manager;
    auto* panel = new CUILayoutPanel(&manager, record);
    manager.AddPanel(panel);

    manager.m_bEnabled = FALSE;
    manager.InvalidateAll();
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 0);
    manager.m_bLoaded = TRUE;
    manager.InvalidateAll();
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 0);
    manager.m_bEnabled = TRUE;
    manager.InvalidateAll();
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 2);
}

TEST_F(StandIns, PanelRecordsAreReadFieldByField)
{
    const uint8_t panelRecord[CUILayoutPanel::kRecordSize] = {
        0x78, 0x56, 0x34, 0x12, 0x0A, 0x01, 0x20, 0x00, 0x80, 0x02, 0xE0, 0x01, 0x00, 0x00,
        0x00, 0x00, 'G',  'U',  'I',  'M',  'O',  'S',  'A',  'I',  0,    0,    0,    0};
    CUILayoutPanel panel(nullptr, panelRecord);
    EXPECT_EQ(panel.m_nID, 0x12345678u);
    EXPECT_EQ(panel.m_nX, 266);
    EXPECT_EQ(panel.m_nY, 32);
    EXPECT_EQ(panel.GetWidth(), 640);
    EXPECT_EQ(panel.GetHeight(), 480);
}
