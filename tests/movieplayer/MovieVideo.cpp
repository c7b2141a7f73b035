// Video decoding: every kind of the block coding in 8-bit and high colour,
// the run of unchanged blocks, the half-height variant, the block-word
// codings with and without a change mask, and coded data that reaches
// outside the frame buffers.
#include "MovieTestSupport.h"

#include <functional>

using namespace movietest;

namespace {

// The picture is 48 by 32 pixels, and its 24 blocks are numbered row by row, six to a row.
constexpr int kW = 6; // blocks
constexpr int kH = 4;
constexpr int kPx = 16; // the block under test: (2, 1)
constexpr int kPy = 8;
// Row 1 times 6 blocks plus column 2 gives 8. This must stay in step with kPx and kPy, and with
// the block coordinates that the pixel checks below write out as x / 8 == 2 and y / 8 == 1.
constexpr int kTestBlock = 8;

// F and G use different slopes in both directions, so a copy from the wrong buffer or from a
// shifted position gives other values than the expected ones.
int F(int x, int y) { return (x * 7 + y * 13) & 0xFF; }       // the reference picture
int G(int x, int y) { return (x * 3 + y * 29 + 100) & 0xFF; } // the target picture
// The mask keeps bit 15 clear. The high-colour kinds 7 and 9 read that bit as a flag, so picture
// colours stay within 15 bits.
int F16(int x, int y) { return (x * 37 + y * 501) & 0x7FFF; }
int G16(int x, int y) { return (x * 91 + y * 1003 + 7) & 0x7FFF; }

// Raw blocks (kind 11) of a whole picture, block by block.
std::string RawPicture(const std::function<int(int, int)>& fn, bool hc)
{
    // The order is block by block and then line by line within a block, not line by line across
    // the picture. In 8-bit the result has 24 * 64 = 1536 bytes, in high colour twice that.
    std::string s;
    for (int by = 0; by < kH; ++by)
        for (int bx = 0; bx < kW; ++bx)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int v = fn(8 * bx + x, 8 * by + y);
                    if (hc)
                        s += MovieWriter::LE16(static_cast<uint16_t>(v));
                    else
                        s.push_back(static_cast<char>(v));
                }
    return s;
}

// Appending value by value keeps zero bytes, which a plain string literal would end at. The cast
// lets values such as 0xFD be written as unsigned.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// The 16-bit counterpart of Bytes, for colours and block words; each value takes two bytes.
std::string Words16(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += MovieWriter::LE16(static_cast<uint16_t>(v));
    return s;
}

// Two frames that leave F in the reference and G in the target, then a frame
// whose map gives the test block the kind under test, the block after it
// kind 14 (one colour, 0xEE, read after the tested bytes), and every other
// block kind 1.
std::string KindMovie(int kind, const std::string& bytes, bool hc, const std::string& second = std::string())
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH, 1, hc ? 1 : 0));
    // The first two frames code every block raw, so their pictures depend on no earlier buffer
    // content.
    const std::vector<int> raw(kW * kH, 11);
    // In high colour the coded data is split into a main and a second stream, which HighColourData
    // packs together. In 8-bit there is one stream, and the second argument is dropped.
    auto coded = [&](const std::string& main, const std::string& sec) { return hc ? MovieWriter::HighColourData(main, sec) : main; };
    m.Record(15, 0, MovieWriter::KindMap(raw));
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, false, coded(RawPicture(hc ? F16 : F, hc), "")));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.NextChunk();
    m.Record(15, 0, MovieWriter::KindMap(raw));
    // The true flag exchanges the buffers before decoding: F, drawn by the first frame, becomes
    // the reference, and G goes into the other buffer.
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, true, coded(RawPicture(hc ? G16 : G, hc), "")));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.NextChunk();
    // Kind 1 leaves a block of the target alone. As the third frame does not exchange the buffers,
    // all these blocks must still show G.
    std::vector<int> kinds(kW * kH, 1);
    kinds[kTestBlock] = kind;
    // This block checks how much data the tested kind consumed. If the decoder took a byte too
    // many or too few, the solid colour would be read from the wrong place and this block would
    // come out wrong.
    kinds[kTestBlock + 1] = 14;
    m.Record(15, 0, MovieWriter::KindMap(kinds));
    const std::string tail = hc ? MovieWriter::LE16(0x7FFF) : std::string(1, '\xEE');
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, false, coded(bytes + tail, second)));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    return m.Bytes();
}

