// Surfaces: pixel memory, lock and unlock, device contexts, colour keys,
// clippers, lost state, flipping chains and the blits.
#include "ddraw/DDrawImpl.h"

#include "win32/Gdi.h"

#include <algorithm>
#include <new>

namespace platform::ddraw {

namespace {

// Right and bottom are exclusive and an empty or inverted rectangle fails too: on a 640x480
// surface {0,0,640,480} passes, {0,0,641,480} and {5,5,5,9} do not.
bool Inside(const RECT& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right && r.top < r.bottom;
}

// Rectangles that do not meet give an inverted result, not a zeroed one: {0,0,10,10} with
// {20,0,30,10} gives {20,0,10,10}. Test the result with IsEmpty before using its size.
RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The smallest rectangle around both, so it may cover pixels that neither holds. An empty one must
// count for nothing: otherwise RECT{} joined with {5,5,9,9} would stretch to {0,0,9,9}.
RECT Union(const RECT& a, const RECT& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Same rectangles and manner of copying, whatever the stamps.
bool SameJob(const BlitSpec& a, const BlitSpec& b)
{
    // keepEqualRows is left out: CopyLocked sets it on its working copy, not on the job it
    // remembers.
    return SameRect(a.dest, b.dest) && SameRect(a.clip, b.clip) && SameRect(a.src, b.src) && a.keyed == b.keyed &&
           a.key == b.key && a.mirrorLeftRight == b.mirrorLeftRight && a.mirrorUpDown == b.mirrorUpDown;
}

// A copy pixel for pixel: no stretching, mirroring or key.
bool Straight(const BlitSpec& job)
{
    // Equal sizes matter to CopyLocked, which moves a changed source area to the destination by
    // one fixed offset; a stretched or mirrored copy has no such offset.
    return !job.keyed && !job.mirrorLeftRight && !job.mirrorUpDown &&
           job.dest.right - job.dest.left == job.src.right - job.src.left &&
           job.dest.bottom - job.dest.top == job.src.bottom - job.src.top;
}

// Stamps for every surface's pixels. Guarded by StateLock.
uint64_t g_lastStamp = 0;

} // namespace

// The source pointer is only compared, never followed, so it may outlive its surface. A new
// surface at the same address cannot match by accident, since stamps come from one counter and
// Make gives it a fresh one.
bool SurfaceImpl::CopyMemo::Same(const CopyMemo& o) const
{
    return src == o.src && srcStamp == o.srcStamp && destStamp == o.destStamp && SameJob(job, o.job);
}

void SurfaceImpl::TouchLocked()
{
    TouchLocked(WholeLocked());
}

// Every write to the pixels must end here, with StateLock held. The new stamp makes each
// remembered copy from or onto this surface stale, and tells PresentLocked that the window is
// behind.
void SurfaceImpl::TouchLocked(const RECT& rect)
{
    // Incremented before use, so the first stamp handed out is 1 and no touched surface carries 0.
    m_stamp = ++g_lastStamp;
    // Gathers what changed since CopyLocked last used this surface as the source of a copy to a
    // primary and emptied the area.
    m_changed = Union(m_changed, Intersect(rect, WholeLocked()));
    // The window has a gathering area of its own, because PresentLocked empties it at other
    // moments than CopyLocked empties m_changed.
    if (IsPrimaryLocked())
        m_shown.unshown = Union(m_shown.unshown, Intersect(rect, WholeLocked()));
}

// The caller must hold StateLock, as the stamp counter and the surface list are shared. Pixel
// memory is not allocated here but at the first BitsLocked, so a surface can be made and still
// fail later with DDERR_OUTOFMEMORY.
SurfaceImpl* SurfaceImpl::Make(uint64_t creator, DWORD caps, int width, int height, const PixelFormat& format)
{
    auto* s = new (std::nothrow) SurfaceImpl;
    if (s == nullptr)
        return nullptr;
    s->m_creator = creator;
    s->m_caps = caps;
    s->m_width = width;
    s->m_height = height;
    s->m_format = format;
    s->m_pitch = PitchFor(width, format);
    s->TouchLocked();
    State().surfaces.push_back(s);
    return s;
}

// Runs with StateLock held when reached through Release, and undoes what Make and the setters
// took: the list entry, a device context still out, the clipper reference and the back buffer.
SurfaceImpl::~SurfaceImpl()
{
    auto& list = State().surfaces;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_dc != nullptr)
        DeleteSurfaceDC(m_dc);
    if (m_clipper != nullptr)
        m_clipper->Release();
    if (m_back != nullptr) {
        // The link is cut first, so that the back buffer does not point at a front buffer that is
        // half destroyed. It is then deleted whatever references to it remain.
        m_back->m_front = nullptr;
        delete m_back;
    }
}

HRESULT SurfaceImpl::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    // A successful query adds a reference that the caller has to release; a failed one leaves null
    // in the out pointer.
    if (riid == IID_IDirectDrawSurface) {
        AddRef();
        *object = static_cast<IDirectDrawSurface*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG SurfaceImpl::Release()
{
    // The last release changes the shared surface list, hence the lock. Code that already holds it
    // calls ReleaseLocked.
    std::lock_guard lock(StateLock());
    return ReleaseLocked();
}

// A back buffer belongs to its front buffer: it goes with the front buffer,
// whatever its own count says, and never before.
ULONG SurfaceImpl::ReleaseLocked()
{
    ULONG n = m_refs.load();
    // A back buffer stays alive at a count of zero, so a surplus release can reach it; without
    // this test the unsigned count would wrap round.
    if (n == 0)
        return 0;
    n = m_refs.fetch_sub(1) - 1;
    if (n == 0 && m_front == nullptr)
        delete this;
    // Returns the local copy, because the object may be gone by now.
    return n;
}

void SurfaceImpl::AttachBackBufferLocked(SurfaceImpl* back)
{
    // The front buffer owns the back buffer and its destructor deletes it; m_front is only a link
    // back. An earlier back buffer is not freed here, so the chain is to be linked once.
    m_back = back;
    back->m_front = this;
}

void SurfaceImpl::SetColorKeyLocked(const DDCOLORKEY& key)
{
    // No new stamp is needed: the pixels stay as they are, and a different key shows in the
    // BlitSpec that CopyMemo compares.
    m_hasKey = true;
    m_key = key;
}

// Allocates at the first call and returns the same memory afterwards. The trailing parentheses
// zero it, so a new surface starts with all bytes 0. After a failure it returns null, and the next
// call tries again.
BYTE* SurfaceImpl::BitsLocked() const
{
    if (!m_bits)
        m_bits.reset(new (std::nothrow) BYTE[static_cast<size_t>(m_pitch) * static_cast<size_t>(m_height)]());
    return m_bits.get();
}

// May allocate, through BitsLocked, and then bits can be null. The blits are spared that test
// because CheckUsableLocked has already made sure of the memory.
PixelView SurfaceImpl::ViewLocked() const
{
    return PixelView{BitsLocked(), m_pitch, m_width, m_height, m_format};
}

void SurfaceImpl::DescribeLocked(DDSURFACEDESC& desc) const
{
    // The caller's dwSize is kept across the reset; everything else it had put into the record is
    // lost. lpSurface stays null here, and Lock fills it in afterwards.
    const DWORD size = desc.dwSize;
    desc = DDSURFACEDESC{};
    desc.dwSize = size;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(m_width);
    desc.dwHeight = static_cast<DWORD>(m_height);
    desc.lPitch = m_pitch;
    if (m_back != nullptr) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
    }
    if (m_hasKey) {
        desc.dwFlags |= DDSD_CKSRCBLT;
        desc.ddckCKSrcBlt = m_key;
    }
    FormatToDesc(m_format, desc.ddpfPixelFormat);
    desc.ddsCaps.dwCaps = m_caps;
}

// The gate before each access to the pixels. The order decides which error wins: lost, then
// locked, then a forced failure, then lack of memory. Both surfaces are tested, so a copy cannot
// start with only one of them usable.
HRESULT SurfaceImpl::CheckUsableLocked(const SurfaceImpl* other, bool busyApplies, bool stillDrawingApplies)
{
    if (m_lost || (other != nullptr && other->m_lost))
        return DDERR_SURFACELOST;
    if (m_locked || (other != nullptr && other->m_locked))
        return DDERR_SURFACEBUSY;
    DisplayState& st = State();
    // Each forced failure is used up by one call: with forceBusy at 2 the next two calls that get
    // this far fail and the third goes on. A lost or locked surface returns earlier and leaves the
    // count alone.
    if (busyApplies && st.forceBusy > 0) {
        --st.forceBusy;
        return DDERR_SURFACEBUSY;
    }
    if (stillDrawingApplies && st.forceStillDrawing > 0) {
        --st.forceStillDrawing;
        return DDERR_WASSTILLDRAWING;
    }
    // Allocates the memory of both surfaces now, so that callers can use the views after DD_OK
    // without testing for null.
    if (BitsLocked() == nullptr || (other != nullptr && other->BitsLocked() == nullptr))
        return DDERR_OUTOFMEMORY;
    return DD_OK;
}

// ---- Lock and device contexts ------------------------------------------------

HRESULT SurfaceImpl::Lock(LPCRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE)
{
    // The caller sets dwSize before the call; a record of another size is refused before anything
    // is written to it.
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    const RECT r = rect != nullptr ? *rect : WholeLocked();
    if (!Inside(r, m_width, m_height))
        return DDERR_INVALIDRECT;
    const HRESULT hr = CheckUsableLocked(nullptr, true, false);
    if (hr != DD_OK)
        return hr;
    // From here until Unlock a second Lock, GetDC, Flip or blit that involves this surface gets
    // DDERR_SURFACEBUSY from CheckUsableLocked.
    m_locked = true;
    // Remembered for Unlock, which gives no new stamp after a read-only lock, so remembered copies
    // stay good.
    m_lockWrites = (flags & DDLOCK_READONLY) == 0;
    DescribeLocked(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // The pointer is to the rectangle's first pixel, although the width and height described are
    // those of the whole surface. With a pitch of 1280, 16-bit pixels, left 10 and top 2 it lies 2
    // * 1280 + 10 * 2 = 2580 bytes in.
    desc->lpSurface = BitsLocked() + static_cast<ptrdiff_t>(r.top) * m_pitch + static_cast<ptrdiff_t>(r.left) * m_format.BytesPerPixel();
    return DD_OK;
}

HRESULT SurfaceImpl::Unlock(LPVOID)
{
    std::lock_guard lock(StateLock());
    // GetDC also sets m_locked, so m_dc is tested as well: a surface whose device context is out
    // is freed only by ReleaseDC.
    if (!m_locked || m_dc != nullptr)
        return DDERR_NOTLOCKED;
    m_locked = false;
    // The whole surface, not only the rectangle locked: a writer through the
    // pointer may reach past the rectangle's edges, and no later copy may
    // miss what it wrote.
    if (m_lockWrites)
        TouchLocked();
    // A surface lost while it was locked is still unlocked and stamped; only the presentation is
    // left out.
    if (m_lost)
        return DDERR_SURFACELOST;
    if (IsPrimaryLocked())
        PresentLocked();
    return DD_OK;
}

HRESULT SurfaceImpl::GetDC(HDC* dc)
{
    if (dc == nullptr)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    std::lock_guard lock(StateLock());
    const HRESULT hr = CheckUsableLocked(nullptr, true, false);
    if (hr != DD_OK)
        return hr;
    const SurfacePixels pixels{BitsLocked(), m_pitch, m_width, m_height, m_format.bitsPerPixel,
                               m_format.redMask, m_format.greenMask, m_format.blueMask};
    // If this fails nothing has been marked yet, so the surface stays unlocked and usable.
    HDC made = CreateSurfaceDC(pixels);
    if (made == nullptr)
        return DDERR_CANTCREATEDC;
    // The surface counts as locked while its device context is out.
    m_locked = true;
    m_dc = made;
    *dc = made;
    return DD_OK;
}

HRESULT SurfaceImpl::ReleaseDC(HDC dc)
{
    std::lock_guard lock(StateLock());
    if (m_dc == nullptr)
        return DDERR_NOTLOCKED;
    // A wrong handle changes nothing: the right device context stays out and the surface stays
    // locked.
    if (dc != m_dc)
        return DDERR_INVALIDPARAMS;
    DeleteSurfaceDC(m_dc);
    m_dc = nullptr;
    m_locked = false;
    // What was drawn through the device context is not tracked, so the whole surface counts as
    // written.
    TouchLocked();
    if (m_lost)
        return DDERR_SURFACELOST;
    if (IsPrimaryLocked())
        PresentLocked();
    return DD_OK;
}

// ---- Descriptions, keys, clippers, attachments -------------------------------

HRESULT SurfaceImpl::GetCaps(LPDDSCAPS caps)
{
    if (caps == nullptr)
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    caps->dwCaps = m_caps;
    return DD_OK;
}

HRESULT SurfaceImpl::GetPixelFormat(LPDDPIXELFORMAT format)
{
    if (format == nullptr || format->dwSize != sizeof(DDPIXELFORMAT))
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    FormatToDesc(m_format, *format);
    return DD_OK;
}

HRESULT SurfaceImpl::GetSurfaceDesc(LPDDSURFACEDESC desc)
{
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC))
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    DescribeLocked(*desc);
    return DD_OK;
}

