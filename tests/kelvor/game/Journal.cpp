// The journal: one entry per string reference across chapters, the chapter
// clamp, the feedback of a new entry, the chapter's lines in a text area
// with their day numbers and scrolling, and the saved-game records.
#include "game/CGameJournal.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/GameRecordWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include "kelvor/game/FeedbackShown.h"
#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A font whose glyphs are 4 pixels wide, so that lines stay unbroken.
std::string FontBytes()
{
    // Each glyph's pixel vector must hold width times height bytes: 1 * 9 = 9 and 1 * 10 = 10 for
    // codes 1 and 2, 4 * 8 = 32 for the printable ASCII codes 32 to 126.
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    glyphs.push_back({1, 1, 9, 0, 8, std::vector<uint8_t>(9, 1)});
    glyphs.push_back({2, 1, 10, 0, 9, std::vector<uint8_t>(10, 1)});
    for (int code = 32; code < 127; ++code)
        glyphs.push_back({uint8_t(code), 4, 8, 0, 7, std::vector<uint8_t>(32, 1)});
    return fixtures::CellAnimWriter::Font(glyphs).Bytes();
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CKelvorDravek>();
        // A fatal assertion inside the helper only returns from the helper. The wrapper makes
        // SetUp stop as well, so nothing below runs without the font.
        ASSERT_NO_FATAL_FAILURE(
            uitest::LoadLooseResources(m_dir, *m_app, {{"JFONT", 1000, "jfont.bam", FontBytes()}}));
        fixtures::TalkTableWriter tlk;
        // Entries are added in order from 0, so each position is its string reference: reference
        // 10 reads "Text10". The count has to stay above 19310, the reference whose text is the
        // word before the day number.
        for (uint32_t n = 0; n < 19400; ++n)
            tlk.AddEntry(n == 19310 ? "Day" : "Text" + std::to_string(n));
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, 0, TRUE));
        m_app->m_pVtxGame = new CVtxGame;
        const std::string panel = fixtures::LayoutPanel(3, 0, 0, 640, 480).Bytes(0, 0);
        m_panel = new CUILayoutPanel(m_manager.get(), reinterpret_cast<const uint8_t*>(panel.data()));
        m_manager->AddPanel(m_panel);
    }
    void TearDown() override
    {
        // The manager goes first, while the application and the game still exist. The game is
        // deleted before the application, and its pointer is cleared so that the application's
        // destructor cannot reach freed memory through it.
        m_manager.reset();
        delete m_app->m_pVtxGame;
        m_app->m_pVtxGame = nullptr;
        m_app.reset();
    }

    CVtxGame& Game() { return *m_app->m_pVtxGame; }
    CGameJournal& Journal() { return Game().m_journal; }

    // Sets the variable that AddEntry takes its chapter from. Calling it again under the same name
    // must make the new value the one that is read.
    void SetChapter(int32_t value)
    {
        CGameVariable variable;
        variable.SetName("CHAPTER");
        variable.m_intValue = value;
        Game().GetVariables()->AddVariable(variable);
    }
    // Returns the chapter's string references from head to tail, so comparisons check the order as
    // well as the content. The chapter must be 0 to 7, because this index is not clamped here.
    std::vector<DWORD> Chapter(int32_t chapter)
    {
        std::vector<DWORD> out;
        auto* pList = static_cast<CGameJournalEntryList*>(Journal().GetAt(chapter));
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            out.push_back(pList->GetNext(pos)->m_strRef);
        return out;
    }
    // The area is only 40 pixels high, so that the six lines of a three-entry chapter do not fit
    // and scrolling can be observed.
    CUIControlTextArea* MakeArea()
    {
        fixtures::TextAreaRecord r(5, 0, 0, 600, 40);
        r.font = "JFONT";
        r.scrollerId = 0xFFFFFFFF;
        const std::string bytes = r.Bytes();
        auto* area = new CUIControlTextArea(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()), 1);
        m_panel->AppendControl(area);
        return area;
    }
    static std::vector<std::string> Lines(CUIControlTextArea& area)
    {
        std::vector<std::string> out;
        for (POSITION pos = area.m_pLines->GetHeadPosition(); pos != nullptr;)
            out.push_back(static_cast<LPCSTR>(area.m_pLines->GetNext(pos)->m_sText));
        return out;
    }

    // Declared first and so destroyed last, after the objects that loaded files from the folder.
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CUIManager> m_manager = std::make_unique<CUIManager>();
    CUILayoutPanel* m_panel = nullptr;
};

} // namespace

