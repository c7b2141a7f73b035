// The 16-bit cell blit routines of CCellImage: run-length decoding (runs
// across row ends, full widths and heights, data that ends early), clipping at
// a point and by a source rectangle, the opaque, shadow, lighten and
// translucent pixel rules, and the wide ("MMX") forms against the plain ones.
//
// Frames are written with the cell-animation writer and parsed straight over a
// byte block of exactly the file's size, so that a decoder reading past the
// data's end is caught by AddressSanitizer. Drawing goes into padded buffers
// with guard bands (PixelBuffer). Every expectation is computed from the
// frame's pixel indices by the test, not by the code under test.

#include "frame/DkAssert.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"
#include "dravek/video/PixelCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using pixelcompare::PixelBuffer;

// A 16-bit display mode of its own display, current in it.
class Mode16 : public CDisplayMode {
public:
    explicit Mode16(bool is565)
    {
        DDPIXELFORMAT format{};
        format.dwSize = sizeof(format);
        format.dwFlags = DDPF_RGB;
        format.dwRGBBitCount = 16;
        format.dwRBitMask = is565 ? 0xF800 : 0x7C00;
        format.dwGBitMask = is565 ? 0x07E0 : 0x03E0;
        format.dwBBitMask = 0x001F;
        ReadPixelFormat(format);
        m_display.m_currentBitDepth = 16;
        m_display.m_requestedBitDepth = 16;
        m_pDisplay = &m_display;
        m_display.SetCurrentDisplayMode(this);
    }
    ~Mode16() override { m_display.SetCurrentDisplayMode(nullptr); }

    // The plain conversion of a palette colour 0x00RRGGBB.
    WORD Pack(uint32_t rgb) const
    {
        const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        return static_cast<WORD>(((r >> m_redLoss) << m_redPosition) | ((g >> m_greenLoss) << m_greenPosition) |
                                 ((b >> m_blueLoss) << m_bluePosition));
    }
    WORD Key() const { return static_cast<WORD>(m_greenMask); }

    CDisplay m_display;
};

// Palette colour of index i: entry 0 pure green (the colour key), entry 1 the
// shadow's grey, the others spread so that none converts to the key.
uint32_t PaletteColor(int i)
{
    if (i == 0)
        return 0x00FF00;
    if (i == 1)
        return 0x404040;
    return (uint32_t((i * 37) & 0xF8) << 16) | (uint32_t((i * 4) & 0xFC) << 8) | uint32_t((i * 8) & 0xF8);
}

std::vector<uint32_t> TestPalette()
{
    std::vector<uint32_t> p(256);
    for (int i = 0; i < 256; ++i)
        p[i] = PaletteColor(i);
    return p;
}

// A frame's pixel indices, top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;
    uint8_t At(int x, int y) const { return index[size_t(y) * width + x]; }
};

// A cell animation parsed over a block of exactly its bytes (optionally cut
// short), drawn by a cell image in the mode's display.
class LoadedCell {
public:
    LoadedCell(const fixtures::CellAnimWriter& writer, Mode16& mode, size_t cut = 0)
    {
        const std::string bytes = writer.Bytes();
        m_bytes.assign(bytes.begin(), bytes.end() - static_cast<ptrdiff_t>(std::min(cut, bytes.size())));
        m_res.m_pData = m_bytes.data();
        m_res.m_size = static_cast<uint32_t>(m_bytes.size());
        m_parsed = m_res.Parse();
        m_image.m_resource.m_pResource = &m_res;
        m_image.m_pDisplay = &mode.m_display;
    }
    ~LoadedCell()
    {
        m_image.m_pFrameEntry = nullptr;
        m_image.m_resource.m_pResource = nullptr;
        m_res.m_pData = nullptr;
        m_res.m_size = 0;
    }
    // The image with frame n cached for the next draw.
    CCellImage& Frame(int n)
    {
        m_image.m_pFrameEntry = m_res.GetFrameEntry(static_cast<uint32_t>(n));
        return m_image;
    }
    bool Parsed() const { return m_parsed != FALSE; }

private:
    std::vector<BYTE> m_bytes;
    CBamResource m_res;
    BOOL m_parsed = FALSE;

public:
    CCellImage m_image;
};

// Fills the shared converted palette as a caller's PreparePalette(0) would.
void PrepareConverted(const Mode16& mode)
{
    for (int i = 0; i < 256; ++i)
        g_convertedPalette[i] = mode.Pack(PaletteColor(i));
}

