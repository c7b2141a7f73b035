// The journal screen's pages, keys, leaving and returning, and the journal
// page; the quest log and the bestiary have their own files.
#include "kelvor/gamescreens/JournalRig.h"

#include "ui/controls/PushButtons.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fixtures::kJournalBeastPanel;
using fixtures::kJournalEntriesPanel;
using fixtures::kJournalMainPanel;
using fixtures::kJournalQuestPanel;

// Fixture for the tests below: each starts with a running game and the journal not yet opened by
// the test. Tests set the page or data first and then call Open(), because activation builds the
// screen from that state.
class JournalScreen : public JournalRigTest {
protected:
    void SetUp() override
    {
        JournalRigTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // checked here before StartGame() relies on a rig that may be half built.
        if (HasFatalFailure())
            return;
        StartGame();
    }
    bool WorldIsCurrent() { return m_app->GetCurrentScreen() == m_app->m_pScreenWorld; }
};

// Uses a screen object of its own, since the rig's journal already went through StartGame().
// Without a loaded layout, activation has to return before it touches panels or the picture.
TEST_F(JournalScreen, ActivationWithoutAGameDoesNothing)
{
    CVtxScreenJournal fresh;
    m_app->m_pCurrentScreen.store(&fresh);
    fresh.OnActivate();
    EXPECT_FALSE(fresh.m_manager.m_bLoaded);
    EXPECT_EQ(fresh.m_page, CVtxScreenJournal::PageMain);
    EXPECT_TRUE(fresh.m_picture.GetResRef().IsEmpty());
    // The local screen dies at the end of the test, so the application must not keep pointing at
    // it during teardown.
    m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
}

// Each page enables exactly its panel; every page's buttons carry their
// texts in the two colours.
TEST_F(JournalScreen, ActivationEnablesThePagesPanelAndDressesTheButtons)
{
    // Each digit of the string stands for one panel, in panel number order: "0100" means that only
    // panel 1, the quest page, is enabled.
    const struct {
        int32_t page;
        const char* enabled;
    } cases[] = {{CVtxScreenJournal::PageMain, "1000"},
                 {CVtxScreenJournal::PageQuests, "0100"},
                 {CVtxScreenJournal::PageBestiary, "0010"},
                 {CVtxScreenJournal::PageJournal, "0001"}};
    for (const auto& c : cases) {
        // The page is set before Open() because activation enables the panel of the page already
        // stored in m_page and does not go back to the main one.
        Journal().m_page = c.page;
        Open();
        EXPECT_EQ(EnabledPanels(), c.enabled) << c.page;
        EXPECT_EQ(Journal().IsPictureVisible(), FALSE) << "no button showed the picture, page " << c.page;
    }
    const struct {
        uint32_t panel, control;
        const char* text;
    } buttons[] = {{0, 0, "T20430 Quests"},  {0, 1, "T20634 Bestiary"}, {0, 2, "T20635 Journal"},
                   {0, 3, "T20636 Done"},    {1, 0, "T20636 Done"},     {1, 5, "T46677 Back"},
                   {1, 8, "T39433 Assigned"}, {1, 9, "T39434 Completed"}, {2, 4, "T20636 Done"},
                   {2, 5, "T20637 Creatures"}, {2, 6, "T20638 Beings"},  {2, 7, "T46677 Back"},
                   {3, 0, "T20636 Done"},    {3, 1, "T46677 Back"}};
    for (const auto& b : buttons) {
        auto* pButton = Control<CUIControlPushButton>(b.panel, b.control);
        // Fatal, because the next lines dereference the button; a wrong number or control type
        // stops the test here with its panel and control named.
        ASSERT_NE(pButton, nullptr) << b.panel << "/" << b.control;
        EXPECT_EQ(std::string(static_cast<LPCSTR>(pButton->GetText())), b.text) << b.panel << "/" << b.control;
        EXPECT_EQ(pButton->m_font.m_rgbFirst, 0xFFFFFFu) << b.panel << "/" << b.control;
        EXPECT_EQ(pButton->m_font.m_rgbSecond, 0x873235u) << b.panel << "/" << b.control;
    }
}

