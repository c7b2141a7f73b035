// The frame reader: 8-bit frames decoded one at a time in a context of their
// own, palettes, the records handed to the host, failures, and the played
// movie's state left alone meanwhile.
#include "MovieTestSupport.h"

#include <utility>

using namespace movietest;

namespace {

constexpr uint16_t kW = 2; // blocks
constexpr uint16_t kH = 2;

// The reader's own movie, apart from the played one's g_file.
struct Source {
    std::string bytes;
    size_t pos = 0;
};

int ReadSource(void* reader, void* buffer, uint32_t size)
{
    Source& s = *static_cast<Source*>(reader);
    if (s.bytes.size() - s.pos < size)
        return 0;
    std::memcpy(buffer, s.bytes.data() + s.pos, size);
    s.pos += size;
    return 1;
}

struct Passed {
    int type, version;
    uint32_t length;
};
std::vector<Passed> g_passed;
// What the record callback answers for a record of type g_failType.
int g_failType = -1;
int g_failResult = 0;

int Record(int type, int version, const uint8_t*, uint32_t length)
{
    g_passed.push_back({type, version, length});
    return type == g_failType ? g_failResult : 0;
}

// Pixel (x, y) of a frame's raw blocks (kind 11), for the seed.
uint8_t Pixel(int x, int y, int seed) { return static_cast<uint8_t>(x * 5 + y * 17 + seed * 40); }

// One frame: the whole picture in raw blocks, then the show-frame record.
void AddFrame(MovieWriter& m, int seed, uint16_t first = 0, uint16_t count = 0, bool swap = true)
{
    std::string raw;
    for (int by = 0; by < kH; ++by)
        for (int bx = 0; bx < kW; ++bx)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    raw.push_back(static_cast<char>(Pixel(8 * bx + x, 8 * by + y, seed)));
    m.Record(15, 0, MovieWriter::KindMap(std::vector<int>(kW * kH, 11)));
    m.Record(17, 3, MovieWriter::Video(0, 0, kW, kH, swap, raw));
    m.Record(7, 1, MovieWriter::ShowFrame(first, count));
}

// The picture in a frame buffer (an unlocked surface), row by row.
std::vector<uint8_t> Picture(void* frameBuffer, int lineLength, int lines)
{
    std::vector<uint8_t> pixels;
    auto* surface = static_cast<IDirectDrawSurface*>(frameBuffer);
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    if (surface == nullptr || surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK)
        return pixels;
    for (int row = 0; row < lines; ++row) {
        const auto* p = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(row) * d.lPitch;
        pixels.insert(pixels.end(), p, p + lineLength);
    }
    surface->Unlock(d.lpSurface);
    return pixels;
}

std::vector<uint8_t> Expected(int seed)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8 * kH; ++y)
        for (int x = 0; x < 8 * kW; ++x)
            pixels.push_back(Pixel(x, y, seed));
    return pixels;
}

class MovieFrames : public MovieTest {
protected:
    void SetUp() override
    {
        MovieTest::SetUp();
        g_passed.clear();
        g_failType = -1;
        g_failResult = 0;
    }
    void TearDown() override
    {
        CloseMovieFrames(m_context);
        MovieTest::TearDown();
    }

    MovieFrameReader* Open(std::string bytes, MovieRecordCallback record = Record)
    {
        m_source.bytes = std::move(bytes);
        m_source.pos = 0;
        CloseMovieFrames(m_context);
        m_context = OpenMovieFrames(ReadSource, &m_source, record);
        return m_context;
    }

    // The next frame's code, and its picture when there is one.
    int Next(std::vector<uint8_t>* picture = nullptr)
    {
        void* buffer = nullptr;
        int lineLength = 0;
        int lines = 0;
        const int result = ReadMovieFrame(m_context, &buffer, &lineLength, &lines);
        if (result == 0) {
            EXPECT_EQ(lineLength, 8 * kW);
            EXPECT_EQ(lines, 8 * kH);
            if (picture != nullptr)
                *picture = Picture(buffer, lineLength, lines);
        }
        return result;
    }

