// Shared set-up of the movie player's tests: a DirectDraw object, memory and
// read callbacks over an in-memory movie, a draw callback that records its
// arguments and the picture, a palette callback that records its calls, and
// an idle callback that moves the stopped test clock by 1 ms per round, so
// that the player's busy waits end without wall-clock time.
#pragma once

#include "MoviePlayer.h"
#include "backend/TestHooks.h"
#include "fixtures/MovieWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace movietest {

using fixtures::MovieWriter;

struct DrawCall {
    int lineLength, lines, x, y, width, height, screenX, screenY, highColour;
    std::vector<uint8_t> pixels; // lines × lineLength bytes of the target
};

struct PaletteCall {
    int first, count;
    bool black; // all the given entries were black
};

inline std::string g_file;
inline size_t g_pos = 0;
inline std::vector<DrawCall> g_draws;
inline std::vector<PaletteCall> g_palettes;
inline int g_allocations = 0;
inline int g_idleRounds = 0;
inline void (*g_idleExtra)() = nullptr;

inline void* Allocate(size_t n)
{
    ++g_allocations;
    return std::malloc(n);
}

inline void Release(void* p)
{
    --g_allocations;
    std::free(p);
}

inline int Read(void*, void* buffer, uint32_t size)
{
    if (g_file.size() - g_pos < size)
        return 0;
    std::memcpy(buffer, g_file.data() + g_pos, size);
    g_pos += size;
    return 1;
}

inline void Draw(void* frameBuffer, int lineLength, int lines, int x, int y, int width, int height, int screenX, int screenY,
                 int highColour)
{
    DrawCall call{lineLength, lines, x, y, width, height, screenX, screenY, highColour, {}};
    auto* surface = static_cast<IDirectDrawSurface*>(frameBuffer);
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    if (surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK) {
        for (int row = 0; row < lines; ++row) {
            const auto* p = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(row) * d.lPitch;
            call.pixels.insert(call.pixels.end(), p, p + lineLength);
        }
        surface->Unlock(d.lpSurface);
    }
    g_draws.push_back(std::move(call));
}

inline void Palette(const uint8_t* palette, int first, int count)
{
    bool black = true;
    for (int i = 3 * first; i < 3 * (first + count); ++i)
        black = black && palette[i] == 0;
    g_palettes.push_back({first, count, black});
}

inline void Idle()
{
    ++g_idleRounds;
    testhooks::AdvanceClock(1);
    if (g_idleExtra != nullptr)
        g_idleExtra();
}

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhooks::SetClock(100000);
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        SetMovieMemory(Allocate, Release);
        SetMovieReader(Read);
        SetMovieDirectDraw(dd);
        SetMovieScreenSurface(nullptr);
        SetMovieScreen(960, 800, 640, 0, nullptr, 0, 0, nullptr, 1);
        SetMovieDrawCallback(Draw);
        SetMoviePaletteCallback(Palette);
        SetMovieIdleCallback(Idle);
        SetMovieSound(nullptr);
        SetMovieModeFlags(0);
        SetMovieBytesPerPixel(4);
        SetMovieVolume(0);
        SetMoviePan(0);
        // The player keeps its palette from movie to movie for the whole
        // process: each test starts from a black one.
        std::memset(GetMoviePlayerState().palette, 0, sizeof GetMoviePlayerState().palette);
        g_draws.clear();
        g_palettes.clear();
        g_idleRounds = 0;
        g_idleExtra = nullptr;
        g_allocations = 0;
    }

    void TearDown() override
    {
        EndMovie();
        EXPECT_EQ(g_allocations, 0) << "the player leaked memory";
        SetMovieDirectDraw(nullptr);
        SetMovieScreenSurface(nullptr);
        SetMovieSound(nullptr);
        if (screen != nullptr)
            screen->Release();
        if (dd != nullptr)
            dd->Release();
        testhooks::ReleaseClock();
    }

    static int Prep(const std::string& bytes, int x = -1, int y = -1, int track = 0)
    {
        g_file = bytes;
        g_pos = 0;
        return PrepMovie(&g_file, x, y, track);
    }

    // A 16-bit 5-6-5 surface to describe a high-colour screen.
    void UseHighColourScreen(DWORD red = 0xF800, DWORD green = 0x07E0, DWORD blue = 0x001F)
    {
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof(d));
        d.dwSize = sizeof(d);
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = 8;
        d.dwHeight = 8;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        d.ddpfPixelFormat.dwRBitMask = red;
        d.ddpfPixelFormat.dwGBitMask = green;
        d.ddpfPixelFormat.dwBBitMask = blue;
        ASSERT_EQ(dd->CreateSurface(&d, &screen, nullptr), DD_OK);
        SetMovieScreenSurface(screen);
    }

    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* screen = nullptr;
};

} // namespace movietest