// One row of the 8-bit table: the bytes for the test block alone, without the tail that KindMovie
// adds, and a function giving the pixel each position must get.
struct KindCase {
    const char* name;
    int kind;
    std::string bytes;
    std::function<int(int, int)> expected; // the test block's pixel (x, y), 0..7
};

// Quadrant index in the order top left, bottom left, top right, bottom right.
int Quadrant(int x, int y) { return (x / 4) * 2 + y / 4; }

// The kinds with two or four colours pick their layout by comparing colours, so the order of the
// colours in each case is part of the test. Kind 7 with 3, 9 has one bit per pixel in eight bytes,
// and so does an equal pair; with 9, 3 it has one bit per 2 by 2 cell in two bytes.
std::vector<KindCase> EightBitCases()
{
    std::string raw;
    for (int i = 0; i < 64; ++i)
        raw.push_back(static_cast<char>(i * 3));
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(static_cast<char>(100 + i));
    // Each quadrant has four colours and 16 two-bit indices. 0xE4 is 11 10 01 00 in binary and is
    // read from the low bits up, so the quadrant's first line shows colours 0, 1, 2, 3, and the
    // zero bytes give colour 0 elsewhere.
    std::string quad10;
    for (int q = 0; q < 4; ++q)
        quad10 += Bytes({10 * q + 1, 10 * q + 2, 10 * q + 3, 10 * q + 4, 0xE4, 0, 0, 0});
    // Turns a position in the block into one in the picture for the motion cases. Examples: 0x97
    // in kind 4 gives 7 - 8 = -1 across and 9 - 8 = 1 down; 0xFD in kind 5 is -3. Kind 2 with byte
    // 0 copies the block to the right, which must still hold G because it gets its solid colour
    // only afterwards.
    auto p = [](int x, int y) { return std::make_pair(kPx + x, kPy + y); };
    return {
        {"0 reference same place", 0, "", [=](int x, int y) { auto [a, b] = p(x, y); return F(a, b); }},
        {"1 unchanged", 1, "", [=](int x, int y) { auto [a, b] = p(x, y); return G(a, b); }},
        {"2 near, right", 2, Bytes({0}), [=](int x, int y) { auto [a, b] = p(x, y); return G(a + 8, b); }},
        {"2 near, below left", 2, Bytes({60}), [=](int x, int y) { auto [a, b] = p(x, y); return G(a - 10, b + 8); }},
        {"3 near negated", 3, Bytes({8}), [=](int x, int y) { auto [a, b] = p(x, y); return G(a - 9, b - 1); }},
        {"4 far from reference", 4, Bytes({0x97}), [=](int x, int y) { auto [a, b] = p(x, y); return F(a - 1, b + 1); }},
        {"5 signed from reference", 5, Bytes({0xFD, 0x05}), [=](int x, int y) { auto [a, b] = p(x, y); return F(a - 3, b + 5); }},
        {"7 eight pattern bytes", 7, Bytes({3, 9, 1, 2, 4, 8, 16, 32, 64, 128}), [](int x, int y) { return x == y ? 9 : 3; }},
        {"7 equal colours use eight bytes", 7, Bytes({5, 5, 0xFF, 0, 0, 0, 0, 0, 0, 0}), [](int, int) { return 5; }},
        {"7 two by two cells", 7, Bytes({9, 3, 0x01, 0x80}),
         [](int x, int y) { return (x < 2 && y < 2) || (x >= 6 && y >= 6) ? 3 : 9; }},
        {"8 quadrants", 8, Bytes({10, 11, 1, 0, 20, 21, 1, 0, 30, 31, 1, 0, 40, 41, 1, 0}),
         [](int x, int y) {
             // The first pair, 10 and 11, is in rising order, which selects four quadrants with
             // their own colours and 16 mask bits each. Mask 1, 0 sets only bit 0, the quadrant's
             // top left pixel.
             const int base[4] = {10, 20, 30, 40};
             return base[Quadrant(x, y)] + (x % 4 == 0 && y % 4 == 0 ? 1 : 0);
         }},
        {"8 left and right", 8, Bytes({50, 40, 0x01, 0, 0, 0x80, 60, 70, 0x02, 0, 0, 0}),
         [](int x, int y) {
             // 50 before 40 selects halves, and 60 before 70 in the second pair sets them side by
             // side. A half has 32 bits, four to a line: bit 0 is (0, 0), and the top bit of the
             // fourth byte is (3, 7).
             if (x < 4)
                 return (x == 0 && y == 0) || (x == 3 && y == 7) ? 40 : 50;
             // Mask 0x02 sets bit 1, the second pixel of the right half's first line, hence x = 4
             // + 1.
             return x == 5 && y == 0 ? 70 : 60;
         }},
        {"8 top and bottom", 8, Bytes({50, 40, 0x80, 0, 0, 0x01, 70, 60, 0, 0, 0, 0x02}),
         [](int x, int y) {
             // Here the second pair falls too, 70 before 60, so the halves lie one above the other
             // with a byte per line. 0x80 in the first byte is (7, 0), and 0x01 in the fourth is
             // (0, 3).
             if (y < 4)
                 return (x == 7 && y == 0) || (x == 0 && y == 3) ? 40 : 50;
             return x == 1 && y == 7 ? 60 : 70;
         }},
        {"9 one pixel per cell", 9, Bytes({1, 2, 3, 4, 0xE4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}),
         [](int x, int y) {
             // Both pairs rise (1, 2 and 3, 4), which selects a two-bit index for each of the 64
             // pixels, 16 bytes in all. The closing 0xC0 holds index 3 in its top bits, so pixel
             // 63 gets colour 4.
             const int c[4] = {1, 2, 3, 4};
             const int i = y * 8 + x;
             return i < 4 ? c[i] : (i == 63 ? 4 : 1);
         }},
        {"9 two by two cells", 9, Bytes({1, 2, 4, 3, 0xE4, 0, 0, 0xC0}),
         [](int x, int y) {
             // The first pair rises and the second falls (4, 3), which selects 2 by 2 cells: 16
             // indices in four bytes, the last of them for cell 15.
             const int c[4] = {1, 2, 4, 3};
             const int i = (y / 2) * 4 + x / 2;
             return i < 4 ? c[i] : (i == 15 ? 3 : 1);
         }},
        {"9 two pixels wide cells", 9, Bytes({2, 1, 3, 4, 0xE4, 0, 0, 0, 0, 0, 0, 0xC0}),
         [](int x, int y) {
             // The first pair falls and the second rises: cells two pixels wide and one line high,
             // four to a line, so 32 indices in eight bytes.
             const int c[4] = {2, 1, 3, 4};
             const int i = y * 4 + x / 2;
             return i < 4 ? c[i] : (i == 31 ? 4 : 2);
         }},
        {"9 two lines high cells", 9, Bytes({2, 1, 4, 3, 0xE4, 0, 0, 0, 0, 0, 0, 0xC0}),
         [](int x, int y) {
             // Both pairs fall: cells one pixel wide and two lines high, eight to a row of cells.
             // Again there are 32 indices, and only the cell shape tells this case from the one
             // before.
             const int c[4] = {2, 1, 4, 3};
             const int i = (y / 2) * 8 + x;
             return i < 4 ? c[i] : (i == 31 ? 3 : 2);
         }},
        {"10 quadrants", 10, quad10,
         [](int x, int y) {
             // The quadrant number follows the data order, down the left side first. Pixel (5, 0)
             // is in quadrant 2 with lx = 1, so it must be 10 * 2 + 1 + 1 = 22.
             const int q = Quadrant(x, y);
             const int lx = x % 4;
             return y % 4 == 0 ? 10 * q + 1 + lx : 10 * q + 1;
         }},
        {"10 left and right", 10, Bytes({9, 8, 7, 6, 0xE4, 0, 0, 0, 0, 0, 0, 0xC0, 1, 2, 3, 4, 0x1B, 0, 0, 0, 0, 0, 0, 0}),
         [](int x, int y) {
             // As in kind 8, a falling first pair selects halves, and the order of the second
             // half's first two colours selects their direction; 1 before 2 means left and right.
             // 0x1B holds the indices 3, 2, 1, 0 from the low bits up, so the right half's first
             // line runs backwards.
             const int l[4] = {9, 8, 7, 6};
             const int r[4] = {1, 2, 3, 4};
             if (x < 4)
                 return y == 0 ? l[x] : (y == 7 && x == 3 ? 6 : 9);
             return y == 0 ? r[3 - (x - 4)] : 1;
         }},
        {"10 top and bottom", 10, Bytes({9, 8, 7, 6, 0xE4, 0xC0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0x40}),
         [](int x, int y) {
             // 4 before 3 puts the halves one above the other, with two bytes of indices per line.
             // The first line's second byte, 0xC0, puts index 3 at x = 7, and the closing 0x40
             // puts index 1, colour 3, at (7, 7).
             const int t[4] = {9, 8, 7, 6};
             if (y < 4)
                 return y == 0 && x < 4 ? t[x] : (y == 0 && x == 7 ? 6 : 9);
             return y == 7 && x == 7 ? 3 : 4;
         }},
        {"11 raw", 11, raw, [](int x, int y) { return ((y * 8 + x) * 3) & 0xFF; }},
        {"12 two by two colours", 12, sixteen, [](int x, int y) { return 100 + (y / 2) * 4 + x / 2; }},
        {"13 quadrant colours", 13, Bytes({1, 2, 3, 4}), [](int x, int y) { return 1 + (y / 4) * 2 + x / 4; }},
        {"14 one colour", 14, Bytes({77}), [](int, int) { return 77; }},
        {"15 checkerboard", 15, Bytes({5, 6}), [](int x, int y) { return (x + y) % 2 == 0 ? 5 : 6; }},
    };
}

