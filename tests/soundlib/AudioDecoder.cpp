// The compressed audio decoder, fed from memory through its read callback,
// against streams built by the fixture writer.
#include "AudioDecoder.h"
#include "fixtures/AudioWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The bytes the sanitizer's allocator holds now (its run-time library has it;
// the test build always runs under AddressSanitizer).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace {

using fixtures::AudioStreamHeader;
using fixtures::AudioWriter;

// Input from memory, handed out in pieces of at most `chunk` bytes.
struct Source {
    // The decoder is handed a pointer to this object and uses it on each read, so a Source has to
    // outlive the decoder opened on it.
    std::string data;
    size_t pos = 0;
    size_t chunk = 512;
    // Lets a test show that a read answered without asking for input.
    int calls = 0;
};

// Returns the smallest of the request, the chunk limit and what is left, so a call may give fewer
// bytes than asked. At the end of the data it returns 0. pos never passes data.size(), which keeps
// the unsigned subtraction from wrapping.
int ReadSource(void* user, void* buffer, int bytes)
{
    auto* s = static_cast<Source*>(user);
    ++s->calls;
    const size_t n = std::min({static_cast<size_t>(bytes), s->chunk, s->data.size() - s->pos});
    std::memcpy(buffer, s->data.data() + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}

// Joins byte pairs, low byte first. An odd last byte is dropped: a count of 5 gives two samples. A
// count of 0 or less gives none, so a failed read ends up as an empty vector.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes, int count)
{
    std::vector<int16_t> out;
    for (int i = 0; i + 1 < count; i += 2)
        out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

// One read of up to `bytes` bytes, as samples.
std::vector<int16_t> ReadOnce(AudioDecoder* d, int bytes)
{
    // The 8 spare bytes are a guard area. The first of them is checked after the read to catch a
    // decoder that writes past the count.
    std::vector<uint8_t> buf(static_cast<size_t>(bytes) + 8, 0xCD);
    const int got = AudioDecoderRead(d, buf.data(), bytes);
    EXPECT_GE(got, 0);
    EXPECT_LE(got, bytes);
    EXPECT_EQ(buf[static_cast<size_t>(bytes)], 0xCD) << "wrote past the byte count";
    return Samples(buf, got);
}

// Opens a stream, reads it in pieces of `piece` bytes until 0 comes back, closes.
std::vector<int16_t> DecodeAll(const std::string& stream, int piece = 4096, size_t chunk = 512)
{
    Source src;
    src.data = stream;
    src.chunk = chunk;
    int channels = 0, rate = 0;
    uint32_t total = 0;
    AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, &channels, &rate, &total);
    EXPECT_NE(d, nullptr);
    std::vector<int16_t> out;
    // The check above is an EXPECT, because ASSERT cannot be used in a function that returns a
    // value. The null case therefore has to leave here by itself.
    if (!d)
        return out;
    // An empty part ends the loop, so piece has to be at least 2: one byte holds no whole sample
    // and would look like the end of the stream. A read that fails before giving a value also ends
    // it.
    for (;;) {
        const std::vector<int16_t> part = ReadOnce(d, piece);
        if (part.empty())
            break;
        out.insert(out.end(), part.begin(), part.end());
    }
    AudioDecoderClose(d);
    return out;
}

// The product is cut to its low 16 bits and read as signed: index 3 with step -7 gives -21, while
// 40 with step 900 gives 36000, which becomes -29536.
int16_t Entry(int index, int step) { return static_cast<int16_t>(static_cast<uint16_t>(index * step)); }

std::vector<int16_t> Entries(const std::vector<int>& indices, int step)
{
    std::vector<int16_t> out;
    for (int i : indices)
        out.push_back(Entry(i, step));
    return out;
}

// Sets only the fields that shape the blocks; the channel count and sample rate keep the defaults
// of AudioStreamHeader. A block has 2^levels columns of the given number of rows.
AudioStreamHeader Header(uint32_t count, int levels, int rows)
{
    AudioStreamHeader h;
    h.valueCount = count;
    h.levels = levels;
    h.rows = rows;
    return h;
}

// ---------------------------------------------------------------------------
// Open

TEST(AudioDecoderOpen, RefusesAnythingButSignatureAndVersionOne)
{
    // The two cases with signature 0x032897 differ from an accepted stream only in the version,
    // and the first two only in the signature, so each check is tested by itself.
    struct Case {
        uint32_t signature;
        int version;
    } cases[] = {{0x032896, 1}, {0x022897, 1}, {0x032897, 0}, {0x032897, 2}, {0x000000, 0}, {0x979728, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.signature << " v" << c.version);
        AudioWriter w(Header(4, 0, 4), c.signature, c.version);
        w.BeginBlock(2, 1);
        w.Column(7, {1, 2, 3, 4});
        Source src;
        src.data = w.Bytes();
        // 77 is a marker: the zeros expected below can only be there if the refusing call wrote
        // them.
        int channels = 77, rate = 77;
        uint32_t total = 77;
        EXPECT_EQ(AudioDecoderOpen(ReadSource, &src, &channels, &rate, &total), nullptr);
        EXPECT_EQ(channels, 0);
        EXPECT_EQ(rate, 0);
        EXPECT_EQ(total, 0u);
    }
}

TEST(AudioDecoderOpen, RefusesEmptyOrShortInput)
{
    const std::string good = AudioWriter(Header(0, 0, 0)).Bytes();
    for (size_t len : {size_t(0), size_t(2), size_t(3)}) {
        Source src;
        src.data = good.substr(0, len);
        int channels = 77, rate = 77;
        uint32_t total = 77;
        EXPECT_EQ(AudioDecoderOpen(ReadSource, &src, &channels, &rate, &total), nullptr) << len;
        // One sum covers the three outputs; left untouched they would add up to 231.
        EXPECT_EQ(channels + rate + static_cast<int>(total), 0);
    }
}

TEST(AudioDecoderOpen, ReportsTheHeaderFields)
{
    // The count needs more than 16 bits: a reader that kept only the low half would report 0x2345.
    AudioStreamHeader h = Header(0x12345, 3, 7);
    h.channels = 2;
    h.sampleRate = 44100;
    Source src;
    src.data = AudioWriter(h).Bytes();
    int channels = 0, rate = 0;
    uint32_t total = 0;
    AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, &channels, &rate, &total);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(total, 0x12345u);
    AudioDecoderClose(d);
    // Closing a null decoder has to be accepted, so callers may close without checking.
    AudioDecoderClose(nullptr);
}

