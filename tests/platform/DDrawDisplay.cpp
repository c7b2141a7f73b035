// The display: mode enumeration and setting, cooperative levels, the primary
// surface, flipping and what reaches the window.
#include "DDrawFixtures.h"

#include "backend/Backend.h"
#include "win32/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

using namespace ddtest;

namespace {

using Mode = std::tuple<DWORD, DWORD, DWORD>;

// Collects the modes as (width, height, bits per pixel) in the order the callback receives them. A
// null filter asks for the whole list.
std::vector<Mode> EnumModes(IDirectDraw* dd, LPDDSURFACEDESC filter = nullptr)
{
    std::vector<Mode> modes;
    // The lambda captures nothing, so it can serve as a plain callback pointer; the vector reaches
    // it through the context argument.
    auto cb = [](LPDDSURFACEDESC d, LPVOID ctx) -> HRESULT {
        static_cast<std::vector<Mode>*>(ctx)->emplace_back(d->dwWidth, d->dwHeight, d->ddpfPixelFormat.dwRGBBitCount);
        return DDENUMRET_OK;
    };
    EXPECT_EQ(dd->EnumDisplayModes(0, filter, &modes, cb), DD_OK);
    return modes;
}

// A real window of the window layer, for the cooperative level and clipper.
class DisplayTest : public DDrawTest {
protected:
    // The window is made before the base class sets up, and a failure to make it stops there.
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DDrawDisplayTest";
        RegisterClassA(&wc);
        // A WS_POPUP window without a border has its whole 64 x 32 pixels as client area. Later
        // tests use places inside it, such as row 20 and pixel (30, 17), so a smaller window would
        // break them.
        hwnd = CreateWindowExA(0, "DDrawDisplayTest", "test", WS_POPUP, 100, 50, 64, 32, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        DDrawTest::SetUp();
    }
    // The reverse of SetUp: the DirectDraw side goes while the window still exists, and the window
    // goes before its class, since a class with a living window cannot be unregistered.
    void TearDown() override
    {
        DDrawTest::TearDown();
        DestroyWindow(hwnd);
        UnregisterClassA("DDrawDisplayTest", nullptr);
    }
    // Creates the primary surface, on request with one back buffer to flip to. No size is given,
    // as the primary takes that of the display mode. A failed creation is reported but does not
    // stop the test, so the result can be null; the caller releases it.
    IDirectDrawSurface* MakePrimary(bool flipping)
    {
        DDSURFACEDESC d = Desc();
        d.dwFlags = DDSD_CAPS | (flipping ? DDSD_BACKBUFFERCOUNT : 0);
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (flipping ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
        d.dwBackBufferCount = flipping ? 1 : 0;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }
    // The primary in the window, clipped to its client area.
    IDirectDrawSurface* MakeClippedPrimary()
    {
        // Uses the normal level, in which the primary is the whole desktop and the clipper limits
        // drawing to the window. The caller releases the returned surface, and the clipper's own
        // reference is dropped below.
        EXPECT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
        IDirectDrawSurface* primary = MakePrimary(false);
        IDirectDrawClipper* clipper = nullptr;
        EXPECT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
        EXPECT_EQ(clipper->SetHWnd(0, hwnd), DD_OK);
        EXPECT_EQ(primary->SetClipper(clipper), DD_OK);
        clipper->Release(); // the surface keeps it
        return primary;
    }
    // The window's client area in desktop coordinates.
    RECT ClientOnScreen()
    {
        // A client rectangle starts at (0, 0), so its right and bottom are the width and height;
        // adding the origin on the desktop gives the edges there.
        RECT client{};
        EXPECT_TRUE(GetClientRect(hwnd, &client));
        POINT origin{0, 0};
        EXPECT_TRUE(ClientToScreen(hwnd, &origin));
        return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    }
    HWND hwnd = nullptr;
};

TEST_F(DisplayTest, EnumeratesTheDefaultModesWithTheirFormats)
{
    const std::vector<Mode> modes = EnumModes(dd);
    // Two sizes at four depths make 8. Together with the searches below this proves that the list
    // holds these modes and no others.
    EXPECT_EQ(modes.size(), 8u);
    for (DWORD bpp : {8u, 16u, 24u, 32u}) {
        EXPECT_NE(std::find(modes.begin(), modes.end(), Mode{1280, 800, bpp}), modes.end()) << bpp;
        EXPECT_NE(std::find(modes.begin(), modes.end(), Mode{640, 480, bpp}), modes.end()) << bpp;
    }

    // The description of a 16-bit mode: 5-6-5 masks and the flags of what it holds.
    DDSURFACEDESC filter = Desc();
    // The flags tell which fields of the filter count. Height is not among them, so width 640 and
    // 16 bits alone must select the single mode expected below.
    filter.dwFlags = DDSD_WIDTH | DDSD_PIXELFORMAT;
    filter.dwWidth = 640;
    filter.ddpfPixelFormat.dwRGBBitCount = 16;
    DDSURFACEDESC seen{};
    int calls = 0;
    // The callback cannot capture, so one structure carries both the place for the description and
    // the counter.
    struct Ctx {
        DDSURFACEDESC* seen;
        int* calls;
    } ctx{&seen, &calls};
    ASSERT_EQ(dd->EnumDisplayModes(0, &filter, &ctx,
                                   [](LPDDSURFACEDESC d, LPVOID c) -> HRESULT {
                                       // The description is copied out, so that it can be examined
                                       // after the enumeration has ended.
                                       auto* x = static_cast<Ctx*>(c);
                                       *x->seen = *d;
                                       ++*x->calls;
                                       return DDENUMRET_OK;
                                   }),
              DD_OK);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.dwWidth, 640u);
    EXPECT_EQ(seen.dwHeight, 480u);
    // Masked first, so that other flags may be set as well without failing the check.
    EXPECT_EQ(seen.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT),
              DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT);
    EXPECT_EQ(seen.ddpfPixelFormat.dwFlags & DDPF_RGB, DDPF_RGB);
    EXPECT_EQ(seen.ddpfPixelFormat.dwRBitMask, 0xF800u);
    EXPECT_EQ(seen.ddpfPixelFormat.dwGBitMask, 0x07E0u);
    EXPECT_EQ(seen.ddpfPixelFormat.dwBBitMask, 0x001Fu);
    // A row of 640 pixels at 2 bytes needs 1280 bytes; the pitch may be larger through padding.
    EXPECT_GE(seen.lPitch, 640 * 2);
}

