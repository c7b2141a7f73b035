// RIFF WAVE files: writing and reading back, the chunks on disc, the extra
// chunks copy, and the refusal of malformed files.

#include "RiffWave.h"

#include "fixtures/TempFolder.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Derives the dependent fields, since a wave header must agree with itself: 2 channels of 16 bits
// at 22050 give a block of 4 bytes and 88200 bytes a second. cbSize stays 0 from the initialiser.
WAVEFORMATEX Pcm(WORD channels, WORD bits, DWORD rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.wBitsPerSample = bits;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Binary mode keeps every byte as it lies on disc. A file that does not open gives an empty
// string, which then fails the comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hand-made chunks for malformed files.
std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    platform::WriteLE32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

// The string has its full size before the write, because the bytes are stored in place.
std::string Le16(uint16_t v)
{
    std::string s(2, '\0');
    platform::WriteLE16(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

// The size field holds the length without padding, while an odd body gets one zero byte so that
// the next chunk starts at an even offset. Three bytes of data make 8 + 3 + 1 = 12 bytes with a
// size field of 3.
std::string Chunk(const std::string& id, const std::string& data)
{
    std::string s = id + Le32(static_cast<uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0)
        s += '\0';
    return s;
}

// The form type counts as the first four bytes of the chunk's data, so the size field is 4 plus
// the body.
std::string Riff(const std::string& form, const std::string& body)
{
    return Chunk("RIFF", form + body);
}

// Gives the 16 bytes of a plain PCM format chunk, without the cbSize field. The tests build their
// expected bytes from this rather than from the code under test.
std::string PcmFmt(uint16_t channels, uint16_t bits, uint32_t rate)
{
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}

// Neighbouring bytes differ and the values repeat only after 256 bytes, since 7 is odd, so lost,
// doubled or shifted bytes show up in a comparison.
std::vector<BYTE> Pattern(size_t n)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(i * 7 + 3);
    return v;
}

} // namespace

TEST(RiffWave, SaveWritesTheChunksAndLoadGivesThemBack)
{
    fixtures::TempFolder dir;
    const std::string path = dir / "tone.wav";
    const WAVEFORMATEX format = Pcm(1, 8, 11025);
    const std::vector<BYTE> data = Pattern(11);  // odd: the data chunk is padded

    ASSERT_EQ(RiffWaveSave(path.c_str(), 11, 11, &format, data.data()), RIFF_OK);

    // The fact chunk is expected for PCM too, between format and data. The form size comes to 4 +
    // 24 + 12 + 20 = 60: the data chunk takes 8 + 11 bytes and one of padding, which the form
    // counts but the data size does not.
    const std::string expected =
        Riff("WAVE", Chunk("fmt ", PcmFmt(1, 8, 11025)) + Chunk("fact", Le32(11)) +
                         Chunk("data", std::string(data.begin(), data.end())));
    EXPECT_EQ(ReadAll(path), expected);

    UINT samples = 0;
    UINT size = 0;
    WAVEFORMATEX* loaded = nullptr;
    BYTE* bytes = nullptr;
    ASSERT_EQ(RiffWaveLoad(path.c_str(), &samples, &loaded, &size, &bytes), RIFF_OK);
    EXPECT_EQ(samples, 11u);
    ASSERT_EQ(size, 11u);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + size), data);
    EXPECT_EQ(loaded->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(loaded->nChannels, 1);
    EXPECT_EQ(loaded->nSamplesPerSec, 11025u);
    EXPECT_EQ(loaded->nAvgBytesPerSec, 11025u);
    EXPECT_EQ(loaded->nBlockAlign, 1);
    EXPECT_EQ(loaded->wBitsPerSample, 8);
    // The format chunk on disc ends before cbSize, so the loader has to supply the 0 itself.
    EXPECT_EQ(loaded->cbSize, 0);
    // The format and the data are separate malloc blocks that pass to the caller, who frees both.
    std::free(loaded);
    std::free(bytes);
}

