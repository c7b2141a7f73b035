// One party character going to a named area and point on its own: where it
// lands, who may go, the respawn's follower waiting for the first character,
// the loading screen and what the move leaves behind.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CSearchBitmap.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "object/CGameItemList.h"

#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "kelvor/message/LayerSessionRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;

constexpr int32_t kFollowerMark = 1234567;

// The application with its loading screen watched: each opening and each
// closing, with the work counters as they stood when it closed.
class LoadingScreenProbe : public CKelvorDravek {
public:
    struct Closing {
        DWORD progress;
        DWORD total;
    };
    void DrawProgress(BYTE bShow, DWORD dwValue1, DWORD dwProgress, DWORD dwTotal, BYTE bByte1, DWORD dwValue2,
                      BYTE bByte2, DWORD dwValue3, BYTE bWaiting, BYTE bByte3, DWORD dwValue4) override
    {
        if (bShow == 1 && dwProgress == 0 && dwTotal == 0)
            m_opened.push_back(dwValue1);
        if (bShow == 0)
            m_closed.push_back({m_progressStatus.m_progress, m_progressStatus.m_total});
        CKelvorDravek::DrawProgress(bShow, dwValue1, dwProgress, dwTotal, bByte1, dwValue2, bByte2, dwValue3,
                                    bWaiting, bByte3, dwValue4);
    }
    std::vector<DWORD> m_opened;
    std::vector<Closing> m_closed;
};

// The party stands in "AR0100" (640 x 360 pixels); "AR0200" is loaded
// beside it, 1600 x 1800 pixels of open ground unless a test reshapes it.
class LeaveAreaTest : public CreatureAreaTest {
protected:
    LeaveAreaTest()
    {
        m_app.reset();
        m_app = std::make_unique<LoadingScreenProbe>();
    }
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        // The area left behind is not written unless a test asks for it.
        m_area->imageStored = 1;
        m_target = AddArea(1, "AR0200");
        m_target->loaded = 1;
        std::vector<std::string> walled(150, std::string(100, '.'));
        for (int row = 24; row <= 26; ++row)
            walled[row].replace(11, 3, "000");
        InstallFiles("bmp", {{"LVOPEN", pathtest::SearchBitmap(std::vector<std::string>(150, std::string(100, '.')))},
                             {"LVSMALL", pathtest::SearchBitmap(std::vector<std::string>(30, std::string(40, '.')))},
                             {"LVWALL", pathtest::SearchBitmap(walled)}});
        ShapeTarget("LVOPEN", 100, 150);
        m_traveller = NewMember(Centre(5, 5));
    }
    void TearDown() override
    {
        for (int32_t id : m_held)
            Game().m_objectRegistry.ReleaseDeny(id, CGameObjectRegistry::kGameThread);
        CreatureAreaTest::TearDown();
    }

    // The target's search map: one of the installed bitmaps, one pixel per
    // cell of 16 x 12 pixels; the walled one has a 3 x 3 block of terrain 0,
    // impassable, around cell (12, 25).
    void ShapeTarget(const char* szName, int32_t cellsX, int32_t cellsY)
    {
        m_target->searchMap.Load(m_target, CString(szName));
        delete[] m_target->occupancy;
        m_target->occupancy = new uint8_t[(cellsX * cellsY + 1) / 2]();
        m_target->viewport.worldWidth = cellsX * 16;
        m_target->viewport.worldHeight = cellsY * 12;
        m_target->viewport.viewRect = {0, 0, 320, 200};
        delete[] m_target->visibility.cells;
        m_target->visibility.cells = nullptr;
        m_target->visibility.Init(m_target);
        if (m_target->markerObject == nullptr)
            m_target->markerObject = CGameItemList::Create();
    }

    // A party member standing in the party's area, held by the tick thread
    // as the AI update holds a creature while its action runs.
    CGameSprite* NewMember(POINT at)
    {
        CGameSprite* pCreature = NewCreature();
        static_cast<creaturetest::TestAnimationType*>(pCreature->m_animation.m_animationType)->m_personalSpace = 1;
        MakePartyMember(pCreature);
        pCreature->m_scheduleActive = TRUE;
        pCreature->AddToArea(m_area, at, 0, CGameObject::LIST_SORTED);
        CGameObject* pObject = nullptr;
        EXPECT_EQ(Game().m_objectRegistry.GetDenyWait(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pObject,
                                                      INFINITE),
                  CGameObjectRegistry::kDone);
        m_held.push_back(pCreature->GetId());
        return pCreature;
    }

    static void Order(CGameSprite* pCreature, const char* szArea, POINT at, const char* szSecond, int16_t facing = 0,
                      int32_t mark = 0)
    {
        CScriptAction action;
        action.m_id = kActionLeaveArea;
        action.m_string1 = szArea;
        action.m_string2 = szSecond;
        action.m_point = at;
        action.m_int1 = facing;
        action.m_int3 = mark;
        pCreature->m_curAction = action;
    }

    LoadingScreenProbe& Probe() { return static_cast<LoadingScreenProbe&>(*m_app); }

    CGameArea* m_target = nullptr;
    CGameSprite* m_traveller = nullptr;
    std::vector<int32_t> m_held;
};