// What a frame drawn with its top-left at (x, y) and clipped to rClip leaves
// in a buffer filled with bg: pixel rule applied to the opaque ones.
using Rule = std::function<WORD(uint8_t index, WORD d)>;

PixelBuffer Expected(const Pixels& px, uint8_t key, bool keyed, int bw, int bh, WORD bg, int x, int y,
                     const RECT& rClip, const Rule& rule)
{
    PixelBuffer out(bw, bh, 16);
    out.Fill(bg);
    for (int r = 0; r < px.height; ++r)
        for (int c = 0; c < px.width; ++c) {
            const int bx = x + c, by = y + r;
            if (bx < rClip.left || bx >= rClip.right || by < rClip.top || by >= rClip.bottom || !out.Inside(bx, by))
                continue;
            if (keyed && px.At(c, r) == key)
                continue;
            out.Set(bx, by, rule(px.At(c, r), bg));
        }
    return out;
}

RECT Whole(const PixelBuffer& b) { return RECT{0, 0, b.Width(), b.Height()}; }

// A tiny deterministic generator for the randomised frames.
struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

class CellBlit16 : public ::testing::Test {
protected:
    Mode16 m_mode{true};
    CImageState m_keepBlendTable; // the blend table lives while an image state does

    // A writer with the test palette and a frame of the pixels.
    fixtures::CellAnimWriter Writer(const Pixels& px, uint8_t key, bool runLength)
    {
        fixtures::CellAnimWriter w;
        w.SetCompressedColor(key).SetPalette(TestPalette());
        w.AddFrame(uint16_t(px.width), uint16_t(px.height), 0, 0, px.index, runLength);
        w.AddCycle({0});
        return w;
    }
    Rule Opaque() const
    {
        return [this](uint8_t i, WORD) { return m_mode.Pack(PaletteColor(i)); };
    }
};

Pixels MakePixels(int w, int h, const std::function<uint8_t(int x, int y, int n)>& f)
{
    Pixels p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.index.push_back(f(x, y, y * w + x));
    return p;
}

// ---- Decoding --------------------------------------------------------------------------

TEST_F(CellBlit16, RunLengthFramesDrawExactlyTheirOpaquePixels)
{
    struct Case {
        const char* name;
        uint8_t key;
        Pixels px;
    };
    const Case cases[] = {
        // One pair with count 255: 256 transparent pixels over 26 row ends.
        {"run of 256 across rows", 0,
         MakePixels(10, 30, [](int, int, int n) { return uint8_t(n >= 3 && n < 259 ? 0 : 2 + n % 7); })},
        // A run ending exactly at a row end; the next row starts with a pixel.
        {"run ends at row end", 0,
         MakePixels(8, 3, [](int x, int y, int) { return uint8_t(y == 1 || (y == 0 && x < 2) ? 5 + x : 0); })},
        // 400 transparent pixels: a run of 256 then one of 144.
        {"runs longer than 256", 0,
         MakePixels(5, 100, [](int, int, int n) { return uint8_t(n >= 50 && n < 450 ? 0 : 3 + n % 5); })},
        // Index 7 is the run byte; index 0 (pure green) is an ordinary pixel.
        {"other compressed colour", 7,
         MakePixels(9, 4, [](int x, int y, int) { return uint8_t((x + y) % 3 == 0 ? 7 : (x == 4 ? 0 : 10 + x)); })},
        // Wider and taller than 255: sizes are counted in full.
        {"300 wide", 0,
         MakePixels(300, 3, [](int x, int y, int) { return uint8_t((x / 17 + y) % 4 == 0 ? 0 : 2 + (x + y) % 200); })},
        {"300 high", 0, MakePixels(2, 300, [](int x, int y, int) { return uint8_t((y % 5 == x) ? 0 : 20 + y % 9); })},
    };
    constexpr WORD kBg = 0x1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedCell cell(Writer(c.px, c.key, true), m_mode);
        ASSERT_TRUE(cell.Parsed());

        PixelBuffer drawn(c.px.width, c.px.height, 16);
        drawn.Fill(kBg);
        const PixelBuffer expected =
            Expected(c.px, c.key, true, drawn.Width(), drawn.Height(), kBg, 0, 0, Whole(drawn), Opaque());
        ASSERT_TRUE(cell.Frame(0).Draw16(drawn.Data(), drawn.Pitch(), 0));
        EXPECT_TRUE(pixelcompare::Equal(drawn, expected)) << "Draw16";

        // The caller-prepared routines draw the same (Draw16 left the palette
        // realised): clipped at the origin with the buffer as clip, and the
        // whole frame as source rectangle.
        PixelBuffer clipped(c.px.width, c.px.height, 16);
        clipped.Fill(kBg);
        ASSERT_TRUE(cell.Frame(0).DrawClipped16(clipped.Data(), clipped.Pitch(), POINT{0, 0}, Whole(clipped), 0));
        EXPECT_TRUE(pixelcompare::Equal(clipped, expected)) << "DrawClipped16";

        PixelBuffer source(c.px.width, c.px.height, 16);
        source.Fill(kBg);
        ASSERT_TRUE(cell.Frame(0).BufferDraw16(source.Data(), source.Pitch(), Whole(source)));
        EXPECT_TRUE(pixelcompare::Equal(source, expected)) << "BufferDraw16";

        // Lighten on black draws the frame unchanged, in both forms.
        for (bool wide : {false, true}) {
            PixelBuffer lit(c.px.width, c.px.height, 16);
            lit.Fill(0);
            CCellImage& image = cell.Frame(0);
            ASSERT_TRUE(wide ? image.DrawLighten16Mmx(lit.Data(), lit.Pitch(), 0)
                             : image.DrawLighten16(lit.Data(), lit.Pitch(), 0));
            EXPECT_TRUE(pixelcompare::Equal(
                lit, Expected(c.px, c.key, true, lit.Width(), lit.Height(), 0, 0, 0, Whole(lit), Opaque())))
                << (wide ? "DrawLighten16Mmx" : "DrawLighten16");
        }
    }
}

