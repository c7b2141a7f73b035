// The large-frame visuals and the after-image visuals: which frames are
// tiled and which go to the cell projectile's own draw, how many images a
// moving visual draws and at which blend levels, and that a visual of one
// image draws as the plain spell visual does.
#include "projectile/NewSpellEffects.h"

#include "kelvor/projectile/ProjectileHarness.h"

#include "ui/Tvideo.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace largecelltest {

// One draw of a cell image into locked memory: its flags, its blend level,
// and for a tile the part of the frame it drew.
struct Draw {
    DWORD flags;
    int level;
    bool tile;
    RECT part;
};

// A cell image that notes every draw before drawing.
class RecordingCell : public CCellImage {
public:
    RecordingCell(const CResourceName& name, std::vector<Draw>& log) : CCellImage(name), m_log(log) {}
    BOOL RenderToBuffer(void* pBuffer, LONG nPitch, int x, int y, const RECT& rClip, BOOL bKeepDemand,
                        DWORD dwFlags, int nLevel) override
    {
        m_log.push_back({dwFlags, nLevel, true, rClip});
        return CCellImage::RenderToBuffer(pBuffer, nPitch, x, y, rClip, bKeepDemand, dwFlags, nLevel);
    }
    BOOL RenderToLocked(void* pMemory, LONG nPitch, int x, int y, DWORD dwFlags, int nLevel) override
    {
        m_log.push_back({dwFlags, nLevel, false, {0, 0, 0, 0}});
        return CCellImage::RenderToLocked(pMemory, nPitch, x, y, dwFlags, nLevel);
    }
    BOOL RenderToBufferAt(void* pBuffer, LONG nPitch, int x, int y, const RECT& rClip, BOOL bKeepDemand,
                          DWORD dwFlags, int nLevel) override
    {
        m_log.push_back({dwFlags, nLevel, false, {0, 0, 0, 0}});
        return CCellImage::RenderToBufferAt(pBuffer, nPitch, x, y, rClip, bKeepDemand, dwFlags, nLevel);
    }

private:
    std::vector<Draw>& m_log;
};

// Swaps the visual's main cell for a recording one of the same resource.
void Record(CProjectileCell& cell, std::vector<Draw>& log)
{
    const CResourceName name = cell.m_pMainCell->GetResourceName();
    delete cell.m_pMainCell;
    cell.m_pMainCell = new RecordingCell(name, log);
}

std::vector<int> Levels(const std::vector<Draw>& log)
{
    std::vector<int> levels;
    for (const Draw& d : log)
        levels.push_back(d.level);
    return levels;
}

} // namespace largecelltest

using largecelltest::Draw;
using largecelltest::Levels;
using largecelltest::Record;

class LargeCellsTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"LCWIDE.BAM", projectiletest::CellFile(std::vector<int>{1}, 200, 100)},
                {"LCSQUARE.BAM", projectiletest::CellFile(std::vector<int>{1}, 150, 150)},
                {"LCSMALL.BAM", projectiletest::CellFile(std::vector<int>{4}, 16, 16)}};
    }

    // A placed after-image visual of the small cell that holds its last
    // frame.
    CSpellVisualCellPulse* PlacePulse(uint8_t maxImages, POINT at = {200, 200})
    {
        auto* pPulse = new CSpellVisualCellPulse(CResourceName("LCSMALL"), 0, 0, 0, 0, 0, maxImages, 0,
                                                 CSpellVisualCellPulse::DEFAULT_LEVEL, 16);
        if (!pPulse->PlaceInArea(m_pArea, at, 0, CGameObject::LIST_FRONT, CResourceName(), 3, 0, 1))
            return nullptr;
        return pPulse;
    }
    // Updates the visual, then moves it by (dx, 0), `count` times.
    static void UpdateMoving(CSpellVisualCellPulse& pulse, int count, int32_t dx)
    {
        for (int i = 0; i < count; ++i) {
            pulse.Update();
            pulse.m_pos.x += dx;
        }
    }
};

