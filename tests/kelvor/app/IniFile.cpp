// The INI text reader and writer: the line rules from both sources, the
// lookups and the cached section, and a file written and read back.
#include "app/CIniFile.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"

#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TempFolder.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every section and entry as "[name]key=value;key=value|".
std::string Dump(const CIniFile& ini)
{
    // Sections and entries come out in list order with names spelled as stored, so a comparison
    // checks order and letter case as well as content. A section without entries gives "[S]|", and
    // an object without sections gives the empty text.
    std::string out;
    POSITION pos = ini.GetHeadPosition();
    while (pos != nullptr) {
        // GetNext returns the element at pos and moves pos on, so pos is null once the last
        // section has been taken.
        const auto* pSection = static_cast<const CIniSection*>(ini.GetNext(pos));
        out += "[" + std::string((LPCSTR)pSection->m_name) + "]";
        POSITION entryPos = pSection->GetHeadPosition();
        bool first = true;
        while (entryPos != nullptr) {
            const auto* pEntry = static_cast<const CIniEntry*>(pSection->GetNext(entryPos));
            out += (first ? "" : ";") + std::string((LPCSTR)pEntry->m_key) + "=" + std::string((LPCSTR)pEntry->m_value);
            first = false;
        }
        out += "|";
    }
    return out;
}

