// The cell-animation renderer CCellImage: frame selection (wrapping and
// clamping, sequences beyond the resource), the checks of lookup indexes,
// frame numbers and data offsets, the demand protocol, and the surface draw
// through the scratch surface (clipping, polygon masks, translucency,
// mirroring) at 16 bits.
//
// Resources come from loose files of ".\override\" through the test frame's
// resource manager, so demands and releases are the real ones. The display
// mode is a small one of its own: a 32 x 24 target (surface 0) and a 160 x 160
// keyed scratch surface (surface 2).

#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "video/DkVidImage.h"
#include "video/DkVidPoly.h"
#include "video/DkVideo.h"
#include "dravek/DravekTestFrame.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

constexpr DWORD kKey = 0x07E0;  // pure green at 5-6-5
constexpr DWORD kBack = 0x1234; // the target's background
constexpr int kTargetW = 32;
constexpr int kTargetH = 24;

// Palette colour of index i (0x00RRGGBB): 0 pure green, the rest distinct.
uint32_t PaletteColor(int i)
{
    if (i == 0)
        return 0x00FF00;
    return (uint32_t((i * 40) & 0xF8) << 16) | (uint32_t((i * 12) & 0xFC) << 8) | uint32_t((255 - i * 8) & 0xF8);
}

std::vector<uint32_t> TestPalette()
{
    std::vector<uint32_t> p(256);
    for (int i = 0; i < 256; ++i)
        p[size_t(i)] = PaletteColor(i);
    return p;
}

DWORD Pixel(int index)
{
    const uint32_t c = PaletteColor(index);
    return Pack(k565, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// A display mode with a target and a scratch surface of its own.
class CellMode : public CDisplayMode {
public:
    CellMode()
    {
        m_surfaces = m_table;
        m_surfaceCount = 3;
    }
    ~CellMode() override
    {
        m_surfaces = nullptr;
        m_surfaceCount = 0;
    }
    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        ++m_fxQueries;
        nIndex = 2;
        return m_hasFx;
    }

    LPDIRECTDRAWSURFACE m_table[3] = {nullptr, nullptr, nullptr};
    BOOL m_hasFx = TRUE;
    int m_fxQueries = 0;
};

class CellImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_display.SetBitDepth(16, FALSE);
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        m_mode.m_pDisplay = &m_display;
        m_display.SetCurrentDisplayMode(&m_mode);
        m_target = MakeSurface(m_dd, kTargetW, kTargetH, k565);
        m_scratch = MakeSurface(m_dd, 160, 160, k565);
        ASSERT_NE(m_target, nullptr);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY key{kKey, kKey};
        ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        m_mode.m_table[0] = m_target;
        m_mode.m_table[2] = m_scratch;
        ClearTarget();
    }
    void TearDown() override
    {
        m_display.SetCurrentDisplayMode(nullptr);
        if (m_target != nullptr)
            m_target->Release();
        if (m_scratch != nullptr)
            m_scratch->Release();
        if (m_dd != nullptr)
            m_dd->Release();
    }

    void ClearTarget()
    {
        WritePixels(m_target, [](int, int) { return kBack; });
    }
    DWORD At(int x, int y) const
    {
        const std::vector<DWORD> px = ReadPixels(m_target);
        return px[size_t(y * kTargetW + x)];
    }

    // A cell animation "<name>.bam" of the override folder, bound to its key
    // entry; the image holds it (its resource object).
    CBamResource& Load(const char* name, const fixtures::CellAnimWriter& writer)
    {
        CKeyEntry& entry = m_entries[m_entryCount++];
        entry.m_name = name;
        entry.m_type = 1000;
        entry.m_locator = 0xFFF00000u;
        m_dir.WriteFile("override/" + std::string(name) + ".bam", writer.Bytes());
        auto* res = new CBamResource();
        res->m_pKeyEntry = &entry;
        res->m_locator = entry.m_locator;
        m_owned.emplace_back(res);
        return *res;
    }
    void Attach(CCellImage& image, CBamResource& res)
    {
        image.SetResourceObject(&res);
        image.m_pDisplay = &m_display;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    dravektest::TestFrame m_frame;
    CKeyEntry m_entries[8];
    int m_entryCount = 0;
    std::vector<std::unique_ptr<CBamResource>> m_owned;

    IDirectDraw* m_dd = nullptr;
    CDisplay m_display;
    CellMode m_mode;
    IDirectDrawSurface* m_target = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
};

// One sequence of five 1 x 1 frames whose centre x is the frame's number, and
// a second sequence of one frame.
fixtures::CellAnimWriter FiveFrames()
{
    fixtures::CellAnimWriter w;
    w.SetPalette(TestPalette());
    for (int i = 0; i < 6; ++i)
        w.AddFrame(1, 1, int16_t(i), 0, {uint8_t(i + 2)}, true);
    w.AddCycle({0, 1, 2, 3, 4});
    w.AddCycle({5});
    return w;
}

} // namespace

