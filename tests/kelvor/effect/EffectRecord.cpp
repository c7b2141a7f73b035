// The effect record's stored form, and the effect object: built from a
// record or from values, its record, and
// copies that keep the class (the death opcode's own) and restart the
// object's own state.
#include "effect/CGameEffect.h"

#include "effect/EffectOpcodes.h"

#include <gtest/gtest.h>

#include <cstring>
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

TEST(EffectRecord, WriteMirrorsReadFieldByField)
{
    // Every byte distinct, so a field written at the wrong offset or width
    // shows.
    uint8_t stored[CGameEffectRecord::RECORD_SIZE];
    for (uint32_t i = 0; i < sizeof stored; ++i)
        stored[i] = static_cast<uint8_t>(0x80 + i);
    CGameEffectRecord record;
    ReadEffectRecord(stored, record);
    EXPECT_LT(record.duration, 0);

    uint8_t written[CGameEffectRecord::RECORD_SIZE + 1];
    std::memset(written, 0xEE, sizeof written);
    WriteEffectRecord(record, written);
    EXPECT_EQ(std::memcmp(written, stored, sizeof stored), 0);
    EXPECT_EQ(written[CGameEffectRecord::RECORD_SIZE], 0xEE);
}

TEST(EffectRecord, TheValueFormStartsFromAnEmptyRecord)
{
    CGameEffectRecord record;
    record.target = 3;
    record.power = 4;
    record.special = 9;
    record.diceSides = 6;
    std::memcpy(record.resource, "SPWI101", 7);
    InitEffectRecord(record, 17, -3, 4, 0x100, 60);
    EXPECT_EQ(record.opcode, 17);
    EXPECT_EQ(record.param1, -3);
    EXPECT_EQ(record.param2, 4);
    EXPECT_EQ(record.timing, 0x100);
    EXPECT_EQ(record.duration, 60);
    EXPECT_EQ(record.probability, 100);
    EXPECT_EQ(record.target, 0);
    EXPECT_EQ(record.power, 0);
    EXPECT_EQ(record.special, 0);
    EXPECT_EQ(record.diceSides, 0);
    for (uint8_t c : record.resource)
        EXPECT_EQ(c, 0);
}

TEST(GameEffect, CopyKeepsTheRecordAndWhereItCameFromButStartsAfresh)
{
    // Not the damage opcode, whose copy keeps the source spell.
    CGameEffectRecord record = Record(20);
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