std::string ReadAll(const std::string& posixPath)
{
    // Binary mode keeps CR LF pairs as they are on disk, which the exact comparison of a written
    // file depends on. A file that cannot be opened reads as empty text.
    std::ifstream in(posixPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// INI resources in the override folder of a game application.
class IniFileTest : public OverrideFolderTest {
protected:
    // The first text of each pair is the name later given to LoadFromResource, without an
    // extension.
    void Install(const std::vector<std::pair<std::string, std::string>>& files) { InstallFiles("ini", files); }
};

struct LineCase {
    const char* what;
    std::string text;
    // What the load returns: accepted key lines, not the entries left afterwards. "k=1", "K=2", "k
    // = 3" count 3 although a single entry remains.
    int stored;
    std::string dump;
};

// Rules that hold for both sources (lines ended by LF or CR LF).
const LineCase kLineCases[] = {
    {"repeated section merges, later key wins, short lines skipped",
     "[Sec]\nkey = v1\n[sec]\nKEY=v2\nk=\n=x\n", 2, "[Sec]key=v2|"},
    {"lines before the first section are neither stored nor counted",
     "a=b\nfree text\n[S]\nc=d\n", 1, "[S]c=d|"},
    {"a key written twice is counted twice and keeps the last value",
     "[S]\nk=1\nK=2\nk = 3\n", 3, "[S]k=3|"},
    {"empty brackets are too short; brackets round a blank open the empty name",
     "[]\n[ ]\nx=1\n", 1, "[]x=1|"},
    {"without a closing bracket the line is ignored",
     "[Sec\nx=1\n", 0, ""},
    {"comments begin with ; or /",
     "[S]\n;a=b\n/c=d\n//e=f\ng=h\n", 1, "[S]g=h|"},
    {"name trimmed, text after the bracket ignored, key and value trimmed, later = kept",
     "  [ Main Sec ] trailing\n\t alpha  =  b = c \t\n", 1, "[Main Sec]alpha=b = c|"},
    {"an entry needs a key and something after the =",
     "[S]\n= value\nkey =\nkey=  \nab\nno equals here\n", 0, "[S]|"},
    {"CR LF endings and blank lines",
     "[A]\r\n\r\nk=v\r\n\r\n[B]\r\nx=y\r\n", 2, "[A]k=v|[B]x=y|"},
    {"a last line without a line end",
     "[A]\nk=v", 1, "[A]k=v|"},
    {"nothing", "", 0, ""},
};

TEST_F(IniFileTest, LineRulesFromAResource)
{
    std::vector<std::pair<std::string, std::string>> files;
    // Each case becomes a resource named by its index, and the loop below builds the same name
    // again to load it.
    for (size_t i = 0; i < std::size(kLineCases); ++i)
        files.push_back({"CASE" + std::to_string(i), kLineCases[i].text});
    // A lone carriage return ends a line only in a resource.
    files.push_back({"CRONLY", "[S]\rk=v\r\r\rm=n"});
    Install(files);

    // One object serves all cases, so each load has to drop the previous content: the "nothing"
    // case expects an empty dump right after a case that left "[A]k=v|".
    CIniFile ini;
    for (size_t i = 0; i < std::size(kLineCases); ++i) {
        SCOPED_TRACE(kLineCases[i].what);
        EXPECT_EQ(ini.LoadFromResource(("CASE" + std::to_string(i)).c_str()), kLineCases[i].stored);
        EXPECT_EQ(Dump(ini), kLineCases[i].dump);
    }
    // The three returns in a row end "k=v" and add two blank lines, which are skipped without
    // being counted, so the two key lines give 2.
    EXPECT_EQ(ini.LoadFromResource("CRONLY"), 2);
    EXPECT_EQ(Dump(ini), "[S]k=v;m=n|");
}

TEST_F(IniFileTest, LineRulesFromAFile)
{
    CIniFile ini;
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so the load must read the disk again each time and
        // not answer from an earlier read.
        m_dir.WriteFile("case.ini", c.text);
        EXPECT_EQ(ini.LoadFromFile(".\\case.ini"), c.stored);
        EXPECT_EQ(Dump(ini), c.dump);
    }
}

TEST_F(IniFileTest, MissingSourcesLoadNothingAndClearWhatWasThere)
{
    Install({{"GOOD", "[S]\nk=v\n"}});
    CIniFile ini;
    ASSERT_EQ(ini.LoadFromResource("GOOD"), 1);
    EXPECT_EQ(ini.LoadFromResource("NOSUCH"), 0);
    EXPECT_TRUE(ini.IsEmpty());
    // The cache points at a section of the list, so it has to be dropped together with the
    // sections or it would outlive them.
    EXPECT_EQ(ini.GetCachedSection(), nullptr);

    // Loaded again so that the next failing source has something to clear; on an already empty
    // object the check would prove nothing.
    ASSERT_EQ(ini.LoadFromResource("GOOD"), 1);
    EXPECT_EQ(ini.LoadFromResource(""), 0);
    EXPECT_TRUE(ini.IsEmpty());

    ASSERT_EQ(ini.LoadFromResource("GOOD"), 1);
    EXPECT_EQ(ini.LoadFromFile(".\\absent.ini"), 0);
    EXPECT_TRUE(ini.IsEmpty());
    EXPECT_EQ(ini.GetValue("S", "k"), nullptr);

    // The resource gave its data back.
    CDimm& dimm = m_app->m_dimm;
    CResource* pObject = dimm.GetResourceObject(CResourceName("GOOD"), 2050);
    ASSERT_NE(pObject, nullptr);
    // GOOD was loaded three times above. A load that kept its demand or its request would leave a
    // count above zero here.
    EXPECT_EQ(pObject->GetDemandCount(), 0);
    EXPECT_EQ(pObject->GetRequestCount(), 0);
    // Pairs with GetResourceObject above.
    dimm.ReleaseResourceObject(pObject);
}

TEST(IniFileLookup, SectionsAndKeysIgnoreCaseAndTheCacheFollowsFinds)
{
    fixtures::TempFolder dir(/*enter=*/true);
    dir.WriteFile("a.ini", "[One]\nKey=First\n[Two]\nkey=Second\n");
    CIniFile ini;
    ASSERT_EQ(ini.LoadFromFile(".\\a.ini"), 2);

    // The order of these two finds matters: "TWO" comes last, so the cache checks below expect
    // pTwo.
    CIniSection* pOne = ini.FindSection("one");
    CIniSection* pTwo = ini.FindSection("TWO");
    ASSERT_NE(pOne, nullptr);
    ASSERT_NE(pTwo, nullptr);
    // The cache is the last section found; a failed find leaves it.
    EXPECT_EQ(ini.GetCachedSection(), pTwo);
    EXPECT_EQ(ini.FindSection("three"), nullptr);
    EXPECT_EQ(ini.GetCachedSection(), pTwo);

    // The cached section is still Two, which also has this key, with the value "Second". Getting
    // "First" shows that the section name decides and not the cache.
    CIniEntry* pEntry = ini.GetValue("oNe", "KEY");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_STREQ((LPCSTR)pEntry->m_value, "First");
    EXPECT_EQ(ini.GetCachedSection(), pOne);
    ASSERT_NE(ini.FindEntry("two", "kEy"), nullptr);
    EXPECT_STREQ((LPCSTR)ini.FindEntry("two", "kEy")->m_value, "Second");
    EXPECT_EQ(ini.GetValue("two", "absent"), nullptr);
    EXPECT_EQ(ini.GetValue("absent", "key"), nullptr);

    // SetValue: replaces in place, appends a key, appends a section.
    ini.SetValue("TWO", "KEY", "changed");
    ini.SetValue("two", "extra", "1");
    ini.SetValue("Three", "k", "v");
    // Replacing a value keeps the spelling already stored: "TWO" and "KEY" change the entry but
    // leave "[Two]key" as the file had it.
    EXPECT_EQ(Dump(ini), "[One]Key=First|[Two]key=changed;extra=1|[Three]k=v|");

    ini.Clear();
    EXPECT_TRUE(ini.IsEmpty());
    EXPECT_EQ(ini.GetCachedSection(), nullptr);
    EXPECT_EQ(ini.GetValue("One", "Key"), nullptr);
}

TEST(IniFileWrite, WrittenFileHasCrLfLinesAndReadsBackTheSame)
{
    fixtures::TempFolder dir(/*enter=*/true);
    // Built with the settings-file writer, read, written again and re-read.
    fixtures::IniWriter source;
    source.Section("Program Options").Set("Full Screen", 0).Set("Path", "C:\\game\\data").Comment("skip me");
    // The blanks round 80 are trimmed on reading. A line splits at its first equals sign, so the
    // value "=" survives and is written as "Empty Looking==".
    source.Section("Sounds").Set("Volume", " 80 ").Set("Empty Looking", "=");
    ASSERT_TRUE(source.WriteTo(dir / "source.ini"));

    CIniFile first;
    // Two entries in each section; the comment line is not counted.
    ASSERT_EQ(first.LoadFromFile(".\\source.ini"), 4);
    ASSERT_TRUE(first.WriteToFile(".\\copy.ini"));
    // The copy is made from the stored entries alone, so the comment is gone. A blank line follows
    // each section, the last one included.
    EXPECT_EQ(ReadAll(dir / "copy.ini"),
              "[Program Options]\r\nFull Screen=0\r\nPath=C:\\game\\data\r\n\r\n"
              "[Sounds]\r\nVolume=80\r\nEmpty Looking==\r\n\r\n");

    CIniFile second;
    EXPECT_EQ(second.LoadFromFile(".\\copy.ini"), 4);
    EXPECT_EQ(Dump(second), Dump(first));

    // An empty file writes nothing.
    CIniFile empty;
    // Having nothing to write still counts as success.
    ASSERT_TRUE(empty.WriteToFile(".\\empty.ini"));
    EXPECT_EQ(ReadAll(dir / "empty.ini"), "");
}

TEST(IniFileWrite, FileThatCannotBeCreatedFails)
{
    fixtures::TempFolder dir(/*enter=*/true);
    CIniFile ini;
    ini.SetValue("S", "k", "v");
    // The folder does not exist, so the file cannot be created, and the failure is reported
    // through the return value.
    EXPECT_FALSE(ini.WriteToFile(".\\no such folder\\x.ini"));
}

} // namespace
