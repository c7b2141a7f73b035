// Opcode 13. Least body: the effect is built, copied and carried to its
// creature; the dying itself (triggers, story variables, the dying
// sequence, the dropped inventory) comes with the effect's own work.
#include "effect/EffectOpcodes.h"

CGameEffectDeath::CGameEffectDeath(uint16_t opcode, int32_t param1, int32_t param2, uint16_t timing,
                                   uint32_t duration, const POINT& source, int32_t sourceId, uint8_t target,
                                   uint16_t probability, uint8_t power, const CResourceName& resource,
                                   int32_t diceCount, int32_t diceSides, int32_t saveType, int32_t saveBonus,
                                   int32_t special)
    : CGameEffect(opcode, param1, param2, timing, duration, source, sourceId, target, probability, power, resource,
                  diceCount, diceSides, saveType, saveBonus, special)
{
}

CGameEffectDeath* CGameEffectDeath::Make(int32_t param2)
{
    return new CGameEffectDeath(OPCODE, 0, param2, 0, 0, POINT{-1, -1}, -1, 0, 100, 0, CResourceName(), 0, 0, 0, 0,
                                0);
}

CGameEffect* CGameEffectDeath::Copy()
{
    auto* pCopy = new CGameEffectDeath(opcode, param1, param2, timing, duration, source, sourceId, target,
                                       probability, power, resource, diceCount, diceSides, saveType, saveBonus,
                                       special);
    pCopy->targetPoint = targetPoint;
    return pCopy;
}

// Least body: nothing happens to the creature yet.
int32_t CGameEffectDeath::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}
