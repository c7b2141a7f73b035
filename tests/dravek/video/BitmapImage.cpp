// The bitmap renderer: row layout and padding, clipping, the colour key of
// each pixel routine, colour effects, the failure paths (each releasing the
// demand it took), the drawing through the scratch surface and the queries.
// Bitmaps are loose files of ".\override\" demanded through the resource
// manager; the display mode is a base mode with an off-screen surface 0 and
// an FX surface 2, current on the test frame's display.
#include "dravek/DravekTestFrame.h"
#include "dravek/TestDisplayMode.h"

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "video/DkVidBitmap.h"
#include "video/DkVideo.h"

#include "fixtures/BitmapWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using dravektest::TestFrame;

// Fills surface 0 before a draw, so a pixel that still holds it was not drawn. Only the low bytes
// are stored: a 16-bit surface reads back 0x3456, which is why the tests mask it with 0xFFFF at
// that depth and with 0xFFFFFF otherwise.
constexpr DWORD kSentinel = 0x00123456;

// A base display mode whose surface 0 is a width x height off-screen surface
// and surface 2 an FX surface of fxWidth x fxHeight; current on the frame's
// display at the given depth.
class SurfaceMode : public CDisplayMode {
public:
    // Builds the surfaces, publishes the table and makes the mode current before filling. Slot 1
    // stays null although the count of 3 includes it; the failure test draws to it as the missing
    // surface.
    SurfaceMode(TestFrame& frame, int depth, int width, int height, int fxWidth = 8, int fxHeight = 8)
        : m_frame(frame), m_depth(depth), m_fxWidth(fxWidth), m_fxHeight(fxHeight)
    {
        // The display's depth is written here once, while this class's own pixel access goes by
        // m_depth. A test can therefore change m_currentBitDepth afterwards and still read the
        // surfaces back correctly.
        frame.m_display.m_currentBitDepth = static_cast<uint16_t>(depth);
        frame.m_display.m_requestedBitDepth = static_cast<uint16_t>(depth);
        const DDPIXELFORMAT format = dravektest::RgbFormat(depth);
        ReadPixelFormat(format);
        EXPECT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        m_table[0] = MakeSurface(format, width, height);
        m_table[2] = MakeSurface(format, fxWidth, fxHeight);
        m_surfaceCount = 3;
        m_surfaces = m_table;
        frame.m_display.SetCurrentDisplayMode(this);
        Fill(0, kSentinel);
        Fill(2, 0);
    }
    // Undoes the constructor in reverse. The base destructor runs after m_table has ceased to
    // exist, so the base's pointer to it is cleared first.
    ~SurfaceMode() override
    {
        m_frame.m_display.SetCurrentDisplayMode(nullptr);
        m_surfaces = nullptr;
        m_surfaceCount = 0;
        for (LPDIRECTDRAWSURFACE s : m_table)
            if (s != nullptr)
                s->Release();
        // The DirectDraw object goes last, after the surfaces it created.
        if (m_dd != nullptr)
            m_dd->Release();
    }

    BOOL GetFXSurfaceIndex(int& nIndex) override
    {
        nIndex = 2;
        return TRUE;
    }
    // Reports the same members the constructor sized surface 2 with, so the reported size and the
    // real surface agree. A scratch draw is limited by this size.
    BOOL GetFXSurfaceSize(DWORD& width, DWORD& height) override
    {
        width = static_cast<DWORD>(m_fxWidth);
        height = static_cast<DWORD>(m_fxHeight);
        return TRUE;
    }

    int Bytes() const { return m_depth / 8; }
    // Every pixel of surface n set to the value (its low bytes).
    void Fill(int n, DWORD value)
    {
        // DirectDraw requires dwSize to be set before the descriptor is passed in.
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(m_table[n]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        BYTE* bits = static_cast<BYTE*>(desc.lpSurface);
        // Rows are stepped by lPitch, which may be larger than width times bytes per pixel. The
        // copy takes the first Bytes() bytes of the value, which on a little-endian machine are
        // its low ones.
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            for (DWORD x = 0; x < desc.dwWidth; ++x)
                std::memcpy(bits + y * desc.lPitch + x * Bytes(), &value, static_cast<size_t>(Bytes()));
        m_table[n]->Unlock(desc.lpSurface);
    }
    // The pixel of surface 0 at (x, y) (its low bytes).
    DWORD Pixel(int x, int y)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        // An EXPECT, because ASSERT_EQ returns without a value and so fits only void functions
        // such as Fill.
        EXPECT_EQ(m_table[0]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // Starts at zero so that the bytes not copied at 16 and 24 bits compare as zero.
        DWORD v = 0;
        std::memcpy(&v, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * Bytes(),
                    static_cast<size_t>(Bytes()));
        m_table[0]->Unlock(desc.lpSurface);
        return v;
    }
    DWORD Width() { return Desc().dwWidth; }
    DWORD Height() { return Desc().dwHeight; }
    // The whole surface 0, row by row.
    std::vector<DWORD> Pixels()
    {
        // Pixel locks and unlocks the surface once per pixel and the loop bounds query the
        // descriptor again, which is affordable only for surfaces of a few pixels.
        std::vector<DWORD> out;
        for (DWORD y = 0; y < Height(); ++y)
            for (DWORD x = 0; x < Width(); ++x)
                out.push_back(Pixel(int(x), int(y)));
        return out;
    }
    // A colour 0x00RRGGBB as this mode's pixel.
    DWORD PixelOf(uint32_t rgb) const
    {
        const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // 5-6-5 packing drops the low bits. ColourAt(1, 1) is 0x212B40: red 33 becomes 4, green 43
        // becomes 10 and blue 64 becomes 8, giving 0x2148. Different colours can therefore compare
        // equal at this depth.
        if (m_depth == 16)
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        return (r << 16) | (g << 8) | b;
    }

private:
    LPDIRECTDRAWSURFACE MakeSurface(const DDPIXELFORMAT& format, int width, int height)
    {
        DDSURFACEDESC desc = dravektest::OffscreenSurfaceDesc(format, width, height);
        LPDIRECTDRAWSURFACE surface = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
        return surface;
    }
    DDSURFACEDESC Desc()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        m_table[0]->GetSurfaceDesc(&desc);
        return desc;
    }

