// The blinding burst and the single-target strike: their factory rows, the
// wait for the spell-visual mode, the burst's choice of the weakest and the
// length of their blindness, the strike's delivery or fizzle decided at
// firing, the view given back to the caster, and the ends cut short.
#include "kelvor/visual/VisualHarness.h"

#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/SpellVisualSequences.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace powerwordstest {

// Drives two spell visuals one Update at a time and checks their state after chosen frames. The
// fixture makes each visual through the projectile factory, fires it into the test area and steps
// it with RunToFrame to the pass just before the one of interest, so that a single further Update
// shows what that frame does. Both visuals share the global spell-visual mode: a visual must be
// granted it before it starts and must free it when it ends. Random lengths are checked by seeding
// the generator just before the deciding update and again before repeating the draw. Tests that
// loop over cases reset the shared state and take their creatures out of the area, since a
// leftover would change the next case.
const POINT kPoint = {1000, 650};
constexpr uint8_t kCasterEa = 2;
constexpr uint8_t kEnemyEa = 255;
constexpr int kBurstFrames = 24;
constexpr int kStrikeFrames = 30;
constexpr int32_t kOtherOwner = 4242;

} // namespace powerwordstest

class PowerWordsTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        // The frame counts here fix the pass counts checked below: a cell of 24 frames ends on
        // frame 23, so a burst standing on frame 5 needs 23 - 5 = 18 more passes.
        return {{"S085PWBD.BAM", projectiletest::CellFile(1, powerwordstest::kBurstFrames)},
                {"S099BLAD.BAM", projectiletest::CellFile(1, powerwordstest::kStrikeFrames)},
                {"SE10FIZZ.BAM", projectiletest::CellFile(1, 4)}};
    }

    void SetUp() override
    {
        ProjectileTest::SetUp();
        // The mode is reached through a global pointer, so an owner left by another test would
        // make the visuals here wait.
        g_pSpellVisualMode->Reset();
        // 77 is a marker: -1 later shows that a visual took the view following, and 77 again that
        // it was given back.
        World().m_followId = 77;
        m_app->m_cMessageQueue.RemoveAll();
    }
    void TearDown() override
    {
        // Emptied while the base fixture is still up, so that no queued effect outlives the test
        // that caused it.
        m_app->m_cMessageQueue.RemoveAll();
        g_pSpellVisualMode->Reset();
        ProjectileTest::TearDown();
    }


    // A creature of the EA with the hit points, which never saves.
    CGameSprite& Creature(POINT at, uint8_t ea, int16_t hitPoints)
    {
        CGameSprite& creature = NewCreature(at, ea);
        visualtest::SetHitPoints(creature, hitPoints);
        creature.GetDerivedStats().m_saveVsSpell = 127;
        return creature;
    }
    CSpellVisualPwbli* Burst(CGameObject* caster)
    {
        // The number given to the factory is one above the index the projectile reports: 252 here
        // comes back as 251, and 265 for the strike as 264.
        return visualtest::MadeAs<CSpellVisualPwbli>(252, caster, 0);
    }
    // Aims at the point, with -1 as the target. Without a caster the source id is -1 too. The
    // result may be null, so callers assert on it before use.
    CSpellVisualPwbli* FiredBurst(CGameObject* caster)
    {
        CSpellVisualPwbli* pBurst = Burst(caster);
        if (pBurst != nullptr)
            EXPECT_TRUE(pBurst->Fire(m_pArea, caster != nullptr ? caster->GetId() : -1, -1, powerwordstest::kPoint.x,
                                     powerwordstest::kPoint.y, 0, 0));
        // The area gives it its place in the list at its next tick.
        m_pArea->RefreshObjectLists();
        return pBurst;
    }
    // The target's id alone aims the strike; the point passed is 0, 0, and the visual must take
    // its place from the target.
    CSpellVisualPwkil* FiredStrike(CGameSprite& caster, CGameSprite& target)
    {
        auto* pStrike = visualtest::MadeAs<CSpellVisualPwkil>(265, &caster, 0);
        if (pStrike == nullptr)
            return nullptr;
        // The glow is the payload: finding its opcode among the target's effects is how the tests
        // tell a delivery from a fizzle.
        pStrike->AddEffect(projectiletest::Glow());
        EXPECT_TRUE(pStrike->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, 0));
        return pStrike;
    }
    // Updates until the main cell shows the frame (at most `most` passes).
    template <class T>
    void RunToFrame(T& visual, int16_t frame, int most = 200)
    {
        // The frame alone is not enough to stop on, since a visual still waiting or counting down
        // its delay also has a main cell with a current frame. The limit on passes keeps a visual
        // that never starts from hanging the test.
        for (int i = 0; i < most && !(visual.started != 0 && visual.startDelay == 0 &&
                                      visual.m_pMainCell->GetFrame() >= frame);
             ++i)
            visual.Update();
        // Equality also catches a cell that skipped past the frame. A fatal assertion leaves only
        // this helper, so the calling test still goes on to its next line.
        ASSERT_EQ(visual.m_pMainCell->GetFrame(), frame);
    }
    // The view-return effects queued for the object.
    std::vector<CMessageAddEffect*> QueuedViewReturns()
    {
        // Nothing is filtered by receiver: view-return effects for any object are collected, so
        // callers must check m_targetId themselves. The list is only read, and the pointers are
        // good only while the messages stay in the queue.
        std::vector<CMessageAddEffect*> found;
        CTypedPtrList<CPtrList, CMessage*>& list = m_app->m_cMessageQueue.m_list;
        // GetNext both returns the message and moves the position on, which is why the loop has no
        // step of its own.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (auto* pAdd = dynamic_cast<CMessageAddEffect*>(list.GetNext(pos)))
                if (pAdd->m_pEffect != nullptr && pAdd->m_pEffect->opcode == CGameEffect::OPCODE_CENTER_VIEW)
                    found.push_back(pAdd);
        return found;
    }
};

