// The item, money and experience actions of the scriptable object: items
// made for the acting object or for a target, items and money taken from or
// given to the party, experience from a variable, and the party's item
// removal and replacement. The acting object's own slots and money change at
// once; other creatures' inventories and the party's money change through
// messages, which run at the start of the next tick.
#include "object/CGameAIBase.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"

#include <algorithm>

namespace {

constexpr uint16_t kItemResourceType = 1005;

// Feedback categories of the game: an item given to a party member, and an
// item taken from the party (the same text for every taking).
constexpr int16_t kFeedbackItemGiven = 3;
constexpr int16_t kFeedbackItemTaken = 4;
// An item received from a script action.
constexpr uint32_t kItemFlagReceived = 0x2;

// Where the made or received items go: the free slots of the inventory of a
// party member, and a wider range for any other creature.
constexpr int32_t kPartyFirstSlot = 22;
constexpr int32_t kPartyLastSlot = 41;
constexpr int32_t kOtherFirstSlot = 17;
constexpr int32_t kOtherLastSlot = 42;

// Ground-pile placement appends and compacts.
constexpr int16_t kAppendSlot = 0x7FFF;
constexpr uint8_t kCompact = 1;

// Party money changes by adding.
constexpr uint8_t kGoldAdd = 1;

// Action ids told apart inside shared bodies.
constexpr int16_t kActionCollectAll = 188;
constexpr int16_t kActionCollectNear = 193;
constexpr int16_t kActionChargeGold = 117;
constexpr int16_t kActionPayOwnGold = 118;
constexpr int16_t kActionRemoveFromTarget = 169;
constexpr int16_t kActionReplaceAllOfTarget = 307;
constexpr int16_t kActionReplaceAllOfParty = 308;

// A party member counts for id 193 within this many search-map cells.
constexpr int32_t kNearCellDistanceSquared = 100;

// An item ability key names the slot and the ability index.
constexpr int16_t kKeyItemAbility = 2;
constexpr int32_t kItemAbilityCount = 3;

BOOL IsPartyMember(int32_t nObjectId)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(nObjectId) != -1;
}

void ShowFeedback(int16_t nCategory)
{
    if (CVtxGame* pGame = Game())
        pGame->DisplayFeedback(nCategory, 0);
}

BOOL ItemResourceExists(const CResourceName& name)
{
    return g_pDravek != nullptr && g_pDravek->m_dimm.m_keyTable.FindEntry(name, kItemResourceType) != nullptr;
}

// The item of the current action's name and usage counts.
CItem* MakeActionItem(const CScriptAction& action)
{
    return new CItem(CResourceName(action.m_string1), static_cast<int16_t>(action.m_int1),
                     static_cast<int16_t>(action.m_int2), static_cast<int16_t>(action.m_int3), 0, 0);
}

// Puts the item into the first free slot of the creature's range; FALSE
// (the item left to the caller) when the range is full.
BOOL StoreInInventory(CGameSprite& creature, CItem* item)
{
    const bool bParty = IsPartyMember(creature.GetId());
    const int32_t nFirst = bParty ? kPartyFirstSlot : kOtherFirstSlot;
    const int32_t nLast = bParty ? kPartyLastSlot : kOtherLastSlot;
    CItem** items = creature.m_equipment.m_items;
    for (int32_t nSlot = nFirst; nSlot <= nLast; ++nSlot) {
        if (items[nSlot] == nullptr) {
            items[nSlot] = item;
            return TRUE;
        }
    }
    return FALSE;
}

// Lowers the first usage count by one; answers the new count.
int16_t TakeOneFromStack(CItem& item)
{
    const int16_t nCount = static_cast<int16_t>(item.GetUsageCount(0) - 1);
    item.SetUsageCount(0, nCount);
    return nCount;
}