TEST(AudioDecoderOpen, RowlessHeaderIsRefusedOnlyWhenItHasValues)
{
    {
        Source src;
        src.data = AudioWriter(Header(5, 2, 0)).Bytes();
        int channels = 77, rate = 77;
        uint32_t total = 77;
        EXPECT_EQ(AudioDecoderOpen(ReadSource, &src, &channels, &rate, &total), nullptr);
        EXPECT_EQ(channels + rate + static_cast<int>(total), 0);
    }
    {
        // Nothing to decode: every read answers 0 and reads no input.
        Source src;
        // The bytes after the header give a decoder that wrongly reads on something to take, which
        // the call counter would then show.
        src.data = AudioWriter(Header(0, 2, 0)).Bytes() + std::string(64, '\x55');
        AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, nullptr, nullptr, nullptr);
        ASSERT_NE(d, nullptr);
        // Opening reads input itself, so the counter is noted only after it.
        const int calls = src.calls;
        EXPECT_TRUE(ReadOnce(d, 100).empty());
        EXPECT_TRUE(ReadOnce(d, 100).empty());
        EXPECT_EQ(src.calls, calls);
        AudioDecoderClose(d);
    }
    {
        // Rows but no values: the same.
        Source src;
        src.data = AudioWriter(Header(0, 1, 4)).Bytes();
        AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, nullptr, nullptr, nullptr);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(ReadOnce(d, 100).empty());
        AudioDecoderClose(d);
    }
}

// ---------------------------------------------------------------------------
// Unpacking methods, with 0 levels (one column, no filter: the samples are
// the unpacked values). Every block under test is followed by a block of
// known values, which only decodes right when the one before used exactly
// its own bits.

