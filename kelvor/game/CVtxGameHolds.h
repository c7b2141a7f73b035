// Creature holds of the game-state object's party services: a creature is
// taken from the object registry on the game thread (thread index 0) with a
// share for reading or a deny for changing it, and given back afterwards.
// Ids that the registry refuses, or that name no creature, give null.
#pragma once

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"

namespace vtxgame {

// A share of the creature on the game thread (the fast path), or null.
inline CGameSprite* ShareCreature(int32_t nId)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShare(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return nullptr;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
        return nullptr;
    }
    return static_cast<CGameSprite*>(pObject);
}

inline void ReleaseShare(int32_t nId)
{
    g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
}

// A deny of the creature on the game thread, waiting while another thread
// shares it, or null.
inline CGameSprite* DenyCreature(int32_t nId)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
        return nullptr;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
        return nullptr;
    }
    return static_cast<CGameSprite*>(pObject);
}

inline void ReleaseDeny(int32_t nId)
{
    g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
}

} // namespace vtxgame
