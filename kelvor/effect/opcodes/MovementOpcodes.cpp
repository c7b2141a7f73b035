// Confusion, petrification, teleport and movement opcodes.
#include "effect/EffectOpcodes.h"

CGameEffect* CGameEffectPetrification::Copy()
{
    return CopyAs<CGameEffectPetrification>();
}

int32_t CGameEffectPetrification::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}
