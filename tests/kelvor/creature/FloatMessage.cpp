// Floating texts: their duration, placing and stacking over a followed
// object, fading, the pointer kind, line breaking and drawing at the view's
// edges. The clock and the ticks are driven by hand; the font is a test font
// whose every glyph is 10 pixels wide.
#include "kelvor/area/AreaGameTest.h"

#include "area/Vantorix.h"
#include "creature/CFloatMessage.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kGlyphWidth = 10;
constexpr int kGlyphHeight = 12;
constexpr POINT kObjectAt = {600, 500};

// Every printable character a solid 10 x 12 box (the space empty), drawn
// with palette index 255, the text colour's end of the font's gradient.
std::string TestFont()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    for (int c = 32; c < 127; ++c) {
        fixtures::CellAnimWriter::Glyph g;
        g.code = static_cast<uint8_t>(c);
        g.width = kGlyphWidth;
        g.height = kGlyphHeight;
        g.centerX = 0;
        g.centerY = 0;
        g.pixels.assign(size_t(kGlyphWidth) * kGlyphHeight, c == ' ' ? 0 : 255);
        glyphs.push_back(g);
    }
    fixtures::CellAnimWriter font = fixtures::CellAnimWriter::Font(glyphs);
    std::vector<uint32_t> palette(256, 0);
    palette[255] = 0xFFFFFF;
    font.SetPalette(palette);
    return font.Bytes();
}

class FloatMessageTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        InstallFiles("BAM", {{CFloatMessage::DEFAULT_FONT, TestFont()}});
        m_game->m_clock.m_gameTime = 1000;
        m_objectId = MakeCreature();
        Creature(m_objectId)->GetPos() = kObjectAt;
    }
    void TearDown() override
    {
        if (m_viewShown) {
            m_app->m_display.SetCurrentDisplayMode(nullptr);
            m_area->viewport.displayMode = nullptr;
        }
        AreaGameTest::TearDown();
    }

    // The view shows the area from (vx, vy) in a 320 x 240 mode.
    void ShowView(int32_t vx, int32_t vy)
    {
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        CVantorix& view = m_area->viewport;
        view.displayMode = &m_mode;
        view.viewRect = {0, 0, 320, 240};
        view.viewX = vx;
        view.viewY = vy;
        m_viewShown = true;
        ClearScreen();
    }
    void ClearScreen()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(m_mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 240; ++y)
            std::memset(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, 0, 320 * 4);
        m_mode.GetSurface(0)->Unlock(nullptr);
    }
    // The screen columns of row y that were drawn on.
    std::vector<int> DrawnColumns(int y)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_mode.GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<int> columns;
        for (int x = 0; x < 320; ++x) {
            DWORD value = 0;
            std::memcpy(&value, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
            if ((value & 0xFFFFFF) != 0)
                columns.push_back(x);
        }
        m_mode.GetSurface(0)->Unlock(nullptr);
        return columns;
    }
    // A text the area owns, over the test object or at a point.
    CFloatMessage* Add(const char* text, int32_t objectId, int32_t flags, int32_t kind, POINT at = {-1, -1})
    {
        auto* pText = new CFloatMessage(text, at.x, at.y, objectId, RGB(255, 255, 255), flags, kind);
        m_area->AddFloatingText(pText, FALSE);
        return pText;
    }
    // One tick of the area's texts: newest first, the finished ones
    // removed, as the area's update steps them.
    void Tick()
    {
        ++m_game->m_clock.m_gameTime;
        CTypedPtrList<CPtrList, CFloatMessage*>& texts = m_area->floatingTexts;
        for (POSITION pos = texts.GetTailPosition(); pos != nullptr;) {
            const POSITION here = pos;
            CFloatMessage* pText = texts.GetPrev(pos);
            pText->Update();
            if (pText->IsFinished()) {
                texts.RemoveAt(here);
                delete pText;
            }
        }
    }

    int32_t m_objectId = -1;
    dravektest::ImageMode m_mode{32, 320, 240};
    bool m_viewShown = false;
};

