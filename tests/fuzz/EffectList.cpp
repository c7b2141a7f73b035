// The stored form of an effect list (48-byte effect records, as creature
// files and saved games keep a creature's timed effects): read, written and
// read again, the second writing must give the first one's bytes. Each whole
// record also goes through the effect factory on its own, as item and spell
// abilities hand theirs over: what it builds must give its record back and
// copy itself.
#include "effect/CGameEffect.h"

#include "fixtures/EffectRecordWriter.h"

#include "FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The list's stored form, as an owned buffer and its size.
struct Stored {
    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
};

Stored Write(CEffectList& list)
{
    uint8_t* pData = nullptr;
    Stored stored;
    stored.size = list.Marshal(&pData);
    stored.data.reset(pData);
    return stored;
}

// A record with every field set, for the seeds.
std::string Record(uint16_t opcode, int32_t duration)
{
    fixtures::EffectRecordWriter::Fields fields;
    fields.opcode = opcode;
    fields.target = 1;
    fields.power = 3;
    fields.param1 = -5;
    fields.param2 = 7;
    fields.timing = CGameEffect::TIMING_RUNNING;
    fields.duration = duration;
    fields.resource = std::string("spwi\0xyz", 8);
    fields.diceCount = 2;
    fields.diceSides = -1;
    fields.saveType = 4;
    fields.saveBonus = -2;
    fields.special = 9;
    return fixtures::EffectRecordWriter::Record(fields);
}

// One record through the factory: an effect of its opcode whose record,
// written back, is the input with the name put in order and dice sides of -1
// made 0; its copy has the same record.
void BuildOne(const uint8_t* data)
{
    CGameEffectRecord record;
    ReadEffectRecord(data, record);
    const int32_t nSides = record.diceSides;
    std::unique_ptr<CGameEffect> effect(CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1}));
    if (nSides == -1 && record.diceSides != 0)
        std::abort();
    if (effect == nullptr)
        return;
    effect->HasProperty();
    std::unique_ptr<CGameEffectRecord> back(effect->GetRecord());
    uint8_t written[CGameEffectRecord::RECORD_SIZE];
    WriteEffectRecord(*back, written);
    uint8_t expected[CGameEffectRecord::RECORD_SIZE];
    WriteEffectRecord(record, expected);
    CResourceName::FromField(data + 20).CopyTo(expected + 20);
    if (std::memcmp(written, expected, sizeof written) != 0)
        std::abort();
    std::unique_ptr<CGameEffect> copy(effect->Copy());
    if (copy == nullptr || !(*copy == *effect) || copy->resource != effect->resource ||
        copy->special != effect->special)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 48 * 1000)
        return 0;
    fuzz::RunInput([data, size] {
        for (size_t offset = 0; offset + CGameEffectRecord::RECORD_SIZE <= size;
             offset += CGameEffectRecord::RECORD_SIZE)
            BuildOne(data + offset);
        CEffectList first;
        first.Unmarshal(data, static_cast<uint32_t>(size));
        const Stored once = Write(first);
        CEffectList second;
        second.Unmarshal(once.data.get(), once.size);
        const Stored twice = Write(second);
        if (once.size != twice.size || (once.size != 0 && std::memcmp(once.data.get(), twice.data.get(), once.size)))
            std::abort();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::EffectRecordWriter list;
    for (uint16_t opcode : {0, 12, 13, 17, 43, 134, 195, 212})
        list.AddRaw(Record(opcode, 300));
    seeds.push_back(list.Bytes());
    seeds.push_back(Record(12, 300) + Record(195, 10) + Record(13, -40));
    seeds.push_back(Record(61, 0) + Record(17, 0x7FFFFFFF) + Record(185, 0) + Record(213, 0));
    // The last record cut short.
    seeds.push_back(list.Bytes().substr(0, list.Bytes().size() - 5));
    seeds.push_back(Record(12, 300).substr(0, 47));
    seeds.push_back(std::string());
}
