// The stream reader over music section files and the buffered file functions.
#include "AudioFile.h"
#include "Sound.h"

#include "fixtures/MusicSectionWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int AlwaysCompressed(char*)
{
    return 1;
}

// Bytes the reader took from its files through the buffered read function.
size_t g_fileBytesRead = 0;
size_t CountingRead(void* buffer, size_t size, size_t count, FILE* file)
{
    size_t n = AudioBufRead(buffer, size, count, file);
    g_fileBytesRead += n * size;
    return n;
}

int OpenDescriptors()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

std::string ReadAll(int handle, int piece)
{
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(piece));
    for (;;) {
        int got = AudioFileRead(handle, buffer.data(), piece);
        EXPECT_LE(got, piece);
        if (got <= 0)
            break;
        out.append(buffer.data(), static_cast<size_t>(got));
    }
    return out;
}

class AudioFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioFileInit(AlwaysCompressed);
        AudioFileSetFileFunctions(nullptr, CountingRead, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        AudioFileFree();
        AudioFileSetFileFunctions(nullptr, AudioBufRead, nullptr, nullptr, nullptr);
    }
    fixtures::TempFolder dir{true};
};

TEST_F(AudioFileTest, HeadBlockComesFirstAndSizeIgnoresIt)
{
    const std::vector<int16_t> samples = fixtures::RampSamples(6000, 11);
    const std::string pcm = fixtures::PcmBytes(samples);
    // The head differs from what the stream decodes to, so that its bytes
    // can be told apart.
    std::string head(4096, '\0');
    for (size_t k = 0; k < head.size(); ++k)
        head[k] = static_cast<char>(0xA0 ^ (k * 13));
    const std::string stream = fixtures::CompressedPcm(samples);
    dir.WriteFile("music/CITY/CITYA.acm", fixtures::MusicSectionFile(stream, true, head));
    dir.WriteFile("music/CITY/CITYB.acm", fixtures::MusicSectionFile(stream));

    // The file is found whatever the case of its name on disc.
    int withHead = AudioFileOpen("./MUSIC/city/cityA.ACM", SND_OPEN_BINARY);
    int plain = AudioFileOpen("./music/CITY/CITYB.acm", SND_OPEN_BINARY);
    ASSERT_GT(withHead, 0);
    ASSERT_GT(plain, 0);
    EXPECT_NE(withHead, plain);
    EXPECT_EQ(AudioFileSize(withHead), 12000);
    EXPECT_EQ(AudioFileSize(plain), 12000);

    // Read in pieces that straddle the head's end.
    const std::string a = ReadAll(withHead, 1000);
    const std::string b = ReadAll(plain, 1000);
    EXPECT_EQ(b, pcm);
    ASSERT_EQ(a.size(), pcm.size());
    EXPECT_EQ(a.substr(0, 4096), head);
    EXPECT_EQ(a.substr(4096), pcm.substr(4096));
    EXPECT_EQ(AudioFileTell(withHead), 12000);
    EXPECT_EQ(AudioFileRead(withHead, nullptr, 0), 0);
    char rest[16];
    EXPECT_EQ(AudioFileRead(withHead, rest, 16), 0);
    EXPECT_EQ(AudioFileClose(withHead), 0);
    EXPECT_EQ(AudioFileClose(plain), 0);
}

