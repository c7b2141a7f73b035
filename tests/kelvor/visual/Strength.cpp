// The strength visuals: the change each makes by class and by where the
// target's strength stands (crossing 18 in tens or through the exceptional
// bands, the class caps, the loss in a reversed-magic area), the glow, the
// targets that get nothing, and the sparkles of the short, strong one.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "creature/CComputedStats.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace strengthtest {

const POINT kAt = {1000, 650};
constexpr uint8_t kMage = 1;
constexpr uint8_t kFighter = 2;
constexpr uint8_t kThief = 4;

// One effect handed to the target: opcode and first parameter.
struct CGiven {
    uint16_t opcode;
    int32_t param1;
    bool operator==(const CGiven& other) const { return opcode == other.opcode && param1 == other.param1; }
};

std::ostream& operator<<(std::ostream& out, const CGiven& given)
{
    return out << "{" << given.opcode << ", " << given.param1 << "}";
}

// A seed after which the first roll of low + rand() % span comes out as
// wanted.
unsigned SeedFor(int low, int span, int wanted)
{
    for (unsigned seed = 1; seed < 10000; ++seed) {
        crt::srand(seed);
        if (low + crt::rand() % span == wanted)
            return seed;
    }
    ADD_FAILURE() << "no seed rolls " << wanted;
    return 1;
}

constexpr uint16_t kStr = CGameEffect::OPCODE_STR;
constexpr uint16_t kExtra = CGameEffect::OPCODE_STREXTRA;
constexpr uint16_t kGlow = CGameEffect::OPCODE_COLORGLOW_PULSE;

} // namespace strengthtest

using strengthtest::CGiven;
using strengthtest::kAt;

class StrengthTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S046ISTM.BAM", projectiletest::CellFile(1, 3)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_areaName = m_pArea->resourceName;
    }
    void TearDown() override
    {
        m_pArea->resourceName = m_areaName;
        ProjectileTest::TearDown();
    }

    CGameSprite& Target(uint8_t cls, int8_t strength, int8_t extra)
    {
        CGameSprite& creature = NewCreature(kAt, 6);
        visualtest::SetClass(creature, cls);
        creature.GetDerivedStats().m_strength = strength;
        creature.GetDerivedStats().m_strengthExtra = extra;
        return creature;
    }
    // The strength and glow effects the target holds, oldest first.
    static std::vector<CGiven> Given(CGameSprite& target)
    {
        std::vector<CGiven> given;
        for (POSITION pos = target.m_effects.GetHeadPosition(); pos != nullptr;) {
            const CGameEffect* pEffect = target.m_effects.GetNext(pos);
            given.push_back({pEffect->opcode, pEffect->param1});
        }
        return given;
    }

    CResourceName m_areaName;
};

