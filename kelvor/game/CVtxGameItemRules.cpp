// Item and equipment rules: who may use an item, which slot takes it and why
// not, the companions' refusals and remarks, and the exchange of items
// between the cursor and a party member's slots with its stack splits and
// merges.
#include "game/CVtxGame.h"
#include "game/ItemStacks.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CItem.h"
#include "message/CMessage.h"
#include "area/CGameArea.h"
#include "projectile/ZvGlobals.h"
#include "screen/CGameScreen.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <initializer_list>

namespace {

typedef CGameSpriteEquipment Eq;

// Every public check sets its reason to this before testing, and some refusals leave it so: FALSE
// with this value is a refusal without an explanation.
constexpr DWORD kNoReason = 0xFFFFFFFF;
constexpr DWORD kReasonWrongSlot = 50537;
constexpr DWORD kReasonCannotUse = 50532;
constexpr DWORD kReasonCannotRemove = 50538;
constexpr DWORD kReasonQuickAbilityState = 50544;
constexpr DWORD kReasonQuickNoAbility = 50545;
constexpr DWORD kReasonNoRoom = 50546;
constexpr DWORD kReasonCannotTakeOffEar = 59154;

// Slot asking for the first free inventory slot.
constexpr int16_t kFirstFreeSlot = 0x7FFF;
// The item flag of something that cannot be taken out once it is in.
constexpr uint32_t kItemFlagBound = 0x10;
// Event feedback shown when a bound item is met.
constexpr int16_t kFeedbackBound = 12;
// Bits 8 and 9 of an ability's first word: not usable unidentified, not
// usable identified.
constexpr uint16_t kAbilityUnidentifiedOnly = 0x100;
constexpr uint16_t kAbilityIdentifiedOnly = 0x200;

// These two indexes must agree with the kWorn table below, where entry 8 is CategoryChest and
// entry 1 is CategoryEarRight.
constexpr uint8_t kSlotChest = 8;
constexpr uint8_t kSlotEar = 1;

// The slot categories; the label is the creature dump's.
enum SlotCategory {
    // The order carries meaning: IsEquippingSlot compares against CategoryDefaultWeapon, so a
    // category whose items take effect when placed must stay at or below 7, and one that only
    // stores items must stay above it.
    CategoryHand = 0,
    CategoryEarRight = 1,
    CategoryTattoo = 2,
    CategoryWrist = 3,
    CategoryRing = 4,
    CategoryEarLeft = 5,
    CategoryChest = 6,
    CategoryDefaultWeapon = 7,
    CategoryQuiver = 8,
    CategoryQuickItem = 9,
    CategoryWeapon = 10,
    CategoryInventory = 11,
};

// Maps a slot to its category by testing upper bounds in rising order, so each test relies on the
// earlier ones having failed. The slot must already be within 0..NUM_SLOTS-1, because a negative
// one would index before the table. Slot 5, for example, reads kWorn[5] and gives CategoryTattoo,
// as do slots 2 and 9.
SlotCategory GetSlotCategory(int16_t nSlot)
{
    static constexpr SlotCategory kWorn[11] = {CategoryHand,  CategoryEarRight, CategoryTattoo,  CategoryWrist,
                                               CategoryRing,  CategoryTattoo,   CategoryRing,    CategoryEarLeft,
                                               CategoryChest, CategoryTattoo,   CategoryDefaultWeapon};
    if (nSlot <= Eq::SLOT_DEFAULT_WEAPON)
        return kWorn[nSlot];
    if (nSlot <= Eq::SLOT_LAST_QUIVER)
        return CategoryQuiver;
    if (nSlot <= Eq::SLOT_LAST_QUICK_ITEM)
        return CategoryQuickItem;
    // Everything after the quick items up to and including the override weapon slot counts as
    // inventory; what lies beyond falls through to the weapon slots.
    if (nSlot <= Eq::SLOT_OVERRIDE_WEAPON)
        return CategoryInventory;
    return CategoryWeapon;
}

// Categories 0..7 put the item's look and effects on at once.
bool IsEquippingSlot(int16_t nSlot)
{
    return GetSlotCategory(nSlot) <= CategoryDefaultWeapon;
}

bool IsOneOf(uint16_t nType, std::initializer_list<uint16_t> types)
{
    return std::find(types.begin(), types.end(), nType) != types.end();
}

// The script name picks the companion, and the index it gives drives both the type rules and the
// refusals below.
int32_t CompanionIndexOf(CGameSprite* pCreature)
{
    return GetCompanionIndex(pCreature->GetScriptName());
}

// Whether a cursor item of this type fits a slot of the category.
bool AcceptsType(SlotCategory eCategory, uint16_t nType, int32_t nCompanion)
{
    switch (eCategory) {
    case CategoryHand:
        return nType == 6;
    case CategoryEarRight:
        // Companion 0 takes type 36 here where the others take 38, so a common type 38 item is
        // refused for that companion.
        return nType == (nCompanion == 0 ? 36 : 38);
    case CategoryTattoo:
        return nType == 39;
    case CategoryWrist:
        return nType == 37;
    case CategoryRing:
        return nType == 10;
    case CategoryEarLeft:
        // Companion 4 takes only type 40 here and companion 5 only type 7; everyone else takes 38,
        // including companion 0, whose exception is on the other ear slot.
        return nType == (nCompanion == 4 ? 40 : nCompanion == 5 ? 7 : 38);
    case CategoryChest:
        return nType == 2;
    case CategoryDefaultWeapon:
        // PassesSlotRule refuses this slot before asking for a type, so the answer here only keeps
        // the switch complete.
        return false;
    case CategoryQuiver:
        return IsOneOf(nType, {5, 31, 14});
    case CategoryQuickItem:
        return IsOneOf(nType, {0, 8, 9, 10, 11, 35, 36, 37, 38, 39, 40});
    case CategoryWeapon:
        // Type 41 is let through for everyone at this point; PassesSlotRule then matches it
        // against companion 6.
        return (nType >= 15 && nType <= 30) || nType == 41;
    case CategoryInventory:
        return true;
    }
    return false;
}

// The area the creature stands in is one of AR0201, AR0202 and AR0203.
bool StandsInAreaGroupAr0201(CGameSprite* pCreature)
{
    const CGameArea* pArea = pCreature->GetArea();
    // A creature without an area counts as standing outside the group, which makes the area-bound
    // item unusable for it.
    return pArea != nullptr && IsAreaGroupAr0201(pArea->resourceName);
}

// The slot rule; weapon types: also refuse a weapon of type 15, 18 or 27
// when another weapon slot holds one of its type.
bool PassesSlotRule(CGameSprite* pCreature, int16_t nSlot, CItem* pCursor, DWORD& dwReason, bool bWeaponTypes)
{
    const SlotCategory eCategory = GetSlotCategory(nSlot);
    // This comes before the empty-cursor test, so the default weapon slot can be neither filled
    // nor emptied.
    if (eCategory == CategoryDefaultWeapon) {
        dwReason = kReasonWrongSlot;
        return false;
    }
    // With an empty cursor nothing is being placed, so no type can be wrong; whether the old item
    // may leave is decided by CheckCompanionItemRemoval.
    if (pCursor == nullptr)
        return true;
    const uint16_t nType = pCursor->GetItemType();
    const int32_t nCompanion = CompanionIndexOf(pCreature);
    if (!AcceptsType(eCategory, nType, nCompanion)) {
        dwReason = kReasonWrongSlot;
        return false;
    }
    // This one chest item is tied to a place: it passes the type test everywhere, but may be put
    // on only in the three areas of the group.
    if (eCategory == CategoryChest && nType == 2 && pCursor->m_resRef == "KORVMANT" &&
        !StandsInAreaGroupAr0201(pCreature)) {
        dwReason = kReasonCannotUse;
        return false;
    }
    // An item with this name stays out of the quick slots even if its type is in the accepted
    // list.
    if (eCategory == CategoryQuickItem && pCursor->m_resRef == "SPWI105") {
        dwReason = kReasonWrongSlot;
        return false;
    }
    if (eCategory != CategoryWeapon)
        return true;
    // Only SwapItemWithCharacter asks for this test. With a type 15 item in one weapon slot,
    // another type 15 is refused for a second weapon slot, without a reason code.
    if (bWeaponTypes && IsOneOf(nType, {15, 18, 27})) {
        for (int16_t n = Eq::SLOT_FIRST_WEAPON; n <= Eq::SLOT_LAST_WEAPON; ++n) {
            CItem* pOther = pCreature->m_equipment.m_items[n];
            // The target slot is skipped because its item is about to leave, so a weapon of these
            // types can still be exchanged for another of its own type.
            if (n != nSlot && pOther != nullptr && pOther->GetItemType() == nType) {
                dwReason = kNoReason;
                return false;
            }
        }
    }
    // Both sides must agree. Companion 6 with type 41 compares true with true and passes;
    // companion 6 with type 20, or anyone else with type 41, differs and is refused. Companion 6
    // can therefore hold nothing but type 41 in a weapon slot.
    if ((nType == 41) != (nCompanion == 6)) {
        dwReason = kReasonWrongSlot;
        return false;
    }
    return true;
}

// Quick slots: the item's first ability must allow use in its
// identification state.
bool PassesQuickSlotRule(int16_t nSlot, CItem* pCursor, DWORD& dwReason)
{
    if (GetSlotCategory(nSlot) != CategoryQuickItem || pCursor == nullptr)
        return true;
    // Only ability 0 is examined; an item without any ability has nothing a quick slot could
    // trigger.
    const BYTE* pAbility = pCursor->GetAbility(0);
    if (pAbility == nullptr) {
        dwReason = kReasonQuickNoAbility;
        return false;
    }
    const uint16_t nWord = platform::ReadLE16(pAbility);
    const bool bIdentified = (pCursor->m_flags & CItem::FlagIdentified) != 0;
    // The two bits are tested against opposite states. A word of 0x100 refuses the item until it
    // is identified, 0x200 refuses it from then on, and 0x300 refuses it in both states.
    if ((!bIdentified && (nWord & kAbilityUnidentifiedOnly) != 0) ||
        (bIdentified && (nWord & kAbilityIdentifiedOnly) != 0)) {
        dwReason = kReasonQuickAbilityState;
        return false;
    }
    return true;
}

// One of the codes, drawn at random.
DWORD PickReason(std::initializer_list<DWORD> codes)
{
    // The list's size is handed to the draw, so codes can be added to a caller's list without
    // changing anything here; the list must not be empty.
    return codes.begin()[GetRandomInRange(static_cast<int32_t>(codes.size()), 0)];
}

// Null counts as not bound, so an empty slot or an empty cursor can be passed without a test.
bool IsBound(CItem* pItem)
{
    return pItem != nullptr && (pItem->GetItemFlags() & kItemFlagBound) != 0;
}

// The member of the party position, held shared or exclusively for one
// thread while the hold lives.
class CMemberHold {
public:
    // The id is looked up once and kept, so the destructor gives back the same creature that was
    // taken even if the party order changes meanwhile. Callers must test Get(), since a refused
    // hold is not reported in any other way.
    CMemberHold(CVtxGame& cGame, int16_t nIndex, BYTE nThread, bool bDeny)
        : m_game(cGame), m_id(cGame.GetCharacterId(nIndex)), m_thread(nThread), m_deny(bDeny)
    {
        CGameObject* pObject = nullptr;
        CGameObjectRegistry& cRegistry = m_game.m_objectRegistry;
        const BYTE nResult = bDeny ? cRegistry.GetDenyWait(m_id, nThread, &pObject, INFINITE)
                                   : cRegistry.GetShareWait(m_id, nThread, &pObject, INFINITE);
        // Unlike the helpers in CVtxGameHolds.h, this does not check the object type: a party
        // position has to name a creature for the cast to hold.
        if (nResult == CGameObjectRegistry::kDone)
            m_pCreature = static_cast<CGameSprite*>(pObject);
    }
    ~CMemberHold()
    {
        // A refused hold took nothing, so there is nothing to give back.
        if (m_pCreature == nullptr)
            return;
        if (m_deny)
            m_game.m_objectRegistry.ReleaseDeny(m_id, m_thread);
        else
            m_game.m_objectRegistry.ReleaseShare(m_id, m_thread, INFINITE);
    }
    // A copy would release the same hold a second time when it is destroyed.
    CMemberHold(const CMemberHold&) = delete;
    CMemberHold& operator=(const CMemberHold&) = delete;

