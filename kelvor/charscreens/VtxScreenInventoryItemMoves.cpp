// The inventory screen: the slot controls and moving items between the cursor and the slots.
#include "charscreens/VtxScreenInventory.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameContainer.h"
#include "projectile/ZvGlobals.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"
#include "sound/AudioMixer.h"
#include "ui/DkUI.h"

#include <iterator>

namespace inventorymoves {

// The look of an empty slot control: a picture (null: none) and a tooltip.
// A row applies to the controls nFirst..nLast for one companion index (-2:
// any member the earlier rows of those controls did not name).
struct EmptyLook {
    // Both ends of the control range are inclusive, so a row for one control repeats its number.
    int32_t nFirst;
    int32_t nLast;
    int32_t nCompanion;
    const char* pPicture;
    DWORD nTooltip;
};

constexpr int32_t kAnyCompanion = -2;

// The first matching row wins, so the rows for one companion must stand before the catch-all row
// of the same controls. Control 5 gives tooltip 32795 for companion 4 and 32796 for companion 5,
// and any other falls through to 31580. Controls 44 to 46 have no row.
constexpr EmptyLook kEmptyLooks[] = {
    {0, 0, 0, "IVPIEYER", 32787},
    {0, 0, kAnyCompanion, "IVPIEARR", 32857},
    {1, 1, kAnyCompanion, "IVPITATT", 32797},
    {2, 2, kAnyCompanion, "IVPIRING", 4269},
    {3, 3, kAnyCompanion, "IVPIHNDR", 32801},
    {4, 4, kAnyCompanion, "IVPITATT", 32797},
    {5, 5, 4, "IVPILENS", 32795},
    {5, 5, 5, "IVSLOT", 32796},
    {5, 5, kAnyCompanion, "IVPIEARL", 31580},
    {6, 6, kAnyCompanion, "IVPICHST", 32798},
    {7, 7, kAnyCompanion, "IVPIRING", 4268},
    {8, 8, kAnyCompanion, "IVPIWRST", 32802},
    {9, 9, kAnyCompanion, "IVPITATT", 32797},
    {10, 13, 4, "IVPIBOW", 4261},
    {10, 13, 6, "IVPITETH", 4261},
    {10, 13, kAnyCompanion, "IVISWRD", 4261},
    {14, 18, kAnyCompanion, "IVQIITM", 4274},
    {19, 23, kAnyCompanion, "IVIARW", 4262},
    {24, 43, kAnyCompanion, nullptr, 4275},
    {47, 56, kAnyCompanion, nullptr, 4273},
};

// An index of -1, for a member who could not be held, matches just the catch-all rows. Null means
// that the control has no empty look.
const EmptyLook* FindEmptyLook(int32_t nControl, int32_t nCompanion)
{
    for (const EmptyLook& look : kEmptyLooks) {
        if (nControl >= look.nFirst && nControl <= look.nLast
            && (look.nCompanion == kAnyCompanion || look.nCompanion == nCompanion)) {
            return &look;
        }
    }
    return nullptr;
}

} // namespace inventorymoves

