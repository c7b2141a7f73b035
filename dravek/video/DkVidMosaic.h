// The mosaic renderer CMosaicImage: draws a mosaic resource (type 1004), a
// picture stored as a grid of square blocks, each block with a 256-colour
// palette of its own. Every block is decoded into the image's scratch surface
// (the display mode's FX surface) and copied from there onto the destination
// surface with the software blitter's fast blit; translucent drawing first
// copies what lies under the block into the scratch surface and blends the
// block over it.
//
// Block sizes of 0 or above 255 are refused (the block routines count rows
// and columns in 8 bits); a block whose pixels or palette lie outside the
// resource fails the render like a failing block routine.
//
// Threads: main thread only (the draw step). The shared converted palette and
// blend table the block routines use are the image state's process-wide
// tables, used without a lock: one image is decoded at a time.
#pragma once

#include "mfc/Afx.h"
#include "ddraw/DDraw.h"

#include "resource/DkDataTypes.h"
#include "video/DkVidPal.h"

#include <cstdint>

class CDisplayMode;

class CMosaicImage {
public:
    enum : uint16_t { ResourceType = 1004 };
    enum { DefaultTranslucency = 255, MaxBlockSize = 255 };
    // Render flags read by the renderer itself (the bits from 0x10000 up are
    // the palette-conversion effects, passed on unchanged).
    enum : DWORD { FlagColorKey = 0x1, FlagTranslucent = 0x2 };

    // Empty name, no resource, not requested, translucency 255.
    CMosaicImage();
    // As above, then binds the name (SetResRef).
    explicit CMosaicImage(const CResourceName& name);
    // Releases the resource reference (cancels a held request and hands the
    // object back to the resource manager), then destroys the image state.
    ~CMosaicImage();

    CMosaicImage(const CMosaicImage&) = delete;
    CMosaicImage& operator=(const CMosaicImage&) = delete;

    // Binds the name: a different name drops the held object (cancelling its
    // request); an empty or unknown name leaves no resource and an empty
    // name; a known one is kept, requested for a background load, named.
    void SetResRef(const CResourceName& name);
    // Stores the object as it comes; name and requested flag stay unchanged.
    void SetResource(CMosResource* pResource);
    CMosResource* GetResource() const { return m_resource.GetResourceObject(); }
    const CResourceName& GetResRef() const { return m_resource.m_name; }

    // Width and height in pixels from the header. No resource bound is an
    // assertion failure; a resource that cannot be demanded gives 0 x 0.
    void GetSize(int32_t& nWidth, int32_t& nHeight);
    // x / block size + (y / block size) x columns (integer division); -1
    // without a parsed resource and for a block size of 0 or above 255. Reads
    // the header of a resource the caller has demanded.
    int32_t GetBlockIndex(int32_t x, int32_t y);
    // The block size of the header (low 16 bits of the field at offset 16);
    // 0 without a parsed resource.
    uint32_t GetBlockSize() const;

    // Draws the blocks that the source rectangle (mosaic pixels, right and
    // bottom exclusive) touches, with the mosaic's top-left at (x, y) on
    // surface n of the display mode, clipped to rClip. Flags: bit 0 copies
    // with the scratch surface's colour key, bit 1 draws translucent, bits
    // from 0x10000 the palette effects. bDemanded: the caller holds a demand
    // and the render neither demands nor releases. Nonzero on success.
    BOOL RenderToSurface(int nSurface, int x, int y, const RECT& rSource, const RECT& rClip, DWORD dwFlags,
                         BOOL bDemanded);

    // The copies between the scratch surface and the destination for one
    // block of w x h at screen position (bx, by); both count as done when
    // nothing is visible or the blit fails.
    BOOL CopyBlockToSurface(int nSurface, int bx, int by, int w, int h, const RECT& rClip, DWORD dwFlags);
    BOOL CopyScreenToScratchSurface(int nSurface, int bx, int by, int w, int h, const RECT& rClip);

    // Block routines: decode block n (w x h pixels) into the scratch surface
    // at its origin; the translucent ones blend over what is there already.
    // A block of width 0 succeeds at once; a failed lock, a block without
    // pixels or palette, or a missing blend table fail.
    BOOL RenderBlock16(uint32_t n, int w, int h, DWORD dwFlags);
    BOOL RenderBlock24(uint32_t n, int w, int h, DWORD dwFlags);
    BOOL RenderBlock32(uint32_t n, int w, int h, DWORD dwFlags);
    BOOL RenderBlockTranslucent16(uint32_t n, int w, int h, DWORD dwFlags);
    BOOL RenderBlockTranslucent24(uint32_t n, int w, int h, DWORD dwFlags);
    BOOL RenderBlockTranslucent32(uint32_t n, int w, int h, DWORD dwFlags);

    // The display mode drawn into: the one set for tests, else the current
    // one (CColorPalette::GetCurrentDisplayMode); null when there is none.
    CDisplayMode* GetDisplayMode() const;

    // ---- Members, in order ------------------------------------------------------
    CImageState m_imageState;
    CTypedResourceHolder<CMosResource, ResourceType> m_resource;
    // Weight of what is already on the screen when drawn translucent, 0..255.
    int32_t m_translucency;

    // The display mode used when not the current one (tests).
    CDisplayMode* m_pDisplayMode;

private:
    // Locks the scratch surface for (0, 0, w, h), converts block n's palette
    // and hands back the locked description and the block's pixels; false
    // (nothing locked) on any failure.
    BOOL BeginBlock(uint32_t n, int w, int h, DWORD dwFlags, DDSURFACEDESC& desc, const BYTE*& pPixels);
    void EndBlock(const DDSURFACEDESC& desc);
    // An opaque block: its rows of palette indices converted by convertBlock
    // (a vidrows::ConvertBlockFn) into the locked scratch surface.
    BOOL RenderOpaqueBlock(uint32_t n, int w, int h, DWORD dwFlags,
                           void (*convertBlock)(BYTE*, LONG, const BYTE*, int, int, int));
    // The fast blit with the lost-surface and still-drawing repeats.
    void FastBlitRepeating(LPDIRECTDRAWSURFACE pDest, int x, int y, LPDIRECTDRAWSURFACE pSrc, const RECT& rSource,
                           DWORD dwFlags);
    // The visible part of a block at (bx, by), w x h: the block-relative
    // rectangle and the screen position; false when nothing is visible.
    static BOOL VisiblePart(int bx, int by, int w, int h, const RECT& rClip, RECT& rBlock, POINT& ptScreen);
};