struct MethodCase {
    // The values are table indices, not samples: the expected sample is value times step, cut to
    // 16 bits. In the cases below they stay within -2^exponent to 2^exponent - 1, so exponent 3
    // allows -8 to 7.
    int method;
    int exponent;
    int step;
    std::vector<int> values;
};

// Non-zero values of both signs, so that a shift by even a few bits is unlikely to decode to the
// same numbers.
const std::vector<int> kFollower = {1, -2, 3, -4};

TEST(AudioDecoderMethods, EachMethodDecodesItsCodesAndUsesOnlyItsBits)
{
    const MethodCase cases[] = {
        {0, 3, -7, {0, 0, 0, 0, 0}},
        {3, 2, 3, {-4, -3, -2, -1, 0, 1, 2, 3}},
        {4, 3, -7, {-8, 7, 0, 1}},
        {8, 7, 2, {-128, 127, 5, -1}},
        {12, 11, 1, {-2048, 2047}},
        {16, 15, 1, {-32768, 32767, 1, -1}},
        {17, 3, -7, {0, 0, 1, 0, -1, 0}},            // ends with a lone zero: two-zero code, one row
        {17, 3, 5, {0, 0, 0}},
        {18, 3, -7, {0, 1, -1, 0}},
        {19, 3, -7, {-1, 0, 1, 1, 1, -1, 0}},        // last group of one: two digits dropped
        {19, 3, 9, {1, -1}},
        {20, 3, -7, {0, 0, -2, -1, 0, 1, 2, 0}},
        {21, 3, -7, {0, -2, -1, 1, 2}},
        {22, 3, -7, {-2, -1, 0, 1, 2, 2, -2, 0}},
        {23, 3, -7, {0, 0, -3, -2, -1, 1, 2, 3, 0, 1}},
        {24, 3, -7, {0, -3, -2, -1, 1, 2, 3, 0}},
        {26, 3, -7, {0, 0, -4, -3, -2, -1, 1, 2, 3, 4, 0, 1}},
        {27, 3, -7, {0, -4, -3, -2, -1, 1, 2, 3, 4}},
        {29, 3, -7, {-5, 5, 0, -1, 4}},              // odd count: last pair half used
        {29, 3, 11, {5, -5, 3, 2}},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " step " << c.step);
        const int rows = static_cast<int>(c.values.size());
        // With 0 levels a block is one column, so the count of 2 * rows covers exactly the block
        // under test and its follower.
        AudioWriter w(Header(static_cast<uint32_t>(2 * rows), 0, rows));
        w.BeginBlock(c.exponent, static_cast<int16_t>(c.step));
        // Checked because a value the method cannot code would leave a stream that says nothing
        // about the decoder.
        ASSERT_TRUE(w.Column(c.method, c.values));
        std::vector<int> follower(static_cast<size_t>(rows));
        // Repeats the four known values to fill the block: 5 rows give 1, -2, 3, -4, 1.
        for (int i = 0; i < rows; ++i)
            follower[static_cast<size_t>(i)] = kFollower[static_cast<size_t>(i) % kFollower.size()];
        // A step unlike those in the cases also shows that the second block rebuilt the table: the
        // follower decodes to 100, -200, 300, -400.
        w.BeginBlock(3, 100);
        ASSERT_TRUE(w.Column(7, follower));

        std::vector<int16_t> expected = Entries(c.values, c.step);
        const std::vector<int16_t> tail = Entries(follower, 100);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(DecodeAll(w.Bytes()), expected);
    }
}

TEST(AudioDecoderMethods, MethodZeroConsumesNoBits)
{
    // Several columns of method 0 in a row: any bit consumed would shift the
    // following codes. Without the filter only 0 levels qualify, so each
    // method-0 column is its own block here.
    AudioWriter w(Header(9, 0, 3));
    // Three blocks of three rows make up the 9 values. The last holds 1, -4, 3 with step 3, hence
    // 3, -12, 9 after six zeros.
    w.BeginBlock(2, 3);
    w.Column(0, {});
    w.BeginBlock(2, 3);
    w.Column(0, {});
    w.BeginBlock(2, 3);
    w.Column(5, {1, -4, 3});
    const std::vector<int16_t> expected = {0, 0, 0, 0, 0, 0, 3, -12, 9};
    EXPECT_EQ(DecodeAll(w.Bytes()), expected);
}

