/*
 * Picks a frame of a cell animation and draws it into locked memory or onto a display surface.
 * PrepareFrame takes a demand on the resource, resolves sequence and frame to an entry and stores
 * it in m_pFrameEntry; GetCachedFrameInfo decodes it, a routine for the bit depth draws it, and
 * the render method clears the entry and returns the demand. SaveBackground leaves entry and
 * demand in place for the next draw. Surface draws are composed on a scratch surface and then
 * blitted with the colour key. Size and centre queries leave the stored entry alone.
 */
#include "video/DkVidImage.h"

#include "frame/DkAssert.h"
#include "frame/DkCpuInfo.h"
#include "resource/DkDimm.h"
#include "frame/DkEngineScreen.h"
#include "video/DkVidPoly.h"
#include "video/DkVidSoftBlt.h"
#include "video/DkVideo.h"
#include "frame/Dravek.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The resource type of cell animations.
constexpr uint16_t kCellResourceType = 1000;

// "Translucent Shadows" of "Program Options"; the game sets it from its
// options (default on).
std::atomic<BOOL> g_translucentShadows{TRUE};

// Without an application object the answer is false, so surface calls then repeat up to their
// normal bound.
BOOL ShuttingDown()
{
    return g_pDravek != nullptr && g_pDravek->m_shuttingDown.load() != 0;
}

// A surface call repeats while the surface is lost (after the display mode
// restored it) or still drawing; a fast blit stops repeating when the frame
// shuts down. Bounded all the same, so that a surface that stays lost cannot
// hang the draw step.
template <class TCall>
BOOL RepeatSurfaceCall(CDisplay* display, BOOL bStopOnShutDown, TCall call)
{
    // Starting from "still drawing" makes the answer false unless a call really returned DD_OK.
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        hr = call();
        // A lost surface does not end the loop: the mode gets the chance to restore it and the
        // next pass tries again. Without a current display mode the call is simply repeated.
        if (hr == DDERR_SURFACELOST) {
            CDisplayMode* mode = display != nullptr ? display->GetCurrentDisplayMode() : nullptr;
            if (mode != nullptr)
                mode->CheckSurfaceLost(hr);
        } else if (hr != DDERR_WASSTILLDRAWING) {
            break;
        }
        // Checked after the call, so at least one attempt is made even during shutdown, and a call
        // that succeeded has already left the loop.
        if (bStopOnShutDown && ShuttingDown())
            break;
    }
    return hr == DD_OK;
}

// Copies srcRect unscaled to (x, y). Negative positions are refused because the blitter takes
// DWORD coordinates: -1 would turn into 4294967295. Callers therefore clip first and pass the
// clipped corner.
BOOL FastCopy(CDisplay* display, LPDIRECTDRAWSURFACE dest, LONG x, LONG y, LPDIRECTDRAWSURFACE src,
              const RECT& srcRect, DWORD dwExtraFlags = 0)
{
    if (display == nullptr || dest == nullptr || src == nullptr || x < 0 || y < 0)
        return FALSE;
    return RepeatSurfaceCall(display, TRUE, [&] {
        return display->m_softwareBlitter.BltFast(dest, static_cast<DWORD>(x), static_cast<DWORD>(y), src, &srcRect,
                                                  DDBLTFAST_WAIT | dwExtraFlags);
    });
}

// Copies srcRect into destRect, flipped as the mirror flags say. Unlike FastCopy it goes on
// repeating during shutdown, and it leaves the coordinates unchecked, so callers must clip both
// rectangles to the same size.
BOOL MirrorCopy(CDisplay* display, LPDIRECTDRAWSURFACE dest, const RECT& destRect, LPDIRECTDRAWSURFACE src,
                const RECT& srcRect, DWORD dwFlags, DWORD dwExtraFlags)
{
    if (display == nullptr || dest == nullptr || src == nullptr)
        return FALSE;
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    // DirectDraw checks dwSize to recognise the structure, so it must be set after the memset.
    fx.dwSize = sizeof(fx);
    if ((dwFlags & CellFlagMirrorX) != 0)
        fx.dwDDFX |= DDBLTFX_MIRRORLEFTRIGHT;
    if ((dwFlags & CellFlagMirrorY) != 0)
        fx.dwDDFX |= DDBLTFX_MIRRORUPDOWN;
    return RepeatSurfaceCall(display, FALSE, [&] {
        return display->m_softwareBlitter.Blt(dest, &destRect, src, &srcRect,
                                              DDBLT_DDFX | DDBLT_WAIT | dwExtraFlags, &fx);
    });
}

// Every depth other than 24 and 32 counts as 16 bits, in line with the default branches of the
// render methods.
int BytesPerPixel(int depth) { return depth == 24 ? 3 : depth == 32 ? 4 : 2; }

// The factory may make another class for the type (a test's); the cell
// holder keeps only cell animations.
BOOL IsCellAnimation(CResource* pResource)
{
    return dynamic_cast<CBamResource*>(pResource) != nullptr;
}

} // namespace

// ---- Construction ------------------------------------------------------------------------

CCellImage::CCellImage()
    : m_frame(0),
      m_sequence(0),
      m_looping(TRUE),
      m_customPalette(FALSE),
      m_pFrameEntry(nullptr),
      m_drawShadow(1),
      m_pfnDrawTranslucent(nullptr),
      m_pfnDrawLighten(nullptr),
      m_pfnBufferTranslucent(nullptr),
      m_pfnBufferLighten(nullptr),
      m_pfnBufferTranslucentAt(nullptr),
      m_pDisplay(nullptr)
{
    // Replaces the null routine pointers of the initialiser list; the 16-bit render paths call
    // through them without a null test.
    ChooseCallbacks();
}

// Delegating first means that the members and routine pointers are complete before a resource is
// bound.
CCellImage::CCellImage(const CResourceName& name)
    : CCellImage()
{
    SetResource(name);
}

// The effect colours are heap objects owned by this image, and the resource reference is held by
// name, so both have to be given up here.
CCellImage::~CCellImage()
{
    ClearAllRangeEffects();
    ReleaseResource();
}

