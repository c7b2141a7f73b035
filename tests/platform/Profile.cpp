/*
 * Checks how INI files are read and written through the Win32 private profile functions, using
 * real files in a temporary folder. A test puts a file on disc as raw text or through IniWriter,
 * or lets the first write create it, then calls the functions with a Windows path and compares
 * their answers or the bytes left on disc. Reads cover matching, trimming, quotes, defaults and
 * short buffers; writes cover what is kept, rewritten, deleted or created. The last two tests end
 * a write part-way and let two threads write one file. The file step hook and the current folder
 * belong to the whole process, so a test that changes one puts it back.
 */
#include "win32/Profile.h"
#include "win32/PathMap.h"

#include "backend/TestHooks.h"
#include "fixtures/FileStepChild.h"
#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Gtest builds a new fixture object for each test, so every test starts with its own m_dir and
// file names may repeat between tests.
class ProfileTest : public ::testing::Test {
protected:
    // One file has two names here: Posix is for touching the disc directly, Win is what the
    // profile functions are given.
    std::string Posix(const std::string& name) const { return m_dir / name; }
    std::string Win(const std::string& name) const { return fixtures::WindowsPathOf(Posix(name)); }

    void WriteRaw(const std::string& name, const std::string& text) const { m_dir.WriteFile(name, text); }
    // The bytes come back untranslated, so CR LF and a bare LF can be told apart. A file that
    // cannot be opened gives an empty string.
    std::string ReadRaw(const std::string& name) const
    {
        std::ifstream in(Posix(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fixtures::TempFolder m_dir;
};

// Read as raw text with LF line ends, blanks and quotes of every kind.
const char* const kReadFixture = "; settings\n"
                                 "[Program Options]\n"
                                 "Full Screen = 1\n"
                                 "  Name  =  Hello World  \r\n"
                                 "Quoted=\"  padded  \"\n"
                                 "Single='x'\n"
                                 "Half=\"abc\n"
                                 "Empty=\n"
                                 "just some text\n"
                                 ";Commented=yes\n"
                                 "\n"
                                 "[ alias ]\n"
                                 "HD0:=C:\\Game\n"
                                 "CD1: = D:\\;E:\\\n"
                                 "[Other]\n"
                                 "Key=other";

TEST_F(ProfileTest, ReadsValuesWithWindowsRules)
{
    WriteRaw("Read.ini", kReadFixture);
    const std::string file = Win("Read.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        DWORD size;
        const char* expected;
    };
    // The size counts the closing NUL: with 6, "Hello World" comes back as "Hello", and with 1
    // there is room for the NUL alone. A default loses its trailing blanks and is cut to the size
    // just as a value is. A matching pair of quotes is taken off while a lone one stays. A key
    // with an empty value counts as found, so its default is not used; a line without "=" is no
    // key at all.
    const Case cases[] = {
        {"program options", "FULL SCREEN", "d", 64, "1"},
        {"Program Options", "name", "d", 64, "Hello World"},
        {"Program Options", "Quoted", "d", 64, "  padded  "},
        {"Program Options", "Single", "d", 64, "x"},
        {"Program Options", "Half", "d", 64, "\"abc"},
        {"Program Options", "Empty", "d", 64, ""},
        {"Program Options", "Missing", "dflt  ", 64, "dflt"},
        {"Program Options", "Missing", nullptr, 64, ""},
        {"Program Options", "just some text", "d", 64, "d"},
        {"Program Options", ";Commented", "d", 64, "d"},
        {"Program Options", "Key", "d", 64, "d"}, // a key of another section
        {"No Such Section", "Name", "fallback", 64, "fallback"},
        {"ALIAS", "hd0:", "", 64, "C:\\Game"},
        {"Alias", "CD1:", "", 64, "D:\\;E:\\"},
        {"other", "key", "", 64, "other"}, // last line without a line end
        {"Program Options", "Name", "d", 6, "Hello"},
        {"Program Options", "Name", "d", 1, ""},
        {"Program Options", "Missing", "default", 4, "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The buffer is one byte longer than the size passed on, and the '#' in that byte must
        // survive the call.
        std::vector<char> out(c.size + 1, '#');
        DWORD n = GetPrivateProfileStringA(c.section, c.key, c.defaultValue, out.data(), c.size, file.c_str());
        EXPECT_STREQ(out.data(), c.expected);
        // The answer counts the characters copied, without the NUL: 5 for the cut "Hello", not the
        // 11 of the whole value.
        EXPECT_EQ(n, std::string(c.expected).size());
        EXPECT_EQ(out[c.size], '#'); // nothing written past size
    }

    char out[16] = "untouched";
    // A file that is not there reads like a missing key: the default is copied and its length, 4,
    // is answered.
    EXPECT_EQ(GetPrivateProfileStringA("Alias", "HD0:", "none", out, sizeof out, Win("Absent.ini").c_str()), 4u);
    EXPECT_STREQ(out, "none");
}

TEST_F(ProfileTest, ListsKeysAndSectionsWithDoubleNul)
{
    WriteRaw("List.ini", kReadFixture);
    const std::string file = Win("List.ini");
    // Answers the count and the bytes written, up to the expected length.
    auto list = [&](const char* section, DWORD size, size_t bytes) {
        std::vector<char> out(size + 1, '#');
        // A null key asks for the names of the section's keys. The default plays no part then, not
        // even for a missing section.
        DWORD n = GetPrivateProfileStringA(section, nullptr, "ignored", out.data(), size, file.c_str());
        EXPECT_EQ(out[size], '#');
        // Built with an explicit length because the list holds NULs; a larger count also shows the
        // bytes after the list.
        return std::make_pair(n, std::string(out.data(), bytes));
    };
    auto expect = [](DWORD n, const std::string& bytes) { return std::make_pair(n, bytes); };

    // The six names with their NULs take 12 + 5 + 7 + 7 + 5 + 6 = 42 bytes, and the NUL that
    // closes the list makes 43. The answer leaves that last one out. The 44th byte compared is the
    // '#' that must still be there. The line without "=" and the commented one are not listed.
    const std::string keys("Full Screen\0Name\0Quoted\0Single\0Half\0Empty\0\0", 43);
    EXPECT_EQ(list("Program Options", 100, 44), expect(42, keys + "#"));
    // Too small: cut, still ending in two NULs, answering size - 2.
    EXPECT_EQ(list("Program Options", 8, 8), expect(6, std::string("Full S\0\0", 8)));
    EXPECT_EQ(list("alias", 100, 11), expect(10, std::string("HD0:\0CD1:\0\0", 11)));
    // An empty list still gets both NULs, though the answer is 0.
    EXPECT_EQ(list("Missing", 10, 2), expect(0, std::string("\0\0", 2)));

    std::vector<char> out(64, '#');
    // A null section asks for the section names: 16 + 6 + 6 = 28 bytes are counted, and n + 1
    // takes in the closing NUL. "[ alias ]" is listed without its inner blanks.
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, out.data(), 64, file.c_str());
    EXPECT_EQ(std::string(out.data(), n + 1), std::string("Program Options\0alias\0Other\0\0", 29));
}

TEST_F(ProfileTest, ReadsIntegers)
{
    fixtures::IniWriter ini;
    ini.Section("Ints")
        .Set("neg", "-1")
        .Set("pad", " 42")
        .Set("mixed", "12ab")
        .Set("alpha", "ab")
        .Set("empty", "")
        .Set("hex", "0x1F")
        .Set("plus", "+7")
        .Set("quoted", "\"5\"")
        .Set("wrap", "4294967295")
        .Set("zero", "0");
    ASSERT_TRUE(ini.WriteTo(Posix("Ints.ini")));
    const std::string file = Win("Ints.ini");
    struct Case {
        const char* key;
        INT expected;
    };
    // The default of 99 is answered for a missing key and for an empty value, but text without
    // leading digits gives 0. Digits are read up to the first other character, so "12ab" gives 12;
    // 0x1F is read as hexadecimal. 4294967295 is 2^32 - 1, which as a signed INT is -1.
    const Case cases[] = {{"neg", -1},    {"pad", 42},    {"mixed", 12}, {"alpha", 0},  {"empty", 99}, {"missing", 99},
                          {"hex", 31},    {"plus", 7},    {"quoted", 5}, {"wrap", -1},  {"zero", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The function answers an unsigned number, so the cast is needed to compare negative
        // values.
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("ints", c.key, 99, file.c_str())), c.expected);
    }
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntA("Ints", "neg", 99, Win("Absent.ini").c_str())), 99);
}

