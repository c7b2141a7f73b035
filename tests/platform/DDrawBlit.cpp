// Fills, keyed, mirrored, stretched and clipped blits and fast blits, checked
// pixel by pixel at every pixel format.
#include "DDrawFixtures.h"

#include "ddraw/DDrawImpl.h"

#include <gtest/gtest.h>

using namespace ddtest;

namespace {

// Width and height differ, so exchanged axes would show in the tests.
constexpr int W = 5;
constexpr int H = 4;

// A distinct pixel for every (x, y) of a small surface, never the key.
DWORD PatternPixel(const Format& f, int x, int y) { return Pack(f, 32 + x * 40, 8 + y * 50, 200 - (x + y) * 16); }
// Pattern pixels reach a green of only 8 + 3 * 50 = 158, so full green stays apart from them in
// the 5- and 6-bit formats too.
DWORD KeyPixel(const Format& f) { return Pack(f, 0, 255, 0); }
// Pattern pixels reach a red of at most 32 + 4 * 40 = 192, so a pixel left undrawn cannot pass for
// a copied one.
DWORD Background(const Format& f) { return Pack(f, 255, 0, 255); }

// Runs each test once for each listed format, with a patterned source and a destination of plain
// background, both 5 x 4. Neither surface has a colour key at the start; tests that need one set
// it.
class BlitFormats : public DDrawTest, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, because the surfaces are made from
        // its dd and must be released before it is torn down.
        DDrawTest::SetUp();
        const Format& f = GetParam();
        src = MakeSurface(dd, W, H, f);
        dst = MakeSurface(dd, W, H, f);
        ASSERT_NE(src, nullptr);
        ASSERT_NE(dst, nullptr);
        WritePixels(src, [&](int x, int y) { return PatternPixel(f, x, y); });
        WritePixels(dst, [&](int, int) { return Background(f); });
    }
    void TearDown() override
    {
        // If an assertion in SetUp fails, the test body is skipped but TearDown still runs, so
        // either pointer may be null.
        if (src != nullptr)
            src->Release();
        if (dst != nullptr)
            dst->Release();
        DDrawTest::TearDown();
    }
    // The destination must hold expected(x, y) everywhere.
    template <class Fn>
    void ExpectDest(Fn expected)
    {
        // The pixels come back without row padding, so (x, y) is at y * W + x; for example (2, 1)
        // is entry 7.
        const std::vector<DWORD> got = ReadPixels(dst);
        ASSERT_EQ(got.size(), static_cast<size_t>(W * H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                EXPECT_EQ(got[static_cast<size_t>(y * W + x)], expected(x, y)) << "at " << x << "," << y;
    }
    IDirectDrawSurface* src = nullptr;
    IDirectDrawSurface* dst = nullptr;
};

TEST_P(BlitFormats, ColorFillCoversOnlyTheRectangleAndNotThePadding)
{
    const Format& f = GetParam();
    DDBLTFX fx = Fx();
    fx.dwFillColor = Pack(f, 10, 200, 30);
    // Right and bottom are exclusive: this covers columns 1 to 3 and rows 1 to 2.
    RECT r{1, 1, 4, 3};
    ASSERT_EQ(dst->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ExpectDest([&](int x, int y) { return (x >= 1 && x < 4 && y >= 1 && y < 3) ? fx.dwFillColor : Background(f); });

    // A whole-surface fill stops at the row's end: the padding up to the pitch stays untouched.
    IDirectDrawSurface* fresh = MakeSurface(dd, W, H, f);
    ASSERT_EQ(fresh->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    DDSURFACEDESC d = Desc();
    ASSERT_EQ(fresh->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // 10 bytes at 16 bits, 15 at 24 and 20 at 32. The pitch must be larger, or the loop below
    // would have no padding bytes to look at.
    const int rowBytes = W * f.bpp / 8;
    ASSERT_GT(d.lPitch, rowBytes);
    for (int y = 0; y < H; ++y)
        for (int b = rowBytes; b < d.lPitch; ++b)
            EXPECT_EQ(static_cast<const BYTE*>(d.lpSurface)[y * d.lPitch + b], 0) << "row " << y << " byte " << b;
    fresh->Unlock(nullptr);
    fresh->Release();
}

TEST_P(BlitFormats, SourceKeyLeavesKeyPixelsOut)
{
    const Format& f = GetParam();
    // Key pixels on a diagonal and on a whole row.
    WritePixels(src, [&](int x, int y) { return (x == y || y == 3) ? KeyPixel(f) : PatternPixel(f, x, y); });
    // The key is a range from low to high value; equal ends select one exact colour.
    DDCOLORKEY key{KeyPixel(f), KeyPixel(f)};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    ExpectDest([&](int x, int y) { return (x == y || y == 3) ? Background(f) : PatternPixel(f, x, y); });
}

// One mirroring: the effect flags given to the blit, and the same choice as two booleans from
// which the expected pixel is worked out.
struct MirrorCase {
    const char* name;
    DWORD fx;
    bool lr;
    bool ud;
};

TEST_P(BlitFormats, MirrorsWithAndWithoutKey)
{
    const Format& f = GetParam();
    const MirrorCase cases[] = {
        {"left-right", DDBLTFX_MIRRORLEFTRIGHT, true, false},
        {"up-down", DDBLTFX_MIRRORUPDOWN, false, true},
        {"both", DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN, true, true},
    };
    for (const MirrorCase& c : cases) {
        // The key is set on the source in both passes. The pass without DDBLT_KEYSRC shows that a
        // key alone does not leave pixels out.
        for (bool keyed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keyed ? " keyed" : ""));
            // The key column is at one edge only, so it also shows the direction: mirrored left to
            // right, it comes out at x = 4.
            WritePixels(src, [&](int x, int y) { return x == 0 ? KeyPixel(f) : PatternPixel(f, x, y); });
            DDCOLORKEY key{KeyPixel(f), KeyPixel(f)};
            ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
            // The destination still holds the previous case, which would hide pixels that a keyed
            // blit wrongly leaves out.
            WritePixels(dst, [&](int, int) { return Background(f); });
            DDBLTFX fx = Fx();
            fx.dwDDFX = c.fx;
            ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_DDFX | DDBLT_WAIT | (keyed ? DDBLT_KEYSRC : 0), &fx), DD_OK);
            ExpectDest([&](int x, int y) {
                // Works back from the destination to the source pixel: with left-right mirroring x
                // = 0 reads column 4 and x = 4 reads column 0.
                const int sx = c.lr ? W - 1 - x : x;
                const int sy = c.ud ? H - 1 - y : y;
                if (sx == 0)
                    return keyed ? Background(f) : KeyPixel(f);
                return PatternPixel(f, sx, sy);
            });
        }
    }
}

