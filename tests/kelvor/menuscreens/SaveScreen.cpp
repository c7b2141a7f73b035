// The save screen: the folder a save goes to, the typed-name rules, the
// story gate, the two entry modes, the name panel's new picture, deleting,
// the keys of the main panel and the popups, and a save that fails.
#include "kelvor/screen/SaveSlotRig.h"

#include "menuscreens/VtxScreenSave.h"

#include "creature/ObjCreature.h"
#include "game/CVariableHash.h"
#include "game/StoryNames.h"
#include "menuscreens/VtxScreenOptions.h"
#include "menuscreens/VtxScreenStart.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"

#include "backend/TestHooks.h"

#include "fixtures/LayoutWriter.h"
#include "fixtures/WorldMapWriter.h"
#include "fixtures/CreatureWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using slotrig::CaptureMode;
using slotrig::SaveSlotRig;
using WorldProbe = slotrig::WorldLines;

// The start screen counts its activations and does nothing else.
class StartProbe : public CVtxScreenStart {
public:
    // Deliberately leaves out the base class call, so nothing of the real start menu runs. The
    // count lets a test prove that the game did not end up here, even for a moment.
    void OnActivate() override { ++m_activations; }
    void OnDeactivate() override {}
    int m_activations = 0;
};

// The free-space query is a plain function with no context argument, so its result is switched
// through this variable. It outlives a single test, which is why SetUp sets it back to true.
bool g_freeSpace = true;

// Stands in for the disk query that the game calls through m_pfnFreeSpace. The numbers give 8 *
// 512 * 1000000 = 4096000000 free bytes, which still fits in 32 bits. They are filled in for a
// failing query too: failure is reported by the return value alone.
BOOL QueryFreeSpace(LPCSTR, LPDWORD pSectorsPerCluster, LPDWORD pBytesPerSector, LPDWORD pFreeClusters,
                    LPDWORD pClusters)
{
    *pSectorsPerCluster = 8;
    *pBytesPerSector = 512;
    *pFreeClusters = 1000000;
    *pClusters = 1000000;
    return g_freeSpace ? TRUE : FALSE;
}

// Drives a real save screen over a temporary folder. A test writes saves with WriteSave, enters
// through Open, acts through clicks, keys or SaveAs, and then compares the popup on top, the
// current screen and the folders on disk. The world and start screens are probes, so where play
// goes after a save can be read from them.
class SaveScreenTest : public SaveSlotRig {
protected:
    // The order matters: the rig makes the application, the game and the folder used below, the
    // world probe must exist before PrepareSaveWorld receives it, and the party member is added
    // after NewGame so that it belongs to the new game.
    void SetUp() override
    {
        // A fatal assertion returns from its own function only. The wrapper makes SetUp stop as
        // well, instead of going on with an application that was not made.
        ASSERT_NO_FATAL_FAILURE(SaveSlotRig::SetUp());
        g_freeSpace = true;
        // The texts this screen shows beside the list's.
        std::map<uint32_t, std::string> texts = slotrig::Texts();
        // Each id gets a distinct text, so a caption check tells which id a control was given.
        // Tests of m_message and of the button labels compare the ids themselves.
        texts[28641] = "Done";
        texts[28642] = "Bad name";
        texts[28643] = "Device name";
        texts[28644] = "Overwrite";
        texts[28645] = "Save";
        texts[28646] = "Game saved";
        texts[52393] = "Not now";
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "save.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "save.tlk").c_str()), 0, MaleTalkGender, TRUE));

        // What a new game and a save need.
        m_world = new WorldProbe;
        ASSERT_NO_FATAL_FAILURE(PrepareSaveWorld(m_world, m_capture));
        m_start = new StartProbe;
        m_options = new CVtxScreenOptions;
        m_save = new CVtxScreenSave;
        m_app->m_pScreenStart = m_start;
        m_app->m_pScreenOptions = m_options;
        m_app->m_pScreenSave = m_save;
        // The four screens share one capture mode, so a picture taken by the save screen is
        // counted and kept in m_capture. The list type is spelled out because the pointers have
        // different classes and need the common base.
        for (CEngineScreen* pScreen : std::initializer_list<CEngineScreen*>{m_world, m_start, m_options, m_save})
            pScreen->m_videoMode = &m_capture;

        m_game->m_pfnFreeSpace = QueryFreeSpace;
        m_game->NewGame(FALSE, FALSE);
        m_protagonist = AddCharacter(0);
        m_save->OnStartup();
    }
    void TearDown() override
    {
        // The hook is cleared before the rig goes down, so that none set during a test stays for
        // the next one.
        testhooks::SetSleepHook(nullptr);
        SaveSlotRig::TearDown();
    }

