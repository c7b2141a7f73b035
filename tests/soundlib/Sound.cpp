// The streaming sound library: ring refills, filler and the ran-dry event,
// volumes, fades, pause and resume, errors.
#include "Sound.h"
#include "StreamPositionMap.h"

#include "fixtures/TempFolder.h"

#include "backend/TestHooks.h"
#include "dsound/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kSeg = 32768;

// A generated source: every read fills the bytes asked, or reports filler.
struct Source {
    bool filler = false;
    int size = 0x7FFFFFFF;
    int position = 0;
    int reads = 0;
};
Source g_source;

int SourceOpen(const char*, int) { return 7; }
int SourceClose(int) { return 0; }
int SourceRead(int, void* buffer, int bytes)
{
    ++g_source.reads;
    if (g_source.filler) {
        std::memset(buffer, 0, static_cast<size_t>(bytes));
        return bytes + 1;
    }
    int n = std::min(bytes, g_source.size - g_source.position);
    std::memset(buffer, g_source.reads & 0x7F, static_cast<size_t>(n));
    g_source.position += n;
    return n;
}
int SourceSeek(int, int offset, int) { return g_source.position = offset; }
int SourceTell(int) { return g_source.position; }
int SourceSize(int) { return g_source.size; }

struct EventLog {
    std::vector<int> codes;
    SndStream* destroyOnFade = nullptr;
    SndStream* destroyOnLoop = nullptr;
};
void LogEvent(void* user, int code)
{
    auto* log = static_cast<EventLog*>(user);
    log->codes.push_back(code);
    if (code == SND_EVENT_FADE_DONE && log->destroyOnFade != nullptr) {
        SndStream* s = log->destroyOnFade;
        log->destroyOnFade = nullptr;
        SndStreamDestroy(s);
    }
    if (code == SND_EVENT_LOOPED && log->destroyOnLoop != nullptr) {
        SndStream* s = log->destroyOnLoop;
        log->destroyOnLoop = nullptr;
        SndStreamDestroy(s);
    }
}

int Count(const std::vector<int>& v, int code)
{
    return static_cast<int>(std::count(v.begin(), v.end(), code));
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::HoldAudioCallback(true);
        SndSetManualFadeTimer(true);
        ASSERT_EQ(SndInit(nullptr, nullptr, 8, kSeg, 22050), 0);
        g_source = Source{};
    }
    void TearDown() override
    {
        SndShutdown();
        platform::HoldAudioCallback(false);
    }

    // Event logs live until the library is shut down, which destroys the
    // streams that are left and tells their event functions.
    EventLog& NewLog() { return m_logs.emplace_back(); }
    std::deque<EventLog> m_logs;

    // Moves every playing buffer on by 'bytes' of a mono 16-bit stream at the
    // output rate.
    static void Advance(int bytes)
    {
        std::vector<int16_t> out(static_cast<size_t>(bytes));
        platform::MixFrames(out.data(), bytes / 2);
    }

    // A playing stream over the generated source: 16-bit mono, 8 x 32768.
    SndStream* PlayingSource(EventLog* log, int mode = SND_MODE_STREAM)
    {
        SndStream* s = SndStreamCreate(mode, SND_FLAG_16BIT);
        EXPECT_NE(s, nullptr);
        SndStreamSetFileFunctions(s, SourceOpen, SourceClose, SourceRead, nullptr, SourceSeek, SourceTell,
                                  SourceSize);
        if (log != nullptr)
            SndStreamSetEventFunction(s, LogEvent, log);
        EXPECT_EQ(SndStreamOpen(s, "generated"), 0);
        EXPECT_EQ(SndStreamPlay(s, 0), 0);
        return s;
    }
};

