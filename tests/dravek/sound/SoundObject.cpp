// Sound objects played through a started mixer and the platform's
// DirectSound buffers: distance volume and pan, frequency, channels and
// priorities, the voice limit, areas, fire-and-forget, queues, the reverb
// buffer path and the faults mended on the way.

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"
#include "frame/DkDriveAlias.h"
#include "sound/DkSound.h"
#include "frame/Dravek.h"

#include "dravek/DravekTestFrame.h"
#include "crt/Crt.h"
#include "dsound/Mixer.h"
#include "fixtures/ArchiveWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace soundtest {

// A RIFF WAVE file of PCM data; every data byte is 0x11.
inline std::string RiffWave(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataBytes)
{
    std::string s = "RIFF";
    // 36 is the part of the header behind this field: WAVE with 4 bytes, the format chunk with 24
    // and the data chunk's header with 8.
    platform::AppendLE32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    platform::AppendLE32(s, 16);
    // Bytes per frame over all channels: 16-bit stereo gives 2 x 16 / 8 = 4, so 44100 Hz makes
    // 176400 bytes per second.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    platform::AppendLE16(s, 1);
    platform::AppendLE16(s, channels);
    platform::AppendLE32(s, rate);
    platform::AppendLE32(s, rate * align);
    platform::AppendLE16(s, align);
    platform::AppendLE16(s, bits);
    s += "data";
    platform::AppendLE32(s, dataBytes);
    s.append(dataBytes, '\x11');
    return s;
}

// The game's channel count and reverb answers, set by each test.
class SoundFrame : public dravektest::TestFrame {
public:
    // The last channel is therefore 20, the one the tests expect wherever a channel number is not
    // usable.
    int GetSoundChannelCount() override { return 21; }
    BOOL IsReverbEnabled() override { return m_reverbEnabled; }
    // At most one channel has reverb in a test; the initial -1 matches no valid channel.
    int ChannelUsesReverb(int nChannel) override { return nChannel == m_reverbChannel; }
    float GetChannelReverbMix(int nChannel, int nEnvironment) override
    {
        // Each question is recorded, so a test can tell that the mix was asked for, with which
        // environment, or not at all.
        m_mixQueries.emplace_back(nChannel, nEnvironment);
        return m_mix;
    }
    // Row = index modulo 3; the environment number 10 + row, the floats from it.
    int GetReverbPreset(CReverbPreset* pPreset, int nIndex) override
    {
        const int row = ((nIndex % 3) + 3) % 3;
        pPreset->m_environment = static_cast<DWORD>(10 + row);
        pPreset->m_volume = 0.5f + static_cast<float>(row);
        pPreset->m_decayTime = 1.25f;
        pPreset->m_damping = 0.75f;
        m_presetQueries.push_back(nIndex);
        return row;
    }

    BOOL m_reverbEnabled = FALSE;
    int m_reverbChannel = -1;
    float m_mix = 0.0f;
    std::vector<std::pair<int, int>> m_mixQueries;
    std::vector<int> m_presetQueries;
};

// A frame with a started mixer and a few sound resources in an archive. The
// audio device's callback is held: play cursors move only by MixFrames.
// Resources: "TONE" 1 s of 22050 Hz mono 16-bit; "BLIP" 2000 bytes of
// 22050 Hz mono 16-bit; "FAST" 1000 bytes of 44100 Hz stereo 16-bit.
class SoundFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::HoldAudioCallback(true);
        // Writing a file brings the hd folder into being, which the alias below points at.
        m_dir.WriteFile("hd/.keep", "x");
        std::string definition = "hd0:=" + fixtures::WindowsPathOf(m_dir / "hd") + "\\";
        ASSERT_TRUE(m_frame.m_driveAliasList.Add(new CDriveAlias(definition.c_str())));
        fixtures::ArchiveWriter archive;
        // The order of these calls fixes the file numbers 0, 1 and 2, which the locators further
        // down refer to. A file inserted in front would shift the names TONE, BLIP and FAST to
        // other sounds.
        archive.AddFile(RiffWave(22050, 1, 16, 44100), 4)
            .AddFile(RiffWave(22050, 1, 16, 2000), 4)
            .AddFile(RiffWave(44100, 2, 16, 1000), 4);
        ASSERT_TRUE(archive.WriteTo(m_dir / "hd/data/sounds.bif"));
        fixtures::KeyFileWriter key;
        // The key file records the size of the archive, so the archive must be complete before
        // this line.
        key.AddArchive("data\\sounds.bif", static_cast<uint32_t>(archive.Bytes().size()));
        key.AddResource("TONE", 4, fixtures::KeyFileWriter::ArchiveLocator(0, 0));
        key.AddResource("BLIP", 4, fixtures::KeyFileWriter::ArchiveLocator(0, 1));
        key.AddResource("FAST", 4, fixtures::KeyFileWriter::ArchiveLocator(0, 2));
        ASSERT_TRUE(key.WriteTo(m_dir / "Dravek.key"));
        ASSERT_TRUE(m_frame.m_dimm.LoadKeyTable(CString(fixtures::WindowsPathOf(m_dir / "Dravek.key").c_str())));
    }

    void TearDown() override
    {
        // This also runs for tests that did not start the mixer, so ShutDown has to cope with
        // that. The callback is let go afterwards, when no buffer is left to mix.
        Mixer().ShutDown();
        platform::HoldAudioCallback(false);
    }

    // Starts the mixer as the game does: 12 voices, 21 channels, pan width
    // 1024, a listener at (1000, 1000) and area A current.
    void StartMixer()
    {
        Mixer().StartUp(nullptr, 12, 21);
        ASSERT_TRUE(Mixer().IsAvailable());
        // The pan width scales the horizontal offset: a sound 1024 pixels to the right has a pan
        // of 100, which the buffer receives multiplied by 50.
        Mixer().SetPanWidth(1024);
        Mixer().SetListenPosition(1000, 1000, 0);
        Mixer().SetCurrentArea(AreaA());
    }

    // Mixes n output frames by hand (moving every play cursor).
    static void Mix(int frames)
    {
        // Two samples per output frame, left and right.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        platform::MixFrames(out.data(), frames);
    }

    static LONG Volume(CSoundObject& sound)
    {
        // DirectSound volumes run from -10000 to 0, so the initial 1 cannot be taken for a real
        // one when the buffer is missing.
        LONG v = 1;
        EXPECT_NE(sound.m_pBuffer, nullptr);
        // EXPECT_NE reports the failure but goes on, and ASSERT_NE cannot be used in a function
        // that returns a value, so the null pointer has to be kept out here.
        if (sound.m_pBuffer != nullptr) {
            EXPECT_EQ(sound.m_pBuffer->GetVolume(&v), DS_OK);
        }
        return v;
    }
    static LONG Pan(CSoundObject& sound)
    {
        LONG v = 1;
        EXPECT_NE(sound.m_pBuffer, nullptr);
        if (sound.m_pBuffer != nullptr) {
            EXPECT_EQ(sound.m_pBuffer->GetPan(&v), DS_OK);
        }
        return v;
    }
    static DWORD Frequency(CSoundObject& sound)
    {
        DWORD v = 1;
        EXPECT_NE(sound.m_pBuffer, nullptr);
        if (sound.m_pBuffer != nullptr) {
            EXPECT_EQ(sound.m_pBuffer->GetFrequency(&v), DS_OK);
        }
        return v;
    }
    static DWORD PlayCursor(LPDIRECTSOUNDBUFFER pBuffer)
    {
        DWORD play = 0;
        DWORD write = 0;
        EXPECT_EQ(pBuffer->GetCurrentPosition(&play, &write), DS_OK);
        return play;
    }

    CAudioMixer& Mixer() { return m_frame.m_audioMixer; }
    // The two areas are just addresses of integers, distinct and not null, used to tell one area
    // from the other. No code reached by these tests may read a CGameArea through them.
    static CGameArea* AreaA() { return reinterpret_cast<CGameArea*>(&s_areas[0]); }
    static CGameArea* AreaB() { return reinterpret_cast<CGameArea*>(&s_areas[1]); }

    static inline int s_areas[2];
    // Declared before the frame and so removed after it: the frame's resources can still use the
    // files in the folder while it is being destroyed.
    fixtures::TempFolder m_dir{/*enter=*/true};
    SoundFrame m_frame;
};

} // namespace soundtest

