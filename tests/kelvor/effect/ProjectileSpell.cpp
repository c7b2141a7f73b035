// The spell projectiles launched at the target: what the acid and the
// lightning carry (as the target receives it), the lightning's dice, the
// raising visual, and which targets are passed over.
#include "kelvor/effect/EffectHarness.h"

#include "crt/Crt.h"
#include "visual/SpellVisualSequences.h"

#include "fixtures/GameFormatWriter.h"

#include <map>
#include <memory>
#include <vector>

namespace {

class ProjectileSpellTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        fixtures::AbilityFileWriter::SpellHeader header;
        header.spellType = 1;
        InstallFiles("spl", {{"SPWI201", fixtures::AbilityFileWriter::Spell()
                                             .SetSpellHeader(header)
                                             .AddSpellAbility(fixtures::AbilityFileWriter::SpellAbility())
                                             .Bytes()}});
        m_caster = NewCreatureAt({100, 100});
        ASSERT_NE(m_caster, nullptr);
    }

    // A mage of the level standing at (300, 200), 12 above the ground, that
    // keeps what it is handed.
    NotingCreature* Target(uint8_t level)
    {
        NotingCreature* pTarget = NewNotingCreature();
        if (pTarget == nullptr)
            return nullptr;
        pTarget->AddToArea(m_area, {300, 200}, 12, 0);
        // The serpent that carries the acid reads its target's frame.
        delete pTarget->m_animation.m_animationType;
        pTarget->m_animation.m_animationType = new creaturetest::TestAnimationType;
        pTarget->m_typeAI.m_class = CComputedStats::CLASS_MAGE;
        pTarget->m_derivedStats.m_level1 = level;
        SetBase16(pTarget, CGameSprite::OFS_HIT_POINTS, 10);
        return pTarget;
    }
    std::unique_ptr<CGameEffect> Spell(NotingCreature* pTarget, int32_t kind)
    {
        auto pEffect = Effect(CGameEffect::OPCODE_PROJECTILE_SPELL, 0, kind);
        EXPECT_NE(dynamic_cast<CGameEffectProjectileSpell*>(pEffect.get()), nullptr);
        pEffect->sourceId = m_caster->GetId();
        pEffect->targetId = pTarget->GetId();
        return pEffect;
    }
    // The serpent flying in the area and what it carries to its target.
    CSpellVisualAdder* Serpent()
    {
        m_area->RefreshObjectLists();
        CSpellVisualAdder* pSerpent = nullptr;
        areaobjects::VisitObjects(Game().m_objectRegistry,
                                  {&m_area->objectsSorted, &m_area->objectsBack, &m_area->objectsFront},
                                  [&](CGameObject& object, CPtrList*) {
                                      pSerpent = dynamic_cast<CSpellVisualAdder*>(&object);
                                      return pSerpent != nullptr;
                                  });
        return pSerpent;
    }
    // The spell cells of the resource standing in the area, with whether
    // each is in the front list (else the back one).
    std::vector<std::pair<CSpellVisualCell*, bool>> CellsOf(const char* resource)
    {
        std::vector<std::pair<CSpellVisualCell*, bool>> cells;
        m_area->RefreshObjectLists();
        areaobjects::VisitObjects(Game().m_objectRegistry,
                                  {&m_area->objectsFront, &m_area->objectsBack, &m_area->objectsSorted},
                                  [&](CGameObject& object, CPtrList* pList) {
                                      auto* pCell = dynamic_cast<CSpellVisualCell*>(&object);
                                      if (pCell != nullptr && pCell->m_cell == CResourceName(resource))
                                          cells.emplace_back(pCell, pList == &m_area->objectsFront);
                                      return false;
                                  });
        return cells;
    }
    static std::vector<const CGameEffect*> Carried(CProjectile& projectile)
    {
        std::vector<const CGameEffect*> effects;
        for (POSITION pos = projectile.m_effectList.GetHeadPosition(); pos != nullptr;)
            effects.push_back(projectile.m_effectList.GetNext(pos));
        return effects;
    }
    static std::vector<uint16_t> HandedOpcodes(const NotingCreature& target)
    {
        std::vector<uint16_t> opcodes;
        for (const NotingCreature::Handed& handed : target.handed)
            opcodes.push_back(handed.opcode);
        return opcodes;
    }

    CGameSprite* m_caster = nullptr;
};

