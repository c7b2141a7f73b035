// Text area scrolling: the 4-pixel animation run from the hover update (down,
// up, held arrows), the line and page commands at the ends, the stop marks
// and the continue control, and the screen-fade rule.
//
// Ten one-line strings in an area of four visible lines with a pitch of 10
// (fonts as loose cell animations named in a key file). Ticks are driven by
// calling the hover update by hand.

#include "area/CGameArea.h"
#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string FontBytes()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    glyphs.push_back({1, 1, 9, 0, 8, std::vector<uint8_t>(9, 255)});
    glyphs.push_back({2, 1, 10, 0, 9, std::vector<uint8_t>(10, 255)});
    for (int code = 32; code < 127; ++code)
        glyphs.push_back({uint8_t(code), 6, 8, 0, 7, std::vector<uint8_t>(48, 255)});
    return fixtures::CellAnimWriter::Font(glyphs).Bytes();
}

// A control of the panel that stands for the dialogue's continue button.
class ContinueButton : public CUIControl {
public:
    using CUIControl::CUIControl;
    void Invalidate() override {}
    void Render(BOOL) override {}
};

class TextAreaScrolling : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CKelvorDravek>();
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app, {{"TAFONT", 1000, "tafont.bam", FontBytes()}}));

        const std::string panel = fixtures::LayoutPanel(3, 100, 400, 400, 300).Bytes(0, 0);
        m_panel = new CUILayoutPanel(m_manager.get(), reinterpret_cast<const uint8_t*>(panel.data()));
        m_manager->AddPanel(m_panel);

        fixtures::TextAreaRecord r(5, 10, 20, 101, 45);
        r.font = "TAFONT";
        r.textColour = 0xFFFFFF;
        r.scrollerId = 9;
        const std::string bytes = r.Bytes();
        m_area = new CUIControlTextArea(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()), 1);
        m_panel->AppendControl(m_area);

        fixtures::ScrollerRecord s(9, 300, 20, 12, 100);
        s.animation = "NOSUCH";
        s.textAreaId = 5;
        const std::string sb = s.Bytes();
        m_bar = new CUIControlScroller(m_panel, reinterpret_cast<const uint8_t*>(sb.data()));
        m_panel->AppendControl(m_bar);

        for (int i = 0; i < 10; ++i)
            m_area->AddString("", "x", 0, 0xFFFFFF, i, FALSE);
        m_area->SetTopLine(m_area->GetLinePosition(0));
        ASSERT_EQ(m_area->GetLineCount(), 10);
        ASSERT_EQ(m_area->m_nVisibleLines, 4);
        ASSERT_EQ(m_area->m_nLinePitch, 10);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_app.reset();
    }

    // One tick's hover update, the pointer away from the area.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            m_area->UpdateTooltip(FALSE);
    }
    std::pair<int, int> View() const { return {m_area->GetTopLineIndex(), m_area->m_nPixelOffset.load()}; }

    ContinueButton* MakeContinue(uint32_t id)
    {
        fixtures::LayoutControl c(id, 10, 200, 40, 20);
        const std::string bytes = c.CommonBytes();
        auto* button = new ContinueButton(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()), 0);
        button->SetActive(0);
        m_panel->AppendControl(button);
        return button;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CUIManager> m_manager = std::make_unique<CUIManager>();
    CUILayoutPanel* m_panel = nullptr;
    CUIControlTextArea* m_area = nullptr;
    CUIControlScroller* m_bar = nullptr;
};

} // namespace

TEST_F(TextAreaScrolling, TheAnimationMovesFourPixelsATickAndStopsAtTheRequestedLine)
{
    m_area->ScrollDownLine();
    std::vector<std::pair<int, int>> down;
    for (int i = 0; i < 4; ++i) {
        Tick();
        down.push_back(View());
    }
    EXPECT_EQ(down, (std::vector<std::pair<int, int>>{{0, -4}, {0, -8}, {1, 0}, {1, 0}}));
    EXPECT_EQ(m_area->m_posTopLine, m_area->GetLinePosition(1));
    EXPECT_EQ(m_bar->m_nKnobPosition, m_bar->m_nTravel * 1 / 6);

    m_area->ScrollUpLine();
    std::vector<std::pair<int, int>> up;
    for (int i = 0; i < 5; ++i) {
        Tick();
        up.push_back(View());
    }
    EXPECT_EQ(up, (std::vector<std::pair<int, int>>{{0, -10}, {0, -6}, {0, -2}, {0, 0}, {0, 0}}));
    EXPECT_EQ(m_area->m_nScrollUpLines, 0);

    // At the first line an upward request is refused; ScrollToIndex above
    // the top asks for lines up and answers the negative difference.
    m_area->ScrollUpLine();
    EXPECT_EQ(m_area->m_nScrollUpLines, 0);
    m_area->SetTopLine(m_area->GetLinePosition(5));
    EXPECT_EQ(m_area->ScrollToIndex(2), -3);
    EXPECT_EQ(m_area->m_nScrollUpLines, 3);
    Tick(20);
    EXPECT_EQ(View(), (std::pair<int, int>{2, 0}));
}

TEST_F(TextAreaScrolling, AHeldArrowRunsLineAfterLineToTheEnd)
{
    // The arrow's repeat asks again on every update once held: the second
    // request turns into the continuous one.
    m_area->ScrollDownLine();
    m_area->ScrollDownLine();
    EXPECT_EQ(m_area->m_nScrollDownLines, 1);
    EXPECT_EQ(m_area->m_bContinuousDown, 1);
    for (int i = 0; i < 40; ++i) {
        Tick();
        EXPECT_GE(m_area->m_nPixelOffset.load(), -10);
        EXPECT_LE(m_area->m_nPixelOffset.load(), 0);
        m_area->ScrollDownLine();
    }
    EXPECT_EQ(View(), (std::pair<int, int>{6, 0}));
    EXPECT_EQ(m_area->m_nScrollDownLines, 0);
    EXPECT_EQ(m_area->m_bContinuousDown, 0);
    EXPECT_EQ(m_bar->m_nKnobPosition, m_bar->m_nTravel);
}