namespace {

using soundtest::SoundFrameTest;

class SoundObjectTest : public SoundFrameTest {
protected:
    // A sound of area A on channel 1 (mode 0); range 1024 by default.
    static void Prepare(CSoundObject& sound, const char* name = "TONE", CGameArea* pArea = AreaA())
    {
        sound.SetResRef(CResourceName(name));
        // Channel 1 also sets the priority, 100 for each channel below the last one: (20 - 1) x
        // 100 = 1900.
        sound.SetChannel(1, pArea);
    }
};

// ---- Distance, pan, attenuation and frequency ----------------------------------

TEST_F(SoundObjectTest, DistanceGivesVolumeAndPanUpToTheRange)
{
    StartMixer();
    // The share of the range is cut to a whole percent and then taken from 100. For 300 and 400
    // pixels the distance is 500, which is 48.8 percent of 1024, so 48 and a volume of 52; the
    // attenuation is (52 - 100) x 30 = -1440. The pan follows dx alone: 300 x 100 / 1024 = 29,
    // times 50 is 1450.
    struct Case {
        const char* what;
        int dx, dy;
        bool starts;
        int distanceVolume;
        LONG volume, pan;
    };
    // The listener is at (1000, 1000); dx is the sound's offset from it.
    const Case cases[] = {
        {"at the listener", 0, 0, true, 100, 0, 0},
        {"512 px right: half the range", 512, 0, true, 50, -1500, 2500},
        {"512 px left", -512, 0, true, 50, -1500, -2500},
        {"99 % of the range", 1014, 0, true, 1, -2970, 4950},
        {"diagonal, 300 and 400 px", 300, 400, true, 52, -1440, 1450},
        {"at the range", 1024, 0, false, 0, 0, 0},
        {"beyond the range", 0, 2000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSoundObject sound;
        Prepare(sound);
        // TRUE does not mean that something is heard: a sound out of range returns it as well,
        // without getting a buffer or a voice.
        EXPECT_TRUE(sound.PlayAt(1000 + c.dx, 1000 + c.dy, 0, FALSE));
        EXPECT_EQ(sound.GetDistanceVolume(), c.distanceVolume);
        EXPECT_TRUE(sound.IsPositional());
        if (!c.starts) {
            EXPECT_EQ(sound.m_pBuffer, nullptr);
            EXPECT_EQ(Mixer().FindVoice(&sound), nullptr);
            continue;
        }
        ASSERT_TRUE(sound.IsPlaying());
        EXPECT_EQ(Volume(sound), c.volume);
        EXPECT_EQ(Pan(sound), c.pan);
        // The object keeps the pan in its own scale, from which the buffer's value is made by a
        // factor of 50.
        EXPECT_EQ(sound.GetPan(), c.pan / 50);
    }
}

TEST_F(SoundObjectTest, VolumesCombineIntoTheAttenuation)
{
    StartMixer();
    struct Case {
        int channelVolume, volume;
        LONG attenuation;
    };
    // (channel x volume / 100 - 100) x 30, truncating.
    const Case cases[] = {{100, 100, 0}, {100, 50, -1500}, {50, 50, -2250}, {33, 33, -2700}, {1, 1, -3000}};
    // With 33 and 33 the product 1089 / 100 is cut to 10, which gives -2700. With 1 and 1 it is
    // cut to 0, yet the sound still starts at -3000; it takes a volume setting of 0 itself to keep
    // a sound from starting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channelVolume * 1000 + c.volume);
        // The channel's volume stays in the mixer from round to round, so each case has to set its
        // own.
        Mixer().GetChannel(1)->SetVolume(c.channelVolume);
        CSoundObject sound;
        Prepare(sound);
        sound.SetVolume(c.volume);
        ASSERT_TRUE(sound.Play(FALSE));
        EXPECT_EQ(Volume(sound), c.attenuation);
        // Play without a position leaves out distance and pan: the sound is centred at the volume
        // of channel and object.
        EXPECT_EQ(Pan(sound), 0);
    }
}

TEST_F(SoundObjectTest, WithoutListenerOrAtNegativeCoordinatesNothingStarts)
{
    StartMixer();
    CSoundObject sound;
    Prepare(sound);
    // A negative coordinate is not an error for the caller: the answer is TRUE and no buffer is
    // made.
    EXPECT_TRUE(sound.PlayAt(-5, 1000, 0, FALSE));
    EXPECT_EQ(sound.m_pBuffer, nullptr);
    // A negative listener coordinate stands for having no listener. The sound's own position below
    // is valid, so this alone keeps it silent.
    Mixer().SetListenPosition(-1, 0, 0);
    EXPECT_TRUE(sound.PlayAt(1000, 1000, 0, FALSE));
    EXPECT_EQ(sound.m_pBuffer, nullptr);
    EXPECT_EQ(sound.GetDistanceVolume(), 0);
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);
}

TEST_F(SoundObjectTest, SampleRateBecomesUnitsOf500HzOnTheFirstPlayOnly)
{
    StartMixer();
    CSoundObject sound;
    Prepare(sound);
    sound.SetFrequency(60); // replaced by the first creation
    ASSERT_TRUE(sound.Play(FALSE));
    // 22050 / 500 is 44.1, cut to 44, and the buffer is given 44 x 500 = 22000 Hz, slightly below
    // the file's rate.
    EXPECT_EQ(sound.GetFrequency(), 44);
    EXPECT_EQ(Frequency(sound), 22000u);
    EXPECT_EQ(sound.m_bufferBytes, 44100);
    // Set after the first play, it holds for the next buffer.
    sound.SetFrequency(30);
    sound.Stop();
    // A frequency set now has to wait for a new buffer. Stopping is not enough for that: the old
    // buffer is released and the mixer's entry tidied away before Play creates another, at 30 x
    // 500 = 15000 Hz.
    sound.ReleaseBuffer();
    Mixer().UpdatePlayingSounds();
    ASSERT_TRUE(sound.Play(FALSE));
    EXPECT_EQ(Frequency(sound), 15000u);
}

