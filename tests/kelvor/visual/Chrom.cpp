// The coloured orb: its colour by level and its kick by strength, the
// factory rows that read the caster's strength, the forming at the caster
// and the throw, and the arrival: the effect and view colour of each colour
// on a hit, the fizzle on a miss, and nothing at all at a dead target.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chromtest {

const POINT kCasterAt = {900, 700};
const POINT kTargetAt = {1100, 760};
constexpr uint8_t kEnemy = 255;
constexpr uint32_t kStateAlwaysHit = 0x20;
constexpr int32_t kFormingFrames = 4;

// The opcodes of a creature's timed effects.
std::vector<const CGameEffect*> Effects(CGameSprite& creature)
{
    std::vector<const CGameEffect*> found;
    for (POSITION pos = creature.m_effects.GetHeadPosition(); pos != nullptr;)
        found.push_back(creature.m_effects.GetNext(pos));
    return found;
}

} // namespace chromtest

class ChromTest : public visualtest::VisualTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        // The orb forms in sequence 0 and flies in sequence 1.
        return {{"S006CMBO.BAM", projectiletest::CellFile({chromtest::kFormingFrames, 2})},
                {"S006SPLS.BAM", projectiletest::CellFile(1, 2)},
                {"SE10FIZZ.BAM", projectiletest::CellFile(1, 2)}};
    }
    void SetUp() override
    {
        ProjectileTest::SetUp();
        m_caster = &NewCreature(chromtest::kCasterAt, 2);
    }
    // A target the orb cannot miss but with a roll of 1, and which never
    // saves against a spell.
    CGameSprite& Target()
    {
        CGameSprite& target = NewCreature(chromtest::kTargetAt, chromtest::kEnemy);
        target.GetDerivedStats().m_stateFlags |= chromtest::kStateAlwaysHit;
        target.GetDerivedStats().m_saveVsSpell = 20;
        return target;
    }
    // An orb of the level fired by the caster at the target.
    CSpellVisualChrom* Fire(int16_t level, CGameObject& target)
    {
        auto* pOrb = new CSpellVisualChrom(level, 18, 0);
        EXPECT_TRUE(pOrb->Fire(m_pArea, m_caster->GetId(), target.GetId(), 0, 0, 45, CGameObject::LIST_FRONT));
        m_pArea->RefreshObjectLists();
        return pOrb;
    }
    // Every spell visual registered but the ones listed.
    std::vector<CSpellVisualCell*> VisualsBut(const std::vector<CSpellVisualCell*>& known)
    {
        std::vector<CSpellVisualCell*> found;
        for (CSpellVisualCell* pVisual : All<CSpellVisualCell>())
            if (std::find(known.begin(), known.end(), pVisual) == known.end())
                found.push_back(pVisual);
        return found;
    }
    void EndTints()
    {
        for (CGameScreenTint* pTint : All<CGameScreenTint>())
            pTint->RemoveFromArea();
    }

    CGameSprite* m_caster = nullptr;
};

