// The view actions: centring as a scroll message, the stepping of the view
// towards a point a little each turn, and the clicks on arrival, which the
// world screen's handlers receive at the screen point where the target lies.
#include "object/CGameAIBase.h"

#include "ScriptObjectTest.h"

#include <string>
#include <vector>

namespace {

// A world screen that only records the mouse handlers it is called with.
class RecordingWorld : public CZvVtxScreenWorld {
public:
    // None of these overrides calls the base class, so a click has no effect on the game beyond
    // the record.
    void OnLButtonDown(LONG x, LONG y) override { Record("LD", x, y); }
    void OnLButtonUp(LONG x, LONG y) override { Record("LU", x, y); }
    void OnLButtonDblClk(LONG x, LONG y) override { Record("LDbl", x, y); }
    void OnRButtonDown(LONG x, LONG y) override { Record("RD", x, y); }
    void OnRButtonUp(LONG x, LONG y) override { Record("RU", x, y); }
    void OnRButtonDblClk(LONG x, LONG y) override { Record("RDbl", x, y); }

    std::vector<std::string> m_calls;
    // Holds the point of the latest call, so after a double click it tells where the last release
    // landed. {-1, -1} means no call yet.
    POINT m_at = {-1, -1};

private:
    void Record(const char* name, LONG x, LONG y)
    {
        m_calls.push_back(name);
        m_at = {x, y};
    }
};

class ViewActionsTest : public ScriptObjectTest {
protected:
    // The base set-up comes first, since it provides the application and the area changed here.
    // The old world screen is deleted before its pointer is replaced, and m_world keeps the typed
    // pointer to the same new object.
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        delete m_app->m_pScreenWorld;
        m_world = new RecordingWorld;
        m_app->m_pScreenWorld = m_world;
        m_area->resourceName = "AR0100";
        // The corner {10, 20} is added to each click point. With a world of 4000 by 3000 the view
        // position can reach at most 3360 across and 2520 down.
        m_area->viewport.viewRect = {10, 20, 650, 500};   // 640 by 480
        m_area->viewport.worldWidth = 4000;
        m_area->viewport.worldHeight = 3000;
        View(1000, 1000);
    }
    void View(int32_t x, int32_t y) { m_area->viewport.SetViewPosition(x, y, TRUE); }
    POINT ViewPos()
    {
        POINT p;
        m_area->viewport.GetViewPosition(p.x, p.y);
        return p;
    }
    // The result tells how the action stands: 1 means it needs another turn, -1 that it has ended,
    // and -2, seen with target actions, that it has failed.
    int16_t Run(CGameAIBase& object, int16_t id, POINT point, int32_t speed)
    {
        object.m_curAction.m_id = id;
        object.m_curAction.m_point = point;
        object.m_curAction.m_int1 = speed;
        return object.ExecuteAction();
    }
    // A null target becomes a selector with an instance id that the tests expect to match no
    // object, which leads to the failure path.
    int16_t RunOn(CGameAIBase& object, int16_t id, const CGameObject* target, int32_t speed)
    {
        object.m_curAction = Action(id, speed);
        object.m_curAction.m_selector2 =
            target != nullptr ? Bound(*target) : CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7FFF0001);
        return object.ExecuteAction();
    }
    RecordingWorld* m_world = nullptr;
};

TEST_F(ViewActionsTest, CentringSendsAScrollFromTheShownViewToThePointLessHalfTheViewport)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // Half of 640 by 480 is taken off the point: 1000 - 320 = 680 and 800 - 240 = 560. The speed
    // 0x102 arrives as 2, which is what remains of it in eight bits.
    EXPECT_EQ(Run(runner, 49, {1000, 800}, 0x102), -1);
    auto sent = Queued<CMessageChangeArea>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->m_scrollX, 680);
    EXPECT_EQ(sent[0]->m_scrollY, 560);
    EXPECT_EQ(sent[0]->m_viewX, 1000);
    EXPECT_EQ(sent[0]->m_viewY, 1000);
    EXPECT_EQ(sent[0]->m_speed, 2);
    EXPECT_STREQ(static_cast<LPCSTR>(sent[0]->m_areaName), "AR0100");
    // The view moves only when the message runs.
    EXPECT_EQ(ViewPos().x, 1000);
    m_app->m_cMessageQueue.RemoveAll();

    CGameAreaScriptRunner& other = NewRunner();
    other.m_pos = {300, 2000};
    EXPECT_EQ(RunOn(runner, 50, &other, 0), -1);
    sent = Queued<CMessageChangeArea>();
    ASSERT_EQ(sent.size(), 1u);
    // The scroll target is not held to the area's edges at this stage: 300 - 320 gives -20.
    EXPECT_EQ(sent[0]->m_scrollX, -20);
    EXPECT_EQ(sent[0]->m_scrollY, 1760);
    m_app->m_cMessageQueue.RemoveAll();

    EXPECT_EQ(RunOn(runner, 50, nullptr, 0), -2);
    EXPECT_TRUE(Queued<CMessageChangeArea>().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ViewActionsTest, SpeedZeroJumpsAndEndsOnTheFirstTurn)
{
    CGameAreaScriptRunner& runner = NewRunner();
    EXPECT_EQ(Run(runner, 59, {1234, 567}, 0), -1);
    EXPECT_EQ(ViewPos().x, 1234);
    EXPECT_EQ(ViewPos().y, 567);
    EXPECT_TRUE(m_world->m_calls.empty());
}