namespace inventorymoves {

constexpr DWORD kNoText = 0xFFFFFFFF;
// Passed as the target when an item goes to a member other than the one it came from, in place of
// a definite slot number.
constexpr int16_t kFirstFreeBackpackSlot = 0x7FFF;
constexpr int16_t kContainerEnd = 0x7FFF;

// Slot controls and the creature slots behind them.
constexpr int32_t kFistControl = 10;
constexpr int32_t kFirstWeaponControl = 10;
constexpr int32_t kLastWeaponControl = 13;
constexpr int32_t kFirstQuickItemControl = 14;
constexpr int32_t kLastQuickItemControl = 18;
constexpr int32_t kFirstQuiverControl = 19;
constexpr int32_t kLastQuiverControl = 23;
constexpr int32_t kFirstBackpackControl = 24;
constexpr int32_t kLastBackpackControl = 43;
constexpr int32_t kLastEquipmentControl = 9;
// Control 10 and slot 10 share a number by chance of the table: the control leads to slot 10 for
// the fist and to slot 43 for a weapon.
constexpr int16_t kFistSlot = 10;
constexpr int16_t kFirstWeaponSlot = 43;
constexpr int16_t kLastWeaponSlot = 46;

// Controls 0 to 43; control 10 stands for the fist only while every weapon
// slot is empty (GetControlSlot decides).
constexpr int16_t kControlSlots[44] = {
    1, 5, 6, 0, 2, 7, 8, 4, 3, 9,                                     // equipment
    43, 44, 45, 46,                                                   // weapons
    17, 18, 19, 20, 21,                                               // quick items
    11, 12, 13, 14, 15,                                               // quiver
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, // backpack
};

// The equipment controls (bit n: control n) each fixed character may use.
constexpr uint32_t kEquipmentMasks[8] = {0x3FF, 0x3FF, 0x1CC, 0x1ED, 0xE4, 0x1EC, 0x000, 0x3DE};
// The protagonist in this shape wears no ring on control 2.
constexpr uint16_t kRinglessAnimation = 0xE051;
// This is 0x3FF with bit 2 cleared. Control 7, the other ring, keeps its bit.
constexpr uint32_t kRinglessMask = 0x3FB;

// The voice list of the unarmed remark, by companion index.
constexpr int32_t kUnarmedVoiceKinds[8] = {5, 0, 3, 2, 6, 7, 4, 1};
constexpr DWORD kUnarmedText = 58938;
constexpr DWORD kOutOfRangeText = 4276;

// The companion who refuses most weapons, and what it says.
constexpr int32_t kWeaponlessCompanion = 6;
constexpr int32_t kArcherCompanion = 4;
constexpr DWORD kBladeRemark = 63622;
constexpr DWORD kWeaponRemarks[2] = {59157, 61799};
constexpr uint16_t kBladeTypes[] = {16, 17, 19, 20, 21, 25};
// Its remarks when an item will not go on: about two garments, and about
// two companions travelling with it.
constexpr const char* kGarmentRemarks[4] = {"CMPR6A", "CMPR6B", "CMPR6C", "CMPR6D"};
constexpr const char* kGarmentNames[2] = {"CHASTITY", "AVEST"};
constexpr const char* kRemarkAboutFirst = "CMPR61";
constexpr const char* kRemarkAboutThird = "CMPR63";

constexpr const char* kCopperName = "COPPER";
// Added to the selected member's index, so that each party member speaks on a channel of its own.
constexpr int32_t kVoiceChannelBase = 8;

// Target controls of the figure for an item type: the preferred ids, then
// the fallback ids.
struct Candidates {
    // Holds both groups, the preferred ids first and the fallback ids directly after them. The
    // fullest list is that of item type 39, three preferred plus five quick-item controls, which
    // fills all eight places; a longer list needs a larger array.
    int32_t controls[8] = {};
    int32_t nPreferred = 0;
    int32_t nFallback = 0;
};

constexpr int32_t kQuickItemControls[5] = {14, 15, 16, 17, 18};

// The range is inclusive and all of it counts as preferred: 14 to 18 gives five ids and no
// fallback.
Candidates Range(int32_t nFirst, int32_t nLast)
{
    Candidates c;
    for (int32_t n = nFirst; n <= nLast; ++n)
        c.controls[c.nPreferred++] = n;
    return c;
}

// Preferred ids followed by the quick-item controls as the fallback.
Candidates WithQuickItems(std::initializer_list<int32_t> preferred)
{
    Candidates c;
    for (int32_t n : preferred)
        c.controls[c.nPreferred++] = n;
    // The fallback starts at index nPreferred. For {8} the array reads 8, 14, 15, 16, 17, 18 with
    // one preferred and five fallback ids.
    for (int32_t n : kQuickItemControls)
        c.controls[c.nPreferred + c.nFallback++] = n;
    return c;
}

Candidates One(int32_t nControl)
{
    Candidates c;
    c.controls[0] = nControl;
    c.nPreferred = 1;
    return c;
}

// Says where an item dropped on the figure may go. An empty result means that the figure does not
// take this type from this companion, and EquipCursorItem then returns without a message or a
// sound.
Candidates FigureCandidates(uint16_t nType, int32_t nCompanion)
{
    switch (nType) {
    case 0: case 8: case 9: case 11: case 13: case 33: case 34: case 35:
        return Range(kFirstQuickItemControl, kLastQuickItemControl);
    case 2:
        return One(6);
    case 5: case 14: case 31:
        return Range(kFirstQuiverControl, kLastQuiverControl);
    case 6:
        return One(3);
    case 7:
        // Types 7 and 40 both go to control 5, each for a single companion, 5 and 4. These are the
        // two who also have their own row for control 5 in kEmptyLooks.
        return nCompanion == 5 ? One(5) : Candidates();
    case 10:
        return WithQuickItems({2, 7});
    case 36:
        return nCompanion == 0 ? WithQuickItems({0}) : Candidates();
    case 37:
        return WithQuickItems({8});
    case 38:
        // Companion 0 does not get control 0 for this type, because that control takes type 36
        // from it. Everyone else may use control 0 or 5.
        return nCompanion == 0 ? WithQuickItems({5}) : WithQuickItems({0, 5});
    case 39:
        return WithQuickItems({1, 4, 9});
    case 40:
        return nCompanion == 4 ? One(5) : Candidates();
    default:
        // Covers types 15 to 30 and 41. The remaining types, such as 1, 3, 12 or 32, have no place
        // on the figure.
        if ((nType >= 15 && nType <= 30) || nType == 41)
            return Range(kFirstWeaponControl, kLastWeaponControl);
        return Candidates();
    }
}

// Put-down and pick-up sounds by item type, 0 to 41; types above use the
// row of type 0. The four sounds of types 27 and 31 belong to the companion
// who carries such things.
struct ItemSounds {
    const char* pPutDown;
    const char* pPickUp;
};

constexpr ItemSounds kDefaultSounds = {"INT_12R1", "INT_12R"};

constexpr ItemSounds kTypeSounds[42] = {
    {"INT_12R1", "INT_12R"},   // 0
    {"INT_12M1", "INT_12M"},   // 1
    {"INT_12G1", "INT_12G"},   // 2
    {"INT_12R1", "INT_12R"},   // 3
    {"INT_12R1", "INT_12R"},   // 4
    {"INT_12R1", "INT_12R"},   // 5
    {"INT_12A1", "INT_12A"},   // 6
    {"INT_12R1", "INT_12R"},   // 7
    {"Z_KEY2", "Z_KEY1"},      // 8
    {"Z_DRINK2", "Z_DRINK1"},  // 9
    {"INT_12C1", "INT_12C"},   // 10
    {"INT_12Q1", "INT_12Q"},   // 11
    {"INT_12R1", "INT_12R"},   // 12
    {"INT_12R1", "INT_12R"},   // 13
    {"INT_12R1", "INT_12R"},   // 14
    {"INT_12R1", "INT_12R"},   // 15
    {"Z_DAGGR2", "Z_DAGGR1"},  // 16
    {"INT_12F1", "INT_12F"},   // 17
    {"INT_12R1", "INT_12R"},   // 18
    {"Z_SWRD2", "Z_SWRD1"},    // 19
    {"Z_SWRD2", "Z_SWRD1"},    // 20
    {"Z_WEPN2", "Z_WEPN1"},    // 21
    {"INT_12R1", "INT_12R"},   // 22
    {"INT_12R1", "INT_12R"},   // 23
    {"INT_12R1", "INT_12R"},   // 24
    {"INT_12B1", "INT_12B"},   // 25
    {"INT_12R1", "INT_12R"},   // 26
    {"DESSA4", "DESSA3"},      // 27
    {"INT_12R1", "INT_12R"},   // 28
    {"INT_12R1", "INT_12R"},   // 29
    {"INT_12R1", "INT_12R"},   // 30
    {"DESSA2", "DESSA1"},      // 31
    {"INT_12R1", "INT_12R"},   // 32
    {"Z_COIN2", "Z_COIN1"},    // 33
    {"Z_GEM2B", "Z_GEM2A"},    // 34
    {"Z_GEM1B", "Z_GEM1A"},    // 35
    {"INT_12L1", "INT_12L"},   // 36
    {"Z_METAL8", "Z_METAL7"},  // 37
    {"INT_12C1", "INT_12C"},   // 38
    {"INT_12K1", "INT_12K"},   // 39
    {"Z_METAL4", "Z_METAL3"},  // 40
    {"INT_12P1", "INT_12P"},   // 41
};

const ItemSounds& SoundsOfType(int32_t nType)
{
    // The lower bound matters as well as the upper one, since the type arrives here as a signed
    // number.
    return nType >= 0 && nType < static_cast<int32_t>(std::size(kTypeSounds)) ? kTypeSounds[nType] : kDefaultSounds;
}

using inventorydata::Hold;
using inventorydata::MemberHold;

int32_t CompanionOf(CGameSprite& creature)
{
    // The companion is recognised by the creature's script name, not by its place in the party.
    // Code that indexes a table with the result checks it against the table's size first.
    return GetCompanionIndex(CString(creature.GetScriptName()));
}

// The quick weapon record of a launcher slot: 43 to 46 give 0 to 3, the fist
// and no launcher give none (-1).
int32_t QuickWeaponIndexOfLauncher(int32_t nLauncherSlot)
{
    return nLauncherSlot >= kFirstWeaponSlot && nLauncherSlot <= kLastWeaponSlot ? nLauncherSlot - kFirstWeaponSlot
                                                                                  : -1;
}

// The first record of a new ability list into a quick record; the list is
// freed. False when the list had none.
bool TakeFirstRecord(CAbilityButtonList* pList, CActionButtonRecord& record)
{
    // A null list and an empty one both count as no record, and the caller's record then keeps its
    // old content.
    const bool bFound = pList != nullptr && !pList->IsEmpty();
    if (bFound)
        record = *pList->GetHead();
    // The head record has been copied by value above, so the list can be freed whether or not it
    // had one.
    inventorydata::FreeAbilityList(pList);
    return bFound;
}

// Stops the member at once; the stop message names it as target and caller.
void StopMember(CGameSprite* pCreature, int32_t nId)
{
    if (g_pKelvorDravek == nullptr)
        return;
    // The member id is given twice, once as target and once as caller.
    g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageStopActions(pCreature, nId, nId), FALSE);
}

