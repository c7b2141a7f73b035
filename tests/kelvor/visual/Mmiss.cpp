// The homing missile's launch, homing step and wobble, the volley's spread
// of missiles, and the factory rows that make both.
#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "object/CGameDoor.h"
#include "projectile/CParticle.h"
#include "ui/Tvideo.h"
#include "video/DkVidImage.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mmisstest {

// The sounds a recording missile was asked to play, in order; kept outside
// the missile so that they outlive it.
std::vector<std::string>& PlayedSounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

class RecordingMissile : public CSpellVisualMmiss {
public:
    RecordingMissile() : CSpellVisualMmiss(CResourceName("SPMAGMIS"), 0x40) {}
    void PlaySound(CResourceName name, int32_t looping, int32_t fireAndForget) override
    {
        PlayedSounds().push_back(static_cast<LPCSTR>(name.GetString()));
        CSpellVisualMmiss::PlaySound(name, looping, fireAndForget);
    }
};

// An effect of the target byte given (a permanent glow, which stays in a
// creature's effect list).
CGameEffect* GlowFor(uint8_t target)
{
    CGameEffect* pEffect = projectiletest::Glow();
    pEffect->target = target;
    return pEffect;
}

} // namespace mmisstest

class MmissTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SPMAGMIS.BAM", projectiletest::CellFile(9, 4)},
                {"FRBLYLLO.BAM", projectiletest::CellFile(1, 4)},
                {"FRBLBLUE.BAM", projectiletest::CellFile(1, 4)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        mmisstest::PlayedSounds().clear();
    }

    CGameSprite& DeadCreature(POINT at)
    {
        CGameSprite& creature = NewCreature(at);
        visualtest::Kill(creature);
        return creature;
    }
    CGameObject& NewDoor(POINT at)
    {
        auto* pDoor = new CGameDoor;
        EXPECT_EQ(pDoor->GetObjectType(), CGameObject::TYPE_DOOR);
        EXPECT_EQ(Registry().Add(&pDoor->m_id, pDoor, INFINITE), CGameObjectRegistry::kDone);
        pDoor->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return *pDoor;
    }
    // A missile launched from the source at the target, updated every tick.
    CSpellVisualMmiss* Launch(int32_t sourceId, int32_t targetId)
    {
        auto* pMissile = new mmisstest::RecordingMissile;
        if (!pMissile->Fire(m_pArea, sourceId, targetId, 0, 0, 0, CGameObject::LIST_SORTED))
            return nullptr;
        pMissile->m_updateMask = 0;
        m_pArea->RefreshObjectLists();
        return pMissile;
    }
    std::vector<CProjectile*> Children(CSpellVisualVolley& volley)
    {
        std::vector<CProjectile*> children;
        for (POSITION pos = volley.children.GetHeadPosition(); pos != nullptr;)
            children.push_back(static_cast<CProjectile*>(volley.children.GetNext(pos)));
        return children;
    }
};

