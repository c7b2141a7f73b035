/*
 * Checks the Win32 synchronisation calls: critical sections, events, semaphores, mutexes and the
 * waits on them. Ownership belongs to a thread, so whether a lock is free is asked from another
 * thread, since its owner would simply get it again. Named mutexes must also work between
 * processes: Probe starts this same test program again with the mutex name in its environment, and
 * NamedMutexProbe there answers through its exit code. The NamedObjects fixture points the runtime
 * and temporary folders at a private folder, so the lock files stay apart from those of the real
 * session.
 */
#include "win32/Sync.h"
#include "win32/Threads.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Probe hands it to posix_spawn so that the new
// process sees the variables just set.
extern char** environ;

namespace {

// How long to watch for something that must not happen. A slow machine can make such a check miss
// a wrong wake-up, but not fail without cause.
constexpr DWORD kQuietMs = 10;

// Answers the result of WaitForSingleObject(h, ms) made on another thread.
DWORD WaitFromOtherThread(HANDLE h, DWORD ms)
{
    // The join below ends the thread before result is read. The thread gives back nothing that it
    // obtains, so a test that needs a mutex again afterwards takes and releases it in a lambda of
    // its own.
    DWORD result = WAIT_FAILED;
    std::thread([&] { result = WaitForSingleObject(h, ms); }).join();
    return result;
}

TEST(CriticalSection, RecursiveForItsOwnerAndExclusiveForOthers)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner's third entry. With one leave after it, two levels remain, and the section must
    // stay closed to others until both are left.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    LeaveCriticalSection(&cs);

    // Has to run on another thread, because the owner's own try would succeed. What it enters it
    // leaves again, so asking does not change the state.
    auto otherCanEnter = [&] {
        BOOL got = FALSE;
        std::thread([&] {
            got = TryEnterCriticalSection(&cs);
            if (got)
                LeaveCriticalSection(&cs);
        }).join();
        return got != FALSE;
    };
    EXPECT_FALSE(otherCanEnter());
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(otherCanEnter()); // still held once
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherCanEnter());

    // Two threads adding under the lock lose nothing.
    long total = 0;
    // total is a plain long, so the lock alone keeps the additions apart: 2 threads of 20000 give
    // 40000, and an overlap would give less.
    auto add = [&] {
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(&cs);
            total = total + 1;
            LeaveCriticalSection(&cs);
        }
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(total, 40000);
    DeleteCriticalSection(&cs);
}