// Selects the 16-bit blending routines once per object; 24 and 32 bits have no such choice. It may
// run in the constructor because only pointers are stored: a pointer to a virtual member is
// resolved when it is called, by which time the subclass exists.
void CCellImage::ChooseCallbacks()
{
    if (GetSystemInfo().m_cpuInfo.HasMmx()) {
        m_pfnDrawTranslucent = &CCellImage::DrawTranslucent16Mmx;
        m_pfnDrawLighten = &CCellImage::DrawLighten16Mmx;
        m_pfnBufferTranslucent = &CCellImage::BufferTranslucent16Mmx;
        m_pfnBufferLighten = &CCellImage::BufferLighten16Mmx;
        m_pfnBufferTranslucentAt = &CCellImage::BufferTranslucentAt16Mmx;
    } else {
        // Pointers to the virtual slots: a subclass's override takes effect.
        m_pfnDrawTranslucent = &CCellImage::DrawTranslucent16;
        m_pfnDrawLighten = &CCellImage::DrawLighten16;
        m_pfnBufferTranslucent = &CCellImage::BufferTranslucent16;
        m_pfnBufferLighten = &CCellImage::BufferLighten16;
        m_pfnBufferTranslucentAt = &CCellImage::BufferTranslucentAt16;
    }
}

// Rebinds the holder through the common binding function, which is handed the old object, the name
// and the request mark. The static_cast relies on IsCellAnimation being passed along as the test
// for acceptable objects.
void CCellResourceHolder::SetResRef(const CResourceName& name, BOOL request)
{
    m_pResource = static_cast<CBamResource*>(
        BindResourceByName(m_pResource, m_name, m_requested, kCellResourceType, name, request, &IsCellAnimation));
}

// Cancels the outstanding request and clears the mark, so that a second call does nothing. Object
// and name stay bound.
void CCellResourceHolder::Release()
{
    if (m_pResource == nullptr || !m_requested)
        return;
    m_pResource->CancelRequest();
    m_requested = FALSE;
}

// Binding the empty name drops the named object without requesting a new one. The frame entry must
// go too, since it points into the data of the object just given up.
void CCellImage::ReleaseResource()
{
    m_resource.SetResRef(CResourceName(), FALSE);
    // An object set without a name is only forgotten.
    m_resource.m_pResource = nullptr;
    m_pFrameEntry = nullptr;
}

void CCellImage::SetResource(const CResourceName& name)
{
    // The frame prepared from the old object goes with it.
    if (!(name == m_resource.m_name))
        m_pFrameEntry = nullptr;
    // TRUE asks for a background load at once, so the data may already be there when the first
    // draw demands it.
    m_resource.SetResRef(name, TRUE);
}

// A display set on the image itself wins over the application's; null when there is neither, which
// FastCopy and MirrorCopy answer with FALSE.
CDisplay* CCellImage::GetDisplay() const
{
    if (m_pDisplay != nullptr)
        return m_pDisplay;
    return g_pDravek != nullptr ? &g_pDravek->m_display : nullptr;
}

// Looks in three places, in this order: the image's own display, the video mode of the current
// screen, the application's display. The result can be null, and most callers here test for that.
CDisplayMode* CCellImage::GetDisplayMode() const
{
    if (m_pDisplay != nullptr)
        return m_pDisplay->GetCurrentDisplayMode();
    if (g_pDravek == nullptr)
        return nullptr;
    CEngineScreen* screen = g_pDravek->GetCurrentScreen();
    if (screen != nullptr && screen->m_videoMode != nullptr)
        return screen->m_videoMode;
    return g_pDravek->m_display.GetCurrentDisplayMode();
}

// Falls back to 16 without a display mode, which leads the render methods into their default
// branch.
int CCellImage::GetBitDepth() const
{
    CDisplayMode* mode = GetDisplayMode();
    if (mode != nullptr)
        return mode->GetBitDepth();
    return 16;
}

// One switch for all images of the process; it is atomic, so it can be set from another thread
// than the one that draws.
BOOL CCellImage::TranslucentShadowsOn() { return g_translucentShadows.load(); }

void CCellImage::SetTranslucentShadows(BOOL bOn) { g_translucentShadows.store(bOn ? TRUE : FALSE); }

// ---- Demands -----------------------------------------------------------------------------

BOOL CCellImage::DemandResource(BOOL bKeepDemand)
{
    // With bKeepDemand the caller already holds a demand, so none is taken and the answer only
    // says whether the data is parsed. Otherwise success leaves one demand counted, which
    // ReleaseDemand must return with the same bKeepDemand; after FALSE nothing is owed.
    CBamResource* resource = m_resource.m_pResource;
    if (resource == nullptr)
        return FALSE;
    if (bKeepDemand)
        return resource->m_bParsed;
    if (resource->Demand() == nullptr) {
        // A failed demand still counts; give it back.
        resource->Release();
        return FALSE;
    }
    return TRUE;
}

// Counterpart of DemandResource. Passing a different bKeepDemand than at the demand would leave a
// demand counted or return one that belongs to the caller.
void CCellImage::ReleaseDemand(BOOL bKeepDemand)
{
    if (!bKeepDemand && m_resource.m_pResource != nullptr)
        m_resource.m_pResource->Release();
}

// ---- Frame selection ---------------------------------------------------------------------

int CCellImage::NormalizeFrame(int nFrame, int nCount, BOOL bLooping)
{
    // Past the end: with 5 frames, frame 7 becomes 7 % 5 = 2 when looping and the last frame, 4,
    // when not. An empty sequence gives 0, which also avoids a division by zero.
    if (nFrame >= nCount) {
        if (nCount <= 0)
            return 0;
        return bLooping ? nFrame % nCount : nCount - 1;
    }
    if (nFrame < 0) {
        if (!bLooping || nCount < 1)
            return 0;
        // C++ keeps the sign of the dividend in %, so with 5 frames -7 gives 5 + (-2) = 3. A
        // multiple such as -5 gives 5 + 0 = 5, one past the end, and is therefore turned into 0.
        const int wrapped = nCount + nFrame % nCount;
        return wrapped == nCount ? 0 : wrapped;
    }
    return nFrame;
}

