// The effect base, the factory and the effect lists. Until each opcode has
// its class the factory makes a plain CGameEffect from the record; the
// timing step, saves and the other list operations come with the effects'
// own work.
#include "effect/CGameEffect.h"

#include "effect/CGameEffectDeath.h"

#include "frame/DkAssert.h"
#include "util/ByteOrder.h"

using platform::ReadLE16;
using platform::ReadLE32s;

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
    // Least body: the two state opcodes a network message applies (43 and
    // 134) do nothing until their opcode classes come.
    if (opcode == 43 || opcode == 134)
        return 1;
    DK_ASSERT_MSG(false, "CGameEffect::ApplyEffect of the base class");
    return 0;
}

// Least body: the timing step comes with the effects' own work.
int32_t CGameEffect::ProcessTiming(CGameSprite* /*target*/)
{
    return 1;
}

// Least body: nothing is saved against yet.
int32_t CGameEffect::CheckSave(CGameSprite* /*target*/, uint8_t* /*deathRoll*/, uint8_t* /*wandsRoll*/,
                               uint8_t* /*polyRoll*/, uint8_t* /*breathRoll*/, uint8_t* /*spellRoll*/,
                               uint8_t* /*resistRoll*/)
{
    return 1;
}

// Least body: every opcode the factory builds is a plain effect until the
// opcode classes exist (13 has its class); 61, 176 to 185 and anything past
// 212 give none.
CGameEffect* CGameEffect::CreateEffect(CGameEffectRecord& record, const POINT& source, int32_t sourceId,
                                       const POINT& targetPoint)
{
    if (record.opcode >= OPCODE_COUNT || record.opcode == 61 || (record.opcode >= 176 && record.opcode <= 185))
        return nullptr;
    if (record.diceSides == -1)
        record.diceSides = 0;
    if (record.opcode == CGameEffectDeath::OPCODE)
        return new CGameEffectDeath(record, source, sourceId, targetPoint);
    return new CGameEffect(record, source, sourceId, targetPoint);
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

// ---------------------------------------------------------------------------
// CEffectList

CEffectList::~CEffectList()
{
    Clear();
}

void CEffectList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

int32_t CEffectList::RemoveEffect(CGameEffect* effect)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CGameEffect* pElement = GetNext(pos);
        if (pElement->Matches(*effect, 0)) {
            RemoveAt(here);
            delete pElement;
            return 1;
        }
    }
    return 0;
}

// Least body until the stored form is built: nothing is stored.
uint32_t CEffectList::Marshal(uint8_t** data)
{
    DK_ASSERT(data != nullptr);
    *data = nullptr;
    return 0;
}

// Least body until the stored form is built: nothing is appended.
void CEffectList::Unmarshal(const uint8_t* /*data*/, uint32_t /*size*/) {}

// Least body of the name colour table until the effects' colours are
// filled: entry 10 is the dialogue speaker's name colour, the entries
// before it white, the rest 0.
const DWORD CGameEffect::nameColorTable[CGameEffect::NAME_COLOR_COUNT] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x75A1B8,
};
