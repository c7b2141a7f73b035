// The movie file's header and chunks, the record interpreter, palettes, the
// show-frame record with frame dropping, the frame clock, the drawing
// position and the error codes and texts.
#include "MovieTestSupport.h"

#include "mmsystem/MMSystem.h"

#include <cstdio>
#include <cstdlib>

using namespace movietest;

namespace {

// A one-frame 8-bit movie of w × h blocks: set-up, one block-coded frame of
// solid colour, show frame, end.
std::string SolidMovie(uint16_t w, uint16_t h, uint8_t colour = 7, uint8_t version = 2, uint16_t hc = 0)
{
    // Version 2 is the default set-up record, and a non-zero hc switches both the set-up and the
    // block data to two bytes per pixel. The movie fits in one chunk, so Prep loads it whole and a
    // single StepMovie runs from the set-up to the show-frame record.
    MovieWriter m;
    m.Record(5, version, MovieWriter::VideoSetup(w, h, 1, hc, version));
    // Kind 14 fills an 8 by 8 block with one colour, so the coded data holds one colour value per
    // block. The cast widens w before the multiplication, so the count is worked out in size_t.
    std::vector<int> kinds(static_cast<size_t>(w) * h, 14);
    m.Record(15, 0, MovieWriter::KindMap(kinds));
    std::string coded;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // A high-colour block takes its colour as a 16-bit little-endian value, an 8-bit block as
        // one byte. A 2 by 1 movie thus needs 4 bytes or 2.
        if (hc != 0)
            coded += MovieWriter::LE16(colour);
        else
            coded.push_back(static_cast<char>(colour));
    }
    if (hc != 0)
        coded = MovieWriter::HighColourData(coded, "");
    m.Record(17, 3, MovieWriter::Video(0, 0, w, h, false, coded));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    return m.Bytes();
}

TEST_F(MovieTest, HeaderMismatchesAreRefusedAsInvalid)
{
    // Each tail spoils one field and keeps the others good: 0x1B for 0x1A in the size, 0x0101 for
    // 0x0100 in the version, 0x1134 for 0x1133 in the check value. The explicit length 6 is needed
    // because the text contains zero bytes, which would otherwise end it early.
    struct Case {
        const char* name;
        std::string tail;
    } cases[] = {
        {"header size", std::string("\x1B\x00\x00\x01\x33\x11", 6)},
        {"version", std::string("\x1A\x00\x01\x01\x33\x11", 6)},
        {"check value", std::string("\x1A\x00\x00\x01\x34\x11", 6)},
    };
    for (const Case& c : cases) {
        std::string file = MovieWriter::Header(c.tail) + std::string(4 + 8, '\0');
        EXPECT_EQ(Prep(file), MOVIE_ERR_INVALID) << c.name;
        // A refused Prep must leave nothing prepared, so the step after it reports the missing
        // Prep and not the header error again.
        EXPECT_EQ(StepMovie(), MOVIE_ERR_NOTPREPARED) << c.name;
    }
    std::string badSignature = SolidMovie(2, 1);
    badSignature[0] = 'q';
    EXPECT_EQ(Prep(badSignature), MOVIE_ERR_INVALID);

    // The good header passes; a file cut inside its first chunk is a read failure.
    const std::string good = SolidMovie(2, 1);
    EXPECT_EQ(Prep(good), 0);
    // Prep reads the header and the first chunk, so both cuts already fail there: 40 bytes end
    // inside the chunk, 10 bytes inside the header. A short read is an I/O error, unlike a
    // complete header with wrong contents.
    EXPECT_EQ(Prep(good.substr(0, 40)), MOVIE_ERR_IO);
    EXPECT_EQ(Prep(good.substr(0, 10)), MOVIE_ERR_IO);
}

TEST_F(MovieTest, CallsWithoutSetUpFail)
{
    EXPECT_EQ(StepMovie(), MOVIE_ERR_NOTPREPARED);
    SetMovieDirectDraw(nullptr);
    EXPECT_EQ(Prep(SolidMovie(2, 1)), MOVIE_ERR_NODIRECTDRAW);
}

