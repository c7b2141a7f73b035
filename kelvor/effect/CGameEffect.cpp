// The effect record and the effect object every opcode class derives from.
#include "effect/CGameEffect.h"

#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "util/ByteOrder.h"

using platform::ReadLE16;
using platform::ReadLE32s;
using platform::WriteLE16;
using platform::WriteLE32;

#include <cstring>

// Takes each field from a fixed offset instead of overlaying a struct: duration sits at 14, off a
// four-byte boundary, where a struct would normally have padding. The last field starts at 44 and
// is 4 bytes long, so pData must hold at least 48 bytes; no length is passed in to test.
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

// Must stay the exact mirror of ReadEffectRecord, since CEffectList writes its elements with this
// and reads them with that. The casts to unsigned keep the bit pattern, so -1 is written as four
// bytes of 0xFF and reads back as -1.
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

// duration is held unsigned and durationSeconds keeps the same value signed. With a record
// duration of -5, duration wraps to 4294967291, and a clock of 100 added later brings it to 95,
// while durationSeconds stays -5.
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

// Builds an effect from single values, with no record. The bits of the unsigned duration are kept
// as signed in durationSeconds, as in the other constructor.
CGameEffect::CGameEffect(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing, uint32_t duration,
                         const POINT& source, int32_t sourceId, uint8_t target, uint16_t probability,
                         uint8_t power, const CResourceName& resource, int32_t diceCount, int32_t diceSides,
                         int32_t saveType, int32_t saveBonus, int32_t special)
    : opcode(opcode), target(target), power(power), param1(param1), param2(param2), timing(timing),
      duration(duration), probability(probability), resource(CResourceName::FromField(resource.GetData())),
      diceCount(diceCount),
      diceSides(diceSides), saveType(saveType), saveBonus(saveBonus), special(special), source(source),
      sourceId(sourceId), durationSeconds(static_cast<int32_t>(duration))
{
}

// Every opcode class replaces Copy: reaching the base is a programming
// error.
CGameEffect* CGameEffect::Copy()
{
    DK_ASSERT_MSG(false, "CGameEffect::Copy of the base class");
    return nullptr;
}

// A record has no place for sourceResource, so a copy built from GetRecord alone would lose it.
// For other opcodes the copy is left as it is.
void CGameEffect::KeepOnCopy(CGameEffect& copy) const
{
    // The damage texts name the spell or item that dealt the damage.
    if (opcode == OPCODE_DAMAGE)
        copy.sourceResource = sourceResource;
}

// The caller owns the new record and must delete it. It is a snapshot: CEffectList::Marshal
// changes the duration in it without touching the effect. source, sourceId and targetPoint are not
// carried over, so whoever rebuilds an effect from the record must supply them again.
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

// Every opcode class replaces ApplyEffect: reaching the base is a
// programming error.
int32_t CGameEffect::ApplyEffect(CGameSprite* /*target*/)
{
    DK_ASSERT_MSG(false, "CGameEffect::ApplyEffect of the base class");
    return 0;
}

// Decided by the opcode alone: the dice fields are not looked at, so an effect of these classes
// with diceCount 0 still answers 1.
int32_t CGameEffect::HasProperty()
{
    // The dice classes: CHR, DAMAGE, HEAL, HITPOINTS, LUCK and 186 to 202.
    const bool bDice = opcode == OPCODE_CHR || opcode == OPCODE_DAMAGE || opcode == OPCODE_HEAL ||
                       opcode == OPCODE_HITPOINTS || opcode == OPCODE_LUCK ||
                       (opcode >= OPCODE_STATE_FLAGS && opcode <= OPCODE_INERT);
    return bDice ? 1 : 0;
}

// The sound is the effect's own: a new name replaces the old one, and unless
// it loops it plays on when the effect is gone.
BOOL CGameEffect::PlaySound(const CResourceName& name, CGameSprite* target)
{
    sound.Stop();
    sound.SetResRef(name);
    if (!sound.IsLooping())
        sound.SetFireAndForget(TRUE);
    // target must not be null: its area and position are read without a test.
    sound.SetChannel(15, target->m_pArea);
    return sound.PlayAt(target->m_pos.x, target->m_pos.y, 0, FALSE);
}

