// The spirit: its power, strikes and shake by level with its own damage
// behind the caster's effects, the wait for the mode and the ride on the
// target, one attack roll per strike with the power as bonus, the fizzle
// decided by the last roll alone, and the abort that only gives the mode
// back.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/NotingSprite.h"
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace spiritest {

const POINT kTarget = {1000, 650};
const POINT kCaster = {1200, 650};
constexpr uint8_t kEnemy = 255;
constexpr int kCellFrames = 75;
constexpr int32_t kOtherOwner = 4242;
constexpr int32_t kFollowed = 77;

using visualtest::NotingSprite;

// A seed whose first rand() % 20 + 1 values are the rolls given (0: any
// roll below the threshold, as a miss; -1: any roll at or above it).
unsigned SeedForRolls(const std::vector<int>& rolls, int threshold)
{
    for (unsigned seed = 1;; ++seed) {
        crt::srand(seed);
        bool bFits = true;
        for (int roll : rolls) {
            const int drawn = crt::rand() % 20 + 1;
            if ((roll == 0 && drawn >= threshold) || (roll == -1 && drawn < threshold) || (roll > 0 && drawn != roll))
                bFits = false;
        }
        if (bFits)
            return seed;
    }
}

} // namespace spiritest

using spiritest::kTarget;

class SpiriTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SP24SPHM.BAM", projectiletest::CellFile(1, spiritest::kCellFrames)},
                {"SPIRI02.WAV", visualtest::Wave()},
                {"SE10FIZZ.BAM", projectiletest::CellFile(1, 4)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        g_pSpellVisualMode->Reset();
        World().m_followId = spiritest::kFollowed;
        m_game->m_options.difficultyDamagePercent = 0;
        // The demo area's own actors keep out of it.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            visualtest::Kill(*pCreature);
            Registry().ReleaseShareFast(pCreature->GetId());
        }
        // A caster that is no creature: the roll needs 13 less the target's
        // armour class, with no bonus of the caster's own.
        m_caster = &NewPlainObject(spiritest::kCaster);
        m_target = spiritest::NotingSprite::Place(Registry(), m_pArea, kTarget, spiritest::kEnemy);
        ASSERT_NE(m_target, nullptr);
    }
    void TearDown() override
    {
        g_pSpellVisualMode->Reset();
        m_game->m_countdownWords[0] = 0;
        ProjectileTest::TearDown();
    }

    // A spirit of the level from its factory row, carrying a glow (so that
    // each strike's delivery can be counted on the target), fired at it.
    CSpellVisualSpiri* Fired(int16_t level)
    {
        auto* pSpirit = visualtest::MadeAs<CSpellVisualSpiri>(260, m_caster, level);
        if (pSpirit == nullptr)
            return nullptr;
        pSpirit->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pSpirit->Fire(m_pArea, m_caster->GetId(), m_target->GetId(), kTarget.x, kTarget.y, 0, 0));
        m_pArea->RefreshObjectLists();
        return pSpirit;
    }
    // Updates until the frame before the strike.
    void RunToStrike(CSpellVisualSpiri& spirit)
    {
        for (int i = 0; i < 200 && !(spirit.started != 0 &&
                                     spirit.m_pMainCell->GetFrame() == CSpellVisualSpiri::STRIKE_FRAME - 1);
             ++i)
            spirit.Update();
        ASSERT_EQ(spirit.m_pMainCell->GetFrame(), CSpellVisualSpiri::STRIKE_FRAME - 1);
    }
    int Glows() { return m_target->CountHanded(CGameEffect::OPCODE_COLORGLOW_SOLID); }
    int Damages() { return m_target->CountHanded(CGameEffect::OPCODE_DAMAGE); }

    CGameObject* m_caster = nullptr;
    spiritest::NotingSprite* m_target = nullptr;
};

