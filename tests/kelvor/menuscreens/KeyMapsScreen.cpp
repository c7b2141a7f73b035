// The key-binding screen on its "GUIKEYS" layout: the row table, the first
// showing, capturing a key (the keys that unbind, the keys that are ignored,
// the keys that bind), the key-taken question and its answers, Ctrl's keys,
// the pages, Default, Done and Cancel with ".\Keymap.ini", and the rows'
// colours under the pointer and while capturing.
//
// The application holds the key-binding screen and an options screen whose
// activation only counts; the talk table holds the layout writer's texts.
// Keys go through the screen's key buffer, clicks through its own mouse
// handlers at a control's centre; the tick clock is set by hand.
#include "menuscreens/VtxScreenKeyMaps.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "menuscreens/VtxScreenOptions.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"

#include "backend/TestHooks.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyMapsLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "kelvor/screen/ScreenRig.h"
#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The sound hook takes a plain function pointer, so the recorder cannot carry state and its log
// has to live at namespace scope. It outlives a single test, which is why the fixture clears it.
std::vector<std::string> g_keyMapsSounds;
void RecordKeyMapsSound(const char* szSound) { g_keyMapsSounds.emplace_back(szSound); }

// Rows of the first page the tests use: row, entry, default key.
constexpr int32_t kHeadingRow = 0;          // "Screens"
constexpr int32_t kInventoryRow = 1;        // entry 12, 'I'
constexpr int32_t kJournalRow = 2;          // entry 13, 'J'
constexpr int32_t kBlankRow = 12;
constexpr int32_t kCentreRow = 17;          // entry 19, 'C', "Center Character"
constexpr int32_t kQuickWeaponRow = 38;     // entry 30, no default
// Row 1 of the second page: entry 55, "Mage Spell 1", no default.
constexpr int32_t kMageRow = 1;
// Entry numbers index m_workingKeys and the game's m_keyMap, while the row numbers above only
// place a caption on one page. Inventory is entry 12 but row 1, so the two must not be swapped.
constexpr int kInventory = 12;
constexpr int kQuickWeapon = 30;
constexpr int kMage = 55;

constexpr COLORREF kGrey = CVtxScreenKeyMaps::kNormalColor;
constexpr COLORREF kWhite = CVtxScreenKeyMaps::kHoverColor;
constexpr COLORREF kCapturing = CVtxScreenKeyMaps::kSelectedColor;
constexpr COLORREF kHeading = CVtxScreenKeyMaps::kHeadingColor;

// The screen the key bindings return to; its activation only counts.
class KeyMapsOptionsProbe : public CVtxScreenOptions {
public:
    // The base activation is not called, so arriving here needs none of the options screen's own
    // layout. The count shows that the key-binding screen really handed control back.
    void OnActivate() override { ++m_activations; }
    int m_activations = 0;
};

class KeyMapsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only returns from that helper. The macro is what makes
        // SetUp stop as well, before it uses an application that was not started.
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        m_app->m_pVtxCursor = new CVtxCursor;
        std::vector<uitest::LooseResource> loose;
        // Each entry borrows its name from m_files through c_str(). That is a fixture member which
        // is not changed here, so the pointers hold while the resources are loaded.
        for (const auto& file : m_files)
            loose.push_back({file.name.c_str(), file.type, file.file, file.bytes});
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app, loose));
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(fixtures::KeyMapsTexts());
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        m_game = std::make_unique<CVtxGame>();
        // The application gets a borrowed pointer. The fixture keeps ownership, so TearDown has to
        // clear this pointer before it destroys the game.
        m_app->m_pVtxGame = m_game.get();
        m_options = new KeyMapsOptionsProbe;
        m_options->m_videoMode = nullptr;
        m_app->m_pScreenOptions = m_options;
        m_keys = new CVtxScreenKeyMaps;
        m_keys->m_videoMode = &m_mode;
        m_app->m_pScreenKeyMaps = m_keys;
        m_keys->OnStartup();
        // Every test reaches its controls through this manager, so a layout that did not load
        // stops the test here instead of failing later on a missing control.
        ASSERT_TRUE(m_keys->m_manager.m_bLoaded);
        // Puts the pointer off the screen so that no row starts out under it. The position matters
        // even without a mouse message, because the end of a capture lights whatever row the
        // pointer is on.
        PointAt(-1, -1);
        g_keyMapsSounds.clear();
        // Installed after OnStartup and after the log is cleared, so a sound made while the
        // screens are built is not recorded.
        g_pfnInterfaceSoundListener.store(&RecordKeyMapsSound);
    }
    void TearDown() override
    {
        // The recorder goes first, so nothing the teardown does can still write to the log.
        g_pfnInterfaceSoundListener.store(nullptr);
        testhooks::ReleaseClock();
        // TearDown also runs when SetUp stopped on a fatal failure, so the application may not
        // exist yet.
        if (m_app != nullptr) {
            // The application must not keep a current screen or a game while these are taken
            // apart, so both pointers are cleared before either object is reset.
            m_app->m_pCurrentScreen.store(nullptr);
            m_app->m_pVtxGame = nullptr;
        }
        m_game.reset();
        m_app.reset();
    }

    // The options screen opens the screen: the file is read again.
    void Enter()
    {
        // Loading comes before activation: it puts the file's keys into the game's m_keyMap, and
        // the activated screen then starts its working keys from them. A test that wants its own
        // bindings has to write Keymap.ini before calling Enter.
        m_keys->LoadKeyMap();
        m_app->m_pCurrentScreen.store(m_keys);
        m_keys->OnActivate();
        g_keyMapsSounds.clear();
    }

    // ---- Input ----
    void Press(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_keys, keys); }
    void PointAt(LONG x, LONG y)
    {
        // Only sets the position the application reports; the screen is not told. MoveTo adds the
        // mouse message.
        m_app->m_mouseX = x;
        m_app->m_mouseY = y;
    }
    // The pointer moves onto a control of the main panel.
    void MoveTo(uint32_t id)
    {
        const fixtures::LayoutPoint pt = fixtures::KeyMapsControlCentre(0, id);
        PointAt(pt.x, pt.y);
        // Both steps are needed: the handler reacts to the move itself, while the stored position
        // is what the screen can consult later, when a capture ends without any mouse movement.
        m_keys->OnMouseMove(pt.x, pt.y);
    }
    void Click(uint32_t panel, uint32_t id)
    {
        screenrig::ClickAt(*m_keys, fixtures::KeyMapsControlCentre(panel, id));
    }
    // A press on row r's operation caption (its key caption with onKey).
    void ClickRow(int32_t r, bool onKey = false)
    {
        // The captions of a column have consecutive ids, so the id is the column's base plus the
        // row. Row 17's key caption is kKeyMapsKeyCaption + 17.
        Click(0, (onKey ? fixtures::kKeyMapsKeyCaption : fixtures::kKeyMapsOperationCaption) + uint32_t(r));
    }
    void ShowPage(int32_t page)
    {
        // Steps forward with wrap-around, so going from page 2 to page 1 takes two clicks. The
        // page must lie in 0..kPageCount-1 or the loop does not end. A page change drops the
        // selected row, so call this before ClickRow.
        while (m_keys->m_page != page)
            Click(0, fixtures::kKeyMapsNextButton);
    }

    // ---- Looking ----
    CUIControlCaption* Caption(uint32_t id) { return screenrig::ControlOf<CUIControlCaption>(*m_keys, 0, id); }
    std::string KeyText(int32_t r) { return screenrig::CaptionText(Caption(fixtures::kKeyMapsKeyCaption + r)); }
    std::string OperationText(int32_t r)
    {
        return screenrig::CaptionText(Caption(fixtures::kKeyMapsOperationCaption + r));
    }
    std::string Title() { return screenrig::CaptionText(Caption(fixtures::kKeyMapsTitleCaption)); }
    // Colours are read from the caption's font, which is where the hover, capture and pulse
    // colours show up.
    COLORREF KeyColour(int32_t r) { return Caption(fixtures::kKeyMapsKeyCaption + r)->m_cFont.m_rgbFirst; }
    COLORREF OperationColour(int32_t r)
    {
        return Caption(fixtures::kKeyMapsOperationCaption + r)->m_cFont.m_rgbFirst;
    }
    // The question's text without the blank the area keeps after its last word.
    std::string Question()
    {
        std::string text =
            screenrig::AreaText(screenrig::ControlOf<CUIControlTextArea>(*m_keys, 1, fixtures::kKeyMapsQuestionText));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
    CUIControlPushButton* Button(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<CUIControlPushButton>(*m_keys, panel, id);
    }
    // The question is the screen's only popup in these tests, so having a top popup means that it
    // is up.
    bool QuestionOpen() { return m_keys->GetTopPopup() != nullptr; }
    // Reads the screen's working copy, which captures and Default change at once. The game's own
    // m_keyMap follows only on Done, and the tests compare the two to tell an edit from a saved
    // binding.
    BYTE Working(int entry) { return m_keys->m_workingKeys[entry]; }
    std::string ReadKeymapFile() const
    {
        // Binary mode keeps line endings as they are, so two reads compare byte for byte.
        std::ifstream file(m_dir / "Keymap.ini", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // The screen asks whether to move a key another operation holds:
    // capture Mage Spell 1 on the second page and press I (Inventory's).
    void AskToMoveInventoryKey()
    {
        Enter();
        ShowPage(1);
        ClickRow(kMageRow);
        ASSERT_EQ(m_keys->m_selectedRow, kMageRow);
        // Drops the sounds of the page and row clicks, leaving only what the key press and its
        // question make.
        g_keyMapsSounds.clear();
        Press({'I'});
        ASSERT_TRUE(QuestionOpen());
    }

    // Entering the folder makes it the current directory, so the game's relative ".\Keymap.ini"
    // and m_dir / "Keymap.ini" name the same file.
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::vector<fixtures::DemoScreens::File> m_files = fixtures::KeyMapsFiles();
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CVtxGame> m_game;
    // The screen holds a plain pointer to this mode. As a fixture member it is still alive when
    // TearDown resets the application.
    uitest::TableMode<1> m_mode;
    KeyMapsOptionsProbe* m_options = nullptr;
    CVtxScreenKeyMaps* m_keys = nullptr;
};

} // namespace

TEST(KeyMapsRowTable, EveryEntryHasExactlyOneRowAndEveryHeadingALabel)
{
    // Counts rows per entry instead of only marking them, so an entry listed twice fails just as a
    // missing one does.
    std::vector<int> rowsOfEntry(CVtxScreenKeyMaps::kEntryCount, 0);
    int headings = 0;
    for (int32_t p = 0; p < CVtxScreenKeyMaps::kPageCount; ++p) {
        for (int32_t r = 0; r < CVtxScreenKeyMaps::kRowsPerPage; ++r) {
            const KeyMapRow& row = CVtxScreenKeyMaps::GetRow(p, r);
            if (row.entry == KeyMapRow::kNoEntry) {
                // A row without an entry is a heading if it has a label and a blank spacer if not;
                // the comparison adds 1 or 0 accordingly.
                headings += row.label != KeyMapRow::kNoLabel;
                continue;
            }
            // Fatal checks, because the entry is used as an index into rowsOfEntry a few lines
            // down.
            ASSERT_GE(row.entry, 0);
            ASSERT_LT(row.entry, CVtxScreenKeyMaps::kEntryCount);
            EXPECT_NE(row.label, KeyMapRow::kNoLabel) << "page " << p << " row " << r;
            ++rowsOfEntry[size_t(row.entry)];
        }
    }
    for (int e = 0; e < CVtxScreenKeyMaps::kEntryCount; ++e)
        EXPECT_EQ(rowsOfEntry[size_t(e)], 1) << "entry " << e;
    EXPECT_EQ(headings, 10);
}

TEST_F(KeyMapsScreenTest, ActivationShowsTheFirstPageWithTheKeysOfTheFile)
{
    fixtures::IniWriter ini;
    // The lower-case z is expected to come out as Z. Center Character is left out of the file on
    // purpose, so its C below must come from the defaults.
    ini.Section("Keymap").Set("Inventory", "z").Set("Journal", "");
    ASSERT_TRUE(ini.WriteTo(m_dir / "Keymap.ini"));
    Enter();
    // The question panel is part of the same layout, so it has to be disabled explicitly when the
    // screen comes up.
    EXPECT_FALSE(m_keys->m_manager.GetPanel(1)->m_bEnabled);
    EXPECT_EQ(Title(), "Keyboard, page 1 of 3");
    EXPECT_EQ(OperationText(kHeadingRow), "Screens");
    EXPECT_EQ(OperationText(kInventoryRow), "Inventory");
    EXPECT_EQ(KeyText(kInventoryRow), "Z");
    EXPECT_EQ(KeyText(kJournalRow), "");
    EXPECT_EQ(KeyText(kCentreRow), "C");
    EXPECT_EQ(OperationText(kBlankRow), "");
    // Headings and blank rows in their own colour, operations grey.
    for (int32_t r : {kHeadingRow, kBlankRow}) {
        EXPECT_EQ(OperationColour(r), kHeading) << r;
        EXPECT_EQ(KeyColour(r), kHeading) << r;
    }
    EXPECT_EQ(OperationColour(kInventoryRow), kGrey);
    EXPECT_EQ(KeyColour(kInventoryRow), kGrey);
    const std::pair<uint32_t, const char*> labels[] = {
        {fixtures::kKeyMapsDefaultButton, "Default"}, {fixtures::kKeyMapsDoneButton, "Done"},
        {fixtures::kKeyMapsCancelButton, "Cancel"},   {fixtures::kKeyMapsPreviousButton, ""},
        {fixtures::kKeyMapsNextButton, ""}};
    for (const auto& [id, label] : labels) {
        // Checks the button's class as well as its text: the layout must have produced the
        // screen's own button type, since a plain push button would not react to the clicks in the
        // same way.
        EXPECT_NE(dynamic_cast<CUIControlButtonKeyMaps*>(Button(0, id)), nullptr) << id;
        EXPECT_STREQ(static_cast<LPCSTR>(Button(0, id)->GetText()), label) << id;
    }
    for (uint32_t id : {fixtures::kKeyMapsYesButton, fixtures::kKeyMapsNoButton})
        EXPECT_NE(dynamic_cast<CUIControlButtonKeyMaps*>(Button(1, id)), nullptr) << id;
    EXPECT_EQ(Button(0, fixtures::kKeyMapsDoneButton)->m_font.m_rgbFirst, 0xFFFFFFu);
    // A COLORREF is laid out as 0x00BBGGRR, so 0x8C2828 is blue 0x8C with green and red at 0x28.
    EXPECT_EQ(Button(1, fixtures::kKeyMapsNoButton)->m_font.m_rgbSecond, 0x8C2828u);
}

TEST_F(KeyMapsScreenTest, AKeyAnotherPageHoldsAsksWithTheKeyAndTheOperation)
{
    ASSERT_NO_FATAL_FAILURE(AskToMoveInventoryKey());
    EXPECT_EQ(m_keys->GetTopPopup(), m_keys->m_manager.GetPanel(1));
    EXPECT_EQ(Question(), "I is already used for Inventory. Use it here instead?");
    EXPECT_STREQ(static_cast<LPCSTR>(Button(1, fixtures::kKeyMapsYesButton)->GetText()), "Yes");
    EXPECT_STREQ(static_cast<LPCSTR>(Button(1, fixtures::kKeyMapsNoButton)->GetText()), "No");
    EXPECT_EQ(g_keyMapsSounds, std::vector<std::string>{"INT_03"});
    // With the main panel inactive, the rows and buttons behind the question take no input until
    // it is answered.
    EXPECT_FALSE(m_keys->m_manager.GetPanel(0)->m_bActive);
    // The capture is held while the question is up, its key in the
    // selection colour.
    EXPECT_EQ(m_keys->m_selectedRow, kMageRow);
    // UpdateAsync is what makes a captured key pulse, so it is run before looking: while the
    // question is up the colour must stay steady at kSelectedColor.
    m_keys->UpdateAsync();
    EXPECT_EQ(KeyColour(kMageRow), kCapturing);
}

TEST_F(KeyMapsScreenTest, TheQuestionsAnswersMoveTheKeyOrLeaveEverything)
{
    struct Case {
        const char* how;
        bool byKey;
        uint32_t button;   // 1 yes, 2 no
        bool moves;
    };
    const Case cases[] = {{"yes clicked", false, 1, true},
                          {"Y pressed", true, 1, true},
                          {"no clicked", false, 2, false},
                          {"N pressed", true, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(AskToMoveInventoryKey());
        g_keyMapsSounds.clear();
        if (c.byKey)
            Press({BYTE(c.button == 1 ? 'Y' : 'N'), 'C'});   // the answer drops the tick's Cancel
        else
            Click(1, c.button);
        EXPECT_FALSE(QuestionOpen());
        EXPECT_TRUE(m_keys->m_manager.GetPanel(0)->m_bActive);
        // A click sounds the button's press first.
        const std::vector<std::string> sounds =
            c.byKey ? std::vector<std::string>{"INT_04"} : std::vector<std::string>{"INT_10", "INT_04"};
        EXPECT_EQ(g_keyMapsSounds, sounds);
        EXPECT_EQ(m_keys->m_selectedRow, -1);
        EXPECT_EQ(m_app->GetCurrentScreen(), m_keys);
        EXPECT_EQ(Working(kMage), c.moves ? 'I' : 0);
        EXPECT_EQ(Working(kInventory), c.moves ? 0 : 'I');
        EXPECT_EQ(KeyText(kMageRow), c.moves ? "I" : "");
        // The first page shows Inventory unbound after a move.
        Click(0, fixtures::kKeyMapsPreviousButton);
        EXPECT_EQ(KeyText(kInventoryRow), c.moves ? "" : "I");
        // Nothing reaches the game before Done.
        EXPECT_EQ(m_game->m_keyMap[kInventory], 'I');
        m_keys->m_page = 0;
    }
}

TEST_F(KeyMapsScreenTest, EscClosesTheQuestionAndTheNextKeyIsCapturedAgain)
{
    ASSERT_NO_FATAL_FAILURE(AskToMoveInventoryKey());
    Press({VK_ESCAPE});
    EXPECT_FALSE(QuestionOpen());
    // Esc differs from No: it closes only the question and the row goes on capturing, shown by the
    // "_" mark, so another key can be tried without selecting the row again.
    EXPECT_EQ(m_keys->m_selectedRow, kMageRow);
    EXPECT_EQ(KeyText(kMageRow), "_");
    EXPECT_EQ(m_app->GetCurrentScreen(), m_keys);
    Press({'X'});
    EXPECT_EQ(Working(kMage), 'X');
    EXPECT_EQ(Working(kInventory), 'I');
    EXPECT_EQ(KeyText(kMageRow), "X");
    EXPECT_EQ(m_keys->m_selectedRow, -1);
}

TEST_F(KeyMapsScreenTest, WhileCapturingKeysUnbindBindOrAreIgnored)
{
    // BindsAsIs is the row's own key pressed again: the holder is the row itself, so it is
    // accepted without a question. Asks is a key that a different operation holds.
    enum Outcome { Unbinds, Ignored, Binds, BindsAsIs, Asks };
    const struct {
        BYTE key;
        Outcome outcome;
    } cases[] = {
        {VK_BACK, Unbinds},      {VK_DELETE, Unbinds},  {VK_LEFT, Ignored}, {VK_RIGHT, Ignored},
        {VK_PRIOR, Ignored},     {VK_NEXT, Ignored},    {VK_TAB, Ignored},  {VK_SNAPSHOT, Ignored},
        {'D', Binds},            {186, Binds},          {'I', BindsAsIs},   {'C', Asks},
    };
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.key));
        ClickRow(kInventoryRow);
        ASSERT_EQ(m_keys->m_selectedRow, kInventoryRow);
        Press({c.key});
        // A captured key must not also do its usual job. D and C would otherwise leave through
        // Done and Cancel, and the arrow and page keys would turn the page.
        EXPECT_EQ(m_app->GetCurrentScreen(), m_keys);
        EXPECT_EQ(m_keys->m_page, 0);
        EXPECT_EQ(QuestionOpen(), c.outcome == Asks);
        switch (c.outcome) {
        case Unbinds:
            EXPECT_EQ(Working(kInventory), 0);
            EXPECT_EQ(KeyText(kInventoryRow), "");
            EXPECT_EQ(m_keys->m_selectedRow, -1);
            break;
        case Ignored:
            EXPECT_EQ(Working(kInventory), 'I');
            EXPECT_EQ(m_keys->m_selectedRow, kInventoryRow);
            // An ignored key leaves the capture open, so it has to be ended here or the next
            // ClickRow would have no effect. Enter during a capture ends it and does not act as
            // Done.
            Press({VK_RETURN});   // ends the capture, keeps the key
            EXPECT_EQ(m_app->GetCurrentScreen(), m_keys);
            break;
        case Binds:
            EXPECT_EQ(Working(kInventory), c.key);
            // The caption shows the character that KeyToChar gives for the key code, which need
            // not equal the code for keys other than letters and digits.
            EXPECT_EQ(KeyText(kInventoryRow), std::string(1, char(m_game->KeyToChar(c.key))));
            EXPECT_EQ(m_keys->m_selectedRow, -1);
            break;
        case BindsAsIs:
            EXPECT_EQ(Working(kInventory), 'I');
            EXPECT_EQ(KeyText(kInventoryRow), "I");
            EXPECT_EQ(m_keys->m_selectedRow, -1);
            break;
        case Asks:
            EXPECT_EQ(Question(), "C is already used for Center Character. Use it here instead?");
            // Answering no closes the question and the capture together, so the shared check after
            // the switch holds for this case too.
            Press({'N'});
            break;
        }
        EXPECT_EQ(m_keys->m_selectedRow, -1);
        // Puts the binding back directly, without another capture, so each case starts from I.
        // Otherwise the 0 left by Delete would fail the Ignored cases that follow.
        m_keys->m_workingKeys[kInventory] = 'I';
        m_keys->UpdatePage();
    }
}

