// The main display mode: its surfaces, presenting frames, the pointer, the fog
// images, restoring lost surfaces and screenshots.
//
// Threads: everything runs on the main thread inside the draw step, except
// the pointer state, which the cursor changes from the timer thread under
// m_lock; the pointer drawing reads the mouse position under the frame's
// mouse-position lock and saves and draws the pointer under m_lock.
#include "video/DkVideo.h"

#include "frame/DkAssert.h"
#include "video/DkVidImage.h"
#include "frame/Dravek.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace {

// Caps of the surface requests.
constexpr DWORD kCapsOffscreenVideo = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY; // 0x4040
constexpr DWORD kCapsOffscreen = DDSCAPS_OFFSCREENPLAIN;                            // 0x40
constexpr DWORD kCapsVideo = DDSCAPS_VIDEOMEMORY;                                   // 0x4000

const char* const kScreenshotFolder = ".\\ScrnShot";

void ReleaseSurface(LPDIRECTDRAWSURFACE& surface)
{
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void EmptyRect(RECT& r) { r = RECT{0, 0, 0, 0}; }

// A pixel format's channel as the capture reads it.
struct CaptureChannel {
    DWORD mask;
    DWORD position;
    DWORD bits;

    // The byte of a 24- or 32-bit pixel that holds the channel.
    int ByteIn(int bytesPerPixel) const { return static_cast<int>((position / 8) % bytesPerPixel); }
};

// The capture's blue, green and red bytes of a 16-bit pixel value, in the
// low three bytes of the answer: each channel widened to eight bits.
uint32_t CaptureBgr16(DWORD value, const CaptureChannel channels[3])
{
    uint32_t bgr = 0;
    for (int c = 0; c < 3; ++c) {
        const DWORD v = (value & channels[c].mask) >> channels[c].position;
        const DWORD byte = channels[c].bits != 0 ? ((v * 256) >> channels[c].bits) & 0xFF : 0;
        bgr |= byte << (8 * c);
    }
    return bgr;
}

// CaptureBgr16 of every 16-bit value as two lookups: the widening is made of
// masks and shifts only, so a value's answer is the OR of its low byte's
// answer and its high byte's.
struct CaptureTable16 {
    uint32_t low[256];
    uint32_t high[256];

    explicit CaptureTable16(const CaptureChannel channels[3])
    {
        for (DWORD i = 0; i < 256; ++i) {
            low[i] = CaptureBgr16(i, channels);
            high[i] = CaptureBgr16(i << 8, channels);
        }
    }
    uint32_t operator()(const BYTE* pixel) const { return low[pixel[0]] | high[pixel[1]]; }
    // Two pixels, the low 32 bits of `word` read in host order from a
    // little-endian surface.
    uint64_t Pair(uint64_t word) const
    {
        const uint64_t first = low[word & 0xFF] | high[(word >> 8) & 0xFF];
        const uint64_t second = low[(word >> 16) & 0xFF] | high[(word >> 24) & 0xFF];
        return first | second << 24;
    }
};

// Blue, green and red of two pixels, each in the low three bytes of its
// word, as the low six bytes of one word.
inline uint64_t CapturePair(uint64_t first, uint64_t second) { return (first & 0xFFFFFF) | (second & 0xFFFFFF) << 24; }

// A word in host order to or from memory. Whole words, one at a time: a
// word array copied as one block would go through the stack, and a wide load
// of narrower stores stalls.
inline uint64_t LoadWord(const BYTE* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof(word));
    return word;
}
inline void StoreWord(BYTE* at, uint64_t word) { std::memcpy(at, &word, sizeof(word)); }

// Four pairs of CapturePair as 24 bytes: three whole-word stores. The words
// are in host order, so only a little-endian host takes this path.
inline void StoreCapturePairs(BYTE* out, uint64_t p0, uint64_t p1, uint64_t p2, uint64_t p3)
{
    StoreWord(out, p0 | p1 << 48);
    StoreWord(out + 8, p1 >> 16 | p2 << 32);
    StoreWord(out + 16, p2 >> 32 | p3 << 16);
}

constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VESHARN_SHUFFLE_CAPTURE 1
// Sixteen 32-bit pixels a step into 48 bytes: each four pixels' blue, green
// and red bytes gathered by one byte shuffle into the low 12 bytes, the four
// results laid end to end as three stores. Answers the pixels done.
__attribute__((target("ssse3"))) DWORD CaptureRowBgrxShuffled(BYTE*& out, const BYTE*& line, DWORD width)
{
    const __m128i pick = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    DWORD x = 0;
    for (; x + 16 <= width; x += 16, out += 48, line += 64) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)), pick);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16)), pick);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 32)), pick);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 48)), pick);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return x;
}

// Asked once, at the first capture.
bool HasByteShuffle()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#else
#define VESHARN_SHUFFLE_CAPTURE 0
#endif

// One row of 32-bit pixels with blue, green and red in bytes 0, 1 and 2:
// sixteen pixels a step where the processor shuffles bytes, else eight, then
// the rest a pixel at a time. Answers where the output ends.
BYTE* CaptureRowBgrx(BYTE* out, const BYTE* line, DWORD width)
{
    DWORD x = 0;
#if VESHARN_SHUFFLE_CAPTURE
    if (HasByteShuffle())
        x = CaptureRowBgrxShuffled(out, line, width);
#endif
    if constexpr (kLittleEndianHost) {
        for (; x + 8 <= width; x += 8, out += 24, line += 32) {
            const uint64_t q0 = LoadWord(line), q1 = LoadWord(line + 8);
            const uint64_t q2 = LoadWord(line + 16), q3 = LoadWord(line + 24);
            StoreCapturePairs(out, CapturePair(q0, q0 >> 32), CapturePair(q1, q1 >> 32), CapturePair(q2, q2 >> 32),
                              CapturePair(q3, q3 >> 32));
        }
    }
    for (; x < width; ++x, out += 3, line += 4) {
        out[0] = line[0];
        out[1] = line[1];
        out[2] = line[2];
    }
    return out;
}

