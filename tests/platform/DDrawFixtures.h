// Helpers of the DirectDraw tests: a DirectDraw object at the normal level,
// surfaces of a chosen format, pixels read and written through Lock.
#pragma once

#include "backend/TestHooks.h"
#include "ddraw/DDraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ddtest {

// A Format ties these helpers together: MakeSurface turns it into the DDPIXELFORMAT that
// CreateSurface receives, and Pack uses the same masks to build a pixel value. ReadPixels and
// WritePixels take no Format; they lock the whole surface and go by the size, pitch and bit count
// that the lock reports, moving pixels as raw DWORDs. DDrawTest owns the IDirectDraw that tests
// hand to MakeSurface, while the surfaces are the caller's to release.
struct Format {
    const char* name;
    int bpp;
    DWORD red;
    DWORD green;
    DWORD blue;
};

inline const Format k565{"565", 16, 0xF800, 0x07E0, 0x001F};
inline const Format k555{"555", 16, 0x7C00, 0x03E0, 0x001F};
inline const Format k24{"24", 24, 0xFF0000, 0x00FF00, 0x0000FF};
inline const Format k32{"32", 32, 0xFF0000, 0x00FF00, 0x0000FF};
inline const Format k8{"8", 8, 0, 0, 0};

inline DDPIXELFORMAT PixelFormatOf(const Format& f)
{
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(pf);
    pf.dwFlags = f.bpp == 8 ? (DDPF_RGB | DDPF_PALETTEINDEXED8) : DDPF_RGB;
    pf.dwRGBBitCount = static_cast<DWORD>(f.bpp);
    pf.dwRBitMask = f.red;
    pf.dwGBitMask = f.green;
    pf.dwBBitMask = f.blue;
    return pf;
}

// A pixel of the format from 8-bit channels (the top bits of each).
inline DWORD Pack(const Format& f, unsigned r, unsigned g, unsigned b)
{
    // Finds the mask's lowest set bit and the length of its run, then moves the top bits of v
    // there. With the 565 green mask 0x07E0, shift is 5 and bits is 6, so 0x80 becomes 0x20 and
    // then 0x0400. The mask must be one run of at most 8 bits.
    auto put = [](DWORD mask, unsigned v) -> DWORD {
        // The zero masks of k8 stop here; the search below would find no set bit to end on.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        int bits = 0;
        while (((mask >> (shift + bits)) & 1) != 0)
            ++bits;
        return (static_cast<DWORD>(v >> (8 - bits)) << shift) & mask;
    };
    return put(f.red, r) | put(f.green, g) | put(f.blue, b);
}

inline DDSURFACEDESC Desc()
{
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    return d;
}

inline DDBLTFX Fx()
{
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof(fx));
    fx.dwSize = sizeof(fx);
    return fx;
}

inline IDirectDrawSurface* MakeSurface(IDirectDraw* dd, int w, int h, const Format& f, DWORD caps = DDSCAPS_OFFSCREENPLAIN)
{
    DDSURFACEDESC d = Desc();
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.ddsCaps.dwCaps = caps;
    d.ddpfPixelFormat = PixelFormatOf(f);
    IDirectDrawSurface* s = nullptr;
    // A failure is recorded but does not end the test, so a caller that cannot go on without the
    // surface asserts on the pointer itself.
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
}

inline DWORD ReadRaw(const BYTE* p, int bytes)
{
    // Goes byte by byte, lowest first, so 3-byte pixels need no special case: 1F F8 gives 0xF81F.
    DWORD v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<DWORD>(p[i]) << (8 * i);
    return v;
}

inline void WriteRaw(BYTE* p, int bytes, DWORD v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Every pixel of the surface, row by row.
inline std::vector<DWORD> ReadPixels(IDirectDrawSurface* s)
{
    DDSURFACEDESC d = Desc();
    std::vector<DWORD> out;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        ADD_FAILURE() << "lock failed";
        return out;
    }
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    // Rows start lPitch bytes apart, which can exceed the pixels' own bytes. The result has no
    // such gaps: pixel (x, y) is at y * width + x.
    for (DWORD y = 0; y < d.dwHeight; ++y)
        for (DWORD x = 0; x < d.dwWidth; ++x)
            out.push_back(ReadRaw(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch + x * bytes, bytes));
    s->Unlock(d.lpSurface);
    return out;
}

// Writes every pixel from fn(x, y).
template <class Fn>
void WritePixels(IDirectDrawSurface* s, Fn fn)
{
    DDSURFACEDESC d = Desc();
    // A failed assertion returns from this helper only; the calling test carries on with the
    // surface unwritten.
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    for (DWORD y = 0; y < d.dwHeight; ++y)
        for (DWORD x = 0; x < d.dwWidth; ++x)
            WriteRaw(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * bytes, bytes, fn(static_cast<int>(x), static_cast<int>(y)));
    s->Unlock(d.lpSurface);
}

// A DirectDraw object at the normal level; the hooks are reset afterwards so
// that the tests of one program do not see each other's display state.
class DDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when dd may still be null.
        if (dd != nullptr)
            dd->Release();
        testhooks::SetDisplayModes({});
        testhooks::FailSurfaceCreation(0);
        testhooks::ForceSurfaceBusy(0);
        testhooks::ForceStillDrawing(0);
    }
    IDirectDraw* dd = nullptr;
};

} // namespace ddtest