TEST_F(AudioFileTest, SeekDecodesForwardOrStartsAgain)
{
    const std::vector<int16_t> samples = fixtures::RampSamples(250000, 3);
    const std::string pcm = fixtures::PcmBytes(samples);
    dir.WriteFile("sect.acm", fixtures::MusicSection(samples, 2048));
    int h = AudioFileOpen("sect.acm", SND_OPEN_BINARY);
    ASSERT_GT(h, 0);

    std::vector<char> buffer(300000);
    ASSERT_EQ(AudioFileRead(h, buffer.data(), 300000), 300000);
    EXPECT_EQ(std::memcmp(buffer.data(), pcm.data(), 300000), 0);

    // Forward: only the bytes between are decoded. The file holds about one
    // coded byte per decoded byte; the decoder's input buffer and its block
    // of 4096 bytes blur the count by a few thousand.
    g_fileBytesRead = 0;
    EXPECT_EQ(AudioFileSeek(h, 400000, SEEK_SET), 400000);
    EXPECT_GE(g_fileBytesRead, 100000u - 5000u);
    EXPECT_LE(g_fileBytesRead, 100000u + 5000u);
    ASSERT_EQ(AudioFileRead(h, buffer.data(), 1000), 1000);
    EXPECT_EQ(std::memcmp(buffer.data(), pcm.data() + 400000, 1000), 0);

    // Back: the file starts again and only the target's bytes are decoded.
    g_fileBytesRead = 0;
    EXPECT_EQ(AudioFileSeek(h, -301000, SEEK_CUR), 100000);
    EXPECT_GE(g_fileBytesRead, 100000u - 5000u);
    EXPECT_LE(g_fileBytesRead, 100000u + 5000u);
    ASSERT_EQ(AudioFileRead(h, buffer.data(), 1000), 1000);
    EXPECT_EQ(std::memcmp(buffer.data(), pcm.data() + 100000, 1000), 0);

    // Back into the head: its bytes are delivered again.
    EXPECT_EQ(AudioFileSeek(h, 1000, SEEK_SET), 1000);
    ASSERT_EQ(AudioFileRead(h, buffer.data(), 2000), 2000);
    EXPECT_EQ(std::memcmp(buffer.data(), pcm.data() + 1000, 2000), 0);

    // From the end, and past it.
    EXPECT_EQ(AudioFileSeek(h, -100, SEEK_END), 500000 - 100);
    EXPECT_EQ(AudioFileRead(h, buffer.data(), 1000), 100);
    EXPECT_EQ(AudioFileSeek(h, 10, SEEK_END), 500000);
    AudioFileClose(h);
}

TEST_F(AudioFileTest, BadFilesAreRefusedAndClosed)
{
    const std::string good = fixtures::CompressedPcm(fixtures::RampSamples(100));
    std::string badSignature = good;
    badSignature[0] = 0x12;
    const std::string headTooLong = fixtures::MusicSectionFile(good, true, std::string(64, 'h')).substr(0, 40);
    const std::string headCut = std::string("SFAD\x00\x00", 6);
    std::string headPastFile = "SFAD";
    headPastFile += std::string("\x7F\xFF\xFF\xFF", 4);
    headPastFile += good;

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong signature", badSignature},
        {"head longer than the file", headTooLong},
        {"head length cut short", headCut},
        {"head length beyond the file", headPastFile},
        {"empty file", std::string()},
    };
    const int before = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile("bad.acm", c.bytes);
        EXPECT_EQ(AudioFileOpen("bad.acm", SND_OPEN_BINARY), -1);
        EXPECT_EQ(OpenDescriptors(), before);
    }
    EXPECT_EQ(AudioFileOpen("missing.acm", SND_OPEN_BINARY), -1);

    // The table is not left with a dead entry: the next good file reads.
    dir.WriteFile("good.acm", good);
    int h = AudioFileOpen("good.acm", SND_OPEN_BINARY);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(AudioFileSize(h), 200);
    AudioFileClose(h);
    EXPECT_EQ(AudioFileRead(h, nullptr, 10), 0);
    EXPECT_EQ(AudioFileSize(h), -1);
}

TEST_F(AudioFileTest, DefaultTestReadsTheRawFileBesideIt)
{
    AudioFileInit(AudioFileDefaultCompressionTest);
    std::string raw;
    for (int k = 0; k < 5000; ++k)
        raw += static_cast<char>(k * 7);
    dir.WriteFile("song/a.raw", raw);
    int h = AudioFileOpen("song/a.acm", SND_OPEN_BINARY);
    ASSERT_GT(h, 0);
    EXPECT_EQ(AudioFileSize(h), 5000);
    EXPECT_EQ(AudioFileSeek(h, 4000, SEEK_SET), 4000);
    EXPECT_EQ(ReadAll(h, 300), raw.substr(4000));
    EXPECT_EQ(AudioFileTell(h), 5000);
    AudioFileClose(h);

    char path[AUDIO_PATH_BYTES] = "dir.x/name.wav";
    EXPECT_EQ(AudioFileDefaultCompressionTest(path), 0);
    EXPECT_STREQ(path, "dir.x/name.raw");
}

