// Where an archive's file is found (hard disc, cache folder, disc drives),
// the disc test and the disc prompt's wait, loose-file sizes and reads, and
// writing a file into a folder that does not exist yet.
#include "dravek/resource/ArchiveTestFrame.h"

#include "fixtures/TileSetWriter.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

namespace {

using archivetest::ArchiveFrameTest;
using fixtures::KeyFileWriter;

std::string CurrentFolder()
{
    char buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    return std::string(buffer, n);
}

class DimmFileTest : public ArchiveFrameTest {
protected:
    std::string Win(const std::string& relative) { return fixtures::WindowsPathOf(m_dir / relative); }
};

// Each archive of one key file shows one way of finding its file.
TEST_F(DimmFileTest, ResolvesArchivesByLocation)
{
    AddAlias("cd1", "cd1");
    AddAlias("cd3", "cd3");
    AddAlias("cd2", "absent", /*create=*/false);
    m_dir.WriteFile("hd/data/onhd.bif", "x");
    m_dir.WriteFile("hd/cache/data/cached.bif", "x");
    m_dir.WriteFile("cd1/data/both.bif", "x");
    m_dir.WriteFile("cd3/data/both.bif", "x");
    m_dir.WriteFile("cd3/data/three.bif", "x");
    m_dir.WriteFile("hd/rooted.bif", "x");

    KeyFileWriter key;
    key.AddArchive("data\\onhd.bif", 1, KeyFileWriter::OnHardDisc);                                   // 0
    key.AddArchive("data\\cached.bif", 1, KeyFileWriter::OnHardDisc | KeyFileWriter::InDiscCache);   // 1
    key.AddArchive("data\\both.bif", 1, KeyFileWriter::OnDisc(1) | KeyFileWriter::OnDisc(3));        // 2
    key.AddArchive("data\\three.bif", 1, KeyFileWriter::OnDisc(2) | KeyFileWriter::OnDisc(3));       // 3
    key.AddArchive("data\\nodisc.bif", 1, KeyFileWriter::OnHardDisc | KeyFileWriter::InDiscCache);   // 4
    key.AddArchive("\\rooted.bif", 1, KeyFileWriter::OnHardDisc);                                     // 5
    key.AddArchive("..\\outside.bif", 1, KeyFileWriter::OnHardDisc);                                  // 6
    key.AddResource("X", 1, 0);
    LoadKeyFile(key);

    struct Case {
        uint32_t archive;
        BOOL result;
        std::string path;
        uint16_t location;
    };
    const Case cases[] = {
        {0, TRUE, "hd0:\\data\\onhd.bif", 0x0001},
        {1, TRUE, Win("hd/cache") + "\\data\\cached.bif", 0x0200},
        {2, TRUE, "cd1:\\data\\both.bif", 0x0004},
        {3, TRUE, "cd3:\\data\\three.bif", 0x0010},
        // On no disc and in no folder: refused at once, no prompt.
        {4, FALSE, "", 0},
        {5, TRUE, "hd0:\\rooted.bif", 0x0001},
        {6, FALSE, "", 0},
        {7, FALSE, "", 0},
    };
    for (const Case& c : cases) {
        CString path;
        uint16_t location = 0xFFFF;
        EXPECT_EQ(Dimm().ResolveArchivePath(c.archive, path, location), c.result) << "archive " << c.archive;
        if (c.result) {
            EXPECT_STREQ((LPCSTR)path, c.path.c_str()) << "archive " << c.archive;
        }
        EXPECT_EQ(location, c.location) << "archive " << c.archive;
    }
    EXPECT_TRUE(dravektest::Only(m_frame.m_log, {"DrawDiscPrompt"}).empty());
    EXPECT_EQ(Dimm().m_discPromptShowing.load(), 0);

    // Drives 1 and 3 were found ready, drive 2 (a missing folder) not.
    EXPECT_EQ(Dimm().m_discReadyMask & 0x001F, 0x0001 | 0x0004 | 0x0010);
}

TEST_F(DimmFileTest, CheckDiscsTestsEveryNamedDriveByPath)
{
    AddAlias("cd1", "cd1");
    AddAlias("cd4", "gone", /*create=*/false);
    const std::string before = CurrentFolder();
    Dimm().m_discReadyMask = 0x0001 | CDimm::GetDiscBit(4) | CDimm::GetDiscBit(5);

    EXPECT_TRUE(Dimm().CheckDiscs(static_cast<uint16_t>(0x01FE)));
    // cd1 ready; cd4's folder missing, cd5 has no alias: both cleared.
    EXPECT_EQ(Dimm().m_discReadyMask, 0x0001 | CDimm::GetDiscBit(1));
    EXPECT_EQ(CurrentFolder(), before);

    struct Case {
        int n;
        uint16_t bit;
    };
    for (const Case& c : {Case{0, 0x0002}, Case{7, 0x0100}, Case{-1, 0}, Case{8, 0}})
        EXPECT_EQ(CDimm::GetDiscBit(c.n), c.bit) << c.n;
}

TEST_F(DimmFileTest, DiscWaitRefusesFlagsNamingNoDisc)
{
    EXPECT_EQ(Dimm().WaitForDisc(0x0001 | 0x0200, CString("data\\a.bif")), 0);
    EXPECT_EQ(Dimm().WaitForDisc(0, CString("data\\a.bif")), 0);
    EXPECT_EQ(Dimm().WaitForDisc(KeyFileWriter::OnDisc(1), CString("..\\a.bif")), 0);
    EXPECT_TRUE(m_frame.m_log.empty());
    EXPECT_EQ(Dimm().m_discPromptShowing.load(), 0);
}

// On the main thread the wait draws the prompt itself (no run loop would
// draw it) and ends as soon as the drive holds the file.
TEST_F(DimmFileTest, DiscWaitOnTheMainThreadDrawsThePromptItself)
{
    AddAlias("cd2", "cd2");
    m_dir.WriteFile("cd2/data/a.bif", "x");
    uint16_t bit = Dimm().WaitForDisc(KeyFileWriter::OnDisc(2) | KeyFileWriter::OnDisc(5), CString("data\\a.bif"));
    EXPECT_EQ(bit, CDimm::GetDiscBit(2));

    const std::string root = fixtures::WindowsPathOf(m_dir.Path()).substr(0, 2);
    dravektest::CallLog expected = {
        "DrawDiscPrompt(1,0,0,,0,0,1)",
        "DrawDiscPrompt(1,1,2," + root + ",0,0,1)",
        "DrawDiscPrompt(0,0,0,,0,0,0)",
    };
    EXPECT_EQ(m_frame.m_log, expected);
    EXPECT_EQ(Dimm().m_discPromptShowing.load(), 0);
    EXPECT_EQ(Dimm().m_driveIndex, 0);
    EXPECT_TRUE(Dimm().m_driveRoot.IsEmpty());
    EXPECT_EQ(m_frame.m_frameDue.load(), 0) << "the main thread marks no frame for itself";
}

// Off the main thread the wait marks frames due for the main thread's draw
// step and draws nothing itself.
TEST_F(DimmFileTest, DiscWaitOffTheMainThreadLeavesTheDrawingToTheMainThread)
{
    AddAlias("cd2", "cd2");
    std::atomic<uint16_t> bit{0xFFFF};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        bit.store(Dimm().WaitForDisc(KeyFileWriter::OnDisc(2), CString("data\\late.bif")));
        done.store(true);
    });
    // The test plays the run loop: it takes every frame marked due.
    int framesSeen = 0;
    while (!done.load()) {
        if (m_frame.m_frameDue.exchange(0) == 1) {
            EXPECT_EQ(Dimm().m_discPromptShowing.load(), 1);
            if (++framesSeen == 2)
                m_dir.WriteFile("cd2/data/late.bif", "x");
        }
        Sleep(5);
    }
    waiter.join();
    EXPECT_EQ(bit.load(), CDimm::GetDiscBit(2));
    EXPECT_GE(framesSeen, 2);
    dravektest::CallLog expected = {"DrawDiscPrompt(1,0,0,,0,0,1)", "DrawDiscPrompt(0,0,0,,0,0,0)"};
    EXPECT_EQ(m_frame.m_log, expected);
    EXPECT_EQ(Dimm().m_discPromptShowing.load(), 0);
}

