// The key table: loading the key file, the indexed folders and their scan,
// probing, growing, removing, the object table's holder counts, reloads and
// the loose resource. Key files and folders are built with the fixtures.

#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "dravek/DravekTestFrame.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LooseFolder.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using fixtures::KeyFileWriter;

// A frame that knows the few types these tests use and counts the objects
// its factory makes.
class KeyFrame : public dravektest::TestFrame {
    // One row ties an extension, held without its full stop, to its type number. Both lookups
    // below read the same rows, so the two directions agree.
    struct TypeRow {
        const char* ext;
        USHORT type;
    };
    // "TXT" has no row on purpose: the folder scan test relies on readme.txt having an unknown
    // extension.
    static constexpr TypeRow kTypes[] = {{"BMP", 1},     {"WAV", 4},     {"SPL", 1006},
                                         {"ARE", 1010}, {"DLG", 1011}, {"CHR", 1016}};

public:
    // The comparison ignores case, so "spl" from a file name on disk finds the "SPL" row and gives
    // 1006. An extension without a row gives 0, and the scan enters no file of such a type.
    USHORT GetResourceType(const CString& sExtension) override
    {
        for (const auto& row : kTypes) {
            if (sExtension.CompareNoCase(row.ext) == 0)
                return row.type;
        }
        return 0;
    }
    // The fallback is set before the search, so the caller's string is filled even for a type
    // without a row, such as 1001. For 1006 it gives "SPL", which becomes the extension of the
    // file written in the last test.
    void GetResourceExtension(USHORT nType, CString& sExtension) override
    {
        sExtension = "RES";
        for (const auto& row : kTypes) {
            if (row.type == nType)
                sExtension = row.ext;
        }
    }
    // The call is counted before the outcome is chosen, so a failed attempt also raises m_created.
    // Every type gets a plain CResource, which is enough for tests of holding and locators.
    CResource* CreateResourceObject(USHORT /*nType*/) override
    {
        ++m_created;
        return m_factoryFails ? nullptr : new CResource();
    }

    int m_created = 0;
    bool m_factoryFails = false;
};

// Builds the key most tests start from: one archive and three resources of different types. The
// archive locators come out as the plain numbers 1, 2 and 3, so a later change to a folder locator
// is easy to tell apart.
std::string ThreeResourceKey()
{
    return KeyFileWriter()
        .AddArchive("data\\ar0100.bif", 1000)
        .AddResource("SPWI101", 1006, KeyFileWriter::ArchiveLocator(0, 1))
        .AddResource("AR0100", 1010, KeyFileWriter::ArchiveLocator(0, 2))
        .AddResource("DIALOG", 1011, KeyFileWriter::ArchiveLocator(0, 3))
        .Bytes();
}

class KeyTableTest : public ::testing::Test {
protected:
    // The temporary folder becomes the current one, which is what lets relative paths such as
    // ".\Dravek.key" and ".\override\" reach the files the tests write.
    KeyTableTest() : m_dir(true), m_dimm(m_frame.m_dimm), m_table(m_dimm.m_keyTable) {}

    // The bytes always go to the same file name, so a second call replaces the first key. The file
    // stays on disk afterwards, and Reload depends on it.
    BOOL Load(const std::string& bytes)
    {
        m_dir.WriteFile("Dravek.key", bytes);
        return m_dimm.LoadKeyTable(".\\Dravek.key");
    }

    // Walks every slot instead of looking names up, so it also counts a second copy of an entry
    // that a lookup would never reach.
    int UsedSlots() const
    {
        int used = 0;
        for (uint32_t i = 0; i < m_table.GetTableSize(); ++i)
            used += m_table.GetSlot(i)->IsFree() ? 0 : 1;
        return used;
    }

    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // frame and outlive it, and the two references can only be bound once the frame they point
    // into is built.
    fixtures::TempFolder m_dir;
    KeyFrame m_frame;
    CDimm& m_dimm;
    CKeyTable& m_table;
};

// ---- Loading ----------------------------------------------------------------------