    TestFrame& m_frame;
    int m_depth;
    int m_fxWidth;
    int m_fxHeight;
    LPDIRECTDRAW m_dd = nullptr;
    LPDIRECTDRAWSURFACE m_table[3] = {nullptr, nullptr, nullptr};
};

// A derived class with the keyed routines in slots 0 and 1.
class KeyedBitmapImage : public CBitmapImage {
public:
    // Only the two routines for 16-bit surfaces are replaced, so at 24 and 32 bits this class
    // draws exactly like its base.
    BOOL Render8To16(BYTE* d, LONG p, const BYTE* s, int c, int r, int k, DWORD f) override
    {
        return RenderKeyed8To16(d, p, s, c, r, k, f);
    }
    BOOL Render24To16(BYTE* d, LONG p, const BYTE* s, int c, int r, int k, DWORD f) override
    {
        return RenderKeyed24To16(d, p, s, c, r, k, f);
    }
};

// A colour 0x00RRGGBB per pixel, distinct everywhere.
uint32_t ColourAt(int x, int y) { return uint32_t(0x10 + x * 0x11) << 16 | uint32_t(0x20 + y * 0x0B) << 8 | 0x40u; }

// Fixture that gives a test a temporary folder, a frame whose resource manager looks in the
// override folder, and makers of pictures and resources. Loose writes a picture to disk and
// returns a resource for it, which a test binds with SetResource; nothing is read until a draw or
// query demands it.
class BitmapImageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE)); }

    // A bitmap resource over a loose file "<name>.bmp" of the override folder.
    CBmpResource& Loose(const std::string& bytes)
    {
        // The running count gives a fresh file name per call, bmp0, bmp1 and so on, so resources
        // made in one test never share a file.
        const std::string name = "bmp" + std::to_string(m_count);
        CKeyEntry& entry = m_entries.emplace_back();
        CBmpResource& res = m_resources.emplace_back();
        ++m_count;
        entry.m_name = name.c_str();
        entry.m_type = 1;
        entry.m_locator = 0xFFF00000u;
        m_dir.WriteFile("override/" + name + ".bmp", bytes);
        // The resource points at its entry and carries the same locator, so the entry has to
        // outlive it.
        res.m_pKeyEntry = &entry;
        res.m_locator = entry.m_locator;
        return res;
    }
    // A 24-bit picture of ColourAt colours.
    static fixtures::BitmapWriter TrueColour(int w, int h)
    {
        fixtures::BitmapWriter writer(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                writer.SetPixel(x, y, ColourAt(x, y));
        return writer;
    }
    // An 8-bit picture whose pixel (x, y) is index 1 + x + y * w, entry i of
    // the palette ColourAt-like.
    static fixtures::BitmapWriter Palettized(int w, int h, std::vector<uint32_t>* pPalette = nullptr)
    {
        // Entry i is red i, green 255 - i, blue the low byte of 7 * i; entry 2 is 0x02FD0E. Entry
        // 0 comes out as pure green, the key colour, and the pixel indices start at 1 and so avoid
        // it. The largest index, w * h, has to stay within 255.
        std::vector<uint32_t> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t((i * 7) & 0xFF);
        fixtures::BitmapWriter writer(w, h, 8);
        writer.SetPalette(palette);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                writer.SetPixel(x, y, uint32_t(1 + x + y * w));
        if (pPalette != nullptr)
            *pPalette = palette;
        return writer;
    }

    // Declared first, so the folder exists before the frame is built and is removed only after the
    // members below are destroyed.
    fixtures::TempFolder m_dir{/*enter=*/true};
    TestFrame m_frame;
    // Deques, because emplace_back leaves references to existing elements valid: entries are
    // pointed to by resources, and resources by images, while further ones are added. The
    // resources are declared after the entries and so are destroyed before them.
    std::deque<CKeyEntry> m_entries;
    std::deque<CBmpResource> m_resources;
    int m_count = 0;
};

// Encloses the pictures drawn with it, so those draws are not clipped.
const RECT kWide = {-1000, -1000, 1000, 1000};

// ---- Layout and clipping -------------------------------------------------------------

