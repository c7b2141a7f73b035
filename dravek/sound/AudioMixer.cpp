// Channels, playing-buffer entries and the mixer's device and lists.
//
// Every list walk that calls into sound objects walks a copy of the list and
// checks before each call that the element is still listed: a stop made
// inside the walk may tidy the lists (the re-entry guards keep the nested
// tidy-ups out of the walks that set them).

#include "sound/AudioMixer.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "Music.h"
#include "Sound.h"
#include "sound/SoundObject.h"

#include <climits>
#include <mutex>
#include <vector>

uint8_t g_soundSqrtTable[SOUND_SQRT_TABLE_SIZE];
// g_pSoundMixer is defined beside the sound object (SoundObject.cpp).

namespace {

char s_noAreaMarker;

void FillSqrtTable()
{
    static std::once_flag once;
    std::call_once(once, [] {
        int root = 0;
        for (int i = 0; i < SOUND_SQRT_TABLE_SIZE; ++i) {
            while ((root + 1) * (root + 1) <= i)
                ++root;
            g_soundSqrtTable[i] = static_cast<uint8_t>(root);
        }
    });
}

// The music manager reads every music file as compressed audio.
int EveryMusicFileIsCompressed(char*)
{
    return 1;
}

void IgnoreLibraryMessage(const char*) {}

template <typename T>
std::vector<T*> Snapshot(CPtrList& list)
{
    std::vector<T*> items;
    items.reserve(static_cast<size_t>(list.GetCount()));
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        items.push_back(static_cast<T*>(list.GetNext(pos)));
    return items;
}

bool Contains(CPtrList& list, void* p)
{
    return list.Find(p) != nullptr;
}

bool RemoveFrom(CPtrList& list, void* p)
{
    POSITION pos = list.Find(p);
    if (pos == nullptr)
        return false;
    list.RemoveAt(pos);
    return true;
}

} // namespace

// ---- CSoundChannel --------------------------------------------------------------

CSoundChannel::CSoundChannel() : m_mode(0), m_volume(100), m_baseVolume(100), m_queue(10) {}

CSoundChannel::~CSoundChannel()
{
    m_queue.RemoveAll();
}

void CSoundChannel::SetMode(int nMode)
{
    if (nMode >= 0 && nMode <= 3)
        m_mode = nMode;
}

void CSoundChannel::SetVolume(int nVolume)
{
    if (nVolume >= 0 && nVolume <= 100)
        m_volume = nVolume * m_baseVolume / 100;
}

void CSoundChannel::SetBaseVolume(int nVolume)
{
    if (nVolume >= 0 && nVolume <= 100)
        m_baseVolume = nVolume;
}

// ---- CSoundVoice ------------------------------------------------------------------

CSoundVoice::CSoundVoice() : m_pSound(nullptr), m_pBuffer(nullptr), m_channel(-1), m_priority(INT32_MAX) {}

CSoundVoice::~CSoundVoice()
{
    Release();
}

void CSoundVoice::Attach(CSoundObject* pSound)
{
    m_pSound = pSound;
    if (pSound != nullptr) {
        m_channel = pSound->GetChannel();
        m_priority = pSound->GetPriority();
    }
}

BOOL CSoundVoice::IsPlaying()
{
    if (m_pSound != nullptr)
        return m_pSound->IsPlaying();
    DK_ASSERT_MSG(m_pBuffer != nullptr, "Playing-buffer entry without a buffer");
    DWORD status = 0;
    if (m_pBuffer->GetStatus(&status) != DS_OK)
        return FALSE;
    return (status & DSBSTATUS_PLAYING) != 0;
}

int CSoundVoice::GetChannel() const
{
    return m_pSound != nullptr ? m_pSound->GetChannel() : m_channel;
}

int CSoundVoice::GetPriority() const
{
    return m_pSound != nullptr ? m_pSound->GetPriority() : m_priority;
}

BOOL CSoundVoice::IsLooping() const
{
    return m_pSound != nullptr ? m_pSound->IsLooping() : FALSE;
}

