// The projectile factory: which types build nothing, the index every built
// projectile carries (also through the types that build another type), the
// settings of the area-burst rows, the effects one of them carries, and the
// selectors computed from the source's side.
#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "video/DkVidImage.h"

#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

namespace factorytest {

using Owned = std::unique_ptr<CProjectile>;

Owned Make(uint16_t type, CGameObject* source = nullptr)
{
    return Owned(CProjectile::CreateProjectile(type, source, 1, nullptr));
}

CAIObjectType OfEa(uint8_t allegiance)
{
    CAIObjectType selector(CProjectile::allZeroSelector);
    selector.m_allegiance = allegiance;
    return selector;
}

CProjectileCellGroup* AsGroup(const Owned& projectile)
{
    return dynamic_cast<CProjectileCellGroup*>(projectile.get());
}

std::vector<CGameEffect*> Effects(CProjectile& projectile)
{
    std::vector<CGameEffect*> effects;
    for (POSITION pos = projectile.m_effectList.GetHeadPosition(); pos != nullptr;)
        effects.push_back(projectile.m_effectList.GetNext(pos));
    return effects;
}

// A source that is no creature: an unfired projectile of the side given.
Owned ObjectOfEa(uint8_t allegiance)
{
    Owned object = Make(1);
    object->m_typeAI.m_allegiance = allegiance;
    return object;
}

} // namespace factorytest

using factorytest::AsGroup;
using factorytest::Make;
using factorytest::OfEa;

TEST_F(ProjectileTest, FactoryBuildsEveryTypeWithAClassAndIndexesIt)
{
    const std::set<uint16_t> classless = {6,  9,  14, 19, 21, 29, 31, 34,  36,  39,  43,  44,
                                          46, 58, 60, 61, 62, 63, 99, 106, 107, 258, 262};
    for (uint16_t type : {uint16_t{0}, uint16_t{290}, uint16_t{291}, uint16_t{0x8000}, uint16_t{0xFFFF}})
        EXPECT_EQ(Make(type), nullptr) << type;
    CGameSprite& caster = NewCreature({300, 240}, 2);
    for (CGameObject* source : {static_cast<CGameObject*>(nullptr), static_cast<CGameObject*>(&caster)}) {
        for (uint16_t type = 1; type <= CProjectile::TYPE_COUNT; ++type) {
            factorytest::Owned projectile = Make(type, source);
            if (classless.count(type) != 0) {
                EXPECT_EQ(projectile, nullptr) << type;
                continue;
            }
            // The spell's missile visual is read from the spell, which is
            // not given here.
            if (type == 271) {
                EXPECT_EQ(projectile, nullptr);
                continue;
            }
            ASSERT_NE(projectile, nullptr) << type;
            EXPECT_EQ(projectile->GetProjectileIndex(), type - 1) << type;
        }
    }
}