TEST_F(BitmapImageTest, EveryDepthDrawsTheRowsPaddingSkippedAndNothingElse)
{
    // The picture is placed at (2, 1) on an 8 x 6 surface, leaving a border on all sides: the
    // widest, 5 pixels, ends at column 6. Reading padding as pixels would shift the following
    // rows, and writing too much would damage the border.
    struct Case {
        int depth;
        uint16_t bits;
        int width;
    };
    // 3-pixel rows of 24 bits are 9 bytes and 3 bytes of padding; 4-pixel
    // rows of 8 bits have none, 3-pixel ones one byte.
    const Case cases[] = {{16, 24, 3}, {24, 24, 3}, {32, 24, 3}, {32, 24, 4}, {16, 8, 4},
                          {24, 8, 3},  {32, 8, 3},  {32, 8, 4},  {24, 24, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, " << c.bits << "-bit bitmap " << c.width << " wide");
        SurfaceMode mode(m_frame, c.depth, 8, 6);
        std::vector<uint32_t> palette;
        const int h = 3;
        fixtures::BitmapWriter writer = c.bits == 24 ? TrueColour(c.width, h) : Palettized(c.width, h, &palette);
        CBitmapImage image;
        image.SetResource(&Loose(writer.Bytes()));
        EXPECT_TRUE(image.RenderToSurface(0, 2, 1, kWide, 0, FALSE));
        // The image was constructed without a bit count, so this value was taken from the bitmap
        // by the draw.
        EXPECT_EQ(image.m_bitCount, c.bits);
        EXPECT_EQ(image.GetResource()->GetDemandCount(), 0);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                DWORD expected = kSentinel & (c.depth == 16 ? 0xFFFF : 0xFFFFFF);
                if (x >= 2 && x < 2 + c.width && y >= 1 && y < 1 + h) {
                    const int px = x - 2, py = y - 1;
                    // For the 4-pixel wide 8-bit bitmap, surface pixel (3, 2) is picture pixel (1,
                    // 1), hence index 1 + 1 + 4 = 6 and colour 0x06F92A.
                    expected = mode.PixelOf(c.bits == 24 ? ColourAt(px, py) : palette[size_t(1 + px + py * c.width)]);
                }
                ASSERT_EQ(mode.Pixel(x, y), expected) << "at " << x << "," << y;
            }
    }
}

// Draws the same picture under different clips and checks the whole surface, so both a misplaced
// pixel and one drawn outside the clip are found.
TEST_F(BitmapImageTest, ClippingKeepsEachPixelAtItsPlace)
{
    // A 6 x 20 picture at (1, 2) on a 10 x 24 surface, clipped on each side.
    struct Case {
        const char* what;
        RECT clip;
    };
    // Unclipped, the picture covers columns 1 to 6 and rows 2 to 21. A clip bottom of 12 therefore
    // cuts 22 - 12 = 10 rows, a top of 5 cuts 3, a right of 5 cuts 7 - 5 = 2 columns and a left of
    // 4 cuts 3.
    const Case cases[] = {
        {"10 rows at the bottom", {0, 0, 10, 12}},
        {"3 rows at the top", {0, 5, 10, 24}},
        {"2 columns on the right", {0, 0, 5, 24}},
        {"3 columns on the left", {4, 0, 10, 24}},
        {"all four sides", {2, 4, 6, 19}},
        {"a single pixel", {3, 7, 4, 8}},
    };
    for (int depth : {16, 24, 32})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << depth << " bits, " << c.what);
            SurfaceMode mode(m_frame, depth, 10, 24);
            CBitmapImage image;
            // With 20 rows the green of ColourAt reaches 0x20 + 19 * 0x0B = 241, still within its
            // byte. More than two further rows would carry into red.
            image.SetResource(&Loose(TrueColour(6, 20).Bytes()));
            EXPECT_TRUE(image.RenderToSurface(0, 1, 2, c.clip, 0, FALSE));
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 10; ++x) {
                    const bool inside = x >= 1 && x < 7 && y >= 2 && y < 22 && x >= c.clip.left &&
                                        x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                    // The source pixel is worked out from the unclipped origin (1, 2), so a draw
                    // that starts the picture over at the clip's edge fails.
                    const DWORD expected = inside ? mode.PixelOf(ColourAt(x - 1, y - 2))
                                                  : kSentinel & (depth == 16 ? 0xFFFF : 0xFFFFFF);
                    ASSERT_EQ(mode.Pixel(x, y), expected) << "at " << x << "," << y;
                }
        }
}

TEST_F(BitmapImageTest, BottomClipStartsAtTheEleventhRowFromTheBottom)
{
    // Each row of a 1 x 20 picture has its own colour; clipping 10 rows at the
    // bottom leaves the draw's bottom row, its first one, at picture row 9
    // from the top, the 11th from the bottom.
    SurfaceMode mode(m_frame, 32, 1, 20);
    fixtures::BitmapWriter writer(1, 20, 24);
    for (int y = 0; y < 20; ++y)
        writer.SetPixel(0, y, uint32_t(y * 10) << 16);
    CBitmapImage image;
    image.SetResource(&Loose(writer.Bytes()));
    const RECT clip = {0, 0, 1, 10};
    EXPECT_TRUE(image.RenderToSurface(0, 0, 0, clip, 0, FALSE));
    EXPECT_EQ(mode.Pixel(0, 9), mode.PixelOf(90u << 16));
    // Picture row 0 has red 0 and is black, which still differs from the sentinel and so proves
    // that the draw reached the top row.
    EXPECT_EQ(mode.Pixel(0, 0), 0u);
    EXPECT_EQ(mode.Pixel(0, 10), kSentinel);
}

