// The cell projectile: launch, flight and arrival on the demo area, its
// facing sequences and its draw into the view.
#include "kelvor/projectile/ProjectileHarness.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "projectile/CParticle.h"
#include "video/DkVidImage.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cellprojectiletest {

// One frame per sequence, width x height, its centre at (cx, cy).
std::string InkCell(int sequences, uint16_t width, uint16_t height, int16_t cx, int16_t cy)
{
    // Gives every sequence exactly one frame, so a draw shows the same picture whenever it
    // happens, and a pixel's place depends on the anchor, the centre and any mirroring.
    return projectiletest::CellFile(std::vector<int>(static_cast<size_t>(sequences), 1), width, height,
                                    projectiletest::kInkIndex, POINT{cx, cy});
}

} // namespace cellprojectiletest

namespace {

using projectiletest::Glow;

// Tests work on projectiles in two ways. FireCell puts a heap projectile into the area, where Tick
// flies it and may destroy it; such tests keep the id and ask Registered before touching the
// pointer again. The others build a projectile on the stack, call its methods directly or place it
// with ShowAt, and it goes with the scope.
class CellProjectileTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using cellprojectiletest::InkCell;
        // Of the shadow index, which is keyed out: as a second image it hides
        // nothing of the main one.
        return {{"TSTFLY.BAM", projectiletest::CellFile(1, 4, 8, 8, 1)},
                {"TSTDIR8.BAM", projectiletest::CellFile(5, 1)},
                {"TSTDIR16.BAM", projectiletest::CellFile(9, 1)},
                // Drawn to the right of its anchor only: mirrored, to its left.
                {"TSTSIDE.BAM", InkCell(5, 8, 4, 0, 2)},
                {"TSTBIG.BAM", InkCell(1, 200, 200, 0, 0)}};
    }

    // A fired projectile of the cell that updates on every tick.
    CProjectileCell* FireCell(const char* cell, int32_t sourceId, int32_t targetId, uint8_t fromHeight = 0)
    {
        auto* pProjectile = new CProjectileCell(CResourceName(cell));
        // The launch height has to be chosen before Fire, which works out the height at the start
        // of the flight. With 1 the flight begins at height 32.
        pProjectile->SetLaunchFromHeight(fromHeight);
        // A failed Fire has already deleted the projectile, so there is nothing to free here and
        // the pointer must not be used again.
        if (!pProjectile->Fire(m_pArea, sourceId, targetId, 0, 0, 0, 0))
            return nullptr;
        pProjectile->m_updateMask = 0;
        m_pArea->RefreshObjectLists();
        return pProjectile;
    }

    // A cell that is drawn where it stands: seen, on an open cell, inside the
    // view of a 32-bit image mode at the area's origin.
    void ShowAt(CProjectileCell& projectile, POINT at)
    {
        // An existing mode is kept, so a test that needs an empty picture calls UseImageMode
        // itself before coming here.
        if (!m_mode)
            UseImageMode(32);
        // The position is read in two grids: visibility cells of 32 x 32 and search cells of 16 x
        // 12. The point (100, 100) lies in visibility cell (3, 3) and search cell (6, 8).
        projectile.m_pos = at;
        *m_pArea->visibility.CellAt(at.x / 32, at.y / 32) |= 1;
        // A cost of 255 means the cell is closed to this projectile's terrain table, and it would
        // then not be drawn. A failed assertion leaves only this helper, not the test that called
        // it.
        ASSERT_NE(m_pArea->searchMap.GetFootprintCost(POINT{at.x / 16, at.y / 12}, projectile.m_terrainTable, 3), 255);
    }
    // The top byte of the pixel is masked off, so anything but black counts as ink. This works as
    // long as the background of the picture is black.
    bool Inked(int x, int y) { return (ScreenPixel(x, y) & 0xFFFFFF) != 0; }
};

