// The abyss: the wait for the spell-visual mode and the runs without it, the
// start that loses its target, the abort that gives back everything taken,
// the saving throw and the character animation, the blows, the creatures
// hidden and shown again, and the copy's motion trail.
#include "kelvor/visual/VisualHarness.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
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
#include <string>
#include <utility>
#include <vector>

namespace abysstest {

const POINT kTarget = {1000, 600};
const POINT kOnlooker = {1100, 640};
constexpr int32_t kFollowed = 77;

// An animation that records the levels it is drawn at; its frame is 10 x 40
// with the centre at its foot.
class RecordingAnimation : public CGameAnimationType {
public:
    explicit RecordingAnimation(std::vector<int>& levels, std::vector<LONG>& bottoms)
        : m_levels(levels), m_bottoms(bottoms)
    {
        m_animationId = 0x6000;
    }
    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t) override
    {
        rFrame = {0, 0, 10, 40};
        ptCentre = {5, 40};
    }
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t, int32_t nWidth,
                            int32_t nHeight) override
    {
        rFrame = {ptPosition.x - ptCentre.x, ptPosition.y - ptCentre.y, ptPosition.x - ptCentre.x + nWidth,
                  ptPosition.y - ptCentre.y + nHeight};
    }
    void Render(CVantorix*, CDisplayMode*, int32_t, const RECT& rFrame, const POINT&, const POINT&, DWORD, COLORREF,
                const RECT&, uint8_t, BOOL, int32_t, uint8_t nTranslucent) override
    {
        m_levels.push_back(nTranslucent);
        m_bottoms.push_back(rFrame.bottom);
    }

private:
    std::vector<int>& m_levels;
    std::vector<LONG>& m_bottoms;
};

} // namespace abysstest

class AbyssTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using projectiletest::CellFile;
        // The crevice plays in three phases: start, loop and end.
        return {{"S077CRVS.BAM", CellFile(3, 2)},
                {"S077BARM.BAM", CellFile(1, 2)},
                {"S077SCRT.BAM", CellFile(1, 2)},
                {"S077SPT2.BAM", CellFile(1, 2)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_game->m_gameInProgress = 1;
        ASSERT_NE(g_pSpellVisualMode, nullptr);
        ASSERT_NE(m_app->m_pScreenWorld, nullptr);
        m_app->m_pScreenWorld->m_followId = abysstest::kFollowed;
    }
    void TearDown() override
    {
        m_game->cutSceneMode = 0;
        m_game->m_gameMode = 0;
        m_game->m_countdownWords[0] = 0;
        if (g_pSpellVisualMode->m_ownerId >= 0)
            g_pSpellVisualMode->SetMode(m_pArea, 0, 0, g_pSpellVisualMode->m_ownerId);
        m_game->m_gameInProgress = 0;
        ProjectileTest::TearDown();
    }

    CGameSprite& Target(int16_t saveValue = 20)
    {
        CGameSprite& target = NewCreature(abysstest::kTarget, 200);
        SetSaves(target, saveValue);
        return target;
    }
    // 20: the saving throw cannot be made; 0: it always is. Set in the base
    // record, from which every tick computes the statistics again.
    static void SetSaves(CGameSprite& creature, int16_t value)
    {
        BYTE* pSaves = creature.m_baseStats + (CGameSprite::OFS_SAVE_VS_DEATH - CGameSprite::BASE_STATS_OFFSET);
        for (int i = 0; i < 5; ++i)
            pSaves[i] = static_cast<BYTE>(value);
        CComputedStats& stats = creature.GetDerivedStats();
        stats.m_saveVsDeath = stats.m_saveVsWands = stats.m_saveVsPoly = stats.m_saveVsBreath =
            stats.m_saveVsSpell = static_cast<int8_t>(value);
    }
    static void SetHitPoints(CGameSprite& creature, int16_t points) { visualtest::SetHitPoints(creature, points); }

    // The abyss from the factory, fired at the target; it is the area's.
    CSpellVisualAbyss* Fire(int32_t targetId)
    {
        auto* pAbyss = dynamic_cast<CSpellVisualAbyss*>(CProjectile::CreateProjectile(234, nullptr, 0, nullptr));
        EXPECT_NE(pAbyss, nullptr);
        if (pAbyss == nullptr)
            return nullptr;
        EXPECT_EQ(pAbyss->GetProjectileIndex(), 233);
        EXPECT_TRUE(pAbyss->Fire(m_pArea, -1, targetId, abysstest::kTarget.x, abysstest::kTarget.y, 45, 0));
        m_pArea->RefreshObjectLists();
        return pAbyss;
    }
    // Game ticks until the scene reaches the state (at most `most`): the
    // area updates the scene, its crevice and its tint.
    void RunTo(CSpellVisualAbyss& abyss, uint8_t state, int most = 2000)
    {
        for (int i = 0; i < most && abyss.state != state; ++i)
            Tick();
    }
    // Passes until the visual has gone (at most `most`); whether it went.
    bool RunOut(int32_t id, int most = 400)
    {
        for (int i = 0; i < most; ++i) {
            CGameObject* pObject = nullptr;
            if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                return true;
            Registry().ReleaseShareFast(id);
            static_cast<CSpellVisualAbyss*>(pObject)->Update();
        }
        return !Registered(id);
    }
    // How many of the creatures are hidden.
    size_t Inactive(const std::vector<int32_t>& ids)
    {
        size_t count = 0;
        for (int32_t nId : ids) {
            CGameObject* pObject = nullptr;
            if (Registry().GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
                continue;
            count += static_cast<CGameSprite*>(pObject)->m_renderActive ? 0 : 1;
            Registry().ReleaseShareFast(nId);
        }
        return count;
    }
    int Shakes()
    {
        int count = 0;
        for (CPtrList* pList : {&m_pArea->objectsFront, &m_pArea->objectsSorted, &m_pArea->objectsBack})
            for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
                const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (Registry().GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                count += dynamic_cast<CGameScreenShake*>(pObject) != nullptr ? 1 : 0;
                Registry().ReleaseShareFast(nId);
            }
        return count;
    }
    bool HoldsMode(int32_t id) { return g_pSpellVisualMode->m_modeValue != 0 && g_pSpellVisualMode->m_ownerId == id; }
};

// While another object holds the mode the abyss only asks again, at the
// rare passes of mask 90; once it holds the mode it starts with mask 2,
// hides its target and takes the view following.
TEST_F(AbyssTest, WaitsForTheModeThenTakesTheScene)
{
    CGameSprite& target = Target();
    g_pSpellVisualMode->SetMode(m_pArea, 1, 0, 4242);
    ASSERT_TRUE(HoldsMode(4242));
    CSpellVisualAbyss* pAbyss = Fire(target.GetId());
    ASSERT_NE(pAbyss, nullptr);

    for (int i = 0; i < 3; ++i) {
        pAbyss->Update();
        EXPECT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_WAITING);
        EXPECT_EQ(pAbyss->m_updateMask, 90);
        // Refused: the other holder keeps the mode.
        EXPECT_TRUE(HoldsMode(4242));
    }
    EXPECT_TRUE(HoldsMode(4242));
    EXPECT_TRUE(target.m_renderActive);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, abysstest::kFollowed);

    g_pSpellVisualMode->SetMode(m_pArea, 0, 0, 4242);
    pAbyss->Update();   // asks and is granted
    EXPECT_TRUE(HoldsMode(pAbyss->GetId()));
    EXPECT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_WAITING);
    pAbyss->Update();
    EXPECT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_DARKENING);
    EXPECT_EQ(pAbyss->m_updateMask, 2);
    EXPECT_FALSE(target.m_renderActive);
    EXPECT_EQ(pAbyss->GetPos().y, abysstest::kTarget.y + target.m_height);
    EXPECT_NE(pAbyss->copyAnimation.m_animationType, nullptr);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, -1);
}

// In a cut scene, or with the cut-scene mode word, the scene starts at its
// first pass and never takes the mode; at its end it gives back the view
// following and the overlay flag.
TEST_F(AbyssTest, RunsWithoutTheModeInCutScenes)
{
    struct Case {
        const char* name;
        int32_t cutScene;
        int32_t gameMode;
    };
    for (const Case& c : {Case{"cut-scene flag", 1, 0}, Case{"mode word", 0, CVtxGame::kGameModeCutScene}}) {
        SCOPED_TRACE(c.name);
        m_app->m_pScreenWorld->m_followId = abysstest::kFollowed;
        CGameSprite& target = Target();
        m_game->cutSceneMode = c.cutScene;
        m_game->m_gameMode = c.gameMode;
        CSpellVisualAbyss* pAbyss = Fire(target.GetId());
        ASSERT_NE(pAbyss, nullptr);
        const int32_t id = pAbyss->GetId();
        pAbyss->Update();
        EXPECT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_DARKENING);
        EXPECT_EQ(pAbyss->m_updateMask, 2);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
        pAbyss->Update();   // the tint
        EXPECT_EQ(pAbyss->tintStarted, 1);
        EXPECT_EQ(m_pArea->sequenceFlag, 1);

        pAbyss->m_targetId = 987654;   // lost: straight to the end
        EXPECT_TRUE(RunOut(id));
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_EQ(m_app->m_pScreenWorld->m_followId, abysstest::kFollowed);
        m_game->cutSceneMode = 0;
        m_game->m_gameMode = 0;
        // Let the tint finish so that the next case can start its own.
        for (int i = 0; i < 200 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
    }
}