// Levels 1..12 pick the twelve colours (below and above clamped), tinting
// the orb; the kick is (4 x strength + exceptional strength / 25) << 10,
// strength kept to 0..25 and exceptional strength to 0..100.
TEST_F(ChromTest, ColourComesFromTheLevelAndTheKickFromTheStrength)
{
    struct Case {
        int16_t level;
        int16_t strength;
        int16_t extra;
        int16_t index;
        COLORREF colour;
        int32_t kick;
    };
    const Case cases[] = {
        {1, 18, 100, 0, RGB(255, 255, 255), (72 + 4) << 10},
        {0, 18, 99, 0, RGB(255, 255, 255), (72 + 3) << 10},
        {-4, 10, 0, 0, RGB(255, 255, 255), 40 << 10},
        {4, 3, 24, 3, RGB(255, 255, 0), 12 << 10},
        {5, 3, 25, 4, RGB(50, 255, 0), 13 << 10},
        {6, 30, 200, 5, RGB(0, 255, 200), (100 + 4) << 10},
        {7, -5, -50, 6, RGB(0, 0, 255), 0},
        {10, 25, 0, 9, RGB(180, 0, 255), 100 << 10},
        {12, 1, 0, 11, RGB(0, 0, 0), 4 << 10},
        {40, 1, 0, 11, RGB(0, 0, 0), 4 << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CSpellVisualChrom orb(c.level, c.strength, c.extra);
        EXPECT_EQ(orb.colourIndex, c.index);
        EXPECT_EQ(CSpellVisualChrom::Colour(orb.colourIndex), c.colour);
        EXPECT_EQ(orb.m_pMainCell->m_imageState.GetTintColor(), c.colour);
        EXPECT_EQ(orb.throwKick, c.kick);
    }

    CSpellVisualChrom orb(3, 18, 0);
    EXPECT_EQ(orb.m_cell, CResourceName("S006CMBO"));
    EXPECT_EQ(orb.wallOcclusion, 1);
    EXPECT_EQ(orb.m_drawFlags, CSpellVisualCell::DRAW_LUMINANCE);
    EXPECT_EQ(orb.m_blendValue, 0x80);
    EXPECT_EQ(orb.playMode, 0);
    EXPECT_EQ(orb.m_speed, 0);
    EXPECT_EQ(orb.m_heightMapOffset, 1);
    EXPECT_EQ(orb.m_directionCount, 1);
    EXPECT_EQ(orb.m_launchFromHeightFlag, 0);
    EXPECT_TRUE(orb.m_fireSound.IsEmpty());
    EXPECT_TRUE(orb.m_arrivalSound.IsEmpty());
    EXPECT_EQ(orb.m_pMainCell->GetSequence(), 0);
}

// Types 24 and 279 read a creature's strength and exceptional strength as
// signed bytes (type 279 always orange); any other source throws with the
// value as its strength, as does no source at all.
TEST_F(ChromTest, TheFactoryRowsReadTheCreaturesStrength)
{
    CGameSprite& strong = NewCreature({600, 600}, 2);
    strong.GetDerivedStats().m_strength = 18;
    strong.GetDerivedStats().m_strengthExtra = 100;
    CGameSprite& odd = NewCreature({640, 600}, 2);
    odd.GetDerivedStats().m_strength = 18;
    odd.GetDerivedStats().m_strengthExtra = static_cast<int8_t>(-56);    // 200 read unsigned
    CGameObject& plain = NewPlainObject({680, 600});
    struct Case {
        uint16_t type;
        CGameObject* source;
        int16_t value;
        int16_t index;
        int32_t kick;
    };
    const Case cases[] = {
        {24, &strong, 5, 4, (72 + 4) << 10},
        {279, &strong, 5, 2, (72 + 4) << 10},
        {24, &odd, 9, 8, 72 << 10},
        {24, nullptr, 5, 4, 20 << 10},
        {279, nullptr, 5, 4, 20 << 10},
        {24, &plain, 30, 11, 100 << 10},
        {279, &plain, 7, 6, 28 << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.value);
        std::unique_ptr<CProjectile> pMade(CProjectile::CreateProjectile(c.type, c.source, c.value, nullptr));
        auto* pOrb = dynamic_cast<CSpellVisualChrom*>(pMade.get());
        ASSERT_NE(pOrb, nullptr);
        EXPECT_EQ(pOrb->GetProjectileIndex(), c.type - 1);
        EXPECT_EQ(pOrb->colourIndex, c.index);
        EXPECT_EQ(pOrb->throwKick, c.kick);
        EXPECT_TRUE(pOrb->m_fireSound.IsEmpty());
    }
}

// It forms at the caster, at the visuals' pace, and on the update that
// shows the last forming frame it is thrown: speed 15, the flight
// sequence, every frame, kicked up by the kick and falling back by a
// sixteenth of it an update. Then it flies to the target and arrives.
TEST_F(ChromTest, ItFormsAtTheCasterAndIsThrownWithItsKick)
{
    CGameSprite& target = Target();
    auto* pOrb = new CSpellVisualChrom(5, 18, 100);
    ASSERT_TRUE(pOrb->Fire(m_pArea, m_caster->GetId(), target.GetId(), 0, 0, 45, CGameObject::LIST_FRONT));
    const int32_t id = pOrb->GetId();
    const POINT start = pOrb->m_pos;
    EXPECT_LT(std::abs(start.x - chromtest::kCasterAt.x), 40);
    for (int i = 1; i < chromtest::kFormingFrames - 1; ++i) {
        pOrb->Update();
        EXPECT_EQ(pOrb->m_speed, 0);
        EXPECT_EQ(pOrb->m_pMainCell->GetSequence(), 0);
    }
    EXPECT_EQ(pOrb->m_updateMask, 2u);
    pOrb->Update();
    EXPECT_EQ(pOrb->m_speed, 15);
    EXPECT_EQ(pOrb->m_pMainCell->GetSequence(), 1);
    EXPECT_EQ(pOrb->playMode, 2);
    EXPECT_EQ(pOrb->m_updateMask, 0u);
    EXPECT_EQ(pOrb->m_drift.x, 0);
    EXPECT_EQ(pOrb->m_drift.y, -((72 + 4) << 10));
    EXPECT_EQ(pOrb->m_driftDecay, ((72 + 4) << 10) / 16);
    EXPECT_EQ(pOrb->m_driftingFlag, 1);
    EXPECT_EQ(pOrb->m_pos.x, start.x);

    // The first flight step rises by the kick less its decay.
    pOrb->Update();
    EXPECT_LT(pOrb->m_pos.y, start.y - 40);
    const int16_t hp = target.GetBaseHitPoints();
    for (int i = 0; i < 200 && Registered(id); ++i)
        pOrb->Update();
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(target.GetBaseHitPoints(), hp);
    // Colour 4 stuns on its hit.
    bool bStunned = false;
    for (const CGameEffect* pEffect : chromtest::Effects(target))
        bStunned = bStunned || pEffect->opcode == CGameEffect::OPCODE_STUN;
    EXPECT_TRUE(bStunned);
    EndTints();
    EXPECT_EQ(SharesHeld(), 0);
}

// An orb whose cell cannot be read has nothing to form: it is thrown on its
// first update instead of waiting at its caster for ever.
TEST_F(ChromTest, AnOrbWithoutItsCellIsThrownAtOnce)
{
    CGameSprite& target = Target();
    auto* pOrb = new CSpellVisualChrom(5, 10, 0);
    pOrb->SetCell(CResourceName("NOSUCH"), CSpellVisualCell::DRAW_LUMINANCE);
    ASSERT_TRUE(pOrb->Fire(m_pArea, m_caster->GetId(), target.GetId(), 0, 0, 45, CGameObject::LIST_FRONT));
    const int32_t id = pOrb->GetId();
    pOrb->Update();
    EXPECT_EQ(pOrb->m_speed, 15);
    for (int i = 0; i < 200 && Registered(id); ++i)
        pOrb->Update();
    EXPECT_FALSE(Registered(id));
    EndTints();
    EXPECT_EQ(SharesHeld(), 0);
}

// On a hit each colour hands over its effect (power 1, dispellable, a save
// vs spell avoids it) with the orb's own effects, splashes in its colour
// and colours the view: the red orb with a flash, the others with a tint
// from the colour to the view's light.
TEST_F(ChromTest, AHitHandsOverTheColoursEffectAndColoursTheView)
{
    struct Case {
        int16_t index;
        uint16_t opcode;    // 0: none
        int32_t param2;
        int32_t low;
        int32_t high;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0},
        {2, 0, 0, 0, 0},
        {3, 0, 0, 0, 0},
        {4, CGameEffect::OPCODE_STUN, 0, 10, 25},
        {5, CGameEffect::OPCODE_SLEEP, 0, 10, 25},
        {6, CGameEffect::OPCODE_HOLD_CREATURE, 2, 30, 100},
        {7, CGameEffect::OPCODE_HOLD_CREATURE, 2, 30, 100},
        {8, CGameEffect::OPCODE_HOLD_CREATURE, 2, 30, 100},
        {9, 0, 0, 0, 0},
        {10, 0, 0, 0, 0},
        {11, CGameEffect::OPCODE_HOLD_CREATURE, 2, 10, 40},
    };
    const COLORREF light = m_pArea->viewport.GetGlobalLighting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        CGameSprite& target = Target();
        CSpellVisualChrom* pOrb = Fire(static_cast<int16_t>(c.index + 1), target);
        pOrb->AddEffect(projectiletest::Glow());
        const int32_t id = pOrb->GetId();
        const std::vector<CSpellVisualCell*> before = All<CSpellVisualCell>();
        const size_t flashes = All<CGameScreenFlash>().size();
        crt::srand(11);
        pOrb->OnArrival();
        EXPECT_FALSE(Registered(id));

        std::vector<uint16_t> opcodes;
        for (const CGameEffect* pEffect : chromtest::Effects(target)) {
            opcodes.push_back(pEffect->opcode);
            if (pEffect->opcode == c.opcode && c.opcode != 0) {
                EXPECT_EQ(pEffect->param2, c.param2);
                EXPECT_EQ(pEffect->power, 1);
                EXPECT_EQ(pEffect->saveType, 1);
                EXPECT_EQ(pEffect->sourceId, m_caster->GetId());
            }
        }
        // The orb's own glow first; a colour's effect may bring companions
        // of its own.
        ASSERT_FALSE(opcodes.empty());
        EXPECT_EQ(opcodes[0], CGameEffect::OPCODE_COLORGLOW_SOLID);
        if (c.opcode == 0)
            EXPECT_EQ(opcodes.size(), 1u);
        else
            EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), c.opcode), 1);

        const std::vector<CSpellVisualCell*> made = VisualsBut(before);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->m_cell, CResourceName("S006SPLS"));
        EXPECT_EQ(made[0]->m_pMainCell->m_imageState.GetTintColor(), CSpellVisualChrom::Colour(c.index));
        EXPECT_EQ(made[0]->m_listType, CGameObject::LIST_FRONT);

        const std::vector<CGameScreenTint*> tints = All<CGameScreenTint>();
        if (c.index == 1) {
            EXPECT_EQ(All<CGameScreenFlash>().size(), flashes + 1);
            EXPECT_TRUE(tints.empty());
        } else {
            EXPECT_EQ(All<CGameScreenFlash>().size(), flashes);
            ASSERT_EQ(tints.size(), 1u);
            const COLORREF colour = CSpellVisualChrom::Colour(c.index);
            EXPECT_EQ(tints[0]->colourLow, colour);
            EXPECT_EQ(tints[0]->colourHigh, light);
            auto step = [](uint8_t l, uint8_t v) { return l > v ? 4 : l < v ? -4 : 0; };
            EXPECT_EQ(tints[0]->stepR, step(GetRValue(light), GetRValue(colour)));
            EXPECT_EQ(tints[0]->stepG, step(GetGValue(light), GetGValue(colour)));
            EXPECT_EQ(tints[0]->stepB, step(GetBValue(light), GetBValue(colour)));
        }
        EndTints();
    }
    EXPECT_EQ(SharesHeld(), 0);
}