BOOL CSoundVoice::UpdatePositionalVolume()
{
    if (m_pSound != nullptr)
        return m_pSound->UpdatePositionalVolume();
    return FALSE;
}

BOOL CSoundVoice::Stop()
{
    if (m_pSound != nullptr)
        return m_pSound->Stop();
    DK_ASSERT_MSG(m_pBuffer != nullptr, "Playing-buffer entry without a buffer");
    m_pBuffer->Stop();
    if (CAudioMixer* pMixer = g_pSoundMixer)
        pMixer->UpdatePlayingSounds();
    return TRUE;
}

void CSoundVoice::Release()
{
    if (m_pSound != nullptr) {
        m_pSound->ReleaseBuffer();
        return;
    }
    if (m_pBuffer != nullptr) {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
}

// ---- CAudioMixer: construction and device -----------------------------------------

CAudioMixer::CAudioMixer()
    : m_pDirectSound(nullptr),
      m_pPrimary(nullptr),
      m_bAvailable(FALSE),
      m_channels(nullptr),
      m_highestChannel(-1),
      m_playing(10),
      m_looping(10),
      m_parked(10),
      m_flags(SOUND_MIXER_SOUND_ENABLED | SOUND_MIXER_MUSIC_ENABLED),
      m_bTidying(FALSE),
      m_bStopping(FALSE),
      m_bServicingQueues(FALSE),
      m_bRemovingLooping(FALSE),
      m_hWnd(nullptr),
      m_voiceLimit(0),
      m_panWidth(1),
      m_listenX(-1),
      m_listenY(-1),
      m_listenZ(0),
      m_pCurrentArea(nullptr),
      m_userSetting(0),
      m_cdAuxDevice(0),
      m_cdDevice(0),
      m_cdTrack(1),
      m_cdMinutes(0),
      m_cdSeconds(0),
      m_cdFrames(0),
      m_bCdAvailable(FALSE),
      m_cdVolume(0),
      m_cdCommandCount(0),
      m_reverbFlags(0),
      m_environment(0),
      m_pListener(nullptr),
      m_bMusicStarted(FALSE),
      m_musicFolder("./music"),
      m_songCount(0),
      m_currentSong(-1),
      m_lastSong(-1),
      m_storedSong(-1),
      m_storedSection(-1),
      m_storedPosition(-1),
      m_storedExtra(0)
{
    for (int32_t& slot : m_songSlots)
        slot = -1;
    FillSqrtTable();
}

CAudioMixer::~CAudioMixer()
{
    ShutDown();
    for (int32_t& slot : m_songSlots)
        slot = -1;
    m_looping.RemoveAll();
    m_parked.RemoveAll();
    CAudioMixer* pSelf = this;
    g_pSoundMixer.compare_exchange_strong(pSelf, nullptr);
}

CGameArea* CAudioMixer::NoAreaMarker()
{
    return reinterpret_cast<CGameArea*>(&s_noAreaMarker);
}

void CAudioMixer::CreateChannels(int nChannels)
{
    MixerLock lock(this);
    if (m_channels != nullptr) {
        for (int i = 0; i <= m_highestChannel; ++i)
            delete m_channels[i];
        delete[] m_channels;
        m_channels = nullptr;
    }
    m_highestChannel = -1;
    if (nChannels < 0)
        return;
    // Channels 0 .. nChannels: one more object than sounds ever use.
    m_channels = new CSoundChannel*[static_cast<size_t>(nChannels) + 1];
    for (int i = 0; i <= nChannels; ++i)
        m_channels[i] = new CSoundChannel();
    m_highestChannel = nChannels;
}

void CAudioMixer::StartUp(HWND hWnd, int nVoiceLimit, int nChannels)
{
    MixerLock lock(this);
    if (m_pDirectSound != nullptr || m_bMusicStarted.load())
        ShutDown();
    g_pSoundMixer.store(this);

    m_cdTrack = 1;
    m_cdMinutes = 0;
    m_cdSeconds = 0;
    m_cdFrames = 0;
    m_voiceLimit = nVoiceLimit;
    m_panWidth = 1;
    m_bTidying = FALSE;
    m_bStopping = FALSE;
    m_bServicingQueues = FALSE;
    m_bRemovingLooping = FALSE;
    m_pCurrentArea = nullptr;
    m_hWnd = hWnd;
    CreateChannels(nChannels);

    if (DirectSoundCreate(nullptr, &m_pDirectSound, nullptr) != DS_OK) {
        m_pDirectSound = nullptr;
        return;
    }
    if (m_pDirectSound->SetCooperativeLevel(hWnd, DSSCL_PRIORITY) != DS_OK) {
        ReleaseDirectSound();
        return;
    }
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (m_pDirectSound->CreateSoundBuffer(&desc, &m_pPrimary, nullptr) != DS_OK) {
        m_pPrimary = nullptr;
        ReleaseDirectSound();
        return;
    }
    DSCAPS caps = {};
    caps.dwSize = sizeof(caps);
    if (m_pDirectSound->GetCaps(&caps) == DS_OK) {
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nSamplesPerSec = 22050;
        format.wBitsPerSample = (caps.dwFlags & DSCAPS_PRIMARY16BIT) != 0 ? 16 : 8;
        format.nChannels = (caps.dwFlags & DSCAPS_PRIMARYSTEREO) != 0 ? 2 : 1;
        format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
        format.nAvgBytesPerSec = format.nBlockAlign * 22050u;
        if (m_pPrimary->SetFormat(&format) != DS_OK) {
            ReleaseDirectSound();
            return;
        }
    }
    m_bAvailable = TRUE;

    if (SndInit(hWnd, m_pDirectSound, 16, 8192, 22050) == 0 && MusInit(EveryMusicFileIsCompressed) == 0) {
        SndSetMessageHook(IgnoreLibraryMessage);
        m_bMusicStarted = TRUE;
    }

    OpenCd();

    if (m_bMusicStarted.load() && g_pDravek != nullptr)
        g_pDravek->InitializeSoundSettings();

    InitReverb();
    if ((m_reverbFlags & SOUND_REVERB_LISTENER) != 0) {
        void* pListener = nullptr;
        if (m_pPrimary->QueryInterface(IID_IDirectSound3DListener, &pListener) != DS_OK || pListener == nullptr) {
            m_reverbFlags = 0;
        } else {
            m_pListener = static_cast<LPDIRECTSOUND3DLISTENER>(pListener);
            m_pListener->SetOrientation(0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, DS3D_IMMEDIATE);
        }
    }
}

void CAudioMixer::ShutDown()
{
    MixerLock lock(this);
    CloseCd();
    CreateChannels(-1);
    if (m_bMusicStarted.load()) {
        MusShutdown();
        SndShutdown();
        m_bMusicStarted = FALSE;
        // The music manager forgot its song: so does the mixer, or the next
        // start-up would never ask for this song again.
        if (m_currentSong != -1) {
            m_lastSong = m_currentSong;
            m_currentSong = -1;
        }
    }
    m_songCount = 0;
    ReleaseDirectSound();
    m_bAvailable = FALSE;
    m_bCdAvailable = FALSE;
}

void CAudioMixer::ReleaseDirectSound()
{
    MixerLock lock(this);
    if (m_bStopping || m_bTidying)
        return;
    if (m_pListener != nullptr) {
        m_pListener->Release();
        m_pListener = nullptr;
    }
    ReleaseReverb();
    while (!m_playing.IsEmpty()) {
        CSoundVoice* pVoice = static_cast<CSoundVoice*>(m_playing.RemoveHead());
        delete pVoice;
    }
    while (!m_parked.IsEmpty()) {
        CSoundObject* pSound = static_cast<CSoundObject*>(m_parked.RemoveHead());
        pSound->ReleaseBuffer();
    }
    if (m_pPrimary != nullptr) {
        m_pPrimary->Release();
        m_pPrimary = nullptr;
    }
    if (m_pDirectSound != nullptr) {
        m_pDirectSound->Release();
        m_pDirectSound = nullptr;
    }
    m_bAvailable = FALSE;
}

// ---- Voices and lists ------------------------------------------------------------------

// Finished entries are deleted; with a current area, entries of other areas
// are deleted and their looping sounds parked. Answers the remaining entry of
// the lowest priority strictly below nBelow (the newest among equals), or null.
static CSoundVoice* TidyPlayingList(CAudioMixer* pMixer, int nBelow)
{
    CSoundVoice* pLowest = nullptr;
    for (POSITION pos = pMixer->m_playing.GetHeadPosition(); pos != nullptr;) {
        POSITION current = pos;
        CSoundVoice* pVoice = static_cast<CSoundVoice*>(pMixer->m_playing.GetNext(pos));
        bool remove = !pVoice->IsPlaying();
        if (!remove && pMixer->m_pCurrentArea != nullptr && pVoice->m_pSound != nullptr) {
            CGameArea* pArea = pVoice->m_pSound->GetArea();
            if (pArea != nullptr && pArea != pMixer->m_pCurrentArea) {
                if (pVoice->IsLooping())
                    pMixer->Park(pVoice->m_pSound);
                remove = true;
            }
        }
        if (remove) {
            pMixer->m_playing.RemoveAt(current);
            delete pVoice;
            continue;
        }
        if (pVoice->GetPriority() < nBelow && (pLowest == nullptr || pVoice->GetPriority() < pLowest->GetPriority()))
            pLowest = pVoice;
    }
    return pLowest;
}

BOOL CAudioMixer::CanPlay(int nPriority)
{
    MixerLock lock(this);
    if (!IsSoundEnabled())
        return FALSE;
    CSoundVoice* pLowest = TidyPlayingList(this, nPriority);
    if (m_playing.GetCount() < m_voiceLimit)
        return TRUE;
    if (pLowest == nullptr)
        return FALSE;
    if (pLowest->IsLooping())
        Park(pLowest->m_pSound);
    RemoveFrom(m_playing, pLowest);
    delete pLowest;
    return TRUE;
}

void CAudioMixer::AddPlayingSound(CSoundObject* pSound)
{
    MixerLock lock(this);
    if (!m_bAvailable)
        return;
    CSoundVoice* pVoice = new CSoundVoice();
    pVoice->Attach(pSound);
    m_playing.AddHead(pVoice);
}

CSoundVoice* CAudioMixer::FindVoice(CSoundObject* pSound)
{
    MixerLock lock(this);
    for (POSITION pos = m_playing.GetHeadPosition(); pos != nullptr;) {
        CSoundVoice* pVoice = static_cast<CSoundVoice*>(m_playing.GetNext(pos));
        if (pVoice->m_pSound == pSound)
            return pVoice;
    }
    return nullptr;
}

void CAudioMixer::DetachSound(CSoundObject* pSound)
{
    MixerLock lock(this);
    if (pSound == nullptr)
        return;
    CSoundVoice* pVoice = FindVoice(pSound);
    if (pVoice == nullptr)
        return;
    pVoice->Attach(nullptr);
    pVoice->m_pBuffer = pSound->m_pBuffer;
    pSound->m_pBuffer = nullptr;
}

BOOL CAudioMixer::HasPlayingEntry(CSoundObject* pSound)
{
    MixerLock lock(this);
    return IsSoundEnabled() && pSound != nullptr && FindVoice(pSound) != nullptr;
}

void CAudioMixer::RegisterLoopingSound(CSoundObject* pSound)
{
    MixerLock lock(this);
    if (pSound != nullptr && !Contains(m_looping, pSound))
        m_looping.AddHead(pSound);
}

void CAudioMixer::UnregisterLoopingSound(CSoundObject* pSound)
{
    MixerLock lock(this);
    const BOOL bWasSet = m_bRemovingLooping;
    m_bRemovingLooping = TRUE;
    RemoveFrom(m_looping, pSound);
    m_bRemovingLooping = bWasSet;
}

BOOL CAudioMixer::IsLooping(CSoundObject* pSound)
{
    MixerLock lock(this);
    return Contains(m_looping, pSound);
}

BOOL CAudioMixer::IsParked(CSoundObject* pSound)
{
    MixerLock lock(this);
    return Contains(m_parked, pSound);
}

void CAudioMixer::Park(CSoundObject* pSound)
{
    MixerLock lock(this);
    if (pSound != nullptr && !Contains(m_parked, pSound))
        m_parked.AddTail(pSound);
}

void CAudioMixer::Unpark(CSoundObject* pSound)
{
    MixerLock lock(this);
    RemoveFrom(m_parked, pSound);
}

int CAudioMixer::GetPlayingCount()
{
    MixerLock lock(this);
    return static_cast<int>(m_playing.GetCount());
}

void CAudioMixer::UpdatePlayingSounds()
{
    MixerLock lock(this);
    if (!IsSoundEnabled() || m_bTidying)
        return;
    m_bTidying = TRUE;

    if (!m_bStopping)
        TidyPlayingList(this, INT_MIN);

    while (m_playing.GetCount() > m_voiceLimit && !m_playing.IsEmpty()) {
        CSoundVoice* pVoice = static_cast<CSoundVoice*>(m_playing.RemoveHead());
        if (pVoice->IsLooping())
            Park(pVoice->m_pSound);
        delete pVoice;
    }

    for (CSoundObject* pSound : Snapshot<CSoundObject>(m_looping)) {
        if (!Contains(m_looping, pSound))
            continue;
        CGameArea* pArea = pSound->GetArea();
        if (pArea == nullptr || m_pCurrentArea == nullptr || pArea == m_pCurrentArea)
            pSound->UpdatePositionalVolume();
    }

    for (CSoundObject* pSound : Snapshot<CSoundObject>(m_parked)) {
        if (m_playing.GetCount() >= m_voiceLimit)
            break;
        if (!Contains(m_parked, pSound))
            continue;
        CGameArea* pArea = pSound->GetArea();
        if (pArea == nullptr || m_pCurrentArea == nullptr || pArea == m_pCurrentArea) {
            pSound->Replay();
        } else if (!pSound->IsLooping()) {
            RemoveFrom(m_parked, pSound);
            pSound->ReleaseBuffer();
        }
    }

    m_bTidying = FALSE;
}

void CAudioMixer::RefreshPositionalSounds()
{
    MixerLock lock(this);
    if (!IsSoundEnabled() || m_bStopping)
        return;
    for (CSoundObject* pSound : Snapshot<CSoundObject>(m_looping)) {
        if (Contains(m_looping, pSound))
            pSound->UpdatePositionalVolume();
    }
    for (CSoundVoice* pVoice : Snapshot<CSoundVoice>(m_playing)) {
        if (!Contains(m_playing, pVoice) || pVoice->m_pSound == nullptr)
            continue;
        if (!pVoice->IsLooping() && pVoice->IsPlaying())
            pVoice->UpdatePositionalVolume();
    }
}

void CAudioMixer::ServiceQueues()
{
    MixerLock lock(this);
    if (!IsSoundEnabled() || m_bServicingQueues)
        return;
    m_bServicingQueues = TRUE;
    const int count = GetChannelCount();
    for (int channel = 0; channel < count && channel <= m_highestChannel; ++channel) {
        CSoundChannel* pChannel = m_channels[channel];
        if (pChannel->m_mode != SOUND_CHANNEL_QUEUE || pChannel->m_queue.IsEmpty())
            continue;
        CSoundObject* pHead = static_cast<CSoundObject*>(pChannel->m_queue.GetHead());
        if (pHead->IsPlaying())
            continue;
        pChannel->m_queue.RemoveHead();
        if (!pChannel->m_queue.IsEmpty())
            static_cast<CSoundObject*>(pChannel->m_queue.GetHead())->Start(FALSE);
    }
    m_bServicingQueues = FALSE;
}

void CAudioMixer::StopChannel(int nChannel)
{
    MixerLock lock(this);
    // The walk restarts from the head after each stop; an entry is stopped
    // once, so a buffer that refuses to stop cannot hold the walk.
    std::vector<CSoundVoice*> stopped;
    for (;;) {
        CSoundVoice* pFound = nullptr;
        for (POSITION pos = m_playing.GetHeadPosition(); pos != nullptr;) {
            CSoundVoice* pVoice = static_cast<CSoundVoice*>(m_playing.GetNext(pos));
            if (pVoice->GetChannel() != nChannel || !pVoice->IsPlaying())
                continue;
            bool done = false;
            for (CSoundVoice* p : stopped)
                done = done || p == pVoice;
            if (!done) {
                pFound = pVoice;
                break;
            }
        }
        if (pFound == nullptr)
            break;
        stopped.push_back(pFound);
        pFound->Stop();
    }
}

BOOL CAudioMixer::IsChannelBusy(int nChannel)
{
    MixerLock lock(this);
    for (POSITION pos = m_playing.GetHeadPosition(); pos != nullptr;) {
        CSoundVoice* pVoice = static_cast<CSoundVoice*>(m_playing.GetNext(pos));
        if (pVoice->GetChannel() == nChannel && pVoice->IsPlaying())
            return TRUE;
    }
    return FALSE;
}

BOOL CAudioMixer::StopAllSounds()
{
    MixerLock lock(this);
    BOOL bResult = TRUE;
    StopCd();

    if (m_bStopping) {
        bResult = FALSE;
    } else {
        m_bStopping = TRUE;
        for (int channel = 0; channel <= m_highestChannel; ++channel) {
            CSoundChannel* pChannel = m_channels[channel];
            if (pChannel->m_mode != SOUND_CHANNEL_QUEUE)
                continue;
            for (CSoundObject* pSound : Snapshot<CSoundObject>(pChannel->m_queue))
                pSound->Stop();
            pChannel->m_queue.RemoveAll();
        }
        m_bStopping = FALSE;
    }

    if (m_bTidying) {
        bResult = FALSE;
    } else {
        m_bTidying = TRUE;
        for (CSoundVoice* pVoice : Snapshot<CSoundVoice>(m_playing)) {
            if (Contains(m_playing, pVoice))
                pVoice->Stop();
        }
        for (CSoundObject* pSound : Snapshot<CSoundObject>(m_parked)) {
            if (Contains(m_parked, pSound))
                pSound->Stop();
        }
        m_bTidying = FALSE;
    }

    if (m_bRemovingLooping) {
        bResult = FALSE;
    } else {
        m_bRemovingLooping = TRUE;
        for (CSoundObject* pSound : Snapshot<CSoundObject>(m_looping)) {
            if (Contains(m_looping, pSound))
                pSound->Stop();
        }
        m_bRemovingLooping = FALSE;
    }
    return bResult;
}

BOOL CAudioMixer::EnableSound(BOOL bOn)
{
    MixerLock lock(this);
    const BOOL bWas = IsSoundEnabled();
    if ((bOn != FALSE) == (bWas != FALSE))
        return bOn;
    if (bOn) {
        m_flags.fetch_or(SOUND_MIXER_SOUND_ENABLED);
    } else {
        m_flags.fetch_and(~SOUND_MIXER_SOUND_ENABLED);
        StopAllSounds();
    }
    return bWas;
}

// ---- Listener, area and channels -----------------------------------------------------

void CAudioMixer::SetListenPosition(int x, int y, int z)
{
    MixerLock lock(this);
    m_listenX = x;
    m_listenY = y;
    m_listenZ = z;
    if (m_pListener != nullptr)
        m_pListener->SetPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), DS3D_IMMEDIATE);
    RefreshPositionalSounds();
}

