// The mixer's CD audio, MIDI music and wave-file members on a system without
// auxiliary devices or a sequencer.

#include "frame/DkDriveAlias.h"
#include "sound/DkSound.h"
#include "frame/Dravek.h"
#include "RiffWave.h"

#include "dravek/DravekTestFrame.h"
#include "dsound/Mixer.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dravektest::TestFrame;

// The mixer's diagnostics of the commands it sent.
uint32_t CdCommands(CAudioMixer& m) { return m.m_cdCommandCount; }
CString LastMciString(CAudioMixer& m) { return m.m_lastMciString; }
void ForgetMciString(CAudioMixer& m) { m.m_lastMciString.Empty(); }

class MixerCdTest : public ::testing::Test {
protected:
    void SetUp() override { platform::HoldAudioCallback(true); }
    void TearDown() override
    {
        // The mixer goes down while the callback is still held, so no mixing on the audio device
        // can run against buffers that are being released.
        Mixer().ShutDown();
        platform::HoldAudioCallback(false);
    }
    CAudioMixer& Mixer() { return m_frame.m_audioMixer; }

    TestFrame m_frame;
};

TEST_F(MixerCdTest, WithoutAnAuxiliaryDeviceThereIsNoCdAndNoCommand)
{
    // A position set before start-up, and different from 1, 0, 0, 0, lets the read below prove
    // that StartUp itself wrote the play position.
    Mixer().SetCdPosition(9, 9, 9, 9);
    Mixer().StartUp(nullptr, 12, 21);
    ASSERT_TRUE(Mixer().IsAvailable());
    EXPECT_FALSE(Mixer().m_bCdAvailable);
    EXPECT_EQ(Mixer().m_cdDevice, 0u);
    EXPECT_EQ(CdCommands(Mixer()), 0u);

    // Start-up set the play position back to track 1, 0:00:00.
    int track = 0, minutes = -1, seconds = -1, frames = -1;
    Mixer().GetCdPosition(&track, &minutes, &seconds, &frames);
    EXPECT_EQ(track, 1);
    EXPECT_EQ(minutes, 0);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(frames, 0);
    Mixer().SetCdPosition(3, 4, 5, 6);
    // Null pointers are allowed for the parts a caller does not want; track and frames still
    // arrive.
    Mixer().GetCdPosition(&track, nullptr, nullptr, &frames);
    EXPECT_EQ(track, 3);
    EXPECT_EQ(frames, 6);

    // Every CD operation is silent.
    Mixer().PlayCd();
    Mixer().PauseCd();
    Mixer().ResumeCd();
    Mixer().StopCd();
    // FALSE reports that no device took the volume, yet the value is stored. It is limited on the
    // way in: 250 below is kept as 100.
    EXPECT_FALSE(Mixer().SetCdVolume(50));
    EXPECT_EQ(Mixer().m_cdVolume, 50);
    EXPECT_FALSE(Mixer().SetCdVolume(250));
    EXPECT_EQ(Mixer().m_cdVolume, 100);
    // The getter does not answer from the stored 100: without a device it gives -1.
    EXPECT_EQ(Mixer().GetCdVolume(), -1);
    Mixer().StopAllSounds();
    Mixer().ShutDown();
    Mixer().CloseCd();
    // The counter is read after the whole sequence, so it also covers StopAllSounds, ShutDown and
    // a CloseCd on a mixer that is already down.
    EXPECT_EQ(CdCommands(Mixer()), 0u);
    EXPECT_FALSE(Mixer().m_bCdAvailable);
}

