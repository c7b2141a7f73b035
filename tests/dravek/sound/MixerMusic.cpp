// The mixer's music control over the real music manager and sound library:
// which request each song number and transition kind makes, the volume
// scale, music switched off, and a mixer whose music system never started.
// Fades run tick by tick (manual fade timer); play cursors move only by hand.

#include "sound/DkSound.h"
#include "Music.h"
#include "Sound.h"

#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SongListWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

fixtures::SongSectionLine Section(const std::string& name)
{
    return fixtures::SongSectionLine{name, {}, {}};
}

class MixerMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::HoldAudioCallback(true);
        // Songs 0..5: the list's first song cannot be started through the mixer.
        std::vector<std::string> list;
        for (int song = 0; song < 6; ++song) {
            const std::string name = std::string("S") + static_cast<char>('0' + song);
            list.push_back(name + ".mus");
            fixtures::SongFileText text;
            text.name = name;
            text.sections = {Section("A"), Section("B")};
            m_dir.WriteFile("music/" + name + ".mus", fixtures::SongFileTextOf(text));
            for (const char* section : {"A", "B"})
                m_dir.WriteFile("music/" + name + "/" + name + section + ".acm",
                                fixtures::MusicSection(std::vector<int16_t>(1024, static_cast<int16_t>(song))));
        }
        m_dir.WriteFile("music/songlist.txt", fixtures::SongListText(list));

        m_mixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(m_mixer.IsMusicStarted());
        SndSetManualFadeTimer(true);
        m_mixer.SetMusicFolder("./music/");
        EXPECT_EQ(m_mixer.GetMusicFolder(), "./music");
        ASSERT_TRUE(m_mixer.LoadSongList("songlist.txt"));
        ASSERT_EQ(m_mixer.GetSongCount(), 6);
    }

    void TearDown() override
    {
        m_mixer.ShutDown();
        SndSetManualFadeTimer(false);
        platform::HoldAudioCallback(false);
    }

    // Runs fade ticks until no fade runs; the number of ticks (at most 1000).
    int RunFade()
    {
        int ticks = 0;
        while (MusIsFading() && ticks < 1000) {
            SndRunFadeTick();
            ++ticks;
        }
        return ticks;
    }

    fixtures::TempFolder m_dir{true};
    CAudioMixer m_mixer;
};

TEST_F(MixerMusic, KindsCutQueueFadeOrOnlyRecord)
{
    // Kind 1 cuts to the song at once.
    m_mixer.StartSong(3, 1);
    EXPECT_EQ(MusGetCurrentSong(), 3);
    EXPECT_EQ(m_mixer.GetRequestedSong(), 3);
    EXPECT_EQ(m_mixer.GetLastSong(), 3);

    // The current song again asks nothing: no fade starts.
    m_mixer.StartSong(3, 0);
    EXPECT_FALSE(m_mixer.IsMusicFading());
    EXPECT_EQ(MusGetCurrentSong(), 3);

    // An unknown kind without bit 16 only records the song.
    m_mixer.StartSong(4, 9);
    EXPECT_EQ(m_mixer.GetRequestedSong(), 4);
    EXPECT_EQ(MusGetCurrentSong(), 3);
    EXPECT_FALSE(m_mixer.IsMusicFading());

    // Bit 16 fades for the low 16 bits' time, then song 2 plays at section 0.
    m_mixer.StartSong(2, 0x10000 | 750);
    EXPECT_TRUE(m_mixer.IsMusicFading());
    const int ticks750 = RunFade();
    EXPECT_EQ(m_mixer.GetCurrentSong(), 2);
    EXPECT_EQ(m_mixer.GetCurrentSection(), 0);
    EXPECT_EQ(m_mixer.GetSectionPosition(), 0);

    // Kind 3 fades over 1500 ms nominal: twice the ticks of 750.
    m_mixer.StartSong(5, 3);
    const int ticks1500 = RunFade();
    EXPECT_EQ(MusGetCurrentSong(), 5);
    EXPECT_GT(ticks750, 0);
    EXPECT_NEAR(ticks1500, 2 * ticks750, 2);

    // Song 0 with kind 1 is no song: the music stops at once.
    m_mixer.StartSong(0, 1);
    EXPECT_EQ(MusGetCurrentSong(), -1);
    EXPECT_EQ(MusGetStream(), nullptr);
    EXPECT_EQ(m_mixer.GetRequestedSong(), -1);
    EXPECT_TRUE(m_mixer.IsMusicSilent());
}

