// The engine's resource types: header checks, section bounds against the
// resource's size, accessors, and their demands through the resource manager
// (loose files of ".\override\").
#include "dravek/DravekTestFrame.h"

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"

#include "fixtures/AudioWriter.h"
#include "fixtures/BitmapWriter.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/MosaicWriter.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/TextResourceWriter.h"
#include "fixtures/TileSetWriter.h"
#include "fixtures/WriterUtil.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using dravektest::TestFrame;

// A resource object parsed straight over bytes the test owns (no manager).
template <class T>
struct Over {
    // The bytes are copied into the struct, so a temporary such as a writer's Bytes() may be
    // passed. The base address is taken once, so the string must not grow or be reassigned while
    // the resource is in use.
    explicit Over(const std::string& data) : bytes(data)
    {
        res.m_pData = reinterpret_cast<BYTE*>(bytes.data());
        res.m_size = static_cast<uint32_t>(bytes.size());
    }
    // Members are destroyed in reverse order, the resource before its bytes. Detaching it first
    // means its own destructor finds no data, as the memory belongs to the string and not to the
    // resource.
    ~Over()
    {
        res.m_pData = nullptr;
        res.m_size = 0;
    }
    // Gives the address of a byte in the owned copy, to compare with the section pointers the
    // resource hands out. The offset is not checked.
    BYTE* At(size_t offset) { return reinterpret_cast<BYTE*>(bytes.data()) + offset; }

    std::string bytes;
    T res;
};

// Entry i has the value i in each of its three low bytes, so a colour read back tells which index
// was looked up: index 15 gives 0x0F0F0F. This holds for up to 256 entries.
std::vector<uint32_t> GreyPalette(size_t n)
{
    std::vector<uint32_t> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = uint32_t(i) * 0x010101u;
    return p;
}

// ---- Bitmaps -------------------------------------------------------------------------

TEST(BmpResource, RowLengthIsPaddedToWholeWords)
{
    struct Case {
        int32_t width;
        uint16_t bits;
        uint32_t words;
    };
    // A row takes its width times its bits, rounded up to 32-bit words. 13 pixels of 4 bits are 52
    // bits and need 2 words, 6 pixels of 24 bits are 144 bits and need 5, while 8 of 24 bits are
    // 192 bits and fill 6 exactly.
    const Case cases[] = {{13, 4, 2}, {8, 4, 1}, {9, 4, 2}, {5, 8, 2}, {4, 8, 1}, {6, 24, 5}, {8, 24, 6}, {1, 24, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bits);
        fixtures::BitmapWriter w(c.width, 3, c.bits);
        // Only the indexed depths get a palette. 16 entries are enough for the 8-bit cases too, as
        // a file may store fewer colours than its depth can address.
        if (c.bits != 24)
            w.SetPalette(GreyPalette(16));
        Over<CBmpResource> bmp(w.Bytes());
        ASSERT_TRUE(bmp.res.Parse());
        EXPECT_EQ(bmp.res.m_nRowLength, c.words);
        EXPECT_EQ(bmp.res.GetRowBytes(), c.words * 4);
        EXPECT_EQ(bmp.res.GetBitCount(), c.bits);
        EXPECT_EQ(bmp.res.GetPixelData(), bmp.At(w.PixelOffset()));
    }
}

TEST(BmpResource, FourBitPixelsAreHighHalfFirstAndRowsBottomUp)
{
    fixtures::BitmapWriter w(13, 2, 4);
    // Entry 10 is 0xAABBCC and entry 3 is 0x778899, the two indices looked up below. The other
    // entries have different values, so a swapped pair of half bytes would show up as a wrong
    // colour.
    w.SetPalette({0x000000, 0x112233, 0x445566, 0x778899, 0, 0, 0, 0, 0, 0, 0xAABBCC, 0, 0, 0, 0, 0});
    w.SetPixel(0, 0, 10).SetPixel(1, 0, 3).SetPixel(12, 1, 2);
    Over<CBmpResource> bmp(w.Bytes());
    ASSERT_TRUE(bmp.res.Parse());

    // The top row is stored second; its first byte holds pixels 0 and 1.
    const BYTE* top = bmp.res.GetPixelData() + 8;
    // Pixel 0 has index 10 and pixel 1 index 3, so the byte is 0xA in the high half and 0x3 in the
    // low half. The step of 8 bytes to this row is 13 pixels of 4 bits padded to two words.
    EXPECT_EQ(top[0], 0xA3);
    EXPECT_EQ(bmp.res.GetPixelIndex(0, 0), 10);
    EXPECT_EQ(bmp.res.GetPixelIndex(1, 0), 3);
    EXPECT_EQ(bmp.res.GetPixelIndex(12, 1), 2);
    EXPECT_EQ(bmp.res.GetPixelData()[6], 0x20); // bottom row, pixel 12: high half of byte 6

    uint32_t colour = 0;
    ASSERT_TRUE(bmp.res.GetPixelColor(0, 0, colour));
    EXPECT_EQ(colour, 0xAABBCCu);
    ASSERT_TRUE(bmp.res.GetPixelColor(1, 0, colour));
    EXPECT_EQ(colour, 0x778899u);
    EXPECT_EQ(bmp.res.GetColorCount(), 16);

    int32_t width = 0, height = 0;
    bmp.res.GetSize(width, height);
    EXPECT_EQ(width, 13);
    EXPECT_EQ(height, 2);

    // Outside the bitmap: index 0, no colour.
    for (auto xy : {std::pair{-1, 0}, std::pair{13, 0}, std::pair{0, 2}, std::pair{0, -1}}) {
        // The pairs lie one step past the left, right, bottom and top edges. Index 0 is a valid
        // index as well, so a caller can tell an outside position only by the result of
        // GetPixelColor.
        EXPECT_EQ(bmp.res.GetPixelIndex(xy.first, xy.second), 0);
        EXPECT_FALSE(bmp.res.GetPixelColor(xy.first, xy.second, colour));
    }
}

