// GDI on surface memory: colour packing, text in the built-in font, polygons,
// pens and brushes, and the screen context's capabilities.
#include "win32/Gdi.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using platform::GdiFontHeight;
using platform::GdiFontWidth;
using platform::SurfacePixels;

namespace {

// The masks go to the surface as they stand. The name becomes part of the test name, so it must be
// unique and made of letters, digits or underscores.
struct Format {
    const char* name;
    int bpp;
    DWORD r, g, b;
};

// Some tests pick an entry by index (0 is 565, 1 is 555, 3 is 32 bits with red on top), so new
// formats belong at the end. The 8-bit entry has no masks because its pixels are palette indices.
const Format Formats[] = {
    {"565", 16, 0xF800, 0x07E0, 0x001F},
    {"555", 16, 0x7C00, 0x03E0, 0x001F},
    {"24", 24, 0xFF0000, 0x00FF00, 0x0000FF},
    {"32", 32, 0xFF0000, 0x00FF00, 0x0000FF},
    {"32bgr", 32, 0x0000FF, 0x00FF00, 0xFF0000},
    {"8", 8, 0, 0, 0},
};

// Differs from the 0 that marks an untouched pixel, so clearing too far along a row shows up as
// well as drawing too far.
constexpr uint8_t Guard = 0xA5;
// Keeps the pitch apart from the row's pixel bytes: 20 pixels of 2 bytes give a pitch of 47, not
// 40, so mixing up the two puts rows in the wrong place.
constexpr int PadBytes = 7;

// A surface whose rows are followed by guard bytes; the buffer ends exactly
// after the last row's padding, so ASan sees any write past it.
class Surface {
public:
    Surface(const Format& f, int width, int height)
        : m_width(width), m_height(height), m_bytes(f.bpp / 8),
          m_pitch(width * m_bytes + PadBytes), m_mem(static_cast<size_t>(m_pitch) * height, Guard)
    {
        // Only the pixels are cleared. The padding keeps its guard value, and the tests read 0 as
        // "nothing was drawn here".
        for (int y = 0; y < height; ++y)
            std::memset(&m_mem[static_cast<size_t>(y) * m_pitch], 0, static_cast<size_t>(width) * m_bytes);
        // The context draws through a raw pointer into m_mem, so the vector must not be resized
        // while the context exists.
        SurfacePixels px{m_mem.data(), m_pitch, width, height, f.bpp, f.r, f.g, f.b};
        m_px = px;
        m_dc = platform::CreateSurfaceDC(px);
    }
    // The body runs before the members are destroyed, so the context is gone before the memory it
    // points to.
    ~Surface() { platform::DeleteSurfaceDC(m_dc); }

    HDC dc() const { return m_dc; }
    // Expected values come from PackColour itself, so the drawing tests judge which pixels are
    // hit; the packing has its own test below.
    uint32_t Pack(COLORREF c) const { return platform::PackColour(m_px, c); }

    // Puts the pixel together with the low byte first: the 24-bit bytes 56 34 12 read as 0x123456.
    // Coordinates are not checked, so x and y must lie on the surface.
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = &m_mem[static_cast<size_t>(y) * m_pitch + static_cast<size_t>(x) * m_bytes];
        uint32_t v = 0;
        for (int i = 0; i < m_bytes; ++i)
            v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }

    // Finds writes that ran off the right of a row but stayed inside the buffer, which ASan cannot
    // see.
    bool PaddingIntact() const
    {
        for (int y = 0; y < m_height; ++y)
            for (int i = 0; i < PadBytes; ++i)
                if (m_mem[static_cast<size_t>(y) * m_pitch + static_cast<size_t>(m_width) * m_bytes + i] != Guard)
                    return false;
        return true;
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    // The declaration order matters: the constructor computes m_pitch from m_bytes and sizes m_mem
    // by m_pitch, and members are initialised in the order they are declared.
    int m_width, m_height, m_bytes;
    LONG m_pitch;
    std::vector<uint8_t> m_mem;
    SurfacePixels m_px{};
    HDC m_dc = nullptr;
};

// Colours whose packed values differ in every format, the 8-bit palette
// index (the low byte) included, and none of which packs to 0.
constexpr COLORREF InkColour = RGB(250, 20, 30);
// In the 8-bit format the red byte is the index, so ink, paper and fill pack to 250, 30 and 90.
constexpr COLORREF PaperColour = RGB(30, 160, 240);
constexpr COLORREF FillColour = RGB(90, 250, 60);

// Bit 7 is the leftmost column: column 0 tests 0x80, column 3 tests 0x10. The row must be below
// GdiFontHeight. Since the expectation is read from the font table, the text tests check placement
// and colour, not the shape of the letters.
bool Ink(unsigned char c, int col, int row)
{
    return (platform::GetFontGlyphRows(c)[row] & (0x80u >> col)) != 0;
}

} // namespace