// One tick's keys on each page: where they lead.
TEST_F(JournalScreen, KeysFollowTheFirstEnabledPanel)
{
    // The first four values index the two arrays in the loop below, so their order must match:
    // Quests is 2, which picks "0100" and PageQuests. World has no entry there and must stay last.
    enum Result { Main, Journal_, Quests, Bestiary, World };
    const struct {
        int32_t page;
        BYTE key;
        Result result;
    } cases[] = {
        {CVtxScreenJournal::PageMain, VK_ESCAPE, World},     {CVtxScreenJournal::PageMain, VK_RETURN, World},
        {CVtxScreenJournal::PageMain, 'D', World},           {CVtxScreenJournal::PageMain, 'Q', Quests},
        {CVtxScreenJournal::PageMain, 'B', Bestiary},        {CVtxScreenJournal::PageMain, 'J', Journal_},
        {CVtxScreenJournal::PageQuests, VK_ESCAPE, Main},    {CVtxScreenJournal::PageQuests, 'B', Main},
        {CVtxScreenJournal::PageQuests, VK_RETURN, World},   {CVtxScreenJournal::PageQuests, 'D', World},
        {CVtxScreenJournal::PageBestiary, VK_ESCAPE, Main},  {CVtxScreenJournal::PageBestiary, 'B', Main},
        {CVtxScreenJournal::PageBestiary, VK_RETURN, World}, {CVtxScreenJournal::PageBestiary, 'D', World},
        {CVtxScreenJournal::PageJournal, VK_ESCAPE, Main},   {CVtxScreenJournal::PageJournal, 'B', Main},
        {CVtxScreenJournal::PageJournal, VK_RETURN, World},  {CVtxScreenJournal::PageJournal, 'D', World},
        // Keys of another page's table do nothing here.
        {CVtxScreenJournal::PageJournal, 'Q', Journal_},     {CVtxScreenJournal::PageQuests, 'J', Quests},
    };
    for (const auto& c : cases) {
        // Every case sets its page and opens the screen again, so a case that left for the world
        // screen does not affect the next one.
        Journal().m_page = c.page;
        Open();
        PressKey(c.key);
        const char* const enabled[] = {"1000", "0001", "0100", "0010"};
        const int32_t pages[] = {CVtxScreenJournal::PageMain, CVtxScreenJournal::PageJournal,
                                 CVtxScreenJournal::PageQuests, CVtxScreenJournal::PageBestiary};
        // Handled before the arrays are indexed, as World (4) would read past their four entries.
        if (c.result == World) {
            EXPECT_TRUE(WorldIsCurrent()) << c.page << " key " << int(c.key);
            EXPECT_EQ(Journal().m_page, c.page) << "Done keeps the page";
            continue;
        }
        EXPECT_FALSE(WorldIsCurrent()) << c.page << " key " << int(c.key);
        EXPECT_EQ(Journal().m_page, pages[c.result]) << c.page << " key " << int(c.key);
        EXPECT_EQ(EnabledPanels(), enabled[c.result]) << c.page << " key " << int(c.key);
        EXPECT_EQ(Journal().IsPictureVisible(), c.result == Bestiary ? TRUE : FALSE) << c.page << " key " << int(c.key);
    }
}

TEST_F(JournalScreen, OnlyTheFirstMappedKeyOfATickActs)
{
    Open();
    // All three keys arrive in one tick. "A" is passed over, "Q" opens the quests and ends the
    // search. Had "B" acted as well, the page would be the main one (Back on the quest page) or
    // the bestiary.
    PressKeys({'A', 'Q', 'B'});   // "A" maps to nothing on the main page
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageQuests);
    EXPECT_EQ(EnabledPanels(), "0100");
}

