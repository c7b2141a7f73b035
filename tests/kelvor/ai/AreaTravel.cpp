// The travel action through a travel region: refusals, the jump within the
// area, the party's move into another area (view, selection, the area left
// behind, walls between formation cells, bodies), the auto-save rules and
// the story cases of the maze.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CSearchBitmap.h"
#include "game/CGameObjectRegistry.h"
#include "game/StoryNames.h"
#include "object/CGameItemList.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "backend/TestHooks.h"
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/TravelAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using loadedarea::AddEntrance;

// The party stands in "AR0100" (open ground, visible, slot 0); "AR0200" is a
// second loaded area of open ground. The drawing side has no frame due, and
// each sleep records what the loading screen showed meanwhile.
class AreaTravelTest : public TravelAreaTest {
protected:
    void SetUp() override
    {
        TravelAreaTest::SetUp();
        m_other = NewLoadedArea(1, "AR0200");
    }
    void Slept(DWORD ms) override
    {
        const CProgressStatus& status = m_app->m_progressStatus;
        m_sleeps.push_back({ms, status.m_showing, status.m_progress, status.m_total});
    }

    static int CellDistance(POINT a, POINT b)
    {
        return std::max(std::abs(CellOf(a).x - CellOf(b).x), std::abs(CellOf(a).y - CellOf(b).y));
    }

    // A registered travel region; the launch point is the stored point.
    CGameTrigger* NewRegion(const char* szDestination, const char* szEntrance, const char* szName = "door",
                            uint32_t nFlags = CGameTrigger::FLAG_ALTERNATIVE_POINT)
    {
        auto* pRegion = new CGameTrigger;
        EXPECT_EQ(Game().m_objectRegistry.Add(&pRegion->m_id, pRegion, INFINITE), CGameObjectRegistry::kDone);
        pRegion->m_regionType = CGameTrigger::TYPE_TRAVEL;
        pRegion->m_destinationArea = CResourceName(szDestination);
        std::strncpy(pRegion->m_destinationEntrance, szEntrance, sizeof pRegion->m_destinationEntrance);
        std::strncpy(pRegion->m_scriptName, szName, sizeof pRegion->m_scriptName);
        pRegion->m_triggerFlags = nFlags;
        pRegion->m_pos = {100, 100};
        pRegion->m_alternativePoint = {333, 222};
        return pRegion;
    }

    // One tick of the action as the runner gives it: the traveller held.
    int16_t Travel(CGameSprite* pTraveller, const CGameTrigger* pRegion, int16_t nTicks = 0, int32_t nArrival = 0)
    {
        CScriptAction action(kActionTravelToArea, pRegion->GetId());
        action.m_int2 = nArrival;
        pTraveller->m_curAction = action;
        pTraveller->m_actionTicks = nTicks;
        CGameObject* pHeld = nullptr;
        EXPECT_EQ(Game().m_objectRegistry.GetDenyWait(pTraveller->GetId(), 0, &pHeld, INFINITE),
                  CGameObjectRegistry::kDone);
        const int16_t nResult = pTraveller->TravelToArea();
        Game().m_objectRegistry.ReleaseDeny(pTraveller->GetId(), 0);
        return nResult;
    }

    void SetGlobal(const char* szName, int32_t value)
    {
        CGameVariable variable;
        variable.SetName(szName);
        variable.m_intValue = value;
        Game().GetVariables()->AddVariable(variable);
    }
    CGameVariable* Global(const char* szName) { return Game().GetVariables()->FindVariable(szName); }

    struct Sleep {
        DWORD ms;
        BYTE showing;
        DWORD progress;
        DWORD total;
    };
    CGameArea* m_other = nullptr;
    std::vector<Sleep> m_sleeps;
};

// ---- Refusals ----