HRESULT SurfaceImpl::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if ((flags & (DDCKEY_DESTBLT | DDCKEY_DESTOVERLAY | DDCKEY_SRCOVERLAY)) != 0)
        return DDERR_UNSUPPORTED;
    if ((flags & DDCKEY_SRCBLT) == 0)
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    // A null key takes the colour key away; a keyed blit from this surface then fails with
    // DDERR_NOCOLORKEY unless Blt is given a key of its own.
    if (key == nullptr) {
        m_hasKey = false;
        m_key = DDCOLORKEY{};
    } else {
        SetColorKeyLocked(*key);
    }
    return DD_OK;
}

HRESULT SurfaceImpl::GetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (key == nullptr)
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    if ((flags & DDCKEY_SRCBLT) == 0 || !m_hasKey)
        return DDERR_NOCOLORKEY;
    *key = m_key;
    return DD_OK;
}

HRESULT SurfaceImpl::SetClipper(LPDIRECTDRAWCLIPPER clipper)
{
    ClipperImpl* mine = nullptr;
    if (clipper != nullptr) {
        // Only this implementation's own clipper class can be attached, because the surface later
        // calls its WindowLocked.
        mine = dynamic_cast<ClipperImpl*>(clipper);
        if (mine == nullptr)
            return DDERR_INVALIDOBJECT;
    }
    std::lock_guard lock(StateLock());
    if (mine == nullptr && m_clipper == nullptr)
        return DDERR_NOCLIPPERATTACHED;
    if (mine == m_clipper)
        return DD_OK;
    // The surface keeps one reference to its clipper, given back when the clipper is replaced or
    // the surface destroyed.
    if (mine != nullptr)
        mine->AddRef();
    if (m_clipper != nullptr)
        m_clipper->Release();
    m_clipper = mine;
    return DD_OK;
}

