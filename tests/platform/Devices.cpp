/*
 * Checks the multimedia calls of a platform that has no such devices. MCI commands must come back
 * as errors whether they are sent as messages or as strings, and the auxiliary and MIDI calls must
 * report zero devices. Several outputs are loaded with a telltale value first, so that a failing
 * call is seen to reset them. Error texts and the packing of track positions do work here, and are
 * checked for their results.
 */
#include "mmsystem/Devices.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Devices, EveryMciCommandFails)
{
    MCI_OPEN_PARMSA open = {};
    open.wDeviceID = 77;
    // With MCI_OPEN_TYPE_ID this field carries a number in place of a string pointer.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, reinterpret_cast<DWORD_PTR>(&open)),
              MCIERR_CANNOT_LOAD_DRIVER);
    EXPECT_EQ(open.wDeviceID, 0u);

    MCI_SET_PARMS set = {0, MCI_FORMAT_TMSF, 0};
    MCI_PLAY_PARMS play = {0, MCI_MAKE_TMSF(3, 1, 2, 0), 0};
    MCI_GENERIC_PARMS generic = {};
    struct Command {
        UINT message;
        DWORD_PTR flags;
        void* parameters;
    };
    for (const Command& c : {Command{MCI_SET, MCI_SET_TIME_FORMAT, &set}, Command{MCI_PLAY, MCI_FROM, &play},
                             Command{MCI_STOP, 0, &generic}, Command{MCI_PAUSE, 0, &generic},
                             Command{MCI_CLOSE, 0, &generic}})
        EXPECT_NE(mciSendCommand(1, c.message, c.flags, reinterpret_cast<DWORD_PTR>(c.parameters)), 0u) << c.message;

    char reply[16] = "untouched";
    EXPECT_EQ(mciSendStringA("open C:\\music\\x.mid type sequencer alias MUSIC", reply, sizeof reply, nullptr),
              MCIERR_CANNOT_LOAD_DRIVER);
    EXPECT_STREQ(reply, "");
    // "opener" must not pass for "open": it gets the error of the other commands, not the driver
    // error above.
    for (const char* command : {"close all", "play MUSIC from 0 notify", "stop MUSIC", "opener"})
        EXPECT_EQ(mciSendString(command, nullptr, 0, nullptr), MCIERR_INVALID_DEVICE_NAME) << command;
}

TEST(Devices, MciErrorTextIsCutToTheBuffer)
{
    char text[128];
    ASSERT_TRUE(mciGetErrorStringA(MCIERR_CANNOT_LOAD_DRIVER, text, sizeof text));
    EXPECT_GT(std::strlen(text), 0u);
    // Six bytes leave room for five characters and the NUL.
    char small[6];
    ASSERT_TRUE(mciGetErrorStringA(MCIERR_CANNOT_LOAD_DRIVER, small, sizeof small));
    EXPECT_EQ(std::strlen(small), 5u);
    EXPECT_FALSE(mciGetErrorStringA(12345, text, sizeof text));
    EXPECT_STREQ(text, "");
}

TEST(Devices, NoAuxiliaryOrMidiDevice)
{
    EXPECT_EQ(auxGetNumDevs(), 0u);
    AUXCAPSA caps = {};
    EXPECT_EQ(auxGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(auxSetVolume(0, 0x80008000u), MMSYSERR_BADDEVICEID);
    DWORD volume = 0;
    EXPECT_EQ(auxGetVolume(0, &volume), MMSYSERR_BADDEVICEID);

    EXPECT_EQ(midiOutGetNumDevs(), 0u);
    HMIDIOUT out = reinterpret_cast<HMIDIOUT>(1);
    EXPECT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(midiOutOpen(&out, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiOutShortMsg(nullptr, 0x90), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiOutClose(nullptr), MMSYSERR_INVALHANDLE);
}

TEST(Devices, TmsfPositionPacksTheTrackLowest)
{
    DWORD p = MCI_MAKE_TMSF(5, 2, 30, 12);
    // From the top byte down: frame 12 is 0x0C, second 30 is 0x1E, then minute 2 and track 5.
    EXPECT_EQ(p, 0x0C1E0205u);
    EXPECT_EQ(MCI_TMSF_TRACK(p), 5);
    EXPECT_EQ(MCI_TMSF_MINUTE(p), 2);
    EXPECT_EQ(MCI_TMSF_SECOND(p), 30);
    EXPECT_EQ(MCI_TMSF_FRAME(p), 12);
}

} // namespace