// The picture of the last drawn frame (8-bit).
int Pixel8(const DrawCall& d, int x, int y) { return d.pixels[static_cast<size_t>(y) * d.lineLength + x]; }
int Pixel16(const DrawCall& d, int x, int y)
{
    // lineLength counts bytes while x counts pixels, so only x is doubled. The low byte comes
    // first.
    const size_t at = static_cast<size_t>(y) * d.lineLength + 2 * static_cast<size_t>(x);
    return d.pixels[at] | (d.pixels[at + 1] << 8);
}

TEST_F(MovieTest, EveryBlockCodingKindDrawsItsPixels)
{
    for (const KindCase& c : EightBitCases()) {
        // Each case starts with an empty list, so the count of 3 below belongs to this movie
        // alone, and back() is the frame with the tested kind.
        g_draws.clear();
        ASSERT_EQ(Prep(KindMovie(c.kind, c.bytes, false)), 0) << c.name;
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_EQ(StepMovie(), 0) << c.name << " frame " << frame;
        ASSERT_EQ(g_draws.size(), 3u);
        const DrawCall& d = g_draws.back();
        int wrong = 0;
        for (int y = 0; y < 8 * kH; ++y) {
            for (int x = 0; x < 8 * kW; ++x) {
                int want = G(x, y);
                if (x / 8 == 2 && y / 8 == 1)
                    want = c.expected(x - kPx, y - kPy) & 0xFF;
                else if (x / 8 == 3 && y / 8 == 1)
                    want = 0xEE;
                // The counter moves only on a mismatch, as && stops before it otherwise. At most
                // three pixels are reported for each case.
                if (Pixel8(d, x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") is " << Pixel8(d, x, y) << ", wanted " << want;
            }
        }
        // Ends the movie before the next case prepares its own. When an ASSERT leaves the loop
        // early, TearDown does it instead.
        EndMovie();
    }
}

TEST_F(MovieTest, RunOfUnchangedBlocksCrossesRows)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    m.Record(15, 0, MovieWriter::KindMap(std::vector<int>(kW * kH, 11)));
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, false, RawPicture(G, false)));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    // Pairs 0 and 1 solid; pair 2 starts a run of 4 blocks (n = 0), so pair 3's
    // byte is never read as kinds; the rest solid.
    std::string map = MovieWriter::KindMap({14, 14, 14, 14, 6, 0, 15, 15});
    // The first map covers blocks 0 to 7 and this one the other 16. With the run taking blocks 4
    // to 7, 4 + 16 = 20 solid blocks remain, matching the 20 data bytes below.
    map += MovieWriter::KindMap(std::vector<int>(16, 14));
    m.Record(15, 0, map);
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, false, std::string(20, '\xC8')));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    ASSERT_EQ(StepMovie(), 0);
    const DrawCall& d = g_draws.back();
    for (int y = 0; y < 8 * kH; ++y)
        for (int x = 0; x < 8 * kW; ++x) {
            // Blocks 4 and 5 end block row 0, and blocks 6 and 7 start block row 1. They must keep
            // G from the first frame, as the second does not exchange the buffers.
            const int block = (y / 8) * kW + x / 8;
            const int want = block >= 4 && block < 8 ? G(x, y) : 200;
            ASSERT_EQ(Pixel8(d, x, y), want) << x << ", " << y;
        }
}