TEST_F(ProjectileTest, FactoryConfiguresTheAreaBurstRows)
{
    struct Case {
        uint16_t type;
        const char* fire;
        const char* arrival;
        uint8_t launchFromHeight;
        int16_t colour;        // of range 0; -1 none given
        int16_t directions;
        int16_t bursts;
        uint16_t childType;
        uint8_t areaVisual;    // NO_AREA_VISUAL: none
        int32_t visible;
    };
    constexpr uint8_t kNone = CProjectileCellGroup::NO_AREA_VISUAL;
    const Case cases[] = {
        {64, "", "", 1, 65, 1, 10, 78, 5, 1},
        {93, "", "", 0, -1, 1, 1, 22, kNone, 1},
        {94, "", "", 0, -1, 1, 1, 78, kNone, 0},
        {95, "", "eff_m18a", 1, 53, 1, 10, 78, 1, 1},
        {98, "TRA_08", "", 0, -1, 1, 10, 78, 3, 1},
        {101, "EFF_M31A", "", 1, 66, 16, 10, 78, 4, 1},
        {187, "", "", 1, 49, 1, 10, 78, 2, 1},
        {190, "HOLDU03", "ELYST04", 0, -1, 1, 1, 78, kNone, 0},
    };
    for (const Case& c : cases) {
        factorytest::Owned projectile = Make(c.type);
        CProjectileCellGroup* pGroup = AsGroup(projectile);
        ASSERT_NE(pGroup, nullptr) << c.type;
        EXPECT_EQ(pGroup->m_fireSound, CResourceName(c.fire)) << c.type;
        EXPECT_EQ(pGroup->m_arrivalSound, CResourceName(c.arrival)) << c.type;
        EXPECT_EQ(pGroup->m_launchFromHeightFlag, c.launchFromHeight) << c.type;
        EXPECT_EQ(pGroup->m_rangeColours[0], c.colour) << c.type;
        EXPECT_EQ(pGroup->m_directionCount, c.directions) << c.type;
        EXPECT_EQ(pGroup->m_burstsLeft, c.bursts) << c.type;
        EXPECT_EQ(pGroup->m_childType, c.childType) << c.type;
        EXPECT_EQ(pGroup->m_areaVisualKind, c.areaVisual) << c.type;
        EXPECT_EQ(pGroup->m_areaVisualOn, c.areaVisual == kNone ? 0 : 1) << c.type;
        EXPECT_EQ(pGroup->m_visible, c.visible) << c.type;
        EXPECT_TRUE(pGroup->m_includeSelector == CProjectile::allZeroSelector) << c.type;
        EXPECT_TRUE(pGroup->m_effectList.IsEmpty()) << c.type;
    }
    // The travelling burst: sparkle trail, its own radii, and the speed set
    // again after construction.
    factorytest::Owned travel = Make(190);
    CProjectileCellGroup& group = *AsGroup(travel);
    EXPECT_EQ(group.m_sparkleTrailFlag, 1);
    EXPECT_EQ(group.m_sparkleColour, 4);
    EXPECT_EQ(group.m_burstRadius, 240);
    EXPECT_EQ(group.m_triggerRadius, 240);
    EXPECT_EQ(group.m_triggerOnly, 0);
    EXPECT_EQ(group.GetSpeed(), 10);
}

// 186 is the hidden burst of 94 that also strikes objects whose selector is
// still the default; its index is its own.
TEST_F(ProjectileTest, FactoryRecursesForTheUntypedHiddenBurst)
{
    factorytest::Owned inner = Make(94);
    factorytest::Owned outer = Make(186);
    CProjectileCellGroup* pGroup = AsGroup(outer);
    ASSERT_NE(pGroup, nullptr);
    const CProjectile& innerRef = *inner;
    const CProjectile& outerRef = *outer;
    EXPECT_EQ(typeid(outerRef), typeid(innerRef));
    EXPECT_EQ(pGroup->GetProjectileIndex(), 185);
    EXPECT_EQ(pGroup->GetMatchUntyped(), 1);
    EXPECT_EQ(AsGroup(inner)->GetMatchUntyped(), 0);
    EXPECT_EQ(pGroup->m_visible, 0);
    EXPECT_EQ(pGroup->m_childType, 78);
    // Both fly with the magic missile's cell, which the demo data holds.
    for (const factorytest::Owned* pBurst : {&inner, &outer}) {
        const CCellImage* pCell = AsGroup(*pBurst)->m_pMainCell;
        ASSERT_NE(pCell, nullptr);
        EXPECT_EQ(pCell->GetResourceName(), CResourceName("MAGMISS"));
        EXPECT_NE(pCell->GetResourceObject(), nullptr);
    }
}

// The types that are another type aimed at one side: the inner type's class,
// the outer index, the side from the source's EA (30 and below is the good
// side), and no side without a source.
TEST_F(ProjectileTest, FactoryAimsRecursiveTypesAtOneSide)
{
    struct Case {
        uint16_t type;
        uint16_t inner;
        uint8_t eaForGood;   // include EA for a source of EA 30
        uint8_t eaForOther;  // for a source of EA 128
    };
    const Case cases[] = {
        {160, 149, 30, 31}, {164, 153, 30, 31}, {168, 157, 30, 31}, {169, 149, 31, 30}, {177, 157, 31, 30},
        {178, 182, 31, 30}, {179, 183, 31, 30}, {180, 182, 30, 31}, {181, 183, 30, 31},
    };
    CGameSprite& good = NewCreature({300, 240}, 30);
    CGameSprite& other = NewCreature({400, 240}, 128);
    for (const Case& c : cases) {
        factorytest::Owned inner = Make(c.inner, &good);
        factorytest::Owned forGood = Make(c.type, &good);
        factorytest::Owned forOther = Make(c.type, &other);
        factorytest::Owned unaimed = Make(c.type);
        ASSERT_NE(forGood, nullptr) << c.type;
        const CProjectile& innerRef = *inner;
        const CProjectile& outerRef = *forGood;
        EXPECT_EQ(typeid(outerRef), typeid(innerRef)) << c.type;
        EXPECT_EQ(forGood->GetProjectileIndex(), c.type - 1) << c.type;
        EXPECT_TRUE(forGood->m_includeSelector == OfEa(c.eaForGood)) << c.type;
        EXPECT_TRUE(forOther->m_includeSelector == OfEa(c.eaForOther)) << c.type;
        EXPECT_TRUE(unaimed->m_includeSelector == CProjectile::allZeroSelector) << c.type;
    }
}