bool IsChannelFree(int32_t nChannel)
{
    // Without the engine object the channel counts as free, so the remark is not held back here.
    return g_pDravek == nullptr || !g_pDravek->m_audioMixer.IsChannelBusy(nChannel);
}

bool IsSameName(const CResourceName& name, const char* szName)
{
    return name == CResourceName(szName);
}

void InvalidateControl(CUIManager& manager, uint32_t nPanel, uint32_t nControl)
{
    CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
    CUIControl* pControl = pPanel != nullptr ? pPanel->GetControl(nControl) : nullptr;
    if (pControl != nullptr)
        pControl->Invalidate();
}

// After an exchange in a member slot (the member held exclusively): the
// selected weapon and the quick records follow what the slot now holds.
// bChanged: an item went into the slot or came out of it.
void UpdateQuickRecords(CGameSprite& creature, int32_t nMemberId, int32_t nControl, int16_t nSlot, bool bChanged,
                        int32_t nOldLauncher, bool bCursorHolds)
{
    if (nControl >= kFirstWeaponControl && nControl <= kLastWeaponControl) {
        // Weapon controls and quick weapon records run in step: control 10 is record 0 and control
        // 13 is record 3.
        CActionButtonRecord& record = creature.m_quickWeapons[nControl - kFirstWeaponControl];
        if (bChanged) {
            creature.SelectWeaponAbility(static_cast<uint8_t>(nSlot), 0, 1, 1);
            TakeFirstRecord(creature.BuildItemAbilityButtonList(nSlot, 1, 0), record);
        } else {
            // Reached when the cursor brought nothing and the slot is now empty, that is after a
            // plain pick-up. The record is blanked so that it no longer names the item taken out,
            // and the fist is selected in its place.
            creature.SelectWeaponAbility(static_cast<uint8_t>(kFistSlot), 0, 1, 1);
            record = CActionButtonRecord();
        }
    } else if (nControl >= kFirstQuickItemControl && nControl <= kLastQuickItemControl) {
        CActionButtonRecord& record = creature.m_quickItems[nControl - kFirstQuickItemControl];
        if (bChanged) {
            TakeFirstRecord(creature.BuildItemAbilityButtonList(nSlot, 3, 0), record);
            // A member in the middle of using the old quick item must not carry on with it, so its
            // actions are stopped along with the new record.
            StopMember(&creature, nMemberId);
        } else {
            record = CActionButtonRecord();
            // Stops the member only if something was really taken; clicking an empty slot with an
            // empty cursor leaves its actions alone.
            if (bCursorHolds)
                StopMember(&creature, nMemberId);
        }
    } else if (nControl >= kFirstQuiverControl && nControl <= kLastQuiverControl) {
        // Ammunition shows in the record of the launcher that fires it, not in one of its own.
        // This is the launcher that fits what the slot holds after the exchange; nOldLauncher is
        // the one found before it.
        const int32_t nLauncher = QuickWeaponIndexOfLauncher(creature.GetLauncherSlot(nSlot, 0));
        if (bChanged) {
            creature.SelectWeaponAbility(static_cast<uint8_t>(nSlot), 0, 1, 1);
            CActionButtonRecord first;
            // The call stands first in the condition so that the list is built and freed even when
            // no launcher matches; the record is then simply dropped.
            if (TakeFirstRecord(creature.BuildItemAbilityButtonList(nSlot, 1, 0), first) && nLauncher != -1)
                creature.m_quickWeapons[nLauncher] = first;
        } else {
            if (nLauncher != -1)
                creature.m_quickWeapons[nLauncher] = CActionButtonRecord();
            // Once the slot is empty the look-up above may no longer lead to the launcher that
            // used the ammunition. The one noted before the exchange makes sure that its record is
            // cleared too.
            if (nOldLauncher != -1)
                creature.m_quickWeapons[nOldLauncher] = CActionButtonRecord();
            // For this companion an emptied quiver slot also means going back to the fist; for
            // others the selected weapon is left as it is.
            if (CompanionOf(creature) == kArcherCompanion)
                creature.SelectWeaponAbility(static_cast<uint8_t>(kFistSlot), 0, 1, 1);
        }
    }
}