    CGameSprite* Get() const { return m_pCreature; }
    int32_t GetId() const { return m_id; }

private:
    CVtxGame& m_game;
    int32_t m_id;
    BYTE m_thread;
    // Remembers which kind was taken, because a deny and a share are given back through different
    // registry calls.
    bool m_deny;
    CGameSprite* m_pCreature = nullptr;
};

// The active screen learns that the member's items changed; in a session
// the other machines are told its new inventory.
void AnnounceInventory(CGameSprite* pCreature, int32_t nId)
{
    // Both callers run this after the change and while they still hold the deny, so the screen and
    // the message see the finished inventory.
    if (CGameScreen* pScreen = GetActiveGameScreen())
        pScreen->RefreshCharacter(nId);
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive())
        PostGameMessage(new CMessageSetInventory(pCreature, nId, nId));
}

// Gives the lowest free index, or -1 when the inventory is full; callers test for a negative
// result.
int16_t FirstEmptyInventorySlot(CGameSprite* pCreature)
{
    for (int16_t n = Eq::SLOT_FIRST_INVENTORY; n <= Eq::SLOT_LAST_INVENTORY; ++n)
        if (pCreature->m_equipment.m_items[n] == nullptr)
            return n;
    return -1;
}

} // namespace

// ---- Usability --------------------------------------------------------------------------