TEST_F(MixerCdTest, MidiCommandStringsFailWithoutASequencer)
{
    Mixer().StartUp(nullptr, 12, 21);
    struct Case {
        const char* what;
        BOOL (CAudioMixer::*op)();
        const char* command;
    };
    const Case cases[] = {
        {"stop", &CAudioMixer::StopMidi, "stop MUSIC"},
        {"resume", &CAudioMixer::ResumeMidi, "play MUSIC notify"},
        {"close", &CAudioMixer::CloseMidi, "close all"},
        {"restart", &CAudioMixer::RestartMidi, "play MUSIC from 0 notify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied in each round, so that a string left by the case before cannot satisfy the
        // comparison. The mixer records the string even though the command fails.
        ForgetMciString(Mixer());
        EXPECT_FALSE((Mixer().*c.op)());
        EXPECT_STREQ((LPCSTR)LastMciString(Mixer()), c.command);
    }

    // The path goes into the open string as it is; the refused open plays
    // nothing.
    EXPECT_FALSE(Mixer().PlayMidiFile("hd0:\\music\\theme one.mid"));
    // The last recorded string is still the open command, which shows that no play command
    // followed the refusal.
    EXPECT_STREQ((LPCSTR)LastMciString(Mixer()), "open hd0:\\music\\theme one.mid type sequencer alias MUSIC");
    ForgetMciString(Mixer());
    // A null path is turned down before a command string is built: the string emptied above stays
    // empty.
    EXPECT_FALSE(Mixer().PlayMidiFile(nullptr));
    EXPECT_TRUE(LastMciString(Mixer()).IsEmpty());
    EXPECT_EQ(CdCommands(Mixer()), 0u);
}

TEST_F(MixerCdTest, WaveFileIsFoundThroughTheAliasesAndLoaded)
{
    fixtures::TempFolder dir(/*enter=*/true);
    std::string wave = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of the format chunk and 8 of the
    // data header make 36, plus the 8820 data bytes.
    platform::AppendLE32(wave, 36 + 8820);
    wave += "WAVEfmt ";
    platform::AppendLE32(wave, 16);
    platform::AppendLE16(wave, 1);
    platform::AppendLE16(wave, 1);
    platform::AppendLE32(wave, 22050);
    // Bytes per second: 22050 samples of 2 bytes on one channel give 44100.
    platform::AppendLE32(wave, 44100);
    platform::AppendLE16(wave, 2);
    platform::AppendLE16(wave, 16);
    wave += "data";
    platform::AppendLE32(wave, 8820);
    wave.append(8820, '\x01');
    dir.WriteFile("snd/voice.wav", wave);
    std::string definition = "hd0:=" + fixtures::WindowsPathOf(dir / "snd") + "\\";
    ASSERT_TRUE(m_frame.m_driveAliasList.Add(new CDriveAlias(definition.c_str())));

    // The miss comes first, while no path has been found yet, so the empty m_wavePath shows that a
    // failed search leaves no path behind.
    EXPECT_FALSE(Mixer().FindWaveFile("hd0:\\missing.wav"));
    EXPECT_TRUE(Mixer().m_wavePath.IsEmpty());
    ASSERT_TRUE(Mixer().FindWaveFile("hd0:\\voice.wav"));
    EXPECT_STRNE((LPCSTR)Mixer().m_wavePath, "hd0:\\voice.wav");
    EXPECT_STREQ(WaveStreamGetPath(), (LPCSTR)Mixer().m_wavePath);
    const CString fromAlias = Mixer().m_wavePath;
    EXPECT_EQ(fromAlias.Right(9), CString("voice.wav"));
    // A relative name finds the same file.
    ASSERT_TRUE(Mixer().FindWaveFile(".\\snd\\voice.wav"));
    EXPECT_EQ(Mixer().m_wavePath.Right(9), CString("voice.wav"));

    // Without a device nothing loads; with one the stream opens.
    EXPECT_FALSE(Mixer().LoadWaveStream());
    // No new search is made after the start: LoadWaveStream uses the path found before the device
    // existed.
    Mixer().StartUp(nullptr, 12, 21);
    ASSERT_TRUE(Mixer().IsAvailable());
    EXPECT_TRUE(Mixer().LoadWaveStream());
    EXPECT_TRUE(WaveStreamIsLoaded());
    WaveStreamStop();
    EXPECT_FALSE(WaveStreamIsLoaded());
}

} // namespace