// Every routine stops at the end of the frame data and answers 0; the block
// holds exactly the file's bytes, so a read past it is caught.
TEST_F(CellBlit16, DataEndingEarlyStopsTheDecoderAndFailsTheDraw)
{
    // The last frame's data is the file's tail: 4 pixels, then a run pair.
    const Pixels pairLast = MakePixels(4, 3, [](int, int, int n) { return uint8_t(n < 9 ? 3 + n : 0); });
    // Ends in literal pixels.
    const Pixels literalLast = MakePixels(4, 3, [](int, int, int n) { return uint8_t(n < 4 ? 0 : 3 + n); });
    struct Case {
        const char* name;
        const Pixels* px;
        size_t cut;
    };
    const Case cases[] = {
        {"count byte missing", &pairLast, 1},
        {"whole pair missing", &pairLast, 2},
        {"last pixel missing", &literalLast, 1},
        {"half the pixels missing", &literalLast, 4},
    };
    PrepareConverted(m_mode);
    using Draw = std::function<BOOL(CCellImage&, PixelBuffer&)>;
    const RECT srcAll{0, 0, 4, 3};
    const std::vector<std::pair<const char*, Draw>> routines = {
        {"Draw16", [](CCellImage& i, PixelBuffer& b) { return i.Draw16(b.Data(), b.Pitch(), 0); }},
        {"DrawShadowed16", [](CCellImage& i, PixelBuffer& b) { return i.DrawShadowed16(b.Data(), b.Pitch(), 0); }},
        {"DrawLighten16", [](CCellImage& i, PixelBuffer& b) { return i.DrawLighten16(b.Data(), b.Pitch(), 0); }},
        {"DrawLighten16Mmx", [](CCellImage& i, PixelBuffer& b) { return i.DrawLighten16Mmx(b.Data(), b.Pitch(), 0); }},
        {"DrawTranslucent16",
         [](CCellImage& i, PixelBuffer& b) { return i.DrawTranslucent16(b.Data(), b.Pitch(), 0, 100); }},
        {"DrawTranslucent16Mmx",
         [](CCellImage& i, PixelBuffer& b) { return i.DrawTranslucent16Mmx(b.Data(), b.Pitch(), 0, 100); }},
        {"DrawClipped16",
         [](CCellImage& i, PixelBuffer& b) { return i.DrawClipped16(b.Data(), b.Pitch(), {0, 0}, Whole(b), 0); }},
        {"DrawBottomClipped16",
         [](CCellImage& i, PixelBuffer& b) { return i.DrawBottomClipped16(b.Data(), b.Pitch(), {0, 0}, Whole(b), 0); }},
        {"BufferDraw16", [&](CCellImage& i, PixelBuffer& b) { return i.BufferDraw16(b.Data(), b.Pitch(), srcAll); }},
        {"BufferLighten16",
         [&](CCellImage& i, PixelBuffer& b) { return i.BufferLighten16(b.Data(), b.Pitch(), srcAll); }},
        {"BufferTranslucent16Mmx",
         [&](CCellImage& i, PixelBuffer& b) { return i.BufferTranslucent16Mmx(b.Data(), b.Pitch(), srcAll, 50); }},
        {"BufferTranslucentAt16",
         [](CCellImage& i, PixelBuffer& b) {
             return i.BufferTranslucentAt16(b.Data(), b.Pitch(), {0, 0}, Whole(b), 50);
         }},
    };
    for (const Case& c : cases) {
        LoadedCell cell(Writer(*c.px, 0, true), m_mode, c.cut);
        ASSERT_TRUE(cell.Parsed()) << c.name;
        for (const auto& [name, draw] : routines) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            PixelBuffer b(4, 3, 16);
            EXPECT_FALSE(draw(cell.Frame(0), b));
            EXPECT_TRUE(pixelcompare::GuardsIntact(b));
        }
    }

    // A clipped draw that needs only the rows before the data's end succeeds.
    LoadedCell cell(Writer(pairLast, 0, true), m_mode, 1);
    PixelBuffer b(4, 3, 16);
    EXPECT_TRUE(cell.Frame(0).DrawClipped16(b.Data(), b.Pitch(), {0, 0}, RECT{0, 0, 4, 2}, 0));
    EXPECT_EQ(b.Get(3, 1), m_mode.Pack(PaletteColor(3 + 7)));
}