// The point of the action, or of its designator when the point is negative,
// decides the cell; a point beyond the area takes its last pixel. Block
// designators are kept inside the area; letters name sides and the middle.
TEST_F(LeaveAreaTest, TheArrivalCellFollowsThePointOrTheDesignator)
{
    struct Case {
        POINT point;
        const char* designator;
        int32_t cellsX;
        int32_t cellsY;
        POINT cell;
    };
    const Case cases[] = {
        {{200, 300}, "", 100, 150, {12, 25}},
        {{5000, 100}, "", 100, 150, {99, 149}},
        {{100, 1800}, "", 100, 150, {99, 149}},
        {{-1, -1}, "B3", 100, 150, {60, 140}},
        {{-1, 50}, "b3", 100, 150, {60, 140}},
        {{-1, -1}, "MM", 100, 150, {50, 75}},
        {{-1, -1}, "LR", 100, 150, {99, 149}},
        {{-1, -1}, "UL", 100, 150, {0, 0}},
        {{-1, -1}, "ML", 100, 150, {0, 75}},
        {{-1, -1}, "UM", 100, 150, {50, 0}},
        {{5, -1}, "X", 100, 150, {0, 0}},
        {{-1, -1}, "", 100, 150, {0, 0}},
        // A block beyond a small area is kept inside it.
        {{-1, -1}, "B3", 40, 30, {39, 29}},
        {{-1, -1}, "A0", 40, 30, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.designator) + " at " + std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        ShapeTarget(c.cellsX == 100 ? "LVOPEN" : "LVSMALL", c.cellsX, c.cellsY);
        Order(m_traveller, "AR0200", c.point, c.designator);
        ASSERT_EQ(m_traveller->LeaveArea(), kDone);
        EXPECT_EQ(m_traveller->m_pArea, m_target);
        EXPECT_EQ(m_traveller->m_pos.x, Centre(c.cell.x, c.cell.y).x);
        EXPECT_EQ(m_traveller->m_pos.y, Centre(c.cell.x, c.cell.y).y);
        // The next case may reshape the area under it.
        m_traveller->RemoveFromArea();
    }
}