// RGB(8, 4, 8) is one step in each channel of 565: red gives 1 << 11, green 1 << 5 and blue 1,
// together 0x0821. The 8-bit case has no masks and expects the red byte, 17.
TEST(Gdi, PackColourScalesEachChannelToItsMask)
{
    struct Case {
        int bpp;
        DWORD r, g, b;
        COLORREF colour;
        uint32_t expected;
    } cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, RGB(255, 0, 0), 0xF800},
        {16, 0xF800, 0x07E0, 0x001F, RGB(0, 255, 0), 0x07E0},
        {16, 0xF800, 0x07E0, 0x001F, RGB(8, 4, 8), 0x0821},
        {16, 0x7C00, 0x03E0, 0x001F, RGB(0, 255, 0), 0x03E0},
        {16, 0x7C00, 0x03E0, 0x001F, RGB(255, 255, 255), 0x7FFF},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, RGB(0x12, 0x34, 0x56), 0x123456},
        {32, 0x0000FF, 0x00FF00, 0xFF0000, RGB(0x12, 0x34, 0x56), 0x563412},
        {8, 0, 0, 0, RGB(17, 200, 3), 17},
    };
    for (const Case& c : cases) {
        // Packing needs just the depth and the masks, so this surface has no memory behind it.
        SurfacePixels px{nullptr, 0, 1, 1, c.bpp, c.r, c.g, c.b};
        EXPECT_EQ(platform::PackColour(px, c.colour), c.expected) << c.bpp << " bits, colour " << std::hex << c.colour;
    }
}

// Each TEST_P on this fixture runs once for every entry of Formats.
class GdiFormat : public ::testing::TestWithParam<Format> {};

// Without the generator the instances would be numbered; with it a failure names its format, such
// as bpp565.
INSTANTIATE_TEST_SUITE_P(Formats, GdiFormat, ::testing::ValuesIn(Formats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string("bpp") + info.param.name; });

// Every pixel is compared, so a stray pixel between or around the letters fails the test just as a
// missing one does.
TEST_P(GdiFormat, TransparentTextWritesOnlyInk)
{
    Surface s(GetParam(), 20, 16);
    SetBkMode(s.dc(), TRANSPARENT);
    SetTextColor(s.dc(), InkColour);
    ASSERT_TRUE(TextOutA(s.dc(), 2, 1, "Ag", 2));
    uint32_t inkPixel = s.Pack(InkColour);
    int inked = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            // Coordinates relative to the text's origin (2, 1), the top left of the first cell.
            // The column within a letter is cx modulo the cell width, so cx == GdiFontWidth is
            // column 0 of the 'g'.
            int cx = x - 2, cy = y - 1;
            bool ink = false;
            if (cy >= 0 && cy < GdiFontHeight && cx >= 0 && cx < 2 * GdiFontWidth)
                ink = Ink(cx < GdiFontWidth ? 'A' : 'g', cx % GdiFontWidth, cy);
            ASSERT_EQ(s.At(x, y), ink ? inkPixel : 0u) << "pixel " << x << "," << y;
            inked += ink;
        }
    // With an empty font the loop above would pass without anything drawn; this makes sure that
    // there was ink to compare.
    EXPECT_GT(inked, 20);
    EXPECT_TRUE(s.PaddingIntact());
}

TEST_P(GdiFormat, OpaqueTextFillsItsCells)
{
    Surface s(GetParam(), 20, 16);
    SetBkMode(s.dc(), OPAQUE);
    SetBkColor(s.dc(), PaperColour);
    SetTextColor(s.dc(), InkColour);
    ASSERT_TRUE(TextOutA(s.dc(), 3, 2, "x", 1));
    uint32_t paper = s.Pack(PaperColour), ink = s.Pack(InkColour);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            bool inCell = x >= 3 && x < 3 + GdiFontWidth && y >= 2 && y < 2 + GdiFontHeight;
            // Three outcomes: outside the cell the pixel stays 0, inside it is ink where the glyph
            // has a bit and paper elsewhere.
            uint32_t want = !inCell ? 0u : Ink('x', x - 3, y - 2) ? ink : paper;
            ASSERT_EQ(s.At(x, y), want) << "pixel " << x << "," << y;
        }
    EXPECT_TRUE(s.PaddingIntact());
}

