// The layout panel: its record, invalidation and the redraw countdown, the
// drawing pass with its shade, routing to controls, the active states and
// moving.
#include "ui/DkUI.h"

#include "app/CKelvorDravek.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MosaicWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A control that counts its invalidations and draws, and logs its events.
class Probe : public CUIControl {
public:
    // The log is optional: with a null pointer the probe still counts draws and invalidations but
    // records no events.
    Probe(CUILayoutPanel* pPanel, uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
          std::vector<std::string>* pLog = nullptr)
        : CUIControl(pPanel, reinterpret_cast<const uint8_t*>(Record(id, x, y, w, h).data()), FALSE), m_pLog(pLog)
    {
    }
    static std::string Record(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
    {
        return fixtures::LayoutControl(id, x, y, w, h).CommonBytes();
    }
    void Invalidate() override { ++m_invalidations; }
    // The clip is copied at the moment of the call because the panel sets m_rClip for the frame
    // being drawn, and a later frame may replace it.
    void Render(BOOL bForce) override
    {
        ++m_renders;
        m_lastForce = bForce;
        m_lastClip = m_rClip;
    }
    // Stands in for a control with drawing of its own pending; a test switches it through
    // m_needsRender.
    BOOL NeedsRender() override { return m_needsRender; }
    void OnLButtonDown(int32_t x, int32_t y) override { Log("ldown", x, y); }
    void OnLButtonDblClk(int32_t x, int32_t y) override { Log("dbl", x, y); }
    void OnRButtonDown(int32_t x, int32_t y) override { Log("rdown", x, y); }
    void OnMouseMove(int32_t x, int32_t y) override { Log("move", x, y); }
    // Entries read "id:event:x,y" with the coordinates exactly as the panel passed them, so the
    // log shows both the receiver and the conversion.
    void Log(const char* event, int32_t x, int32_t y)
    {
        if (m_pLog != nullptr)
            m_pLog->push_back(std::to_string(m_nID) + ":" + event + ":" + std::to_string(x) + "," +
                              std::to_string(y));
    }

    std::vector<std::string>* m_pLog;
    int m_invalidations = 0;
    int m_renders = 0;
    BOOL m_lastForce = FALSE;
    RECT m_lastClip{};
    BOOL m_needsRender = FALSE;
};

std::string PanelRecord(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    return fixtures::LayoutPanel(id, x, y, w, h).Bytes(0, 0);
}

// The record string dies when this function returns, so the panel must have read what it needs
// from the bytes inside its constructor.
std::unique_ptr<CUILayoutPanel> MakePanel(CUIManager* pManager, uint32_t id, uint16_t x, uint16_t y, uint16_t w,
                                          uint16_t h)
{
    const std::string record = PanelRecord(id, x, y, w, h);
    return std::make_unique<CUILayoutPanel>(pManager, reinterpret_cast<const uint8_t*>(record.data()));
}

// The panel holds the control from here on, and the tests never delete it; the returned pointer is
// good only as long as the panel lives. Controls appended later lie on top of earlier ones.
Probe* AddProbe(CUILayoutPanel& panel, uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                std::vector<std::string>* pLog = nullptr)
{
    auto* probe = new Probe(&panel, id, x, y, w, h, pLog);
    panel.AppendControl(probe);
    return probe;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A 16-bit display mode with a 64 x 48 back buffer (surface 0) and the
// colour-keyed scratch surface the mosaic renderer uses (surface 2).
class BackBufferMode : public dravektest::TestDisplayMode {
public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    BackBufferMode() : TestDisplayMode(16)
    {
        EXPECT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(dravektest::RgbFormat(16), kWidth, kHeight);
        EXPECT_EQ(m_dd->CreateSurface(&desc, &m_table[0], nullptr), DD_OK);
        DDSURFACEDESC scratch = dravektest::OffscreenSurfaceDesc(dravektest::RgbFormat(16), 160, 160);
        EXPECT_EQ(m_dd->CreateSurface(&scratch, &m_table[2], nullptr), DD_OK);
        // Low and high key are the same value, so exactly one colour, full green, is transparent
        // when blitting from the scratch surface.
        DDCOLORKEY key{m_greenMask, m_greenMask};
        m_table[2]->SetColorKey(DDCKEY_SRCBLT, &key);
        // Three slots are announced although slot 1 stays null; the destructor therefore tests
        // each entry before releasing it.
        m_surfaceCount = 3;
        m_surfaces = m_table;
    }
    ~BackBufferMode() override
    {
        // The base class's pointer is taken away before the surfaces go, so nothing that runs
        // after this body can reach a released surface through it. The DirectDraw object is
        // released last, after the surfaces it created.
        m_surfaces = nullptr;
        m_surfaceCount = 0;
        for (LPDIRECTDRAWSURFACE s : m_table)
            if (s != nullptr)
                s->Release();
        m_dd->Release();
    }
    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        nIndex = 2;
        return TRUE;
    }
    // Every pixel set to v.
    void Clear(uint16_t v)
    {
        ForEach([v](uint16_t& p, int, int) { p = v; });
    }
    // Walks the whole locked surface to find one pixel. A coordinate outside 64 x 48 matches
    // nothing and gives 0, which looks the same as black, so callers must stay inside.
    uint16_t Pixel(int x, int y)
    {
        uint16_t v = 0;
        ForEach([&](uint16_t& p, int px, int py) {
            if (px == x && py == y)
                v = p;
        });
        return v;
    }

private:
    // Must return void because ASSERT_EQ leaves the function with a plain return. If the lock
    // fails, f is never called and the caller goes on.
    template <class F>
    void ForEach(F f)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // The pitch is in bytes and may be larger than 64 * 2, so the row is stepped on a byte
        // pointer and only then indexed as 16-bit pixels.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                f(reinterpret_cast<uint16_t*>(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch)[x], x, y);
        m_table[0]->Unlock(nullptr);
    }

