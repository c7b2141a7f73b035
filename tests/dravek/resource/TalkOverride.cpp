// The talk-table override: the index's slot table and its capacity, adding,
// replacing, deleting and saving entries, and the text file's chained blocks
// with their free list. Files are built with the fixture writer.

#include "resource/DkTlkTbl.h"
#include "resource/DkTlkTblOverride.h"
#include "util/ByteOrder.h"

#include "dravek/DravekTestFrame.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkOverrideWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using fixtures::TalkOverrideWriter;

constexpr DWORD kNoBlock = 0xFFFFFFFFu;
constexpr uint32_t kBlock = TalkOverrideWriter::BlockSize;

// A sound keeps its name only when the resource manager knows it: the frame's
// key table lists the sounds the tests name.
class TalkOverrideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::KeyFileWriter key;
        key.AddArchive("data\\sounds.bif");
        key.AddResource("VOICE07", 4, fixtures::KeyFileWriter::ArchiveLocator(0, 0));
        key.AddResource("OLD", 4, fixtures::KeyFileWriter::ArchiveLocator(0, 1));
        ASSERT_TRUE(key.WriteTo(dir / "Dravek.key"));
        ASSERT_TRUE(frame.m_dimm.LoadKeyTable(CString(fixtures::WindowsPathOf(dir / "Dravek.key").c_str())));
    }

    std::string ReadBytes(const std::string& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint32_t Le32(const std::string& name, size_t at) const
    {
        std::string b = ReadBytes(name);
        return b.size() >= at + 4 ? platform::ReadLE32(b.data() + at) : 0xDEADBEEFu;
    }
    void Write(const TalkOverrideWriter& w) const { w.WriteTo(dir / "ovr.tlk", dir / "ovr.txt"); }
    void Open(CTalkOverride& o) const { o.Open(".\\ovr.tlk", ".\\ovr.txt"); }
    void Create(CTalkOverride& o) const { o.Create(".\\ovr.tlk", ".\\ovr.txt"); }

    static void SetText(CTalkOverride& o, DWORD ref, const std::string& text)
    {
        CTalkEntry e;
        e.m_text = text.c_str();
        o.Set(ref, e);
    }
    static std::string FetchText(CTalkOverride& o, DWORD ref)
    {
        CTalkEntry e;
        if (!o.Fetch(ref, e))
            return "<none>";
        return static_cast<LPCSTR>(e.m_text);
    }

    fixtures::TempFolder dir{true};
    dravektest::TestFrame frame;
};

