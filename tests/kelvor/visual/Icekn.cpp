// The thrown ice knife: the ability and the further throws its caster's
// level gives, what goes to the caster and what is carried, the hit with its
// cold burst, the missed knife that lies as a trap until it melts, and what
// the cold burst reports.
#include "visual/SpellVisualSequences.h"

#include "kelvor/visual/VisualHarness.h"

#include "fixtures/GameFormatWriter.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace icekntest {

constexpr uint8_t kCasterEa = 128;
constexpr uint8_t kTargetEa = 6;
const POINT kCentre = {1000, 650};
// An armour class that every roll but a 1 hits, and one that only a 20 hits.
constexpr int16_t kEasyArmour = 100;
constexpr int16_t kHardArmour = -100;
// The knife's cell: its larger side is the lying knife's reach.
constexpr uint16_t kKnifeWidth = 20;
constexpr uint16_t kKnifeHeight = 12;
constexpr uint16_t kMinLevels[] = {1, 3, 5, 10};

// The knife's spell, of spell type 1, with its glows for each minimum level.
std::string KnifeSpell()
{
    return visualtest::GlowSpell(1, kMinLevels);
}

} // namespace icekntest

using icekntest::kCentre;

class IceknTest : public ProjectileTest {
protected:
    std::vector<std::pair<std::string, std::string>> ExtraFiles() override
    {
        return {{"S025PROJ.BAM", projectiletest::CellFile(16, 2, icekntest::kKnifeWidth, icekntest::kKnifeHeight)},
                {"S025PTRZ.BAM", projectiletest::CellFile(16, 2)},
                {"S025COLD.BAM", projectiletest::CellFile(2, 3)},
                {"S025MELT.BAM", projectiletest::CellFile(16, 3)},
                {"SPWI207.SPL", icekntest::KnifeSpell()}};
    }

    // A single-class mage of the level.
    CGameSprite& Caster(uint8_t level, POINT at = {kCentre.x - 150, kCentre.y})
    {
        CGameSprite& caster = NewCreature(at, icekntest::kCasterEa);
        visualtest::SetClassLevel(caster, CComputedStats::CLASS_MAGE, level);
        return caster;
    }
    CGameSprite& Target(POINT at = kCentre, int16_t armour = icekntest::kEasyArmour)
    {
        CGameSprite& creature = NewCreature(at, icekntest::kTargetEa);
        creature.GetDerivedStats().m_armorClass = armour;
        return creature;
    }
    void JoinParty(CGameSprite& creature) { visualtest::JoinParty(*m_game, creature); }

    // The factory's knife, launched from the caster at the target and
    // standing in the area's lists.
    CSpellVisualIcekn* Throw(CGameSprite& caster, CGameObject& target)
    {
        auto* pKnife = dynamic_cast<CSpellVisualIcekn*>(CProjectile::CreateProjectile(221, &caster, 0, nullptr));
        EXPECT_NE(pKnife, nullptr);
        if (pKnife == nullptr)
            return nullptr;
        if (!pKnife->Fire(m_pArea, caster.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0))
            return nullptr;
        m_pArea->RefreshObjectLists();
        return pKnife;
    }
    // Updates the knife (advancing the game time one tick each) until it is
    // gone or the condition holds; the number of updates run.
    template <class Done>
    int UpdateUntil(CSpellVisualIcekn* pKnife, Done done, int most = 400)
    {
        const int32_t id = pKnife->GetId();
        int updates = 0;
        while (Registered(id) && !done() && updates < most) {
            ++m_game->m_clock.m_gameTime;
            pKnife->Update();
            ++updates;
        }
        return updates;
    }
    int VisualsOf(const char* cell)
    {
        m_pArea->RefreshObjectLists();
        int n = 0;
        for (CProjectile* pProjectile : Projectiles())
            if (auto* pVisual = dynamic_cast<CSpellVisualCell*>(pProjectile))
                if (pVisual->m_cell == CResourceName(cell))
                    ++n;
        return n;
    }
};