    LPDIRECTDRAW m_dd = nullptr;
    LPDIRECTDRAWSURFACE m_table[3] = {};
};

// ---- Record and state -----------------------------------------------------------------

TEST(UILayoutPanel, RecordFieldsAndTheBackgroundFlag)
{
    fixtures::LayoutPanel record(0x01020304, 300, 200, 640, 480);
    record.background = "NOSUCH";
    for (const uint16_t flag : {0, 2, 1}) {
        record.backgroundFlag = flag;
        const std::string bytes = record.Bytes(3, 9);
        CUILayoutPanel panel(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()));
        EXPECT_EQ(panel.m_nID, 0x01020304u);
        EXPECT_EQ(panel.GetPosition().x, 300);
        EXPECT_EQ(panel.GetPosition().y, 200);
        EXPECT_EQ(panel.GetWidth(), 640);
        EXPECT_EQ(panel.GetHeight(), 480);
        EXPECT_TRUE(panel.m_bVisible && panel.m_bEnabled && panel.m_bActive);
        // Without a resource manager no name resolves; the panel simply has
        // no background.
        EXPECT_FALSE(panel.HasBackground()) << flag;
        // Drawing a panel without a background skips the background steps.
        panel.InvalidateRect(nullptr);
        panel.Render();
        // The invalidation sets the countdown to 2 and one Render takes it to 1, so frames are
        // counted even when there is no background to draw.
        EXPECT_EQ(panel.m_nRedrawCountdown.load(), 1);
    }
}