TEST_F(ViewActionsTest, OneStepAtSpeedFiveByWhereTheTargetLies)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        POINT offset;    // target less the view
        int16_t result;
        POINT move;      // how far the view moved
    };
    // At speed 5 the steps are multiples of the speed: 4 times across when level, 3 times up or
    // down in the column, and 3 times across with 2 times up or down on a diagonal. The rows sit
    // on both sides of each border: 20 and 21 across, 15 and 16 down, -15 and -16 up, 6 and 7 for
    // level. The level band is lopsided, from 15 above to 6 below.
    const Case cases[] = {
        {{20, 15}, -1, {0, 0}},       // the corner of the arrival box
        {{-20, -15}, -1, {0, 0}},
        {{21, 0}, 1, {20, 0}},        // level: 20 across
        {{-100, 6}, 1, {-20, 0}},     // up to 6 below still counts as level
        {{100, -15}, 1, {20, 0}},
        {{0, 16}, 1, {0, 15}},        // in the column: 15 up or down
        {{20, -40}, 1, {0, -15}},
        {{100, 7}, 1, {15, 10}},      // diagonals: 15 across, 10 up or down
        {{-100, 50}, 1, {-15, 10}},
        {{100, -16}, 1, {15, -10}},
        {{-21, -16}, 1, {-15, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset.x << "," << c.offset.y);
        // Each row starts from the same view, because the step before has moved it.
        View(1000, 1000);
        EXPECT_EQ(Run(runner, 59, {1000 + c.offset.x, 1000 + c.offset.y}, 5), c.result);
        EXPECT_EQ(ViewPos().x, 1000 + c.move.x);
        EXPECT_EQ(ViewPos().y, 1000 + c.move.y);
    }
}

TEST_F(ViewActionsTest, LevelTargetIsReachedTwentyPixelsATurn)
{
    CGameAreaScriptRunner& runner = NewRunner();
    int turns = 0;
    // The distance shrinks from 100 to 80, 60, 40 and 20. At 20 the target is inside the arrival
    // box, so the fifth call ends the action without moving and the view stays 20 short.
    while (Run(runner, 59, {1100, 1000}, 5) == 1)
        ++turns;
    EXPECT_EQ(turns, 4);
    EXPECT_EQ(ViewPos().x, 1080);
}

