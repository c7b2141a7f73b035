// The three-form missile: the factory's row, the start point on a free side
// of the target inside the view's margins, the fizzle of a view without
// room, the three forms' set-up, the one-thrower rule, the thrower's turning
// and throwing, its removal, and the flight of the small form into its
// target.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace slbltest {

// The value handed to the factory; the made missile reports the index one lower, 237.
constexpr uint16_t kType = 238;
const POINT kViewOrigin = {700, 300};
constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;
// The same view as the origin and size above, written as edges: 700 + 640 = 1340 and 300 + 480 =
// 780. All four constants have to change together.
const RECT kView = {700, 300, 1340, 780};
const POINT kCaster = {800, 420};
// The frame counts here build the test cells and also enter the expected start delays, so the cell
// files and the expectations cannot drift apart.
constexpr int kLauncherFrames = 20;
constexpr int kBowFrames = 10;
constexpr int kAppearFrames = 6;
// A bit in the caster's derived state flags. With it set, a thrower's end time lies 675 clock
// units ahead instead of 375.
constexpr uint32_t kLongThrower = 0x400000;

} // namespace slbltest

class SlblTest : public ProjectileTest {
protected:
    // The second number given to CellFile is the frame count. Changing it for the launcher, bow or
    // appearing cell shifts the start delays that the tests work out from the constants.
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using projectiletest::CellFile;
        return {{"S113SLBL.BAM", CellFile(16, 4)},  {"S113SLNG.BAM", CellFile(16, slbltest::kLauncherFrames)},
                {"S113BOWF.BAM", CellFile(16, slbltest::kBowFrames)}, {"S113BWAR.BAM", CellFile(16, 4)},
                {"S113BLFR.BAM", CellFile(16, 6)},  {"S113BLAP.BAM", CellFile(16, slbltest::kAppearFrames)},
                {"S113BLDP.BAM", CellFile(16, 4)},  {"S113SMOK.BAM", CellFile(1, 4)},
                {"S113BLAR.BAM", CellFile(16, 4)},  {"SE10FIZZ.BAM", CellFile(1, 4)}};
    }

    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, slbltest::kViewOrigin, slbltest::kViewWidth, slbltest::kViewHeight);
        m_caster = &NewCreature(slbltest::kCaster, 2);
    }
    void TearDown() override
    {
        // A running thrower holds this flag at 1, and a test may end with its thrower still in the
        // area. Clearing it keeps the next test's thrower from being turned away.
        g_pSpellVisualMode->m_entryRedirectFlag = 0;
        ProjectileTest::TearDown();
    }

    // Makes the missile without firing it, so a test can still add effects or fire it with
    // arguments of its own. Until then it is in no area and the caller has to dispose of it.
    CSpellVisualSlbl* NewMissile(int16_t level)
    {
        return visualtest::MadeAs<CSpellVisualSlbl>(slbltest::kType, m_caster, level);
    }
    // Fired from the source at the creature, with the random numbers seeded.
    CSpellVisualSlbl* Fired(int16_t level, CGameObject& target, unsigned seed = 1, CGameObject* source = nullptr)
    {
        // Seeding comes after the making and right before Fire, so the first numbers drawn inside
        // Fire are the first of the seed's sequence. The start point test depends on this when it
        // replays them. After a null return the missile must not be touched, since a failed Fire
        // may have deleted it.
        CSpellVisualSlbl* pMissile = NewMissile(level);
        if (pMissile == nullptr)
            return nullptr;
        crt::srand(seed);
        const int32_t sourceId = source != nullptr ? source->GetId() : m_caster->GetId();
        if (!pMissile->Fire(m_pArea, sourceId, target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0))
            return nullptr;
        return pMissile;
    }
    std::vector<CSpellVisualCell*> Cells(const char* name)
    {
        // Fire adds objects to the area, so the lists are refreshed before they are searched;
        // otherwise a cell just added could be missed. The returned pointers are borrowed and go
        // stale once a cell is removed.
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualCell*> found;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pCell = dynamic_cast<CSpellVisualCell*>(pProjectile))
                if (pCell->m_cell == CResourceName(name))
                    found.push_back(pCell);
        return found;
    }

    CGameSprite* m_caster = nullptr;
};

