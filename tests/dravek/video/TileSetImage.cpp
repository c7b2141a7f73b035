// The tile-set renderer at 16, 24 and 32 bits: clipping keeps every visible
// pixel at its own tile row and column, index 0 is drawn, tints, blends of two
// tiles (8-bit channels at 24 and 32 bits), the draw through the scratch
// surface, the fill, and the failures that release the tiles.

#include "video/DkVidTileSet.h"

#include "video/DkVideo.h"
#include "dravek/DravekTestFrame.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TileSetWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kPureGreen = 0x00FF00; // 0x00RRGGBB as the writer takes it
constexpr DWORD kSentinel = 0x1234;

using dravektest::ImageMode;

// Entry i: never pure green; entry 0 is pure green only where asked.
COLORREF IndexColour(uint32_t i) { return ((i * 3) & 0xFF) << 16 | 0x4000 | (255 - i); }

// Tile 0: index = column; tile 1: index = row; tile 2: all index 0, entry 0
// pure green; tiles 3 and 4: a pair of solid colours for the blends.
constexpr COLORREF kFirstSolid = 0xC86420;  // red 200, green 100, blue 32
constexpr COLORREF kSecondSolid = 0x1E50F0; // red 30, green 80, blue 240

class TileSetImageTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        fixtures::TileSetWriter set;
        set.AddTile(fixtures::TileSetWriter::IndexTile(true, IndexColour))
            .AddTile(fixtures::TileSetWriter::IndexTile(false, IndexColour))
            .AddTile(fixtures::TileSetWriter::SolidTile(kPureGreen))
            .AddTilePair(fixtures::TileSetWriter::SolidTile(kFirstSolid),
                         fixtures::TileSetWriter::SolidTile(kSecondSolid));
        m_dir.WriteFile("override/tiles.tis", set.Bytes());
    }

    // Tile n of the set.
    CTisResource& Tile(uint32_t n)
    {
        m_tiles.emplace_back(new CTisResource(0xFFF00000u | n));
        m_tiles.back()->SetResourceName(CResourceName("TILES"));
        return *m_tiles.back();
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    dravektest::TestFrame m_frame;
    std::vector<std::unique_ptr<CTisResource>> m_tiles;
};

INSTANTIATE_TEST_SUITE_P(Depths, TileSetImageTest, ::testing::Values(16, 24, 32));