// Resolves sequence and frame number to a frame entry without changing the image; the numbers
// really used go to the optional out parameters. Null when the resource is not parsed or the frame
// cannot be reached. The caller must hold a demand while it uses the entry.
const BYTE* CCellImage::SelectFrameEntry(uint16_t nSequence, int16_t nFrame, uint16_t* pSequenceOut,
                                         int16_t* pFrameOut) const
{
    const CBamResource* resource = m_resource.m_pResource;
    if (resource == nullptr || !resource->m_bParsed)
        return nullptr;
    // A sequence number beyond the resource shows sequence 0 instead of failing.
    if (nSequence >= resource->GetCycleCount())
        nSequence = 0;
    const BYTE* cycle = resource->GetCycleEntry(nSequence);
    if (cycle == nullptr)
        return nullptr;
    // A cycle entry holds its frame count at offset 0 and the index of its first lookup element at
    // offset 2. With 5 frames starting at index 40, looping frame 7 is normalised to 2, and lookup
    // element 42 supplies the frame number.
    const int count = platform::ReadLE16s(cycle);
    const uint32_t first = platform::ReadLE16(cycle + 2);
    const int frame = NormalizeFrame(nFrame, count, m_looping);
    const int32_t frameNumber = resource->GetLookupFrame(first + static_cast<uint32_t>(frame));
    if (frameNumber < 0)
        return nullptr;
    const BYTE* entry = resource->GetFrameEntry(static_cast<uint32_t>(frameNumber));
    // An entry is accepted only if its pixel data can be reached as well. ReadFrameEntryAt does
    // not ask for this, so it can report the size of a frame that cannot be drawn.
    if (entry == nullptr || resource->GetFrameData(entry) == nullptr)
        return nullptr;
    if (pSequenceOut != nullptr)
        *pSequenceOut = nSequence;
    if (pFrameOut != nullptr)
        *pFrameOut = static_cast<int16_t>(frame);
    return entry;
}

// On success the demand stays held and m_pFrameEntry is set; the render methods undo both. On
// failure the demand has already been returned, so a caller may leave at once without releasing
// anything.
BOOL CCellImage::PrepareFrame(BOOL bKeepDemand)
{
    if (m_resource.m_pResource == nullptr)
        return FALSE;
    if (!DemandResource(bKeepDemand))
        return FALSE;
    uint16_t sequence = 0;
    int16_t frame = 0;
    const BYTE* entry = SelectFrameEntry(m_sequence, m_frame, &sequence, &frame);
    if (entry == nullptr) {
        m_pFrameEntry = nullptr;
        ReleaseDemand(bKeepDemand);
        return FALSE;
    }
    // The normalised numbers are written back, so m_frame does not run away: a looping sequence of
    // 5 frames stepped from 4 to 5 is stored as 0 again, and stepped from 0 to -1 as 4.
    m_sequence = sequence;
    m_frame = frame;
    m_pFrameEntry = entry;
    return TRUE;
}

// Decodes the prepared entry: width, height, centre x and centre y as little-endian 16-bit values
// at offsets 0, 2, 4 and 6, the centre signed. On failure info is all zero. The data pointer
// belongs to the resource, so it may be used only while the demand is held.
BOOL CCellImage::GetCachedFrameInfo(FrameInfo& info) const
{
    std::memset(&info, 0, sizeof(info));
    const CBamResource* resource = m_resource.m_pResource;
    if (m_pFrameEntry == nullptr || resource == nullptr || !resource->m_bParsed)
        return FALSE;
    const BYTE* data = resource->GetFrameData(m_pFrameEntry);
    if (data == nullptr)
        return FALSE;
    info.nWidth = platform::ReadLE16(m_pFrameEntry);
    info.nHeight = platform::ReadLE16(m_pFrameEntry + 2);
    info.nCenterX = platform::ReadLE16s(m_pFrameEntry + 4);
    info.nCenterY = platform::ReadLE16s(m_pFrameEntry + 6);
    info.bCompressed = resource->IsEntryCompressed(m_pFrameEntry) ? TRUE : FALSE;
    info.nCompressedColor = resource->GetCompressedColor();
    info.pData = data;
    info.nDataSize = resource->GetFrameDataSize(m_pFrameEntry);
    return TRUE;
}

// Reads width, height and centre of the current frame into out[0] to out[3]. The values are copied
// before the demand is returned, and the image's numbers and prepared entry stay untouched. On
// failure all four are 0.
BOOL CCellImage::ReadSelectedEntry(BOOL bKeepDemand, int32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!DemandResource(bKeepDemand))
        return FALSE;
    const BYTE* entry = SelectFrameEntry(m_sequence, m_frame, nullptr, nullptr);
    if (entry != nullptr) {
        out[0] = platform::ReadLE16(entry);
        out[1] = platform::ReadLE16(entry + 2);
        out[2] = platform::ReadLE16s(entry + 4);
        out[3] = platform::ReadLE16s(entry + 6);
    }
    ReleaseDemand(bKeepDemand);
    return entry != nullptr;
}

// As ReadSelectedEntry, for explicit numbers. A frame of -1 means the current sequence and frame,
// whatever nSequence says; a sequence of -1 alone keeps the given frame. Numbers are asserted to
// be in range here, not wrapped or clamped as in SelectFrameEntry.
BOOL CCellImage::ReadFrameEntryAt(int nSequence, int nFrame, BOOL bKeepDemand, int32_t out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!DemandResource(bKeepDemand))
        return FALSE;
    const CBamResource* resource = m_resource.m_pResource;
    if (nFrame == -1) {
        nSequence = m_sequence;
        nFrame = m_frame;
    } else if (nSequence == -1) {
        nSequence = m_sequence;
    }
    DK_ASSERT(nSequence >= 0 && nSequence < resource->GetCycleCount());
    const BYTE* cycle = resource->GetCycleEntry(static_cast<uint32_t>(nSequence));
    const BYTE* entry = nullptr;
    if (cycle != nullptr) {
        const int count = platform::ReadLE16s(cycle);
        DK_ASSERT(nFrame >= 0 && nFrame < count);
        const int32_t frameNumber =
            resource->GetLookupFrame(platform::ReadLE16(cycle + 2) + static_cast<uint32_t>(nFrame));
        if (frameNumber >= 0)
            entry = resource->GetFrameEntry(static_cast<uint32_t>(frameNumber));
    }
    if (entry != nullptr) {
        out[0] = platform::ReadLE16(entry);
        out[1] = platform::ReadLE16(entry + 2);
        out[2] = platform::ReadLE16s(entry + 4);
        out[3] = platform::ReadLE16s(entry + 6);
    }
    ReleaseDemand(bKeepDemand);
    return entry != nullptr;
}

