// The party member's burst spell played in the demo area: the projectile is
// made from the spell file as the casting does, carries the spell's damage,
// and is fired from the party member at the bandit. The area runs tick by
// tick while every frame is drawn through a window's display mode and taken
// from the backend: the burst flies toward the bandit trailing sparkles,
// explodes beside it, strikes it, and leaves the area after its bursts.
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/area/DemoCastingTest.h"

#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "fixtures/DemoAreaWriter.h"
#include "game/CSpell.h"
#include "projectile/CParticle.h"
#include "projectile/CProjectile.h"
#include "util/ByteOrder.h"

#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace areademoprojectile {

using fixtures::DemoArea;

// The spell's effect that goes with the projectile to what it strikes.
constexpr uint8_t kToTarget = 2;
// The ability flag that keeps the projectile from applying its effects.
constexpr uint16_t kAbilityNoApply = 0x400;

// The pixels that differ between two frames in the box [x0, x1) x [y0, y1),
// clipped to the frame.
int Changed(const testhooks::Frame& a, const testhooks::Frame& b, int x0, int y0, int x1, int y1)
{
    int changed = 0;
    for (int y = std::max(0, y0); y < std::min({y1, a.height, b.height}); ++y)
        for (int x = std::max(0, x0); x < std::min({x1, a.width, b.width}); ++x)
            changed += a.pixels[size_t(y) * a.width + x] != b.pixels[size_t(y) * b.width + x];
    return changed;
}