TEST_F(MovieTest, PlaysChunksToTheEndAndFreesItsMemory)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    // The set-up sits alone in the first chunk, so the first step has to run past the chunk's end
    // and load the next one before it meets a show-frame record.
    m.NextChunk();
    m.Record(15, 0, MovieWriter::KindMap({14, 14}));
    m.Record(17, 3, MovieWriter::Video(0, 0, 2, 1, false, "\x05\x06"));
    m.Record(18, 0, "junk");   // types above 17 are skipped by their length
    m.Record(200, 9, std::string(300, 'x'));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.NextChunk();
    // No video record comes before this one, yet it counts as a shown frame and draws the picture
    // again, which gives the two draws checked below.
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_EQ(StepMovie(), MOVIE_END);
    EXPECT_EQ(StepMovie(), MOVIE_END) << "stays prepared at the end";
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_EQ(g_draws[0].pixels[0], 5);
    // The second block starts at x = 8, so its colour 6 is first seen at pixel 8 of the top row.
    EXPECT_EQ(g_draws[0].pixels[8], 6);
    uint32_t shown = 0;
    uint32_t dropped = 0;
    GetMovieFrameCounts(&shown, &dropped);
    EXPECT_EQ(shown, 2u);
    EXPECT_EQ(dropped, 0u);
    EndMovie();
    EXPECT_EQ(g_allocations, 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_NOTPREPARED);
}

TEST_F(MovieTest, BadRecordsEndTheMovie)
{
    // The bodies are written by hand as a 16-bit length, a type byte, a version byte and the data.
    // The first case claims 40 bytes but has 10. The palette case starts at entry 255 with two
    // entries, which would reach entry 256, one past the last.
    struct Case {
        const char* name;
        std::string body; // the first chunk's records
        int code;
    } cases[] = {
        {"record past its chunk", MovieWriter::LE16(40) + std::string("\x0C\x00", 2) + std::string(10, '\0'), MOVIE_ERR_INVALID},
        {"chunk without an end record", MovieWriter::LE16(0) + std::string("\x04\x00", 2), MOVIE_ERR_INVALID},
        {"palette beyond 256 entries", MovieWriter::LE16(7) + std::string("\x0C\x00", 2) +
                                           MovieWriter::Palette(255, {1, 2, 3, 4, 5, 6}).substr(0, 7),
         MOVIE_ERR_INVALID},
        {"video before set-up", MovieWriter::LE16(16) + std::string("\x11\x03", 2) + MovieWriter::Video(0, 0, 2, 1, false, "ab"),
         MOVIE_ERR_INVALID},
    };
    for (const Case& c : cases) {
        MovieWriter m;
        m.RawBody(c.body);
        // Prep loads the chunk without running its records, so it succeeds for these bodies. The
        // error comes from the step that meets the bad record, and that step also ends the movie,
        // hence the different code from the second step.
        EXPECT_EQ(Prep(m.Bytes()), 0) << c.name;
        EXPECT_EQ(StepMovie(), c.code) << c.name;
        EXPECT_EQ(StepMovie(), MOVIE_ERR_NOTPREPARED) << c.name;
    }

    // The next chunk is longer than the rest of the file.
    MovieWriter two;
    two.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    two.NextChunk();
    two.RawBody(std::string(50, '\0'));
    std::string cut = two.Bytes();
    // The last chunk's 50 bytes lose 20, while the first chunk stays whole. Prep therefore passes
    // and the read fails when the step moves on to the second chunk.
    cut.resize(cut.size() - 20);
    ASSERT_EQ(Prep(cut), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_IO);
}

TEST_F(MovieTest, BlockCodingBelowVersionThreeIsInvalid)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    m.Record(15, 0, MovieWriter::KindMap({14, 14}));
    // Apart from its version number this is the same record that plays in the test of chunks
    // above, so the version alone causes the refusal. The step stops here and never reaches the
    // show-frame record.
    m.Record(17, 2, MovieWriter::Video(0, 0, 2, 1, false, "\x05\x06"));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_INVALID);
    EXPECT_TRUE(g_draws.empty());
    EXPECT_FALSE(GetMoviePlayerState().prepared);
}