TEST_F(MovieTest, HalfHeightHalvesVerticalOffsets)
{
    // Mode flag 1 selects the half-height buffers and must be set before the movie is prepared.
    // SetUp puts it back to 0 for the next test.
    SetMovieModeFlags(1);
    // Raw line j of block (bx, by) holds bx * 40 + by * 8 + j; the half-height
    // buffer keeps lines 0, 2, 4 and 6 of each block, 4 lines to a block row.
    std::string raw;
    // The largest value is 5 * 40 + 3 * 8 + 7 = 231, so it fits a byte, and a pixel's value tells
    // which block column, block row and raw line it came from.
    for (int by = 0; by < kH; ++by)
        for (int bx = 0; bx < kW; ++bx)
            for (int j = 0; j < 8; ++j)
                raw += std::string(8, static_cast<char>(bx * 40 + by * 8 + j));
    std::vector<int> kinds(kW * kH, 1);
    kinds[kTestBlock] = 5;
    kinds[kTestBlock + 1] = 5;
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    m.Record(15, 0, MovieWriter::KindMap(std::vector<int>(kW * kH, 11)));
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, false, raw));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.Record(15, 0, MovieWriter::KindMap(kinds));
    // The offsets down are 9 and 0xF7, which is -9. Halved they must give 4 and -4, rounding
    // towards zero; an arithmetic shift would turn -9 into -5 and fetch the line above. The true
    // flag makes the first picture the reference that kind 5 reads.
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, true, Bytes({0, 9, 0, 0xF7})));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].lines, 4 * kH);
    EXPECT_EQ(Pixel8(g_draws[0], 8, 5), 40 + 8 + 2);
    ASSERT_EQ(StepMovie(), 0);
    const DrawCall& d = g_draws.back();
    for (int i = 0; i < 4; ++i) {
        // Block (2, 1) from 4 lines lower: block row 2; block (3, 1) from 4 lines higher: block row 0.
        EXPECT_EQ(Pixel8(d, 16, 4 + i), 2 * 40 + 2 * 8 + 2 * i) << i;
        EXPECT_EQ(Pixel8(d, 24, 4 + i), 3 * 40 + 0 * 8 + 2 * i) << i;
        EXPECT_EQ(Pixel8(d, 0, 4 + i), 0) << "untouched block of the new target";
    }
}