TEST(RiffWave, FormatOtherThanPcmKeepsItsExtraBytes)
{
    fixtures::TempFolder dir;
    const std::string path = dir / "coded.wav";
    // The extra bytes lie directly behind the structure, so both need one allocation.
    auto* format = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX) + 4));
    *format = Pcm(2, 4, 22050);
    // The tag and cbSize have to be set after the assignment from Pcm, which resets them to PCM
    // and 0.
    format->wFormatTag = 2;
    format->cbSize = 4;
    std::memcpy(reinterpret_cast<BYTE*>(format) + sizeof(WAVEFORMATEX), "\x01\x02\x03\x04", 4);
    const std::vector<BYTE> data = Pattern(64);

    // The block alignment is 2 * 4 / 8 = 1, so counting blocks would give 64 samples. Getting 128
    // back shows that the stored fact count is used.
    ASSERT_EQ(RiffWaveSave(path.c_str(), 128, 64, format, data.data()), RIFF_OK);

    UINT samples = 0;
    UINT size = 0;
    WAVEFORMATEX* loaded = nullptr;
    BYTE* bytes = nullptr;
    ASSERT_EQ(RiffWaveLoad(path.c_str(), &samples, &loaded, &size, &bytes), RIFF_OK);
    EXPECT_EQ(samples, 128u);
    EXPECT_EQ(loaded->wFormatTag, 2);
    ASSERT_EQ(loaded->cbSize, 4);
    EXPECT_EQ(std::memcmp(reinterpret_cast<BYTE*>(loaded) + sizeof(WAVEFORMATEX), "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + size), data);
    std::free(loaded);
    std::free(bytes);
    std::free(format);
}

TEST(RiffWave, LoadWithoutFactCountsSamplesByBlockAlignment)
{
    fixtures::TempFolder dir;
    // With no fact chunk the count comes from the data size: 40 bytes in blocks of 2 * 16 / 8 = 4
    // make 10 samples.
    dir.WriteFile("plain.wav", Riff("WAVE", Chunk("fmt ", PcmFmt(2, 16, 22050)) + Chunk("data", std::string(40, 'x'))));
    UINT samples = 0;
    UINT size = 0;
    WAVEFORMATEX* format = nullptr;
    BYTE* bytes = nullptr;
    ASSERT_EQ(RiffWaveLoad((dir / "plain.wav").c_str(), &samples, &format, &size, &bytes), RIFF_OK);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(samples, 10u);
    std::free(format);
    std::free(bytes);
}

TEST(RiffWave, ReadStopsAtTheEndOfTheDataChunk)
{
    fixtures::TempFolder dir;
    // A chunk after the data must never be read as data.
    dir.WriteFile("tail.wav", Riff("WAVE", Chunk("fmt ", PcmFmt(1, 8, 8000)) + Chunk("data", "0123456789") +
                                               Chunk("junk", std::string(100, 'J'))));
    HMMIO file = nullptr;
    WAVEFORMATEX* format = nullptr;
    MMCKINFO riff{};
    ASSERT_EQ(RiffWaveOpen((dir / "tail.wav").c_str(), &file, &format, &riff), RIFF_OK);
    MMCKINFO data{};
    ASSERT_EQ(RiffWaveStartRead(file, &data, &riff), RIFF_OK);
    // cksize serves as the count of bytes still to read: it starts at the chunk size and each read
    // lowers it, here from 10 to 6 to 0.
    EXPECT_EQ(data.cksize, 10u);

    BYTE buffer[200];
    // The fill makes a write beyond the delivered bytes visible: after ten data bytes the eleventh
    // must still be a question mark.
    std::memset(buffer, '?', sizeof(buffer));
    UINT got = 0;
    ASSERT_EQ(RiffWaveRead(file, 4, buffer, &data, &got), RIFF_OK);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(data.cksize, 6u);
    ASSERT_EQ(RiffWaveRead(file, 200, buffer + 4, &data, &got), RIFF_OK);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(data.cksize, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 11), "0123456789?");
    // The end of the data is no error. The read succeeds with 0 bytes, and that is what a reading
    // loop stops on.
    ASSERT_EQ(RiffWaveRead(file, 200, buffer, &data, &got), RIFF_OK);
    EXPECT_EQ(got, 0u);

    // Reading starts again from the data start.
    ASSERT_EQ(RiffWaveStartRead(file, &data, &riff), RIFF_OK);
    // The count in data had run down to 0, so these three bytes arrive only because the restart
    // filled it in again.
    ASSERT_EQ(RiffWaveRead(file, 3, buffer, &data, &got), RIFF_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "012");
    EXPECT_EQ(RiffWaveClose(&file, &format), RIFF_OK);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(format, nullptr);
}