TEST(AudioDecoderMethods, GroupedCodesPastTheirRangeGiveTheLowestDigit)
{
    // A group code packs several digits into one number, so some bit patterns go unused. Three
    // base-3 digits use 0 to 26 of 5 bits, three base-5 digits 0 to 124 of 7 bits, and two base-11
    // digits 0 to 120 of 7 bits. Each method is tried with its first unused code and with the
    // highest one.
    struct Case {
        int method;
        uint32_t code;
        int bits;
        int perCode;
        int lowest;
    } cases[] = {{19, 27, 5, 3, -1}, {19, 31, 5, 3, -1}, {22, 125, 7, 3, -2},
                 {22, 127, 7, 3, -2}, {29, 121, 7, 2, -5}, {29, 127, 7, 2, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " code " << c.code);
        AudioWriter w(Header(static_cast<uint32_t>(c.perCode), 0, c.perCode));
        w.BeginBlock(3, 6);
        // The 5-bit method number and the code are written directly, since Column starts from
        // values and no values lead to these codes.
        w.Bits(static_cast<uint32_t>(c.method), 5);
        w.Bits(c.code, c.bits);
        // Each digit of the group falls back to the lowest, so with step 6 method 19 gives three
        // times -6, method 22 three times -12 and method 29 twice -30.
        EXPECT_EQ(DecodeAll(w.Bytes()), std::vector<int16_t>(static_cast<size_t>(c.perCode), Entry(c.lowest, 6)));
    }
}

// In the first stream -40 x 1000 = -40000 wraps up to 25536, and 33000 becomes -32536. In the
// second, exponent 0 builds only the entries for -1 and 0, so -1 gives -5 while 9 and -30 find the
// zeros of a new table.
TEST(AudioDecoderMethods, ValueTableWrapsAndStartsZeroed)
{
    // Products wrap to 16 bits: 40 x 1000 = 40000 -> -25536.
    EXPECT_EQ(DecodeAll(fixtures::WriteSimpleAudioStream(3, 6, 1000, 8, {40, -40, 33})),
              (std::vector<int16_t>{-25536, 25536, 33000 - 65536}));
    // An index beyond the range the block built reads the table as it was:
    // a fresh decoder's table is all zeros.
    EXPECT_EQ(DecodeAll(fixtures::WriteSimpleAudioStream(4, 0, 5, 7, {9, -1, 0, -30})),
              (std::vector<int16_t>{0, -5, 0, 0}));
}

// ---------------------------------------------------------------------------
// Reading

TEST(AudioDecoderRead, ValueCountNotAMultipleOfTheBlockStopsInsideTheLastBlock)
{
    // Six values in blocks of four: the second block gives 5 and 6, and its 7 and -8 must never
    // come out.
    AudioWriter w(Header(6, 0, 4));
    w.BeginBlock(3, 1);
    w.Column(7, {1, 2, 3, 4});
    w.BeginBlock(3, 1);
    w.Column(7, {5, 6, 7, -8});
    Source src;
    src.data = w.Bytes();
    AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ReadOnce(d, 1000), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
    // Asked twice, because the end has to stay the end on later reads.
    EXPECT_TRUE(ReadOnce(d, 1000).empty());
    EXPECT_TRUE(ReadOnce(d, 1000).empty());
    AudioDecoderClose(d);
}

