// Environmental reverb: what the platform's device (without property sets)
// gives, and the probe, the listener preset from the frame's slot 53, the
// buffer mix and the voice manager against a driver that offers property sets.

#include "sound/DkSound.h"
#include "frame/Dravek.h"

#include "dravek/DravekTestFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Compares the bytes of the two ids, so separate copies of the same GUID count as equal.
bool SameGuid(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// How the driver answers a support question.
enum class Answer { Unanswered, NotSettable, Settable };

// A driver's property sets: support answers per (set, property), the Set
// calls made, and values for Get.
class FakePropertySet : public IKsPropertySet {
public:
    struct SetCall {
        int set; // 0 listener, 1 buffer, 2 voice manager
        ULONG id;
        std::vector<uint8_t> data;
    };

    // Turns a set's GUID into the small number used as the first half of the map keys. A set that
    // is not known gives -1, which none of the tests stores an answer or value under.
    static int SetIndex(REFGUID set)
    {
        if (SameGuid(set, DSPROPSETID_EAX_ReverbProperties))
            return 0;
        if (SameGuid(set, DSPROPSETID_EAXBUFFER_ReverbProperties))
            return 1;
        if (SameGuid(set, DSPROPSETID_VoiceManager))
            return 2;
        return -1;
    }

    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    // Counts without deleting, because the tests keep this object on the stack. A count that is
    // back at 1 shows that the code under test returned each reference it took.
    ULONG Release() override { return static_cast<ULONG>(--m_refs); }

    // Serves 4-byte values from m_values and fails for a property without an entry or a buffer
    // that is too short. Floats are stored as their raw bits, so one map serves both DWORD and
    // float properties.
    HRESULT Get(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID data, ULONG length, ULONG* returned) override
    {
        auto it = m_values.find({SetIndex(set), id});
        if (it == m_values.end() || length < 4)
            return E_FAIL;
        std::memcpy(data, &it->second, 4);
        if (returned != nullptr)
            *returned = 4;
        return S_OK;
    }
    HRESULT Set(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID data, ULONG length) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Recorded before the answer is chosen, so a call refused through m_failSets is in the
        // list too. The bytes are copied because the caller's data need not outlive the call.
        m_calls.push_back({SetIndex(set), id, std::vector<uint8_t>(bytes, bytes + length)});
        return m_failSets ? E_FAIL : S_OK;
    }
    // A property without an entry is treated like Unanswered: the call fails and support is left
    // untouched. Otherwise reading is offered, and the SET bit is added just for Settable, which
    // is how a driver that knows a property but will not change it is played.
    HRESULT QuerySupport(REFGUID set, ULONG id, ULONG* support) override
    {
        m_questions.emplace_back(SetIndex(set), id);
        auto it = m_answers.find({SetIndex(set), id});
        if (it == m_answers.end() || it->second == Answer::Unanswered)
            return E_NOTIMPL;
        *support = KSPROPERTY_SUPPORT_GET | (it->second == Answer::Settable ? KSPROPERTY_SUPPORT_SET : 0);
        return S_OK;
    }

    int m_refs = 1;
    bool m_failSets = false;
    std::map<std::pair<int, ULONG>, Answer> m_answers;
    std::map<std::pair<int, ULONG>, uint32_t> m_values;
    std::vector<SetCall> m_calls;
    std::vector<std::pair<int, ULONG>> m_questions;
};

// A buffer that only hands out the property set.
class FakeBuffer : public IDirectSoundBuffer {
public:
    explicit FakeBuffer(FakePropertySet* pSet) : m_pSet(pSet) {}