TEST_F(SlblTest, FactoryPassesTheValueAsLevel)
{
    // One level from each form: up to 7 is the small form, 8 to 10 the middle one, 11 and above
    // the thrower.
    for (int16_t level : {1, 8, 12}) {
        CSpellVisualSlbl* pMissile = NewMissile(level);
        ASSERT_NE(pMissile, nullptr);
        EXPECT_EQ(pMissile->level, level);
        EXPECT_EQ(pMissile->GetProjectileIndex(), slbltest::kType - 1);
        EXPECT_EQ(pMissile->m_visible, 0);
        EXPECT_EQ(pMissile->wallOcclusion, 0);
        EXPECT_EQ(pMissile->m_updateMask, 2);
        // This missile was never fired, so it is deleted directly instead of being taken out of
        // the area.
        delete pMissile;
    }
}

// Fires with a known seed, then replays the same random draws to work out where the missile should
// have started.
TEST_F(SlblTest, StartsOnAFreeSideInsideTheViewMargins)
{
    using slbltest::kView;
    struct Case {
        const char* where;
        POINT target;
        std::set<int> angles;   // the small and middle forms' candidates
    };
    // Angles are in degrees with y growing downwards, so 45 and 135 point below the target and 225
    // and 315 above it. A side with too little room strikes out the angles leaning that way: the
    // target at x 1300 is 40 pixels from the right edge, which removes 0, 45 and 315.
    const std::vector<Case> cases = {
        {"near the right edge", {1300, 540}, {225, 180, 135}},
        {"near the left edge", {720, 540}, {0, 315, 45}},
        {"near the top", {1000, 320}, {0, 180, 135, 45}},
        {"near the bottom", {1000, 770}, {0, 315, 225, 180}},
    };
    for (const Case& c : cases) {
        CGameSprite& target = NewCreature(c.target, 255);
        for (int16_t level : {3, 9}) {
            for (unsigned seed = 1; seed <= 25; ++seed) {
                SCOPED_TRACE(testing::Message() << c.where << ", level " << level << ", seed " << seed);
                CSpellVisualSlbl* pMissile = Fired(level, target, seed);
                ASSERT_NE(pMissile, nullptr);
                const POINT start = pMissile->m_pos;
                // The margins are 60 pixels left and right, 70 at the top and 30 at the bottom, so
                // a start lies within x 760 to 1280 and y 370 to 750.
                EXPECT_GE(start.x, kView.left + 60);
                EXPECT_LE(start.x, kView.right - 60);
                EXPECT_GE(start.y, kView.top + 70);
                EXPECT_LE(start.y, kView.bottom - 30);
                // The angle the draw took, and the unclamped point it gives.
                crt::srand(seed);
                std::vector<int> candidates;
                // The list order is part of the expectation, because the draw picks by index. The
                // set in the case sorts its angles upwards and cannot be indexed instead. Near the
                // right edge the list is 225, 180, 135, so a draw of 7 gives 7 % 3 = 1, which is
                // 180.
                for (int angle : {0, 315, 225, 180, 135, 45})
                    if (c.angles.count(angle) != 0)
                        candidates.push_back(angle);
                const int angle = candidates[crt::rand() % static_cast<int>(candidates.size())];
                // The second draw, 200 to 400 pixels inclusive. Swapping it with the angle draw
                // would break the replay.
                const int distance = crt::rand() % 201 + 200;
                const double radians = angle * 3.14159265358979323846 / 180.0;
                // The offset is cut towards zero before it is added, and the comparison below
                // allows one pixel for rounding. Angle 45 at distance 400 from (720, 540) gives
                // 282 both ways, so (1002, 822), and the clamp then pulls y up to 750.
                LONG x = c.target.x + static_cast<LONG>(distance * std::cos(radians));
                LONG y = c.target.y + static_cast<LONG>(distance * std::sin(radians));
                x = std::min<LONG>(std::max<LONG>(x, kView.left + 60), kView.right - 60);
                y = std::min<LONG>(std::max<LONG>(y, kView.top + 70), kView.bottom - 30);
                EXPECT_NEAR(start.x, x, 1);
                EXPECT_NEAR(start.y, y, 1);
                if (c.target.x == 1300)
                    EXPECT_LT(start.x, c.target.x);
                // The fixed position keeps ten fraction bits, so pixel 1000 is stored as 1024000.
                EXPECT_EQ(pMissile->m_fixedPosition.x, start.x << 10);
                pMissile->RemoveAndDelete();
            }
        }
        // The thrower may also stand straight above or below.
        std::set<LONG> thrownFrom;
        // The angle is random, so many seeds are tried; it is enough that one of them puts the
        // thrower straight above or below.
        for (unsigned seed = 1; seed <= 40; ++seed) {
            g_pSpellVisualMode->m_entryRedirectFlag = 0;
            CSpellVisualSlbl* pThrower = Fired(12, target, seed);
            ASSERT_NE(pThrower, nullptr);
            // A straight start keeps the target's x, but the margins still apply: 1300 becomes
            // 1280 and 720 becomes 760, while 1000 stays.
            const LONG straightX = std::min<LONG>(std::max<LONG>(c.target.x, kView.left + 60), kView.right - 60);
            thrownFrom.insert(pThrower->m_pos.x == straightX ? 1 : 0);
            pThrower->RemoveAndDelete();
        }
        EXPECT_EQ(thrownFrom.count(1), 1u) << c.where;
        target.RemoveFromArea();
    }
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);
}

