// The map picture: binding, clicks and drags that move the world screen's
// view, the markers, and the drawing of fog, dots and the view frame.
#include "kelvor/gamescreens/MapRig.h"

#include "creature/ObjCreature.h"
#include "video/DkVideo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fixtures;

class MapViewTest : public MapRigTest {
protected:
    // The view's size in area pixels, and the largest view position the
    // picture moves it to.
    static constexpr int32_t kViewW = 1280;
    static constexpr int32_t kViewH = 727;
    static constexpr int32_t kMaxX = 2560 - kViewW - 1;
    static constexpr int32_t kMaxY = 1440 - kViewH - 1;

    void OpenSettled(POINT view = {0, 0})
    {
        m_area->viewport.SetViewPosition(view.x, view.y, TRUE);
        Open();
        Settle();
    }
    static int32_t ToArea(int32_t mapValue) { return mapValue * 32 / 3; }
};

TEST_F(MapViewTest, BindingRecordsTheMembersInTheAreaAndTheView)
{
    AddMember();
    AddMember();
    AddMember();
    PlaceInOtherArea(1);
    m_area->viewport.SetViewPosition(300, 200, TRUE);
    Open();
    CUIControlButtonMapView* pView = View();
    ASSERT_EQ(pView->m_nMarkers, 2);
    EXPECT_EQ(pView->m_markers[0].id, MemberId(0));
    EXPECT_EQ(pView->m_markers[0].x, 600);
    EXPECT_EQ(pView->m_markers[0].y, 480);
    EXPECT_EQ(pView->m_markers[1].id, MemberId(2));
    const RECT view = pView->GetViewRect();
    EXPECT_EQ(view.left, 300);
    EXPECT_EQ(view.top, 200);
    EXPECT_EQ(view.right, 300 + kViewW);
    EXPECT_EQ(view.bottom, 200 + kViewH);
    // The whole picture is drawn in the next two frames.
    EXPECT_EQ(pView->m_nRedrawCountdown.load(), 2);
    EXPECT_EQ(pView->m_rDirty.right, kMapW + 1);
    EXPECT_EQ(pView->m_rDirty.bottom, kMapH + 1);
}

TEST_F(MapViewTest, AViewReachingTheAreasEdgeIsPulledBackOnePixel)
{
    AddMember();
    m_area->viewport.SetViewPosition(2560 - kViewW, 1440 - kViewH, TRUE);
    Open();
    const RECT view = View()->GetViewRect();
    EXPECT_EQ(view.left, kMaxX);
    EXPECT_EQ(view.top, kMaxY);
    EXPECT_EQ(view.right, 2560 - 1);
    EXPECT_EQ(view.bottom, 1440 - 1);
}

// A click centres the view on the clicked point, within the area.
TEST_F(MapViewTest, AClickCentresTheView)
{
    struct Case {
        const char* what;
        int32_t mx, my;
        POINT view;
    };
    const Case cases[] = {
        {"inside", 120, 60, {ToArea(120) - kViewW / 2, ToArea(60) - kViewH / 2}},
        {"in the margin left of and above the picture", -10, -20, {0, 0}},
        {"below the picture: limited to its height", 120, 200, {ToArea(120) - kViewW / 2, kMaxY}},
        {"at the far corner", 239, 134, {kMaxX, kMaxY}},
    };
    AddMember();
    for (const Case& c : cases) {
        OpenSettled();
        ClickAt(MapPoint(c.mx, c.my));
        EXPECT_EQ(ViewPosition().x, c.view.x) << c.what;
        EXPECT_EQ(ViewPosition().y, c.view.y) << c.what;
        const RECT view = View()->GetViewRect();
        EXPECT_EQ(view.left, c.view.x) << c.what;
        EXPECT_EQ(view.bottom, c.view.y + kViewH) << c.what;
        Close();
    }
}

// While the picture is still being redrawn a click only records its target;
// a later drag applies it, a lone click never does.
TEST_F(MapViewTest, AClickRightAfterAChangeOnlyRecordsItsTarget)
{
    AddMember();
    Open();
    ClickAt(MapPoint(120, 60));
    EXPECT_EQ(ViewPosition().x, 0);
    EXPECT_EQ(ViewPosition().y, 0);
    EXPECT_EQ(View()->m_ptPending.x, ToArea(120) - kViewW / 2);
    Settle();
    Tick();
    EXPECT_EQ(ViewPosition().x, 0);
}

TEST_F(MapViewTest, APressAndReleaseInTheViewCentresOnTheReleasedPoint)
{
    AddMember();
    OpenSettled({960, 480});
    ClickAt(MapPoint(150, 80));
    EXPECT_TRUE(View()->m_bDragging == 0);
    // Centred (the grab offset would have left y at 480).
    EXPECT_EQ(ViewPosition().x, ToArea(150) - kViewW / 2);
    EXPECT_EQ(ViewPosition().y, ToArea(80) - kViewH / 2);
}

