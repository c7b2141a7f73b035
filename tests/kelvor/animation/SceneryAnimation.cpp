// The area scenery animation types: the head's fixed box and its arm's
// swing, the flames and the shadow the area owns (reached by id, so that an
// ended one is skipped), the large picture's tiles, and the sequence filters.
#include "animation/ObjAnimation.h"

#include "area/Vantorix.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "gamescreens/VtxScreenJournal.h"
#include "video/DkVidImage.h"

#include "crt/Crt.h"
#include "dravek/TestDisplayMode.h"
#include "fixtures/CellSheet.h"
#include "kelvor/area/AreaGameTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using fixtures::CellSheet;

constexpr DWORD kBack = 0x010203;
const uint8_t kColors[7] = {};

// Head sheet, arm sheet (two cycles: the arm and its second part), flames,
// the large picture and its shadow, and the gears.
std::vector<std::pair<std::string, std::string>> SceneryCells(const std::string& largePicture)
{
    return {{"HDSHEAD", CellSheet(1, 4, 1).Bytes()}, {"HDSARM", CellSheet(2, 6, 2).Bytes()},
            {"STFLAME", CellSheet(1, 8).Bytes()},    {"POSMAIN", largePicture},
            {"POSSHAD", CellSheet(1, 4, 3).Bytes()}, {"GEARS1", CellSheet(4, 2).Bytes()},
            {"GEARS2", CellSheet(6, 2).Bytes()}};
}

class SceneryAnimationTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_journal = new CVtxScreenJournal;
        m_app->m_pScreenJournal = m_journal;   // the application deletes it
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        AreaGameTest::TearDown();
    }

    CGameArea* LoadedArea(uint8_t nSlot, const char* szName)
    {
        CGameArea* pArea = AddArea(nSlot, szName);
        pArea->loaded = 1;
        return pArea;
    }
    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        m_game->m_objectRegistry.ReleaseShareFast(id);
        return true;
    }
    CSpellVisualCellVariant* Visual(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        m_game->m_objectRegistry.ReleaseShareFast(id);
        return dynamic_cast<CSpellVisualCellVariant*>(pObject);
    }
    // The ids waiting to enter an area's lists.
    static std::vector<int32_t> PendingIds(CGameArea* pArea)
    {
        std::vector<int32_t> ids;
        for (CPtrList& list : pArea->pendingAdd)
            for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
                ids.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetNext(pos))));
        return ids;
    }
    // Runs the head for some ticks; whether its arm showed frame 8 or 9.
    static bool RunPastSparkFrames(CGameAnimationTypeHeadScenery& head, int nTicks)
    {
        bool passed = false;
        for (int tick = 0; tick < nTicks; ++tick) {
            head.NextFrame();
            const int16_t frame = head.m_armCell.GetFrame();
            passed = passed || frame == 8 || frame == 9;
        }
        return passed;
    }
    // The area ends a visual by itself.
    void EndVisual(int32_t id)
    {
        CSpellVisualCellVariant* pVisual = Visual(id);
        ASSERT_NE(pVisual, nullptr);
        pVisual->RemoveAndDelete();
        ASSERT_FALSE(Registered(id));
    }
    // The cells draw in the current screen's mode when there is one: the
    // test's mode stands alone.
    void PrepareDrawing()
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill([](int, int) { return kBack; });
        m_view.displayMode = &m_mode;
        m_view.viewRect = {0, 0, 640, 480};
    }
    // Draws as a creature's draw does; the frame's screen rectangle.
    RECT Draw(CGameAnimationType& type, POINT ptPosition)
    {
        RECT rFrame{};
        POINT ptCentre{};
        type.GetCurrentFrameBounds(rFrame, ptCentre, 0);
        RECT rScreen{};
        type.CalculateFrameRect(rScreen, ptPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
        type.Render(&m_view, &m_mode, 0, rFrame, ptPosition, ptCentre, 0, 0xFFFFFF, rScreen, 0, FALSE, 0, 0);
        return rScreen;
    }

    dravektest::ImageMode m_mode{32, 640, 480};
    CVantorix m_view;
    CVtxScreenJournal* m_journal = nullptr;
};

// ---- The head -------------------------------------------------------------------------------

