// The 24- and 32-bit cell blit routines of CCellImage: run-length decoding
// into 3- and 4-byte pixels, the pixel rules (opaque, shadowed, lighten,
// translucent with and without the colour key), the draw-shadow rule of the
// routines that realise the palette, clipping at a point and by source
// rectangle, and frame data that ends too early.
//
// Every draw goes into a padded buffer with guard bands (PixelCompare.h), so
// a byte written beside a pixel or outside the image shows. The palette is
// realised for a standard 8-8-8 format (red at bit 16, green at 8, blue at 0),
// so a slot's value is the writer's 0x00RRGGBB colour.
#include "dravek/video/PixelCompare.h"

#include "resource/DkDataTypes.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using pixelcompare::PixelBuffer;

constexpr uint32_t kKey = 0x0000FF00;     // pure green, the colour key
constexpr uint32_t kShadow = 0x00303030;  // index 1
constexpr uint32_t kOrange = 0x00FF8040;  // index 2
constexpr uint32_t kNavy = 0x00102030;    // index 3
constexpr uint32_t kGrey = 0x00808080;    // index 4
constexpr uint32_t kBack = 0x00204060;     // the background of every buffer

// Index 5 is an ordinary pixel whose colour is the colour key (the
// compressed index is 0).
const std::vector<uint32_t> kPalette = {kKey, kShadow, kOrange, kNavy, kGrey, kKey};

// The depth forms of the routines, so one test runs at 24 and at 32 bits.
struct DepthForms {
    int depth;
    BOOL (CCellImage::*draw)(void*, LONG, DWORD);
    BOOL (CCellImage::*clipped)(void*, LONG, POINT, const RECT&, DWORD);
    BOOL (CCellImage::*bottomClipped)(void*, LONG, POINT, const RECT&, DWORD);
    BOOL (CCellImage::*shadowed)(void*, LONG, DWORD);
    BOOL (CCellImage::*lighten)(void*, LONG, DWORD);
    BOOL (CCellImage::*translucent)(void*, LONG, DWORD, int);
    BOOL (CCellImage::*bufferDraw)(void*, LONG, const RECT&);
    BOOL (CCellImage::*bufferTranslucent)(void*, LONG, POINT, const RECT&, DWORD, int);
};

const DepthForms kDepths[] = {
    {24, &CCellImage::Draw24, &CCellImage::DrawClipped24, &CCellImage::DrawBottomClipped24,
     &CCellImage::DrawShadowed24, &CCellImage::DrawLighten24, &CCellImage::DrawTranslucent24,
     &CCellImage::BufferDraw24, &CCellImage::BufferTranslucent24},
    {32, &CCellImage::Draw32, &CCellImage::DrawClipped32, &CCellImage::DrawBottomClipped32,
     &CCellImage::DrawShadowed32, &CCellImage::DrawLighten32, &CCellImage::DrawTranslucent32,
     &CCellImage::BufferDraw32, &CCellImage::BufferTranslucent32},
};

// A cell-animation resource parsed straight over bytes the test owns.
struct Bam {
    explicit Bam(std::string data) : bytes(std::move(data))
    {
        res.m_pData = reinterpret_cast<BYTE*>(bytes.data());
        res.m_size = static_cast<uint32_t>(bytes.size());
        parsed = res.Parse() != FALSE;
    }
    ~Bam()
    {
        res.m_pData = nullptr;
        res.m_size = 0;
    }
    std::string bytes;
    CBamResource res;
    bool parsed = false;
};

// One frame: width x height indices, the compressed colour index 0.
struct Frame {
    uint16_t w;
    uint16_t h;
    std::vector<uint8_t> pixels;
    bool runLength = true;
};

std::string WriteFrames(const std::vector<Frame>& frames)
{
    fixtures::CellAnimWriter w;
    w.SetCompressedColor(0).SetPalette(kPalette);
    std::vector<uint16_t> numbers;
    for (const Frame& f : frames)
        numbers.push_back(static_cast<uint16_t>(w.AddFrame(f.w, f.h, 0, 0, f.pixels, f.runLength)));
    w.AddCycle(numbers);
    return w.Bytes();
}