// A frame that stays due (no run loop takes it) delays the prompt for a
// while but never holds the wait for ever.
TEST_F(DimmFileTest, DiscWaitDoesNotHangOnAFrameNobodyDraws)
{
    AddAlias("cd2", "cd2");
    m_dir.WriteFile("cd2/data/a.bif", "x");
    m_frame.m_frameDue.store(1);
    std::atomic<uint16_t> bit{0xFFFF};
    std::thread waiter([&] { bit.store(Dimm().WaitForDisc(KeyFileWriter::OnDisc(2), CString("data\\a.bif"))); });
    waiter.join();
    EXPECT_EQ(bit.load(), CDimm::GetDiscBit(2));
    EXPECT_EQ(Dimm().m_discPromptShowing.load(), 0);
}

// Closing the window while the prompt shows ends the program.
TEST_F(DimmFileTest, DiscWaitCancelledEndsTheProcess)
{
    AddAlias("cd1", "cd1");
    EXPECT_EXIT(
        {
            Dimm().m_promptCancel.store(1);
            Dimm().WaitForDisc(KeyFileWriter::OnDisc(1), CString("data\\missing.bif"));
        },
        ::testing::ExitedWithCode(3), "");
}

// A tile-set object outside the key table: its name and type are its own.
class TileObject : public CResource {
public:
    explicit TileObject(uint32_t locator) : CResource(locator) {}
    int32_t GetTileSize() override { return 5120; }
    int32_t GetFileHeaderSize() override { return 24; }
    CResourceName GetResourceName() override { return CResourceName("TILES"); }
    uint16_t GetType() override { return 1003; }
};

