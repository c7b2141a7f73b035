// The software blitter: which route each kind of blit takes, what the software
// copies and the fill write (keys, mirroring, no stretching, alignment), their
// checks of rectangles, and their repeats on busy and lost surfaces.
#include "video/DkVidSoftBlt.h"

#include "video/DkVideo.h"
#include "dravek/DravekTestFrame.h"

#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace ddtest;

namespace {

constexpr DWORD kKey = 0x07E0; // pure green at 5-6-5
constexpr DWORD kBack = 0x1234;

// Each coordinate of the 8 x 6 source gets its own value, from 0x0801 at (0,0) to 0x3008 at (7,5).
// None of them equals kKey or kBack, so a destination pixel tells both whether it was written and
// which source pixel it came from.
DWORD SourcePixel(int x, int y) { return static_cast<DWORD>(0x0800 * (y + 1) + x + 1); }

// A display at a chosen depth whose current mode counts (and performs)
// surface restores.
class RestoringMode : public CDisplayMode {
public:
    // The counter rises even when the list is empty, so a test can leave the surfaces lost and
    // still see how often the blitter asked for a restore.
    void RestoreSurfaces() override
    {
        ++m_restores;
        for (IDirectDrawSurface* s : m_restorable)
            s->Restore();
    }
    // Borrowed pointers: the fixture's TearDown releases the surfaces, not this class.
    std::vector<IDirectDrawSurface*> m_restorable;
    int m_restores = 0;
};

class SoftBltTest : public DDrawTest {
protected:
    void SetUp() override
    {
        DDrawTest::SetUp();
        display.SetBitDepth(16, FALSE);
        // The display keeps a plain pointer to the mode member. The blitter's lost-surface
        // handling reaches the counting RestoreSurfaces through it.
        display.SetCurrentDisplayMode(&mode);
        src = MakeSurface(dd, 8, 6, k565);
        dst = MakeSurface(dd, 16, 12, k565);
        ASSERT_NE(src, nullptr);
        ASSERT_NE(dst, nullptr);
        WritePixels(src, [](int x, int y) { return SourcePixel(x, y); });
        WritePixels(dst, [](int, int) { return kBack; });
        // Low and high value are the same, so the key is a single colour and not a range.
        DDCOLORKEY key{kKey, kKey};
        ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        mode.m_restorable = {src, dst};
    }
    void TearDown() override
    {
        // The mode is declared after the display and so is destroyed before it. Clearing the
        // pointer here keeps the display from holding the address of a dead object.
        display.SetCurrentDisplayMode(nullptr);
        src->Release();
        dst->Release();
        DDrawTest::TearDown();
    }
    // Switches on as given, routes chosen.
    CSoftwareBlitter& Blitter(BYTE blt, BYTE fast, BYTE mirror, BYTE key, BYTE keyFast)
    {
        // This is the display's own blitter, so each call sets up the same object again and a
        // reference from an earlier call sees the new switches.
        CSoftwareBlitter& b = display.m_softwareBlitter;
        b.m_softBlt = blt;
        b.m_softBltFast = fast;
        b.m_softMirrorBlt = mirror;
        b.m_softSrcKeyBlt = key;
        b.m_softSrcKeyBltFast = keyFast;
        // Must follow the switch assignments, because the routes are chosen from them. A test that
        // changes the bit depth does so before calling Blitter for the same reason.
        b.SelectRoutines();
        return b;
    }
    DWORD At(int x, int y)
    {
        // Reads the whole surface back for one pixel. The 16 in the index is the width of dst, so
        // this helper does not fit other surfaces.
        const std::vector<DWORD> px = ReadPixels(dst);
        return px[static_cast<size_t>(y * 16 + x)];
    }
    // The smallest rectangle holding every pixel that differs from kBack.
    RECT Touched()
    {
        const std::vector<DWORD> px = ReadPixels(dst);
        // Starts inverted, so that the first differing pixel sets all four sides. If nothing
        // differs it stays {16, 12, 0, 0}, which is why tests check right == 0 for an untouched
        // destination.
        RECT r{16, 12, 0, 0};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                if (px[static_cast<size_t>(y * 16 + x)] != kBack) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    // Right and bottom are exclusive as in other RECTs: a lone pixel at (4,4)
                    // gives {4, 4, 5, 5}.
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }

