// The state opcodes.
#include "effect/EffectOpcodes.h"

CGameEffect* CGameEffectStoneToFlesh::Copy()
{
    return CopyAs<CGameEffectStoneToFlesh>();
}

int32_t CGameEffectStoneToFlesh::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}
