// The game's range palette, range cell, luminance cells and their drawing:
// range layouts (and the layouts that are refused), mixtures, base colours,
// ranges read from gradient strips, the opacity tables and the blended draws
// at 16, 24 and 32 bits, clipped and unclipped, with frame data bounded by
// the resource.
#include "ui/Tvideo.h"

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "video/DkVidBitmap.h"
#include "video/DkVideo.h"

#include "dravek/DravekTestFrame.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/GradientBitmapWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A display mode current in its own display: 5-6-5 at 16 bits, red in the
// high byte at 24 and 32.
class Mode : public dravektest::TestDisplayMode {
public:
    explicit Mode(int depth) : TestDisplayMode(depth) { m_display.SetCurrentDisplayMode(this); }
    ~Mode() override { m_display.SetCurrentDisplayMode(nullptr); }
};

// Palette entry bytes (blue, green, red, spare) of 0x00RRGGBB colours.
std::vector<BYTE> Entries(const std::vector<uint32_t>& rgb, size_t count = 256)
{
    std::vector<BYTE> e(count * 4, 0);
    for (size_t i = 0; i < rgb.size() && i < count; ++i) {
        e[i * 4 + 0] = BYTE(rgb[i] & 0xFF);
        e[i * 4 + 1] = BYTE((rgb[i] >> 8) & 0xFF);
        e[i * 4 + 2] = BYTE((rgb[i] >> 16) & 0xFF);
    }
    return e;
}

uint32_t Grey(int g) { return uint32_t(g) * 0x010101u; }

// A cell animation parsed over exactly its bytes (optionally cut short),
// bound to a cell of type T drawing in the mode's display.
template <class T>
class Loaded {
public:
    Loaded(const fixtures::CellAnimWriter& writer, Mode& mode, size_t cut = 0)
    {
        const std::string bytes = writer.Bytes();
        m_bytes.assign(bytes.begin(), bytes.end() - static_cast<ptrdiff_t>(cut));
        m_res.m_pData = m_bytes.data();
        m_res.m_size = static_cast<uint32_t>(m_bytes.size());
        m_cell.m_resource.m_pResource = &m_res;
        m_cell.m_pDisplay = &mode.m_display;
    }
    ~Loaded()
    {
        m_cell.m_pFrameEntry = nullptr;
        m_cell.m_resource.m_pResource = nullptr;
        m_res.m_pData = nullptr;
        m_res.m_size = 0;
    }
    // The cell with frame n cached for the next draw (parsed again: a
    // releasing draw without a resource manager forgets the parse).
    T& Frame(int n)
    {
        EXPECT_TRUE(m_res.Parse());
        m_cell.m_pFrameEntry = m_res.GetFrameEntry(static_cast<uint32_t>(n));
        return m_cell;
    }
    CBamResource m_res;
    T m_cell;

private:
    std::vector<BYTE> m_bytes;
};

// A 16-bit 5-6-5 pixel blended as the shared blend table does:
// (t * 2a + s * (64 - 2a)) >> 6 per field.
uint16_t Blend565(uint16_t t, uint16_t s, int a)
{
    auto f = [&](int shift, int mask) {
        const int tf = (t >> shift) & mask, sf = (s >> shift) & mask;
        return ((tf * 2 * a + sf * (64 - 2 * a)) >> 6) << shift;
    };
    return uint16_t(f(11, 31) | f(5, 63) | f(0, 31));
}