TEST_P(BlitFormats, StretchesByNearestNeighbour)
{
    const Format& f = GetParam();
    // The top-left 2 x 2 of the source doubled into the top-left 4 x 4.
    RECT from{0, 0, 2, 2};
    RECT to{0, 0, 4, 4};
    ASSERT_EQ(dst->Blt(&to, src, &from, DDBLT_WAIT, nullptr), DD_OK);
    // The target is as high as the surface, so only x needs a bound. Each source pixel fills a 2 x
    // 2 block: (3, 1) shows source (1, 0).
    ExpectDest([&](int x, int y) { return x < 4 ? PatternPixel(f, x / 2, y / 2) : Background(f); });

    // The whole 5 x 4 source halved... to 2 x 2 samples columns 0, 2 and rows 0, 2.
    WritePixels(dst, [&](int, int) { return Background(f); });
    RECT small{3, 2, 5, 4};
    ASSERT_EQ(dst->Blt(&small, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ExpectDest([&](int x, int y) {
        if (x < 3 || y < 2)
            return Background(f);
        // Multiplying before dividing rounds down to the sampled pixel: at x = 4 it is 1 * 5 / 2 =
        // 2, and at y = 3 it is 1 * 4 / 2 = 2.
        return PatternPixel(f, (x - 3) * W / 2, (y - 2) * H / 2);
    });
}

TEST_P(BlitFormats, ClipsToTheDestinationKeepingTheSourceAligned)
{
    const Format& f = GetParam();
    // Shifted up-left by (2, 1): source pixel (2, 1) lands at (0, 0).
    RECT to{-2, -1, W - 2, H - 1};
    // The rectangle has the size of the source, so nothing is stretched. Clipping must cut the
    // source by the same two columns and one row, which leaves 3 x 3 pixels visible.
    ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ExpectDest([&](int x, int y) { return (x < W - 2 && y < H - 1) ? PatternPixel(f, x + 2, y + 1) : Background(f); });

    // Wholly outside: nothing drawn, no failure.
    RECT away{100, 100, 105, 104};
    EXPECT_EQ(dst->Blt(&away, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // A source rectangle outside the source is refused.
    RECT badSrc{0, 0, W + 1, H};
    EXPECT_EQ(dst->Blt(nullptr, src, &badSrc, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_P(BlitFormats, BltFastCopiesWithSourceKeyAndRefusesWhatDoesNotFit)
{
    const Format& f = GetParam();
    WritePixels(src, [&](int x, int y) { return (x + y) % 3 == 0 ? KeyPixel(f) : PatternPixel(f, x, y); });
    DDCOLORKEY key{KeyPixel(f), KeyPixel(f)};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // A part of 3 x 2 pixels. Placed at (2, 2) it ends at column 5 and row 4, exactly the edges of
    // the destination.
    RECT part{1, 1, 4, 3};
    ASSERT_EQ(dst->BltFast(2, 2, src, &part, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    ExpectDest([&](int x, int y) {
        if (x < 2 || y < 2 || x >= 5 || y >= 4)
            return Background(f);
        // The place (2, 2) less the part's corner (1, 1) leaves a shift of 1, so destination (2,
        // 2) shows source (1, 1).
        const int sx = x - 1;
        const int sy = y - 1;
        return (sx + sy) % 3 == 0 ? Background(f) : PatternPixel(f, sx, sy);
    });

    // Without the key flag key pixels are copied too.
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    ExpectDest([&](int x, int y) { return (x + y) % 3 == 0 ? KeyPixel(f) : PatternPixel(f, x, y); });

    // No clipping: a rectangle reaching past the destination fails and draws nothing.
    EXPECT_EQ(dst->BltFast(3, 0, src, &part, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // The whole source is 4 rows high, so from row 2 it would end at row 6 of a 4-row surface.
    EXPECT_EQ(dst->BltFast(0, 2, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // The position is unsigned. Adding the part's width of 3 to 0xFFFFFFFF in 32 bits wraps to 2,
    // which would look as if it fitted.
    EXPECT_EQ(dst->BltFast(0xFFFFFFFFu, 0, src, &part, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
}

TEST_P(BlitFormats, OverlappingBlitWithinOneSurface)
{
    const Format& f = GetParam();
    // Move the source's columns 0..3 right by one: reads must see the old pixels.
    RECT from{0, 0, W - 1, H};
    // Copying a row in place from left to right would overwrite column 1 before it is read and
    // smear column 0 across the row.
    ASSERT_EQ(src->BltFast(1, 0, src, &from, DDBLTFAST_WAIT), DD_OK);
    const std::vector<DWORD> got = ReadPixels(src);
    for (int y = 0; y < H; ++y)
        for (int x = 1; x < W; ++x)
            EXPECT_EQ(got[static_cast<size_t>(y * W + x)], PatternPixel(f, x - 1, y)) << x << "," << y;
}

// The test names are built from the format names, so those may hold only characters that
// GoogleTest allows in a name.
INSTANTIATE_TEST_SUITE_P(AllFormats, BlitFormats, ::testing::Values(k565, k555, k24, k32),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string("bpp") + info.param.name; });

using BlitErrors = DDrawTest;

TEST_F(BlitErrors, KeysFormatsAndParameters)
{
    IDirectDrawSurface* a = MakeSurface(dd, 4, 4, k565);
    IDirectDrawSurface* b = MakeSurface(dd, 4, 4, k565);
    IDirectDrawSurface* indexed = MakeSurface(dd, 4, 4, k8);

    // Keyed copies need a key on the source.
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
    // The fast blit must refuse a missing key in the same way as the ordinary blit above.
    EXPECT_EQ(a->BltFast(0, 0, b, nullptr, DDBLTFAST_SRCCOLORKEY), DDERR_NOCOLORKEY);
    DDCOLORKEY got{};
    EXPECT_EQ(b->GetColorKey(DDCKEY_SRCBLT, &got), DDERR_NOCOLORKEY);
    // A key is a raw pixel value in the surface's own format; 0x07E0 is full green in 5-6-5.
    DDCOLORKEY key{0x07E0, 0x07E0};
    ASSERT_EQ(b->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(b->GetColorKey(DDCKEY_SRCBLT, &got), DD_OK);
    EXPECT_EQ(got.dwColorSpaceLowValue, 0x07E0u);
    // A null key removes the one that was set, so the query after it answers as it did before.
    ASSERT_EQ(b->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    EXPECT_EQ(b->GetColorKey(DDCKEY_SRCBLT, &got), DDERR_NOCOLORKEY);

    // Indexed and RGB pixels do not mix.
    EXPECT_EQ(a->Blt(nullptr, indexed, nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(indexed->BltFast(0, 0, a, nullptr, 0), DDERR_INVALIDPIXELFORMAT);

    // A fill or effects without a DDBLTFX of the right size; no source; an inverted rectangle.
    DDBLTFX fx = Fx();
    // Four bytes short. The call must reject the structure by its size, both for a fill and for
    // effects.
    fx.dwSize = sizeof(DDBLTFX) - 4;
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_DDFX, &fx), DDERR_INVALIDPARAMS);
    // Neither a source nor the fill flag is given, so there is nothing to draw from.
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, 0, nullptr), DDERR_INVALIDPARAMS);
    RECT inverted{3, 0, 1, 2};
    EXPECT_EQ(a->Blt(&inverted, b, nullptr, 0, nullptr), DDERR_INVALIDRECT);

    indexed->Release();
    b->Release();
    a->Release();
}

TEST_F(BlitErrors, ConvertsBetweenRgbFormats)
{
    IDirectDrawSurface* from = MakeSurface(dd, 3, 1, k565);
    IDirectDrawSurface* to = MakeSurface(dd, 3, 1, k32);
    // Full red, full green and a blue of 16 out of 31, in 5-6-5.
    WritePixels(from, [](int x, int) -> DWORD { return x == 0 ? 0xF800 : x == 1 ? 0x07E0 : 0x0010; });
    ASSERT_EQ(to->Blt(nullptr, from, nullptr, 0, nullptr), DD_OK);
    const std::vector<DWORD> got = ReadPixels(to);
    ASSERT_EQ(got.size(), 3u);
    // A full 5-bit channel must become 0xFF. Shifting the bits up without filling the low ones
    // would give 0xF8.
    EXPECT_EQ(got[0], 0xFF0000u);
    EXPECT_EQ(got[1], 0x00FF00u);
    EXPECT_EQ(got[2] & 0xFFFF00u, 0u);
    // 16 * 255 / 31 is about 131.6, while repeating the high bits gives 128 + 4 = 132; the
    // tolerance accepts either way of widening.
    EXPECT_NEAR(static_cast<double>(got[2] & 0xFF), 132.0, 1.0); // 16 of 31
    to->Release();
    from->Release();
}

// What the window receives: each format's pixels as 0x00RRGGBB.
TEST(PresentConversion, EveryFormatToRgb)
{
    using platform::ddraw::PixelFormat;
    struct Case {
        const char* name;
        PixelFormat format;
        DWORD pixel;
        uint32_t rgb;
    };
    // The fields are bits per pixel, then the red, green and blue masks, then whether pixels are
    // palette indexes.
    const PixelFormat f565{16, 0xF800, 0x07E0, 0x001F, false};
    const PixelFormat f555{16, 0x7C00, 0x03E0, 0x001F, false};
    const PixelFormat f24{24, 0xFF0000, 0xFF00, 0xFF, false};
    const PixelFormat f32{32, 0xFF0000, 0xFF00, 0xFF, false};
    const PixelFormat bgr32{32, 0xFF, 0xFF00, 0xFF0000, false};
    const PixelFormat f8{8, 0, 0, 0, true};
    // Worked through for "565 mid": 0x8410 holds red 16, green 32 and blue 16. Repeating the high
    // bits gives 0x84, 0x82 and 0x84. In "32 blue first" the red mask is the low byte, so
    // 0x00563412 reads as red 0x12, green 0x34 and blue 0x56.
    const Case cases[] = {
        {"565 red", f565, 0xF800, 0xFF0000},   {"565 green", f565, 0x07E0, 0x00FF00}, {"565 blue", f565, 0x001F, 0x0000FF},
        {"565 mid", f565, 0x8410, 0x848284},   {"555 red", f555, 0x7C00, 0xFF0000},   {"555 green", f555, 0x03E0, 0x00FF00},
        {"555 mid", f555, 0x4210, 0x848484},   {"555 top bit", f555, 0x8000, 0x000000}, {"24", f24, 0x123456, 0x123456},
        {"32 ignores top byte", f32, 0xAB123456, 0x123456}, {"32 blue first", bgr32, 0x00563412, 0x123456},
        {"8 through the palette", f8, 7, 0x0A0B0C},
    };
    uint32_t palette[256] = {};
    palette[7] = 0x0A0B0C;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two pixels in a padded row, so a wrong step between pixels shows too.
        BYTE bits[2 * 16] = {};
        const int bytes = c.format.bitsPerPixel / 8;
        // Writes the pixel at (1, 1): one row of 16 bytes down and one pixel along. The other
        // pixels stay 0, so reading the wrong place gives black, and most of the cases expect
        // another colour.
        WriteRaw(bits + 16 + bytes, bytes, c.pixel);
        platform::ddraw::PixelView view{bits, 16, 2, 2, c.format};
        uint32_t out[2] = {0xDEAD, 0xDEAD};
        // Only one pixel is asked for, so the second output entry must keep its marker.
        platform::ddraw::ConvertToRGB32(view, RECT{1, 1, 2, 2}, out, 1, palette);
        EXPECT_EQ(out[0], c.rgb);
        EXPECT_EQ(out[1], 0xDEADu);
    }
}

} // namespace