TEST(RiffWave, MalformedFilesAreRefused)
{
    const std::string fmt = Chunk("fmt ", PcmFmt(1, 16, 22050));
    struct Case {
        const char* what;
        std::string bytes;
        int open;  // result of RiffWaveOpen
    };
    // Content that is wrong for a wave file gives RIFF_ERR_NOTWAVEFILE, while a missing chunk or a
    // size that overruns its container passes on the multimedia code. For example, a form of 12
    // bytes is used up by "WAVE" and the 8-byte format header, leaving nothing for the 16 bytes
    // announced.
    const Case cases[] = {
        {"not a RIFF file", "RIFX" + Le32(4) + "WAVE", RIFF_ERR_NOTWAVEFILE},
        {"another form", Riff("AVI ", fmt), RIFF_ERR_NOTWAVEFILE},
        {"format chunk of 14 bytes", Riff("WAVE", Chunk("fmt ", PcmFmt(1, 16, 22050).substr(0, 14))),
         RIFF_ERR_NOTWAVEFILE},
        {"extra bytes beyond the format chunk",
         Riff("WAVE", Chunk("fmt ", Le16(2) + PcmFmt(1, 16, 22050).substr(2) + Le16(50) + "ab")),
         RIFF_ERR_NOTWAVEFILE},
        {"no format chunk", Riff("WAVE", Chunk("data", "abcd")), static_cast<int>(MMIOERR_CHUNKNOTFOUND)},
        {"form longer than the file", "RIFF" + Le32(1000) + "WAVE" + fmt, static_cast<int>(MMIOERR_INVALIDFILE)},
        {"format chunk longer than its form", "RIFF" + Le32(12) + "WAVEfmt " + Le32(16) + PcmFmt(1, 16, 22050),
         static_cast<int>(MMIOERR_INVALIDFILE)},
        {"empty file", "", static_cast<int>(MMIOERR_CHUNKNOTFOUND)},
    };
    fixtures::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.WriteFile("bad.wav", c.bytes);
        // Both start as non-null values that are never followed, so finding null afterwards proves
        // that the failed open cleared them.
        HMMIO file = reinterpret_cast<HMMIO>(1);
        WAVEFORMATEX* format = reinterpret_cast<WAVEFORMATEX*>(1);
        MMCKINFO riff{};
        EXPECT_EQ(RiffWaveOpen((dir / "bad.wav").c_str(), &file, &format, &riff), c.open);
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(format, nullptr);
    }

    HMMIO file = nullptr;
    WAVEFORMATEX* format = nullptr;
    MMCKINFO riff{};
    EXPECT_EQ(RiffWaveOpen((dir / "missing.wav").c_str(), &file, &format, &riff), RIFF_ERR_CANNOTOPEN);

    // A wave file without data: opening works, starting to read does not.
    dir.WriteFile("nodata.wav", Riff("WAVE", fmt));
    ASSERT_EQ(RiffWaveOpen((dir / "nodata.wav").c_str(), &file, &format, &riff), RIFF_OK);
    MMCKINFO data{};
    EXPECT_EQ(RiffWaveStartRead(file, &data, &riff), static_cast<int>(MMIOERR_CHUNKNOTFOUND));
    RiffWaveClose(&file, &format);

    UINT samples = 0;
    UINT size = 0;
    BYTE* bytes = nullptr;
    // Load gets past the format before it finds the data missing, so it must clear what it already
    // has: the caller is left with nothing to free.
    EXPECT_EQ(RiffWaveLoad((dir / "nodata.wav").c_str(), &samples, &format, &size, &bytes),
              static_cast<int>(MMIOERR_CHUNKNOTFOUND));
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(bytes, nullptr);
}