TEST_F(SoundObjectTest, PitchVarianceDrawsAroundTheBaseAndClamps)
{
    StartMixer();
    struct Case {
        int variance;
        unsigned seed;
    };
    for (const Case& c : {Case{4, 1}, Case{4, 99}, Case{200, 3}, Case{200, 12345}}) {
        SCOPED_TRACE(c.variance * 100000 + static_cast<int>(c.seed));
        // The generator is seeded twice with the same number: here to work out the expected draw,
        // and below so that the sound draws the same one. The test therefore relies on Prepare and
        // Play making no other draw before it.
        crt::srand(c.seed);
        const int r = (crt::rand() / 100) % 100;
        // r lies in 0 to 99, so the offset runs from minus the variance to just under plus the
        // variance. A variance of 4 gives 40 to 47 around the base of 44. With 200 the sum runs
        // from -156 to 240, which is why it is limited to 1 to 100, that is 500 to 50000 Hz.
        int expected = c.variance * (r - 50) / 50 + 44;
        expected = expected < 1 ? 1 : (expected > 100 ? 100 : expected);
        crt::srand(c.seed);
        CSoundObject sound;
        Prepare(sound);
        sound.m_pitchVariance = c.variance;
        ASSERT_TRUE(sound.Play(FALSE));
        EXPECT_EQ(Frequency(sound), static_cast<DWORD>(expected) * 500);
    }
}

TEST_F(SoundObjectTest, PlayTimeFollowsTheFormat)
{
    CSoundObject none;
    EXPECT_EQ(none.GetPlayTime(), 0u);
    struct Case {
        const char* name;
        DWORD ms;
    };
    // The data size over the bytes per second, in whole milliseconds: 2000 / 44100 is 45.35 ms and
    // 1000 / 176400 is 5.67 ms, both cut. The mixer is not started here, so no device is needed
    // for the answer.
    for (const Case& c : {Case{"TONE", 1000}, Case{"BLIP", 45}, Case{"FAST", 5}}) {
        SCOPED_TRACE(c.name);
        CSoundObject sound;
        sound.SetResRef(CResourceName(c.name));
        EXPECT_EQ(sound.GetPlayTime(), c.ms);
        // The resource is loaded to read its format and given back at once; a count left above 0
        // would show a demand without its release.
        EXPECT_EQ(sound.m_resource.GetResourceObject()->GetDemandCount(), 0);
    }
}

// ---- Channels, priorities and settings ---------------------------------------------

TEST_F(SoundObjectTest, ChannelAndPriorityFollowTheChannelCount)
{
    StartMixer();
    struct Case {
        int channel;
        int wantChannel, wantPriority;
        int value, wantAfterSetPriority;
    };
    // The base priority is (20 - channel) x 100, so channel 3 gives 1700 and channel 0 gives 2000.
    // SetPriority adds an extra below 100, which keeps a sound from reaching the base of the next
    // channel: 1700 with the largest extra is 1799, still under 1800.
    const Case cases[] = {
        {25, 20, 0, 5, 5},         // past the last channel: the last one
        {-1, 20, 0, 0, 0},         // negative likewise
        {3, 3, 1700, 250, 1799},   // the extra is at most 99
        {3, 3, 1700, 0x163, 1799}, // read as an unsigned byte: 0x63 = 99
        {3, 3, 1700, 0x140, 1764}, // 0x40 = 64
        {0, 0, 2000, 42, 2042},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel * 1000 + c.value);
        CSoundObject sound;
        EXPECT_TRUE(sound.SetChannel(c.channel, AreaB()));
        EXPECT_EQ(sound.GetChannel(), c.wantChannel);
        EXPECT_EQ(sound.GetPriority(), c.wantPriority);
        EXPECT_EQ(sound.GetArea(), AreaB());
        EXPECT_EQ(sound.SetPriority(c.value), c.wantAfterSetPriority);
    }
}

TEST_F(SoundObjectTest, SettingsThatAreRefused)
{
    StartMixer();
    Mixer().SetChannelMode(5, CSoundObject::ModeQueue);

    CSoundObject sound;
    // Looping is a strict 0 or 1 setting; other numbers are refused rather than read as true.
    EXPECT_FALSE(sound.SetLooping(2));
    EXPECT_FALSE(sound.SetLooping(-1));
    EXPECT_TRUE(sound.SetLooping(1));
    EXPECT_FALSE(sound.SetFireAndForget(TRUE)); // looping
    // Turning fire-and-forget off is accepted even while the sound loops; it is turning it on that
    // conflicts, and the conflict is checked from both sides.
    EXPECT_TRUE(sound.SetFireAndForget(FALSE));
    EXPECT_TRUE(sound.SetLooping(0));
    EXPECT_TRUE(sound.SetFireAndForget(TRUE));
    EXPECT_FALSE(sound.SetLooping(1)); // fire-and-forget
    // A fire-and-forget sound asked onto a queue channel: the last channel, priority 0.
    EXPECT_FALSE(sound.SetChannel(5, nullptr));
    // Although SetChannel answered FALSE, the sound has moved: it now sits on the last channel.
    EXPECT_EQ(sound.GetChannel(), 20);
    EXPECT_EQ(sound.GetPriority(), 0);

    CSoundObject queued;
    queued.SetChannel(5, nullptr);
    // The same conflict the other way round: a sound already on a queue channel cannot become
    // fire-and-forget.
    EXPECT_FALSE(queued.SetFireAndForget(TRUE));

    sound.SetRange(0);
    // The range is a divisor in the distance calculation, so it is raised to at least 1. The
    // constructor does the same with -7 below.
    EXPECT_EQ(sound.GetRange(), 1);
    CSoundObject named(CResourceName("TONE"), -7, 4, TRUE, 321);
    EXPECT_EQ(named.GetRange(), 1);
    EXPECT_EQ(named.GetChannel(), 4);
    // The constructor takes the priority as given. Derived from channel 4 it would have been 1600.
    EXPECT_EQ(named.GetPriority(), 321);
    EXPECT_TRUE(named.IsLooping());
    EXPECT_TRUE(named.GetResRef() == "TONE");
    EXPECT_TRUE(named.m_resource.m_requested);
    CSoundObject unknown(CResourceName("NOSUCH"), 100, 0, FALSE, 0);
    EXPECT_EQ(unknown.m_resource.GetResourceObject(), nullptr);
    // A name without a resource gives an object that can be used but has nothing to play, so Play
    // answers FALSE.
    EXPECT_FALSE(unknown.Play(FALSE));
}

