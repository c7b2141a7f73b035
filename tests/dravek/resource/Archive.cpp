// Archive files: opening on the first hold and closing on the last, reading
// files and tiles (cut to the entry), sizes and tile counts, refusal of
// foreign or inconsistent archives, cache holds, and the base name.
#include "dravek/resource/ArchiveTestFrame.h"

#include "util/ByteOrder.h"
#include "backend/TestHooks.h"
#include "win32/Threads.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using archivetest::ArchiveFrameTest;
using fixtures::ArchiveWriter;
using fixtures::KeyFileWriter;

// These tests write small archives and key files into a temporary folder, load them through the
// manager and drive a CResourceArchive by hand. An archive opens on its first hold and closes on
// its last release, so reads, sizes and tile counts are asked for between AddHold and ReleaseHold,
// and a closed archive answers 0. The later tests add the disc cache, whose busy flag makes a new
// hold wait and whose own hold count is separate from the open count. Expected bytes and offsets
// come from the same ArchiveWriter that wrote the archive.
std::string Sixty()
{
    std::string s;
    // The letters repeat every 26, so a slice shows where it was taken from: 60 is 26 + 26 + 8,
    // the last letter is H, and the ten bytes from offset 50 are YZABCDEFGH.
    for (int i = 0; i < 60; ++i)
        s.push_back(static_cast<char>('A' + i % 26));
    return s;
}

// Adds a ready-made archive to the frame. GoogleTest builds a new fixture for each test, so
// entries added to the writer do not carry over to the next one.
class ArchiveTest : public ArchiveFrameTest {
protected:
    // Archive 0, "data\ar0100.bif" on the hard disc: file 0 of 60 bytes,
    // file 1 of 0 bytes, file 2 of 7 bytes, and tile set 1 of four tiles of
    // 5120 bytes.
    void WriteStandardArchive()
    {
        m_writer.AddFile(Sixty(), 1010).AddFile("", 1).AddFile("1234567", 4).AddPatternTileSet(5120, 4);
        // A failed ASSERT in a helper returns from the helper only, and the calling test goes on.
        // Callers that depend on the archive still need checks of their own.
        ASSERT_TRUE(m_writer.WriteTo(m_dir / "hd/data/ar0100.bif"));
        KeyFileWriter key;
        key.AddArchive("data\\ar0100.bif", static_cast<uint32_t>(m_writer.Bytes().size()));
        // Only file 0 gets a resource name. The other entries are reached through their locators.
        key.AddResource("AR0100", 1010, KeyFileWriter::ArchiveLocator(0, 0));
        LoadKeyFile(key);
    }

    // Kept as a member so that tests can ask it for the written bytes and for the offsets of files
    // and tile sets.
    ArchiveWriter m_writer;
};

TEST_F(ArchiveTest, FirstHoldOpensAndLastReleaseCloses)
{
    WriteStandardArchive();
    CResourceArchive* pArchive = Archive(0);
    ASSERT_NE(pArchive, nullptr);
    EXPECT_FALSE(pArchive->m_open);

    pArchive->AddHold();
    pArchive->AddHold();
    EXPECT_TRUE(pArchive->m_open);
    EXPECT_EQ(pArchive->m_openCount, 2);
    EXPECT_EQ(pArchive->m_onDisc, 0);
    EXPECT_EQ(pArchive->GetFileCount(), 3u);
    EXPECT_EQ(pArchive->GetTileSetCount(), 1u);

    // With two holds the first release must leave the archive open; only the count reaching 0
    // closes it and drops the header.
    pArchive->ReleaseHold();
    EXPECT_TRUE(pArchive->m_open);
    pArchive->ReleaseHold();
    EXPECT_FALSE(pArchive->m_open);
    EXPECT_EQ(pArchive->m_openCount, 0);
    EXPECT_EQ(pArchive->m_pHeader, nullptr);
    // A release with no hold leaves it closed at 0.
    pArchive->ReleaseHold();
    EXPECT_EQ(pArchive->m_openCount, 0);
}