// ---- Effects -----------------------------------------------------------------------------

void CCellImage::SetRangeEffect(int nKind, int nRange, COLORREF rgb, uint8_t nPeriod)
{
    DK_ASSERT(nRange >= 0 && nRange < RangeCount);
    CImageEffects& effects = m_imageState.m_effects;
    COLORREF** pointers = nullptr;
    BYTE* periods = nullptr;
    switch (nKind) {
    case 0:
        pointers = effects.m_tintEffects;
        periods = effects.m_tintPeriods;
        break;
    case 1:
        pointers = effects.m_lightenEffects;
        periods = effects.m_lightenPeriods;
        break;
    case 2:
        pointers = effects.m_brightenEffects;
        periods = effects.m_brightenPeriods;
        break;
    default:
        DK_ASSERT_MSG(FALSE, "unknown effect kind");
        return;
    }
    if (pointers[nRange] == nullptr)
        pointers[nRange] = new COLORREF(0);
    *pointers[nRange] = rgb;
    periods[nRange] = nPeriod;
}

// Range 0 stands for the effect of the image as a whole; ClearEffects resets the same range.
void CCellImage::SetEffect(int nKind, COLORREF rgb, uint8_t nPeriod) { SetRangeEffect(nKind, 0, rgb, nPeriod); }

// Frees the three colours of the range and nulls the pointers, so clearing twice does no harm and
// SetRangeEffect can allocate again. The periods keep their values.
void CCellImage::ClearRangeEffect(int nRange)
{
    DK_ASSERT(nRange >= 0 && nRange < RangeCount);
    CImageEffects& effects = m_imageState.m_effects;
    for (COLORREF** slot : {&effects.m_tintEffects[nRange], &effects.m_lightenEffects[nRange],
                            &effects.m_brightenEffects[nRange]}) {
        delete *slot;
        *slot = nullptr;
    }
}

// Clears range 0 only, but with its periods; colours set for other ranges remain until
// ClearAllRangeEffects.
void CCellImage::ClearEffects()
{
    ClearRangeEffect(0);
    CImageEffects& effects = m_imageState.m_effects;
    effects.m_tintPeriods[0] = 0;
    effects.m_lightenPeriods[0] = 0;
    effects.m_brightenPeriods[0] = 0;
}

void CCellImage::ClearAllRangeEffects()
{
    for (int range = 0; range < RangeCount; ++range)
        ClearRangeEffect(range);
}

// The mask has eight bits, and nBit & 7 keeps the shift inside it: bit 9 addresses bit 1.
void CCellImage::SetFadeBit(int nBit) { m_imageState.m_effects.m_fadeMask |= static_cast<BYTE>(1u << (nBit & 7)); }

void CCellImage::ClearFadeMask() { m_imageState.m_effects.m_fadeMask = 0; }

// For bit 1 the shifted value is 2 and the mask is combined with 0xFD, which leaves the other
// seven bits alone.
void CCellImage::ClearFadeBit(int nBit)
{
    m_imageState.m_effects.m_fadeMask &= static_cast<BYTE>(~(1u << (nBit & 7)));
}

// ---- Simple state ------------------------------------------------------------------------

BOOL CCellImage::GetFrameCenter(POINT& ptCenter, BOOL bKeepDemand)
{
    int32_t values[4];
    const BOOL found = ReadSelectedEntry(bKeepDemand, values);
    ptCenter.x = values[2];
    ptCenter.y = values[3];
    return found;
}

int16_t CCellImage::GetFrame() { return m_frame; }

BOOL CCellImage::GetFrameSize(SIZE& size, BOOL bKeepDemand)
{
    int32_t values[4];
    const BOOL found = ReadSelectedEntry(bKeepDemand, values);
    size.cx = values[0];
    size.cy = values[1];
    return found;
}

uint16_t CCellImage::GetSequence() { return m_sequence; }

int CCellImage::GetFrameCount() { return GetSequenceLength(m_sequence); }

// Takes and returns a demand of its own, so it can be called at any time, but it may have to load
// the resource. The result is the low byte of the stored count, 0 to 255; it is 0 when the demand
// fails or the sequence does not exist.
int CCellImage::GetSequenceLength(uint16_t nSequence)
{
    if (!DemandResource(FALSE))
        return 0;
    const CBamResource* resource = m_resource.m_pResource;
    int count = 0;
    if (nSequence < resource->GetCycleCount()) {
        const BYTE* cycle = resource->GetCycleEntry(nSequence);
        if (cycle != nullptr)
            count = platform::ReadLE16(cycle) & 0xFF;
    }
    ReleaseDemand(FALSE);
    return count;
}

BOOL CCellImage::GetFrameCenterAt(int nSequence, int nFrame, POINT& ptCenter, BOOL bKeepDemand)
{
    int32_t values[4];
    const BOOL found = ReadFrameEntryAt(nSequence, nFrame, bKeepDemand, values);
    ptCenter.x = values[2];
    ptCenter.y = values[3];
    return found;
}

BOOL CCellImage::GetFrameSizeAt(int nSequence, int nFrame, SIZE& size, BOOL bKeepDemand)
{
    int32_t values[4];
    const BOOL found = ReadFrameEntryAt(nSequence, nFrame, bKeepDemand, values);
    size.cx = values[0];
    size.cy = values[1];
    return found;
}

int CCellImage::GetSequenceCount()
{
    if (!DemandResource(FALSE))
        return 0;
    const int count = m_resource.m_pResource->GetCycleCount();
    ReleaseDemand(FALSE);
    return count;
}