TEST_F(CellProjectileTest, ConstructionBuildsTheCellAndTheFlightDefaults)
{
    CProjectileCell projectile(CResourceName("TSTFLY"));
    ASSERT_NE(projectile.m_pMainCell, nullptr);
    EXPECT_EQ(projectile.m_pMainCell->GetResourceName(), "TSTFLY");
    EXPECT_EQ(projectile.m_pMainCell->GetSequenceCount(), 1);
    EXPECT_EQ(projectile.GetSpeed(), 10);
    EXPECT_EQ(projectile.GetDrawFlags(), 0x20000u);
    EXPECT_EQ(projectile.m_parentId, -1);
    EXPECT_EQ(projectile.m_visible, 1);
    EXPECT_EQ(projectile.m_directionCount, 1);
    // The value 255 closes a terrain to the projectile and 5 is the ordinary cost; ShowAt tests
    // against the same 255.
    for (int i = 0; i < CProjectile::TERRAIN_TABLE_SIZE; ++i)
        EXPECT_EQ(projectile.m_terrainTable[i], (i == 0 || i == 10 || i == 13) ? 255 : 5) << i;
    // An unknown cell leaves an image without a resource, which draws nothing.
    CProjectileCell unknown(CResourceName("NOSUCH"));
    ASSERT_NE(unknown.m_pMainCell, nullptr);
    EXPECT_EQ(unknown.m_pMainCell->GetResourceObject(), nullptr);
}

TEST_F(CellProjectileTest, ATargetOrSourceThatCannotBeReadDeletesItInsideFire)
{
    CGameObject& standing = NewPlainObject({400, 300});
    const int32_t nobody = 0x7FFF1234;
    // One launch lacks the target and the other the source, so each lookup has to fail by itself.
    const std::pair<int32_t, int32_t> launches[] = {{standing.GetId(), nobody}, {nobody, standing.GetId()}};
    for (const auto& [sourceId, targetId] : launches) {
        auto* pProjectile = new CProjectileCell(CResourceName("TSTFLY"));
        pProjectile->AddEffect(Glow());    // dies with it (the leak check sees it)
        // From here on pProjectile dangles, which is why the next check goes through the area's
        // list and not through the pointer.
        EXPECT_FALSE(pProjectile->Fire(m_pArea, sourceId, targetId, 0, 0, 0, 0));
        EXPECT_TRUE(Projectiles().empty());
    }
}

TEST_F(CellProjectileTest, ANonCreatureTargetKeepsTheLaunchHeightAndArrivesWithinReach)
{
    CGameObject& source = NewPlainObject({300, 300});
    CGameObject& target = NewPlainObject({500, 360});
    CProjectileCell* pProjectile = FireCell("TSTFLY", source.GetId(), target.GetId(), 1);
    ASSERT_NE(pProjectile, nullptr);
    const int32_t id = pProjectile->GetId();
    EXPECT_EQ(pProjectile->m_pos.x, 300);
    EXPECT_EQ(pProjectile->m_pos.y, 300);
    // A plain object has no frame whose middle could be aimed at, so the start distance is set to
    // 1 instead of 200 * 200 + 60 * 60, and there is no height to lose.
    EXPECT_EQ(pProjectile->m_startDistanceSquared, 1);
    EXPECT_EQ(pProjectile->m_launchHeight, 0);
    EXPECT_EQ(pProjectile->m_facing, pProjectile->GetDirection(500, 360));
    // The reach is one more than a step, here 11, measured in screen pixels. After 20 steps about
    // 15 pixels are left, after 21 about 5, so the 22nd update finds the target within reach.
    const int reach = pProjectile->GetSpeed() + 1;
    int updates = 0;
    // The limit of 100 only ends the loop if the projectile never arrives; the check after the
    // loop then fails.
    while (Registered(id) && updates < 100) {
        EXPECT_EQ(pProjectile->m_height, 32);
        // The distance is taken before the tick, because arrival deletes the projectile and its
        // position could not be read afterwards.
        const int dx = target.m_pos.x - pProjectile->m_pos.x;
        const int dy = target.m_pos.y - pProjectile->m_pos.y;
        const bool inReach = dx * dx + dy * dy <= reach * reach;
        Tick();
        // It arrives on the first update that starts within reach, not before.
        EXPECT_EQ(Registered(id), !inReach) << updates;
        ++updates;
    }
    EXPECT_FALSE(Registered(id));
    // About 215 units of the ground plane at 10 an update, then the arrival.
    EXPECT_EQ(updates, 22);
}

