// The following strike: its factory row, the fizzle at a target that is no
// enemy, the wait for the spell-visual mode, the strikes and the delivery at
// their frames, the second cell by level, the extra effects by level, and
// the early ends (target gone, cut-scene change).
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace axofvtest {

// Out of the reach of the demo area's own creatures.
const POINT kCasterAt = {900, 700};
const POINT kTargetAt = {1000, 760};
constexpr uint8_t kPartySide = 2;
constexpr uint8_t kEnemy = 255;
constexpr int kFirstCellFrames = 80;
constexpr int kSecondCellFrames = 5;

} // namespace axofvtest

class AxofvTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using axofvtest::kSecondCellFrames;
        return {{"S031AXST.BAM", projectiletest::CellFile(std::vector<int>{axofvtest::kFirstCellFrames})},
                {"S031LSRN.BAM", projectiletest::CellFile(std::vector<int>{kSecondCellFrames})},
                {"S031GRRN.BAM", projectiletest::CellFile(std::vector<int>{kSecondCellFrames + 2})},
                {"SE10FIZZ.BAM", projectiletest::CellFile(1, 3)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_caster = &NewCreature(axofvtest::kCasterAt, axofvtest::kPartySide);
        m_target = &NewCreature(axofvtest::kTargetAt, axofvtest::kEnemy);
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        m_app->m_cMessageQueue.RemoveAll();
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        ProjectileTest::TearDown();
    }

    CSpellVisualAxofv* Make(int16_t level, CGameObject* caster)
    {
        auto* pStrike = static_cast<CSpellVisualAxofv*>(CProjectile::CreateProjectile(241, caster, level, nullptr));
        EXPECT_NE(pStrike, nullptr);
        return pStrike;
    }
    // The strike of the level, carrying a glow, fired from the caster at the
    // target; null when Fire answered false.
    CSpellVisualAxofv* FireAt(CGameSprite& target, int16_t level = 8)
    {
        CSpellVisualAxofv* pStrike = Make(level, m_caster);
        pStrike->AddEffect(projectiletest::Glow());
        const bool bPlaced = pStrike->Fire(m_pArea, m_caster->GetId(), target.GetId(), target.m_pos.x,
                                           target.m_pos.y, 0, 0);
        m_pArea->RefreshObjectLists();
        return bPlaced ? pStrike : nullptr;
    }
    // Updates the strike until it has the mode and has started.
    void Start(CSpellVisualAxofv* strike)
    {
        for (int i = 0; i < 5 && strike->started == 0; ++i)
            strike->Update();
        ASSERT_EQ(strike->started, 1);
    }
    std::vector<CGameEffect*> QueuedEffectsFor(int32_t targetId)
    {
        return visualtest::QueuedMessages(m_app->m_cMessageQueue).effects[targetId];
    }

    CGameSprite* m_caster = nullptr;
    CGameSprite* m_target = nullptr;
};

TEST_F(AxofvTest, FactoryRowKeepsTheCastersSelector)
{
    CSpellVisualAxofv* pStrike = Make(9, m_caster);
    EXPECT_EQ(pStrike->GetProjectileIndex(), 240);
    EXPECT_EQ(pStrike->level, 9);
    EXPECT_EQ(pStrike->casterSelector.m_allegiance, axofvtest::kPartySide);
    EXPECT_EQ(pStrike->m_cell, CResourceName("S031AXST"));
    EXPECT_EQ(pStrike->startDelay, 15u);
    EXPECT_EQ(pStrike->followTarget, 1);
    EXPECT_EQ(pStrike->m_visible, 0);
    EXPECT_EQ(pStrike->m_fireSound, CResourceName("AXOFV03"));
    EXPECT_EQ(pStrike->m_arrivalSound, CResourceName("AXOFV06"));
    delete pStrike;

    CSpellVisualAxofv* pCasterless = Make(3, nullptr);
    EXPECT_EQ(pCasterless->casterSelector.m_allegiance, CProjectile::allZeroSelector.m_allegiance);
    delete pCasterless;
}

// A target that is no enemy of the caster gets only the fizzle at the point.
TEST_F(AxofvTest, NoEnemyGetsOnlyTheFizzle)
{
    CGameSprite& friendly = NewCreature({axofvtest::kTargetAt.x + 40, axofvtest::kTargetAt.y}, axofvtest::kPartySide);
    EXPECT_EQ(FireAt(friendly), nullptr);
    EXPECT_TRUE(All<CSpellVisualAxofv>().empty());
    std::vector<CSpellVisualCell*> fizzles;
    for (CSpellVisualCell* pCell : All<CSpellVisualCell>())
        if (pCell->m_cell == CResourceName("SE10FIZZ"))
            fizzles.push_back(pCell);
    ASSERT_EQ(fizzles.size(), 1u);
    EXPECT_EQ(fizzles[0]->m_pos.x, friendly.m_pos.x);
    EXPECT_EQ(fizzles[0]->m_pos.y, friendly.m_pos.y);
    EXPECT_TRUE(friendly.m_effects.IsEmpty());
    // The mode was free and stays so: nothing asked for it.
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
    EXPECT_EQ(SharesHeld(), 0);
}

