// The falling strike and bomb volleys: the strikes and bombs the volleys
// make, the wait for the spell-visual mode, the launch and the drops one
// every 15 updates round the diamond, the landing of the last one giving
// view and mode back, the hits of a strike and the burst, splash or fizzle
// of a bomb, and the abort by the death countdown or a cut-scene change.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace strikevolleytest {

const POINT kCaster = {1000, 600};
const POINT kTarget = {1000, 760};
const POINT kViewOrigin = {850, 450};
constexpr int kViewWidth = 320;
constexpr int kViewHeight = 240;
// The diamond round the target point, top first, clockwise.
constexpr int kDiamondX[8] = {0, 120, 240, 120, 0, -120, -240, -120};
constexpr int kDiamondY[8] = {-150, -75, 0, 75, 150, 75, 0, -75};

template <typename T>
std::vector<T*> ListOf(CPtrList& list)
{
    std::vector<T*> items;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        items.push_back(static_cast<T*>(list.GetNext(pos)));
    return items;
}

void MarkDead(CGameSprite& creature)
{
    uint8_t* pFlags = visualtest::StoredStateFlags(creature);
    platform::WriteLE32(pFlags, platform::ReadLE32(pFlags) | CComputedStats::STATE_DEAD);
}

bool Tinted(CCellImage& cell)
{
    return cell.m_imageState.m_effects.m_lightenEffects[0] != nullptr;
}

} // namespace strikevolleytest

class StrikeVolleyTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using projectiletest::CellFile;
        return {{"S095PROJ.BAM", CellFile(1, 4)},
                {"S095FHIT.BAM", CellFile(1, 6)},
                {"S070BOMB.BAM", CellFile(1, 4)},
                {"S070BOOM.BAM", CellFile(1, 6)}};
    }

    void SetUp() override
    {
        ProjectileTest::SetUp();
        UseImageMode(32, strikevolleytest::kViewOrigin, strikevolleytest::kViewWidth, strikevolleytest::kViewHeight);
    }
    void TearDown() override
    {
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        m_game->m_gameMode = CVtxGame::kGameModeNormal;
        if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue != 0)
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, g_pSpellVisualMode->m_ownerId);
        ProjectileTest::TearDown();
    }


    // Updates the volley (outside the area's tick) until it has launched;
    // the number of updates it took.
    int RunToLaunch(CSpellVisualStrikeVolley* pVolley) { return RunOut(*pVolley, 200); }
    // Updates the strike or bomb (outside the area's tick) until it has
    // landed; false when it never did.
    bool RunToLanding(CSpellVisualStrike& strike)
    {
        for (int i = 0; i < 100 && strike.m_exploded == 0; ++i)
            strike.Update();
        return strike.m_exploded != 0;
    }
    // A volley fired at the point by the caster, with the view following the
    // caster and its strikes updated at every tick.
    template <typename Volley>
    Volley* FiredVolley(Volley* pVolley, CGameSprite& caster, int32_t targetId, POINT at)
    {
        for (CSpellVisualStrike* pStrike : strikevolleytest::ListOf<CSpellVisualStrike>(pVolley->strikes))
            pStrike->m_updateMask = 0;
        World().m_followId = caster.GetId();
        EXPECT_TRUE(pVolley->Fire(m_pArea, caster.GetId(), targetId, at.x, at.y, 0, 0));
        return pVolley;
    }
    int Glows(CGameSprite& creature) { return visualtest::CountOf(creature.m_effects, CGameEffect::OPCODE_COLORGLOW_SOLID); }
    // The fill of a flash of the colour in the current display mode.
    DWORD FlashColour(uint8_t red, uint8_t green, uint8_t blue)
    {
        CGameScreenFlash* pFlash = CGameScreenFlash::Create(red, green, blue, 2, CResourceName(), 0, 100);
        EXPECT_NE(pFlash, nullptr);
        if (pFlash == nullptr)
            return 0;
        const DWORD fill = pFlash->fillColour;
        pFlash->drawn = 1;
        pFlash->Update();
        return fill;
    }
    // The targets of the hidden carriers in the area.
    std::multiset<int32_t> CarrierTargets()
    {
        std::multiset<int32_t> targets;
        for (CProjectileHiddenCell* pCarrier : Found<CProjectileHiddenCell>())
            targets.insert(pCarrier->m_targetId);
        return targets;
    }
};

