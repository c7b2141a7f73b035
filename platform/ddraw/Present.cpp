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
            for (int x = 0; x < width; ++x, p += 4)
                o[x] = (static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16));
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
    const RECT inside{std::max(area.left, whole.left), std::max(area.top, whole.top), std::min(area.right, whole.right),
                      std::min(area.bottom, whole.bottom)};
    st.frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Parts of the client area off the desktop show black.
    if (inside.left != area.left || inside.top != area.top || inside.right != area.right || inside.bottom != area.bottom)
        std::fill(st.frame.begin(), st.frame.end(), 0u);
    if (inside.left < inside.right && inside.top < inside.bottom) {
        uint32_t* first = st.frame.data() + static_cast<ptrdiff_t>(inside.top - area.top) * width + (inside.left - area.left);
        ConvertToRGB32(ViewLocked(), inside, first, width, DefaultPalette().data());
    }
    backend::PresentFrame(st.frame.data(), width, height, width * 4);
}

} // namespace platform::ddraw
