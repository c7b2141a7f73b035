// The creature's weapon choice and the actions that move its items: the
// selection of a weapon slot and ability (with the launcher it needs, the
// fall-back to the previous choice or to the fist, and the weapon bound to
// its wielder), dropping one item or everything onto the ground pile,
// giving an item to another creature, taking items from the party, and
// opening a container for looting. Runs on the game tick; other objects
// change through messages, the ground pile under an exclusive hold.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "resource/DkTlkTbl.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <new>

// File-local pieces live in a named namespace: the folder is compiled in
// unity batches, where unnamed namespaces of neighbouring files meet.
namespace weaponitems {

using Equipment = CGameSpriteEquipment;

// Item flag bits read here.
constexpr uint32_t kItemKeptByParty = 0x1;   // a party member keeps it when dropping everything
constexpr uint32_t kItemDroppable = 0x4;
constexpr uint32_t kItemBound = 0x10;        // the weapon refuses to be put away

// Ability types (the record's first byte).
constexpr uint8_t kAbilityLauncher = 4;
constexpr int32_t kAbilitiesPerItem = 3;

// The event shown when a bound weapon refuses to be put away.
constexpr int16_t kEventWeaponBound = 12;
constexpr uint8_t kSequenceReady = 8;

// The pile takes the items at its end and drops its empty slots.
constexpr int16_t kAppendSlot = 0x7FFF;
constexpr uint8_t kCompact = 1;

// A coin item counts its coins in a 16-bit field.
constexpr const char* kCoinItem = "COPPER";
constexpr uint32_t kMostCoinsPerItem = 0xFFFF;

// Party item removal takes only from the quick-item and inventory slots.
constexpr int32_t kFirstTakenSlot = 17;
constexpr int32_t kLastTakenSlot = 36;

// Feedback category of an item handed to a party member.
constexpr int16_t kFeedbackItemGiven = 3;

// A container is within reach 64 pixels away, heights counting 4/3: the
// square of the distance with the vertical part scaled by 16/9.
constexpr int64_t kContainerReachSquared = 64 * 64;
constexpr DWORD kContainerLockedText = 22031;
constexpr COLORREF kContainerLockedColor = 0xBED7D7;

// The look of a floating feedback line: that of the event feedback.
constexpr int32_t kFloatFlags = CFloatMessage::FLAG_FADE_IN | CFloatMessage::FLAG_FADE_OUT | CFloatMessage::FLAG_STACK;
constexpr int32_t kFloatDuration = 52;

BOOL IsSessionActive()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

BOOL IsPartyMember(int32_t nId)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(nId) != -1;
}

// The item in a slot; a slot number from a script may lie outside the 47.
CItem* ItemIn(CGameSprite& creature, int32_t nSlot)
{
    if (nSlot < 0 || nSlot >= Equipment::NUM_SLOTS)
        return nullptr;
    return creature.m_equipment.m_items[nSlot];
}

// In a session the other machines learn the creature's new inventory.
void AnnounceInventory(CGameSprite& creature)
{
    if (IsSessionActive())
        PostGameMessage(new CMessageSetInventory(&creature, creature.GetId(), creature.GetId()));
}

// The ground pile in the cell of the creature's position (made when there
// is none), held exclusively until the holder goes.
class GroundPile {
public:
    GroundPile() = default;
    GroundPile(const GroundPile&) = delete;
    GroundPile& operator=(const GroundPile&) = delete;
    ~GroundPile()
    {
        if (m_pile != nullptr)
            g_pObjectRegistry->ReleaseDeny(m_id, CGameObjectRegistry::kGameThread);
    }