// The factory's knife flies at once, as its constructor sets it up.
TEST_F(IceknTest, TheFactoryKnifeFliesAtOnce)
{
    auto* pKnife = dynamic_cast<CSpellVisualIcekn*>(CProjectile::CreateProjectile(221, nullptr, 0, nullptr));
    ASSERT_NE(pKnife, nullptr);
    EXPECT_EQ(pKnife->launchAtOnce, 1);
    EXPECT_EQ(pKnife->GetSpeed(), 30);
    EXPECT_EQ(pKnife->m_directionCount, 16);
    EXPECT_EQ(pKnife->m_mirrorFlag, 1);
    EXPECT_EQ(pKnife->m_launchFromHeightFlag, 1);
    EXPECT_EQ(pKnife->m_updateMask, 0);
    EXPECT_EQ(pKnife->m_sparkleTrailFlag, 1);
    EXPECT_EQ(pKnife->m_sparkleColour, 2);
    EXPECT_EQ(pKnife->m_fireSound, CResourceName("ICEKN04"));
    EXPECT_EQ(pKnife->m_arrivalSound, CResourceName("ICEKN05"));
    EXPECT_EQ(pKnife->GetDrawFlags(), 0x40u);
    EXPECT_EQ(pKnife->GetBlendValue(), 0x80);
    EXPECT_EQ(pKnife->playMode, 2);
    EXPECT_EQ(pKnife->frameSize.cx, icekntest::kKnifeWidth);
    EXPECT_EQ(pKnife->frameSize.cy, icekntest::kKnifeHeight);
    delete pKnife;
}

// The caster's level (at least 3) picks the last ability it reaches; the
// factory's knife adds (level >> 1) - 1 further throws, at most 4. The
// caster's own effect reaches it at Fire; the others are carried. A source
// that is no creature casts at level 3, keeps nothing and gains nothing.
TEST_F(IceknTest, TheCasterLevelChoosesTheAbilityAndTheFurtherThrows)
{
    struct Case {
        uint8_t level;
        int16_t casterLevel;
        int32_t throws;
        int32_t ability;   // its minimum level
    };
    const Case cases[] = {
        {1, 3, 0, 3}, {3, 3, 0, 3}, {4, 4, 1, 3}, {6, 6, 2, 5}, {10, 10, 4, 10}, {14, 14, 4, 10},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        CGameSprite& caster = Caster(c.level, {kCentre.x - 150, kCentre.y + 40 * row});
        CGameSprite& target = Target({kCentre.x, kCentre.y + 40 * row});
        ++row;
        caster.m_castCounter = 1;
        CSpellVisualIcekn* pKnife = Throw(caster, target);
        ASSERT_NE(pKnife, nullptr);
        EXPECT_EQ(pKnife->casterLevel, c.casterLevel);
        EXPECT_EQ(caster.m_castCounter, 1 + c.throws);
        const int32_t base = 10 * c.ability;
        EXPECT_EQ(visualtest::Params(pKnife->m_effectList), (std::vector<int32_t>{base, base + 2}));
        EXPECT_EQ(visualtest::Params(caster.m_effects), (std::vector<int32_t>{base + 1}));
        EXPECT_TRUE(target.m_effects.IsEmpty());
        pKnife->RemoveAndDelete();
    }

    CGameObject& plain = NewPlainObject({kCentre.x - 150, kCentre.y - 80});
    CGameSprite& target = Target({kCentre.x, kCentre.y - 80});
    auto* pKnife = dynamic_cast<CSpellVisualIcekn*>(CProjectile::CreateProjectile(221, &plain, 0, nullptr));
    ASSERT_NE(pKnife, nullptr);
    ASSERT_TRUE(pKnife->Fire(m_pArea, plain.GetId(), target.GetId(), target.m_pos.x, target.m_pos.y, 0, 0));
    EXPECT_EQ(pKnife->casterLevel, 3);
    EXPECT_EQ(visualtest::Params(pKnife->m_effectList), (std::vector<int32_t>{30, 32}));
    EXPECT_EQ(pKnife->sourceIsCreature, 0);
    EXPECT_EQ(SharesHeld(), 0);
}

