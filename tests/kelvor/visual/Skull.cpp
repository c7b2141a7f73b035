// The skull swarm: the leader's and the skulls' random draws, the caster's
// call or fizzle, the launch from the view's corner with its drifts, the
// bite and the departure, the damage once all have arrived, and the skulls
// that never fly.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "fixtures/SoundResourceWriter.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace skulltest {

const POINT kCaster = {1000, 600};
const POINT kTarget = {1100, 640};
// The view shows the caster and the target.
const POINT kViewOrigin = {900, 450};
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;

// What the constructors draw, in their order.
struct Draws {
    int16_t count = 0;
    struct Skull {
        int8_t biteCount;
        uint8_t updateMask;
        int16_t speed;
    };
    std::vector<Skull> skulls;
    int16_t leaderSpeed = 0;
};

Draws ExpectedDraws(unsigned seed, int16_t level)
{
    crt::srand(seed);
    Draws draws;
    draws.count = static_cast<int16_t>(level + crt::rand() % (3 * level + 1));
    for (int16_t i = 0; i < draws.count; ++i) {
        const auto bite = static_cast<int8_t>(1 + crt::rand() % 32);
        const auto mask = static_cast<uint8_t>(crt::rand() % 3);
        const auto speed = static_cast<int16_t>(10 + crt::rand() % 11);
        draws.skulls.push_back({bite, mask, speed});
    }
    draws.leaderSpeed = static_cast<int16_t>(10 + crt::rand() % 11);
    return draws;
}

// A wave sound of 8-bit mono samples at 8000 a second lasting the given
// milliseconds.
std::string Wave(uint32_t milliseconds)
{
    return fixtures::RiffWaveWriter()
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 8000, 8))
        .AddChunk("data", std::string(static_cast<size_t>(milliseconds) * 8, '\x11'))
        .Bytes();
}

// An effect with the given target byte, which a creature keeps in its list.
CGameEffect* EffectFor(uint8_t targetByte)
{
    CGameEffect* pEffect = projectiletest::Glow();
    pEffect->target = targetByte;
    return pEffect;
}

} // namespace skulltest

class SkullTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        // The taunts of two callers, named after their creatures.
        return {{"K001SKMB.BAM", projectiletest::CellFile(8, 4)},
                {"SKCALL1.WAV", skulltest::Wave(1000)},
                {"SKCALL2.WAV", skulltest::Wave(30000)}};
    }

    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, skulltest::kViewOrigin, skulltest::kViewWidth, skulltest::kViewHeight);
    }

    // A leader made by the factory for the level, with the random numbers
    // seeded first.
    CSpellVisualSkull* NewLeader(int16_t level, unsigned seed = 1)
    {
        crt::srand(seed);
        return visualtest::MadeAs<CSpellVisualSkull>(216, nullptr, level);
    }
    std::vector<CSpellVisualSkmb*> Children(CSpellVisualSkull& leader)
    {
        std::vector<CSpellVisualSkmb*> skulls;
        for (POSITION pos = leader.m_children.GetHeadPosition(); pos != nullptr;) {
            auto* pChild = static_cast<CProjectile*>(leader.m_children.GetNext(pos));
            skulls.push_back(dynamic_cast<CSpellVisualSkmb*>(pChild));
        }
        return skulls;
    }
    std::vector<CSpellVisualSkmb*> SkullsInArea()
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualSkmb*> found;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pSkull = dynamic_cast<CSpellVisualSkmb*>(pProjectile))
                found.push_back(pSkull);
        return found;
    }
    // A leader fired from the caster at the target, its skulls still in
    // its list.
    CSpellVisualSkull* FiredLeader(CGameSprite& caster, CGameSprite& target, int16_t level, unsigned seed = 1)
    {
        CSpellVisualSkull* pLeader = NewLeader(level, seed);
        if (pLeader == nullptr)
            return nullptr;
        if (!pLeader->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0)) {
            ADD_FAILURE() << "the leader did not stay";
            return nullptr;
        }
        m_pArea->RefreshObjectLists();
        return pLeader;
    }
};

