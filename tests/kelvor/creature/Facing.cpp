// The creature's facing and sequence: the direction to a point, ordering a
// turn (the short way, half turns, walking backwards), facing at once, the
// blur trail, and switching sequences (switching again, the cast guard, the
// hit flash, the attack sequence by the weapon's weights).
#include "creature/ObjCreature.h"

#include "game/CItem.h"

#include "kelvor/area/AreaGameTest.h"
#include "crt/Crt.h"
#include "fixtures/GameFormatWriter.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using creaturetest::TestAnimationType;

class FacingTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_creature = std::make_unique<CGameSprite>(nullptr, 0);
        delete m_creature->m_animation.m_animationType;
        m_anim = new TestAnimationType;
        m_creature->m_animation.m_animationType = m_anim;
        m_creature->m_pos = {100, 100};
    }
    void TearDown() override
    {
        m_creature.reset();
        AreaGameTest::TearDown();
    }

    // An item whose first ability has the given attack-animation weights.
    static std::string Weapon(uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4 = 0)
    {
        fixtures::AbilityFileWriter::ItemAbility ability;
        ability.attackWeights[0] = w1;
        ability.attackWeights[1] = w2;
        ability.attackWeights[2] = w3;
        ability.attackWeights[3] = w4;
        return fixtures::AbilityFileWriter::Item().AddItemAbility(ability).Bytes();
    }
    // Puts a new item of the name into the weapon slot 43 and selects it.
    void Wield(const char* szName)
    {
        CItem*& pSlot = m_creature->m_equipment.m_items[43];
        delete pSlot;
        pSlot = new CItem(CResourceName(szName), 1, 0, 0, 0, 0);
        m_creature->m_equipment.m_selectedWeapon = 43;
        m_creature->m_equipment.m_selectedAbility = 0;
    }
    // Seeds the generator so that the next roll of 0..99 is nRoll.
    static void NextRollIs(int32_t nRoll)
    {
        for (unsigned int seed = 1; seed < 100000; ++seed) {
            crt::srand(seed);
            if ((crt::rand() / 100) % 100 == nRoll) {
                crt::srand(seed);
                return;
            }
        }
        FAIL() << "no seed rolls " << nRoll;
    }
    // Switches from a sequence set as current without the switch rules.
    int16_t SwitchFrom(int16_t nCurrent, int16_t nNew)
    {
        m_creature->m_sequence = nCurrent;
        m_anim->sequence = nCurrent;
        m_creature->SetSequence(nNew);
        return m_creature->m_sequence;
    }

    std::unique_ptr<CGameSprite> m_creature;
    TestAnimationType* m_anim = nullptr; // owned by the creature's holder
};

