// The serpent: its coil and growing body, its flight, its one strike and its
// end with its body, and its standing still while the caster is away.
#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace addertest {

struct Place {
    POINT pos;
    int32_t height;
};

Place PlaceOf(const CGameObject& object)
{
    return {object.m_pos, object.m_height};
}

constexpr int32_t kNobody = 0x7FFF1234;

} // namespace addertest

class AdderTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S019HEAD.BAM", projectiletest::CellFile(9, 4)}, {"S019BSEG.BAM", projectiletest::CellFile(1, 4)}};
    }

    // A serpent fired from the caster at the target, its effects a glow.
    CSpellVisualAdder* Launch(CGameSprite& caster, CGameObject& target)
    {
        auto* pAdder = visualtest::MadeAs<CSpellVisualAdder>(220, &caster, 1);
        if (pAdder == nullptr)
            return nullptr;
        pAdder->AddEffect(projectiletest::Glow());
        if (!pAdder->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0))
            return nullptr;
        m_pArea->RefreshObjectLists();
        return pAdder;
    }
    int EffectCount(CGameSprite& creature) { return static_cast<int>(creature.m_effects.GetCount()); }
};

// Fired at anything but a living creature the serpent is ended by the
// missile's launch: it never coils and makes no segment.
TEST_F(AdderTest, FiredAtANonCreatureItIsGoneWithoutASegment)
{
    CGameSprite& caster = NewCreature({1000, 600});
    CGameObject& plain = NewPlainObject({1200, 600});
    m_pArea->RefreshObjectLists();
    const size_t before = Projectiles().size();
    EXPECT_EQ(Launch(caster, plain), nullptr);
    Tick(4);
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
    EXPECT_EQ(SharesHeld(), 0);
}

// The coil: one segment per update up to 20, each segment taking the place
// the one before it had (the first the head's), the head rising half a pixel
// an update on a spiral that widens by one from 24; the flight starts on the
// update that takes the radius past 60, the 37th.
TEST_F(AdderTest, CoilGrowsTheBodyAndTurnsIntoTheFlight)
{
    CGameSprite& caster = NewCreature({1000, 600});
    caster.m_height = 10;
    CGameSprite& target = NewCreature({1300, 600});
    // The draws: the missile's speed, pattern and phase, the serpent's own
    // phase, the pattern of the launch (the target lies to the right: 8 or
    // 10) and, when the flight starts, its decay and its phase step.
    crt::srand(3);
    int draws[7];
    for (int& draw : draws)
        draw = crt::rand();
    crt::srand(3);
    CSpellVisualAdder* pAdder = Launch(caster, target);
    ASSERT_NE(pAdder, nullptr);
    EXPECT_EQ(pAdder->m_speed, 30 + draws[0] % 21);
    EXPECT_EQ(pAdder->wobbleAngle, draws[3] % 360);
    EXPECT_EQ(pAdder->wobblePattern, (draws[4] & 1) != 0 ? 8 : 10);
    EXPECT_EQ(pAdder->m_visible, 1);
    EXPECT_EQ(pAdder->wobbleAmplitude, 24);
    EXPECT_EQ(pAdder->m_updateMask, 2);
    EXPECT_EQ(pAdder->m_driftingFlag, 1);
    EXPECT_GE(pAdder->wobblePattern, 8);
    EXPECT_LE(pAdder->wobblePattern, 11);
    EXPECT_EQ(pAdder->m_height, 10);
    std::vector<addertest::Place> head = {addertest::PlaceOf(*pAdder)};
    for (int n = 1; n <= 37; ++n) {
        SCOPED_TRACE(n);
        pAdder->Update();
        head.push_back(addertest::PlaceOf(*pAdder));
        ASSERT_EQ(pAdder->segments.size(), static_cast<size_t>(std::min(n, 20)));
        EXPECT_EQ(pAdder->wobbleAmplitude, 24 + n);
        EXPECT_EQ(pAdder->riseCount, n);
        EXPECT_EQ(pAdder->m_height, 10 + (n - 1) / 2);
        for (size_t i = 0; i < pAdder->segments.size(); ++i) {
            const CSpellVisualCell& segment = *pAdder->segments[i];
            EXPECT_EQ(segment.m_pos.x, head[n - i].pos.x) << i;
            EXPECT_EQ(segment.m_pos.y, head[n - i].pos.y) << i;
            EXPECT_EQ(segment.m_height, head[n - i].height) << i;
        }
        EXPECT_EQ(pAdder->inFlight, n == 37 ? 1 : 0);
    }
    EXPECT_EQ(pAdder->m_updateMask, 0);
    EXPECT_EQ(pAdder->m_speed, 5);
    EXPECT_EQ(pAdder->amplitudeDecay, draws[5] & 1);
    EXPECT_EQ(pAdder->wobbleStep, 12 + draws[6] % 13);
    // The head stays on its spiral around the caster's point 12 rows down.
    const int64_t dx = pAdder->m_pos.x - 1000;
    const int64_t dy = (pAdder->m_pos.y - 612) * 4 / 3;
    EXPECT_NEAR(std::sqrt(static_cast<double>(dx * dx + dy * dy)), 61.0, 2.0);
    for (CSpellVisualCell* pSegment : pAdder->segments)
        EXPECT_TRUE(Registered(pSegment->GetId()));
    // The body goes with the head.
    pAdder->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// While the caster cannot be held neither the head nor the body moves, nor
// does the body grow, whether coiling or flying; once back the serpent goes
// on where it stopped.
TEST_F(AdderTest, WithoutItsCasterTheSerpentStandsStill)
{
    CGameSprite& caster = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1300, 600});
    CSpellVisualAdder* pAdder = Launch(caster, target);
    ASSERT_NE(pAdder, nullptr);
    auto snapshot = [&] {
        std::vector<POINT> places = {pAdder->m_pos};
        for (CSpellVisualCell* pSegment : pAdder->segments)
            places.push_back(pSegment->m_pos);
        return places;
    };
    auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y)
                return false;
        return true;
    };
    for (int updates : {3, 40}) {
        SCOPED_TRACE(updates);
        for (int i = 0; i < updates; ++i)
            pAdder->Update();
        const std::vector<POINT> before = snapshot();
        const int32_t amplitude = pAdder->wobbleAmplitude;
        const int32_t casterId = pAdder->m_sourceId;
        pAdder->m_sourceId = addertest::kNobody;
        for (int i = 0; i < 5; ++i)
            pAdder->Update();
        EXPECT_TRUE(same(snapshot(), before));
        EXPECT_EQ(pAdder->wobbleAmplitude, amplitude);
        pAdder->m_sourceId = casterId;
        pAdder->Update();
        EXPECT_FALSE(same(snapshot(), before));
    }
    EXPECT_EQ(pAdder->inFlight, 1);
    // The body goes with the head.
    pAdder->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// The flight ends in a strike on the first arrival only (hidden head,
