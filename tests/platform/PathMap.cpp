// The path layer: Windows names onto the POSIX file system.
#include "win32/PathMap.h"
#include "win32/Files.h"
#include "win32/Handles.h"
#include "win32/Profile.h"

#include "backend/TestHooks.h"
#include "crt/Crt.h"
#include "mfc/File.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// A fresh folder under /tmp that is also the current folder while a test runs.
class PathMapTest : public ::testing::Test {
protected:
    void Touch(const std::string& rel) { m_root.WriteFile(rel, "x"); }
    void MakeDir(const std::string& rel) { std::filesystem::create_directories(m_root / rel); }

    // The root as a Windows path: "C:\tmp\vesharn-test-..."
    std::string WinRoot() const
    {
        std::string s = "C:" + m_root.Path();
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    fixtures::TempFolder m_root{/*enter=*/true};
};

TEST_F(PathMapTest, ResolvesEachComponentWithoutRegardToCase)
{
    Touch("Data/Sub/vesharn.INI");
    struct Case {
        const char* name;
        const char* expected; // relative to the root
    } cases[] = {
        {".\\data\\SUB\\VESHARN.ini", "/Data/Sub/vesharn.INI"},
        {"DATA/sub/Vesharn.Ini", "/Data/Sub/vesharn.INI"},
        {"data\\\\sub\\\\\\vesharn.ini", "/Data/Sub/vesharn.INI"}, // repeated separators fold
        {".\\data\\.\\sub\\..\\Sub\\vesharn.ini", "/Data/Sub/vesharn.INI"},
        {"nothing\\..\\data\\sub\\vesharn.ini", "/Data/Sub/vesharn.INI"}, // ".." folds by text first
        {"data\\", "/Data"},                                            // a folder with a trailing separator
        {".", ""},
    };
    for (const Case& c : cases) {
        std::string posix;
        DWORD error = 0;
        EXPECT_TRUE(platform::MapPath(c.name, posix, platform::PathUse::Existing, &error)) << c.name;
        EXPECT_EQ(posix, m_root.Path() + c.expected) << c.name;
    }
}

TEST_F(PathMapTest, ExactCaseWinsThenFirstInSortedOrder)
{
    Touch("abc");
    Touch("ABC");
    Touch("aBc");
    std::string posix;
    ASSERT_TRUE(platform::MapPath("abc", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "abc");
    ASSERT_TRUE(platform::MapPath("aBc", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "aBc");
    // No exact match: the smallest name in byte order, whatever order the
    // folder is listed in.
    ASSERT_TRUE(platform::MapPath("Abc", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "ABC");
}

// The current folder is asked for once and kept; a change through
// SetCurrentDirectory (or a chdir followed by ForgetCurrentFolder) is
// followed by relative names, by the full names of open files and by
// GetCurrentDirectory.
TEST_F(PathMapTest, RelativeNamesFollowTheCurrentFolder)
{
    Touch("top.txt");
    Touch("Inner/low.txt");
    Touch("Other/side.txt");
    std::string posix;
    ASSERT_TRUE(platform::MapPath("TOP.TXT", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "top.txt");

    ASSERT_TRUE(SetCurrentDirectoryA("inner"));
    ASSERT_TRUE(platform::MapPath("Low.txt", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "Inner/low.txt");
    EXPECT_FALSE(platform::MapPath("top.txt", posix, platform::PathUse::Existing));
    CFile file(".\\low.txt", CFile::modeRead);
    EXPECT_EQ(std::string(file.GetFilePath()), WinRoot() + "\\Inner\\low.txt");
    file.Close();

    ASSERT_EQ(::chdir((m_root / "Other").c_str()), 0);
    platform::ForgetCurrentFolder();
    ASSERT_TRUE(platform::MapPath("side.txt", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "Other/side.txt");
    char buffer[512] = {};
    ASSERT_GT(GetCurrentDirectoryA(sizeof(buffer), buffer), 0u);
    EXPECT_EQ(std::string(buffer), WinRoot() + "\\Other");

    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    ASSERT_TRUE(platform::MapPath("top.txt", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "top.txt");
}

TEST_F(PathMapTest, DrivesOtherThanCAreRefused)
{
    Touch("file.txt");
    for (const char* name : {"D:\\x", "d:x", "hd0:\\file.txt", "cd1:\\", "path:\\file.txt"}) {
        std::string posix = "untouched";
        DWORD error = 0;
        SetLastError(0);
        EXPECT_FALSE(platform::MapPath(name, posix, platform::PathUse::Create, &error)) << name;
        EXPECT_EQ(error, ERROR_PATH_NOT_FOUND) << name;
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND) << name;
        EXPECT_EQ(posix, "untouched") << name;
    }
    std::string posix;
    for (std::string name : {WinRoot() + "\\FILE.TXT", "c" + WinRoot().substr(1) + "\\file.txt"}) {
        ASSERT_TRUE(platform::MapPath(name.c_str(), posix, platform::PathUse::Existing)) << name;
        EXPECT_EQ(posix, m_root / "file.txt");
    }
    ASSERT_TRUE(platform::MapPath("C:\\", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, "/");
    // ".." stops at the root.
    ASSERT_TRUE(platform::MapPath(("C:\\..\\..\\" + WinRoot().substr(3) + "\\file.txt").c_str(), posix,
                                  platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "file.txt");
}

TEST_F(PathMapTest, MissingNamesAndCreation)
{
    Touch("Saves/game.gam");
    struct Case {
        const char* name;
        platform::PathUse use;
        bool ok;
        DWORD error;
        const char* expected;
    } cases[] = {
        {"saves\\NewFile.Txt", platform::PathUse::Create, true, 0, "/Saves/NewFile.Txt"},
        {"saves\\GAME.GAM", platform::PathUse::Create, true, 0, "/Saves/game.gam"},
        {"saves\\NewFile.Txt", platform::PathUse::Existing, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"nofolder\\file", platform::PathUse::Create, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"nofolder\\file", platform::PathUse::Existing, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"saves\\game.gam\\inside", platform::PathUse::Create, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"", platform::PathUse::Existing, false, ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        std::string posix;
        DWORD error = 0;
        bool ok = platform::MapPath(c.name, posix, c.use, &error);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(posix, m_root.Path() + c.expected) << c.name;
        } else {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

// Folders once resolved are remembered; a folder deleted, renamed or
// replaced since, by the file calls or behind their back, is not found
// through the memory.
TEST_F(PathMapTest, RememberedFoldersFollowChangesOnDisc)
{
    MakeDir("Keep/Inner");
    std::string posix;
    ASSERT_TRUE(platform::MapPath("keep\\inner\\new.txt", posix, platform::PathUse::Create));
    EXPECT_EQ(posix, m_root / "Keep/Inner/new.txt");

    // Deleted by the layer.
    ASSERT_TRUE(RemoveDirectoryA("keep\\inner"));
    DWORD error = 0;
    EXPECT_FALSE(platform::MapPath("keep\\inner\\new.txt", posix, platform::PathUse::Create, &error));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);

    // Made again in another case, behind the layer's back.
    MakeDir("Keep/INNER");
    ASSERT_TRUE(platform::MapPath("keep\\inner\\new.txt", posix, platform::PathUse::Create));
    EXPECT_EQ(posix, m_root / "Keep/INNER/new.txt");

    // Renamed by the layer: the old name is gone, the new one found.
    ASSERT_TRUE(MoveFileA("keep", "Moved"));
    EXPECT_FALSE(platform::MapPath("keep\\inner\\new.txt", posix, platform::PathUse::Create, &error));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(platform::MapPath("moved\\inner\\new.txt", posix, platform::PathUse::Create));
    EXPECT_EQ(posix, m_root / "Moved/INNER/new.txt");

    // Replaced by a file of the same name.
    std::filesystem::remove_all(m_root / "Moved");
    Touch("Moved");
    EXPECT_FALSE(platform::MapPath("moved\\inner\\new.txt", posix, platform::PathUse::Create, &error));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

TEST_F(PathMapTest, RememberedNamesFollowChangesOnDisc)
{
    Touch("Data.Bin");
    std::string posix;
    ASSERT_TRUE(platform::MapPath("DATA.BIN", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "Data.Bin");
    ASSERT_TRUE(platform::MapPath("data.bin", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "Data.Bin");

    // Renamed in another case behind the layer's back: found again.
    std::filesystem::rename(m_root / "Data.Bin", m_root / "data.BIN");
    ASSERT_TRUE(platform::MapPath("DATA.BIN", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "data.BIN");

    // The exact name still wins once it exists.
    Touch("DATA.BIN");
    ASSERT_TRUE(platform::MapPath("DATA.BIN", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "DATA.BIN");

    // Deleted: not found, and a creation takes the name as asked.
    std::filesystem::remove(m_root / "DATA.BIN");
    std::filesystem::remove(m_root / "data.BIN");
    DWORD error = 0;
    EXPECT_FALSE(platform::MapPath("Data.bin", posix, platform::PathUse::Existing, &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(platform::MapPath("Data.bin", posix, platform::PathUse::Create));
    EXPECT_EQ(posix, m_root / "Data.bin");
}

// A name in a remembered folder is looked up before the folder is confirmed;
// the answer when it is missing still tells a missing file from a missing
// folder, and a folder deleted through the layer is not taken for present.
TEST_F(PathMapTest, ANameInARememberedFolderTellsAMissingFileFromAMissingFolder)
{
    Touch("Keep/a.txt");
    std::string posix;
    ASSERT_TRUE(platform::MapPath("keep\\A.TXT", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "Keep/a.txt");

    ASSERT_TRUE(DeleteFileA("keep\\a.txt"));
    DWORD error = 0;
    EXPECT_FALSE(platform::MapPath("keep\\A.TXT", posix, platform::PathUse::Existing, &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(platform::MapPath("keep\\A.TXT", posix, platform::PathUse::Create));
    EXPECT_EQ(posix, m_root / "Keep/A.TXT");

    ASSERT_TRUE(RemoveDirectoryA("keep"));
    EXPECT_FALSE(platform::MapPath("keep\\A.TXT", posix, platform::PathUse::Existing, &error));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);

    // A folder of the same name made again holds what is in it now.
    Touch("KEEP/a.txt");
    ASSERT_TRUE(platform::MapPath("keep\\A.TXT", posix, platform::PathUse::Existing));
    EXPECT_EQ(posix, m_root / "KEEP/a.txt");
}

// Whatever keeps something found by name watches this count: every change of
// a name through the layer moves it, a plain look-up or read does not.
TEST_F(PathMapTest, TheNameChangeCountMovesWithEveryChangeThroughTheLayer)
{
    Touch("Sub/file.txt");
    std::string posix;
    uint64_t before = platform::NameChangeCount();
    ASSERT_TRUE(platform::MapPath("sub\\file.txt", posix, platform::PathUse::Existing));
    EXPECT_NE(GetFileAttributesA("sub\\file.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(platform::NameChangeCount(), before);

    struct Step {
        const char* what;
        std::function<bool()> change;
    } steps[] = {
        {"create", [&posix] { return platform::MapPath("sub\\new.txt", posix, platform::PathUse::Create); }},
        {"rename", [] { return MoveFileA("sub\\file.txt", "sub\\moved.txt") != FALSE; }},
        {"copy", [] { return CopyFileA("sub\\moved.txt", "sub\\copy.txt", TRUE) != FALSE; }},
        {"delete", [] { return DeleteFileA("sub\\copy.txt") != FALSE; }},
        {"make folder", [] { return CreateDirectoryA("sub\\inner", nullptr) != FALSE; }},
        {"remove folder", [] { return RemoveDirectoryA("sub\\inner") != FALSE; }},
        {"change folder", [] { return SetCurrentDirectoryA(".") != FALSE; }},
    };
    for (const Step& step : steps) {
        before = platform::NameChangeCount();
        EXPECT_TRUE(step.change()) << step.what;
        EXPECT_GT(platform::NameChangeCount(), before) << step.what;
    }
}

// A reader that reopens a name between the count of a mapping for creating
// and the creation itself would keep the old file for good unless the count
// moves once the name is made: every call that makes a name counts again
// after its last step.
TEST_F(PathMapTest, TheNameChangeCountMovesAgainOnceANameIsMade)
{
    Touch("Sub/file.txt");
    uint64_t atLastStep = 0;
    testhooks::SetFileStepHook([&atLastStep](uint64_t) { atLastStep = platform::NameChangeCount(); });
    struct Step {
        const char* what;
        std::function<bool()> make;
    } steps[] = {
        {"create",
         [] {
             HANDLE h = CreateFileA("sub\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
             return h != INVALID_HANDLE_VALUE && CloseHandle(h) != FALSE;
         }},
        {"MFC create",
         [] {
             CFile file;
             return file.Open("sub\\mfc.txt", CFile::modeCreate | CFile::modeWrite) != FALSE;
         }},
        {"run-time create",
         [] {
             const int fd = _open("sub\\crt.txt", _O_CREAT | _O_WRONLY, _S_IREAD | _S_IWRITE);
             return fd >= 0 && _close(fd) == 0;
         }},
        {"run-time stream",
         [] {
             FILE* file = crt::fopen("sub\\stream.txt", "w");
             return file != nullptr && std::fclose(file) == 0;
         }},
        {"copy", [] { return CopyFileA("sub\\file.txt", "sub\\copy.txt", TRUE) != FALSE; }},
        {"rename", [] { return MoveFileA("sub\\copy.txt", "sub\\moved.txt") != FALSE; }},
        {"MFC rename",
         [] {
             CFile::Rename("sub\\moved.txt", "sub\\renamed.txt");
             return true;
         }},
        {"exchange", [] { return platform::ExchangeFileNames("sub\\file.txt", "sub\\renamed.txt") != FALSE; }},
        {"make folder", [] { return CreateDirectoryA("sub\\inner", nullptr) != FALSE; }},
        {"settings", [] { return WritePrivateProfileStringA("S", "k", "v", "sub\\p.ini") != FALSE; }},
    };
    for (const Step& step : steps) {
        atLastStep = 0;
        EXPECT_TRUE(step.make()) << step.what;
        EXPECT_NE(atLastStep, 0u) << step.what;
        EXPECT_GT(platform::NameChangeCount(), atLastStep) << step.what;
    }
    testhooks::SetFileStepHook(nullptr);
}

TEST(WindowsPathOf, JoinsWithBackslashes)
{
    EXPECT_EQ(platform::WindowsPathOf("/"), "C:\\");
    EXPECT_EQ(platform::WindowsPathOf("/tmp/Game/save"), "C:\\tmp\\Game\\save");
    EXPECT_EQ(platform::WindowsPathOf("/tmp//x/"), "C:\\tmp\\x");
}

} // namespace