TEST_F(KeyTableTest, LoadPlacesEntriesByHashAndReadsTheArchiveTable)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    EXPECT_TRUE(m_table.IsLoaded());
    EXPECT_EQ(m_table.GetTableSize(), 1027u); // trunc(3 / 0.85) + 1024

    // These slots follow from the hash of name and type for a table of 1027 slots. A change to the
    // hash or to the size rule moves them.
    const struct {
        uint32_t slot;
        const char* name;
        uint16_t type;
        uint32_t locator;
    } expected[] = {{579, "SPWI101", 1006, 1}, {1013, "AR0100", 1010, 2}, {186, "DIALOG", 1011, 3}};
    // Each entry is read twice, once by slot number and once by name and type, so the stored
    // content and the probing must agree.
    for (const auto& e : expected) {
        CResourceName name;
        uint16_t type = 0;
        ASSERT_TRUE(m_table.GetEntryAt(e.slot, name, type)) << e.name;
        EXPECT_TRUE(name == e.name) << e.name;
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(m_table.GetLocator(CResourceName(e.name), e.type), e.locator);
    }
    EXPECT_EQ(UsedSlots(), 3);
    // Same name, other type: absent.
    EXPECT_EQ(m_table.FindEntry(CResourceName("SPWI101"), 1010), nullptr);
    // The type is part of the key. An absent pair answers NoLocator rather than 0, which could be
    // mistaken for a stored locator.
    EXPECT_EQ(m_table.GetLocator(CResourceName("SPWI101"), 1010), CKeyTable::NoLocator);
    CResourceName name;
    uint16_t type = 0;
    // Valid slots run from 0 to 1026, so 1027 is the first index past the end.
    EXPECT_FALSE(m_table.GetEntryAt(1027, name, type));

    // The archive table and one archive object per archive.
    EXPECT_EQ(m_dimm.m_archiveCount, 1u);
    ASSERT_NE(m_dimm.m_pArchiveTable, nullptr);
    EXPECT_EQ(m_dimm.m_pArchiveTable[0]->m_archiveIndex, 0u);
    CString archive;
    ASSERT_TRUE(m_table.GetArchiveName(0, archive));
    EXPECT_STREQ((LPCSTR)archive, "data\\ar0100.bif");
    EXPECT_EQ(m_table.GetArchiveLength(0), 1000u);
    EXPECT_EQ(m_table.GetArchiveFlags(0), KeyFileWriter::OnHardDisc);
    // Flags can be changed after loading, and the new value replaces the old one as a whole
    // instead of being merged with it.
    m_table.SetArchiveFlags(0, 0x201);
    EXPECT_EQ(m_table.GetArchiveFlags(0), 0x201);
    // With one archive, index 1 is just past the end: the name is refused and the flags read as 0.
    EXPECT_FALSE(m_table.GetArchiveName(1, archive));
    EXPECT_EQ(m_table.GetArchiveFlags(1), 0);
}

TEST_F(KeyTableTest, KeyFileWithOnlyLooseResourcesLoads)
{
    // A key without archives is valid as long as it lists a resource; with neither it is refused,
    // as the next test shows. The folder locator is kept exactly as the file gives it.
    ASSERT_TRUE(Load(KeyFileWriter().AddResource("PORTRAIT", 1, KeyFileWriter::FolderLocator(0)).Bytes()));
    EXPECT_EQ(m_dimm.m_archiveCount, 0u);
    EXPECT_EQ(m_table.GetLocator(CResourceName("PORTRAIT"), 1), 0xFFF00000u);
}

// Every malformed key file fails the load and leaves every lookup empty;
// none is read past its end.
TEST_F(KeyTableTest, MalformedKeyFilesAreRefused)
{
    const std::string good = ThreeResourceKey();
    // The four header bytes at offset 20 hold where the resource table starts. One case below uses
    // this value as a name offset, the first position that is no longer part of the names.
    const uint32_t resourceTable = platform::ReadLE32(good.data() + 20);
    // The large numbers aim at 32-bit wrap-around. A count of 0x40000000 times an entry of four
    // bytes or more no longer fits 32 bits, and an offset of 0xFFFFFFF0 passes zero once 16 is
    // added. A check done on the wrapped result would accept both.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", std::string()},
        {"header cut short", good.substr(0, 20)},
        {"signature", KeyFileWriter().SetSignature("KEZ ").AddResource("A", 1, 0).Bytes()},
        {"version", KeyFileWriter().SetVersion("V1.1").AddResource("A", 1, 0).Bytes()},
        {"no archives, no resources", KeyFileWriter().Bytes()},
        {"resource table cut short", good.substr(0, good.size() - 1)},
        {"resource count beyond the file",
         KeyFileWriter().AddArchive("a.bif").AddResource("A", 1, 0).OverrideCounts(1, 0x40000000).Bytes()},
        {"archive count beyond the block",
         KeyFileWriter().AddArchive("a.bif").AddResource("A", 1, 0).OverrideCounts(200, 1).Bytes()},
        {"resource table offset beyond the file",
         KeyFileWriter().AddArchive("a.bif").AddResource("A", 1, 0).OverrideOffsets(24, 0xFFFFFFF0u).Bytes()},
        {"archive table after the resource table",
         KeyFileWriter().AddArchive("a.bif").AddResource("A", 1, 0).OverrideOffsets(60, 30).Bytes()},
        {"name before the archive table",
         KeyFileWriter().AddArchive("a.bif").AddResource("A", 1, 0).OverrideArchiveNameOffset(0, 4).Bytes()},
        {"name past the file",
         KeyFileWriter().AddArchive("a.bif").AddResource("A", 1, 0).OverrideArchiveNameOffset(0, 0x7FFFFFFF).Bytes()},
        {"name starting at the resource table",
         KeyFileWriter()
             .AddArchive("data\\ar0100.bif")
             .AddResource("A", 1, 0)
             .OverrideArchiveNameOffset(0, resourceTable)
             .Bytes()},
    };
    // All cases go through one table object, so each refusal must also leave nothing behind for
    // the next. Many of the files do contain "A" of type 1, which would be found if entries were
    // kept from a refused file.
    for (const auto& c : cases) {
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_FALSE(m_table.IsLoaded()) << c.what;
        EXPECT_EQ(m_table.FindEntry(CResourceName("A"), 1), nullptr) << c.what;
    }
    // A name whose terminator is not inside the block: the last name's NUL
    // is cut off by moving the resource table one byte back.
    std::string noNul = KeyFileWriter().AddArchive("a.bif").AddResource("A", 1, 0).Bytes();
    uint32_t table = platform::ReadLE32(noNul.data() + 20);
    // The byte just before the resource table is the last name's terminator. Removing it moves the
    // table down by one, so the header offset is lowered by one as well; the missing terminator is
    // then the only defect in the file.
    noNul.erase(table - 1, 1);
    platform::WriteLE32(reinterpret_cast<uint8_t*>(&noNul[20]), table - 1);
    EXPECT_FALSE(Load(noNul));

    EXPECT_FALSE(m_dimm.LoadKeyTable(".\\Missing.key"));
}

