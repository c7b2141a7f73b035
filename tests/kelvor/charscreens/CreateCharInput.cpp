// The generation screen's input wishes as the frame's per-tick input pass
// sees them: which inputs reach the screen and where it keeps the modifier
// states it is handed.
#include "kelvor/area/AreaGameTest.h"

#include "app/CKelvorDravek.h"
#include "backend/TestHooks.h"

#include "charscreens/VtxScreenCreateChar.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace createcharinput {

using CallLog = std::vector<std::string>;

// The generation screen with its own wishes and key state, whose handlers
// only record what reaches them (the screen's own handlers need a game).
class ListeningCreateChar : public CVtxScreenCreateChar {
public:
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnMouseMove(LONG x, LONG y) override { Log("move", x, y); }
    void OnLButtonDblClk(LONG x, LONG y) override { Log("left double", x, y); }
    void OnLButtonDown(LONG x, LONG y) override { Log("left down", x, y); }
    void OnLButtonUp(LONG x, LONG y) override { Log("left up", x, y); }
    void OnRButtonDblClk(LONG x, LONG y) override { Log("right double", x, y); }
    void OnRButtonDown(LONG x, LONG y) override { Log("right down", x, y); }
    void OnRButtonUp(LONG x, LONG y) override { Log("right up", x, y); }
    void OnMButtonDown(LONG x, LONG y) override { Log("middle down", x, y); }
    void OnKeysPressed(SHORT nKeys) override
    {
        for (SHORT i = 0; i < nKeys; ++i)
            m_log.push_back("key " + std::to_string(m_keyBuffer[i]));
    }
    void UpdateAsync() override {}
    void Render() override {}

    void Log(const char* what, LONG x, LONG y)
    {
        m_log.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }

    CallLog m_log;
};

// The application's frame with the generation screen current; the pointer
// reads in screen pixels.
class CreateCharInputTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        platform::ResetInputState();
        m_screen = new ListeningCreateChar();
        m_app->m_fullScreen = TRUE;
        SetRect(&m_app->m_clientRect, 0, 0, 0, 0);
        m_app->m_pCurrentScreen.store(m_screen);
        m_app->m_engineActive.store(1);
    }
    void TearDown() override
    {
        m_app->m_engineActive.store(0);
        m_app->m_pCurrentScreen.store(nullptr);
        delete m_screen;
        platform::ResetInputState();
        AreaGameTest::TearDown();
    }
    void Tick() { m_app->UpdateTick(); }
    // A press and release between two ticks.
    void Click(int vk)
    {
        testhooks::InjectKey(vk, true);
        testhooks::InjectKey(vk, false);
    }

    ListeningCreateChar* m_screen = nullptr;
};

TEST_F(CreateCharInputTest, ModifiersAreKeptAndTheFramesCtrlQueryAnswersZero)
{
    testhooks::InjectKey(VK_CONTROL, true);
    testhooks::InjectKey(VK_SHIFT, true);
    m_app->m_capsLockState = 1;
    Tick();
    EXPECT_EQ(m_screen->m_ctrlKey & 0xFF, 1);
    EXPECT_FALSE(m_screen->GetCtrlKey());
    EXPECT_TRUE(m_screen->GetShiftKey());
    EXPECT_TRUE(m_screen->GetToggleKey());

    testhooks::InjectKey(VK_CONTROL, false);
    testhooks::InjectKey(VK_SHIFT, false);
    m_app->m_capsLockState = 0;
    Tick();
    EXPECT_EQ(m_screen->m_ctrlKey & 0xFF, 0);
    EXPECT_FALSE(m_screen->GetShiftKey());
    EXPECT_FALSE(m_screen->GetToggleKey());
}

TEST_F(CreateCharInputTest, PointerAndLeftButtonArriveAndTheRightAndMiddleButtonsNever)
{
    testhooks::InjectPointer(120, 80);
    Click(VK_RBUTTON);
    Click(VK_MBUTTON);
    Click(VK_LBUTTON);
    Tick();
    // A right press held over several ticks is not reported either.
    testhooks::InjectKey(VK_RBUTTON, true);
    Tick();
    testhooks::InjectKey(VK_RBUTTON, false);
    Tick();
    EXPECT_EQ(m_screen->m_log, (CallLog{"move 120,80", "left down 120,80", "left up 120,80"}));
}

TEST_F(CreateCharInputTest, TheFrameWatchesExactlyTheNinetyKeysOfTheMap)
{
    ASSERT_EQ(m_screen->GetKeyMapCount(), 90);
    // The first and the last entry of the map are reported; Page Down, which
    // other screens watch, is not among the ninety.
    Click(VK_ESCAPE);
    Click(VK_TAB);
    Click(VK_NEXT);
    Tick();
    EXPECT_EQ(m_screen->m_log, (CallLog{"key 27", "key 9"}));
}

} // namespace createcharinput
