/*
 * Plays one sound resource through a DirectSound buffer and keeps its volume, pan and pitch in
 * step with the mixer. Play and PlayAt check the area, register loops and apply the channel's
 * rules; Start then loads the data, creates and fills a buffer, hands the sound to the mixer's
 * playing list and starts it. Distance is worked out here for plain buffers and left to
 * DirectSound for 3D-positioned ones, with m_3dPositioned telling which. Methods holding the
 * mixer's lock call others that take it again, so the lock must allow re-entry by its own thread.
 */
#include "sound/SoundObject.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "crt/Crt.h"
#include "sound/AudioMixer.h"

#include <climits>
#include <cstring>

// The mixer every sound object plays through; each sound object's
// constructor refreshes it from the application frame.
std::atomic<CAudioMixer*> g_pSoundMixer{nullptr};

namespace {

constexpr int kPlaying = static_cast<int>(DSBSTATUS_PLAYING);

// The channel count of the formulas: the application's, read as an unsigned
// byte; the mixer's own without a frame.
int ChannelCount()
{
    if (CDravek* pFrame = g_pDravek)
        return static_cast<BYTE>(pFrame->GetSoundChannelCount());
    CAudioMixer* pMixer = g_pSoundMixer;
    return pMixer != nullptr ? pMixer->GetChannelCount() : 0;
}

// A pan of -100..100 (or beyond, for sounds further than the pan width) as
// DirectSound takes it; values past the full left or right are held there.
LONG PanToDirectSound(int nPan)
{
    // Multiplied in 64 bits so that an extreme pan cannot overflow. A pan of 100 gives 5000, half
    // of DirectSound's range; the limit of 10000 is reached at 200.
    long long value = static_cast<long long>(nPan) * 50;
    if (value < DSBPAN_LEFT)
        value = DSBPAN_LEFT;
    if (value > DSBPAN_RIGHT)
        value = DSBPAN_RIGHT;
    return static_cast<LONG>(value);
}

// The distance step shared by PlayAt and the positional refresh: false when
// the sound is at or beyond its range; otherwise the distance volume and dx.
bool ComputeDistance(int x, int y, int listenX, int listenY, int range, int& distanceVolume, int& dx)
{
    // Widened before subtracting, because the difference of two ints may not fit an int. For the
    // same reason dx is clamped on its way out; it is set even when the answer is false.
    const long long ldx = static_cast<long long>(x) - listenX;
    const long long ldy = static_cast<long long>(y) - listenY;
    dx = static_cast<int>(ldx < INT_MIN ? INT_MIN : (ldx > INT_MAX ? INT_MAX : ldx));
    // Either offset alone at or past the range is out of range; this also
    // keeps the squares below within 64 bits.
    if (ldx <= -range || ldx >= range || ldy <= -range || ldy >= range) {
        distanceVolume = 0;
        return false;
    }
    const long long d2 = ldx * ldx + ldy * ldy;
    const long long r2 = static_cast<long long>(range) * range;
    if (d2 >= r2) {
        distanceVolume = 0;
        return false;
    }
    // d2 x 10000 can pass 64 bits for ranges above about 30000 pixels.
    long long q = static_cast<long long>(static_cast<__int128>(d2) * 10000 / r2);
    // The table is indexed by the squared distance in ten-thousandths of the squared range. With
    // range 600, dx 300 and dy 0, q is 90000 * 10000 / 360000 = 2500, and the volume is 100 less
    // entry 2500.
    if (q > 10000)
        q = 10000;
    distanceVolume = 100 - g_soundSqrtTable[q];
    return true;
}

// The pan is the offset as a percentage of the pan width: dx -320 with width 640 gives -50, which
// PanToDirectSound turns into -2500.
int PanFromDx(int dx, int panWidth)
{
    // A pan width below 1 would divide by zero; it counts as 1.
    long long pan = static_cast<long long>(dx) * 100 / (panWidth < 1 ? 1 : panWidth);
    return static_cast<int>(pan < INT_MIN ? INT_MIN : (pan > INT_MAX ? INT_MAX : pan));
}

} // namespace

