// Inside the DirectDraw stand-in: pixel formats, the pixel routines of blits
// and presentation, and the classes behind the interfaces.
//
// Locking: one mutex (StateLock) guards the display state, every DirectDraw
// object, surface and clipper and the test hooks' counters. The game calls
// DirectDraw from its main thread only, but test hooks and reference counts may
// be touched from other threads. Pixel memory handed out by Lock is the
// caller's until Unlock and is not guarded.
#pragma once

#include "ddraw/DDrawTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::ddraw {

// ---- Pixel formats -----------------------------------------------------------
struct PixelFormat {
    int bitsPerPixel = 0; // 8, 16, 24 or 32
    DWORD redMask = 0;
    DWORD greenMask = 0;
    DWORD blueMask = 0;
    bool indexed = false; // 8 bits: palette indices
    int BytesPerPixel() const { return bitsPerPixel / 8; }
    bool operator==(const PixelFormat&) const = default;
};

// The format of a display of that depth: 16 bits are 5-6-5, 24 and 32 bits
// 8-8-8 with red on top, 8 bits palette-indexed.
PixelFormat DisplayFormat(int bitsPerPixel);
// False when the description is not one of ours (masks of 1 to 8 contiguous
// bits each, inside the pixel, not overlapping; 16, 24 or 32 bits; or 8-bit
// palette indices).
bool FormatFromDesc(const DDPIXELFORMAT& desc, PixelFormat& format);
void FormatToDesc(const PixelFormat& format, DDPIXELFORMAT& desc);
// Row distance of a surface: always wider than the row, so that code that
// takes width × bytes per pixel for the pitch is caught.
LONG PitchFor(int width, const PixelFormat& format);

// One channel of a pixel, widened to 8 bits through a table.
struct Channel {
    int shift = 0;
    int bits = 0;
    DWORD mask = 0;
    uint8_t widen[256] = {};
    void Set(DWORD channelMask);
    uint32_t To8(uint32_t pixel) const { return widen[(pixel & mask) >> shift]; }
    uint32_t From8(uint32_t value) const { return bits == 0 ? 0 : ((value >> (8 - bits)) << shift) & mask; }
};

// Pixels of an RGB format to and from 0x00RRGGBB.
class RGBConverter {
public:
    explicit RGBConverter(const PixelFormat& format);
    uint32_t ToRGB(uint32_t pixel) const { return (m_red.To8(pixel) << 16) | (m_green.To8(pixel) << 8) | m_blue.To8(pixel); }
    uint32_t FromRGB(uint32_t rgb) const
    {
        return m_red.From8((rgb >> 16) & 0xFF) | m_green.From8((rgb >> 8) & 0xFF) | m_blue.From8(rgb & 0xFF);
    }

private:
    Channel m_red;
    Channel m_green;
    Channel m_blue;
};

// A block of pixels: bits points at pixel (0, 0).
struct PixelView {
    BYTE* bits = nullptr;
    LONG pitch = 0;
    int width = 0;
    int height = 0;
    PixelFormat format;
};

// ---- Pixel routines (Blit.cpp) -----------------------------------------------
// Fills area (inside the view) with a pixel value of the view's format.
void FillPixels(const PixelView& dest, const RECT& area, DWORD pixel);

struct BlitSpec {
    RECT dest;  // the whole destination rectangle; may reach outside the surface
    RECT clip;  // the part of dest drawn: inside dest and inside the surface, not empty
    RECT src;   // inside the source, not empty
    bool keyed = false;
    DWORD key = 0;  // source pixel value left out when keyed
    bool mirrorLeftRight = false;
    bool mirrorUpDown = false;
    // A straight, unkeyed copy of one format leaves destination rows that
    // already hold the source's pixels unwritten.
    bool keepEqualRows = false;
};
// Same formats, or two RGB formats (converted pixel by pixel).
bool CanBlit(const PixelFormat& dest, const PixelFormat& src);
// Copies with nearest-neighbour stretching when the rectangles differ in size.
// dest and src may be the same memory. Answers false when no pixel was
// written (every row kept, see keepEqualRows); written, when given, receives
// the part of the clip that may have been written: the clip, narrowed to the
// first and last rows written when equal rows are kept.
bool BlitPixels(const PixelView& dest, const PixelView& src, const BlitSpec& job, RECT* written = nullptr);