void ReleaseTarget(CGameObject* object)
{
    if (object != nullptr && g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShare(object->GetId(), CGameObjectRegistry::kGameThread, INFINITE);
}

// A party member's creature read for the game tick, released on leaving.
// Get() is null when the id does not read or is no creature; Read() says
// whether the id read at all.
class MemberShare {
public:
    explicit MemberShare(int32_t nId) : m_id(nId)
    {
        if (nId == -1 || g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetShareFast(nId, &m_object) != CGameObjectRegistry::kDone)
            m_object = nullptr;
    }
    MemberShare(const MemberShare&) = delete;
    MemberShare& operator=(const MemberShare&) = delete;
    ~MemberShare()
    {
        if (m_object != nullptr)
            g_pObjectRegistry->ReleaseShareFast(m_id);
    }
    BOOL Read() const { return m_object != nullptr; }
    CGameSprite* Get() const
    {
        return m_object != nullptr && m_object->GetObjectType() == CGameObject::TYPE_CREATURE
                   ? static_cast<CGameSprite*>(m_object)
                   : nullptr;
    }

private:
    int32_t m_id;
    CGameObject* m_object = nullptr;
};

// Id 193 takes only from a member of this object's area whose search-map
// cell lies within ten cells of this object's.
BOOL IsNear(CGameAIBase& self, CGameSprite& member)
{
    if (member.GetArea() != self.GetArea())
        return FALSE;
    const POINT a = PointToSearchCell(self.GetPos().x, self.GetPos().y);
    const POINT b = PointToSearchCell(member.GetPos().x, member.GetPos().y);
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy <= kNearCellDistanceSquared;
}

// Removes items named name from one creature by message, the first one
// only unless bAll; without bAll an item whose maximum stack reaches
// nMinStack only loses one from its count, and goes when that reaches 0.
// The feedback comes once per call of the body (bShown). Answers whether
// an item was found.
BOOL RemoveItemsFrom(CGameAIBase& self, CGameSprite& creature, const CResourceName& name, BOOL bAll,
                     uint16_t nMinStack, BOOL& bShown)
{
    BOOL bFound = FALSE;
    for (int32_t n = 0;; ++n) {
        const int32_t nSlot = creature.FindItemSlot(name, n);
        if (nSlot == -1)
            break;
        if (!bShown) {
            ShowFeedback(kFeedbackItemTaken);
            bShown = TRUE;
        }
        bFound = TRUE;
        CItem* pItem = creature.m_equipment.m_items[nSlot];
        if (!bAll && pItem->GetMaxStackAmount() >= nMinStack && TakeOneFromStack(*pItem) > 0)
            break;
        PostGameMessage(new CMessageDestroyItem(static_cast<int16_t>(nSlot), self.GetId(), creature.GetId()));
        if (!bAll)
            break;
    }
    return bFound;
}

// Puts new items named S2 into the creature's slots that hold an item named
// S1: the first only unless bAll. Answers whether one was replaced.
BOOL ReplaceItemsOf(CGameAIBase& self, CGameSprite& creature, BOOL bAll)
{
    const CScriptAction& action = self.m_curAction;
    const CResourceName name(action.m_string1);
    BOOL bReplaced = FALSE;
    for (int32_t n = 0;; ++n) {
        const int32_t nSlot = creature.FindItemSlot(name, n);
        if (nSlot == -1)
            break;
        PostGameMessage(new CMessageCreateItemInSlot(nSlot, action.m_string2, action.m_int1, action.m_int2,
                                                     action.m_int3, self.GetId(), creature.GetId()));
        bReplaced = TRUE;
        if (!bAll)
            break;
    }
    return bReplaced;
}

// The money a creature pays: at most what it has (compared unsigned),
// taken from both of its copies.
uint32_t PayFromOwnGold(CGameAIBase& self, uint32_t nAmount)
{
    if (self.GetObjectType() != CGameObject::TYPE_CREATURE)
        return nAmount;
    CGameSprite& creature = static_cast<CGameSprite&>(self);
    const uint32_t nPaid = std::min(nAmount, creature.GetGold());
    creature.SetGold(creature.GetGold() - nPaid);
    return nPaid;
}

void SendPartyGold(CGameAIBase& self, int32_t nAmount)
{
    PostGameMessage(new CMessagePartyGold(nAmount, kGoldAdd, self.GetId(), self.GetId()));
}

// The value of the variable named S1 in scope S2; 0 when there is none.
int32_t ActionVariableValue(CGameAIBase& self)
{
    const CGameVariable* pVariable = self.GetScriptVariable(self.m_curAction.m_string2, self.m_curAction.m_string1);
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// An award read from a variable: a negative value gives nothing, where the
// unsigned amount would otherwise make it about four billion.
uint32_t ActionVariableAward(CGameAIBase& self)
{
    return static_cast<uint32_t>(std::max(ActionVariableValue(self), 0));
}

} // namespace

// ---- Helpers --------------------------------------------------------------------

// The pile holds the item from the next tick on, through its own message.
// Nobody else would free an item that no pile takes, so it is deleted.
BOOL CGameAIBase::DropItemOnGround(CItem* item)
{
    if (item == nullptr)
        return FALSE;
    CVtxGame* pGame = Game();
    const int32_t nPile = pGame != nullptr && g_pObjectRegistry != nullptr ? pGame->GetGroundPileAtObject(m_id) : -1;
    CGameObject* pPile = nullptr;
    if (nPile == -1 ||
        g_pObjectRegistry->GetDeny(nPile, CGameObjectRegistry::kGameThread, &pPile, INFINITE) !=
            CGameObjectRegistry::kDone) {
        delete item;
        return FALSE;
    }
    static_cast<CGameContainer*>(pPile)->PlaceItem(item, kCompact, kAppendSlot);
    g_pObjectRegistry->ReleaseDeny(nPile, CGameObjectRegistry::kGameThread);
    return TRUE;
}

// A creature keeps the item in its inventory, or drops it when that is
// full; any other object has no inventory and the item is deleted.
void CGameAIBase::ReceiveItem(CItem* item)
{
    if (item == nullptr)
        return;
    item->m_flags |= kItemFlagReceived;
    ShowFeedback(kFeedbackItemTaken);
    if (GetObjectType() != TYPE_CREATURE) {
        delete item;
        return;
    }
    if (!StoreInInventory(static_cast<CGameSprite&>(*this), item))
        DropItemOnGround(item);
}

// ---- Items ----------------------------------------------------------------------

// Id 82: the item S1 for the acting object, in its inventory or, failing
// that, on the ground at its position.
int16_t CGameAIBase::MakeItemInInventory()
{
    if (!ItemResourceExists(CResourceName(m_curAction.m_string1)))
        return ACTION_ERROR;
    CItem* pItem = MakeActionItem(m_curAction);
    if (GetObjectType() == TYPE_CREATURE) {
        if (StoreInInventory(static_cast<CGameSprite&>(*this), pItem))
            return ACTION_DONE;
        DropItemOnGround(pItem);
        return ACTION_ERROR;
    }
    return DropItemOnGround(pItem) ? ACTION_DONE : ACTION_ERROR;
}

// Id 140: the item S1 for the creature T, by message. The item is built
// here (which settles a random-treasure name) and the message carries a
// copy.
int16_t CGameAIBase::MakeItemForTarget(CGameObject* target)
{
    if (target == nullptr || !ItemResourceExists(CResourceName(m_curAction.m_string1)))
        return ACTION_ERROR;
    CItem* pItem = MakeActionItem(m_curAction);
    if (target->GetObjectType() != TYPE_CREATURE) {
        delete pItem;
        return ACTION_DONE;
    }
    if (IsPartyMember(target->GetId()))
        ShowFeedback(kFeedbackItemGiven);
    PostGameMessage(new CMessageGiveItem(*pItem, m_id, target->GetId()));
    if (CVtxGame* pGame = Game())
        pGame->AddDisposableItem(pItem);
    else
        delete pItem;
    return ACTION_DONE;
}

// Ids 116, 188 and 193: items named S1 taken from the party into the acting
// object. One unit of a stack is taken in place (188 always takes whole
// items); a whole item is copied to this object and removed from the
// member by message. 116 and 193 take one item, 188 every one. A member
// that cannot be read makes the action try again next turn.
int16_t CGameAIBase::CollectItemFromParty()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return ACTION_ERROR;
    const int16_t nId = m_curAction.m_id;
    const CResourceName name(m_curAction.m_string1);
    BOOL bFound = FALSE;
    for (int16_t i = 0; i < CVtxGame::kCharacterSlotCount; ++i) {
        const int32_t nMemberId = pGame->GetCharacterId(i);
        if (nMemberId == -1)
            continue;
        MemberShare member(nMemberId);
        if (!member.Read())
            return ACTION_NORMAL;
        CGameSprite* pMember = member.Get();
        if (pMember == nullptr || (nId == kActionCollectNear && !IsNear(*this, *pMember)))
            continue;
        for (int32_t n = 0;; ++n) {
            const int32_t nSlot = pMember->FindItemSlot(name, n);
            if (nSlot == -1)
                break;
            bFound = TRUE;
            CItem* pItem = pMember->m_equipment.m_items[nSlot];
            if (pItem->GetMaxStackAmount() > 1 && nId != kActionCollectAll && TakeOneFromStack(*pItem) > 0)
                return ACTION_DONE;
            CItem* pCopy = new CItem(*pItem);
            PostGameMessage(new CMessageDestroyItem(static_cast<int16_t>(nSlot), m_id, nMemberId));
            for (int32_t nAbility = 0; nAbility < kItemAbilityCount; ++nAbility) {
                CAbilityKey key;
                key.m_type = kKeyItemAbility;
                key.m_slot = static_cast<int16_t>(nSlot);
                key.m_ability = static_cast<int16_t>(nAbility);
                pMember->UpdateQuickSlots(key, 0, TRUE);
            }
            ReceiveItem(pCopy);
            // The removed items stay in their slots until the messages run.
            if (nId != kActionCollectAll)
                return ACTION_DONE;
        }
    }
    return bFound ? ACTION_DONE : ACTION_ERROR;
}