TEST_F(MovieTest, CodedDataOutsideTheBuffersEndsTheMovie)
{
    // From the test block at (16, 8), 0xE0 is -32 and leads to x = -16, and 0x60 is 96 lines down
    // in a picture of 32. The last case gives a raw block 10 of its 64 bytes.
    struct Case {
        const char* name;
        int kind;
        std::string bytes;
    } cases[] = {
        {"motion left of the picture", 5, Bytes({0xE0, 0})},
        {"motion below the picture", 5, Bytes({0, 0x60})},
        {"data cut short", 11, std::string(10, '\0')},
    };
    for (const Case& c : cases) {
        MovieWriter m;
        m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
        std::vector<int> kinds(kW * kH, 1);
        kinds[kTestBlock] = c.kind;
        m.Record(15, 0, MovieWriter::KindMap(kinds));
        m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, false, c.bytes));
        m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
        ASSERT_EQ(Prep(m.Bytes()), 0) << c.name;
        EXPECT_EQ(StepMovie(), MOVIE_ERR_INVALID) << c.name;
        // The failed step has ended the movie itself, so the loop goes on to the next Prep without
        // EndMovie.
        EXPECT_FALSE(GetMoviePlayerState().prepared) << c.name;
    }
    // A map that does not cover the area, and an area outside the picture.
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    // Two kinds for an area of 24 blocks.
    m.Record(15, 0, MovieWriter::KindMap({1, 1}));
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, false, ""));
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_INVALID);
    MovieWriter n;
    n.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    n.Record(15, 0, MovieWriter::KindMap({1, 1}));
    // The area covers block columns 5 and 6, but the last column is 5. The map has the two kinds
    // the area needs, so only the position is at fault.
    n.Record(17, 3, MovieWriter::Video(kW - 1, 0, 2, 1, false, ""));
    ASSERT_EQ(Prep(n.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_INVALID);
}

