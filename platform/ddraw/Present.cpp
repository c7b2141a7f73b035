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
    if (count > 0)
        std::fill(row, row + count, 0u);
}

// Writes the part 'part' of the client area (client coordinates), its top-left
// pixel at out.
void WritePresentation(uint32_t* out, int pitch, const backend::FrameRect& part, void* user)
{
    const PresentJob& job = *static_cast<const PresentJob*>(user);
    // The part and the desktop's part of the client area, in the area's own
    // coordinates; only what lies off the desktop is cleared.
    const LONG left = part.x;
    const LONG top = part.y;
    const LONG right = part.x + part.width;
    const LONG bottom = part.y + part.height;
    RECT in{job.inside.left - job.area.left, job.inside.top - job.area.top, job.inside.right - job.area.left,
            job.inside.bottom - job.area.top};
    in = RECT{std::max(in.left, left), std::max(in.top, top), std::min(in.right, right), std::min(in.bottom, bottom)};
    const bool any = in.left < in.right && in.top < in.bottom;
    for (LONG y = top; y < bottom; ++y) {
        uint32_t* row = out + static_cast<ptrdiff_t>(y - top) * pitch;
        if (!any || y < in.top || y >= in.bottom) {
            FillBlack(row, part.width);
        } else {
            FillBlack(row, in.left - left);
            FillBlack(row + (in.right - left), right - in.right);
        }
    }
    if (!any)
        return;
    const RECT source{in.left + job.area.left, in.top + job.area.top, in.right + job.area.left, in.bottom + job.area.top};
    ConvertToRGB32(job.view, source, out + static_cast<ptrdiff_t>(in.top - top) * pitch + (in.left - left), pitch,
                   DefaultPalette().data());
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
    // The window still shows what this surface presented last, at this place:
    // nothing has been shown in it or happened to it since.
    const bool stillShown = m_shown.valid && m_shown.serial == backend::ShownFrameSerial() &&
                            SameRect(m_shown.area, job.area) && SameRect(m_shown.inside, job.inside);
    if (stillShown && m_shown.stamp == m_stamp)
        return;
    // Then only what was written since can differ from what the window shows
    // (in client coordinates); else the whole client area is presented.
    backend::FrameRect changed;
    const RECT& u = m_shown.unshown;
    if (u.left < u.right && u.top < u.bottom)
        changed = backend::FrameRect{u.left - area.left, u.top - area.top, u.right - u.left, u.bottom - u.top};
    m_shown.valid = backend::PresentFrameWith(width, height, stillShown ? &changed : nullptr, &WritePresentation, &job);
    m_shown.stamp = m_stamp;
    m_shown.serial = backend::ShownFrameSerial();
    m_shown.area = job.area;
    m_shown.inside = job.inside;
    m_shown.unshown = RECT{};
}

} // namespace platform::ddraw