HRESULT SurfaceImpl::GetClipper(LPDIRECTDRAWCLIPPER* clipper)
{
    if (clipper == nullptr)
        return DDERR_INVALIDPARAMS;
    std::lock_guard lock(StateLock());
    *clipper = m_clipper;
    if (m_clipper == nullptr)
        return DDERR_NOCLIPPERATTACHED;
    m_clipper->AddRef();
    return DD_OK;
}

HRESULT SurfaceImpl::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface)
{
    if (caps == nullptr || surface == nullptr)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    std::lock_guard lock(StateLock());
    // Every capability asked for must be present, and others may be too. A request of 0 therefore
    // matches whatever back buffer there is.
    if (m_back == nullptr || (m_back->m_caps & caps->dwCaps) != caps->dwCaps)
        return DDERR_NOTFOUND;
    m_back->AddRef();
    *surface = m_back;
    return DD_OK;
}

HRESULT SurfaceImpl::IsLost()
{
    std::lock_guard lock(StateLock());
    return m_lost ? DDERR_SURFACELOST : DD_OK;
}

// The memory stays, so the contents survive; a flipping chain comes back whole.
HRESULT SurfaceImpl::Restore()
{
    std::lock_guard lock(StateLock());
    m_lost = false;
    // New stamps although the contents survive, so that later copies and presentations are done
    // afresh and not skipped as already done.
    TouchLocked();
    if (m_back != nullptr) {
        m_back->m_lost = false;
        m_back->TouchLocked();
    }
    return DD_OK;
}