TEST(BmpResource, ColourCountsAndTwentyFourBitPixels)
{
    fixtures::BitmapWriter eight(3, 1, 8);
    // Zero in the colours-used field stands for the full 256 entries of an 8-bit bitmap, so the
    // count has to come from the depth and not from the field.
    eight.SetPalette(GreyPalette(256)).SetColorsUsed(0);
    Over<CBmpResource> b8(eight.Bytes());
    ASSERT_TRUE(b8.res.Parse());
    EXPECT_EQ(b8.res.GetColorCount(), 256);
    // The palette follows the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(b8.res.GetPalette(), b8.At(54));

    // A 4-bit file with colours-used 0 stores its 16 entries only; it still
    // reports 256 colours, and every index it can hold has a colour.
    fixtures::BitmapWriter four(3, 1, 4);
    // Pixel 2 uses index 15, the last of the 16 stored entries and the highest that 4 bits can
    // hold. A palette check that insisted on all 256 reported colours would refuse this file.
    four.SetPalette(GreyPalette(16)).SetColorsUsed(0).SetPixel(2, 0, 15);
    Over<CBmpResource> b4(four.Bytes());
    ASSERT_TRUE(b4.res.Parse());
    EXPECT_EQ(b4.res.GetColorCount(), 256);
    uint32_t fourColour = 0;
    ASSERT_TRUE(b4.res.GetPixelColor(2, 0, fourColour));
    EXPECT_EQ(fourColour, 0x0F0F0Fu);

    fixtures::BitmapWriter deep(6, 2, 24);
    // The rows are 18 bytes of pixels padded to 20. Pixel (5, 0) ends the top row, which is stored
    // second, so it is found only if the padding and the bottom-up order are both applied.
    deep.SetPixel(5, 0, 0x102030).SetPixel(0, 1, 0xABCDEF);
    Over<CBmpResource> b24(deep.Bytes());
    ASSERT_TRUE(b24.res.Parse());
    // Without a palette the count is -1 and the palette null. GetPixelIndex then gives 0, and the
    // colour comes straight from the pixel's three bytes.
    EXPECT_EQ(b24.res.GetColorCount(), -1);
    EXPECT_EQ(b24.res.GetPalette(), nullptr);
    EXPECT_EQ(b24.res.GetPixelIndex(5, 0), 0);
    uint32_t colour = 0;
    ASSERT_TRUE(b24.res.GetPixelColor(5, 0, colour));
    EXPECT_EQ(colour, 0x102030u);
    ASSERT_TRUE(b24.res.GetPixelColor(0, 1, colour));
    EXPECT_EQ(colour, 0xABCDEFu);
}