// What a frame drawn with its top-left at (x, y) leaves in a buffer filled
// with kBack, writing only pixels inside clip (and the buffer); index 0 of a
// run-length frame is transparent, and so is index 0 of a plain one when
// plainKeyed.
PixelBuffer Expected(const Frame& f, int depth, int bufW, int bufH, int x, int y, RECT clip, bool plainKeyed = true)
{
    PixelBuffer out(bufW, bufH, depth);
    out.Fill(kBack);
    for (int row = 0; row < f.h; ++row)
        for (int col = 0; col < f.w; ++col) {
            const uint8_t i = f.pixels[static_cast<size_t>(row) * f.w + col];
            if (i == 0 && (f.runLength || plainKeyed))
                continue;
            const int bx = x + col;
            const int by = y + row;
            if (bx < clip.left || bx >= clip.right || by < clip.top || by >= clip.bottom || !out.Inside(bx, by))
                continue;
            out.Set(bx, by, kPalette[i]);
        }
    return out;
}

// A frame with runs that cross row ends, one that ends exactly at a row
// end, and a run of 256 (count byte 255) over several rows.
Frame MixedFrame()
{
    Frame f{100, 5, std::vector<uint8_t>(500, 0)};
    f.pixels[0] = 2;
    // pixels 1..256 transparent (one coded run of 256), then:
    f.pixels[257] = 3;  // row 2, column 57
    f.pixels[258] = 4;
    f.pixels[298] = 2;  // 299 ends row 2 with a run of one pixel
    f.pixels[300] = 1;  // row 3 starts fresh
    for (int i = 380; i < 420; ++i)
        f.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(2 + i % 3);
    f.pixels[499] = 5;
    return f;
}

class CellBlit24Test : public ::testing::Test {
protected:
    void TearDown() override
    {
        image.reset();
        display.SetCurrentDisplayMode(nullptr);
        bam.reset();
    }

    // Makes the display draw at the depth in the standard 8-8-8 format.
    void UseDepth(int depth)
    {
        display.SetCurrentDisplayMode(nullptr);
        display.SetBitDepth(depth, FALSE);
        mode = std::make_unique<CDisplayMode>();
        mode->m_pDisplay = &display;
        DDPIXELFORMAT format{};
        format.dwSize = sizeof(format);
        format.dwFlags = DDPF_RGB;
        format.dwRGBBitCount = static_cast<DWORD>(depth);
        format.dwRBitMask = 0x00FF0000;
        format.dwGBitMask = 0x0000FF00;
        format.dwBBitMask = 0x000000FF;
        mode->ReadPixelFormat(format);
        display.SetCurrentDisplayMode(mode.get());
    }

    // Holds the resource and caches frame n for the next draw.
    void Load(const std::string& bytes, int n = 0)
    {
        image.reset();
        bam = std::make_unique<Bam>(bytes);
        ASSERT_TRUE(bam->parsed);
        image = std::make_unique<CCellImage>();
        image->m_pDisplay = &display;
        image->SetResourceObject(&bam->res);
        Select(n);
    }
    void Load(const Frame& f) { Load(WriteFrames({f})); }
    void Select(int n) { image->m_pFrameEntry = bam->res.GetFrameEntry(static_cast<uint32_t>(n)); }

    // The caller-prepared palette of the clipped and buffer routines.
    void PreparePalette()
    {
        std::memset(g_convertedPalette, 0, sizeof(g_convertedPalette));
        for (size_t i = 0; i < kPalette.size(); ++i)
            g_convertedPalette[i] = kPalette[i];
    }

    CDisplay display;
    std::unique_ptr<CDisplayMode> mode;
    std::unique_ptr<Bam> bam;
    std::unique_ptr<CCellImage> image;
};