// ---- Frame selection ---------------------------------------------------------------------

TEST(CellFrameSelection, IndexesWrapWhenLoopingAndClampOtherwise)
{
    struct Case {
        int frame, count;
        BOOL looping;
        int expected;
    } cases[] = {
        {7, 5, TRUE, 2},   {-3, 5, TRUE, 2},  {7, 5, FALSE, 4}, {-3, 5, FALSE, 0}, {5, 5, TRUE, 0},
        {-5, 5, TRUE, 0},  {4, 5, TRUE, 4},   {0, 0, TRUE, 0},  {3, 0, TRUE, 0},   {-1, 0, TRUE, 0},
        // A sequence of no frames selects index 0, also without looping.
        {0, 0, FALSE, 0},  {2, 0, FALSE, 0},  {-1, 1, TRUE, 0}, {-32768, 3, TRUE, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCellImage::NormalizeFrame(c.frame, c.count, c.looping), c.expected)
            << c.frame << " of " << c.count << (c.looping ? " looping" : " clamped");
}

TEST_F(CellImageTest, PrepareFrameNormalisesAndWritesBackSequenceAndFrame)
{
    CBamResource& res = Load("five", FiveFrames());
    CCellImage image;
    Attach(image, res);

    struct Case {
        uint16_t sequence;
        int16_t frame;
        BOOL looping;
        uint16_t sequenceAfter;
        int16_t frameAfter;
    } cases[] = {
        {0, 7, TRUE, 0, 2}, {0, -3, TRUE, 0, 2}, {0, 7, FALSE, 0, 4}, {0, -3, FALSE, 0, 0},
        {1, 3, TRUE, 1, 0}, {9, 3, TRUE, 0, 3},  {200, -1, TRUE, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << "/" << c.frame);
        image.SetSequence(c.sequence);
        image.SetFrame(c.frame);
        image.SetLooping(c.looping);
        // The getters select without writing back.
        POINT centre{-1, -1};
        ASSERT_TRUE(image.GetFrameCenter(centre, FALSE));
        EXPECT_EQ(image.GetFrame(), c.frame);
        ASSERT_TRUE(image.PrepareFrame(FALSE));
        EXPECT_EQ(image.GetSequence(), c.sequenceAfter);
        EXPECT_EQ(image.GetFrame(), c.frameAfter);
        // Frames 0..4 of sequence 0 have their number as centre x; sequence
        // 1's frame is number 5.
        EXPECT_EQ(centre.x, c.sequenceAfter == 1 ? 5 : c.frameAfter);
        ASSERT_NE(image.m_pFrameEntry, nullptr);
        image.m_pFrameEntry = nullptr;
        res.Release();
    }
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST_F(CellImageTest, SequenceQueriesReadTheResource)
{
    CBamResource& res = Load("five", FiveFrames());
    CCellImage image;
    Attach(image, res);
    EXPECT_EQ(image.GetSequenceCount(), 2);
    EXPECT_EQ(image.GetSequenceLength(0), 5);
    EXPECT_EQ(image.GetSequenceLength(1), 1);
    EXPECT_EQ(image.GetSequenceLength(2), 0);
    image.SetFrame(4);
    EXPECT_TRUE(image.IsLastFrame(FALSE));
    image.PrevFrame();
    EXPECT_FALSE(image.IsLastFrame(FALSE));
    SIZE size{0, 0};
    POINT centre{0, 0};
    EXPECT_TRUE(image.GetFrameSizeAt(1, 0, size, FALSE));
    EXPECT_TRUE(image.GetFrameCenterAt(-1, 2, centre, FALSE));
    EXPECT_EQ(centre.x, 2);
    EXPECT_EQ(size.cx, 1);
    EXPECT_EQ(res.GetDemandCount(), 0);

    // Without a resource: 0 everywhere, nothing written but the zeros.
    CCellImage empty;
    centre = POINT{7, 7};
    EXPECT_FALSE(empty.GetFrameCenter(centre, FALSE));
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    EXPECT_FALSE(empty.PrepareFrame(FALSE));
    EXPECT_EQ(empty.GetSequenceCount(), 0);
}

TEST_F(CellImageTest, SequenceQueriesOutsideTheResourceAreAssertionFailures)
{
    CBamResource& res = Load("five", FiveFrames());
    CCellImage image;
    Attach(image, res);
    SIZE size{0, 0};
    EXPECT_EXIT(image.GetFrameSizeAt(2, 0, size, FALSE), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(image.GetFrameSizeAt(0, 5, size, FALSE), ::testing::ExitedWithCode(3), "");
}

// Lookup indexes, frame numbers and data offsets that lie outside the
// resource: the preparation, the getters and the draws answer 0, and every
// demand they took is given back.
TEST_F(CellImageTest, IndexesOutsideTheResourceFailTheDrawAndTheGetters)
{
    struct Case {
        const char* name;
        void (*build)(fixtures::CellAnimWriter&);
    } cases[] = {
        {"lookup", [](fixtures::CellAnimWriter& w) { w.AddCycleRaw(2, 40); }},
        {"frameno", [](fixtures::CellAnimWriter& w) { w.AddLookupRaw(77).AddCycleRaw(1, 0); }},
        {"offset", [](fixtures::CellAnimWriter& w) {
             const int f = w.AddFrameEntryRaw(4, 4, 0, 0, 0x00FFFFF0u);
             w.AddCycle({uint16_t(f)});
         }},
        {"plain", [](fixtures::CellAnimWriter& w) {
             // Plain pixels: 64 x 64 bytes would run past the end.
             const int f = w.AddFrameEntryRaw(64, 64, 0, 0, 0x80000000u | 30u);
             w.AddCycle({uint16_t(f)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::CellAnimWriter w;
        w.SetPalette(TestPalette());
        c.build(w);
        CBamResource& res = Load(c.name, w);
        CCellImage image;
        Attach(image, res);
        POINT centre{5, 5};
        SIZE size{5, 5};
        EXPECT_FALSE(image.GetFrameCenter(centre, FALSE));
        EXPECT_FALSE(image.GetFrameSize(size, FALSE));
        EXPECT_EQ(size.cx, 0);
        EXPECT_EQ(centre.x, 0);
        EXPECT_FALSE(image.PrepareFrame(FALSE));
        EXPECT_EQ(image.m_pFrameEntry, nullptr);
        const RECT all{0, 0, kTargetW, kTargetH};
        EXPECT_FALSE(image.RenderToSurface(0, 5, 5, all, nullptr, 0, 0, -1));
        std::vector<uint16_t> buffer(64 * 64, 0x1111);
        EXPECT_FALSE(image.RenderClipped(buffer.data(), 128, 4, 4, RECT{0, 0, 64, 64}, FALSE, 0));
        EXPECT_FALSE(image.RenderToBufferAt(buffer.data(), 128, 4, 4, RECT{0, 0, 64, 64}, FALSE, 0, 0));
        for (uint16_t v : buffer)
            ASSERT_EQ(v, 0x1111);
        EXPECT_EQ(At(5, 5), kBack);
        EXPECT_EQ(res.GetDemandCount(), 0);
    }
}

// ---- Drawing onto a surface --------------------------------------------------------------

// A 4 x 3 frame with its centre at (1, 1); index 0 (the compressed colour)
// is transparent.
fixtures::CellAnimWriter SmallFrame()
{
    fixtures::CellAnimWriter w;
    w.SetPalette(TestPalette());
    w.AddFrame(4, 3, 1, 1, {2, 3, 0, 4, 5, 6, 7, 8, 0, 0, 9, 10}, true);
    w.AddCycle({0});
    return w;
}
const uint8_t kSmall[3][4] = {{2, 3, 0, 4}, {5, 6, 7, 8}, {0, 0, 9, 10}};

// The target after drawing kSmall with its top-left at (left, top) clipped
// to rClip, mirrored as the flags say, each index drawn as colour(index).
std::vector<DWORD> ExpectedSmall(int left, int top, const RECT& rClip, DWORD flags = 0,
                                 const std::function<DWORD(int)>& colour = Pixel)
{
    std::vector<DWORD> px(size_t(kTargetW * kTargetH), kBack);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const int sc = (flags & CellFlagMirrorX) ? 3 - c : c;
            const int sr = (flags & CellFlagMirrorY) ? 2 - r : r;
            const int x = left + c, y = top + r;
            if (x < rClip.left || x >= rClip.right || y < rClip.top || y >= rClip.bottom)
                continue;
            if (kSmall[sr][sc] != 0)
                px[size_t(y * kTargetW + x)] = colour(kSmall[sr][sc]);
        }
    return px;
}

TEST_F(CellImageTest, SurfaceDrawPlacesTheFrameByItsCentreAndClips)
{
    CBamResource& res = Load("small", SmallFrame());
    const RECT whole{0, 0, kTargetW, kTargetH};
    const RECT inner{4, 4, 20, 16};
    struct Case {
        const char* name;
        int x, y;
        RECT clip;
        DWORD flags;
    } cases[] = {
        {"inside", 10, 8, whole, 0},
        {"above and left of the clip", 4, 4, inner, 0},
        {"right and below", 19, 15, inner, 0},
        {"at the target's corner", 0, 0, whole, 0},
        {"mirrored", 10, 8, whole, CellFlagMirrorX},
        {"mirrored both ways", 10, 8, whole, CellFlagMirrorX | CellFlagMirrorY},
        // Clipped mirrored frames keep their visible part where the whole
        // mirrored frame would show it.
        {"mirrored, clipped left and top", 4, 4, inner, CellFlagMirrorX | CellFlagMirrorY},
        {"mirrored, clipped right and bottom", 19, 15, inner, CellFlagMirrorX | CellFlagMirrorY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTarget();
        CCellImage image;
        Attach(image, res);
        ASSERT_TRUE(image.RenderToSurface(0, c.x, c.y, c.clip, nullptr, 0, c.flags, -1));
        EXPECT_EQ(ReadPixels(m_target), ExpectedSmall(c.x - 1, c.y - 1, c.clip, c.flags));
        EXPECT_EQ(image.m_pFrameEntry, nullptr);
        EXPECT_EQ(res.GetDemandCount(), 0);
    }

    // Wholly outside the clip: success, nothing drawn.
    ClearTarget();
    CCellImage image;
    Attach(image, res);
    EXPECT_TRUE(image.RenderToSurface(0, 30, 20, inner, nullptr, 0, 0, -1));
    EXPECT_TRUE(image.RenderToSurface(0, 0, 0, inner, nullptr, 0, 0, -1));
    EXPECT_EQ(ReadPixels(m_target), std::vector<DWORD>(size_t(kTargetW * kTargetH), kBack));
    // The scratch surface was asked for once and kept.
    EXPECT_EQ(image.m_imageState.m_scratchSurface, 2);
}

TEST_F(CellImageTest, APolygonCoveringTheFrameLeavesTheTargetUnchanged)
{
    CBamResource& res = Load("small", SmallFrame());
    const RECT whole{0, 0, kTargetW, kTargetH};
    CPolygonVertex cover[4] = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
    CScreenPolygon polygon;
    polygon.SetVertices(cover, 4);
    CCellImage image;
    Attach(image, res);
    ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, &polygon, 1, 0, -1));
    EXPECT_EQ(ReadPixels(m_target), std::vector<DWORD>(size_t(kTargetW * kTargetH), kBack));

    // A polygon over the frame's left half (screen coordinates, its right
    // edge at column 11) masks columns 9 and 10 and leaves column 12 drawn.
    CPolygonVertex left[4] = {{0, 0}, {11, 0}, {11, 30}, {0, 30}};
    polygon.SetVertices(left, 4);
    ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, &polygon, 1, 0, -1));
    const std::vector<DWORD> px = ReadPixels(m_target);
    const std::vector<DWORD> full = ExpectedSmall(9, 7, whole);
    for (int y = 7; y < 10; ++y) {
        for (int x = 9; x < 11; ++x)
            EXPECT_EQ(px[size_t(y * kTargetW + x)], kBack) << x << "," << y;
        EXPECT_EQ(px[size_t(y * kTargetW + 12)], full[size_t(y * kTargetW + 12)]) << y;
    }
}

TEST_F(CellImageTest, TranslucentDrawBlendsOverTheBackground)
{
    CBamResource& res = Load("small", SmallFrame());
    const RECT whole{0, 0, kTargetW, kTargetH};
    CCellImage image;
    Attach(image, res);
    // Level 0 is opaque.
    ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, CellFlagTranslucent, 0));
    EXPECT_EQ(ReadPixels(m_target), ExpectedSmall(9, 7, whole));

    // Level 255 keeps 31/32 of the background: every drawn pixel moves a
    // little from the background, none becomes the frame's colour.
    ClearTarget();
    ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, CellFlagTranslucent, 255));
    const std::vector<DWORD> px = ReadPixels(m_target);
    EXPECT_EQ(px[size_t(7 * kTargetW + 11)], kBack); // a transparent pixel
    EXPECT_NE(px[size_t(7 * kTargetW + 9)], Pixel(2));
    EXPECT_EQ(res.GetDemandCount(), 0);

    // A negative level with the translucent flag is an assertion failure.
    EXPECT_EXIT(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, CellFlagTranslucent, -1),
                ::testing::ExitedWithCode(3), "");
}