TEST_F(ArchiveTest, ReadsFilesAndTilesCutToTheirEntries)
{
    WriteStandardArchive();
    CResourceArchive* pArchive = Archive(0);
    pArchive->AddHold();
    const std::string bytes = m_writer.Bytes();

    // 100 bytes asked of a 60-byte file: 60 read.
    std::vector<char> buffer(200, '\x7F');
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::FileLocator(0), buffer.data(), 100, 0), 60u);
    EXPECT_EQ(std::string(buffer.data(), 60), Sixty());
    EXPECT_EQ(buffer[60], '\x7F');

    // A start offset reads the rest of the entry to the same offset of the
    // buffer, and never past the entry's end.
    std::fill(buffer.begin(), buffer.end(), '\x7F');
    // The start offset moves both ends: bytes 50 to 59 of the entry land at 50 to 59 of the
    // buffer, so of the 60 bytes asked for only 60 - 50 = 10 are read. The buffer must therefore
    // reach to the start offset plus the count, not just the count.
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::FileLocator(0), buffer.data(), 60, 50), 10u);
    EXPECT_EQ(std::string(buffer.data() + 50, 10), Sixty().substr(50));
    EXPECT_EQ(buffer[49], '\x7F');
    EXPECT_EQ(buffer[60], '\x7F');
    // A start exactly at the entry's end leaves 60 - 60 = 0 bytes, which is an empty read.
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::FileLocator(0), buffer.data(), 10, 60), 0u);

    // Tile 3 of a set of 5120-byte tiles lies at the set's offset + 15360.
    std::vector<char> tile(5120 + 16, '\x7F');
    // 6000 bytes are asked for, but the cut is made at the tile's 5120 bytes and not at the end of
    // the set. The 16 spare bytes of the buffer show an overrun.
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::TileLocator(1, 3), tile.data(), 6000, 0), 5120u);
    EXPECT_EQ(std::string(tile.data(), 5120), bytes.substr(m_writer.TileSetOffset(1) + 15360, 5120));
    EXPECT_EQ(tile[5120], '\x7F');

    struct Case {
        const char* what;
        uint32_t locator;
        uint32_t read;
    };
    // Files count from 0 and tile sets from 1. With three files, number 3 is the first one
    // refused; with one tile set, set 1 is valid and set 2 is not.
    const Case cases[] = {
        {"a file of 0 bytes", ArchiveWriter::FileLocator(1), 0},
        {"a file number beyond the count", ArchiveWriter::FileLocator(3), 0},
        {"a tile beyond the set's count", ArchiveWriter::TileLocator(1, 4), 0},
        {"a tile set beyond the count", ArchiveWriter::TileLocator(2, 0), 0},
        {"the last file", ArchiveWriter::FileLocator(2), 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pArchive->ReadEntry(c.locator, tile.data(), 5120, 0), c.read) << c.what;
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::FileLocator(0), nullptr, 10, 0), 0u);

    pArchive->ReleaseHold();
    // The same locator that gave 60 bytes above gives 0 once the last hold is gone.
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::FileLocator(0), buffer.data(), 10, 0), 0u);
}

