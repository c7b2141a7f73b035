// The effect record's stored form, and the effect object: built from a
// record or from values, its record written back, the two comparisons, and
// copies that keep the class and the timing as it stands but restart the
// object's own state.
#include "effect/CGameEffect.h"

#include "effect/EffectOpcodes.h"
#include "fixtures/EffectRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using fixtures::EffectRecordWriter;

// The dynamic class of an effect.
const std::type_info& TypeOf(const CGameEffect& effect)
{
    return typeid(effect);
}

std::string Bytes(const CGameEffectRecord& record)
{
    uint8_t bytes[CGameEffectRecord::RECORD_SIZE];
    WriteEffectRecord(record, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

CGameEffectRecord Read(const std::string& bytes)
{
    CGameEffectRecord record;
    ReadEffectRecord(reinterpret_cast<const uint8_t*>(bytes.data()), record);
    return record;
}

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

std::unique_ptr<CGameEffect> Make(CGameEffectRecord record, POINT source = {-1, -1}, int32_t sourceId = -1)
{
    return std::unique_ptr<CGameEffect>(CGameEffect::CreateEffect(record, source, sourceId, {-1, -1}));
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

// A damage record as a spell stores it, with a lower-case name that has
// bytes after its NUL: the effect holds the name put in order, and its record
// written back differs only there.
TEST(EffectRecord, StoredRecordBuildsTheEffectAndComesBackWithTheNamePutInOrder)
{
    const std::string stored("\x0C\x00\x02\x03\x0A\x00\x00\x00\x00\x00\x08\x00\x00\x01\x05\x00\x00\x00\x64\x00"
                             "spwi\0xyz"
                             "\x02\x00\x00\x00\x06\x00\x00\x00\x01\x00\x00\x00\xFE\xFF\xFF\xFF\x00\x00\x00\x00",
                             48);
    EffectRecordWriter::Fields fields;
    fields.opcode = 12;
    fields.target = 2;
    fields.power = 3;
    fields.param1 = 10;
    fields.param2 = 0x80000;
    fields.timing = 0x100;
    fields.duration = 5;
    fields.resource = std::string("spwi\0xyz", 8);
    fields.diceCount = 2;
    fields.diceSides = 6;
    fields.saveType = 1;
    fields.saveBonus = -2;
    ASSERT_EQ(EffectRecordWriter::Record(fields), stored);

    std::unique_ptr<CGameEffect> effect = Make(Read(stored), {3, 4}, 77);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->param2, 0x80000);
    EXPECT_EQ(effect->timing, 0x100);
    EXPECT_EQ(effect->duration, 5u);
    EXPECT_EQ(effect->saveBonus, -2);
    EXPECT_EQ(std::memcmp(effect->resource.GetData(), "SPWI\0\0\0\0", 8), 0);
    EXPECT_EQ(effect->durationSeconds, 5);
    EXPECT_EQ(effect->firstApply, 1);
    EXPECT_EQ(effect->done, 0);
    EXPECT_TRUE(effect->sourceResource.IsEmpty());
    EXPECT_EQ(effect->source.x, 3);
    EXPECT_EQ(effect->sourceId, 77);

    std::unique_ptr<CGameEffectRecord> back(effect->GetRecord());
    std::string expected = stored;
    expected.replace(20, 8, std::string("SPWI\0\0\0\0", 8));
    EXPECT_EQ(Bytes(*back), expected);
}

TEST(EffectRecord, InitialisingKeepsTheNameAndClearsEverythingElse)
{
    std::string filled(CGameEffectRecord::RECORD_SIZE, '\xAB');
    CGameEffectRecord record = Read(filled);
    InitEffectRecord(record, 17);
    std::string expected(CGameEffectRecord::RECORD_SIZE, '\0');
    expected[0] = 17;
    expected[18] = 100;
    expected.replace(20, 8, 8, '\xAB');
    EXPECT_EQ(Bytes(record), expected);

    // The value form sets its four fields on top of that.
    record = Read(filled);
    InitEffectRecord(record, 17, -3, 4, 0x100, 60);
    EXPECT_EQ(record.param1, -3);
    EXPECT_EQ(record.param2, 4);
    EXPECT_EQ(record.timing, 0x100);
    EXPECT_EQ(record.duration, 60);
    EXPECT_EQ(record.probability, 100);
    EXPECT_EQ(record.target, 0);
    EXPECT_EQ(record.special, 0);
    EXPECT_EQ(std::memcmp(record.resource, "\xAB\xAB\xAB\xAB\xAB\xAB\xAB\xAB", 8), 0);
}

// operator== looks at the source, Matches with sameSource 0 does not; neither
// looks at the resource name or the five integers.
TEST(EffectRecord, ComparisonsByTheFieldsTheyCover)
{
    struct Case {
        const char* what;
        void (*change)(CGameEffect&);
        bool equal;           // operator== and Matches(..., 1)
        bool matchesAnySource; // Matches(..., 0)
    };
    const Case cases[] = {
        {"opcode", [](CGameEffect& e) { e.opcode = 18; }, false, false},
        {"param1", [](CGameEffect& e) { e.param1 += 1; }, false, false},
        {"param2", [](CGameEffect& e) { e.param2 += 1; }, false, false},
        {"timing", [](CGameEffect& e) { e.timing = 0x1000; }, false, false},
        {"duration", [](CGameEffect& e) { e.duration += 1; }, false, false},
        {"target", [](CGameEffect& e) { e.target = 1; }, false, false},
        {"probability", [](CGameEffect& e) { e.probability = 99; }, false, false},
        {"power", [](CGameEffect& e) { e.power = 9; }, false, false},
        {"source x", [](CGameEffect& e) { e.source.x += 1; }, false, true},
        {"source y", [](CGameEffect& e) { e.source.y += 1; }, false, true},
        {"source id", [](CGameEffect& e) { e.sourceId += 1; }, false, true},
        {"resource", [](CGameEffect& e) { e.resource = "OTHER"; }, true, true},
        {"dice count", [](CGameEffect& e) { e.diceCount += 1; }, true, true},
        {"dice sides", [](CGameEffect& e) { e.diceSides += 1; }, true, true},
        {"save type", [](CGameEffect& e) { e.saveType += 1; }, true, true},
        {"save bonus", [](CGameEffect& e) { e.saveBonus += 1; }, true, true},
        {"special", [](CGameEffect& e) { e.special += 1; }, true, true},
        {"object state", [](CGameEffect& e) { e.done = 1; e.firstApply = 0; e.targetId = 5; }, true, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGameEffect> a = Make(Record(17), {5, 6}, 42);
        std::unique_ptr<CGameEffect> b = Make(Record(17), {5, 6}, 42);
        c.change(*b);
        EXPECT_EQ(*a == *b, c.equal ? 1 : 0) << c.what;
        EXPECT_EQ(a->Matches(*b, 1), c.equal ? 1 : 0) << c.what;
        EXPECT_EQ(a->Matches(*b, 0), c.matchesAnySource ? 1 : 0) << c.what;
    }
}

// A copy keeps the record as it now stands (after a timing step: the
// converted mode and the absolute end tick), where the effect came from and
// its class, and starts the object's own state again. Only the damage effect
// keeps the resource that produced it.
TEST(EffectRecord, CopyKeepsTheTimingAsItStandsAndStartsAfresh)
{
    for (uint16_t opcode : {uint16_t(12), uint16_t(17), uint16_t(CGameEffectDeath::OPCODE),
                            uint16_t(CGameEffectPetrification::OPCODE)}) {
        CGameEffectRecord record = Record(opcode);
        std::unique_ptr<CGameEffect> effect(CGameEffect::CreateEffect(record, {5, 6}, 42, {7, 8}));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->durationSeconds, 60);
        effect->timing = CGameEffect::TIMING_RUNNING | CGameEffect::TIMING_DISPELLABLE;
        effect->duration = 4500;
        effect->targetId = 99;
        effect->done = 1;
        effect->permanentApplied = 1;
        effect->firstApply = 0;
        effect->matchOpcode = 1;
        effect->sourceResource = "SPWI101";

        std::unique_ptr<CGameEffect> copy(effect->Copy());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(TypeOf(*copy), TypeOf(*effect)) << opcode;
        EXPECT_TRUE(*copy == *effect) << opcode;
        EXPECT_EQ(copy->timing, 0x1100) << opcode;
        EXPECT_EQ(copy->duration, 4500u) << opcode;
        EXPECT_EQ(copy->durationSeconds, 4500) << opcode;
        EXPECT_EQ(copy->resource, "SP") << opcode;
        EXPECT_EQ(copy->diceCount, 1) << opcode;
        EXPECT_EQ(copy->saveType, 4) << opcode;
        EXPECT_EQ(copy->saveBonus, -2) << opcode;
        EXPECT_EQ(copy->special, 11) << opcode;
        EXPECT_EQ(copy->targetPoint.x, 7) << opcode;
        EXPECT_EQ(copy->targetPoint.y, 8) << opcode;
        EXPECT_EQ(copy->targetId, -1) << opcode;
        EXPECT_EQ(copy->done, 0) << opcode;
        EXPECT_EQ(copy->permanentApplied, 0) << opcode;
        EXPECT_EQ(copy->firstApply, 1) << opcode;
        EXPECT_EQ(copy->matchOpcode, 0) << opcode;
        EXPECT_EQ(copy->sourceResource.IsEmpty(), opcode != 12) << opcode;
    }
}

} // namespace
