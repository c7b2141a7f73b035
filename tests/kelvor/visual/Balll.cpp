// The ball ring: where it sets its balls out, what each ball carries, the
// ring that cannot fire, and the balls' hovering, release, flight and bolt.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ballltest {

const POINT kCaster = {1000, 600};
const POINT kTarget = {1300, 600};
// The caster's animation sequence while its casting still holds the balls.
constexpr uint16_t kReleaseSequence = 3;
// Sequence 0 forms the ball, sequence 1 loops.
constexpr int kFrames = 3;

std::vector<CSpellVisualBalll*> Balls(CSpellVisualBalllRing& ring)
{
    std::vector<CSpellVisualBalll*> balls;
    for (POSITION pos = ring.m_children.GetHeadPosition(); pos != nullptr;)
        balls.push_back(dynamic_cast<CSpellVisualBalll*>(static_cast<CProjectile*>(ring.m_children.GetNext(pos))));
    return balls;
}

} // namespace ballltest

class BalllTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S034BALL.BAM", projectiletest::CellFile(2, ballltest::kFrames)}};
    }
    // A ring of `count` balls fired by the caster at the target, its balls
    // as it made them (in ring order), each ball checked to be in the area.
    // The random numbers are seeded with `seed` once the balls are made,
    // so the ring's first angle is the seed's first draw.
    std::vector<CSpellVisualBalll*> FireRing(int16_t count, CGameSprite& caster, CGameSprite& target, unsigned seed,
                                             int effects = 1)
    {
        auto* pRing = visualtest::MadeAs<CSpellVisualBalllRing>(224, nullptr, count);
        if (pRing == nullptr)
            return {};
        for (int i = 0; i < effects; ++i)
            pRing->AddEffect(projectiletest::Glow());
        const std::vector<CSpellVisualBalll*> balls = ballltest::Balls(*pRing);
        crt::srand(seed);
        EXPECT_FALSE(pRing->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
        for (CSpellVisualBalll* pBall : balls)
            EXPECT_TRUE(pBall != nullptr && Registered(pBall->m_id));
        return balls;
    }
    int Glows(CGameSprite& creature) { return visualtest::CountOf(creature.m_effects, CGameEffect::OPCODE_COLORGLOW_SOLID); }
};

// The factory's two types: the ring of the value's count of balls, made as
// type 225, and the ball itself.
TEST_F(BalllTest, FactoryMakesTheRingAndItsBalls)
{
    crt::srand(5);
    CProjectile* pMade = CProjectile::CreateProjectile(224, nullptr, 3, nullptr);
    auto* pRing = dynamic_cast<CSpellVisualBalllRing*>(pMade);
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(pRing->m_count, 3);
    EXPECT_EQ(pRing->m_childType, 224);
    const std::vector<CSpellVisualBalll*> balls = ballltest::Balls(*pRing);
    ASSERT_EQ(balls.size(), 3u);
    for (CSpellVisualBalll* pBall : balls) {
        ASSERT_NE(pBall, nullptr);
        EXPECT_EQ(pBall->GetProjectileIndex(), 224);
    }
    delete pRing;   // takes its unfired balls with it

    // Each ball draws its bob's direction, then its offset.
    crt::srand(9);
    const int stepDraw = crt::rand();
    const int offsetDraw = crt::rand();
    crt::srand(9);
    pMade = CProjectile::CreateProjectile(225, nullptr, 0, nullptr);
    auto* pBall = dynamic_cast<CSpellVisualBalll*>(pMade);
    ASSERT_NE(pBall, nullptr);
    EXPECT_EQ(pBall->bobStep, (stepDraw & 1) != 0 ? 1 : -1);
    EXPECT_EQ(pBall->bobOffset, offsetDraw % 5);
    EXPECT_EQ(pBall->m_cell, CResourceName("S034BALL"));
    EXPECT_EQ(pBall->m_drawFlags, CSpellVisualCell::DRAW_LUMINANCE);
    EXPECT_EQ(pBall->m_blendValue, 128);
    EXPECT_EQ(pBall->playMode, 2);
    EXPECT_EQ(pBall->m_speed, 0);
    EXPECT_EQ(pBall->m_updateMask, 1u);
    EXPECT_EQ(pBall->m_launchFromHeightFlag, 1);
    EXPECT_EQ(pBall->m_heightMapOffset, 1);
    EXPECT_EQ(pBall->m_groundGlow, 1);
    EXPECT_EQ(pBall->m_glowHalfWidth, 20);
    EXPECT_EQ(pBall->m_glowHalfHeight, 15);
    EXPECT_EQ(pBall->m_directionCount, 1);
    EXPECT_EQ(pBall->m_arrivalSound, CResourceName("BALLL05"));
    EXPECT_EQ(pBall->m_pMainCell->GetSequence(), 0);
    delete pBall;
}

