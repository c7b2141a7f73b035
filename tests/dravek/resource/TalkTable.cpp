// Talk-table files: registration, opening with the header check, the fetch of
// texts and sounds with token replacement, the failure paths and the lock
// that serialises fetches. Files are built with the fixture writer.

#include "resource/DkTlkTbl.h"
#include "util/ByteOrder.h"

#include "dravek/DravekTestFrame.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using fixtures::TalkTableWriter;
constexpr uint16_t kText = TalkTableWriter::HasText;
constexpr uint16_t kSound = TalkTableWriter::HasSound;

uint32_t Le32(const std::string& b, size_t at)
{
    return platform::ReadLE32(b.data() + at);
}

std::string GoodTable()
{
    TalkTableWriter w;
    w.AddEntry("Hello");
    w.AddEntry(kText | kSound, "GREET01", 7, 12, "Well met");
    return w.Bytes();
}

std::string Sound(const CTalkEntry& e)
{
    return std::string(static_cast<LPCSTR>(e.m_sound.GetResRef().GetString()));
}

// Entry n lies at 18 + 26 n; its text at the text area plus its offset.
TEST(TalkTableWriter, WritesHeaderEntriesAndTextArea)
{
    std::string b = GoodTable();
    ASSERT_GE(b.size(), 18u + 2u * 26u);
    EXPECT_EQ(b.substr(0, 4), "TLK ");
    uint32_t textArea = Le32(b, 14);
    EXPECT_EQ(textArea, 18u + 2u * 26u);
    const size_t e1 = TalkTableWriter::EntryOffset(1);
    EXPECT_EQ(static_cast<uint8_t>(b[e1]), 3);
    EXPECT_EQ(b.substr(e1 + 2, 8), std::string("GREET01\0", 8));
    EXPECT_EQ(Le32(b, e1 + 10), 7u);
    EXPECT_EQ(Le32(b, e1 + 14), 12u);
    uint32_t offset = Le32(b, e1 + 18);
    uint32_t length = Le32(b, e1 + 22);
    EXPECT_EQ(b.substr(textArea + offset, length), "Well met");
    EXPECT_EQ(b.substr(textArea + Le32(b, 18 + 18), Le32(b, 18 + 22)), "Hello");
}

// A sound keeps its name only when the resource manager knows it: the frame's
// key table lists the sounds the tests name.
class TalkTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::KeyFileWriter key;
        key.AddArchive("data\\sounds.bif");
        uint32_t n = 0;
        for (const char* name : {"VOICE01", "VOICE02", "SND", "OLD", "GREET01"})
            key.AddResource(name, 4, fixtures::KeyFileWriter::ArchiveLocator(0, n++));
        ASSERT_TRUE(key.WriteTo(dir / "Dravek.key"));
        ASSERT_TRUE(frame.m_dimm.LoadKeyTable(CString(fixtures::WindowsPathOf(dir / "Dravek.key").c_str())));
    }

    void TearDown() override
    {
        MaleTalkGender = 0;
        FemaleTalkGender = 1;
    }

    // A table with dialog.tlk registered and open under the male gender.
    void OpenMale(CTalkTable& table, const std::string& bytes)
    {
        dir.WriteFile("dialog.tlk", bytes);
        ASSERT_TRUE(table.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
    }

    fixtures::TempFolder dir{true};
    dravektest::TestFrame frame;
};

TEST_F(TalkTableTest, GoodFileOpensAndRegistersUnderTableAndGender)
{
    dir.WriteFile("dialog.tlk", GoodTable());
    CTalkTable table;
    EXPECT_EQ(table.GetCurrentGender(), MaleTalkGender);
    EXPECT_TRUE(table.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
    CTalkFile* file = table.GetFile(0, MaleTalkGender);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->m_open, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->m_header), 4), "TLK ");
    EXPECT_EQ(table.GetFile(0, 1), nullptr);
    EXPECT_EQ(table.GetFile(1, MaleTalkGender), nullptr);
    // Opening an open file again is fine.
    EXPECT_TRUE(table.OpenFile(0, MaleTalkGender));
}

TEST_F(TalkTableTest, MissingFileFailsToOpenButStaysRegistered)
{
    CTalkTable table;
    EXPECT_FALSE(table.AddFile(".\\dialogf.tlk", 0, 1, TRUE));
    ASSERT_NE(table.GetFile(0, 1), nullptr);
    EXPECT_EQ(table.GetFile(0, 1)->m_open, 0);
    EXPECT_FALSE(table.OpenFile(0, 1));
    // Without the open request the registration alone succeeds.
    EXPECT_TRUE(table.AddFile(".\\later.tlk", 2, 0, FALSE));
    EXPECT_FALSE(table.OpenFile(2, 0));
    EXPECT_FALSE(table.OpenFile(3, 0)); // nothing registered
}

