/*
 * Checks the multimedia file calls on RIFF files in a temporary folder, most of them built byte by
 * byte. Reading descends into the RIFF chunk and then into the chunks inside it, and the MMCKINFO
 * filled by one descent bounds the next search. Writing creates chunks, fills them and ascends
 * from the inside out, and the result is compared with bytes put together by the same helpers.
 * Other tests move data through the file's own buffer or expect damaged files and closed handles
 * to be refused.
 */
#include "mmsystem/MMIO.h"

#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// RIFF numbers have their low byte first, whatever the host does: 22050 is 0x5622 and becomes 22
// 56 00 00.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// Copies exactly four characters without the terminator, so the id must have at least four, as
// "fmt " does with its blank.
void PutId(Bytes& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}

// A mono 16-bit 22050 Hz wave: "fmt ", an odd-sized "LIST" chunk with its
// pad byte, then 6 bytes of "data".
Bytes WaveFile()
{
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, 0); // patched below
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, 16);
    Put16(b, WAVE_FORMAT_PCM);
    Put16(b, 1);
    Put32(b, 22050);
    // Bytes a second: 22050 samples of 2 bytes in one channel. The block size that follows is
    // those 2 bytes.
    Put32(b, 44100);
    Put16(b, 2);
    Put16(b, 16);
    PutId(b, "LIST");
    // Four bytes of "INFO" and three of text. The pad byte is in the file but never in the chunk's
    // size.
    Put32(b, 7);
    PutId(b, "INFO");
    b.insert(b.end(), {'a', 'b', 'c', 0}); // 3 bytes and the pad
    PutId(b, "data");
    Put32(b, 6);
    b.insert(b.end(), {1, 2, 3, 4, 5, 6});
    // The size leaves out the "RIFF" id and the size field itself: 66 bytes in the file give 58.
    uint32_t riffSize = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<unsigned char>(riffSize >> (8 * i));
    return b;
}

class MmioTest : public ::testing::Test {
protected:
    std::string Win(const std::string& name) const { return fixtures::WindowsPathOf(m_dir / name); }
    void Write(const std::string& name, const Bytes& bytes) const
    {
        m_dir.WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }
    Bytes Read(const std::string& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The fixture is built anew for each test, so files of the same name do not meet.
    fixtures::TempFolder m_dir;
};

// Opens a wave file as the sound library does: RIFF of form WAVE, its "fmt "
// chunk, then its "data" chunk. Answers the first error, or 0 with the chunks.
MMRESULT OpenWave(HMMIO h, MMCKINFO& riff, MMCKINFO& fmt, MMCKINFO& data)
{
    riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (MMRESULT r = mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF))
        return r;
    fmt = {};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (MMRESULT r = mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK))
        return r;
    // Moves to the end of the format chunk. Without it the next search would start among the
    // format's bytes and take them for a chunk header.
    if (MMRESULT r = mmioAscend(h, &fmt, 0))
        return r;
    data = {};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    return mmioDescend(h, &data, &riff, MMIO_FINDCHUNK);
}