// ---- CSoundObject ---------------------------------------------------------------

CSoundObject::CSoundObject()
    : m_positional(FALSE), m_bufferBytes(0), m_frequency(0), m_range(1024), m_distanceVolume(0), m_x(0), m_y(0),
      m_z(0), m_pan(0), m_volume(100), m_frequencyTaken(FALSE), m_channel(0), m_priority(INT_MAX),
      m_looping(FALSE), m_pitchVariance(0), m_3dPositioned(FALSE), m_pBuffer(nullptr), m_fireAndForget(FALSE),
      m_pArea(nullptr), m_volumeVariance(0)
{
    // Without a frame the pointer keeps its earlier value; while it is null, Play and PlayAt
    // answer FALSE.
    if (CDravek* pFrame = g_pDravek)
        g_pSoundMixer.store(&pFrame->m_audioMixer);
}

CSoundObject::CSoundObject(const CResourceName& name, int nRange, int nChannel, BOOL bLooping, int nPriority)
    : CSoundObject()
{
    // A range of 1 is heard just at the listener's own point, since ComputeDistance rejects an
    // offset equal to the range.
    m_range = nRange < 1 ? 1 : nRange;
    m_channel = nChannel;
    m_looping = bLooping;
    m_priority = nPriority;
    m_resource.SetResourceName(name);
}

// The order matters: the buffer is first handed to the mixer's entry or stopped, then the object
// is taken out of the mixer's lists, and after that its own buffer and resource go. The lock is
// held throughout, so other holders of it cannot meet a half-removed sound.
CSoundObject::~CSoundObject()
{
    CAudioMixer* pMixer = g_pSoundMixer;
    MixerLock lock(pMixer);
    if (pMixer != nullptr) {
        if (m_fireAndForget && m_pBuffer != nullptr && pMixer->FindVoice(this) != nullptr) {
            // The entry plays the buffer to its end and releases it.
            pMixer->DetachSound(this);
        } else {
            Stop();
            // An entry the tidy-up did not delete (sound effects off, or a
            // tidy-up already running) must not keep pointing at this object:
            // it takes the stopped buffer and releases it when deleted.
            if (m_pBuffer != nullptr && pMixer->FindVoice(this) != nullptr)
                pMixer->DetachSound(this);
        }
        // No list of the mixer may keep a pointer to this object.
        pMixer->UnregisterLoopingSound(this);
        pMixer->Unpark(this);
        for (int i = 0; i <= pMixer->m_highestChannel; ++i) {
            CSoundChannel* pChannel = pMixer->GetChannel(i);
            if (pChannel == nullptr)
                continue;
            POSITION pos = pChannel->m_queue.GetHeadPosition();
            while (pos != nullptr) {
                // GetNext moves pos on before the current entry is removed, so the walk stays
                // valid. It goes through the whole queue because repeated Play calls can add the
                // same sound more than once.
                POSITION current = pos;
                if (pChannel->m_queue.GetNext(pos) == this)
                    pChannel->m_queue.RemoveAt(current);
            }
        }
        if (CSoundVoice* pVoice = pMixer->FindVoice(this))
            pVoice->Attach(nullptr);
    }
    ReleaseBuffer();
    m_resource.Clear();
}

void CSoundObject::SetResRef(const CResourceName& name)
{
    m_resource.SetResourceName(name);
}

void CSoundObject::Clear()
{
    m_resource.Clear();
    m_pitchVariance = 0;
    m_volumeVariance = 0;
}

// ---- Playing --------------------------------------------------------------------

