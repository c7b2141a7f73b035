// Drive aliases: parsing definitions, the list's ownership, resolving aliased
// and relative names against the current folder, and the frame's list as
// read from a settings file.
#include "frame/DkDriveAlias.h"
#include "win32/PathMap.h"
#include "frame/Dravek.h"

#include "fixtures/IniWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies the paths in list order, so that a test can compare them in one step. GetNext returns the
// current entry and moves pos on; an empty list starts with a null pos and gives an empty vector.
std::vector<std::string> PathsOf(const CDriveAlias& alias)
{
    std::vector<std::string> paths;
    POSITION pos = alias.m_paths.GetHeadPosition();
    while (pos != nullptr)
        paths.emplace_back(static_cast<LPCSTR>(alias.m_paths.GetNext(pos)));
    return paths;
}

std::string CurrentFolder()
{
    char buffer[MAX_PATH];
    // The returned length leaves out the terminating zero. The folder has to fit into MAX_PATH, so
    // the test with the overlong folder uses getcwd instead.
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    return std::string(buffer, length);
}

// Builds a list the way the frame does: a definition per alias, added or deleted.
void AddAll(CDriveAliasList& list, const std::vector<const char*>& definitions)
{
    for (const char* definition : definitions) {
        CDriveAlias* alias = new CDriveAlias(definition);
        // A successful Add() makes the list the owner. A refused alias still belongs to the
        // caller, who has to delete it.
        if (!list.Add(alias))
            delete alias;
    }
}

// Resolves and answers the result, or "<0>" (checking the result was untouched).
std::string Resolve(const CDriveAliasList& list, const char* name)
{
    CString result("untouched");
    if (!list.ResolveFileName(name, result)) {
        EXPECT_STREQ(result, "untouched") << name;
        return "<0>";
    }
    return std::string(static_cast<LPCSTR>(result));
}

// Makes the drive root the current folder while it lives.
struct AtDriveRoot {
    // Member initialisers run before the constructor's body, so this holds the folder from before
    // the change.
    std::string old = CurrentFolder();
    AtDriveRoot() { EXPECT_TRUE(SetCurrentDirectoryA("C:\\")); }
    ~AtDriveRoot() { SetCurrentDirectoryA(old.c_str()); }
};

} // namespace

TEST(DriveAlias, ParsesDefinitions)
{
    // The text before the first ":=" becomes the name with ":\" added, and the rest is split at
    // ";", each path getting a final backslash if it has none. So "hd0:=c:\game" gives "hd0:\" and
    // "c:\game\". An empty right side is invalid, though the name is kept; a lone ";" is valid but
    // yields no path.
    struct Case {
        const char* definition;
        BOOL valid;
        const char* name;
        std::vector<std::string> paths;
    } cases[] = {
        {"hd0:=c:\\game", TRUE, "hd0:\\", {"c:\\game\\"}},
        {"cd1:=d:\\;e:\\", TRUE, "cd1:\\", {"d:\\", "e:\\"}},
        {"hd0:=c:\\game\\", TRUE, "hd0:\\", {"c:\\game\\"}},
        {"cd2:=d:\\;", TRUE, "cd2:\\", {"d:\\"}},              // a trailing ";" adds nothing
        {"cd3:=d:\\;;e:\\", TRUE, "cd3:\\", {"d:\\", "e:\\"}}, // nor does an empty piece
        {"cd4:=;d:", TRUE, "cd4:\\", {"d:\\"}},
        {"cd5:=;", TRUE, "cd5:\\", {}},
        {"path:=.\\", TRUE, "path:\\", {".\\"}},
        {"a:=b:=c", TRUE, "a:\\", {"b:=c\\"}}, // the first ":=" splits
        {"hd0:=", FALSE, "hd0:\\", {}},
        {":=c:\\", FALSE, "", {}},
        {"hd0:c:\\game", FALSE, "", {}},
        {"", FALSE, "", {}},
    };
    for (const Case& c : cases) {
        CDriveAlias alias(c.definition);
        EXPECT_EQ(alias.m_valid, c.valid) << c.definition;
        EXPECT_STREQ(alias.m_name, c.name) << c.definition;
        EXPECT_EQ(PathsOf(alias), c.paths) << c.definition;
    }
}

