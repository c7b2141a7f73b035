// Palette realisation, which runs before every image draw: a borrowed
// 256-entry palette through every effect step (tint of both kinds, lighten
// with the brightness correction, brighten with the gamma correction and a
// pulsing slot-0 tint), and a range palette with per-range effects and its
// mixtures rebuilt. The depth is state.range(0).
#include "video/DkVidPal.h"
#include "video/DkVideo.h"
#include "dravek/TestDisplayMode.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A base display mode on its own display at the depth.
class Mode : public dravektest::TestDisplayMode {
public:
    explicit Mode(int depth) : TestDisplayMode(depth)
    {
        m_brightnessCorrection = 10;
        m_gammaCorrection = 2;
        m_tintColor = 0x00E0F0FF;
    }
};

void BM_RealizeEffects(benchmark::State& state)
{
    Mode mode(static_cast<int>(state.range(0)));
    std::vector<BYTE> entries(1024);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<BYTE>(i * 37);
    CImageState image;
    image.m_palette.SetEntries(entries.data(), 256, 0);
    image.SetTintColor(0x00C0D0E0);
    image.SetLightenColor(0x00202020);
    image.SetBrightenColor(2, 2, 2);
    COLORREF pulse = 0x00804020;
    image.m_effects.m_tintEffects[0] = &pulse;
    image.m_effects.m_tintPeriods[0] = 8;
    DWORD out[256];
    for (auto _ : state) {
        image.m_palette.Realize(out, 0x00270000 | 0x00200000, &image.m_effects, &mode);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RealizeEffects)->Arg(16)->Arg(24)->Arg(32);

void BM_RealizeRanges(benchmark::State& state)
{
    Mode mode(static_cast<int>(state.range(0)));
    CImageState image;
    image.m_palette.SetType(1);
    for (int i = 4; i < 88; ++i)
        image.m_palette.SetEntry(static_cast<uint16_t>(i), static_cast<COLORREF>(i * 0x030507));
    COLORREF tint = 0x0080C0FF;
    COLORREF brighten = 0x00101010;
    for (int r = 0; r < ImageRangeCount; ++r) {
        image.m_effects.m_tintEffects[r] = &tint;
        image.m_effects.m_tintPeriods[r] = static_cast<BYTE>(1 + r);
        image.m_effects.m_brightenEffects[r] = &brighten;
        image.m_effects.m_brightenPeriods[r] = 4;
    }
    DWORD out[256];
    for (auto _ : state) {
        image.m_palette.Realize(out, 0x00010000, &image.m_effects, &mode);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RealizeRanges)->Arg(16)->Arg(24)->Arg(32);

}  // namespace