// ---- Money and experience -----------------------------------------------------------

// Ids 117 and 221: up to I1 copper (compared unsigned) leaves the party; for
// 117 an acting creature receives it.
int16_t CGameAIBase::ChargePartyGold(BOOL flag)
{
    CVtxGame* pGame = Game();
    const uint32_t nPartyGold = pGame != nullptr ? static_cast<uint32_t>(pGame->GetPartyGold()) : 0;
    const uint32_t nAmount = std::min(static_cast<uint32_t>(m_curAction.m_int1), nPartyGold);
    if (!flag && GetObjectType() == TYPE_CREATURE) {
        CGameSprite& creature = static_cast<CGameSprite&>(*this);
        creature.SetGold(creature.GetGold() + nAmount);
    }
    SendPartyGold(*this, static_cast<int32_t>(0u - nAmount));
    return ACTION_DONE;
}

// Ids 118 and 171: I1 copper for the party; for 118 an acting creature pays
// it from its own money, as far as that goes.
int16_t CGameAIBase::PayGoldToParty()
{
    uint32_t nAmount = static_cast<uint32_t>(m_curAction.m_int1);
    if (m_curAction.m_id == kActionPayOwnGold)
        nAmount = PayFromOwnGold(*this, nAmount);
    SendPartyGold(*this, static_cast<int32_t>(nAmount));
    return ACTION_DONE;
}