    // A null m_pSet makes a bare buffer without property sets. On success a reference is added for
    // the caller, as COM requires, and the tests check that it is given back.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (m_pSet == nullptr || !SameGuid(riid, IID_IKsPropertySet))
            return E_NOINTERFACE;
        m_pSet->AddRef();
        *object = static_cast<IKsPropertySet*>(m_pSet);
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
    ULONG Release() override { return static_cast<ULONG>(--m_refs); }
    HRESULT GetCaps(LPDSBCAPS) override { return DS_OK; }
    HRESULT GetCurrentPosition(LPDWORD, LPDWORD) override { return DS_OK; }
    HRESULT GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return DS_OK; }
    HRESULT GetVolume(LPLONG) override { return DS_OK; }
    HRESULT GetPan(LPLONG) override { return DS_OK; }
    HRESULT GetFrequency(LPDWORD) override { return DS_OK; }
    HRESULT GetStatus(LPDWORD status) override
    {
        *status = 0;
        return DS_OK;
    }
    HRESULT Initialize(IDirectSound*, LPCDSBUFFERDESC) override { return DS_OK; }
    // There is no sample memory behind this buffer, so a lock is refused rather than answered with
    // pointers that were not filled in.
    HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DS_OK; }
    HRESULT SetCurrentPosition(DWORD) override { return DS_OK; }
    HRESULT SetFormat(LPCWAVEFORMATEX) override { return DS_OK; }
    HRESULT SetVolume(LONG) override { return DS_OK; }
    HRESULT SetPan(LONG) override { return DS_OK; }
    HRESULT SetFrequency(DWORD) override { return DS_OK; }
    HRESULT Stop() override { return DS_OK; }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }
    HRESULT Restore() override { return DS_OK; }

    int m_refs = 1;
    FakePropertySet* m_pSet;
};

// A device whose buffers are the one fake buffer; it records the description.
class FakeDevice : public IDirectSound {
public:
    explicit FakeDevice(FakeBuffer* pBuffer) : m_pBuffer(pBuffer) {}

    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Hands out the same buffer on each call, with one more reference for the caller. With a null
    // m_pBuffer it plays a device that is out of memory; m_creations counts such attempts too,
    // since it is raised first.
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown*) override
    {
        ++m_creations;
        m_desc = *desc;
        // The format is copied by value, because the pointer kept inside m_desc may be stale once
        // the caller returns.
        if (desc->lpwfxFormat != nullptr)
            m_format = *desc->lpwfxFormat;
        *buffer = nullptr;
        if (m_pBuffer == nullptr)
            return DSERR_OUTOFMEMORY;
        m_pBuffer->AddRef();
        *buffer = m_pBuffer;
        return DS_OK;
    }
    HRESULT GetCaps(LPDSCAPS) override { return DS_OK; }
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPDIRECTSOUNDBUFFER*) override { return DSERR_UNSUPPORTED; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
    HRESULT Compact() override { return DS_OK; }
    HRESULT GetSpeakerConfig(LPDWORD) override { return DS_OK; }
    HRESULT SetSpeakerConfig(DWORD) override { return DS_OK; }
    HRESULT Initialize(LPCGUID) override { return DS_OK; }

    FakeBuffer* m_pBuffer;
    int m_creations = 0;
    DSBUFFERDESC m_desc = {};
    WAVEFORMATEX m_format = {};
};

// The game's table of environments: row = index modulo 3; the environment
// number 10 + row and floats from the row.
class PresetFrame : public dravektest::TestFrame {
public:
    // Adding 3 after the first modulo keeps the row in 0 to 2 for negative indexes as well: -1
    // gives -1, then 2. Index 5 gives row 2, thus environment 12 and volume 2.5. The row returned
    // is what the reverb afterwards reports as its environment index.
    int GetReverbPreset(CReverbPreset* pPreset, int nIndex) override
    {
        m_queries.push_back(nIndex);
        const int row = ((nIndex % 3) + 3) % 3;
        pPreset->m_environment = static_cast<DWORD>(10 + row);
        pPreset->m_volume = 0.5f + static_cast<float>(row);
        pPreset->m_decayTime = 1.25f;
        pPreset->m_damping = 0.75f;
        return row;
    }
    std::vector<int> m_queries;
};