TEST_F(KeyMapsScreenTest, TabAndPrintScreenActOnlyWithCtrlHeld)
{
    Enter();
    // First without Ctrl, to show that neither key does anything by itself; the same two keys are
    // then repeated with Ctrl set.
    Press({VK_TAB, VK_SNAPSHOT});
    EXPECT_FALSE(m_keys->m_manager.m_bForceTooltip);
    EXPECT_EQ(m_mode.m_screenshotRequested, 0);
    m_keys->SetCtrlKey(TRUE);
    EXPECT_TRUE(m_keys->GetCtrlKey());
    Press({VK_TAB, VK_SNAPSHOT});
    EXPECT_TRUE(m_keys->m_manager.m_bForceTooltip);
    EXPECT_EQ(m_mode.m_screenshotRequested, 1);
    // Neither key is bound while capturing, Ctrl or not.
    ClickRow(kInventoryRow);
    // Ctrl is still held from above, so this is the harder case: the keys must not become
    // Inventory's binding and must not end the capture either.
    Press({VK_TAB, VK_SNAPSHOT});
    EXPECT_EQ(m_keys->m_selectedRow, kInventoryRow);
    EXPECT_EQ(Working(kInventory), 'I');
}

TEST_F(KeyMapsScreenTest, ThePagesWrapAroundAndAPageChangeEndsTheCapture)
{
    const struct {
        std::vector<BYTE> keys;   // one tick each
        int32_t page;
        const char* title;
        const char* firstRow;
    } cases[] = {
        {{VK_LEFT}, 2, "Keyboard, page 3 of 3", "Mage Spell 58"},
        {{VK_PRIOR}, 2, "Keyboard, page 3 of 3", "Mage Spell 58"},
        {{VK_RIGHT}, 1, "Keyboard, page 2 of 3", "Mage Spell 1"},
        {{VK_NEXT, VK_NEXT}, 2, "Keyboard, page 3 of 3", "Mage Spell 58"},
        {{VK_NEXT, VK_NEXT, VK_RIGHT}, 0, "Keyboard, page 1 of 3", "Inventory"},
    };
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // ChangePage takes a step, not a page number. Stepping by minus the current page always
        // lands on page 0, for example 2 - 2.
        m_keys->ChangePage(-m_keys->m_page);
        // Each key gets its own tick because a page key drops the rest of its tick. Next, Next,
        // Right then goes 0, 1, 2 and wraps to 0.
        for (BYTE key : c.keys)
            Press({key});
        EXPECT_EQ(m_keys->m_page, c.page);
        EXPECT_EQ(Title(), c.title);
        EXPECT_EQ(OperationText(1), c.firstRow);
    }
    // Two page keys in one tick: the first click drops the second.
    m_keys->ChangePage(-m_keys->m_page);
    // Left alone goes from page 0 to page 2. Had Next been handled as well, it would have wrapped
    // back to 0, so page 2 proves that the second key was dropped.
    Press({VK_LEFT, VK_NEXT});
    EXPECT_EQ(m_keys->m_page, 2);
    // The buttons themselves, and the selection goes with the page.
    ClickRow(kMageRow);
    // The page is still 2 here, so the selected row 1 is Mage Spell 58. Next wraps to page 0,
    // where keeping the selection would make row 1 mean Inventory.
    Click(0, fixtures::kKeyMapsNextButton);
    EXPECT_EQ(m_keys->m_page, 0);
    EXPECT_EQ(m_keys->m_selectedRow, -1);
    Click(0, fixtures::kKeyMapsPreviousButton);
    EXPECT_EQ(m_keys->m_page, 2);
}