uint16_t Pack565(uint32_t rgb)
{
    return uint16_t(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
}

// The bytes blue, green, red of a 24- or 32-bit pixel blended with weight a.
BYTE BlendByte(int s, int t, int a) { return BYTE((s * (256 - a) + t * a) >> 8); }

// ===== Range palette =====================================================================

CRangePaletteDescriptor Descriptor(int32_t rangeSize, int32_t mixtureSize, std::vector<int> slots)
{
    CRangePaletteDescriptor d;
    d.m_rangeSize = rangeSize;
    d.m_mixtureSize = mixtureSize;
    for (size_t r = 0; r < 7; ++r)
        d.m_ranges[r] = r < slots.size() && slots[r] >= 0 ? uint8_t(0x08 | (slots[r] << 4)) : 0;
    return d;
}

TEST(RangePalette, LayoutPlacesRangesAndMixturesAtTheTop)
{
    struct Case {
        const char* what;
        CRangePaletteDescriptor d;
        int32_t reserved, base, mixtureBase, offset, count;
        std::vector<int32_t> starts;
    };
    CRangePaletteDescriptor slot7WithBit = Descriptor(12, 8, {0});
    slot7WithBit.m_ranges[1] = 0x08 | 0x70;
    const Case cases[] = {
        {"3 x 12, mixtures of 8", Descriptor(12, 8, {0, 1, 2}), 60, 196, 232, 2, 3, {196, 208, 220, -1, -1, -1, -1}},
        {"7 x 12, mixtures of 8 fill 252", Descriptor(12, 8, {0, 1, 2, 3, 4, 5, 6}), 252, 4, 88, 2, 7,
         {4, 16, 28, 40, 52, 64, 76}},
        {"slots out of order", Descriptor(10, 4, {2, 0, 1}), 42, 214, 244, 3, 3, {234, 214, 224, -1, -1, -1, -1}},
        {"no mixtures", Descriptor(12, 0, {0, 1, 2}), 36, 220, 256, 6, 3, {220, 232, 244, -1, -1, -1, -1}},
        {"two ranges share a slot", Descriptor(6, 2, {0, 0}), 14, 242, 254, 2, 2, {242, 242, -1, -1, -1, -1, -1}},
        {"slot 7 is absent even with bit 3", slot7WithBit, 12, 244, 256, 2, 1, {244, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRangePalette p;
        EXPECT_EQ(p.Layout(c.d), c.reserved);
        EXPECT_EQ(p.m_reservedCount, c.reserved);
        EXPECT_EQ(p.m_rangeBase, c.base);
        EXPECT_EQ(p.m_mixtureBase, c.mixtureBase);
        EXPECT_EQ(p.m_mixtureOffset, c.offset);
        EXPECT_EQ(p.m_rangeCount, c.count);
        for (int r = 0; r < 7; ++r)
            EXPECT_EQ(p.m_rangeStart[r], c.starts[size_t(r)]) << r;
        for (int i = c.base; i < 256; ++i)
            ASSERT_EQ(p.GetEntryValue(uint16_t(i)), 0u) << i;
    }
}

TEST(RangePalette, RefusedLayoutsLeaveNoRanges)
{
    struct Case {
        const char* what;
        CRangePaletteDescriptor d;
        int32_t result;
    };
    const Case cases[] = {
        {"7 x 12 with mixtures of 9 need 273", Descriptor(12, 9, {0, 1, 2, 3, 4, 5, 6}), 273},
        {"a slot at the range count", Descriptor(12, 8, {1}), -1},
        {"a slot beyond the range count", Descriptor(12, 0, {0, 5}), -1},
        {"mixtures wider than the ranges", Descriptor(1, 250, {0, 1}), -1},
        {"negative range size", Descriptor(-12, 0, {0}), -1},
        {"negative mixture size", Descriptor(12, -8, {0, 1}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRangePalette p;
        EXPECT_EQ(p.Layout(c.d), c.result);
        EXPECT_EQ(p.m_rangeCount, 0);
        EXPECT_EQ(p.m_reservedCount, 0);
        EXPECT_EQ(p.m_rangeBase, 0);
        for (int32_t start : p.m_rangeStart)
            EXPECT_EQ(start, -1);
        // Later fills do nothing.
        const std::vector<uint32_t> fill(256, 0x00ABCDEFu);
        p.SetRangeEntries(0, fill.data());
        for (int i = 4; i < 256; ++i)
            ASSERT_EQ(p.GetEntryValue(uint16_t(i)), 0u) << i;
    }
}

TEST(RangePalette, MixturesPairRangesInBlockOrder)
{
    // Range 0 sits in slot 1 and range 1 in slot 0: the mixtures follow the
    // blocks, not the range numbers.
    CRangePalette p;
    ASSERT_EQ(p.Layout(Descriptor(12, 8, {1, 0, 2})), 60);
    std::vector<uint32_t> block[3];
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 12; ++i)
            block[r].push_back(uint32_t(r * 70 + i * 3) | uint32_t(200 - i * 5 - r) << 8 | uint32_t(i * 11) << 16 |
                               0x7F000000u);
    p.SetRangeEntries(1, block[0].data()); // slot 0: the first block
    p.SetRangeEntries(0, block[1].data()); // slot 1
    p.SetRangeEntries(2, block[2].data());
    // Spare bytes of the mixture block keep what they hold.
    for (int i = 232; i < 256; ++i)
        p.SetEntryValue(uint16_t(i), 0x5A000000u);
    EXPECT_FALSE(p.AreMixturesBuilt());
    p.BuildMixtures();
    EXPECT_TRUE(p.AreMixturesBuilt());

    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 8; ++k) {
            const uint32_t a = block[pairs[m][0]][size_t(2 + k)], b = block[pairs[m][1]][size_t(2 + k)];
            uint32_t expected = 0x5A000000u;
            for (int shift = 0; shift < 24; shift += 8)
                expected |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
            EXPECT_EQ(p.GetEntryValue(uint16_t(232 + m * 8 + k)), expected) << m << "," << k;
        }

    // Built mixtures are not rebuilt until a range changes.
    p.SetEntryValue(232, 0x11111111u);
    p.BuildMixtures();
    EXPECT_EQ(p.GetEntryValue(232), 0x11111111u);
    p.SetRangeEntries(2, block[2].data());
    EXPECT_FALSE(p.AreMixturesBuilt());
    p.BuildMixtures();
    EXPECT_NE(p.GetEntryValue(232), 0x11111111u);

    // Without mixtures the build only marks the palette built.
    CRangePalette q;
    ASSERT_EQ(q.Layout(Descriptor(12, 0, {0, 1})), 24);
    q.BuildMixtures();
    EXPECT_TRUE(q.AreMixturesBuilt());
    for (int i = 232; i < 256; ++i)
        EXPECT_EQ(q.GetEntryValue(uint16_t(i)), 0u);
}

TEST(RangePalette, BaseColoursStayBelowTheRanges)
{
    std::vector<uint32_t> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = 0x00010203u * uint32_t(i + 1);
    std::vector<BYTE> entries = Entries(colours);

    // Before any layout the range base is 0: nothing is copied.
    CRangePalette p;
    const DWORD key = p.GetEntryValue(0);
    p.SetEntries(entries.data(), 256, 0);
    EXPECT_EQ(p.GetEntryValue(0), key);
    EXPECT_EQ(p.GetEntryValue(10), 0u);

    ASSERT_EQ(p.Layout(Descriptor(12, 8, {0, 1, 2})), 60);
    p.SetEntries(entries.data(), 256, 0);
    EXPECT_EQ(p.GetEntryValue(195), colours[195]);
    EXPECT_EQ(p.GetEntryValue(196), 0u);
    EXPECT_EQ(p.GetEntryValue(255), 0u);

    // Type 0x1000 copies only after the palette was pushed to a cell.
    std::vector<BYTE> other = Entries(std::vector<uint32_t>(256, 0x00445566u));
    p.SetEntries(other.data(), 256, 0x1000);
    EXPECT_EQ(p.GetEntryValue(5), colours[5]);
    CColorPalette cellPalette;
    p.PushToCellPalette(cellPalette);
    EXPECT_EQ(cellPalette.m_pEntries, p.m_pEntries);
    EXPECT_EQ(cellPalette.m_count, 256);
    EXPECT_EQ(p.m_pushCount, 1);
    p.SetEntries(other.data(), 256, 0x1000);
    EXPECT_EQ(p.GetEntryValue(5), 0x00445566u);
    EXPECT_EQ(p.m_pushCount, 0);

    // From another palette: at most the range base's entries.
    CColorPalette source;
    source.SetEntries(entries.data(), 100, 0);
    EXPECT_EQ(p.CopyBaseEntries(source), 400);
    EXPECT_EQ(p.GetEntryValue(99), colours[99]);
    EXPECT_EQ(p.GetEntryValue(100), 0x00445566u);
    source.SetEntries(entries.data(), 256, 0);
    EXPECT_EQ(p.CopyBaseEntries(source), 196 * 4);
    EXPECT_EQ(p.GetEntryValue(196), 0u);
}

// Colour ranges read from gradient strips, through the resource manager.
class RangeStripTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE)); }
    // Bitmap n of the override folder, named "strip<n>".
    CBmpResource& Loose(int n, const std::string& bytes)
    {
        const std::string name = "strip" + std::to_string(n);
        m_entry[n].m_name = name.c_str();
        m_entry[n].m_type = 1;
        m_entry[n].m_locator = 0xFFF00000u;
        m_dir.WriteFile("override/" + name + ".bmp", bytes);
        m_resource[n].m_pKeyEntry = &m_entry[n];
        m_resource[n].m_locator = m_entry[n].m_locator;
        return m_resource[n];
    }
    dravektest::TestFrame m_frame;
    fixtures::TempFolder m_dir{/*enter=*/true};
    CKeyEntry m_entry[2];
    CBmpResource m_resource[2];
};

