// What a frame at rest costs to show: the game's frame step (the 1280 x 800
// back buffer copied to the windowed primary surface) when an idle animation
// changed a 48 x 96 part of it, or nothing at all, and the scaling of such a
// part into a 1920 x 1080 window where no graphics card scales.
//
// x_baseline: BM_PresentChangedPart and BM_PresentUnchanged against the same
// frame presented whole (what every present cost when the whole frame was
// written and shown each time); BM_ScaleChangedPart against the whole frame
// scaled into the window. The presents run on the backend's kept frame (the
// dummy video driver), which writes what a window's surface would be given.
#include "BenchRatio.h"

#include "backend/Backend.h"
#include "backend/Presentation.h"
#include "backend/TestHooks.h"
#include "ddraw/DDraw.h"
#include "win32/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrameW = 1280;
constexpr int kFrameH = 800;
constexpr RECT kSprite{600, 300, 648, 396}; // an idle animation's cell

DDSURFACEDESC Desc()
{
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    return d;
}

// A window of kFrameW x kFrameH on a 1920 x 1080 desktop, the windowed
// primary clipped to it and a 32-bit back buffer holding a frame; the present
// hook records the area of every present.
class Scene {
public:
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        testhooks::SetDesktopSize(1920, 1080);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PresentBench";
        RegisterClassA(&wc);
        m_hwnd = CreateWindowExA(0, "PresentBench", "bench", WS_POPUP, 320, 140, kFrameW, kFrameH, nullptr, nullptr,
                                 nullptr, nullptr);
        if (m_hwnd == nullptr || DirectDrawCreate(nullptr, &m_dd, nullptr) != DD_OK ||
            m_dd->SetCooperativeLevel(m_hwnd, DDSCL_NORMAL) != DD_OK)
            return;
        DDSURFACEDESC d = Desc();
        d.dwFlags = DDSD_CAPS;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        IDirectDrawClipper* clipper = nullptr;
        if (m_dd->CreateSurface(&d, &m_primary, nullptr) != DD_OK || m_dd->CreateClipper(0, &clipper, nullptr) != DD_OK)
            return;
        clipper->SetHWnd(0, m_hwnd);
        m_primary->SetClipper(clipper);
        clipper->Release();
        m_back = MakeSurface(kFrameW, kFrameH, [](int x, int y) { return static_cast<DWORD>((x * 7) ^ (y * 13)); });
        m_cells[0] = MakeSurface(48, 96, [](int x, int y) { return static_cast<DWORD>(0x203040 + x + y * 256); });
        m_cells[1] = MakeSurface(48, 96, [](int x, int y) { return static_cast<DWORD>(0x402010 + x * 256 + y); });
        RECT client{};
        GetClientRect(m_hwnd, &client);
        POINT origin{0, 0};
        ClientToScreen(m_hwnd, &origin);
        m_onScreen = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        testhooks::SetPresentHook([this](int, int, const backend::FrameRect& area) {
            ++m_presents;
            m_presentedPixels += static_cast<int64_t>(area.width) * area.height;
        });
        m_ok = m_back != nullptr && m_cells[0] != nullptr && m_cells[1] != nullptr && Step();
    }
    ~Scene()
    {
        testhooks::SetPresentHook({});
        for (IDirectDrawSurface* s : {m_cells[0], m_cells[1], m_back, m_primary})
            if (s != nullptr)
                s->Release();
        if (m_dd != nullptr)
            m_dd->Release();
        if (m_hwnd != nullptr)
            DestroyWindow(m_hwnd);
        UnregisterClassA("PresentBench", nullptr);
        testhooks::SetDesktopSize(0, 0);
    }

    // The next cell of the animation drawn into the back buffer.
    void Animate()
    {
        m_cell ^= 1;
        RECT dest = kSprite;
        m_back->Blt(&dest, m_cells[m_cell], nullptr, DDBLT_WAIT, nullptr);
    }
    // The frame step: the back buffer copied to the primary, which shows it.
    bool Step() { return m_primary->Blt(&m_onScreen, m_back, nullptr, DDBLT_WAIT, nullptr) == DD_OK; }

    // The whole frame as 0x00RRGGBB pixels, for the whole-frame baseline.
    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> out(static_cast<size_t>(kFrameW) * kFrameH);
        DDSURFACEDESC d = Desc();
        if (m_back->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
            return {};
        for (int y = 0; y < kFrameH; ++y)
            std::memcpy(out.data() + static_cast<size_t>(y) * kFrameW, static_cast<BYTE*>(d.lpSurface) + y * d.lPitch,
                        kFrameW * 4u);
        m_back->Unlock(d.lpSurface);
        return out;
    }

    bool m_ok = false;
    int64_t m_presents = 0;
    int64_t m_presentedPixels = 0;

