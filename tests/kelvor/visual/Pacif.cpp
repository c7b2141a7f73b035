// The mass sleep: the wait before it acts, what a sleeper receives (the
// three sleep effects, copies of the carried creature effects and the
// floating sleep visual), the fizzle on the strong, the caster's allies,
// the limit of 2 to 8 sleepers, and a source that cannot be taken.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace pacifvisualtest {

const POINT kCaster = {1000, 650};
constexpr uint8_t kCasterEa = 6;
constexpr uint8_t kEnemyEa = 255;
constexpr uint8_t kFighter = 2;

// A seed after which 2 + rand() % 7 comes out as wanted.
unsigned SeedForLimit(int wanted)
{
    for (unsigned seed = 1; seed < 10000; ++seed) {
        crt::srand(seed);
        if (2 + crt::rand() % 7 == wanted)
            return seed;
    }
    ADD_FAILURE() << "no seed gives " << wanted;
    return 1;
}

} // namespace pacifvisualtest

using pacifvisualtest::kCaster;

class PacifTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"I001ZZZZ.BAM", projectiletest::CellFile(1, 3)}, {"SE10FIZZ.BAM", projectiletest::CellFile(1, 3)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        // The demo area's own actors stay out of the sleep.
        for (CGameSprite* pCreature : Objects<CGameSprite>(CGameObject::TYPE_CREATURE)) {
            visualtest::Kill(*pCreature);
            Registry().ReleaseShareFast(pCreature->GetId());
        }
    }

    // A creature that never saves, of the allegiance and class level given.
    CGameSprite& Creature(POINT at, uint8_t ea, uint8_t level)
    {
        CGameSprite& creature = NewCreature(at, ea);
        visualtest::SetClassLevel(creature, pacifvisualtest::kFighter, level);
        CComputedStats& stats = creature.GetDerivedStats();
        stats.m_saveVsDeath = stats.m_saveVsWands = stats.m_saveVsPoly = stats.m_saveVsBreath =
            stats.m_saveVsSpell = 20;
        return creature;
    }
    CSpellVisualPacif* Fire(int16_t level, CGameSprite& caster)
    {
        auto* pSleep = new CSpellVisualPacif(level);
        EXPECT_TRUE(pSleep->Fire(m_pArea, caster.GetId(), -1, caster.m_pos.x, caster.m_pos.y, 0, 0));
        return pSleep;
    }
    uint32_t GameTime() { return m_game->m_clock.m_gameTime; }
    // The spell visuals of the cell standing at the point.
    std::vector<CSpellVisualCell*> VisualsAt(const char* cell, POINT at)
    {
        m_pArea->RefreshObjectLists();
        std::vector<CSpellVisualCell*> found;
        for (CProjectile* pProjectile : Projectiles()) {
            Registry().ReleaseShareFast(pProjectile->GetId());
            if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(pProjectile))
                if (pVisual->m_cell == CResourceName(cell) && pVisual->m_pos.x == at.x && pVisual->m_pos.y == at.y)
                    found.push_back(pVisual);
        }
        return found;
    }
};