// A blocked target cell gives the nearest open one; the creature turns to
// the facing of the action, leaves no trigger region behind and keeps the
// actions it had queued.
TEST_F(LeaveAreaTest, ABlockedCellGivesTheNearestOpenOneAndTheCreatureKeepsItsQueue)
{
    ShapeTarget("LVWALL", 100, 150);
    m_traveller->m_insideTrigger = 7;
    m_traveller->AddAction(CScriptAction(kActionFaceDirection, POINT{-1, -1}, 3, 0));
    Order(m_traveller, "AR0200", {200, 300}, "", 6);

    ASSERT_EQ(m_traveller->LeaveArea(), kDone);
    const POINT at = m_traveller->m_pos;
    EXPECT_EQ(std::max(std::abs(at.x / 16 - 12), std::abs(at.y / 12 - 25)), 2);
    EXPECT_NE(m_target->searchMap.GetCost({at.x / 16, at.y / 12}, m_traveller->GetTerrainTable(), nullptr, FALSE),
              255);
    EXPECT_EQ(m_traveller->m_direction, 6);
    EXPECT_EQ(m_traveller->m_insideTrigger, -1);
    EXPECT_EQ(m_traveller->m_actionQueue.GetCount(), 1);
    EXPECT_TRUE(m_traveller->m_clearActionsOnRemove);
    EXPECT_EQ(Game().m_movingFlag, 0);
}

// Only a party character goes; anybody else fails and stays.
TEST_F(LeaveAreaTest, ACreatureOutsideThePartyFails)
{
    CGameSprite* pOutsider = NewCreature();
    pOutsider->m_scheduleActive = TRUE;
    pOutsider->AddToArea(m_area, Centre(9, 9), 0, CGameObject::LIST_SORTED);
    Order(pOutsider, "AR0200", {200, 300}, "");

    EXPECT_EQ(pOutsider->LeaveArea(), kFailed);
    EXPECT_EQ(pOutsider->m_pArea, m_area);
    EXPECT_EQ(pOutsider->m_pos.x, Centre(9, 9).x);
    EXPECT_TRUE(Probe().m_opened.empty());
}

// The respawn: a marked follower waits while the respawn is pending; the
// first character's plain action goes at once and clears it, with the new
// area's view no longer faded; then the follower goes, without any loading
// screen even for an area that was not loaded.
TEST_F(LeaveAreaTest, AMarkedFollowerWaitsForTheFirstCharacterAndNeedsNoLoadingScreen)
{
    CGameSprite* pFollower = NewMember(Centre(8, 8));
    Game().m_respawnPending = 1;
    m_target->viewport.lightingOverride = 0;
    Order(pFollower, "AR0200", {400, 400}, "", 0, kFollowerMark);
    Order(m_traveller, "AR0200", {300, 300}, "");

    EXPECT_EQ(pFollower->LeaveArea(), kBusy);
    EXPECT_EQ(pFollower->LeaveArea(), kBusy);
    EXPECT_EQ(pFollower->m_pArea, m_area);

    EXPECT_EQ(m_traveller->LeaveArea(), kDone);
    EXPECT_EQ(Game().m_respawnPending, 0);
    EXPECT_EQ(m_target->viewport.lightingOverride, 0xFFFFFFu);
    EXPECT_EQ(m_traveller->m_pArea, m_target);

    EXPECT_EQ(pFollower->LeaveArea(), kDone);
    EXPECT_EQ(pFollower->m_pArea, m_target);
    EXPECT_TRUE(Probe().m_opened.empty());
}

// A destination that is not loaded opens the loading screen for the load;
// when nothing comes back the screen closes again, the action fails and the
// creature stays where it was. A follower never opens it.
TEST_F(LeaveAreaTest, AnAreaThatCannotBeLoadedFailsAfterClosingTheLoadingScreen)
{
    Order(m_traveller, "AR0999", {300, 300}, "");
    EXPECT_EQ(m_traveller->LeaveArea(), kFailed);
    EXPECT_EQ(Probe().m_opened, std::vector<DWORD>{6});
    ASSERT_EQ(Probe().m_closed.size(), 1u);
    EXPECT_EQ(Probe().m_closed[0].total, 28000000u);
    EXPECT_EQ(m_traveller->m_pArea, m_area);
    EXPECT_EQ(m_traveller->m_pos.x, Centre(5, 5).x);

    Probe().m_opened.clear();
    Probe().m_closed.clear();
    Order(m_traveller, "AR0999", {300, 300}, "", 0, kFollowerMark);
    EXPECT_EQ(m_traveller->LeaveArea(), kFailed);
    EXPECT_TRUE(Probe().m_opened.empty());
}

