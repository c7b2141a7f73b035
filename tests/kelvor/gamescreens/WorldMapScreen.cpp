// The world map screen: the layout's controls, opening, the areas'
// rectangles, the party token, scrolling and dragging, the pointer over the
// map, leaving, and drawing.
#include "kelvor/gamescreens/WorldMapRig.h"

#include "fixtures/CellAnimWriter.h"
#include "fixtures/LayoutWriter.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextArea.h"
#include "win32/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::kWorldMapChatPanel;
using fixtures::kWorldMapMainPanel;
using fixtures::LayoutPoint;
using fixtures::WorldMapWriter;

constexpr uint32_t kLabelRef = 7200;      // "ABCDEFGHIJ": 50 pixels in the label font
constexpr uint32_t kShortLabelRef = 7201; // "AB": 10 pixels
constexpr uint32_t kDoneRef = 28641;
constexpr int16_t kWaitAction = 63;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

class WorldMapScreenTest : public WorldMapRigTest {
protected:
    std::map<uint32_t, std::string> RigTexts() override
    {
        std::map<uint32_t, std::string> t = WorldMapRigTest::RigTexts();
        t[kLabelRef] = "ABCDEFGHIJ";
        t[kShortLabelRef] = "AB";
        t[kDoneRef] = "Done";
        return t;
    }
    // A map of a size with the areas given, installed and loaded.
    void InstallAreas(uint32_t w, uint32_t h, const std::vector<WorldMapWriter::Area>& areas,
                      const std::vector<WorldMapWriter::Link>& links = {})
    {
        WorldMapWriter writer;
        WorldMapWriter::Map& map = writer.AddMap();
        map = fixtures::WorldMapLayoutMap(w, h);
        map.areas = areas;
        map.links = links;
        ASSERT_NO_FATAL_FAILURE(InstallWorldMap(writer));
    }
    CVtxScreenWorldMap& Map() { return *m_wmap; }
    POINT Scroll() const { return POINT{m_wmap->m_scrollX.load(), m_wmap->m_scrollY.load()}; }
    void SetScroll(LONG x, LONG y) { m_wmap->SetScrollPosition(POINT{x, y}); }
    CEngineScreen* Current() { return m_app->GetCurrentScreen(); }
    uint8_t Pointer() { return m_game->areaPointer; }
};

// ---- The layout -------------------------------------------------------------------------

// Both panels hold Done, the two arrows and the view as the screen's own
// classes; panel 1 adds the chat lines, their scroll bar and the chat
// entry, and is never shown.
TEST_F(WorldMapScreenTest, TheLayoutBuildsTheScreensControlsAndHidesTheChatPanel)
{
    for (uint32_t panel : {kWorldMapMainPanel, kWorldMapChatPanel}) {
        SCOPED_TRACE(panel);
        EXPECT_NE(Control<CUIControlButtonWorldMapDone>(panel, 0), nullptr);
        EXPECT_NE(Control<CUIControlButtonWorldMapScroll>(panel, 1), nullptr);
        EXPECT_NE(Control<CUIControlButtonWorldMapScroll>(panel, 2), nullptr);
        EXPECT_NE(Control<CUIControlButtonWorldMapView>(panel, 4), nullptr);
    }
    EXPECT_NE(Control<CUIControlTextArea>(kWorldMapChatPanel, 5), nullptr);
    EXPECT_NE(Control<CUIControlScroller>(kWorldMapChatPanel, 6), nullptr);
    EXPECT_NE(Control<CUIControlEditMultiPlayerChat>(kWorldMapChatPanel, 7), nullptr);
    EXPECT_FALSE(Panel(kWorldMapChatPanel)->m_bEnabled);

    // The keys are the common ones, then PgDn and PgUp, neither repeating.
    ASSERT_EQ(Map().GetKeyMapCount(), 92);
    EXPECT_EQ(Map().GetKeyMap()[90].m_virtualKey, VK_NEXT);
    EXPECT_EQ(Map().GetKeyMap()[91].m_virtualKey, VK_PRIOR);
    EXPECT_EQ(Map().GetKeyMap()[91].m_repeatDelay, 255);

    auto* pDone = Control<CUIControlButtonWorldMapDone>(kWorldMapMainPanel, 0);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(pDone->GetText())), "Done");
    EXPECT_EQ(pDone->m_font.m_rgbFirst, RGB(255, 255, 255));
    EXPECT_EQ(pDone->m_font.m_rgbSecond, RGB(40, 40, 140));
}