TEST_F(DisplayTest, EnumeratesASetListAndStopsWhenTheCallbackCancels)
{
    testhooks::SetDisplayModes({{1280, 800, 32}});
    // Compares the whole list, so modes left over from the default set would show.
    EXPECT_EQ(EnumModes(dd), (std::vector<Mode>{{1280, 800, 32}}));

    testhooks::SetDisplayModes({{800, 600, 16}, {1280, 800, 32}, {1280, 800, 16}});
    int calls = 0;
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &calls,
                                   [](LPDDSURFACEDESC, LPVOID c) -> HRESULT {
                                       ++*static_cast<int*>(c);
                                       // Cancelling at the first of three modes must stop the
                                       // calls, and the enumeration itself still answers DD_OK.
                                       return DDENUMRET_CANCEL;
                                   }),
              DD_OK);
    EXPECT_EQ(calls, 1);

    DDSURFACEDESC badFilter = Desc();
    // A filter whose size field is wrong must be refused rather than read.
    badFilter.dwSize = 4;
    EXPECT_EQ(dd->EnumDisplayModes(0, &badFilter, nullptr, [](LPDDSURFACEDESC, LPVOID) -> HRESULT { return DDENUMRET_OK; }),
              DDERR_INVALIDPARAMS);
}

TEST_F(DisplayTest, DisplayModesNeedTheExclusiveLevelAndAListedMode)
{
    testhooks::SetDisplayModes({{1280, 800, 32}, {640, 480, 16}});
    DDSURFACEDESC mode = Desc();
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 1280u); // the desktop's
    EXPECT_EQ(mode.dwHeight, 800u);

    // The mode is in the list, so the refusal comes from the missing exclusive level and not from
    // the mode.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT), DD_OK);
    // The size is listed but not at 24 bits, and on the next line the size itself is not listed.
    // Size and depth must match one entry together.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 24), DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(800, 600, 16), DDERR_INVALIDMODE);

    // Made before the change of mode, to show below that the change loses it.
    IDirectDrawSurface* before = MakeSurface(dd, 4, 4, k32);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    // A mode change loses the surfaces made before it.
    EXPECT_EQ(before->IsLost(), DDERR_SURFACELOST);
    before->Release();

    // Goes back to the desktop's mode, whose width was checked at the start.
    ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 1280u);
}