TEST_F(CellProjectileTest, ACreatureTargetGetsTheEffectsAsItsHeightSinksToTheMiddle)
{
    CGameObject& source = NewPlainObject({300, 300});
    CGameSprite& target = NewCreature({420, 300});
    CProjectileCell* pProjectile = FireCell("TSTFLY", source.GetId(), target.GetId(), 1);
    ASSERT_NE(pProjectile, nullptr);
    pProjectile->AddEffect(Glow());
    const int32_t id = pProjectile->GetId();
    RECT box = {0, 0, 0, 0};
    POINT centre = {0, 0};
    target.GetAnimation().GetCurrentFrameBounds(box, centre, target.m_height);
    // L is the height to lose between the launch at 32 and the middle of the creature's frame. A
    // frame 50 high gives 32 - 25 = 7, so the flight ends at 25. A frame higher than 64 makes L
    // negative, and the projectile climbs instead.
    const int16_t L = static_cast<int16_t>(32 - ((box.bottom - box.top) >> 1));
    EXPECT_EQ(pProjectile->m_launchHeight, L);
    EXPECT_EQ(pProjectile->m_startDistanceSquared, 120 * 120);
    int32_t lastHeight = pProjectile->m_height;
    for (int i = 0; i < 40 && Registered(id); ++i) {
        // The tick may deliver the effects and delete the projectile, so registration is checked
        // again before its fields are read.
        Tick();
        if (!Registered(id))
            break;
        // The part still to lose shrinks with the squared distance.
        EXPECT_EQ(32 - pProjectile->m_height, L - pProjectile->m_remainingHeight);
        // The height can only be expected to fall if there is height to lose; with a negative L it
        // rises.
        if (L > 0)
            EXPECT_LE(pProjectile->m_height, lastHeight);
        lastHeight = pProjectile->m_height;
    }
    EXPECT_FALSE(Registered(id));
    // The count is exactly one: the effect went over to the creature on arrival and was not
    // applied on earlier updates.
    EXPECT_EQ(target.m_effects.GetCount(), 1);
}

TEST_F(CellProjectileTest, ADriftingProjectileStepsItsHeightTowardTheTargetsMiddle)
{
    CGameObject& source = NewPlainObject({300, 300});
    CGameSprite& target = NewCreature({500, 300});
    CProjectileCell* pProjectile = FireCell("TSTFLY", source.GetId(), target.GetId(), 1);
    ASSERT_NE(pProjectile, nullptr);
    // Drift is in 1/1024 units and loses 64 a step. Four updates add 512 + 448 + 384 + 320 = 1664,
    // a little over 1.6 units of the ground plane or 1.2 screen pixels, enough to move y off 300.
    pProjectile->SetDrift(POINT{0, 512}, 64);
    RECT box = {0, 0, 0, 0};
    POINT centre = {0, 0};
    target.GetAnimation().GetCurrentFrameBounds(box, centre, target.m_height);
    const int32_t middle = (box.bottom - box.top) / 2;
    // With the middle below 28 the loop runs its full four updates, from 31 down to 28, and never
    // meets the point where the descent stops. The target is 200 pixels away, so the flight is not
    // over by then either.
    ASSERT_LT(middle, 28);
    // One pixel down an update, whatever the distance, until the middle.
    for (int32_t expected = 31; expected >= std::max(middle, 28); --expected) {
        Tick();
        EXPECT_EQ(pProjectile->m_height, expected);
    }
    EXPECT_NE(pProjectile->m_pos.y, 300);    // the drift moved it
}