// The new entry's feedback is the protagonist's journal remark, floating
// over it in the visible area.
TEST_F(JournalTest, AStringReferenceIsKeptOnceAndShowsItsFeedbackOnce)
{
    // The area lives on the stack, so its slot must be emptied before the test ends. Otherwise
    // TearDown would delete the game while it still pointed at a destroyed area.
    CGameArea area(0);
    Game().m_areaSlots[0] = &area;
    Game().m_visibleAreaIndex = 0;
    auto* pProtagonist = new CGameSprite(nullptr, 0);
    if (pProtagonist->m_animation.m_animationType == nullptr)
        pProtagonist->m_animation.m_animationType = new CGameAnimationType;
    int32_t id = -1;
    ASSERT_EQ(Game().m_objectRegistry.Add(&id, pProtagonist, INFINITE), CGameObjectRegistry::kDone);
    pProtagonist->m_id = id;
    Game().m_partyCount = 1;
    Game().m_partyIds[0] = id;
    feedbacktest::ShowFeedbackOnWorld(*m_app);

    // The arguments are string reference, chapter and time. The result is 1 for a dropped
    // duplicate too, so only the lists and the count show whether an entry was stored.
    EXPECT_EQ(Journal().AddEntryToChapter(100, 2, 50), 1);
    EXPECT_EQ(feedbacktest::Remarks(area, id).size(), 1u);
    // Again, in another chapter and at another time: dropped, no feedback.
    EXPECT_EQ(Journal().AddEntryToChapter(100, 5, 900), 1);
    EXPECT_EQ(Journal().AddEntryToChapter(100, 2, 50), 1);
    EXPECT_EQ(area.floatingTexts.GetCount(), 1);
    EXPECT_EQ(Chapter(2), std::vector<DWORD>{100});
    EXPECT_TRUE(Chapter(5).empty());
    EXPECT_EQ(Journal().GetCount(), 1);

    m_app->m_pCurrentScreen.store(nullptr);
    // The registry is cleared while the stack area is still alive and in its slot.
    Game().m_objectRegistry.Clear();
    Game().m_areaSlots[0] = nullptr;
}

TEST_F(JournalTest, TheCurrentChapterIsClampedAndTheClockStampsTheEntry)
{
    Game().m_clock.m_gameTime = 4242;
    // AddEntry reads chapter and time from the game: -3 becomes chapter 0, and 12 becomes chapter
    // 7, the last one.
    SetChapter(-3);
    Journal().AddEntry(1);
    SetChapter(12);
    Journal().AddEntry(2);
    EXPECT_EQ(Chapter(0), std::vector<DWORD>{1});
    EXPECT_EQ(Chapter(7), std::vector<DWORD>{2});
    auto* pList = static_cast<CGameJournalEntryList*>(Journal().GetAt(7));
    EXPECT_EQ(pList->GetHead()->m_time, 4242u);
    // Out-of-range chapters given directly are clamped too.
    Journal().AddEntryToChapter(3, 99, 0);
    EXPECT_EQ(Chapter(7), (std::vector<DWORD>{2, 3}));
}

