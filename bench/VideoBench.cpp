// The display modes' drawing primitives at 16 and 32 bits on a screen-sized
// back buffer: one-pixel lines (short and long), ellipse outlines, light
// ellipses, thick lines and rectangle outlines, and the main mode's bitmap
// capture (scale 1 is the screenshot's conversion). No window: the main mode
// of a bare display gets an off-screen surface as its back buffer.
//
// Every benchmark takes its depth as state.range(0) and a size as
// state.range(1).
//
// x_baseline (capture): the capture's time over SDL's conversion of the same
// frame to 24-bit BGR (SDL_ConvertPixels), whatever the scale.
#include "BenchRatio.h"
#include "video/DkVideo.h"
#include "dravek/TestDisplayMode.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr LONG kWidth = ScreenWidth;
constexpr LONG kHeight = ScreenHeight;
constexpr COLORREF kColour = 0x0040C0E0;

// The main display mode of a display at the depth, its back buffer a
// kWidth x kHeight off-screen surface filled grey. The display owns the
// DirectDraw object and the mode owns the surface.
class Scene {
public:
    explicit Scene(int depth)
    {
        m_display.SetBitDepth(depth, FALSE);
        m_mode = static_cast<CMainDisplayMode*>(m_display.GetDisplayMode(0));
        m_mode->SetPixelFormat(dravektest::RgbFormat(depth));
        if (DirectDrawCreate(nullptr, &m_display.m_pDirectDraw, nullptr) != DD_OK)
            return;
        DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(dravektest::RgbFormat(depth), kWidth, kHeight);
        LPDIRECTDRAWSURFACE& back = m_mode->m_surfaces[CMainDisplayMode::SurfaceBack];
        m_ok = m_display.m_pDirectDraw->CreateSurface(&desc, &back, nullptr) == DD_OK &&
               m_mode->FillSurface(CMainDisplayMode::SurfaceBack, 0x00606060);
    }

    // Locks the whole back buffer for the primitives that draw into locked
    // memory; Unlock ends it.
    bool Lock(DDSURFACEDESC& desc) { return m_mode->LockSurface(CMainDisplayMode::SurfaceBack, &desc, nullptr); }
    void Unlock(const DDSURFACEDESC& desc) { m_mode->UnlockSurface(CMainDisplayMode::SurfaceBack, desc.lpSurface); }

    CDisplay m_display;
    CMainDisplayMode* m_mode = nullptr;
    bool m_ok = false;
};

const RECT kWhole{0, 0, kWidth, kHeight};
const POINT kCentre{kWidth / 2, kHeight / 2};

// A line of the given length along x, 3 rows down for every 8 columns so that the
// run-length slices are used.
void BM_DrawLine(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.m_ok) {
        state.SkipWithError("no back buffer");
        return;
    }
    const LONG length = static_cast<LONG>(state.range(1));
    const CLineRecord line{100, 100, 100 + length, 100 + length * 3 / 8, CMainDisplayMode::SurfaceBack, kWhole,
                           kColour};
    if (!scene.m_mode->DrawLine(line)) {
        state.SkipWithError("the line was not drawn");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.m_mode->DrawLine(line));
    state.SetItemsProcessed(state.iterations() * (length + 1));
}
BENCHMARK(BM_DrawLine)->ArgNames({"depth", "length"})->ArgsProduct({{16, 32}, {8, 1000}});

// An outline of radii r x 3r/4 at the screen's centre, into locked memory.
void BM_DrawEllipse(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    DDSURFACEDESC desc{};
    if (!scene.m_ok || !scene.Lock(desc)) {
        state.SkipWithError("no back buffer");
        return;
    }
    const LONG r = static_cast<LONG>(state.range(1));
    const SIZE radii{r, r * 3 / 4};
    for (auto _ : state) {
        scene.m_mode->DrawEllipse(kCentre, radii, desc, &kWhole, kColour);
        benchmark::ClobberMemory();
    }
    scene.Unlock(desc);
}
BENCHMARK(BM_DrawEllipse)->ArgNames({"depth", "radius"})->ArgsProduct({{16, 32}, {40, 120}});

