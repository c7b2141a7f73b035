// The channel settings and the reverb environment the frame keeps across a
// sound restart. The mixer itself is tested in AudioMixer.cpp and
// MixerMusic.cpp.

#include "sound/DkSound.h"

#include <gtest/gtest.h>

namespace {

TEST(CSoundChannel, ModeAndVolumeIgnoreValuesOutOfRange)
{
    struct Case {
        int value;
        int mode;   // mode after SetMode(value) from 2
        int volume; // volume after SetVolume(value) from 100 with base 100
    };
    const Case cases[] = {{0, 0, 0}, {3, 3, 3}, {4, 2, 4}, {-1, 2, 100}, {100, 2, 100}, {101, 2, 100}, {50, 2, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CSoundChannel channel;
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
    EXPECT_EQ(channel.GetVolume(), 40);
    channel.SetBaseVolume(101);
    EXPECT_EQ(channel.m_baseVolume, 50);
}

TEST(CAudioMixer, ReverbEnvironmentIsKeptWithoutHardware)
{
    CAudioMixer mixer;
    EXPECT_EQ(mixer.GetReverbEnvironment(), 0);
    EXPECT_FALSE(mixer.SetReverbEnvironment(7));
    EXPECT_EQ(mixer.GetReverbEnvironment(), 7);
}

} // namespace