TEST_F(ArchiveTest, SizesTileCountsAndDataOffsets)
{
    WriteStandardArchive();
    CResourceArchive* pArchive = Archive(0);
    EXPECT_EQ(pArchive->GetEntrySize(ArchiveWriter::FileLocator(0)), 0u) << "closed";
    EXPECT_EQ(pArchive->GetTileCount(ArchiveWriter::FileLocator(0)), 0u) << "closed";
    pArchive->AddHold();

    struct Case {
        const char* what;
        uint32_t locator;
        uint32_t size;
        uint32_t tiles;
    };
    // For a tile set the size is that of one tile, and the tile number plays no part in size or
    // count, so even tile 99 answers 5120 and 4. A file counts as one tile, also when its number
    // is beyond the count, so a tile count of 1 does not prove that the file exists.
    const Case cases[] = {
        {"file 0", ArchiveWriter::FileLocator(0), 60, 1},
        {"file 1", ArchiveWriter::FileLocator(1), 0, 1},
        {"file beyond", ArchiveWriter::FileLocator(9), 0, 1},
        {"tile 0 of set 1", ArchiveWriter::TileLocator(1, 0), 5120, 4},
        {"any tile number of set 1", ArchiveWriter::TileLocator(1, 99), 5120, 4},
        {"set 2", ArchiveWriter::TileLocator(2, 0), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pArchive->GetEntrySize(c.locator), c.size) << c.what;
        EXPECT_EQ(pArchive->GetTileCount(c.locator), c.tiles) << c.what;
        EXPECT_EQ(Dimm().GetArchiveEntrySize(c.locator), c.size) << c.what;
    }

    EXPECT_EQ(Dimm().GetArchiveDataOffset(ArchiveWriter::FileLocator(2)), m_writer.FileOffset(2));
    // The offset is that of the whole set, whatever tile the locator names. A reader wanting tile
    // 2 has to add 2 * 5120 = 10240 itself.
    EXPECT_EQ(Dimm().GetArchiveDataOffset(ArchiveWriter::TileLocator(1, 2)), m_writer.TileSetOffset(1));
    // 0 can stand for no such entry because the header lies at the start of the archive, so no
    // entry's data begin there.
    EXPECT_EQ(Dimm().GetArchiveDataOffset(ArchiveWriter::TileLocator(2, 0)), 0u);
    EXPECT_EQ(Dimm().GetArchiveDataOffset(ArchiveWriter::FileLocator(3)), 0u);
    // Released first, so that the manager's questions below start from a closed archive and the
    // last check can show that they leave it closed.
    pArchive->ReleaseHold();

    // The manager's tile count holds the archive for the question only.
    EXPECT_EQ(Dimm().GetTileCount(ArchiveWriter::TileLocator(1, 0), CResourceName("AR0100"), 1003), 4u);
    EXPECT_EQ(Dimm().GetTileCount(ArchiveWriter::FileLocator(0), CResourceName("AR0100"), 1010), 1u);
    EXPECT_EQ(Dimm().GetTileCount((5u << 20), CResourceName("AR0100"), 1010), 0u) << "no archive 5";
    EXPECT_FALSE(pArchive->m_open);
}

