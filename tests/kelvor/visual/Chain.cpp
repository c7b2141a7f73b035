// The chain lightning: the fizzle when no living enemy stands near the
// point, the members gathered nearest first, the run through its states
// (glows lit on their beat, the bolt hopping, one strike an update, the
// flash and its end), the flicker of a finished tint, the member that goes
// missing, and the abort that gives back the view, the mode, the display
// corrections and the glows it never lit.
#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace chaintest {

const POINT kPoint = {1000, 600};
const POINT kCasterAt = {1350, 150};         // beyond the chain's reach
const POINT kViewOrigin = {700, 400};
constexpr uint16_t kChainType = 246;
constexpr uint8_t kCasterSide = 2;
constexpr uint8_t kEnemySide = 255;
constexpr int kFollowedId = 4321;
constexpr int kOtherOwner = 77;
constexpr uint8_t kGamma = 30;
constexpr uint8_t kBrightness = 40;

std::vector<int32_t> Members(const CSpellVisualChain& chain)
{
    std::vector<int32_t> ids;
    for (POSITION pos = chain.members.GetHeadPosition(); pos != nullptr;)
        ids.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(chain.members.GetNext(pos))));
    return ids;
}

int32_t Manhattan(const CGameObject& object)
{
    return std::abs(object.m_pos.x - kPoint.x) + std::abs(object.m_pos.y - kPoint.y);
}

} // namespace chaintest

class ChainTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S064BGLT.BAM", projectiletest::CellFile(2, 4)}, {"S064HGLT.BAM", projectiletest::CellFile(1, 4)},
                {"S064UPLT.BAM", projectiletest::CellFile(3, 2)}, {"S064LORT.BAM", projectiletest::CellFile(3, 2)},
                {"SE10FIZZ.BAM", projectiletest::CellFile(1, 3)}};
    }

    void SetUp() override
    {
        VisualTest::SetUp();
        UseImageMode(32, chaintest::kViewOrigin);
        m_mode->m_gammaCorrection = chaintest::kGamma;
        m_mode->m_brightnessCorrection = chaintest::kBrightness;
        World().m_followId = chaintest::kFollowedId;
        // The demo area's own actors keep out of the chain.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            visualtest::Kill(*pCreature);
            Registry().ReleaseShareFast(pCreature->GetId());
        }
        m_caster = &NewCreature(chaintest::kCasterAt, chaintest::kCasterSide);
    }
    void TearDown() override
    {
        m_game->m_countdownWords[0] = 0;
        VisualTest::TearDown();
    }

    // The chain from the caster, carrying a glow, fired at the point; null
    // when Fire answered false.
    CSpellVisualChain* Fired(int32_t sourceId)
    {
        auto* pChain = visualtest::MadeAs<CSpellVisualChain>(chaintest::kChainType, m_caster, 1);
        if (pChain == nullptr)
            return nullptr;
        pChain->AddEffect(projectiletest::Glow());
        if (!pChain->Fire(m_pArea, sourceId, -1, chaintest::kPoint.x, chaintest::kPoint.y, 0, 0))
            return nullptr;
        m_id = pChain->GetId();
        return pChain;
    }
    CSpellVisualChain* Fired() { return Fired(m_caster->GetId()); }

    CGameSprite& Enemy(POINT offset)
    {
        return NewCreature({chaintest::kPoint.x + offset.x, chaintest::kPoint.y + offset.y}, chaintest::kEnemySide);
    }

    // Updates the chain until it reaches the state or is gone; the passes.
    int RunUntil(CSpellVisualChain*& pChain, int state, int limit = 600)
    {
        int passes = 0;
        while (Registered(m_id) && pChain->state != state && passes < limit) {
            pChain->Update();
            ++passes;
        }
        if (!Registered(m_id))
            pChain = nullptr;
        return passes;
    }

    // The effects the creature has been given.
    static int EffectsOf(const CGameSprite& creature) { return static_cast<int>(creature.m_effects.GetCount()); }

    bool HoldsMode() { return g_pSpellVisualMode->m_modeValue != 0 && g_pSpellVisualMode->m_ownerId == m_id; }

    // A tint held by the mode, darkened for a few updates so that it has a
    // way back to go.
    CGameScreenTint* DarkTint()
    {
        const COLORREF light = RGB(200, 200, 200);
        CGameScreenTint* pTint = CGameScreenTint::Create(m_pArea, 0, 1, light, 0, light, -4, -4, -4, CResourceName(),
                                                         0, 100, 0, 0, 0, 0, 1);
        EXPECT_NE(pTint, nullptr);
        if (pTint != nullptr)
            pTint->initialLight = light;
        for (int i = 0; pTint != nullptr && i < 3; ++i)
            pTint->Update();
        return pTint;
    }

    CGameSprite* m_caster = nullptr;
    int32_t m_id = -1;
};

