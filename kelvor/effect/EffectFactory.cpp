// The effect factory: the record's opcode picks the class of the effect.
#include "effect/CGameEffect.h"

#include "effect/EffectOpcodes.h"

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
    if (record.opcode == CGameEffectResurrect::OPCODE)
        return new CGameEffectResurrect(record, source, sourceId, targetPoint);
    if (record.opcode == CGameEffectDamage::OPCODE)
        return new CGameEffectDamage(record, source, sourceId, targetPoint);
    return new CGameEffect(record, source, sourceId, targetPoint);
}
