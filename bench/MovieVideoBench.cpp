// Decoding speed of the movie player's block coding: whole 640 × 480 frames,
// 8-bit and high colour, with a mix of coding kinds (copies, patterns,
// solid and raw blocks). No timer and no sound, so StepMovie decodes as fast
// as it can; the draw callback does nothing.
#include "MoviePlayer.h"
#include "fixtures/MovieWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fixtures::MovieWriter;

// Builds a synthetic movie in memory and times how fast the player steps through it. The generator
// emits a set-up part and then eight coded frames, and the player pulls the bytes back through a
// read callback that advances a global position. Movie and position are shared by generator,
// reader and restart code, so only one movie can be in play at a time. When the movie runs out, it
// is rewound with the timer paused and stepping goes on.
constexpr int kBlocksWide = 80;
constexpr int kBlocksHigh = 60;
constexpr int kFrames = 8;

std::string g_movie;
size_t g_pos = 0;

void* Allocate(size_t n) { return std::malloc(n); }
void Release(void* p) { std::free(p); }
// All or nothing: with 10 bytes left, a request for 12 copies nothing, leaves the position alone
// and returns 0. g_pos never passes the end, so the unsigned subtraction cannot wrap.
int Read(void*, void* buffer, uint32_t size)
{
    if (g_movie.size() - g_pos < size)
        return 0;
    std::memcpy(buffer, g_movie.data() + g_pos, size);
    g_pos += size;
    return 1;
}
void Draw(void*, int, int, int, int, int, int, int, int, int) {}

// High colour takes two bytes, low byte first, with the top bit cleared: 0x8001 becomes 01 00.
// Otherwise the colour is a single byte.
std::string Colour(bool hc, int v)
{
    if (hc)
        return MovieWriter::LE16(static_cast<uint16_t>(v & 0x7FFF));
    return std::string(1, static_cast<char>(v));
}

// The bytes of one block of a kind (first layouts), and its second-stream byte.
void Block(bool hc, int kind, int seed, std::string& main, std::string& second)
{
    auto colours = [&](int n) {
        // The first value is at most 199, so a run of 16 ends at 214 or lower and still ascends
        // when cut to a byte.
        for (int i = 0; i < n; ++i)
            main += Colour(hc, seed % 200 + i); // ascending: the first layouts
    };
    switch (kind) {
    case 4:
        // The same byte travels in the second stream in high colour but inline with the other data
        // in 8-bit.
        if (hc)
            second.push_back('\x88');
        else
            main.push_back('\x88');
        break;
    case 5:
        main += std::string(2, '\0');
        break;
    case 7:
        colours(2);
        // A block is 8 × 8 pixels (640 / 80 by 480 / 60), so 8 bytes give one bit per pixel to
        // choose between two colours.
        main += std::string(8, '\x5A');
        break;
    case 8:
        // Each quarter block has its own colour pair and 16 bits, one for each of its 16 pixels.
        for (int q = 0; q < 4; ++q) {
            colours(2);
            main += "\x33\xCC";
        }
        break;
    case 9:
        colours(4);
        // Four colours need two bits per pixel: 64 × 2 / 8 = 16 bytes.
        main += std::string(16, '\xE4');
        break;
    case 10:
        for (int q = 0; q < 4; ++q) {
            colours(4);
            main += std::string(4, '\x1B');
        }
        break;
    case 11:
        // One colour for every pixel, the largest block here: 64 bytes, or 128 in high colour.
        colours(64);
        break;
    case 12:
        colours(16);
        break;
    case 13:
        colours(4);
        break;
    case 14:
        colours(1);
        break;
    case 15:
        colours(2);
        break;
    default:
        break; // 0 and 1 carry no bytes
    }
}