// One row of 16-bit pixels through the table, as CaptureRowBgrx.
BYTE* CaptureRow16(BYTE* out, const BYTE* line, DWORD width, const CaptureTable16& table)
{
    DWORD x = 0;
    if constexpr (kLittleEndianHost) {
        for (; x + 8 <= width; x += 8, out += 24, line += 16) {
            const uint64_t q0 = LoadWord(line), q1 = LoadWord(line + 8);
            StoreCapturePairs(out, table.Pair(q0), table.Pair(q0 >> 32), table.Pair(q1), table.Pair(q1 >> 32));
        }
    }
    for (; x < width; ++x, out += 3, line += 2) {
        const uint32_t bgr = table(line);
        out[0] = static_cast<BYTE>(bgr);
        out[1] = static_cast<BYTE>(bgr >> 8);
        out[2] = static_cast<BYTE>(bgr >> 16);
    }
    return out;
}

// One row of 24- or 32-bit pixels in any byte order: blue, green and red
// read at the byte offsets b, g and r.
BYTE* CaptureRowBytes(BYTE* out, const BYTE* line, DWORD width, int bytesPerPixel, int b, int g, int r)
{
    for (DWORD x = 0; x < width; ++x, out += 3, line += bytesPerPixel) {
        out[0] = line[b];
        out[1] = line[g];
        out[2] = line[r];
    }
    return out;
}

// The capture at scale 1, where each block is one pixel and its average the
// pixel itself: rows of blue, green and red bytes (each row then padded
// with zeros), the file's first row the rectangle's bottom row.
void CaptureUnscaled(BYTE* out, DWORD rowBytes, const BYTE* pixels, LONG pitch, DWORD width, DWORD height, int depth,
                     const CaptureChannel channels[3])
{
    const DWORD padding = rowBytes - 3 * width;
    const int bytesPerPixel = depth / 8;
    const int b = channels[0].ByteIn(bytesPerPixel);
    const int g = channels[1].ByteIn(bytesPerPixel);
    const int r = channels[2].ByteIn(bytesPerPixel);
    const bool bgrx = depth == 32 && b == 0 && g == 1 && r == 2;
    std::optional<CaptureTable16> table;
    if (depth == 16)
        table.emplace(channels);
    for (DWORD row = 0; row < height; ++row) {
        const BYTE* line = pixels + static_cast<ptrdiff_t>(height - 1 - row) * pitch;
        BYTE* o = out + static_cast<size_t>(row) * rowBytes;
        if (table)
            o = CaptureRow16(o, line, width, *table);
        else if (bgrx)
            o = CaptureRowBgrx(o, line, width);
        else
            o = CaptureRowBytes(o, line, width, bytesPerPixel, b, g, r);
        std::memset(o, 0, padding);
    }
}

// Division of block sums by a pixel count shared by many blocks, as a
// multiplication: for a 32-bit n and a d above 1, n * ceil(2^64 / d) / 2^64
// rounded down is exactly n / d.
class BlockDivider {
public:
    explicit BlockDivider(DWORD count) : m_count(count), m_reciprocal(count > 1 ? UINT64_MAX / count + 1 : 0) {}
    DWORD operator()(DWORD sum) const
    {
        if (m_count <= 1)
            return m_count == 1 ? sum : 0;
        return static_cast<DWORD>((static_cast<unsigned __int128>(sum) * m_reciprocal) >> 64);
    }

private:
    DWORD m_count;
    uint64_t m_reciprocal;
};

// Adds one row of 16-bit pixels to the raw channel sums of its blocks (three
// sums a block, blue first); the last block takes the rest of the width.
void SumRow16(DWORD* sums, const BYTE* line, DWORD blocks, LONG scale, LONG width, const CaptureChannel channels[3])
{
    const DWORD mb = channels[0].mask, mg = channels[1].mask, mr = channels[2].mask;
    const DWORD pb = channels[0].position, pg = channels[1].position, pr = channels[2].position;
    for (DWORD col = 0; col < blocks; ++col, sums += 3) {
        const LONG count = col + 1 == blocks ? width - static_cast<LONG>(col) * scale : scale;
        DWORD b = 0, g = 0, r = 0;
        for (LONG i = 0; i < count; ++i, line += 2) {
            const DWORD value = platform::ReadLE16(line);
            b += (value & mb) >> pb;
            g += (value & mg) >> pg;
            r += (value & mr) >> pr;
        }
        sums[0] += b;
        sums[1] += g;
        sums[2] += r;
    }
}

// SumRow16 for 24- and 32-bit pixels, blue, green and red at the byte
// offsets blueAt, greenAt and redAt.
void SumRowBytes(DWORD* sums, const BYTE* line, DWORD blocks, LONG scale, LONG width, int bytesPerPixel, int blueAt,
                 int greenAt, int redAt)
{
    for (DWORD col = 0; col < blocks; ++col, sums += 3) {
        const LONG count = col + 1 == blocks ? width - static_cast<LONG>(col) * scale : scale;
        DWORD b = 0, g = 0, r = 0;
        for (LONG i = 0; i < count; ++i, line += bytesPerPixel) {
            b += line[blueAt];
            g += line[greenAt];
            r += line[redAt];
        }
        sums[0] += b;
        sums[1] += g;
        sums[2] += r;
    }
}

