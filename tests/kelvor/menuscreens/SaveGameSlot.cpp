// The saved-game list: the folder-name rule, the scan of the save root (its
// order, the folders it leaves out, what it reads from a game file that may
// be short or empty), the four rows of a panel, the pictures, and scrolling.
#include "menuscreens/CSaveGameSlot.h"

#include "screen/CGameScreen.h"
#include "ui/DkUIControls.h"

#include "fixtures/GameFileWriter.h"

#include "kelvor/screen/SaveSlotRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A screen that holds the load screen's layout, made current over the rig's
// display mode.
class RowScreen : public CGameScreen {
public:
    void Load() { m_manager.fInit(this, CResourceName("GUILOAD")); }
};

class SaveGameSlotTest : public slotrig::SaveSlotRig {
protected:
    // The screen's controls give their resources back before the
    // application goes.
    void TearDown() override
    {
        if (m_app != nullptr)
            m_app->m_pCurrentScreen.store(nullptr);
        m_screen.reset();
        SaveSlotRig::TearDown();
    }
    void ShowRows()
    {
        uitest::ShowScreen(*m_app, m_mode, m_screen);
        m_screen->Load();
        ASSERT_NE(m_screen->m_manager.GetPanel(0), nullptr);
    }
    std::string Caption(uint32_t id)
    {
        auto* p = dynamic_cast<CUIControlCaption*>(m_screen->m_manager.GetPanel(0)->GetControl(id));
        EXPECT_NE(p, nullptr);
        CString s;
        if (p != nullptr)
            p->GetText(s);
        return static_cast<LPCSTR>(s);
    }
    bool Enabled(uint32_t id)
    {
        auto* p = dynamic_cast<CUIControlPushButton*>(m_screen->m_manager.GetPanel(0)->GetControl(id));
        EXPECT_NE(p, nullptr);
        return p != nullptr && p->m_bEnabled != 0;
    }
    std::vector<std::string> Folders(const CSaveGameSlotList& list)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < list.GetSlotCount(); ++i)
            names.emplace_back(static_cast<LPCSTR>(list.GetSlot(i)->folderName));
        return names;
    }
    std::unique_ptr<RowScreen> m_screen;
};

} // namespace