TEST_F(SoundTest, ServiceRefillsTheSegmentsThePlayCursorLeft)
{
    SndStream* s = PlayingSource(nullptr);
    CStreamPositionMap* map = SndStreamGetPositionMap(s);
    ASSERT_NE(map, nullptr);
    // The first load filled the whole ring: source bytes 0 .. 8 segments.
    EXPECT_EQ(map->SectionPositionAt(5 * kSeg), 5 * kSeg);

    Advance(2 * kSeg);
    EXPECT_EQ(SndServiceAll(), 0);
    EXPECT_EQ(SndStreamGetPlayCursor(s), 2 * kSeg);
    const int readsBefore = g_source.reads;

    Advance(3 * kSeg + 100);
    EXPECT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(g_source.reads - readsBefore, 3);
    // Segments 2, 3 and 4 now hold the source's next bytes (after segments 0
    // and 1 took bytes 8 and 9 segments on); segment 5 is untouched.
    EXPECT_EQ(map->SectionPositionAt(0), 8 * kSeg);
    EXPECT_EQ(map->SectionPositionAt(2 * kSeg), 10 * kSeg);
    EXPECT_EQ(map->SectionPositionAt(4 * kSeg + 7), 12 * kSeg + 7);
    EXPECT_EQ(map->SectionPositionAt(5 * kSeg), 5 * kSeg);

    // Nothing to do while the cursor stays in the same segment.
    EXPECT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(g_source.reads - readsBefore, 3);

    // Round the end of the ring: segments 5, 6, 7 and 0.
    Advance(4 * kSeg);
    EXPECT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(g_source.reads - readsBefore, 7);
    EXPECT_EQ(map->SectionPositionAt(7 * kSeg), 15 * kSeg);
    EXPECT_EQ(map->SectionPositionAt(0), 16 * kSeg);
    EXPECT_EQ(map->SectionPositionAt(kSeg), 9 * kSeg);
}

TEST_F(SoundTest, PlayFromAPositionStartsAtItsSegment)
{
    SndStream* s = SndStreamCreate(SND_MODE_STREAM, SND_FLAG_16BIT);
    ASSERT_NE(s, nullptr);
    SndStreamSetFileFunctions(s, SourceOpen, SourceClose, SourceRead, nullptr, SourceSeek, SourceTell, SourceSize);
    ASSERT_EQ(SndStreamOpen(s, "generated"), 0);
    ASSERT_EQ(SndStreamPlay(s, 3 * kSeg + 100), 0);
    EXPECT_EQ(SndStreamGetPlayCursor(s), 0);
    EXPECT_EQ(g_source.position, 11 * kSeg);
    CStreamPositionMap* map = SndStreamGetPositionMap(s);
    EXPECT_EQ(map->SectionPositionAt(0), 3 * kSeg);
    EXPECT_EQ(map->SectionPositionAt(8 * kSeg - 1), 11 * kSeg - 1);
    Advance(kSeg);
    ASSERT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(map->SectionPositionAt(0), 11 * kSeg);
    EXPECT_EQ(SndStreamGetPosition(s), 3 * kSeg + 100 + kSeg);
}

TEST_F(SoundTest, TenthFillerSegmentInARowReportsTheSourceRanDry)
{
    EventLog& log = NewLog();
    g_source.filler = true;
    SndStream* s = PlayingSource(&log);
    for (int n = 1; n <= 9; ++n) {
        Advance(kSeg);
        ASSERT_EQ(SndStreamService(s), 0);
        EXPECT_EQ(Count(log.codes, SND_EVENT_RAN_DRY), 0) << "after filler segment " << n;
    }
    Advance(kSeg);
    ASSERT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(Count(log.codes, SND_EVENT_RAN_DRY), 1);

    // Real data in between starts the count again (the count is the
    // library's, and only refills move it).
    SndStreamDestroy(s);
    log.codes.clear();
    g_source = Source{};
    s = PlayingSource(&log);
    Advance(kSeg);
    SndStreamService(s);
    g_source.filler = true;
    for (int n = 0; n < 9; ++n) {
        Advance(kSeg);
        SndStreamService(s);
    }
    g_source.filler = false;
    Advance(kSeg);
    SndStreamService(s);
    g_source.filler = true;
    for (int n = 0; n < 9; ++n) {
        Advance(kSeg);
        SndStreamService(s);
    }
    EXPECT_EQ(Count(log.codes, SND_EVENT_RAN_DRY), 0);
}