TEST(UILayoutPanel, VisibilityEnabledAndActiveStatesReachTheControls)
{
    auto panel = MakePanel(nullptr, 3, 0, 0, 100, 100);
    Probe* a = AddProbe(*panel, 1, 0, 0, 10, 10);
    Probe* b = AddProbe(*panel, 2, 20, 0, 10, 10);

    // SetVisible returns the previous state: TRUE on this call and FALSE on the next. The new
    // state is copied into the controls, which is why IsOver then fails for a point inside control
    // a.
    EXPECT_TRUE(panel->SetVisible(FALSE));
    EXPECT_FALSE(a->m_bVisible || b->m_bVisible);
    EXPECT_FALSE(a->IsOver(POINT{5, 5}));
    EXPECT_FALSE(panel->SetVisible(TRUE));
    EXPECT_TRUE(a->m_bVisible && b->m_bVisible);

    // SetActive with the current value does nothing, not even a redraw.
    panel->SetActive(TRUE);
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 0);

    // Deactivating also switches inactive drawing on. A disabled panel without it ignores
    // invalidations, so the countdown of 2 below depends on that flag being set first.
    panel->SetActive(FALSE);
    EXPECT_FALSE(panel->m_bEnabled);
    EXPECT_TRUE(panel->m_bInactiveRender);
    EXPECT_FALSE(a->m_bActive);
    EXPECT_TRUE(a->m_bInactiveRender && b->m_bInactiveRender);
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 2);

    panel->SetActive(TRUE);
    EXPECT_TRUE(panel->m_bEnabled && a->m_bActive);
    EXPECT_FALSE(a->m_bInactiveRender);

    EXPECT_EQ(panel->GetControl(2), b);
    EXPECT_EQ(panel->GetControl(9), nullptr);
}

TEST(UILayoutPanel, AddControlSkipsNullRecordsAndRecordsWithoutAClass)
{
    // Panel 1235 of the world layout has no controls but captions.
    CUIManager manager;
    // The name is set by hand and no layout is loaded; the name together with the panel id is what
    // selects the rule for this panel.
    manager.m_cResName = CResourceName("GUIWORLD");
    auto panel = MakePanel(&manager, 1235, 0, 0, 100, 100);
    panel->AddControl(nullptr);
    const std::string ordinary = Probe::Record(5, 0, 0, 10, 10);
    panel->AddControl(reinterpret_cast<const uint8_t*>(ordinary.data()));
    // AppendControl has to drop a null control just as AddControl drops a null record, or the list
    // would not stay empty.
    panel->AppendControl(nullptr);
    EXPECT_TRUE(panel->m_lControls.IsEmpty());
}

// ---- Invalidation and drawing -------------------------------------------------------------

TEST(UILayoutPanel, InvalidationsUniteAndAreDrawnInTheNextTwoFrames)
{
    auto panel = MakePanel(nullptr, 3, 100, 200, 100, 80);
    Probe* inside = AddProbe(*panel, 1, 10, 10, 20, 20);
    Probe* outside = AddProbe(*panel, 2, 70, 50, 20, 20);

    const RECT first{12, 14, 15, 16};
    const RECT second{20, 5, 25, 8};
    panel->InvalidateRect(&first);
    panel->InvalidateRect(&second);
    // The union takes the smaller left and top and the larger right and bottom: min(12, 20),
    // min(14, 5), max(15, 25), max(16, 8). Dirty rectangles are relative to the panel and include
    // their last column and row.
    EXPECT_TRUE(SameRect(panel->m_rDirty, RECT{12, 5, 25, 16}));
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 2);

    // On screen the dirty area is 112,205 to 126,217 with exclusive ends, and the control covers
    // 110,210 to 130,230. Their intersection raises the top from 205 to 210 and keeps the other
    // three sides.
    panel->Render();
    EXPECT_EQ(inside->m_renders, 1);
    EXPECT_TRUE(inside->m_lastForce);
    // The clip is the screen dirty rectangle within the control (exclusive
    // right and bottom).
    EXPECT_TRUE(SameRect(inside->m_lastClip, RECT{112, 210, 126, 217}));
    EXPECT_EQ(outside->m_renders, 0);
    panel->Render();
    // The third call finds the countdown at 0 and draws nothing, so the control stays at two
    // draws.
    panel->Render();
    EXPECT_EQ(inside->m_renders, 2);
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 0);

    // A new invalidation after the countdown starts from an empty rectangle.
    const RECT third{80, 60, 81, 61};
    panel->InvalidateRect(&third);
    // Had the old rectangle survived, the union would be 12,5,81,61 and the first control would be
    // drawn again as well.
    EXPECT_TRUE(SameRect(panel->m_rDirty, third));
    panel->Render();
    EXPECT_EQ(outside->m_renders, 1);
    EXPECT_EQ(inside->m_renders, 2);

    // A control with its own drawing pending draws every frame, clipped to
    // itself, and is told whether the background was redrawn.
    outside->m_needsRender = TRUE;
    // The first of these frames is still the second one of the last invalidation; the next has
    // nothing dirty. That is why the count grows by two but the last force value is FALSE.
    panel->Render();
    panel->Render();
    EXPECT_EQ(outside->m_renders, 3);
    EXPECT_FALSE(outside->m_lastForce);
    EXPECT_TRUE(SameRect(outside->m_lastClip, RECT{170, 250, 190, 270}));
}