TEST(SaveGameSlotNames, FolderNameRuleGivesTheShownNameAndTheNumber)
{
    struct Case {
        const char* folder;
        const char* shown;
        int32_t number;
        const char* numberText;
    };
    const Case cases[] = {
        {"000000000-Auto-Save", "Auto-Save", 0, "000000000"},
        {"17-Night camp", "Night camp", 17, "17"},
        {"0042-x-y", "x-y", 42, "0042"},
        {"-x", "x", -1, ""},
        {"Quick", "Quick", -1, ""},
        {"12345", "12345", -1, ""},
        {"Default", "Default", -1, ""},
        {"999999999-Nine", "Nine", 999999999, "999999999"},
        // Ten digits would not fit the number: the run is kept as text only.
        {"1234567890-Ten", "Ten", -1, "1234567890"},
        {"99999999999-Eleven", "Eleven", -1, "99999999999"},
        {"12-", "", 12, "12"},
        {"", "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        int32_t number = 7;
        EXPECT_STREQ(static_cast<LPCSTR>(CSaveGameSlot::GetDisplayName(c.folder, number)), c.shown);
        EXPECT_EQ(number, c.number);
        EXPECT_STREQ(static_cast<LPCSTR>(CSaveGameSlot::GetNumberText(c.folder)), c.numberText);
    }
}

TEST(SaveGameSlotGameFile, FieldsPastTheEndMakeTheFileUnreadable)
{
    fixtures::SaveFolderWriter::RawGame raw;
    raw.gameTime = 1000;   // 15000 ticks
    raw.area = "AR0100";
    raw.joinTime = 3000;
    const std::string whole = fixtures::SaveFolderWriter::RawGameFile(raw);
    const uint32_t joinEnd = fixtures::GameFileWriter::HeaderSize + 0xF8 + 4;
    ASSERT_EQ(whole.size(), joinEnd);

    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
        uint32_t time;
    };
    auto cut = [&](size_t n) { return whole.substr(0, n); };
    auto withParty = [&](uint32_t offset) {
        fixtures::SaveFolderWriter::RawGame r = raw;
        r.partyOffset = offset;
        r.size = 0x100;
        return fixtures::SaveFolderWriter::RawGameFile(r);
    };
    auto joinedLate = raw;
    joinedLate.joinTime = 15001;
    auto joinedAtTheEnd = raw;
    joinedAtTheEnd.joinTime = 15000;
    const Case cases[] = {
        {"whole", whole, true, 12000},
        {"padded", whole + std::string(100, '\0'), true, 12000},
        {"joined after the game time", fixtures::SaveFolderWriter::RawGameFile(joinedLate), true, 0},
        {"joined at the game time", fixtures::SaveFolderWriter::RawGameFile(joinedAtTheEnd), true, 0},
        {"empty", "", false, 0},
        {"game time cut", cut(0x0B), false, 0},
        {"party offset cut", cut(0x23), false, 0},
        {"area cut", cut(0x77), false, 0},
        {"join time cut", cut(joinEnd - 1), false, 0},
        {"party offset past the end", withParty(0x100), false, 0},
        {"party offset that wraps in 32 bits", withParty(0xFFFFFF10u), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of exactly the file's size, so that the sanitizer sees any
        // read past it.
        std::vector<BYTE> data(c.bytes.begin(), c.bytes.end());
        uint32_t time = 99;
        CResourceName area("XXXX");
        EXPECT_EQ(CSaveGameSlot::ReadGameFile(data.empty() ? nullptr : data.data(), uint32_t(data.size()), time, area),
                  c.readable ? TRUE : FALSE);
        EXPECT_EQ(time, c.time);
        EXPECT_STREQ(static_cast<LPCSTR>(area.GetString()), c.readable ? "AR0100" : "");
    }
}

TEST_F(SaveGameSlotTest, ScanListsSavesInByteOrderAndLeavesOutDefaultAndUnsafeNames)
{
    for (const char* name : {"Quick", "000000001-Quick-Save", "17-Night camp", "default", "Default",
                             "000000000-Auto-Save", "12345", "1234567890-Ten", "a\\b"})
        WriteSave(name);
    // Folders without a game file are not saves.
    m_dir.WriteFile("save/half/VESHARN.BMP", fixtures::SaveFolderWriter::Picture(4, 4, 8));

    CSaveGameSlotList list;
    list.ScanSaveFolders();
    EXPECT_EQ(Folders(list), (std::vector<std::string>{"000000000-Auto-Save", "000000001-Quick-Save", "12345",
                                                       "1234567890-Ten", "17-Night camp", "Default", "Quick"}));
    EXPECT_EQ(list.GetHighestNumber(), 17);
    EXPECT_STREQ(static_cast<LPCSTR>(list.GetSlot(0)->displayName), "Auto-Save");
    EXPECT_STREQ(static_cast<LPCSTR>(list.GetSlot(3)->displayName), "Ten");

    // The list is rebuilt on every scan, and deleting goes through the game
    // state, which never reaches outside the save root.
    EXPECT_FALSE(m_game->DeleteSaveFolder("a\\b"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "save/a\\b/VESHARN.GAM"));
    std::filesystem::remove_all(m_dir / "save/17-Night camp");
    list.ScanSaveFolders();
    EXPECT_EQ(list.GetSlotCount(), 6);
    EXPECT_EQ(list.GetHighestNumber(), 1);
}

TEST_F(SaveGameSlotTest, ScanReadsEverySaveOfTheRootWhateverTheCurrentSave)
{
    WriteSave("000000000-Auto-Save", 3);
    WriteSave("000000001-Quick-Save", 5);
    // The current save's own folder is not the root the list reads.
    m_game->m_currentSaveName = "000000000-Auto-Save";

    CSaveGameSlotList list;
    list.ScanSaveFolders();
    ASSERT_EQ(list.GetSlotCount(), 2);
    EXPECT_EQ(list.GetSlot(0)->timePlayed, 3u * 4500);
    EXPECT_EQ(list.GetSlot(1)->timePlayed, 5u * 4500);
    EXPECT_STREQ(static_cast<LPCSTR>(list.GetSlot(1)->areaName.GetString()), "AR0100");
    EXPECT_TRUE(list.GetSlot(1)->HasPicture(-1));
    EXPECT_TRUE(list.GetSlot(1)->HasPicture(0));
    EXPECT_FALSE(list.GetSlot(1)->HasPicture(1));
}

TEST_F(SaveGameSlotTest, RowsShowNamesTimesAndTitlesAndEmptyRowsAreDisabled)
{
    WriteSave("000000000-Auto-Save", 2);
    WriteSave("000000001-Unknown-Area", 4, "AR0200");   // its cell is not a number
    m_dir.WriteFile("save/000000002-Empty/VESHARN.GAM", "");
    fixtures::SaveFolderWriter::RawGame shortRaw;
    shortRaw.gameTime = 300;
    shortRaw.area = "AR0100";
    shortRaw.size = 0x60;   // the area and the party record are cut off
    fixtures::SaveFolderWriter cut;
    cut.gameFile = fixtures::SaveFolderWriter::RawGameFile(shortRaw);
    WriteSave("000000003-Short", cut);
    ASSERT_NO_FATAL_FAILURE(ShowRows());

    CSaveGameSlotList list;
    list.ScanAndShowLast();
    ASSERT_EQ(list.GetSlotCount(), 4);
    list.UpdateSlots(m_screen.get());
    const char* names[] = {"Auto-Save", "Unknown-Area", "Empty", "Short"};
    // (A wrapped caption drops the blanks that end its line.)
    const std::string informations[] = {"2 hours   Harbour Town", "4 hours", "0 hours   Somewhere",
                                        "0 hours   Somewhere"};
    for (uint32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Caption(0x10000004 + r), names[r]);
        EXPECT_EQ(Caption(0x10000008 + r), informations[r]);
        EXPECT_TRUE(Enabled(14 + r));
        EXPECT_TRUE(Enabled(18 + r));
    }

    // After deleting two saves, rows 2 and 3 are empty and their buttons off.
    std::filesystem::remove_all(m_dir / "save/000000002-Empty");
    std::filesystem::remove_all(m_dir / "save/000000003-Short");
    list.ScanSaveFolders();
    list.UpdateSlots(m_screen.get());
    for (uint32_t r = 2; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_FALSE(list.IsSlotInList(int32_t(r)));
        EXPECT_EQ(Caption(0x10000004 + r), "");
        EXPECT_EQ(Caption(0x10000008 + r), "");
        EXPECT_FALSE(Enabled(14 + r));
        EXPECT_FALSE(Enabled(18 + r));
    }
}

