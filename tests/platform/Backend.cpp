// The SDL backend on the dummy drivers: the key map, captured frames, the
// event wait and its wake, the in-memory clipboard, message-box defaults and
// the audio callback, and the message box's process ending with the program.
#include "backend/Backend.h"
#include "backend/TestHooks.h"
#include "backend/TiedChildren.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend::Start()); }
};

TEST_F(BackendTest, StartsOnceHeadless)
{
    EXPECT_TRUE(backend::Start());
    EXPECT_TRUE(backend::IsHeadless()); // the tests run on the dummy drivers
}

TEST(BackendKeyMap, ScancodesMapByUsLayoutPosition)
{
    struct Case {
        int sdl;
        bool numLock;
        int vk;
        int scan;
    };
    // SDL scancodes are USB usage numbers.
    const Case cases[] = {
        {4, true, 'A', 0x1E},       {29, true, 'Z', 0x2C},      {16, true, 'M', 0x32},
        {30, true, '1', 0x02},      {38, true, '9', 0x0A},      {39, true, '0', 0x0B},
        {40, true, 0x0D, 0x1C},     {88, true, 0x0D, 0x11C},    {41, true, 0x1B, 0x01},
        {42, true, 0x08, 0x0E},     {43, true, 0x09, 0x0F},     {44, true, 0x20, 0x39},
        {225, true, 0x10, 0x2A},    {229, true, 0x10, 0x36},    {224, true, 0x11, 0x1D},
        {228, true, 0x11, 0x11D},   {226, true, 0x12, 0x38},    {230, true, 0x12, 0x138},
        {72, true, 0x13, 0x45},     {57, true, 0x14, 0x3A},     {75, true, 0x21, 0x149},
        {78, true, 0x22, 0x151},    {77, true, 0x23, 0x14F},    {74, true, 0x24, 0x147},
        {80, true, 0x25, 0x14B},    {82, true, 0x26, 0x148},    {79, true, 0x27, 0x14D},
        {81, true, 0x28, 0x150},    {70, true, 0x2C, 0x137},    {73, true, 0x2D, 0x152},
        {76, true, 0x2E, 0x153},    {58, true, 0x70, 0x3B},     {67, true, 0x79, 0x44},
        {68, true, 0x7A, 0x57},     {69, true, 0x7B, 0x58},     {83, true, 0x90, 0x145},
        {71, true, 0x91, 0x46},     {51, true, 0xBA, 0x27},     {46, true, 0xBB, 0x0D},
        {54, true, 0xBC, 0x33},     {45, true, 0xBD, 0x0C},     {55, true, 0xBE, 0x34},
        {56, true, 0xBF, 0x35},     {53, true, 0xC0, 0x29},     {47, true, 0xDB, 0x1A},
        {49, true, 0xDC, 0x2B},     {48, true, 0xDD, 0x1B},     {52, true, 0xDE, 0x28},
        // The keypad: digits with Num Lock on, the navigation keys with it off.
        {98, true, 0x60, 0x52},     {98, false, 0x2D, 0x52},    {89, true, 0x61, 0x4F},
        {89, false, 0x23, 0x4F},    {93, true, 0x65, 0x4C},     {93, false, 0x0C, 0x4C},
        {95, true, 0x67, 0x47},     {95, false, 0x24, 0x47},    {97, true, 0x69, 0x49},
        {97, false, 0x21, 0x49},    {99, true, 0x6E, 0x53},     {99, false, 0x2E, 0x53},
        {85, false, 0x6A, 0x37},    {87, false, 0x6B, 0x4E},    {86, false, 0x6D, 0x4A},
        {84, false, 0x6F, 0x135},
        // Keys the program does not know.
        {0, true, 0, 0},            {104, true, 0, 0},          {231 + 1, true, 0, 0},
        {-1, true, 0, 0},           {1000, true, 0, 0},
    };
    for (const Case& c : cases) {
        int scan = -1;
        EXPECT_EQ(backend::MapScancode(c.sdl, c.numLock, &scan), c.vk) << "scancode " << c.sdl << " numlock " << c.numLock;
        EXPECT_EQ(scan, c.scan) << "scancode " << c.sdl;
    }
    EXPECT_EQ(backend::MapScancode(4, true, nullptr), 'A');
}