// ---- Decoding and placement -----------------------------------------------------------------

TEST_F(CellBlit24Test, EveryRoutineDecodesRunsAcrossRowEndsAlike)
{
    const Frame f = MixedFrame();
    const RECT whole{0, 0, 100, 5};
    for (const DepthForms& d : kDepths) {
        UseDepth(d.depth);
        Load(f);
        const PixelBuffer want = Expected(f, d.depth, 100, 5, 0, 0, whole);
        struct Case {
            const char* name;
            std::function<BOOL(CCellImage&, PixelBuffer&)> draw;
            // Where the routine's pixels differ from the opaque draw's.
            std::function<void(PixelBuffer&)> adjust;
        };
        const auto none = [](PixelBuffer&) {};
        const Case cases[] = {
            {"draw", [&](CCellImage& im, PixelBuffer& b) { return (im.*d.draw)(b.Data(), b.Pitch(), 0); }, none},
            {"clipped",
             [&](CCellImage& im, PixelBuffer& b) {
                 PreparePalette();
                 return (im.*d.clipped)(b.Data(), b.Pitch(), POINT{0, 0}, whole, 0);
             },
             none},
            {"bottom-clipped",
             [&](CCellImage& im, PixelBuffer& b) {
                 PreparePalette();
                 return (im.*d.bottomClipped)(b.Data(), b.Pitch(), POINT{0, 0}, whole, 0);
             },
             none},
            {"buffer",
             [&](CCellImage& im, PixelBuffer& b) {
                 PreparePalette();
                 return (im.*d.bufferDraw)(b.Data(), b.Pitch(), whole);
             },
             none},
            {"buffer translucent at level 0",
             [&](CCellImage& im, PixelBuffer& b) {
                 PreparePalette();
                 return (im.*d.bufferTranslucent)(b.Data(), b.Pitch(), POINT{0, 0}, whole, 0, 0);
             },
             none},
            // The shadow pixel (0, 3) halves the background instead.
            {"shadowed", [&](CCellImage& im, PixelBuffer& b) { return (im.*d.shadowed)(b.Data(), b.Pitch(), 0); },
             [](PixelBuffer& b) { b.Set(0, 3, (kBack >> 1) & 0x7F7F7F); }},
            // The pixel in the colour key (99, 4) keeps the background at 24
            // bits and is written in the key at 32.
            {"translucent at level 0",
             [&](CCellImage& im, PixelBuffer& b) { return (im.*d.translucent)(b.Data(), b.Pitch(), 0, 0); },
             [&](PixelBuffer& b) {
                 if (d.depth == 24)
                     b.Set(99, 4, kBack);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, " << c.name);
            PixelBuffer out(100, 5, d.depth);
            out.Fill(kBack);
            Select(0);
            ASSERT_TRUE(c.draw(*image, out));
            PixelBuffer routineWant = want;
            c.adjust(routineWant);
            EXPECT_TRUE(pixelcompare::Equal(out, routineWant));
        }
    }
}

TEST_F(CellBlit24Test, AThreePixelRowWritesExactlyItsPixels)
{
    // Opaque rows of 3 at 24 bits are 9 bytes, at 32 bits 12: the padding
    // after each row keeps its guard bytes.
    const Frame f{3, 2, {2, 3, 4, 4, 3, 2}};
    for (const DepthForms& d : kDepths) {
        SCOPED_TRACE(d.depth);
        UseDepth(d.depth);
        Load(f);
        PixelBuffer out(3, 2, d.depth, /*rowPadding=*/5);
        out.Fill(kBack);
        ASSERT_TRUE((image.get()->*d.draw)(out.Data(), out.Pitch(), 0));
        EXPECT_TRUE(pixelcompare::Equal(out, Expected(f, d.depth, 3, 2, 0, 0, RECT{0, 0, 3, 2})));
    }
}

TEST_F(CellBlit24Test, WidthAndHeightAreCountedInFull)
{
    // 300 columns and 260 rows: an 8-bit counter would stop at 44 and 4.
    Frame wide{300, 1, std::vector<uint8_t>(300, 2)};
    wide.pixels[299] = 3;
    Frame tall{1, 260, std::vector<uint8_t>(260, 3)};
    tall.pixels[259] = 2;
    for (const DepthForms& d : kDepths) {
        UseDepth(d.depth);
        for (const Frame& f : {wide, tall}) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, " << f.w << " x " << f.h);
            Load(f);
            PixelBuffer out(f.w, f.h, d.depth);
            out.Fill(kBack);
            ASSERT_TRUE((image.get()->*d.draw)(out.Data(), out.Pitch(), 0));
            EXPECT_TRUE(pixelcompare::Equal(out, Expected(f, d.depth, f.w, f.h, 0, 0, RECT{0, 0, f.w, f.h})));
        }
    }
}

TEST_F(CellBlit24Test, ClippedDrawsPutEveryRowAtTheFramesOwnRow)
{
    const Frame f = [] {
        Frame g{6, 6, std::vector<uint8_t>(36, 0)};
        for (int i = 0; i < 36; ++i)
            g.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 5 == 0 ? 0 : 2 + i % 3);
        return g;
    }();
    struct Case {
        const char* name;
        POINT at;
        RECT clip;
    };
    const Case cases[] = {
        {"inside", {2, 3}, {0, 0, 12, 12}},
        {"above and left of the buffer", {-2, -3}, {0, 0, 12, 12}},
        {"above a clip top of 4", {3, 1}, {2, 4, 12, 12}},
        {"cut on the right and bottom", {8, 9}, {1, 1, 11, 11}},
        {"clip reaching left of the buffer", {-4, 2}, {-10, -10, 12, 12}},
        {"wholly right of the clip", {10, 2}, {0, 0, 10, 12}},
        {"wholly above the clip", {2, -6}, {0, 0, 12, 12}},
    };
    for (const DepthForms& d : kDepths) {
        UseDepth(d.depth);
        Load(f);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, " << c.name);
            const PixelBuffer want = Expected(f, d.depth, 12, 12, c.at.x, c.at.y, c.clip);
            PreparePalette();

            PixelBuffer clipped(12, 12, d.depth);
            clipped.Fill(kBack);
            EXPECT_TRUE((image.get()->*d.clipped)(clipped.Data(), clipped.Pitch(), c.at, c.clip, 0));
            EXPECT_TRUE(pixelcompare::Equal(clipped, want));

            PixelBuffer blended(12, 12, d.depth);
            blended.Fill(kBack);
            EXPECT_TRUE((image.get()->*d.bufferTranslucent)(blended.Data(), blended.Pitch(), c.at, c.clip, 0, 0));
            EXPECT_TRUE(pixelcompare::Equal(blended, want));
        }
    }
}