// ---- Flip and blits ----------------------------------------------------------

HRESULT SurfaceImpl::Flip(LPDIRECTDRAWSURFACE target, DWORD)
{
    std::lock_guard lock(StateLock());
    if (m_back == nullptr)
        return DDERR_NOTFLIPPABLE;
    if (target != nullptr && target != static_cast<IDirectDrawSurface*>(m_back))
        return DDERR_INVALIDPARAMS;
    // Of the two forced failures only the still-drawing one applies to a flip. The back buffer is
    // checked along with the front, so neither page may be locked or lost.
    const HRESULT hr = CheckUsableLocked(m_back, false, true);
    if (hr != DD_OK)
        return hr;
    // The pages exchange their memory: what was drawn into the back buffer is
    // now shown, and the back buffer holds the page shown before.
    std::swap(m_bits, m_back->m_bits);
    // Only the memory changed hands; pitch, size and format stayed, so both pages must agree in
    // them. Both need new stamps, since each surface now holds other pixels than its old stamp
    // stood for.
    TouchLocked();
    m_back->TouchLocked();
    PresentLocked();
    return DD_OK;
}

HRESULT SurfaceImpl::Blt(LPCRECT destRect, LPDIRECTDRAWSURFACE srcSurface, LPCRECT srcRect, DWORD flags, LPDDBLTFX fx)
{
    const bool fill = (flags & DDBLT_COLORFILL) != 0;
    const bool effects = (flags & DDBLT_DDFX) != 0;
    const bool keyOverride = (flags & DDBLT_KEYSRCOVERRIDE) != 0;
    // fx is checked once here for the three flags that make the code below read from it.
    if ((fill || effects || keyOverride) && (fx == nullptr || fx->dwSize != sizeof(DDBLTFX)))
        return DDERR_INVALIDPARAMS;
    if ((flags & (DDBLT_KEYDEST | DDBLT_KEYDESTOVERRIDE | DDBLT_ROP | DDBLT_DDROPS | DDBLT_ROTATIONANGLE)) != 0)
        return DDERR_UNSUPPORTED;
    SurfaceImpl* src = nullptr;
    if (!fill) {
        if (srcSurface == nullptr)
            return DDERR_INVALIDPARAMS;
        src = dynamic_cast<SurfaceImpl*>(srcSurface);
        if (src == nullptr)
            return DDERR_INVALIDOBJECT;
    }

    std::lock_guard lock(StateLock());
    const RECT dest = destRect != nullptr ? *destRect : WholeLocked();
    if (IsEmpty(dest))
        return DDERR_INVALIDRECT;
    RECT sourceRect{};
    if (src != nullptr) {
        sourceRect = srcRect != nullptr ? *srcRect : src->WholeLocked();
        // The source must lie fully within its surface, while the destination may hang over the
        // edges and is clipped below.
        if (!Inside(sourceRect, src->m_width, src->m_height))
            return DDERR_INVALIDRECT;
        if (!CanBlit(m_format, src->m_format))
            return DDERR_INVALIDPIXELFORMAT;
        if ((flags & DDBLT_KEYSRC) != 0 && !keyOverride && !src->m_hasKey)
            return DDERR_NOCOLORKEY;
    }
    const HRESULT hr = CheckUsableLocked(src == this ? nullptr : src, true, true);
    if (hr != DD_OK)
        return hr;

    // The destination rectangle itself stays whole, so that clipping does not change the scale:
    // dest {-10,0,90,50} keeps its width of 100 and only the clip becomes {0,0,90,50}.
    RECT clip = Intersect(dest, WholeLocked());
    // The primary is addressed in screen coordinates, so the clipper window's client area is moved
    // there before it limits the drawing.
    if (IsPrimaryLocked() && m_clipper != nullptr && m_clipper->WindowLocked() != nullptr) {
        RECT client{};
        if (ClientRectOnScreen(m_clipper->WindowLocked(), client))
            clip = Intersect(clip, client);
    }

    if (fill) {
        if (!IsEmpty(clip)) {
            FillPixels(ViewLocked(), clip, fx->dwFillColor);
            // Only the clipped part was written, so only that part has to be copied on or shown
            // again.
            TouchLocked(clip);
        }
    } else {
        BlitSpec job;
        job.dest = dest;
        job.clip = clip;
        job.src = sourceRect;
        if (keyOverride) {
            job.keyed = true;
            // Only the low end of the key range is used: a single pixel value is transparent, not
            // a range.
            job.key = fx->ddckSrcColorkey.dwColorSpaceLowValue;
        } else if ((flags & DDBLT_KEYSRC) != 0) {
            job.keyed = true;
            job.key = src->m_key.dwColorSpaceLowValue;
        }
        if (effects) {
            job.mirrorLeftRight = (fx->dwDDFX & DDBLTFX_MIRRORLEFTRIGHT) != 0;
            job.mirrorUpDown = (fx->dwDDFX & DDBLTFX_MIRRORUPDOWN) != 0;
        }
        if (!IsEmpty(clip))
            CopyLocked(*src, job);
    }
    // Called even if nothing was written. PresentLocked returns early when the window still shows
    // this stamp, and otherwise brings the window up to date.
    if (IsPrimaryLocked())
        PresentLocked();
    return DD_OK;
}