// Only a living creature is a target: anything else (a door, a plain object,
// a dead creature, an id that names nothing) ends the missile inside Fire,
// before it enters the area or makes a sound. A living target gets the
// missile in flight with its fire sound, its full wobble and its course at
// its launch point.
TEST_F(MmissTest, OnlyALivingCreatureIsAimedAt)
{
    CGameSprite& source = NewCreature({1000, 600});
    const int32_t door = NewDoor({1200, 600}).GetId();
    const int32_t plain = NewPlainObject({1200, 650}).GetId();
    const int32_t dead = DeadCreature({1200, 700}).GetId();
    const size_t before = Projectiles().size();
    for (int32_t target : {door, plain, dead, 0x7FFF1234}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(Launch(source.GetId(), target), nullptr);
        m_pArea->RefreshObjectLists();
        EXPECT_EQ(Projectiles().size(), before);
        EXPECT_TRUE(mmisstest::PlayedSounds().empty());
        EXPECT_EQ(SharesHeld(), 0);
    }
    // Nor does a source that names nothing launch.
    CGameSprite& living = NewCreature({1300, 600});
    EXPECT_EQ(Launch(0x7FFF1234, living.GetId()), nullptr);
    EXPECT_TRUE(mmisstest::PlayedSounds().empty());

    CSpellVisualMmiss* pMissile = Launch(source.GetId(), living.GetId());
    ASSERT_NE(pMissile, nullptr);
    EXPECT_TRUE(Registered(pMissile->GetId()));
    EXPECT_EQ(mmisstest::PlayedSounds(), std::vector<std::string>{"MMISS03"});
    EXPECT_EQ(pMissile->wobbleAmplitude, CSpellVisualMmiss::START_AMPLITUDE);
    EXPECT_EQ(pMissile->amplitudeDecay, 0);
    EXPECT_EQ(pMissile->coursePoint.x, pMissile->m_pos.x);
    EXPECT_EQ(pMissile->coursePoint.y, pMissile->m_pos.y);
    EXPECT_EQ(pMissile->coursePointFixed.x, pMissile->m_fixedPosition.x);
    EXPECT_EQ(pMissile->coursePointFixed.y, pMissile->m_fixedPosition.y);
    EXPECT_EQ(pMissile->m_destination.x, 1300);
    EXPECT_EQ(pMissile->m_destination.y, 600);
    pMissile->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// The constructor's three draws come in the order speed, pattern, phase.
TEST_F(MmissTest, ConstructionDrawsSpeedThenPatternThenPhase)
{
    crt::srand(99);
    const int a = crt::rand();
    const int b = crt::rand();
    const int c = crt::rand();
    crt::srand(99);
    CSpellVisualMmiss missile(CResourceName("SPMAGMIS"), 0x40);
    EXPECT_EQ(missile.m_speed, 30 + a % 21);
    EXPECT_EQ(missile.wobblePattern, 4 + b % 4);
    EXPECT_EQ(missile.wobbleAngle, c % 360);
    EXPECT_EQ(missile.wobbleStep, 30);
    EXPECT_EQ(missile.sparkleTrail, 1);
    EXPECT_EQ(missile.sparkleCount, 1);
    EXPECT_EQ(missile.m_sparkleColour, 6);
    EXPECT_EQ(missile.m_sparkleTrailFlag, 0);
    EXPECT_EQ(missile.m_launchFromHeightFlag, 1);
    EXPECT_EQ(missile.m_groundGlow, 1);
    EXPECT_EQ(missile.m_directionCount, 16);
    EXPECT_EQ(missile.m_mirrorFlag, 1);
}

// A source creature whose launch point lies within one 16 x 12 search cell
// of its target (diagonals included) launches from where it stands; farther
// away it launches from the edge of its animation.
TEST_F(MmissTest, ASourceNextToItsTargetLaunchesFromItsOwnPosition)
{
    CGameSprite& source = NewCreature({300, 300});
    source.m_direction = 12;    // its edge point lies to the right
    POINT edge = {0, 0};
    ASSERT_EQ(CProjectile::GetObjectPosition(source.GetId(), &edge, 1), CGameObjectRegistry::kDone);
    ASSERT_GT(edge.x, 316);
    struct Case {
        POINT target;
        bool fromOwnPosition;
    };
    const Case cases[] = {{{edge.x + 16, edge.y + 12}, true},
                          {{edge.x - 16, edge.y - 12}, true},
                          {{edge.x + 32, edge.y}, false},
                          {{edge.x + 300, edge.y}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.x);
        CGameSprite& target = NewCreature(c.target);
        CSpellVisualMmiss* pMissile = Launch(source.GetId(), target.GetId());
        ASSERT_NE(pMissile, nullptr);
        const POINT expected = c.fromOwnPosition ? POINT{300, 300} : edge;
        EXPECT_EQ(pMissile->m_pos.x, expected.x);
        EXPECT_EQ(pMissile->m_pos.y, expected.y);
        EXPECT_EQ(pMissile->coursePoint.x, expected.x);
        EXPECT_EQ(pMissile->coursePoint.y, expected.y);
        pMissile->RemoveAndDelete();
    }
}

// The amplitude after one step: the decay comes off; with the limit it is
// kept within 1..distance, without it only raised to 1.
TEST_F(MmissTest, AmplitudeIsLimitedToTheDistanceOnlyWhenAsked)
{
    CGameSprite& source = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1600, 600});
    struct Case {
        int32_t limit;
        int32_t decay;
        int32_t amplitude;
        int32_t dx;          // to the point aimed at, straight to the right
        int32_t expected;
    };
    const Case cases[] = {
        {1, 0, 45, 20, 20}, {0, 0, 45, 20, 45}, {1, 0, 45, 300, 45},
        {1, 1, 45, 300, 44}, {0, 5, 3, 300, 1},  {1, 5, 3, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx + 1000 * c.limit + 100 * c.decay);
        CSpellVisualMmiss* pMissile = Launch(source.GetId(), target.GetId());
        ASSERT_NE(pMissile, nullptr);
        pMissile->sparkleTrail = 0;
        pMissile->limitAmplitudeToDistance = c.limit;
        pMissile->amplitudeDecay = c.decay;
        pMissile->wobbleAmplitude = c.amplitude;
        pMissile->MoveTowards(pMissile->m_pos.x + c.dx, pMissile->m_pos.y);
        EXPECT_EQ(pMissile->wobbleAmplitude, c.expected);
        pMissile->RemoveAndDelete();
    }
}