// Compares the stored frame number as it stands. After NextFrame has stepped past the end the
// answer is FALSE until PrepareFrame has normalised the number: with 5 frames, 4 is last and 5 is
// not.
BOOL CCellImage::IsLastFrame(BOOL bKeepDemand)
{
    if (!DemandResource(bKeepDemand))
        return FALSE;
    const CBamResource* resource = m_resource.m_pResource;
    int count = 0;
    if (m_sequence < resource->GetCycleCount()) {
        const BYTE* cycle = resource->GetCycleEntry(m_sequence);
        if (cycle != nullptr)
            count = platform::ReadLE16s(cycle);
    }
    ReleaseDemand(bKeepDemand);
    return m_frame + 1 == count;
}

BOOL CCellImage::PrevFrame()
{
    // May go below 0; the number is wrapped or clamped when the frame is next prepared, because
    // the length of the sequence is known only with the resource loaded.
    m_frame = static_cast<int16_t>(m_frame - 1);
    return TRUE;
}

BOOL CCellImage::NextFrame()
{
    m_frame = static_cast<int16_t>(m_frame + 1);
    return TRUE;
}

// Accepts any number without a check. An entry that is already prepared is kept, so after
// SaveBackground the next draw still shows the old frame.
BOOL CCellImage::SetFrame(int16_t nFrame)
{
    m_frame = nFrame;
    return TRUE;
}

BOOL CCellImage::SetSequence(uint16_t nSequence)
{
    // The frame number is not reset; a number too large for the new sequence is wrapped or clamped
    // at the next preparation.
    m_sequence = nSequence;
    return TRUE;
}

void CCellImage::SetLooping(BOOL bOn) { m_looping = bOn != 0 ? TRUE : FALSE; }

BOOL CCellImage::IsLooping() { return m_looping; }

// Stores the pointer alone: name and request mark stay as they are, and no demand is taken.
void CCellImage::SetResourceObject(CBamResource* pResource) { m_resource.m_pResource = pResource; }

void CCellImage::SetDrawShadow(uint8_t bOn) { m_drawShadow = bOn; }

// ---- Palette -----------------------------------------------------------------------------

void CCellImage::PreparePalette(DWORD dwFlags)
{
    CColorPalette& palette = m_imageState.m_palette;
    if (!m_customPalette) {
        DK_ASSERT(m_resource.m_pResource != nullptr);
        palette.SetEntries(m_resource.m_pResource->m_pPalette, 256, 0);
    }
    palette.Realize(g_convertedPalette, dwFlags, &m_imageState.m_effects, GetDisplayMode());
}

void CCellImage::RealizePaletteForDraw(DWORD dwFlags)
{
    PreparePalette(dwFlags);
    // With the shadow switched off, its palette entry becomes the mode's green mask, the
    // colour-key colour, so shadow pixels count as transparent. This has to follow PreparePalette,
    // which converts into the same table.
    if (m_drawShadow == 0) {
        CDisplayMode* mode = GetDisplayMode();
        if (mode != nullptr)
            g_convertedPalette[ShadowIndex] = mode->m_greenMask;
    }
}

void CCellImage::SetPalette(const CColorPalette& palette)
{
    m_imageState.m_palette.ShareEntries(palette);
    m_customPalette = TRUE;
}

// A null pointer ends the use of a custom palette: the flag is cleared and the next PreparePalette
// takes the resource's palette again.
void CCellImage::SetPaletteEntries(BYTE* pEntries, int nCount, int nType)
{
    if (pEntries != nullptr) {
        m_imageState.m_palette.SetEntries(pEntries, nCount, static_cast<uint16_t>(nType));
        m_customPalette = TRUE;
    } else {
        m_imageState.m_palette.SetEntries(nullptr, 0, 0);
        m_customPalette = FALSE;
    }
}

// ---- Drawing into memory -----------------------------------------------------------------

BOOL CCellImage::RenderToBuffer(void* pBuffer, LONG nPitch, int, int, const RECT& rClip, BOOL bKeepDemand,
                                DWORD dwFlags, int nLevel)
{
    // A frame that is already prepared is drawn as it is. Its demand is returned below, so
    // bKeepDemand must be the value used when it was prepared.
    if (m_pFrameEntry == nullptr && !PrepareFrame(bKeepDemand))
        return FALSE;
    BOOL drawn = FALSE;
    FrameInfo info;
    if (GetCachedFrameInfo(info)) {
        // This form ignores the position arguments and the frame's centre: the frame's top-left
        // corner lies at (0, 0) of the buffer.
        const POINT origin{0, 0};
        switch (GetBitDepth()) {
        case 24:
            if ((dwFlags & CellFlagTranslucent) != 0)
                drawn = BufferTranslucent24(pBuffer, nPitch, origin, rClip, dwFlags, nLevel);
            else if ((dwFlags & CellFlagLighten) != 0)
                drawn = BufferTranslucent24(pBuffer, nPitch, origin, rClip, dwFlags, 128);
            else
                drawn = BufferDraw24(pBuffer, nPitch, rClip);
            break;
        case 32:
            if ((dwFlags & CellFlagTranslucent) != 0)
                drawn = BufferTranslucent32(pBuffer, nPitch, origin, rClip, dwFlags, nLevel);
            else if ((dwFlags & CellFlagLighten) != 0)
                drawn = BufferTranslucent32(pBuffer, nPitch, origin, rClip, dwFlags, 128);
            else
                drawn = BufferDraw32(pBuffer, nPitch, rClip);
            break;
        default:
            // At 16 bits the routines come from ChooseCallbacks, and lighten has one of its own
            // that takes no level.
            if ((dwFlags & CellFlagTranslucent) != 0)
                drawn = (this->*m_pfnBufferTranslucent)(pBuffer, nPitch, rClip, nLevel);
            else if ((dwFlags & CellFlagLighten) != 0)
                drawn = (this->*m_pfnBufferLighten)(pBuffer, nPitch, rClip);
            else
                drawn = BufferDraw16(pBuffer, nPitch, rClip);
            break;
        }
    }
    m_pFrameEntry = nullptr;
    ReleaseDemand(bKeepDemand);
    return drawn;
}