// A region that refuses travel, one that is gone and a traveller outside
// the party leave everybody where they are.
TEST_F(AreaTravelTest, RefusedTravelMovesNobody)
{
    AddEntrance(m_other, "E1", Centre(20, 15), 4);
    std::vector<CGameSprite*> party = NewParty(2);
    CGameSprite* pStranger = NewCreature();
    pStranger->m_typeAI.m_allegiance = 2;
    pStranger->AddToArea(m_area, Centre(30, 5), 0, CGameObject::LIST_SORTED);

    CGameTrigger* pRefusing = NewRegion("AR0200", "E1", "door", CGameTrigger::FLAG_DEACTIVATED);
    EXPECT_EQ(Travel(party[0], pRefusing), kFailed);

    CGameTrigger* pGone = NewRegion("AR0200", "E1");
    const int32_t nGoneId = pGone->GetId();
    CGameObject* pObject = nullptr;
    Game().m_objectRegistry.Delete(nGoneId, 0, &pObject, INFINITE);
    delete pObject;
    CScriptAction gone(kActionTravelToArea, nGoneId);
    party[0]->m_curAction = gone;
    EXPECT_EQ(party[0]->TravelToArea(), kFailed);

    CGameTrigger* pRegion = NewRegion("AR0200", "E1");
    EXPECT_EQ(Travel(pStranger, pRegion), kDone);

    for (CGameSprite* pCreature : {party[0], party[1], pStranger})
        EXPECT_EQ(pCreature->m_pArea, m_area);
    EXPECT_EQ(Game().m_currentSaveName, CString());
}

// ---- Within the area ----

// Through the runner: the traveller jumps onto the entrance and turns to its
// facing, the others land near it facing the same way, each holding the
// order-less copy of the action; the view centres on the traveller.
TEST_F(AreaTravelTest, TravelWithinTheAreaJumpsThePartyToTheEntrance)
{
    const POINT entrance = Centre(20, 15);
    AddEntrance(m_area, "Inner", entrance, 6);
    std::vector<CGameSprite*> party = NewParty(3);
    CGameTrigger* pRegion = NewRegion("ar0100", "INNER");

    party[1]->m_curAction = CScriptAction(kActionMoveToPoint, Centre(1, 1), 0, 0);
    party[0]->m_curAction = CScriptAction(kActionTravelToArea, pRegion->GetId());
    party[0]->m_actionTicks = 0;
    party[0]->ExecuteAction();

    EXPECT_EQ(party[0]->m_pos.x, entrance.x);
    EXPECT_EQ(party[0]->m_pos.y, entrance.y);
    for (CGameSprite* pMember : party) {
        EXPECT_EQ(pMember->m_pArea, m_area);
        EXPECT_EQ(pMember->m_desiredDirection, 6);
        EXPECT_LE(CellDistance(pMember->m_pos, entrance), 2);
    }
    for (CGameSprite* pMember : {party[1], party[2]}) {
        EXPECT_NE(CellOf(pMember->m_pos).x * 100 + CellOf(pMember->m_pos).y, 20 * 100 + 15);
        EXPECT_EQ(pMember->m_curAction.m_id, kActionNone);
        EXPECT_EQ(pMember->m_curAction.m_int1, pRegion->GetId());
    }
    EXPECT_EQ(m_area->viewport.viewX, entrance.x - 160);
    EXPECT_EQ(m_area->viewport.viewY, entrance.y - 100);
    // Nothing was saved or loaded on the way.
    EXPECT_EQ(Game().m_currentSaveName, CString());
    EXPECT_EQ(m_area->imageStored, 0);
    EXPECT_TRUE(m_sleeps.empty());
}

TEST_F(AreaTravelTest, AMissingEntranceInTheOwnAreaFails)
{
    std::vector<CGameSprite*> party = NewParty(1);
    const POINT before = party[0]->m_pos;
    EXPECT_EQ(Travel(party[0], NewRegion("AR0100", "Nowhere")), kFailed);
    EXPECT_EQ(party[0]->m_pos.x, before.x);
    EXPECT_EQ(party[0]->m_pos.y, before.y);
}

// ---- Into another area ----

