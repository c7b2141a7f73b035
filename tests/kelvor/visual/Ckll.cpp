// The cloud sweep: the factory's sweep and its selector, the wait for the
// spell-visual mode, the tint, view and clouds of a sweep with nobody to
// hit, the cloud cadence and the program-wide cloud offsets, the order of
// the picked creatures, the timing of the hits as the sweep travels, and the
// stop on the protagonist's death.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ckllsweeptest {

// A caster out of everybody's way in the north-west of the demo area.
const POINT kCaster = {200, 150};
const POINT kViewOrigin = {400, 300};
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;
constexpr int kCloudFrames = 4;
// Far from every creature of the demo area that could be the caster's enemy.
const POINT kEmptyPoint = {800, 650};
constexpr uint8_t kEnemy = 255;
constexpr int32_t kOtherOwner = 9999;
constexpr int kLongEnough = 400;

int32_t Travelled(const CSpellVisualCkllSweep& sweep)
{
    const double dx = sweep.startPoint.x - sweep.m_pos.x;
    const double dy = sweep.startPoint.y - sweep.m_pos.y;
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

} // namespace ckllsweeptest

class CkllTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S056CKLL.BAM", projectiletest::CellFile(3, ckllsweeptest::kCloudFrames)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, ckllsweeptest::kViewOrigin, ckllsweeptest::kViewWidth, ckllsweeptest::kViewHeight);
        m_savedOffset = CSpellVisualCkllSweep::cloudOffset;
        CSpellVisualCkllSweep::cloudOffset = POINT{0, 0};
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        ASSERT_NE(m_app->m_pScreenWorld, nullptr);
    }
    void TearDown() override
    {
        CSpellVisualCkllSweep::cloudOffset = m_savedOffset;
        m_app->m_cMessageQueue.RemoveAll();
        ProjectileTest::TearDown();
    }

    // A sweep from the factory, fired by the caster at the point, carrying
    // one glow for each creature it hits.
    CSpellVisualCkllSweep* FireSweep(CGameSprite* caster, POINT at)
    {
        auto* pSweep = visualtest::MadeAs<CSpellVisualCkllSweep>(230, caster, 0);
        if (pSweep == nullptr)
            return nullptr;
        pSweep->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pSweep->Fire(m_pArea, caster != nullptr ? caster->GetId() : -1, -1, at.x, at.y, 0, 0));
        return pSweep;
    }
    // One game tick with the frame counter set so that the object of the id
    // is due whatever its update mask.
    void UpdateOf(int32_t id)
    {
        m_app->m_tickCount = static_cast<DWORD>(id - 1);
        Tick();
    }
    // Updates until the sweep runs in the mode.
    void RunUntilStarted(CSpellVisualCkllSweep& sweep)
    {
        for (int i = 0; i < 4 && sweep.started == 0; ++i)
            UpdateOf(sweep.GetId());
        ASSERT_EQ(sweep.started, 1);
    }
    int Glows(CGameSprite& creature) { return visualtest::CountOf(creature.m_effects, CGameEffect::OPCODE_COLORGLOW_SOLID); }
    std::vector<CSpellVisualCkll*> Clouds()
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualCkll*> clouds;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pCloud = dynamic_cast<CSpellVisualCkll*>(pProjectile))
                clouds.push_back(pCloud);
        return clouds;
    }

    POINT m_savedOffset = {0, 0};
};

// A creature caster aims the sweep at its enemies; without a caster (or
// with one that is no creature) it aims at everything.
TEST_F(CkllTest, FactoryMakesAnUnseenSweepAimedAtTheCastersEnemies)
{
    CGameSprite& caster = NewCreature(ckllsweeptest::kCaster);
    CGameObject& plain = NewPlainObject({300, 150});
    struct Case {
        CGameObject* source;
        CAIObjectType selector;
    };
    const Case cases[] = {{&caster, caster.GetAIType().GetEnemySelector()},
                          {nullptr, CProjectile::allZeroSelector},
                          {&plain, CProjectile::allZeroSelector}};
    for (const Case& c : cases) {
        CProjectile* pMade = CProjectile::CreateProjectile(230, c.source, 7, nullptr);
        auto* pSweep = dynamic_cast<CSpellVisualCkllSweep*>(pMade);
        ASSERT_NE(pSweep, nullptr);
        EXPECT_EQ(pSweep->GetProjectileIndex(), 229);
        EXPECT_TRUE(pSweep->m_includeSelector == c.selector);
        EXPECT_EQ(pSweep->m_speed, 8);
        EXPECT_EQ(pSweep->m_visible, 0);
        EXPECT_EQ(pSweep->cloudCountdown, 10);
        EXPECT_EQ(pSweep->holdDistance, -1);
        EXPECT_EQ(pSweep->nextTarget, nullptr);
        delete pMade;
    }
}