TEST_F(RangeStripTest, LayoutFromAStripAndFillRangesFromItsRows)
{
    fixtures::GradientBitmapWriter strip(10);
    strip.AddGradient(0xFF0000, 0x0000FF);
    strip.AddGradient(0x00FF00, 0xFFFFFF);
    strip.AddRow({0x102030, 0x405060});
    for (int n = 0; n < 2; ++n) {
        const uint16_t bits = n == 0 ? 24 : 8;
        SCOPED_TRACE(bits);
        CBitmapImage bitmap;
        bitmap.SetResource(&Loose(n, strip.Bytes(bits)));

        // Colour bytes: ranges 0 and 2 present.
        const uint8_t colours[7] = {4, 255, 9, 255, 255, 255, 255};
        CRangePalette p;
        ASSERT_EQ(p.LayoutFromBitmap(colours, &bitmap, 6), 26);
        EXPECT_EQ(p.m_rangeSize, 10);
        EXPECT_EQ(p.m_rangeCount, 2);
        EXPECT_EQ(p.m_rangeStart[0], 230);
        EXPECT_EQ(p.m_rangeStart[1], -1);
        EXPECT_EQ(p.m_rangeStart[2], 240);
        EXPECT_EQ(p.m_mixtureBase, 250);
        EXPECT_EQ(p.m_mixtureOffset, 2);

        ASSERT_TRUE(p.SetRangeFromBitmap(2, 1, bitmap));
        ASSERT_TRUE(p.SetRangeFromBitmap(0, 0, bitmap));
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(p.GetEntryValue(uint16_t(240 + i)), strip.Pixel(i, 1)) << i;
            EXPECT_EQ(p.GetEntryValue(uint16_t(230 + i)), strip.Pixel(i, 0)) << i;
        }
        EXPECT_FALSE(p.AreMixturesBuilt());
        EXPECT_FALSE(p.SetRangeFromBitmap(1, 0, bitmap)); // absent
        EXPECT_FALSE(p.SetRangeFromBitmap(7, 0, bitmap));

        // No colours, or range 0 absent: no layout.
        const uint8_t none[7] = {255, 1, 2, 3, 4, 5, 6};
        EXPECT_EQ(p.LayoutFromBitmap(none, &bitmap, 6), 0);
        EXPECT_EQ(p.LayoutFromBitmap(nullptr, &bitmap, 6), 0);
        EXPECT_EQ(p.m_rangeCount, 0);
        EXPECT_FALSE(p.SetRangeFromBitmap(0, 0, bitmap));
    }
}