TEST_F(CellBlit24Test, BufferDrawsTakeTheSourceRectangleToTheOrigin)
{
    // A frame wider than the scratch surface goes through the translucent
    // buffer routine by source rectangle: the point is not used.
    Frame wide{200, 4, std::vector<uint8_t>(800, 0)};
    for (int i = 0; i < 800; ++i)
        wide.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 2 + i % 3);
    const RECT source{10, 1, 30, 3};
    for (const DepthForms& d : kDepths) {
        SCOPED_TRACE(d.depth);
        UseDepth(d.depth);
        Load(wide);
        PreparePalette();
        const PixelBuffer want = Expected(wide, d.depth, 24, 4, -10, -1, RECT{0, 0, 20, 2});

        PixelBuffer blended(24, 4, d.depth);
        blended.Fill(kBack);
        EXPECT_TRUE((image.get()->*d.bufferTranslucent)(blended.Data(), blended.Pitch(), POINT{50, 50}, source, 0, 0));
        EXPECT_TRUE(pixelcompare::Equal(blended, want));

        PixelBuffer opaque(24, 4, d.depth);
        opaque.Fill(kBack);
        EXPECT_TRUE((image.get()->*d.bufferDraw)(opaque.Data(), opaque.Pitch(), source));
        EXPECT_TRUE(pixelcompare::Equal(opaque, want));
    }
}

