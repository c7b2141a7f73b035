/*
 * Checks the runtime's Microsoft-style calls against fixed expected results: the random sequence,
 * text comparison and conversion, path splitting, bounded printing, process abort and file access.
 * The text tests run tables of cases through several related calls, so that variants which must
 * agree are held to one answer. The file tests share a fixture that makes a temporary folder with
 * one mixed-case file, then reach it through Windows-style paths spelled in another case. What one
 * call writes is checked by a later call or directly on disc, so the order of the steps inside a
 * file test matters.
 */
#include "crt/Crt.h"

#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Comparison calls promise only the sign of their answer, not its size, so results are reduced to
// -1, 0 or 1 before they meet the table. For v = -5 this is 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(CrtRandom, FollowsTheFixedSequenceOfEachSeed)
{
    // The range checks below use RAND_MAX, so a platform header with a wider one must stop the
    // build rather than loosen them.
    static_assert(RAND_MAX == 0x7FFF);
    crt::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(crt::rand(), value);

    crt::srand(12345);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(crt::rand());
        ASSERT_GE(first.back(), 0);
        ASSERT_LE(first.back(), RAND_MAX);
    }
    crt::srand(12345);
    for (int value : first)
        ASSERT_EQ(crt::rand(), value);
}

TEST(CrtRandom, EachThreadHasItsOwnSequenceFromSeedOne)
{
    // Seeds this thread and moves it one step on. If the state were shared, the worker would
    // continue the sequence of 777 instead of starting at 41.
    crt::srand(777);
    crt::rand();
    std::vector<int> other;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            other.push_back(crt::rand());
    });
    // The vector is filled through a reference without a lock, so it may be read only after the
    // join.
    worker.join();
    EXPECT_EQ(other, (std::vector<int>{41, 18467, 6334}));
    crt::srand(777);
    const int again = crt::rand();
    crt::srand(777);
    EXPECT_EQ(crt::rand(), again);
}

TEST(CrtStrings, CaseInsensitiveComparisonsFoldToLower)
{
    // One comparison: two strings and the sign expected for a against b.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The first row tells the folding direction: '_' is 0x5F, below 'b' (0x62) but above 'B'
    // (0x42), so folding to upper case would turn -1 into 1. "Z" against "[" does the same from
    // the other side, with 0x7A above 0x5B.
    const Case cases[] = {
        {"A_", "AB", -1},  // '_' sorts before the letters once they are folded to lower case
        {"abc", "ABC", 0}, {"abc", "abd", -1}, {"b", "A", 1}, {"ab", "abc", -1}, {"", "", 0},
        {"[", "a", -1},    {"Z", "[", 1},      {"\xE9", "e", 1}, // bytes above 0x7F compare unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Sign(_stricmp(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(_strcmpi(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(_stricoll(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(_mbsicmp(c.a, c.b)), c.sign);
        // Swapping the arguments must turn the sign round, while equal strings stay at 0.
        EXPECT_EQ(Sign(_stricmp(c.b, c.a)), -c.sign);
    }
    // With a count of 3 the differing fourth letters are not reached, and with 4 'x' is compared
    // with 'y'. A count past the end stops at the terminator, and a count of 0 compares nothing
    // and answers equal.
    EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
    EXPECT_LT(_strnicmp("abcX", "ABCy", 4), 0);
    EXPECT_EQ(_strnicmp("ab", "AB", 10), 0);
    EXPECT_EQ(_strnicmp("x", "y", 0), 0);

    EXPECT_EQ(_mbscmp("abc", "abc"), 0);
    EXPECT_LT(_mbscmp("ABC", "abc"), 0);
    // 0xE9 is 233 as an unsigned byte, above 'z' at 122. Read as a signed char it would be -23 and
    // the order would turn round.
    EXPECT_GT(_mbscmp(reinterpret_cast<const unsigned char*>("\xE9"), reinterpret_cast<const unsigned char*>("z")), 0);
    EXPECT_EQ(_mbsicmp(reinterpret_cast<const unsigned char*>("Hd0:"), reinterpret_cast<const unsigned char*>("HD0:")),
              0);

    // A writable array, because both calls change the text in place; the second works on the
    // result of the first. The byte 0xE9 must pass through both unchanged.
    char text[] = "Mixed_Case 123 \xE9";
    EXPECT_STREQ(_strupr(text), "MIXED_CASE 123 \xE9");
    EXPECT_STREQ(_strlwr(text), "mixed_case 123 \xE9");
}

