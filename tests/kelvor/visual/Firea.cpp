// The fire and ice orbs: the start on the mode (waiting for it, or at once
// in a cut scene), the rise, flight and burst of each ball, the ice ball's
// place further along the ellipse and its launch sound heard twice, the
// bursts' damage to everything near but the caster (fire, then cold), a
// start point outside the area moved onto its border, and the abort.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "dsound/Mixer.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "sound/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fireatest {

const POINT kPoint = {1000, 650};
const POINT kCaster = {1100, 700};
constexpr uint8_t kEnemy = 200;
constexpr int kFrames = 3;
constexpr int kMostUpdates = 2000;

} // namespace fireatest

using fireatest::kPoint;

class FireaTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using projectiletest::CellFile;
        // Only the ice ball's launch sound exists, so that every voice heard
        // is one of its plays.
        return {{"S056FRBL.BAM", CellFile(2, fireatest::kFrames, 8, 8)},
                {"S056ICBL.BAM", CellFile(2, fireatest::kFrames, 8, 20)},
                {"S056FEXP.BAM", CellFile(1, 2)},
                {"S056ICBM.BAM", CellFile(1, 2)},
                {"S056FTRL.BAM", CellFile(1, 2)},
                {"S056ITRL.BAM", CellFile(1, 2)},
                {"FIREA05.WAV", visualtest::Wave()}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_game->m_gameInProgress = 1;
        m_caster = &NewCreature(fireatest::kCaster, 2);
    }
    void TearDown() override
    {
        StopMixer();
        m_game->cutSceneMode = 0;
        m_game->m_countdownWords[0] = 0;
        if (Mode().m_ownerId >= 0)
            Mode().SetMode(m_pArea, 0, 0, Mode().m_ownerId);
        m_game->m_gameInProgress = 0;
        ProjectileTest::TearDown();
    }
    CSpellVisualFirea* Fire(POINT at = kPoint)
    {
        auto* pOrbs = visualtest::MadeAs<CSpellVisualFirea>(245, m_caster, 1);
        if (pOrbs == nullptr)
            return nullptr;
        EXPECT_TRUE(pOrbs->Fire(m_pArea, m_caster->GetId(), m_caster->GetId(), at.x, at.y, 0, 0));
        return pOrbs;
    }
    // Updates the orbs until the burst count reaches the value (true), or
    // the orbs are gone or the passes run out (false).
    bool RunToBursts(CSpellVisualFirea& orbs, int16_t bursts)
    {
        const int32_t id = orbs.GetId();
        for (int i = 0; i < fireatest::kMostUpdates; ++i) {
            if (!Registered(id))
                return false;
            if (orbs.m_sparkleColour >= bursts)
                return true;
            orbs.Update();
        }
        return false;
    }
    // The damage effects queued for the object, in queue order.
    std::vector<CGameEffect*> DamageFor(int32_t id)
    {
        std::vector<CGameEffect*> found;
        visualtest::Messages queued = visualtest::QueuedMessages(m_app->m_cMessageQueue);
        for (CGameEffect* pEffect : queued.effects[id])
            if (pEffect != nullptr && pEffect->opcode == CGameEffect::OPCODE_DAMAGE)
                found.push_back(pEffect);
        return found;
    }
    int NewVoices(const std::set<CSoundVoice*>& before)
    {
        int count = 0;
        for (POSITION pos = m_app->m_audioMixer.m_playing.GetHeadPosition(); pos != nullptr;) {
            auto* pVoice = static_cast<CSoundVoice*>(m_app->m_audioMixer.m_playing.GetNext(pos));
            count += before.count(pVoice) == 0 ? 1 : 0;
        }
        return count;
    }
    std::set<CSoundVoice*> Voices()
    {
        std::set<CSoundVoice*> voices;
        for (POSITION pos = m_app->m_audioMixer.m_playing.GetHeadPosition(); pos != nullptr;)
            voices.insert(static_cast<CSoundVoice*>(m_app->m_audioMixer.m_playing.GetNext(pos)));
        return voices;
    }

    CGameSprite* m_caster = nullptr;
};

