// The demo's fonts as the engine reads them: every font the demo's layouts
// name measures its real line height and ascent, each printable character
// of ASCII and Latin-1 draws a glyph of its own, and a text area sets its
// lines one line height apart so that they neither overlap nor leave a row
// of a list clickable on one pixel only.
//
// The fonts are loose cell animations of ".\override\" named in a key file,
// written by the demo's writer, so that the demands are the real ones.

#include "app/CKelvorDravek.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVidFont.h"
#include "video/DkVideo.h"

#include "fixtures/ChapterLayoutWriter.h"
#include "fixtures/DemoScreensWriter.h"
#include "fixtures/FontRasteriser.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"

#include "kelvor/GlyphInk.h"
#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using fixtures::DemoScreens;
using fixtures::Typeface;

// The fonts the demo names, with the typeface and size each is drawn from.
struct DemoFont {
    const char* name;
    Typeface face;
    int size;
};
const DemoFont kFonts[] = {
    {"STARTFNT", Typeface::Sans, DemoScreens::TextFontSize},
    {"FONTDLG", Typeface::SansBold, DemoScreens::ButtonFontSize},
    {"VSHRFONT", Typeface::Sans, DemoScreens::TextFontSize},
    {"JRNLFONT", Typeface::Sans, DemoScreens::TextFontSize},
    {"MOVIEFNT", Typeface::Sans, DemoScreens::TextFontSize},
    {"RECFONT", Typeface::Sans, DemoScreens::TextFontSize},
    {fixtures::kChapterFont, Typeface::Serif, DemoScreens::ChapterFontSize},
};

class DemoFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CKelvorDravek>();
        std::vector<uitest::LooseResource> fonts;
        for (const DemoFont& f : kFonts)
            fonts.push_back({f.name, 1000, std::string(f.name) + ".bam", DemoScreens::NamedFont(f.name)});
        fonts.push_back({fixtures::kChapterInitial, 1000, "chapinit.bam", DemoScreens::NamedFont(fixtures::kChapterInitial)});
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app, fonts));
    }
    void TearDown() override
    {
        m_manager.reset();
        m_app.reset();
    }

    // A 16-bit back surface of 640 x 480, cleared to 0, as the current mode.
    void OpenScreen()
    {
        using namespace ddtest;
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_back = MakeSurface(m_dd, 640, 480, k565);
        ASSERT_NE(m_back, nullptr);
        m_mode.m_table[0] = m_back;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        m_mode.m_pDisplay = &m_app->m_display;
        m_app->m_display.SetBitDepth(16, FALSE);
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        WritePixels(m_back, [](int, int) { return DWORD(0); });
    }
    void CloseScreen()
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_mode.m_table[0] = nullptr;
        uitest::ReleaseDirectDraw(m_dd, {m_back});
        m_back = nullptr;
        m_dd = nullptr;
    }

    // The ink of a character or a short text as the font draws it: the inked
    // pixels' offsets from the pen on the baseline (glyphink::TextInk).
    std::vector<int> Ink(CCellFont& font, unsigned char c)
    {
        const char text[2] = {char(c), 0};
        return Ink(font, text);
    }
    std::vector<int> Ink(CCellFont& font, const char* text)
    {
        const glyphink::Ink ink = glyphink::TextInk(font, text);
        std::vector<int> offsets;
        for (int32_t y = 0; y < ink.height; ++y)
            for (int32_t x = 0; x < ink.width; ++x)
                if (ink.At(x, y) != glyphink::Clear)
                    offsets.push_back((ink.top + y - ink.ascent) * 1024 + ink.left + x);
        return offsets;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CUIManager> m_manager = std::make_unique<CUIManager>();
    uitest::TableMode<1> m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
};

} // namespace