TEST_F(SaveGameSlotTest, TrailingEmptySlotCanBeChosenButNotDeleted)
{
    WriteSave("000000003-Camp");
    ASSERT_NO_FATAL_FAILURE(ShowRows());

    CSaveGameSlotList list(TRUE, 28647);
    list.ScanAndShowLast();
    ASSERT_EQ(list.GetSlotCount(), 2);
    EXPECT_EQ(list.GetHighestNumber(), 3);
    EXPECT_FALSE(list.GetSlot(1)->HoldsSave());
    list.UpdateSlots(m_screen.get());
    EXPECT_EQ(Caption(0x10000005), "Empty slot");
    EXPECT_EQ(Caption(0x10000009), "");
    EXPECT_TRUE(Enabled(15));
    EXPECT_FALSE(Enabled(19));
    EXPECT_TRUE(Enabled(18));

    // With no save at all the empty slot is still there.
    std::filesystem::remove_all(m_dir / "save");
    list.ScanAndShowLast();
    EXPECT_EQ(list.GetSlotCount(), 1);
    EXPECT_EQ(list.GetHighestNumber(), -1);
}

TEST_F(SaveGameSlotTest, InformationTextIsCutAt499Bytes)
{
    // "AR0300" is titled with a text far longer than the buffer.
    const CString s = CSaveGameSlotList::FormatInformation(9000, CResourceName("AR0300"));
    ASSERT_EQ(s.GetLength(), 499);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(s)).substr(0, 12), "2 hours   xx");
}