class AreaDemoProjectileTest : public DemoCastingTest {
protected:
    // The area's objects of the class, in list order.
    template <class T>
    std::vector<T*> AreaObjects()
    {
        std::vector<T*> found;
        for (CPtrList* pList : {&m_pArea->objectsFront, &m_pArea->objectsSorted, &m_pArea->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (m_game->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                if (auto* pFound = dynamic_cast<T*>(pObject))
                    found.push_back(pFound);
                m_game->m_objectRegistry.ReleaseShareFast(id);
            }
        return found;
    }

    // The projectile of the spell's first ability, made for the caster and
    // given the spell's effects as the casting does.
    CProjectile* CastProjectile(CGameSprite& caster, CGameSprite& target, uint16_t& type)
    {
        CSpell spell{CResourceName(DemoArea::BurstSpell)};
        if (!spell.Demand())
            return nullptr;
        const BYTE* pAbility = spell.GetAbility(0);
        EXPECT_NE(pAbility, nullptr);
        if (pAbility == nullptr) {
            spell.Release();
            return nullptr;
        }
        type = platform::ReadLE16(pAbility + CSpell::AbilityProjectileOffset);
        const uint16_t flags = platform::ReadLE16(pAbility + CSpell::AbilityFlagsOffset);
        const uint16_t nEffects = platform::ReadLE16(pAbility + CSpell::AbilityEffectCountOffset);
        CProjectile* pProjectile = CProjectile::CreateProjectile(type, &caster, 1, &spell);
        if (pProjectile != nullptr) {
            pProjectile->m_applyEffectsFlag = (flags & kAbilityNoApply) == 0 ? 1 : 0;
            for (uint16_t k = 0; k < nEffects; ++k) {
                CGameEffect* pEffect = spell.GetAbilityEffect(0, k);
                if (pEffect == nullptr)
                    continue;
                pEffect->source = caster.GetPos();
                pEffect->sourceId = caster.GetId();
                pEffect->targetPoint = target.GetPos();
                pEffect->sourceResource = CResourceName(DemoArea::BurstSpell);
                pEffect->targetId = target.GetId();
                EXPECT_EQ(pEffect->target, kToTarget);
                pProjectile->AddEffect(pEffect);
            }
        }
        spell.Release();
        return pProjectile;
    }
};

// What one tick of the scene showed.
struct TickRecord {
    bool present = false;
    bool exploded = false;
    POINT at{0, 0};
    int sparkles = 0;
    int changedNear = 0;   // changed pixels around the projectile's screen point
    int changed = 0;       // changed pixels in the whole frame
};

TEST_F(AreaDemoProjectileTest, TheBurstFliesWithSparklesBurstsAtTheBanditAndLeaves)
{
    // Both ends of the flight in view; the frames the backend shows.
    ASSERT_NO_FATAL_FAILURE(StageCast());
    ASSERT_EQ(m_app->m_display.m_currentBitDepth, 32);
    int32_t viewX = 0, viewY = 0;
    m_pArea->viewport.GetViewPosition(viewX, viewY);
    ASSERT_LT(viewX, DemoArea::PartyMemberX);
    ASSERT_GT(viewX + kWidth, DemoArea::HostileX);
    // The frame before the cast.
    const testhooks::Frame& before = m_before;
    ASSERT_GE(before.width, kWidth);
    ASSERT_GE(before.height, kHeight);

    const int16_t nHitPoints = m_pBandit->GetBaseHitPoints();
    const int nEffects = m_pBandit->m_effects.GetCount() + m_pBandit->m_equippedEffects.GetCount();
    m_pBandit->m_lastNotedPosition = POINT{-1, -1};
    const POINT aim = m_pBandit->GetPos();

    uint16_t type = 0;
    CProjectile* pProjectile = CastProjectile(*m_pMember, *m_pBandit, type);
    EXPECT_EQ(type, DemoArea::BurstProjectile);
    auto* pBurst = dynamic_cast<CProjectileCellGroup*>(pProjectile);
    ASSERT_NE(pBurst, nullptr);
    EXPECT_EQ(pBurst->m_burstRadius, 240);
    EXPECT_NE(pBurst->m_sparkleTrailFlag, 0);
    EXPECT_EQ(pBurst->m_effectList.GetCount(), 1);
    ASSERT_EQ(pBurst->m_effectList.GetHead()->opcode, CGameEffect::OPCODE_DAMAGE);
    ASSERT_TRUE(pBurst->Fire(m_pArea, m_pMember->GetId(), m_pBandit->GetId(), aim.x, aim.y,
                             pBurst->GetLaunchHeight(m_pMember), 0));
    const int32_t nBurstId = pBurst->GetId();
    ASSERT_TRUE(Registered(nBurstId));
    const POINT start = pBurst->GetPos();

    std::vector<TickRecord> ticks;
    testhooks::Frame last = before;
    for (int t = 0; t < 400 && Registered(nBurstId); ++t) {
        Tick();
        TickRecord record;
        record.present = Registered(nBurstId);
        if (record.present) {
            record.exploded = pBurst->m_exploded != 0;
            record.at = pBurst->GetPos();
        }
        record.sparkles = static_cast<int>(AreaObjects<CGameSparkle>().size());
        const testhooks::Frame frame = Draw();
        if (record.present) {
            const int sx = record.at.x - viewX, sy = record.at.y - viewY;
            record.changedNear = Changed(frame, before, sx - 60, sy - 120, sx + 60, sy + 30);
        }
        record.changed = Changed(frame, last, 0, 0, frame.width, frame.height);
        last = frame;
        ticks.push_back(record);
    }
    ASSERT_FALSE(Registered(nBurstId)) << "still in the area after " << ticks.size() << " ticks";

    // The flight, until it explodes.
    const auto distance = [&](POINT p) {
        return std::hypot(double(p.x - aim.x), double(p.y - aim.y));
    };
    size_t nExplodedAt = 0;
    while (nExplodedAt < ticks.size() && ticks[nExplodedAt].present && !ticks[nExplodedAt].exploded)
        ++nExplodedAt;
    ASSERT_LT(nExplodedAt, ticks.size());
    ASSERT_TRUE(ticks[nExplodedAt].exploded);
    // About 500 pixels at ten a step; a projectile takes a step every
    // other tick. It never falls back, and sparkles trail it from its first
    // step on.
    double previous = distance(start);
    int steps = 0;
    size_t firstStep = nExplodedAt;
    for (size_t t = 0; t < nExplodedAt; ++t) {
        const double now = distance(ticks[t].at);
        EXPECT_LE(now, previous) << "tick " << t;
        if (now < previous) {
            ++steps;
            firstStep = std::min(firstStep, t);
        }
        previous = now;
    }
    EXPECT_GE(steps, 45);
    EXPECT_LE(steps, 55);
    EXPECT_LE(firstStep, 2u);
    EXPECT_LE(nExplodedAt, size_t(2 * steps + 4));
    // It explodes where the bandit stood, within a step.
    EXPECT_LE(distance(ticks[nExplodedAt].at), 11.0);

    // Sparkles trail it while it flies, and something is drawn around it.
    int drawnNear = 0, framesChanged = 0;
    for (size_t t = 0; t < nExplodedAt; ++t) {
        // A sparkle joins the area's lists on the tick after its step.
        if (t > firstStep)
            EXPECT_GT(ticks[t].sparkles, 0) << "tick " << t;
        drawnNear += ticks[t].changedNear > 0;
        framesChanged += ticks[t].changed > 0;
    }
    EXPECT_GT(drawnNear, int(nExplodedAt) * 3 / 4);
    EXPECT_GT(framesChanged, int(nExplodedAt) * 3 / 4);

    // Once the last sparkle has landed, the last quarter of the flight (past
    // the fountain, whose water moves) shows the ground as it was before the
    // cast: what was drawn there came from the projectile.
    const size_t nLate = nExplodedAt * 3 / 4;
    const POINT late = ticks[nLate].at;
    int settle = 0;
    for (; settle < 400 && !AreaObjects<CGameSparkle>().empty(); ++settle) {
        ++m_app->m_tickCount;
        ++m_game->m_clock.m_gameTime;
        m_pArea->Update();
    }
    EXPECT_LT(settle, 400);
    const testhooks::Frame after = Draw();
    const int mx = late.x - viewX, my = late.y - viewY;
    EXPECT_GT(ticks[nLate].changedNear, 0);
    EXPECT_EQ(Changed(after, before, mx - 60, my - 120, mx + 60, my + 30), 0);

    // The burst reached the bandit: it fired a child at it.
    EXPECT_EQ(m_pBandit->m_lastNotedPosition.x, m_pBandit->GetPos().x);
    EXPECT_EQ(m_pBandit->m_lastNotedPosition.y, m_pBandit->GetPos().y);

    // The children are hidden cells that fly from the burst to the bandit
    // and hand their copies of the effects over as they arrive, so the
    // damage lands once they are there.
    for (int t = 0; t < 100 && !AreaObjects<CProjectileHiddenCell>().empty(); ++t)
        Tick();
    EXPECT_TRUE(AreaObjects<CProjectileHiddenCell>().empty());
    for (int t = 0; t < 2; ++t)
        Tick();
    EXPECT_LT(m_pBandit->GetBaseHitPoints(), nHitPoints);
    EXPECT_EQ(m_pBandit->m_effects.GetCount() + m_pBandit->m_equippedEffects.GetCount(), nEffects);

    // The burst is gone from the area's lists too.
    for (CProjectile* pLeft : AreaObjects<CProjectile>())
        EXPECT_NE(pLeft->GetId(), nBurstId);
}

} // namespace areademoprojectile