TEST_F(BitmapImageTest, OverlapsBeyondSixteenBitsStillClip)
{
    // 40000 columns beyond the clip on the right, and on the left: the
    // overlaps are counted in full, so only the clip's columns are drawn.
    struct Case {
        int x;
        int width;
        RECT clip;
        int firstColumn; // bitmap column shown at surface x 0
    };
    // In the first case the right edge is 40004 against a clip right of 4, an overlap of 40000,
    // which a signed 16-bit count would hold as -25536. In the second the picture ends at column
    // 4, inside the clip, so surface columns 4 and 5 keep the sentinel. Bitmap column 40000 has
    // red 40000 & 0xFF = 0x40.
    const Case cases[] = {{0, 40004, {0, 0, 4, 1}, 0}, {-40000, 40004, {0, 0, 6, 1}, 40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SurfaceMode mode(m_frame, 32, 6, 1);
        fixtures::BitmapWriter writer(c.width, 1, 24);
        for (int x = 0; x < c.width; ++x)
            writer.SetPixel(x, 0, uint32_t(x & 0xFF) << 16 | 0x80);
        CBitmapImage image;
        image.SetResource(&Loose(writer.Bytes()));
        EXPECT_TRUE(image.RenderToSurface(0, c.x, 0, c.clip, 0, FALSE));
        for (int x = 0; x < 6; ++x) {
            const DWORD expected =
                x < 4 ? mode.PixelOf(uint32_t((c.firstColumn + x) & 0xFF) << 16 | 0x80) : kSentinel;
            EXPECT_EQ(mode.Pixel(x, 0), expected) << "at " << x;
        }
    }
}

TEST_F(BitmapImageTest, ResourceByNameIsRequestedDrawnAndHandedBack)
{
    m_dir.WriteFile("override/map.bmp", TrueColour(2, 2).Bytes());
    m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                      .AddResource("MAP", 1, fixtures::KeyFileWriter::FolderLocator(0))
                                      .Bytes());
    ASSERT_TRUE(m_frame.m_dimm.LoadKeyTable(".\\Dravek.key"));
    m_frame.m_dimm.SetMemoryBudget(100000000);
    SurfaceMode mode(m_frame, 16, 3, 3);

    CBitmapImage unknown(CResourceName("NOSUCH"));
    // A name that cannot be found leaves the image unbound and its name empty, rather than keeping
    // a name without an object.
    EXPECT_EQ(unknown.GetResource(), nullptr);
    EXPECT_TRUE(unknown.GetResRef().IsEmpty());

    CBitmapImage image(CResourceName("MAP"), 24);
    EXPECT_EQ(image.m_bitCount, 24);
    ASSERT_NE(image.GetResource(), nullptr);
    EXPECT_TRUE(image.m_resource.m_requested);
    EXPECT_TRUE(image.RenderToSurface(0, 1, 1, kWide, 0, FALSE));
    EXPECT_EQ(mode.Pixel(2, 2), mode.PixelOf(ColourAt(1, 1)));
    // The request made on binding is not a demand: the image is still bound here, yet the count is
    // back to zero once the draw has released its own.
    EXPECT_EQ(image.GetResource()->GetDemandCount(), 0);

    // The same name keeps the object; an empty one lets it go.
    CBmpResource* held = image.GetResource();
    image.SetResRef(CResourceName("MAP"));
    EXPECT_EQ(image.GetResource(), held);
    image.SetResRef(CResourceName(""));
    EXPECT_EQ(image.GetResource(), nullptr);
    EXPECT_FALSE(image.m_resource.m_requested);

    // A bound image's destructor cancels its request and hands the object back.
    {
        CBitmapImage other(CResourceName("MAP"));
        ASSERT_NE(other.GetResource(), nullptr);
    }
    // Binding the same name again shows that the destructor above left the resource available to
    // later images.
    CBitmapImage again(CResourceName("MAP"));
    EXPECT_NE(again.GetResource(), nullptr);
}

// ---- Colour key ------------------------------------------------------------------------

