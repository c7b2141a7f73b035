// Counts the allocations of a benchmark program: the global allocation pair
// is replaced by one that hands out malloc blocks and counts each. A
// replacement may be defined only once per program, so only the benchmark's
// own source file includes this header.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace benchsupport {

inline std::atomic<long> g_allocations{0};

} // namespace benchsupport

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t bytes)
{
    benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
