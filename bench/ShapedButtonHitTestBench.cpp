// The shaped button's hit test (ReadShapedPixel): the button's current frame,
// 96 x 48 pixels with its left half transparent, drawn into the shared
// scratch buffer filled with the marker, and the pixel under the point read
// back, at 16, 24 and 32 bits.
// Named BM_ShapedHitTest/<depth>/<where>: where is "opaque" (a point over a
// drawn pixel) or "transparent"; one hit test per iteration, items processed
// are frame pixels.
#include "ui/controls/UIControlButtons.h"

#include "BenchSupport.h"
#include "fixtures/CellAnimWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 48;

std::string FrameBytes()
{
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = i == 0 ? 0x00FF00u : uint32_t((i * 0x010305) & 0xFFFFFF);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[size_t(y * kWidth + x)] = x < kWidth / 2 ? 0 : uint8_t(2 + (x * 7 + y) % 250);
    fixtures::CellAnimWriter w;
    w.SetPalette(palette);
    w.AddFrame(kWidth, kHeight, 0, 0, pixels, true);
    w.AddCycle({0});
    return w.Bytes();
}

void BM_ShapedHitTest(benchmark::State& state, int depth, bool opaque)
{
    benchsupport::CellScene scene(depth, FrameBytes());
    scene.Cache();
    std::vector<uint8_t> scratch;
    const POINT pt{opaque ? 3 * kWidth / 4 : kWidth / 4, kHeight / 2};
    const bool hit = ReadShapedPixel(scene.m_image, depth / 8, pt, scratch) != CUIControlShapedButton::kSentinel;
    if (hit != opaque) {
        state.SkipWithError("the frame does not answer as drawn");
        return;
    }
    for (auto _ : state) {
        DWORD value = ReadShapedPixel(scene.m_image, depth / 8, pt, scratch);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

const bool g_registered = [] {
    for (int depth : {16, 24, 32})
        for (bool opaque : {true, false})
            benchmark::RegisterBenchmark(
                ("BM_ShapedHitTest/" + std::to_string(depth) + "/" + (opaque ? "opaque" : "transparent")).c_str(),
                [depth, opaque](benchmark::State& state) { BM_ShapedHitTest(state, depth, opaque); });
    return true;
}();

} // namespace