TEST_F(DisplayTest, CooperativeLevels)
{
    // No flags at all, exclusive without full screen, full screen without exclusive, and normal
    // mixed with both: each combination must be refused.
    const DWORD invalid[] = {0, DDSCL_EXCLUSIVE, DDSCL_FULLSCREEN, DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN};
    for (DWORD flags : invalid)
        EXPECT_EQ(dd->SetCooperativeLevel(hwnd, flags), DDERR_INVALIDPARAMS) << flags;
    // These flags are valid together, so the refusal comes from the missing window.
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);

    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWMODEX), DD_OK);
    // The exclusive level is shared between DirectDraw objects: while the first one holds it, the
    // second must be refused even for the same window.
    IDirectDraw* second = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &second, nullptr), DD_OK);
    EXPECT_EQ(second->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_EXCLUSIVEMODEALREADYSET);
    // Back to a window at run time frees the exclusive level for others.
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(second->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // A count of 0 means the object is gone, and with it its hold on the exclusive level. The next
    // check depends on this.
    EXPECT_EQ(second->Release(), 0u);
    // Releasing the exclusive object gave the level back.
    EXPECT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
}

TEST_F(DisplayTest, PrimaryInAWindowHasTheDesktopSizeAndNoFlippingChain)
{
    // A new object is needed to see this error: the fixture's own dd already has a level, as
    // MakePrimary succeeds below without one being set here.
    IDirectDraw* fresh = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &fresh, nullptr), DD_OK);
    DDSURFACEDESC d = Desc();
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(fresh->CreateSurface(&d, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    fresh->Release();

    IDirectDrawSurface* primary = MakePrimary(false);
    ASSERT_NE(primary, nullptr);
    // Fills d with the surface's full description. The same structure is used again for the
    // creations below, so its flags have to be set back before them.
    ASSERT_EQ(primary->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 1280u);
    EXPECT_EQ(d.dwHeight, 800u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_NE(d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE, 0u);
    // A single surface has no page to exchange with, and the search for a back buffer finds none.
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
    DDSCAPS back{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* none = nullptr;
    EXPECT_EQ(primary->GetAttachedSurface(&back, &none), DDERR_NOTFOUND);
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS); // carries width and height now
    // With only the caps flag the request is well formed again, so the refusal now comes from the
    // primary that still exists.
    d.dwFlags = DDSD_CAPS;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // Released before the next creation, so that the error there comes from the level and not from
    // a second primary.
    primary->Release();

    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    d.dwBackBufferCount = 1;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
}

TEST_F(DisplayTest, FlipExchangesThePagesAndPresentsTheNewFront)
{
    // One small mode, so that the whole screen can be compared pixel by pixel.
    testhooks::SetDisplayModes({{64, 32, 16}});
    // The order is fixed: the exclusive level permits the change of mode, and the primary made
    // afterwards takes the new mode's size.
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(64, 32, 16), DD_OK);
    IDirectDrawSurface* front = MakePrimary(true);
    ASSERT_NE(front, nullptr);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    // The attached surface is returned with a reference of its own, which is given back at the end
    // of the test.
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    ASSERT_NE(back, nullptr);

    // Front: x + y; back: 5-6-5 colours that convert exactly.
    WritePixels(front, [](int x, int y) -> DWORD { return static_cast<DWORD>(x + y); });
    // Three areas: red on the left half, green at the upper right, white at the lower right. They
    // differ from the sums in the front page, so an exchange that did not happen would show.
    WritePixels(back, [](int x, int y) -> DWORD { return x < 32 ? 0xF800 : (y < 16 ? 0x07E0 : 0xFFFF); });
    // The pointers stay and the pixels behind them change places: front then reads what was drawn
    // into back, and back reads the old front.
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

    const std::vector<DWORD> shown = ReadPixels(front);
    const std::vector<DWORD> hidden = ReadPixels(back);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const size_t i = static_cast<size_t>(y * 64 + x);
            ASSERT_EQ(shown[i], x < 32 ? 0xF800u : (y < 16 ? 0x07E0u : 0xFFFFu)) << x << "," << y;
            ASSERT_EQ(hidden[i], static_cast<DWORD>(x + y)) << x << "," << y;
        }

    const testhooks::Frame frame = testhooks::CapturedFrame();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 32);
    // The first pixel lies in the red half. Entry 40 is (40, 0) in the green part, and the last
    // one is (63, 31) in the white part.
    EXPECT_EQ(frame.pixels[0], 0xFF0000u);
    EXPECT_EQ(frame.pixels[40], 0x00FF00u);
    EXPECT_EQ(frame.pixels[31 * 64 + 63], 0xFFFFFFu);

    // A locked page cannot flip; a lost one answers lost until restored.
    DDSURFACEDESC d = Desc();
    // The lock is on the back page, yet the flip called on the front must be refused, because both
    // pages take part in it.
    ASSERT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    back->Unlock(nullptr);
    testhooks::LoseAllSurfaces();
    EXPECT_EQ(front->Flip(nullptr, 0), DDERR_SURFACELOST);
    // Restoring the front page restores the whole chain, which the check on the back page shows.
    ASSERT_EQ(front->Restore(), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK);
    // The next call is told that drawing is still going on. Without DDFLIP_WAIT the flip reports
    // this instead of waiting, and the call after it succeeds.
    testhooks::ForceStillDrawing(1);
    EXPECT_EQ(front->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(front->Flip(nullptr, 0), DD_OK);

    // The back buffer goes with its front buffer.
    back->Release();
    // The count reaches 0, so neither the chain nor the flips left an extra reference behind.
    EXPECT_EQ(front->Release(), 0u);
}

