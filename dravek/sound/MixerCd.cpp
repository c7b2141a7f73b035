// The mixer's CD audio, MIDI music and wave-streaming members.
//
// CD commands go out only when start-up found an auxiliary device with CD
// technology; their MCI results are ignored. The MIDI members report whether
// their command strings succeeded. All of it runs under the mixer's lock.
#include "sound/AudioMixer.h"

#include "frame/Dravek.h"
#include "RiffWave.h"

namespace {

// Both channels of an auxiliary volume: left in the low word.
DWORD BothChannels(DWORD level)
{
    return (level & 0xFFFF) | ((level & 0xFFFF) << 16);
}

// Sends one command to the CD device, counting it.
MCIERROR SendCdCommand(CAudioMixer* pMixer, UINT nMessage, DWORD_PTR dwFlags, DWORD_PTR dwParameters)
{
    ++pMixer->m_cdCommandCount;
    return mciSendCommandA(pMixer->m_cdDevice, nMessage, dwFlags, dwParameters);
}

// Sends one MCI command string with the mixer's window for notifications;
// the string is kept as the last one sent.
BOOL SendMidiString(CAudioMixer* pMixer, const CString& sCommand)
{
    pMixer->m_lastMciString = sCommand;
    return mciSendStringA((LPCSTR)sCommand, nullptr, 0, pMixer->m_hWnd) == 0;
}

} // namespace

// ---- CD audio ------------------------------------------------------------------

void CAudioMixer::OpenCd()
{
    MixerLock lock(this);
    const UINT count = auxGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        AUXCAPSA caps = {};
        if (auxGetDevCapsA(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR || caps.wTechnology != AUXCAPS_CDAUDIO)
            continue;
        // The last device found wins.
        if (m_cdDevice != 0)
            CloseCd();
        m_cdAuxDevice = id;
        MCI_OPEN_PARMSA open = {};
        open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<DWORD_PTR>(MCI_DEVTYPE_CD_AUDIO));
        ++m_cdCommandCount;
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, reinterpret_cast<DWORD_PTR>(&open));
        m_cdDevice = open.wDeviceID;
        MCI_SET_PARMS set = {};
        set.dwTimeFormat = MCI_FORMAT_TMSF;
        SendCdCommand(this, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set));
        m_bCdAvailable = TRUE;
    }
}

void CAudioMixer::CloseCd()
{
    MixerLock lock(this);
    if (m_cdDevice != 0) {
        MCI_GENERIC_PARMS close = {};
        SendCdCommand(this, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&close));
        m_cdDevice = 0;
    }
}

void CAudioMixer::StopCd()
{
    MixerLock lock(this);
    if (!m_bCdAvailable)
        return;
    MCI_GENERIC_PARMS stop = {};
    SendCdCommand(this, MCI_STOP, 0, reinterpret_cast<DWORD_PTR>(&stop));
}

void CAudioMixer::SetCdPosition(int nTrack, int nMinutes, int nSeconds, int nFrames)
{
    MixerLock lock(this);
    m_cdTrack = nTrack;
    m_cdMinutes = nMinutes;
    m_cdSeconds = nSeconds;
    m_cdFrames = nFrames;
}

void CAudioMixer::GetCdPosition(int* pTrack, int* pMinutes, int* pSeconds, int* pFrames)
{
    MixerLock lock(this);
    if (pTrack != nullptr)
        *pTrack = m_cdTrack;
    if (pMinutes != nullptr)
        *pMinutes = m_cdMinutes;
    if (pSeconds != nullptr)
        *pSeconds = m_cdSeconds;
    if (pFrames != nullptr)
        *pFrames = m_cdFrames;
}