    // Enters the creature in two places, the fixed slot and the end of the party, and both hold
    // the same id. The story gate test later empties fixed slot 0 to see what a click does without
    // a protagonist.
    int32_t AddCharacter(int16_t nSlot)
    {
        // Built on the first call and kept until the program ends, so the bytes handed to Create
        // stay valid for as long as a creature could refer to them.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        m_game->m_fixedCharacterSlots[nSlot] = pCreature->GetId();
        m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
        return pCreature->GetId();
    }
    // Adds a variable and does not look for an older one of that name. The story gate test
    // therefore clears the table before each round.
    void SetGlobal(const char* name, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        m_game->m_globalVariables.AddVariable(variable);
    }

    // The options screen opens the save screen in a mode.
    void Open(int32_t nMode)
    {
        // Sets the options screen as current first, so that SelectScreen leaves from there even
        // when the last save went to the world. The mode is set before the switch, since the
        // screen is opened in it. Callers wrap this in ASSERT_NO_FATAL_FAILURE, because the
        // assertion at the end returns from here only.
        m_app->m_pCurrentScreen.store(m_options);
        m_save->SetMode(nMode);
        m_options->SelectScreen(m_save);
        ASSERT_EQ(m_app->GetCurrentScreen(), m_save);
    }
    // Puts the keys in the buffer from index 0 and handles them in one call, as keys that arrive
    // in the same tick. Two calls are two ticks, a difference that the tests with a key after
    // Enter or after C depend on.
    void Press(std::initializer_list<BYTE> keys)
    {
        SHORT n = 0;
        for (BYTE key : keys)
            m_save->m_keyBuffer[n++] = key;
        m_save->OnKeysPressed(n);
    }
    // The id of the top popup, -1 with none.
    int64_t Top() { return m_save->GetTopPopup() != nullptr ? int64_t{m_save->GetTopPopup()->m_nID} : -1; }
    // Panel 0 holds the four rows, 1 is the name panel, 2 the message and 3 the delete
    // confirmation. Top gives the same numbers for the popups.
    CUILayoutPanel* Panel(uint32_t n) { return m_save->m_manager.GetPanel(n); }
    // On panel 0 the controls of row r are 1 + r for the picture, 14 + r for Save and 18 + r for
    // Delete. The result is null when the id belongs to another kind of control, and the tests use
    // it unchecked.
    CUIControlPushButton* Button(uint32_t nPanel, uint32_t nId)
    {
        return dynamic_cast<CUIControlPushButton*>(Panel(nPanel)->GetControl(nId));
    }
    std::string Caption(uint32_t nPanel, uint32_t nId)
    {
        CString sText;
        dynamic_cast<CUIControlCaption*>(Panel(nPanel)->GetControl(nId))->GetText(sText);
        return static_cast<LPCSTR>(sText);
    }
    CUIControlTextEntry* Entry() { return dynamic_cast<CUIControlTextEntry*>(Panel(1)->GetControl(1)); }
    // Replaces the whole text, unlike Press, which sends letters to the entry. Setting the text
    // does not go through the screen, so UpdatePopup is called to let the accept button follow the
    // new name.
    void Type(const std::string& name)
    {
        Entry()->SetText(name.c_str());
        m_save->UpdatePopup(1);
    }
    // Chooses row r, types the name and accepts it.
    void SaveAs(int32_t nRow, const std::string& name)
    {
        // Takes a row of the view, not an index in the list: with top slot 3, row 3 is slot 6.
        m_save->OnSaveButtonClick(nRow);
        ASSERT_EQ(Top(), 1);
        Type(name);
        m_save->OnAcceptButtonClick();
    }
    // Reads the disk and not the screen's list, so it also counts folders that the list leaves
    // out. A missing save root gives an empty result. The names are sorted because directory
    // iteration has no fixed order.
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> names;
        if (fs::exists(m_dir / "save"))
            for (const auto& entry : fs::directory_iterator(m_dir / "save"))
                names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file that cannot be opened gives an empty string, so comparing with expected bytes fails
    // without a separate check that it exists.
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream file(m_dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // The bytes the bitmap resource "VESHARN" gives now.
    std::string VesharnBytes()
    {
        // The bytes are copied between Demand and Release, while the data is held, and the object
        // is given back last. Just the first 54 bytes are kept, so two pictures count as different
        // here only if they differ within those. An empty result means that the resource was not
        // found or gave no data.
        CResource* pResource = m_app->m_dimm.GetResourceObject(CResourceName("VESHARN"), 1);
        if (pResource == nullptr)
            return {};
        std::string bytes;
        if (const BYTE* pData = static_cast<const BYTE*>(pResource->Demand()))
            bytes.assign(reinterpret_cast<const char*>(pData), 54);
        pResource->Release();
        m_app->m_dimm.ReleaseResourceObject(pResource);
        return bytes;
    }

    // A member of the fixture, so it is still alive during TearDown, when the screens that point
    // to it may still be in use.
    CaptureMode m_capture;
    WorldProbe* m_world = nullptr;
    StartProbe* m_start = nullptr;
    CVtxScreenOptions* m_options = nullptr;
    CVtxScreenSave* m_save = nullptr;
    int32_t m_protagonist = -1;
};

TEST(SaveScreenNames, TheFolderKeepsAnOverwrittenNumberOrTakesTheNextOne)
{
    // Digits followed by a hyphen are carried over as text; otherwise the highest number plus one
    // is written with nine digits. So "12-Old" with highest 40 gives "12-Gate", an empty name with
    // highest 3 gives 000000004, and highest -1, meaning no number yet, gives 000000000.
    const struct {
        const char* oldFolder;
        int32_t highest;
        const char* expected;
    } cases[] = {
        {"", -1, "000000000-Gate"},   // no numbered folder yet
        {"", 3, "000000004-Gate"},
        {"000000005-Old", 7, "000000005-Gate"},
        {"12-Old", 40, "12-Gate"},               // the digits unchanged, not padded
        {"Quick", 3, "000000004-Gate"},          // no digits and hyphen: the next number
        {"12345", 3, "000000004-Gate"},
        {"-x", 3, "000000004-Gate"},
        {"12345678901-Old", 3, "12345678901-Gate"},   // a run too long for a number stays text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldFolder);
        EXPECT_EQ(std::string(CVtxScreenSave::MakeFolderName(c.oldFolder, c.highest, "Gate")), c.expected);
    }
}

TEST(SaveScreenNames, RefusedCharactersAndDeviceNames)
{
    // A refusal is the id of the text to show, and 0 accepts the name. Device names are matched as
    // a whole and without regard to case: "Aux" is refused but "console" passes. The last row
    // fixes that "nul" and "com1" are accepted.
    const struct {
        const char* name;
        DWORD refusal;
    } cases[] = {
        {"CON", 28643}, {"Aux", 28643}, {"prn", 28643},
        {"a.b", 28642}, {"x/y", 28642}, {"a\\b", 28642}, {"C:x", 28642}, {"..", 28642}, {"say \"hi\"", 28642},
        {"a?b", 28642}, {"a<b", 28642}, {"a>b", 28642}, {"a|b", 28642}, {"a*b", 28642},
        {"tab\there", 28642}, {"line\nbreak", 28642}, {"bell\x07", 28642}, {"del\x7F", 28642},
        {"nul", 0}, {"com1", 0}, {"Camp", 0}, {"console", 0}, {"Night camp - day 2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CVtxScreenSave::GetNameRefusal(c.name), c.refusal);
    }
}

TEST_F(SaveScreenTest, SavingIntoTheEmptySlotTakesThePictureAndPlaysOn)
{
    // Nothing was written before this, so there is no save root yet. The screen must open all the
    // same, with the one slot it adds itself.
    ASSERT_NO_FATAL_FAILURE(Open(0));
    // Only the empty slot: the view starts at it, the rows below are blank.
    EXPECT_EQ(m_save->GetSlotCount(), 1);
    EXPECT_EQ(m_save->GetTopSlot(), 0);
    EXPECT_EQ(Caption(0, 0x10000004), "Empty slot");
    EXPECT_EQ(Caption(0, 0x10000008), "");
    EXPECT_TRUE(Button(0, 14)->m_bEnabled);
    EXPECT_FALSE(Button(0, 18)->m_bEnabled);
    for (uint32_t r = 1; r < 4; ++r) {
        EXPECT_FALSE(Button(0, 14 + r)->m_bEnabled);
        EXPECT_EQ(Caption(0, 0x10000004 + r), "");
    }

    m_save->OnSaveButtonClick(0);
    ASSERT_EQ(Top(), 1);
    EXPECT_EQ(m_capture.m_captures, 1);
    EXPECT_EQ(m_capture.m_surface, 0);
    EXPECT_EQ(m_capture.m_rect.right, 640);
    EXPECT_EQ(m_capture.m_rect.bottom, 405);
    // The area of 640 x 405 divided by 5 gives a picture of 128 x 81, the size that the test of
    // the name panel's picture relies on.
    EXPECT_EQ(m_capture.m_scale, 5);
    // The picture is taken when the row is chosen and waits in the temp folder until the name is
    // accepted. Below, the same bytes are found in the save's folder.
    EXPECT_EQ(ReadFile("temp/VESHARN.BMP"), m_capture.m_picture);
    EXPECT_TRUE(m_save->GetSlot(0)->HasPicture(-1));   // the name panel shows the new picture
    EXPECT_EQ(std::string(Button(1, 4)->GetText()), "Save");
    EXPECT_EQ(m_app->m_pVtxGame->m_currentSaveName, CString("default"));

    // The blanks around the name are dropped before the folder name is made. With no numbered
    // folder the number is 0, hence "000000000-Camp".
    Type("  Camp  ");
    m_save->OnAcceptButtonClick();
    EXPECT_EQ(Folders(), std::vector<std::string>{"000000000-Camp"});
    EXPECT_EQ(ReadFile("save/000000000-Camp/VESHARN.GAM").substr(0, 8), "GAMEV1.1");
    EXPECT_EQ(ReadFile("save/000000000-Camp/VESHARN.BMP"), m_capture.m_picture);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
    ASSERT_EQ(m_world->m_lines.size(), 1u);
    EXPECT_EQ(m_world->m_lines[0].name, "");
    EXPECT_EQ(m_world->m_lines[0].text, "Game saved");
    EXPECT_EQ(m_world->m_lines[0].textColor, 0x000CFF3Fu);
    // Leaving the screen empties the list, the empty slot included.
    EXPECT_EQ(m_save->GetSlotCount(), 0);
    EXPECT_TRUE(m_app->m_pVtxGame->m_gameInProgress);
}

TEST_F(SaveScreenTest, TheViewEndsWithTheEmptySlotAndANewSaveTakesTheNextNumber)
{
    // A digit run too long for a number gives none.
    for (const char* name :
         {"000000000-Auto-Save", "000000001-Quick-Save", "000000003-Cave", "Quick", "12345", "12345678901-Huge"})
        WriteSave(name);
    // A name the file layer would read as a path is never listed.
    WriteSave("000000009-a\\b");
    ASSERT_NO_FATAL_FAILURE(Open(0));
    // Six saves and the empty slot make 7; the name with the backslash is not counted. The top
    // slot is 7 - 4 = 3, which puts the empty slot, number 6, in the last row.
    EXPECT_EQ(m_save->GetSlotCount(), 7);
    EXPECT_EQ(m_save->GetTopSlot(), 3);
    EXPECT_EQ(Caption(0, 0x10000004 + 3), "Empty slot");
    EXPECT_EQ(Caption(0, 0x10000008 + 3), "");
    EXPECT_TRUE(Button(0, 14 + 3)->m_bEnabled);
    EXPECT_FALSE(Button(0, 18 + 3)->m_bEnabled);
    EXPECT_TRUE(Button(0, 18 + 2)->m_bEnabled);

    // The highest number is 3: "12345" has no hyphen, the run of eleven digits is too long, and
    // the 9 belongs to a folder that is not listed. The new save therefore gets 4, not 10.
    SaveAs(3, "Gate");
    EXPECT_TRUE(fs::exists(m_dir / "save/000000004-Gate/VESHARN.GAM"));
    // The seven folders written above and the new one: the unlisted folder is still on disk.
    EXPECT_EQ(Folders().size(), 8u);
}

TEST_F(SaveScreenTest, OverwritingKeepsTheNumberAndRemovesTheOldFolderAfterTheSave)
{
    const struct {
        const char* oldFolder;
        const char* newFolder;
    } cases[] = {
        {"000000005-Old", "000000005-New"},
        {"12-Old", "12-New"},
        {"Old", "000000013-New"},   // after 12: the highest number + 1
        {"12345678901-Old", "12345678901-New"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldFolder);
        // Each round starts from an empty root, since the save made by the round before would
        // change the highest number.
        fs::remove_all(m_dir / "save");
        WriteSave("000000000-Auto-Save");
        WriteSave("12-Keep");
        WriteSave(c.oldFolder);
        ASSERT_NO_FATAL_FAILURE(Open(0));
        // The row depends on how the folder name sorts among the others, so it is looked up. The
        // folder belongs to slot top + r, while the click takes r. Three saves and the empty slot
        // just fill the four rows.
        int32_t nRow = -1;
        for (int32_t r = 0; r < 4; ++r)
            if (m_save->IsSlotSaved(r) && m_save->GetSlot(m_save->GetTopSlot() + r)->folderName == c.oldFolder)
                nRow = r;
        ASSERT_NE(nRow, -1);
        m_save->OnSaveButtonClick(nRow);
        ASSERT_EQ(Top(), 1);
        EXPECT_EQ(std::string(Button(1, 4)->GetText()), "Overwrite");
        Type("New");
        m_save->OnAcceptButtonClick();
        // The complete list is compared, so a leftover old folder fails the test as surely as a
        // missing new one. For "Old" the highest number is 12, from "12-Keep", and the new save
        // gets 13.
        std::vector<std::string> expected = {"000000000-Auto-Save", "12-Keep", c.newFolder};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Folders(), expected);
        EXPECT_EQ(ReadFile(std::string("save/") + c.newFolder + "/VESHARN.GAM").substr(0, 8), "GAMEV1.1");
    }
}

// The old save was deleted before the new one was written, and save and
// quit ended the game even when the save failed.
TEST_F(SaveScreenTest, AFailedSaveKeepsTheOldSaveAndTheGame)
{
    for (int32_t nMode : {0, 1}) {
        SCOPED_TRACE(nMode);
        fs::remove_all(m_dir / "save");
        WriteSave("000000005-Old", 3);
        // Kept before the attempt, so that a file written over in place is noticed as well as a
        // deleted one.
        const std::string oldGame = ReadFile("save/000000005-Old/VESHARN.GAM");
        ASSERT_NO_FATAL_FAILURE(Open(nMode));
        // The query fails only while SaveAs runs; opening the screen is not affected.
        g_freeSpace = false;
        SaveAs(0, "New");
        g_freeSpace = true;
        // One folder in the list also means that the failed attempt left no "000000005-New"
        // behind.
        EXPECT_EQ(Folders(), std::vector<std::string>{"000000005-Old"});
        EXPECT_EQ(ReadFile("save/000000005-Old/VESHARN.GAM"), oldGame);
        EXPECT_TRUE(fs::exists(m_dir / "save/000000005-Old/VESHARN.BMP"));
        // Back to play without the confirmation; the game goes on.
        EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
        EXPECT_TRUE(m_world->m_lines.empty());
        // This matters most in mode 1, where a save that succeeds goes on to the start menu.
        EXPECT_EQ(m_start->m_activations, 0);
        EXPECT_TRUE(m_app->m_pVtxGame->m_gameInProgress);
        EXPECT_EQ(m_app->m_pVtxGame->m_currentSaveName, CString("default"));
    }
}

TEST_F(SaveScreenTest, SaveAndQuitEndsTheGameOnTheStartMenu)
{
    ASSERT_NO_FATAL_FAILURE(Open(1));
    // A value other than 0 is planted, so that reading 0 afterwards proves that quitting set the
    // menu mode and did not merely find it so.
    m_start->m_menuMode = 2;
    SaveAs(0, "Last");
    EXPECT_TRUE(fs::exists(m_dir / "save/000000000-Last/VESHARN.GAM"));
    EXPECT_EQ(m_app->GetCurrentScreen(), m_start);
    EXPECT_EQ(m_start->m_menuMode, 0);
    EXPECT_FALSE(m_app->m_pVtxGame->m_gameInProgress);
    EXPECT_TRUE(m_world->m_lines.empty());
}

TEST_F(SaveScreenTest, TheStoryGateRefusesOnlyOverwritesLateInTheStory)
{
    // One save is enough for all rounds, because each ends by cancelling. Row 0 is this save and
    // row 1 the empty slot. As the cases show, a click is refused when the slot holds a save, the
    // counter is at least 50 and the second variable is exactly 1; 49, 0, 2 or a missing variable
    // lets it through.
    WriteSave("000000000-Auto-Save");
    const struct {
        int32_t counter;   // -1: the variable does not exist
        int32_t visited;
        bool saved;        // a slot that holds a save, else the empty slot
        bool refused;
    } cases[] = {
        {50, 1, true, true},   {1000, 1, true, true}, {50, 1, false, false}, {50, 2, true, false},
        {49, 1, true, false},  {50, 0, true, false},  {-1, 1, true, false},  {50, -1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << " " << c.visited << " " << c.saved);
        m_game->m_globalVariables.Clear();
        if (c.counter >= 0)
            SetGlobal(story::kStoryCounter, c.counter);
        if (c.visited >= 0)
            SetGlobal(story::kMazeVisited, c.visited);
        ASSERT_NO_FATAL_FAILURE(Open(0));
        // The count runs on through all rounds, so a refusal is checked against its value just
        // before the click.
        const int nCaptures = m_capture.m_captures;
        m_save->OnSaveButtonClick(c.saved ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(Top(), 2);
            EXPECT_EQ(m_save->m_message, 52393);
            EXPECT_EQ(m_capture.m_captures, nCaptures);   // no picture for a refusal
            // D presses the button of the message. On the name panel letters belong to the entry,
            // so the other branch leaves with Esc.
            Press({'D'});
        } else {
            EXPECT_EQ(Top(), 1);
            Press({VK_ESCAPE});
        }
        EXPECT_EQ(Top(), -1);
        m_save->OnCancelButtonClick();
    }

    // Without a protagonist to hold, the click does nothing at all.
    m_game->m_fixedCharacterSlots[0] = -1;
    ASSERT_NO_FATAL_FAILURE(Open(0));
    const int nCaptures = m_capture.m_captures;
    // The last round left the counter at 50 and the second variable missing, which the gate lets
    // through. What stops this click is the empty protagonist slot alone.
    m_save->OnSaveButtonClick(0);
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(m_capture.m_captures, nCaptures);
    m_save->OnSaveButtonClick(1);   // the empty slot has no gate
    EXPECT_EQ(Top(), 1);
}

TEST_F(SaveScreenTest, ARefusedNameSavesNothingAndDropsTheNewPicture)
{
    const std::string vesharn = VesharnBytes();
    // Two empty results would compare equal below, so the reference must hold real bytes.
    ASSERT_FALSE(vesharn.empty());
    const struct {
        const char* name;
        int32_t notice;
    } cases[] = {
        {"CON", 28643}, {"a.b", 28642}, {"..", 28642}, {"C:x", 28642}, {"a\\b", 28642}, {"x\x01y", 28642},
    };
    // Opened once for all names: each round must leave the screen fit for the next choice, with
    // the popup closed and the picture gone.
    ASSERT_NO_FATAL_FAILURE(Open(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveAs(0, c.name);
        EXPECT_EQ(Top(), 2);
        EXPECT_EQ(m_save->m_message, c.notice);
        EXPECT_EQ(m_save->m_buttonLabels[0], 28641);
        EXPECT_TRUE(Folders().empty());
        EXPECT_FALSE(fs::exists(m_dir / "temp/VESHARN.BMP"));
        // The empty slot had the new picture while the name panel was open. Having none now shows
        // that the refusal dropped it from the list as well as from the disk.
        EXPECT_FALSE(m_save->GetSlot(0)->HasPicture(-1));
        // "VESHARN" names the game's own picture again.
        EXPECT_EQ(VesharnBytes(), vesharn);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_save);
        Press({'D'});
        EXPECT_EQ(Top(), -1);
    }
}

TEST_F(SaveScreenTest, CancellingTheNamePanelDropsTheNewPicture)
{
    const std::string vesharn = VesharnBytes();
    WriteSave("000000000-Auto-Save");
    ASSERT_NO_FATAL_FAILURE(Open(0));
    m_save->OnSaveButtonClick(0);
    ASSERT_EQ(Top(), 1);
    ASSERT_TRUE(fs::exists(m_dir / "temp/VESHARN.BMP"));
    // While the temp file exists, "VESHARN" gives the new picture. Without this check the
    // comparison after Esc would also pass if the name had never changed.
    EXPECT_NE(VesharnBytes(), vesharn);
    // The entry starts with the shown name, without the number and hyphen of the folder.
    EXPECT_EQ(std::string(static_cast<LPCSTR>(Entry()->GetText())), "Auto-Save");

    Press({VK_ESCAPE});
    EXPECT_EQ(Top(), -1);
    EXPECT_FALSE(fs::exists(m_dir / "temp/VESHARN.BMP"));
    EXPECT_EQ(VesharnBytes(), vesharn);
    // The list was read again: the slot shows its own picture.
    EXPECT_TRUE(m_save->GetSlot(0)->HasPicture(-1));
    EXPECT_EQ(m_app->GetCurrentScreen(), m_save);
    EXPECT_EQ(Folders(), std::vector<std::string>{"000000000-Auto-Save"});
}

TEST_F(SaveScreenTest, KeysOfTheNamePanel)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    m_save->OnSaveButtonClick(0);
    ASSERT_EQ(Top(), 1);
    // Spaces only: accept stays disabled and Enter does nothing.
    Type("   ");
    EXPECT_FALSE(Button(1, 4)->m_bEnabled);
    Press({VK_RETURN});
    EXPECT_EQ(Top(), 1);
    EXPECT_TRUE(Folders().empty());
    // The entry takes the letters; the accept button follows them.
    Press({'O', 'K'});
    // The entry still holds the three blanks from before, so they are trimmed before comparing.
    // The case of the typed letters is left open.
    CString sTyped = Entry()->GetText();
    sTyped.TrimLeft();
    EXPECT_EQ(sTyped.CompareNoCase("ok"), 0);
    EXPECT_TRUE(Button(1, 4)->m_bEnabled);
    // Enter saves; a C in the same tick does not take play to the options.
    Press({VK_RETURN, 'C'});
    // One folder and the world as current screen show that Enter was carried out and that the C
    // behind it had no effect.
    EXPECT_EQ(Folders().size(), 1u);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
}

