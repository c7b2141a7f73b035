// The push-button family: pressing, dragging and clicking through the panel
// manager, the mouse-button mask, enabling, text wrapping, drawing of the
// frame and the text, the toggle, repeat, picture and animated buttons, and
// frames that cannot be drawn.
//
// The application object holds a current screen whose display mode has one
// 16-bit back buffer (surface 0) of 200 x 100 pixels. The cell animations
// are loose files of ".\override\" named in a key file.

#include "app/CKelvorDravek.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"
#include "ui/VtxCursor.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"
#include "util/ByteOrder.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

constexpr int kW = 200;
constexpr int kH = 100;
constexpr DWORD kSentinel = 0x1234;

// Palette indices of the button frames and their colours.
constexpr uint8_t kNormalIndex = 10, kPressedIndex = 11, kUnusedIndex = 12, kDisabledIndex = 13;
constexpr uint32_t kNormalRGB = 0xFF0000, kPressedRGB = 0x00FF00, kUnusedRGB = 0x808080, kDisabledRGB = 0x0000FF;
constexpr uint8_t kInk = 255; // the glyphs' index: the font's first colour

// Font glyphs: letters 6 wide, the blank 4; code 1 is 8 high (the line
// height), code 2 is 10 high (the baseline); every glyph stands on its
// baseline (centre at its last row).
constexpr int kLetter = 6;
constexpr int kBlank = 4;

std::string FontBytes()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    for (int code = 1; code <= 127; ++code) {
        const uint16_t width = code == ' ' ? kBlank : kLetter;
        const uint16_t height = code == 2 ? 10 : 8;
        const uint8_t ink = code == ' ' ? 0 : kInk;
        glyphs.push_back({uint8_t(code), width, height, 0, int16_t(height - 1), std::vector<uint8_t>(size_t(width * height), ink)});
    }
    fixtures::CellAnimWriter w = fixtures::CellAnimWriter::Font(glyphs);
    std::vector<uint32_t> palette(256, 0);
    palette[kInk] = 0xFFFFFF;
    w.SetPalette(palette);
    return w.Bytes();
}

// A cell animation whose cycle 0 plays one solid frame w x h per index.
std::string SolidFrames(const std::vector<uint8_t>& indices, uint16_t w, uint16_t h)
{
    fixtures::CellAnimWriter a;
    std::vector<uint32_t> palette(256, 0);
    palette[kNormalIndex] = kNormalRGB;
    palette[kPressedIndex] = kPressedRGB;
    palette[kUnusedIndex] = kUnusedRGB;
    palette[kDisabledIndex] = kDisabledRGB;
    a.SetPalette(palette);
    std::vector<uint16_t> frames;
    for (uint8_t index : indices)
        frames.push_back(uint16_t(a.AddFrame(w, h, 0, 0, std::vector<uint8_t>(size_t(w) * h, index), false)));
    a.AddCycle(frames);
    return a.Bytes();
}

// A cell animation whose only frame's data lie outside the file.
std::string BrokenFrame()
{
    fixtures::CellAnimWriter a;
    a.AddFrameEntryRaw(8, 4, 0, 0, 0x80000000u | 0x00FFFFF0u);
    a.AddCycle({0});
    return a.Bytes();
}

// A push-button record: the control at (x, y) in its panel, w x h, drawn
// from "BTN" cycle 0 with frames 0 (normal), 1 (pressed), 3 (disabled).
std::vector<uint8_t> ButtonRecord(uint32_t id, int x, int y, int w, int h, const char* cell = "BTN")
{
    std::vector<uint8_t> r(CUIControlPushButton::kRecordSize, 0);
    platform::WriteLE32(&r[0], id);
    platform::WriteLE16(&r[4], uint16_t(x));
    platform::WriteLE16(&r[6], uint16_t(y));
    platform::WriteLE16(&r[8], uint16_t(w));
    platform::WriteLE16(&r[10], uint16_t(h));
    for (size_t i = 0; cell[i] != 0 && i < 8; ++i)
        r[0x0E + i] = uint8_t(cell[i]);
    platform::WriteLE16(&r[0x16], 0);
    platform::WriteLE16(&r[0x18], 0);
    platform::WriteLE16(&r[0x1A], 1);
    platform::WriteLE16(&r[0x1C], 2);
    platform::WriteLE16(&r[0x1E], 3);
    return r;
}

