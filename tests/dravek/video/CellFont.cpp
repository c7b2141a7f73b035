// The cell font CCellFont: the colour gradient, measuring, and drawing a run
// of characters into memory (16 and 32 bits) and onto a surface: glyph
// placement by the frame's size and centre, the clip rectangle, characters
// whose sequence lies beyond the resource, and the demand protocol.
//
// The font resource comes from a loose file of ".\override\" through the test
// frame's resource manager, so demands and releases are the real ones. The
// display mode is a small one of its own with a 32 x 16 target (surface 0)
// and a keyed 160 x 160 scratch surface (surface 2).

#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "video/DkVidFont.h"
#include "video/DkVideo.h"
#include "dravek/DravekTestFrame.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

constexpr int kW = 32;
constexpr int kH = 16;
constexpr DWORD kBack = 0x1234;

// Palette indexes of the glyphs and their colours (0x00RRGGBB).
constexpr uint8_t kRedIndex = 200;
constexpr uint8_t kBlueIndex = 100;
constexpr uint8_t kGreyIndex = 50;

std::vector<uint32_t> FontPalette()
{
    std::vector<uint32_t> p(256, 0x000000);
    p[0] = 0x00FF00;
    p[kRedIndex] = 0xFF0000;
    p[kBlueIndex] = 0x0000FF;
    p[kGreyIndex] = 0x808080;
    return p;
}

// The glyphs of character codes 1, 2 and 3 (sequences 0, 1 and 2):
//   code 1: 3 x 6, centre (0, 5), red
//   code 2: 2 x 4, centre (0, 3), blue
//   code 3: 4 x 2, centre (1, 1), grey with a transparent second pixel
struct Glyph {
    int w, h, cx, cy;
    std::vector<uint8_t> pixels;
};

std::vector<Glyph> Glyphs()
{
    std::vector<uint8_t> grey(8, kGreyIndex);
    grey[1] = 0; // the compressed colour: transparent
    return {{3, 6, 0, 5, std::vector<uint8_t>(18, kRedIndex)},
            {2, 4, 0, 3, std::vector<uint8_t>(8, kBlueIndex)},
            {4, 2, 1, 1, grey}};
}

fixtures::CellAnimWriter FontWriter()
{
    fixtures::CellAnimWriter w;
    w.SetPalette(FontPalette());
    int n = 0;
    for (const Glyph& g : Glyphs()) {
        w.AddFrame(uint16_t(g.w), uint16_t(g.h), int16_t(g.cx), int16_t(g.cy), g.pixels, true);
        w.AddCycle({uint16_t(n++)});
    }
    return w;
}

// The colour of a palette index as the resource gives it, or through the
// gradient SetColors(white, black) builds (index i -> i x 99 / 100).
struct Rgb {
    unsigned r, g, b;
};
Rgb ResourceColor(uint8_t index)
{
    const uint32_t c = FontPalette()[index];
    return {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
}
Rgb GradientColor(uint8_t index)
{
    const unsigned v = unsigned(index) * 99 / 100;
    return {v, v, v};
}

// The picture a draw of the codes with the pen at (x, baseline y) should
// leave, inside the clip rectangle only; kBack elsewhere.
std::vector<DWORD> Expected(const Format& f, const std::vector<int>& codes, int x, int y, const RECT& clip,
                            Rgb (*color)(uint8_t))
{
    std::vector<DWORD> px(size_t(kW * kH), f.bpp == 16 ? kBack : 0x00123456);
    const std::vector<Glyph> glyphs = Glyphs();
    for (int code : codes) {
        const int seq = (code - 1) & 0xFF;
        const Glyph& g = glyphs[size_t(seq < int(glyphs.size()) ? seq : 0)];
        const int top = y - g.cy;
        for (int row = 0; row < g.h; ++row) {
            for (int col = 0; col < g.w; ++col) {
                const uint8_t index = g.pixels[size_t(row * g.w + col)];
                const int px_ = x + col, py = top + row;
                if (index == 0 || px_ < clip.left || px_ >= clip.right || py < clip.top || py >= clip.bottom)
                    continue;
                const Rgb c = color(index);
                px[size_t(py * kW + px_)] = Pack(f, c.r, c.g, c.b);
            }
        }
        x += g.w;
    }
    return px;
}

CString Codes(const std::vector<int>& codes)
{
    std::string s;
    for (int c : codes)
        s.push_back(char(c));
    return CString(s.data(), int(s.size()));
}

// A display mode with a target and a scratch surface of its own.
class FontMode : public CDisplayMode {
public:
    FontMode()
    {
        m_surfaces = m_table;
        m_surfaceCount = 3;
    }
    ~FontMode() override
    {
        m_surfaces = nullptr;
        m_surfaceCount = 0;
    }
    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        nIndex = 2;
        return TRUE;
    }
    LPDIRECTDRAWSURFACE m_table[3] = {nullptr, nullptr, nullptr};
};

class CellFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        UseFormat(k565);
    }
    void TearDown() override
    {
        m_display.SetCurrentDisplayMode(nullptr);
        ReleaseSurfaces();
        if (m_dd != nullptr)
            m_dd->Release();
    }

    void UseFormat(const Format& f)
    {
        m_display.SetBitDepth(f.bpp, FALSE);
        m_mode.ReadPixelFormat(PixelFormatOf(f));
        m_mode.m_pDisplay = &m_display;
        m_display.SetCurrentDisplayMode(&m_mode);
    }

    // Surfaces for the surface draw (16 bits).
    void MakeSurfaces()
    {
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_target = MakeSurface(m_dd, kW, kH, k565);
        m_scratch = MakeSurface(m_dd, 160, 160, k565);
        ASSERT_NE(m_target, nullptr);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY key{0x07E0, 0x07E0};
        ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        m_mode.m_table[0] = m_target;
        m_mode.m_table[2] = m_scratch;
        WritePixels(m_target, [](int, int) { return kBack; });
    }
    void ReleaseSurfaces()
    {
        m_mode.m_table[0] = m_mode.m_table[2] = nullptr;
        if (m_target != nullptr)
            m_target->Release();
        if (m_scratch != nullptr)
            m_scratch->Release();
        m_target = m_scratch = nullptr;
    }

    // A cell animation "<name>.bam" of the override folder, bound to a key
    // entry and held by the font.
    CBamResource& Attach(CCellFont& font, const char* name, const std::string& bytes)
    {
        CKeyEntry& entry = m_entries[m_entryCount++];
        entry.m_name = name;
        entry.m_type = 1000;
        entry.m_locator = 0xFFF00000u;
        m_dir.WriteFile("override/" + std::string(name) + ".bam", bytes);
        auto* res = new CBamResource();
        res->m_pKeyEntry = &entry;
        res->m_locator = entry.m_locator;
        m_owned.emplace_back(res);
        font.SetResourceObject(res);
        font.m_pDisplay = &m_display;
        return *res;
    }

    // DrawText into a kW x kH buffer of the current depth, background filled.
    std::vector<DWORD> DrawToMemory(CCellFont& font, const CString& text, int x, int y, const RECT& clip,
                                    BOOL bKeepDemand, BOOL* pResult = nullptr)
    {
        std::vector<DWORD> out(size_t(kW * kH));
        BOOL result;
        if (m_display.m_currentBitDepth == 16) {
            std::vector<WORD> buf(size_t(kW * kH), WORD(kBack));
            result = font.DrawText(text, buf.data(), kW * 2, x, y, clip, 0, 0, bKeepDemand);
            for (size_t i = 0; i < buf.size(); ++i)
                out[i] = buf[i];
        } else {
            std::vector<DWORD> buf(size_t(kW * kH), 0x00123456);
            result = font.DrawText(text, buf.data(), kW * 4, x, y, clip, 0, 0, bKeepDemand);
            out = buf;
        }
        if (pResult != nullptr)
            *pResult = result;
        return out;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    dravektest::TestFrame m_frame;
    CKeyEntry m_entries[8];
    int m_entryCount = 0;
    std::vector<std::unique_ptr<CBamResource>> m_owned;

    CDisplay m_display;
    FontMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_target = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
};

const RECT kAll{0, 0, kW, kH};

} // namespace

// ---- Colours -------------------------------------------------------------------------