TEST_F(KeyMapsScreenTest, DefaultOnASelectedRowOffersItsDefaultKey)
{
    Enter();
    // Entry 30 has no default: Default unbinds it.
    ClickRow(kQuickWeaponRow);
    // X is held by no operation, so it binds at once without a question. The same goes for Z
    // further down.
    Press({'X'});
    ASSERT_EQ(Working(kQuickWeapon), 'X');
    // Binding ended the capture, so the row is selected again; with no row selected, Default would
    // ask to restore every key instead.
    ClickRow(kQuickWeaponRow);
    Click(0, fixtures::kKeyMapsDefaultButton);
    EXPECT_FALSE(QuestionOpen());
    EXPECT_EQ(Working(kQuickWeapon), 0);
    EXPECT_EQ(KeyText(kQuickWeaponRow), "");
    EXPECT_EQ(m_keys->m_selectedRow, -1);
    // Inventory gets I back.
    ClickRow(kInventoryRow);
    Press({'Z'});
    ClickRow(kInventoryRow);
    Click(0, fixtures::kKeyMapsDefaultButton);
    EXPECT_FALSE(QuestionOpen());
    EXPECT_EQ(Working(kInventory), 'I');
    EXPECT_EQ(KeyText(kInventoryRow), "I");
    // A default another operation holds asks as a pressed key does.
    ClickRow(kInventoryRow);
    // J belongs to Journal, and answering yes takes it away from there. That sets up the reverse
    // case: Journal's default is now held by Inventory.
    Press({'J'});
    ASSERT_TRUE(QuestionOpen());
    Click(1, fixtures::kKeyMapsYesButton);
    ASSERT_EQ(Working(kInventory), 'J');
    ClickRow(kJournalRow);
    Click(0, fixtures::kKeyMapsDefaultButton);
    EXPECT_TRUE(QuestionOpen());
    // The holder is looked up in the working keys, not in the defaults, so the question names
    // Inventory even though J is Journal's default.
    EXPECT_EQ(Question(), "J is already used for Inventory. Use it here instead?");
}