TEST_F(CellProjectileTest, MoveTowardsStepsInFixedPointWithDecayingDrift)
{
    CProjectileCell projectile(CResourceName("TSTFLY"));
    projectile.m_pos = {100, 90};
    // The fixed position counts in 1/1024, with y stretched by 4/3 to undo the foreshortening:
    // screen y 90 is 120 in the plane. It must agree with m_pos, since the steps are added to it
    // and m_pos is derived from the result.
    projectile.m_fixedPosition = {100 << 10, ((90 << 10) * 4) / 3};
    // Onto its own position: the step (1, 1), no drift, and the destination
    // stays.
    projectile.m_destination = {7, 7};
    // The step of (1, 1) is a mere 1/1024 each way, too small to change the truncated screen
    // position, but it stays in the fixed position and turns up in the sum further down.
    projectile.MoveTowards(100, 90);
    EXPECT_EQ(projectile.m_step.x, 1);
    EXPECT_EQ(projectile.m_step.y, 1);
    EXPECT_EQ(projectile.m_destination.x, 7);
    EXPECT_EQ(projectile.m_pos.x, 100);
    EXPECT_EQ(projectile.m_pos.y, 90);
    // Straight right at speed 10 with a drift (-3, 5) losing 2 a step: the
    // drift is added, then shrinks, a value inside the decay becoming 0.
    projectile.SetDrift(POINT{-3, 5}, 2);
    projectile.MoveTowards(400, 90);
    EXPECT_EQ(projectile.m_step.x, 10 * 1024 - 3);
    EXPECT_EQ(projectile.m_step.y, 5);
    EXPECT_EQ(projectile.m_drift.x, -1);
    EXPECT_EQ(projectile.m_drift.y, 3);
    EXPECT_EQ(projectile.m_destination.x, 400);
    EXPECT_EQ(projectile.m_facing, 12);
    // The drift of -1 is still added to this step, giving 10239, and only then drops to 0. The
    // three x steps make 20477, three short of 20 * 1024, so the position reads 119 and not 120.
    projectile.MoveTowards(400, 90);
    EXPECT_EQ(projectile.m_drift.x, 0);
    EXPECT_EQ(projectile.m_drift.y, 1);
    // 100 + (1 + 10237 + 10239) / 1024, truncated.
    EXPECT_EQ(projectile.m_pos.x, 119);
    // Up the screen: a 3-4-5 step in the unforeshortened plane, y back at 3/4.
    CProjectileCell diagonal(CResourceName("TSTFLY"));
    diagonal.m_pos = {0, 300};
    diagonal.m_fixedPosition = {0, 400 << 10};
    diagonal.SetSpeed(5);
    // The way is 500 long, so speed 5 covers 3 across and 4 up. The plane y goes from 400 to 396,
    // which is 396 * 3 / 4 = 297 on the screen.
    diagonal.MoveTowards(300, 0);    // (300, -400) in the plane
    EXPECT_EQ(diagonal.m_step.x, 3 * 1024);
    EXPECT_EQ(diagonal.m_step.y, -4 * 1024);
    EXPECT_EQ(diagonal.m_pos.x, 3);
    EXPECT_EQ(diagonal.m_pos.y, 297);
}

TEST_F(CellProjectileTest, ADestinationOnThePositionArrivesAtTheNextUpdate)
{
    CGameObject& source = NewPlainObject({300, 300});
    CGameObject& target = NewPlainObject({600, 300});
    CProjectileCell* pProjectile = FireCell("TSTFLY", source.GetId(), target.GetId());
    ASSERT_NE(pProjectile, nullptr);
    const int32_t id = pProjectile->GetId();
    // Without a target id the update goes by m_destination. The old target is 300 pixels away, so
    // only the destination can explain an arrival on the next tick.
    pProjectile->SetTargetId(-1);
    pProjectile->m_destination = pProjectile->m_pos;
    // Moving onto its own position leaves m_destination as set above, and the tiny step does not
    // shift the screen position away from it.
    pProjectile->MoveTowards(pProjectile->m_pos.x, pProjectile->m_pos.y);
    Tick();
    EXPECT_FALSE(Registered(id));
}

TEST_F(CellProjectileTest, ATargetThatLeavesRemovesItWithoutDelivery)
{
    // A plain object taken out of the area, and a creature that leaves it
    // (and with it the registry); either is far out of reach, so the
    // projectile can only have been removed.
    for (bool creature : {false, true}) {
        CGameObject& source = NewPlainObject({300, 300});
        CGameObject& target = creature ? static_cast<CGameObject&>(NewCreature({600, 300}))
                                       : NewPlainObject({600, 300});
        const int32_t targetId = target.GetId();
        CProjectileCell* pProjectile = FireCell("TSTFLY", source.GetId(), targetId);
        ASSERT_NE(pProjectile, nullptr);
        pProjectile->AddEffect(Glow());    // dies with it (the leak check sees it)
        const int32_t id = pProjectile->GetId();
        // One update with the target in place shows that the projectile flies normally, so the
        // removal after the next tick is due to the target leaving.
        Tick();
        ASSERT_TRUE(Registered(id));
        target.RemoveFromArea();
        // The two cases fail in different ways: the creature's id no longer resolves, while the
        // plain object is still found by its id but stands in no area. The projectile has to
        // notice both.
        EXPECT_EQ(Registered(targetId), !creature);
        Tick();
        EXPECT_FALSE(Registered(id)) << creature;
        EXPECT_TRUE(Projectiles().empty());
    }
}

