// Pixel formats and the pixel work of fills and blits.
#include "ddraw/DDrawImpl.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::ddraw {

// ---- Formats -----------------------------------------------------------------

PixelFormat DisplayFormat(int bitsPerPixel)
{
    PixelFormat f;
    f.bitsPerPixel = bitsPerPixel;
    switch (bitsPerPixel) {
    case 8:
        f.indexed = true;
        break;
    case 16:
        f.redMask = 0xF800;
        f.greenMask = 0x07E0;
        f.blueMask = 0x001F;
        break;
    default:
        // Depths other than 8, 16 and 24 become 32, so the result is one of the four supported
        // formats.
        f.bitsPerPixel = bitsPerPixel == 24 ? 24 : 32;
        f.redMask = 0xFF0000;
        f.greenMask = 0x00FF00;
        f.blueMask = 0x0000FF;
        break;
    }
    return f;
}

namespace {

// Accepts one unbroken run of 1 to 8 bits inside the pixel. For 0x07E0 the shift is 5 and bits is
// 0x3F; 0x3F & 0x40 is 0, so the run is contiguous, and its 6 bits pass the limit.
bool ChannelMaskOk(DWORD mask, int bitsPerPixel)
{
    if (mask == 0)
        return false;
    // The test for 32 comes first because shifting a 32-bit value by 32 is undefined.
    if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0)
        return false;
    const int shift = std::countr_zero(mask);
    const DWORD bits = mask >> shift;
    // Contiguous: bits + 1 is a power of two.
    if ((bits & (bits + 1)) != 0)
        return false;
    // Channel::From8 shifts right by 8 - bits, so a wider channel would give a negative shift.
    return std::popcount(mask) <= 8;
}

} // namespace

