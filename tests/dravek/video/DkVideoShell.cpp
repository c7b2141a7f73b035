// The display, its display modes and the software blitter's route choice,
// driven without a frame: the factory, bit depths, the mode filter, and the
// main mode's surfaces, fill and present in a window and full screen.

#include "video/DkVideo.h"

#include "backend/TestHooks.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Mode 2 is asked for first, so the empty slot 1 shows that the constructor and the first request
// make no other mode. The loop then asks for 2 again along with the rest.
TEST(CDisplay, FactoryMakesEachModeOnceOnRequest)
{
    CDisplay display;
    CDisplayMode* mode2 = display.GetDisplayMode(2);
    ASSERT_NE(mode2, nullptr);
    EXPECT_EQ(display.m_displayModes[1], nullptr); // only mode 2 was made
    EXPECT_EQ(display.GetDisplayMode(2), mode2);
    struct Case {
        int number;
        int kind;
        DWORD surfaces;
    };
    // Columns are the number asked for, the kind and the surface count. Mode 3 is the odd one: its
    // kind is 255 and it owns no surfaces, which EmptyModeDoesNotBecomeCurrent relies on.
    const Case cases[] = {{0, 0, 9}, {1, 1, 2}, {2, 2, 2}, {3, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CDisplayMode* mode = display.GetDisplayMode(c.number);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->GetModeKind(), c.kind);
        EXPECT_EQ(mode->GetSurfaceCount(), c.surfaces);
        EXPECT_EQ(mode->GetColorKeyRGB(), 0x0000FF00u);
        DWORD w = 0, h = 0;
        mode->GetScreenSize(w, h);
        EXPECT_EQ(w, 1280u);
        EXPECT_EQ(h, 800u);
        EXPECT_EQ(mode->GetDisplay(), &display);
    }
    // -1 and 4 lie just outside the valid range 0 to 3. The factory answers null for them, so a
    // caller with a computed number has to check the result.
    EXPECT_EQ(display.GetDisplayMode(-1), nullptr);
    EXPECT_EQ(display.GetDisplayMode(4), nullptr);
    // Nothing is current until a mode is activated.
    EXPECT_EQ(display.GetCurrentDisplayMode(), nullptr);
}

TEST(CDisplay, ConstructionState)
{
    CDisplay display;
    EXPECT_EQ(display.m_currentBitDepth, 16);
    EXPECT_EQ(display.m_requestedBitDepth, 16);
    // Even 16, the depth a new display starts with, counts as unavailable until a mode enumeration
    // has marked it.
    EXPECT_FALSE(display.IsBitDepthAvailable(16));
    EXPECT_FALSE(display.IsBitDepthChangePending());
    EXPECT_EQ(display.m_pDirectDraw, nullptr);
    EXPECT_EQ(display.m_softwareBlitter.m_pDisplay, &display);
    EXPECT_EQ(display.m_softwareBlitter.m_reInitialize.load(), 0);
}

TEST(CDisplay, SetBitDepthTurnsUnknownDepthsInto16)
{
    CDisplay display;
    // Pairs of depth asked for and depth stored. 24 and 32 pass through, while 15, 8 and 0 end as
    // 16. Both depth fields take the result, so SetBitDepth leaves no change pending, unlike
    // RequestBitDepth.
    const int depths[][2] = {{24, 24}, {32, 32}, {16, 16}, {15, 16}, {8, 16}, {0, 16}};
    for (const auto& d : depths) {
        display.SetBitDepth(d[0], FALSE);
        EXPECT_EQ(display.m_currentBitDepth, d[1]) << d[0];
        EXPECT_EQ(display.m_requestedBitDepth, d[1]) << d[0];
    }
}