TEST_F(ProfileTest, WritesKeepEveryOtherLine)
{
    WriteRaw("Keep.ini", "; top comment\r\n"
                         "[Program Options]\r\n"
                         "Full Screen=1\r\n"
                         "; note about volume\r\n"
                         "Volume Music = 30\r\n"
                         "odd line\r\n"
                         "\r\n"
                         "[Movies]\n"
                         "INTRO=1\n");
    // The folder and file names are given in another case than on disc.
    std::string file = Win("KEEP.INI");
    // A changed line keeps the key's spelling from the file, not the caller's, and loses the
    // blanks around "=".
    EXPECT_TRUE(WritePrivateProfileStringA("program options", "VOLUME MUSIC", "55", file.c_str()));
    // A new key goes after the last line of its section that is not blank, so the empty line
    // before [Movies] stays where it was.
    EXPECT_TRUE(WritePrivateProfileStringA("Program Options", "Tooltips", "45", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Movies", "OUTRO", "1", file.c_str()));
    // A section the file lacks is added at the end.
    EXPECT_TRUE(WritePrivateProfileStringA("Alias", "HD0:", "C:\\Game", file.c_str()));

    // The [Movies] lines went in with bare LF and come out with CR LF: a write that changes
    // something gives the whole file Windows line ends.
    EXPECT_EQ(ReadRaw("Keep.ini"), "; top comment\r\n"
                                   "[Program Options]\r\n"
                                   "Full Screen=1\r\n"
                                   "; note about volume\r\n"
                                   "Volume Music=55\r\n"
                                   "odd line\r\n"
                                   "Tooltips=45\r\n"
                                   "\r\n"
                                   "[Movies]\r\n"
                                   "INTRO=1\r\n"
                                   "OUTRO=1\r\n"
                                   "[Alias]\r\n"
                                   "HD0:=C:\\Game\r\n");
    // The write must find Keep.ini under its other spelling; a second file beside it would split
    // the settings.
    EXPECT_FALSE(std::filesystem::exists(Posix("KEEP.INI")));
    EXPECT_EQ(GetPrivateProfileIntA("Program Options", "Volume Music", 0, file.c_str()), 55u);
}

// Writing a value that the file already holds changes nothing on disc.
TEST_F(ProfileTest, AValueWrittenAgainAsItStandsLeavesTheFileAlone)
{
    WriteRaw("Same.ini", "[Game Options]\nSubtitles = 1\n");
    const std::string file = Win("Same.ini");
    uint64_t steps = 0;
    // The hook holds a reference to the local counter, so it has to be removed before the test
    // returns.
    testhooks::SetFileStepHook([&steps](uint64_t) { ++steps; });
    EXPECT_TRUE(WritePrivateProfileStringA("game options", "SUBTITLES", "1", file.c_str()));
    // No step and unchanged bytes: the blanks around "=" and the bare LF would both be gone had
    // the file been rewritten.
    EXPECT_EQ(steps, 0u);
    EXPECT_EQ(ReadRaw("Same.ini"), "[Game Options]\nSubtitles = 1\n");
    EXPECT_TRUE(WritePrivateProfileStringA("Game Options", "Subtitles", "0", file.c_str()));
    EXPECT_GT(steps, 0u);
    testhooks::SetFileStepHook(nullptr);
    EXPECT_EQ(ReadRaw("Same.ini"), "[Game Options]\r\nSubtitles=0\r\n");
}

TEST_F(ProfileTest, DeletesKeysAndSections)
{
    fixtures::IniWriter ini;
    ini.Section("A").Set("one", 1).Comment("kept").Set("two", 2);
    ini.Section("B").Set("three", 3);
    ini.Section("C").Set("four", 4);
    ASSERT_TRUE(ini.WriteTo(Posix("Del.ini")));
    const std::string file = Win("Del.ini");

    // A null value deletes the key; a null key, on the next line, deletes the section with all its
    // keys.
    EXPECT_TRUE(WritePrivateProfileStringA("a", "ONE", nullptr, file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("b", nullptr, nullptr, file.c_str()));
    // Deleting what is not there changes nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("A", "absent", nullptr, file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Absent", nullptr, nullptr, file.c_str()));

    // The comment in section A outlives the key above it, and one blank line is left between A and
    // C.
    EXPECT_EQ(ReadRaw("Del.ini"), "[A]\r\n;kept\r\ntwo=2\r\n\r\n[C]\r\nfour=4\r\n\r\n");
    // The default -5 comes back as an unsigned number, hence the cast on the expected side.
    EXPECT_EQ(GetPrivateProfileIntA("A", "one", -5, file.c_str()), static_cast<UINT>(-5));
    EXPECT_EQ(GetPrivateProfileIntA("B", "three", -5, file.c_str()), static_cast<UINT>(-5));

    // Deleting from a file that does not exist does not create it.
    EXPECT_TRUE(WritePrivateProfileStringA("A", "one", nullptr, Win("None.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Posix("None.ini")));
}

TEST_F(ProfileTest, CreatesFileAndRefusesMissingFolder)
{
    const std::string file = Win("New.ini");
    // The first write creates the file; the later ones add to it, with no blank line put between
    // sections.
    EXPECT_TRUE(WritePrivateProfileStringA("Alias", "HD0:", "C:\\Game", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Program Options", "Full Screen", "0", file.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Program Options", "Screen Position X", "12", file.c_str()));
    EXPECT_EQ(ReadRaw("New.ini"),
              "[Alias]\r\nHD0:=C:\\Game\r\n[Program Options]\r\nFull Screen=0\r\nScreen Position X=12\r\n");

    char out[64];
    EXPECT_EQ(GetPrivateProfileStringA("alias", "hd0:", "", out, sizeof out, file.c_str()), 7u);
    EXPECT_STREQ(out, "C:\\Game");
    EXPECT_EQ(GetPrivateProfileIntA("Program Options", "Screen Position X", 0, file.c_str()), 12u);

    // A missing file is created but a missing folder is not: the write fails and leaves nothing on
    // disc.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", Win("nofolder/x.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Posix("nofolder")));
}

TEST_F(ProfileTest, BareNameIsInTheCurrentFolder)
{
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(m_dir.Path().c_str()), 0);
    // Called after each chdir, here and below, so that bare names are looked up in the folder the
    // process is in now.
    platform::ForgetCurrentFolder();
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", "Bare.ini"));
    char out[8];
    GetPrivateProfileStringA("S", "k", "", out, sizeof out, ".\\bare.ini");
    // The old folder is restored before the results are checked, so a failed check cannot leave
    // later tests in the temporary folder.
    ASSERT_EQ(::chdir(old), 0);
    platform::ForgetCurrentFolder();
    EXPECT_STREQ(out, "v");
    EXPECT_TRUE(std::filesystem::exists(Posix("Bare.ini")));
}

// A write cut short at any of its steps (the program killed meanwhile) leaves
// the file as it was or as written, and nothing beside it once the file is
// written again.
TEST_F(ProfileTest, AWriteCutShortLeavesNoTemporaryFileBehind)
{
    const std::string file = Win("Vesharn.ini");
    const std::string before = "[Program Options]\r\nA=1\r\n";
    const std::string after = "[Program Options]\r\nA=1\r\nB=2\r\n";
    fixtures::ChildEnd end = fixtures::ChildEnd::AtStep;
    uint64_t n = 0;
    // Each round cuts the write one step later, until it runs to its end. The limit of 20 keeps
    // the loop from running on if that end is not reached.
    while (end == fixtures::ChildEnd::AtStep && n < 20) {
        ++n;
        WriteRaw("Vesharn.ini", before);
        end = fixtures::RunEndingAtFileStep(
            n, [&] { WritePrivateProfileStringA("Program Options", "B", "2", file.c_str()); });
        ASSERT_NE(end, fixtures::ChildEnd::Failed) << n;
        // Reading the file must give one whole text or the other, whichever step was the last; a
        // mixed or shortened text fails.
        const std::string text = ReadRaw("Vesharn.ini");
        EXPECT_TRUE(text == before || text == after) << n;
        // The next ordinary write must succeed and also clear away what the cut one left, which
        // the folder listing then checks.
        EXPECT_TRUE(WritePrivateProfileStringA("Program Options", "C", "3", file.c_str())) << n;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"Vesharn.ini"}) << "cut at step " << n;
    }
    // Stopping at the limit would leave AtStep here, so Finished proves that the steps were all
    // tried. With n above 2, at least two rounds were really cut.
    EXPECT_EQ(end, fixtures::ChildEnd::Finished);
    EXPECT_GT(n, 2u);
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothing)
{
    const std::string file = Win("Threads.ini");
    constexpr int kKeys = 60;
    // Both threads change the same section of a file that does not exist yet. If two writes could
    // overlap between reading and replacing the file, the later one would drop the other's key.
    auto writer = [&](const char* prefix) {
        for (int i = 0; i < kKeys; ++i) {
            std::string key = prefix + std::to_string(i);
            WritePrivateProfileStringA("Shared", key.c_str(), std::to_string(i).c_str(), file.c_str());
        }
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kKeys; ++i) {
            std::string key = prefix + std::to_string(i);
            // The default -1 cannot be mistaken for a stored value, as those run from 0 to 59.
            EXPECT_EQ(GetPrivateProfileIntA("Shared", key.c_str(), -1, file.c_str()), static_cast<UINT>(i)) << key;
        }
    }
}

} // namespace