TEST_P(TileSetImageTest, ClippedTilesKeepTheirRowsAndColumns)
{
    struct Case {
        const char* what;
        uint32_t tile; // 0: index = column, 1: index = row
        int x, y;
        RECT clip;
    };
    const std::vector<Case> cases = {
        {"10 columns cut on the right", 0, 0, 0, {0, 0, 54, 64}},
        {"5 rows cut at the top", 1, 0, 0, {0, 5, 64, 64}},
        {"left of the clip", 0, -7, 3, {0, 0, 80, 80}},
        {"above and below the clip", 1, 4, -9, {0, 0, 80, 40}},
        {"unclipped", 0, 8, 8, {0, 0, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageMode mode(GetParam(), 80, 80);
        mode.Fill(kSentinel);
        CTisResource& tile = Tile(c.tile);
        CTileSetImage image(&tile);
        image.m_pDisplayMode = &mode;
        ASSERT_TRUE(image.RenderToDirectSurface(mode.Back(), c.x, c.y, c.clip, 0));
        EXPECT_EQ(tile.GetDemandCount(), 0);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const int tx = x - c.x, ty = y - c.y;
                const bool drawn = tx >= 0 && tx < 64 && ty >= 0 && ty < 64 && x >= c.clip.left &&
                                   x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                const DWORD expected = drawn ? mode.ToPixel(IndexColour(uint32_t(c.tile == 0 ? tx : ty))) : kSentinel;
                ASSERT_EQ(mode.Pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST_P(TileSetImageTest, IndexZeroIsDrawnAndTintsMultiply)
{
    ImageMode mode(GetParam(), 64, 64);
    mode.Fill(kSentinel);
    CTileSetImage image(&Tile(2));
    image.m_pDisplayMode = &mode;
    const RECT clip{0, 0, 64, 64};
    ASSERT_TRUE(image.RenderToDirectSurface(mode.Back(), 0, 0, clip, 0));
    EXPECT_EQ(mode.Pixel(10, 10), mode.m_greenMask);

    // 0x20000 multiplies by the image's tint, 0x10000 by the display mode's.
    image.SetTile(&Tile(3));
    image.m_imageState.SetTintColor(0xFF80FF); // 0x00BBGGRR: green halved
    mode.m_tintColor = 0x80FFFF;               // blue halved
    ASSERT_TRUE(image.RenderToDirectSurface(mode.Back(), 0, 0, clip, 0x20000));
    // Each channel x * tint >> 8: red 200 -> 199, green 100 -> 50, blue 32 -> 31.
    EXPECT_EQ(mode.Pixel(5, 5), mode.ToPixel(0xC7321F));
    ASSERT_TRUE(image.RenderToDirectSurface(mode.Back(), 0, 0, clip, 0x10000));
    EXPECT_EQ(mode.Pixel(5, 5), mode.ToPixel(0xC76310)); // 199, 99, 16
}

TEST_P(TileSetImageTest, BlendsWeighTheFirstTileByTheLevel)
{
    const int depth = GetParam();
    // Per channel (a x 2l + b x (64 - 2l)) / 64, on the channel fields of
    // the pixel format.
    auto blend = [&](ImageMode& mode, int level) {
        const DWORD a = mode.ToPixel(kFirstSolid), b = mode.ToPixel(kSecondSolid);
        const DWORD l = DWORD(level) >> 3;
        DWORD out = 0;
        const std::vector<std::pair<DWORD, DWORD>> fields =
            depth == 16 ? std::vector<std::pair<DWORD, DWORD>>{{0xF800, 11}, {0x07E0, 5}, {0x001F, 0}}
                        : std::vector<std::pair<DWORD, DWORD>>{{0xFF0000, 16}, {0x00FF00, 8}, {0x0000FF, 0}};
        for (const auto& [mask, shift] : fields)
            out |= (((((a & mask) >> shift) * 2 * l + ((b & mask) >> shift) * (64 - 2 * l)) >> 6) << shift);
        return out;
    };
    for (int level : {0, 8, 100, 255}) {
        SCOPED_TRACE(level);
        ImageMode mode(depth, 64, 64);
        mode.Fill(kSentinel);
        CTisResource& first = Tile(3);
        CTisResource& second = Tile(4);
        CTileSetImage image(&first);
        image.m_pDisplayMode = &mode;
        ASSERT_TRUE(image.RenderBlended(mode.Back(), 0, 0, RECT{0, 0, 64, 60}, &second, level, 0));
        EXPECT_EQ(mode.Pixel(7, 7), blend(mode, level));
        EXPECT_EQ(mode.Pixel(63, 59), blend(mode, level));
        EXPECT_EQ(mode.Pixel(63, 60), kSentinel);
        EXPECT_EQ(first.GetDemandCount(), 0);
        EXPECT_EQ(second.GetDemandCount(), 0);
        if (level == 0) {
            EXPECT_EQ(mode.Pixel(7, 7), mode.ToPixel(kSecondSolid));
        }
    }
    // At 24 and 32 bits the weights act on the full 8-bit channels: level 8
    // gives red (200 x 2 + 30 x 62) >> 6 = 35, which a 6-bit table would
    // not.
    if (depth != 16) {
        ImageMode mode(depth, 64, 64);
        CTisResource& second = Tile(4);
        CTileSetImage image(&Tile(3));
        image.m_pDisplayMode = &mode;
        ASSERT_TRUE(image.RenderBlended(mode.Back(), 0, 0, RECT{0, 0, 64, 64}, &second, 8, 0));
        EXPECT_EQ((mode.Pixel(0, 0) >> 16) & 0xFF, 35u);
    }
}

TEST_P(TileSetImageTest, ThroughTheScratchSurface)
{
    ImageMode mode(GetParam(), 80, 80);
    mode.Fill(kSentinel);
    CTileSetImage image(&Tile(0));
    image.m_pDisplayMode = &mode;
    const RECT clip{0, 0, 80, 70};
    ASSERT_TRUE(image.RenderToSurface(0, -10, 20, clip, 0));
    EXPECT_EQ(mode.Pixel(0, 20), mode.ToPixel(IndexColour(10)));
    EXPECT_EQ(mode.Pixel(53, 69), mode.ToPixel(IndexColour(63)));
    EXPECT_EQ(mode.Pixel(54, 20), kSentinel);
    EXPECT_EQ(mode.Pixel(0, 70), kSentinel);
    EXPECT_EQ(mode.Pixel(0, 19), kSentinel);

    // Flag 2 copies with the colour key: the pure green tile leaves the
    // screen as it was.
    image.SetTile(&Tile(2));
    ASSERT_TRUE(image.RenderToSurface(0, 0, 0, clip, CTileSetImage::FlagColorKey));
    EXPECT_EQ(mode.Pixel(5, 5), kSentinel);
    ASSERT_TRUE(image.RenderToSurface(0, 0, 0, clip, 0));
    EXPECT_EQ(mode.Pixel(5, 5), mode.m_greenMask);
}

TEST_P(TileSetImageTest, FillRectClearsTheClippedSquare)
{
    ImageMode mode(GetParam(), 80, 80);
    mode.Fill(kSentinel);
    CTileSetImage image;
    image.m_pDisplayMode = &mode;
    EXPECT_TRUE(image.FillRect(mode.Back(), 10, 10, 64, RECT{0, 0, 40, 80}));
    EXPECT_EQ(mode.Pixel(10, 10), 0u);
    EXPECT_EQ(mode.Pixel(39, 73), 0u);
    EXPECT_EQ(mode.Pixel(40, 10), kSentinel);
    EXPECT_EQ(mode.Pixel(9, 10), kSentinel);
    EXPECT_EQ(mode.Pixel(10, 74), kSentinel);
}

TEST_P(TileSetImageTest, FailuresReleaseTheTiles)
{
    ImageMode mode(GetParam(), 80, 80);
    mode.Fill(kSentinel);
    const RECT clip{0, 0, 80, 80};

    CTileSetImage none;
    none.m_pDisplayMode = &mode;
    EXPECT_FALSE(none.RenderToDirectSurface(mode.Back(), 0, 0, clip, 0));
    EXPECT_FALSE(none.RenderToSurface(0, 0, 0, clip, 0));

    CTisResource& tile = Tile(0);
    CTileSetImage image(&tile);
    image.m_pDisplayMode = &mode;
    EXPECT_FALSE(image.RenderToDirectSurface(mode.Back(), 0, 0, RECT{5, 5, 5, 9}, 0)); // empty clip
    EXPECT_FALSE(image.RenderToDirectSurface(mode.Back(), 100, 0, clip, 0));          // nothing visible
    EXPECT_FALSE(image.RenderToSurface(0, 0, 90, clip, 0));
    EXPECT_EQ(tile.GetDemandCount(), 0);

    // A blend with nothing visible releases both tiles.
    CTisResource& second = Tile(1);
    EXPECT_FALSE(image.RenderBlended(mode.Back(), 0, 90, clip, &second, 128, 0));
    EXPECT_EQ(tile.GetDemandCount(), 0);
    EXPECT_EQ(second.GetDemandCount(), 0);
    EXPECT_EQ(mode.Pixel(0, 0), kSentinel);
}

TEST_P(TileSetImageTest, ATileThatDoesNotLoadAsserts)
{
    ImageMode mode(GetParam(), 80, 80);
    CTileSetImage image(&Tile(0));
    image.m_pDisplayMode = &mode;
    // Without the resource manager no demand gives data.
    auto drawUnloaded = [&] {
        g_pDravek = nullptr;
        image.RenderToDirectSurface(mode.Back(), 0, 0, RECT{0, 0, 64, 64}, 0);
    };
    EXPECT_EXIT(drawUnloaded(), ::testing::ExitedWithCode(3), "Tile data accessed when not loaded");
    // A blend does not check the pixels by assertion: tiles without data
    // make it fail without reading them.
    CTisResource& second = Tile(1);
    auto blendUnloaded = [&] {
        g_pDravek = nullptr;
        std::exit(image.RenderBlended(mode.Back(), 0, 0, RECT{0, 0, 64, 64}, &second, 128, 0) ? 1 : 0);
    };
    EXPECT_EXIT(blendUnloaded(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(image.RenderToDirectSurface(nullptr, 0, 0, RECT{0, 0, 64, 64}, 0), ::testing::ExitedWithCode(3), "");
}

} // namespace