TEST_F(SoundTest, VolumeCurveUnderTheMasterVolume)
{
    SndStream* s = PlayingSource(nullptr);
    struct Case {
        int master;
        int volume;
        int attenuation;
    } cases[] = {
        {32767, 32767, 0},     {32767, 16383, -1000}, {32767, 8191, -2000}, {16383, 32767, -1000},
        {32767, 0, -10000},    {32767, 1, -10000},    {32767, 40000, 0},    {16383, 16383, -2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "master " << c.master << " volume " << c.volume);
        ASSERT_EQ(SndSetMasterVolume(c.master), 0);
        ASSERT_EQ(SndStreamSetVolume(s, c.volume), 0);
        EXPECT_EQ(SndStreamGetAttenuation(s), c.attenuation);
    }
    EXPECT_EQ(SndSetMasterVolume(32768), SND_ERR_UNKNOWN);
    EXPECT_EQ(SndSetMasterVolume(-1), SND_ERR_UNKNOWN);

    // Read back: within 20 of what was set gives what was set.
    ASSERT_EQ(SndSetMasterVolume(32767), 0);
    SndStreamSetVolume(s, 16383);
    EXPECT_EQ(SndStreamGetVolume(s), 16383);
    SndStreamSetVolume(s, 5000);
    EXPECT_EQ(SndStreamGetVolume(s), 5000);
    // Master volume changes re-apply every stream's volume.
    // 5000 under 16383 is heard as 2499: -1000 x log2(32767 / 2499).
    ASSERT_EQ(SndSetMasterVolume(16383), 0);
    EXPECT_NEAR(SndStreamGetAttenuation(s), -3713, 1);
    // A master volume of 0 reads as volume 0 rather than dividing by it.
    ASSERT_EQ(SndSetMasterVolume(0), 0);
    EXPECT_EQ(SndStreamGetAttenuation(s), -10000);
    EXPECT_EQ(SndStreamGetVolume(s), 0);
}

TEST_F(SoundTest, FadeAndPauseStepsSixtyTimesAndEndsPausedAtItsOldVolume)
{
    EventLog& log = NewLog();
    SndStream* s = PlayingSource(&log);
    ASSERT_EQ(SndStreamFadeAndPause(s, 1500, 0), 0);
    EXPECT_TRUE(SndIsAnyFadeRunning());
    EXPECT_TRUE(SndIsFadeTimerRunning());
    EXPECT_TRUE(SndStreamIsFading(s));
    int previous = SndStreamGetVolume(s);
    for (int tick = 1; tick <= 60; ++tick) {
        SndRunFadeTick();
        const int volume = SndStreamGetVolume(s);
        ASSERT_LT(volume, previous) << "tick " << tick;
        ASSERT_TRUE(SndIsAnyFadeRunning()) << "tick " << tick;
        previous = volume;
    }
    EXPECT_EQ(previous, 32767 - 60 * 546);
    EXPECT_TRUE(log.codes.empty());

    SndRunFadeTick();
    EXPECT_FALSE(SndIsAnyFadeRunning());
    EXPECT_FALSE(SndIsFadeTimerRunning());
    EXPECT_TRUE(SndStreamIsPaused(s));
    EXPECT_FALSE(SndStreamIsFading(s));
    EXPECT_EQ(SndStreamGetVolume(s), 32767);
    EXPECT_EQ(SndStreamGetAttenuation(s), 0);
    EXPECT_EQ(log.codes, std::vector<int>{SND_EVENT_FADE_DONE});
    // A paused stream is not serviced.
    EXPECT_EQ(SndStreamService(s), SND_ERR_NOT_PLAYING);
}