// A loose file of an indexed folder read through its key entry.
class LooseObject : public CResource {
public:
    explicit LooseObject(uint32_t locator) : CResource(locator) {}
};

class LooseFileTest : public DimmFileTest {
protected:
    void SetUp() override
    {
        DimmFileTest::SetUp();
        ASSERT_TRUE(Dimm().AddIndexedFolder(CString(".\\override\\"), FALSE));
        fixtures::TileSetWriter tiles;
        tiles.AddPatternTiles(7);
        ASSERT_TRUE(tiles.WriteTo(m_dir / "override/tiles.tis"));
        m_tileBytes = tiles.Bytes();
        m_dir.WriteFile("override/SPWI101.WAV", "spell data of 27 bytes here");
        LoadKeyFile(KeyFileWriter().AddResource("SPWI101", 4, KeyFileWriter::FolderLocator(0)));
    }

    // Lends a buffer of n bytes to the object (taken back before it goes).
    void Lend(CResource& r, std::vector<uint8_t>& buffer, uint32_t n)
    {
        buffer.assign(n + 8, 0xEE);
        r.m_pData = buffer.data();
        r.m_size = n;
    }
    void TakeBack(CResource& r)
    {
        r.m_pData = nullptr;
        r.m_pKeyEntry = nullptr;
    }

    std::string m_tileBytes;
};

TEST_F(LooseFileTest, TileIsReadAfterTheHeaderAtItsPlace)
{
    TileObject tile(KeyFileWriter::FolderLocator(0) | 5);
    EXPECT_EQ(Dimm().GetLooseFileSize(&tile), 5120u);
    std::vector<uint8_t> buffer;
    Lend(tile, buffer, 5120);
    EXPECT_EQ(Dimm().ReadLooseFile(&tile, 5120, 0), 5120u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5120), m_tileBytes.substr(24 + 5 * 5120, 5120));
    EXPECT_EQ(buffer[5120], 0xEE);

    // The second half at its own offset.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(Dimm().ReadLooseFile(&tile, 2560, 2560), 2560u);
    EXPECT_EQ(buffer[2559], 0xEE);
    EXPECT_EQ(std::string(buffer.begin() + 2560, buffer.begin() + 5120),
              m_tileBytes.substr(24 + 5 * 5120 + 2560, 2560));
    TakeBack(tile);

    // The tile count is the header's field at byte 8.
    EXPECT_EQ(Dimm().GetTileCount(KeyFileWriter::FolderLocator(0), CResourceName("TILES"), 1003), 7u);
    EXPECT_EQ(Dimm().GetTileCount(KeyFileWriter::FolderLocator(0), CResourceName(), 1003), 0u);
    EXPECT_EQ(Dimm().GetTileCount(KeyFileWriter::FolderLocator(0), CResourceName("NONE"), 1003), 0u);
}

