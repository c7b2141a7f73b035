// The mixer, channel, reverb and network stand-ins, as the frame and the
// game's sound set-up use them.

#include "DkNetwork.h"
#include "DkSound.h"

#include <gtest/gtest.h>

namespace {

TEST(CSoundChannel, ModeAndVolumeIgnoreValuesOutOfRange)
{
    struct Case {
        int value;
        int mode;   // mode after SetMode(value) from 2
        int volume; // volume after SetVolume(value) from 100 with base 100
    };
    // The rows sit on both sides of each limit. Mode 3 is taken, while 4 and -1 leave the 2 set
    // before; volume 0 is taken, while -1 and 101 leave the 100 a new channel starts with.
    const Case cases[] = {{0, 0, 0}, {3, 3, 3}, {4, 2, 4}, {-1, 2, 100}, {100, 2, 100}, {101, 2, 100}, {50, 2, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CSoundChannel channel;
        // Mode 2 is expected back only from rows whose value is refused, so a refusal cannot be
        // mistaken for a change.
        channel.SetMode(2);
        channel.SetMode(c.value);
        EXPECT_EQ(channel.GetMode(), c.mode);
        channel.SetVolume(c.value);
        EXPECT_EQ(channel.GetVolume(), c.volume);
    }
    // The effective volume is the setting scaled by the base volume.
    CSoundChannel channel;
    channel.SetBaseVolume(50);
    channel.SetVolume(80);
    // 80 * 50 / 100 = 40: the getter answers the scaled volume, not the 80 that was set.
    EXPECT_EQ(channel.GetVolume(), 40);
    channel.SetBaseVolume(101);
    // The base volume has the same upper limit: 101 is refused and the 50 stays.
    EXPECT_EQ(channel.m_baseVolume, 50);
}

TEST(CAudioMixer, InitMakesTheChannelsAndShutdownAllowsAnotherInit)
{
    CAudioMixer mixer;
    EXPECT_FALSE(mixer.IsInitialized());
    EXPECT_EQ(mixer.GetChannel(0), nullptr);
    mixer.StartUp(nullptr, 12, 21);
    EXPECT_TRUE(mixer.IsInitialized());
    EXPECT_EQ(mixer.GetChannelCount(), 21);
    ASSERT_NE(mixer.GetChannel(20), nullptr);
    // With 21 channels the valid numbers are 0 to 20; one past the end and -1 both answer null.
    EXPECT_EQ(mixer.GetChannel(21), nullptr);
    EXPECT_EQ(mixer.GetChannel(-1), nullptr);
    EXPECT_EQ(mixer.GetChannel(0)->GetVolume(), 100);
    mixer.ShutDown();
    EXPECT_FALSE(mixer.IsInitialized());
    EXPECT_EQ(mixer.GetChannel(0), nullptr);
    mixer.StartUp(nullptr, 12, 16);
    // The count comes from the second StartUp; nothing of the earlier 21 is left.
    EXPECT_EQ(mixer.GetChannelCount(), 16);
}

TEST(CAudioMixer, SongStateFollowsStartAndStop)
{
    CAudioMixer mixer;
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
    EXPECT_EQ(mixer.GetCurrentSection(), -1);
    mixer.StartSong(5, 1);
    EXPECT_EQ(mixer.GetCurrentSong(), 5);
    EXPECT_EQ(mixer.GetCurrentSection(), 0);
    mixer.UpdateMusic();
    EXPECT_EQ(mixer.m_musicUpdates, 1u);
    mixer.StopMusic(TRUE);
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
    // Stopping clears the current song but keeps its number in m_lastSong, which the restart below
    // depends on.
    EXPECT_EQ(mixer.m_lastSong, 5);
    // The restart after a video restart: the noted song, at once.
    mixer.StartSong(mixer.m_lastSong, 1);
    EXPECT_EQ(mixer.GetCurrentSong(), 5);
    // Starting song -1 while 5 is current leaves no current song.
    mixer.StartSong(-1, 1);
    EXPECT_EQ(mixer.GetCurrentSong(), -1);
}

TEST(CAudioMixer, ReverbEnvironmentIsKeptWithoutHardware)
{
    CAudioMixer mixer;
    EXPECT_EQ(mixer.GetReverbEnvironment(), 0);
    // The answer is false, yet the value is stored: 7 is read back on the next line.
    EXPECT_FALSE(mixer.SetReverbEnvironment(7));
    EXPECT_EQ(mixer.GetReverbEnvironment(), 7);
}

TEST(CSoundObject, StartsSilentAndClears)
{
    CSoundObject sound;
    EXPECT_TRUE(sound.GetResRef().IsEmpty());
    EXPECT_EQ(sound.m_pitchVariance, 0);
    EXPECT_EQ(sound.m_volumeVariance, 0);
    sound.SetResRef(CResourceName("greet01"));
    // The name was set in lower case and still equals the upper-case text.
    EXPECT_TRUE(sound.GetResRef() == "GREET01");
    sound.m_pitchVariance = 3;
    sound.Clear();
    EXPECT_TRUE(sound.GetResRef().IsEmpty());
    EXPECT_EQ(sound.m_pitchVariance, 0);
}

TEST(CNetwork, NeverHasASession)
{
    CNetwork network;
    EXPECT_LT(network.ServicePoll(), 0);
    EXPECT_FALSE(network.IsSessionActive());
    EXPECT_FALSE(network.IsHost());
    EXPECT_EQ(network.m_pSession, nullptr);
    EXPECT_EQ(network.GetSlotOfPlayer(1, FALSE), -1);
    // The host id is unsigned, so "none" is all bits set here, unlike the -1 of the slot lookup.
    EXPECT_EQ(network.GetHostPlayerId(), 0xFFFFFFFFu);
}

} // namespace
