// The control factory: the caption threshold, the names compared without
// regard to case, the none and assertion entries, the shared-panel factory
// and a walk over the whole dispatch table.
#include "ui/controls/UIControlButtons.h"

#include "app/CKelvorDravek.h"
#include "ui/DkUIControls.h"
#include "menuscreens/VtxScreenChapter.h"
#include "menuscreens/VtxScreenConnection.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenOptions.h"
#include "worldscreen/ZvVtxScreenWorldControls.h"

#include "fixtures/ConnectionLayoutWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MultiPlayerLayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// Both the length every test record is brought to and the byte count Make reports as available
// unless a test passes another. The tests expect built controls at this size, so it must not fall
// below the largest record size a listed class asks for.
constexpr uint32_t kRecordBytes = 128;

// A zeroed record of kRecordBytes with the id, a 40 x 20 rectangle and, at
// the caption's font field, a font name (a caption needs one).
std::string Record(uint32_t id)
{
    // The caption writer serves for every class. A control of another class reads the same bytes
    // through its own fields, so apart from the id and rectangle the tests rely on no particular
    // value in them.
    fixtures::CaptionRecord caption(id, 0, 0, 40, 20);
    caption.font = "NOFONT";
    caption.strref = 0xFFFFFFFF;
    std::string bytes = caption.Bytes();
    // Growing the string fills the tail with zeros. The result is kRecordBytes long whatever
    // length the caption writer returned, which keeps the buffer in step with Make's default
    // nAvailable.
    bytes.resize(kRecordBytes, '\0');
    return bytes;
}

