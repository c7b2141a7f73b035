// The flame beam, the colour spray and burning hands: the spray's triangle of
// hits, the beam's segments and its end on the caster's own point, and what
// each does when its target is gone.
#include "kelvor/projectile/ProjectileHarness.h"

#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace beamspraytest {

const POINT kCaster = {1000, 600};
constexpr uint16_t kBeamFrameHeight = 20;

CGameEffect* Glow(int32_t param1)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_SOLID, param1, 0, CGameEffect::TIMING_PERMANENT, 0);
    record.target = 2;
    return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
}

} // namespace beamspraytest

class BeamSprayTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"SPAGSCHO.BAM", projectiletest::CellFile(std::vector<int>{4}, 8, beamspraytest::kBeamFrameHeight)}};
    }
    // An object the projectiles launch from: a plain projectile standing at
    // the point (its launch point is its position, and nothing hits it).
    int32_t CasterAt(POINT at)
    {
        auto* pSource = new CProjectile;
        EXPECT_EQ(Registry().Add(&pSource->m_id, pSource, INFINITE), CGameObjectRegistry::kDone);
        pSource->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return pSource->m_id;
    }
    // Ids of the queued effect messages' targets, with how many each got.
    std::map<int32_t, int> EffectMessages()
    {
        std::map<int32_t, int> counts;
        auto& list = m_app->m_cMessageQueue.m_list;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            if (auto* pMessage = dynamic_cast<CMessageAddEffect*>(static_cast<CMessage*>(list.GetNext(pos)))) {
                ++counts[pMessage->m_targetId];
                EXPECT_EQ(pMessage->m_pEffect->targetId, pMessage->m_targetId);
            }
        }
        return counts;
    }
    // A creature leaving its area is unregistered and deleted.
    void Remove(CGameSprite& creature)
    {
        const int32_t id = creature.GetId();
        creature.RemoveFromArea();
        m_pArea->RefreshObjectLists();
        EXPECT_FALSE(Registered(id));
    }
};