TEST_F(JournalScreen, DoneDoesNothingWhileTheWorldScreenIsCurrent)
{
    Open();
    // Puts the world screen back while the journal's main panel is still enabled, as if the
    // journal had been left already.
    m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
    auto* pDone = Control<CUIControlPushButton>(kJournalMainPanel, fixtures::kJournalMainDone);
    ASSERT_NE(pDone, nullptr);
    // Calls the button's handler directly, so the click reaches it without going through the
    // screen's mouse handling.
    pDone->OnLButtonClick(0, 0);
    EXPECT_TRUE(WorldIsCurrent());
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageMain);
}

// Ctrl+P asks for a screenshot; the bestiary's class stays.
TEST_F(JournalScreen, CtrlPTakesAScreenshotAndLeavesTheClassAlone)
{
    AttachDisplay(Journal());
    Journal().m_page = CVtxScreenJournal::PageBestiary;
    Open();
    PressKey('N');
    // The class must be away from 0 first: a plain "P" steps it back, so a Ctrl+P that leaked
    // through would show as 0 below.
    ASSERT_EQ(Journal().m_beastClass, 1);
    // Cleared so that a nonzero value afterwards can only come from the key press.
    Journal().m_videoMode->m_screenshotRequested = 0;
    Journal().SetCtrlKey(TRUE);
    PressKey('P');
    EXPECT_EQ(Journal().m_beastClass, 1);
    EXPECT_NE(Journal().m_videoMode->m_screenshotRequested, 0);
    // The counter-check: without Ctrl the same key steps the class from 1 to 0, which shows that
    // it was Ctrl that held it back before.
    Journal().SetCtrlKey(FALSE);
    PressKey('P');
    EXPECT_EQ(Journal().m_beastClass, 0);
}

// Clicking the buttons with the mouse, through the screen's handlers.
TEST_F(JournalScreen, PageButtonsOpenTheirPagesAndBackReturns)
{
    Open();
    Click(kJournalMainPanel, fixtures::kJournalBestiaryButton);
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageBestiary);
    EXPECT_EQ(EnabledPanels(), "0010");
    EXPECT_TRUE(Journal().IsPictureVisible());
    Click(kJournalBeastPanel, fixtures::kJournalBeastBack);
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageMain);
    EXPECT_EQ(EnabledPanels(), "1000");
    EXPECT_FALSE(Journal().IsPictureVisible());
    // Going back disables the bestiary panel but leaves its mouse tracking flag set.
    EXPECT_TRUE(Panel(kJournalBeastPanel)->m_bHasMouseTracking);
    Click(kJournalMainPanel, fixtures::kJournalEntriesButton);
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageJournal);
    // Returns to the main page, whose panel holds the button clicked next.
    Click(kJournalEntriesPanel, fixtures::kJournalEntriesBack);
    Click(kJournalMainPanel, fixtures::kJournalQuestsButton);
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageQuests);
    Click(kJournalQuestPanel, fixtures::kJournalQuestDone);
    EXPECT_TRUE(WorldIsCurrent());
}

// A double click works as a click on every button but Back.
TEST_F(JournalScreen, DoubleClicksActLikeClicksExceptOnBack)
{
    Open();
    const fixtures::LayoutPoint quests =
        fixtures::JournalControlCentre(kJournalMainPanel, fixtures::kJournalQuestsButton);
    // Sent without a press and release before it, so the page change can only come from the double
    // click handler.
    Journal().OnLButtonDblClk(quests.x, quests.y);
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageQuests);
    const fixtures::LayoutPoint back = fixtures::JournalControlCentre(kJournalQuestPanel, fixtures::kJournalQuestBack);
    Journal().OnLButtonDblClk(back.x, back.y);
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageQuests);
    const fixtures::LayoutPoint done = fixtures::JournalControlCentre(kJournalQuestPanel, fixtures::kJournalQuestDone);
    Journal().OnLButtonDblClk(done.x, done.y);
    EXPECT_TRUE(WorldIsCurrent());
}