// The durations are drawn after the roll to hit: 10 + rand() % 16 for a
// stun.
TEST_F(ChromTest, TheEffectsDurationIsDrawnAfterTheRoll)
{
    CGameSprite& target = Target();
    CSpellVisualChrom* pOrb = Fire(5, target);
    crt::srand(23);
    crt::rand();    // the roll to hit
    const int32_t duration = 10 + crt::rand() % 16;
    crt::srand(23);
    pOrb->OnArrival();
    bool bFound = false;
    for (const CGameEffect* pEffect : chromtest::Effects(target))
        if (pEffect->opcode == CGameEffect::OPCODE_STUN) {
            bFound = true;
            EXPECT_EQ(pEffect->duration - static_cast<int32_t>(m_game->m_clock.m_gameTime), duration * 15);
        }
    EXPECT_TRUE(bFound);
    EndTints();
}

// A miss splashes and fizzles in the orb's colour with "MAGIC01"; the
// target gets nothing, not even what the orb carried.
TEST_F(ChromTest, AMissFizzlesInTheOrbsColour)
{
    CGameSprite& target = NewCreature(chromtest::kTargetAt, chromtest::kEnemy);
    target.GetDerivedStats().m_armorClass = -100;
    m_caster->GetDerivedStats().m_thac0 = 100;
    // A seed whose roll is not the natural 20.
    unsigned seed = 1;
    for (;; ++seed) {
        crt::srand(seed);
        if (crt::rand() % 20 + 1 + 3 < 20)
            break;
    }
    CSpellVisualChrom* pOrb = Fire(7, target);
    pOrb->AddEffect(projectiletest::Glow());
    const std::vector<CSpellVisualCell*> before = All<CSpellVisualCell>();
    crt::srand(seed);
    pOrb->OnArrival();
    EXPECT_TRUE(chromtest::Effects(target).empty());
    const std::vector<CSpellVisualCell*> made = VisualsBut(before);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->m_cell, CResourceName("S006SPLS"));
    EXPECT_EQ(made[1]->m_cell, CResourceName("SE10FIZZ"));
    EXPECT_EQ(made[1]->m_fireSound, CResourceName("MAGIC01"));
    EXPECT_EQ(made[1]->m_pMainCell->m_imageState.GetTintColor(), RGB(0, 0, 255));
    EXPECT_TRUE(All<CGameScreenTint>().empty());
    EXPECT_EQ(SharesHeld(), 0);
}

