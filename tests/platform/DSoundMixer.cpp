// The software mixer: cursors, resampling, volume, pan, summing; the output
// stream paused while nothing plays; the audio thread stopped as the process
// ends.
#include "DSoundFixture.h"

#include "backend/Backend.h"
#include "backend/TestHooks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// The cursors are counted in source frames; the test multiplies them by the frame size, because
// the interface reports bytes.
struct CursorCase {
    const char* name;
    WORD channels;
    DWORD frequency;      // set on a 22050 Hz buffer of 1000 frames
    int mix1;             // output frames mixed, then the expected play cursor
    DWORD cursor1;
    int mix2;             // more frames, then the cursor again
    DWORD cursor2;
};

class DSoundCursor : public DSoundTest, public ::testing::WithParamInterface<CursorCase> {};

// The cursor moves by frequency / output rate for each output frame, and the position wraps at
// 1000. At 44100 Hz, 300 output frames reach 600 and another 300 reach 1200, which is 200. At
// 11025 Hz, 301 frames reach 150.5, reported as 150; one more gives 151 only if the half was kept
// between two mixes.
TEST_P(DSoundCursor, AdvancesByFrequencyRatioAndWraps)
{
    const CursorCase& c = GetParam();
    const DWORD blockAlign = 2u * c.channels;
    IDirectSoundBuffer* b = MakeBuffer(c.channels, 16, 22050, 1000 * blockAlign);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->SetFrequency(c.frequency), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Mix(c.mix1);
    EXPECT_EQ(PlayCursor(b), c.cursor1 * blockAlign);
    Mix(c.mix2);
    EXPECT_EQ(PlayCursor(b), c.cursor2 * blockAlign);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
}

// Cursors in frames. 22000 against 22050 checks that no rounding drift
// accumulates: 2205 output frames are exactly 2200 source frames.
INSTANTIATE_TEST_SUITE_P(Cases, DSoundCursor,
                         ::testing::Values(CursorCase{"same_rate", 1, 22050, 300, 300, 300, 600},
                                           CursorCase{"double_wraps", 1, 44100, 300, 600, 300, 200},
                                           CursorCase{"half_keeps_fraction", 1, 11025, 301, 150, 1, 151},
                                           CursorCase{"no_drift", 1, 22000, 2205, 200, 2205, 400},
                                           CursorCase{"original_rate", 1, DSBFREQUENCY_ORIGINAL, 999, 999, 2, 1},
                                           CursorCase{"stereo_double", 2, 44100, 100, 200, 450, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DSoundTest, WriteCursorLeadsWhilePlayingAndMeetsPlayCursorWhenStopped)
{
    IDirectSoundBuffer* b = MakeBuffer(1, 16, 22050, 2000);
    // Starting at 1 shows that the call really writes the zeros expected for a stopped buffer.
    DWORD play = 1;
    DWORD write = 1;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);

    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Mix(900);
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 1800u);
    // The distance is taken around the ring. Adding 2000 first keeps the unsigned subtraction from
    // going below zero when the write cursor has wrapped: a write cursor at 100 would give (100 +
    // 2000 - 1800) % 2000 = 300.
    DWORD lead = (write + 2000 - play) % 2000;
    EXPECT_GT(lead, 0u);
    EXPECT_LT(lead, 1000u);
    // A write cursor in the middle of a 16-bit sample would split it.
    EXPECT_EQ(write % 2, 0u);
    EXPECT_LT(write, 2000u) << "the write cursor wraps";

    ASSERT_EQ(b->Stop(), DS_OK);
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 1800u) << "Stop keeps the position";
    EXPECT_EQ(write, play);
}

// Of 100 frames 99 are mixed first, which leaves the buffer playing with its cursor on the last
// frame at byte 198. The next mix has one frame of sound and nine of silence. Reaching the end
// clears the status and returns the cursor to 0, unlike Stop, which keeps the position.
TEST_F(DSoundTest, OneShotStopsAtItsEndAndRestartsFromTheStart)
{
    std::vector<int16_t> samples(100, 1000);
    IDirectSoundBuffer* b = MakeMono16(samples);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);

    auto out = Mix(99);
    EXPECT_EQ(PlayCursor(b), 198u);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
    EXPECT_EQ(out[2 * 98], 1000);

    out = Mix(10);
    EXPECT_EQ(out[0], 1000) << "the last frame still sounds";
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(out[2 * i], 0) << "silence after the end, frame " << i;
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(PlayCursor(b), 0u);

    // A later Play starts from the beginning and plays the whole sound again.
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    Mix(50);
    EXPECT_EQ(PlayCursor(b), 100u);
}