TEST_F(AudioFileTest, ReaderIsTheLibrarysDefaultFileLayer)
{
    AudioFileInit(nullptr);
    SndFileFunctions f{};
    ASSERT_EQ(SndGetFileFunctions(&f), 0);
    EXPECT_EQ(f.open, &AudioFileOpen);
    EXPECT_EQ(f.read, &AudioFileRead);
    EXPECT_EQ(f.seek, &AudioFileSeek);
    EXPECT_EQ(f.size, &AudioFileSize);
    EXPECT_EQ(f.close, &AudioFileClose);
    EXPECT_EQ(f.tell, &AudioFileTell);
    EXPECT_EQ(f.write(1, "x", 1), 0);
}

TEST(AudioBufFile, CachedFileReadsLinesAndBytesAcrossRefills)
{
    fixtures::TempFolder dir(true);
    std::string text;
    std::vector<std::string> lines;
    for (int k = 0; text.size() < 80000; ++k) {
        lines.push_back("line " + std::to_string(k) + std::string(static_cast<size_t>(k % 97), 'x'));
        text += lines.back() + "\r\n";
    }
    dir.WriteFile("list.txt", text);
    dir.WriteFile("other.txt", "second file\nno cache\n");

    FILE* cached = AudioBufOpen("LIST.TXT", "rt");
    FILE* other = AudioBufOpen("other.txt", "rt");
    ASSERT_NE(cached, nullptr);
    ASSERT_NE(other, nullptr);
    char line[255];
    for (const std::string& expected : lines) {
        ASSERT_NE(AudioBufReadLine(line, sizeof(line), cached), nullptr);
        ASSERT_EQ(std::string(line), expected + "\r\n");
    }
    EXPECT_EQ(AudioBufReadLine(line, sizeof(line), cached), nullptr);
    ASSERT_NE(AudioBufReadLine(line, sizeof(line), other), nullptr);
    EXPECT_STREQ(line, "second file\n");

    // A short buffer takes size - 1 characters of a line.
    ASSERT_EQ(AudioBufSeek(cached, 0, SEEK_SET), 0);
    ASSERT_NE(AudioBufReadLine(line, 4, cached), nullptr);
    EXPECT_STREQ(line, "lin");

    // A relative seek counts from what was taken, not from the cache's end.
    char bytes[8];
    ASSERT_EQ(AudioBufSeek(cached, 40000, SEEK_SET), 0);
    ASSERT_EQ(AudioBufRead(bytes, 1, 4, cached), 4u);
    EXPECT_EQ(AudioBufTell(cached), 40004);
    ASSERT_EQ(AudioBufSeek(cached, 10, SEEK_CUR), 0);
    EXPECT_EQ(AudioBufTell(cached), 40014);
    ASSERT_EQ(AudioBufRead(bytes, 1, 8, cached), 8u);
    EXPECT_EQ(std::string(bytes, 8), text.substr(40014, 8));
    // Reads of whole items stop at the end of the file.
    ASSERT_EQ(AudioBufSeek(cached, -10, SEEK_END), 0);
    EXPECT_EQ(AudioBufRead(bytes, 4, 2, cached), 2u);
    EXPECT_EQ(AudioBufRead(bytes, 4, 2, cached), 0u);

    EXPECT_EQ(AudioBufClose(other), 0);
    EXPECT_EQ(AudioBufClose(cached), 0);
    // With the cached file closed, the next file opened takes the cache.
    FILE* again = AudioBufOpen("other.txt", "rb");
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(AudioBufRead(bytes, 1, 6, again), 6u);
    EXPECT_EQ(AudioBufTell(again), 6);
    AudioBufClose(again);
}

} // namespace
