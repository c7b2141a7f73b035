// The spiralling shadow: where it starts, its spiral onto the target, its
// fade, and the once-per-game marker guarded by "Speak_with_Dead".
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "projectile/NewSpellEffects.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace storitest {

const POINT kCaster = {1000, 600};
const POINT kTarget = {1300, 650};
constexpr uint32_t kStateDead = 0x800;
// More updates than any spiral takes to close in.
constexpr int kSpiralUpdates = 400;

} // namespace storitest

class StoriTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S003SHDW.BAM", projectiletest::CellFile(16, 2)}, {"SE10FIZZ.BAM", projectiletest::CellFile(1, 4)}};
    }
    // The global "Speak_with_Dead" at the value given.
    CGameVariable* SpeakWithDead(int32_t value)
    {
        CGameVariable variable;
        variable.SetName("SPEAK_WITH_DEAD");
        variable.m_intValue = value;
        EXPECT_TRUE(m_game->GetVariables()->AddVariable(variable));
        return m_game->GetVariables()->FindVariable("SPEAK_WITH_DEAD");
    }
    // A shadow made by the factory and fired from the caster at the target;
    // null when Fire deleted it.
    CSpellVisualStori* Fire(CGameSprite& caster, CGameObject& target)
    {
        auto* pShadow = visualtest::MadeAs<CSpellVisualStori>(205, nullptr, 0);
        if (pShadow == nullptr)
            return nullptr;
        return pShadow->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0)
                   ? pShadow
                   : nullptr;
    }
    // Updates the shadow until it has arrived; false when it never does or
    // is gone.
    bool SpiralIn(CSpellVisualStori& shadow)
    {
        const int32_t id = shadow.m_id;
        for (int i = 0; i < storitest::kSpiralUpdates && shadow.arrived == 0; ++i) {
            shadow.Update();
            if (!Registered(id))
                return false;
        }
        return shadow.arrived != 0;
    }
    // Updates an arrived shadow through its fade until it acts and is gone.
    void FadeOut(CSpellVisualStori& shadow)
    {
        const int32_t id = shadow.m_id;
        for (int i = 0; i < 64 && Registered(id); ++i)
            shadow.Update();
    }
    int Markers(CGameSprite& creature)
    {
        return visualtest::CountOf(creature.m_effects, CGameEffect::OPCODE_SPEAK_WITH_DEAD_MARKER);
    }
};

// What the factory's type 205 is built with.
TEST_F(StoriTest, FactoryBuildsTheShadow)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        crt::srand(seed);
        CProjectile* pMade = CProjectile::CreateProjectile(205, nullptr, 0, nullptr);
        auto* pShadow = dynamic_cast<CSpellVisualStori*>(pMade);
        ASSERT_NE(pShadow, nullptr);
        EXPECT_EQ(pShadow->m_drawFlags, 2u);
        EXPECT_EQ(pShadow->m_blendValue, 128);
        EXPECT_EQ(pShadow->m_directionCount, 16);
        EXPECT_EQ(pShadow->m_mirrorFlag, 1);
        EXPECT_EQ(pShadow->m_launchFromHeightFlag, 0);
        EXPECT_EQ(pShadow->m_groundGlow, 0);
        EXPECT_EQ(pShadow->m_heightMapOffset, 0);
        EXPECT_EQ(pShadow->sparkleTrail, 0);
        EXPECT_EQ(pShadow->m_fireSound, CResourceName("STORI04"));
        EXPECT_EQ(pShadow->arrived, 0);
        EXPECT_GE(pShadow->m_speed, 30);
        EXPECT_LE(pShadow->m_speed, 50);
        EXPECT_GE(pShadow->wobblePattern, 4);
        EXPECT_LE(pShadow->wobblePattern, 7);
        EXPECT_GE(pShadow->wobbleAngle, 0);
        EXPECT_LT(pShadow->wobbleAngle, 360);
        EXPECT_EQ(pShadow->wobbleStep, 30);
        EXPECT_EQ(pShadow->m_updateMask, 1u);
        delete pShadow;
    }
}

