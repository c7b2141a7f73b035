// Weak stand-ins for the two ability operations the generation controls
// call, so that this branch links before the ability rules are merged; the
// real bodies (VtxScreenCreateCharAbilities.cpp) replace them. Drop this
// file when they are in.
#include "screen/VtxScreenCreateChar.h"

__attribute__((weak)) void CVtxScreenCreateChar::AdjustAbility(uint32_t /*nControlId*/, CUILayoutPanel* /*pPanel*/) {}
__attribute__((weak)) BOOL CVtxScreenCreateChar::ShowAbilityHelp(uint32_t /*nControlId*/, BOOL /*bMarkShown*/)
{
    return 0;
}
