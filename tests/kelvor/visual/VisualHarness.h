// Helpers the spell visual tests share: the registered objects of a class,
// seeds for chosen first rolls, a short wave sound, effects of an opcode in
// a list, the add-effect and trigger messages queued by target, a creature's
// stored state flags and the area's visuals by cell name.
#pragma once

#include "kelvor/projectile/ProjectileHarness.h"

#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "fixtures/SoundResourceWriter.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace visualtest {

// Every registered object of the class, in slot order.
template <class T>
std::vector<T*> RegisteredOf(CGameObjectRegistry& registry)
{
    std::vector<T*> found;
    for (int i = 0; i <= registry.m_highestIndex; ++i) {
        const CGameObjectRegistry::CEntry& entry = registry.m_entries[i];
        if (entry.m_check != -1)
            if (T* pObject = dynamic_cast<T*>(entry.m_object))
                found.push_back(pObject);
    }
    return found;
}

// The registered spell visual cells showing the cell, in slot order.
inline std::vector<CSpellVisualCell*> CellsNamed(CGameObjectRegistry& registry, const char* name)
{
    std::vector<CSpellVisualCell*> found;
    for (CSpellVisualCell* pCell : RegisteredOf<CSpellVisualCell>(registry))
        if (pCell->m_cell == CResourceName(name))
            found.push_back(pCell);
    return found;
}

// A seed whose first rand() % range is the value asked for.
inline unsigned SeedFor(int range, int value)
{
    for (unsigned seed = 1;; ++seed) {
        crt::srand(seed);
        if (crt::rand() % range == value)
            return seed;
    }
}

// A seed whose first attack roll (rand() % 20 + 1) is the one asked for.
inline unsigned SeedForRoll(int roll)
{
    return SeedFor(20, roll - 1);
}

// A short mono 16-bit sound at 22050 Hz.
inline std::string Wave()
{
    return fixtures::RiffWaveWriter()
        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
        .AddChunk("data", std::string(2000, '\x11'))
        .Bytes();
}

// The effects of the opcode in the list, in list order.
inline std::vector<CGameEffect*> OfOpcode(const CEffectList& effects, uint16_t opcode)
{
    std::vector<CGameEffect*> found;
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;) {
        CGameEffect* pEffect = effects.GetNext(pos);
        if (pEffect->opcode == opcode)
            found.push_back(pEffect);
    }
    return found;
}

inline int CountOf(const CEffectList& effects, uint16_t opcode)
{
    return static_cast<int>(OfOpcode(effects, opcode).size());
}

// The first parameters of the list's effects, in list order.
inline std::vector<int32_t> Params(const CEffectList& effects)
{
    std::vector<int32_t> params;
    for (POSITION pos = effects.GetHeadPosition(); pos != nullptr;)
        params.push_back(effects.GetNext(pos)->param1);
    return params;
}

// The add-effect and add-trigger messages waiting in the queue, by target.
struct Messages {
    std::map<int32_t, std::vector<CGameEffect*>> effects;   // by target id
    std::map<int32_t, std::vector<int16_t>> triggers;        // trigger ids by target id
};

inline Messages QueuedMessages(CMessageQueue& queue)
{
    Messages found;
    for (POSITION pos = queue.m_list.GetHeadPosition(); pos != nullptr;) {
        auto* pMessage = static_cast<CMessage*>(queue.m_list.GetNext(pos));
        if (auto* pEffect = dynamic_cast<CMessageAddEffect*>(pMessage))
            found.effects[pEffect->m_targetId].push_back(pEffect->m_pEffect);
        else if (auto* pTrigger = dynamic_cast<CMessageAddTrigger*>(pMessage))
            found.triggers[pMessage->m_targetId].push_back(pTrigger->m_trigger.m_id);
    }
    return found;
}

// The creature's stored (not derived) state flags.
inline uint8_t* StoredStateFlags(CGameSprite& creature)
{
    return creature.m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET);
}

inline void SetStoredStateFlags(CGameSprite& creature, uint32_t flags)
{
    platform::WriteLE32(StoredStateFlags(creature), flags);
}

// The creature's stored (not derived) hit points.
inline void SetHitPoints(CGameSprite& creature, int16_t points)
{
    platform::WriteLE16(creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET),
                        static_cast<uint16_t>(points));
}

// The creature becomes the party's next member.
inline void JoinParty(CVtxGame& game, CGameSprite& creature)
{
    game.m_partyIds[game.m_partyCount++] = creature.GetId();
}

} // namespace visualtest