TEST(RiffWave, CopyExtraChunksTakesOnlyDisplayAndPlaylistChunks)
{
    fixtures::TempFolder dir;
    const std::string disp = Chunk("DISP", Le32(1) + "title");  // odd size: padded
    const std::string plst = Chunk("plst", Le32(0));
    // The playlist chunk lies behind the data, so the copy has to search the whole form and not
    // stop at the samples. LIST stands between as a chunk that must be left out.
    dir.WriteFile("source.wav", Riff("WAVE", Chunk("fmt ", PcmFmt(1, 8, 8000)) + disp +
                                                 Chunk("LIST", "INFOxxxx") + Chunk("data", "abcd") + plst));

    HMMIO source = nullptr;
    WAVEFORMATEX* format = nullptr;
    MMCKINFO sourceRiff{};
    ASSERT_EQ(RiffWaveOpen((dir / "source.wav").c_str(), &source, &format, &sourceRiff), RIFF_OK);

    HMMIO target = nullptr;
    MMCKINFO riff{};
    ASSERT_EQ(RiffWaveCreate((dir / "copy.wav").c_str(), &target, format, &riff), RIFF_OK);
    // The copy belongs between create and start of writing: the format and fact chunks are then
    // already out, and the data chunk is not yet open, so the copied chunks land between them.
    ASSERT_EQ(RiffWaveCopyExtraChunks(source, target), RIFF_OK);
    MMCKINFO data{};
    ASSERT_EQ(RiffWaveStartWrite(target, &data), RIFF_OK);
    UINT written = 0;
    const BYTE samples[4] = {1, 2, 3, 4};
    ASSERT_EQ(RiffWaveWrite(target, 4, samples, &data, &written), RIFF_OK);
    EXPECT_EQ(written, 4u);
    // The sample count is first known here, although the fact chunk lies near the front of the
    // file, so closing goes back to fill in the 4.
    ASSERT_EQ(RiffWaveCloseWrite(&target, &riff, &data, 4), RIFF_OK);
    EXPECT_EQ(target, nullptr);
    RiffWaveClose(&source, &format);

    const std::string expected = Riff("WAVE", Chunk("fmt ", PcmFmt(1, 8, 8000)) + Chunk("fact", Le32(4)) + disp +
                                                  plst + Chunk("data", "\x01\x02\x03\x04"));
    EXPECT_EQ(ReadAll(dir / "copy.wav"), expected);
}

TEST(RiffWave, LargeDataCrossesTheFileBufferBothWays)
{
    // More than the multimedia file buffer of 8192 bytes, written and read in
    // uneven pieces.
    fixtures::TempFolder dir;
    const std::string path = dir / "long.wav";
    const WAVEFORMATEX format = Pcm(2, 16, 22050);
    // The odd length also checks that the padding byte written after the data does not come back
    // as a sample byte.
    const std::vector<BYTE> data = Pattern(30001);

    HMMIO file = nullptr;
    MMCKINFO riff{};
    ASSERT_EQ(RiffWaveCreate(path.c_str(), &file, &format, &riff), RIFF_OK);
    MMCKINFO chunk{};
    ASSERT_EQ(RiffWaveStartWrite(file, &chunk), RIFF_OK);
    for (size_t at = 0; at < data.size();) {
        // Gives six pieces of 5000 bytes and a last one of 1. The second piece already runs across
        // the 8192 mark.
        const UINT n = static_cast<UINT>(std::min<size_t>(5000, data.size() - at));
        UINT written = 0;
        ASSERT_EQ(RiffWaveWrite(file, n, data.data() + at, &chunk, &written), RIFF_OK);
        ASSERT_EQ(written, n);
        at += n;
    }
    // The count is in whole blocks of 4 bytes: 30001 / 4 rounds down to 7500.
    ASSERT_EQ(RiffWaveCloseWrite(&file, &riff, &chunk, 7500), RIFF_OK);

    WAVEFORMATEX* loaded = nullptr;
    ASSERT_EQ(RiffWaveOpen(path.c_str(), &file, &loaded, &riff), RIFF_OK);
    ASSERT_EQ(RiffWaveStartRead(file, &chunk, &riff), RIFF_OK);
    std::vector<BYTE> back;
    // Nine full pieces of 3333 make 29997 bytes, the tenth read gives the last 4, and the eleventh
    // gives 0 and ends the loop. These borders differ from those of the writes, so neither side
    // can lean on the other's pieces.
    for (;;) {
        BYTE piece[3333];
        UINT got = 0;
        ASSERT_EQ(RiffWaveRead(file, sizeof(piece), piece, &chunk, &got), RIFF_OK);
        if (got == 0)
            break;
        back.insert(back.end(), piece, piece + got);
    }
    EXPECT_EQ(back, data);
    RiffWaveClose(&file, &loaded);
}
