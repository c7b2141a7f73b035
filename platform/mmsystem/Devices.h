// Multimedia devices: the result type and codes of the multimedia calls, MCI
// (CD audio, the MIDI sequencer), auxiliary volume controls and MIDI output.
//
// This system has none of these devices: every MCI command fails, and the
// auxiliary and MIDI calls report no device.
#pragma once

#include "win32/WinTypes.h"

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

constexpr UINT MAXPNAMELEN = 32;
using MMVERSION = UINT;

// ---- MCI -----------------------------------------------------------------
using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 11;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;

constexpr MCIDEVICEID MCI_ALL_DEVICE_ID = 0xFFFFFFFFu;

// Commands.
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SEEK = 0x0807;
constexpr UINT MCI_STOP = 0x0808;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_SET = 0x080D;
constexpr UINT MCI_STATUS = 0x0814;
constexpr UINT MCI_RESUME = 0x0855;

// Flags common to the commands.
constexpr DWORD MCI_NOTIFY = 0x1;
constexpr DWORD MCI_WAIT = 0x2;
constexpr DWORD MCI_FROM = 0x4;
constexpr DWORD MCI_TO = 0x8;
constexpr DWORD MCI_TRACK = 0x10;

// MCI_OPEN flags.
constexpr DWORD MCI_OPEN_SHAREABLE = 0x100;
constexpr DWORD MCI_OPEN_ELEMENT = 0x200;
constexpr DWORD MCI_OPEN_ALIAS = 0x400;
constexpr DWORD MCI_OPEN_TYPE_ID = 0x1000;
constexpr DWORD MCI_OPEN_TYPE = 0x2000;

// MCI_SET flags and time formats.
constexpr DWORD MCI_SET_TIME_FORMAT = 0x400;
constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
constexpr DWORD MCI_FORMAT_MSF = 2;
constexpr DWORD MCI_FORMAT_TMSF = 10;

// MCI_STATUS flags and items.
constexpr DWORD MCI_STATUS_ITEM = 0x100;
constexpr DWORD MCI_STATUS_LENGTH = 1;
constexpr DWORD MCI_STATUS_POSITION = 2;
constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
constexpr DWORD MCI_STATUS_MODE = 4;

// Device types (MCI_OPEN_TYPE_ID).
constexpr DWORD MCI_DEVTYPE_CD_AUDIO = 516;
constexpr DWORD MCI_DEVTYPE_SEQUENCER = 523;

// The notification message sent to the callback window.
constexpr UINT MM_MCINOTIFY = 0x3B9;

// A track-minute-second-frame position: the track in the lowest byte.
constexpr DWORD MCI_MAKE_TMSF(BYTE track, BYTE minutes, BYTE seconds, BYTE frames)
{
    return static_cast<DWORD>(track) | (static_cast<DWORD>(minutes) << 8) | (static_cast<DWORD>(seconds) << 16) |
           (static_cast<DWORD>(frames) << 24);
}
constexpr BYTE MCI_TMSF_TRACK(DWORD tmsf) { return static_cast<BYTE>(tmsf & 0xFF); }
constexpr BYTE MCI_TMSF_MINUTE(DWORD tmsf) { return static_cast<BYTE>((tmsf >> 8) & 0xFF); }
constexpr BYTE MCI_TMSF_SECOND(DWORD tmsf) { return static_cast<BYTE>((tmsf >> 16) & 0xFF); }
constexpr BYTE MCI_TMSF_FRAME(DWORD tmsf) { return static_cast<BYTE>((tmsf >> 24) & 0xFF); }

struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};

struct MCI_OPEN_PARMSA {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};
using MCI_OPEN_PARMS = MCI_OPEN_PARMSA;

struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};

struct MCI_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};

struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};

struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};

// Every command fails: opening with MCIERR_CANNOT_LOAD_DRIVER (the open
// parameters' device id is set to 0), anything else with
// MCIERR_INVALID_DEVICE_ID, since no device is ever open.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
// Command strings ("open ... type sequencer alias MUSIC", "close all", ...):
// "open" fails with MCIERR_CANNOT_LOAD_DRIVER, anything else with
// MCIERR_INVALID_DEVICE_NAME. The return buffer (when given) is emptied.
MCIERROR mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback);
MCIERROR mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback);
// Copies the text of an MCI error (at most length - 1 characters); FALSE for a
// code it does not know (the buffer then holds an empty text).
BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT length);

// ---- Auxiliary volume controls -------------------------------------------
constexpr WORD AUXCAPS_CDAUDIO = 1;
constexpr WORD AUXCAPS_AUXIN = 2;
constexpr DWORD AUXCAPS_VOLUME = 0x1;
constexpr DWORD AUXCAPS_LRVOLUME = 0x2;

struct AUXCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wReserved1;
    DWORD dwSupport;
};
using AUXCAPS = AUXCAPSA;
using LPAUXCAPSA = AUXCAPSA*;
using LPAUXCAPS = AUXCAPSA*;

// No auxiliary device: 0, and MMSYSERR_BADDEVICEID for any id.
UINT auxGetNumDevs();
MMRESULT auxGetDevCapsA(UINT_PTR deviceId, LPAUXCAPSA caps, UINT capsSize);
MMRESULT auxGetDevCaps(UINT_PTR deviceId, LPAUXCAPSA caps, UINT capsSize);
MMRESULT auxSetVolume(UINT deviceId, DWORD volume);
MMRESULT auxGetVolume(UINT deviceId, LPDWORD volume);

// ---- MIDI output ---------------------------------------------------------
struct HMIDIOUT__;
using HMIDIOUT = HMIDIOUT__*;
using LPHMIDIOUT = HMIDIOUT*;

constexpr UINT MIDI_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_NULL = 0;
constexpr DWORD CALLBACK_WINDOW = 0x10000;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;

struct MIDIOUTCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};
using LPMIDIOUTCAPSA = MIDIOUTCAPSA*;

// No MIDI output: 0 devices; opening fails with MMSYSERR_BADDEVICEID
// (MMSYSERR_NODRIVER for the mapper) and leaves *midiOut null; a handle
// is never valid.
UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsA(UINT_PTR deviceId, LPMIDIOUTCAPSA caps, UINT capsSize);
MMRESULT midiOutOpen(LPHMIDIOUT midiOut, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiOutClose(HMIDIOUT midiOut);
MMRESULT midiOutShortMsg(HMIDIOUT midiOut, DWORD message);
MMRESULT midiOutReset(HMIDIOUT midiOut);
MMRESULT midiOutSetVolume(HMIDIOUT midiOut, DWORD volume);
MMRESULT midiOutGetVolume(HMIDIOUT midiOut, LPDWORD volume);