// ===== Range cell ========================================================================

TEST(RangeCell, PrepareRebuildsStaleMixturesAndRealisesThem)
{
    Mode mode(32);
    CRangePalette p;
    ASSERT_EQ(p.Layout(Descriptor(4, 2, {0, 1})), 10);
    const uint32_t a[4] = {0x000000, 0x101010, 0x204060, 0x306090};
    const uint32_t b[4] = {0x000000, 0x303030, 0x60A0C0, 0x000000};
    p.SetRangeEntries(0, a);
    p.SetRangeEntries(1, b);

    CRangeCell cell;
    cell.m_pDisplay = &mode.m_display;
    cell.SetPalette(p);
    EXPECT_TRUE(cell.m_customPalette);
    EXPECT_TRUE(cell.m_bRefresh);
    EXPECT_EQ(cell.GetRangePalette(), &p);
    EXPECT_EQ(cell.m_imageState.m_palette.m_pEntries, p.m_pEntries);
    EXPECT_EQ(p.m_pushCount, 1);

    cell.PreparePalette(0);
    EXPECT_TRUE(p.AreMixturesBuilt());
    EXPECT_FALSE(cell.m_bRefresh);
    EXPECT_EQ(p.m_pushCount, 2);
    // Mixture entry k of (0, 1) mixes entries 1 + k of both: at 254 and 255.
    EXPECT_EQ(g_convertedPalette[254], 0x202020u);
    EXPECT_EQ(g_convertedPalette[255], 0x407090u);
    EXPECT_EQ(g_convertedPalette[248], 0x204060u); // range 0, entry 2

    // Up to date: no rebuild, no push.
    cell.PreparePalette(0);
    EXPECT_EQ(p.m_pushCount, 2);
    // A refill is picked up by the next prepare.
    const uint32_t c[4] = {0, 0x505050, 0, 0};
    p.SetRangeEntries(1, c);
    cell.PreparePalette(0);
    EXPECT_EQ(g_convertedPalette[254], 0x303030u);

    // Any other palette is shared as the base class does and detaches the
    // range palette; a range palette passed as a plain one attaches.
    CColorPalette plain;
    std::vector<BYTE> e = Entries({0x00FF00, 0x123456});
    plain.SetEntries(e.data(), 256, 0);
    cell.SetPalette(static_cast<const CColorPalette&>(plain));
    EXPECT_EQ(cell.GetRangePalette(), nullptr);
    EXPECT_EQ(cell.m_imageState.m_palette.m_pEntries, e.data());
    cell.SetPalette(static_cast<const CColorPalette&>(p));
    EXPECT_EQ(cell.GetRangePalette(), &p);
}

TEST(RangeCellDeathTest, PrepareWithoutPaletteOrResourceIsAFault)
{
    EXPECT_EXIT(
        {
            CRangeCell cell;
            cell.PreparePalette(0);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            CRangeLuminanceCell cell;
            cell.PreparePalette(0);
        },
        ::testing::ExitedWithCode(3), "");
}