// The capture at a scale above 1: each output pixel the average of a block
// of scale x scale pixels, the last block of a row or column taking the
// rest; a 16-bit channel is widened to eight bits after averaging. Rows
// bottom-up and padded as in CaptureUnscaled.
void CaptureScaled(BYTE* out, DWORD rowBytes, const BYTE* pixels, LONG pitch, LONG width, LONG height, LONG scale,
                   int depth, const CaptureChannel channels[3])
{
    const DWORD outWidth = static_cast<DWORD>(width / scale);
    const DWORD outHeight = static_cast<DWORD>(height / scale);
    const DWORD padding = rowBytes - 3 * outWidth;
    const int bytesPerPixel = depth / 8;
    const int blueAt = channels[0].ByteIn(bytesPerPixel);
    const int greenAt = channels[1].ByteIn(bytesPerPixel);
    const int redAt = channels[2].ByteIn(bytesPerPixel);
    const LONG lastWidth = width - static_cast<LONG>(outWidth - 1) * scale;
    std::vector<DWORD> sums(3 * static_cast<size_t>(outWidth));
    for (DWORD row = 0; row < outHeight; ++row) {
        // The file's first row is the rectangle's bottom block row.
        const DWORD blockRow = outHeight - 1 - row;
        const LONG y0 = static_cast<LONG>(blockRow) * scale;
        const LONG blockHeight = blockRow == outHeight - 1 ? height - y0 : scale;
        std::fill(sums.begin(), sums.end(), 0);
        for (LONG y = y0; y < y0 + blockHeight; ++y) {
            const BYTE* line = pixels + static_cast<ptrdiff_t>(y) * pitch;
            if (depth == 16)
                SumRow16(sums.data(), line, outWidth, scale, width, channels);
            else
                SumRowBytes(sums.data(), line, outWidth, scale, width, bytesPerPixel, blueAt, greenAt, redAt);
        }
        const BlockDivider inner(static_cast<DWORD>(scale * blockHeight));
        const BlockDivider last(static_cast<DWORD>(lastWidth * blockHeight));
        BYTE* o = out + static_cast<size_t>(row) * rowBytes;
        for (DWORD col = 0; col < outWidth; ++col) {
            const BlockDivider& divide = col + 1 == outWidth ? last : inner;
            for (int c = 0; c < 3; ++c, ++o) {
                DWORD average = divide(sums[3 * col + c]);
                if (depth == 16)
                    average = channels[c].bits != 0 ? (average * 256) >> channels[c].bits : 0;
                *o = static_cast<BYTE>(average);
            }
        }
        std::memset(o, 0, padding);
    }
}

} // namespace

CMainDisplayMode::CMainDisplayMode()
    : m_tileSurfaces{}, m_tileSurfaceCount(0), m_surfacesFullScreen(FALSE), m_hWnd(nullptr)
{
    m_surfaceCount = SurfaceCountMain;
    m_surfaces = new LPDIRECTDRAWSURFACE[SurfaceCountMain];
    for (int i = 0; i < SurfaceCountMain; ++i)
        m_surfaces[i] = nullptr;
}

CMainDisplayMode::~CMainDisplayMode()
{
    // The last deactivation released the surfaces; release what is left.
    ReleaseSurfaces();
    delete[] m_surfaces;
    m_surfaces = nullptr;
    m_surfaceCount = 0;
}

COLORREF CMainDisplayMode::GetColorKeyRGB() { return 0x0000FF00; }
int CMainDisplayMode::GetModeKind() { return 0; }

LPDIRECTDRAWSURFACE CMainDisplayMode::GetTileSurface(int i) const
{
    if (i < 0 || static_cast<DWORD>(i) >= m_tileSurfaceCount)
        return nullptr;
    return m_tileSurfaces[i];
}

BOOL CMainDisplayMode::GetFXSurfaceIndex(int& nIndex)
{
    if (GetSurface(SurfaceFX) == nullptr)
        return FALSE;
    nIndex = SurfaceFX;
    return TRUE;
}

LPDIRECTDRAWSURFACE CMainDisplayMode::GetFXSurface() { return GetSurface(SurfaceFX); }

BOOL CMainDisplayMode::GetPointerSurfaceSize(DWORD& width, DWORD& height)
{
    if (GetSurface(SurfacePointer) == nullptr)
        return FALSE;
    width = PointerSurfaceWidth;
    height = PointerSurfaceHeight;
    return TRUE;
}

BOOL CMainDisplayMode::GetFXSurfaceSize(DWORD& width, DWORD& height)
{
    if (GetSurface(SurfaceFX) == nullptr)
        return FALSE;
    width = FXSurfaceSize;
    height = FXSurfaceSize;
    return TRUE;
}

// ---- Activation and surfaces ------------------------------------------------------------

BOOL CMainDisplayMode::Activate(CDisplayMode* pPrevious, HWND hWnd, BOOL bFullScreen)
{
    if (pPrevious != nullptr && pPrevious->GetModeKind() == 0)
        return TRUE;
    CDisplay* display = GetDisplay();
    if (display == nullptr)
        return FALSE;
    m_hWnd = hWnd;

    if (bFullScreen) {
        int configured = g_pDravek != nullptr ? g_pDravek->ReadBitsPerPixel() : 16;
        display->SetBitDepth(configured, FALSE);
        if (display->IsBitDepthAvailable(display->m_currentBitDepth)) {
            if (display->m_pDirectDraw != nullptr)
                display->m_pDirectDraw->SetDisplayMode(ScreenWidth, ScreenHeight, display->m_currentBitDepth);
        } else if (display->IsBitDepthAvailable(16)) {
            // The fall-back keeps the size every screen draws at.
            display->SetBitDepth(16, TRUE);
            if (display->m_pDirectDraw != nullptr)
                display->m_pDirectDraw->SetDisplayMode(ScreenWidth, ScreenHeight, 16);
        } else {
            ReportAssertionFailure(__LINE__, __FILE__, "No valid video modes supported.");
        }
    } else {
        display->SetBitDepth(GetDesktopBitDepth(), FALSE);
        if (hWnd != nullptr) {
            // A captioned window whose client area is ScreenWidth x
            // ScreenHeight, not top-most, kept inside the work area.
            DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
            style = (style & ~WS_POPUP) | WS_CAPTION | WS_MINIMIZEBOX;
            SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(style));
            DWORD exStyle = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE));
            RECT rect{0, 0, ScreenWidth, ScreenHeight};
            AdjustWindowRectEx(&rect, style, FALSE, exStyle);
            SetWindowPos(hWnd, HWND_NOTOPMOST, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE);
            RECT window{};
            RECT work{};
            if (GetWindowRect(hWnd, &window) && SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) {
                LONG x = window.left < work.left ? work.left : window.left;
                LONG y = window.top < work.top ? work.top : window.top;
                if (x != window.left || y != window.top)
                    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            }
        }
    }

    // Mark the luminance cells' converted-colour cache empty.
    std::memset(g_convertedColorCache, 0xFF, sizeof(g_convertedColorCache));

    CreateSurfaces(bFullScreen);
    if (!bFullScreen && display->m_pClipper != nullptr && GetSurface(SurfacePrimary) != nullptr)
        SetClipper(display->m_pClipper);
    display->SetCurrentDisplayMode(this);
    return TRUE;
}