// The channel rules shared by Play and PlayAt. Answers true when the rules
// settled the call (bResult holds the answer); false to go on to Start.
static bool ApplyChannelRules(CSoundObject* pSound, CAudioMixer* pMixer, BOOL bRestart, BOOL& bResult)
{
    // TRUE in bResult means the call was accepted, not that the sound is heard: a queued sound may
    // still wait, and one skipped on a busy channel does not start at all.
    const int channel = pSound->m_channel;
    switch (pMixer->GetChannelMode(channel)) {
    case CSoundObject::ModeQueue:
        if (!bRestart) {
            CSoundChannel* pChannel = pMixer->GetChannel(channel);
            if (pChannel != nullptr) {
                // Looked at before AddTail, since afterwards the queue is not empty. The first
                // sound goes on to Start but also stays in the queue, so that the next one finds
                // it there and waits. A restart bypasses the queue.
                const bool waiting = !pChannel->m_queue.IsEmpty();
                pChannel->m_queue.AddTail(pSound);
                if (waiting) {
                    pMixer->ServiceQueues();
                    bResult = TRUE;
                    return true;
                }
            }
        }
        break;
    case CSoundObject::ModeSkipWhenBusy:
        if (pMixer->IsChannelBusy(channel)) {
            bResult = TRUE;
            return true;
        }
        break;
    case CSoundObject::ModeInterrupt:
        pMixer->StopChannel(channel);
        break;
    default:
        break;
    }
    return false;
}

BOOL CSoundObject::Play(BOOL bRestart)
{
    CAudioMixer* pMixer = g_pSoundMixer;
    if (pMixer == nullptr)
        return FALSE;
    MixerLock lock(pMixer);
    if (!pMixer->IsSoundEnabled())
        return FALSE;
    // A sound without an area passes here; one with an area plays while that area is the current
    // one. PlayAt is stricter and needs an area.
    if (m_pArea != nullptr && m_pArea != pMixer->m_pCurrentArea)
        return FALSE;
    m_positional = FALSE;
    // Registered before the channel rules and Start, so the mixer knows of the loop even when
    // nothing can start now. Stop takes it off again; StopBuffer does not.
    if (m_looping)
        pMixer->RegisterLoopingSound(this);
    BOOL bResult = FALSE;
    if (ApplyChannelRules(this, pMixer, bRestart, bResult))
        return bResult;
    return Start(bRestart);
}

BOOL CSoundObject::PlayAt(int x, int y, int z, BOOL bRestart)
{
    CAudioMixer* pMixer = g_pSoundMixer;
    if (pMixer == nullptr)
        return FALSE;
    MixerLock lock(pMixer);
    if (m_pArea == nullptr || m_pArea != pMixer->m_pCurrentArea)
        return FALSE;
    m_positional = TRUE;
    m_x = x;
    m_y = y;
    m_z = z;
    if (m_looping)
        pMixer->RegisterLoopingSound(this);
    // A negative listener x means there is no listener position. The call still succeeds, with
    // distance volume 0 and no buffer started.
    if (pMixer->m_listenX < 0 || x < 0 || y < 0) {
        m_distanceVolume = 0;
        return TRUE;
    }
    int dx = 0;
    // Out of range is no failure. A looping sound stays registered, and UpdatePositionalVolume
    // replays it if it has no buffer, so it can begin once the listener is near enough.
    if (!ComputeDistance(x, y, pMixer->m_listenX, pMixer->m_listenY, m_range, m_distanceVolume, dx))
        return TRUE;
    // With no buffer yet this just stores the pan, which CreatePlainBuffer then writes into the
    // new one.
    SetPan(PanFromDx(dx, pMixer->m_panWidth));
    BOOL bResult = FALSE;
    if (ApplyChannelRules(this, pMixer, bRestart, bResult))
        return bResult;
    return Start(bRestart);
}

// m_positional remembers which way the sound was last played. A restart is not asked for, so the
// channel rules apply in full and a sound that is already playing runs on.
BOOL CSoundObject::Replay()
{
    if (m_positional)
        return PlayAt(m_x, m_y, m_z, FALSE);
    return Play(FALSE);
}