TEST_F(MovieTest, ShowFrameAfterAChangeMapDrawsNothing)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    // Neither of the two blocks is marked. While this map is pending, the show-frame record still
    // ends the step with 0 but makes no draw call.
    m.Record(14, 0, MovieWriter::ChangeMap({false, false}));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    // The map is gone in the next step.
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_EQ(g_draws.size(), 1u);
}

TEST_F(MovieTest, NonZeroFieldSelectorDrawsNothing)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    // Selector 1 ends the step without a draw. The version 0 record after it has selector 0 and is
    // drawn, so the first one does not disturb later frames.
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0, 1));
    m.Record(7, 0, MovieWriter::ShowFrame(0, 0, 0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_EQ(g_draws.size(), 1u);
}

TEST_F(MovieTest, PaletteRecordsReachTheHostAtShowFrame)
{
    MovieWriter m;
    // This sets entries 10 and 11, which are bytes 30 to 35 of the palette at three bytes an
    // entry. The packed record then sets entries 0, 17 and 255 and must leave the rest as they
    // were.
    m.Record(12, 0, MovieWriter::Palette(10, {1, 2, 3, 4, 5, 6}));
    m.Record(13, 0, MovieWriter::PackedPalette({{0, {9, 9, 9}}, {17, {7, 8, 9}}, {255, {63, 62, 61}}}));
    m.Record(7, 1, MovieWriter::ShowFrame(10, 2));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    // The last argument 0 makes this a palette screen, where changing entries affects pixels
    // already visible. That is why the range is expected twice, first as black and then with its
    // colours.
    SetMovieScreen(960, 800, 640, 0, nullptr, 0, 0, nullptr, 0); // a palette screen
    ASSERT_EQ(StepMovie(), 0);
    const uint8_t* pal = GetMoviePlayerState().palette;
    EXPECT_EQ(pal[30], 1);
    EXPECT_EQ(pal[35], 6);
    EXPECT_EQ(pal[0], 9);
    EXPECT_EQ(pal[3 * 17 + 2], 9);
    EXPECT_EQ(pal[3 * 255], 63);
    EXPECT_EQ(pal[3 * 1], 0) << "entries of clear bits stay";
    // Black first, then the palette; then a call with count 0 for the next frame.
    ASSERT_EQ(g_palettes.size(), 2u);
    EXPECT_TRUE(g_palettes[0].black);
    EXPECT_EQ(g_palettes[0].first, 10);
    EXPECT_EQ(g_palettes[0].count, 2);
    EXPECT_FALSE(g_palettes[1].black);
    ASSERT_EQ(StepMovie(), 0);
    ASSERT_EQ(g_palettes.size(), 3u);
    EXPECT_EQ(g_palettes[2].count, 0);

    // On a direct-colour screen the entries go out at once.
    SetMovieScreen(960, 800, 640, 0, nullptr, 0, 0, nullptr, 1);
    // The calls of the first run are still in the list and would be counted with the new ones.
    // After clearing, a single call that is not black is expected.
    g_palettes.clear();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    ASSERT_EQ(g_palettes.size(), 1u);
    EXPECT_FALSE(g_palettes[0].black);
}

TEST_F(MovieTest, GradientBlocks)
{
    MovieWriter m;
    // Block A: 2 rows × 3 columns from 0; block B: 1 row × 2 columns from 100.
    m.Record(11, 0, MovieWriter::Gradient(0, 2, 3, 100, 1, 2));
    // Block A has three rows of one column from entry 200. Block B has no rows, so it must write
    // nothing: a row of five from entry 0 would change entry 1, checked below.
    m.Record(11, 0, MovieWriter::Gradient(200, 3, 1, 0, 0, 5));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    const uint8_t* pal = GetMoviePlayerState().palette;
    // Entries run row by row. Entry 5 of the first block is row 1, column 2: red is 63 * 1 / 1 =
    // 63 and blue is 63 * 2 / 2 = 63, then scaled by 5 / 8 to 39. Entry 1 has blue 63 / 2 = 31,
    // scaled to 19. All divisions drop the remainder.
    auto entry = [&](int i) { return std::vector<int>{pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]}; };
    EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(entry(1), (std::vector<int>{0, 0, 31 * 5 / 8}));
    EXPECT_EQ(entry(2), (std::vector<int>{0, 0, 63 * 5 / 8}));
    EXPECT_EQ(entry(5), (std::vector<int>{63, 0, 39}));
    // One row: the first component is 0 instead of a division by zero.
    EXPECT_EQ(entry(100), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(entry(101), (std::vector<int>{0, 0, 39}));
    // One column: blue is 0; red runs down the rows.
    EXPECT_EQ(entry(201), (std::vector<int>{31, 0, 0}));
    EXPECT_EQ(entry(202), (std::vector<int>{63, 0, 0}));
}

TEST_F(MovieTest, TimerPeriods)
{
    MovieWriter m;
    m.Record(2, 0, MovieWriter::Timer(1000, 1));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    // The period is the product plus half the second number, rounded down: 125 * 8 + 4 = 1004
    // here, and 1000 * 1 + 0 = 1000 for the first timer. It is kept negated, in microseconds.
    m.Record(2, 0, MovieWriter::Timer(125, 8));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.Record(2, 0, MovieWriter::Timer(125, 8));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    MoviePlayerState& st = GetMoviePlayerState();
    ASSERT_EQ(StepMovie(), 0);
    EXPECT_TRUE(st.timerRunning);
    EXPECT_EQ(st.framePeriod, -1000);
    EXPECT_EQ(GetMovieTime(), -1000);
    ASSERT_EQ(StepMovie(), 0);
    EXPECT_EQ(st.framePeriod, -1004);
    // The offset is saved and the clock moved by 5 ms, so that a timer restarted by the repeated
    // record would show up as a different offset.
    const int64_t offset = st.dueOffset;
    testhooks::AdvanceClock(5);
    ASSERT_EQ(StepMovie(), 0);
    EXPECT_EQ(st.dueOffset, offset) << "the same timer again changes nothing";
}

// One frame: start-frame, show-frame changing count entries.
void LateFrame(MovieWriter& m, uint16_t count)
{
    // The start-frame record puts the frame under the frame clock, so its show-frame record waits
    // or may be dropped. A non-zero count announces palette entries, which must reach the screen,
    // and so protects the frame from dropping.
    m.Record(4, 0, "");
    m.Record(7, 1, MovieWriter::ShowFrame(0, count));
}

// Stops a test whose frame wait does not end: the idle rounds of a wait that
// runs on are counted, and far too many end the program.
void GiveUpOnEndlessWaits()
{
    // The count is static so that the callback can use it without a capture. It therefore outlives
    // a test and has to be set back on each call.
    static int rounds = 0;
    rounds = 0;
    g_idleExtra = [] {
        if (++rounds > 2000000) {
            std::fprintf(stderr, "The frame wait does not end\n");
            // A failed check cannot break out of a loop inside the player, so the process itself
            // is ended, without running destructors. Two million rounds is far above the 130 that
            // a normal three-frame wait takes.
            std::_Exit(1);
        }
    };
}

TEST_F(MovieTest, FramePeriodsAboveOneSecondAreRefused)
{
    GiveUpOnEndlessWaits();
    MovieWriter m;
    // The product of these two is about 2.8e14 microseconds, which does not fit in 32 bits. It
    // must be refused as too long, not cut down to some period that happens to look valid.
    m.Record(2, 0, MovieWriter::Timer(0xFFFFFFFFu, 0xFFFF));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_INVALID);
    EXPECT_FALSE(GetMoviePlayerState().prepared);

    // One second exactly is a period.
    MovieWriter n;
    n.Record(2, 0, MovieWriter::Timer(1000000, 1));
    n.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    n.End();
    ASSERT_EQ(Prep(n.Bytes()), 0);
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_EQ(GetMoviePlayerState().framePeriod, -1000000);
}

