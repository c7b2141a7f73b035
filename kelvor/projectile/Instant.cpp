// The instant projectile: no image and no flight.
#include "projectile/CProjectile.h"

// Least body until the instant projectiles come with their siblings: it
// takes the ids, area and point it was given, hands its effects to the
// target when told to apply them, and deletes itself (an unregistered
// projectile has no area or registry entry to end it later).
bool CProjectileInstant::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                              int32_t /*height*/, int16_t /*extra*/)
{
    m_area = area;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_destination = {x, y};
    if (m_applyEffectsFlag != 0)
        DeliverEffects();
    delete this;
    return false;
}