// What a slot control shows of an item: its name, icon, resource name and
// (for a stack) its count, as the game's item look-ups give them.
void DescribeItem(CItem* pItem, DWORD& nName, CResourceName& icon, CResourceName& itemName, int16_t& nCount)
{
    // All outputs are set to their empty values first, so a null item gives a complete description
    // of an empty slot.
    nName = kNoText;
    icon = CResourceName();
    itemName = CResourceName();
    nCount = 0;
    if (pItem == nullptr)
        return;
    nName = pItem->GetName();
    icon = pItem->GetIcon();
    itemName = pItem->m_resRef;
    // The count stays 0 for an item that does not stack, even if it has charges.
    if (pItem->GetMaxStackAmount() > 1)
        nCount = pItem->GetUsageCount(0);
}

// The drawing step's reads: under shares of the drawing thread, so that it
// never takes a hold of the game thread, which the tick holds meanwhile.
// A member or pile the tick is changing (held exclusively) is not read.
bool ReadMemberSlotForDrawing(int32_t nMemberId, int32_t nSlot, CItem*& pItem)
{
    pItem = nullptr;
    // Catches the -1 that GetControlSlot gives for a control without a slot, before it can index
    // the item array.
    if (nSlot < 0 || nSlot >= CGameSpriteEquipment::NUM_SLOTS)
        return false;
    // True means that the member could be read, not that there is an item: an empty slot gives
    // true with a null pointer.
    return inventorydata::WithMember(nMemberId, Hold::Drawing,
                                     [&](CGameSprite& member) { pItem = member.m_equipment.m_items[nSlot]; });
}

bool ReadPileEntryForDrawing(int32_t nPileId, int32_t nEntry, CItem*& pItem)
{
    pItem = nullptr;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || nPileId == -1)
        return false;
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShare(nPileId, CGameObjectRegistry::kDrawThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return false;
    // The type is checked before the cast, because an id may lead to an object that is not a
    // container. The item then stays null while the result is still true.
    if (pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CONTAINER)
        pItem = static_cast<CGameContainer*>(pObject)->GetItem(static_cast<int16_t>(nEntry));
    // Reached on every path after a granted share, whether or not an item was found; a return
    // placed above it would keep the pile locked.
    pGame->m_objectRegistry.ReleaseShare(nPileId, CGameObjectRegistry::kDrawThread, INFINITE);
    return true;
}

} // namespace inventorymoves

// Control 0 gives slot 1 and control 24 gives slot 22, straight from the table. Control 10 alone
// depends on what the selected member carries, so its answer can change after each exchange and
// should not be kept.
int32_t CVtxScreenInventory::GetControlSlot(int32_t nControl, BOOL bDrawing)
{
    using namespace inventorymoves;
    INVENTORY_ASSERT(nControl >= 0 && nControl <= kLastBackpackControl, "GetControlSlot: no slot control");
    if (nControl < 0 || nControl > kLastBackpackControl)
        return -1;
    if (nControl != kFistControl)
        return kControlSlots[nControl];
    CVtxGame* pGame = Game();
    // With no game to ask, control 10 is taken as the fist.
    if (pGame == nullptr)
        return kFistSlot;
    const int16_t nMember = static_cast<int16_t>(m_selectedMember);
    const int32_t nMemberId = GetSelectedMemberId();
    for (int16_t nSlot = kFirstWeaponSlot; nSlot <= kLastWeaponSlot; ++nSlot) {
        CItem* pItem = nullptr;
        // The drawing thread reads the slots under its own share; the game's look-up is left to
        // the tick.
        if (bDrawing) {
            ReadMemberSlotForDrawing(nMemberId, nSlot, pItem);
        } else {
            DWORD nName = kNoText;
            CResourceName icon;
            CResourceName itemName;
            int16_t nCount = 0;
            pGame->GetCharacterItemInfo(nMember, nSlot, pItem, nName, icon, itemName, nCount);
        }
        // Any weapon in slots 43 to 46 makes control 10 a weapon control, and the answer is still
        // its own slot, 43. With a single weapon in slot 45, control 10 gives 43 and so appears
        // empty instead of showing the fist.
        if (pItem != nullptr)
            return kFirstWeaponSlot;
    }
    return kFistSlot;
}

CItem* CVtxScreenInventory::GetControlItem(int32_t nControl, uint16_t* pCount, CResourceName* pIcon)
{
    CItem* pItem = nullptr;
    DWORD nName = inventorymoves::kNoText;
    CResourceName icon;
    CResourceName itemName;
    uint16_t nCount = 0;
    // The result is false for an empty slot as well as for a control that cannot be read, and
    // callers get null in both cases. Count and icon are optional and receive empty values then.
    if (!GetControlItemInfo(nControl, pItem, nName, icon, itemName, nCount))
        pItem = nullptr;
    if (pCount != nullptr)
        *pCount = nCount;
    if (pIcon != nullptr)
        *pIcon = icon;
    return pItem;
}

BOOL CVtxScreenInventory::GetControlItemInfo(int32_t nControl, CItem*& pItem, DWORD& nName, CResourceName& icon,
    CResourceName& itemName, uint16_t& nCount, BOOL bDrawing)
{
    using namespace inventorymoves;
    // The outputs are cleared before the first return, so callers may read them whatever the
    // result.
    pItem = nullptr;
    nName = kNoText;
    icon = CResourceName();
    itemName = CResourceName();
    nCount = 0;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    int16_t nItems = 0;
    if (nControl >= 0 && nControl <= kLastBackpackControl) {
        const int32_t nSlot = GetControlSlot(nControl, bDrawing);
        if (bDrawing) {
            ReadMemberSlotForDrawing(GetSelectedMemberId(), nSlot, pItem);
            DescribeItem(pItem, nName, icon, itemName, nItems);
        } else {
            pGame->GetCharacterItemInfo(static_cast<int16_t>(m_selectedMember), static_cast<int16_t>(nSlot), pItem,
                                        nName, icon, itemName, nItems);
        }
    } else if (nControl >= static_cast<int32_t>(FirstGroundControl) && nControl <= static_cast<int32_t>(LastGroundControl)) {
        // The drawing reads only a pile the tick has fetched, and not for a
        // member who has fallen since.
        int32_t nPile = -1;
        if (!bDrawing) {
            nPile = GetGroundPile(m_selectedMember, FALSE);
        } else if (m_selectedMember >= 0 && m_selectedMember < kPartyMax && m_groundPileFetched[m_selectedMember]) {
            // Stays 0 if the member cannot be read, which the test below treats like a fallen
            // member: no pile is drawn.
            int32_t nHitPoints = 0;
            inventorydata::WithMember(GetSelectedMemberId(), Hold::Drawing, [&](CGameSprite& member) {
                nHitPoints = characterdata::ReadRecord16s(member, CGameSprite::OFS_HIT_POINTS);
            });
            nPile = nHitPoints > 0 ? m_groundPileIds[m_selectedMember] : -1;
        }
        if (nPile == -1)
            return FALSE;
        // The list scrolls by m_groundOffset entries. With an offset of 10 the first ground
        // control shows entry 10 and the third shows entry 12.
        const int32_t nEntry = m_groundOffset + nControl - static_cast<int32_t>(FirstGroundControl);
        if (bDrawing) {
            ReadPileEntryForDrawing(nPile, nEntry, pItem);
            DescribeItem(pItem, nName, icon, itemName, nItems);
        } else {
            pGame->GetContainerItemInfo(nPile, static_cast<int16_t>(nEntry), pItem, nName, icon, itemName, nItems);
        }
    } else {
        return FALSE;
    }
    // An empty slot counts as failure. The outputs are reset once more because the look-ups above
    // may have written to them.
    if (pItem == nullptr) {
        nName = kNoText;
        icon = CResourceName();
        itemName = CResourceName();
        return FALSE;
    }
    nCount = static_cast<uint16_t>(nItems);
    return TRUE;
}

