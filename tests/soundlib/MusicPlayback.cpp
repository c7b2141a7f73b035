// The music manager's reader: sections in order, switches at the pairs and
// tags of the song files, bridging sections, the end of the music, fades and
// what plays at the play cursor.

#include "MusicFixture.h"

using musictest::kBridgeMarker;
using musictest::kEmpty;
using musictest::kFiller;
using musictest::Marker;
using musictest::Song;

namespace {

constexpr int kCity = 1;
constexpr int kX = 2;
constexpr int kY = 3;
constexpr int kEnd = 4;
constexpr int kW = 5;
constexpr int kN = 6;

// Every path the manager opens, through its path mapper.
std::vector<std::string> g_opened;

const char* RecordPath(const char* path)
{
    g_opened.push_back(path);
    return path;
}

bool Opened(const std::string& path)
{
    for (const std::string& p : g_opened) {
        if (p == path)
            return true;
    }
    return false;
}

fixtures::SongSectionLine Section(const std::string& name, std::vector<std::pair<std::string, std::string>> pairs = {},
                                  const std::string& tag = {})
{
    return fixtures::SongSectionLine{name, std::move(pairs), tag};
}

class MusicPlayback : public musictest::MusicTest {
protected:
    void SetUp() override
    {
        MusicTest::SetUp();
        WriteList({"# the placeholder comes first", "PLACE.mus", "CITY.mus three sections", "X.mus", "Y.mus",
                   "END.mus", "W.mus", "N.mus"});
        // CITY's files lie on disc in lower case.
        const fixtures::SongFileText city = Song("CITY", {Section("A"), Section("B"), Section("C")});
        m_dir.WriteFile("music/CITY.mus", fixtures::SongFileTextOf(city));
        for (int j = 0; j < 3; ++j)
            WriteSection(std::string("music/city/city") + static_cast<char>('a' + j) + ".acm", Marker(kCity, j));
        WriteSong(kX, Song("X", {Section("S1"), Section("S2", {{"Y", "B2"}}), Section("S3")}), "X.mus");
        WriteSong(kY, Song("Y", {Section("B1"), Section("B2")}), "Y.mus");
        WriteSong(kEnd, Song("END", {Section("E1"), Section("E2", {}, "end")}), "END.mus");
        WriteSong(kW, Song("W", {Section("W1", {}, "SPCSTING"), Section("W2")}), "W.mus");
        WriteSong(kN, Song("N", {Section("N1", {}, "none"), Section("N2")}), "N.mus");
        WriteSection("music/SPCSTING.acm", kBridgeMarker);
        g_opened.clear();
        MusSetPathMapper(RecordPath);
        ASSERT_EQ(MusLoadSongList("songlist.txt", "./music"), 7);
    }

    void TearDown() override
    {
        MusSetPathMapper(nullptr);
        MusicTest::TearDown();
    }

    // Plays the ring on until the condition holds, at most 100 segments;
    // answers whether it came to hold.
    template <class Condition>
    bool PlayUntil(Condition condition)
    {
        for (int i = 0; i < 100 && !condition(); ++i)
            PlaySegment();
        return condition();
    }
};

} // namespace

TEST_F(MusicPlayback, SongWithoutPairsPlaysItsSectionsRoundAndRound)
{
    EXPECT_TRUE(Opened("./music/songlist.txt"));
    EXPECT_TRUE(Opened("./music/CITY.mus"));
    ASSERT_EQ(MusPlaySong(kCity), MUS_OK);
    // Found on disc as music/city/citya.acm.
    EXPECT_TRUE(Opened("./music/CITY/CITYA.acm"));
    std::vector<int> markers = ReadMarkers(8);
    for (size_t i = 1; i < markers.size(); ++i) {
        const int previous = markers[i - 1] - Marker(kCity, 0);
        ASSERT_GE(previous, 0);
        ASSERT_LT(previous, 3);
        EXPECT_EQ(markers[i], Marker(kCity, (previous + 1) % 3)) << "read " << i;
    }
    EXPECT_EQ(MusGetCurrentSong(), kCity);

    // Stopping after a section does not stop a song without tags.
    ASSERT_EQ(MusStopAfterSection(), MUS_OK);
    markers = ReadMarkers(4);
    for (int m : markers) {
        EXPECT_GE(m, Marker(kCity, 0));
        EXPECT_LE(m, Marker(kCity, 2));
    }
}

