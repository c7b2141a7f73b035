#include "sound/AudioMixer.h"

#include "Dravek.h"

// ---- CSoundChannel --------------------------------------------------------------

CSoundChannel::CSoundChannel() : m_mode(0), m_volume(100), m_baseVolume(100) {}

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

// ---- CAudioMixer -------------------------------------------------------------------

CAudioMixer::CAudioMixer()
    : m_hWnd(nullptr),
      m_initialized(FALSE),
      m_voiceLimit(0),
      m_channels(nullptr),
      m_highestChannel(-1),
      m_limit(1),
      m_musicFolder(".\\music"),
      m_currentSong(-1),
      m_currentSection(-1),
      m_sectionPosition(0),
      m_lastSong(-1),
      m_musicUpdates(0)
{
}

CAudioMixer::~CAudioMixer()
{
    ShutDown();
}

void CAudioMixer::StartUp(HWND hWnd, int nVoiceLimit, int nChannels)
{
    if (m_initialized)
        ShutDown();
    m_hWnd = hWnd;
    m_voiceLimit = nVoiceLimit;
    if (nChannels > 0) {
        m_channels = new CSoundChannel*[static_cast<size_t>(nChannels)];
        for (int i = 0; i < nChannels; ++i)
            m_channels[i] = new CSoundChannel();
        m_highestChannel = nChannels - 1;
    }
    m_initialized = TRUE;
    // The application sets up its music folder, song list and channels.
    if (g_pDravek != nullptr)
        g_pDravek->InitializeSoundSettings();
}

void CAudioMixer::ShutDown()
{
    StopMusic(TRUE);
    if (m_channels != nullptr) {
        for (int i = 0; i <= m_highestChannel; ++i)
            delete m_channels[i];
        delete[] m_channels;
        m_channels = nullptr;
    }
    m_highestChannel = -1;
    m_hWnd = nullptr;
    m_initialized = FALSE;
}

void CAudioMixer::UpdateMusic()
{
    CSingleLock lock(&m_musicLock, TRUE);
    ++m_musicUpdates;
}

void CAudioMixer::StopMusic(BOOL bNow)
{
    CSingleLock lock(&m_musicLock, TRUE);
    if (bNow && m_currentSong >= 0)
        m_lastSong = m_currentSong;
    m_currentSong = -1;
    m_currentSection = -1;
    m_sectionPosition = 0;
}

void CAudioMixer::StartSong(int nSong, int /*nTransition*/)
{
    CSingleLock lock(&m_musicLock, TRUE);
    if (nSong < 0) {
        m_currentSong = -1;
        m_currentSection = -1;
    } else {
        m_currentSong = nSong;
        m_currentSection = 0;
    }
    m_sectionPosition = 0;
}

int CAudioMixer::GetCurrentSong()
{
    CSingleLock lock(&m_musicLock, TRUE);
    return m_currentSong;
}

int CAudioMixer::GetCurrentSection()
{
    CSingleLock lock(&m_musicLock, TRUE);
    return m_currentSection;
}

int CAudioMixer::GetSectionPosition()
{
    CSingleLock lock(&m_musicLock, TRUE);
    return m_sectionPosition;
}

void CAudioMixer::SetMusicFolder(const CString& sFolder)
{
    CSingleLock lock(&m_musicLock, TRUE);
    m_musicFolder = sFolder;
}

BOOL CAudioMixer::LoadSongList(const CString& sFileName)
{
    CSingleLock lock(&m_musicLock, TRUE);
    m_songList = sFileName;
    CString path = m_musicFolder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += sFileName;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void CAudioMixer::SetLimit(int nLimit)
{
    m_limit = nLimit;
}

CSoundChannel* CAudioMixer::GetChannel(int n)
{
    if (m_channels == nullptr || n < 0 || n > m_highestChannel)
        return nullptr;
    return m_channels[n];
}