TEST(CrtStrings, NumbersToText)
{
    struct Case {
        int value;
        int radix;
        const char* expected;
    };
    // Only radix 10 writes a minus sign. Other radixes show the 32-bit two's complement pattern,
    // so -255 in radix 16 is ffffff01. Radixes outside 2 to 36, here 1 and 37, give an empty
    // string.
    const Case cases[] = {
        {255, 16, "ff"},           {-255, 16, "ffffff01"}, {-255, 10, "-255"},
        {5, 2, "101"},             {35, 36, "z"},          {0, 10, "0"},
        {INT_MIN, 10, "-2147483648"}, {-1, 2, "11111111111111111111111111111111"},
        {-8, 8, "37777777770"},    {10, 1, ""},            {10, 37, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " radix " + std::to_string(c.radix));
        // The longest text is -1 in radix 2: 32 digits and the terminator, 33 bytes.
        char buffer[40];
        EXPECT_EQ(_itoa(c.value, buffer, c.radix), buffer);
        EXPECT_STREQ(buffer, c.expected);
        // The same expected text holds for the long variant, so it too must treat the value as 32
        // bits wide, even where the platform's long has 64.
        EXPECT_STREQ(_ltoa(c.value, buffer, c.radix), c.expected);
    }
    char buffer[70];
    EXPECT_STREQ(_ultoa(0xFFFFFFFFu, buffer, 10), "4294967295");
    EXPECT_STREQ(_i64toa(INT64_MIN, buffer, 10), "-9223372036854775808");
    EXPECT_STREQ(_i64toa(-1, buffer, 16), "ffffffffffffffff");
    // Leading blanks are skipped and reading stops at the 'x'. The value does not fit 32 bits, so
    // a narrower step on the way would show.
    EXPECT_EQ(_atoi64("  -9000000000x"), -9000000000LL);
    EXPECT_EQ(_atoi64("+12"), 12);
    EXPECT_EQ(_atoi64("z"), 0);
}

TEST(CrtStrings, SplitAndMakePath)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // The extension starts at the last dot after the last separator: "a/b.c.d" gives "b.c" and
    // ".d", while the dot in "dir.x\name" stays in the folder. A name that begins with its only
    // dot is all extension, and a trailing dot is an extension by itself.
    const Case cases[] = {
        {"C:\\game\\save\\file.sav", "C:", "\\game\\save\\", "file", ".sav"},
        {"file", "", "", "file", ""},
        {"dir.x\\name", "", "dir.x\\", "name", ""},
        {"a/b.c.d", "", "a/", "b.c", ".d"},
        {".\\Vesharn.ini", "", ".\\", "Vesharn", ".ini"},
        {"C:name.", "C:", "", "name", "."},
        {"\\dir\\", "", "\\dir\\", "", ""},
        {".profile", "", "", "", ".profile"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE];
        char dir[_MAX_DIR];
        char fname[_MAX_FNAME];
        char ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
        // Joining the parts gives the path back.
        char joined[_MAX_PATH];
        // The parts already carry their colon, closing separator and dot, so adding any of them
        // again would show. The "a/" case also checks that no backslash is put after a forward
        // slash.
        _makepath(joined, drive, dir, fname, ext);
        EXPECT_STREQ(joined, c.path);
    }

    // Outputs may be null; overlong parts are cut to their sizes.
    char fname[_MAX_FNAME];
    // 300 letters are more than the name buffer holds, so the result is cut to leave one byte for
    // the terminator.
    std::string longName = "d\\" + std::string(300, 'n') + ".e";
    _splitpath(longName.c_str(), nullptr, nullptr, fname, nullptr);
    EXPECT_EQ(std::strlen(fname), static_cast<size_t>(_MAX_FNAME - 1));

    char path[_MAX_PATH];
    // Here the parts come without punctuation, and the call adds the colon, the backslash and the
    // dot itself.
    _makepath(path, "C", "game", "x", "txt");
    EXPECT_STREQ(path, "C:game\\x.txt");
    _makepath(path, nullptr, nullptr, "x", nullptr);
    EXPECT_STREQ(path, "x");
    // The temporary string lives until the end of the full statement, so its pointer stays valid
    // during the call. The overlong folder fills the path up to its last byte but one.
    _makepath(path, "", std::string(400, 'd').c_str(), "x", "y");
    EXPECT_EQ(std::strlen(path), static_cast<size_t>(_MAX_PATH - 1));
}