TEST_F(CellBlit24Test, UncompressedFramesAreKeyedOnlyWhenClipped)
{
    Frame plain{3, 2, {2, 0, 3, 0, 4, 2}, false};
    for (const DepthForms& d : kDepths) {
        SCOPED_TRACE(d.depth);
        UseDepth(d.depth);
        Load(plain);

        // Every byte is a pixel: index 0 is written in its slot (the key).
        PixelBuffer drawn(3, 2, d.depth);
        drawn.Fill(kBack);
        ASSERT_TRUE((image.get()->*d.draw)(drawn.Data(), drawn.Pitch(), 0));
        EXPECT_TRUE(pixelcompare::Equal(drawn, Expected(plain, d.depth, 3, 2, 0, 0, RECT{0, 0, 3, 2}, false)));

        // The clipped draw leaves pixels of the compressed colour index alone.
        PreparePalette();
        PixelBuffer clipped(3, 2, d.depth);
        clipped.Fill(kBack);
        ASSERT_TRUE((image.get()->*d.clipped)(clipped.Data(), clipped.Pitch(), POINT{0, 0}, RECT{0, 0, 3, 2}, 0));
        EXPECT_TRUE(pixelcompare::Equal(clipped, Expected(plain, d.depth, 3, 2, 0, 0, RECT{0, 0, 3, 2}, true)));

        // The bottom-clipped draw takes only run-length frames.
        PixelBuffer bottom(3, 2, d.depth);
        bottom.Fill(kBack);
        EXPECT_TRUE((image.get()->*d.bottomClipped)(bottom.Data(), bottom.Pitch(), POINT{0, 0}, RECT{0, 0, 3, 2}, 0));
        EXPECT_TRUE(pixelcompare::ExactlySet(bottom, {}, 0, kBack));
    }
}

// ---- Pixel rules ------------------------------------------------------------------------------

TEST_F(CellBlit24Test, TranslucentBlendsEachColourByte)
{
    // One orange pixel (0xFF8040), one in the colour key, one navy.
    const Frame f{3, 1, {2, 5, 3}};
    // (s x (256 - t) + d x t) >> 8 per byte over kBack 0x204060.
    const auto blend = [](uint32_t s, uint32_t dst, uint32_t t) {
        uint32_t out = 0;
        for (int k = 0; k < 24; k += 8)
            out |= ((((s >> k) & 0xFF) * (256 - t) + ((dst >> k) & 0xFF) * t) >> 8) << k;
        return out;
    };
    EXPECT_EQ(blend(kOrange, kBack, 64), 0x00C77048u);
    for (const DepthForms& d : kDepths) {
        UseDepth(d.depth);
        Load(f);
        // At 32 bits the fourth byte of the background goes; a computed pixel
        // leaves 0 there.
        const uint32_t back = d.depth == 32 ? (kBack | 0xEE000000u) : kBack;
        // The key pixel: left as it was at 24 bits, written in the key at 32.
        const uint32_t keyed = d.depth == 24 ? back : kKey;
        for (int level : {0, 64, 255, 256}) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, level " << level);
            PixelBuffer out(3, 1, d.depth);
            out.Fill(back);
            Select(0);
            ASSERT_TRUE((image.get()->*d.translucent)(out.Data(), out.Pitch(), 0, level));
            EXPECT_EQ(out.Get(0, 0), blend(kOrange, kBack, uint32_t(level)));
            EXPECT_EQ(out.Get(1, 0), keyed);
            EXPECT_EQ(out.Get(2, 0), blend(kNavy, kBack, uint32_t(level)));
            EXPECT_TRUE(pixelcompare::GuardsIntact(out));
        }

        // The buffer form keys nothing: the key pixel is blended like any.
        PreparePalette();
        PixelBuffer buffer(3, 1, d.depth);
        buffer.Fill(back);
        ASSERT_TRUE((image.get()->*d.bufferTranslucent)(buffer.Data(), buffer.Pitch(), POINT{0, 0},
                                                       RECT{0, 0, 3, 1}, 0, 64));
        EXPECT_EQ(buffer.Get(0, 0), blend(kOrange, kBack, 64));
        EXPECT_EQ(buffer.Get(1, 0), blend(kKey, kBack, 64));
    }
}