TEST_F(CellProjectileTest, TheSparkleTrailLeavesOneSparklePerUpdate)
{
    CGameObject& source = NewPlainObject({300, 300});
    CGameObject& target = NewPlainObject({700, 300});
    CProjectileCell* pProjectile = FireCell("TSTFLY", source.GetId(), target.GetId(), 1);
    ASSERT_NE(pProjectile, nullptr);
    pProjectile->SetSparkleTrail(1);
    pProjectile->SetSparkleColour(4);
    // Collects the sparkles of all updates so far. Only a sparkle met for the first time has its
    // fields checked, and the size grows by exactly one an update if one sparkle is left each
    // time.
    std::set<CGameSparkle*> seen;
    for (int update = 1; update <= 5; ++update) {
        Tick();
        // The search below walks the area's object lists, so they are brought up to date after the
        // tick that added a sparkle.
        m_pArea->RefreshObjectLists();
        std::set<CGameSparkle*> now;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pSparkle = dynamic_cast<CGameSparkle*>(pObject)) {
                now.insert(pSparkle);
                if (seen.insert(pSparkle).second) {
                    EXPECT_EQ(pSparkle->m_colourSet, 4);
                    EXPECT_EQ(pSparkle->m_mode, CGameSparkle::ModeShower);
                    EXPECT_EQ(pSparkle->m_burstCount, 25);
                    // The sparkle takes the projectile's height, which stays at 32 because the
                    // target is a plain object.
                    EXPECT_EQ(pSparkle->GetPosZ(), 32);
                }
            }
        EXPECT_EQ(seen.size(), static_cast<size_t>(update));
    }
}

TEST_F(CellProjectileTest, ASourceCreatureNextToItsTargetLaunchesFromItsOwnPosition)
{
    CGameSprite& source = NewCreature({300, 300});
    source.m_direction = 12;    // its edge point lies to the right
    POINT edge = {0, 0};
    ASSERT_EQ(CProjectile::GetObjectPosition(source.GetId(), &edge, 1), CGameObjectRegistry::kDone);
    // The edge point must lie more than one search cell, 16 pixels, from the creature's own
    // position; otherwise the two launch points could hardly be told apart.
    ASSERT_GT(edge.x, 316);
    struct Case {
        POINT target;
        bool fromOwnPosition;
    };
    // The edge point's search cell against the target's: one cell across and
    // one down is √2 apart; two across is too far.
    const Case cases[] = {{{edge.x + 16, edge.y + 12}, true},
                          {{edge.x, edge.y}, true},
                          {{edge.x + 32, edge.y}, false},
                          {{edge.x + 300, edge.y}, false}};
    for (const Case& c : cases) {
        CGameObject& target = NewPlainObject(c.target);
        CProjectileCell* pProjectile = FireCell("TSTFLY", source.GetId(), target.GetId());
        ASSERT_NE(pProjectile, nullptr);
        const POINT expected = c.fromOwnPosition ? POINT{300, 300} : edge;
        EXPECT_EQ(pProjectile->m_pos.x, expected.x) << c.target.x;
        EXPECT_EQ(pProjectile->m_pos.y, expected.y) << c.target.x;
        EXPECT_EQ(pProjectile->m_fixedPosition.x, expected.x << 10);
        // The fixed position has to start from the same point as m_pos, or the first step would
        // make the projectile jump. For y 300 this is 400 * 1024.
        EXPECT_EQ(pProjectile->m_fixedPosition.y, ((expected.y << 10) * 4) / 3);
        // Takes the projectile out before the next case, so that none of them is left flying in
        // the area.
        pProjectile->RemoveAndDelete();
    }
}