// The plain visual: mages, clerics and thieves stop at 18 and at 1; the
// other classes cross 18 into exceptional strength in tens, and at 18 with
// exceptional strength move that first, spilling past 100 into strength.
TEST_F(StrengthTest, ThePlainVisualCrossesEighteenInTens)
{
    using namespace strengthtest;
    struct Case {
        uint8_t cls;
        int8_t strength;
        int8_t extra;
        int roll;         // 1..4 mage, 1..6 cleric and thief, 1..8 others
        bool reversed;
        std::vector<CGiven> expected;
    };
    const Case cases[] = {
        {kMage, 16, 0, 4, false, {{kStr, 18}}},
        {kThief, 17, 0, 6, false, {{kStr, 18}}},
        {kMage, 3, 0, 3, true, {{kStr, 1}}},
        {kMage, 3, 0, 4, true, {{kStr, 1}}},
        {kMage, 3, 0, 1, true, {{kStr, 2}}},
        {kFighter, 16, 0, 4, false, {{kStr, 18}, {kExtra, 20}}},
        {kFighter, 12, 0, 3, false, {{kStr, 15}}},
        {kFighter, 18, 0, 2, false, {{kStr, 18}, {kExtra, 20}}},
        {kFighter, 18, 95, 3, false, {{kStr, 20}, {kExtra, 100}}},
        {kFighter, 18, 40, 5, false, {{kExtra, 90}}},
        {kFighter, 18, 5, 3, true, {{kStr, 16}, {kExtra, 0}}},
        {kFighter, 2, 0, 8, true, {{kStr, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << int{c.cls} << " strength " << int{c.strength} << "/"
                                        << int{c.extra} << " roll " << c.roll);
        m_pArea->resourceName = c.reversed ? CResourceName("AR0900") : m_areaName;
        CGameSprite& caster = NewCreature({kAt.x - 100, kAt.y}, 6);
        CGameSprite& target = Target(c.cls, c.strength, c.extra);
        const int span = c.cls == kMage ? 4 : (c.cls == kThief ? 6 : 8);
        crt::srand(SeedFor(1, span, c.roll));
        auto* pVisual = new CSpellVisualStrength(3);
        EXPECT_FALSE(pVisual->Fire(m_pArea, caster.GetId(), target.GetId(), kAt.x, kAt.y, 0, 0));
        std::vector<CGiven> expected = c.expected;
        expected.push_back({kGlow, 0x1000B200});
        EXPECT_EQ(Given(target), expected);
        for (POSITION pos = target.m_effects.GetHeadPosition(); pos != nullptr;) {
            const CGameEffect* pEffect = target.m_effects.GetNext(pos);
            EXPECT_EQ(pEffect->durationSeconds, 900);
            EXPECT_EQ(pEffect->param2, pEffect->opcode == kGlow ? 0x300018 : 1);
        }
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The stepping visuals move through the exceptional bands at 18: a fighter
// at 18/95 given 3 points passes the top band, is recorded at 19 and spends
// its last point above 18; a loss steps down through the bands into 17.
TEST_F(StrengthTest, TheSteppingVisualsMoveThroughTheExceptionalBands)
{
    using namespace strengthtest;
    struct Case {
        uint8_t cls;
        int8_t strength;
        int8_t extra;
        int roll;         // 2..5 mage, 2..7 cleric and thief, 2..9 others
        bool reversed;
        std::vector<CGiven> expected;
    };
    const Case cases[] = {
        {kFighter, 18, 95, 3, false, {{kStr, 19}, {kStr, 20}}},
        {kFighter, 17, 0, 2, false, {{kStr, 18}, {kStr, 18}, {kExtra, 1}}},
        // 60 sits 9 into the band of 51..75: two bands down it is 0, three
        // bands down strength falls to 17 with no point left.
        {kFighter, 18, 60, 2, true, {{kStr, 18}, {kExtra, 0}}},
        {kFighter, 18, 60, 3, true, {{kStr, 17}}},
        {kFighter, 18, 60, 5, true, {{kStr, 17}, {kStr, 15}}},
        // 60 moved two bands up keeps its place in the band: 91 + 9 x 9 / 25.
        {kFighter, 18, 60, 2, false, {{kStr, 18}, {kExtra, 94}}},
        {kMage, 4, 0, 5, true, {{kStr, 1}}},
        {kMage, 14, 0, 2, false, {{kStr, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << int{c.cls} << " strength " << int{c.strength} << "/"
                                        << int{c.extra} << " roll " << c.roll);
        m_pArea->resourceName = c.reversed ? CResourceName("AR0900") : m_areaName;
        CGameSprite& caster = NewCreature({kAt.x - 100, kAt.y}, 6);
        CGameSprite& target = Target(c.cls, c.strength, c.extra);
        const int span = c.cls == kMage ? 4 : 8;
        crt::srand(SeedFor(2, span, c.roll));
        auto* pVisual = new CSpellVisualStrengthScaled(2);
        EXPECT_FALSE(pVisual->Fire(m_pArea, caster.GetId(), target.GetId(), kAt.x, kAt.y, 0, 0));
        std::vector<CGiven> expected = c.expected;
        expected.push_back({kGlow, static_cast<int32_t>(0xBCA47E00u)});
        EXPECT_EQ(Given(target), expected);
        for (POSITION pos = target.m_effects.GetHeadPosition(); pos != nullptr;)
            EXPECT_EQ(target.m_effects.GetNext(pos)->durationSeconds, 300);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The short, strong visual caps strength by class (a mage at 21, a thief at
// 23), lasts level x 5, glows with its own second value and shows three
// sparkles at the point, the later two hidden until their delay has run.
TEST_F(StrengthTest, TheShortVisualIsCappedByClassAndSparkles)
{
    using namespace strengthtest;
    struct Case {
        uint8_t cls;
        int8_t strength;
        int8_t extra;
        std::vector<CGiven> expected;
    };
    // Every roll (5 and up) carries these past their cap.
    const Case cases[] = {
        {kMage, 18, 100, {{kStr, 19}, {kStr, 21}}},
        {kThief, 18, 100, {{kStr, 19}, {kStr, 23}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.cls});
        CGameSprite& caster = NewCreature({kAt.x - 100, kAt.y}, 6);
        CGameSprite& target = Target(c.cls, c.strength, c.extra);
        crt::srand(3);
        auto* pVisual = new CSpellVisualIstm(4);
        const POINT at = {kAt.x + 7, kAt.y + 3};
        EXPECT_FALSE(pVisual->Fire(m_pArea, caster.GetId(), target.GetId(), at.x, at.y, 0, 0));
        std::vector<CGiven> expected = c.expected;
        expected.push_back({kGlow, 0x1000B200});
        EXPECT_EQ(Given(target), expected);
        for (POSITION pos = target.m_effects.GetHeadPosition(); pos != nullptr;) {
            const CGameEffect* pEffect = target.m_effects.GetNext(pos);
            EXPECT_EQ(pEffect->durationSeconds, 20);
            if (pEffect->opcode == kGlow)
                EXPECT_EQ(pEffect->param2, 0x180018);
        }

        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualCell*> sparkles;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pCell = dynamic_cast<CSpellVisualCell*>(pProjectile))
                if (pCell->m_cell == CResourceName("S046ISTM") && pCell->m_pos.x == at.x && pCell->m_pos.y == at.y)
                    sparkles.push_back(pCell);
        ASSERT_EQ(sparkles.size(), 3u);
        std::vector<std::pair<uint32_t, int32_t>> delays;
        for (CSpellVisualCell* pCell : sparkles) {
            delays.emplace_back(pCell->startDelay, pCell->m_visible);
            EXPECT_EQ(pCell->m_height, 0);
            EXPECT_EQ(pCell->GetDrawFlags(), 0x40u);
            EXPECT_EQ(pCell->wallOcclusion, 1);
            EXPECT_EQ(pCell->playMode, 1);
            pCell->RemoveAndDelete();
        }
        std::sort(delays.begin(), delays.end());
        EXPECT_EQ(delays, (std::vector<std::pair<uint32_t, int32_t>>{{0, 1}, {5, 0}, {10, 0}}));
    }
}

// A living creature at 19 or more gets neither change nor glow, yet still
// receives what the visual carried; a dead creature, a plain object and an
// id that names nothing get nothing, and every one of them leaves nothing
// held.
TEST_F(StrengthTest, TargetsThatGetNoChange)
{
    CGameSprite& caster = NewCreature({kAt.x - 100, kAt.y}, 6);
    CGameSprite& strong = Target(strengthtest::kFighter, 19, 0);
    CGameSprite& dead = Target(strengthtest::kFighter, 10, 0);
    visualtest::Kill(dead);
    CGameObject& plain = NewPlainObject({kAt.x + 50, kAt.y});

    auto fire = [&](CProjectile* pVisual, int32_t targetId) {
        pVisual->AddEffect(projectiletest::Glow());
        EXPECT_FALSE(pVisual->Fire(m_pArea, caster.GetId(), targetId, kAt.x, kAt.y, 0, 0));
    };
    fire(new CSpellVisualStrength(5), strong.GetId());
    fire(new CSpellVisualStrengthScaled(5), strong.GetId());
    fire(new CSpellVisualIstm(5), strong.GetId());
    ASSERT_EQ(strong.m_effects.GetCount(), 3);
    for (POSITION pos = strong.m_effects.GetHeadPosition(); pos != nullptr;)
        EXPECT_EQ(strong.m_effects.GetNext(pos)->opcode, CGameEffect::OPCODE_COLORGLOW_SOLID);

    fire(new CSpellVisualStrength(5), dead.GetId());
    fire(new CSpellVisualStrengthScaled(5), plain.GetId());
    fire(new CSpellVisualIstm(5), 987654);
    EXPECT_EQ(dead.m_effects.GetCount(), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// The factory builds the three with its value as the caster's level.
TEST_F(StrengthTest, TheFactoryBuildsEachWithTheLevel)
{
    CProjectile* pMade = CProjectile::CreateProjectile(223, nullptr, 7, nullptr);
    ASSERT_NE(dynamic_cast<CSpellVisualStrength*>(pMade), nullptr);
    EXPECT_EQ(static_cast<CSpellVisualStrength*>(pMade)->castLevel, 7);
    delete pMade;
    pMade = CProjectile::CreateProjectile(287, nullptr, 8, nullptr);
    ASSERT_NE(dynamic_cast<CSpellVisualStrengthScaled*>(pMade), nullptr);
    EXPECT_EQ(static_cast<CSpellVisualStrengthScaled*>(pMade)->castLevel, 8);
    delete pMade;
    pMade = CProjectile::CreateProjectile(228, nullptr, 9, nullptr);
    ASSERT_NE(dynamic_cast<CSpellVisualIstm*>(pMade), nullptr);
    EXPECT_EQ(static_cast<CSpellVisualIstm*>(pMade)->castLevel, 9);
    delete pMade;
}
