// The character animation's drawing: the frame drawn through the viewport's
// steps into the display mode's surfaces (read back pixel by pixel), the
// mirror, large frames in tiles, nothing while rebuilding, the tint flag, the
// bestiary mark, and colour effects on every cell.
#include "CharacterAnimationTest.h"

#include "area/Vantorix.h"
#include "gamescreens/VtxScreenJournal.h"
#include "video/DkVidImage.h"

#include "backend/TestHooks.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/LookupBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using fixtures::AnimationData;
using fixtures::CellSheet;
using Character = CGameAnimationTypeZorvanthelCharacter;

constexpr int kAttack = 0;
constexpr int kWalk = 5;
constexpr int kStand = 20;
constexpr DWORD kBack = 0x010203;
constexpr POINT kPosition = {100, 120};

class CharacterRenderTest : public CharacterAnimationTest {
protected:
    void SetUp() override
    {
        CharacterAnimationTest::SetUp();
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill([](int, int) { return kBack; });
        m_view.displayMode = &m_mode;
        m_view.viewRect = {0, 0, 640, 480};
        m_journal = new CVtxScreenJournal;
        m_app->m_pScreenJournal = m_journal;   // the application deletes it
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        CharacterAnimationTest::TearDown();
    }

    // Draws the current frame at kPosition as the creature's draw does; the
    // frame's screen rectangle.
    RECT Draw(Character& anim, DWORD dwFlags = 0, COLORREF rgbTint = 0xFFFFFF, POINT ptPosition = kPosition)
    {
        RECT rFrame{};
        POINT ptCentre{};
        anim.GetCurrentFrameBounds(rFrame, ptCentre, 0);
        RECT rScreen{};
        anim.CalculateFrameRect(rScreen, ptPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
        anim.Render(&m_view, &m_mode, 0, rFrame, ptPosition, ptCentre, dwFlags, rgbTint, rScreen, 0, FALSE, 0, 0);
        return rScreen;
    }
    bool Untouched()
    {
        for (int y = 0; y < 480; y += 7)
            for (int x = 0; x < 640; x += 7)
                if (m_mode.Pixel(x, y) != kBack)
                    return false;
        return true;
    }

    dravektest::ImageMode m_mode{32, 640, 480};
    CVantorix m_view;
    CVtxScreenJournal* m_journal = nullptr;
};

// With Sprite Mirror on, the facings from 9 on draw the west image flipped:
// the edge column of the frame lands on its right.
TEST_F(CharacterRenderTest, MirroredFacingsDrawTheWestImageFlipped)
{
    Install(AnimationData().Animation(0xE032).Stem(kStand, "std"), {{"STDB", CellSheet(5, 1).Bytes()}});
    struct Case {
        uint16_t facing;
        bool mirrored;
    };
    for (const Case& c : {Case{4, false}, Case{12, true}}) {
        SCOPED_TRACE(c.facing);
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(0xE032, c.facing);
        const RECT r = Draw(*anim);
        // Both facings show cycle 2: 24 x 16, centre (3, 2).
        ASSERT_EQ(r.right - r.left, CellSheet::Width(2, 0));
        EXPECT_EQ(r.left, c.mirrored ? kPosition.x + 3 - 24 : kPosition.x - 3);
        EXPECT_EQ(r.top, kPosition.y - 2);
        const int y = r.top + 5;
        EXPECT_EQ(m_mode.Pixel(r.left, y), c.mirrored ? CellSheet::Body(0) : CellSheet::Edge);
        EXPECT_EQ(m_mode.Pixel(r.right - 1, y), c.mirrored ? CellSheet::Edge : CellSheet::Body(0));
        EXPECT_EQ(m_mode.Pixel(r.left - 1, y), kBack);
        EXPECT_EQ(m_mode.Pixel(r.right, y), kBack);
        EXPECT_EQ(m_mode.Pixel(r.left + 5, r.bottom), kBack);
    }
}

// A frame wider or taller than 160 pixels goes in tiles of equal size: 161
// wide is two tiles of 80, which leave its last column out; 320 x 321 is
// two columns and three rows of 160 x 107, which cover it all, also mirrored.
TEST_F(CharacterRenderTest, LargeFramesAreDrawnInEqualTiles)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kStand, "wide");
    data.Animation(0xE033).Stem(kStand, "big");
    Install(data, {{"WIDEB", CellSheet::Large(161, 100)}, {"BIGB", CellSheet::Large(320, 321)}});

    const POINT ptMiddle = {320, 240};
    auto wide = Make(0xE032);
    RECT r = Draw(*wide, 0, 0xFFFFFF, ptMiddle);
    ASSERT_EQ(r.left, 320 - 80);
    ASSERT_EQ(r.right - r.left, 161);
    for (int y : {0, 37, 99})
        for (int x : {0, 79, 80, 159})
            EXPECT_EQ(m_mode.Pixel(r.left + x, r.top + y), CellSheet::LargeColor(x, y)) << x << "," << y;
    EXPECT_EQ(m_mode.Pixel(r.left + 160, r.top + 10), kBack);

    struct Case {
        uint16_t facing;
        bool mirrored;
    };
    for (const Case& c : {Case{0, false}, Case{12, true}}) {
        SCOPED_TRACE(c.facing);
        m_mode.Fill([](int, int) { return kBack; });
        auto big = Make(0xE033, c.facing);
        r = Draw(*big, 0, 0xFFFFFF, ptMiddle);
        ASSERT_EQ(r.left, 160);
        ASSERT_EQ(r.top, 80);
        ASSERT_EQ(r.bottom - r.top, 321);
        for (int y : {0, 106, 107, 213, 214, 320}) {
            for (int x : {0, 159, 160, 319}) {
                const int source = c.mirrored ? 319 - x : x;
                EXPECT_EQ(m_mode.Pixel(r.left + x, r.top + y), CellSheet::LargeColor(source, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(CharacterRenderTest, NothingIsDrawnOrMarkedWhileTheCellsAreRebuilt)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kStand, "std").Bestiary(5);
    data.Animation(0xE033).Stem(kStand, "big").Bestiary(6);
    Install(data, {{"STDB", CellSheet(5, 1).Bytes()}, {"BIGB", CellSheet::Large(320, 321)}});
    for (uint16_t id : {0xE032, 0xE033}) {
        auto anim = Make(id);
        RECT rFrame{};
        POINT ptCentre{};
        anim->GetCurrentFrameBounds(rFrame, ptCentre, 0);
        anim->m_rebuildingFlag.store(1);
        Draw(*anim);
        anim->RenderLarge(&m_view, &m_mode, 0, rFrame, kPosition, ptCentre, 0, 0xFFFFFF, rFrame, 0, FALSE, 0, 0);
        anim->m_rebuildingFlag.store(0);
    }
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(m_journal->m_beastKnown[5], 0);
    EXPECT_EQ(m_journal->m_beastKnown[6], 0);
}

TEST_F(CharacterRenderTest, ATintAskedForBecomesTheCurrentCellsTint)
{
    Install(AnimationData().Animation(0xE032).Stem(kStand, "std"), {{"STDB", CellSheet(5, 1).Bytes()}});
    auto anim = Make(0xE032);
    Draw(*anim, 0, 0x102030);
    EXPECT_EQ(anim->GetCurrentCell()->m_imageState.GetTintColor(), 0xFFFFFFu);
    Draw(*anim, 0x20000, 0x102030);
    EXPECT_EQ(anim->GetCurrentCell()->m_imageState.GetTintColor(), 0x102030u);
}

// Drawing makes the animation's bestiary entry known; -1 and entries past
// the journal's 256 mark nothing.
TEST_F(CharacterRenderTest, DrawingMarksTheBestiaryEntryOfTheAnimation)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kStand, "std").Bestiary(17);
    data.Animation(0xE033).Stem(kStand, "std");
    data.Animation(0xE034).Stem(kStand, "std").Bestiary(300);
    data.Animation(0xE035).Stem(kStand, "big").Bestiary(255);
    Install(data, {{"STDB", CellSheet(5, 1).Bytes()}, {"BIGB", CellSheet::Large(161, 100)}});
    for (uint16_t id : {0xE033, 0xE034})
        Draw(*Make(id));
    for (uint8_t known : m_journal->m_beastKnown)
        ASSERT_EQ(known, 0);
    Draw(*Make(0xE032));
    Draw(*Make(0xE035));
    int marked = 0;
    for (uint8_t known : m_journal->m_beastKnown)
        marked += known;
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(m_journal->m_beastKnown[17], 1);
    EXPECT_EQ(m_journal->m_beastKnown[255], 1);
}

TEST(JournalBestiary, SetBeastKnownMarksOneEntryInsideTheTable)
{
    CVtxScreenJournal journal;
    for (int32_t index : {-1, 256, 1000, -300})
        journal.SetBeastKnown(index);
    for (uint8_t known : journal.m_beastKnown)
        ASSERT_EQ(known, 0);
    journal.SetBeastKnown(0);
    journal.SetBeastKnown(255);
    EXPECT_EQ(journal.m_beastKnown[0], 1);
    EXPECT_EQ(journal.m_beastKnown[255], 1);
    EXPECT_EQ(journal.m_beastKnown[1], 0);
}

// Colour effects reach every cell, shown or not, east cells included; the
// location names no range in this class.
TEST_F(CharacterRenderTest, ColourEffectsChangeEveryCellWhateverTheLocation)
{
    AnimationData data;
    data.Animation(0xE032).Stem(kAttack, "atk").Stem(kWalk, "wlk").Stem(kStand, "std");
    const std::string sheet = CellSheet(9, 1).Bytes();
    Install(data, {{"ATKB", sheet}, {"ATKE", sheet}, {"WLKB", sheet}, {"WLKE", sheet}, {"STDB", sheet},
                   {"STDE", sheet}});
    g_bSpriteMirror.store(0);
    auto anim = Make(0xE032);
    std::vector<CCellImage*> cells;
    for (int s : {kAttack, kWalk, kStand, kAttack + 44, kWalk + 44, kStand + 44}) {
        cells.push_back(anim->m_cells[s]);
        cells.push_back(anim->m_eastCells[s]);
    }
    for (CCellImage* pCell : cells)
        ASSERT_NE(pCell, nullptr);

    anim->SetColorEffect(0, 0x25, 0x123456, 0);
    for (CCellImage* pCell : cells)
        EXPECT_EQ(pCell->m_imageState.GetTintColor(), 0x123456u);
    anim->SetColorEffect(1, 0x13, 0x00FF00, 7);
    for (CCellImage* pCell : cells) {
        const CImageEffects& effects = pCell->m_imageState.m_effects;
        EXPECT_NE(effects.m_lightenEffects[0], nullptr);
        EXPECT_EQ(effects.m_lightenPeriods[0], 7);
        EXPECT_EQ(effects.m_fadeMask & 1, 1);
    }
    anim->ResetColorEffect(0x31);
    for (CCellImage* pCell : cells) {
        EXPECT_EQ(pCell->m_imageState.GetTintColor(), 0xFFFFFFu);
        EXPECT_EQ(pCell->m_imageState.m_effects.m_lightenEffects[0], nullptr);
    }
}

// The demo data's party member, built from its animation data and drawn
// through the program's own display mode into the window's frame.
class DemoCharacterTest : public CharacterAnimationTest {
protected:
    void SetUp() override
    {
        CharacterAnimationTest::SetUp();
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "DemoCharacterTest";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        testhooks::SetDesktopDepth(32);
        m_hwnd = CreateWindowExA(0, "DemoCharacterTest", "test", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(m_hwnd, nullptr);
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        m_app->m_display.ReleaseDirectDraw();
        if (m_hwnd != nullptr)
            DestroyWindow(m_hwnd);
        CharacterAnimationTest::TearDown();
    }

    // The demo's animation data loaded, and the window's display in its
    // first mode (m_pMode), current.
    void OpenDemoDisplay()
    {
        ASSERT_TRUE(fixtures::DemoArea::WriteAnimationData(m_dir.Path()));
        InstallFiles("BAM", {});
        m_game->m_resourceData.LoadFromResource("resdata");
        CDisplay& display = m_app->m_display;
        ASSERT_TRUE(display.StartDirectDraw(m_hwnd, FALSE));
        m_pMode = display.GetDisplayMode(0);
        ASSERT_NE(m_pMode, nullptr);
        ASSERT_TRUE(m_pMode->Activate(nullptr, m_hwnd, FALSE));
        display.SetCurrentDisplayMode(m_pMode);
    }

    // Draws the animation's current frame with its feet at ptFeet into the
    // mode's surface and presents it; rScreen is where the frame went.
    void DrawAndPresent(CGameAnimationTypeZorvanthelCharacter& anim, POINT ptFeet, RECT& rScreen)
    {
        CVantorix view;
        view.displayMode = m_pMode;
        view.viewRect = {0, 0, 1280, 800};
        RECT rFrame{};
        POINT ptCentre{};
        anim.GetCurrentFrameBounds(rFrame, ptCentre, 0);
        rScreen = RECT{};
        anim.CalculateFrameRect(rScreen, ptFeet, ptCentre, 0, rFrame.right, rFrame.bottom);
        anim.Render(&view, m_pMode, 0, rFrame, ptFeet, ptCentre, 0, 0xFFFFFF, rScreen, 0, FALSE, 0, 0);
        ASSERT_TRUE(m_pMode->Present());
    }

    HWND m_hwnd = nullptr;
    CDisplayMode* m_pMode = nullptr;
};

TEST_F(DemoCharacterTest, ThePartyMembersAnimationDrawsIntoTheShownFrame)
{
    using fixtures::DemoArea;
    ASSERT_NO_FATAL_FAILURE(OpenDemoDisplay());
    ASSERT_EQ(m_app->m_display.m_currentBitDepth, 32);
    ASSERT_TRUE(m_pMode->FillSurface(0, 0));

    // Facing right (12): the west cells, mirrored.
    auto anim = Make(DemoArea::PartyMemberAnimation, 12);
    ASSERT_NE(anim->GetCurrentCell(), nullptr);
    EXPECT_EQ(anim->GetCurrentSequence(), 20);
    EXPECT_EQ(NameOf(anim->GetCurrentCell()), "DPCSTDB");
    EXPECT_TRUE(anim->IsMirrored());
    // The lookup bitmaps are there for the animation types.
    EXPECT_EQ(anim->GetRandomBaseValue(2, 3, 4), fixtures::LookupBitmap::Pattern(2, 3, 4));

    RECT rScreen{};
    ASSERT_NO_FATAL_FAILURE(DrawAndPresent(*anim, POINT{640, 400}, rScreen));
    ASSERT_EQ(rScreen.right - rScreen.left, DemoArea::PartyMemberFrameWidth);

    const testhooks::Frame shown = testhooks::CapturedFrame();
    ASSERT_EQ(shown.width, 1280);
    auto at = [&](LONG x, LONG y) { return shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)]; };
    // The figure in its clothes, and the sword hilt the cells draw at the
    // figure's left now at its right. The window's picture is not
    // pixel-exact with the surface (it lands a few pixels off), so the
    // figure is looked for around the frame rectangle.
    LONG first = -1, last = -1;
    int clothes = 0;
    std::vector<LONG> hilt;
    for (LONG y = rScreen.top - 8; y < rScreen.bottom + 8; ++y)
        for (LONG x = rScreen.left - 12; x < rScreen.right + 12; ++x) {
            const uint32_t c = at(x, y);
            if (c == 0)
                continue;
            first = first < 0 ? x : std::min(first, x);
            last = std::max(last, x);
            clothes += c == DemoArea::PartyMemberBody;
            if (c == DemoArea::PartyMemberEdge)
                hilt.push_back(x);
        }
    ASSERT_GE(first, 0);
    EXPECT_LE(std::abs(first - rScreen.left), 8);
    EXPECT_LE(last - first + 1, LONG(DemoArea::PartyMemberFrameWidth));
    EXPECT_GT(clothes, 10);
    ASSERT_FALSE(hilt.empty());
    for (LONG x : hilt)
        EXPECT_GT(2 * x, first + last) << x;
}