// Flown to the end: without the limit the wobble keeps its 45 pixels up to
// the arrival; with it the wobble has shrunk below that by the last steps.
// The target stands in the bottom quarter of the area, where the fixed
// point's y (4/3 of the area's) lies beyond (area height - 1) << 10: both a
// steering and a displacing missile still get there.
TEST_F(MmissTest, LimitedWobbleShrinksAsTheMissileClosesIn)
{
    CGameSprite& source = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1300, 760});
    ASSERT_GT(760 * 4 / 3, m_pArea->viewport.worldHeight);
    for (int32_t pattern : {0, 4})
        for (int32_t limit : {0, 1}) {
            SCOPED_TRACE(pattern * 10 + limit);
            CSpellVisualMmiss* pMissile = Launch(source.GetId(), target.GetId());
            ASSERT_NE(pMissile, nullptr);
            pMissile->limitAmplitudeToDistance = limit;
            // A slow missile whose wobble does not turn: at phase 90 the
            // steering pattern kicks nothing and the displacing one holds it
            // to one side of its course, which carries it onto the target.
            pMissile->m_speed = 8;
            pMissile->wobblePattern = pattern;
            pMissile->wobbleStep = 0;
            pMissile->wobbleAngle = 90;
            const int32_t id = pMissile->GetId();
            std::vector<int32_t> amplitudes;
            for (int tick = 0; tick < 200 && Registered(id); ++tick) {
                amplitudes.push_back(pMissile->wobbleAmplitude);
                Tick();
            }
            ASSERT_FALSE(Registered(id));
            ASSERT_GT(amplitudes.size(), 10u);
            for (int32_t amplitude : amplitudes)
                EXPECT_LE(amplitude, 45);
            if (limit == 0)
                EXPECT_EQ(amplitudes.back(), 45);
            else
                EXPECT_LT(amplitudes.back(), 45);
        }
    EXPECT_EQ(SharesHeld(), 0);
}

// The steering patterns add the shifted amplitude times a table value cut to
// a whole number: only the plain sine and cosine at their peaks kick, and
// only the x step; the 0.75 tables and the products never do.
TEST_F(MmissTest, SteeringPatternsKickOnlyForTableValuesOfOne)
{
    CGameSprite& source = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1600, 600});
    struct Case {
        int32_t pattern;
        int32_t angle;       // the phase after the step
        uint8_t shiftX;
        int32_t kickX;
    };
    const Case cases[] = {
        {0, 0, 0, 45},  {0, 90, 0, 0},   {0, 180, 0, -45}, {1, 90, 0, 45}, {1, 270, 0, -45},
        {1, 45, 0, 0},  {1, 0, 0, 0},    {2, 0, 0, 0},     {2, 90, 0, 0},  {3, 90, 0, 45},
        {3, 0, 0, 0},   {-1, 90, 2, 11}, {0, 0, 2, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern * 1000 + c.angle);
        CSpellVisualMmiss* pMissile = Launch(source.GetId(), target.GetId());
        ASSERT_NE(pMissile, nullptr);
        pMissile->sparkleTrail = 0;
        pMissile->wobblePattern = c.pattern;
        pMissile->wobbleStep = 10;
        pMissile->wobbleAngle = (c.angle + 350) % 360;
        pMissile->wobbleShiftX = c.shiftX;
        const POINT fixed = pMissile->m_fixedPosition;
        pMissile->MoveTowards(pMissile->m_pos.x + 300, pMissile->m_pos.y);
        EXPECT_EQ(pMissile->wobbleAngle, c.angle);
        const LONG straight = 1024 * pMissile->m_speed;
        EXPECT_EQ(pMissile->m_step.x, straight + c.kickX);
        EXPECT_EQ(pMissile->m_step.y, 0);
        EXPECT_EQ(pMissile->m_fixedPosition.x, fixed.x + straight + c.kickX);
        pMissile->RemoveAndDelete();
    }
}