std::vector<uint8_t> PanelRecord(uint32_t id, int x, int y, int w, int h)
{
    std::vector<uint8_t> r(CUILayoutPanel::kRecordSize, 0);
    platform::WriteLE32(&r[0], id);
    platform::WriteLE16(&r[4], uint16_t(x));
    platform::WriteLE16(&r[6], uint16_t(y));
    platform::WriteLE16(&r[8], uint16_t(w));
    platform::WriteLE16(&r[10], uint16_t(h));
    return r;
}

// Every sound a button asked for, in order.
std::vector<std::string> g_sounds;
void RecordSound(const char* szSound) { g_sounds.emplace_back(szSound); }

// Buttons that count what reaches their click operations.
class CountingButton : public CUIControlPushButton {
public:
    CountingButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, BYTE nMask)
        : CUIControlPushButton(pPanel, pRecord, nMask, FALSE)
    {
    }
    void OnLButtonClick(int32_t, int32_t) override { ++m_nLeftClicks; }
    void OnLButtonDoubleClick(int32_t, int32_t) override { ++m_nDoubleClicks; }
    void OnRButtonClick(int32_t, int32_t) override { ++m_nRightClicks; }
    int m_nLeftClicks = 0;
    int m_nDoubleClicks = 0;
    int m_nRightClicks = 0;
};

class CountingRepeatButton : public CUIControlRepeatButton {
public:
    using CUIControlRepeatButton::CUIControlRepeatButton;
    void OnHeld() override { ++m_nHeld; }
    int m_nHeld = 0;
};

using ButtonMode = uitest::TableMode<1>;

class PushButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        m_app->m_pVtxCursor = new CVtxCursor;

        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        uitest::ShowScreen(*m_app, m_mode, m_screen);
        WritePixels(m_back, [](int, int) { return kSentinel; });

        fixtures::CellAnimWriter badSignature;
        badSignature.AddFrame(8, 4, 0, 0, std::vector<uint8_t>(32, kNormalIndex), false);
        badSignature.AddCycle({0});
        badSignature.SetSignature("XXXX", "V1  ");
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(
            m_dir, *m_app,
            {{"FONTDLG", 1000, "fontdlg.bam", FontBytes()},
             {"BTN", 1000, "btn.bam", SolidFrames({kNormalIndex, kPressedIndex, kUnusedIndex, kDisabledIndex}, 40, 20)},
             {"ANIM", 1000, "anim.bam", SolidFrames({kNormalIndex, kPressedIndex, kDisabledIndex}, 10, 10)},
             {"ONE", 1000, "one.bam", SolidFrames({kPressedIndex}, 10, 10)},
             {"PIC", 1000, "pic.bam", SolidFrames({kDisabledIndex}, 6, 5)},
             {"BROKEN", 1000, "broken.bam", BrokenFrame()},
             {"BADSIG", 1000, "badsig.bam", badSignature.Bytes()}}));

        // One panel at (20, 30), 150 x 60, loaded into the manager.
        m_manager = std::make_unique<CUIManager>();
        m_manager->m_bLoaded = TRUE;
        const std::vector<uint8_t> panel = PanelRecord(7, 20, 30, 150, 60);
        m_panel = new CUILayoutPanel(m_manager.get(), panel.data());
        m_manager->AddPanel(m_panel);
        g_sounds.clear();
        g_pfnInterfaceSoundListener.store(&RecordSound);
    }
    void TearDown() override
    {
        g_pfnInterfaceSoundListener.store(nullptr);
        m_manager.reset();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
        m_screen.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }

    // A button of the panel at (10, 5), 40 x 20: screen pixels (30, 35) to
    // (69, 54).
    template <class T, class... Args>
    T* Add(Args... args)
    {
        const std::vector<uint8_t> rec = ButtonRecord(3, 10, 5, 40, 20);
        T* p = new T(m_panel, rec.data(), args...);
        m_panel->AppendControl(p);
        return p;
    }

    DWORD Pixel(int x, int y)
    {
        const std::vector<DWORD> px = ReadPixels(m_back);
        return px[size_t(y * kW + x)];
    }
    DWORD Rgb(uint32_t rgb) { return Pack(k565, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
    bool Untouched()
    {
        for (DWORD p : ReadPixels(m_back))
            if (p != kSentinel)
                return false;
        return true;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    ButtonMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    std::unique_ptr<CUIManager> m_manager;
    CUILayoutPanel* m_panel = nullptr;
};

} // namespace

// ===== Pressing, dragging and clicking ======================================================

TEST_F(PushButtons, PressDragOffAndReleaseGivesNoClick)
{
    CountingButton* b = Add<CountingButton>(BYTE(1));
    m_manager->OnLButtonDown(35, 40);
    EXPECT_EQ(m_manager->GetCaptureControl(), b);
    EXPECT_TRUE(b->m_bPressed);
    EXPECT_EQ(b->m_cellImage.GetFrame(), 1);
    EXPECT_EQ(m_manager->m_bCounting, 0);
    EXPECT_EQ(m_manager->m_nHeldBackId, 3);
    EXPECT_EQ(g_sounds, std::vector<std::string>{"INT_10"});

    m_manager->OnMouseMove(100, 40); // off the button, still in the panel
    EXPECT_FALSE(b->m_bPressed);
    EXPECT_EQ(b->m_cellImage.GetFrame(), 0);
    m_manager->OnLButtonUp(100, 40);
    EXPECT_EQ(b->m_nLeftClicks, 0);
    EXPECT_EQ(m_manager->GetCaptureControl(), nullptr);
    EXPECT_EQ(g_sounds.size(), 1u);
}

TEST_F(PushButtons, DragBackOnBeforeReleasingGivesOneClickAndThePressSoundAgain)
{
    CountingButton* b = Add<CountingButton>(BYTE(1));
    m_manager->OnLButtonDown(35, 40);
    m_manager->OnMouseMove(5, 5);   // off the panel altogether
    m_manager->OnMouseMove(6, 5);   // a second move off does nothing more
    m_manager->OnMouseMove(69, 54); // back on, its last pixel
    EXPECT_TRUE(b->m_bPressed);
    EXPECT_EQ(b->m_cellImage.GetFrame(), 1);
    m_manager->OnMouseMove(68, 54); // moving on the button changes nothing
    m_manager->OnLButtonUp(68, 54);
    EXPECT_EQ(b->m_nLeftClicks, 1);
    EXPECT_EQ(b->m_cellImage.GetFrame(), 0);
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"INT_10", "INT_10"}));
}

TEST_F(PushButtons, TheMouseButtonMaskChoosesTheButtonsThatClick)
{
    struct Case {
        BYTE mask;
        int left, right;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {1, 1, 0, {"INT_10"}},
        {2, 0, 1, {"INT_09"}},
        {3, 1, 1, {"INT_10", "INT_09"}},
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mask));
        g_sounds.clear();
        CountingButton* b = Add<CountingButton>(c.mask);
        m_manager->OnLButtonDown(40, 40);
        m_manager->OnLButtonUp(40, 40);
        m_manager->OnRButtonDown(40, 40);
        m_manager->OnRButtonUp(40, 40);
        m_manager->OnLButtonDblClk(40, 40);
        EXPECT_EQ(b->m_nLeftClicks, c.left);
        EXPECT_EQ(b->m_nRightClicks, c.right);
        EXPECT_EQ(b->m_nDoubleClicks, c.left);
        EXPECT_EQ(g_sounds, c.sounds);
        EXPECT_EQ(m_manager->GetCaptureControl(), nullptr);
        m_panel->m_lControls.RemoveAll();
        delete b;
    }
}

