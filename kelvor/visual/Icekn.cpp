// The ice-knife projectile. Least body: the launch is recorded, and the
// projectile then arrives at once: it hands its effects to the target when
// told to apply them and deletes itself.
#include "visual/SpellVisualSequences.h"

std::vector<CSpellVisualLaunch>& SpellVisualLaunches()
{
    static std::vector<CSpellVisualLaunch> launches;
    return launches;
}

CSpellVisualIcekn::CSpellVisualIcekn(const CResourceName& resource) : m_resource(resource) {}

// Never registered, so nothing but this call can end it: it is gone
// afterwards.
bool CSpellVisualIcekn::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t height, int16_t extra)
{
    SpellVisualLaunches().push_back({m_resource, 0, 0, area, sourceId, targetId, {x, y}, height, extra});
    m_area = area;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_destination = {x, y};
    if (m_applyEffectsFlag != 0)
        DeliverEffects();
    delete this;
    return false;
}