BOOL CMainDisplayMode::SetClipper(LPDIRECTDRAWCLIPPER pClipper)
{
    LPDIRECTDRAWSURFACE primary = GetSurface(SurfacePrimary);
    DK_ASSERT(primary != nullptr && !m_surfacesFullScreen);
    HRESULT hr = primary->SetClipper(pClipper);
    DK_ASSERT(hr == DD_OK);
    return TRUE;
}

void CMainDisplayMode::SetColorKey(LPDIRECTDRAWSURFACE surface)
{
    if (surface == nullptr)
        return;
    DDCOLORKEY key{m_greenMask, m_greenMask};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

BOOL CMainDisplayMode::CreateOffscreen(int nIndex, DWORD width, DWORD height, DWORD caps, DWORD secondCaps,
                                       BOOL bColorKey, DWORD* pUsedCaps)
{
    LPDIRECTDRAW dd = GetDisplay()->m_pDirectDraw;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = caps;
    if (dd->CreateSurface(&desc, &m_surfaces[nIndex], nullptr) != DD_OK) {
        desc.ddsCaps.dwCaps = secondCaps;
        if (dd->CreateSurface(&desc, &m_surfaces[nIndex], nullptr) != DD_OK) {
            m_surfaces[nIndex] = nullptr;
            return FALSE;
        }
    }
    if (pUsedCaps != nullptr)
        *pUsedCaps = desc.ddsCaps.dwCaps;
    if (bColorKey)
        SetColorKey(m_surfaces[nIndex]);
    return TRUE;
}

BOOL CMainDisplayMode::CreateSurfaces(BOOL bFullScreen)
{
    CDisplay* display = GetDisplay();
    if (display == nullptr || display->m_pDirectDraw == nullptr)
        return FALSE;
    LPDIRECTDRAW dd = display->m_pDirectDraw;
    const CSoftwareBlitter& blitter = display->m_softwareBlitter;
    m_lowVideoMemory = FALSE;
    m_surfacesFullScreen = bFullScreen;

    // 1. Primary, with one attached back buffer when full screen.
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (bFullScreen) {
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
        desc.dwBackBufferCount = 1;
    } else {
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
    }
    HRESULT hr = dd->CreateSurface(&desc, &m_surfaces[SurfacePrimary], nullptr);
    if (hr != DD_OK) {
        if (bFullScreen && hr == DDERR_OUTOFVIDEOMEMORY)
            m_lowVideoMemory = TRUE;
        desc.ddsCaps.dwCaps &= ~DDSCAPS_VIDEOMEMORY;
        hr = dd->CreateSurface(&desc, &m_surfaces[SurfacePrimary], nullptr);
        if (hr != DD_OK) {
            m_surfaces[SurfacePrimary] = nullptr;
            return FALSE;
        }
    }

    // 2. The display's size goes to the frame.
    DDSURFACEDESC mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dwSize = sizeof(mode);
    if (dd->GetDisplayMode(&mode) == DD_OK && g_pDravek != nullptr) {
        g_pDravek->m_desktopWidth = static_cast<LONG>(mode.dwWidth);
        g_pDravek->m_desktopHeight = static_cast<LONG>(mode.dwHeight);
    }

    // 3. Back buffer: the attached one full screen, an off-screen surface of
    // the screen size in a window.
    if (bFullScreen) {
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        if (m_surfaces[SurfacePrimary]->GetAttachedSurface(&caps, &m_surfaces[SurfaceBack]) != DD_OK) {
            m_surfaces[SurfaceBack] = nullptr;
            return FALSE;
        }
    } else if (!CreateOffscreen(SurfaceBack, ScreenWidth, ScreenHeight, kCapsOffscreenVideo, kCapsOffscreen, FALSE)) {
        return FALSE;
    }

    // 4. The pixel format.
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof(format));
    format.dwSize = sizeof(format);
    if (m_surfaces[SurfaceBack]->GetPixelFormat(&format) != DD_OK)
        return FALSE;
    SetPixelFormat(format);

    const BOOL softKey = blitter.m_softSrcKeyBlt || blitter.m_softSrcKeyBltFast;
    const DWORD pointerCaps = softKey ? kCapsOffscreen : kCapsOffscreenVideo;
    const DWORD fxCaps = (softKey || blitter.m_softMirrorBlt) ? 0 : kCapsVideo;
    const BOOL makeSecond = bFullScreen && !m_lowVideoMemory;

    // 5. Pointer surfaces.
    if (!CreateOffscreen(SurfacePointer, PointerSurfaceWidth, PointerSurfaceHeight, pointerCaps, kCapsOffscreen, TRUE))
        return FALSE;
    if (makeSecond) {
        if (!CreateOffscreen(SurfacePointer2, PointerSurfaceWidth, PointerSurfaceHeight, pointerCaps, kCapsOffscreen,
                             TRUE))
            return FALSE;
    } else {
        m_surfaces[SurfacePointer2] = nullptr;
    }

    // 6. FX surface.
    if (!CreateOffscreen(SurfaceFX, FXSurfaceSize, FXSurfaceSize, fxCaps, 0, TRUE))
        return FALSE;

    // 7. Fog surfaces; the second takes the caps the first was made with.
    DWORD fogCaps = fxCaps;
    if (!CreateOffscreen(SurfaceFog1, FogSurfaceSize, FogSurfaceSize, fxCaps, 0, TRUE, &fogCaps))
        return FALSE;
    if (!CreateOffscreen(SurfaceFog2, FogSurfaceSize, FogSurfaceSize, fogCaps, 0, TRUE))
        return FALSE;

    // 8. Tool surfaces.
    if (!CreateOffscreen(SurfaceTool1, ToolSurfaceWidth, ToolSurfaceHeight, pointerCaps, kCapsOffscreen, TRUE))
        return FALSE;
    if (makeSecond) {
        if (!CreateOffscreen(SurfaceTool2, ToolSurfaceWidth, ToolSurfaceHeight, pointerCaps, kCapsOffscreen, TRUE))
            return FALSE;
    } else {
        m_surfaces[SurfaceTool2] = nullptr;
    }

    // 9. Tile surfaces, as many as can be made (no second request).
    const DWORD tileCaps = (blitter.m_softBlt || blitter.m_softBltFast) ? 0 : kCapsVideo;
    m_tileSurfaceCount = 0;
    for (int i = 0; i < MaxTileSurfaces; ++i) {
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = TileSize;
        desc.dwHeight = TileSize;
        desc.ddsCaps.dwCaps = tileCaps;
        if (dd->CreateSurface(&desc, &m_tileSurfaces[i], nullptr) != DD_OK) {
            m_tileSurfaces[i] = nullptr;
            break;
        }
        ++m_tileSurfaceCount;
    }

    // 10. Draw the fog pieces again from the stored name.
    SetFogImage(CString());
    return TRUE;
}

