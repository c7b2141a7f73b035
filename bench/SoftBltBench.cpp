// The software blitter's copies of a 64 x 64 tile and of a 160 x 160 keyed
// frame at 16 bits, against DirectDraw's own blit; and polygon fills with the
// edge-table cache and without it.
#include "video/DkVidPoly.h"
#include "video/DkVidSoftBlt.h"
#include "video/DkVideo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times software copies and polygon fills on 16-bit pixels, with a benchmark argument picking the
// path under test. Scene makes a patterned, colour-keyed source surface and a larger target, and a
// display whose blitter the two copy benchmarks switch between software and DirectDraw before
// their loops start. The polygon benchmark needs no surface and fills a plain memory buffer
// instead.
struct Scene {
    Scene()
    {
        DirectDrawCreate(nullptr, &dd, nullptr);
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        src = Make(160, 160);
        dst = Make(640, 480);
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof(d));
        d.dwSize = sizeof(d);
        if (src->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr) == DD_OK) {
            for (int y = 0; y < 160; ++y) {
                // Rows are stepped by lPitch, in bytes, since a surface's row may be longer than
                // its 320 bytes of pixels.
                auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch);
                // Exactly a quarter of the pixels get the key 0x07E0 (2016). The other formula
                // cannot produce it by chance: x * 37 + y = 2016 means x + y = 2016 - 36x, a
                // multiple of 4, which the first case already takes.
                for (int x = 0; x < 160; ++x)
                    row[x] = (x + y) % 4 == 0 ? 0x07E0 : static_cast<uint16_t>(x * 37 + y);
            }
            src->Unlock(d.lpSurface);
        }
        DDCOLORKEY key{0x07E0, 0x07E0};
        src->SetColorKey(DDCKEY_SRCBLT, &key);
        display.SetBitDepth(16, FALSE);
    }
    ~Scene()
    {
        // Both surfaces are released before the DirectDraw object that created them.
        src->Release();
        dst->Release();
        dd->Release();
    }
    IDirectDrawSurface* Make(int w, int h)
    {
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof(d));
        d.dwSize = sizeof(d);
        // DirectDraw reads only the fields flagged here. The explicit pixel format keeps the
        // surfaces at 5-6-5 whatever the desktop's depth. The caller owns the returned reference.
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = static_cast<DWORD>(w);
        d.dwHeight = static_cast<DWORD>(h);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        d.ddpfPixelFormat.dwRBitMask = 0xF800;
        d.ddpfPixelFormat.dwGBitMask = 0x07E0;
        d.ddpfPixelFormat.dwBBitMask = 0x001F;
        IDirectDrawSurface* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    }
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* src = nullptr;
    IDirectDrawSurface* dst = nullptr;
    CDisplay display;
};

// state.range(0): 1 software, 0 DirectDraw.
void BM_FastTile(benchmark::State& state)
{
    Scene scene;
    CSoftwareBlitter& b = scene.display.m_softwareBlitter;
    // The flag is set before SelectRoutines, so that the routines are chosen with it in place.
    b.m_softBltFast = static_cast<BYTE>(state.range(0));
    b.SelectRoutines();
    const RECT tile{0, 0, 64, 64};
    for (auto _ : state)
        benchmark::DoNotOptimize(b.BltFast(scene.dst, 101, 50, scene.src, &tile, DDBLTFAST_WAIT));
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_FastTile)->Arg(0)->Arg(1);

void BM_KeyedMirroredFrame(benchmark::State& state)
{
    Scene scene;
    CSoftwareBlitter& b = scene.display.m_softwareBlitter;
    b.m_softSrcKeyBlt = static_cast<BYTE>(state.range(0));
    b.SelectRoutines();
    const RECT s{0, 0, 160, 160};
    // The target is 160 x 160 like the source (193 - 33 and 180 - 20), so the blit mirrors without
    // stretching.
    const RECT d{33, 20, 193, 180};
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Blt(scene.dst, &d, scene.src, &s, DDBLT_KEYSRC | DDBLT_DDFX | DDBLT_WAIT, &fx));
    // Counts all 25,600 pixels of the frame, including the 6,400 keyed ones that are not drawn.
    state.SetItemsProcessed(state.iterations() * 160 * 160);
}
BENCHMARK(BM_KeyedMirroredFrame)->Arg(0)->Arg(1);

// A 40-vertex wall outline filled into a 640 x 480 buffer; state.range(0):
// 1 with the cache, 0 building the table every time.
void BM_PolygonFill(benchmark::State& state)
{
    std::vector<CPolygonVertex> v;
    for (int i = 0; i < 20; ++i)
        v.push_back({static_cast<uint16_t>(20 + i * 30), static_cast<uint16_t>(40 + (i % 3) * 10)});
    // The lower edge runs back from right to left, which closes the outline without crossing
    // itself: upper y values are 40 to 60, lower ones 364 to 400.
    for (int i = 19; i >= 0; --i)
        v.push_back({static_cast<uint16_t>(20 + i * 30), static_cast<uint16_t>(400 - (i % 4) * 12)});
    std::vector<uint16_t> buffer(640 * 480);
    CScreenPolygon poly;
    poly.SetVertices(v.data(), static_cast<uint16_t>(v.size()));
    const RECT clip{0, 0, 640, 480};
    const DWORD flags = DWORD{PolygonFillSolid} | (state.range(0) ? DWORD{0} : DWORD{PolygonFillNoCache});
    for (auto _ : state)
        benchmark::DoNotOptimize(poly.Fill(buffer.data(), 640 * 2, clip, 0x1234, flags, POINT{0, 0}));
    // The pool is static and outlives poly, so it is cleared to keep one run's tables from
    // reaching the next.
    CScreenPolygon::ClearEdgePool();
}
BENCHMARK(BM_PolygonFill)->Arg(0)->Arg(1);

} // namespace