// Nobody it may strike near the point (a friend, a dead enemy, an enemy out
// of reach, an object that is no creature): the fizzle at the caster, the
// tint turned back, no mode asked for, and the chain never in the area.
// Without a caster there is no fizzle either.
TEST_F(ChainTest, NoLivingEnemyInReachFizzlesAtTheCasterAndNeverEntersTheArea)
{
    NewCreature({chaintest::kPoint.x + 20, chaintest::kPoint.y}, chaintest::kCasterSide);
    visualtest::Kill(Enemy({-30, 10}));
    Enemy({401, 0});
    NewPlainObject({chaintest::kPoint.x, chaintest::kPoint.y + 5});

    for (const bool withCaster : {true, false}) {
        SCOPED_TRACE(withCaster);
        CGameScreenTint* pTint = DarkTint();
        ASSERT_NE(pTint, nullptr);
        ASSERT_LT(pTint->stepR, 0);
        const int fizzlesBefore = Fizzles();
        EXPECT_EQ(Fired(withCaster ? m_caster->GetId() : -1), nullptr);
        EXPECT_GT(pTint->stepR, 0);   // on its way back to the light
        EXPECT_TRUE(All<CSpellVisualChain>().empty());
        EXPECT_TRUE(All<CSpellVisualCell>().size() == static_cast<size_t>(Fizzles()));
        // The mode was free and stays so: nothing asked for it.
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
        if (withCaster) {
            ASSERT_EQ(Fizzles(), fizzlesBefore + 1);
            const std::vector<CSpellVisualCell*> fizzles = visualtest::CellsNamed(Registry(), "SE10FIZZ");
            ASSERT_EQ(fizzles.size(), 1u);
            EXPECT_EQ(fizzles[0]->m_pos.x, chaintest::kCasterAt.x);
            EXPECT_EQ(fizzles[0]->m_pos.y, chaintest::kCasterAt.y);
        } else {
            EXPECT_EQ(Fizzles(), fizzlesBefore);
        }
        pTint->RemoveFromArea();
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// Living creatures only, by Manhattan distance from the point; of two at
// one distance the one found later comes first.
TEST_F(ChainTest, MembersAreNearestFirstWithALaterFindBeforeAnEqualOne)
{
    std::vector<CGameSprite*> enemies = {&Enemy({100, 0}), &Enemy({0, 50}), &Enemy({-30, -20}), &Enemy({10, 200}),
                                         &Enemy({-25, 25}), &Enemy({0, -120})};
    visualtest::Kill(Enemy({5, 5}));
    NewPlainObject({chaintest::kPoint.x + 2, chaintest::kPoint.y});

    // The order the area finds them in, then the expected members.
    CPtrList found;
    const CProjectile probe;
    m_pArea->GetAllInRange(chaintest::kPoint, m_caster->GetAIType().GetEnemySelector(), 400, probe.m_terrainTable,
                           found, TRUE, FALSE);
    std::vector<std::pair<int32_t, int32_t>> expected;   // distance, id, in the order they go in
    for (POSITION pos = found.GetHeadPosition(); pos != nullptr;) {
        const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(found.GetNext(pos)));
        for (CGameSprite* pEnemy : enemies)
            if (pEnemy->GetId() == id) {
                const int32_t distance = chaintest::Manhattan(*pEnemy);
                auto at = std::find_if(expected.begin(), expected.end(),
                                       [distance](const auto& e) { return e.first >= distance; });
                expected.insert(at, {distance, id});
            }
    }
    ASSERT_EQ(expected.size(), enemies.size());

    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    std::vector<int32_t> ids;
    for (const auto& e : expected)
        ids.push_back(e.second);
    EXPECT_EQ(chaintest::Members(*pChain), ids);
    // Three stand 50 away; the distances never fall.
    for (size_t i = 1; i < expected.size(); ++i)
        EXPECT_LE(expected[i - 1].first, expected[i].first);
    EXPECT_EQ(expected[0].first, 50);
    EXPECT_EQ(expected[2].first, 50);
    pChain->RemoveAndDelete();
}

// Fired with members: in the area at the point, eight glows on a ring of
// 150 (112 tall) and the centre glow, none lit nor shown.
TEST_F(ChainTest, FiredItSetsOutNineUnlitGlows)
{
    Enemy({60, 0});
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    EXPECT_EQ(pChain->m_pos.x, chaintest::kPoint.x);
    EXPECT_EQ(pChain->m_pos.y, chaintest::kPoint.y);
    EXPECT_EQ(pChain->viewport, &m_pArea->viewport);
    const std::vector<CSpellVisualCell*> ring = visualtest::CellsNamed(Registry(), "S064BGLT");
    const std::vector<CSpellVisualCell*> centre = visualtest::CellsNamed(Registry(), "S064HGLT");
    ASSERT_EQ(ring.size(), 8u);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_EQ(pChain->glows[CSpellVisualChain::CENTRE_GLOW], centre[0]);
    EXPECT_EQ(centre[0]->m_pos.x, chaintest::kPoint.x);
    EXPECT_EQ(centre[0]->m_pos.y, chaintest::kPoint.y);
    for (int i = 0; i < CSpellVisualChain::GLOW_COUNT; ++i) {
        CSpellVisualCell* pGlow = pChain->glows[i];
        ASSERT_NE(pGlow, nullptr);
        EXPECT_EQ(pGlow->animating, 0);
        EXPECT_EQ(pGlow->m_visible, 0);
        if (i == CSpellVisualChain::CENTRE_GLOW)
            continue;
        const int dx = pGlow->m_pos.x - chaintest::kPoint.x;
        const int dy = pGlow->m_pos.y - chaintest::kPoint.y;
        EXPECT_LE(std::abs(dx), 150);
        EXPECT_LE(std::abs(dy), 113);
        EXPECT_GE(dx * dx + dy * dy * 16 / 9, 145 * 145);
    }
    pChain->RemoveAndDelete();
}

// The whole run with one member: it waits for the mode while another holds
// it, borrows the view, lights a glow every 11 updates and the centre one
// 41 after the eighth, the bolt runs from 45 pixels above the point to the
// member, one strike, the flash, and everything is given back at its end.
TEST_F(ChainTest, OneMemberRunsTheWholeSequenceAndGivesEverythingBack)
{
    CGameSprite& enemy = Enemy({80, 40});
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, chaintest::kOtherOwner);
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    for (int i = 0; i < 3; ++i) {
        pChain->Update();
        EXPECT_EQ(pChain->state, 0);
        EXPECT_EQ(pChain->m_updateMask, 90);
    }
    EXPECT_EQ(World().m_followId, chaintest::kFollowedId);
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, chaintest::kOtherOwner);
    RunUntil(pChain, 1, 3);
    ASSERT_NE(pChain, nullptr);
    ASSERT_EQ(pChain->state, 1);
    EXPECT_TRUE(HoldsMode());
    EXPECT_EQ(pChain->m_updateMask, 2);
    EXPECT_EQ(World().m_followId, -1);

    const std::vector<CSpellVisualCell*> upper = visualtest::CellsNamed(Registry(), "S064UPLT");
    const std::vector<CSpellVisualCell*> lower = visualtest::CellsNamed(Registry(), "S064LORT");
    ASSERT_EQ(upper.size(), 1u);
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(upper[0]->m_pos.x, chaintest::kPoint.x - 190);
    EXPECT_EQ(upper[0]->m_pos.y, chaintest::kPoint.y - 74);
    EXPECT_EQ(lower[0]->m_pos.x, chaintest::kPoint.x + 151);
    EXPECT_EQ(lower[0]->m_pos.y, chaintest::kPoint.y + 84);
    EXPECT_EQ(upper[0]->repeatCount, 1000u);

    EXPECT_EQ(RunUntil(pChain, 2), 76);
    ASSERT_NE(pChain, nullptr);
    int32_t viewX = 0;
    int32_t viewY = 0;
    m_pArea->viewport.GetViewPosition(viewX, viewY);
    const RECT view = m_pArea->viewport.viewRect;
    const POINT offset = {viewX - view.left, viewY - view.top + 45};
    EXPECT_EQ(pChain->screenOffset.x, offset.x);
    EXPECT_EQ(pChain->screenOffset.y, offset.y);

    // Lighting: the updates of state 2 at which each glow lit.
    std::vector<int> litAt;
    int update = 0;
    while (pChain->state == 2 && update < 300) {
        const uint8_t before = pChain->glowsLit;
        pChain->Update();
        ++update;
        if (update == 1) {
            // With one member the bolt runs from the strike point.
            EXPECT_EQ(pChain->boltStart.x, chaintest::kPoint.x - offset.x);
            EXPECT_EQ(pChain->boltStart.y, chaintest::kPoint.y - offset.y);
            EXPECT_EQ(pChain->boltEnd.x, enemy.m_pos.x - offset.x);
            EXPECT_EQ(pChain->boltEnd.y, enemy.m_pos.y - offset.y);
            EXPECT_EQ(pChain->m_targetId, enemy.GetId());
        }
        if (pChain->glowsLit != before) {
            litAt.push_back(update);
            CSpellVisualCell* pGlow = pChain->glows[before];
            EXPECT_EQ(pGlow->animating, 1);
            EXPECT_EQ(pGlow->m_visible, 1);
        }
    }
    EXPECT_EQ(litAt, (std::vector<int>{11, 22, 33, 44, 55, 66, 77, 88, 129}));
    ASSERT_EQ(pChain->state, 3);
    EXPECT_EQ(pChain->boltStart.x, chaintest::kPoint.x - offset.x);
    EXPECT_EQ(upper[0]->repeatCount, 0u);
    EXPECT_EQ(lower[0]->repeatCount, 0u);
    EXPECT_EQ(All<CGameScreenShake>().size(), 9u);

    EXPECT_TRUE(EffectsOf(enemy) == 0);
    pChain->Update();
    EXPECT_EQ(EffectsOf(enemy), 1);
    EXPECT_EQ(pChain->state, 3);
    pChain->Update();
    EXPECT_EQ(pChain->state, 4);
    EXPECT_EQ(All<CGameScreenBrightnessPulse>().size(), 1u);
    EXPECT_EQ(All<CGameScreenPulse>().size(), 1u);

    // Corrections still away from the saved ones (the pulses run with the
    // area's ticks, which this test makes none of): the end comes on its
    // time-out.
    m_mode->m_gammaCorrection = chaintest::kGamma + 10;
    EXPECT_EQ(RunUntil(pChain, 99), 76);
    EXPECT_EQ(pChain, nullptr);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
    EXPECT_EQ(World().m_followId, chaintest::kFollowedId);
    EXPECT_EQ(EffectsOf(enemy), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// Cast during a cut scene it starts at once and runs to its end without
// asking for the mode or leaving it.
TEST_F(ChainTest, InACutSceneItRunsWithoutTheMode)
{
    CGameSprite& enemy = Enemy({80, 40});
    // Another holds the mode from before the cut scene: a request made during
    // the cut scene would take the holder's id away.
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, chaintest::kOtherOwner);
    m_game->cutSceneMode = 1;
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    EXPECT_EQ(pChain->cutSceneAtStart, 1);
    pChain->Update();
    EXPECT_EQ(pChain->state, 1);
    EXPECT_EQ(pChain->m_updateMask, 2);
    RunUntil(pChain, 99, 1000);
    EXPECT_EQ(pChain, nullptr);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, chaintest::kOtherOwner);
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 1);
    EXPECT_EQ(EffectsOf(enemy), 1);
    m_game->cutSceneMode = 0;
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, chaintest::kOtherOwner);
}