    // FALSE when no pile could be found or made, or it cannot be held.
    BOOL Take(CGameSprite& creature)
    {
        CVtxGame* pGame = Game();
        if (pGame == nullptr || g_pObjectRegistry == nullptr)
            return FALSE;
        const int32_t nId = pGame->GetGroundPileAtObject(creature.GetId());
        if (nId == -1)
            return FALSE;
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetDeny(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            return FALSE;
        if (pObject->GetObjectType() != CGameObject::TYPE_CONTAINER) {
            g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
            return FALSE;
        }
        m_id = nId;
        m_pile = static_cast<CGameContainer*>(pObject);
        return TRUE;
    }
    BOOL IsHeld() const { return m_pile != nullptr; }
    // Takes the item over: it reaches the pile by message.
    void Add(CItem* pItem) { m_pile->PlaceItem(pItem, kCompact, kAppendSlot); }

private:
    int32_t m_id = -1;
    CGameContainer* m_pile = nullptr;
};

// An object held shared by the game thread until the holder goes.
class SharedObject {
public:
    explicit SharedObject(int32_t nId) : m_id(nId)
    {
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry != nullptr &&
            g_pObjectRegistry->GetShare(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
                CGameObjectRegistry::kDone)
            m_object = pObject;
    }
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    ~SharedObject() { Release(); }

    CGameObject* Get() const { return m_object; }
    void Release()
    {
        if (m_object != nullptr)
            g_pObjectRegistry->ReleaseShare(m_id, CGameObjectRegistry::kGameThread, INFINITE);
        m_object = nullptr;
    }

private:
    int32_t m_id;
    CGameObject* m_object = nullptr;
};

// The square of the distance between two points with the vertical part
// scaled by 16/9. In 64 bits: a point from a script may lie far outside
// any area, where the 32-bit sum overflowed.
int64_t ScaledDistanceSquared(POINT a, POINT b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + (dy * dy * 16) / 9;
}

// A coin item of up to 65535 coins (one item counts them in 16 bits), or
// null when none could be made.
CItem* NewCoins(uint32_t nCoins)
{
    CItem* pCoins = new (std::nothrow) CItem(CResourceName(kCoinItem), static_cast<int16_t>(nCoins), 0, 0, 0, 0);
    // The constructor's stack rule reads the count signed and would make
    // 32768 coins and more a single one: the count is the 16-bit value.
    if (pCoins != nullptr)
        pCoins->m_usageCount1 = static_cast<int16_t>(nCoins);
    return pCoins;
}

// The creature's coins go onto the pile, which is taken first when not yet
// held, as coin items of at most 65535 coins each. The coins stay with the
// creature when no coin item can be made or no pile had; FALSE only for
// the pile.
BOOL DropCoins(CGameSprite& creature, GroundPile& pile)
{
    uint32_t nGold = creature.GetGold();
    if (nGold == 0)
        return TRUE;
    CItem* pCoins = NewCoins(std::min(nGold, kMostCoinsPerItem));
    if (pCoins == nullptr)
        return TRUE;
    if (!pile.IsHeld() && !pile.Take(creature)) {
        delete pCoins;
        return FALSE;
    }
    while (pCoins != nullptr) {
        nGold -= std::min(nGold, kMostCoinsPerItem);
        pile.Add(pCoins);
        pCoins = nGold != 0 ? NewCoins(std::min(nGold, kMostCoinsPerItem)) : nullptr;
    }
    creature.SetGold(nGold);
    return TRUE;
}

} // namespace weaponitems

// The member bodies below name the file's pieces through a using-directive of
// their own: one at file scope would reach the neighbouring files of a unity
// batch.

// ---- Weapon selection -------------------------------------------------------------------

