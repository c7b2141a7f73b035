// Surfaces: creation, lock and pitch, busy and lost states, device contexts,
// structure sizes.
#include "DDrawFixtures.h"

#include <gtest/gtest.h>

using namespace ddtest;

namespace {

using SurfaceTest = DDrawTest;

// Checks the results and error codes of surface calls, mostly by putting a surface into some state
// (locked, lent to a device context, lost, never used) and then trying the calls that state should
// refuse or allow. Surfaces come from the fixture's dd and are released by the test that made
// them. Contents are checked through ReadPixels, which takes a lock of its own, so the surface
// must be unlocked and not lost by then. The testhooks calls bring about losses and failures on
// demand.
TEST_F(SurfaceTest, SubRectangleLockGivesTopLeftAndPaddedPitch)
{
    for (const Format& f : {k8, k565, k555, k24, k32}) {
        SCOPED_TRACE(f.name);
        IDirectDrawSurface* s = MakeSurface(dd, 8, 6, f);
        ASSERT_NE(s, nullptr);
        const int bytes = f.bpp / 8;

        DDSURFACEDESC whole = Desc();
        ASSERT_EQ(s->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
        // Strictly greater: an 8-pixel row of 565 takes 16 bytes, so the pitch must leave padding
        // after it. Code that steps by width instead of pitch would then go wrong visibly.
        EXPECT_GT(whole.lPitch, 8 * bytes);
        EXPECT_EQ(whole.dwWidth, 8u);
        EXPECT_EQ(whole.dwHeight, 6u);
        EXPECT_EQ(whole.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(f.bpp));
        // Kept past the Unlock only to compare addresses; the second lock is expected to find the
        // pixels in the same place.
        BYTE* base = static_cast<BYTE*>(whole.lpSurface);
        ASSERT_EQ(s->Unlock(whole.lpSurface), DD_OK);

        RECT r{3, 2, 7, 5};
        DDSURFACEDESC part = Desc();
        ASSERT_EQ(s->Lock(&r, &part, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
        EXPECT_EQ(part.lPitch, whole.lPitch);
        // The rectangle starts at column 3, row 2, so its pointer is two pitches and three pixels
        // past the surface's first byte; for 565 that is 2 * lPitch + 6.
        EXPECT_EQ(static_cast<BYTE*>(part.lpSurface), base + 2 * whole.lPitch + 3 * bytes);
        // Written through the sub-rectangle's pointer, row 1 column 1 of it...
        WriteRaw(static_cast<BYTE*>(part.lpSurface) + part.lPitch + bytes, bytes, 0x5A);
        ASSERT_EQ(s->Unlock(part.lpSurface), DD_OK);
        // ...is pixel (4, 3) of the surface.
        const std::vector<DWORD> px = ReadPixels(s);
        // Pixel (4, 3) has index 3 * 8 + 4 = 28. The other 47 must still be zero, so a write that
        // strayed or a surface that did not start cleared shows up here.
        for (int i = 0; i < 8 * 6; ++i)
            EXPECT_EQ(px[static_cast<size_t>(i)], i == 3 * 8 + 4 ? 0x5Au : 0u) << i;
        s->Release();
    }
}

// A surface's pixels are made at its first use: whichever use comes first
// (a lock, a device context, a blit from it or into it), the surface reads as
// zero, and a blit from a never-used surface copies zeros.
TEST_F(SurfaceTest, AnUntouchedSurfaceReadsAsZeroWhicheverUseComesFirst)
{
    for (const Format& f : {k8, k565, k24, k32}) {
        SCOPED_TRACE(f.name);
        IDirectDrawSurface* locked = MakeSurface(dd, 5, 4, f, DDSCAPS_VIDEOMEMORY);
        IDirectDrawSurface* source = MakeSurface(dd, 5, 4, f, DDSCAPS_VIDEOMEMORY);
        IDirectDrawSurface* target = MakeSurface(dd, 5, 4, f, DDSCAPS_VIDEOMEMORY);
        IDirectDrawSurface* withDc = MakeSurface(dd, 5, 4, f, DDSCAPS_VIDEOMEMORY);
        ASSERT_TRUE(locked != nullptr && source != nullptr && target != nullptr && withDc != nullptr);

        EXPECT_EQ(ReadPixels(locked), std::vector<DWORD>(20, 0));

        // The values run from 1 at (0, 0) to 8 at (4, 3) and are never zero, so zeros read back
        // afterwards must have come from the blit.
        WritePixels(target, [](DWORD x, DWORD y) { return x + y + 1; });
        // This blit is the first use of source; reading source before it would defeat the check.
        ASSERT_EQ(target->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(ReadPixels(target), std::vector<DWORD>(20, 0));
        EXPECT_EQ(ReadPixels(source), std::vector<DWORD>(20, 0));

        HDC dc = nullptr;
        // Nothing is drawn through the device context: taking and returning it is the first use
        // being tested.
        ASSERT_EQ(withDc->GetDC(&dc), DD_OK);
        ASSERT_EQ(withDc->ReleaseDC(dc), DD_OK);
        EXPECT_EQ(ReadPixels(withDc), std::vector<DWORD>(20, 0));

        for (IDirectDrawSurface* s : {locked, source, target, withDc})
            s->Release();
    }
}

TEST_F(SurfaceTest, LockRefusesRectanglesOutsideAndSecondLocks)
{
    IDirectDrawSurface* s = MakeSurface(dd, 8, 6, k565);
    IDirectDrawSurface* other = MakeSurface(dd, 8, 6, k565);
    // The first four cross the left, top, right and bottom edge in turn (right 9 against width 8,
    // bottom 7 against height 6). The fifth has left beyond right, and the last is empty, with
    // left equal to right.
    const RECT bad[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {4, 0, 9, 4}, {0, 2, 4, 7}, {5, 0, 3, 4}, {2, 2, 2, 4}};
    for (const RECT& r : bad) {
        DDSURFACEDESC d = Desc();
        EXPECT_EQ(s->Lock(&r, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // The refused locks must not have left the surface locked.
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

    DDSURFACEDESC d = Desc();
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // A second descriptor keeps the refused call away from d, whose lpSurface is needed for the
    // Unlock below.
    DDSURFACEDESC d2 = Desc();
    RECT corner{0, 0, 1, 1};
    // Even a single pixel is refused while the first lock is held, and DDLOCK_WAIT does not wait
    // for that lock to end.
    EXPECT_EQ(s->Lock(&corner, &d2, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    // A locked surface takes part in no blit, as source or destination.
    DDBLTFX fx = Fx();
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    EXPECT_EQ(other->Blt(nullptr, s, nullptr, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(other->BltFast(0, 0, s, nullptr, 0), DDERR_SURFACEBUSY);
    HDC dc = nullptr;
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(d.lpSurface), DD_OK);
    // The same Blt that was refused above now succeeds, so the lock on s was what stopped it.
    EXPECT_EQ(other->Blt(nullptr, s, nullptr, 0, nullptr), DD_OK);

    other->Release();
    s->Release();
}

TEST_F(SurfaceTest, DeviceContextCountsAsALock)
{
    IDirectDrawSurface* s = MakeSurface(dd, 16, 16, k565);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    DDSURFACEDESC d = Desc();
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    // Unlock does not end a GetDC: the device context blocks Lock, yet only ReleaseDC gives the
    // surface back.
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    // The first ReleaseDC ended the hold, so a repeat finds nothing to release; the Lock after it
    // shows that the surface is free again.
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NOTLOCKED);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);
    s->Release();
}

TEST_F(SurfaceTest, LostSurfacesAnswerLostUntilRestoredAndKeepTheirContents)
{
    IDirectDrawSurface* s = MakeSurface(dd, 4, 4, k32);
    IDirectDrawSurface* other = MakeSurface(dd, 4, 4, k32);
    // Each pixel gets a value of its own, x + 10 * y, so that the contents can be recognised after
    // the restore.
    WritePixels(s, [](int x, int y) -> DWORD { return static_cast<DWORD>(x + 10 * y); });
    testhooks::LoseAllSurfaces();

    DDSURFACEDESC d = Desc();
    DDBLTFX fx = Fx();
    HDC dc = nullptr;
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    EXPECT_EQ(s->BltFast(0, 0, other, nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACELOST);
    // The destination is restored first, so that the lost source is the only reason left for the
    // next blit to fail.
    ASSERT_EQ(other->Restore(), DD_OK);
    // A lost source fails the blit too.
    EXPECT_EQ(other->Blt(nullptr, s, nullptr, 0, nullptr), DDERR_SURFACELOST);

    ASSERT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);
    const std::vector<DWORD> px = ReadPixels(s);
    // Index 5 is pixel (1, 1), written as 1 + 10; index 15 is pixel (3, 3), written as 3 + 30.
    EXPECT_EQ(px[5], 11u);
    EXPECT_EQ(px[15], 33u);

    // Lost while locked: the unlock still ends the lock.
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    testhooks::LoseAllSurfaces();
    // The call reports the loss but must still drop the lock; otherwise the Lock after Restore
    // would answer DDERR_SURFACEBUSY.
    EXPECT_EQ(s->Unlock(nullptr), DDERR_SURFACELOST);
    ASSERT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);

    other->Release();
    s->Release();
}

TEST_F(SurfaceTest, ForcedBusyAndStillDrawingHappenOnlyTheForcedNumberOfTimes)
{
    IDirectDrawSurface* a = MakeSurface(dd, 4, 4, k565);
    IDirectDrawSurface* b = MakeSurface(dd, 4, 4, k565);
    DDSURFACEDESC d = Desc();
    // The count is shared between kinds of call: Lock uses up the first, BltFast the second, and
    // the next Lock succeeds. The wait flags do not make a call retry past a forced result.
    testhooks::ForceSurfaceBusy(2);
    EXPECT_EQ(a->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(a->BltFast(0, 0, b, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(a->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    a->Unlock(nullptr);

    testhooks::ForceStillDrawing(1);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    b->Release();
    a->Release();
}

TEST_F(SurfaceTest, CreationChecksSizesFormatsAndForcedFailures)
{
    IDirectDrawSurface* s = nullptr;
    // One descriptor serves the whole test and is changed a step at a time, so later calls depend
    // on the fields and flags set before them.
    DDSURFACEDESC d = Desc();
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.dwWidth = 0;
    d.dwHeight = 10;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);
    d.dwWidth = 10;
    d.dwHeight = 0;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);
    d.dwHeight = 10;

    // A pixel format that is none of ours.
    d.dwFlags |= DDSD_PIXELFORMAT;
    d.ddpfPixelFormat = PixelFormatOf(k565);
    // 0x0FE0 and the red mask 0xF800 share bit 0x0800; the bit count and the other two masks
    // remain those of k565.
    d.ddpfPixelFormat.dwGBitMask = 0x0FE0; // overlaps red
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
    d.ddpfPixelFormat = PixelFormatOf(k555);

    // Two creations fail and the third, with the same descriptor, succeeds, so the failures come
    // from the hook and not from the 555 format.
    testhooks::FailSurfaceCreation(2);
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);

    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(pf);
    ASSERT_EQ(s->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwFlags & DDPF_RGB, DDPF_RGB);
    EXPECT_EQ(pf.dwRGBBitCount, 16u);
    // 555 and 565 both have 16 bits, so only the masks show that the requested format was kept.
    EXPECT_EQ(pf.dwRBitMask, 0x7C00u);
    EXPECT_EQ(pf.dwGBitMask, 0x03E0u);
    EXPECT_EQ(pf.dwBBitMask, 0x001Fu);
    DDSCAPS caps{};
    ASSERT_EQ(s->GetCaps(&caps), DD_OK);
    EXPECT_NE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
    EXPECT_EQ(caps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);
    s->Release();

    // Without a pixel format: the display's (the desktop's, at the normal level).
    IDirectDrawSurface* plain = nullptr;
    // d.ddpfPixelFormat still holds the 555 masks; clearing the flag alone must make CreateSurface
    // ignore them.
    d.dwFlags &= ~DDSD_PIXELFORMAT;
    ASSERT_EQ(dd->CreateSurface(&d, &plain, nullptr), DD_OK);
    DDSURFACEDESC mode = Desc();
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    ASSERT_EQ(plain->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBBitCount, mode.ddpfPixelFormat.dwRGBBitCount);
    EXPECT_EQ(pf.dwGBitMask, mode.ddpfPixelFormat.dwGBitMask);
    plain->Release();

    IDirectDrawSurface* indexed = MakeSurface(dd, 4, 4, k8);
    ASSERT_EQ(indexed->GetPixelFormat(&pf), DD_OK);
    EXPECT_NE(pf.dwFlags & DDPF_PALETTEINDEXED8, 0u);
    EXPECT_EQ(pf.dwRGBBitCount, 8u);
    indexed->Release();
}

TEST_F(SurfaceTest, StructureSizesAreChecked)
{
    IDirectDrawSurface* s = MakeSurface(dd, 4, 4, k565);
    IDirectDrawSurface* made = nullptr;

    DDSURFACEDESC d = Desc();
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = d.dwHeight = 4;
    // The size must match exactly: the last value is too large by 4 and is refused just like the
    // others.
    for (DWORD size : {0u, 108u, static_cast<DWORD>(sizeof(DDSURFACEDESC)) + 4}) {
        SCOPED_TRACE(size);
        d.dwSize = size;
        EXPECT_EQ(dd->CreateSurface(&d, &made, nullptr), DDERR_INVALIDPARAMS);
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
        EXPECT_EQ(s->GetSurfaceDesc(&d), DDERR_INVALIDPARAMS);
        EXPECT_EQ(dd->GetDisplayMode(&d), DDERR_INVALIDPARAMS);
    }
    DDPIXELFORMAT pf{};
    // pf is zeroed and its dwSize never set, so this is the size 0 case for GetPixelFormat.
    EXPECT_EQ(s->GetPixelFormat(&pf), DDERR_INVALIDPARAMS);
    DDCAPS caps{};
    // Four bytes short is refused; the same structure with its full size is accepted below, with
    // null for the second one.
    caps.dwSize = sizeof(caps) - 4;
    EXPECT_EQ(dd->GetCaps(&caps, nullptr), DDERR_INVALIDPARAMS);
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_NE(caps.dwCaps & DDCAPS_BLT, 0u);
    EXPECT_NE(caps.dwCaps & DDCAPS_COLORKEY, 0u);
    EXPECT_EQ(caps.dwCaps & DDCAPS_OVERLAY, 0u);
    s->Release();
}

} // namespace
