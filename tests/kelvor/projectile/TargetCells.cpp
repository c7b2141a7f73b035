// The cell animations that play at one spot: the casting glow's rise, loop
// and fade, the dimension door's stages, the burst's placing, the strike's
// life, following and report to its parent, and what each draws.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "video/DkVidImage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace targetcelltest {

// A parent that counts the arrivals it is told of.
class CountingParent : public CProjectile {
public:
    void OnChildArrived() override { ++arrivals; }
    int arrivals = 0;
};

struct Shown {
    uint16_t sequence;
    int16_t frame;
    bool operator==(const Shown&) const = default;
};

} // namespace targetcelltest

class TargetCellTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        using projectiletest::CellFile;
        return {
            // Rise of 3 frames, loop of 4, fade of 10.
            {"CGTEST.BAM", CellFile({3, 4, 10})},
            {"DDTEST2.BAM", CellFile({3})},
            {"DDTEST1.BAM", CellFile({2})},
            {"BURST3.BAM", CellFile({3})},
            {"STRIKE.BAM", CellFile({4})},
            // Two 8 x 8 sequences whose centre is their bottom middle: the
            // second stands on the first.
            {"PILLAR.BAM", CellFile({1, 1}, 8, 8, projectiletest::kInkIndex, POINT{4, 8})},
            {"ONEFRAME.BAM", CellFile({1}, 8, 8, projectiletest::kInkIndex, POINT{4, 8})},
        };
    }

    // A registered object that is not in this test's area but in one of its own.
    CGameObject& ObjectElsewhere(POINT at)
    {
        m_other = new CGameArea(3);
        m_other->resourceName = "AR9999";
        m_other->game = m_game.get();
        m_other->loaded = 1;
        m_game->m_areaSlots[3] = m_other;
        auto* pObject = new CGameObject;
        EXPECT_EQ(Registry().Add(&pObject->m_id, pObject, INFINITE), CGameObjectRegistry::kDone);
        pObject->AddToArea(m_other, at, 0, CGameObject::LIST_SORTED);
        return *pObject;
    }

    CGameArea* m_other = nullptr;
};

// Rise, loop until the duration less the fade has passed, fade once; a
// duration no longer than the fade only fades; a start delay holds it still.
// The effects reach the target as it is fired.
TEST_F(TargetCellTest, CastingGlowRisesLoopsAndFadesOverItsDuration)
{
    struct Case {
        uint8_t duration;
        uint8_t startDelay;
        uint16_t firstSequence;
        int loopUpdates;    // updates before the fade is selected
        int lastUpdate;     // the update that removes it
    } cases[] = {
        {50, 0, 0, 40, 51},
        {11, 0, 0, 1, 12},
        {10, 0, 2, 0, 10},
        {3, 0, 2, 0, 10},
        {50, 3, 0, 40, 54},
    };
    CGameObject& caster = NewPlainObject({400, 300});
    CGameSprite& target = NewCreature({420, 300});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << int(c.duration) << " delay " << int(c.startDelay));
        const int nBefore = target.m_effects.GetCount();
        auto* pGlow = new CProjectileCastingGlow(CResourceName("CGTEST"), CResourceName(), CResourceName(), 8,
                                                 c.duration, 0, c.startDelay);
        EXPECT_EQ(pGlow->m_pMainCell->GetSequence(), c.firstSequence);
        EXPECT_EQ(pGlow->m_launchFromHeightFlag, 1);
        pGlow->AddEffect(projectiletest::Glow());
        ASSERT_TRUE(pGlow->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 20, 0));
        EXPECT_EQ(target.m_effects.GetCount(), nBefore + 1);
        EXPECT_EQ(pGlow->m_pos.x, 400);
        EXPECT_EQ(pGlow->m_pos.y, 300);
        EXPECT_EQ(pGlow->m_height, 20);
        EXPECT_EQ(pGlow->m_destination.x, 420);
        const int32_t id = pGlow->GetId();
        std::vector<uint16_t> sequences;
        int update = 0;
        while (Registered(id) && update < 100) {
            pGlow->Update();
            ++update;
            if (Registered(id))
                sequences.push_back(pGlow->m_pMainCell->GetSequence());
        }
        EXPECT_EQ(update, c.lastUpdate);
        ASSERT_EQ(sequences.size(), static_cast<size_t>(c.lastUpdate - 1));
        const int nDelay = c.startDelay;
        for (int i = 0; i < nDelay; ++i)
            EXPECT_EQ(sequences[i], c.firstSequence) << "update " << i + 1;
        for (int i = nDelay; i < nDelay + c.loopUpdates; ++i) {
            // The rise plays once (3 frames), then the loop.
            const uint16_t expected = i - nDelay < 2 ? 0 : 1;
            EXPECT_EQ(sequences[i], expected) << "update " << i + 1;
        }
        for (size_t i = nDelay + c.loopUpdates; i < sequences.size(); ++i)
            EXPECT_EQ(sequences[i], 2) << "update " << i + 1;
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// A glow whose target is gone is never placed.
TEST_F(TargetCellTest, CastingGlowWithoutItsTargetDeletesItself)
{
    CGameObject& caster = NewPlainObject({400, 300});
    auto* pGlow = new CProjectileCastingGlow(CResourceName("CGTEST"), CResourceName(), CResourceName(), 8, 50, 0, 0);
    EXPECT_FALSE(pGlow->Fire(m_pArea, caster.GetId(), 12345, 0, 0, 0, 0));
    EXPECT_TRUE(Projectiles().empty());
}

