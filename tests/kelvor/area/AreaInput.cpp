// The mouse over the visible area: ground clicks, drags against the click
// threshold, Alt clicks through objects, and the edge scroll of pointer
// movement.
#include "ui/VtxCursor.h"

#include "message/CMessage.h"

#include "dravek/TestDisplayMode.h"

#include <cstring>
#include <vector>

#include "AreaGameTest.h"

namespace {

// An object that counts the clicks it receives.
class ClickProbe : public CGameObject {
public:
    void OnClicked(const POINT&) override { ++clicks; }
    void OnClickedThrough(const POINT&) override { ++clicksThrough; }
    int clicks = 0;
    int clicksThrough = 0;
};

class AreaInput : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_app->m_pVtxCursor = new CVtxCursor;
        m_area->viewport.viewRect = {0, 0, 1280, 727};
        m_area->viewport.worldWidth = 2560;
        m_area->viewport.worldHeight = 2048;
        m_area->visibility.width = 80;
        m_area->visibility.height = 64;
        m_area->visibility.cells = new uint8_t[80 * 64]();
        // Everything but the right half of the top row is explored.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 80; ++x)
                if (y != 0 || x < 40)
                    *m_area->visibility.CellAt(x, y) |= CVisibility::ExploredBit;
    }
    void Click(POINT down, POINT up)
    {
        m_area->OnLButtonDown(down);
        m_area->OnMouseMove(up);
        m_area->OnLButtonUp(up);
    }
    CVtxCursor& Cursor() { return *m_app->m_pVtxCursor; }
    CSelectionGroup& Group() { return Game().selectionGroup; }
};

TEST_F(AreaInput, TheSamePointTwiceWithAnUnchangedGroupIsIgnored)
{
    Group().AddMember(Creature(MakeCreature()));
    Click({100, 100}, {100, 100});
    EXPECT_EQ(Game().targetPoint.x, 100);
    EXPECT_EQ(Game().targetPoint.y, 100);
    EXPECT_EQ(Group().m_changed, 0);
    EXPECT_EQ(m_area->dragRect.left, -1);
    EXPECT_EQ(Game().areaPointer, 4);

    Game().targetObjectId = 5;          // a walk would clear it
    Click({100, 100}, {100, 100});
    EXPECT_EQ(Game().targetObjectId, 5);

    Group().m_changed = 1;              // the selection changed
    Click({100, 100}, {100, 100});
    EXPECT_EQ(Game().targetObjectId, -1);
}

TEST_F(AreaInput, ATwelvePixelDragIsAClickOnlyWhileTheViewFollowsACreature)
{
    Group().AddMember(Creature(MakeCreature()));
    Click({200, 200}, {212, 200});
    EXPECT_EQ(Game().targetPoint.x, -1);        // a rubber band
    m_app->m_pScreenWorld->m_followId = 7;
    Click({200, 200}, {212, 200});
    EXPECT_EQ(Game().targetPoint.x, 200);       // a click at the press
    EXPECT_EQ(Game().targetPoint.y, 200);
}

TEST_F(AreaInput, AClickOnUnexploredGroundDoesNothingInAnyMode)
{
    Group().AddMember(Creature(MakeCreature()));
    m_area->viewport.viewX = 100;
    for (int16_t mode : {0, 1, 3}) {
        Game().interactionMode = mode;
        Click({1279, 10}, {1279, 10});      // world (1379, 10): cell (43, 0) is unexplored
        EXPECT_EQ(Game().targetPoint.x, -1) << mode;
        EXPECT_EQ(Game().interactionMode, mode);
    }
    // The explored cell beside it walks.
    Game().interactionMode = 0;
    Click({1179, 10}, {1179, 10});
    EXPECT_EQ(Game().targetPoint.x, 1279);
}