// A copy from another surface. Done again with neither surface written since,
// it would write the very pixels it wrote before (a keyed or mirrored copy as
// much as a plain one), so it is left out: the frame copied unchanged to the
// primary surface at every tick costs nothing then.
void SurfaceImpl::CopyLocked(const SurfaceImpl& src, const BlitSpec& job)
{
    CopyMemo memo{&src, src.m_stamp, m_stamp, job};
    // A copy within one surface is never skipped, because it changes its own source.
    if (&src != this && memo.Same(m_lastCopy))
        return;
    // The primary surface is shown after every change: a frame drawn again
    // the same way leaves it, and what the window shows, as it was.
    BlitSpec copy = job;
    copy.keepEqualRows = IsPrimaryLocked() && &src != this;
    if (copy.keepEqualRows) {
        // The same straight copy as last time onto a primary untouched since:
        // outside what the source changed in between the two already agree.
        // (The pointer drawn into a still frame and taken out again leaves
        // only its own few rows to compare.)
        if (m_lastCopy.src == &src && m_lastCopy.destStamp == m_stamp && src.m_changedSince == m_lastCopy.srcStamp &&
            SameJob(job, m_lastCopy.job) && Straight(job)) {
            // m_changed covers what was written to the source since the stamp in m_changedSince,
            // and the test above makes sure that this is the stamp last copied from.
            RECT changed = src.m_changed;
            // Moves the changed area from source to destination coordinates. A copy from
            // {0,0,320,200} to a destination at 100,50 turns {10,20,30,40} into {110,70,130,90}.
            const LONG dx = job.dest.left - job.src.left;
            const LONG dy = job.dest.top - job.src.top;
            changed = RECT{changed.left + dx, changed.top + dy, changed.right + dx, changed.bottom + dy};
            copy.clip = Intersect(job.clip, changed);
        }
        // Starts a new gathering from the present stamp. Should a copy to another primary do this
        // in between, m_changedSince no longer equals the older srcStamp and that copy is done in
        // full.
        src.m_changed = RECT{};
        src.m_changedSince = src.m_stamp;
    }
    // Only the rows the copy really wrote are new on this surface (and new
    // in the window, for a primary).
    RECT written{};
    // The clip can be empty when the source changed only outside the part copied. If nothing is
    // written the stamp stays, and PresentLocked can leave the window alone.
    if (!IsEmpty(copy.clip) && BlitPixels(ViewLocked(), src.ViewLocked(), copy, &written))
        TouchLocked(written);
    // Read again after the touch, so the memo holds the destination as this copy left it. With the
    // source at 7 and the destination going from 5 to 8, the same copy is skipped as long as they
    // stay at 7 and 8.
    memo.destStamp = m_stamp;
    m_lastCopy = memo;
}