TEST_F(BitmapImageTest, PureGreenIsKeyedByTheKeyedRoutinesOnly)
{
    // Pixel 0 pure green, pixel 1 a green that packs to the key at 16 bits
    // only, pixel 2 red.
    fixtures::BitmapWriter trueColour(3, 1, 24);
    // At 16 bits 0x05FD06 packs as red 5 >> 3 = 0, green 0xFD >> 2 = 63 and blue 6 >> 3 = 0, which
    // is 0x07E0, the same as pure green. At 24 and 32 bits the two stay different.
    trueColour.SetPixel(0, 0, 0x00FF00).SetPixel(1, 0, 0x05FD06).SetPixel(2, 0, 0xFF0000);
    std::vector<uint32_t> palette = {0x00FF00, 0x05FD06, 0xFF0000};
    fixtures::BitmapWriter indexed(3, 1, 8);
    indexed.SetPalette(palette).SetPixel(0, 0, 0).SetPixel(1, 0, 1).SetPixel(2, 0, 2);

    struct Case {
        int depth;
        bool bTrueColour;
        bool bKeyedClass;
        bool keyed[3];
    };
    // The plain class keys 24-bit bitmaps on 24-bit and 32-bit surfaces, comparing the full
    // colour, and keys nothing at 16 bits or for 8-bit bitmaps. The keyed routines compare after
    // packing, so they also skip the near green.
    const Case cases[] = {
        {32, true, false, {true, false, false}},   {24, true, false, {true, false, false}},
        {16, true, false, {false, false, false}},  {16, true, true, {true, true, false}},
        {32, false, false, {false, false, false}}, {24, false, false, {false, false, false}},
        {16, false, false, {false, false, false}}, {16, false, true, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, " << (c.bTrueColour ? "24" : "8") << "-bit bitmap"
                                        << (c.bKeyedClass ? ", keyed routines" : ""));
        SurfaceMode mode(m_frame, c.depth, 3, 1);
        CBitmapImage plain;
        KeyedBitmapImage keyedImage;
        // The draw goes through a base reference, so the routine for the depth is chosen by
        // virtual call.
        CBitmapImage& image = c.bKeyedClass ? keyedImage : plain;
        image.SetResource(&Loose(c.bTrueColour ? trueColour.Bytes() : indexed.Bytes()));
        EXPECT_TRUE(image.RenderToSurface(0, 0, 0, kWide, 0, FALSE));
        const uint32_t colours[3] = {0x00FF00, 0x05FD06, 0xFF0000};
        for (int x = 0; x < 3; ++x) {
            const DWORD expected =
                c.keyed[x] ? kSentinel & (c.depth == 16 ? 0xFFFF : 0xFFFFFF) : mode.PixelOf(colours[x]);
            EXPECT_EQ(mode.Pixel(x, 0), expected) << "pixel " << x;
        }
    }
}

// ---- Effects -------------------------------------------------------------------------------

TEST_F(BitmapImageTest, EffectsOnTrueColourBitmaps)
{
    struct Case {
        const char* what;
        DWORD flags;
        COLORREF tint;       // the image state's tint colour (0x00BBGGRR)
        BYTE gamma;          // the display mode's gamma correction
        uint32_t source;     // 0x00RRGGBB
        uint32_t expected;   // 0x00RRGGBB
    };
    // Grey: 30, 60 and 90 give 60, 0x3C. Red tint: 200 * 255 >> 8 = 199, 0xC7, while the zero
    // factors clear the other channels. Gamma 5 makes the factor 8 + 5 = 13 over 8: 200 becomes
    // 325 and is clamped to 255, 64 becomes 104 and 8 becomes 13. The pure green case is drawn
    // here, whereas with flags 0 it is keyed at 24 and 32 bits.
    const Case cases[] = {
        {"grey", 0x80000, 0xFFFFFF, 0, 0x1E3C5A, 0x3C3C3C},
        {"red tint zeroes green and blue", 0x20000, 0x0000FF, 0, 0xC8A064, 0xC70000},
        {"no effect of its own draws pure green", 0x800000, 0xFFFFFF, 0, 0x00FF00, 0x00FF00},
        {"gamma brightens and clamps each channel alone", 0x800000, 0xFFFFFF, 5, 0xC84008, 0xFF680D},
    };
    for (int depth : {16, 24, 32})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << depth << " bits, " << c.what);
            SurfaceMode mode(m_frame, depth, 2, 2);
            // Gamma belongs to the current display mode and the tint to the image, so both have to
            // be set before the draw.
            mode.m_gammaCorrection = c.gamma;
            fixtures::BitmapWriter writer(1, 1, 24);
            writer.SetPixel(0, 0, c.source);
            CBitmapImage image;
            image.m_imageState.SetTintColor(c.tint);
            image.SetResource(&Loose(writer.Bytes()));
            EXPECT_TRUE(image.RenderToSurface(0, 1, 1, kWide, c.flags, FALSE));
            EXPECT_EQ(mode.Pixel(1, 1), mode.PixelOf(c.expected));
            EXPECT_EQ(mode.Pixel(0, 0), kSentinel & (depth == 16 ? 0xFFFF : 0xFFFFFF));
        }
}

// Grey is applied to the palette rather than to pixels. Entry 1, 16, 32 and 48, would become
// 0x202020 if it were converted, and entry 2 does become 60 in each channel. Entry 0 is pure green
// and is still drawn, since 8-bit bitmaps are not keyed at this depth.
TEST_F(BitmapImageTest, GreyPalettizedBitmapKeepsEntriesZeroAndOne)
{
    SurfaceMode mode(m_frame, 32, 3, 1);
    fixtures::BitmapWriter writer(3, 1, 8);
    writer.SetPalette({0x00FF00, 0x102030, 0x1E3C5A}).SetPixel(0, 0, 0).SetPixel(1, 0, 1).SetPixel(2, 0, 2);
    CBitmapImage image;
    image.SetResource(&Loose(writer.Bytes()));
    EXPECT_TRUE(image.RenderToSurface(0, 0, 0, kWide, 0x80000, FALSE));
    EXPECT_EQ(mode.Pixel(0, 0), mode.PixelOf(0x00FF00));
    EXPECT_EQ(mode.Pixel(1, 0), mode.PixelOf(0x102030));
    EXPECT_EQ(mode.Pixel(2, 0), mode.PixelOf(0x3C3C3C));
}