// The old weapon and the launcher its ability used come off first, unless
// the weapon is bound and feedback is wanted. A launcher hands the choice
// on to the first quiver item whose ability it shoots; any other ability
// goes on with the launcher it needs, when that is carried. A choice that
// cannot be used falls back to the previous one (revert set) or to the
// fist; every fall-back is one more call with revert clear, so the calls
// end after at most four.
void CGameSprite::SelectWeaponAbility(uint8_t slot, uint8_t ability, uint8_t feedback, uint8_t revert)
{
    using namespace weaponitems;
    const uint8_t nOldSlot = m_equipment.m_selectedWeapon;
    const uint16_t nOldAbility = m_equipment.m_selectedAbility;
    if (CItem* pOld = ItemIn(*this, nOldSlot)) {
        if ((pOld->GetItemFlags() & kItemBound) != 0 && feedback != 0) {
            ShowEventFeedback(kEventWeaponBound, 0, 0, 0, 0xFFFFFFFF);
            return;
        }
    }
    // An ability the slot's item lacks is refused before anything changes:
    // stored, it would reach the next equip of the selected weapon (an
    // animation change re-equips everything), which needs the ability. The
    // previous choice stays, or the fist is taken (revert clear).
    if (CItem* pChosen = ItemIn(*this, slot); pChosen != nullptr && pChosen->GetAbility(ability) == nullptr) {
        if (revert == 0 && nOldSlot != Equipment::SLOT_DEFAULT_WEAPON)
            SelectWeaponAbility(Equipment::SLOT_DEFAULT_WEAPON, 0, feedback, 1);
        return;
    }
    if (CItem* pOld = ItemIn(*this, nOldSlot)) {
        if (CItem* pLauncher = GetLauncherItem(pOld->GetAbility(nOldAbility)))
            pLauncher->Unequip(this, TRUE, FALSE);
        pOld->Unequip(this, TRUE, FALSE);
    }

    m_equipment.m_selectedWeapon = slot;
    m_equipment.m_selectedAbility = ability;
    m_shownWeaponSlot = slot;
    m_shownWeaponAbility = ability;

    BOOL bUsable = FALSE;
    CItem* pNew = ItemIn(*this, slot);
    const BYTE* pAbility = pNew != nullptr ? pNew->GetAbility(ability) : nullptr;
    if (pAbility != nullptr && pAbility[0] == kAbilityLauncher) {
        for (int32_t nSlot = Equipment::SLOT_FIRST_QUIVER; nSlot <= Equipment::SLOT_LAST_QUIVER; ++nSlot) {
            CItem* pShot = m_equipment.m_items[nSlot];
            for (int32_t n = 0; pShot != nullptr && n < kAbilitiesPerItem; ++n) {
                const BYTE* pShotAbility = pShot->GetAbility(n);
                if (pShotAbility != nullptr && pShotAbility[0] != kAbilityLauncher &&
                    HasLauncher(pShotAbility, pNew)) {
                    SelectWeaponAbility(static_cast<uint8_t>(nSlot), static_cast<uint8_t>(n), feedback, 0);
                    return;
                }
            }
        }
    } else if (pAbility != nullptr && HasLauncher(pAbility, nullptr)) {
        if (CItem* pLauncher = GetLauncherItem(pAbility))
            pLauncher->Equip(this, FALSE);
        pNew->Equip(this, FALSE);
        bUsable = TRUE;
    }

    if (bUsable) {
        AnnounceInventory(*this);
    } else if (revert != 0) {
        SelectWeaponAbility(nOldSlot, static_cast<uint8_t>(nOldAbility), feedback, 0);
    } else {
        if (nOldSlot != Equipment::SLOT_DEFAULT_WEAPON)
            SelectWeaponAbility(Equipment::SLOT_DEFAULT_WEAPON, 0, feedback, 1);
        AnnounceInventory(*this);
    }
    if ((m_derivedStats.m_stateFlags & creatureai::kStateDead) == 0)
        PostGameMessage(new CMessageSetSequence(kSequenceReady, m_id, m_id));
}

// Action 92: the player's or a script's choice.
int16_t CGameSprite::SelectWeaponAction()
{
    const uint8_t nSlot = static_cast<uint8_t>(m_curAction.m_int1 & 0xFF);
    const uint8_t nAbility = static_cast<uint8_t>(m_curAction.m_int2 & 0xFF);
    SelectWeaponAbility(nSlot, nAbility, 1, 1);
    return ACTION_DONE;
}

// ---- Dropping ---------------------------------------------------------------------------

// The fist in slot 10 and items without the droppable flag stay; the pile
// is held for the transfer either way.
int16_t CGameSprite::DropItemSlot(int16_t slot)
{
    using namespace weaponitems;
    if (slot < 0)
        return ACTION_ERROR;
    GroundPile pile;
    if (!pile.Take(*this))
        return ACTION_ERROR;
    CItem* pItem = ItemIn(*this, slot);
    if (slot != Equipment::SLOT_DEFAULT_WEAPON && pItem != nullptr && (pItem->GetItemFlags() & kItemDroppable) != 0) {
        pile.Add(pItem);
        UnequipSlot(slot);
        m_equipment.m_items[slot] = nullptr;
    }
    return ACTION_DONE;
}