// A target that cannot be taken when the mode comes: the abyss leaves the
// mode before it goes, so that the area does not stay frozen.
TEST_F(AbyssTest, LostTargetAtTheStartLeavesTheMode)
{
    CSpellVisualAbyss* pAbyss = Fire(987654);
    ASSERT_NE(pAbyss, nullptr);
    const int32_t id = pAbyss->GetId();
    pAbyss->Update();
    ASSERT_TRUE(HoldsMode(id));
    pAbyss->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, abysstest::kFollowed);
    EXPECT_EQ(SharesHeld(), 0);
}

// The death countdown, or a change of the cut-scene flag, mid-scene: the
// target and every hidden creature are active again, and the end gives back
// the view following, the overlay flag and the mode.
TEST_F(AbyssTest, AbortRestoresEverything)
{
    for (const char* abort : {"death countdown", "cut-scene change"}) {
        SCOPED_TRACE(abort);
        m_app->m_pScreenWorld->m_followId = abysstest::kFollowed;
        CGameSprite& target = Target();
        CGameSprite& onlooker = NewCreature(abysstest::kOnlooker, 2);
        CSpellVisualAbyss* pAbyss = Fire(target.GetId());
        ASSERT_NE(pAbyss, nullptr);
        const int32_t id = pAbyss->GetId();
        RunTo(*pAbyss, CSpellVisualAbyss::STATE_OPENING);
        ASSERT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_OPENING);
        EXPECT_TRUE(HoldsMode(id));
        const std::vector<int32_t> hidden = pAbyss->hiddenCreatures;
        EXPECT_NE(std::find(hidden.begin(), hidden.end(), onlooker.GetId()), hidden.end());
        EXPECT_EQ(std::find(hidden.begin(), hidden.end(), target.GetId()), hidden.end());
        EXPECT_EQ(Inactive(hidden), hidden.size());
        EXPECT_FALSE(target.m_renderActive);
        EXPECT_EQ(m_pArea->sequenceFlag, 1);
        EXPECT_EQ(m_app->m_pScreenWorld->m_followId, -1);

        if (std::string(abort) == "death countdown")
            m_game->m_countdownWords[0] = 10;
        else
            m_game->cutSceneMode = 1;
        pAbyss->Update();
        if (Registered(id))
            EXPECT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_FINISH);
        EXPECT_TRUE(target.m_renderActive);
        EXPECT_EQ(Inactive(hidden), 0u);
        EXPECT_TRUE(RunOut(id));
        EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
        EXPECT_EQ(g_pSpellVisualMode->m_ownerId, -1);
        EXPECT_EQ(m_pArea->sequenceFlag, 0);
        EXPECT_EQ(m_app->m_pScreenWorld->m_followId, abysstest::kFollowed);
        EXPECT_EQ(SharesHeld(), 0);
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        for (int i = 0; i < 200 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
    }
}