TEST_F(MusicPlayback, RequestSwitchesWhereAPairAllowsIt)
{
    ASSERT_EQ(MusPlaySong(kX), MUS_OK);
    ASSERT_TRUE(ReadUntil(Marker(kX, 0)));
    // S1 has no pair for Y: S2, whose pair names Y's B2, comes first.
    ASSERT_EQ(MusQueueSong(kY, 0, 0), MUS_OK);
    EXPECT_EQ(ReadMarkers(4),
              (std::vector<int>{Marker(kX, 1), Marker(kY, 1), Marker(kY, 0), Marker(kY, 1)}));
    EXPECT_EQ(MusGetCurrentSong(), kY);

    // Requested during S3 (no pair, no tag) the change waits: S3 goes on to
    // S1, then S2 leads into Y.
    ASSERT_EQ(MusPlaySong(kX), MUS_OK);
    ASSERT_TRUE(ReadUntil(Marker(kX, 2)));
    ASSERT_EQ(MusQueueSong(kY, 0, 0), MUS_OK);
    EXPECT_EQ(ReadMarkers(3), (std::vector<int>{Marker(kX, 0), Marker(kX, 1), Marker(kY, 1)}));

    // A song without any pair for the request keeps playing.
    ASSERT_EQ(MusPlaySong(kCity), MUS_OK);
    ASSERT_EQ(MusQueueSong(kY, 0, 0), MUS_OK);
    for (int m : ReadMarkers(7))
        EXPECT_EQ(m / 100, kCity);
}

TEST_F(MusicPlayback, EndTagEndsTheMusicWithFillerUntilTheStreamRunsDry)
{
    ASSERT_EQ(MusPlaySong(kEnd), MUS_OK);
    // The first load took E1 and E2; what follows E2 is the end: no bytes,
    // then filler.
    EXPECT_EQ(ReadMarkers(2), (std::vector<int>{kEmpty, kFiller}));
    EXPECT_EQ(MusGetCurrentSection(), MUS_SECTION_SILENCE);
    EXPECT_EQ(MusGetCurrentSong(), MusGetSongCount());

    // The ring plays out; the library reports the run of filler and the
    // manager has no song any more.
    ASSERT_TRUE(PlayUntil([] { return MusGetCurrentSong() == -1; }));
}

TEST_F(MusicPlayback, BridgingTagPlaysTheSharedFileThenTheRequestedSong)
{
    // Without a requested position the requested section follows at once.
    ASSERT_EQ(MusPlaySong(kW), MUS_OK);
    ASSERT_TRUE(ReadUntil(Marker(kW, 1)));
    ASSERT_EQ(MusQueueSong(kY, 1, -1), MUS_OK);
    EXPECT_EQ(ReadMarkers(4), (std::vector<int>{Marker(kW, 0), kBridgeMarker, Marker(kY, 1), Marker(kY, 0)}));
    EXPECT_TRUE(Opened("./music/SPCSTING.acm"));

    // With a position, silence follows the bridge until the stream runs dry,
    // which starts the requested song at its section and position.
    ASSERT_EQ(MusPlaySong(kW), MUS_OK);
    ASSERT_TRUE(ReadUntil(Marker(kW, 1)));
    ASSERT_EQ(MusQueueSong(kY, 1, 0), MUS_OK);
    EXPECT_EQ(ReadMarkers(4), (std::vector<int>{Marker(kW, 0), kBridgeMarker, 0, kFiller}));
    ASSERT_TRUE(PlayUntil([] { return MusGetPlayingSong() == kY; }));
    EXPECT_EQ(MusGetPlayingSong(), kY);
    EXPECT_EQ(MusGetPlayingSection(), 1);
    EXPECT_EQ(MusGetPlayingSectionPosition(), 0);
}