// ---- The rows --------------------------------------------------------------------------------

// The burst strikes the other side of a creature caster by the 30/31 split;
// a caster that is no creature, or none, counts as allegiance 0.
TEST_F(PowerWordsTest, TheBurstRowAimsAtTheOtherSideOfACreatureCaster)
{
    CGameSprite& good = NewCreature({800, 650}, 2);
    CGameSprite& evil = NewCreature({800, 700}, 200);
    CGameObject& plain = NewPlainObject({800, 750});
    // An allegiance of 200 on a creature selects 30, as the evil case shows. Set on a plain object
    // it must be ignored, so the expected value for this one stays 31.
    plain.m_typeAI.m_allegiance = 200;
    struct Case {
        const char* name;
        CGameObject* source;
        uint8_t allegiance;
    };
    for (const Case& c : {Case{"good", &good, 31}, Case{"evil", &evil, 30}, Case{"not a creature", &plain, 31},
                          Case{"none", nullptr, 31}}) {
        SCOPED_TRACE(c.name);
        CSpellVisualPwbli* pBurst = Burst(c.source);
        ASSERT_NE(pBurst, nullptr);
        // Starting from the all-zero selector and setting one field makes the comparison also
        // prove that the row leaves the other fields at zero.
        CAIObjectType expected = CProjectile::allZeroSelector;
        expected.m_allegiance = c.allegiance;
        EXPECT_EQ(pBurst->GetIncludeSelector(), expected);
        EXPECT_EQ(pBurst->GetProjectileIndex(), 251);
        EXPECT_EQ(pBurst->m_cell, CResourceName("S085PWBD"));
        EXPECT_EQ(pBurst->startDelay, 15u);
        EXPECT_EQ(pBurst->m_visible, 0);
        EXPECT_EQ(pBurst->m_fireSound, CResourceName("PWBLI03"));
        EXPECT_EQ(pBurst->m_arrivalSound, CResourceName("PWBLI05"));
        EXPECT_EQ(pBurst->m_drawFlags, 0x40u);
        EXPECT_EQ(pBurst->playMode, 4);
        // The burst was never fired, so the test still owns it and deletes it itself.
        delete pBurst;
    }

    CProjectile* pProjectile = CProjectile::CreateProjectile(265, &good, 0, nullptr);
    auto* pStrike = dynamic_cast<CSpellVisualPwkil*>(pProjectile);
    ASSERT_NE(pStrike, nullptr);
    EXPECT_EQ(pStrike->GetProjectileIndex(), 264);
    EXPECT_EQ(pStrike->m_cell, CResourceName("S099BLAD"));
    EXPECT_EQ(pStrike->startDelay, 45u);
    EXPECT_EQ(pStrike->m_fireSound, CResourceName("PWKIL04"));
    EXPECT_EQ(pStrike->m_arrivalSound, CResourceName("PWKIL05"));
    // Unlike the burst, the strike searches for nobody: it goes to the one target named at firing,
    // so its selector stays empty.
    EXPECT_EQ(pStrike->GetIncludeSelector(), CProjectile::allZeroSelector);
    delete pStrike;
}