// An entry that claims 3 GiB of a 56-byte archive cannot be loaded: its size
// answers 0 and the demand fails as for a missing file, with nothing
// allocated.
TEST_F(ArchiveTest, EntriesRunningPastTheArchiveEndAreNotLoadable)
{
    // As a signed 32-bit number this is negative, so a bounds check with signed arithmetic would
    // take it for less than the archive's length.
    const uint32_t kHuge = 0xC0000000u;
    struct Case {
        const char* what;
        bool tileSet;
        bool noTiles; // a tile set of no tiles, whose data end where they begin
        uint16_t type;
        uint32_t locator;
    };
    const Case cases[] = {
        {"file entry", false, false, 1000, ArchiveWriter::FileLocator(0)},
        {"tile-set entry", true, false, 1003, ArchiveWriter::TileLocator(1, 0)},
        {"tile-set entry of no tiles", true, true, 1003, ArchiveWriter::TileLocator(1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter writer;
        if (c.tileSet)
            writer.AddTileSet(16, {"0123456789abcdef"});
        else
            writer.AddFile(std::string(20, 'x'), c.type);
        std::string bytes = writer.Bytes();
        // The size field: 8 bytes into a file entry, 12 into a tile-set entry.
        const size_t field = c.tileSet ? 20 + 12 : 20 + 8;
        // With only one entry in the archive, its table starts right after the 20-byte header, for
        // a file and for a tile set alike.
        platform::WriteLE32(reinterpret_cast<uint8_t*>(bytes.data()) + field, kHuge);
        // Clears the tile count. 0 tiles of 3 GiB make 0 bytes, so a check of the set's total
        // length alone would pass; the size of a single tile has to be checked as well.
        if (c.noTiles)
            platform::WriteLE32(reinterpret_cast<uint8_t*>(bytes.data()) + 20 + 8, 0);
        // Both shapes come to the same length: 20 + 16 + 20 for header, file entry and data, and
        // 20 + 20 + 16 for header, tile-set entry and one tile.
        ASSERT_EQ(bytes.size(), 56u);
        m_dir.WriteFile("hd/data/huge.bif", bytes);
        KeyFileWriter key;
        key.AddArchive("data\\huge.bif", static_cast<uint32_t>(bytes.size()));
        key.AddResource("HUGE", c.type, KeyFileWriter::ArchiveLocator(0, 0, c.tileSet ? 1 : 0));
        LoadKeyFile(key);

        EXPECT_EQ(Dimm().GetArchiveEntrySize(c.locator), 0u);
        CResource* pResource = Dimm().GetResourceObject(CResourceName("HUGE"), c.type);
        ASSERT_NE(pResource, nullptr);
        // The total is compared with its value just before the demand, so memory already counted
        // by the manager does not matter.
        const uint32_t allocated = Dimm().m_allocatedBytes;
        EXPECT_EQ(Dimm().Demand(pResource), nullptr);
        EXPECT_EQ(Dimm().m_allocatedBytes, allocated);
        EXPECT_EQ(pResource->m_pData, nullptr);
        // The object is given back even though the demand failed, before the next pass loads
        // another key file.
        Dimm().Release(pResource);
        Dimm().ReleaseResourceObject(pResource);
    }
}

TEST_F(ArchiveTest, ArchiveWithoutTileSetsHasNoTileTable)
{
    m_writer.AddFile("abc");
    ASSERT_TRUE(m_writer.WriteTo(m_dir / "hd/data/ar0100.bif"));
    LoadKeyFile(KeyFileWriter().AddArchive("data\\ar0100.bif").AddResource("X", 1, 0));
    CResourceArchive* pArchive = Archive(0);
    pArchive->AddHold();
    ASSERT_TRUE(pArchive->m_open);
    // With a tile-set count of 0 the table pointer stays null, so a tile locator has to be refused
    // before the table is used. Files are still readable.
    EXPECT_EQ(pArchive->m_pTileSetEntries, nullptr);
    char buffer[16];
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::TileLocator(1, 0), buffer, 16, 0), 0u);
    EXPECT_EQ(pArchive->ReadEntry(ArchiveWriter::FileLocator(0), buffer, 16, 0), 3u);
    pArchive->ReleaseHold();
}