TEST(CrtStrings, SnprintfAnswersMinusOneAndWritesNoTerminatorWhenCut)
{
    struct Case {
        const char* text;
        int expected;
        const char* written; // the bytes in the buffer, NUL included when written
        size_t writtenBytes;
    };
    const Case cases[] = {
        {"abc", 3, "abc", 4},              // fits: NUL-terminated
        {"abcdefgh", 8, "abcdefgh", 8},    // fills it exactly: no NUL
        {"abcdefghij", -1, "abcdefgh", 8}, // does not fit: cut, no NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[10];
        // A known fill shows which bytes were written. The call is told 8 of the 10 bytes, so
        // buffer[8] must still hold '#' afterwards.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(_snprintf(buffer, 8, "%s", c.text), c.expected);
        // Compared by explicit length, because two of the three results have no terminator. For
        // "abc" the 4 bytes include the terminator, which proves that it was written.
        EXPECT_EQ(std::string(buffer, c.writtenBytes), std::string(c.written, c.writtenBytes));
        EXPECT_EQ(buffer[8], '#');
    }
    char buffer[16];
    EXPECT_EQ(_snprintf(buffer, sizeof buffer, "%d-%s", -12, "x"), 5);
    EXPECT_STREQ(buffer, "-12-x");
    // With a size of 0 an empty text still fits and answers 0, while one character is already too
    // many and answers -1.
    EXPECT_EQ(_snprintf(nullptr, 0, "%s", ""), 0);
    EXPECT_EQ(_snprintf(nullptr, 0, "%s", "a"), -1);
}

TEST(CrtExitDeathTest, AbortProcessFlushesAndSkipsExitHandlers)
{
    // The block runs in a child process, so the handler and the changed stderr do not touch the
    // test run. The child must end with code 3 and have written exactly "pending": text from the
    // exit handler or a missing flush would both break the match.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handler ran", stderr); });
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
            std::fputs("pending", stderr);
            crt::AbortProcess();
        },
        ::testing::ExitedWithCode(3), "^pending$");
}

// Gives each test its own folder holding MixedCase/Data.BIN. The tests ask for that file in other
// spellings, so on a case-sensitive file system the calls must look up the real name.
class CrtFiles : public ::testing::Test {
protected:
    // Each digit equals its offset in the file, so the bytes read tell where a read began.
    void SetUp() override { m_dir.WriteFile("MixedCase/Data.BIN", "0123456789"); }

    std::string Win(const std::string& name) const { return fixtures::WindowsPathOf(m_dir / name); }

    fixtures::TempFolder m_dir;
};

