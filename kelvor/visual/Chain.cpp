// The chain lightning. Until the sequence is built, firing it only deletes
// it. Game tick only.
#include "visual/SpellVisualSequences.h"

#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

CSpellVisualChain::CSpellVisualChain(const CAIObjectType& caster)
{
    if (const CDisplayMode* pMode = sequencesupport::DisplayMode()) {
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
    cutSceneAtStart = screensequence::CutSceneFlag();
    m_includeSelector = sequencetargets::FromCaster(caster);
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualChain::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
