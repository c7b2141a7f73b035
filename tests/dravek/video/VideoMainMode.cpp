// The main display mode and the display-mode base: pixel format, surface
// creation (caps, low video memory, software-blit switches), full-screen
// activation and its fall-back, lost surfaces, presenting with the pointer,
// screenshots and bitmap capture, fog pieces and the indexed modes.

#include "video/DkVideo.h"

#include "video/DkVidImage.h"
#include "dravek/DravekTestFrame.h"
#include "dravek/TestDisplayMode.h"
#include "dravek/video/PixelCompare.h"

#include "fixtures/TempFolder.h"
#include "backend/TestHooks.h"
#include "util/ByteOrder.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs three layouts through SetPixelFormat and reads back what it derived. A position is the
// lowest set bit of a mask, so 0x07E0 gives 5. A loss is 8 minus the width of the mask, so five
// red bits lose 3 and six green bits lose 2.
TEST(CDisplayModePixelFormat, DerivesPositionsLossesPackedWordsAndFlags)
{
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        DWORD positions[3];
        DWORD losses[3];
        // Green mask in the high half, red and blue masks together in the low half. For 5-6-5 that
        // is 0x07E0 above 0xF800 | 0x001F = 0xF81F. At 32 bits the low half keeps just the lower
        // 16 bits of 0xFF00FF, and the word is 0xFF0000FF.
        DWORD word6;
        BOOL is565, is555;
        // A COLORREF holds red in its lowest byte, the reverse of the pixel. So 0x00123456 is red
        // 0x56, green 0x34, blue 0x12 and must come out as 0x563412.
        COLORREF colour;
        DWORD pixel;
    };
    const Case cases[] = {
        {"5-6-5", dravektest::MaskFormat(16, 0xF800, 0x07E0, 0x001F), {11, 5, 0}, {3, 2, 3}, 0x07E0F81F, TRUE, FALSE, 0x0000FF00,
         0x07E0},
        {"5-5-5", dravektest::MaskFormat(16, 0x7C00, 0x03E0, 0x001F), {10, 5, 0}, {3, 3, 3}, 0x03E07C1F, FALSE, TRUE, 0x000000FF,
         0x7C00},
        {"32", dravektest::MaskFormat(32, 0xFF0000, 0xFF00, 0xFF), {16, 8, 0}, {0, 0, 0}, 0xFF0000FF, FALSE, FALSE, 0x00123456,
         0x563412},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh display per case, so no value derived for the previous layout can satisfy the
        // checks.
        CDisplay display;
        display.SetBitDepth(static_cast<int>(c.format.dwRGBBitCount), FALSE);
        CDisplayMode* mode = display.GetDisplayMode(0);
        mode->SetPixelFormat(c.format);
        EXPECT_EQ(mode->m_redPosition, c.positions[0]);
        EXPECT_EQ(mode->m_greenPosition, c.positions[1]);
        EXPECT_EQ(mode->m_bluePosition, c.positions[2]);
        EXPECT_EQ(mode->m_redLoss, c.losses[0]);
        EXPECT_EQ(mode->m_greenLoss, c.losses[1]);
        EXPECT_EQ(mode->m_blueLoss, c.losses[2]);
        EXPECT_EQ(mode->m_packedFormat[5], c.word6);
        EXPECT_EQ(mode->m_is565, c.is565);
        EXPECT_EQ(mode->m_is555, c.is555);
        EXPECT_TRUE(mode->m_isStandardOrder);
        EXPECT_EQ(mode->RGBToPixel(c.colour), c.pixel);
        // The key as an RGB colour is pure green whatever the format; it is not a pixel value,
        // which would differ between the three cases.
        EXPECT_EQ(mode->GetColorKeyRGB(), 0x0000FF00u);
    }
}

// Checks the lookup table and the arithmetic that works directly on 16-bit pixels. Channels are
// widened by shifting, so full red or blue counts as 248 and full green as 252.
TEST(CDisplayModePixelFormat, LuminanceBrightnessAndScalingOn565)
{
    CDisplay display;
    CDisplayMode* mode = display.GetDisplayMode(0);
    mode->SetPixelFormat(dravektest::MaskFormat(16, 0xF800, 0x07E0, 0x001F));
    // One entry for each possible 16-bit pixel, so a pixel value can index the table directly.
    ASSERT_EQ(mode->m_luminanceTable.size(), 65536u);
    // (248 + 2 x 252 + 248) / 4 = 250. The brightness function further down returns the same sum
    // without the division.
    EXPECT_EQ(mode->m_luminanceTable[0xFFFF], 250);
    EXPECT_EQ(mode->m_luminanceTable[0x0000], 0);
    EXPECT_EQ(mode->m_luminanceTable[0x07E0], 126); // green counts twice
    // Red, green and blue share one word, from the high bits down. Blue's position is 0 and adds
    // nothing here, while its loss of 3 fills the low byte of the word checked next.
    EXPECT_EQ(mode->m_packedFormat[2], (11u << 16) | (5u << 8));
    EXPECT_EQ(mode->m_packedFormat[4], (3u << 16) | (2u << 8) | 3u);
    // (248 + 2 x 252 + 248) for white.
    EXPECT_EQ(mode->GetPixelBrightness16(0xFFFF), 1000u);
    // The scale is in 256ths, so 128 halves a channel and the fraction is dropped: 31 becomes 15
    // and green's 63 becomes 31.
    WORD pixel = 0xFFFF;
    mode->ScaleColor16(pixel, 128);
    EXPECT_EQ(pixel, (15u << 11) | (31u << 5) | 15u);

    // A format out of the usual order has no luminance table and no flags.
    mode->SetPixelFormat(dravektest::MaskFormat(16, 0x001F, 0x07E0, 0xF800));
    // Red and blue masks are swapped here, with the same widths as 5-6-5. The flag must therefore
    // depend on the order of the masks, and the table built for the earlier format must be
    // emptied.
    EXPECT_FALSE(mode->m_isStandardOrder);
    EXPECT_FALSE(mode->m_is565);
    EXPECT_TRUE(mode->m_luminanceTable.empty());
}