// With the corrections back, it ends after 16 updates of its last state.
TEST_F(ChainTest, EndsAfterSixteenUpdatesOnceTheCorrectionsAreBack)
{
    Enemy({80, 40});
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    RunUntil(pChain, 4);
    ASSERT_NE(pChain, nullptr);
    m_mode->m_brightnessCorrection = chaintest::kBrightness + 2;
    EXPECT_EQ(RunUntil(pChain, 99, 30), 30);
    ASSERT_NE(pChain, nullptr);
    m_mode->m_brightnessCorrection = chaintest::kBrightness;
    EXPECT_EQ(RunUntil(pChain, 99), 1);
    EXPECT_EQ(pChain, nullptr);

    // Back at once: 16 updates.
    CSpellVisualChain* pSecond = Fired();
    ASSERT_NE(pSecond, nullptr);
    RunUntil(pSecond, 4);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(RunUntil(pSecond, 99), 16);
    pChain = pSecond;
    EXPECT_EQ(pChain, nullptr);
}

// Three members: the bolt hops from one to the next, one hop an update,
// round to the first again; then each gets one strike, one an update,
// nearest first.
TEST_F(ChainTest, TheBoltHopsAndTheStrikesLandOneAnUpdate)
{
    std::vector<CGameSprite*> enemies = {&Enemy({20, 0}), &Enemy({100, 0}), &Enemy({0, 200})};
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    ASSERT_EQ(chaintest::Members(*pChain),
              (std::vector<int32_t>{enemies[0]->GetId(), enemies[1]->GetId(), enemies[2]->GetId()}));
    RunUntil(pChain, 2);
    ASSERT_NE(pChain, nullptr);
    const POINT offset = pChain->screenOffset;
    POINT previousEnd = pChain->boltEnd;
    for (int hop = 0; hop < 7; ++hop) {
        SCOPED_TRACE(hop);
        pChain->Update();
        const CGameSprite& at = *enemies[hop % 3];
        EXPECT_EQ(pChain->m_targetId, at.GetId());
        EXPECT_EQ(pChain->boltStart.x, previousEnd.x);
        EXPECT_EQ(pChain->boltStart.y, previousEnd.y);
        EXPECT_EQ(pChain->boltEnd.x, at.m_pos.x - offset.x);
        EXPECT_EQ(pChain->boltEnd.y, at.m_pos.y - offset.y);
        previousEnd = pChain->boltEnd;
    }
    RunUntil(pChain, 3);
    ASSERT_NE(pChain, nullptr);
    for (int strike = 0; strike < 3; ++strike) {
        pChain->Update();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(EffectsOf(*enemies[i]), i <= strike ? 1 : 0) << strike << " " << i;
        EXPECT_EQ(pChain->state, 3);
    }
    pChain->Update();
    EXPECT_EQ(pChain->state, 4);
    pChain->RemoveAndDelete();
}