TEST(AudioDecoderRead, InvalidMethodEndsTheReadAndTheNextReadDecodesTheNextBlock)
{
    // The method numbers that decode to nothing. The field is 5 bits wide, so a damaged stream can
    // hold them.
    for (int bad : {1, 2, 25, 28, 30, 31}) {
        SCOPED_TRACE(testing::Message() << "method " << bad);
        AudioWriter w(Header(6, 0, 3));
        w.BeginBlock(3, 1);
        w.Column(7, {1, 2, 3});
        w.BeginBlock(3, 1);
        // Writes a method number with no codes after it. The decoder has to stop right behind that
        // number, or the header of the third block would be read from the wrong bit.
        w.Column(bad, {});
        w.BeginBlock(3, 2);
        w.Column(7, {4, 5, 6});
        Source src;
        src.data = w.Bytes();
        AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, nullptr, nullptr, nullptr);
        ASSERT_NE(d, nullptr);
        // The values decoded before the bad block are still delivered; the failure only cuts this
        // read short.
        EXPECT_EQ(ReadOnce(d, 1000), (std::vector<int16_t>{1, 2, 3}));
        // The failed block counted no values: the block after it completes the stream.
        EXPECT_EQ(ReadOnce(d, 1000), (std::vector<int16_t>{8, 10, 12}));
        EXPECT_TRUE(ReadOnce(d, 1000).empty());
        AudioDecoderClose(d);
    }
}

TEST(AudioDecoderRead, InputCutShortDecodesAsZeroBitsUntilTheCountIsUsedUp)
{
    // Eleven values need three blocks of four rows, but only one is written. The other seven
    // values come from zero bits, which read as method 0 and so give zeros.
    AudioWriter w(Header(11, 0, 4));
    w.BeginBlock(3, 3);
    w.Column(7, {1, -2, 3, -4});
    Source src;
    src.data = w.Bytes();
    AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<int16_t> expected = {3, -6, 9, -12};
    expected.resize(11, 0);
    EXPECT_EQ(ReadOnce(d, 1000), expected);
    EXPECT_TRUE(ReadOnce(d, 1000).empty());
    // The source has been drained, so the zeros did not come from giving up early.
    EXPECT_EQ(src.pos, src.data.size());
    AudioDecoderClose(d);
}

TEST(AudioDecoderRead, PiecesOfAnySizeAndInputInAnyChunksGiveTheSameSamples)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> value(-16, 15);
    // Five blocks of 8 columns by 13 rows hold 520 values. Taking off 3 makes the stream also end
    // inside a block, at 517.
    AudioWriter w(Header(8 * 13 * 5 - 3, 3, 13));
    for (int b = 0; b < 5; ++b) {
        w.BeginBlock(4, static_cast<int16_t>(37 * (b + 1)));
        for (int c = 0; c < 8; ++c) {
            std::vector<int> column(13);
            for (int& v : column)
                v = value(rng);
            // Even columns use method 0, which stores no codes, so the filter gets silent columns
            // between filled ones.
            w.Column(c % 2 ? 6 : 0, column);
        }
    }
    ASSERT_TRUE(w.Ok());
    // One read with room for far more than the 1034 bytes of the stream gives the result that the
    // split reads are compared with.
    const std::vector<int16_t> whole = DecodeAll(w.Bytes(), 1 << 20);
    ASSERT_EQ(whole.size(), size_t(8 * 13 * 5 - 3));
    // A block is 208 bytes of output, so pieces of 206 slide across its end by one sample per
    // block, and 1000 spans several blocks. 7 is odd and has to act like 6.
    for (int piece : {2, 6, 7, 206, 1000}) {
        for (size_t chunk : {size_t(1), size_t(3), size_t(512)}) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << " chunk " << chunk);
            EXPECT_EQ(DecodeAll(w.Bytes(), piece, chunk), whole);
        }
    }
    // An odd byte count is taken down to whole samples.
    Source src;
    src.data = w.Bytes();
    AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ReadOnce(d, 1).size(), 0u);
    // Starting at the first sample again shows that the one-byte read before used nothing up.
    EXPECT_EQ(ReadOnce(d, 5), std::vector<int16_t>(whole.begin(), whole.begin() + 2));
    AudioDecoderClose(d);
}

// ---------------------------------------------------------------------------
// Synthesis filter

