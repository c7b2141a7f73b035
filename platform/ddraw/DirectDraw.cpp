// The DirectDraw object: cooperative level, display modes, surface and clipper
// creation; the display state and the test hooks of the stand-in.
//
// Exclusive full screen is the backend's window made full screen; display
// modes are emulated in memory (the primary takes the mode's size and format
// and the backend scales the presented frame to the window).
#include "ddraw/DDrawImpl.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"

#include <new>

namespace platform::ddraw {

namespace {

// Two sizes in four depths give eight modes, listed by size and then by rising depth.
// EnumDisplayModes reports them in this order.
std::vector<ModeSpec> DefaultModes()
{
    std::vector<ModeSpec> modes;
    // The zero depth is a filler; the inner loop supplies the real one.
    for (const auto& size : {ModeSpec{640, 480, 0}, ModeSpec{1280, 800, 0}})
        for (int bpp : {8, 16, 24, 32})
            modes.push_back({size.width, size.height, bpp});
    return modes;
}

// Each DirectDraw object takes one number, and its surfaces carry it as their creator's mark.
// Surfaces can outlive the object, so a stored address could later match a new object placed at
// the same spot; a number does not repeat that way.
std::atomic<uint64_t> g_nextSerial{1};

// Shared by EnumDisplayModes and GetDisplayMode, so both describe a mode in the same form.
void FillModeDesc(DDSURFACEDESC& desc, int width, int height, const PixelFormat& format)
{
    // Saved first because the next statement zeroes the whole structure, including the size the
    // caller had set.
    const DWORD size = desc.dwSize;
    desc = DDSURFACEDESC{};
    desc.dwSize = size;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.lPitch = PitchFor(width, format);
    // The rate is flagged as present but zero, DirectDraw's value for the default rate.
    desc.dwRefreshRate = 0;
    FormatToDesc(format, desc.ddpfPixelFormat);
}

// Gives the driver and the emulation the same answer, so a program choosing between them finds no
// difference.
void FillCaps(DDCAPS& caps)
{
    const DWORD size = caps.dwSize;
    caps = DDCAPS{};
    caps.dwSize = size;
    caps.dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_GDI | DDCAPS_CANBLTSYSMEM;
    caps.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    caps.dwFXCaps = DDFXCAPS_BLTMIRRORLEFTRIGHT | DDFXCAPS_BLTMIRRORUPDOWN | DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY;
    // 64 << 20 is 67,108,864 bytes (64 MiB). Both figures are fixed: the free amount does not fall
    // as surfaces are created.
    caps.dwVidMemTotal = 64u << 20;
    caps.dwVidMemFree = 64u << 20;
    caps.ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER | DDSCAPS_OFFSCREENPLAIN |
                          DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
}

} // namespace

// One lock for the display state and the objects using it. std::mutex is not recursive: functions
// with Locked in their name expect it to be held already, and calling a method that takes it from
// such a place would deadlock. As a local static it is built on first use, even during static
// initialisation.
std::mutex& StateLock()
{
    static std::mutex lock;
    return lock;
}

// The state is allocated once and not deleted, so objects released during program shutdown can
// still reach it. The reference comes without protection; callers hold StateLock while using it.
DisplayState& State()
{
    static DisplayState* state = [] {
        auto* s = new DisplayState;
        s->modes = DefaultModes();
        return s;
    }();
    return *state;
}

// Reads the shared state, so StateLock must be held.
void CurrentDisplay(int& width, int& height, PixelFormat& format)
{
    const DisplayState& st = State();
    // An emulated mode takes precedence over the desktop. After SetDisplayMode(640, 480, 16) this
    // reports that mode, whatever size the real desktop has.
    if (st.modeSet) {
        width = st.width;
        height = st.height;
        format = DisplayFormat(st.bitsPerPixel);
        return;
    }
    const backend::DesktopInfo desktop = backend::GetDesktop();
    width = desktop.width;
    height = desktop.height;
    format = DisplayFormat(desktop.bitsPerPixel);
}

// Covers the surfaces of all DirectDraw objects, not just one. The loop walks the live list, so
// marking a surface must not add or remove entries.
void LoseSurfacesLocked()
{
    for (SurfaceImpl* surface : State().surfaces)
        surface->MarkLostLocked();
}

// ---- Clipper -----------------------------------------------------------------

HRESULT ClipperImpl::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IDirectDrawClipper) {
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        *object = static_cast<IDirectDrawClipper*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Surfaces release their clipper while StateLock is held, so this takes no lock.
ULONG ClipperImpl::Release()
{
    // fetch_sub returns the count before the subtraction, so with 2 references left becomes 1. The
    // result is kept in a local because the member no longer exists after the delete.
    const ULONG left = m_refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT ClipperImpl::GetHWnd(HWND* hwnd)
{
    if (hwnd == nullptr)
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    *hwnd = m_hwnd;
    return DD_OK;
}

// The flags are ignored and the handle is stored unchecked, null included. GetHWnd returns
// whatever was set last.
HRESULT ClipperImpl::SetHWnd(DWORD, HWND hwnd)
{
    std::lock_guard lock(StateLock());
    m_hwnd = hwnd;
    return DD_OK;
}

// ---- DirectDraw object -------------------------------------------------------

DirectDrawImpl::DirectDrawImpl() : m_serial(g_nextSerial.fetch_add(1)) {}

HRESULT DirectDrawImpl::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IDirectDraw) {
        AddRef();
        *object = static_cast<IDirectDraw*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The last release gives the display back (mode and window) as the real object
// does. Surfaces made by this object live on as plain memory until released.
ULONG DirectDrawImpl::Release()
{
    // Taken before the count drops, because the cleanup below changes shared state. The mutex is
    // not a member, so it is still there to be unlocked after the delete.
    std::lock_guard lock(StateLock());
    const ULONG left = m_refs.fetch_sub(1) - 1;
    if (left != 0)
        return left;
    // Does nothing unless this object set a mode. It has to run before the delete, as it reads and
    // writes members.
    RestoreDisplayModeLocked();
    DisplayState& st = State();
    if (m_exclusive) {
        // Otherwise the state would keep a pointer to a deleted object, and SetCooperativeLevel
        // would refuse exclusive mode to every other one.
        st.exclusiveOwner = nullptr;
        m_exclusive = false;
        backend::SetFullScreen(false);
    }
    delete this;
    return 0;
}

HRESULT DirectDrawImpl::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer)
{
    // Aggregation (a non-null outer) is not supported, here or in the other creation functions.
    if (clipper == nullptr || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    // The nothrow form turns a failed allocation into a null pointer and a result code. No AddRef
    // follows: the new object's initial reference goes to the caller.
    auto* made = new (std::nothrow) ClipperImpl;
    *clipper = made;
    return made == nullptr ? DDERR_OUTOFMEMORY : DD_OK;
}

// Checks what is common to all surfaces, then hands over to the primary or the offscreen path
// under one lock. The output is nulled early, so a failure after the first check leaves no stale
// pointer.
HRESULT DirectDrawImpl::CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer)
{
    if (surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC) || outer != nullptr)
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    // Without DDSD_CAPS the field may hold anything, so it is read as zero, which leads to the
    // offscreen path.
    const DWORD caps = (desc->dwFlags & DDSD_CAPS) != 0 ? desc->ddsCaps.dwCaps : 0;
    if ((caps & DDSCAPS_VIDEOMEMORY) != 0 && (caps & DDSCAPS_SYSTEMMEMORY) != 0)
        return DDERR_INVALIDCAPS;
    SurfaceImpl* made = nullptr;
    const HRESULT hr = (caps & DDSCAPS_PRIMARYSURFACE) != 0 ? CreatePrimaryLocked(*desc, made) : CreateOffscreenLocked(*desc, made);
    if (hr == DD_OK)
        *surface = made;
    return hr;
}

