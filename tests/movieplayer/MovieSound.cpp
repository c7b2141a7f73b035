// The movie's sound: the buffer set-up, sound records with their ring and
// track mask, the delta coding across the buffer's end, and the start-frame
// record that starts and restarts playback. The audio callback is held, so
// play cursors move only when a test mixes by hand.
#include "MovieTestSupport.h"

#include "dsound/DSound.h"

using namespace movietest;

namespace {

constexpr uint16_t kStereo = 1;
constexpr uint16_t k16Bit = 2;
constexpr uint16_t kCompressed = 4;

// While the player waits, the device plays on.
void MixSome()
{
    std::vector<int16_t> out(2 * 16);
    platform::MixFrames(out.data(), 16);
}

class MovieSoundTest : public MovieTest {
protected:
    void SetUp() override
    {
        MovieTest::SetUp();
        platform::HoldAudioCallback(true);
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        SetMovieSound(ds);
        g_idleExtra = MixSome;
    }

    void TearDown() override
    {
        MovieTest::TearDown(); // ends the movie, releasing its buffer
        if (ds != nullptr)
            ds->Release();
        platform::HoldAudioCallback(false);
    }

    // The sound buffer's bytes.
    static std::vector<uint8_t> BufferBytes()
    {
        LPDIRECTSOUNDBUFFER b = GetMoviePlayerState().soundBuffer;
        std::vector<uint8_t> out;
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        if (b == nullptr || b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER) != DS_OK)
            return out;
        out.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
        b->Unlock(p1, n1, p2, n2);
        return out;
    }

    IDirectSound* ds = nullptr;
};

int16_t Sample(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

TEST_F(MovieSoundTest, SetUpCreatesTheBufferWithTheHostVolume)
{
    MovieWriter m;
    m.Record(3, 1, MovieWriter::SoundSetup(kStereo | k16Bit, 22050, 1000));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    SetMovieVolume(-600);
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    MoviePlayerState& st = GetMoviePlayerState();
    ASSERT_NE(st.soundBuffer, nullptr);
    EXPECT_EQ(st.soundSize, 1500u);
    WAVEFORMATEX f{};
    ASSERT_EQ(st.soundBuffer->GetFormat(&f, sizeof(f), nullptr), DS_OK);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 22050u * 4);
    LONG volume = 0;
    st.soundBuffer->GetVolume(&volume);
    EXPECT_EQ(volume, -600);
    // A new volume reaches the playing buffer at once.
    SetMovieVolume(-1200);
    st.soundBuffer->GetVolume(&volume);
    EXPECT_EQ(volume, -1200);
    EndMovie();
    EXPECT_EQ(st.soundBuffer, nullptr);

    // Without a DirectSound object the movie plays silently.
    SetMovieSound(nullptr);
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), 0);
    EXPECT_EQ(st.soundBuffer, nullptr);
}

TEST_F(MovieSoundTest, BufferThatCannotBeMadeEndsTheMovie)
{
    MovieWriter m;
    m.Record(3, 0, MovieWriter::SoundSetup(k16Bit, 50, 1000, 0)); // a rate no buffer plays
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    ASSERT_EQ(Prep(m.Bytes()), 0);
    EXPECT_EQ(StepMovie(), MOVIE_ERR_SOUND);
    EXPECT_FALSE(GetMoviePlayerState().prepared);
}

TEST_F(MovieSoundTest, RingHoldsFiftyNineRecords)
{
    MovieWriter m;
    m.Record(3, 1, MovieWriter::SoundSetup(0, 22050, 1000));
    for (int i = 0; i < 60; ++i)
        m.Record(8, 0, MovieWriter::SoundData(1, 4, std::string(4, static_cast<char>(i))));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    MoviePlayerState& st = GetMoviePlayerState();
    EXPECT_EQ(st.ringWrite, 59);
    EXPECT_EQ(st.writeOffset, 59u * 4);
    EXPECT_EQ(st.ring[58], 58u * 4);
    const std::vector<uint8_t> bytes = BufferBytes();
    EXPECT_EQ(bytes[58 * 4], 58);
    EXPECT_NE(bytes[59 * 4], 59) << "the 60th record was dropped";
}

TEST_F(MovieSoundTest, RecordsAreFilteredByTrackAndLength)
{
    MovieWriter m;
    m.Record(3, 1, MovieWriter::SoundSetup(0, 22050, 100));
    m.Record(8, 0, MovieWriter::SoundData(2, 4, "\x11\x11\x11\x11"));       // track bit 1
    m.Record(8, 0, MovieWriter::SoundData(1, 4, "\x22\x22\x22\x22"));       // track bit 0
    m.Record(8, 0, MovieWriter::SoundData(3, 100, std::string(10, '\x33'))); // shorter than its length
    m.Record(9, 0, MovieWriter::Silence(3, 2)); // 8-bit silence is 0x80
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    struct Case {
        int track;
        std::vector<uint8_t> start;
    } cases[] = {
        {0, {0x22, 0x22, 0x22, 0x22, 0x80, 0x80}},
        {1, {0x11, 0x11, 0x11, 0x11, 0x80, 0x80}},
        {16, {0x22, 0x22, 0x22, 0x22, 0x80, 0x80}}, // the shift gives 0: track bit 0
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Prep(m.Bytes(), -1, -1, c.track), 0);
        ASSERT_EQ(StepMovie(), 0);
        const std::vector<uint8_t> bytes = BufferBytes();
        ASSERT_GE(bytes.size(), c.start.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.start.size())), c.start)
            << "track " << c.track;
        EXPECT_EQ(GetMoviePlayerState().ringWrite, 2) << "track " << c.track;
        EndMovie();
    }
}