// The strike volley's eight strikes take the delays 15 to 120 rotated by the
// random start, in list order; the one of delay 120 is marked last. The
// factory makes it for type 233 in orange. Deleted unlaunched, the volley
// takes its strikes with it (the leak check of the test run sees any left).
TEST_F(StrikeVolleyTest, StrikeVolleyMakesEightStrikesFromARandomStart)
{
    for (unsigned seed : {1u, 2u, 3u, 9u}) {
        crt::srand(seed);
        const int k = crt::rand() % 8;
        crt::srand(seed);
        auto* pVolley = new CSpellVisualStrikeVolley(255, 128, 0);
        const std::vector<CSpellVisualStrike*> strikes = strikevolleytest::ListOf<CSpellVisualStrike>(pVolley->strikes);
        ASSERT_EQ(strikes.size(), 8u);
        EXPECT_EQ(pVolley->launchCountdown, 40);
        for (int i = 0; i < 8; ++i) {
            CSpellVisualStrike& strike = *strikes[i];
            const int delay = ((k + i) % 8) * 15 + 15;
            EXPECT_EQ(strike.m_countdown, delay) << "seed " << seed << " strike " << i;
            EXPECT_EQ(strike.m_triggerRadius, delay == 120 ? -1 : 0);
            EXPECT_EQ(strike.m_burstRadius, 240);
            EXPECT_EQ(strike.m_speed, 40);
            EXPECT_EQ(strike.m_visible, 0);
            EXPECT_EQ(strike.flashColour[0], 255);
            EXPECT_EQ(strike.flashColour[1], 128);
            EXPECT_EQ(strike.flashColour[2], 0);
        }
        delete pVolley;
    }
    CProjectile* pMade = CProjectile::CreateProjectile(233, nullptr, 0, nullptr);
    auto* pVolley = dynamic_cast<CSpellVisualStrikeVolley*>(pMade);
    ASSERT_NE(pVolley, nullptr);
    EXPECT_EQ(pVolley->GetProjectileIndex(), 232);
    EXPECT_EQ(strikevolleytest::ListOf<CSpellVisualStrike>(pVolley->strikes).front()->flashColour[1], 128);
    delete pMade;
}