// Make is the way in for the tests: it writes a record, sets up a fresh manager and panel through
// Panel, and hands the record to the panel's CreateControl. The test owns the control that comes
// back, the fixture owns the panel behind it. Controls are locals of the test body, so they are
// gone before TearDown releases the panels.
class FactoryTest : public ::testing::Test {
protected:
    // The screens' labelled buttons fetch their labels when they are made:
    // a talk table of empty texts covers every reference the screens name.
    void SetUp() override
    {
        // The application comes first because the talk table that the file is loaded into is its
        // member.
        m_app = std::make_unique<CKelvorDravek>();
        fixtures::TalkTableWriter tlk;
        // The bound is inclusive, so the table gets 65536 entries, numbered 0 to 65535.
        for (uint32_t n = 0; n <= kLastLabelRef; ++n)
            tlk.AddEntry("");
        // A failed write ends SetUp here, and GoogleTest then skips the test body instead of
        // building controls without their texts.
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    static constexpr uint32_t kLastLabelRef = 65535;
    void TearDown() override
    {
        // Reverse order of creation: the panels were constructed with a pointer to the manager, so
        // they go before it, and the application goes last.
        m_panels.clear();
        m_manager.reset();
        m_app.reset();
    }
    CUILayoutPanel& Panel(const char* szLayout, uint32_t nPanel)
    {
        // A new manager for each call keeps the layout name of one Make from carrying over to the
        // next. That name reaches the factory through m_cResName alone; the record and the panel's
        // own bytes do not hold it.
        m_manager = std::make_unique<CUIManager>();
        m_manager->m_cResName = CResourceName(szLayout);
        const std::string record = fixtures::LayoutPanel(nPanel, 0, 0, 200, 200).Bytes(0, 0);
        // The panel is not added to the manager, so this vector is its sole owner. Earlier panels
        // stay in it until TearDown, which lets a test hold a control while it makes others.
        m_panels.push_back(
            std::make_unique<CUILayoutPanel>(m_manager.get(), reinterpret_cast<const uint8_t*>(record.data())));
        return *m_panels.back();
    }
    std::unique_ptr<CUIControl> Make(const char* szLayout, uint32_t nPanel, uint32_t id,
                                     uint32_t nAvailable = kRecordBytes)
    {
        // Held in a member, the bytes stay valid after CreateControl returns, until the next Make
        // overwrites them.
        m_record = Record(id);
        // CreateControl returns a raw pointer that the caller must delete. A null result becomes
        // an empty unique_ptr, which is what the tests compare with nullptr when an entry builds
        // nothing.
        return std::unique_ptr<CUIControl>(
            Panel(szLayout, nPanel).CreateControl(reinterpret_cast<const uint8_t*>(m_record.data()), nAvailable));
    }

    // Declared first and so destroyed last: the folder with the talk table outlasts the
    // application that loaded it.
    fixtures::TempFolder m_dir;
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CUIManager> m_manager;
    std::vector<std::unique_ptr<CUILayoutPanel>> m_panels;
    std::string m_record;
};

// Whether the control is of the class (or base kind) the entry names.
bool MatchesOutcome(CUIControl* p, const UIControlDispatchEntry& e)
{
    // An outcome that names a single class is checked with typeid, which rejects a derived class
    // as well as a wrong one. The pointer must not be null, since typeid on a dereferenced null
    // pointer to a polymorphic class throws; the caller asserts this first.
    switch (e.eOutcome) {
    case UIControlOutcome::TextArea:
        return typeid(*p) == typeid(CUIControlTextArea);
    case UIControlOutcome::Scroller:
        return typeid(*p) == typeid(CUIControlScroller);
    case UIControlOutcome::PictureButton:
        return typeid(*p) == typeid(CUIControlPictureButton);
    case UIControlOutcome::AnimatedButton:
        return typeid(*p) == typeid(CUIControlAnimatedButton);
    case UIControlOutcome::TextEntry:
        return typeid(*p) == typeid(CUIControlTextEntry);
    case UIControlOutcome::PartyCycle:
        return typeid(*p) == typeid(CUIControlButtonPartyCycle);
    case UIControlOutcome::ActionPage:
        return typeid(*p) == typeid(CUIControlButtonActionPage);
    case UIControlOutcome::ActionButton:
        return typeid(*p) == typeid(CUIControlActionButton);
    case UIControlOutcome::PanelDrag:
        return typeid(*p) == typeid(CUIControlButtonPanelDrag);
    case UIControlOutcome::ActionScroll:
        return typeid(*p) == typeid(CUIControlButtonActionScroll);
    case UIControlOutcome::DialogTextArea:
        // The class alone does not settle this outcome: the control must also have its mouse-move
        // flag set.
        return typeid(*p) == typeid(CUIControlDialogTextArea) && p->m_bWantsMouseMove == 1;
    case UIControlOutcome::ConsoleEdit:
        return typeid(*p) == typeid(CUIControlConsoleEdit);
    case UIControlOutcome::Travel:
        return typeid(*p) == typeid(CUIControlButtonTravel);
    case UIControlOutcome::Inert:
        return typeid(*p) == typeid(CUIControlButtonInert);
    case UIControlOutcome::Encumbrance:
        return typeid(*p) == typeid(CUIControlEncumbranceButton);
    case UIControlOutcome::Label:
        // A label stands for a class of the screen's own, which the table does not name. It gives
        // just the base kind, so dynamic_cast is used here to accept whatever class the screen
        // derives from it.
        switch (e.eBaseKind) {
        case UIControlBaseKind::PushButton:
            return dynamic_cast<CUIControlPushButton*>(p) != nullptr;
        case UIControlBaseKind::ToggleButton:
            return dynamic_cast<CUIControlToggleButton*>(p) != nullptr;
        case UIControlBaseKind::RepeatButton:
            return dynamic_cast<CUIControlRepeatButton*>(p) != nullptr;
        case UIControlBaseKind::TextArea:
            return dynamic_cast<CUIControlTextArea*>(p) != nullptr;
        case UIControlBaseKind::TextEntry:
            return dynamic_cast<CUIControlTextEntry*>(p) != nullptr;
        case UIControlBaseKind::ScrollBar:
            return dynamic_cast<CUIControlScroller*>(p) != nullptr;
        case UIControlBaseKind::ValueSlider:
            return dynamic_cast<CUIControlValueSlider*>(p) != nullptr;
        case UIControlBaseKind::ShapedButton:
            return dynamic_cast<CUIControlShapedButton*>(p) != nullptr;
        default:
            return false;
        }
    // None, Shared and Assertion name no class and are dealt with by the table walk before it
    // calls this. Returning false also makes an outcome newly added to the table fail until it
    // gets a case here.
    default:
        return false;
    }
}

TEST_F(FactoryTest, CaptionThresholdComesFirstInAnyLayout)
{
    // The layout is one the table does not know, and an ordinary id in it stops the program, as a
    // later test shows. Getting a caption here therefore proves that the threshold is tested
    // before the lookup.
    auto caption = Make("NOSUCHUI", 3, 0x0FFFFFFF);
    ASSERT_NE(caption, nullptr);
    // Through a reference to a polymorphic class typeid gives the dynamic type, so the next check
    // demands exactly CUIControlCaption, where the dynamic_cast after it would let a derived class
    // pass.
    const auto& rCaption = *caption;
    EXPECT_EQ(typeid(rCaption), typeid(CUIControlCaption));
    // The highest id checks that the comparison is unsigned: taken as a signed number it would be
    // -1 and fall below the threshold.
    EXPECT_NE(dynamic_cast<CUIControlCaption*>(Make("GUIWORLD", 1235, 0xFFFFFFFF).get()), nullptr);
    // One below follows the table: panel 1235 builds nothing.
    EXPECT_EQ(Make("GUIWORLD", 1235, 0x0FFFFFFE), nullptr);
}

TEST_F(FactoryTest, NamesCompareWithoutRegardToCase)
{
    // If case mattered, this name would count as an unknown layout, and the test would stop
    // instead of getting a control.
    auto area = Make("guiload", 1, 0);
    ASSERT_NE(area, nullptr);
    const auto& rArea = *area;
    EXPECT_EQ(typeid(rArea), typeid(CUIControlTextArea));
}

TEST_F(FactoryTest, NoneEntriesSkipAndAssertionEntriesStop)
{
    // These ids have entries that say to build nothing: the result is null and the program goes
    // on, unlike the ids below.
    for (uint32_t id = 6; id <= 11; ++id)
        EXPECT_EQ(Make("GUISAVE", 1, id), nullptr) << id;
    // EXPECT_EXIT runs the statement in a child process, so the stop ends the child and not the
    // test run. It passes when the child exits with status 3 and its error output contains
    // "UIControlButtons".
    EXPECT_EXIT(Make("GUISAVE", 1, 2), ::testing::ExitedWithCode(3), "UIControlButtons");
    EXPECT_EXIT(Make("GUISAVE", 1, 3), ::testing::ExitedWithCode(3), "UIControlButtons");
    EXPECT_EXIT(Make("NOSUCHUI", 0, 0), ::testing::ExitedWithCode(3), "UIControlButtons");
}

// Every text panel of the chapter layout (chapters 0 to 9, dreams 50 on,
// the closing text 100) holds the title, the text area, Done and Replay;
// the panels between and any other id stop.
TEST_F(FactoryTest, ChapterTextPanelsBuildTheChapterControls)
{
    // The first and last panel of each run, 0 and 9, 50 and 59, and the single panel 100, so a
    // range in the table that is one short at either end shows up.
    for (uint32_t panel : {0u, 9u, 50u, 59u, 100u}) {
        SCOPED_TRACE(panel);
        auto area = Make("GUICHAP", panel, 2);
        auto* pArea = dynamic_cast<CUIControlTextAreaChapter*>(area.get());
        ASSERT_NE(pArea, nullptr);
        EXPECT_EQ(pArea->m_bOwnsList, 1);
        EXPECT_NE(dynamic_cast<CUIControlButtonChapterDone*>(Make("GUICHAP", panel, 3).get()), nullptr);
        EXPECT_NE(dynamic_cast<CUIControlButtonChapterReplay*>(Make("GUICHAP", panel, 4).get()), nullptr);
        EXPECT_NE(dynamic_cast<CUIControlCaption*>(Make("GUICHAP", panel, 0x10000000).get()), nullptr);
    }
    // Ids 0 and 5 fall outside the 2 to 4 built above. Panel 10 with id 2 is the opposite case, a
    // good id in the panel just past the first run.
    EXPECT_EXIT(Make("GUICHAP", 1, 0), ::testing::ExitedWithCode(3), "UIControlButtons");
    EXPECT_EXIT(Make("GUICHAP", 1, 5), ::testing::ExitedWithCode(3), "UIControlButtons");
    EXPECT_EXIT(Make("GUICHAP", 10, 2), ::testing::ExitedWithCode(3), "UIControlButtons");
}

TEST_F(FactoryTest, WorldConsolePanelsAndTheSharedFactory)
{
    // A sample of ids for a panel whose entries build nothing; each must give null and not a stop.
    for (uint32_t id : {0u, 1u, 7u, 100u})
        EXPECT_EQ(Make("GUIWORLD", 1235, id), nullptr) << id;
    auto console = Make("GUIWORLD", 1234, 0);
    ASSERT_NE(console, nullptr);
    const auto& rConsole = *console;
    EXPECT_EQ(typeid(rConsole), typeid(CUIControlConsoleEdit));
    EXPECT_EQ(Make("GUIWORLD", 1234, 1), nullptr);
    // Panel 40 goes to the shared-panel factory, which builds nothing there.
    for (uint32_t id : {0u, 1u, 5u})
        EXPECT_EQ(Make("GUIWORLD", 40, id), nullptr) << id;

    struct Shared {
        uint32_t panel, id;
        const std::type_info& type;
    };
    // For panel 1 the rows give the ends of two runs: portraits at ids 0 and 5, hit point bars at
    // 6 and 11. Panels 0 and 2 are listed id by id.
    const Shared shared[] = {
        {0, 0, typeid(CUIControlButtonWorldClock)},   {0, 1, typeid(CUIControlButtonSelectAll)},
        {0, 2, typeid(CUIControlMenuButtonWorld)},    {0, 3, typeid(CUIControlButtonStop)},
        {0, 4, typeid(CUIControlButtonCommand)},      {1, 0, typeid(CUIControlPortraitButton)},
        {1, 5, typeid(CUIControlPortraitButton)},     {1, 6, typeid(CUIControlHitPointBar)},
        {1, 11, typeid(CUIControlHitPointBar)},       {2, 0, typeid(CUIControlButtonFollow)},
        {2, 1, typeid(CUIControlMenuButtonInventory)}, {2, 2, typeid(CUIControlMenuButtonMap)},
        {2, 3, typeid(CUIControlMenuButtonWizSpell)}, {2, 4, typeid(CUIControlButtonPartyAI)},
        {2, 5, typeid(CUIControlMenuButtonCharacter)}, {2, 6, typeid(CUIControlMenuButtonJournal)},
        {2, 7, typeid(CUIControlMenuButtonPriestSpell)}, {2, 8, typeid(CUIControlMenuButtonOptions)},
        {2, 9, typeid(CUIControlButtonCommand)},      {2, 10, typeid(CUIControlButtonLogSize)},
    };
    for (const Shared& s : shared) {
        auto control = Make("GUIWORLD", s.panel, s.id);
        ASSERT_NE(control, nullptr) << s.panel << "/" << s.id;
        const auto& rControl = *control;
        EXPECT_EQ(typeid(rControl), s.type) << s.panel << "/" << s.id;
    }
    // One id past the last of each shared panel. The shared-panel factory answers these with null,
    // where an id without an entry in other layouts is a stop.
    EXPECT_EQ(Make("GUIWORLD", 0, 5), nullptr);
    EXPECT_EQ(Make("GUIWORLD", 1, 12), nullptr);
    EXPECT_EQ(Make("GUIWORLD", 2, 11), nullptr);
    // Other screens' portraits are the default portrait, answering the left
    // button only.
    auto portrait = Make("GUIMA", 1, 2);
    ASSERT_NE(portrait, nullptr);
    const auto& rPortrait = *portrait;
    EXPECT_EQ(typeid(rPortrait), typeid(CUIControlButtonPortrait));
    EXPECT_EQ(static_cast<CUIControlButtonPortrait&>(*portrait).m_nMouseButtons, CUIControlPushButton::MouseLeft);
    auto command = Make("GUIWORLD", 0, 4);
    EXPECT_EQ(command->m_nTooltipRef, 44945);
}

TEST_F(FactoryTest, ARecordRunningPastTheLayoutIsAbsent)
{
    // The buffer still holds kRecordBytes; what changes is the length the factory is told. A count
    // equal to the class's record size is enough, one byte less gives null.
    EXPECT_EQ(Make("GUIWORLD", 7, 1, CUIControlTextArea::kRecordSize - 1), nullptr);
    EXPECT_NE(Make("GUIWORLD", 7, 1, CUIControlTextArea::kRecordSize), nullptr);
    EXPECT_EQ(Make("GUIWORLD", 1234, 0, CUIControlTextEntry::kRecordSize - 1), nullptr);
    EXPECT_EQ(Make("START", 0, 0, CUIControlPushButton::kRecordSize - 1), nullptr);
    // The same limit on the other two routes: this button comes from the shared-panel factory, and
    // the caption below is chosen before the table is consulted.
    EXPECT_EQ(Make("GUIWORLD", 0, 2, CUIControlPushButton::kRecordSize - 1), nullptr);
    EXPECT_EQ(Make("GUIWORLD", 0, 0x0FFFFFFF, CUIControlCaption::kRecordSize - 1), nullptr);
}

// "GUIOPT": each label builds the options screen's own class; a toggle or
// menu button where its class does not take it is a controlled stop.
TEST_F(FactoryTest, OptionsLayoutBuildsTheOptionsScreensControls)
{
    const struct {
        uint32_t panel;
        uint32_t id;
        const std::type_info& type;
    } cases[] = {
        {0, 0, typeid(CUIControlButtonOptionsMenu)},    {6, 9, typeid(CUIControlButtonOptionsMenu)},
        {1, 2, typeid(CUIControlValueSliderOptions)},   {8, 22, typeid(CUIControlValueSliderOptions)},
        {5, 18, typeid(CUIControlToggleButtonOptions)}, {9, 8, typeid(CUIControlToggleButtonOptions)},
        {6, 10, typeid(CUIControlButtonOptionsDone)},   {9, 17, typeid(CUIControlButtonOptionsCancel)},
        {1, 15, typeid(CUIControlButtonOptionsLabel)},  {4, 2, typeid(CUIControlButtonOptionsPopup)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.panel) + "/" + std::to_string(c.id));
        auto control = Make("GUIOPT", c.panel, c.id);
        ASSERT_NE(control, nullptr);
        const auto& rControl = *control;
        EXPECT_EQ(typeid(rControl), c.type);
    }
    EXPECT_EXIT(Make("GUIOPT", 0, 8), ::testing::ExitedWithCode(3), "UIControlButtons");
    EXPECT_EXIT(Make("GUIOPT", 7, 1), ::testing::ExitedWithCode(3), "UIControlButtons");
}