BOOL CVtxScreenInventory::IsSlotUsable(int32_t nControl, BOOL bDrawing)
{
    using namespace inventorymoves;
    if (nControl >= 0 && nControl <= kLastEquipmentControl)
        return IsEquipmentSlotUsable(nControl, bDrawing);
    if (nControl >= kFirstWeaponControl && nControl <= kLastWeaponControl) {
        CVtxGame* pGame = Game();
        // Stays 0 when there is no game or the member cannot be read, and then no weapon control
        // is usable.
        int32_t nWeapons = 0;
        if (bDrawing)
            inventorydata::WithMember(GetSelectedMemberId(), Hold::Drawing,
                                      [&](CGameSprite& member) { nWeapons = member.GetQuickWeaponSlotCount(); });
        else if (pGame != nullptr)
            nWeapons = pGame->GetCharacterQuickWeaponSlotCount(static_cast<int16_t>(m_selectedMember));
        // With a count of 2, controls 10 and 11 are usable while 12 and 13 are not.
        return nControl - kFirstWeaponControl < nWeapons;
    }
    // Quick items, quiver, backpack and ground are open to everyone. This also answers true for
    // ids that have no slot behind them, so a true result does not prove that the control is a
    // slot.
    return TRUE;
}
void CVtxScreenInventory::GetEmptySlotLook(int32_t nControl, int32_t nCompanion, CResourceName& picture,
    DWORD& tooltip)
{
    picture = CResourceName();
    tooltip = 0xFFFFFFFF;
    const inventorymoves::EmptyLook* pLook = inventorymoves::FindEmptyLook(nControl, nCompanion);
    if (pLook == nullptr) {
        return;
    }
    // The backpack and ground rows have no picture but do have a tooltip, so the picture stays an
    // empty name while the tooltip is still set.
    if (pLook->pPicture != nullptr) {
        picture = CResourceName(pLook->pPicture);
    }
    tooltip = pLook->nTooltip;
}

// Anyone but the eight fixed characters, and a member that cannot be held,
// uses no equipment control.
BOOL CVtxScreenInventory::IsEquipmentSlotUsable(int32_t nControl, BOOL bDrawing)
{
    using namespace inventorymoves;
    if (nControl < 0 || nControl > kLastEquipmentControl)
        return FALSE;
    uint32_t nMask = 0;
    {
        // The block keeps the hold as short as the reading of the mask. The drawing thread takes
        // its own kind of share, and the tick takes the member exclusively.
        MemberHold hold(GetSelectedMemberId(), bDrawing ? Hold::Drawing : Hold::Exclusive);
        if (hold.Get() == nullptr)
            return FALSE;
        const int32_t nCompanion = CompanionOf(*hold.Get());
        // An index outside the table leaves the mask at 0, which refuses every equipment control.
        if (nCompanion >= 0 && nCompanion < static_cast<int32_t>(std::size(kEquipmentMasks))) {
            nMask = kEquipmentMasks[nCompanion];
            // The shape is read for companion 0 alone; a change of shape does not alter the masks
            // of the others.
            if (nCompanion == 0
                && characterdata::ReadRecord16(*hold.Get(), CGameSprite::OFS_ANIMATION_ID) == kRinglessAnimation)
                nMask = kRinglessMask;
        }
    }
    // Bit n answers for control n. Companion 2 has 0x1CC, which has bits 2, 3, 6, 7 and 8 set:
    // control 3 gives 1 and control 0 gives 0.
    return (nMask >> nControl) & 1U;
}

int32_t CVtxScreenInventory::GetSelectedCompanionIndex(BOOL bDrawing)
{
    inventorydata::MemberHold hold(GetSelectedMemberId(),
                                   bDrawing ? inventorydata::Hold::Drawing : inventorydata::Hold::Shared);
    // A member who cannot be held gives -1, which fits none of the companion-specific rules.
    return hold.Get() != nullptr ? inventorymoves::CompanionOf(*hold.Get()) : -1;
}