// A set-up whose 8 x height x fields is far beyond the largest surface but
// wraps to 24 lines in 32 bits: the set-up fails.
TEST_F(MovieTest, ASetUpOfTooManyLinesFails)
{
    MovieWriter m;
    // 8 * 9505 * 56483 is 4294967320, which is 2^32 + 24. A limit check made on the 32-bit product
    // would see 24 lines and let it pass.
    m.Record(5, 2, MovieWriter::VideoSetup(1, 9505, 56483, 0));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_VIDEO);
    EXPECT_FALSE(GetMoviePlayerState().videoReady);
}

// 5-6-5 conversion of a file colour (red 10-14, green 5-9, blue 0-4).
int To565(int v) { return (((v >> 10) & 31) << 11) | (((v >> 5) & 31) << 6) | (v & 31); }

TEST_F(MovieTest, HighColourBlockCoding)
{
    UseHighColourScreen();
    auto p = [](int x, int y) { return std::make_pair(kPx + x, kPy + y); };
    // In high colour, bit 15 of a colour takes over the part that colour order plays in 8-bit:
    // kind 7 with 0x8011 reads two bytes of cells, with 0x0011 eight bytes of lines. Kinds 2 and 4
    // take their motion byte from the second stream, while kind 6 takes two signed bytes from the
    // main one.
    struct HcCase {
        const char* name;
        int kind;
        std::string main;
        std::string second;
        std::function<int(int, int)> expected; // 5-6-5 pixel
    } cases[] = {
        {"14 one colour", 14, Words16({0x1234}), "", [](int, int) { return To565(0x1234); }},
        {"14 flag bit ignored", 14, Words16({0x9234}), "", [](int, int) { return To565(0x1234); }},
        {"2 near from the second stream", 2, "", Bytes({0}),
         [=](int x, int y) { auto [a, b] = p(x, y); return To565(G16(a + 8, b)); }},
        {"4 far from the second stream", 4, "", Bytes({0x97}),
         [=](int x, int y) { auto [a, b] = p(x, y); return To565(F16(a - 1, b + 1)); }},
        {"6 signed from the target", 6, Bytes({0xFD, 0x05}), "",
         [=](int x, int y) { auto [a, b] = p(x, y); return To565(G16(a - 3, b + 5)); }},
        {"7 flag clear: eight bytes", 7, Words16({0x0011, 0x0022}) + Bytes({1, 2, 4, 8, 16, 32, 64, 128}), "",
         [](int x, int y) { return To565(x == y ? 0x22 : 0x11); }},
        {"7 flag set: two bytes", 7, Words16({0x8011, 0x0022}) + Bytes({0x01, 0x80}), "",
         [](int x, int y) { return To565((x < 2 && y < 2) || (x >= 6 && y >= 6) ? 0x22 : 0x11); }},
        {"9 flags select two-wide cells", 9, Words16({0x8001, 0x0002, 0x0003, 0x0004}) + Bytes({0xE4, 0, 0, 0, 0, 0, 0, 0xC0}), "",
         [](int x, int y) {
             // The flag is set on the first colour and clear on the third, which selects cells two
             // pixels wide and one line high. It is not part of the colour, so 0x8001 draws as 1.
             const int c[4] = {1, 2, 3, 4};
             const int i = y * 4 + x / 2;
             return To565(i < 4 ? c[i] : (i == 31 ? 4 : 1));
         }},
        {"13 quadrants", 13, Words16({0x7C00, 0x03E0, 0x001F, 0x7FFF}), "",
         [](int x, int y) {
             // Kind 13 takes its colours line by line: top left, top right, bottom left, bottom
             // right. This differs from the order in Quadrant, which goes down first.
             const int c[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
             return To565(c[(y / 4) * 2 + x / 4]);
         }},
    };
    for (const HcCase& c : cases) {
        g_draws.clear();
        ASSERT_EQ(Prep(KindMovie(c.kind, c.main, true, c.second)), 0) << c.name;
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_EQ(StepMovie(), 0) << c.name << " frame " << frame;
        const DrawCall& d = g_draws.back();
        EXPECT_EQ(d.highColour, 1);
        int wrong = 0;
        for (int y = 0; y < 8 * kH; ++y)
            for (int x = 0; x < 8 * kW; ++x) {
                int want = To565(G16(x, y));
                if (x / 8 == 2 && y / 8 == 1)
                    want = c.expected(x - kPx, y - kPy);
                else if (x / 8 == 3 && y / 8 == 1)
                    want = To565(0x7FFF);
                if (Pixel16(d, x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") is " << Pixel16(d, x, y) << ", wanted " << want;
            }
        EndMovie();
    }
}

TEST_F(MovieTest, HighColourKind15StaysOnItsBlock)
{
    UseHighColourScreen(0x7C00, 0x03E0, 0x001F); // 5-5-5: colours pass unchanged
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1, 1, 1));
    m.Record(15, 0, MovieWriter::KindMap({15, 14, 14}));
    // There is one colour for each of the two blocks. If kind 15 took two colours, as it does in
    // 8-bit, nothing would be left for block 1, which must show 0x2222.
    m.Record(17, 3, MovieWriter::Video(0, 0, 2, 1, false, MovieWriter::HighColourData(Words16({0x1111, 0x2222}), "")));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    EXPECT_EQ(Pixel16(g_draws[0], 0, 0), 0x1111);
    EXPECT_EQ(Pixel16(g_draws[0], 8, 7), 0x2222);
}

TEST_F(MovieTest, HighColourBlockCodingRefusesHalfHeight)
{
    UseHighColourScreen();
    SetMovieModeFlags(1);
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1, 1, 1));
    m.Record(15, 0, MovieWriter::KindMap({14, 14}));
    // The same records with two solid blocks would be complete at full height, so the error comes
    // from the mode flag alone.
    m.Record(17, 3, MovieWriter::Video(0, 0, 2, 1, false, MovieWriter::HighColourData(Words16({1, 2}), "")));
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_INVALID);
}