// The selectors of the area-burst rows and of the opponent types (the burst
// group and the sky-bolt volleys): EA by the source's side, or a creature
// source's enemy selector.
TEST_F(ProjectileTest, FactorySetsSelectorsFromTheSource)
{
    CGameSprite& good = NewCreature({300, 240}, 30);
    CGameSprite& neutral = NewCreature({350, 240}, 128);
    CGameSprite& enemy = NewCreature({400, 240}, 255);
    factorytest::Owned goodObject = factorytest::ObjectOfEa(30);
    factorytest::Owned enemyObject = factorytest::ObjectOfEa(255);
    const CAIObjectType none = CProjectile::allZeroSelector;
    struct Case {
        uint16_t type;
        CGameObject* source;
        CAIObjectType include;
    };
    const Case cases[] = {
        // own side
        {158, &good, OfEa(30)}, {158, &neutral, OfEa(31)}, {158, nullptr, none},
        // other side
        {159, &good, OfEa(31)}, {159, &neutral, OfEa(30)}, {159, nullptr, none},
        // enemies of a creature only
        {247, &good, OfEa(200)}, {247, &neutral, OfEa(200)}, {247, &enemy, OfEa(30)},
        {247, goodObject.get(), none}, {247, nullptr, none},
        {257, &neutral, OfEa(200)}, {257, &enemy, OfEa(30)}, {257, enemyObject.get(), none},
        // own side's EA, of any source; EA 31 without one
        {256, &good, OfEa(30)}, {256, &neutral, OfEa(31)}, {256, goodObject.get(), OfEa(30)},
        {256, nullptr, OfEa(31)},
        // opponents by the 199/200 split, only with a source
        {42, &neutral, OfEa(200)}, {42, &enemy, OfEa(199)}, {42, nullptr, none},
        {81, &good, OfEa(200)}, {91, &enemy, OfEa(199)}, {81, nullptr, none}, {91, nullptr, none},
    };
    for (const Case& c : cases) {
        factorytest::Owned projectile = Make(c.type, c.source);
        ASSERT_NE(projectile, nullptr) << c.type;
        EXPECT_TRUE(projectile->m_includeSelector == c.include)
            << c.type << " EA " << int(projectile->m_includeSelector.m_allegiance);
        EXPECT_TRUE(projectile->m_excludeSelector == CProjectile::all255Selector) << c.type;
    }
}

TEST_F(ProjectileTest, FactoryGivesTheWideBurstsTheirRadiusAndNoDelay)
{
    for (uint16_t type : {uint16_t{256}, uint16_t{257}}) {
        factorytest::Owned projectile = Make(type);
        CProjectileCellGroup* pGroup = AsGroup(projectile);
        ASSERT_NE(pGroup, nullptr) << type;
        EXPECT_EQ(pGroup->m_burstsLeft, 0) << type;
        EXPECT_EQ(pGroup->m_burstRadius, 600) << type;
        EXPECT_EQ(pGroup->m_burstDelay, 0) << type;
        EXPECT_EQ(pGroup->m_triggerOnly, 0) << type;
        EXPECT_EQ(pGroup->GetMatchUntyped(), 0) << type;
        EXPECT_EQ(pGroup->m_visible, 1) << type;
    }
}