// Fired, it starts at the view's width to the right and half its height
// above the point, bound for the mirror point, and asks for the mode. While
// another object holds the mode it waits with update mask 90, asking again
// at every update; once free, it takes the mode and runs on the next update
// with mask 2. In a cut scene, or at the cut-scene mode word, it runs
// without the mode.
TEST_F(CkllTest, WaitsWithMask90WhileTheModeIsHeldAndRunsWithoutItInACutScene)
{
    using namespace ckllsweeptest;
    CGameSprite& caster = NewCreature(kCaster);
    struct Case {
        const char* name;
        int32_t cutScene;
        int32_t gameMode;
    };
    const Case cases[] = {{"held by another", 0, CVtxGame::kGameModeNormal},
                          {"cut scene", 1, CVtxGame::kGameModeNormal},
                          {"cut-scene mode word", 0, CVtxGame::kGameModeCutScene}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherOwner);
        ASSERT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
        m_game->cutSceneMode = c.cutScene;
        m_game->m_gameMode = c.gameMode;
        CSpellVisualCkllSweep* pSweep = FireSweep(&caster, kEmptyPoint);
        ASSERT_NE(pSweep, nullptr);
        const int32_t id = pSweep->GetId();
        EXPECT_EQ(pSweep->startPoint.x, kEmptyPoint.x + kViewWidth);
        EXPECT_EQ(pSweep->startPoint.y, kEmptyPoint.y - kViewHeight / 2);
        EXPECT_EQ(pSweep->m_destination.x, kEmptyPoint.x - kViewWidth);
        EXPECT_EQ(pSweep->m_destination.y, kEmptyPoint.y + kViewHeight / 2);

        UpdateOf(id);
        if (c.cutScene == 0 && c.gameMode != CVtxGame::kGameModeCutScene) {
            EXPECT_EQ(pSweep->started, 0);
            EXPECT_EQ(pSweep->m_updateMask, 90);
            UpdateOf(id);
            EXPECT_EQ(pSweep->started, 0);
            // Refused twice: the other holder keeps the mode.
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
            UpdateOf(id);   // asks and is granted the mode
            EXPECT_EQ(pSweep->started, 0);
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, id);
            UpdateOf(id);
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, id);
        } else {
            // Never asked: a request in a cut scene would take the holder's
            // id away.
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
            EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 1);
        }
        EXPECT_EQ(pSweep->started, 1);
        EXPECT_EQ(pSweep->m_updateMask, 2);

        // Gone by a cut-scene change, giving back only what it took.
        m_game->cutSceneMode = 1 - c.cutScene;
        UpdateOf(id);
        EXPECT_FALSE(Registered(id));
        if (c.cutScene == 0 && c.gameMode != CVtxGame::kGameModeCutScene) {
            EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        } else {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherOwner);
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherOwner);
        }
        m_game->cutSceneMode = 0;
        m_game->m_gameMode = CVtxGame::kGameModeNormal;
        m_app->m_cMessageQueue.RemoveAll();
    }
}

