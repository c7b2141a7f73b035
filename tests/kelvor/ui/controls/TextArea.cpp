// The text area CUIControlTextArea: construction from its record, the line
// layout (words, line feeds, over-wide words, labels and their indents,
// hanging lines, "NOTE:" colouring), the string list (the 257th string,
// insert, remove, queries), highlight and click, the view kept while the
// bound scroll bar is dragged, drawing into the back buffer, and the list
// lock held while new lines are linked.
//
// The fonts are loose cell animations of ".\override\" named in a key file,
// so the demands are the real ones. Text font "TAFONT": letters 6 pixels
// wide, the blank 4; glyph 1 (line height) 9 high, glyph 2 (baseline) 10
// high. Label font "TALABEL": letters 10 wide, the blank 5, glyph 2 8 high.
// The pitch is therefore 10.

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr COLORREF kTextRGB = 0x00FF00;
constexpr COLORREF kLabelRGB = 0x0000FF;
constexpr COLORREF kBackRGB = 0x000000;
constexpr uint8_t kInk = 255; // the gradient's first colour

std::string FontBytes(int letterWidth, int blankWidth, int lineHeight, int baseline)
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    glyphs.push_back({1, 1, uint16_t(lineHeight), 0, int16_t(lineHeight - 1),
                      std::vector<uint8_t>(size_t(lineHeight), kInk)});
    glyphs.push_back({2, 1, uint16_t(baseline), 0, int16_t(baseline - 1), std::vector<uint8_t>(size_t(baseline), kInk)});
    for (int code = 32; code < 127; ++code) {
        const int w = code == ' ' ? blankWidth : letterWidth;
        glyphs.push_back({uint8_t(code), uint16_t(w), 8, 0, 7,
                          std::vector<uint8_t>(size_t(w * 8), code == ' ' ? 0 : kInk)});
    }
    fixtures::CellAnimWriter w = fixtures::CellAnimWriter::Font(glyphs);
    std::vector<uint32_t> palette(256, 0);
    palette[kInk] = 0xFFFFFF;
    w.SetPalette(palette);
    return w.Bytes();
}

// Records the strings clicked.
class ClickArea : public CUIControlTextArea {
public:
    using CUIControlTextArea::CUIControlTextArea;
    void OnStringClicked(int32_t nData) override { m_clicks.push_back(nData); }
    std::vector<int32_t> m_clicks;
};

// A scroll bar without graphics whose knob updates probe the area's list
// lock from another thread.
class ProbeScroller : public CUIControlScroller {
public:
    using CUIControlScroller::CUIControlScroller;
    void Invalidate() override
    {
        CUIControlScroller::Invalidate();
        if (m_pArea == nullptr)
            return;
        std::atomic<int> taken{-1};
        std::thread probe([&] {
            const BOOL got = m_pArea->m_listLock.Lock(0);
            if (got)
                m_pArea->m_listLock.Unlock();
            taken.store(got ? 1 : 0);
        });
        probe.join();
        m_probes.push_back(taken.load());
    }
    CUIControlTextArea* m_pArea = nullptr;
    std::vector<int> m_probes; // 1: another thread could take the lock
};

class TextAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CKelvorDravek>();
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app,
                                                           {{"TAFONT", 1000, "tafont.bam", FontBytes(6, 4, 9, 10)},
                                                            {"TALABEL", 1000, "talabel.bam", FontBytes(10, 5, 7, 8)}}));

        const std::string panel = fixtures::LayoutPanel(3, 100, 400, 400, 300).Bytes(0, 0);
        m_panel = new CUILayoutPanel(&m_manager, reinterpret_cast<const uint8_t*>(panel.data()));
        m_manager.AddPanel(m_panel);
    }
    void TearDown() override
    {
        // The controls hand their fonts back to the resource manager first.
        m_pManager.reset();
        m_app.reset();
    }

    template <class T = CUIControlTextArea>
    T* MakeArea(uint16_t width, uint16_t height, bool label = true, uint32_t scroller = 0xFFFFFFFF,
                COLORREF text = kTextRGB, uint32_t id = 5)
    {
        fixtures::TextAreaRecord r(id, 10, 20, width, height);
        r.font = "TAFONT";
        r.labelFont = label ? "TALABEL" : "";
        r.textColour = text;
        r.labelColour = kLabelRGB;
        r.backgroundColour = kBackRGB;
        r.scrollerId = scroller;
        const std::string bytes = r.Bytes();
        auto* area = new T(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()), 1);
        m_panel->AppendControl(area);
        return area;
    }

    ProbeScroller* MakeScroller(uint32_t id, uint32_t areaId)
    {
        fixtures::ScrollerRecord r(id, 300, 20, 12, 100);
        r.animation = "NOSUCH";
        r.textAreaId = areaId;
        const std::string bytes = r.Bytes();
        auto* bar = new ProbeScroller(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()));
        m_panel->AppendControl(bar);
        return bar;
    }

    static std::vector<std::string> Texts(CUIControlTextArea& area)
    {
        std::vector<std::string> out;
        for (POSITION pos = area.m_pLines->GetHeadPosition(); pos != nullptr;)
            out.push_back(static_cast<LPCSTR>(area.m_pLines->GetNext(pos)->m_sText));
        return out;
    }
    static std::vector<int> Indents(CUIControlTextArea& area)
    {
        std::vector<int> out;
        for (POSITION pos = area.m_pLines->GetHeadPosition(); pos != nullptr;)
            out.push_back(area.m_pLines->GetNext(pos)->m_nIndent);
        return out;
    }
    static std::vector<COLORREF> Colours(CUIControlTextArea& area)
    {
        std::vector<COLORREF> out;
        for (POSITION pos = area.m_pLines->GetHeadPosition(); pos != nullptr;)
            out.push_back(area.m_pLines->GetNext(pos)->m_rgbText);
        return out;
    }
    static std::string Repeat(const std::string& word, int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (i ? " " : "") + word;
        return s;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CUIManager> m_pManager = std::make_unique<CUIManager>();
    CUIManager& m_manager = *m_pManager;
    CUILayoutPanel* m_panel = nullptr;
};

} // namespace

// ---- Construction --------------------------------------------------------------------------------

TEST_F(TextAreaTest, ConstructionTakesThePitchOfTheLargerBaselineAndTrimsTheHeightToWholeLines)
{
    CUIControlTextArea* area = MakeArea(101, 45);
    EXPECT_EQ(area->m_nLinePitch, 10);
    EXPECT_EQ(area->m_nVisibleLines, 4);   // extent 44 / 10
    EXPECT_EQ(area->m_nLastRow, 40);
    EXPECT_EQ(area->m_nScrollBarId, -1);
    EXPECT_EQ(area->m_rgbHighlight, 0xFFFFFFu);
    EXPECT_EQ(CString(area->m_sLabelSeparator), CString("  "));
    EXPECT_TRUE(area->m_bMouseTracking);
    EXPECT_TRUE(m_panel->m_bHasMouseTracking);
    EXPECT_FALSE(area->m_bTextFontFixed);
    EXPECT_EQ(area->m_cTextFont.m_rgbFirst, kTextRGB);
    EXPECT_EQ(area->m_cLabelFont.m_rgbFirst, kLabelRGB);

    // A text colour equal to the background fixes the text font; without a
    // label font the label is never fixed.
    CUIControlTextArea* fixedArea = MakeArea(101, 45, false, 0xFFFFFFFF, kBackRGB, 6);
    EXPECT_TRUE(fixedArea->m_bTextFontFixed);
    EXPECT_FALSE(fixedArea->m_bLabelFontFixed);
    EXPECT_EQ(fixedArea->m_cLabelFont.GetResourceObject(), nullptr);
}

using TextAreaDeathTest = TextAreaTest;

TEST_F(TextAreaDeathTest, MisuseEndsInTheAssertionRoutine)
{
    CUIControlTextArea* fixedArea = MakeArea(101, 45, false, 0xFFFFFFFF, kBackRGB, 6);
    POSITION pos = fixedArea->AddString("", "x", 0, 0, 1, FALSE);
    EXPECT_EXIT(fixedArea->SetStringColor(pos, 0x123456), ::testing::ExitedWithCode(3), "Assertion");
    EXPECT_EXIT(fixedArea->RemoveString(nullptr), ::testing::ExitedWithCode(3), "Assertion");

    fixtures::TextAreaRecord r(9, 0, 0, 50, 50);
    const std::string bytes = r.Bytes(); // no text font
    EXPECT_EXIT(CUIControlTextArea(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()), 1),
                ::testing::ExitedWithCode(3), "Assertion");
}

// ---- Line layout ---------------------------------------------------------------------------------