// Fired, it stands 450 pixels out on the ellipse (squashed by 3/4) at its
// phase, its course on the target; near the area's corner the start point
// is pulled in to the edge.
TEST_F(StoriTest, FireStartsFarOutOnTheEllipse)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    for (POINT at : {storitest::kTarget, POINT{20, 20}}) {
        SCOPED_TRACE(at.x);
        CGameSprite& target = NewCreature(at, 200);
        for (unsigned seed : {4u, 5u, 6u}) {
            crt::srand(seed);
            CSpellVisualStori* pShadow = Fire(caster, target);
            ASSERT_NE(pShadow, nullptr);
            ASSERT_TRUE(Registered(pShadow->m_id));
            const double radians = pShadow->wobbleAngle * M_PI / 180.0;
            const double sx =
                std::clamp(std::trunc(at.x + 450.0 * std::cos(radians)), 0.0, m_pArea->viewport.worldWidth - 1.0);
            const double sy =
                std::clamp(std::trunc(at.y + 337.5 * std::sin(radians)), 0.0, m_pArea->viewport.worldHeight - 1.0);
            // The tables may land a hair under a whole number.
            EXPECT_NEAR(pShadow->m_pos.x, sx, 1.0);
            EXPECT_NEAR(pShadow->m_pos.y, sy, 1.0);
            EXPECT_EQ(pShadow->m_fixedPosition.x, pShadow->m_pos.x << 10);
            EXPECT_EQ(pShadow->coursePoint.x, at.x);
            EXPECT_EQ(pShadow->coursePoint.y, at.y);
            EXPECT_EQ(pShadow->coursePointFixed.y, (at.y << 10) * 4 / 3);
            const int64_t dx = pShadow->m_pos.x - at.x;
            const int64_t dy = pShadow->m_pos.y - at.y;
            EXPECT_EQ(pShadow->m_startDistanceSquared, dx * dx + dy * dy);
            EXPECT_EQ(pShadow->wobbleAmplitude, 450);
            EXPECT_GE(pShadow->amplitudeDecay, 4);
            EXPECT_LE(pShadow->amplitudeDecay, 6);
            EXPECT_EQ(pShadow->m_visible, 1);
            EXPECT_EQ(pShadow->m_targetId, target.GetId());
            pShadow->RemoveAndDelete();
        }
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// At a target that is no living creature, or from a source that is gone,
// Fire deletes the shadow and answers false.
TEST_F(StoriTest, FireAtNoLivingCreatureDeletesTheShadow)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    CGameObject& plain = NewPlainObject(storitest::kTarget);
    CGameSprite& dead = NewCreature({1200, 500}, 200);
    dead.GetDerivedStats().m_stateFlags |= storitest::kStateDead;
    CGameSprite& living = NewCreature({1250, 700}, 200);
    const size_t before = Projectiles().size();
    EXPECT_EQ(Fire(caster, plain), nullptr);
    EXPECT_EQ(Fire(caster, dead), nullptr);
    auto* pShadow = new CSpellVisualStori;
    EXPECT_FALSE(pShadow->Fire(m_pArea, 0x7FFF1234, living.GetId(), 1250, 700, 0, 0));
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(Projectiles().size(), before);
    EXPECT_EQ(SharesHeld(), 0);
}