// With nobody within its reach the sweep still takes the view from the
// followed creature and moves it toward the point, tints the view green,
// crosses the view dropping a cloud at every 11th update (its countdown runs
// from 10 to 0 and drops at 0), and at its end turns the tint back in steps
// of 8, gives the view following back and leaves the mode.
TEST_F(CkllTest, SweepWithNobodyToHitTintsMovesTheViewDropsCloudsAndEnds)
{
    using namespace ckllsweeptest;
    CGameSprite& caster = NewCreature(kCaster);
    World().m_followId = caster.GetId();
    int32_t viewX = 0, viewY = 0;
    m_pArea->viewport.GetViewPosition(viewX, viewY);
    const POINT viewTarget = {kEmptyPoint.x - 640, kEmptyPoint.y - 409};
    const auto viewGap = [&] {
        int32_t x = 0, y = 0;
        m_pArea->viewport.GetViewPosition(x, y);
        return std::abs(x - std::max<int32_t>(viewTarget.x, 0)) + std::abs(y - std::max<int32_t>(viewTarget.y, 0));
    };
    const int32_t gapBefore = viewGap();
    // The scroll's step grows with the time since its last step: long ago.
    m_pArea->viewport.lastScrollTick = 0;

    CSpellVisualCkllSweep* pSweep = FireSweep(&caster, kEmptyPoint);
    ASSERT_NE(pSweep, nullptr);
    const int32_t id = pSweep->GetId();
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, id);
    UpdateOf(id);
    ASSERT_EQ(pSweep->started, 1);
    EXPECT_TRUE(pSweep->targets.IsEmpty());
    EXPECT_EQ(World().m_followId, -1);
    EXPECT_LT(viewGap(), gapBefore);
    ASSERT_NE(g_pSpellVisualMode->activeTint, nullptr);
    EXPECT_EQ(g_pSpellVisualMode->activeTint->colourLow, 0x328C6Eu);
    EXPECT_EQ(g_pSpellVisualMode->activeTint->colourHigh, 0x559892u);
    EXPECT_EQ(pSweep->tintStarted, 1);

    // The first update ran the countdown from 10 to 9.
    std::vector<int> dropUpdates;
    size_t clouds = Clouds().size();
    int update = 1;
    bool ended = false;
    for (; update < kLongEnough && !ended; ) {
        ++update;
        UpdateOf(id);
        ended = !Registered(id);
        const size_t now = ended ? clouds : Clouds().size();
        if (now > clouds)
            dropUpdates.push_back(update);
        clouds = now;
    }
    ASSERT_TRUE(ended);
    ASSERT_GE(dropUpdates.size(), 3u);
    for (size_t i = 0; i < dropUpdates.size(); ++i)
        EXPECT_EQ(dropUpdates[i], 11 * static_cast<int>(i + 1));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, caster.GetId());
    CGameScreenTint* pTint = g_pSpellVisualMode->activeTint;
    ASSERT_NE(pTint, nullptr);   // walking back to the light it found
    EXPECT_EQ(pTint->mode, 0);
    EXPECT_EQ(std::abs(pTint->stepR), 8);
    EXPECT_EQ(std::abs(pTint->stepG), 8);
    EXPECT_EQ(std::abs(pTint->stepB), 8);
}