// The count comes first, then each skull's bite count, update mask and
// speed as the fan makes them, then the leader's own speed; level L gives
// L to 4L skulls (1 to 4 at level 1, every one of them seen).
TEST_F(SkullTest, ConstructionDrawsInOrder)
{
    struct Case {
        int16_t level;
        unsigned seed;
    };
    for (const Case c : {Case{1, 3}, Case{1, 11}, Case{3, 5}, Case{13, 2}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " seed " << c.seed);
        const skulltest::Draws expected = skulltest::ExpectedDraws(c.seed, c.level);
        CSpellVisualSkull* pLeader = NewLeader(c.level, c.seed);
        ASSERT_NE(pLeader, nullptr);
        EXPECT_EQ(pLeader->m_count, expected.count);
        EXPECT_GE(pLeader->m_count, c.level);
        EXPECT_LE(pLeader->m_count, 4 * c.level);
        EXPECT_EQ(pLeader->m_speed, expected.leaderSpeed);
        EXPECT_EQ(pLeader->m_projectileIndex, 215);
        EXPECT_EQ(pLeader->m_childType, 216);
        EXPECT_EQ(pLeader->m_visible, 0);
        EXPECT_EQ(pLeader->m_updateMask, 1);
        EXPECT_EQ(pLeader->m_sparkleColour, 0);
        EXPECT_EQ(pLeader->sequenceState, CSpellVisualSkull::TURNING);
        const std::vector<CSpellVisualSkmb*> skulls = Children(*pLeader);
        ASSERT_EQ(skulls.size(), expected.skulls.size());
        for (size_t i = 0; i < skulls.size(); ++i) {
            ASSERT_NE(skulls[i], nullptr);
            EXPECT_EQ(skulls[i]->biteCount, expected.skulls[i].biteCount) << i;
            EXPECT_EQ(skulls[i]->m_updateMask, expected.skulls[i].updateMask) << i;
            EXPECT_EQ(skulls[i]->m_speed, expected.skulls[i].speed) << i;
            EXPECT_EQ(skulls[i]->m_projectileIndex, 216);
            EXPECT_EQ(skulls[i]->m_directionCount, 8);
            EXPECT_EQ(skulls[i]->m_mirrorFlag, 1);
            EXPECT_EQ(skulls[i]->skullState, CSpellVisualSkmb::CLOSING_IN);
            EXPECT_EQ(skulls[i]->leader, nullptr);
        }
        delete pLeader;
    }
    std::set<int16_t> counts;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        CSpellVisualSkull* pLeader = NewLeader(1, seed);
        ASSERT_NE(pLeader, nullptr);
        counts.insert(pLeader->m_count);
        delete pLeader;
    }
    EXPECT_EQ(counts, (std::set<int16_t>{1, 2, 3, 4}));
}

