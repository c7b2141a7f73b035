// The saved-game archive: packing a save folder into "VESHARN.SAV" and
// expanding an archive into a folder again, with archives built by the
// fixture writer, well-formed and malformed.
#include "resource/DkDimm.h"
#include "frame/DkDriveAlias.h"
#include "frame/Dravek.h"

#include "dravek/DravekTestFrame.h"
#include "fixtures/IniWriter.h"
#include "fixtures/SaveArchiveWriter.h"
#include "fixtures/TempFolder.h"
#include "fixtures/WriterUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fixtures::SaveArchiveWriter;

bool Exists(const std::string& posixPath)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(posixPath, ignored));
}

std::string ReadAll(const std::string& posixPath)
{
    std::ifstream in(posixPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of the plain files in a folder.
std::set<std::string> FilesIn(const std::string& posixFolder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(posixFolder, ignored))
        if (!entry.is_directory())
            names.insert(entry.path().filename().string());
    return names;
}

// Bytes that zlib cannot shrink (a fixed pseudo-random sequence).
std::string Incompressible(size_t n)
{
    std::string bytes(n, '\0');
    uint32_t x = 0x12345678u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Bytes that compress well, different for each seed.
std::string Pattern(size_t n, int seed)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i / 7 + seed) & 0xFF);
    return bytes;
}

std::vector<SaveArchiveWriter::Entry> ParseFile(const std::string& posixPath)
{
    std::vector<SaveArchiveWriter::Entry> entries;
    EXPECT_TRUE(SaveArchiveWriter::Parse(ReadAll(posixPath), entries)) << posixPath;
    return entries;
}

class SaveArchive : public ::testing::Test {
protected:
    fixtures::TempFolder m_dir{/*enter=*/true};
    CDimm m_dimm;
};

} // namespace

// ---- Writing -------------------------------------------------------------------------------

TEST_F(SaveArchive, PacksOnlyTheAreaFilesAndDeletesThem)
{
    const std::string area = Pattern(5000, 1);
    m_dir.WriteFile("save/s/VESHARN.GAM", "game");
    m_dir.WriteFile("save/s/WORLDMAP.WMP", "map");
    m_dir.WriteFile("save/s/P1.BMP", "portrait");
    m_dir.WriteFile("save/s/AR0100.ARE", area);

    ASSERT_EQ(m_dimm.WriteSaveArchive(".\\save\\s\\"), TRUE);

    const std::string archive = ReadAll(m_dir / "save/s/VESHARN.SAV");
    ASSERT_GE(archive.size(), 12u);
    EXPECT_EQ(archive.substr(0, 8), "SAV V1.0");
    EXPECT_EQ(archive.substr(8, 4), std::string("\x0B\0\0\0", 4)); // "AR0100.ARE" and its NUL
    std::vector<SaveArchiveWriter::Entry> entries = ParseFile(m_dir / "save/s/VESHARN.SAV");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "AR0100.ARE");
    EXPECT_EQ(entries[0].content, area);

    EXPECT_EQ(FilesIn(m_dir / "save/s"),
              (std::set<std::string>{"VESHARN.GAM", "WORLDMAP.WMP", "P1.BMP", "VESHARN.SAV"}));
}

// The manager keeps its compressor and buffers from pack to pack: a pack
// after larger and incompressible files, and one after a failed pack, give
// the same bytes as a fresh manager's pack of the same files.
TEST_F(SaveArchive, KeptCompressorAndBuffersGiveAFreshPacksBytes)
{
    const auto packOnce = [&](CDimm& dimm, const std::string& folder, const std::vector<std::string>& contents) {
        for (size_t i = 0; i < contents.size(); ++i)
            m_dir.WriteFile(folder + "/AR" + std::to_string(100 + i) + ".ARE", contents[i]);
        EXPECT_EQ(dimm.WriteSaveArchive((".\\" + folder + "\\").c_str()), TRUE);
        return ReadAll(m_dir / (folder + "/VESHARN.SAV"));
    };
    const std::vector<std::string> small = {Pattern(300, 1), "", Pattern(70000, 2), Pattern(10, 3)};

    // Warmed up by large, incompressible files first.
    packOnce(m_dimm, "save/a", {Incompressible(200000), Pattern(150000, 4)});
    const std::string reused = packOnce(m_dimm, "save/b", small);
    // A pack that fails (no folder) leaves the kept state usable.
    EXPECT_EQ(m_dimm.WriteSaveArchive(".\\missing\\"), FALSE);
    const std::string again = packOnce(m_dimm, "save/c", small);

    CDimm fresh;
    const std::string expected = packOnce(fresh, "save/d", small);
    EXPECT_EQ(reused, expected);
    EXPECT_EQ(again, expected);
}