// The 32-bit millisecond clock wraps during a frame wait: the wait ends a
// period after it began all the same.
TEST_F(MovieTest, FrameWaitCarriesOnAcrossTheClockWrap)
{
    GiveUpOnEndlessWaits();
    testhooks::SetClock(0xFFFFFFF0u); // 16 ms before the wrap
    MovieWriter m;
    m.Record(2, 0, MovieWriter::Timer(40000, 1));
    for (int i = 0; i < 3; ++i)
        LateFrame(m, 0);
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(StepMovie(), 0) << i;
    // As many rounds as without the wrap.
    EXPECT_EQ(g_idleRounds, 130);
    // The clock started at 16 below zero in unsigned arithmetic and moved 1 ms per idle round, so
    // 130 rounds leave it at 114. A plain comparison of times would go wrong at the wrap;
    // differences do not.
    EXPECT_EQ(timeGetTime(), 130u - 16u);
}

TEST_F(MovieTest, LateFramesAreDroppedButNeverTwoInARow)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    m.Record(2, 0, MovieWriter::Timer(40000, 1));
    // This frame has no start-frame record, so it is drawn without waiting. It takes the first
    // step below and is counted among the shown frames.
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    LateFrame(m, 0); // on time
    LateFrame(m, 0); // late: dropped
    LateFrame(m, 0); // late, but the previous was dropped
    LateFrame(m, 1); // late, but it changes the palette
    LateFrame(m, 0); // late: dropped
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    MoviePlayerState& st = GetMoviePlayerState();
    std::vector<bool> dropped;
    for (int i = 0; i < 5; ++i) {
        // 200 ms is five periods of 40 ms. The first timed frame gets no delay, so it waits for
        // its due time and is drawn.
        if (i > 0)
            testhooks::AdvanceClock(200); // far more than half a period late
        // A dropped frame also returns 0 from the step, so the missing draw call is what reveals
        // it.
        const size_t before = g_draws.size();
        ASSERT_EQ(StepMovie(), 0);
        dropped.push_back(g_draws.size() == before);
    }
    EXPECT_EQ(dropped, (std::vector<bool>{false, true, false, false, true}));
    EXPECT_EQ(st.droppedFrames, 2u);
    // Dropped frames are counted as shown too: one untimed frame and five timed ones make 6, of
    // which 2 were dropped.
    EXPECT_EQ(st.shownFrames, 6u);
}