// A colours-used field of 2^31 or more is a count of colours all the same,
// never the -1 of a bitmap without a palette.
TEST(BmpResource, HugeColoursUsedFieldsStayColourCounts)
{
    for (uint16_t bits : {4, 8})
        for (uint32_t used : {0x80000000u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, colours used " << used);
            fixtures::BitmapWriter w(2, 1, bits);
            // The palette is stored in full for the depth, 16 or 256 entries, whatever the field
            // claims. Pixel 1 can therefore still be looked up, which shows that the huge count
            // does not get in the way of the stored colours.
            w.SetPalette(GreyPalette(size_t(1) << bits)).SetColorsUsed(used).SetPixel(1, 0, 5);
            Over<CBmpResource> bmp(w.Bytes());
            ASSERT_TRUE(bmp.res.Parse());
            // The count is returned as a signed number. Passed through unchanged, 0xFFFFFFFF would
            // read as -1, the answer for a bitmap without a palette, so the count is capped at the
            // largest positive value.
            EXPECT_EQ(bmp.res.GetColorCount(), INT32_MAX);
            uint32_t colour = 0;
            ASSERT_TRUE(bmp.res.GetPixelColor(1, 0, colour));
            EXPECT_EQ(colour, 0x050505u);
        }
}

TEST(BmpResource, RefusesForeignDamagedAndShortFiles)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each call makes a fresh writer, so a case can damage one field without touching the others.
    // The good file has 16 palette entries and 4 rows of 4 bytes.
    auto w8 = [] { return fixtures::BitmapWriter(4, 4, 8).SetPalette(GreyPalette(16)); };
    const std::string good = w8().Bytes();
    // Most cases miss by as little as possible. Colours used 0 asks for 256 entries, 1024 bytes,
    // where 16 are stored; 53 bytes are one short of the two headers, which take 54.
    const Case cases[] = {
        {"16 bits", fixtures::BitmapWriter(4, 4, 16).Bytes()},
        {"compression 1", w8().SetCompression(1).Bytes()},
        {"signature", w8().SetSignature(0x4D43).Bytes()},
        {"rows cut short", good.substr(0, good.size() - 1)},
        {"rows start one byte late", [&] {
             std::string b = good;
             // The pixel offset is stored at byte 10. The rows take the last 16 bytes, so size -
             // 16 is the last offset at which they fit, and one more pushes their final byte past
             // the end.
             platform::WriteLE32(b.data() + 10, uint32_t(good.size()) - 16 + 1);
             return b;
         }()},
        {"pixel offset wraps", [&] {
             std::string b = good;
             // Added in 32 bits, this offset plus the 16 bytes of rows comes to 15, which lies
             // inside the file. The bounds check must not rely on such a sum.
             platform::WriteLE32(b.data() + 10, 0xFFFFFFFFu);
             return b;
         }()},
        {"palette beyond the end", w8().SetColorsUsed(0).Bytes()},
        {"colours used huge", w8().SetColorsUsed(0x40000000).Bytes()},
        {"header only", good.substr(0, 53)},
        {"negative height", fixtures::BitmapWriter(4, -4, 24).Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Over<CBmpResource> bmp(c.bytes);
        EXPECT_FALSE(bmp.res.Parse());
        // A refused file leaves nothing behind: the accessors answer as for a bitmap that holds
        // nothing, even where the headers were readable and only a later section failed.
        EXPECT_EQ(bmp.res.GetBitCount(), -1);
        EXPECT_EQ(bmp.res.GetColorCount(), -1);
        EXPECT_EQ(bmp.res.GetPixelData(), nullptr);
        EXPECT_EQ(bmp.res.GetPalette(), nullptr);
        uint32_t colour = 0;
        EXPECT_FALSE(bmp.res.GetPixelColor(0, 0, colour));
        // Both start at 1, so the zeros below prove that GetSize writes its outputs even when
        // nothing is parsed.
        int32_t width = 1, height = 1;
        bmp.res.GetSize(width, height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
    Over<CBmpResource> ok(good);
    EXPECT_TRUE(ok.res.ParseOwnData());
    // The bytes are still in place here. ClearParsed alone takes the section pointers back.
    ok.res.ClearParsed();
    EXPECT_EQ(ok.res.GetPixelData(), nullptr);
}

// An index beyond the stored palette has no colour.
TEST(BmpResource, IndexBeyondThePaletteHasNoColour)
{
    fixtures::BitmapWriter w(2, 1, 8);
    // Four entries are stored, so index 3 is the last with a colour. Parse does not look through
    // the pixels for bad indices; index 200 is caught when its colour is asked for.
    w.SetPalette(GreyPalette(4)).SetPixel(0, 0, 3).SetPixel(1, 0, 200);
    Over<CBmpResource> bmp(w.Bytes());
    ASSERT_TRUE(bmp.res.Parse());
    uint32_t colour = 0;
    EXPECT_TRUE(bmp.res.GetPixelColor(0, 0, colour));
    EXPECT_EQ(colour, 0x030303u);
    EXPECT_FALSE(bmp.res.GetPixelColor(1, 0, colour));
}

// ---- Sounds --------------------------------------------------------------------------

std::string StereoWavc(const std::string& stream, uint32_t decoded)
{
    // The decoded size is a claim in the header, passed apart from the stream, so that a test can
    // promise more bytes than the stream yields.
    fixtures::CompressedSoundHeader h;
    h.channels = 2;
    h.bitsPerSample = 16;
    h.samplesPerSecond = 22050;
    h.decodedSize = decoded;
    return fixtures::CompressedSound(h, stream);
}

TEST(WavResource, CompressedHeaderBuildsItsFormatRecord)
{
    // The stream is ten filler bytes. Parse accepts them because it reads the header only; the
    // sound is decoded later, by CopyData.
    Over<CWavResource> wav(StereoWavc(std::string(10, 'x'), 4000));
    ASSERT_TRUE(wav.res.Parse());
    const WAVEFORMATEX* f = wav.res.GetFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f->nChannels, 2);
    EXPECT_EQ(f->nSamplesPerSec, 22050u);
    // A block is one sample for each channel: 2 channels of 2 bytes make 4, and 22050 blocks a
    // second make 88200 bytes. The compressed header gives channels, bits and rate, and these two
    // are worked out from them.
    EXPECT_EQ(f->nBlockAlign, 4);
    EXPECT_EQ(f->nAvgBytesPerSec, 88200u);
    EXPECT_EQ(f->wBitsPerSample, 16);
    EXPECT_EQ(f->cbSize, 0);
    EXPECT_TRUE(wav.res.m_bCompressed);
    // GetSize reports the length after decoding, the room a caller needs in its buffers. The
    // stored length is kept apart in m_nCompressedSize.
    EXPECT_EQ(wav.res.GetSize(), 4000u);
    EXPECT_EQ(wav.res.m_nCompressedSize, 10u);
    EXPECT_EQ(wav.res.m_pSampleData, wav.At(28));
}

TEST(WavResource, RiffFindsChunksPastPaddedOnes)
{
    fixtures::RiffWaveWriter w;
    // The odd lengths are deliberate. RIFF chunks start at even offsets, so a body of 15 bytes is
    // followed by a pad byte that its length does not count; a walk that missed it would read the
    // next chunk's name one byte early.
    w.AddChunk("LIST", std::string(15, 'l'))
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 11025, 8))
        .AddChunk("fact", std::string(3, 'f'))
        .AddChunk("data", "\x01\x02\x03\x04\x05");
    // 8 bytes of chunk header, 15 of body and 1 of padding make 24. This checks the writer itself,
    // so that the chunks really are padded.
    ASSERT_EQ(w.ChunkOffset(1), w.ChunkOffset(0) + 24);
    Over<CWavResource> wav(w.Bytes());
    ASSERT_TRUE(wav.res.Parse());
    EXPECT_FALSE(wav.res.m_bCompressed);
    const WAVEFORMATEX* f = wav.res.GetFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nChannels, 1);
    EXPECT_EQ(f->nSamplesPerSec, 11025u);
    EXPECT_EQ(f->nBlockAlign, 1);
    EXPECT_EQ(f->wBitsPerSample, 8);
    // The fmt body has 16 bytes and ends before cbSize, so the resource must set this field
    // itself. Read from the file, it would be the first bytes of the next chunk.
    EXPECT_EQ(f->cbSize, 0);
    // The samples start after the chunk's 4-byte name and 4-byte length.
    EXPECT_EQ(wav.res.m_pSampleData, wav.At(w.ChunkOffset(3) + 8));
    EXPECT_EQ(wav.res.GetSize(), 5u);
    EXPECT_EQ(wav.res.m_nCompressedSize, 5u);
}