// The 16 bytes of a preset as the listener receives them.
std::vector<uint8_t> PresetBytes(DWORD environment, float volume, float decay, float damping)
{
    CReverbPreset preset = {environment, volume, decay, damping};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&preset);
    return std::vector<uint8_t>(p, p + sizeof(preset));
}

// The raw bytes of the float, so that a comparison is exact to the bit: a negative zero would not
// match 0.0f.
std::vector<uint8_t> FloatBytes(float f)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
    return std::vector<uint8_t>(p, p + 4);
}

// These three must agree with the numbers SetIndex returns; they form the keys of the answers and
// values and are compared with the recorded calls.
constexpr int kListener = 0;
constexpr int kBuffer = 1;
constexpr int kVoiceManager = 2;

// ---- The platform's device ---------------------------------------------------------

TEST(ReverbOnThePlatform, NoPropertySetsMeansNoReverb)
{
    dravektest::TestFrame frame;
    LPDIRECTSOUND pDevice = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &pDevice, nullptr), DS_OK);
    {
        // The inner scope ends the reverb object before the device is released below, so nothing
        // it holds can outlive the device.
        CEaxReverb reverb;
        EXPECT_EQ(reverb.Probe(pDevice), 0u);
        // The test buffer was made; the property set was not there.
        EXPECT_NE(reverb.m_pTestBuffer, nullptr);
        EXPECT_EQ(reverb.m_pPropertySet, nullptr);
        EXPECT_FALSE(reverb.SetEnvironment(3));
        EXPECT_EQ(reverb.GetEnvironmentIndex(), 0);
        // The buffer is a real one, so the refusal comes from the missing reverb and not from a
        // bad argument.
        EXPECT_FALSE(reverb.SetBufferMix(reverb.m_pTestBuffer, 0.5f));
        EXPECT_FALSE(reverb.SetVoiceManagerMode(1));
        // The values of a read that failed: -1 for the environment number and 1e30 for each float.
        EXPECT_EQ(reverb.GetEnvironment(), -1);
        EXPECT_EQ(reverb.GetVolume(), 1e30f);
        EXPECT_EQ(reverb.GetDecayTime(), 1e30f);
        EXPECT_EQ(reverb.GetDamping(), 1e30f);
        reverb.Release();
        EXPECT_EQ(reverb.m_pTestBuffer, nullptr);
    }
    pDevice->Release();

    // The mixer's start-up probes the same and keeps no flags.
    frame.m_audioMixer.StartUp(nullptr, 12, 21);
    // Missing reverb does not count as a failed start: the mixer is available with flags of 0.
    ASSERT_TRUE(frame.m_audioMixer.IsAvailable());
    EXPECT_EQ(frame.m_audioMixer.m_reverbFlags, 0u);
    EXPECT_EQ(frame.m_audioMixer.m_reverb.GetFlags(), 0u);
    frame.m_audioMixer.ShutDown();
}

// ---- A driver with property sets -------------------------------------------------

