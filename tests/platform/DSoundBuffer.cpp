// The DirectSound device and buffer interfaces: creation checks, locking,
// controls, loss and restore, interfaces offered.
#include "DSoundFixture.h"

#include "backend/TestHooks.h"

namespace {

// The buffer holds 1000 bytes, so a lock of 400 from byte 800 covers 800 to 999 and then wraps to
// 0 to 199, which gives two regions of 200 bytes or 100 frames each. Different values go into the
// two regions so that the mix shows which one is being heard.
TEST_F(DSoundTest, LockAcrossTheEndGivesTwoRegionsWhoseWritesAreHeard)
{
    // 500 frames of 16-bit mono; lock 400 bytes from byte 800.
    IDirectSoundBuffer* b = MakeBuffer(1, 16, 22050, 1000);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    ASSERT_EQ(b->Lock(800, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(n2, 200u);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    std::vector<int16_t> tail(100, 1111);
    std::vector<int16_t> head(100, -2222);
    std::memcpy(p1, tail.data(), n1);
    std::memcpy(p2, head.data(), n2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

    // Positions are in bytes, so 800 is frame 400. Buffer and output both run at 22050 Hz, so each
    // output frame takes one source frame: output frames 0 to 99 come from the tail and 100 to 199
    // from the start.
    ASSERT_EQ(b->SetCurrentPosition(800), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    auto out = Mix(200);
    EXPECT_EQ(out[0], 1111);
    EXPECT_EQ(out[2 * 99], 1111);
    EXPECT_EQ(out[2 * 100], -2222) << "the second region is the start of the buffer";
    EXPECT_EQ(out[2 * 199 + 1], -2222);
    // Frame 400 plus 200 mixed frames is 600, which wraps at 500 to frame 100, or byte 200.
    EXPECT_EQ(PlayCursor(b), 200u);
}

// The rows share one stopped buffer of 1000 bytes. DSBLOCK_ENTIREBUFFER ignores the byte count but
// keeps the offset, so from 400 it gives 600 bytes and then the first 400. DSBLOCK_FROMWRITECURSOR
// ignores the offset: the 900 in its row would wrap, yet one region of 200 comes back because the
// write cursor rests at 0. Without a second pointer the lock is cut at the end of the buffer.
TEST_F(DSoundTest, LockRegionsByFlagsAndRange)
{
    IDirectSoundBuffer* b = MakeBuffer(1, 16, 22050, 1000);
    struct Case {
        const char* name;
        DWORD offset;
        DWORD bytes;
        DWORD flags;
        bool second;   // pass a second pointer
        HRESULT hr;
        DWORD n1;
        DWORD n2;
    };
    const Case cases[] = {
        {"inside", 100, 300, 0, true, DS_OK, 300, 0},
        {"to_the_end", 600, 400, 0, true, DS_OK, 400, 0},
        {"across_without_second_pointer", 800, 400, 0, false, DS_OK, 200, 0},
        {"entire_buffer", 0, 0, DSBLOCK_ENTIREBUFFER, true, DS_OK, 1000, 0},
        {"entire_from_offset", 400, 0, DSBLOCK_ENTIREBUFFER, true, DS_OK, 600, 400},
        {"from_write_cursor_stopped", 900, 200, DSBLOCK_FROMWRITECURSOR, true, DS_OK, 200, 0},
        {"zero_bytes", 0, 0, 0, true, DSERR_INVALIDPARAM, 0, 0},
        {"more_than_the_buffer", 0, 1002, 0, true, DSERR_INVALIDPARAM, 0, 0},
        {"offset_past_the_end", 1000, 2, 0, true, DSERR_INVALIDPARAM, 0, 0},
    };
    for (const Case& c : cases) {
        void* p1 = nullptr;
        // The pointer 1 and the counts of 77 are markers. A refused Lock must clear both counts
        // and the second pointer, and so must a lock that needs no second region clear the second
        // pair.
        void* p2 = reinterpret_cast<void*>(1);
        DWORD n1 = 77;
        DWORD n2 = 77;
        HRESULT hr = b->Lock(c.offset, c.bytes, &p1, &n1, c.second ? &p2 : nullptr, c.second ? &n2 : nullptr,
                             c.flags);
        EXPECT_EQ(hr, c.hr) << c.name;
        EXPECT_EQ(n1, c.n1) << c.name;
        if (c.second) {
            EXPECT_EQ(n2, c.n2) << c.name;
            EXPECT_EQ(p2 != nullptr, c.n2 > 0) << c.name;
        }
        if (SUCCEEDED(hr)) {
            // Each granted lock is given back before the next row uses the same buffer. The second
            // region is passed only when there was one.
            EXPECT_EQ(b->Unlock(p1, n1, c.second && n2 > 0 ? p2 : nullptr, c.second ? n2 : 0), DS_OK) << c.name;
        }
    }

    // The write cursor of a playing buffer is where a FROMWRITECURSOR lock begins.
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Ten frames put the play cursor at byte 20, with the write cursor somewhere ahead of it, so
    // the size expected below is worked out from the position read back.
    Mix(10);
    DWORD play = 0;
    DWORD write = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    void* p1 = nullptr;
    DWORD n1 = 0;
    ASSERT_EQ(b->Lock(0, 1000, &p1, &n1, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR), DS_OK);
    // The lock asks for 1000 bytes from the write cursor but passes no second pointer, so it ends
    // at the end of the buffer.
    EXPECT_EQ(n1, 1000u - write);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
}

// Unlock is checked against the outstanding lock, by pointer and by size. A refused Unlock leaves
// the lock in force, which is why the correct call still succeeds after the one with 102 bytes. A
// successful one uses the lock up.
TEST_F(DSoundTest, UnlockRefusesWhatWasNotLocked)
{
    IDirectSoundBuffer* b = MakeBuffer(1, 16, 22050, 1000);
    int16_t foreign[10] = {};
    EXPECT_EQ(b->Unlock(foreign, 20, nullptr, 0), DSERR_INVALIDPARAM);

    void* p1 = nullptr;
    DWORD n1 = 0;
    ASSERT_EQ(b->Lock(0, 100, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(b->Unlock(p1, 102, nullptr, 0), DSERR_INVALIDPARAM) << "more than was locked";
    EXPECT_EQ(b->Unlock(p1, 100, nullptr, 0), DS_OK);
    EXPECT_EQ(b->Unlock(p1, 100, nullptr, 0), DSERR_INVALIDPARAM) << "a second unlock";
}

// All eight frames are changed through the locked pointer, but Unlock names only 8 bytes, or four
// 16-bit frames. Frames 0 to 3 therefore play as 9, while 4 to 7 keep the old 5. A caller has to
// pass the count it really wrote, or the rest is dropped.
TEST_F(DSoundTest, OnlyTheBytesUnlockedAreWritten)
{
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(8, 5));
    void* p1 = nullptr;
    DWORD n1 = 0;
    ASSERT_EQ(b->Lock(0, 16, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    auto* s = static_cast<int16_t*>(p1);
    EXPECT_EQ(s[7], 5) << "a lock shows the current contents";
    for (int i = 0; i < 8; ++i)
        s[i] = 9;
    ASSERT_EQ(b->Unlock(p1, 8, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    auto out = Mix(8);
    // The output is interleaved stereo, so index 2 * n is the left sample of frame n.
    EXPECT_EQ(out[2 * 3], 9);
    EXPECT_EQ(out[2 * 4], 5);
}

// The rows run in order on one buffer, and the readings at the end depend on that order. A refused
// value must leave the last accepted one in place: volume stays at -10000 after -10001 is refused,
// and pan stays at 10000 after the two refusals that follow it.
TEST_F(DSoundTest, ControlsRefuseValuesOutOfRange)
{
    IDirectSoundBuffer* b = MakeBuffer(1, 16, 22050, 100);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. It lets a
        // single table drive three different setters.
        HRESULT (*set)(IDirectSoundBuffer*, LONG);
        LONG value;
        HRESULT hr;
    };
    auto freq = [](IDirectSoundBuffer* x, LONG v) { return x->SetFrequency(static_cast<DWORD>(v)); };
    auto vol = [](IDirectSoundBuffer* x, LONG v) { return x->SetVolume(v); };
    auto pan = [](IDirectSoundBuffer* x, LONG v) { return x->SetPan(v); };
    const Case cases[] = {
        {"frequency_below_min", freq, 99, DSERR_INVALIDPARAM},
        {"frequency_min", freq, 100, DS_OK},
        {"frequency_max", freq, 100000, DS_OK},
        {"frequency_above_max", freq, 100001, DSERR_INVALIDPARAM},
        {"frequency_original", freq, 0, DS_OK},
        {"volume_above_zero", vol, 1, DSERR_INVALIDPARAM},
        {"volume_min", vol, -10000, DS_OK},
        {"volume_below_min", vol, -10001, DSERR_INVALIDPARAM},
        {"pan_right", pan, 10000, DS_OK},
        {"pan_past_right", pan, 10001, DSERR_INVALIDPARAM},
        {"pan_past_left", pan, -10001, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.set(b, c.value), c.hr) << c.name;

    // The last accepted values stand; frequency 0 reads back as the own rate.
    DWORD f = 0;
    LONG v = 0;
    LONG p = 0;
    ASSERT_EQ(b->GetFrequency(&f), DS_OK);
    EXPECT_EQ(f, 22050u);
    ASSERT_EQ(b->GetVolume(&v), DS_OK);
    EXPECT_EQ(v, -10000);
    ASSERT_EQ(b->GetPan(&p), DS_OK);
    EXPECT_EQ(p, 10000);
}

// The buffer is made with volume control alone, in place of the fixture's default of all three.
// The pan and frequency values are themselves in range, so the refusals can only come from the
// missing flags, and they cover reading as well as setting.
TEST_F(DSoundTest, ControlsNeedTheirCreationFlag)
{
    IDirectSoundBuffer* b = MakeBuffer(1, 16, 22050, 100, DSBCAPS_CTRLVOLUME);
    LONG pan = 0;
    DWORD freq = 0;
    EXPECT_EQ(b->SetVolume(-100), DS_OK);
    EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->GetPan(&pan), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->GetFrequency(&freq), DSERR_CONTROLUNAVAIL);
}

// Each row departs from a valid description in one respect, so its result code belongs to that
// fault. An unsupported but consistent format gives DSERR_BADFORMAT, while a format that
// contradicts itself or is out of range gives DSERR_INVALIDPARAM. A primary buffer must be
// described with neither bytes nor a format, since its format is set later through SetFormat.
TEST_F(DSoundTest, CreationChecksTheDescription)
{
    WAVEFORMATEX good = PcmFormat(2, 16, 22050);
    struct Case {
        const char* name;
        DWORD size;
        DWORD flags;
        DWORD bytes;
        bool format;
        void (*spoil)(WAVEFORMATEX&);
        HRESULT hr;
    };
    auto none = [](WAVEFORMATEX&) {};
    const Case cases[] = {
        {"full_size", sizeof(DSBUFFERDESC), 0, 400, true, none, DS_OK},
        {"short_size", sizeof(DSBUFFERDESC1), 0, 400, true, none, DS_OK},
        {"size_zero", 0, 0, 400, true, none, DSERR_INVALIDPARAM},
        {"size_wrong", sizeof(DSBUFFERDESC) + 4, 0, 400, true, none, DSERR_INVALIDPARAM},
        {"no_format", sizeof(DSBUFFERDESC), 0, 400, false, none, DSERR_INVALIDPARAM},
        {"no_bytes", sizeof(DSBUFFERDESC), 0, 0, true, none, DSERR_INVALIDPARAM},
        {"too_many_bytes", sizeof(DSBUFFERDESC), 0, DSBSIZE_MAX + 1, true, none, DSERR_INVALIDPARAM},
        {"not_pcm", sizeof(DSBUFFERDESC), 0, 400, true, [](WAVEFORMATEX& f) { f.wFormatTag = 2; },
         DSERR_BADFORMAT},
        {"six_channels", sizeof(DSBUFFERDESC), 0, 400, true,
         [](WAVEFORMATEX& f) {
             f.nChannels = 6;
             // The block align is kept in step, 6 channels * 16 bits / 8 = 12. Left at 4 it would
             // be a second fault, of the kind that block_align_wrong tests.
             f.nBlockAlign = 12;
         },
         DSERR_BADFORMAT},
        {"24_bits", sizeof(DSBUFFERDESC), 0, 400, true,
         [](WAVEFORMATEX& f) {
             f.wBitsPerSample = 24;
             // Two channels of 24 bits make 6 bytes, again so that only the sample size is at
             // fault.
             f.nBlockAlign = 6;
         },
         DSERR_BADFORMAT},
        {"block_align_wrong", sizeof(DSBUFFERDESC), 0, 400, true, [](WAVEFORMATEX& f) { f.nBlockAlign = 2; },
         DSERR_INVALIDPARAM},
        {"no_channels", sizeof(DSBUFFERDESC), 0, 400, true, [](WAVEFORMATEX& f) { f.nChannels = 0; },
         DSERR_INVALIDPARAM},
        {"rate_too_low", sizeof(DSBUFFERDESC), 0, 400, true, [](WAVEFORMATEX& f) { f.nSamplesPerSec = 50; },
         DSERR_INVALIDPARAM},
        {"primary_with_bytes", sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 400, false, none,
         DSERR_INVALIDPARAM},
        {"primary_with_format", sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, true, none, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps one row's damage out of the next.
        WAVEFORMATEX f = good;
        c.spoil(f);
        DSBUFFERDESC desc{};
        desc.dwSize = c.size;
        desc.dwFlags = c.flags;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = c.format ? &f : nullptr;
        IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &b, nullptr), c.hr) << c.name;
        // A created buffer goes to the fixture, which releases it in TearDown. A failed creation
        // must have replaced the marker 1 with null.
        if (SUCCEEDED(c.hr))
            m_buffers.push_back(b);
        else
            EXPECT_EQ(b, nullptr) << c.name;
    }
}

// A 16-bit stereo frame is 4 bytes, so the 1003 bytes asked for hold 250 whole frames, or 1000
// bytes. The flags come back as given at creation, with DSBCAPS_LOCSOFTWARE added.
TEST_F(DSoundTest, CapsReportFlagsSizeAndSoftwareMixing)
{
    // The size is cut to whole frames.
    IDirectSoundBuffer* b = MakeBuffer(2, 16, 22050, 1003, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 |
                                                              DSBCAPS_STATIC | DSBCAPS_CTRL3D);
    DSBCAPS caps{};
    // The caller states the size of its structure first; with 0 there the call is refused, for the
    // buffer and the device alike.
    EXPECT_EQ(b->GetCaps(&caps), DSERR_INVALIDPARAM) << "dwSize unset";
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(b->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 1000u);
    EXPECT_EQ(caps.dwFlags, DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STATIC | DSBCAPS_CTRL3D |
                                DSBCAPS_LOCSOFTWARE);

    DSCAPS dev{};
    EXPECT_EQ(m_ds->GetCaps(&dev), DSERR_INVALIDPARAM) << "dwSize unset";
    dev.dwSize = sizeof(dev);
    ASSERT_EQ(m_ds->GetCaps(&dev), DS_OK);
    EXPECT_TRUE(dev.dwFlags & DSCAPS_PRIMARY16BIT);
    EXPECT_TRUE(dev.dwFlags & DSCAPS_PRIMARYSTEREO);
    EXPECT_LE(dev.dwMinSecondarySampleRate, 11025u);
    EXPECT_GE(dev.dwMaxSecondarySampleRate, 44100u);
    // No hardware mixing buffers are reported, which agrees with the software location flag above.
    EXPECT_EQ(dev.dwMaxHwMixingAllBuffers, 0u);
}

// DSBCAPS_CTRL3D is accepted at creation, yet asking for the 3D or property set interfaces fails
// on both the secondary and the primary buffer. Callers must therefore go by the QueryInterface
// result and not by the flag.
TEST_F(DSoundTest, NoThreeDOrPropertySetInterfaces)
{
    IDirectSoundBuffer* b = MakeBuffer(1, 16, 22050, 64, DSBCAPS_CTRL3D | DSBCAPS_STATIC);
    const GUID* absent[] = {&IID_IDirectSound3DBuffer, &IID_IKsPropertySet, &IID_IDirectSound3DListener};
    for (const GUID* iid : absent) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(b->QueryInterface(*iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        // The marker is set again because the first query has already nulled it.
        out = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_primary->QueryInterface(*iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }

    void* same = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundBuffer, &same), S_OK);
    EXPECT_EQ(same, b);
    // One reference is left, the one that TearDown releases.
    EXPECT_EQ(b->Release(), 1u) << "QueryInterface added a reference";
}

// The loss arrives while the buffer loops. Status is compared for equality, so the playing and
// looping bits must be gone as well. A refused Play does not bring the buffer back; only Restore
// does.
TEST_F(DSoundTest, ALostBufferRefusesLockAndPlayUntilRestored)
{
    IDirectSoundBuffer* b = MakeMono16(std::vector<int16_t>(16, 700));
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    testhooks::LoseSoundBuffers();

    EXPECT_EQ(Status(b), DSBSTATUS_BUFFERLOST);
    auto out = Mix(4);
    EXPECT_EQ(out[0], 0) << "a lost buffer is silent";
    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(b->Lock(0, 8, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Lock(0, 8, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST) << "still lost";

    ASSERT_EQ(b->Restore(), DS_OK);
    // Restore clears the loss but does not resume the sound, so the looping has to be started
    // again below.
    EXPECT_EQ(Status(b), 0u);
    ASSERT_EQ(b->Lock(0, 8, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The samples are heard without being filled in again, since the lock above wrote nothing new.
    EXPECT_EQ(Mix(1)[0], 700);
}

// The copy takes over the volume the original had when duplicated, then goes its own way. Volume 0
// on the copy lets the samples through unscaled, and three mixed frames move its cursor to byte 6
// while the original stays stopped at 0.
TEST_F(DSoundTest, DuplicateSharesSamplesButPlaysOnItsOwn)
{
    IDirectSoundBuffer* original = MakeMono16({100, 200, 300, 400, 500, 600, 700, 800});
    ASSERT_EQ(original->SetVolume(-2000), DS_OK);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(m_ds->DuplicateSoundBuffer(original, &copy), DS_OK);
    ASSERT_NE(copy, nullptr);
    // The duplicate carries a reference of its own, released with the others in TearDown.
    m_buffers.push_back(copy);

    LONG volume = 0;
    ASSERT_EQ(copy->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -2000);
    ASSERT_EQ(copy->SetVolume(0), DS_OK);
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    auto out = Mix(3);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[4], 300);
    EXPECT_EQ(PlayCursor(copy), 6u);
    EXPECT_EQ(PlayCursor(original), 0u);
    EXPECT_EQ(Status(original), 0u);

    IDirectSoundBuffer* none = reinterpret_cast<IDirectSoundBuffer*>(1);
    // A primary buffer cannot be duplicated, and the out pointer is nulled on that failure too.
    EXPECT_EQ(m_ds->DuplicateSoundBuffer(m_primary, &none), DSERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
}

// Asking for a primary a second time returns the existing object, even though the flags and the
// structure size differ from those used in SetUp.
TEST_F(DSoundTest, OnePrimaryPerDevice)
{
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(DSBUFFERDESC1);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    IDirectSoundBuffer* again = nullptr;
    ASSERT_EQ(m_ds->CreateSoundBuffer(&desc, &again, nullptr), DS_OK);
    EXPECT_EQ(again, m_primary);
    // The second creation added a reference. Without this Release the single one in TearDown would
    // not free the primary.
    again->Release();

    // The primary is not a buffer one writes or positions.
    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(m_primary->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDCALL);
    EXPECT_EQ(m_primary->SetCurrentPosition(0), DSERR_INVALIDCALL);
    EXPECT_EQ(m_primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The mask leaves other status bits, such as looping, out of the comparison.
    EXPECT_EQ(Status(m_primary) & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
}

TEST(DSoundDevice, CreationArguments)
{
    IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
    // An arbitrary id that matches no device. A null pointer and GUID_NULL, by contrast, both
    // select the default device.
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DirectSoundCreate(&other, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
    ds = reinterpret_cast<IDirectSound*>(1);
    // The 8 only stands for a non-null outer object. It has to be refused without being used,
    // since it points at nothing.
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, reinterpret_cast<IUnknown*>(8)), DSERR_NOAGGREGATION);
    EXPECT_EQ(ds, nullptr);
    EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);

    ASSERT_EQ(DirectSoundCreate(&GUID_NULL, &ds, nullptr), DS_OK);
    // 0 and 5 lie just outside the levels, which run from 1 to 4. After both refusals the device
    // is still below priority level, so Compact is refused until DSSCL_EXCLUSIVE is set.
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 5), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds->Compact(), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_EXCLUSIVE), DS_OK);
    EXPECT_EQ(ds->Compact(), DS_OK);
    EXPECT_EQ(ds->Release(), 0u);
}

} // namespace