BOOL CSoundObject::Start(BOOL bRestart)
{
    CAudioMixer* pMixer = g_pSoundMixer;
    if (pMixer == nullptr)
        return FALSE;
    MixerLock lock(pMixer);
    CWavResource* pResource = m_resource.GetResourceObject();
    if (pResource == nullptr || pMixer->m_pDirectSound == nullptr)
        return FALSE;
    // A muted sound counts as played without taking up a buffer or a place in the mixer's list.
    if (m_volume == 0 || GetChannelVolume() == 0)
        return TRUE;

    // With both an entry and a buffer the loaded data is used again, and the volume alone is
    // brought up to date. Otherwise the sound is built anew below.
    if (pMixer->HasPlayingEntry(this) && m_pBuffer != nullptr) {
        if (IsPlaying() && !bRestart)
            return TRUE;
        if (!WriteAttenuation())
            return FALSE;
    } else {
        // Demand must be matched by Release on every way out of this branch, the failures
        // included.
        void* pData = m_resource.Demand();
        if (pData == nullptr || pResource->GetFormat() == nullptr) {
            m_resource.Release();
            return FALSE;
        }
        if (!pMixer->CanPlay(m_priority)) {
            m_resource.Release();
            return FALSE;
        }
        if (!CreateBuffer()) {
            m_resource.Release();
            return FALSE;
        }
        if (!FillBuffer()) {
            m_resource.Release();
            ReleaseBuffer();
            return FALSE;
        }
        // The data lives in the buffer now.
        m_resource.Release();
        // Joins the playing list after the buffer is created and filled, so that a failed build
        // leaves no entry behind.
        pMixer->AddPlayingSound(this);
    }

    // A reused buffer may stand anywhere in the sound, so it is rewound before playing.
    if (FAILED(m_pBuffer->SetCurrentPosition(0)))
        return FALSE;
    if (m_pitchVariance > 0 && !ApplyPitchVariance())
        return FALSE;
    if (FAILED(m_pBuffer->Play(0, 0, m_looping ? DSBPLAY_LOOPING : 0)))
        return FALSE;
    if (pMixer->IsParked(this))
        pMixer->Unpark(this);
    return TRUE;
}

// Ends a loop for good by unregistering it first. StopBuffer merely silences the sound, leaving a
// registered loop able to come back when its volume or distance allows.
BOOL CSoundObject::Stop()
{
    CAudioMixer* pMixer = g_pSoundMixer;
    MixerLock lock(pMixer);
    if (m_looping && pMixer != nullptr)
        pMixer->UnregisterLoopingSound(this);
    return StopBuffer();
}

BOOL CSoundObject::StopBuffer()
{
    CAudioMixer* pMixer = g_pSoundMixer;
    MixerLock lock(pMixer);
    if (pMixer != nullptr && pMixer->IsParked(this))
        pMixer->Unpark(this);
    BOOL bResult = FALSE;
    if (m_pBuffer != nullptr)
        bResult = SUCCEEDED(m_pBuffer->Stop());
    // Comes after the buffer is stopped and the result is stored, because the tidy-up acts on
    // sounds that have ended.
    if (pMixer != nullptr)
        pMixer->UpdatePlayingSounds();
    return bResult;
}