// Gives the record known values before a caller fills in what it needs. resource is the one field
// not written here, so it keeps whatever the record held.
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
    // Must come first, because the short form sets these fields to 0 and would wipe the values
    // given.
    InitEffectRecord(record, opcode);
    record.param1 = param1;
    record.param2 = param2;
    record.timing = timing;
    record.duration = duration;
}

// The strict comparison, in which the source point and sourceId must agree too;
// CEffectList::IsImmune uses it for its exact match.
int32_t CGameEffect::operator==(const CGameEffect& other) const
{
    return Matches(other, 1);
}

// resource, the dice, the save fields and special are not compared, so effects that differ only
// there count as equal. duration is compared as it stands now: a stored 50 restored at clock 300
// gives 350 and at clock 400 gives 450, and these two do not match.
int32_t CGameEffect::Matches(const CGameEffect& other, int32_t sameSource) const
{
    if (opcode != other.opcode || param1 != other.param1 || param2 != other.param2 || timing != other.timing ||
        duration != other.duration || target != other.target || probability != other.probability ||
        power != other.power)
        return 0;
    // CEffectList::RemoveEffect passes sameSource 0, so it takes the first element with equal
    // values whatever its source.
    if (sameSource && (source.x != other.source.x || source.y != other.source.y || sourceId != other.sourceId))
        return 0;
    return 1;
}

// The name colours by a creature's third base colour. Entry 10 is also the
// dialogue speaker's name colour; the entries past the first eight are light
// colours that read well on the dark text panels.
const DWORD CGameEffect::nameColorTable[CGameEffect::NAME_COLOR_COUNT] = {
    0x7B7174, 0x4F7DA2, 0x6ABCED, 0x41A0D3, 0x2F89F1, 0xAEBBBF, 0x8DA2A2, 0x47A085,
    0xAC97D7, 0xD1AB6A, 0x75A1B8, 0xE985D4, 0x9DC972, 0x7D90D7, 0xE3938B, 0x5AE18D,
    0xB784D0, 0xDDDA91, 0x62BBD9, 0xE56FA5, 0xA2D797, 0x776AD1, 0xDEA276, 0x85E9CC,
    0xC972C9, 0xBDD77D, 0x8BAFE3, 0xE15A6A, 0x84D091, 0xB491DD, 0xD9BC62, 0x6FE0E5,
    0xD797C2, 0x90D16A, 0x767FDE, 0xE99A85, 0x72C99E, 0xC57DD7, 0xDBE38B, 0x5AAEE1,
    0xD0849D, 0x94DD91, 0x8062D9, 0xE5B06F, 0x97D7CD, 0xD16AC4, 0xB2DE76, 0x85A2E9,
    0xC97372, 0x7DD798, 0xBF8BE3, 0xE1D15A, 0x84C3D0, 0xDD91BA, 0x7FD962, 0x756FE5,
    0xD7AD97, 0x6AD1AB, 0xD676DE, 0xD3E985, 0x729DC9, 0xD77D8F, 0x8BE393, 0x8E5AE1,
    0xD0B884, 0x91DDDB, 0xD962BA, 0xA4E56F, 0x97A1D7, 0xD1786A, 0x76DEA3, 0xCD85E9,
    0xC8C972, 0x7DBCD7, 0xE38BAF, 0x69E15A, 0x9284D0, 0xDDB591, 0x62D9BD, 0xE56FDF,
    0xC1D797, 0x6A90D1, 0xDE767E, 0x85E99B, 0x9F72C9, 0xD7C67D, 0x8BDBE3, 0xE15AAD,
    0x9DD084, 0x9193DD, 0xD98162, 0x6FE5B1, 0xCD97D7, 0xC3D16A, 0x76B2DE, 0xE985A1,
    0x72C973, 0x997DD7, 0xE3C08B, 0x5AE1D2, 0xD084C3, 0xB9DD91, 0x627ED9, 0xE5766F,
    0x97D7AD, 0xAC6AD1, 0xDED776, 0x85D3E9, 0xC9729C, 0x8FD77D, 0x948BE3, 0xE18F5A,
    0x84D0B8, 0xDB91DD, 0xBAD962,
};