TEST_F(KeyMapsScreenTest, DefaultWithNothingSelectedRestoresEveryDefaultInTheWorkingKeysOnly)
{
    fixtures::IniWriter ini;
    ini.Section("Keymap").Set("Inventory", "Z").Set("Thieving", "T");
    ASSERT_TRUE(ini.WriteTo(m_dir / "Keymap.ini"));
    const std::string before = ReadKeymapFile();
    // No comes first and Yes second, but the order does not matter: Enter reloads the file, which
    // neither answer changes.
    for (uint32_t answer : {fixtures::kKeyMapsNoButton, fixtures::kKeyMapsYesButton}) {
        SCOPED_TRACE(answer);
        Enter();
        Click(0, fixtures::kKeyMapsDefaultButton);
        ASSERT_TRUE(QuestionOpen());
        EXPECT_EQ(Question(), "Restore every default key?");
        Click(1, answer);
        EXPECT_FALSE(QuestionOpen());
        for (int16_t e = 0; e < CVtxScreenKeyMaps::kEntryCount; ++e) {
            // After No, the working keys must still equal what was loaded from the file, so
            // Inventory is Z. After Yes, each entry must equal its default, which also undoes the
            // T given to Thieving.
            const BYTE expected = answer == fixtures::kKeyMapsYesButton ? m_game->GetDefaultKey(e) : m_game->m_keyMap[e];
            ASSERT_EQ(Working(e), expected) << "entry " << e;
        }
        EXPECT_EQ(KeyText(kInventoryRow), answer == fixtures::kKeyMapsYesButton ? "I" : "Z");
        // Holds for both answers: even a full restore stays in the working keys, and the game
        // keeps Z until Done.
        EXPECT_EQ(m_game->m_keyMap[kInventory], 'Z');
        EXPECT_EQ(ReadKeymapFile(), before);
    }
}

