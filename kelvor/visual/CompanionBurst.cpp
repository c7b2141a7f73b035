// The companion burst. Until the sequence is built, firing it only deletes
// it. Game tick only.
#include "visual/SpellVisualSequences.h"

#include "visual/ScreenSequence.h"

CSpellVisualCompanionBurst::CSpellVisualCompanionBurst(const CAIObjectType& caster, int16_t level)
    : casterLevel(level)
{
    m_includeSelector = sequencetargets::FromCaster(caster);
    cutSceneAtStart = screensequence::CutSceneFlag();
}

// Not built yet: the sequence ends before it starts.
bool CSpellVisualCompanionBurst::Fire(CGameArea*, int32_t, int32_t, int32_t, int32_t, int32_t, int16_t)
{
    delete this;
    return false;
}
