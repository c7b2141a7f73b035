// Putting a creature down at a point: where it lands, how its footprint and
// a party member's sight follow it, dropping its walk; turning to a
// direction and towards an object; blacking out the area's view.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "area/CSearchBitmap.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

#include "dravek/TestDisplayMode.h"
#include "kelvor/ai/ActionTestSupport.h"
#include "kelvor/area/PathSearchTest.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace aitest;
using namespace creatureai;
using creaturetest::TestAnimationType;

// A 40 x 30 search map of open ground; cells (20..22, 3) are terrain 8,
// impassable for the walking terrain and open for the sight terrain.
class JumpTest : public CreatureAreaTest {
protected:
    void SetUp() override
    {
        CreatureAreaTest::SetUp();
        std::vector<std::string> rows(kMapCellsY, std::string(kMapCellsX, '.'));
        rows[3].replace(20, 3, "888");
        InstallFiles("bmp", {{"JUMPSR", pathtest::SearchBitmap(rows)}});
        m_area->searchMap.Load(m_area, "JUMPSR");
        m_jumper = NewPlaced(Centre(5, 5));
    }

    // A creature of personal space 1, present, standing with its footprint
    // at the point.
    CGameSprite* NewPlaced(POINT at)
    {
        CGameSprite* pCreature = NewCreature();
        Anim(pCreature).m_personalSpace = 1;
        pCreature->m_pArea = m_area;
        pCreature->m_pos = at;
        pCreature->m_lastSightPoint = at;
        pCreature->m_scheduleActive = TRUE;
        m_area->searchMap.AddObject({at.x / 16, at.y / 12}, 1);
        return pCreature;
    }
    static TestAnimationType& Anim(CGameSprite* pCreature)
    {
        return *static_cast<TestAnimationType*>(pCreature->m_animation.m_animationType);
    }
    static void SetAnimationId(CGameSprite* pCreature, uint16_t id)
    {
        platform::WriteLE16(pCreature->m_baseStats + (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET),
                            id);
    }
    // The sum of every cell's object count.
    int TotalCount() const
    {
        int n = 0;
        for (int32_t y = 0; y < kMapCellsY; ++y)
            for (int32_t x = 0; x < kMapCellsX; ++x)
                n += SearchCount({x * 16, y * 12});
        return n;
    }

    CGameSprite* m_jumper = nullptr;
};

// A free wanted cell: the exact point, the footprint moved with it and the
// fine position set; a taken one: the top-left pixel of the nearest open
// cell.
TEST_F(JumpTest, AJumpLandsOnTheWantedPointOrTheNearestOpenCell)
{
    const POINT to = {33 * 16 + 5, 20 * 12 + 7};
    EXPECT_EQ(m_jumper->JumpToPoint(to.x, to.y, FALSE), kDone);
    EXPECT_EQ(m_jumper->m_pos.x, to.x);
    EXPECT_EQ(m_jumper->m_pos.y, to.y);
    EXPECT_EQ(m_jumper->m_exactPos.x, to.x * 1024);
    EXPECT_EQ(m_jumper->m_exactPos.y, to.y * 4096 / 3);
    EXPECT_EQ(SearchCount(Centre(5, 5)), 0);
    EXPECT_EQ(SearchCount(to), 1);

    CGameSprite* pOther = NewPlaced(Centre(12, 12));
    EXPECT_EQ(m_jumper->JumpToPoint(Centre(12, 12).x, Centre(12, 12).y, FALSE), kDone);
    const POINT at = m_jumper->m_pos;
    EXPECT_EQ(at.x % 16, 0);
    EXPECT_EQ(at.y % 12, 0);
    EXPECT_EQ(std::max(std::abs(at.x / 16 - 12), std::abs(at.y / 12 - 12)), 1);
    EXPECT_EQ(SearchCount(at), 1);
    EXPECT_EQ(SearchCount(pOther->m_pos), 1);
    EXPECT_EQ(TotalCount(), 2);
}

// Beyond the area's width the search starts in column 0 of the wanted row;
// the width itself is used as it is (its column lies just outside the map,
// so the creature lands in the last column).
TEST_F(JumpTest, OnlyCoordinatesBeyondTheAreaStartFromZero)
{
    const int32_t w = m_area->viewport.worldWidth;
    const int32_t h = m_area->viewport.worldHeight;
    ASSERT_EQ(m_jumper->JumpToPoint(w + 1, Centre(0, 7).y, FALSE), kDone);
    EXPECT_EQ(m_jumper->m_pos.x, 0);
    EXPECT_EQ(m_jumper->m_pos.y, 7 * 12);

    ASSERT_EQ(m_jumper->JumpToPoint(w, Centre(0, 7).y, FALSE), kDone);
    EXPECT_EQ(m_jumper->m_pos.x, (kMapCellsX - 1) * 16);
    EXPECT_LE(std::abs(m_jumper->m_pos.y / 12 - 7), 1);

    ASSERT_EQ(m_jumper->JumpToPoint(Centre(9, 0).x, h + 1, FALSE), kDone);
    EXPECT_EQ(m_jumper->m_pos.x, 9 * 16);
    EXPECT_EQ(m_jumper->m_pos.y, 0);
    EXPECT_EQ(TotalCount(), 1);
}

