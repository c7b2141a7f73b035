// The mixer's channels, playing-buffer entries and lists through the
// platform's DirectSound: device start-up, priorities and the voice limit,
// eviction, area parking, fire-and-forget entries, channel stops, sound
// effects switched off, and the lists used from two threads at once.
// Sounds here are sound objects given a started buffer by hand, so the lists
// are exercised without the resource manager.

#include "sound/DkSound.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The pointers serve only as distinct identities for the area comparisons; no CGameArea exists
// behind them, so nothing may be read through them. n must be 0 to 3.
CGameArea* Area(int n)
{
    // Static storage keeps the addresses fixed, so Area(0) in one call equals Area(0) in a later
    // one.
    static char areas[4];
    return reinterpret_cast<CGameArea*>(&areas[n]);
}

// Runs each test against a started mixer. The fixture owns the sound objects, while the mixer gets
// plain pointers to them.
class AudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hold is taken before StartUp and released after ShutDown, so that playback advances
        // through the tests' own MixFrames calls and not with elapsed time.
        platform::HoldAudioCallback(true);
        m_mixer.StartUp(nullptr, 12, 21);
        ASSERT_TRUE(m_mixer.IsAvailable());
        ASSERT_EQ(g_pSoundMixer.load(), &m_mixer);
    }

    void TearDown() override
    {
        // The sounds are destroyed while the mixer is still up, because its lists may still point
        // to them.
        m_sounds.clear();
        m_mixer.ShutDown();
        platform::HoldAudioCallback(false);
    }

    // Gives the caller a stopped buffer of 16-bit mono at 22050 Hz. The default 4410 bytes are
    // 2205 frames, a tenth of a second. A failed creation is recorded by EXPECT_EQ, since
    // ASSERT_EQ cannot be used in a function that returns a value.
    LPDIRECTSOUNDBUFFER MakeBuffer(DWORD bytes = 4410)
    {
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = 22050;
        format.wBitsPerSample = 16;
        // One channel of 16 bits makes 2 bytes a frame, and 22050 frames of 2 bytes make the 44100
        // bytes a second below. The fields must agree with each other.
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = 44100;
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof(desc);
        // DirectSound refuses frequency, pan and volume changes on a buffer created without the
        // matching control flag.
        desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &format;
        LPDIRECTSOUNDBUFFER buffer = nullptr;
        EXPECT_EQ(m_mixer.m_pDirectSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        return buffer;
    }

    // A sound object playing a started buffer, entered at the head of the
    // playing list (as a successful Start does).
    CSoundObject* Playing(int priority, int channel = 0, BOOL looping = FALSE, CGameArea* area = nullptr)
    {
        auto sound = std::make_unique<CSoundObject>();
        sound->m_priority = priority;
        sound->m_channel = channel;
        sound->m_looping = looping;
        sound->m_pArea = area;
        sound->m_pBuffer = MakeBuffer();
        EXPECT_EQ(sound->m_pBuffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0), DS_OK);
        if (looping)
            m_mixer.RegisterLoopingSound(sound.get());
        // The entry is added without asking CanPlay first, so a test can fill the list beyond the
        // voice limit.
        m_mixer.AddPlayingSound(sound.get());
        m_sounds.push_back(std::move(sound));
        // Growing the vector moves the owning pointers but not the sounds, so pointers returned
        // earlier stay valid until m_sounds is cleared.
        return m_sounds.back().get();
    }

    // Mixes enough frames to end every one-shot buffer of MakeBuffer.
    static void PlayOneSecond()
    {
        // Two samples for each of the 22050 frames, left and right.
        std::vector<int16_t> out(2 * 22050);
        platform::MixFrames(out.data(), 22050);
    }

    // Declared before m_sounds, so the mixer is destroyed after the sounds even without the
    // explicit clear.
    CAudioMixer m_mixer;
    std::vector<std::unique_ptr<CSoundObject>> m_sounds;
};