// 247 carries its effects from the start: a delayed glow and state, then six
// delayed damage dice whose durations rise by 75.
TEST_F(ProjectileTest, FactoryGivesTheEnemyStrikeBurstItsEffects)
{
    CGameSprite& caster = NewCreature({300, 240}, 2);
    factorytest::Owned projectile = Make(247, &caster);
    CProjectileCellGroup* pGroup = AsGroup(projectile);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->m_visible, 0);
    EXPECT_EQ(pGroup->m_burstsLeft, 0);
    EXPECT_EQ(pGroup->m_burstRadius, 400);
    EXPECT_EQ(pGroup->m_childType, 0);
    EXPECT_EQ(pGroup->m_triggerOnly, 0);
    EXPECT_EQ(pGroup->GetMatchUntyped(), 0);
    EXPECT_EQ(pGroup->m_fireSound, CResourceName(""));
    EXPECT_EQ(pGroup->m_arrivalSound, CResourceName(""));

    const std::vector<CGameEffect*> effects = factorytest::Effects(*pGroup);
    ASSERT_EQ(effects.size(), 8u);
    constexpr uint16_t kDelayedDuration = CGameEffect::TIMING_DELAYED_DURATION | CGameEffect::TIMING_DISPELLABLE;
    constexpr uint16_t kDelayedPermanent = CGameEffect::TIMING_DELAYED_PERMANENT | CGameEffect::TIMING_DISPELLABLE;
    struct Expected {
        uint16_t opcode;
        int32_t param1;
        int32_t param2;
        uint16_t timing;
        uint32_t duration;
        int32_t dice[3];
    };
    const Expected expected[] = {
        {CGameEffect::OPCODE_COLORGLOW_PULSE, 0x966400, 0x100000, kDelayedDuration, 30, {0, 0, 0}},
        {CGameEffect::OPCODE_STATE_FLAGS, 1, 0x4000, kDelayedDuration, 30, {0, 0, 0}},
        {CGameEffect::OPCODE_DAMAGE, 0, 0x10000, kDelayedPermanent, 20, {1, 6, 1}},
        {CGameEffect::OPCODE_DAMAGE, 0, 0x10000, kDelayedPermanent, 95, {1, 6, 1}},
        {CGameEffect::OPCODE_DAMAGE, 0, 0x10000, kDelayedPermanent, 170, {1, 6, 1}},
        {CGameEffect::OPCODE_DAMAGE, 0, 0x10000, kDelayedPermanent, 245, {1, 6, 1}},
        {CGameEffect::OPCODE_DAMAGE, 0, 0x10000, kDelayedPermanent, 320, {1, 6, 1}},
        {CGameEffect::OPCODE_DAMAGE, 0, 0x10000, kDelayedPermanent, 395, {1, 6, 1}},
    };
    for (size_t i = 0; i < effects.size(); ++i) {
        const CGameEffect& effect = *effects[i];
        const Expected& e = expected[i];
        EXPECT_EQ(effect.opcode, e.opcode) << i;
        EXPECT_EQ(effect.param1, e.param1) << i;
        EXPECT_EQ(effect.param2, e.param2) << i;
        EXPECT_EQ(effect.timing, e.timing) << i;
        EXPECT_EQ(effect.duration, e.duration) << i;
        EXPECT_EQ(effect.power, 7) << i;
        EXPECT_EQ(effect.probability, 100) << i;
        EXPECT_EQ(effect.special, 20) << i;
        EXPECT_EQ(effect.diceCount, e.dice[0]) << i;
        EXPECT_EQ(effect.diceSides, e.dice[1]) << i;
        EXPECT_EQ(effect.saveType, e.dice[2]) << i;
        EXPECT_EQ(effect.sourceId, -1) << i;
        EXPECT_EQ(effect.source.x, -1) << i;
        EXPECT_EQ(effect.source.y, -1) << i;
        EXPECT_EQ(effect.targetPoint.x, -1) << i;
        EXPECT_EQ(effect.targetPoint.y, -1) << i;
    }
}

// The plain instant projectile, which the factory builds only for a type
// outside every row: told to apply its effects, it hands them over when
// fired and is gone.
TEST_F(ProjectileTest, FactoryPlainInstantDeliversWhenFired)
{
    CGameSprite& target = NewCreature({300, 240}, 2);
    CProjectile* pProjectile = new CProjectileInstant;
    pProjectile->m_applyEffectsFlag = 1;
    pProjectile->AddEffect(projectiletest::Glow());
    EXPECT_FALSE(pProjectile->Fire(m_pArea, -1, target.GetId(), 300, 240, 45, 0));
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_TRUE(Projectiles().empty());
    EXPECT_EQ(SharesHeld(), 0);
}