TEST_F(JournalTest, AChapterShowsDayLinesAndScrollsByItsLength)
{
    CUIControlTextArea* area = MakeArea();
    // The times sit on a day boundary: 215999 is still day 2 and 216000 is already day 3. With
    // days of equal length starting at 0, one day is 108000 units, and the number shown is time /
    // 108000 + 1.
    Journal().AddEntryToChapter(10, 1, 0);
    Journal().AddEntryToChapter(11, 1, 215999);
    Journal().AddEntryToChapter(12, 1, 216000);
    Journal().AddEntryToChapter(13, 3, 5);
    Journal().ShowChapter(1, area);
    // (The text area keeps the blank after a line's last word.)
    EXPECT_EQ(Lines(*area),
              (std::vector<std::string>{"Day 1 : Text10 ", "", "Day 2 : Text11 ", "", "Day 3 : Text12 ", ""}));
    // Several entries: scrolled to the bottom.
    ASSERT_LT(area->GetVisibleLines(), 6);
    // Each entry takes two lines, its text and a blank, so three entries make 6. With 4 visible
    // lines, for example, the top line would be 2.
    EXPECT_EQ(area->GetTopLineIndex(), 6 - area->GetVisibleLines());

    // Showing another chapter replaces the lines and also resets the scroll position left by the
    // longer chapter.
    Journal().ShowChapter(3, area);
    EXPECT_EQ(Lines(*area), (std::vector<std::string>{"Day 1 : Text13 ", ""}));
    EXPECT_EQ(area->GetTopLineIndex(), 0);
    Journal().ShowChapter(6, area);
    EXPECT_TRUE(Lines(*area).empty());
}

TEST_F(JournalTest, RecordsAreWrittenByChapterAndReadBack)
{
    Journal().AddEntryToChapter(20, 2, 7);
    Journal().AddEntryToChapter(21, 0, 8);
    Journal().AddEntryToChapter(22, 2, 9);
    ASSERT_EQ(Journal().GetCount(), 3);
    // The filler byte exposes any byte of a record that Marshal leaves unwritten. Marshal is given
    // no size, so the buffer must hold GetCount() records.
    std::string block(3 * CGameJournal::RecordSize, '\xEE');
    Journal().Marshal(reinterpret_cast<BYTE*>(block.data()));
    // Records go out by ascending chapter, then in order of adding: 21 was added second but comes
    // first, as it is in chapter 0.
    EXPECT_EQ(block, fixtures::JournalRecord(21, 8, 0) + fixtures::JournalRecord(20, 7, 2) +
                         fixtures::JournalRecord(22, 9, 2));

    Journal().RemoveAll();
    EXPECT_EQ(Journal().GetCount(), 0);
    // A stored chapter outside 0..7 is clamped; no duplicate test on load.
    block += fixtures::JournalRecord(21, 1, 40) + fixtures::JournalRecord(23, 1, 0xFFFFFFFF);
    Journal().Unmarshal(reinterpret_cast<const BYTE*>(block.data()), 5);
    // The stored chapter 0xFFFFFFFF counts as negative and lands in chapter 0, while 40 lands in
    // 7. Reference 21 therefore ends up in two chapters.
    EXPECT_EQ(Chapter(0), (std::vector<DWORD>{21, 23}));
    EXPECT_EQ(Chapter(2), (std::vector<DWORD>{20, 22}));
    EXPECT_EQ(Chapter(7), std::vector<DWORD>{21});
}

TEST_F(JournalTest, NothingIsAddedBeyondTheSixteenBitCount)
{
    std::string block;
    // The references run from 1000 to 66534, so the 5 added below is no duplicate: it is turned
    // away by the full count alone, and the call still returns 1.
    for (uint32_t i = 0; i < 0xFFFF; ++i)
        block += fixtures::JournalRecord(1000 + i, 0, i % 8);
    Journal().Unmarshal(reinterpret_cast<const BYTE*>(block.data()), 0xFFFF);
    ASSERT_EQ(Journal().GetCount(), 0xFFFF);
    EXPECT_EQ(Journal().AddEntryToChapter(5, 0, 0), 1);
    EXPECT_EQ(Journal().GetCount(), 0xFFFF);
}