// The records are gathered in an output buffer that is written out when the
// next record does not fit and grows for a record larger than itself: the
// archive is byte for byte what compress2 at level 1 gives for each file, in
// listing order, whatever the records before it were, in a kept workspace
// as in a fresh manager's.
TEST_F(SaveArchive, ArchiveBytesAreCompress2sRecordsInListingOrder)
{
    using Files = std::vector<std::pair<std::string, std::string>>;
    const auto pack = [&](CDimm& dimm, const std::string& folder, const Files& files) {
        for (const auto& file : files)
            m_dir.WriteFile(folder + "/" + file.first, file.second);
        EXPECT_EQ(dimm.WriteSaveArchive((".\\" + folder + "\\").c_str()), TRUE);
        return ReadAll(m_dir / (folder + "/VESHARN.SAV"));
    };
    const auto expected = [](const Files& files) {
        SaveArchiveWriter writer;
        for (const auto& file : files)
            writer.AddFile(file.first, file.second);
        return writer.Bytes();
    };
    // Listing order: names given here already sorted.
    const Files large = {
        {"AR0001.ARE", Incompressible(100000)}, {"AR0002.ARE", Incompressible(120000)},
        {"AR0003.ARE", Incompressible(90000)},  {"AR0004.ARE", ""},
        {"AR0005.ARE", Incompressible(700000)}, {"AR0006.ARE", Pattern(1 << 20, 5)},
        {"AR0007.ARE", Pattern(5553, 6)},
    };
    const Files small = {{"AR0100.ARE", Pattern(65536, 1)}, {"AR0101.ARE", "x"}, {"AR0102.STO", Pattern(300, 2)}};

    EXPECT_EQ(pack(m_dimm, "save/a", large), expected(large));
    EXPECT_EQ(pack(m_dimm, "save/b", small), expected(small));
    CDimm fresh;
    EXPECT_EQ(pack(fresh, "save/c", small), expected(small));
    // The packed files are gone, and only they.
    EXPECT_EQ(FilesIn(m_dir / "save/a"), std::set<std::string>{"VESHARN.SAV"});
}

TEST_F(SaveArchive, LooseFilesAndSubFoldersStayOutOfTheArchive)
{
    // The saved-game file is matched by its first ten characters, the world
    // map by twelve, bitmaps by their last three, all without case.
    const std::vector<std::string> loose = {"VESHARN.GAM", "vesharn.gaX", "VESHARN.GA", "worldmap.wmpOLD",
                                            "P2.bmp",      "SHOT.BMP",    "vesharn.sav"};
    for (const std::string& name : loose)
        m_dir.WriteFile("save/s/" + name, name);
    m_dir.WriteFile("save/s/sub/AR0200.ARE", "inner");

    ASSERT_EQ(m_dimm.WriteSaveArchive(".\\save\\s\\"), TRUE);
    // The old archive of that name was replaced by the signature alone.
    EXPECT_EQ(FilesIn(m_dir / "save/s"), std::set<std::string>(loose.begin(), loose.end()));
    for (const std::string& name : loose) {
        if (name != "vesharn.sav") {
            EXPECT_EQ(ReadAll(m_dir / ("save/s/" + name)), name) << name;
        }
    }
    EXPECT_EQ(ReadAll(m_dir / "save/s/vesharn.sav"), "SAV V1.0");
    EXPECT_EQ(ReadAll(m_dir / "save/s/sub/AR0200.ARE"), "inner");

    // Names that merely resemble a loose one are packed.
    m_dir.WriteFile("save/t/VESHARN.GM", "a");
    m_dir.WriteFile("save/t/BMP.TXT", "b");
    m_dir.WriteFile("save/t/WORLDMAP.WM", "c");
    ASSERT_EQ(m_dimm.WriteSaveArchive(".\\save\\t\\"), TRUE);
    std::vector<SaveArchiveWriter::Entry> entries = ParseFile(m_dir / "save/t/VESHARN.SAV");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(FilesIn(m_dir / "save/t"), std::set<std::string>{"VESHARN.SAV"});
}