TEST_F(TextAreaTest, LineLayoutBreaksAtLineFeedsAndWidthAndNeverSplitsAWord)
{
    // Width 101: lines hold text up to 94 pixels beside the indent of 3.
    const std::string wide(20, 'W'); // 120 pixels
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b "}},
        {"", {""}},
        {" \t\n\r ", {""}},
        {"  one two  ", {"one two "}},
        {wide + "\nb", {wide, "", "b "}},
        {"ab " + wide + " cd", {"ab ", wide + " ", "cd "}},
        // Four words of 18 pixels plus blanks fill 88 pixels; the fifth wraps.
        {Repeat("abc", 6), {Repeat("abc", 4) + " ", "abc abc "}},
    };
    for (const Case& c : cases) {
        CUIControlTextArea* area = MakeArea(101, 45, false);
        POSITION first = area->AddString("", c.text.c_str(), kLabelRGB, kTextRGB, 7, FALSE);
        EXPECT_EQ(Texts(*area), c.lines) << c.text;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(area->GetStringLineCount(first), int(c.lines.size())) << c.text;
        for (POSITION pos = area->m_pLines->GetHeadPosition(); pos != nullptr;) {
            const CUITextAreaLine* line = area->m_pLines->GetNext(pos);
            EXPECT_EQ(line->m_posFirst, first);
            EXPECT_EQ(line->m_nData, 7);
        }
    }
}

TEST_F(TextAreaTest, LabelIndentsTheFirstLineAndContinuationLinesFollowTheHangingRule)
{
    // "ABCD" plus the two-blank separator is 50 pixels of the label font.
    struct Case {
        int hanging;
        int words;
        std::vector<int> indents;
    } cases[] = {
        {0, 12, {53, 40, 40, 40}},
        {3, 12, {53, 53, 53, 3}},
        {0, 4, {53, 53}},   // the last word alone on line 1 keeps 53
        {0, 5, {53, 40}},   // two words spill: line 1 starts at 40
    };
    for (const Case& c : cases) {
        CUIControlTextArea* area = MakeArea(101, 45);
        area->m_nHangingLines = uint16_t(c.hanging);
        area->AddString("ABCD", Repeat("ab", c.words).c_str(), kLabelRGB, kTextRGB, 0, FALSE);
        EXPECT_EQ(Indents(*area), c.indents) << c.hanging << " " << c.words;
        const CUITextAreaLine* first = area->m_pLines->GetHead();
        EXPECT_EQ(CString(first->m_sLabel), CString("ABCD  "));
        for (POSITION pos = area->m_pLines->FindIndex(1); pos != nullptr;)
            EXPECT_TRUE(area->m_pLines->GetNext(pos)->m_sLabel.IsEmpty());
    }

    // An empty text with a label still gives one line carrying the label.
    CUIControlTextArea* area = MakeArea(101, 45);
    area->AddString("ABCD", "", kLabelRGB, kTextRGB, 0, FALSE);
    ASSERT_EQ(area->m_pLines->GetCount(), 1);
    EXPECT_EQ(CString(area->m_pLines->GetHead()->m_sLabel), CString("ABCD  "));

    // Inserted strings take no 40-pixel cap.
    POSITION after = area->m_pLines->GetHeadPosition();
    area->InsertString(after, "ABCD", Repeat("ab", 12).c_str(), kLabelRGB, kTextRGB, 0);
    EXPECT_EQ(Indents(*area), (std::vector<int>{53, 53, 53, 53, 53}));
}

TEST_F(TextAreaTest, NoteParagraphsShowWhiteForTwoLineFeedsUnlessInserted)
{
    const COLORREF W = 0xFFFFFF, T = kTextRGB;
    struct Case {
        std::string text;
        std::vector<COLORREF> colours;
    } cases[] = {
        {"NOTE: one\ntwo\nthree\nfour", {W, W, T, T}},
        {"note: one\ntwo\nthree", {W, W, W}},
        {"one\nNOTE: two\nthree\nfour\nfive", {T, W, W, T, T}},
        {"one\ntwo", {T, T}},
    };
    for (const Case& c : cases) {
        CUIControlTextArea* area = MakeArea(301, 45, false);
        area->AddString("", c.text.c_str(), kLabelRGB, kTextRGB, 0, FALSE);
        EXPECT_EQ(Colours(*area), c.colours) << c.text;
    }

    CUIControlTextArea* area = MakeArea(301, 45, false);
    POSITION first = area->AddString("", "x", kLabelRGB, kTextRGB, 0, FALSE);
    area->InsertString(first, "", "NOTE: one\ntwo\nthree\nfour", kLabelRGB, kTextRGB, 0);
    EXPECT_EQ(Colours(*area), (std::vector<COLORREF>{T, T, T, T, T}));
}