TEST(CDisplayModeDeathTest, UnsupportedPixelDepthIsAnAssertion)
{
    // The statement runs in a child process, which the assertion ends with exit code 3; the parent
    // matches the code and looks for the word in the child's error output.
    EXPECT_EXIT(
        {
            CDisplay display;
            display.GetDisplayMode(0)->SetPixelFormat(dravektest::MaskFormat(8, 0, 0, 0));
        },
        ::testing::ExitedWithCode(3), "Assertion");
}

// The 64 x 64 fog surface is cut into four 32 x 32 quarters. Bit 0 of the piece picks the column
// and bit 1 the row, so pieces 4 to 7 repeat 0 to 3. Numbers outside 0 to 7 give an empty
// rectangle.
TEST(CDisplayModeFog, PieceRectangles)
{
    const struct {
        int piece;
        RECT rect;
    } cases[] = {{0, {0, 0, 32, 32}},   {4, {0, 0, 32, 32}},   {1, {32, 0, 64, 32}},  {5, {32, 0, 64, 32}},
                 {2, {0, 32, 32, 64}},  {6, {0, 32, 32, 64}},  {3, {32, 32, 64, 64}}, {7, {32, 32, 64, 64}},
                 {8, {0, 0, 0, 0}},     {9, {0, 0, 0, 0}},     {-1, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        // Starts with a value that matches no expected rectangle, so a call that left it untouched
        // for piece 8, 9 or -1 would be noticed.
        RECT r{1, 1, 1, 1};
        CDisplayMode::GetFogPieceRect(c.piece, r);
        EXPECT_EQ(r.left, c.rect.left) << c.piece;
        EXPECT_EQ(r.top, c.rect.top) << c.piece;
        EXPECT_EQ(r.right, c.rect.right) << c.piece;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.piece;
    }
}

// A DirectDraw object that forwards to the platform's and records the caps
// of every surface request; it refuses off-screen 64 x 64 requests once
// tileLimit of them were made, so tests need not make 4800 tiles.
class RecordingDirectDraw : public IDirectDraw {
public:
    // Takes over the caller's reference to the inner object without adding one; the last Release
    // gives it back.
    RecordingDirectDraw(LPDIRECTDRAW inner, int tileLimit) : m_inner(inner), m_tileLimit(tileLimit) {}

    // Answers with the inner object's interface, so calls made through the result are not recorded
    // here.
    HRESULT QueryInterface(REFIID riid, void** object) override { return m_inner->QueryInterface(riid, object); }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is copied first because the members are gone after delete this. The inner
        // object gets one release, matching the one reference taken over at construction.
        ULONG left = --m_refs;
        if (left == 0) {
            m_inner->Release();
            delete this;
        }
        return left;
    }
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override
    {
        return m_inner->CreateClipper(flags, clipper, outer);
    }
    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) override
    {
        // The first two 64 x 64 requests are the fog surfaces, the rest tiles.
        const bool square = (desc->dwFlags & DDSD_WIDTH) != 0 && desc->dwWidth == 64 && desc->dwHeight == 64;
        // The square counter moves only for 64 x 64 requests, because && stops before it
        // otherwise. It is not reset, so one recording object suits one round of surface creation:
        // in a second round the fog surfaces would count as tiles.
        const bool tile = square && ++m_squares > 2;
        Request r{desc->dwWidth, desc->dwHeight, desc->ddsCaps.dwCaps, tile};
        // Stored before the request is refused or forwarded, so failed requests are in the list
        // too. With a limit of 3, the fourth tile is recorded and then answered with out of video
        // memory.
        m_requests.push_back(r);
        if (tile && ++m_tiles > m_tileLimit)
            return DDERR_OUTOFVIDEOMEMORY;
        return m_inner->CreateSurface(desc, surface, outer);
    }
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                             LPDDENUMMODESCALLBACK callback) override
    {
        return m_inner->EnumDisplayModes(flags, filter, context, callback);
    }
    HRESULT GetCaps(LPDDCAPS a, LPDDCAPS b) override { return m_inner->GetCaps(a, b); }
    HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override { return m_inner->GetDisplayMode(desc); }
    HRESULT RestoreDisplayMode() override { return m_inner->RestoreDisplayMode(); }
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override { return m_inner->SetCooperativeLevel(hwnd, flags); }
    HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bpp) override
    {
        // Recorded before forwarding, so an attempt that fails also counts. Tests that expect one
        // entry thereby prove that no other mode was tried first.
        m_modesSet.push_back({static_cast<int>(w), static_cast<int>(h), static_cast<int>(bpp)});
        return m_inner->SetDisplayMode(w, h, bpp);
    }

    struct Request {
        DWORD width, height, caps;
        bool tile;
    };
    std::vector<Request> m_requests;
    std::vector<testhooks::DisplayModeSpec> m_modesSet;

private:
    LPDIRECTDRAW m_inner;
    int m_tileLimit;
    int m_tiles = 0;
    int m_squares = 0;
    // The first reference stands for the pointer the display holds from Start on.
    ULONG m_refs = 1;
};

// A frame whose settings file answers a configured depth, records what is
// written back and answers that from then on; its shut-down only records the
// line it was given.
class VideoFrame : public dravektest::TestFrame {
public:
    int ReadBitsPerPixel() override { return m_configuredDepth; }
    void WriteBitsPerPixel(int n) override
    {
        m_writtenDepths.push_back(n);
        // A later read must see the stored depth, since a restart of the display asks the frame
        // for it again.
        m_configuredDepth = n;
    }
    // Returning normally lets a test go on and inspect the state after a failed restart.
    void ShutDown(int nLine, LPCSTR, LPCSTR) override { m_shutDowns.push_back(nLine); }