TEST(CDisplay, RequestingTheCurrentDepthLeavesAnotherOnePending)
{
    CDisplay display;
    // Set by hand in place of an enumeration; without the flag the request for 24 would hit the
    // assertion covered by the death test below.
    display.m_24BitAvailable = 1;
    EXPECT_EQ(display.RequestBitDepth(24), 1);
    EXPECT_EQ(display.m_requestedBitDepth, 24);
    EXPECT_TRUE(display.IsBitDepthChangePending());
    // 16 is already the current depth, so this call succeeds without storing anything. The pending
    // 24 survives: asking for the current depth does not cancel an earlier request.
    EXPECT_EQ(display.RequestBitDepth(16), 1);
    EXPECT_EQ(display.m_requestedBitDepth, 24);
    EXPECT_EQ(display.m_currentBitDepth, 16);
}

TEST(CDisplayDeathTest, InvalidOrUnavailableDepthRequestsAreAssertions)
{
    // EXPECT_EXIT runs the block in a child process and needs both exit code 3 and the assertion
    // text on stderr. The display is built inside the block, so the failing call has its own
    // object. 15 is not a depth the display accepts.
    EXPECT_EXIT(
        {
            CDisplay display;
            display.RequestBitDepth(15);
        },
        ::testing::ExitedWithCode(3), "Assertion failed");
    // 32 is an accepted depth, but no enumeration has run on this new display, so its availability
    // flag is still 0 and the request asserts.
    EXPECT_EXIT(
        {
            CDisplay display;
            display.RequestBitDepth(32);
        },
        ::testing::ExitedWithCode(3), "Assertion failed");
}

