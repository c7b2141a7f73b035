// The mosaic renderer at 16, 24 and 32 bits: edge blocks at their true size,
// the blocks a source rectangle selects, clipping, the colour key, translucent
// blending, and the refusals (block sizes 0 and above 255, blocks without
// data) that fail the render with the demand released.

#include "video/DkVidMosaic.h"

#include "resource/DkKeyTable.h"
#include "video/DkVideo.h"
#include "dravek/DravekTestFrame.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/MosaicWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Mosaics built in memory are drawn onto a small test display mode, and the screen is compared
// with colours computed from block number and palette index. A test fills the screen with a known
// background, writes the mosaic as a file, binds it to an image and renders, so a pixel that was
// skipped shows the background and a misplaced one shows another block's colour. Most tests also
// look at the resource's demand count, which must end where it started whether the render
// succeeded or failed. The parameterised tests run once for each colour depth.
constexpr COLORREF kPureGreen = 0x00FF00; // 0x00RRGGBB as the writer takes it

using dravektest::ImageMode;

// Block n's colour of index i: never pure green.
COLORREF BlockColour(uint32_t n, uint32_t i) { return ((10 + n * 40) & 0xFF) << 16 | (i << 8) | (255 - i); }

// A 40 x 30 picture of 16-pixel blocks: 3 x 2 blocks, the last column 8
// pixels wide and the last row 14 high. Index of (x, y): x + 2y.
fixtures::MosaicWriter EdgeMosaic(uint16_t blockSize = 16)
{
    // The largest index is 39 + 2 * 29 = 97, so it fits a byte without wrapping. Since each block
    // has its own palette, the same index in two blocks gives different colours, and a block drawn
    // in the wrong place is noticed.
    fixtures::MosaicWriter w(40, 30, blockSize);
    w.SetAllPalettes(BlockColour).SetAllPixels([](uint32_t x, uint32_t y) { return x + 2 * y; });
    return w;
}

// Fits in 16 bits, so the same background value can be stored and read back at every depth.
constexpr DWORD kSentinel = 0x1234;

// Members are destroyed in reverse order: the resources go first, while the key entries they point
// to, the frame and the folder still exist. Keep that order when adding members.
class MosaicImageTest : public ::testing::TestWithParam<int> {
protected:
    // The path is relative, so it depends on m_dir having entered its temporary folder. Mosaic()
    // writes its files there only later, after the folder has been registered.
    void SetUp() override { ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE)); }

    // A mosaic resource object over the bytes (a loose file of the override
    // folder).
    CMosResource& Mosaic(const std::string& bytes)
    {
        // The counter keeps names apart (mos0, mos1 and so on), so several mosaics in one test
        // don't overwrite each other's file.
        const std::string name = "mos" + std::to_string(m_count);
        // One entry is used up per call, so a test can make at most 16 mosaics. The array never
        // moves, which keeps the pointer stored in the resource valid.
        CKeyEntry& entry = m_entries[m_count++];
        entry.m_name = name.c_str();
        entry.m_type = 1004;
        entry.m_locator = 0xFFF00000u;
        m_dir.WriteFile("override/" + name + ".mos", bytes);
        // Held by pointer so that growth of the vector moves only the pointers; references
        // returned by earlier calls stay good.
        m_resources.emplace_back(new CMosResource);
        CMosResource& res = *m_resources.back();
        res.m_pKeyEntry = &entry;
        res.m_locator = entry.m_locator;
        return res;
    }

    // The expected pixel of a picture drawn at (ox, oy) with EdgeMosaic's
    // colours, block size bs.
    DWORD Expected(ImageMode& mode, int ox, int oy, int x, int y, int bs = 16)
    {
        const int px = x - ox, py = y - oy;
        // Blocks are numbered row by row, and a partial last column counts as a whole one: (40 +
        // 15) / 16 = 3 columns. Picture pixel (20, 17) is thus in block 1 + 1 * 3 = 4.
        const uint32_t n = uint32_t(px / bs + (py / bs) * ((40 + bs - 1) / bs));
        return mode.ToPixel(BlockColour(n, uint32_t(px + 2 * py) & 0xFF));
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    dravektest::TestFrame m_frame;
    CKeyEntry m_entries[16];
    int m_count = 0;
    std::vector<std::unique_ptr<CMosResource>> m_resources;
};

INSTANTIATE_TEST_SUITE_P(Depths, MosaicImageTest, ::testing::Values(16, 24, 32));