// Every demo figure (the party member's, the townsfolk's section and the
// goblin's) answers the fight, cast and death codes with cells of its own,
// never falling back to standing; the dying sequence's last frame, where a
// dead creature stays, is drawn lying: wider than high.
TEST_F(DemoCharacterTest, TheDemoFiguresFightCastAndFallToLieOnTheGround)
{
    using fixtures::DemoArea;
    ASSERT_NO_FATAL_FAILURE(OpenDemoDisplay());

    struct Figure {
        uint16_t id;
        const char* prefix;
    };
    const Figure figures[] = {{DemoArea::PartyMemberAnimation, "DPC"},
                              {uint16_t(DemoArea::TownsfolkAnimation | 0x8000), "DPC"},
                              {uint16_t(DemoArea::GoblinAnimation | 0x8000), "DGB"}};
    struct Code {
        int16_t code;
        int16_t sequence;   // -1: one of the attacks
        const char* ending;
    };
    const Code codes[] = {{0, -1, "ATK"}, {4, 3, "HIT"}, {3, 6, "SPL"}, {2, 7, "SPL"},
                          {34, 8, "SPL"}, {6, 10, "DIE"}, {35, 9, "GUP"}, {10, 10, "DIE"}};
    for (const Figure& figure : figures) {
        auto anim = Make(figure.id, 4);
        for (const Code& c : codes) {
            anim->SetSequence(c.code, -1);
            const int16_t shown = anim->GetCurrentSequence();
            if (c.sequence == -1)
                EXPECT_TRUE(shown >= 0 && shown <= 2) << figure.prefix << " code " << c.code << ": " << shown;
            else
                EXPECT_EQ(shown, c.sequence) << figure.prefix << " code " << c.code;
            EXPECT_EQ(NameOf(anim->GetCurrentCell()), std::string(figure.prefix) + c.ending + "B")
                << " code " << c.code;
        }
        // Code 10 (lying) holds the death's last frame.
        EXPECT_TRUE(anim->IsSequenceEnd()) << figure.prefix;

        ASSERT_TRUE(m_pMode->FillSurface(0, 0));
        const POINT ptFeet = {640, 400};
        RECT rScreen{};
        ASSERT_NO_FATAL_FAILURE(DrawAndPresent(*anim, ptFeet, rScreen));
        const testhooks::Frame shown = testhooks::CapturedFrame();
        LONG left = std::numeric_limits<LONG>::max(), right = -1, top = std::numeric_limits<LONG>::max(), bottom = -1;
        for (LONG y = 0; y < shown.height; ++y)
            for (LONG x = 0; x < shown.width; ++x)
                if ((shown.pixels[size_t(y) * size_t(shown.width) + size_t(x)] & 0xFFFFFF) != 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << figure.prefix << " draws nothing lying";
        EXPECT_GT(right - left, 2 * (bottom - top)) << figure.prefix << " lies " << right - left + 1 << " x "
                                                    << bottom - top + 1;
        // Centred on where it stood (the window's picture lands a few
        // pixels off the surface's).
        EXPECT_LE(std::abs((left + right) / 2 - ptFeet.x), 16) << figure.prefix;
    }
}

} // namespace