TEST(UILayoutPanel, InvalidatingAHiddenOrDeafPanelChangesNothing)
{
    auto panel = MakePanel(nullptr, 3, 0, 0, 50, 50);
    panel->SetVisible(FALSE);
    // Null stands for the whole panel. The request is dropped and not kept for later: showing the
    // panel again leaves the countdown at 0.
    panel->InvalidateRect(nullptr);
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 0);

    panel->SetVisible(TRUE);
    panel->SetEnabled(FALSE);
    panel->InvalidateRect(nullptr);
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 0);
    // Drawn while inactive, it takes the invalidation.
    panel->SetInactiveRender(TRUE);
    panel->InvalidateRect(nullptr);
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 2);
    EXPECT_TRUE(SameRect(panel->m_rDirty, RECT{0, 0, 49, 49}));
}

TEST(UILayoutPanelDeathTest, RectangleOutsideThePanelIsAnAssertionFailure)
{
    // The threadsafe style runs the test binary afresh for the child process, which matters when
    // other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto panel = MakePanel(nullptr, 3, 0, 0, 50, 50);
    // The panel is 50 wide, so its last valid column is 49; a right edge of 50 is one too far,
    // since the edge is inclusive.
    const RECT past{40, 40, 50, 45};
    // Exit code 3 is what the Microsoft C runtime's abort ends a process with.
    EXPECT_EXIT(panel->InvalidateRect(&past), ::testing::ExitedWithCode(3), "");
}

TEST(UILayoutPanel, WorldPanelOneRedrawsFiveFramesAndInvalidatesItsControls)
{
    auto app = std::make_unique<CKelvorDravek>();
    app->m_pScreenWorld = new CZvVtxScreenWorld;
    CUIManager* world = &app->m_pScreenWorld->m_manager;
    CUIManager other;

    struct Case {
        CUIManager* manager;
        uint32_t id;
        int16_t countdown;
        int invalidations;
    };
    // The special treatment needs both the world screen's own manager and id 1. The other two rows
    // change one of these each and fall back to two frames without invalidating the controls.
    for (const Case& c : {Case{world, 1, 5, 1}, Case{world, 2, 2, 0}, Case{&other, 1, 2, 0}}) {
        auto panel = MakePanel(c.manager, c.id, 0, 0, 50, 50);
        Probe* probe = AddProbe(*panel, 1, 0, 0, 10, 10);
        panel->InvalidateRect(nullptr);
        EXPECT_EQ(panel->m_nRedrawCountdown.load(), c.countdown) << c.id;
        EXPECT_EQ(probe->m_invalidations, c.invalidations) << c.id;
        // A part of the panel does not invalidate the controls.
        const RECT part{0, 0, 1, 1};
        panel->InvalidateRect(&part);
        EXPECT_EQ(probe->m_invalidations, c.invalidations) << c.id;
        int frames = 0;
        // The limit of 10 ends the loop if the countdown never falls, so a fault fails the count
        // below and does not hang the test.
        while (panel->m_nRedrawCountdown.load() > 0 && frames < 10) {
            panel->Render();
            ++frames;
        }
        EXPECT_EQ(frames, c.countdown);
    }
}

