// Presentation: the primary surface shown in the window through the backend.
//
// Full screen (an exclusive level, or a flipping chain) the whole primary is
// shown and the backend scales it to the window. In a window the primary has
// the desktop's size and the window shows the part under its client area.
#include "ddraw/DDrawImpl.h"

#include "backend/Backend.h"
#include "win32/Window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>


namespace platform::ddraw {

namespace {

// 8-bit pixels have no palette object here (nothing sets one): they show as
// grey levels.
const std::array<uint32_t, 256>& DefaultPalette()
{
    static const std::array<uint32_t, 256> palette = [] {
        std::array<uint32_t, 256> p{};
        for (uint32_t i = 0; i < 256; ++i)
            p[i] = (i << 16) | (i << 8) | i;
        return p;
    }();
    return palette;
}

// 16-bit pixels convert through a table of every value, made once per format.
struct Table16 {
    PixelFormat format;
    std::vector<uint32_t> rgb;
};

const uint32_t* TableFor16(const PixelFormat& format)
{
    thread_local Table16 table;
    if (table.rgb.empty() || !(table.format == format)) {
        const RGBConverter conv(format);
        table.rgb.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            table.rgb[v] = conv.ToRGB(v);
        table.format = format;
    }
    return table.rgb.data();
}

// 0x00RRGGBB pixels from 32-bit ones with the same masks: the top byte
// cleared. Whole words, so that the compiler can vectorise the loop.
void ConvertRowPlain32(const BYTE* p, uint32_t* o, int width)
{
    if constexpr (std::endian::native == std::endian::little) {
        for (int x = 0; x < width; ++x) {
            uint32_t v;
            std::memcpy(&v, p + static_cast<ptrdiff_t>(x) * 4, 4);
            o[x] = v & 0xFFFFFFu;
        }
    } else {
        for (int x = 0; x < width; ++x, p += 4)
            o[x] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
}

} // namespace

void ConvertToRGB32(const PixelView& src, const RECT& area, uint32_t* out, int outPitch, const uint32_t* palette)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    const int bytes = src.format.BytesPerPixel();
    const PixelFormat& f = src.format;
    const bool plain32 = f.bitsPerPixel == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF;
    const uint32_t* table16 = f.bitsPerPixel == 16 ? TableFor16(f) : nullptr;
    const RGBConverter conv(f);
    for (int y = 0; y < height; ++y) {
        const BYTE* p = src.bits + static_cast<ptrdiff_t>(area.top + y) * src.pitch + static_cast<ptrdiff_t>(area.left) * bytes;
        uint32_t* o = out + static_cast<ptrdiff_t>(y) * outPitch;
        if (f.indexed) {
            for (int x = 0; x < width; ++x)
                o[x] = palette[p[x]] & 0xFFFFFF;
        } else if (table16 != nullptr) {
            for (int x = 0; x < width; ++x, p += 2)
                o[x] = table16[static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)];
        } else if (plain32) {
            ConvertRowPlain32(p, o, width);
        } else {
            for (int x = 0; x < width; ++x, p += bytes) {
                uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
                if (bytes == 4)
                    v |= static_cast<uint32_t>(p[3]) << 24;
                o[x] = conv.ToRGB(v);
            }
        }
    }
}

bool ClientRectOnScreen(HWND hwnd, RECT& rect)
{
    RECT client{};
    if (hwnd == nullptr || !GetClientRect(hwnd, &client))
        return false;
    POINT origin{client.left, client.top};
    if (!ClientToScreen(hwnd, &origin))
        return false;
    rect = RECT{origin.x, origin.y, origin.x + (client.right - client.left), origin.y + (client.bottom - client.top)};
    return true;
}

namespace {

// What one presentation writes: the client area, of which the part inside the
// desktop shows the primary and the rest black.
struct PresentJob {
    PixelView view;
    RECT area;
    RECT inside; // may be empty
};

void FillBlack(uint32_t* row, int count)
{
    std::fill(row, row + count, 0u);
}

void WritePresentation(uint32_t* out, int pitch, void* user)
{
    const PresentJob& job = *static_cast<const PresentJob*>(user);
    const int width = job.area.right - job.area.left;
    const int height = job.area.bottom - job.area.top;
    const RECT& in = job.inside;
    if (in.left >= in.right || in.top >= in.bottom) {
        for (int y = 0; y < height; ++y)
            FillBlack(out + static_cast<ptrdiff_t>(y) * pitch, width);
        return;
    }
    // Only the margins off the desktop are cleared: the rest is written over.
    const int top = in.top - job.area.top;
    const int bottom = in.bottom - job.area.top;
    const int left = in.left - job.area.left;
    const int right = in.right - job.area.left;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * pitch;
        if (y < top || y >= bottom) {
            FillBlack(row, width);
        } else {
            FillBlack(row, left);
            FillBlack(row + right, width - right);
        }
    }
    ConvertToRGB32(job.view, in, out + static_cast<ptrdiff_t>(top) * pitch + left, pitch, DefaultPalette().data());
}

} // namespace

void SurfaceImpl::PresentLocked()
{
    DisplayState& st = State();
    RECT area = WholeLocked();
    const bool windowed = m_back == nullptr && st.exclusiveOwner == nullptr;
    if (windowed) {
        HWND hwnd = m_clipper != nullptr && m_clipper->WindowLocked() != nullptr ? m_clipper->WindowLocked() : st.window;
        RECT client{};
        if (hwnd != nullptr && ClientRectOnScreen(hwnd, client))
            area = client;
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    const RECT whole = WholeLocked();
    PresentJob job;
    job.view = ViewLocked();
    if (job.view.bits == nullptr)
        return;
    job.area = area;
    job.inside = RECT{std::max(area.left, whole.left), std::max(area.top, whole.top), std::min(area.right, whole.right),
                      std::min(area.bottom, whole.bottom)};
    // The window already shows these pixels at this place, and nothing has
    // been shown in it or happened to it since.
    if (m_shown.valid && m_shown.stamp == m_stamp && m_shown.serial == backend::ShownFrameSerial() &&
        SameRect(m_shown.area, job.area) && SameRect(m_shown.inside, job.inside))
        return;
    m_shown.valid = backend::PresentFrameWith(width, height, &WritePresentation, &job);
    m_shown.stamp = m_stamp;
    m_shown.serial = backend::ShownFrameSerial();
    m_shown.area = job.area;
    m_shown.inside = job.inside;
}

} // namespace platform::ddraw