TEST_F(CellBlit16, FrameDataOutsideTheResourceDrawsNothing)
{
    fixtures::CellAnimWriter w;
    w.SetPalette(TestPalette());
    w.AddFrameEntryRaw(4, 4, 0, 0, 0x00FFFFF0);                            // coded, past the end
    w.AddFrameEntryRaw(4, 4, 0, 0, CBamResource::PlainFrameBit | 0x0FFF0); // plain, past the end
    w.AddCycle({0, 1});
    LoadedCell cell(w, m_mode);
    ASSERT_TRUE(cell.Parsed());
    for (int frame : {0, 1}) {
        PixelBuffer b(4, 4, 16);
        b.Fill(0x5555);
        EXPECT_FALSE(cell.Frame(frame).Draw16(b.Data(), b.Pitch(), 0));
        EXPECT_FALSE(cell.Frame(frame).DrawClipped16(b.Data(), b.Pitch(), {0, 0}, Whole(b), 0));
        EXPECT_TRUE(b.SetPixels(0x5555).empty());
        EXPECT_TRUE(pixelcompare::GuardsIntact(b));
    }
}

TEST_F(CellBlit16, UncompressedFramesDrawEveryByte)
{
    // Index 0 is the compressed colour index, yet in a plain frame it is a
    // pixel (drawn in the colour key's colour).
    const Pixels px = MakePixels(5, 3, [](int x, int y, int) { return uint8_t(x == 2 ? 0 : (y == 1 ? 1 : 4 + x)); });
    LoadedCell cell(Writer(px, 0, false), m_mode);
    ASSERT_TRUE(cell.Parsed());
    constexpr WORD kBg = 0xFFFF;
    const PixelBuffer all = Expected(px, 0, false, 5, 3, kBg, 0, 0, RECT{0, 0, 5, 3}, Opaque());

    PixelBuffer drawn(5, 3, 16);
    drawn.Fill(kBg);
    ASSERT_TRUE(cell.Frame(0).Draw16(drawn.Data(), drawn.Pitch(), 0));
    EXPECT_TRUE(pixelcompare::Equal(drawn, all)) << "Draw16";

    PixelBuffer clipped(5, 3, 16);
    clipped.Fill(kBg);
    ASSERT_TRUE(cell.Frame(0).DrawClipped16(clipped.Data(), clipped.Pitch(), {0, 0}, Whole(clipped), 0));
    EXPECT_TRUE(pixelcompare::Equal(clipped, all)) << "DrawClipped16";

    // The shadow rule applies to every byte: index 1 halves white.
    PixelBuffer shadowed(5, 3, 16);
    shadowed.Fill(kBg);
    ASSERT_TRUE(cell.Frame(0).DrawShadowed16(shadowed.Data(), shadowed.Pitch(), 0));
    const WORD half = WORD((15 << 11) | (31 << 5) | 15);
    EXPECT_TRUE(pixelcompare::Equal(
        shadowed, Expected(px, 0, false, 5, 3, kBg, 0, 0, RECT{0, 0, 5, 3},
                           [&](uint8_t i, WORD d) { return i == 1 ? half : Opaque()(i, d); })));

    // The bottom-clipped routine draws only run-length frames.
    PixelBuffer bottom(5, 3, 16);
    bottom.Fill(kBg);
    EXPECT_TRUE(cell.Frame(0).DrawBottomClipped16(bottom.Data(), bottom.Pitch(), {0, 0}, Whole(bottom), 0));
    EXPECT_TRUE(bottom.SetPixels(kBg).empty());
}