// No clipping, as on the real system: the rectangle must fit the destination.
HRESULT SurfaceImpl::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE srcSurface, LPCRECT srcRect, DWORD flags)
{
    if (srcSurface == nullptr)
        return DDERR_INVALIDPARAMS;
    if ((flags & DDBLTFAST_DESTCOLORKEY) != 0)
        return DDERR_UNSUPPORTED;
    auto* src = dynamic_cast<SurfaceImpl*>(srcSurface);
    if (src == nullptr)
        return DDERR_INVALIDOBJECT;

    std::lock_guard lock(StateLock());
    const RECT sourceRect = srcRect != nullptr ? *srcRect : src->WholeLocked();
    if (!Inside(sourceRect, src->m_width, src->m_height))
        return DDERR_INVALIDRECT;
    // Summed in 64 bits because x and y are unsigned: a caller's -1 arrives as 4294967295, and
    // with a width of 10 gives 4294967305, which is refused. In 32 bits it would wrap to 9 and
    // pass.
    const int64_t right = static_cast<int64_t>(x) + (sourceRect.right - sourceRect.left);
    const int64_t bottom = static_cast<int64_t>(y) + (sourceRect.bottom - sourceRect.top);
    if (right > m_width || bottom > m_height)
        return DDERR_INVALIDRECT;
    if (!CanBlit(m_format, src->m_format))
        return DDERR_INVALIDPIXELFORMAT;
    const bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyed && !src->m_hasKey)
        return DDERR_NOCOLORKEY;
    const HRESULT hr = CheckUsableLocked(src == this ? nullptr : src, true, true);
    if (hr != DD_OK)
        return hr;

    BlitSpec job;
    job.dest = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    job.clip = job.dest;
    job.src = sourceRect;
    job.keyed = keyed;
    job.key = src->m_key.dwColorSpaceLowValue;
    // Goes straight to BlitPixels, without the memo that Blt uses, so the copy is made every time.
    BlitPixels(ViewLocked(), src->ViewLocked(), job);
    // The whole rectangle counts as written, even where the key left pixels out. The new stamp
    // also makes a copy remembered by Blt onto this surface stale.
    TouchLocked(job.dest);
    if (IsPrimaryLocked())
        PresentLocked();
    return DD_OK;
}

} // namespace platform::ddraw
