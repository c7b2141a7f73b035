// The game's pointer CVtxCursor and its tooltip CCursorTooltip: which picture
// each pointer number hands to the display mode, the per-tick step (button
// held, scroll arrow, hidden numbers, the tooltip's opening), the dragged
// item's icon with its fall-backs, dimming, and the tooltip's text and box.
//
// The application object runs with a display mode of the test's own (a
// 1280 x 800 back buffer as surface 0). The cell animations are loose files
// of ".\override\" named in a key file; the texts come from a talk table.

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "ui/DkUI.h"
#include "video/DkVideo.h"
#include "ui/VtxCursor.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

constexpr int kW = ScreenWidth;
constexpr int kH = ScreenHeight;
constexpr DWORD kBackground = 0x1234;

// Text of the talk table's entries; every other entry is empty.
const std::map<uint32_t, std::string> kTexts = {{5, "Open"}, {6, "A long tooltip text"}};

// "VSHRFONT": code 1 is 12 high (the line height), code 2 is 10 high (the
// baseline); every other glyph is 6 wide and 10 high.
constexpr int kGlyphWidth = 6;
constexpr int kBaseline = 10;

std::string FontBytes()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    for (int code = 1; code < 128; ++code) {
        const uint16_t height = code == 1 ? 12 : 10;
        const uint8_t ink = code == ' ' ? 0 : 200;
        glyphs.push_back({uint8_t(code), uint16_t(kGlyphWidth), height, 0, int16_t(height - 1),
                          std::vector<uint8_t>(size_t(kGlyphWidth * height), ink)});
    }
    return fixtures::CellAnimWriter::Font(glyphs).Bytes();
}

// A palette whose index 0 is the colour key and every other index white.
std::vector<uint32_t> Palette()
{
    std::vector<uint32_t> palette(256, 0xFFFFFF);
    palette[0] = 0x00FF00;
    return palette;
}

// "CURSORS": sequence 0 is the tooltip's roll (three frames 20, 30 and 40
// wide); sequences 1 to 53 one 16 x 16 frame each.
std::string CursorsBytes()
{
    fixtures::CellAnimWriter w;
    w.SetPalette(Palette());
    const int a = w.AddFrame(20, 8, 10, 4, std::vector<uint8_t>(20 * 8, 1), false);
    const int b = w.AddFrame(30, 8, 15, 4, std::vector<uint8_t>(30 * 8, 1), false);
    const int c = w.AddFrame(40, 8, 20, 4, std::vector<uint8_t>(40 * 8, 1), false);
    const int square = w.AddFrame(16, 16, 0, 0, std::vector<uint8_t>(16 * 16, 1), false);
    w.AddCycle({uint16_t(a), uint16_t(b), uint16_t(c)});
    for (int seq = 1; seq <= 53; ++seq)
        w.AddCycle({uint16_t(square)});
    return w.Bytes();
}

// An animation of `sequences` sequences of `frames` 8 x 8 frames each.
std::string AnimationBytes(int sequences, int frames)
{
    fixtures::CellAnimWriter w;
    w.SetPalette(Palette());
    const int frame = w.AddFrame(8, 8, 0, 0, std::vector<uint8_t>(64, 1), false);
    for (int seq = 0; seq < sequences; ++seq)
        w.AddCycle(std::vector<uint16_t>(size_t(frames), uint16_t(frame)));
    return w.Bytes();
}

// A display mode with a back buffer and a second surface of the same size
// that the tooltip's roll is copied from.
using CursorMode = uitest::TableMode<2>;

// A control that counts the calls that hide its tooltip.
class TooltipOwner : public CUIControl {
public:
    TooltipOwner() : CUIControl(nullptr, nullptr, FALSE) {}
    void HideTooltip() override
    {
        ++m_hidden;
        CUIControl::HideTooltip();
    }
    void Invalidate() override {}
    void Render(BOOL) override {}
    int m_hidden = 0;
};

class Cursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));
        m_app->m_pVtxGame = new CVtxGame;
        m_app->m_pVtxCursor = new CVtxCursor;

        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        ASSERT_NE(m_back, nullptr);
        WritePixels(m_back, [](int, int) { return kBackground; });
        m_source = MakeSurface(m_dd, kW, kH, k565);
        ASSERT_NE(m_source, nullptr);
        WritePixels(m_source, [](int x, int y) { return DWORD((x * 7 + y * 13) & 0xFFFF); });
        m_mode.m_table[0] = m_back;
        m_mode.m_table[1] = m_source;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        uitest::ShowScreen(*m_app, m_mode, m_screen);
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_app.reset();
        m_screen.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_source});
    }

    // The talk table, the key file and the animations; "NOICON" and the
    // icon "ICON1" only when asked for. Then the cursor is loaded.
    void Install(bool noIcon = true, bool load = true)
    {
        fixtures::TalkTableWriter tlk;
        for (uint32_t ref = 0; ref <= 10; ++ref)
            tlk.AddEntry(kTexts.count(ref) ? kTexts.at(ref) : std::string());
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));

        std::vector<uitest::LooseResource> resources = {{"CURSORS", 1000, "cursors.bam", CursorsBytes()},
                                                        {"CURSARW", 1000, "cursarw.bam", AnimationBytes(8, 4)},
                                                        {"VSHRFONT", 1000, "vshrfont.bam", FontBytes()},
                                                        {"ICON1", 1000, "icon1.bam", AnimationBytes(1, 3)}};
        if (noIcon)
            resources.push_back({"NOICON", 1000, "noicon.bam", AnimationBytes(1, 1)});
        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app, resources));
        if (load)
            Ptr().Load();
    }

    CVtxCursor& Ptr() { return *m_app->m_pVtxCursor; }
    void Tick() { Ptr().UpdatePointer(&m_mode); }
    // A tooltip shown for string reference 5 with its position taken at
    // the point.
    void ShowTooltipAt(int x, int y, CUIControl* owner = nullptr)
    {
        const int32_t ref = 5;
        ASSERT_TRUE(Ptr().SetTooltip(ref, owner, CString(), TRUE));
        Ptr().SetCursor(CVtxCursor::PointerTooltip, FALSE, -1);
        Ptr().m_tooltip.UpdateTextBox(POINT{x, y});
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<CGameScreen> m_screen;
    CursorMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_source = nullptr;
};

} // namespace

TEST_F(Cursor, SequencePointerShowsTheHeldSequenceWhileAButtonIsDown)
{
    Install();
    CVtxCursor& ptr = Ptr();
    ptr.SetCursor(4, FALSE, -1);
    EXPECT_EQ(m_mode.GetPointerCell(), &ptr.m_pointerImage);
    EXPECT_TRUE(m_mode.m_pointerEnabled.load());
    EXPECT_EQ(m_mode.GetPointerNumber(), -1);

    Tick();
    EXPECT_EQ(ptr.m_pointerImage.GetSequence(), 4);
    ptr.m_bButtonHeld = TRUE;
    m_app->m_pointerDrawn.store(1);
    Tick();
    EXPECT_EQ(ptr.m_pointerImage.GetSequence(), 5);
    EXPECT_EQ(m_app->m_pointerDrawn.load(), 0); // drawn anew
    ptr.m_bButtonHeld = FALSE;
    Tick();
    EXPECT_EQ(ptr.m_pointerImage.GetSequence(), 4);
    EXPECT_EQ(ptr.m_pointerImage.GetFrame(), 0);
}

TEST_F(Cursor, NumbersWithoutAPictureShowNoPointerFromTheNextTick)
{
    Install();
    for (int32_t number : {7, 53, 99, 103, -1}) {
        SCOPED_TRACE(number);
        CVtxCursor& ptr = Ptr();
        ptr.SetCursor(4, FALSE, -1);
        Tick();
        ASSERT_EQ(m_mode.GetPointerCell(), &ptr.m_pointerImage);
        ptr.SetCursor(number, FALSE, -1);
        EXPECT_EQ(ptr.m_nCurrentPointer, number);
        Tick();
        EXPECT_EQ(m_mode.GetPointerCell(), nullptr);
        Tick();
        EXPECT_EQ(m_mode.GetPointerCell(), nullptr);
        // Choosing a picture again brings the pointer back.
        ptr.SetCursor(4, FALSE, -1);
        EXPECT_EQ(m_mode.GetPointerCell(), &ptr.m_pointerImage);
    }
}