TEST_F(FloatMessageTest, ConstructionAndTheDefaultDuration)
{
    struct Case {
        size_t length;
        uint32_t ticks;
    };
    for (const Case c : {Case{0, 15}, Case{15, 15}, Case{16, 16}, Case{40, 40}}) {
        SCOPED_TRACE(c.length);
        CFloatMessage text(std::string(c.length, 'a').c_str(), 5, 6, -1, 0, 0, 0);
        EXPECT_EQ(text.GetExpiryTime(), 1000 + c.ticks);
        text.SetDuration(-1);
        EXPECT_EQ(text.GetExpiryTime(), 1000 + c.ticks);
    }

    const CFloatMessage blank;
    EXPECT_TRUE(blank.GetText().IsEmpty());
    EXPECT_EQ(blank.GetX(), -1);
    EXPECT_EQ(blank.GetY(), -1);
    EXPECT_EQ(blank.GetExpiryTime(), 1045u);
    EXPECT_EQ(blank.GetObjectId(), -1);
    EXPECT_EQ(blank.GetColour(), RGB(255, 255, 255));
    EXPECT_EQ(blank.GetKind(), 1);
    EXPECT_EQ(blank.m_pendingFontName, CString(CFloatMessage::DEFAULT_FONT));

    // A copy takes the text, anchor, object, colour, flags and kind, and
    // starts afresh with its own duration.
    CFloatMessage original("forty characters of text for the copy...", 7, 8, m_objectId, RGB(1, 2, 3), 7, 4);
    original.Render();
    original.Update();
    original.m_fadeLevel = 100;
    m_game->m_clock.m_gameTime = 2000;
    const CFloatMessage copy(original);
    EXPECT_EQ(copy.GetText(), original.GetText());
    EXPECT_EQ(copy.GetObjectId(), m_objectId);
    EXPECT_EQ(copy.GetColour(), RGB(1, 2, 3));
    EXPECT_EQ(copy.GetFlags(), 7);
    EXPECT_EQ(copy.GetKind(), 4);
    EXPECT_EQ(copy.GetExpiryTime(), 2040u);
    EXPECT_EQ(copy.m_fadeLevel, 255);
    EXPECT_FALSE(copy.m_placed);
    EXPECT_FALSE(copy.HasFont());
}

// A text at a fixed point is placed at once, stays put, never fades and
// ends with its duration; a text whose object has gone never gets a place
// and never ends.
TEST_F(FloatMessageTest, AFixedTextStaysAndEndsAndALostObjectsTextWaits)
{
    CFloatMessage* pFixed = Add("fixed", -1, 7, 0, POINT{100, 200});
    CFloatMessage* pLost = Add("lost", 12345, 7, 0);
    pLost->Render();
    for (int tick = 1; tick < 15; ++tick) {
        Tick();
        ASSERT_TRUE(pFixed->m_placed);
        EXPECT_EQ(pFixed->GetX(), 100);
        EXPECT_EQ(pFixed->GetY(), 200);
        EXPECT_EQ(pFixed->m_fadeLevel, 255);
    }
    Tick();
    ASSERT_EQ(m_area->floatingTexts.GetCount(), 1);
    EXPECT_EQ(m_area->floatingTexts.GetHead(), pLost);
    for (int tick = 0; tick < 100; ++tick)
        Tick();
    EXPECT_FALSE(pLost->IsFinished());
    EXPECT_FALSE(pLost->m_placed);
    EXPECT_EQ(pLost->GetExpiryTime(), 1015u);
}

TEST_F(FloatMessageTest, AFollowedTextFadesInAndOutByItsExpiry)
{
    CFloatMessage* pText = Add("Gold gained", m_objectId, 7, 0);
    pText->SetDuration(52);
    // Without its font the text waits, neither placed nor fading.
    Tick();
    EXPECT_FALSE(pText->m_placed);
    EXPECT_EQ(pText->m_fadeLevel, 255);

    pText->Render();
    pText->SetDuration(52);
    std::vector<int32_t> levels;
    while (!pText->IsFinished() && levels.size() < 100) {
        ++m_game->m_clock.m_gameTime;
        pText->Update();
        levels.push_back(pText->m_fadeLevel);
    }
    // 15 updates to 0, 0 until 15 ticks before the expiry, then 17 an
    // update until the expiry ends the text.
    std::vector<int32_t> expected;
    for (int32_t level = 238; level >= 0; level -= 17)
        expected.push_back(level);
    expected.resize(37, 0);
    for (int32_t level = 17; expected.size() < 51; level += 17)
        expected.push_back(level);
    expected.push_back(238);
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(pText->GetX(), kObjectAt.x);
}