TEST_F(MmioTest, DescendsToFormatAndData)
{
    const Bytes file = WaveFile();
    Write("Sound.WAV", file);
    // The case differs from the name written above on purpose: names must match as they do on
    // Windows.
    HMMIO h = mmioOpenA(Win("sound.wav").c_str(), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);

    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.cksize, file.size() - 8);
    // The data offset points right behind the size field, at the form type. The position is four
    // further on, where the first inner chunk starts.
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 12); // after the form type

    MMCKINFO fmt = {};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(fmt.cksize, 16u);
    PCMWAVEFORMAT pcm;
    ASSERT_EQ(mmioRead(h, reinterpret_cast<HPSTR>(&pcm), sizeof pcm), static_cast<LONG>(sizeof pcm));
    EXPECT_EQ(pcm.wf.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(pcm.wf.nChannels, 1);
    EXPECT_EQ(pcm.wf.nSamplesPerSec, 22050u);
    EXPECT_EQ(pcm.wf.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(pcm.wf.nBlockAlign, 2);
    EXPECT_EQ(pcm.wBitsPerSample, 16);
    ASSERT_EQ(mmioAscend(h, &fmt, 0), 0u);

    // A chunk that is not there: the search ends at the parent's end.
    MMCKINFO missing = {};
    missing.ckid = mmioFOURCC('f', 'a', 'c', 't');
    EXPECT_EQ(mmioDescend(h, &missing, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);

    // The odd-sized LIST chunk and its pad byte are stepped over.
    mmioSeek(h, static_cast<LONG>(fmt.dwDataOffset + fmt.cksize), SEEK_SET);
    // The seek above puts the position back behind the format chunk, since the failed search went
    // on past the chunk wanted now.
    MMCKINFO data = {};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(data.cksize, 6u);
    EXPECT_EQ(data.dwDataOffset, file.size() - 6);
    char samples[16];
    // The data chunk ends the file, so a request for 16 bytes gets the 6 that are left, and the
    // next one gets 0.
    EXPECT_EQ(mmioRead(h, samples, sizeof samples), 6);
    EXPECT_EQ(Bytes(samples, samples + 6), Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mmioRead(h, samples, sizeof samples), 0);

    // Any next chunk, and a LIST by its type.
    mmioSeek(h, 12, SEEK_SET);
    MMCKINFO next = {};
    ASSERT_EQ(mmioDescend(h, &next, &riff, 0), 0u);
    EXPECT_EQ(next.ckid, mmioFOURCC('f', 'm', 't', ' '));
    mmioSeek(h, 12, SEEK_SET);
    MMCKINFO list = {};
    // A list is sought by its type, not by its chunk id, which is "LIST" for all of them.
    list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
    ASSERT_EQ(mmioDescend(h, &list, &riff, MMIO_FINDLIST), 0u);
    EXPECT_EQ(list.cksize, 7u);
    // The descent already stepped over "INFO", which leaves 3 of the 7 bytes.
    EXPECT_EQ(mmioRead(h, samples, 3), 3);
    EXPECT_EQ(std::string(samples, 3), "abc");
    ASSERT_EQ(mmioAscend(h, &list, 0), 0u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(list.dwDataOffset + 8)); // with the pad byte

    EXPECT_EQ(mmioClose(h, 0), 0u);
}

TEST_F(MmioTest, TruncatedFilesFailCleanly)
{
    const Bytes full = WaveFile();
    // Tries every length from an empty file to one byte short. Opening must still succeed; it is
    // the descent that reports the damage.
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        Write("cut.wav", Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(length)));
        HMMIO h = mmioOpenA(Win("cut.wav").c_str(), nullptr, MMIO_READ);
        ASSERT_NE(h, nullptr);
        MMCKINFO riff, fmt, data;
        MMRESULT r = OpenWave(h, riff, fmt, data);
        EXPECT_TRUE(r == MMIOERR_CHUNKNOTFOUND || r == MMIOERR_INVALIDFILE) << r;
        mmioClose(h, 0);
    }

    // The RIFF size is right, but the data chunk claims more than its parent.
    Bytes overlong = full;
    // The low byte of the data chunk's size, in front of the 6 samples: 7 instead of 6 puts its
    // end one byte past the RIFF chunk.
    overlong[overlong.size() - 10] = 7;
    Write("long.wav", overlong);
    HMMIO h = mmioOpenA(Win("long.wav").c_str(), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff, fmt, data;
    EXPECT_EQ(OpenWave(h, riff, fmt, data), MMIOERR_INVALIDFILE);
    mmioClose(h, 0);

    // Another form than WAVE is not found.
    Bytes other = full;
    // Turns the form type "WAVE" into "AAVE".
    other[8] = 'A';
    Write("avi.wav", other);
    h = mmioOpenA(Win("avi.wav").c_str(), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(OpenWave(h, riff, fmt, data), MMIOERR_CHUNKNOTFOUND);
    mmioClose(h, 0);
}

TEST_F(MmioTest, WritesChunksAndFixesTheirSizes)
{
    HMMIO h = mmioOpenA(Win("Out.wav").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff = {};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0u);
    MMCKINFO fmt = {};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    fmt.cksize = 16; // right already: no rewrite needed
    ASSERT_EQ(mmioCreateChunk(h, &fmt, 0), 0u);
    Bytes format;
    Put16(format, WAVE_FORMAT_PCM);
    Put16(format, 1);
    Put32(format, 22050);
    Put32(format, 44100);
    Put16(format, 2);
    Put16(format, 16);
    ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(format.data()), 16), 16);
    ASSERT_EQ(mmioAscend(h, &fmt, 0), 0u);
    MMCKINFO data = {};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioCreateChunk(h, &data, 0), 0u);
    ASSERT_EQ(mmioWrite(h, "\x01\x02\x03\x04\x05", 5), 5);
    // The data chunk is closed before the RIFF chunk, because the outer size is taken from where
    // the inner chunks end. The odd length of 5 also makes this step write the pad byte.
    ASSERT_EQ(mmioAscend(h, &data, 0), 0u);
    EXPECT_EQ(data.cksize, 5u);
    ASSERT_EQ(mmioAscend(h, &riff, 0), 0u);
    EXPECT_EQ(mmioClose(h, 0), 0u);

    Bytes expected;
    PutId(expected, "RIFF");
    // The form type, the format chunk with its header, and the data chunk with header and pad
    // byte: 42.
    Put32(expected, 4 + 8 + 16 + 8 + 5 + 1);
    PutId(expected, "WAVE");
    PutId(expected, "fmt ");
    Put32(expected, 16);
    expected.insert(expected.end(), format.begin(), format.end());
    PutId(expected, "data");
    Put32(expected, 5);
    expected.insert(expected.end(), {1, 2, 3, 4, 5, 0});
    EXPECT_EQ(Read("Out.wav"), expected);

    // Read back through the buffer lent by mmioGetInfo, four bytes at a time.
    MMIOINFO open = {};
    open.cchBuffer = 4;
    h = mmioOpenA(Win("OUT.WAV").c_str(), &open, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(OpenWave(h, riff, fmt, data), 0u);
    MMIOINFO info;
    ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
    EXPECT_EQ(info.cchBuffer, 4);
    Bytes samples;
    for (DWORD i = 0; i < data.cksize; ++i) {
        // Five samples do not fit the four-byte buffer, so at least one refill is needed. A refill
        // that brings nothing means the file ended too early.
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), 0u);
            ASSERT_NE(info.pchNext, info.pchEndRead);
        }
        samples.push_back(static_cast<unsigned char>(*info.pchNext++));
    }
    // Hands the advanced pchNext back. Until then the file does not know how much was taken, and
    // the position checked below would be wrong.
    ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
    EXPECT_EQ(samples, Bytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(data.dwDataOffset + 5));
    char rest[4];
    EXPECT_EQ(mmioRead(h, rest, sizeof rest), 1); // the pad byte
    // At the end the buffer comes back empty.
    ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
    // The end of the file is no error: the call succeeds, and equal pointers are the sign to stop.
    ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), 0u);
    EXPECT_EQ(info.pchNext, info.pchEndRead);
    // A buffer that is not the file's is refused.
    MMIOINFO forged = info;
    forged.pchNext = forged.pchBuffer + 100;
    EXPECT_NE(mmioSetInfo(h, &forged, 0), 0u);
    EXPECT_EQ(mmioClose(h, 0), 0u);
}