TEST_F(MixerMusic, StoredPositionFadesInAgainAndKindTwoQueues)
{
    m_mixer.StartSong(4, 1);
    ASSERT_EQ(MusGetCurrentSong(), 4);
    ASSERT_FALSE(m_mixer.IsMusicFading());
    // The same song with a stored position only fades in again (kind 0).
    m_mixer.StartSongAt(4, 1, 1000, 0);
    EXPECT_TRUE(m_mixer.IsMusicFading());
    EXPECT_EQ(SndStreamGetVolume(MusGetStream()), 0);
    RunFade();
    EXPECT_EQ(MusGetCurrentSong(), 4);

    // Kind 2 queues the song for the end of the section; no fade.
    m_mixer.StartSong(2, 2);
    EXPECT_FALSE(m_mixer.IsMusicFading());
    EXPECT_EQ(MusGetRequestedSong(), 2);
    EXPECT_EQ(m_mixer.GetRequestedSong(), 2);

    // StopMusic after the section remembers the song as the last one.
    m_mixer.StopMusic(FALSE);
    EXPECT_EQ(m_mixer.GetRequestedSong(), -1);
    EXPECT_EQ(m_mixer.GetLastSong(), 2);
}

TEST_F(MixerMusic, VolumeScaleAndMusicSwitchedOff)
{
    m_mixer.SetMusicVolume(50);
    EXPECT_EQ(MusGetVolume(), 16383);
    EXPECT_EQ(m_mixer.GetMusicVolume(), 49);
    m_mixer.SetMusicVolume(100);
    EXPECT_EQ(m_mixer.GetMusicVolume(), 100);

    m_mixer.StartSong(3, 1);
    m_mixer.SetStoredMusicState(3, 1, 500, 7);
    int song = 0, section = 0, position = 0, extra = 0;
    m_mixer.GetStoredMusicState(&song, &section, &position, &extra);
    EXPECT_EQ(song, 3);
    EXPECT_EQ(extra, 7);

    // Off: the music stops now and the stored state is cleared.
    EXPECT_TRUE(m_mixer.EnableMusic(FALSE));
    EXPECT_EQ(MusGetCurrentSong(), -1);
    m_mixer.GetStoredMusicState(&song, &section, &position, &extra);
    EXPECT_EQ(song, -1);
    EXPECT_EQ(section, -1);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(extra, 0);
    // While off nothing starts and nothing is stored.
    m_mixer.StartSong(4, 1);
    m_mixer.SetStoredMusicState(4, 0, 0, 1);
    EXPECT_EQ(MusGetCurrentSong(), -1);
    EXPECT_EQ(m_mixer.GetRequestedSong(), -1);
    m_mixer.GetStoredMusicState(&song, nullptr, nullptr, nullptr);
    EXPECT_EQ(song, -1);
    // Asking for the state it already has answers that state.
    EXPECT_FALSE(m_mixer.EnableMusic(FALSE));
    // On again starts nothing by itself.
    EXPECT_FALSE(m_mixer.EnableMusic(TRUE));
    EXPECT_EQ(MusGetCurrentSong(), -1);
    m_mixer.StartSong(4, 1);
    EXPECT_EQ(MusGetCurrentSong(), 4);
}

TEST_F(MixerMusic, ShutDownForgetsTheSongSoTheRestartCanAskAgain)
{
    m_mixer.StartSong(3, 1);
    m_mixer.ShutDown();
    EXPECT_FALSE(m_mixer.IsMusicStarted());
    EXPECT_EQ(m_mixer.GetSongCount(), 0);
    EXPECT_EQ(m_mixer.GetRequestedSong(), -1);
    EXPECT_EQ(m_mixer.GetLastSong(), 3);
    // A new start-up may load the list again and start the same song.
    m_mixer.StartUp(nullptr, 12, 21);
    SndSetManualFadeTimer(true);
    ASSERT_TRUE(m_mixer.LoadSongList("songlist.txt"));
    m_mixer.StartSong(3, 1);
    EXPECT_EQ(MusGetCurrentSong(), 3);
}

TEST(MixerMusicWithoutStart, EveryOperationDoesNothing)
{
    CAudioMixer mixer;
    EXPECT_FALSE(mixer.IsMusicStarted());
    EXPECT_FALSE(mixer.LoadSongList("songlist.txt"));
    mixer.SetMusicFolder("elsewhere");
    EXPECT_EQ(mixer.GetMusicFolder(), "./music");
    mixer.StartSong(3, 1);
    mixer.StopMusic(TRUE);
    mixer.SetMusicVolume(50);
    mixer.UpdateMusic();
    EXPECT_EQ(mixer.GetRequestedSong(), -1);
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
    EXPECT_EQ(mixer.GetCurrentSection(), -1);
    EXPECT_EQ(mixer.GetSectionPosition(), 0);
    EXPECT_EQ(mixer.GetMusicVolume(), 0);
    EXPECT_TRUE(mixer.IsMusicSilent());
    // The update serviced nothing: the sound library is still not started.
    EXPECT_EQ(SndServiceAll(), SND_ERR_NOT_INIT);
}

} // namespace
