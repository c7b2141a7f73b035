// The blade storm: its factory row and target list, the whole sequence with
// nobody in range (mode, fades, picture, blades, ring and the view given
// back), the strikes as the ring reaches each target, the attack outcomes,
// the targets skipped without a roll, and the abort on the protagonist's
// death.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "fixtures/BitmapWriter.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ios>
#include <string>
#include <utility>
#include <vector>

namespace bladetest {

// Out of the search's reach of the demo area's own creatures.
const POINT kCasterAt = {900, 700};
const POINT kPoint = {1000, 760};
constexpr uint8_t kPartySide = 2;
constexpr uint8_t kEnemy = 255;
constexpr int16_t kLevel = 10;
constexpr int16_t kPlentyOfHitPoints = 500;
constexpr uint32_t kStateAlwaysHit = 0x20;
constexpr uint32_t kStateDead = 0x800;
constexpr RECT kStandardView = {0, 0, 1280, 727};
constexpr RECT kFullScreen = {0, 0, 1280, 800};

// Each colour channel of a pixel within the tolerance of the colour's.
bool Near(DWORD pixel, DWORD colour, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((colour >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace bladetest

class BladeTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        fixtures::BitmapWriter picture(16, 16, 24);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                picture.SetPixel(x, y, 0x20C040);
        return {{"S057BLAD.BAM", projectiletest::CellFile(8, 4)},
                {"EF01TPRT.BAM", projectiletest::CellFile(1, 6)},
                {"S057FLSH.BAM", projectiletest::CellFile(1, 4)},
                {"S057BACK.BMP", picture.Bytes()}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_caster = &Creature(bladetest::kCasterAt, bladetest::kPartySide);
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        ASSERT_NE(m_app->m_pScreenWorld, nullptr);
        m_app->m_pScreenWorld->m_followId = m_caster->GetId();
    }

    // A creature of the side with plenty of hit points, standing at the
    // point.
    CGameSprite& Creature(POINT at, uint8_t ea)
    {
        fixtures::CreatureWriter writer;
        writer.hitPoints = bladetest::kPlentyOfHitPoints;
        writer.maxHitPoints = static_cast<uint16_t>(bladetest::kPlentyOfHitPoints);
        const std::string image = writer.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        EXPECT_NE(pCreature, nullptr);
        CAIObjectType selector = pCreature->m_typeAI;
        selector.m_allegiance = ea;
        pCreature->SetSelectors(selector, TRUE, TRUE);
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return *pCreature;
    }
    // An enemy of the caster the given distance to the right of the point.
    CGameSprite& EnemyAt(int32_t distance)
    {
        return Creature({bladetest::kPoint.x + distance, bladetest::kPoint.y}, bladetest::kEnemy);
    }

    CSpellVisualBlade* FireStorm(int16_t level = bladetest::kLevel, CGameObject* caster = nullptr)
    {
        CGameObject* pCaster = caster != nullptr ? caster : m_caster;
        auto* pStorm = static_cast<CSpellVisualBlade*>(CProjectile::CreateProjectile(232, pCaster, level, nullptr));
        EXPECT_NE(pStorm, nullptr);
        EXPECT_TRUE(pStorm->Fire(m_pArea, pCaster->GetId(), -1, bladetest::kPoint.x, bladetest::kPoint.y, 0, 0));
        m_pArea->RefreshObjectLists();
        return pStorm;
    }
    // A storm that has just begun its storm phase, its strikes and ring
    // driven by hand (no blades, nothing faded).
    CSpellVisualBlade* StormPhase(int16_t level = bladetest::kLevel)
    {
        CSpellVisualBlade* pStorm = FireStorm(level);
        pStorm->phase = CSpellVisualBlade::STORM;
        return pStorm;
    }
    std::vector<int32_t> TargetIds(const CSpellVisualBlade& storm)
    {
        std::vector<int32_t> ids;
        for (POSITION pos = storm.targets.GetHeadPosition(); pos != nullptr;)
            ids.push_back(storm.targets.GetNext(pos)->id);
        return ids;
    }
    // Ticks the area until the storm reaches the phase (or is gone); false
    // when it did not within the bound.
    bool TickUntilPhase(CSpellVisualBlade* storm, int32_t id, uint8_t phase)
    {
        for (int i = 0; i < 4000; ++i) {
            if (!Registered(id))
                return false;
            if (storm->phase == phase)
                return true;
            Tick();
        }
        return false;
    }
    std::vector<CSpellVisualCell*> CellsNamed(const char* name) { return visualtest::CellsNamed(Registry(), name); }
    static void SetStoredFlags(CGameSprite& creature, uint32_t flags) { visualtest::SetStoredStateFlags(creature, flags); }

    CGameSprite* m_caster = nullptr;
};

TEST_F(BladeTest, FactoryRowStrikesTheCastersEnemiesNearestFirst)
{
    CGameSprite& far = EnemyAt(300);
    CGameSprite& near = Creature({bladetest::kPoint.x - 30, bladetest::kPoint.y + 40}, bladetest::kEnemy);
    CGameSprite& middle = EnemyAt(120);
    Creature({bladetest::kPoint.x + 60, bladetest::kPoint.y}, bladetest::kPartySide);   // an ally: not a target
    EnemyAt(450);                                                                        // out of reach

    CSpellVisualBlade* pStorm = FireStorm(7);
    EXPECT_EQ(pStorm->GetProjectileIndex(), 231);
    EXPECT_EQ(pStorm->level, 7);
    EXPECT_EQ(pStorm->GetIncludeSelector().m_allegiance, 200);
    EXPECT_EQ(pStorm->m_destination.x, bladetest::kPoint.x - 640);
    EXPECT_EQ(pStorm->m_destination.y, bladetest::kPoint.y - 460);
    EXPECT_EQ(TargetIds(*pStorm), (std::vector<int32_t>{near.GetId(), middle.GetId(), far.GetId()}));
    // The straight distance, truncated.
    EXPECT_EQ(pStorm->targets.GetHead()->distance, 50);
    EXPECT_EQ(pStorm->targets.GetTail()->distance, 300);
    EXPECT_EQ(pStorm->nextTarget, pStorm->targets.GetHeadPosition());

    // Without a creature caster it takes anything in reach.
    CGameObject& plain = NewPlainObject({bladetest::kCasterAt.x, bladetest::kCasterAt.y + 20});
    auto* pAnything = static_cast<CSpellVisualBlade*>(CProjectile::CreateProjectile(232, &plain, 3, nullptr));
    EXPECT_EQ(pAnything->GetIncludeSelector().m_allegiance, CProjectile::allZeroSelector.m_allegiance);
    delete pAnything;
}

// With nobody in reach the whole sequence still runs: the mode is asked for
// with the waiting mask while another object holds it; the view widens and
// fades out; picture and blades come up; the ring steps out to 350 with the
// blades on it; then everything is given back.
TEST_F(BladeTest, RunsTheWholeSequenceWithNobodyInReach)
{
    constexpr int32_t kOtherHolder = 123456;
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherHolder);
    CSpellVisualBlade* pStorm = FireStorm();
    const int32_t id = pStorm->GetId();
    EXPECT_TRUE(pStorm->targets.IsEmpty());

    for (int i = 0; i < 40; ++i)
        pStorm->Update();
    EXPECT_EQ(pStorm->phase, CSpellVisualBlade::STARTING);
    EXPECT_EQ(pStorm->m_updateMask, 90);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherHolder);
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherHolder);