// ---- Presentation (Present.cpp) ----------------------------------------------
// Converts area of src to 0x00RRGGBB pixels, outPitch pixels apart per row;
// 8-bit pixels go through palette (256 entries of 0x00RRGGBB).
void ConvertToRGB32(const PixelView& src, const RECT& area, uint32_t* out, int outPitch, const uint32_t* palette);

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The client area of a window in desktop coordinates (win32 window layer);
// false when the window is unknown.
bool ClientRectOnScreen(HWND hwnd, RECT& rect);

// ---- Objects -----------------------------------------------------------------
class SurfaceImpl;
class ClipperImpl;
class DirectDrawImpl;

std::mutex& StateLock();

struct ModeSpec {
    int width;
    int height;
    int bitsPerPixel;
};

// The one display and the registry of live surfaces. Guarded by StateLock.
struct DisplayState {
    std::vector<ModeSpec> modes;        // what EnumDisplayModes offers
    bool modeSet = false;               // a display mode set by SetDisplayMode is in force
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    DirectDrawImpl* exclusiveOwner = nullptr;
    HWND window = nullptr;              // the window of the last cooperative level
    int failCreations = 0;
    int forceBusy = 0;
    int forceStillDrawing = 0;
    std::vector<SurfaceImpl*> surfaces; // every live surface, back buffers included
};
DisplayState& State();

// The display's current size and format (the set mode, else the desktop's).
void CurrentDisplay(int& width, int& height, PixelFormat& format);
// Marks every live surface lost. Lock held.
void LoseSurfacesLocked();

class ClipperImpl final : public IDirectDrawClipper {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return m_refs.fetch_add(1) + 1; }
    ULONG Release() override;
    HRESULT GetHWnd(HWND* hwnd) override;
    HRESULT SetHWnd(DWORD flags, HWND hwnd) override;

    HWND WindowLocked() const { return m_hwnd; }

private:
    std::atomic<ULONG> m_refs{1};
    HWND m_hwnd = nullptr; // guarded by StateLock
};

class SurfaceImpl final : public IDirectDrawSurface {
public:
    // Makes the surface; its pixels are allocated, zeroed, when it is first
    // used (locked, given a device context, blitted to or from, flipped or
    // shown), so a pool of surfaces made ahead of need, as the tile surfaces
    // are, costs no memory until it is drawn into. Answers null when memory
    // runs out; a first use that finds no memory answers DDERR_OUTOFMEMORY.
    static SurfaceImpl* Make(uint64_t creator, DWORD caps, int width, int height, const PixelFormat& format);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return m_refs.fetch_add(1) + 1; }
    ULONG Release() override;

    HRESULT Blt(LPCRECT destRect, LPDIRECTDRAWSURFACE src, LPCRECT srcRect, DWORD flags, LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPCRECT srcRect, DWORD flags) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) override;
    HRESULT GetCaps(LPDDSCAPS caps) override;
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPCRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT Unlock(LPVOID locked) override;

    // Release with StateLock already held.
    ULONG ReleaseLocked();
    // Makes this front buffer the owner of a back buffer (a flipping chain).
    void AttachBackBufferLocked(SurfaceImpl* back);
    void SetColorKeyLocked(const DDCOLORKEY& key);
    void MarkLostLocked() { m_lost = true; }
    bool IsPrimaryLocked() const { return (m_caps & DDSCAPS_PRIMARYSURFACE) != 0; }
    uint64_t Creator() const { return m_creator; }
    PixelView ViewLocked() const;
    // The bytes the pixels take; 0 while they are not allocated (a surface
    // not used yet). Unlike ViewLocked, allocates nothing.
    size_t PixelBytesLocked() const { return m_bits != nullptr ? size_t(m_pitch) * size_t(m_height) : 0; }
    // The pixels, allocated and zeroed at the first call; null when memory
    // runs out.
    BYTE* BitsLocked() const;
    // Shows this primary surface in the window (Present.cpp); left out when
    // the window still shows these very pixels at the same place.
    void PresentLocked();