TEST(WavResource, RefusesUnusableSounds)
{
    const std::string fmt = fixtures::PcmFormatBody(1, 22050, 16);
    const std::string samples(8, 's');
    // Builds one RIFF file from the calls a case makes on a fresh writer, so each case can stand
    // as a single row of the table.
    auto riff = [&](auto build) {
        fixtures::RiffWaveWriter w;
        build(w);
        return w.Bytes();
    };
    fixtures::CompressedSoundHeader oldVersion;
    oldVersion.version = "V1.1";
    fixtures::CompressedSoundHeader pastEnd;
    // The stream given below has 10 bytes, so this claims one more than there is.
    pastEnd.compressedSize = 11;
    fixtures::CompressedSoundHeader offsetPastEnd;
    offsetPastEnd.dataOffset = 0xFFFFFFF0u;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // In the wrapping case the length 0xFFFFFFF8 plus the 8-byte chunk header is 2^32, which is 0
    // in 32 bits: a walk stepping by that sum would stay on the same chunk for ever. The 9 claimed
    // bytes of data stand over 8 samples, and "RI" is too short even for a signature.
    const Case cases[] = {
        {"12-byte fmt", riff([&](auto& w) { w.AddChunk("fmt ", fmt.substr(0, 12)).AddChunk("data", samples); })},
        {"no data", riff([&](auto& w) { w.AddChunk("fmt ", fmt); })},
        {"no fmt", riff([&](auto& w) { w.AddChunk("data", samples); })},
        {"data runs past the end", riff([&](auto& w) { w.AddChunk("fmt ", fmt).AddChunkClaiming("data", 9, samples); })},
        {"chunk length wraps", riff([&](auto& w) { w.AddChunkClaiming("junk", 0xFFFFFFF8u, "").AddChunk("fmt ", fmt).AddChunk("data", samples); })},
        // The walk ends at the RIFF length, before the data chunk.
        {"data beyond the RIFF length", riff([&](auto& w) { w.AddChunk("fmt ", fmt).AddChunk("data", samples).SetRiffLength(4 + 24); })},
        {"not WAVE", riff([&](auto& w) { w.AddChunk("fmt ", fmt).AddChunk("data", samples).SetFormType("AVI "); })},
        {"WAVC V1.1", fixtures::CompressedSound(oldVersion, "abc")},
        {"WAVC data past the end", fixtures::CompressedSound(pastEnd, "0123456789")},
        {"WAVC offset past the end", fixtures::CompressedSound(offsetPastEnd, "0123456789")},
        {"WAVC header cut", fixtures::CompressedSound({}, "").substr(0, 20)},
        {"other", "OggS and more"},
        {"tiny", "RI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Over<CWavResource> wav(c.bytes);
        EXPECT_FALSE(wav.res.Parse());
        // Some of these files have a usable fmt chunk or header and fail only later. The format
        // must still be null, so that a caller who tests it alone does not go on to play a sound
        // without samples.
        EXPECT_EQ(wav.res.GetFormat(), nullptr);
        EXPECT_EQ(wav.res.GetSize(), 0u);
        EXPECT_EQ(wav.res.m_pSampleData, nullptr);
    }
}

TEST(WavResource, CopyDataSplitsPlainSamplesOverBothBuffers)
{
    fixtures::RiffWaveWriter w;
    w.AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 8)).AddChunk("data", "ABCDEFG");
    Over<CWavResource> wav(w.Bytes());
    ASSERT_TRUE(wav.res.Parse());

    char first[3] = {};
    char second[4] = {};
    // The two buffers are filled as one run: the second goes on with the fourth sample, where the
    // first one ended.
    ASSERT_TRUE(wav.res.CopyData(first, 3, second, 4));
    EXPECT_EQ(std::string(first, 3), "ABC");
    EXPECT_EQ(std::string(second, 4), "DEFG");

    // One buffer only, shorter than the sound: never written past its end.
    char one[4] = {};
    ASSERT_TRUE(wav.res.CopyData(one, 4, nullptr, 0));
    EXPECT_EQ(std::string(one, 4), "ABCD");

    // All of it into the second buffer.
    char all[7] = {};
    ASSERT_TRUE(wav.res.CopyData(nullptr, 0, all, 7));
    EXPECT_EQ(std::string(all, 7), "ABCDEFG");

    // With no room in either buffer nothing can be copied and the call fails. A negative length
    // counts as no room, and is not taken for a huge unsigned one.
    EXPECT_FALSE(wav.res.CopyData(one, 0, nullptr, 0));
    EXPECT_FALSE(wav.res.CopyData(one, -3, second, 0));
    Over<CWavResource> empty("");
    // This resource was never parsed and has no samples, so the call fails although the buffer has
    // room.
    EXPECT_FALSE(empty.res.CopyData(one, 4, nullptr, 0));
}

TEST(WavResource, CopyDataDecodesCompressedSound)
{
    // Three values: -25536, 25536, -32536 (16-bit little-endian).
    const std::string stream = fixtures::WriteSimpleAudioStream(3, 6, 1000, 8, {40, -40, 33});
    // The stream's values are multiplied by 1000 and kept in 16 bits: 40 gives 40000, which wraps
    // to -25536, and 33 gives 33000, which wraps to -32536. The three values make the 6 decoded
    // bytes the header claims.
    Over<CWavResource> wav(StereoWavc(stream, 6));
    ASSERT_TRUE(wav.res.Parse());
    uint8_t first[4];
    uint8_t second[2];
    // The buffers are filled with a value the sound does not contain, so a byte that CopyData
    // leaves unwritten shows up in the comparisons.
    std::memset(first, 0xCC, sizeof first);
    std::memset(second, 0xCC, sizeof second);
    // The split applies to the decoded bytes: two values go to the first buffer and the third to
    // the second.
    ASSERT_TRUE(wav.res.CopyData(first, 4, second, 2));
    EXPECT_EQ(int16_t(platform::ReadLE16(first)), -25536);
    EXPECT_EQ(int16_t(platform::ReadLE16(first + 2)), 25536);
    EXPECT_EQ(int16_t(platform::ReadLE16(second)), -32536);
}

// ---- Cell animations -----------------------------------------------------------------

TEST(BamResource, RunLengthCodingOfTheWriter)
{
    // Index 0 is the compressed colour: runs of c + 1 transparent pixels,
    // across row ends, at most 256 per pair.
    EXPECT_EQ(fixtures::CellAnimWriter::EncodeRunLength({5, 0, 0, 0, 7}, 0), std::string("\x05\x00\x02\x07", 4));
    // 257 equal pixels are one more than a pair can hold. The first pair, 09 FF, stands for 256 of
    // them, and 09 00 for the one left over.
    EXPECT_EQ(fixtures::CellAnimWriter::EncodeRunLength(std::vector<uint8_t>(257, 9), 9),
              std::string("\x09\xFF\x09\x00", 4));
    // Index 9 does not occur in these pixels, so they are stored as they are, one byte each.
    EXPECT_EQ(fixtures::CellAnimWriter::EncodeRunLength({1, 2}, 9), "\x01\x02");
}

