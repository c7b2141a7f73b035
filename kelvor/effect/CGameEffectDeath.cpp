// The death opcode: its copy and the least form of its body.
#include "effect/CGameEffectDeath.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"

CGameEffect* CGameEffectDeath::Copy()
{
    CGameEffectRecord* pRecord = GetRecord();
    CGameEffect* pCopy = new CGameEffectDeath(*pRecord, source, sourceId, targetPoint);
    delete pRecord;
    return pCopy;
}

// Least body: only the dead state; what dying does to the creature and the
// world comes with the effects' own work.
int32_t CGameEffectDeath::ApplyEffect(CGameSprite* target)
{
    done = 1;
    if (target == nullptr || (target->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) != 0)
        return 1;
    target->GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
    return 0;
}