private:
    // What a copy blitted into this surface was made of: the same copy again,
    // with neither surface written since, would write the same pixels.
    struct CopyMemo {
        const SurfaceImpl* src = nullptr;
        uint64_t srcStamp = 0;
        uint64_t destStamp = 0; // this surface's stamp right after the copy
        BlitSpec job{};
        bool Same(const CopyMemo& o) const;
    };
    // What the window was last given from this primary surface.
    struct ShownMemo {
        uint64_t stamp = 0;
        uint64_t serial = 0; // the backend's ShownFrameSerial right after
        RECT area{};
        RECT inside{};
        bool valid = false;
        // Every pixel of the primary written since, in surface coordinates.
        RECT unshown{};
    };

    SurfaceImpl() = default;
    ~SurfaceImpl() override;
    void DescribeLocked(DDSURFACEDESC& desc) const;
    // Answers DDERR_SURFACELOST, DDERR_SURFACEBUSY (locked, or forced) or a
    // forced DDERR_WASSTILLDRAWING for an operation on this surface and other.
    HRESULT CheckUsableLocked(const SurfaceImpl* other, bool busyApplies, bool stillDrawingApplies);
    RECT WholeLocked() const { return RECT{0, 0, m_width, m_height}; }
    // Records that the pixels inside rect (the whole surface by default) may
    // have changed: a new stamp, and rect added to m_changed.
    void TouchLocked();
    void TouchLocked(const RECT& rect);
    // Blt's copy from src, left out when it would change nothing.
    void CopyLocked(const SurfaceImpl& src, const BlitSpec& job);

    std::atomic<ULONG> m_refs{1};
    // Everything below is guarded by StateLock.
    uint64_t m_creator = 0;
    DWORD m_caps = 0;
    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format;
    LONG m_pitch = 0;
    // The pixels, null until first used (BitsLocked).
    mutable std::unique_ptr<BYTE[]> m_bits;
    // Renewed, from one counter for all surfaces, whenever the pixels may have
    // changed; a surface made anew never repeats an old stamp.
    uint64_t m_stamp = 0;
    // Every pixel written since the stamp m_changedSince lies inside
    // m_changed. A copy of this surface into a primary starts it anew, so
    // that the next copy compares only what was drawn in between (mutable:
    // the copy reads this surface otherwise).
    mutable RECT m_changed{};
    mutable uint64_t m_changedSince = 0;
    CopyMemo m_lastCopy;
    ShownMemo m_shown;
    bool m_lost = false;
    bool m_locked = false;
    bool m_lockWrites = false; // the lock out was not read-only
    HDC m_dc = nullptr;
    bool m_hasKey = false;
    DDCOLORKEY m_key = {};
    ClipperImpl* m_clipper = nullptr;   // holds a reference
    SurfaceImpl* m_back = nullptr;      // front buffer: its back buffer, owned
    SurfaceImpl* m_front = nullptr;     // back buffer: the front buffer that owns it
};

class DirectDrawImpl final : public IDirectDraw {
public:
    DirectDrawImpl();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return m_refs.fetch_add(1) + 1; }
    ULONG Release() override;

    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) override;
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context, LPDDENUMMODESCALLBACK callback) override;
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;

private:
    ~DirectDrawImpl() override = default;
    HRESULT CreatePrimaryLocked(const DDSURFACEDESC& desc, SurfaceImpl*& made);
    HRESULT CreateOffscreenLocked(const DDSURFACEDESC& desc, SurfaceImpl*& made);
    void RestoreDisplayModeLocked();

    std::atomic<ULONG> m_refs{1};
    uint64_t m_serial;               // names this object's surfaces
    // Guarded by StateLock.
    bool m_levelSet = false;
    bool m_exclusive = false;
    bool m_setMode = false;          // this object set the display mode in force
};

} // namespace platform::ddraw
