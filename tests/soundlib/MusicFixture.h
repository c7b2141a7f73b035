// A music folder for the music manager's tests, and the sound library and
// manager started over a DirectSound device whose play cursors move only by
// hand (MixFrames), with fades run tick by tick.
//
// Every section file holds 1024 samples (2048 bytes) of one value, the
// section's marker: 100 x song + section + 1; the shared bridging file
// "SPCSTING" holds 9999. Reads of 2048 bytes therefore each take one whole
// section, and their first sample says which.
#pragma once

#include "Music.h"
#include "Sound.h"

#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SongListWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace musictest {

constexpr int kSectionBytes = 2048;
constexpr int kBridgeMarker = 9999;
constexpr int kFiller = -2;  // MusRead answered filler
constexpr int kEmpty = -3;   // MusRead answered no bytes

inline int Marker(int song, int section)
{
    return 100 * song + section + 1;
}

inline fixtures::SongFileText Song(const std::string& name, std::vector<fixtures::SongSectionLine> sections)
{
    fixtures::SongFileText song;
    song.name = name;
    song.sections = std::move(sections);
    return song;
}

inline int AllCompressed(char*)
{
    return 1;
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::HoldAudioCallback(true);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_ds, nullptr), DS_OK);
        ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
        ASSERT_EQ(SndInit(nullptr, m_ds, 16, 8192, 22050), SND_OK);
        SndSetManualFadeTimer(true);
        ASSERT_EQ(MusInit(AllCompressed), MUS_OK);
        MusSetFolder("./music", "acm");
    }

    void TearDown() override
    {
        MusShutdown();
        SndShutdown();
        if (m_ds != nullptr)
            m_ds->Release();
        platform::HoldAudioCallback(false);
    }

    // Writes a song file and the section files of its sections (each under
    // music/<NAME>/<NAME><SECTION>.acm with its marker).
    void WriteSong(int song, const fixtures::SongFileText& text, const std::string& fileName)
    {
        m_dir.WriteFile("music/" + fileName, fixtures::SongFileTextOf(text));
        for (size_t j = 0; j < text.sections.size(); ++j)
            WriteSection("music/" + text.name + "/" + text.name + text.sections[j].name + ".acm",
                         Marker(song, static_cast<int>(j)));
    }

    void WriteSection(const std::string& path, int marker)
    {
        m_dir.WriteFile(path, fixtures::MusicSection(std::vector<int16_t>(kSectionBytes / 2,
                                                                          static_cast<int16_t>(marker))));
    }

    void WriteList(const std::vector<std::string>& lines)
    {
        m_dir.WriteFile("music/songlist.txt", fixtures::SongListText(lines));
    }

    // One read of a section's size: the section's marker, 0 for silence,
    // kFiller for filler, kEmpty for nothing; fails the test for a read that mixes sections.
    int ReadOne()
    {
        std::vector<int16_t> buffer(kSectionBytes / 2, -1);
        const int got = MusRead(MUS_STREAM_HANDLE, buffer.data(), kSectionBytes);
        if (got > kSectionBytes)
            return kFiller;
        if (got == 0)
            return kEmpty;
        EXPECT_EQ(got, kSectionBytes);
        for (int16_t s : buffer) {
            if (s != buffer[0]) {
                ADD_FAILURE() << "a read mixes " << buffer[0] << " and " << s;
                break;
            }
        }
        return buffer[0];
    }

    std::vector<int> ReadMarkers(int count)
    {
        std::vector<int> markers;
        for (int i = 0; i < count; ++i)
            markers.push_back(ReadOne());
        return markers;
    }

    // Reads until the given marker was read (at most 20 reads).
    bool ReadUntil(int marker)
    {
        for (int i = 0; i < 20; ++i) {
            if (ReadOne() == marker)
                return true;
        }
        return false;
    }

    // Plays the ring on by one segment of 32768 bytes (8192 stereo frames)
    // and services the streams.
    void PlaySegment()
    {
        std::vector<int16_t> out(2 * 8192);
        platform::MixFrames(out.data(), 8192);
        SndServiceAll();
    }

    fixtures::TempFolder m_dir{true};
    IDirectSound* m_ds = nullptr;
};

} // namespace musictest
