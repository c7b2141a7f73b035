// Fills and blits of a 640 x 480 surface at 16 and 32 bits per pixel.
#include "ddraw/DDraw.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Times filling a whole 640 x 480 surface and copying one to another, with and without a colour
// key, through Blt and BltFast. Each benchmark builds a Scene for the depth in its argument,
// repeats a single call on the destination surface, then has SetCounters turn the iteration count
// into pixel and byte rates. The surfaces and the pattern are made before the timed loop, so their
// cost stays out of the figures.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

DDPIXELFORMAT FormatOf(int bpp)
{
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(pf);
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = static_cast<DWORD>(bpp);
    // 16 bits are laid out 5-6-5, and 32 bits as 8-8-8 with the top byte unused; the key and the
    // pattern masks in Scene rely on the same layout.
    pf.dwRBitMask = bpp == 16 ? 0xF800 : 0xFF0000;
    pf.dwGBitMask = bpp == 16 ? 0x07E0 : 0x00FF00;
    pf.dwBBitMask = bpp == 16 ? 0x001F : 0x0000FF;
    return pf;
}

// A DirectDraw object with a source and a destination surface; the source
// holds a pattern where every fourth pixel is the colour key (pure green).
struct Scene {
    explicit Scene(int bpp)
    {
        DirectDrawCreate(nullptr, &dd, nullptr);
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        key = bpp == 16 ? 0x07E0 : 0x00FF00;
        src = Make(bpp);
        dst = Make(bpp);
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof(d));
        d.dwSize = sizeof(d);
        if (src->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) == DD_OK) {
            const int bytes = bpp / 8;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // The mask drops the green bits, so no other pixel can equal the key by
                    // chance: at 16 bits, x = 1 and y = 2 give 33 (0x21), stored as 0x01. Exactly
                    // one pixel in four carries the key.
                    const DWORD v = (x % 4 == 0) ? key : static_cast<DWORD>(x * 7 + y * 13) & (bpp == 16 ? 0xF81F : 0xFF00FF);
                    // Rows lie lPitch bytes apart, which may be more than the pixels need. Copying
                    // the first bytes of v takes its low part, which relies on little-endian
                    // order.
                    std::memcpy(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * bytes, &v, static_cast<size_t>(bytes));
                }
            src->Unlock(d.lpSurface);
        }
        // Both ends of the range are equal, so a single colour is keyed.
        DDCOLORKEY ck{key, key};
        src->SetColorKey(DDCKEY_SRCBLT, &ck);
    }
    ~Scene()
    {
        src->Release();
        dst->Release();
        dd->Release();
    }
    IDirectDrawSurface* Make(int bpp)
    {
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof(d));
        d.dwSize = sizeof(d);
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = kWidth;
        d.dwHeight = kHeight;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat = FormatOf(bpp);
        IDirectDrawSurface* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    }
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* src = nullptr;
    IDirectDrawSurface* dst = nullptr;
    DWORD key = 0;
};

void SetCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    // At 32 bits one iteration counts 307200 pixels and 1228800 bytes.
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * state.range(0) / 8);
}

void BM_ColorFill(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0x1234;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    SetCounters(state);
}

void BM_KeyedBlt(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.dst->Blt(nullptr, scene.src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr));
    SetCounters(state);
}

void BM_KeyedBltFast(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.dst->BltFast(0, 0, scene.src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT));
    SetCounters(state);
}

// The source still has its key set, but the flag disregards it; the gap to BM_KeyedBltFast is the
// cost of keying.
void BM_PlainBltFast(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.dst->BltFast(0, 0, scene.src, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT));
    SetCounters(state);
}

void BM_MirroredKeyedBlt(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    // Takes effect only because the call also passes DDBLT_DDFX.
    fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.dst->Blt(nullptr, scene.src, nullptr, DDBLT_KEYSRC | DDBLT_DDFX | DDBLT_WAIT, &fx));
    SetCounters(state);
}

BENCHMARK(BM_ColorFill)->Arg(16)->Arg(32);
BENCHMARK(BM_KeyedBlt)->Arg(16)->Arg(32);
BENCHMARK(BM_KeyedBltFast)->Arg(16)->Arg(32);
BENCHMARK(BM_PlainBltFast)->Arg(16)->Arg(32);
BENCHMARK(BM_MirroredKeyedBlt)->Arg(16)->Arg(32);

} // namespace