DWORD CVtxGame::GetClassUsabilityBit(BYTE nClass)
{
    // Each class maps to one bit of an item's usability mask, where a set bit bars the class.
    // Classes without an entry give 0, so the mask test can never bar them.
    switch (nClass) {
    case 1: return 0x40000;
    case 2: return 0x800;
    case 3: return 0x80;
    case 4: return 0x400000;
    case 6: return 0x100000;
    case 7: return 0x2000;
    case 8: return 0x4000;
    case 9: return 0x20000;
    case 12: return 0x200000;
    case 13: return 0x80000;
    case 16: return 0x1000;
    default: return 0;
    }
}

// Tests the creature's own class first, then the first class of its pair. For a pair of two
// different classes, a bar on the first is lifted when the type also passes as the second.
BOOL CVtxGame::CheckItemClassUsable(const CAIObjectType& cType, DWORD dwUsability)
{
    uint8_t nFirst = 0, nSecond = 0;
    cType.GetClassPair(nFirst, nSecond);
    if ((dwUsability & GetClassUsabilityBit(cType.GetClass())) != 0)
        return FALSE;
    if (nFirst != nSecond && (dwUsability & GetClassUsabilityBit(nFirst)) != 0 && !cType.IsOfClass(nSecond, TRUE))
        return FALSE;
    return TRUE;
}