TEST_F(SceneryAnimationTest, TheHeadsBoxIsFixedWhateverTheFrame)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 1).Bytes()));
    LoadedArea(1, "AR0501");
    CGameAnimationTypeHeadScenery head(0x3456, kColors, 3);
    EXPECT_EQ(head.m_animationId, 0x3000);
    for (int tick = 0; tick < 5; ++tick) {
        RECT r{};
        head.CalculateFrameRect(r, POINT{1000, 900}, POINT{7, 9}, 30, 11, 13);
        EXPECT_EQ(r.left, 855);
        EXPECT_EQ(r.top, 825);
        EXPECT_EQ(r.right, 1075);
        EXPECT_EQ(r.bottom, 1360);
        head.NextFrame();
    }
}

// Once the arm's sound starts the arm steps one frame a tick up to its
// cycle's last frame and rests there for 3 to 30 ticks.
TEST_F(SceneryAnimationTest, TheArmSwingsToItsLastFrameThenWaits3To30Ticks)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 1).Bytes()));
    LoadedArea(1, "AR0501");
    crt::srand(5);
    CGameAnimationTypeHeadScenery head(0x3000, kColors, 0);
    EXPECT_GE(head.m_armCountdown, 3);
    EXPECT_LE(head.m_armCountdown, 30);

    const int16_t last = 5;
    int swings = 0;
    int waited = -1;   // ticks since the last swing ended; -1 before the first
    for (int tick = 0; tick < 400; ++tick) {
        const int16_t before = head.m_armCell.GetFrame();
        head.NextFrame();
        const int16_t after = head.m_armCell.GetFrame();
        if (waited >= 0)
            ++waited;
        if (after == before)
            continue;
        // One frame a tick (from the rest on the last frame the cycle starts
        // over), the second part in step; the wait ends on the first step.
        EXPECT_EQ(after, (before + 1) % (last + 1)) << tick;
        EXPECT_EQ(head.m_armLowerCell.GetFrame(), after) << tick;
        if (waited > 1) {
            EXPECT_GE(waited, 3) << tick;
            EXPECT_LE(waited, 30) << tick;
        }
        waited = 0;
        if (head.m_armMoving == 0) {
            EXPECT_EQ(after, last) << tick;
            ++swings;
        }
    }
    EXPECT_GE(swings, 5);
}

// The flames belong to the area. One the area ended first is skipped when the
// head goes; the other is ended with it.
TEST_F(SceneryAnimationTest, TheHeadEndsOnlyTheFlamesThatStillExist)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 1).Bytes()));
    CGameArea* pHall = LoadedArea(1, "AR0501");
    auto head = std::make_unique<CGameAnimationTypeHeadScenery>(0x3000, kColors, 0);
    ASSERT_EQ(head->m_area, pHall);
    const int32_t first = head->m_flameIds[0], second = head->m_flameIds[1];
    ASSERT_NE(Visual(first), nullptr);
    ASSERT_NE(Visual(second), nullptr);
    EXPECT_EQ(Visual(first)->m_area, pHall);
    const int16_t secondFrame = Visual(second)->GetCellImage()->GetFrame();
    EXPECT_GE(secondFrame, 1);
    EXPECT_LE(secondFrame, 8);
    // A flame never keeps the game from being saved.
    DWORD strRef = 0;
    EXPECT_TRUE(Visual(first)->CanSaveGame(strRef));

    EndVisual(first);
    head.reset();
    EXPECT_FALSE(Registered(second));
}

// While the arm passes frames 8 and 9 sparks fly into the head's area.
TEST_F(SceneryAnimationTest, TheArmThrowsSparksIntoTheHeadsArea)
{
    std::vector<std::pair<std::string, std::string>> cells = SceneryCells(CellSheet(1, 1).Bytes());
    cells.emplace_back("HDSARM", CellSheet::LongCycles(2, 12, 2));
    InstallFiles("bam", cells);
    CGameArea* pHall = LoadedArea(1, "AR0501");
    crt::srand(3);
    CGameAnimationTypeHeadScenery head(0x3000, kColors, 0);
    const size_t flames = PendingIds(pHall).size();
    ASSERT_TRUE(RunPastSparkFrames(head, 300));
    const std::vector<int32_t> ids = PendingIds(pHall);
    ASSERT_GT(ids.size(), flames);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == head.m_flameIds[0] || ids[i] == head.m_flameIds[1])
            continue;
        CGameObject* pObject = nullptr;
        ASSERT_EQ(m_game->m_objectRegistry.GetShareFast(ids[i], &pObject), CGameObjectRegistry::kDone);
        m_game->m_objectRegistry.ReleaseShareFast(ids[i]);
        auto* pSpark = dynamic_cast<CGameSparkleCells*>(pObject);
        ASSERT_NE(pSpark, nullptr);
        EXPECT_TRUE(pSpark->m_cell == "DMGSPARK");
        EXPECT_GE(pSpark->m_fallBase, 50);
        EXPECT_LE(pSpark->m_fallBase, 100);
        EXPECT_GE(pSpark->m_target.x, -1000);
        EXPECT_LE(pSpark->m_target.x, 1000);
    }
}

