// Least classes of opcodes whose bodies come later: they are built, copied
// and carried like any opcode class and do nothing yet.
#include "effect/EffectOpcodes.h"

CGameEffect* CGameEffectStoneToFlesh::Copy()
{
    return CopyAs<CGameEffectStoneToFlesh>();
}

int32_t CGameEffectStoneToFlesh::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}

CGameEffect* CGameEffectPetrification::Copy()
{
    return CopyAs<CGameEffectPetrification>();
}

int32_t CGameEffectPetrification::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}
