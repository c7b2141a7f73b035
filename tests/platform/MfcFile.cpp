// CFile, CStdioFile and CFileException on a private temporary folder.
#include "mfc/File.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace {

// Gives each test its own folder. Win names go to the classes under test, while Posix, Put and Get
// reach the same files without them, so results are checked independently.
class MfcFile : public ::testing::Test {
protected:
    // The folder writable again, so that it can be removed.
    void TearDown() override
    {
        // Runs before m_dir is destroyed. The error code overload keeps a failure here from
        // throwing out of TearDown.
        std::error_code ec;
        std::filesystem::permissions(m_dir.Path(), std::filesystem::perms::owner_all, ec);
    }

    // The Windows form of a name inside the folder: C:\tmp\vesharn-test-XXXXXX\name.
    std::string Win(const std::string& name) const
    {
        // The folder path starts with a slash, so /tmp/x/a.bin becomes C:\tmp\x\a.bin. An empty
        // name gives the folder itself.
        std::string p = "C:" + (m_dir / name);
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }
    std::string Posix(const std::string& name) const { return m_dir / name; }

    void Put(const std::string& name, const std::string& bytes) const { m_dir.WriteFile(name, bytes); }
    std::string Get(const std::string& name) const
    {
        // Binary mode shows the bytes as they are on disk, CR LF included. A file that cannot be
        // opened reads as an empty string.
        std::ifstream in(Posix(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fixtures::TempFolder m_dir;
};

// Runs f, which must throw a CFileException*; answers its cause and deletes it.
template <class F>
int CauseOf(F f)
{
    // The class library throws exceptions by pointer and the catcher has to release them. The
    // cause is copied first because Delete may free the object.
    try {
        f();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    ADD_FAILURE() << "no CFileException was thrown";
    // No test expects -1, so the caller's comparison fails as well.
    return -1;
}

} // namespace

TEST_F(MfcFile, ReadIsShortAtTheEndAndNeverThrows)
{
    Put("data.bin", "0123456789");
    CFile file(Win("data.bin").c_str(), CFile::modeRead);
    EXPECT_NE(file.m_hFile, CFile::hFileNull);
    EXPECT_EQ(file.GetLength(), 10u);

    char buffer[16] = {};
    // Ten bytes are read as 4, then 6 although 16 were asked for, then 0. A short count is the
    // only sign of the end.
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    file.Close();
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
}

TEST_F(MfcFile, SeekBeforeTheStartThrowsBadSeek)
{
    Put("data.bin", "abcdef");
    CFile file(Win("data.bin").c_str(), CFile::modeRead | CFile::shareDenyNone);
    // Seek answers the new position counted from the start of the file, whatever the origin: -1
    // from the end of 6 bytes is 5.
    EXPECT_EQ(file.Seek(2, CFile::begin), 2);
    EXPECT_EQ(file.Seek(1, CFile::current), 3);
    EXPECT_EQ(file.Seek(-1, CFile::end), 5);
    EXPECT_EQ(file.SeekToEnd(), 6u);
    EXPECT_EQ(file.Seek(4, CFile::end), 10); // past the end is allowed

    // From position 3, going back 4 gives -1; so does going back 7 from the end. Both are just one
    // byte too far.
    file.Seek(3, CFile::begin);
    EXPECT_EQ(CauseOf([&] { file.Seek(-4, CFile::current); }), CFileException::badSeek);
    EXPECT_EQ(CauseOf([&] { file.Seek(-7, CFile::end); }), CFileException::badSeek);
    EXPECT_EQ(file.GetPosition(), 3u); // unchanged by the failed seeks
    file.SeekToBegin();
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'a');
}

TEST_F(MfcFile, OpenFailures)
{
    // The constructor throws; the exception names the cause and the file.
    try {
        CFile file(Win("missing.bin").c_str(), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        // The exception keeps the path as the caller wrote it, in its Windows form.
        EXPECT_STREQ(e->m_strFileName, Win("missing.bin").c_str());
        char text[128];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        EXPECT_NE(std::string(text).find("missing.bin"), std::string::npos);
        e->Delete();
    }

    // Open answers FALSE and fills the caller's exception object, no throw.
    std::filesystem::create_directory(Posix("Sub"));
    // A missing last name is fileNotFound, but a missing folder on the way is badPath, even when
    // creating. An existing folder is accessDenied in any letter case, and so is an attempt to
    // create a file over it. A path on drive D: is badPath.
    struct Case {
        std::string path;
        UINT flags;
        int cause;
    } cases[] = {
        {Win("missing.bin"), CFile::modeRead, CFileException::fileNotFound},
        {Win("nofolder\\x.bin"), CFile::modeRead, CFileException::badPath},
        {Win("nofolder\\x.bin"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
        {Win(""), CFile::modeRead, CFileException::accessDenied}, // the folder itself
        {Win("sub"), CFile::modeRead, CFileException::accessDenied},
        {Win("SUB"), CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied},
        {"D:\\elsewhere.bin", CFile::modeRead, CFileException::badPath},
    };
    for (const Case& c : cases) {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error)) << c.path;
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
        error.Delete(); // an exception on the stack is left alone
        // Without an exception object the failure is reported by FALSE alone, and the same CFile
        // can be tried again after a failed Open.
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags)) << c.path;
    }
}

TEST_F(MfcFile, CreateTruncatesUnlessNoTruncate)
{
    Put("keep.txt", "old content");
    {
        // modeNoTruncate makes modeCreate open an existing file with its 11 bytes intact. The
        // inner block closes the file before its contents are checked.
        CFile file(Win("keep.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(file.GetLength(), 11u);
        file.SeekToEnd();
        file.Write("+", 1);
    }
    EXPECT_EQ(Get("keep.txt"), "old content+");
    {
        // Without modeNoTruncate an existing file is emptied as soon as it is opened.
        CFile file(Win("keep.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(file.GetLength(), 0u);
        file.Write("new", 3);
    }
    EXPECT_EQ(Get("keep.txt"), "new");
    {
        CFile file(Win("Fresh.TXT").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        file.Write("x", 1);
    }
    EXPECT_EQ(Get("Fresh.TXT"), "x"); // created with the case it was given
}

TEST_F(MfcFile, MixedCasePathFindsTheFile)
{
    std::filesystem::create_directory(Posix("Save"));
    Put("Save/Game.Dat", "found");
    // Each part of the path is matched without regard to case, the folder as well as the file. The
    // names reported below come from the path given here, not from the disk.
    CFile file(Win("SAVE\\game.dat").c_str(), CFile::modeRead);
    // Zero filled and longer than the data, so the 5 bytes read end in a null and can be compared
    // as a string.
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer), "found");
    EXPECT_STREQ(file.GetFileName(), "game.dat");
    EXPECT_STREQ(file.GetFileTitle(), "game");
    EXPECT_STREQ(file.GetFilePath(), Win("SAVE\\game.dat").c_str());
}

TEST_F(MfcFile, WriteFailuresThrow)
{
    Put("ro.bin", "abc");
    CFile reader(Win("ro.bin").c_str(), CFile::modeRead);
    // The file itself may be written; it is the handle, opened for reading only, that refuses.
    EXPECT_EQ(CauseOf([&] { reader.Write("x", 1); }), CFileException::accessDenied);

    // Never opened, so both Write and Read fail with invalidFile instead of quietly moving no
    // bytes.
    CFile closed;
    EXPECT_EQ(CauseOf([&] { closed.Write("x", 1); }), CFileException::invalidFile);
    char c;
    EXPECT_EQ(CauseOf([&] { closed.Read(&c, 1); }), CFileException::invalidFile);

    CFile writer(Win("w.bin").c_str(), CFile::modeCreate | CFile::modeWrite);
    writer.Write("0123456789", 10);
    // Cuts the 10 written bytes down to the first 4.
    writer.SetLength(4);
    EXPECT_EQ(writer.GetLength(), 4u);
    writer.Close();
    EXPECT_EQ(Get("w.bin"), "0123");
}

// The length is the file's as it is now: another handle's writes show.
TEST_F(MfcFile, LengthFollowsWritesThroughAnotherHandle)
{
    Put("grow.bin", "abc");
    // modeNoTruncate keeps "abc", so both handles start on the same 3 bytes.
    CFile writer(Win("grow.bin").c_str(), CFile::modeWrite | CFile::modeNoTruncate | CFile::modeCreate);
    CFile reader(Win("GROW.BIN").c_str(), CFile::modeRead | CFile::shareDenyNone);
    EXPECT_EQ(reader.GetLength(), 3u);
    writer.SeekToEnd();
    writer.Write("de", 2);
    EXPECT_EQ(reader.GetLength(), 5u);
    EXPECT_EQ(writer.GetLength(), 5u);
    char buffer[8] = {};
    // The other handle's writes did not move this one's position, which is still 0, so all 5 bytes
    // arrive.
    EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), 5u);
    EXPECT_EQ(std::string(buffer), "abcde");
}

TEST_F(MfcFile, StatusRemoveAndRename)
{
    Put("a.bin", "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Win("A.BIN").c_str(), status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    // The file was found as a.bin, but the status repeats the spelling that was asked for.
    EXPECT_STREQ(status.m_szFullName, Win("A.BIN").c_str());
    EXPECT_FALSE(CFile::GetStatus(Win("none.bin").c_str(), status));

    std::filesystem::create_directory(Posix("sub"));
    ASSERT_TRUE(CFile::GetStatus(Win("sub").c_str(), status));
    EXPECT_NE(status.m_attribute & CFile::directory, 0);

    // SetStatus: a modification time and the read-only bit.
    ASSERT_TRUE(CFile::GetStatus(Win("a.bin").c_str(), status));
    status.m_mtime = CTime(1000000000);
    status.m_atime = CTime();
    status.m_attribute = CFile::readOnly;
    CFile::SetStatus(Win("a.bin").c_str(), status);
    {
        // Reads the status back through an open file, which is possible because the read-only bit
        // does not prevent reading.
        CFile file(Win("a.bin").c_str(), CFile::modeRead);
        CFileStatus own;
        ASSERT_TRUE(file.GetStatus(own));
        EXPECT_EQ(own.m_mtime.GetTime(), 1000000000);
        EXPECT_EQ(own.m_attribute & CFile::readOnly, CFile::readOnly);
    }
    // Writing normal clears the read-only bit. The owner's write permission is then checked with
    // stat, without going through CFile.
    status.m_attribute = CFile::normal;
    CFile::SetStatus(Win("a.bin").c_str(), status);
    struct stat st {};
    ASSERT_EQ(::stat(Posix("a.bin").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(CauseOf([&] { CFile::SetStatus(Win("none.bin").c_str(), status); }), CFileException::fileNotFound);

    // Rename never replaces; a change of case alone is a rename.
    Put("b.bin", "b");
    // B.BIN matches the existing b.bin when case is ignored, so the target counts as taken.
    EXPECT_EQ(CauseOf([&] { CFile::Rename(Win("a.bin").c_str(), Win("B.BIN").c_str()); }),
              CFileException::accessDenied);
    CFile::Rename(Win("a.bin").c_str(), Win("c.bin").c_str());
    EXPECT_EQ(Get("c.bin"), "12345");
    // Here the name that matches the target is the source itself, so it must not be treated as an
    // obstacle.
    CFile::Rename(Win("c.bin").c_str(), Win("C.bin").c_str());
    EXPECT_TRUE(std::filesystem::exists(Posix("C.bin")));
    EXPECT_FALSE(std::filesystem::exists(Posix("c.bin")));
    EXPECT_EQ(CauseOf([&] { CFile::Rename(Win("gone.bin").c_str(), Win("d.bin").c_str()); }),
              CFileException::fileNotFound);

    CFile::Remove(Win("B.bin").c_str());
    EXPECT_FALSE(std::filesystem::exists(Posix("b.bin")));
    EXPECT_EQ(CauseOf([&] { CFile::Remove(Win("b.bin").c_str()); }), CFileException::fileNotFound);
    // Remove deletes files only; a folder is refused.
    EXPECT_EQ(CauseOf([&] { CFile::Remove(Win("sub").c_str()); }), CFileException::accessDenied);
}

TEST_F(MfcFile, StdioReadsCrLfAndLfLines)
{
    // A line ends at LF or CR LF, while a CR on its own is part of the text. The empty line still
    // answers TRUE, so only FALSE means the end, and the last line counts although nothing ends
    // it.
    Put("lines.txt", "first\r\nsecond\nthird\r\n\r\nlone\rcr\nlast");
    const char* const want[] = {"first", "second", "third", "", "lone\rcr", "last"};
    // Zero sets neither type flag. All three modes must strip the line end alike, CR included.
    for (UINT type : {0u, static_cast<UINT>(CFile::typeText), static_cast<UINT>(CFile::typeBinary)}) {
        CStdioFile file(Win("lines.txt").c_str(), CFile::modeRead | type);
        CString line;
        for (const char* w : want) {
            ASSERT_TRUE(file.ReadString(line)) << w;
            EXPECT_STREQ(line, w);
        }
        EXPECT_FALSE(file.ReadString(line));
        // Asked again to show that the end is a lasting state.
        EXPECT_FALSE(file.ReadString(line));
    }

    // The buffer form keeps the line end as "\n" and stops at nMax-1 chars.
    CStdioFile file(Win("lines.txt").c_str(), CFile::modeRead | CFile::typeText);
    char buffer[8];
    EXPECT_STREQ(file.ReadString(buffer, sizeof buffer), "first\n");
    // A size of 4 leaves room for 3 characters and the null. The rest of the line is not lost: the
    // next call continues with "ond" and its line end.
    EXPECT_STREQ(file.ReadString(buffer, 4), "sec");
    EXPECT_STREQ(file.ReadString(buffer, sizeof buffer), "ond\n");
    CString rest;
    // Stops once "last" has been read, so that the next call meets the end of the file and answers
    // NULL.
    while (file.ReadString(rest) && rest != "last") {
    }
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer), nullptr);
}

TEST_F(MfcFile, StdioWritesCrLfInTextMode)
{
    {
        CStdioFile text(Win("t.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
        // Each "\n" goes out as CR LF, so 4 characters become 6 bytes and "c" makes 7.
        text.WriteString("a\nb\n");
        text.WriteString("c");
        EXPECT_EQ(text.GetLength(), 7u); // buffered bytes count
    }
    EXPECT_EQ(Get("t.txt"), "a\r\nb\r\nc");
    {
        CStdioFile binary(Win("b.txt").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        // Binary mode writes the text unchanged, 4 bytes for 4 characters.
        binary.WriteString("a\nb\n");
    }
    EXPECT_EQ(Get("b.txt"), "a\nb\n");

    // Read in text mode turns CR LF back into "\n"; Seek works on bytes.
    CStdioFile file(Win("t.txt").c_str(), CFile::modeRead);
    char buffer[16] = {};
    // Seven bytes on disk give 5 characters, since two CRs disappear; the result counts what
    // reached the buffer.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "a\nb\nc");
    // Byte 3 is the "b" after "a", CR and LF. Counted in translated characters it would be the
    // second "\n", and the line read below would be empty.
    EXPECT_EQ(file.Seek(3, CFile::begin), 3);
    CString line;
    EXPECT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(CauseOf([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
}