TEST(DriveAliasList, AddsOnlyValidAliases)
{
    CDriveAliasList list;
    EXPECT_FALSE(list.Add(nullptr));
    CDriveAlias* invalid = new CDriveAlias("nothing");
    EXPECT_FALSE(list.Add(invalid));
    delete invalid;
    EXPECT_TRUE(list.Add(new CDriveAlias("hd0:=c:\\game")));
    EXPECT_TRUE(list.Add(new CDriveAlias("cd1:=d:\\")));
    ASSERT_EQ(list.GetCount(), 2);
    // The alias added first stays at the head. The order matters, as a name is resolved through
    // the first alias that matches.
    EXPECT_STREQ(static_cast<CDriveAlias*>(list.GetHead())->m_name, "hd0:\\");
    // Deletes the aliases and empties the list, which can be filled again afterwards.
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.Add(new CDriveAlias("hd0:=c:\\x"))); // the destructor deletes this one
}

TEST(DriveAliasList, ResolvesThroughTheFirstMatchingAlias)
{
    CDriveAliasList list;
    AddAll(list, {"hd0:=c:\\game", "cd1:=d:\\;e:\\"});
    // The matching prefix is swapped for the alias's first path: "cd1:\movies\x.bif" loses "cd1:\"
    // and gains "d:\". The second path, "e:\", is not tried. A name starting with ".." is not
    // resolved, even though an alias's path may start that way.
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"cd1:\\movies\\x.bif", "d:\\movies\\x.bif"},
        {"hd0:\\dialog.tlk", "c:\\game\\dialog.tlk"},
        {"hd0:\\", "c:\\game\\"},
        {"HD0:\\dialog.tlk", "<0>"}, // names are matched with their case
        {"cd2:\\x.bif", "<0>"},
        {"dialog.tlk", "<0>"},
        {"..\\x", "<0>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(list, c.name), c.expected) << c.name;
}

TEST(DriveAliasList, WithoutHd0OnlyRelativeNamesResolve)
{
    CDriveAliasList list;
    AddAll(list, {"path:=.\\"});
    std::string cwd = CurrentFolder();
    EXPECT_EQ(Resolve(list, "hd0:\\dialog.tlk"), "<0>");
    EXPECT_EQ(Resolve(list, ".\\save\\"), cwd + "\\save\\");
    // The current folder takes the place of the dot alone, so "." gives the folder without a final
    // backslash.
    EXPECT_EQ(Resolve(list, "."), cwd);
    {
        AtDriveRoot root;
        // The root already ends in a backslash, unlike other folders, so joining must not produce
        // "C:\\save\".
        EXPECT_EQ(Resolve(list, ".\\save\\"), "C:\\save\\");
    }
}

TEST(DriveAliasList, AChosenAliasWithoutPathsEndsTheSearch)
{
    CDriveAliasList list;
    // "hd0:=;" is valid without any path, so it enters the list and is the first match. The search
    // stops there and never reaches the second definition, which could have resolved the name.
    AddAll(list, {"hd0:=;", "hd0:=c:\\game"});
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Resolve(list, "hd0:\\dialog.tlk"), "<0>");
    EXPECT_EQ(Resolve(list, ".\\x"), CurrentFolder() + "\\x");
}

TEST(DriveAliasList, DotBasesFollowTheCurrentFolder)
{
    fixtures::TempFolder dir;
    // Just "bin" is created. The "data" folder used below does not exist, so resolving works on
    // the text of the path and not on the disk.
    ASSERT_EQ(::mkdir((dir / "bin").c_str(), 0700), 0);
    std::string old = CurrentFolder();
    std::string folder = fixtures::WindowsPathOf(dir.Path());
    ASSERT_TRUE(SetCurrentDirectoryA((folder + "\\bin").c_str()));

    CDriveAliasList parent;
    AddAll(parent, {"hd0:=..\\data"});
    // The current folder is the one ending in "\bin"; "..\" drops that last part, and "data\x" is
    // added to what remains.
    EXPECT_EQ(Resolve(parent, "hd0:\\x"), folder + "\\data\\x");
    CDriveAliasList up;
    AddAll(up, {"hd0:=..\\"});
    EXPECT_EQ(Resolve(up, "hd0:\\x"), folder + "\\x");
    CDriveAliasList here;
    AddAll(here, {"hd0:=.\\"});
    EXPECT_EQ(Resolve(here, "hd0:\\dialog.tlk"), folder + "\\bin\\dialog.tlk");
    {
        AtDriveRoot root;
        // The same list gives another result after the folder change, so a dot base is worked out
        // at each call and not when the alias is added.
        EXPECT_EQ(Resolve(here, "hd0:\\dialog.tlk"), "C:\\dialog.tlk");
    }
    ASSERT_TRUE(SetCurrentDirectoryA(old.c_str()));
}