void CSoundObject::ReleaseBuffer()
{
    MixerLock lock(g_pSoundMixer);
    if (m_pBuffer != nullptr) {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    // The flag describes the buffer just dropped; left set, it would keep the distance out of the
    // next volume calculation.
    m_3dPositioned = FALSE;
}

BOOL CSoundObject::IsPlaying()
{
    return (GetStatus() & kPlaying) != 0;
}

DWORD CSoundObject::GetStatus()
{
    MixerLock lock(g_pSoundMixer);
    if (m_pBuffer == nullptr)
        return 0;
    DWORD status = 0;
    if (FAILED(m_pBuffer->GetStatus(&status)))
        return 0;
    return status;
}

DWORD CSoundObject::GetPlayTime()
{
    CWavResource* pResource = m_resource.GetResourceObject();
    if (pResource == nullptr)
        return 0;
    void* pData = m_resource.Demand();
    const WAVEFORMATEX* pFormat = pData != nullptr ? pResource->GetFormat() : nullptr;
    DWORD time = 0;
    // A format without a byte rate gives no time instead of a division by zero.
    if (pFormat != nullptr && pFormat->nAvgBytesPerSec != 0) {
        const DWORD bytes = pResource->GetSize();
        // Up to this size bytes * 1000 fits 32 bits, so multiplying first keeps the milliseconds:
        // 66150 bytes at 44100 a second give 1500. Larger sizes divide first and come out in whole
        // seconds: 5000000 bytes give 113000.
        if (bytes > 4294966u)
            time = bytes / pFormat->nAvgBytesPerSec * 1000;
        else
            time = bytes * 1000 / pFormat->nAvgBytesPerSec;
    }
    m_resource.Release();
    return time;
}

BOOL CSoundObject::UpdatePositionalVolume()
{
    CAudioMixer* pMixer = g_pSoundMixer;
    MixerLock lock(pMixer);
    if (m_pBuffer == nullptr) {
        // A loop that was silenced, or was out of range when played, starts again from here.
        // PlayAt checks the distance anew, so one still too far away stays silent.
        if (m_looping && m_volume > 0 && GetChannelVolume() > 0)
            Replay();
        return TRUE;
    }
    if (m_volume == 0 || GetChannelVolume() == 0) {
        StopBuffer();
        return TRUE;
    }
    // Neither case takes the distance here: a sound without a position has none, and DirectSound
    // applies it to a 3D-positioned buffer.
    if (!m_positional || m_3dPositioned)
        return SUCCEEDED(m_pBuffer->SetVolume(ComputeAttenuation(FALSE)));
    DK_ASSERT_MSG(m_pArea != nullptr, "Non-area sound played with position");
    if (pMixer == nullptr || pMixer->m_listenX < 0) {
        StopBuffer();
        return TRUE;
    }
    int dx = 0;
    if (!ComputeDistance(m_x, m_y, pMixer->m_listenX, pMixer->m_listenY, m_range, m_distanceVolume, dx)) {
        // StopBuffer rather than Stop, to keep a loop registered for the listener's return.
        StopBuffer();
        return TRUE;
    }
    SetPan(PanFromDx(dx, pMixer->m_panWidth));
    return SUCCEEDED(m_pBuffer->SetVolume(ComputeAttenuation(TRUE)));
}

// ---- Settings -------------------------------------------------------------------

BOOL CSoundObject::SetChannel(int nChannel, CGameArea* pArea)
{
    CAudioMixer* pMixer = g_pSoundMixer;
    MixerLock lock(pMixer);
    m_pArea = pArea;
    const int count = ChannelCount();
    // An invalid channel becomes the last one, whose priority number is 0. With 8 channels,
    // channel 2 gets (8 - 2 - 1) * 100 = 500.
    if (nChannel < 0 || nChannel > count - 1)
        nChannel = count - 1;
    // Fire-and-forget sounds may not go on a queue channel, the rule SetFireAndForget also keeps.
    // The sound is moved to the last channel and the caller told FALSE; the area set above stays.
    if (m_fireAndForget && pMixer != nullptr && pMixer->GetChannelMode(nChannel) == ModeQueue) {
        m_channel = count - 1;
        m_priority = 0;
        return FALSE;
    }
    m_channel = nChannel;
    m_priority = (count - nChannel - 1) * 100;
    return TRUE;
}

int CSoundObject::SetPriority(int nValue)
{
    // Read as an unsigned byte, so -1 becomes 255 and then 99. The limit keeps the result within
    // the channel's own hundred: with 8 channels, channel 2 and value 42 give 542. A later
    // SetChannel drops the extra part.
    int extra = static_cast<BYTE>(nValue);
    if (extra > 99)
        extra = 99;
    m_priority = (ChannelCount() - m_channel - 1) * 100 + extra;
    return m_priority;
}

BOOL CSoundObject::SetVolume(int nVolume)
{
    MixerLock lock(g_pSoundMixer);
    if (nVolume < 0)
        nVolume = 0;
    if (nVolume > 100)
        nVolume = 100;
    m_volume = nVolume;
    // Raising the volume of a silent loop starts it again, which is why volume 0 below uses
    // StopBuffer and not Stop.
    if (m_pBuffer == nullptr) {
        if (m_looping && m_volume > 0 && GetChannelVolume() > 0)
            return Replay();
        return TRUE;
    }
    if (m_volume == 0 || GetChannelVolume() == 0)
        return StopBuffer();
    return WriteAttenuation();
}

BOOL CSoundObject::SetPan(int nPan)
{
    MixerLock lock(g_pSoundMixer);
    m_pan = nPan;
    if (m_pBuffer == nullptr)
        return TRUE;
    return SUCCEEDED(m_pBuffer->SetPan(PanToDirectSound(nPan)));
}

BOOL CSoundObject::SetLooping(int nLooping)
{
    if (nLooping != 0 && nLooping != 1)
        return FALSE;
    // A fire-and-forget buffer is left to play to its end, which a loop does not have.
    // SetFireAndForget refuses looping sounds for the same reason. The new value reaches the
    // buffer at the next Start.
    if (m_fireAndForget)
        return FALSE;
    m_looping = nLooping;
    return TRUE;
}

BOOL CSoundObject::SetFireAndForget(BOOL bOn)
{
    if (bOn) {
        if (m_looping)
            return FALSE;
        CAudioMixer* pMixer = g_pSoundMixer;
        // The destructor takes the object out of the channel queues, so a sound destroyed while it
        // waits there would not be heard.
        if (pMixer != nullptr && pMixer->GetChannelMode(m_channel) == ModeQueue)
            return FALSE;
    }
    m_fireAndForget = bOn ? TRUE : FALSE;
    return TRUE;
}

void CSoundObject::SetPosition(int x, int y, int z)
{
    CAudioMixer* pMixer = g_pSoundMixer;
    MixerLock lock(pMixer);
    m_x = x;
    m_y = y;
    m_z = z;
    // The 3D buffer gets the new place directly, while it plays. Other sounds need distance and
    // pan worked out again, which the mixer's refresh does.
    if (m_positional && m_3dPositioned) {
        if (m_pBuffer != nullptr && IsPlaying()) {
            void* pInterface = nullptr;
            if (SUCCEEDED(m_pBuffer->QueryInterface(IID_IDirectSound3DBuffer, &pInterface)) && pInterface != nullptr) {
                auto* p3d = static_cast<LPDIRECTSOUND3DBUFFER>(pInterface);
                p3d->SetPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), DS3D_IMMEDIATE);
                p3d->Release();
            }
        }
        return;
    }
    if (pMixer != nullptr)
        pMixer->RefreshPositionalSounds();
}

