// The effect base, the factory and the effect lists. Until each opcode has
// its class the factory makes a plain CGameEffect from the record; the
// timing step, saves and the other list operations come with the effects'
// own work.
#include "effect/CGameEffect.h"

#include "effect/CGameEffectDeath.h"

#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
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

// Least body of the acceptance test until the effects' own rules come: the
// creature's own answer, then the saving throw unless skipSave; no
// probability roll, immunity list or level range is applied yet.
int32_t CGameEffect::CheckImmunity(CGameSprite* target, uint8_t* deathRoll, uint8_t* wandsRoll, uint8_t* polyRoll,
                                   uint8_t* breathRoll, uint8_t* spellRoll, uint8_t* resistRoll, int32_t skipSave)
{
    if (target == nullptr || target->AcceptsEffect(this) == 0)
        return 0;
    if (skipSave == 0 && CheckSave(target, deathRoll, wandsRoll, polyRoll, breathRoll, spellRoll, resistRoll) == 0)
        return 0;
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

void CEffectList::RemoveAllOfOpcode(uint16_t opcode, POSITION keptPosition, int32_t param2)
{
    bool bKeptSeen = false;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CGameEffect* pElement = GetNext(pos);
        if (here == keptPosition) {
            bKeptSeen = true;
            continue;
        }
        if (pElement->opcode != opcode || (param2 != -1 && pElement->param2 != param2))
            continue;
        // A running pass never goes on with a deleted element.
        if (nextPosition == here)
            nextPosition = pos;
        RemoveAt(here);
        delete pElement;
    }
    // The pass whose current element asked goes on with whatever follows it
    // now.
    if (bKeptSeen) {
        POSITION after = keptPosition;
        GetNext(after);
        nextPosition = after;
    }
}

// Least body of a list pass: each element's timing step runs once; a
// finished element goes. The positions are kept in the members, so that a
// step may remove other elements of the list (RemoveAllOfOpcode, RemoveAll)
// while the pass runs. permanentChanged tells the caller that a step changed
// the base statistics, and that the derived ones must be built again.
int32_t CEffectList::ProcessEffects(CGameSprite* target)
{
    int32_t nResult = 1;
    permanentChanged = 0;
    nextPosition = GetHeadPosition();
    while (nextPosition != nullptr) {
        currentPosition = nextPosition;
        CGameEffect* pEffect = GetNext(nextPosition);
        pEffect->permanentApplied = 0;
        if (pEffect->ProcessTiming(target) == 0)
            nResult = 0;
        if (pEffect->permanentApplied != 0)
            permanentChanged = 1;
        if (pEffect->done != 0) {
            RemoveAt(currentPosition);
            delete pEffect;
        }
    }
    currentPosition = nullptr;
    return nResult;
}

int32_t CEffectList::IsImmune(CGameEffect* effect)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CGameEffect* pElement = GetNext(pos);
        if (*pElement == *effect)
            return 1;
        if (pElement->matchOpcode != 0 && pElement->opcode == effect->opcode)
            return 1;
        if (pElement->matchOpcodeParam2 != 0 && pElement->opcode == effect->opcode &&
            pElement->param2 == effect->param2)
            return 1;
    }
    return 0;
}

namespace {

// The game clock's tick count the stored durations are relative to.
uint32_t EffectClockNow()
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    return pGame != nullptr ? pGame->m_clock.m_gameTime : 0;
}

// The stored screen tint: it belongs to the moment and is not read back.
constexpr uint16_t kScreenTintOpcode = 195;

} // namespace

// A delayed effect (its delay running, modes 6 to 8) or one running for a
// time (0x1000) whose tick has come.
int32_t CGameEffect::IsTimerDue()
{
    const uint16_t nMode = static_cast<uint16_t>(timing & ~TIMING_DISPELLABLE);
    const bool bTimed = nMode == TIMING_DELAY_DURATION || nMode == TIMING_DELAY_PERMANENT ||
                        nMode == TIMING_DELAY_EQUIPPED || nMode == TIMING_RUNNING;
    return bTimed && duration <= EffectClockNow() ? 1 : 0;
}

int32_t CEffectList::AnyTimerDue()
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;)
        if (GetNext(pos)->IsTimerDue() != 0)
            return 1;
    return 0;
}

// Whatever the timing mode, the stored duration is the object's duration
// less the clock (wrapping, so a time already past stores negative).
uint32_t CEffectList::Marshal(uint8_t** data)
{
    DK_ASSERT(data != nullptr);
    *data = nullptr;
    const uint32_t nCount = static_cast<uint32_t>(GetCount());
    if (nCount == 0)
        return 0;
    const uint32_t nSize = nCount * CGameEffectRecord::RECORD_SIZE;
    uint8_t* pBuffer = new uint8_t[nSize];
    const uint32_t now = EffectClockNow();
    uint8_t* p = pBuffer;
    for (POSITION pos = GetHeadPosition(); pos != nullptr; p += CGameEffectRecord::RECORD_SIZE) {
        CGameEffectRecord* pRecord = GetNext(pos)->GetRecord();
        pRecord->duration = static_cast<int32_t>(static_cast<uint32_t>(pRecord->duration) - now);
        WriteEffectRecord(*pRecord, p);
        delete pRecord;
    }
    *data = pBuffer;
    return nSize;
}

// The effect is built with the stored (relative) duration, so that its
// durationSeconds keeps that value, and the clock is added afterwards.
void CEffectList::Unmarshal(const uint8_t* data, uint32_t size)
{
    if (size % CGameEffectRecord::RECORD_SIZE != 0 || (size != 0 && data == nullptr))
        return;
    const uint32_t now = EffectClockNow();
    const POINT none = {-1, -1};
    for (uint32_t offset = 0; offset < size; offset += CGameEffectRecord::RECORD_SIZE) {
        CGameEffectRecord record;
        ReadEffectRecord(data + offset, record);
        CGameEffect* pEffect = CGameEffect::CreateEffect(record, none, -1, none);
        if (pEffect == nullptr)
            continue;
        if (pEffect->opcode == kScreenTintOpcode) {
            delete pEffect;
            continue;
        }
        pEffect->duration += now;
        AddTail(pEffect);
    }
}

// Least body of the name colour table until the effects' colours are
// filled: entry 10 is the dialogue speaker's name colour, the entries
// before it white, the rest 0.
const DWORD CGameEffect::nameColorTable[CGameEffect::NAME_COLOR_COUNT] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x75A1B8,
};

// Only the step classes that effects make have a body.
int32_t CEffectStep::Step(CGameSprite* /*target*/, int32_t /*elapsedTicks*/)
{
    DK_ASSERT_MSG(false, "CEffectStep::Step of the base class");
    return 0;
}