// ===== Luminance cell ====================================================================

// Palette: 0 the key, 1 the shadow (grey 64), 2..4 greys of luminance 40,
// 120 and 200, 5 a colour of luminance 125; the rest black.
std::vector<uint32_t> GlowPalette()
{
    std::vector<uint32_t> p(256, 0);
    p[0] = 0x00FF00;
    p[1] = Grey(64);
    p[2] = Grey(40);
    p[3] = Grey(120);
    p[4] = Grey(200);
    p[5] = 0xC86432;
    return p;
}

// A 5 x 3 run-length frame (index 0 transparent; the run of row 0's end
// continues into row 1), and a second frame given by the caller.
fixtures::CellAnimWriter GlowAnimation(bool runLength = true)
{
    fixtures::CellAnimWriter w;
    w.SetPalette(GlowPalette());
    w.AddFrame(5, 3, 2, 1, {2, 3, 0, 0, 4, 0, 0, 0, 5, 1, 4, 5, 2, 3, 1}, runLength);
    w.AddCycle({0});
    return w;
}

TEST(LuminanceCell, OpacityTableFromThePaletteBrightness)
{
    for (int depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        Mode mode(depth);
        Loaded<LuminanceCell> cell(GlowAnimation(), mode);
        ASSERT_TRUE(cell.m_res.Parse());
        cell.m_cell.BuildOpacityTable(TRUE);
        EXPECT_EQ(cell.m_cell.m_darkest, 40);
        EXPECT_EQ(cell.m_cell.m_brightest, 200);
        const uint8_t* t = cell.m_cell.m_opacity;
        // Luminance 40, 120 and 200; black (not counted) clamps to the
        // transparent end. For 200 the single-precision scale gives 1.
        const int expected[3][4] = {{31, 16, 0, 31}, {255, 128, 1, 255}, {255, 128, 1, 255}};
        const int* e = expected[depth == 16 ? 0 : depth == 24 ? 1 : 2];
        EXPECT_EQ(t[2], e[0]);
        EXPECT_EQ(t[3], e[1]);
        EXPECT_EQ(t[4], e[2]);
        EXPECT_EQ(t[200], e[3]);

        // Explicit bounds replace the measured ones; values outside clamp.
        const int32_t bright = 120, dark = 60;
        cell.m_cell.BuildOpacityTable(TRUE, &bright, &dark);
        EXPECT_EQ(t[2], depth == 16 ? 31 : 255);
        EXPECT_EQ(t[4], 0);
        // Equal bounds: everything opaque.
        cell.m_cell.BuildOpacityTable(TRUE, &bright, &bright);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], 0) << i;
    }
}

TEST(LuminanceCell, PureGreenAndBlackDoNotSetTheBounds)
{
    Mode mode(24);
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> pal(256, 0);
    pal[0] = 0x00FF00;
    pal[7] = Grey(100);
    pal[8] = Grey(180);
    w.SetPalette(pal);
    w.AddFrame(1, 1, 0, 0, {7}, true);
    w.AddCycle({0});
    Loaded<LuminanceCell> cell(w, mode);
    ASSERT_TRUE(cell.m_res.Parse());
    cell.m_cell.BuildOpacityTable(TRUE);
    EXPECT_EQ(cell.m_cell.m_darkest, 100);
    EXPECT_EQ(cell.m_cell.m_brightest, 180);
    EXPECT_EQ(cell.m_cell.m_opacity[7], 255);
    // 80 / (80 / 255) in single precision truncates to 254.
    EXPECT_EQ(cell.m_cell.m_opacity[8], 1);
    EXPECT_EQ(cell.m_cell.m_opacity[0], 87); // pure green, luminance 153: placed like any colour
    EXPECT_EQ(cell.m_cell.m_opacity[1], 255); // black: the transparent end
}