// An already loaded destination: the party arrives around the entrance,
// turned to it, selected, in the front list, the view on the first member,
// the old view rectangle kept for the world screen; the area left behind
// is saved once, with the loading screen opened for that alone and closed
// again; the arrival overlay shows with int2 1.
TEST_F(AreaTravelTest, ThePartyMovesIntoALoadedAreaAndTheAreaLeftIsSaved)
{
    const POINT entrance = Centre(20, 15);
    AddEntrance(m_other, "FromWest", entrance, 4);
    m_other->viewport.viewRect = {0, 0, 300, 180};
    std::vector<CGameSprite*> party = NewParty(3);
    for (CGameSprite* pMember : party)
        pMember->m_travelRegionId = 77;

    EXPECT_EQ(Travel(party[0], NewRegion("AR0200", "FromWest"), 0, 1), kDone);

    for (CGameSprite* pMember : party) {
        EXPECT_EQ(pMember->m_pArea, m_other);
        EXPECT_EQ(pMember->m_listType, CGameObject::LIST_SORTED);
        EXPECT_EQ(pMember->m_direction, 4);
        EXPECT_EQ(pMember->m_travelRegionId, -1);
        EXPECT_EQ(pMember->m_pos.x % 16, 8);
        EXPECT_EQ(pMember->m_pos.y % 12, 6);
        EXPECT_LE(CellDistance(pMember->m_pos, entrance), 6);
        EXPECT_TRUE(Game().selectionGroup.IsMember(pMember->GetId()));
        EXPECT_NE(pMember->m_hitOverlayKind, 0);
    }
    const POINT first = party[0]->m_pos;
    EXPECT_EQ(m_other->viewport.viewX, std::max(0, first.x - 160));
    EXPECT_EQ(m_other->viewport.viewY, std::max(0, first.y - 100));
    EXPECT_EQ(m_app->m_pScreenWorld->m_viewRectTicks, 2);
    EXPECT_EQ(m_app->m_pScreenWorld->m_wantedViewRect.right, 320);
    EXPECT_EQ(m_area->imageStored, 1);
    EXPECT_EQ(Game().m_movingFlag, 0);
    // The loading screen ran for the save alone: all done before it closed.
    ASSERT_FALSE(m_sleeps.empty());
    const Sleep& closing = m_sleeps.back();
    EXPECT_EQ(closing.ms, 50u);
    EXPECT_EQ(closing.showing, 1);
    EXPECT_EQ(closing.total, 3000000u);
    EXPECT_EQ(closing.progress, 3000000u);
    EXPECT_EQ(g_pDravek->m_progressStatus.m_showing, 0);
    EXPECT_EQ(Game().m_currentSaveName, CString("000000000-Auto-Save"));
}

// A dead member whose animation may lie in the back list arrives there as
// a body: not selected and not turned.
TEST_F(AreaTravelTest, ADeadMemberArrivesAsABodyInTheBackList)
{
    NeverSave(m_area);
    AddEntrance(m_other, "FromWest", Centre(20, 15), 4);
    std::vector<CGameSprite*> party = NewParty(2);
    SetDead(party[1]);
    party[1]->SetDirection(9);

    EXPECT_EQ(Travel(party[0], NewRegion("AR0200", "FromWest")), kDone);

    EXPECT_EQ(party[1]->m_pArea, m_other);
    EXPECT_EQ(party[1]->m_listType, CGameObject::LIST_BACK);
    EXPECT_EQ(party[1]->m_direction, 9);
    // Without int2 nobody shows the arrival overlay.
    EXPECT_EQ(party[0]->m_hitOverlayKind, 0);
    EXPECT_FALSE(Game().selectionGroup.IsMember(party[1]->GetId()));
    EXPECT_TRUE(Game().selectionGroup.IsMember(party[0]->GetId()));
    EXPECT_EQ(m_area->imageStored, 0);
}

// The second member's formation cell lies inside a walled box: it is
// searched again around the first member and lands in its sight.
TEST_F(AreaTravelTest, AMemberCutOffByAWallIsPlacedBesideThePreviousOne)
{
    NeverSave(m_area);
    CGameArea* pWalled = NewLoadedArea(2, "AR0300", kWalledMap);
    // The entrance faces so that the formation's second point falls into
    // the box (cells 24..28, 10..14).
    const int16_t nFacing = 0;
    const int16_t nAngle = static_cast<int16_t>(((nFacing + 8) * 360 / 16) % 360);
    POINT* pPoints = Game().selectionGroup.GetFormationPoints(Game().formation, nAngle, TRUE);
    ASSERT_NE(pPoints, nullptr);
    const POINT second = {pPoints[1].x / 1000, pPoints[1].y / 1000};
    const POINT first = {pPoints[0].x / 1000, pPoints[0].y / 1000};
    delete[] pPoints;
    ASSERT_FALSE(first.x == second.x && first.y == second.y);
    const POINT entranceCell = {26 - second.x, 12 - second.y};
    ASSERT_FALSE(entranceCell.x + first.x >= 23 && entranceCell.x + first.x <= 29 && entranceCell.y + first.y >= 9 &&
                 entranceCell.y + first.y <= 15);
    AddEntrance(pWalled, "Gate", Centre(entranceCell.x, entranceCell.y), nFacing);
    std::vector<CGameSprite*> party = NewParty(2);

    EXPECT_EQ(Travel(party[0], NewRegion("AR0300", "Gate")), kDone);

    const POINT placed = CellOf(party[1]->m_pos);
    EXPECT_FALSE(placed.x >= 24 && placed.x <= 28 && placed.y >= 10 && placed.y <= 14);
    EXPECT_TRUE(pWalled->CheckLOS(party[0]->m_pos, party[1]->m_pos, party[0]->m_sightTerrainTable, TRUE));
    EXPECT_LE(CellDistance(party[0]->m_pos, party[1]->m_pos), 2);
}