// Foreign or inconsistent archives stay closed: every read and size is 0.
TEST_F(ArchiveTest, RefusesForeignAndInconsistentArchives)
{
    LoadKeyFile(KeyFileWriter().AddArchive("data\\ar0100.bif").AddResource("X", 1, 0));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The lambda's return type is a plain value, so each case changes a fresh writer and no change
    // leaks into the next case.
    auto writer = [] { return ArchiveWriter().AddFile("hello").AddPatternTileSet(16, 2); };
    // The wrapping case: 0x10000000 file entries of 16 bytes make exactly 2^32, and 0x0CCCCCCD
    // tile-set entries of 20 bytes make 2^32 + 4. In 32 bits the tables would seem to take 0 + 4
    // bytes and fit, so their length must be computed in a wider type. The last case stops at 55
    // bytes, one short of the 20 + 16 + 20 that header and tables need.
    const Case cases[] = {
        {"the signature BIFX", writer().SetSignature("BIFX").Bytes()},
        {"the version V1.0", writer().SetVersion("V1.0").Bytes()},
        {"a header cut short", writer().Bytes().substr(0, 12)},
        {"a file count larger than the file", writer().OverrideCounts(100000, 1).Bytes()},
        {"a tile-set count larger than the file", writer().OverrideCounts(1, 0x30000000).Bytes()},
        {"counts whose tables wrap 32 bits", writer().OverrideCounts(0x10000000, 0x0CCCCCCD).Bytes()},
        {"an entry offset beyond the file", writer().OverrideEntryOffset(0x7FFFFFF0).Bytes()},
        {"tables cut one byte short", writer().Bytes().substr(0, 20 + 16 + 19)},
    };
    for (const Case& c : cases) {
        // The key table is loaded once; each pass only replaces the file on disc. This works
        // because the archive is closed between passes and reads the file anew on the next hold.
        m_dir.WriteFile("hd/data/ar0100.bif", c.bytes);
        CResourceArchive* pArchive = Archive(0);
        pArchive->AddHold();
        EXPECT_FALSE(pArchive->m_open) << c.what;
        EXPECT_EQ(pArchive->m_pHeader, nullptr) << c.what;
        EXPECT_EQ(pArchive->m_pFileEntries, nullptr) << c.what;
        EXPECT_EQ(pArchive->m_pTileSetEntries, nullptr) << c.what;
        char buffer[16];
        // Locator 0 is file 0 of archive 0, the five bytes of "hello", so an archive accepted by
        // mistake would answer 5 here.
        EXPECT_EQ(pArchive->ReadEntry(0, buffer, 5, 0), 0u) << c.what;
        EXPECT_EQ(pArchive->GetEntrySize(0), 0u) << c.what;
        // A refused hold is still paired with a release, after which the count must be 0.
        pArchive->ReleaseHold();
        EXPECT_EQ(pArchive->m_openCount, 0) << c.what;
    }

    // A missing file too.
    std::remove((m_dir / "hd/data/ar0100.bif").c_str());
    Archive(0)->AddHold();
    EXPECT_FALSE(Archive(0)->m_open);
    Archive(0)->ReleaseHold();
}

TEST_F(ArchiveTest, BaseNameDropsFolderAndExtension)
{
    LoadKeyFile(KeyFileWriter()
                    .AddArchive("data\\ar0100.bif")
                    .AddArchive("movies.bif")
                    .AddResource("X", 1, 0));
    CString name;
    ASSERT_TRUE(Archive(0)->GetBaseName(name));
    EXPECT_STREQ((LPCSTR)name, "ar0100");
    ASSERT_TRUE(Archive(1)->GetBaseName(name));
    EXPECT_STREQ((LPCSTR)name, "movies");

    CResourceArchive stray;
    // The key file lists two archives, so index 7 has no entry to take a name from.
    stray.m_archiveIndex = 7;
    EXPECT_FALSE(stray.GetBaseName(name));

    // Archive numbers sit from bit 20 upwards, so 0 is a valid answer, meaning archive 0, and not
    // found has to be 0xFFFFFFFF. The name is compared without regard to case but in full: "ar01"
    // does not match "ar0100".
    EXPECT_EQ(Dimm().FindArchiveLocator("AR0100"), 0u);
    EXPECT_EQ(Dimm().FindArchiveLocator("movies"), 1u << 20);
    EXPECT_EQ(Dimm().FindArchiveLocator("ar01"), 0xFFFFFFFFu);
}