TEST_F(TalkTableTest, CloseAndRemoveAnswerByState)
{
    dir.WriteFile("dialog.tlk", GoodTable());
    CTalkTable table;
    EXPECT_FALSE(table.CloseFile(0, 0)); // not registered
    ASSERT_TRUE(table.AddFile(".\\dialog.tlk", 0, 0, FALSE));
    EXPECT_TRUE(table.CloseFile(0, 0)); // registered, not open
    ASSERT_TRUE(table.OpenFile(0, 0));
    EXPECT_TRUE(table.CloseFile(0, 0));
    EXPECT_EQ(table.GetFile(0, 0)->m_open, 0);
    // Closed files stay registered and open again.
    EXPECT_TRUE(table.OpenFile(0, 0));
    // Both genders closed at the end, as the application does.
    EXPECT_TRUE(table.CloseFile(0, MaleTalkGender));
    EXPECT_FALSE(table.CloseFile(0, 1));
    // Removing an open file closes and forgets it.
    ASSERT_TRUE(table.OpenFile(0, 0));
    table.RemoveFile(0, 0);
    EXPECT_EQ(table.GetFile(0, 0), nullptr);
    EXPECT_FALSE(table.OpenFile(0, 0));
}

TEST_F(TalkTableTest, AHeaderFileOfExactlyEighteenBytesIsAccepted)
{
    dir.WriteFile("dialog.tlk", TalkTableWriter().Bytes());
    CTalkTable table;
    EXPECT_TRUE(table.AddFile(".\\dialog.tlk", 0, 0, TRUE));
}

// A line with every kind of markup: tokens, an escaped "<", a remark, CR LF;
// with its sound and both sound values.
TEST_F(TalkTableTest, FetchGivesTextWithTokensAndTheSound)
{
    TalkTableWriter w;
    w.AddEntry(3, "VOICE01", 0, 5, "Hi <CHARNAME>, \\<X> [note]ok\r\n");
    w.AddEntry(kText | kSound, "VOICE02", 9, 4, "Second");
    w.AddEntry("Third");
    CTalkTable table;
    OpenMale(table, w.Bytes());
    table.m_tokens.SetAt("CHARNAME", "Bob");

    CTalkEntry e;
    ASSERT_TRUE(table.Fetch(0, e));
    EXPECT_STREQ(e.m_text, "Hi Bob, <X> ok");
    EXPECT_EQ(Sound(e), "VOICE01");
    EXPECT_EQ(e.m_sound.m_pitchVariance, 5);
    EXPECT_EQ(e.m_sound.m_volumeVariance, 0);

    // Index n reads the entry at 18 + 26 n; the sound values swap places.
    ASSERT_TRUE(table.Fetch(1, e));
    EXPECT_STREQ(e.m_text, "Second");
    EXPECT_EQ(Sound(e), "VOICE02");
    EXPECT_EQ(e.m_sound.m_pitchVariance, 4);
    EXPECT_EQ(e.m_sound.m_volumeVariance, 9);

    // A line without a sound clears the one left from before.
    ASSERT_TRUE(table.Fetch(2, e));
    EXPECT_STREQ(e.m_text, "Third");
    EXPECT_TRUE(e.m_sound.GetResRef().IsEmpty());
    EXPECT_EQ(e.m_sound.m_pitchVariance, 0);
    EXPECT_EQ(e.m_sound.m_volumeVariance, 0);
}

TEST_F(TalkTableTest, ReferencesMeaningNoStringGiveEmptyTextAndTrue)
{
    CTalkTable table;
    OpenMale(table, GoodTable());
    for (DWORD ref : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFF000000u}) {
        SCOPED_TRACE(ref);
        CTalkEntry e;
        e.m_text = "left over";
        e.m_sound.SetResRef(CResourceName("OLD"));
        e.m_sound.m_pitchVariance = 4;
        e.m_sound.m_volumeVariance = 5;
        EXPECT_TRUE(table.Fetch(ref, e));
        EXPECT_TRUE(e.m_text.IsEmpty());
        EXPECT_TRUE(e.m_sound.GetResRef().IsEmpty());
        EXPECT_EQ(e.m_sound.m_pitchVariance, 0);
        EXPECT_EQ(e.m_sound.m_volumeVariance, 0);
    }
}