TEST_F(MovieSoundTest, CompressedStereoContinuesAcrossTheBufferEnd)
{
    const std::vector<int16_t> first = {100, -100, 101, -101, 102, -102, 103, -103};
    const std::vector<int16_t> second = {1000, -500, 1010, -505, 1030, -505, 1033, -480};
    MovieWriter m;
    // 16 bytes asked: a buffer of 24, so the second record wraps after 8 bytes.
    m.Record(3, 1, MovieWriter::SoundSetup(kStereo | k16Bit | kCompressed, 22050, 16));
    m.Record(8, 0, MovieWriter::SoundData(1, 16, MovieWriter::CompressSamples(first, 2)));
    m.Record(8, 0, MovieWriter::SoundData(1, 16, MovieWriter::CompressSamples(second, 2)));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    MoviePlayerState& st = GetMoviePlayerState();
    ASSERT_EQ(st.soundSize, 24u);
    EXPECT_EQ(st.writeOffset, 8u);
    EXPECT_EQ(st.ring[1], 16u);
    const std::vector<uint8_t> bytes = BufferBytes();
    ASSERT_EQ(bytes.size(), 24u);
    // The second record: raw left and right, a delta pair at the end; its
    // last two pairs continue at the start.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Sample(bytes, 16 + 2 * i), second[i]) << i;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Sample(bytes, 2 * i), second[4 + i]) << i;
    // The first record's tail survives between.
    EXPECT_EQ(Sample(bytes, 8), first[4]);
    EXPECT_EQ(Sample(bytes, 14), first[7]);
}

TEST(MovieSoundDelta, TableAndMirror)
{
    EXPECT_EQ(MovieWriter::Delta(0), 0);
    EXPECT_EQ(MovieWriter::Delta(44), 47);
    EXPECT_EQ(MovieWriter::Delta(127), -1);
    EXPECT_EQ(MovieWriter::Delta(128), 1);
    EXPECT_EQ(MovieWriter::Delta(129), 1);
    EXPECT_EQ(MovieWriter::Delta(130), 5481);
    EXPECT_EQ(MovieWriter::Delta(255), -1);
}

TEST_F(MovieSoundTest, DecoderMatchesTheDeltaTable)
{
    // Every code once, from a raw start of 0 (mono): each output is the sum so far.
    std::string data = MovieWriter::LE16(0);
    for (int code = 0; code < 256; ++code)
        data.push_back(static_cast<char>(code));
    MovieWriter m;
    m.Record(3, 1, MovieWriter::SoundSetup(k16Bit | kCompressed, 22050, 2 * 257));
    m.Record(8, 0, MovieWriter::SoundData(1, 2 * 257, data));
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    const std::vector<uint8_t> bytes = BufferBytes();
    uint16_t sum = 0;
    for (int code = 0; code < 256; ++code) {
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(MovieWriter::Delta(static_cast<uint8_t>(code))));
        ASSERT_EQ(Sample(bytes, 2 + 2 * static_cast<size_t>(code)), static_cast<int16_t>(sum)) << code;
    }
}

TEST_F(MovieSoundTest, StartFrameStartsAndRestartsPlayback)
{
    MovieWriter m;
    m.Record(3, 1, MovieWriter::SoundSetup(k16Bit, 22050, 400));
    m.Record(2, 0, MovieWriter::Timer(40000, 1));
    m.Record(8, 0, MovieWriter::SoundData(1, 200, std::string(200, '\x01')));
    m.Record(4, 0, "");
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.Record(8, 0, MovieWriter::SoundData(1, 200, std::string(200, '\x02')));
    m.Record(4, 0, "");
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    MoviePlayerState& st = GetMoviePlayerState();
    DWORD status = 0;
    DWORD play = 0;
    DWORD write = 0;
    ASSERT_EQ(st.soundBuffer->GetStatus(&status), DS_OK);
    EXPECT_NE(status & DSBSTATUS_PLAYING, 0u);
    EXPECT_NE(status & DSBSTATUS_LOOPING, 0u);
    EXPECT_EQ(st.ringRead, 1);
    // The clock is re-based: the next frame is due one period from now.
    EXPECT_EQ(GetMovieTime(), -40000);

    // Stopped (as if run dry), the next start frame restarts at its sound.
    ASSERT_EQ(PauseMovie(), 0);
    ASSERT_EQ(st.soundBuffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
    ASSERT_EQ(StepMovie(), 0);
    ASSERT_EQ(st.soundBuffer->GetStatus(&status), DS_OK);
    EXPECT_NE(status & DSBSTATUS_PLAYING, 0u);
    ASSERT_EQ(st.soundBuffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 200u);
    EXPECT_EQ(GetMovieTime(), -40000);
}

TEST_F(MovieSoundTest, PlaybackStopsWhenItRunsOutOfData)
{
    MovieWriter m;
    m.Record(3, 1, MovieWriter::SoundSetup(k16Bit, 22050, 400)); // 600 bytes
    m.Record(8, 0, MovieWriter::SoundData(1, 200, std::string(200, '\x01')));
    m.Record(4, 0, "");
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.Record(4, 0, "");
    m.Record(7, 1, MovieWriter::ShowFrame(0, 0));
    m.End();
    ASSERT_EQ(Prep(m.Bytes()), 0);
    ASSERT_EQ(StepMovie(), 0);
    MoviePlayerState& st = GetMoviePlayerState();
    DWORD status = 0;
    ASSERT_EQ(st.soundBuffer->GetStatus(&status), DS_OK);
    ASSERT_NE(status & DSBSTATUS_PLAYING, 0u);
    // The device plays past everything written (150 of 300 frames... and on).
    std::vector<int16_t> out(2 * 250);
    platform::MixFrames(out.data(), 250);
    ASSERT_EQ(StepMovie(), 0);
    ASSERT_EQ(st.soundBuffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
}

} // namespace
