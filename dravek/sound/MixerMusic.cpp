// Music control of the mixer: the game's song numbers and transition kinds
// turned into the music manager's requests, and the mixer's own record of the
// current and last song. Every operation holds the mixer's lock and does
// nothing while the music system is not started.

#include "sound/AudioMixer.h"

#include "frame/DkAssert.h"
#include "Music.h"
#include "Sound.h"

#include <cstdio>
#include <string>

namespace {

// Song numbers -1 and 0 both mean no song.
bool IsRealSong(int nSong)
{
    return nSong > 0;
}

// The nominal fade time of a transition kind, or -1 for a kind that fades
// nowhere (kinds 0 and 3: 1500 ms, 4 and 6: 15000 ms, 5: 200 ms, 7: 10 ms,
// any other with bit 16 set: its low 16 bits).
int FadeTimeOfKind(int nKind)
{
    switch (nKind) {
    case 0:
    case 3:
        return 1500;
    case 4:
    case 6:
        return 15000;
    case 5:
        return 200;
    case 7:
        return 10;
    default:
        if ((nKind & 0x10000) != 0)
            return nKind & 0xFFFF;
        return -1;
    }
}

} // namespace

void CAudioMixer::SetMusicFolder(const CString& sFolder)
{
    MixerLock lock(this);
    if (!m_bMusicStarted.load())
        return;
    DK_ASSERT_MSG(m_songCount == 0, "Music folder changed after the song list was loaded");
    CString folder = sFolder;
    int length = folder.GetLength();
    if (length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\'))
        folder = folder.Left(length - 1);
    m_musicFolder = folder;
}

BOOL CAudioMixer::LoadSongList(const CString& sFileName)
{
    MixerLock lock(this);
    if (!m_bMusicStarted.load())
        return FALSE;
    DK_ASSERT_MSG(m_songCount == 0, "Song list loaded twice");
    MusSetFolder((LPCSTR)m_musicFolder, "acm");
    int count = MusLoadSongList((LPCSTR)sFileName, (LPCSTR)m_musicFolder);
    m_songCount = count > 0 ? count : 0;
    return TRUE;
}

BOOL CAudioMixer::LoadSongs(int nCount, const char* const* pNames)
{
    MixerLock lock(this);
    if (!m_bMusicStarted.load())
        return FALSE;
    DK_ASSERT_MSG(m_songCount == 0, "Song list loaded twice");
    if (nCount < 1 || nCount > MUS_MAX_SONGS || pNames == nullptr)
        return FALSE;
    std::string paths[MUS_MAX_SONGS];
    const char* pointers[MUS_MAX_SONGS];
    for (int i = 0; i < nCount; ++i) {
        paths[i] = std::string((LPCSTR)m_musicFolder) + "/" + (pNames[i] != nullptr ? pNames[i] : "");
        pointers[i] = paths[i].c_str();
    }
    MusSetFolder((LPCSTR)m_musicFolder, "acm");
    MusBuildSongTable(pointers, nCount);
    int count = MusGetSongCount();
    m_songCount = count > 0 ? count : 0;
    return TRUE;
}

void CAudioMixer::StartSong(int nSong, int nKind)
{
    StartSongAt(nSong, 0, -1, nKind);
}

void CAudioMixer::StartSongSection(int nSong, int nSection, int nKind)
{
    StartSongAt(nSong, nSection, -1, nKind);
}

void CAudioMixer::StartSongAt(int nSong, int nSection, int nPosition, int nKind)
{
    MixerLock lock(this);
    if (!IsMusicEnabled() || !m_bMusicStarted.load())
        return;
    if (nSection < 0) {
        nSection = 0;
        nPosition = -1;
    }
    const bool bSameSong = nSong == m_currentSong;
    if (!bSameSong) {
        const int fade = FadeTimeOfKind(nKind);
        if (IsRealSong(nSong)) {
            if (nKind == 1)
                MusPlaySongAt(nSong, nSection, nPosition);
            else if (nKind == 2)
                MusQueueSong(nSong, nSection, nPosition);
            else if (fade >= 0)
                MusFadeToSong(nSong, nSection, nPosition, fade);
            // Any other kind asks nothing: the song is only recorded.
        } else {
            if (nKind == 1)
                StopMusic(TRUE);
            else if (nKind == 2 || fade < 0)
                StopMusic(FALSE);
            else
                MusFadeToSong(-1, nSection, nPosition, fade);
        }
        const int recorded = IsRealSong(nSong) ? nSong : -1;
        m_currentSong = recorded;
        m_lastSong = recorded;
    }
    // A stored position fades the music in again; this replaces a fade-out
    // just begun, and the switch it would have made does not happen.
    if (nSong >= 0 && nPosition >= 0 && (bSameSong || (nKind != 0 && nKind != 2)))
        MusFadeIn(5000);
}

void CAudioMixer::StopMusic(BOOL bNow)
{
    MixerLock lock(this);
    if (!m_bMusicStarted.load() || m_currentSong == -1)
        return;
    if (bNow)
        MusStopNow();
    else
        MusStopAfterSection();
    m_lastSong = m_currentSong;
    m_currentSong = -1;
}

BOOL CAudioMixer::EnableMusic(BOOL bOn)
{
    MixerLock lock(this);
    const BOOL bWas = IsMusicEnabled();
    if ((bOn != FALSE) == (bWas != FALSE))
        return bOn;
    if (bOn) {
        m_flags.fetch_or(SOUND_MIXER_MUSIC_ENABLED);
        StartSongAt(m_currentSong, -1, -1, 0);
    } else {
        StopMusic(TRUE);
        m_flags.fetch_and(~SOUND_MIXER_MUSIC_ENABLED);
        m_storedSong = -1;
        m_storedSection = -1;
        m_storedPosition = -1;
        m_storedExtra = 0;
    }
    return bWas;
}

void CAudioMixer::SetMusicVolume(int nPercent)
{
    MixerLock lock(this);
    if (m_bMusicStarted.load())
        MusSetVolume(nPercent * 32767 / 100);
}

int CAudioMixer::GetMusicVolume()
{
    MixerLock lock(this);
    if (!m_bMusicStarted.load())
        return 0;
    return MusGetVolume() * 100 / 32767;
}

int CAudioMixer::GetCurrentSong()
{
    MixerLock lock(this);
    return m_bMusicStarted.load() ? MusGetPlayingSong() : -1;
}

int CAudioMixer::GetCurrentSection()
{
    MixerLock lock(this);
    return m_bMusicStarted.load() ? MusGetPlayingSection() : -1;
}

int CAudioMixer::GetSectionPosition()
{
    MixerLock lock(this);
    return m_bMusicStarted.load() ? MusGetPlayingSectionPosition() : 0;
}

BOOL CAudioMixer::IsMusicSilent()
{
    MixerLock lock(this);
    if (!m_bMusicStarted.load())
        return TRUE;
    return MusGetCurrentSong() < 0;
}

BOOL CAudioMixer::IsMusicFading()
{
    MixerLock lock(this);
    return m_bMusicStarted.load() && MusIsFading();
}

// Runs on the timer thread in every tick. It takes no mixer lock: the flags
// are atomic and the library serialises its own entry points (a shutdown that
// races this call finds the library stopped).
void CAudioMixer::UpdateMusic()
{
    if (!IsMusicEnabled() || !m_bMusicStarted.load())
        return;
    SndServiceAll();
    MusService();
}

void CAudioMixer::SetStoredMusicState(int nSong, int nSection, int nPosition, int nExtra)
{
    MixerLock lock(this);
    if (!IsMusicEnabled())
        return;
    m_storedSong = nSong;
    m_storedSection = nSection;
    m_storedPosition = nPosition;
    m_storedExtra = nExtra;
}

void CAudioMixer::GetStoredMusicState(int* pSong, int* pSection, int* pPosition, int* pExtra)
{
    MixerLock lock(this);
    if (pSong != nullptr)
        *pSong = m_storedSong;
    if (pSection != nullptr)
        *pSection = m_storedSection;
    if (pPosition != nullptr)
        *pPosition = m_storedPosition;
    if (pExtra != nullptr)
        *pExtra = m_storedExtra;
}

void CAudioMixer::SetSongSlot(int nSlot, int nSong)
{
    MixerLock lock(this);
    DK_ASSERT_MSG(nSlot >= 0 && nSlot < 10, "Song slot out of range");
    DK_ASSERT_MSG(nSong >= 0 && nSong < m_songCount, "Song out of range");
    m_songSlots[nSlot] = nSong;
}

void CAudioMixer::PlaySongSlot(int nSlot, BOOL bNow)
{
    MixerLock lock(this);
    if (!m_bMusicStarted.load() || nSlot < 0 || nSlot >= 10)
        return;
    const int song = m_songSlots[nSlot];
    if (song == m_currentSong)
        return;
    if (song == -1)
        StopMusic(bNow);
    else if (bNow)
        MusPlaySongNow(song);
    else
        MusQueueSong(song, 0, 0);
    m_currentSong = song;
    m_lastSong = song;
}

void CAudioMixer::WaitForMusicFade() {}

int CAudioMixer::GetRequestedSong()
{
    MixerLock lock(this);
    return m_currentSong;
}

int CAudioMixer::GetLastSong()
{
    MixerLock lock(this);
    return m_lastSong;
}

CString CAudioMixer::GetMusicFolder()
{
    MixerLock lock(this);
    return m_musicFolder;
}