    int m_configuredDepth = 16;
    std::vector<int> m_writtenDepths;
    std::vector<int> m_shutDowns;
};

// A screen that notes, when it loses and regains the display, the frame's
// re-creating and inactive flags and the display's depth.
class DepthWatchingScreen : public dravektest::RecordingScreen {
public:
    DepthWatchingScreen(dravektest::CallLog* pLog, VideoFrame* pFrame) : RecordingScreen(pLog), m_pFrame(pFrame) {}
    void OnDeactivate() override { Log("OnDeactivate" + State()); }
    void OnActivate() override { Log("OnActivate" + State()); }
    // Reads the flags and the depth at the moment of the callback, so the log shows at which stage
    // of a restart the screen was called.
    std::string State() const
    {
        return "(recreating " + std::to_string(m_pFrame->m_recreating.load()) + ", inactive " +
               std::to_string(m_pFrame->m_inactive.load()) + ", depth " +
               std::to_string(m_pFrame->m_display.m_currentBitDepth) + ")";
    }
    // Not owned; the frame must outlive the screen.
    VideoFrame* m_pFrame;
};

// A pointer cell that records the calls of the pointer drawing.
class RecordingCell : public CCellImage {
public:
    BOOL RenderToSurface(int nSurface, int x, int y, const RECT&, CScreenPolygon*, int, DWORD, int) override
    {
        m_log.push_back("Render(" + std::to_string(nSurface) + "," + std::to_string(x) + "," + std::to_string(y) +
                        ")");
        return TRUE;
    }
    BOOL SaveBackground(LPDIRECTDRAWSURFACE, LPDIRECTDRAWSURFACE save, int x, int y, const RECT&, RECT& out,
                        BOOL) override
    {
        m_log.push_back("Save(" + Name(save) + ")");
        // Reports a 16 x 16 area starting 4 to the left of and above the pointer. With the pointer
        // at x 100 the left edge is 96, at 110 it is 106, so a logged Restore tells which frame's
        // background was put back.
        out = RECT{x - 4, y - 4, x + 12, y + 12};
        return TRUE;
    }
    BOOL RestoreBackground(LPDIRECTDRAWSURFACE save, LPDIRECTDRAWSURFACE, const RECT& rect) override
    {
        m_log.push_back("Restore(" + Name(save) + "," + std::to_string(rect.left) + ")");
        return TRUE;
    }
    // Finds the index of a surface among the mode's nine entries. Null is ruled out explicitly,
    // because an entry without a surface, such as 4 under low video memory, would otherwise match
    // it.
    std::string Name(LPDIRECTDRAWSURFACE s) const
    {
        for (int i = 0; i < 9; ++i)
            if (m_mode != nullptr && m_mode->GetSurface(i) == s && s != nullptr)
                return std::to_string(i);
        return "?";
    }

    CDisplayMode* m_mode = nullptr;
    std::vector<std::string> m_log;
};

// Gives each test a real window, a frame with its display and a 16-bit desktop. Tests choose the
// available screen modes, call Start and then activate a mode; TearDown undoes the process-wide
// settings.
class MainModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture is built anew for each test but a window class can be registered just once
        // per process, hence the static flag.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "VideoMainModeTest";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        // A popup without borders, so its client area is the full 1280 x 800 that the tests expect
        // as the screen size.
        hwnd = CreateWindowExA(0, "VideoMainModeTest", "test", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        testhooks::SetDesktopDepth(16);
        frame = new VideoFrame();
    }
    void TearDown() override
    {
        // DirectDraw goes first, while the frame that contains the display still exists and the
        // window is still there. The global pointer is cleared so that it does not outlast the
        // frame.
        frame->m_display.ReleaseDirectDraw();
        delete frame;
        g_pDravek = nullptr;
        if (hwnd != nullptr)
            DestroyWindow(hwnd);
        // The hooks outlive the fixture, so the mode list, the desktop depth and the surface
        // failure are set back for the next test.
        testhooks::SetDisplayModes({});
        testhooks::SetDesktopDepth(32);
        testhooks::FailSurfaceCreation(0);
    }

    // Starts the frame's display and puts the recording object in place of
    // its DirectDraw object.
    RecordingDirectDraw* Start(BOOL fullScreen, int tileLimit = 3)
    {
        CDisplay& display = frame->m_display;
        frame->m_fullScreen = fullScreen;
        if (!display.StartDirectDraw(hwnd, fullScreen))
            return nullptr;
        // Swapped in after the start, so calls made while starting are not recorded and m_modesSet
        // begins empty. The display now owns the recording object; the returned pointer is valid
        // until the display releases it.
        auto* recording = new RecordingDirectDraw(display.m_pDirectDraw, tileLimit);
        display.m_pDirectDraw = recording;
        return recording;
    }

    HWND hwnd = nullptr;
    VideoFrame* frame = nullptr;
};