// The acid carries a glow and a tint of 5 seconds per hit from the caster,
// the acid visual, and one hit per three caster levels (plus one) from the
// target itself, delayed by 75 ticks each; the serpent that carries it all
// to the target strikes later.
TEST_F(ProjectileSpellTest, TheAcidCarriesOneHitPerThreeLevels)
{
    struct Case {
        uint8_t level;
        int32_t hits;
    };
    for (const Case& c : {Case{7, 3}, Case{2, 1}, Case{3, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.level));
        NotingCreature* pTarget = Target(c.level);
        ASSERT_NE(pTarget, nullptr);
        auto pEffect = Spell(pTarget, CGameEffectProjectileSpell::KIND_ACID);
        EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pEffect->done, 1);

        CSpellVisualAdder* pSerpent = Serpent();
        ASSERT_NE(pSerpent, nullptr);
        EXPECT_TRUE(pTarget->handed.empty());
        const std::vector<const CGameEffect*> carried = Carried(*pSerpent);
        std::vector<uint16_t> expected = {CGameEffect::OPCODE_COLORGLOW_PULSE, CGameEffect::OPCODE_COLORTINT_SOLID,
                                          CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST};
        expected.insert(expected.end(), c.hits, CGameEffect::OPCODE_DAMAGE);
        std::vector<uint16_t> opcodes;
        for (const CGameEffect* pCarried : carried)
            opcodes.push_back(pCarried->opcode);
        ASSERT_EQ(opcodes, expected);
        for (int i = 0; i < 2; ++i) {
            const CGameEffect& glow = *carried[i];
            EXPECT_EQ(glow.param1, 0x6E6400);
            EXPECT_EQ(glow.param2, 0x100000);
            EXPECT_EQ(glow.timing, CGameEffect::TIMING_DISPELLABLE);
            EXPECT_EQ(glow.duration, static_cast<uint32_t>(5 * c.hits));
            EXPECT_EQ(glow.sourceId, m_caster->GetId());
        }
        const CGameEffect& visual = *carried[2];
        EXPECT_NE(dynamic_cast<const CGameEffectSpellVisualFlags*>(&visual), nullptr);
        EXPECT_TRUE(visual.resource == "S019ACID");
        EXPECT_EQ(visual.param2, 0x320001);
        EXPECT_EQ(visual.timing, 0x101);
        EXPECT_EQ(visual.power, 2);
        EXPECT_EQ(visual.target, 2);
        EXPECT_EQ(visual.sourceId, pTarget->GetId());
        for (int i = 0; i < c.hits; ++i) {
            const CGameEffect& hit = *carried[3 + static_cast<size_t>(i)];
            EXPECT_NE(dynamic_cast<const CGameEffectDamage*>(&hit), nullptr);
            EXPECT_EQ(hit.timing, 0x104);
            EXPECT_EQ(hit.duration, static_cast<uint32_t>(75 * i));
            EXPECT_EQ(hit.param2, CGameEffectDamage::KIND_ACID);
            EXPECT_EQ(hit.diceCount, 2);
            EXPECT_EQ(hit.diceSides, 4);
            EXPECT_EQ(hit.saveType, 0);
            EXPECT_EQ(hit.power, 2);
            EXPECT_EQ(hit.sourceId, pTarget->GetId());
        }
        pSerpent->RemoveAndDelete();
    }
}

// The lightning carries its visual and one hit, saved against as a spell,
// whose dice the roll 1..4 chooses; the roll of 4 takes the tables' first
// entry (2 dice of 2 sides) instead of reading past their end.
TEST_F(ProjectileSpellTest, TheLightningsDiceFollowTheRoll)
{
    const std::map<int, std::pair<int32_t, int32_t>> dice = {{1, {4, 12}}, {2, {5, 4}}, {3, {2, 6}}, {4, {2, 2}}};
    std::map<int, bool> seen;
    for (unsigned seed = 1; seen.size() < dice.size() && seed < 200; ++seed) {
        crt::srand(seed);
        const int roll = 1 + crt::rand() % 4;
        if (seen[roll])
            continue;
        seen[roll] = true;
        SCOPED_TRACE(roll);
        NotingCreature* pTarget = Target(1);
        ASSERT_NE(pTarget, nullptr);
        crt::srand(seed);
        Spell(pTarget, CGameEffectProjectileSpell::KIND_LIGHTNING)->ApplyEffect(pTarget);
        // The lightning flies as a ring of as many balls as the roll, each
        // carrying the visual and the hit to the target.
        const std::vector<CSpellVisualCell*> balls = VisualsInArea("S034BALL");
        ASSERT_EQ(balls.size(), static_cast<size_t>(roll));
        for (CSpellVisualCell* pBall : balls) {
            std::vector<uint16_t> carried;
            for (POSITION pos = pBall->m_effectList.GetHeadPosition(); pos != nullptr;)
                carried.push_back(pBall->m_effectList.GetNext(pos)->opcode);
            EXPECT_EQ(carried, (std::vector<uint16_t>{CGameEffect::OPCODE_SPELL_VISUAL_FLAGS_LAST,
                                                      CGameEffect::OPCODE_DAMAGE}));
        }
        const CGameEffect& visual = *balls[0]->m_effectList.GetHead();
        EXPECT_TRUE(visual.resource == "S031DELC");
        EXPECT_EQ(visual.power, 3);
        const CGameEffect& hit = *balls[0]->m_effectList.GetTail();
        EXPECT_EQ(hit.param2, CGameEffectDamage::KIND_ELECTRICITY);
        EXPECT_EQ(hit.timing, 0x101);
        EXPECT_EQ(hit.saveType, 1);
        EXPECT_EQ(hit.power, 3);
        EXPECT_EQ(hit.diceCount, dice.at(roll).first);
        EXPECT_EQ(hit.diceSides, dice.at(roll).second);
        for (CSpellVisualCell* pBall : balls)
            pBall->RemoveAndDelete();
    }
    EXPECT_EQ(seen.size(), dice.size());
}