BOOL CCellImage::RenderClipped(void* pBuffer, LONG nPitch, int x, int y, const RECT& rClip, BOOL bKeepDemand,
                               DWORD dwFlags)
{
    if (m_pFrameEntry == nullptr && !PrepareFrame(bKeepDemand))
        return FALSE;
    BOOL drawn = FALSE;
    FrameInfo info;
    if (GetCachedFrameInfo(info)) {
        // The given position is where the frame's centre goes: with x = 100 and a centre of 12 the
        // left column is drawn at 88. The result may be negative, which the clip rectangle takes
        // care of.
        const POINT at{x - info.nCenterX, y - info.nCenterY};
        switch (GetBitDepth()) {
        case 24:
            drawn = DrawClipped24(pBuffer, nPitch, at, rClip, dwFlags);
            break;
        case 32:
            drawn = DrawClipped32(pBuffer, nPitch, at, rClip, dwFlags);
            break;
        default:
            drawn = DrawClipped16(pBuffer, nPitch, at, rClip, dwFlags);
            break;
        }
    }
    // A clipped draw fails only on frame data that does not lie inside the
    // resource: a bad file, answered with 0 rather than an assertion.
    m_pFrameEntry = nullptr;
    ReleaseDemand(bKeepDemand);
    return drawn;
}

// Draws the whole frame with its centre at (x, y). No clip is passed on, so the memory must cover
// the full frame rectangle. A demand is always taken or taken over here, never left to the caller.
BOOL CCellImage::RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int nLevel)
{
    DK_ASSERT_MSG(!((dwFlags & CellFlagTranslucent) != 0 && (dwFlags & CellFlagLighten) != 0),
                  "translucent and lighten together");
    if (m_pFrameEntry == nullptr && !PrepareFrame(FALSE))
        return FALSE;
    BOOL drawn = FALSE;
    FrameInfo info;
    if (GetCachedFrameInfo(info) && pMemory != nullptr) {
        const int depth = GetBitDepth();
        // Address of the frame's top-left pixel. At 16 bits with pitch 1280, position (100, 50)
        // and centre (10, 20) it is 30 * 1280 + 90 * 2 = 38580 bytes in. The ptrdiff_t casts keep
        // negative offsets signed and the products wide.
        BYTE* at = static_cast<BYTE*>(pMemory) + static_cast<ptrdiff_t>(y - info.nCenterY) * nPitch +
                   static_cast<ptrdiff_t>(x - info.nCenterX) * BytesPerPixel(depth);
        // One mode is chosen in the order translucent, lighten, translucent shadow, plain. A
        // shadow request falls through to the plain draw while the option is off.
        if ((dwFlags & CellFlagTranslucent) != 0) {
            DK_ASSERT(nLevel >= 0);
            drawn = depth == 24   ? DrawTranslucent24(at, nPitch, dwFlags, nLevel)
                    : depth == 32 ? DrawTranslucent32(at, nPitch, dwFlags, nLevel)
                                  : (this->*m_pfnDrawTranslucent)(at, nPitch, dwFlags, nLevel);
        } else if ((dwFlags & CellFlagLighten) != 0) {
            drawn = depth == 24   ? DrawLighten24(at, nPitch, dwFlags)
                    : depth == 32 ? DrawLighten32(at, nPitch, dwFlags)
                                  : (this->*m_pfnDrawLighten)(at, nPitch, dwFlags);
        } else if ((dwFlags & CellFlagTranslucentShadow) != 0 && TranslucentShadowsOn()) {
            drawn = depth == 24   ? DrawShadowed24(at, nPitch, dwFlags)
                    : depth == 32 ? DrawShadowed32(at, nPitch, dwFlags)
                                  : DrawShadowed16(at, nPitch, dwFlags);
        } else {
            drawn = depth == 24 ? Draw24(at, nPitch, dwFlags)
                    : depth == 32 ? Draw32(at, nPitch, dwFlags)
                                  : Draw16(at, nPitch, dwFlags);
        }
    }
    m_pFrameEntry = nullptr;
    ReleaseDemand(FALSE);
    return drawn;
}

// Like RenderClipped, but with the translucent mode. The lighten flag does not choose a routine
// here; it only travels on in dwFlags.
BOOL CCellImage::RenderToBufferAt(void* pBuffer, LONG nPitch, int x, int y, const RECT& rClip, BOOL bKeepDemand,
                                  DWORD dwFlags, int nLevel)
{
    if (m_pFrameEntry == nullptr && !PrepareFrame(bKeepDemand))
        return FALSE;
    BOOL drawn = FALSE;
    FrameInfo info;
    if (GetCachedFrameInfo(info)) {
        const POINT at{x - info.nCenterX, y - info.nCenterY};
        const int depth = GetBitDepth();
        if ((dwFlags & CellFlagTranslucent) != 0) {
            drawn = depth == 24   ? BufferTranslucent24(pBuffer, nPitch, at, rClip, dwFlags, nLevel)
                    : depth == 32 ? BufferTranslucent32(pBuffer, nPitch, at, rClip, dwFlags, nLevel)
                                  : (this->*m_pfnBufferTranslucentAt)(pBuffer, nPitch, at, rClip, nLevel);
        } else {
            drawn = depth == 24   ? DrawClipped24(pBuffer, nPitch, at, rClip, dwFlags)
                    : depth == 32 ? DrawClipped32(pBuffer, nPitch, at, rClip, dwFlags)
                                  : DrawClipped16(pBuffer, nPitch, at, rClip, dwFlags);
        }
    }
    m_pFrameEntry = nullptr;
    ReleaseDemand(bKeepDemand);
    return drawn;
}

// ---- Drawing onto surfaces ---------------------------------------------------------------