// 24 bits are configured, but at 1280 x 800 the list offers 16 and 8. The mode must settle on 16,
// and the 640 x 480 entry must not draw it to the smaller size.
TEST_F(MainModeTest, FullScreenFallsBackTo16BitsAtTheScreenSize)
{
    testhooks::SetDisplayModes({{1280, 800, 16}, {640, 480, 16}, {1280, 800, 8}});
    frame->m_configuredDepth = 24;
    RecordingDirectDraw* dd = Start(TRUE);
    ASSERT_NE(dd, nullptr);
    CDisplay& display = frame->m_display;
    EXPECT_TRUE(display.IsBitDepthAvailable(16));
    EXPECT_FALSE(display.IsBitDepthAvailable(24));
    EXPECT_FALSE(display.IsBitDepthAvailable(32));

    CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(display.GetDisplayMode(0));
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
    EXPECT_EQ(display.m_currentBitDepth, 16);
    // The depth fallen back to is stored, once, so the next start does not ask for 24 again.
    EXPECT_EQ(frame->m_writtenDepths, std::vector<int>{16});
    ASSERT_EQ(dd->m_modesSet.size(), 1u);
    EXPECT_EQ(dd->m_modesSet[0].width, 1280);
    EXPECT_EQ(dd->m_modesSet[0].height, 800);
    EXPECT_EQ(dd->m_modesSet[0].bitsPerPixel, 16);
    EXPECT_EQ(display.GetCurrentDisplayMode(), mode);
    EXPECT_EQ(g_convertedColorCache[0], 0xFFFFFFFFu);

    // All nine entries, the tiles as far as memory went.
    EXPECT_EQ(mode->GetSurfaceCount(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(mode->GetSurface(i), nullptr) << i;
    // Three is the limit given by Start. Running out of memory for tiles ends their creation but
    // is no failure: activation succeeded and the low-memory flag stays off.
    EXPECT_EQ(mode->m_tileSurfaceCount, 3u);
    EXPECT_FALSE(mode->m_lowVideoMemory);
    EXPECT_EQ(frame->m_desktopWidth, 1280);
    EXPECT_EQ(frame->m_desktopHeight, 800);
    DWORD w = 0, h = 0;
    EXPECT_TRUE(mode->GetFXSurfaceSize(w, h));
    EXPECT_EQ(w, 160u);
    EXPECT_TRUE(mode->GetPointerSurfaceSize(w, h));
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 64u);
    int fx = -1;
    EXPECT_TRUE(mode->GetFXSurfaceIndex(fx));
    EXPECT_EQ(fx, 2);
    // Keyed surfaces carry the green mask as their source key.
    DDCOLORKEY key{};
    // Low and high value are equal, so the key is the single colour 0x07E0 and not a range. The
    // back buffer, checked last, has no source key.
    ASSERT_EQ(mode->GetSurface(3)->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x07E0u);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x07E0u);
    EXPECT_NE(mode->GetSurface(0)->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

    // Another screen of the same mode keeps the surfaces.
    LPDIRECTDRAWSURFACE back = mode->GetSurface(0);
    // Coming from the same mode must not set the screen again, and leaving towards the same mode
    // must not release. The unchanged back buffer pointer and the single recorded mode prove both.
    EXPECT_TRUE(mode->Activate(mode, hwnd, TRUE));
    EXPECT_TRUE(mode->Deactivate(mode));
    EXPECT_EQ(mode->GetSurface(0), back);
    EXPECT_EQ(dd->m_modesSet.size(), 1u);
}

// The counterpart of the fall-back: the configured depth exists at the screen size, so it is used
// as it is and nothing is written back.
TEST_F(MainModeTest, ConfiguredDepthIsSetWhenAvailable)
{
    testhooks::SetDisplayModes({{1280, 800, 32}});
    frame->m_configuredDepth = 32;
    RecordingDirectDraw* dd = Start(TRUE);
    ASSERT_NE(dd, nullptr);
    EXPECT_TRUE(frame->m_display.IsBitDepthAvailable(32));
    EXPECT_FALSE(frame->m_display.IsBitDepthAvailable(16));
    CDisplayMode* mode = frame->m_display.GetDisplayMode(0);
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
    EXPECT_EQ(frame->m_display.m_currentBitDepth, 32);
    EXPECT_TRUE(frame->m_writtenDepths.empty());
    EXPECT_EQ(mode->m_redPosition, 16u);
    // Green is the middle byte both in a COLORREF and in a 32-bit pixel, so the value comes out
    // unchanged.
    EXPECT_EQ(mode->RGBToPixel(0x0000FF00), 0x0000FF00u);
}

TEST_F(MainModeTest, InAWindowADepthRequestIsStoredAndDropped)
{
    CDisplay& display = frame->m_display;
    frame->m_fullScreen = FALSE;
    // DirectDraw is not started in this test, so availability is set by hand; the request for 24
    // is then accepted.
    display.m_24BitAvailable = 1;
    EXPECT_EQ(display.RequestBitDepth(24), 1);
    ASSERT_TRUE(display.IsBitDepthChangePending());
    // A request merely marks the change as pending; applying it does the work. In a window the
    // depth is stored in the settings, and the requested depth falls back to the 16 in use.
    display.ApplyBitDepthChange();
    EXPECT_EQ(frame->m_writtenDepths, std::vector<int>{24});
    EXPECT_EQ(display.m_requestedBitDepth, 16);
    EXPECT_EQ(display.m_currentBitDepth, 16);
    EXPECT_EQ(display.m_pDirectDraw, nullptr); // not restarted
}

// Full screen, a depth change takes the display down and brings it up again
// at the new depth: the screen lets go of the display while the frame is
// marked re-creating and inactive, the depth is stored, DirectDraw starts
// afresh and the display mode, still current, sets the screen to the new
// depth and makes its surfaces there; input resumes and the screen takes the
// display again. When DirectDraw cannot start again the program shuts down.
TEST_F(MainModeTest, FullScreenDepthChangeRestartsTheDisplayAtTheNewDepth)
{
    testhooks::SetDisplayModes({{1280, 800, 16}, {1280, 800, 24}});
    // The restart takes its window from the frame's main window, so it must be attached here; the
    // last part of the test detaches it to make the restart fail.
    ASSERT_TRUE(frame->m_mainWindow.Attach(hwnd));
    ASSERT_NE(Start(TRUE), nullptr);
    CDisplay& display = frame->m_display;
    CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(display.GetDisplayMode(0));
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
    ASSERT_EQ(display.m_currentBitDepth, 16);
    ASSERT_EQ(mode->m_redPosition, 11u);
    dravektest::CallLog log;
    DepthWatchingScreen screen(&log, frame);
    screen.m_videoMode = mode;
    // The restart reaches the screen through this pointer to call OnDeactivate and OnActivate.
    frame->m_pCurrentScreen.store(&screen);

    ASSERT_EQ(display.RequestBitDepth(24), 1);
    display.ApplyBitDepthChange();
    // When the screen lets go, the re-creating flag is already 1 and the depth is still the old
    // one. When it takes the display back, the flag is 0 again and the depth is 24, so it can use
    // the new surfaces at once.
    EXPECT_EQ(log, (dravektest::CallLog{"OnDeactivate(recreating 1, inactive 0, depth 16)",
                                        "OnActivate(recreating 0, inactive 0, depth 24)"}));
    EXPECT_EQ(frame->m_writtenDepths, std::vector<int>{24});
    EXPECT_EQ(display.m_currentBitDepth, 24);
    EXPECT_FALSE(display.IsBitDepthChangePending());
    EXPECT_EQ(display.GetCurrentDisplayMode(), mode);
    // Asked through the display and not through Start's result, because the restart has replaced
    // the object that Start put in place.
    ASSERT_NE(display.m_pDirectDraw, nullptr);
    DDSURFACEDESC screenMode{};
    // DirectDraw structures must carry their own size before they are passed in.
    screenMode.dwSize = sizeof(screenMode);
    ASSERT_EQ(display.m_pDirectDraw->GetDisplayMode(&screenMode), DD_OK);
    EXPECT_EQ(screenMode.ddpfPixelFormat.dwRGBBitCount, 24u);
    ASSERT_NE(mode->GetSurface(0), nullptr);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    ASSERT_EQ(mode->GetSurface(0)->GetPixelFormat(&format), DD_OK);
    EXPECT_EQ(format.dwRGBBitCount, 24u);
    // Moved from 11 to 16, so the pixel format was derived again for the new surfaces.
    EXPECT_EQ(mode->m_redPosition, 16u);
    EXPECT_EQ(frame->m_recreating.load(), 0);
    EXPECT_EQ(frame->m_inactive.load(), 0);
    EXPECT_TRUE(frame->m_shutDowns.empty());

    // Without a main window DirectDraw does not start again.
    log.clear();
    frame->m_mainWindow.Detach();
    ASSERT_EQ(display.RequestBitDepth(16), 1);
    display.ApplyBitDepthChange();
    // The screen has let go and the depth is stored before the start fails, and there is no
    // OnActivate. The shut-down is called with line -1.
    EXPECT_EQ(log, (dravektest::CallLog{"OnDeactivate(recreating 1, inactive 0, depth 24)"}));
    EXPECT_EQ(frame->m_shutDowns, std::vector<int>{-1});
    EXPECT_EQ(frame->m_writtenDepths, (std::vector<int>{24, 16}));
    EXPECT_EQ(display.m_pDirectDraw, nullptr);
    // The screen is a local object while the frame lives until TearDown, so the pointer must be
    // cleared before the screen goes.
    frame->m_pCurrentScreen.store(nullptr);
}

TEST_F(MainModeTest, SetPointerKeepsTheResourceOfTheSameName)
{
    CDisplayMode* mode = frame->m_display.GetDisplayMode(0);
    RecordingCell cell;
    cell.m_resource.m_name = CResourceName("CURSORS");
    // Stands for the loaded cell animation; without a key entry, handing it
    // back to the resource manager returns at once.
    static CBamResource resource;
    cell.SetResourceObject(&resource);
    // The name differs from the cell's just in case, and still counts as the same, so the loaded
    // resource stays in place.
    CPointerDescription same{&cell, "cursors", TRUE, 7};
    EXPECT_TRUE(mode->SetPointer(same));
    EXPECT_EQ(cell.GetResourceObject(), &resource);
    EXPECT_EQ(mode->GetPointerCell(), &cell);
    EXPECT_EQ(mode->GetPointerNumber(), 7);
    EXPECT_EQ(mode->m_pointerNotDirectly, 1);
    // An empty name leaves the cell without a resource: not taken.
    CPointerDescription empty{&cell, "", FALSE, 0};
    // The refused description leaves the pointer number at 7, although the cell has already lost
    // its resource.
    EXPECT_FALSE(mode->SetPointer(empty));
    EXPECT_EQ(cell.GetResourceObject(), nullptr);
    EXPECT_EQ(mode->GetPointerNumber(), 7);
    // The cell is local and the mode outlives it, so the mode must let go of it here.
    mode->SetPointerCell(nullptr, FALSE, 0);
}

TEST_F(MainModeTest, NoUsableFullScreenModeIsAnAssertion)
{
    // The screen size exists just at 8 bits, and 16 bits just at another size; neither entry meets
    // both conditions.
    testhooks::SetDisplayModes({{1280, 800, 8}, {640, 480, 16}});
    EXPECT_EXIT(
        {
            RecordingDirectDraw* dd = Start(TRUE);
            if (dd != nullptr)
                frame->m_display.GetDisplayMode(0)->Activate(nullptr, hwnd, TRUE);
        },
        ::testing::ExitedWithCode(3), "No valid video modes supported.");
}

TEST_F(MainModeTest, SurfaceCapsFollowTheSoftwareSwitchesAndVideoMemory)
{
    struct Case {
        const char* name;
        BYTE softBlt, softKey, softMirror;
        bool lowVideoMemory;
        DWORD pointerCaps, fxCaps, tileCaps;
    };
    // SoftBlt changes the tiles alone. SoftSrcKeyBlt takes 0x4000 from the pointer surfaces,
    // leaving 0x40, and from the FX surface. SoftMirrorBlt changes the FX surface alone. Low video
    // memory changes no caps, just the number of surfaces.
    const Case cases[] = {
        {"hardware", 0, 0, 0, false, 0x4040, 0x4000, 0x4000},
        {"SoftBlt", 1, 0, 0, false, 0x4040, 0x4000, 0},
        {"SoftSrcKeyBlt", 0, 1, 0, false, 0x40, 0, 0x4000},
        {"SoftMirrorBlt", 0, 0, 1, false, 0x4040, 0, 0x4000},
        {"low video memory", 0, 0, 0, true, 0x4040, 0x4000, 0x4000},
    };
    testhooks::SetDisplayModes({{1280, 800, 16}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplay& display = frame->m_display;
        // The switches must be set before the surfaces are created, because the caps of each
        // request follow from them.
        display.m_softwareBlitter.m_softBlt = c.softBlt;
        display.m_softwareBlitter.m_softSrcKeyBlt = c.softKey;
        display.m_softwareBlitter.m_softMirrorBlt = c.softMirror;
        RecordingDirectDraw* dd = Start(TRUE, 2);
        ASSERT_NE(dd, nullptr);
        if (c.lowVideoMemory)
            testhooks::FailSurfaceCreation(1); // the primary's first request
        CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(display.GetDisplayMode(0));
        ASSERT_TRUE(mode->CreateSurfaces(TRUE));
        EXPECT_EQ(mode->m_lowVideoMemory, c.lowVideoMemory ? TRUE : FALSE);
        // Second pointer and tool surfaces only without low video memory.
        EXPECT_EQ(mode->GetSurface(4) != nullptr, !c.lowVideoMemory);
        EXPECT_EQ(mode->GetSurface(8) != nullptr, !c.lowVideoMemory);
        // Requests are told apart by size: 128 x 64 is a pointer surface, a width of 160 the FX
        // surface.
        for (const auto& r : dd->m_requests) {
            if (r.width == 128 && r.height == 64) {
                EXPECT_EQ(r.caps, c.pointerCaps);
            }
            if (r.width == 160) {
                EXPECT_EQ(r.caps, c.fxCaps);
            }
            if (r.tile) {
                EXPECT_EQ(r.caps, c.tileCaps);
            }
        }
        mode->ReleaseSurfaces();
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(mode->GetSurface(i), nullptr);
        EXPECT_EQ(mode->m_tileSurfaceCount, 0u);
        // The next case starts DirectDraw again and gets a new recording object with its counters
        // at zero.
        display.ReleaseDirectDraw();
    }
}

TEST_F(MainModeTest, WindowUsesTheScreenSizeAndBlitsTheWholeBackBuffer)
{
    RecordingDirectDraw* dd = Start(FALSE);
    ASSERT_NE(dd, nullptr);
    CDisplay& display = frame->m_display;
    CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(display.GetDisplayMode(0));
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, FALSE));
    // The client rectangle on the screen, as the frame keeps it.
    RECT onScreen{};
    ASSERT_TRUE(GetClientRect(hwnd, &onScreen));
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&onScreen, origin.x, origin.y);
    // Presenting in a window needs the target in screen coordinates, so this must be set before
    // Present.
    frame->m_clientRect = onScreen;
    EXPECT_EQ(display.m_currentBitDepth, 16);
    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right - client.left, 1280);
    EXPECT_EQ(client.bottom - client.top, 800);
    // In a window there is one pointer and one tool surface.
    EXPECT_EQ(mode->GetSurface(4), nullptr);
    EXPECT_EQ(mode->GetSurface(8), nullptr);

    // A pixel beyond 640 x 480 of the back buffer reaches the window.
    ASSERT_TRUE(mode->FillSurface(0, 0x00000000));
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    // A one-pixel rectangle makes lpSurface point at (700, 500) itself, so the pixel is written
    // without any pitch arithmetic.
    RECT corner{700, 500, 701, 501};
    ASSERT_TRUE(mode->LockSurface(0, &desc, &corner));
    *static_cast<WORD*>(desc.lpSurface) = 0xFFFF;
    ASSERT_TRUE(mode->UnlockSurface(0, desc.lpSurface));
    ASSERT_TRUE(mode->Present());
    testhooks::Frame shown = testhooks::CapturedFrame();
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 800);
    EXPECT_NE(shown.pixels[static_cast<size_t>(shown.width) * 500 + 700] & 0xFFFFFF, 0u);
    // The left neighbour stays black, so the picture arrives pixel for pixel, neither stretched
    // nor shifted.
    EXPECT_EQ(shown.pixels[static_cast<size_t>(shown.width) * 500 + 699] & 0xFFFFFF, 0u);

    // A rectangle reaching past the surface is refused, not trusted.
    RECT outside{1270, 790, 1290, 800};
    EXPECT_FALSE(mode->LockSurface(0, &desc, &outside));

    // Deactivating towards nothing detaches the clipper and releases all.
    EXPECT_TRUE(mode->Deactivate(nullptr));
    EXPECT_EQ(mode->GetSurface(1), nullptr);
}