// The base kind the factory must give a control the layout writer lists.
UIControlBaseKind BaseKindOfWriterEntry(fixtures::screenlayout::Kind kind)
{
    using Kind = fixtures::screenlayout::Kind;
    // Any writer kind without a case here is expected to be a push button, so a new kind with
    // another base needs its own case.
    switch (kind) {
    case Kind::Toggle: return UIControlBaseKind::ToggleButton;
    case Kind::TextEntry: return UIControlBaseKind::TextEntry;
    case Kind::TextArea: return UIControlBaseKind::TextArea;
    default: return UIControlBaseKind::PushButton;
    }
}

// Walks a layout as its writer lists it: every control below the caption
// threshold has an entry that builds it (a plain text area or a labelled
// class of the writer's kind), and the labels are numbered in the order they
// first appear, 1 up, each with one base kind.
void ExpectLayoutMatchesTable(const char* szLayout, const std::vector<uint32_t>& panels,
                              const std::function<std::vector<fixtures::screenlayout::Entry>(uint32_t)>& controls,
                              UILabelCreator pfnCreator, int32_t nLastLabel)
{
    // The label expected next. Labels 1 to nNextLabel - 1 have been seen, and kinds holds the base
    // kind each had at its first appearance.
    int32_t nNextLabel = 1;
    std::map<int32_t, UIControlBaseKind> kinds;
    for (uint32_t panel : panels) {
        for (const fixtures::screenlayout::Entry& c : controls(panel)) {
            // Captions are made before the table is consulted, so there is no entry to look for.
            if (c.id >= 0x10000000)
                continue;
            SCOPED_TRACE(std::string(szLayout) + " " + std::to_string(panel) + "/" + std::to_string(c.id));
            const UIControlDispatchEntry* pEntry = FindControlDispatchEntry(CResourceName(szLayout), panel, c.id);
            // A fatal assertion leaves this helper and not the test that called it, which carries
            // on with its next statement.
            ASSERT_NE(pEntry, nullptr);
            // A plain text area carries no label, so it leaves the numbering untouched.
            if (pEntry->eOutcome == UIControlOutcome::TextArea) {
                EXPECT_EQ(c.kind, fixtures::screenlayout::Kind::TextArea);
                continue;
            }
            ASSERT_EQ(pEntry->eOutcome, UIControlOutcome::Label);
            EXPECT_EQ(pEntry->pfnCreate, pfnCreator);
            EXPECT_EQ(pEntry->eBaseKind, BaseKindOfWriterEntry(c.kind));
            // Labels 1, 2, 1, 3 pass: 1 and 2 are new and move the count to 3, the second 1 is
            // compared with kinds[1], and 3 moves the count to 4. Labels 1, 3 fail, because 3 is
            // neither the expected 2 nor below it.
            if (pEntry->nLabel == nNextLabel) {
                kinds[nNextLabel++] = pEntry->eBaseKind;
            } else {
                ASSERT_LT(pEntry->nLabel, nNextLabel) << "a label out of order";
                EXPECT_EQ(kinds[pEntry->nLabel], pEntry->eBaseKind);
            }
        }
    }
    // The count stands one past the last label seen, so this requires the layout to reach every
    // label up to nLastLabel.
    EXPECT_EQ(nNextLabel - 1, nLastLabel);
}