TEST_F(SoundObjectTest, PlayIsRefusedOutsideTheCurrentAreaAndWithoutDevice)
{
    CSoundObject early;
    Prepare(early);
    EXPECT_FALSE(early.Play(FALSE)); // the mixer has no device yet

    StartMixer();
    CSoundObject sound;
    Prepare(sound, "TONE", AreaB());
    // Looping makes the refusal stricter to check: a sound turned away for its area must not stay
    // behind in the looping list, from where the mixer could start it later.
    sound.SetLooping(1);
    EXPECT_FALSE(sound.Play(FALSE));
    EXPECT_FALSE(sound.PlayAt(1000, 1000, 0, FALSE));
    EXPECT_EQ(sound.m_pBuffer, nullptr);
    EXPECT_FALSE(Mixer().IsLooping(&sound));
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);

    // A positional play needs an area.
    CSoundObject loose;
    loose.SetResRef(CResourceName("TONE"));
    // This sound had no SetChannel call and so has no area. The positional play needs one and
    // fails, while the plain Play below works without.
    EXPECT_FALSE(loose.PlayAt(1000, 1000, 0, FALSE));
    EXPECT_TRUE(loose.Play(FALSE));

    // Volume 0 or a silent channel: true, nothing plays.
    CSoundObject quiet;
    Prepare(quiet);
    quiet.SetVolume(0);
    // Unlike the refusals above, a volume of 0 counts as success, with no buffer made.
    EXPECT_TRUE(quiet.Play(FALSE));
    EXPECT_EQ(quiet.m_pBuffer, nullptr);
}

TEST_F(SoundObjectTest, VolumeAndPositionChangesReachTheLiveBuffer)
{
    StartMixer();
    CSoundObject sound;
    Prepare(sound);
    // A looping sound is registered with the mixer, which is what lets it return by itself after
    // the silent stretches below.
    sound.SetLooping(1);
    ASSERT_TRUE(sound.PlayAt(1512, 1000, 0, FALSE));
    EXPECT_EQ(Volume(sound), -1500);

    // The listener moves onto the sound: full volume, centred.
    Mixer().SetListenPosition(1512, 1000, 0);
    // SetListenPosition recalculates the sounds itself: nothing else is called between the move
    // and these checks.
    EXPECT_EQ(sound.GetDistanceVolume(), 100);
    EXPECT_EQ(Volume(sound), 0);
    EXPECT_EQ(Pan(sound), 0);
    // The sound moves 512 px left of it.
    sound.SetPosition(1000, 1000, 0);
    EXPECT_EQ(Volume(sound), -1500);
    EXPECT_EQ(Pan(sound), -2500);
    sound.SetVolume(50);
    EXPECT_EQ(Volume(sound), -2250); // (50 x 50 / 100 - 100) x 30

    // Out of range: the buffer stops; the looping sound stays registered and
    // comes back when the listener returns.
    Mixer().SetListenPosition(5000, 5000, 0);
    // The distance is now about 5657 pixels, far past the range of 1024.
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_TRUE(Mixer().IsLooping(&sound));
    // Tidying up takes away the stopped voice, so the restart below has to come from the looping
    // registration and not from a buffer that was left over.
    Mixer().UpdatePlayingSounds();
    Mixer().SetListenPosition(1000, 1000, 0);
    EXPECT_TRUE(sound.IsPlaying());

    // Volume 0 stops it; a volume again starts it (looping).
    sound.SetVolume(0);
    EXPECT_FALSE(sound.IsPlaying());
    Mixer().UpdatePlayingSounds();
    EXPECT_TRUE(sound.SetVolume(80));
    EXPECT_TRUE(sound.IsPlaying());
}

TEST_F(SoundObjectTest, PanPastTheFullSideIsHeldThere)
{
    // A range wider than twice the pan width gives pans beyond 100, which
    // DirectSound refuses: the written pan is held at the full side and the
    // sound still plays.
    StartMixer();
    CSoundObject sound;
    Prepare(sound);
    // The range has to exceed the 3000 pixels used below; with 1024 the sound would not start at
    // all.
    sound.SetRange(4096);
    ASSERT_TRUE(sound.PlayAt(1000 + 3000, 1000, 0, FALSE));
    // 3000 x 100 / 1024 is 292 and the object keeps that number unlimited. Times 50 it would be
    // 14600, beyond DirectSound's 10000, so the limit is applied to the value written to the
    // buffer.
    EXPECT_EQ(sound.GetPan(), 292);
    ASSERT_TRUE(sound.IsPlaying());
    EXPECT_EQ(Pan(sound), DSBPAN_RIGHT);
}

TEST_F(SoundObjectTest, HugeRangesAndDistancesDoNotOverflow)
{
    // Squares of such offsets pass 64 bits once multiplied by 10000;
    // UndefinedBehaviorSanitizer reports any signed overflow.
    StartMixer();
    CSoundObject far;
    Prepare(far);
    far.SetRange(2000000000);
    ASSERT_TRUE(far.PlayAt(1000 + 1000000000, 1000, 0, FALSE));
    // 1000000000 of 2000000000 is half the range. The square of the offset, 10 to the 18th, still
    // fits in 64 bits, but not after the factor of 10000 that precedes the division.
    EXPECT_EQ(far.GetDistanceVolume(), 50);
    // 1000000000 x 100 / 1024. Times 50 this passes 32 bits, so the limit to the full side has to
    // be reached without a 32-bit product.
    EXPECT_EQ(far.GetPan(), 97656250);
    EXPECT_EQ(Pan(far), DSBPAN_RIGHT);

    CSoundObject beyond;
    Prepare(beyond);
    beyond.SetRange(1000);
    // Both offsets become 2000000000 in size, close to the largest int. Their squares add up to 8
    // x 10 to the 18th, just inside signed 64 bits.
    Mixer().SetListenPosition(2000000000, 0, 0);
    EXPECT_TRUE(beyond.PlayAt(0, 2000000000, 0, FALSE));
    EXPECT_EQ(beyond.m_pBuffer, nullptr);
}

TEST_F(SoundObjectTest, AZeroPanWidthDoesNotDivideByZero)
{
    StartMixer();
    Mixer().SetPanWidth(0);
    CSoundObject sound;
    Prepare(sound);
    ASSERT_TRUE(sound.PlayAt(1001, 1000, 0, FALSE));
    // A width of 0 gives the result a width of 1 would: one pixel to the right is 1 x 100 / 1 =
    // 100.
    EXPECT_EQ(sound.GetPan(), 100);
}

// ---- Channel modes ---------------------------------------------------------------