TEST_F(CellBlit24Test, ShadowAndLightenRules)
{
    // Index 1 is the shadow index; 2 and 4 are ordinary.
    const Frame f{3, 1, {1, 2, 4}};
    for (const DepthForms& d : kDepths) {
        UseDepth(d.depth);
        Load(f);
        struct Case {
            const char* name;
            BOOL (CCellImage::*routine)(void*, LONG, DWORD);
            uint8_t drawShadow;
            uint32_t back;
            uint32_t want[3];
        };
        const Case cases[] = {
            {"shadowed halves the background", d.shadowed, 1, 0x00FF8041, {0x007F4020, kOrange, kGrey}},
            // Draw shadow 0: slot 1 is the colour key, so shadows vanish in it.
            {"shadowed without shadows", d.shadowed, 0, kBack, {kKey, kOrange, kGrey}},
            {"draw without shadows", d.draw, 0, kBack, {kKey, kOrange, kGrey}},
            {"draw with shadows", d.draw, 1, kBack, {kShadow, kOrange, kGrey}},
            {"lighten on black", d.lighten, 1, 0, {kShadow, kOrange, kGrey}},
            {"lighten on white", d.lighten, 1, 0x00FFFFFF, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}},
            {"lighten per byte", d.lighten, 1, 0x00A090FF, {0x00A090FF, 0x00FF90FF, 0x00A090FF}},
            // The key's green byte raises the background's green to 255.
            {"lighten without shadows", d.lighten, 0, 0x00102030, {0x0010FF30, kOrange, kGrey}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, " << c.name);
            image->m_drawShadow = c.drawShadow;
            PixelBuffer out(3, 1, d.depth);
            out.Fill(c.back);
            Select(0);
            ASSERT_TRUE((image.get()->*c.routine)(out.Data(), out.Pitch(), 0));
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(out.Get(x, 0), c.want[x]) << "pixel " << x;
            EXPECT_TRUE(pixelcompare::GuardsIntact(out));
        }

        // The routines that do not realise the palette draw slot 1 as their
        // caller left it, whatever the draw-shadow byte.
        image->m_drawShadow = 0;
        PreparePalette();
        PixelBuffer clipped(3, 1, d.depth);
        clipped.Fill(kBack);
        ASSERT_TRUE((image.get()->*d.clipped)(clipped.Data(), clipped.Pitch(), POINT{0, 0}, RECT{0, 0, 3, 1}, 0));
        EXPECT_EQ(clipped.Get(0, 0), kShadow);
    }
}

// ---- Failures ------------------------------------------------------------------------------------