TEST_F(PushButtons, ADisabledButtonShowsItsDisabledFrameAndTakesNoPress)
{
    CountingButton* b = Add<CountingButton>(BYTE(3));
    b->SetEnabled(FALSE);
    EXPECT_FALSE(b->m_bActive);
    EXPECT_TRUE(b->m_bInactiveRender);
    EXPECT_EQ(b->m_cellImage.GetFrame(), 3);
    EXPECT_TRUE(b->NeedsRender());
    m_manager->OnLButtonDown(40, 40);
    m_manager->OnLButtonUp(40, 40);
    m_manager->OnRButtonDown(40, 40);
    EXPECT_EQ(b->m_nLeftClicks, 0);
    EXPECT_EQ(m_manager->GetCaptureControl(), nullptr);
    EXPECT_TRUE(g_sounds.empty());
    // The manager's release handler leaves it disabled-looking.
    b->KillFocus();
    EXPECT_EQ(b->m_cellImage.GetFrame(), 3);

    b->SetEnabled(TRUE);
    EXPECT_TRUE(b->m_bActive);
    EXPECT_FALSE(b->m_bInactiveRender);
    EXPECT_EQ(b->m_cellImage.GetFrame(), 0);
    // Enabling an enabled button does not redraw.
    b->m_nRedrawCountdown.store(0);
    b->SetEnabled(TRUE);
    EXPECT_FALSE(b->NeedsRender());
}

// ===== Text ==================================================================================

TEST_F(PushButtons, TextIsWrappedToTheButtonWidth)
{
    struct Case {
        const char* text;
        int width;
        const char* wrapped;
        int lines;
    };
    // Letters are 6 pixels, the blank 4; a line holds what fits in
    // width - 1 less 4 pixels.
    const Case cases[] = {
        {"aa bb", 40, "aa bb", 1},
        {"aa bb", 30, "aa\nbb", 2},
        {"aaaaaaaaaa", 30, "aaaa\naaaa\naa", 3},   // a long word is cut
        {"a\n\nb", 40, "a\nb", 2},                   // two line feeds: one break
        {"  a \r\n b  ", 40, "a\nb", 2},
        {"", 40, "", 1},
        {"ab", 5, "a\nb", 3},                        // narrower than a letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<uint8_t> rec = ButtonRecord(1, 0, 0, c.width, 20);
        CUIControlPushButton b(m_panel, rec.data(), 1, FALSE);
        b.SetText(c.text);
        EXPECT_STREQ((LPCSTR)b.m_sText, c.wrapped);
        EXPECT_EQ(b.m_nLineCount, c.lines);
    }

    // Without the wrap flag the text stays as it is.
    const std::vector<uint8_t> rec = ButtonRecord(1, 0, 0, 30, 20);
    CUIControlPushButton b(m_panel, rec.data(), 1, FALSE);
    b.m_nTextFlags = 0;
    b.SetText("aa bb cc\ndd");
    EXPECT_STREQ((LPCSTR)b.m_sText, "aa bb cc\ndd");
    EXPECT_EQ(b.m_nLineCount, 1);
    b.m_nTextFlags = CUIControlPushButton::TextFlagWrap;
    b.SetText("aa bb");
    EXPECT_STREQ((LPCSTR)b.GetText(), "aabb");
}

