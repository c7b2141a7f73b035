/*
 * Decides how a frame is presented and does the pixel arithmetic for showing it scaled in a
 * window. FitFrame yields the placement that WindowAreaOf and ScaleNearest both take: the first
 * turns a changed frame rectangle into window pixels, the second fills such pixels from the frame.
 * The two agree only when given the same placement and frame size, since Cover is built to enclose
 * what Nearest picks. Apart from a per-thread scratch table, no state is kept between calls.
 */
#include "backend/Presentation.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace backend {

PresentPath ChoosePresentPath(bool haveWindow, bool scaled, Accelerator accelerator)
{
    if (!haveWindow)
        return PresentPath::Kept;
    if (!scaled)
        return PresentPath::WindowSurface;
    switch (accelerator) {
    case Accelerator::Hardware:
    case Accelerator::Unknown:
        return PresentPath::Renderer;
    case Accelerator::Software:
    case Accelerator::None:
        break;
    }
    return PresentPath::WindowSurface;
}

bool IsSoftwareRendererName(const char* name)
{
    // A null name counts as not software, and must be caught before the string is built from it.
    if (name == nullptr)
        return false;
    // Mesa's rasterisers on the processor, and SDL's own.
    static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "software"};
    std::string lower(name);
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : kSoftware)
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

bool IsEmptyRect(const FrameRect& r)
{
    return r.width <= 0 || r.height <= 0;
}

FrameRect ClipToFrame(const FrameRect& r, int width, int height)
{
    // A rectangle starting left of or above the frame loses the part outside: x = -10 with width
    // 30 becomes x = 0 with width 20.
    const int left = std::max(r.x, 0);
    const int top = std::max(r.y, 0);
    // In 64 bits: a rectangle reaching far out must not wrap.
    const long long right = std::min<long long>(static_cast<long long>(r.x) + r.width, width);
    const long long bottom = std::min<long long>(static_cast<long long>(r.y) + r.height, height);
    if (right <= left || bottom <= top)
        return FrameRect{};
    return FrameRect{left, top, static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

FrameRect UnionRect(const FrameRect& a, const FrameRect& b)
{
    // An empty rectangle is left out entirely, as its position would otherwise stretch the result.
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return FrameRect{left, top, right - left, bottom - top};
}

FrameRect FitFrame(int frameW, int frameH, int windowW, int windowH)
{
    // Without a usable size there is no ratio to keep, so the whole window is used, at least 1x1
    // so that the placement is never empty.
    if (frameW <= 0 || frameH <= 0 || windowW <= 0 || windowH <= 0)
        return FrameRect{0, 0, std::max(windowW, 1), std::max(windowH, 1)};
    FrameRect r;
    // Cross-multiplying in 64 bits finds the limiting side without rounding. A 640x480 frame in a
    // 1920x1080 window gives 921600 against 691200, so the height is filled, the width becomes 640
    // * 1080 / 480 = 1440 and x is 240.
    if (static_cast<long long>(windowW) * frameH <= static_cast<long long>(windowH) * frameW) {
        r.width = windowW;
        r.height = static_cast<int>(static_cast<long long>(frameH) * windowW / frameW);
    } else {
        r.height = windowH;
        r.width = static_cast<int>(static_cast<long long>(frameW) * windowH / frameH);
    }
    // Very flat or narrow frames can round down to nothing: 1000x1 in 100x100 gives height 0,
    // raised here to 1.
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (windowW - r.width) / 2;
    r.y = (windowH - r.height) / 2;
    return r;
}

namespace {

// The frame column (or row) nearest to the centre of window column d of a
// placement n pixels wide showing a frame m pixels wide.
int Nearest(int d, int n, int m)
{
    // This is (d + 1/2) * m / n in whole numbers; for d in 0..n-1 the result stays within 0..m-1.
    return static_cast<int>((2LL * d + 1) * m / (2LL * n));
}

// The window columns [first, last) whose nearest frame column lies in
// [from, to): a little more is fine, less is not.
void Cover(int from, int to, int m, int n, int& first, int& last)
{
    // Rounds the start down and the end up. With m = 2 and n = 3, frame column 0 gives [0, 2),
    // although window column 1 already shows frame column 1.
    first = static_cast<int>(static_cast<long long>(from) * n / m);
    last = static_cast<int>((static_cast<long long>(to) * n + m - 1) / m);
    first = std::clamp(first, 0, n);
    last = std::clamp(last, first, n);
}

} // namespace

FrameRect WindowAreaOf(const FrameRect& changed, int frameW, int frameH, const FrameRect& placement)
{
    const FrameRect c = ClipToFrame(changed, frameW, frameH);
    if (IsEmptyRect(c) || IsEmptyRect(placement))
        return FrameRect{};
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    Cover(c.x, c.x + c.width, frameW, placement.width, x0, x1);
    Cover(c.y, c.y + c.height, frameH, placement.height, y0, y1);
    if (x1 <= x0 || y1 <= y0)
        return FrameRect{};
    return FrameRect{placement.x + x0, placement.y + y0, x1 - x0, y1 - y0};
}

void ScaleNearest(const uint32_t* frame, int frameW, int frameH, int framePitch, uint32_t* window, int windowPitch,
                  const FrameRect& placement, const FrameRect& area)
{
    if (frameW <= 0 || frameH <= 0 || IsEmptyRect(placement))
        return;
    // Nearest counts from the placement's corner, so area is shifted there before clipping. Only
    // the placement bounds the writes, so it must itself lie inside the window buffer.
    const FrameRect a = ClipToFrame(
        FrameRect{area.x - placement.x, area.y - placement.y, area.width, area.height}, placement.width, placement.height);
    if (IsEmptyRect(a))
        return;
    // The frame column of each window column, worked out once for all rows.
    thread_local std::vector<int> columns;
    columns.resize(static_cast<size_t>(a.width));
    for (int x = 0; x < a.width; ++x)
        columns[static_cast<size_t>(x)] = Nearest(a.x + x, placement.width, frameW);
    int lastRow = -1;
    const uint32_t* lastOut = nullptr;
    for (int y = 0; y < a.height; ++y) {
        const int sy = Nearest(a.y + y, placement.height, frameH);
        // Both pitches count pixels, not bytes, because they step uint32_t pointers.
        uint32_t* out = window + static_cast<ptrdiff_t>(placement.y + a.y + y) * windowPitch + placement.x + a.x;
        if (sy == lastRow && lastOut != nullptr) {
            // A frame row shown on several window rows: copy the one made.
            std::memcpy(out, lastOut, static_cast<size_t>(a.width) * 4);
            continue;
        }
        const uint32_t* in = frame + static_cast<ptrdiff_t>(sy) * framePitch;
        for (int x = 0; x < a.width; ++x)
            out[x] = in[columns[static_cast<size_t>(x)]];
        lastRow = sy;
        lastOut = out;
    }
}

} // namespace backend