// Four frames are mixed into ten, so the loop point is crossed twice within a single mix. No frame
// may be skipped, repeated or silent there. A mono sample goes to both channels unchanged.
TEST_F(DSoundTest, LoopingPlaysAcrossTheEnd)
{
    IDirectSoundBuffer* b = MakeMono16({10, 20, 30, 40});
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto out = Mix(10);
    const int16_t expected[] = {10, 20, 30, 40, 10, 20, 30, 40, 10, 20};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], expected[i]) << "frame " << i;
        EXPECT_EQ(out[2 * i + 1], expected[i]) << "frame " << i;
    }
}

// At half the output rate each second output frame falls midway between two source frames and is
// their average: frame 7 is (3000 - 4000) / 2 = -500. Frame 9 lies past the last source frame, and
// since the buffer loops its neighbour is frame 0, giving (-4000 + 0) / 2 = -2000.
TEST_F(DSoundTest, HalfRateInterpolatesBetweenFrames)
{
    IDirectSoundBuffer* b = MakeMono16({0, 1000, 2000, 3000, -4000});
    ASSERT_EQ(b->SetFrequency(11025), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto out = Mix(10);
    const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, -500, -4000, -2000};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[2 * i], expected[i]) << "frame " << i;
}

// Volume and pan are in hundredths of a decibel, so a channel's gain is 10 to the power of value /
// 2000. A negative pan lowers the right channel and a positive one the left; the other side stays
// at the volume alone.
struct GainCase {
    const char* name;
    LONG volume;
    LONG pan;
    double left;  // expected gains
    double right;
};

class DSoundGain : public DSoundTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(DSoundGain, VolumeAndPanScaleEachChannel)
{
    const GainCase& c = GetParam();
    const int16_t level = 20000;
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(64, level));
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto out = Mix(16);
    for (int i = 0; i < 16; ++i) {
        // The tolerance of one step allows for rounding either way: at -600 the exact product is
        // about 10023.7.
        EXPECT_NEAR(out[2 * i], level * c.left, 1.0) << "left, frame " << i;
        EXPECT_NEAR(out[2 * i + 1], level * c.right, 1.0) << "right, frame " << i;
    }
    // Silence still plays: the cursor moves.
    EXPECT_EQ(PlayCursor(b), 32u);
}