TEST_P(MosaicImageTest, EdgeBlocksAreDrawnAtTheirTrueSize)
{
    // The screen is larger than the picture on all sides once it is placed at (5, 3), so a partial
    // block drawn at full size would spill into background that the loop checks.
    ImageMode mode(GetParam(), 64, 48);
    mode.Fill([](int, int) { return kSentinel; });
    CMosaicImage image;
    image.m_pDisplayMode = &mode;
    CMosResource& res = Mosaic(EdgeMosaic().Bytes());
    image.SetResource(&res);

    const RECT source{0, 0, 40, 30};
    const RECT clip{0, 0, 64, 48};
    ASSERT_TRUE(image.RenderToSurface(0, 5, 3, source, clip, 0, FALSE));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 5 && x < 45 && y >= 3 && y < 33;
            ASSERT_EQ(mode.Pixel(x, y), inside ? Expected(mode, 5, 3, x, y) : kSentinel) << x << "," << y;
        }
    // With the last argument FALSE the renderer takes and gives back its own demand, so none may
    // remain.
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST_P(MosaicImageTest, TheSourceSelectsWholeBlocksAndTheClipCutsThem)
{
    struct Case {
        const char* what;
        RECT source;
        RECT clip;
        std::vector<uint32_t> blocks; // drawn blocks
    };
    // Right and bottom are exclusive. In the third case x runs from 17 to 32, columns 1 and 2, and
    // y from 16 to 29, row 1, giving blocks 4 and 5. A source of 16 x 16 stops short of block 1,
    // and one past the picture is limited to the six blocks that exist.
    const std::vector<Case> cases = {
        {"inside one block", {20, 20, 22, 22}, {0, 0, 64, 48}, {4}},
        {"right and bottom on block edges", {0, 0, 16, 16}, {0, 0, 64, 48}, {0}},
        {"two columns of the last row", {17, 16, 33, 30}, {0, 0, 64, 48}, {4, 5}},
        {"beyond the picture", {0, 0, 500, 500}, {0, 0, 64, 48}, {0, 1, 2, 3, 4, 5}},
        {"clipped left and above", {0, 0, 40, 30}, {9, 7, 30, 25}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageMode mode(GetParam(), 64, 48);
        mode.Fill([](int, int) { return kSentinel; });
        CMosaicImage image;
        image.m_pDisplayMode = &mode;
        image.SetResource(&Mosaic(EdgeMosaic().Bytes()));
        // The position is where the picture's origin lands, not the source's corner: block 4
        // appears at (2 + 16, 1 + 16) even when the source starts at (20, 20).
        ASSERT_TRUE(image.RenderToSurface(0, 2, 1, c.source, c.clip, 0, FALSE));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const int px = x - 2, py = y - 1;
                // The range test must come before the block number is computed, because integer
                // division rounds towards zero and px = -1 would otherwise count as column 0.
                bool drawn = px >= 0 && px < 40 && py >= 0 && py < 30 && x >= c.clip.left && x < c.clip.right &&
                             y >= c.clip.top && y < c.clip.bottom;
                if (drawn) {
                    const uint32_t n = uint32_t(px / 16 + (py / 16) * 3);
                    drawn = std::find(c.blocks.begin(), c.blocks.end(), n) != c.blocks.end();
                }
                ASSERT_EQ(mode.Pixel(x, y), drawn ? Expected(mode, 2, 1, x, y) : kSentinel) << x << "," << y;
            }
    }
}

TEST_P(MosaicImageTest, TheColourKeyFlagLeavesGreenPixelsOut)
{
    ImageMode mode(GetParam(), 64, 48);
    mode.Fill([](int, int) { return kSentinel; });
    fixtures::MosaicWriter w = EdgeMosaic();
    // Index 7 of block 0 is pure green; pixel (1, 3) has index 7.
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i == 7 ? kPureGreen : BlockColour(0, i);
    w.SetBlockPalette(0, palette);
    CMosaicImage image;
    image.m_pDisplayMode = &mode;
    image.SetResource(&Mosaic(w.Bytes()));
    const RECT source{0, 0, 16, 16};
    const RECT clip{0, 0, 64, 48};

    // The keyed render has to come first: it leaves the background at (1, 3), which the opaque
    // render below then covers. In the other order the green would already be there.
    ASSERT_TRUE(image.RenderToSurface(0, 0, 0, source, clip, CMosaicImage::FlagColorKey, FALSE));
    EXPECT_EQ(mode.Pixel(1, 3), kSentinel);
    EXPECT_EQ(mode.Pixel(2, 3), Expected(mode, 0, 0, 2, 3));

    ASSERT_TRUE(image.RenderToSurface(0, 0, 0, source, clip, 0, FALSE));
    EXPECT_EQ(mode.Pixel(1, 3), mode.m_greenMask);
}

