#include "crt/Crt.h"

#include <cstdint>

namespace crt {
namespace {

// The generator's state belongs to the calling thread, as in the original
// multi-threaded run time: every thread starts from seed 1, and srand on one
// thread does not move another thread's sequence.
thread_local uint32_t t_state = 1;

} // namespace

int rand()
{
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

void srand(unsigned int seed)
{
    t_state = seed;
}

} // namespace crt
