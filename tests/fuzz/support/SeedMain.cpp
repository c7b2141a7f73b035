// The main of a fuzz target in the test build: every seed of the target's
// corpus goes through the target once. A crash, a sanitizer report or a
// failed check fails the test.
#include "FuzzSupport.h"

#include <cstdio>

int main()
{
    fuzz::Seeds seeds;
    fuzz::MakeSeeds(seeds);
    for (const std::string& seed : seeds)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    std::printf("%zu seeds ran\n", seeds.size());
    return seeds.empty() ? 1 : 0;
}