TEST_F(CellImageTest, DrawWithoutAScratchSurfaceOrResourceFails)
{
    CBamResource& res = Load("small", SmallFrame());
    const RECT whole{0, 0, kTargetW, kTargetH};
    m_mode.m_hasFx = FALSE;
    CCellImage image;
    Attach(image, res);
    EXPECT_FALSE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, 0, -1));
    EXPECT_EQ(image.m_imageState.m_scratchSurface, -1);
    // A frame prepared beforehand is let go of too.
    ASSERT_TRUE(image.PrepareFrame(FALSE));
    EXPECT_FALSE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, 0, -1));
    EXPECT_EQ(image.m_pFrameEntry, nullptr);
    EXPECT_EQ(res.GetDemandCount(), 0);

    m_mode.m_hasFx = TRUE;
    CCellImage empty;
    empty.m_pDisplay = &m_display;
    EXPECT_FALSE(empty.RenderToSurface(0, 10, 8, whole, nullptr, 0, 0, -1));
    EXPECT_EQ(ReadPixels(m_target), std::vector<DWORD>(size_t(kTargetW * kTargetH), kBack));
}

// ---- The pointer's background --------------------------------------------------------------

TEST_F(CellImageTest, SaveBackgroundKeepsTheFramePreparedForTheDraw)
{
    CBamResource& res = Load("small", SmallFrame());
    WritePixels(m_target, [](int x, int y) { return DWORD(0x0800 * (y % 8) + x + 1); });
    const std::vector<DWORD> before = ReadPixels(m_target);
    IDirectDrawSurface* save = MakeSurface(m_dd, 32, 32, k565);
    ASSERT_NE(save, nullptr);
    const RECT whole{0, 0, kTargetW, kTargetH};

    CCellImage image;
    Attach(image, res);
    RECT saved{};
    // Extended to 16 pixels right of and below the point, clipped to the area.
    ASSERT_TRUE(image.SaveBackground(m_target, save, 20, 10, whole, saved, TRUE));
    EXPECT_EQ(saved.left, 19);
    EXPECT_EQ(saved.top, 9);
    EXPECT_EQ(saved.right, 32);
    EXPECT_EQ(saved.bottom, 24);
    EXPECT_NE(image.m_pFrameEntry, nullptr);
    EXPECT_EQ(res.GetDemandCount(), 1);
    const std::vector<DWORD> copy = ReadPixels(save);
    EXPECT_EQ(copy[0], before[size_t(9 * kTargetW + 19)]);
    EXPECT_EQ(copy[size_t(14 * 32 + 12)], before[size_t(23 * kTargetW + 31)]);

    // The draw uses the prepared frame and gives its demand back; restoring
    // puts the saved pixels back.
    ASSERT_TRUE(image.RenderToSurface(0, 20, 10, whole, nullptr, 0, 0, -1));
    EXPECT_EQ(res.GetDemandCount(), 0);
    EXPECT_NE(ReadPixels(m_target), before);
    ASSERT_TRUE(image.RestoreBackground(save, m_target, saved));
    EXPECT_EQ(ReadPixels(m_target), before);
    save->Release();
}