// Every id the factory's table does not list for "GUIWMAP" stops the load.
TEST_F(WorldMapScreenTest, AControlIdTheTableDoesNotListStopsTheLoad)
{
    struct Case {
        uint32_t panel;
        uint32_t id;
    };
    const Case cases[] = {{0, 3}, {0, 5}, {0, 7}, {1, 3}, {1, 8}, {1, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.panel) + "/" + std::to_string(c.id));
        m_dir.WriteFile("override/GUIWMAP.chu", fixtures::WorldMapLayoutBytes(c.panel, c.id));
        IndexFolder(".\\override\\");
        CVtxScreenWorldMap screen;
        EXPECT_EXIT(screen.m_manager.fInit(&screen, CResourceName("GUIWMAP")), ::testing::ExitedWithCode(3), "");
    }
}

// The arrows scroll by 20 pixels a repeat; a repeat button of another id
// is a fault.
TEST_F(WorldMapScreenTest, TheArrowsScrollAndAnArrowOfAnotherIdStops)
{
    Open(1);
    SetScroll(100, 100);
    Control<CUIControlButtonWorldMapScroll>(kWorldMapMainPanel, 1)->OnHeld();
    EXPECT_EQ(Scroll().y, 80);
    Control<CUIControlButtonWorldMapScroll>(kWorldMapMainPanel, 2)->OnHeld();
    Control<CUIControlButtonWorldMapScroll>(kWorldMapMainPanel, 2)->OnHeld();
    EXPECT_EQ(Scroll().y, 120);

    fixtures::PushButtonRecord record(9, 0, 0, 20, 20);
    record.animation = fixtures::kWorldMapArrowCells;
    const std::string bytes = record.Bytes();
    CUIControlButtonWorldMapScroll stray(Panel(kWorldMapMainPanel), reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EXIT(stray.OnHeld(), ::testing::ExitedWithCode(3), "");
}

// ---- The areas --------------------------------------------------------------------------

// The icon frame lies around the position; a name widens the rectangle to
// the label plus a pixel on each side (never narrower than the icon) and
// adds the baseline and 11 pixels below.
TEST_F(WorldMapScreenTest, AnAreasRectangleIsItsIconGrownForItsName)
{
    ASSERT_NO_FATAL_FAILURE(InstallAreas(1600, 1200,
                                         {MakeArea("AR0100", 0x5, 0, 100, 200),
                                          MakeArea("AR0200", 0x5, 1, 100, 200, kLabelRef),
                                          MakeArea("AR0300", 0x5, 2, 100, 200, kShortLabelRef)}));
    Open(1);
    const RECT expected[] = {{84, 188, 116, 212}, {74, 188, 126, 233}, {83, 188, 117, 233}};
    ASSERT_EQ(Map().m_areaRects.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SameRect(Map().m_areaRects[i], expected[i])) << i << ": " << Show(Map().m_areaRects[i]);
}

// The first rectangle under a point wins, whatever its flags: an area that
// is not shown hides the later ones there; areas that are shown but not
// reachable, or not shown, cannot be pressed.
TEST_F(WorldMapScreenTest, TheFirstRectangleUnderAPointHidesTheLaterOnes)
{
    ASSERT_NO_FATAL_FAILURE(InstallAreas(1600, 1200,
                                         {MakeArea("AR0100", 0x5, 0, 200, 200), MakeArea("AR0200", 0x0, 1, 500, 300),
                                          MakeArea("AR0300", 0x5, 2, 510, 300), MakeArea("AR0400", 0x1, 3, 800, 300)}));
    Open(1);
    SetScroll(0, 0);
    EXPECT_EQ(Map().GetAreaAt(POINT{505, 300}), 1);   // both 1 and 2 hold it
    EXPECT_EQ(Map().GetAreaAt(POINT{520, 300}), 2);
    EXPECT_EQ(Map().GetAreaAt(POINT{10, 10}), -1);
    SetScroll(100, 50);
    EXPECT_EQ(Map().GetAreaAt(POINT{420, 250}), 2);

    SetScroll(0, 0);
    for (const LayoutPoint& at : {MapPoint(505, 300), MapPoint(800, 300)}) {
        Press(at);
        EXPECT_EQ(Map().m_pressedArea.load(), -1);
        Release(at);
    }
    Press(MapPoint(520, 300));
    EXPECT_EQ(Map().m_pressedArea.load(), 2);
    EXPECT_EQ(Map().m_overPressed.load(), 1);
    Release(MapPoint(10, 10));
    EXPECT_EQ(Map().m_pressedArea.load(), -1);
}

// ---- The party token --------------------------------------------------------------------

TEST_F(WorldMapScreenTest, TheTokenStandsAtTheAreaOrHalfwayAlongTheLink)
{
    struct Case {
        const char* what;
        std::string area;
        int32_t link;
        bool withFallback;
        POINT expected;
    };
    const Case cases[] = {
        {"at an area: the top middle of its rectangle", "AR0100", -1, true, {100, 48}},
        {"on the link from 0 to 1", "AR0100", 0, true, {200, 50}},
        {"on the link from 1 to 0", "AR0200", 1, true, {200, 50}},
        {"not on the map: the fallback's rectangle", "AR9999", -1, true, {500, 588}},
        {"no area name: the fallback's rectangle", "", -1, true, {500, 588}},
        {"no fallback either", "AR9999", -1, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WorldMapWriter::Area> areas = {MakeArea("AR0100", 0x5, 0, 100, 60),
                                                   MakeArea("AR0200", 0x5, 1, 301, 41)};
        areas[0].groupCount[0] = 1;
        areas[1].groupFirst[0] = 1;
        areas[1].groupCount[0] = 1;
        if (c.withFallback)
            areas.push_back(MakeArea("AR0202", 0x5, 2, 500, 600));
        ASSERT_NO_FATAL_FAILURE(InstallAreas(1600, 1200, areas, {{1, 2, 0x1}, {0, 2, 0x1}}));
        SetPosition(c.area, c.link);
        Open(1);
        const POINT t = Map().GetPartyTokenPosition();
        EXPECT_EQ(t.x, c.expected.x);
        EXPECT_EQ(t.y, c.expected.y);
    }
}

// Opening centres the view on the token as far as the map allows.
TEST_F(WorldMapScreenTest, OpeningCentresTheViewOnTheToken)
{
    SetPosition("AR0200", -1);   // icon at (700, 500), named: the token at (700, 488)
    Open(1);
    EXPECT_EQ(Scroll().x, 700 - 480);
    EXPECT_EQ(Scroll().y, 488 - 320);
    SetPosition("AR0100", -1);   // near the top-left corner
    Open(1);
    EXPECT_EQ(Scroll().x, 0);
    EXPECT_EQ(Scroll().y, 0);
    EXPECT_TRUE(Panel(kWorldMapMainPanel)->m_bEnabled);
}

// ---- Scrolling --------------------------------------------------------------------------

// Keys scroll by a page less a pixel or by 20; the map's edges hold the
// scroll, and a map narrower than the view never scrolls across.
TEST_F(WorldMapScreenTest, KeysScrollWithinTheMap)
{
    ASSERT_NO_FATAL_FAILURE(InstallAreas(640, 1500, {MakeArea("AR0100", 0x5, 0, 300, 30)}));
    Open(1);
    ASSERT_EQ(Scroll().x, 0);
    ASSERT_EQ(Scroll().y, 0);
    struct Step {
        BYTE key;
        POINT expected;
    };
    const Step steps[] = {
        {VK_NEXT, {0, 639}},  {VK_NEXT, {0, 860}},  {VK_NEXT, {0, 860}},  {VK_PRIOR, {0, 221}},
        {VK_UP, {0, 201}},    {VK_DOWN, {0, 221}},  {VK_RIGHT, {0, 221}}, {VK_END, {0, 221}},
        {VK_LEFT, {0, 221}},  {VK_HOME, {0, 221}},  {VK_PRIOR, {0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.key));
        PressKey(s.key);
        EXPECT_EQ(Scroll().x, s.expected.x);
        EXPECT_EQ(Scroll().y, s.expected.y);
    }
    // A wide map scrolls across by the same rules.
    ASSERT_NO_FATAL_FAILURE(InstallAreas(2000, 500, {MakeArea("AR0100", 0x5, 0, 30, 30)}));
    Open(1);
    PressKeys({VK_END, VK_RIGHT, VK_DOWN});
    EXPECT_EQ(Scroll().x, 959 + 20);
    EXPECT_EQ(Scroll().y, 0);
    PressKeys({VK_END, VK_END});
    EXPECT_EQ(Scroll().x, 2000 - 960);
}

// A drag starts beyond 5 pixels across or 4 up or down and lasts until the
// release, also back at the press point; the keys do not scroll meanwhile.
TEST_F(WorldMapScreenTest, ADragStartsBeyondTheSlackAndLastsUntilTheRelease)
{
    struct Case {
        POINT move;
        bool drags;
    };
    const Case cases[] = {{{5, 4}, false}, {{-5, -4}, false}, {{6, 0}, true},
                          {{-6, 0}, true}, {{0, 5}, true},    {{0, -5}, true}};
    Open(1);
    const LayoutPoint press = MapPoint(600, 500);   // open ground
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.move.x) + "," + std::to_string(c.move.y));
        SetScroll(200, 200);
        Press(press);
        MoveTo({press.x + c.move.x, press.y + c.move.y});
        EXPECT_EQ(Map().m_dragging.load(), c.drags ? 1 : 0);
        EXPECT_EQ(Scroll().x, c.drags ? 200 - c.move.x : 200);
        EXPECT_EQ(Scroll().y, c.drags ? 200 - c.move.y : 200);
        PressKey(VK_DOWN);
        EXPECT_EQ(Scroll().y, c.drags ? 200 - c.move.y : 220);
        MoveTo(press);
        EXPECT_EQ(Map().m_dragging.load(), c.drags ? 1 : 0);
        Release(press);
        EXPECT_EQ(Map().m_dragging.load(), 0);
        EXPECT_EQ(Map().m_buttonDown.load(), 0);
    }
}

