// Text during play on the world screen: the three floating texts (over an
// object, at a point, in the middle of the view) and the two ways into the
// message text area, with their fallbacks and the move of a long line into
// the dialogue text panel; the dialogue run's forwarders.
//
// The text area's font "TAFONT" has letters 6 pixels wide and a 4-pixel
// blank, so a 100-pixel area breaks "abcdefgh" x 8 into several lines.
#include "kelvor/area/AreaGameTest.h"

#include "area/Vantorix.h"
#include "creature/CFloatMessage.h"
#include "ui/DkUI.h"
#include "ui/controls/TextArea.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/LayoutWriter.h"

#include <string>
#include <vector>

namespace worldtexttest {

constexpr uint8_t kInk = 255;
constexpr uint32_t kDialogPanel = 7;
constexpr COLORREF kAreaTextColour = 0x00FF00;
constexpr COLORREF kAreaLabelColour = 0x0000FF;
constexpr RECT kView = {0, 0, 1280, 727};
constexpr int32_t kViewX = 100;
constexpr int32_t kViewY = 200;
constexpr uint32_t kNow = 1000;

std::string FontBytes()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    glyphs.push_back({1, 1, 9, 0, 8, std::vector<uint8_t>(9, kInk)});
    glyphs.push_back({2, 1, 10, 0, 9, std::vector<uint8_t>(10, kInk)});
    for (int code = 32; code < 127; ++code) {
        const int w = code == ' ' ? 4 : 6;
        glyphs.push_back({uint8_t(code), uint16_t(w), 8, 0, 7,
                          std::vector<uint8_t>(size_t(w * 8), code == ' ' ? 0 : kInk)});
    }
    fixtures::CellAnimWriter w = fixtures::CellAnimWriter::Font(glyphs);
    std::vector<uint32_t> palette(256, 0);
    palette[kInk] = 0xFFFFFF;
    w.SetPalette(palette);
    return w.Bytes();
}

const std::string kLongText = "abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh";

class WorldTextTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        InstallFiles("BAM", {{"TAFONT", FontBytes()}});
        m_world = m_app->m_pScreenWorld;
        m_game->m_clock.m_gameTime = kNow;
        m_area->viewport.viewRect = kView;
        m_area->viewport.viewX = kViewX;
        m_area->viewport.viewY = kViewY;
    }
    void TearDown() override
    {
        // The game's end enables portraits of a loaded layout; this one has
        // only the dialogue panel.
        m_world->m_manager.Uninit();
        m_world->m_messageText = nullptr;
        AreaGameTest::TearDown();
    }

    // Panel 7 with the message log (control 5, owning its lines) and the
    // dialogue text panel's area (control 1, showing another's lines); the
    // log is the message text area. The game is in progress.
    void ShowDialogPanel()
    {
        const std::string panel = fixtures::LayoutPanel(kDialogPanel, 0, 500, 640, 227).Bytes(0, 0);
        m_panel = new CUILayoutPanel(&m_world->m_manager, reinterpret_cast<const uint8_t*>(panel.data()));
        m_world->m_manager.AddPanel(m_panel);
        m_world->m_manager.m_bLoaded = TRUE;
        m_log = MakeArea(5, 1);
        m_textPanelArea = MakeArea(1, 0);
        m_world->m_messageText = m_log;
        m_game->m_gameInProgress.store(1);
    }
    CUIControlTextArea* MakeArea(uint32_t id, BYTE ownsList)
    {
        fixtures::TextAreaRecord r(id, 10, 10, 100, 200);
        r.font = "TAFONT";
        r.textColour = kAreaTextColour;
        r.labelColour = kAreaLabelColour;
        r.scrollerId = 0xFFFFFFFF;
        const std::string bytes = r.Bytes();
        auto* area = new CUIControlTextArea(m_panel, reinterpret_cast<const uint8_t*>(bytes.data()), ownsList);
        m_panel->AppendControl(area);
        return area;
    }

    std::vector<CFloatMessage*> Texts()
    {
        std::vector<CFloatMessage*> out;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            out.push_back(m_area->floatingTexts.GetNext(pos));
        return out;
    }
    int32_t LogStrings() const { return m_log->m_nStringCount; }

    CZvVtxScreenWorld* m_world = nullptr;
    CUILayoutPanel* m_panel = nullptr;
    CUIControlTextArea* m_log = nullptr;
    CUIControlTextArea* m_textPanelArea = nullptr;
};

