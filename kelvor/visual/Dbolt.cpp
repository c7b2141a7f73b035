// The sky bolt. Until the sequence is built, firing it only deletes it.
// Game tick only.
#include "visual/SpellVisualSequences.h"

#include "visual/ScreenSequence.h"

namespace skybolt {

constexpr int32_t kStartLoopEnd = 3;
constexpr uint8_t kSequencesPerPhase = 1;

} // namespace skybolt

CSpellVisualDbolt::CSpellVisualDbolt(const CResourceName& cell)
    : CSpellVisualCell(cell, 0, DRAW_LUMINANCE, 0, 0, skybolt::kStartLoopEnd)
{
    m_visible = 0;
    repeatCount = LOOP_COUNT;
    phaseLength = skybolt::kSequencesPerPhase;
    m_updateMask = 0;
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualDbolt::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
