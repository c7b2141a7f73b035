// The assertion routine and the log service. Most tests run without a frame
// (the process-wide frame pointer stays null, so the routine shows its own
// box and the logs are named "Dravek.log" and "Dravek.err"); the last ones
// put a small frame in place.
#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include "backend/TestHooks.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Expected byte for byte at the start of each session in both logs, so a change to the header the
// log service writes has to be repeated here.
const std::string kHeader = "\n\n---------------------Start Logging Session---------------------\n\n";

// Reads in binary so that line breaks are compared as they are stored. A file that cannot be
// opened gives an empty string, so a missing log shows up as a failed comparison and not as an
// exception.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Closes the logs whatever a test left behind.
struct LogsClosed {
    // Declared after the TempFolder in the tests that use it, so it is destroyed first and the
    // files are closed before their folder goes. It also runs when an ASSERT leaves the test
    // early, and a test may still close the logs itself, since a second close does nothing.
    ~LogsClosed() { CloseLogFiles(); }
};

} // namespace

// A null message and an empty one differ: null drops the "Programmer says" part, empty keeps it
// with nothing after it. A null file name counts as empty text, which leaves two spaces in "failed
// in  at".
TEST(AssertionText, FormsWithAndWithoutMessage)
{
    struct Case {
        int line;
        const char* file;
        const char* message;
        const char* expected;
    } cases[] = {
        {42, "C:\\src\\DkDimm.cpp", "bad key", "An Assertion failed in C:\\src\\DkDimm.cpp at line number 42 \n Programmer says: bad key"},
        {7, "x.cpp", nullptr, "An Assertion failed in x.cpp at line number 7"},
        {7, "x.cpp", "", "An Assertion failed in x.cpp at line number 7 \n Programmer says: "},
        {-3, nullptr, "m", "An Assertion failed in  at line number -3 \n Programmer says: m"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatAssertionText(c.line, c.file, c.message), c.expected) << c.line;
}

TEST(AssertionBox, IsSystemModalErrorTitledAssertion)
{
    // Empties the list of recorded boxes, so that the count of one below is about this call alone.
    testhooks::TakeShownBoxes();
    ShowAssertionBox(99, "a.cpp", "why");
    std::vector<testhooks::ShownBox> boxes = testhooks::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Assertion");
    EXPECT_EQ(boxes[0].text, "An Assertion failed in a.cpp at line number 99 \n Programmer says: why");
    EXPECT_EQ(boxes[0].style & MB_SYSTEMMODAL, MB_SYSTEMMODAL);
    // The icon is a value within a field and not a flag of its own: MB_ICONWARNING (0x30) contains
    // the bit of MB_ICONERROR (0x10), so only a comparison of the whole masked field tells them
    // apart.
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONERROR);
}

TEST(AssertionLineZero, ReturnsWithoutAnyEffect)
{
    fixtures::TempFolder dir(true);
    LogsClosed closer;
    OpenLogFiles();
    // The logs have to be open here, or the check that nothing was added to the error log would
    // prove nothing.
    ASSERT_TRUE(IsLogging());
    testhooks::TakeShownBoxes();

    ReportAssertionFailure(0, "file.cpp", "message");
    ReportAssertionFailure(0, nullptr, nullptr);

    EXPECT_TRUE(testhooks::TakeShownBoxes().empty());
    // Closed before reading, so that any text still held in a buffer would be in the file and
    // spoil the comparison.
    CloseLogFiles();
    EXPECT_EQ(ReadAll(dir / "Dravek.err"), kHeader);
}

TEST(AssertionDeathTest, WithMessageEndsWithCode3)
{
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The
    // single dots in the pattern stand for the backslashes of the path, and .* has to span the
    // line break before "Programmer says".
    EXPECT_EXIT(ReportAssertionFailure(12, "C:\\src\\x.cpp", "Could not open male tlk file"),
                ::testing::ExitedWithCode(3),
                "An Assertion failed in C:.src.x.cpp at line number 12 .*Programmer says: Could not open male tlk file");
}

TEST(AssertionDeathTest, WithoutMessageUsesShortForm)
{
    // The line break directly after the 5 rules out the long form, which has a space there before
    // its break.
    EXPECT_EXIT(ReportAssertionFailure(5, "y.cpp", nullptr), ::testing::ExitedWithCode(3),
                "\\[Assertion\\] An Assertion failed in y.cpp at line number 5\n");
}