TEST(DriveAliasList, AFolderTooLongToReadResolvesNothingRelative)
{
    fixtures::TempFolder dir;
    std::string deep = dir.Path();
    // 300 is beyond MAX_PATH, which is 260. Each round adds 26 characters and one folder, as mkdir
    // makes a single level: a start of 20 characters takes 11 rounds and ends at 306.
    while (deep.size() < 300) {
        deep += "/a_rather_long_folder_name";
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(deep.c_str()), 0);
    // chdir goes past SetCurrentDirectoryA, so the platform layer has to be told to drop the
    // folder it remembers. The same is needed after changing back.
    platform::ForgetCurrentFolder();
    CDriveAliasList list;
    AddAll(list, {"hd0:=.\\", "cd1:=d:\\"});
    EXPECT_EQ(Resolve(list, ".\\save\\"), "<0>");
    EXPECT_EQ(Resolve(list, "hd0:\\x"), "<0>");
    // An absolute base does not need the current folder, so it still resolves.
    EXPECT_EQ(Resolve(list, "cd1:\\x"), "d:\\x");
    ASSERT_EQ(::chdir(old), 0);
    platform::ForgetCurrentFolder();
}

namespace {

// A frame that reads ".\\Vesharn.ini" in the current folder.
class AliasFrame : public CDravek {
public:
    // Both thread bodies are emptied, so the frame does no network or resource work in these
    // tests.
    void NetworkThreadMain() override {}
    void ResourceThreadMain() override {}
    CString GetIniFileName() override { return CString(".\\Vesharn.ini"); }
};

} // namespace

TEST(DriveAliasesFromSettings, Hd0AndDiscsResolveInLowerCase)
{
    fixtures::TempFolder dir(true);
    ASSERT_TRUE(fixtures::IniWriter()
                    .Section("Alias")
                    .Set("HD0:", "C:\\Game")
                    .Set("CD1:", "D:\\;E:\\")
                    .Set("CD3:", "F:\\Disc3")
                    .WriteTo(dir / "Vesharn.ini"));
    AliasFrame frame;
    frame.ReadAliases();
    ASSERT_EQ(frame.m_driveAliasList.GetCount(), 3);
    // FindIndex counts from 0, so this is the second alias, after hd0. The gap at CD2 does not
    // keep CD3 from being read.
    const CDriveAlias* cd1 = static_cast<const CDriveAlias*>(frame.m_driveAliasList.GetAt(
        frame.m_driveAliasList.FindIndex(1)));
    EXPECT_STREQ(cd1->m_name, "cd1:\\");
    EXPECT_EQ(PathsOf(*cd1), (std::vector<std::string>{"d:\\", "e:\\"}));

    EXPECT_EQ(Resolve(frame.m_driveAliasList, "cd1:\\movies\\x.bif"), "d:\\movies\\x.bif");
    EXPECT_EQ(Resolve(frame.m_driveAliasList, "hd0:\\dialog.tlk"), "c:\\game\\dialog.tlk");
    EXPECT_EQ(Resolve(frame.m_driveAliasList, "cd3:\\a.bif"), "f:\\disc3\\a.bif");
    EXPECT_EQ(Resolve(frame.m_driveAliasList, "cd2:\\a.bif"), "<0>");
    EXPECT_EQ(Resolve(frame.m_driveAliasList, ".\\save\\"), CurrentFolder() + "\\save\\");
}

TEST(DriveAliasesFromSettings, WithoutHd0OnlyThePathAliasExists)
{
    fixtures::TempFolder dir(true);
    ASSERT_TRUE(fixtures::IniWriter().Section("Alias").Set("CD1:", "D:\\").WriteTo(dir / "Vesharn.ini"));
    AliasFrame frame;
    frame.ReadAliases();
    // CD1 is in the settings but is not taken over, because there is no HD0. The single alias is
    // "path:\", so even "cd1:\x.bif" stays unresolved.
    ASSERT_EQ(frame.m_driveAliasList.GetCount(), 1);
    EXPECT_STREQ(static_cast<const CDriveAlias*>(frame.m_driveAliasList.GetHead())->m_name, "path:\\");
    EXPECT_EQ(Resolve(frame.m_driveAliasList, "hd0:\\dialog.tlk"), "<0>");
    EXPECT_EQ(Resolve(frame.m_driveAliasList, "cd1:\\x.bif"), "<0>");
}