TEST_F(SoundObjectTest, QueueChannelPlaysOneAfterAnother)
{
    StartMixer();
    Mixer().SetChannelMode(5, CSoundObject::ModeQueue);
    CSoundObject first;
    CSoundObject second;
    for (CSoundObject* p : {&first, &second}) {
        p->SetResRef(CResourceName("BLIP"));
        p->SetChannel(5, nullptr);
    }
    EXPECT_TRUE(first.Play(FALSE));
    EXPECT_TRUE(first.IsPlaying());
    // TRUE means accepted here, not started: the sound waits without a buffer until ServiceQueues
    // reaches it.
    EXPECT_TRUE(second.Play(FALSE));
    EXPECT_EQ(second.m_pBuffer, nullptr);
    // The playing sound stays in the queue as its head, so the count is 2 with just one sound
    // waiting.
    EXPECT_EQ(Mixer().GetChannel(5)->m_queue.GetCount(), 2);

    Mix(100);
    Mixer().ServiceQueues();
    EXPECT_EQ(second.m_pBuffer, nullptr); // the first still plays
    Mix(2000);                            // 1000 frames: the first ends
    EXPECT_FALSE(first.IsPlaying());
    // The end of a sound does not start the next one. This call does it: it takes out the finished
    // head and plays the one behind it, which leaves a count of 1.
    Mixer().ServiceQueues();
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_EQ(Mixer().GetChannel(5)->m_queue.GetCount(), 1);

    // With restart the queue is bypassed.
    CSoundObject urgent;
    urgent.SetResRef(CResourceName("BLIP"));
    urgent.SetChannel(5, nullptr);
    EXPECT_TRUE(urgent.Play(TRUE));
    EXPECT_TRUE(urgent.IsPlaying());
    // The urgent sound plays beside the second one without entering the queue, so the count does
    // not change.
    EXPECT_EQ(Mixer().GetChannel(5)->m_queue.GetCount(), 1);
}

TEST_F(SoundObjectTest, ADestroyedQueuedSoundLeavesTheQueue)
{
    // A sound destroyed while it waits in a queue must not stay there for the
    // queue service to reach (AddressSanitizer would catch the use).
    StartMixer();
    Mixer().SetChannelMode(5, CSoundObject::ModeQueue);
    CSoundObject first;
    first.SetResRef(CResourceName("BLIP"));
    first.SetChannel(5, nullptr);
    ASSERT_TRUE(first.Play(FALSE));
    {
        // The scope destroys the waiting sound while the first one still plays, so it is removed
        // from behind a busy head.
        CSoundObject waiting;
        waiting.SetResRef(CResourceName("BLIP"));
        waiting.SetChannel(5, nullptr);
        ASSERT_TRUE(waiting.Play(FALSE));
        EXPECT_EQ(Mixer().GetChannel(5)->m_queue.GetCount(), 2);
    }
    EXPECT_EQ(Mixer().GetChannel(5)->m_queue.GetCount(), 1);
    Mix(2000);
    Mixer().ServiceQueues();
    // The first sound has ended and nothing stood behind it, so the service leaves the queue
    // empty.
    EXPECT_EQ(Mixer().GetChannel(5)->m_queue.GetCount(), 0);
}

TEST_F(SoundObjectTest, SkipAndInterruptChannels)
{
    StartMixer();
    Mixer().SetChannelMode(6, CSoundObject::ModeSkipWhenBusy);
    Mixer().SetChannelMode(7, CSoundObject::ModeInterrupt);
    struct Case {
        int channel;
        bool firstKeepsPlaying, secondPlays;
    };
    // The third case is channel 1 in its default mode, where both sounds play together; it shows
    // that the first two results come from the channel modes.
    for (const Case& c : {Case{6, true, false}, Case{7, false, true}, Case{1, true, true}}) {
        SCOPED_TRACE(c.channel);
        CSoundObject first;
        CSoundObject second;
        for (CSoundObject* p : {&first, &second}) {
            p->SetResRef(CResourceName("TONE"));
            p->SetChannel(c.channel, nullptr);
        }
        ASSERT_TRUE(first.Play(FALSE));
        // TRUE in each mode: a sound skipped on the busy channel 6 is not reported as a failure.
        EXPECT_TRUE(second.Play(FALSE));
        EXPECT_EQ(first.IsPlaying() != FALSE, c.firstKeepsPlaying);
        EXPECT_EQ(second.IsPlaying() != FALSE, c.secondPlays);
    }
}

// ---- Voices, areas, fire-and-forget, sound effects off -------------------------------

TEST_F(SoundObjectTest, AtTheVoiceLimitOnlyAHigherPriorityEvicts)
{
    StartMixer();
    std::vector<std::unique_ptr<CSoundObject>> playing;
    // Twelve sounds take all the voices StartMixer asked for. The single low priority marks the
    // one voice that may be taken.
    for (int i = 0; i < 12; ++i) {
        // Priorities 100 (the first) and 500 (the rest).
        auto sound = std::make_unique<CSoundObject>(CResourceName("TONE"), 1024, 2, FALSE, i == 0 ? 100 : 500);
        ASSERT_TRUE(sound->Play(FALSE));
        playing.push_back(std::move(sound));
    }
    ASSERT_EQ(Mixer().GetPlayingCount(), 12);

    CSoundObject low(CResourceName("TONE"), 1024, 2, FALSE, 50);
    EXPECT_FALSE(low.Play(FALSE));
    EXPECT_EQ(low.m_pBuffer, nullptr);
    // All these sounds name the same resource, so its object can be asked through the first one.
    // The count of 0 shows that the refused Play kept no hold on the data, and neither did the
    // sounds that are playing.
    EXPECT_EQ(playing[0]->m_resource.GetResourceObject()->GetDemandCount(), 0);

    CSoundObject high(CResourceName("TONE"), 1024, 2, FALSE, 1500);
    // 1500 is above each playing sound; the voice taken is the one with the lowest priority, 100.
    EXPECT_TRUE(high.Play(FALSE));
    EXPECT_TRUE(high.IsPlaying());
    EXPECT_EQ(playing[0]->m_pBuffer, nullptr); // evicted: its entry released the buffer
    EXPECT_EQ(Mixer().GetPlayingCount(), 12);

    // Equal priority never evicts.
    CSoundObject equal(CResourceName("TONE"), 1024, 2, FALSE, 500);
    // After the eviction the lowest playing priority is 500. A newcomer has to exceed it, and 500
    // does not.
    EXPECT_FALSE(equal.Play(FALSE));
}

TEST_F(SoundObjectTest, LoopingAreaSoundIsParkedAndRestartsFromItsBeginning)
{
    StartMixer();
    CSoundObject ambient;
    Prepare(ambient);
    ambient.SetLooping(1);
    ASSERT_TRUE(ambient.PlayAt(1100, 1000, 0, FALSE));
    Mix(5000);
    // The cursor must have moved before the area changes, otherwise the 0 after the return would
    // prove nothing.
    EXPECT_GT(PlayCursor(ambient.m_pBuffer), 0u);

    // Leaving the area releases the buffer and the voice, but the looping sound stays known to the
    // mixer as parked.
    Mixer().SetCurrentArea(AreaB());
    EXPECT_TRUE(Mixer().IsParked(&ambient));
    EXPECT_EQ(ambient.m_pBuffer, nullptr);
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);
    // Not its area: a replay is refused.
    EXPECT_FALSE(ambient.Replay());

    Mixer().SetCurrentArea(AreaA());
    EXPECT_FALSE(Mixer().IsParked(&ambient));
    ASSERT_TRUE(ambient.IsPlaying());
    // The return plays in a new buffer from the first byte; the place reached before is not kept.
    // The sound is still positional, so distance and pan apply again.
    EXPECT_EQ(PlayCursor(ambient.m_pBuffer), 0u);
    EXPECT_TRUE(ambient.IsPositional());

    // Stop ends the looping registration for good.
    EXPECT_TRUE(ambient.Stop());
    EXPECT_FALSE(Mixer().IsLooping(&ambient));
}

