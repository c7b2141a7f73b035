// The scroll bar CUIControlScroller and its arrows: the geometry taken from
// the frames (track, travel, the arrows' rectangles), knob placement, paging
// by a trough click on either side of the knob, dragging the knob with its
// clamps, the arrows' press, hold repeat and release, and the drawing of
// arrows, trough and knob.
//
// The graphics are a loose cell animation of ".\override\" named in a key
// file; the application object gives the resource manager, the pointer
// position and the current screen, whose display mode has a 16-bit back
// buffer (surface 0).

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
constexpr int kH = 300;
constexpr DWORD kSentinel = 0x1234;

// Panel at (100, 100); the bar at (40, 20) in it, 12 wide.
constexpr int kPanelX = 100;
constexpr int kPanelY = 100;
constexpr int kBarX = 40;
constexpr int kBarY = 20;

// Palette indexes of the parts and their 5-6-5 pixels.
constexpr uint8_t kUpInk = 1, kDownInk = 2, kTroughInk = 3, kKnobInk = 4;

// Sequence 0: frames 0/1 up arrow (12 x 10), 2/3 down arrow (12 x 10),
// 4 trough (8 x 7), 5 knob (10 x 10); every centre at (0, 0).
std::string GraphicsBytes()
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(256, 0);
    palette[0] = 0x00FF00;
    palette[kUpInk] = 0xFF0000;
    palette[kDownInk] = 0x0000FF;
    palette[kTroughInk] = 0x808080;
    palette[kKnobInk] = 0xFFFFFF;
    w.SetPalette(palette);
    w.AddFrame(12, 10, 0, 0, std::vector<uint8_t>(120, kUpInk), true);
    w.AddFrame(12, 10, 0, 0, std::vector<uint8_t>(120, kUpInk), true);
    w.AddFrame(12, 10, 0, 0, std::vector<uint8_t>(120, kDownInk), true);
    w.AddFrame(12, 10, 0, 0, std::vector<uint8_t>(120, kDownInk), true);
    w.AddFrame(8, 7, 0, 0, std::vector<uint8_t>(56, kTroughInk), true);
    w.AddFrame(10, 10, 0, 0, std::vector<uint8_t>(100, kKnobInk), true);
    w.AddCycle({0, 1, 2, 3, 4, 5});
    return w.Bytes();
}

// A font for the text area: every character code 1 to 128 a glyph of
// 6 x 8 with its centre at (0, 7).
std::string FontBytes()
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(256, 0);
    palette[0] = 0x00FF00;
    palette[9] = 0xFFFFFF;
    w.SetPalette(palette);
    const int frame = w.AddFrame(6, 8, 0, 7, std::vector<uint8_t>(48, 9), true);
    for (int code = 1; code <= 128; ++code)
        w.AddCycle({uint16_t(frame)});
    return w.Bytes();
}

using TestMode = uitest::TableMode<1>;

std::vector<uint8_t> ScrollerRecord(int height, int32_t textArea = -1)
{
    std::vector<uint8_t> rec(CUIControlScroller::kRecordSize, 0);
    platform::WriteLE32(rec.data(), 9);
    platform::WriteLE16(rec.data() + 4, kBarX);
    platform::WriteLE16(rec.data() + 6, kBarY);
    platform::WriteLE16(rec.data() + 8, 12);
    platform::WriteLE16(rec.data() + 10, uint16_t(height));
    std::memcpy(rec.data() + 0x0E, "SCROLL", 6);
    for (int i = 0; i < 6; ++i)
        platform::WriteLE16(rec.data() + 0x18 + 2 * i, uint16_t(i));
    platform::WriteLE32(rec.data() + 0x24, uint32_t(textArea));
    return rec;
}

// Records the scroll hooks: U, D up and down a line, u / d page up and
// down, K knob moved, 1 / 2 the stop of a held arrow.
class LoggingScroller : public CUIControlScroller {
public:
    using CUIControlScroller::CUIControlScroller;
    void OnKnobMoved() override { m_log += 'K'; }
    void ScrollUp() override { m_log += 'U'; }
    void ScrollDown() override { m_log += 'D'; }
    void StopScroll(uint8_t nDirection) override { m_log += char('0' + nDirection); }
    void PageUp() override { m_log += 'u'; }
    void PageDown() override { m_log += 'd'; }
    std::string m_log;
};

