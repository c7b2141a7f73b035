// The caption CUIControlCaption: wrapping by measured glyph widths (words
// that just fit, a word wider than the caption, the caller's line feeds),
// the text getter, redraw on a changed text only, the fore colour, the text
// fetched from the talk table, and the drawn placement of wrapped lines.
//
// The application object gives the resource manager (the font is a loose
// file of ".\override\" named in a key file), the talk table and the current
// screen, whose display mode has a 16-bit back buffer (surface 0).

#include "app/CKelvorDravek.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"
#include "util/ByteOrder.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ddtest;

namespace {

constexpr int kW = 320;
constexpr int kH = 200;
constexpr DWORD kSentinel = 0x1234;
constexpr uint8_t kInk = 200;

// Glyph widths of "CAPFONT": 'w' and 'o' 10, the blank 5 (transparent),
// everything else 10. Every glyph is 8 high with its centre at (0, 7), so
// line height and baseline are both 8.
int GlyphWidth(int code)
{
    return code == ' ' ? 5 : 10;
}

std::string FontBytes()
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(256, 0);
    palette[0] = 0x00FF00;
    palette[kInk] = 0xFFFFFF;
    w.SetPalette(palette);
    std::map<std::pair<int, bool>, int> frames;
    for (int code = 1; code <= 128; ++code) {
        const int width = GlyphWidth(code);
        const bool blank = code == ' ';
        auto key = std::make_pair(width, blank);
        if (frames.count(key) == 0)
            frames[key] = w.AddFrame(uint16_t(width), 8, 0, 7,
                                     std::vector<uint8_t>(size_t(width * 8), blank ? 0 : kInk), true);
        w.AddCycle({uint16_t(frames[key])});
    }
    return w.Bytes();
}

using TestMode = uitest::TableMode<1>;

// A caption record: the common part and the caption fields.
std::vector<uint8_t> CaptionRecord(int x, int y, int width, int height, uint32_t strRef, uint16_t flags,
                                   const char* font = "CAPFONT")
{
    std::vector<uint8_t> rec(CUIControlCaption::kRecordSize, 0);
    platform::WriteLE32(rec.data(), 0x10000000);
    platform::WriteLE16(rec.data() + 4, uint16_t(x));
    platform::WriteLE16(rec.data() + 6, uint16_t(y));
    platform::WriteLE16(rec.data() + 8, uint16_t(width));
    platform::WriteLE16(rec.data() + 10, uint16_t(height));
    platform::WriteLE32(rec.data() + 0x0E, strRef);
    std::memcpy(rec.data() + 0x12, font, std::strlen(font));
    platform::WriteLE32(rec.data() + 0x1A, 0xFFFFFF);
    platform::WriteLE32(rec.data() + 0x1E, 0x000000);
    platform::WriteLE16(rec.data() + 0x22, flags);
    return rec;
}

std::vector<uint8_t> PanelRecord(int x, int y, int width, int height)
{
    std::vector<uint8_t> rec(CUILayoutPanel::kRecordSize, 0);
    platform::WriteLE32(rec.data(), 3);
    platform::WriteLE16(rec.data() + 4, uint16_t(x));
    platform::WriteLE16(rec.data() + 6, uint16_t(y));
    platform::WriteLE16(rec.data() + 8, uint16_t(width));
    platform::WriteLE16(rec.data() + 10, uint16_t(height));
    return rec;
}

class Caption : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));

        fixtures::TalkTableWriter tlk;
        tlk.AddEntry("");
        tlk.AddEntry("www www www www");
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app, {{"CAPFONT", 1000, "capfont.bam", FontBytes()}}));

        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        uitest::ShowScreen(*m_app, m_mode, m_screen);
        WritePixels(m_back, [](int, int) { return kSentinel; });

        const std::vector<uint8_t> panel = PanelRecord(100, 50, 200, 100);
        m_panel = std::make_unique<CUILayoutPanel>(nullptr, panel.data());
    }
    void TearDown() override
    {
        m_panel.reset();
        m_app->m_pCurrentScreen.store(nullptr);
        m_app.reset();
        m_screen.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back});
    }

    // A caption in the panel (not owned by it).
    std::unique_ptr<CUIControlCaption> Make(int width, uint16_t flags = 0, uint32_t strRef = 0xFFFFFFFF,
                                            int height = 41)
    {
        const std::vector<uint8_t> rec = CaptionRecord(10, 20, width, height, strRef, flags);
        return std::make_unique<CUIControlCaption>(m_panel.get(), rec.data());
    }

    // The first column of row y (screen) that is not the sentinel, or -1.
    int FirstInk(int y)
    {
        const std::vector<DWORD> px = ReadPixels(m_back);
        for (int x = 0; x < kW; ++x)
            if (px[size_t(y * kW + x)] != kSentinel)
                return x;
        return -1;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    std::unique_ptr<CUILayoutPanel> m_panel;
    TestMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

} // namespace