// The caster's power percentage scales the first parameter of the effects
// whose timing, without the dispellable bit, is 0; a permanent one keeps it.
TEST_F(IceknTest, ThePowerPercentageScalesTimedEffects)
{
    CGameSprite& caster = Caster(10);
    caster.GetDerivedStats().m_spellDurationModMage = 50;
    CGameSprite& target = Target();
    CSpellVisualIcekn* pKnife = Throw(caster, target);
    ASSERT_NE(pKnife, nullptr);
    EXPECT_EQ(visualtest::Params(pKnife->m_effectList), (std::vector<int32_t>{50, 102}));
    EXPECT_EQ(visualtest::Params(caster.m_effects), (std::vector<int32_t>{50}));
}

// A hit delivers what the knife carries and bursts into cold: the target
// gets a cold hit and a to-hit loss, two cold visuals show on it, and the
// knife is gone. The loss is built while the knife's end time is still 0:
// its duration is (0 - game time) / 15 in unsigned 32-bit arithmetic.
// Throws left re-arm the target picking for the party member.
TEST_F(IceknTest, AHitDeliversAndBurstsIntoCold)
{
    CGameSprite& caster = Caster(10);
    JoinParty(caster);
    CGameSprite& target = Target();
    // No saving throw keeps the loss off.
    target.GetDerivedStats().m_saveVsSpell = 127;
    CSpellVisualIcekn* pKnife = Throw(caster, target);
    ASSERT_NE(pKnife, nullptr);
    EXPECT_EQ(pKnife->sourceIsPartyMember, 1);
    EXPECT_EQ(caster.m_castCounter, 4);
    m_game->interactionMode = 0;
    const int32_t id = pKnife->GetId();
    crt::srand(1);
    UpdateUntil(pKnife, [] { return false; });
    const uint32_t arrivedAt = m_game->m_clock.m_gameTime;
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(VisualsOf("S025COLD"), 2);
    EXPECT_GT(VisualsOf("S025PTRZ"), 0);

    const std::vector<int32_t> glows = visualtest::Params(target.m_effects);
    EXPECT_NE(std::find(glows.begin(), glows.end(), 100), glows.end());
    EXPECT_NE(std::find(glows.begin(), glows.end(), 102), glows.end());
    const std::vector<CGameEffect*> losses = visualtest::OfOpcode(target.m_effects, CGameEffect::OPCODE_THAC0);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0]->param1, -2);
    EXPECT_EQ(losses[0]->durationSeconds, static_cast<int32_t>((0u - arrivedAt) / 15u));
    EXPECT_GT(losses[0]->durationSeconds, 286000000);

    EXPECT_EQ(m_game->interactionMode, 2);
    EXPECT_EQ(m_game->targetKind, 20);
    EXPECT_EQ(SharesHeld(), 0);
}