void CAudioMixer::GetListenPosition(int* x, int* y, int* z)
{
    MixerLock lock(this);
    if (x != nullptr)
        *x = m_listenX;
    if (y != nullptr)
        *y = m_listenY;
    if (z != nullptr)
        *z = m_listenZ;
}

void CAudioMixer::SetCurrentArea(CGameArea* pArea)
{
    MixerLock lock(this);
    m_pCurrentArea = pArea;
    UpdatePlayingSounds();
}

void CAudioMixer::SetPanWidth(int nPixels)
{
    MixerLock lock(this);
    m_panWidth = nPixels;
}

int CAudioMixer::GetChannelMode(int nChannel)
{
    MixerLock lock(this);
    if (m_channels == nullptr || nChannel < 0 || nChannel > m_highestChannel)
        return 0;
    return m_channels[nChannel]->m_mode;
}

void CAudioMixer::SetVoiceLimit(int n)
{
    MixerLock lock(this);
    m_voiceLimit = n < 1 ? 1 : n;
    UpdatePlayingSounds();
}

int CAudioMixer::GetChannelVolume(int nChannel)
{
    MixerLock lock(this);
    if (m_channels == nullptr || nChannel < 0 || nChannel > m_highestChannel)
        return 0;
    return m_channels[nChannel]->m_volume;
}

