// The insect swarm: the cloud's radius, side and damage by level, the chain
// of small swarms at its arrival, the three stings and their flashes, the
// early end once every victim was found dead, the dispersal with nobody in
// range, and the small swarm's launch sounds.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "dsound/Mixer.h"
#include "effect/EffectOpcodes.h"
#include "fixtures/SoundResourceWriter.h"
#include "game/CGameObjectRegistry.h"
#include "sound/AudioMixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace swarmtest {

// Out of the searches' reach of the demo area's own objects.
const POINT kCasterAt = {900, 700};
const POINT kPoint = {1000, 760};
constexpr uint8_t kPartySide = 2;
constexpr uint8_t kEnemy = 255;

} // namespace swarmtest

class SwarmTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        // The swarm's own cell: 9 facings of 2 frames, each frame 8 x 8
        // with its centre at (4, 4). Of the sounds only the dispersal's
        // exists, so that it alone can play.
        return {{"S030SWPR.BAM", projectiletest::CellFile(9, 2)},
                {"S030SWEX.BAM", projectiletest::CellFile(1, 3)},
                {"SWARM03.WAV", visualtest::Wave()}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_caster = &NewCreature(swarmtest::kCasterAt, swarmtest::kPartySide);
        CSpellVisualSwpr::swarmSoundTurn = 0;
    }
    void TearDown() override
    {
        StopMixer();
        ProjectileTest::TearDown();
    }
    size_t PlayingOnChannel(int32_t channel)
    {
        size_t count = 0;
        for (POSITION pos = m_app->m_audioMixer.m_playing.GetHeadPosition(); pos != nullptr;)
            count += static_cast<CSoundVoice*>(m_app->m_audioMixer.m_playing.GetNext(pos))->m_channel == channel;
        return count;
    }
    // A cloud of the level fired by the caster at the point, standing in
    // the area's lists.
    CSpellVisualSwarm* FireCloud(int16_t level, POINT at = swarmtest::kPoint)
    {
        auto* pCloud = new CSpellVisualSwarm(CResourceName("S030SWPR"), level, m_caster);
        EXPECT_TRUE(pCloud->Fire(m_pArea, m_caster->GetId(), -1, at.x, at.y, 45, 0));
        m_pArea->RefreshObjectLists();
        return pCloud;
    }
    // Updates the cloud until it has arrived; the updates it took.
    int Arrive(CSpellVisualSwarm* cloud)
    {
        int updates = 0;
        while (cloud->m_exploded == 0 && updates < 200) {
            cloud->Update();
            ++updates;
        }
        EXPECT_NE(cloud->m_exploded, 0);
        m_pArea->RefreshObjectLists();
        return updates;
    }
    // Updates the arrived cloud until it is gone; at each update, the
    // flashes made so far.
    std::vector<size_t> UpdateUntilGone(CSpellVisualSwarm* cloud, int32_t id)
    {
        std::vector<size_t> flashes;
        for (int i = 0; i < 400 && Registered(id); ++i) {
            cloud->Update();
            flashes.push_back(All<CGameScreenFlash>().size());
        }
        return flashes;
    }
    std::vector<int32_t> Victims(CSpellVisualSwarm& cloud)
    {
        std::vector<int32_t> ids;
        for (POSITION pos = cloud.victims.GetHeadPosition(); pos != nullptr;)
            ids.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(cloud.victims.GetNext(pos))));
        return ids;
    }

    CGameSprite* m_caster = nullptr;
};