// Reads ddsCaps without testing DDSD_CAPS, because CreateSurface comes here only when that flag
// was set.
HRESULT DirectDrawImpl::CreatePrimaryLocked(const DDSURFACEDESC& desc, SurfaceImpl*& made)
{
    const DWORD caps = desc.ddsCaps.dwCaps;
    // The primary always takes the display's size and format, so a caller naming its own is
    // refused rather than ignored.
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0)
        return DDERR_INVALIDPARAMS;
    const bool flipping = (caps & DDSCAPS_FLIP) != 0;
    if (flipping) {
        // A flip chain must state DDSCAPS_COMPLEX and exactly one back buffer; a count of 0 or 2
        // fails.
        if ((caps & DDSCAPS_COMPLEX) == 0 || (desc.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 || desc.dwBackBufferCount != 1)
            return DDERR_INVALIDPARAMS;
    }
    if (!m_levelSet)
        return DDERR_NOCOOPERATIVELEVELSET;
    // A plain primary is allowed in a window, a flipping one only in exclusive mode.
    if (flipping && !m_exclusive)
        return DDERR_NOEXCLUSIVEMODE;
    DisplayState& st = State();
    // One primary for each DirectDraw object: the serial limits the search to this object's
    // surfaces, so a primary of another object does not block it.
    for (SurfaceImpl* s : st.surfaces)
        if (s->IsPrimaryLocked() && s->Creator() == m_serial)
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
    // Placed after the checks, so a request refused for its arguments does not use up a forced
    // failure. With the counter at 2, the next two requests to get this far fail and the third
    // goes on.
    if (st.failCreations > 0) {
        --st.failCreations;
        return DDERR_OUTOFVIDEOMEMORY;
    }
    int width = 0;
    int height = 0;
    PixelFormat format;
    CurrentDisplay(width, height, format);
    // Video memory is the default: unless system memory was requested, the surface reports both
    // video memory bits.
    const DWORD memory = (caps & DDSCAPS_SYSTEMMEMORY) != 0 ? DDSCAPS_SYSTEMMEMORY : (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    DWORD frontCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | memory;
    if (flipping)
        frontCaps |= DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    SurfaceImpl* front = SurfaceImpl::Make(m_serial, frontCaps, width, height, format);
    if (front == nullptr)
        return DDERR_OUTOFMEMORY;
    if (flipping) {
        // Same size, format and memory kind as the front, so the two can change places in a flip.
        // It lacks the primary and visible bits.
        SurfaceImpl* back = SurfaceImpl::Make(m_serial, DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | memory, width, height, format);
        if (back == nullptr) {
            // The front already exists and the caller will not receive it, so it has to be
            // released here or it would leak.
            front->ReleaseLocked();
            return DDERR_OUTOFMEMORY;
        }
        // The back buffer is not returned to the caller; from here on it is reached through the
        // front.
        front->AttachBackBufferLocked(back);
    }
    made = front;
    return DD_OK;
}

HRESULT DirectDrawImpl::CreateOffscreenLocked(const DDSURFACEDESC& desc, SurfaceImpl*& made)
{
    const DWORD caps = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps : 0;
    // These roles belong to flip chains and overlays. A back buffer comes into being together with
    // its primary and not by itself.
    if ((caps & (DDSCAPS_FLIP | DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER | DDSCAPS_OVERLAY)) != 0)
        return DDERR_INVALIDCAPS;
    if ((desc.dwFlags & DDSD_WIDTH) == 0 || (desc.dwFlags & DDSD_HEIGHT) == 0 || desc.dwWidth == 0 || desc.dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    // Large enough for any screen, small enough that sizes never overflow.
    constexpr DWORD kMaxSide = 16384;
    // At the limit, 16384 * 16384 pixels of 4 bytes make 2^30 bytes, which still fits a signed
    // 32-bit int.
    if (desc.dwWidth > kMaxSide || desc.dwHeight > kMaxSide)
        return DDERR_TOOBIGSIZE;
    PixelFormat format;
    // With no format given, the surface takes the display's current one, so copying it to the
    // primary needs no conversion as long as the mode stays.
    if ((desc.dwFlags & DDSD_PIXELFORMAT) != 0) {
        if (desc.ddpfPixelFormat.dwSize != sizeof(DDPIXELFORMAT))
            return DDERR_INVALIDPARAMS;
        if (!FormatFromDesc(desc.ddpfPixelFormat, format))
            return DDERR_INVALIDPIXELFORMAT;
    } else {
        int width = 0;
        int height = 0;
        CurrentDisplay(width, height, format);
    }
    DisplayState& st = State();
    if (st.failCreations > 0) {
        --st.failCreations;
        return DDERR_OUTOFVIDEOMEMORY;
    }
    const DWORD memory = (caps & DDSCAPS_SYSTEMMEMORY) != 0 ? DDSCAPS_SYSTEMMEMORY : (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    // The caller's memory bits are replaced by the resolved ones and the other capabilities kept:
    // a request for DDSCAPS_VIDEOMEMORY alone also gets DDSCAPS_LOCALVIDMEM.
    SurfaceImpl* surface = SurfaceImpl::Make(m_serial, (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) | memory,
                                             static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), format);
    if (surface == nullptr)
        return DDERR_OUTOFMEMORY;
    if ((desc.dwFlags & DDSD_CKSRCBLT) != 0)
        surface->SetColorKeyLocked(desc.ddckCKSrcBlt);
    made = surface;
    return DD_OK;
}

HRESULT DirectDrawImpl::EnumDisplayModes(DWORD, LPDDSURFACEDESC filter, LPVOID context, LPDDENUMMODESCALLBACK callback)
{
    if (callback == nullptr || (filter != nullptr && filter->dwSize != sizeof(DDSURFACEDESC)))
        return DDERR_INVALIDPARAMS;
    // A private copy, so the loop stays valid if the list is replaced while callbacks are running.
    std::vector<ModeSpec> modes;
    {
        std::lock_guard lock(StateLock());
        modes = State().modes;
    }
    // The callback runs without the lock: it may call DirectDraw itself.
    for (const ModeSpec& mode : modes) {
        // Only fields flagged in the filter are compared, each for an exact match. Of the pixel
        // format only the bit count matters, not the masks.
        if (filter != nullptr) {
            if ((filter->dwFlags & DDSD_WIDTH) != 0 && filter->dwWidth != static_cast<DWORD>(mode.width))
                continue;
            if ((filter->dwFlags & DDSD_HEIGHT) != 0 && filter->dwHeight != static_cast<DWORD>(mode.height))
                continue;
            if ((filter->dwFlags & DDSD_PIXELFORMAT) != 0 && filter->ddpfPixelFormat.dwRGBBitCount != static_cast<DWORD>(mode.bitsPerPixel))
                continue;
        }
        // Built anew for each mode, so changes a callback makes to it do not reach the next call.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(DDSURFACEDESC);
        FillModeDesc(desc, mode.width, mode.height, DisplayFormat(mode.bitsPerPixel));
        // Stopping early is not an error; the function still returns DD_OK.
        if (callback(&desc, context) == DDENUMRET_CANCEL)
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawImpl::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps)
{
    if (driverCaps == nullptr && emulationCaps == nullptr)
        return DDERR_INVALIDPARAMS;
    // Both sizes are checked before either structure is written, so a refused call leaves both
    // unchanged.
    if ((driverCaps != nullptr && driverCaps->dwSize != sizeof(DDCAPS)) || (emulationCaps != nullptr && emulationCaps->dwSize != sizeof(DDCAPS)))
        return DDERR_INVALIDPARAMS;
    if (driverCaps != nullptr)
        FillCaps(*driverCaps);
    if (emulationCaps != nullptr)
        FillCaps(*emulationCaps);
    return DD_OK;
}

// Reports the emulated mode if one is set, otherwise the desktop.
HRESULT DirectDrawImpl::GetDisplayMode(LPDDSURFACEDESC desc)
{
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    int width = 0;
    int height = 0;
    PixelFormat format;
    CurrentDisplay(width, height, format);
    FillModeDesc(*desc, width, height, format);
    return DD_OK;
}

// Acts only for an object that has set a mode. Its own flag is cleared even if another object has
// already restored the display; in that case no surfaces are lost a second time.
void DirectDrawImpl::RestoreDisplayModeLocked()
{
    DisplayState& st = State();
    if (!m_setMode)
        return;
    m_setMode = false;
    if (st.modeSet) {
        st.modeSet = false;
        LoseSurfacesLocked();
    }
}

// Returns DD_OK even when there was nothing to restore.
HRESULT DirectDrawImpl::RestoreDisplayMode()
{
    std::lock_guard lock(StateLock());
    RestoreDisplayModeLocked();
    return DD_OK;
}

HRESULT DirectDrawImpl::SetCooperativeLevel(HWND hwnd, DWORD flags)
{
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    // Leaves two valid combinations: NORMAL without the other two, or EXCLUSIVE with FULLSCREEN
    // and a window. So 0x8 and 0x11 pass, while 0x10, 0x9 and 0x19 fail.
    if (normal == exclusive || exclusive != fullScreen || (exclusive && hwnd == nullptr))
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    DisplayState& st = State();
    if (exclusive) {
        // Exclusive mode has one owner at a time. The owner itself may ask again, for instance to
        // name another window.
        if (st.exclusiveOwner != nullptr && st.exclusiveOwner != this)
            return DDERR_EXCLUSIVEMODEALREADYSET;
        st.exclusiveOwner = this;
        // The backend is told only on a real change, so repeating the request does not switch the
        // window again.
        if (!m_exclusive)
            backend::SetFullScreen(true);
        m_exclusive = true;
    } else if (m_exclusive) {
        // Back to a window; the display mode stays until it is restored.
        st.exclusiveOwner = nullptr;
        m_exclusive = false;
        backend::SetFullScreen(false);
    }
    m_levelSet = true;
    st.window = hwnd;
    return DD_OK;
}

// Accepts only an exact entry of the mode list. With the default list 640x480 at 16 bits works,
// while 800x600 gives DDERR_INVALIDMODE.
HRESULT DirectDrawImpl::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    std::lock_guard lock(StateLock());
    DisplayState& st = State();
    if (!m_exclusive)
        return DDERR_NOEXCLUSIVEMODE;
    bool listed = false;
    for (const ModeSpec& mode : st.modes)
        if (static_cast<DWORD>(mode.width) == width && static_cast<DWORD>(mode.height) == height &&
            static_cast<DWORD>(mode.bitsPerPixel) == bitsPerPixel)
            listed = true;
    if (!listed)
        return DDERR_INVALIDMODE;
    // Must be worked out before the assignments below overwrite the old values. The first mode set
    // counts as a change even if it equals the desktop; setting the same mode again does not, and
    // surfaces survive it.
    const bool changed = !st.modeSet || st.width != static_cast<int>(width) || st.height != static_cast<int>(height) ||
                         st.bitsPerPixel != static_cast<int>(bitsPerPixel);
    st.modeSet = true;
    st.width = static_cast<int>(width);
    st.height = static_cast<int>(height);
    st.bitsPerPixel = static_cast<int>(bitsPerPixel);
    m_setMode = true;
    // As on the real system, surfaces made before a mode change are lost.
    if (changed)
        LoseSurfacesLocked();
    return DD_OK;
}

} // namespace platform::ddraw

HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer)
{
    if (directDraw == nullptr)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer != nullptr)
        return DDERR_INVALIDPARAMS;
    // GUID_NULL is treated like a null pointer, as the default device; there is no other to
    // choose.
    if (guid != nullptr && *guid != GUID_NULL)
        return DDERR_INVALIDDIRECTDRAWGUID;
    auto* made = new (std::nothrow) platform::ddraw::DirectDrawImpl;
    if (made == nullptr)
        return DDERR_OUTOFMEMORY;
    *directDraw = made;
    return DD_OK;
}