// ---- Indexed folders and their scan ----------------------------------------------------

TEST_F(KeyTableTest, OverrideFolderReplacesArchivedResourcesInPlace)
{
    fixtures::LooseFolder override(m_dir / "override");
    // Each file tests one rule of the scan: a lower-case name that matches an archived entry, a
    // name over eight characters, an unknown extension, no extension, and a one-letter name.
    override.AddFiles({"spwi101.spl", "abcdefghi.bmp", "readme.txt", "noext", "x.bmp"});
    override.AddSubFolder("sub.bmp");
    // No scan is asked for because no key is loaded yet. Loading the key afterwards scans the
    // folders already listed.
    ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(Load(ThreeResourceKey()));

    // This is the slot the archived SPWI101 had in the first test. Its locator goes from 1 to
    // 0xFFF00000, folder 0, so the loose file took over the entry instead of adding a second one.
    const CKeyEntry* slot579 = m_table.GetSlot(579);
    EXPECT_TRUE(slot579->m_name == "SPWI101");
    EXPECT_EQ(slot579->m_locator, 0xFFF00000u);
    // Nine characters before the extension: entered under the first eight.
    const CKeyEntry* slot131 = m_table.GetSlot(131);
    EXPECT_TRUE(slot131->m_name == "ABCDEFGH");
    EXPECT_EQ(slot131->m_type, 1);
    EXPECT_EQ(slot131->m_locator, 0xFFF00000u);
    // "x.bmp": a full stop at position 1 is not looked for.
    EXPECT_EQ(m_table.FindEntry(CResourceName("X"), 1), nullptr);
    // Unknown extension, no extension and the sub-folder are not entered.
    EXPECT_EQ(UsedSlots(), 4);
}

TEST_F(KeyTableTest, FolderListAddRemoveReplaceAndFind)
{
    // Fills the list to its limit, so that folder "fN" sits at index N for the checks that follow.
    for (int i = 0; i < CDimm::MaxIndexedFolders; ++i) {
        CString folder;
        folder.Format(".\\f%d\\", i);
        ASSERT_TRUE(m_dimm.AddIndexedFolder(folder, FALSE)) << i;
    }
    EXPECT_FALSE(m_dimm.AddIndexedFolder(".\\f32\\", FALSE)); // a 33rd
    EXPECT_FALSE(m_dimm.AddIndexedFolder(".\\F3\\", FALSE));  // already listed
    // Folder names are compared without regard to case: "F5" finds the entry added as "f5".
    EXPECT_EQ(m_dimm.GetIndexedFolderIndex(".\\F5\\"), 5);
    EXPECT_EQ(m_dimm.GetIndexedFolderIndex(".\\nothere\\"), CDimm::NoFolder);

    // Removing a folder moves the later ones down by one, so f5 goes from index 5 to 4. Folder
    // locators are built from this index, which is why the order of the list matters to the key
    // table.
    EXPECT_TRUE(m_dimm.RemoveIndexedFolder(".\\f0\\", FALSE));
    EXPECT_FALSE(m_dimm.RemoveIndexedFolder(".\\f0\\", FALSE));
    EXPECT_EQ(m_dimm.GetIndexedFolderIndex(".\\f5\\"), 4);
    // A replacement takes over the index of the old folder, here 4, so no other folder moves.
    EXPECT_TRUE(m_dimm.ReplaceIndexedFolder(".\\f5\\", ".\\g5\\", FALSE));
    EXPECT_EQ(m_dimm.GetIndexedFolderIndex(".\\g5\\"), 4);
    EXPECT_EQ(m_dimm.GetIndexedFolderIndex(".\\f5\\"), CDimm::NoFolder);
    EXPECT_FALSE(m_dimm.ReplaceIndexedFolder(".\\f5\\", ".\\h5\\", FALSE));

    CString folder;
    EXPECT_TRUE(m_dimm.GetIndexedFolder(4, folder));
    EXPECT_STREQ((LPCSTR)folder, ".\\g5\\");
    // After the removal 31 folders are left, at indexes 0 to 30, so 31 is just past the end.
    EXPECT_FALSE(m_dimm.GetIndexedFolder(31, folder));
    EXPECT_FALSE(m_dimm.GetIndexedFolder(-1, folder));

    // The first folder in list order holding the file.
    fixtures::LooseFolder(m_dir / "f7").AddFile("a.bif");
    fixtures::LooseFolder(m_dir / "f9").AddFile("a.bif");
    ASSERT_TRUE(m_dimm.FindInIndexedFolders("a.bif", folder));
    EXPECT_STREQ((LPCSTR)folder, ".\\f7\\");
    EXPECT_FALSE(m_dimm.FindInIndexedFolders("b.bif", folder));
    // The relative path leads to a file that exists, yet it is refused: only a name without a
    // folder part is looked for.
    EXPECT_FALSE(m_dimm.FindInIndexedFolders("..\\f7\\a.bif", folder));
}