// The clouds fall at the sweep's point plus one pair of offsets less
// (320, 204), and the offsets go on by (180, 130) through 0..639 and 0..407
// from one cloud to the next, also from one sweep to the next. Each cloud
// shows a sequence of its own drawn at random and is gone after one pass of
// it.
TEST_F(CkllTest, CloudOffsetsCarryOnFromOneSweepToTheNext)
{
    using namespace ckllsweeptest;
    // Far inside the area, so that no cloud point is pulled into it.
    const POINT at = {700, 420};
    POINT expected = {0, 0};
    int cloudsSeen = 0;
    for (int sweep = 0; sweep < 2; ++sweep) {
        SCOPED_TRACE(sweep);
        CSpellVisualCkllSweep* pSweep = FireSweep(nullptr, at);
        ASSERT_NE(pSweep, nullptr);
        const int32_t id = pSweep->GetId();
        // The second waits for the first one's tint to walk back.
        for (int i = 0; i < kLongEnough && pSweep->tintStarted == 0; ++i)
            UpdateOf(id);
        ASSERT_EQ(pSweep->tintStarted, 1);
        for (int drops = 0; drops < 3; ++drops) {
            pSweep->cloudCountdown = 0;
            const std::vector<CSpellVisualCkll*> before = Clouds();
            crt::srand(static_cast<unsigned>(7 + cloudsSeen));
            const int drawn = crt::rand() % 3;
            crt::srand(static_cast<unsigned>(7 + cloudsSeen));
            // The sweep moves first, then drops at its new point.
            UpdateOf(id);
            ASSERT_TRUE(Registered(id));
            CSpellVisualCkll* pNew = nullptr;
            for (CSpellVisualCkll* pCloud : Clouds())
                if (std::find(before.begin(), before.end(), pCloud) == before.end())
                    pNew = pCloud;
            ASSERT_NE(pNew, nullptr);
            // It may have taken its first step of 4 on this tick.
            EXPECT_LE(std::abs(pNew->m_pos.x - (pSweep->m_pos.x + expected.x - 320)), 4);
            EXPECT_LE(std::abs(pNew->m_pos.y - (pSweep->m_pos.y + expected.y - 204)), 4);
            ASSERT_NE(pNew->m_pMainCell, nullptr);
            EXPECT_EQ(pNew->m_pMainCell->GetSequence(), drawn);
            EXPECT_EQ(pNew->m_speed, 4);
            ++cloudsSeen;
            expected = {(expected.x + 180) % 640, (expected.y + 130) % 408};
            EXPECT_EQ(CSpellVisualCkllSweep::cloudOffset.x, expected.x);
            EXPECT_EQ(CSpellVisualCkllSweep::cloudOffset.y, expected.y);
        }
        // Let the sweep go; its clouds play out.
        m_game->m_countdownWords[0] = 1;
        UpdateOf(id);
        EXPECT_FALSE(Registered(id));
        m_game->m_countdownWords[0] = 0;
    }
    for (int i = 0; i < 10 * ckllsweeptest::kCloudFrames; ++i)
        Tick();
    EXPECT_TRUE(Clouds().empty());
}