// An area still being built is waited for.
TEST_F(LeaveAreaTest, ALoadedAreaThatIsNotReadyIsWaitedFor)
{
    m_target->loaded = 0;
    Order(m_traveller, "AR0200", {300, 300}, "");
    EXPECT_EQ(m_traveller->LeaveArea(), kBusy);
    EXPECT_EQ(m_traveller->m_pArea, m_area);
    m_target->loaded = 1;
    EXPECT_EQ(m_traveller->LeaveArea(), kDone);
    EXPECT_EQ(m_traveller->m_pArea, m_target);
}

// Leaving a loaded area for another loaded one writes the area left behind
// under a loading screen of 3,000,000 alone; a follower saves it without
// the screen. An area that is never saved, or saved already, is left alone.
TEST_F(LeaveAreaTest, TheAreaLeftBehindIsSavedOnceUnderItsOwnLoadingScreen)
{
    m_area->imageStored = 0;
    Game().m_clock.m_gameTime = 4321;
    Order(m_traveller, "AR0200", {300, 300}, "");
    ASSERT_EQ(m_traveller->LeaveArea(), kDone);
    EXPECT_EQ(m_area->imageStored, 1);
    EXPECT_EQ(m_area->imageStoredTime, 4321u);
    EXPECT_EQ(Probe().m_opened, std::vector<DWORD>{6});
    ASSERT_EQ(Probe().m_closed.size(), 1u);
    EXPECT_EQ(Probe().m_closed[0].total, 3000000u);

    struct Case {
        const char* what;
        uint8_t stored;
        uint8_t flags;
        int32_t mark;
        uint8_t storedAfter;
        size_t screens;
    };
    const Case cases[] = {
        {"follower", 0, 0, kFollowerMark, 1, 0},
        {"never saved", 0, 1, 0, 0, 0},
        {"saved already", 1, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe().m_opened.clear();
        CGameSprite* pMember = NewMember(Centre(9, 9));
        m_area->imageStored = c.stored;
        m_area->header[12] = c.flags;
        Order(pMember, "AR0200", {300, 300}, "", 0, c.mark);
        ASSERT_EQ(pMember->LeaveArea(), kDone);
        EXPECT_EQ(m_area->imageStored, c.storedAfter);
        EXPECT_EQ(Probe().m_opened.size(), c.screens);
    }
}

// The designator also names the loading picture; without one a random
// picture of the five is taken.
TEST_F(LeaveAreaTest, TheSecondStringNamesTheLoadingPicture)
{
    Order(m_traveller, "AR0200", {-1, -1}, "MM");
    ASSERT_EQ(m_traveller->LeaveArea(), kDone);
    EXPECT_EQ(Game().m_travelNumber, 5);
    EXPECT_EQ(Game().m_travelArea, CResourceName("MM"));

    Game().m_travelArea = CResourceName("OLD");
    Order(m_traveller, "AR0100", {100, 100}, "");
    ASSERT_EQ(m_traveller->LeaveArea(), kDone);
    EXPECT_LT(Game().m_travelNumber, 5);
    EXPECT_EQ(Game().m_travelArea, CResourceName("OLD"));
}

// Going into another area selects the creature there; a move inside its own area keeps the selection as
// it was. A creature that stood in no area counts as changing area.
TEST_F(LeaveAreaTest, ChangingAreaSelectsTheCreatureAndAnUnplacedOneCountsAsChanging)
{
    Order(m_traveller, "AR0200", {300, 300}, "");
    ASSERT_EQ(m_traveller->LeaveArea(), kDone);
    EXPECT_TRUE(m_traveller->m_selected);

    Game().UnselectAll();
    Order(m_traveller, "AR0200", {500, 500}, "");
    ASSERT_EQ(m_traveller->LeaveArea(), kDone);
    EXPECT_FALSE(m_traveller->m_selected);

    CGameSprite* pMember = NewMember(Centre(3, 3));
    pMember->RemoveFromArea();
    ASSERT_EQ(pMember->m_pArea, nullptr);
    Order(pMember, "AR0200", {700, 700}, "");
    ASSERT_EQ(pMember->LeaveArea(), kDone);
    EXPECT_EQ(pMember->m_pArea, m_target);
    EXPECT_TRUE(pMember->m_selected);
}

// The action runs through the executor as action 110 and ends there.
TEST_F(LeaveAreaTest, TheExecutorRunsTheActionToItsEnd)
{
    Order(m_traveller, "AR0200", {300, 300}, "");
    m_traveller->RunActionStep(0);
    EXPECT_EQ(m_traveller->m_pArea, m_target);
    EXPECT_EQ(m_traveller->m_curAction.m_id, kActionNone);
}

// On a session's client an area that is not loaded is asked of the host
// first, with the area name and the picture name in the record; the
// action waits for the answer, and the host's refusal or its own move ends
// it. An action with int2 set asks nothing.
class LeaveAreaSessionTest : public layertest::LayerSessionTest {
protected:
    void SetUp() override
    {
        LayerSessionTest::SetUp();
        m_traveller = NewCreature();
        Add(m_traveller, 1);
        Game().m_partyIds[0] = m_traveller->GetId();
        Game().m_partyCount = 1;
        CGameObject* pObject = nullptr;
        ASSERT_EQ(Registry().GetDenyWait(m_traveller->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE),
                  CGameObjectRegistry::kDone);
        CScriptAction action;
        action.m_id = kActionLeaveArea;
        action.m_string1 = "AR0500";
        action.m_string2 = "PIC1";
        action.m_point = {300, 200};
        action.m_int1 = 3;
        m_traveller->m_curAction = action;
    }
    void TearDown() override
    {
        Registry().ReleaseDeny(m_traveller->GetId(), CGameObjectRegistry::kGameThread);
        LayerSessionTest::TearDown();
    }

    CGameSprite* m_traveller = nullptr;
};

TEST_F(LeaveAreaSessionTest, AClientAsksTheHostAndFollowsItsAnswer)
{
    JoinHostedBy("Ho");
    EXPECT_EQ(m_traveller->LeaveArea(), kBusy);
    const auto asked = Sent("Ho", 'a', 'A');
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::string(asked[0].begin(), asked[0].end()),
              Head('a', 'A') + fixtures::PayloadBuilder()
                                   .U32(kOwner)
                                   .U32(1)
                                   .U32(300)
                                   .U32(200)
                                   .U16(3)
                                   .U8(4)
                                   .Raw("PIC1")
                                   .U8(6)
                                   .Raw("AR0500")
                                   .Bytes());
    EXPECT_EQ(m_traveller->LeaveArea(), kBusy);

    struct Case {
        uint8_t answer;
        int16_t result;
    };
    for (const Case& c : {Case{4, kBusy}, Case{0, kFailed}, Case{1, kDone}}) {
        SCOPED_TRACE(c.answer);
        if (c.answer != 4)
            EXPECT_EQ(m_traveller->LeaveArea(), kBusy); // asks again
        Deliver("Ho", 'a', 'B', std::string(1, static_cast<char>(c.answer)));
        EXPECT_EQ(m_traveller->LeaveArea(), c.result);
    }
    EXPECT_EQ(m_traveller->m_pArea, nullptr);
    // The hold the tick thread had is there again.
    CGameObject* pObject = nullptr;
    EXPECT_NE(Registry().GetShare(m_traveller->GetId(), CGameObjectRegistry::kGameThread + 1, &pObject, 0),
              CGameObjectRegistry::kDone);

    Sent("Ho", 'a', 'A');   // the requests above
    m_traveller->m_curAction.m_int2 = 1;
    EXPECT_EQ(m_traveller->LeaveArea(), kFailed);   // no such area here
    EXPECT_TRUE(Sent("Ho", 'a', 'A').empty());
}

} // namespace