TEST_F(KeyTableTest, AddingAFolderToALoadedTableScansItOnlyWhenAsked)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    fixtures::LooseFolder(m_dir / "scripts").AddFile("ar0100.are");
    fixtures::LooseFolder(m_dir / "sounds").AddFile("dialog.dlg");
    // TRUE scans the new folder at once and FALSE only lists it. AR0100 therefore changes to the
    // folder locator right away, while DIALOG keeps its archive locator 3 until ScanFolder is
    // called.
    ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\scripts\\", TRUE));
    ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\sounds\\", FALSE));
    int scripts = m_dimm.GetIndexedFolderIndex(".\\scripts\\");
    int sounds = m_dimm.GetIndexedFolderIndex(".\\sounds\\");
    EXPECT_EQ(sounds, scripts + 1);
    EXPECT_EQ(m_table.GetLocator(CResourceName("AR0100"), 1010), KeyFileWriter::FolderLocator(scripts));
    EXPECT_EQ(m_table.GetLocator(CResourceName("DIALOG"), 1011), 3u);
    // The scan is given a folder name and takes the locator from that folder's place in the list,
    // so the folder has to be listed first.
    m_table.ScanFolder(".\\sounds\\");
    EXPECT_EQ(m_table.GetLocator(CResourceName("DIALOG"), 1011), KeyFileWriter::FolderLocator(sounds));
}

// ---- Probing, growing and removing ----------------------------------------------------

// Names of one type that all start probing at the same slot of a table of
// the given size.
std::vector<std::string> CollidingNames(uint32_t tableSize, uint16_t type, size_t count)
{
    std::vector<std::string> names;
    uint32_t home = CKeyTable::Hash(CResourceName("N0"), type, tableSize);
    names.push_back("N0");
    // The upper bound ends the search if the hash yields too few matches; the caller then sees a
    // short list. It also keeps names to seven characters at most, "N999999", so none is cut at
    // eight and turned into a duplicate.
    for (int i = 1; names.size() < count && i < 1000000; ++i) {
        std::string name = "N" + std::to_string(i);
        if (CKeyTable::Hash(CResourceName(name.c_str()), type, tableSize) == home)
            names.push_back(name);
    }
    return names;
}

TEST_F(KeyTableTest, RemovedEntryLeavesTheRestOfItsProbeRunReachable)
{
    // Create(0) gives a table of 1024 slots, and the names must be chosen for exactly that size
    // because the starting slot depends on it.
    ASSERT_TRUE(m_table.Create(0));
    std::vector<std::string> names = CollidingNames(1024, 1, 4);
    ASSERT_EQ(names.size(), 4u);
    // The names share a starting slot, so the later ones are reached only by probing on. Each gets
    // its own index as locator, which shows afterwards whether the right entry was found.
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(m_table.Insert(CResourceName(names[i].c_str()), 1, static_cast<uint32_t>(i)));

    // This entry sits at the starting slot. If removal merely emptied it, lookups of the other
    // three names would stop at the gap and report them absent.
    m_table.RemoveEntry(CResourceName(names[0].c_str()), 1);
    EXPECT_EQ(m_table.FindEntry(CResourceName(names[0].c_str()), 1), nullptr);
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_EQ(m_table.GetLocator(CResourceName(names[i].c_str()), 1), i) << names[i];
    // Now an entry is taken from within the run, with names still to be found on both sides of it.
    m_table.RemoveEntry(CResourceName(names[2].c_str()), 1);
    EXPECT_EQ(m_table.GetLocator(CResourceName(names[1].c_str()), 1), 1u);
    EXPECT_EQ(m_table.GetLocator(CResourceName(names[3].c_str()), 1), 3u);
    // Re-inserting finds one entry, not a second copy past a hole.
    ASSERT_TRUE(m_table.Insert(CResourceName(names[3].c_str()), 1, 33));
    // Four were inserted and two removed, so two slots are used; a third would be a duplicate of
    // the last name.
    EXPECT_EQ(UsedSlots(), 2);
    EXPECT_EQ(m_table.GetLocator(CResourceName(names[3].c_str()), 1), 33u);
}