// Every creature hidden at the darkening comes back when the target is
// lost; the target's own flag is left as the scene found it then.
TEST_F(AbyssTest, HiddenCreaturesComeBackWhenTheTargetIsLost)
{
    CGameSprite& target = Target();
    CGameSprite& first = NewCreature(abysstest::kOnlooker, 2);
    CGameSprite& second = NewCreature({abysstest::kTarget.x - 120, abysstest::kTarget.y + 30}, 200);
    CSpellVisualAbyss* pAbyss = Fire(target.GetId());
    ASSERT_NE(pAbyss, nullptr);
    const int32_t id = pAbyss->GetId();
    RunTo(*pAbyss, CSpellVisualAbyss::STATE_OPENING);
    const std::vector<int32_t> hidden = pAbyss->hiddenCreatures;
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), first.GetId()), hidden.end());
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), second.GetId()), hidden.end());
    EXPECT_EQ(Inactive(hidden), hidden.size());

    pAbyss->m_targetId = 987654;
    pAbyss->Update();
    EXPECT_EQ(Inactive(hidden), 0u);
    EXPECT_TRUE(first.m_renderActive);
    EXPECT_TRUE(second.m_renderActive);
    EXPECT_TRUE(RunOut(id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
}

// The saving throw: a target that cannot make it sinks for good unless it
// has the character-animation flag; one that makes it is thrown.
TEST_F(AbyssTest, CharacterAnimationIsAlwaysThrown)
{
    struct Case {
        const char* name;
        int16_t saves;
        BOOL character;
        uint8_t next;
    };
    const Case cases[] = {
        {"fails", 20, FALSE, CSpellVisualAbyss::STATE_SWALLOWED},
        {"fails, character", 20, TRUE, CSpellVisualAbyss::STATE_HURLED},
        {"saves", 0, FALSE, CSpellVisualAbyss::STATE_HURLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed : {1u, 7u, 99u}) {
            CGameSprite& target = Target(c.saves);
            target.m_isCharacter = c.character;
            CSpellVisualAbyss* pAbyss = Fire(target.GetId());
            ASSERT_NE(pAbyss, nullptr);
            RunTo(*pAbyss, CSpellVisualAbyss::STATE_SINKING);
            ASSERT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_SINKING);
            crt::srand(seed);
            RunTo(*pAbyss, c.next, 200);
            EXPECT_EQ(pAbyss->state, c.next);
            EXPECT_EQ(pAbyss->savedThrow, c.saves == 0 ? 1 : 0);
            if (c.next == CSpellVisualAbyss::STATE_HURLED) {
                EXPECT_GE(pAbyss->hitPool, 5);
                EXPECT_LE(pAbyss->hitPool, 50);
            } else {
                EXPECT_EQ(pAbyss->m_updateMask, 0);
                EXPECT_EQ(pAbyss->copyActive, 0);
            }
            // Give the scene back before the next case.
            const int32_t id = pAbyss->GetId();
            pAbyss->m_targetId = 987654;
            EXPECT_TRUE(RunOut(id));
            for (int i = 0; i < 200 && g_pSpellVisualMode->activeTint != nullptr; ++i)
                Tick();
            EXPECT_EQ(SharesHeld(), 0);
        }
    }
}

// The blows: none above 5, adding up to the pool drawn; a target that dies
// from a blow ends them at the next pass with the pool not spent.
TEST_F(AbyssTest, BlowsSpendThePoolUnlessTheTargetDies)
{
    struct Case {
        const char* name;
        int16_t hitPoints;
        int32_t pool;
        bool dies;
    };
    for (const Case& c : {Case{"survives", 500, 50, false}, Case{"dies", 3, 50, true}}) {
        SCOPED_TRACE(c.name);
        CGameSprite& target = Target(0);
        SetHitPoints(target, c.hitPoints);
        CSpellVisualAbyss* pAbyss = Fire(target.GetId());
        ASSERT_NE(pAbyss, nullptr);
        RunTo(*pAbyss, CSpellVisualAbyss::STATE_HURLED);
        ASSERT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_HURLED);
        RunTo(*pAbyss, CSpellVisualAbyss::STATE_BLOWS);
        ASSERT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_BLOWS);
        EXPECT_TRUE(target.m_renderActive);
        EXPECT_EQ(pAbyss->copyActive, 0);
        pAbyss->hitPool = c.pool;

        std::vector<int32_t> blows;
        bool deadSeen = false;
        for (int i = 0; i < 300 && pAbyss->state == CSpellVisualAbyss::STATE_BLOWS; ++i) {
            // The blows wait while the target shows its hit.
            target.m_sequence = 0;
            const bool deadBefore = (target.GetDerivedStats().m_stateFlags & 0x800) != 0;
            const int32_t before = pAbyss->hitPool;
            pAbyss->Update();
            if (pAbyss->hitPool != before) {
                EXPECT_FALSE(deadBefore);
                blows.push_back(before - pAbyss->hitPool);
            }
            if (deadBefore) {
                deadSeen = true;
                EXPECT_NE(pAbyss->state, CSpellVisualAbyss::STATE_BLOWS);
            }
        }
        int32_t sum = 0;
        for (int32_t blow : blows) {
            EXPECT_GE(blow, 1);
            EXPECT_LE(blow, 5);
            sum += blow;
        }
        EXPECT_NE(pAbyss->state, CSpellVisualAbyss::STATE_BLOWS);
        if (c.dies) {
            EXPECT_TRUE(deadSeen);
            EXPECT_LT(sum, c.pool);
        } else {
            EXPECT_EQ(sum, c.pool);
            EXPECT_LT(target.GetBaseHitPoints(), c.hitPoints);
        }
        const int32_t id = pAbyss->GetId();
        EXPECT_TRUE(RunOut(id));
        for (int i = 0; i < 200 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
        EXPECT_EQ(SharesHeld(), 0);
    }
}