TEST_F(SoundObjectTest, FireAndForgetOutlivesItsObject)
{
    StartMixer();
    auto sound = std::make_unique<CSoundObject>();
    sound->SetResRef(CResourceName("BLIP"));
    ASSERT_TRUE(sound->SetFireAndForget(TRUE));
    ASSERT_TRUE(sound->Play(FALSE));
    // Kept for comparison alone: it takes no reference, so it must not be used to reach the buffer
    // after the object is gone.
    LPDIRECTSOUNDBUFFER pBuffer = sound->m_pBuffer;
    sound.reset();

    ASSERT_EQ(Mixer().GetPlayingCount(), 1);
    // With the object destroyed, its voice holds a null sound pointer, and searching for null
    // finds that voice.
    CSoundVoice* pVoice = Mixer().FindVoice(nullptr);
    ASSERT_NE(pVoice, nullptr);
    EXPECT_EQ(pVoice->m_pBuffer, pBuffer);
    EXPECT_TRUE(pVoice->IsPlaying());
    // The tidy-up must spare a voice without an object while its buffer plays, and remove it once
    // the sound has ended, as the second call below shows.
    Mixer().UpdatePlayingSounds();
    EXPECT_EQ(Mixer().GetPlayingCount(), 1);
    Mix(2000);
    Mixer().UpdatePlayingSounds();
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);
}

TEST_F(SoundObjectTest, AnOrdinarySoundStopsWithItsObject)
{
    StartMixer();
    {
        CSoundObject sound;
        Prepare(sound);
        ASSERT_TRUE(sound.Play(FALSE));
        EXPECT_EQ(Mixer().GetPlayingCount(), 1);
    }
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);

    // With sound effects off the tidy-up does not run: the entry must still
    // forget the destroyed object.
    CSoundObject keeper;
    Prepare(keeper);
    ASSERT_TRUE(keeper.Play(FALSE));
    {
        CSoundObject sound;
        Prepare(sound);
        ASSERT_TRUE(sound.Play(FALSE));
        // The flag is cleared directly because EnableSound(FALSE) would stop all sounds and empty
        // the lists. This way the destructor at the end of the scope runs with sound effects off
        // and the entries still there.
        Mixer().m_flags.store(Mixer().m_flags.load() & ~SOUND_MIXER_SOUND_ENABLED);
    }
    for (POSITION pos = Mixer().m_playing.GetHeadPosition(); pos != nullptr;) {
        auto* pVoice = static_cast<CSoundVoice*>(Mixer().m_playing.GetNext(pos));
        // The entry may remain, but just with a null pointer; one that is neither null nor the
        // keeper would point at the destroyed sound.
        EXPECT_TRUE(pVoice->m_pSound == nullptr || pVoice->m_pSound == &keeper);
    }
    Mixer().m_flags.store(Mixer().m_flags.load() | SOUND_MIXER_SOUND_ENABLED);
    Mixer().UpdatePlayingSounds();
    // With the flag back the tidy-up drops the orphaned entry, and the keeper alone remains.
    EXPECT_EQ(Mixer().GetPlayingCount(), 1);
}

TEST_F(SoundObjectTest, TurningSoundEffectsOffStopsEverything)
{
    StartMixer();
    Mixer().SetChannelMode(5, CSoundObject::ModeQueue);
    CSoundObject plain;
    Prepare(plain);
    CSoundObject looping;
    Prepare(looping);
    looping.SetLooping(1);
    CSoundObject parked;
    Prepare(parked, "TONE", AreaB());
    parked.SetLooping(1);
    CSoundObject head;
    CSoundObject queued;
    for (CSoundObject* p : {&head, &queued}) {
        p->SetResRef(CResourceName("BLIP"));
        p->SetChannel(5, nullptr);
    }
    // Area B has to be current for the Play of its sound to be accepted. The change back to A then
    // parks it, so the test holds a sound in each state at once: playing, looping, parked, heading
    // a queue and waiting in one.
    Mixer().SetCurrentArea(AreaB());
    ASSERT_TRUE(parked.Play(FALSE));
    Mixer().SetCurrentArea(AreaA());
    ASSERT_TRUE(Mixer().IsParked(&parked));
    ASSERT_TRUE(plain.Play(FALSE));
    ASSERT_TRUE(looping.Play(FALSE));
    ASSERT_TRUE(head.Play(FALSE));
    ASSERT_TRUE(queued.Play(FALSE));

    Mixer().EnableSound(FALSE);
    for (CSoundObject* p : {&plain, &looping, &parked, &head, &queued})
        EXPECT_FALSE(p->IsPlaying());
    // The registrations go together with the buffers. If one stayed, the sound would come back by
    // itself when effects are turned on again below.
    EXPECT_FALSE(Mixer().IsLooping(&looping));
    EXPECT_FALSE(Mixer().IsParked(&parked));
    EXPECT_TRUE(Mixer().GetChannel(5)->m_queue.IsEmpty());
    EXPECT_FALSE(plain.Play(FALSE));

    // Turning them on again starts nothing by itself.
    Mixer().EnableSound(TRUE);
    Mixer().UpdatePlayingSounds();
    EXPECT_FALSE(looping.IsPlaying());
    EXPECT_FALSE(parked.IsPlaying());
}

// ---- The reverb buffer path -------------------------------------------------------

TEST_F(SoundObjectTest, WithoutPlatformReverbEveryBufferIsPlain)
{
    StartMixer();
    EXPECT_EQ(Mixer().m_reverbFlags, 0u);
    // The frame says yes to reverb for this channel, so the mixer's own flags of 0 are the one
    // thing that leads to a plain buffer.
    m_frame.m_reverbEnabled = TRUE;
    m_frame.m_reverbChannel = 1;
    CSoundObject sound;
    Prepare(sound);
    ASSERT_TRUE(sound.PlayAt(1512, 1000, 0, FALSE));
    DSBCAPS caps = {};
    // DirectSound requires the structure's size to be filled in before GetCaps.
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(sound.m_pBuffer->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwFlags & (DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN), DSBCAPS_CTRLPAN);
    EXPECT_FALSE(sound.m_3dPositioned);
    // The frame is not even asked for a mix when the platform has no reverb.
    EXPECT_TRUE(m_frame.m_mixQueries.empty());
    EXPECT_EQ(Volume(sound), -1500);
}