// The bomb volleys: the value's number of bombs, at most ten and (so that
// one gives the mode back) at least one, 15 updates apart, the last marked;
// type 239's blue leaves the bomb cell in its own colours, type 280's orange
// tints it.
TEST_F(StrikeVolleyTest, BombVolleyCountsAndColours)
{
    struct Case {
        uint16_t type;
        int16_t value;
        size_t bombs;
        bool tinted;
        uint8_t red, green, blue;
    };
    const Case cases[] = {
        {239, 12, 10, false, 32, 32, 255},
        {239, 3, 3, false, 32, 32, 255},
        {280, 10, 10, true, 240, 147, 16},
        {280, 1, 1, true, 240, 147, 16},
        {239, 0, 1, false, 32, 32, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        CProjectile* pMade = CProjectile::CreateProjectile(c.type, nullptr, c.value, nullptr);
        auto* pVolley = dynamic_cast<CSpellVisualElystVolley*>(pMade);
        ASSERT_NE(pVolley, nullptr);
        EXPECT_EQ(pVolley->launchCountdown, 45);
        const std::vector<CSpellVisualElyst*> bombs = strikevolleytest::ListOf<CSpellVisualElyst>(pVolley->strikes);
        ASSERT_EQ(bombs.size(), c.bombs);
        for (size_t i = 0; i < bombs.size(); ++i) {
            CSpellVisualElyst& bomb = *bombs[i];
            EXPECT_EQ(bomb.m_countdown, static_cast<int16_t>((i + 1) * 15));
            EXPECT_EQ(bomb.m_triggerRadius, i + 1 == bombs.size() ? -1 : 0);
            EXPECT_EQ(bomb.m_burstRadius, 80);
            EXPECT_EQ(bomb.m_fireSound, CResourceName("ELYST04"));
            EXPECT_EQ(bomb.m_arrivalSound, CResourceName("ELYST05"));
            EXPECT_EQ(bomb.PackedColour(), RGB(c.red, c.green, c.blue));
            EXPECT_EQ(strikevolleytest::Tinted(*bomb.m_pMainCell), c.tinted);
        }
        delete pMade;
    }
}

// While another object holds the mode the volley asks again at every update
// and waits with mask 90; once the mode is free it takes it, and runs with
// mask 2 from the update after; its countdown only runs then.
TEST_F(StrikeVolleyTest, VolleyWaitsForTheModeWhileAnotherHoldsIt)
{
    CGameSprite& caster = NewCreature(strikevolleytest::kCaster);
    const int32_t nOther = caster.GetId() + 1000;
    Mode().SetMode(m_pArea, 1, 0, nOther);
    ASSERT_EQ(Mode().m_ownerId, nOther);
    auto* pVolley = FiredVolley(new CSpellVisualStrikeVolley(255, 128, 0), caster, -1, strikevolleytest::kTarget);
    for (int i = 0; i < 3; ++i) {
        pVolley->Update();
        // Refused: the other holder keeps the mode.
        EXPECT_EQ(Mode().m_ownerId, nOther);
        EXPECT_EQ(pVolley->m_updateMask, 90);
        EXPECT_EQ(pVolley->started, 0);
        EXPECT_EQ(pVolley->launchCountdown, 40);
    }
    Mode().SetMode(m_pArea, 0, 0, nOther);
    pVolley->Update();                    // asks, and is granted
    EXPECT_EQ(Mode().m_ownerId, pVolley->m_id);
    EXPECT_EQ(pVolley->started, 0);
    pVolley->Update();
    EXPECT_EQ(pVolley->started, 1);
    EXPECT_EQ(pVolley->m_updateMask, 2);
    EXPECT_EQ(pVolley->launchCountdown, 39);
    EXPECT_EQ(RunToLaunch(pVolley), 39);
}

// In a cut scene (the flag, or the game mode word 322) the volley runs
// without the mode, and leaves the view following alone.
TEST_F(StrikeVolleyTest, VolleyRunsWithoutTheModeInACutScene)
{
    CGameSprite& caster = NewCreature(strikevolleytest::kCaster);
    for (const bool bFlag : {true, false}) {
        SCOPED_TRACE(bFlag ? "cut-scene flag" : "game mode 322");
        const int32_t nOther = caster.GetId() + 1000;
        Mode().SetMode(m_pArea, 1, 0, nOther);
        if (bFlag)
            m_game->cutSceneMode = 1;
        else
            m_game->m_gameMode = CVtxGame::kGameModeCutScene;
        auto* pVolley = FiredVolley(new CSpellVisualStrikeVolley(255, 128, 0), caster, -1, strikevolleytest::kTarget);
        const std::vector<CSpellVisualStrike*> strikes = strikevolleytest::ListOf<CSpellVisualStrike>(pVolley->strikes);
        pVolley->Update();
        EXPECT_EQ(pVolley->started, 1);
        EXPECT_EQ(pVolley->m_updateMask, 2);
        EXPECT_EQ(Mode().m_ownerId, nOther);
        EXPECT_EQ(RunToLaunch(pVolley), 39);
        // Only the cut-scene flag keeps the view following; the mode word
        // alone does not.
        EXPECT_EQ(World().m_followId, bFlag ? caster.GetId() : -1);
        for (CSpellVisualStrike* pStrike : strikes)
            EXPECT_EQ(pStrike->viewFollowTaken, bFlag ? 0 : 1);
        // Over before the test leaves the cut scene, which would end them.
        for (CSpellVisualStrike* pStrike : strikes)
            pStrike->RemoveAndDelete();
        m_game->cutSceneMode = 0;
        m_game->m_gameMode = CVtxGame::kGameModeNormal;
        Mode().SetMode(m_pArea, 0, 0, nOther);
    }
}

// The whole strike volley: it takes the mode, launches after 40 updates with
// the view following suspended, and its strikes enter two view-heights above
// the diamond's points and fall 15 updates apart, clockwise from a random
// point; the strike of delay 120 gives mode and following back as it lands.
TEST_F(StrikeVolleyTest, StrikesFallRoundTheDiamondAndTheLastGivesViewAndModeBack)
{
    using namespace strikevolleytest;
    CGameSprite& caster = NewCreature(kCaster);
    crt::srand(4);
    const int k = crt::rand() % 8;
    crt::srand(4);
    auto* pVolley = FiredVolley(new CSpellVisualStrikeVolley(255, 128, 0), caster, -1, kTarget);
    const int32_t nVolleyId = pVolley->m_id;
    EXPECT_EQ(Mode().m_ownerId, nVolleyId);
    const std::vector<CSpellVisualStrike*> strikes = ListOf<CSpellVisualStrike>(pVolley->strikes);
    EXPECT_EQ(RunToLaunch(pVolley), 40);
    EXPECT_EQ(World().m_followId, -1);
    EXPECT_NE(Mode().m_modeValue, 0);

    std::vector<int32_t> ids;
    int last = -1;
    for (int i = 0; i < 8; ++i) {
        CSpellVisualStrike& strike = *strikes[i];
        ASSERT_TRUE(Registered(strike.m_id));
        ids.push_back(strike.m_id);
        EXPECT_EQ(strike.m_destination.x, kTarget.x + kDiamondX[i]);
        EXPECT_EQ(strike.m_destination.y, kTarget.y + kDiamondY[i]);
        EXPECT_EQ(strike.m_pos.x, strike.m_destination.x);
        EXPECT_EQ(strike.m_pos.y, strike.m_destination.y - 2 * kViewHeight);
        EXPECT_EQ(strike.viewFollowTaken, 1);
        if (strike.m_triggerRadius == -1)
            last = i;
    }
    ASSERT_EQ(last, (8 - k + 7) % 8);

    std::vector<int> shownAt(8, 0);
    int lastLandedAt = 0;
    for (int tick = 1; tick <= 200 && lastLandedAt == 0; ++tick) {
        const bool bModeOnBefore = Mode().m_modeValue != 0;
        Tick();
        for (int i = 0; i < 8; ++i) {
            if (!Registered(ids[i]))
                continue;
            if (shownAt[i] == 0 && strikes[i]->m_visible != 0)
                shownAt[i] = tick;
            if (i == last && strikes[i]->m_exploded != 0) {
                lastLandedAt = tick;
                EXPECT_TRUE(bModeOnBefore);
            }
        }
    }
    // The first to fall is the point after the last one, then clockwise.
    const int first = (last + 1) % 8;
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(shownAt[(first + n) % 8], 15 * (n + 1)) << "the " << n << "th to fall";
    ASSERT_GT(lastLandedAt, 120);
    EXPECT_EQ(Mode().m_modeValue, 0);
    EXPECT_EQ(World().m_followId, caster.GetId());
    Tick(2);
    for (int32_t id : ids)
        EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// The registry refusing the strikes or bombs at the launch: none falls, so
// the volley gives the mode back itself and leaves the view following the
// caster, and the area does not stay frozen.
TEST_F(StrikeVolleyTest, AVolleyWhoseStrikesAreRefusedGivesTheModeBack)
{
    using namespace strikevolleytest;
    CGameSprite& caster = NewCreature(kCaster);
    CGameSprite& target = NewCreature(kTarget, 255);
    for (bool bombs : {false, true}) {
        SCOPED_TRACE(bombs ? "bombs" : "strikes");
        CSpellVisualStrikeVolley* pVolley = bombs ? static_cast<CSpellVisualStrikeVolley*>(
                                                        new CSpellVisualElystVolley(3, 255, 128, 0))
                                                  : new CSpellVisualStrikeVolley(255, 128, 0);
        FiredVolley(pVolley, caster, target.GetId(), kTarget);
        const int32_t nVolleyId = pVolley->m_id;
        ASSERT_EQ(Mode().m_ownerId, nVolleyId);
        const int16_t nCounter = Registry().m_checkCounter;
        Registry().m_checkCounter = CGameObjectRegistry::kMaxCheck;   // every add refused
        for (int i = 0; i < 200 && Registered(nVolleyId); ++i)
            pVolley->Update();
        Registry().m_checkCounter = nCounter;
        EXPECT_FALSE(Registered(nVolleyId));
        EXPECT_EQ(Mode().m_modeValue, 0);
        EXPECT_EQ(World().m_followId, caster.GetId());
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// A landed strike fires a carrier with its effects at every living creature
// in its radius, never at its caster (even when the selector takes it), a
// dead creature, an object that is no creature or a creature too far.
TEST_F(StrikeVolleyTest, StrikeHitsTheLivingInRangeButNotItsCaster)
{
    const POINT at = {1000, 700};
    CGameSprite& caster = NewCreature({at.x + 60, at.y});
    CGameSprite& near = NewCreature({at.x - 100, at.y}, 255);
    CGameSprite& dead = NewCreature({at.x, at.y + 60}, 255);
    strikevolleytest::MarkDead(dead);
    CGameSprite& far = NewCreature({at.x, at.y + 300}, 255);
    NewPlainObject({at.x + 30, at.y - 30});

    auto* pStrike = new CSpellVisualStrike(1, 0, CResourceName("S095PROJ"), 255, 128, 0);
    pStrike->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pStrike->Fire(m_pArea, caster.GetId(), -1, at.x, at.y, 0, 2));
    const int32_t id = pStrike->m_id;
    ASSERT_TRUE(RunToLanding(*pStrike));
    EXPECT_LE(at.y - pStrike->m_pos.y, 40);
    EXPECT_EQ(Found<CGameScreenFlash>().size(), 1u);
    EXPECT_EQ(Found<CGameScreenShake>().size(), 1u);
    ASSERT_EQ(Found<CSpellVisualCell>().size(), 1u);
    EXPECT_EQ(Found<CSpellVisualCell>().front()->m_cell, CResourceName("S095FHIT"));
    EXPECT_TRUE(CarrierTargets().empty());

    pStrike->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(CarrierTargets(), std::multiset<int32_t>{near.GetId()});
    const int before = Glows(near);
    Tick(40);
    EXPECT_EQ(Glows(near), before + 1);
    EXPECT_EQ(Glows(caster), 0);
    EXPECT_EQ(Glows(far), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// A bomb that hits bursts 30 pixels below itself in its colour with a flash,
// hands the target its effects and splashes one point of fire on every
// living creature within 80 pixels but its caster, the target included.
TEST_F(StrikeVolleyTest, BombHitBurstsDeliversAndSplashes)
{
    const POINT at = {1000, 700};
    CGameSprite& caster = NewCreature({at.x + 60, at.y});
    CGameSprite& target = NewCreature(at, 255);
    CGameSprite& beside = NewCreature({at.x - 50, at.y}, 255);
    CGameSprite& dead = NewCreature({at.x, at.y + 30}, 255);
    strikevolleytest::MarkDead(dead);
    CGameSprite& far = NewCreature({at.x - 150, at.y}, 255);

    auto* pBomb = new CSpellVisualElyst(1, 0, CResourceName("S070BOMB"), 240, 147, 16);
    pBomb->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pBomb->Fire(m_pArea, caster.GetId(), target.GetId(), at.x, at.y, 0, 2));
    const int32_t id = pBomb->m_id;
    ASSERT_TRUE(RunToLanding(*pBomb));
    const POINT landed = pBomb->m_pos;
    EXPECT_EQ(Found<CGameScreenShake>().size(), 1u);
    EXPECT_TRUE(Found<CGameScreenFlash>().empty());

    crt::srand(visualtest::SeedForRoll(20));
    pBomb->Update();
    EXPECT_FALSE(Registered(id));
    const std::vector<CSpellVisualCell*> cells = Found<CSpellVisualCell>();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]->m_cell, CResourceName("S070BOOM"));
    EXPECT_EQ(cells[0]->m_pos.x, landed.x);
    EXPECT_EQ(cells[0]->m_pos.y, landed.y + 30);
    EXPECT_EQ(cells[0]->m_pMainCell->m_imageState.GetTintColor(), RGB(240, 147, 16));
    EXPECT_TRUE(strikevolleytest::Tinted(*cells[0]->m_pMainCell));
    const std::vector<CGameScreenFlash*> flashes = Found<CGameScreenFlash>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->fillColour, FlashColour(240, 147, 16));
    EXPECT_EQ(CarrierTargets(), (std::multiset<int32_t>{target.GetId(), beside.GetId()}));
    for (CProjectileHiddenCell* pCarrier : Found<CProjectileHiddenCell>()) {
        ASSERT_EQ(pCarrier->m_effectList.GetCount(), 1);
        const CGameEffect* pSplash = pCarrier->m_effectList.GetHead();
        EXPECT_EQ(pSplash->opcode, CGameEffect::OPCODE_DAMAGE);
        EXPECT_EQ(pSplash->param1, 1);
        EXPECT_EQ(pSplash->param2, CGameEffectDamage::KIND_FIRE);
    }
    Tick(40);
    EXPECT_EQ(Glows(target), 1);
    EXPECT_EQ(Glows(beside), 0);
    EXPECT_EQ(Glows(far), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// The blue of type 239 leaves the burst in its own colours; the flash is
// blue.
TEST_F(StrikeVolleyTest, BlueBombBurstKeepsItsOwnColours)
{
    const POINT at = {1000, 700};
    CGameSprite& caster = NewCreature({at.x + 200, at.y});
    CGameSprite& target = NewCreature(at, 255);
    auto* pBomb = new CSpellVisualElyst(1, 0, CResourceName("S070BOMB"), 32, 32, 255);
    EXPECT_FALSE(strikevolleytest::Tinted(*pBomb->m_pMainCell));
    ASSERT_TRUE(pBomb->Fire(m_pArea, caster.GetId(), target.GetId(), at.x, at.y, 0, 2));
    ASSERT_TRUE(RunToLanding(*pBomb));
    crt::srand(visualtest::SeedForRoll(20));
    pBomb->Update();
    const std::vector<CSpellVisualCell*> cells = Found<CSpellVisualCell>();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]->m_cell, CResourceName("S070BOOM"));
    EXPECT_FALSE(strikevolleytest::Tinted(*cells[0]->m_pMainCell));
    EXPECT_NE(cells[0]->m_pMainCell->m_imageState.GetTintColor(), RGB(32, 32, 255));
    const std::vector<CGameScreenFlash*> flashes = Found<CGameScreenFlash>();
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->fillColour, FlashColour(32, 32, 255));
    EXPECT_NE(flashes[0]->fillColour, FlashColour(240, 147, 16));
    Tick(40);
    EXPECT_EQ(SharesHeld(), 0);
}