// A player types the name and clicks Save: the press outside the entry ends
// its editing but keeps the typed name, which the click saves under.
TEST_F(SaveScreenTest, AClickOnSaveAfterTypingSavesUnderTheTypedName)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    m_save->OnSaveButtonClick(0);
    ASSERT_EQ(Top(), 1);
    // The entry must hold the capture when the panel opens; otherwise the press below would not be
    // a press outside an entry being edited.
    ASSERT_EQ(m_save->m_manager.GetCaptureControl(), Entry());
    Press({'C', 'A', 'M', 'P'});
    ASSERT_TRUE(Button(1, 4)->m_bEnabled);
    CUILayoutPanel* pPanel = Panel(1);
    CUIControl* pSave = Button(1, 4);
    // A control's position is relative to its panel, so both are added, and half the size leads to
    // the middle of the button.
    const LONG x = pPanel->m_nX + pSave->m_nX + pSave->GetWidth() / 2;
    const LONG y = pPanel->m_nY + pSave->m_nY + pSave->GetHeight() / 2;
    m_save->OnLButtonDown(x, y);
    m_save->OnLButtonUp(x, y);
    ASSERT_EQ(Folders().size(), 1u);
    EXPECT_EQ(strcasecmp(Folders()[0].c_str(), "000000000-Camp"), 0) << Folders()[0];
    EXPECT_EQ(m_app->GetCurrentScreen(), m_world);
}

