// The stored form of an effect list (48-byte effect records, as creature
// files and saved games keep a creature's timed effects): read, written and
// read again, the second writing must give the first one's bytes.
#include "effect/CGameEffect.h"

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
    CGameEffectRecord record;
    InitEffectRecord(record, opcode, -5, 7, CGameEffect::TIMING_RUNNING, duration);
    record.target = 1;
    record.power = 3;
    std::memcpy(record.resource, "SPWI101", 7);
    record.diceSides = -1;
    record.special = 9;
    uint8_t bytes[CGameEffectRecord::RECORD_SIZE];
    WriteEffectRecord(record, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 48 * 1000)
        return 0;
    fuzz::RunInput([data, size] {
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
    seeds.push_back(Record(12, 300) + Record(195, 10) + Record(13, -40));
    seeds.push_back(Record(61, 0) + Record(17, 0x7FFFFFFF));
    seeds.push_back(Record(12, 300).substr(0, 47));
    seeds.push_back(std::string());
}