    ASSERT_TRUE(TickUntilPhase(pStorm, id, CSpellVisualBlade::FADING_OUT));
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, id);
    EXPECT_EQ(pStorm->m_updateMask, 2);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, -1);
    EXPECT_TRUE(bladetest::SameRect(m_pArea->viewport.viewRect, bladetest::kFullScreen));
    EXPECT_NE(g_pSpellVisualMode->activeTint, nullptr);
    EXPECT_EQ(CellsNamed("EF01TPRT").size(), 1u);

    ASSERT_TRUE(TickUntilPhase(pStorm, id, CSpellVisualBlade::FADING_IN));
    ASSERT_NE(pStorm->background, nullptr);
    EXPECT_EQ(pStorm->background->GetResRef(), CResourceName("S057BACK"));
    EXPECT_EQ(pStorm->showBackground, 1);
    ASSERT_EQ(pStorm->blades.GetCount(), 8);
    EXPECT_EQ(CellsNamed("S057BLAD").size(), 8u);

    ASSERT_TRUE(TickUntilPhase(pStorm, id, CSpellVisualBlade::STORM));
    // Each ring step puts the first blade (angle 0) at the ring's radius
    // right of the point.
    // (The blades fade for many updates after the last step, so the first
    // one can still be read then.)
    CSpellVisualCell* pFirst = pStorm->blades.GetHead();
    std::vector<int32_t> radii;
    int32_t lastX = pFirst->m_pos.x;
    for (int i = 0; i < 400 && Registered(id) && pStorm->phase == CSpellVisualBlade::STORM; ++i) {
        Tick();
        if (pFirst->m_pos.x != lastX) {
            lastX = pFirst->m_pos.x;
            radii.push_back(lastX - bladetest::kPoint.x);
            EXPECT_EQ(pFirst->m_pos.y, bladetest::kPoint.y);
            EXPECT_EQ(pFirst->m_visible, 1);
        }
    }
    EXPECT_EQ(radii, (std::vector<int32_t>{70, 110, 150, 190, 230, 270, 310, 350}));
    EXPECT_EQ(pStorm->phase, CSpellVisualBlade::CLOSING);
    EXPECT_TRUE(pStorm->blades.IsEmpty());
    EXPECT_EQ(CellsNamed("EF01TPRT").size(), 1u);

    for (int i = 0; i < 4000 && Registered(id); ++i)
        Tick();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, m_caster->GetId());
    EXPECT_TRUE(bladetest::SameRect(m_pArea->viewport.viewRect, bladetest::kStandardView));
    EXPECT_TRUE(CellsNamed("S057BLAD").empty());
    EXPECT_EQ(SharesHeld(), 0);
}

