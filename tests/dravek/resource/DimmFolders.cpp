// The save-folder helpers of the resource manager, the work counting of the
// progress status, and the memory report in the log.
#include "frame/DkAssert.h"
#include "resource/DkDimm.h"
#include "frame/DkDriveAlias.h"
#include "frame/Dravek.h"

#include "dravek/DravekTestFrame.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// The call returns the length without the terminating null, so the string takes just that many
// characters. Tests take this name before and after a helper runs, to show that the helper leaves
// the current folder of the process as it was.
std::string CurrentFolder()
{
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    return std::string(buffer, length);
}

// True for files and folders alike. The checks go through stat with forward slashes, so they do
// not depend on the backslash path handling that the manager under test relies on.
bool Exists(const std::string& posixPath)
{
    struct stat st;
    return ::stat(posixPath.c_str(), &st) == 0;
}

// The mode may be looked at only when stat succeeded, since st is not filled in otherwise; the
// order of the two conditions matters.
bool IsFolder(const std::string& posixPath)
{
    struct stat st;
    return ::stat(posixPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Binary mode keeps line ends as they are on disk. A missing file gives an empty string, the same
// as an empty file, so a test that must tell them apart needs Exists as well.
std::string ReadAll(const std::string& posixPath)
{
    std::ifstream in(posixPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// ---- Progress status ------------------------------------------------------------------

TEST(ProgressStatus, AddToTotalKeepsTheShownFraction)
{
    // For unfinished work the wanted total is (total - progress + n) * total / (total - progress).
    // With 1 of 4 and 6 more that is 9 * 4 / 3 = 12, and a quarter of it, 3, is the progress. When
    // progress has reached the total that divisor would be zero or negative, so those rows want
    // total + n for both numbers.
    struct Case {
        DWORD progress, total, n;
        DWORD wantProgress, wantTotal;
    } cases[] = {
        {50, 100, 50, 100, 200},    // one half stays one half, 100 units left
        {100, 100, 20, 120, 120},   // complete work stays complete
        {150, 100, 10, 110, 110},   // over-complete: both become total + n
        {0, 1000, 1000, 0, 2000},   // nothing done yet
        {30, 40, 0, 30, 40},        // nothing added
        {1, 4, 6, 3, 12},           // remaining 3 grows to 9, a quarter shown
    };
    for (const Case& c : cases) {
        CProgressStatus status;
        status.m_progress = c.progress;
        status.m_total = c.total;
        status.AddToTotal(c.n);
        // The inputs go into the message because the rows share this line; without them a failure
        // would not show which row it came from.
        EXPECT_EQ(status.m_progress, c.wantProgress) << c.progress << "/" << c.total << " + " << c.n;
        EXPECT_EQ(status.m_total, c.wantTotal) << c.progress << "/" << c.total << " + " << c.n;
    }
}

TEST(ProgressStatus, AddToTotalLeavesTheOtherFieldsAlone)
{
    CProgressStatus status;
    // Values other than zero, so that a field cleared by the call would show as well as one
    // overwritten. The call itself takes 5 of 10 to 10 of 20: the remaining 5 grows to 10 and one
    // half stays shown.
    status.m_value1 = 7;
    status.m_value4 = 9;
    status.m_showing = 1;
    status.m_progress = 5;
    status.m_total = 10;
    status.AddToTotal(5);
    EXPECT_EQ(status.m_progress, 10u);
    EXPECT_EQ(status.m_total, 20u);
    EXPECT_EQ(status.m_value1, 7u);
    EXPECT_EQ(status.m_value4, 9u);
    EXPECT_EQ(status.m_showing, 1);
}

TEST(ProgressStatusDeathTest, BadTotalsFailTheirAssertion)
{
    // In this style each death statement runs in a freshly started copy of the test program rather
    // than in a bare fork, which holds up better if threads exist. The child must end with exit
    // code 3 and print the assertion text to stderr. In the second block, 50 units left minus 256
    // gives -206, and at one half shown that means a total of -412.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No total to scale.
    EXPECT_EXIT(
        {
            CProgressStatus status;
            status.AddToTotal(10);
        },
        ::testing::ExitedWithCode(3), "An Assertion failed");
    // A negative amount that takes the total below 0.
    EXPECT_EXIT(
        {
            CProgressStatus status;
            status.m_progress = 50;
            status.m_total = 100;
            status.AddToTotal(static_cast<DWORD>(-256));
        },
        ::testing::ExitedWithCode(3), "An Assertion failed");
}

TEST(ProgressStatusDeathTest, PlayerSlotsOutsideZeroToFiveFail)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CProgressStatus status;
    // 6 and -1 are the nearest values on either side of the valid slots. Each of the four per-slot
    // values is tried through one of its accessors. The calls run in child processes, so the
    // status object here is never touched and the loop can go on after each exit.
    for (SHORT slot : {static_cast<SHORT>(6), static_cast<SHORT>(-1)}) {
        EXPECT_EXIT(status.GetPlayerProgress(slot), ::testing::ExitedWithCode(3), "An Assertion failed") << slot;
        EXPECT_EXIT(status.SetPlayerTotal(slot, 1), ::testing::ExitedWithCode(3), "An Assertion failed") << slot;
        EXPECT_EXIT(status.GetPlayerState(slot), ::testing::ExitedWithCode(3), "An Assertion failed") << slot;
        EXPECT_EXIT(status.SetPlayerValue(slot, 1), ::testing::ExitedWithCode(3), "An Assertion failed") << slot;
    }
}

TEST(ProgressStatus, PlayerEntriesAreKeptPerSlot)
{
    CProgressStatus status;
    // All slots are written before one is read back, so a write that lands in a neighbouring slot
    // is caught. The bases keep the fields apart too: slot 2 holds 102, 202, 3 and 302.
    for (SHORT slot = 0; slot < CProgressStatus::PlayerSlots; ++slot) {
        status.SetPlayerProgress(slot, 100u + slot);
        status.SetPlayerTotal(slot, 200u + slot);
        status.SetPlayerState(slot, static_cast<BYTE>(slot + 1));
        status.SetPlayerValue(slot, 300u + slot);
    }
    for (SHORT slot = 0; slot < CProgressStatus::PlayerSlots; ++slot) {
        EXPECT_EQ(status.GetPlayerProgress(slot), 100u + slot);
        EXPECT_EQ(status.GetPlayerTotal(slot), 200u + slot);
        EXPECT_EQ(status.GetPlayerState(slot), slot + 1);
        EXPECT_EQ(status.GetPlayerValue(slot), 300u + slot);
    }
}

// ---- Folder helpers ---------------------------------------------------------------------

class DimmFolders : public ::testing::Test {
protected:
    // Entering the folder makes relative names such as ".\\temp\\" resolve inside it. It is
    // declared before the manager, so it is there first and is removed only after the manager has
    // been destroyed.
    fixtures::TempFolder m_dir{/*enter=*/true};
    CDimm m_dimm;
};

TEST_F(DimmFolders, DeleteFolderFilesDeletesFilesButNotSubFolders)
{
    // The two names differ in case and extension because the sweep must not depend on either. The
    // file in the sub folder shows that it does not descend.
    m_dir.WriteFile("temp/a.are", "a");
    m_dir.WriteFile("temp/B.STO", "b");
    m_dir.WriteFile("temp/keep/inner.txt", "c");
    std::string before = CurrentFolder();

    EXPECT_EQ(m_dimm.DeleteFolderFiles(".\\temp\\"), TRUE);
    EXPECT_FALSE(Exists(m_dir / "temp/a.are"));
    EXPECT_FALSE(Exists(m_dir / "temp/B.STO"));
    EXPECT_TRUE(Exists(m_dir / "temp/keep/inner.txt"));
    EXPECT_EQ(CurrentFolder(), before);

    // A missing folder (and now an empty one) has nothing to fail on.
    EXPECT_EQ(m_dimm.DeleteFolderFiles(".\\missing\\"), TRUE);
    // Here a file is named as if it were a folder. Nothing can be listed below it, and that counts
    // as success just as a missing folder does.
    EXPECT_EQ(m_dimm.DeleteFolderFiles(".\\temp\\keep\\inner.txt\\"), TRUE);
}

TEST_F(DimmFolders, MazeSweepDeletesTheMazeAreasButOne)
{
    // The names probe the match: AR13 at the start in either case and with another extension goes,
    // while AR13FD.ARE is the one exception. AR2000 has another number, and XAR1300 has AR13 only
    // in the middle, so both stay.
    for (const char* name : {"AR1300.ARE", "ar1301.are", "AR13FD.ARE", "AR1302.STO", "AR2000.ARE", "XAR1300.ARE"})
        m_dir.WriteFile(std::string("temp/") + name, "x");
    // A folder whose own name matches the pattern. The sweep takes files only, so the folder and
    // its contents must survive.
    m_dir.WriteFile("temp/AR13SUB/a.txt", "x");

    EXPECT_EQ(m_dimm.DeleteMazeAreaFiles(".\\temp\\"), TRUE);
    EXPECT_FALSE(Exists(m_dir / "temp/AR1300.ARE"));
    EXPECT_FALSE(Exists(m_dir / "temp/ar1301.are"));
    EXPECT_FALSE(Exists(m_dir / "temp/AR1302.STO"));
    EXPECT_TRUE(Exists(m_dir / "temp/AR13FD.ARE"));
    EXPECT_TRUE(Exists(m_dir / "temp/AR2000.ARE"));
    EXPECT_TRUE(Exists(m_dir / "temp/XAR1300.ARE"));
    EXPECT_TRUE(Exists(m_dir / "temp/AR13SUB/a.txt"));

    EXPECT_EQ(m_dimm.DeleteMazeAreaFiles(".\\missing\\"), TRUE);
}

TEST_F(DimmFolders, CopyFolderFilesCreatesTheTargetPathAndReplacesFiles)
{
    m_dir.WriteFile("temp/one.are", "new one");
    m_dir.WriteFile("temp/two.gam", "two");
    m_dir.WriteFile("temp/sub/skipped.txt", "x");
    // The target already holds an older one.are, so the copy has to overwrite it rather than fail
    // or skip it.
    m_dir.WriteFile("save/000000001-Quick/one.are", "old");
    std::string before = CurrentFolder();

    EXPECT_EQ(m_dimm.CopyFolderFiles(".\\temp\\", ".\\save\\000000001-Quick\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "save/000000001-Quick/one.are"), "new one");
    EXPECT_EQ(ReadAll(m_dir / "save/000000001-Quick/two.gam"), "two");
    EXPECT_FALSE(Exists(m_dir / "save/000000001-Quick/sub"));

    // A target several folders deep that does not exist yet.
    EXPECT_EQ(m_dimm.CopyFolderFiles(".\\temp\\", ".\\mpsave\\a\\b\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "mpsave/a/b/two.gam"), "two");
    // Creating the nested path must not leave a file of this name behind; the target should hold
    // copied files only.
    EXPECT_FALSE(Exists(m_dir / "mpsave/a/b/foo.bar"));
    EXPECT_EQ(CurrentFolder(), before);
}

TEST_F(DimmFolders, CopyFolderFilesFromAMissingSourceFailsAfterCreatingTheTarget)
{
    // The target is created before the source is found to be missing. A caller must therefore go
    // by the return value and not take an existing target folder as proof of a copy.
    EXPECT_EQ(m_dimm.CopyFolderFiles(".\\nothing\\", ".\\save\\new\\"), FALSE);
    EXPECT_TRUE(IsFolder(m_dir / "save/new"));
}

// Copies into the program's own folders are writable whatever the
// original's mode, and emptying an own folder takes its read-only files too;
// a plain emptying leaves a read-only file, as Windows does.
TEST_F(DimmFolders, OwnFoldersGetWritableCopiesAndLoseReadOnlyFiles)
{
    m_dir.WriteFile("save/x/GAME.GAM", "game");
    // The file calls report mode 0444 as FILE_ATTRIBUTE_READONLY, which the attribute check on the
    // original below confirms.
    ASSERT_EQ(::chmod((m_dir / "save/x/GAME.GAM").c_str(), 0444), 0);
    EXPECT_EQ(m_dimm.CopyFolderFiles(".\\save\\x\\", ".\\temp\\"), TRUE);
    EXPECT_EQ(GetFileAttributesA(".\\temp\\GAME.GAM"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(".\\save\\x\\GAME.GAM"), FILE_ATTRIBUTE_READONLY);

    // On POSIX systems deleting a file needs write permission on its folder, not on the file. The
    // refusal therefore depends on the read-only attribute being honoured above the file system.
    EXPECT_EQ(m_dimm.DeleteFolderFiles(".\\save\\x\\"), FALSE);
    EXPECT_TRUE(Exists(m_dir / "save/x/GAME.GAM"));
    // The same folder with the same read-only file still in it, so only the second argument
    // accounts for the different result.
    EXPECT_EQ(m_dimm.DeleteFolderFiles(".\\save\\x\\", TRUE), TRUE);
    EXPECT_FALSE(Exists(m_dir / "save/x/GAME.GAM"));
}

TEST_F(DimmFolders, FlushFolderFilesWritesAFolderThrough)
{
    m_dir.WriteFile("saving/a.are", "a");
    m_dir.WriteFile("saving/b.gam", "b");
    EXPECT_EQ(m_dimm.FlushFolderFiles(".\\saving\\"), TRUE);
    // Unlike the delete helpers, a flush of a missing folder is a failure: there is nothing that
    // could have been written through.
    EXPECT_EQ(m_dimm.FlushFolderFiles(".\\missing\\"), FALSE);
    // The folder alone, whatever files it holds.
    ASSERT_EQ(::chmod((m_dir / "saving/a.are").c_str(), 0444), 0);
    // One file is read-only by now. Flushing the folder must not depend on being able to open its
    // files for writing.
    EXPECT_EQ(m_dimm.FlushFolder(".\\saving\\"), TRUE);
    EXPECT_EQ(m_dimm.FlushFolder(".\\missing\\"), FALSE);
}

TEST_F(DimmFolders, FolderNamesGoThroughTheDriveAliases)
{
    // The alias is added to this frame's list, so the calls below use the frame's own manager and
    // not the fixture's m_dimm.
    dravektest::TestFrame frame;
    // A definition is the alias, ":=" and the folder with a closing backslash, so that
    // "hd0:\\temp\\" can be resolved below that folder.
    std::string definition = "hd0:=" + fixtures::WindowsPathOf(m_dir.Path()) + "\\";
    // Allocated on the heap because the list keeps the pointer; the test does not delete it after
    // adding it.
    CDriveAlias* pAlias = new CDriveAlias(definition.c_str());
    ASSERT_TRUE(frame.m_driveAliasList.Add(pAlias));
    m_dir.WriteFile("temp/a.are", "a");

    // Away from the aliased folder, so that only the alias can find it.
    fixtures::TempFolder elsewhere(/*enter=*/true);
    EXPECT_EQ(frame.m_dimm.CopyFolderFiles("hd0:\\temp\\", "hd0:\\save\\x\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "save/x/a.are"), "a");
    EXPECT_EQ(frame.m_dimm.DeleteFolderFiles("hd0:\\save\\x\\"), TRUE);
    EXPECT_FALSE(Exists(m_dir / "save/x/a.are"));
    EXPECT_TRUE(Exists(m_dir / "temp/a.are"));
}

// ---- Memory report ------------------------------------------------------------------------

namespace {

// Serves both as the rule around each heading and as the mark by which ReportIn finds the start of
// the report.
const char* const kDash = "--------------------------------------------------\n";

// The title must bring its own line end; only the dashed lines carry one here.
std::string Heading(const char* title)
{
    return std::string(kDash) + title + kDash;
}

// The report's text after the logs' start header.
std::string ReportIn(const std::string& log)
{
    // Without a dashed line the result is empty, so the comparison fails with a readable
    // difference. Calling substr with npos would throw instead.
    size_t at = log.find(kDash);
    return at == std::string::npos ? std::string() : log.substr(at);
}

} // namespace

TEST(DimmMemoryReport, EmptyManagerWritesThreeTotalsOfZero)
{
    // Entered before the logs are opened, so that Dravek.log is created in this folder.
    fixtures::TempFolder dir(/*enter=*/true);
    CDimm dimm;
    OpenLogFiles();
    ASSERT_TRUE(IsLogging());
    dimm.DumpMemoryStats();
    // The logs are closed before the file is read back, so that no text is still waiting in a
    // buffer.
    CloseLogFiles();

    // The memory figures are taken from the manager since they depend on the machine and its
    // settings. Physical memory is compared as a signed 32-bit number: 3221225472 bytes would be
    // written as -1073741824. The closing line is shorter than kDash and is therefore spelled out.
    std::string expected = Heading("--              Current Memory Stats            --\n") +
                           "\nTotal Physical Memory Available: " +
                           std::to_string(static_cast<int32_t>(dimm.m_physicalMemory)) + "\n" +
                           "Total Resource Memory Available: " + std::to_string(dimm.m_memoryBudget) + "\n" +
                           "Total Resource Memory Allocated: 0\n\n" +
                           Heading("--              Freed List Resources            --\n") +
                           "Total Freed Resources: 0\n\n" +
                           Heading("--               Serviced Resources             --\n") +
                           "    Priority: High\n    Priority: Medium\n    Priority: Low\n" +
                           "Total Serviced Resources: 0\n\n" +
                           Heading("--              Requested Resources             --\n") +
                           "    Priority: High\n    Priority: Medium\n    Priority: Low\n" +
                           "Total Requested Resources: 0\n\n" + "--------------------------------------------\n";
    EXPECT_EQ(ReportIn(ReadAll(dir / "Dravek.log")), expected);
}

TEST(DimmMemoryReport, ListsResourcesWithKeyEntriesAndSumsEveryOne)
{
    fixtures::TempFolder dir(/*enter=*/true);
    dravektest::TestFrame frame;
    CDimm& dimm = frame.m_dimm;

    // The key entries are declared before the resources that point to them, so they are destroyed
    // after them.
    CKeyEntry freedEntry;
    freedEntry.m_name = CResourceName("AR0100");
    freedEntry.m_type = 1010; // WED
    CKeyEntry highEntry;
    // Given in lower case on purpose: the report is expected to show SPWI101.
    highEntry.m_name = CResourceName("spwi101");
    highEntry.m_type = 4; // WAV
    CResource freed;
    freed.m_pKeyEntry = &freedEntry;
    freed.m_size = 1000;
    CResource anonymous; // no key entry: summed, not listed
    anonymous.m_size = 24;
    CResource high;
    high.m_pKeyEntry = &highEntry;
    high.m_size = 4096;
    CResource requested;
    requested.m_pKeyEntry = &highEntry;
    requested.m_size = 7;

    // The lists are filled by hand, with no loading involved. The freed pair adds up to 1000 + 24
    // = 1024, though only the first has a name to list.
    dimm.m_freedList.AddTail(&freed);
    dimm.m_freedList.AddTail(&anonymous);
    dimm.m_residentHigh.AddTail(&high);
    dimm.m_requestLow.AddTail(&requested);

    OpenLogFiles();
    dimm.DumpMemoryStats();
    CloseLogFiles();
    // The lists hold pointers to objects on this stack, which go away before the frame does. They
    // must be emptied here, or the manager would be left with pointers to destroyed objects.
    dimm.m_freedList.RemoveAll();
    dimm.m_residentHigh.RemoveAll();
    dimm.m_requestLow.RemoveAll();
    // The entries belong to the test, so the resources let go of them before their destructors
    // run.
    freed.m_pKeyEntry = high.m_pKeyEntry = requested.m_pKeyEntry = nullptr;

    // The extensions are asked of the frame, so the expected text follows its type table rather
    // than a copy of it.
    CString wed, wav;
    frame.GetResourceExtension(1010, wed);
    frame.GetResourceExtension(4, wav);
    std::string report = ReportIn(ReadAll(dir / "Dravek.log"));
    std::string freedPart = Heading("--              Freed List Resources            --\n") + "Res:AR0100 " +
                            (LPCSTR)wed + "   size 1000\n\nTotal Freed Resources: 1024\n\n";
    std::string servicedPart = Heading("--               Serviced Resources             --\n") +
                               "    Priority: High\nRes:SPWI101 " + (LPCSTR)wav +
                               "   size 4096\n\n    Priority: Medium\n    Priority: Low\n"
                               "Total Serviced Resources: 4096\n\n";
    std::string requestedPart = Heading("--              Requested Resources             --\n") +
                                "    Priority: High\n    Priority: Medium\n    Priority: Low\nRes:SPWI101 " +
                                (LPCSTR)wav + "   size 7\n\nTotal Requested Resources: 7\n\n";
    // Each section is searched for on its own, so the memory figures at the top play no part. The
    // whole report is printed on failure.
    EXPECT_NE(report.find(freedPart), std::string::npos) << report;
    EXPECT_NE(report.find(servicedPart), std::string::npos) << report;
    EXPECT_NE(report.find(requestedPart), std::string::npos) << report;
}

TEST(DimmMemoryReport, WritesNothingWhileLoggingIsOff)
{
    fixtures::TempFolder dir(/*enter=*/true);
    CDimm dimm;
    // The log state is shared by the whole process, so this also requires that earlier tests
    // closed their logs.
    ASSERT_FALSE(IsLogging());
    dimm.DumpMemoryStats();
    // Not even an empty log file may appear, which is why the test looks for the file and not for
    // its text.
    EXPECT_FALSE(Exists(dir / "Dravek.log"));
}