// Into the maze only the party's first character goes.
TEST_F(AreaTravelTest, IntoTheMazeOnlyTheFirstCharacterGoes)
{
    NeverSave(m_area);
    CGameArea* pMaze = NewLoadedArea(2, story::kMazeArea);
    AddEntrance(pMaze, "Start", Centre(10, 10), 2);
    std::vector<CGameSprite*> party = NewParty(3);

    EXPECT_EQ(Travel(party[1], NewRegion(story::kMazeArea, "Start")), kDone);

    EXPECT_EQ(party[0]->m_pArea, pMaze);
    EXPECT_EQ(party[1]->m_pArea, m_area);
    EXPECT_EQ(party[2]->m_pArea, m_area);
}

// ---- Auto-save ----

// The auto-save is skipped in the maze areas (all but four), once the gate
// has closed behind a visited maze, at the fortress port and on the last
// journey; elsewhere it runs.
TEST_F(AreaTravelTest, TheAutoSaveIsSkippedWhereTheStoryForbidsIt)
{
    struct Case {
        const char* current;
        const char* region;
        const char* destination;
        const char* entrance;
        int32_t counter;
        int32_t visited;
        bool saved;
    };
    const Case cases[] = {
        {"AR0100", "door", "AR0200", "E1", 0, 0, true},
        {"AR1301", "door", "AR0200", "E1", 0, 0, false},
        {"XAR13Q", "door", "AR0200", "E1", 0, 0, false},
        {"ar13fy", "door", "AR0200", "E1", 0, 0, true},
        {"AR13EN", "door", "AR0200", "E1", 0, 0, true},
        {"AR0100", "door", "AR0200", "E1", 50, 1, false},
        {"AR0100", "door", "AR0200", "E1", 49, 1, true},
        {"AR0100", "door", "AR0200", "E1", 50, 0, true},
        {"AR0202", "Fort_Port", "AR0200", "E1", 0, 0, false},
        {"AR0100", "door", "AR3017", "FR0502", 0, 0, false},
    };
    CGameArea* pLast = NewLoadedArea(2, "AR3017");
    AddEntrance(pLast, "FR0502", Centre(12, 12), 0);
    AddEntrance(m_other, "E1", Centre(20, 15), 4);
    SetGlobal(story::kStoryCounter, 0);
    SetGlobal(story::kMazeVisited, 0);
    for (const Case& c : cases) {
        m_area->resourceName = c.current;
        NeverSave(m_area);
        Global(story::kStoryCounter)->m_intValue = c.counter;
        Global(story::kMazeVisited)->m_intValue = c.visited;
        Game().m_currentSaveName = "";
        Game().m_visibleAreaIndex = 0;
        CGameSprite* pTraveller = NewMember(Centre(4, 4));
        EXPECT_EQ(Travel(pTraveller, NewRegion(c.destination, c.entrance, c.region)), kDone) << c.current;
        EXPECT_EQ(Game().m_currentSaveName == CString("000000000-Auto-Save"), c.saved)
            << c.current << " " << c.region << " " << c.destination << " " << c.counter << " " << c.visited;
        EmptyParty();
    }
}

// ---- The maze gate ----