// Movement kind 0 moves the footprint of a present creature; kind 1 only
// while the state bit 1 is set as well; kind 2 never; nor does a creature
// that is not present.
TEST_F(JumpTest, TheFootprintMovesByMovementKindAndPresence)
{
    struct Case {
        const char* name;
        uint8_t kind;
        uint32_t state;
        BOOL present;
        bool moves;
    };
    const Case cases[] = {
        {"kind 0", 0, 0, TRUE, true},
        {"kind 0 absent", 0, 0, FALSE, false},
        {"kind 1", 1, 0, TRUE, false},
        {"kind 1 with the state bit", 1, 1, TRUE, true},
        {"kind 2", 2, 1, TRUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT from = m_jumper->m_pos;
        const POINT to = {from.x + 5 * 16, from.y};
        Anim(m_jumper).movementKind = c.kind;
        m_jumper->GetDerivedStats().m_stateFlags = c.state;
        m_jumper->m_renderActive = c.present;
        EXPECT_EQ(m_jumper->JumpToPoint(to.x, to.y, FALSE), kDone);
        EXPECT_EQ(m_jumper->m_pos.x, to.x);
        EXPECT_EQ(SearchCount(from), c.moves ? 0 : 1);
        EXPECT_EQ(SearchCount(to), c.moves ? 1 : 0);
        // Back to one footprint under the creature for the next case.
        if (!c.moves) {
            m_area->searchMap.RemoveObject({from.x / 16, from.y / 12}, 1);
            m_area->searchMap.AddObject({to.x / 16, to.y / 12}, 1);
        }
        ASSERT_EQ(TotalCount(), 1);
    }
}

// Animations 0x4400 to 0x4FFF look for a free cell with the sight terrain.
TEST_F(JumpTest, SomeAnimationsLandWhereOnlyTheirSightReaches)
{
    const POINT to = Centre(21, 3);
    for (uint16_t id : {0x4000, 0x43FF, 0x5400}) {
        SCOPED_TRACE(id);
        SetAnimationId(m_jumper, id);
        ASSERT_EQ(m_jumper->JumpToPoint(to.x, to.y, FALSE), kDone);
        EXPECT_NE(m_jumper->m_pos.y / 12, 3);
    }
    for (uint16_t id : {0x4400, 0x4FFF}) {
        SCOPED_TRACE(id);
        SetAnimationId(m_jumper, id);
        ASSERT_EQ(m_jumper->JumpToPoint(to.x, to.y, FALSE), kDone);
        EXPECT_EQ(m_jumper->m_pos.x, to.x);
        EXPECT_EQ(m_jumper->m_pos.y, to.y);
    }
}

// A party member's view on the fog-of-war map goes with it; another
// creature's mark stays where it was.
TEST_F(JumpTest, OnlyAPartyMembersViewMoves)
{
    CGameSprite* pMember = NewPlaced(Centre(2, 2));
    MakePartyMember(pMember);
    CVisibility& fog = m_area->visibility;
    ASSERT_TRUE(fog.AddViewer(pMember->m_pos, pMember->GetId(), pMember->m_sightTerrainTable));
    ASSERT_TRUE(fog.AddViewer(m_jumper->m_pos, m_jumper->GetId(), m_jumper->m_sightTerrainTable));
    const uint8_t memberBit = fog.GetViewerBit(pMember->GetId());
    const uint8_t otherBit = fog.GetViewerBit(m_jumper->GetId());
    const POINT far = Centre(35, 25);
    const auto Seen = [&](POINT at, uint8_t bit) { return (fog.GetCell(at.x / 32, at.y / 32) & bit) != 0; };

    ASSERT_EQ(pMember->JumpToPoint(far.x, far.y, FALSE), kDone);
    EXPECT_TRUE(Seen(far, memberBit));
    EXPECT_FALSE(Seen(Centre(2, 2), memberBit));
    EXPECT_EQ(pMember->m_lastSightPoint.x, far.x);

    const POINT from = m_jumper->m_pos;
    ASSERT_EQ(m_jumper->JumpToPoint(far.x - 16, far.y, FALSE), kDone);
    EXPECT_FALSE(Seen(far, otherBit));
    EXPECT_TRUE(Seen(from, otherBit));
    EXPECT_EQ(m_jumper->m_lastSightPoint.x, from.x);
}

// A creature walking a path is told to drop it. In no area nothing
// happens.
TEST_F(JumpTest, AJumpStopsTheWalkAndNeedsAnArea)
{
    ASSERT_EQ(m_jumper->JumpToPoint(Centre(8, 8).x, Centre(8, 8).y, FALSE), kDone);
    EXPECT_TRUE(QueuedOf<CMessage>().empty());

    m_jumper->SetPath(new int32_t[2]{pathtest::Key(8, 8), pathtest::Key(9, 8)}, 2);
    ASSERT_EQ(m_jumper->JumpToPoint(Centre(9, 9).x, Centre(9, 9).y, TRUE), kDone);
    EXPECT_EQ(QueuedOf<CMessageClearPath>().size(), 1u);

    // The jump action goes to its point.
    m_app->m_cMessageQueue.RemoveAll();
    m_jumper->ClearPath();
    m_jumper->m_curAction = CScriptAction(kActionJumpToActionPoint, Centre(15, 4), 0, 0);
    EXPECT_EQ(m_jumper->JumpToActionPoint(), kDone);
    EXPECT_EQ(m_jumper->m_pos.x, Centre(15, 4).x);

    m_app->m_cMessageQueue.RemoveAll();
    const POINT before = m_jumper->m_pos;
    m_jumper->m_pArea = nullptr;
    EXPECT_EQ(m_jumper->JumpToPoint(Centre(20, 20).x, Centre(20, 20).y, TRUE), kFailed);
    EXPECT_EQ(m_jumper->m_pos.x, before.x);
    EXPECT_EQ(m_jumper->m_pos.y, before.y);
    EXPECT_TRUE(QueuedOf<CMessage>().empty());
    m_jumper->m_pArea = m_area;
    EXPECT_EQ(TotalCount(), 1);
}

// ---- Facing ----

TEST_F(JumpTest, FacingAnObjectTurnsTowardsIt)
{
    const POINT at = Centre(20, 15);
    m_jumper->m_pos = at;
    struct Case {
        POINT target;
        int32_t facing;
    };
    const Case cases[] = {
        {{at.x + 100, at.y}, 12},
        {{at.x, at.y - 100}, 8},
        {{at.x - 100, at.y}, 4},
        {{at.x, at.y + 100}, 0},
        {{at.x + 100, at.y + 100}, 14},
    };
    CGameSprite* pTarget = NewPlaced(Centre(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        pTarget->m_pos = c.target;
        m_jumper->m_curAction = CScriptAction(kActionFaceObject, Bound(*pTarget), 0, 0, 0);
        EXPECT_EQ(m_jumper->FaceObject(), kDone);
        EXPECT_EQ(m_jumper->m_curAction.m_int1, c.facing);
        EXPECT_EQ(m_jumper->m_desiredDirection, c.facing);
    }
}

TEST_F(JumpTest, FacingNothingOrItselfFails)
{
    m_jumper->m_desiredDirection = 3;
    m_jumper->m_curAction = CScriptAction(kActionFaceObject, Bound(*m_jumper), 0, 0, 0);
    EXPECT_EQ(m_jumper->FaceObject(), kFailed);
    m_jumper->m_curAction = CScriptAction(kActionFaceObject, CAIObjectType(0, 0, 0, 0, 0, 0, 0, 0x7777), 0, 0, 0);
    EXPECT_EQ(m_jumper->FaceObject(), kFailed);
    EXPECT_EQ(m_jumper->m_desiredDirection, 3);
}

// A negative direction picks one at random and keeps it in the action.
TEST_F(JumpTest, FacingDirectionMinusOneTurnsAtRandom)
{
    std::vector<bool> seen(16, false);
    for (int i = 0; i < 200; ++i) {
        m_jumper->m_curAction = CScriptAction(kActionFaceDirection, -1);
        ASSERT_EQ(m_jumper->FaceDirection(), kDone);
        const int32_t d = m_jumper->m_curAction.m_int1;
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 15);
        EXPECT_EQ(m_jumper->m_desiredDirection, d);
        seen[static_cast<size_t>(d)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 16);

    m_app->m_cMessageQueue.RemoveAll();
    m_jumper->m_curAction = CScriptAction(kActionFaceDirection, 5);
    EXPECT_EQ(m_jumper->FaceDirection(), kDone);
    EXPECT_EQ(m_jumper->m_desiredDirection, 5);
}

// ---- The black-out ----

TEST_F(JumpTest, TheBlackOutFillsTheAreasViewOnTheBackSurface)
{
    EXPECT_EQ(m_jumper->BlackOutAreaView(), kDone);

    dravektest::ImageMode mode(32, 320, 200);
    m_app->m_display.m_currentBitDepth = 32;
    m_app->m_display.SetCurrentDisplayMode(&mode);
    mode.Fill(0xFFFFFF);
    m_area->viewport.viewRect = {10, 20, 110, 70};
    EXPECT_EQ(m_jumper->BlackOutAreaView(), kDone);
    m_app->m_display.SetCurrentDisplayMode(nullptr);
    EXPECT_EQ(mode.Pixel(10, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(mode.Pixel(109, 69) & 0xFFFFFF, 0u);
    EXPECT_NE(mode.Pixel(110, 69) & 0xFFFFFF, 0u);
    EXPECT_NE(mode.Pixel(9, 20) & 0xFFFFFF, 0u);
    EXPECT_NE(mode.Pixel(10, 70) & 0xFFFFFF, 0u);
}

} // namespace
