// The value slider CUIControlValueSlider: the nearest step of a track click
// (and the last step for a click past it, step 0 without steps or step
// width), the knob's grab margin, dragging with its clamps, the order of the
// two position hooks, and the disabled slider.
//
// The knob is a loose cell animation of ".\override\" named in a key file;
// the application object gives the resource manager and the current screen,
// whose display mode has a 16-bit back buffer (surface 0).

#include "app/CKelvorDravek.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"
#include "util/ByteOrder.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

constexpr int kW = 320;
constexpr int kH = 200;

// Panel at (100, 100); slider at (20, 10) in it. Points handed to the
// slider are panel-relative: control x + 20, control y + 10.
constexpr int kCtlX = 20;
constexpr int kCtlY = 10;

// The knob: sequence 0 with frames 0 (normal), 1 (grabbed) and 2 (disabled),
// each 10 x 10 with its centre at (0, 0).
std::string KnobBytes()
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(256, 0);
    palette[0] = 0x00FF00;
    palette[9] = 0xFFFFFF;
    w.SetPalette(palette);
    for (int i = 0; i < 3; ++i)
        w.AddFrame(10, 10, 0, 0, std::vector<uint8_t>(100, 9), true);
    w.AddCycle({0, 1, 2});
    return w.Bytes();
}

// Surface 1 is the keyed scratch surface the cell renderer draws through.
using TestMode = uitest::TableMode<2, 1>;

struct SliderLayout {
    int16_t stepWidth = 20;
    int16_t stepCount = 5;
    int knobX = 5, knobY = 30;
    int trackTop = 0, trackBottom = 8, trackLeft = 10, trackRight = 100;
};

std::vector<uint8_t> SliderRecord(const SliderLayout& l)
{
    std::vector<uint8_t> rec(CUIControlValueSlider::kRecordSize, 0);
    platform::WriteLE32(rec.data(), 7);
    platform::WriteLE16(rec.data() + 4, kCtlX);
    platform::WriteLE16(rec.data() + 6, kCtlY);
    platform::WriteLE16(rec.data() + 8, 120);
    platform::WriteLE16(rec.data() + 10, 50);
    std::memcpy(rec.data() + 0x16, "KNOB", 4);
    platform::WriteLE16(rec.data() + 0x1E, 0);
    platform::WriteLE16(rec.data() + 0x20, 0);
    platform::WriteLE16(rec.data() + 0x22, 1);
    platform::WriteLE16(rec.data() + 0x24, uint16_t(l.knobX));
    platform::WriteLE16(rec.data() + 0x26, uint16_t(l.knobY));
    platform::WriteLE16(rec.data() + 0x28, uint16_t(l.stepWidth));
    platform::WriteLE16(rec.data() + 0x2A, uint16_t(l.stepCount));
    platform::WriteLE16(rec.data() + 0x2C, uint16_t(l.trackTop));
    platform::WriteLE16(rec.data() + 0x2E, uint16_t(l.trackBottom));
    platform::WriteLE16(rec.data() + 0x30, uint16_t(l.trackLeft));
    platform::WriteLE16(rec.data() + 0x32, uint16_t(l.trackRight));
    return rec;
}

// Records the hooks in order: 'C' changing, 'D' changed.
class LoggingSlider : public CUIControlValueSlider {
public:
    using CUIControlValueSlider::CUIControlValueSlider;
    void OnPositionChanging() override { m_log += 'C'; }
    void OnPositionChanged() override { m_log += 'D'; }
    std::string m_log;
};