std::string MakeMovie(bool hc)
{
    // Light kinds often, heavy ones now and then, so that a frame fits a chunk.
    std::vector<int> cycle = {0, 1, 4, 14, 15, 13, 7, 12, 14, 1, 8, 9, 10, 11, 5, 1, 1, 0, 14, 14};
    // Each of the 20 cycle entries serves 4800 / 20 = 240 blocks a frame, so one raw entry in high
    // colour would alone take 240 × 128 = 30,720 bytes.
    if (hc) {
        cycle[4] = 14;  // kind 15 draws nothing in high colour
        cycle[13] = 14; // raw high-colour blocks would overflow the chunk
    }
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kBlocksWide, kBlocksHigh, 1, hc ? 1 : 0));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    for (int frame = 0; frame < kFrames; ++frame) {
        m.NextChunk();
        std::vector<int> kinds;
        std::string main;
        std::string second;
        for (int b = 0; b < kBlocksWide * kBlocksHigh; ++b) {
            // Adding the frame number moves every block on to the next kind: block 5 is kind 13 in
            // frame 0 and kind 7 in frame 1.
            const int kind = cycle[static_cast<size_t>(b + frame) % cycle.size()];
            kinds.push_back(kind);
            Block(hc, kind, b * 7 + frame, main, second);
        }
        m.Record(15, 0, MovieWriter::KindMap(kinds));
        const std::string coded = hc ? MovieWriter::HighColourData(main, second) : main;
        m.Record(17, 3, MovieWriter::Video(0, 0, kBlocksWide, kBlocksHigh, (frame & 1) != 0, coded));
        m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    }
    m.End();
    return m.Bytes();
}

// Prepares the movie and runs its set-up frame.
bool Start()
{
    // Rewinding must come first, because PrepMovie reads from g_pos. The single step uses up the
    // set-up part, so the next one meets a coded frame.
    g_pos = 0;
    return PrepMovie(&g_movie, -1, -1, 0) == 0 && StepMovie() == 0;
}

void DecodeFrames(benchmark::State& state, bool hc)
{
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* screen = nullptr;
    if (DirectDrawCreate(nullptr, &dd, nullptr) != DD_OK || dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK) {
        state.SkipWithError("no DirectDraw");
        return;
    }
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
    // Five red, six green and five blue bits fill the 16-bit pixel.
    d.ddpfPixelFormat.dwRBitMask = 0xF800;
    d.ddpfPixelFormat.dwGBitMask = 0x07E0;
    d.ddpfPixelFormat.dwBBitMask = 0x001F;
    dd->CreateSurface(&d, &screen, nullptr);
    SetMovieMemory(Allocate, Release);
    SetMovieReader(Read);
    SetMovieDirectDraw(dd);
    SetMovieScreenSurface(screen);
    SetMovieScreen(960, 800, 640, 0, nullptr, 0, 0, nullptr, 1);
    SetMovieDrawCallback(Draw);
    g_movie = MakeMovie(hc);
    if (!Start()) {
        state.SkipWithError("the movie did not start");
        return;
    }
    for (auto _ : state) {
        int result = StepMovie();
        // The end is reached after every eight frames. Another step follows the restart so that
        // this iteration still decodes a frame.
        if (result == MOVIE_END) {
            state.PauseTiming();
            Start();
            state.ResumeTiming();
            result = StepMovie();
        }
        if (result != 0) {
            state.SkipWithError(MovieErrorText(result));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // The movie is ended and the player's pointers cleared before the surface and DirectDraw
    // object are released, so it is not left holding either.
    EndMovie();
    SetMovieDirectDraw(nullptr);
    SetMovieScreenSurface(nullptr);
    if (screen != nullptr)
        screen->Release();
    dd->Release();
}

void BM_MovieFrame8Bit(benchmark::State& state) { DecodeFrames(state, false); }
void BM_MovieFrameHighColour(benchmark::State& state) { DecodeFrames(state, true); }

BENCHMARK(BM_MovieFrame8Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovieFrameHighColour)->Unit(benchmark::kMicrosecond);

} // namespace