// Picks up, puts down or swaps, depending on whether the cursor and the slot hold something. The
// game calls rewrite m_pCursorItem, so anything needed from the item put down is read before them.
// True means that the exchange took place; a refusal by slot, fist or range returns early, before
// any redraw or change of origin.
BOOL CVtxScreenInventory::SwapWithSlot(int32_t nControl, BOOL bFeedback, uint16_t nCount)
{
    using namespace inventorymoves;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || !IsSlotUsable(nControl))
        return FALSE;
    const int16_t nMember = static_cast<int16_t>(m_selectedMember);
    const int32_t nMemberId = GetSelectedMemberId();
    const int16_t nAmount = static_cast<int16_t>(nCount);

    // Nothing comes off the fist while no weapon is readied.
    if (m_pCursorItem == nullptr && nControl == kFistControl) {
        bool bUnarmed = false;
        int32_t nCompanion = -1;
        {
            MemberHold hold(nMemberId, Hold::Shared);
            if (CGameSprite* pCreature = hold.Get()) {
                const int32_t nWeapons = pCreature->GetQuickWeaponSlotCount();
                // Assumed once the member is held and taken back by the first filled weapon slot.
                // If the hold fails it stays false, and the exchange itself decides.
                bUnarmed = true;
                // Looks only at the weapon slots the member may use, and the second test keeps the
                // index from passing slot 46 whatever count is reported.
                for (int32_t n = 0; n < nWeapons && kFirstWeaponSlot + n <= kLastWeaponSlot; ++n)
                    if (pCreature->m_equipment.m_items[kFirstWeaponSlot + n] != nullptr)
                        bUnarmed = false;
                nCompanion = CompanionOf(*pCreature);
            }
        }
        if (bUnarmed) {
            if (bFeedback && nCompanion >= 0 && nCompanion < static_cast<int32_t>(std::size(kUnarmedVoiceKinds)))
                ShowMessageWithSound(kUnarmedText, GetCompanionVoiceSound(kUnarmedVoiceKinds[nCompanion]), kWhite);
            return FALSE;
        }
    }

    if (!IsWithinGiveRange(nMember)) {
        if (bFeedback)
            ShowMessage(kOutOfRangeText, kWhite);
        return FALSE;
    }

    // Noted before the exchange, since afterwards m_pCursorItem is whatever came out of the slot.
    const bool bHadItem = m_pCursorItem != nullptr;
    // The item put down may be merged away into the disposable list by the
    // exchange: what its sound needs is read now.
    const CInventoryItemSound putDown = ReadItemSound(m_pCursorItem, TRUE);
    DWORD nReason = kNoText;
    bool bMoved = false;
    bool bShowReason = false;

    if (nControl >= kFirstBackpackControl && nControl <= kLastBackpackControl) {
        if (pGame->AddItemToCharacter(nMember, m_pCursorItem, static_cast<int16_t>(GetControlSlot(nControl)), nReason,
                                      nAmount, 0)) {
            UpdateCursor();
            InvalidateControl(m_manager, PanelInventory, static_cast<uint32_t>(nControl));
            bMoved = true;
        }
    } else if (nControl >= static_cast<int32_t>(FirstGroundControl)
               && nControl <= static_cast<int32_t>(LastGroundControl)) {
        // Asks for the pile with TRUE, where GetControlItemInfo, which just reads, passes FALSE.
        // With -1 there is nothing to drop on, and the exchange ends here.
        const int32_t nPile = GetGroundPile(m_selectedMember, TRUE);
        if (nPile == -1)
            return FALSE;
        const int32_t nEntry = m_groundOffset + nControl - static_cast<int32_t>(FirstGroundControl);
        // The pile grows with empty entries up to the one dropped on; the
        // compaction queued below takes them out again.
        for (int32_t i = pGame->GetContainerItemCount(nPile); i < nEntry; ++i) {
            // A pile of 3 entries with a drop on entry 5 gets empty entries 3 and 4 first, and the
            // real exchange then works on entry 5. The padding uses a reason of its own so that
            // nReason still belongs to the real exchange.
            CItem* pNone = nullptr;
            DWORD nPadReason = kNoText;
            pGame->SwapItemWithContainer(nPile, static_cast<int16_t>(i), pNone, nPadReason, kWholeStack, 0);
        }
        if (pGame->SwapItemWithContainer(nPile, static_cast<int16_t>(nEntry), m_pCursorItem, nReason, nAmount, 0)) {
            UpdateCursor();
            InvalidateControl(m_manager, PanelInventory, static_cast<uint32_t>(nControl));
            bMoved = true;
        }
        // Queued whether or not the exchange succeeded, because the padding above may have been
        // added in either case.
        if (g_pKelvorDravek != nullptr)
            g_pKelvorDravek->m_cMessageQueue.AddMessage(
                new CMessageContainerItems(kContainerEnd, 1, nullptr, nPile, nPile), FALSE);
        m_groundRefreshCount = 2;
    } else if (nControl >= static_cast<int32_t>(ControlFigure) && nControl <= static_cast<int32_t>(ControlEncumbrance)) {
        // No slot behind these.
    } else if (nControl >= 0 && nControl <= kLastQuiverControl) {
        // Control 10 means slot 43 here even while it shows the fist. GetControlSlot would answer
        // slot 10 for an unarmed member, and a weapon dropped there has to land in the first
        // weapon slot instead.
        const int16_t nSlot = nControl == kFistControl ? kFirstWeaponSlot : static_cast<int16_t>(GetControlSlot(nControl));
        const bool bQuiver = nControl >= kFirstQuiverControl;
        int32_t nOldLauncher = -1;
        // Must be read before the exchange, while the slot still holds the ammunition that ties it
        // to a launcher.
        if (bQuiver) {
            MemberHold hold(nMemberId, Hold::Shared);
            if (hold.Get() != nullptr)
                nOldLauncher = QuickWeaponIndexOfLauncher(hold.Get()->GetLauncherSlot(nSlot, 0));
        }
        if (pGame->SwapItemWithCharacter(nMember, nSlot, m_pCursorItem, nReason, nAmount, 0)) {
            MemberHold hold(nMemberId, Hold::Exclusive);
            if (CGameSprite* pCreature = hold.Get()) {
                const bool bHasItem = pCreature->m_equipment.m_items[nSlot] != nullptr;
                // The flag is true if the cursor brought an item or the slot holds one now.
                // Picking up the whole content with an empty cursor gives false, which clears the
                // records; taking part of a stack leaves the rest in the slot and gives true.
                UpdateQuickRecords(*pCreature, nMemberId, nControl, nSlot, bHadItem || bHasItem, nOldLauncher,
                                   m_pCursorItem != nullptr);
                // The member is let go before the action buttons are rebuilt, so that ReapplyMode
                // does not run inside this exclusive hold.
                hold.Release();
                pGame->m_actionButtons.ReapplyMode();
                bMoved = true;
                // Set for the equipment, weapon, quick-item and quiver controls alone: here the
                // reason text is shown after a success too. Backpack and ground exchanges pass
                // kNoText when they succeed.
                bShowReason = true;
            }
        } else if (nControl == kFirstQuiverControl && m_pCursorItem == nullptr) {
            // Nothing could be taken from the first quiver control with an empty cursor. For this
            // companion the click then selects the fist.
            MemberHold hold(nMemberId, Hold::Exclusive);
            if (hold.Get() != nullptr && CompanionOf(*hold.Get()) == kArcherCompanion)
                hold.Get()->SelectWeaponAbility(static_cast<uint8_t>(kFistSlot), 0, 1, 1);
        } else if (nControl >= kFirstWeaponControl && nControl <= kLastWeaponControl && m_pCursorItem != nullptr) {
            MemberHold hold(nMemberId, Hold::Exclusive);
            if (hold.Get() != nullptr && CompanionOf(*hold.Get()) == kWeaponlessCompanion) {
                // The exchange has refused the weapon; for this companion the general reason is
                // replaced by a spoken remark, a fixed one for the listed blade types and one of
                // two for the rest.
                const uint16_t nType = m_pCursorItem->GetItemType();
                bool bBlade = false;
                for (uint16_t nBlade : kBladeTypes)
                    bBlade = bBlade || nBlade == nType;
                nReason = bBlade ? kBladeRemark : kWeaponRemarks[GetRandomInRange(2, 0)];
            }
        }
    }

    // The redraw follows a failed exchange as well, because the clicked control and the figure may
    // show something that has changed meanwhile.
    RefreshMainPanel(FALSE);
    UpdateCursor();
    InvalidateControl(m_manager, PanelInventory, static_cast<uint32_t>(nControl));
    InvalidateControl(m_manager, PanelInventory, ControlFigure);

    if (bFeedback) {
        if (bMoved) {
            ShowMessage(bShowReason ? nReason : kNoText, kWhite);
            // The second sound is read from what is on the cursor now. ChooseItemSound uses it
            // only if nothing was put down.
            PlayItemSound(putDown, ReadItemSound(m_pCursorItem, FALSE));
        } else {
            ShowMessage(nReason, kWhite);
        }
    }

    // Money picked up goes straight into the purse, moved or not.
    if (m_pCursorItem != nullptr && IsSameName(m_pCursorItem->m_resRef, kCopperName)) {
        // The count is a signed 16-bit value; the cast reads a stack of 40000, held as -25536, as
        // 40000 again instead of lowering the purse.
        const uint16_t nCoins = static_cast<uint16_t>(m_pCursorItem->GetUsageCount(0));
        pGame->SetPartyGold(pGame->GetPartyGold() + nCoins);
        OnPartyGoldChanged();
        // The coins are handed to the game's disposal list and the cursor is emptied at once,
        // since the pointer must not be used any more. This comes before the origin is noted, so
        // that picking up money leaves no origin behind.
        pGame->AddDisposableItem(m_pCursorItem);
        m_pCursorItem = nullptr;
        UpdateCursor();
    }

    if (bMoved) {
        if (m_pCursorItem != nullptr) {
            // Remembers where the item on the cursor came from; GiveCursorItemToMember treats that
            // member differently. After a failed exchange the earlier origin still holds.
            m_cursorOriginMember = m_selectedMember;
            m_cursorOriginControl = nControl;
        } else {
            m_cursorOriginMember = -1;
            m_cursorOriginControl = -1;
        }
    }
    return bMoved;
}

