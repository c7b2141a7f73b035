// The animation type's class-free queries: which ids are protagonist
// animations, and the direction kind, answered by the type and through its
// holder.
#include "animation/ObjAnimation.h"

#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

TEST(AnimationQueries, ProtagonistIdsNeedTheClassAndTheNumber)
{
    struct Case {
        uint16_t id;
        BOOL protagonist;
    };
    const Case cases[] = {
        {0xE02F, TRUE},  {0xE030, TRUE},  {0xE031, TRUE},  {0xE032, TRUE},  {0xE033, TRUE},
        {0xE051, TRUE},  {0xE052, TRUE},  {0xE05D, TRUE},  {0x602F, TRUE},  {0x605D, TRUE},
        // Neighbours of the numbers.
        {0xE02E, FALSE}, {0xE034, FALSE}, {0xE050, FALSE}, {0xE053, FALSE}, {0xE05C, FALSE},
        {0xE05E, FALSE},
        // The right number in another class, or in the number's upper bits.
        {0x502F, FALSE}, {0x002F, FALSE}, {0xF02F, FALSE}, {0x702F, FALSE}, {0xE12F, FALSE},
        {0xE82F, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGameAnimationType::IsProtagonistId(c.id), c.protagonist) << std::hex << c.id;
}

TEST(AnimationQueries, DirectionKindComesFromTheTypeThroughTheHolder)
{
    CGameAnimation holder;
    holder.m_animationType = new CGameAnimationType;
    EXPECT_EQ(holder.GetDirectionKind(), CGameAnimationType::DIRECTION_KIND_ALL);

    delete holder.m_animationType;
    auto* pType = new creaturetest::TestAnimationType;
    holder.m_animationType = pType;
    pType->directionKind = CGameAnimationType::DIRECTION_KIND_FOUR;
    EXPECT_EQ(holder.GetDirectionKind(), CGameAnimationType::DIRECTION_KIND_FOUR);
    EXPECT_EQ(holder.GetWeaponColorRange(), -1);
}