// The radius grows by 36 a level up to level 13; a sting does level / 3
// plus a four-sided die of magic damage that no saved throw halves, from
// the caster; a caster of allegiance 30 or below stings 31, any other 30.
TEST_F(SwarmTest, RadiusDamageAndSideComeFromTheLevelAndTheCaster)
{
    struct Case {
        int16_t level;
        int16_t radius;
        int32_t damage;
    };
    for (const Case& c : {Case{1, 36, 0}, Case{2, 72, 0}, Case{3, 108, 1}, Case{13, 468, 4}, Case{20, 468, 6}}) {
        SCOPED_TRACE(c.level);
        CSpellVisualSwarm cloud(CResourceName("S030SWPR"), c.level, m_caster);
        EXPECT_EQ(cloud.m_burstRadius, c.radius);
        ASSERT_NE(cloud.damageEffect, nullptr);
        EXPECT_EQ(cloud.damageEffect->param1, c.damage);
    }

    CSpellVisualSwarm cloud(CResourceName("S030SWPR"), 9, m_caster);
    EXPECT_EQ(cloud.m_burstsLeft, CSpellVisualSwarm::DURATION);
    EXPECT_EQ(cloud.m_countdown, 0);
    EXPECT_EQ(cloud.deadSeen, 0);
    EXPECT_EQ(cloud.m_speed, 0);
    EXPECT_EQ(cloud.m_visible, 1);
    EXPECT_EQ(cloud.m_directionCount, 16);
    EXPECT_EQ(cloud.m_mirrorFlag, 1);
    EXPECT_EQ(cloud.m_driftingFlag, 1);
    EXPECT_EQ(cloud.m_launchFromHeightFlag, 1);
    EXPECT_EQ(cloud.m_fireSound, CResourceName("SWARM04"));
    EXPECT_EQ(cloud.m_arrivalSound, CResourceName("SWARM05"));
    EXPECT_EQ(cloud.m_includeSelector.m_allegiance, 31);
    const CGameEffect& damage = *cloud.damageEffect;
    EXPECT_EQ(damage.opcode, CGameEffect::OPCODE_DAMAGE);
    EXPECT_NE(dynamic_cast<const CGameEffectDamage*>(&damage), nullptr);
    EXPECT_EQ(damage.param1, 3);
    EXPECT_EQ(damage.param2, 0x400000);
    EXPECT_EQ(damage.timing, 0x101);
    EXPECT_EQ(damage.target, 2);
    EXPECT_EQ(damage.power, 2);
    EXPECT_EQ(damage.probability, 100);
    EXPECT_EQ(damage.resource, CResourceName("NEG"));
    EXPECT_EQ(damage.diceCount, 1);
    EXPECT_EQ(damage.diceSides, 4);
    EXPECT_EQ(damage.saveType, 1);
    EXPECT_EQ(damage.sourceId, m_caster->GetId());

    struct Side {
        uint8_t caster;
        uint8_t stung;
    };
    for (const Side& s : {Side{30, 31}, Side{31, 30}, Side{swarmtest::kEnemy, 30}}) {
        SCOPED_TRACE(s.caster);
        CGameSprite& caster = NewCreature({600, 600}, s.caster);
        CSpellVisualSwarm sided(CResourceName("S030SWPR"), 5, &caster);
        EXPECT_EQ(sided.m_includeSelector.m_allegiance, s.stung);
    }
    // Without a caster: the side of allegiance 0, no source.
    CSpellVisualSwarm alone(CResourceName("S030SWPR"), 5, nullptr);
    EXPECT_EQ(alone.m_includeSelector.m_allegiance, 31);
    EXPECT_EQ(alone.damageEffect->sourceId, -1);
}