// A light of radii r x 3r/4 at the screen's centre, into locked memory.
void BM_DrawLightEllipse(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    DDSURFACEDESC desc{};
    if (!scene.m_ok || !scene.Lock(desc)) {
        state.SkipWithError("no back buffer");
        return;
    }
    const LONG r = static_cast<LONG>(state.range(1));
    const SIZE radii{r, r * 3 / 4};
    for (auto _ : state) {
        scene.m_mode->DrawLightEllipse(desc, kWhole, kCentre, radii, 0x0060A0FF, 0x00404040);
        benchmark::ClobberMemory();
    }
    scene.Unlock(desc);
}
BENCHMARK(BM_DrawLightEllipse)->ArgNames({"depth", "radius"})->ArgsProduct({{16, 32}, {40, 120}});

// A 400-pixel line, 3 rows down for every 8 columns, of the given width.
void BM_DrawThickLine(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.m_ok) {
        state.SkipWithError("no back buffer");
        return;
    }
    const CThickLineRecord line{100, 100, 500, 250, CMainDisplayMode::SurfaceBack, kWhole,
                                static_cast<int>(state.range(1)), kColour};
    if (!scene.m_mode->DrawThickLine(line)) {
        state.SkipWithError("the line was not drawn");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.m_mode->DrawThickLine(line));
}
BENCHMARK(BM_DrawThickLine)->ArgNames({"depth", "width"})->ArgsProduct({{16, 32}, {2, 6}});

// A square outline of the given side.
void BM_DrawRect(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.m_ok) {
        state.SkipWithError("no back buffer");
        return;
    }
    const LONG side = static_cast<LONG>(state.range(1));
    const RECT rect{100, 100, 100 + side, 100 + side};
    if (!scene.m_mode->DrawRect(rect, CMainDisplayMode::SurfaceBack, kWhole, kColour)) {
        state.SkipWithError("the rectangle was not drawn");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.m_mode->DrawRect(rect, CMainDisplayMode::SurfaceBack, kWhole, kColour));
}
BENCHMARK(BM_DrawRect)->ArgNames({"depth", "side"})->ArgsProduct({{16, 32}, {64, 600}});

// The whole back buffer as a 24-bit bitmap, each pixel the average of a
// block of scale x scale (1: the screenshot's conversion).
void BM_CaptureBitmap(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.m_ok) {
        state.SkipWithError("no back buffer");
        return;
    }
    const int scale = static_cast<int>(state.range(1));
    for (auto _ : state) {
        BYTE* image = nullptr;
        DWORD size = 0;
        if (!scene.m_mode->CaptureBitmap(&image, CMainDisplayMode::SurfaceBack, kWhole, size, scale)) {
            state.SkipWithError("capture failed");
            break;
        }
        benchmark::DoNotOptimize(image);
        delete[] image;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);

    DDSURFACEDESC desc{};
    if (!scene.Lock(desc))
        return;
    const bool deep = state.range(0) == 32;
    // The same frame, copied out of the back buffer.
    const LONG pitch = desc.lPitch;
    const unsigned char* pixels = static_cast<const unsigned char*>(desc.lpSurface);
    const std::vector<unsigned char> frame(pixels, pixels + size_t(pitch) * kHeight);
    scene.Unlock(desc);
    std::vector<unsigned char> converted(size_t(kWidth) * kHeight * 3);
    auto capture = [&] {
        BYTE* image = nullptr;
        DWORD size = 0;
        scene.m_mode->CaptureBitmap(&image, CMainDisplayMode::SurfaceBack, kWhole, size, scale);
        delete[] image;
    };
    auto convert = [&] {
        SDL_ConvertPixels(kWidth, kHeight, deep ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565, frame.data(),
                          pitch, SDL_PIXELFORMAT_BGR24, converted.data(), kWidth * 3);
    };
    benchratio::Report(state, benchratio::Measure(capture, convert));
}
BENCHMARK(BM_CaptureBitmap)
    ->ArgNames({"depth", "scale"})
    ->ArgsProduct({{16, 32}, {1, 4}})
    ->Unit(benchmark::kMillisecond);

} // namespace