TEST_P(MosaicImageTest, TranslucentLevelsBlendOverTheScreen)
{
    const int depth = GetParam();
    fixtures::MosaicWriter w = EdgeMosaic();
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i == 7 ? kPureGreen : BlockColour(0, i);
    w.SetBlockPalette(0, palette);
    const RECT source{0, 0, 16, 16};
    const RECT clip{0, 0, 64, 48};
    // The screen under the block: a pattern, with a fourth byte at 32 bits.
    auto screen = [depth](int x, int y) {
        const DWORD v = DWORD(x * 2097 + y * 131) & (depth == 16 ? 0xFFFFu : 0xFFFFFFu);
        // The marker in the top byte shows whether blending keeps the screen's fourth byte.
        return depth == 32 ? (v | 0xAB000000u) : v;
    };

    // Level 0: as opaque, but the block's own pure green leaves the screen.
    {
        ImageMode mode(depth, 64, 48);
        mode.Fill(screen);
        CMosaicImage image;
        image.m_pDisplayMode = &mode;
        image.m_translucency = 0;
        image.SetResource(&Mosaic(w.Bytes()));
        ASSERT_TRUE(image.RenderToSurface(0, 0, 0, source, clip, CMosaicImage::FlagTranslucent, FALSE));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // In this block the key falls on (7, 0), (5, 1), (3, 2) and (1, 3).
                const bool key = ((x + 2 * y) & 0xFF) == 7;
                DWORD expected = key ? screen(x, y) : Expected(mode, 0, 0, x, y);
                // Drawn pixels keep the screen's fourth byte; the key pixels already have it from
                // screen().
                if (depth == 32 && !key)
                    expected |= 0xAB000000u;
                ASSERT_EQ(mode.Pixel(x, y), expected) << x << "," << y;
            }
        // The first pixel right of the selected block belongs to block 1 and must be untouched.
        EXPECT_EQ(mode.Pixel(16, 0), screen(16, 0));
    }

    // Level 255: 1/32 of the block's colour at 16 bits, 1/256 at 24 and 32.
    {
        ImageMode mode(depth, 64, 48);
        mode.Fill(screen);
        CMosaicImage image;
        image.m_pDisplayMode = &mode;
        // The level is not set here: a new image starts at 255, which the last test of the file
        // confirms.
        image.SetResource(&Mosaic(w.Bytes()));
        ASSERT_TRUE(image.RenderToSurface(0, 0, 0, source, clip, CMosaicImage::FlagTranslucent, FALSE));
        const int x = 4, y = 2; // index 8, not the key
        const DWORD s = screen(x, y), v = Expected(mode, 0, 0, x, y);
        DWORD expected = 0;
        if (depth == 16) {
            // Each channel is blended on its own in 64ths, 62 parts screen and 2 parts block, and
            // the fraction is dropped.
            for (DWORD mask : {0xF800u, 0x07E0u, 0x001Fu}) {
                const DWORD shift = mask == 0xF800u ? 11 : mask == 0x07E0u ? 5 : 0;
                const DWORD cs = (s & mask) >> shift, cv = (v & mask) >> shift;
                expected |= ((cs * 62 + cv * 2) >> 6) << shift;
            }
        } else {
            // The weights add up to 256 and the result is rounded down. For the green byte here
            // the screen has 33 and the block 8: (8 + 33 * 255) >> 8 = 32.
            for (int b = 0; b < 3; ++b)
                expected |= ((((v >> (8 * b)) & 0xFF) * 1 + ((s >> (8 * b)) & 0xFF) * 255) >> 8) << (8 * b);
            if (depth == 32)
                expected |= 0xAB000000u;
        }
        EXPECT_EQ(mode.Pixel(x, y), expected);
    }
}