TEST_F(KeyTableTest, FullTableGrowsBy128AndKeepsEveryEntryAndObject)
{
    // One resource gives trunc(1 / 0.85) + 1024 = 1025 slots, few enough to fill completely.
    ASSERT_TRUE(Load(KeyFileWriter().AddResource("R0", 1, 0xFFF00000u).Bytes()));
    const uint32_t size = m_table.GetTableSize();
    ASSERT_EQ(size, 1025u);
    CResource* pHeld = m_table.GetResourceObject(CResourceName("R0"), 1);
    ASSERT_NE(pHeld, nullptr);
    // R1 to R1024 join R0, which makes 1025 entries in 1025 slots. The size must not change yet: a
    // table that is exactly full does not grow.
    for (uint32_t i = 1; i < size; ++i)
        ASSERT_TRUE(m_table.Insert(CResourceName(("R" + std::to_string(i)).c_str()), 1, i));
    EXPECT_EQ(m_table.GetTableSize(), size);
    // This insert finds no free slot, so the table grows to 1025 + 128 = 1153 slots before the
    // entry is placed.
    ASSERT_TRUE(m_table.Insert(CResourceName("EXTRA"), 1, 7));
    EXPECT_EQ(m_table.GetTableSize(), size + 128);
    // The starting slot depends on the table size, so growing has to place every entry anew;
    // copying slots across would leave many unreachable.
    for (uint32_t i = 1; i < size; ++i)
        ASSERT_EQ(m_table.GetLocator(CResourceName(("R" + std::to_string(i)).c_str()), 1), i);
    EXPECT_EQ(m_table.GetLocator(CResourceName("EXTRA"), 1), 7u);
    // The held object moved with its entry.
    CKeyEntry* pEntry = m_table.FindEntry(CResourceName("R0"), 1);
    ASSERT_NE(pEntry, nullptr);
    // Entry and object point at each other, and both pointers must follow the move. Entry pointers
    // taken before a growing insert can't be kept, which is why the entry is looked up again
    // above.
    EXPECT_EQ(pEntry->m_pResource, pHeld);
    EXPECT_EQ(pHeld->m_pKeyEntry, pEntry);
    m_table.ReleaseObject(pHeld);
}

TEST_F(KeyTableTest, InsertKeepsTypesApartAndRefusesNamesUnsafeInPaths)
{
    ASSERT_TRUE(m_table.Create(0));
    EXPECT_TRUE(m_table.Insert(CResourceName("AR0100"), 1010, 1));
    EXPECT_TRUE(m_table.Insert(CResourceName("AR0100"), 1001, 2));
    EXPECT_EQ(m_table.GetLocator(CResourceName("AR0100"), 1010), 1u);
    EXPECT_EQ(m_table.GetLocator(CResourceName("AR0100"), 1001), 2u);
    EXPECT_FALSE(m_table.Insert(CResourceName(), 1, 1));
    // Names become file names, so a path separator, a drive colon or a name made only of one or
    // two full stops is refused.
    for (const char* bad : {"..", ".", "A\\B", "..\\X", "C:X", "A/B"})
        EXPECT_FALSE(m_table.Insert(CResourceName(bad), 1, 1)) << bad;
    // Leading full stops alone do no harm: "..A" is an ordinary file name.
    EXPECT_TRUE(m_table.Insert(CResourceName("..A"), 1, 1));
    // Two AR0100 entries and "..A" are in the table; the refused names took no slot.
    EXPECT_EQ(UsedSlots(), 3);
}

TEST(KeyTableNames, ArchiveNamesWithParentFoldersOrDrivesAreUnsafe)
{
    // A parent folder counts only as a whole path part, with either kind of slash, so "a..b.bif"
    // passes and "data\.." does not. A colon anywhere refuses the name, while one leading
    // backslash is allowed.
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"data\\ar0100.bif", true}, {"\\data\\ar0100.bif", true}, {"a..b.bif", true},
        {"..\\x.bif", false},       {"data\\..\\x.bif", false},   {"data\\..", false},
        {"data/../x.bif", false},   {"C:\\x.bif", false},         {"hd0:\\x.bif", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKeyTable::IsSafeArchiveName(c.name) != FALSE, c.safe) << c.name;
}

TEST_F(KeyTableTest, UnsafeArchiveNameIsNotHandedOut)
{
    // The load itself succeeds; the name is judged when it is asked for. The refused archive keeps
    // its index, so the second one is still number 1.
    ASSERT_TRUE(Load(KeyFileWriter()
                         .AddArchive("..\\..\\etc\\x.bif")
                         .AddArchive("\\data\\ok.bif")
                         .AddResource("A", 1, 0)
                         .Bytes()));
    CString name;
    EXPECT_FALSE(m_table.GetArchiveName(0, name));
    ASSERT_TRUE(m_table.GetArchiveName(1, name));
    EXPECT_STREQ((LPCSTR)name, "\\data\\ok.bif");
}