// ---- The string list -----------------------------------------------------------------------------

TEST_F(TextAreaTest, The257thStringDropsTheFirst)
{
    CUIControlTextArea* area = MakeArea(101, 45, false);
    for (int i = 0; i < 257; ++i) {
        CString text;
        text.Format("s%d", i);
        area->AddString("", text, kLabelRGB, kTextRGB, i, FALSE);
    }
    EXPECT_EQ(area->m_nStringCount, 256);
    EXPECT_EQ(area->m_pLines->GetCount(), 256);
    CString label, text;
    ASSERT_TRUE(area->GetString(0, label, text));
    EXPECT_EQ(text, CString("s1 "));
    ASSERT_TRUE(area->GetString(255, label, text));
    EXPECT_EQ(text, CString("s256 "));
    EXPECT_FALSE(area->GetString(256, label, text));
    // The view followed the text to its end.
    EXPECT_EQ(area->GetTopLineIndex(), 256 - 4 - 1);
    EXPECT_EQ(area->m_nScrollDownLines, 1);
}

TEST_F(TextAreaTest, InsertRemoveAndQueriesKeepStringsConsecutive)
{
    CUIControlTextArea* area = MakeArea(101, 45, false);
    CString label, text;
    COLORREF rgb = 0;
    EXPECT_FALSE(area->GetString(0, label, text));
    EXPECT_TRUE(label.IsEmpty());
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(area->GetStringColor(0, rgb));
    EXPECT_EQ(rgb, 0xFFFFFFu);
    EXPECT_EQ(area->GetStringPosition(0), nullptr);

    POSITION a = area->AddString("", "a1\na2", kLabelRGB, 0x111111, 1, FALSE);
    POSITION c = area->AddString("", "c1", kLabelRGB, 0x333333, 3, FALSE);
    POSITION b = area->InsertString(a, "", "b1\nb2", kLabelRGB, 0x222222, 2);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"a1", "a2 ", "b1", "b2 ", "c1 "}));
    EXPECT_EQ(area->m_nStringCount, 3);
    EXPECT_EQ(area->GetStringPosition(1), b);
    ASSERT_TRUE(area->GetString(1, label, text));
    EXPECT_EQ(text, CString("b1b2 "));
    ASSERT_TRUE(area->GetStringColor(2, rgb));
    EXPECT_EQ(rgb, 0x333333u);
    EXPECT_EQ(area->GetStringOfLine(3), b);
    EXPECT_EQ(area->GetLineIndex(c), 4);
    EXPECT_EQ(area->GetLineIndex(nullptr), 0xFFFF);
    EXPECT_EQ(area->GetLinePosition(5), nullptr);
    area->GetLineText(1, text);
    EXPECT_EQ(text, CString("a2 "));

    // Removing the string under the top line moves the top line on.
    area->SetTopLine(area->GetLinePosition(2));
    area->SetHighlight(b);
    area->RemoveString(b);
    EXPECT_EQ(Texts(*area), (std::vector<std::string>{"a1", "a2 ", "c1 "}));
    EXPECT_EQ(area->m_posTopLine, c);
    EXPECT_EQ(area->GetTopLineIndex(), 2);
    EXPECT_EQ(area->m_posHighlighted, nullptr);
    EXPECT_EQ(area->m_nStringCount, 2);
    // Removing the last string with the top line on it moves it to the new last line.
    area->RemoveString(c);
    EXPECT_EQ(area->GetTopLineIndex(), 1);

    area->RemoveAll();
    EXPECT_EQ(area->m_pLines->GetCount(), 0);
    EXPECT_EQ(area->m_posTopLine, nullptr);
    EXPECT_EQ(area->m_nStringCount, 0);
}