TEST_P(MosaicImageTest, TheCallersDemandIsLeftAlone)
{
    ImageMode mode(GetParam(), 64, 48);
    CMosaicImage image;
    image.m_pDisplayMode = &mode;
    CMosResource& res = Mosaic(EdgeMosaic().Bytes());
    image.SetResource(&res);
    // GetBlockIndex is called under this demand. The TRUE passed to the render says the caller
    // already holds one, so the count must still be 1 afterwards.
    ASSERT_NE(res.Demand(), nullptr);
    EXPECT_EQ(image.GetBlockIndex(20, 17), 4);
    EXPECT_TRUE(image.RenderToSurface(0, 0, 0, RECT{0, 0, 40, 30}, RECT{0, 0, 64, 48}, 0, TRUE));
    EXPECT_EQ(res.GetDemandCount(), 1);
    res.Release();

    int32_t width = 0, height = 0;
    // Asking for the size works without a demand held by the caller and leaves none behind.
    image.GetSize(width, height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST_P(MosaicImageTest, RefusedMosaicsFailWithTheDemandReleased)
{
    // The length of the unaltered file; used as an offset, it points to the end of the data or
    // past it.
    const uint32_t edgeSize = uint32_t(EdgeMosaic().Bytes().size());
    struct Case {
        const char* what;
        std::string bytes;
        bool firstBlockDrawn; // block 0 reaches the screen before the failure
        // Block 1's bad offset leaves the layout usable, so the index is still 4; the other cases
        // give -1.
        int32_t blockIndex;   // GetBlockIndex(20, 17) once demanded
    };
    const std::vector<Case> cases = {
        {"block size 0", EdgeMosaic().OverrideBlockSize(0).Bytes(), false, -1},
        {"block size 256", EdgeMosaic().OverrideBlockSize(256).Bytes(), false, -1},
        {"block size 300", EdgeMosaic().OverrideBlockSize(300).Bytes(), false, -1},
        {"block 1 outside the data", EdgeMosaic().OverrideBlockOffset(1, edgeSize).Bytes(), true, 4},
        {"palettes outside the file", EdgeMosaic().OverridePaletteOffset(edgeSize).Bytes(), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageMode mode(GetParam(), 64, 48);
        mode.Fill([](int, int) { return kSentinel; });
        CMosaicImage image;
        image.m_pDisplayMode = &mode;
        CMosResource& res = Mosaic(c.bytes);
        image.SetResource(&res);
        EXPECT_FALSE(image.RenderToSurface(0, 0, 0, RECT{0, 0, 40, 30}, RECT{0, 0, 64, 48}, 0, FALSE));
        EXPECT_EQ(res.GetDemandCount(), 0);
        // Blocks are drawn in order, so block 0 is already on the screen when block 1 fails; a
        // failed render does not restore what it covered.
        EXPECT_EQ(mode.Pixel(0, 0), c.firstBlockDrawn ? Expected(mode, 0, 0, 0, 0) : kSentinel);
        // The block index refuses the same sizes (and a resource that did
        // not parse).
        res.Demand();
        EXPECT_EQ(image.GetBlockIndex(20, 17), c.blockIndex);
        res.Release();
    }
}

TEST_P(MosaicImageTest, NoResourceOrNoScratchSurfaceFails)
{
    ImageMode mode(GetParam(), 64, 48);
    CMosaicImage empty;
    empty.m_pDisplayMode = &mode;
    EXPECT_FALSE(empty.RenderToSurface(0, 0, 0, RECT{0, 0, 40, 30}, RECT{0, 0, 64, 48}, 0, FALSE));

    ImageMode bare(GetParam(), 64, 48, /*withScratch=*/false);
    CMosaicImage image;
    image.m_pDisplayMode = &bare;
    CMosResource& res = Mosaic(EdgeMosaic().Bytes());
    image.SetResource(&res);
    EXPECT_FALSE(image.RenderToSurface(0, 0, 0, RECT{0, 0, 40, 30}, RECT{0, 0, 64, 48}, 0, FALSE));
    // A missing scratch surface must not leave a demand behind either.
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST(MosaicImageDeath, SizeWithoutAResourceAsserts)
{
    auto sizeOfEmpty = [] {
        CMosaicImage image;
        int32_t w = 0;
        int32_t h = 0;
        image.GetSize(w, h);
    };
    // The call runs in a child process, so its exit with code 3 doesn't end the test run.
    EXPECT_EXIT(sizeOfEmpty(), ::testing::ExitedWithCode(3), "");
}

TEST(MosaicImageBinding, AnUnknownNameLeavesNoResource)
{
    fixtures::TempFolder dir(/*enter=*/true);
    dravektest::TestFrame frame;
    CMosaicImage image(CResourceName("NOSUCH"));
    EXPECT_EQ(image.GetResource(), nullptr);
    EXPECT_TRUE(image.GetResRef().IsEmpty());
    EXPECT_EQ(image.m_translucency, 255);
}

} // namespace