// The living creatures found go into the list nearest first by the
// Manhattan distance from the sweep's start, each with its straight
// distance truncated; the dead, the objects that are no creatures and the
// ids that name nothing are left out.
TEST_F(CkllTest, PickedCreaturesAreListedNearestFirstWithTheirStraightDistances)
{
    using namespace ckllsweeptest;
    CSpellVisualCkllSweep* pSweep = FireSweep(nullptr, kEmptyPoint);
    ASSERT_NE(pSweep, nullptr);
    const POINT s = pSweep->startPoint;
    // Manhattan 100 + 100 = 200 but straight 141 against 30 + 165 = 195 and
    // straight 167: the Manhattan order wins.
    CGameSprite& diagonal = NewCreature({s.x - 100, s.y + 100}, kEnemy);
    CGameSprite& straight = NewCreature({s.x - 30, s.y + 165}, kEnemy);
    CGameSprite& far = NewCreature({s.x - 300, s.y + 40}, kEnemy);
    // Dead is what the stored state flags say: a creature whose derived
    // statistics say it already, but not its stored ones, is still picked.
    CGameSprite& dead = NewCreature({s.x - 10, s.y + 10}, kEnemy);
    visualtest::SetStoredStateFlags(dead, CComputedStats::STATE_DEAD);
    CGameSprite& dying = NewCreature({s.x - 200, s.y + 20}, kEnemy);
    visualtest::Kill(dying);
    CGameObject& plain = NewPlainObject({s.x - 5, s.y + 5});
    CPtrList ids;
    for (int32_t id : {far.GetId(), dead.GetId(), diagonal.GetId(), plain.GetId(), 123456, dying.GetId(),
                       straight.GetId()})
        ids.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    pSweep->OrderTargets(ids);

    std::vector<std::pair<int32_t, int32_t>> listed;
    for (POSITION pos = pSweep->targets.GetHeadPosition(); pos != nullptr;) {
        const CSpellVisualCkllSweep::Target* pEntry = pSweep->targets.GetNext(pos);
        listed.emplace_back(pEntry->objectId, pEntry->distance);
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {straight.GetId(), 167}, {diagonal.GetId(), 141}, {dying.GetId(), 200}, {far.GetId(), 302}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(pSweep->nextTarget, pSweep->targets.GetHeadPosition());
    EXPECT_EQ(SharesHeld(), 0);
}

// The hits: the nearest creature is hit once the sweep has travelled its
// distance; an entry farther than the sweep has come while it has come
// less than 400 pixels holds the sweep until that distance is reached, also
// when that happens beyond 400; once past 400 an entry farther than the
// sweep has come is hit on the next update all the same. One hit per update
// at most, each carrying a copy of the sweep's effects.
TEST_F(CkllTest, CreaturesAreHitAsTheSweepTravelsTheirDistances)
{
    using namespace ckllsweeptest;
    CGameSprite& caster = NewCreature(kCaster);
    const POINT start = {kEmptyPoint.x + kViewWidth, kEmptyPoint.y - kViewHeight / 2};
    // Straight distances from the start: about 134, 341, 434 and 604.
    CGameSprite& first = NewCreature({start.x - 120, start.y + 60}, kEnemy);
    CGameSprite& second = NewCreature(kEmptyPoint, kEnemy);
    CGameSprite& third = NewCreature({start.x - 420, start.y + 110}, kEnemy);
    CGameSprite& fourth = NewCreature({start.x - 580, start.y + 170}, kEnemy);
    CGameSprite* order[] = {&first, &second, &third, &fourth};

    CSpellVisualCkllSweep* pSweep = FireSweep(&caster, kEmptyPoint);
    ASSERT_NE(pSweep, nullptr);
    const int32_t id = pSweep->GetId();
    RunUntilStarted(*pSweep);
    std::vector<int32_t> distances;
    for (POSITION pos = pSweep->targets.GetHeadPosition(); pos != nullptr;)
        distances.push_back(pSweep->targets.GetNext(pos)->distance);
    ASSERT_EQ(distances.size(), 4u);
    ASSERT_GT(distances[3], 400);

    // The distance travelled at each update and the creature hit there.
    std::vector<int32_t> travelled;
    std::map<CGameSprite*, size_t> hitAt;
    for (int update = 0; update < kLongEnough && Registered(id); ++update) {
        UpdateOf(id);
        if (!Registered(id))
            break;
        travelled.push_back(Travelled(*pSweep));
        int hits = 0;
        for (CGameSprite* pCreature : order)
            if (Glows(*pCreature) > 0 && hitAt.count(pCreature) == 0) {
                hitAt[pCreature] = travelled.size() - 1;
                ++hits;
            }
        EXPECT_LE(hits, 1);
    }
    ASSERT_EQ(hitAt.size(), 4u);
    for (CGameSprite* pCreature : order)
        EXPECT_EQ(Glows(*pCreature), 1);
    // The first three: at the first update that has come their distance.
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const size_t at = hitAt[order[k]];
        EXPECT_GE(travelled[at], distances[k]);
        ASSERT_GT(at, 0u);
        EXPECT_LT(travelled[at - 1], distances[k]);
    }
    // The third's distance lies beyond 400: it was not hit on reaching 400.
    EXPECT_GT(distances[2], 400);
    // The fourth was never held (the sweep had come 400 by then): the next
    // update, far short of its distance.
    EXPECT_EQ(hitAt[order[3]], hitAt[order[2]] + 1);
    EXPECT_LT(travelled[hitAt[order[3]]], distances[3]);
    EXPECT_EQ(SharesHeld(), 0);
}