TEST_F(MmioTest, WritesThroughTheLentBuffer)
{
    MMIOINFO open = {};
    // Eight bytes through a buffer of three force advances in the middle of the text and leave a
    // part-filled buffer at the end.
    open.cchBuffer = 3;
    HMMIO h = mmioOpenA(Win("Lent.bin").c_str(), &open, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    MMIOINFO info;
    ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
    for (char c : std::string("abcdefgh")) {
        if (info.pchNext == info.pchEndWrite) {
            // The bytes were stored straight into the buffer, so the flag is the only sign that
            // they must be written out before the buffer is used again.
            info.dwFlags |= MMIO_DIRTY;
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), 0u);
        }
        *info.pchNext++ = c;
    }
    // The last bytes are still in the buffer and have to be marked as well, or they would not
    // reach the file.
    info.dwFlags |= MMIO_DIRTY;
    ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 8);
    EXPECT_EQ(mmioClose(h, 0), 0u);
    Bytes text = Read("Lent.bin");
    EXPECT_EQ(std::string(text.begin(), text.end()), "abcdefgh");
}

TEST_F(MmioTest, BadHandlesAndFiles)
{
    MMIOINFO info = {};
    EXPECT_EQ(mmioOpenA(Win("absent.wav").c_str(), &info, MMIO_READ), nullptr);
    // The open call itself answers just null; the reason comes back in the structure. A missing
    // folder is told apart from a missing file.
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    EXPECT_EQ(mmioOpenA(Win("nofolder/absent.wav").c_str(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_PATHNOTFOUND);

    Write("x.wav", WaveFile());
    HMMIO h = mmioOpenA(Win("x.wav").c_str(), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioWrite(h, "a", 1), -1); // opened for reading
    MMCKINFO chunk = {};
    EXPECT_EQ(mmioCreateChunk(h, &chunk, 0), MMIOERR_CANNOTWRITE);
    MMIOINFO lent;
    ASSERT_EQ(mmioGetInfo(h, &lent, 0), 0u);
    // The file was opened without MMIO_ALLOCBUF, so there is no buffer to advance.
    EXPECT_EQ(mmioAdvance(h, &lent, MMIO_READ), MMIOERR_UNBUFFERED);
    EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
    EXPECT_EQ(mmioClose(h, 0), 0u);

    // A closed handle is refused, not followed.
    char buffer[4];
    // Calls that answer a count report the dead handle as -1, the others as an error code.
    EXPECT_EQ(mmioRead(h, buffer, 4), -1);
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioDescend(h, &chunk, nullptr, 0), MMSYSERR_INVALHANDLE);
}

} // namespace