TEST(CellFontColors, GradientRunsFromTheSecondColourTowardTheFirst)
{
    struct Case {
        const char* name;
        COLORREF first, second;
        int index;
        uint8_t blue, green, red;
    };
    // Step (F - S) x 100 / 256 truncated toward zero; entry i is
    // (S x 100 + i x step) / 100.
    const Case cases[] = {
        {"white over black, entry 1", 0xFFFFFF, 0x000000, 1, 0, 0, 0},
        {"white over black, entry 255", 0xFFFFFF, 0x000000, 255, 252, 252, 252},
        {"black over near-white, entry 1", 0x000000, 0xFEFEFE, 1, 253, 253, 253},
        {"black over near-white, entry 255", 0x000000, 0xFEFEFE, 255, 1, 1, 1},
        {"prompt colours, entry 255", RGB(230, 230, 230), RGB(30, 30, 30), 255, 228, 228, 228},
        {"channels apart, entry 128", RGB(255, 0, 100), RGB(0, 200, 100), 128, 100, 100, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCellFont font;
        font.SetColors(c.first, c.second);
        EXPECT_EQ(font.m_gradient[c.index][0], c.blue);
        EXPECT_EQ(font.m_gradient[c.index][1], c.green);
        EXPECT_EQ(font.m_gradient[c.index][2], c.red);
        EXPECT_TRUE(font.m_customPalette);
        EXPECT_EQ(font.m_imageState.m_palette.m_pEntries, &font.m_gradient[0][0]);
        EXPECT_EQ(font.m_imageState.m_palette.m_count, 256);
        EXPECT_EQ(font.m_rgbFirst, c.first);
        EXPECT_EQ(font.m_rgbSecond, c.second);
    }
}

TEST(CellFontColors, BlackAndWhiteOnANewFontChangeNothing)
{
    CCellFont font;
    font.SetColors(0x000000, 0xFFFFFF);
    EXPECT_FALSE(font.m_customPalette);
    EXPECT_EQ(font.m_imageState.m_palette.m_pEntries, nullptr);
    EXPECT_EQ(font.m_gradient[255][0], 0);
    // Changing only one colour builds the gradient.
    font.SetColors(0x000000, 0xFEFFFF);
    EXPECT_TRUE(font.m_customPalette);
}

// ---- Measuring -----------------------------------------------------------------------

TEST_F(CellFontTest, MeasuresGlyphWidthsLineHeightAndBaseline)
{
    CCellFont font;
    CBamResource& res = Attach(font, "font", FontWriter().Bytes());
    const struct {
        const char* name;
        std::vector<int> codes;
        int32_t width;
    } cases[] = {
        {"empty", {}, 0},
        {"code 1", {1}, 3},
        {"codes 1 2 3", {1, 2, 3}, 9},
        {"code 9: sequence 8 is beyond, sequence 0", {9}, 3},
        {"code 0: sequence 255, beyond, sequence 0", {0}, 3},
        {"mixed", {3, 0, 2}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(font.GetStringWidth(Codes(c.codes), FALSE), c.width);
        EXPECT_EQ(res.GetDemandCount(), 0);
    }
    // Only the first frames of sequences 0 and 1 count, whatever was selected.
    font.SetSequence(2);
    EXPECT_EQ(font.GetLineHeight(FALSE), 6);
    EXPECT_EQ(font.GetBaseline(FALSE), 4);
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST_F(CellFontTest, MeasuringAResourceThatDoesNotParseGivesMinusOne)
{
    CCellFont font;
    fixtures::CellAnimWriter bad = FontWriter();
    bad.SetSignature("XXXX", "V1  ");
    CBamResource& res = Attach(font, "bad", bad.Bytes());
    EXPECT_EQ(font.GetStringWidth(Codes({1, 2}), FALSE), -1);
    EXPECT_EQ(font.GetStringWidth(Codes({}), FALSE), 0);
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST(CellFontDeathTest, MeasuringWithoutAResourceIsAnAssertion)
{
    EXPECT_EXIT(
        {
            CCellFont font;
            font.GetStringWidth(CString("a"), FALSE);
        },
        ::testing::ExitedWithCode(3), "Assertion");
    EXPECT_EXIT(
        {
            CCellFont font;
            font.GetLineHeight(FALSE);
        },
        ::testing::ExitedWithCode(3), "Assertion");
}

// ---- Drawing into memory ---------------------------------------------------------------

TEST_F(CellFontTest, DrawsEachGlyphAtThePenWithItsCentreOnTheBaseline)
{
    for (const Format* f : {&k565, &k32}) {
        SCOPED_TRACE(f->name);
        UseFormat(*f);
        CCellFont font;
        CBamResource& res = Attach(font, f->bpp == 16 ? "font16" : "font32", FontWriter().Bytes());
        BOOL result = FALSE;
        const auto px = DrawToMemory(font, Codes({1, 2, 3}), 2, 8, kAll, FALSE, &result);
        EXPECT_TRUE(result);
        EXPECT_EQ(px, Expected(*f, {1, 2, 3}, 2, 8, kAll, ResourceColor));
        EXPECT_EQ(res.GetDemandCount(), 0);
    }
}

TEST_F(CellFontTest, CodesBeyondTheResourceDrawSequenceZero)
{
    CCellFont font;
    Attach(font, "font", FontWriter().Bytes());
    const auto one = DrawToMemory(font, Codes({1}), 4, 8, kAll, FALSE);
    EXPECT_EQ(one, Expected(k565, {1}, 4, 8, kAll, ResourceColor));
    // Code 0 selects sequence 255, code 9 sequence 8: both beyond three
    // sequences, so both draw the glyph of code 1.
    EXPECT_EQ(DrawToMemory(font, Codes({0}), 4, 8, kAll, FALSE), one);
    EXPECT_EQ(DrawToMemory(font, Codes({9}), 4, 8, kAll, FALSE), one);
    EXPECT_EQ(font.GetSequence(), 0);
}

TEST_F(CellFontTest, GlyphsOutsideTheClipAreSkippedButAdvanceThePen)
{
    CCellFont font;
    Attach(font, "font", FontWriter().Bytes());
    const struct {
        const char* name;
        RECT clip;
    } cases[] = {
        {"first glyph wholly left of the clip", {5, 0, kW, kH}},
        {"clip ends inside the first glyph", {0, 0, 4, kH}},
        {"clip cuts the tops off", {0, 6, kW, kH}},
        {"clip below the baseline: nothing", {0, 9, kW, kH}},
        {"clip right of the text: nothing", {11, 0, kW, kH}},
        {"only the last column of the first glyph", {4, 0, 5, kH}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL result = FALSE;
        EXPECT_EQ(DrawToMemory(font, Codes({1, 2, 3}), 2, 8, c.clip, FALSE, &result),
                  Expected(k565, {1, 2, 3}, 2, 8, c.clip, ResourceColor));
        EXPECT_TRUE(result);
    }
}

TEST_F(CellFontTest, TheGradientReplacesTheResourceColours)
{
    CCellFont font;
    Attach(font, "font", FontWriter().Bytes());
    font.SetColors(0x000000, 0xFFFFFF); // unchanged: the resource's colours
    EXPECT_EQ(DrawToMemory(font, Codes({1, 2, 3}), 2, 8, kAll, FALSE),
              Expected(k565, {1, 2, 3}, 2, 8, kAll, ResourceColor));
    font.SetColors(0xFFFFFF, 0x000000);
    EXPECT_EQ(DrawToMemory(font, Codes({1, 2, 3}), 2, 8, kAll, FALSE),
              Expected(k565, {1, 2, 3}, 2, 8, kAll, GradientColor));
}

TEST_F(CellFontTest, DemandProtocol)
{
    // A caller that holds the demand keeps it; the draw takes none of its own.
    CCellFont font;
    CBamResource& res = Attach(font, "font", FontWriter().Bytes());
    ASSERT_NE(res.Demand(), nullptr);
    BOOL result = FALSE;
    EXPECT_EQ(DrawToMemory(font, Codes({1, 2, 3}), 2, 8, kAll, TRUE, &result),
              Expected(k565, {1, 2, 3}, 2, 8, kAll, ResourceColor));
    EXPECT_TRUE(result);
    EXPECT_EQ(res.GetDemandCount(), 1);
    res.Release();

    // A resource that does not parse: nothing drawn, 0, and the failed
    // demand is given back.
    CCellFont broken;
    fixtures::CellAnimWriter bad = FontWriter();
    bad.SetSignature("XXXX", "V1  ");
    CBamResource& badRes = Attach(broken, "bad", bad.Bytes());
    EXPECT_EQ(DrawToMemory(broken, Codes({1}), 2, 8, kAll, FALSE, &result),
              Expected(k565, {}, 2, 8, kAll, ResourceColor));
    EXPECT_FALSE(result);
    EXPECT_EQ(badRes.GetDemandCount(), 0);

    // No resource at all.
    CCellFont empty;
    empty.m_pDisplay = &m_display;
    EXPECT_EQ(DrawToMemory(empty, Codes({1}), 2, 8, kAll, FALSE, &result),
              Expected(k565, {}, 2, 8, kAll, ResourceColor));
    EXPECT_FALSE(result);
}

// ---- Drawing onto a surface ------------------------------------------------------------

TEST_F(CellFontTest, TheSurfaceDrawPlacesGlyphsAsTheMemoryDraw)
{
    MakeSurfaces();
    CCellFont font;
    CBamResource& res = Attach(font, "font", FontWriter().Bytes());
    const RECT clip{5, 0, kW, kH};
    EXPECT_TRUE(font.DrawTextToSurface(Codes({1, 2, 3}), 2, 8, clip, 0));
    EXPECT_EQ(ReadPixels(m_target), Expected(k565, {1, 2, 3}, 2, 8, clip, ResourceColor));
    EXPECT_EQ(res.GetDemandCount(), 0);
}