TEST(UILayoutPanel, InactivePanelIsDrawnThenShadedWithAStipple)
{
    BackBufferMode mode;
    mode.Clear(0xFFFF);
    auto panel = MakePanel(nullptr, 3, 10, 8, 12, 10);
    // The panel has no manager, so the test supplies the display mode itself. The shade goes
    // through it even though this panel has no background picture.
    panel->m_background.m_pDisplayMode = &mode;
    Probe* probe = AddProbe(*panel, 1, 0, 0, 12, 10);

    // An active panel is not shaded.
    panel->InvalidateRect(nullptr);
    panel->Render();
    EXPECT_EQ(mode.Pixel(10, 8), 0xFFFF);

    // Deactivating invalidates the panel by itself, so the following Render draws the control a
    // second time and then shades over it.
    panel->SetActive(FALSE);
    panel->Render();
    EXPECT_EQ(probe->m_renders, 2);
    int black = 0;
    int white = 0;
    for (int y = 8; y < 8 + 9; ++y)
        for (int x = 10; x < 10 + 11; ++x) {
            const uint16_t p = mode.Pixel(x, y);
            black += p == 0;
            white += p == 0xFFFF;
            // A checkerboard: a pixel differs from its right-hand neighbour
            // and its neighbour below inside the shade.
            if (x + 1 < 10 + 11) {
                EXPECT_NE(p, mode.Pixel(x + 1, y)) << x << "," << y;
            }
            if (y + 1 < 8 + 9) {
                EXPECT_NE(p, mode.Pixel(x, y + 1)) << x << "," << y;
            }
        }
    // The loop covers 11 x 9 = 99 pixels, and a checkerboard splits them 50 to 49. The neighbour
    // tests alone do not tie the colours to black and white; these two counts do.
    EXPECT_GT(black, 40);
    EXPECT_GT(white, 40);
    // Nothing outside the panel is touched.
    EXPECT_EQ(mode.Pixel(9, 8), 0xFFFF);
    EXPECT_EQ(mode.Pixel(10, 7), 0xFFFF);
    // 22,18 is the first pixel diagonally past the panel, at 10 + 12 and 8 + 10; the two checks
    // above take the pixels just left of it and just over it.
    EXPECT_EQ(mode.Pixel(22, 18), 0xFFFF);

    // The second frame of the invalidation shades again; a frame in which
    // nothing is drawn does not.
    panel->Render();
    EXPECT_EQ(panel->m_nRedrawCountdown.load(), 0);
    mode.Clear(0xFFFF);
    panel->Render();
    // Two neighbours are read because a stipple would blacken one of them whichever way the
    // pattern starts.
    EXPECT_EQ(mode.Pixel(10, 8), 0xFFFF);
    EXPECT_EQ(mode.Pixel(11, 8), 0xFFFF);
}