CSoundObject* CAudioMixer::FindPlayingSound(CSoundObject* pSound)
{
    MixerLock lock(this);
    if (pSound == nullptr)
        return m_playing.IsEmpty() ? nullptr : static_cast<CSoundVoice*>(m_playing.GetHead())->m_pSound;
    return FindVoice(pSound) != nullptr ? pSound : nullptr;
}

void CAudioMixer::SetChannelMode(int nChannel, int nMode)
{
    MixerLock lock(this);
    if (m_channels == nullptr || nChannel < 1 || nChannel > m_highestChannel)
        return;
    m_channels[nChannel]->SetMode(nMode >= 0 && nMode <= 3 ? nMode : 0);
}

void CAudioMixer::SetChannelVolume(int nChannel, int nVolume)
{
    MixerLock lock(this);
    if (m_channels == nullptr || nChannel < 0 || nChannel > m_highestChannel)
        return;
    m_channels[nChannel]->m_volume = nVolume < 0 ? 0 : (nVolume > 100 ? 100 : nVolume);
    for (CSoundVoice* pVoice : Snapshot<CSoundVoice>(m_playing)) {
        if (Contains(m_playing, pVoice) && pVoice->GetChannel() == nChannel)
            pVoice->UpdatePositionalVolume();
    }
}

CSoundChannel* CAudioMixer::GetChannel(int n)
{
    MixerLock lock(this);
    if (m_channels == nullptr || n < 0 || n > m_highestChannel)
        return nullptr;
    return m_channels[n];
}

// ---- Reverb -------------------------------------------------------------------------------

void CAudioMixer::InitReverb()
{
    MixerLock lock(this);
    m_reverbFlags = m_pDirectSound != nullptr ? m_reverb.Probe(m_pDirectSound) : 0;
    if ((m_reverbFlags & SOUND_REVERB_LISTENER) != 0 && m_reverb.SetEnvironment(m_environment))
        m_environment = m_reverb.GetEnvironmentIndex();
}

void CAudioMixer::ReleaseReverb()
{
    MixerLock lock(this);
    m_reverb.Release();
    m_reverbFlags = 0;
}

BOOL CAudioMixer::SetReverbEnvironment(int nEnvironment)
{
    MixerLock lock(this);
    m_environment = nEnvironment;
    if ((m_reverbFlags & SOUND_REVERB_LISTENER) == 0 || !m_reverb.SetEnvironment(nEnvironment))
        return FALSE;
    m_environment = m_reverb.GetEnvironmentIndex();
    return TRUE;
}