// The class change asks before the member has the new class: the item must
// suit the combination, and unless told otherwise the new class on its own.
BOOL CVtxGame::CanClassUseItem(CItem* pItem, int32_t nCombinedClass, int32_t nNewClass, int32_t nOldClass,
                               BOOL bFlag, DWORD& dwReason)
{
    dwReason = kNoReason;
    if (pItem == nullptr)
        return TRUE;
    const DWORD dwMask = pItem->GetUsability();
    BOOL bUsable = (dwMask & GetClassUsabilityBit(static_cast<BYTE>(nCombinedClass))) == 0;
    // The second test is needed only when the class really changes. If the combination is allowed
    // but the new class alone is barred, the item is refused unless bFlag is set.
    if (bUsable && nNewClass != nOldClass && !bFlag)
        bUsable = (dwMask & GetClassUsabilityBit(static_cast<BYTE>(nNewClass))) == 0;
    if (!bUsable)
        dwReason = kReasonCannotUse;
    return bUsable;
}

// A specific value that is not in the table is never barred. With specific 4, a mask containing
// 0x4000000 gives FALSE, while every other bit is ignored.
BOOL CVtxGame::CheckItemSpecificUsable(BYTE nSpecific, DWORD dwUsability)
{
    static constexpr struct {
        BYTE specific;
        DWORD bit;
    } kSpecificBits[] = {{2, 0x40000000}, {3, 0x800000},   {4, 0x4000000}, {5, 0x1000000},
                         {6, 0x200000},   {7, 0x100000},   {8, 0x10000000}, {9, 0x2000000}};
    for (const auto& entry : kSpecificBits)
        if (entry.specific == nSpecific && (dwUsability & entry.bit) != 0)
            return FALSE;
    return TRUE;
}

BOOL CVtxGame::IsItemBarredBySpecific(BYTE nSpecific, DWORD dwUsability)
{
    return !CheckItemSpecificUsable(nSpecific, dwUsability);
}

BOOL CVtxGame::CheckItemUsable(int16_t nIndex, CItem* pItem, DWORD& dwReason, BOOL bGameThread)
{
    dwReason = kNoReason;
    // The hold is registered under the calling thread, so bGameThread must tell truthfully which
    // of the two threads is asking.
    CMemberHold cHold(*this, nIndex, bGameThread ? CGameObjectRegistry::kGameThread : CGameObjectRegistry::kDrawThread,
                      false);
    CGameSprite* pCreature = cHold.Get();
    // A member that cannot be held gives FALSE with no reason code, even for an empty cursor; only
    // after this does a null item count as usable.
    if (pCreature == nullptr)
        return FALSE;
    if (pItem == nullptr)
        return TRUE;
    const DWORD dwMask = pItem->GetUsability();
    const CAIObjectType& cType = pCreature->GetAIType();
    BOOL bUsable = TRUE;
    // Each alignment bit bars three alignments; every test runs.
    static constexpr struct {
        DWORD bit;
        uint8_t alignments[3];
    } kAlignmentBits[] = {{0x1, {0x31, 0x32, 0x33}}, {0x2, {0x13, 0x23, 0x33}}, {0x4, {0x11, 0x21, 0x31}},
                          {0x8, {0x12, 0x22, 0x32}}, {0x10, {0x11, 0x12, 0x13}}, {0x20, {0x21, 0x22, 0x23}}};
    // The alignment byte is two digits: bits 0x1, 0x10 and 0x20 go by the first, 0x2, 0x4 and 0x8
    // by the second. Alignment 0x33 is barred by mask 0x1 and by mask 0x2, while 0x21 is barred by
    // 0x4 or 0x20.
    for (const auto& entry : kAlignmentBits)
        if ((dwMask & entry.bit) != 0 && std::find(std::begin(entry.alignments), std::end(entry.alignments),
                                                   cType.m_alignment) != std::end(entry.alignments))
            bUsable = FALSE;
    if (bUsable && (dwMask & 0x8000000) != 0 && cType.m_race == 1)
        bUsable = FALSE;
    // From here each test runs only if the ones before it passed; the order does not show outside,
    // as every failure ends in the same reason code.
    if (bUsable)
        bUsable = CheckItemFactionUsable(pCreature, dwMask);
    if (bUsable)
        bUsable = CheckItemSpecificUsable(cType.m_specific, dwMask);
    if (bUsable)
        bUsable = CheckItemClassUsable(cType, dwMask);
    if (!bUsable)
        dwReason = kReasonCannotUse;
    return bUsable;
}

// ---- Companion rules --------------------------------------------------------------------