TEST(AudioDecoderFilter, OneLevelByHandWithHistoryCarriedToTheNextBlock)
{
    // Block [a, b] -> [a + 1, 2a - b + 1] >> 1 with zero history; then the
    // history is (a, b): [c, d] -> [a + 2b + c + 1, 2c - b - d + 1] >> 1.
    AudioWriter w(Header(4, 1, 1));
    w.BeginBlock(4, 1);
    w.Column(6, {10});
    w.Column(6, {4});
    w.BeginBlock(4, 1);
    w.Column(6, {6});
    w.Column(6, {2});
    // Block one, [10, 4]: 11 >> 1 = 5 and (20 - 4 + 1) >> 1 = 8. Block two, [6, 2] with history
    // (10, 4): (10 + 8 + 6 + 1) >> 1 = 12 and (12 - 4 - 2 + 1) >> 1 = 3.
    EXPECT_EQ(DecodeAll(w.Bytes()), (std::vector<int16_t>{5, 8, 12, 3}));
}

TEST(AudioDecoderFilter, TwoLevelsByHand)
{
    // [16, 32, 48, 64]: stage 1 on columns (16, 48) and (32, 64) gives
    // [16, 32, -16, 0], +1 on rows 0 and 1 gives [17, 32, -15, 0]; stage 2
    // down the one column gives [17, 2, 66, -62]; shifted by 2: [4, 0, 16, -16].
    AudioWriter w(Header(4, 2, 1));
    // Step 16 turns the indices 1 to 4 into the 16, 32, 48, 64 of the trace above.
    w.BeginBlock(7, 16);
    for (int v : {1, 2, 3, 4})
        w.Column(8, {v});
    // The second pair of stage 2 uses the first as history: 17 + 2 x 32 - 15 = 66 and 2 x -15 - 32
    // - 0 = -62. The shift rounds down, so -62 gives -16 and not -15.
    EXPECT_EQ(DecodeAll(w.Bytes()), (std::vector<int16_t>{4, 0, 16, -16}));
}

// The filter as described, column by column down each view of each chunk.
class ReferenceFilter {
public:
    // Needs at least one level, as Run halves the column count at once. The later stages keep two
    // histories per column of their views; for 8 columns that is 4 + 2 = 6, which is the column
    // count minus 2.
    ReferenceFilter(int levels, int rows)
        : m_columns(1 << levels), m_rows(rows), m_first(static_cast<size_t>(m_columns), 0),
          m_stages(static_cast<size_t>(std::max(m_columns - 2, 0)), 0)
    {
        // 8 columns give chunks of 254 rows, 512 columns give 2, and from 1024 columns the
        // quotient is below 3 and the chunk is a single row.
        m_chunk = 2048 / m_columns < 3 ? 1 : 2048 / m_columns - 2;
    }

    // Filters one block in place, stored row by row. The histories stay in the object, so blocks
    // have to be passed in stream order, and the final shift by the level count is left to the
    // caller.
    void Run(std::vector<int32_t>& block)
    {
        for (int done = 0; done < m_rows;) {
            const int q = std::min(m_chunk, m_rows - done);
            int32_t* chunk = block.data() + static_cast<size_t>(done) * m_columns;
            // The same memory is seen as a narrower and taller view at each stage: q rows of C
            // values become 2q rows of C / 2, then 4q rows of C / 4, down to one column.
            int width = m_columns / 2;
            for (int j = 0; j < width; ++j) {
                int32_t h0 = m_first[2 * j], h1 = m_first[2 * j + 1];
                Column(chunk, width, 2 * q, j, h0, h1);
                // A history is the raw input of the last pair. Here that is a table entry, which
                // fits 16 bits, so storing it as int16_t loses nothing.
                m_first[2 * j] = static_cast<int16_t>(h0);
                m_first[2 * j + 1] = static_cast<int16_t>(h1);
            }
            // Adds 1 to the first column of the 2q rows, after stage 1 and before the later
            // stages, which spread it further; at any other point the results would differ. The
            // unsigned sum wraps where a signed one would be undefined.
            for (int r = 0; r < 2 * q; ++r)
                chunk[r * width] = static_cast<int32_t>(static_cast<uint32_t>(chunk[r * width]) + 1);
            size_t at = 0;
            int height = 4 * q;
            // Halving the width while doubling the height keeps the view on the same q * C values.
            // With 8 columns the widths are 2 and 1, with histories from offsets 0 and 4. With 2
            // columns the width starts at 0 and no stage runs.
            for (width = m_columns / 4; width >= 1; width /= 2, height *= 2) {
                for (int j = 0; j < width; ++j)
                    Column(chunk, width, height, j, m_stages[at + 2 * j], m_stages[at + 2 * j + 1]);
                at += 2 * static_cast<size_t>(width);
            }
            done += q;
        }
    }

private:
    // Replaces each pair (x, y) down column j by (h0 + 2 h1 + x, 2x - h1 - y), then makes the raw
    // pair the new history. The height has to be even. The sums are unsigned so that large values
    // wrap as 32 bits.
    static void Column(int32_t* view, int width, int height, int j, int32_t& h0, int32_t& h1)
    {
        for (int r = 0; r < height; r += 2) {
            int32_t& x = view[r * width + j];
            int32_t& y = view[(r + 1) * width + j];
            // Both inputs are copied first, since x is overwritten before y and the histories need
            // its old value.
            const uint32_t ox = static_cast<uint32_t>(x), oy = static_cast<uint32_t>(y);
            x = static_cast<int32_t>(static_cast<uint32_t>(h0) + 2 * static_cast<uint32_t>(h1) + ox);
            y = static_cast<int32_t>(2 * ox - static_cast<uint32_t>(h1) - oy);
            h0 = static_cast<int32_t>(ox);
            h1 = static_cast<int32_t>(oy);
        }
    }