TEST_F(MainModeTest, LostSurfacesAreRestoredByLocksAndFills)
{
    testhooks::SetDisplayModes({{1280, 800, 16}});
    ASSERT_NE(Start(TRUE), nullptr);
    CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(frame->m_display.GetDisplayMode(0));
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));

    testhooks::LoseAllSurfaces();
    EXPECT_EQ(mode->GetSurface(3)->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    // Locking the back buffer alone must bring back the other surfaces as well, which the checks
    // on the nine entries and the first tile confirm.
    ASSERT_TRUE(mode->LockSurface(0, &desc, nullptr));
    EXPECT_TRUE(mode->UnlockSurface(0, desc.lpSurface));
    // Restoring brought back every surface and the keys.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(mode->GetSurface(i)->IsLost(), DD_OK) << i;
    EXPECT_EQ(mode->GetTileSurface(0)->IsLost(), DD_OK);
    DDCOLORKEY key{};
    EXPECT_EQ(mode->GetSurface(5)->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

    testhooks::LoseAllSurfaces();
    EXPECT_TRUE(mode->FillSurface(0, 0x00FFFFFF));
    pixelcompare::PixelBuffer top = pixelcompare::ReadSurface(mode->GetSurface(0), RECT{0, 0, 4, 1}, 16);
    EXPECT_EQ(top.Get(3, 0), 0xFFFFu);

    // Busy locks are waited out.
    testhooks::ForceSurfaceBusy(3);
    EXPECT_TRUE(mode->LockSurface(0, &desc, nullptr));
    mode->UnlockSurface(0, desc.lpSurface);
}

TEST_F(MainModeTest, PresentingStopsRetryingOnceTheFrameShutsDown)
{
    testhooks::SetDisplayModes({{1280, 800, 16}});
    ASSERT_NE(Start(TRUE), nullptr);
    CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(frame->m_display.GetDisplayMode(0));
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
    // Set before the surfaces are lost, so the retry loops see the flag on their first failure.
    // Present still reports success, while a lock fails because it has no memory to hand out.
    frame->m_shuttingDown.store(1);
    testhooks::LoseAllSurfaces();
    // Neither restored nor retried: the flip meets the lost primary once.
    EXPECT_TRUE(mode->Present());
    EXPECT_EQ(mode->GetSurface(1)->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    EXPECT_FALSE(mode->LockSurface(0, &desc, nullptr));
    frame->m_shuttingDown.store(0);
}

TEST_F(MainModeTest, PointerIsDrawnIntoTheFrameAndItsBackgroundPutBack)
{
    struct Case {
        const char* name;
        bool lowVideoMemory;
        std::vector<std::string> second; // the log of the second frame
    };
    // The first frame is drawn at x 100 and saves from 96, the second at x 110 and saves from 106.
    // With two pointer surfaces the second frame puts back the older area, 96 from index 4; with
    // one it puts back its own, 106 from index 3.
    const Case cases[] = {
        // Full screen the previous page's background comes from the second
        // pointer surface (index 4) at the remembered place.
        {"second surfaces", false, {"Save(3)", "Render(0,110,60)", "Restore(4,96)"}},
        // Without them, the background just saved is put back from index 3.
        {"low video memory", true, {"Save(3)", "Render(0,110,60)", "Restore(3,106)"}},
    };
    testhooks::SetDisplayModes({{1280, 800, 16}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Start(TRUE), nullptr);
        if (c.lowVideoMemory)
            testhooks::FailSurfaceCreation(1);
        CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(frame->m_display.GetDisplayMode(0));
        ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
        ASSERT_EQ(mode->m_lowVideoMemory, c.lowVideoMemory ? TRUE : FALSE);

        RecordingCell cell;
        cell.m_mode = mode;
        mode->SetPointerCell(&cell, FALSE, 0);
        mode->m_pointerEnabled.store(TRUE);
        frame->m_mouseX = 100;
        frame->m_mouseY = 50;
        ASSERT_TRUE(mode->Present());
        frame->m_mouseX = 110;
        frame->m_mouseY = 60;
        // Drops the first frame's calls so that the log holds the second frame alone.
        cell.m_log.clear();
        ASSERT_TRUE(mode->Present());
        EXPECT_EQ(cell.m_log, c.second);
        EXPECT_EQ(frame->m_pointerDrawn.load(), 1);
        // Drawn once per frame.
        EXPECT_FALSE(mode->DrawPointer(0));

        // A disabled pointer is not drawn and forgets its saved background.
        frame->m_pointerDrawn.store(0);
        mode->m_pointerEnabled.store(FALSE);
        EXPECT_FALSE(mode->DrawPointer(0));
        EXPECT_EQ(mode->m_pointerBackgroundSaved, 0);
        // The cell ends with this pass of the loop, so the mode must not keep it.
        mode->SetPointerCell(nullptr, FALSE, 0);
        frame->m_display.ReleaseDirectDraw();
    }
}

TEST_F(MainModeTest, ScreenshotTakesTheNextFreeNumber)
{
    // The temporary folder becomes the current one, since screenshots go to a relative path.
    fixtures::TempFolder dir(/*enter=*/true);
    ASSERT_TRUE(CreateDirectoryA(".\\ScrnShot", nullptr));
    // Numbers 000 to 004 are taken, so the first free one is 005.
    for (int i = 0; i < 5; ++i)
        dir.WriteFile("ScrnShot/Vshrn00" + std::to_string(i) + ".bmp", std::string("x"));
    testhooks::SetDisplayModes({{1280, 800, 16}});
    ASSERT_NE(Start(TRUE), nullptr);
    CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(frame->m_display.GetDisplayMode(0));
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
    ASSERT_TRUE(mode->SaveScreenshot());
    std::ifstream shot(dir / "ScrnShot/Vshrn005.bmp", std::ios::binary);
    ASSERT_TRUE(shot.good());
    std::string bytes((std::istreambuf_iterator<char>(shot)), std::istreambuf_iterator<char>());
    // A 54-byte header and three bytes per pixel. A row of 3840 bytes is already a multiple of
    // four and needs no padding.
    ASSERT_EQ(bytes.size(), 54u + 1280u * 3u * 800u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");

    // A requested screenshot is written by the next present.
    mode->RequestScreenshot();
    ASSERT_TRUE(mode->Present());
    EXPECT_EQ(mode->m_screenshotRequested, 0);
    EXPECT_NE(GetFileAttributesA(".\\ScrnShot\\Vshrn006.bmp"), INVALID_FILE_ATTRIBUTES);

    // A file where the folder should be: no screenshot.
    frame->m_display.ReleaseDirectDraw();
    fixtures::TempFolder other(/*enter=*/true);
    other.WriteFile("ScrnShot", std::string("not a folder"));
    EXPECT_FALSE(mode->SaveScreenshot());
}

TEST_F(MainModeTest, CaptureBitmapAveragesBlocksIntoA24BitImage)
{
    testhooks::SetDisplayModes({{1280, 800, 16}});
    ASSERT_NE(Start(TRUE), nullptr);
    CMainDisplayMode* mode = static_cast<CMainDisplayMode*>(frame->m_display.GetDisplayMode(0));
    ASSERT_TRUE(mode->Activate(nullptr, hwnd, TRUE));
    ASSERT_TRUE(mode->FillSurface(0, 0x00FF0000)); // blue

    BYTE* image = nullptr;
    DWORD size = 0;
    // Blocks of 5 turn 640 x 405 into 128 x 81. A row takes 384 bytes, so the size is 384 x 81 +
    // 54 = 31158.
    ASSERT_TRUE(mode->CaptureBitmap(&image, 0, RECT{0, 0, 640, 405}, size, 5));
    EXPECT_EQ(size, 31158u);
    EXPECT_EQ(platform::ReadLE32(image + 2), 31158u);
    EXPECT_EQ(platform::ReadLE32(image + 10), 54u);
    EXPECT_EQ(platform::ReadLE32(image + 18), 128u);
    EXPECT_EQ(platform::ReadLE32(image + 22), 81u);
    EXPECT_EQ(platform::ReadLE16(image + 28), 24u);
    EXPECT_EQ(platform::ReadLE32(image + 46), 16777216u);
    // Blue 31 widened: 31 x 256 >> 5.
    EXPECT_EQ(image[54], 248);
    EXPECT_EQ(image[55], 0);
    EXPECT_EQ(image[56], 0);
    // The caller owns the image and frees it as an array.
    delete[] image;

    // Blocks average their pixels; the last block takes the rest of the
    // width; rows run bottom-up and are padded to four bytes.
    ASSERT_TRUE(mode->FillSurface(0, 0));
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    RECT area{0, 0, 10, 2};
    ASSERT_TRUE(mode->LockSurface(0, &desc, &area));
    WORD* row0 = static_cast<WORD*>(desc.lpSurface);
    row0[0] = 0x001F; // blue 31 at (0, 0); the rest of the top row black
    // The next row is found through the pitch in bytes, which need not equal the width of the
    // locked area.
    WORD* row1 = reinterpret_cast<WORD*>(static_cast<BYTE*>(desc.lpSurface) + desc.lPitch);
    row1[9] = 0xF800; // red 31 at (9, 1)
    mode->UnlockSurface(0, desc.lpSurface);
    ASSERT_TRUE(mode->CaptureBitmap(&image, 0, area, size, 1));
    EXPECT_EQ(size, 54u + 32u * 2u); // 30-byte rows plus 2 padding bytes
    // Row offset 0, pixel 9 at three bytes each, and 2 for red. The top row follows 32 bytes
    // later, after the padding.
    EXPECT_EQ(image[54 + 9 * 3 + 2], 248);      // bottom row first: red at x 9
    EXPECT_EQ(image[54 + 32 + 0], 248);         // then the top row: blue at x 0
    delete[] image;

    // A width of 3 holds one whole block of 2, and the leftover column joins it; the average
    // therefore runs over six pixels.
    ASSERT_TRUE(mode->CaptureBitmap(&image, 0, RECT{0, 0, 3, 2}, size, 2));
    // One 3 x 2 block: blue 31 / 6 = 5, widened 5 x 256 >> 5 = 40.
    EXPECT_EQ(platform::ReadLE32(image + 18), 1u);
    EXPECT_EQ(image[54], 40);
    delete[] image;

    // A block size of 0 cannot divide the area, and the second rectangle ends at 1300, beyond the
    // surface. Both are refused.
    EXPECT_FALSE(mode->CaptureBitmap(&image, 0, RECT{0, 0, 10, 10}, size, 0));
    EXPECT_FALSE(mode->CaptureBitmap(&image, 0, RECT{1200, 0, 1300, 10}, size, 1));
    // The pointer still held the array just freed, so null shows that a refused capture clears it.
    EXPECT_EQ(image, nullptr);
}

// Walks the two 8-bit modes through activation and hand-over. Whether surfaces survive depends on
// the next mode being mode 1, not on its being the same mode.
TEST_F(MainModeTest, IndexedModesKeepTheirSurfacesOnlyTowardsKindOne)
{
    testhooks::SetDisplayModes({{640, 480, 8}, {1280, 800, 16}});
    RecordingDirectDraw* dd = Start(TRUE);
    ASSERT_NE(dd, nullptr);
    CDisplay& display = frame->m_display;
    CDisplayMode* mode1 = display.GetDisplayMode(1);
    CDisplayMode* mode2 = display.GetDisplayMode(2);
    ASSERT_TRUE(mode1->Activate(nullptr, hwnd, FALSE)); // full screen whatever was passed
    EXPECT_EQ(display.GetCurrentDisplayMode(), mode1);
    ASSERT_EQ(dd->m_modesSet.size(), 1u);
    EXPECT_EQ(dd->m_modesSet[0].bitsPerPixel, 8);
    EXPECT_NE(mode1->GetSurface(0), nullptr);
    // Coming from itself, mode 1 neither sets the screen again nor fails; the count of modes stays
    // at one.
    EXPECT_TRUE(mode1->Activate(mode1, hwnd, TRUE));
    EXPECT_EQ(dd->m_modesSet.size(), 1u);
    EXPECT_TRUE(mode1->Present());

    EXPECT_TRUE(mode1->Deactivate(mode2));
    EXPECT_EQ(mode1->GetSurface(1), nullptr);
    // Mode 2 sets the screen anew even though mode 1 had already set it, so the count rises to
    // two.
    ASSERT_TRUE(mode2->Activate(mode1, hwnd, TRUE));
    EXPECT_EQ(dd->m_modesSet.size(), 2u);
    EXPECT_TRUE(mode2->Deactivate(mode1));
    EXPECT_NE(mode2->GetSurface(1), nullptr);
    // Unlike the main mode, mode 2 releases its surfaces even when the next mode is mode 2 itself.
    EXPECT_TRUE(mode2->Deactivate(mode2));
    EXPECT_EQ(mode2->GetSurface(1), nullptr);
    EXPECT_EQ(mode2->GetSurface(0), nullptr);
}

} // namespace