TEST_F(WorldTextTest, EmptyTextFloatsNothing)
{
    m_world->ShowObjectText(7, CString(), 0xFF);
    m_world->ShowTextAtPoint(POINT{30, 40}, CString(), 0xFF);
    m_world->ShowCenteredText(CString(), 0xFF, 0);
    m_world->ShowCenteredText(CString(), 0xFF, 1);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(WorldTextTest, TheThreeFloatingTexts)
{
    struct Case {
        const char* what;
        int32_t owner;
        POINT at;
        int32_t flags;
        int32_t kind;
        uint32_t expiry;
    };
    // Centred "abcd": 100 + 1280 / 2 - 4 / 2, 200 + 727 / 2.
    const Case cases[] = {
        {"object", 7, {-1, -1}, 7, 0, kNow + 52},
        {"point", -1, {30, 40}, 0, 1, kNow + 15},
        {"centre", -1, {738, 563}, 0, 1, kNow + 15},
        {"short centre", -1, {738, 563}, 0, 1, kNow + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        if (what == "object")
            m_world->ShowObjectText(7, "abcd", 0x123456);
        else if (what == "point")
            m_world->ShowTextAtPoint(POINT{30, 40}, "abcd", 0x123456);
        else
            m_world->ShowCenteredText("abcd", 0x123456, what == "short centre" ? 1 : 0);
        const std::vector<CFloatMessage*> texts = Texts();
        ASSERT_FALSE(texts.empty());
        const CFloatMessage* t = texts.back();
        EXPECT_EQ(t->GetText(), CString("abcd"));
        EXPECT_EQ(t->GetObjectId(), c.owner);
        EXPECT_EQ(t->GetX(), c.at.x);
        EXPECT_EQ(t->GetY(), c.at.y);
        EXPECT_EQ(t->GetColour(), COLORREF(0x123456));
        EXPECT_EQ(t->GetFlags(), c.flags);
        EXPECT_EQ(t->GetKind(), c.kind);
        EXPECT_EQ(t->GetExpiryTime(), c.expiry);
        EXPECT_EQ(t->m_pendingFontName, CString(CFloatMessage::DEFAULT_FONT));
    }
}

// Object texts stack; texts of the view replace the one before.
TEST_F(WorldTextTest, MergeModes)
{
    m_world->ShowObjectText(7, "first", 0);
    m_world->ShowObjectText(7, "second", 0);
    std::vector<CFloatMessage*> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetExpiryTime(), kNow + 52);

    m_area->floatingTexts.RemoveAll();
    delete texts[0];
    delete texts[1];
    m_world->ShowCenteredText("first", 0, 0);
    m_world->ShowTextAtPoint(POINT{5, 5}, "second", 0);
    texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_LE(texts[0]->GetExpiryTime(), kNow);
    EXPECT_EQ(texts[1]->GetExpiryTime(), kNow + 15);
}

// With the panel down the line floats in the middle of the view, and the
// log keeps it for the log button to show.
TEST_F(WorldTextTest, DialogTextFallsBackToTheCentreWithoutPanelOrDialogueAndTheLogKeepsIt)
{
    ShowDialogPanel();
    m_panel->SetEnabled(FALSE);
    EXPECT_EQ(m_world->DisplayDialogText("Name", "abcd", 0x11, 0x22, -1, 0), nullptr);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0]->GetColour(), COLORREF(0x22));
    EXPECT_EQ(Texts()[0]->GetKind(), 1);
    ASSERT_EQ(LogStrings(), 1);
    CString label, text;
    ASSERT_TRUE(m_log->GetString(0, label, text));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(text)).rfind("abcd", 0), 0u);
    COLORREF colour = 0;
    ASSERT_TRUE(m_log->GetStringColor(0, colour));
    EXPECT_EQ(colour, COLORREF(0x22));
    // An empty line floats nothing and the log does not keep it.
    EXPECT_EQ(m_world->DisplayDialogText("Name", CString(), 0x11, 0x22, -1, 0), nullptr);
    EXPECT_EQ(LogStrings(), 1);

    // A running dialogue takes the line even with the panel down.
    m_world->m_dialog.m_active = 1;
    EXPECT_NE(m_world->DisplayDialogText("Name", "abcd", 0x11, 0x22, -1, 0), nullptr);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(LogStrings(), 2);
    m_world->m_dialog.m_active = 0;
}