TEST_F(AreaInput, AnAltClickOnAnObjectClicksThroughIt)
{
    auto* pProbe = new ClickProbe;
    int32_t id = -1;
    ASSERT_EQ(Game().m_objectRegistry.Add(&id, pProbe, INFINITE), 0);
    pProbe->m_id = id;
    pProbe->m_pArea = m_area;
    m_area->hoverObjectId = id;
    m_area->OnFormationButtonDown({300, 300});
    m_area->OnFormationButtonUp({304, 303});
    EXPECT_EQ(pProbe->clicksThrough, 1);
    EXPECT_EQ(pProbe->clicks, 0);

    // A plain press and release clicks it.
    Click({300, 300}, {300, 300});
    EXPECT_EQ(pProbe->clicks, 1);
}

// A lone member walks straight to the point even when the chosen formation
// is the follow-the-leader one, which would otherwise give a lead order.
TEST_F(AreaInput, OneMemberWalksWithTheSingleFormationWhateverTheChosenOne)
{
    CGameSprite* pMember = Creature(MakeCreature());
    pMember->m_pArea = m_area;
    Group().AddMember(pMember);
    Game().formation = CSelectionGroup::FormationFollow;
    Click({300, 200}, {300, 200});
    ASSERT_FALSE(pMember->m_actionQueue.IsEmpty());
    const CScriptAction* pWalk = pMember->m_actionQueue.GetHead();
    EXPECT_EQ(pWalk->m_id, 23);
    EXPECT_EQ(pWalk->m_point.x, 300);
    EXPECT_EQ(pWalk->m_point.y, 200);
}

// The guard circle's radius: the drag's height counts four thirds (in whole
// pixels, as the area's distances do), then the length is rounded.
TEST(GuardRadius, HeightCountsFourThirdsInWholePixels)
{
    const struct {
        int32_t width, height, radius;
    } cases[] = {
        {0, 0, 0},
        {9, 0, 9},
        {0, 3, 4},
        {3, 3, 5},
        {0, 11, 14},     // 11 x 4 / 3 is 14, not 14.67
        {4, 3, 6},       // 5.66 rounds up
        {2, 2, 3},       // 2.83
        {1, 1, 1},       // 1 x 4 / 3 is 1: 1.41
        {10, 100, 133},
        {300, 200, 401},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGameArea::GuardRadius(c.width, c.height), c.radius) << c.width << " x " << c.height;
}

// Records the ellipses drawn.
class EllipseMode : public dravektest::ImageMode {
public:
    EllipseMode() : ImageMode(32, 1280, 727, false) {}
    void DrawEllipse(const POINT& centre, const SIZE& radii, const DDSURFACEDESC& desc, const RECT* pClip,
                     COLORREF colour) override
    {
        radii_.push_back(radii);
        ImageMode::DrawEllipse(centre, radii, desc, pClip, colour);
    }
    std::vector<SIZE> radii_;
};

// In the guard mode a drag of 0 x 11 pixels draws a circle of radius 14
// (flattened to three quarters) while it lasts, and its release sends the
// member to guard the press point within that radius.
TEST_F(AreaInput, AGuardDragDrawsAndOrdersTheSameRadius)
{
    CGameSprite* pMember = Creature(MakeCreature());
    pMember->m_pArea = m_area;
    Group().AddMember(pMember);
    Game().interactionMode = 3;
    EllipseMode mode;
    m_area->OnLButtonDown({300, 200});
    m_area->OnMouseMove({300, 211});
    m_area->Render(&mode, 0);
    ASSERT_EQ(mode.radii_.size(), 1u);
    EXPECT_EQ(mode.radii_[0].cx, 14);
    EXPECT_EQ(mode.radii_[0].cy, 10);

    m_area->OnLButtonUp({300, 211});
    EXPECT_EQ(Game().interactionMode, 0);
    ASSERT_FALSE(pMember->m_actionQueue.IsEmpty());
    const CScriptAction* pGuard = pMember->m_actionQueue.GetHead();
    EXPECT_EQ(pGuard->m_id, 27);
    EXPECT_EQ(pGuard->m_point.x, 300);
    EXPECT_EQ(pGuard->m_point.y, 200);
    EXPECT_EQ(pGuard->m_int1, 14);
    m_area->viewport.displayMode = nullptr;
}