// "2" forward, "1" four times, "2" backward from its last frame; it ends at
// the update that finds frame 0, and its effects went over as it was fired.
TEST_F(TargetCellTest, DimensionDoorOpensHoldsAndCloses)
{
    CGameSprite& target = NewCreature({300, 260});
    auto* pDoor = new CProjectileDimensionDoor(CResourceName("DDTEST"), CResourceName(), CResourceName(), 0, 0);
    EXPECT_TRUE(pDoor->m_cell == "DDTEST2");
    pDoor->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pDoor->Fire(m_pArea, target.GetId(), target.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_EQ(pDoor->m_pos.x, 300);
    EXPECT_EQ(pDoor->m_pos.y, 259);
    struct Step {
        const char* cell;
        uint8_t stage;
        int16_t frame;
    };
    const Step expected[] = {
        {"DDTEST2", 0, 1}, {"DDTEST2", 0, 2}, {"DDTEST1", 1, 0},    // "2" forward
        {"DDTEST1", 1, 1}, {"DDTEST1", 2, 0}, {"DDTEST1", 2, 1}, {"DDTEST1", 3, 0},
        {"DDTEST1", 3, 1}, {"DDTEST1", 4, 0}, {"DDTEST1", 4, 1},    // "1" four times
        {"DDTEST2", 5, 2}, {"DDTEST2", 5, 1}, {"DDTEST2", 5, 0},    // "2" backward
    };
    const int32_t id = pDoor->GetId();
    for (const Step& step : expected) {
        pDoor->Update();
        ASSERT_TRUE(Registered(id));
        EXPECT_TRUE(pDoor->m_cell == step.cell);
        EXPECT_EQ(pDoor->m_stage, step.stage);
        EXPECT_EQ(pDoor->m_pMainCell->GetFrame(), step.frame);
    }
    pDoor->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.m_effects.GetCount(), 1);
}