// The displacing patterns move the course by the step and draw the missile
// beside it, by the amplitude times the table values, truncated.
TEST_F(MmissTest, DisplacingPatternsSetTheMissileBesideItsCourse)
{
    CGameSprite& source = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1600, 600});
    struct Case {
        int32_t pattern;
        int32_t angle;
        POINT offset;
    };
    // 45 x 0.75 = 33.75; 45 x cos 60 = 22.5; 45 x 0.75 x cos 60 = 16.875;
    // 45 x 0.75 x cos 60 x cos 60 = 8.4375.
    const Case cases[] = {
        {4, 0, {45, 0}},  {4, 90, {0, 33}}, {5, 90, {45, 0}},  {6, 90, {0, 33}}, {7, 60, {38, 8}},
        {8, 0, {0, 0}},   {8, 90, {0, 33}}, {9, 60, {22, 0}}, {10, 60, {22, 16}}, {11, 90, {45, 33}},
        {12, 270, {-45, -33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern * 1000 + c.angle);
        CSpellVisualMmiss* pMissile = Launch(source.GetId(), target.GetId());
        ASSERT_NE(pMissile, nullptr);
        pMissile->sparkleTrail = 0;
        pMissile->wobblePattern = c.pattern;
        pMissile->wobbleStep = 0;
        pMissile->wobbleAngle = c.angle;
        const POINT courseFixed = pMissile->coursePointFixed;
        pMissile->MoveTowards(pMissile->m_pos.x + 300, pMissile->m_pos.y);
        const LONG straight = 1024 * pMissile->m_speed;
        EXPECT_EQ(pMissile->coursePointFixed.x, courseFixed.x + straight);
        EXPECT_EQ(pMissile->coursePointFixed.y, courseFixed.y);
        const POINT course = CProjectile::ToAreaPoint(pMissile->coursePointFixed);
        EXPECT_EQ(pMissile->coursePoint.x, course.x);
        EXPECT_EQ(pMissile->coursePoint.y, course.y);
        EXPECT_EQ(pMissile->m_pos.x, course.x + c.offset.x);
        EXPECT_EQ(pMissile->m_pos.y, course.y + c.offset.y);
        const POINT fixed = CProjectile::ToFixedPoint(pMissile->m_pos);
        EXPECT_EQ(pMissile->m_fixedPosition.x, fixed.x);
        EXPECT_EQ(pMissile->m_fixedPosition.y, fixed.y);
        pMissile->RemoveAndDelete();
    }
}

// With its trail the missile leaves one sparkle of its colour at each step,
// with one spark per burst; its drift dies away by the decay.
TEST_F(MmissTest, EachStepDropsOneSparkleAndDecaysTheDrift)
{
    CGameSprite& source = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1600, 600});
    CSpellVisualMmiss* pMissile = Launch(source.GetId(), target.GetId());
    ASSERT_NE(pMissile, nullptr);
    pMissile->SetSparkleColour(4);
    pMissile->SetDrift(POINT{-100, 250}, 60);
    auto sparkles = [&] {
        size_t count = 0;
        m_pArea->RefreshObjectLists();
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pSparkle = dynamic_cast<CGameSparkle*>(pObject)) {
                ++count;
                EXPECT_EQ(pSparkle->m_burstCount, 25);
                EXPECT_EQ(pSparkle->m_colourSet, 4);
            }
        return count;
    };
    const size_t before = sparkles();
    pMissile->MoveTowards(1600, 600);
    EXPECT_EQ(sparkles(), before + 1);
    EXPECT_EQ(pMissile->m_drift.x, -40);
    EXPECT_EQ(pMissile->m_drift.y, 190);
    pMissile->MoveTowards(1600, 600);
    EXPECT_EQ(pMissile->m_drift.x, 0);
    EXPECT_EQ(pMissile->m_drift.y, 130);
    pMissile->RemoveAndDelete();
}