TEST(AssertionDeathTest, MacrosReportOnlyAFailedCondition)
{
    int calls = 0;
    // The increment makes a second evaluation visible: calls would be 2 and the checks after it
    // would fail.
    DK_ASSERT(++calls == 1);
    DK_ASSERT_MSG(calls == 1, "never shown");
    EXPECT_EQ(calls, 1); // the condition is evaluated once
    // The pattern takes any digits for the line, so code can move within this file without
    // breaking the test.
    EXPECT_EXIT(DK_ASSERT_MSG(calls == 2, "calls went wrong"), ::testing::ExitedWithCode(3),
                "Assert.cpp at line number [0-9]+ .*Programmer says: calls went wrong");
    EXPECT_EXIT(DK_ASSERT(calls == 2), ::testing::ExitedWithCode(3), "Assert.cpp at line number [0-9]+");
}

TEST(AssertionDeathTest, MessageReachesTheOpenErrorLog)
{
    // The child writes into the folder the parent made current, and ends
    // without closing the logs; what it flushed is there afterwards.
    fixtures::TempFolder dir(true);
    EXPECT_EXIT(
        {
            OpenLogFiles();
            ReportAssertionFailure(31, "z.cpp", "disc gone");
        },
        ::testing::ExitedWithCode(3), "disc gone");
    // The error log gets the same text as the box plus a closing line break. The ordinary log gets
    // nothing but its header.
    EXPECT_EQ(ReadAll(dir / "Dravek.err"),
              kHeader + "An Assertion failed in z.cpp at line number 31 \n Programmer says: disc gone\n");
    EXPECT_EQ(ReadAll(dir / "Dravek.log"), kHeader);
}

TEST(LogFiles, EachRunAppendsAHeaderAndKeepsEarlierText)
{
    fixtures::TempFolder dir(true);
    LogsClosed closer;
    // Text already in the files shows that opening appends: a truncating open would lose it.
    dir.WriteFile("Dravek.log", "earlier log");
    dir.WriteFile("Dravek.err", "earlier err");

    OpenLogFiles();
    WriteToLogFile(GetLogFile(), CString("first run\n"));
    FlushLogFile(GetLogFile());
    CloseLogFiles();
    EXPECT_FALSE(IsLogging());

    OpenLogFiles();
    WriteToLogFileFormat(GetLogFile(), "Res:%s %s   size %d\n\n", CString("SWORD"), "ITM", 1234);
    // WriteToLogFile adds no line break of its own, so the expected file ends right after the full
    // stop.
    WriteToLogFile(GetErrorFile(), CString("Dravek: CDravek::InitializeEngines: No starting engine."));
    CloseLogFiles();

    EXPECT_EQ(ReadAll(dir / "Dravek.log"),
              "earlier log" + kHeader + "first run\n" + kHeader + "Res:SWORD ITM   size 1234\n\n");
    // Two headers in a row, because the first session wrote nothing to the error log.
    EXPECT_EQ(ReadAll(dir / "Dravek.err"),
              "earlier err" + kHeader + kHeader + "Dravek: CDravek::InitializeEngines: No starting engine.");
}

TEST(LogFiles, WritesAfterCloseGoNowhere)
{
    fixtures::TempFolder dir(true);
    OpenLogFiles();
    CloseLogFiles();
    // The write must neither fail nor open the file again; the file still holds just the header of
    // the session that was closed.
    WriteToLogFile(GetLogFile(), CString("late"));
    FlushLogFile(GetLogFile());
    CloseLogFiles(); // a second close is harmless
    EXPECT_EQ(ReadAll(dir / "Dravek.log"), kHeader);
}

TEST(LogFiles, NothingIsWrittenWhenEitherFileCannotOpen)
{
    // A folder where a file is expected cannot be opened as a file.
    {
        fixtures::TempFolder dir(true);
        LogsClosed closer;
        dir.WriteFile("Dravek.log", "kept");
        // The ordinary log could be opened here, but it stays at "kept" without even a header:
        // headers are written only once both files are open.
        ASSERT_EQ(::mkdir((dir / "Dravek.err").c_str(), 0700), 0);
        OpenLogFiles();
        EXPECT_FALSE(IsLogging());
        WriteToLogFile(GetLogFile(), CString("lost"));
        FlushLogFile(GetLogFile());
        WriteToLogFile(GetErrorFile(), CString("lost"));
        CloseLogFiles();
        EXPECT_EQ(ReadAll(dir / "Dravek.log"), "kept");
    }
    {
        fixtures::TempFolder dir(true);
        LogsClosed closer;
        // With the first file failing, the second is not tried, so the order of opening is part of
        // what is tested.
        ASSERT_EQ(::mkdir((dir / "Dravek.log").c_str(), 0700), 0);
        OpenLogFiles();
        EXPECT_FALSE(IsLogging());
        WriteToLogFile(GetErrorFile(), CString("lost"));
        CloseLogFiles();
        struct stat st;
        EXPECT_NE(::stat((dir / "Dravek.err").c_str(), &st), 0) << "the error log is not even created";
    }
}