void CVtxGame::CheckCompanionItemRemoval(CGameSprite* pCreature, int16_t nSlot, CItem* pSlotItem, CItem* pCursorItem,
                                         BOOL& bOk, DWORD& dwReason)
{
    const bool bTakingOff = pCursorItem == nullptr;
    const bool bChest = nSlot == kSlotChest;
    // bOk is written only on a refusal and otherwise left alone, so the caller must start it as
    // TRUE.
    auto refuse = [&](DWORD dwCode) {
        bOk = FALSE;
        dwReason = dwCode;
    };
    switch (CompanionIndexOf(pCreature)) {
    case 0:
        // Taking the ear item off is always refused, with its own code, but exchanging it for
        // another item is allowed unless it is the named one.
        if (nSlot == kSlotEar && bTakingOff)
            refuse(kReasonCannotTakeOffEar);
        else if (nSlot == kSlotEar && pSlotItem != nullptr && pSlotItem->m_resRef == "OCULARIX")
            refuse(kReasonCannotRemove);
        break;
    case 1:
        if (bChest && bTakingOff)
            refuse(PickReason({59142, 61795, 61796, 61797, 61798}));
        break;
    case 3:
        // The named item is held back from any slot, even when another item would replace it. It
        // is tested before the chest rule, so its codes win.
        if (pSlotItem != nullptr && pSlotItem->m_resRef == "JOTBOK")
            refuse(PickReason({59150, 59151, 59152}));
        else if (bChest && bTakingOff)
            refuse(PickReason({59144, 59145, 59146, 59147}));
        break;
    case 4:
        if (pSlotItem != nullptr && pSlotItem->m_resRef == "TRELQUAR")
            refuse(59153);
        break;
    case 5:
        // Only leaving the chest slot bare is refused; with an item on the cursor the exchange
        // goes on.
        if (bChest && bTakingOff)
            refuse(59148);
        break;
    case 6:
        // A remark only: the change goes on.
        if (nSlot >= Eq::SLOT_FIRST_WEAPON && nSlot <= Eq::SLOT_LAST_WEAPON)
            dwReason = PickReason({59750, 61861, 61862, 61863});
        break;
    case 7:
        if (pSlotItem != nullptr && pSlotItem->m_resRef == "HALOMIR")
            refuse(59149);
        else if (bChest && bTakingOff)
            refuse(59143);
        break;
    default:
        break;
    }
}

void CVtxGame::CheckCompanionWeaponRemark(CGameSprite* pCreature, int16_t nSlot, CItem* /*pCursorItem*/,
                                          DWORD& dwReason)
{
    // Never a refusal. In a swap it runs after the removal check, so its code replaces the remark
    // set there when a weapon is exchanged for another.
    if (CompanionIndexOf(pCreature) == 6 && nSlot >= Eq::SLOT_FIRST_WEAPON && nSlot <= Eq::SLOT_LAST_WEAPON)
        dwReason = PickReason({59158, 59857, 61853, 61854});
}

// ---- Placement ----------------------------------------------------------------------------

BOOL CVtxGame::CanPlaceItemInSlot(int16_t nIndex, int16_t nSlot, CItem* pCursorItem, DWORD& dwReason)
{
    // Asks only whether the item could go in, without changing anything. It leaves out the weapon
    // type, override weapon, exclusion and bound item tests of SwapItemWithCharacter, so TRUE here
    // does not promise that the swap will succeed.
    dwReason = kNoReason;
    if (nSlot < 0 || nSlot >= Eq::NUM_SLOTS)
        return FALSE;
    CMemberHold cHold(*this, nIndex, CGameObjectRegistry::kGameThread, false);
    CGameSprite* pCreature = cHold.Get();
    if (pCreature == nullptr)
        return FALSE;
    // Usability is tested before the slot, so an item that fails both reports the usability
    // reason. The call takes a further share of the same member while this one is held.
    if (!CheckItemUsable(nIndex, pCursorItem, dwReason, TRUE))
        return FALSE;
    if (!PassesSlotRule(pCreature, nSlot, pCursorItem, dwReason, false))
        return FALSE;
    if (!PassesQuickSlotRule(nSlot, pCursorItem, dwReason))
        return FALSE;
    CItem* pSlotItem = pCreature->m_equipment.m_items[nSlot];
    BOOL bOk = TRUE;
    if (pSlotItem != nullptr)
        CheckCompanionItemRemoval(pCreature, nSlot, pSlotItem, pCursorItem, bOk, dwReason);
    // TRUE may come with a reason code, because companion 6's weapon remark sets dwReason without
    // refusing.
    return bOk;
}

int16_t CVtxGame::FindEmptyInventorySlot(int16_t nIndex)
{
    CMemberHold cHold(*this, nIndex, CGameObjectRegistry::kGameThread, false);
    // A member that cannot be held gives -1, the same answer as a full inventory.
    return cHold.Get() != nullptr ? FirstEmptyInventorySlot(cHold.Get()) : -1;
}

BYTE CVtxGame::GetCharacterItemInfo(int16_t nIndex, int16_t nSlot, CItem*& pItem, DWORD& dwName, CResourceName& cIcon,
                                    CResourceName& cResRef, int16_t& nCount)
{
    // All outputs are cleared before the first return, so a caller that ignores the result still
    // finds no item, blank names and a count of 0.
    dwName = kNoReason;
    cIcon = CResourceName();
    cResRef = CResourceName();
    nCount = 0;
    pItem = nullptr;
    // A slot outside 0..46 (one from another machine may be negative).
    if (nSlot < 0 || nSlot >= Eq::NUM_SLOTS)
        return Eq::NUM_SLOTS;
    CGameObject* pObject = nullptr;
    const int32_t nId = GetCharacterId(nIndex);
    const BYTE nResult = m_objectRegistry.GetShareWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    pItem = static_cast<CGameSprite*>(pObject)->m_equipment.m_items[nSlot];
    if (pItem != nullptr) {
        dwName = pItem->GetName();
        cIcon = pItem->GetIcon();
        cResRef = pItem->m_resRef;
        // The count stays 0 for items that do not stack, which separates them from a stack holding
        // one.
        if (pItem->GetMaxStackAmount() > 1)
            nCount = pItem->GetUsageCount(0);
    }
    m_objectRegistry.ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
    return nResult;
}