TEST_F(CellBlit24Test, FrameDataThatEndsEarlyFailsWithoutReadingPastIt)
{
    // Coded data of a 4 x 2 frame: 8 single pixels; and of a 4 x 1 frame
    // "2, run of 2, 3" whose run count is cut off.
    const std::string full = WriteFrames({Frame{4, 2, {2, 3, 4, 2, 3, 4, 2, 3}}});
    const std::string shortPixels = full.substr(0, full.size() - 3);
    const std::string runCut = [] {
        const std::string s = WriteFrames({Frame{4, 1, {2, 0, 0, 3}}});
        return s.substr(0, s.size() - 2);  // ends with the run's introducing byte
    }();
    // A frame whose data offset lies beyond the resource.
    const std::string outside = [] {
        fixtures::CellAnimWriter w;
        w.SetPalette(kPalette);
        w.AddFrameEntryRaw(4, 2, 0, 0, 0x00010000u);
        w.AddCycle({0});
        return w.Bytes();
    }();
    for (const DepthForms& d : kDepths) {
        UseDepth(d.depth);
        for (const std::string* bytes : {&shortPixels, &runCut, &outside}) {
            SCOPED_TRACE(testing::Message() << d.depth << " bits, case " << (bytes == &shortPixels ? "short pixels"
                                                                             : bytes == &runCut    ? "run cut"
                                                                                                   : "outside"));
            Load(*bytes);
            PixelBuffer out(4, 2, d.depth);
            const RECT whole{0, 0, 4, 2};
            EXPECT_FALSE((image.get()->*d.draw)(out.Data(), out.Pitch(), 0));
            Select(0);
            EXPECT_FALSE((image.get()->*d.shadowed)(out.Data(), out.Pitch(), 0));
            Select(0);
            EXPECT_FALSE((image.get()->*d.lighten)(out.Data(), out.Pitch(), 0));
            Select(0);
            EXPECT_FALSE((image.get()->*d.translucent)(out.Data(), out.Pitch(), 0, 128));
            PreparePalette();
            Select(0);
            EXPECT_FALSE((image.get()->*d.clipped)(out.Data(), out.Pitch(), POINT{0, 0}, whole, 0));
            Select(0);
            EXPECT_FALSE((image.get()->*d.bufferDraw)(out.Data(), out.Pitch(), whole));
            Select(0);
            EXPECT_FALSE((image.get()->*d.bufferTranslucent)(out.Data(), out.Pitch(), POINT{0, 0}, whole, 0, 128));
            EXPECT_TRUE(pixelcompare::GuardsIntact(out));
        }
    }
    // Without a cached frame nothing is drawn.
    UseDepth(24);
    Load(full);
    image->m_pFrameEntry = nullptr;
    PixelBuffer out(4, 2, 24);
    EXPECT_FALSE(image->Draw24(out.Data(), out.Pitch(), 0));
}

TEST_F(CellBlit24Test, ClippedDrawsStopDecodingAfterTheLastVisibleRow)
{
    // The frame's data is cut in its third row: a clip that shows only the
    // first two rows never reaches the cut.
    const std::string bytes = [] {
        const std::string s = WriteFrames({Frame{2, 3, {2, 3, 4, 2, 3, 4}}});
        return s.substr(0, s.size() - 1);
    }();
    for (const DepthForms& d : kDepths) {
        SCOPED_TRACE(d.depth);
        UseDepth(d.depth);
        Load(bytes);
        PreparePalette();
        PixelBuffer out(2, 3, d.depth);
        out.Fill(kBack);
        EXPECT_TRUE((image.get()->*d.clipped)(out.Data(), out.Pitch(), POINT{0, 0}, RECT{0, 0, 2, 2}, 0));
        EXPECT_EQ(out.Get(1, 1), kOrange);
        EXPECT_EQ(out.Get(0, 2), kBack);
    }
}

TEST_F(CellBlit24Test, AssertionsOfLevelsAndUncompressedLighten)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UseDepth(24);
    Load(Frame{2, 1, {2, 3}});
    PixelBuffer out(2, 1, 32);
    EXPECT_EXIT(image->DrawTranslucent24(out.Data(), out.Pitch(), 0, 257), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(image->DrawTranslucent32(out.Data(), out.Pitch(), 0, 300), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(image->BufferTranslucent32(out.Data(), out.Pitch(), POINT{0, 0}, RECT{0, 0, 2, 1}, 0, 257),
                ::testing::ExitedWithCode(3), "");
    Load(Frame{2, 1, {2, 3}, false});
    EXPECT_EXIT(image->DrawLighten32(out.Data(), out.Pitch(), 0), ::testing::ExitedWithCode(3), "");
}

} // namespace
