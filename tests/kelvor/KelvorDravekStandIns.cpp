// The game-side services the application relies on before their subsystems
// are built: the game state's path-search thread, the game screen base, the
// interface manager and the caption control.
#include "CKelvorDravek.h"

#include "CVtxGame.h"
#include "DkUIControls.h"
#include "VtxScreenStart.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Members are built in declaration order, so the temporary folder is entered before the
// application is constructed, and the application is destroyed before the folder. Keep the two in
// this order.
class StandIns : public ::testing::Test {
protected:
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
};

// GetNext hands back the line at pos and then moves pos on, so an empty list, whose head position
// is null, gives an empty vector.
std::vector<std::string> Lines(const CUIControlCaption& caption)
{
    std::vector<std::string> lines;
    POSITION pos = caption.m_lLines.GetHeadPosition();
    while (pos != nullptr)
        lines.emplace_back(static_cast<LPCSTR>(caption.m_lLines.GetNext(pos)));
    return lines;
}

} // namespace

TEST_F(StandIns, ThePathSearchThreadRegistersWithTheFrameAndEndsWithTheGameState)
{
    // The count is compared with this starting value, so the test does not depend on how many
    // threads the application has already registered.
    const unsigned before = m_app->m_threadCount.load();
    {
        CVtxGame game;
        EXPECT_FALSE(game.IsPathSearchThreadStarted());
        ASSERT_TRUE(game.StartPathSearchThread());
        EXPECT_TRUE(game.StartPathSearchThread()); // a second start does nothing
        // The thread registers itself; wait for it without a clock by
        // yielding until the count moves.
        for (int i = 0; i < 100000 && m_app->m_threadCount.load() == before; ++i)
            Sleep(0);
        // The wait gives up after 100000 yields, so a thread that never registers fails here
        // instead of hanging the test.
        EXPECT_EQ(m_app->m_threadCount.load(), before + 1);
    } // the destructor sets the stop event and joins
    CVtxGame neverStarted; // a game state without the thread ends without waiting
    EXPECT_FALSE(neverStarted.IsPathSearchThreadStarted());
}

TEST_F(StandIns, AGameScreenSwitchesThroughTheFrame)
{
    m_app->m_fullScreen = FALSE; // a window: no display mode has to be set
    m_app->m_requestedFullScreen = FALSE;
    CVtxScreenStart first;
    CVtxScreenStart second;
    EXPECT_EQ(first.GetUIManager(), &first.m_cUIManager);
    first.SelectScreen(&second);
    EXPECT_EQ(m_app->GetCurrentScreen(), &second);
    EXPECT_EQ(second.m_previousScreen, nullptr);
    second.SelectScreen(&first);
    EXPECT_EQ(m_app->GetCurrentScreen(), &first);
    EXPECT_EQ(first.m_previousScreen, &second);
    // Both screens are locals and die before the fixture's application does, so its pointer to the
    // first one is cleared while that screen still exists.
    m_app->m_pCurrentScreen = nullptr;
}

TEST_F(StandIns, InvalidateAllMarksPanelsOnlyOfALoadedEnabledManager)
{
    uint8_t record[CUILayoutPanel::kRecordSize] = {};
    CUIManager manager;
    auto* panel = new CUILayoutPanel(&manager, record);
    manager.AddPanel(panel);

    // The flags are raised one at a time: with neither set, and then with loaded alone, the panel
    // stays unmarked; only both together mark it.
    manager.InvalidateAll();
    EXPECT_FALSE(panel->m_bNeedsRedraw);
    manager.m_bLoaded = TRUE;
    manager.InvalidateAll();
    EXPECT_FALSE(panel->m_bNeedsRedraw);
    manager.m_bEnabled = TRUE;
    manager.InvalidateAll();
    EXPECT_TRUE(panel->m_bNeedsRedraw);
}

TEST_F(StandIns, PanelAndCaptionRecordsAreReadFieldByField)
{
    // Numbers are little-endian and the coordinates signed: F6 FF is 0xFFF6, read as -10, and 80
    // 02 is 0x0280, or 640. The name takes up all eight of its bytes.
    const uint8_t panelRecord[CUILayoutPanel::kRecordSize] = {
        0x78, 0x56, 0x34, 0x12, 0xF6, 0xFF, 0x20, 0x00, 0x80, 0x02, 0xE0, 0x01, 0x01, 0x00,
        'G',  'U',  'I',  'M',  'O',  'S',  'A',  'I',  0,    0,    0,    0,    0,    0};
    CUILayoutPanel panel(nullptr, panelRecord);
    EXPECT_EQ(panel.m_nID, 0x12345678u);
    EXPECT_EQ(panel.m_ptOrigin.x, -10);
    EXPECT_EQ(panel.m_ptOrigin.y, 32);
    EXPECT_EQ(panel.m_nWidth, 640);
    EXPECT_EQ(panel.m_nHeight, 480);
    EXPECT_STREQ(panel.m_szMosaic, "GUIMOSAI");

    // The last four bytes, from offset 28, are the flags: 00 01 00 00 reads as 0x0100, which is
    // CAPTION_MULTILINE.
    const uint8_t captionRecord[CUIControlCaption::kRecordSize] = {
        7, 0, 0, 0, 10, 0, 20, 0, 80, 0, 40, 0, 'N', 'O', 'R', 'M', 'A', 'L', 0, 0,
        0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0};
    CUIControlCaption caption(&panel, captionRecord);
    EXPECT_EQ(caption.m_nID, 7u);
    EXPECT_EQ(caption.m_ptOrigin.x, 10);
    EXPECT_EQ(caption.m_ptOrigin.y, 20);
    EXPECT_EQ(caption.m_nWidth, 80);
    EXPECT_EQ(caption.m_nHeight, 40);
    EXPECT_STREQ(caption.m_szFont, "NORMAL");
    EXPECT_EQ(caption.m_rgbForeground, 0xFFFFFFu);
    EXPECT_EQ(caption.m_dwFlags, CAPTION_MULTILINE);
}

TEST_F(StandIns, CaptionTextIsSplitIntoLines)
{
    uint8_t record[CUIControlCaption::kRecordSize] = {};
    record[8] = 80; // width 80: ten characters a line
    CUIControlCaption plain(nullptr, record);
    // Without the multiline flag only the newline splits the text: the second line keeps its 24
    // characters although ten fit the width.
    plain.SetText("first\nsecond line that is long");
    EXPECT_EQ(plain.m_nLines, 2);
    EXPECT_EQ(Lines(plain), (std::vector<std::string>{"first", "second line that is long"}));

    // Offset 29 is the second byte of the flags, so 0x01 there sets 0x0100.
    record[29] = 0x01; // several lines, wrapped
    CUIControlCaption wrapped(nullptr, record);
    // "Please insert" has 13 characters and "insert disc" 11, so both break at the space, which is
    // dropped; "disc 2 now" has exactly ten and still fits.
    wrapped.SetText("Please insert disc 2 now");
    EXPECT_EQ(Lines(wrapped), (std::vector<std::string>{"Please", "insert", "disc 2 now"}));
    EXPECT_EQ(wrapped.m_nLines, 3);
    // A word of 16 characters has no space to break at and is cut after the tenth. The three lines
    // of the previous text are replaced, not added to.
    wrapped.SetText("abcdefghijklmnop");
    EXPECT_EQ(Lines(wrapped), (std::vector<std::string>{"abcdefghij", "klmnop"}));
    // Empty text leaves no line at all, rather than one empty line.
    wrapped.SetText("");
    EXPECT_EQ(wrapped.m_nLines, 0);
}