// ---- The blinding burst ----------------------------------------------------------------------

TEST_F(PowerWordsTest, BothWaitWithMaskNinetyWhileAnotherHoldsTheMode)
{
    CGameSprite& caster = NewCreature({800, 650}, powerwordstest::kCasterEa);
    CGameSprite& target = Creature({1000, 650}, powerwordstest::kEnemyEa, 30);
    // A third owner holds the mode before either visual asks, so both start out refused.
    Mode().SetMode(m_pArea, 1, 0, powerwordstest::kOtherOwner);
    CSpellVisualPwbli* pBurst = FiredBurst(&caster);
    CSpellVisualPwkil* pStrike = FiredStrike(caster, target);
    ASSERT_NE(pBurst, nullptr);
    ASSERT_NE(pStrike, nullptr);
    // Several passes show that a refusal is stable: asking again neither steals the mode nor
    // starts the visual.
    for (int pass = 0; pass < 3; ++pass) {
        pBurst->Update();
        pStrike->Update();
        // Both refused: the other holder keeps the mode.
        EXPECT_EQ(Mode().m_ownerId, powerwordstest::kOtherOwner);
        EXPECT_EQ(Mode().m_modeValue, 1);
        EXPECT_EQ(pBurst->m_updateMask, 90u);
        EXPECT_EQ(pStrike->m_updateMask, 90u);
        EXPECT_EQ(pBurst->started, 0);
        EXPECT_EQ(pStrike->started, 0);
    }
    // The start delay is not used up by waiting; it still has its full 15 passes to run once the
    // burst starts.
    EXPECT_EQ(pBurst->startDelay, 15u);
    // A waiting strike must not touch the view: it takes the following only when it starts.
    EXPECT_EQ(World().m_followId, 77);

    // A mode value of 0 frees the mode. The strike is then updated first on purpose, so that it
    // becomes the new holder and the burst is refused once more.
    Mode().SetMode(m_pArea, 0, 0, powerwordstest::kOtherOwner);
    pStrike->Update();   // asks and is granted
    pStrike->Update();
    EXPECT_EQ(pStrike->started, 1);
    EXPECT_EQ(pStrike->m_updateMask, 2u);
    EXPECT_EQ(World().m_followId, -1);   // the strike takes the view
    pBurst->Update();
    EXPECT_EQ(pBurst->started, 0);

    // A cut scene (the game mode word alone) lets the burst run without it.
    m_game->m_gameMode = CVtxGame::kGameModeCutScene;
    // One update is enough here, because the burst does not have to be granted the mode first. The
    // strike still holds it. This game mode word is not the cutSceneMode flag, which cuts a visual
    // short instead.
    pBurst->Update();
    EXPECT_EQ(pBurst->started, 1);
    EXPECT_EQ(pBurst->m_updateMask, 2u);
    m_game->m_gameMode = CVtxGame::kGameModeNormal;
}