TEST(BamResource, LocatesSectionsAndFrames)
{
    fixtures::CellAnimWriter w;
    w.SetCompressedColor(0).SetPalette({0x00FF00, 0x123456});
    // The four zeros in the middle run across the end of the first row and become one pair, so the
    // frame is stored as 01 00 03 02.
    const int coded = w.AddFrame(3, 2, 1, -1, {1, 0, 0, 0, 0, 2}, true);
    const int plain = w.AddFrame(2, 2, 0, 0, {4, 5, 6, 7}, false);
    const int raw = w.AddFrameEntryRaw(2, 2, 0, 0, 0x80000000u | 16u);
    // The first cycle lists the frames in the reverse of the order they were added. A lookup that
    // returned its own position in place of the stored frame number would fail below.
    w.AddCycle({uint16_t(plain), uint16_t(coded)});
    w.AddCycle({uint16_t(raw)});
    Over<CBamResource> bam(w.Bytes());
    ASSERT_TRUE(bam.res.Parse());

    EXPECT_EQ(bam.res.GetFrameCount(), 3);
    EXPECT_EQ(bam.res.GetCycleCount(), 2);
    EXPECT_EQ(bam.res.m_pFrames, bam.At(w.FrameEntriesOffset()));
    // A frame entry takes 12 bytes, and the cycle entries follow the three frame entries directly.
    EXPECT_EQ(bam.res.m_pCycles, bam.res.m_pFrames + 3 * 12);
    EXPECT_EQ(bam.res.m_pPalette, bam.At(w.PaletteOffset()));
    EXPECT_EQ(platform::ReadLE32(bam.res.m_pPalette + 4), 0x123456u);
    EXPECT_EQ(bam.res.m_pLookup, bam.At(w.LookupOffset()));
    EXPECT_EQ(bam.res.GetLookupFrame(0), plain);
    EXPECT_EQ(bam.res.GetLookupFrame(1), coded);
    EXPECT_EQ(bam.res.GetLookupFrame(2), raw);
    // The cycles name 2 + 1 lookup elements, so 3 is the first index past them.
    EXPECT_EQ(bam.res.GetLookupFrame(3), -1);
    // The second half of a cycle entry is the position of its first lookup element. The first
    // cycle uses elements 0 and 1, so the second starts at 2.
    EXPECT_EQ(platform::ReadLE16(bam.res.GetCycleEntry(1) + 2), 2);
    EXPECT_EQ(bam.res.GetCycleEntry(2), nullptr);
    EXPECT_EQ(bam.res.GetFrameEntry(3), nullptr);

    const BYTE* codedEntry = bam.res.GetFrameEntry(uint32_t(coded));
    EXPECT_TRUE(bam.res.IsEntryCompressed(codedEntry));
    EXPECT_EQ(bam.res.GetFrameData(codedEntry), bam.At(w.FrameDataOffset(coded)));
    EXPECT_EQ(std::memcmp(bam.res.GetFrameData(codedEntry), "\x01\x00\x03\x02", 4), 0);
    // A frame entry does not record how long its coded data is. The size given is all that remains
    // up to the resource's end: a limit for the decoder, not the frame's own length.
    EXPECT_EQ(bam.res.GetFrameDataSize(codedEntry), bam.bytes.size() - w.FrameDataOffset(coded));

    const BYTE* plainEntry = bam.res.GetFrameEntry(uint32_t(plain));
    EXPECT_FALSE(bam.res.IsEntryCompressed(plainEntry));
    EXPECT_EQ(std::memcmp(bam.res.GetFrameData(plainEntry), "\x04\x05\x06\x07", 4), 0);

    // Bit 31 set with 16 in the low bits: plain pixels at the start + 16.
    const BYTE* rawEntry = bam.res.GetFrameEntry(uint32_t(raw));
    EXPECT_FALSE(bam.res.IsEntryCompressed(rawEntry));
    EXPECT_EQ(bam.res.GetFrameData(rawEntry), bam.At(16));

    // Null is accepted because GetFrameEntry returns it for an index out of range, so the calls
    // can be chained without a test in between.
    EXPECT_FALSE(bam.res.IsEntryCompressed(nullptr));
    EXPECT_EQ(bam.res.GetFrameData(nullptr), nullptr);
}

TEST(BamResource, FramesOutsideTheResourceGiveNull)
{
    fixtures::CellAnimWriter w;
    w.AddFrame(2, 2, 0, 0, {1, 2, 3, 4}, false);
    // Parse still succeeds with this entry. Frame offsets are checked when the data is asked for,
    // so one bad frame does not cost the whole animation.
    const int far = w.AddFrameEntryRaw(1, 1, 0, 0, 0x7FFFFFF0u);
    const int tail = w.AddFrameEntryRaw(4, 4, 0, 0, 0); // plain bit clear: coded
    w.AddCycle({0});
    Over<CBamResource> bam(w.Bytes());
    ASSERT_TRUE(bam.res.Parse());
    EXPECT_EQ(bam.res.GetFrameData(bam.res.GetFrameEntry(uint32_t(far))), nullptr);
    EXPECT_EQ(bam.res.GetFrameDataSize(bam.res.GetFrameEntry(uint32_t(far))), 0u);
    // The length of a coded frame is unknown before decoding, so only its start is checked. Offset
    // 0 is inside the resource and gives a pointer.
    EXPECT_NE(bam.res.GetFrameData(bam.res.GetFrameEntry(uint32_t(tail))), nullptr);

    // A plain frame whose pixels run one byte past the end.
    const uint32_t size = uint32_t(bam.bytes.size());
    fixtures::CellAnimWriter w2;
    // The offset given here is only provisional. It is rewritten below, once the size of this
    // second resource is known.
    const int last = w2.AddFrameEntryRaw(2, 2, 0, 0, 0x80000000u | (size - 3 + 12));
    w2.AddCycle({0});
    Over<CBamResource> bam2(w2.Bytes());
    ASSERT_TRUE(bam2.res.Parse());
    const uint32_t end2 = uint32_t(bam2.bytes.size());
    const BYTE* entry = bam2.res.GetFrameEntry(uint32_t(last));
    // The data offset is the last field of the entry, at byte 8. The frame needs 2 x 2 = 4 bytes:
    // from end2 - 3 it would run one byte over, and from end2 - 4 it just fits. The entry is read
    // afresh on each call, so no new Parse is needed.
    platform::WriteLE32(const_cast<BYTE*>(entry) + 8, 0x80000000u | (end2 - 3));
    EXPECT_EQ(bam2.res.GetFrameData(entry), nullptr);
    platform::WriteLE32(const_cast<BYTE*>(entry) + 8, 0x80000000u | (end2 - 4));
    EXPECT_EQ(bam2.res.GetFrameData(entry), bam2.At(end2 - 4));
}