TEST(CSoundChannelAndTable, ChannelSettingsAndSquareRoots)
{
    CSoundChannel channel;
    channel.SetBaseVolume(50);
    channel.SetVolume(80);
    // 80 percent of the base volume 50 is 40. The out-of-range calls that follow must leave
    // volume, base volume and mode as they were.
    EXPECT_EQ(channel.GetVolume(), 40);
    channel.SetVolume(101);
    channel.SetBaseVolume(-1);
    channel.SetMode(4);
    EXPECT_EQ(channel.GetVolume(), 40);
    EXPECT_EQ(channel.GetBaseVolume(), 50);
    EXPECT_EQ(channel.GetMode(), 0);

    CAudioMixer mixer;
    // Roots are rounded down: 2499 gives 49, because 50 * 50 is already 2500. The last index
    // checked is 10000, with root 100.
    const int table[][2] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {2499, 49}, {2500, 50}, {9999, 99}, {10000, 100}};
    for (const auto& c : table)
        EXPECT_EQ(g_soundSqrtTable[c[0]], c[1]) << c[0];
}

TEST_F(AudioMixerTest, StartUpMakesOneChannelMoreAndShutDownReleasesEverything)
{
    // The count stays at the 21 requested although index 21 is valid too: channels 0 to 21 exist,
    // and indexes outside that range give null.
    EXPECT_EQ(m_mixer.GetChannelCount(), 21);
    EXPECT_NE(m_mixer.GetChannel(21), nullptr);
    EXPECT_EQ(m_mixer.GetChannel(22), nullptr);
    EXPECT_EQ(m_mixer.GetChannel(-1), nullptr);
    EXPECT_EQ(m_mixer.GetPanWidth(), 1);
    EXPECT_EQ(m_mixer.GetVoiceLimit(), 12);
    EXPECT_TRUE(m_mixer.IsMusicStarted());
    EXPECT_FALSE(m_mixer.m_bCdAvailable);
    // Channel 0 cannot be given a mode through the mixer; bad modes become 0.
    m_mixer.SetChannelMode(0, 3);
    m_mixer.SetChannelMode(5, 7);
    m_mixer.SetChannelMode(6, 1);
    EXPECT_EQ(m_mixer.GetChannelMode(0), 0);
    EXPECT_EQ(m_mixer.GetChannelMode(5), 0);
    EXPECT_EQ(m_mixer.GetChannelMode(6), 1);
    EXPECT_EQ(m_mixer.GetChannelMode(40), 0);

    // Leaves ShutDown one parked looping sound and one playing sound, so both lists have something
    // to empty.
    CSoundObject* looping = Playing(100, 2, TRUE, Area(0));
    m_mixer.SetCurrentArea(Area(1));
    ASSERT_TRUE(m_mixer.IsParked(looping));
    Playing(100);
    m_mixer.ShutDown();
    EXPECT_FALSE(m_mixer.IsAvailable());
    EXPECT_EQ(m_mixer.GetPlayingCount(), 0);
    EXPECT_FALSE(m_mixer.IsParked(looping));
    EXPECT_EQ(looping->m_pBuffer, nullptr);
    EXPECT_EQ(m_mixer.GetChannel(0), nullptr);
    EXPECT_FALSE(m_mixer.IsMusicStarted());
    // Unavailable: nothing enters the playing list.
    CSoundObject sound;
    m_mixer.AddPlayingSound(&sound);
    EXPECT_EQ(m_mixer.GetPlayingCount(), 0);
}

