// The checking instant projectiles. Least bodies: no check is made yet, and
// each delivers as the instant projectile does, deleting itself there.
#include "visual/SpellVisualSequences.h"

bool CProjectileTaunt::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t height, int16_t extra)
{
    return CProjectileInstant::Fire(area, sourceId, targetId, x, y, height, extra);
}

bool CProjectileHitRollGeneral4::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                      int32_t height, int16_t extra)
{
    return CProjectileInstant::Fire(area, sourceId, targetId, x, y, height, extra);
}

bool CProjectileHitRoll::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                              int32_t height, int16_t extra)
{
    return CProjectileInstant::Fire(area, sourceId, targetId, x, y, height, extra);
}

bool CProjectileMarkedTarget::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                   int32_t height, int16_t extra)
{
    return CProjectileInstant::Fire(area, sourceId, targetId, x, y, height, extra);
}