// Whatever its speed and phase the shadow closes in on a target that stays
// put, its amplitude never below 1, and stops there with update mask 0; it
// then fades by 2 an update, so its blend value reaches 256 on exactly the
// 64th update after arriving, which is the update it acts and is gone on.
TEST_F(StoriTest, SpiralsInThenFadesOverSixtyFourUpdates)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    CGameSprite& target = NewCreature(storitest::kTarget, 200);
    for (unsigned seed : {7u, 8u, 9u, 10u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        CSpellVisualStori* pShadow = Fire(caster, target);
        ASSERT_NE(pShadow, nullptr);
        const int32_t id = pShadow->m_id;
        int updates = 0;
        for (; updates < storitest::kSpiralUpdates && pShadow->arrived == 0; ++updates) {
            const int32_t amplitude = pShadow->wobbleAmplitude;
            pShadow->Update();
            ASSERT_TRUE(Registered(id));
            if (pShadow->arrived == 0) {
                EXPECT_EQ(pShadow->wobbleAmplitude, std::max(1, amplitude - pShadow->amplitudeDecay));
            }
        }
        ASSERT_EQ(pShadow->arrived, 1);
        const int64_t dx = pShadow->m_pos.x - storitest::kTarget.x;
        const int64_t dy = pShadow->m_pos.y - storitest::kTarget.y;
        EXPECT_LE(dx * dx + dy * dy, (pShadow->m_speed + 1) * (pShadow->m_speed + 1));
        EXPECT_EQ(pShadow->m_updateMask, 0u);
        EXPECT_EQ(pShadow->m_blendValue, 128);
        for (int i = 1; i < 64; ++i) {
            pShadow->Update();
            ASSERT_TRUE(Registered(id)) << i;
        }
        EXPECT_EQ(pShadow->m_blendValue, 254);
        pShadow->Update();
        EXPECT_FALSE(Registered(id));
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The first use on a living character sets "Speak_with_Dead" to 1 and
// hands the target the 300-tick marker; every later use fizzles at the
// target until something resets the variable.
TEST_F(StoriTest, FirstQualifyingUseMarksTheTargetAndLaterOnesFizzle)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    CGameSprite& target = NewCreature(storitest::kTarget, 200);
    target.m_isCharacter = TRUE;
    CGameVariable* pVariable = SpeakWithDead(0);
    ASSERT_NE(pVariable, nullptr);
    crt::srand(11);
    for (int use = 0; use < 3; ++use) {
        SCOPED_TRACE(use);
        if (use == 2)
            pVariable->m_intValue = 5;
        CSpellVisualStori* pShadow = Fire(caster, target);
        ASSERT_NE(pShadow, nullptr);
        ASSERT_TRUE(SpiralIn(*pShadow));
        const int fizzles = Fizzles();
        FadeOut(*pShadow);
        EXPECT_EQ(pVariable->m_intValue, 1);
        EXPECT_EQ(Markers(target), use == 0 ? 1 : use);
        EXPECT_EQ(Fizzles(), fizzles + (use == 1 ? 1 : 0));
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A target that does not qualify when the fade ends gets the fizzle, and the
// variable stays as it was.
TEST_F(StoriTest, TargetThatDoesNotQualifyGetsTheFizzle)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    struct Case {
        const char* name;
        bool character;
        bool dead;
        bool variable;
        int32_t value;
    };
    const Case cases[] = {
        {"no character animation", false, false, true, 0},
        {"dead", true, true, true, 0},
        {"no variable", true, false, false, 0},
        {"already used", true, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = NewCreature(storitest::kTarget, 200);
        target.m_isCharacter = c.character ? TRUE : FALSE;
        CGameVariable* pVariable = nullptr;
        if (c.variable)
            pVariable = SpeakWithDead(c.value);
        else
            m_game->GetVariables()->Clear();
        crt::srand(12);
        CSpellVisualStori* pShadow = Fire(caster, target);
        ASSERT_NE(pShadow, nullptr);
        ASSERT_TRUE(SpiralIn(*pShadow));
        if (c.dead)
            target.GetDerivedStats().m_stateFlags |= storitest::kStateDead;
        const int fizzles = Fizzles();
        FadeOut(*pShadow);
        EXPECT_EQ(Fizzles(), fizzles + 1);
        EXPECT_EQ(Markers(target), 0);
        if (pVariable != nullptr)
            EXPECT_EQ(pVariable->m_intValue, c.value);
        else
            EXPECT_EQ(m_game->GetVariables()->FindVariable("SPEAK_WITH_DEAD"), nullptr);
        target.RemoveFromArea();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A target that is gone while the shadow spirals, or when its fade ends,
// takes the shadow with it without a fizzle or a change of the variable.
TEST_F(StoriTest, GoneTargetRemovesTheShadowQuietly)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    CGameVariable* pVariable = SpeakWithDead(0);
    for (bool whileSpiralling : {true, false}) {
        SCOPED_TRACE(whileSpiralling);
        CGameSprite& target = NewCreature(storitest::kTarget, 200);
        target.m_isCharacter = TRUE;
        crt::srand(13);
        CSpellVisualStori* pShadow = Fire(caster, target);
        ASSERT_NE(pShadow, nullptr);
        const int32_t id = pShadow->m_id;
        if (!whileSpiralling)
            ASSERT_TRUE(SpiralIn(*pShadow));
        else
            pShadow->Update();
        const int fizzles = Fizzles();
        target.RemoveFromArea();    // and deleted
        for (int i = 0; i < 64 && Registered(id); ++i)
            pShadow->Update();
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(Fizzles(), fizzles);
        EXPECT_EQ(pVariable->m_intValue, 0);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A target that walks away drags the spiral's centre after it, never
// faster than the shadow's speed, and the shadow arrives where it went.
TEST_F(StoriTest, SpiralFollowsAWalkingTarget)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    CGameSprite& target = NewCreature(storitest::kTarget, 200);
    crt::srand(14);
    CSpellVisualStori* pShadow = Fire(caster, target);
    ASSERT_NE(pShadow, nullptr);
    const int32_t id = pShadow->m_id;
    pShadow->Update();
    const POINT walkedTo = {storitest::kTarget.x - 400, storitest::kTarget.y + 30};
    target.m_pos = walkedTo;
    for (int i = 0; i < storitest::kSpiralUpdates && pShadow->arrived == 0; ++i) {
        const POINT before = pShadow->coursePointFixed;
        pShadow->Update();
        ASSERT_TRUE(Registered(id));
        const double moved = std::hypot(pShadow->coursePointFixed.x - before.x, pShadow->coursePointFixed.y - before.y);
        EXPECT_LE(moved, (pShadow->m_speed + 1) * 1024.0);
    }
    ASSERT_EQ(pShadow->arrived, 1);
    EXPECT_EQ(pShadow->m_destination.x, walkedTo.x);
    EXPECT_EQ(pShadow->m_destination.y, walkedTo.y);
    const int64_t dx = pShadow->m_pos.x - walkedTo.x;
    const int64_t dy = pShadow->m_pos.y - walkedTo.y;
    EXPECT_LE(dx * dx + dy * dy, (pShadow->m_speed + 1) * (pShadow->m_speed + 1));
    pShadow->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// Aimed at a point of the area's bottom edge with a phase of 90 degrees the
// start point is clamped onto the aimed point itself, which leaves no start
// distance to scale the arc by; the shadow still spirals onto its target.
TEST_F(StoriTest, StartClampedOntoTheAimedPointStillSpirals)
{
    CGameSprite& caster = NewCreature(storitest::kCaster);
    CGameSprite& target = NewCreature(storitest::kTarget, 200);
    const POINT edge = {1100, m_pArea->viewport.worldHeight - 1};
    auto* pShadow = new CSpellVisualStori;
    pShadow->wobbleAngle = 90;
    ASSERT_TRUE(pShadow->Fire(m_pArea, caster.GetId(), target.GetId(), edge.x, edge.y, 0, 0));
    EXPECT_EQ(pShadow->m_pos.x, edge.x);
    EXPECT_EQ(pShadow->m_pos.y, edge.y);
    EXPECT_EQ(pShadow->m_startDistanceSquared, 0);
    const int32_t id = pShadow->m_id;
    const int32_t height = pShadow->m_height;
    pShadow->Update();
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(pShadow->arrived, 0);
    EXPECT_EQ(pShadow->m_height, height - pShadow->m_launchHeight);
    EXPECT_TRUE(SpiralIn(*pShadow));
    pShadow->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}