bool FormatFromDesc(const DDPIXELFORMAT& desc, PixelFormat& format)
{
    // Palette formats are tested first because FormatToDesc sets DDPF_RGB along with the palette
    // flag, and the RGB path would refuse 8 bits. A bit count of 0 is accepted here. On failure
    // format is left as it was.
    if ((desc.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        if (desc.dwRGBBitCount != 8 && desc.dwRGBBitCount != 0)
            return false;
        format = DisplayFormat(8);
        return true;
    }
    if ((desc.dwFlags & DDPF_RGB) == 0)
        return false;
    const int bpp = static_cast<int>(desc.dwRGBBitCount);
    if (bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    if (!ChannelMaskOk(desc.dwRBitMask, bpp) || !ChannelMaskOk(desc.dwGBitMask, bpp) || !ChannelMaskOk(desc.dwBBitMask, bpp))
        return false;
    if ((desc.dwRBitMask & desc.dwGBitMask) != 0 || (desc.dwRBitMask & desc.dwBBitMask) != 0 || (desc.dwGBitMask & desc.dwBBitMask) != 0)
        return false;
    format = PixelFormat{bpp, desc.dwRBitMask, desc.dwGBitMask, desc.dwBBitMask, false};
    return true;
}

void FormatToDesc(const PixelFormat& format, DDPIXELFORMAT& desc)
{
    desc = DDPIXELFORMAT{};
    desc.dwSize = sizeof(DDPIXELFORMAT);
    desc.dwFlags = format.indexed ? (DDPF_RGB | DDPF_PALETTEINDEXED8) : DDPF_RGB;
    desc.dwRGBBitCount = static_cast<DWORD>(format.bitsPerPixel);
    desc.dwRBitMask = format.redMask;
    desc.dwGBitMask = format.greenMask;
    desc.dwBBitMask = format.blueMask;
}

LONG PitchFor(int width, const PixelFormat& format)
{
    const LONG row = static_cast<LONG>(width) * format.BytesPerPixel();
    // Rounds the row up to 8 bytes and adds 8 more. Ten 16-bit pixels take 20 bytes, rounded to
    // 24, giving a pitch of 32.
    return ((row + 7) & ~LONG{7}) + 8;
}

// Builds the table that To8 reads, scaling 0..top to 0..255 with rounding. For a 5-bit channel top
// is 31, and 16 becomes (16 * 255 + 15) / 31 = 132; From8 shifts that right by 3 and gets 16 back.
void Channel::Set(DWORD channelMask)
{
    mask = channelMask;
    shift = channelMask == 0 ? 0 : std::countr_zero(channelMask);
    bits = std::popcount(channelMask);
    const uint32_t top = bits == 0 ? 0 : (1u << bits) - 1;
    // Entries above top are clamped to 255; To8 cannot reach them, as a masked value is at most
    // top. A zero mask fills the table with 0 and avoids dividing by zero.
    for (uint32_t v = 0; v < 256; ++v)
        widen[v] = top == 0 ? 0 : static_cast<uint8_t>((std::min(v, top) * 255 + top / 2) / top);
}

RGBConverter::RGBConverter(const PixelFormat& format)
{
    m_red.Set(format.redMask);
    m_green.Set(format.greenMask);
    m_blue.Set(format.blueMask);
}

// ---- Pixel access ------------------------------------------------------------

namespace {

// Reads one pixel of B bytes, lowest byte first in the 3-byte case. memcpy is used because a pixel
// address need not be aligned for a wider integer.
template <int B>
inline uint32_t Load(const BYTE* p)
{
    if constexpr (B == 1) {
        return *p;
    } else if constexpr (B == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (B == 3) {
        // Three single reads, since a 4-byte load would run past the last pixel of a block.
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int B>
inline void Store(BYTE* p, uint32_t v)
{
    if constexpr (B == 1) {
        *p = static_cast<BYTE>(v);
    } else if constexpr (B == 2) {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (B == 3) {
        // Writes exactly three bytes, so the first byte of the next pixel stays intact.
        p[0] = static_cast<BYTE>(v);
        p[1] = static_cast<BYTE>(v >> 8);
        p[2] = static_cast<BYTE>(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

inline uint32_t LoadAny(const BYTE* p, int bytes)
{
    switch (bytes) {
    case 1: return Load<1>(p);
    case 2: return Load<2>(p);
    case 3: return Load<3>(p);
    default: return Load<4>(p);
    }
}

inline void StoreAny(BYTE* p, int bytes, uint32_t v)
{
    switch (bytes) {
    case 1: Store<1>(p, v); break;
    case 2: Store<2>(p, v); break;
    case 3: Store<3>(p, v); break;
    default: Store<4>(p, v); break;
    }
}

// Mask of the bits a pixel can hold. Four bytes are handled apart because a shift by 32 is
// undefined.
inline uint32_t PixelBits(int bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

// Wider pixels are stored one by one in the first row only, which is then copied to the others.
// That row is written without looking at height, so height must be at least 1; FillPixels returns
// early on empty areas.
template <int B>
void FillRows(BYTE* first, LONG pitch, int width, int height, uint32_t pixel)
{
    if constexpr (B == 1) {
        for (int y = 0; y < height; ++y)
            std::memset(first + static_cast<ptrdiff_t>(y) * pitch, static_cast<int>(pixel & 0xFF), static_cast<size_t>(width));
    } else {
        BYTE* p = first;
        for (int x = 0; x < width; ++x, p += B)
            Store<B>(p, pixel);
        const size_t rowBytes = static_cast<size_t>(width) * B;
        for (int y = 1; y < height; ++y)
            std::memcpy(first + static_cast<ptrdiff_t>(y) * pitch, first, rowBytes);
    }
}

// Same format. xs holds the source column of each destination column of the
// clip (in pixels), or is empty when the columns run straight.
// Answers whether any row was written (see BlitSpec::keepEqualRows).
template <int B>
bool CopyRows(const PixelView& dest, const PixelView& src, const BlitSpec& s, const std::vector<int>& xs, RECT* rows)
{
    bool written = false;
    const int width = s.clip.right - s.clip.left;
    const int64_t dh = s.dest.bottom - s.dest.top;
    const int64_t sh = s.src.bottom - s.src.top;
    // Load never yields bits beyond the pixel size, so stray high bits in the key would keep it
    // from matching.
    const uint32_t key = s.key & PixelBits(B);
    // Source column under the clip's left edge. With dest.left -5, clip.left 0 and src.left 10,
    // the copy starts at column 15.
    const int straightLeft = s.src.left + (s.clip.left - s.dest.left);
    for (int y = s.clip.top; y < s.clip.bottom; ++y) {
        // Rows are counted from the whole destination, not the clip, so clipping does not shift
        // the stretched picture. As the clip lies inside dest, ry stays within 0..dh - 1 and sy
        // within the source.
        int64_t ry = y - s.dest.top;
        if (s.mirrorUpDown)
            ry = dh - 1 - ry;
        // Two source rows stretched over four give rows 0, 0, 1, 1, or 1, 1, 0, 0 when mirrored.
        // The product is formed in 64 bits so that large sizes do not overflow.
        const int sy = s.src.top + static_cast<int>(ry * sh / dh);
        BYTE* d = dest.bits + static_cast<ptrdiff_t>(y) * dest.pitch + static_cast<ptrdiff_t>(s.clip.left) * B;
        const BYTE* row = src.bits + static_cast<ptrdiff_t>(sy) * src.pitch;
        if (xs.empty()) {
            const BYTE* p = row + static_cast<ptrdiff_t>(straightLeft) * B;
            if (!s.keyed) {
                const size_t bytes = static_cast<size_t>(width) * B;
                // Skipping here also leaves rows and written alone, so an equal row does not widen
                // the reported area.
                if (s.keepEqualRows && std::memcmp(d, p, bytes) == 0)
                    continue;
                std::memcpy(d, p, bytes);
            } else {
                for (int x = 0; x < width; ++x, p += B, d += B) {
                    const uint32_t v = Load<B>(p);
                    if (v != key)
                        Store<B>(d, v);
                }
            }
        } else {
            for (int x = 0; x < width; ++x, d += B) {
                const uint32_t v = Load<B>(row + static_cast<ptrdiff_t>(xs[static_cast<size_t>(x)]) * B);
                if (!s.keyed || v != key)
                    Store<B>(d, v);
            }
        }
        // The first row written sets top, and each later one moves bottom down; unchanged rows
        // between them stay inside the range. Keyed and column-mapped rows count as written even
        // if every pixel was left out. Left and right keep the clip's values.
        if (rows != nullptr) {
            if (!written)
                rows->top = y;
            rows->bottom = y + 1;
        }
        written = true;
    }
    return written;
}

// Different RGB formats: each pixel through 8-bit channels.
void ConvertRows(const PixelView& dest, const PixelView& src, const BlitSpec& s, const std::vector<int>& xs)
{
    const RGBConverter from(src.format);
    const RGBConverter to(dest.format);
    const int sb = src.format.BytesPerPixel();
    const int db = dest.format.BytesPerPixel();
    // The key is a value of the source format, so it is compared before conversion and masked to
    // the source's pixel size.
    const uint32_t key = s.key & PixelBits(sb);
    const int64_t dh = s.dest.bottom - s.dest.top;
    const int64_t sh = s.src.bottom - s.src.top;
    const int width = s.clip.right - s.clip.left;
    for (int y = s.clip.top; y < s.clip.bottom; ++y) {
        int64_t ry = y - s.dest.top;
        if (s.mirrorUpDown)
            ry = dh - 1 - ry;
        const int sy = s.src.top + static_cast<int>(ry * sh / dh);
        BYTE* d = dest.bits + static_cast<ptrdiff_t>(y) * dest.pitch + static_cast<ptrdiff_t>(s.clip.left) * db;
        const BYTE* row = src.bits + static_cast<ptrdiff_t>(sy) * src.pitch;
        for (int x = 0; x < width; ++x, d += db) {
            const uint32_t v = LoadAny(row + static_cast<ptrdiff_t>(xs[static_cast<size_t>(x)]) * sb, sb);
            if (!s.keyed || v != key)
                StoreAny(d, db, to.FromRGB(from.ToRGB(v)));
        }
    }
}

} // namespace

// The area is not clipped here and must lie inside the view. Choosing the pixel size once keeps
// that decision out of the loops.
void FillPixels(const PixelView& dest, const RECT& area, DWORD pixel)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    const int bytes = dest.format.BytesPerPixel();
    BYTE* first = dest.bits + static_cast<ptrdiff_t>(area.top) * dest.pitch + static_cast<ptrdiff_t>(area.left) * bytes;
    switch (bytes) {
    case 1: FillRows<1>(first, dest.pitch, width, height, pixel); break;
    case 2: FillRows<2>(first, dest.pitch, width, height, pixel); break;
    case 3: FillRows<3>(first, dest.pitch, width, height, pixel); break;
    default: FillRows<4>(first, dest.pitch, width, height, pixel); break;
    }
}

bool CanBlit(const PixelFormat& dest, const PixelFormat& src)
{
    // Equal formats include two indexed ones, whose indices are copied as they are, without regard
    // to palettes.
    if (dest == src)
        return true;
    // Conversion works through channel masks, which indexed pixels lack.
    return !dest.indexed && !src.indexed;
}

bool BlitPixels(const PixelView& dest, const PixelView& srcIn, const BlitSpec& job, RECT* written)
{
    // Starts as the whole clip, which stands for conversions; CopyRows narrows top and bottom for
    // equal formats.
    if (written != nullptr)
        *written = job.clip;
    PixelView src = srcIn;
    BlitSpec s = job;
    // A blit within one surface reads a copy of the source first, so that
    // overlapping rectangles copy as if all at once.
    std::vector<BYTE> copy;
    // Sharing is recognised by equal start addresses, so both views of a surface must begin at the
    // same pixel.
    if (src.bits == dest.bits) {
        const int bytes = src.format.BytesPerPixel();
        const int w = s.src.right - s.src.left;
        const int h = s.src.bottom - s.src.top;
        const size_t rowBytes = static_cast<size_t>(w) * bytes;
        copy.resize(rowBytes * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(copy.data() + rowBytes * static_cast<size_t>(y),
                        src.bits + static_cast<ptrdiff_t>(s.src.top + y) * src.pitch + static_cast<ptrdiff_t>(s.src.left) * bytes, rowBytes);
        src.bits = copy.data();
        src.pitch = static_cast<LONG>(rowBytes);
        src.width = w;
        src.height = h;
        // The copy holds only the source rectangle, packed without padding, so its coordinates
        // must start at 0 or the row and column lookups would run outside it.
        s.src = RECT{0, 0, w, h};
    }

    const int64_t dw = s.dest.right - s.dest.left;
    const int64_t sw = s.src.right - s.src.left;
    const bool sameFormat = dest.format == src.format;
    std::vector<int> xs;
    // An empty xs tells CopyRows that columns run straight, which allows whole-row copies.
    // Different heights alone do not need the table, as rows are mapped separately.
    if (!sameFormat || sw != dw || s.mirrorLeftRight) {
        xs.resize(static_cast<size_t>(s.clip.right - s.clip.left));
        for (int x = s.clip.left; x < s.clip.right; ++x) {
            int64_t rx = x - s.dest.left;
            if (s.mirrorLeftRight)
                rx = dw - 1 - rx;
            // Three source columns over six give 0, 0, 1, 1, 2, 2, and mirrored 2, 2, 1, 1, 0, 0.
            // Computing this once spares a division per pixel in every row.
            xs[static_cast<size_t>(x - s.clip.left)] = s.src.left + static_cast<int>(rx * sw / dw);
        }
    }
    // Converted rows are not compared with the destination, so keepEqualRows has no effect here
    // and the answer is true.
    if (!sameFormat) {
        ConvertRows(dest, src, s, xs);
        return true;
    }
    switch (dest.format.BytesPerPixel()) {
    case 1: return CopyRows<1>(dest, src, s, xs, written);
    case 2: return CopyRows<2>(dest, src, s, xs, written);
    case 3: return CopyRows<3>(dest, src, s, xs, written);
    default: return CopyRows<4>(dest, src, s, xs, written);
    }
}

} // namespace platform::ddraw