// With the gate closed and the maze not visited, a listed exit plays the
// maze movie on the first tick and changes nothing; on the second the
// travel goes to the maze entrance, with the number of the area left and
// the region's launch point kept for the way back.
TEST_F(AreaTravelTest, AListedExitLeadsIntoTheMazeAfterItsMovie)
{
    NeverSave(m_area);
    CGameArea* pMaze = NewLoadedArea(2, story::kMazeArea);
    AddEntrance(pMaze, story::kMazeEntrance, Centre(10, 10), 2);
    AddEntrance(m_other, "E1", Centre(20, 15), 4);
    SetGlobal(story::kStoryCounter, 50);
    SetGlobal(story::kMazeVisited, 0);
    SetGlobal(story::kMazeExitLocation, 0);
    SetGlobal(story::kMazeExitX, 0);
    SetGlobal(story::kMazeExitY, 0);
    std::vector<CGameSprite*> party = NewParty(2);
    // "to0200" is a listed exit of "AR0100".
    CGameTrigger* pRegion = NewRegion("AR0200", "E1", "to0200");

    EXPECT_EQ(Travel(party[0], pRegion, 0), kBusy);
    EXPECT_EQ(party[0]->m_pArea, m_area);
    EXPECT_EQ(Global(story::kMazeExitLocation)->m_intValue, 0);

    EXPECT_EQ(Travel(party[0], pRegion, 1), kDone);
    EXPECT_EQ(party[0]->m_pArea, pMaze);
    EXPECT_EQ(CellDistance(party[0]->m_pos, Centre(10, 10)), 0);
    EXPECT_EQ(party[1]->m_pArea, m_area);
    EXPECT_EQ(Global(story::kMazeExitLocation)->m_intValue, 100);
    EXPECT_EQ(Global(story::kMazeExitX)->m_intValue, 333);
    EXPECT_EQ(Global(story::kMazeExitY)->m_intValue, 222);
    EXPECT_EQ(Game().m_currentSaveName, CString());
}

// With the maze visited, the listed exit plays the last movie, then ends
// the game; nobody moves.
TEST_F(AreaTravelTest, AListedExitAfterTheMazeEndsTheGame)
{
    AddEntrance(m_other, "E1", Centre(20, 15), 4);
    SetGlobal(story::kStoryCounter, 50);
    SetGlobal(story::kMazeVisited, 1);
    SetGlobal(story::kGameOver, 0);
    std::vector<CGameSprite*> party = NewParty(1);
    CGameTrigger* pRegion = NewRegion("AR0200", "E1", "TO0200");

    EXPECT_EQ(Travel(party[0], pRegion, 0), kBusy);
    EXPECT_EQ(Global(story::kGameOver)->m_intValue, 0);
    EXPECT_EQ(Travel(party[0], pRegion, 1), kDone);
    EXPECT_EQ(Global(story::kGameOver)->m_intValue, 1);
    EXPECT_EQ(party[0]->m_pArea, m_area);
}

// From the maze every region leads to the stored exit: the area of the
// stored number at the stored point.
TEST_F(AreaTravelTest, TheMazeLeadsBackToTheStoredExit)
{
    struct Case {
        int32_t location;
        const char* area;
    };
    uint8_t nSlot = 2;
    m_area->resourceName = story::kMazeArea;
    NeverSave(m_area);
    for (const Case& c : {Case{502, "AR0502"}, Case{1200, "AR1200"}, Case{7, "AR07"}}) {
        SCOPED_TRACE(c.area);
        CGameArea* pExit = NewLoadedArea(nSlot++, c.area);
        SetGlobal(story::kMazeExitLocation, c.location);
        SetGlobal(story::kMazeExitX, Centre(30, 25).x);
        SetGlobal(story::kMazeExitY, Centre(30, 25).y);
        SetGlobal(story::kMazeExitTaken, 0);
        CGameSprite* pTraveller = NewMember(Centre(4, 4));

        EXPECT_EQ(Travel(pTraveller, NewRegion("AR0200", "E1")), kDone);
        EXPECT_EQ(pTraveller->m_pArea, pExit);
        EXPECT_EQ(CellDistance(pTraveller->m_pos, Centre(30, 25)), 0);
        EXPECT_EQ(Global(story::kMazeExitTaken)->m_intValue, 1);

        EmptyParty();
        Game().m_visibleAreaIndex = 0;
    }
}

