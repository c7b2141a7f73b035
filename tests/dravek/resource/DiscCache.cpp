// The disc cache of archives: the size limit from the settings, the entry
// list read at start-up, eviction order, copying, touching, validation, and
// the rule that an archive somebody holds is never deleted.
#include "frame/DkAssert.h"
#include "resource/DkDiscCache.h"
#include "resource/DkDimm.h"
#include "frame/DkDriveAlias.h"
#include "frame/Dravek.h"

#include "dravek/DravekTestFrame.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace {

// The disc's free space as the test sets it; "cannot be asked" by default, so
// that the budget alone bounds the cache.
struct FakeDisc {
    BOOL answer = FALSE;
    DWORD sectorsPerCluster = 8;
    DWORD bytesPerSector = 512;
    DWORD freeClusters = 0;
};
FakeDisc g_disc;

BOOL FakeFreeSpace(LPCSTR, LPDWORD pSectors, LPDWORD pBytes, LPDWORD pFree, LPDWORD pTotal)
{
    *pSectors = g_disc.sectorsPerCluster;
    *pBytes = g_disc.bytesPerSector;
    *pFree = g_disc.freeClusters;
    *pTotal = g_disc.freeClusters;
    return g_disc.answer;
}

bool Exists(const std::string& posixPath)
{
    struct stat st;
    return ::stat(posixPath.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& posixPath)
{
    std::ifstream in(posixPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SetModificationTime(const std::string& posixPath, time_t when)
{
    struct utimbuf times = {when, when};
    ASSERT_EQ(::utime(posixPath.c_str(), &times), 0);
}

constexpr uint16_t kCached = 0x0200;

// A frame whose "hd0:" is a temporary folder (also the current folder),
// with a key file of archives on disc 1 and the cache folder "cache".
class DiscCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_disc = FakeDisc();
        std::string definition = "hd0:=" + fixtures::WindowsPathOf(m_dir.Path()) + "\\";
        CDriveAlias* pAlias = new CDriveAlias(definition.c_str());
        ASSERT_TRUE(m_frame.m_driveAliasList.Add(pAlias));
        m_cache.SetOwner(&m_frame.m_dimm);
        m_cache.m_pfnFreeSpace = &FakeFreeSpace;
        WriteSettings(140);
        ::mkdir((m_dir / "cache").c_str(), 0755);
    }

    void TearDown() override
    {
        if (IsLogging())
            CloseLogFiles();
    }

    void WriteSettings(int cacheSizeMB)
    {
        fixtures::IniWriter ini;
        ini.Section("Config").Set("CacheSize", cacheSizeMB);
        ASSERT_TRUE(ini.WriteTo(m_dir / "Dravek.ini"));
    }

    // Archive k is "a<k>.bif" on disc 1, of the given length in the key file.
    void LoadKeyFile(const std::vector<uint32_t>& lengths, const std::vector<std::string>& names = {})
    {
        fixtures::KeyFileWriter key;
        for (size_t k = 0; k < lengths.size(); ++k)
            key.AddArchive(k < names.size() ? names[k] : "a" + std::to_string(k) + ".bif", lengths[k],
                           fixtures::KeyFileWriter::OnDisc(1));
        key.AddResource("AR0100", 1010, fixtures::KeyFileWriter::ArchiveLocator(0, 0));
        ASSERT_TRUE(key.WriteTo(m_dir / "Dravek.key"));
        ASSERT_TRUE(m_frame.m_dimm.LoadKeyTable("Dravek.key"));
    }

    // A copy in the cache folder (its bytes do not matter to the list).
    void WriteCopy(uint32_t k, const std::string& bytes = "copy")
    {
        m_dir.WriteFile("cache/a" + std::to_string(k) + ".bif", bytes);
    }
    std::string CopyPath(uint32_t k) const { return m_dir / ("cache/a" + std::to_string(k) + ".bif"); }

    std::vector<DWORD> Order()
    {
        CDWordArray order;
        m_cache.GetEntryOrder(order);
        std::vector<DWORD> out;
        for (INT_PTR i = 0; i < order.GetSize(); ++i)
            out.push_back(order[i]);
        return out;
    }

    BOOL IsFlaggedCached(uint32_t k) { return (m_frame.m_dimm.m_keyTable.GetArchiveFlags(k) & kCached) != 0; }

    std::string Log()
    {
        if (IsLogging())
            CloseLogFiles();
        return ReadAll(m_dir / "Dravek.log");
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    dravektest::TestFrame m_frame;
    CDiscCache& m_cache = m_frame.m_dimm.m_discCache;
};

} // namespace

// ---- Size limit and available space ----------------------------------------------------

TEST_F(DiscCacheTest, CacheSizeSettingGivesTheLimit)
{
    LoadKeyFile({100});
    struct Case {
        int setting;
        int64_t limit;
    } cases[] = {
        {59, 140000000}, {2148, 140000000}, {60, 60000000}, {2147, 2147000000}, {140, 140000000}, {-5, 140000000},
    };
    for (const Case& c : cases) {
        WriteSettings(c.setting);
        ASSERT_TRUE(m_cache.Init(CString()));
        EXPECT_EQ(m_cache.GetLimit(), c.limit) << c.setting;
        EXPECT_EQ(m_cache.GetBudget(), c.limit) << c.setting;
    }
    // No key at all: the default.
    ::unlink((m_dir / "Dravek.ini").c_str());
    ASSERT_TRUE(m_cache.Init(CString()));
    EXPECT_EQ(m_cache.GetLimit(), 140000000);
}

TEST(DiscCacheSpace, AvailableSpaceIsTheBudgetOrTheDiscLessItsReserve)
{
    struct Case {
        const char* what;
        int64_t budget;
        BOOL have;
        DWORD sectors, bytes, freeClusters;
        int64_t want;
    } cases[] = {
        {"free space unknown", 5000000, FALSE, 0, 0, 0, 5000000},
        {"disc smaller than the budget", 140000000, TRUE, 8, 512, 10000, 40960000 - 10000000},
        {"disc larger than the budget", 20000000, TRUE, 8, 512, 10000, 20000000},
        {"just under 2097152 KB", 2147000000, TRUE, 8, 512, 524287 * 1, 524287LL * 4096 - 10000000},
        {"2097152 KB counts as unlimited", 2147000000, TRUE, 8, 512, 524288, 0x7FFFFFFF - 10000000},
        {"a huge disc leaves the budget", 140000000, TRUE, 64, 4096, 0xFFFFFFFFu, 140000000},
        {"a full disc", 140000000, TRUE, 8, 512, 0, -10000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDiscCache::ComputeAvailableSpace(c.budget, c.have, c.sectors, c.bytes, c.freeClusters), c.want)
            << c.what;
}

TEST_F(DiscCacheTest, BudgetIsCoveredOnlyWhenTheDiscHoldsItBeyondTheReserve)
{
    LoadKeyFile({100});
    ASSERT_TRUE(m_cache.Init(CString()));
    EXPECT_TRUE(m_cache.IsBudgetCovered()); // free space cannot be asked

    g_disc.answer = TRUE;
    g_disc.freeClusters = 10000; // 40960000 bytes
    EXPECT_EQ(m_cache.GetAvailableSpace(), 30960000);
    EXPECT_FALSE(m_cache.IsBudgetCovered());

    g_disc.freeClusters = 524288; // 2097152 KB: unlimited
    EXPECT_EQ(m_cache.GetAvailableSpace(), 140000000);
    EXPECT_TRUE(m_cache.IsBudgetCovered());
}

// ---- The list -------------------------------------------------------------------------------

TEST_F(DiscCacheTest, InitRecordsTheCopiesPresentNewestFirst)
{
    WriteCopy(0, std::string(300, 'a'));
    WriteCopy(2, std::string(200, 'c'));
    WriteCopy(3, std::string(100, 'd'));
    SetModificationTime(CopyPath(0), 1000000000);
    SetModificationTime(CopyPath(2), 1000000300);
    SetModificationTime(CopyPath(3), 1000000100);
    LoadKeyFile({300, 400, 200, 100}); // LoadKeyTable initialises the cache

    EXPECT_TRUE(m_cache.IsEnabled());
    EXPECT_EQ(Order(), (std::vector<DWORD>{2, 3, 0}));
    EXPECT_EQ(m_cache.GetEntryCount(), 3u);
    EXPECT_EQ(m_cache.GetBudget(), 140000000 - 600);
    CDiscCacheEntry entry;
    ASSERT_TRUE(m_cache.GetEntry(3, entry));
    EXPECT_EQ(entry.m_time, 1000000100u);
    EXPECT_EQ(entry.m_size, 100u);
    EXPECT_TRUE(IsFlaggedCached(0));
    EXPECT_FALSE(IsFlaggedCached(1));
    EXPECT_TRUE(IsFlaggedCached(2));
    // The cache folder is now searched for archives.
    EXPECT_NE(m_frame.m_dimm.GetIndexedFolderIndex("hd0:\\cache\\"), CDimm::NoFolder);

    // Clearing forgets the list but leaves the copies on the disc.
    m_cache.Clear();
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(m_cache.GetBudget(), 140000000);
    EXPECT_FALSE(IsFlaggedCached(0));
    EXPECT_TRUE(Exists(CopyPath(0)));
}

TEST_F(DiscCacheTest, ArchiveNamesThatLeaveTheCacheFolderDisableIt)
{
    // A leading backslash is allowed.
    m_dir.WriteFile("cache/data/lead.bif", "12345");
    LoadKeyFile({5}, {"\\data\\lead.bif"});
    EXPECT_TRUE(m_cache.IsEnabled());
    EXPECT_EQ(Order(), (std::vector<DWORD>{0}));

    // A parent component or a drive in a key file's archive name: the cache
    // never builds a path from it and stays disabled, also after it was
    // enabled by an earlier key file.
    m_dir.WriteFile("outside.bif", "0123456789");
    for (const char* bad : {"..\\outside.bif", "C:\\outside.bif", "data\\..\\..\\outside.bif"}) {
        LoadKeyFile({10, 10}, {"good.bif", bad});
        EXPECT_FALSE(m_cache.IsEnabled()) << bad;
        EXPECT_FALSE(m_cache.Init(CString())) << bad;
        EXPECT_FALSE(m_cache.RemoveArchive(1)) << bad;
    }
    EXPECT_TRUE(Exists(m_dir / "outside.bif"));
}

TEST_F(DiscCacheTest, RecordEntryKeepsTimeOrderAndTheBudget)
{
    LoadKeyFile({10, 10, 10, 10});
    m_cache.RecordEntry(0, 100, 1000);
    m_cache.RecordEntry(1, 300, 2000);
    m_cache.RecordEntry(2, 200, 3000); // between the two
    EXPECT_EQ(Order(), (std::vector<DWORD>{1, 2, 0}));
    EXPECT_EQ(m_cache.GetBudget(), 140000000 - 6000);

    // The newest again, same size: nothing changes.
    m_cache.RecordEntry(1, 300, 2000);
    EXPECT_EQ(Order(), (std::vector<DWORD>{1, 2, 0}));
    EXPECT_EQ(m_cache.GetBudget(), 140000000 - 6000);
    EXPECT_EQ(m_cache.GetEntryCount(), 3u);

    // The oldest touched later with another size moves to the front.
    m_cache.RecordEntry(0, 400, 500);
    EXPECT_EQ(Order(), (std::vector<DWORD>{0, 1, 2}));
    EXPECT_EQ(m_cache.GetBudget(), 140000000 - 5500);
    EXPECT_EQ(m_cache.GetEntryCount(), 3u);

    // An entry older than every other goes to the oldest end.
    m_cache.RecordEntry(3, 50, 10);
    EXPECT_EQ(Order(), (std::vector<DWORD>{0, 1, 2, 3}));
    EXPECT_TRUE(IsFlaggedCached(3));
}

TEST_F(DiscCacheTest, TouchMakesTheCopyTheNewest)
{
    WriteCopy(0, "0000");
    WriteCopy(1, "11111111");
    SetModificationTime(CopyPath(0), 1000000000);
    SetModificationTime(CopyPath(1), 1000000500);
    LoadKeyFile({4, 8});
    ASSERT_EQ(Order(), (std::vector<DWORD>{1, 0}));
    int64_t budget = m_cache.GetBudget();

    m_cache.Touch(0);
    EXPECT_EQ(Order(), (std::vector<DWORD>{0, 1}));
    EXPECT_EQ(m_cache.GetBudget(), budget);
    struct stat st;
    ASSERT_EQ(::stat(CopyPath(0).c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, 1000000500);

    // Touching an archive without a copy does nothing.
    m_cache.Touch(5);
    EXPECT_EQ(Order(), (std::vector<DWORD>{0, 1}));
}

// ---- Eviction ---------------------------------------------------------------------------------

TEST_F(DiscCacheTest, MakeRoomEvictsSmallCopiesFirstAndNeverAHeldArchive)
{
    // Entries of 5000000, 20000000 and 3000000 bytes, oldest first, in a
    // limit of 29000000: an available space A of 1000000.
    struct Case {
        const char* what;
        int64_t need;
        bool networkGame;
        int heldArchive; // -1 none
        std::vector<DWORD> remaining;
        int64_t budget;
    } cases[] = {
        {"A + 4000000: the first pass removes the oldest small copy", 5000000, false, -1, {2, 1}, 6000000},
        {"the first pass is not enough: the large copy goes in the second", 10000000, false, -1, {}, 29000000},
        {"a need above 10000000 skips the first pass", 12000000, false, -1, {2}, 26000000},
        {"a network game skips the first pass", 10000000, true, -1, {2}, 26000000},
        {"a held archive stays", 5000000, false, 0, {0}, 24000000},
        {"0 means the whole limit", 0, false, 1, {1}, 9000000},
    };
    LoadKeyFile({5000000, 20000000, 3000000});
    for (const Case& c : cases) {
        for (uint32_t k = 0; k < 3; ++k)
            WriteCopy(k);
        m_cache.m_limit = 29000000;
        m_cache.Clear();
        m_cache.RecordEntry(0, 100, 5000000);
        m_cache.RecordEntry(1, 200, 20000000);
        m_cache.RecordEntry(2, 300, 3000000);
        ASSERT_EQ(m_cache.GetAvailableSpace(), 1000000) << c.what;

        m_frame.m_network.m_sessionActive = c.networkGame;
        CResourceArchive* pHeld = c.heldArchive >= 0 ? m_frame.m_dimm.m_pArchiveTable[c.heldArchive] : nullptr;
        if (pHeld != nullptr)
            pHeld->m_openCount = 1;

        m_cache.MakeRoom(c.need);

        if (pHeld != nullptr)
            pHeld->m_openCount = 0;
        m_frame.m_network.m_sessionActive = FALSE;
        EXPECT_EQ(Order(), c.remaining) << c.what;
        EXPECT_EQ(m_cache.GetBudget(), c.budget) << c.what;
        EXPECT_EQ(m_cache.GetEntryCount(), c.remaining.size()) << c.what;
        for (uint32_t k = 0; k < 3; ++k) {
            bool kept = std::find(c.remaining.begin(), c.remaining.end(), k) != c.remaining.end();
            EXPECT_EQ(Exists(CopyPath(k)), kept) << c.what << ": archive " << k;
            EXPECT_EQ(IsFlaggedCached(k), kept) << c.what << ": archive " << k;
        }
    }
}

TEST_F(DiscCacheTest, RemoveArchiveDeletesOnlyAnUnheldCopy)
{
    OpenLogFiles();
    WriteCopy(0);
    WriteCopy(1);
    LoadKeyFile({4, 4, 4});
    CResourceArchive* pArchive = m_frame.m_dimm.m_pArchiveTable[0];

    struct Hold {
        int32_t open, cache;
    } holds[] = {{1, 0}, {0, 1}, {3, 2}};
    for (const Hold& h : holds) {
        pArchive->m_openCount = h.open;
        pArchive->m_cacheHoldCount = h.cache;
        EXPECT_FALSE(m_cache.RemoveArchive(0)) << h.open << "," << h.cache;
        EXPECT_TRUE(Exists(CopyPath(0)));
        EXPECT_TRUE(IsFlaggedCached(0));
    }
    pArchive->m_openCount = 0;
    pArchive->m_cacheHoldCount = 0;

    EXPECT_TRUE(m_cache.RemoveArchive(0));
    EXPECT_FALSE(Exists(CopyPath(0)));
    EXPECT_FALSE(IsFlaggedCached(0));
    // The caller takes the entry off the list.
    EXPECT_EQ(m_cache.GetEntryCount(), 2u);
    EXPECT_FALSE(m_cache.RemoveArchive(2)); // no copy
    EXPECT_FALSE(m_cache.RemoveArchive(9)); // no such archive

    std::string log = Log();
    EXPECT_NE(log.find("a0.bif: Removed\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("a1.bif"), std::string::npos) << log;
}

TEST_F(DiscCacheTest, ADisabledCacheNeitherTouchesNorRemoves)
{
    WriteCopy(0);
    // The cache is enabled only by Init: never here.
    CDiscCache cache;
    cache.SetOwner(&m_frame.m_dimm);
    EXPECT_FALSE(cache.IsEnabled());
    cache.Touch(0);
    EXPECT_FALSE(cache.RemoveArchive(0));
    EXPECT_TRUE(Exists(CopyPath(0)));
    EXPECT_EQ(cache.GetEntryCount(), 0u);
}

// ---- Validation -----------------------------------------------------------------------------

TEST_F(DiscCacheTest, ValidateArchiveDropsACopyShorterThanTheArchive)
{
    WriteCopy(0, "short");          // 5 of 10 bytes: a copy cut short by a crash
    WriteCopy(1, "0123456789");     // complete
    LoadKeyFile({10, 10, 10});
    ASSERT_EQ(m_cache.GetEntryCount(), 2u);
    int64_t budget = m_cache.GetBudget();

    EXPECT_TRUE(m_cache.ValidateArchive((0u << 20) | 7));
    EXPECT_FALSE(Exists(CopyPath(0)));
    EXPECT_EQ(Order(), (std::vector<DWORD>{1}));
    EXPECT_EQ(m_cache.GetBudget(), budget + 5);
    EXPECT_FALSE(IsFlaggedCached(0));

    EXPECT_TRUE(m_cache.ValidateArchive(1u << 20));
    EXPECT_TRUE(Exists(CopyPath(1)));
    EXPECT_TRUE(m_cache.ValidateArchive(2u << 20)); // no copy at all
    EXPECT_FALSE(m_cache.ValidateArchive(7u << 20)); // no such archive

    // Without the cache folder among the indexed folders: 0, and it is not
    // added.
    ASSERT_TRUE(m_frame.m_dimm.RemoveIndexedFolder("hd0:\\cache\\", FALSE));
    EXPECT_FALSE(m_cache.ValidateArchive(1u << 20));
    EXPECT_EQ(m_frame.m_dimm.GetIndexedFolderIndex("hd0:\\cache\\"), CDimm::NoFolder);
}

// ---- Copying ----------------------------------------------------------------------------------

TEST_F(DiscCacheTest, CopyArchiveCopiesRecordsAndCountsProgress)
{
    OpenLogFiles();
    LoadKeyFile({3000, 10});
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    m_dir.WriteFile("disc/a0.bif", bytes);
    m_frame.m_progressStatus.m_progress = 100;

    CString source = fixtures::WindowsPathOf(m_dir / "disc/a0.bif").c_str();
    CString destination = fixtures::WindowsPathOf(m_dir / "cache/a0.bif").c_str();
    ASSERT_TRUE(m_cache.CopyArchive(0, source, destination));

    EXPECT_EQ(ReadAll(CopyPath(0)), bytes);
    EXPECT_EQ(Order(), (std::vector<DWORD>{0}));
    CDiscCacheEntry entry;
    ASSERT_TRUE(m_cache.GetEntry(0, entry));
    EXPECT_EQ(entry.m_size, 3000u);
    EXPECT_TRUE(IsFlaggedCached(0));
    EXPECT_EQ(m_cache.GetBudget(), 140000000 - 3000);
    EXPECT_EQ(m_frame.m_progressStatus.m_progress, 3100u);
    EXPECT_FALSE(m_cache.m_copyInProgress.load());
    EXPECT_NE(Log().find(std::string((LPCSTR)destination) + ": Cached\n"), std::string::npos);
}

TEST_F(DiscCacheTest, AnArchiveLargerThanTheLimitEvictsNothing)
{
    OpenLogFiles();
    WriteCopy(1);
    LoadKeyFile({500, 4});
    m_cache.m_limit = 400;
    m_cache.Clear();
    m_cache.RecordEntry(1, 100, 4);
    m_dir.WriteFile("disc/a0.bif", std::string(500, 'x'));

    CString source = fixtures::WindowsPathOf(m_dir / "disc/a0.bif").c_str();
    CString destination = fixtures::WindowsPathOf(m_dir / "cache/a0.bif").c_str();
    EXPECT_FALSE(m_cache.CopyArchive(0, source, destination));
    EXPECT_FALSE(Exists(CopyPath(0)));
    EXPECT_EQ(Order(), (std::vector<DWORD>{1}));
    EXPECT_TRUE(Exists(CopyPath(1)));
    EXPECT_EQ(m_cache.GetLimit(), 400);
    EXPECT_NE(Log().find(std::string((LPCSTR)source) + ": Cache too small:File too big\n"), std::string::npos);
}

TEST_F(DiscCacheTest, CopyArchiveMakesRoomAndRaisesTheLimitForWhatItCannotEvict)
{
    WriteCopy(1);
    WriteCopy(2);
    LoadKeyFile({800, 300, 300});
    m_cache.m_limit = 1000;
    m_cache.Clear();
    m_cache.RecordEntry(1, 100, 300);
    m_cache.RecordEntry(2, 200, 300);
    m_dir.WriteFile("disc/a0.bif", std::string(800, 'x'));
    CString source = fixtures::WindowsPathOf(m_dir / "disc/a0.bif").c_str();
    CString destination = fixtures::WindowsPathOf(m_dir / "cache/a0.bif").c_str();

    // 400 available, 800 needed: the unheld copy goes (700), the held one
    // stays, and the last 100 bytes come from raising the limit, which stays
    // raised.
    m_frame.m_dimm.m_pArchiveTable[2]->m_openCount = 1;
    ASSERT_EQ(m_cache.GetAvailableSpace(), 400);
    EXPECT_TRUE(m_cache.CopyArchive(0, source, destination));
    m_frame.m_dimm.m_pArchiveTable[2]->m_openCount = 0;

    EXPECT_FALSE(Exists(CopyPath(1)));
    EXPECT_TRUE(Exists(CopyPath(2)));
    EXPECT_EQ(ReadAll(CopyPath(0)), std::string(800, 'x'));
    EXPECT_EQ(Order(), (std::vector<DWORD>{0, 2}));
    EXPECT_EQ(m_cache.GetLimit(), 1100);
    EXPECT_EQ(m_cache.GetBudget(), 0);
}

TEST_F(DiscCacheTest, CopyArchiveFailuresLogTheirLine)
{
    OpenLogFiles();
    LoadKeyFile({10});
    m_dir.WriteFile("disc/a0.bif", "0123456789");
    CString source = fixtures::WindowsPathOf(m_dir / "disc/a0.bif").c_str();

    // The destination's folder does not exist.
    CString nowhere = fixtures::WindowsPathOf(m_dir / "cache/missing/a0.bif").c_str();
    EXPECT_FALSE(m_cache.CopyArchive(0, source, nowhere));
    // A disc too full for the copy: raising the limit cannot help, so it is
    // lowered again.
    g_disc.answer = TRUE;
    g_disc.freeClusters = 2441; // 9998336 bytes, less than the reserve
    CString target = fixtures::WindowsPathOf(m_dir / "cache/a0.bif").c_str();
    EXPECT_FALSE(m_cache.CopyArchive(0, source, target));
    EXPECT_EQ(m_cache.GetLimit(), 140000000);
    EXPECT_EQ(m_cache.GetBudget(), 140000000);
    EXPECT_FALSE(Exists(CopyPath(0)));
    g_disc = FakeDisc();
    // No source at all: nothing logged.
    CString absent = fixtures::WindowsPathOf(m_dir / "disc/none.bif").c_str();
    EXPECT_FALSE(m_cache.CopyArchive(0, absent, nowhere));

    EXPECT_TRUE(Order().empty());
    EXPECT_FALSE(IsFlaggedCached(0));
    std::string log = Log();
    EXPECT_NE(log.find(std::string((LPCSTR)source) + ": Can't Read from CD\n"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string((LPCSTR)source) + ": Cache too small:Unable to removed enough entries\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("none.bif"), std::string::npos) << log;
}