// ---- Objects and holders -------------------------------------------------------------

TEST_F(KeyTableTest, OneObjectPerEntryUntilItsLastHolderGoes)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    CResource* pFirst = m_dimm.m_keyTable.GetResourceObject(CResourceName("SPWI101"), 1006);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetLocator(), 1u);
    // Names match without regard to case. The second request returns the existing object and adds
    // a holder, so the factory is not called again.
    EXPECT_EQ(m_table.GetResourceObject(CResourceName("spwi101"), 1006), pFirst);
    EXPECT_EQ(m_frame.m_created, 1);
    CKeyEntry* pEntry = m_table.FindEntry(CResourceName("SPWI101"), 1006);
    EXPECT_EQ(CKeyTable::GetHolderCount(pEntry), 2);
    EXPECT_EQ(CKeyTable::GetHolderCount(nullptr), 0);

    m_table.ReleaseObject(pFirst);
    EXPECT_EQ(pEntry->m_pResource, pFirst);
    // After this call pFirst is dangling and may not be used. The entry stays in the table with
    // its object pointer cleared, ready for a later request.
    m_table.ReleaseObject(pFirst); // deleted now
    EXPECT_EQ(pEntry->m_pResource, nullptr);
    EXPECT_EQ(pEntry->m_holderCount, 0);
    // Releasing null is allowed and does nothing.
    m_table.ReleaseObject(nullptr);

    // A new holder gets a new object.
    CResource* pSecond = m_table.GetResourceObject(CResourceName("SPWI101"), 1006);
    EXPECT_EQ(m_frame.m_created, 2);
    m_table.ReleaseObject(pSecond);
}

TEST_F(KeyTableTest, NoObjectForEmptyOrAbsentNamesOrWhenTheFactoryFails)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    EXPECT_EQ(m_table.GetResourceObject(CResourceName(), 1006), nullptr);
    EXPECT_EQ(m_table.GetResourceObject(CResourceName("NOSUCH"), 1006), nullptr);
    // Both requests are turned down before the factory is reached, so no object is made for a name
    // that has no entry.
    EXPECT_EQ(m_frame.m_created, 0);
    m_frame.m_factoryFails = true;
    EXPECT_EQ(m_table.GetResourceObject(CResourceName("AR0100"), 1010), nullptr);
    EXPECT_EQ(m_frame.m_created, 1);
    // The failed call must not count a holder; otherwise the entry would record a hold on an
    // object that does not exist, with nothing to release it.
    EXPECT_EQ(CKeyTable::GetHolderCount(m_table.FindEntry(CResourceName("AR0100"), 1010)), 0);
}

// A release with no holder counted would wrap the 16-bit count to 65535 and
// keep the object forever; it is ignored.
TEST_F(KeyTableTest, ReleaseAtHolderCountZeroIsIgnored)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    CKeyEntry* pEntry = m_table.FindEntry(CResourceName("DIALOG"), 1011);
    ASSERT_NE(pEntry, nullptr);
    // The object is tied to the entry by hand, bypassing GetResourceObject, because that call
    // would count a holder. This gives an entry with an object and a count of 0.
    CResource* pResource = new CResource(pEntry->m_locator);
    pResource->m_pKeyEntry = pEntry;
    pEntry->m_pResource = pResource;

    m_table.ReleaseObject(pResource);
    EXPECT_EQ(pEntry->m_holderCount, 0);
    EXPECT_EQ(pEntry->m_pResource, pResource);

    // The unheld object is deleted on request.
    m_table.DeleteUnheldObject(pResource);
    EXPECT_EQ(pEntry->m_pResource, nullptr);
}

TEST_F(KeyTableTest, ChangedLocatorRepointsIdleObjectsAndMarksDemandedOnes)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    CResource* pIdle = m_table.GetResourceObject(CResourceName("AR0100"), 1010);
    CResource* pBusy = m_table.GetResourceObject(CResourceName("DIALOG"), 1011);
    ASSERT_NE(pIdle, nullptr);
    ASSERT_NE(pBusy, nullptr);
    pBusy->m_demandCount = 1; // as if demanded

    // Inserting a name and type that already exist updates the entry. Its object has no demand
    // open, so it takes the new locator at once.
    ASSERT_TRUE(m_table.Insert(CResourceName("AR0100"), 1010, 0xFFF00000u));
    EXPECT_EQ(pIdle->GetLocator(), 0xFFF00000u);
    EXPECT_EQ(pIdle->m_flags & CResource::FlagRepoint, 0u);

    // The entry changes immediately, but the object still has a demand counted. It keeps locator
    // 3, and the flag records that the change is still due.
    m_table.SetObjectLocator(pBusy, 0xFFE00003u);
    EXPECT_EQ(m_table.GetLocator(CResourceName("DIALOG"), 1011), 0xFFE00003u);
    EXPECT_EQ(pBusy->GetLocator(), 3u); // the data stays until the last release
    EXPECT_NE(pBusy->m_flags & CResource::FlagRepoint, 0u);

    // The demand was only simulated and no data was loaded, so count and flag are reset by hand
    // before the holds are given back.
    pBusy->m_demandCount = 0;
    pBusy->m_flags &= ~CResource::FlagRepoint;
    m_table.ReleaseObject(pIdle);
    m_table.ReleaseObject(pBusy);
}

