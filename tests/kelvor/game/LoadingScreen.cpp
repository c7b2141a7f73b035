// The loading screen's waits for the main thread's frame: which of them mark
// a frame due, which wait without a running engine, and what ends a wait.
// The sleep hook stands in for the main thread: each sleep of the wait is one
// step, and the draw is simulated by clearing the flags there.
#include "game/LoadingScreen.h"

#include "app/CKelvorDravek.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class LoadingScreenWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CKelvorDravek>();
        testhooks::SetSleepHook([this](DWORD nMs) {
            m_sleeps.push_back(nMs);
            // The frame is drawn during the second step of the wait.
            if (m_sleeps.size() == 2)
                m_app->m_frameDue.store(0);
        });
    }
    void TearDown() override
    {
        testhooks::SetSleepHook({});
        m_app.reset();
    }

    std::unique_ptr<CKelvorDravek> m_app;
    std::vector<DWORD> m_sleeps;
};

TEST_F(LoadingScreenWaitTest, DrawnFrameWaitsWithoutAnEngineOnlyInItsOwnForm)
{
    struct Case {
        const char* name;
        void (*wait)(DWORD, BOOL);
        LONG engineActive;
        size_t sleeps;   // steps waited; the frame is drawn at the second
    };
    const Case cases[] = {
        {"engine form, engine running", loadingscreen::WaitForDrawnFrame, 1, 2},
        {"engine form, no engine", loadingscreen::WaitForDrawnFrame, 0, 0},
        {"engineless form, engine running", loadingscreen::WaitForDrawnFrameWithoutEngine, 1, 2},
        {"engineless form, no engine", loadingscreen::WaitForDrawnFrameWithoutEngine, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sleeps.clear();
        m_app->m_frameDue.store(0);
        m_app->m_engineActive.store(c.engineActive);
        c.wait(30, FALSE);
        EXPECT_EQ(m_sleeps.size(), c.sleeps);
        for (DWORD nMs : m_sleeps)
            EXPECT_EQ(nMs, 30u);
        // A wait that did not run leaves the frame marked for the next draw.
        EXPECT_EQ(m_app->m_frameDue.load(), c.sleeps == 0 ? 1 : 0);
    }
}

TEST_F(LoadingScreenWaitTest, ShuttingDownEndsTheEnginelessWait)
{
    m_app->m_engineActive.store(0);
    m_app->m_shuttingDown.store(1);
    loadingscreen::WaitForDrawnFrameWithoutEngine(30, TRUE);
    EXPECT_TRUE(m_sleeps.empty());
    EXPECT_EQ(m_app->m_frameDue.load(), 1);
    m_app->m_shuttingDown.store(0);
}

TEST_F(LoadingScreenWaitTest, FrameBeingDrawnIsWaitedForToo)
{
    m_app->m_engineActive.store(0);
    m_app->m_inDraw.store(1);
    testhooks::SetSleepHook([this](DWORD nMs) {
        m_sleeps.push_back(nMs);
        m_app->m_inDraw.store(0);
    });
    loadingscreen::WaitForFrameWithoutEngine(10, FALSE);
    EXPECT_EQ(m_sleeps, std::vector<DWORD>{10});
}

TEST(LoadingScreenWaitNoFrame, EveryWaitReturnsWithoutAFrame)
{
    ASSERT_EQ(g_pDravek, nullptr);
    loadingscreen::WaitForFrame(10, TRUE);
    loadingscreen::WaitForDrawnFrame(10, TRUE);
    loadingscreen::WaitForFrameWithoutEngine(10, TRUE);
    loadingscreen::WaitForDrawnFrameWithoutEngine(10, TRUE);
    ServiceFrameMusic();
}

} // namespace