// Draws the glow frame unclipped at 24 or 32 bits and checks every pixel.
TEST(LuminanceCell, UnclippedDrawBlendsEachPixelByItsOpacity)
{
    const std::vector<uint32_t> pal = GlowPalette();
    const uint8_t frame[15] = {2, 3, 0, 0, 4, 0, 0, 0, 5, 1, 4, 5, 2, 3, 1};
    for (int depth : {24, 32}) {
        for (uint8_t drawShadow : {uint8_t(1), uint8_t(0)}) {
            SCOPED_TRACE(testing::Message() << depth << " shadow " << int(drawShadow));
            Mode mode(depth);
            Loaded<LuminanceCell> cell(GlowAnimation(), mode);
            ASSERT_TRUE(cell.m_res.Parse());
            cell.m_cell.BuildOpacityTable(TRUE);
            cell.m_cell.SetDrawShadow(drawShadow);
            const int bpp = depth / 8;
            const LONG pitch = 8 * bpp;
            std::vector<BYTE> buffer(size_t(pitch) * 5);
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = BYTE(i * 13 + 7);
            const std::vector<BYTE> before = buffer;
            // Centre (2, 1) at (3, 2): the frame's top-left at (1, 1).
            ASSERT_TRUE(cell.Frame(0).RenderToLocked(buffer.data(), pitch, 3, 2, 0, 0));
            EXPECT_EQ(cell.m_cell.m_pFrameEntry, nullptr);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 8; ++x) {
                    const size_t at = size_t(y) * pitch + size_t(x) * bpp;
                    const int fx = x - 1, fy = y - 1;
                    const bool inside = fx >= 0 && fx < 5 && fy >= 0 && fy < 3;
                    const int index = inside ? frame[fy * 5 + fx] : 0;
                    for (int k = 0; k < bpp; ++k) {
                        int expected = before[at + k];
                        if (index != 0 && k < 3) {
                            const uint32_t colour = index == 1 && drawShadow == 0 ? 0x00FF00 : pal[size_t(index)];
                            const int s = int((colour >> (8 * k)) & 0xFF);
                            expected = BlendByte(s, before[at + k], cell.m_cell.m_opacity[index]);
                        }
                        ASSERT_EQ(buffer[at + k], expected) << x << "," << y << " byte " << k;
                    }
                }
        }
    }
}

// The plain and the grouped (MMX) 16-bit forms give the same pixels, and the
// grouped form never touches memory past a row's last pixel: the buffer ends
// exactly at the last frame pixel, so a wider access is an overflow.
TEST(LuminanceCell, SixteenBitFormsAgreeAndStayInsideTheRow)
{
    const std::vector<uint32_t> pal = GlowPalette();
    for (int width : {1, 3, 4, 5, 7, 9}) {
        SCOPED_TRACE(width);
        Mode mode(16);
        fixtures::CellAnimWriter w;
        w.SetPalette(pal);
        std::vector<uint8_t> px;
        for (int i = 0; i < width * 3; ++i)
            px.push_back(uint8_t((i * 7 + width) % 6));
        w.AddFrame(uint16_t(width), 3, 0, 0, px, true);
        w.AddCycle({0});
        Loaded<LuminanceCell> cell(w, mode);
        ASSERT_TRUE(cell.m_res.Parse());
        cell.m_cell.BuildOpacityTable(TRUE);

        std::vector<uint16_t> fill(size_t(width) * 3);
        for (size_t i = 0; i < fill.size(); ++i)
            fill[i] = uint16_t(i * 2654435761u >> 7);
        std::vector<uint16_t> results[2];
        for (int form = 0; form < 2; ++form) {
            cell.m_cell.ChooseBlitters(form == 1);
            std::vector<uint16_t> buffer = fill;
            ASSERT_TRUE(cell.Frame(0).RenderToLocked(buffer.data(), LONG(width * 2), 0, 0, 0, 0));
            results[form] = buffer;
        }
        EXPECT_EQ(results[0], results[1]);
        for (size_t i = 0; i < fill.size(); ++i) {
            const int index = px[i];
            const uint16_t expected =
                index == 0 ? fill[i] : Blend565(fill[i], Pack565(pal[size_t(index)]), cell.m_cell.m_opacity[index]);
            ASSERT_EQ(results[0][i], expected) << i;
        }
    }
}

TEST(LuminanceCell, ClippedDrawPutsTheClipCornerAtTheBuffer)
{
    const std::vector<uint32_t> pal = GlowPalette();
    const uint8_t frame[15] = {2, 3, 0, 0, 4, 0, 0, 0, 5, 1, 4, 5, 2, 3, 1};
    for (bool mmx : {false, true}) {
        SCOPED_TRACE(mmx);
        Mode mode(16);
        Loaded<LuminanceCell> cell(GlowAnimation(), mode);
        ASSERT_TRUE(cell.m_res.Parse());
        cell.m_cell.BuildOpacityTable(TRUE);
        cell.m_cell.ChooseBlitters(mmx);
        // The clipped form draws with the converted palette as prepared.
        cell.m_cell.PreparePalette(0);
        std::vector<uint16_t> buffer(4 * 2, 0x1234);
        const RECT clip{1, 1, 5, 3}; // columns 1..4 of rows 1..2
        ASSERT_TRUE(cell.Frame(0).RenderToBuffer(buffer.data(), 8, 0, 0, clip, TRUE, 0, 0));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const int index = frame[(y + 1) * 5 + x + 1];
                const uint16_t expected =
                    index == 0 ? 0x1234 : Blend565(0x1234, Pack565(pal[size_t(index)]), cell.m_cell.m_opacity[index]);
                EXPECT_EQ(buffer[size_t(y * 4 + x)], expected) << x << "," << y;
            }
    }
}