TEST_F(KeyMapsScreenTest, DoneWritesEveryEntryAndCancelLeavesTheFile)
{
    // D and C work as Done and Cancel here because no row is capturing any more: the Z pressed
    // before has already ended the capture.
    const struct {
        const char* how;
        std::vector<BYTE> keys;   // none: the button
        uint32_t button;
        bool writes;
    } cases[] = {
        {"Done", {}, fixtures::kKeyMapsDoneButton, true},
        {"Enter", {VK_RETURN}, 0, true},
        {"D", {'D'}, 0, true},
        {"Cancel", {}, fixtures::kKeyMapsCancelButton, false},
        {"Esc", {VK_ESCAPE}, 0, false},
        {"C", {'C'}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fixtures::IniWriter ini;
        // Rewritten for each case, since a case that saves leaves every entry in the file. A
        // single known key also makes an unwanted write easy to see.
        ini.Section("Keymap").Set("Inventory", "I");
        ASSERT_TRUE(ini.WriteTo(m_dir / "Keymap.ini"));
        const std::string before = ReadKeymapFile();
        Enter();
        ShowPage(1);
        ClickRow(kMageRow);
        Press({'Z'});
        ASSERT_EQ(Working(kMage), 'Z');
        const int activations = m_options->m_activations;
        if (c.keys.empty()) {
            Click(0, c.button);
        } else {
            std::vector<BYTE> keys = c.keys;
            keys.push_back(VK_LEFT);   // dropped: the screen is left
            // Press takes an initializer list, which cannot be built from this vector, so the
            // buffer is filled by hand. All the keys still go in as one tick.
            BYTE* pBuffer = m_keys->GetKeyBuffer();
            for (size_t i = 0; i < keys.size(); ++i)
                pBuffer[i] = keys[i];
            m_keys->OnKeysPressed(SHORT(keys.size()));
            // Left would have gone from page 1 to page 0, so an unchanged page shows that keys
            // after the one that leaves the screen are not handled.
            EXPECT_EQ(m_keys->m_page, 1);
        }
        EXPECT_EQ(m_app->GetCurrentScreen(), m_options);
        // Compared with the count taken just before, because the probe keeps counting across the
        // cases. Exactly one more also rules out a double activation.
        EXPECT_EQ(m_options->m_activations, activations + 1);
        EXPECT_EQ(m_keys->m_selectedRow, -1);
        EXPECT_EQ(m_game->m_keyMap[kMage], c.writes ? 'Z' : 0);
        if (c.writes) {
            char szValue[8] = {};
            // The file's name for this entry differs from the row's caption "Mage Spell 1", so the
            // lookup has to use the file's spelling.
            GetPrivateProfileStringA("Keymap", "Cast Mage Spell: 1", "", szValue, sizeof(szValue), ".\\Keymap.ini");
            EXPECT_STREQ(szValue, "Z");
            // All 148 keys are in the file.
            char szKeys[8192] = {};
            const DWORD n = GetPrivateProfileStringA("Keymap", nullptr, "", szKeys, sizeof(szKeys), ".\\Keymap.ini");
            int count = 0;
            // With no key name given, the call returns all the section's names one after another,
            // each ending in a null. Stepping by length plus one goes from name to name: for "A"
            // and "BC" the offsets are 0, 2 and then 5, which ends the loop with a count of 2.
            for (DWORD i = 0; i < n; i += DWORD(std::strlen(szKeys + i)) + 1)
                ++count;
            EXPECT_EQ(count, CVtxScreenKeyMaps::kEntryCount);
        } else {
            EXPECT_EQ(ReadKeymapFile(), before);
        }
        // The next visit starts from the file again.
        m_keys->m_page = 0;
    }
}

TEST_F(KeyMapsScreenTest, TheCapturedKeyPulsesWithTheTickClock)
{
    Enter();
    ClickRow(kInventoryRow);
    // The colour follows the clock's low nine bits, a cycle of 512 ms: the level rises from 0 to
    // 0xFF over the first half and falls as 0x1FF minus the value over the second. Red and green
    // both take the level and blue stays 0. So 0x180 gives 0x7F, and 0x10234 is reduced to 0x034
    // and gives 0x34.
    const struct {
        DWORD ms;
        COLORREF colour;
    } cases[] = {
        {0x000, 0x000000}, {0x080, 0x008080}, {0x0FF, 0x00FFFF}, {0x100, 0x00FFFF},
        {0x180, 0x007F7F}, {0x1FF, 0x000000}, {0x10234, 0x003434},
    };
    for (const auto& c : cases) {
        testhooks::SetClock(c.ms);
        // Setting the clock changes nothing by itself; the caption is recoloured only when this
        // update runs.
        m_keys->UpdateAsync();
        EXPECT_EQ(KeyColour(kInventoryRow), c.colour) << c.ms;
    }
    // Other rows keep their colour.
    EXPECT_EQ(KeyColour(kJournalRow), kGrey);
}

TEST_F(KeyMapsScreenTest, RowsLightUnderThePointerOnlyWhileNothingIsCaptured)
{
    Enter();
    MoveTo(fixtures::kKeyMapsOperationCaption + kJournalRow);
    EXPECT_EQ(m_keys->m_hoverRow, kJournalRow);
    EXPECT_EQ(OperationColour(kJournalRow), kWhite);
    EXPECT_EQ(KeyColour(kJournalRow), kWhite);
    // On to the next row's key caption: the first goes back to grey.
    MoveTo(fixtures::kKeyMapsKeyCaption + kJournalRow + 1);
    // Either caption counts as the row, so landing on the key column lights the operation name as
    // well.
    EXPECT_EQ(m_keys->m_hoverRow, kJournalRow + 1);
    EXPECT_EQ(OperationColour(kJournalRow), kGrey);
    EXPECT_EQ(KeyColour(kJournalRow), kGrey);
    EXPECT_EQ(OperationColour(kJournalRow + 1), kWhite);
    // A heading does not light.
    MoveTo(fixtures::kKeyMapsOperationCaption + kHeadingRow);
    EXPECT_EQ(m_keys->m_hoverRow, -1);
    EXPECT_EQ(OperationColour(kHeadingRow), kHeading);
    EXPECT_EQ(OperationColour(kJournalRow + 1), kGrey);
    // While a row captures, its name takes the selection colour and no row
    // lights.
    ClickRow(kInventoryRow);
    MoveTo(fixtures::kKeyMapsOperationCaption + kJournalRow);
    EXPECT_EQ(OperationColour(kInventoryRow), kCapturing);
    EXPECT_EQ(m_keys->m_hoverRow, -1);
    EXPECT_EQ(OperationColour(kJournalRow), kGrey);
    // Ending the capture lights the row under the pointer.
    Press({VK_ESCAPE});
    EXPECT_EQ(m_app->GetCurrentScreen(), m_keys);
    // No mouse message came after the capture ended, so the screen must have worked out the row
    // from the pointer position that MoveTo stored.
    EXPECT_EQ(m_keys->m_hoverRow, kJournalRow);
    EXPECT_EQ(OperationColour(kJournalRow), kWhite);
    EXPECT_EQ(OperationColour(kInventoryRow), kGrey);
}

TEST_F(KeyMapsScreenTest, APressSelectsOnlyAnOperationRow)
{
    Enter();
    for (int32_t r : {kHeadingRow, kBlankRow}) {
        // Neither a heading nor a blank row has an entry to bind, so a press there must not start
        // a capture.
        ClickRow(r);
        EXPECT_EQ(m_keys->m_selectedRow, -1) << r;
    }
    // On the key caption too; an unbound row shows the capture mark.
    ClickRow(kQuickWeaponRow, /*onKey=*/true);
    EXPECT_EQ(m_keys->m_selectedRow, kQuickWeaponRow);
    EXPECT_EQ(KeyText(kQuickWeaponRow), "_");
    // A second press does not move the capture.
    ClickRow(kInventoryRow);
    // The first row keeps the capture until a key, a page change or an answer ends it, so a stray
    // click cannot redirect the next key to another operation.
    EXPECT_EQ(m_keys->m_selectedRow, kQuickWeaponRow);
    Press({VK_RETURN});
    EXPECT_EQ(KeyText(kQuickWeaponRow), "");
    EXPECT_EQ(m_app->GetCurrentScreen(), m_keys);
}

TEST_F(KeyMapsScreenTest, LeavingClosesTheQuestion)
{
    ASSERT_NO_FATAL_FAILURE(AskToMoveInventoryKey());
    // Called directly while the question is still up, the state in which the popup could otherwise
    // stay behind for the next visit.
    m_keys->OnLeave();
    EXPECT_FALSE(QuestionOpen());
    EXPECT_TRUE(m_keys->m_manager.GetPanel(0)->m_bActive);
    EXPECT_FALSE(m_keys->m_manager.GetPanel(1)->m_bEnabled);
}

TEST_F(KeyMapsScreenTest, AnAnswerOtherThanYesOrNoIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(AskToMoveInventoryKey());
    // The statement runs in a child process, so its exit with code 3 does not end the test run and
    // the fixture's own screen is left untouched. The argument is not the button's control id: 2
    // picks No when clicked in the answers test, but here it is neither answer.
    EXPECT_EXIT(m_keys->OnMessageButtonClick(2), ::testing::ExitedWithCode(3), "");
}