TEST(BamResource, RefusesSectionsOutsideTheResource)
{
    auto base = [] {
        fixtures::CellAnimWriter w;
        w.AddFrame(1, 1, 0, 0, {1}, false);
        w.AddCycle({0});
        return w;
    };
    const uint32_t size = uint32_t(base().Bytes().size());
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The offsets are chosen to miss narrowly. At size - 12 the one frame entry fits but the cycle
    // entry behind it does not; a palette needs 1024 bytes and has 1023; a lookup element needs 2
    // and has 1. 0xFFFFFFFC plus 12 wraps to 8, and 23 bytes are one short of the header.
    const Case cases[] = {
        {"version", base().SetSignature("BAM ", "V2  ").Bytes()},
        {"signature", base().SetSignature("BAMC", "V1  ").Bytes()},
        {"frame entries past the end", base().OverrideFrameOffset(size - 12).Bytes()},
        {"frame offset wraps", base().OverrideFrameOffset(0xFFFFFFFCu).Bytes()},
        {"palette past the end", base().OverridePaletteOffset(size - 1023).Bytes()},
        {"lookup past the end", base().OverrideLookupOffset(size - 1).Bytes()},
        {"cycle names lookup past the end", [&] {
             fixtures::CellAnimWriter w = base();
             // This cycle claims three lookup elements, while the only well-formed cycle has
             // written just one.
             w.AddCycleRaw(3, 0);
             return w.Bytes();
         }()},
        {"header cut", base().Bytes().substr(0, 23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Over<CBamResource> bam(c.bytes);
        EXPECT_FALSE(bam.res.Parse());
        EXPECT_EQ(bam.res.m_pFrames, nullptr);
        EXPECT_EQ(bam.res.GetFrameEntry(0), nullptr);
        EXPECT_EQ(bam.res.GetLookupFrame(0), -1);
    }
    // A cycle with a negative count names no lookup elements.
    fixtures::CellAnimWriter w = base();
    // Taken as unsigned, -2 would be 65534 elements and the start at 60000 would lie far outside,
    // so the count must be read as signed for this file to pass.
    w.AddCycleRaw(-2, 60000);
    Over<CBamResource> bam(w.Bytes());
    EXPECT_TRUE(bam.res.Parse());
}

// ---- Mosaics -------------------------------------------------------------------------

TEST(MosResource, BlocksPalettesAndOffsets)
{
    fixtures::MosaicWriter w(160, 100); // 3 x 2 blocks
    ASSERT_EQ(w.BlockCount(), 6u);
    w.FillPattern().SetBlockPalette(5, {0x010203, 0x040506});
    Over<CMosResource> mos(w.Bytes());
    ASSERT_TRUE(mos.res.Parse());
    EXPECT_EQ(mos.res.GetWidth(), 160);
    EXPECT_EQ(mos.res.GetHeight(), 100);
    EXPECT_EQ(mos.res.GetColumns(), 3);
    EXPECT_EQ(mos.res.GetRows(), 2);
    // Six palettes of 1024 bytes make 6144, and six offsets of 4 bytes make 24. The tables follow
    // each other without gaps.
    EXPECT_EQ(mos.res.m_pOffsets - mos.res.m_pPalettes, 6144);
    EXPECT_EQ(mos.res.m_pPixelData - mos.res.m_pOffsets, 24);

    EXPECT_EQ(mos.res.GetTilePalette(5), mos.At(24 + 5 * 1024));
    EXPECT_EQ(platform::ReadLE32(mos.res.GetTilePalette(5) + 4), 0x040506u);
    // Block 5: the bottom right, 32 x 36, starting at picture (128, 64).
    int32_t bw = 0, bh = 0;
    // Blocks on the right and bottom edges are cut to the picture: 160 - 128 = 32 wide and 100 -
    // 64 = 36 high.
    mos.res.GetBlockSize(5, bw, bh);
    EXPECT_EQ(bw, 32);
    EXPECT_EQ(bh, 36);
    const BYTE* block = mos.res.GetTileData(5);
    ASSERT_EQ(block, mos.At(w.PixelDataOffset() + w.BlockOffset(5)));
    // The pattern gives the pixel at (x, y) the value x + 3y, cut to a byte: here 128 + 192 = 320,
    // which is 64.
    EXPECT_EQ(block[0], uint8_t((128 + 64 * 3) & 0xFF));
    // The last pixel is at 32 * 35 + 31, so the rows of a cut block are as long as the block is
    // wide, not 64 bytes. Its value is 159 + 297 = 456, cut to 200.
    EXPECT_EQ(block[32 * 35 + 31], uint8_t((159 + 99 * 3) & 0xFF));

    EXPECT_EQ(mos.res.GetTileData(6), nullptr);
    EXPECT_EQ(mos.res.GetTilePalette(6), nullptr);
}

TEST(MosResource, TablesAndBlocksOutsideTheResource)
{
    const uint32_t size = uint32_t(fixtures::MosaicWriter(64, 64).Bytes().size());
    struct Case {
        const char* what;
        std::string bytes;
    };
    // At size - 1024 the single palette still fits, but the offsets behind it do not. A grid of 4
    // x 2 needs 8192 bytes of palettes alone, more than the file has. With 0xFFFF each way, the
    // block count times 1024 does not fit in 32 bits.
    const Case cases[] = {
        {"palettes past the end", fixtures::MosaicWriter(64, 64).OverridePaletteOffset(size - 1024).Bytes()},
        {"grid larger than the file", fixtures::MosaicWriter(64, 64).OverrideGrid(4, 2).Bytes()},
        {"huge grid", fixtures::MosaicWriter(64, 64).OverrideGrid(0xFFFF, 0xFFFF).Bytes()},
        {"header cut", fixtures::MosaicWriter(64, 64).Bytes().substr(0, 23)},
        {"signature", "MOSC" + fixtures::MosaicWriter(64, 64).Bytes().substr(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Over<CMosResource> mos(c.bytes);
        EXPECT_FALSE(mos.res.Parse());
        EXPECT_EQ(mos.res.GetTileData(0), nullptr);
        EXPECT_EQ(mos.res.GetTilePalette(0), nullptr);
    }

    // One block's offset points past the data: only that block is null.
    fixtures::MosaicWriter w(128, 64);
    // The two blocks fill 8192 bytes. From 4097 the second one needs 4096 more and would end at
    // 8193, a single byte too far.
    w.OverrideBlockOffset(1, 64 * 64 + 1);
    Over<CMosResource> mos(w.Bytes());
    ASSERT_TRUE(mos.res.Parse());
    EXPECT_NE(mos.res.GetTileData(0), nullptr);
    EXPECT_EQ(mos.res.GetTileData(1), nullptr);
    // The palette is found by block number and does not depend on the pixel offset, so it stays
    // available.
    EXPECT_NE(mos.res.GetTilePalette(1), nullptr);
}

// ---- Tiles ---------------------------------------------------------------------------

TEST(TisResource, TileSectionsAndSlots)
{
    // The resource is one tile and not the whole set: 1024 bytes of palette and 64 x 64 = 4096 of
    // pixels make 5120, with no header in front.
    Over<CTisResource> tis(fixtures::PatternTile(2, 5120));
    ASSERT_TRUE(tis.res.Parse());
    EXPECT_EQ(tis.res.GetTilePalette(), tis.At(0));
    EXPECT_EQ(tis.res.GetTileData(), tis.At(1024));
    EXPECT_EQ(tis.res.GetTileDimension(), 64);
    EXPECT_EQ(tis.res.GetTileSize(), 5120);
    EXPECT_EQ(tis.res.GetFileHeaderSize(), 24);
    EXPECT_EQ(tis.res.GetType(), 1003);
    tis.res.SetResourceName(CResourceName("AR0100"));
    // Resource names compare equal whatever the case of their letters.
    EXPECT_TRUE(tis.res.GetResourceName() == "ar0100");

    Over<CTisResource> cut(std::string(5119, 't'));
    EXPECT_FALSE(cut.res.Parse());
    EXPECT_EQ(cut.res.GetTileData(), nullptr);
    EXPECT_EQ(cut.res.GetTilePalette(), nullptr);
}

// ---- Text ----------------------------------------------------------------------------

TEST(TextResource, ConvertPlainScrambledAndEmpty)
{
    // Convert takes its bytes as arguments, so the resource needs no data of its own here.
    CTextResource text;
    const std::string plain = "2DA V1.0\r\n*\r\n";
    text.Convert(plain.data(), uint32_t(plain.size()));
    EXPECT_STREQ((LPCSTR)text.m_text, plain.c_str());

    const std::string scrambled = fixtures::ScrambledText(plain);
    ASSERT_EQ(scrambled.size(), plain.size() + 2);
    text.Convert(scrambled.data(), uint32_t(scrambled.size()));
    // The length is checked as well, because a string comparison stops at the first zero byte and
    // would miss anything left behind it.
    EXPECT_EQ(text.m_text.GetLength(), int(plain.size()));
    EXPECT_STREQ((LPCSTR)text.m_text, plain.c_str());
    // The caller's bytes keep their marker.
    EXPECT_EQ(std::string(fixtures::ScrambledText(plain)), scrambled);

    // A null pointer gives an empty text whatever length comes with it, and the text of the
    // previous call is dropped.
    text.Convert(nullptr, 5);
    EXPECT_TRUE(text.m_text.IsEmpty());
}

// ---- Through the resource manager ------------------------------------------------

class EngineTypesDemand : public ::testing::Test {
protected:
    // The folder is registered before Loose writes any file into it. Its path is relative, so it
    // depends on m_dir having made the temporary folder the current one.
    void SetUp() override { ASSERT_TRUE(m_frame.m_dimm.AddIndexedFolder(".\\override\\", FALSE)); }

    // A key entry of the type for a file "<name>.<ext>" of the override folder.
    CKeyEntry& Loose(const char* name, uint16_t type, const char* ext, const std::string& bytes)
    {
        // The array has eight places and this index is not checked, so a test can make at most
        // eight entries.
        CKeyEntry& entry = m_entries[m_entryCount++];
        entry.m_name = name;
        entry.m_type = type;
        // The entries made here share one locator, so it is the name and type that tell their
        // files apart.
        entry.m_locator = 0xFFF00000u;
        m_dir.WriteFile("override/" + std::string(name) + "." + ext, bytes);
        return entry;
    }
    template <class T>
    void Bind(T& res, CKeyEntry& entry)
    {
        // The resource keeps a pointer to the entry, which must outlive it. The locator is copied
        // as well, so a later change to the entry would not reach the resource.
        res.m_pKeyEntry = &entry;
        res.m_locator = entry.m_locator;
    }

    // Declared first, so it is set up before the frame and removed after it, when nothing in the
    // frame can still need the files.
    fixtures::TempFolder m_dir{/*enter=*/true};
    TestFrame m_frame;
    // A plain array, because resources point at its elements. A container that moves them as it
    // grows would leave those pointers dangling.
    CKeyEntry m_entries[8];
    int m_entryCount = 0;
};

TEST_F(EngineTypesDemand, ScrambledTextGivesTheSameTextOnEveryFetch)
{
    const std::string plain = "IDS\r\n0 NONE\r\n1 ONE\r\n";
    CTextResource text;
    // The text is stored under the number and extension used for bitmaps. How the bytes are read
    // depends on the class of the resource and not on the type of its entry.
    Bind(text, Loose("scr", 1, "bmp", fixtures::ScrambledText(plain)));
    // The first pass returns the demand it takes. The second keeps it, so the third fetches while
    // the bytes are still demanded. Descrambling them in place would spoil that fetch, so the text
    // must be made in a copy.
    for (int fetch = 0; fetch < 3; ++fetch) {
        SCOPED_TRACE(fetch);
        ASSERT_TRUE(text.Fetch());
        EXPECT_EQ(text.m_text.GetLength(), int(plain.size()));
        EXPECT_STREQ((LPCSTR)text.m_text, plain.c_str());
        if (fetch == 1)
            continue; // keep one demand across the next fetch
        text.Release();
    }
    text.Release();
    EXPECT_EQ(text.GetDemandCount(), 0);
    // The text is the resource's own string and outlasts the last release, unlike the section
    // pointers of the other types.
    EXPECT_STREQ((LPCSTR)text.m_text, plain.c_str());

    CTextResource missing;
    // No key entry is bound, so there is nothing to load and the text stays empty.
    EXPECT_FALSE(missing.Fetch());
    EXPECT_TRUE(missing.m_text.IsEmpty());
}

TEST_F(EngineTypesDemand, TypedDemandParsesAndTheLastReleaseClears)
{
    fixtures::BitmapWriter w(4, 4, 8);
    w.SetPalette(GreyPalette(16));
    CBmpResource bmp;
    Bind(bmp, Loose("pic", 1, "bmp", w.Bytes()));
    BYTE* data = static_cast<BYTE*>(bmp.Demand());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(bmp.GetPixelData(), data + w.PixelOffset());
    // A second demand returns the same bytes and only raises the count. It takes two releases to
    // undo, and the parsed sections stay until the second of them.
    EXPECT_EQ(bmp.Demand(), data);
    bmp.Release();
    EXPECT_NE(bmp.GetPalette(), nullptr);
    bmp.Release();
    EXPECT_EQ(bmp.GetPalette(), nullptr);
    EXPECT_EQ(bmp.GetBitCount(), -1);

    CBmpResource bad;
    Bind(bad, Loose("bad", 1, "bmp", fixtures::BitmapWriter(4, 4, 16).Bytes()));
    EXPECT_EQ(bad.Demand(), nullptr);
    // A file that loads but is refused gives null and still counts as demanded. The caller must
    // release it even so, or the count never returns to zero.
    EXPECT_EQ(bad.GetDemandCount(), 1);
    bad.Release();
    EXPECT_EQ(bad.GetDemandCount(), 0);
}

TEST_F(EngineTypesDemand, GuardedTypesParseAndReleaseTheirSections)
{
    fixtures::CellAnimWriter cells;
    cells.AddFrame(1, 1, 0, 0, {3}, false);
    cells.AddCycle({0});
    CBamResource bam;
    Bind(bam, Loose("cells", 1000, "bam", cells.Bytes()));
    ASSERT_NE(bam.Demand(), nullptr);
    EXPECT_EQ(bam.GetFrameCount(), 1);
    bam.Release();
    // The release was the last one, so the sections are cleared with it and the accessors return
    // null in place of stale pointers.
    EXPECT_EQ(bam.GetFrameEntry(0), nullptr);
    EXPECT_EQ(bam.m_pPalette, nullptr);

    CMosResource mos;
    Bind(mos, Loose("mosaic", 1004, "mos", fixtures::MosaicWriter(64, 64).Bytes()));
    ASSERT_NE(mos.Demand(), nullptr);
    EXPECT_NE(mos.GetTileData(0), nullptr);
    mos.Release();
    EXPECT_EQ(mos.GetTileData(0), nullptr);

    fixtures::RiffWaveWriter wave;
    wave.AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 8)).AddChunk("data", "0123");
    CWavResource wav;
    Bind(wav, Loose("sound", 4, "wav", wave.Bytes()));
    ASSERT_NE(wav.Demand(), nullptr);
    EXPECT_EQ(wav.GetSize(), 4u);
    // The second demand keeps the sound parsed through the first release, so its format goes only
    // with the second.
    ASSERT_NE(wav.Demand(), nullptr);
    wav.Release();
    EXPECT_NE(wav.GetFormat(), nullptr);
    wav.Release();
    EXPECT_EQ(wav.GetFormat(), nullptr);
    EXPECT_EQ(wav.GetSize(), 0u);
    EXPECT_EQ(wav.m_pSampleData, nullptr);
}

// A compressed sound that decodes short every time plays as silence of its
// full length, after reloading it; the demand count is where it was.
TEST_F(EngineTypesDemand, ShortDecodePlaysAsSilence)
{
    const std::string stream = fixtures::WriteSimpleAudioStream(3, 6, 1000, 8, {40, -40, 33});
    CWavResource wav;
    // The stream holds three 16-bit values, 6 bytes, while the header promises 10, so each attempt
    // to decode it falls 4 bytes short.
    Bind(wav, Loose("short", 4, "wav", StereoWavc(stream, 10)));
    // Two holders: the reloads happen under a demand that stays counted.
    ASSERT_NE(wav.Demand(), nullptr);
    ASSERT_NE(wav.Demand(), nullptr);
    uint8_t first[6];
    uint8_t second[4];
    std::memset(first, 0xCC, sizeof first);
    std::memset(second, 0xCC, sizeof second);
    // The call succeeds all the same. The two buffers take 6 + 4 = 10 bytes, the full promised
    // length, and both must be overwritten: neither the filler nor the values that did decode may
    // remain.
    ASSERT_TRUE(wav.CopyData(first, 6, second, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 6), std::string(6, '\0'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second), 4), std::string(4, '\0'));
    EXPECT_EQ(wav.GetDemandCount(), 2);
    // The reloads must leave the resource parsed again, since both holders go on using its format
    // and size.
    EXPECT_NE(wav.GetFormat(), nullptr);
    EXPECT_EQ(wav.GetSize(), 10u);
    wav.Release();
    wav.Release();
    EXPECT_EQ(wav.GetFormat(), nullptr);
}

TEST_F(EngineTypesDemand, TileOfALooseTileSet)
{
    fixtures::TileSetWriter set;
    set.AddPatternTiles(3);
    m_dir.WriteFile("override/ar0100.tis", set.Bytes());
    // The low bits of the locator carry the tile's number. Tile 2 is the last of the three
    // written, so its place depends on skipping the file header and two whole tiles.
    CTisResource tile(0xFFF00000u | 2);
    tile.SetResourceName(CResourceName("AR0100"));
    // Outside the key table: the folder's file of the tile set's name.
    ASSERT_NE(tile.Demand(), nullptr);
    // The palette and the pixels lie next to each other, so one comparison of 5120 bytes from the
    // palette on covers both. The file is named in small letters and the resource in capitals, and
    // it is found all the same.
    EXPECT_EQ(std::memcmp(tile.GetTilePalette(), fixtures::PatternTile(2, 5120).data(), 5120), 0);
    tile.Release();
    EXPECT_EQ(tile.GetTileData(), nullptr);
}

} // namespace