TEST_F(Cursor, AnUnloadedCursorHidesThePointerAndDoesNothingWithoutAMode)
{
    Install(true, /*load=*/false);
    CVtxCursor& ptr = Ptr();
    EXPECT_FALSE(ptr.m_bLoaded);
    ptr.SetCursor(4, FALSE, -1);
    ASSERT_TRUE(m_mode.m_pointerEnabled.load());
    Tick();
    EXPECT_EQ(m_mode.GetPointerCell(), nullptr);
    EXPECT_FALSE(m_mode.m_pointerEnabled.load());

    ptr.Load();
    EXPECT_TRUE(ptr.m_bLoaded);
    EXPECT_TRUE(ptr.m_bLoaded);
    ptr.UpdatePointer(nullptr);         // nothing to do
    m_app->m_shuttingDown.store(1);
    ptr.SetCursor(6, FALSE, -1);
    m_mode.SetPointerCell(nullptr, FALSE, -1);
    Tick(); // shutting down: not even the hidden number is looked at
    EXPECT_EQ(ptr.m_pointerImage.GetSequence(), 0);
    m_app->m_shuttingDown.store(0);
}

TEST_F(Cursor, ScrollArrowFollowsTheDirectionAndMovesOnEverySecondTick)
{
    Install();
    CVtxCursor& ptr = Ptr();
    const uint16_t expected[] = {2, 1, 0, 7, 6, 5, 4, 3, 3};
    for (int32_t direction = 0; direction < 9; ++direction) {
        ptr.m_nScrollDirection = direction;
        ptr.SetArrowSequence();
        EXPECT_EQ(ptr.m_arrowImage.GetSequence(), expected[direction]) << direction;
    }
    ptr.m_nScrollDirection = -1;
    ptr.SetArrowSequence();
    EXPECT_EQ(ptr.m_arrowImage.GetSequence(), 3);

    ptr.m_nScrollDirection = 3;
    ptr.m_arrowImage.SetFrame(2);
    ptr.SetCursor(CVtxCursor::PointerArrow, FALSE, -1);
    EXPECT_EQ(m_mode.GetPointerCell(), &ptr.m_arrowImage);
    EXPECT_EQ(m_mode.m_pointerNotDirectly, 1);
    EXPECT_EQ(ptr.m_arrowImage.GetSequence(), 7);
    EXPECT_EQ(ptr.m_arrowImage.GetFrame(), 0);

    ptr.m_nScrollDirection = 0;
    std::vector<int> frames;
    for (DWORD tick = 10; tick < 16; ++tick) {
        m_app->m_tickCount = tick;
        Tick();
        frames.push_back(ptr.m_arrowImage.GetFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(ptr.m_arrowImage.GetSequence(), 2);
}

TEST_F(Cursor, TheSamePointerAgainChangesNothingUnlessForcedOntoAnotherPicture)
{
    Install();
    CVtxCursor& ptr = Ptr();
    ptr.SetCursor(4, FALSE, -1);
    ptr.m_pointerImage.SetFrame(3);
    m_app->m_pointerDrawn.store(1);
    ptr.SetCursor(4, FALSE, -1);
    EXPECT_EQ(ptr.m_pointerImage.GetFrame(), 3);
    EXPECT_EQ(m_app->m_pointerDrawn.load(), 1);
    // Forced while the mode shows the same image: still nothing.
    ptr.SetCursor(4, TRUE, -1);
    EXPECT_EQ(ptr.m_pointerImage.GetFrame(), 3);
    // Forced while the mode shows another image: frame 0 and drawn anew.
    m_mode.SetPointerCell(&ptr.m_arrowImage, FALSE, -1);
    ptr.SetCursor(4, TRUE, -1);
    EXPECT_EQ(m_mode.GetPointerCell(), &ptr.m_pointerImage);
    EXPECT_EQ(ptr.m_pointerImage.GetFrame(), 0);
    EXPECT_EQ(m_app->m_pointerDrawn.load(), 0);
}

struct ItemCase {
    const char* name;
    bool noIcon;      // whether "NOICON" exists
    const char* icon;
    const char* shownName; // null: pointer 0 instead
};

class CursorItem : public Cursor, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(CursorItem, ItemIconFallsBackToNoIconAndThenToPointerZero)
{
    const ItemCase& c = GetParam();
    Install(c.noIcon);
    CVtxCursor& ptr = Ptr();
    ptr.SetCursor(6, FALSE, -1);
    EXPECT_EQ(ptr.SetItemCursor(CString(c.icon), 1, 3), 6);
    if (c.shownName != nullptr) {
        EXPECT_EQ(ptr.m_nCurrentPointer, 102);
        EXPECT_EQ(m_mode.GetPointerCell(), &ptr.m_itemImage);
        EXPECT_TRUE(ptr.m_itemImage.GetResourceName() == CResourceName(c.shownName));
        EXPECT_EQ(m_mode.GetPointerNumber(), 3);
        EXPECT_EQ(m_mode.m_pointerNotDirectly, 1);
        // The icon animates while its flag is set.
        const int16_t frame = ptr.m_itemImage.GetFrame();
        Tick();
        EXPECT_EQ(ptr.m_itemImage.GetFrame(), frame + 1);
    } else {
        EXPECT_EQ(ptr.m_nCurrentPointer, 0);
        EXPECT_EQ(m_mode.GetPointerCell(), &ptr.m_pointerImage);
        Tick();
        EXPECT_EQ(ptr.m_pointerImage.GetSequence(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, CursorItem,
                         ::testing::Values(ItemCase{"IconExists", true, "ICON1", "ICON1"},
                                           ItemCase{"IconMissing", true, "MISSING", "NOICON"},
                                           ItemCase{"BothMissing", false, "MISSING", nullptr}),
                         [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST_F(Cursor, ItemIconAlreadyShownWithTheSameValueReturnsAtOnce)
{
    Install();
    CVtxCursor& ptr = Ptr();
    ptr.SetCursor(4, FALSE, -1);
    EXPECT_EQ(ptr.SetItemCursor(CString("ICON1"), 0, 2), 4);
    m_app->m_pointerDrawn.store(1);
    EXPECT_EQ(ptr.SetItemCursor(CString("ICON1"), 0, 2), 102);
    EXPECT_EQ(m_app->m_pointerDrawn.load(), 1);
    // Not animated: the frame stays.
    Tick();
    EXPECT_EQ(ptr.m_itemImage.GetFrame(), 0);
    // Another value is handed over again.
    EXPECT_EQ(ptr.SetItemCursor(CString("ICON1"), 0, 5), 102);
    EXPECT_EQ(m_mode.GetPointerNumber(), 5);
    EXPECT_EQ(m_app->m_pointerDrawn.load(), 0);
}

TEST_F(Cursor, DimmingIsUndoneByTheNextChoice)
{
    Install();
    CVtxCursor& ptr = Ptr();
    ptr.SetCursor(4, FALSE, -1);
    m_mode.m_pointerRenderFlags = 0x1;
    ptr.SetDimmed(true);
    EXPECT_EQ(ptr.m_pointerImage.m_imageState.GetTintColor(), 0xB4B4B4u);
    EXPECT_EQ(m_mode.m_pointerRenderFlags, 0xA0001u);
    ptr.SetCursor(100, FALSE, -1);
    EXPECT_EQ(ptr.m_pointerImage.m_imageState.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(m_mode.m_pointerRenderFlags, 0x1u);
}

TEST_F(Cursor, TooltipTextAndRefusal)
{
    Install();
    CVtxCursor& ptr = Ptr();
    TooltipOwner owner;
    m_app->m_pVtxGame->areaPointer = 4;

    // No reference and no extra text: refused, nothing changes.
    const int32_t none = -1;
    EXPECT_FALSE(ptr.SetTooltip(none, &owner, CString(), FALSE));
    EXPECT_EQ(ptr.m_tooltip.m_dwFlags & CCursorTooltip::FlagShown, 0u);
    EXPECT_EQ(ptr.m_pTooltipOwner, nullptr);
    EXPECT_EQ(m_app->m_pVtxGame->areaPointer, 4);

    const int32_t ref = 5;
    EXPECT_TRUE(ptr.SetTooltip(ref, &owner, CString("(O)"), FALSE));
    EXPECT_STREQ((LPCSTR)ptr.m_tooltip.m_sFirstLine, "Open (O)");
    EXPECT_TRUE(ptr.m_tooltip.m_sSecondLine.IsEmpty());
    EXPECT_EQ(ptr.m_pTooltipOwner, &owner);
    EXPECT_EQ(m_app->m_pVtxGame->areaPointer, 101);
    EXPECT_TRUE(ptr.m_tooltip.GetResourceName() == CResourceName("CURSORS"));

    // Extra text alone (reference -1) is taken but shows nothing.
    EXPECT_TRUE(ptr.SetTooltip(none, &owner, CString("x"), TRUE));
    EXPECT_TRUE(ptr.m_tooltip.m_sFirstLine.IsEmpty());
    RECT box;
    ptr.GetTooltipRect(box);
    EXPECT_TRUE(IsRectEmpty(&box));

    // Over a dragged item the tooltip takes the item's icon.
    ptr.SetItemCursor(CString("ICON1"), 0, -1);
    EXPECT_TRUE(ptr.SetTooltip(ref, &owner, CString(), FALSE));
    EXPECT_TRUE(ptr.m_tooltip.GetResourceName() == CResourceName("ICON1"));
}

TEST_F(Cursor, TooltipBoxStaysThreePixelsInsideTheRightAndBottomEdges)
{
    Install();
    // "Open" is 4 glyphs of 6 pixels; one line is one baseline high.
    const LONG w = 4 * kGlyphWidth;
    struct Case {
        int x, y;
        RECT box;
    };
    const Case cases[] = {
        {100, 200, {100, 200, 100 + w, 200 + kBaseline}},
        {kW - 10, 200, {kW - 3 - w, 200, kW - 3, 200 + kBaseline}},
        {100, kH - 5, {100, kH - 3 - kBaseline, 100 + w, kH - 3}},
        {kW, kH, {kW - 3 - w, kH - 3 - kBaseline, kW - 3, kH - 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Ptr().HideTooltip();
        ShowTooltipAt(c.x, c.y);
        RECT box;
        Ptr().GetTooltipRect(box);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        EXPECT_EQ(Ptr().m_tooltip.m_nFirstLineOffset, 0);
        RECT extra;
        Ptr().m_tooltip.GetExtraRect(extra);
        EXPECT_TRUE(EqualRect(&extra, &box));
    }
}

TEST_F(Cursor, TooltipBoxWaitsForThePointerPositionWhilePending)
{
    Install();
    CVtxCursor& ptr = Ptr();
    const int32_t ref = 5;
    ASSERT_TRUE(ptr.SetTooltip(ref, nullptr, CString(), TRUE));
    RECT extra;
    ptr.m_tooltip.GetExtraRect(extra);
    EXPECT_TRUE(IsRectEmpty(&extra)); // pending: no box yet
    ptr.m_tooltip.UpdateTextBox(POINT{300, 400});
    ptr.m_tooltip.GetExtraRect(extra);
    EXPECT_EQ(extra.left, 300);
    EXPECT_EQ(extra.top, 400);
    // A later point does not move the anchored box.
    ptr.m_tooltip.UpdateTextBox(POINT{10, 10});
    ptr.m_tooltip.GetExtraRect(extra);
    EXPECT_EQ(extra.left, 300);

    // Hidden: no box, and the next showing takes a new position.
    ptr.HideTooltip();
    ptr.m_tooltip.GetExtraRect(extra);
    EXPECT_TRUE(IsRectEmpty(&extra));
    ASSERT_TRUE(ptr.SetTooltip(ref, nullptr, CString(), FALSE));
    ptr.m_tooltip.UpdateTextBox(POINT{50, 60});
    ptr.m_tooltip.GetExtraRect(extra);
    EXPECT_EQ(extra.left, 50);
    EXPECT_EQ(extra.top, 60);
}

TEST_F(Cursor, TooltipTextIsDrawnInsideItsBoxOnly)
{
    Install();
    ShowTooltipAt(kW - 10, 100);
    CCursorTooltip& tip = Ptr().m_tooltip;
    ASSERT_TRUE(tip.DrawText(kW - 10, 100));
    RECT box;
    Ptr().GetTooltipRect(box);
    const std::vector<DWORD> px = ReadPixels(m_back);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (px[size_t(y * kW + x)] != kBackground) {
                const POINT pt{x, y};
                (PtInRect(&box, pt) ? inside : outside) += 1;
            }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);

    // Hidden: nothing is drawn, only the pending bit is cleared.
    Ptr().HideTooltip();
    WritePixels(m_back, [](int, int) { return kBackground; });
    EXPECT_TRUE(tip.DrawText(10, 10));
    EXPECT_EQ(tip.m_dwFlags & CCursorTooltip::FlagPositionPending, 0u);
    for (DWORD p : ReadPixels(m_back))
        ASSERT_EQ(p, kBackground);
}

TEST_F(Cursor, TooltipOpensOverTicksAndLeavingItHidesTheOwnersTooltip)
{
    Install();
    CVtxCursor& ptr = Ptr();
    CCursorTooltip& tip = ptr.m_tooltip;
    EXPECT_EQ(tip.m_nFrameCountA, 3);
    EXPECT_EQ(tip.m_nState, CCursorTooltip::StateClosed);
    EXPECT_EQ(tip.m_nWidth, 10 + 10); // half of 20 twice

    TooltipOwner owner;
    ShowTooltipAt(100, 100, &owner);
    EXPECT_EQ(m_mode.GetPointerCell(), &tip);
    EXPECT_EQ(tip.m_nState, CCursorTooltip::StateOpening);

    // From a narrow roll: frames A and B move on (wrapping at 3) and the
    // width grows by 8 until it reaches the frames' half widths.
    tip.m_nWidth = 0;
    std::vector<int> frames;
    int ticks = 0;
    while (tip.m_nState == CCursorTooltip::StateOpening && ticks < 10) {
        Tick();
        frames.push_back(tip.m_nFrameA);
        ++ticks;
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(tip.m_nState, CCursorTooltip::StateOpen);
    EXPECT_EQ(tip.m_nWidth, 20);
    Tick(); // open: nothing moves
    EXPECT_EQ(tip.m_nFrameA, 0);

    // Another picture hides the tooltip and tells its owner.
    ptr.SetCursor(4, FALSE, -1);
    EXPECT_EQ(owner.m_hidden, 1);
    EXPECT_EQ(ptr.m_pTooltipOwner, nullptr);
    EXPECT_EQ(tip.m_dwFlags & CCursorTooltip::FlagShown, 0u);
    EXPECT_NE(tip.m_dwFlags & CCursorTooltip::FlagPositionPending, 0u);
}

TEST_F(Cursor, TheRollIsCopiedAtThePointerAndKeptInsideTheClip)
{
    Install();
    CCursorTooltip& tip = Ptr().m_tooltip;
    // Frames A and B are 20 wide (h = 20), the roll 20 wide; frame 0 is 8
    // high with its centre 4 down.
    ASSERT_EQ(tip.m_nWidth, 20);
    const RECT screen{0, 0, kW, kH};
    struct Case {
        int x, y;
        RECT clip;
        RECT drawn;
    };
    const Case cases[] = {
        {100, 100, screen, {90, 96, 130, 104}},
        {kW - 5, 100, screen, {kW - 40, 96, kW, 104}},    // moved left
        {5, 2, screen, {0, 0, 40, 8}},                    // not left of or above the clip
        {100, kH - 1, screen, {90, kH - 8, 130, kH}},     // not below it
        {100, 100, RECT{0, 0, 120, 800}, {80, 96, 120, 104}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        WritePixels(m_back, [](int, int) { return kBackground; });
        const RECT drawn = tip.DrawFrame(0, 1, c.x, c.y, c.clip);
        EXPECT_EQ(drawn.left, c.drawn.left);
        EXPECT_EQ(drawn.top, c.drawn.top);
        EXPECT_EQ(drawn.right, c.drawn.right);
        EXPECT_EQ(drawn.bottom, c.drawn.bottom);
        const std::vector<DWORD> back = ReadPixels(m_back);
        const std::vector<DWORD> source = ReadPixels(m_source);
        int copied = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = size_t(y * kW + x);
                const POINT pt{x, y};
                if (PtInRect(&drawn, pt)) {
                    copied += back[i] == source[i];
                } else {
                    ASSERT_EQ(back[i], kBackground) << x << ", " << y;
                }
            }
        EXPECT_EQ(copied, (drawn.right - drawn.left) * (drawn.bottom - drawn.top));
    }
    // An empty clip draws nothing.
    WritePixels(m_back, [](int, int) { return kBackground; });
    const RECT none = tip.DrawFrame(0, 1, 100, 100, RECT{0, 0, 0, 0});
    EXPECT_TRUE(IsRectEmpty(&none));
    for (DWORD p : ReadPixels(m_back))
        ASSERT_EQ(p, kBackground);
}

TEST_F(Cursor, TheDestroyedCursorLeavesNoImageWithTheDisplayMode)
{
    Install();
    Ptr().SetCursor(4, FALSE, -1);
    ASSERT_NE(m_mode.GetPointerCell(), nullptr);
    delete m_app->m_pVtxCursor;
    m_app->m_pVtxCursor = nullptr;
    EXPECT_EQ(m_mode.GetPointerCell(), nullptr);
}

class CursorDeathTest : public Cursor {};

TEST_F(CursorDeathTest, ItemPointerWithoutAnIconAndAnUnknownTooltipStateAreProgrammingErrors)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Install();
    EXPECT_EXIT(
        {
            Ptr().m_nCurrentPointer = CVtxCursor::PointerItem;
            Tick();
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
            Ptr().m_tooltip.m_nState = 4;
            Ptr().m_tooltip.AnimateStep();
        },
        ::testing::ExitedWithCode(3), "");
}
