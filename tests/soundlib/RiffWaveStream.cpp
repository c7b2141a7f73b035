// Streaming one wave file through a DirectSound buffer: the first fill, the
// refill of one segment per timer call once the play cursor has left it, the
// loop, the silence after the data and the end.

#include "RiffWave.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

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

std::vector<BYTE> Pattern(size_t n)
{
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<BYTE>(1 + i % 251);  // never 0 or 128 by chance at the same places
    return v;
}

class WaveStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::HoldAudioCallback(true);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_ds, nullptr), DS_OK);
        ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        WaveStreamSetLoop(false);
    }

    void TearDown() override
    {
        WaveStreamStop();
        if (m_ds != nullptr)
            m_ds->Release();
        platform::HoldAudioCallback(false);
    }

    void WriteWave(const char* name, const WAVEFORMATEX& format, const std::vector<BYTE>& data)
    {
        ASSERT_EQ(RiffWaveSave((m_dir / name).c_str(), static_cast<UINT>(data.size() / format.nBlockAlign),
                               static_cast<UINT>(data.size()), &format, data.data()),
                  RIFF_OK);
        WaveStreamSetPath((m_dir / name).c_str());
    }

    // The buffer's bytes from offset on.
    std::vector<BYTE> BufferBytes(DWORD offset, DWORD count)
    {
        IDirectSoundBuffer* buffer = WaveStreamGetBuffer();
        void* a = nullptr;
        void* b = nullptr;
        DWORD na = 0;
        DWORD nb = 0;
        EXPECT_EQ(buffer->Lock(offset, count, &a, &na, &b, &nb, 0), DS_OK);
        std::vector<BYTE> out(static_cast<BYTE*>(a), static_cast<BYTE*>(a) + na);
        if (b != nullptr)
            out.insert(out.end(), static_cast<BYTE*>(b), static_cast<BYTE*>(b) + nb);
        buffer->Unlock(a, na, b, nb);
        return out;
    }

    // Puts the play cursor into the given segment and runs the timer function.
    void PlayInto(DWORD segment)
    {
        WaveStreamGetBuffer()->SetCurrentPosition(segment * WaveStreamGetSegmentSize());
        TimeFunc(0, 0, 0, 0, 0);
    }

    fixtures::TempFolder m_dir;
    IDirectSound* m_ds = nullptr;
};

} // namespace

TEST_F(WaveStreamTest, FillsAboutOnePointTwoSecondsAndRefillsOneSegmentPerCall)
{
    // 22050 Hz mono 16-bit: 44100 bytes a second, a buffer of 52920 bytes
    // in six segments of 8820.
    const std::vector<BYTE> data = Pattern(150000);
    WriteWave("long.wav", Pcm(1, 16, 22050), data);
    ASSERT_EQ(WaveStreamOpen(m_ds), 0);
    ASSERT_EQ(WaveStreamGetBufferSize(), 52920u);
    ASSERT_EQ(WaveStreamGetSegmentSize(), 8820u);
    EXPECT_EQ(BufferBytes(0, 52920), std::vector<BYTE>(data.begin(), data.begin() + 52920));

    WaveStreamPlay();
    ASSERT_TRUE(WaveStreamIsPlaying());

    // Still in segment 0: nothing is written.
    PlayInto(0);
    EXPECT_EQ(WaveStreamGetBytesPlayed(), 0u);

    // Segment 0 was played: it gets the next 8820 bytes of the file; one call
    // writes one segment, even when the cursor is further on.
    PlayInto(3);
    EXPECT_EQ(BufferBytes(0, 8820), std::vector<BYTE>(data.begin() + 52920, data.begin() + 61740));
    EXPECT_EQ(BufferBytes(8820, 8820), std::vector<BYTE>(data.begin() + 8820, data.begin() + 17640));
    TimeFunc(0, 0, 0, 0, 0);
    EXPECT_EQ(BufferBytes(8820, 8820), std::vector<BYTE>(data.begin() + 61740, data.begin() + 70560));
    EXPECT_EQ(WaveStreamGetBytesPlayed(), 2u * 8820u);
}

