// The movie player: a movie file played step by step (at most 64 steps) as
// the movie screen plays it, read through the platform's file layer.
#include "FuzzMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::MovieBench& bench = fuzz::MovieBench::Get();
    if (!bench.OpenMovie(fuzz::Bytes(data, size)))
        return 0;
    if (PrepMovie(bench.Reader(), -1, -1, 0) == 0)
        for (int step = 0; step < 64 && StepMovie() == 0; ++step) {
        }
    EndMovie();
    bench.CloseMovie();
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(MovieSeed(false));
    seeds.push_back(MovieSeed(true));
}