TEST(Events, AutoResetLetsOneWaiterThroughManualResetStaysSignalled)
{
    // The second argument chooses manual reset, the third the starting state: this event resets
    // itself and starts signalled, the one further down is the reverse.
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0); // initially signalled
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    SetEvent(autoEvent);
    SetEvent(autoEvent); // does not count
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);

    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    // Neither the wait before nor this one uses up the signal; it lasts until ResetEvent.
    EXPECT_EQ(WaitFromOtherThread(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // Two blocked waiters on an auto-reset event: one SetEvent frees one.
    HANDLE passed = CreateSemaphoreA(nullptr, 0, 2, nullptr);
    // Each waiter that gets through adds one to the semaphore, so the main thread counts them by
    // waiting on it.
    auto waiter = [&] {
        WaitForSingleObject(autoEvent, INFINITE);
        ReleaseSemaphore(passed, 1, nullptr);
    };
    std::thread w1(waiter), w2(waiter);
    // This may run before either waiter blocks. The event then stays signalled until one of them
    // takes it, so no sleep is needed first.
    SetEvent(autoEvent);
    EXPECT_EQ(WaitForSingleObject(passed, INFINITE), WAIT_OBJECT_0);
    // The second waiter must still be blocked; the next SetEvent is what frees it, and without
    // that the joins would hang.
    EXPECT_EQ(WaitForSingleObject(passed, kQuietMs), WAIT_TIMEOUT);
    SetEvent(autoEvent);
    EXPECT_EQ(WaitForSingleObject(passed, INFINITE), WAIT_OBJECT_0);
    w1.join();
    w2.join();

    // A valid handle of another kind is refused, not treated as an event.
    EXPECT_FALSE(SetEvent(passed)); // not an event
    CloseHandle(passed);
    CloseHandle(autoEvent);
    CloseHandle(manual);
}

TEST(Semaphores, ReleasePastTheMaximumFailsAndLeavesTheCount)
{
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    ASSERT_NE(s, nullptr);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(previous, 0);
    // Set back to -1 to show that a failed release leaves the caller's variable unwritten.
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(previous, -1);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    // Releasing nothing is an error in itself, whatever the count.
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(s);

    HANDLE wide = CreateSemaphoreA(nullptr, 2, 5, nullptr);
    EXPECT_FALSE(ReleaseSemaphore(wide, 4, nullptr)); // 2 + 4 > 5: nothing added
    // 2 + 3 reaches the maximum of 5 exactly, which is allowed. The previous count of 2 also
    // confirms that the refused release added nothing, and five waits then empty the semaphore.
    EXPECT_TRUE(ReleaseSemaphore(wide, 3, &previous));
    EXPECT_EQ(previous, 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(WaitForSingleObject(wide, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(wide, 0), WAIT_TIMEOUT);
    CloseHandle(wide);

    struct Bad {
        LONG initial, maximum;
    };
    // In turn: a negative count, a count above the maximum, and a maximum of zero.
    for (Bad bad : {Bad{-1, 1}, Bad{2, 1}, Bad{0, 0}}) {
        EXPECT_EQ(CreateSemaphoreA(nullptr, bad.initial, bad.maximum, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(Semaphores, BlockedWaiterWakesOnRelease)
{
    HANDLE s = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    // Starts at a value other than WAIT_OBJECT_0, which is 0, so a wait that did not answer cannot
    // pass for a success.
    std::atomic<DWORD> result{0xFFFF};
    std::thread waiter([&] { result = WaitForSingleObject(s, INFINITE); });
    // The count is kept if the waiter has not blocked yet, so the test passes in either order.
    ReleaseSemaphore(s, 1, nullptr);
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // The waiter used up the one count that was released.
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

// The calling thread's voluntary context switches so far (each time it gave
// up the processor to wait).
long VoluntarySwitches()
{
    // Linux counts the switches for each thread, so the path names the calling thread's own entry.
    const std::string path = "/proc/self/task/" + std::to_string(gettid()) + "/status";
    std::ifstream status(path);
    std::string line;
    // The match must be at the start of the line, or "nonvoluntary_ctxt_switches:" would be taken
    // as well.
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    // No count was found; the caller checks for a negative number before relying on it.
    return -1;
}

// A zero time-out only looks: polling an unsignalled object must not put the
// thread to sleep once per look, or an idle loop that polls wakes as often.
TEST(Waits, ZeroTimeOutAnswersAtOnceWithoutGivingUpTheProcessor)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    HANDLE owned = CreateMutexA(nullptr, FALSE, nullptr);
    std::atomic<bool> taken{false};
    std::atomic<bool> release{false};
    std::thread owner([&] {
        WaitForSingleObject(owned, INFINITE);
        taken.store(true);
        // Yielding keeps this thread running and holding the mutex until the main thread has done
        // its looks.
        while (!release.load())
            std::this_thread::yield();
        ReleaseMutex(owned);
    });
    // The looks may start once the mutex is really held; before that, the main thread would get it
    // instead of a time-out.
    while (!taken.load())
        std::this_thread::yield();
    // Created suspended, so that the thread cannot end, and its handle cannot become signalled,
    // while it is being polled.
    HANDLE worker = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(worker, nullptr);

    // Read after the set-up, so that starting threads and waiting for the owner are not counted.
    const long before = VoluntarySwitches();
    ASSERT_GE(before, 0);
    constexpr int kLooks = 500;
    // 500 rounds over four kinds of object make 2000 looks, far above the 50 switches allowed
    // below.
    for (int i = 0; i < kLooks; ++i) {
        ASSERT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        ASSERT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
        ASSERT_EQ(WaitForSingleObject(owned, 0), WAIT_TIMEOUT);
        ASSERT_EQ(WaitForSingleObject(worker, 0), WAIT_TIMEOUT);
    }
    // A few switches may come from elsewhere (the owner thread's lock); one per
    // look would be thousands.
    EXPECT_LT(VoluntarySwitches() - before, 50);

    // Signalled objects are still taken by a zero time-out.
    SetEvent(event);
    ReleaseSemaphore(semaphore, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    // The owner lets go of the mutex only now, and the join makes sure it has done so before the
    // next look.
    release.store(true);
    owner.join();
    EXPECT_EQ(WaitForSingleObject(owned, 0), WAIT_OBJECT_0);
    ReleaseMutex(owned);
    // The thread has to run to its end for its handle to become signalled; left suspended, the
    // wait below would not return.
    ResumeThread(worker);
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : {event, semaphore, owned, worker})
        CloseHandle(h);
}

TEST(Mutexes, UnnamedMutexIsOwnedRecursivelyByOneThread)
{
    // TRUE makes the creating thread the owner at once, which counts as the first level.
    HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitFromOtherThread(m, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // second level
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitFromOtherThread(m, 0), WAIT_TIMEOUT);

    // Both start at the opposite of what is expected, so a thread that set nothing would fail the
    // checks.
    BOOL strangerReleased = TRUE;
    DWORD strangerError = 0;
    std::thread([&] {
        strangerReleased = ReleaseMutex(m);
        // The last error belongs to a thread, so it has to be read on the one whose call failed.
        strangerError = GetLastError();
    }).join();
    EXPECT_FALSE(strangerReleased);
    EXPECT_EQ(strangerError, ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(m));
    // One release more than there were levels: the thread is no longer the owner and is told so
    // like any stranger.
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // Free now: another thread takes it (and gives it back).
    DWORD got = WAIT_FAILED;
    std::thread([&] {
        got = WaitForSingleObject(m, 0);
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(got, WAIT_OBJECT_0);

    // A waiter blocked on it gets it when the owner lets go.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    std::atomic<DWORD> waited{0xFFFF};
    std::thread waiter([&] {
        waited = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    });
    // Whether the waiter is already blocked or comes later, it must end up with the mutex.
    ReleaseMutex(m);
    waiter.join();
    EXPECT_EQ(waited.load(), WAIT_OBJECT_0);
    CloseHandle(m);
}

// ---- Named mutexes ------------------------------------------------------

// A private temporary folder that stands in for both the runtime folder and
// the temporary folder, restored and removed afterwards.
class NamedObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values are saved before anything is replaced, as TearDown can restore only what
        // was kept here.
        Save("XDG_RUNTIME_DIR", m_savedRuntime, m_hadRuntime);
        Save("TMPDIR", m_savedTmp, m_hadTmp);
        // This folder is not created, so the choice falls to TMPDIR and the lock folder is
        // expected there, named after the user id: vesharn-1000 for user 1000.
        setenv("XDG_RUNTIME_DIR", (m_root / "missing").c_str(), 1);
        setenv("TMPDIR", m_root.Path().c_str(), 1);
        m_lockFolder = m_root / ("vesharn-" + std::to_string(getuid()));
    }

    void TearDown() override
    {
        Restore("XDG_RUNTIME_DIR", m_savedRuntime, m_hadRuntime);
        Restore("TMPDIR", m_savedTmp, m_hadTmp);
    }

    static void Save(const char* name, std::string& value, bool& had)
    {
        // An unset variable and an empty one are different states; had records which it was, so
        // that Restore can unset it again.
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

    // Runs the probe below in a new process of this test program and answers
    // its exit code.
    int Probe(const char* name, DWORD waitMs)
    {
        std::string filter = "--gtest_filter=NamedMutexProbe.InAnotherProcess";
        std::string exe = "/proc/self/exe";
        // argv takes writable strings, hence the std::string objects, which must live until the
        // spawn. The filter runs the probe test alone in the new process.
        char* argv[] = {exe.data(), filter.data(), nullptr};
        // Set in this process because the new one gets a copy of its environment. Both are removed
        // right after the spawn, so the probe test still skips itself when this process comes to
        // it.
        setenv("VESHARN_MUTEX_PROBE", name, 1);
        setenv("VESHARN_MUTEX_PROBE_WAIT", std::to_string(waitMs).c_str(), 1);
        // The other process's test report would only clutter this one's.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, exe.c_str(), &quiet, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&quiet);
        unsetenv("VESHARN_MUTEX_PROBE");
        unsetenv("VESHARN_MUTEX_PROBE_WAIT");
        // -1 stands for a process that did not start or did not exit by itself; it cannot be
        // confused with an exit code, which is 0 to 255.
        if (spawned != 0)
            return -1;
        int status = 0;
        // Waiting for the end also means that whatever the probe held is given up before the
        // caller goes on.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    fixtures::TempFolder m_root;
    std::string m_lockFolder;
    std::string m_savedRuntime, m_savedTmp;
    bool m_hadRuntime = false, m_hadTmp = false;
};

// What the probe process reports in its exit code.
constexpr int kProbeExisted = 1;
// The values are separate bits, so one exit code can carry two answers: 1 | 4 = 5 says that the
// name existed and the wait timed out.
constexpr int kProbeGotIt = 2;
constexpr int kProbeTimedOut = 4;

TEST(NamedMutexProbe, InAnotherProcess)
{
    const char* name = std::getenv("VESHARN_MUTEX_PROBE");
    if (name == nullptr)
        GTEST_SKIP() << "runs only as the other process of the named-mutex tests";
    DWORD waitMs = static_cast<DWORD>(std::atoi(std::getenv("VESHARN_MUTEX_PROBE_WAIT")));
    HANDLE m = CreateMutexA(nullptr, FALSE, name);
    if (m == nullptr)
        _exit(100);
    // The last error tells a new name from an existing one and must be read before the wait, which
    // may change it.
    int code = GetLastError() == ERROR_ALREADY_EXISTS ? kProbeExisted : 0;
    DWORD result = WaitForSingleObject(m, waitMs);
    // 64 marks a wait that neither succeeded nor timed out, and matches none of the expected
    // codes.
    code |= result == WAIT_OBJECT_0 ? kProbeGotIt : result == WAIT_TIMEOUT ? kProbeTimedOut : 64;
    // Leaves at once, so gtest's own result does not replace the code. The mutex is not released
    // first; the end of the process has to give it up.
    _exit(code);
}

TEST_F(NamedObjects, NamedMutexIsHeldAcrossProcesses)
{
    const char* name = "Zorvanthel: Vesharn";
    HANDLE m = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(m, nullptr);
    // A new name must clear the last error, because the caller tells new from existing by that
    // value alone.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);

    // Held here: the other process sees the name open and cannot take it,
    // neither at once nor within a short wait.
    EXPECT_EQ(Probe(name, 0), kProbeExisted | kProbeTimedOut);
    EXPECT_EQ(Probe(name, 15), kProbeExisted | kProbeTimedOut);

    // In this process the same name is the same mutex.
    HANDLE again = CreateMutexA(nullptr, TRUE, name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The TRUE above asks for ownership, but for an existing name it adds no level: the single
    // release below is enough to free the mutex.
    EXPECT_EQ(WaitFromOtherThread(again, 0), WAIT_TIMEOUT);

    // Released (not closed): the other process gets it.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(Probe(name, 0), kProbeExisted | kProbeGotIt);
    CloseHandle(again);
    // Both handles have to be closed before the name is gone; the last probe then reports 2
    // without the bit for an existing name.
    CloseHandle(m);

    // All closed: the name is new again for the next process.
    EXPECT_EQ(Probe(name, 0), kProbeGotIt);
}

TEST_F(NamedObjects, InitialOwnerTakesANewNamedMutex)
{
    HANDLE m = CreateMutexA(nullptr, TRUE, "initial owner");
    ASSERT_NE(m, nullptr);
    // The name is already held when CreateMutexA returns, without a wait, for other processes as
    // for other threads.
    EXPECT_EQ(Probe("initial owner", 0), kProbeExisted | kProbeTimedOut);
    EXPECT_EQ(WaitFromOtherThread(m, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitFromOtherThread(m, 0), WAIT_OBJECT_0);
    CloseHandle(m);
}

TEST_F(NamedObjects, LockFolderIsCreatedPrivateWhenTheRuntimeFolderIsMissing)
{
    std::string folder;
    ASSERT_TRUE(platform::NamedObjectFolder(folder));
    EXPECT_EQ(folder, m_lockFolder);
    // lstat looks at the entry itself, so a link to a folder would not pass for a folder.
    struct stat st;
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps the set-id and sticky bits too, so the mode must be 0700 and nothing more.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    HANDLE m = CreateMutexA(nullptr, FALSE, "Zorvanthel: Vesharn");
    ASSERT_NE(m, nullptr);
    // The lock file is looked for while the handle is still open.
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + platform::NamedObjectFileName("Zorvanthel: Vesharn")));
    CloseHandle(m);
}

TEST_F(NamedObjects, UnsafeFoldersAreRefused)
{
    std::string folder;
    // A runtime folder that others may write to is passed over.
    std::string open = m_root / "open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // A separate chmod, because the umask may take bits away from the mode given to mkdir.
    chmod(open.c_str(), 0777);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    // Besides passing over the open folder, this call creates the private one, which the chmod
    // further down needs.
    ASSERT_TRUE(platform::NamedObjectFolder(folder));
    EXPECT_EQ(folder, m_lockFolder);

    // A good one is used as it is.
    std::string good = m_root / "good";
    ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", good.c_str(), 1);
    ASSERT_TRUE(platform::NamedObjectFolder(folder));
    // A usable runtime folder is answered itself, with no vesharn folder made inside it.
    EXPECT_EQ(folder, good);

    // The private folder must be a real folder with mode 0700.
    setenv("XDG_RUNTIME_DIR", (m_root / "missing").c_str(), 1);
    // Others could read and enter the folder now, though not write to it; that is already enough
    // for a refusal, and no mutex is made.
    chmod(m_lockFolder.c_str(), 0755);
    EXPECT_FALSE(platform::NamedObjectFolder(folder));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "refused"), nullptr);

    // The real folder has to go first, as symlink fails when the name is taken.
    std::filesystem::remove_all(m_lockFolder);
    // The link leads to the folder accepted above, so the refusal can come only from its being a
    // link.
    ASSERT_EQ(symlink(good.c_str(), m_lockFolder.c_str()), 0);
    EXPECT_FALSE(platform::NamedObjectFolder(folder));
}

TEST(NamedObjectFileName, KeepsSafeCharactersAndSeparatesNames)
{
    std::string file = platform::NamedObjectFileName("Zorvanthel: Vesharn");
    // The colon and the blank each turn into an underscore; the rest of the name stays readable.
    EXPECT_EQ(file.rfind("Zorvanthel__Vesharn-", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 5), ".lock");
    // Separators of either kind must not survive, or the name would lead out of the lock folder or
    // into a folder below it.
    for (const char* hostile : {"../../etc/passwd", "a/b", "Global\\x", ".."}) {
        std::string f = platform::NamedObjectFileName(hostile);
        EXPECT_EQ(f.find('/'), std::string::npos) << hostile;
        EXPECT_EQ(f.find('\\'), std::string::npos) << hostile;
        EXPECT_NE(f, "..");
    }
    // Replacing characters alone would make both "a_b", and two unrelated mutexes would share one
    // lock, so the rest of the file name has to differ.
    EXPECT_NE(platform::NamedObjectFileName("a:b"), platform::NamedObjectFileName("a b"));
}

} // namespace