TEST_F(BitmapImageTest, FactorOperations)
{
    SurfaceMode mode(m_frame, 32, 1, 1);
    CBitmapImage image;
    // The odd starting shift of 99 shows that the method writes its outputs even when it returns
    // FALSE.
    DWORD r = 0, g = 0, b = 0, shift = 99;

    EXPECT_FALSE(image.ComputeTintFactors(r, g, b, shift, 0));
    // Without a tint the factors are neutral: a channel times 1, shifted by 0, is unchanged. With
    // a tint the factors are the colour's channels and the product is shifted down by 8.
    EXPECT_EQ((std::vector<DWORD>{r, g, b, shift}), (std::vector<DWORD>{1, 1, 1, 0}));
    image.m_imageState.SetTintColor(0x1E140A); // red 10, green 20, blue 30
    EXPECT_TRUE(image.ComputeTintFactors(r, g, b, shift, 0x20000));
    EXPECT_EQ((std::vector<DWORD>{r, g, b, shift}), (std::vector<DWORD>{10, 20, 30, 8}));

    EXPECT_FALSE(image.ComputeLightenFactors(r, g, b, shift, 0));
    image.m_imageState.SetLightenColor(0x000064); // red 100
    EXPECT_TRUE(image.ComputeLightenFactors(r, g, b, shift, 0x40000));
    // A lighten factor is 255 less the colour's channel: 255 - 100 = 155 for red, and 255 for the
    // two channels that are zero.
    EXPECT_EQ((std::vector<DWORD>{r, g, b, shift}), (std::vector<DWORD>{155, 255, 255, 8}));

    EXPECT_FALSE(image.ComputeBrightenFactors(r, g, b, 0));
    // Here 8 is the neutral factor, and gamma is added to it: gamma 2 gives 10, so a channel of 64
    // would become 64 * 10 / 8 = 80.
    EXPECT_EQ((std::vector<DWORD>{r, g, b}), (std::vector<DWORD>{8, 8, 8}));
    mode.m_gammaCorrection = 2;
    EXPECT_TRUE(image.ComputeBrightenFactors(r, g, b, 0));
    EXPECT_EQ((std::vector<DWORD>{r, g, b}), (std::vector<DWORD>{10, 10, 10}));
}