// Fired, the cloud starts from the caster, moved up and left by half its
// frame's centre, and gains one of speed an update until it is within
// speed + 1 of its point.
TEST_F(SwarmTest, TheCloudAcceleratesToItsPoint)
{
    CSpellVisualSwarm* pCloud = FireCloud(5);
    const int32_t id = pCloud->GetId();
    POINT launch = swarmtest::kCasterAt;
    CProjectile::GetObjectPosition(m_caster->GetId(), &launch, 1);
    EXPECT_EQ(pCloud->m_pos.x, launch.x - 2);
    EXPECT_EQ(pCloud->m_pos.y, launch.y - 2);
    EXPECT_EQ(pCloud->m_fixedPosition.x, CProjectile::ToFixedPoint(pCloud->m_pos).x);
    for (int16_t speed = 1; speed <= 3; ++speed) {
        pCloud->Update();
        EXPECT_EQ(pCloud->m_speed, speed);
        EXPECT_EQ(pCloud->m_exploded, 0);
    }
    Arrive(pCloud);
    EXPECT_EQ(pCloud->m_visible, 0);
    // Nobody in range: it disperses on the next update.
    pCloud->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// Arrived, it bursts and sends a small swarm along the chain point ->
// victim line to each victim, nearest first; the first flies at 32, the
// others start at 0. Three stings 75 updates apart, the first 75 updates
// after the arrival, each with a flash and a copy of the damage for every
// victim; then it disperses: one small swarm from each victim and a burst at
// each, and the cloud is gone.
TEST_F(SwarmTest, ItChainsToTheVictimsStingsThreeTimesAndDisperses)
{
    const POINT nearAt = {swarmtest::kPoint.x + 20, swarmtest::kPoint.y};
    const POINT farAt = {swarmtest::kPoint.x - 60, swarmtest::kPoint.y + 30};
    CGameSprite& farVictim = NewCreature(farAt, swarmtest::kEnemy);
    CGameSprite& nearVictim = NewCreature(nearAt, swarmtest::kEnemy);
    // The caster's own side is not stung.
    CGameSprite& friendly = NewCreature({swarmtest::kPoint.x, swarmtest::kPoint.y + 10}, swarmtest::kPartySide);
    const int16_t farHp = farVictim.GetBaseHitPoints();
    const int16_t nearHp = nearVictim.GetBaseHitPoints();
    const int16_t friendlyHp = friendly.GetBaseHitPoints();

    CSpellVisualSwarm* pCloud = FireCloud(3);
    const int32_t id = pCloud->GetId();
    Arrive(pCloud);
    EXPECT_EQ(Victims(*pCloud), (std::vector<int32_t>{nearVictim.GetId(), farVictim.GetId()}));
    std::vector<CSpellVisualSwpr*> chain = All<CSpellVisualSwpr>();
    ASSERT_EQ(chain.size(), 2u);
    if (chain[0]->m_targetId != nearVictim.GetId())
        std::swap(chain[0], chain[1]);
    EXPECT_EQ(chain[0]->m_targetId, nearVictim.GetId());
    EXPECT_EQ(chain[0]->m_speed, 32);
    EXPECT_EQ(chain[0]->m_sourceId, m_caster->GetId());
    EXPECT_EQ(chain[0]->m_visible, 1);
    EXPECT_EQ(chain[0]->m_arrivalSoundLooping, 1);
    // The first starts where the cloud arrived, the second at the first
    // victim.
    EXPECT_EQ(chain[1]->m_targetId, farVictim.GetId());
    EXPECT_EQ(chain[1]->m_speed, 0);
    EXPECT_EQ(chain[1]->m_pos.x, nearAt.x);
    EXPECT_EQ(chain[1]->m_pos.y, nearAt.y);
    // At speed 0 its drift is nothing.
    EXPECT_EQ(chain[1]->m_drift.x, 0);
    EXPECT_EQ(chain[1]->m_drift.y, 0);
    EXPECT_EQ(All<CSpellVisualCell>().size(), 3u);    // two small swarms and the burst
    EXPECT_TRUE(All<CGameScreenFlash>().empty());

    const std::vector<size_t> flashes = UpdateUntilGone(pCloud, id);
    ASSERT_EQ(flashes.size(), 225u);
    for (size_t i = 0; i < flashes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(flashes[i], (i + 1) / 75);
    }
    EXPECT_FALSE(Registered(id));
    // Three stings of 1 + 1d4 each.
    EXPECT_GE(nearHp - nearVictim.GetBaseHitPoints(), 6);
    EXPECT_LE(nearHp - nearVictim.GetBaseHitPoints(), 15);
    EXPECT_GE(farHp - farVictim.GetBaseHitPoints(), 6);
    EXPECT_EQ(friendly.GetBaseHitPoints(), friendlyHp);
    // Two more small swarms leave from the victims, at no target.
    std::vector<CSpellVisualSwpr*> leaving;
    for (CSpellVisualSwpr* pSwarm : All<CSpellVisualSwpr>())
        if (pSwarm->m_targetId == -1)
            leaving.push_back(pSwarm);
    ASSERT_EQ(leaving.size(), 2u);
    for (CSpellVisualSwpr* pSwarm : leaving)
        EXPECT_TRUE(pSwarm->m_sourceId == nearVictim.GetId() || pSwarm->m_sourceId == farVictim.GetId());
    EXPECT_EQ(SharesHeld(), 0);
}

// Each link of the chain draws its two drift numbers whether its small
// swarm flies or is gone in its own Fire (here its source, the cloud's, no
// longer exists), and a gone one is never touched again.
TEST_F(SwarmTest, EveryLinkDrawsItsDriftEvenWhenItsSwarmIsGone)
{
    NewCreature({swarmtest::kPoint.x + 20, swarmtest::kPoint.y}, swarmtest::kEnemy);
    NewCreature({swarmtest::kPoint.x - 40, swarmtest::kPoint.y}, swarmtest::kEnemy);
    NewCreature({swarmtest::kPoint.x, swarmtest::kPoint.y + 50}, swarmtest::kEnemy);
    for (bool bSourceGone : {false, true}) {
        SCOPED_TRACE(bSourceGone);
        CSpellVisualSwarm* pCloud = FireCloud(9);
        const int32_t id = pCloud->GetId();
        if (bSourceGone)
            pCloud->m_sourceId = 0x7FFF1234;
        // The flight draws nothing.
        crt::srand(17);
        for (int i = 0; i < 6; ++i)
            crt::rand();
        const int next = crt::rand();
        crt::srand(17);
        Arrive(pCloud);
        ASSERT_EQ(Victims(*pCloud).size(), 3u);
        EXPECT_EQ(crt::rand(), next);
        size_t chained = 0;
        for (CSpellVisualSwpr* pSwarm : All<CSpellVisualSwpr>()) {
            ++chained;
            // The first link flies at 32 along its line, its drift decaying
            // by about 32 x 1024 >> 5 (the rounded distance makes it a
            // little more).
            if (pSwarm->m_speed == 32) {
                EXPECT_GE(pSwarm->m_driftDecay, 1000);
                EXPECT_LE(pSwarm->m_driftDecay, 1060);
            }
        }
        EXPECT_EQ(chained, bSourceGone ? 0u : 3u);
        for (CSpellVisualSwpr* pSwarm : All<CSpellVisualSwpr>())
            pSwarm->RemoveAndDelete();
        pCloud->RemoveAndDelete();
        EXPECT_FALSE(Registered(id));
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A victim dead from the start counts at every sting: with two victims the
// second sting sees both and ends the stinging there.
TEST_F(SwarmTest, AVictimDeadFromTheStartEndsTheStingingAtTheSecondSting)
{
    CGameSprite& living = NewCreature({swarmtest::kPoint.x + 20, swarmtest::kPoint.y}, swarmtest::kEnemy);
    CGameSprite& dead = NewCreature({swarmtest::kPoint.x - 20, swarmtest::kPoint.y}, swarmtest::kEnemy);
    visualtest::Kill(dead);
    const int16_t livingHp = living.GetBaseHitPoints();
    CSpellVisualSwarm* pCloud = FireCloud(6);
    const int32_t id = pCloud->GetId();
    Arrive(pCloud);
    ASSERT_EQ(Victims(*pCloud).size(), 2u);
    for (int i = 0; i < 75; ++i)
        pCloud->Update();
    EXPECT_EQ(pCloud->deadSeen, 1);
    EXPECT_EQ(pCloud->m_burstsLeft, 150);
    const std::vector<size_t> flashes = UpdateUntilGone(pCloud, id);
    ASSERT_EQ(flashes.size(), 75u);
    EXPECT_EQ(flashes.back(), 2u);
    EXPECT_FALSE(Registered(id));
    // Two stings of 2 + 1d4.
    EXPECT_GE(livingHp - living.GetBaseHitPoints(), 6);
    EXPECT_EQ(SharesHeld(), 0);
}

// With nobody of the other side in range the cloud bursts, chains nothing,
// stings nobody and disperses on the next update with "SWARM03".
TEST_F(SwarmTest, WithNobodyInRangeItDispersesOnTheNextUpdateWithItsSound)
{
    NewCreature({swarmtest::kPoint.x + 10, swarmtest::kPoint.y}, swarmtest::kPartySide);
    NewCreature({swarmtest::kPoint.x + 300, swarmtest::kPoint.y}, swarmtest::kEnemy);    // beyond 36
    StartMixer(swarmtest::kPoint);
    CSpellVisualSwarm* pCloud = FireCloud(1);
    const int32_t id = pCloud->GetId();
    Arrive(pCloud);
    EXPECT_TRUE(Victims(*pCloud).empty());
    EXPECT_EQ(pCloud->m_burstsLeft, -1);
    EXPECT_TRUE(All<CSpellVisualSwpr>().empty());
    EXPECT_EQ(PlayingOnChannel(3), 0u);
    pCloud->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_TRUE(All<CGameScreenFlash>().empty());
    EXPECT_EQ(PlayingOnChannel(3), 1u);
    EXPECT_EQ(SharesHeld(), 0);
}

// The cloud owns its damage however it ends: dropped unfired, or deleted
// in Fire because its source is gone (the leak check sees any left).
TEST_F(SwarmTest, TheDamageDiesWithACloudThatNeverDispersed)
{
    delete new CSpellVisualSwarm(CResourceName("S030SWPR"), 4, m_caster);
    auto* pCloud = new CSpellVisualSwarm(CResourceName("S030SWPR"), 4, m_caster);
    EXPECT_FALSE(pCloud->Fire(m_pArea, 0x7FFF1234, -1, swarmtest::kPoint.x, swarmtest::kPoint.y, 0, 0));
    EXPECT_EQ(SharesHeld(), 0);
}

// Built as the factory builds it, a small swarm is a three-image visual
// that drifts (1, 1) and speeds up by one each update from 0. Fired, it
// loops its arrival sound by the last argument, stands up and left of its
// launch by its frame's centre, and plays the swarm sounds on one launch in
// four; a launch that fails leaves the turn as it was.
TEST_F(SwarmTest, TheSmallSwarmPlaysTheSwarmSoundsOnOneLaunchInFour)
{
    CGameSprite& victim = NewCreature({swarmtest::kPoint.x + 200, swarmtest::kPoint.y}, swarmtest::kEnemy);
    std::vector<CSpellVisualSwpr*> swarms;
    for (int i = 0; i < 6; ++i) {
        CProjectile* pMade = CProjectile::CreateProjectile(219, nullptr, 1, nullptr);
        auto* pSwarm = dynamic_cast<CSpellVisualSwpr*>(pMade);
        ASSERT_NE(pSwarm, nullptr);
        EXPECT_EQ(pSwarm->m_cell, CResourceName("S030SWPR"));
        EXPECT_EQ(pSwarm->playMode, 2);
        EXPECT_EQ(pSwarm->m_speed, 0);
        EXPECT_EQ(pSwarm->m_drift.x, 1);
        EXPECT_EQ(pSwarm->m_drift.y, 1);
        EXPECT_EQ(pSwarm->m_driftDecay, 1);
        EXPECT_EQ(pSwarm->m_directionCount, 16);
        EXPECT_EQ(pSwarm->m_launchFromHeightFlag, 1);
        ASSERT_TRUE(pSwarm->Fire(m_pArea, m_caster->GetId(), victim.GetId(), 0, 0, 45, static_cast<int16_t>(i % 2)));
        swarms.push_back(pSwarm);
    }
    for (size_t i = 0; i < swarms.size(); ++i) {
        SCOPED_TRACE(i);
        const bool bTurn = i % 4 == 0;
        EXPECT_EQ(swarms[i]->m_fireSound, bTurn ? CResourceName("SWARM04") : CResourceName());
        EXPECT_EQ(swarms[i]->m_arrivalSound, bTurn ? CResourceName("SWARM05") : CResourceName());
        EXPECT_EQ(swarms[i]->m_arrivalSoundLooping, static_cast<int32_t>(i % 2));
        EXPECT_EQ(swarms[i]->m_listType, CGameObject::LIST_FRONT);
    }
    EXPECT_EQ(CSpellVisualSwpr::swarmSoundTurn, 2);
    // Launched from the caster's point, less the frame centre (4, 4).
    POINT launch = swarmtest::kCasterAt;
    CProjectile::GetObjectPosition(m_caster->GetId(), &launch, 1);
    EXPECT_EQ(swarms[0]->m_pos.x, launch.x - 4);
    EXPECT_EQ(swarms[0]->m_pos.y, launch.y - 4);

    auto* pLost = new CSpellVisualSwpr(CResourceName("S030SWPR"));
    EXPECT_FALSE(pLost->Fire(m_pArea, 0x7FFF1234, victim.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(CSpellVisualSwpr::swarmSoundTurn, 2);

    // Each update flies it, then speeds it up.
    CSpellVisualSwpr& swarm = *swarms[0];
    const POINT before = swarm.m_pos;
    swarm.Update();
    EXPECT_EQ(swarm.m_speed, 1);
    swarm.Update();
    EXPECT_EQ(swarm.m_speed, 2);
    for (int i = 0; i < 3; ++i)
        swarm.Update();
    EXPECT_EQ(swarm.m_speed, 5);
    // Toward the victim on its right: 0 + 1 + 2 + 3 + 4 pixels and a little.
    EXPECT_GE(swarm.m_pos.x, before.x + 9);
    EXPECT_LE(swarm.m_pos.x, before.x + 10);
    EXPECT_EQ(SharesHeld(), 0);
}

// Type 218 builds the cloud of the value's level for the source.
TEST_F(SwarmTest, TheFactoryBuildsTheCloudWithTheValueAndTheSource)
{
    std::unique_ptr<CProjectile> pMade(CProjectile::CreateProjectile(218, m_caster, 7, nullptr));
    auto* pCloud = dynamic_cast<CSpellVisualSwarm*>(pMade.get());
    ASSERT_NE(pCloud, nullptr);
    EXPECT_EQ(pCloud->GetProjectileIndex(), 217);
    EXPECT_EQ(pCloud->m_burstRadius, 7 * 36);
    EXPECT_EQ(pCloud->damageEffect->param1, 2);
    EXPECT_EQ(pCloud->damageEffect->sourceId, m_caster->GetId());
    EXPECT_EQ(pCloud->m_includeSelector.m_allegiance, 31);
    EXPECT_EQ(pCloud->m_fireSound, CResourceName("SWARM04"));
}