// OPAQUE mode makes the whole cell a write, so the blank parts of a glyph are clipped under test
// too, not just its strokes.
TEST_P(GdiFormat, TextIsClippedAtEveryEdge)
{
    Surface s(GetParam(), 20, 16);
    SetBkMode(s.dc(), OPAQUE);
    SetBkColor(s.dc(), FillColour);
    SetTextColor(s.dc(), InkColour);
    const char* text = "WWWWWWWWWW";
    // Between them the origins lie left of, above and near the right and bottom edges. From {15,
    // 10}, for instance, just five columns remain before the right edge.
    struct {
        int x, y;
    } places[] = {{-4, -5}, {15, 10}, {-100, 3}, {17, -12}, {2, 14}, {-3, 10}};
    // Clipping is not a failure: the call answers TRUE however little of the text is visible.
    for (auto p : places)
        EXPECT_TRUE(TextOutA(s.dc(), p.x, p.y, text, 10));
    EXPECT_TRUE(s.PaddingIntact());
    // The visible parts were drawn: the top-left and bottom-right corners.
    for (uint32_t corner : {s.At(0, 0), s.At(19, 15)})
        EXPECT_TRUE(corner == s.Pack(FillColour) || corner == s.Pack(InkColour)) << corner;
}

TEST_P(GdiFormat, PolygonFillsTriangleWithBrushAndNoOutlineWithNullPen)
{
    Surface s(GetParam(), 20, 16);
    HBRUSH brush = CreateSolidBrush(FillColour);
    HGDIOBJ oldBrush = SelectObject(s.dc(), brush);
    // Without an outline the edge pixels show the fill rule alone.
    HGDIOBJ oldPen = SelectObject(s.dc(), GetStockObject(NULL_PEN));
    const POINT tri[] = {{2, 2}, {14, 2}, {2, 14}};
    ASSERT_TRUE(Polygon(s.dc(), tri, 3));
    uint32_t fill = s.Pack(FillColour);
    // Pixels whose centres lie inside: x, y >= 2 and x + y + 1 < 16.
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            // In whole numbers x + y + 1 < 16 is x + y <= 14. Row 2 is filled from x = 2 to 12,
            // row 12 has the single pixel x = 2, and row 13 has none.
            bool inside = x >= 2 && y >= 2 && x + y <= 14;
            ASSERT_EQ(s.At(x, y), inside ? fill : 0u) << "pixel " << x << "," << y;
        }
    // The brush must leave the context before it is deleted, because DeleteObject refuses an
    // object that is still selected.
    SelectObject(s.dc(), oldPen);
    SelectObject(s.dc(), oldBrush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(s.PaddingIntact());
}

