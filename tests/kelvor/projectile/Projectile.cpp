// The projectile base: the launch point of any object, the facing toward a
// point, the factory's type range and the delivery of carried effects on
// firing.
#include "projectile/CProjectile.h"

#include "creature/ObjCreature.h"
#include "object/CGameDoor.h"

#include "kelvor/object/ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <memory>
#include <string>

namespace {

class ProjectileTest : public ScriptObjectTest {
protected:
    CGameSprite& NewCreature(POINT point)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        pCreature->m_typeAI.m_allegiance = 2;
        pCreature->AddToArea(m_area.get(), point, 0, CGameObject::LIST_SORTED);
        m_area->RefreshObjectLists();
        return *pCreature;
    }
};

TEST_F(ProjectileTest, ObjectPositionIsTheLaunchPointOfTrappedObjects)
{
    CGameDoor& door = Register(new CGameDoor, CGameObject::TYPE_DOOR, {50, 60});
    door.m_trapLaunchX = 0x1234;
    door.m_trapLaunchY = -1;     // 0xFFFF, read unsigned
    CGameSprite& creature = NewCreature({300, 240});
    POINT point = {0, 0};
    EXPECT_EQ(CProjectile::GetObjectPosition(door.GetId(), &point, 1), CGameObjectRegistry::kDone);
    EXPECT_EQ(point.x, 0x1234);
    EXPECT_EQ(point.y, 0xFFFF);
    EXPECT_EQ(CProjectile::GetObjectPosition(creature.GetId(), &point, 0), CGameObjectRegistry::kDone);
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(point.y, 240);
    // An id that names nothing leaves the point.
    EXPECT_NE(CProjectile::GetObjectPosition(0x7FFF1234, &point, 0), CGameObjectRegistry::kDone);
    EXPECT_EQ(point.x, 300);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ProjectileTest, DirectionTowardAPoint)
{
    CProjectile projectile;
    projectile.m_pos = {100, 90};
    struct Case {
        POINT to;
        int16_t facing;
    };
    const Case cases[] = {
        {{100, 200}, 0}, {{100, 10}, 8}, {{100, 90}, 8},  {{300, 90}, 12}, {{0, 90}, 4},
        {{200, 15}, 10}, {{0, 15}, 6},   {{200, 165}, 14}, {{0, 165}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projectile.GetDirection(c.to.x, c.to.y), c.facing) << c.to.x << "," << c.to.y;
}

TEST_F(ProjectileTest, FactoryKnowsTypesOneTo289)
{
    for (uint16_t type : {uint16_t{0}, uint16_t{290}, uint16_t{0xFFFF}})
        EXPECT_EQ(CProjectile::CreateProjectile(type, nullptr, 1, nullptr), nullptr) << type;
    for (uint16_t type : {uint16_t{1}, uint16_t{289}}) {
        std::unique_ptr<CProjectile> projectile(CProjectile::CreateProjectile(type, nullptr, 1, nullptr));
        ASSERT_NE(projectile, nullptr);
        EXPECT_EQ(projectile->GetProjectileIndex(), type - 1);
    }
}

TEST_F(ProjectileTest, FiredProjectileHandsItsEffectsToAScriptableTarget)
{
    CGameSprite& target = NewCreature({300, 240});
    // A permanent glow: it acts and stays in the target's list.
    auto effect = [] {
        CGameEffectRecord record;
        InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_SOLID, 0, 0, CGameEffect::TIMING_PERMANENT, 0);
        record.target = 2;
        return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
    };
    CProjectile* pApplying = CProjectile::CreateProjectile(1, nullptr, 1, nullptr);
    pApplying->m_applyEffectsFlag = 1;
    pApplying->AddEffect(effect());
    pApplying->Fire(m_area.get(), -1, target.GetId(), 300, 240, 45, 0);
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    // A projectile told not to apply its effects, or one whose target still
    // has the start identity, delivers nothing; the effects die with it.
    CProjectile* pInert = CProjectile::CreateProjectile(1, nullptr, 1, nullptr);
    pInert->AddEffect(effect());
    pInert->Fire(m_area.get(), -1, target.GetId(), 300, 240, 45, 0);
    target.m_typeAI = CAIObjectType(127, 255, 255, 255, 255, 255, 255, target.GetId(), 255, 255);
    CProjectile* pRefused = CProjectile::CreateProjectile(1, nullptr, 1, nullptr);
    pRefused->m_applyEffectsFlag = 1;
    pRefused->AddEffect(effect());
    pRefused->Fire(m_area.get(), -1, target.GetId(), 300, 240, 45, 0);
    EXPECT_EQ(target.m_effects.GetCount(), 1);
    EXPECT_EQ(SharesHeld(), 0);
}

} // namespace