// Near two edges at once, the west edge wins: every member walks to the
// point and then leaves through the edge toward the west neighbour.
TEST_F(AreaInput, AnEdgeClickWithXBelow32PicksTheWestEdge)
{
    const int32_t id = MakeCreature();
    Creature(id)->m_pArea = m_area;
    Group().AddMember(Creature(id));
    auto edge = [&](int record, const char* szArea, uint32_t flags) {
        uint8_t* pEdge = m_area->header + CGameArea::EdgeRecordsOffset + record * CGameArea::EdgeRecordSize;
        std::memcpy(pEdge, szArea, std::strlen(szArea));
        platform::WriteLE32(pEdge + 8, flags);
    };
    edge(0, "NORTH", 0);
    edge(3, "WEST", 1);
    m_area->OnEdgeClick({31, 10});   // cell (1, 0): by the west and the north edge
    std::vector<CScriptAction> sent;
    for (POSITION pos = m_app->m_cMessageQueue.m_list.GetHeadPosition(); pos != nullptr;)
        if (auto* pInsert = dynamic_cast<CMessageInsertAction*>(m_app->m_cMessageQueue.m_list.GetNext(pos)))
            sent.push_back(pInsert->m_action);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_id, 91);
    EXPECT_EQ(sent[0].m_string1, "WEST");
    EXPECT_EQ(sent[0].m_int1, (1 << 16) | 4);
    EXPECT_EQ(sent[1].m_id, 23);
    EXPECT_EQ(sent[1].m_point.x, 31);
    EXPECT_EQ(Game().targetPoint.x, -1);

    // Away from every edge nothing is sent.
    m_app->m_cMessageQueue.RemoveAll();
    m_area->OnEdgeClick({640, 400});
    EXPECT_TRUE(m_app->m_cMessageQueue.m_list.IsEmpty());
}

TEST_F(AreaInput, ACreatureIsInARectangleThatTouchesItsSelectionRectangle)
{
    CGameSprite* pCreature = Creature(MakeCreature());
    pCreature->m_pos = {300, 300};   // selection rectangle (284, 288) .. (316, 312)
    struct Case {
        RECT rect;
        BOOL inside;
    };
    const Case cases[] = {{{200, 200, 284, 300}, TRUE},    // right edge on its left edge
                          {{200, 200, 283, 300}, FALSE},
                          {{316, 312, 400, 400}, FALSE},   // its own right and bottom lie outside
                          {{315, 311, 400, 400}, TRUE},
                          {{290, 290, 291, 291}, TRUE}};   // wholly inside it
    for (const Case& c : cases)
        EXPECT_EQ(pCreature->IsInRect(c.rect), c.inside) << c.rect.left << "," << c.rect.top;
}

class RubberBand : public AreaInput {
protected:
    int32_t Member(POINT at)
    {
        const int32_t id = MakeCreature();
        CGameSprite* pCreature = Creature(id);
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        pCreature->m_visibleCountdown = 32;
        Game().m_partyIds[Game().m_partyCount++] = id;
        return id;
    }
    bool Selected(int32_t id) { return Creature(id)->m_selected != 0; }
};