// Power min(level / 6 + 1, 3), (level + 2) / 3 strikes and a shake of 8 per
// strike; its own damage (first parameter power + 2) follows the caster's
// effects in its list; every strike that hits delivers both.
TEST_F(SpiriTest, PowerStrikesAndShakeGrowWithTheLevel)
{
    struct Case {
        int16_t level;
        uint8_t power;
        uint32_t strikes;
        int32_t shake;
    };
    // Armour class 100: every roll hits.
    m_target->GetDerivedStats().m_armorClass = 100;
    for (const Case& c : {Case{1, 1, 1, 8}, Case{12, 3, 4, 32}, Case{30, 3, 10, 80}, Case{5, 1, 2, 16}}) {
        SCOPED_TRACE(c.level);
        m_target->handed.clear();
        CSpellVisualSpiri* pSpirit = Fired(c.level);
        ASSERT_NE(pSpirit, nullptr);
        const int32_t id = pSpirit->GetId();
        EXPECT_EQ(pSpirit->power, c.power);
        EXPECT_EQ(pSpirit->repeatCount, c.strikes);
        EXPECT_EQ(pSpirit->m_cell, CResourceName("SP24SPHM"));
        EXPECT_EQ(pSpirit->m_visible, 0);

        ASSERT_EQ(pSpirit->m_effectList.GetCount(), 2);
        EXPECT_EQ(pSpirit->m_effectList.GetHead()->opcode, CGameEffect::OPCODE_COLORGLOW_SOLID);
        const CGameEffect& damage = *pSpirit->m_effectList.GetTail();
        EXPECT_EQ(damage.opcode, CGameEffect::OPCODE_DAMAGE);
        EXPECT_EQ(damage.target, 2);
        EXPECT_EQ(damage.power, 2);
        EXPECT_EQ(damage.param1, c.power + 2);
        EXPECT_EQ(damage.param2, 0);
        EXPECT_EQ(damage.timing, 0x0104);
        EXPECT_EQ(damage.probability, 100);
        EXPECT_EQ(damage.diceCount, 2);
        EXPECT_EQ(damage.diceSides, 4);
        EXPECT_EQ(damage.saveType, 1);
        EXPECT_EQ(damage.saveBonus, 0);
        EXPECT_EQ(damage.sourceId, m_caster->GetId());

        RunToStrike(*pSpirit);
        EXPECT_TRUE(Found<CGameScreenShake>().empty());
        pSpirit->Update();
        const std::vector<CGameScreenShake*> shakes = Found<CGameScreenShake>();
        ASSERT_EQ(shakes.size(), 1u);
        EXPECT_EQ(shakes[0]->magnitude, c.shake);
        EXPECT_EQ(shakes[0]->endTime, 0u);
        EXPECT_EQ(Found<CGameScreenFlash>().size(), 1u);
        EXPECT_EQ(Glows(), static_cast<int>(c.strikes));
        EXPECT_EQ(Damages(), static_cast<int>(c.strikes));
        EXPECT_EQ(Fizzles(), 0);
        EXPECT_EQ(pSpirit->repeatCount, 0u);

        RunOut(*pSpirit);
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(Mode().m_ownerId, -1);
        ClearScreenObjects();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Each strike is its own roll of d20 + power against 13 less the armour
// class; the fizzle shows only when the last roll misses, whatever hit
// before it.
TEST_F(SpiriTest, TheLastRollAloneDecidesTheFizzle)
{
    struct Case {
        const char* name;
        std::vector<int> rolls;      // four strikes at level 12 (power 3): 10 or more hits
        int hits;
        int fizzles;
    };
    const Case cases[] = {
        {"three hits, then a miss", {-1, -1, -1, 0}, 3, 1},
        {"three misses, then a hit by the bonus", {0, 0, 0, 10}, 1, 0},
        {"all miss", {0, 0, 0, 0}, 0, 1},
        {"11 misses with the power of level 1", {11}, 0, 1},
    };
    m_target->GetDerivedStats().m_armorClass = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_target->handed.clear();
        CSpellVisualSpiri* pSpirit = Fired(c.rolls.size() == 4 ? 12 : 1);
        ASSERT_NE(pSpirit, nullptr);
        const int32_t id = pSpirit->GetId();
        RunToStrike(*pSpirit);
        // Level 1 has power 1: a roll of 11 would need the 3 of level 12.
        const int threshold = 13 - pSpirit->power;
        crt::srand(spiritest::SeedForRolls(c.rolls, threshold));
        pSpirit->Update();
        EXPECT_EQ(Glows(), c.hits);
        EXPECT_EQ(Damages(), c.hits);
        EXPECT_EQ(Fizzles(), c.fizzles);
        for (CSpellVisualCell* pFizzle : visualtest::CellsNamed(Registry(), "SE10FIZZ")) {
            EXPECT_EQ(pFizzle->m_pos.x, kTarget.x);
            EXPECT_EQ(pFizzle->m_pos.y, kTarget.y);
            EXPECT_EQ(pFizzle->m_fireSound, CResourceName("MAGIC01"));
            pFizzle->RemoveAndDelete();
        }
        RunOut(*pSpirit);
        EXPECT_FALSE(Registered(id));
        ClearScreenObjects();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Fired while nobody holds the mode it takes it at once; while another holds
// it, it waits under mask 90 and starts when the mode frees. Started, it pans
// the view slowly to the target (the follow left alone), shows, and rides on
// the target; at its end the mode is free.
TEST_F(SpiriTest, ItTakesOrWaitsForTheModeAndRidesOnItsTarget)
{
    CSpellVisualSpiri* pFirst = Fired(3);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(Mode().m_ownerId, pFirst->GetId());
    Mode().SetMode(m_pArea, 0, 0, pFirst->GetId());

    Mode().SetMode(m_pArea, 1, 0, spiritest::kOtherOwner);
    CSpellVisualSpiri* pSpirit = Fired(3);
    ASSERT_NE(pSpirit, nullptr);
    EXPECT_EQ(Mode().m_ownerId, spiritest::kOtherOwner);
    for (int pass = 0; pass < 3; ++pass) {
        pSpirit->Update();
        EXPECT_EQ(pSpirit->started, 0);
        EXPECT_EQ(pSpirit->m_updateMask, 90u);
        EXPECT_EQ(pSpirit->m_visible, 0);
        EXPECT_EQ(pSpirit->m_pMainCell->GetFrame(), 0);
    }
    Mode().SetMode(m_pArea, 0, 0, spiritest::kOtherOwner);
    pSpirit->Update();   // asks and is granted
    EXPECT_EQ(Mode().m_ownerId, pSpirit->GetId());
    pSpirit->Update();
    EXPECT_EQ(pSpirit->started, 1);
    EXPECT_EQ(pSpirit->m_updateMask, 2u);
    EXPECT_EQ(pSpirit->m_visible, 1);
    EXPECT_EQ(pSpirit->m_sound.GetResRef(), CResourceName("SPIRI02"));
    EXPECT_EQ(m_pArea->viewport.autoScrollTarget.x, kTarget.x - 640);
    EXPECT_EQ(m_pArea->viewport.autoScrollTarget.y, kTarget.y - 409);
    EXPECT_EQ(World().m_followId, spiritest::kFollowed);

    m_target->m_pos = {kTarget.x + 40, kTarget.y + 30};
    m_target->m_height = 12;
    pSpirit->Update();
    EXPECT_EQ(pSpirit->m_pos.x, kTarget.x + 40);
    EXPECT_EQ(pSpirit->m_pos.y, kTarget.y + 30);
    EXPECT_EQ(pSpirit->m_height, 12);
    EXPECT_EQ(pSpirit->m_pMainCell->GetFrame(), 1);
    m_target->m_pos = kTarget;
    m_target->m_height = 0;

    const int32_t id = pSpirit->GetId();
    RunOut(*pSpirit);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(Mode().m_ownerId, -1);
    EXPECT_EQ(Mode().m_modeValue, 0);
    // The shake keeps the view while it lasts; the spirit itself never took
    // the follow.
    for (CGameScreenShake* pShake : Found<CGameScreenShake>())
        pShake->RemoveFromArea();
    EXPECT_EQ(World().m_followId, spiritest::kFollowed);
    EXPECT_EQ(SharesHeld(), 0);
}

// The protagonist's death countdown, or a change of the cut-scene flag, ends
// it on its next update: it gives back the mode it holds and nothing else,
// and strikes nothing.
TEST_F(SpiriTest, AnAbortOnlyGivesTheModeBack)
{
    struct Case {
        const char* name;
        bool countdown;
    };
    m_target->GetDerivedStats().m_armorClass = 100;
    for (const Case& c : {Case{"death countdown", true}, Case{"cut scene starts", false}}) {
        SCOPED_TRACE(c.name);
        CSpellVisualSpiri* pSpirit = Fired(12);
        ASSERT_NE(pSpirit, nullptr);
        const int32_t id = pSpirit->GetId();
        pSpirit->Update();
        pSpirit->Update();
        ASSERT_EQ(pSpirit->m_pMainCell->GetFrame(), 1);
        ASSERT_EQ(Mode().m_ownerId, id);
        if (c.countdown)
            m_game->m_countdownWords[0] = 5;
        else
            m_game->cutSceneMode = 1;
        pSpirit->Update();
        EXPECT_FALSE(Registered(id));
        if (c.countdown)
            EXPECT_EQ(Mode().m_ownerId, -1);
        EXPECT_EQ(World().m_followId, spiritest::kFollowed);
        EXPECT_EQ(Glows(), 0);
        EXPECT_EQ(Fizzles(), 0);
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        Mode().Reset();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A target that is gone by the strike is no longer followed: the strikes
// find nothing and the fizzle shows where the spirit last stood.
TEST_F(SpiriTest, ATargetGoneByTheStrikeLeavesTheFizzle)
{
    m_target->GetDerivedStats().m_armorClass = 100;
    CSpellVisualSpiri* pSpirit = Fired(12);
    ASSERT_NE(pSpirit, nullptr);
    const int32_t id = pSpirit->GetId();
    RunToStrike(*pSpirit);
    m_target->RemoveFromArea();   // and deleted
    m_target = nullptr;
    pSpirit->Update();
    EXPECT_EQ(pSpirit->repeatCount, 0u);
    EXPECT_EQ(Fizzles(), 1);
    for (CSpellVisualCell* pFizzle : visualtest::CellsNamed(Registry(), "SE10FIZZ")) {
        EXPECT_EQ(pFizzle->m_pos.x, kTarget.x);
        EXPECT_EQ(pFizzle->m_pos.y, kTarget.y);
    }
    EXPECT_TRUE(Found<CProjectileInstant>().empty());
    RunOut(*pSpirit);
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(Mode().m_ownerId, -1);
    EXPECT_EQ(SharesHeld(), 0);
}