// Level 1: nothing for nineteen updates; on the twentieth the enemy below
// class level 7 receives the three sleep effects of duration 45 with the
// carried creature effects, and a 675-tick sleep visual of its own; the
// enemy of level 7 only fizzles; the caster's ally is left alone; the
// sleep is gone afterwards.
TEST_F(PacifTest, LevelOneSleepsTheWeakAndFizzlesOnTheStrong)
{
    CGameSprite& caster = Creature(kCaster, pacifvisualtest::kCasterEa, 5);
    CGameSprite& weak = Creature({kCaster.x + 200, kCaster.y + 40}, pacifvisualtest::kEnemyEa, 6);
    CGameSprite& strong = Creature({kCaster.x - 200, kCaster.y + 20}, pacifvisualtest::kEnemyEa, 7);
    CGameSprite& ally = Creature({kCaster.x + 100, kCaster.y - 30}, pacifvisualtest::kCasterEa, 1);

    CSpellVisualPacif* pSleep = Fire(1, caster);
    pSleep->AddEffect(projectiletest::Glow());
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_STR, 18, 1, CGameEffect::TIMING_PERMANENT, 0);
    record.target = 1;  // not for the sleepers
    pSleep->AddEffect(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
    const int32_t id = pSleep->GetId();
    EXPECT_EQ(pSleep->m_visible, 0);
    EXPECT_EQ(pSleep->m_burstRadius, 2160);
    for (int update = 1; update < 20; ++update) {
        pSleep->Update();
        ASSERT_TRUE(Registered(id)) << update;
        EXPECT_EQ(weak.m_effects.GetCount(), 0) << update;
    }
    const uint32_t now = GameTime();
    pSleep->Update();
    EXPECT_FALSE(Registered(id));

    struct Expected {
        uint16_t opcode;
        int32_t param1;
        int32_t param2;
    };
    const std::vector<Expected> expected = {
        {CGameEffect::OPCODE_COLORGLOW_SOLID, 0, 0},
        {CGameEffect::OPCODE_HOLD_CREATURE, 0, 2},
        {CGameEffect::OPCODE_COLORGLOW_SOLID, static_cast<int32_t>(0xC8000000u), 7},
        {CGameEffect::OPCODE_STATE_FLAGS, 1, 1024},
    };
    // The hold effect may add effects of its own; only those sent are looked at.
    std::vector<const CGameEffect*> sent;
    for (POSITION pos = weak.m_effects.GetHeadPosition(); pos != nullptr;) {
        const CGameEffect* pEffect = weak.m_effects.GetNext(pos);
        if (pEffect->opcode == CGameEffect::OPCODE_COLORGLOW_SOLID ||
            pEffect->opcode == CGameEffect::OPCODE_HOLD_CREATURE || pEffect->opcode == CGameEffect::OPCODE_STATE_FLAGS)
            sent.push_back(pEffect);
    }
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const CGameEffect* pEffect = sent[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(pEffect->opcode, expected[i].opcode);
        EXPECT_EQ(pEffect->param1, expected[i].param1);
        EXPECT_EQ(pEffect->param2, expected[i].param2);
        if (i > 0) {
            EXPECT_EQ(pEffect->durationSeconds, 45);
            EXPECT_EQ(pEffect->saveType, 1);
            EXPECT_EQ(pEffect->power, 1);
            EXPECT_EQ(pEffect->sourceId, caster.GetId());
        }
    }
    ASSERT_EQ(weak.m_attachedEffectCount, 1);
    auto* pVisual = dynamic_cast<CSpellVisualCellOffset*>(weak.m_attachedEffects[0]);
    ASSERT_NE(pVisual, nullptr);
    EXPECT_EQ(pVisual->m_cell, CResourceName("I001ZZZZ"));
    EXPECT_EQ(pVisual->kind, 17);
    EXPECT_EQ(pVisual->playMode, 2);
    EXPECT_EQ(pVisual->twoLayers, 0);
    EXPECT_EQ(pVisual->GetDrawFlags(), 0x40u);
    EXPECT_EQ(pVisual->endTime, now + 675);
    EXPECT_EQ(pVisual->m_sourceId, id);

    EXPECT_EQ(strong.m_effects.GetCount(), 0);
    EXPECT_EQ(strong.m_attachedEffectCount, 0);
    EXPECT_EQ(VisualsAt("SE10FIZZ", strong.m_pos).size(), 1u);
    EXPECT_TRUE(VisualsAt("SE10FIZZ", weak.m_pos).empty());
    EXPECT_EQ(ally.m_effects.GetCount(), 0);
    EXPECT_EQ(ally.m_attachedEffectCount, 0);
    EXPECT_EQ(caster.m_effects.GetCount(), 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// With more eligible enemies than the limit drawn (2 and 8 here), the first
// of the area's list sleep and the rest are untouched; a strong enemy among
// them fizzles without using a place; a higher level lasts longer.
TEST_F(PacifTest, AtMostTheLimitSleepInListOrder)
{
    for (const int limit : {2, 8}) {
        SCOPED_TRACE(limit);
        CGameSprite& caster = Creature(kCaster, pacifvisualtest::kCasterEa, 5);
        std::vector<CGameSprite*> enemies;
        for (int k = 0; k < 10; ++k)
            enemies.push_back(&Creature({kCaster.x - 300 + 60 * k, kCaster.y + 90 - 17 * k}, pacifvisualtest::kEnemyEa,
                                        k == 4 ? 9 : 2));
        CSpellVisualPacif* pSleep = Fire(3, caster);
        CPtrList listed;
        m_pArea->GetAllInRange(pSleep->m_pos, CAIObjectType::EMPTY, 2160, pSleep->m_terrainTable, listed, FALSE, TRUE);
        pSleep->m_countdown = 1;
        crt::srand(pacifvisualtest::SeedForLimit(limit));
        pSleep->Update();

        int left = limit;
        int sleepers = 0;
        for (POSITION pos = listed.GetHeadPosition(); pos != nullptr;) {
            const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(listed.GetNext(pos)));
            const auto found = std::find_if(enemies.begin(), enemies.end(),
                                            [id](CGameSprite* p) { return p->GetId() == id; });
            if (found == enemies.end())
                continue;
            CGameSprite& enemy = **found;
            const bool strong = found - enemies.begin() == 4;
            const bool asleep = enemy.m_effects.GetCount() != 0;
            if (strong) {
                EXPECT_FALSE(asleep);
                EXPECT_EQ(VisualsAt("SE10FIZZ", enemy.m_pos).size(), left > 0 ? 1u : 0u);
                continue;
            }
            EXPECT_EQ(asleep, left > 0) << "enemy " << (found - enemies.begin());
            if (asleep) {
                --left;
                ++sleepers;
                EXPECT_EQ(enemy.m_effects.GetTail()->opcode, CGameEffect::OPCODE_STATE_FLAGS);
                EXPECT_EQ(enemy.m_effects.GetTail()->durationSeconds, 55);
                ASSERT_EQ(enemy.m_attachedEffectCount, 1);
                EXPECT_EQ(enemy.m_attachedEffects[0]->endTime, GameTime() + 55 * 15);
            }
        }
        EXPECT_EQ(sleepers, limit);
        // Every visual and creature of this round leaves the area.
        for (CSpellVisualCell* pFizzle : VisualsAt("SE10FIZZ", enemies[4]->m_pos))
            pFizzle->RemoveAndDelete();
        for (CGameSprite* pEnemy : enemies)
            visualtest::Kill(*pEnemy);
        visualtest::Kill(caster);
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// Fired by a source that cannot be taken, it deletes itself at once.
TEST_F(PacifTest, ASourceThatCannotBeTakenEndsIt)
{
    auto* pSleep = new CSpellVisualPacif(1);
    EXPECT_FALSE(pSleep->Fire(m_pArea, 987654, -1, kCaster.x, kCaster.y, 0, 0));
    EXPECT_EQ(SharesHeld(), 0);
}

// The factory builds type 222 with its value as the sleep level.
TEST_F(PacifTest, TheFactoryBuildsItWithTheLevel)
{
    CProjectile* pMade = CProjectile::CreateProjectile(222, nullptr, 4, nullptr);
    auto* pSleep = dynamic_cast<CSpellVisualPacif*>(pMade);
    ASSERT_NE(pSleep, nullptr);
    EXPECT_EQ(pSleep->sleepLevel, 4);
    EXPECT_EQ(pSleep->m_countdown, 20);
    EXPECT_EQ(pSleep->m_triggerOnly, 1);
    delete pMade;
}