TEST_F(CrtFiles, LowLevelCallsThroughMixedCasePath)
{
    int fd = _open(Win("mixedcase/DATA.bin").c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_filelength(fd), 10);
    // Zeroed, so that the 4 bytes read next form a terminated string.
    char buffer[16] = {};
    EXPECT_EQ(_read(fd, buffer, 4), 4);
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(_tell(fd), 4);
    // Three before the end of 10 bytes is offset 7. The next read asks for 16 bytes and gets the 3
    // that are left, and the one after it answers 0 for end of file, not -1.
    EXPECT_EQ(_lseek(fd, -3, SEEK_END), 7);
    EXPECT_EQ(_read(fd, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(_read(fd, buffer, sizeof buffer), 0);
    // A position before the start is refused, and so is 7, which is no valid origin.
    EXPECT_EQ(_lseek(fd, -20, SEEK_SET), -1);
    EXPECT_EQ(_lseek(fd, 0, 7), -1);
    EXPECT_EQ(_close(fd), 0);

    // Cleared first, so that ENOENT can only come from the call below.
    errno = 0;
    EXPECT_EQ(_open(Win("MixedCase/missing.bin").c_str(), _O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_open(Win("NoFolder/x.bin").c_str(), _O_RDONLY), -1);

    EXPECT_EQ(_access(Win("MIXEDCASE/data.bin").c_str(), 0), 0);
    EXPECT_EQ(_access(Win("MIXEDCASE/data.bin").c_str(), 4), 0);
    EXPECT_EQ(_access(Win("MixedCase/missing.bin").c_str(), 0), -1);
}

TEST_F(CrtFiles, CreateWriteAppendAndUnlink)
{
    const std::string path = Win("mixedcase/New.Dat");
    int fd = _open(path.c_str(), _O_CREAT | _O_WRONLY | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, "abc", 3), 3);
    EXPECT_EQ(_close(fd), 0);
    // Created with the case it was given, in the folder as it is on disc.
    EXPECT_TRUE(std::filesystem::exists(m_dir / "MixedCase/New.Dat"));

    // Another spelling must open the file made above, and appending makes its size 3 + 2 = 5. Text
    // mode changes nothing here, as "de" holds no line end.
    fd = _open(Win("MIXEDCASE/new.dat").c_str(), _O_WRONLY | _O_APPEND | _O_TEXT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, "de", 2), 2);
    EXPECT_EQ(_close(fd), 0);
    EXPECT_EQ(std::filesystem::file_size(m_dir / "MixedCase/New.Dat"), 5u);

    // With _O_EXCL creation fails because the file already exists.
    EXPECT_EQ(_open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY, _S_IWRITE), -1);
    EXPECT_EQ(_unlink(Win("MIXEDCASE/NEW.DAT").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "MixedCase/New.Dat"));
    EXPECT_EQ(_unlink(path.c_str()), -1);
}

TEST_F(CrtFiles, BufferedOpenMapsThePath)
{
    FILE* f = crt::fopen(Win("MIXEDCASE/data.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    // Starting at offset 2 and reading 3 bytes gives "234" and leaves the position at 5.
    EXPECT_EQ(std::fseek(f, 2, SEEK_SET), 0);
    EXPECT_EQ(std::fread(buffer, 1, 3, f), 3u);
    EXPECT_STREQ(buffer, "234");
    EXPECT_EQ(std::ftell(f), 5);
    std::fclose(f);

    f = crt::fopen(Win("MixedCase/Text.txt").c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    std::fclose(f);
    f = crt::fopen(Win("mixedcase/text.TXT").c_str(), "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(std::fgets(buffer, sizeof buffer, f), nullptr);
    EXPECT_STREQ(buffer, "line\n");
    std::fclose(f);

    EXPECT_EQ(crt::fopen(Win("MixedCase/none.txt").c_str(), "r"), nullptr);
    // The file exists, so the null result comes from the mode "x" alone.
    EXPECT_EQ(crt::fopen(Win("MixedCase/data.bin").c_str(), "x"), nullptr);
}

} // namespace