// Id 141: as much copper for the party as the variable S1 of scope S2
// holds (none for a negative value); an acting creature pays it from its own
// money, as far as that goes.
int16_t CGameAIBase::PayVariableGoldToParty()
{
    const uint32_t nAmount = PayFromOwnGold(*this, ActionVariableAward(*this));
    SendPartyGold(*this, static_cast<int32_t>(nAmount));
    return ACTION_DONE;
}

// Id 165: the variable S1 of scope S2 as experience (none for a negative
// value), divided among the living party members.
int16_t CGameAIBase::AwardVariableExperience()
{
    if (CVtxGame* pGame = Game())
        pGame->AddExperienceParty(ActionVariableAward(*this));
    return ACTION_DONE;
}

// ---- The party's item removal and replacement ---------------------------------------

// Ids 169 (the target creature) and 222 (every party member): items named
// S1 removed by message, the first found only when I1 is 0. With I1 0 a
// stackable item (169: a maximum stack above 1; 222: any maximum stack
// from 1) only loses one from its count unless that reaches 0.
int16_t CGameAIBase::RemoveNamedItems()
{
    const CResourceName name(m_curAction.m_string1);
    const BOOL bAll = m_curAction.m_int1 != 0;
    BOOL bShown = FALSE;
    if (m_curAction.m_id == kActionRemoveFromTarget) {
        CGameObject* pTarget = GetTargetObjectOfType(TYPE_CREATURE);
        if (pTarget == nullptr)
            return ACTION_DONE;
        RemoveItemsFrom(*this, static_cast<CGameSprite&>(*pTarget), name, bAll, 2, bShown);
        ReleaseTarget(pTarget);
        return ACTION_DONE;
    }
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return ACTION_DONE;
    BOOL bFound = FALSE;
    for (int16_t nSlot = 0; nSlot < CVtxGame::kCharacterSlotCount && (bAll || !bFound); ++nSlot) {
        MemberShare member(pGame->GetFixedCharacterId(nSlot));
        if (CGameSprite* pMember = member.Get())
            bFound |= RemoveItemsFrom(*this, *pMember, name, bAll, 1, bShown);
    }
    return ACTION_DONE;
}

// Ids 223 and 307: new items named S2 with the counts I1, I2 and I3 take the
// slots of the target creature's items named S1 (223: the first only).
int16_t CGameAIBase::ReplaceTargetItems()
{
    CGameObject* pTarget = GetTargetObjectOfType(TYPE_CREATURE);
    if (pTarget == nullptr)
        return ACTION_ERROR;
    ReplaceItemsOf(*this, static_cast<CGameSprite&>(*pTarget), m_curAction.m_id == kActionReplaceAllOfTarget);
    ReleaseTarget(pTarget);
    return ACTION_DONE;
}

// Ids 224 and 308: as 223 and 307 over the party members in party order;
// 224 replaces only the first such item in the whole party.
int16_t CGameAIBase::ReplacePartyItems()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return ACTION_DONE;
    const BOOL bAll = m_curAction.m_id == kActionReplaceAllOfParty;
    BOOL bReplaced = FALSE;
    for (int16_t i = 0; i < CVtxGame::kCharacterSlotCount && (bAll || !bReplaced); ++i) {
        MemberShare member(pGame->GetCharacterId(i));
        if (CGameSprite* pMember = member.Get())
            bReplaced |= ReplaceItemsOf(*this, *pMember, bAll);
    }
    return ACTION_DONE;
}