TEST_F(RubberBand, SelectsTheSeenMembersInsideAndReplacesTheSelection)
{
    const int32_t a = Member({300, 300});
    const int32_t b = Member({400, 300});
    const int32_t far = Member({900, 600});
    const int32_t unseen = Member({350, 320});
    Creature(unseen)->m_visibleCountdown = 0;
    Game().SelectCharacter(far, 0);
    ASSERT_TRUE(Selected(far));
    Game().interactionMode = 0;
    Click({250, 250}, {450, 350});
    EXPECT_TRUE(Selected(a));
    EXPECT_TRUE(Selected(b));
    EXPECT_FALSE(Selected(far));
    EXPECT_FALSE(Selected(unseen));
    EXPECT_EQ(Group().GetCount(), 2);
    EXPECT_EQ(m_area->dragRect.left, -1);

    // With Ctrl or Shift held the band adds to the selection.
    for (int32_t* pKey : {&m_app->m_pScreenWorld->m_ctrlDown, &m_app->m_pScreenWorld->m_shiftDown}) {
        Game().UnselectAll();
        Game().SelectCharacter(a, 0);
        *pKey = 1;
        Click({850, 550}, {950, 650});
        *pKey = 0;
        EXPECT_TRUE(Selected(a));
        EXPECT_TRUE(Selected(far));
        EXPECT_EQ(Group().GetCount(), 2);
    }
}

TEST_F(RubberBand, ABandThatCatchesNobodyChangesNothing)
{
    const int32_t a = Member({300, 300});
    Game().SelectCharacter(a, 0);
    Game().m_actionButtons.m_mode = 77;   // the action bar as the band found it
    Click({600, 600}, {700, 700});
    EXPECT_TRUE(Selected(a));
    EXPECT_EQ(Group().GetCount(), 1);
    EXPECT_EQ(Game().m_actionButtons.m_mode, 77);
    // A band that catches a member updates the action bar.
    Click({250, 250}, {350, 350});
    EXPECT_NE(Game().m_actionButtons.m_mode, 77);
}

TEST_F(RubberBand, AReleaseOutsideTheViewUsesTheRecordedRectangle)
{
    const int32_t a = Member({300, 300});
    const int32_t b = Member({600, 500});
    m_area->OnLButtonDown({250, 250});
    m_area->OnMouseMove({450, 350});
    m_area->OnLButtonUp({450, 760});   // below the view (bottom 727)
    EXPECT_TRUE(Selected(a));
    EXPECT_FALSE(Selected(b));
    EXPECT_EQ(m_area->dragRect.left, -1);
}

TEST_F(AreaInput, EdgeScrollStatesAndArrows)
{
    struct Case {
        POINT pointer;
        int32_t state;
        int32_t arrow;
    };
    const Case cases[] = {{{1279, 500}, 3, 2}, {{1279, 780}, 4, 3}, {{0, 40}, 8, 7},   {{0, 41}, 7, 6},
                          {{640, 0}, 1, 0},    {{640, 799}, 5, 4},  {{1250, 0}, 2, 1}, {{30, 799}, 6, 5}};
    // A view in the middle of the world can move every way.
    m_area->viewport.viewX = 500;
    m_area->viewport.viewY = 500;
    for (const Case& c : cases) {
        m_area->OnMouseMove(c.pointer);
        EXPECT_EQ(m_area->edgeScrollState, c.state) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(Cursor().m_nScrollDirection, c.arrow) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(Cursor().m_nCurrentPointer, CVtxCursor::PointerArrow);
    }
    // A view at the world's right and bottom edge cannot go that way.
    m_area->viewport.viewX = 2560 - 1280 - 1;
    m_area->viewport.viewY = 2048 - 727 - 1;
    for (const Case& c : {cases[0], cases[1]}) {
        m_area->OnMouseMove(c.pointer);
        EXPECT_EQ(m_area->edgeScrollState, 9);
        EXPECT_EQ(Cursor().m_nScrollDirection, c.arrow);
        EXPECT_EQ(Cursor().m_nCurrentPointer, 6);
    }
    // Off the edges, while settling or following, there is no scroll.
    m_area->OnMouseMove({640, 400});
    EXPECT_EQ(m_area->edgeScrollState, 0);
    m_area->settleTicks = 1;
    m_area->OnMouseMove({0, 400});
    EXPECT_EQ(m_area->edgeScrollState, 0);
    EXPECT_EQ(m_area->viewport.scrollEaseTicks, 15);
}

} // namespace