    Source m_source;
    MovieFrameReader* m_context = nullptr;
};

} // namespace

TEST_F(MovieFrames, FramesComeOneAtATimeWithTheirPalette)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    m.Record(12, 0, MovieWriter::Palette(10, {1, 2, 3, 4, 5, 6}));
    AddFrame(m, 0, 10, 2);
    m.NextChunk();
    m.Record(13, 0, MovieWriter::PackedPalette({{11, {60, 61, 62}}, {200, {7, 8, 9}}}));
    AddFrame(m, 1);
    m.NextChunk();
    AddFrame(m, 2, 0, 0, /*swap=*/false); // decoded into the same buffer again
    m.End();
    ASSERT_NE(Open(m.Bytes()), nullptr);

    std::vector<uint8_t> picture;
    const uint8_t* palette = nullptr;
    int first = -1;
    int count = -1;
    ASSERT_EQ(Next(&picture), 0);
    EXPECT_EQ(picture, Expected(0));
    GetMovieFramePalette(m_context, &palette, &first, &count);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::vector<uint8_t>(palette + 30, palette + 36), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    ASSERT_EQ(Next(&picture), 0);
    EXPECT_EQ(picture, Expected(1));
    GetMovieFramePalette(m_context, &palette, &first, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::vector<uint8_t>(palette + 30, palette + 36), (std::vector<uint8_t>{1, 2, 3, 60, 61, 62}));
    EXPECT_EQ(std::vector<uint8_t>(palette + 600, palette + 603), (std::vector<uint8_t>{7, 8, 9}));

    ASSERT_EQ(Next(&picture), 0);
    EXPECT_EQ(picture, Expected(2));
    // The end stays the end.
    EXPECT_EQ(Next(), MOVIE_END);
    EXPECT_EQ(Next(), MOVIE_END);
    EXPECT_TRUE(g_passed.empty());
}

// Timing, sound, the older codings, show-frame records with a field selector
// and unknown types go to the record callback, in order; a non-zero answer
// ends the call with it, clears the palette range, and the next call goes on.
TEST_F(MovieFrames, OtherRecordsGoToTheRecordCallback)
{
    MovieWriter m;
    m.Record(2, 0, MovieWriter::Timer(1000, 1));
    m.Record(3, 1, MovieWriter::SoundSetup(0, 22050, 4096));
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    m.Record(12, 0, MovieWriter::Palette(0, {1, 1, 1}));
    AddFrame(m, 0, 0, 1);
    m.NextChunk();
    m.Record(4, 0, "");
    m.Record(9, 0, MovieWriter::Silence(1, 100));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0, /*selector=*/1));
    m.Record(30, 2, "xyz");
    AddFrame(m, 1);
    m.End();
    ASSERT_NE(Open(m.Bytes()), nullptr);

    ASSERT_EQ(Next(), 0);
    ASSERT_EQ(g_passed.size(), 2u);
    EXPECT_EQ(g_passed[0].type, 2);
    EXPECT_EQ(g_passed[1].type, 3);
    EXPECT_EQ(g_passed[1].version, 1);

    g_failType = 9;
    g_failResult = 7;
    EXPECT_EQ(Next(), 7);
    int first = -1;
    int count = -1;
    GetMovieFramePalette(m_context, nullptr, &first, &count);
    EXPECT_EQ(count, 0);

    std::vector<uint8_t> picture;
    ASSERT_EQ(Next(&picture), 0);
    EXPECT_EQ(picture, Expected(1));
    ASSERT_EQ(g_passed.size(), 6u);
    EXPECT_EQ(g_passed[2].type, 4);
    EXPECT_EQ(g_passed[3].type, 9);
    EXPECT_EQ(g_passed[4].type, 7);
    EXPECT_EQ(g_passed[5].type, 30);
    EXPECT_EQ(g_passed[5].version, 2);
    EXPECT_EQ(g_passed[5].length, 3u);

    // Without a callback those records are skipped.
    ASSERT_NE(Open(m.Bytes(), nullptr), nullptr);
    EXPECT_EQ(Next(), 0);
    EXPECT_EQ(Next(&picture), 0);
    EXPECT_EQ(picture, Expected(1));
}