// A burst stands one pixel below its target's point, or below (x, y) for
// target -1, delivers as it is fired and leaves at the last frame; the
// aimed burst stands at (x, y) itself.
TEST_F(TargetCellTest, BurstsArePlacedByTargetAndEndAtTheirLastFrame)
{
    CGameSprite& target = NewCreature({300, 260});
    struct Case {
        const char* name;
        bool aimed;
        int32_t targetId;
        POINT expected;
    } cases[] = {
        {"on the target", false, target.GetId(), {300, 261}},
        {"at the point", false, -1, {150, 121}},
        {"aimed", true, target.GetId(), {150, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProjectileBurst* pBurst =
            c.aimed ? new CProjectileBurstAimed(CResourceName("BURST3"), CResourceName(), CResourceName(), 8, 0)
                    : new CProjectileBurst(CResourceName("BURST3"), CResourceName(), CResourceName(), 8, 0);
        pBurst->AddEffect(projectiletest::Glow());
        const int nBefore = target.m_effects.GetCount();
        ASSERT_TRUE(pBurst->Fire(m_pArea, target.GetId(), c.targetId, 150, 120, 0, 0));
        EXPECT_EQ(target.m_effects.GetCount(), nBefore + (c.targetId == -1 ? 0 : 1));
        EXPECT_EQ(pBurst->m_pos.x, c.expected.x);
        EXPECT_EQ(pBurst->m_pos.y, c.expected.y);
        const int32_t id = pBurst->GetId();
        pBurst->Update();
        pBurst->Update();
        ASSERT_TRUE(Registered(id));
        EXPECT_EQ(pBurst->m_pMainCell->GetFrame(), 2);
        pBurst->Update();
        EXPECT_FALSE(Registered(id));
    }
    // A burst with no area to play in is deleted by its Fire.
    auto* pLost = new CProjectileBurstAimed(CResourceName("BURST3"), CResourceName(), CResourceName(), 8, 0);
    EXPECT_FALSE(pLost->Fire(nullptr, -1, -1, 0, 0, 0, 0));
    // A cell that cannot be read counts as played out.
    auto* pEmpty = new CProjectileBurst(CResourceName("NOSUCH"), CResourceName(), CResourceName(), 8, 0);
    ASSERT_TRUE(pEmpty->Fire(m_pArea, -1, -1, 10, 10, 0, 0));
    const int32_t emptyId = pEmpty->GetId();
    pEmpty->Update();
    EXPECT_FALSE(Registered(emptyId));
    EXPECT_EQ(SharesHeld(), 0);
}

// The strike follows its target 13 pixels below its point, loops its cell,
// and leaves after its life without a further delivery.
TEST_F(TargetCellTest, StrikeFollowsItsTargetForItsLife)
{
    CGameSprite& target = NewCreature({300, 260});
    auto* pStrike = new CProjectileStrike(CResourceName("STRIKE"), CResourceName(), CProjectileStrike::NO_COLOUR, 1,
                                          0, 6);
    pStrike->AddEffect(projectiletest::Glow());
    ASSERT_TRUE(pStrike->Fire(m_pArea, target.GetId(), target.GetId(), 0, 0, 40, 0));
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_EQ(pStrike->m_pos.y, 273);
    EXPECT_EQ(pStrike->m_height, 0);
    const int32_t id = pStrike->GetId();
    const int16_t frames[] = {1, 2, 3, 0, 1};
    for (int16_t frame : frames) {
        target.m_pos = {310, 250};
        pStrike->Update();
        ASSERT_TRUE(Registered(id));
        EXPECT_EQ(pStrike->m_pMainCell->GetFrame(), frame);
        EXPECT_EQ(pStrike->m_pos.x, 310);
        EXPECT_EQ(pStrike->m_pos.y, 263);
    }
    pStrike->Update();
    EXPECT_FALSE(Registered(id));

    // With the random-frame flag every update draws one frame of the
    // sequence.
    auto* pRandom = new CProjectileStrike(CResourceName("STRIKE"), CResourceName(), CProjectileStrike::NO_COLOUR, 1,
                                          1, 30);
    ASSERT_TRUE(pRandom->Fire(m_pArea, target.GetId(), target.GetId(), 0, 0, 0, 0));
    crt::srand(7);
    std::vector<int16_t> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back(static_cast<int16_t>((crt::rand() / 100) % 4));
    crt::srand(7);
    for (int16_t frame : expected) {
        pRandom->Update();
        EXPECT_EQ(pRandom->m_pMainCell->GetFrame(), frame);
    }
    pRandom->RemoveAndDelete();
    EXPECT_EQ(SharesHeld(), 0);
}

// A strike whose target is in another area, or leaves the registry, ends
// at its next update; one whose target cannot be taken at all is never
// placed.
TEST_F(TargetCellTest, StrikeEndsWhenItsTargetIsElsewhereOrGone)
{
    CGameObject& far = ObjectElsewhere({100, 100});
    auto* pStrike = new CProjectileStrike(CResourceName("STRIKE"), CResourceName(), CProjectileStrike::NO_COLOUR, 1,
                                          0, 30);
    ASSERT_TRUE(pStrike->Fire(m_pArea, far.GetId(), far.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(pStrike->GetArea(), m_pArea);
    const int32_t id = pStrike->GetId();
    pStrike->Update();
    EXPECT_FALSE(Registered(id));

    CGameSprite& target = NewCreature({300, 260});
    auto* pLate = new CProjectileStrike(CResourceName("STRIKE"), CResourceName(), CProjectileStrike::NO_COLOUR, 1,
                                        0, 30);
    ASSERT_TRUE(pLate->Fire(m_pArea, target.GetId(), target.GetId(), 0, 0, 0, 0));
    const int32_t lateId = pLate->GetId();
    target.RemoveFromArea();
    pLate->Update();
    EXPECT_FALSE(Registered(lateId));

    auto* pUnplaced = new CProjectileStrike(CResourceName("STRIKE"), CResourceName(), CProjectileStrike::NO_COLOUR, 1,
                                            0, 30);
    EXPECT_FALSE(pUnplaced->Fire(m_pArea, -1, 4321, 0, 0, 0, 0));
    EXPECT_TRUE(Projectiles().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

// The parent hears of the strike as it is fired, not when it ends; a parent
// that has left the registry is not waited for.
TEST_F(TargetCellTest, StrikeReportsToItsParentWhenFired)
{
    CGameSprite& target = NewCreature({300, 260});
    auto* pParent = new targetcelltest::CountingParent;
    ASSERT_EQ(Registry().Add(&pParent->m_id, pParent, INFINITE), CGameObjectRegistry::kDone);
    auto* pStrike = new CProjectileStrike(CResourceName("STRIKE"), CResourceName(), CProjectileStrike::NO_COLOUR, 1,
                                          0, 2);
    pStrike->SetParentId(pParent->GetId());
    ASSERT_TRUE(pStrike->Fire(m_pArea, target.GetId(), target.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(pParent->arrivals, 1);
    pStrike->Update();
    pStrike->Update();
    EXPECT_EQ(pParent->arrivals, 1);

    // The parent leaves the registry: the next strike goes on without it.
    const int32_t parentId = pParent->GetId();
    CGameObject* pGone = nullptr;
    ASSERT_EQ(Registry().Delete(parentId, CGameObjectRegistry::kGameThread, &pGone, INFINITE),
              CGameObjectRegistry::kDone);
    delete pGone;
    auto* pOrphan = new CProjectileStrike(CResourceName("STRIKE"), CResourceName(), CProjectileStrike::NO_COLOUR, 1,
                                          0, 2);
    pOrphan->SetParentId(parentId);
    ASSERT_TRUE(pOrphan->Fire(m_pArea, target.GetId(), target.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(pOrphan->m_reportPending, 0);
    const int32_t orphanId = pOrphan->GetId();
    pOrphan->Update();
    pOrphan->Update();
    EXPECT_FALSE(Registered(orphanId));
    EXPECT_EQ(SharesHeld(), 0);
}

// The burst draws its frame at its point once the point is seen; the glow
// draws nothing during its start delay.
TEST_F(TargetCellTest, BurstAndGlowDrawWhereSeen)
{
    CGameSprite& target = NewCreature({200, 120});
    UseImageMode(32);
    const DWORD background = ScreenPixel(0, 0);
    auto* pBurst = new CProjectileBurstAimed(CResourceName("ONEFRAME"), CResourceName(), CResourceName(), 0, 0);
    ASSERT_TRUE(pBurst->Fire(m_pArea, -1, -1, 100, 100, 0, 0));
    const int32_t ground = 100 + m_pArea->GetHeightOffset(pBurst->m_pos, pBurst->m_listType);
    pBurst->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixel(100, ground - 4), background);    // not seen yet
    SeeAll({0, 0, 320, 240});
    pBurst->Render(m_pArea, m_mode.get(), 0);
    EXPECT_NE(ScreenPixel(100, ground - 4), background);
    EXPECT_EQ(ScreenPixel(100, ground + 4), background);
    pBurst->RemoveAndDelete();

    CGameObject& caster = NewPlainObject({60, 100});
    auto* pGlow = new CProjectileCastingGlow(CResourceName("ONEFRAME"), CResourceName(), CResourceName(), 0, 1, 0, 1);
    ASSERT_TRUE(pGlow->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, 0));
    const int32_t glowGround = 100 + m_pArea->GetHeightOffset(pGlow->m_pos, pGlow->m_listType);
    UseImageMode(32);
    pGlow->Render(m_pArea, m_mode.get(), 0);
    EXPECT_EQ(ScreenPixel(60, glowGround - 4), background);
    pGlow->Update();
    pGlow->Render(m_pArea, m_mode.get(), 0);
    EXPECT_NE(ScreenPixel(60, glowGround - 4), background);
    pGlow->RemoveAndDelete();
}

// The strike stacks its sequences into a pillar: each stands on the one
// below it.
TEST_F(TargetCellTest, StrikeDrawsItsSequencesAsAPillar)
{
    struct Case {
        const char* cell;
        bool upper;
    } cases[] = {{"PILLAR", true}, {"ONEFRAME", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        CGameObject& target = NewPlainObject({160, 100});
        auto* pStrike =
            new CProjectileStrike(CResourceName(c.cell), CResourceName(), CProjectileStrike::NO_COLOUR, 0, 0, 30);
        ASSERT_TRUE(pStrike->Fire(m_pArea, target.GetId(), target.GetId(), 0, 0, 0, 0));
        UseImageMode(32);
        SeeAll({0, 0, 320, 240});
        const DWORD background = ScreenPixel(0, 0);
        const int32_t row = 113 + m_pArea->GetHeightOffset(pStrike->m_pos, pStrike->m_listType);
        pStrike->Render(m_pArea, m_mode.get(), 0);
        EXPECT_NE(ScreenPixel(160, row - 4), background);
        EXPECT_EQ(ScreenPixel(160, row - 12) != background, c.upper);
        EXPECT_EQ(ScreenPixel(160, row - 20), background);
        pStrike->RemoveAndDelete();
        target.RemoveFromArea();
    }
}
