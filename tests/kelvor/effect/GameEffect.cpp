// The effect object: built from a record or from values, its record, and
// copies that keep the class (the death opcode's own) and restart the
// object's own state.
#include "effect/CGameEffect.h"

#include "effect/CGameEffectDeath.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CGameEffectRecord Record(uint16_t opcode)
{
    CGameEffectRecord record;
    InitEffectRecord(record, opcode);
    record.target = 2;
    record.power = 3;
    record.param1 = -7;
    record.param2 = 9;
    record.timing = 0x100;
    record.duration = 60;
    record.probability = 80;
    record.resource[0] = 's';
    record.resource[1] = 'p';
    record.diceCount = 1;
    record.diceSides = -1;
    record.saveType = 4;
    record.saveBonus = -2;
    record.special = 11;
    return record;
}

TEST(GameEffect, CopyKeepsTheRecordAndWhereItCameFromButStartsAfresh)
{
    CGameEffectRecord record = Record(12);
    std::unique_ptr<CGameEffect> effect(CGameEffect::CreateEffect(record, {5, 6}, 42, {7, 8}));
    ASSERT_NE(effect, nullptr);
    // The factory mends a dice-sides value of -1 in the caller's record too.
    EXPECT_EQ(record.diceSides, 0);
    EXPECT_EQ(effect->durationSeconds, 60);
    effect->targetId = 99;
    effect->duration = 4500;        // as after a timing step
    effect->done = 1;
    effect->firstApply = 0;
    effect->sourceResource = "SPWI101";

    std::unique_ptr<CGameEffect> copy(effect->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Matches(*effect, 1));
    EXPECT_EQ(copy->resource, "SP");
    EXPECT_EQ(copy->diceCount, 1);
    EXPECT_EQ(copy->saveType, 4);
    EXPECT_EQ(copy->saveBonus, -2);
    EXPECT_EQ(copy->special, 11);
    EXPECT_EQ(copy->targetPoint.x, 7);
    EXPECT_EQ(copy->targetPoint.y, 8);
    // The kept duration is the duration as it now stands; the object's own
    // state starts again.
    EXPECT_EQ(copy->durationSeconds, 4500);
    EXPECT_EQ(copy->targetId, -1);
    EXPECT_EQ(copy->done, 0);
    EXPECT_EQ(copy->firstApply, 1);
    EXPECT_TRUE(copy->sourceResource.IsEmpty());
}

TEST(GameEffect, DeathEffectsKeepTheirClass)
{
    CGameEffectRecord record = Record(CGameEffectDeath::OPCODE);
    std::unique_ptr<CGameEffect> made(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
    EXPECT_NE(dynamic_cast<CGameEffectDeath*>(made.get()), nullptr);
    std::unique_ptr<CGameEffect> built(new CGameEffectDeath(13, 0, 4, 0, 0, {-1, -1}, -1, 0, 100, 0, CResourceName(),
                                                            0, 0, 0, 0, 0));
    std::unique_ptr<CGameEffect> copy(built->Copy());
    EXPECT_NE(dynamic_cast<CGameEffectDeath*>(copy.get()), nullptr);
    EXPECT_EQ(copy->param2, 4);
}

} // namespace
