// The point strike. Until the sequence is built, firing it only deletes it.
// Game tick only.
#include "visual/SpellVisualSequences.h"

namespace pointstrike {

constexpr int32_t kBlend = 128;
constexpr int32_t kPlayRepeated = 2;

} // namespace pointstrike

CSpellVisualCalll::CSpellVisualCalll(int16_t level)
    : CSpellVisualCell(CResourceName("SP31CLLT"), 0, DRAW_LUMINANCE, 0, pointstrike::kBlend,
                       pointstrike::kPlayRepeated),
      casterLevel(level)
{
    m_fireSound = CResourceName("CALLL03");
    m_arrivalSound = CResourceName("CHAIN04");
    startDelay = 1;
    m_visible = 0;
    m_sparkleColour = 0;
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualCalll::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