TEST_F(MovieTest, BlockWordCodings)
{
    // Values 0 to 63 are for block 0 and 100 to 163 for block 1. The block words of the whole area
    // come first, and each word 0 then takes the next 64 raw pixels.
    std::string pixels;
    for (int i = 0; i < 64; ++i)
        pixels.push_back(static_cast<char>(i));
    for (int i = 0; i < 64; ++i)
        pixels.push_back(static_cast<char>(100 + i));
    std::string later(64, '\0');
    for (int i = 0; i < 64; ++i)
        later[static_cast<size_t>(i)] = static_cast<char>(200 + i / 2);
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    m.Record(6, 0, MovieWriter::Video(0, 0, 2, 1, false, Words16({0, 0}) + pixels));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    // Block 0 from the reference 8 pixels on (its block 1); block 1 from the
    // target 8 pixels back, after block 0 was copied.
    m.Record(6, 0, MovieWriter::Video(0, 0, 2, 1, true, Words16({0xC000 + 8, 0x4000 - 8})));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    // Change mask: only block 1 changes, from raw pixels.
    m.Record(14, 0, MovieWriter::ChangeMap({false, true}));
    // Before a type 16 record, type 15 carries block words rather than kinds, and only for the
    // flagged blocks: a single word 0 here, with its 64 pixels in the next record.
    m.Record(15, 0, Words16({0}));
    m.Record(16, 0, MovieWriter::Video(0, 0, 2, 1, false, later));
    // The chunk ends between decoding and showing, so the third step has to carry the decoded
    // picture over into the next chunk.
    m.NextChunk();
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    // The word asks for the target 1000 pixels before block 0, while the whole buffer has only 16
    // * 8 = 128.
    m.Record(6, 0, MovieWriter::Video(0, 0, 2, 1, false, Words16({0x4000 - 1000, 1})));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    // The reference is used only until the next StepMovie, whose Draw appends to g_draws and may
    // move its elements.
    const DrawCall& first = g_draws.back();
    EXPECT_EQ(Pixel8(first, 3, 2), 2 * 8 + 3);
    EXPECT_EQ(Pixel8(first, 11, 2), 100 + 2 * 8 + 3);
    ASSERT_EQ(StepMovie(), 0);
    const DrawCall& second = g_draws.back();
    // Both blocks show the old block 1: block 0 copied it from the reference, and block 1 then
    // copied block 0 from the target. Reading block 1's source before block 0 was written would
    // give something else.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(Pixel8(second, x, y), 100 + y * 8 + x % 8) << x << ", " << y;
    ASSERT_EQ(StepMovie(), 0);
    const DrawCall& third = g_draws.back();
    EXPECT_EQ(Pixel8(third, 1, 1), 100 + 9) << "unflagged block unchanged";
    EXPECT_EQ(Pixel8(third, 8 + 3, 2), 200 + (2 * 8 + 3) / 2);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_INVALID) << "a block word reaching outside the buffer";
}