BOOL CMainDisplayMode::Deactivate(CDisplayMode* pNext)
{
    if (pNext != nullptr && pNext->GetModeKind() == 0)
        return TRUE;
    LPDIRECTDRAWSURFACE primary = GetSurface(SurfacePrimary);
    if (!m_surfacesFullScreen && primary != nullptr) {
        LPDIRECTDRAWCLIPPER attached = nullptr;
        if (primary->GetClipper(&attached) == DD_OK && attached != nullptr) {
            attached->Release();
            SetClipper(nullptr);
        }
    }
    ReleaseSurfaces();
    return TRUE;
}

void CMainDisplayMode::ReleaseSurfaces()
{
    if (m_surfaces != nullptr) {
        // Full screen the back buffer belongs to the primary.
        LPDIRECTDRAWSURFACE primary = m_surfaces[SurfacePrimary];
        ReleaseSurface(m_surfaces[SurfacePrimary]);
        if (!m_surfacesFullScreen || primary == nullptr)
            ReleaseSurface(m_surfaces[SurfaceBack]);
        else
            m_surfaces[SurfaceBack] = nullptr;
        ReleaseSurface(m_surfaces[SurfaceFX]);
        ReleaseSurface(m_surfaces[SurfaceFog1]);
        ReleaseSurface(m_surfaces[SurfaceFog2]);
        ReleaseSurface(m_surfaces[SurfacePointer]);
        ReleaseSurface(m_surfaces[SurfacePointer2]);
        ReleaseSurface(m_surfaces[SurfaceTool1]);
        ReleaseSurface(m_surfaces[SurfaceTool2]);
    }
    for (DWORD i = 0; i < m_tileSurfaceCount; ++i)
        ReleaseSurface(m_tileSurfaces[i]);
    m_tileSurfaceCount = 0;
}

void CMainDisplayMode::RestoreSurfaces()
{
    if (IsFrameShuttingDown() || m_surfaces == nullptr)
        return;
    if (m_surfaces[SurfacePrimary] != nullptr)
        m_surfaces[SurfacePrimary]->Restore();
    if (!m_surfacesFullScreen && m_surfaces[SurfaceBack] != nullptr)
        m_surfaces[SurfaceBack]->Restore();
    for (int index : {SurfaceFX, SurfacePointer, SurfacePointer2, SurfaceTool1, SurfaceTool2}) {
        LPDIRECTDRAWSURFACE surface = m_surfaces[index];
        if (surface != nullptr && surface->Restore() == DD_OK)
            SetColorKey(surface);
    }
    BOOL fogBack = TRUE;
    for (int index : {SurfaceFog1, SurfaceFog2}) {
        LPDIRECTDRAWSURFACE surface = m_surfaces[index];
        if (surface == nullptr || surface->Restore() != DD_OK)
            fogBack = FALSE;
    }
    for (DWORD i = 0; i < m_tileSurfaceCount && m_tileSurfaces[i] != nullptr; ++i)
        m_tileSurfaces[i]->Restore();
    if (fogBack)
        SetFogImage(CString());
}

void CMainDisplayMode::SetPixelFormat(const DDPIXELFORMAT& format) { ReadPixelFormat(format); }

// ---- Overlays and presenting ------------------------------------------------------------