TEST_F(CellImageTest, EffectsAreOwnedAndFreedByTheImage)
{
    CCellImage image;
    image.SetEffect(0, 0x102030, 4);
    image.SetRangeEffect(2, 6, 0x010203, 1);
    ASSERT_NE(image.m_imageState.m_effects.m_tintEffects[0], nullptr);
    EXPECT_EQ(*image.m_imageState.m_effects.m_tintEffects[0], 0x102030u);
    EXPECT_EQ(image.m_imageState.m_effects.m_tintPeriods[0], 4);
    EXPECT_EQ(*image.m_imageState.m_effects.m_brightenEffects[6], 0x010203u);
    image.ClearRangeEffect(6);
    EXPECT_EQ(image.m_imageState.m_effects.m_brightenEffects[6], nullptr);
    EXPECT_EQ(image.m_imageState.m_effects.m_brightenPeriods[6], 1);
    image.ClearEffects();
    EXPECT_EQ(image.m_imageState.m_effects.m_tintEffects[0], nullptr);
    EXPECT_EQ(image.m_imageState.m_effects.m_tintPeriods[0], 0);
    image.SetFadeBit(3);
    image.SetFadeBit(0);
    image.ClearFadeBit(3);
    EXPECT_EQ(image.m_imageState.m_effects.m_fadeMask, 1);
    // Blocks left set are freed by the destructor (AddressSanitizer's leak
    // check sees the rest).
    image.SetEffect(1, 0x445566, 2);

    EXPECT_EXIT(image.SetEffect(3, 0, 1), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(image.SetRangeEffect(0, 7, 0, 1), ::testing::ExitedWithCode(3), "");
}

// A brighten effect on the whole image multiplies every drawn colour by
// (8 + its channel) / 8, each channel clamped at 255: steady at once, pulsing
// from nothing to the full effect and back over twice its period.
TEST_F(CellImageTest, WholeImageBrightenEffectBrightensTheDrawnPixels)
{
    CBamResource& res = Load("small", SmallFrame());
    const RECT whole{0, 0, kTargetW, kTargetH};
    // Red doubled, green one and a half times, blue unchanged.
    const COLORREF brighten = RGB(8, 4, 0);
    auto brightened = [](int step) {
        return [step](int index) {
            const uint32_t c = PaletteColor(index);
            auto channel = [step](uint32_t v, uint32_t add) {
                return std::min<uint32_t>(255, v * (8 + add * step / 2) >> 3);
            };
            return Pack(k565, channel((c >> 16) & 0xFF, 8), channel((c >> 8) & 0xFF, 4), channel(c & 0xFF, 0));
        };
    };
    // The draw goes through effect realisation only with a flag set.
    const DWORD flags = ImageFlagNoEffect;

    CCellImage image;
    Attach(image, res);
    image.SetEffect(2, brighten, 1);
    ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, flags, -1));
    const std::vector<DWORD> full = ExpectedSmall(9, 7, whole, 0, brightened(2));
    EXPECT_EQ(ReadPixels(m_target), full);
    // Index 2 has red 80: doubled it is 160; index 10 has red 144: 255.
    ASSERT_NE(full, ExpectedSmall(9, 7, whole));

    // Period 2: over four ticks none, half, the whole effect and half again,
    // starting wherever the palette's own phase puts it.
    image.SetEffect(2, brighten, 2);
    std::vector<std::vector<DWORD>> seen;
    for (DWORD tick = 0; tick < 8; ++tick) {
        m_frame.m_tickCount = tick;
        ClearTarget();
        ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, flags, -1));
        seen.push_back(ReadPixels(m_target));
    }
    const std::vector<DWORD> none = ExpectedSmall(9, 7, whole);
    const std::vector<DWORD> half = ExpectedSmall(9, 7, whole, 0, brightened(1));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(seen[i], seen[i + 4]) << i;
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 4, none), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 4, half), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.begin() + 4, full), 1);

    // Cleared, the image draws in its own colours again.
    image.ClearEffects();
    ClearTarget();
    ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, flags, -1));
    EXPECT_EQ(ReadPixels(m_target), none);
    EXPECT_EQ(res.GetDemandCount(), 0);
}

