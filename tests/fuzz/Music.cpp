// The music manager's files: a song list naming one song file, the song file
// (its names, sections, transitions and tags) and a section file of the song,
// read as the sound library's stream reads music. The input is the song file
// and the section file (fuzz::SplitTwo); the song list is fixed.
#include "FuzzResources.h"

#include "Music.h"
#include "Sound.h"
#include "dsound/DSound.h"
#include "dsound/Mixer.h"

#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SongListWriter.h"

#include <vector>

namespace {

int AllCompressed(char*) { return 1; }

// The sound library and the music manager over a device whose play cursors
// move only by hand, started once.
bool StartMusic()
{
    fuzz::ResourceBench::Get(); // the folder "music" goes into
    platform::HoldAudioCallback(true);
    LPDIRECTSOUND ds = nullptr;
    if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK)
        return false;
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    if (SndInit(nullptr, ds, 16, 8192, 22050) != SND_OK)
        return false;
    SndSetManualFadeTimer(true);
    MusInit(AllCompressed);
    MusSetFolder("./music", "acm");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartMusic();
    if (!started)
        return 0;
    const auto files = fuzz::SplitTwo(fuzz::Bytes(data, size));
    const fixtures::TempFolder& folder = fuzz::ResourceBench::Get().Folder();
    folder.WriteFile("music/songlist.txt", fixtures::SongListText({"FUZZ.mus"}));
    folder.WriteFile("music/FUZZ.mus", files.first);
    folder.WriteFile("music/FUZZ/FUZZA.acm", files.second);
    if (MusLoadSongList("songlist.txt", "./music") > 0 && MusPlaySong(0) == MUS_OK) {
        std::vector<uint8_t> buffer(2048);
        for (int i = 0; i < 6; ++i)
            MusRead(MUS_STREAM_HANDLE, buffer.data(), static_cast<int>(buffer.size()));
    }
    MusStopNow();
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::SongFileText song;
    song.name = "FUZZ";
    song.sections = {{"A", {{"FUZZ", "B"}}, ""}, {"B", {}, "end"}};
    std::vector<int16_t> samples(1024);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 31);
    seeds.push_back(fuzz::JoinTwo(fixtures::SongFileTextOf(song), fixtures::MusicSection(samples)));
    seeds.push_back(fuzz::JoinTwo(fixtures::SongFileTextOf(song), fixtures::MusicSection(samples, 512)));
}