TEST_F(SaveArchive, FolderOfLooseFilesOnlyPacksToTheSignature)
{
    m_dir.WriteFile("save/s/VESHARN.GAM", "game");
    m_dir.WriteFile("save/s/WORLDMAP.WMP", "map");
    m_dir.WriteFile("save/s/P1.BMP", "a");
    m_dir.WriteFile("save/s/P2.BMP", "b");

    ASSERT_EQ(m_dimm.WriteSaveArchive(".\\save\\s\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "save/s/VESHARN.SAV"), "SAV V1.0");
    EXPECT_EQ(FilesIn(m_dir / "save/s").size(), 5u);
}

TEST_F(SaveArchive, WritingFailsWithoutAnArchiveAndTouchesNoFile)
{
    // A folder that cannot be listed creates nothing.
    EXPECT_EQ(m_dimm.WriteSaveArchive(".\\missing\\"), FALSE);
    EXPECT_FALSE(Exists(m_dir / "missing"));

    // A listed file that cannot be opened stops the packing after others
    // were already packed: the archive goes, every source stays.
    m_dir.WriteFile("save/s/AR0100.ARE", "one");
    fs::create_symlink(m_dir / "nowhere", m_dir / "save/s/AR0200.ARE");
    m_dir.WriteFile("save/s/AR0300.ARE", "three");
    EXPECT_EQ(m_dimm.WriteSaveArchive(".\\save\\s\\"), FALSE);
    EXPECT_FALSE(Exists(m_dir / "save/s/VESHARN.SAV"));
    EXPECT_EQ(ReadAll(m_dir / "save/s/AR0100.ARE"), "one");
    EXPECT_EQ(ReadAll(m_dir / "save/s/AR0300.ARE"), "three");
}

// An empty first file, a file larger than the first buffers that does not
// compress (its stream is longer than the file), then smaller files that
// reuse the grown buffers: everything comes back as it was.
TEST_F(SaveArchive, RoundTripKeepsEveryFile)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"A.ARE", ""},
        {"B.ARE", Incompressible(100000)},
        {"C.STO", Pattern(70000, 3)},
        {"D.TOH", "short"},
        {"E.ARE", Incompressible(300)},
    };
    for (const auto& file : files)
        m_dir.WriteFile("save/s/" + file.first, file.second);
    m_dir.WriteFile("save/s/VESHARN.GAM", "game");

    ASSERT_EQ(m_dimm.WriteSaveArchive(".\\save\\s\\"), TRUE);
    std::vector<SaveArchiveWriter::Entry> entries = ParseFile(m_dir / "save/s/VESHARN.SAV");
    ASSERT_EQ(entries.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(entries[i].name, files[i].first);
        EXPECT_EQ(entries[i].rawLength, files[i].second.size());
    }
    EXPECT_GT(entries[1].packedLength, 100000u);

    // Load: the save folder copied into the temporary folder, then expanded.
    m_dir.WriteFile("temp/STALE.ARE", "stale");
    ASSERT_EQ(m_dimm.CopyFolderFiles(".\\save\\s\\", ".\\temp\\"), TRUE);
    ASSERT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\s\\"), TRUE);
    for (const auto& file : files) {
        ASSERT_TRUE(Exists(m_dir / ("temp/" + file.first))) << file.first;
        EXPECT_EQ(ReadAll(m_dir / ("temp/" + file.first)), file.second) << file.first;
    }
    EXPECT_EQ(ReadAll(m_dir / "temp/VESHARN.GAM"), "game");
    EXPECT_FALSE(Exists(m_dir / "temp/STALE.ARE"));
    EXPECT_FALSE(Exists(m_dir / "temp/VESHARN.SAV"));
}