class ValueSlider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));

        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app, {{"KNOB", 1000, "knob.bam", KnobBytes()}}));

        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        m_scratch = MakeSurface(m_dd, 160, 160, k565);
        ASSERT_NE(m_back, nullptr);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY colorKey{0x07E0, 0x07E0};
        ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &colorKey), DD_OK);
        m_mode.m_table[0] = m_back;
        m_mode.m_table[1] = m_scratch;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        uitest::ShowScreen(*m_app, m_mode, m_screen);

        std::vector<uint8_t> panel(CUILayoutPanel::kRecordSize, 0);
        platform::WriteLE16(panel.data() + 4, 100);
        platform::WriteLE16(panel.data() + 6, 100);
        platform::WriteLE16(panel.data() + 8, 200);
        platform::WriteLE16(panel.data() + 10, 90);
        m_manager = std::make_unique<CUIManager>();
        m_panel = std::make_unique<CUILayoutPanel>(m_manager.get(), panel.data());
    }
    void TearDown() override
    {
        m_manager->ReleaseCapture();
        m_panel.reset();
        m_manager.reset();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
        m_screen.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_scratch});
    }

    std::unique_ptr<LoggingSlider> Make(const SliderLayout& l = SliderLayout())
    {
        const std::vector<uint8_t> rec = SliderRecord(l);
        return std::make_unique<LoggingSlider>(m_panel.get(), rec.data());
    }
    // Events at control-relative points.
    static void Down(CUIControlValueSlider& s, int x, int y) { s.OnLButtonDown(x + kCtlX, y + kCtlY); }
    static void Move(CUIControlValueSlider& s, int x, int y) { s.OnMouseMove(x + kCtlX, y + kCtlY); }
    static void Up(CUIControlValueSlider& s, int x, int y) { s.OnLButtonUp(x + kCtlX, y + kCtlY); }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    std::unique_ptr<CUIManager> m_manager;
    std::unique_ptr<CUILayoutPanel> m_panel;
    TestMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
};

} // namespace

TEST_F(ValueSlider, TrackClickGoesToTheNearestStepWithinTheSteps)
{
    struct Case {
        int16_t stepWidth, stepCount;
        int x;
        int16_t start, expected;
    };
    const Case cases[] = {
        {20, 5, 19, 2, 0},     // 9 past the track's left: step 0
        {20, 5, 20, 2, 1},     // half a step: rounds up
        {20, 5, 49, 0, 2},
        {20, 5, 100, 0, 4},    // past the last step: the last one
        {20, 5, 10, 3, 0},
        {0, 5, 60, 2, 0},      // no step width
        {20, 0, 60, 2, 0},     // no steps
        {-20, 5, 60, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stepWidth << " " << c.stepCount << " x " << c.x);
        SliderLayout l;
        l.stepWidth = c.stepWidth;
        l.stepCount = c.stepCount;
        auto slider = Make(l);
        slider->m_nPosition = c.start;
        Down(*slider, c.x, 4);
        EXPECT_EQ(slider->m_nPosition, c.expected);
        EXPECT_EQ(slider->m_log, c.start != c.expected ? "CD" : "");
        EXPECT_FALSE(slider->m_bDragging);
    }

    // Outside the track (edges inclusive) nothing happens.
    auto slider = Make();
    Down(*slider, 9, 4);
    Down(*slider, 60, 9);
    EXPECT_EQ(slider->m_nPosition, 0);
    Down(*slider, 100, 8);
    EXPECT_EQ(slider->m_nPosition, 4);
    EXPECT_EQ(slider->m_log, "CD");
}

