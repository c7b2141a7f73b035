// Talk-table files: registration, opening with the header check, closing, and
// the fetch that answers empty text for now. Files are built with the fixture
// writer.

#include "DkTlkTbl.h"
#include "util/ByteOrder.h"

#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using fixtures::TalkTableWriter;

// Reads four bytes, lowest first. Only a pointer is passed on, so the caller must make sure that
// at + 4 does not go past the end of b.
uint32_t Le32(const std::string& b, size_t at)
{
    return platform::ReadLE32(b.data() + at);
}

// Entry 0 has text only; entry 1 has text, a sound name and the two numbers 7 and 12. The layout
// test below checks these exact values, so change both together.
std::string GoodTable()
{
    TalkTableWriter w;
    w.AddEntry("Hello");
    w.AddEntry(TalkTableWriter::HasText | TalkTableWriter::HasSound, "GREET01", 7, 12, "Well met");
    return w.Bytes();
}

// Entry n lies at 18 + 26 n; its text at the text area plus its offset.
TEST(TalkTableWriter, WritesHeaderEntriesAndTextArea)
{
    std::string b = GoodTable();
    // An assertion rather than an expectation: the reads below would run past the end of a shorter
    // string.
    ASSERT_GE(b.size(), 18u + 2u * 26u);
    EXPECT_EQ(b.substr(0, 4), "TLK ");
    // The header's last four bytes, 14 to 17, give the start of the text area. With two entries
    // that is 18 + 52 = 70, right behind the entry table.
    uint32_t textArea = Le32(b, 14);
    EXPECT_EQ(textArea, 18u + 2u * 26u);
    const size_t e1 = 18 + 26;
    // The entry's first byte holds the flags; HasText and HasSound together give 3.
    EXPECT_EQ(static_cast<uint8_t>(b[e1]), 3);
    // The length 8 is passed explicitly because a string built from the literal alone would stop
    // at the zero byte that pads the name.
    EXPECT_EQ(b.substr(e1 + 2, 8), std::string("GREET01\0", 8));
    EXPECT_EQ(Le32(b, e1 + 10), 7u);
    EXPECT_EQ(Le32(b, e1 + 14), 12u);
    // Text offsets count from the text area, not from the start of the file, so textArea is added
    // before the text is cut out.
    uint32_t offset = Le32(b, e1 + 18);
    uint32_t length = Le32(b, e1 + 22);
    EXPECT_EQ(b.substr(textArea + offset, length), "Well met");
    EXPECT_EQ(b.substr(textArea + Le32(b, 18 + 18), Le32(b, 18 + 22)), "Hello");
}

// Each test gets its own fixture object and so its own folder. Tests write a bare name through dir
// and open it as .\name, so both must lead to the same place.
class TalkTableTest : public ::testing::Test {
protected:
    fixtures::TempFolder dir{true};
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
    // Table and gender both take part in the lookup: changing either one alone finds nothing.
    EXPECT_EQ(table.GetFile(0, 1), nullptr);
    EXPECT_EQ(table.GetFile(1, MaleTalkGender), nullptr);
    // Opening an open file again is fine.
    EXPECT_TRUE(table.OpenFile(0, MaleTalkGender));
}

TEST_F(TalkTableTest, MissingFileFailsToOpenButStaysRegistered)
{
    CTalkTable table;
    // The FALSE reports the failed open, not a failed registration; the entry exists afterwards
    // with m_open at 0.
    EXPECT_FALSE(table.AddFile(".\\dialogf.tlk", 0, 1, TRUE));
    ASSERT_NE(table.GetFile(0, 1), nullptr);
    EXPECT_EQ(table.GetFile(0, 1)->m_open, 0);
    EXPECT_FALSE(table.OpenFile(0, 1));
    // Without the open request the registration alone succeeds.
    EXPECT_TRUE(table.AddFile(".\\later.tlk", 2, 0, FALSE));
    EXPECT_FALSE(table.OpenFile(2, 0));
    EXPECT_FALSE(table.OpenFile(3, 0)); // nothing registered
}

TEST_F(TalkTableTest, CloseFileAnswersByState)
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
    // Gender 1 was never registered in this test, so closing it answers FALSE, as the very first
    // call did.
    EXPECT_FALSE(table.CloseFile(0, 1));
}

TEST_F(TalkTableTest, AHeaderFileOfExactlyEighteenBytesIsAccepted)
{
    // A writer without entries gives just the header, since entries begin at byte 18.
    dir.WriteFile("dialog.tlk", TalkTableWriter().Bytes());
    CTalkTable table;
    EXPECT_TRUE(table.AddFile(".\\dialog.tlk", 0, 0, TRUE));
}

using TalkTableDeathTest = TalkTableTest;

// The alias gives the suite a name ending in DeathTest, which GoogleTest runs ahead of the other
// suites.
TEST_F(TalkTableDeathTest, ShortOrWrongHeaderIsAnAssertionFailure)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 17 bytes is one short of a whole header. The lower-case row shows that the signature is
    // compared with case.
    const Case cases[] = {
        {"empty", ""},
        {"17 bytes", GoodTable().substr(0, 17)},
        {"wrong signature", TalkTableWriter().SetSignature("KEY ").Bytes()},
        {"lower-case signature", TalkTableWriter().SetSignature("tlk ").Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFile("dialog.tlk", c.bytes);
        // The statement runs in a child process, which must exit with code 3 and print text
        // matching "Talk table". The table is built inside it, so this process never holds the
        // failing one.
        EXPECT_EXIT(
            {
                CTalkTable table;
                table.AddFile(".\\dialog.tlk", 0, 0, TRUE);
            },
            ::testing::ExitedWithCode(3), "Talk table");
    }
}

TEST_F(TalkTableTest, FetchAnswersEmptyTextAndNoSound)
{
    dir.WriteFile("dialog.tlk", GoodTable());
    CTalkTable table;
    ASSERT_TRUE(table.AddFile(".\\dialog.tlk", 0, 0, TRUE));
    // Only 0 and 1 name entries of GoodTable; the others have high bits set or lie far past the
    // end, and must get the same answer.
    const DWORD refs[] = {0, 1, 0x00FFFFFF, 0xFFFFFFFFu, 0xFF000000u, 0x01000000u};
    for (DWORD ref : refs) {
        SCOPED_TRACE(ref);
        CTalkEntry entry;
        // Every field is filled beforehand, so the checks prove that Fetch clears the entry rather
        // than leaving it untouched.
        entry.m_text = "left over";
        entry.m_sound.SetResRef(CResourceName("OLD"));
        entry.m_sound.m_pitchVariance = 4;
        entry.m_sound.m_volumeVariance = 5;
        EXPECT_TRUE(table.Fetch(ref, entry));
        EXPECT_TRUE(entry.m_text.IsEmpty());
        EXPECT_TRUE(entry.m_sound.GetResRef().IsEmpty());
        EXPECT_EQ(entry.m_sound.m_pitchVariance, 0);
        EXPECT_EQ(entry.m_sound.m_volumeVariance, 0);
    }
}

TEST(TalkGenders, StartAsMaleZeroAndFemaleOne)
{
    EXPECT_EQ(MaleTalkGender, 0);
    EXPECT_EQ(FemaleTalkGender, 1);
    // The table number fills the low byte and the gender the high byte: table 0 with gender 1
    // gives 0x0100, table 3 with gender 0 gives 0x0003.
    EXPECT_EQ(CTalkTable::MakeKey(0, 1), 0x0100);
    EXPECT_EQ(CTalkTable::MakeKey(3, 0), 0x0003);
}

} // namespace