// Four balls sit 90 degrees apart, from a random first angle, on an ellipse
// 200 wide and 150 high around the caster raised by its animation's launch
// height; each carries its own copy of every effect of the ring, and only
// the first is heard.
TEST_F(BalllTest, RingSetsItsBallsOutOnAnEllipseAroundTheRaisedCaster)
{
    CGameSprite& caster = NewCreature(ballltest::kCaster);
    CGameSprite& target = NewCreature(ballltest::kTarget, 200);
    caster.m_sequence = ballltest::kReleaseSequence;
    const POINT centre = {caster.m_pos.x, caster.m_pos.y - caster.m_height - caster.GetAnimation().GetValueB()};
    ASSERT_GT(caster.GetAnimation().GetValueB(), 0);

    for (unsigned seed : {3u, 11u}) {
        SCOPED_TRACE(seed);
        CProjectile* pMade = CProjectile::CreateProjectile(224, nullptr, 4, nullptr);
        auto* pRing = dynamic_cast<CSpellVisualBalllRing*>(pMade);
        ASSERT_NE(pRing, nullptr);
        pRing->AddEffect(projectiletest::Glow());
        pRing->AddEffect(projectiletest::Glow());
        const std::vector<CSpellVisualBalll*> balls = ballltest::Balls(*pRing);
        crt::srand(seed);
        const int first = crt::rand() % 360;
        crt::srand(seed);
        EXPECT_FALSE(pRing->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));

        std::set<CGameEffect*> copies;
        for (size_t i = 0; i < balls.size(); ++i) {
            SCOPED_TRACE(i);
            CSpellVisualBalll* pBall = balls[i];
            ASSERT_TRUE(Registered(pBall->m_id));
            const double radians = (first + 90.0 * static_cast<double>(i)) * M_PI / 180.0;
            EXPECT_NEAR(pBall->m_pos.x, centre.x + 100.0 * std::cos(radians), 1.0);
            EXPECT_NEAR(pBall->m_pos.y, centre.y + 75.0 * std::sin(radians), 1.0);
            EXPECT_EQ(pBall->m_fixedPosition.x, pBall->m_pos.x << 10);
            EXPECT_EQ(pBall->m_fixedPosition.y, (pBall->m_pos.y << 10) * 4 / 3);
            EXPECT_EQ(pBall->ringCentre.x, centre.x);
            EXPECT_EQ(pBall->ringCentre.y, centre.y);
            EXPECT_EQ(pBall->m_visible, 1);
            EXPECT_EQ(pBall->m_speed, 0);
            EXPECT_EQ(pBall->m_driftingFlag, 0);
            EXPECT_EQ(pBall->m_targetId, target.GetId());
            EXPECT_EQ(pBall->m_sourceId, caster.GetId());
            EXPECT_EQ(pBall->m_listType, CGameObject::LIST_FRONT);
            EXPECT_EQ(pBall->m_fireSound, i == 0 ? CResourceName("BALLL02") : CResourceName());
            ASSERT_EQ(pBall->m_effectList.GetCount(), 2);
            for (POSITION pos = pBall->m_effectList.GetHeadPosition(); pos != nullptr;)
                copies.insert(pBall->m_effectList.GetNext(pos));
        }
        EXPECT_EQ(copies.size(), 8u);
        for (CSpellVisualBalll* pBall : balls)
            pBall->RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// By the area's left and top edges the ring points are pulled in to the
// edge, where two balls may share a point.
TEST_F(BalllTest, RingPointsAreClampedIntoTheArea)
{
    CGameSprite& caster = NewCreature({20, 200});
    CGameSprite& target = NewCreature({400, 200}, 200);
    caster.m_sequence = ballltest::kReleaseSequence;
    const LONG centreY = 200 - caster.m_height - caster.GetAnimation().GetValueB();
    // One draw: a first angle of 180 puts the balls at 180, 270, 0 and 90.
    unsigned seed = 1;
    for (;; ++seed) {
        crt::srand(seed);
        if (crt::rand() % 360 == 180)
            break;
    }
    CProjectile* pMade = CProjectile::CreateProjectile(224, nullptr, 4, nullptr);
    auto* pRing = dynamic_cast<CSpellVisualBalllRing*>(pMade);
    ASSERT_NE(pRing, nullptr);
    const std::vector<CSpellVisualBalll*> balls = ballltest::Balls(*pRing);
    crt::srand(seed);
    EXPECT_FALSE(pRing->Fire(m_pArea, caster.GetId(), target.GetId(), 400, 200, 0, 0));
    ASSERT_EQ(balls.size(), 4u);
    EXPECT_EQ(balls[0]->m_pos.x, 0);               // 20 - 100
    EXPECT_EQ(balls[0]->m_pos.y, centreY);
    EXPECT_EQ(balls[1]->m_pos.x, 20);
    EXPECT_EQ(balls[1]->m_pos.y, centreY - 75);
    EXPECT_EQ(balls[2]->m_pos.x, 120);
    EXPECT_EQ(balls[3]->m_pos.x, 20);
    EXPECT_EQ(balls[3]->m_pos.y, centreY + 75);
    for (CSpellVisualBalll* pBall : balls)
        pBall->RemoveAndDelete();

    // In the corner the left and upper balls meet at the edge.
    CGameSprite& cornered = NewCreature({10, 10});
    cornered.m_sequence = ballltest::kReleaseSequence;
    const std::vector<CSpellVisualBalll*> corner = FireRing(4, cornered, target, seed);
    ASSERT_EQ(corner.size(), 4u);
    EXPECT_EQ(corner[0]->m_pos.x, 0);
    EXPECT_EQ(corner[0]->m_pos.y, 0);
    EXPECT_EQ(corner[1]->m_pos.x, 10);
    EXPECT_EQ(corner[1]->m_pos.y, 0);
    for (CSpellVisualBalll* pBall : corner)
        pBall->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// A ring without balls (it is tested before the circle is divided by the
// count), a ring whose caster is gone and one whose target is gone launch
// nothing and are gone with their balls; the leak check sees anything left
// behind.
TEST_F(BalllTest, RingThatCannotFireIsGoneWithItsBalls)
{
    CGameSprite& caster = NewCreature(ballltest::kCaster);
    CGameSprite& target = NewCreature(ballltest::kTarget, 200);
    const size_t before = Projectiles().size();
    for (int16_t count : {int16_t{0}, int16_t{-2}}) {
        auto* pRing = new CSpellVisualBalllRing(count);
        EXPECT_TRUE(pRing->m_children.IsEmpty());
        pRing->AddEffect(projectiletest::Glow());
        EXPECT_FALSE(pRing->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, 0));
    }
    auto* pRing = new CSpellVisualBalllRing(3);
    pRing->AddEffect(projectiletest::Glow());
    EXPECT_FALSE(pRing->Fire(m_pArea, 0x7FFF1234, target.GetId(), 0, 0, 0, 0));
    // At a target that is gone every ball deletes itself in its own Fire;
    // the ring leaves them alone afterwards (the address checker sees any
    // touch).
    pRing = new CSpellVisualBalllRing(3);
    pRing->AddEffect(projectiletest::Glow());
    EXPECT_FALSE(pRing->Fire(m_pArea, caster.GetId(), 0x7FFF1234, 0, 0, 0, 0));
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
    EXPECT_EQ(SharesHeld(), 0);
}

// While the caster's casting holds them the balls bob between -6 and 6 and
// keep still; sequence 0 forms the ball once, then sequence 1 loops.
TEST_F(BalllTest, HeldBallsBobAndLoopTheirSecondSequence)
{
    CGameSprite& caster = NewCreature(ballltest::kCaster);
    CGameSprite& target = NewCreature(ballltest::kTarget, 200);
    caster.m_sequence = ballltest::kReleaseSequence;
    const std::vector<CSpellVisualBalll*> balls = FireRing(2, caster, target, 4);
    ASSERT_EQ(balls.size(), 2u);
    CSpellVisualBalll& ball = *balls[0];
    const POINT at = ball.m_pos;
    const int32_t middle = ball.m_height - ball.bobOffset;
    std::vector<uint16_t> sequences;
    bool bTurned = false;
    for (int i = 0; i < 30; ++i) {
        const int32_t before = ball.m_height;
        const int8_t step = ball.bobStep;
        ball.Update();
        ASSERT_TRUE(Registered(ball.m_id));
        EXPECT_EQ(ball.m_height, before + step);
        EXPECT_EQ(ball.m_height - ball.bobOffset, middle);
        EXPECT_LE(std::abs(ball.bobOffset), 6);
        bTurned = bTurned || ball.bobStep != step;
        sequences.push_back(ball.m_pMainCell->GetSequence());
    }
    EXPECT_TRUE(bTurned);
    EXPECT_EQ(ball.m_speed, 0);
    EXPECT_EQ(ball.m_pos.x, at.x);
    EXPECT_EQ(ball.m_pos.y, at.y);
    // Sequence 0 steps through its frames once (the repeated play turns
    // back on reaching the last) and is not seen again.
    EXPECT_EQ(sequences.front(), 0);
    EXPECT_EQ(std::count(sequences.begin(), sequences.end(), 0), ballltest::kFrames - 2);
    EXPECT_EQ(sequences.back(), 1);
    for (CSpellVisualBalll* pBall : balls)
        pBall->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// Let go on the same update, the balls take independent speeds in 30..90
// and each delivers its own copies: a ring of 4 hands the ring's effect to
// the target four times, and the balls are gone.
TEST_F(BalllTest, ReleasedBallsFlyAtTheirOwnSpeedsAndDeliverEach)
{
    CGameSprite& caster = NewCreature(ballltest::kCaster);
    CGameSprite& target = NewCreature(ballltest::kTarget, 200);
    caster.m_sequence = ballltest::kReleaseSequence;
    const std::vector<CSpellVisualBalll*> balls = FireRing(4, caster, target, 8);
    ASSERT_EQ(balls.size(), 4u);
    std::vector<int32_t> ids;
    for (CSpellVisualBalll* pBall : balls) {
        pBall->Update();
        EXPECT_EQ(pBall->m_speed, 0);
        ids.push_back(pBall->m_id);
    }
    caster.m_sequence = 0;
    std::set<int16_t> speeds;
    for (CSpellVisualBalll* pBall : balls) {
        pBall->Update();
        EXPECT_GE(pBall->m_speed, 30);
        EXPECT_LE(pBall->m_speed, 90);
        speeds.insert(pBall->m_speed);
    }
    EXPECT_GT(speeds.size(), 1u);

    const int before = Glows(target);
    for (int i = 0; i < 60; ++i)
        Tick();
    EXPECT_EQ(Glows(target), before + 4);
    for (int32_t id : ids)
        EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// A ball whose caster has gone is let go at once.
TEST_F(BalllTest, BallWhoseCasterIsGoneIsReleasedAtOnce)
{
    CGameSprite& caster = NewCreature(ballltest::kCaster);
    CGameSprite& target = NewCreature(ballltest::kTarget, 200);
    caster.m_sequence = ballltest::kReleaseSequence;
    const std::vector<CSpellVisualBalll*> balls = FireRing(1, caster, target, 2);
    ASSERT_EQ(balls.size(), 1u);
    balls[0]->Update();
    EXPECT_EQ(balls[0]->m_speed, 0);

    const int32_t casterId = caster.GetId();
    caster.RemoveFromArea();    // and deleted
    ASSERT_FALSE(Registered(casterId));
    balls[0]->Update();
    EXPECT_GE(balls[0]->m_speed, 30);
    EXPECT_LE(balls[0]->m_speed, 90);
    balls[0]->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// A hovering ball draws its bolt to the ring's centre besides its cell; in
// flight only the cell is drawn.
TEST_F(BalllTest, OnlyAHoveringBallDrawsItsBolt)
{
    UseImageMode(32, {900, 450}, 320, 240);
    SeeAll({800, 350, 1300, 800});
    CGameSprite& caster = NewCreature(ballltest::kCaster);
    CGameSprite& target = NewCreature(ballltest::kTarget, 200);
    caster.m_sequence = ballltest::kReleaseSequence;
    const std::vector<CSpellVisualBalll*> balls = FireRing(1, caster, target, 6);
    ASSERT_EQ(balls.size(), 1u);
    CSpellVisualBalll& ball = *balls[0];

    auto changed = [&](const std::vector<DWORD>& blank) {
        const std::vector<DWORD> now = ScreenPixels();
        size_t count = 0;
        for (size_t i = 0; i < now.size(); ++i)
            count += now[i] != blank[i] ? 1 : 0;
        return count;
    };
    auto restore = [&](const std::vector<DWORD>& blank) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(m_mode->GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch, &blank[y * desc.dwWidth],
                        desc.dwWidth * 4);
        m_mode->GetSurface(0)->Unlock(nullptr);
    };
    const std::vector<DWORD> blank = ScreenPixels();
    ball.Render(m_pArea, m_mode.get(), 0);
    const size_t hovering = changed(blank);
    restore(blank);
    ball.m_speed = 40;
    ball.Render(m_pArea, m_mode.get(), 0);
    const size_t flying = changed(blank);
    // The ball stands about 100 pixels off the centre: the bolt covers far
    // more than the 8 x 8 cell.
    EXPECT_GT(hovering, flying + 50);
    ball.RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}