// The newer of two stacking texts over one object waits, undrawn and with
// its expiry held, until the older has risen clear; then it starts 100
// pixels above the object.
TEST_F(FloatMessageTest, ANewerStackingTextWaitsUntilTheOlderHasRisenClear)
{
    ShowView(kObjectAt.x - 160, kObjectAt.y - 160);
    CFloatMessage* pOlder = Add("first", m_objectId, 7, 0);
    CFloatMessage* pNewer = Add("second", m_objectId, 7, 0);
    pOlder->SetDuration(200);
    pNewer->SetDuration(200);
    pOlder->Render();
    pNewer->Render();

    int waited = 0;
    for (; !pNewer->m_placed && waited < 40; ++waited) {
        Tick();
        if (pNewer->m_placed)
            break;
        EXPECT_EQ(pNewer->GetExpiryTime(), 1200u + waited + 1);
        ClearScreen();
        pNewer->Render();
        EXPECT_TRUE(DrawnColumns(160 - 100 + 5).empty()) << "tick " << waited;
    }
    ASSERT_TRUE(pNewer->m_placed);
    // The older text rises a pixel a tick; its box (one line and 3 pixels)
    // clears the newer's after 17 pixels, seen on the next tick.
    EXPECT_EQ(waited, 18);
    EXPECT_LE(pOlder->GetY() + CFloatMessage::LINE_HEIGHT + 3, kObjectAt.y - 100);
    EXPECT_EQ(pNewer->GetY(), kObjectAt.y - 100);
    EXPECT_EQ(pNewer->GetExpiryTime(), 1200u + waited);
    Tick();
    EXPECT_EQ(pNewer->GetY(), kObjectAt.y - 101);

    ClearScreen();
    pNewer->m_fadeLevel = 0;
    pNewer->SetFlags(4);
    pNewer->Render();
    EXPECT_EQ(DrawnColumns(160 - 101 + 5).size(), 6u * kGlyphWidth);
}

TEST_F(FloatMessageTest, APointerTextEndsWhenThePointerLeavesItsObject)
{
    CFloatMessage* pText = Add("Bandit", m_objectId, 0, CFloatMessage::KIND_POINTER);
    pText->Render();
    m_area->hoverObjectId = m_objectId;
    for (int tick = 0; tick < 100; ++tick)
        Tick();
    ASSERT_EQ(m_area->floatingTexts.GetCount(), 1);
    m_area->hoverObjectId = -1;
    Tick();
    EXPECT_TRUE(m_area->floatingTexts.IsEmpty());
}

TEST_F(FloatMessageTest, LinesBreakAfterSpacesWithinTheWidth)
{
    std::string words;
    for (int n = 0; n < 55; ++n)
        words += "abcd ";
    struct Case {
        std::string text;
        std::vector<int32_t> lines;
    };
    const Case cases[] = {
        {std::string(25, 'x'), {25}},                         // exactly 250 pixels
        {std::string(26, 'x'), {}},                           // one word wider than 250
        {"abcd abcd abcd abcd abcd ef", {25, 2}},             // the break after the space at 250
        {"abcdefghij abcdefghijklmnopq", {11, 17}},            // a word pushed to the next line
        {"ab " + std::string(30, 'y'), {3}},                  // the rest does not fit: dropped
        {words, std::vector<int32_t>(10, 25)},                // eleven lines' worth: ten
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFloatMessage text(c.text.c_str(), 0, 0, -1, 0, 0, 0);
        text.Render();
        ASSERT_TRUE(text.HasFont());
        EXPECT_EQ(std::vector<int32_t>(text.m_lineLengths, text.m_lineLengths + text.m_lineCount), c.lines);
        EXPECT_EQ(text.GetX(), 0);
    }
}

// Near the view's left or right edge kinds 0 and 1 are drawn whole inside
// the view; the other kinds are cut off at the edge.
TEST_F(FloatMessageTest, KindsZeroAndOneArePushedInsideTheView)
{
    ShowView(1000, 1000);
    struct Case {
        int32_t kind;
        int32_t x;       // anchor, area pixels
        int first, last; // drawn screen columns
    };
    const Case cases[] = {
        {0, 1010, 0, 99},  {1, 1010, 0, 99},  {2, 1010, 0, 59},  {5, 1010, 0, 59},
        {0, 1310, 220, 319}, {1, 1310, 220, 319}, {3, 1310, 260, 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x);
        ClearScreen();
        CFloatMessage text("0123456789", c.x, 1100, -1, RGB(255, 255, 255), 0, c.kind);
        text.Update();
        text.Render();
        const std::vector<int> columns = DrawnColumns(105);
        ASSERT_FALSE(columns.empty());
        EXPECT_EQ(columns.front(), c.first);
        EXPECT_EQ(columns.back(), c.last);
        EXPECT_EQ(columns.size(), size_t(c.last - c.first + 1));
    }
    // A text wholly outside the view is not drawn.
    ClearScreen();
    CFloatMessage away("0123456789", 500, 1100, -1, RGB(255, 255, 255), 0, 0);
    away.Update();
    away.Render();
    EXPECT_TRUE(DrawnColumns(105).empty());
}

} // namespace