// A member gone by the time its strike is due is passed over: the strikes
// go on with the next member and the finale still comes.
TEST_F(ChainTest, AMemberGoneBeforeItsStrikeIsPassedOver)
{
    CGameSprite& first = Enemy({20, 0});
    CGameSprite& gone = Enemy({60, 0});
    CGameSprite& last = Enemy({100, 0});
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    RunUntil(pChain, 3);
    ASSERT_NE(pChain, nullptr);
    pChain->Update();
    EXPECT_EQ(EffectsOf(first), 1);
    const int32_t goneId = gone.GetId();
    gone.RemoveFromArea();   // and deleted
    ASSERT_FALSE(Registered(goneId));
    pChain->Update();   // the missing one
    EXPECT_EQ(pChain->state, 3);
    pChain->Update();
    EXPECT_EQ(EffectsOf(last), 1);
    pChain->Update();
    EXPECT_EQ(pChain->state, 4);
    pChain->RemoveAndDelete();
}

// Once the tint has run its cycles, a one-in-ten draw turns it back with
// mode 2, two cycles and steps of one drawn size (32..255), each keeping
// the sign it had after turning back; a tint still running is left alone
// (the draw is made all the same).
TEST_F(ChainTest, AFinishedTintFlickersOnAOneInTenDraw)
{
    Enemy({80, 40});
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    RunUntil(pChain, 1);
    ASSERT_NE(pChain, nullptr);

    struct Case {
        int32_t count;
        bool flickers;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.count);
        CGameScreenTint* pTint = CGameScreenTint::Create(m_pArea, 0, 1, RGB(200, 100, 50), 0, RGB(200, 100, 50), 0,
                                                         0, 0, CResourceName(), 0, 100, 0, 0, 0, 0, 1);
        ASSERT_NE(pTint, nullptr);
        // Now at (100, 100, 100): back means up in red, nothing in green,
        // down in blue.
        pTint->initialLight = RGB(200, 100, 50);
        pTint->currentColour = RGB(100, 100, 100);
        pTint->stepR = -4;
        pTint->stepG = 0;
        pTint->stepB = -4;
        pTint->count = c.count;
        pTint->mode = 0;
        const unsigned seed = visualtest::SeedFor(10, 0);
        crt::srand(seed);
        crt::rand();
        const int32_t size = 32 + crt::rand() % 224;
        const int next = crt::rand();
        crt::srand(seed);
        pChain->Update();
        if (c.flickers) {
            EXPECT_EQ(pTint->mode, 2);
            EXPECT_EQ(pTint->count, 2);
            EXPECT_EQ(pTint->stepR, size);
            EXPECT_EQ(pTint->stepG, 0);
            EXPECT_EQ(pTint->stepB, -size);
            EXPECT_EQ(crt::rand(), next);
        } else {
            EXPECT_EQ(pTint->mode, 0);
            EXPECT_EQ(pTint->count, 1);
            EXPECT_EQ(pTint->stepR, -4);
        }
        pTint->RemoveFromArea();
    }
    pChain->RemoveAndDelete();
}