// The weakest are taken first while their hit points fit in the pool, cut
// to 100; the pool left decides nothing after the length is drawn.
TEST_F(PowerWordsTest, TheBurstBlindsTheWeakestWhileThePoolLasts)
{
    // Worked through for the first row: 60 + 40 + 50 = 150 is cut to a pool of 100. The 40 is
    // taken and leaves 60, the 50 leaves 10, and the 60 no longer fits. The length is rand() %
    // spread + lowest, so 16 and 25 give 16 to 40, while 160 and 241 give 160 to 400: the smaller
    // the pool, the longer the blindness.
    struct Case {
        const char* name;
        std::vector<int16_t> hitPoints;   // the candidates, in list order
        std::vector<bool> blinded;
        int lowest;
        int spread;
    };
    const Case cases[] = {
        {"40, 50 and 60", {60, 40, 50}, {false, true, true}, 16, 25},
        {"one of 20", {20}, {true}, 160, 241},
        {"pool of 45", {30, 15}, {true, true}, 80, 121},
        // Of two equal, the one found later goes first.
        {"equal hit points", {40, 40, 30}, {false, true, true}, 16, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mode().Reset();
        CGameSprite& caster = NewCreature({700, 650}, powerwordstest::kCasterEa);
        std::vector<CGameSprite*> candidates;
        // The places run (940, 620), (980, 650), (1020, 680), all close enough to the burst's
        // point to count, and each row lies lower than the last so that the list order is known.
        for (size_t i = 0; i < c.hitPoints.size(); ++i)
            // Found in the order of the rows they stand on.
            candidates.push_back(&Creature({static_cast<LONG>(940 + 40 * i), static_cast<LONG>(620 + 30 * i)},
                                           powerwordstest::kEnemyEa, c.hitPoints[i]));
        CSpellVisualPwbli* pBurst = FiredBurst(&caster);
        ASSERT_NE(pBurst, nullptr);
        // Frame 15 is where the burst strikes, so it is stopped one frame earlier.
        RunToFrame(*pBurst, 14);
        // The same seed is set before the update and before the repeated draw. The two agree only
        // while the length is the first number drawn in that update; another draw put ahead of it
        // would break the check.
        crt::srand(5);
        pBurst->Update();
        ASSERT_EQ(pBurst->m_pMainCell->GetFrame(), 15);
        crt::srand(5);
        const int expected = crt::rand() % c.spread + c.lowest;
        for (size_t i = 0; i < candidates.size(); ++i) {
            SCOPED_TRACE(c.hitPoints[i]);
            const auto blind = visualtest::OfOpcode(candidates[i]->m_effects, CGameEffect::OPCODE_BLINDNESS);
            const auto tint = visualtest::OfOpcode(candidates[i]->m_effects, CGameEffect::OPCODE_COLORTINT_SOLID);
            if (!c.blinded[i]) {
                EXPECT_TRUE(blind.empty());
                EXPECT_TRUE(tint.empty());
                continue;
            }
            ASSERT_EQ(blind.size(), 1u);
            ASSERT_EQ(tint.size(), 1u);
            // One length is drawn for the whole burst, so each blinded creature carries the same
            // duration, and its tint lasts exactly as long as its blindness.
            EXPECT_EQ(blind[0]->durationSeconds, expected);
            EXPECT_EQ(tint[0]->durationSeconds, expected);
            EXPECT_EQ(blind[0]->power, 8);
            EXPECT_EQ(tint[0]->param1, 0x40404000);
            EXPECT_EQ(tint[0]->param2, 0);
            EXPECT_EQ(blind[0]->sourceId, caster.GetId());
        }
        // Plays the burst to its end, after which it must have freed the mode; pBurst is not to be
        // used from here on.
        RunOut(*pBurst);
        EXPECT_EQ(Mode().m_modeValue, 0);
        for (CGameSprite* pCreature : candidates)
            pCreature->RemoveFromArea();
        // The creatures leave the area and the lists are rebuilt before the next case, or its
        // burst would count them in its pool as well.
        caster.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
}

// Neither the strong, the nearly dead, the dead, the caster's own side nor
// anyone beyond 180 pixels is blinded or counts toward the pool: the one
// creature of 20 hit points then gets the longest blindness.
TEST_F(PowerWordsTest, TheBurstLeavesOutWhomItCannotCount)
{
    CGameSprite& caster = NewCreature({700, 650}, powerwordstest::kCasterEa);
    // The only one that should count. Each of the others breaks just one condition, so a failure
    // points to the check that let it in.
    CGameSprite& weak = Creature({1000, 700}, powerwordstest::kEnemyEa, 20);
    CGameSprite& strong = Creature({1040, 650}, powerwordstest::kEnemyEa, 100);
    CGameSprite& dying = Creature({960, 650}, powerwordstest::kEnemyEa, -10);
    CGameSprite& dead = Creature({1000, 610}, powerwordstest::kEnemyEa, 10);
    // Its 10 hit points are positive, so only the state flag can keep this one out.
    dead.GetDerivedStats().m_stateFlags |= 0x800;
    CGameSprite& friendly = Creature({1020, 620}, powerwordstest::kCasterEa, 10);
    // 900 - 650 = 250 pixels from the burst's point, past the limit of 180.
    CGameSprite& far = Creature({1000, 900}, powerwordstest::kEnemyEa, 10);
    CSpellVisualPwbli* pBurst = FiredBurst(&caster);
    ASSERT_NE(pBurst, nullptr);
    RunToFrame(*pBurst, 14);
    crt::srand(9);
    pBurst->Update();
    crt::srand(9);
    // This range of 160 to 400 belongs to a pool of 20. Had the 100 hit points of the strong one
    // been added, the pool would have been cut to 100 and the length drawn from 16 to 40.
    const int expected = crt::rand() % 241 + 160;
    const auto blind = visualtest::OfOpcode(weak.m_effects, CGameEffect::OPCODE_BLINDNESS);
    ASSERT_EQ(blind.size(), 1u);
    EXPECT_EQ(blind[0]->durationSeconds, expected);
    for (CGameSprite* pCreature : {&strong, &dying, &dead, &friendly, &far}) {
        EXPECT_TRUE(visualtest::OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_BLINDNESS).empty());
        EXPECT_TRUE(visualtest::OfOpcode(pCreature->m_effects, CGameEffect::OPCODE_COLORTINT_SOLID).empty());
    }
    // The search for candidates must have handed back each registry share it took.
    EXPECT_EQ(SharesHeld(), 0);
}

// Runs the burst to its natural end, or cuts it short with the countdown or the cut-scene flag,
// and compares the number of passes it still needed. The last case cuts it short while it is only
// waiting, when the mode belongs to someone else and must be left alone.
TEST_F(PowerWordsTest, TheBurstLeavesTheModeAtItsLastFrameOrWhenCutShort)
{
    struct Case {
        const char* name;
        bool countdown;
        bool cutScene;
        bool otherHoldsMode;
    };
    for (const Case& c : {Case{"played", false, false, false}, Case{"countdown", true, false, false},
                          Case{"cut scene", false, true, false}, Case{"waiting", true, false, true}}) {
        SCOPED_TRACE(c.name);
        Mode().Reset();
        if (c.otherHoldsMode)
            Mode().SetMode(m_pArea, 1, 0, powerwordstest::kOtherOwner);
        CSpellVisualPwbli* pBurst = FiredBurst(nullptr);
        ASSERT_NE(pBurst, nullptr);
        // Kept because the visual is deleted while RunOut steps it; afterwards only the id can be
        // used to ask about it.
        const int32_t id = pBurst->GetId();
        if (!c.otherHoldsMode) {
            RunToFrame(*pBurst, 5);
            // The mode records the visual's own object id as its owner, not the caster's, so a
            // burst without a caster can hold it too.
            ASSERT_EQ(Mode().m_ownerId, id);
        } else {
            pBurst->Update();
        }
        m_game->m_countdownWords[0] = c.countdown ? 20 : 0;
        m_game->cutSceneMode = c.cutScene ? 1 : 0;
        const int passes = RunOut(*pBurst);
        // Both are cleared before the checks, so that a failed check cannot leave them set for the
        // next case.
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        EXPECT_FALSE(Registered(id));
        if (c.countdown || c.cutScene)
            EXPECT_EQ(passes, 1);
        else
            EXPECT_EQ(passes, powerwordstest::kBurstFrames - 1 - 5);
        if (c.otherHoldsMode) {
            // Ending must free the mode only for its holder. Freeing it regardless would let
            // another visual start on top of the one still playing.
            EXPECT_EQ(Mode().m_ownerId, powerwordstest::kOtherOwner);
            EXPECT_EQ(Mode().m_modeValue, 1);
        } else {
            EXPECT_EQ(Mode().m_modeValue, 0);
        }
    }
}

// ---- The single-target strike ----------------------------------------------------------------

// The hit points at firing decide: 120 delivers at frame 20, 121 fizzles
// there even after losing hit points; either way the caster gets the view
// back once the cell has played.
TEST_F(PowerWordsTest, TheStrikeDeliversOrFizzlesByTheHitPointsAtFiring)
{
    // The second row loses hit points after firing and still fizzles; the third rises from 10 to
    // 200 and is still struck. Together they show that the target is not measured again on
    // delivery.
    struct Case {
        int16_t atFire;
        int16_t afterFire;
        bool delivered;
    };
    for (const Case c : {Case{120, 120, true}, Case{121, 50, false}, Case{10, 200, true}}) {
        SCOPED_TRACE(c.atFire);
        Mode().Reset();
        // The check for exactly one view return further down counts the whole queue, so messages
        // from the case before must be gone.
        m_app->m_cMessageQueue.RemoveAll();
        World().m_followId = 77;
        CGameSprite& caster = NewCreature({800, 650}, powerwordstest::kCasterEa);
        CGameSprite& target = Creature(powerwordstest::kPoint, powerwordstest::kEnemyEa, c.atFire);
        CSpellVisualPwkil* pStrike = FiredStrike(caster, target);
        ASSERT_NE(pStrike, nullptr);
        const int32_t id = pStrike->GetId();
        EXPECT_EQ(pStrike->m_pos.x, powerwordstest::kPoint.x);
        EXPECT_EQ(pStrike->m_pos.y, powerwordstest::kPoint.y);
        // Asked before the hit points are changed, since this is the moment whose answer counts.
        EXPECT_EQ(pStrike->TargetTooStrong(), !c.delivered);
        visualtest::SetHitPoints(target, c.afterFire);
        // The check below is on the difference, so fizzles left by an earlier case do not matter.
        const int fizzlesBefore = Fizzles();

        RunToFrame(*pStrike, 19);
        EXPECT_EQ(pStrike->m_visible, 1);
        // Nothing may arrive on frame 19; the next update brings frame 20, where the strike
        // delivers or fizzles.
        EXPECT_TRUE(visualtest::OfOpcode(target.m_effects, CGameEffect::OPCODE_COLORGLOW_SOLID).empty());
        pStrike->Update();
        ASSERT_EQ(pStrike->m_pMainCell->GetFrame(), 20);
        EXPECT_EQ(visualtest::OfOpcode(target.m_effects, CGameEffect::OPCODE_COLORGLOW_SOLID).size(),
                  c.delivered ? 1u : 0u);
        EXPECT_EQ(Fizzles(), fizzlesBefore + (c.delivered ? 0 : 1));
        // The view is not given back on delivery but only when the cell has ended.
        EXPECT_TRUE(QueuedViewReturns().empty());

        // The last of 30 frames is 29, so 29 - 20 = 9 passes remain.
        EXPECT_EQ(RunOut(*pStrike), powerwordstest::kStrikeFrames - 1 - 20);
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(Mode().m_modeValue, 0);
        const std::vector<CMessageAddEffect*> returns = QueuedViewReturns();
        ASSERT_EQ(returns.size(), 1u);
        const CGameEffect& effect = *returns[0]->m_pEffect;
        // The helper does not look at the receiver, so it is checked here: source, target and
        // message all name the caster.
        EXPECT_EQ(returns[0]->m_targetId, caster.GetId());
        EXPECT_EQ(effect.sourceId, caster.GetId());
        EXPECT_EQ(effect.targetId, caster.GetId());
        EXPECT_EQ(effect.param1, 8);
        EXPECT_EQ(effect.param2, 1);
        EXPECT_EQ(effect.timing, 4);
        EXPECT_EQ(effect.durationSeconds, 45);
        caster.RemoveFromArea();
        target.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
}

// Follows the strike from firing to its first visible frame, counting each update, since the mode,
// the view and the start delay change on different passes.
TEST_F(PowerWordsTest, TheStrikeTakesTheViewToItsTarget)
{
    CGameSprite& caster = NewCreature({800, 650}, powerwordstest::kCasterEa);
    CGameSprite& target = Creature(powerwordstest::kPoint, powerwordstest::kEnemyEa, 30);
    CSpellVisualPwkil* pStrike = FiredStrike(caster, target);
    ASSERT_NE(pStrike, nullptr);
    EXPECT_EQ(pStrike->m_destination.x, powerwordstest::kPoint.x);
    EXPECT_EQ(pStrike->m_destination.y, powerwordstest::kPoint.y);
    // Two updates are needed: the first asks for the mode, the second starts the strike and takes
    // the view.
    pStrike->Update();
    pStrike->Update();
    EXPECT_EQ(pStrike->started, 1);
    EXPECT_EQ(World().m_followId, -1);
    // Hidden for 45 passes, then shown with its fire sound.
    for (int i = 0; i < 44; ++i)
        pStrike->Update();
    // The update that starts the strike uses up none of the delay. After 44 more it is still
    // hidden, and the 45th shows it on frame 0, which makes 47 updates since firing.
    EXPECT_EQ(pStrike->m_visible, 0);
    pStrike->Update();
    EXPECT_EQ(pStrike->m_visible, 1);
    EXPECT_EQ(pStrike->m_pMainCell->GetFrame(), 0);
}

TEST_F(PowerWordsTest, AStrikeWhoseTargetIsGoneIsDeletedAtFiring)
{
    CGameSprite& caster = NewCreature({800, 650}, powerwordstest::kCasterEa);
    CProjectile* pStrike = CProjectile::CreateProjectile(265, &caster, 0, nullptr);
    ASSERT_NE(pStrike, nullptr);
    const int32_t nextCheck = Registry().m_checkCounter;
    // No object has this id. Fire returns false and has already deleted the strike, so the pointer
    // must not be used or deleted afterwards.
    EXPECT_FALSE(pStrike->Fire(m_pArea, caster.GetId(), 999999, 0, 0, 0, 0));
    // The counter was read before the call to show that a refused strike leaves the registry as it
    // was.
    EXPECT_EQ(Registry().m_checkCounter, nextCheck);
    EXPECT_EQ(SharesHeld(), 0);
}

// Cut short, the strike gives back the view following it took and the mode
// it holds; nothing is delivered and the caster gets no view-return effect.
TEST_F(PowerWordsTest, ACutShortStrikeGivesBackTheViewFollowingAndTheMode)
{
    // The counts pick three stages. After 1 update the strike has not started, and after 10 it is
    // inside its delay of 45. Frame 0 shows at update 47, so after 60 it is on frame 13, short of
    // the delivery at frame 20.
    struct Case {
        const char* name;
        int updatesBefore;   // 1: still waiting for the mode
        bool countdown;
    };
    for (const Case& c : {Case{"waiting", 1, true}, Case{"hidden", 10, true}, Case{"playing", 60, false}}) {
        SCOPED_TRACE(c.name);
        Mode().Reset();
        m_app->m_cMessageQueue.RemoveAll();
        World().m_followId = 77;
        CGameSprite& caster = NewCreature({800, 650}, powerwordstest::kCasterEa);
        CGameSprite& target = Creature(powerwordstest::kPoint, powerwordstest::kEnemyEa, 30);
        CSpellVisualPwkil* pStrike = FiredStrike(caster, target);
        ASSERT_NE(pStrike, nullptr);
        const int32_t id = pStrike->GetId();
        for (int i = 0; i < c.updatesBefore; ++i)
            pStrike->Update();
        EXPECT_EQ(pStrike->started, c.updatesBefore > 1 ? 1 : 0);
        // Someone else took the view following meanwhile: the strike gives
        // back only what it took.
        if (c.updatesBefore == 1)
            World().m_followId = 55;
        // Either signal must end the strike, so the cases use both between them.
        if (c.countdown)
            m_game->m_countdownWords[0] = 20;
        else
            m_game->cutSceneMode = 1;
        // A single update has to do the whole clean-up, as the strike is deleted in it.
        pStrike->Update();
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        EXPECT_FALSE(Registered(id));
        EXPECT_EQ(Mode().m_modeValue, 0);
        // A strike that never started has saved nothing to restore, so the 55 set meanwhile must
        // survive. One that had started puts back the 77 it found.
        EXPECT_EQ(World().m_followId, c.updatesBefore == 1 ? 55 : 77);
        EXPECT_TRUE(visualtest::OfOpcode(target.m_effects, CGameEffect::OPCODE_COLORGLOW_SOLID).empty());
        // The following is restored directly on this path; the queued effect belongs to a strike
        // that played to its end.
        EXPECT_TRUE(QueuedViewReturns().empty());
        caster.RemoveFromArea();
        target.RemoveFromArea();
        m_pArea->RefreshObjectLists();
    }
}
