// One instance at a time: while another process holds the program's mutex,
// WinMain ends at once with 0, shows and writes nothing but a line on
// standard error that says why, and the other process keeps the mutex.
//
// The first instance is this same test program started again with a filter
// that selects the holder below; it takes the mutex, then answers questions
// through a pipe until told to end. Both processes find the lock in a private
// folder inside this test's temporary folder.
#include "app/WinMain.h"

#include "backend/TestHooks.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The holder's protocol: one byte each way.
constexpr char kHeld = 'H';        // holder -> test: it owns the mutex
constexpr char kNotHeld = 'F';     // holder -> test: it could not take it
constexpr char kAskStill = 'Q';    // test -> holder: do you still own it?
constexpr char kYes = 'Y';         //
constexpr char kNo = 'N';          //
constexpr char kEnd = 'E';         // test -> holder: release, close and exit 0
constexpr char kEnded = 'D';       // holder -> test: released, exiting
constexpr const char* kHolderEnv = "VESHARN_INSTANCE_HOLDER_FDS";

// Only a bound against a holder that hangs; the exchange itself is immediate.
constexpr int kAnswerBoundMs = 20000;

char g_instanceToken;

// The first instance, in its own process: takes the mutex and keeps it until
// told otherwise. It ends without the test framework's report (the parent
// sends its output to /dev/null anyway) and without leak checks.
TEST(SingleInstanceHolder, HoldsTheMutexUntilToldToEnd)
{
    const char* fds = std::getenv(kHolderEnv);
    if (fds == nullptr)
        GTEST_SKIP() << "runs only as the first instance of the single-instance tests";
    int in = -1, out = -1;
    if (std::sscanf(fds, "%d,%d", &in, &out) != 2)
        _exit(100);
    auto answer = [out](char c) {
        while (write(out, &c, 1) != 1) {
            if (errno != EINTR)
                _exit(101);
        }
    };

    HANDLE m = CreateMutexA(nullptr, FALSE, kSingleInstanceMutexName);
    if (m == nullptr || WaitForSingleObject(m, 0) != WAIT_OBJECT_0) {
        answer(kNotHeld);
        _exit(102);
    }
    answer(kHeld);

    for (;;) {
        char command = 0;
        const ssize_t got = read(in, &command, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            _exit(103); // the test went away
        if (command == kAskStill) {
            // Owned by this thread, a second wait succeeds at once (and is
            // given back); owned by nobody here, it would not be this thread's.
            const bool still = WaitForSingleObject(m, 0) == WAIT_OBJECT_0;
            if (still)
                ReleaseMutex(m);
            answer(still ? kYes : kNo);
        } else if (command == kEnd) {
            ReleaseMutex(m);
            CloseHandle(m);
            answer(kEnded);
            _exit(0);
        }
    }
}

// The test's side of the holder process.
class Holder {
public:
    ~Holder()
    {
        // Closing the command pipe ends a holder that is still running.
        CloseFd(m_toHolder);
        CloseFd(m_fromHolder);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }

    // Starts the holder; true once it reports that it owns the mutex.
    bool Start()
    {
        int commands[2], answers[2];
        if (pipe2(commands, O_CLOEXEC) != 0)
            return false;
        if (pipe2(answers, O_CLOEXEC) != 0) {
            close(commands[0]);
            close(commands[1]);
            return false;
        }
        // The holder's ends survive the exec; this side's do not, so the holder
        // sees the end of its commands when this side closes them.
        fcntl(commands[0], F_SETFD, 0);
        fcntl(answers[1], F_SETFD, 0);
        m_toHolder = commands[1];
        m_fromHolder = answers[0];

        const std::string fds = std::to_string(commands[0]) + "," + std::to_string(answers[1]);
        std::string exe = "/proc/self/exe";
        std::string filter = "--gtest_filter=SingleInstanceHolder.HoldsTheMutexUntilToldToEnd";
        char* argv[] = {exe.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        setenv(kHolderEnv, fds.c_str(), 1);
        const int spawned = posix_spawn(&m_pid, exe.c_str(), &quiet, nullptr, argv, environ);
        unsetenv(kHolderEnv);
        posix_spawn_file_actions_destroy(&quiet);
        close(commands[0]);
        close(answers[1]);
        if (spawned != 0) {
            m_pid = -1;
            return false;
        }
        return Read() == kHeld;
    }

    // Sends a command and answers the holder's reply, or 0 when none came.
    char Ask(char command)
    {
        if (write(m_toHolder, &command, 1) != 1)
            return 0;
        return Read();
    }

    bool StillRunning() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // Tells the holder to end; answers its exit code, or -1.
    int End()
    {
        if (Ask(kEnd) != kEnded)
            return -1;
        int status = 0;
        const pid_t pid = m_pid;
        m_pid = -1;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

private:
    char Read()
    {
        pollfd p = {m_fromHolder, POLLIN, 0};
        if (poll(&p, 1, kAnswerBoundMs) != 1)
            return 0;
        char c = 0;
        return read(m_fromHolder, &c, 1) == 1 ? c : 0;
    }

    static void CloseFd(int& fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    pid_t m_pid = -1;
    int m_toHolder = -1;
    int m_fromHolder = -1;
};

// The temporary folder is the current folder (where the program would write
// ".\Vesharn.log" and ".\Vesharn.err") and, with no runtime folder, the base
// of the private lock folder, for this process and the holder alike.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        Save("XDG_RUNTIME_DIR", m_savedRuntime, m_hadRuntime);
        Save("TMPDIR", m_savedTmp, m_hadTmp);
        setenv("XDG_RUNTIME_DIR", (m_dir / "missing").c_str(), 1);
        setenv("TMPDIR", m_dir.Path().c_str(), 1);
        testhooks::TakeShownBoxes();
    }

    void TearDown() override
    {
        Restore("XDG_RUNTIME_DIR", m_savedRuntime, m_hadRuntime);
        Restore("TMPDIR", m_savedTmp, m_hadTmp);
    }

    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        value = had ? v : "";
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    static std::string LockFolderName() { return "vesharn-" + std::to_string(getuid()); }

    // The names in the current folder, sorted.
    static std::vector<std::string> FilesHere()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // True when some other process owns the program's mutex: this process
    // cannot take it (and gives it straight back when it can).
    static bool OwnedElsewhere()
    {
        HANDLE m = CreateMutexA(nullptr, FALSE, kSingleInstanceMutexName);
        if (m == nullptr)
            return false;
        const DWORD result = WaitForSingleObject(m, 0);
        if (result == WAIT_OBJECT_0)
            ReleaseMutex(m);
        CloseHandle(m);
        return result == WAIT_TIMEOUT;
    }

    // Calls WinMain as main() would; stderr holds what it printed.
    static int CallWinMain(std::string& stderrText)
    {
        char commandLine[] = "-second";
        ::testing::internal::CaptureStderr();
        const int result =
            WinMain(reinterpret_cast<HINSTANCE>(&g_instanceToken), nullptr, commandLine, SW_SHOWNORMAL);
        stderrText = ::testing::internal::GetCapturedStderr();
        return result;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::string m_savedRuntime, m_savedTmp;
    bool m_hadRuntime = false, m_hadTmp = false;
};

TEST_F(SingleInstance, ASecondInstanceEndsAtOnceSayingWhyAndTheFirstKeepsTheMutex)
{
    Holder first;
    ASSERT_TRUE(first.Start());
    // Were the mutex free, WinMain would start the whole program here.
    ASSERT_TRUE(OwnedElsewhere());

    // A WinMain that gets past the held mutex goes on into start-up, finds no
    // key file here and ends this whole test program with code 3.

    std::string printed;
    EXPECT_EQ(CallWinMain(printed), 0);

    // Nothing shown or written, one line printed on why: only the lock
    // folder is here.
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
    EXPECT_EQ(printed, "Vesharn: another copy of the game is already running; this one ends.\n");
    EXPECT_EQ(FilesHere(), std::vector<std::string>{LockFolderName()});

    // The first instance runs on and still owns the mutex, in its own view and
    // in everyone else's (closing the second instance's handle let nothing go).
    EXPECT_TRUE(first.StillRunning());
    EXPECT_EQ(first.Ask(kAskStill), kYes);
    EXPECT_TRUE(OwnedElsewhere());

    // Once it ends, the name is free: it was the first instance that kept the
    // second one out.
    EXPECT_EQ(first.End(), 0);
    EXPECT_FALSE(OwnedElsewhere());
}

TEST_F(SingleInstance, WhenNoLockCanBeMadeTheRunEndsWithZeroAndSaysWhy)
{
    // With no runtime folder, a private folder open to others is refused.
    ASSERT_EQ(mkdir(LockFolderName().c_str(), 0700), 0);
    ASSERT_EQ(chmod(LockFolderName().c_str(), 0755), 0);

    std::string printed;
    EXPECT_EQ(CallWinMain(printed), 0);
    EXPECT_NE(printed.find("cannot create the single-instance lock"), std::string::npos) << printed;
    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
    EXPECT_EQ(FilesHere(), std::vector<std::string>{LockFolderName()});
}

TEST_F(SingleInstance, WithTheMutexFreeTheFirstInstanceGoesOnToStartUp)
{
    // No key file here: start-up reaches the key table and stops in its
    // assertion, which only a run past the mutex can do.
    EXPECT_EXIT(
        {
            char commandLine[] = "";
            WinMain(reinterpret_cast<HINSTANCE>(&g_instanceToken), nullptr, commandLine, SW_SHOWNORMAL);
        },
        ::testing::ExitedWithCode(3), "Error initializing key table, bad key file");
}

} // namespace