TEST_F(TalkTableTest, FlagsDecideBetweenTextAndSound)
{
    struct Case {
        uint16_t flags;
        const char* text;
        const char* sound;
    };
    const Case cases[] = {
        {kSound, "", "SND"},
        {0, "", ""},
        {kText, "body", ""},
        {kText | kSound | 0xFFF0, "body", "SND"}, // other bits are ignored
    };
    TalkTableWriter w;
    for (const Case& c : cases)
        w.AddEntry(c.flags, "SND", 1, 2, "body");
    CTalkTable table;
    OpenMale(table, w.Bytes());
    for (DWORD i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CTalkEntry e;
        e.m_text = "left over";
        ASSERT_TRUE(table.Fetch(i, e));
        EXPECT_STREQ(e.m_text, cases[i].text);
        EXPECT_EQ(Sound(e), cases[i].sound);
    }
}

TEST_F(TalkTableTest, TextEndsAtItsFirstNul)
{
    TalkTableWriter w;
    w.AddEntry(std::string("cut\0here", 8));
    CTalkTable table;
    OpenMale(table, w.Bytes());
    CTalkEntry e;
    ASSERT_TRUE(table.Fetch(0, e));
    EXPECT_STREQ(e.m_text, "cut");
}

// A text that starts beyond the end of the file is an ordinary failure: empty
// text, no sound, false. The area offset and the entry's offset are added in
// 64 bits, so a sum that would wrap into the file is still beyond it.
TEST_F(TalkTableTest, TextBeyondTheFileFailsWithoutAssertion)
{
    struct Case {
        const char* name;
        uint32_t textArea;
        uint32_t offset;
    };
    const Case cases[] = {
        {"offset past the end", 18 + 26, 1000},
        {"sum that wraps in 32 bits", 0xFFFFFFF0u, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TalkTableWriter w;
        w.AddRawEntry(kText | kSound, "VOICE01", 1, 2, c.offset, 4);
        w.SetTextAreaOffset(c.textArea).AppendTail("abcdefghijklmnopqrstuvwxyz0123456789");
        CTalkTable table;
        dir.WriteFile("dialog.tlk", w.Bytes());
        ASSERT_TRUE(table.AddFile(".\\dialog.tlk", 0, 0, TRUE));
        CTalkEntry e;
        e.m_text = "left over";
        EXPECT_FALSE(table.Fetch(0, e));
        EXPECT_TRUE(e.m_text.IsEmpty());
        EXPECT_TRUE(e.m_sound.GetResRef().IsEmpty());
        EXPECT_EQ(e.m_sound.m_pitchVariance, 0);
    }
}

TEST_F(TalkTableTest, FemaleGenderPicksTheFemaleFileOrTheMaleOneWhenMissing)
{
    TalkTableWriter male;
    male.AddEntry("He");
    TalkTableWriter female;
    female.AddEntry("She");
    dir.WriteFile("dialog.tlk", male.Bytes());
    dir.WriteFile("dialogf.tlk", female.Bytes());

    {
        CTalkTable table;
        ASSERT_TRUE(table.AddFile(".\\dialogf.tlk", 0, FemaleTalkGender, TRUE));
        ASSERT_TRUE(table.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
        CTalkEntry e;
        table.SetCurrentGender(FemaleTalkGender);
        ASSERT_TRUE(table.Fetch(0, e));
        EXPECT_STREQ(e.m_text, "She");
        table.SetCurrentGender(MaleTalkGender);
        ASSERT_TRUE(table.Fetch(0, e));
        EXPECT_STREQ(e.m_text, "He");
    }
    {
        // As the application does without a female file.
        FemaleTalkGender = MaleTalkGender;
        CTalkTable table;
        ASSERT_TRUE(table.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
        table.SetCurrentGender(FemaleTalkGender);
        CTalkEntry e;
        ASSERT_TRUE(table.Fetch(0, e));
        EXPECT_STREQ(e.m_text, "He");
    }
}

TEST_F(TalkTableTest, FetchSoundSetsOnlyTheSound)
{
    TalkTableWriter w;
    w.AddEntry(kText | kSound, "VOICE01", 3, 8, "words");
    CTalkTable table;
    OpenMale(table, w.Bytes());
    CTalkEntry e;
    e.m_text = "kept";
    ASSERT_TRUE(table.FetchSound(0, e));
    EXPECT_STREQ(e.m_text, "kept");
    EXPECT_EQ(Sound(e), "VOICE01");
    EXPECT_EQ(e.m_sound.m_pitchVariance, 8);
    EXPECT_EQ(e.m_sound.m_volumeVariance, 3);
    // An entry beyond the file is a short read: false, nothing reported.
    EXPECT_FALSE(table.FetchSound(5, e));
    EXPECT_EQ(Sound(e), "VOICE01");
}

// A reference from another machine is taken only when a fetch of it cannot
// fail: its entry among the table's entries, its text inside the file, in
// every file of the table that a fetch may use.
TEST_F(TalkTableTest, OnlyReferencesThatFetchCleanlyAreFetchable)
{
    TalkTableWriter male;
    male.AddEntry("ab");
    male.AddRawEntry(kText, "", 0, 0, 0, 0xFFFFFFF0u);   // a length far beyond the file
    male.AddEntry("third");
    TalkTableWriter female;
    female.AddEntry("ba");
    dir.WriteFile("dialog.tlk", male.Bytes());
    dir.WriteFile("dialogf.tlk", female.Bytes());
    CTalkTable table;
    ASSERT_TRUE(table.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
    struct Case {
        DWORD ref;
        BOOL fetchable;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, TRUE}, {0xFF000000u, TRUE}, {0, TRUE}, {2, TRUE},
        {1, FALSE},            // its text runs past the file
        {3, FALSE},            // past the entries: its bytes are text
        {5, FALSE}, {0x00FFFFFFu, FALSE},
        {0x01000000u, FALSE},  // no such table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(table.IsFetchable(c.ref), c.fetchable);
        if (c.fetchable) {
            CTalkEntry e;
            EXPECT_TRUE(table.Fetch(c.ref, e));
        }
    }
    // A second file of the table must hold the entry too; a closed table
    // holds nothing.
    ASSERT_TRUE(table.AddFile(".\\dialogf.tlk", 0, FemaleTalkGender, TRUE));
    EXPECT_TRUE(table.IsFetchable(0));
    EXPECT_FALSE(table.IsFetchable(2));
    table.SetCurrentGender(FemaleTalkGender);
    EXPECT_FALSE(table.IsFetchable(2));
    ASSERT_TRUE(table.CloseFile(0, FemaleTalkGender));
    EXPECT_FALSE(table.IsFetchable(0));
}

TEST(TalkTableTokens, ReplaceTokensFollowsTheScanRules)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Hi <CHARNAME>\r\n", "Hi Bob"},
        {"<<CHARNAME>>!", "Bob!"},
        {"<CHARNAME>>!", "Bob!"},          // one ">" more is taken after a single "<"
        {"<charname>", ""},                // names match with case
        {"a<NOBODY>b", "ab"},              // no value: replaced by nothing
        {"\\<CHARNAME>", "<CHARNAME>"},    // escaped: kept, nothing looked up
        {"x[remark]y", "xy"},
        {"x[open", "x[open"},              // no "]": unchanged
        {"<open", "<open"},                // no ">": unchanged
        {"line\n\n", "line\n"},            // only one final line feed goes
        {"\\\\", "\\"},
        {"<EMPTY>.", "."},
        {"<<CHARNAME>", "Bob"},            // "<<" always takes one more character, but not past the end
    };
    CTalkTable table;
    table.m_tokens.SetAt("CHARNAME", "Bob");
    table.m_tokens.SetAt("EMPTY", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        CString text(c.in);
        table.ReplaceTokens(text);
        EXPECT_STREQ(text, c.out);
    }
}

// The scan goes on into a token's value: a value that starts with other text
// and then names its own token (a player could name a character so) would
// grow for ever. The replacements stop and the token is left as written.
TEST(TalkTableTokens, AValueNamingItsOwnTokenStops)
{
    CTalkTable table;
    table.m_tokens.SetAt("CHARNAME", "x<CHARNAME>");
    CString text("<CHARNAME>");
    table.ReplaceTokens(text);
    const std::string out = static_cast<LPCSTR>(text);
    ASSERT_LT(out.size(), 4096u);
    EXPECT_EQ(out.substr(out.size() - 11), "x<CHARNAME>");
    EXPECT_EQ(out.find_first_not_of('x'), out.size() - 10);
}

// Fetches from several threads at once share each file's position; the lock
// keeps every entry with its own text.
TEST_F(TalkTableTest, ConcurrentFetchesEachGetTheirOwnLine)
{
    TalkTableWriter w;
    const int kLines = 64;
    for (int i = 0; i < kLines; ++i)
        w.AddEntry("line number " + std::to_string(i) + std::string(static_cast<size_t>(i * 5), '.'));
    CTalkTable table;
    OpenMale(table, w.Bytes());

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            CTalkEntry e;
            for (int n = 0; n < 300; ++n) {
                const int i = (n * 7 + t * 13) % kLines;
                const std::string want = "line number " + std::to_string(i) + std::string(static_cast<size_t>(i * 5), '.');
                if (!table.Fetch(static_cast<DWORD>(i), e) || want != static_cast<LPCSTR>(e.m_text))
                    ++wrong;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

using TalkTableDeathTest = TalkTableTest;

TEST_F(TalkTableDeathTest, ShortOrWrongHeaderIsAnAssertionFailure)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"17 bytes", GoodTable().substr(0, 17)},
        {"wrong signature", TalkTableWriter().SetSignature("KEY ").Bytes()},
        {"lower-case signature", TalkTableWriter().SetSignature("tlk ").Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile("dialog.tlk", c.bytes);
        EXPECT_EXIT(
            {
                CTalkTable table;
                table.AddFile(".\\dialog.tlk", 0, 0, TRUE);
            },
            ::testing::ExitedWithCode(3), "Talk table");
    }
}

TEST_F(TalkTableDeathTest, FetchFailuresAreAssertionFailures)
{
    // Two entries: the file ends at 18 + 52 plus the text "ab".
    TalkTableWriter w;
    w.AddEntry("ab");
    w.AddRawEntry(kText, "", 0, 0, 0, 0xFFFFFFF0u); // a length far beyond the file
    dir.WriteFile("dialog.tlk", w.Bytes());
    const DWORD fileLength = 18 + 2 * 26 + 2;
    struct Case {
        const char* name;
        DWORD ref;
        const char* message;
    };
    const Case cases[] = {
        {"entry beyond the file", 5, "Invalid strref \\(5:148:72\\) passed to talk table fetch"},
        // Index 2 lies at 70; the file is 72 bytes: inside, but short.
        {"short entry", 2, "Invalid strref \\(2:2:26\\) read error"},
        {"text length past the end", 1, "Invalid strref passed to talk table fetch"},
        {"table not registered", 0x03000000u, "An Assertion failed"},
    };
    ASSERT_EQ(w.Bytes().size(), fileLength);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                CTalkTable table;
                table.AddFile(".\\dialog.tlk", 0, 0, TRUE);
                CTalkEntry e;
                table.Fetch(c.ref, e);
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), c.message);
    }
}