// The copy's trail: ten copies from level 250 down to 70, oldest first, a
// step apart; without the trail one copy at level 0; while sinking only the
// rows above the rim, and nothing once it is below.
TEST_F(AbyssTest, CopyTrailAndRimClipping)
{
    CSpellVisualAbyss* pAbyss = Fire(987654);
    ASSERT_NE(pAbyss, nullptr);
    std::vector<int> levels;
    std::vector<LONG> bottoms;
    pAbyss->copyAnimation.m_animationType = new abysstest::RecordingAnimation(levels, bottoms);
    const RECT view = m_pArea->viewport.GetWorldViewRect();
    ASSERT_GT(view.right - view.left, 100);
    ASSERT_GT(view.bottom - view.top, 300);
    const POINT centre = {(view.left + view.right) / 2, (view.top + view.bottom) / 2};
    pAbyss->copyActive = 1;
    pAbyss->state = CSpellVisualAbyss::STATE_FALLING;
    pAbyss->m_destination = centre;

    pAbyss->trailActive = 1;
    pAbyss->trailLength = 10;
    pAbyss->lastDrawPoint = {centre.x, centre.y - 16};
    pAbyss->Render(m_pArea, nullptr, 0);
    EXPECT_EQ(levels, (std::vector<int>{250, 230, 210, 190, 170, 150, 130, 110, 90, 70}));

    levels.clear();
    pAbyss->trailLength = 1;
    pAbyss->Render(m_pArea, nullptr, 0);
    EXPECT_EQ(levels, std::vector<int>{0});

    levels.clear();
    bottoms.clear();
    pAbyss->trailActive = 0;
    pAbyss->state = CSpellVisualAbyss::STATE_SINKING;
    pAbyss->stepCounter = 12;
    pAbyss->Render(m_pArea, nullptr, 0);
    EXPECT_EQ(bottoms, std::vector<LONG>{12});
    levels.clear();
    pAbyss->stepCounter = -6;
    pAbyss->Render(m_pArea, nullptr, 0);
    EXPECT_TRUE(levels.empty());

    levels.clear();
    pAbyss->copyActive = 0;
    pAbyss->state = CSpellVisualAbyss::STATE_FALLING;
    pAbyss->Render(m_pArea, nullptr, 0);
    EXPECT_TRUE(levels.empty());

    const int32_t id = pAbyss->GetId();
    pAbyss->RemoveAndDelete();
    EXPECT_FALSE(Registered(id));
}

// The crevice stops where it arrives and shakes the screen, and stays.
TEST_F(AbyssTest, CreviceStopsAndShakesOnArrival)
{
    auto* pCrevice = new CSpellVisualCrvs;
    EXPECT_EQ(pCrevice->maxImages, 1);
    EXPECT_EQ(pCrevice->spacingShift, 2);
    EXPECT_EQ(pCrevice->levelStep, 16);
    EXPECT_EQ(pCrevice->playMode, 3);
    EXPECT_EQ(pCrevice->GetTargetId(), -1);
    ASSERT_TRUE(pCrevice->PlaceInArea(m_pArea, abysstest::kTarget, 0, CGameObject::LIST_BACK, CResourceName(), 3, 0,
                                      1));
    const int32_t id = pCrevice->GetId();
    m_pArea->RefreshObjectLists();
    pCrevice->SetSpeed(100);
    const int shakesBefore = Shakes();
    pCrevice->OnArrival();
    m_pArea->RefreshObjectLists();
    EXPECT_EQ(pCrevice->GetSpeed(), 0);
    EXPECT_TRUE(Registered(id));
    EXPECT_EQ(Shakes(), shakesBefore + 1);
    pCrevice->RemoveAndDelete();
}

