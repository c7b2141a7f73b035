/*
 * Works out where a projectile's flight begins and how large a creature's frame is, from objects
 * looked up by id. Both functions copy what they need under a registry hold and release it before
 * returning, so no object pointer reaches the caller.
 */
#include "projectile/LaunchSupport.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"

namespace launchsupport {

constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;
constexpr RECT kFallbackBox = {0, 0, 64, 64};

RECT CreatureBox(int32_t id)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return kFallbackBox;
    // Remains the result when the creature has no animation type.
    RECT box = kFallbackBox;
    // The cast is unchecked, so id must name a creature.
    auto* pCreature = static_cast<CGameSprite*>(pObject);
    // Every creature has an animation; the holder asserts that it does.
    if (pCreature->GetAnimation().GetAnimationType() != nullptr) {
        POINT centre = {0, 0};
        pCreature->GetAnimation().GetCurrentFrameBounds(box, centre, pCreature->m_height);
    }
    g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    return box;
}

bool ReadLaunch(CProjectile& projectile, int32_t sourceId, POINT targetPoint, Launch& launch)
{
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return false;
    // Copied out now, because pSource must not be used after the release.
    launch.height = projectile.GetLaunchHeight(pSource);
    launch.sourceIsCreature = pSource->GetObjectType() == CGameObject::TYPE_CREATURE;
    launch.sourcePoint = pSource->m_pos;
    g_pObjectRegistry->ReleaseShareFast(sourceId);

    launch.start = launch.sourcePoint;
    CProjectile::GetObjectPosition(sourceId, &launch.start, 1);
    // Next to its target a creature launches from where it stands, not from
    // the edge of its animation.
    const int64_t dx = int64_t{targetPoint.x / kSearchCellWidth} - launch.start.x / kSearchCellWidth;
    const int64_t dy = int64_t{targetPoint.y / kSearchCellHeight} - launch.start.y / kSearchCellHeight;
    // Counted in whole cells from the animation's edge: the same cell or a neighbour passes, a
    // diagonal giving 1 + 1 = 2, while two cells straight across give 4 and keep the edge.
    if (launch.sourceIsCreature && dx * dx + dy * dy <= 2)
        launch.start = launch.sourcePoint;
    return true;
}

} // namespace launchsupport