TEST_P(GdiFormat, PolygonOutlinesSquareWithPen)
{
    Surface s(GetParam(), 20, 16);
    HBRUSH brush = CreateSolidBrush(FillColour);
    HPEN pen = CreatePen(PS_SOLID, 1, InkColour);
    SelectObject(s.dc(), brush);
    SelectObject(s.dc(), pen);
    const POINT square[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    ASSERT_TRUE(Polygon(s.dc(), square, 4));
    uint32_t fill = s.Pack(FillColour), line = s.Pack(InkColour);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            // The pen draws on the vertices' own coordinates, so the outline spans 2 to 8
            // inclusive, seven pixels a side, around a fill of five by five. The edge is decided
            // first because the outline lies over the fill.
            bool edge = (x >= 2 && x <= 8 && (y == 2 || y == 8)) || (y >= 2 && y <= 8 && (x == 2 || x == 8));
            bool inside = x > 2 && x < 8 && y > 2 && y < 8;
            ASSERT_EQ(s.At(x, y), edge ? line : inside ? fill : 0u) << "pixel " << x << "," << y;
        }
    // Selecting stock objects frees the test's own pen and brush for deletion.
    SelectObject(s.dc(), GetStockObject(BLACK_PEN));
    SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_P(GdiFormat, PolygonIsClippedToTheSurface)
{
    Surface s(GetParam(), 20, 16);
    HBRUSH brush = CreateSolidBrush(InkColour);
    // Pen and brush share a colour, so the check at (10, 10) does not depend on which of them
    // painted it. The width of 3 makes the outline reach beyond its own line at the borders.
    HPEN pen = CreatePen(PS_SOLID, 3, InkColour);
    SelectObject(s.dc(), brush);
    SelectObject(s.dc(), pen);
    // No vertex lies on the surface, yet the polygon covers all of it: along row 10 it runs from
    // about x = -120 to x = 83. The far vertex also puts large products into the edge arithmetic.
    const POINT big[] = {{-40, -30}, {90, 5}, {10, 70}, {-200000, 100000}};
    ASSERT_TRUE(Polygon(s.dc(), big, 4));
    EXPECT_TRUE(s.PaddingIntact());
    EXPECT_EQ(s.At(10, 10), s.Pack(InkColour));
    SelectObject(s.dc(), GetStockObject(BLACK_PEN));
    SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Gdi, WindingAndAlternateDifferOnOverlappingLoops)
{
    // This format keeps red in the top byte, so colours read back as plain 0xRRGGBB values.
    Surface s(Formats[3], 20, 16);
    SelectObject(s.dc(), GetStockObject(NULL_PEN));
    SelectObject(s.dc(), GetStockObject(BLACK_BRUSH));
    SetBkColor(s.dc(), 0);
    // The same square traced twice in the same direction: winding fills it,
    // the even-odd rule leaves it empty.
    const POINT twice[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {2, 2}, {10, 2}, {10, 10}, {2, 10}};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    SelectObject(s.dc(), white);
    // ALTERNATE is the mode a new context starts with.
    EXPECT_EQ(GetPolyFillMode(s.dc()), ALTERNATE);
    // Going left from (5, 5) crosses the doubled edge twice. Two is even, so alternate leaves the
    // pixel out; both crossings run the same way and add up to 2, not 0, so winding fills it.
    // Alternate has to come first, since the pixel stays white once winding has painted it.
    ASSERT_TRUE(Polygon(s.dc(), twice, 8));
    EXPECT_EQ(s.At(5, 5), 0u);
    EXPECT_EQ(SetPolyFillMode(s.dc(), WINDING), ALTERNATE);
    ASSERT_TRUE(Polygon(s.dc(), twice, 8));
    EXPECT_EQ(s.At(5, 5), 0xFFFFFFu);
    SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(white);
}

TEST(Gdi, RectangleLinesAndFillRect)
{
    Surface s(Formats[3], 20, 16);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Covers x from 1 to 3 and y from 1 to 2, six pixels.
    RECT r{1, 1, 4, 3};
    EXPECT_EQ(FillRect(s.dc(), &r, blue), 1);
    EXPECT_EQ(s.At(1, 1), 0x0000FFu);
    EXPECT_EQ(s.At(3, 2), 0x0000FFu);
    EXPECT_EQ(s.At(4, 2), 0u); // right and bottom lie outside
    EXPECT_EQ(s.At(3, 3), 0u);

    // Default pen black, default brush white: a white box in a black frame.
    SelectObject(s.dc(), GetStockObject(WHITE_PEN));
    SelectObject(s.dc(), blue);
    // The pen is white and the brush blue by now. Right and bottom are left out here too, so the
    // frame runs along 6 and 9 with blue at 7 and 8.
    ASSERT_TRUE(Rectangle(s.dc(), 6, 6, 10, 10));
    EXPECT_EQ(s.At(6, 6), 0xFFFFFFu);
    EXPECT_EQ(s.At(9, 9), 0xFFFFFFu);
    EXPECT_EQ(s.At(7, 7), 0x0000FFu);
    EXPECT_EQ(s.At(10, 10), 0u);

    // A line leaves out its end point.
    POINT previous{};
    ASSERT_TRUE(MoveToEx(s.dc(), 0, 14, &previous));
    ASSERT_TRUE(LineTo(s.dc(), 5, 14));
    EXPECT_EQ(s.At(0, 14), 0xFFFFFFu);
    EXPECT_EQ(s.At(4, 14), 0xFFFFFFu);
    EXPECT_EQ(s.At(5, 14), 0u);
    // LineTo moved the current position to its end point (5, 14) although it did not paint it, so
    // a following line would start there without a gap.
    ASSERT_TRUE(MoveToEx(s.dc(), 1, 1, &previous));
    EXPECT_EQ(previous.x, 5);
    EXPECT_EQ(previous.y, 14);

    // The blue brush is still selected from the rectangle and could not be deleted otherwise.
    SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(blue));
    EXPECT_EQ(FillRect(s.dc(), &r, blue), 0); // deleted brush refused
}