// Without its hall loaded the head's flames go to the current area, and the
// head throws no sparks, though the arm passes frames 8 and 9.
TEST_F(SceneryAnimationTest, WithoutItsAreaTheHeadPutsItsFlamesInTheCurrentAreaAndThrowsNoSparks)
{
    std::vector<std::pair<std::string, std::string>> cells = SceneryCells(CellSheet(1, 1).Bytes());
    cells.emplace_back("HDSARM", CellSheet::LongCycles(2, 12, 2));
    InstallFiles("bam", cells);
    crt::srand(3);
    CGameAnimationTypeHeadScenery head(0x3000, kColors, 0);
    EXPECT_EQ(head.m_area, nullptr);
    ASSERT_NE(Visual(head.m_flameIds[0]), nullptr);
    EXPECT_EQ(Visual(head.m_flameIds[0])->m_area, m_area);
    const size_t flames = PendingIds(m_area).size();
    EXPECT_TRUE(RunPastSparkFrames(head, 300));
    EXPECT_EQ(PendingIds(m_area).size(), flames);
}

TEST_F(SceneryAnimationTest, DrawingTheHeadMarksItsBestiaryEntry)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 1).Bytes()));
    LoadedArea(1, "AR0501");
    PrepareDrawing();
    CGameAnimationTypeHeadScenery head(0x3000, kColors, 0);
    Draw(head, POINT{100, 100});
    EXPECT_NE(m_journal->m_beastKnown[66], 0);
}

// ---- The large picture ---------------------------------------------------------------------

TEST_F(SceneryAnimationTest, TheLargePictureFiltersSequenceCodes)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 1).Bytes()));
    CGameAnimationTypeLargeScenery large(0xF123, kColors, 0);
    EXPECT_EQ(large.m_animationId, 0xF000);
    struct Case {
        int16_t code;
        int16_t answer;
    };
    const Case cases[] = {{7, 8},   {6, 6},   {22, 8},  {23, 23}, {1, 8},  {4, 4},
                          {10, 10}, {14, 8},  {15, 15}, {20, 8},  {21, 8}, {8, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(large.SetSequence(c.code, 0), c.answer) << c.code;
}

// The picture goes in equal tiles of at most 160 x 160; what integer
// division leaves over at the right or bottom is not drawn.
struct TileCase {
    uint16_t width, height;
    std::vector<int> columns;   // frame columns drawn
    std::vector<int> rows;
    int firstLeftOut;           // the first column not drawn; -1 none
};

class LargeSceneryTileTest : public SceneryAnimationTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(LargeSceneryTileTest, ThePictureIsDrawnInEqualTiles)
{
    const TileCase& c = GetParam();
    const POINT position = {320, 240};
    InstallFiles("bam", SceneryCells(CellSheet::Large(c.width, c.height)));
    PrepareDrawing();
    CGameAnimationTypeLargeScenery large(0xF000, kColors, 0);
    const RECT r = Draw(large, position);
    ASSERT_EQ(r.right - r.left, c.width);
    for (int y : c.rows)
        for (int x : c.columns)
            EXPECT_EQ(m_mode.Pixel(r.left + x, r.top + y), CellSheet::LargeColor(x, y)) << x << "," << y;
    if (c.firstLeftOut >= 0)
        EXPECT_EQ(m_mode.Pixel(r.left + c.firstLeftOut, r.top + 10), kBack);
    EXPECT_NE(m_journal->m_beastKnown[67], 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeSceneryTileTest,
                         ::testing::Values(TileCase{400, 170, {0, 132, 133, 265, 266, 398}, {0, 84, 85, 169}, 399},
                                           TileCase{160, 160, {0, 159}, {0, 159}, -1},
                                           TileCase{161, 160, {0, 79, 80, 159}, {0, 159}, 160}));

// The shadow stands where its area wants it and shows the picture's frame on
// every tick; once the area has ended it, the picture goes on alone.
TEST_F(SceneryAnimationTest, TheShadowFollowsThePictureUntilItsAreaEndsIt)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 4).Bytes()));
    LoadedArea(1, "ar1001");
    m_game->m_visibleAreaIndex = 1;
    CGameAnimationTypeLargeScenery large(0xF000, kColors, 0);
    CSpellVisualCellVariant* pShadow = Visual(large.m_shadowId);
    ASSERT_NE(pShadow, nullptr);
    EXPECT_EQ(pShadow->GetPos().x, 960);
    EXPECT_EQ(pShadow->GetPos().y, 1030);
    EXPECT_EQ(pShadow->animating, 0);
    EXPECT_EQ(pShadow->m_updateMask, 255);
    for (int tick = 1; tick <= 3; ++tick) {
        large.NextFrame();
        EXPECT_EQ(pShadow->GetCellImage()->GetFrame(), tick);
    }

    EndVisual(large.m_shadowId);
    large.NextFrame();
    EXPECT_EQ(large.m_shadowId, -1);
    EXPECT_EQ(large.m_mainCell->GetFrame(), 0);
}