// ---- Test hooks ----------------------------------------------------------------

namespace testhooks {

// Replaces the list used for enumeration and for checking SetDisplayMode; an empty one brings back
// the defaults. A mode already set stays in force even if the new list lacks it.
void SetDisplayModes(const std::vector<DisplayModeSpec>& modes)
{
    using namespace platform::ddraw;
    std::lock_guard lock(StateLock());
    DisplayState& st = State();
    if (modes.empty()) {
        st.modes = DefaultModes();
        return;
    }
    st.modes.clear();
    for (const DisplayModeSpec& m : modes)
        st.modes.push_back({m.width, m.height, m.bitsPerPixel});
}

// Puts the surfaces into the state a mode change causes, without changing the mode.
void LoseAllSurfaces()
{
    using namespace platform::ddraw;
    std::lock_guard lock(StateLock());
    LoseSurfacesLocked();
}

// Sets the counter rather than adding to it: a later call replaces what was left, and zero or a
// negative number switches the failures off. Primary and offscreen creation share it, and a flip
// chain uses up one count, not two.
void FailSurfaceCreation(int n)
{
    using namespace platform::ddraw;
    std::lock_guard lock(StateLock());
    State().failCreations = n < 0 ? 0 : n;
}

// Sets forceBusy under the lock in the same way, with negative values stored as zero.
void ForceSurfaceBusy(int n)
{
    using namespace platform::ddraw;
    std::lock_guard lock(StateLock());
    State().forceBusy = n < 0 ? 0 : n;
}

// Independent of the busy counter, so both can be set at the same time.
void ForceStillDrawing(int n)
{
    using namespace platform::ddraw;
    std::lock_guard lock(StateLock());
    State().forceStillDrawing = n < 0 ? 0 : n;
}

} // namespace testhooks