// ---- Buffer work ----------------------------------------------------------------

int CSoundObject::GetChannelVolume() const
{
    CAudioMixer* pMixer = g_pSoundMixer;
    if (pMixer == nullptr)
        return 0;
    CSoundChannel* pChannel = pMixer->GetChannel(m_channel);
    // A missing mixer or channel reads as volume 0, which the callers treat as muted.
    return pChannel != nullptr ? pChannel->GetVolume() : 0;
}

// The result is in hundredths of a decibel. Channel 80 and volume 50 give level 40; distance
// volume 50 makes it 20, so (20 - 100) * 30 = -2400, or -24 dB. Level 0 gives just -30 dB, which
// is still audible, so callers stop the buffer when a volume is 0.
LONG CSoundObject::ComputeAttenuation(BOOL bWithDistance) const
{
    int level = GetChannelVolume() * m_volume / 100;
    if (bWithDistance)
        level = level * m_distanceVolume / 100;
    return static_cast<LONG>((level - 100) * 30);
}

BOOL CSoundObject::WriteAttenuation()
{
    if (m_pBuffer == nullptr)
        return FALSE;
    return SUCCEEDED(m_pBuffer->SetVolume(ComputeAttenuation(m_positional && !m_3dPositioned)));
}

BOOL CSoundObject::CreateBuffer()
{
    CWavResource* pResource = m_resource.GetResourceObject();
    const WAVEFORMATEX* pFormat = pResource != nullptr ? pResource->GetFormat() : nullptr;
    if (pFormat == nullptr)
        return FALSE;
    // A buffer left from an earlier play is replaced, not leaked.
    ReleaseBuffer();
    // The rate is kept in steps of 500 Hz and taken once: 22050 becomes 44, which plays at 22000
    // Hz.
    if (!m_frequencyTaken) {
        m_frequency = static_cast<int32_t>(pFormat->nSamplesPerSec / 500);
        m_frequencyTaken = TRUE;
    }
    CDravek* pFrame = g_pDravek;
    CAudioMixer* pMixer = g_pSoundMixer;
    // Reverb needs the application's setting, a driver with listener reverb and a channel that
    // uses it; if one is missing, the plain buffer serves.
    if (pFrame != nullptr && pMixer != nullptr && pFrame->IsReverbEnabled() &&
        (pMixer->m_reverbFlags & CEaxReverb::ListenerReverb) != 0 && pFrame->ChannelUsesReverb(m_channel))
        return CreateReverbBuffer(pFrame->GetChannelReverbMix(m_channel, pMixer->m_environment));
    return CreatePlainBuffer();
}