// ---- Reload --------------------------------------------------------------------------

TEST_F(KeyTableTest, ReloadForgetsDeletedLooseFilesOfHeldObjectsOnly)
{
    // Both files are entered when the key loads, but only HELD gets an object. That difference
    // decides what the reload does with each.
    fixtures::LooseFolder override(m_dir / "override");
    override.AddFiles({"held.spl", "loose.spl"});
    ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(Load(ThreeResourceKey()));
    CResource* pHeld = m_table.GetResourceObject(CResourceName("HELD"), 1006);
    ASSERT_NE(pHeld, nullptr);

    override.RemoveFile("held.spl");
    override.RemoveFile("loose.spl");
    override.AddFile("new.spl");
    ASSERT_TRUE(m_table.Reload());
    // The reload finds the file gone, and both the entry and the held object lose their locator.
    // The object itself stays valid for its holder.
    EXPECT_EQ(m_table.GetLocator(CResourceName("HELD"), 1006), CKeyTable::NoLocator);
    EXPECT_EQ(pHeld->GetLocator(), CKeyTable::NoLocator);
    // LOOSE has no object, so its entry still points at folder 0 although the file is gone. A
    // locator after a reload is therefore no proof that the file exists.
    EXPECT_EQ(m_table.GetLocator(CResourceName("LOOSE"), 1006), 0xFFF00000u);
    EXPECT_EQ(m_table.GetLocator(CResourceName("NEW"), 1006), 0xFFF00000u);
    EXPECT_EQ(m_table.GetLocator(CResourceName("AR0100"), 1010), 2u);

    // A key file that is gone: the reload fails and the locators stay.
    std::remove((m_dir / "Dravek.key").c_str());
    EXPECT_FALSE(m_table.Reload());
    EXPECT_EQ(m_table.GetLocator(CResourceName("AR0100"), 1010), 2u);
    m_table.ReleaseObject(pHeld);
}

TEST_F(KeyTableTest, RemovingAFolderWithReloadDropsItsFilesFromLaterLookups)
{
    fixtures::LooseFolder(m_dir / "override").AddFile("ar0100.are");
    ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(Load(ThreeResourceKey()));
    EXPECT_EQ(m_table.GetLocator(CResourceName("AR0100"), 1010), 0xFFF00000u);
    // TRUE asks for a reload after the folder leaves the list. The key file is read again, and
    // AR0100 goes from the folder locator back to its archive locator 2.
    ASSERT_TRUE(m_dimm.RemoveIndexedFolder(".\\override\\", TRUE));
    EXPECT_EQ(m_table.GetLocator(CResourceName("AR0100"), 1010), 2u);
}

// ---- The loose resource ----------------------------------------------------------------

TEST_F(KeyTableTest, LooseResourceAddsAndRemovesItsEntryAndFolder)
{
    ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(Load(ThreeResourceKey()));
    // The folder is not listed yet, so this call lists it and then enters the resource under its
    // index. No HERO file exists on disk; registering does not need one.
    ASSERT_TRUE(m_dimm.AddLooseResource(".\\export\\", CResourceName("HERO"), 1016));
    int k = m_dimm.GetIndexedFolderIndex(".\\export\\");
    ASSERT_NE(k, CDimm::NoFolder);
    EXPECT_EQ(m_table.GetLocator(CResourceName("HERO"), 1016), KeyFileWriter::FolderLocator(k));
    // Undoes both steps: the entry goes, and so does the folder, because the add had listed it.
    ASSERT_TRUE(m_dimm.RemoveLooseResource(".\\export\\", CResourceName("HERO"), 1016));
    EXPECT_EQ(m_table.FindEntry(CResourceName("HERO"), 1016), nullptr);
    EXPECT_EQ(m_dimm.GetIndexedFolderIndex(".\\export\\"), CDimm::NoFolder);

    // In a listed folder the folder stays.
    ASSERT_TRUE(m_dimm.AddLooseResource(".\\override\\", CResourceName("HERO"), 1016));
    EXPECT_EQ(m_table.GetLocator(CResourceName("HERO"), 1016), 0xFFF00000u);
    ASSERT_TRUE(m_dimm.RemoveLooseResource(".\\override\\", CResourceName("HERO"), 1016));
    EXPECT_EQ(m_dimm.GetIndexedFolderIndex(".\\override\\"), 0);
}