TEST_F(SoundTest, FadeModesEndTheirOwnWay)
{
    // Mode 2 keeps playing at the last step taken.
    EventLog& keep = NewLog();
    SndStream* a = PlayingSource(&keep);
    ASSERT_EQ(SndStreamFade(a, 100, 1000), 0); // step (1000 - 32767) * 1000 / 4000 = -7941
    for (int n = 0; n < 4; ++n)
        SndRunFadeTick();
    EXPECT_TRUE(SndIsAnyFadeRunning());
    EXPECT_EQ(SndStreamGetVolume(a), 32767 - 4 * 7941);
    SndRunFadeTick(); // the next step would pass 1000: the fade ends
    EXPECT_FALSE(SndIsAnyFadeRunning());
    EXPECT_TRUE(SndStreamIsPlaying(a));
    EXPECT_FALSE(SndStreamIsPaused(a));
    EXPECT_EQ(SndStreamGetVolume(a), 1003);
    EXPECT_EQ(keep.codes, std::vector<int>{SND_EVENT_FADE_DONE});
    SndStreamDestroy(a);

    // Mode 0 on a stream that destroys itself when done: destroyed, and its
    // event function hears only that.
    EventLog& gone = NewLog();
    SndStream* b = PlayingSource(&gone, SND_MODE_STREAM | SND_MODE_AUTODESTROY);
    ASSERT_EQ(SndStreamFadeAndStop(b, 40, 0), 0);
    for (int n = 0; n < 30; ++n)
        SndRunFadeTick();
    EXPECT_EQ(gone.codes, std::vector<int>{SND_EVENT_FINISHED});
    EXPECT_EQ(SndStreamDestroy(b), SND_ERR_NO_SOUND);

    // Mode 0 on any other stream: stopped at volume 0.
    EventLog& stop = NewLog();
    SndStream* c = PlayingSource(&stop);
    ASSERT_EQ(SndStreamFadeAndStop(c, 40, 0), 0);
    for (int n = 0; n < 30; ++n)
        SndRunFadeTick();
    EXPECT_FALSE(SndStreamIsPlaying(c));
    EXPECT_EQ(SndStreamGetAttenuation(c), -10000);
    EXPECT_EQ(stop.codes, std::vector<int>{SND_EVENT_FADE_DONE});

    // A fade of 0 ms, or one too small to move in a tick, still ends.
    EventLog& tiny = NewLog();
    SndStream* d = PlayingSource(&tiny);
    ASSERT_EQ(SndStreamFade(d, 0, 32760), 0);
    SndRunFadeTick();
    ASSERT_EQ(SndStreamFade(d, 100000, 32767), 0);
    for (int n = 0; n < 10; ++n)
        SndRunFadeTick();
    EXPECT_FALSE(SndIsAnyFadeRunning());
    EXPECT_EQ(tiny.codes, (std::vector<int>{SND_EVENT_FADE_DONE, SND_EVENT_FADE_DONE}));
}

TEST_F(SoundTest, EventFunctionThatDestroysAnotherFadingStreamDuringTheTick)
{
    // A's fade ends at the first tick and its event function destroys B,
    // whose fade record the tick has not reached yet.
    EventLog& logA = NewLog();
    EventLog& logB = NewLog();
    SndStream* b = PlayingSource(&logB);
    SndStream* a = PlayingSource(&logA);
    ASSERT_EQ(SndStreamFade(b, 5000, 0), 0);
    ASSERT_EQ(SndStreamFade(a, 1, 0), 0);
    logA.destroyOnFade = b;
    SndRunFadeTick();
    EXPECT_EQ(logA.codes, std::vector<int>{SND_EVENT_FADE_DONE});
    EXPECT_EQ(logB.codes, std::vector<int>{SND_EVENT_FINISHED});
    EXPECT_FALSE(SndIsAnyFadeRunning());
    SndRunFadeTick();
    EXPECT_FALSE(SndIsFadeTimerRunning());

    // The stream destroying itself from its own fade event.
    EventLog& self = NewLog();
    SndStream* c = PlayingSource(&self);
    self.destroyOnFade = c;
    ASSERT_EQ(SndStreamFade(c, 1, 100), 0);
    SndRunFadeTick();
    EXPECT_EQ(self.codes, (std::vector<int>{SND_EVENT_FADE_DONE, SND_EVENT_FINISHED}));
    EXPECT_FALSE(SndStreamIsPlaying(c));
}