void CMainDisplayMode::DrawOverlays(int nSurface)
{
    if (g_pDravek == nullptr || g_pDravek->m_diagnostics == 0)
        return;
    ++m_frameCount;
    DWORD now = GetTickCount();
    if (now - m_frameRateTick > 1000) {
        m_frameRate = m_frameCount;
        m_frameCount = 0;
        m_frameRateTick = now;
    }
    CString text;
    text.Format("%02d %d", static_cast<int>(m_frameRate), static_cast<int>(m_tileSurfaceCount));
    g_pDravek->UpdateStatistics();
    for (int i = 0; i < 10; ++i) {
        CString counter;
        counter.Format(" %d: %03d", i, static_cast<int>(g_pDravek->m_profileCounters[i].m_percentage));
        text += counter;
    }
    DrawText(nSurface, text, 80, 4, 0x0000FF);
}

BOOL CMainDisplayMode::Present()
{
    if (m_screenshotRequested) {
        SaveScreenshot();
        m_screenshotRequested = 0;
    }
    DrawOverlays(SurfaceBack);

    LPDIRECTDRAWSURFACE primary = GetSurface(SurfacePrimary);
    LPDIRECTDRAWSURFACE back = GetSurface(SurfaceBack);
    if (primary == nullptr || back == nullptr)
        return TRUE;
    CDisplay* display = GetDisplay();
    CSoftwareBlitter& blitter = display->m_softwareBlitter;

    if (m_surfacesFullScreen) {
        // Keep the background saved one page ago.
        if (!m_lowVideoMemory) {
            const struct {
                int from;
                int to;
                RECT rect;
            } copies[] = {{SurfacePointer, SurfacePointer2, {0, 0, PointerSurfaceWidth, PointerSurfaceHeight}},
                          {SurfaceTool1, SurfaceTool2, {0, 0, ToolSurfaceWidth, ToolSurfaceHeight}}};
            for (const auto& copy : copies) {
                LPDIRECTDRAWSURFACE from = GetSurface(copy.from);
                LPDIRECTDRAWSURFACE to = GetSurface(copy.to);
                if (from == nullptr || to == nullptr)
                    continue;
                for (int i = 0; i < MaxSurfaceRepeats; ++i) {
                    HRESULT hr = blitter.BltFast(to, 0, 0, from, &copy.rect, DDBLTFAST_WAIT);
                    if (!ShouldRepeatSurfaceCall(hr))
                        break;
                }
            }
        }
        const RECT rememberedPointer = m_pointerRect;
        const RECT rememberedSecond = m_secondPartRect;
        EmptyRect(m_pointerRect);
        EmptyRect(m_secondPartRect);
        if (g_pDravek != nullptr)
            g_pDravek->m_pointerDrawn.store(0);
        BOOL drawn = DrawPointer(SurfaceBack);

        for (int i = 0; i < MaxSurfaceRepeats; ++i) {
            HRESULT hr = primary->Flip(nullptr, DDFLIP_WAIT);
            if (!ShouldRepeatSurfaceCall(hr))
                break;
        }

        if (drawn) {
            if (m_lowVideoMemory) {
                RestorePointerBackground(SurfacePointer, m_pointerRect);
                RestorePointerBackground(SurfaceTool1, m_secondPartRect);
            } else {
                RestorePointerBackground(SurfacePointer2, rememberedPointer);
                RestorePointerBackground(SurfaceTool2, rememberedSecond);
            }
        }
    } else {
        EmptyRect(m_pointerRect);
        EmptyRect(m_secondPartRect);
        if (g_pDravek != nullptr)
            g_pDravek->m_pointerDrawn.store(0);
        BOOL drawn = DrawPointer(SurfaceBack);

        // The whole back buffer goes to the window's client area.
        RECT source{0, 0, ScreenWidth, ScreenHeight};
        RECT target = g_pDravek != nullptr ? g_pDravek->m_clientRect : source;
        if (IsEmptyRect(target))
            target = source;
        for (int i = 0; i < MaxSurfaceRepeats; ++i) {
            HRESULT hr = blitter.Blt(primary, &target, back, &source, DDBLT_WAIT, nullptr);
            if (!ShouldRepeatSurfaceCall(hr))
                break;
        }

        if (drawn) {
            RestorePointerBackground(SurfacePointer, m_pointerRect);
            RestorePointerBackground(SurfaceTool1, m_secondPartRect);
        }
    }
    return TRUE;
}

void CMainDisplayMode::RestorePointerBackground(int nSaveSurface, const RECT& rect)
{
    if (IsEmptyRect(rect))
        return;
    LPDIRECTDRAWSURFACE save = GetSurface(nSaveSurface);
    LPDIRECTDRAWSURFACE back = GetSurface(SurfaceBack);
    CSingleLock lock(&m_lock, TRUE);
    if (save == nullptr || back == nullptr || m_pPointerCell == nullptr)
        return;
    m_pPointerCell->RestoreBackground(save, back, rect);
}

// ---- Pointer ----------------------------------------------------------------------------

BOOL CMainDisplayMode::DrawPointer(int nSurface)
{
    CDravek* frame = g_pDravek;
    if (frame == nullptr || frame->m_pointerDrawn.load() != 0)
        return FALSE;
    LPDIRECTDRAWSURFACE target = GetSurface(nSurface);
    if (!m_pointerInside.load() || m_pPointerCell == nullptr || !m_pointerEnabled.load() || target == nullptr) {
        m_pointerBackgroundSaved = 0;
        m_secondPartBackgroundSaved = 0;
        return FALSE;
    }
    frame->m_pointerDrawn.store(1);
    LONG x = 0;
    LONG y = 0;
    {
        CSingleLock lock(&frame->m_mousePositionLock, TRUE);
        x = frame->m_mouseX;
        y = frame->m_mouseY;
    }
    const RECT area{0, 0, ScreenWidth, ScreenHeight};
    SaveAndDrawPointer(nSurface, x, y, area, 0, 0);
    return TRUE;
}