TEST_F(AudioMixerTest, VoiceLimitEvictsOnlyAStrictlyLowerPriority)
{
    std::vector<CSoundObject*> sounds;
    // Fills all 12 voices, with the fifth sound as the single one of priority 100.
    for (int i = 0; i < 12; ++i)
        sounds.push_back(Playing(i == 4 ? 100 : 500));
    EXPECT_FALSE(m_mixer.CanPlay(50));
    EXPECT_EQ(m_mixer.GetPlayingCount(), 12);
    EXPECT_FALSE(m_mixer.CanPlay(100));
    // CanPlay does more than answer: it evicts the victim at once to free a voice, so the count
    // falls to 11 before any new sound is added.
    EXPECT_TRUE(m_mixer.CanPlay(1500));
    EXPECT_EQ(m_mixer.GetPlayingCount(), 11);
    EXPECT_FALSE(m_mixer.HasPlayingEntry(sounds[4]));
    EXPECT_EQ(sounds[4]->m_pBuffer, nullptr);

    // All of 500: an equal priority is refused; among equals the newest goes.
    Playing(500);
    EXPECT_FALSE(m_mixer.CanPlay(500));
    // This makes 13 entries; with the limit raised to 13 the list is exactly full again, and 501
    // needs just one eviction.
    CSoundObject* newest = Playing(500);
    m_mixer.SetVoiceLimit(13);
    EXPECT_TRUE(m_mixer.CanPlay(501));
    EXPECT_FALSE(m_mixer.HasPlayingEntry(newest));
    EXPECT_TRUE(m_mixer.HasPlayingEntry(sounds[0]));

    // Finished entries make room by themselves.
    PlayOneSecond();
    // No UpdatePlayingSounds call comes before this: CanPlay itself clears the finished entries,
    // so even priority 0 gets a voice.
    EXPECT_TRUE(m_mixer.CanPlay(0));
    EXPECT_EQ(m_mixer.GetPlayingCount(), 0);
}

TEST_F(AudioMixerTest, LoweringTheLimitDropsTheNewestAndParksLoopingSounds)
{
    CSoundObject* oldest = Playing(100);
    Playing(100);
    CSoundObject* loop = Playing(100, 0, TRUE);
    CSoundObject* newest = Playing(100);
    // Two of the four entries must go, taken from the head of the list: the newest is dropped and
    // the looping one is parked. Parking keeps its looping registration.
    m_mixer.SetVoiceLimit(2);
    EXPECT_EQ(m_mixer.GetPlayingCount(), 2);
    EXPECT_FALSE(m_mixer.HasPlayingEntry(newest));
    EXPECT_FALSE(m_mixer.HasPlayingEntry(loop));
    EXPECT_TRUE(m_mixer.IsParked(loop));
    EXPECT_TRUE(m_mixer.IsLooping(loop));
    EXPECT_TRUE(m_mixer.HasPlayingEntry(oldest));
    // The limit has a floor of 1, so a request for 0 still leaves one voice.
    m_mixer.SetVoiceLimit(0);
    EXPECT_EQ(m_mixer.GetVoiceLimit(), 1);
}

TEST_F(AudioMixerTest, AnotherAreaParksLoopingSoundsAndDropsTheOthers)
{
    CSoundObject* ambient = Playing(100, 1, TRUE, Area(0));
    CSoundObject* shout = Playing(100, 1, FALSE, Area(0));
    CSoundObject* screen = Playing(100, 1, FALSE, nullptr);
    m_mixer.SetCurrentArea(Area(0));
    EXPECT_EQ(m_mixer.GetPlayingCount(), 3);

    m_mixer.SetCurrentArea(Area(1));
    EXPECT_TRUE(m_mixer.IsParked(ambient));
    EXPECT_EQ(ambient->m_pBuffer, nullptr);
    EXPECT_FALSE(m_mixer.HasPlayingEntry(ambient));
    EXPECT_FALSE(m_mixer.HasPlayingEntry(shout));
    EXPECT_FALSE(m_mixer.IsParked(shout));
    // A sound of no area keeps playing.
    EXPECT_TRUE(m_mixer.HasPlayingEntry(screen));
    // The deactivation marker matches no area.
    m_mixer.SetCurrentArea(CAudioMixer::NoAreaMarker());
    EXPECT_TRUE(m_mixer.IsParked(ambient));
    EXPECT_TRUE(m_mixer.HasPlayingEntry(screen));
    // Back in its area the parked sound is offered a restart; this one has
    // no resource to start from, so it waits in the parked list.
    m_mixer.SetCurrentArea(Area(0));
    EXPECT_TRUE(m_mixer.IsParked(ambient));
    EXPECT_TRUE(m_mixer.IsLooping(ambient));
}