// Attenuations add before they become a gain. With volume -2000 and pan 2000 the left channel is
// at -4000, a gain of 0.01, and the right at -2000, a gain of 0.1. In the last row the right
// channel adds up to -12000, below the floor of -10000, and is expected to be exactly silent,
// while the left is at -6000, a gain of 0.001.
INSTANTIATE_TEST_SUITE_P(Cases, DSoundGain,
                         ::testing::Values(GainCase{"full_scale", 0, 0, 1.0, 1.0},
                                           GainCase{"silent", -10000, 0, 0.0, 0.0},
                                           GainCase{"minus_20_db", -2000, 0, 0.1, 0.1},
                                           GainCase{"minus_6_db", -600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
                                           GainCase{"pan_full_left", 0, -10000, 1.0, 0.0},
                                           GainCase{"pan_full_right", 0, 10000, 0.0, 1.0},
                                           GainCase{"pan_left_20_db", 0, -2000, 1.0, 0.1},
                                           GainCase{"volume_and_pan_add", -2000, 2000, 0.01, 0.1},
                                           GainCase{"past_the_floor_is_silent", -6000, -6000, std::pow(10.0, -3.0), 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two full-volume buffers are added and the sum is held to the 16-bit range: 60000 becomes 32767
// and -60000 becomes -32768 instead of wrapping round to the other sign. The last row adds the two
// extremes and must come out as -1 with nothing clipped.
TEST_F(DSoundTest, BuffersSumWithSaturation)
{
    struct Case {
        int16_t a;
        int16_t b;
        int16_t sum;
    };
    const Case cases[] = {{10000, 5000, 15000}, {30000, 30000, 32767}, {-30000, -30000, -32768}, {-32768, 32767, -1}};
    for (const Case& c : cases) {
        IDirectSoundBuffer* x = MakeMono16(std::vector<int16_t>(8, c.a));
        IDirectSoundBuffer* y = MakeMono16(std::vector<int16_t>(8, c.b));
        ASSERT_EQ(x->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        ASSERT_EQ(y->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        auto out = Mix(4);
        for (int16_t s : out)
            EXPECT_EQ(s, c.sum) << c.a << " + " << c.b;
        // Both buffers live until TearDown and are looping. Left playing, they would be added into
        // the sums of the following rows.
        x->Stop();
        y->Stop();
    }
}

TEST_F(DSoundTest, EveryPcmLayoutReachesBothChannels)
{
    // 8-bit samples are unsigned around 128; a stereo frame is left, right.
    struct Case {
        WORD channels;
        WORD bits;
        std::vector<uint8_t> frame;
        int16_t left;
        int16_t right;
    };
    // An 8-bit value v becomes (v - 128) * 256, so 0xC0 gives 64 * 256 = 16384 and 0xFF gives
    // 32512, not quite full scale. The 16-bit samples are stored low byte first: 0xE8, 0x03 is
    // 1000 and 0x18, 0xFC is -1000.
    const Case cases[] = {
        {1, 8, {0xC0}, 16384, 16384},
        {2, 8, {0x00, 0xFF}, -32768, 32512},
        {1, 16, {0x34, 0x12}, 0x1234, 0x1234},
        {2, 16, {0xE8, 0x03, 0x18, 0xFC}, 1000, -1000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        // The frame is repeated eight times and only four are mixed, so the one-shot does not
        // reach its end within the checked output.
        for (int i = 0; i < 8; ++i)
            bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
        IDirectSoundBuffer* b = MakeBuffer(c.channels, c.bits, 22050, static_cast<DWORD>(bytes.size()));
        Fill(b, bytes.data(), static_cast<DWORD>(bytes.size()));
        ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
        auto out = Mix(4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[2 * i], c.left) << c.channels << "x" << c.bits;
            EXPECT_EQ(out[2 * i + 1], c.right) << c.channels << "x" << c.bits;
        }
        b->Stop();
    }
}

// The format given to the primary is kept and read back in full, but only its rate affects the
// mix. Bits and channels do not change the layout that MixFrames writes.
TEST_F(DSoundTest, PrimaryFormatSetsTheOutputRate)
{
    WAVEFORMATEX out = PcmFormat(1, 8, 11025);
    ASSERT_EQ(m_primary->SetFormat(&out), DS_OK);
    EXPECT_EQ(platform::MixerOutputRate(), 11025);
    WAVEFORMATEX got{};
    DWORD written = 0;
    ASSERT_EQ(m_primary->GetFormat(&got, sizeof(got), &written), DS_OK);
    EXPECT_EQ(written, sizeof(WAVEFORMATEX));
    EXPECT_EQ(got.nSamplesPerSec, 11025u);
    EXPECT_EQ(got.nChannels, 1);
    EXPECT_EQ(got.wBitsPerSample, 8);

    // A 22050 Hz buffer now moves two frames per output frame; the output
    // itself stays 16-bit stereo.
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(1000, 300));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto mixed = Mix(100);
    EXPECT_EQ(mixed[0], 300);
    EXPECT_EQ(mixed[1], 300);
    // 100 output frames at a ratio of 2 are 200 source frames of 2 bytes.
    EXPECT_EQ(PlayCursor(b), 400u);
}

// SetUp set 22050 Hz while the device was at priority level. Once the level is lowered a format
// change is refused, and the earlier rate has to stay in force.
TEST_F(DSoundTest, PrimaryFormatNeedsThePriorityLevel)
{
    ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    WAVEFORMATEX out = PcmFormat(2, 16, 44100);
    EXPECT_EQ(m_primary->SetFormat(&out), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(platform::MixerOutputRate(), 22050);
}

// One thread mixes without pause while this one creates, fills, retunes, plays and releases 300
// buffers, many of them still sounding when released. The fixture holds the device's own callback,
// so this thread is the only mixer. The test is about surviving the overlap, and the sound itself
// is not looked at.
TEST_F(DSoundTest, BuffersComeAndGoWhileAnotherThreadMixes)
{
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<int16_t> out(2 * 256);
        while (!done.load())
            platform::MixFrames(out.data(), 256);
    });
    std::vector<int16_t> samples(512, 1234);
    for (int i = 0; i < 300; ++i) {
        WAVEFORMATEX f = PcmFormat(1, 16, 22050);
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = kAllControls;
        desc.dwBufferBytes = 1024;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        ASSERT_EQ(m_ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        Fill(b, samples.data(), 1024);
        // The rates run from 11025 to 40028 Hz, inside the accepted range, so the mixer meets a
        // different step for each buffer.
        ASSERT_EQ(b->SetFrequency(11025 + 97 * static_cast<DWORD>(i)), DS_OK);
        ASSERT_EQ(b->Play(0, 0, i % 2 ? DSBPLAY_LOOPING : 0), DS_OK);
        DWORD play = 0;
        ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
        // The other thread may have moved the cursor by any amount, so only its upper bound can be
        // checked.
        EXPECT_LT(play, 1024u);
        // Released here and never added to m_buffers, so TearDown does not release it again.
        b->Release();
    }
    // The flag must be set before the join, or the thread would never leave its loop.
    done.store(true);
    audio.join();
}

TEST(DSoundDevice, WithoutALiveDeviceTheMixerIsSilent)
{
    platform::HoldAudioCallback(true);
    // The filler 7 proves that silence is written even with no device, rather than the output
    // being left alone.
    std::vector<int16_t> out(64, 7);
    platform::MixFrames(out.data(), 32);
    for (int16_t s : out)
        EXPECT_EQ(s, 0);

    // A buffer that outlives its device stops and cannot play again.
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEX f = PcmFormat(1, 16, 22050);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwBufferBytes = 64;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    std::vector<int16_t> loud(32, 9000);
    void* p1 = nullptr;
    DWORD n1 = 0;
    ASSERT_EQ(b->Lock(0, 64, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    std::memcpy(p1, loud.data(), n1);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    platform::MixFrames(out.data(), 32);
    // The primary's format was not set here, so only frame 0 is checked, which is the first source
    // frame at any output rate.
    EXPECT_EQ(out[0], 9000);

    // The device goes while the buffer is still referenced. From here the buffer object can be
    // called, but it reports itself stopped, adds nothing to the mix and refuses Play.
    ds->Release();
    platform::MixFrames(out.data(), 32);
    for (int16_t s : out)
        EXPECT_EQ(s, 0);
    DWORD status = 1;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(FAILED(b->Play(0, 0, 0)));
    b->Release();
    platform::HoldAudioCallback(false);
}

// Every way a sound falls silent pauses the output stream at the next mix;
// a Play resumes it before returning, and the mix after it starts with the
// sound's first frame. A one-shot's tail is mixed in full before the pause.
TEST_F(DSoundTest, TheOutputPausesWhileNothingPlaysAndAPlayResumesIt)
{
    // The pause is decided during a mix, so one mix with nothing playing is needed before it can
    // be seen.
    Mix(64);
    EXPECT_TRUE(testhooks::AudioPaused());
    // Playing the primary keeps no stream awake: it is never mixed.
    ASSERT_EQ(m_primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_TRUE(testhooks::AudioPaused());

    std::vector<int16_t> ramp(100);
    // Source frame i has the value 100 + i, so a sample in the output tells which frame it came
    // from.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(100 + i);
    struct Case {
        const char* name;
        DWORD playFlags;
        // The pointer is passed by reference so that the releasing row can null it, which keeps
        // the loop from touching the released buffer afterwards.
        std::function<void(IDirectSoundBuffer*&)> silence; // null: the one-shot runs out
    };
    const Case cases[] = {
        {"one-shot runs out", 0, nullptr},
        {"stopped", DSBPLAY_LOOPING, [](IDirectSoundBuffer*& b) { b->Stop(); }},
        {"lost", DSBPLAY_LOOPING, [](IDirectSoundBuffer*&) { testhooks::LoseSoundBuffers(); }},
        {"released while playing", DSBPLAY_LOOPING,
         [this](IDirectSoundBuffer*& b) {
             // The entry must leave the list before the release, or TearDown would release the
             // buffer a second time.
             m_buffers.erase(std::find(m_buffers.begin(), m_buffers.end(), b));
             b->Release();
             b = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectSoundBuffer* b = MakeMono16(ramp);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->Play(0, 0, c.playFlags), DS_OK);
        EXPECT_FALSE(testhooks::AudioPaused());
        auto first = Mix(64);
        EXPECT_EQ(first[0], 100);
        // Output frame 63 is source frame 63, which is 163; had the resumed stream dropped or
        // repeated a frame, this value would be off.
        EXPECT_EQ(first[2 * 63], 163);
        EXPECT_FALSE(testhooks::AudioPaused());
        if (c.silence) {
            c.silence(b);
            // Falling silent does not pause the stream by itself; the mix that follows does.
            EXPECT_FALSE(testhooks::AudioPaused());
            Mix(64);
        } else {
            // The first mix took frames 0 to 63, so 36 are left, with values 164 to 199. They fill
            // output frames 0 to 35, and silence begins at 36.
            auto tail = Mix(64);
            EXPECT_EQ(tail[0], 164);
            EXPECT_EQ(tail[2 * 35], 199);
            EXPECT_EQ(tail[2 * 36], 0);
        }
        EXPECT_TRUE(testhooks::AudioPaused());
        if (b != nullptr)
            b->Restore();
    }
}

// The same on the audio device's own thread: it sleeps while all is silent,
// wakes for a Play and plays the sound to its end, sleeps again, and a lock
// or the close of the device still gets through to it while it sleeps.
TEST(DSoundOutput, TheAudioThreadSleepsWhileSilentAndWakesForASound)
{
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    // The callback is not held here, so the device's own thread does the mixing. With no sound
    // started yet it is expected to go to sleep.
    EXPECT_TRUE(testhooks::WaitUntilAudioParked());

    WAVEFORMATEX f = PcmFormat(1, 16, 22050);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwBufferBytes = 2 * 300;
    desc.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // Being asleep again does not yet show that the sound was played; the status of 0 that follows
    // does, since a buffer cut short would still report playing.
    EXPECT_TRUE(testhooks::WaitUntilAudioParked());
    DWORD status = 1;
    EXPECT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u) << "the sound was played to its end";

    // Taking and giving back the audio lock must work while the thread sleeps, and afterwards the
    // thread has to settle again.
    backend::LockAudio();
    backend::UnlockAudio();
    EXPECT_TRUE(testhooks::WaitUntilAudioParked());
    b->Release();
    ds->Release();
    // Once the device is released no further callback may arrive.
    EXPECT_FALSE(testhooks::WaitForAudioCallback());
}

// Kept where the leak check at the end of the process finds them.
IDirectSound* g_exitDevice = nullptr;
IDirectSoundBuffer* g_exitBuffer = nullptr;

void MixOnceMoreAtExit()
{
    // The wait gives an audio thread that is still running the time to mix once more; its result
    // does not matter here.
    testhooks::WaitForAudioCallback();
}

// A process that ends through exit with a sound playing (as a library's
// fatal-error handler ends it) ends cleanly: the audio thread stops before
// the mixer is destroyed.
TEST(DSoundOutputDeathTest, ExitWithASoundPlayingEndsCleanly)
{
    // In this style the child starts the test program anew instead of continuing from a fork, so
    // earlier tests have not already created a mixer in it. The order of registration used below
    // depends on that.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed setup leaves through _Exit with code 2, which skips the exit handlers and cannot be
    // taken for success. Only the std::exit(0) path runs the handlers and destructors, in reverse
    // order of registration, and only code 0 passes.
    EXPECT_EXIT(
        {
            // Registered before the mixer exists, this runs after the
            // mixer's destructor: were the stream still open, the audio
            // thread would mix once more with the mixer gone.
            std::atexit(&MixOnceMoreAtExit);
            if (DirectSoundCreate(nullptr, &g_exitDevice, nullptr) != DS_OK)
                std::_Exit(2);
            WAVEFORMATEX f = PcmFormat(1, 16, 22050);
            DSBUFFERDESC desc{};
            desc.dwSize = sizeof(desc);
            desc.dwBufferBytes = 2 * 4096;
            desc.lpwfxFormat = &f;
            if (g_exitDevice->CreateSoundBuffer(&desc, &g_exitBuffer, nullptr) != DS_OK ||
                g_exitBuffer->Play(0, 0, DSBPLAY_LOOPING) != DS_OK || !testhooks::WaitForAudioCallback())
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