TEST_F(WaveStreamTest, ShortDataIsFollowedBySilenceAndTheStreamStops)
{
    struct Case {
        WORD bits;
        BYTE silence;
    };
    for (const Case c : {Case{8, 128}, Case{16, 0}}) {
        SCOPED_TRACE(c.bits);
        const WAVEFORMATEX format = Pcm(1, c.bits, 22050);
        const std::vector<BYTE> data = Pattern(10000);
        WriteWave("short.wav", format, data);
        ASSERT_EQ(WaveStreamOpen(m_ds), 0);
        const DWORD size = WaveStreamGetBufferSize();
        const DWORD segment = WaveStreamGetSegmentSize();
        const std::vector<BYTE> bytes = BufferBytes(0, size);
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 10000), data);
        EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 10000, bytes.end()), std::vector<BYTE>(size - 10000, c.silence));
        EXPECT_TRUE(WaveStreamIsDataEnded());

        // The data fills ceil(10000 / segment) segments; once they have
        // played the buffer stops.
        const DWORD dataSegments = (10000 + segment - 1) / segment;
        WaveStreamPlay();
        for (DWORD s = 1; s < dataSegments; ++s) {
            PlayInto(s);
            EXPECT_TRUE(WaveStreamIsPlaying());
        }
        PlayInto(dataSegments);
        EXPECT_FALSE(WaveStreamIsPlaying());
        WaveStreamStop();
    }
}

TEST_F(WaveStreamTest, LoopingFileStartsAgainAtItsData)
{
    const std::vector<BYTE> data = Pattern(10000);
    WriteWave("loop.wav", Pcm(1, 8, 22050), data);  // 22050 bytes a second: 26460 in the buffer
    WaveStreamSetLoop(true);
    ASSERT_EQ(WaveStreamOpen(m_ds), 0);
    const DWORD size = WaveStreamGetBufferSize();
    ASSERT_EQ(size, 26460u);
    const std::vector<BYTE> bytes = BufferBytes(0, size);
    for (DWORD i = 0; i < size; ++i) {
        if (bytes[i] != data[i % 10000]) {
            ADD_FAILURE() << "byte " << i;
            break;
        }
    }
    EXPECT_FALSE(WaveStreamIsDataEnded());

    // The refill goes on from where the first fill stopped.
    WaveStreamPlay();
    PlayInto(1);
    const std::vector<BYTE> refill = BufferBytes(0, WaveStreamGetSegmentSize());
    for (DWORD i = 0; i < refill.size(); ++i)
        ASSERT_EQ(refill[i], data[(size + i) % 10000]) << i;
}

TEST_F(WaveStreamTest, RefusesWhatItCannotPlay)
{
    WaveStreamSetPath((m_dir / "missing.wav").c_str());
    EXPECT_EQ(WaveStreamOpen(m_ds), WAVESTREAM_ERR_OPEN);
    EXPECT_FALSE(WaveStreamIsLoaded());

    WAVEFORMATEX coded = Pcm(1, 4, 22050);
    coded.wFormatTag = 2;
    coded.nBlockAlign = 1;
    WriteWave("coded.wav", coded, std::vector<BYTE>(100, 1));
    EXPECT_EQ(WaveStreamOpen(m_ds), WAVESTREAM_ERR_NOTPCM);
    EXPECT_FALSE(WaveStreamIsLoaded());

    // A format too slow to give a buffer.
    WAVEFORMATEX tiny = Pcm(1, 8, 22050);
    tiny.nAvgBytesPerSec = 4;
    WriteWave("tiny.wav", tiny, std::vector<BYTE>(100, 1));
    EXPECT_EQ(WaveStreamOpen(m_ds), WAVESTREAM_ERR_BUFFER);

    // Nothing loaded: play and the timer do nothing.
    WaveStreamPlay();
    EXPECT_FALSE(WaveStreamIsPlaying());
    TimeFunc(0, 0, 0, 0, 0);
}