TEST_F(LooseFileTest, WholeFileSizeAndReadsStayInsideTheBuffer)
{
    LooseObject spell(KeyFileWriter::FolderLocator(0));
    EXPECT_EQ(Dimm().GetLooseFileSize(&spell), 0u) << "no key entry";
    spell.m_pKeyEntry = Dimm().m_keyTable.FindEntry(CResourceName("SPWI101"), 4);
    ASSERT_NE(spell.m_pKeyEntry, nullptr);
    EXPECT_EQ(Dimm().GetLooseFileSize(&spell), 27u);

    std::vector<uint8_t> buffer;
    EXPECT_EQ(Dimm().ReadLooseFile(&spell, 27, 0), 0u) << "no data buffer";
    Lend(spell, buffer, 27);
    EXPECT_EQ(Dimm().ReadLooseFile(&spell, 1000, 0), 27u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 27), "spell data of 27 bytes here");
    // A count beyond the buffer is cut to it; an offset at its end reads nothing.
    Lend(spell, buffer, 10);
    EXPECT_EQ(Dimm().ReadLooseFile(&spell, 1000, 4), 6u);
    EXPECT_EQ(buffer[10], 0xEE);
    EXPECT_EQ(Dimm().ReadLooseFile(&spell, 5, 10), 0u);

    // A loose file that is gone reads as size 0 and 0 bytes.
    std::remove((m_dir / "override/SPWI101.WAV").c_str());
    EXPECT_EQ(Dimm().GetLooseFileSize(&spell), 0u);
    EXPECT_EQ(Dimm().ReadLooseFile(&spell, 5, 0), 0u);
    TakeBack(spell);
}

TEST_F(DimmFileTest, WritingIntoAMissingFolderCreatesIt)
{
    const std::string before = CurrentFolder();
    EXPECT_TRUE(Dimm().WriteFileToFolder(CString(".\\characters\\"), CString("HERO.CHR"), "abc", 3));
    EXPECT_EQ(archivetest::ReadAll(m_dir / "characters/HERO.CHR"), "abc");
    // An existing file is replaced.
    EXPECT_TRUE(Dimm().WriteFileToFolder(CString(".\\characters\\"), CString("HERO.CHR"), "x", 1));
    EXPECT_EQ(archivetest::ReadAll(m_dir / "characters/HERO.CHR"), "x");
    // Several missing levels under an alias.
    EXPECT_TRUE(Dimm().WriteFileToFolder(CString("hd0:\\save\\000-Quick\\"), CString("EMPTY.GAM"), "", 0));
    EXPECT_EQ(archivetest::ReadAll(m_dir / "hd/save/000-Quick/EMPTY.GAM"), "");
    EXPECT_EQ(CurrentFolder(), before);

    CString resolved;
    EXPECT_TRUE(Dimm().CreateFolderPath(CString("hd0:\\a\\b\\c.txt"), resolved));
    EXPECT_STREQ((LPCSTR)resolved, (Win("hd") + "\\a\\b\\c.txt").c_str());

    struct Case {
        const char* folder;
        const char* name;
    };
    const Case refused[] = {
        {".\\characters\\", "..\\HERO.CHR"},
        {".\\characters\\", "C:HERO.CHR"},
        {".\\characters\\", ".."},
        {".\\characters\\..\\..\\", "HERO.CHR"},
        {".\\characters\\", ""},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(Dimm().WriteFileToFolder(CString(c.folder), CString(c.name), "abc", 3))
            << c.folder << c.name;
    EXPECT_FALSE(Dimm().CreateFolderPath(CString(".\\x\\..\\..\\y.txt"), resolved));
}

} // namespace
