// The straight walk over search-map cells that the sight tests, the
// open-cell searches and the occupied-cell count share: fixed point with 10
// fraction bits (1024 a cell), starting in the middle of the start cell; the
// longer axis steps a whole cell each step (y on equal deltas), the other
// (delta x 1024) / |longer delta|, truncated.
#pragma once

#include "win32/Win32.h"

#include <cstdint>
#include <cstdlib>

class CCellLineWalk {
public:
    CCellLineWalk(POINT start, POINT target)
    {
        const int32_t dx = target.x - start.x;
        const int32_t dy = target.y - start.y;
        const int32_t major = std::abs(dy) < std::abs(dx) ? std::abs(dx) : std::abs(dy);
        m_x = start.x * 1024 + 512;
        m_y = start.y * 1024 + 512;
        if (major != 0) {
            m_stepX = dx * 1024 / major;
            m_stepY = dy * 1024 / major;
        }
    }
    POINT Current() const { return {m_x >> 10, m_y >> 10}; }
    void Advance()
    {
        m_x += m_stepX;
        m_y += m_stepY;
    }

    // More steps than any line across the largest grid takes: a bound for
    // walks that stop at their target.
    static constexpr int32_t MaxSteps = 2 * 320 + 2;

private:
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_stepX = 0;
    int32_t m_stepY = 0;
};