TEST_F(TalkOverrideTest, CapacityFollowsTheEntryCount)
{
    struct Case {
        int entries;
        uint32_t capacity;
    };
    const Case cases[] = {{0, 150}, {99, 150}, {100, 150}, {101, 151}, {200, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        TalkOverrideWriter w;
        for (int i = 0; i < c.entries; ++i)
            w.AddRawEntry(static_cast<uint32_t>(i * 7), 0, "", 0, 0, 0);
        Write(w);
        CTalkOverride o;
        Open(o);
        ASSERT_TRUE(o.IsOpen());
        EXPECT_EQ(o.m_index.GetCapacity(), c.capacity);
        for (int i = 0; i < c.entries; ++i)
            ASSERT_NE(o.m_index.Find(static_cast<DWORD>(i * 7)), nullptr) << i;
        EXPECT_EQ(o.m_index.Find(1), nullptr);
    }
}

TEST_F(TalkOverrideTest, AnEmptyIndexFileIsAnEmptyOverrideThatSavesAndOpensAgain)
{
    dir.WriteFile("ovr.tlk", "");
    Write(TalkOverrideWriter()); // text file with an empty free list
    dir.WriteFile("ovr.tlk", "");
    {
        CTalkOverride o;
        Open(o);
        ASSERT_TRUE(o.IsOpen());
        EXPECT_EQ(o.m_index.GetCapacity(), 150u);
        SetText(o, 9, "kept");
        o.Save();
    }
    EXPECT_EQ(ReadBytes("ovr.tlk").substr(0, 4), "TLK ");
    CTalkOverride o;
    Open(o);
    EXPECT_EQ(FetchText(o, 9), "kept");
}

TEST_F(TalkOverrideTest, MissingFilesLeaveEveryOperationInert)
{
    CTalkOverride o;
    Open(o);
    EXPECT_FALSE(o.IsOpen());
    SetText(o, 1, "nothing");
    EXPECT_EQ(FetchText(o, 1), "<none>");
    o.Delete(1);
    o.Save();
    EXPECT_FALSE(std::ifstream(dir / "ovr.tlk").good());
    EXPECT_FALSE(std::ifstream(dir / "ovr.txt").good());

    // An index without its text file: open, but still inert.
    Write(TalkOverrideWriter().SetHeaderCount(0));
    std::remove((dir / "ovr.txt").c_str());
    CTalkOverride half;
    Open(half);
    EXPECT_EQ(half.m_index.m_open, 1);
    EXPECT_EQ(half.m_textOpen, 0);
    SetText(half, 1, "nothing");
    EXPECT_EQ(FetchText(half, 1), "<none>");
}

TEST_F(TalkOverrideTest, SetFetchAndReplaceKeepTextAndSound)
{
    CTalkOverride o;
    Create(o);
    ASSERT_TRUE(o.IsOpen());
    EXPECT_EQ(o.m_index.GetCapacity(), 150u);
    EXPECT_EQ(Le32("ovr.txt", 0), kNoBlock);

    CTalkEntry in;
    in.m_text = "Replacement line  \n";
    in.m_sound.SetResRef(CResourceName("VOICE07"));
    in.m_sound.m_pitchVariance = 6;
    in.m_sound.m_volumeVariance = 2;
    o.Set(0x00000010u, in);

    CTalkEntry out;
    ASSERT_TRUE(o.Fetch(0x10, out));
    EXPECT_STREQ(out.m_text, "Replacement line"); // trailing white space goes
    EXPECT_STREQ(out.m_sound.GetResRef().GetString(), "VOICE07");
    EXPECT_EQ(out.m_sound.m_pitchVariance, 6);
    EXPECT_EQ(out.m_sound.m_volumeVariance, 2);
    EXPECT_FALSE(o.Fetch(0x11, out));

    // A second Set replaces the first; an entry without text leaves the
    // caller's text as it was and clears the sound.
    CTalkEntry silent;
    o.Set(0x10, silent);
    CTalkEntry again;
    again.m_text = "caller's";
    again.m_sound.SetResRef(CResourceName("OLD"));
    ASSERT_TRUE(o.Fetch(0x10, again));
    EXPECT_STREQ(again.m_text, "caller's");
    EXPECT_TRUE(again.m_sound.GetResRef().IsEmpty());
    EXPECT_EQ(again.m_sound.m_pitchVariance, 0);

    // SetRaw copies the record as given and writes the text.
    CTalkOverrideRecord raw;
    raw.SetStrRef(0x20);
    raw.SetFlags(CTalkOverrideRecord::FlagText);
    CTalkEntry text;
    text.m_text = "raw text";
    o.SetRaw(0x20, raw.m_bytes, text);
    EXPECT_EQ(FetchText(o, 0x20), "raw text");
}

// The files an override writes are byte for byte those of the fixture writer,
// which lays the second variation setting at offset 16 and the frequency
// variation at offset 20 of an entry; a file of the writer reads back with
// each value in its own field.
TEST_F(TalkOverrideTest, SoundValuesLieAtTheirOwnOffsetsOnDisc)
{
    {
        CTalkOverride o;
        Create(o);
        CTalkEntry in;
        in.m_text = "Spoken line";
        in.m_sound.SetResRef(CResourceName("VOICE07"));
        in.m_sound.m_volumeVariance = 3;
        in.m_sound.m_pitchVariance = 11;
        o.Set(0x42, in);
        o.Save();
    }
    TalkOverrideWriter expected;
    expected.AddEntry(0x42, "Spoken line", "VOICE07", /*value1=*/3, /*value2=*/11);
    EXPECT_EQ(ReadBytes("ovr.tlk"), expected.IndexBytes());
    EXPECT_EQ(ReadBytes("ovr.txt"), expected.TextBytes());

    TalkOverrideWriter w;
    w.AddEntry(0x43, "Other line", "VOICE07", /*value1=*/7, /*value2=*/2);
    Write(w);
    CTalkOverride o;
    Open(o);
    CTalkEntry out;
    ASSERT_TRUE(o.Fetch(0x43, out));
    EXPECT_STREQ(out.m_text, "Other line");
    EXPECT_STREQ(out.m_sound.GetResRef().GetString(), "VOICE07");
    EXPECT_EQ(out.m_sound.m_volumeVariance, 7);
    EXPECT_EQ(out.m_sound.m_pitchVariance, 2);
}

TEST_F(TalkOverrideTest, DeletingAndSavingLowersTheEntryCount)
{
    TalkOverrideWriter w;
    w.AddEntry(1, "one");
    w.AddEntry(2, "two");
    w.AddEntry(151, "collides with one");
    Write(w);
    {
        CTalkOverride o;
        Open(o);
        EXPECT_EQ(FetchText(o, 151), "collides with one");
        o.Delete(1);
        o.Delete(77); // not there: nothing happens
        EXPECT_EQ(FetchText(o, 1), "<none>");
        EXPECT_EQ(FetchText(o, 151), "collides with one"); // found past the deleted slot
        o.Save();
    }
    EXPECT_EQ(Le32("ovr.tlk", 12), 2u);
    EXPECT_EQ(ReadBytes("ovr.tlk").size(), 20u + 2u * 28u);
    CTalkOverride o;
    Open(o);
    EXPECT_EQ(FetchText(o, 1), "<none>");
    EXPECT_EQ(FetchText(o, 2), "two");
    EXPECT_EQ(FetchText(o, 151), "collides with one");
}

// A text of n characters takes n / 512 + 1 blocks and reads back whole.
TEST_F(TalkOverrideTest, TextsTakeOneBlockPer512CharactersPlusOne)
{
    struct Case {
        size_t length;
        uint32_t blocks;
    };
    const Case cases[] = {{0 + 1, 1}, {511, 1}, {512, 2}, {1000, 2}, {1024, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CTalkOverride o;
        Create(o);
        std::string text;
        for (size_t i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        SetText(o, 5, text);
        EXPECT_EQ(ReadBytes("ovr.txt").size(), 4u + c.blocks * kBlock);
        EXPECT_EQ(FetchText(o, 5), text);
        // The chain: first block's previous is -1, the last's next is -1.
        const uint32_t last = TalkOverrideWriter::BlockPosition(c.blocks - 1);
        EXPECT_EQ(Le32("ovr.txt", 4 + 4), kNoBlock);
        EXPECT_EQ(Le32("ovr.txt", last + 520), kNoBlock);
        if (c.blocks > 1) {
            EXPECT_EQ(Le32("ovr.txt", last + 4), TalkOverrideWriter::BlockPosition(c.blocks - 2));
        }
    }
}

TEST_F(TalkOverrideTest, FreedBlocksAreReusedBeforeTheFileGrows)
{
    CTalkOverride o;
    Create(o);
    SetText(o, 1, std::string(600, 'a'));  // blocks 0 and 1
    SetText(o, 2, "second");               // block 2
    const size_t length = ReadBytes("ovr.txt").size();
    ASSERT_EQ(length, 4u + 3u * kBlock);

    o.Delete(1);
    EXPECT_EQ(Le32("ovr.txt", 0), TalkOverrideWriter::BlockPosition(0));
    // The freed text is cleared.
    EXPECT_EQ(ReadBytes("ovr.txt")[4 + 8], '\0');

    SetText(o, 3, "third"); // takes block 0; block 1 heads the free list
    EXPECT_EQ(ReadBytes("ovr.txt").size(), length);
    EXPECT_EQ(o.m_index.Find(3)->GetTextPosition(), TalkOverrideWriter::BlockPosition(0));
    EXPECT_EQ(Le32("ovr.txt", 0), TalkOverrideWriter::BlockPosition(1));

    SetText(o, 4, std::string(700, 'd')); // block 1, then one block appended
    EXPECT_EQ(ReadBytes("ovr.txt").size(), length + kBlock);
    EXPECT_EQ(Le32("ovr.txt", 0), kNoBlock);
    EXPECT_EQ(FetchText(o, 2), "second");
    EXPECT_EQ(FetchText(o, 3), "third");
    EXPECT_EQ(FetchText(o, 4), std::string(700, 'd'));
}

// A chain that leads back into itself stops once the file's blocks have been
// seen, for reading, freeing and reusing.
TEST_F(TalkOverrideTest, ALoopingChainStops)
{
    TalkOverrideWriter w;
    const uint32_t b0 = TalkOverrideWriter::BlockPosition(0);
    const uint32_t b1 = TalkOverrideWriter::BlockPosition(1);
    w.AddBlock(kNoBlock, "ping ", b1);
    w.AddBlock(b0, "pong", b0);
    w.AddRawEntry(7, TalkOverrideWriter::HasText, "", 0, 0, b0);
    Write(w);

    CTalkOverride o;
    Open(o);
    EXPECT_EQ(FetchText(o, 7), "ping pong");
    o.Delete(7);
    // Both blocks are free now; a text of three blocks uses them and appends.
    SetText(o, 8, std::string(1100, 'z'));
    EXPECT_EQ(ReadBytes("ovr.txt").size(), 4u + 3u * kBlock);
    EXPECT_EQ(FetchText(o, 8), std::string(1100, 'z'));
}

TEST_F(TalkOverrideTest, AFreeListThatLoopsIsNotUsedTwice)
{
    TalkOverrideWriter w;
    const uint32_t b0 = TalkOverrideWriter::BlockPosition(0);
    w.AddBlock(kNoBlock, "", b0); // a free block naming itself
    w.SetFreeHead(b0);
    w.SetHeaderCount(0);
    Write(w);

    CTalkOverride o;
    Open(o);
    SetText(o, 1, std::string(600, 'q'));
    EXPECT_EQ(ReadBytes("ovr.txt").size(), 4u + 2u * kBlock);
    EXPECT_EQ(Le32("ovr.txt", 0), kNoBlock);
    EXPECT_EQ(FetchText(o, 1), std::string(600, 'q'));
}

// Adding far more entries than the table was made for: every entry stays
// findable, replacing and deleting still hit the right one, and the saved
// index holds each live entry once.
TEST_F(TalkOverrideTest, ManyEntriesGrowTheTableWithTheSameAnswers)
{
    const DWORD kCount = 2000;
    {
        CTalkOverride o;
        Create(o);
        for (DWORD i = 0; i < kCount; ++i)
            SetText(o, i * 150 + (i % 3), "t" + std::to_string(i)); // many share a home slot
        for (DWORD i = 0; i < kCount; i += 2)
            o.Delete(i * 150 + (i % 3));
        SetText(o, 1 * 150 + 1, "replaced");
        EXPECT_GT(o.m_index.GetCapacity(), kCount / 2);
        for (DWORD i = 0; i < kCount; ++i) {
            const std::string want = i % 2 == 0 ? "<none>" : (i == 1 ? "replaced" : "t" + std::to_string(i));
            ASSERT_EQ(FetchText(o, i * 150 + (i % 3)), want) << i;
        }
        o.Save();
    }
    EXPECT_EQ(Le32("ovr.tlk", 12), kCount / 2);
    CTalkOverride o;
    Open(o);
    EXPECT_EQ(o.m_index.GetCapacity(), kCount / 2 * 150 / 100);
    EXPECT_EQ(FetchText(o, 151), "replaced");
    EXPECT_EQ(FetchText(o, 3 * 150), "t3");
    EXPECT_EQ(FetchText(o, 4 * 150 + 1), "<none>");
}

using TalkOverrideDeathTest = TalkOverrideTest;

TEST_F(TalkOverrideDeathTest, ACorruptIndexIsAnAssertionFailure)
{
    struct Case {
        const char* name;
        TalkOverrideWriter writer;
        const char* message;
    };
    TalkOverrideWriter shortIndex;
    shortIndex.AddEntry(1, "a");
    shortIndex.SetHeaderCount(3);
    TalkOverrideWriter wrongSignature;
    wrongSignature.SetSignature("KEY ");
    TalkOverrideWriter hugeCount; // the table must not be sized for this count
    hugeCount.AddEntry(1, "a");
    hugeCount.SetHeaderCount(0xFFFFFFFFu);
    const Case cases[] = {
        {"entries missing", shortIndex, "Corrupt Override file"},
        {"count far beyond the file", hugeCount, "Corrupt Override file"},
        {"wrong signature", wrongSignature, "An Assertion failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.writer);
        EXPECT_EXIT(
            {
                CTalkOverride o;
                Open(o);
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), c.message);
    }
    // A header cut short.
    dir.WriteFile("ovr.tlk", "TLK \x01");
    EXPECT_EXIT(
        {
            CTalkOverride o;
            Open(o);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "An Assertion failed");
}

TEST_F(TalkOverrideDeathTest, CreatingWhereNoFileCanBeMadeIsAnAssertionFailure)
{
    EXPECT_EXIT(
        {
            CTalkOverride o;
            o.Create(".\\no such folder\\ovr.tlk", ".\\no such folder\\ovr.txt");
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "An Assertion failed");
}

} // namespace
