// How the inventory screen's source files (and the journal, store and spell
// screens) reach a party member: one hold of the member through the object
// registry, released before the caller goes on. The tick reads a member
// under a share of the game thread and changes it under that thread's deny;
// the drawing, which runs on the main thread while the tick may hold the
// member, takes a share of the drawing thread and never a game-thread hold.
#pragma once

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "screen/VtxScreenCharacterData.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace inventorydata {

enum class Hold {
    Shared,      // game thread, to read
    Exclusive,   // game thread, to change
    Drawing,     // drawing thread, to read while drawing
};

// A party member held for one operation; Get() is null when the member
// cannot be held or is no creature.
class MemberHold {
public:
    MemberHold(int32_t nId, Hold hold) : m_nId(nId), m_hold(hold)
    {
        CVtxGame* pGame = Game();
        if (pGame == nullptr || nId == -1)
            return;
        CGameObjectRegistry& registry = pGame->m_objectRegistry;
        CGameObject* pObject = nullptr;
        BYTE nResult = CGameObjectRegistry::kBadId;
        switch (hold) {
        case Hold::Shared:
            nResult = registry.GetShareFast(nId, &pObject);
            break;
        case Hold::Exclusive:
            nResult = registry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE);
            break;
        case Hold::Drawing:
            nResult = registry.GetShare(nId, CGameObjectRegistry::kDrawThread, &pObject, INFINITE);
            break;
        }
        if (nResult != CGameObjectRegistry::kDone)
            return;
        m_pRegistry = &registry;
        if (pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
            m_pCreature = static_cast<CGameSprite*>(pObject);
    }
    ~MemberHold() { Release(); }
    MemberHold(const MemberHold&) = delete;
    MemberHold& operator=(const MemberHold&) = delete;

    CGameSprite* Get() const { return m_pCreature; }
    int32_t GetId() const { return m_nId; }
    // Whether the registry granted the hold (a granted hold on an object
    // that is no creature still has to be released).
    bool IsHeld() const { return m_pRegistry != nullptr; }
    void Release()
    {
        if (m_pRegistry == nullptr)
            return;
        switch (m_hold) {
        case Hold::Shared:
            m_pRegistry->ReleaseShareFast(m_nId);
            break;
        case Hold::Exclusive:
            m_pRegistry->ReleaseDeny(m_nId, CGameObjectRegistry::kGameThread);
            break;
        case Hold::Drawing:
            m_pRegistry->ReleaseShare(m_nId, CGameObjectRegistry::kDrawThread, INFINITE);
            break;
        }
        m_pRegistry = nullptr;
        m_pCreature = nullptr;
    }

private:
    int32_t m_nId;
    Hold m_hold;
    CGameObjectRegistry* m_pRegistry = nullptr;
    CGameSprite* m_pCreature = nullptr;
};

// Runs fn on the member while held; fn takes the creature by reference or
// by pointer. False when the member cannot be held or is no creature.
template <class Fn>
bool WithMember(int32_t nId, Hold hold, Fn&& fn)
{
    MemberHold held(nId, hold);
    CGameSprite* pMember = held.Get();
    if (pMember == nullptr)
        return false;
    if constexpr (std::is_invocable_v<Fn&, CGameSprite&>)
        fn(*pMember);
    else
        fn(pMember);
    return true;
}

template <class Fn>
bool WithMemberShared(int32_t nId, Fn&& fn)
{
    return WithMember(nId, Hold::Shared, std::forward<Fn>(fn));
}

template <class Fn>
bool WithMemberDenied(int32_t nId, Fn&& fn)
{
    return WithMember(nId, Hold::Exclusive, std::forward<Fn>(fn));
}

// Frees an ability list the creature built, records and all (null: none).
inline void FreeAbilityList(CAbilityButtonList* pList)
{
    if (pList == nullptr)
        return;
    while (!pList->IsEmpty())
        delete pList->RemoveHead();
    delete pList;
}

} // namespace inventorydata