TEST_F(MusicPlayback, NoneTagGoesToTheRequestedSongAndEndsAPendingStop)
{
    ASSERT_EQ(MusPlaySong(kN), MUS_OK);
    ASSERT_TRUE(ReadUntil(Marker(kN, 1)));
    ASSERT_EQ(MusQueueSong(kCity, 2, 0), MUS_OK);
    // N2 has no pair and no tag: N1, whose "none" tag starts CITY at its
    // first section.
    EXPECT_EQ(ReadMarkers(3), (std::vector<int>{Marker(kN, 0), Marker(kCity, 0), Marker(kCity, 1)}));

    ASSERT_EQ(MusPlaySong(kN), MUS_OK);
    ASSERT_TRUE(ReadUntil(Marker(kN, 1)));
    ASSERT_EQ(MusStopAfterSection(), MUS_OK);
    EXPECT_EQ(ReadMarkers(3), (std::vector<int>{Marker(kN, 0), kEmpty, kFiller}));
    EXPECT_EQ(MusGetCurrentSection(), MUS_SECTION_SILENCE);
}

TEST_F(MusicPlayback, PlayCursorTellsSongSectionAndPosition)
{
    ASSERT_EQ(MusPlaySongAt(kCity, 1, 0), MUS_OK);
    EXPECT_EQ(MusGetPlayingSong(), kCity);
    EXPECT_EQ(MusGetPlayingSection(), 1);
    EXPECT_EQ(MusGetPlayingSectionPosition(), 0);

    // 537 stereo frames: 2148 bytes, 100 into the next section.
    std::vector<int16_t> out(2 * 537);
    platform::MixFrames(out.data(), 537);
    EXPECT_EQ(MusGetPlayingSong(), kCity);
    EXPECT_EQ(MusGetPlayingSection(), 2);
    EXPECT_EQ(MusGetPlayingSectionPosition(), 100);

    ASSERT_EQ(MusStopNow(), MUS_OK);
    EXPECT_EQ(MusGetPlayingSong(), -1);
    EXPECT_EQ(MusGetPlayingSection(), -1);
    EXPECT_EQ(MusGetPlayingSectionPosition(), 0);
    EXPECT_EQ(MusGetCurrentSong(), -1);
}

TEST_F(MusicPlayback, FadeOutEndsInTheNewSongOrInSilence)
{
    ASSERT_EQ(MusPlaySong(kCity), MUS_OK);
    ASSERT_EQ(MusFadeToSong(kY, 1, 0, 1500), SND_OK);
    EXPECT_TRUE(MusIsFading());
    int ticks = 0;
    while (MusGetPlayingSong() != kY && ticks < 100) {
        SndRunFadeTick();
        ++ticks;
    }
    // A nominal 1500 ms: 60 steps of the 40 ms tick (and the tick that
    // reaches the target).
    EXPECT_GE(ticks, 60);
    EXPECT_LE(ticks, 61);
    EXPECT_EQ(MusGetPlayingSection(), 1);
    EXPECT_FALSE(MusIsFading());
    EXPECT_EQ(SndStreamGetVolume(MusGetStream()), MusGetVolume());

    ASSERT_EQ(MusFadeToSong(-1, 0, 0, 1500), SND_OK);
    for (ticks = 0; MusGetStream() != nullptr && ticks < 100; ++ticks)
        SndRunFadeTick();
    EXPECT_GE(ticks, 60);
    EXPECT_LE(ticks, 61);
    EXPECT_EQ(MusGetCurrentSong(), -1);

    // Without a stream a fade cuts straight to the song.
    ASSERT_EQ(MusFadeToSong(kX, 0, 0, 1500), MUS_OK);
    EXPECT_EQ(MusGetPlayingSong(), kX);
}

TEST_F(MusicPlayback, VolumePauseAndFadeIn)
{
    ASSERT_EQ(MusSetVolume(16383), MUS_OK);
    EXPECT_EQ(MusGetVolume(), 16383);
    ASSERT_EQ(MusPlaySong(kCity), MUS_OK);
    EXPECT_EQ(SndStreamGetVolume(MusGetStream()), 16383);
    MusSetVolume(40000);
    EXPECT_EQ(MusGetVolume(), 32767);
    MusSetVolume(-5);
    EXPECT_EQ(MusGetVolume(), 0);
    MusSetVolume(20000);

    // Pauses nest.
    ASSERT_EQ(MusPause(), MUS_OK);
    ASSERT_EQ(MusPause(), MUS_OK);
    EXPECT_TRUE(SndStreamIsPaused(MusGetStream()));
    ASSERT_EQ(MusResume(), MUS_OK);
    EXPECT_TRUE(SndStreamIsPaused(MusGetStream()));
    ASSERT_EQ(MusResume(), MUS_OK);
    EXPECT_FALSE(SndStreamIsPaused(MusGetStream()));
    EXPECT_FALSE(MusIsPaused());

    // A fade-in starts from silence and rises to the music volume.
    ASSERT_EQ(MusFadeIn(1000), SND_OK);
    EXPECT_EQ(SndStreamGetVolume(MusGetStream()), 0);
    for (int i = 0; i < 100 && SndIsAnyFadeRunning(); ++i)
        SndRunFadeTick();
    EXPECT_NEAR(SndStreamGetVolume(MusGetStream()), 20000, 600);
}