BOOL CCellImage::RestoreBackground(LPDIRECTDRAWSURFACE pSaveSurface, LPDIRECTDRAWSURFACE pTargetSurface,
                                   const RECT& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return TRUE;
    const RECT source{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    return FastCopy(GetDisplay(), pTargetSurface, rect.left, rect.top, pSaveSurface, source);
}

BOOL CCellImage::SaveBackground(LPDIRECTDRAWSURFACE pSourceSurface, LPDIRECTDRAWSURFACE pSaveSurface, int x, int y,
                                const RECT& rClip, RECT& rectSaved, BOOL bExtend)
{
    // Emptied first, so that an early return or an invisible frame leaves a rectangle that
    // RestoreBackground treats as nothing to do.
    rectSaved = RECT{0, 0, 0, 0};
    // The frame stays prepared (with its demand) for the draw that follows.
    if (m_pFrameEntry == nullptr && !PrepareFrame(FALSE))
        return FALSE;
    FrameInfo info;
    if (!GetCachedFrameInfo(info))
        return FALSE;
    RECT r{x - info.nCenterX, y - info.nCenterY, x - info.nCenterX + static_cast<LONG>(info.nWidth),
           y - info.nCenterY + static_cast<LONG>(info.nHeight)};
    // The extended area reaches at least 16 pixels right of and below the position, before
    // clipping. With x = 100, centre 5 and width 10 the frame spans 95 to 105, and the saved area
    // 95 to 116.
    if (bExtend) {
        r.right = std::max<LONG>(r.right, x + 16);
        r.bottom = std::max<LONG>(r.bottom, y + 16);
    }
    r.left = std::max(r.left, rClip.left);
    r.top = std::max(r.top, rClip.top);
    r.right = std::min(r.right, rClip.right);
    r.bottom = std::min(r.bottom, rClip.bottom);
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    rectSaved = r;
    return FastCopy(GetDisplay(), pSaveSurface, 0, 0, pSourceSurface, r);
}

// Composes the frame on the scratch surface, lets the polygons cut parts out, and blits the result
// to surface nSurface. The scratch surface needs room for the whole frame, because clipping
// happens only in the final blit.
BOOL CCellImage::RenderToSurface(int nSurface, int x, int y, const RECT& rClip, CScreenPolygon* pPolygons,
                                 int nPolygons, DWORD dwFlags, int nLevel)
{
    CDisplayMode* mode = GetDisplayMode();
    DK_ASSERT(mode != nullptr && mode->GetSurface(nSurface) != nullptr);
    // From here on every way out clears the cached frame and gives back the
    // one demand that the preparation took.
    auto finish = [this](BOOL result) {
        // A null entry means that no demand is held, so nothing may be released. The exits before
        // PrepareFrame use this as well, because SaveBackground may have left a frame prepared.
        if (m_pFrameEntry != nullptr) {
            m_pFrameEntry = nullptr;
            ReleaseDemand(FALSE);
        }
        return result;
    };

    // The index is looked up once and kept in the image state for later draws.
    if (m_imageState.m_scratchSurface == -1) {
        int index = -1;
        if (!mode->GetFXSurfaceIndex(index) || index < 0)
            return finish(FALSE);
        m_imageState.m_scratchSurface = index;
    }
    const int scratchIndex = m_imageState.m_scratchSurface;
    LPDIRECTDRAWSURFACE scratch = mode->GetSurface(scratchIndex);
    if (scratch == nullptr)
        return finish(FALSE);
    // The scratch surface's own key serves twice below: as the fill colour of untouched pixels and
    // as the colour the polygons write. It has to match what the keyed blit leaves out.
    DDCOLORKEY key{0, 0};
    scratch->GetColorKey(DDCKEY_SRCBLT, &key);

    // A plain return is right here: PrepareFrame has returned its demand on failure and left no
    // entry.
    if (m_pFrameEntry == nullptr && !PrepareFrame(FALSE))
        return FALSE;
    FrameInfo info;
    if (!GetCachedFrameInfo(info))
        return finish(FALSE);
    x -= info.nCenterX;
    y -= info.nCenterY;
    const LONG width = static_cast<LONG>(info.nWidth);
    const LONG height = static_cast<LONG>(info.nHeight);
    // A frame without pixels counts as drawn, and the scratch surface is not touched.
    if (width == 0 || height == 0)
        return finish(TRUE);
    const RECT frameRect{x, y, x + width, y + height};
    const RECT scratchRect{0, 0, width, height};
    const int depth = GetBitDepth();
    CDisplay* display = GetDisplay();

    const BOOL translucent = (dwFlags & CellFlagTranslucent) != 0;
    const BOOL shadows = (dwFlags & CellFlagTranslucentShadow) != 0 && TranslucentShadowsOn();
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    BOOL drawn = FALSE;
    // Blending needs the pixels behind the frame, so the background is copied to the scratch
    // surface before it is locked. Pixels the frame leaves alone then carry the background back
    // unchanged. When both modes are requested the shadow mode wins here, whereas RenderToLocked
    // prefers translucent.
    if (translucent || shadows) {
        CopyBackgroundToScratch(nSurface, frameRect, rClip, dwFlags);
        if (!mode->LockSurface(scratchIndex, &desc, &scratchRect))
            return finish(FALSE);
        if (shadows) {
            drawn = depth == 24   ? DrawShadowed24(desc.lpSurface, desc.lPitch, dwFlags)
                    : depth == 32 ? DrawShadowed32(desc.lpSurface, desc.lPitch, dwFlags)
                                  : DrawShadowed16(desc.lpSurface, desc.lPitch, dwFlags);
        } else {
            DK_ASSERT(nLevel >= 0);
            drawn = depth == 24   ? DrawTranslucent24(desc.lpSurface, desc.lPitch, dwFlags, nLevel)
                    : depth == 32 ? DrawTranslucent32(desc.lpSurface, desc.lPitch, dwFlags, nLevel)
                                  : DrawTranslucent16(desc.lpSurface, desc.lPitch, dwFlags, nLevel);
        }
    } else {
        DDBLTFX fx;
        std::memset(&fx, 0, sizeof(fx));
        fx.dwSize = sizeof(fx);
        // An opaque frame starts from a surface full of the key colour, so pixels the frame does
        // not write are skipped by the keyed blit and the target shows through.
        fx.dwFillColor = key.dwColorSpaceLowValue;
        if (display != nullptr) {
            RepeatSurfaceCall(display, FALSE, [&] {
                return display->m_softwareBlitter.Blt(scratch, &scratchRect, nullptr, nullptr,
                                                      DDBLT_COLORFILL | DDBLT_WAIT, &fx);
            });
        }
        if (!mode->LockSurface(scratchIndex, &desc, &scratchRect))
            return finish(FALSE);
        drawn = depth == 24   ? Draw24(desc.lpSurface, desc.lPitch, dwFlags)
                : depth == 32 ? Draw32(desc.lpSurface, desc.lPitch, dwFlags)
                              : Draw16(desc.lpSurface, desc.lPitch, dwFlags);
    }

    // The polygons mask the frame: what they cover becomes the colour key.
    for (int i = 0; i < nPolygons && pPolygons != nullptr; ++i)
        pPolygons[i].Fill(desc.lpSurface, desc.lPitch, frameRect, key.dwColorSpaceLowValue, PolygonFillSolid,
                          POINT{x, y});
    // DirectDraw does not blit from a locked surface, so the lock must end first. The blit in turn
    // has to come before finish, because it reads the frame size from the cached entry. Its own
    // result is not part of the answer.
    mode->UnlockSurface(scratchIndex, desc.lpSurface);
    if (drawn)
        BlitScratchToSurface(nSurface, x, y, rClip, dwFlags);
    return finish(drawn);
}

// Brings the visible background under the frame to the spot on the scratch surface where the
// frame's pixels will be drawn. Nothing visible counts as success and copies nothing.
BOOL CCellImage::CopyBackgroundToScratch(int nSourceSurface, const RECT& rFrame, const RECT& rClip, DWORD dwFlags)
{
    DK_ASSERT(m_imageState.m_scratchSurface != -1);
    CDisplayMode* mode = GetDisplayMode();
    if (mode == nullptr)
        return FALSE;
    LPDIRECTDRAWSURFACE source = mode->GetSurface(nSourceSurface);
    LPDIRECTDRAWSURFACE scratch = mode->GetSurface(m_imageState.m_scratchSurface);
    RECT clipped{std::max(rFrame.left, rClip.left), std::max(rFrame.top, rClip.top),
                 std::min(rFrame.right, rClip.right), std::min(rFrame.bottom, rClip.bottom)};
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
        return TRUE;
    // Offset of the visible part inside the frame: a frame from 90 to 130 clipped at 100 starts 10
    // columns in.
    const LONG dx = clipped.left - rFrame.left;
    const LONG dy = clipped.top - rFrame.top;
    if ((dwFlags & (CellFlagMirrorX | CellFlagMirrorY)) == 0)
        return FastCopy(GetDisplay(), scratch, dx, dy, source, clipped);
    // Mirrored: the visible part of the background, mirrored into the place
    // of the scratch surface that the mirrored copy back puts over it (frame
    // column c lands at the frame's right edge - 1 - c).
    const LONG sx = (dwFlags & CellFlagMirrorX) != 0 ? rFrame.right - clipped.right : dx;
    const LONG sy = (dwFlags & CellFlagMirrorY) != 0 ? rFrame.bottom - clipped.bottom : dy;
    const RECT dest{sx, sy, sx + (clipped.right - clipped.left), sy + (clipped.bottom - clipped.top)};
    return MirrorCopy(GetDisplay(), scratch, dest, source, clipped, dwFlags, 0);
}

// Expects x and y as the frame's top-left corner, with the centre already subtracted, and the
// frame entry still prepared.
BOOL CCellImage::BlitScratchToSurface(int nSurface, int x, int y, const RECT& rClip, DWORD dwFlags)
{
    CDisplayMode* mode = GetDisplayMode();
    FrameInfo info;
    if (mode == nullptr || !GetCachedFrameInfo(info))
        return FALSE;
    LPDIRECTDRAWSURFACE target = mode->GetSurface(nSurface);
    LPDIRECTDRAWSURFACE scratch = mode->GetSurface(m_imageState.m_scratchSurface);
    const LONG width = static_cast<LONG>(info.nWidth);
    const LONG height = static_cast<LONG>(info.nHeight);
    // How far the frame reaches past each edge of the clip.
    const LONG cutLeft = std::max<LONG>(0, rClip.left - x);
    const LONG cutTop = std::max<LONG>(0, rClip.top - y);
    const LONG cutRight = std::max<LONG>(0, x + width - rClip.right);
    const LONG cutBottom = std::max<LONG>(0, y + height - rClip.bottom);
    // A mirrored frame shows its right columns (bottom rows) at the left
    // (top): what is cut on one side of the screen comes off the other side
    // of the scratch copy, so that the visible part stays where the whole
    // mirrored frame would put it.
    const BOOL mirrorX = (dwFlags & CellFlagMirrorX) != 0;
    const BOOL mirrorY = (dwFlags & CellFlagMirrorY) != 0;
    // A 40-wide frame cut by 12 on the right gives columns 0 to 28 unmirrored, but 12 to 40 when
    // mirrored in x. The width is 28 in both cases, so the destination size follows from the
    // source.
    RECT source{mirrorX ? cutRight : cutLeft, mirrorY ? cutBottom : cutTop, width - (mirrorX ? cutLeft : cutRight),
                height - (mirrorY ? cutTop : cutBottom)};
    // The destination starts at the first visible pixel. The shift has to wait until here because
    // the cuts above are measured from the unclipped corner.
    x += cutLeft;
    y += cutTop;
    if (source.right <= source.left || source.bottom <= source.top)
        return TRUE;
    if (mirrorX || mirrorY) {
        const RECT dest{x, y, x + (source.right - source.left), y + (source.bottom - source.top)};
        return MirrorCopy(GetDisplay(), target, dest, scratch, source, dwFlags, DDBLT_KEYSRC);
    }
    return FastCopy(GetDisplay(), target, x, y, scratch, source, DDBLTFAST_SRCCOLORKEY);
}

// Draws nothing and reports success, in keeping with the empty rectangle that GetExtraRect gives.
BOOL CCellImage::RenderExtra(int, int, int, const RECT&, CScreenPolygon*, int, DWORD, int) { return TRUE; }

void CCellImage::GetExtraRect(RECT& rect) { rect = RECT{0, 0, 0, 0}; }