TEST_F(MovieTest, FrameClockWaitsForEachFrame)
{
    MovieWriter m;
    m.Record(2, 0, MovieWriter::Timer(40000, 1));
    for (int i = 0; i < 3; ++i)
        LateFrame(m, 0);
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    // The first frame is due 40 ms after the timer starts and shows a
    // quarter period later; each further frame one period on.
    ASSERT_EQ(StepMovie(), 0);
    // The rounds are a running total at 1 ms each: 40 for the period plus 10 for the quarter, then
    // 40 more for each of the next two frames.
    EXPECT_EQ(g_idleRounds, 50);
    ASSERT_EQ(StepMovie(), 0);
    EXPECT_EQ(g_idleRounds, 90);
    ASSERT_EQ(StepMovie(), 0);
    EXPECT_EQ(g_idleRounds, 130);
    EXPECT_EQ(GetMoviePlayerState().droppedFrames, 0u);
}

TEST_F(MovieTest, DrawPositionAndScreenFit)
{
    // Sizes are in blocks of 8 pixels, and -1 asks for centring. For 80 by 60 blocks, x is (960 -
    // 640) / 2 = 160 and y is (800 - 480) / 2 = 160; in high colour x doubles to 320 because it
    // counts bytes. The refused ones need 976, 400 + 640 = 1040 and 1 + 800 = 801, each past its
    // limit.
    struct Case {
        const char* name;
        uint16_t w, h, hc;
        int x, y;
        int code;
        int screenX, screenY;
    } cases[] = {
        {"640 pixels centred on 960", 80, 60, 0, -1, -1, 0, 160, 160},
        {"high colour centred (bytes)", 80, 60, 1, -1, -1, 0, 320, 160},
        {"placed", 40, 10, 0, 100, 30, 0, 100, 30},
        {"placed x rounded to 4", 40, 10, 0, 102, 0, 0, 100, 0},
        {"too wide", 122, 10, 0, -1, -1, MOVIE_ERR_SCREEN, 0, 0},
        {"too wide once placed", 80, 10, 0, 400, 0, MOVIE_ERR_SCREEN, 0, 0},
        {"too high once placed", 10, 100, 0, 0, 1, MOVIE_ERR_SCREEN, 0, 0},
    };
    UseHighColourScreen();
    for (const Case& c : cases) {
        g_draws.clear();
        // Prep takes the position without checking it, since the movie's size is not known until
        // its set-up record runs. A bad fit is therefore reported by the step.
        ASSERT_EQ(Prep(SolidMovie(c.w, c.h, 7, 2, c.hc), c.x, c.y), 0) << c.name;
        EXPECT_EQ(StepMovie(), c.code) << c.name;
        if (c.code != 0)
            continue;
        ASSERT_EQ(g_draws.size(), 1u) << c.name;
        EXPECT_EQ(g_draws[0].screenX, c.screenX) << c.name;
        EXPECT_EQ(g_draws[0].screenY, c.screenY) << c.name;
        EXPECT_EQ(g_draws[0].highColour, c.hc) << c.name;
        EXPECT_EQ(g_draws[0].lineLength, 8 * c.w * (c.hc ? 2 : 1)) << c.name;
        EXPECT_EQ(g_draws[0].width, g_draws[0].lineLength) << c.name;
        EXPECT_EQ(g_draws[0].height, 8 * c.h) << c.name;
        EndMovie();
    }
    // A high-colour movie needs a direct-colour screen.
    SetMovieScreen(960, 800, 640, 0, nullptr, 0, 0, nullptr, 0);
    ASSERT_EQ(Prep(SolidMovie(2, 1, 7, 2, 1)), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_SCREEN);
}