TEST_F(SoundObjectTest, WithListenerReverbANonThreeDBufferFallsBackToPlain)
{
    // The reverb flags say yes, but the platform's 3D buffer has no 3D
    // interface: a positional sound keeps its distance attenuation in the 3D
    // buffer, an unpositioned one cannot be head-relative and falls back to a
    // plain buffer.
    StartMixer();
    // Set by hand after the start, since the probe on this platform found nothing and left 0.
    Mixer().m_reverbFlags = SOUND_REVERB_LISTENER;
    Mixer().m_environment = 4;
    m_frame.m_reverbEnabled = TRUE;
    m_frame.m_reverbChannel = 1;
    m_frame.m_mix = 0.5f;

    CSoundObject positional;
    Prepare(positional);
    ASSERT_TRUE(positional.PlayAt(1512, 1000, 0, FALSE));
    DSBCAPS caps = {};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(positional.m_pBuffer->GetCaps(&caps), DS_OK);
    EXPECT_NE(caps.dwFlags & DSBCAPS_CTRL3D, 0u);
    EXPECT_FALSE(positional.m_3dPositioned);
    // Without a 3D interface DirectSound cannot place the sound, so the distance volume of 50 is
    // still applied: (50 - 100) x 30.
    EXPECT_EQ(Volume(positional), -1500);
    ASSERT_EQ(m_frame.m_mixQueries.size(), 1u);
    EXPECT_EQ(m_frame.m_mixQueries[0], std::make_pair(1, 4));

    CSoundObject centred;
    Prepare(centred);
    ASSERT_TRUE(centred.Play(FALSE));
    ASSERT_EQ(centred.m_pBuffer->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwFlags & (DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN), DSBCAPS_CTRLPAN);

    // The game's option off, or a channel without reverb: plain at once.
    m_frame.m_reverbEnabled = FALSE;
    CSoundObject optionOff;
    Prepare(optionOff);
    ASSERT_TRUE(optionOff.PlayAt(1512, 1000, 0, FALSE));
    ASSERT_EQ(optionOff.m_pBuffer->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwFlags & DSBCAPS_CTRL3D, 0u);
    // One question came from the positional sound and one from the centred sound before it fell
    // back. The sound with the option off added none.
    EXPECT_EQ(m_frame.m_mixQueries.size(), 2u);
}

// A device that offers 3D buffers with property sets: its buffers are the
// platform's, wrapped so that they also answer for the 3D buffer interface
// and the property-set interface, which record what they are told.
class Recorded3D : public IDirectSound3DBuffer {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    // Does not delete: a single object is a member of the device and is shared by all wrapped
    // buffers. The test expects the count to be back at 1 in the end.
    ULONG Release() override { return static_cast<ULONG>(--m_refs); }
    HRESULT GetMode(LPDWORD mode) override
    {
        *mode = m_mode;
        return DS_OK;
    }
    HRESULT SetMode(DWORD mode, DWORD) override
    {
        m_mode = mode;
        return DS_OK;
    }
    HRESULT GetMinDistance(D3DVALUE* d) override
    {
        *d = m_minDistance;
        return DS_OK;
    }
    HRESULT SetMinDistance(D3DVALUE d, DWORD) override
    {
        m_minDistance = d;
        return DS_OK;
    }
    HRESULT GetMaxDistance(D3DVALUE* d) override
    {
        *d = 0.0f;
        return DS_OK;
    }
    HRESULT SetMaxDistance(D3DVALUE, DWORD) override { return DS_OK; }
    HRESULT SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD) override
    {
        m_x = x;
        m_y = y;
        m_z = z;
        return DS_OK;
    }
    int m_refs = 1;
    DWORD m_mode = DS3DMODE_NORMAL;
    // The position starts at -1, which no coordinate in the test uses, so a missing SetPosition
    // call would be noticed.
    float m_minDistance = 0.0f, m_x = -1.0f, m_y = -1.0f, m_z = -1.0f;
};

class RecordedMix : public IKsPropertySet {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG Release() override { return static_cast<ULONG>(--m_refs); }
    HRESULT Get(REFGUID, ULONG, LPVOID, ULONG, LPVOID, ULONG, ULONG*) override { return E_FAIL; }
    HRESULT Set(REFGUID, ULONG id, LPVOID, ULONG, LPVOID data, ULONG length) override
    {
        if (id == DSPROPERTY_EAXBUFFER_REVERBMIX && length == 4)
            std::memcpy(&m_mix, data, 4);
        ++m_sets;
        return S_OK;
    }
    // Support questions get no answer, so a probe would find no reverb here; the test that uses
    // this class sets the flags itself.
    HRESULT QuerySupport(REFGUID, ULONG, ULONG*) override { return E_NOTIMPL; }
    int m_refs = 1;
    int m_sets = 0;
    // Lies outside what the clamp can produce, so the value shows whether a mix has arrived.
    float m_mix = -5.0f;
};

class WrappedBuffer : public IDirectSoundBuffer {
public:
    // Takes over the reference the caller holds on the real buffer without adding one; Release
    // gives it back. The two recorders are borrowed and have to outlive the wrapper.
    WrappedBuffer(LPDIRECTSOUNDBUFFER pReal, Recorded3D* p3d, RecordedMix* pMix) : m_pReal(pReal), m_p3d(p3d), m_pMix(pMix)
    {
    }
    // Answers the 3D and the property-set interface from the recorders and adds a reference for
    // each, then leaves other ids to the real buffer.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (std::memcmp(&riid, &IID_IDirectSound3DBuffer, sizeof(GUID)) == 0) {
            m_p3d->AddRef();
            *object = static_cast<IDirectSound3DBuffer*>(m_p3d);
            return S_OK;
        }
        if (std::memcmp(&riid, &IID_IKsPropertySet, sizeof(GUID)) == 0) {
            m_pMix->AddRef();
            *object = static_cast<IKsPropertySet*>(m_pMix);
            return S_OK;
        }
        return m_pReal->QueryInterface(riid, object);
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG Release() override
    {
        // The last release gives up the real buffer before the wrapper deletes itself, so a
        // wrapper must be made with new and not be touched after its last Release.
        if (--m_refs > 0)
            return static_cast<ULONG>(m_refs);
        m_pReal->Release();
        delete this;
        return 0;
    }
    HRESULT GetCaps(LPDSBCAPS caps) override { return m_pReal->GetCaps(caps); }
    HRESULT GetCurrentPosition(LPDWORD p, LPDWORD w) override { return m_pReal->GetCurrentPosition(p, w); }
    HRESULT GetFormat(LPWAVEFORMATEX f, DWORD n, LPDWORD w) override { return m_pReal->GetFormat(f, n, w); }
    HRESULT GetVolume(LPLONG v) override { return m_pReal->GetVolume(v); }
    HRESULT GetPan(LPLONG v) override { return m_pReal->GetPan(v); }
    HRESULT GetFrequency(LPDWORD v) override { return m_pReal->GetFrequency(v); }
    HRESULT GetStatus(LPDWORD v) override { return m_pReal->GetStatus(v); }
    HRESULT Initialize(IDirectSound* d, LPCDSBUFFERDESC desc) override { return m_pReal->Initialize(d, desc); }
    HRESULT Lock(DWORD o, DWORD b, LPVOID* a1, LPDWORD b1, LPVOID* a2, LPDWORD b2, DWORD f) override
    {
        return m_pReal->Lock(o, b, a1, b1, a2, b2, f);
    }
    HRESULT Play(DWORD r, DWORD p, DWORD f) override { return m_pReal->Play(r, p, f); }
    HRESULT SetCurrentPosition(DWORD p) override { return m_pReal->SetCurrentPosition(p); }
    HRESULT SetFormat(LPCWAVEFORMATEX f) override { return m_pReal->SetFormat(f); }
    HRESULT SetVolume(LONG v) override { return m_pReal->SetVolume(v); }
    HRESULT SetPan(LONG v) override { return m_pReal->SetPan(v); }
    HRESULT SetFrequency(DWORD v) override { return m_pReal->SetFrequency(v); }
    HRESULT Stop() override { return m_pReal->Stop(); }
    HRESULT Unlock(LPVOID a1, DWORD b1, LPVOID a2, DWORD b2) override { return m_pReal->Unlock(a1, b1, a2, b2); }
    HRESULT Restore() override { return m_pReal->Restore(); }

    LPDIRECTSOUNDBUFFER m_pReal;
    Recorded3D* m_p3d;
    RecordedMix* m_pMix;
    int m_refs = 1;
};