class Scroller : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));

        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(
            m_dir, *m_app, {{"SCROLL", 1000, "scroll.bam", GraphicsBytes()}, {"TAFONT", 1000, "tafont.bam", FontBytes()}}));

        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        uitest::ShowScreen(*m_app, m_mode, m_screen);

        std::vector<uint8_t> panel(CUILayoutPanel::kRecordSize, 0);
        platform::WriteLE16(panel.data() + 4, kPanelX);
        platform::WriteLE16(panel.data() + 6, kPanelY);
        platform::WriteLE16(panel.data() + 8, 200);
        platform::WriteLE16(panel.data() + 10, 190);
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
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }

    // A bar of 120 pixels: arrows of 10, a track of 100, a knob of 10, so
    // a travel of 90.
    std::unique_ptr<LoggingScroller> Make(int height = 120)
    {
        const std::vector<uint8_t> rec = ScrollerRecord(height);
        return std::make_unique<LoggingScroller>(m_panel.get(), rec.data());
    }
    void PointerAt(int panelX, int panelY)
    {
        m_app->m_mouseX = kPanelX + panelX;
        m_app->m_mouseY = kPanelY + panelY;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    std::unique_ptr<CUIManager> m_manager;
    std::unique_ptr<CUILayoutPanel> m_panel;
    TestMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

} // namespace

TEST_F(Scroller, GeometryComesFromTheFrames)
{
    auto bar = Make();
    EXPECT_EQ(bar->m_nTrackLength, 100);
    EXPECT_EQ(bar->m_nTravel, 90);
    EXPECT_EQ(bar->m_nKnobPosition, 0);
    EXPECT_TRUE(bar->m_bMouseTracking);
    EXPECT_TRUE(m_panel->m_bHasMouseTracking);
    ASSERT_NE(bar->m_pUpArrow, nullptr);
    ASSERT_NE(bar->m_pDownArrow, nullptr);
    EXPECT_EQ(bar->m_pUpArrow->m_nY, kBarY);
    EXPECT_EQ(bar->m_pUpArrow->GetHeight(), 10);
    EXPECT_EQ(bar->m_pDownArrow->m_nY, kBarY + 110);
    EXPECT_EQ(bar->m_pDownArrow->GetWidth(), 12);
    EXPECT_EQ(bar->m_pDownArrow->m_nNormalFrame, 2);
    EXPECT_EQ(bar->m_pDownArrow->m_nPressedFrame, 3);
    // The arrows are not the panel's controls.
    EXPECT_EQ(m_panel->m_lControls.GetCount(), 0);

    // No room for the knob: travel 1.
    auto small = Make(25);
    EXPECT_EQ(small->m_nTrackLength, 5);
    EXPECT_EQ(small->m_nTravel, 1);
}

TEST_F(Scroller, KnobFollowsTheViewWithinTheTravel)
{
    struct Case {
        int16_t top, total, visible, knob;
    };
    const Case cases[] = {
        {45, 100, 10, 45}, {90, 100, 10, 90}, {95, 100, 10, 90}, {0, 100, 10, 0},
        {4, 10, 10, 36},   // all lines fit: travel x top / total
        {0, 5, 10, 0},     {3, 5, 10, 54},   {0, 0, 0, 0},
    };
    auto bar = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.total << " " << c.visible);
        bar->m_nRedraw = 0;
        bar->UpdateKnob(c.top, c.total, c.visible);
        EXPECT_EQ(bar->m_nKnobPosition, c.knob);
        EXPECT_EQ(bar->m_nRedraw, 2);
    }
}