BOOL CSoundObject::CreatePlainBuffer()
{
    CAudioMixer* pMixer = g_pSoundMixer;
    CWavResource* pResource = m_resource.GetResourceObject();
    if (pMixer == nullptr || pMixer->m_pDirectSound == nullptr || pResource == nullptr)
        return FALSE;
    WAVEFORMATEX* pFormat = pResource->GetFormat();
    if (pFormat == nullptr)
        return FALSE;
    ReleaseBuffer();
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(DSBUFFERDESC1);
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = pResource->GetSize();
    desc.lpwfxFormat = pFormat;
    LPDIRECTSOUNDBUFFER pBuffer = nullptr;
    if (FAILED(pMixer->m_pDirectSound->CreateSoundBuffer(&desc, &pBuffer, nullptr)) || pBuffer == nullptr)
        return FALSE;
    m_pBuffer = pBuffer;
    m_3dPositioned = FALSE;
    // The distance goes into the volume of a positional sound, as nothing else applies it to a
    // plain buffer. If a setting fails, the buffer is dropped rather than played with the wrong
    // values.
    if (FAILED(m_pBuffer->SetVolume(ComputeAttenuation(m_positional))) ||
        FAILED(m_pBuffer->SetPan(PanToDirectSound(m_pan))) ||
        FAILED(m_pBuffer->SetFrequency(static_cast<DWORD>(m_frequency) * 500))) {
        ReleaseBuffer();
        return FALSE;
    }
    // FillBuffer locks exactly this many bytes and refuses 0 or less.
    m_bufferBytes = static_cast<int32_t>(desc.dwBufferBytes);
    return TRUE;
}