TEST_F(SaveGameSlotTest, PicturesDrawTheirOwnTheDefaultOrNothing)
{
    fixtures::SaveFolderWriter withShot;
    withShot.gameFile = fixtures::SaveFolderWriter::RawGameFile({});
    withShot.screenshot = fixtures::SaveFolderWriter::Picture(20, 10, 8, 3);
    withShot.portraits[1] = fixtures::SaveFolderWriter::Picture(6, 6, 24, 4);
    withShot.portraits[2] = fixtures::SaveFolderWriter::Picture(6, 6, 16, 5);   // a depth the renderer refuses
    WriteSave("0-Shot", withShot);
    fixtures::SaveFolderWriter bare;
    bare.gameFile = fixtures::SaveFolderWriter::RawGameFile({});
    WriteSave("1-Bare", bare);
    ASSERT_NO_FATAL_FAILURE(ShowRows());

    CSaveGameSlotList list;
    list.ScanSaveFolders();
    ASSERT_EQ(list.GetSlotCount(), 2);
    const RECT clip{100, 100, 110, 105};
    EXPECT_TRUE(list.DrawScreenshot(0, 100, 100, clip));
    EXPECT_NE(Pixel(100, 100), slotrig::kSentinel);
    EXPECT_NE(Pixel(109, 104), slotrig::kSentinel);
    EXPECT_EQ(Pixel(110, 104), slotrig::kSentinel);   // clipped
    EXPECT_EQ(Pixel(109, 105), slotrig::kSentinel);

    // Without its own picture a save shows "VESHARN".
    EXPECT_TRUE(list.DrawScreenshot(1, 300, 300, RECT{300, 300, 364, 340}));
    EXPECT_NE(Pixel(363, 339), slotrig::kSentinel);

    // A missing portrait draws nothing; nor does a refused depth or a slot
    // that is not in the list.
    EXPECT_TRUE(list.DrawPortrait(1, 0, 500, 500, RECT{500, 500, 507, 507}));
    EXPECT_NE(Pixel(505, 505), slotrig::kSentinel);
    EXPECT_FALSE(list.DrawPortrait(0, 0, 600, 600, RECT{600, 600, 607, 607}));
    EXPECT_FALSE(list.DrawPortrait(2, 0, 600, 600, RECT{600, 600, 607, 607}));
    EXPECT_FALSE(list.DrawPortrait(1, 1, 600, 600, RECT{600, 600, 607, 607}));
    EXPECT_FALSE(list.DrawScreenshot(2, 600, 600, RECT{600, 600, 607, 607}));
    EXPECT_EQ(Pixel(600, 600), slotrig::kSentinel);

    // A drawn picture keeps its bytes for the next draw.
    EXPECT_TRUE(list.DrawScreenshot(0, 200, 200, RECT{200, 200, 220, 210}));
}

TEST_F(SaveGameSlotTest, ScrollingKeepsTheTopSlotInRange)
{
    for (int i = 0; i < 6; ++i)
        WriteSave("00000000" + std::to_string(i) + "-Save");
    CSaveGameSlotList list;
    list.ScanAndShowLast();
    EXPECT_EQ(list.GetTopSlot(), 2);
    EXPECT_FALSE(list.LineDown());
    EXPECT_FALSE(list.PageDown());
    EXPECT_TRUE(list.PageUp());
    EXPECT_EQ(list.GetTopSlot(), 0);
    EXPECT_FALSE(list.PageUp());
    EXPECT_FALSE(list.LineUp());
    EXPECT_TRUE(list.PageDown());
    EXPECT_EQ(list.GetTopSlot(), 2);
    EXPECT_TRUE(list.LineUp());
    EXPECT_EQ(list.GetTopSlot(), 1);
    EXPECT_TRUE(list.LineDown());
    list.KnobMoved(5, 10);
    EXPECT_EQ(list.GetTopSlot(), 1);
    list.KnobMoved(10, 10);
    EXPECT_EQ(list.GetTopSlot(), 2);

    // Deleting the last save while slots 2..5 show: the top is only clamped.
    std::filesystem::remove_all(m_dir / "save/000000005-Save");
    list.ScanSaveFolders();
    EXPECT_EQ(list.GetTopSlot(), 1);
    EXPECT_TRUE(list.IsSlotInList(3));

    // Three saves: nothing scrolls.
    std::filesystem::remove_all(m_dir / "save/000000004-Save");
    std::filesystem::remove_all(m_dir / "save/000000003-Save");
    list.ScanAndShowLast();
    EXPECT_EQ(list.GetTopSlot(), 0);
    EXPECT_FALSE(list.IsSlotInList(3));
    EXPECT_FALSE(list.LineUp());
    EXPECT_FALSE(list.LineDown());
    EXPECT_FALSE(list.PageUp());
    EXPECT_FALSE(list.PageDown());
    list.KnobMoved(7, 10);
    EXPECT_EQ(list.GetTopSlot(), 0);
}