TEST_F(TextAreaTest, CopyViewSharesTheListAndKeepsTheViewFull)
{
    CUIControlTextArea* owner = MakeArea(101, 85, false);   // 8 lines
    for (int i = 0; i < 12; ++i)
        owner->AddString("", "x", kLabelRGB, kTextRGB, i, TRUE);
    owner->SetTopLine(owner->GetLinePosition(2));

    fixtures::TextAreaRecord r(8, 0, 0, 101, 45);             // 4 lines, list not owned
    r.font = "TAFONT";
    const std::string bytes = r.Bytes();
    auto* view = new CUIControlTextArea(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()), 0);
    m_panel->AppendControl(view);
    EXPECT_EQ(view->m_pLines, nullptr);
    view->CopyView(owner);
    EXPECT_EQ(view->m_pLines, owner->m_pLines);
    EXPECT_EQ(view->m_nStringCount, 12);
    // The taller view ends on line 9; the shorter one shows 6 to 9.
    EXPECT_EQ(view->GetTopLineIndex(), 6);

    // A shorter other view near the end: the top moves up to keep 8 lines shown.
    view->SetTopLine(view->GetLinePosition(10));
    owner->CopyView(view);
    EXPECT_EQ(owner->GetTopLineIndex(), 4);
}

// ---- Highlight and click ------------------------------------------------------------------------

TEST_F(TextAreaTest, HighlightFollowsThePointerAndRecolouringAHighlightedStringWaits)
{
    auto* area = MakeArea<ClickArea>(101, 45, false);
    POSITION a = area->AddString("", "a1\na2", kLabelRGB, 0x111111, 1, FALSE);
    POSITION b = area->AddString("", "b", kLabelRGB, 0x222222, -1, FALSE);

    // Panel-relative points: the area's lines start at y = 20, 10 pixels each.
    area->OnMouseMove(15, 31);   // line 1, string a
    EXPECT_EQ(area->m_posHighlighted, a);
    EXPECT_EQ(Colours(*area), (std::vector<COLORREF>{0xFFFFFF, 0xFFFFFF, 0x222222}));

    area->SetStringColor(a, 0x444444);   // only the saved colour changes
    EXPECT_EQ(Colours(*area), (std::vector<COLORREF>{0xFFFFFF, 0xFFFFFF, 0x222222}));

    area->OnMouseMove(15, 41);   // line 2: data -1 clears the highlight
    EXPECT_EQ(area->m_posHighlighted, nullptr);
    EXPECT_EQ(Colours(*area), (std::vector<COLORREF>{0x444444, 0x444444, 0x222222}));

    area->OnMouseMove(15, 21);
    EXPECT_EQ(area->m_posHighlighted, a);
    area->OnMouseMove(15, 55);   // below the last line
    EXPECT_EQ(area->m_posHighlighted, nullptr);
    area->OnMouseMove(15, 21);
    area->OnMouseMove(500, 21);  // off the control
    EXPECT_EQ(area->m_posHighlighted, nullptr);

    // Clicks: the pressed area takes the left-button capture; a release on a
    // line reports its data, -1 included; below the lines nothing.
    area->OnLButtonDown(15, 41);
    EXPECT_EQ(m_manager.GetCaptureControl(), area);
    area->OnLButtonUp(15, 41);
    area->OnLButtonUp(15, 21);
    area->OnLButtonUp(15, 55);
    area->OnLButtonUp(500, 21);
    EXPECT_EQ(area->m_clicks, (std::vector<int32_t>{-1, 1}));
    (void)b;

    // An inactive area ignores the pointer.
    area->SetActive(0);
    area->OnMouseMove(15, 21);
    area->OnLButtonUp(15, 21);
    EXPECT_EQ(area->m_posHighlighted, nullptr);
    EXPECT_EQ(area->m_clicks.size(), 2u);
}

// ---- The bound scroll bar ------------------------------------------------------------------------

TEST_F(TextAreaTest, AddingWhileTheKnobIsDraggedLeavesTheViewAlone)
{
    CUIControlTextArea* area = MakeArea(101, 45, false, 9);
    ProbeScroller* bar = MakeScroller(9, 5);
    for (int i = 0; i < 4; ++i)
        area->AddString("", "x", kLabelRGB, kTextRGB, i, FALSE);
    EXPECT_EQ(area->GetTopLineIndex(), 0);

    bar->m_bDragging = 1;
    area->AddString("", "y", kLabelRGB, kTextRGB, 4, FALSE);
    EXPECT_EQ(area->GetTopLineIndex(), 0);
    EXPECT_EQ(area->m_nScrollDownLines, 0);

    // Not dragging: the view jumps to the end of the old text and the new
    // line is scrolled in.
    bar->m_bDragging = 0;
    area->AddString("", "z", kLabelRGB, kTextRGB, 5, FALSE);
    EXPECT_EQ(area->GetTopLineIndex(), 1);
    EXPECT_EQ(area->m_posTopLine, area->GetLinePosition(1));
    EXPECT_EQ(area->m_nScrollDownLines, 1);
    EXPECT_EQ(bar->m_nKnobPosition, bar->m_nTravel * 1 / 2);
}