int16_t CVtxGame::GetCharacterQuickWeaponSlotCount(int16_t nIndex)
{
    CMemberHold cHold(*this, nIndex, CGameObjectRegistry::kGameThread, false);
    return cHold.Get() != nullptr ? static_cast<int16_t>(cHold.Get()->GetQuickWeaponSlotCount()) : 0;
}

// ---- Exchange -----------------------------------------------------------------------------

namespace {

// Takes part of the slot's stack onto the empty cursor, merges the cursor
// into the slot's stack, or exchanges slot and cursor: exactly one of the
// three. Returns true when an exchange is to be made (the caller does it with
// its equipping rules).
bool SplitOrMerge(CVtxGame& cGame, CItem*& pSlotItem, CItem*& pCursor, uint16_t nAmount)
{
    // Items that stack to fewer than 2 have nothing to split or merge and are exchanged whole, as
    // is anything meeting an empty slot.
    if (pSlotItem == nullptr || pSlotItem->GetMaxStackAmount() < 2)
        return true;
    const uint16_t nCount = static_cast<uint16_t>(pSlotItem->GetUsageCount(0));
    // Only a true part is split off. From a stack of 20 an amount of 5 leaves 15 in the slot,
    // while an amount of 20 fails this test and the whole item is exchanged instead, so no empty
    // stack stays behind.
    if (pCursor == nullptr && nAmount < nCount) {
        SplitItemStack(pSlotItem, pCursor, nAmount);
        return false;
    }
    // Merging needs the same resource and the same identification state; the XOR is 0 for that
    // flag when both agree. Otherwise an unidentified stack would take on the state of the one it
    // joins.
    if (pCursor != nullptr && pSlotItem->m_resRef == pCursor->m_resRef &&
        ((pSlotItem->m_flags ^ pCursor->m_flags) & CItem::FlagIdentified) == 0) {
        MergeItemStack(cGame, pSlotItem, pCursor, nAmount);
        return false;
    }
    return true;
}

// The exchange of slot and cursor on a member: selected weapon, quick-weapon
// record and equipping effects kept right.
void ExchangeWithSlot(CGameSprite* pCreature, int16_t nSlot, CItem*& pCursor)
{
    Eq& cEquipment = pCreature->m_equipment;
    CItem* pSlotItem = cEquipment.m_items[nSlot];
    CItem* pSelected = cEquipment.m_items[cEquipment.m_selectedWeapon];
    // Covers removing the launcher that the selected weapon needs: both items are taken off and
    // the default weapon is selected, since the selected one can no longer be used.
    if (nSlot != cEquipment.m_selectedWeapon && pSelected != nullptr && pSlotItem != nullptr) {
        const BYTE* pAbility = pSelected->GetAbility(cEquipment.m_selectedAbility);
        if (pAbility != nullptr && pCreature->GetLauncherItem(pAbility) == pSlotItem) {
            pSlotItem->Unequip(pCreature, TRUE, FALSE);
            pSelected->Unequip(pCreature, TRUE, FALSE);
            cEquipment.m_selectedWeapon = Eq::SLOT_DEFAULT_WEAPON;
            cEquipment.m_selectedAbility = 0;
        }
    }
    // The selected weapon itself is leaving, so the selection falls back before the slot changes;
    // otherwise it would point at whatever comes off the cursor.
    if (nSlot == cEquipment.m_selectedWeapon) {
        cEquipment.m_selectedWeapon = Eq::SLOT_DEFAULT_WEAPON;
        cEquipment.m_selectedAbility = 0;
        // Slots that equip on placement are left to the block below, which takes the old item off
        // once; doing it here too would undo its effects twice.
        if (!IsEquippingSlot(nSlot) && pSlotItem != nullptr) {
            if (nSlot >= Eq::SLOT_FIRST_WEAPON && nSlot <= Eq::SLOT_LAST_WEAPON) {
                const int32_t nRecord = nSlot - Eq::SLOT_FIRST_WEAPON;
                DK_ASSERT(nRecord < CGameSprite::NUM_QUICK_WEAPONS);
                // The record described the weapon that is leaving, so it is blanked.
                pCreature->m_quickWeapons[nRecord] = CActionButtonRecord();
            }
            pSlotItem->Unequip(pCreature, TRUE, FALSE);
            // If the leaving item was used through a launcher in another slot, that launcher's
            // effects end with it.
            if (CItem* pLauncher = pCreature->GetLauncherItem(pSlotItem->GetAbility(0)))
                pLauncher->Unequip(pCreature, TRUE, FALSE);
        }
    }
    // The old item comes off before the new one goes on. Items in the remaining slots are only
    // stored here: a weapon placed in a weapon slot is not put on.
    if (IsEquippingSlot(nSlot)) {
        if (pSlotItem != nullptr)
            pSlotItem->Unequip(pCreature, TRUE, FALSE);
        if (pCursor != nullptr)
            pCursor->Equip(pCreature, FALSE);
    }
    cEquipment.m_items[nSlot] = pCursor;
    pCursor = pSlotItem;
}

} // namespace