TEST_F(DemoFontsTest, EveryFontMeasuresTheTypefacesAscentLineHeightAndAdvances)
{
    for (const DemoFont& f : kFonts) {
        SCOPED_TRACE(f.name);
        const fixtures::FontMetrics metrics = fixtures::RasterFontMetrics(f.face, f.size);
        CCellFont font;
        font.SetResource(CResourceName(f.name));
        // The step from line to line is the typeface's, well over a pixel,
        // and at least the ascent and descent together.
        EXPECT_EQ(font.GetLineHeight(FALSE), metrics.ascent);
        EXPECT_EQ(font.GetBaseline(FALSE), metrics.lineHeight);
        EXPECT_GE(metrics.lineHeight, metrics.ascent + metrics.descent);
        EXPECT_GE(metrics.ascent, f.size * 3 / 4);
        // Proportional advances: an i is narrower than an m, and a word is
        // as wide as its letters.
        EXPECT_LT(font.GetStringWidth("i", FALSE), font.GetStringWidth("m", FALSE));
        EXPECT_EQ(font.GetStringWidth("Save", FALSE), font.GetStringWidth("Sa", FALSE) + font.GetStringWidth("ve", FALSE));
        EXPECT_GT(font.GetStringWidth("Save", FALSE), 0);
    }
    // The chapter's initial steps as the chapter text does, so that the
    // text area that shows both keeps the text's pitch.
    CCellFont initial;
    initial.SetResource(CResourceName(fixtures::kChapterInitial));
    EXPECT_EQ(initial.GetBaseline(FALSE),
              fixtures::RasterFontMetrics(Typeface::Serif, DemoScreens::ChapterFontSize).lineHeight);
    EXPECT_GT(initial.GetLineHeight(FALSE),
              fixtures::RasterFontMetrics(Typeface::Serif, DemoScreens::ChapterFontSize).ascent);
}

TEST_F(DemoFontsTest, EveryPrintableCharacterDrawsAGlyphOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    for (const char* name : {"STARTFNT", "FONTDLG"}) {
        SCOPED_TRACE(name);
        CCellFont font;
        font.SetResource(CResourceName(name));
        font.SetColors(0xFFFFFF, 0);
        std::map<std::vector<int>, int> seen;
        for (int c = 33; c < 256; ++c) {
            // Control codes, the no-break space and the soft hyphen draw no
            // glyph of their own.
            if ((c >= 127 && c <= 160) || c == 173)
                continue;
            const std::vector<int> ink = Ink(font, uint8_t(c));
            EXPECT_FALSE(ink.empty()) << c;
            const auto [it, added] = seen.emplace(ink, c);
            EXPECT_TRUE(added) << c << " draws as " << it->second;
        }
        EXPECT_TRUE(Ink(font, ' ').empty());
        EXPECT_NE(Ink(font, "Save"), Ink(font, "Load"));
        EXPECT_GT(font.GetStringWidth(" ", FALSE), 0);
    }
    CloseScreen();
}

TEST_F(DemoFontsTest, ATextAreaSetsItsLinesOneLineHeightApart)
{
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    const std::string panelBytes = fixtures::LayoutPanel(4, 0, 0, 400, 300).Bytes(0, 0);
    auto* panel = new CUILayoutPanel(m_manager.get(), reinterpret_cast<const uint8_t*>(panelBytes.data()));
    m_manager->AddPanel(panel);
    fixtures::TextAreaRecord r(5, 10, 20, 300, 200);
    r.font = "STARTFNT";
    r.textColour = 0xFFFFFF;
    r.backgroundColour = 0;
    r.scrollerId = 0xFFFFFFFF;
    const std::string bytes = r.Bytes();
    auto* area = new CUIControlTextArea(panel, reinterpret_cast<const uint8_t*>(bytes.data()), 1);
    panel->AppendControl(area);
    // The same word twice: the second line's ink is the first's, one line
    // height lower, and the first line's ink ends above the second line.
    area->AddString("", "Save", 0, 0xFFFFFF, 0, FALSE);
    area->AddString("", "Save", 0, 0xFFFFFF, 0, FALSE);
    area->Render(FALSE);

    const fixtures::FontMetrics metrics = fixtures::RasterFontMetrics(Typeface::Sans, DemoScreens::TextFontSize);
    const std::vector<DWORD> px = ddtest::ReadPixels(m_back);
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (px[size_t(y * 640 + x)] != 0)
                ink.insert({y, x});
    ASSERT_FALSE(ink.empty());
    const int top = ink.begin()->first;
    EXPECT_GE(top, 20);
    EXPECT_LT(top, 20 + metrics.ascent);
    // The first line's ink moved one line height down, and the second's.
    std::set<std::pair<int, int>> firstMoved, second;
    for (const auto& [y, x] : ink) {
        if (y < 20 + metrics.lineHeight)
            firstMoved.insert({y + metrics.lineHeight, x});
        else
            second.insert({y, x});
    }
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(firstMoved, second);

    // The area steps its rows, and so its clickable rows, by the same.
    EXPECT_EQ(area->m_nLinePitch, metrics.lineHeight);
    m_manager.reset();
    CloseScreen();
}