// It waits for the mode with mask 90 while another object holds it; once
// it holds it the view moves to it and it runs with mask 2. The five strike
// frames flash and hit the target; frame 78 flashes and delivers instead.
// Then the second cell plays, and at its end the extra effect goes out, the
// mode is left and the strike is gone.
TEST_F(AxofvTest, StrikesAtItsFramesAndDeliversAtFrame78)
{
    constexpr int32_t kOtherHolder = 123456;
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherHolder);
    CSpellVisualAxofv* pStrike = FireAt(*m_target, 8);
    ASSERT_NE(pStrike, nullptr);
    const int32_t id = pStrike->GetId();
    for (int i = 0; i < 5; ++i)
        pStrike->Update();
    EXPECT_EQ(pStrike->started, 0);
    EXPECT_EQ(pStrike->m_updateMask, 90);
    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherHolder);

    Start(pStrike);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, id);
    EXPECT_EQ(pStrike->m_updateMask, 2);

    std::vector<int> flashFrames;
    std::vector<int> hitFrames;
    int deliveredAt = -1;
    size_t flashes = All<CGameScreenFlash>().size();
    for (int i = 0; i < 200 && pStrike->Phase() == 0; ++i) {
        m_target->m_hitFlagged = FALSE;
        pStrike->Update();
        if (pStrike->Phase() != 0)
            break;
        const int frame = pStrike->m_pMainCell->GetFrame();
        if (All<CGameScreenFlash>().size() != flashes) {
            flashes = All<CGameScreenFlash>().size();
            flashFrames.push_back(frame);
        }
        if (m_target->m_hitFlagged) {
            hitFrames.push_back(frame);
            EXPECT_EQ(m_target->m_sequenceCounters[0], 128);
        }
        if (deliveredAt < 0 && !m_target->m_effects.IsEmpty())
            deliveredAt = frame;
    }
    EXPECT_EQ(flashFrames, (std::vector<int>{28, 37, 43, 52, 58, 78}));
    EXPECT_EQ(hitFrames, (std::vector<int>{28, 37, 43, 52, 58}));
    EXPECT_EQ(deliveredAt, 78);
    EXPECT_EQ(pStrike->Phase(), 1);
    EXPECT_EQ(pStrike->m_pMainCell->GetResourceName(), CResourceName("S031LSRN"));
    // The second cell plays through before the end.
    for (int i = 0; i < axofvtest::kSecondCellFrames - 1; ++i) {
        pStrike->Update();
        ASSERT_TRUE(Registered(id));
    }
    EXPECT_TRUE(QueuedEffectsFor(m_target->GetId()).empty());

    for (int i = 0; i < 20 && Registered(id); ++i)
        pStrike->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(QueuedEffectsFor(m_target->GetId()).size(), 1u);
    EXPECT_EQ(SharesHeld(), 0);
}

// Level 8 draws one of the three small extra effects, 9 one of the five
// large ones; the shake is twice the level.
TEST_F(AxofvTest, ExtraEffectByLevel)
{
    struct Row {
        int16_t level;
        int draw;
        uint16_t opcode;
        int32_t param2;
        int32_t diceCount;
        int32_t saveType;
    };
    const std::vector<Row> rows = {
        {8, 0, CGameEffect::OPCODE_DAMAGE, CGameEffectDamage::KIND_MISSILE, 1, 1},
        {8, 1, CGameEffect::OPCODE_DAMAGE, CGameEffectDamage::KIND_MISSILE, 2, 1},
        {8, 2, CGameEffect::OPCODE_HOLD_CREATURE, 2, 0, 1},
        {9, 0, CGameEffect::OPCODE_DAMAGE, CGameEffectDamage::KIND_FIRE, 5, 1},
        {9, 1, CGameEffect::OPCODE_DAMAGE, CGameEffectDamage::KIND_COLD, 6, 1},
        {9, 2, CGameEffect::OPCODE_TELEPORT, 0, 0, 1},
        {9, 3, CGameEffect::OPCODE_PETRIFICATION, 0, 0, 4},
        {9, 4, CGameEffect::OPCODE_DAMAGE, CGameEffectDamage::KIND_MISSILE, 8, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "level " << row.level << ", draw " << row.draw);
        CSpellVisualAxofv* pStrike = FireAt(*m_target, row.level);
        ASSERT_NE(pStrike, nullptr);
        m_app->m_cMessageQueue.RemoveAll();
        const size_t shakesBefore = All<CGameScreenShake>().size();
        crt::srand(visualtest::SeedFor(row.level > 8 ? 5 : 3, row.draw));
        pStrike->SendExtraEffect();

        const std::vector<CGameEffect*> effects = QueuedEffectsFor(m_target->GetId());
        ASSERT_EQ(effects.size(), 1u);
        const CGameEffect& effect = *effects[0];
        EXPECT_EQ(effect.opcode, row.opcode);
        EXPECT_EQ(effect.param2, row.param2);
        EXPECT_EQ(effect.diceCount, row.diceCount);
        EXPECT_EQ(effect.diceSides, row.diceCount != 0 ? 8 : 0);
        EXPECT_EQ(effect.saveType, row.saveType);
        EXPECT_EQ(effect.power, 3);
        EXPECT_EQ(effect.resource, CResourceName("NEG"));
        EXPECT_EQ(effect.sourceId, m_caster->GetId());
        if (row.opcode == CGameEffect::OPCODE_HOLD_CREATURE) {
            EXPECT_TRUE(effect.duration == 3 || effect.duration == 6 || effect.duration == 10) << effect.duration;
        }
        if (row.opcode == CGameEffect::OPCODE_TELEPORT) {
            EXPECT_LE(std::abs(effect.targetPoint.x - axofvtest::kTargetAt.x), 300);
            EXPECT_LE(std::abs(effect.targetPoint.y - axofvtest::kTargetAt.y), 300);
        }
        const std::vector<CGameScreenShake*> shakes = All<CGameScreenShake>();
        ASSERT_EQ(shakes.size(), shakesBefore + 1);
        EXPECT_EQ(shakes.back()->magnitude, 2 * row.level);
        pStrike->RemoveAndDelete();
        m_app->m_cMessageQueue.RemoveAll();
    }
}