// ---- Clipping ------------------------------------------------------------------------------

TEST_F(CellBlit16, ClippedAtAPointEachVisiblePixelLandsAtItsOwnPosition)
{
    const Pixels px = MakePixels(6, 5, [](int x, int y, int) { return uint8_t((x * y) % 4 == 3 ? 0 : 2 + x + 6 * y); });
    LoadedCell cell(Writer(px, 0, true), m_mode);
    ASSERT_TRUE(cell.Parsed());
    PrepareConverted(m_mode);
    struct Case {
        const char* name;
        int x, y;
        RECT clip;
    };
    const Case cases[] = {
        {"inside", 3, 2, {0, 0, 20, 16}},
        {"left of and above the buffer", -2, -3, {0, 0, 20, 16}},
        // The frame starts above a clip top greater than 0: its rows 2 to 4
        // stay at rows 4 to 6 (not at the buffer's top).
        {"above a clip top of 4", 5, 2, {2, 4, 18, 14}},
        {"left of a clip left of 3", 0, 6, {3, 1, 18, 14}},
        {"right and bottom edges", 16, 12, {0, 0, 19, 15}},
        {"clip inside the frame", 4, 4, {6, 5, 8, 7}},
        {"wholly right", 12, 2, {0, 0, 12, 16}},
        {"wholly below", 3, 10, {0, 0, 20, 10}},
        {"wholly above", 3, -5, {0, 0, 20, 16}},
    };
    constexpr WORD kBg = 0x0841;
    using Draw = std::function<BOOL(CCellImage&, PixelBuffer&, POINT, const RECT&)>;
    const std::vector<std::pair<const char*, Draw>> routines = {
        {"DrawClipped16",
         [](CCellImage& i, PixelBuffer& b, POINT p, const RECT& r) { return i.DrawClipped16(b.Data(), b.Pitch(), p, r, 0); }},
        {"DrawBottomClipped16",
         [](CCellImage& i, PixelBuffer& b, POINT p, const RECT& r) {
             return i.DrawBottomClipped16(b.Data(), b.Pitch(), p, r, 0);
         }},
        // Level 0 blends nothing of the background.
        {"BufferTranslucentAt16",
         [](CCellImage& i, PixelBuffer& b, POINT p, const RECT& r) {
             return i.BufferTranslucentAt16(b.Data(), b.Pitch(), p, r, 0);
         }},
        {"BufferTranslucentAt16Mmx",
         [](CCellImage& i, PixelBuffer& b, POINT p, const RECT& r) {
             return i.BufferTranslucentAt16Mmx(b.Data(), b.Pitch(), p, r, 0);
         }},
    };
    for (const Case& c : cases)
        for (const auto& [name, draw] : routines) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            PixelBuffer b(20, 16, 16);
            b.Fill(kBg);
            EXPECT_TRUE(draw(cell.Frame(0), b, POINT{c.x, c.y}, c.clip));
            EXPECT_TRUE(pixelcompare::Equal(b, Expected(px, 0, true, 20, 16, kBg, c.x, c.y, c.clip, Opaque())));
        }
}