// "GUICONN" and "GUIMP": each control of the layouts as their writers make
// them goes to its screen's labels in order; the ids between them, the
// panels the layouts lack and ids past the last stop.
TEST_F(FactoryTest, ConnectionAndMultiPlayerLayoutsFollowTheirLabels)
{
    ExpectLayoutMatchesTable("GUICONN", fixtures::ConnectionPanelIds(), fixtures::ConnectionPanelControls,
                             &CVtxScreenConnection::CreateLayoutControl, CVtxScreenConnection::LabelLobbyHost);
    std::vector<uint32_t> mpPanels;
    for (uint32_t p = 0; p <= fixtures::kMpLastPanel; ++p)
        mpPanels.push_back(p);
    ExpectLayoutMatchesTable("GUIMP", mpPanels, fixtures::MultiPlayerPanelControls,
                             &CVtxScreenMultiPlayer::CreateLayoutControl, CVtxScreenMultiPlayer::LabelSummaryDone);

    // The two password entries are the plain entry, the player names the
    // same settings-bound label on both panels; the chat entries of panels 0
    // and 1 are one label.
    const auto label = [](const char* szLayout, uint32_t panel, uint32_t id) {
        // Labels count from 1, so -1 for an absent entry cannot be mistaken for one of them.
        const UIControlDispatchEntry* pEntry = FindControlDispatchEntry(CResourceName(szLayout), panel, id);
        return pEntry != nullptr ? pEntry->nLabel : -1;
    };
    EXPECT_EQ(label("GUICONN", 6, 4), CVtxScreenConnection::LabelPlainEntry);
    EXPECT_EQ(label("GUICONN", 7, 2), CVtxScreenConnection::LabelPlainEntry);
    EXPECT_EQ(label("GUICONN", 6, 1), CVtxScreenConnection::LabelPlayerNameEntry);
    EXPECT_EQ(label("GUICONN", 8, 5), CVtxScreenConnection::LabelPlayerNameEntry);
    EXPECT_EQ(label("GUIMP", 0, 27), CVtxScreenMultiPlayer::LabelChatEntry);
    EXPECT_EQ(label("GUIMP", 1, 74), CVtxScreenMultiPlayer::LabelChatEntry);

    // Some of these lie right beside a valid id: panel 6 of "GUICONN" has a label at id 4 and
    // stops at id 5.
    const struct {
        const char* layout;
        uint32_t panel, id;
    } stops[] = {
        {"GUICONN", 0, 4},  {"GUICONN", 1, 5},   {"GUICONN", 2, 0},  {"GUICONN", 4, 12},
        {"GUICONN", 6, 5},  {"GUICONN", 19, 1},  {"GUICONN", 23, 0}, {"GUIMP", 0, 24},
        {"GUIMP", 0, 44},   {"GUIMP", 1, 43},    {"GUIMP", 1, 73},   {"GUIMP", 2, 17},
        {"GUIMP", 8, 1},    {"GUIMP", 9, 0},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(std::string(s.layout) + " " + std::to_string(s.panel) + "/" + std::to_string(s.id));
        EXPECT_EXIT(Make(s.layout, s.panel, s.id), ::testing::ExitedWithCode(3), "UIControlButtons");
    }
    // Captions come before the table in both.
    EXPECT_NE(dynamic_cast<CUIControlCaption*>(Make("GUIMP", 0, fixtures::kMpPlayerCaption).get()), nullptr);
    EXPECT_NE(dynamic_cast<CUIControlCaption*>(Make("GUIMP", 1, fixtures::kMpNameCaption + 5).get()), nullptr);
}