// The exit number comes from the last four characters of the area left, or
// from the whole name when it is shorter; story variables missing from the
// table read as 0 and are not written.
TEST_F(AreaTravelTest, TheExitNumberOfAShortAreaNameAndMissingVariables)
{
    CGameArea* pMaze = NewLoadedArea(2, story::kMazeArea);
    AddEntrance(pMaze, story::kMazeEntrance, Centre(10, 10), 2);
    // The visible area has a short name; the traveller stands in "AR0100"
    // where "to0200" is listed.
    CGameArea* pShort = NewLoadedArea(3, "77");
    NeverSave(m_area);
    SetGlobal(story::kStoryCounter, 50);
    SetGlobal(story::kMazeVisited, 0);
    SetGlobal(story::kMazeExitLocation, 0);
    std::vector<CGameSprite*> party = NewParty(1);
    Game().m_visibleAreaIndex = pShort->areaSlot;

    EXPECT_EQ(Travel(party[0], NewRegion("AR0200", "E1", "to0200"), 1), kDone);
    EXPECT_EQ(party[0]->m_pArea, pMaze);
    EXPECT_EQ(Global(story::kMazeExitLocation)->m_intValue, 77);
    EXPECT_EQ(Global(story::kMazeExitX), nullptr);
    EXPECT_EQ(Global(story::kMazeExitY), nullptr);
}

// The story cases that choose the destination: the sabotaged exit, the
// shadow movie once before its areas, the last area alone; the region's own
// destination otherwise.
TEST_F(AreaTravelTest, StoryCasesChooseTheDestination)
{
    struct Case {
        const char* current;
        const char* region;
        const char* destination;
        const char* entrance;
        int32_t sabotage;
        int32_t moviePlayed;
        int16_t result;
        const char* arrivedIn;   // null: nobody moved
        int32_t moviePlayedAfter;
    };
    const Case cases[] = {
        {"AR0502", "to0512", "AR0200", "E1", 5, 0, kDone, "AR0513", 0},
        {"AR0502", "TO0512", "AR0200", "E1", 7, 0, kDone, "AR0513", 0},
        {"AR0502", "to0512", "AR0200", "E1", 6, 0, kDone, "AR0200", 0},
        {"AR0502", "to0513", "AR0200", "E1", 5, 0, kDone, "AR0200", 0},
        {"AR0100", "door", "AR0206", "FR0201", 0, 0, kBusy, nullptr, 1},
        {"AR0100", "door", "ar0200", "fr0201", 0, 1, kDone, "AR0200", 1},
        {"AR0100", "door", "AR1800", "FR1700", 0, 0, kDone, "AR1800", 0},
    };
    uint8_t nSlot = 2;
    for (const char* szArea : {"AR0513", "AR0206", "AR1800"}) {
        CGameArea* pArea = NewLoadedArea(nSlot++, szArea);
        AddEntrance(pArea, "E1", Centre(20, 15), 4);
        AddEntrance(pArea, "FR0201", Centre(20, 15), 4);
        AddEntrance(pArea, "FR1700", Centre(20, 15), 4);
    }
    AddEntrance(m_other, "E1", Centre(20, 15), 4);
    AddEntrance(m_other, "FR0201", Centre(20, 15), 4);
    SetGlobal(story::kSabotage, 0);
    SetGlobal(story::kShadowMoviePlayed, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + c.region + " " + c.destination);
        m_area->resourceName = c.current;
        NeverSave(m_area);
        Global(story::kSabotage)->m_intValue = c.sabotage;
        Global(story::kShadowMoviePlayed)->m_intValue = c.moviePlayed;
        Game().m_visibleAreaIndex = 0;
        CGameSprite* pTraveller = NewMember(Centre(4, 4));
        EXPECT_EQ(Travel(pTraveller, NewRegion(c.destination, c.entrance, c.region)), c.result);
        if (c.arrivedIn == nullptr)
            EXPECT_EQ(pTraveller->m_pArea, m_area);
        else
            EXPECT_EQ(pTraveller->m_pArea, Game().GetLoadedArea(c.arrivedIn));
        EXPECT_EQ(Global(story::kShadowMoviePlayed)->m_intValue, c.moviePlayedAfter);
        EmptyParty();
    }
}

} // namespace