TEST_F(PushButtons, OnlyAChangedTextRedrawsTheButtonAndThePanel)
{
    CountingButton* b = Add<CountingButton>(BYTE(1));
    b->SetText("go");
    EXPECT_TRUE(b->NeedsRender());
    EXPECT_EQ(m_panel->m_nRedrawCountdown.load(), 2);
    EXPECT_EQ(m_panel->m_rDirty.left, 10);
    EXPECT_EQ(m_panel->m_rDirty.top, 5);
    EXPECT_EQ(m_panel->m_rDirty.right, 49);
    EXPECT_EQ(m_panel->m_rDirty.bottom, 24);
    b->m_nRedrawCountdown.store(0);
    m_panel->m_nRedrawCountdown.store(0);
    b->SetText("go");
    EXPECT_FALSE(b->NeedsRender());
    EXPECT_EQ(m_panel->m_nRedrawCountdown.load(), 0);
}

// ===== Drawing ===============================================================================

TEST_F(PushButtons, RenderDrawsTheFrameOverTheRectangleForTwoFrames)
{
    CountingButton* b = Add<CountingButton>(BYTE(1));
    b->Render(FALSE); // nothing to draw yet
    EXPECT_TRUE(Untouched());

    b->Invalidate();
    b->Render(FALSE);
    EXPECT_EQ(Pixel(30, 35), Rgb(kNormalRGB));
    EXPECT_EQ(Pixel(69, 54), Rgb(kNormalRGB));
    EXPECT_EQ(Pixel(70, 54), kSentinel);
    EXPECT_EQ(Pixel(29, 35), kSentinel);
    EXPECT_EQ(Pixel(30, 55), kSentinel);
    EXPECT_TRUE(b->NeedsRender()); // the second back buffer

    m_manager->OnLButtonDown(40, 40);
    b->Render(FALSE);
    EXPECT_EQ(Pixel(30, 35), Rgb(kPressedRGB));
    b->Render(FALSE);
    EXPECT_FALSE(b->NeedsRender());
    WritePixels(m_back, [](int, int) { return kSentinel; });
    b->Render(FALSE);
    EXPECT_TRUE(Untouched());
    b->Render(TRUE); // forced by the panel's background
    EXPECT_EQ(Pixel(30, 35), Rgb(kPressedRGB));

    b->SetEnabled(FALSE);
    b->KillFocus();
    b->Render(FALSE);
    EXPECT_EQ(Pixel(50, 45), Rgb(kDisabledRGB));
}

TEST_F(PushButtons, TheTextIsCentredMovedWhilePressedAndTintedGreyWhenDisabled)
{
    CountingButton* b = Add<CountingButton>(BYTE(1));
    b->SetText("ab"); // 12 wide, 8 high: x = (39 >> 1) - 6 = 13, y = (19 >> 1) - 4 = 5
    b->Render(FALSE);
    const DWORD white = Pack(k565, 255, 255, 255);
    EXPECT_EQ(Pixel(30 + 13, 35 + 5 + 8), white);
    EXPECT_EQ(Pixel(30 + 24, 35 + 5 + 8), white);
    EXPECT_EQ(Pixel(30 + 12, 35 + 5 + 8), Rgb(kNormalRGB));
    EXPECT_EQ(Pixel(30 + 25, 35 + 5 + 8), Rgb(kNormalRGB));

    m_manager->OnLButtonDown(40, 40);
    b->Render(FALSE);
    EXPECT_EQ(Pixel(30 + 13, 35 + 5 + 8), Rgb(kPressedRGB));
    EXPECT_EQ(Pixel(30 + 15, 35 + 7 + 8), white);
    m_manager->OnLButtonUp(40, 40);

    b->SetEnabled(FALSE);
    b->Render(FALSE);
    const DWORD grey = Pixel(30 + 13, 35 + 5 + 8);
    EXPECT_NE(grey, white);
    EXPECT_NE(grey, Rgb(kDisabledRGB));

    // A text position places the first line there.
    b->SetEnabled(TRUE);
    b->SetTextPosition(1, 2);
    EXPECT_EQ(b->GetTextPosition().x, 1);
    b->Invalidate();
    b->Render(FALSE);
    EXPECT_EQ(Pixel(30 + 1, 35 + 2 + 8), white);
    EXPECT_EQ(Pixel(30 + 0, 35 + 2 + 8), Rgb(kNormalRGB));
}