// When the protagonist's death countdown starts, the sweep stops where it is
// and ends on that update: no further hits, the tint turned back, the view
// following given back and the mode left.
TEST_F(CkllTest, DeathCountdownEndsTheSweepOnTheSameUpdateWithoutFurtherHits)
{
    using namespace ckllsweeptest;
    CGameSprite& caster = NewCreature(kCaster);
    World().m_followId = caster.GetId();
    const POINT start = {kEmptyPoint.x + kViewWidth, kEmptyPoint.y - kViewHeight / 2};
    CGameSprite& first = NewCreature({start.x - 120, start.y + 60}, kEnemy);
    CGameSprite& second = NewCreature(kEmptyPoint, kEnemy);
    CSpellVisualCkllSweep* pSweep = FireSweep(&caster, kEmptyPoint);
    ASSERT_NE(pSweep, nullptr);
    const int32_t id = pSweep->GetId();
    RunUntilStarted(*pSweep);
    for (int i = 0; i < kLongEnough && Glows(first) == 0; ++i)
        UpdateOf(id);
    ASSERT_EQ(Glows(first), 1);
    ASSERT_EQ(Glows(second), 0);

    m_game->m_countdownWords[0] = 30;
    UpdateOf(id);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(World().m_followId, caster.GetId());
    ASSERT_NE(g_pSpellVisualMode->activeTint, nullptr);
    EXPECT_EQ(g_pSpellVisualMode->activeTint->mode, 0);
    for (int i = 0; i < 50; ++i)
        Tick();
    EXPECT_EQ(Glows(second), 0);
    m_game->m_countdownWords[0] = 0;
}

// A sweep whose whole course is shorter than an entry's distance (a narrow
// view) stops short of it at its end point; it then hits what is left
// rather than wait for ever with the mode held.
TEST_F(CkllTest, SweepThatStopsShortOfAnEntryHitsItAndEnds)
{
    using namespace ckllsweeptest;
    UseImageMode(32, kViewOrigin, 100, 80);
    CGameSprite& caster = NewCreature(kCaster);
    CGameSprite& beyond = NewCreature({kEmptyPoint.x - 150, kEmptyPoint.y + 100}, kEnemy);
    CSpellVisualCkllSweep* pSweep = FireSweep(&caster, kEmptyPoint);
    ASSERT_NE(pSweep, nullptr);
    const int32_t id = pSweep->GetId();
    RunUntilStarted(*pSweep);
    ASSERT_EQ(pSweep->targets.GetCount(), 1);
    const int32_t distance = pSweep->targets.GetHead()->distance;
    int updates = 0;
    int32_t lastTravelled = 0;
    while (Registered(id) && updates < kLongEnough) {
        lastTravelled = Travelled(*pSweep);
        UpdateOf(id);
        ++updates;
    }
    EXPECT_FALSE(Registered(id));
    EXPECT_LT(lastTravelled, distance);
    EXPECT_EQ(Glows(beyond), 1);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
}

// A cloud whose cell has one frame: it has played its sequence after its
// first step and ends there, long before it would arrive. One that arrives
// first is deleted by the base update and never touched after (the address
// sanitizer of the test build sees any read of the freed cloud).
class CkllOneFrameCloudTest : public CkllTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S056CKLL.BAM", projectiletest::CellFile(3, 1)}};
    }
};

TEST_F(CkllOneFrameCloudTest, ACloudEndsWhenItHasPlayedOrArrivedAndIsNotReadAfterwards)
{
    const struct {
        int32_t distance;
        int updates;
    } cases[] = {{20, 1}, {2, 1}, {200, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        auto* pCloud = new CSpellVisualCkll;
        const POINT at = ckllsweeptest::kEmptyPoint;
        pCloud->FireBetween(m_pArea, -1, at.x, at.y, -1, at.x + c.distance, at.y, 0, CGameObject::LIST_FRONT);
        const int32_t id = pCloud->GetId();
        ASSERT_TRUE(Registered(id));
        int updates = 0;
        for (; updates < 100 && Registered(id); ++updates)
            pCloud->Update();
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(updates, c.updates);
    }
}

// A four-frame cloud that arrives before it has played is deleted by the
// base update at its arrival; the cloud's own check never reads it again.
TEST_F(CkllTest, ACloudThatArrivesFirstIsNotReadAfterTheBaseDeletedIt)
{
    auto* pCloud = new CSpellVisualCkll;
    const POINT at = ckllsweeptest::kEmptyPoint;
    pCloud->FireBetween(m_pArea, -1, at.x, at.y, -1, at.x + 2, at.y, 0, CGameObject::LIST_FRONT);
    const int32_t id = pCloud->GetId();
    ASSERT_TRUE(Registered(id));
    pCloud->Update();
    EXPECT_FALSE(Registered(id));
}
