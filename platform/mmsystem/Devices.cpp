/*
 * Answers multimedia calls as a machine without MCI, auxiliary or MIDI output devices would:
 * device counts are 0 and requests fail with an error code. No state is kept between calls, so no
 * id or handle ever becomes valid. Where an unsuffixed name stands beside an A version, it
 * forwards to it. mciGetErrorStringA turns the MCI codes into text for the caller.
 */
#include "mmsystem/Devices.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool IsOpenCommand(const char* command)
{
    while (*command == ' ' || *command == '\t')
        ++command;
    // The whole word must match, in any case: "OPEN x" passes, "opening" does not. command[4] is
    // read only after four chars have matched, so a shorter command is not overrun.
    return strncasecmp(command, "open", 4) == 0 && (command[4] == '\0' || command[4] == ' ' || command[4] == '\t');
}

struct ErrorText {
    MCIERROR code;
    const char* text;
};

// Searched by mciGetErrorStringA; a code without an entry here gets FALSE and an empty text.
constexpr ErrorText kErrorTexts[] = {
    {MCIERR_INVALID_DEVICE_ID, "No multimedia device is open under this id."},
    {MCIERR_UNRECOGNIZED_KEYWORD, "A parameter of the command is not understood."},
    {MCIERR_HARDWARE, "The multimedia device reports a fault."},
    {MCIERR_INVALID_DEVICE_NAME, "No multimedia device of this name is open."},
    {MCIERR_CANNOT_LOAD_DRIVER, "The multimedia device is not available."},
    {MCIERR_UNRECOGNIZED_COMMAND, "The command is not understood."},
    {MCIERR_DEVICE_NOT_READY, "The multimedia device is not ready."},
};

} // namespace

MCIERROR mciSendCommandA(MCIDEVICEID, UINT message, DWORD_PTR, DWORD_PTR parameters)
{
    if (message == MCI_OPEN) {
        // For MCI_OPEN, parameters carries the address of the open structure. Its id is zeroed so
        // that a caller who ignores the error does not go on with a stale one.
        if (parameters != 0)
            reinterpret_cast<MCI_OPEN_PARMSA*>(parameters)->wDeviceID = 0;
        return MCIERR_CANNOT_LOAD_DRIVER;
    }
    return MCIERR_INVALID_DEVICE_ID;
}

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    return mciSendCommandA(device, message, flags, parameters);
}

MCIERROR mciSendStringA(LPCSTR command, LPSTR returnString, UINT returnLength, HWND)
{
    // Cleared before either return, so the caller reads an empty answer rather than old buffer
    // contents.
    if (returnString != nullptr && returnLength > 0)
        returnString[0] = '\0';
    if (command != nullptr && IsOpenCommand(command))
        return MCIERR_CANNOT_LOAD_DRIVER;
    return MCIERR_INVALID_DEVICE_NAME;
}

MCIERROR mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback)
{
    return mciSendStringA(command, returnString, returnLength, callback);
}

BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT length)
{
    if (text == nullptr || length == 0)
        return FALSE;
    text[0] = '\0';
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == error) {
            // A text that does not fit is cut to length - 1 chars plus the NUL, and the answer is
            // still TRUE: length 8 gives "The com" for an unrecognized command.
            std::snprintf(text, length, "%s", entry.text);
            return TRUE;
        }
    }
    return FALSE;
}

UINT auxGetNumDevs() { return 0; }

MMRESULT auxGetDevCapsA(UINT_PTR, LPAUXCAPSA, UINT) { return MMSYSERR_BADDEVICEID; }

MMRESULT auxGetDevCaps(UINT_PTR deviceId, LPAUXCAPSA caps, UINT capsSize)
{
    return auxGetDevCapsA(deviceId, caps, capsSize);
}

MMRESULT auxSetVolume(UINT, DWORD) { return MMSYSERR_BADDEVICEID; }

MMRESULT auxGetVolume(UINT, LPDWORD) { return MMSYSERR_BADDEVICEID; }

UINT midiOutGetNumDevs() { return 0; }

MMRESULT midiOutGetDevCapsA(UINT_PTR, LPMIDIOUTCAPSA, UINT) { return MMSYSERR_BADDEVICEID; }

MMRESULT midiOutOpen(LPHMIDIOUT midiOut, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD)
{
    if (midiOut != nullptr)
        *midiOut = nullptr;
    // MIDI_MAPPER is a valid id even without devices, so it gets the missing driver error; other
    // ids are out of range because midiOutGetNumDevs answers 0.
    return deviceId == MIDI_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
}

// midiOutOpen hands out no handle, so this call and those below treat whatever they are given as
// invalid.
MMRESULT midiOutClose(HMIDIOUT) { return MMSYSERR_INVALHANDLE; }

MMRESULT midiOutShortMsg(HMIDIOUT, DWORD) { return MMSYSERR_INVALHANDLE; }

MMRESULT midiOutReset(HMIDIOUT) { return MMSYSERR_INVALHANDLE; }

MMRESULT midiOutSetVolume(HMIDIOUT, DWORD) { return MMSYSERR_INVALHANDLE; }

MMRESULT midiOutGetVolume(HMIDIOUT, LPDWORD) { return MMSYSERR_INVALHANDLE; }