TEST_F(DisplayTest, InAWindowABlitToThePrimaryIsClippedAndShowsTheClientArea)
{
    const RECT onScreen = ClientOnScreen();
    const POINT origin{onScreen.left, onScreen.top};
    const int cw = onScreen.right - onScreen.left;
    const int ch = onScreen.bottom - onScreen.top;
    // An empty client area would let the loops below pass without comparing anything.
    ASSERT_GT(cw, 0);
    ASSERT_GT(ch, 0);
    IDirectDrawSurface* primary = MakeClippedPrimary();

    // A fill of the whole primary reaches only the client area.
    DDBLTFX fx = Fx();
    fx.dwFillColor = 0x123456;
    ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    {
        const std::vector<DWORD> px = ReadPixels(primary);
        // The primary is the desktop, 1280 pixels wide, so rows are stepped by that and not by the
        // window's width.
        auto at = [&](int x, int y) { return px[static_cast<size_t>(y * 1280 + x)]; };
        // The first and last pixel of the client area must be filled, while the pixel just left of
        // it and the one diagonally past its lower right corner must still be 0.
        EXPECT_EQ(at(origin.x, origin.y), 0x123456u);
        EXPECT_EQ(at(origin.x + cw - 1, origin.y + ch - 1), 0x123456u);
        EXPECT_EQ(at(origin.x - 1, origin.y), 0u);
        EXPECT_EQ(at(origin.x + cw, origin.y + ch), 0u);
    }

    // The back buffer blitted to the client rectangle is what the window shows.
    IDirectDrawSurface* backBuffer = MakeSurface(dd, cw, ch, k32);
    // Each colour holds its own place, x in the red byte and y in the blue one, so a shifted
    // picture fails at once.
    WritePixels(backBuffer, [](int x, int y) -> DWORD { return static_cast<DWORD>((x << 16) | y); });
    // The target is given in desktop coordinates, but the frame captured below has the size of the
    // client area and starts at its corner.
    ASSERT_EQ(primary->Blt(&onScreen, backBuffer, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const testhooks::Frame frame = testhooks::CapturedFrame();
    ASSERT_EQ(frame.width, cw);
    ASSERT_EQ(frame.height, ch);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            ASSERT_EQ(frame.pixels[static_cast<size_t>(y * cw + x)], static_cast<uint32_t>((x << 16) | y)) << x << "," << y;

    IDirectDrawClipper* got = nullptr;
    ASSERT_EQ(primary->GetClipper(&got), DD_OK);
    HWND window = nullptr;
    ASSERT_EQ(got->GetHWnd(&window), DD_OK);
    EXPECT_EQ(window, hwnd);
    // GetClipper hands out a reference, which is given back here. The null on the next line then
    // detaches the clipper, and the query after it finds none.
    got->Release();
    ASSERT_EQ(primary->SetClipper(nullptr), DD_OK);
    EXPECT_EQ(primary->GetClipper(&got), DDERR_NOCLIPPERATTACHED);

    backBuffer->Release();
    primary->Release();
}

// The frame is copied to the primary at every tick, mostly unchanged: a copy
// that would change nothing is left out, and the window is not given the same
// frame again. Whatever way the frame or the primary did change (the copy
// compares only what the frame changed since the last copy), the next copy
// shows it.
TEST_F(DisplayTest, InAWindowEveryChangeReachesTheWindowAndAnUnchangedFrameIsNotShownAgain)
{
    RECT onScreen = ClientOnScreen();
    const int cw = onScreen.right - onScreen.left;
    const int ch = onScreen.bottom - onScreen.top;
    IDirectDrawSurface* primary = MakeClippedPrimary();

    IDirectDrawSurface* frame = MakeSurface(dd, cw, ch, k32);
    WritePixels(frame, [](int x, int y) -> DWORD { return static_cast<DWORD>((x << 8) | y); });
    // A failed assertion inside a lambda leaves only the lambda, so the test goes on to its next
    // step after one.
    auto copy = [&] { ASSERT_EQ(primary->Blt(&onScreen, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK); };
    // Compares what the window shows with the frame surface as it is now, so each change must have
    // travelled through the primary to the window.
    auto expectShown = [&](const char* after) {
        const std::vector<DWORD> want = ReadPixels(frame);
        const testhooks::Frame shown = testhooks::CapturedFrame();
        ASSERT_EQ(shown.width, cw) << after;
        ASSERT_EQ(shown.height, ch) << after;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(shown.pixels[i], want[i]) << after << ", pixel " << i;
    };
    copy();
    expectShown("the first copy");

    // The serial must stand still over both copies below: one with nothing drawn, and one after
    // the frame was written again with equal pixels. Only a comparison of the pixels can tell the
    // second one apart from a real change.
    const uint64_t serial = backend::ShownFrameSerial();
    copy();
    WritePixels(frame, [](int x, int y) -> DWORD { return static_cast<DWORD>((x << 8) | y); }); // the same pixels
    copy();
    EXPECT_EQ(backend::ShownFrameSerial(), serial) << "the same frame was shown again";

    IDirectDrawSurface* other = MakeSurface(dd, cw, ch, k32);
    WritePixels(other, [](int, int) -> DWORD { return 0x0000FF; });
    DDBLTFX fx = Fx();
    // A named way to change what is drawn. The entries run in the order of the table and share
    // frame, other and fx by reference, so one entry can depend on what an earlier one left
    // behind.
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a write through a lock of the last row",
         [&] {
             DDSURFACEDESC d = Desc();
             // Only the last row is locked, and the pointer starts at the locked part, so index cw
             // - 1 is the bottom right pixel of the frame.
             const RECT row{0, ch - 1, cw, ch};
             ASSERT_EQ(frame->Lock(const_cast<RECT*>(&row), &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
             static_cast<DWORD*>(d.lpSurface)[cw - 1] = 0xABCDEF;
             frame->Unlock(nullptr);
         }},
        {"a fill of the frame",
         [&] {
             fx.dwFillColor = 0x00FF00;
             const RECT part{1, 1, 3, 2};
             ASSERT_EQ(frame->Blt(const_cast<RECT*>(&part), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
         }},
        {"a fast blit into the frame",
         [&] {
             const RECT part{0, 0, 2, 2};
             ASSERT_EQ(frame->BltFast(0, 0, other, const_cast<RECT*>(&part), DDBLTFAST_WAIT), DD_OK);
         }},
        {"a write through a lock of a part in the middle",
         [&] {
             DDSURFACEDESC d = Desc();
             // The locked part is 3 pixels wide, so index 2 is the end of its first row: pixel (cw
             // / 2 + 2, ch / 2) of the frame.
             const RECT part{cw / 2, ch / 2, cw / 2 + 3, ch / 2 + 2};
             ASSERT_EQ(frame->Lock(const_cast<RECT*>(&part), &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
             static_cast<DWORD*>(d.lpSurface)[2] = 0x445566;
             frame->Unlock(nullptr);
         }},
        {"a keyed blit and a fill far apart, one copy after both",
         [&] {
             const RECT corner{0, 0, 2, 2};
             DDCOLORKEY key{0x0000FF, 0x0000FF};
             ASSERT_EQ(other->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
             // Column 0 gets the key colour and the rest grey. Of the 2 x 2 corner only its right
             // column is therefore drawn, at x = cw - 1 of the frame.
             WritePixels(other, [](int x, int) -> DWORD { return x == 0 ? 0x0000FF : 0x777777; });
             ASSERT_EQ(frame->BltFast(cw - 2, 0, other, const_cast<RECT*>(&corner), DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY),
                       DD_OK);
             // The second change is at the opposite corner, bottom left. What is remembered about
             // the frame must cover both places, as only one copy follows.
             fx.dwFillColor = 0x101010;
             const RECT low{0, ch - 2, 1, ch};
             ASSERT_EQ(frame->Blt(const_cast<RECT*>(&low), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
         }},
        {"a patch drawn, shown and taken out again, as the pointer is",
         [&] {
             // Keeps the 4 x 4 pixels under the patch, so that they can be put back after the
             // patch has been shown.
             IDirectDrawSurface* saved = MakeSurface(dd, 4, 4, k32);
             const RECT under{5, 3, 9, 7};
             ASSERT_EQ(saved->BltFast(0, 0, frame, const_cast<RECT*>(&under), DDBLTFAST_WAIT), DD_OK);
             fx.dwFillColor = 0xFFFFFF;
             ASSERT_EQ(frame->Blt(const_cast<RECT*>(&under), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
             // The patch must reach the window before it is taken out. Once the old pixels are
             // back, the copy made by the loop has to remove it from the primary again.
             copy();
             expectShown("the patch drawn");
             ASSERT_EQ(frame->BltFast(under.left, under.top, saved, nullptr, DDBLTFAST_WAIT), DD_OK);
             saved->Release();
         }},
        {"the frame copied into another surface, then changed",
         [&] {
             ASSERT_EQ(other->SetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
             // Here the frame is the source for a surface other than the primary. That must not
             // keep the dot drawn next from reaching the window.
             ASSERT_EQ(other->Blt(nullptr, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
             fx.dwFillColor = 0x0A0B0C;
             // A single pixel at the right edge, halfway down.
             const RECT dot{cw - 1, ch / 2, cw, ch / 2 + 1};
             ASSERT_EQ(frame->Blt(const_cast<RECT*>(&dot), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
         }},
        {"a fill of the primary itself",
         [&] {
             // The frame stays as it was and the primary changes, so looking only at the frame's
             // changes would leave the window red.
             fx.dwFillColor = 0xFF0000;
             ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
         }},
        {"a frame surface made anew",
         [&] {
             // The new surface may be given the address of the released one, so what was
             // remembered about the old frame must not be applied to it. The variable is captured
             // by reference, so later copies use the new surface.
             frame->Release();
             frame = MakeSurface(dd, cw, ch, k32);
             WritePixels(frame, [](int x, int y) -> DWORD { return static_cast<DWORD>(x * 3 + y); });
         }},
        {"another frame shown in the window meanwhile",
         [&] {
             const std::vector<uint32_t> black(4, 0);
             // Puts a 2 x 2 frame into the window past the primary; a row is 2 * 4 = 8 bytes.
             // Frame and primary still agree, yet the next copy must show the picture again.
             backend::PresentFrame(black.data(), 2, 2, 8);
         }},
    };
    // The loop compares after each change, so a failure names the entry that caused it.
    for (const Change& change : changes) {
        change.make();
        copy();
        expectShown(change.name);
    }

    other->Release();
    frame->Release();
    primary->Release();
}

// What a blit or a fill writes into the primary is all that is presented
// again (in client coordinates), and the window then shows the primary's
// client area whole: a copy of the frame presents the part of the frame drawn
// since the last copy, a fill the part of it inside the window.
TEST_F(DisplayTest, InAWindowOnlyThePartWrittenIsPresentedAgain)
{
    const RECT onScreen = ClientOnScreen();
    const int cw = onScreen.right - onScreen.left;
    const int ch = onScreen.bottom - onScreen.top;
    IDirectDrawSurface* primary = MakeClippedPrimary();
    IDirectDrawSurface* frame = MakeSurface(dd, cw, ch, k32);
    WritePixels(frame, [](int x, int y) -> DWORD { return static_cast<DWORD>((x << 8) | y); });
    std::vector<backend::FrameRect> presented;
    // Notes the area of each presentation. The hook refers to a local vector, so it is removed
    // again before the test ends.
    testhooks::SetPresentHook([&](int, int, const backend::FrameRect& area) { presented.push_back(area); });
    auto expectShown = [&](const char* after) {
        const testhooks::Frame shown = testhooks::CapturedFrame();
        ASSERT_EQ(shown.width, cw) << after;
        ASSERT_EQ(shown.height, ch) << after;
        DDSURFACEDESC d = Desc();
        // Reads the primary itself rather than the frame, because a fill makes the two differ. The
        // lock is read-only, as the check writes nothing.
        ASSERT_EQ(primary->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                DWORD pixel = 0;
                // Steps by the pitch in bytes and by 4 bytes a pixel, starting at the window's
                // corner on the desktop. The top byte is masked off in the comparison, as it holds
                // no colour.
                std::memcpy(&pixel, static_cast<BYTE*>(d.lpSurface) + (onScreen.top + y) * d.lPitch + (onScreen.left + x) * 4, 4);
                ASSERT_EQ(shown.pixels[static_cast<size_t>(y * cw + x)], pixel & 0xFFFFFF) << after << ", " << x << "," << y;
            }
        primary->Unlock(nullptr);
    };
    // Expects exactly one presentation since the list was last emptied, then empties it for the
    // next step. Without that, older areas would be counted again.
    auto expectPresented = [&](const char* after, LONG x, LONG y, LONG w, LONG h) {
        ASSERT_EQ(presented.size(), 1u) << after;
        const backend::FrameRect& r = presented[0];
        EXPECT_EQ(r.x, x) << after;
        EXPECT_EQ(r.y, y) << after;
        EXPECT_EQ(r.width, w) << after;
        EXPECT_EQ(r.height, h) << after;
        presented.clear();
    };

    ASSERT_EQ(primary->Blt(&onScreen, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The first copy must present something; its area is not checked.
    ASSERT_FALSE(presented.empty());
    presented.clear();
    expectShown("the first copy");

    // The frame redrawn in a small part, then copied whole again.
    DDBLTFX fx = Fx();
    fx.dwFillColor = 0x00FF00;
    // From (7, 5) to (12, 9), both ends exclusive, so the expected area is 12 - 7 = 5 wide and 9 -
    // 5 = 4 high.
    RECT part{7, 5, 12, 9};
    ASSERT_EQ(frame->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ASSERT_EQ(primary->Blt(&onScreen, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    expectPresented("a part of the frame redrawn", 7, 5, 5, 4);
    expectShown("a part of the frame redrawn");

    // The frame drawn again whole (a lock marks all of it drawn) with one
    // pixel different: only the rows that differ are presented.
    WritePixels(frame, [](int x, int y) -> DWORD {
        // Repeats the green part drawn before, so that pixel (30, 17) remains the only difference.
        if (x >= 7 && x < 12 && y >= 5 && y < 9)
            return 0x00FF00;
        return (x == 30 && y == 17) ? 0xFFFFFF : static_cast<DWORD>((x << 8) | y);
    });
    ASSERT_EQ(primary->Blt(&onScreen, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The comparison goes by whole rows: one differing pixel presents row 17 over the full width.
    expectPresented("the frame drawn again with one pixel different", 0, 17, cw, 1);
    expectShown("the frame drawn again with one pixel different");

    // A fill of the primary reaching past the window's client area.
    fx.dwFillColor = 0x0000FF;
    // Begins 10 pixels left of the window and ends 6 inside it, so clipping leaves x from 0 to 6.
    // Downwards it runs from row 20 to 40 and stops at the client's lower edge: with a height of
    // 32 that is min(20, 12) = 12 rows.
    RECT fill{onScreen.left - 10, onScreen.top + 20, onScreen.left + 6, onScreen.top + 40};
    ASSERT_EQ(primary->Blt(&fill, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    expectPresented("a fill across the window's edge", 0, 20, 6, std::min(20, ch - 20));
    expectShown("a fill across the window's edge");

    // The frame copied again unchanged puts back what the fill covered.
    ASSERT_EQ(primary->Blt(&onScreen, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The frame has no new drawing, but the primary was changed by the fill, so one presentation
    // is due.
    ASSERT_EQ(presented.size(), 1u);
    presented.clear();
    expectShown("the frame copied over the fill");

    // Nothing drawn: nothing presented.
    ASSERT_EQ(primary->Blt(&onScreen, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_TRUE(presented.empty());

    // An empty hook ends the recording while the vector it refers to still exists.
    testhooks::SetPresentHook({});
    frame->Release();
    primary->Release();
}

// A window partly off the desktop shows black where it leaves it, whatever the
// frame shown before held there.
TEST_F(DisplayTest, InAWindowThePartOffTheDesktopIsBlack)
{
    IDirectDrawSurface* primary = MakeClippedPrimary();
    DDSURFACEDESC desc = Desc();
    ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
    // The desktop's size is taken from the primary, so the cases below follow its real edges.
    const int dw = static_cast<int>(desc.dwWidth);
    const int dh = static_cast<int>(desc.dwHeight);

    struct Case {
        int x; // the window's place on the desktop
        int y;
    };
    // Over the lower right corner with 16 x 8 pixels left on the desktop, over the upper left
    // corner, over the lower left corner, and wholly outside to the right.
    const Case cases[] = {{dw - 16, dh - 8}, {-16, -8}, {-16, dh - 8}, {dw + 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // First a frame wholly on the desktop, in another colour everywhere.
        ASSERT_TRUE(MoveWindow(hwnd, 100, 50, 64, 32, FALSE));
        DDBLTFX fx = Fx();
        // Differs from both the second fill and black, so a pixel kept from this frame is
        // recognised.
        fx.dwFillColor = 0x123456;
        ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);

        ASSERT_TRUE(MoveWindow(hwnd, c.x, c.y, 64, 32, FALSE));
        const RECT client = ClientOnScreen();
        fx.dwFillColor = 0x654321;
        // Fills the whole primary, yet the part of the window beyond the desktop has no pixels
        // there to take. In the last case that is the whole window, and a black frame must still
        // be shown.
        ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);

        const testhooks::Frame frame = testhooks::CapturedFrame();
        ASSERT_EQ(frame.width, client.right - client.left);
        ASSERT_EQ(frame.height, client.bottom - client.top);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const int sx = client.left + x;
                const int sy = client.top + y;
                // Works out where each window pixel lies on the desktop. With the window at (-16,
                // -8) and no border, pixel (16, 8) lies at (0, 0) and is the first coloured one;
                // pixels left of it or above it must be black.
                const bool onDesktop = sx >= 0 && sy >= 0 && sx < dw && sy < dh;
                ASSERT_EQ(frame.pixels[static_cast<size_t>(y * frame.width + x)], onDesktop ? 0x654321u : 0u)
                    << x << "," << y;
            }
    }
    primary->Release();
}

} // namespace