TEST(Gdi, SelectObjectAnswersThePreviousOfItsKindAndDeleteIsChecked)
{
    Surface s(Formats[0], 8, 8);
    HDC dc = s.dc();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(brush, nullptr);

    // A context keeps one pen and one brush apart, starting with the stock black pen and white
    // brush, so choosing one kind never answers the other.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), GetStockObject(NULL_PEN));

    // The brush is still selected: deleting it is refused until it is not.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    EXPECT_TRUE(DeleteObject(brush));
    // The pen was replaced by the null pen above, so nothing holds it any more.
    EXPECT_TRUE(DeleteObject(pen));

    // Deleted handles are refused everywhere.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    // A value that never was a handle must be refused without being followed as a pointer.
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x1234)), nullptr);

    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    // The black brush was selected while it was "deleted"; getting it back here shows that the
    // selection was untouched.
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), GetStockObject(BLACK_BRUSH));
}

TEST(Gdi, StateSettersAnswerThePreviousValue)
{
    Surface s(Formats[0], 4, 4);
    HDC dc = s.dc();
    // The first answer of each setter shows the defaults: opaque mode, white background, black
    // text.
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkColor(dc, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(9, 9, 9)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, 0), RGB(9, 9, 9));

    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Revazi", 6, &size));
    EXPECT_EQ(size.cx, 6 * GdiFontWidth);
    EXPECT_EQ(size.cy, GdiFontHeight);
    // A negative count is an error here; it does not mean "up to the terminator" as it does for
    // DrawText.
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", -1));
}

TEST(Gdi, ReleasedContextsAreRefused)
{
    Surface s(Formats[0], 4, 4);
    // There is no pixel memory, so a call that drew through the dead context would hit a null
    // pointer.
    SurfacePixels px{nullptr, 0, 4, 4, 16, 0xF800, 0x07E0, 0x001F};
    HDC dead = platform::CreateSurfaceDC(px);
    platform::DeleteSurfaceDC(dead);
    // 0 is the failure answer and equals neither TRANSPARENT nor OPAQUE.
    EXPECT_EQ(SetBkMode(dead, TRANSPARENT), 0);
    EXPECT_FALSE(TextOutA(dead, 0, 0, "x", 1));
    const POINT tri[] = {{0, 0}, {3, 0}, {0, 3}};
    EXPECT_FALSE(Polygon(dead, tri, 3));

    HDC screen = GetDC(nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 0);
    // A surface context is not released through ReleaseDC.
    EXPECT_EQ(ReleaseDC(nullptr, s.dc()), 0);
}

TEST(Gdi, ScreenContextReportsTheDesktop)
{
    for (int depth : {16, 24, 32}) {
        // The depth outlives the screen context, which is why it is set back to 32 after the loop
        // for the tests that follow.
        testhooks::SetDesktopDepth(depth);
        HDC screen = GetDC(nullptr);
        ASSERT_NE(screen, nullptr);
        // The product is the portable way to ask for the depth, as a device may spread its bits
        // over several planes.
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES), depth);
        EXPECT_EQ(GetDeviceCaps(screen, HORZRES), backend::GetDesktop().width);
        EXPECT_EQ(GetDeviceCaps(screen, VERTRES), backend::GetDesktop().height);
        // Drawing on the screen context is accepted and goes nowhere.
        EXPECT_TRUE(TextOutA(screen, 0, 0, "x", 1));
        EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    }
    testhooks::SetDesktopDepth(32);

    Surface s(Formats[1], 20, 16);
    // The desktop is at 32 bits here, so 16 and 20 can only come from the surface. The 555 format
    // counts as 16 bits although its masks use 15.
    EXPECT_EQ(GetDeviceCaps(s.dc(), BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(s.dc(), HORZRES), 20);
}