TEST_F(SoundTest, LoopingSourceStartsOverAndMayBeDestroyedFromItsLoopEvent)
{
    // A source of 9.5 segments on a ring of 8 that loops for ever.
    g_source.size = 9 * kSeg + kSeg / 2;
    EventLog& log = NewLog();
    SndStream* s = PlayingSource(&log, SND_MODE_STREAM | SND_MODE_LOOP);
    Advance(2 * kSeg);
    ASSERT_EQ(SndStreamService(s), 0);
    // Segment 1 took the last half segment and then the source's start.
    EXPECT_EQ(log.codes, std::vector<int>{SND_EVENT_LOOPED});
    EXPECT_EQ(g_source.position, kSeg / 2);
    EXPECT_TRUE(SndStreamIsPlaying(s));

    // The next loop's event destroys the stream in the middle of a refill.
    log.destroyOnLoop = s;
    g_source.position = g_source.size;
    Advance(kSeg);
    EXPECT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(log.codes, (std::vector<int>{SND_EVENT_LOOPED, SND_EVENT_LOOPED, SND_EVENT_FINISHED}));
    EXPECT_FALSE(SndStreamIsPlaying(s));
    EXPECT_EQ(SndStreamService(s), SND_ERR_NO_SOUND);
    EXPECT_EQ(SndGetPlayingCount(), 0);
}

TEST_F(SoundTest, LostBufferIsRestoredWhenTheStreamStartsAgain)
{
    EventLog& log = NewLog();
    SndStream* s = PlayingSource(&log);
    testhooks::LoseSoundBuffers();
    // A lost buffer has stopped: the service ends the stream.
    EXPECT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(log.codes, std::vector<int>{SND_EVENT_FINISHED});
    EXPECT_FALSE(SndStreamIsPlaying(s));
    // Playing again restores it, loads it and starts it.
    const int reads = g_source.reads;
    EXPECT_EQ(SndStreamPlay(s, 0), 0);
    EXPECT_GT(g_source.reads, reads);
    EXPECT_TRUE(SndStreamIsPlaying(s));
    Advance(kSeg);
    EXPECT_EQ(SndStreamService(s), 0);
    EXPECT_EQ(SndStreamGetPlayCursor(s), kSeg);
}

TEST_F(SoundTest, PauseResumeAndStateErrors)
{
    SndStream* s = SndStreamCreate(SND_MODE_STREAM, SND_FLAG_16BIT);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SndStreamPause(s), SND_ERR_NOT_PLAYING);
    EXPECT_EQ(SndStreamStop(s), SND_ERR_NOT_PLAYING);
    EXPECT_EQ(SndStreamResume(s), SND_ERR_NOT_PAUSED);
    EXPECT_EQ(SndStreamService(s), SND_ERR_NOT_PLAYING);
    EXPECT_EQ(SndStreamOpen(s, "no such file.wav"), SND_ERR_FILE_NOT_FOUND);
    EXPECT_STREQ(SndGetErrorText(-1), "sound: file not found");
    SndStreamDestroy(s);

    SndStream* p = PlayingSource(nullptr);
    EXPECT_EQ(SndGetPlayingCount(), 1);
    EXPECT_EQ(SndStreamPause(p), 0);
    EXPECT_EQ(SndStreamPause(p), SND_ERR_ALREADY_PAUSED);
    EXPECT_TRUE(SndStreamIsPaused(p));
    EXPECT_EQ(SndStreamResume(p), 0);
    EXPECT_FALSE(SndStreamIsPaused(p));
    EXPECT_TRUE(SndStreamIsPlaying(p));
    EXPECT_EQ(SndGetPlayingCount(), 1);
    EXPECT_EQ(SndStreamStop(p), 0);
    EXPECT_EQ(SndGetPlayingCount(), 0);
    EXPECT_EQ(SndStreamDestroy(p), 0);
    EXPECT_EQ(SndStreamDestroy(p), SND_ERR_NO_SOUND);
    EXPECT_EQ(SndStreamFade(nullptr, 100, 0), SND_ERR_NO_SOUND);
}