TEST_F(SlblTest, ViewWithoutRoomFizzlesAtTheSource)
{
    // 150 pixels wide: no side has 100 pixels of room.
    UseImageMode(32, {900, 300}, 150, 480);
    CGameSprite& target = NewCreature({975, 540}, 255);
    // Level 5 matters here. The target has 240 pixels free above and below, but the small form's
    // angles all lean sideways, where there are just 75.
    CSpellVisualSlbl* pMissile = NewMissile(5);
    ASSERT_NE(pMissile, nullptr);
    crt::srand(3);
    EXPECT_FALSE(pMissile->Fire(m_pArea, m_caster->GetId(), target.GetId(), 975, 540, 0, 0));
    const std::vector<CSpellVisualCell*> fizzles = Cells("SE10FIZZ");
    ASSERT_EQ(fizzles.size(), 1u);
    // The source lies left of the narrowed view, so this also tells a fizzle at the source from
    // one at the target.
    EXPECT_EQ(fizzles[0]->m_pos.x, slbltest::kCaster.x);
    EXPECT_EQ(fizzles[0]->m_pos.y, slbltest::kCaster.y);
    EXPECT_TRUE(Cells("S113SLBL").empty());
    EXPECT_TRUE(Cells("S113SMOK").empty());
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);
}

TEST_F(SlblTest, FailedPlacingStopsTheFire)
{
    CSpellVisualSlbl* pMissile = NewMissile(5);
    ASSERT_NE(pMissile, nullptr);
    // The target id names nobody: the placing deletes the visual.
    EXPECT_FALSE(pMissile->Fire(m_pArea, m_caster->GetId(), 987654, 1000, 500, 0, 0));
    // Neither smoke nor launcher may appear, which shows that Fire stops before making them when
    // the placing fails. The missile is gone by now and is not touched again.
    EXPECT_TRUE(Cells("S113SMOK").empty());
    EXPECT_TRUE(Cells("S113SLNG").empty());
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);
}