TEST(LuminanceCell, FrameDataIsBoundedByTheResource)
{
    Mode mode(32);
    // The run-length data of a 20 x 20 frame, the resource cut after its
    // first few bytes: the draw stops at the resource's end.
    fixtures::CellAnimWriter w;
    w.SetPalette(GlowPalette());
    std::vector<uint8_t> px(400, 4);
    w.AddFrame(20, 20, 0, 0, px, true);
    w.AddCycle({0});
    const size_t cut = w.Bytes().size() - w.FrameDataOffset(0) - 6;
    Loaded<LuminanceCell> cell(w, mode, cut);
    ASSERT_TRUE(cell.m_res.Parse());
    cell.m_cell.BuildOpacityTable(TRUE);
    std::vector<uint32_t> buffer(400, 0x80000000u);
    ASSERT_TRUE(cell.Frame(0).RenderToLocked(buffer.data(), 80, 0, 0, 0, 0));
    EXPECT_NE(buffer[5], 0x80000000u);
    EXPECT_EQ(buffer[6], 0x80000000u);
    EXPECT_EQ(buffer[399], 0x80000000u);

    // A frame whose data offset lies outside the resource draws nothing.
    fixtures::CellAnimWriter far;
    far.SetPalette(GlowPalette());
    far.AddFrameEntryRaw(4, 4, 0, 0, 0x00100000u);
    far.AddCycle({0});
    Loaded<LuminanceCell> outside(far, mode);
    std::vector<uint32_t> untouched(16, 7);
    EXPECT_FALSE(outside.Frame(0).RenderToLocked(untouched.data(), 16, 0, 0, 0, 0));
    const RECT all{0, 0, 4, 4};
    EXPECT_FALSE(outside.Frame(0).RenderToBuffer(untouched.data(), 16, 0, 0, all, TRUE, 0, 0));
    EXPECT_EQ(untouched, std::vector<uint32_t>(16, 7));
}

TEST(LuminanceFont, ColoursRunFromTheSecondToTheFirst)
{
    CLuminanceFont font;
    font.SetColors(0, 0xFFFFFF); // the colours it has: nothing changes
    EXPECT_FALSE(font.m_customPalette);
    font.SetColors(0xFFFFFF, 0);
    EXPECT_TRUE(font.m_customPalette);
    EXPECT_EQ(font.m_imageState.m_palette.m_pEntries, font.m_paletteBlock);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(font.m_paletteBlock[4 + c], 0);
        EXPECT_EQ(font.m_paletteBlock[255 * 4 + c], 252);
    }
}

// ===== Range luminance cell ==============================================================

// A range palette with one 4-entry range (no mixtures) at 252..255 and base
// colours from the list.
void SetUpRangePalette(CRangePalette& p, const std::vector<uint32_t>& base)
{
    ASSERT_EQ(p.Layout(Descriptor(4, 0, {0})), 4);
    std::vector<BYTE> e = Entries(base, 252);
    p.SetEntries(e.data(), 252, 0);
}

TEST(RangeLuminanceCell, OpacityFromTheWeightedBrightnessOfTheRangePalette)
{
    for (int depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        Mode mode(depth);
        CRangePalette p;
        // Weights 300, 1300 and 2300; an entry weighing exactly 1020.
        SetUpRangePalette(p, {0x00FF00, 0, Grey(30), Grey(130), Grey(230), 0x6600EE});
        CRangeLuminanceCell cell;
        cell.m_pDisplay = &mode.m_display;
        cell.BuildOpacityTable(); // nothing attached: nothing happens
        EXPECT_EQ(cell.m_opacity[2], 0);
        cell.SetPalette(p);
        cell.PreparePalette(0);
        const bool bits16 = depth == 16;
        EXPECT_EQ(cell.m_opacity[2], bits16 ? 31 : 255);
        EXPECT_EQ(cell.m_opacity[3], bits16 ? 16 : 128);
        EXPECT_EQ(cell.m_opacity[4], 0);
    }

    // The 1020 entry does not set the darkest bound: with it counted, 1500
    // would not be the transparent end.
    Mode mode(24);
    CRangePalette p;
    SetUpRangePalette(p, {0x00FF00, 0x6600EE, Grey(150), Grey(230)});
    CRangeLuminanceCell cell;
    cell.m_pDisplay = &mode.m_display;
    cell.SetPalette(p);
    cell.PreparePalette(0);
    EXPECT_EQ(cell.m_opacity[2], 255);
    EXPECT_EQ(cell.m_opacity[3], 0);
}