TEST_F(ArchiveTest, CacheHoldsRefuseAnOpenArchive)
{
    WriteStandardArchive();
    CResourceArchive* pArchive = Archive(0);
    CDiscCache& cache = Dimm().m_discCache;

    ASSERT_TRUE(pArchive->LockForCache());
    EXPECT_EQ(pArchive->m_cacheHoldCount, 1);
    EXPECT_TRUE(cache.IsBusy());
    pArchive->UnlockForCache(FALSE);
    EXPECT_EQ(pArchive->m_cacheHoldCount, 0);
    EXPECT_TRUE(cache.IsBusy()) << "only the flag argument clears it";
    // This has to come before the AddHold below. A hold waits while the cache is busy, and on this
    // single thread nobody else would clear the flag.
    cache.SetBusy(FALSE);

    pArchive->AddHold();
    // A refused lock changes neither the busy flag nor the cache hold count, so there is nothing
    // to unlock afterwards.
    EXPECT_FALSE(pArchive->LockForCache());
    EXPECT_FALSE(cache.IsBusy());
    EXPECT_EQ(pArchive->m_cacheHoldCount, 0);
    pArchive->ReleaseHold();

    ASSERT_TRUE(pArchive->LockForCache());
    pArchive->UnlockForCache(TRUE);
    EXPECT_FALSE(cache.IsBusy());
    // On the hard disc there is nothing to copy and no source size.
    EXPECT_FALSE(pArchive->CopyToCache());
    EXPECT_EQ(pArchive->GetSourceFileSize(), 0u);
}

// A hold asked for while the disc cache copies waits until the copy ends.
TEST_F(ArchiveTest, HoldWaitsWhileTheCacheIsBusy)
{
    WriteStandardArchive();
    CResourceArchive* pArchive = Archive(0);
    // Set before the thread starts, so the hold cannot slip through ahead of the flag.
    Dimm().m_discCache.SetBusy(TRUE);
    // Lives on this test's stack and is shared with the thread by pointer, so the test must wait
    // for the thread before it returns. The flag is atomic because both threads use it.
    struct Hold {
        CResourceArchive* pArchive;
        std::atomic<bool> done{false};
    } hold{pArchive};
    HANDLE holder = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* h = static_cast<Hold*>(p);
            h->pArchive->AddHold();
            h->done.store(true);
            return 0;
        },
        &hold, 0, nullptr);
    ASSERT_NE(holder, nullptr);
    // The hold polls the busy flag with Sleep: once it sleeps, it waits.
    while (testhooks::SleepsBegun(holder) == 0)
        std::this_thread::yield();
    EXPECT_FALSE(hold.done.load());
    // The count is still 0, so a waiting hold is not counted until the wait is over.
    EXPECT_EQ(pArchive->m_openCount, 0);
    Dimm().m_discCache.SetBusy(FALSE);
    EXPECT_EQ(WaitForSingleObject(holder, INFINITE), WAIT_OBJECT_0);
    CloseHandle(holder);
    EXPECT_TRUE(hold.done.load());
    EXPECT_TRUE(pArchive->m_open);
    pArchive->ReleaseHold();
}

TEST_F(ArchiveTest, ArchiveFileIsLentWhileHeld)
{
    WriteStandardArchive();
    const uint32_t locator = ArchiveWriter::FileLocator(2);
    // Lending the file takes a hold that ReleaseArchive gives back. The pointer is good only
    // between the two calls.
    CFile* pFile = Dimm().GetArchiveFile(locator);
    ASSERT_NE(pFile, nullptr);
    // The file is the whole archive, not a view of one entry, so the caller seeks to the entry's
    // data offset itself.
    pFile->Seek(static_cast<LONG>(Dimm().GetArchiveDataOffset(locator)), CFile::begin);
    char text[8] = {};
    EXPECT_EQ(pFile->Read(text, 7), 7u);
    EXPECT_STREQ(text, "1234567");
    Dimm().ReleaseArchive(locator);
    EXPECT_FALSE(Archive(0)->m_open);

    // An archive that does not open lends nothing and keeps no hold.
    std::remove((m_dir / "hd/data/ar0100.bif").c_str());
    // On a null answer no hold was taken, so ReleaseArchive is not called.
    EXPECT_EQ(Dimm().GetArchiveFile(locator), nullptr);
    EXPECT_EQ(Archive(0)->m_openCount, 0);
    EXPECT_EQ(Dimm().GetArchiveFile(9u << 20), nullptr);
}

