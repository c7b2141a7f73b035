// The projectile base. Least bodies: only the services that the script
// actions use so far; flight, drawing and the projectile classes come with
// the projectiles' own work.
#include "projectile/CProjectile.h"

#include "game/CGameObjectRegistry.h"

// Least body: every object launches from its position. The launch points
// that containers, doors and regions keep, and a creature's step to the edge
// of its animation, come with the projectiles' own work.
BYTE CProjectile::GetObjectPosition(int32_t objectId, POINT* point, uint8_t /*edge*/)
{
    if (g_pObjectRegistry == nullptr)
        return CGameObjectRegistry::kBadId;
    CGameObject* pObject = nullptr;
    const BYTE nResult = g_pObjectRegistry->GetShareFast(objectId, &pObject);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    pObject->GetPosition(*point);
    return g_pObjectRegistry->ReleaseShareFast(objectId);
}