// A missed bomb shows only the fizzle, 30 to 60 pixels below and up to 10 to
// either side of it (the drop drawn first); the target gets nothing.
TEST_F(StrikeVolleyTest, BombMissOnlyFizzles)
{
    const POINT at = {1000, 700};
    CGameSprite& caster = NewCreature({at.x + 200, at.y});
    CGameSprite& target = NewCreature(at, 255);
    auto* pBomb = new CSpellVisualElyst(1, 0, CResourceName("S070BOMB"), 32, 32, 255);
    pBomb->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pBomb->Fire(m_pArea, caster.GetId(), target.GetId(), at.x, at.y, 0, 2));
    ASSERT_TRUE(RunToLanding(*pBomb));
    const POINT landed = pBomb->m_pos;

    const unsigned seed = visualtest::SeedForRoll(1);
    crt::srand(seed);
    crt::rand();
    const int dy = crt::rand() % 31 + 30;
    const int dx = crt::rand() % 21 - 10;
    crt::srand(seed);
    pBomb->Update();
    const std::vector<CSpellVisualCell*> cells = Found<CSpellVisualCell>();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]->m_cell, CResourceName("SE10FIZZ"));
    EXPECT_EQ(cells[0]->m_pos.x, landed.x + dx);
    EXPECT_EQ(cells[0]->m_pos.y, landed.y + dy);
    EXPECT_TRUE(Found<CGameScreenFlash>().empty());
    EXPECT_TRUE(CarrierTargets().empty());
    Tick(40);
    EXPECT_EQ(Glows(target), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// The bomb volley drops every bomb on its target's point, with the carried
// effects, after 45 updates.
TEST_F(StrikeVolleyTest, BombVolleyDropsEveryBombOnTheTarget)
{
    CGameSprite& caster = NewCreature(strikevolleytest::kCaster);
    CGameSprite& target = NewCreature(strikevolleytest::kTarget, 255);
    CProjectile* pMade = CProjectile::CreateProjectile(239, &caster, 12, nullptr);
    auto* pVolley = dynamic_cast<CSpellVisualElystVolley*>(pMade);
    ASSERT_NE(pVolley, nullptr);
    pVolley->AddEffect(projectiletest::Glow());
    FiredVolley(pVolley, caster, target.GetId(), {0, 0});
    const std::vector<CSpellVisualElyst*> bombs = strikevolleytest::ListOf<CSpellVisualElyst>(pVolley->strikes);
    ASSERT_EQ(bombs.size(), 10u);
    EXPECT_EQ(RunToLaunch(pVolley), 45);
    EXPECT_EQ(World().m_followId, -1);
    for (CSpellVisualElyst* pBomb : bombs) {
        ASSERT_TRUE(Registered(pBomb->m_id));
        EXPECT_EQ(pBomb->m_destination.x, target.m_pos.x);
        EXPECT_EQ(pBomb->m_destination.y, target.m_pos.y);
        EXPECT_EQ(pBomb->m_targetId, target.GetId());
        EXPECT_EQ(pBomb->m_effectList.GetCount(), 1);
    }
    const int32_t nLastId = bombs.back()->m_id;
    for (int tick = 0; tick < 400 && Registered(nLastId); ++tick)
        Tick();
    EXPECT_FALSE(Registered(nLastId));
    EXPECT_EQ(Mode().m_modeValue, 0);
    EXPECT_EQ(World().m_followId, caster.GetId());
    EXPECT_EQ(SharesHeld(), 0);
}

// The death countdown or a change of the cut-scene flag ends every strike
// or bomb on its next update; the last one first gives back the tint, the
// view following and the mode, which would otherwise stay with a volley
// that is gone. A volley still counting launches at once.
TEST_F(StrikeVolleyTest, AbortEndsTheFallAndGivesViewAndModeBack)
{
    struct Case {
        uint16_t type;
        bool death;
    };
    for (const Case& c : {Case{233, true}, Case{233, false}, Case{239, true}, Case{280, false}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.death ? " death" : " cut scene"));
        CGameSprite& caster = NewCreature(strikevolleytest::kCaster);
        CGameSprite& target = NewCreature(strikevolleytest::kTarget, 255);
        CProjectile* pMade = CProjectile::CreateProjectile(c.type, &caster, 5, nullptr);
        auto* pVolley = dynamic_cast<CSpellVisualStrikeVolley*>(pMade);
        ASSERT_NE(pVolley, nullptr);
        FiredVolley(pVolley, caster, target.GetId(), strikevolleytest::kTarget);
        const std::vector<CSpellVisualStrike*> strikes = strikevolleytest::ListOf<CSpellVisualStrike>(pVolley->strikes);
        const int nCountdown = pVolley->launchCountdown;
        for (int i = 0; i < 10; ++i)
            pVolley->Update();
        ASSERT_EQ(pVolley->launchCountdown, nCountdown - 10);
        ASSERT_EQ(Mode().m_ownerId, pVolley->m_id);
        if (c.death)
            m_game->m_countdownWords[0] = 1;
        else
            m_game->cutSceneMode = 1;
        pVolley->Update();
        std::vector<int32_t> ids;
        for (CSpellVisualStrike* pStrike : strikes) {
            ASSERT_TRUE(Registered(pStrike->m_id));
            ids.push_back(pStrike->m_id);
        }
        EXPECT_EQ(World().m_followId, c.death ? -1 : caster.GetId());
        Tick();
        for (int32_t id : ids)
            EXPECT_FALSE(Registered(id));
        EXPECT_EQ(Mode().m_modeValue, 0);
        EXPECT_EQ(World().m_followId, caster.GetId());
        EXPECT_EQ(SharesHeld(), 0);
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        m_game->m_gameMode = CVtxGame::kGameModeNormal;
    }
}