// At a dead target, one that is no creature, or a source that is gone, the
// orb vanishes without a splash, a sound or a roll.
TEST_F(ChromTest, ItVanishesAtADeadTargetWithoutSplashOrSound)
{
    CGameSprite& dead = Target();
    visualtest::Kill(dead);
    CGameObject& plain = NewPlainObject(chromtest::kTargetAt);
    for (CGameObject* pTarget : {static_cast<CGameObject*>(&dead), &plain}) {
        CSpellVisualChrom* pOrb = Fire(5, *pTarget);
        pOrb->AddEffect(projectiletest::Glow());
        const int32_t id = pOrb->GetId();
        const std::vector<CSpellVisualCell*> before = All<CSpellVisualCell>();
        crt::srand(4);
        const int next = crt::rand();
        crt::srand(4);
        pOrb->OnArrival();
        EXPECT_FALSE(Registered(id));
        EXPECT_TRUE(VisualsBut(before).empty());
        EXPECT_EQ(crt::rand(), next);
    }
    EXPECT_TRUE(chromtest::Effects(dead).empty());

    CGameSprite& target = Target();
    CSpellVisualChrom* pOrb = Fire(5, target);
    const int32_t id = pOrb->GetId();
    pOrb->m_sourceId = 0x7FFF1234;
    const std::vector<CSpellVisualCell*> before = All<CSpellVisualCell>();
    pOrb->OnArrival();
    EXPECT_FALSE(Registered(id));
    EXPECT_TRUE(VisualsBut(before).empty());
    EXPECT_TRUE(All<CGameScreenTint>().empty());
    EXPECT_EQ(SharesHeld(), 0);
}