// The raising visual is aimed at its target's point and height, in the
// front list, even at the dead: a dead companion rises under it, anybody else
// gets the fizzle there; the acid and lightning pass over the dead (dead
// state, or 10 or more below 0); another kind, or a second pass, only ends.
TEST_F(ProjectileSpellTest, OnlyTheRaisingFliesAtTheDead)
{
    enum Seen { kNothing, kFizzle, kRaising };
    struct Case {
        const char* name;
        int32_t kind;
        int16_t hitPoints;
        uint32_t state;
        bool firstPassDone;
        bool companion;
        Seen seen;
    };
    const Case cases[] = {
        {"raising a living target", 2, 10, 0, false, false, kFizzle},
        {"raising the dead", 2, -20, CComputedStats::STATE_DEAD, false, false, kFizzle},
        {"raising a dead companion", 2, -20, CComputedStats::STATE_DEAD, false, true, kRaising},
        {"acid on the dead", 0, 10, CComputedStats::STATE_DEAD, false, false, kNothing},
        {"lightning on the dead", 1, 10, CComputedStats::STATE_DEAD, false, false, kNothing},
        {"acid at -10", 0, -10, 0, false, false, kNothing},
        {"lightning at -10", 1, -10, 0, false, false, kNothing},
        {"another kind", 3, 10, 0, false, false, kNothing},
        {"second pass", 0, 10, 0, true, false, kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t fizzlesBefore = CellsOf("SE10FIZZ").size();
        const size_t raisingsBefore = CellsOf("SP62RDED").size();
        NotingCreature* pTarget = Target(7);
        ASSERT_NE(pTarget, nullptr);
        SetBase16(pTarget, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(c.hitPoints));
        SetBase32(pTarget, CGameSprite::OFS_STATE_FLAGS, c.state);
        if (c.companion) {
            MakePartyMember(pTarget);
            pTarget->m_derivedStats.m_stateFlags |= c.state;
        }
        auto pEffect = Spell(pTarget, c.kind);
        if (c.firstPassDone)
            pEffect->firstApply = 0;
        EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_TRUE(pTarget->handed.empty());
        const auto fizzles = CellsOf("SE10FIZZ");
        const auto raisings = CellsOf("SP62RDED");
        EXPECT_EQ(fizzles.size(), fizzlesBefore + (c.seen == kFizzle ? 1u : 0u));
        EXPECT_EQ(raisings.size(), raisingsBefore + (c.seen == kRaising ? 2u : 0u));
        if (c.seen == kFizzle) {
            const CSpellVisualCell* pFizzle = fizzles.back().first;
            EXPECT_TRUE(fizzles.back().second);
            EXPECT_EQ(pFizzle->m_pArea, m_area);
            EXPECT_EQ(pFizzle->m_pos.x, 300);
            EXPECT_EQ(pFizzle->m_pos.y, 200);
            EXPECT_EQ(pFizzle->m_height, 12);
        }
        if (c.seen == kRaising) {
            // The front layer is the raising itself; the back one its copy.
            CSpellVisualBless* pRaising = nullptr;
            int32_t nBehind = 0;
            for (const auto& [pCell, bFront] : raisings) {
                if (auto* pBless = dynamic_cast<CSpellVisualBless*>(pCell); pBless != nullptr && bFront)
                    pRaising = pBless;
                else if (!bFront)
                    ++nBehind;
            }
            ASSERT_NE(pRaising, nullptr);
            EXPECT_EQ(nBehind, 1);
            EXPECT_EQ(pRaising->m_pArea, m_area);
            EXPECT_EQ(pRaising->m_sourceId, m_caster->GetId());
            EXPECT_EQ(pRaising->m_targetId, pTarget->GetId());
            EXPECT_EQ(pRaising->m_pos.x, 300);
            EXPECT_EQ(pRaising->m_pos.y, 200);
            EXPECT_EQ(pRaising->m_height, 12);
            Game().m_partyCount = 0;
        }
    }
}

} // namespace