TEST_F(CellImageTest, ResourceByNameIsRequestedAndHandedBack)
{
    m_dir.WriteFile("override/ptr.bam", SmallFrame().Bytes());
    m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                      .AddResource("PTR", 1000, fixtures::KeyFileWriter::FolderLocator(0))
                                      .Bytes());
    ASSERT_TRUE(m_frame.m_dimm.LoadKeyTable(".\\Dravek.key"));
    m_frame.m_dimm.SetMemoryBudget(100000000);

    CCellImage unknown(CResourceName("NOSUCH"));
    EXPECT_EQ(unknown.GetResourceObject(), nullptr);
    EXPECT_TRUE(unknown.GetResourceName().IsEmpty());

    CCellImage image(CResourceName("PTR"));
    ASSERT_NE(image.GetResourceObject(), nullptr);
    EXPECT_TRUE(image.m_resource.m_requested);
    EXPECT_TRUE(image.GetResourceName() == CResourceName("PTR"));
    image.m_pDisplay = &m_display;
    const RECT whole{0, 0, kTargetW, kTargetH};
    ASSERT_TRUE(image.RenderToSurface(0, 10, 8, whole, nullptr, 0, 0, -1));
    EXPECT_EQ(ReadPixels(m_target), ExpectedSmall(9, 7, whole));

    // The same name keeps the object; an empty one lets it go.
    CBamResource* held = image.GetResourceObject();
    image.SetResource(CResourceName("PTR"));
    EXPECT_EQ(image.GetResourceObject(), held);
    image.SetResource(CResourceName(""));
    EXPECT_EQ(image.GetResourceObject(), nullptr);
    EXPECT_FALSE(image.m_resource.m_requested);
}