// Frames over 160 pixels are split into equal tiles; smaller ones are drawn
// whole by the cell projectile's (or the area burst's) own draw.
TEST_F(LargeCellsTest, OnlyFramesOverTheWorkSurfaceAreTiled)
{
    struct Case {
        const char* cell;
        bool group;
        std::vector<RECT> tiles;    // empty: one whole draw
    } cases[] = {
        {"LCWIDE", false, {{0, 0, 100, 100}, {100, 0, 200, 100}}},
        {"LCWIDE", true, {{0, 0, 100, 100}, {100, 0, 200, 100}}},
        {"LCSQUARE", false, {}},
        {"LCSQUARE", true, {}},
    };
    UseImageMode(32, {0, 0}, 400, 400);
    SeeAll({0, 0, 400, 400});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + (c.group ? " group" : " cell"));
        std::unique_ptr<CProjectileCell> pVisual;
        if (c.group)
            pVisual = std::make_unique<CSpellVisualLargeCellGroup>(CResourceName(c.cell), 0, 0);
        else
            pVisual = std::make_unique<CSpellVisualLargeCell>(CResourceName(c.cell), 0);
        std::vector<Draw> log;
        Record(*pVisual, log);
        pVisual->m_pos = {200, 200};
        ASSERT_NE(m_pArea->searchMap.GetFootprintCost(POINT{200 / 16, 200 / 12}, pVisual->m_terrainTable, 3), 255);
        pVisual->Render(m_pArea, m_mode.get(), 0);
        if (c.tiles.empty()) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_FALSE(log[0].tile);
            continue;
        }
        ASSERT_EQ(log.size(), c.tiles.size());
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_TRUE(log[i].tile);
            EXPECT_EQ(log[i].part.left, c.tiles[i].left);
            EXPECT_EQ(log[i].part.right, c.tiles[i].right);
            EXPECT_EQ(log[i].part.bottom, c.tiles[i].bottom);
        }
        // Both tiles reach the screen: the frame's corners are inked.
        EXPECT_NE(ScreenPixel(100, 150) & 0xFFFFFF, 0u);
        EXPECT_NE(ScreenPixel(299, 249) & 0xFFFFFF, 0u);
    }
}

// The draw flags choose the cell: a luminance cell with 0x40.
TEST_F(LargeCellsTest, TheLuminanceFlagChoosesTheCellKind)
{
    CSpellVisualLargeCell plain(CResourceName("LCSMALL"), 0);
    CSpellVisualLargeCell luminous(CResourceName("LCSMALL"), 0x40);
    EXPECT_EQ(dynamic_cast<LuminanceCell*>(plain.m_pMainCell), nullptr);
    EXPECT_NE(dynamic_cast<LuminanceCell*>(luminous.m_pMainCell), nullptr);
    EXPECT_EQ(luminous.GetDrawFlags(), 0x40u);
    EXPECT_EQ(plain.m_sparkleColour, 2);
    EXPECT_EQ(plain.sparkleCount, 15);
    CSpellVisualLargeCellGroup group(CResourceName("LCSMALL"), 0x40, 7);
    EXPECT_NE(dynamic_cast<LuminanceCell*>(group.m_pMainCell), nullptr);
    EXPECT_EQ(group.GetBlendValue(), 7);
}

// While it moves the visual gains an image per update, up to its most;
// standing, it loses one per update. The images are drawn oldest first,
// translucent, the newest at the level base.
TEST_F(LargeCellsTest, AfterImagesGrowWhileMovingAndAreDrawnOldestFirst)
{
    UseImageMode(32, {0, 0}, 400, 400);
    CSpellVisualCellPulse* pPulse = PlacePulse(4);
    ASSERT_NE(pPulse, nullptr);
    EXPECT_EQ(pPulse->levelBase, 202);
    UpdateMoving(*pPulse, 5, 10);
    EXPECT_EQ(pPulse->imageCount, 4);

    std::vector<Draw> log;
    Record(*pPulse, log);
    pPulse->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(Levels(log), (std::vector<int>{250, 234, 218, 202}));
    for (const Draw& d : log)
        EXPECT_NE(d.flags & 0x2, 0u);

    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        pPulse->Update();
        counts.push_back(pPulse->imageCount);
    }
    // The first of these updates still sees the last move.
    EXPECT_EQ(counts, (std::vector<int>{4, 3, 2, 1}));
    log.clear();
    pPulse->Render(m_pArea, m_mode.get(), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].flags & 0x2, 0u);
}