// ---- Reading -------------------------------------------------------------------------------

TEST(SaveArchiveName, LeadingDigitsAndTheirDashAreCut)
{
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {".\\save\\123456789-Quick Save\\", "Quick Save"},
        {".\\save\\123456789-Quick Save", "Quick Save"},
        {".\\save\\default\\", "default"},
        {"default", "default"},
        {".\\save\\000000002-My-Game\\", "My-Game"},
        {".\\save\\12a-Game\\", "12a-Game"},     // the "-" does not follow the digits
        {".\\save\\Game-12\\", "Game-12"},
        {".\\save\\12 -Game\\", "12 -Game"},
        {".\\mpsave\\000000003-\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDimm::GetSaveName(c.path), CString(c.name)) << c.path;
}

TEST_F(SaveArchive, ReaderPrefersTheArchiveNamedAfterTheSave)
{
    SaveArchiveWriter().AddFile("QUICK.ARE", "quick").WriteTo(m_dir / "temp/Quick Save.SAV");
    SaveArchiveWriter().AddFile("PLAIN.ARE", "plain").WriteTo(m_dir / "temp/VESHARN.SAV");

    ASSERT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\123456789-Quick Save\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "temp/QUICK.ARE"), "quick");
    EXPECT_FALSE(Exists(m_dir / "temp/PLAIN.ARE"));
    // Both archive copies are gone afterwards.
    EXPECT_EQ(FilesIn(m_dir / "temp"), std::set<std::string>{"QUICK.ARE"});

    // Without the named one, "VESHARN.SAV" is read.
    SaveArchiveWriter().AddFile("PLAIN.ARE", "plain").WriteTo(m_dir / "temp/VESHARN.SAV");
    ASSERT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\000000001-Other\\"), TRUE);
    EXPECT_EQ(FilesIn(m_dir / "temp"), std::set<std::string>{"PLAIN.ARE"});
}

TEST_F(SaveArchive, MissingArchiveSucceedsOnlyForTheDefaultSave)
{
    fs::create_directories(m_dir / "temp");
    m_dir.WriteFile("temp/OLD.ARE", "old");
    m_dir.WriteFile("temp/VESHARN.GAM", "game");
    m_dir.WriteFile("temp/P1.BMP", "p");
    m_dir.WriteFile("temp/sub/X.ARE", "x");

    EXPECT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\default\\"), TRUE);
    // The clean-up ran: only the loose files and the sub-folder stay.
    EXPECT_EQ(FilesIn(m_dir / "temp"), (std::set<std::string>{"VESHARN.GAM", "P1.BMP"}));
    EXPECT_TRUE(Exists(m_dir / "temp/sub/X.ARE"));

    EXPECT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\000000001-Default\\"), FALSE);
    EXPECT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\000000001-other\\"), FALSE);
}

TEST_F(SaveArchive, SignatureIsComparedWithoutCase)
{
    SaveArchiveWriter().SetSignature("sav v1.0").AddFile("A.ARE", "a").WriteTo(m_dir / "temp/VESHARN.SAV");
    EXPECT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\x\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "temp/A.ARE"), "a");

    for (const char* signature : {"SAV V2.0", "SAV V1"}) {
        SaveArchiveWriter().SetSignature(signature).AddFile("B.ARE", "b").WriteTo(m_dir / "temp/VESHARN.SAV");
        EXPECT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\x\\"), FALSE) << signature;
        EXPECT_FALSE(Exists(m_dir / "temp/B.ARE"));
    }
    // An archive shorter than its signature.
    fixtures::WriteFileBytes(m_dir / "temp/VESHARN.SAV", "SAV");
    EXPECT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\x\\"), FALSE);
}