// ---- The cell resource holder ------------------------------------------------------------

// Two cell animations "ANIMA" and "ANIMB" in the key table; the test frame has
// no service thread, so requests stay counted on the objects.
class CellHolderTest : public CellImageTest {
protected:
    void SetUp() override
    {
        CellImageTest::SetUp();
        m_dir.WriteFile("override/anima.bam", SmallFrame().Bytes());
        m_dir.WriteFile("override/animb.bam", SmallFrame().Bytes());
        const uint32_t folder = fixtures::KeyFileWriter::FolderLocator(0);
        m_dir.WriteFile("Dravek.key",
                        fixtures::KeyFileWriter().AddResource("ANIMA", 1000, folder).AddResource("ANIMB", 1000, folder).Bytes());
        ASSERT_TRUE(m_frame.m_dimm.LoadKeyTable(".\\Dravek.key"));
    }
    const CKeyEntry* Entry(const char* name) const
    {
        return m_frame.m_dimm.m_keyTable.FindEntry(CResourceName(name), 1000);
    }
    uint16_t Holders(const char* name) const { return CKeyTable::GetHolderCount(Entry(name)); }
    static bool IsEmpty(const CCellResourceHolder& holder)
    {
        return holder.m_pResource == nullptr && holder.m_name.IsEmpty() && !holder.m_requested;
    }
};