TEST_F(KeyTableTest, LooseResourceIsRefusedWhenItsFolderCannotBeListed)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    // The loop runs on the list's own count rather than a fixed number, so it ends exactly at the
    // limit.
    for (int i = 0; m_dimm.m_indexedFolders.GetCount() < CDimm::MaxIndexedFolders; ++i) {
        CString folder;
        folder.Format(".\\f%d\\", i);
        ASSERT_TRUE(m_dimm.AddIndexedFolder(folder, FALSE));
    }
    EXPECT_FALSE(m_dimm.AddLooseResource(".\\export\\", CResourceName("HERO"), 1016));
    EXPECT_EQ(m_table.FindEntry(CResourceName("HERO"), 1016), nullptr);
    // A refused add must leave no registration behind, since only one loose resource may be
    // registered at a time.
    EXPECT_EQ(m_dimm.m_looseResourceRegistered, 0);
}

using KeyTableDeathTest = KeyTableTest;

TEST_F(KeyTableDeathTest, MisusedEntriesAndLooseResourcesAreAssertionFailures)
{
    ASSERT_TRUE(Load(ThreeResourceKey()));
    // The statement runs in a child process that must exit with code 3 and print "Assertion".
    // Whatever it does to the table there leaves this process unchanged.
    EXPECT_EXIT(m_table.RemoveEntry(CResourceName("NOSUCH"), 1), ::testing::ExitedWithCode(3), "Assertion");
    // Nothing is registered at this point, so there is no loose resource to remove.
    EXPECT_EXIT(m_dimm.RemoveLooseResource(".\\x\\", CResourceName("HERO"), 1016), ::testing::ExitedWithCode(3),
                "Assertion");
    // This add runs in the test process itself, so the child started next inherits a registered
    // resource and its own add is the second one.
    ASSERT_TRUE(m_dimm.AddLooseResource(".\\x\\", CResourceName("HERO"), 1016));
    EXPECT_EXIT(m_dimm.AddLooseResource(".\\x\\", CResourceName("OTHER"), 1016), ::testing::ExitedWithCode(3),
                "Assertion");
    m_dimm.RemoveLooseResource(".\\x\\", CResourceName("HERO"), 1016);
}

// ---- Writing into a folder ---------------------------------------------------------------

TEST_F(KeyTableTest, WritingIntoAFolderRepointsTheEntryKeepingItsLowBits)
{
    ASSERT_TRUE(m_dimm.AddIndexedFolder(".\\override\\", FALSE));
    ASSERT_TRUE(Load(ThreeResourceKey()));
    CResource* pSpell = m_table.GetResourceObject(CResourceName("SPWI101"), 1006);
    ASSERT_NE(pSpell, nullptr);
    const char bytes[] = "SPL V1  data";
    // The length is 12, not the size of the array, which leaves out the closing NUL. Writing also
    // lists the target folder, as the next lines check.
    ASSERT_TRUE(m_dimm.WriteResourceToFolder(".\\characters\\", pSpell, bytes, 12));
    int k = m_dimm.GetIndexedFolderIndex(".\\characters\\");
    ASSERT_NE(k, CDimm::NoFolder);
    // Only the folder part of the locator is replaced. The old value was 1, so the result is the
    // locator of folder k with 1 in its low bits.
    EXPECT_EQ(m_table.GetLocator(CResourceName("SPWI101"), 1006), KeyFileWriter::FolderLocator(k) | 1u);
    EXPECT_EQ(pSpell->GetLocator(), KeyFileWriter::FolderLocator(k) | 1u);

    FILE* f = std::fopen((m_dir / "characters/SPWI101.SPL").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char back[32] = {};
    // The buffer is larger than the data, so a file that is too long would show up as a count
    // above 12.
    EXPECT_EQ(std::fread(back, 1, sizeof(back), f), 12u);
    std::fclose(f);
    EXPECT_EQ(std::string(back, 12), std::string(bytes, 12));

    // The first form writes the resource's own data, demanded for the write;
    // the release then takes the new locator.
    fixtures::LooseFolder(m_dir / "override").AddFile("ar0100.are", "AREAV1.0");
    // The scan points AR0100 at the loose file just written, which gives the following write real
    // data to load.
    m_table.ScanFolder(".\\override\\");
    CResource* pArea = m_table.GetResourceObject(CResourceName("AR0100"), 1010);
    ASSERT_NE(pArea, nullptr);
    ASSERT_TRUE(m_dimm.WriteResourceToFolder(".\\characters\\", pArea));
    // The demand made for the write has been released again, so the caller sees no change in the
    // count.
    EXPECT_EQ(pArea->GetDemandCount(), 0);
    // The locator before the write was 0xFFF00000, with no low bits set, so here the folder
    // locator stands alone.
    EXPECT_EQ(pArea->GetLocator(), KeyFileWriter::FolderLocator(k));
    f = std::fopen((m_dir / "characters/AR0100.ARE").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(back, 1, sizeof(back), f), 8u);
    std::fclose(f);
    EXPECT_EQ(std::string(back, 8), "AREAV1.0");
    m_table.ReleaseObject(pArea);

    // An object outside the key table has no name to write under.
    CResource outside;
    EXPECT_FALSE(m_dimm.WriteResourceToFolder(".\\characters\\", &outside, bytes, 12));
    m_table.ReleaseObject(pSpell);
}

} // namespace