TEST_F(CellBlit16, SourceRectangleGoesToTheBufferOrigin)
{
    const Pixels px = MakePixels(7, 6, [](int x, int y, int) { return uint8_t((x + 2 * y) % 5 == 0 ? 0 : 30 + x + 7 * y); });
    LoadedCell cell(Writer(px, 0, true), m_mode);
    ASSERT_TRUE(cell.Parsed());
    PrepareConverted(m_mode);
    const RECT rects[] = {{0, 0, 7, 6}, {2, 1, 5, 4}, {3, 3, 7, 6}, {-2, -1, 10, 8}, {4, 2, 4, 5}};
    using Draw = std::function<BOOL(CCellImage&, PixelBuffer&, const RECT&)>;
    // Lighten on black and translucent at level 0 draw like the opaque rule.
    const std::vector<std::pair<const char*, Draw>> routines = {
        {"BufferDraw16", [](CCellImage& i, PixelBuffer& b, const RECT& r) { return i.BufferDraw16(b.Data(), b.Pitch(), r); }},
        {"BufferLighten16",
         [](CCellImage& i, PixelBuffer& b, const RECT& r) { return i.BufferLighten16(b.Data(), b.Pitch(), r); }},
        {"BufferLighten16Mmx",
         [](CCellImage& i, PixelBuffer& b, const RECT& r) { return i.BufferLighten16Mmx(b.Data(), b.Pitch(), r); }},
        {"BufferTranslucent16",
         [](CCellImage& i, PixelBuffer& b, const RECT& r) { return i.BufferTranslucent16(b.Data(), b.Pitch(), r, 0); }},
        {"BufferTranslucent16Mmx",
         [](CCellImage& i, PixelBuffer& b, const RECT& r) {
             return i.BufferTranslucent16Mmx(b.Data(), b.Pitch(), r, 0);
         }},
    };
    for (const RECT& r : rects)
        for (const auto& [name, draw] : routines) {
            SCOPED_TRACE(testing::Message() << name << " rect " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom);
            PixelBuffer b(12, 9, 16);
            EXPECT_TRUE(draw(cell.Frame(0), b, r));
            // Frame pixel (c, row) at (c - left, row - top), only inside the rectangle.
            const RECT inBuffer{0, 0, r.right - r.left, r.bottom - r.top};
            EXPECT_TRUE(
                pixelcompare::Equal(b, Expected(px, 0, true, 12, 9, 0, -r.left, -r.top, inBuffer, Opaque())));
        }
}

// ---- Pixel rules ------------------------------------------------------------------------------

