// A creature for the tests of the sequences that hand out effects: it keeps
// what it is handed without taking it (nothing it is handed draws a random
// number, so the rolls of a test follow one another), and is placed
// registered, of a chosen allegiance, in the area.
#pragma once

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "fixtures/CreatureWriter.h"
#include "game/CGameObjectRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace visualtest {

class NotingSprite : public CGameSprite {
public:
    using CGameSprite::CGameSprite;

    void AddEffect(CGameEffect* effect, uint8_t /*listKind*/, uint8_t /*noSave*/) override
    {
        if (effect != nullptr)
            handed.emplace_back(effect);
    }
    // The effects of the opcode handed so far, in the order handed.
    std::vector<const CGameEffect*> Handed(uint16_t opcode) const
    {
        std::vector<const CGameEffect*> found;
        for (const auto& pEffect : handed)
            if (pEffect->opcode == opcode)
                found.push_back(pEffect.get());
        return found;
    }
    int CountHanded(uint16_t opcode) const { return static_cast<int>(Handed(opcode).size()); }

    // Registered, of the EA, standing at the point in the area.
    static NotingSprite* Place(CGameObjectRegistry& registry, CGameArea* area, POINT at, uint8_t ea)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        const auto* pData = reinterpret_cast<const BYTE*>(kImage.data());
        const auto nSize = static_cast<uint32_t>(kImage.size());
        auto* pCreature = new NotingSprite(pData, nSize);
        int32_t nId = -1;
        if (!pCreature->ReadCreatureResource(pData, nSize, 0) ||
            registry.Add(&nId, pCreature, INFINITE) != CGameObjectRegistry::kDone) {
            ADD_FAILURE() << "creature not registered";
            delete pCreature;
            return nullptr;
        }
        pCreature->m_id = nId;
        pCreature->m_baseTypeAI.m_instanceId = nId;
        pCreature->m_startTypeAI.m_instanceId = nId;
        pCreature->CompleteConstruction();
        CAIObjectType selector = pCreature->m_typeAI;
        selector.m_allegiance = ea;
        pCreature->SetSelectors(selector, TRUE, TRUE);
        pCreature->AddToArea(area, at, 0, CGameObject::LIST_SORTED);
        area->RefreshObjectLists();
        return pCreature;
    }

    std::vector<std::unique_ptr<CGameEffect>> handed;
};

} // namespace visualtest