TEST(RangeLuminanceCell, AttachingAPaletteRebuildsTheOpacities)
{
    Mode mode(24);
    CRangePalette first, second;
    SetUpRangePalette(first, {0x00FF00, 0, Grey(30), Grey(230)});
    SetUpRangePalette(second, {0x00FF00, 0, Grey(230), Grey(30)});
    second.BuildMixtures(); // already up to date
    CRangeLuminanceCell cell;
    cell.m_pDisplay = &mode.m_display;
    cell.SetPalette(first);
    cell.PreparePalette(0);
    EXPECT_EQ(cell.m_opacity[2], 255);
    cell.SetPalette(second);
    EXPECT_TRUE(cell.m_bRefresh);
    cell.PreparePalette(0);
    EXPECT_FALSE(cell.m_bRefresh);
    EXPECT_EQ(cell.m_opacity[2], 0);
    EXPECT_EQ(cell.m_opacity[3], 255);
}

// The clipped draw at 32 bits of a plain and of a run-length frame: centre
// positioning, the clip, key-coloured pixels skipped, byte 3 kept.
TEST(RangeLuminanceCell, ClippedDrawSkipsKeyPixelsAndKeepsTheFourthByte)
{
    Mode mode(32);
    CRangePalette p;
    SetUpRangePalette(p, {0x00FF00, Grey(20), Grey(30), Grey(130), Grey(230)});
    // 4 x 3 frame, centre (1, 1); index 0 is the key colour in a plain frame.
    const uint8_t px[12] = {2, 3, 4, 0, 0, 4, 1, 3, 3, 2, 4, 0};
    for (bool runLength : {false, true}) {
        SCOPED_TRACE(runLength);
        fixtures::CellAnimWriter w;
        w.SetCompressedColor(9);
        w.AddFrame(4, 3, 1, 1, std::vector<uint8_t>(px, px + 12), runLength);
        w.AddCycle({0});
        Loaded<CRangeLuminanceCell> cell(w, mode);
        cell.m_cell.SetPalette(p);
        std::vector<uint32_t> buffer(6 * 5, 0xAA404040u);
        // Frame top-left at (0, 1); the clip cuts column 0 and row 3.
        const RECT clip{1, 0, 6, 3};
        ASSERT_TRUE(cell.Frame(0).RenderToBuffer(buffer.data(), 24, 1, 2, clip, TRUE, 0, 0));
        const std::vector<uint32_t> pal = {0x00FF00, Grey(20), Grey(30), Grey(130), Grey(230)};
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int fx = x, fy = y - 1;
                uint32_t expected = 0xAA404040u;
                if (fx >= 0 && fx < 4 && fy >= 0 && fy < 3 && x >= 1 && y < 3 && px[fy * 4 + fx] != 0) {
                    const int index = px[fy * 4 + fx];
                    const int a = cell.m_cell.m_opacity[index];
                    expected = 0xAA000000u;
                    for (int k = 0; k < 3; ++k)
                        expected |= uint32_t(BlendByte(int((pal[size_t(index)] >> (8 * k)) & 0xFF), 0x40, a))
                                    << (8 * k);
                }
                EXPECT_EQ(buffer[size_t(y * 6 + x)], expected) << x << "," << y;
            }

        // Wholly outside the clip: 1 and nothing drawn.
        std::vector<uint32_t> clean(6 * 5, 5);
        const RECT away{4, 0, 6, 5};
        EXPECT_TRUE(cell.Frame(0).RenderToBuffer(clean.data(), 24, -5, 2, away, TRUE, 0, 0));
        EXPECT_EQ(clean, std::vector<uint32_t>(30, 5));
    }
}

TEST(RangeLuminanceCell, ShadowPixelsVanishWithoutDrawShadow)
{
    Mode mode(16);
    CRangePalette p;
    SetUpRangePalette(p, {0x00FF00, Grey(20), Grey(30), Grey(230)});
    fixtures::CellAnimWriter w;
    w.AddFrame(3, 1, 0, 0, {1, 2, 3}, true);
    w.AddCycle({0});
    for (uint8_t drawShadow : {uint8_t(1), uint8_t(0)}) {
        Loaded<CRangeLuminanceCell> cell(w, mode);
        cell.m_cell.SetPalette(p);
        cell.m_cell.SetDrawShadow(drawShadow);
        std::vector<uint16_t> buffer(3, 0x8410);
        ASSERT_TRUE(cell.Frame(0).RenderToLocked(buffer.data(), 6, 0, 0, 0, 0));
        EXPECT_EQ(buffer[0] == 0x8410, drawShadow == 0) << int(drawShadow);
        EXPECT_EQ(buffer[2], Pack565(Grey(230))); // the brightest: opaque
    }
}

} // namespace