BOOL CVtxScreenInventory::GiveCursorItemToMember(int32_t nMember, BOOL bFeedback)
{
    using namespace inventorymoves;
    CVtxGame* pGame = Game();
    // With nothing on the cursor the exchange would take an item out instead.
    if (pGame == nullptr || m_pCursorItem == nullptr)
        return FALSE;
    // Giving an item back to the member it came from skips the range check and aims at a definite
    // empty slot. For anyone else the range is checked and no particular slot is named.
    const bool bToOrigin = nMember == m_cursorOriginMember;
    int16_t nTarget = kFirstFreeBackpackSlot;
    bool bAllowed = true;
    DWORD nReason = kNoText;
    if (bToOrigin) {
        nTarget = pGame->FindEmptyInventorySlot(static_cast<int16_t>(nMember));
    } else {
        bAllowed = IsWithinGiveRange(nMember) != FALSE;
        nReason = kOutOfRangeText;
    }
    const CInventoryItemSound putDown = ReadItemSound(m_pCursorItem, TRUE);
    bool bMoved = false;
    // The range result is tested first, so an item out of range is not offered to the game at all
    // and nReason keeps the out-of-range text.
    if (bAllowed
        && pGame->AddItemToCharacter(static_cast<int16_t>(nMember), m_pCursorItem, nTarget, nReason, kWholeStack, 0)) {
        UpdateCursor();
        bMoved = true;
        if (bToOrigin) {
            if (CUILayoutPanel* pPanel = m_manager.GetPanel(PanelInventory))
                pPanel->InvalidateRect(nullptr);
            // Backpack slots and controls differ by two: slot 22 is shown by control 24 and slot
            // 41 by control 43.
            InvalidateControl(m_manager, PanelInventory, static_cast<uint32_t>(nTarget + 2));
        }
    }
    if (bFeedback) {
        if (bMoved) {
            ShowMessage(kNoText, kWhite);
            PlayItemSound(putDown, ReadItemSound(m_pCursorItem, FALSE));
        } else {
            ShowMessage(nReason, kWhite);
        }
    }
    if (bMoved) {
        // The item has left the cursor for good, so no member counts as its origin any longer.
        m_cursorOriginMember = -1;
        m_cursorOriginControl = -1;
    }
    return bMoved;
}