// Level L blends background d and source s per channel as
// (d x 2t + s x (64 - 2t)) >> 6 with t = L >> 3, so level 0 is opaque and 255
// keeps 31/32 of the background. A source in the colour key is written as it
// is into locked memory and leaves a buffer's pixel unchanged.
TEST_F(CellBlit16, TranslucentLevelsBlendByThirtySecondsAndKeepTheKey)
{
    // Index 9 is the run byte, so index 0 (pure green) is a drawn pixel.
    const Pixels px = MakePixels(6, 2, [](int x, int, int) { return uint8_t(x == 0 ? 0 : (x == 5 ? 9 : 40 + x)); });
    LoadedCell cell(Writer(px, 9, true), m_mode);
    ASSERT_TRUE(cell.Parsed());

    auto blend = [](WORD d, WORD s, int level) {
        const DWORD t = DWORD(level) >> 3;
        auto ch = [&](int shift, DWORD mask) {
            const DWORD dc = (d >> shift) & mask, sc = (s >> shift) & mask;
            return ((dc * 2 * t + sc * (64 - 2 * t)) >> 6) << shift;
        };
        return WORD(ch(11, 31) | ch(5, 63) | ch(0, 31));
    };
    struct Case {
        int level;
        WORD bg;
    };
    const Case cases[] = {{0, 0xFFFF}, {7, 0xFFFF}, {8, 0x0000}, {128, 0xA5A5}, {200, 0x1F00}, {255, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        const RECT clip{0, 0, 6, 2};
        auto rule = [&](bool writeKey) {
            return Rule([&, writeKey](uint8_t i, WORD d) {
                const WORD s = m_mode.Pack(PaletteColor(i));
                if (s == m_mode.Key())
                    return writeKey ? s : d;
                return blend(d, s, c.level);
            });
        };
        const PixelBuffer locked = Expected(px, 9, true, 6, 2, c.bg, 0, 0, clip, rule(true));
        const PixelBuffer buffered = Expected(px, 9, true, 6, 2, c.bg, 0, 0, clip, rule(false));
        for (bool wide : {false, true}) {
            SCOPED_TRACE(wide ? "wide form" : "plain form");
            PixelBuffer a(6, 2, 16);
            a.Fill(c.bg);
            CCellImage& image = cell.Frame(0);
            ASSERT_TRUE(wide ? image.DrawTranslucent16Mmx(a.Data(), a.Pitch(), 0, c.level)
                             : image.DrawTranslucent16(a.Data(), a.Pitch(), 0, c.level));
            EXPECT_TRUE(pixelcompare::Equal(a, locked));

            PixelBuffer b(6, 2, 16);
            b.Fill(c.bg);
            ASSERT_TRUE(wide ? cell.Frame(0).BufferTranslucent16Mmx(b.Data(), b.Pitch(), clip, c.level)
                             : cell.Frame(0).BufferTranslucent16(b.Data(), b.Pitch(), clip, c.level));
            EXPECT_TRUE(pixelcompare::Equal(b, buffered));
        }
    }
    // The two ends in numbers: white under black at 255 keeps 30/31 of red
    // and blue and 61/63 of green; at 0 the source alone.
    EXPECT_EQ(blend(0xFFFF, 0x0000, 255), WORD((30 << 11) | (61 << 5) | 30));
    EXPECT_EQ(blend(0xFFFF, 0x0000, 0), WORD(0));
}

// Shadow pixels (index 1): with draw shadow set, DrawShadowed16 halves the
// background and Draw16 writes the shadow colour; with draw shadow 0 the
// routines that realise the palette write them in the colour key.
TEST_F(CellBlit16, ShadowPixelsFollowTheDrawShadowByte)
{
    const Pixels px = MakePixels(4, 2, [](int x, int y, int) { return uint8_t(x == y ? 1 : (x == 3 ? 0 : 50 + x)); });
    LoadedCell cell(Writer(px, 0, true), m_mode);
    ASSERT_TRUE(cell.Parsed());
    const WORD white = 0xFFFF;
    const WORD half = WORD((15 << 11) | (31 << 5) | 15);
    const WORD shadowColor = m_mode.Pack(PaletteColor(1));
    struct Case {
        const char* name;
        uint8_t drawShadow;
        std::function<BOOL(CCellImage&, PixelBuffer&)> draw;
        WORD background;
        WORD shadowPixel;
    };
    const Case cases[] = {
        {"Draw16, shadow on", 1, [](CCellImage& i, PixelBuffer& b) { return i.Draw16(b.Data(), b.Pitch(), 0); }, white,
         shadowColor},
        {"Draw16, shadow off", 0, [](CCellImage& i, PixelBuffer& b) { return i.Draw16(b.Data(), b.Pitch(), 0); }, white,
         m_mode.Key()},
        {"DrawShadowed16, shadow on", 1,
         [](CCellImage& i, PixelBuffer& b) { return i.DrawShadowed16(b.Data(), b.Pitch(), 0); }, white, half},
        {"DrawShadowed16, shadow off", 0,
         [](CCellImage& i, PixelBuffer& b) { return i.DrawShadowed16(b.Data(), b.Pitch(), 0); }, white, m_mode.Key()},
        // The key's green raises the green channel of a black background.
        {"DrawLighten16, shadow off", 0,
         [](CCellImage& i, PixelBuffer& b) { return i.DrawLighten16(b.Data(), b.Pitch(), 0); }, 0, m_mode.Key()},
        // The key is written unchanged by the locked translucent routine.
        {"DrawTranslucent16, shadow off", 0,
         [](CCellImage& i, PixelBuffer& b) { return i.DrawTranslucent16(b.Data(), b.Pitch(), 0, 128); }, white,
         m_mode.Key()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell.m_image.m_drawShadow = c.drawShadow;
        PixelBuffer b(4, 2, 16);
        b.Fill(c.background);
        ASSERT_TRUE(c.draw(cell.Frame(0), b));
        EXPECT_EQ(b.Get(0, 0), c.shadowPixel);
        EXPECT_EQ(b.Get(1, 1), c.shadowPixel);
        EXPECT_EQ(b.Get(3, 0), c.background); // transparent
        EXPECT_TRUE(pixelcompare::GuardsIntact(b));
    }
}

TEST_F(CellBlit16, LightenTakesTheLargerOfEachChannel)
{
    const Pixels px = MakePixels(5, 1, [](int x, int, int) { return uint8_t(x == 2 ? 0 : 60 + x); });
    LoadedCell cell(Writer(px, 0, true), m_mode);
    ASSERT_TRUE(cell.Parsed());
    PrepareConverted(m_mode);
    // Red from the background, green and blue from whichever is larger.
    const WORD bg = WORD((20 << 11) | (10 << 5) | 3);
    auto rule = [&](uint8_t i, WORD d) {
        const WORD s = m_mode.Pack(PaletteColor(i));
        return WORD(std::max(d & 0xF800, s & 0xF800) | std::max(d & 0x07E0, s & 0x07E0) | std::max(d & 0x1F, s & 0x1F));
    };
    for (WORD background : {WORD(0xFFFF), bg}) {
        const PixelBuffer expected = Expected(px, 0, true, 5, 1, background, 0, 0, RECT{0, 0, 5, 1}, rule);
        for (bool wide : {false, true}) {
            PixelBuffer b(5, 1, 16);
            b.Fill(background);
            const RECT src{0, 0, 5, 1};
            ASSERT_TRUE(wide ? cell.Frame(0).BufferLighten16Mmx(b.Data(), b.Pitch(), src)
                             : cell.Frame(0).BufferLighten16(b.Data(), b.Pitch(), src));
            EXPECT_TRUE(pixelcompare::Equal(b, expected)) << (wide ? "wide" : "plain") << " on " << background;
        }
    }
}

// ---- Wide forms ---------------------------------------------------------------------------------

// Random frames of every width from 1 to 13 (so that every remainder of four
// pixels and every stretch length occurs), on random backgrounds, in both
// 16-bit formats: each wide form gives the plain form's pixels.
TEST(CellBlit16Formats, WideFormsGiveThePlainFormsPixels)
{
    CImageState keepBlendTable;
    for (bool is565 : {true, false}) {
        Mode16 mode(is565);
        Lcg rng{is565 ? 7u : 11u};
        for (int width = 1; width <= 13; ++width) {
            const Pixels px = MakePixels(width, 4, [&](int, int, int) {
                const uint32_t v = rng.Next() % 10;
                return uint8_t(v < 3 ? 0 : (v == 3 ? 1 : rng.Next() % 256));
            });
            fixtures::CellAnimWriter w;
            w.SetPalette(TestPalette());
            w.AddFrame(uint16_t(width), 4, 0, 0, px.index, true);
            w.AddCycle({0});
            LoadedCell cell(w, mode);
            ASSERT_TRUE(cell.Parsed());

            PixelBuffer background(width + 3, 6, 16);
            for (int y = 0; y < background.Height(); ++y)
                for (int x = 0; x < background.Width(); ++x)
                    background.Set(x, y, rng.Next() & 0xFFFF);
            using Draw = std::function<BOOL(CCellImage&, PixelBuffer&, bool wide, int level)>;
            const RECT src{0, 1, width, 4};
            const RECT clip{1, 1, width + 2, 5};
            const std::vector<std::pair<const char*, Draw>> pairs = {
                {"DrawTranslucent16",
                 [](CCellImage& i, PixelBuffer& b, bool wide, int l) {
                     return wide ? i.DrawTranslucent16Mmx(b.Data(), b.Pitch(), 0, l)
                                 : i.DrawTranslucent16(b.Data(), b.Pitch(), 0, l);
                 }},
                {"DrawLighten16",
                 [](CCellImage& i, PixelBuffer& b, bool wide, int) {
                     return wide ? i.DrawLighten16Mmx(b.Data(), b.Pitch(), 0) : i.DrawLighten16(b.Data(), b.Pitch(), 0);
                 }},
                {"BufferTranslucent16",
                 [&](CCellImage& i, PixelBuffer& b, bool wide, int l) {
                     return wide ? i.BufferTranslucent16Mmx(b.Data(), b.Pitch(), src, l)
                                 : i.BufferTranslucent16(b.Data(), b.Pitch(), src, l);
                 }},
                {"BufferLighten16",
                 [&](CCellImage& i, PixelBuffer& b, bool wide, int) {
                     return wide ? i.BufferLighten16Mmx(b.Data(), b.Pitch(), src) : i.BufferLighten16(b.Data(), b.Pitch(), src);
                 }},
                {"BufferTranslucentAt16",
                 [&](CCellImage& i, PixelBuffer& b, bool wide, int l) {
                     return wide ? i.BufferTranslucentAt16Mmx(b.Data(), b.Pitch(), {0, 1}, clip, l)
                                 : i.BufferTranslucentAt16(b.Data(), b.Pitch(), {0, 1}, clip, l);
                 }},
            };
            for (int level : {0, 7, 8, 100, 255})
                for (const auto& [name, draw] : pairs) {
                    SCOPED_TRACE(testing::Message() << name << (is565 ? " 565" : " 555") << " width " << width
                                                    << " level " << level);
                    PixelBuffer plain = background, wide = background;
                    ASSERT_TRUE(draw(cell.Frame(0), plain, false, level));
                    ASSERT_TRUE(draw(cell.Frame(0), wide, true, level));
                    EXPECT_TRUE(pixelcompare::Equal(wide, plain));
                    EXPECT_FALSE(plain.Differences(background).empty() && width > 2);
                }
        }
    }
}

// ---- Assertions -----------------------------------------------------------------------------------

TEST(CellBlit16DeathTest, Draw16WithoutAFrameIsAnAssertionFailure)
{
    CCellImage image;
    PixelBuffer b(2, 2, 16);
    EXPECT_EXIT(image.Draw16(b.Data(), b.Pitch(), 0), ::testing::ExitedWithCode(3), "");
}

} // namespace