void CMainDisplayMode::SaveAndDrawPointer(int nSurface, LONG x, LONG y, const RECT& rArea, LONG dx, LONG dy)
{
    LPDIRECTDRAWSURFACE target = GetSurface(nSurface);
    LPDIRECTDRAWSURFACE pointerSurface = GetSurface(SurfacePointer);
    LPDIRECTDRAWSURFACE toolSurface = GetSurface(SurfaceTool1);
    CSingleLock lock(&m_lock, TRUE);
    CCellImage* cell = m_pPointerCell;
    if (cell == nullptr || target == nullptr)
        return;
    const LONG number = m_pointerNumber;

    // Put back what the last drawing covered (rectangles in target
    // coordinates: moved by dx, dy).
    RECT old = m_pointerRect;
    OffsetRect(&old, dx, dy);
    if (m_pointerBackgroundSaved && !IsEmptyRect(m_pointerRect) && pointerSurface != nullptr)
        cell->RestoreBackground(pointerSurface, target, old);
    m_pointerBackgroundSaved = 1;
    old = m_secondPartRect;
    OffsetRect(&old, dx, dy);
    if (m_secondPartBackgroundSaved && !IsEmptyRect(m_secondPartRect) && toolSurface != nullptr)
        cell->RestoreBackground(toolSurface, target, old);
    m_secondPartBackgroundSaved = 1;

    // Save the background under the new position.
    RECT saved{0, 0, 0, 0};
    if (pointerSurface != nullptr)
        cell->SaveBackground(target, pointerSurface, x + dx, y + dy, rArea, saved, number > 0);
    OffsetRect(&saved, -dx, -dy);
    m_pointerRect = saved;

    RECT extra{0, 0, 0, 0};
    cell->GetExtraRect(extra);
    OffsetRect(&extra, dx, dy);
    // The second part is saved within the area and the tool surface's size.
    RECT clipped{0, 0, 0, 0};
    if (!IsEmptyRect(extra) && IntersectRect(&clipped, &extra, &rArea)) {
        clipped.right = std::min<LONG>(clipped.right, clipped.left + ToolSurfaceWidth);
        clipped.bottom = std::min<LONG>(clipped.bottom, clipped.top + ToolSurfaceHeight);
        if (toolSurface != nullptr) {
            CSoftwareBlitter& blitter = GetDisplay()->m_softwareBlitter;
            for (int i = 0; i < MaxSurfaceRepeats; ++i) {
                HRESULT hr = blitter.BltFast(toolSurface, 0, 0, target, &clipped, DDBLTFAST_WAIT);
                if (!ShouldRepeatSurfaceCall(hr))
                    break;
            }
        }
        RECT second = clipped;
        OffsetRect(&second, -dx, -dy);
        m_secondPartRect = second;
    } else {
        EmptyRect(m_secondPartRect);
    }

    DrawPointerCell(nSurface, number, x + dx, y + dy, rArea);
    if (!IsEmptyRect(extra))
        cell->RenderExtra(nSurface, x + dx, y + dy, rArea, nullptr, 0, m_pointerRenderFlags, -1);
}

BOOL CMainDisplayMode::DrawPointerOnScreen()
{
    if (m_pointerNotDirectly)
        return TRUE;
    if (m_surfacesFullScreen)
        return DrawPointer(SurfacePrimary);
    CDravek* frame = g_pDravek;
    if (frame == nullptr || frame->m_pointerDrawn.load() != 0)
        return FALSE;
    if (!m_pointerInside.load() || m_pPointerCell == nullptr || !m_pointerEnabled.load() ||
        GetSurface(SurfacePrimary) == nullptr) {
        m_pointerBackgroundSaved = 0;
        m_secondPartBackgroundSaved = 0;
        return FALSE;
    }
    frame->m_pointerDrawn.store(1);
    LONG x = 0;
    LONG y = 0;
    {
        CSingleLock lock(&frame->m_mousePositionLock, TRUE);
        x = frame->m_mouseX;
        y = frame->m_mouseY;
    }
    // The same steps on the primary, in screen coordinates within the
    // window's client rectangle.
    const RECT client = frame->m_clientRect;
    SaveAndDrawPointer(SurfacePrimary, x, y, client, client.left, client.top);
    return TRUE;
}

void CDisplayMode::DrawPointerCell(int nSurface, int nNumber, int x, int y, const RECT& rArea)
{
    CCellImage* cell = m_pPointerCell;
    if (cell == nullptr)
        return;
    DWORD flags = m_pointerRenderFlags;
    int effect = -1;
    if (m_pointerEffect >= 0) {
        flags |= 2;
        effect = m_pointerEffect;
    }
    BOOL drawn = cell->RenderToSurface(nSurface, x, y, rArea, nullptr, 0, flags, effect);
    DK_ASSERT(drawn);
    if (nNumber <= 0)
        return;

    SIZE size{0, 0};
    POINT centre{0, 0};
    cell->GetFrameSize(size, FALSE);
    cell->GetFrameCenter(centre, FALSE);
    CCellImage digits(CResourceName("NUMBER"));
    digits.SetSequence(0);
    int anchorX = x + std::max<int>(9, size.cx - centre.x - 7);
    const int anchorY = y + std::max<int>(9, size.cy - centre.y - 7);
    int remaining = nNumber;
    while (remaining > 0 && anchorX >= x - centre.x) {
        digits.SetFrame(static_cast<int16_t>(remaining % 10));
        BOOL digitDrawn = digits.RenderToSurface(nSurface, anchorX, anchorY, rArea, nullptr, 0, 0, 0);
        DK_ASSERT(digitDrawn);
        remaining /= 10;
        anchorX -= 5;
    }
}

// ---- Fog images -------------------------------------------------------------------------