// Action 9: the first item of the action's resource.
int16_t CGameSprite::DropItemAction()
{
    return DropItemSlot(static_cast<int16_t>(FindItemSlot(CResourceName(m_curAction.m_string1), 0)));
}

// Every droppable item but the fist, and the coins, go onto the ground pile,
// which is taken at the first thing dropped. The protagonist and a creature
// in no area keep everything. A party member keeps its items of flag 0x1;
// with onlyKept only those items are dropped. The fist is selected
// afterwards.
int16_t CGameSprite::DropInventory(uint8_t onlyKept)
{
    using namespace weaponitems;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->GetCharacterId(0) == m_id || m_pArea == nullptr)
        return ACTION_DONE;
    const BOOL bPartyMember = pGame->GetCharacterIndex(m_id) != -1;

    GroundPile pile;
    for (int32_t nSlot = 0; nSlot < Equipment::NUM_SLOTS; ++nSlot) {
        CItem* pItem = m_equipment.m_items[nSlot];
        if (nSlot == Equipment::SLOT_DEFAULT_WEAPON || pItem == nullptr)
            continue;
        const uint32_t nFlags = pItem->GetItemFlags();
        if ((nFlags & kItemDroppable) == 0)
            continue;
        if ((nFlags & kItemKeptByParty) != 0 && bPartyMember)
            continue;
        if (onlyKept != 0 && (nFlags & kItemKeptByParty) == 0)
            continue;
        if (!pile.IsHeld() && !pile.Take(*this))
            return ACTION_ERROR;
        UnequipSlot(nSlot);
        pile.Add(pItem);
        m_equipment.m_items[nSlot] = nullptr;
    }

    SelectWeaponAbility(Equipment::SLOT_DEFAULT_WEAPON, 0, 0, 1);
    if (!DropCoins(*this, pile))
        return ACTION_ERROR;

    if (pile.IsHeld()) {
        AnnounceInventory(*this);
        for (CActionButtonRecord& button : m_quickWeapons)
            button = CActionButtonRecord();
        for (CActionButtonRecord& button : m_quickItems)
            button = CActionButtonRecord();
    }
    return ACTION_DONE;
}

// ---- Giving and taking ------------------------------------------------------------------

// Action 15: the first item of the action's resource leaves the creature at
// once; the target receives a copy when the message runs.
int16_t CGameSprite::GiveItem(CGameSprite* target)
{
    using namespace weaponitems;
    if (target == nullptr)
        return ACTION_ERROR;
    const int32_t nSlot = FindItemSlot(CResourceName(m_curAction.m_string1), 0);
    CItem* pItem = ItemIn(*this, nSlot);
    if (pItem == nullptr)
        return ACTION_ERROR;
    UnequipSlot(nSlot);
    m_equipment.m_items[nSlot] = nullptr;

    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->GetCharacterIndex(target->GetId()) != -1)
        pGame->DisplayFeedback(kFeedbackItemGiven, 0);
    PostGameMessage(new CMessageGiveItem(*pItem, m_id, target->GetId()));
    if (pGame != nullptr)
        pGame->AddDisposableItem(pItem);
    else
        delete pItem;
    return ACTION_DONE;
}