// Runs every rule under a share, then takes a deny and makes one change: a split, a merge or an
// exchange. On success pCursorItem is what the cursor now holds, possibly null. A TRUE result can
// still carry a remark in dwReason, and later steps replace earlier codes.
BOOL CVtxGame::SwapItemWithCharacter(int16_t nIndex, int16_t nSlot, CItem*& pCursorItem, DWORD& dwReason,
                                     int16_t nAmount, BYTE /*bFromHost*/)
{
    dwReason = kNoReason;
    // A slot outside 0..46 (one from another machine may be negative).
    if (nSlot < 0 || nSlot >= Eq::NUM_SLOTS)
        return FALSE;
    CMemberHold cShare(*this, nIndex, CGameObjectRegistry::kGameThread, false);
    CGameSprite* pCreature = cShare.Get();
    if (pCreature == nullptr)
        return FALSE;
    if (!CheckItemUsable(nIndex, pCursorItem, dwReason, TRUE))
        return FALSE;
    if (!PassesSlotRule(pCreature, nSlot, pCursorItem, dwReason, true))
        return FALSE;
    CItem** items = pCreature->m_equipment.m_items;
    const SlotCategory eCategory = GetSlotCategory(nSlot);
    // While an override weapon is present, the quiver and weapon slots are frozen, for taking out
    // as well as for putting in.
    if (items[Eq::SLOT_OVERRIDE_WEAPON] != nullptr && (eCategory == CategoryQuiver || eCategory == CategoryWeapon)) {
        dwReason = kNoReason;
        return FALSE;
    }
    // Among the worn slots, only one item with a nonzero exclusion value may be present. The
    // target slot is skipped because its item is being replaced.
    if (pCursorItem != nullptr && m_ruleTables.GetItemExclusion(pCursorItem) != 0) {
        for (int16_t n = Eq::SLOT_FIRST_WORN; n <= Eq::SLOT_LAST_WORN; ++n)
            if (n != nSlot && items[n] != nullptr && m_ruleTables.GetItemExclusion(items[n]) != 0) {
                dwReason = kNoReason;
                return FALSE;
            }
    }
    CItem* pSlotItem = items[nSlot];
    if (IsBound(pSlotItem)) {
        // Trying to remove a bound item reveals it: it becomes identified even though the change
        // is refused.
        pSlotItem->m_flags |= CItem::FlagIdentified;
        dwReason = kReasonCannotRemove;
        pCreature->ShowEventFeedback(kFeedbackBound, 0, 0, 0, kNoReason);
        return FALSE;
    }
    if (pSlotItem != nullptr) {
        BOOL bOk = TRUE;
        CheckCompanionItemRemoval(pCreature, nSlot, pSlotItem, pCursorItem, bOk, dwReason);
        if (!bOk)
            return FALSE;
    }
    if (pCursorItem != nullptr)
        CheckCompanionWeaponRemark(pCreature, nSlot, pCursorItem, dwReason);
    if (!PassesQuickSlotRule(nSlot, pCursorItem, dwReason))
        return FALSE;
    // A bound item going in is identified and announced, but not stopped; from then on the test
    // above keeps it in its slot.
    if (IsBound(pCursorItem)) {
        pCursorItem->m_flags |= CItem::FlagIdentified;
        dwReason = kReasonCannotRemove;
        pCreature->ShowEventFeedback(kFeedbackBound, 0, 0, 0, kNoReason);
    }
    // Slots 4 and 6 are the two ring slots of kWorn. The variable goes from 0 to 1 with the
    // remark, so the remark is not repeated while it stays 1; without the variable there is none.
    if (CompanionIndexOf(pCreature) == 3 && (nSlot == 4 || nSlot == 6)) {
        CGameVariable* pVariable = m_globalVariables.FindVariable("Liss_Ring_Equipped");
        if (pVariable != nullptr && pVariable->m_intValue == 0) {
            dwReason = PickReason({59155, 59156});
            pVariable->m_intValue = 1;
        }
    }

    // The change itself needs the exclusive hold. It is declared after cShare and is therefore
    // given back first.
    CMemberHold cDeny(*this, nIndex, CGameObjectRegistry::kGameThread, true);
    if (cDeny.Get() == nullptr) {
        dwReason = kNoReason;
        return FALSE;
    }
    // Slot and cursor are passed by reference: a split fills the cursor and a merge may empty it.
    // The exchange follows only if neither took place.
    if (SplitOrMerge(*this, items[nSlot], pCursorItem, static_cast<uint16_t>(nAmount)))
        ExchangeWithSlot(pCreature, nSlot, pCursorItem);
    AnnounceInventory(pCreature, cDeny.GetId());
    return TRUE;
}