BOOL CMainDisplayMode::FillFogSurface(int nIndex, CCellImage& cell, int nFirstFrame)
{
    LPDIRECTDRAWSURFACE surface = GetSurface(nIndex);
    if (surface == nullptr)
        return TRUE;
    RECT whole{0, 0, FogSurfaceSize, FogSurfaceSize};
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = m_greenMask;
    CSoftwareBlitter& blitter = GetDisplay()->m_softwareBlitter;
    for (int i = 0; i < MaxSurfaceRepeats; ++i) {
        HRESULT hr = blitter.Blt(surface, &whole, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        if (!ShouldRepeatSurfaceCall(hr))
            break;
    }
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (!LockSurface(nIndex, &desc, &whole))
        return FALSE;
    DK_ASSERT(desc.lpSurface != nullptr);
    for (int piece = 0; piece < 4; ++piece) {
        RECT rect;
        GetFogPieceRect(piece, rect);
        cell.SetFrame(static_cast<int16_t>(nFirstFrame + piece));
        // The clipped draw reads the shared converted palette as its caller
        // leaves it: without the fog cell's own colours realised first, the
        // pieces would come out in those of whatever the last screen drew.
        // The preparation takes the one demand that the draw gives back.
        if (!cell.PrepareFrame(FALSE))
            continue;
        cell.PreparePalette(0);
        cell.RenderClipped(desc.lpSurface, desc.lPitch, rect.left, rect.top, whole, FALSE, 0);
    }
    UnlockSurface(nIndex, desc.lpSurface);
    return TRUE;
}

void CMainDisplayMode::SetFogImage(const CString& sName)
{
    if (g_pDravek != nullptr && g_pDravek->m_recreating.load() != 0)
        return;
    if (!sName.IsEmpty())
        m_fogImageName = sName.Left(8);
    if (m_fogImageName.IsEmpty())
        return;
    if (GetDisplay() == nullptr)
        return;
    CCellImage cell{CResourceName(m_fogImageName)};
    cell.SetSequence(0);
    if (FillFogSurface(SurfaceFog1, cell, 0))
        FillFogSurface(SurfaceFog2, cell, 4);
}

// ---- Screenshots ------------------------------------------------------------------------

BOOL CMainDisplayMode::SaveScreenshot()
{
    DWORD attributes = GetFileAttributesA(kScreenshotFolder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryA(kScreenshotFolder, nullptr))
            return FALSE;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return FALSE;
    }

    CString key = g_pDravek != nullptr ? g_pDravek->GetShortProductName() : CString("Vshrn");
    CString name;
    for (;;) {
        name.Format("%s\\%s%03d.%s", kScreenshotFolder, (LPCSTR)key, static_cast<int>(m_screenshotNumber), "bmp");
        if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES)
            break;
        ++m_screenshotNumber;
    }

    BYTE* buffer = nullptr;
    DWORD size = 0;
    RECT whole{0, 0, ScreenWidth, ScreenHeight};
    if (!CaptureBitmap(&buffer, SurfaceBack, whole, size, 1)) {
        delete[] buffer;
        return FALSE;
    }
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        delete[] buffer;
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, buffer, size, &written, nullptr) && written == size;
    CloseHandle(file);
    delete[] buffer;
    return ok;
}

BOOL CMainDisplayMode::CaptureBitmap(BYTE** ppBuffer, int nSurface, const RECT& rect, DWORD& nSize, int nScale)
{
    if (ppBuffer == nullptr)
        return FALSE;
    *ppBuffer = nullptr;
    nSize = 0;
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    // A scale below 1 or a rectangle smaller than one block has no image.
    if (nScale < 1 || width < nScale || height < nScale)
        return FALSE;
    const int depth = GetBitDepth();
    if (depth != 16 && depth != 24 && depth != 32)
        return FALSE;
    const DWORD outWidth = static_cast<DWORD>(width / nScale);
    const DWORD outHeight = static_cast<DWORD>(height / nScale);
    const DWORD padding = (4 - (3 * outWidth) % 4) % 4;
    const DWORD rowBytes = 3 * outWidth + padding;
    const uint64_t fileSize = 54 + static_cast<uint64_t>(rowBytes) * outHeight;
    if (fileSize > 0x7FFFFFFF)
        return FALSE;
    BYTE* buffer = new (std::nothrow) BYTE[fileSize];
    DK_ASSERT(buffer != nullptr);

    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    if (!LockSurface(nSurface, &desc, &rect)) {
        delete[] buffer;
        return FALSE;
    }

    std::memset(buffer, 0, 54);
    buffer[0] = 'B';
    buffer[1] = 'M';
    platform::WriteLE32(buffer + 2, static_cast<uint32_t>(fileSize));
    platform::WriteLE32(buffer + 10, 54);
    platform::WriteLE32(buffer + 14, 40);
    platform::WriteLE32(buffer + 18, outWidth);
    platform::WriteLE32(buffer + 22, outHeight);
    platform::WriteLE16(buffer + 26, 1);
    platform::WriteLE16(buffer + 28, 24);
    platform::WriteLE32(buffer + 46, 1u << 24);

    const BYTE* pixels = static_cast<const BYTE*>(desc.lpSurface);
    const LONG pitch = desc.lPitch;
    // Blue, green, red: the order of a BMP pixel.
    const CaptureChannel channels[3] = {{m_blueMask, m_bluePosition, m_blueBits},
                                        {m_greenMask, m_greenPosition, m_greenBits},
                                        {m_redMask, m_redPosition, m_redBits}};
    if (nScale == 1)
        CaptureUnscaled(buffer + 54, rowBytes, pixels, pitch, outWidth, outHeight, depth, channels);
    else
        CaptureScaled(buffer + 54, rowBytes, pixels, pitch, width, height, nScale, depth, channels);
    UnlockSurface(nSurface, desc.lpSurface);
    *ppBuffer = buffer;
    nSize = static_cast<DWORD>(fileSize);
    return TRUE;
}