// The reader works in its own state: a movie being played goes on between
// the reader's calls as if they had not happened.
TEST_F(MovieFrames, PlayedMovieIsLeftAlone)
{
    MovieWriter played;
    played.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    AddFrame(played, 5);
    played.NextChunk();
    AddFrame(played, 6);
    played.End();
    ASSERT_EQ(Prep(played.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);

    const MoviePlayerState& global = GetMoviePlayerState();
    const uint8_t* chunk = global.chunk;
    const uint32_t recordPos = global.recordPos;
    IDirectDrawSurface* target = global.buffers[global.targetIndex].surface;

    MovieWriter read;
    read.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    read.Record(12, 0, MovieWriter::Palette(0, {63, 63, 63}));
    AddFrame(read, 0, 0, 1);
    read.End();
    ASSERT_NE(Open(read.Bytes()), nullptr);
    std::vector<uint8_t> picture;
    ASSERT_EQ(Next(&picture), 0);
    EXPECT_EQ(picture, Expected(0));
    EXPECT_EQ(Next(), MOVIE_END);

    EXPECT_EQ(global.chunk, chunk);
    EXPECT_EQ(global.recordPos, recordPos);
    EXPECT_EQ(global.buffers[global.targetIndex].surface, target);
    EXPECT_EQ(global.palette[0], 0);
    CloseMovieFrames(m_context);
    m_context = nullptr;

    ASSERT_EQ(StepMovie(), 0);
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_EQ(g_draws[1].pixels, Expected(6));
    EXPECT_EQ(StepMovie(), MOVIE_END);
}

TEST_F(MovieFrames, OpeningNeedsAGoodHeaderAndDirectDraw)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    AddFrame(m, 0);
    m.End();
    const std::string good = m.Bytes();

    std::string badCheck = good;
    badCheck[24] = 0x34;
    EXPECT_EQ(Open(badCheck), nullptr);
    std::string badSignature = good;
    badSignature[0] = 'q';
    EXPECT_EQ(Open(badSignature), nullptr);
    EXPECT_EQ(Open(good.substr(0, 20)), nullptr);  // cut in the header
    EXPECT_EQ(Open(good.substr(0, 40)), nullptr);  // cut in the first chunk
    EXPECT_EQ(g_allocations, 0);

    SetMovieDirectDraw(nullptr);
    EXPECT_EQ(Open(good), nullptr);
    SetMovieDirectDraw(dd);
    ASSERT_NE(Open(good), nullptr);
    EXPECT_EQ(Next(), 0);
    CloseMovieFrames(m_context);
    m_context = nullptr;
    EXPECT_EQ(g_allocations, 0);
}