    CDisplay display;
    RestoringMode mode;
    IDirectDrawSurface* src = nullptr;
    IDirectDrawSurface* dst = nullptr;
};

// The software copies never stretch, DirectDraw does: a 2 x 2 source into a
// 4 x 4 destination rectangle tells the routes apart.
TEST_F(SoftBltTest, EachKindOfBlitTakesTheRouteItsSwitchesSelect)
{
    struct Case {
        const char* name;
        int depth;
        // Same order as the parameters of Blitter, so a row reads as the call it makes.
        BYTE blt, fast, mirror, key, keyFast;
        DWORD flags;
        bool software;
    };
    const Case cases[] = {
        {"plain, SoftBlt", 16, 1, 0, 0, 0, 0, 0, true},
        {"plain, switches off", 16, 0, 0, 0, 0, 0, 0, false},
        {"keyed, SoftSrcKeyBlt", 16, 0, 0, 0, 1, 0, DDBLT_KEYSRC, true},
        {"keyed, only SoftBlt", 16, 1, 0, 0, 0, 0, DDBLT_KEYSRC, false},
        {"effects, SoftMirrorBlt", 16, 0, 0, 1, 0, 0, DDBLT_DDFX, true},
        // SoftSrcKeyBlt on, SoftMirrorBlt off: keyed effects in software,
        // effects without a key on DirectDraw.
        {"keyed effects, SoftSrcKeyBlt", 16, 0, 0, 0, 1, 0, DDBLT_DDFX | DDBLT_KEYSRC, true},
        {"effects, SoftSrcKeyBlt", 16, 0, 0, 0, 1, 0, DDBLT_DDFX, false},
        {"keyed effects, SoftMirrorBlt", 16, 0, 0, 1, 0, 0, DDBLT_DDFX | DDBLT_KEYSRC, true},
        {"everything on at 24 bits", 24, 1, 1, 1, 1, 1, 0, false},
        {"keyed effects at 32 bits", 32, 1, 1, 1, 1, 1, DDBLT_DDFX | DDBLT_KEYSRC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh background the pixels of the previous case would count in Touched.
        WritePixels(dst, [](int, int) { return kBack; });
        // Changes the display's depth alone; src and dst stay 5-6-5. The rows at 24 and 32 bits
        // therefore test the choice of route, not a copy in another format.
        display.SetBitDepth(c.depth, FALSE);
        CSoftwareBlitter& b = Blitter(c.blt, c.fast, c.mirror, c.key, c.keyFast);
        // These four source pixels are not the key, so a keyed copy writes all of them and the
        // measured rectangle depends on the route alone.
        const RECT s{0, 0, 2, 2};
        const RECT d{4, 4, 8, 8};
        DDBLTFX fx = Fx();
        ASSERT_EQ(b.Blt(dst, &d, src, &s, c.flags | DDBLT_WAIT, &fx), DD_OK);
        const RECT t = Touched();
        EXPECT_EQ(t.left, 4);
        EXPECT_EQ(t.top, 4);
        // From (4,4) an unstretched 2 x 2 copy ends at 6, while a stretch over the destination
        // rectangle ends at 8.
        EXPECT_EQ(t.right, c.software ? 6 : 8);
        EXPECT_EQ(t.bottom, c.software ? 6 : 8);
    }
}

TEST_F(SoftBltTest, FastBlitTargetsThePositionWithTheSourceSize)
{
    IDirectDrawSurface* big = MakeSurface(dd, 64, 48, k565);
    IDirectDrawSurface* wide = MakeSurface(dd, 40, 20, k565);
    // The remainders repeat the 8 x 6 pattern over the larger surface, so its values still differ
    // from kBack.
    WritePixels(wide, [](int x, int y) { return SourcePixel(x % 8, y % 6); });
    for (BYTE soft : {0, 1}) {
        SCOPED_TRACE(soft ? "software" : "DirectDraw");
        WritePixels(big, [](int, int) { return kBack; });
        // The fast switch is the one thing that differs between the two passes; the same call must
        // give the same result on both routes.
        CSoftwareBlitter& b = Blitter(0, soft, 0, 0, 0);
        const RECT s{4, 2, 36, 18}; // 32 x 16
        ASSERT_EQ(b.BltFast(big, 10, 20, wide, &s, DDBLTFAST_WAIT), DD_OK);
        const std::vector<DWORD> px = ReadPixels(big);
        // The same scan as Touched, written out again because that helper is tied to the 16 x 12
        // dst.
        RECT t{64, 48, 0, 0};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (px[static_cast<size_t>(y * 64 + x)] != kBack) {
                    t.left = std::min<LONG>(t.left, x);
                    t.top = std::min<LONG>(t.top, y);
                    t.right = std::max<LONG>(t.right, x + 1);
                    t.bottom = std::max<LONG>(t.bottom, y + 1);
                }
        EXPECT_EQ(t.left, 10);
        EXPECT_EQ(t.top, 20);
        EXPECT_EQ(t.right, 42);
        EXPECT_EQ(t.bottom, 36);
        // The first pixel written must be the source rectangle's corner (4,2), value 0x1805, and
        // not the corner of the surface.
        EXPECT_EQ(px[20 * 64 + 10], SourcePixel(4, 2));
    }
    big->Release();
    wide->Release();
}

// Software and DirectDraw agree pixel for pixel on keyed and mirrored copies
// at every alignment of the destination.
TEST_F(SoftBltTest, SoftwareCopiesMatchDirectDrawAtEveryAlignment)
{
    // Some source pixels are the key.
    WritePixels(src, [](int x, int y) { return (x + 2 * y) % 3 == 0 ? kKey : SourcePixel(x, y); });
    // Same size and format as dst, so that the two read-backs can be compared as whole vectors.
    IDirectDrawSurface* ref = MakeSurface(dd, 16, 12, k565);
    struct Case {
        const char* name;
        DWORD flags;
        DWORD ddfx;
    };
    const Case cases[] = {
        {"plain", 0, 0},
        {"keyed", DDBLT_KEYSRC, 0},
        {"mirror left-right", DDBLT_DDFX, DDBLTFX_MIRRORLEFTRIGHT},
        {"mirror up-down", DDBLT_DDFX, DDBLTFX_MIRRORUPDOWN},
        {"mirror both", DDBLT_DDFX, DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN},
        {"keyed mirror", DDBLT_DDFX | DDBLT_KEYSRC, DDBLTFX_MIRRORLEFTRIGHT},
        {"keyed mirror both", DDBLT_DDFX | DDBLT_KEYSRC, DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN},
    };
    CSoftwareBlitter direct; // no display: every route DirectDraw's
    for (const Case& c : cases) {
        // Widths 1 to 5 with a left edge of 3 or 4 give odd and even lengths at odd and even pixel
        // positions. With two-byte pixels, one step to the right moves the row by half a double
        // word.
        for (int width = 1; width <= 5; ++width) {
            for (int left = 0; left <= 1; ++left) {
                SCOPED_TRACE(testing::Message() << c.name << " width " << width << " left " << left);
                WritePixels(dst, [](int, int) { return kBack; });
                WritePixels(ref, [](int, int) { return kBack; });
                CSoftwareBlitter& b = Blitter(1, 0, 1, 1, 0);
                // Source and destination are both width x 3. Equal sizes matter here, since
                // DirectDraw would stretch otherwise and the two results could not agree.
                const RECT s{1, 1, 1 + width, 4};
                const RECT d{3 + left, 2, 3 + left + width, 5};
                DDBLTFX fx = Fx();
                fx.dwDDFX = c.ddfx;
                // Guards the comparison: if this route fell back to DirectDraw, the keyed mirror
                // cases would compare DirectDraw with itself and pass without testing the software
                // copy.
                ASSERT_TRUE(b.IsSoftwareRoute(CSoftwareBlitter::RouteKeyedFx));
                ASSERT_EQ(b.Blt(dst, &d, src, &s, c.flags, &fx), DD_OK);
                ASSERT_EQ(direct.Blt(ref, &d, src, &s, c.flags, &fx), DD_OK);
                // Compares the full surfaces, so a stray write outside the rectangle fails as well
                // as a wrong pixel inside it.
                EXPECT_EQ(ReadPixels(dst), ReadPixels(ref));
            }
        }
    }
    ref->Release();
}

TEST(SoftBltRows, KeyedAndMirroredRowsAtEveryStartAndLength)
{
    // The alignment makes start 0 a double-word boundary in dst and start 1 two bytes past one.
    // The longest row ends at index 1 + 9 = 10 of 14, which leaves elements behind it to show an
    // overrun.
    alignas(4) uint16_t src[12];
    alignas(4) uint16_t dst[14];
    const uint16_t key = 0x07E0;
    for (int start = 0; start <= 1; ++start) {
        for (int n = 0; n <= 9; ++n) {
            // The three bits say which of the positions i % 3 hold the key. Pattern 0 has no key
            // pixels, 7 has nothing else, and 5 leaves elements 1, 4, 7 and 10 as plain pixels.
            for (unsigned pattern = 0; pattern < 8; ++pattern) {
                SCOPED_TRACE(testing::Message() << "start " << start << " n " << n << " pattern " << pattern);
                for (int i = 0; i < 12; ++i)
                    src[i] = ((pattern >> (i % 3)) & 1) ? key : static_cast<uint16_t>(100 + i);
                for (uint16_t& d : dst)
                    d = 7;
                uint16_t* out = dst + start;
                // Taken from the prefilled row, so the elements before start and after the last
                // pixel are expected to stay 7. With n = 0 the whole row is.
                std::vector<uint16_t> expect(dst, dst + 14);
                for (int i = 0; i < n; ++i)
                    if (src[i] != key)
                        expect[static_cast<size_t>(start + i)] = src[i];
                CSoftwareBlitter::CopyRowKeyed(out, src, n, key);
                EXPECT_EQ(std::vector<uint16_t>(dst, dst + 14), expect);

                for (uint16_t& d : dst)
                    d = 7;
                expect.assign(dst, dst + 14);
                // The key is tested on the pixel read, not on its mirrored place: with n = 4,
                // out[0] takes src[3], and stays 7 if src[3] is the key.
                for (int i = 0; i < n; ++i)
                    if (src[n - 1 - i] != key)
                        expect[static_cast<size_t>(start + i)] = src[n - 1 - i];
                CSoftwareBlitter::CopyRowMirroredKeyed(out, src, n, key);
                EXPECT_EQ(std::vector<uint16_t>(dst, dst + 14), expect);

                for (uint16_t& d : dst)
                    d = 7;
                expect.assign(dst, dst + 14);
                // Without a key the mirrored copy carries key-valued pixels over like others.
                for (int i = 0; i < n; ++i)
                    expect[static_cast<size_t>(start + i)] = src[n - 1 - i];
                CSoftwareBlitter::CopyRowMirrored(out, src, n);
                EXPECT_EQ(std::vector<uint16_t>(dst, dst + 14), expect);

                for (uint16_t& d : dst)
                    d = 7;
                expect.assign(dst, dst + 14);
                for (int i = 0; i < n; ++i)
                    expect[static_cast<size_t>(start + i)] = 0xABCD;
                CSoftwareBlitter::FillRow(out, n, 0xABCD);
                EXPECT_EQ(std::vector<uint16_t>(dst, dst + 14), expect);
            }
        }
    }
}

TEST(SoftBltRowsDeathTest, OddDestinationAddressIsAnAssertionFailure)
{
    alignas(4) uint16_t buffer[8] = {};
    const uint16_t src[4] = {1, 2, 3, 4};
    // One byte past a 4-aligned address is odd, so it cannot be the start of a two-byte pixel.
    auto* odd = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(buffer) + 1);
    // The call runs in a child process, since it ends the program. Both the exit code and the
    // message on stderr have to match.
    EXPECT_EXIT(CSoftwareBlitter::CopyRowKeyed(odd, src, 2, 0), ::testing::ExitedWithCode(3),
                "Error performing software Blt");
}

TEST_F(SoftBltTest, KeyedRowOfOnlyKeyPixelsLeavesTheDestination)
{
    WritePixels(src, [](int x, int y) { return y == 2 ? kKey : SourcePixel(x, y); });
    CSoftwareBlitter& b = Blitter(0, 0, 0, 1, 1);
    // A single row, 8 x 1, made up entirely of the key.
    const RECT s{0, 2, 8, 3};
    // A copy that writes no pixel still counts as a success. Blt and BltFast are both called
    // because each has its own key switch.
    ASSERT_EQ(b.Blt(dst, nullptr, src, &s, DDBLT_KEYSRC, nullptr), DD_OK);
    ASSERT_EQ(b.BltFast(dst, 3, 5, src, &s, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(Touched().right, 0) << "nothing written";
}

TEST_F(SoftBltTest, SoftwareFillCoversTheRectangleOrTheWholeSurface)
{
    CSoftwareBlitter& b = Blitter(1, 0, 0, 0, 0);
    DDBLTFX fx = Fx();
    fx.dwFillColor = 0xF800;
    const RECT r{3, 2, 8, 4}; // odd left, odd width
    ASSERT_EQ(b.Blt(dst, &r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    const RECT t = Touched();
    EXPECT_EQ(t.left, 3);
    EXPECT_EQ(t.top, 2);
    EXPECT_EQ(t.right, 8);
    EXPECT_EQ(t.bottom, 4);
    // The last pixel inside the exclusive bounds, 8 - 1 and 4 - 1.
    EXPECT_EQ(At(7, 3), 0xF800u);
    // A null destination rectangle means the whole surface. The earlier fill covered just 5 x 2
    // pixels, so the loop below depends on this call.
    ASSERT_EQ(b.Blt(dst, nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    for (DWORD p : ReadPixels(dst))
        ASSERT_EQ(p, 0xF800u);
    // A fill needs the effects record that carries its colour.
    EXPECT_EQ(b.Blt(dst, &r, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(SoftBltTest, RectanglesAreCheckedNotTrusted)
{
    // With all switches on at 16 bits, the plain and the keyed call in the loop both take software
    // routes, so both have to do the checks.
    CSoftwareBlitter& b = Blitter(1, 1, 1, 1, 1);
    struct Case {
        const char* name;
        RECT source;
        RECT dest;
        HRESULT expect;
    };
    // Rectangles that leave the 8 x 6 source or the 16 x 12 destination expect E_FAIL, for example
    // a right edge of 12 or 18. Those with no positive width expect DDERR_INVALIDPARAMS.
    const Case cases[] = {
        {"source past the right edge", {4, 0, 12, 2}, {0, 0, 8, 2}, E_FAIL},
        {"source above the surface", {0, -1, 2, 1}, {0, 0, 2, 2}, E_FAIL},
        {"destination leaves the surface", {0, 0, 8, 6}, {10, 8, 18, 14}, E_FAIL},
        {"destination at a negative position", {0, 0, 2, 2}, {-1, 0, 1, 2}, E_FAIL},
        {"empty source", {2, 2, 2, 4}, {0, 0, 2, 2}, DDERR_INVALIDPARAMS},
        {"inverted source", {4, 4, 2, 2}, {0, 0, 2, 2}, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.Blt(dst, &c.dest, src, &c.source, 0, nullptr), c.expect);
        EXPECT_EQ(b.Blt(dst, &c.dest, src, &c.source, DDBLT_KEYSRC, nullptr), c.expect);
        EXPECT_EQ(Touched().right, 0) << "nothing written";
    }
    // The surfaces are unlocked again after a refused copy.
    const RECT s{0, 0, 2, 2};
    EXPECT_EQ(b.BltFast(dst, 0, 0, src, &s, 0), DD_OK);
    // A keyed copy from a source without a key is refused.
    IDirectDrawSurface* plain = MakeSurface(dd, 4, 4, k565);
    EXPECT_EQ(b.Blt(dst, nullptr, plain, nullptr, DDBLT_KEYSRC, nullptr), E_FAIL);
    plain->Release();
}

TEST_F(SoftBltTest, CopyWithinOneSurfaceHandlesOverlap)
{
    WritePixels(dst, [](int x, int y) { return SourcePixel(x, y % 6); });
    // The expected pixels must come from this snapshot, because the copy overwrites part of its
    // own source.
    const std::vector<DWORD> before = ReadPixels(dst);
    CSoftwareBlitter& b = Blitter(1, 0, 0, 0, 0);
    const RECT s{0, 0, 6, 3};
    // Shifted by (2,1), so columns 2 to 5 of rows 1 and 2 are both read and written. A plain
    // top-down copy would put (0,0) into (2,1) and then read it back for (4,2), giving 0x0801
    // where 0x1003 belongs.
    const RECT d{2, 1, 8, 4};
    ASSERT_EQ(b.Blt(dst, &d, dst, &s, 0, nullptr), DD_OK);
    const std::vector<DWORD> after = ReadPixels(dst);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(after[static_cast<size_t>((y + 1) * 16 + x + 2)], before[static_cast<size_t>(y * 16 + x)]);
}

TEST(SoftBltErrors, ResultsAreMappedForTheCallers)
{
    // These codes reach the caller unchanged. Busy and lost are among them, so a caller can still
    // tell them from a general failure.
    const HRESULT passed[] = {DD_OK, DDERR_SURFACEBUSY, DDERR_SURFACELOST, DDERR_WASSTILLDRAWING,
                              DDERR_INVALIDOBJECT, DDERR_INVALIDPARAMS};
    for (HRESULT hr : passed)
        EXPECT_EQ(CSoftwareBlitter::MapError(hr), hr);
    EXPECT_EQ(static_cast<DWORD>(CSoftwareBlitter::MapError(E_OUTOFMEMORY)), 0x88760037u);
    // 0x80004005 is E_FAIL, the value the rectangle test expects for areas outside a surface. The
    // casts to DWORD avoid comparing a signed HRESULT with an unsigned literal.
    EXPECT_EQ(static_cast<DWORD>(CSoftwareBlitter::MapError(DDERR_INVALIDRECT)), 0x80004005u);
    EXPECT_EQ(CSoftwareBlitter::MapError(DDERR_OUTOFVIDEOMEMORY), E_FAIL);
}

TEST_F(SoftBltTest, BusyAndLostSurfacesAreRepeatedAndRestored)
{
    CSoftwareBlitter& b = Blitter(1, 0, 0, 0, 0);
    const RECT s{0, 0, 2, 2};
    // No wait flag is passed below, so the repeats on a busy surface have to come from the blitter
    // itself.
    testhooks::ForceSurfaceBusy(3);
    EXPECT_EQ(b.Blt(dst, &s, src, &s, 0, nullptr), DD_OK);
    EXPECT_EQ(At(1, 1), SourcePixel(1, 1));

    testhooks::LoseAllSurfaces();
    // A different place from the first copy, so the pixel at (5,5) cannot be left over from it.
    const RECT d{4, 4, 6, 6};
    EXPECT_EQ(b.Blt(dst, &d, src, &s, 0, nullptr), DD_OK);
    EXPECT_GE(mode.m_restores, 1);
    EXPECT_EQ(At(5, 5), SourcePixel(1, 1));

    DDBLTFX fx = Fx();
    fx.dwFillColor = 0x001F;
    // Lost once more, because the fill has to recover by itself and has a destination but no
    // source.
    testhooks::LoseAllSurfaces();
    EXPECT_EQ(b.Blt(dst, &d, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(At(4, 4), 0x001Fu);
}

TEST_F(SoftBltTest, RepeatsOnALostSurfaceEndWhenTheFrameShutsDown)
{
    CSoftwareBlitter& b = Blitter(1, 0, 0, 0, 0);
    mode.m_restorable.clear(); // the surfaces stay lost
    testhooks::LoseAllSurfaces();
    const RECT s{0, 0, 2, 2};
    // Without a frame the repeats are bounded.
    EXPECT_EQ(b.Blt(dst, &s, src, &s, 0, nullptr), DDERR_SURFACELOST);
    // More than one restore shows that the blitter tried again before giving up.
    EXPECT_GT(mode.m_restores, 1);
    {
        dravektest::TestFrame frame;
        frame.m_shuttingDown.store(1);
        // Clears the count of the first call, so that the check below sees the second call alone.
        mode.m_restores = 0;
        EXPECT_EQ(b.Blt(dst, &s, src, &s, 0, nullptr), DDERR_SURFACELOST);
        // With shutdown flagged, one restore is still attempted and then the loop ends, unlike the
        // several attempts above.
        EXPECT_EQ(mode.m_restores, 1);
        // Cleared while the frame is still in scope, so that nothing after this block reaches the
        // destroyed object through the global.
        g_pDravek = nullptr;
    }
    // The mode's list is empty in this test, so the surfaces are restored by hand before TearDown
    // releases them.
    src->Restore();
    dst->Restore();
}

} // namespace