// A target that dies (or falls to -10) during the scene, or a change of the
// cut-scene flag, ends it at the next pass, leaving the mode and delivering
// nothing.
TEST_F(AxofvTest, EndsEarlyWhenTheTargetIsGoneOrTheCutSceneChanges)
{
    enum Cause { DEAD_FLAG, HIT_POINTS, CUT_SCENE };
    for (Cause cause : {DEAD_FLAG, HIT_POINTS, CUT_SCENE}) {
        SCOPED_TRACE(static_cast<int>(cause));
        CGameSprite& target = NewCreature({axofvtest::kTargetAt.x, axofvtest::kTargetAt.y + 30 * cause},
                                          axofvtest::kEnemy);
        CSpellVisualAxofv* pStrike = FireAt(target, 8);
        ASSERT_NE(pStrike, nullptr);
        const int32_t id = pStrike->GetId();
        Start(pStrike);
        for (int i = 0; i < 30; ++i)
            pStrike->Update();
        ASSERT_TRUE(Registered(id));
        ASSERT_EQ(g_pSpellVisualMode->m_ownerId, id);

        const int16_t savedHitPoints = target.GetBaseHitPoints();
        switch (cause) {
        case DEAD_FLAG: visualtest::Kill(target); break;
        case HIT_POINTS:
            visualtest::SetHitPoints(target, -10);
            break;
        case CUT_SCENE: m_game->cutSceneMode = 1; break;
        }
        pStrike->Update();
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_TRUE(target.m_effects.IsEmpty());
        EXPECT_TRUE(QueuedEffectsFor(target.GetId()).empty());
        m_game->cutSceneMode = 0;
        target.GetDerivedStats().m_stateFlags &= ~CComputedStats::STATE_DEAD;
        visualtest::SetHitPoints(target, savedHitPoints);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// In a cut scene, or while the game mode word is the cut-scene word, the
// strike starts at once without asking for the mode.
TEST_F(AxofvTest, StartsWithoutTheModeInACutScene)
{
    constexpr int32_t kOtherHolder = 123456;
    const int32_t savedGameMode = m_game->m_gameMode;
    for (int cutScene : {1, 0}) {
        SCOPED_TRACE(cutScene);
        // Another holds the mode from before the cut scene: a request made
        // during the cut scene would take the holder's id away.
        g_pSpellVisualMode->SetMode(m_pArea, 1, 0, kOtherHolder);
        m_game->cutSceneMode = cutScene;
        m_game->m_gameMode = cutScene != 0 ? savedGameMode : CVtxGame::kGameModeCutScene;
        CSpellVisualAxofv* pStrike = FireAt(*m_target, 8);
        ASSERT_NE(pStrike, nullptr);
        pStrike->Update();
        EXPECT_EQ(pStrike->started, 1);
        EXPECT_EQ(pStrike->m_updateMask, 2);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, kOtherHolder);
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 1);
        pStrike->RemoveAndDelete();
        m_game->cutSceneMode = 0;
        g_pSpellVisualMode->SetMode(m_pArea, 0, 0, kOtherHolder);
        m_game->m_gameMode = savedGameMode;
    }
    EXPECT_EQ(SharesHeld(), 0);
}