TEST_F(MovieTest, VideoSetUpFailures)
{
    // A high-colour movie without a 16-bit screen surface, and buffers that cannot be made.
    ASSERT_EQ(Prep(SolidMovie(2, 1, 7, 2, 1)), 0);
    // The default screen of these tests offers no 16-bit surface, so the set-up record itself
    // fails. With a suitable surface but a palette screen, as at the end of the test above, the
    // error is the screen code instead.
    EXPECT_EQ(StepMovie(), MOVIE_ERR_VIDEO);
    testhooks::FailSurfaceCreation(1);
    ASSERT_EQ(Prep(SolidMovie(2, 1)), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_VIDEO);
    // Creation has to work again here, otherwise the zero-width movie would fail for the wrong
    // reason.
    testhooks::FailSurfaceCreation(0);
    ASSERT_EQ(Prep(SolidMovie(0, 1)), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_VIDEO);
}

TEST_F(MovieTest, LostFrameBuffersFailTheLock)
{
    MovieWriter m;
    m.Record(5, 2, MovieWriter::VideoSetup(2, 1));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.Record(15, 0, MovieWriter::KindMap({14, 14}));
    m.Record(17, 3, MovieWriter::Video(0, 0, 2, 1, false, "\x05\x06"));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    // This step creates the buffers and draws a frame, so the failure below comes from locking
    // existing buffers and not from creating them.
    ASSERT_EQ(StepMovie(), 0);
    // The buffers are lost before the video record.
    testhooks::LoseAllSurfaces();
    EXPECT_EQ(StepMovie(), MOVIE_ERR_LOCK);
}