TEST_F(SlblTest, FormsByLevel)
{
    CGameSprite& target = NewCreature({1000, 540}, 255);
    struct Case {
        int16_t level;
        const char* launcher;
        const char* cell;
        int16_t speed;
        uint32_t startDelay;
        int16_t directions;
        const char* arrival;
    };
    // The levels sit on the borders between the forms. The delays follow from the launcher cells:
    // (20 - 12) / 2 + 30 = 34 for the small form and 10 + 23 = 33 for the middle one.
    const Case cases[] = {
        {7, "S113SLNG", "S113SLBL", 1, (slbltest::kLauncherFrames - 12) / 2 + 30, 1, "MOP105"},
        {8, "S113BOWF", "S113BWAR", 20, slbltest::kBowFrames + 23, 16, "MOP505"},
        {10, "S113BOWF", "S113BWAR", 20, slbltest::kBowFrames + 23, 16, "MOP505"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CSpellVisualSlbl* pMissile = Fired(c.level, target);
        ASSERT_NE(pMissile, nullptr);
        EXPECT_EQ(pMissile->m_pMainCell->GetResourceName(), CResourceName(c.cell));
        EXPECT_EQ(pMissile->m_speed, c.speed);
        EXPECT_EQ(pMissile->startDelay, c.startDelay);
        EXPECT_EQ(pMissile->m_directionCount, c.directions);
        EXPECT_EQ(pMissile->m_driftingFlag, 1);
        EXPECT_EQ(pMissile->m_arrivalSound, CResourceName(c.arrival));
        const std::vector<CSpellVisualCell*> launchers = Cells(c.launcher);
        ASSERT_EQ(launchers.size(), 1u);
        EXPECT_EQ(launchers[0]->m_facing, pMissile->m_facing);
        EXPECT_EQ(launchers[0]->m_pos.x, pMissile->m_pos.x);
        EXPECT_EQ(Cells("S113SMOK").size(), 1u);
        EXPECT_EQ(g_pSpellVisualMode->m_entryRedirectFlag, 0);
        // Clears the launcher and smoke along with the missile, so that the next case again counts
        // exactly one of each.
        for (CProjectile* pProjectile : Projectiles())
            pProjectile->RemoveAndDelete();
    }
}

TEST_F(SlblTest, SmallFormAcceleratesIntoTheTargetAndDelivers)
{
    CGameSprite& target = NewCreature({1000, 540}, 255);
    CSpellVisualSlbl* pMissile = NewMissile(3);
    ASSERT_NE(pMissile, nullptr);
    pMissile->AddEffect(projectiletest::Glow());
    crt::srand(1);
    ASSERT_TRUE(pMissile->Fire(m_pArea, m_caster->GetId(), target.GetId(), 1000, 540, 0, 0));
    // The missile deletes itself on arrival, so its id is kept to ask whether it still exists
    // before each further update.
    const int32_t id = pMissile->GetId();
    const int effectsBefore = target.m_effects.GetCount();
    while (pMissile->startDelay != 0)
        pMissile->Update();
    const int16_t speed = pMissile->m_speed;
    // The first update after the delay has run out is the one that starts the acceleration, 4 per
    // update.
    pMissile->Update();
    EXPECT_EQ(pMissile->m_speed, speed + 4);
    // The limit of 200 makes a missile that never arrives fail the check below instead of looping
    // forever.
    for (int i = 0; i < 200 && Registered(id); ++i)
        pMissile->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.m_effects.GetCount(), effectsBefore + 1);
}