TEST(LogFiles, LinesFromManyThreadsStayWhole)
{
    fixtures::TempFolder dir(true);
    LogsClosed closer;
    OpenLogFiles();
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                WriteToLogFileFormat(GetLogFile(), "thread %d line %d of a longer text to interleave\n", t, i);
            // Flushes while other threads may still be writing, so that flushing is mixed in with
            // the writes too.
            FlushLogFile(GetLogFile());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // All writers are joined by now; a line written after the close would be dropped and the count
    // would come out short.
    CloseLogFiles();

    std::string text = ReadAll(dir / "Dravek.log");
    // Has to stop the test on failure: substr below throws if the text is shorter than the header.
    ASSERT_EQ(text.compare(0, kHeader.size(), kHeader), 0);
    std::istringstream lines(text.substr(kHeader.size()));
    std::vector<int> next(kThreads, 0);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        int t = -1, i = -1;
        char tail[64] = {};
        // A torn or merged line gives fewer than three fields or a tail other than "interleave".
        // The width 63 leaves room for the terminator in tail.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d of a longer text to %63s", &t, &i, tail), 3) << line;
        ASSERT_STREQ(tail, "interleave");
        // Checked before t is used as an index into next.
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(i, next[t]++) << "each thread's lines in its own order";
        ++count;
    }
    // The order check cannot notice lines lost from the end of a thread's run; the total of 4 x
    // 300 = 1200 does.
    EXPECT_EQ(count, kThreads * kLines);
}

namespace {

// A frame that names its own logs and reports its shut-down instead of
// doing it.
class RecordingFrame : public CDravek {
public:
    // The pointer is set for the lifetime of the object and cleared by the destructor, so the
    // tests without a frame are not affected by one left behind.
    RecordingFrame() { g_pDravek = this; }
    ~RecordingFrame() override { g_pDravek = nullptr; }
    void NetworkThreadMain() override {}
    void ResourceThreadMain() override {}
    CString GetLogFileName() override { return CString(".\\frame.log"); }
    CString GetErrorFileName() override { return CString(".\\frame.err"); }
    // Returns instead of ending the process, so exit code 3 in the tests below comes from the
    // assertion routine after this call. The death tests match what is printed to stderr, and a
    // null message is replaced because %s must not be given null.
    void ShutDown(int nLine, LPCSTR szFile, LPCSTR szMessage) override
    {
        std::fprintf(stderr, "frame shut down: %d %s %s\n", nLine, szFile, szMessage != nullptr ? szMessage : "(none)");
    }
};

} // namespace

TEST(LogFilesWithFrame, TakeTheirNamesFromTheFrame)
{
    fixtures::TempFolder dir(true);
    LogsClosed closer;
    RecordingFrame frame;
    OpenLogFiles();
    WriteToLogFile(GetErrorFile(), CString("err line"));
    CloseLogFiles();
    // The frame gives its names with a backslash, yet the files are expected directly in the
    // folder, so opening has to translate the separator.
    EXPECT_EQ(ReadAll(dir / "frame.log"), kHeader);
    EXPECT_EQ(ReadAll(dir / "frame.err"), kHeader + "err line");
}

TEST(AssertionWithFrameDeathTest, HandsTheFailureToTheFramesShutDown)
{
    // The frame is built inside the child, so the frame pointer of the parent process stays null.
    EXPECT_EXIT(
        {
            RecordingFrame frame;
            ReportAssertionFailure(77, "w.cpp", nullptr);
        },
        ::testing::ExitedWithCode(3), "frame shut down: 77 w.cpp \\(none\\)");
    EXPECT_EXIT(
        {
            RecordingFrame frame;
            ReportAssertionFailure(78, "w.cpp", "bad key file");
        },
        ::testing::ExitedWithCode(3), "frame shut down: 78 w.cpp bad key file");
}