TEST(CDisplay, ModeFilterMarksOnlyTheFullScreenSize)
{
    struct Case {
        DWORD width, height, bits;
        BYTE a16, a24, a32;
    };
    // Width and height must both match 1280x800, and the bit count then picks the flag. 1280x1024
    // matches in width alone, 800x1280 has the two swapped, and 8 bits has the right size but no
    // flag to set.
    const Case cases[] = {
        {1280, 800, 16, 1, 0, 0}, {1280, 800, 24, 0, 1, 0}, {1280, 800, 32, 0, 0, 1},
        {1280, 800, 8, 0, 0, 0},  {640, 480, 32, 0, 0, 0},  {1280, 1024, 16, 0, 0, 0},
        {800, 1280, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        // A new display for every row keeps a flag set by one mode from showing up in the next.
        CDisplay display;
        DDSURFACEDESC desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        desc.dwWidth = c.width;
        desc.dwHeight = c.height;
        desc.ddpfPixelFormat.dwRGBBitCount = c.bits;
        // The callback is called directly, with the display as its context pointer. It returns
        // DDENUMRET_OK for rejected modes too, because any other answer would end the enumeration
        // before later modes were seen.
        EXPECT_EQ(CDisplay::EnumModeCallback(&desc, &display), DDENUMRET_OK);
        EXPECT_EQ(display.m_16BitAvailable, c.a16);
        EXPECT_EQ(display.m_24BitAvailable, c.a24);
        EXPECT_EQ(display.m_32BitAvailable, c.a32);
    }
}

TEST(CDisplay, StartingWithoutAWindowCreatesNothing)
{
    CDisplay display;
    EXPECT_FALSE(display.StartDirectDraw(nullptr, FALSE));
    EXPECT_FALSE(display.StartDirectDraw(nullptr, TRUE));
    EXPECT_EQ(display.m_pDirectDraw, nullptr);
    EXPECT_EQ(display.m_pClipper, nullptr);
}

TEST(CSoftwareBlitter, RoutesFollowTheSwitchesOnlyAt16Bits)
{
    using B = CSoftwareBlitter;
    struct Case {
        const char* name;
        BYTE blt, bltFast, mirror, key, keyFast;
        int depth;
        BYTE plain, keyed, fx, keyedFx, fast, keyedFast;
    };
    // Columns are the five switches, the depth, then the expected route for plain, keyed, fx,
    // keyed fx, fast and keyed fast. Keyed fx is software when either the mirror or the key switch
    // is on: SoftMirrorBlt gives fx 1 and keyed fx 1, SoftSrcKeyBlt gives keyed 1 and keyed fx 1.
    // The two fast switches affect just their own column.
    const Case cases[] = {
        {"all off", 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0},
        {"SoftBlt", 1, 0, 0, 0, 0, 16, 1, 0, 0, 0, 0, 0},
        {"SoftBltFast", 0, 1, 0, 0, 0, 16, 0, 0, 0, 0, 1, 0},
        {"SoftMirrorBlt", 0, 0, 1, 0, 0, 16, 0, 0, 1, 1, 0, 0},
        // A keyed blit with effects goes to software; effects alone do not.
        {"SoftSrcKeyBlt", 0, 0, 0, 1, 0, 16, 0, 1, 0, 1, 0, 0},
        {"SoftSrcKeyBltFast", 0, 0, 0, 0, 1, 16, 0, 0, 0, 0, 0, 1},
        {"all on at 24 bits", 1, 1, 1, 1, 1, 24, 0, 0, 0, 0, 0, 0},
        {"all on at 32 bits", 1, 1, 1, 1, 1, 32, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplay display;
        // The depth has to be set before SelectRoutines runs, since at 24 or 32 bits all the
        // switches together still give no software route.
        display.SetBitDepth(c.depth, FALSE);
        CSoftwareBlitter& b = display.m_softwareBlitter;
        b.m_softBlt = c.blt;
        b.m_softBltFast = c.bltFast;
        b.m_softMirrorBlt = c.mirror;
        b.m_softSrcKeyBlt = c.key;
        b.m_softSrcKeyBltFast = c.keyFast;
        b.SelectRoutines();
        EXPECT_EQ(b.IsSoftwareRoute(B::RoutePlain), c.plain);
        EXPECT_EQ(b.IsSoftwareRoute(B::RouteKeyed), c.keyed);
        EXPECT_EQ(b.IsSoftwareRoute(B::RouteFx), c.fx);
        EXPECT_EQ(b.IsSoftwareRoute(B::RouteKeyedFx), c.keyedFx);
        EXPECT_EQ(b.IsSoftwareRoute(B::RouteFast), c.fast);
        EXPECT_EQ(b.IsSoftwareRoute(B::RouteKeyedFast), c.keyedFast);
    }
    // A blitter without a display keeps every route on DirectDraw.
    CSoftwareBlitter alone;
    alone.m_softBlt = 1;
    alone.SelectRoutines();
    EXPECT_FALSE(alone.IsSoftwareRoute(CSoftwareBlitter::RoutePlain));
    EXPECT_FALSE(alone.IsSoftwareRoute(CSoftwareBlitter::RouteCount));
}

TEST(CDisplayMode, PointerStateIsKeptUnderTheLock)
{
    CDisplay display;
    CDisplayMode* mode = display.GetDisplayMode(0);
    EXPECT_EQ(mode->m_pointerEffect, -1);
    EXPECT_TRUE(mode->m_pointerInside.load());
    EXPECT_FALSE(mode->m_pointerEnabled.load());
    // A null cell is accepted: the call succeeds and still stores the number 120 and the flag,
    // while GetPointerCell goes on returning null.
    EXPECT_TRUE(mode->SetPointerCell(nullptr, TRUE, 120));
    EXPECT_EQ(mode->GetPointerNumber(), 120);
    EXPECT_EQ(mode->m_pointerNotDirectly, 1);
    EXPECT_EQ(mode->GetPointerCell(), nullptr);
    mode->SetPointerEffect(3);
    EXPECT_EQ(mode->m_pointerEffect, 3);
    // Operations on missing surfaces fail without touching DirectDraw.
    EXPECT_FALSE(mode->FillSurface(0, 0));
    // Mode 0 has nine surfaces, so 9 is one past the last index. Index 0 above is in range but
    // fails as well, because the mode was never activated and has no surface there yet.
    EXPECT_FALSE(mode->FillSurface(9, 0));
    EXPECT_FALSE(mode->UnlockSurface(-1, nullptr));
}

// A real window for the display to start on.
class DisplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window class stays registered for the life of the process and a second registration
        // under the same name would fail, so later tests in this fixture skip it.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "DkVideoShellTest";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        // A popup without a border has a client area equal to its window size, here the full
        // 1280x800 the modes draw at.
        hwnd = CreateWindowExA(0, "DkVideoShellTest", "test", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // The windowed tests take their depth from the desktop, so it is fixed at 16 before any
        // display starts.
        testhooks::SetDesktopDepth(16);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, in which case there may be
        // no window to destroy.
        if (hwnd != nullptr)
            DestroyWindow(hwnd);
        // The hooks outlive the test object, so the mode list and desktop depth are put back here;
        // otherwise a later test would start with this one's settings.
        testhooks::SetDisplayModes({});
        testhooks::SetDesktopDepth(32);
    }

    // Reads the top left pixel in the surface's own format. At 16 bits two bytes are copied and
    // the upper half of the result stays 0, so it compares directly with RGBToPixel. If the lock
    // fails it returns 0xDEADBEEF, which no 16-bit pixel can equal.
    static DWORD FirstPixel(LPDIRECTDRAWSURFACE surface)
    {
        DDSURFACEDESC d;
        std::memset(&d, 0, sizeof(d));
        // DirectDraw checks dwSize to know which structure it was given and rejects the call if it
        // is not filled in.
        d.dwSize = sizeof(d);
        if (surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
            return 0xDEADBEEF;
        // Must start at 0, because the copy below fills fewer than four bytes at 16 or 24 bits.
        DWORD v = 0;
        std::memcpy(&v, d.lpSurface, d.ddpfPixelFormat.dwRGBBitCount / 8);
        surface->Unlock(d.lpSurface);
        return v;
    }

    HWND hwnd = nullptr;
};

TEST_F(DisplayWindowTest, MainModeInAWindowMakesItsSurfacesFillsAndPresents)
{
    CDisplay display;
    ASSERT_TRUE(display.StartDirectDraw(hwnd, FALSE));
    EXPECT_EQ(display.m_exclusive, 0);
    EXPECT_NE(display.m_pClipper, nullptr);

    CDisplayMode* mode = display.GetDisplayMode(0);
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, FALSE));
    EXPECT_EQ(display.GetCurrentDisplayMode(), mode);
    EXPECT_EQ(display.m_currentBitDepth, 16); // the desktop's
    LPDIRECTDRAWSURFACE back = mode->GetSurface(0);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(mode->GetSurface(1), nullptr);
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    ASSERT_EQ(back->GetSurfaceDesc(&d), DD_OK);
    // The window's back buffer has the size every screen draws at.
    EXPECT_EQ(d.dwWidth, 1280u);
    EXPECT_EQ(d.dwHeight, 800u);

    // Pure red as a 16-bit pixel of the back buffer's format.
    ASSERT_TRUE(mode->FillSurface(0, 0x000000FF));
    // Red sits in the low byte of the colour argument, and the fill converts it to the surface's
    // format. The next check rules out a match between two zeros, which a buffer that was never
    // filled could also give.
    EXPECT_EQ(FirstPixel(back), mode->RGBToPixel(0x000000FF));
    EXPECT_NE(mode->RGBToPixel(0x000000FF), 0u);
    mode->DrawText(0, "Revazi Daviva", 30, 30, 0xFFFFFF);
    EXPECT_TRUE(mode->Present());

    // Activating again after a mode of the same kind keeps the surfaces.
    EXPECT_TRUE(mode->Activate(mode, hwnd, FALSE));
    EXPECT_EQ(mode->GetSurface(0), back);

    // Release drops the surfaces and the current mode but not the mode object, which the display
    // still holds; that is why mode can be queried afterwards.
    display.ReleaseDirectDraw();
    EXPECT_EQ(display.GetCurrentDisplayMode(), nullptr);
    EXPECT_EQ(mode->GetSurface(0), nullptr);
    EXPECT_EQ(mode->GetSurface(1), nullptr);
    EXPECT_EQ(display.m_pDirectDraw, nullptr);
    EXPECT_EQ(display.m_pClipper, nullptr);
}