TEST_F(ViewActionsTest, ClicksFollowArrivalAtTheTargetsScreenPoint)
{
    CGameAreaScriptRunner& runner = NewRunner();
    using Calls = std::vector<std::string>;
    struct Case {
        int16_t id;
        Calls calls;
    };
    // A double click is a full click followed by the double-click event and a second release, in
    // the order the handlers must see them.
    const Case cases[] = {
        {51, {"LD", "LU"}},
        {53, {"RD", "RU"}},
        {55, {"LD", "LU", "LDbl", "LU"}},
        {57, {"RD", "RU", "RDbl", "RU"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_world->m_calls.clear();
        View(1000, 1000);
        // Speed 0: the jump and the click on the same turn, at the view's
        // top-left corner on the screen.
        EXPECT_EQ(Run(runner, c.id, {1500, 1200}, 0), -1);
        EXPECT_EQ(m_world->m_calls, c.calls);
        EXPECT_EQ(m_world->m_at.x, 10);
        EXPECT_EQ(m_world->m_at.y, 20);

        // Stepping: no click until the arrival box is reached; then the
        // click lands where the target lies within the view.
        m_world->m_calls.clear();
        View(1000, 1000);
        // The offset of 30 is outside the box, so this turn moves the view by 20 to 1020. The next
        // turn finds 10 left, arrives and clicks 10 right of the viewport's corner.
        EXPECT_EQ(Run(runner, c.id, {1030, 1000}, 5), 1);
        EXPECT_TRUE(m_world->m_calls.empty());
        EXPECT_EQ(Run(runner, c.id, {1030, 1000}, 5), -1);
        EXPECT_EQ(m_world->m_calls, c.calls);
        EXPECT_EQ(m_world->m_at.x, 10 + 10);
        EXPECT_EQ(m_world->m_at.y, 20);
    }
}

TEST_F(ViewActionsTest, TargetBeyondTheAreasEdgeEndsWhereTheViewStopsAndClicksOnTheTarget)
{
    CGameAreaScriptRunner& runner = NewRunner();
    // The view can go no further right than 4000 - 640.
    View(3300, 1000);
    // At speed 10 a level step is 40, which gives 3340. The next step is cut to 20 by the edge at
    // 3360. On the third turn the view cannot move any more, and that ends the action although the
    // target is still 140 away.
    EXPECT_EQ(Run(runner, 51, {3500, 1000}, 10), 1);
    EXPECT_EQ(ViewPos().x, 3340);
    EXPECT_EQ(Run(runner, 51, {3500, 1000}, 10), 1);
    EXPECT_EQ(ViewPos().x, 3360);
    EXPECT_EQ(Run(runner, 51, {3500, 1000}, 10), -1);
    EXPECT_EQ(m_world->m_at.x, 10 + 140);

    // A jump clamped the same way.
    m_world->m_calls.clear();
    EXPECT_EQ(Run(runner, 51, {3900, 2900}, 0), -1);
    // The view stops at {3360, 2520}, so the click lands 540 across and 380 down from the
    // viewport's corner, on the target itself.
    EXPECT_EQ(m_world->m_at.x, 10 + 3900 - 3360);
    EXPECT_EQ(m_world->m_at.y, 20 + 2900 - 2520);
}

TEST_F(ViewActionsTest, TargetActionsStepTowardsTheObjectAndFailWithoutOne)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameAreaScriptRunner& other = NewRunner();
    other.m_pos = {1400, 1300};
    const int16_t ids[] = {52, 54, 56, 58};
    for (int16_t id : ids) {
        SCOPED_TRACE(id);
        m_world->m_calls.clear();
        View(1000, 1000);
        EXPECT_EQ(RunOn(runner, id, &other, 0), -1);
        EXPECT_EQ(ViewPos().x, 1400);
        EXPECT_EQ(ViewPos().y, 1300);
        EXPECT_FALSE(m_world->m_calls.empty());

        m_world->m_calls.clear();
        View(1000, 1000);
        // Without a target the action fails before it touches the view, and no click is sent.
        EXPECT_EQ(RunOn(runner, id, nullptr, 0), -2);
        EXPECT_EQ(ViewPos().x, 1000);
        EXPECT_TRUE(m_world->m_calls.empty());
    }
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ViewActionsTest, AnObjectInNoAreaMovesNothing)
{
    // Created directly and put in no area, unlike the runners from NewRunner.
    CGameAreaScriptRunner& loose = *CGameAreaScriptRunner::Create();
    CGameAreaScriptRunner& other = NewRunner();
    for (int16_t id = 49; id <= 59; ++id) {
        SCOPED_TRACE(id);
        // The even ids from 50 to 58 take an object, the others a point. Without an area the point
        // actions end quietly with -1, while the target actions fail with -2 even though the
        // target exists.
        const bool takesTarget = id >= 50 && id <= 58 && id % 2 == 0;
        const int16_t result =
            takesTarget ? RunOn(loose, id, &other, 0) : Run(loose, id, {1500, 1500}, 0);
        EXPECT_EQ(result, takesTarget ? -2 : -1);
    }
    EXPECT_EQ(ViewPos().x, 1000);
    EXPECT_TRUE(m_world->m_calls.empty());
    EXPECT_TRUE(Queued<CMessageChangeArea>().empty());
    CGameObject* pOut = nullptr;
    // The test created this object, so it must clear it away itself: first out of the registry,
    // then deleted, so that no entry is left pointing at freed memory.
    Registry().Delete(loose.GetId(), CGameObjectRegistry::kGameThread, &pOut, INFINITE);
    delete &loose;
}

} // namespace
