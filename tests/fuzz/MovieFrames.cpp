// The movie frame reader: a movie file read frame by frame (at most 64
// frames) with its palette, read through the platform's file layer.
#include "FuzzMovie.h"

namespace {

int Record(int, int, const uint8_t*, uint32_t) { return 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MovieBench& bench = fuzz::MovieBench::Get();
    if (!bench.OpenMovie(fuzz::Bytes(data, size)))
        return 0;
    if (MovieFrameReader* context = OpenMovieFrames(&fuzz::MovieBench::Read, bench.Reader(), Record)) {
        for (int frame = 0; frame < 64; ++frame) {
            void* buffer = nullptr;
            int lineLength = 0, lines = 0;
            if (ReadMovieFrame(context, &buffer, &lineLength, &lines) != 0)
                break;
            const uint8_t* palette = nullptr;
            int first = 0, count = 0;
            GetMovieFramePalette(context, &palette, &first, &count);
        }
        CloseMovieFrames(context);
    }
    bench.CloseMovie();
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(MovieSeed(false));
}