TEST(UILayoutPanel, BackgroundIsRedrawnOnlyUnderTheDirtyRectangleAndUnderPendingControls)
{
    fixtures::TempFolder dir(/*enter=*/true);
    // The picture has the panel's own size, 40 x 30, so it has a pixel for each place the test
    // looks at. The mask 0x3F3F3F keeps each colour channel at 63 or less.
    fixtures::MosaicWriter mosaic(40, 30, 16);
    // Dark colours only: never the white of the cleared screen nor the
    // colour key.
    mosaic.FillPattern().SetAllPalettes([](uint32_t n, uint32_t i) { return ((n * 0x102030u) + i) & 0x3F3F3Fu; });
    dir.WriteFile("override/PANELBG.mos", mosaic.Bytes());
    // The key table names only GONE, so PANELBG can be found through the override folder alone.
    dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                    .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                    .Bytes());
    auto app = std::make_unique<CKelvorDravek>();
    ASSERT_TRUE(app->m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(app->m_dimm.LoadKeyTable(".\\Dravek.key"));
    app->m_dimm.SetMemoryBudget(100000000);

    BackBufferMode mode;
    mode.Clear(0xFFFF);
    fixtures::LayoutPanel record(3, 8, 6, 40, 30);
    record.backgroundFlag = 1;
    record.background = "PANELBG";
    const std::string bytes = record.Bytes(0, 0);
    auto panel = std::make_unique<CUILayoutPanel>(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()));
    ASSERT_TRUE(panel->HasBackground());
    panel->m_background.m_pDisplayMode = &mode;

    // With the panel at 8,6 this is columns 13 to 22 and rows 11 to 15 on screen, both ends
    // included. Those 50 pixels must change and the rest of the panel must stay white.
    const RECT dirty{5, 5, 14, 9};
    panel->InvalidateRect(&dirty);
    panel->Render();
    for (int y = 6; y < 6 + 30; ++y)
        for (int x = 8; x < 8 + 40; ++x) {
            const bool inside = x >= 13 && x <= 22 && y >= 11 && y <= 15;
            EXPECT_EQ(mode.Pixel(x, y) != 0xFFFF, inside) << x << "," << y;
        }

    // A control that draws on its own with background redraw gets the
    // background under it in a frame with nothing dirty.
    auto* pending = new Probe(panel.get(), 1, 30, 20, 4, 3);
    pending->m_bBackgroundRedraw = 1;
    pending->m_needsRender = TRUE;
    panel->AppendControl(pending);
    // This frame uses up the second count of the dirty rectangle. Only then does the cleared
    // screen below show what a pending control causes by itself.
    panel->Render();
    ASSERT_EQ(panel->m_nRedrawCountdown.load(), 0);
    mode.Clear(0xFFFF);
    panel->Render();
    EXPECT_EQ(pending->m_renders, 2);
    // The control covers 38 to 41 by 26 to 28 on screen. Its first and last pixels are painted, 42
    // is one column too far, and 13,11 shows that the earlier dirty area is not painted again.
    EXPECT_NE(mode.Pixel(38, 26), 0xFFFF);
    EXPECT_NE(mode.Pixel(41, 28), 0xFFFF);
    EXPECT_EQ(mode.Pixel(42, 28), 0xFFFF);
    EXPECT_EQ(mode.Pixel(13, 11), 0xFFFF);
    // The panel goes first, while the display mode it points to and the app still exist.
    panel.reset();
}

// ---- Routing ------------------------------------------------------------------------------

TEST(UILayoutPanel, EventsGoToTheTopmostControlUnderThePoint)
{
    std::vector<std::string> log;
    auto panel = MakePanel(nullptr, 3, 100, 100, 100, 100);
    AddProbe(*panel, 1, 0, 0, 50, 50, &log);
    Probe* top = AddProbe(*panel, 2, 20, 20, 50, 50, &log);

    // Less the panel's corner this is 30,30, inside both controls, and the later one wins. 110,110
    // hits only the first; 169 is the last column and row of the second, so 170 reaches nothing
    // and the double click leaves no entry.
    panel->OnLButtonDown(POINT{130, 130});
    panel->OnLButtonDown(POINT{110, 110});
    panel->OnRButtonDown(POINT{169, 169});
    panel->OnLButtonDblClk(POINT{170, 170});
    EXPECT_EQ(log, (std::vector<std::string>{"2:ldown:30,30", "1:ldown:10,10", "2:rdown:69,69"}));

    // Moves reach only controls that want them, in a panel that holds one.
    log.clear();
    // Four moves, one entry: at first no control wants moves, then the control does but the
    // panel's flag is unset, then both are set, and last the point lies over the control that
    // never asked.
    panel->OnMouseMove(POINT{130, 130});
    top->m_bWantsMouseMove = 1;
    panel->OnMouseMove(POINT{130, 130});
    panel->m_bHasMouseMove = 1;
    panel->OnMouseMove(POINT{130, 130});
    panel->OnMouseMove(POINT{110, 110});
    EXPECT_EQ(log, (std::vector<std::string>{"2:move:30,30"}));

    // A disabled panel takes nothing.
    log.clear();
    panel->SetEnabled(FALSE);
    panel->OnLButtonDown(POINT{130, 130});
    panel->OnMouseMove(POINT{130, 130});
    EXPECT_TRUE(log.empty());
}