TEST_F(SoundTest, FileShorterThanTheRingPlaysOnceAndEnds)
{
    // 2.5 segments of a plain file through the default low-level file calls.
    fixtures::TempFolder dir(true);
    dir.WriteFile("short.raw", std::string(kSeg * 5 / 2, '\x11'));
    EventLog& log = NewLog();
    SndStream* s = SndStreamCreate(SND_MODE_STREAM | SND_MODE_AUTODESTROY, SND_FLAG_16BIT);
    ASSERT_NE(s, nullptr);
    SndStreamSetEventFunction(s, LogEvent, &log);
    ASSERT_EQ(SndStreamOpen(s, "SHORT.RAW"), 0);
    ASSERT_EQ(SndStreamPlay(s, 0), 0);
    EXPECT_EQ(SndStreamGetSeconds(s), 2); // 81920 bytes at 44100 a second
    Advance(kSeg);
    EXPECT_EQ(SndServiceAll(), 0);
    EXPECT_TRUE(log.codes.empty());
    // The ring is three segments: the cursor wraps round it.
    Advance(2 * kSeg);
    EXPECT_EQ(SndStreamGetPlayCursor(s), 0);
    EXPECT_EQ(SndServiceAll(), 0);
    EXPECT_TRUE(log.codes.empty());
    Advance(kSeg / 2 + 2);
    EXPECT_EQ(SndServiceAll(), 0); // the end is reached here
    EXPECT_EQ(SndServiceAll(), 0); // and the stream ends
    EXPECT_EQ(log.codes, std::vector<int>{SND_EVENT_FINISHED});
    EXPECT_FALSE(SndStreamIsPlaying(s));
    EXPECT_EQ(SndGetPlayingCount(), 0);
}

TEST_F(SoundTest, FadeTickOnAnotherThreadWhileStreamsComeAndGo)
{
    // The fade tick runs on its own thread while this one services, fades,
    // destroys and recreates streams; the library's lock keeps them apart.
    std::atomic<bool> done{false};
    std::thread ticker([&done] {
        while (!done.load())
            SndRunFadeTick();
    });
    for (int round = 0; round < 60; ++round) {
        EventLog& log = NewLog();
        SndStream* s = PlayingSource(&log, SND_MODE_STREAM | SND_MODE_AUTODESTROY);
        ASSERT_NE(s, nullptr);
        SndStreamFadeAndStop(s, 1 + round % 3, 0);
        Advance(kSeg);
        SndServiceAll();
        if (round % 2 == 0)
            SndStreamDestroy(s);
    }
    done.store(true);
    ticker.join();
    SndDestroyAllStreams();
    EXPECT_EQ(SndGetPlayingCount(), 0);
}

TEST_F(SoundTest, ShutdownStopsARealFadeTimer)
{
    SndSetManualFadeTimer(false);
    SndStream* s = PlayingSource(nullptr);
    ASSERT_EQ(SndStreamFade(s, 100000, 0), 0);
    EXPECT_TRUE(SndIsFadeTimerRunning());
    EXPECT_EQ(SndShutdown(), 0);
    EXPECT_FALSE(SndIsFadeTimerRunning());
    SndSetManualFadeTimer(true);
    ASSERT_EQ(SndInit(nullptr, nullptr, 8, kSeg, 22050), 0);
}

TEST(SoundLibrary, ErrorTextsAndCallsBeforeInit)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "sound: No error"},          {1, "sound: SOS driver not loaded"},
        {19, "sound: SOS invalid DMA IRQ"}, {20, "sound: no device"},
        {21, "sound: not initialized"},  {27, "sound: not playing"},
        {31, "sound: no memory available"}, {32, "sound: unknown error"},
        {40, "sound: unknown error"},    {-7, "sound: unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SndGetErrorText(c.code), c.text) << c.code;

    EXPECT_EQ(SndStreamCreate(SND_MODE_STREAM, 0), nullptr);
    EXPECT_EQ(SndGetLastError(), SND_ERR_NOT_INIT);
    EXPECT_STREQ(SndGetErrorText(-1), "sound: not initialized");
    EXPECT_EQ(SndServiceAll(), SND_ERR_NOT_INIT);
    EXPECT_EQ(SndShutdown(), SND_ERR_NOT_INIT);
    int dummy = 0;
    EXPECT_EQ(SndStreamFade(reinterpret_cast<SndStream*>(&dummy), 100, 0), SND_ERR_NOT_INIT);
}

} // namespace