// Leaving on the bestiary page and coming back: the same page, lists built
// afresh, the picture still shown (and drawn at (339, 179)).
TEST_F(JournalScreen, ReopeningAfterDoneShowsTheBestiaryAgainWithFreshLists)
{
    // SetUp() has already started a game without these creatures, so the game is started again
    // once the texts and the table are written.
    AddTexts({{900, "Gull"}, {901, "Adder"}});
    WriteBeasts({Beast(900), Beast(901)});
    StartGame();
    Journal().SetBeastKnown(0);
    Open();
    PressKey('B');
    EXPECT_EQ(AreaText(kJournalBeastPanel, fixtures::kJournalBeastList), "Gull");
    PressKey('D');
    ASSERT_TRUE(WorldIsCurrent());

    // Changed while the journal is closed. The second list reads "Adder|Gull" although Adder is
    // record 1, so it is sorted by name; adding to the old list would have left Gull first.
    Journal().SetBeastKnown(1);
    Open();
    EXPECT_EQ(Journal().m_page, CVtxScreenJournal::PageBestiary);
    EXPECT_EQ(EnabledPanels(), "0010");
    EXPECT_TRUE(Journal().IsPictureVisible());
    EXPECT_EQ(AreaText(kJournalBeastPanel, fixtures::kJournalBeastList), "Adder|Gull");

    AttachDisplay(Journal(), false);
    // With the back buffer cleared to 0, the black pixel at x = 338 beside the coloured one at 339
    // proves where the picture's left edge lies.
    ClearBack(0);
    RenderFrame();
    EXPECT_EQ(PictureName(), "DEFAULT");
    EXPECT_EQ(Pixel(339, 179), Rgb(fixtures::kJournalDefaultColour));
    EXPECT_EQ(Pixel(338, 179), Rgb(0));
}

// The journal page shows chapter 0 only: one entry from the top, several
// scrolled to the bottom.
TEST_F(JournalScreen, JournalPageShowsChapterZero)
{
    AddTexts({{700, "First words"}, {701, "Elsewhere"}});
    m_game->m_journal.AddEntryToChapter(700, 0, 4500);
    m_game->m_journal.AddEntryToChapter(701, 1, 4500);
    Journal().m_chapter = 1;   // the page shows chapter 0 whatever the menu set
    Open();
    auto* pArea = Control<CUIControlTextArea>(kJournalEntriesPanel, fixtures::kJournalEntriesText);
    ASSERT_NE(pArea, nullptr);
    const std::string text = AreaText(kJournalEntriesPanel, fixtures::kJournalEntriesText);
    EXPECT_NE(text.find("First words"), std::string::npos) << text;
    EXPECT_EQ(text.find("Elsewhere"), std::string::npos) << text;
    EXPECT_EQ(pArea->GetTopLineIndex(), 0);

    // Adds 50 entries (710 to 759) to the one already in chapter 0, enough to overflow the text
    // area.
    for (uint32_t ref = 710; ref < 760; ++ref)
        m_game->m_journal.AddEntryToChapter(ref, 0, 4500 * ref);
    Open();
    // Guards the next check, which only means something when the text is longer than the area.
    // With 60 lines and 10 visible, the top line would be 50, putting the last line at the bottom
    // edge.
    EXPECT_GT(pArea->GetLineCount(), pArea->GetVisibleLines());
    EXPECT_EQ(pArea->GetTopLineIndex(), pArea->GetLineCount() - pArea->GetVisibleLines());
}

TEST_F(JournalScreen, SelectingAPartyMemberNeedsOneInTheParty)
{
    Open();
    Journal().SelectPartyMember(0);
    EXPECT_EQ(Journal().m_selectedMember, 0);
    // Neither an index without a member nor a negative one may be stored; the earlier selection
    // stays at 0.
    Journal().SelectPartyMember(3);
    EXPECT_EQ(Journal().m_selectedMember, 0);
    Journal().SelectPartyMember(-1);
    EXPECT_EQ(Journal().m_selectedMember, 0);
}

} // namespace