TEST_F(TalkTableDeathTest, AnEntryAtTheFileEndIsAReadError)
{
    TalkTableWriter w;
    w.AddEntry(0, "", 0, 0, ""); // the file ends exactly where entry 1 would start
    dir.WriteFile("dialog.tlk", w.Bytes());
    EXPECT_EXIT(
        {
            CTalkTable table;
            table.AddFile(".\\dialog.tlk", 0, 0, TRUE);
            CTalkEntry e;
            table.Fetch(1, e);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "Invalid strref \\(1:0:26\\) read error");
}

TEST_F(TalkTableDeathTest, FetchSoundRefusesNoStringAndClosedTables)
{
    dir.WriteFile("dialog.tlk", GoodTable());
    for (DWORD ref : {0xFFFFFFFFu, 0u}) {
        SCOPED_TRACE(ref);
        EXPECT_EXIT(
            {
                CTalkTable table;
                table.AddFile(".\\dialog.tlk", 0, 0, ref != 0);
                CTalkEntry e;
                table.FetchSound(ref, e);
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), "An Assertion failed");
    }
}

TEST_F(TalkTableDeathTest, RemovingAnUnregisteredFileIsAnAssertionFailure)
{
    EXPECT_EXIT(
        {
            CTalkTable table;
            table.RemoveFile(4, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "An Assertion failed");
}

TEST(TalkGenders, StartAsMaleZeroAndFemaleOne)
{
    EXPECT_EQ(MaleTalkGender, 0);
    EXPECT_EQ(FemaleTalkGender, 1);
    EXPECT_EQ(CTalkTable::MakeKey(0, 1), 0x0100);
    EXPECT_EQ(CTalkTable::MakeKey(3, 0), 0x0003);
}

} // namespace