TEST_F(SaveArchive, EmptyFileComesBackEmpty)
{
    SaveArchiveWriter().AddFile("EMPTY.ARE", "").AddFile("NEXT.ARE", "next").WriteTo(m_dir / "temp/VESHARN.SAV");
    ASSERT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\x\\"), TRUE);
    ASSERT_TRUE(Exists(m_dir / "temp/EMPTY.ARE"));
    EXPECT_EQ(fs::file_size(m_dir / "temp/EMPTY.ARE"), 0u);
    EXPECT_EQ(ReadAll(m_dir / "temp/NEXT.ARE"), "next");
}

// Record names become file names in the target folder; lengths must stay
// inside the archive. Each bad record stops the read with 0 after the good
// record before it was expanded, and nothing is written outside the folder.
TEST_F(SaveArchive, MalformedRecordsStopTheRead)
{
    using Record = SaveArchiveWriter::Record;
    auto named = [](const std::string& nameField) {
        Record r = SaveArchiveWriter::FileRecord("X", "evil");
        r.name = nameField;
        r.nameLength = static_cast<uint32_t>(nameField.size());
        return r;
    };
    Record packedPastEnd = SaveArchiveWriter::FileRecord("LONG.ARE", "data");
    packedPastEnd.packedLength += 1;
    Record hugePacked = SaveArchiveWriter::FileRecord("HUGE.ARE", "data");
    hugePacked.packedLength = 0xFFFFFFFFu;
    // Deflate never expands a few bytes to 4 GiB: the raw length is damaged.
    Record hugeRaw = SaveArchiveWriter::FileRecord("RAW.ARE", "data");
    hugeRaw.rawLength = 0xFFFFFFF0u;
    Record namePastEnd = SaveArchiveWriter::FileRecord("NAME.ARE", "data");
    namePastEnd.nameLength = 0xFFFFFFF0u;

    struct Case {
        const char* what;
        std::string tail; // the bytes after the good record
    } cases[] = {
        {"backslash", SaveArchiveWriter().Add(named(std::string("..\\evil\0", 8))).Bytes().substr(8)},
        {"slash", SaveArchiveWriter().Add(named(std::string("../evil\0", 8))).Bytes().substr(8)},
        {"slash inside", SaveArchiveWriter().Add(named(std::string("sub/evil\0", 9))).Bytes().substr(8)},
        {"drive", SaveArchiveWriter().Add(named(std::string("C:evil\0", 7))).Bytes().substr(8)},
        {"dot", SaveArchiveWriter().Add(named(std::string(".\0", 2))).Bytes().substr(8)},
        {"dot dot", SaveArchiveWriter().Add(named(std::string("..\0", 3))).Bytes().substr(8)},
        {"empty name", SaveArchiveWriter().Add(named(std::string("\0", 1))).Bytes().substr(8)},
        {"length 0", SaveArchiveWriter().Add(named("")).Bytes().substr(8)},
        {"no NUL at the end", SaveArchiveWriter().Add(named("evil")).Bytes().substr(8)},
        {"packed past the end", SaveArchiveWriter().Add(packedPastEnd).Bytes().substr(8)},
        {"huge packed length", SaveArchiveWriter().Add(hugePacked).Bytes().substr(8)},
        {"raw length past what the packed bytes can hold", SaveArchiveWriter().Add(hugeRaw).Bytes().substr(8)},
        {"name past the end", SaveArchiveWriter().Add(namePastEnd).Bytes().substr(8)},
        {"the archive itself", SaveArchiveWriter().AddFile("vesharn.sav", "evil").Bytes().substr(8)},
        {"cut name length", std::string("\x05\0", 2)},
        {"cut lengths", std::string("\x02\0\0\0Z\0\x04\0\0", 9)},
    };
    for (const Case& c : cases) {
        fixtures::TempFolder dir(/*enter=*/true);
        SaveArchiveWriter writer;
        writer.AddFile("GOOD.ARE", "good").AppendBytes(c.tail);
        ASSERT_TRUE(writer.WriteTo(dir / "temp/VESHARN.SAV"));
        CDimm dimm;
        EXPECT_EQ(dimm.ReadSaveArchive(".\\temp\\", ".\\save\\x\\"), FALSE) << c.what;
        EXPECT_EQ(ReadAll(dir / "temp/GOOD.ARE"), "good") << c.what;
        EXPECT_EQ(FilesIn(dir / "temp"), std::set<std::string>{"GOOD.ARE"}) << c.what;
        EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{}) << c.what;
    }
}