TEST_F(Scroller, TroughClickPagesBySideOfTheKnobAndTheKnobDrags)
{
    auto bar = Make();
    bar->UpdateKnob(45, 100, 10);
    // The knob covers panel rows 74 to 83 (top 20 + 9 + 45), columns 40 to 49.
    bar->OnLButtonDown(45, 100);
    EXPECT_EQ(m_manager->GetCaptureControl(), bar.get());
    EXPECT_FALSE(bar->m_bDragging);
    bar->OnLButtonUp(45, 100);
    bar->OnLButtonDown(45, 50);
    bar->OnLButtonUp(45, 50);
    // A release beside the bar does not page.
    bar->OnLButtonDown(45, 60);
    bar->OnLButtonUp(80, 60);
    EXPECT_EQ(bar->m_log, "du");

    // A press on the knob starts a drag and never pages.
    bar->m_log.clear();
    bar->OnLButtonDown(45, 78);
    ASSERT_TRUE(bar->m_bDragging);
    EXPECT_EQ(bar->m_nGrabOffset, 4);
    bar->OnMouseMove(45, 60);           // 60 - 29 - 4
    EXPECT_EQ(bar->m_nKnobPosition, 27);
    bar->OnMouseMove(45, 0);
    EXPECT_EQ(bar->m_nKnobPosition, 0);
    bar->OnMouseMove(45, 500);
    EXPECT_EQ(bar->m_nKnobPosition, 90);
    bar->OnMouseMove(45, 29 + 4 + 90);
    EXPECT_EQ(bar->m_nKnobPosition, 90);
    bar->OnLButtonUp(45, 123);
    EXPECT_FALSE(bar->m_bDragging);
    EXPECT_EQ(bar->m_log, "KKKK");
    // Moves without a drag do nothing.
    bar->OnMouseMove(45, 60);
    EXPECT_EQ(bar->m_nKnobPosition, 90);

    // A hit just outside the knob's frame is a trough press.
    bar->m_log.clear();
    bar->UpdateKnob(45, 100, 10);
    EXPECT_FALSE(bar->HitKnob(POINT{50, 78}));
    EXPECT_FALSE(bar->HitKnob(POINT{45, 84}));
    EXPECT_TRUE(bar->HitKnob(POINT{49, 83}));

    // An inactive bar takes no presses.
    bar->m_bActive = 0;
    bar->OnLButtonDown(45, 100);
    bar->OnLButtonUp(45, 100);
    EXPECT_EQ(bar->m_log, "");
}

TEST_F(Scroller, HeldArrowRepeatsFromTheTwentiethHoverUpdateWhileOverIt)
{
    auto bar = Make();
    // The down arrow covers panel rows 130 to 139.
    bar->OnLButtonDown(45, 135);
    EXPECT_EQ(bar->m_log, "D");
    EXPECT_EQ(m_manager->GetCaptureControl(), bar->m_pDownArrow);
    EXPECT_EQ(bar->m_pDownArrow->m_nHoldCount, 1);
    EXPECT_EQ(bar->m_pDownArrow->m_cellImage.GetFrame(), 3);

    PointerAt(45, 135);
    for (int i = 1; i < 19; ++i)
        bar->UpdateTooltip(TRUE);
    // Off the arrow the count pauses.
    PointerAt(45, 100);
    bar->UpdateTooltip(TRUE);
    bar->UpdateTooltip(TRUE);
    PointerAt(45, 135);
    bar->UpdateTooltip(TRUE);
    EXPECT_EQ(bar->m_log, "D");
    bar->UpdateTooltip(TRUE);   // the 20th update on the arrow
    EXPECT_EQ(bar->m_log, "DD");
    bar->UpdateTooltip(TRUE);
    bar->UpdateTooltip(TRUE);
    EXPECT_EQ(bar->m_log, "DDDD");

    // The release ends the repeat through the stop hook.
    bar->m_pDownArrow->OnLButtonUp(45, 135);
    EXPECT_EQ(bar->m_pDownArrow->m_nHoldCount, 0);
    EXPECT_EQ(bar->m_log, "DDDD2");
    for (int i = 0; i < 25; ++i)
        bar->UpdateTooltip(TRUE);
    EXPECT_EQ(bar->m_log, "DDDD2");

    // A double click on the up arrow (after the first click's release) is
    // one more press; losing the capture stops it.
    m_manager->ReleaseCapture();
    bar->m_log.clear();
    bar->OnLButtonDown(45, 25);
    bar->m_pUpArrow->OnLButtonUp(45, 25);
    m_manager->ReleaseCapture();
    bar->OnLButtonDblClk(45, 25);
    EXPECT_EQ(bar->m_log, "U1U");
    EXPECT_EQ(bar->m_pUpArrow->m_nHoldCount, 1);
    bar->m_pUpArrow->KillFocus();
    EXPECT_EQ(bar->m_log, "U1U1");
    EXPECT_EQ(bar->m_pUpArrow->m_nHoldCount, 0);
}