    // The constructor's initialisers size the vectors from m_columns, so it has to stay declared
    // before them.
    int m_columns, m_rows, m_chunk;
    std::vector<int16_t> m_first;
    std::vector<int32_t> m_stages;
};

TEST(AudioDecoderFilter, ChunksStagesAndHistoriesMatchTheColumnByColumnFilter)
{
    // Rows per chunk: 2048 / C - 2, or 1 from 1024 columns up; the row counts
    // make the last chunk of each block a short one.
    struct Case {
        // 8 columns by 600 rows run as chunks of 254, 254 and 92, and 512 columns by 5 rows as 2,
        // 2 and 1. The last two cases take one row at a time.
        int levels;
        int rows;
    } cases[] = {{1, 3}, {3, 600}, {5, 130}, {9, 5}, {10, 3}, {11, 2}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << c.levels << " rows " << c.rows);
        const int columns = 1 << c.levels;
        const int blocks = 3;
        AudioWriter w(Header(static_cast<uint32_t>(columns * c.rows * blocks), c.levels, c.rows));
        // One filter serves the three blocks of a case, because the histories carry over from
        // block to block.
        ReferenceFilter ref(c.levels, c.rows);
        std::vector<int16_t> expected;
        std::uniform_int_distribution<int> value(-32, 31);
        for (int b = 0; b < blocks; ++b) {
            const int step = b == 1 ? 900 : 13 + b; // 900 x 31 overflows 16 bits after the filter
            w.BeginBlock(5, static_cast<int16_t>(step));
            std::vector<int32_t> block(static_cast<size_t>(columns * c.rows));
            for (int col = 0; col < columns; ++col) {
                std::vector<int> column(static_cast<size_t>(c.rows));
                for (int r = 0; r < c.rows; ++r) {
                    column[static_cast<size_t>(r)] = value(rng);
                    // The stream stores columns while the filter works on rows, so each value is
                    // written to both layouts.
                    block[static_cast<size_t>(r * columns + col)] = Entry(column[static_cast<size_t>(r)], step);
                }
                w.Column(6, column);
            }
            ref.Run(block);
            // Shifts only after the whole filter has run, then keeps the low 16 bits, so a result
            // out of range wraps and is not clamped.
            for (int32_t v : block)
                expected.push_back(static_cast<int16_t>(static_cast<uint16_t>(v >> c.levels)));
        }
        ASSERT_TRUE(w.Ok());
        EXPECT_EQ(DecodeAll(w.Bytes(), 3000), expected);
    }
}