TEST_F(SaveScreenTest, KeysOfTheMainPanelAndTheConfirmation)
{
    WriteSave("000000000-Auto-Save");
    WriteSave("000000001-Quick-Save");
    ASSERT_NO_FATAL_FAILURE(Open(0));

    // Esc on the confirmation closes it without deleting; Enter does nothing.
    m_save->OnDeleteButtonClick(0);
    ASSERT_EQ(Top(), 3);
    EXPECT_EQ(m_save->m_message, 28639);
    Press({VK_RETURN});
    EXPECT_EQ(Top(), 3);
    Press({VK_ESCAPE});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Folders().size(), 2u);
    // C cancels it too.
    m_save->OnDeleteButtonClick(0);
    Press({'C'});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Folders().size(), 2u);
    // D deletes, and the list is read again.
    m_save->OnDeleteButtonClick(0);
    Press({'D'});
    EXPECT_EQ(Top(), -1);
    EXPECT_EQ(Folders(), std::vector<std::string>{"000000001-Quick-Save"});
    // The remaining save and the empty slot. The empty slot has moved up to row 1, which the next
    // click uses.
    EXPECT_EQ(m_save->GetSlotCount(), 2);
    // The empty slot cannot be deleted.
    m_save->OnDeleteButtonClick(1);
    EXPECT_EQ(Top(), -1);

    // C on the main panel leaves like Cancel; the keys after it are not
    // handled.
    Press({'C', VK_ESCAPE});
    EXPECT_EQ(m_app->GetCurrentScreen(), m_options);
    EXPECT_EQ(m_save->GetSlotCount(), 0);
}

