// The cannon. Until the sequence is built, firing it only deletes it. Game
// tick only.
#include "visual/SpellVisualSequences.h"

#include "visual/ScreenSequence.h"

namespace cannon {

constexpr int32_t kPlayOnceThenEnd = 1;

} // namespace cannon

// The cell is chosen when the sequence runs; it starts on the placeholder.
CSpellVisualMecha::CSpellVisualMecha(const CResourceName& /*unused*/)
    : CSpellVisualCell(CResourceName("TRAVEL"), 0, DRAW_LUMINANCE, 0, 0, cannon::kPlayOnceThenEnd)
{
    m_visible = 0;
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualMecha::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