void CAudioMixer::PlayCd()
{
    MixerLock lock(this);
    if (!m_bCdAvailable)
        return;
    MCI_PLAY_PARMS play = {};
    play.dwFrom = MCI_MAKE_TMSF(static_cast<BYTE>(m_cdTrack), static_cast<BYTE>(m_cdMinutes),
                                static_cast<BYTE>(m_cdSeconds), static_cast<BYTE>(m_cdFrames));
    SendCdCommand(this, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
}

void CAudioMixer::PauseCd()
{
    MixerLock lock(this);
    if (!m_bCdAvailable)
        return;
    MCI_GENERIC_PARMS pause = {};
    SendCdCommand(this, MCI_PAUSE, 0, reinterpret_cast<DWORD_PTR>(&pause));
}

void CAudioMixer::ResumeCd()
{
    MixerLock lock(this);
    if (!m_bCdAvailable)
        return;
    MCI_PLAY_PARMS play = {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(m_hWnd);
    SendCdCommand(this, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
}

BOOL CAudioMixer::SetCdVolume(int nVolume)
{
    MixerLock lock(this);
    // Above 100 the level would spill into the other channel's word.
    if (nVolume < 0)
        nVolume = 0;
    if (nVolume > 100)
        nVolume = 100;
    m_cdVolume = nVolume;
    if (!m_bCdAvailable)
        return FALSE;
    ++m_cdCommandCount;
    return auxSetVolume(m_cdAuxDevice, BothChannels(static_cast<DWORD>(nVolume) * 655)) == MMSYSERR_NOERROR;
}

int CAudioMixer::GetCdVolume()
{
    MixerLock lock(this);
    if (!m_bCdAvailable)
        return -1;
    DWORD volume = 0;
    ++m_cdCommandCount;
    if (auxGetVolume(m_cdAuxDevice, &volume) != MMSYSERR_NOERROR)
        return -1;
    m_cdVolume = static_cast<int32_t>((volume & 0xFFFF) / 655);
    return m_cdVolume;
}

// ---- MIDI music -----------------------------------------------------------------

BOOL CAudioMixer::PlayMidiFile(const char* pPath)
{
    MixerLock lock(this);
    if (pPath == nullptr)
        return FALSE;
    const BOOL closed = SendMidiString(this, "close all");
    // The path goes into the command as it is; the platform's command
    // interface has no sequencer and refuses every open, so the string never
    // reaches a device. Nothing is played after a refused open.
    CString open;
    open.Format("open %s type sequencer alias MUSIC", pPath);
    if (!SendMidiString(this, open))
        return FALSE;
    return SendMidiString(this, "play MUSIC from 0") && closed;
}

BOOL CAudioMixer::StopMidi()
{
    MixerLock lock(this);
    return SendMidiString(this, "stop MUSIC");
}

BOOL CAudioMixer::ResumeMidi()
{
    MixerLock lock(this);
    return SendMidiString(this, "play MUSIC notify");
}

BOOL CAudioMixer::CloseMidi()
{
    MixerLock lock(this);
    return SendMidiString(this, "close all");
}

BOOL CAudioMixer::RestartMidi()
{
    MixerLock lock(this);
    return SendMidiString(this, "play MUSIC from 0 notify");
}

// ---- Wave streaming -------------------------------------------------------------

BOOL CAudioMixer::FindWaveFile(const CString& sName)
{
    MixerLock lock(this);
    CString path = sName;
    CString resolved;
    if (CDravek* pFrame = g_pDravek) {
        if (pFrame->m_driveAliasList.ResolveFileName(sName, resolved))
            path = resolved;
    }
    CFile file;
    if (!file.Open((LPCSTR)path, CFile::modeRead))
        return FALSE;
    file.Close();
    m_wavePath = path;
    WaveStreamSetPath((LPCSTR)m_wavePath);
    return TRUE;
}

BOOL CAudioMixer::LoadWaveStream()
{
    MixerLock lock(this);
    if (!m_bAvailable || m_pDirectSound == nullptr)
        return FALSE;
    WaveStreamSetPath((LPCSTR)m_wavePath);
    return WaveStreamOpen(m_pDirectSound) == 0;
}