// the effects handed over once); the head and its whole body
// leave on the update that counts the twentieth arrival.
TEST_F(AdderTest, StrikesOnceAndLeavesWithItsBodyTwentyArrivalsLater)
{
    CGameSprite& caster = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1200, 640});
    const int effectsBefore = EffectCount(target);
    crt::srand(11);
    CSpellVisualAdder* pAdder = Launch(caster, target);
    ASSERT_NE(pAdder, nullptr);
    const int32_t id = pAdder->GetId();
    for (int i = 0; i < 37; ++i)
        pAdder->Update();
    ASSERT_EQ(pAdder->inFlight, 1);
    const std::vector<CSpellVisualCell*> segments = pAdder->segments;
    ASSERT_EQ(segments.size(), 20u);
    std::vector<int32_t> segmentIds;
    for (CSpellVisualCell* pSegment : segments)
        segmentIds.push_back(pSegment->GetId());

    int ticks = 0;
    while (pAdder->arrivalCount == 0 && ticks < 3000) {
        Tick();
        ++ticks;
        ASSERT_TRUE(Registered(id));
    }
    ASSERT_EQ(pAdder->arrivalCount, 1);
    EXPECT_EQ(pAdder->m_visible, 0);
    EXPECT_EQ(EffectCount(target), effectsBefore + 1);
    EXPECT_EQ(pAdder->m_effectList.GetCount(), 0);
    // Standing on the target the head arrives at every update.
    for (int arrival = 2; arrival < 20; ++arrival) {
        Tick();
        ASSERT_TRUE(Registered(id));
        EXPECT_EQ(pAdder->arrivalCount, arrival);
    }
    for (int32_t segmentId : segmentIds)
        EXPECT_TRUE(Registered(segmentId));
    Tick();
    EXPECT_FALSE(Registered(id));
    for (int32_t segmentId : segmentIds)
        EXPECT_FALSE(Registered(segmentId));
    EXPECT_EQ(EffectCount(target), effectsBefore + 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// A target that leaves the registry in flight ends the head at once (the
// flight removes it); the serpent's update touches nothing of it after that,
// and the body goes with the head rather than staying in the area for ever.
TEST_F(AdderTest, AHeadEndedByItsFlightIsNotTouchedAgainAndTakesItsBody)
{
    CGameSprite& caster = NewCreature({1000, 600});
    CGameSprite& target = NewCreature({1300, 600});
    CSpellVisualAdder* pAdder = Launch(caster, target);
    ASSERT_NE(pAdder, nullptr);
    const int32_t id = pAdder->GetId();
    for (int i = 0; i < 37; ++i)
        pAdder->Update();
    ASSERT_EQ(pAdder->inFlight, 1);
    std::vector<int32_t> segmentIds;
    for (CSpellVisualCell* pSegment : pAdder->segments)
        segmentIds.push_back(pSegment->GetId());
    ASSERT_EQ(segmentIds.size(), 20u);
    const size_t before = Projectiles().size();
    pAdder->m_targetId = addertest::kNobody;
    pAdder->Update();    // the sanitizer sees any use of the deleted head
    EXPECT_FALSE(Registered(id));
    for (int32_t segmentId : segmentIds)
        EXPECT_FALSE(Registered(segmentId));
    m_pArea->RefreshObjectLists();
    EXPECT_LT(Projectiles().size(), before);
    EXPECT_EQ(SharesHeld(), 0);
}