// Action 264: items of the action's resource leave the party members'
// quick-item and inventory slots (17 to 36), each by a message to its
// member. int1 is the most items one run takes (nothing for 0 or less);
// int3 set makes the action do nothing. -2 when the last member tried could
// not be reached; -1 otherwise, also when no member was tried.
int16_t CGameSprite::TakePartyItems()
{
    using namespace weaponitems;
    const CScriptAction& action = m_curAction;
    CVtxGame* pGame = Game();
    if (action.m_int3 != 0 || pGame == nullptr)
        return ACTION_DONE;
    const CResourceName name(action.m_string1);
    int32_t nLeft = action.m_int1;
    BOOL bLastReached = TRUE;
    for (int16_t nMember = 0; nMember < pGame->m_partyCount && nLeft > 0; ++nMember) {
        const int32_t nMemberId = pGame->GetCharacterId(nMember);
        SharedObject member(nMemberId);
        bLastReached = member.Get() != nullptr && member.Get()->GetObjectType() == CGameObject::TYPE_CREATURE;
        if (!bLastReached)
            continue;
        CGameSprite* pMember = static_cast<CGameSprite*>(member.Get());
        for (int32_t n = 0; nLeft > 0; ++n) {
            const int32_t nSlot = pMember->FindItemSlot(name, n);
            if (nSlot == -1 || nSlot > kLastTakenSlot)
                break;
            if (nSlot < kFirstTakenSlot)
                continue;
            PostGameMessage(new CMessageDestroyItem(static_cast<int16_t>(nSlot), m_id, nMemberId));
            --nLeft;
        }
    }
    return bLastReached ? ACTION_DONE : ACTION_ERROR;
}

// ---- Containers -------------------------------------------------------------------------

// Action 112 (the object's id in int1): a selected, controllable party
// member within reach opens the object for looting; a locked container
// opens only with its key in the party. The action stays current while the
// container panel is open.
int16_t CGameSprite::OpenContainer()
{
    using namespace weaponitems;
    if (m_actionTicks > 0)
        return ACTION_INTERRUPTABLE;
    if (!IsPartyMember(m_id) || !IsControllable(0) || !m_selected)
        return ACTION_DONE;
    const int32_t nObjectId = m_curAction.m_int1;
    SharedObject held(nObjectId);
    CGameObject* pObject = held.Get();
    if (pObject == nullptr)
        return ACTION_ERROR;
    PostGameMessage(new CMessageForceScripts(1, m_id, nObjectId));

    if (ScaledDistanceSquared(pObject->m_pos, m_pos) > kContainerReachSquared)
        return ACTION_DONE;
    if ((m_derivedStats.m_stateFlags & creatureai::kStateInvisible) != 0)
        creatureai::ShowCasterVisible(*this);
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->m_gameMode == CVtxGame::kGameModeCutScene) {
        ClearQueuedActions();
        return ACTION_ERROR;
    }
    if (pObject->GetObjectType() == CGameObject::TYPE_CONTAINER) {
        CGameContainer* pContainer = static_cast<CGameContainer*>(pObject);
        if ((pContainer->m_flags & CGameContainer::FLAG_LOCKED) != 0 &&
            (pContainer->m_keyItem.IsEmpty() || !PartyHasItem(pContainer->m_keyItem))) {
            ShowFloatingFeedback(-1, kContainerLockedText, 0, kContainerLockedColor);
            return ACTION_DONE;
        }
        pContainer->OnOpened(GetAIType());
    }

    held.Release();
    if (pGame != nullptr) {
        pGame->m_containerId = nObjectId;
        pGame->m_containerUserId = m_id;
    }
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->OpenContainerPanel();
    ClearQueuedActions();
    return ACTION_INTERRUPTABLE;
}

// ---- Floating feedback ------------------------------------------------------------------

// The text of the string reference floats over the creature in the colour,
// with the look of the event feedback. value and flag are the callers' own
// and change nothing here. Nothing shows for an empty text or a creature in
// no area.
void CGameSprite::ShowFloatingFeedback(int32_t /*value*/, DWORD strRef, int32_t /*flag*/, COLORREF color)
{
    using namespace weaponitems;
    if (m_pArea == nullptr || g_pKelvorDravek == nullptr)
        return;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(strRef, entry);
    if (entry.m_text.IsEmpty())
        return;
    CFloatMessage* pText = new CFloatMessage(entry.m_text, -1, -1, m_id, color, 0, 0);
    pText->SetFontName(CFloatMessage::DEFAULT_FONT);
    pText->SetFlags(kFloatFlags);
    pText->SetDuration(kFloatDuration);
    m_pArea->AddFloatingText(pText, FALSE);
}