// Facing down with k = 1 the triangle is P0, P0 + (-59, 102), P0 + (59, 102):
// scriptable objects inside it get a copy of every effect by message, the
// source and the objects outside get none, and the target gets them once
// more through the delivery.
TEST_F(BeamSprayTest, ColourSprayHitsTheTriangleAndTheTargetTwice)
{
    using beamspraytest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    CGameSprite& target = NewCreature({kCaster.x, kCaster.y + 40});
    CGameSprite& left = NewCreature({kCaster.x - 50, kCaster.y + 100});
    CGameSprite& right = NewCreature({kCaster.x + 30, kCaster.y + 60});
    CGameSprite& outside = NewCreature({kCaster.x + 45, kCaster.y + 30});
    CGameSprite& beyond = NewCreature({kCaster.x, kCaster.y + 110});
    NewPlainObject({kCaster.x, kCaster.y + 80});
    m_app->m_cMessageQueue.RemoveAll();

    auto* pSpray = new CProjectileColourSpray;
    pSpray->AddEffect(beamspraytest::Glow(1));
    pSpray->AddEffect(beamspraytest::Glow(2));
    ASSERT_TRUE(pSpray->Fire(m_pArea, caster, target.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(pSpray->m_pos.x, kCaster.x);
    EXPECT_EQ(pSpray->m_pos.y, kCaster.y);
    EXPECT_EQ(pSpray->m_facing, 0);

    const std::map<int32_t, int> expected = {{target.GetId(), 2}, {left.GetId(), 2}, {right.GetId(), 2}};
    EXPECT_EQ(EffectMessages(), expected);
    EXPECT_EQ(outside.m_effects.GetCount(), 0);
    EXPECT_EQ(beyond.m_effects.GetCount(), 0);
    EXPECT_EQ(target.m_effects.GetCount(), 2);
    EXPECT_TRUE(pSpray->m_effectList.IsEmpty());
    EXPECT_EQ(SharesHeld(), 0);
}

// Closer than 32 pixels the triangle is the caster's point: only the target
// gets the effects, by delivery alone.
TEST_F(BeamSprayTest, ColourSprayAtCloseRangeHitsOnlyTheTarget)
{
    using beamspraytest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    CGameSprite& target = NewCreature({kCaster.x + 20, kCaster.y + 10});
    NewCreature({kCaster.x + 5, kCaster.y + 5});
    m_app->m_cMessageQueue.RemoveAll();

    auto* pSpray = new CProjectileColourSpray;
    pSpray->AddEffect(beamspraytest::Glow(1));
    ASSERT_TRUE(pSpray->Fire(m_pArea, caster, target.GetId(), 0, 0, 0, 0));
    EXPECT_TRUE(EffectMessages().empty());
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// The spray shows for 55 updates and burning hands for 30; when the target
// is gone the spray ends at once while the flames play on.
TEST_F(BeamSprayTest, LifetimesAndALostTarget)
{
    using beamspraytest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    struct Case {
        const char* name;
        bool removeTarget;
        int updatesLived;   // updates after which it is still there
    };
    const Case cases[] = {
        {"spray", false, 54}, {"spray", true, 0}, {"hands", false, 29}, {"hands", true, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.removeTarget ? " without target" : " with target"));
        CGameSprite& target = NewCreature({kCaster.x + 100, kCaster.y});
        const int32_t targetId = target.GetId();
        CProjectileCell* pCell = std::string(c.name) == "spray"
                                     ? static_cast<CProjectileCell*>(new CProjectileColourSpray)
                                     : new CProjectileBurningHands;
        ASSERT_TRUE(pCell->Fire(m_pArea, caster, targetId, 0, 0, 0, 0));
        const int32_t id = pCell->m_id;
        if (c.removeTarget)
            Remove(target);
        for (int i = 0; i < c.updatesLived; ++i)
            pCell->Update();
        ASSERT_TRUE(Registered(id));
        EXPECT_EQ(pCell->m_facing, 12);
        pCell->Update();
        EXPECT_FALSE(Registered(id));
        if (!c.removeTarget)
            Remove(target);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The segment is the first frame's height x 3 / 4; the beam reaches the
// target in whole segments, counted at most 255, and a target on the
// caster's own point ends it on the update after.
TEST_F(BeamSprayTest, BeamSegmentsAndItsEndOnTheCastersPoint)
{
    using beamspraytest::kCaster;
    const int32_t caster = CasterAt(kCaster);
    CGameSprite& target = NewCreature({kCaster.x + 100, kCaster.y});
    target.m_height = 10;

    auto* pBeam = new CProjectileBeam;
    EXPECT_EQ(pBeam->m_speed, beamspraytest::kBeamFrameHeight * 3 / 4);
    pBeam->AddEffect(beamspraytest::Glow(1));
    ASSERT_TRUE(pBeam->Fire(m_pArea, caster, target.GetId(), 0, 0, 0, 0));
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    pBeam->Update();
    EXPECT_EQ(pBeam->m_ticksLeft, 29);
    EXPECT_EQ(pBeam->m_segmentCount, 7);   // 100 pixels in segments of 15
    EXPECT_EQ(pBeam->m_step.x, (100 << 10) / 7);
    EXPECT_EQ(pBeam->m_step.y, 0);
    EXPECT_EQ(pBeam->m_heightDifference, 10);
    EXPECT_EQ(pBeam->m_facing, 12);

    pBeam->SetSpeed(1);
    target.m_pos = {kCaster.x + 300, kCaster.y};
    pBeam->Update();
    EXPECT_EQ(pBeam->m_segmentCount, 255);
    EXPECT_EQ(pBeam->m_step.x, (300 << 10) / 255);

    // Drawn into a seen view, the segments run from the caster toward the
    // target along its row, rising toward the target's height.
    SeeAll({800, 400, 1400, 800});
    UseImageMode(32, {kCaster.x - 160, kCaster.y - 120});
    pBeam->SetSpeed(15);
    target.m_pos = {kCaster.x + 100, kCaster.y};
    pBeam->Update();
    // The cell's own colours: the fire range would turn the test ink dark.
    pBeam->m_pMainCell->SetPaletteEntries(nullptr, 0, 0);
    pBeam->Render(m_pArea, m_mode.get(), 0);
    int inked = 0;
    int left = 320;
    int right = -1;
    const std::vector<DWORD> pixels = ScreenPixels();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if ((pixels[static_cast<size_t>(y) * 320 + x] & 0xFFFFFF) != 0) {
                ++inked;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(inked, 0);
    EXPECT_GE(left, 160 - 4);
    EXPECT_LE(right, 260 + 4);
    EXPECT_GT(right, 240);

    target.m_pos = kCaster;
    const int32_t id = pBeam->m_id;
    pBeam->Update();
    EXPECT_EQ(pBeam->m_ticksLeft, 0);
    EXPECT_EQ(pBeam->m_segmentCount, 0);
    ASSERT_TRUE(Registered(id));
    pBeam->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(SharesHeld(), 0);
}

// Without its cell the beam still has a segment of one pixel.
class BeamWithoutCellTest : public ProjectileTest {};

TEST_F(BeamWithoutCellTest, SegmentIsAtLeastOnePixel)
{
    CProjectileBeam beam;
    EXPECT_EQ(beam.m_speed, 1);
    EXPECT_EQ(beam.m_ticksLeft, CProjectileBeam::LIFE);
    EXPECT_EQ(beam.m_directionCount, 16);
}

// Each of the three turns a creature caster toward its target on its
// updates; the beam starts from the caster's edge toward it.
TEST_F(BeamSprayTest, TheCasterTurnsTowardTheTarget)
{
    using beamspraytest::kCaster;
    CGameSprite& caster = NewCreature(kCaster);
    CGameSprite& target = NewCreature({kCaster.x + 200, kCaster.y});
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        caster.m_desiredDirection = 0;
        CProjectileCell* pCell = kind == 0   ? static_cast<CProjectileCell*>(new CProjectileBeam)
                                 : kind == 1 ? static_cast<CProjectileCell*>(new CProjectileColourSpray)
                                             : new CProjectileBurningHands;
        ASSERT_TRUE(pCell->Fire(m_pArea, caster.GetId(), target.GetId(), 0, 0, 0, 0));
        pCell->Update();
        EXPECT_EQ(caster.m_desiredDirection, 12);
        EXPECT_EQ(pCell->m_facing, 12);
        if (kind == 0) {
            POINT edge = caster.m_pos;
            CProjectile::GetObjectPosition(caster.GetId(), &edge, 1);
            EXPECT_EQ(pCell->m_pos.x, edge.x);
            EXPECT_EQ(pCell->m_pos.y, edge.y);
        }
        pCell->RemoveAndDelete();
    }
    EXPECT_EQ(SharesHeld(), 0);
}