TEST_F(FactoryTest, EveryEntryOfTheTableBuildsItsClassOrOutcome)
{
    // The table is nested: a resource holds lines, each for a set of panels, and a line holds
    // entries, each for a set of ids. The walk builds one control per entry, from the first panel
    // of its line and the first id of its first range.
    const auto [pTable, nResources] = GetControlDispatchTable();
    ASSERT_EQ(nResources, 19u);
    size_t nLines = 0;
    size_t nEntries = 0;
    for (size_t r = 0; r < nResources; ++r) {
        const UIControlDispatchResource& resource = pTable[r];
        for (size_t l = 0; l < resource.nLines; ++l) {
            const UIControlDispatchLine& line = resource.pLines[l];
            ++nLines;
            for (size_t e = 0; e < line.nEntries; ++e) {
                const UIControlDispatchEntry& entry = line.pEntries[e];
                ++nEntries;
                const uint32_t nPanel = line.aPanels[0].nFirst;
                const uint32_t nId = entry.aIds[0].nFirst;
                SCOPED_TRACE(std::string(resource.szName) + " panel " + std::to_string(nPanel) + " id " +
                             std::to_string(nId));
                // Every id range of the entry leads back to it.
                for (const UIControlIdRange& range : entry.aIds) {
                    // A range whose first id is above its last is empty and is passed over. For
                    // the others the last id is looked up and must return this very entry,
                    // compared by address, so an earlier entry that covers the same id is caught
                    // too.
                    if (range.nFirst <= range.nLast) {
                        EXPECT_EQ(FindControlDispatchEntry(CResourceName(resource.szName), nPanel, range.nLast),
                                  &entry);
                    }
                }
                // Making one of these would end the test process. Their lookup has been checked
                // above, and the stop itself is sampled by the EXPECT_EXIT tests.
                if (entry.eOutcome == UIControlOutcome::Assertion)
                    continue;
                auto control = Make(resource.szName, nPanel, nId);
                if (entry.eOutcome == UIControlOutcome::None) {
                    EXPECT_EQ(control, nullptr);
                } else if (entry.eOutcome == UIControlOutcome::Shared) {
                    // The shared-panel factory builds only in panels 0 to 2.
                    if (nPanel > 2) {
                        // Panels 0 to 2 get no check here because the result depends on the id: in
                        // "GUIWORLD" 0/4 builds a button and 0/5 gives null.
                        // WorldConsolePanelsAndTheSharedFactory checks those classes.
                        EXPECT_EQ(control, nullptr);
                    }
                } else {
                    ASSERT_NE(control, nullptr);
                    const auto& rControl = *control;
                    EXPECT_TRUE(MatchesOutcome(control.get(), entry)) << typeid(rControl).name();
                }
            }
        }
    }
    // The totals pin the size of the table, so a line or entry added or lost must be matched here.
    // An entry counts once however many id ranges it has.
    EXPECT_EQ(nLines, 122u);
    EXPECT_EQ(nEntries, 551u);
}

} // namespace