// Nothing is drawn when the newest image lies outside the view, even when
// older ones would be inside; the oldest outside does not matter.
TEST_F(LargeCellsTest, TheNewestImageDecidesWhetherAnyIsDrawn)
{
    struct Case {
        int32_t newestX;
        size_t draws;
    } cases[] = {{450, 0}, {390, 4}, {100, 4}};
    UseImageMode(32, {0, 0}, 400, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newestX);
        CSpellVisualCellPulse* pPulse = PlacePulse(4);
        ASSERT_NE(pPulse, nullptr);
        std::vector<Draw> log;
        Record(*pPulse, log);
        // Three steps of 100 to the right end at the newest image.
        pPulse->imageCount = 4;
        pPulse->m_pos = {c.newestX, 200};
        pPulse->lastX = c.newestX - 100;
        pPulse->lastY = 200;
        pPulse->Render(m_pArea, m_mode.get(), 0);
        EXPECT_EQ(log.size(), c.draws);
        pPulse->RemoveAndDelete();
    }
}

// With at most one image the visual draws exactly as the plain spell visual.
TEST_F(LargeCellsTest, OneImageDrawsAsThePlainVisual)
{
    UseImageMode(32, {0, 0}, 400, 400);
    const std::vector<DWORD> blank = ScreenPixels();
    CSpellVisualCellPulse* pPulse = PlacePulse(1);
    ASSERT_NE(pPulse, nullptr);
    UpdateMoving(*pPulse, 3, 10);
    EXPECT_EQ(pPulse->imageCount, 1);
    pPulse->Render(m_pArea, m_mode.get(), 0);
    const std::vector<DWORD> pulsed = ScreenPixels();
    EXPECT_NE(pulsed, blank);
    const POINT at = pPulse->m_pos;
    pPulse->RemoveAndDelete();

    UseImageMode(32, {0, 0}, 400, 400);
    auto* pPlain = new CSpellVisualCell(CResourceName("LCSMALL"), 0, 0, 0, 0, 0);
    ASSERT_TRUE(pPlain->PlaceInArea(m_pArea, at, 0, CGameObject::LIST_FRONT, CResourceName(), 3, 0, 1));
    for (int i = 0; i < 3; ++i)
        pPlain->Update();
    pPlain->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixels(), pulsed);
}

// The trail spaces its images by a quarter of the last step and ramps their
// levels by 16 from the newest; a trail of one image draws it at half
// strength.
TEST_F(LargeCellsTest, TheTrailRampsItsLevelsFromTheNewest)
{
    UseImageMode(32, {0, 0}, 400, 400);
    auto* pTrail = new CSpellVisualTrail(CResourceName("LCSMALL"), 4);
    EXPECT_EQ(pTrail->m_updateMask, 0);
    ASSERT_TRUE(pTrail->Launch(m_pArea, 100, 200, 300, 200, 0, CGameObject::LIST_FRONT));
    EXPECT_EQ(pTrail->m_facing, 12);
    // Launching leaves the start distance at 0, with which a flight arrives
    // at once; given one, the trail flies 10 pixels an update.
    pTrail->m_startDistanceSquared = 1;
    std::vector<int> counts;
    for (int i = 0; i < 5; ++i) {
        pTrail->Update();
        counts.push_back(pTrail->imageCount);
    }
    // Launching counts as standing still.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 4}));

    std::vector<Draw> log;
    Record(*pTrail, log);
    pTrail->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(Levels(log), (std::vector<int>{192, 176, 160, 144}));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].flags, 0x2u);
    EXPECT_EQ(log[3].flags, 0x40u);
    pTrail->RemoveAndDelete();

    auto* pSingle = new CSpellVisualTrail(CResourceName("LCSMALL"), 1);
    ASSERT_TRUE(pSingle->Launch(m_pArea, 100, 200, 300, 200, 0, CGameObject::LIST_FRONT));
    pSingle->imageCount = 3;    // never read with fewer than two images
    log.clear();
    Record(*pSingle, log);
    pSingle->Render(m_pArea, m_mode.get(), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, 128);
    EXPECT_EQ(log[0].flags, 0x40u);
    pSingle->RemoveAndDelete();
}