// Fired, the leader stands at its caster, which calls out with a talking
// sequence; the skulls gather at one corner of the view. A caster that
// cannot speak gets the fizzle instead, and no leader or skull is left.
TEST_F(SkullTest, CasterCallsOutOrFizzles)
{
    CGameSprite& caster = NewCreature(skulltest::kCaster);
    CGameSprite& target = NewCreature(skulltest::kTarget);
    CSpellVisualSkull* pLeader = FiredLeader(caster, target, 1);
    ASSERT_NE(pLeader, nullptr);
    EXPECT_EQ(pLeader->m_pos.x, skulltest::kCaster.x);
    EXPECT_EQ(pLeader->m_pos.y, skulltest::kCaster.y);
    EXPECT_EQ(pLeader->GetListType(), CGameObject::LIST_BACK);
    EXPECT_EQ(pLeader->m_destination.x, skulltest::kTarget.x);
    EXPECT_GE(caster.m_sequence, 20);
    EXPECT_LE(caster.m_sequence, 22);
    // The corner of the view as it stands after Fire (the scroll toward the
    // target may have begun).
    const RECT view = m_pArea->viewport.GetWorldViewRect();
    const std::set<std::pair<LONG, LONG>> corners = {
        {view.left, view.top}, {view.right, view.top}, {view.right, view.bottom}, {view.left, view.bottom}};
    EXPECT_EQ(corners.count({pLeader->gatherPoint.x, pLeader->gatherPoint.y}), 1u);
    pLeader->RemoveAndDelete();

    CGameSprite& mute = NewCreature({skulltest::kCaster.x, skulltest::kCaster.y + 40});
    mute.m_speechEnabled = 0;
    const size_t before = Found<CSpellVisualCell>().size();
    CSpellVisualSkull* pMuted = NewLeader(4);
    ASSERT_NE(pMuted, nullptr);
    EXPECT_FALSE(pMuted->Fire(m_pArea, mute.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
    const std::vector<CSpellVisualCell*> visuals = Found<CSpellVisualCell>();
    ASSERT_EQ(visuals.size(), before + 1);
    const CSpellVisualCell& fizzle = *visuals.back();
    EXPECT_EQ(fizzle.m_cell, CResourceName("SE10FIZZ"));
    EXPECT_EQ(fizzle.m_fireSound, CResourceName("MAGIC01"));
    EXPECT_EQ(fizzle.m_pos.x, mute.m_pos.x);
    EXPECT_EQ(fizzle.m_pos.y, mute.m_pos.y);
    EXPECT_TRUE(Found<CSpellVisualSkull>().empty());
    EXPECT_TRUE(SkullsInArea().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

// The caster's taunt is the sound named after its creature; it talks for
// the taunt's play time in ticks (milliseconds / 33 / 2), 300 at most.
TEST_F(SkullTest, CasterTalksForItsTauntsLength)
{
    CGameSprite& target = NewCreature(skulltest::kTarget);
    struct Case {
        const char* creature;
        int32_t talkTicks;
    };
    for (const Case c : {Case{"SKCALL1", 15}, Case{"SKCALL2", 300}, Case{"SKMUTE", 0}}) {
        SCOPED_TRACE(c.creature);
        CGameSprite& caster = NewCreature(skulltest::kCaster);
        caster.m_resRef = CResourceName(c.creature);
        caster.m_talkTicks = -1;
        CSpellVisualSkull* pLeader = FiredLeader(caster, target, 1);
        ASSERT_NE(pLeader, nullptr);
        // A creature without a taunt is silent.
        EXPECT_EQ(pLeader->m_sound.GetResRef(), c.talkTicks != 0 ? CResourceName(c.creature) : CResourceName());
        EXPECT_EQ(caster.m_talkTicks, c.talkTicks);
        pLeader->RemoveAndDelete();
    }
}

// The launch: each skull carries the leader's effects aimed at the target
// (target byte 2) only, is fired from the gather point spread by up to
// min(16 x count, 200) each way, and drifts by (b, a) drawn from -w..w with
// w = 1 + 16 (k - 1): the first from -1..1, the second from -17..17.
TEST_F(SkullTest, LaunchSpreadsAndDriftsEachSkull)
{
    CGameSprite& caster = NewCreature(skulltest::kCaster);
    CGameSprite& target = NewCreature(skulltest::kTarget);
    for (const int16_t level : {int16_t{2}, int16_t{13}}) {
        SCOPED_TRACE(level);
        CSpellVisualSkull* pLeader = FiredLeader(caster, target, level, 9);
        ASSERT_NE(pLeader, nullptr);
        pLeader->AddEffect(skulltest::EffectFor(2));
        pLeader->AddEffect(skulltest::EffectFor(1));
        const std::vector<CSpellVisualSkmb*> skulls = Children(*pLeader);
        ASSERT_EQ(skulls.size(), static_cast<size_t>(pLeader->m_count));
        pLeader->sequenceState = CSpellVisualSkull::LAUNCHING;
        pLeader->stateTicks = 15;

        crt::srand(77);
        const int32_t spread = std::min(pLeader->m_count * 16, 200);
        struct Launch {
            POINT at;
            uint8_t list;
            POINT drift;
        };
        std::vector<Launch> expected;
        for (size_t k = 1; k <= skulls.size(); ++k) {
            const int32_t ox = crt::rand() % (2 * spread + 1) - spread;
            const int32_t oy = crt::rand() % (2 * spread + 1) - spread;
            const auto list = static_cast<uint8_t>(crt::rand() % 3);
            const auto w = static_cast<int32_t>(1 + 16 * (k - 1));
            const int32_t a = crt::rand() % (2 * w + 1) - w;
            const int32_t b = crt::rand() % (2 * w + 1) - w;
            expected.push_back({{pLeader->gatherPoint.x + ox, pLeader->gatherPoint.y + oy}, list, {b, a}});
        }
        crt::srand(77);
        pLeader->Update();
        EXPECT_EQ(pLeader->sequenceState, CSpellVisualSkull::WAITING_FOR_ARRIVALS);
        EXPECT_TRUE(pLeader->m_children.IsEmpty());
        for (size_t i = 0; i < skulls.size(); ++i) {
            SCOPED_TRACE(i);
            CSpellVisualSkmb& skull = *skulls[i];
            ASSERT_TRUE(Registered(skull.m_id));
            EXPECT_EQ(skull.leader, pLeader);
            EXPECT_EQ(skull.m_pos.x, expected[i].at.x);
            EXPECT_EQ(skull.m_pos.y, expected[i].at.y);
            EXPECT_EQ(skull.GetListType(), expected[i].list);
            EXPECT_EQ(skull.m_drift.x, expected[i].drift.x);
            EXPECT_EQ(skull.m_drift.y, expected[i].drift.y);
            EXPECT_EQ(skull.m_driftDecay, 1);
            EXPECT_EQ(skull.aimPoint.x, skulltest::kTarget.x);
            EXPECT_EQ(skull.aimPoint.y, skulltest::kTarget.y);
            ASSERT_EQ(skull.m_effectList.GetCount(), 1);
            EXPECT_EQ(skull.m_effectList.GetHead()->target, 2);
            skull.RemoveAndDelete();
        }
        pLeader->RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Gathering waits 16 runs, then shakes the ground at the gather point with
// the skull count, but never less than 10.
TEST_F(SkullTest, GatheringShakesWithAtLeastTen)
{
    CGameSprite& caster = NewCreature(skulltest::kCaster);
    CGameSprite& target = NewCreature(skulltest::kTarget);
    for (const int16_t level : {int16_t{1}, int16_t{13}}) {
        SCOPED_TRACE(level);
        CSpellVisualSkull* pLeader = FiredLeader(caster, target, level, 2);
        ASSERT_NE(pLeader, nullptr);
        pLeader->sequenceState = CSpellVisualSkull::GATHERING;
        pLeader->stateTicks = 0;
        for (int run = 0; run < 15; ++run)
            pLeader->Update();
        EXPECT_EQ(pLeader->sequenceState, CSpellVisualSkull::GATHERING);
        EXPECT_TRUE(Found<CGameScreenShake>().empty());
        pLeader->Update();
        EXPECT_EQ(pLeader->sequenceState, CSpellVisualSkull::LAUNCHING);
        EXPECT_EQ(pLeader->stateTicks, 0);
        const std::vector<CGameScreenShake*> shakes = Found<CGameScreenShake>();
        ASSERT_EQ(shakes.size(), 1u);
        EXPECT_EQ(shakes.front()->magnitude, std::max<int32_t>(pLeader->m_count, 10));
        EXPECT_GE(pLeader->m_count, level);
        shakes.front()->RemoveFromArea();
        pLeader->RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A target that is dead when the skulls are due ends the leader at once;
// its skulls never fly and go with it.
TEST_F(SkullTest, DeadTargetAtLaunchEndsTheLeader)
{
    CGameSprite& caster = NewCreature(skulltest::kCaster);
    CGameSprite& target = NewCreature(skulltest::kTarget);
    CSpellVisualSkull* pLeader = FiredLeader(caster, target, 2);
    ASSERT_NE(pLeader, nullptr);
    const int32_t id = pLeader->m_id;
    pLeader->sequenceState = CSpellVisualSkull::LAUNCHING;
    pLeader->stateTicks = 15;
    visualtest::Kill(target);
    pLeader->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_TRUE(SkullsInArea().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

// Each skull counts its arrival; at its first run within reach it keeps the
// direction it came from, and one that arrived without a step (it started
// on the target) leaves toward (1, 1). A bite count of 1 turns it to leave
// on the next run, a longer one after that many runs, each biting run
// jumping it about the target. It leaves through the view's edge, counting
// its departure. The swarm's one rattle countdown starts at 500..2000.
TEST_F(SkullTest, SkullBitesAndLeavesTheView)
{
    CGameSprite& target = NewCreature(skulltest::kTarget);
    CSpellVisualSkull* pLeader = NewLeader(1);
    ASSERT_NE(pLeader, nullptr);
    struct Case {
        POINT offset;
        int8_t biteCount;
    };
    for (const Case c : {Case{{0, 0}, 1}, Case{{-100, 0}, 1}, Case{{60, -70}, 4}}) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y << " bite " << int{c.biteCount});
        pLeader->arrivedCount = 0;
        pLeader->departedCount = 0;
        pLeader->m_sparkleColour = 0;
        auto* pSkull = new CSpellVisualSkmb;
        pSkull->biteCount = c.biteCount;
        pSkull->leader = pLeader;
        ASSERT_TRUE(pSkull->Fire(m_pArea, target.GetId(), target.GetId(), target.m_pos.x + c.offset.x,
                                 target.m_pos.y + c.offset.y, 0, 0));
        const int32_t id = pSkull->m_id;
        int runs = 0;
        while (pSkull->skullState == CSpellVisualSkmb::CLOSING_IN && runs < 100) {
            const int16_t countdown = pLeader->m_sparkleColour;
            pSkull->Update();
            ++runs;
            if (pSkull->skullState != CSpellVisualSkmb::CLOSING_IN)
                EXPECT_EQ(pLeader->m_sparkleColour, countdown);   // the arrival run does not rattle
            else if (countdown == 0)
                EXPECT_TRUE(pLeader->m_sparkleColour >= 500 && pLeader->m_sparkleColour <= 2000);
            else
                EXPECT_EQ(pLeader->m_sparkleColour, countdown - 1);
        }
        ASSERT_EQ(pSkull->skullState, CSpellVisualSkmb::BITING);
        EXPECT_EQ(pLeader->arrivedCount, 1);
        EXPECT_EQ(pSkull->biteTicks, c.biteCount);
        const POINT exit = pSkull->exitVelocity;
        if (c.offset.x == 0 && c.offset.y == 0) {
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(exit.x, 0);
            EXPECT_EQ(exit.y, 0);
        } else {
            EXPECT_GT(runs, 1);
            EXPECT_TRUE(exit.x != 0 || exit.y != 0);
            EXPECT_LE(std::abs(exit.x), 6);
            EXPECT_LE(std::abs(exit.y), 6);
            // It came from the offset's side.
            EXPECT_EQ(exit.x > 0, c.offset.x < 0);
        }
        for (int bite = 1; bite < c.biteCount; ++bite) {
            pSkull->Update();
            ASSERT_EQ(pSkull->skullState, CSpellVisualSkmb::BITING);
            EXPECT_LE(std::abs(pSkull->m_pos.x - target.m_pos.x), 6);
            EXPECT_LE(std::abs(pSkull->m_pos.y - target.m_pos.y), 6);
        }
        pSkull->Update();
        ASSERT_EQ(pSkull->skullState, CSpellVisualSkmb::LEAVING);
        const POINT expectedExit = (exit.x == 0 && exit.y == 0) ? POINT{1, 1} : exit;
        EXPECT_EQ(pSkull->exitVelocity.x, expectedExit.x);
        EXPECT_EQ(pSkull->exitVelocity.y, expectedExit.y);
        EXPECT_EQ(pSkull->m_step.x, expectedExit.x);
        EXPECT_EQ(pSkull->m_step.y, expectedExit.y);
        EXPECT_EQ(pSkull->aimPoint.x, pSkull->m_pos.x + skulltest::kViewWidth * expectedExit.x);
        EXPECT_EQ(pSkull->aimPoint.y, pSkull->m_pos.y + skulltest::kViewHeight * expectedExit.y);
        EXPECT_EQ(pLeader->departedCount, 0);
        for (int run = 0; run < 200 && Registered(id); ++run)
            pSkull->Update();
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(pLeader->departedCount, 1);
        EXPECT_EQ(pLeader->arrivedCount, 1);
    }
    delete pLeader;
    EXPECT_EQ(SharesHeld(), 0);
}

// On an even draw at its arrival the skull makes a living target flinch: the
// hit flash values, the hit sequence 4, and a twist of 12..20 facings; on an
// odd draw, or at a dead target, nothing happens to it.
TEST_F(SkullTest, ArrivalMakesTheTargetFlinchOnAnEvenDraw)
{
    struct Case {
        bool dead;
        bool even;
    };
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "dead " << c.dead << " even " << c.even);
        CGameSprite& target = NewCreature(skulltest::kTarget);
        target.m_direction = 3;
        target.m_desiredDirection = 3;
        target.m_sequenceRestart = 0;
        target.m_sequenceCounters[0] = 0;
        target.m_sequenceCounters[1] = 0;
        auto* pSkull = new CSpellVisualSkmb;
        ASSERT_TRUE(pSkull->Fire(m_pArea, target.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
        if (c.dead)
            visualtest::Kill(target);
        const int16_t sequence = target.m_sequence;
        // A seed whose first draw has the parity wanted, and the twist drawn
        // after it.
        unsigned seed = 1;
        for (;; ++seed) {
            crt::srand(seed);
            if ((crt::rand() % 2 == 0) == c.even)
                break;
        }
        const int16_t twist = static_cast<int16_t>((3 + 12 + crt::rand() % 9) & 15);
        crt::srand(seed);
        pSkull->Update();
        ASSERT_EQ(pSkull->skullState, CSpellVisualSkmb::BITING);
        const bool flinches = c.even && !c.dead;
        EXPECT_EQ(target.m_sequenceRestart, flinches ? 1 : 0);
        EXPECT_EQ(target.m_sequenceCounters[0], flinches ? 128 : 0);
        EXPECT_EQ(target.m_sequenceCounters[1], flinches ? 128 : 0);
        EXPECT_EQ(target.m_sequence, flinches ? 4 : sequence);
        EXPECT_EQ(target.m_desiredDirection, flinches ? twist : 3);
        pSkull->RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Once every skull has arrived the target takes one piercing hit of the
// skull count; once every skull has left the leader ends.
TEST_F(SkullTest, DamageOnceAllArrivedAndEndOnceAllLeft)
{
    CGameSprite& caster = NewCreature(skulltest::kCaster);
    CGameSprite& target = NewCreature(skulltest::kTarget);
    CSpellVisualSkull* pLeader = FiredLeader(caster, target, 1, 4);
    ASSERT_NE(pLeader, nullptr);
    const int32_t id = pLeader->m_id;
    const int16_t count = pLeader->m_count;
    const int16_t hitPoints = target.GetBaseHitPoints();
    pLeader->sequenceState = CSpellVisualSkull::WAITING_FOR_ARRIVALS;
    pLeader->arrivedCount = static_cast<uint16_t>(count - 1);
    pLeader->Update();
    EXPECT_EQ(pLeader->sequenceState, CSpellVisualSkull::WAITING_FOR_ARRIVALS);
    EXPECT_EQ(target.GetBaseHitPoints(), hitPoints);
    pLeader->arrivedCount = static_cast<uint16_t>(count);
    pLeader->Update();
    EXPECT_EQ(pLeader->sequenceState, CSpellVisualSkull::WAITING_FOR_DEPARTURES);
    EXPECT_EQ(target.GetBaseHitPoints(), hitPoints - count);
    pLeader->departedCount = static_cast<uint16_t>(count - 1);
    pLeader->Update();
    EXPECT_TRUE(Registered(id));
    pLeader->departedCount = static_cast<uint16_t>(count);
    pLeader->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.GetBaseHitPoints(), hitPoints - count);
    EXPECT_EQ(SharesHeld(), 0);
}

// A skull that cannot fly (its target is no living creature, or gone)
// counts as arrived and departed, so that its leader does not wait for it
// for ever: a swarm all of whose skulls fail still ends.
TEST_F(SkullTest, SkullThatCannotFlyCountsAsArrivedAndDeparted)
{
    CGameSprite& caster = NewCreature(skulltest::kCaster);
    CGameSprite& target = NewCreature(skulltest::kTarget);
    CGameObject& plain = NewPlainObject({skulltest::kTarget.x, skulltest::kTarget.y + 50});
    CGameSprite& dead = NewCreature({skulltest::kTarget.x + 50, skulltest::kTarget.y});
    visualtest::Kill(dead);
    CSpellVisualSkull* pLeader = FiredLeader(caster, target, 3, 6);
    ASSERT_NE(pLeader, nullptr);
    const int32_t id = pLeader->m_id;
    const int32_t targets[] = {plain.m_id, dead.GetId(), 0x7FFF1234};
    int fired = 0;
    while (!pLeader->m_children.IsEmpty()) {
        auto* pSkull = static_cast<CSpellVisualSkmb*>(pLeader->m_children.RemoveHead());
        pSkull->leader = pLeader;
        EXPECT_FALSE(pSkull->Fire(m_pArea, caster.GetId(), targets[fired % 3], skulltest::kCaster.x,
                                  skulltest::kCaster.y, 0, 0));
        ++fired;
        EXPECT_EQ(pLeader->arrivedCount, fired);
        EXPECT_EQ(pLeader->departedCount, fired);
    }
    EXPECT_EQ(fired, pLeader->m_count);
    EXPECT_TRUE(SkullsInArea().empty());
    // A skull without a leader only goes.
    EXPECT_FALSE((new CSpellVisualSkmb)->Fire(m_pArea, caster.GetId(), plain.m_id, 0, 0, 0, 0));

    pLeader->sequenceState = CSpellVisualSkull::WAITING_FOR_ARRIVALS;
    pLeader->Update();
    EXPECT_EQ(pLeader->sequenceState, CSpellVisualSkull::WAITING_FOR_DEPARTURES);
    pLeader->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// The whole swarm through the area's ticks: the caster turns to the gather
// point, the ground shakes with at least 10, the skulls dive and bite, the
// target loses the skull count, and leader and skulls are all gone.
TEST_F(SkullTest, SwarmRunsToItsEnd)
{
    CGameSprite& caster = NewCreature(skulltest::kCaster);
    CGameSprite& target = NewCreature(skulltest::kTarget);
    CSpellVisualSkull* pLeader = FiredLeader(caster, target, 1, 8);
    ASSERT_NE(pLeader, nullptr);
    const int32_t id = pLeader->m_id;
    const int16_t count = pLeader->m_count;
    const int16_t hitPoints = target.GetBaseHitPoints();

    int ticks = 0;
    while (Registered(id) && pLeader->sequenceState < CSpellVisualSkull::LAUNCHING && ticks < 400) {
        Tick();
        ++ticks;
    }
    ASSERT_TRUE(Registered(id));
    ASSERT_EQ(pLeader->sequenceState, CSpellVisualSkull::LAUNCHING);
    EXPECT_EQ(caster.m_direction, pLeader->GetDirection(pLeader->gatherPoint.x, pLeader->gatherPoint.y));
    const std::vector<CGameScreenShake*> shakes = Found<CGameScreenShake>();
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes.front()->magnitude, 10);

    while (Registered(id) && pLeader->sequenceState < CSpellVisualSkull::WAITING_FOR_ARRIVALS && ticks < 800) {
        Tick();
        ++ticks;
    }
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(SkullsInArea().size(), static_cast<size_t>(count));
    while (Registered(id) && ticks < 3000) {
        Tick();
        ++ticks;
    }
    EXPECT_FALSE(Registered(id));
    EXPECT_TRUE(SkullsInArea().empty());
    EXPECT_EQ(target.GetBaseHitPoints(), hitPoints - count);
    EXPECT_EQ(SharesHeld(), 0);
}