TEST_F(AudioMixerTest, DetachedEntryPlaysOnAndIsDeletedAfterItEnds)
{
    CSoundObject* sound = Playing(100, 3);
    // Kept here because DetachSound clears the sound's own pointer; the buffer passes to the
    // playing entry.
    LPDIRECTSOUNDBUFFER buffer = sound->m_pBuffer;
    m_mixer.DetachSound(sound);
    EXPECT_EQ(sound->m_pBuffer, nullptr);
    // Destroys the sound itself, so the entry must now answer for channel, priority and buffer
    // without it.
    m_sounds.clear();
    ASSERT_EQ(m_mixer.GetPlayingCount(), 1);
    CSoundVoice* voice = static_cast<CSoundVoice*>(m_mixer.m_playing.GetHead());
    EXPECT_EQ(voice->m_pSound, nullptr);
    EXPECT_EQ(voice->m_pBuffer, buffer);
    EXPECT_EQ(voice->GetChannel(), 3);
    EXPECT_EQ(voice->GetPriority(), 100);
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_TRUE(m_mixer.IsChannelBusy(3));
    m_mixer.UpdatePlayingSounds();
    EXPECT_EQ(m_mixer.GetPlayingCount(), 1);
    PlayOneSecond();
    m_mixer.UpdatePlayingSounds();
    EXPECT_EQ(m_mixer.GetPlayingCount(), 0);
}

TEST_F(AudioMixerTest, StopChannelStopsOnlyThatChannel)
{
    CSoundObject* a = Playing(100, 6);
    // The looping sound must also lose its looping registration.
    CSoundObject* b = Playing(100, 6, TRUE);
    CSoundObject* c = Playing(100, 7);
    m_mixer.StopChannel(6);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_FALSE(m_mixer.IsLooping(b));
    EXPECT_TRUE(c->IsPlaying());
    EXPECT_FALSE(m_mixer.IsChannelBusy(6));
    EXPECT_TRUE(m_mixer.IsChannelBusy(7));
}

TEST_F(AudioMixerTest, SoundEffectsOffStopsPlayingQueuedParkedAndLoopingSounds)
{
    m_mixer.GetChannel(5)->SetMode(SOUND_CHANNEL_QUEUE);
    CSoundObject* queuedHead = Playing(100, 5);
    CSoundObject queuedNext;
    // The queue is filled by hand. queuedNext lives on the stack and has no buffer; it must be out
    // of the queue before the test returns, which EnableSound(FALSE) brings about.
    m_mixer.GetChannel(5)->m_queue.AddTail(queuedHead);
    m_mixer.GetChannel(5)->m_queue.AddTail(&queuedNext);
    CSoundObject* plain = Playing(100, 1);
    CSoundObject* parked = Playing(100, 2, TRUE, Area(0));
    // Done before the next looping sound is made. The two sounds already playing have no area, so
    // only the one in Area(0) is parked.
    m_mixer.SetCurrentArea(Area(1));
    ASSERT_TRUE(m_mixer.IsParked(parked));
    CSoundObject* looping = Playing(100, 2, TRUE);

    // In the three calls of this test the result equals the state before the call: TRUE here, then
    // FALSE twice.
    EXPECT_TRUE(m_mixer.EnableSound(FALSE));
    EXPECT_FALSE(m_mixer.IsSoundEnabled());
    EXPECT_FALSE(queuedHead->IsPlaying());
    EXPECT_FALSE(plain->IsPlaying());
    EXPECT_FALSE(looping->IsPlaying());
    EXPECT_TRUE(m_mixer.GetChannel(5)->m_queue.IsEmpty());
    EXPECT_FALSE(m_mixer.IsParked(parked));
    EXPECT_FALSE(m_mixer.IsLooping(parked));
    EXPECT_FALSE(m_mixer.IsLooping(looping));
    EXPECT_FALSE(m_mixer.CanPlay(INT32_MAX));
    EXPECT_FALSE(m_mixer.HasPlayingEntry(plain));
    // The state it already has: answered as requested.
    EXPECT_FALSE(m_mixer.EnableSound(FALSE));
    // On again starts nothing.
    EXPECT_FALSE(m_mixer.EnableSound(TRUE));
    EXPECT_FALSE(looping->IsPlaying());
    EXPECT_FALSE(parked->IsPlaying());
}

