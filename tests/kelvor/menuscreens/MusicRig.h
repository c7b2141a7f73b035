// The application's music started on a song list of its own: songs "S0" to
// "S<n-1>" of one short section each in the test folder's "music" folder.
// The audio callback and the fade timer are held, so nothing plays by
// itself; the mixer's requested song shows what a screen asked for.
#pragma once

#include "sound/AudioMixer.h"

#include "dsound/Mixer.h"
#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SongListWriter.h"
#include "fixtures/TempFolder.h"

#include "Sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace musicrig {

// The folder must be the current one (a TempFolder entered).
inline void StartMusic(const fixtures::TempFolder& dir, CAudioMixer& mixer, int nSongs)
{
    platform::HoldAudioCallback(true);
    SndSetManualFadeTimer(true);
    std::vector<std::string> list;
    for (int i = 0; i < nSongs; ++i) {
        const std::string name = "S" + std::to_string(i);
        list.push_back(name + ".mus");
        fixtures::SongFileText text;
        text.name = name;
        text.sections = {fixtures::SongSectionLine{"A", {}, {}}};
        dir.WriteFile("music/" + name + ".mus", fixtures::SongFileTextOf(text));
        dir.WriteFile("music/" + name + "/" + name + "A.acm", fixtures::MusicSection(std::vector<int16_t>(1024, 1)));
    }
    dir.WriteFile("music/songlist.txt", fixtures::SongListText(list));
    mixer.StartUp(nullptr, 12, 21);
    ASSERT_TRUE(mixer.IsMusicStarted());
    // The start-up reads the song list of the music folder it finds.
    if (mixer.GetSongCount() == 0) {
        mixer.SetMusicFolder("./music/");
        ASSERT_TRUE(mixer.LoadSongList("songlist.txt"));
    }
    ASSERT_EQ(mixer.GetSongCount(), nSongs);
}

inline void StopMusic(CAudioMixer& mixer)
{
    mixer.ShutDown();
    SndSetManualFadeTimer(false);
    platform::HoldAudioCallback(false);
}

} // namespace musicrig