TEST_F(MovieTest, VideoModeRecords)
{
    MovieWriter m;
    m.Record(10, 0, MovieWriter::VideoMode(3));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), 0) << "skipped while video modes are off";
    // Movie modes stay on across Prep until the screen is described again, so the same movie is
    // prepared anew and now fails on the mode record.
    EnableMovieVideoModes();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_VIDEOMODE);
    SetMovieScreen(960, 800, 640, 0, nullptr, 0, 0, nullptr, 1); // switches them off again
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), 0);
}

TEST_F(MovieTest, ScreenDescriptionBanks)
{
    // The sizes are those of the window and of its steps. A step size of 0 gives one bank and must
    // not be divided by; 65536 / 4096 gives 16.
    SetMovieScreen(960, 800, 640, 0, nullptr, 65536, 0, nullptr, 1);
    EXPECT_EQ(GetMoviePlayerState().banksPerWindow, 1u);
    SetMovieScreen(960, 800, 640, 0, nullptr, 65536, 4096, nullptr, 1);
    EXPECT_EQ(GetMoviePlayerState().banksPerWindow, 16u);
}

int g_keys[8];
int g_keyIndex = 0;
// The answers are handed out in order with no bounds check, so a test must reset the index and
// supply enough of them.
int Key() { return g_keys[g_keyIndex++]; }

TEST_F(MovieTest, BlockingPlayFollowsTheKeyCallback)
{
    MovieWriter m;
    for (int i = 0; i < 3; ++i)
        m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    SetMovieKeyCallback(Key);
    g_keyIndex = 0;
    // Three frames use five answers: one for each frame, and one more for each -1, which holds the
    // movie where it is and asks again. At the end the blocking call returns 0, not the end code,
    // and closes the movie.
    int keys1[] = {0, -1, -1, 0, 0};
    std::copy(std::begin(keys1), std::end(keys1), g_keys);
    g_file = m.Bytes();
    g_pos = 0;
    EXPECT_EQ(RunMovie(&g_file, -1, -1, 0), 0);
    EXPECT_EQ(g_keyIndex, 5);
    EXPECT_FALSE(GetMoviePlayerState().prepared);

    g_keyIndex = 0;
    // The first frame passes with 0, then 27 stops playback and is returned unchanged. This
    // variant leaves the movie prepared, so a caller can step on or end it.
    int keys2[] = {0, 27};
    std::copy(std::begin(keys2), std::end(keys2), g_keys);
    g_pos = 0;
    EXPECT_EQ(RunMovieNoStop(&g_file, -1, -1, 0), 27);
    EXPECT_TRUE(GetMoviePlayerState().prepared);
    // The callback is global to the player. Left in place, it would be called by a later blocking
    // play and read on past the prepared answers.
    SetMovieKeyCallback(nullptr);
}

TEST(MovieErrorText, Table)
{
    // Positive codes other than 1 share one text, 0 and -1 both count as a normal end, and
    // anything below -12 falls to the unknown text, tested right at the boundary with -13.
    const std::pair<int, const char*> cases[] = {
        {5, "Movie aborted with special code"},
        {2, "Movie aborted with special code"},
        {1, "Movie aborted"},
        {0, "Movie completed normally"},
        {-1, "Movie completed normally"},
        {-2, "File I/O error or Unable to allocate I/O buffers"},
        {-3, "Unable to create timer"},
        {-4, "Unable to allocate sound buffers"},
        {-5, "Unable to allocate video buffers"},
        {-6, "Insufficient screen resolution for movie"},
        {-7, "Unable to setup graphics mode used by movie"},
        {-8, "Invalid movie file"},
        {-9, "Incorrect screen color mode"},
        {-10, "StepMovie() without PrepMovie()"},
        {-11, "Unable to initialize DirectDraw"},
        {-12, "DirectDraw Surface Lost"},
        {-13, "Unknown movie error code"},
        {-20, "Unknown movie error code"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(MovieErrorText(code), text) << code;
}

} // namespace
