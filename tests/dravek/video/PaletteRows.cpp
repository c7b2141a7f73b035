// The 32-bit block converter against the pixel-at-a-time one: every width
// from 1 to past two steps of 64, offset rows and source pitches, palettes
// with and without a fourth byte, and nothing written outside the rows.

#include "video/DkVidPaletteRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr BYTE kUntouched = 0xA5;

struct Case {
    const char* name;
    DWORD mask; // applied to every converted slot
};

class PaletteRowsTest : public ::testing::TestWithParam<Case> {};

// Converts nRows rows of n indices both ways into buffers with a margin and
// a pitch wider than the row, the first pixel not on a 64-byte boundary.
void ExpectSameBlocks(int n, int nRows, std::mt19937& random)
{
    const int sourcePitch = n + 3;
    std::vector<BYTE> indices(static_cast<size_t>(sourcePitch) * nRows + 1);
    for (BYTE& b : indices)
        b = static_cast<BYTE>(random());
    const LONG pitch = 4 * n + 12;
    const size_t size = static_cast<size_t>(pitch) * nRows + 32;
    std::vector<BYTE> expected(size, kUntouched), actual(size, kUntouched);
    vidrows::ConvertBlock32Portable(expected.data() + 4, pitch, indices.data() + 1, sourcePitch, n, nRows);
    vidrows::ConvertBlock32(actual.data() + 4, pitch, indices.data() + 1, sourcePitch, n, nRows);
    ASSERT_EQ(expected, actual) << n << " columns, " << nRows << " rows";
}

TEST_P(PaletteRowsTest, TheBlockConverterGivesThePixelsOfTheRowConverter)
{
    std::mt19937 random(7);
    for (DWORD& slot : g_convertedPalette)
        slot = static_cast<DWORD>(random()) & GetParam().mask;
    for (int n = 1; n <= 140; ++n)
        ExpectSameBlocks(n, 3, random);
    ExpectSameBlocks(255, 2, random);
    ExpectSameBlocks(64, 64, random);
}

TEST_P(PaletteRowsTest, EmptyBlocksWriteNothing)
{
    std::vector<BYTE> out(64, kUntouched);
    const BYTE indices[4] = {1, 2, 3, 4};
    vidrows::ConvertBlock32(out.data(), 16, indices, 4, 0, 2);
    vidrows::ConvertBlock32(out.data(), 16, indices, 4, 4, 0);
    EXPECT_EQ(std::vector<BYTE>(64, kUntouched), out);
}

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteRowsTest,
                         ::testing::Values(Case{"ThreeBytes", 0x00FFFFFF}, Case{"FourBytes", 0xFFFFFFFF}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
