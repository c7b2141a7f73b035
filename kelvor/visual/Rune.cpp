// The rune. Until the sequence is built, firing it only deletes it. Game
// tick only.
#include "visual/SpellVisualSequences.h"

#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace runesequence {

constexpr int32_t kDrawFlags = 1;
constexpr int32_t kPlayOnceAndHold = 0;

} // namespace runesequence

// The cell is chosen when the sequence runs; it starts on the placeholder.
CSpellVisualRune::CSpellVisualRune(const CAIObjectType& caster, const CResourceName& /*unused*/)
    : CSpellVisualCell(CResourceName("TRAVEL"), 0, runesequence::kDrawFlags, 0, 0, runesequence::kPlayOnceAndHold)
{
    m_visible = 0;
    m_includeSelector = sequencetargets::FromCaster(caster);
    if (const CDisplayMode* pMode = sequencesupport::DisplayMode()) {
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualRune::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
