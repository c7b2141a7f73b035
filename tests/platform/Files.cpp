// Files and folders through the Windows calls.
#include "win32/Files.h"

#include "win32/Handles.h"

#include "backend/TestHooks.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A fresh folder under /tmp that is also the current folder while a test runs.
class FilesTest : public ::testing::Test {
protected:
    // Tests pass names such as Save/VESHARN.gam without making the folder first, so they rely on
    // WriteFile to create the parents.
    void Put(const std::string& rel, const std::string& content) { m_root.WriteFile(rel, content); }
    // A file that cannot be opened reads as an empty string, so a check against "" does not prove
    // that the file exists; use Exists or Listing for that.
    std::string Get(const std::string& rel)
    {
        std::ifstream in(m_root / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& rel) { return std::filesystem::exists(m_root / rel); }
    // The names of the root folder as they are on disc.
    std::vector<std::string> Listing()
    {
        // directory_iterator gives no fixed order, so the names are sorted to make them
        // comparable. The sort goes by byte value, which puts capitals first: "Old" comes before
        // "new".
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_root.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The host's root stands for drive C:, so /tmp/x becomes C:\tmp\x. There is no separator at
    // the end; callers add their own.
    std::string WinRoot() const
    {
        std::string s = "C:" + m_root.Path();
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    fixtures::TempFolder m_root{/*enter=*/true};
};

// Passes no backup semantics, so it cannot open a folder; tests that need one call CreateFileA
// themselves.
HANDLE Open(const char* name, DWORD access, DWORD disposition)
{
    return CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ---- CreateFileA -------------------------------------------------------------

TEST_F(FilesTest, CreationDispositions)
{
    // One row for each disposition with and without a file in place. A null content means that no
    // file may be there afterwards. CREATE_ALWAYS on an existing "old", for example, opens,
    // reports ERROR_ALREADY_EXISTS and leaves the file empty.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;          // last error after the call
        const char* content;  // of the file afterwards
    } cases[] = {
        {CREATE_NEW, false, true, NO_ERROR, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, NO_ERROR, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, NO_ERROR, "old"},
        {OPEN_ALWAYS, false, true, NO_ERROR, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        // Both spellings have to go: a row that creates its file leaves F.DAT, a row that finds
        // one leaves f.dat, and either would spoil the next row's starting state.
        std::filesystem::remove(m_root / "f.dat");
        std::filesystem::remove(m_root / "F.DAT");
        if (c.exists)
            Put("f.dat", "old");
        // A value that no row expects. Rows with NO_ERROR thus prove that a successful open clears
        // the last error and does not just leave it alone.
        SetLastError(12345);
        HANDLE h = Open("F.DAT", GENERIC_READ | GENERIC_WRITE, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // Read before CloseHandle and the file checks, which could change the last error.
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // An existing file is found whatever the case; a new one takes the
        // case it was given.
        std::vector<std::string> expected;
        if (c.content != nullptr)
            expected.push_back(c.exists ? "f.dat" : "F.DAT");
        EXPECT_EQ(Listing(), expected);
        if (c.content != nullptr) {
            EXPECT_EQ(Get(expected[0]), c.content);
        }
    }
}

TEST_F(FilesTest, CreatedFileKeepsItsCaseAndIsFoundByAnyCase)
{
    // The leading ".\" is part of the path and not of the name, so the listing below shows the
    // bare NewFile.Txt.
    HANDLE h = Open(".\\NewFile.Txt", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_EQ(Listing(), std::vector<std::string>{"NewFile.Txt"});

    // The same file by its full name and in capitals. Both ways of naming it have to lead to the
    // one entry on disc.
    h = Open((WinRoot() + "\\NEWFILE.TXT").c_str(), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &got, nullptr));
    // Sixteen bytes were asked for and five arrived. A short read is a success, and the count is
    // the one sign of how much of the buffer is valid.
    EXPECT_EQ(std::string(buf, got), "hello");
    // At the end: success with nothing read.
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &got, nullptr));
    EXPECT_EQ(got, 0u);
    // A read-only handle does not write.
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The count still held 5 from the first write, so the 0 shows that a refused write resets it.
    EXPECT_EQ(written, 0u);
    ASSERT_TRUE(CloseHandle(h));
    // The handle is gone after closing.
    EXPECT_FALSE(ReadFile(h, buf, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, OpenFailures)
{
    Put("Save/VESHARN.gam", "g");
    // The error tells which part of the path failed. In "save\other.gam" the folder is found in
    // another case and just the last name is missing, which gives ERROR_FILE_NOT_FOUND. A missing
    // folder or an unknown drive gives ERROR_PATH_NOT_FOUND, even for CREATE_ALWAYS, which does
    // not make parent folders. For an existing folder the disposition decides: CREATE_NEW
    // complains that the name is taken, OPEN_EXISTING that access is denied.
    struct Case {
        const char* name;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {"missing\\file", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"missing\\file", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"save\\other.gam", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"D:\\save\\vesharn.gam", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"hd0:\\save\\vesharn.gam", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"save", OPEN_EXISTING, ERROR_ACCESS_DENIED}, // a folder is not a file
        {"save", CREATE_NEW, ERROR_FILE_EXISTS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.name, GENERIC_READ, c.disposition), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // The existence test of the save list: no access at all, then close.
    HANDLE h = CreateFileA(".\\SAVE\\\\VESHARN.GAM", 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The doubled backslash in the name counts as a single separator.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The size is answered although the handle was opened with neither read nor write access.
    EXPECT_EQ(GetFileSize(h, nullptr), 1u);
    EXPECT_TRUE(CloseHandle(h));
    // A folder opens with backup semantics.
    h = CreateFileA("save", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FilesTest, PointerSizeAndEnd)
{
    HANDLE h = Open("data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));

    // The file holds ten bytes. The moves go to 2, then 2 + 3 = 5, then 10 - 1 = 9, which is the
    // last byte, '9'.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
    char c = 0;
    ASSERT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(c, '9');

    // A negative target fails and leaves the pointer where it was.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    // The read at 9 left the pointer at 10, and 10 - 20 lies before the start of the file.
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // A move by 0 from the current position is the way to ask where the pointer is.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);

    // The high part: a 64-bit distance, answered back.
    LONG high = 0;
    // When a high part is passed, both halves form one signed 64-bit distance, and the high half
    // of the new position is written back to it.
    EXPECT_EQ(SetFilePointer(h, 4, &high, FILE_BEGIN), 4u);
    EXPECT_EQ(high, 0);
    high = -1; // -1 as a 64-bit distance from the end
    // Both halves are 0xFFFFFFFF here, which together make -1, so the result is 10 - 1 = 9. The
    // high half changes from -1 to 0 because the new position fits in the low one.
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_END), 9u);
    EXPECT_EQ(high, 0);

    // Past the end, a write extends the file; SetEndOfFile cuts it.
    EXPECT_EQ(SetFilePointer(h, 12, nullptr, FILE_BEGIN), 12u);
    ASSERT_TRUE(WriteFile(h, "X", 1, &n, nullptr));
    // Not zero at first, so that the 0 below must have come from GetFileSize.
    DWORD sizeHigh = 7;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 13u);
    EXPECT_EQ(sizeHigh, 0u);
    // SetEndOfFile cuts at the current pointer, so the move has to come first.
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    EXPECT_TRUE(FlushFileBuffers(h));
    // 7 is none of the three starting points, so the call is refused before any distance matters.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_EQ(Get("data.bin"), "0123");
}

// ---- Times -------------------------------------------------------------------

TEST(FileTimes, CalendarConversions)
{
    // Ticks are steps of 100 nanoseconds since the start of 1601 in UTC, so the first row is 0.
    // The 1970 row is 11644473600 seconds times ten million. In the third row, 30 seconds and 250
    // ms appear as the final 302500000 of the tick count. Days of the week count from Sunday as 0.
    struct Case {
        SYSTEMTIME st; // year, month, day of week, day, hour, minute, second, ms
        uint64_t ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 13, 45, 30, 250}, 125963055302500000ull},
        {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000ull},
    };
    for (const Case& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        // The value is split into two 32-bit halves. The high one must be widened before the
        // shift, or its bits would be lost.
        EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // A byte comparison works because SYSTEMTIME is eight 16-bit fields without padding. The
        // day of the week is not stored in a FILETIME, so it must be worked out again from the
        // date.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof(SYSTEMTIME)), 0) << c.st.wYear << " day of week "
                                                                     << back.wDayOfWeek;
    }
    // One broken field to a row: 29 February in a year that is not a leap year, month 13, day 0,
    // hour 24, and a date before 1601, where the tick count begins.
    SYSTEMTIME bad[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0}, {2000, 13, 0, 1, 0, 0, 0, 0}, {2000, 1, 0, 0, 0, 0, 0, 0},
        {2000, 1, 0, 1, 24, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0},
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft{};
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The low half comes first in a FILETIME. So a is 2^32 + 5 and b is just 6: a is the later one
    // although its low half is smaller. Comparing the low halves first would get this wrong.
    FILETIME a{5, 1}, b{6, 0}, c{5, 1};
    EXPECT_EQ(CompareFileTime(&a, &b), 1);
    EXPECT_EQ(CompareFileTime(&b, &a), -1);
    EXPECT_EQ(CompareFileTime(&a, &c), 0);
    // Checks the round trip and not the local value itself, which depends on the time zone of the
    // machine.
    FILETIME local{}, utc{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&a, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(CompareFileTime(&utc, &a), 0);
}

TEST_F(FilesTest, FileTimesFollowTheFile)
{
    HANDLE h = Open("t.dat", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The day of the week is left at 0 although 15 June 2010 was a Tuesday; the conversion goes by
    // the date and ignores that field.
    SYSTEMTIME st{2010, 6, 0, 15, 12, 30, 0, 0};
    FILETIME when{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
    // A null pointer leaves that time as it is, so the creation and access times are not set here.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
    FILETIME written{}, accessed{};
    ASSERT_TRUE(GetFileTime(h, nullptr, &accessed, &written));
    EXPECT_EQ(CompareFileTime(&written, &when), 0);
    ASSERT_TRUE(CloseHandle(h));

    // The search reports the same time, and a copy keeps it.
    ASSERT_TRUE(CopyFileA("t.dat", "copy.dat", TRUE));
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA("COPY.DAT", &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // The time set on t.dat has to survive the copy, or this would be the moment at which the copy
    // was made.
    EXPECT_EQ(CompareFileTime(&fd.ftLastWriteTime, &when), 0);
    EXPECT_TRUE(FindClose(f));
}

// ---- Names in folders ------------------------------------------------------

TEST_F(FilesTest, CopyMoveDelete)
{
    Put("src.txt", "source");
    Put("dst.txt", "target");
    // The last argument means "fail if the target exists". With TRUE the target keeps its content;
    // with FALSE, further down, it is overwritten.
    EXPECT_FALSE(CopyFileA("SRC.TXT", "DST.TXT", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Get("dst.txt"), "target");
    EXPECT_TRUE(CopyFileA("SRC.TXT", "DST.TXT", FALSE));
    EXPECT_EQ(Get("dst.txt"), "source");
    EXPECT_TRUE(CopyFileA("src.txt", "New.txt", TRUE));
    EXPECT_EQ(Get("New.txt"), "source");
    EXPECT_FALSE(CopyFileA("src.txt", "src.txt", FALSE)); // onto itself: never truncated
    EXPECT_EQ(Get("src.txt"), "source");
    EXPECT_FALSE(CopyFileA("absent.txt", "x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileA("src.txt", "nofolder\\x.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Unlike CopyFileA, a plain move has no way to overwrite, and it reports the taken name as
    // ERROR_ALREADY_EXISTS where the copy says ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileA("new.txt", "DST.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileA("new.txt", "moved.txt"));
    // The target name finds the source file itself when case is ignored. That must not count as a
    // taken name, or a file's case could not be changed.
    EXPECT_TRUE(MoveFileA("MOVED.TXT", "Moved.TXT")); // a change of case only
    EXPECT_FALSE(MoveFileA("absent.txt", "y.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Replacing: a file takes another file's name in one step; a folder
    // neither replaces nor is replaced.
    Put("next.txt", "next");
    EXPECT_TRUE(MoveFileExA("next.txt", "DST.TXT", MOVEFILE_REPLACE_EXISTING));
    // Found as dst.txt although the move said DST.TXT: the replaced entry keeps its spelling on
    // disc.
    EXPECT_EQ(Get("dst.txt"), "next");
    Put("folder/inside.txt", "in");
    Put("next.txt", "next");
    EXPECT_FALSE(MoveFileExA("next.txt", "folder", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(MoveFileExA("folder", "next.txt", MOVEFILE_REPLACE_EXISTING));
    // These deletes also prove that the two refused moves left both the file and the folder, with
    // its content, in place.
    EXPECT_TRUE(DeleteFileA("next.txt"));
    EXPECT_TRUE(DeleteFileA("folder\\inside.txt"));
    EXPECT_TRUE(RemoveDirectoryA("folder"));

    EXPECT_TRUE(DeleteFileA("DST.TXT"));
    EXPECT_FALSE(DeleteFileA("dst.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The spelling Moved.TXT shows that the change of case reached the disc.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Moved.TXT", "src.txt"}));
}

// Two names exchanged in one step: each then stands for what the other did.
TEST_F(FilesTest, ExchangeFileNames)
{
    Put("Old/game.gam", "old");
    Put("new/game.gam", "new");
    Put("new/extra.are", "extra");
    // Folders are accepted in a different case and with a trailing backslash.
    EXPECT_TRUE(platform::ExchangeFileNames("NEW", "old\\"));
    EXPECT_EQ(Get("Old/game.gam"), "new");
    // The whole content travels with the name, including a file that had no counterpart in the
    // other folder.
    EXPECT_TRUE(Exists("Old/extra.are"));
    EXPECT_EQ(Get("new/game.gam"), "old");
    // Just the contents have changed places: both entries keep the spelling they had, and no
    // temporary name is left behind.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Old", "new"}));

    EXPECT_FALSE(platform::ExchangeFileNames("new", "absent"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Two spellings of one folder: there is nothing to exchange, and this is reported as a bad
    // parameter and not as a success.
    EXPECT_FALSE(platform::ExchangeFileNames("new", "NEW"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A file system without the exchange refuses it and changes nothing.
    testhooks::RefuseNameExchange(true);
    // Has to stay an EXPECT: an ASSERT that failed here would leave the test before the refusal is
    // switched off again.
    EXPECT_FALSE(platform::ExchangeFileNames("new", "old"));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    testhooks::RefuseNameExchange(false);
    EXPECT_EQ(Get("new/game.gam"), "old");
}

// A folder opened for writing may be flushed, so that the names made in it
// last; one opened for reading may not, as a file may not.
TEST_F(FilesTest, FlushingFilesAndFolders)
{
    Put("dir/a.txt", "a");
    HANDLE hFile = Open("dir\\a.txt", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FlushFileBuffers(hFile));
    CloseHandle(hFile);
    for (const DWORD dwAccess : {GENERIC_WRITE, GENERIC_READ}) {
        // A folder can be opened with the backup semantics flag alone; without it the open is
        // denied, as OpenFailures shows.
        HANDLE hFolder = CreateFileA("dir", dwAccess, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(hFolder, INVALID_HANDLE_VALUE);
        // The call answers with a BOOL, so it is compared with FALSE first to get a plain bool for
        // the comparison with the expected outcome.
        EXPECT_EQ(FlushFileBuffers(hFolder) != FALSE, dwAccess == GENERIC_WRITE);
        CloseHandle(hFolder);
    }
}

TEST_F(FilesTest, Folders)
{
    EXPECT_TRUE(CreateDirectoryA(".\\Characters\\", nullptr));
    EXPECT_FALSE(CreateDirectoryA("CHARACTERS", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // One level is made at a time: the parent "a" is missing, so "a\b" fails and does not create
    // both.
    EXPECT_FALSE(CreateDirectoryA("a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(CreateDirectoryA("characters\\Sub", nullptr));
    // Looked up in the host's own spelling, which proves that "characters" led to the existing
    // Characters and that no second folder was made.
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "Characters/Sub"));

    Put("Characters/Sub/x.chr", "x");
    EXPECT_FALSE(RemoveDirectoryA("characters\\sub"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // A file and a folder are removed by different calls, and each call refuses the other kind
    // with its own error: ERROR_DIRECTORY here, ERROR_ACCESS_DENIED from DeleteFileA below.
    EXPECT_FALSE(RemoveDirectoryA("characters\\sub\\x.chr"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(DeleteFileA("characters\\sub"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileA("characters\\sub\\X.CHR"));
    EXPECT_TRUE(RemoveDirectoryA("characters\\sub\\"));
    EXPECT_FALSE(RemoveDirectoryA("characters\\sub"));
    // The parent still exists and just the last name is gone, so this is not ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, Attributes)
{
    Put("file.txt", "x");
    std::filesystem::create_directory(m_root / "Dir");
    // FILE_ATTRIBUTE_NORMAL stands for "no other attribute" and so appears alone, which is why
    // these checks compare the whole value and not single bits.
    EXPECT_EQ(GetFileAttributesA("FILE.TXT"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA("dir\\"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA("absent"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA("absent\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // Read-only stands for the owner's write bit (root writes anyway, so the
    // attribute is what is checked, and the calls that honour it).
    ASSERT_TRUE(SetFileAttributesA("file.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("file.txt"), FILE_ATTRIBUTE_READONLY);
    struct stat st;
    ASSERT_EQ(::stat((m_root / "file.txt").c_str(), &st), 0);
    // The mask takes in the write bits of owner, group and others, and none of them may be left.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(Open("file.txt", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // On the host, deleting a file depends on the rights to its folder and not on its own write
    // bit, so the refusal must come from a check of the attribute.
    EXPECT_FALSE(DeleteFileA("file.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE h = Open("file.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // The write permission has to be given back first, or the delete below would be refused like
    // the one above.
    ASSERT_TRUE(SetFileAttributesA("FILE.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("file.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA("file.txt"));
}

// ---- Searches ---------------------------------------------------------------

std::vector<std::string> FindAll(const char* pattern, DWORD* error = nullptr)
{
    // Collects the names in the order in which the search gives them. An empty result means that
    // the search did not start, and just then is the error stored.
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE) {
        if (error != nullptr)
            *error = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is recorded before the next one
    // is asked for.
    do
        names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    // FindNextFileA answers FALSE both at the end and on a failure; the last error tells them
    // apart. It is read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(FilesTest, FindWithWindowsWildcards)
{
    for (const char* name : {"a.bif", "B.BIF", "readme", "x.txt", "AR13FD.ARE", "ar1300.are", "Sub/inner.bif"})
        Put(name, "12345");
    using V = std::vector<std::string>;
    // The order is part of the check: the dot entries first, then the names sorted without regard
    // to case. So ar1300.are comes before AR13FD.ARE, as '0' sorts before 'f', and Sub stands
    // between readme and x.txt.
    const V all{".", "..", "a.bif", "ar1300.are", "AR13FD.ARE", "B.BIF", "readme", "Sub", "x.txt"};
    // "*.*" also takes names without a dot, such as readme, while "*." takes nothing but such
    // names and the two dot entries. A folder in the pattern is not part of the names that come
    // back.
    struct Case {
        const char* pattern;
        V names;
    } cases[] = {
        {"*.*", all},
        {"*", all},
        {".\\*.*", all},
        {"*.bif", {"a.bif", "B.BIF"}},
        {"*.BIF", {"a.bif", "B.BIF"}},
        {"?.bif", {"a.bif", "B.BIF"}},
        {"*.", {".", "..", "readme", "Sub"}},
        {"readme.*", {"readme"}},
        {"README", {"readme"}},
        {"x.t?t", {"x.txt"}},
        {"ar13*.*", {"ar1300.are", "AR13FD.ARE"}},
        {"SUB\\*.BIF", {"inner.bif"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAll(c.pattern), c.names) << c.pattern;
    EXPECT_EQ(FindAll((WinRoot() + "\\sub\\*.*").c_str()), (V{".", "..", "inner.bif"}));

    // An existing folder without a match gives ERROR_FILE_NOT_FOUND; a missing folder or drive
    // gives ERROR_PATH_NOT_FOUND. "sub\" has an empty last part, which matches nothing and does
    // not list the folder.
    struct Failure {
        const char* pattern;
        DWORD error;
    } failures[] = {
        {"*.zip", ERROR_FILE_NOT_FOUND},
        {"absent\\*.*", ERROR_PATH_NOT_FOUND},
        {"D:\\*.*", ERROR_PATH_NOT_FOUND},
        {"sub\\", ERROR_FILE_NOT_FOUND},
    };
    for (const Failure& f : failures) {
        DWORD error = 0;
        EXPECT_TRUE(FindAll(f.pattern, &error).empty()) << f.pattern;
        EXPECT_EQ(error, f.error) << f.pattern;
    }
}

TEST_F(FilesTest, FindDataDescribesTheEntry)
{
    Put("data.bin", std::string(300, 'z'));
    std::filesystem::create_directory(m_root / "Folder");
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA("DATA.BIN", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The name comes back as it is on disc, not as it was asked for.
    EXPECT_STREQ(fd.cFileName, "data.bin");
    EXPECT_EQ(fd.nFileSizeLow, 300u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    EXPECT_EQ(fd.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    // A pattern without wildcards is a search with one result, which ends at the second step.
    EXPECT_FALSE(FindNextFileA(h, &fd));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    // Closing ends the handle, so a second close is an error and not a silent success.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    h = FindFirstFileA("folder", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(FindClose(h));
}

TEST(Wildcards, WindowsRules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},       {"*.*", "a.b.c", true},      {"*.", "noext", true},
        {"*.", "a.b", false},         {"*.", ".", true},           {"*.", "..", true},
        {"name.*", "name", true},     {"name.*", "name.x", true},  {"name.*", "names", false},
        {"a??", "a", true},           {"a??", "abc", true},        {"a??", "abcd", false},
        {"a?.txt", "a.txt", true},    {"a?b", "a.b", false},       {"*.bif", "x.y.BIF", true},
        {"*.bif", "x.bifx", false},   {"*a*b*", "xaYbz", true},    {"*a*b*", "xbya", false},
        {"AR13*.*", "ar13fd.are", true}, {"ar13*.*", "ar12fd.are", false}, {"*", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// ---- Current folder and full names -----------------------------------------

TEST_F(FilesTest, CurrentFolderAndFullNames)
{
    std::string expected = WinRoot();
    char buf[4096];
    // On success the length comes back without the NUL; when the buffer is too small, the answer
    // counts the NUL as well. A result below the buffer size therefore means success.
    DWORD n = GetCurrentDirectoryA(sizeof(buf), buf);
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(std::string(buf), expected);
    // Too small: the size needed with the NUL, the buffer untouched.
    char small[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(small), small), expected.size() + 1);
    EXPECT_EQ(small[0], '?');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), expected.size() + 1);
    // Exactly the length is still one short of the NUL.
    std::vector<char> exact(expected.size());
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(exact.size()), exact.data()), expected.size() + 1);

    std::filesystem::create_directory(m_root / "Game");
    ASSERT_TRUE(SetCurrentDirectoryA("GAME"));
    // Five more characters for "\Game". The folder was entered as "GAME", yet it is reported in
    // its spelling on disc.
    ASSERT_EQ(GetCurrentDirectoryA(sizeof(buf), buf), expected.size() + 5);
    EXPECT_EQ(std::string(buf), expected + "\\Game");
    EXPECT_FALSE(SetCurrentDirectoryA("absent"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Back to the root, since the full names below are built on the current folder. It also shows
    // that the failed change to "absent" left the current folder alone.
    ASSERT_TRUE(SetCurrentDirectoryA(".."));

    LPSTR part = nullptr;
    // There is no folder "a", so the ".." is resolved in the text alone, without looking at the
    // disc. The added part "\Save\x.gam" has 11 characters.
    n = GetFullPathNameA(".\\a\\..\\Save\\x.gam", sizeof(buf), buf, &part);
    EXPECT_EQ(std::string(buf), expected + "\\Save\\x.gam");
    EXPECT_EQ(n, expected.size() + 11);
    ASSERT_NE(part, nullptr);
    // This points into buf, so it has to be checked before the next call overwrites the buffer.
    EXPECT_STREQ(part, "x.gam");
    // Slashes turn into backslashes, the drive letter becomes a capital and "." drops out, but the
    // separator at the end stays. A path that ends in one has no file part, so the pointer is set
    // to null.
    n = GetFullPathNameA("c:/x/./y/", sizeof(buf), buf, &part);
    EXPECT_EQ(std::string(buf), "C:\\x\\y\\");
    EXPECT_EQ(part, nullptr);
    // Two bytes are too few, so the answer is the size needed: the root, five characters for
    // "\name" and the NUL.
    EXPECT_EQ(GetFullPathNameA("name", 2, small, nullptr), expected.size() + 6);

    n = GetTempPathA(sizeof(buf), buf);
    ASSERT_GT(n, 3u);
    EXPECT_EQ(std::string(buf, 3), "C:\\");
    // The length leaves out the NUL, so this is the last character. Callers can append a file name
    // directly.
    EXPECT_EQ(buf[n - 1], '\\');
}

// ---- Drives and volumes -----------------------------------------------------

TEST_F(FilesTest, DrivesAndVolumes)
{
    DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    // A null root asks about the drive of the current folder. Sizes are counted in clusters, so
    // the free count can be compared directly with the total.
    ASSERT_TRUE(GetDiskFreeSpaceA(nullptr, &spc, &bps, &freeClusters, &total));
    EXPECT_GT(spc, 0u);
    EXPECT_GT(bps, 0u);
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeClusters, total);
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeClusters, &total));
    EXPECT_FALSE(GetDiskFreeSpaceA("D:\\", &spc, &bps, &freeClusters, &total));
    ULARGE_INTEGER avail{}, totalBytes{}, freeBytes{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(".\\", &avail, &totalBytes, &freeBytes));
    EXPECT_LE(avail.QuadPart, totalBytes.QuadPart);

    char volume[32] = {}, fs[16] = {};
    DWORD serial = 0, maxComponent = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", volume, sizeof(volume), &serial, &maxComponent, &flags, fs, sizeof(fs)));
    EXPECT_STREQ(fs, "NTFS");
    EXPECT_EQ(maxComponent, 255u);
    EXPECT_GT(std::strlen(volume), 0u);
    // The outputs are optional, and the root may be a deeper folder as long as it exists; the
    // missing one below is refused.
    ASSERT_TRUE(GetVolumeInformationA((WinRoot() + "\\").c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(GetVolumeInformationA("D:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(GetVolumeInformationA(".\\absent\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));

    Put("file", "x");
    // The root is a std::string because some rows are built at run time from WinRoot. A name that
    // exists but is a file counts as no root, just like a missing folder or an unknown drive.
    struct Case {
        std::string root;
        UINT type;
    } cases[] = {
        {"C:\\", DRIVE_FIXED}, {"c:\\", DRIVE_FIXED}, {WinRoot() + "\\", DRIVE_FIXED}, {"D:\\", DRIVE_NO_ROOT_DIR},
        {"cd1:\\", DRIVE_NO_ROOT_DIR}, {".\\absent\\", DRIVE_NO_ROOT_DIR}, {".\\file", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDriveTypeA(c.root.c_str()), c.type) << c.root;

    // Each call returns the mode that was set before it, so the second one puts the old mode back
    // and confirms the new one in a single step. The mode belongs to the whole process and would
    // otherwise carry over to later tests.
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
    EXPECT_EQ(SetErrorMode(old), SEM_FAILCRITICALERRORS);
}

} // namespace