// The protagonist's death ends it on its next update in any state: the
// mode free, the view following again, the display corrections as they
// were, the streaks playing out, and the glows never lit gone (the lit
// ones end by themselves).
TEST_F(ChainTest, AbortGivesBackTheViewTheModeAndTheCorrectionsAndTakesTheUnlitGlows)
{
    Enemy({80, 40});
    for (const int state : {0, 1, 2, 3}) {
        SCOPED_TRACE(state);
        World().m_followId = chaintest::kFollowedId;
        if (state == 0)
            g_pSpellVisualMode->SetMode(m_pArea, 1, 0, chaintest::kOtherOwner);
        CSpellVisualChain* pChain = Fired();
        ASSERT_NE(pChain, nullptr);
        if (state == 0) {
            pChain->Update();
        } else {
            RunUntil(pChain, state);
            ASSERT_NE(pChain, nullptr);
        }
        // Halfway through the glows.
        if (state == 2)
            for (int i = 0; i < 50; ++i)
                pChain->Update();
        const uint8_t lit = pChain->glowsLit;
        std::vector<int32_t> glowIds(pChain->glowIds, pChain->glowIds + CSpellVisualChain::GLOW_COUNT);
        const int32_t upperId = pChain->upperStreakId;
        CSpellVisualCell* pUpper = pChain->upperStreak;
        m_mode->m_gammaCorrection = 90;
        m_mode->m_brightnessCorrection = 91;

        m_game->m_countdownWords[0] = 5;
        pChain->Update();
        m_game->m_countdownWords[0] = 0;
        EXPECT_FALSE(Registered(m_id));
        EXPECT_EQ(World().m_followId, chaintest::kFollowedId);
        EXPECT_EQ(m_mode->m_gammaCorrection, chaintest::kGamma);
        EXPECT_EQ(m_mode->m_brightnessCorrection, chaintest::kBrightness);
        if (state == 0) {
            EXPECT_EQ(g_pSpellVisualMode->m_ownerId, chaintest::kOtherOwner);
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, chaintest::kOtherOwner);
        }
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        for (int i = 0; i < CSpellVisualChain::GLOW_COUNT; ++i)
            EXPECT_EQ(Registered(glowIds[i]), i < lit) << i;
        if (state >= 1) {
            ASSERT_TRUE(Registered(upperId));
            EXPECT_EQ(pUpper->repeatCount, 0u);
        }
        EXPECT_EQ(state == 2, lit > 0 && lit < CSpellVisualChain::GLOW_COUNT);
        // Clear the area of what is left for the next round.
        for (CSpellVisualCell* pCell : All<CSpellVisualCell>())
            pCell->RemoveAndDelete();
        for (CGameScreenShake* pShake : All<CGameScreenShake>())
            pShake->RemoveFromArea();
        for (CGameScreenColour* pColour : All<CGameScreenColour>())
            pColour->RemoveFromArea();
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// The bolt shows only while the glows light and the strikes land.
TEST_F(ChainTest, RenderDrawsTheBoltOnlyWhileTheGlowsLightAndTheStrikesLand)
{
    Enemy({80, 40});
    CSpellVisualChain* pChain = Fired();
    ASSERT_NE(pChain, nullptr);
    m_pArea->viewport.SetViewRect({0, 0, 320, 240});
    const std::vector<DWORD> blank = ScreenPixels();
    pChain->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixels(), blank);   // state 0: nothing
    pChain->state = 2;
    pChain->boltStart = {20, 20};
    pChain->boltEnd = {200, 180};
    pChain->Render(m_pArea, m_mode.get(), 0);
    EXPECT_NE(ScreenPixels(), blank);
    pChain->state = 0;
    pChain->RemoveAndDelete();
}