TEST_F(CellHolderTest, TheSameNameTwicePlacesOneRequest)
{
    CCellImage image;
    image.SetResource(CResourceName("ANIMA"));
    CBamResource* held = image.GetResourceObject();
    ASSERT_NE(held, nullptr);
    image.m_resource.SetResRef(CResourceName("ANIMA"), TRUE);
    EXPECT_EQ(image.GetResourceObject(), held);
    EXPECT_EQ(held->GetRequestCount(), 1);
    EXPECT_EQ(Holders("ANIMA"), 1);
}

// An unknown name empties the holder, and is looked up again next time: once
// the resource exists, the same name binds.
TEST_F(CellHolderTest, AnUnknownNameLeavesTheHolderEmptyAndIsLookedUpAgain)
{
    CCellResourceHolder holder;
    holder.SetResRef(CResourceName("ANIMA"), TRUE);
    holder.SetResRef(CResourceName("LATE"), TRUE);
    EXPECT_TRUE(IsEmpty(holder));
    EXPECT_EQ(Holders("ANIMA"), 0);

    m_dir.WriteFile("override/late.bam", SmallFrame().Bytes());
    ASSERT_TRUE(m_frame.m_dimm.m_keyTable.Insert(CResourceName("LATE"), 1000, fixtures::KeyFileWriter::FolderLocator(0)));
    holder.SetResRef(CResourceName("LATE"), TRUE);
    ASSERT_NE(holder.m_pResource, nullptr);
    EXPECT_TRUE(holder.m_name == CResourceName("LATE"));
    EXPECT_EQ(holder.m_pResource->GetRequestCount(), 1);
    holder.SetResRef(CResourceName(), TRUE);
    EXPECT_EQ(Holders("LATE"), 0);
}

