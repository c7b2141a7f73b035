// The force projectile. Least body: the launch is recorded with the two
// values the projectile was built with, and the projectile then arrives at
// once as an instant projectile does.
#include "visual/SpellVisualSequences.h"

CSpellVisualForce::CSpellVisualForce(const CResourceName& resource, int32_t first, int32_t second)
    : m_resource(resource), m_first(first), m_second(second)
{
}

// Never registered, so nothing but this call can end it: it is gone
// afterwards.
bool CSpellVisualForce::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t height, int16_t extra)
{
    SpellVisualLaunches().push_back({m_resource, m_first, m_second, area, sourceId, targetId, {x, y}, height, extra});
    return CProjectileInstant::Fire(area, sourceId, targetId, x, y, height, extra);
}
