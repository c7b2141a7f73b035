// The ice-knife projectile. Least body: the launch is recorded, and the
// projectile then arrives at once as an instant projectile does.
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
    return CProjectileInstant::Fire(area, sourceId, targetId, x, y, height, extra);
}