// While the ring is inside 320 pixels a target waits for the ring to reach
// its distance; beyond it the rest go one a pass, and the storm ends only
// when all have had their turn.
TEST_F(BladeTest, StrikesEachTargetWhenTheRingReachesIt)
{
    struct Case {
        int32_t distance;
        int32_t radiusBefore;   // the ring's radius at the pass that strikes it
    };
    const std::vector<Case> cases = {{50, 70}, {200, 230}, {380, 350}, {390, 350}};
    std::vector<CGameSprite*> targets;
    for (const Case& c : cases) {
        CGameSprite& target = EnemyAt(c.distance);
        target.GetDerivedStats().m_stateFlags |= bladetest::kStateAlwaysHit;
        targets.push_back(&target);
    }
    const unsigned seed = visualtest::SeedForRoll(10);
    CSpellVisualBlade* pStorm = StormPhase();
    const int32_t id = pStorm->GetId();

    std::vector<int32_t> struckAt(cases.size(), -1);
    std::vector<int32_t> passOf(cases.size(), -1);
    for (int pass = 0; pass < 200 && pStorm->phase == CSpellVisualBlade::STORM; ++pass) {
        const int32_t radius = pStorm->ringRadius;
        crt::srand(seed);
        pStorm->Update();
        for (size_t i = 0; i < cases.size(); ++i)
            if (struckAt[i] < 0 && targets[i]->GetBaseHitPoints() < bladetest::kPlentyOfHitPoints) {
                struckAt[i] = radius;
                passOf[i] = pass;
            }
    }
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(struckAt[i], cases[i].radiusBefore) << "target at " << cases[i].distance;
    // The first pass at 230 strikes the second target; the two far ones go
    // on consecutive passes once the ring stands past 320.
    EXPECT_EQ(passOf[0], 0);
    EXPECT_EQ(passOf[1], 3 * 8 + 1);
    EXPECT_EQ(passOf[3], passOf[2] + 1);
    EXPECT_EQ(pStorm->phase, CSpellVisualBlade::CLOSING);
    EXPECT_EQ(pStorm->ringRadius, 350);
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// A miss gives nothing, a hit level d8, a critical hit also 2 d10 with a
// white flash and a shake.
TEST_F(BladeTest, AttackOutcomes)
{
    struct Case {
        const char* name;
        int roll;
        bool certainHit;       // the target is always hit (except on a 1)
        int16_t level;
        int32_t minLoss, maxLoss;
        size_t flashes;
    };
    const std::vector<Case> cases = {
        {"miss", 2, false, 10, 0, 0, 0},
        {"hit", 10, true, 10, 10, 80, 0},
        {"hit at level 1", 10, true, 1, 1, 8, 0},
        {"critical", 20, false, 10, 12, 100, 1},
        {"critical at level 0", 20, false, 0, 2, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = EnemyAt(40);
        // Out of reach of anything but a 20, or hit by anything but a 1.
        target.GetDerivedStats().m_armorClass = -100;
        if (c.certainHit)
            target.GetDerivedStats().m_stateFlags |= bladetest::kStateAlwaysHit;
        CSpellVisualBlade* pStorm = StormPhase(c.level);
        const size_t flashesBefore = All<CGameScreenFlash>().size();
        const size_t shakesBefore = All<CGameScreenShake>().size();
        crt::srand(visualtest::SeedForRoll(c.roll));
        pStorm->Update();
        const int32_t loss = bladetest::kPlentyOfHitPoints - target.GetBaseHitPoints();
        EXPECT_GE(loss, c.minLoss);
        EXPECT_LE(loss, c.maxLoss);
        const std::vector<CGameScreenFlash*> flashes = All<CGameScreenFlash>();
        EXPECT_EQ(flashes.size() - flashesBefore, c.flashes);
        EXPECT_EQ(All<CGameScreenShake>().size() - shakesBefore, c.flashes);
        pStorm->RemoveAndDelete();
        target.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A creature dead before its turn, and an object that is no creature, use
// up their entry without an attack roll (no random number drawn).
TEST_F(BladeTest, SkipsTheDeadAndWhatIsNoCreatureWithoutARoll)
{
    CGameSprite& dead = EnemyAt(30);
    CGameObject& plain = NewPlainObject({bladetest::kPoint.x + 20, bladetest::kPoint.y});
    CSpellVisualBlade* pStorm = StormPhase();
    ASSERT_EQ(TargetIds(*pStorm), (std::vector<int32_t>{dead.GetId()}));
    SetStoredFlags(dead, bladetest::kStateDead);
    // The plain object joins at the front, as the search would enter it.
    pStorm->targets.AddHead(new CSpellVisualBlade::Target{20, plain.GetId()});
    pStorm->nextTarget = pStorm->targets.GetHeadPosition();
    pStorm->stepCountdown = 5;   // no ring step on these passes

    for (int pass = 0; pass < 2; ++pass) {
        crt::srand(77);
        const int first = crt::rand();
        crt::srand(77);
        pStorm->Update();
        EXPECT_EQ(crt::rand(), first) << "pass " << pass;
    }
    EXPECT_EQ(pStorm->nextTarget, nullptr);
    EXPECT_EQ(dead.GetBaseHitPoints(), bladetest::kPlentyOfHitPoints);
    EXPECT_EQ(SharesHeld(), 0);
}

// The protagonist's death countdown mid-storm gives the view rectangle, the
// view following and the mode back and takes the blades down on the same
// update.
TEST_F(BladeTest, DeathCountdownMidStormGivesEverythingBack)
{
    EnemyAt(390);
    CSpellVisualBlade* pStorm = FireStorm();
    const int32_t id = pStorm->GetId();
    ASSERT_TRUE(TickUntilPhase(pStorm, id, CSpellVisualBlade::STORM));
    Tick(20);
    ASSERT_EQ(pStorm->phase, CSpellVisualBlade::STORM);
    ASSERT_EQ(g_pSpellVisualMode->m_ownerId, id);
    ASSERT_EQ(m_app->m_pScreenWorld->m_followId, -1);
    std::vector<CSpellVisualCell*> blades;
    for (POSITION pos = pStorm->blades.GetHeadPosition(); pos != nullptr;)
        blades.push_back(pStorm->blades.GetNext(pos));
    ASSERT_EQ(blades.size(), 8u);

    m_game->m_countdownWords[0] = 30;
    pStorm->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, m_caster->GetId());
    EXPECT_TRUE(bladetest::SameRect(m_pArea->viewport.viewRect, bladetest::kStandardView));
    for (CSpellVisualCell* pBlade : blades)
        EXPECT_NE(pBlade->fading, 0);
    m_game->m_countdownWords[0] = 0;
    EXPECT_EQ(SharesHeld(), 0);
}

// The picture covers the view from its top-left corner while it shows,
// tinted by the view's override colour while one is set.
TEST_F(BladeTest, DrawsThePictureWhileItShows)
{
    UseImageMode(32, {0, 0}, 64, 48);
    // The current screen's mode is the one pictures draw into.
    m_app->m_pScreenWorld->m_videoMode = m_mode.get();
    CSpellVisualBlade* pStorm = FireStorm();
    pStorm->background = new CBitmapImage(CResourceName("S057BACK"));
    m_pArea->viewport.lightingOverride = CVantorix::NoLight;

    pStorm->Render(m_pArea, m_mode.get(), 0);
    EXPECT_TRUE(bladetest::Near(ScreenPixel(5, 5), 0, 0));
    pStorm->showBackground = 1;
    pStorm->Render(m_pArea, m_mode.get(), 0);
    EXPECT_TRUE(bladetest::Near(ScreenPixel(5, 5), 0x20C040, 2)) << std::hex << ScreenPixel(5, 5);
    EXPECT_TRUE(bladetest::Near(ScreenPixel(15, 15), 0x20C040, 2)) << std::hex << ScreenPixel(15, 15);
    EXPECT_TRUE(bladetest::Near(ScreenPixel(16, 5), 0, 0));

    // Half light: every channel about half.
    m_pArea->viewport.lightingOverride = 0x808080;
    pStorm->Render(m_pArea, m_mode.get(), 0);
    EXPECT_TRUE(bladetest::Near(ScreenPixel(5, 5), 0x106020, 3)) << std::hex << ScreenPixel(5, 5);
    pStorm->RemoveAndDelete();
}

// In a cut scene, or while the game mode word is the cut-scene word, the
// storm runs at once without the mode; only outside a cut scene does it take
// the view following from the caster's view.
TEST_F(BladeTest, RunsWithoutTheModeInACutScene)
{
    struct Case {
        const char* name;
        int32_t cutScene;
        int32_t gameMode;
        int32_t followIdAfterStart;   // -1: suspended
    };
    const int32_t followed = m_caster->GetId();
    const int32_t savedGameMode = m_game->m_gameMode;
    const std::vector<Case> cases = {{"cut-scene flag", 1, savedGameMode, followed},
                                     {"cut-scene mode word", 0, CVtxGame::kGameModeCutScene, -1}};
    constexpr int32_t kOtherHolder = 123456;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_pScreenWorld->m_followId = followed;
        // Another holds the mode from before the cut scene: a request made
        // during the cut scene would take the holder's id away.
        g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherHolder);
        m_game->cutSceneMode = c.cutScene;
        m_game->m_gameMode = c.gameMode;
        CSpellVisualBlade* pStorm = FireStorm();
        pStorm->Update();
        EXPECT_EQ(pStorm->phase, CSpellVisualBlade::FADING_OUT);
        EXPECT_EQ(pStorm->m_updateMask, 2);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherHolder);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 1);
        EXPECT_EQ(m_app->m_pScreenWorld->m_followId, c.followIdAfterStart);
        m_game->m_countdownWords[0] = 1;
        pStorm->Update();
        m_game->m_countdownWords[0] = 0;
        // What it took it gives back.
        if (c.followIdAfterStart == -1)
            EXPECT_EQ(m_app->m_pScreenWorld->m_followId, followed);
        m_game->cutSceneMode = 0;
        g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherHolder);
        m_game->m_gameMode = savedGameMode;
        // The fade the storm began ends by itself.
        for (int i = 0; i < 300 && g_pSpellVisualMode->activeTint != nullptr; ++i) {
            g_pSpellVisualMode->activeTint->Reverse();
            Tick();
        }
    }
    EXPECT_EQ(SharesHeld(), 0);
}