TEST_F(SlblTest, ThrowerSetsUpAndOnlyOneRuns)
{
    CGameSprite& target = NewCreature({1000, 540}, 255);
    // Membership has to be in place before the firing, because the thrower takes over the
    // interaction mode for a party member as it is set up.
    visualtest::JoinParty(*m_game, *m_caster);
    const uint32_t now = m_game->m_clock.m_gameTime;
    CSpellVisualSlbl* pThrower = Fired(11, target);
    ASSERT_NE(pThrower, nullptr);
    EXPECT_EQ(pThrower->m_pMainCell->GetResourceName(), CResourceName("S113BLFR"));
    EXPECT_EQ(pThrower->sourceIsPartyMember, 1);
    EXPECT_EQ(pThrower->startDelay, static_cast<uint32_t>(slbltest::kAppearFrames + 29));
    // The clock runs 15 units to the second, so 375 is 25 seconds.
    EXPECT_EQ(pThrower->endTime, now + 375);
    EXPECT_EQ(pThrower->animating, 0);
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 20);
    EXPECT_EQ(g_pSpellVisualMode->m_entryRedirectFlag, 1);
    ASSERT_EQ(Cells("S113BLAP").size(), 1u);

    // A second thrower fizzles at its caster; one whose caster has the
    // long-thrower flag is dropped quietly.
    struct Case {
        uint32_t stateFlags;
        size_t fizzles;
    };
    // The expected number is the total in the area, not the new ones. The first case adds a fizzle
    // and the second must leave the total at 1, so the order of the cases matters.
    for (const Case c : {Case{0, 1}, Case{slbltest::kLongThrower, 1}}) {
        // The last case leaves the long-thrower flag set on the caster, and the final part of this
        // test relies on that.
        m_caster->GetDerivedStats().m_stateFlags = c.stateFlags;
        CSpellVisualSlbl* pSecond = NewMissile(14);
        ASSERT_NE(pSecond, nullptr);
        EXPECT_FALSE(pSecond->Fire(m_pArea, m_caster->GetId(), target.GetId(), 1000, 540, 0, 0));
        EXPECT_EQ(Cells("SE10FIZZ").size(), c.fizzles);
    }
    // The small and middle forms are not held back.
    CSpellVisualSlbl* pSmall = Fired(4, target);
    ASSERT_NE(pSmall, nullptr);
    pSmall->RemoveAndDelete();

    // Its removal drops the cell, gives the interaction mode and the flag back.
    pThrower->RemoveAndDelete();
    EXPECT_EQ(Cells("S113BLDP").size(), 1u);
    EXPECT_EQ(m_game->interactionMode, 0);
    EXPECT_EQ(g_pSpellVisualMode->m_entryRedirectFlag, 0);
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);

    // The long-thrower flag keeps it 45 seconds.
    CSpellVisualSlbl* pLong = Fired(11, target);
    ASSERT_NE(pLong, nullptr);
    EXPECT_EQ(pLong->endTime, m_game->m_clock.m_gameTime + 675);
}

// A party member's thrower throws at the targets the player picks: the
// first is the spell's target, each throw asks for the next pick, and the
// removal leaves no pick awaited.
TEST_F(SlblTest, PartyMembersThrowerThrowsAtEachPick)
{
    CGameSprite& target = NewCreature({1000, 540}, 255);
    CGameSprite& other = NewCreature({1010, 545}, 255);
    m_game->m_partyIds[m_game->m_partyCount++] = m_caster->GetId();
    CSpellVisualSlbl* pThrower = Fired(11, target);
    ASSERT_NE(pThrower, nullptr);
    // The pick is stored as the object's id plus one. That leaves 0 for no pick at all and -1 for
    // a pick still awaited, so a target with id 12 reads 13.
    EXPECT_EQ(m_caster->m_pickedTarget, target.GetId() + 1);
    pThrower->startDelay = 0;
    pThrower->AddEffect(projectiletest::Glow());
    // Turns the thrower straight at the aim to skip the slow turning, then updates until the pick
    // becomes -1, the sign that a blade has left. Forty updates are the limit.
    const auto throwAt = [&](CGameSprite& aim) {
        pThrower->m_facing = pThrower->GetDirection(aim.m_pos.x, aim.m_pos.y);
        for (int i = 0; i < 40 && m_caster->m_pickedTarget != -1; ++i)
            pThrower->Update();
    };
    throwAt(target);
    ASSERT_EQ(m_caster->m_pickedTarget, -1);
    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 20);
    // No pick yet: nothing more is thrown.
    for (int i = 0; i < 10; ++i)
        pThrower->Update();
    // Ten more updates while the pick was awaited must not have added a second blade.
    ASSERT_EQ(Cells("S113BLAR").size(), 1u);
    EXPECT_EQ(Cells("S113BLAR")[0]->m_targetId, target.GetId());
    // The player's next pick.
    m_caster->m_pickedTarget = other.GetId() + 1;
    throwAt(other);
    EXPECT_EQ(m_caster->m_pickedTarget, -1);
    const std::vector<CSpellVisualCell*> blades = Cells("S113BLAR");
    ASSERT_EQ(blades.size(), 2u);
    // The order of the two blades in the list is left open, so the sum of the ids is compared. Two
    // blades at the same target would give a different sum.
    EXPECT_EQ(blades[0]->m_targetId + blades[1]->m_targetId, target.GetId() + other.GetId());
    pThrower->RemoveAndDelete();
    EXPECT_EQ(m_caster->m_pickedTarget, 0);
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);
}