class ThreeDDevice : public IDirectSound {
public:
    explicit ThreeDDevice(LPDIRECTSOUND pReal) : m_pReal(pReal) {}
    HRESULT QueryInterface(REFIID riid, void** object) override { return m_pReal->QueryInterface(riid, object); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) override
    {
        // Recorded before the real device is asked, so requests that fail are listed too.
        m_flags.push_back(desc->dwFlags);
        HRESULT hr = m_pReal->CreateSoundBuffer(desc, buffer, outer);
        // Just buffers created with 3D control are wrapped; others stay the platform's own, and
        // with them the mixer sees no 3D interface. A failed creation has no buffer to wrap.
        if (hr == DS_OK && (desc->dwFlags & DSBCAPS_CTRL3D) != 0)
            *buffer = new WrappedBuffer(*buffer, &m_3d, &m_mix);
        return hr;
    }
    HRESULT GetCaps(LPDSCAPS caps) override { return m_pReal->GetCaps(caps); }
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER a, LPDIRECTSOUNDBUFFER* b) override
    {
        return m_pReal->DuplicateSoundBuffer(a, b);
    }
    HRESULT SetCooperativeLevel(HWND w, DWORD l) override { return m_pReal->SetCooperativeLevel(w, l); }
    HRESULT Compact() override { return m_pReal->Compact(); }
    HRESULT GetSpeakerConfig(LPDWORD c) override { return m_pReal->GetSpeakerConfig(c); }
    HRESULT SetSpeakerConfig(DWORD c) override { return m_pReal->SetSpeakerConfig(c); }
    HRESULT Initialize(LPCGUID g) override { return m_pReal->Initialize(g); }

    LPDIRECTSOUND m_pReal;
    Recorded3D m_3d;
    RecordedMix m_mix;
    std::vector<DWORD> m_flags;
};

TEST_F(SoundObjectTest, ReverbBuffersArePlacedInThreeDAndGetTheChannelsMix)
{
    StartMixer();
    ThreeDDevice device(Mixer().m_pDirectSound);
    // From here on each buffer is created through the wrapper, which passes the work on to the
    // mixer's real device.
    Mixer().m_pDirectSound = &device;
    Mixer().m_reverbFlags = SOUND_REVERB_LISTENER | SOUND_REVERB_BUFFER_MIX;
    // Two sets of flags are needed: the mixer's choose the kind of buffer, and those of its reverb
    // object let SetBufferMix through.
    Mixer().m_reverb.m_flags = CEaxReverb::ListenerReverb | CEaxReverb::BufferMix;
    Mixer().m_environment = 2;
    m_frame.m_reverbEnabled = TRUE;
    m_frame.m_reverbChannel = 1;
    m_frame.m_mix = 1.7f;
    {
        CSoundObject positional;
        Prepare(positional);
        ASSERT_TRUE(positional.PlayAt(1512, 1000, 7, FALSE));
        ASSERT_EQ(device.m_flags.size(), 1u);
        // 0x80 is volume, 0x20 frequency and 0x10 3D control. Pan control, 0x40, is absent because
        // DirectSound does not allow it together with 3D control.
        EXPECT_EQ(device.m_flags[0], 0xB0u);
        EXPECT_TRUE(positional.m_3dPositioned);
        EXPECT_TRUE(positional.IsPlaying());
        EXPECT_EQ(device.m_3d.m_minDistance, 128.0f);
        EXPECT_EQ(device.m_3d.m_x, 1512.0f);
        EXPECT_EQ(device.m_3d.m_y, 1000.0f);
        EXPECT_EQ(device.m_3d.m_z, 7.0f);
        EXPECT_EQ(Volume(positional), 0); // DirectSound places it: no distance factor
        EXPECT_EQ(Frequency(positional), 22000u);
        // The frame's answer of 1.7 is clamped to 1 on its way to the buffer.
        EXPECT_EQ(device.m_mix.m_mix, 1.0f);
        EXPECT_EQ(m_frame.m_mixQueries.back(), std::make_pair(1, 2));

        // A 3D-placed sound moves its 3D buffer and nothing else.
        positional.SetPosition(1800, 900, 0);
        EXPECT_EQ(device.m_3d.m_x, 1800.0f);
        EXPECT_EQ(device.m_3d.m_y, 900.0f);
        // The horizontal distance to the listener has changed, but the volume has not: distance is
        // left to the 3D buffer.
        EXPECT_EQ(Volume(positional), 0);

        CSoundObject centred;
        Prepare(centred);
        m_frame.m_mix = -0.5f;
        ASSERT_TRUE(centred.Play(FALSE));
        // An unpositioned sound is placed relative to the listener's head, so it stays centred
        // wherever the listener goes. This works here because the wrapped buffer has the 3D
        // interface that the platform's own lacks.
        EXPECT_EQ(device.m_3d.m_mode, DS3DMODE_HEADRELATIVE);
        EXPECT_FALSE(centred.m_3dPositioned);
        EXPECT_EQ(device.m_mix.m_mix, 0.0f);
    }
    // Both sounds are gone by now, and the tidy-up drops any entries that remain. The counts below
    // then show that the interfaces fetched from the wrapped buffers were released.
    Mixer().UpdatePlayingSounds();
    EXPECT_EQ(device.m_3d.m_refs, 1);
    EXPECT_EQ(device.m_mix.m_refs, 1);
    // The real device must be back before TearDown shuts the mixer down: the wrapper is a local
    // object and no longer exists by then.
    Mixer().m_pDirectSound = device.m_pReal;
}

TEST_F(SoundObjectTest, FillBufferWithoutBufferIsAFailedAssertion)
{
    CSoundObject sound;
    // The call runs in a child process, so the failed assertion ends that process with code 3 and
    // the test run goes on.
    EXPECT_EXIT(sound.FillBuffer(), ::testing::ExitedWithCode(3), "");
}

} // namespace