// A press on a choosable area never drags the map; releasing it over
// another area or off the view travels nowhere.
TEST_F(WorldMapScreenTest, APressedAreaNeverDragsAndAReleaseElsewhereTravelsNowhere)
{
    Open(1);
    SetScroll(100, 100);
    const LayoutPoint onMill = MapPoint(700, 500);
    for (const LayoutPoint& away : {MapPoint(300, 300), LayoutPoint{5, 5}, MapPoint(900, 900)}) {
        Press(onMill);
        ASSERT_EQ(Map().m_pressedArea.load(), 1);
        MoveTo(away);
        Tick();
        EXPECT_EQ(Map().m_dragging.load(), 0);
        EXPECT_EQ(Scroll().x, 100);
        EXPECT_EQ(Scroll().y, 100);
        Release(away);
        EXPECT_EQ(Map().m_pressedArea.load(), -1);
        EXPECT_EQ(Current(), m_wmap);
        EXPECT_EQ(m_game->GetWorldMapPosition().m_currentArea, CResourceName("AR0100"));
    }
}

// ---- The pointer ------------------------------------------------------------------------

// Viewing: the pointer over the map is always shape 44. Choosing: the
// arrow over a choosable area (or while one is pressed), shape 44 over the
// rest of the map; shape 44 also off the view while dragging.
TEST_F(WorldMapScreenTest, ThePointerShowsWhereAnAreaCanBeChosen)
{
    struct Case {
        int32_t mode;
        LayoutPoint at;
        uint8_t shape;
        int32_t hovered;
    };
    Open(1);
    const Case cases[] = {
        {0, MapPoint(700, 500), 44, -1}, {0, MapPoint(600, 600), 44, -1}, {0, {5, 5}, 0, -1},
        {1, MapPoint(700, 500), 0, 1},   {1, MapPoint(600, 600), 44, -1}, {1, {5, 5}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        Open(c.mode);
        SetScroll(0, 0);
        SetPointer(c.at);
        Tick();
        EXPECT_EQ(Pointer(), c.shape);
        EXPECT_EQ(Map().m_hoveredArea.load(), c.hovered);
    }
    // An area that is shown but not reachable is no choice: a click on it
    // leaves the map open.
    Open(1);
    ChooseArea(2);
    EXPECT_EQ(Current(), m_wmap);
    EXPECT_EQ(Map().m_pressedArea.load(), -1);
    SetScroll(600, 400);
    SetPointer(MapPoint(1100, 800));
    Tick();
    EXPECT_EQ(Pointer(), 44);
    EXPECT_EQ(Map().m_hoveredArea.load(), -1);

    // A drag that leaves the view keeps shape 44.
    Open(1);
    SetScroll(200, 200);
    Press(MapPoint(600, 600));
    MoveTo(MapPoint(650, 600));
    MoveTo({5, 5});
    Tick();
    EXPECT_EQ(Pointer(), 44);
    Release({5, 5});
    Tick();
    EXPECT_EQ(Pointer(), 0);
}

// ---- Leaving ----------------------------------------------------------------------------

// Viewing, Esc, Enter and Done return to the area map; choosing, to the
// world screen with the visible area's members selected and stopped.
TEST_F(WorldMapScreenTest, LeavingReturnsToTheScreenTheModeCameFrom)
{
    const int32_t member = AddMember();
    ASSERT_NE(member, -1);
    struct Case {
        int32_t mode;
        const char* how;
    };
    const Case cases[] = {{0, "Esc"}, {0, "Enter"}, {0, "Done"}, {1, "Esc"}, {1, "Enter"}, {1, "Done"}, {1, "D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.how);
        m_game->UnselectAll();
        Creature(member)->AddAction(CScriptAction(kWaitAction, CAIObjectType(), 0, 0, 0));
        ASSERT_FALSE(Creature(member)->m_actionQueue.IsEmpty());
        Open(c.mode);
        SetPointer(MapPoint(700, 500));
        Tick();
        const std::string how = c.how;
        if (how == "Esc")
            PressKey(VK_ESCAPE);
        else if (how == "Enter")
            PressKey(VK_RETURN);
        else if (how == "D")
            PressKey('D');
        else
            Click(fixtures::kWorldMapDone);
        EXPECT_EQ(Current(), c.mode == 0 ? static_cast<CEngineScreen*>(m_mapScreen)
                                         : static_cast<CEngineScreen*>(m_world));
        EXPECT_TRUE(Map().m_areaRects.empty());
        EXPECT_FALSE(Panel(kWorldMapMainPanel)->m_bEnabled);
        EXPECT_EQ(Map().m_mayChoose.load(), 0);
        EXPECT_EQ(m_game->GetSelectionGroup()->GetCount(), 1);
        EXPECT_TRUE(Creature(member)->m_actionQueue.IsEmpty());
        // Leaving resets the pointer and the hover.
        EXPECT_EQ(Pointer(), 4);
        EXPECT_EQ(Map().m_hoveredArea.load(), -1);
    }
}

// While a client waits for the host the choice is closed: Esc, Enter and
// Done do nothing and no area highlights. "D" still drops the tick's
// other keys.
TEST_F(WorldMapScreenTest, WhileTheHostIsAwaitedNothingLeavesAndDDropsTheRest)
{
    Open(1);
    SetScroll(0, 0);
    Map().m_requestPending = 1;
    PressKeys({VK_ESCAPE, VK_RETURN, VK_DOWN});
    EXPECT_EQ(Current(), m_wmap);
    EXPECT_EQ(Scroll().y, 20);
    Click(fixtures::kWorldMapDone);
    EXPECT_EQ(Current(), m_wmap);
    PressKeys({'D', VK_DOWN});
    EXPECT_EQ(Current(), m_wmap);
    EXPECT_EQ(Scroll().y, 20);

    SetPointer(MapPoint(700, 500));
    Tick();
    EXPECT_EQ(Map().m_hoveredArea.load(), -1);
    EXPECT_EQ(Pointer(), 44);
    Press(MapPoint(700, 500));
    EXPECT_EQ(Map().m_pressedArea.load(), -1);
    Release(MapPoint(700, 500));

    // Once the choice is open again, D leaves at once.
    Map().m_requestPending = 0;
    PressKeys({'D', VK_DOWN});
    EXPECT_EQ(Current(), m_world);
}

// ---- Drawing ----------------------------------------------------------------------------

class WorldMapDrawTest : public WorldMapScreenTest {
protected:
    void SetUp() override
    {
        WorldMapScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(AttachDisplay(*m_wmap));
    }
    // The screen pixel of a map pixel at the current scroll position.
    DWORD MapPixel(int32_t x, int32_t y)
    {
        const LayoutPoint p = MapPoint(x, y);
        return Pixel(p.x, p.y);
    }
    DWORD Background(int32_t x, int32_t y) { return Rgb(fixtures::WorldMapBackgroundColour(uint32_t(x / 64 + (y / 64) * 25))); }
};

// The map, the shown areas' icons and names and the token are drawn; an
// area that is not shown is not.
TEST_F(WorldMapDrawTest, TheMapShowsTheShownAreasTheirNamesAndTheToken)
{
    ASSERT_NO_FATAL_FAILURE(InstallAreas(1600, 1200,
                                         {MakeArea("AR0100", 0x5, 0, 300, 300, kLabelRef),
                                          MakeArea("AR0200", 0x0, 1, 500, 300), MakeArea("AR0300", 0x1, 2, 700, 300)}));
    ClearBack(0x000000);
    Open(1);
    RenderFrame();
    EXPECT_EQ(MapPixel(300, 300), Rgb(fixtures::WorldMapIconColour(0)));
    EXPECT_EQ(MapPixel(700, 300), Rgb(fixtures::WorldMapIconColour(2)));
    EXPECT_EQ(MapPixel(500, 300), Background(500, 300));
    EXPECT_EQ(MapPixel(600, 600), Background(600, 600));
    // The name is centred under the icon, its baseline 11 pixels below the
    // icon: "ABCDEFGHIJ" from x 275 on rows 313 to 322, each glyph inked
    // from its second row and column.
    EXPECT_EQ(MapPixel(277, 318), Rgb(0x000000));
    EXPECT_EQ(MapPixel(275, 318), Background(275, 318));
    // The token's frame starts at the top middle of the area's rectangle.
    EXPECT_EQ(MapPixel(300 + 2, 288 + 2), Rgb(fixtures::kWorldMapTokenColour));
}

// A picture the resource manager does not know leaves its holder empty:
// the rest is drawn without it.
TEST_F(WorldMapDrawTest, AnUnknownPictureIsLeftOut)
{
    WorldMapWriter writer = DefaultMap();
    writer.maps[0].icons = "NOICONS";
    ASSERT_NO_FATAL_FAILURE(InstallWorldMap(writer));
    ClearBack(0x000000);
    Open(1);
    EXPECT_EQ(Map().m_iconImage.GetResourceObject(), nullptr);
    RenderFrame();
    EXPECT_EQ(MapPixel(700, 500), Background(700, 500));
    // With no icon frame the rectangle is the name's alone, and the token
    // stands on it.
    const POINT t = Map().GetPartyTokenPosition();
    EXPECT_EQ(MapPixel(t.x + 2, t.y + 2), Rgb(fixtures::kWorldMapTokenColour));
}

// Icons that are there but cannot be drawn (a frame whose pixels lie past
// the end of the file) are a fault, not a gap.
TEST_F(WorldMapDrawTest, AnIconThatCannotBeDrawnStops)
{
    fixtures::CellAnimWriter broken;
    const int frame = broken.AddFrameEntryRaw(32, 24, 16, 12, 0x80000000u | 0x7FFFFF00u);
    broken.AddCycle({uint16_t(frame)});
    m_dir.WriteFile("override/BADICONS.BAM", broken.Bytes());
    WorldMapWriter writer = DefaultMap();
    writer.maps[0].icons = "BADICONS";
    ASSERT_NO_FATAL_FAILURE(InstallWorldMap(writer));
    Open(1);
    ASSERT_NE(Map().m_iconImage.GetResourceObject(), nullptr);
    EXPECT_EXIT(RenderFrame(), ::testing::ExitedWithCode(3), "VtxScreenWorldMap");
}

// After the map closed nothing is drawn until it opens again.
TEST_F(WorldMapDrawTest, AClosedMapDrawsNothing)
{
    Open(1);
    Map().EndTravel(TRUE);
    ClearBack(0x102030);
    Panel(kWorldMapMainPanel)->SetEnabled(TRUE);
    m_wmap->m_manager.InvalidateAll();
    RenderFrame();
    EXPECT_EQ(MapPixel(700, 500), Rgb(0x102030));
}

// Hovering redraws the area under the pointer: the part of the view its
// rectangle covers is marked in the panel.
TEST_F(WorldMapDrawTest, AHoveredAreaIsMarkedForRedrawing)
{
    Open(1);
    SetScroll(100, 100);
    RenderFrame();
    RenderFrame();
    CUILayoutPanel* pPanel = Panel(kWorldMapMainPanel);
    ASSERT_EQ(pPanel->m_nRedrawCountdown.load(), 0);
    SetPointer(MapPoint(700, 500));
    Tick();
    EXPECT_GT(pPanel->m_nRedrawCountdown.load(), 0);
    const RECT r = Map().m_areaRects[1];
    const fixtures::LayoutRect view = ViewRect();
    const RECT expected{view.x + r.left - 100, view.y + r.top - 100, view.x + r.right - 100 - 1,
                        view.y + r.bottom - 100 - 1};
    EXPECT_TRUE(SameRect(pPanel->m_rDirty, expected)) << Show(pPanel->m_rDirty);

    // An area scrolled out of the view marks nothing.
    RenderFrame();
    RenderFrame();
    SetScroll(1000, 560);
    RenderFrame();
    RenderFrame();
    Map().InvalidateArea(0);
    EXPECT_EQ(pPanel->m_nRedrawCountdown.load(), 0);
}

// The hover pulse runs 3, 2, 1, 0, 0, 1, 2, 3 thirds of the way to white in
// steps of two ticks; white stays white, so the icons keep their palette.
TEST_F(WorldMapScreenTest, TheHoverPulseRunsEverySixteenTicks)
{
    const int expected[16] = {255, 255, 170, 170, 85, 85, 0, 0, 0, 0, 85, 85, 170, 170, 255, 255};
    for (DWORD tick = 0; tick < 32; ++tick) {
        m_app->m_tickCount.store(tick);
        const COLORREF c = Map().GetHoverColor(RGB(0, 30, 255));
        EXPECT_EQ(int(GetRValue(c)), expected[tick % 16]) << tick;
        EXPECT_EQ(int(GetBValue(c)), 255) << tick;
    }
    m_app->m_tickCount.store(0);
    EXPECT_EQ(Map().GetHoverColor(RGB(255, 255, 255)), RGB(255, 255, 255));
    EXPECT_EQ(Map().GetPressedColor(RGB(10, 20, 30)), RGB(255, 255, 255));

    Open(1);
    Map().SetIconTint(RGB(255, 255, 255));
    EXPECT_FALSE(Map().m_iconImage.m_customPalette);
    Map().SetIconTint(RGB(0, 0, 255));
    EXPECT_TRUE(Map().m_iconImage.m_customPalette);
    EXPECT_EQ(Map().m_iconTint[255][CColorPalette::EntryRed], 252);
    EXPECT_EQ(Map().m_iconTint[255][CColorPalette::EntryBlue], 255);
    EXPECT_EQ(Map().m_iconTint[1][CColorPalette::EntryRed], 0);
    EXPECT_EQ(Map().m_iconTint[0][CColorPalette::EntryBlue], 0);
}

} // namespace
