// The game state's orders to the whole party, the leader's targeted use of
// its pending spell or item ability, and the party members that scripts
// pick by a property.
#include "game/CVtxGame.h"

#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "script/CScriptAction.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr int16_t kOrderHoldTicks = 75;
// Pending-use kind of an item ability (two numbers); any other is a spell.
constexpr int16_t kPendingItemAbility = 2;
constexpr int16_t kActionUseOnObject = 31;
constexpr int16_t kActionItemOnObject = 34;
constexpr int16_t kActionUseAtPoint = 95;
constexpr int16_t kActionItemAtPoint = 97;

// Every party order sets the order hold and forgets the travel region.
void HoldPartyOrder(CGameSprite* pCreature)
{
    pCreature->m_orderTimer = kOrderHoldTicks;
    pCreature->m_travelRegionId = -1;
}

// A creature read with the game thread's fast share; released when it goes
// out of scope. Anything but a creature reads as none.
class CSharedCreature {
public:
    explicit CSharedCreature(int32_t id) : m_id(id)
    {
        CGameObject* pObject = nullptr;
        if (id == -1 || g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return;
        m_bHeld = true;
        m_pCreature = dynamic_cast<CGameSprite*>(pObject);
    }
    ~CSharedCreature()
    {
        if (m_bHeld)
            g_pObjectRegistry->ReleaseShareFast(m_id);
    }
    CSharedCreature(const CSharedCreature&) = delete;
    CSharedCreature& operator=(const CSharedCreature&) = delete;
    CGameSprite* Get() const { return m_pCreature; }

private:
    int32_t m_id;
    bool m_bHeld = false;
    CGameSprite* m_pCreature = nullptr;
};

// The creature's current hit points, kept in its file's base block.
int32_t CurrentHitPoints(const CGameSprite& creature)
{
    const uint8_t* p = creature.m_baseStats + (CGameSprite::OFS_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET);
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

bool IsDead(const CGameSprite& creature)
{
    return (creature.m_derivedStats.m_stateFlags & CComputedStats::STATE_DEAD) != 0;
}

// The warrior classes that the level picks prefer or avoid on a tie.
bool IsWarriorClass(uint8_t cls)
{
    return cls == 2 || cls == 6 || cls == 12;
}

bool IsOfWarriorClass(const CAIObjectType& type)
{
    return type.IsOfClass(2, TRUE) || type.IsOfClass(6, TRUE) || type.IsOfClass(12, TRUE);
}

// The running choice of PickPartyMemberForScript.
struct CPick {
    int32_t id = -1;
    int32_t value = 0;
    bool warrior = false;
};

// Offers one living member to the pick of the kind.
void OfferMember(int16_t nKind, CGameSprite& creature, CPick& pick)
{
    const int32_t level = creature.m_derivedStats.m_level1;
    const CAIObjectType& type = creature.GetAIType();
    const bool bWarrior = IsWarriorClass(type.m_class);
    const int32_t damage = creature.m_derivedStats.m_maxHitPoints - CurrentHitPoints(creature);
    switch (nKind) {
    case 1:   // lowest level, a non-warrior on a tie
        if (level < pick.value || (level == pick.value && pick.warrior && !bWarrior))
            pick = {creature.GetId(), level, bWarrior};
        break;
    case 2:   // highest level, a warrior on a tie
        if (level > pick.value || (level == pick.value && !pick.warrior && bWarrior))
            pick = {creature.GetId(), level, bWarrior};
        break;
    case 3:   // most damaged
        if (damage > 0 && damage > pick.value)
            pick = {creature.GetId(), damage, false};
        break;
    case 4:   // least damaged
        if (damage < pick.value)
            pick = {creature.GetId(), damage, false};
        break;
    case 5: { // the strongest of gender 1: the first warrior, then only warriors above it
        if (type.m_gender != 1)
            break;
        const bool bOfWarrior = IsOfWarriorClass(type);
        if ((!pick.warrior && (bOfWarrior || level > pick.value)) || (pick.warrior && bOfWarrior && level > pick.value))
            pick = {creature.GetId(), level, bOfWarrior};
        break;
    }
    default:
        break;
    }
}

} // namespace

int32_t CVtxGame::GiveActionToAllCharacters(const CScriptAction& cAction, int32_t bClearQueues,
                                            const CScriptAction* pFirstAction)
{
    bool bFirst = true;
    for (int32_t nSlot : m_fixedCharacterSlots) {
        CMessageTargetHold hold(nSlot);
        CGameSprite* pCreature = hold.GetCreature();
        if (pCreature == nullptr)
            continue;
        if (bClearQueues) {
            pCreature->ClearQueuedActions();
            pCreature->m_orderGiven = 1;
        }
        HoldPartyOrder(pCreature);
        const CScriptAction& given = bFirst && pFirstAction != nullptr ? *pFirstAction : cAction;
        bFirst = false;
        if (CheckMoveOrderAllowed(pCreature, given))
            PostGameMessage(new CMessageInsertAction(given, nSlot, nSlot));
        pCreature->m_orderGiven = 1;
    }
    return 1;
}

// The selection group's load-state test serves both.
BOOL CVtxGame::CheckMoveOrderAllowed(CGameSprite* pCreature, const CScriptAction& cAction)
{
    return selectionGroup.CheckMoveAllowed(pCreature, cAction);
}

void CVtxGame::SetCharactersTravelTrigger(int32_t nRegionId)
{
    for (int32_t nSlot : m_fixedCharacterSlots) {
        CMessageTargetHold hold(nSlot);
        if (hold.GetCreature() != nullptr)
            hold.GetCreature()->m_travelRegionId = nRegionId;
    }
}

namespace {

// The leader takes the action at the front of its emptied queue.
void GiveLeaderTargetedUse(CVtxGame& game, CGameSprite* pLeader, const CScriptAction& action)
{
    game.targetPoint = {-1, -1};
    game.targetObjectId = -1;
    pLeader->ClearQueuedActions();
    HoldPartyOrder(pLeader);
    pLeader->InsertAction(action);
    pLeader->m_orderGiven = 1;
}

} // namespace

void CVtxGame::LeaderUsePendingAbilityAtPoint(POINT ptTarget)
{
    CMessageTargetHold hold(selectionGroup.GetLeaderId());
    CGameSprite* pLeader = hold.GetCreature();
    if (pLeader == nullptr)
        return;
    const CAbilityKey& pending = pLeader->m_pendingButton.m_key;
    if (pending.m_type == kPendingItemAbility) {
        GiveLeaderTargetedUse(*this, pLeader, CScriptAction(kActionItemAtPoint, ptTarget, pending.m_slot,
                                                            pending.m_ability));
    } else {
        CScriptAction use(kActionUseAtPoint, ptTarget, 0, 0);
        use.m_string1 = pending.m_resRef.GetString();
        GiveLeaderTargetedUse(*this, pLeader, use);
    }
}

void CVtxGame::LeaderUsePendingAbilityOnObject(int32_t nObjectId)
{
    CMessageTargetHold hold(selectionGroup.GetLeaderId());
    CGameSprite* pLeader = hold.GetCreature();
    if (pLeader == nullptr)
        return;
    const CAIObjectType target(0, 0, 0, 0, 0, 0, 0, nObjectId);
    const CAbilityKey& pending = pLeader->m_pendingButton.m_key;
    if (pending.m_type == kPendingItemAbility) {
        GiveLeaderTargetedUse(*this, pLeader, CScriptAction(kActionItemOnObject, target, pending.m_slot,
                                                            pending.m_ability, 0));
    } else {
        CScriptAction use(kActionUseOnObject, target, 0, 0, 0);
        use.m_string1 = pending.m_resRef.GetString();
        GiveLeaderTargetedUse(*this, pLeader, use);
    }
}

int32_t CVtxGame::PickPartyMemberForScript(int16_t nKind)
{
    if (nKind < 1 || nKind > 5)
        return -1;
    CPick pick;
    if (nKind == 1 || nKind == 4)
        pick.value = 0x7FFF;
    for (int16_t i = 0; i < m_partyCount; ++i) {
        CSharedCreature member(GetCharacterId(i));
        if (member.Get() != nullptr && !IsDead(*member.Get()))
            OfferMember(nKind, *member.Get(), pick);
    }
    return pick.id;
}

int32_t CVtxGame::FindCharacterByScriptName(LPCSTR szScriptName)
{
    for (int32_t nSlot : m_fixedCharacterSlots) {
        CSharedCreature member(nSlot);
        const CGameSprite* pCreature = member.Get();
        if (pCreature == nullptr || pCreature->m_scriptName[sizeof(pCreature->m_scriptName) - 1] != '\0')
            continue;
        if (strcasecmp(pCreature->m_scriptName, szScriptName) == 0)
            return nSlot;
    }
    return -1;
}

int32_t CVtxGame::FindCharacterBySelector(const CAIObjectType& cSelector)
{
    for (int32_t nSlot : m_fixedCharacterSlots) {
        CSharedCreature member(nSlot);
        if (member.Get() != nullptr && member.Get()->GetAIType().MatchSelector(cSelector, FALSE, FALSE))
            return nSlot;
    }
    return -1;
}