// A miss flies on past the target, falls to the ground and lies there
// keeping its effects; a caster below level 3 throws at level 3, so it melts
// 135 game ticks after the miss, leaving its melting cell.
TEST_F(IceknTest, AMissedKnifeLiesAndMeltsAfterItsLevelTimesFortyFive)
{
    CGameSprite& caster = Caster(1);
    CGameSprite& target = Target(kCentre, icekntest::kHardArmour);
    CSpellVisualIcekn* pKnife = Throw(caster, target);
    ASSERT_NE(pKnife, nullptr);
    const int32_t id = pKnife->GetId();
    crt::srand(1);
    UpdateUntil(pKnife, [&] { return pKnife->m_targetId == -1; });
    ASSERT_TRUE(Registered(id));
    const uint32_t missedAt = m_game->m_clock.m_gameTime;
    EXPECT_EQ(pKnife->endTime, missedAt + 135);
    EXPECT_EQ(pKnife->m_effectList.GetCount(), 2);
    EXPECT_TRUE(target.m_effects.IsEmpty());

    // Moved off so that the lying knife has nobody within reach.
    target.m_pos = {kCentre.x, kCentre.y - 300};
    UpdateUntil(pKnife, [&] { return pKnife->m_height == 0; });
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(pKnife->m_updateMask, 15);
    EXPECT_EQ(pKnife->useGlobalTint, 1);
    EXPECT_EQ(pKnife->m_effectList.GetCount(), 2);

    UpdateUntil(pKnife, [] { return false; });
    EXPECT_FALSE(Registered(id));
    EXPECT_EQ(m_game->m_clock.m_gameTime, missedAt + 135);
    EXPECT_EQ(VisualsOf("S025MELT"), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

// A creature that steps near the lying knife before it melts takes what the
// knife carries, with the cold, and the knife is gone.
TEST_F(IceknTest, TheLyingKnifeHitsWhoeverStepsNear)
{
    CGameSprite& caster = Caster(6);
    CGameSprite& target = Target(kCentre, icekntest::kHardArmour);
    CSpellVisualIcekn* pKnife = Throw(caster, target);
    ASSERT_NE(pKnife, nullptr);
    const int32_t id = pKnife->GetId();
    crt::srand(1);
    UpdateUntil(pKnife, [&] { return pKnife->m_targetId == -1; });
    target.m_pos = {kCentre.x, kCentre.y - 300};
    UpdateUntil(pKnife, [&] { return pKnife->m_height == 0; });
    ASSERT_TRUE(Registered(id));
    // Lying and waiting: nobody near.
    UpdateUntil(pKnife, [] { return false; }, 20);
    ASSERT_TRUE(Registered(id));

    CGameSprite& passer = Target({pKnife->m_pos.x + 5, pKnife->m_pos.y});
    UpdateUntil(pKnife, [] { return false; }, 1);
    EXPECT_FALSE(Registered(id));
    const std::vector<int32_t> glows = visualtest::Params(passer.m_effects);
    EXPECT_NE(std::find(glows.begin(), glows.end(), 50), glows.end());
    EXPECT_NE(std::find(glows.begin(), glows.end(), 52), glows.end());
    EXPECT_EQ(VisualsOf("S025COLD"), 2);
    EXPECT_EQ(SharesHeld(), 0);
}

// The cold burst answers whether the range query found anything at all:
// a plain object or a dead creature is a find, though neither gets a
// projectile or a cold visual.
TEST_F(IceknTest, TheColdBurstReportsAnyFind)
{
    struct Case {
        const char* name;
        int near;   // 0 nothing, 1 a plain object, 2 a dead creature
        bool found;
    };
    const Case cases[] = {{"nothing", 0, false}, {"a plain object", 1, true}, {"a dead creature", 2, true}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT at = {kCentre.x - 150 + 150 * row++, kCentre.y + 60};
        CGameSprite* pDead = nullptr;
        if (c.near == 1) {
            // Typed as doors and containers are: an untyped object is no
            // find at all.
            CGameObject& plain = NewPlainObject({at.x + 10, at.y});
            plain.m_typeAI = CAIObjectType(icekntest::kTargetEa, 0, 0, 0, 0, 0, 0, -1, 0, 0);
        }
        if (c.near == 2) {
            pDead = &Target({at.x + 10, at.y});
            visualtest::Kill(*pDead);
        }
        // A knife lying at the point, placed by hand.
        auto* pKnife = new CSpellVisualIcekn(1, CResourceName("S025PROJ"));
        ASSERT_TRUE(pKnife->PlaceInArea(m_pArea, at, 0, CGameObject::LIST_SORTED, CResourceName(), 3, 0, 1));
        pKnife->m_area = m_pArea;
        m_pArea->RefreshObjectLists();
        EXPECT_EQ(pKnife->ColdBurst(30), c.found);
        if (pDead != nullptr)
            EXPECT_TRUE(pDead->m_effects.IsEmpty());
        pKnife->RemoveAndDelete();
    }
    EXPECT_EQ(VisualsOf("S025COLD"), 0);
    EXPECT_EQ(SharesHeld(), 0);
}
