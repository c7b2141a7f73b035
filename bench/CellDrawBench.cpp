// The cell renderer's blit routines on one 128 x 128 run-length coded frame
// (a third of its pixels in transparent runs) at 16, 24 and 32 bits:
// - opaque: the unclipped draw into locked memory, palette realised inside
//   (Draw16 / Draw24 / Draw32), as every surface draw does;
// - translucent: the unclipped translucent draw at level 128
//   (DrawTranslucent16 / 24 / 32);
// - clipped: the clipped draw with the frame half outside the clip on the
//   left and the top (DrawClipped16 / 24 / 32), palette prepared once.
// Named BM_CellDraw/<depth>/<kind>; items processed are frame pixels.
//
// x_baseline: the draw's time over SDL's blit of the same frame, as an
// uncompressed 8-bit surface with its palette and colour key, onto a surface
// of the depth of the same size as the draw's destination, whole (also for
// the clipped draw, which decodes the whole frame); translucent: with the
// surface's alpha at 128.
#include "BenchRatio.h"
#include "BenchSupport.h"
#include "video/DkVidImage.h"
#include "video/DkVidPal.h"
#include "video/DkVideo.h"
#include "dravek/TestDisplayMode.h"

#include "fixtures/CellAnimWriter.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kSide = 128;

std::vector<uint32_t> FramePalette()
{
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = i == 0 ? 0x00FF00u : uint32_t((i * 0x010305) & 0xFFFFFF);
    return palette;
}

std::vector<uint8_t> FramePixels()
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            pixels[size_t(y * kSide + x)] = ((x / 8 + y / 8) % 3 == 0) ? 0 : uint8_t(2 + (x * 7 + y) % 250);
    return pixels;
}

std::string FrameBytes()
{
    fixtures::CellAnimWriter w;
    w.SetPalette(FramePalette());
    w.AddFrame(kSide, kSide, kSide / 2, kSide / 2, FramePixels(), true);
    w.AddCycle({0});
    return w.Bytes();
}

// The same frame as an 8-bit SDL surface keyed on index 0, and a destination
// of the depth twice its size.
class SdlScene {
public:
    explicit SdlScene(int depth) : m_pixels(FramePixels())
    {
        m_source = SDL_CreateRGBSurfaceWithFormatFrom(m_pixels.data(), kSide, kSide, 8, kSide,
                                                      SDL_PIXELFORMAT_INDEX8);
        const Uint32 format = depth == 16 ? SDL_PIXELFORMAT_RGB565
                              : depth == 24 ? SDL_PIXELFORMAT_RGB24
                                            : SDL_PIXELFORMAT_XRGB8888;
        m_dest = SDL_CreateRGBSurfaceWithFormat(0, 2 * kSide, 2 * kSide, depth, format);
        if (m_source == nullptr || m_dest == nullptr)
            return;
        std::vector<SDL_Color> colours;
        for (uint32_t c : FramePalette())
            colours.push_back(SDL_Color{Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 255});
        SDL_SetPaletteColors(m_source->format->palette, colours.data(), 0, 256);
        SDL_SetColorKey(m_source, SDL_TRUE, 0);
    }
    ~SdlScene()
    {
        SDL_FreeSurface(m_source);
        SDL_FreeSurface(m_dest);
    }
    void Translucent()
    {
        SDL_SetSurfaceAlphaMod(m_source, 128);
        SDL_SetSurfaceBlendMode(m_source, SDL_BLENDMODE_BLEND);
    }
    void Blit(int x, int y)
    {
        SDL_Rect at{x, y, kSide, kSide};
        SDL_BlitSurface(m_source, nullptr, m_dest, &at);
    }
    bool Ok() const { return m_source != nullptr && m_dest != nullptr; }

private:
    std::vector<uint8_t> m_pixels;
    SDL_Surface* m_source = nullptr;
    SDL_Surface* m_dest = nullptr;
};

// A cell image on a parsed frame in a display mode of the depth, and a
// destination twice the frame's size.
class Scene : public benchsupport::CellScene {
public:
    explicit Scene(int depth) : CellScene(depth, FrameBytes()), m_depth(depth)
    {
        m_pitch = 2 * kSide * (depth / 8);
        m_memory.assign(size_t(m_pitch) * 2 * kSide, 0x5A);
        Cache();
        m_image.PreparePalette(0);
    }
    BOOL Opaque()
    {
        Cache();
        switch (m_depth) {
        case 24:
            return m_image.Draw24(m_memory.data(), m_pitch, 0);
        case 32:
            return m_image.Draw32(m_memory.data(), m_pitch, 0);
        default:
            return m_image.Draw16(m_memory.data(), m_pitch, 0);
        }
    }
    BOOL Translucent()
    {
        Cache();
        switch (m_depth) {
        case 24:
            return m_image.DrawTranslucent24(m_memory.data(), m_pitch, CellFlagTranslucent, 128);
        case 32:
            return m_image.DrawTranslucent32(m_memory.data(), m_pitch, CellFlagTranslucent, 128);
        default:
            return m_image.DrawTranslucent16(m_memory.data(), m_pitch, CellFlagTranslucent, 128);
        }
    }
    BOOL Clipped()
    {
        Cache();
        const POINT at{-kSide / 2, -kSide / 2};
        const RECT clip{0, 0, 2 * kSide, 2 * kSide};
        switch (m_depth) {
        case 24:
            return m_image.DrawClipped24(m_memory.data(), m_pitch, at, clip, 0);
        case 32:
            return m_image.DrawClipped32(m_memory.data(), m_pitch, at, clip, 0);
        default:
            return m_image.DrawClipped16(m_memory.data(), m_pitch, at, clip, 0);
        }
    }

private:
    int m_depth;
    LONG m_pitch = 0;
    std::vector<BYTE> m_memory;
};

enum Kind { Opaque, Translucent, Clipped };

void BM_CellDraw(benchmark::State& state, int depth, Kind kind)
{
    Scene scene(depth);
    auto draw = [&] {
        BOOL drawn = kind == Opaque ? scene.Opaque() : kind == Translucent ? scene.Translucent() : scene.Clipped();
        benchmark::DoNotOptimize(drawn);
    };
    for (auto _ : state)
        draw();
    state.SetItemsProcessed(state.iterations() * kSide * kSide);

    SdlScene sdl(depth);
    if (!sdl.Ok())
        return;
    if (kind == Translucent)
        sdl.Translucent();
    benchratio::Report(state, benchratio::Measure(draw, [&] { sdl.Blit(0, 0); }), 1.0 / (kSide * kSide));
}

const bool g_registered = [] {
    const struct {
        Kind kind;
        const char* name;
    } kinds[] = {{Opaque, "opaque"}, {Translucent, "translucent"}, {Clipped, "clipped"}};
    for (int depth : {16, 24, 32})
        for (const auto& k : kinds)
            benchmark::RegisterBenchmark(
                ("BM_CellDraw/" + std::to_string(depth) + "/" + k.name).c_str(),
                [depth, kind = k.kind](benchmark::State& state) { BM_CellDraw(state, depth, kind); });
    return true;
}();

} // namespace