TEST_F(TextAreaScrolling, PageCommandsJumpAndAtTheEndOnlyUpdateTheBar)
{
    m_area->PageDown();
    EXPECT_EQ(m_area->GetTopLineIndex(), 3);
    m_area->PageDown();
    m_area->PageDown();
    EXPECT_EQ(m_area->GetTopLineIndex(), 6);
    EXPECT_EQ(m_area->m_posTopLine, m_area->GetLinePosition(6));

    // 10 lines, 4 visible, top at 6: nothing moves, the bar is still told.
    m_bar->m_nKnobPosition = 0;
    m_area->m_nRedraw = 0;
    m_area->PageDown();
    EXPECT_EQ(m_area->GetTopLineIndex(), 6);
    EXPECT_EQ(m_area->m_nRedraw.load(), 0);
    EXPECT_EQ(m_bar->m_nKnobPosition, m_bar->m_nTravel);
    m_area->ScrollDownLine();
    EXPECT_EQ(m_area->m_nScrollDownLines, 0);

    m_area->PageUp();
    EXPECT_EQ(m_area->GetTopLineIndex(), 3);
    m_area->PageUp();
    m_area->PageUp();
    EXPECT_EQ(m_area->GetTopLineIndex(), 0);

    // The knob maps onto the top index: travel maps onto the last top (6).
    m_area->SetScrollPosition(m_bar->m_nTravel, m_bar->m_nTravel);
    EXPECT_EQ(m_area->GetTopLineIndex(), 6);
    m_area->SetScrollPosition(m_bar->m_nTravel / 2, m_bar->m_nTravel);
    EXPECT_EQ(m_area->GetTopLineIndex(), 3);
    m_area->SetScrollPosition(5, 0);   // no travel: ignored
    EXPECT_EQ(m_area->GetTopLineIndex(), 3);

    m_area->ScrollToBottom();
    EXPECT_EQ(m_area->GetTopLineIndex(), 6);
}

TEST_F(TextAreaScrolling, AMarkStopsTheViewAndSwitchesTheContinueControlOn)
{
    ContinueButton* button = MakeContinue(12);
    m_area->m_nContinueControlId = 12;
    m_area->AddMark(2);
    m_area->AddMark(5);
    EXPECT_EQ(m_area->ScrollToIndex(6), 6);

    Tick(30);
    EXPECT_EQ(View(), (std::pair<int, int>{2, 0}));
    EXPECT_EQ(m_area->m_nCurrentMark, 2);
    EXPECT_EQ(button->m_bActive, 1);
    EXPECT_EQ(m_area->m_pContinueControl, button);

    // Standing at the mark the area ignores the pointer.
    m_area->OnMouseMove(15, 25);
    EXPECT_EQ(m_area->m_posHighlighted, nullptr);

    // The caller moves on: the continue control goes off, the next mark is
    // taken and the remaining lines scroll to it.
    m_area->ClearCurrentMark();
    m_area->ScrollToIndex(6);
    Tick(30);
    EXPECT_EQ(View(), (std::pair<int, int>{5, 0}));
    EXPECT_EQ(m_area->m_nCurrentMark, 5);
    EXPECT_EQ(button->m_bActive, 1);

    // Past the last mark the pointer works again.
    m_area->ClearCurrentMark();
    Tick();
    EXPECT_EQ(button->m_bActive, 0);
    EXPECT_EQ(m_area->m_pContinueControl, nullptr);
    EXPECT_EQ(m_area->m_nCurrentMark, -1);
    m_area->OnMouseMove(15, 25);
    EXPECT_NE(m_area->m_posHighlighted, nullptr);
}

TEST_F(TextAreaScrolling, AMarkWithoutAContinueControlDropsEveryMark)
{
    m_area->m_nContinueControlId = 77;   // no such control
    m_area->AddMark(1);
    m_area->AddMark(3);
    m_area->ScrollToIndex(4);
    Tick(60);
    EXPECT_EQ(m_area->m_lMarks.GetCount(), 0);
    EXPECT_EQ(m_area->m_nCurrentMark, -1);
    EXPECT_EQ(View(), (std::pair<int, int>{4, 0}));
}

TEST_F(TextAreaScrolling, NothingMovesWhileTheVisibleAreaFades)
{
    m_app->m_pVtxGame = new CVtxGame;
    CGameArea area(0);
    m_app->m_pVtxGame->m_areaSlots[0] = &area;
    m_app->m_pVtxGame->m_visibleAreaIndex = 0;

    m_area->ScrollDownLine();
    for (std::atomic<int32_t>* flag : {&area.fadeOutActive, &area.fadedToBlack, &area.fadeInActive}) {
        flag->store(1);
        Tick(5);
        EXPECT_EQ(View(), (std::pair<int, int>{0, 0}));
        m_area->SetTopLine(m_area->GetLinePosition(4));
        EXPECT_EQ(m_area->GetTopLineIndex(), 0);
        EXPECT_EQ(m_area->ScrollToIndex(3), 0);
        flag->store(0);
    }
    Tick(3);
    EXPECT_EQ(View(), (std::pair<int, int>{1, 0}));
    m_app->m_pVtxGame->m_areaSlots[0] = nullptr;
}