TEST_F(BackendTest, HeadlessPresentKeepsTheLastFrame)
{
    // Rows wider than the picture: the pitch's padding is not part of it.
    const int width = 3;
    const int height = 2;
    const int pitchWords = 5;
    std::vector<uint32_t> pixels(pitchWords * height, 0xDEADBEEF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * pitchWords + x] = static_cast<uint32_t>((y << 8) | x);
    backend::PresentFrame(pixels.data(), width, height, pitchWords * 4);
    testhooks::Frame f = testhooks::CapturedFrame();
    ASSERT_EQ(f.width, width);
    ASSERT_EQ(f.height, height);
    std::vector<uint32_t> want = {0x000, 0x001, 0x002, 0x100, 0x101, 0x102};
    EXPECT_EQ(f.pixels, want);

    // Malformed frames are refused and leave the last one.
    backend::PresentFrame(nullptr, 4, 4, 16);
    backend::PresentFrame(pixels.data(), 4, 2, 12); // pitch shorter than a row
    backend::PresentFrame(pixels.data(), 0, 2, 20);
    backend::PresentFrame(pixels.data(), 2, -1, 20);
    EXPECT_EQ(testhooks::CapturedFrame().pixels, want);

    // A window on the dummy driver is state only; frames still go to capture.
    ASSERT_TRUE(backend::OpenWindow("Test", 10, 20, 320, 200, false));
    EXPECT_TRUE(backend::IsWindowOpen());
    uint32_t one = 0x00ABCDEF;
    backend::PresentFrame(&one, 1, 1, 4);
    EXPECT_EQ(testhooks::CapturedFrame().pixels, std::vector<uint32_t>{0x00ABCDEF});
    backend::CloseWindow();
    EXPECT_FALSE(backend::IsWindowOpen());
}

// A frame written in place: the writer gets the backend's own rows and must
// fill every pixel; what it writes is the frame kept.
TEST_F(BackendTest, HeadlessPresentInPlaceKeepsWhatTheWriterWrote)
{
    struct Seen {
        int pitch = -1;
        int calls = 0;
    } seen;
    auto fill = [](uint32_t* pixels, int pitchPixels, const backend::FrameRect& area, void* user) {
        auto& s = *static_cast<Seen*>(user);
        s.pitch = pitchPixels;
        ++s.calls;
        for (int y = 0; y < area.height; ++y)
            for (int x = 0; x < area.width; ++x)
                pixels[y * pitchPixels + x] = static_cast<uint32_t>(((area.y + y) << 8) | (area.x + x));
    };
    backend::PresentFrameWith(3, 2, nullptr, fill, &seen);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_GE(seen.pitch, 3);
    testhooks::Frame f = testhooks::CapturedFrame();
    ASSERT_EQ(f.width, 3);
    ASSERT_EQ(f.height, 2);
    const std::vector<uint32_t> want = {0x000, 0x001, 0x002, 0x100, 0x101, 0x102};
    EXPECT_EQ(f.pixels, want);

    // No writer, or no pixels: nothing is called and the last frame stays.
    backend::PresentFrameWith(3, 2, nullptr, nullptr, &seen);
    backend::PresentFrameWith(0, 2, nullptr, fill, &seen);
    backend::PresentFrameWith(3, -1, nullptr, fill, &seen);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(testhooks::CapturedFrame().pixels, want);
}

TEST_F(BackendTest, DesktopDepthCanBeForced)
{
    backend::DesktopInfo d = backend::GetDesktop();
    EXPECT_GT(d.width, 0);
    EXPECT_GT(d.height, 0);
    for (int depth : {8, 16, 24, 32}) {
        testhooks::SetDesktopDepth(depth);
        EXPECT_EQ(backend::GetDesktop().bitsPerPixel, depth);
    }
    testhooks::SetDesktopDepth(0);
    EXPECT_EQ(backend::GetDesktop().bitsPerPixel, d.bitsPerPixel);
}

// A forced size reaches the system metrics and the work area; 0, 0 gives the
// real size back.
TEST_F(BackendTest, DesktopSizeCanBeForced)
{
    const backend::DesktopInfo d = backend::GetDesktop();
    testhooks::SetDesktopSize(1920, 1080);
    EXPECT_EQ(backend::GetDesktop().width, 1920);
    EXPECT_EQ(backend::GetDesktop().height, 1080);
    EXPECT_EQ(backend::GetDesktop().bitsPerPixel, d.bitsPerPixel);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1920);
    EXPECT_EQ(work.bottom, 1080);
    testhooks::SetDesktopSize(0, 0);
    EXPECT_EQ(backend::GetDesktop().width, d.width);
    EXPECT_EQ(backend::GetDesktop().height, d.height);
}

TEST_F(BackendTest, WakeEndsAWaitFromAnotherThread)
{
    backend::PumpEvents();
    EXPECT_FALSE(backend::WaitForEvent(0));
    std::promise<void> go;
    std::thread waker([f = go.get_future()]() mutable {
        f.wait();
        backend::WakeEventWait();
        backend::WakeEventWait(); // a second wake while one waits adds nothing
    });
    go.set_value();
    // The limit only guards against a hang; the wake ends the wait at once.
    EXPECT_TRUE(backend::WaitForEvent(10000));
    waker.join();
    backend::PumpEvents();
    EXPECT_FALSE(backend::WaitForEvent(0));
    // After the pump took it, a new wake is delivered again.
    backend::WakeEventWait();
    EXPECT_TRUE(backend::WaitForEvent(10000));
    backend::PumpEvents();
    EXPECT_FALSE(backend::WaitForEvent(0));
}

