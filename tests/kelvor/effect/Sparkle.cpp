// The sparkle opcode: which emitters each shape makes, with or without a
// cell resource, where they are placed and in which list, where the
// travelling ones are sent, and the creatures and shapes that get none.
#include "kelvor/effect/EffectHarness.h"

#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

namespace sparkletest {

constexpr POINT kAt = {300, 200};
constexpr POINT kCaster = {120, 90};

struct Placed {
    CGameSparkle* sparkle;
    uint8_t list;
};

} // namespace sparkletest

class SparkleTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        m_creature = NewCreatureAt(sparkletest::kAt);
        ASSERT_NE(m_creature, nullptr);
        m_creature->m_height = 7;
        auto* pType = static_cast<creaturetest::TestAnimationType*>(m_creature->m_animation.m_animationType);
        pType->frameSize = {40, 80};
        SetClock(1000);
    }

    // The effect as the factory makes it, aimed from the caster's point,
    // applied once; it always ends.
    void Apply(int32_t param1, int32_t param2, const char* cell = "")
    {
        CGameEffectRecord record = Record(CGameEffect::OPCODE_SPARKLE, param1, param2, CGameEffect::TIMING_DURATION);
        CResourceName(cell).CopyTo(record.resource);
        std::unique_ptr<CGameEffect> pEffect(Make(record));
        ASSERT_NE(pEffect, nullptr);
        pEffect->source = sparkletest::kCaster;
        pEffect->duration = 1300;   // 300 ticks left
        EXPECT_EQ(pEffect->ApplyEffect(m_creature), 1);
        EXPECT_EQ(pEffect->done, 1);
    }

    // The sparkles waiting to enter the area that no earlier call returned,
    // with their lists.
    std::vector<sparkletest::Placed> Sparkles()
    {
        std::vector<sparkletest::Placed> found;
        for (uint8_t nList = 0; nList < 3; ++nList) {
            CPtrList& pending = m_area->pendingAdd[nList];
            for (POSITION pos = pending.GetHeadPosition(); pos != nullptr;) {
                const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(pending.GetNext(pos)));
                CGameObject* pObject = nullptr;
                if (Game().m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
                    continue;
                auto* p = dynamic_cast<CGameSparkle*>(pObject);
                if (p != nullptr && m_seen.insert(nId).second)
                    found.push_back({p, nList});
                Game().m_objectRegistry.ReleaseShareFast(nId);
            }
        }
        return found;
    }

    CGameSprite* m_creature = nullptr;
    std::set<int32_t> m_seen;
};

TEST_F(SparkleTest, ColouredSparklesOnTheBodyCoverTheUpperHalfOfTheFrameInBothLists)
{
    Apply(5, 2);
    const auto placed = Sparkles();
    ASSERT_EQ(placed.size(), 2u);
    std::vector<uint8_t> lists;
    for (const auto& p : placed) {
        EXPECT_EQ(dynamic_cast<CGameSparkleCells*>(p.sparkle), nullptr);
        EXPECT_EQ(p.sparkle->m_colourSet, 5);
        EXPECT_EQ(p.sparkle->m_mode, 1);
        EXPECT_EQ(p.sparkle->m_burstCount, 300);
        EXPECT_EQ(p.sparkle->m_count, 30);
        EXPECT_EQ(p.sparkle->m_spreadWidth, 40);
        EXPECT_EQ(p.sparkle->m_spreadHeight, 40);
        EXPECT_EQ(p.sparkle->GetPos().x, 300);
        EXPECT_EQ(p.sparkle->GetPos().y, 160);
        EXPECT_EQ(p.sparkle->GetPosZ(), 80);
        EXPECT_EQ(p.sparkle->GetArea(), m_area);
        lists.push_back(p.list);
    }
    EXPECT_EQ(lists, (std::vector<uint8_t>{CGameObject::LIST_BACK, CGameObject::LIST_FRONT}));
}

