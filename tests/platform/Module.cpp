// The program's module: file name, handle and version block.
#include "win32/Module.h"

#include "win32/PathMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Asks for the path of the running program. The count returned leaves out the terminator, so the
// string holds just the path; a failed call would give 0 and an empty string.
std::string ProgramName()
{
    char buf[4096];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
    return std::string(buf, n);
}

TEST(Module, FileNameIsTheProgramAsAWindowsPath)
{
    std::string name = ProgramName();
    ASSERT_GT(name.size(), 3u);
    EXPECT_EQ(name.substr(0, 3), "C:\\");
    EXPECT_EQ(name.find('/'), std::string::npos);
    // It leads back to this very program.
    std::string posix;
    ASSERT_TRUE(platform::MapPath(name.c_str(), posix, platform::PathUse::Existing));
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self));
    ASSERT_GT(n, 0);
    // readlink does not terminate its result, so n marks the end.
    EXPECT_EQ(posix, std::string(self, static_cast<size_t>(n)));

    // The module handle names the same file; another handle does not.
    HMODULE module = GetModuleHandleA(nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), module);
    char buf[4096];
    EXPECT_EQ(GetModuleFileNameA(module, buf, sizeof(buf)), name.size());
    EXPECT_NE(GetModuleHandleA("KERNEL32.DLL"), nullptr);
    EXPECT_EQ(GetModuleHandleA("nosuch.dll"), nullptr);

    // Too small: cut, terminated, and the size answered.
    char small[6];
    // Filled with a visible character, so a terminator found later must have been written by the
    // call.
    std::memset(small, '?', sizeof(small));
    // Six bytes hold five characters and the NUL. The answer equals the buffer size, whereas a
    // name that fits answers less than the size.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), sizeof(small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), name.substr(0, 5));
}

// Registration is process-wide; each test leaves none behind.
class VersionTest : public ::testing::Test {
protected:
    // Registering an empty list replaces what was there. It runs here so that a test left early by
    // an ASSERT still cleans up.
    void TearDown() override { platform::RegisterVersionStrings({}); }
};

TEST_F(VersionTest, NothingWithoutRegistration)
{
    std::string name = ProgramName();
    // Starts away from 0, so the reset by the call shows.
    DWORD handle = 99;
    EXPECT_EQ(GetFileVersionInfoSizeA(name.c_str(), &handle), 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<char> block(256, 0);
    EXPECT_FALSE(GetFileVersionInfoA(name.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
}

TEST_F(VersionTest, RegisteredStringsAnswerFromTheCallersBlock)
{
    platform::RegisterVersionStrings({
        {"\\StringFileInfo\\040904B0\\ProductName", "Vesharn"},
        {"\\StringFileInfo\\040904B0\\ProductVersion", "1, 2, 0, 7"},
        {"\\StringFileInfo\\040904B0\\PrivateBuild", ""},
    });
    std::string name = ProgramName();
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(name.c_str(), &handle);
    ASSERT_GT(size, 0u);
    // One byte short is refused. The vector still has the full size, so even a complete write
    // would stay in bounds.
    EXPECT_FALSE(GetFileVersionInfoA(name.c_str(), handle, size - 1, std::vector<char>(size).data()));

    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(name.c_str(), handle, size, block.data()));
    // The strings may change after the block was taken; the block keeps its own.
    platform::RegisterVersionStrings({{"\\StringFileInfo\\040904B0\\ProductName", "Other"}});

    // The second query differs in case from the registered key and must still match. The empty
    // value is found with length 1, unlike an absent key, which fails.
    struct Case {
        const char* query;
        const char* text;
    } cases[] = {
        {"\\StringFileInfo\\040904B0\\ProductName", "Vesharn"},
        {"\\StringFileInfo\\040904b0\\productversion", "1, 2, 0, 7"},
        {"\\StringFileInfo\\040904B0\\PrivateBuild", ""},
    };
    for (const Case& c : cases) {
        LPVOID text = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), c.query, &text, &len)) << c.query;
        ASSERT_NE(text, nullptr);
        // The answer points into the caller's block and is not a copy, so it lasts only as long as
        // the block does.
        EXPECT_GE(static_cast<char*>(text), block.data());
        EXPECT_LE(static_cast<char*>(text) + len, block.data() + block.size());
        EXPECT_STREQ(static_cast<char*>(text), c.text);
        // The length counts the terminator: "Vesharn" answers 8.
        EXPECT_EQ(len, std::strlen(c.text) + 1);
    }
    LPVOID text = nullptr;
    // Set to 7 so that clearing it on failure can be seen.
    UINT len = 7;
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\CompanyName", &text, &len));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(len, 0u);
}

TEST_F(VersionTest, OnlyTheProgramHasTheBlock)
{
    // Strings are registered first, so the zeros below come from the file asked about and not from
    // an empty registration.
    platform::RegisterVersionStrings({{"\\StringFileInfo\\040904B0\\ProductName", "Vesharn"}});
    char tmpl[] = "/tmp/module-XXXXXX";
    // Creates the file and fills in the name. It has to exist, so that a real file other than the
    // program is tested as well as a missing one.
    int fd = ::mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string other = platform::WindowsPathOf(tmpl);
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA(other.c_str(), &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA("C:\\no\\such\\file.exe", &handle), 0u);
    std::remove(tmpl);
    // A block that is not one of ours answers nothing.
    char junk[32] = "not a version block";
    LPVOID text = nullptr;
    UINT len = 0;
    // The call is given no block size, so it can turn the block down only by its contents.
    EXPECT_FALSE(VerQueryValueA(junk, "\\StringFileInfo\\040904B0\\ProductName", &text, &len));
}

} // namespace