TEST_F(WorldTextTest, DialogTextNeedsAGameInProgress)
{
    ShowDialogPanel();
    m_game->m_gameInProgress.store(0);
    EXPECT_EQ(m_world->DisplayDialogText("Name", "abcd", 0x11, 0x22, -1, 0), nullptr);
    EXPECT_EQ(m_world->DisplayDialogTextDefault("Name", "abcd", -1, 0), nullptr);
    EXPECT_EQ(LogStrings(), 0);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(WorldTextTest, DialogTextGoesIntoTheMessageArea)
{
    ShowDialogPanel();
    const POSITION pos = m_world->DisplayDialogText("Name", "abcd", 0x11, 0x22, 42, 0);
    ASSERT_NE(pos, nullptr);
    const CUITextAreaLine* line = m_log->m_pLines->GetAt(pos);
    EXPECT_EQ(line->m_rgbLabel, COLORREF(0x11));
    EXPECT_EQ(line->m_rgbText, COLORREF(0x22));
    EXPECT_EQ(line->m_nData, 42);
    EXPECT_EQ(m_world->m_messageText, m_log);
    EXPECT_EQ(m_world->m_viewRectTicks, 0);
    EXPECT_TRUE(Texts().empty());

    const POSITION def = m_world->DisplayDialogTextDefault(CString(), "efgh", -1, 0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(m_log->m_pLines->GetAt(def)->m_rgbText, kAreaTextColour);
}

// A line of more than two display lines moves the text into the dialogue
// text panel: its area takes over the lines and the view is held for two
// ticks. A fading area keeps it where it is, except for the default line.
TEST_F(WorldTextTest, LongLineMovesIntoTheTextPanel)
{
    struct Case {
        const char* what;
        bool viaDefault;
        bool fading;
        bool moves;
    };
    const Case cases[] = {
        {"dialogue text", false, false, true},
        {"dialogue text while fading", false, true, false},
        {"default text while fading", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowDialogPanel();
        m_area->fadeInActive.store(c.fading ? 1 : 0);
        m_world->m_wantedViewRect = RECT{0, 0, 1, 1};
        const POSITION pos = c.viaDefault ? m_world->DisplayDialogTextDefault("Name", kLongText.c_str(), -1, 0)
                                          : m_world->DisplayDialogText("Name", kLongText.c_str(), 1, 2, -1, 0);
        ASSERT_NE(pos, nullptr);
        ASSERT_GT(m_log->GetStringLineCount(pos), 2);
        EXPECT_TRUE(m_panel->m_bEnabled);
        if (c.moves) {
            EXPECT_EQ(m_world->m_messageText, m_textPanelArea);
            EXPECT_EQ(m_textPanelArea->m_pLines, m_log->m_pLines);
            EXPECT_EQ(m_world->m_viewRectTicks, 2);
            EXPECT_EQ(m_world->m_wantedViewRect.bottom, kView.bottom);
            EXPECT_EQ(m_world->m_wantedViewRect.right, kView.right);
        } else {
            EXPECT_EQ(m_world->m_messageText, m_log);
            EXPECT_EQ(m_world->m_viewRectTicks, 0);
        }
        // Each case gets a fresh panel.
        m_world->m_manager.Uninit();
        m_world->m_messageText = nullptr;
        m_world->m_viewRectTicks = 0;
        m_area->fadeInActive.store(0);
    }
}

TEST_F(WorldTextTest, ShortLineStaysInTheLog)
{
    ShowDialogPanel();
    const POSITION pos = m_world->DisplayDialogText("Name", "abcdefgh abcdefgh", 1, 2, -1, 0);
    ASSERT_NE(pos, nullptr);
    EXPECT_LE(m_log->GetStringLineCount(pos), 2);
    EXPECT_EQ(m_world->m_messageText, m_log);
    EXPECT_EQ(m_world->m_viewRectTicks, 0);
}

TEST_F(WorldTextTest, DefaultTextFallsBackWheneverThePanelIsDown)
{
    ShowDialogPanel();
    m_panel->SetEnabled(FALSE);
    m_world->m_dialog.m_active = 1;
    EXPECT_EQ(m_world->DisplayDialogTextDefault("Name", "abcd", -1, 0), nullptr);
    m_world->m_dialog.m_active = 0;
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0]->GetColour(), COLORREF(0x20D764));
    // The log keeps it in its own colours.
    ASSERT_EQ(LogStrings(), 1);
    COLORREF colour = 0;
    ASSERT_TRUE(m_log->GetStringColor(0, colour));
    EXPECT_EQ(colour, kAreaTextColour);
}

TEST_F(WorldTextTest, ForwardersNeedAGameInProgress)
{
    ShowDialogPanel();
    const POSITION first = m_world->DisplayDialogText("A", "one", 1, 2, -1, 0);
    const POSITION second = m_world->DisplayDialogText("B", "two", 1, 2, -1, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    m_game->m_gameInProgress.store(0);
    EXPECT_EQ(m_world->GetMessageTopPosition(), nullptr);
    m_world->SetMessageLineValue(first, 9);
    m_world->RemoveMessageString(second);
    EXPECT_EQ(m_log->m_pLines->GetAt(first)->m_nData, -1);
    EXPECT_EQ(LogStrings(), 2);

    m_game->m_gameInProgress.store(1);
    m_world->SetMessageTopPosition(second);
    EXPECT_EQ(m_world->GetMessageTopPosition(), second);
    m_world->SetMessageLineValue(first, 9);
    EXPECT_EQ(m_log->m_pLines->GetAt(first)->m_nData, 9);
    m_world->RemoveMessageString(second);
    EXPECT_EQ(LogStrings(), 1);
}

} // namespace worldtexttest