TEST_F(MovieTest, BlockWordsWithTwoFieldsAndHighColour)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(1, 1, 2, 0));
    // One block with two fields needs two block words and two sets of 64 pixels, the first field's
    // before the second's.
    m.Record(6, 0, MovieWriter::Video(0, 0, 1, 1, false, Words16({0, 0}) + std::string(64, '\x01') + std::string(64, '\x02')));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    const DrawCall& d = g_draws.back();
    // 8 lines times 2 fields. The fields are interleaved, the first on the even lines and the
    // second on the odd ones.
    ASSERT_EQ(d.lines, 16);
    EXPECT_EQ(d.height, 16);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(Pixel8(d, 4, y), y % 2 == 0 ? 1 : 2) << y;
    EndMovie();

    // High-colour raw blocks are copied as they are, without conversion.
    UseHighColourScreen();
    g_draws.clear();
    MovieWriter h;
    h.Record(5, 2, MovieWriter::VideoSetup(1, 1, 1, 1));
    std::string raw;
    // Bit 15 is set in each pixel to show that nothing is converted: To565 would turn 0x800B, the
    // pixel at (3, 1), into 0x000B.
    for (int i = 0; i < 64; ++i)
        raw += MovieWriter::LE16(static_cast<uint16_t>(0x8000 + i));
    h.Record(6, 0, MovieWriter::Video(0, 0, 1, 1, false, Words16({0}) + raw));
    h.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    h.End();
    ASSERT_EQ(Prep(h.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    EXPECT_EQ(Pixel16(g_draws.back(), 3, 1), 0x8000 + 11);
}

} // namespace