TEST_F(SceneryAnimationTest, ElsewhereTheShadowStandsFarEast)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 4).Bytes()));
    CGameAnimationTypeLargeScenery large(0xF000, kColors, 0);
    CSpellVisualCellVariant* pShadow = Visual(large.m_shadowId);
    ASSERT_NE(pShadow, nullptr);
    EXPECT_EQ(pShadow->GetPos().x, 3015);
    EXPECT_EQ(pShadow->GetPos().y, 820);
}

// With no current area the picture is still built, without a shadow.
TEST_F(SceneryAnimationTest, WithoutACurrentAreaThePictureHasNoShadow)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 4).Bytes()));
    m_game->m_visibleAreaIndex = 7;
    CGameAnimationTypeLargeScenery large(0xF000, kColors, 0);
    ASSERT_NE(large.m_mainCell, nullptr);
    EXPECT_EQ(large.m_shadowId, -1);
    large.NextFrame();
    EXPECT_EQ(large.m_mainCell->GetFrame(), 1);
}

// ---- The gears ---------------------------------------------------------------------------------

TEST_F(SceneryAnimationTest, TheGearsAnswerSequenceCodesAndSwitchTheirSound)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 1).Bytes()));
    LoadedArea(1, "AR0502");
    CGameAnimationTypeGearScenery gears(0x2345, kColors, 0);
    EXPECT_EQ(gears.m_animationId, 0x2000);
    EXPECT_EQ(gears.m_ellipseRect.left, -4);
    EXPECT_EQ(gears.m_ellipseRect.bottom, 3);
    EXPECT_TRUE(gears.m_gearSound.IsLooping());
    EXPECT_EQ(gears.m_gearSound.GetRange(), 1800);
    struct Case {
        int16_t code;
        int16_t answer;
    };
    const Case cases[] = {{8, 8},  {15, 15}, {10, 8}, {10, 8}, {6, 6},  {1, 8},
                          {5, 8},  {7, 8},   {9, 8},  {11, 8}, {14, 8}, {16, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(gears.SetSequence(c.code, 0), c.answer) << c.code;
    EXPECT_FALSE(gears.m_gearSound.IsPlaying());
}

// The tiles of a grid stand at their offsets: the first gear's second
// column one frame width to the right of its first.
TEST_F(SceneryAnimationTest, TheGearTilesFollowTheFrameSizes)
{
    InstallFiles("bam", SceneryCells(CellSheet(1, 1).Bytes()));
    LoadedArea(1, "AR0502");
    CGameAnimationTypeGearScenery gears(0x2000, kColors, 0);
    const LONG w1 = CellSheet::Width(0, 0), h1 = CellSheet::Height(0, 0);
    EXPECT_EQ(gears.m_tileOffsets[0][1].x, -344 + w1);
    EXPECT_EQ(gears.m_tileOffsets[0][3].y, -319 + h1);
    EXPECT_EQ(gears.m_tileOffsets[1][5].x, -105 + 2 * w1);
    RECT r{};
    gears.CalculateFrameRect(r, POINT{1000, 900}, POINT{}, 0, 0, 0);
    EXPECT_EQ(r.left, 650);
    EXPECT_EQ(r.bottom, 970);
}

} // namespace
