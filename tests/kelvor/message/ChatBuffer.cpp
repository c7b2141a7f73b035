// The chat buffer: the kept lines, the counter and what a screen receives.
#include "app/CKelvorDravek.h"
#include "fixtures/LayoutWriter.h"
#include "message/CMultiplayerSettings.h"
#include "ui/DkUI.h"
#include "ui/controls/TextArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the buffer hands to it.
struct RecordingTextArea : CUIControlTextArea {
    // One AddString call as it arrived, without its first colour.
    struct Line {
        std::string label;
        std::string text;
        COLORREF colour;
        int32_t data;
        BOOL scroll;
    };
    RecordingTextArea(CUILayoutPanel* pPanel, const uint8_t* pRecord) : CUIControlTextArea(pPanel, pRecord, 1) {}
    // Only records the call: the base class is not called, so no text is laid out and there is no
    // position to return.
    POSITION AddString(const CString& sLabel, const CString& sText, COLORREF, COLORREF rgbText, int32_t nData,
                       BOOL bScrollTo) override
    {
        m_lines.push_back({static_cast<LPCSTR>(sLabel), static_cast<LPCSTR>(sText), rgbText, nData, bScrollTo});
        return nullptr;
    }
    std::vector<Line> m_lines;
};

} // namespace

// UpdateTextDisplay takes the line count the screen saw last and returns the current one, which
// the caller must keep for its next call.
TEST(ChatBuffer, KeepsTheLast30LinesAndHandsEachScreenOnlyItsNewLines)
{
    CChatBuffer cBuffer;
    for (int i = 1; i <= 35; ++i) {
        CString sLine;
        sLine.Format("line %d", i);
        cBuffer.AddLine(sLine);
    }
    EXPECT_EQ(cBuffer.m_nLinesAdded, 35);
    ASSERT_EQ(cBuffer.m_lines.GetCount(), 30);
    EXPECT_STREQ(static_cast<LPCSTR>(*cBuffer.m_lines.GetHead()), "line 6");

    CKelvorDravek cApp;
    CUIManager cManager;
    // Kept in a named string because the panel's constructor gets a bare pointer into these bytes.
    const std::string sPanel = fixtures::LayoutPanel(3, 100, 400, 400, 300).Bytes(0, 0);
    CUILayoutPanel* pPanel = new CUILayoutPanel(&cManager, reinterpret_cast<const uint8_t*>(sPanel.data()));
    cManager.AddPanel(pPanel);
    fixtures::TextAreaRecord cRecord(5, 10, 20, 200, 100);
    cRecord.font = "NOFONT";
    const std::string sRecord = cRecord.Bytes();
    RecordingTextArea* pArea = new RecordingTextArea(pPanel, reinterpret_cast<const uint8_t*>(sRecord.data()));
    pPanel->AppendControl(pArea);
    RecordingTextArea& cArea = *pArea;
    // With 0 as the last count all 35 lines are new, but only the 30 kept ones can be handed over.
    EXPECT_EQ(cBuffer.UpdateTextDisplay(&cArea, 0), 35);
    ASSERT_EQ(cArea.m_lines.size(), 30u);
    EXPECT_EQ(cArea.m_lines.front().text, "line 6");
    EXPECT_EQ(cArea.m_lines.back().text, "line 35");
    for (const auto& cLine : cArea.m_lines) {
        EXPECT_EQ(cLine.label, "");
        EXPECT_EQ(cLine.colour, 14458990u);
        EXPECT_EQ(cLine.data, -1);
        EXPECT_EQ(cLine.scroll, 0);
    }

    cArea.m_lines.clear();
    cBuffer.AddLine(CString("line 36"));
    cBuffer.AddLine(CString("line 37"));
    // 37 added less 35 seen leaves the two newest lines.
    EXPECT_EQ(cBuffer.UpdateTextDisplay(&cArea, 35), 37);
    ASSERT_EQ(cArea.m_lines.size(), 2u);
    EXPECT_EQ(cArea.m_lines[0].text, "line 36");

    cArea.m_lines.clear();
    cBuffer.Clear();
    cBuffer.AddLine(CString("after"));
    // Clear also restarts the counter, so one line later it stands at 1. The screen's old count of
    // 37 is above that, so no line is handed over, and the returned 1 becomes the count to pass
    // next.
    EXPECT_EQ(cBuffer.UpdateTextDisplay(&cArea, 37), 1);
    EXPECT_TRUE(cArea.m_lines.empty());
}