TEST_F(SaveArchive, NamesWithDotsInsideStayLegal)
{
    SaveArchiveWriter().AddFile("A..B", "ab").AddFile(".hidden", "h").WriteTo(m_dir / "temp/VESHARN.SAV");
    EXPECT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\x\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "temp/A..B"), "ab");
    EXPECT_EQ(ReadAll(m_dir / "temp/.hidden"), "h");
}

// A raw length smaller than the content: the first expansion finds its room
// too small and the second, with twice the buffers' capacity, succeeds when
// the content fits. The buffers are at least 65535 bytes.
TEST_F(SaveArchive, ShortRawLengthSucceedsOnTheDoubledTry)
{
    const std::string content = Pattern(120000, 5);
    SaveArchiveWriter::Record record = SaveArchiveWriter::FileRecord("BIG.ARE", content);
    record.rawLength = 1000;
    SaveArchiveWriter().Add(record).AddFile("AFTER.ARE", "after").WriteTo(m_dir / "temp/VESHARN.SAV");

    ASSERT_EQ(m_dimm.ReadSaveArchive(".\\temp\\", ".\\save\\x\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "temp/BIG.ARE"), content);
    EXPECT_EQ(ReadAll(m_dir / "temp/AFTER.ARE"), "after");
}

TEST(SaveArchiveDeathTest, DamagedStreamsFailTheirAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::TempFolder dir(/*enter=*/true);

    // Too large even for twice the capacity.
    SaveArchiveWriter::Record tooBig = SaveArchiveWriter::FileRecord("BIG.ARE", Pattern(140000, 1));
    tooBig.rawLength = 10;
    SaveArchiveWriter().Add(tooBig).WriteTo(dir / "temp/BIG.SAV");
    EXPECT_EXIT(
        {
            CDimm dimm;
            dimm.ReadSaveArchive(".\\temp\\", ".\\save\\BIG\\");
        },
        ::testing::ExitedWithCode(3),
        "After expansion, uncompress in load game failed.  Error code -5.*Please report this error and look at "
        "kelvor.log file, too!");

    // Bytes that are no zlib stream.
    SaveArchiveWriter::Record garbage = SaveArchiveWriter::FileRecord("BAD.ARE", "data");
    garbage.packed = std::string(garbage.packed.size(), '\x55');
    SaveArchiveWriter().Add(garbage).WriteTo(dir / "temp/BAD.SAV");
    EXPECT_EXIT(
        {
            CDimm dimm;
            dimm.ReadSaveArchive(".\\temp\\", ".\\save\\BAD\\");
        },
        ::testing::ExitedWithCode(3), "Uncompress in load game failed.  Error code -3.*Please report this error");
}

TEST_F(SaveArchive, FoldersGoThroughTheDriveAliases)
{
    dravektest::TestFrame frame;
    const std::string definition = "hd0:=" + fixtures::WindowsPathOf(m_dir.Path()) + "\\";
    ASSERT_TRUE(frame.m_driveAliasList.Add(new CDriveAlias(definition.c_str())));
    m_dir.WriteFile("save/s/AR0100.ARE", "area");

    fixtures::TempFolder elsewhere(/*enter=*/true);
    ASSERT_EQ(frame.m_dimm.WriteSaveArchive("hd0:\\save\\s\\"), TRUE);
    EXPECT_FALSE(Exists(m_dir / "save/s/AR0100.ARE"));
    ASSERT_EQ(frame.m_dimm.ReadSaveArchive("hd0:\\save\\s\\", "hd0:\\save\\s\\"), TRUE);
    EXPECT_EQ(ReadAll(m_dir / "save/s/AR0100.ARE"), "area");
    EXPECT_FALSE(Exists(m_dir / "save/s/VESHARN.SAV"));
}