// The k-th child of a volley gets copies of the effects for target byte 2,
// the front list, and the drift (vy x r2, -vx x r1), r1 then r2 drawn from
// -k..k, decaying by k |v| >> 5: the tenth child's spread and decay are ten
// times the first's.
TEST_F(MmissTest, VolleySpreadsItsChildrenWiderFromChildToChild)
{
    CGameSprite& source = NewCreature({1000, 600});
    // dx 300 and dy (825 - 600) x 4/3 = 300: d 424, vx = vy = 3072000 / 424.
    CGameSprite& target = NewCreature({1300, 825});
    constexpr LONG v = 7245;
    constexpr int64_t length = 10245;

    CProjectile* pMade = CProjectile::CreateProjectile(215, &source, 1, nullptr);
    auto* pVolley = dynamic_cast<CSpellVisualVolley*>(pMade);
    ASSERT_NE(pVolley, nullptr);
    ASSERT_EQ(pVolley->childCount, 10);
    const std::vector<CProjectile*> children = Children(*pVolley);
    ASSERT_EQ(children.size(), 10u);
    pVolley->AddEffect(mmisstest::GlowFor(2));
    pVolley->AddEffect(mmisstest::GlowFor(1));
    pVolley->SetParentId(0x1234);

    crt::srand(5);
    std::vector<std::pair<int, int>> draws;
    for (int k = 1; k <= 10; ++k) {
        const int r1 = crt::rand() % (2 * k + 1) - k;
        const int r2 = crt::rand() % (2 * k + 1) - k;
        draws.emplace_back(r1, r2);
    }
    crt::srand(5);
    EXPECT_FALSE(pVolley->Fire(m_pArea, source.GetId(), target.GetId(), 1300, 825, 0, 0));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        const int64_t k = static_cast<int64_t>(i) + 1;
        CProjectile* pChild = children[i];
        ASSERT_TRUE(Registered(pChild->GetId()));
        EXPECT_NE(dynamic_cast<CSpellVisualMmiss*>(pChild), nullptr);
        EXPECT_EQ(pChild->m_projectileIndex, 205);
        EXPECT_EQ(pChild->GetListType(), CGameObject::LIST_FRONT);
        EXPECT_EQ(pChild->m_effectList.GetCount(), 1);
        EXPECT_EQ(pChild->m_effectList.GetHead()->target, 2);
        EXPECT_EQ(pChild->m_parentId, 0x1234);
        EXPECT_EQ(pChild->m_drift.x, v * draws[i].second);
        EXPECT_EQ(pChild->m_drift.y, -v * draws[i].first);
        EXPECT_LE(std::abs(draws[i].first), k);
        EXPECT_LE(std::abs(draws[i].second), k);
        EXPECT_EQ(pChild->m_driftDecay, static_cast<uint16_t>((k * length) >> 5));
    }
    EXPECT_EQ(children[0]->m_driftDecay, 320);
    EXPECT_EQ(children[9]->m_driftDecay, 3201);
    for (CProjectile* pChild : children)
        pChild->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// A volley whose target is no living creature, or whose source names