private:
    template <class Fn>
    IDirectDrawSurface* MakeSurface(int w, int h, Fn fn)
    {
        DDSURFACEDESC d = Desc();
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 32;
        d.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        d.ddpfPixelFormat.dwGBitMask = 0xFF00;
        d.ddpfPixelFormat.dwBBitMask = 0xFF;
        IDirectDrawSurface* s = nullptr;
        if (m_dd->CreateSurface(&d, &s, nullptr) != DD_OK)
            return nullptr;
        DDSURFACEDESC l = Desc();
        if (s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr) != DD_OK)
            return s;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const DWORD v = fn(x, y) & 0xFFFFFF;
                std::memcpy(static_cast<BYTE*>(l.lpSurface) + y * l.lPitch + x * 4, &v, 4);
            }
        s->Unlock(l.lpSurface);
        return s;
    }

    HWND m_hwnd = nullptr;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_primary = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_cells[2] = {nullptr, nullptr};
    int m_cell = 0;
    RECT m_onScreen{};
};

// The frame step after an idle animation changed one cell: only the cell's
// pixels are written and shown. presented_pixels must be the cell's 4,608.
void BM_PresentChangedPart(benchmark::State& state)
{
    Scene scene;
    if (!scene.m_ok) {
        state.SkipWithError("no window, primary or back buffer");
        return;
    }
    const std::vector<uint32_t> whole = scene.Pixels();
    scene.m_presents = scene.m_presentedPixels = 0;
    for (auto _ : state) {
        scene.Animate();
        benchmark::DoNotOptimize(scene.Step());
    }
    const double perPresent = scene.m_presents > 0 ? double(scene.m_presentedPixels) / double(scene.m_presents) : 0;
    state.counters["presented_pixels"] = perPresent;
    if (scene.m_presents != static_cast<int64_t>(state.iterations()) ||
        perPresent != double((kSprite.right - kSprite.left) * (kSprite.bottom - kSprite.top))) {
        state.SkipWithError("a changed cell was not presented, or more than the cell was");
        return;
    }
    benchratio::Report(state, benchratio::Measure(
                                  [&] {
                                      scene.Animate();
                                      scene.Step();
                                  },
                                  [&] { backend::PresentFrame(whole.data(), kFrameW, kFrameH, kFrameW * 4); }));
}
BENCHMARK(BM_PresentChangedPart);

// The frame step with nothing changed: nothing is presented.
void BM_PresentUnchanged(benchmark::State& state)
{
    Scene scene;
    if (!scene.m_ok) {
        state.SkipWithError("no window, primary or back buffer");
        return;
    }
    const std::vector<uint32_t> whole = scene.Pixels();
    scene.m_presents = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Step());
    state.counters["presents"] = double(scene.m_presents);
    if (scene.m_presents != 0) {
        state.SkipWithError("an unchanged frame was presented");
        return;
    }
    benchratio::Report(state, benchratio::Measure([&] { scene.Step(); },
                                                  [&] { backend::PresentFrame(whole.data(), kFrameW, kFrameH, kFrameW * 4); }));
}
BENCHMARK(BM_PresentUnchanged);

// The window pixels of a changed cell scaled from the frame into a 1920 x 1080
// window (1728 x 1080 with bars), against the whole frame scaled.
void BM_ScaleChangedPart(benchmark::State& state)
{
    constexpr int kWindowW = 1920;
    constexpr int kWindowH = 1080;
    std::vector<uint32_t> frame(static_cast<size_t>(kFrameW) * kFrameH);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint32_t> window(static_cast<size_t>(kWindowW) * kWindowH);
    const backend::FrameRect placement = backend::FitFrame(kFrameW, kFrameH, kWindowW, kWindowH);
    const backend::FrameRect cell{kSprite.left, kSprite.top, kSprite.right - kSprite.left, kSprite.bottom - kSprite.top};
    const backend::FrameRect area = backend::WindowAreaOf(cell, kFrameW, kFrameH, placement);
    if (backend::IsEmptyRect(area) || area.width >= placement.width) {
        state.SkipWithError("the cell covers no part of the window, or all of it");
        return;
    }
    auto part = [&] {
        backend::ScaleNearest(frame.data(), kFrameW, kFrameH, kFrameW, window.data(), kWindowW, placement, area);
    };
    for (auto _ : state) {
        part();
        benchmark::ClobberMemory();
    }
    state.counters["window_pixels"] = double(area.width) * area.height;
    benchratio::Report(state, benchratio::Measure(part, [&] {
                           backend::ScaleNearest(frame.data(), kFrameW, kFrameH, kFrameW, window.data(), kWindowW,
                                                 placement, placement);
                       }));
}
BENCHMARK(BM_ScaleChangedPart);

} // namespace