// Fired, it asks for the mode at once and holds it; the fire ball rises
// from the ellipse round the point (the ball 8 by 8: radii 312 and 170, 34
// above), flies at 30 to the point, bursts; the ice ball (8 by 20: 20 above,
// radii 312 and 184) stands 120 to 240 degrees further on; after the second
// burst the mode is free again and the orbs are gone.
TEST_F(FireaTest, IceBallRisesFurtherAlongTheEllipseThanTheFireBall)
{
    for (unsigned seed : {1u, 7u, 99u, 2024u, 31337u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        CSpellVisualFirea* pOrbs = Fire();
        ASSERT_NE(pOrbs, nullptr);
        const int32_t id = pOrbs->GetId();
        EXPECT_EQ(Mode().m_ownerId, id);
        EXPECT_EQ(pOrbs->radiusX, 312);
        EXPECT_EQ(pOrbs->radiusY, 170);
        EXPECT_EQ(pOrbs->offsetHeight, 34);
        EXPECT_EQ(pOrbs->m_destination.x, kPoint.x);
        EXPECT_EQ(pOrbs->m_destination.y, kPoint.y);
        const int32_t fireAngle = pOrbs->angle;
        const double radians = fireAngle * 3.14159265358979323846 / 180.0;
        EXPECT_NEAR(pOrbs->m_pos.x, kPoint.x + 312 * std::cos(radians), 1.0);
        EXPECT_NEAR(pOrbs->m_pos.y, kPoint.y + 170 * std::sin(radians) - 34, 1.0);
        EXPECT_EQ(pOrbs->m_visible, 0);

        ASSERT_TRUE(RunToBursts(*pOrbs, 1));
        EXPECT_EQ(pOrbs->m_cell, CResourceName("S056ICBL"));
        EXPECT_EQ(pOrbs->burstCell, CResourceName("S056ICBM"));
        EXPECT_EQ(pOrbs->m_speed, 0);
        EXPECT_EQ(pOrbs->startDelay, CSpellVisualFirea::ICE_START_DELAY);
        EXPECT_EQ(pOrbs->offsetHeight, 20);
        EXPECT_EQ(pOrbs->radiusY, 184);
        const int32_t turn = (pOrbs->angle - fireAngle + 360) % 360;
        EXPECT_GE(turn, 120);
        EXPECT_LE(turn, 240);
        const double iceRadians = pOrbs->angle * 3.14159265358979323846 / 180.0;
        EXPECT_NEAR(pOrbs->m_pos.x, kPoint.x + 312 * std::cos(iceRadians), 1.0);
        EXPECT_NEAR(pOrbs->m_pos.y, kPoint.y + 184 * std::sin(iceRadians) - 20, 1.0);

        ASSERT_TRUE(RunToBursts(*pOrbs, 2));
        EXPECT_EQ(pOrbs->m_speed, -1);
        EXPECT_EQ(pOrbs->m_visible, 0);
        RunOut(*pOrbs, fireatest::kMostUpdates);
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(Mode().m_ownerId, -1);
        EXPECT_EQ(Mode().m_modeValue, 0);
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// "FIREA05" sounds twice for the ice ball: when the fire ball bursts and
// when the ice ball's delay runs out.
TEST_F(FireaTest, IceLaunchSoundPlaysTwice)
{
    StartMixer(kPoint);
    CSpellVisualFirea* pOrbs = Fire();
    ASSERT_NE(pOrbs, nullptr);
    const int32_t id = pOrbs->GetId();
    std::vector<std::pair<int16_t, uint32_t>> heard;   // (bursts, start delay) after the update
    for (int i = 0; i < fireatest::kMostUpdates && Registered(id); ++i) {
        const std::set<CSoundVoice*> before = Voices();
        pOrbs->Update();
        if (!Registered(id))
            break;
        for (int n = NewVoices(before); n > 0; --n)
            heard.emplace_back(pOrbs->m_sparkleColour, pOrbs->startDelay);
    }
    EXPECT_EQ(heard, (std::vector<std::pair<int16_t, uint32_t>>{{1, CSpellVisualFirea::ICE_START_DELAY}, {1, 0}}));
}

// Everything within 360 pixels of the burst gets one fire and then one cold
// damage effect from the caster, dead or alive; the caster and whatever
// stands further off get nothing. Each victim costs the sequence's target
// the two triggers.
TEST_F(FireaTest, BurstsStrikeEverythingNearButTheCasterFireThenCold)
{
    CGameSprite& alive = NewCreature({kPoint.x - 100, kPoint.y}, fireatest::kEnemy);
    CGameSprite& dead = NewCreature({kPoint.x, kPoint.y + 100}, fireatest::kEnemy);
    visualtest::Kill(dead);
    CGameSprite& friendly = NewCreature({kPoint.x + 50, kPoint.y - 50}, 2);
    CGameSprite& far = NewCreature({kPoint.x - 500, kPoint.y}, fireatest::kEnemy);
    CSpellVisualFirea* pOrbs = Fire();
    ASSERT_NE(pOrbs, nullptr);
    RunOut(*pOrbs, fireatest::kMostUpdates);
    for (CGameSprite* pVictim : {&alive, &dead, &friendly}) {
        const std::vector<CGameEffect*> damage = DamageFor(pVictim->GetId());
        ASSERT_EQ(damage.size(), 2u);
        EXPECT_EQ(damage[0]->param2, CSpellVisualFirea::FIRE_DAMAGE_BIT);
        EXPECT_EQ(damage[1]->param2, CSpellVisualFirea::COLD_DAMAGE_BIT);
        for (CGameEffect* pEffect : damage) {
            EXPECT_EQ(pEffect->sourceId, m_caster->GetId());
            EXPECT_EQ(pEffect->targetId, pVictim->GetId());
            EXPECT_EQ(pEffect->power, 5);
        }
    }
    EXPECT_TRUE(DamageFor(m_caster->GetId()).empty());
    EXPECT_TRUE(DamageFor(far.GetId()).empty());
    visualtest::Messages queued = visualtest::QueuedMessages(m_app->m_cMessageQueue);
    // Two triggers for every damage effect given, demo actors in reach
    // included.
    size_t given = 0;
    for (const auto& entry : queued.effects)
        given += DamageFor(entry.first).size();
    EXPECT_GE(given, 6u);
    EXPECT_EQ(queued.triggers[m_caster->GetId()].size(), 2 * given);
    EXPECT_EQ(SharesHeld(), 0);
}

// A point in the area's corner: the ellipse point on the far side of it
// lies outside the area, and the ball starts on the border.
TEST_F(FireaTest, BallOutsideTheAreaStartsOnItsBorder)
{
    struct Case {
        int32_t angle;
        POINT at;
        bool onLeft;
        bool onTop;
    };
    for (const Case& c : {Case{180, {20, 400}, true, false}, Case{270, {400, 20}, false, true},
                          Case{225, {10, 10}, true, true}}) {
        SCOPED_TRACE(c.angle);
        auto* pOrbs = visualtest::MadeAs<CSpellVisualFirea>(245, m_caster, 1);
        ASSERT_NE(pOrbs, nullptr);
        pOrbs->angle = c.angle;
        ASSERT_TRUE(pOrbs->Fire(m_pArea, m_caster->GetId(), -1, c.at.x, c.at.y, 0, 0));
        if (c.onLeft)
            EXPECT_EQ(pOrbs->m_pos.x, 0);
        else
            EXPECT_GT(pOrbs->m_pos.x, 0);
        if (c.onTop)
            EXPECT_EQ(pOrbs->m_pos.y, 0);
        else
            EXPECT_GT(pOrbs->m_pos.y, 0);
        pOrbs->RemoveAndDelete();
        Mode().SetMode(m_pArea, 0, 0, Mode().m_ownerId);
    }
}

// Waiting for the mode another holds (mask 90), starting when it frees; an
// abort on the protagonist's death frees the mode and leaves nothing.
TEST_F(FireaTest, WaitsForTheModeAndAbortsOnTheProtagonistsDeath)
{
    constexpr int32_t kOther = 0x00FF00FF;
    Mode().SetMode(m_pArea, 1, 0, kOther);
    ASSERT_EQ(Mode().m_ownerId, kOther);
    CSpellVisualFirea* pOrbs = Fire();
    ASSERT_NE(pOrbs, nullptr);
    const int32_t id = pOrbs->GetId();
    for (int i = 0; i < 3; ++i) {
        pOrbs->Update();
        EXPECT_EQ(pOrbs->m_updateMask, 90);
        EXPECT_EQ(pOrbs->started, 0);
        EXPECT_EQ(pOrbs->startDelay, CSpellVisualFirea::START_DELAY);
    }
    Mode().SetMode(m_pArea, 0, 0, kOther);
    pOrbs->Update();
    EXPECT_EQ(Mode().m_ownerId, id);
    pOrbs->Update();
    EXPECT_EQ(pOrbs->started, 1);
    EXPECT_EQ(pOrbs->m_updateMask, 2);
    EXPECT_LT(pOrbs->startDelay, CSpellVisualFirea::START_DELAY);

    m_game->m_countdownWords[0] = 5;
    pOrbs->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(Mode().m_ownerId, -1);
    EXPECT_EQ(SharesHeld(), 0);
}

// In a cut scene it starts at once without the mode and gives nothing back;
// the cut scene's end aborts it.
TEST_F(FireaTest, InACutSceneItRunsWithoutTheModeAndReleasesNothing)
{
    m_game->cutSceneMode = 1;
    CSpellVisualFirea* pOrbs = Fire();
    ASSERT_NE(pOrbs, nullptr);
    const int32_t id = pOrbs->GetId();
    EXPECT_EQ(Mode().m_ownerId, -1);
    ASSERT_TRUE(RunToBursts(*pOrbs, 2));
    EXPECT_EQ(Mode().m_modeValue, 0);
    RunOut(*pOrbs, fireatest::kMostUpdates);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(Mode().m_modeValue, 0);
    EXPECT_EQ(Mode().m_ownerId, -1);

    CSpellVisualFirea* pSecond = Fire();
    ASSERT_NE(pSecond, nullptr);
    const int32_t secondId = pSecond->GetId();
    pSecond->Update();
    EXPECT_EQ(pSecond->started, 1);
    EXPECT_EQ(Mode().m_modeValue, 0);
    m_game->cutSceneMode = 0;
    // A mode entered for no owner ends on anybody's leaving: the abort would
    // end it if it left the mode.
    Mode().SetMode(m_pArea, 1, 0, -1);
    ASSERT_EQ(Mode().m_modeValue, 1);
    pSecond->Update();
    EXPECT_FALSE(Registered(secondId));
    EXPECT_EQ(Mode().m_modeValue, 1);
    Mode().SetMode(m_pArea, 0, 0, -1);
}

// The trails: the fire ball's are luminance cells played once, the ice
// ball's opaque cells that start fading at once by 7 to 9; each stands
// within 4 pixels of where the ball was.
TEST_F(FireaTest, TrailsFollowEachBall)
{
    CSpellVisualFirea* pOrbs = Fire();
    ASSERT_NE(pOrbs, nullptr);
    for (int16_t bursts : {int16_t{0}, int16_t{1}}) {
        SCOPED_TRACE(bursts);
        ASSERT_TRUE(RunToBursts(*pOrbs, bursts));
        for (int i = 0; i < fireatest::kMostUpdates && pOrbs->m_speed <= 0; ++i)
            pOrbs->Update();
        ASSERT_GT(pOrbs->m_speed, 0);
        const char* trail = bursts == 0 ? "S056FTRL" : "S056ITRL";
        for (int step = 0; step < 3 && pOrbs->m_sparkleColour == bursts; ++step) {
            const POINT was = pOrbs->m_pos;
            const size_t before = visualtest::CellsNamed(Registry(), trail).size();
            pOrbs->Update();
            const std::vector<CSpellVisualCell*> trails = visualtest::CellsNamed(Registry(), trail);
            ASSERT_EQ(trails.size(), before + 1);
            CSpellVisualCell* pTrail = trails.back();
            EXPECT_LE(std::abs(pTrail->m_pos.x - was.x), 4);
            EXPECT_LE(std::abs(pTrail->m_pos.y - was.y), 4);
            EXPECT_EQ(pTrail->playMode, 1);
            if (bursts == 0) {
                EXPECT_EQ(pTrail->m_drawFlags & CSpellVisualCell::DRAW_LUMINANCE, CSpellVisualCell::DRAW_LUMINANCE);
                EXPECT_EQ(pTrail->fading, 0);
            } else {
                EXPECT_EQ(pTrail->fading, 1);
                EXPECT_GE(pTrail->fadeStep, 7);
                EXPECT_LE(pTrail->fadeStep, 9);
            }
        }
    }
    pOrbs->RemoveAndDelete();
}

// With nothing to place it in, Fire deletes the orbs, shows nothing and
// asks for no mode.
TEST_F(FireaTest, NothingToPlaceInDeletesItAndShowsNothing)
{
    const uint8_t shown = m_game->m_visibleAreaIndex;
    uint8_t empty = 0;
    while (empty < CVtxGame::kAreaSlotCount && m_game->m_areaSlots[empty] != nullptr)
        ++empty;
    ASSERT_LT(empty, CVtxGame::kAreaSlotCount);
    m_game->m_visibleAreaIndex = empty;
    auto* pOrbs = visualtest::MadeAs<CSpellVisualFirea>(245, m_caster, 1);
    ASSERT_NE(pOrbs, nullptr);
    const size_t projectiles = Projectiles().size();
    EXPECT_FALSE(pOrbs->Fire(nullptr, m_caster->GetId(), -1, kPoint.x, kPoint.y, 0, 0));
    m_game->m_visibleAreaIndex = shown;
    EXPECT_EQ(Mode().m_modeValue, 0);
    EXPECT_EQ(Mode().m_ownerId, -1);
    EXPECT_EQ(Projectiles().size(), projectiles);
}