TEST_F(SaveScreenTest, TheControlsReachTheScreen)
{
    for (const char* name : {"000000000-Auto-Save", "000000001-A", "000000002-B", "000000003-C", "000000004-D"})
        WriteSave(name);
    // Five saves and the empty slot make six slots, so the top slot can go from 0 to 6 - 4 = 2.
    // The scroll steps below stop at these ends.
    ASSERT_NO_FATAL_FAILURE(Open(0));
    EXPECT_EQ(std::string(Button(0, 14)->GetText()), "Save");
    EXPECT_EQ(std::string(Button(0, 18)->GetText()), "Delete");
    EXPECT_EQ(std::string(Button(0, 46)->GetText()), "Cancel");
    EXPECT_EQ(std::string(Button(1, 5)->GetText()), "Cancel");
    EXPECT_EQ(Button(0, 22)->m_nMouseButtons, 0);   // portraits take no button

    // The scroll bar: six slots open on 2..5.
    auto* pScroller = dynamic_cast<CUIControlScroller*>(Panel(0)->GetControl(13));
    ASSERT_NE(pScroller, nullptr);
    EXPECT_EQ(m_save->GetTopSlot(), 2);
    pScroller->PageUp();
    EXPECT_EQ(m_save->GetTopSlot(), 0);
    EXPECT_EQ(Caption(0, 0x10000004), "Auto-Save");
    pScroller->ScrollUp();
    EXPECT_EQ(m_save->GetTopSlot(), 0);
    pScroller->ScrollDown();
    EXPECT_EQ(m_save->GetTopSlot(), 1);
    EXPECT_EQ(Caption(0, 0x10000004), "A");
    pScroller->PageDown();
    EXPECT_EQ(m_save->GetTopSlot(), 2);
    EXPECT_EQ(Caption(0, 0x10000004 + 3), "Empty slot");
    // Dragging is imitated by setting the position first and then reporting the move, since the
    // handler reads the position from the control.
    pScroller->m_nKnobPosition = 0;
    pScroller->OnKnobMoved();
    EXPECT_EQ(m_save->GetTopSlot(), 0);

    // Save and Delete of a row, the name panel's cancel and the message
    // buttons.
    Button(0, 14 + 1)->OnLButtonClick(0, 0);
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(m_save->GetSelectedSlot(), 1);
    Button(1, 5)->OnLButtonClick(0, 0);
    EXPECT_EQ(Top(), -1);
    // The view is at the top here, so row 2 is slot 2, the save "000000002-B". The first round
    // cancels and the second confirms, and only after that is the folder gone.
    Button(0, 18 + 2)->OnLButtonClick(0, 0);
    EXPECT_EQ(Top(), 3);
    EXPECT_EQ(std::string(Button(3, 1)->GetText()), "Delete");
    EXPECT_EQ(std::string(Button(3, 2)->GetText()), "Cancel");
    Button(3, 2)->OnLButtonClick(0, 0);
    EXPECT_EQ(Top(), -1);
    Button(0, 18 + 2)->OnLButtonClick(0, 0);
    Button(3, 1)->OnLButtonClick(0, 0);
    EXPECT_EQ(Top(), -1);
    EXPECT_FALSE(fs::exists(m_dir / "save/000000002-B"));

    // A double click on a row's picture chooses it; on the name panel's
    // picture it does nothing.
    Button(0, 1 + 3)->OnLButtonDoubleClick(0, 0);
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(m_save->GetSelectedSlot(), 3);
    Button(1, 0)->OnLButtonDoubleClick(0, 0);
    EXPECT_EQ(Top(), 1);
    Button(1, 5)->OnLButtonClick(0, 0);

    Button(0, 46)->OnLButtonClick(0, 0);
    EXPECT_EQ(m_app->GetCurrentScreen(), m_options);
}