TEST_F(Scroller, DrawsArrowsTroughAndKnob)
{
    WritePixels(m_back, [](int, int) { return kSentinel; });
    auto bar = Make();
    bar->UpdateKnob(45, 100, 10);
    ASSERT_TRUE(bar->NeedsRender());
    bar->Render(FALSE);
    EXPECT_EQ(bar->m_nRedraw, 1);

    const DWORD up = Pack(k565, 0xFF, 0, 0), down = Pack(k565, 0, 0, 0xFF);
    const DWORD trough = Pack(k565, 0x80, 0x80, 0x80), knob = Pack(k565, 0xFF, 0xFF, 0xFF);
    const std::vector<DWORD> px = ReadPixels(m_back);
    auto At = [&](int x, int y) { return px[size_t((kPanelY + y) * kW + kPanelX + x)]; };
    // Up arrow rows 20 to 29, the trough from 30 (8 wide from column 41),
    // the knob at 30 + 45, the down arrow from 30 + 100. Parts are centred
    // on the bar's width extent: the trough at 5 - 4, the knob at 5 - 5.
    EXPECT_EQ(At(40, 20), up);
    EXPECT_EQ(At(51, 29), up);
    EXPECT_EQ(At(41, 30), trough);
    EXPECT_EQ(At(48, 129), trough);
    EXPECT_EQ(At(40, 50), kSentinel);
    EXPECT_EQ(At(49, 50), kSentinel);
    EXPECT_EQ(At(41, 75), knob);
    EXPECT_EQ(At(49, 84), knob);
    EXPECT_EQ(At(41, 85), trough);
    EXPECT_EQ(At(40, 85), kSentinel);
    EXPECT_EQ(At(40, 75), knob);
    EXPECT_EQ(At(40, 130), down);
    EXPECT_EQ(At(51, 139), down);
    EXPECT_EQ(At(45, 140), kSentinel);
    EXPECT_EQ(At(45, 19), kSentinel);

    // Drawn twice, then nothing until forced or invalidated.
    bar->Render(FALSE);
    EXPECT_FALSE(bar->NeedsRender());
}

TEST_F(Scroller, BoundTextAreaIsDrivenAndAShortListPutsTheKnobBack)
{
    // A text area (id 5) and a bar bound to it, both owned by the panel.
    std::vector<uint8_t> area(CUIControlTextArea::kRecordSize, 0);
    platform::WriteLE32(area.data(), 5);
    platform::WriteLE16(area.data() + 4, 0);
    platform::WriteLE16(area.data() + 6, 0);
    platform::WriteLE16(area.data() + 8, 38);
    platform::WriteLE16(area.data() + 10, 100);
    std::memcpy(area.data() + 0x0E, "TAFONT", 6);
    platform::WriteLE32(area.data() + 0x2A, 9);
    auto* pArea = new CUIControlTextArea(m_panel.get(), area.data(), 1);
    m_panel->AppendControl(pArea);
    const std::vector<uint8_t> rec = ScrollerRecord(120, 5);
    auto* pBar = new CUIControlScroller(m_panel.get(), rec.data());
    m_panel->AppendControl(pBar);
    ASSERT_EQ(pBar->m_nTextAreaId, 5);

    // The stop hooks end the area's continuous requests, each its own.
    pArea->m_bContinuousUp = 1;
    pArea->m_bContinuousDown = 1;
    pBar->StopScroll(2);
    EXPECT_EQ(pArea->m_bContinuousDown, 0);
    EXPECT_EQ(pArea->m_bContinuousUp, 1);
    pBar->StopScroll(3);
    EXPECT_EQ(pArea->m_bContinuousUp, 1);
    pBar->StopScroll(1);
    EXPECT_EQ(pArea->m_bContinuousUp, 0);

    // Fewer lines than the view holds: a dragged knob goes back to the top
    // on release; with exactly as many it stays where it was dragged.
    pArea->m_nVisibleLines = 3;
    pArea->AddString(CString(), "a", 0xFFFFFF, 0xFFFFFF, -1, FALSE);
    pArea->AddString(CString(), "b", 0xFFFFFF, 0xFFFFFF, -1, FALSE);
    ASSERT_EQ(pArea->GetLineCount(), 2);
    pArea->m_nVisibleLines = 3;
    pBar->m_nKnobPosition = 0;
    pBar->OnLButtonDown(45, 33);
    ASSERT_TRUE(pBar->m_bDragging);
    pBar->OnMouseMove(45, 60);
    EXPECT_EQ(pBar->m_nKnobPosition, 27);
    pBar->OnLButtonUp(45, 60);
    EXPECT_EQ(pBar->m_nKnobPosition, 0);
    m_manager->ReleaseCapture();

    pArea->m_nVisibleLines = 2;
    pBar->m_nKnobPosition = 0;
    pBar->OnLButtonDown(45, 33);
    pBar->OnMouseMove(45, 60);
    pBar->OnLButtonUp(45, 60);
    EXPECT_EQ(pBar->m_nKnobPosition, 27);
    m_manager->ReleaseCapture();
}