// nothing, fires nothing; it and its children are gone (the leak check sees
// any that are not).
TEST_F(MmissTest, VolleyThatFiresNothingTakesItsChildrenWithIt)
{
    CGameSprite& source = NewCreature({1000, 600});
    CGameSprite& dead = DeadCreature({1300, 600});
    CGameSprite& living = NewCreature({1300, 700});
    m_pArea->RefreshObjectLists();
    const size_t before = Projectiles().size();
    struct Case {
        int32_t sourceId;
        int32_t targetId;
    };
    const Case cases[] = {{source.GetId(), dead.GetId()},
                          {source.GetId(), NewPlainObject({1300, 650}).GetId()},
                          {source.GetId(), 0x7FFF1234},
                          {0x7FFF1234, living.GetId()}};
    for (const Case& c : cases) {
        auto* pVolley = new CSpellVisualVolley(4, 205, 1);
        pVolley->AddEffect(mmisstest::GlowFor(2));
        EXPECT_FALSE(pVolley->Fire(m_pArea, c.sourceId, c.targetId, 1300, 600, 0, 0));
        m_pArea->RefreshObjectLists();
        EXPECT_EQ(Projectiles().size(), before);
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// The missile rows: cell, trail colour, mirroring and facings; the volley
// rows: how many children of which type.
TEST_F(MmissTest, FactoryRowsBuildTheMissilesAndTheVolleys)
{
    struct MissileCase {
        uint16_t type;
        const char* cell;
        int16_t colour;
        int32_t mirror;
        int16_t directions;
    };
    const MissileCase missiles[] = {{206, "SPMAGMIS", 6, 1, 16}, {273, "FRBLYLLO", 4, 0, 1}, {282, "FRBLBLUE", 2, 0, 1}};
    for (const MissileCase& c : missiles) {
        SCOPED_TRACE(c.type);
        CProjectile* pMade = CProjectile::CreateProjectile(c.type, nullptr, 1, nullptr);
        auto* pMissile = dynamic_cast<CSpellVisualMmiss*>(pMade);
        ASSERT_NE(pMissile, nullptr);
        EXPECT_EQ(pMissile->m_projectileIndex, c.type - 1);
        EXPECT_EQ(pMissile->m_pMainCell->GetResourceName(), CResourceName(c.cell));
        EXPECT_NE(dynamic_cast<LuminanceCell*>(pMissile->m_pMainCell), nullptr);
        EXPECT_EQ(pMissile->m_drawFlags, 0x40u);
        EXPECT_EQ(pMissile->m_sparkleColour, c.colour);
        EXPECT_EQ(pMissile->m_mirrorFlag, c.mirror);
        EXPECT_EQ(pMissile->m_directionCount, c.directions);
        EXPECT_EQ(pMissile->m_fireSound, CResourceName("MMISS03"));
        EXPECT_EQ(pMissile->m_arrivalSound, CResourceName("MMISS05"));
        delete pMade;
    }
    struct VolleyCase {
        uint16_t type;
        int16_t count;
        uint16_t childIndex;
    };
    const VolleyCase volleys[] = {{207, 2, 205},  {211, 6, 205},  {215, 10, 205}, {274, 2, 272},
                                  {277, 5, 272},  {283, 2, 281},  {286, 5, 281}};
    for (const VolleyCase& c : volleys) {
        SCOPED_TRACE(c.type);
        CProjectile* pMade = CProjectile::CreateProjectile(c.type, nullptr, 1, nullptr);
        auto* pVolley = dynamic_cast<CSpellVisualVolley*>(pMade);
        ASSERT_NE(pVolley, nullptr);
        EXPECT_EQ(pVolley->m_projectileIndex, c.type - 1);
        EXPECT_EQ(pVolley->childCount, c.count);
        EXPECT_EQ(pVolley->m_visible, 0);
        EXPECT_EQ(pVolley->m_sparkleColour, 6);
        EXPECT_EQ(pVolley->m_launchFromHeightFlag, 1);
        const std::vector<CProjectile*> children = Children(*pVolley);
        ASSERT_EQ(children.size(), static_cast<size_t>(c.count));
        for (CProjectile* pChild : children) {
            EXPECT_NE(dynamic_cast<CSpellVisualMmiss*>(pChild), nullptr);
            EXPECT_EQ(pChild->m_projectileIndex, c.childIndex);
        }
        delete pMade;
    }
    EXPECT_NE(dynamic_cast<CSpellVisualAdder*>(
                  std::unique_ptr<CProjectile>(CProjectile::CreateProjectile(220, nullptr, 1, nullptr)).get()),
              nullptr);
}