// A block far larger than the stream's values is stored only as far as the
// values reach: a 14-byte header of 32,768 columns by 4,095 rows declaring
// one value allocates little, and a stream whose count ends early in its
// first block decodes the same values as with the whole block.
TEST(AudioDecoderFilter, BlocksLargerThanTheStreamAreSizedByItsValues)
{
    const std::string header = AudioWriter(Header(1, 15, 4095)).Bytes();
    ASSERT_EQ(header.size(), 14u);
    Source src;
    src.data = header;
    // Measured after the source got its copy of the header, so the difference is the decoder's own
    // memory. The full block has over 134 million values, far beyond the 1 MiB allowed below.
    const size_t before = __sanitizer_get_current_allocated_bytes();
    AudioDecoder* d = AudioDecoderOpen(ReadSource, &src, nullptr, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_LT(__sanitizer_get_current_allocated_bytes() - before, 1u << 20);
    // Room for four samples, but the header declares one. No block follows it, so the value comes
    // from zero bits.
    EXPECT_EQ(ReadOnce(d, 8), std::vector<int16_t>{0});
    AudioDecoderClose(d);

    const int levels = 3, columns = 8, rows = 600;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> value(-32, 31);
    std::vector<std::vector<int>> block(columns, std::vector<int>(rows));
    for (auto& column : block)
        for (int& v : column)
            v = value(rng);
    // Each stream carries the same complete block and differs only in the declared count, so a
    // shorter result has to be a prefix of the whole one.
    auto stream = [&](uint32_t count) {
        AudioWriter w(Header(count, levels, rows));
        w.BeginBlock(5, 77);
        for (const auto& column : block)
            w.Column(6, column);
        EXPECT_TRUE(w.Ok());
        return w.Bytes();
    };
    const std::vector<int16_t> whole = DecodeAll(stream(columns * rows));
    ASSERT_EQ(whole.size(), static_cast<size_t>(columns * rows));
    // 7 and 8 lie on either side of the end of the first row, 299 stops three values into row 37,
    // and 4799 is one short of the full block.
    for (uint32_t count : {1u, 7u, 8u, 299u, 4799u}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(DecodeAll(stream(count)), std::vector<int16_t>(whole.begin(), whole.begin() + count));
    }
}

// ---------------------------------------------------------------------------
// Threads

TEST(AudioDecoderThreads, DecodersOnTwoThreadsDoNotDisturbEachOther)
{
    // Each block rebuilds the value table with its own step: decoders sharing
    // one table would read each other's steps.
    auto makeStream = [](int step, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> value(-64, 63);
        const int rows = 64, blocks = 300;
        AudioWriter w(Header(static_cast<uint32_t>(rows * blocks), 0, rows));
        for (int b = 0; b < blocks; ++b) {
            // The step changes with each block, so a table left by another block or decoder gives
            // different samples.
            w.BeginBlock(6, static_cast<int16_t>(step + b));
            std::vector<int> column(static_cast<size_t>(rows));
            for (int& v : column)
                v = value(rng);
            // Every third block uses the grouped method 22, whose digits run only from -2 to 2.
            // The random values would not fit, so that block holds ones.
            w.Column(b % 3 ? 8 : 22, b % 3 ? column : std::vector<int>(column.size(), 1));
        }
        return w.Bytes();
    };
    const std::string a = makeStream(3, 1), b = makeStream(-211, 2);
    // Decoded one after the other first, as the results that the threads have to reproduce.
    const std::vector<int16_t> aloneA = DecodeAll(a, 256), aloneB = DecodeAll(b, 256);
    for (int round = 0; round < 4; ++round) {
        std::vector<int16_t> gotA, gotB;
        // 256 bytes are two blocks of output, so each thread makes many short reads and the two
        // decoders overlap often. Each thread writes only its own vector.
        std::thread ta([&] { gotA = DecodeAll(a, 256); });
        std::thread tb([&] { gotB = DecodeAll(b, 256); });
        ta.join();
        tb.join();
        // Compared only after both joins, when the threads have finished writing.
        EXPECT_EQ(gotA, aloneA);
        EXPECT_EQ(gotB, aloneB);
    }
}

} // namespace
