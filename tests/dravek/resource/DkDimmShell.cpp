// The resource manager's construction, budget and key-file header check, and
// the progress status; key files are built with the fixture writer.

#include "resource/DkDimm.h"
#include "util/ByteOrder.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using fixtures::KeyFileWriter;

// Puts four bytes together starting at offset at, lowest byte first. Nothing here checks the
// range, so the caller must know that at + 4 does not pass the end of b.
uint32_t Le32(const std::string& b, size_t at)
{
    return platform::ReadLE32(b.data() + at);
}

uint16_t Le16(const std::string& b, size_t at)
{
    return platform::ReadLE16(b.data() + at);
}

// The writer's bytes follow the key file layout field by field, so that the
// header checks below test the reader and not a matching mistake.
TEST(KeyFileWriter, WritesTheLayoutFieldByField)
{
    KeyFileWriter w;
    w.AddArchive("data\\a.bif", 1000, KeyFileWriter::OnHardDisc | KeyFileWriter::InDiscCache);
    w.AddResource("abcdefghij", 1010, KeyFileWriter::ArchiveLocator(0, 5));
    w.AddResource("X", 4, KeyFileWriter::FolderLocator(0));
    std::string b = w.Bytes();

    // The header takes 24 bytes: eight of text, then 32-bit words at 8, 12, 16 and 20. ASSERT ends
    // the test on a shorter string, before Le32 could read past its end.
    ASSERT_GE(b.size(), 24u);
    EXPECT_EQ(b.substr(0, 8), "KEY V1  ");
    EXPECT_EQ(Le32(b, 8), 1u);
    EXPECT_EQ(Le32(b, 12), 2u);
    uint32_t archives = Le32(b, 16);
    uint32_t resources = Le32(b, 20);
    EXPECT_EQ(archives, 24u);
    // Archive entry: length, name offset, name length, flags; the name is
    // NUL-terminated before the resource table.
    EXPECT_EQ(Le32(b, archives), 1000u);
    uint32_t nameOffset = Le32(b, archives + 4);
    EXPECT_EQ(std::string(b.c_str() + nameOffset), "data\\a.bif");
    EXPECT_EQ(Le16(b, archives + 10), 0x0201);
    // The name has 10 characters and its NUL makes 11, so the resource table follows directly,
    // without padding.
    EXPECT_EQ(resources, nameOffset + 11u);
    // Resource entries: 8-byte name (cut to eight), type, locator.
    ASSERT_EQ(b.size(), resources + 2u * 14u);
    EXPECT_EQ(b.substr(resources, 8), "abcdefgh");
    EXPECT_EQ(Le16(b, resources + 8), 1010);
    EXPECT_EQ(Le32(b, resources + 10), 5u);
    // The second entry starts 8 + 2 + 4 = 14 bytes after the first. The explicit length 8 keeps
    // the NUL padding in the expected string; built from the literal alone it would be just "X".
    EXPECT_EQ(b.substr(resources + 14, 8), std::string("X\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(Le32(b, resources + 24), 0xFFF00000u);
}

TEST(KeyFileWriter, LocatorsPackArchiveTileSetAndFile)
{
    // The file number fills the low 14 bits (0x3FFF), the tile set the next 6 (63), and the
    // archive index starts at bit 20.
    EXPECT_EQ(KeyFileWriter::ArchiveLocator(3, 0x3FFF, 63), 0x003FFFFFu | (3u << 20));
    // Folder locators count down from 0xFFF in the top 12 bits: folder 0 gives 0xFFF00000, and
    // folder 31 gives 0xFFF - 31 = 0xFE0, hence 0xFE000000.
    EXPECT_EQ(KeyFileWriter::FolderLocator(31), 0xFE000000u);
    EXPECT_EQ(KeyFileWriter::OnDisc(0), 0x0002);
}

struct KeyFileCase {
    const char* name;
    std::string bytes; // empty name below means: no file at all
    // Tells a missing file from an empty one, as bytes is "" for both; the loop writes a file only
    // when this is true.
    bool present;
    bool loads;
};

std::string Truncated(const std::string& s, size_t n) { return s.substr(0, n); }

TEST(CDimmKeyTable, HeaderCheckAcceptsOnlyAGoodHeader)
{
    KeyFileWriter good;
    good.AddArchive("data\\a.bif").AddResource("AREA01", 1010, 0);
    KeyFileWriter looseOnly; // no archives, resources all loose files
    looseOnly.AddResource("CURSORS", 1000, KeyFileWriter::FolderLocator(0));
    KeyFileWriter archivesOnly;
    archivesOnly.AddArchive("data\\a.bif");

    // The damaged headers come from copies of the good writer, so good itself stays unchanged. The
    // cut at 23 bytes is one short of a full header, and a count of 0 is refused only when both
    // counts are 0.
    const KeyFileCase cases[] = {
        {"good", good.Bytes(), true, true},
        {"loose resources only", looseOnly.Bytes(), true, true},
        {"archives only", archivesOnly.Bytes(), true, true},
        {"missing", "", false, false},
        {"empty file", "", true, false},
        {"header cut at 23 bytes", Truncated(good.Bytes(), 23), true, false},
        {"only the signature", "KEY ", true, false},
        {"wrong signature", KeyFileWriter(good).SetSignature("BIFF").Bytes(), true, false},
        {"lower-case signature", KeyFileWriter(good).SetSignature("key ").Bytes(), true, false},
        {"wrong version", KeyFileWriter(good).SetVersion("V1.1").Bytes(), true, false},
        {"both counts 0", KeyFileWriter().Bytes(), true, false},
        {"counts 0 with tables behind", KeyFileWriter(good).OverrideCounts(0, 0).Bytes(), true, false},
    };
    for (const KeyFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder, entered as the current one, and a new CDimm for each case keep an earlier
        // key file or loaded flag from deciding the result.
        fixtures::TempFolder dir(true);
        if (c.present)
            dir.WriteFile("Dravek.key", c.bytes);
        CDimm dimm;
        EXPECT_EQ(dimm.LoadKeyTable(".\\Dravek.key"), c.loads ? TRUE : FALSE);
        EXPECT_EQ(dimm.m_keyTable.m_loaded, c.loads ? 1 : 0);
    }
}

// The good file must load first: the flag is already 0 in a new CDimm, so without that step the
// last check would prove nothing.
TEST(CDimmKeyTable, FailedReloadClearsTheLoadedFlag)
{
    fixtures::TempFolder dir(true);
    KeyFileWriter good;
    // Locator 0 means file 0 of archive 0, yet this key file lists no archives; the load is still
    // expected to succeed.
    good.AddResource("AREA01", 1010, 0);
    dir.WriteFile("game.key", good.Bytes());
    dir.WriteFile("bad.key", "KEY V2  ");

    CDimm dimm;
    ASSERT_TRUE(dimm.LoadKeyTable(".\\game.key"));
    EXPECT_EQ(dimm.m_keyTable.m_resourceCount, 1u);
    EXPECT_FALSE(dimm.LoadKeyTable(".\\bad.key"));
    EXPECT_EQ(dimm.m_keyTable.m_loaded, 0);
}

TEST(CDimmKeyTable, WithoutAFrameTheEngineKeyFileNameIsUsed)
{
    fixtures::TempFolder dir(true);
    KeyFileWriter good;
    good.AddResource("AREA01", 1010, 0);
    dir.WriteFile("Dravek.key", good.Bytes());
    CDimm dimm;
    EXPECT_TRUE(dimm.LoadKeyTable());
}

TEST(CDimmBudget, ConstructionState)
{
    CDimm dimm;
    EXPECT_EQ(dimm.m_memoryBudget, 12000000);
    EXPECT_EQ(dimm.m_discReadyMask, 1);
    EXPECT_EQ(dimm.m_allocatedBytes, 0u);
    EXPECT_GT(dimm.m_physicalMemory, 0u);
    // The upper bound is the largest signed 32-bit value, so the figure stays positive when
    // budgets are worked out in signed arithmetic.
    EXPECT_LE(dimm.m_physicalMemory, 0x7FFFFFFFu);
    EXPECT_EQ(dimm.m_keyTable.m_loaded, 0);
    EXPECT_FALSE(dimm.ResumeServiceThread());
}

// The share is 16 MiB with TRUE and 8 MiB with FALSE: 67108864 - 16777216 = 50331648, and 67108864
// - 8388608 = 58720256.
TEST(CDimmBudget, PhysicalMemoryLessTheSystemsShare)
{
    const uint32_t mib = 1024u * 1024u;
    EXPECT_EQ(CDimm::ComputeMemoryBudget(64 * mib, TRUE), 50331648);
    EXPECT_EQ(CDimm::ComputeMemoryBudget(64 * mib, FALSE), 58720256);
    EXPECT_EQ(CDimm::ComputeMemoryBudget(0x7FFFFFFFu, TRUE), 0x7FFFFFFF - 16777216);
    // Less memory than the share: a negative budget, kept as a signed value.
    EXPECT_EQ(CDimm::ComputeMemoryBudget(8 * mib, TRUE), -8 * static_cast<int32_t>(mib));
    EXPECT_EQ(CDimm::ComputeMemoryBudget(8 * mib, FALSE), 0);
}

// With FALSE, level 0 starts at 23 MiB (24117248) and level 1 at 15 MiB (15728640). With TRUE both
// bounds are 8 MiB higher, at 31 and 23 MiB, so 24117248 bytes gives level 0 or 1 depending on the
// flag.
TEST(CDimmBudget, LowMemoryLevels)
{
    struct Case {
        uint32_t physical;
        BOOL nt;
        int level;
    };
    const Case cases[] = {
        {24117248, FALSE, 0}, {24117248, TRUE, 1}, {24117247, FALSE, 1}, {15728640, FALSE, 1},
        {15728639, FALSE, 2}, {15728639, TRUE, 2}, {32505856, TRUE, 0}, {32505855, TRUE, 1},
        {24117247, TRUE, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.physical << (c.nt ? " NT" : " 9x"));
        EXPECT_EQ(CDimm::ComputeLowMemoryLevel(c.physical, c.nt), c.level);
    }
}

// Memory counts as low once less than 1200000 bytes of the budget are left: 2000000 - 800000 is
// just enough, one more allocated byte is not. Using up the budget exactly no longer counts as
// under it.
TEST(CDimmBudget, MemoryLowWhenLessThanAPurgeIsFree)
{
    CDimm dimm;
    dimm.SetMemoryBudget(2000000);
    dimm.m_allocatedBytes = 800000;
    EXPECT_FALSE(dimm.IsMemoryLow());
    EXPECT_TRUE(dimm.IsUnderBudget());
    dimm.m_allocatedBytes = 800001;
    EXPECT_TRUE(dimm.IsMemoryLow());
    dimm.m_allocatedBytes = 2000000;
    EXPECT_FALSE(dimm.IsUnderBudget());
    // A negative budget is never under budget and always low.
    dimm.SetMemoryBudget(-5);
    dimm.m_allocatedBytes = 0;
    // The comparison has to be signed: as an unsigned 32-bit number -5 would be 4294967291, and 0
    // allocated bytes would seem under budget.
    EXPECT_FALSE(dimm.IsUnderBudget());
    EXPECT_TRUE(dimm.IsMemoryLow());
}

// Paths are compared without regard to case, and an index is the order of adding. The refused
// duplicate takes no slot, so override stays 0 and folder31 lands on 31, the last of 32.
TEST(CDimmFolders, DuplicatesAndTheThirtyThirdFolderAreRefused)
{
    CDimm dimm;
    EXPECT_TRUE(dimm.AddIndexedFolder(".\\override\\", FALSE));
    EXPECT_FALSE(dimm.AddIndexedFolder(".\\OVERRIDE\\", TRUE));
    EXPECT_EQ(dimm.GetIndexedFolderIndex(".\\Override\\"), 0);
    for (int i = 1; i < CDimm::MaxIndexedFolders; ++i)
        EXPECT_TRUE(dimm.AddIndexedFolder(CString(".\\folder") + CString(std::to_string(i).c_str()) + "\\", FALSE));
    EXPECT_FALSE(dimm.AddIndexedFolder(".\\one-too-many\\", FALSE));
    EXPECT_EQ(dimm.m_indexedFolders.GetCount(), CDimm::MaxIndexedFolders);
    EXPECT_EQ(dimm.GetIndexedFolderIndex(".\\folder31\\"), 31);
    EXPECT_EQ(dimm.GetIndexedFolderIndex(".\\one-too-many\\"), CDimm::NoFolder);
}

TEST(CProgressStatus, ResetKeepsTheFirstTwoWordsAndSetsTheLastTo255)
{
    CProgressStatus status;
    EXPECT_EQ(status.m_value4, 255u);
    status.m_value1 = 7;
    status.m_value2 = 8;
    status.m_progress = 50;
    status.m_total = 100;
    // Every field gets a value that differs from its reset state, so the checks after Reset can't
    // pass on values left from construction.
    status.m_byte1 = status.m_byte2 = status.m_waitByte = status.m_byte3 = status.m_showing = 1;
    status.m_value3 = 9;
    status.m_value4 = 3;
    for (int i = 0; i < CProgressStatus::PlayerSlots; ++i) {
        status.m_playerProgress[i] = status.m_playerTotal[i] = status.m_playerValue[i] = 1;
        status.m_playerState[i] = 1;
    }
    status.Reset();
    EXPECT_EQ(status.m_value1, 7u);
    EXPECT_EQ(status.m_value2, 8u);
    EXPECT_EQ(status.m_progress, 0u);
    EXPECT_EQ(status.m_total, 0u);
    // An OR is 0 only if each operand is 0, so one check covers all five bytes; the player arrays
    // below use the same approach.
    EXPECT_EQ(status.m_byte1 | status.m_byte2 | status.m_waitByte | status.m_byte3 | status.m_showing, 0);
    EXPECT_EQ(status.m_value3, 0u);
    EXPECT_EQ(status.m_value4, 255u);
    for (int i = 0; i < CProgressStatus::PlayerSlots; ++i) {
        EXPECT_EQ(status.m_playerProgress[i] | status.m_playerTotal[i] | status.m_playerValue[i], 0u);
        EXPECT_EQ(status.m_playerState[i], 0);
    }
}

} // namespace