// Letting go (an empty name, or another name) cancels only the request this
// holder placed and gives back only its own hold: another image keeps the
// object and its request. A binding without a request places none and so
// cancels none when it goes.
TEST_F(CellHolderTest, RebindingCancelsThisHoldersRequestAndHandsTheObjectBack)
{
    struct Case {
        const char* label;
        const char* next;  // the name bound after "ANIMA"
        BOOL request;      // the request flag of the "ANIMA" binding
    };
    const Case cases[] = {
        {"empty name after a requested one", "", TRUE},
        {"another name after a requested one", "ANIMB", TRUE},
        {"another name after an unrequested one", "ANIMB", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CCellImage other(CResourceName("ANIMA"));
        CBamResource* object = other.GetResourceObject();
        ASSERT_NE(object, nullptr);
        const uint16_t before = Holders("ANIMA");

        CCellResourceHolder holder;
        holder.SetResRef(CResourceName("ANIMA"), c.request);
        EXPECT_EQ(holder.m_pResource, object);
        EXPECT_EQ(bool(holder.m_requested), bool(c.request));
        EXPECT_EQ(object->GetRequestCount(), c.request ? 2 : 1);
        EXPECT_EQ(Holders("ANIMA"), before + 1);

        holder.SetResRef(CResourceName(c.next), TRUE);
        // The other image's request stays.
        EXPECT_EQ(object->GetRequestCount(), 1);
        EXPECT_EQ(Holders("ANIMA"), before);
        EXPECT_EQ(other.GetResourceObject(), object);
        if (*c.next == 0) {
            EXPECT_TRUE(IsEmpty(holder));
        } else {
            EXPECT_TRUE(holder.m_name == CResourceName(c.next));
            EXPECT_TRUE(holder.m_requested);
            EXPECT_EQ(Holders(c.next), 1);
        }
        holder.SetResRef(CResourceName(), TRUE);
    }
}

// Release cancels this holder's request once and keeps the object and the
// name: a second call, and binding the same name again, change nothing, while
// another image's request on the same object stays.
TEST_F(CellHolderTest, ReleaseCancelsTheRequestOnceAndKeepsTheName)
{
    CCellImage other(CResourceName("ANIMA"));
    CBamResource* object = other.GetResourceObject();
    ASSERT_NE(object, nullptr);

    CCellResourceHolder holder;
    holder.SetResRef(CResourceName("ANIMA"), TRUE);
    ASSERT_EQ(holder.m_pResource, object);
    ASSERT_EQ(object->GetRequestCount(), 2);

    holder.Release();
    EXPECT_EQ(object->GetRequestCount(), 1);
    EXPECT_FALSE(holder.m_requested);
    EXPECT_EQ(holder.m_pResource, object);
    EXPECT_TRUE(holder.m_name == CResourceName("ANIMA"));
    EXPECT_EQ(Holders("ANIMA"), 2);

    holder.Release();
    holder.SetResRef(CResourceName("ANIMA"), TRUE);
    EXPECT_EQ(object->GetRequestCount(), 1);
    EXPECT_FALSE(holder.m_requested);
    EXPECT_EQ(Holders("ANIMA"), 2);

    // Letting go afterwards hands the hold back without a second cancel.
    holder.SetResRef(CResourceName(), TRUE);
    EXPECT_TRUE(IsEmpty(holder));
    EXPECT_EQ(object->GetRequestCount(), 1);
    EXPECT_EQ(Holders("ANIMA"), 1);

    CCellResourceHolder empty;
    empty.Release();
    EXPECT_TRUE(IsEmpty(empty));
}

// An image renamed from one animation to another leaves the first key entry's
// holder count where it was before the first binding, so the object of its
// last holder is deleted, not kept for the life of the image.
TEST_F(CellHolderTest, RenamingAnImageLeavesTheFirstEntrysHolderCountAsBefore)
{
    CCellImage image;
    EXPECT_EQ(Holders("ANIMA"), 0);
    image.SetResource(CResourceName("ANIMA"));
    EXPECT_EQ(Holders("ANIMA"), 1);
    image.SetResource(CResourceName("ANIMB"));
    EXPECT_EQ(Holders("ANIMA"), 0);
    EXPECT_EQ(Entry("ANIMA")->m_pResource, nullptr);
    EXPECT_EQ(Holders("ANIMB"), 1);
    EXPECT_TRUE(image.m_resource.m_requested);
}

// A translucent draw puts the background it blends over back where it came
// from: at level 0 over a patterned background it matches the opaque draw,
// mirrored and clipped on the left as well.
TEST_F(CellImageTest, TranslucentDrawMatchesTheOpaqueOneAtLevelZeroMirroredAndClipped)
{
    CBamResource& res = Load("small", SmallFrame());
    auto pattern = [](int x, int y) { return DWORD(0x0841 * ((x + 3 * y) % 17) + 1); };
    const RECT clip{10, 7, 12, 20}; // cuts a column on each side and the top row
    for (DWORD mirror : {DWORD(0), DWORD(CellFlagMirrorX), DWORD(CellFlagMirrorX | CellFlagMirrorY)}) {
        SCOPED_TRACE(mirror);
        CCellImage image;
        Attach(image, res);
        WritePixels(m_target, pattern);
        ASSERT_TRUE(image.RenderToSurface(0, 10, 7, clip, nullptr, 0, mirror, -1));
        const std::vector<DWORD> opaque = ReadPixels(m_target);
        WritePixels(m_target, pattern);
        ASSERT_TRUE(image.RenderToSurface(0, 10, 7, clip, nullptr, 0, mirror | CellFlagTranslucent, 0));
        EXPECT_EQ(ReadPixels(m_target), opaque);
    }
    EXPECT_EQ(res.GetDemandCount(), 0);
}

// The memory draws place the frame's centre at the point: unclipped into
// locked memory, clipped into a buffer; with keep demand the caller's demand
// is used and left alone.
TEST_F(CellImageTest, MemoryDrawsPlaceTheCentreAtThePoint)
{
    CBamResource& res = Load("small", SmallFrame());
    const RECT whole{0, 0, kTargetW, kTargetH};
    const LONG pitch = kTargetW * 2;
    auto asDwords = [](const std::vector<uint16_t>& v) { return std::vector<DWORD>(v.begin(), v.end()); };

    CCellImage image;
    Attach(image, res);
    std::vector<uint16_t> locked(size_t(kTargetW * kTargetH), uint16_t(kBack));
    ASSERT_TRUE(image.RenderToLocked(locked.data(), pitch, 10, 8, 0, 0));
    EXPECT_EQ(asDwords(locked), ExpectedSmall(9, 7, whole));

    const RECT clip{10, 8, 32, 24};
    std::vector<uint16_t> clipped(size_t(kTargetW * kTargetH), uint16_t(kBack));
    // The caller prepares the frame (with its demand) and the palette; the
    // draw gives the demand back.
    ASSERT_TRUE(image.PrepareFrame(FALSE));
    image.PreparePalette(0);
    ASSERT_TRUE(image.RenderClipped(clipped.data(), pitch, 10, 8, clip, FALSE, 0));
    EXPECT_EQ(asDwords(clipped), ExpectedSmall(9, 7, clip));
    EXPECT_EQ(res.GetDemandCount(), 0);

    ASSERT_NE(res.Demand(), nullptr);
    std::vector<uint16_t> at(size_t(kTargetW * kTargetH), uint16_t(kBack));
    image.PreparePalette(0);
    ASSERT_TRUE(image.RenderToBufferAt(at.data(), pitch, 3, 2, whole, TRUE, 0, 0));
    EXPECT_EQ(asDwords(at), ExpectedSmall(2, 1, whole));
    EXPECT_EQ(res.GetDemandCount(), 1);
    res.Release();
    EXPECT_EQ(res.GetDemandCount(), 0);

    // Translucent and lighten together are an assertion failure.
    EXPECT_EXIT(image.RenderToLocked(locked.data(), pitch, 10, 8, CellFlagTranslucent | CellFlagLighten, 0),
                ::testing::ExitedWithCode(3), "");
}