TEST_F(PushButtons, AButtonThatCannotBeLockedDrawsNothing)
{
    // Reaching past the back buffer's right edge: the lock is refused.
    const std::vector<uint8_t> rec = ButtonRecord(4, 150, 5, 40, 20); // screen 170 to 209
    auto* b = new CountingButton(m_panel, rec.data(), 1);
    m_panel->AppendControl(b);
    b->Invalidate();
    b->Render(TRUE);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(b->m_nRedrawCountdown.load(), 1);
}

TEST_F(PushButtons, AMissingPanelOrRecordIsAnAssertion)
{
    const std::vector<uint8_t> rec = ButtonRecord(1, 0, 0, 10, 10);
    EXPECT_EXIT(CUIControlPushButton(m_panel, nullptr, 1, FALSE), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(CUIControlPushButton(nullptr, rec.data(), 1, FALSE), ::testing::ExitedWithCode(3), "");
}

// ===== Toggle button =========================================================================

TEST_F(PushButtons, AToggleButtonFlipsOnEachClick)
{
    auto* t = Add<CUIControlToggleButton>(BYTE(1), FALSE);
    EXPECT_EQ(t->m_nSelectedFrame, 0);
    EXPECT_EQ(t->m_nUnselectedFrame, 0);
    m_manager->OnLButtonDown(40, 40);
    m_manager->OnLButtonUp(40, 40);
    EXPECT_TRUE(t->m_bSelected);
    m_manager->OnLButtonDown(40, 40);
    m_manager->OnLButtonUp(40, 40);
    EXPECT_FALSE(t->m_bSelected);
    EXPECT_EQ(g_sounds, (std::vector<std::string>{"INT_10", "INT_01", "INT_10", "INT_02"}));

    t->m_nRedrawCountdown.store(0);
    t->SetSelected(FALSE);
    EXPECT_FALSE(t->NeedsRender());
    t->SetSelected(TRUE);
    EXPECT_TRUE(t->NeedsRender());

    // Drawing shows the disabled frame of a disabled toggle, whatever it holds.
    t->m_nSelectedFrame = 1;
    t->Render(FALSE);
    EXPECT_EQ(Pixel(30, 35), Rgb(kPressedRGB));
    t->SetEnabled(FALSE);
    t->m_cellImage.SetFrame(0);
    t->Render(FALSE);
    EXPECT_EQ(Pixel(30, 35), Rgb(kDisabledRGB));
}

// ===== Repeat button =========================================================================

TEST_F(PushButtons, ARepeatButtonHeld25TicksRunsItsAction7Times)
{
    auto* r = Add<CountingRepeatButton>();
    EXPECT_TRUE(m_panel->m_bHasMouseTracking);
    m_manager->OnLButtonDown(40, 40);
    EXPECT_EQ(r->m_nHeld, 1);
    std::vector<int> after;
    for (int tick = 1; tick <= 25; ++tick) {
        m_manager->UpdateHoverTime();
        after.push_back(r->m_nHeld);
    }
    EXPECT_EQ(after[18], 1); // tick 19
    EXPECT_EQ(after[19], 2); // tick 20
    EXPECT_EQ(r->m_nHeld, 7);

    // Off the button it goes on; the release ends it.
    m_manager->OnMouseMove(5, 5);
    m_manager->UpdateHoverTime();
    EXPECT_EQ(r->m_nHeld, 8);
    m_manager->OnLButtonUp(5, 5);
    for (int tick = 0; tick < 30; ++tick)
        m_manager->UpdateHoverTime();
    EXPECT_EQ(r->m_nHeld, 8);
    EXPECT_EQ(r->m_nHoldCounter, 0);

    // A double click is one more press.
    m_manager->OnLButtonDblClk(40, 40);
    EXPECT_EQ(r->m_nHeld, 9);
    EXPECT_EQ(r->m_nHoldCounter, 1);
    m_manager->OnLButtonUp(40, 40);
}

// ===== Picture and animated buttons ==========================================================

TEST_F(PushButtons, APictureButtonDrawsItsPictureAndTakesNoClicks)
{
    auto* p = Add<CUIControlPictureButton>();
    m_manager->OnLButtonDown(40, 40);
    EXPECT_EQ(m_manager->GetCaptureControl(), nullptr);
    EXPECT_TRUE(g_sounds.empty());

    p->Invalidate();
    p->Render(FALSE); // no picture: nothing
    EXPECT_TRUE(Untouched());

    p->SetPicture(CResourceName("PIC"));
    p->Render(FALSE);
    EXPECT_EQ(Pixel(30, 35), Rgb(kDisabledRGB));
    EXPECT_EQ(Pixel(35, 39), Rgb(kDisabledRGB));
    EXPECT_EQ(Pixel(36, 35), kSentinel); // the picture's own 6 x 5 rectangle
    EXPECT_EQ(Pixel(30, 40), kSentinel);

    p->m_nRedrawCountdown.store(0);
    p->SetPicture(CResourceName("PIC"));
    EXPECT_FALSE(p->NeedsRender());
}

TEST_F(PushButtons, PicturesThatCannotBeDrawnDrawNothing)
{
    auto* p = Add<CUIControlPictureButton>();
    for (const char* name : {"BROKEN", "BADSIG", "NOSUCH"}) {
        SCOPED_TRACE(name);
        p->SetPicture(CResourceName(name));
        p->Render(TRUE);
        EXPECT_TRUE(Untouched());
    }
}

TEST_F(PushButtons, AnAnimatedButtonPlaysItsCycleOnce)
{
    auto* a = Add<CUIControlAnimatedButton>();
    EXPECT_TRUE(a->m_bBackgroundRedraw);
    a->StartAnimation(); // no animation yet
    EXPECT_FALSE(a->m_bAnimating);

    a->SetAnimation(CResourceName("ANIM"));
    a->StartAnimation();
    std::vector<int> frames;
    for (int tick = 0; tick < 4; ++tick) {
        m_manager->UpdateHoverTime();
        frames.push_back(a->m_cAnimation.GetFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_FALSE(a->m_bAnimating);

    a->Render(FALSE);
    EXPECT_EQ(Pixel(30, 35), Rgb(kDisabledRGB));
    EXPECT_EQ(Pixel(39, 44), Rgb(kDisabledRGB));
    EXPECT_EQ(Pixel(40, 35), kSentinel); // the push-button frame is not drawn

    // A single-frame cycle stops at the first tick.
    a->SetAnimation(CResourceName("ONE"));
    a->StartAnimation();
    m_manager->UpdateHoverTime();
    EXPECT_FALSE(a->m_bAnimating);
    EXPECT_EQ(a->m_cAnimation.GetFrame(), 0);
}

TEST_F(PushButtons, AnAnimationThatCannotBeDrawnDrawsNothingAndStops)
{
    auto* a = Add<CUIControlAnimatedButton>();
    // Frame data outside the file; a file that does not parse (no cycle
    // length can be read, so it must not step on for ever).
    for (const char* name : {"BROKEN", "BADSIG"}) {
        SCOPED_TRACE(name);
        a->SetAnimation(CResourceName(name));
        a->StartAnimation();
        EXPECT_TRUE(a->m_bAnimating);
        a->Render(TRUE);
        EXPECT_TRUE(Untouched());
        m_manager->UpdateHoverTime();
        EXPECT_FALSE(a->m_bAnimating);
    }
}
