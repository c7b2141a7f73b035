// The gate procession. Until the sequence is built, firing it only deletes
// it. Game tick only.
#include "visual/SpellVisualSequences.h"

#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace gateprocession {

constexpr uint8_t kRunMask = 2;

} // namespace gateprocession

CSpellVisualCelh::CSpellVisualCelh(CGameObject* caster)
{
    m_updateMask = gateprocession::kRunMask;
    if (caster != nullptr && caster->GetObjectType() == CGameObject::TYPE_CREATURE)
        m_includeSelector = caster->GetAIType().GetEnemySelector();
    else
        m_includeSelector = allZeroSelector;
    if (const CDisplayMode* pMode = sequencesupport::DisplayMode()) {
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualCelh::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