TEST(ReverbProbe, FlagsFollowTheDriversAnswers)
{
    using A = Answer;
    struct Case {
        const char* what;
        Answer voiceManager, listener, buffer;
        // A sum of bits: 1 for the listener, 2 for the buffer mix and 4 for the voice manager.
        DWORD flags;
    };
    // The rows show that the three answers do not weigh the same. An unanswered question just
    // leaves its bit out. A voice manager or a buffer mix that is known but cannot be set brings
    // the whole result to 0, while such a listener loses its own bit alone: with a settable buffer
    // mix, 2 remains.
    const Case cases[] = {
        {"nothing answered", A::Unanswered, A::Unanswered, A::Unanswered, 0},
        {"everything settable", A::Settable, A::Settable, A::Settable, 7},
        {"listener only", A::Unanswered, A::Settable, A::Unanswered, 1},
        {"buffer mix only", A::Unanswered, A::Unanswered, A::Settable, 2},
        {"listener, but the buffer mix cannot be set", A::Settable, A::Settable, A::NotSettable, 0},
        {"a voice manager that cannot be set", A::NotSettable, A::Settable, A::Settable, 0},
        {"a listener that cannot be set", A::Unanswered, A::NotSettable, A::Settable, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePropertySet set;
        set.m_answers[{kVoiceManager, DSPROPERTY_VMANAGER_MODE}] = c.voiceManager;
        set.m_answers[{kListener, DSPROPERTY_EAX_ALL}] = c.listener;
        set.m_answers[{kBuffer, DSPROPERTY_EAXBUFFER_REVERBMIX}] = c.buffer;
        FakeBuffer buffer(&set);
        FakeDevice device(&buffer);
        {
            // The reverb object lives in this scope so that its destructor has run before the
            // reference counts below are read.
            CEaxReverb reverb;
            EXPECT_EQ(reverb.Probe(&device), c.flags);
            EXPECT_EQ(reverb.GetFlags(), c.flags);
            // The flag decides the mix call: it succeeds exactly in the rows whose result contains
            // the value 2.
            EXPECT_EQ(reverb.SetBufferMix(&buffer, 0.5f) != FALSE, (c.flags & CEaxReverb::BufferMix) != 0);
        }
        // Everything the probe obtained was released.
        EXPECT_EQ(set.m_refs, 1);
        EXPECT_EQ(buffer.m_refs, 1);
    }
}

TEST(ReverbProbe, MakesOneTinyThreeDTestBuffer)
{
    FakePropertySet set;
    FakeBuffer buffer(&set);
    FakeDevice device(&buffer);
    // Declared after the fakes and therefore destroyed before them, so its final releases still
    // reach live objects.
    CEaxReverb reverb;
    reverb.Probe(&device);
    // The second probe finds the test buffer already there; m_creations stays at 1.
    reverb.Probe(&device);
    EXPECT_EQ(device.m_creations, 1);
    // The size of the shorter DirectSound description, the one that ends before the 3D algorithm
    // id. A device tells the two layouts apart by this field.
    EXPECT_EQ(device.m_desc.dwSize, sizeof(DSBUFFERDESC1));
    // 0x10 is DSBCAPS_CTRL3D and 0x02 is DSBCAPS_STATIC.
    EXPECT_EQ(device.m_desc.dwFlags, 0x12u);
    EXPECT_EQ(device.m_desc.dwBufferBytes, 32u);
    EXPECT_EQ(device.m_format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(device.m_format.nChannels, 1);
    EXPECT_EQ(device.m_format.nSamplesPerSec, 22050u);
    EXPECT_EQ(device.m_format.wBitsPerSample, 16);
    // One channel of 16 bits makes 2 bytes per frame, and 22050 frames of 2 bytes make the 44100
    // bytes per second below. The 32 bytes of the buffer are thus 16 samples.
    EXPECT_EQ(device.m_format.nBlockAlign, 2);
    EXPECT_EQ(device.m_format.nAvgBytesPerSec, 44100u);

    // No buffer, or a buffer without property sets: 0.
    FakeDevice noBuffers(nullptr);
    CEaxReverb second;
    EXPECT_EQ(second.Probe(&noBuffers), 0u);
    EXPECT_EQ(second.Probe(nullptr), 0u);
    FakeBuffer bare(nullptr);
    FakeDevice bareDevice(&bare);
    CEaxReverb third;
    EXPECT_EQ(third.Probe(&bareDevice), 0u);
}

TEST(ReverbProbe, SetsVoiceManagerModeOneAndTheFirstEnvironment)
{
    // The frame is not handed to the reverb object, which finds it by itself. It has to exist
    // before the probe, since a settable listener makes the probe ask for a preset.
    PresetFrame frame;
    FakePropertySet set;
    set.m_answers[{kVoiceManager, DSPROPERTY_VMANAGER_MODE}] = Answer::Settable;
    set.m_answers[{kListener, DSPROPERTY_EAX_ALL}] = Answer::Settable;
    set.m_answers[{kBuffer, DSPROPERTY_EAXBUFFER_REVERBMIX}] = Answer::Settable;
    FakeBuffer buffer(&set);
    FakeDevice device(&buffer);
    CEaxReverb reverb;
    ASSERT_EQ(reverb.Probe(&device), 7u);
    EXPECT_EQ(reverb.m_voiceManagerMode, 1u);
    // Exactly two writes, in this order: the voice manager's mode, then the listener. The probe
    // writes no buffer mix although that can be set too.
    ASSERT_EQ(set.m_calls.size(), 2u);
    EXPECT_EQ(set.m_calls[0].set, kVoiceManager);
    // The mode is a DWORD of 1, lowest byte first.
    EXPECT_EQ(set.m_calls[0].data, std::vector<uint8_t>({1, 0, 0, 0}));
    EXPECT_EQ(set.m_calls[1].set, kListener);
    EXPECT_EQ(set.m_calls[1].id, DSPROPERTY_EAX_ALL);
    // Environment index 0 is row 0 of PresetFrame: number 10 and volume 0.5.
    EXPECT_EQ(set.m_calls[1].data, PresetBytes(10, 0.5f, 1.25f, 0.75f));
    EXPECT_EQ(frame.m_queries, std::vector<int>({0}));
}

TEST(ReverbEnvironment, TheFramesPresetGoesToTheListener)
{
    PresetFrame frame;
    FakePropertySet set;
    set.m_answers[{kListener, DSPROPERTY_EAX_ALL}] = Answer::Settable;
    FakeBuffer buffer(&set);
    FakeDevice device(&buffer);
    CEaxReverb reverb;
    ASSERT_EQ(reverb.Probe(&device), 1u);
    // The probe has already written the first environment; the list is emptied so that what
    // follows holds just the calls made here.
    set.m_calls.clear();

    struct Case {
        int index;
        int row;
        DWORD environment;
        float volume;
    };
    // The order matters for the check after the loop: the last index applied is 4, which leaves
    // row 1 as the current one.
    for (const Case& c : {Case{5, 2, 12, 2.5f}, Case{3, 0, 10, 0.5f}, Case{4, 1, 11, 1.5f}}) {
        SCOPED_TRACE(c.index);
        set.m_calls.clear();
        EXPECT_TRUE(reverb.SetEnvironment(c.index));
        // The index kept is the row the frame answered, not the number asked for: 5 is reported as
        // 2.
        EXPECT_EQ(reverb.GetEnvironmentIndex(), c.row);
        ASSERT_EQ(set.m_calls.size(), 1u);
        EXPECT_EQ(set.m_calls[0].set, kListener);
        EXPECT_EQ(set.m_calls[0].id, DSPROPERTY_EAX_ALL);
        EXPECT_EQ(set.m_calls[0].data, PresetBytes(c.environment, c.volume, 1.25f, 0.75f));
        EXPECT_EQ(frame.m_queries.back(), c.index);
    }

    // A refused property keeps the index applied last.
    set.m_failSets = true;
    // Index 3 would be row 0. The index still reads 1, so it is taken over after the listener has
    // accepted the preset and not before.
    EXPECT_FALSE(reverb.SetEnvironment(3));
    EXPECT_EQ(reverb.GetEnvironmentIndex(), 1);

    // The listener reads.
    set.m_values[{kListener, DSPROPERTY_EAX_ENVIRONMENT}] = 12;
    const float decay = 2.75f;
    uint32_t decayBits = 0;
    // The bits are copied unchanged into the integer map; a numeric conversion would turn 2.75
    // into 2.
    std::memcpy(&decayBits, &decay, 4);
    set.m_values[{kListener, DSPROPERTY_EAX_DECAYTIME}] = decayBits;
    EXPECT_EQ(reverb.GetEnvironment(), 12);
    EXPECT_EQ(reverb.GetDecayTime(), 2.75f);
    // No damping value was stored, so Get fails and the reverb returns its 1e30 mark. The reads
    // above worked although m_failSets is still on, as that switch concerns Set alone.
    EXPECT_EQ(reverb.GetDamping(), 1e30f);
}

TEST(ReverbBufferMix, MixIsClampedAndSetOnTheBuffer)
{
    FakePropertySet set;
    set.m_answers[{kBuffer, DSPROPERTY_EAXBUFFER_REVERBMIX}] = Answer::Settable;
    FakeBuffer probeBuffer(&set);
    FakeDevice device(&probeBuffer);
    CEaxReverb reverb;
    ASSERT_EQ(reverb.Probe(&device), 2u);
    EXPECT_FALSE(reverb.SetEnvironment(1)); // no listener reverb

    // The sound has a property set of its own, separate from the probe's, so the recorded call
    // proves that the mix went to the buffer passed in.
    FakePropertySet soundSet;
    FakeBuffer sound(&soundSet);
    struct Case {
        float mix, set;
    };
    // Values above 1 become 1 and negative ones become 0, with one exception: exactly -1 passes
    // through unchanged, whereas -0.5 does not.
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-1.0f, -1.0f}, Case{-0.5f, 0.0f}, Case{0.25f, 0.25f},
                          Case{0.0f, 0.0f}, Case{1.0f, 1.0f}}) {
        SCOPED_TRACE(c.mix);
        soundSet.m_calls.clear();
        EXPECT_TRUE(reverb.SetBufferMix(&sound, c.mix));
        ASSERT_EQ(soundSet.m_calls.size(), 1u);
        EXPECT_EQ(soundSet.m_calls[0].set, kBuffer);
        EXPECT_EQ(soundSet.m_calls[0].id, DSPROPERTY_EAXBUFFER_REVERBMIX);
        EXPECT_EQ(soundSet.m_calls[0].data, FloatBytes(c.set));
        // The property set is fetched from the buffer for the call and released again, so setting
        // a mix often does not pile up references.
        EXPECT_EQ(soundSet.m_refs, 1);
    }
    // A buffer without its own property set, or none: false.
    FakeBuffer bare(nullptr);
    EXPECT_FALSE(reverb.SetBufferMix(&bare, 0.5f));
    EXPECT_FALSE(reverb.SetBufferMix(nullptr, 0.5f));
}

TEST(ReverbRelease, DropsInterfacesAndFlags)
{
    FakePropertySet set;
    set.m_answers[{kListener, DSPROPERTY_EAX_ALL}] = Answer::Settable;
    set.m_answers[{kBuffer, DSPROPERTY_EAXBUFFER_REVERBMIX}] = Answer::Settable;
    FakeBuffer buffer(&set);
    FakeDevice device(&buffer);
    CEaxReverb reverb;
    ASSERT_EQ(reverb.Probe(&device), 3u);
    // One reference belongs to the test and one to the reverb, which keeps both the test buffer
    // and its property set between calls.
    EXPECT_EQ(set.m_refs, 2);
    EXPECT_EQ(buffer.m_refs, 2);
    reverb.Release();
    EXPECT_EQ(reverb.GetFlags(), 0u);
    EXPECT_EQ(set.m_refs, 1);
    EXPECT_EQ(buffer.m_refs, 1);
    // The buffer could still take a mix, but Release cleared the flags and they are looked at
    // first.
    EXPECT_FALSE(reverb.SetBufferMix(&buffer, 0.5f));
    reverb.Release(); // twice is harmless
    EXPECT_EQ(set.m_refs, 1);
}

} // namespace