// Four cell sparkles fly from the creature to points about the caster: the
// first two behind the creature, the last two in front, each shifted to its
// own quarter, none further than 3 across and 2 along.
TEST_F(SparkleTest, CellSparklesTowardTheCasterLandWithinAFewPixelsOfItsPoint)
{
    for (unsigned seed : {1u, 7u, 12345u}) {
        srand(seed);
        Apply(6, 1, "SPARKCEL");
        const auto placed = Sparkles();
        ASSERT_EQ(placed.size(), 4u);
        int nBack = 0;
        int nFront = 0;
        for (const auto& p : placed) {
            auto* pCells = dynamic_cast<CGameSparkleCells*>(p.sparkle);
            ASSERT_NE(pCells, nullptr);
            EXPECT_TRUE(pCells->m_cell == "SPARKCEL");
            EXPECT_EQ(pCells->m_mode, 4);
            EXPECT_EQ(pCells->m_colourSet, 2);
            EXPECT_EQ(pCells->m_burstCount, 25);
            EXPECT_EQ(pCells->m_count, 6);
            EXPECT_GE(pCells->m_burstSpeed, 1000);
            EXPECT_LE(pCells->m_burstSpeed, 2000);
            EXPECT_EQ(pCells->m_spreadWidth, 10);
            EXPECT_EQ(pCells->m_spreadHeight, 10);
            EXPECT_LE(std::abs(pCells->m_target.x - sparkletest::kCaster.x), 3);
            EXPECT_LE(std::abs(pCells->m_target.y - sparkletest::kCaster.y), 2);
            EXPECT_EQ(pCells->GetPos().x, sparkletest::kAt.x);
            EXPECT_EQ(pCells->GetPos().y, sparkletest::kAt.y);
            EXPECT_EQ(pCells->GetPosZ(), 7);
            (p.list == CGameObject::LIST_BACK ? nBack : nFront) += 1;
            // Behind: the first goes up and left, the second up and right.
            // In front: the third down and left, the fourth down and right.
            if (p.list == CGameObject::LIST_BACK) {
                EXPECT_LE(pCells->m_target.y, sparkletest::kCaster.y);
            } else {
                EXPECT_EQ(p.list, CGameObject::LIST_FRONT);
                EXPECT_GE(pCells->m_target.y, sparkletest::kCaster.y);
            }
        }
        EXPECT_EQ(nBack, 2);
        EXPECT_EQ(nFront, 2);
    }
}

// The other shapes, one emitter each, at the centre of the frame (kind 1
// without a cell: at the centre, sent straight to the caster's point).
TEST_F(SparkleTest, SingleEmittersTakeTheirModeAndTarget)
{
    struct Case {
        int32_t param2;
        const char* cell;
        bool cells;
        uint16_t mode;
        uint16_t burstCount;
        uint8_t count;
        bool travels;
    };
    const Case cases[] = {
        {1, "", false, 4, 25, 15, true},
        {0x70001, "", false, 4, 25, 15, true},   // the high half is not read
        {2, "SPARKCEL", true, 1, 25, 3, false},
        {3, "SPARKCEL", true, 2, 25, 3, false},
        {3, "", false, 2, 300, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        Apply(3, c.param2, c.cell);
        const auto placed = Sparkles();
        ASSERT_EQ(placed.size(), 1u);
        CGameSparkle* p = placed[0].sparkle;
        EXPECT_EQ(dynamic_cast<CGameSparkleCells*>(p) != nullptr, c.cells);
        EXPECT_EQ(placed[0].list, CGameObject::LIST_SORTED);
        EXPECT_EQ(p->m_mode, c.mode);
        EXPECT_EQ(p->m_burstCount, c.burstCount);
        EXPECT_EQ(p->m_count, c.count);
        EXPECT_EQ(p->m_burstSpeed, 1000);
        EXPECT_EQ(p->m_spreadWidth, 10);
        EXPECT_EQ(p->GetPos().x, 300);
        EXPECT_EQ(p->GetPos().y, 160);
        EXPECT_EQ(p->GetPosZ(), 80);
        if (c.travels) {
            EXPECT_EQ(p->m_target.x, sparkletest::kCaster.x);
            EXPECT_EQ(p->m_target.y, sparkletest::kCaster.y);
        }
    }
}

// No sparkles for a creature that is dead or past saving, for a shape that
// is not one, or for a colour set the particles do not have; the effect
// ends all the same.
TEST_F(SparkleTest, NothingIsMadeForTheDeadUnknownShapesOrColourSets)
{
    struct Case {
        const char* what;
        int32_t param1;
        int32_t param2;
        int16_t hitPoints;
        uint32_t state;
    };
    const Case cases[] = {
        {"dead", 5, 2, 20, 0x800},
        {"at -10", 5, 2, -10, 0},
        {"kind 0", 5, 0, 20, 0},
        {"kind 4", 5, 4, 20, 0},
        {"colour set 0", 0, 2, 20, 0},
        {"colour set 13", 13, 3, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetBase16(m_creature, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(c.hitPoints));
        SetBase32(m_creature, CGameSprite::OFS_STATE_FLAGS, c.state);
        Apply(c.param1, c.param2);
        EXPECT_TRUE(Sparkles().empty());
    }
    // One hit point above the line is still alive.
    SetBase16(m_creature, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(-9));
    SetBase32(m_creature, CGameSprite::OFS_STATE_FLAGS, 0);
    Apply(5, 3);
    EXPECT_EQ(Sparkles().size(), 1u);
}