BOOL CSoundObject::CreateReverbBuffer(float fMix)
{
    CAudioMixer* pMixer = g_pSoundMixer;
    CWavResource* pResource = m_resource.GetResourceObject();
    if (pMixer == nullptr || pMixer->m_pDirectSound == nullptr || pResource == nullptr)
        return FALSE;
    WAVEFORMATEX* pFormat = pResource->GetFormat();
    if (pFormat == nullptr)
        return FALSE;
    ReleaseBuffer();
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(DSBUFFERDESC1);
    // No pan control here: DirectSound does not allow it together with 3D control.
    desc.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = pResource->GetSize();
    desc.lpwfxFormat = pFormat;
    LPDIRECTSOUNDBUFFER pBuffer = nullptr;
    if (FAILED(pMixer->m_pDirectSound->CreateSoundBuffer(&desc, &pBuffer, nullptr)) || pBuffer == nullptr)
        return CreatePlainBuffer();
    m_pBuffer = pBuffer;
    m_3dPositioned = FALSE;

    LPDIRECTSOUND3DBUFFER p3d = nullptr;
    void* pInterface = nullptr;
    if (SUCCEEDED(pBuffer->QueryInterface(IID_IDirectSound3DBuffer, &pInterface)))
        p3d = static_cast<LPDIRECTSOUND3DBUFFER>(pInterface);
    bool ok = true;
    if (m_positional) {
        if (p3d != nullptr) {
            // The volume leaves out the distance because DirectSound lowers it itself beyond the
            // minimum distance of 128; including it would count it twice.
            ok = SUCCEEDED(pBuffer->SetVolume(ComputeAttenuation(FALSE))) &&
                 SUCCEEDED(p3d->SetMinDistance(128.0f, DS3D_IMMEDIATE)) &&
                 SUCCEEDED(p3d->SetPosition(static_cast<float>(m_x), static_cast<float>(m_y),
                                            static_cast<float>(m_z), DS3D_IMMEDIATE));
            m_3dPositioned = ok ? TRUE : FALSE;
        } else {
            // Without the 3D interface m_3dPositioned stays FALSE, so the distance is worked out
            // here, as for a plain buffer.
            ok = SUCCEEDED(pBuffer->SetVolume(ComputeAttenuation(TRUE)));
        }
    } else {
        // Head-relative at the origin: the sound is at the listener.
        ok = p3d != nullptr && SUCCEEDED(p3d->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE)) &&
             SUCCEEDED(pBuffer->SetVolume(ComputeAttenuation(FALSE)));
    }
    if (p3d != nullptr)
        p3d->Release();
    ok = ok && SUCCEEDED(pBuffer->SetFrequency(static_cast<DWORD>(m_frequency) * 500));
    // A reverb buffer that could not be fully set up is replaced by a plain one, so a 3D failure
    // costs the effect and not the sound.
    if (!ok) {
        ReleaseBuffer();
        return CreatePlainBuffer();
    }
    m_bufferBytes = static_cast<int32_t>(desc.dwBufferBytes);
    // A driver refusing the mix leaves the driver's own mix; the sound plays.
    pMixer->m_reverb.SetBufferMix(pBuffer, fMix);
    return TRUE;
}

BOOL CSoundObject::FillBuffer()
{
    DK_ASSERT_MSG(m_pBuffer != nullptr, "FillBuffer without a buffer");
    CWavResource* pResource = m_resource.GetResourceObject();
    if (pResource == nullptr || m_bufferBytes <= 0)
        return FALSE;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    // Lock can answer with two parts, and the second may be null. Both are zeroed first, so bytes
    // that CopyData does not write hold no leftovers.
    if (FAILED(m_pBuffer->Lock(0, static_cast<DWORD>(m_bufferBytes), &p1, &n1, &p2, &n2, 0)))
        return FALSE;
    if (p1 != nullptr)
        std::memset(p1, 0, n1);
    if (p2 != nullptr)
        std::memset(p2, 0, n2);
    // The result is held back until after Unlock, because the buffer must be unlocked even when
    // the copy failed.
    const BOOL copied = pResource->CopyData(p1, static_cast<int32_t>(n1), p2, static_cast<int32_t>(n2));
    if (FAILED(m_pBuffer->Unlock(p1, n1, p2, n2)))
        return FALSE;
    return copied;
}

BOOL CSoundObject::ApplyPitchVariance()
{
    if (m_pBuffer == nullptr)
        return FALSE;
    const int r = GetRandomInRange(100, 0);
    // An r of 50 leaves the base rate. With variance 10, base 44 and r 75 the step is 10 * 25 / 50
    // = 5, so f is 49, or 24500 Hz. The limits keep it between 500 and 50000 Hz. m_frequency is
    // not changed, so variations do not add up over repeated plays.
    int f = m_pitchVariance * (r - 50) / 50 + m_frequency;
    if (f < 1)
        f = 1;
    if (f > 100)
        f = 100;
    return SUCCEEDED(m_pBuffer->SetFrequency(static_cast<DWORD>(f) * 500));
}