TEST_F(CellProjectileTest, FacingsPickTheirSequencesWithTheFarOnesMirrored)
{
    struct Case {
        const char* cell;
        int16_t count;
        int32_t mirror;
        int expected[16];
    };
    // There are 16 facings. With 8 directions two neighbours share a sequence, facing / 2;
    // mirrored, those past 4 count back from 8, so facing 11 gives 5 and then 8 - 5 = 3. With 16
    // directions facing 13 gives 16 - 13 = 3. The unmirrored row goes up to 7 though the cell has
    // five sequences: what is checked is the number chosen, not a picture.
    const Case cases[] = {
        {"TSTDIR8", 8, 1, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 2, 2, 1, 1}},
        {"TSTDIR8", 8, 0, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
        {"TSTDIR16", 16, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        CProjectileCell projectile(CResourceName(c.cell));
        projectile.SetDirectionCount(c.count);
        projectile.SetMirrorFarDirections(c.mirror);
        for (int16_t facing = 0; facing < 16; ++facing) {
            // A facing equal to the shown one is skipped, so -1, which is no facing, forces the
            // sequence to be chosen anew.
            projectile.m_shownFacing = -1;
            projectile.SetFacing(facing);
            projectile.UpdateCellSequence(nullptr);
            EXPECT_EQ(projectile.m_pMainCell->GetSequence(), c.expected[facing]) << c.count << " " << facing;
            EXPECT_EQ(projectile.m_shownFacing, facing);
        }
    }
    // One direction, or the facing already shown, changes nothing.
    CProjectileCell single(CResourceName("TSTDIR8"));
    // Sequence 2 is a marker: facing 6 of 8 directions would choose 3, so a 2 that survives proves
    // that nothing was chosen.
    single.m_pMainCell->SetSequence(2);
    single.SetFacing(6);
    single.UpdateCellSequence(nullptr);
    EXPECT_EQ(single.m_pMainCell->GetSequence(), 2);
    single.SetDirectionCount(8);
    // With 8 directions set, the matching shown facing is now the one thing that keeps sequence 2
    // in place.
    single.m_shownFacing = 6;
    single.UpdateCellSequence(nullptr);
    EXPECT_EQ(single.m_pMainCell->GetSequence(), 2);
}

TEST_F(CellProjectileTest, FarFacingsAreDrawnMirrored)
{
    struct Case {
        int16_t facing;
        bool mirrored;
    };
    // Mirroring goes by the facing and not by the sequence: with 8 directions, facings 8 and 9
    // both show sequence 4, yet only 9 is mirrored.
    for (const Case& c : {Case{4, false}, Case{8, false}, Case{9, true}, Case{12, true}, Case{15, true}}) {
        CProjectileCell projectile(CResourceName("TSTSIDE"));
        projectile.SetDirectionCount(8);
        projectile.SetMirrorFarDirections(1);
        projectile.SetFacing(c.facing);
        // Each pass needs an empty picture, since the ink of an unmirrored pass would spoil the
        // check of a mirrored one.
        UseImageMode(32);
        ShowAt(projectile, {100, 100});
        projectile.Render(m_pArea, m_mode.get(), 0);
        // The frame reaches 8 pixels right of its anchor, or left when mirrored.
        EXPECT_EQ(Inked(103, 100), !c.mirrored) << c.facing;
        EXPECT_EQ(Inked(96, 100), c.mirrored) << c.facing;
    }
}

TEST_F(CellProjectileTest, FramesOverTheWorkSurfaceAreClippedTo160)
{
    CProjectileCell projectile(CResourceName("TSTBIG"));
    RECT frame = {0, 0, 0, 0};
    POINT centre = {0, 0};
    // The rectangle reports the full 200 x 200; the limit of 160 applies to the draw alone.
    projectile.GetCellFrameRect(&frame, &centre, nullptr);
    EXPECT_EQ(frame.right, 200);
    EXPECT_EQ(frame.bottom, 200);
    ShowAt(projectile, {40, 20});
    projectile.Render(m_pArea, m_mode.get(), 0);
    EXPECT_TRUE(Inked(40, 20));
    EXPECT_TRUE(Inked(40 + 159, 20 + 159));
    EXPECT_FALSE(Inked(40 + 160, 20));
    EXPECT_FALSE(Inked(40, 20 + 160));
    // This point lies inside the 200 x 200 frame but past 160 both ways, so it is empty because of
    // the clipping.
    EXPECT_FALSE(Inked(40 + 190, 20 + 190));
}

TEST_F(CellProjectileTest, TheGroundGlowAndTheSecondCellWidenTheFrame)
{
    CProjectileCell projectile(CResourceName("TSTSIDE"));    // 8 x 4, centre (0, 2)
    projectile.m_height = 10;
    projectile.m_pSecondCell = new CCellImage(CResourceName("TSTFLY"));    // 8 x 8, centre (4, 4)
    projectile.m_secondCellFlag = 1;
    RECT frame = {0, 0, 0, 0};
    POINT centre = {0, 0};
    // The frame is the union of both cells around a common anchor. Leftwards they need 0 and 4,
    // upwards 12 and 4, which gives the centre (4, 12). To the right they need 8 and 4, so the
    // width is 4 + 8 = 12; downwards the second cell needs 4, so the height is 12 + 4 = 16.
    projectile.GetCellFrameRect(&frame, &centre, nullptr);
    // The main centre moves down by the height to (0, 12).
    EXPECT_EQ(centre.x, 4);
    EXPECT_EQ(centre.y, 12);
    EXPECT_EQ(frame.right, 12);
    EXPECT_EQ(frame.bottom, 16);
    ShowAt(projectile, {100, 100});
    projectile.Render(m_pArea, m_mode.get(), 0);
    // The main cell is lifted by its height above the anchor.
    EXPECT_TRUE(Inked(103, 90));
    // The second cell covers this point at ground level, but it is of the keyed-out shadow index
    // and leaves no ink.
    EXPECT_FALSE(Inked(103, 100));

    // The second cell is switched off so that the glow alone widens the frame.
    projectile.m_secondCellFlag = 0;
    projectile.SetGroundGlow(1);
    projectile.m_glowHalfWidth = 20;
    projectile.m_glowHalfHeight = 6;
    projectile.m_glowLevel = 128;
    // The glow reaches 20 to either side and 6 up and down from the anchor. The width becomes 20 +
    // 20 = 40; the lifted main cell still sets the centre's y at 12, and 12 + 6 gives the height
    // of 18.
    projectile.GetCellFrameRect(&frame, &centre, nullptr);
    EXPECT_EQ(centre.x, 20);
    EXPECT_EQ(centre.y, 12);
    EXPECT_EQ(frame.right, 40);
    EXPECT_EQ(frame.bottom, 18);
    UseImageMode(32);
    ShowAt(projectile, {100, 100});
    projectile.Render(m_pArea, m_mode.get(), 0);
    EXPECT_TRUE(Inked(103, 90));
}

TEST_F(CellProjectileTest, TheGlowBitmapFollowsTheHolderRule)
{
    CProjectileCell projectile(CResourceName("TSTSIDE"));
    projectile.SetGlowBitmap("");
    EXPECT_EQ(projectile.m_useGlowBitmap, 0);
    projectile.SetGlowBitmap("NOSUCH");
    // The flag records that a bitmap was asked for, not that one was found: the holder is left
    // with neither name nor resource. The flag alone therefore does not prove that there is a
    // bitmap to draw.
    EXPECT_EQ(projectile.m_useGlowBitmap, 1);
    EXPECT_TRUE(projectile.m_glowBitmap.GetResRef().IsEmpty());
    EXPECT_EQ(projectile.m_glowBitmap.GetResource(), nullptr);
    projectile.SetGlowBitmap("MPALETTE");
    ASSERT_NE(projectile.m_glowBitmap.GetResource(), nullptr);
    // Kept to compare identity: setting the same name again must leave the holder with the very
    // same resource object.
    CBmpResource* pHeld = projectile.m_glowBitmap.GetResource();
    projectile.SetGlowBitmap("MPALETTE");
    EXPECT_EQ(projectile.m_glowBitmap.GetResource(), pHeld);
    // It draws with the bitmap demanded only for the draw.
    ShowAt(projectile, {100, 100});
    projectile.Render(m_pArea, m_mode.get(), 0);
    EXPECT_TRUE(Inked(103, 100));
}

TEST_F(CellProjectileTest, WhatIsNotShownIsNotDrawn)
{
    enum class Hide { Visible, Unseen, Blocked, OutOfView, Shown };
    // A door on the position's search cell.
    const POINT door = {100 / 16, 100 / 12};
    // Each pass spoils one condition for drawing, and Shown spoils none. Without that last pass a
    // projectile that is never drawn would pass the test as well.
    for (Hide hide : {Hide::Visible, Hide::Unseen, Hide::Blocked, Hide::OutOfView, Hide::Shown}) {
        CProjectileCell projectile(CResourceName("TSTSIDE"));
        UseImageMode(32);
        ShowAt(projectile, {100, 100});
        // The hiding comes after ShowAt, which marks the cell as seen and asserts that it is open,
        // and so would undo or reject it.
        switch (hide) {
        case Hide::Visible: projectile.SetVisible(0); break;
        case Hide::Unseen: *m_pArea->visibility.CellAt(100 / 32, 100 / 32) &= ~CVisibility::ViewerBits; break;
        case Hide::Blocked: m_pArea->searchMap.AddDoorCells(&door, 1); break;
        // Moves the view so far that (100, 100) lies outside it. The Shown pass follows and relies
        // on UseImageMode to bring the view back to the area's origin.
        case Hide::OutOfView: ASSERT_TRUE(m_pArea->viewport.SetViewPosition(400, 300, TRUE)); break;
        case Hide::Shown: break;
        }
        projectile.Render(m_pArea, m_mode.get(), 0);
        EXPECT_EQ(Inked(103, 100), hide == Hide::Shown) << static_cast<int>(hide);
        // The door would outlast the pass, and ShowAt would then fail its open-cell assertion at
        // the same position in the next one.
        if (hide == Hide::Blocked)
            m_pArea->searchMap.RemoveDoorCells(&door, 1);
    }
}

TEST_F(CellProjectileTest, AHiddenProjectileKeepsFlyingAndArrives)
{
    CGameObject& source = NewPlainObject({100, 100});
    CGameSprite& target = NewCreature({260, 100});
    CProjectileCell* pProjectile = FireCell("TSTSIDE", source.GetId(), target.GetId());
    ASSERT_NE(pProjectile, nullptr);
    pProjectile->AddEffect(Glow());
    pProjectile->SetVisible(0);
    UseImageMode(32);
    // Everything on the way is made visible, so that SetVisible(0) is the only reason left for not
    // drawing.
    SeeAll({0, 0, 320, 240});
    const int32_t id = pProjectile->GetId();
    for (int i = 0; i < 40 && Registered(id); ++i) {
        // Drawn before the tick, because the tick may delete the projectile; the loop condition
        // then ends the loop before another draw.
        pProjectile->Render(m_pArea, m_mode.get(), 0);
        Tick();
    }
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    // The frame is 8 pixels wide, so samples 8 apart leave no gap along the row in which it could
    // hide.
    for (int x = 100; x < 260; x += 8)
        EXPECT_FALSE(Inked(x, 100)) << x;
}

TEST_F(CellProjectileTest, CellColoursComeFromTheGradientRows)
{
    CBitmapImage& gradient = m_game->m_masterPalette;
    ASSERT_NE(gradient.GetResource(), nullptr);
    CProjectileCell projectile(CResourceName("TSTFLY"));
    // Each range owns 12 palette entries starting at 4: range 0 fills 4 to 15 and range 6 fills 76
    // to 87. Range 6 is the last one, as the call with 7 below shows.
    for (const auto& [range, row] : {std::pair<int16_t, int16_t>{0, 33}, {6, 73}}) {
        projectile.SetCellColour(range, row);
        for (int i = 0; i < 12; ++i) {
            DWORD colour = 0;
            ASSERT_TRUE(gradient.GetPixelColor(colour, i, row, FALSE));
            EXPECT_EQ(projectile.m_rangePalette.GetEntryValue(static_cast<uint16_t>(4 + 12 * range + i)) & 0xFFFFFF,
                      colour & 0xFFFFFF)
                << range << " " << i;
        }
    }
    EXPECT_TRUE(projectile.m_pMainCell->m_customPalette);
    // The image points at the projectile's own entries instead of holding a copy, so the range
    // palette must stay alive as long as the image draws with it.
    EXPECT_EQ(projectile.m_pMainCell->m_imageState.m_palette.m_pEntries, projectile.m_rangePalette.m_pEntries);
    // A range outside the palette changes no entry.
    const DWORD before = projectile.m_rangePalette.GetEntryValue(4);
    projectile.SetCellColour(7, 12);
    EXPECT_EQ(projectile.m_rangePalette.GetEntryValue(4), before);
}

TEST_F(CellProjectileTest, TheSourceIsReleasedOutsideItsReleaseSequences)
{
    CGameSprite& source = NewCreature({300, 300});
    CProjectileCell projectile(CResourceName("TSTFLY"));
    // The source is set directly, without Fire: the answer depends on this id and on what it
    // resolves to at the time of the call.
    projectile.m_sourceId = source.GetId();
    source.m_sequence = 3;
    EXPECT_EQ(projectile.IsSourceReleased(), 0);
    source.m_sequence = 0;
    EXPECT_EQ(projectile.IsSourceReleased(), 1);
    // A source that cannot be found, like a plain object further down, counts as released, so the
    // answer is 0 only for a creature that is still in one of those sequences.
    projectile.m_sourceId = 0x7FFF1234;
    EXPECT_EQ(projectile.IsSourceReleased(), 1);
    CGameObject& plain = NewPlainObject({200, 200});
    projectile.m_sourceId = plain.GetId();
    EXPECT_EQ(projectile.IsSourceReleased(), 1);
}

} // namespace