TEST_F(BackendTest, PumpTakesAWakeQueuedAfterAWaitRanOut)
{
    // A wait that runs out leaves SDL's end-of-poll marker queued, as a wait
    // does that another thread's wake ends; a wake pushed after the marker
    // must still go with the next pump.
    backend::PumpEvents();
    EXPECT_FALSE(backend::WaitForEvent(1));
    backend::WakeEventWait();
    backend::PumpEvents();
    EXPECT_FALSE(backend::WaitForEvent(0));
    backend::WakeEventWait();
    EXPECT_TRUE(backend::WaitForEvent(0));
    backend::PumpEvents();
    EXPECT_FALSE(backend::WaitForEvent(0));
}

TEST_F(BackendTest, ClipboardKeepsTextWithoutADisplay)
{
    EXPECT_TRUE(backend::SetClipboardText("party of six"));
    EXPECT_STREQ(backend::GetClipboardText(), "party of six");
    EXPECT_TRUE(backend::SetClipboardText(""));
    EXPECT_STREQ(backend::GetClipboardText(), "");
    EXPECT_TRUE(backend::SetClipboardText(nullptr));
    EXPECT_STREQ(backend::GetClipboardText(), "");
}

TEST_F(BackendTest, HeadlessBoxesAnswerTheirDefaultButton)
{
    struct Case {
        unsigned style;
        int answer;
    };
    const Case cases[] = {
        {0x000, 1},         // OK
        {0x001, 1},         // OK, Cancel
        {0x101, 2},         // OK, Cancel; the second is default
        {0x004, 6},         // Yes, No
        {0x104, 7},         // Yes, No; No default
        {0x003, 6},         // Yes, No, Cancel
        {0x103, 7},         //
        {0x203, 2},         // third button
        {0x024, 6},         // with a question icon
        {0x300, 1},         // a default past the buttons falls back to the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(backend::ShowMessageBox("text", "caption", c.style), c.answer) << std::hex << c.style;
}

// The box's process as SDL makes it: forked while the box is up, then left
// waiting for a click. The program is killed meanwhile (as by a second
// SIGTERM); the box's process must end with it. It holds the write end of a
// pipe, so the pipe's end of file shows that it is gone.
TEST(BackendTiedChildren, TheBoxsProcessEndsWhenTheProgramIsKilled)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t program = fork();
    ASSERT_NE(program, -1);
    if (program == 0) {
        close(fds[0]);
        pid_t box = -1;
        {
            backend::TiedChildren tied;
            box = fork();
            if (box == 0) {
                for (;;)
                    pause();
            }
        }
        if (box == -1 || write(fds[1], &box, sizeof box) != sizeof box)
            _exit(1);
        close(fds[1]);
        raise(SIGKILL);
        _exit(1);
    }
    close(fds[1]);
    pid_t box = -1;
    ASSERT_EQ(read(fds[0], &box, sizeof box), static_cast<ssize_t>(sizeof box));
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // Only a guard against hanging when the process stays: the answer comes
    // as soon as it is gone.
    pollfd watch{fds[0], POLLIN, 0};
    const int ready = poll(&watch, 1, 60000);
    char byte = 0;
    const bool gone = ready == 1 && read(fds[0], &byte, 1) == 0;
    if (!gone)
        kill(box, SIGKILL);
    EXPECT_TRUE(gone) << "the box's process outlived the program";
    close(fds[0]);
}

// Outside the scope nothing is tied: a process forked afterwards outlives
// the thread that forked it.
TEST(BackendTiedChildren, AForkOutsideTheScopeIsNotTied)
{
    { backend::TiedChildren tied; }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(fds[0]);
        int deathSignal = -1;
        prctl(PR_GET_PDEATHSIG, &deathSignal);
        _exit(write(fds[1], &deathSignal, sizeof deathSignal) == sizeof deathSignal ? 0 : 1);
    }
    close(fds[1]);
    int deathSignal = -1;
    EXPECT_EQ(read(fds[0], &deathSignal, sizeof deathSignal), static_cast<ssize_t>(sizeof deathSignal));
    EXPECT_EQ(deathSignal, 0);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
}

struct MixProbe {
    std::atomic<int> calls{0};
    std::atomic<int> frames{0};
    std::promise<void> first;
};

void ProbeMix(int16_t* out, int frames, void* user)
{
    auto* probe = static_cast<MixProbe*>(user);
    for (int i = 0; i < frames * 2; ++i)
        out[i] = 0;
    probe->frames.store(frames);
    if (probe->calls.fetch_add(1) == 0)
        probe->first.set_value();
}

TEST_F(BackendTest, AudioCallbackCallsTheMixer)
{
    MixProbe probe;
    auto first = probe.first.get_future();
    ASSERT_TRUE(backend::OpenAudio(22050, 2, &ProbeMix, &probe));
    // The dummy driver's own thread calls the mixer.
    ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_GT(probe.frames.load(), 0);
    backend::LockAudio();
    backend::UnlockAudio();
    backend::CloseAudio();

    EXPECT_FALSE(backend::OpenAudio(0, 2, &ProbeMix, &probe));
    EXPECT_FALSE(backend::OpenAudio(22050, 2, nullptr, &probe));
    backend::LockAudio(); // harmless without a device
    backend::UnlockAudio();
}

} // namespace