TEST_F(DisplayWindowTest, RestartKeepsTheCurrentModeAndActivatesItAgain)
{
    CDisplay display;
    ASSERT_TRUE(display.StartDirectDraw(hwnd, FALSE));
    CDisplayMode* mode = display.GetDisplayMode(0);
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, FALSE));
    // Raised by hand so that the 0 read after the restart shows the sequence below cleared it.
    display.m_softwareBlitter.m_reInitialize.store(1);

    display.ReleaseDirectDraw();
    // ReleaseDirectDraw has just reset the current mode, so it is put back before the start.
    // StartDirectDraw then activates it by itself: the surface checked below exists without a
    // second call to Activate.
    display.SetCurrentDisplayMode(mode);
    ASSERT_TRUE(display.StartDirectDraw(hwnd, FALSE));
    EXPECT_EQ(display.GetCurrentDisplayMode(), mode);
    EXPECT_NE(mode->GetSurface(0), nullptr);
    EXPECT_EQ(display.m_softwareBlitter.m_reInitialize.load(), 0);
    display.ReleaseDirectDraw();
}

TEST_F(DisplayWindowTest, FullScreenFlipsAPrimaryWithOneBackBuffer)
{
    // The list has to be in place before StartDirectDraw, which finds the available depths from
    // it. 1280x800x16 marks 16 bits, 640x480 is filtered out by size, and 32 bits stays
    // unavailable.
    testhooks::SetDisplayModes({{1280, 800, 16}, {640, 480, 16}});
    CDisplay display;
    ASSERT_TRUE(display.StartDirectDraw(hwnd, TRUE));
    EXPECT_EQ(display.m_exclusive, 1);
    EXPECT_EQ(display.m_startedFullScreen, 1);
    EXPECT_TRUE(display.IsBitDepthAvailable(16));
    EXPECT_FALSE(display.IsBitDepthAvailable(32));
    // A full screen start makes no clipper, unlike the windowed start above.
    EXPECT_EQ(display.m_pClipper, nullptr);

    CDisplayMode* mode = display.GetDisplayMode(0);
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
    LPDIRECTDRAWSURFACE back = mode->GetSurface(0);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(mode->GetSurface(1), nullptr);
    ASSERT_TRUE(mode->FillSurface(0, 0x0000FF00));
    EXPECT_TRUE(mode->Present());

    // SetExclusive switches the level only while started full screen.
    display.SetExclusive(FALSE);
    EXPECT_EQ(display.m_exclusive, 0);
    display.SetExclusive(TRUE);
    EXPECT_EQ(display.m_exclusive, 1);
    display.ReleaseDirectDraw();
    EXPECT_EQ(mode->GetSurface(1), nullptr);
}

TEST_F(DisplayWindowTest, EmptyModeDoesNotBecomeCurrent)
{
    CDisplay display;
    ASSERT_TRUE(display.StartDirectDraw(hwnd, FALSE));
    CDisplayMode* main = display.GetDisplayMode(0);
    ASSERT_TRUE(main->Activate(nullptr, hwnd, FALSE));
    CDisplayMode* empty = display.GetDisplayMode(3);
    // Activate reports success for the mode without surfaces, yet the main mode stays current. A
    // TRUE result therefore does not prove that the current mode has changed.
    EXPECT_TRUE(empty->Activate(main, hwnd, FALSE));
    EXPECT_EQ(display.GetCurrentDisplayMode(), main);
    // In a window SetExclusive does nothing.
    display.SetExclusive(TRUE);
    EXPECT_EQ(display.m_exclusive, 0);
    display.ReleaseDirectDraw();
}

} // namespace