TEST_F(SaveScreenTest, ShortListsDoNotScrollAndRowsBeyondThemCannotBeChosen)
{
    WriteSave("000000000-Auto-Save");
    ASSERT_NO_FATAL_FAILURE(Open(0));
    auto* pScroller = dynamic_cast<CUIControlScroller*>(Panel(0)->GetControl(13));
    ASSERT_NE(pScroller, nullptr);
    // One save and the empty slot leave two of the four rows unused, so neither the arrows, the
    // page steps nor the knob may move the view.
    pScroller->PageDown();
    pScroller->ScrollDown();
    pScroller->m_nKnobPosition = pScroller->m_nTravel;
    pScroller->OnKnobMoved();
    EXPECT_EQ(m_save->GetTopSlot(), 0);
    // The knob was put at the end of its travel, so reading 0 shows that the screen set it back to
    // match the view.
    EXPECT_EQ(pScroller->m_nKnobPosition, 0);
    Button(0, 1 + 2)->OnLButtonDoubleClick(0, 0);
    Button(0, 14 + 2)->OnLButtonClick(0, 0);
    EXPECT_EQ(Top(), -1);
}

// The name panel's picture is the slot's new picture; a row beyond the list
// draws nothing.
TEST_F(SaveScreenTest, PicturesOfTheNamePanelAndOfRowsBeyondTheList)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    m_save->OnSaveButtonClick(0);
    ASSERT_EQ(Top(), 1);
    // Fills the surface with a known colour, so that a pixel that still has it was not drawn on.
    ddtest::WritePixels(m_back, [](int, int) { return slotrig::kSentinel; });
    // Draws the picture of the name panel and that of row 1. The list holds just the empty slot,
    // in row 0, so row 1 lies beyond it.
    for (auto [nPanel, nId] : {std::pair<uint32_t, uint32_t>{1, 0}, {0, 1 + 1}})
        Button(nPanel, nId)->Render(TRUE);
    const POINT name = Panel(1)->GetPosition();
    const CUIControl* pPicture = Panel(1)->GetControl(0);
    // Inside the new picture (128 x 81), outside the 64 x 40 default one.
    EXPECT_NE(Pixel(name.x + pPicture->m_nX + 100, name.y + pPicture->m_nY + 60), slotrig::kSentinel);
    const CUIControl* pRow = Panel(0)->GetControl(1 + 1);
    EXPECT_EQ(Pixel(pRow->m_nX + 5, pRow->m_nY + 5), slotrig::kSentinel);
}

TEST_F(SaveScreenTest, LeavingWithAPopupOpenCancelsIt)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    m_save->OnSaveButtonClick(0);
    ASSERT_EQ(Top(), 1);
    // Leaves directly, without Esc or Cancel, so the cleanup has to come from leaving the screen
    // itself.
    m_save->SelectScreen(m_world);
    EXPECT_EQ(Top(), -1);
    EXPECT_FALSE(fs::exists(m_dir / "temp/VESHARN.BMP"));
    // The popup had taken over input from the main panel. Both states must be put back, or the
    // next visit would open with its rows disabled.
    EXPECT_FALSE(Panel(1)->m_bEnabled);
    EXPECT_TRUE(Panel(0)->m_bEnabled);
}

} // namespace