TEST_F(Caption, WrapsByMeasuredWidths)
{
    // Words of 30 pixels and blanks of 5: three words take 100 pixels.
    struct Case {
        int extent;
        const char* text;
        const char* wrapped;
        int lines;
    };
    const Case cases[] = {
        {100, "www www www www", "www www www\nwww", 2},
        {99, "www www www www", "www www\nwww www", 2},
        // A word of 150 pixels is broken between characters, 10 to a piece.
        {100, "ooooooooooooooo", "oooooooooo\nooooo", 2},
        // A word too wide that follows others starts a line and is broken.
        {100, "ww oooooooooooooooooooooo w", "ww\noooooooooo\noooooooooo\noo w", 4},
        // The caller's line feeds stay inside their words and are counted.
        {100, "ww\nww ww", "ww\nww ww", 2},
        {100, "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto caption = Make(c.extent + 1);
        caption->SetText(c.text);
        EXPECT_STREQ((LPCSTR)caption->m_sText, c.wrapped);
        EXPECT_EQ(caption->m_nLineCount, c.lines);
    }

    // Without the wrap flag the text stays on one line as given.
    auto caption = Make(100);
    caption->m_wFlags &= uint16_t(~CAPTION_MULTILINE);
    caption->SetText("www www www www");
    EXPECT_STREQ((LPCSTR)caption->m_sText, "www www www www");
    EXPECT_EQ(caption->m_nLineCount, 1);
}

TEST_F(Caption, TextComesFromTheTalkTableAndGetTextDropsTheBreaks)
{
    auto caption = Make(100, 0, 1);
    EXPECT_EQ(caption->m_wFlags, CAPTION_MULTILINE);
    EXPECT_STREQ((LPCSTR)caption->m_sText, "www www\nwww www");
    CString text;
    caption->GetText(text);
    // The blank that stood at the break is not put back.
    EXPECT_STREQ((LPCSTR)text, "www wwwwww www");

    // No string gives the empty text.
    auto empty = Make(100, 0, 0xFFFFFFFF);
    EXPECT_STREQ((LPCSTR)empty->m_sText, "");
    EXPECT_EQ(empty->m_nLineCount, 1);
}

TEST_F(Caption, OnlyAChangedTextOrColourRedraws)
{
    auto caption = Make(101);
    caption->SetText("www www");
    EXPECT_EQ(caption->m_nRedraw, 2);
    EXPECT_TRUE(caption->NeedsRender());
    caption->m_nRedraw = 0;
    caption->SetText("www www");
    EXPECT_EQ(caption->m_nRedraw, 0);
    caption->SetText("ww");
    EXPECT_EQ(caption->m_nRedraw, 2);

    caption->m_nRedraw = 0;
    caption->SetForeColor(0xFFFFFF); // already the colour
    EXPECT_EQ(caption->m_nRedraw, 0);
    caption->SetForeColor(0x0000FF);
    EXPECT_EQ(caption->m_cFont.m_rgbFirst, COLORREF(0x0000FF));
    EXPECT_EQ(caption->m_nRedraw, 2);

    // Keeping the font's colours: neither the record's nor later ones apply.
    auto keep = Make(101, CAPTION_KEEP_COLORS);
    const COLORREF before = keep->m_cFont.m_rgbFirst;
    EXPECT_NE(before, COLORREF(0xFFFFFF));
    keep->m_nRedraw = 0;
    keep->SetForeColor(0x00FF00);
    EXPECT_EQ(keep->m_cFont.m_rgbFirst, before);
    EXPECT_EQ(keep->m_nRedraw, 0);

    // An inactive caption that is not drawn while inactive is not marked.
    caption->m_nRedraw = 0;
    caption->m_bActive = 0;
    caption->SetText("www");
    EXPECT_EQ(caption->m_nRedraw, 0);
    EXPECT_FALSE(caption->NeedsRender());
}

TEST_F(Caption, DrawsTheFirstLineByItsFlagAndLaterLinesCentredOrUnderIt)
{
    // Caption at screen (110, 70), width extent 100, aligned to the top: the
    // first line's glyphs fill rows 71 to 78, the second's 79 to 86.
    struct Case {
        uint16_t flags;
        int firstX, secondX;
    };
    const Case cases[] = {
        {CAPTION_LEFT | CAPTION_CENTER_LATER | CAPTION_TOP, 110, 110 + 50 - 15},
        {CAPTION_LEFT | CAPTION_TOP, 110, 110},
        {CAPTION_RIGHT | CAPTION_TOP, 110, 110 + 100 - 30},
        {CAPTION_TOP, 110, 110},   // the first line is 100 wide: centred at 50 - 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        WritePixels(m_back, [](int, int) { return kSentinel; });
        auto caption = Make(101, c.flags);
        caption->SetText("www www www www");
        ASSERT_EQ(caption->m_nLineCount, 2);
        caption->Render(FALSE);
        EXPECT_EQ(caption->m_nRedraw, 1);
        EXPECT_EQ(FirstInk(70), -1);
        EXPECT_EQ(FirstInk(71), c.firstX);
        EXPECT_EQ(FirstInk(78), c.firstX);
        EXPECT_EQ(FirstInk(79), c.secondX);
        EXPECT_EQ(FirstInk(86), c.secondX);
        EXPECT_EQ(FirstInk(87), -1);
    }

    // Bottom alignment puts the block's last row on the caption's last row
    // less one pitch (height extent 40: rows 70 + 40 - 16 + 1 on).
    WritePixels(m_back, [](int, int) { return kSentinel; });
    auto bottom = Make(101, CAPTION_LEFT | CAPTION_BOTTOM);
    bottom->SetText("www www www www");
    bottom->Render(FALSE);
    EXPECT_EQ(FirstInk(70 + 40 - 16), -1);
    EXPECT_EQ(FirstInk(70 + 40 - 16 + 1), 110);
    EXPECT_EQ(FirstInk(70 + 40), 110);

    // Nothing pending and not forced: nothing drawn.
    WritePixels(m_back, [](int, int) { return kSentinel; });
    bottom->m_nRedraw = 0;
    bottom->Render(FALSE);
    EXPECT_EQ(FirstInk(110), -1);
    bottom->Render(TRUE);
    EXPECT_EQ(FirstInk(70 + 40), 110);
}

TEST_F(Caption, AnEmptyFontNameIsAnAssertionFailure)
{
    const std::vector<uint8_t> rec = CaptionRecord(10, 20, 100, 20, 0xFFFFFFFF, 0, "");
    EXPECT_EXIT(CUIControlCaption(m_panel.get(), rec.data()), ::testing::ExitedWithCode(3), "");
}

TEST_F(Caption, OneLineCaptionKeepsItsTextInsideAndAFailedLockDrawsNothing)
{
    // Without wrapping a line wider than the caption starts at its left
    // edge whatever the alignment; with wrapping the centred first line
    // may start left of it.
    auto caption = Make(101, CAPTION_RIGHT | CAPTION_TOP);
    caption->m_wFlags &= uint16_t(~CAPTION_MULTILINE);
    caption->SetText("wwwwwwwwwwwwwww");   // 150 pixels
    caption->Render(FALSE);
    EXPECT_EQ(FirstInk(71), 110);
    EXPECT_EQ(FirstInk(79), -1);

    // Vertically centred by default: one line of 8 in a height extent of
    // 40 starts at 20 - 4, so rows 70 + 16 + 1 on.
    WritePixels(m_back, [](int, int) { return kSentinel; });
    auto centred = Make(101, CAPTION_LEFT);
    centred->SetText("ww");
    centred->Render(FALSE);
    EXPECT_EQ(FirstInk(70 + 16), -1);
    EXPECT_EQ(FirstInk(70 + 17), 110);
    EXPECT_EQ(FirstInk(70 + 24), 110);
    EXPECT_EQ(FirstInk(70 + 25), -1);

    // A caption reaching past the back buffer cannot be locked: nothing is
    // drawn and the font's demand is given back.
    WritePixels(m_back, [](int, int) { return kSentinel; });
    const std::vector<uint8_t> panelRec = PanelRecord(250, 50, 200, 100);
    CUILayoutPanel panel(nullptr, panelRec.data());
    const std::vector<uint8_t> rec = CaptionRecord(10, 20, 101, 41, 0xFFFFFFFF, CAPTION_LEFT | CAPTION_TOP);
    auto wide = std::make_unique<CUIControlCaption>(&panel, rec.data());
    wide->SetText("ww");
    wide->Render(TRUE);
    EXPECT_EQ(FirstInk(71), -1);
    EXPECT_EQ(wide->m_nRedraw, 1);
    ASSERT_NE(wide->m_cFont.GetResourceObject(), nullptr);
    EXPECT_EQ(wide->m_cFont.GetResourceObject()->GetDemandCount(), 0);
}
