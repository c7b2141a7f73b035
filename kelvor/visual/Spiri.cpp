// The spirit. Until the sequence is built, firing it only deletes it. Game
// tick only.
#include "visual/SpellVisualSequences.h"

#include "visual/ScreenSequence.h"

#include <algorithm>

namespace spiritsequence {

constexpr int32_t kPlayRepeated = 2;
constexpr int32_t kLevelsPerPower = 6;
constexpr int32_t kMostPower = 3;
constexpr int32_t kLevelsPerStrike = 3;

} // namespace spiritsequence

CSpellVisualSpiri::CSpellVisualSpiri(int16_t level, const CResourceName& cell)
    : CSpellVisualCell(cell, 0, DRAW_LUMINANCE, 0, 0, spiritsequence::kPlayRepeated)
{
    using namespace spiritsequence;
    power = static_cast<uint8_t>(std::min(level / kLevelsPerPower + 1, kMostPower));
    repeatCount = static_cast<uint32_t>(static_cast<int16_t>((level + 2) / kLevelsPerStrike));
    cutSceneAtStart = screensequence::CutSceneFlag();
    m_visible = 0;
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualSpiri::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