// Records the reader cannot run, or that are bad, end the call with their
// code, and every later call with the same code.
TEST_F(MovieFrames, BadRecordsEndTheReading)
{
    auto movie = [](auto&& body) {
        MovieWriter m;
        body(m);
        m.End();
        return m.Bytes();
    };
    const std::string raw64(64, '\x11');
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    } cases[] = {
        {"high colour", movie([](MovieWriter& m) { m.Record(5, 2, MovieWriter::VideoSetup(kW, kH, 1, 1)); }),
         MOVIE_ERR_VIDEO},
        {"two fields", movie([](MovieWriter& m) { m.Record(5, 2, MovieWriter::VideoSetup(kW, kH, 2, 0)); }),
         MOVIE_ERR_VIDEO},
        {"short video set-up", movie([](MovieWriter& m) { m.Record(5, 2, std::string("\x02\0\x02\0", 4)); }), MOVIE_ERR_INVALID},
        {"block coding version 2", movie([&](MovieWriter& m) {
             m.Record(5, 2, MovieWriter::VideoSetup(1, 1));
             m.Record(15, 0, MovieWriter::KindMap({11}));
             m.Record(17, 2, MovieWriter::Video(0, 0, 1, 1, false, raw64));
         }),
         MOVIE_ERR_INVALID},
        {"block coding before set-up", movie([&](MovieWriter& m) {
             m.Record(15, 0, MovieWriter::KindMap({11}));
             m.Record(17, 3, MovieWriter::Video(0, 0, 1, 1, false, raw64));
         }),
         MOVIE_ERR_INVALID},
        {"raw block cut short", movie([&](MovieWriter& m) {
             m.Record(5, 2, MovieWriter::VideoSetup(1, 1));
             m.Record(15, 0, MovieWriter::KindMap({11}));
             m.Record(17, 3, MovieWriter::Video(0, 0, 1, 1, false, raw64.substr(0, 63)));
         }),
         MOVIE_ERR_INVALID},
        {"show frame before set-up", movie([](MovieWriter& m) { m.Record(7, 1, MovieWriter::ShowFrame(0, 0)); }),
         MOVIE_ERR_INVALID},
        {"show frame cut short", movie([](MovieWriter& m) { m.Record(7, 1, std::string(4, '\0')); }),
         MOVIE_ERR_INVALID},
        {"palette past entry 255", movie([](MovieWriter& m) { m.Record(12, 0, MovieWriter::Palette(255, {1, 2, 3, 4, 5, 6})); }),
         MOVIE_ERR_INVALID},
        {"gradient past entry 255", movie([](MovieWriter& m) { m.Record(11, 0, MovieWriter::Gradient(250, 3, 3, 0, 0, 0)); }),
         MOVIE_ERR_INVALID},
        {"record past its chunk", movie([](MovieWriter& m) { m.RawBody(std::string("\x40\0\x0C\0\0\0", 6)); }),
         MOVIE_ERR_INVALID},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Open(c.bytes), nullptr) << c.what;
        EXPECT_EQ(Next(), c.code) << c.what;
        EXPECT_EQ(Next(), c.code) << c.what;
    }

    // A chunk longer than the rest of the file fails its read.
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    m.NextChunk();
    AddFrame(m, 0);
    m.End();
    const std::string full = m.Bytes();
    ASSERT_NE(Open(full.substr(0, full.size() - 10)), nullptr);
    EXPECT_EQ(Next(), MOVIE_ERR_IO);
    EXPECT_EQ(Next(), MOVIE_ERR_IO);
}

TEST_F(MovieFrames, GradientBlocksOfOneRowOrColumnGiveZero)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(kW, kH));
    m.Record(11, 0, MovieWriter::Gradient(0, 1, 3, 10, 3, 1));
    AddFrame(m, 0);
    m.End();
    ASSERT_NE(Open(m.Bytes()), nullptr);
    ASSERT_EQ(Next(), 0);
    const uint8_t* palette = nullptr;
    GetMovieFramePalette(m_context, &palette, nullptr, nullptr);
    // Block A: one row, so red is 0; blue runs 0, 31 * 5 / 8, 63 * 5 / 8.
    EXPECT_EQ(std::vector<uint8_t>(palette, palette + 9), (std::vector<uint8_t>{0, 0, 0, 0, 0, 19, 0, 0, 39}));
    // Block B: one column, so blue is 0; green runs 0, 31, 63.
    EXPECT_EQ(std::vector<uint8_t>(palette + 30, palette + 39), (std::vector<uint8_t>{0, 0, 0, 0, 31, 0, 0, 63, 0}));
}