// An archive of disc 1 is copied into the cache folder and found there
// afterwards; a second copy only touches it.
TEST_F(ArchiveTest, CopiesADiscArchiveIntoTheCache)
{
    AddAlias("cd1", "cd1");
    m_writer.AddFile(Sixty());
    ASSERT_TRUE(m_writer.WriteTo(m_dir / "cd1/data/ar0100.bif"));
    const uint32_t length = static_cast<uint32_t>(m_writer.Bytes().size());
    LoadKeyFile(
        KeyFileWriter().AddArchive("data\\ar0100.bif", length, KeyFileWriter::OnDisc(1)).AddResource("X", 1, 0));
    CResourceArchive* pArchive = Archive(0);
    ASSERT_TRUE(Dimm().m_discCache.IsEnabled());

    EXPECT_EQ(pArchive->GetSourceFileSize(), length);
    // A successful copy clears the busy flag but keeps one cache hold, which the caller must give
    // back with FinishCaching.
    ASSERT_TRUE(pArchive->CopyToCache());
    EXPECT_EQ(archivetest::ReadAll(m_dir / "hd/cache/data/ar0100.bif"), m_writer.Bytes());
    EXPECT_EQ(pArchive->m_cacheHoldCount, 1) << "kept for FinishCaching";
    EXPECT_FALSE(Dimm().m_discCache.IsBusy());
    EXPECT_NE(Dimm().GetArchiveFlags(0) & CDimm::LocationCache, 0);
    pArchive->FinishCaching();
    EXPECT_EQ(pArchive->m_cacheHoldCount, 0);

    // Cached now: no source size, found in the cache, read from there.
    EXPECT_EQ(pArchive->GetSourceFileSize(), 0u);
    CString path;
    uint16_t location = 0;
    // The key entry named only disc 1; the copy added the cache flag, and the cache now wins over
    // the disc although the disc still holds the file.
    ASSERT_TRUE(Dimm().ResolveArchivePath(0, path, location));
    EXPECT_EQ(location, CDimm::LocationCache);
    pArchive->AddHold();
    EXPECT_TRUE(pArchive->m_open);
    EXPECT_EQ(pArchive->m_onDisc, 0);
    char buffer[60];
    EXPECT_EQ(pArchive->ReadEntry(0, buffer, 60, 0), 60u);
    // An open archive cannot be locked for the cache, so the hold is released before the second
    // copy below.
    EXPECT_FALSE(pArchive->CopyToCache()) << "open";
    pArchive->ReleaseHold();

    // An archive already in the cache still answers success and takes a new cache hold, so
    // FinishCaching is due after this call too.
    ASSERT_TRUE(pArchive->CopyToCache());
    EXPECT_EQ(pArchive->m_cacheHoldCount, 1);
    EXPECT_FALSE(Dimm().m_discCache.IsBusy());
    pArchive->FinishCaching();
}

// An archive read from a disc says so.
TEST_F(ArchiveTest, ArchiveOpenedFromADiscIsMarkedOnDisc)
{
    AddAlias("cd1", "cd1");
    m_writer.AddFile("abc");
    ASSERT_TRUE(m_writer.WriteTo(m_dir / "cd1/data/ar0100.bif"));
    // The key entry gives a length of 0, yet the archive opens: the recorded length does not
    // decide whether the file is accepted.
    LoadKeyFile(KeyFileWriter().AddArchive("data\\ar0100.bif", 0, KeyFileWriter::OnDisc(1)).AddResource("X", 1, 0));
    Archive(0)->AddHold();
    EXPECT_TRUE(Archive(0)->m_open);
    EXPECT_EQ(Archive(0)->m_onDisc, 1);
    Archive(0)->ReleaseHold();
    // The mark belongs to the open file, so the last release resets it.
    EXPECT_EQ(Archive(0)->m_onDisc, 0);
}

} // namespace