TEST_F(BitmapImageTest, PulsingTintPhaseRunsWithTheFrameTick)
{
    SurfaceMode mode(m_frame, 32, 1, 1);
    CBitmapImage image;
    COLORREF effect = 0x000000;
    // The effects hold a pointer to this local, which is declared after the image and so is
    // destroyed before it. The pointer is therefore cleared once the ticks have run.
    image.m_imageState.m_effects.m_tintEffects[0] = &effect;
    image.m_imageState.m_effects.m_tintPeriods[0] = 4;
    std::vector<DWORD> reds;
    for (DWORD tick = 0; tick < 16; ++tick) {
        m_frame.m_tickCount = tick;
        DWORD r = 0, g = 0, b = 0, shift = 0;
        // The flags are 0, yet the answer is TRUE: an installed tint effect is enough to ask for
        // tinting.
        EXPECT_TRUE(image.ComputeTintFactors(r, g, b, shift, 0));
        reds.push_back(r);
    }
    image.m_imageState.m_effects.m_tintEffects[0] = nullptr;
    // With a period of 4 the phase repeats after 8 ticks, so the 16 samples hold two equal runs.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(reds[i], reds[i + 8]) << "tick " << i;
    // A factor that never moved would pass the comparison above, so the samples must also differ
    // among themselves.
    EXPECT_NE(*std::min_element(reds.begin(), reds.end()), *std::max_element(reds.begin(), reds.end()));
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(BitmapImageTest, FailuresDrawNothingAndReleaseTheDemand)
{
    fixtures::BitmapWriter four(4, 2, 4);
    four.SetPalette(std::vector<uint32_t>(16, 0xFFFFFF));
    struct Case {
        const char* what;
        std::string bytes;
        RECT clip;
        int x;
        int surface;
        int depth;
    };
    // Clip edges on the right are exclusive: a picture at x 4 misses a clip ending at 4. One at x
    // 1, 2 wide, ends before column 3 and misses a clip that starts there.
    const Case cases[] = {
        {"empty clip rectangle", TrueColour(2, 2).Bytes(), {5, 0, 5, 10}, 0, 0, 32},
        {"bitmap wholly right of the clip", TrueColour(2, 2).Bytes(), {0, 0, 4, 4}, 4, 0, 32},
        {"bitmap wholly left of the clip", TrueColour(2, 2).Bytes(), {3, 0, 6, 4}, 1, 0, 32},
        {"4-bit bitmap", four.Bytes(), kWide, 0, 0, 32},
        {"damaged bitmap", fixtures::BitmapWriter(2, 2, 24).SetCompression(1).Bytes(), kWide, 0, 0, 32},
        {"missing surface", TrueColour(2, 2).Bytes(), kWide, 0, 1, 32},
        {"display depth 8", TrueColour(2, 2).Bytes(), kWide, 0, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceMode mode(m_frame, 32, 6, 4);
        // Set after the mode is built, because its constructor writes this field. The surfaces
        // stay 32 bits deep and only the depth the renderer sees changes.
        m_frame.m_display.m_currentBitDepth = static_cast<uint16_t>(c.depth);
        CBmpResource& res = Loose(c.bytes);
        CBitmapImage image;
        image.SetResource(&res);
        EXPECT_FALSE(image.RenderToSurface(c.surface, c.x, 0, c.clip, 0, FALSE));
        EXPECT_EQ(res.GetDemandCount(), 0);
        m_frame.m_display.m_currentBitDepth = 32;
        for (DWORD v : mode.Pixels())
            ASSERT_EQ(v, kSentinel);
    }

    // The modes of the loop have cleared themselves from the display, so here there is neither a
    // resource nor a current mode, and both draws must still return FALSE.
    CBitmapImage none;
    EXPECT_FALSE(none.RenderToSurface(0, 0, 0, kWide, 0, FALSE));
    EXPECT_FALSE(none.RenderThroughScratchSurface(0, 0, 0, kWide, 0, FALSE));
}

// The last argument TRUE says the caller already holds a demand. The count must then stay at 1
// through a draw, a failed draw and a query: 2 would mean an extra demand was left behind, 0 that
// the caller's was released.
TEST_F(BitmapImageTest, ACallerHeldDemandIsNeitherTakenNorReleased)
{
    SurfaceMode mode(m_frame, 32, 4, 4);
    CBmpResource& res = Loose(TrueColour(2, 2).Bytes());
    CBitmapImage image;
    image.SetResource(&res);
    ASSERT_NE(image.DemandResource(), nullptr);
    EXPECT_TRUE(image.RenderToSurface(0, 0, 0, kWide, 0, TRUE));
    const RECT clip = {0, 0, 4, 4};
    // At x 10 the picture lies beyond the clip's right edge of 4, which takes the failure path
    // with the caller's demand still held.
    EXPECT_FALSE(image.RenderToSurface(0, 10, 0, clip, 0, TRUE));
    int32_t w = 0, h = 0;
    EXPECT_TRUE(image.GetSize(w, h, TRUE));
    EXPECT_EQ(res.GetDemandCount(), 1);
    image.ReleaseResource();
    EXPECT_EQ(res.GetDemandCount(), 0);
    EXPECT_EQ(mode.Pixel(1, 1), mode.PixelOf(ColourAt(1, 1)));
}

// ---- Through the scratch surface --------------------------------------------------------

TEST_F(BitmapImageTest, ScratchSurfaceDecodesTheLeftColumnsAndBottomRowsThatFit)
{
    // A 5 x 4 picture through a 3 x 2 scratch surface: columns 0..2 of rows
    // 2 and 3 (the bottom ones) land at (1, 1), clipped at x 3.
    SurfaceMode mode(m_frame, 32, 6, 5, 3, 2);
    CBitmapImage image;
    image.SetResource(&Loose(TrueColour(5, 4).Bytes()));
    const RECT clip = {0, 0, 3, 5};
    EXPECT_TRUE(image.RenderThroughScratchSurface(0, 1, 1, clip, 0, FALSE));
    // The index comes from GetFXSurfaceIndex and stays recorded in the image state after the draw.
    EXPECT_EQ(image.m_imageState.m_scratchSurface, 2);
    EXPECT_EQ(image.GetResource()->GetDemandCount(), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            // Surface row 1 shows picture row 2 and surface row 2 shows row 3. Columns 0 and 1
            // land at x 1 and 2; column 2 was decoded too but would land at x 3, outside the clip.
            const DWORD expected = inside ? mode.PixelOf(ColourAt(x - 1, y - 1 + 2)) : kSentinel;
            EXPECT_EQ(mode.Pixel(x, y), expected) << "at " << x << "," << y;
        }
}

// ---- Queries --------------------------------------------------------------------------------

TEST_F(BitmapImageTest, QueriesDemandAndReleaseAroundEachAnswer)
{
    SurfaceMode mode(m_frame, 32, 4, 4);
    std::vector<uint32_t> palette;
    CBmpResource& indexedRes = Loose(Palettized(3, 2, &palette).Bytes());
    CBitmapImage indexed;
    indexed.SetResource(&indexedRes);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(indexed.GetSize(w, h, FALSE));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(indexed.GetBitCount(FALSE), 8);
    // Index 1 + x + y * 3 at (2, 1) is 6; the POINT form below reads (0, 1), which is 4.
    EXPECT_EQ(indexed.GetPixelIndex(2, 1, FALSE), 1 + 2 + 3);
    BYTE index = 0;
    EXPECT_TRUE(indexed.GetPixelIndex(index, POINT{0, 1}, FALSE));
    EXPECT_EQ(index, 4);
    DWORD colour = 0;
    EXPECT_TRUE(indexed.GetPixelColor(colour, 1, 0, FALSE));
    EXPECT_EQ(colour, palette[2]); // entry bytes blue, green, red
    // Column 3 is one past the last of a 3-pixel row, so the query refuses it.
    EXPECT_FALSE(indexed.GetPixelColor(colour, 3, 0, FALSE));
    EXPECT_EQ(indexedRes.GetDemandCount(), 0);

    CBmpResource& deepRes = Loose(TrueColour(2, 2).Bytes());
    CBitmapImage deep;
    deep.SetResource(&deepRes);
    EXPECT_TRUE(deep.GetPixelColor(colour, POINT{1, 0}, FALSE));
    EXPECT_EQ(colour, ColourAt(1, 0));
    EXPECT_EQ(deep.GetBitCount(FALSE), 24);
    EXPECT_EQ(deepRes.GetDemandCount(), 0);

    CBmpResource& damagedRes = Loose(fixtures::BitmapWriter(2, 2, 24).SetCompression(1).Bytes());
    CBitmapImage damaged;
    damaged.SetResource(&damagedRes);
    EXPECT_FALSE(damaged.GetSize(w, h, FALSE));
    EXPECT_FALSE(damaged.GetPixelColor(colour, 0, 0, FALSE));
    EXPECT_FALSE(damaged.GetPixelIndex(index, 0, 0, FALSE));
    // This form returns the index itself, and its failure value 0 is also a valid index. Only the
    // form with an output parameter tells the two apart.
    EXPECT_EQ(damaged.GetPixelIndex(0, 0, FALSE), 0);
    EXPECT_EQ(damaged.GetBitCount(FALSE), -1);
    EXPECT_EQ(damagedRes.GetDemandCount(), 0);

    // An unbound image answers these two queries with a failure value, while GetSize and
    // GetPixelColor on one end the process, as the death test below checks.
    CBitmapImage none;
    EXPECT_EQ(none.GetBitCount(FALSE), -1);
    EXPECT_FALSE(none.GetPixelIndex(index, 0, 0, FALSE));
}

TEST_F(BitmapImageTest, FourBitBitmapIsQueriedButNotDrawn)
{
    SurfaceMode mode(m_frame, 32, 4, 4);
    fixtures::BitmapWriter writer(3, 2, 4);
    // The first two pixels share one byte, the left one in its high half, so differing values show
    // that the right half is picked.
    writer.SetPalette(std::vector<uint32_t>(16, 0xFFFFFF)).SetPixel(0, 0, 0xA).SetPixel(1, 0, 0x5);
    CBmpResource& res = Loose(writer.Bytes());
    CBitmapImage image;
    image.SetResource(&res);
    EXPECT_EQ(image.GetPixelIndex(0, 0, FALSE), 0xA);
    EXPECT_EQ(image.GetPixelIndex(1, 0, FALSE), 0x5);
    EXPECT_FALSE(image.RenderToSurface(0, 0, 0, kWide, 0, FALSE));
    // The refused draw has still recorded the bitmap's bit count, and the query after it must give
    // the same index as before.
    EXPECT_EQ(image.m_bitCount, 4);
    EXPECT_EQ(image.GetPixelIndex(1, 0, FALSE), 0x5);
    EXPECT_EQ(res.GetDemandCount(), 0);
    for (DWORD v : mode.Pixels())
        EXPECT_EQ(v, kSentinel);
}

using BitmapImageDeathTest = BitmapImageTest;

// An assertion here ends the process with code 3, the exit code of abort in the Microsoft C
// runtime. EXPECT_EXIT runs its statement in a child process, so the test itself goes on to the
// next check.
TEST_F(BitmapImageDeathTest, AssertionsOfTheQueries)
{
    CBitmapImage none;
    int32_t w = 0, h = 0;
    DWORD colour = 0;
    EXPECT_EXIT(none.GetSize(w, h, FALSE), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(none.GetPixelColor(colour, 0, 0, FALSE), ::testing::ExitedWithCode(3), "");

    CBitmapImage deep(int16_t(24));
    deep.SetResource(&Loose(TrueColour(2, 2).Bytes()));
    // A 24-bit bitmap has colours in its pixels and no palette index to return, so asking for one
    // is treated as a caller's error.
    EXPECT_EXIT(deep.GetPixelIndex(0, 0, FALSE), ::testing::ExitedWithCode(3), "");

    SurfaceMode mode(m_frame, 32, 4, 4);
    fixtures::BitmapWriter four(2, 2, 4);
    four.SetPalette(std::vector<uint32_t>(16, 0));
    CBitmapImage scratch;
    scratch.SetResource(&Loose(four.Bytes()));
    // The scratch path asserts on a 4-bit bitmap, whereas RenderToSurface returns FALSE for the
    // same depth. The mode above is needed for the scratch surface it supplies.
    EXPECT_EXIT(scratch.RenderThroughScratchSurface(0, 0, 0, kWide, 0, FALSE), ::testing::ExitedWithCode(3), "");
}

} // namespace
