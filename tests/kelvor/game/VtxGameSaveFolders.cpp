// The save folders: the roots of single and network play, listing, testing
// and deleting saved games, and the names that may not be joined into a path.
#include "game/CVtxGame.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs CVtxGame's save-folder calls against real files in the test directory. SetUp builds a fresh
// game and hangs it on the app; the tests lay out folders under save or mpsave, then compare the
// returned paths, lists and results with what is on disc. The root in use follows the app's
// m_sessionActive flag, so setting it turns the same calls to the network saves.
class VtxGameSaveFoldersTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_app->m_network.m_sessionActive = FALSE;
        // The app holds a plain pointer to the object m_game owns, so it is cleared before reset()
        // destroys that object.
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    // A saved game: a folder under the root holding the game file.
    void MakeSave(const std::string& sRoot, const std::string& sName)
    {
        m_dir.WriteFile(sRoot + "/" + sName + "/VESHARN.gam", "GAMEV1.1");
    }
    // Takes ownership of the list: the strings are copied out and the list is deleted, so a caller
    // can pass the result of GetSaveFolderList straight in but must not use the pointer
    // afterwards.
    static std::vector<std::string> Names(CStringList* pList)
    {
        std::vector<std::string> names;
        POSITION pos = pList->GetHeadPosition();
        while (pos != nullptr)
            names.emplace_back(static_cast<LPCSTR>(pList->GetNext(pos)));
        delete pList;
        return names;
    }
    std::unique_ptr<CVtxGame> m_game;
};

} // namespace

TEST_F(VtxGameSaveFoldersTest, ListSortsSavesAndLeavesOutFoldersWithoutTheGameFile)
{
    MakeSave("save", "000000001-Quick-Save");
    MakeSave("save", "000000000-Auto-Save");
    MakeSave("save", "B");
    MakeSave("save", "a");
    m_dir.WriteFile("save/half-written/VESHARN.SAV", "SAV V1.0");
    m_dir.WriteFile("save/VESHARN.gam", "a file, not a folder");

    // The order goes by character code, digits before capitals before small letters: "B" (66)
    // precedes "a" (97), which a sort that ignores case would turn round.
    EXPECT_EQ(Names(m_game->GetSaveFolderList()),
              (std::vector<std::string>{"000000000-Auto-Save", "000000001-Quick-Save", "B", "a"}));
    EXPECT_TRUE(m_game->IsSaveFolder("B"));
    EXPECT_FALSE(m_game->IsSaveFolder("half-written"));
    EXPECT_FALSE(m_game->IsSaveFolder("missing"));
}

TEST_F(VtxGameSaveFoldersTest, MissingRootGivesAnEmptyList)
{
    // Nothing creates the save folder here. The call must still return a list object, since Names
    // dereferences and deletes it.
    EXPECT_TRUE(Names(m_game->GetSaveFolderList()).empty());
}

TEST_F(VtxGameSaveFoldersTest, NetworkSessionWorksOnTheMultiplayerRoot)
{
    MakeSave("save", "single");
    MakeSave("mpsave", "network");
    m_game->m_currentSaveName = "network";
    EXPECT_STREQ(static_cast<LPCSTR>(m_game->GetSaveFolder()), ".\\save\\network\\");
    EXPECT_STREQ(static_cast<LPCSTR>(m_game->GetMultiplayerSaveFolder()), ".\\mpsave\\network\\");

    m_app->m_network.m_sessionActive = TRUE;
    EXPECT_STREQ(static_cast<LPCSTR>(m_game->GetSaveRootFolder()), ".\\mpsave\\");
    EXPECT_STREQ(static_cast<LPCSTR>(m_game->GetSaveFolder()), ".\\mpsave\\network\\");
    EXPECT_EQ(Names(m_game->GetSaveFolderList()), std::vector<std::string>{"network"});
    // "single" does exist under save, so the refusal shows that a session does not fall back to
    // the single-player root.
    EXPECT_FALSE(m_game->IsSaveFolder("single"));
    EXPECT_TRUE(m_game->DeleteSaveFolder("network"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "mpsave/network"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "save/single/VESHARN.gam"));
}

TEST_F(VtxGameSaveFoldersTest, DeleteRemovesTheFilesAndTheFolder)
{
    MakeSave("save", "old");
    m_dir.WriteFile("save/old/VESHARN.SAV", "SAV V1.0");
    EXPECT_TRUE(m_game->DeleteSaveFolder("old"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "save/old"));
    // The folder is already gone, and deleting a missing save reports failure.
    EXPECT_FALSE(m_game->DeleteSaveFolder("old"));
}

TEST_F(VtxGameSaveFoldersTest, NamesThatLeaveTheRootAreRefused)
{
    MakeSave("save", "inside");
    m_dir.WriteFile("outside/VESHARN.gam", "GAMEV1.1");
    m_dir.WriteFile("keep.txt", "x");
    // With plain joining, "..\\outside" would reach a folder that does hold the game file, and
    // "inside\\..\\.." would climb from save/inside to the directory above save. The empty name
    // and "." would stand for the root itself.
    for (const char* szName : {"..", ".", "", "..\\outside", "../outside", "inside\\..\\..", "C:outside", "a\\b"}) {
        SCOPED_TRACE(szName);
        EXPECT_FALSE(m_game->IsSaveFolder(szName));
        EXPECT_FALSE(m_game->DeleteSaveFolder(szName));
    }
    EXPECT_TRUE(std::filesystem::exists(m_dir / "outside/VESHARN.gam"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "keep.txt"));
    EXPECT_TRUE(m_game->IsSaveFolder("inside"));
}