// ---- Draw modes and moving ----------------------------------------------------------------

TEST(UILayoutPanel, DrawModesAndAlphaGoToThePanelTheControlsOrBoth)
{
    auto panel = MakePanel(nullptr, 3, 0, 0, 50, 50);
    Probe* probe = AddProbe(*panel, 1, 0, 0, 10, 10);

    // The first argument picks the target: 0 the panel, 1 the controls, -1 both. The mode is the
    // caller's kind, so 1 is stored as 2 while the controls keep their initial 1.
    panel->SetDrawMode(0, 1);
    EXPECT_EQ(panel->GetDrawMode(0).m_nMode, 2);
    EXPECT_EQ(panel->GetDrawMode(1).m_nMode, 1);
    EXPECT_EQ(probe->m_drawMode.m_nMode, 1);
    // The panel's SetAlpha hands back the value it was given, 300, unlike the draw-mode record's,
    // which returns the limited one. The stored alpha is 255 for the panel and -1 for the
    // controls, whose mode ignores alpha.
    EXPECT_EQ(panel->SetAlpha(-1, 300), 300);
    EXPECT_EQ(panel->GetAlpha(0), 255);
    EXPECT_EQ(panel->m_background.m_translucency, 255);
    EXPECT_EQ(panel->GetAlpha(1), -1);
    EXPECT_EQ(probe->m_drawMode.m_nAlpha, -1);
    panel->SetAlpha(0, 100);
    EXPECT_EQ(panel->m_background.m_translucency, 100);

    panel->SetDrawMode(-1, 3);
    panel->SetAlpha(1, -5);
    EXPECT_EQ(panel->GetAlpha(1), 0);
    EXPECT_EQ(probe->m_drawMode.m_nAlpha, 0);
    // Both records hold mode 3 by now, so this shows that an index other than 0 and 1 still yields
    // a record, not which of the two it is.
    EXPECT_EQ(panel->GetDrawMode(7).m_nMode, 3);
}

TEST(UILayoutPanel, MovesAreClampedToTheWidenedBounds)
{
    auto panel = MakePanel(nullptr, 3, 0, 0, 21, 11);
    // The bounds grow by half the panel's size on each side, 21 / 2 = 10 and 11 / 2 = 5, so the
    // panel's centre can reach the edges of the given rectangle.
    panel->SetMoveBounds(RECT{100, 100, 300, 200});
    EXPECT_TRUE(SameRect(panel->GetMoveBounds(), RECT{90, 95, 310, 205}));
    EXPECT_TRUE(SameRect(panel->m_rGivenBounds, RECT{100, 100, 300, 200}));

    struct Case {
        POINT to;
        BOOL clamped;
        POINT at;
    };
    // A move counts as unclamped while the panel fits entirely: 289 + 21 = 310 and 194 + 11 = 205.
    // At 290 the result is already TRUE though the position stays 290; the position itself is
    // limited to the bounds' edges, so 400,300 ends at 310,205.
    for (const Case& c : {Case{{90, 95}, FALSE, {90, 95}}, Case{{289, 194}, FALSE, {289, 194}},
                          Case{{290, 100}, TRUE, {290, 100}}, Case{{400, 300}, TRUE, {310, 205}},
                          Case{{-5, 50}, TRUE, {90, 95}}}) {
        EXPECT_EQ(panel->MoveTo(c.to), c.clamped) << c.to.x << "," << c.to.y;
        EXPECT_EQ(panel->GetPosition().x, c.at.x);
        EXPECT_EQ(panel->GetPosition().y, c.at.y);
    }
    // The same halves are taken off the centre: 200 - 10 = 190 and 150 - 5 = 145.
    EXPECT_FALSE(panel->MoveCentreTo(POINT{200, 150}));
    EXPECT_EQ(panel->GetPosition().x, 190);
    EXPECT_EQ(panel->GetPosition().y, 145);
}

} // namespace