TEST(MusicManager, ResultCodesOfAStoppedManager)
{
    // Not started.
    EXPECT_EQ(MusPlaySongAt(1, 0, 0), MUS_ERR_NOT_STARTED);
    EXPECT_EQ(MusStopNow(), MUS_ERR_NOT_STARTED);
    EXPECT_EQ(MusPause(), MUS_ERR_NOT_STARTED);
    EXPECT_EQ(MusBuildSongTable(nullptr, 0), MUS_ERR_NOT_STARTED);
    EXPECT_EQ(MusPlaySong(1), MUS_ERR_NOT_STARTED);
    EXPECT_EQ(MusGetPlayingSong(), -1);
    EXPECT_EQ(MusGetPlayingSection(), -1);
    EXPECT_EQ(MusGetPlayingSectionPosition(), 0);
    EXPECT_FALSE(MusIsFading());
}

TEST_F(MusicPlayback, ResultCodesWithoutAStream)
{
    EXPECT_EQ(MusStopNow(), MUS_ERR_NO_STREAM);
    EXPECT_EQ(MusPause(), MUS_ERR_NO_STREAM);
    EXPECT_EQ(MusResume(), MUS_ERR_NO_STREAM);
    EXPECT_EQ(MusFadeIn(100), MUS_ERR_NO_STREAM);
    EXPECT_EQ(MusPlaySongAt(7, 0, 0), MUS_ERR_FAILED);
    EXPECT_EQ(MusPlaySongAt(-1, 0, 0), MUS_ERR_FAILED);
    EXPECT_EQ(MusService(), MUS_OK);

    // A section file that does not open: refused once a stream exists.
    ASSERT_EQ(MusPlaySong(kCity), MUS_OK);
    EXPECT_EQ(MusPlaySongAt(kCity, 3, 0), MUS_ERR_FAILED);

    // A disabled manager cannot create its stream, and disabling stops.
    ASSERT_EQ(MusEnable(0), MUS_OK);
    EXPECT_EQ(MusGetStream(), nullptr);
    EXPECT_EQ(MusPlaySong(kCity), MUS_ERR_FAILED);
    MusEnable(1);

    // Stopping after the section without a stream starts nothing.
    EXPECT_EQ(MusStopAfterSection(), MUS_OK);
    EXPECT_EQ(MusGetStream(), nullptr);
    // Queueing without a stream starts the song.
    EXPECT_EQ(MusQueueSong(kY, 0, 0), MUS_OK);
    EXPECT_NE(MusGetStream(), nullptr);
    EXPECT_EQ(MusGetCurrentSong(), kY);
}

TEST_F(MusicPlayback, CrossFadeReplacesTheStreamAndTheOldOneFadesAlone)
{
    ASSERT_EQ(MusPlaySong(kCity), MUS_OK);
    SndStream* old = MusGetStream();
    ASSERT_EQ(MusCrossFade(500), MUS_OK);
    SndStream* fresh = MusGetStream();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(SndStreamGetVolume(fresh), MusGetVolume());
    EXPECT_EQ(SndGetPlayingCount(), 2);

    // The old stream ends with its fade without touching the manager.
    for (int i = 0; i < 100 && SndIsAnyFadeRunning(); ++i)
        SndRunFadeTick();
    EXPECT_EQ(MusGetStream(), fresh);
    EXPECT_EQ(MusGetCurrentSong(), kCity);
    EXPECT_EQ(SndGetPlayingCount(), 1);
    EXPECT_EQ(MusGetPlayingSong(), kCity);
}
