// The conflagration. Until the sequence is built, firing it only deletes
// it. Game tick only.
#include "visual/SpellVisualSequences.h"

#include "crt/Crt.h"
#include "visual/ScreenSequence.h"

namespace conflagration {

constexpr int32_t kDrawFlags = 1;
constexpr int32_t kPlayOnceThenEnd = 1;
constexpr int32_t kDegrees = 360;

} // namespace conflagration

CSpellVisualConfl::CSpellVisualConfl(const CResourceName& cell)
    : CSpellVisualCell(cell, 0, conflagration::kDrawFlags, 0, 0, conflagration::kPlayOnceThenEnd)
{
    spiralAngle = crt::rand() % conflagration::kDegrees;
    cutSceneAtStart = screensequence::CutSceneFlag();
    m_visible = 0;
    m_sparkleColour = 0;
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualConfl::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