// A target that fails its saving throw sinks for good: the crevice wanders
// 3 or 4 times across the view, the target dies where the crevice comes to
// rest, and the scene ends giving the mode and the view following back.
TEST_F(AbyssTest, FailedThrowSwallowsTheTarget)
{
    CGameSprite& target = Target(20);
    SetHitPoints(target, 30);
    CSpellVisualAbyss* pAbyss = Fire(target.GetId());
    ASSERT_NE(pAbyss, nullptr);
    const int32_t id = pAbyss->GetId();
    RunTo(*pAbyss, CSpellVisualAbyss::STATE_SWALLOWED);
    ASSERT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_SWALLOWED);
    const int32_t moves = pAbyss->hitPool;
    EXPECT_TRUE(moves == 3 || moves == 4);

    // Each move takes one from the pool, the last one (back under the
    // target's spot) taking it below 0.
    int32_t decrements = 0;
    int32_t pool = moves;
    POINT rest = {0, 0};
    for (int i = 0; i < 5000 && Registered(id) && pAbyss->state == CSpellVisualAbyss::STATE_SWALLOWED; ++i) {
        CSpellVisualCrvs* pCrevice = pAbyss->LiveCrevice();
        ASSERT_NE(pCrevice, nullptr);
        rest = pCrevice->GetPos();
        decrements += pAbyss->hitPool < pool ? 1 : 0;
        pool = pAbyss->hitPool;
        Tick();
    }
    EXPECT_EQ(decrements, moves + 1);
    EXPECT_NE(target.GetDerivedStats().m_stateFlags & 0x800, 0u);
    EXPECT_EQ(target.GetPos().x, rest.x);
    EXPECT_EQ(target.GetPos().y, rest.y);

    for (int i = 0; i < 2000 && Registered(id); ++i)
        Tick();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(g_pSpellVisualMode->m_modeValue, 0);
    EXPECT_EQ(m_pArea->sequenceFlag, 0);
    EXPECT_EQ(m_app->m_pScreenWorld->m_followId, abysstest::kFollowed);
}

// At its end the scene makes a caster with state flag 0x400000 (in both its
// base and its computed flags) cast "SPWI912" at the target; a caster with
// the flag in one of them only is left alone. Run in a cut scene: there the
// mode is never entered, so leaving it gives no saved actions back.
TEST_F(AbyssTest, FlaggedCasterCastsAtTheTargetAtTheEnd)
{
    struct Case {
        const char* name;
        bool base;
        bool cast;
    };
    for (const Case& c : {Case{"both flags", true, true}, Case{"computed flag only", false, false}}) {
        SCOPED_TRACE(c.name);
        CGameSprite& caster = NewCreature({abysstest::kTarget.x - 300, abysstest::kTarget.y}, 2);
        CGameSprite& target = Target();
        m_game->cutSceneMode = 1;
        auto* pAbyss = dynamic_cast<CSpellVisualAbyss*>(CProjectile::CreateProjectile(234, &caster, 0, nullptr));
        ASSERT_NE(pAbyss, nullptr);
        ASSERT_TRUE(pAbyss->Fire(m_pArea, caster.GetId(), target.GetId(), abysstest::kTarget.x,
                                 abysstest::kTarget.y, 45, 0));
        m_pArea->RefreshObjectLists();
        const int32_t id = pAbyss->GetId();
        RunTo(*pAbyss, CSpellVisualAbyss::STATE_OPENING);
        ASSERT_EQ(pAbyss->state, CSpellVisualAbyss::STATE_OPENING);

        uint8_t* pBase = caster.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET);
        pBase[2] = static_cast<uint8_t>(c.base ? pBase[2] | 0x40 : pBase[2] & ~0x40);
        caster.GetDerivedStats().m_stateFlags |= 0x400000;
        caster.m_curAction = CScriptAction();
        m_game->m_countdownWords[0] = 10;
        EXPECT_TRUE(RunOut(id));
        m_game->m_countdownWords[0] = 0;
        m_game->cutSceneMode = 0;
        if (c.cast) {
            EXPECT_EQ(caster.m_curAction.m_id, 113);
            EXPECT_EQ(std::string(caster.m_curAction.m_string1), "SPWI912");
            EXPECT_EQ(caster.m_curAction.m_point.x, target.GetPos().x);
            EXPECT_EQ(caster.m_curAction.m_point.y, target.GetPos().y);
            EXPECT_EQ(caster.m_curAction.m_selector2.m_instanceId, target.GetAIType().m_instanceId);
        } else {
            EXPECT_EQ(caster.m_curAction.m_id, 0);
        }
        EXPECT_EQ(SharesHeld(), 0);
        for (int i = 0; i < 200 && g_pSpellVisualMode->activeTint != nullptr; ++i)
            Tick();
    }
}