BOOL CVtxScreenInventory::EquipCursorItem()
{
    using namespace inventorymoves;
    if (m_pCursorItem == nullptr)
        return FALSE;
    const int32_t nCompanion = GetSelectedCompanionIndex();
    const Candidates candidates = FigureCandidates(m_pCursorItem->GetItemType(), nCompanion);
    if (candidates.nPreferred + candidates.nFallback == 0)
        return FALSE;
    // The chosen control may still be unusable or full. SwapWithSlot makes the final decision, and
    // on a full slot it swaps the two items.
    const int32_t nTarget = ChooseTargetSlot(candidates.controls, candidates.nPreferred, candidates.nFallback);
    // The name is needed for the remark below but must be copied first, because the exchange may
    // replace the cursor item or dispose of it.
    const CResourceName itemName = m_pCursorItem->m_resRef;
    if (SwapWithSlot(nTarget, TRUE, kWholeStack))
        return TRUE;

    // The companion who wears little says so when an item will not go on.
    const int32_t nChannel = kVoiceChannelBase + m_selectedMember;
    // A companion who is already speaking is not interrupted. The channel is tested again once the
    // member is held, as it may have become busy while waiting.
    if (!IsChannelFree(nChannel))
        return FALSE;
    MemberHold hold(GetSelectedMemberId(), Hold::Exclusive);
    if (hold.Get() == nullptr || CompanionOf(*hold.Get()) != kWeaponlessCompanion || !IsChannelFree(nChannel))
        return FALSE;
    const char* pRemark = nullptr;
    if (IsSameName(itemName, kGarmentNames[0]) || IsSameName(itemName, kGarmentNames[1])) {
        pRemark = kGarmentRemarks[GetRandomInRange(4, 0)];
    } else {
        const bool bFirst = IsCompanionInParty(1) != FALSE;
        const bool bThird = IsCompanionInParty(3) != FALSE;
        // The random roll keeps this remark from following every refusal, unlike the garment
        // remarks above, which are made each time the channel is free.
        if ((bFirst || bThird) && GetRandomInRange(5, 0) == 0) {
            if (bFirst && bThird)
                pRemark = GetRandomInRange(2, 0) == 0 ? kRemarkAboutFirst : kRemarkAboutThird;
            else
                pRemark = bFirst ? kRemarkAboutFirst : kRemarkAboutThird;
        }
    }
    if (pRemark != nullptr)
        PlaySound(pRemark, nChannel, nullptr);
    // A remark does not change the result: the item has not been put on.
    return FALSE;
}

int32_t CVtxScreenInventory::ChooseSlotInRange(int32_t nFirst, int32_t nLast)
{
    // Sized for every slot control from 0 to 43, and the loop stops at that size even if a wider
    // range is passed.
    int32_t controls[inventorymoves::kLastBackpackControl + 1] = {};
    int32_t nCount = 0;
    for (int32_t n = nFirst; n <= nLast && nCount < static_cast<int32_t>(std::size(controls)); ++n)
        controls[nCount++] = n;
    // The whole range is preferred and there is no fallback, so a full range yields its last
    // usable control.
    return ChooseTargetSlot(controls, nCount, 0);
}

// Takes the first usable control that is empty, in list order. Failing that it gives the last
// usable preferred one, then the last usable one, then the last in the list. For 2, 7, 14 to 18
// with 2 and 7 filled and 14 empty the answer is 14; with all of them filled it is 7, so an
// equipped item is swapped rather than a quick item.
int32_t CVtxScreenInventory::ChooseTargetSlot(const int32_t* pControls, int32_t nPreferred, int32_t nFallback)
{
    using namespace inventorymoves;
    const int32_t nTotal = nPreferred + nFallback;
    if (pControls == nullptr || nTotal <= 0)
        return -1;
    int32_t nLastUsable = -1;
    int32_t nLastPreferred = -1;
    for (int32_t i = 0; i < nTotal; ++i) {
        const int32_t nControl = pControls[i];
        if (!IsSlotUsable(nControl))
            continue;
        nLastUsable = nControl;
        // Overwritten on each pass, which is why the last usable preferred control wins when all
        // are full.
        if (i < nPreferred)
            nLastPreferred = nControl;
        CItem* pItem = nullptr;
        DWORD nName = kNoText;
        CResourceName icon;
        CResourceName itemName;
        uint16_t nCount = 0;
        // Control 10 counts as the first weapon slot, never the fist.
        if (nControl == kFistControl) {
            int16_t nItems = 0;
            if (CVtxGame* pGame = Game())
                pGame->GetCharacterItemInfo(static_cast<int16_t>(m_selectedMember), kFirstWeaponSlot, pItem, nName,
                                            icon, itemName, nItems);
        } else {
            GetControlItemInfo(nControl, pItem, nName, icon, itemName, nCount);
        }
        if (pItem == nullptr)
            return nControl;
    }
    if (nLastPreferred != -1)
        return nLastPreferred;
    if (nLastUsable != -1)
        return nLastUsable;
    // No control was usable. A listed one is returned all the same, and SwapWithSlot refuses it if
    // it is given this control.
    return pControls[nTotal - 1];
}

// Copies everything the sound choice needs into a plain value, so the result stays valid after the
// item has been merged away or disposed of. A null item gives a sound as constructed, without the
// present mark.
CInventoryItemSound CVtxScreenInventory::ReadItemSound(CItem* pItem, BOOL bPutDown)
{
    CInventoryItemSound sound;
    if (pItem == nullptr)
        return sound;
    sound.bPresent = true;
    // The item's own sound for putting down comes from GetUsedUpItem, the one for picking up from
    // GetPickUpSound. Either may be empty, and the table by item type then decides.
    const CResourceName own = bPutDown ? pItem->GetUsedUpItem() : pItem->GetPickUpSound();
    sound.sOwnSound = own.GetString();
    sound.nItemType = pItem->GetItemType();
    return sound;
}

CString CVtxScreenInventory::ChooseItemSound(const CInventoryItemSound& putDown, const CInventoryItemSound& pickedUp)
{
    using namespace inventorymoves;
    // Putting down wins over picking up, so a swap makes one sound. A type 16 item exchanged for a
    // type 19 one, neither with its own sound, plays Z_DAGGR2; lifting the type 19 item with an
    // empty cursor plays Z_SWRD1.
    if (putDown.bPresent)
        return !putDown.sOwnSound.IsEmpty() ? putDown.sOwnSound : CString(SoundsOfType(putDown.nItemType).pPutDown);
    if (pickedUp.bPresent)
        return !pickedUp.sOwnSound.IsEmpty() ? pickedUp.sOwnSound : CString(SoundsOfType(pickedUp.nItemType).pPickUp);
    return CString();
}

void CVtxScreenInventory::PlayItemSound(const CInventoryItemSound& putDown, const CInventoryItemSound& pickedUp)
{
    const CString sSound = ChooseItemSound(putDown, pickedUp);
    // An empty name comes back when nothing was put down or picked up, for example after coins
    // could not be found in an empty slot, and nothing is played.
    if (!sSound.IsEmpty())
        PlayInterfaceSound(sSound);
}