TEST_F(ValueSlider, KnobGrabsUpToFivePixelsOutsideItsFrame)
{
    // The knob frame covers x 5 to 14, y 30 to 39 at step 0.
    struct Case {
        int x, y;
        bool grabbed;
    };
    const Case cases[] = {
        {0, 35, true},   {-1, 35, false},  // left
        {19, 35, true},  {20, 35, false},  // right
        {10, 25, true},  {10, 24, false},  // top
        {10, 44, true},  {10, 45, false},  // bottom
        {10, 35, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        m_manager->ReleaseCapture();
        auto slider = Make();
        Down(*slider, c.x, c.y);
        EXPECT_EQ(slider->m_bDragging != 0, c.grabbed);
        EXPECT_EQ(m_manager->GetCaptureControl() == slider.get(), c.grabbed);
        if (c.grabbed) {
            EXPECT_EQ(slider->m_nGrabOffset, 5 + 5 - c.x);
            EXPECT_EQ(slider->m_nRedraw, 2);
        }
        EXPECT_EQ(slider->m_log, "");
        m_manager->ReleaseCapture();
    }

    // The knob moves with the position: at step 2 it covers x 45 to 54.
    auto slider = Make();
    slider->m_nPosition = 2;
    Down(*slider, 59, 35);
    EXPECT_TRUE(slider->m_bDragging);
}

TEST_F(ValueSlider, DraggingCallsChangingAtEachStepAndChangedOnceOnRelease)
{
    auto slider = Make();
    // A drag that stays on its step calls neither hook.
    Down(*slider, 10, 35);
    ASSERT_TRUE(slider->m_bDragging);
    Move(*slider, 15, 35);
    Move(*slider, 19, 80);
    Up(*slider, 19, 80);
    EXPECT_EQ(slider->m_log, "");
    EXPECT_FALSE(slider->m_bDragging);

    // Out and back to the starting step: changed still comes once.
    Down(*slider, 10, 35);
    Move(*slider, 30, 35);
    EXPECT_EQ(slider->m_nPosition, 1);
    Move(*slider, 50, 35);
    EXPECT_EQ(slider->m_nPosition, 2);
    Move(*slider, 10, 35);
    EXPECT_EQ(slider->m_nPosition, 0);
    EXPECT_EQ(slider->m_log, "CCC");
    Up(*slider, 10, 35);
    EXPECT_EQ(slider->m_log, "CCCD");

    // Clamped: left of the track step 0, at its right edge the last step.
    slider->m_log.clear();
    Down(*slider, 10, 35);
    Move(*slider, 100, 35);
    EXPECT_EQ(slider->m_nPosition, 4);
    Move(*slider, 500, 35);
    EXPECT_EQ(slider->m_nPosition, 4);
    Move(*slider, -300, 35);
    EXPECT_EQ(slider->m_nPosition, 0);
    Up(*slider, -300, 35);
    EXPECT_EQ(slider->m_log, "CCD");

    // Without steps a drag to the right edge stays on step 0.
    SliderLayout none;
    none.stepCount = 0;
    auto empty = Make(none);
    Down(*empty, 10, 35);
    Move(*empty, 200, 35);
    EXPECT_EQ(empty->m_nPosition, 0);
    Up(*empty, 200, 35);
    EXPECT_EQ(empty->m_log, "");
}

TEST_F(ValueSlider, DisabledSliderIgnoresTheMouseAndDrawsFrameTwo)
{
    auto slider = Make();
    slider->m_bEnabled = 0;
    Down(*slider, 10, 35);
    Down(*slider, 60, 4);
    EXPECT_FALSE(slider->m_bDragging);
    EXPECT_EQ(slider->m_nPosition, 0);
    slider->Render(TRUE);
    EXPECT_EQ(slider->m_cKnob.GetFrame(), 2);

    // Enabled: the grabbed frame while dragging, else the normal one; the
    // knob is drawn at panel + control + knob origin + step offset.
    slider->m_bEnabled = 1;
    Down(*slider, 10, 35);
    slider->Render(TRUE);
    EXPECT_EQ(slider->m_cKnob.GetFrame(), 1);
    Up(*slider, 10, 35);
    slider->m_nPosition = 1;
    WritePixels(m_back, [](int, int) { return DWORD(0x1234); });
    slider->Render(FALSE);
    EXPECT_EQ(slider->m_cKnob.GetFrame(), 0);
    EXPECT_EQ(slider->m_nRedraw, 1);
    const std::vector<DWORD> px = ReadPixels(m_back);
    const int kx = 100 + kCtlX + 5 + 20, ky = 100 + kCtlY + 30;
    EXPECT_NE(px[size_t(ky * kW + kx)], DWORD(0x1234));
    EXPECT_NE(px[size_t((ky + 9) * kW + kx + 9)], DWORD(0x1234));
    EXPECT_EQ(px[size_t(ky * kW + kx - 1)], DWORD(0x1234));
    EXPECT_EQ(px[size_t((ky + 10) * kW + kx)], DWORD(0x1234));
}
