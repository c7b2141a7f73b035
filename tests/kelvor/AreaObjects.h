// The registered objects standing in an area's object lists, for tests that
// look for what the game placed there.
#pragma once

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "object/CGameObject.h"

#include <cstdint>
#include <initializer_list>

namespace areaobjects {

// Calls visit(object, list) for each object of the lists, in their order,
// that the registry still holds; stops at the first visit that answers true.
template <class Fn>
void VisitObjects(CGameObjectRegistry& registry, std::initializer_list<CPtrList*> lists, Fn&& visit)
{
    for (CPtrList* pList : lists)
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
            const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (registry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                continue;
            registry.ReleaseShareFast(id);
            if (visit(*pObject, pList))
                return;
        }
}

// The first creature of the area's lists made from the resource, or null.
inline CGameSprite* CreatureOf(CGameObjectRegistry& registry, CGameArea& area, const char* resource)
{
    CGameSprite* pFound = nullptr;
    VisitObjects(registry, {&area.objectsFront, &area.objectsSorted, &area.objectsBack},
                 [&](CGameObject& object, CPtrList*) {
                     auto* pCreature = dynamic_cast<CGameSprite*>(&object);
                     if (pCreature != nullptr && pCreature->m_resRef == resource)
                         pFound = pCreature;
                     return pFound != nullptr;
                 });
    return pFound;
}

} // namespace areaobjects