// Puts the cursor's item into the inventory without the usability and slot rules, since merely
// carrying an item is open to every type. Slots outside the inventory range are refused, apart
// from the value that asks for the first free one.
BOOL CVtxGame::AddItemToCharacter(int16_t nIndex, CItem*& pCursorItem, int16_t nSlot, DWORD& dwReason,
                                  int16_t nAmount, BYTE /*bFromHost*/)
{
    dwReason = kNoReason;
    if (nSlot != kFirstFreeSlot && (nSlot < Eq::SLOT_FIRST_INVENTORY || nSlot > Eq::SLOT_LAST_INVENTORY))
        return FALSE;
    CMemberHold cDeny(*this, nIndex, CGameObjectRegistry::kGameThread, true);
    CGameSprite* pCreature = cDeny.Get();
    if (pCreature == nullptr)
        return FALSE;
    if (nSlot == kFirstFreeSlot) {
        // The slot found is empty, so SplitOrMerge asks for an exchange and the whole cursor item
        // goes in, whatever nAmount says.
        nSlot = FirstEmptyInventorySlot(pCreature);
        if (nSlot < 0) {
            dwReason = kReasonNoRoom;
            return FALSE;
        }
    }
    CItem** items = pCreature->m_equipment.m_items;
    if (items[nSlot] != nullptr) {
        BOOL bOk = TRUE;
        // An inventory slot can hold a companion's named item, which may not leave from here
        // either.
        CheckCompanionItemRemoval(pCreature, nSlot, items[nSlot], pCursorItem, bOk, dwReason);
        if (!bOk)
            return FALSE;
    }
    // A plain swap is enough because inventory items have no equipping effects to start or end.
    if (SplitOrMerge(*this, items[nSlot], pCursorItem, static_cast<uint16_t>(nAmount)))
        std::swap(items[nSlot], pCursorItem);
    AnnounceInventory(pCreature, cDeny.GetId());
    return TRUE;
}

// ---- The paper doll's animation queries ------------------------------------------------

CString CVtxGame::GetCharacterAnimationResRef(int16_t nIndex, int32_t nNumber)
{
    CString sName;
    CMemberHold cHold(*this, nIndex, CGameObjectRegistry::kGameThread, false);
    // A member that cannot be held gives an empty name.
    if (cHold.Get() != nullptr)
        cHold.Get()->GetAnimation().GetPartResourceName(sName, static_cast<uint8_t>(nNumber));
    return sName;
}

CColorPalette* CVtxGame::QueryCharacterAnimation(int16_t nIndex, BYTE nValue)
{
    CMemberHold cHold(*this, nIndex, CGameObjectRegistry::kGameThread, false);
    return cHold.Get() != nullptr ? cHold.Get()->GetAnimation().GetColorRangePalette(nValue) : nullptr;
}

// The cursor must be empty, as it is overwritten with a newly created item, and nAmount must be
// below the slot's count; SplitOrMerge ensures both.
void SplitItemStack(CItem* pSlotItem, CItem*& pCursor, uint16_t nAmount)
{
    DK_ASSERT_MSG(nAmount != 0, "Stack split of 0 items");
    const uint16_t nCount = static_cast<uint16_t>(pSlotItem->GetUsageCount(0));
    pSlotItem->SetUsageCount(0, static_cast<int16_t>(nCount - nAmount));
    pCursor = new CItem(pSlotItem->m_resRef, static_cast<int16_t>(nAmount), 0, 0, 0, 0);
    // Only the identified flag is copied from the slot's item; the new item keeps its other flags
    // as created. Without this the two halves could differ in state and refuse to merge again.
    pCursor->m_flags = (pCursor->m_flags & ~CItem::FlagIdentified) | (pSlotItem->m_flags & CItem::FlagIdentified);
}

void MergeItemStack(CVtxGame& game, CItem* pSlotItem, CItem*& pCursor, uint16_t nAmount)
{
    DK_ASSERT_MSG(nAmount != 0, "Stack merge of 0 items");
    const uint16_t nCount = static_cast<uint16_t>(pSlotItem->GetUsageCount(0));
    const uint16_t nCursorCount = static_cast<uint16_t>(pCursor->GetUsageCount(0));
    // Never below 0, so a stack already over its maximum takes nothing and loses nothing.
    const int32_t nRoom = std::max<int32_t>(pSlotItem->GetMaxStackAmount() - nCount, 0);
    // The smallest of the three limits wins. With 15 in the slot, 10 on the cursor, a maximum of
    // 20 and an amount of 10, the room is 5: the slot ends at 20 and the cursor keeps 5. With a
    // full slot nothing moves.
    const uint16_t nMoved = static_cast<uint16_t>(std::min<int32_t>({nAmount, nCursorCount, nRoom}));
    pSlotItem->SetUsageCount(0, static_cast<int16_t>(nCount + nMoved));
    if (nCursorCount == nMoved) {
        // The emptied cursor item is handed to the game's disposal list rather than deleted here,
        // and the cursor is cleared so that nothing uses it again.
        game.AddDisposableItem(pCursor);
        pCursor = nullptr;
    } else {
        pCursor->SetUsageCount(0, static_cast<int16_t>(nCursorCount - nMoved));
    }
}