TEST_F(FacingTest, DirectionToAPointCountsVerticalDistancesFourThirds)
{
    const struct {
        POINT to;
        int16_t direction;
    } cases[] = {
        {{200, 100}, 12}, {{0, 100}, 4},   {{100, 0}, 8},   {{100, 200}, 0}, {{200, 0}, 10},
        {{200, 200}, 14}, {{0, 200}, 2},   {{0, 0}, 6},     {{101, 300}, 0}, {{99, -300}, 8},
        // 15 pixels up over 100 across is past the first border only at 4/3.
        {{200, 85}, 11},  {{0, 115}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_creature->GetDirectionTo(c.to), c.direction) << c.to.x << "," << c.to.y;

    // Its own position gives the direction it is turning to.
    m_creature->m_desiredDirection = 7;
    EXPECT_EQ(m_creature->GetDirectionTo({100, 100}), 7);
}

// A point from another machine may lie anywhere in the 32-bit range; the
// distances to it do not wrap.
TEST_F(FacingTest, DirectionToAFarPointIsTheDirectionToANearOneOnTheSameLine)
{
    const struct {
        POINT to;
        int16_t direction;
    } cases[] = {
        {{100, 0x40000000}, 0},           {{100, -0x40000005}, 8},         {{100, INT32_MAX}, 0},
        {{100, INT32_MIN}, 8},            {{INT32_MAX, 100}, 12},          {{INT32_MIN, 100}, 4},
        {{0x40000000, 0x40000000}, 14},   {{INT32_MIN, INT32_MIN}, 6},     {{INT32_MAX, INT32_MIN}, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_creature->GetDirectionTo(c.to), c.direction) << c.to.x << "," << c.to.y;
}

TEST_F(FacingTest, TurnsTakeTheShortWayAndHalfTurnsPauseFirst)
{
    const struct {
        int16_t from;
        int16_t to;
        int16_t step;
        int16_t pause;
    } cases[] = {
        {2, 14, -1, 0}, {14, 2, 1, 0}, {3, 11, 1, 4}, {11, 3, 1, 4},
        {0, 1, 1, 0},   {1, 0, -1, 0}, {0, 15, -1, 0}, {15, 0, 1, 0}, {6, 6, -1, 0},
    };
    for (const auto& c : cases) {
        m_creature->m_direction = c.from;
        m_creature->TurnTo(c.to);
        EXPECT_EQ(m_creature->m_desiredDirection, c.to) << c.from << "->" << c.to;
        EXPECT_EQ(m_creature->m_turnStep, c.step) << c.from << "->" << c.to;
        EXPECT_EQ(m_creature->m_turnPause, c.pause) << c.from << "->" << c.to;
        // The facing itself waits for the turning steps.
        EXPECT_EQ(m_creature->m_direction, c.from);
    }

    // A direction past 15 (a message's) is taken modulo 16.
    m_creature->m_direction = 0;
    m_creature->TurnTo(18);
    EXPECT_EQ(m_creature->m_desiredDirection, 2);
    EXPECT_EQ(m_creature->m_turnStep, 1);

    m_creature->TurnTowards({200, 100});
    EXPECT_EQ(m_creature->m_desiredDirection, 12);
    EXPECT_EQ(m_creature->m_turnStep, -1);
}

TEST_F(FacingTest, WalkingBackwardsKeepsTheFacingOnAHalfTurnOnly)
{
    m_creature->m_sequence = 11;
    m_creature->m_direction = 4;
    m_creature->m_walkBackwards = TRUE;
    m_creature->TurnTo(12);
    EXPECT_EQ(m_creature->m_desiredDirection, 4);
    EXPECT_EQ(m_creature->m_turnStep, -1);
    EXPECT_TRUE(m_creature->m_walkBackwards);

    m_creature->TurnTo(8);
    EXPECT_EQ(m_creature->m_desiredDirection, 8);
    EXPECT_FALSE(m_creature->m_walkBackwards);

    // Outside the walking sequence the flag is left alone.
    m_creature->m_sequence = 7;
    m_creature->m_walkBackwards = TRUE;
    m_creature->TurnTo(5);
    EXPECT_TRUE(m_creature->m_walkBackwards);
}

TEST_F(FacingTest, FacingAtOnceReachesTheAnimationAndTheBlurTrail)
{
    m_anim->m_currentMoveScale = 8.0;
    m_creature->m_blurred = 1;
    const struct {
        int16_t direction;
        POINT anchor;
    } cases[] = {
        {0, {100, 94}}, {3, {108, 94}}, {4, {108, 100}}, {6, {108, 106}},
        {8, {100, 106}}, {11, {92, 106}}, {12, {92, 100}}, {14, {92, 94}},
    };
    for (const auto& c : cases) {
        m_creature->m_desiredDirection = 1;
        m_creature->SetDirection(c.direction);
        EXPECT_EQ(m_creature->m_direction, c.direction);
        EXPECT_EQ(m_creature->m_desiredDirection, c.direction);
        EXPECT_EQ(m_anim->direction, c.direction);
        EXPECT_EQ(m_creature->m_motionAnchor.x, c.anchor.x) << c.direction;
        EXPECT_EQ(m_creature->m_motionAnchor.y, c.anchor.y) << c.direction;
    }
    m_creature->SetDirection(17);
    EXPECT_EQ(m_creature->m_direction, 1);
}

TEST_F(FacingTest, SequenceSwitchRules)
{
    // 8 switches again while it shows; any other current sequence does not.
    int32_t switches = m_anim->sequenceSwitches;
    EXPECT_EQ(SwitchFrom(8, 8), 8);
    EXPECT_EQ(m_anim->sequenceSwitches, switches + 1);
    switches = m_anim->sequenceSwitches;
    SwitchFrom(5, 5);
    EXPECT_EQ(m_anim->sequenceSwitches, switches);
    // Standing does not cut a cast short.
    EXPECT_EQ(SwitchFrom(2, 7), 2);
    EXPECT_EQ(m_anim->sequenceSwitches, switches);
    EXPECT_EQ(SwitchFrom(2, 6), 6);
    EXPECT_EQ(m_creature->m_animation.m_sequenceCode, 6);

    // A switch keeps the facing, and a creature that was turning keeps
    // turning.
    m_creature->m_direction = 3;
    m_creature->m_desiredDirection = 9;
    SwitchFrom(7, 11);
    EXPECT_EQ(m_creature->m_direction, 3);
    EXPECT_EQ(m_creature->m_desiredDirection, 9);

    EXPECT_FALSE(m_creature->m_hitFlagged);
    SwitchFrom(7, 4);
    EXPECT_EQ(m_creature->m_sequence, 4);
    EXPECT_TRUE(m_creature->m_hitFlagged);
    EXPECT_EQ(m_creature->m_portraitFlash, 128);
    EXPECT_EQ(m_creature->m_hitPulseTicks, 128);
}

TEST_F(FacingTest, TheAttackSequenceFollowsTheWeaponsWeights)
{
    InstallFiles("ITM", {{"AXE", Weapon(30, 30, 40)}, {"STAFF", Weapon(0, 0, 0)}});
    Wield("AXE");
    const struct {
        int32_t roll;
        int16_t sequence;
    } cases[] = {{0, 12}, {29, 12}, {30, 13}, {59, 13}, {60, 14}, {99, 14}};
    for (const auto& c : cases) {
        NextRollIs(c.roll);
        EXPECT_EQ(SwitchFrom(7, 0), c.sequence) << c.roll;
        EXPECT_EQ(m_anim->sequence, c.sequence);
    }

    Wield("STAFF");
    NextRollIs(0);
    EXPECT_EQ(SwitchFrom(7, 0), 8);

    // Without a weapon the fist is selected, with the default record's
    // weights of 0.
    delete m_creature->m_equipment.m_items[43];
    m_creature->m_equipment.m_items[43] = nullptr;
    EXPECT_EQ(SwitchFrom(7, 0), 8);
    EXPECT_EQ(m_creature->m_equipment.m_selectedWeapon, CGameSpriteEquipment::SLOT_DEFAULT_WEAPON);
}

TEST_F(FacingTest, AnAttackRollPastTheThirdWeightIsAnError)
{
    InstallFiles("ITM", {{"ODDAXE", Weapon(0, 0, 0, 100)}});
    Wield("ODDAXE");
    EXPECT_EXIT(SwitchFrom(7, 0), ::testing::ExitedWithCode(3), "");
}

} // namespace