TEST_F(TextAreaTest, NewLinesAreLinkedUnderTheListLock)
{
    CUIControlTextArea* area = MakeArea(101, 45, false, 9);
    ProbeScroller* bar = MakeScroller(9, 5);
    bar->m_pArea = area;
    // The first string and a scroll-to string update the knob while the
    // lines are linked; so does the recount after an insert.
    POSITION first = area->AddString("", "a", kLabelRGB, kTextRGB, 0, FALSE);
    area->AddString("", "b", kLabelRGB, kTextRGB, 1, TRUE);
    area->InsertString(first, "", "c", kLabelRGB, kTextRGB, 2);
    ASSERT_EQ(bar->m_probes.size(), 3u);
    for (int probe : bar->m_probes)
        EXPECT_EQ(probe, 0);

    // Outside those calls the lock is free.
    bar->m_probes.clear();
    area->PageDown();
    ASSERT_EQ(bar->m_probes.size(), 1u);
    EXPECT_EQ(bar->m_probes[0], 1);
}

// ---- Drawing -------------------------------------------------------------------------------------

namespace {

using AreaMode = uitest::TableMode<1>;

} // namespace

TEST_F(TextAreaTest, RenderDrawsFromTheTopLineInsideTheControlOnly)
{
    using namespace ddtest;
    AreaMode mode;
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* back = MakeSurface(dd, 640, 480, k565);
    ASSERT_NE(back, nullptr);
    mode.m_table[0] = back;
    mode.ReadPixelFormat(PixelFormatOf(k565));
    mode.m_pDisplay = &m_app->m_display;
    m_app->m_display.SetBitDepth(16, FALSE);
    m_app->m_display.SetCurrentDisplayMode(&mode);
    WritePixels(back, [](int, int) { return DWORD(0); });

    // Panel at (100, 400) is off this surface: use a panel at (0, 0).
    const std::string panelBytes = fixtures::LayoutPanel(4, 0, 0, 400, 300).Bytes(0, 0);
    auto* panel = new CUILayoutPanel(&m_manager, reinterpret_cast<const uint8_t*>(panelBytes.data()));
    m_manager.AddPanel(panel);
    fixtures::TextAreaRecord r(5, 10, 20, 101, 35); // 3 lines of 10
    r.font = "TAFONT";
    r.textColour = 0xFFFFFF;
    r.backgroundColour = 0;
    const std::string bytes = r.Bytes();
    auto* area = new CUIControlTextArea(panel, reinterpret_cast<const uint8_t*>(bytes.data()), 1);
    panel->AppendControl(area);
    for (const char* s : {"a", "b", "c", "d", "e"})
        area->AddString("", s, 0, 0xFFFFFF, 0, FALSE);
    area->SetTopLine(area->GetLinePosition(1));

    area->Render(FALSE);
    const std::vector<DWORD> px = ReadPixels(back);
    auto inked = [&](int x, int y) { return px[size_t(y * 640 + x)] != 0; };
    // Glyphs are 6 x 8 with the baseline at the glyph's bottom row; the
    // ascent is 9: line k's glyph covers rows 20 + 10k + 2 .. 20 + 10k + 9.
    int rowsInked = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (inked(x, y)) {
                EXPECT_GE(x, 13);
                EXPECT_LT(x, 19);
                EXPECT_GE(y, 20);
                EXPECT_LE(y, 20 + 30);
                ++rowsInked;
            }
    EXPECT_GT(rowsInked, 0);
    // Three lines drawn (b, c, d), the fourth and fifth clipped away.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(inked(13, 20 + 10 * k + 5)) << k;
    EXPECT_FALSE(inked(13, 20 + 30 + 5));

    // Drawn once per invalidation, twice in all.
    EXPECT_EQ(area->m_nRedraw.load(), 1);
    area->Render(FALSE);
    EXPECT_FALSE(area->NeedsRender());

    m_app->m_display.SetCurrentDisplayMode(nullptr);
    mode.m_table[0] = nullptr;
    back->Release();
    dd->Release();
}