// A drag keeps the grabbed point under the pointer; while the picture is
// being redrawn only the latest position is kept, and the tick applies it
// once the redraw is done.
TEST_F(MapViewTest, ADragWaitsForTheRedrawAndKeepsTheLatestPosition)
{
    AddMember();
    OpenSettled();
    const LayoutPoint press = MapPoint(30, 30);
    m_map->OnLButtonDown(press.x, press.y);
    ASSERT_EQ(View()->m_bDragging, 1);
    const int32_t grabX = ToArea(30), grabY = ToArea(30);
    const LayoutPoint first = MapPoint(60, 40);
    MoveTo(first);
    EXPECT_EQ(ViewPosition().x, ToArea(60) - grabX);
    EXPECT_EQ(ViewPosition().y, ToArea(40) - grabY);
    MoveTo(MapPoint(70, 50));
    MoveTo(MapPoint(80, 50));
    Tick();
    EXPECT_EQ(ViewPosition().x, ToArea(60) - grabX) << "applied before the redraw";
    Settle();
    Tick();
    EXPECT_EQ(ViewPosition().x, ToArea(80) - grabX);
    EXPECT_EQ(ViewPosition().y, ToArea(50) - grabY);
    // The release ends the drag where the pointer is.
    Settle();
    const LayoutPoint release = MapPoint(90, 50);
    m_map->OnLButtonUp(release.x, release.y);
    EXPECT_EQ(ViewPosition().x, ToArea(90) - grabX);
    EXPECT_EQ(View()->m_bDragging, 0);
    EXPECT_EQ(View()->m_bMoved, 0);
}

class MapViewDrawTest : public MapViewTest, public ::testing::WithParamInterface<int> {
protected:
    // The screen pixel of a map pixel.
    DWORD MapPixel(int32_t mx, int32_t my)
    {
        const LayoutPoint pt = MapPoint(mx, my);
        return Pixel(pt.x, pt.y);
    }
    void TearDown() override
    {
        m_app->m_display.m_currentBitDepth = m_savedDepth;
        MapViewTest::TearDown();
    }
    // The display's depth follows the back buffer's, which the drawing asks.
    void Draw()
    {
        AttachDisplay(*m_map, true, GetParam());
        m_savedDepth = m_app->m_display.m_currentBitDepth;
        m_app->m_display.m_currentBitDepth = static_cast<uint16_t>(GetParam());
        ClearBack(0xFFFFFF);
        Open();
        RenderFrame();
    }
    uint16_t m_savedDepth = 16;
};

TEST_P(MapViewDrawTest, ThePictureShowsFogDotsAndTheViewFrame)
{
    AddMember();
    Member dead;
    dead.stateFlags = 0x800;
    AddMember(dead);
    ExploreAll();
    // An unexplored cell; an explored one whose four neighbours are not;
    // one whose upper and right neighbours are not.
    auto unexplore = [this](int32_t c, int32_t r) { *m_area->visibility.CellAt(c, r) &= uint8_t(~CVisibility::ExploredBit); };
    unexplore(10, 10);
    for (const POINT n : {POINT{50, 9}, POINT{51, 10}, POINT{50, 11}, POINT{49, 10}})
        unexplore(n.x, n.y);
    unexplore(70, 19);
    unexplore(71, 20);
    m_area->viewport.SetViewPosition(320, 320, TRUE);
    Draw();

    const DWORD map = Rgb(kMapColour);
    const DWORD black = Rgb(0);
    EXPECT_EQ(MapPixel(200, 100), map);
    EXPECT_EQ(MapPixel(31, 31), black) << "unexplored cell";
    EXPECT_EQ(MapPixel(151, 31), map) << "explored cell amid unexplored ones";
    EXPECT_EQ(MapPixel(148, 31), black) << "its unexplored neighbour";
    // Cell (70, 20): the triangle toward its upper right is black.
    EXPECT_EQ(MapPixel(212, 60), black);
    EXPECT_EQ(MapPixel(210, 62), map);
    // The view frame: (30, 30) to (150, 98) in map pixels, green.
    const DWORD green = Rgb(0x00FF00);
    EXPECT_EQ(MapPixel(90, 30), green);
    EXPECT_EQ(MapPixel(30, 60), green);
    EXPECT_EQ(MapPixel(150, 60), green);
    EXPECT_EQ(MapPixel(90, 98), green);
    // The living member's 3 x 2 dot at (600, 480) x 3 / 32; the dead
    // member (at 640, 480) has none.
    const DWORD dot = MapPixel(56, 45);
    EXPECT_NE(dot, map);
    EXPECT_EQ(MapPixel(58, 46), dot);
    EXPECT_EQ(MapPixel(59, 45), map);
    EXPECT_EQ(MapPixel(61, 45), map);
    // Outside the picture nothing is drawn.
    const LayoutPoint beside = MapPoint(-5, 10);
    EXPECT_EQ(Pixel(beside.x, beside.y), Rgb(0xFFFFFF));
}

// Two frames after each change, nothing until the next one.
TEST_P(MapViewDrawTest, ThePictureIsDrawnTwiceAfterAChange)
{
    AddMember();
    ExploreAll();
    Draw();
    RenderFrame();
    EXPECT_EQ(View()->m_nRedrawCountdown.load(), 0);
    ClearBack(0xFFFFFF);
    RenderFrame();
    EXPECT_EQ(MapPixel(200, 100), Rgb(0xFFFFFF));
    View()->MoveView(POINT{100, 100});
    RenderFrame();
    EXPECT_EQ(MapPixel(200, 100), Rgb(kMapColour));
}

INSTANTIATE_TEST_SUITE_P(Depths, MapViewDrawTest, ::testing::Values(16, 32));

} // namespace
