// The effect record and the effect object every opcode class derives from.
#include "effect/CGameEffect.h"

#include "frame/DkAssert.h"
#include "util/ByteOrder.h"

using platform::ReadLE16;
using platform::ReadLE32s;
using platform::WriteLE16;
using platform::WriteLE32;

#include <cstring>

void ReadEffectRecord(const uint8_t* pData, CGameEffectRecord& record)
{
    record.opcode = ReadLE16(pData + 0);
    record.target = pData[2];
    record.power = pData[3];
    record.param1 = ReadLE32s(pData + 4);
    record.param2 = ReadLE32s(pData + 8);
    record.timing = ReadLE16(pData + 12);
    record.duration = ReadLE32s(pData + 14);
    record.probability = ReadLE16(pData + 18);
    std::memcpy(record.resource, pData + 20, sizeof(record.resource));
    record.diceCount = ReadLE32s(pData + 28);
    record.diceSides = ReadLE32s(pData + 32);
    record.saveType = ReadLE32s(pData + 36);
    record.saveBonus = ReadLE32s(pData + 40);
    record.special = ReadLE32s(pData + 44);
}

void WriteEffectRecord(const CGameEffectRecord& record, uint8_t* pData)
{
    WriteLE16(pData + 0, record.opcode);
    pData[2] = record.target;
    pData[3] = record.power;
    WriteLE32(pData + 4, static_cast<uint32_t>(record.param1));
    WriteLE32(pData + 8, static_cast<uint32_t>(record.param2));
    WriteLE16(pData + 12, record.timing);
    WriteLE32(pData + 14, static_cast<uint32_t>(record.duration));
    WriteLE16(pData + 18, record.probability);
    std::memcpy(pData + 20, record.resource, sizeof(record.resource));
    WriteLE32(pData + 28, static_cast<uint32_t>(record.diceCount));
    WriteLE32(pData + 32, static_cast<uint32_t>(record.diceSides));
    WriteLE32(pData + 36, static_cast<uint32_t>(record.saveType));
    WriteLE32(pData + 40, static_cast<uint32_t>(record.saveBonus));
    WriteLE32(pData + 44, static_cast<uint32_t>(record.special));
}

CGameEffect::CGameEffect(const CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                         const POINT& targetPoint)
    : opcode(record.opcode), target(record.target), power(record.power), param1(record.param1),
      param2(record.param2), timing(record.timing), duration(static_cast<uint32_t>(record.duration)),
      probability(record.probability), resource(CResourceName::FromField(record.resource)),
      diceCount(record.diceCount), diceSides(record.diceSides), saveType(record.saveType),
      saveBonus(record.saveBonus), special(record.special), source(source), sourceId(sourceId),
      durationSeconds(record.duration), targetPoint(targetPoint)
{
}

CGameEffect::CGameEffect(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing, uint32_t duration,
                         const POINT& source, int32_t sourceId, uint8_t target, uint16_t probability,
                         uint8_t power, const CResourceName& resource, int32_t diceCount, int32_t diceSides,
                         int32_t saveType, int32_t saveBonus, int32_t special)
    : opcode(opcode), target(target), power(power), param1(param1), param2(param2), timing(timing),
      duration(duration), probability(probability), resource(resource), diceCount(diceCount),
      diceSides(diceSides), saveType(saveType), saveBonus(saveBonus), special(special), source(source),
      sourceId(sourceId), durationSeconds(static_cast<int32_t>(duration))
{
}

// Least body: until each opcode has its class the factory builds plain
// effects, and those copy themselves here as an opcode class does: the
// record as it now stands, with the source, source id and target point.
CGameEffect* CGameEffect::Copy()
{
    CGameEffectRecord* pRecord = GetRecord();
    CGameEffect* pCopy = new CGameEffect(*pRecord, source, sourceId, targetPoint);
    delete pRecord;
    return pCopy;
}

CGameEffectRecord* CGameEffect::GetRecord()
{
    CGameEffectRecord* pRecord = new CGameEffectRecord;
    pRecord->opcode = opcode;
    pRecord->target = target;
    pRecord->power = power;
    pRecord->param1 = param1;
    pRecord->param2 = param2;
    pRecord->timing = timing;
    pRecord->duration = static_cast<int32_t>(duration);
    pRecord->probability = probability;
    resource.CopyTo(pRecord->resource);
    pRecord->diceCount = diceCount;
    pRecord->diceSides = diceSides;
    pRecord->saveType = saveType;
    pRecord->saveBonus = saveBonus;
    pRecord->special = special;
    return pRecord;
}

// Only the opcode classes have a body.
int32_t CGameEffect::ApplyEffect(CGameSprite* /*target*/)
{
    // Least body: the factory still builds a plain effect for the opcodes
    // whose classes come later; now that the timing step runs bodies, such
    // an effect does nothing and answers 1 rather than stop at an assertion.
    return 1;
}



void InitEffectRecord(CGameEffectRecord& record, uint16_t opcode)
{
    record.opcode = opcode;
    record.target = 0;
    record.power = 0;
    record.param1 = 0;
    record.param2 = 0;
    record.timing = 0;
    record.duration = 0;
    record.probability = 100;
    record.diceCount = 0;
    record.diceSides = 0;
    record.saveType = 0;
    record.saveBonus = 0;
    record.special = 0;
}

void InitEffectRecord(CGameEffectRecord& record, uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                      int32_t duration)
{
    InitEffectRecord(record, opcode);
    std::memset(record.resource, 0, sizeof(record.resource));
    record.param1 = param1;
    record.param2 = param2;
    record.timing = timing;
    record.duration = duration;
}

int32_t CGameEffect::operator==(const CGameEffect& other) const
{
    return Matches(other, 1);
}

int32_t CGameEffect::Matches(const CGameEffect& other, int32_t sameSource) const
{
    if (opcode != other.opcode || param1 != other.param1 || param2 != other.param2 || timing != other.timing ||
        duration != other.duration || target != other.target || probability != other.probability ||
        power != other.power)
        return 0;
    if (sameSource && (source.x != other.source.x || source.y != other.source.y || sourceId != other.sourceId))
        return 0;
    return 1;
}


// Least body of the name colour table until the effects' colours are
// filled: entry 10 is the dialogue speaker's name colour, the entries
// before it white, the rest 0.
const DWORD CGameEffect::nameColorTable[CGameEffect::NAME_COLOR_COUNT] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x75A1B8,
};