TEST_F(SlblTest, ThrowerTurnsTheShortWayAndThrowsAtFrameTwo)
{
    CGameSprite& target = NewCreature({1000, 540}, 255);
    // A source outside the party has no player picking for it, so the thrower keeps throwing at
    // the spell's own target.
    CGameObject& source = NewPlainObject({800, 420});
    CSpellVisualSlbl* pThrower = Fired(11, target, 1, &source);
    ASSERT_NE(pThrower, nullptr);
    pThrower->AddEffect(projectiletest::Glow());
    const int16_t direction = pThrower->GetDirection(target.m_pos.x, target.m_pos.y);
    pThrower->startDelay = 0;
    // Five steps away on one side, then on the other.
    for (int offset : {5, -5, 8}) {
        SCOPED_TRACE(offset);
        // Adding 16 keeps the remainder from going negative: direction 2 with offset -5 gives 13,
        // not -3.
        pThrower->m_facing = static_cast<int16_t>((direction + offset + 16) % 16);
        std::vector<int16_t> facings;
        while (pThrower->m_facing != direction && facings.size() < 16) {
            pThrower->Update();
            facings.push_back(pThrower->m_facing);
        }
        const int steps = offset == 8 ? 8 : 5;
        // Five steps the short way would be eleven the long way round. An offset of 8 is the exact
        // opposite, where both ways take eight.
        EXPECT_EQ(facings.size(), static_cast<size_t>(steps));
        EXPECT_EQ(pThrower->animating, 0);
    }
    // Facing the target it animates; a blade leaves at every frame 2.
    int throws = 0;
    for (int i = 0; i < 40; ++i) {
        // The frame is read before the update, because the update that finds frame 2 throws the
        // blade and may also move the animation on.
        const bool bFrameTwo = pThrower->m_pMainCell->GetFrame() == 2;
        pThrower->Update();
        if (bFrameTwo)
            ++throws;
    }
    EXPECT_GE(throws, 1);
    const std::vector<CSpellVisualCell*> blades = Cells("S113BLAR");
    // Just the thrower is updated in this loop, so the blades stay where they were made and can
    // all be counted.
    ASSERT_EQ(blades.size(), static_cast<size_t>(throws));
    for (CSpellVisualCell* pBlade : blades) {
        EXPECT_EQ(pBlade->m_speed, 60);
        EXPECT_EQ(pBlade->m_visible, 1);
        EXPECT_EQ(pBlade->m_targetId, target.GetId());
        EXPECT_EQ(pBlade->m_facing, direction);
    }
    // The thrower and its blades are still in the area here, so a zero count means that no share
    // is kept between updates.
    EXPECT_EQ(projectiletest::SharesHeld(Registry()), 0);
}