TEST_F(AudioMixerTest, ListenerAndChannelVolume)
{
    int x = 0, y = 0, z = 0;
    m_mixer.GetListenPosition(&x, &y, &z);
    EXPECT_LT(x, 0);
    m_mixer.SetListenPosition(10, 20, 30);
    m_mixer.GetListenPosition(&x, &y, &z);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(z, 30);
    // The mixer clamps, 150 to 100 and -5 to 0, whereas CSoundChannel::SetVolume ignores a value
    // out of range.
    m_mixer.SetChannelVolume(4, 150);
    EXPECT_EQ(m_mixer.GetChannelVolume(4), 100);
    m_mixer.SetChannelVolume(4, -5);
    EXPECT_EQ(m_mixer.GetChannelVolume(4), 0);
    EXPECT_EQ(m_mixer.GetChannelVolume(99), 0);
    EXPECT_EQ(m_mixer.FindPlayingSound(nullptr), nullptr);
    CSoundObject* sound = Playing(5);
    // Null matches any playing sound, so it finds this one, while the same call on the empty list
    // above gave null.
    EXPECT_EQ(m_mixer.FindPlayingSound(nullptr), sound);
    EXPECT_EQ(m_mixer.FindPlayingSound(sound), sound);
}

// The lists are shared by the tick thread and the main thread; the mixer's
// lock keeps their walks whole. Run under the address sanitizer, a walk over
// an entry deleted by the other thread fails here.
TEST_F(AudioMixerTest, ListsSurviveTwoThreads)
{
    std::vector<CSoundObject*> sounds;
    // Starts with 24 entries against a limit of 12. Every third sound loops and every second
    // belongs to Area(0), so the area changes below both park and drop entries.
    for (int i = 0; i < 24; ++i)
        sounds.push_back(Playing(100 + i, i % 20, i % 3 == 0, i % 2 == 0 ? Area(0) : nullptr));

    std::thread tick([&] {
        for (int i = 0; i < 2000; ++i) {
            m_mixer.SetCurrentArea(i % 2 == 0 ? Area(0) : Area(1));
            m_mixer.UpdatePlayingSounds();
            m_mixer.RefreshPositionalSounds();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        CSoundObject* sound = sounds[static_cast<size_t>(i) % sounds.size()];
        // Held for the rest of the pass, so the tick thread cannot evict, park or drop the sound
        // between the check, the buffer set-up and the adding.
        MixerLock lock(&m_mixer);
        // HasPlayingEntry comes first: it prevents a second entry for the sound, and CanPlay may
        // evict another one, so it is asked only when a voice is needed.
        if (!m_mixer.HasPlayingEntry(sound) && m_mixer.CanPlay(sound->m_priority)) {
            // Eviction and parking clear the buffer pointer, so a sound coming back needs a new,
            // started buffer.
            if (sound->m_pBuffer == nullptr) {
                sound->m_pBuffer = MakeBuffer();
                sound->m_pBuffer->Play(0, 0, sound->m_looping ? DSBPLAY_LOOPING : 0);
            }
            // Taken off the parked list before it is added, so that it is not in both lists at
            // once.
            m_mixer.Unpark(sound);
            m_mixer.AddPlayingSound(sound);
        }
        m_mixer.IsChannelBusy(i % 20);
    }
    // The tick thread uses the mixer and the test's locals by reference, so it must end before the
    // final count and before they are destroyed.
    tick.join();
    EXPECT_LE(m_mixer.GetPlayingCount(), 12);
}

} // namespace
