// The viewport's wall mask as a question: whether any wall would be masked
// over an object's drawing, so that a drawing no wall covers can skip the
// composition surface.
#pragma once

#include "win32/Win32.h"

#include <cstdint>

class CVantorix;

namespace wallmask {

// Whether a wall polygon stands in front of the point (x, y) at the height
// (pixels) and meets the rectangle (area pixels): what DrawPolygon with the
// same values would fill. The flags are DrawPolygon's.
bool AnyInFront(const CVantorix& view, int32_t x, int32_t y, int32_t height, const RECT& rect, DWORD flags);

} // namespace wallmask
