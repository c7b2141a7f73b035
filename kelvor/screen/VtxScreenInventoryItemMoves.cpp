// The inventory screen: the slot controls and moving items between the cursor and the slots.
#include "screen/VtxScreenInventory.h"

#include "screen/VtxScreenInventoryControls.h"

namespace inventorymoves {

// The look of an empty slot control: a picture (null: none) and a tooltip.
// A row applies to the controls nFirst..nLast for one companion index (-2:
// any member the earlier rows of those controls did not name).
struct EmptyLook {
    int32_t nFirst;
    int32_t nLast;
    int32_t nCompanion;
    const char* pPicture;
    DWORD nTooltip;
};

constexpr int32_t kAnyCompanion = -2;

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

int32_t CVtxScreenInventory::GetControlSlot(int32_t /*nControl*/)
{
    return -1;
}

BOOL CVtxScreenInventory::GetControlItemInfo(int32_t /*nControl*/, CItem*& /*pItem*/, DWORD& /*nName*/, CResourceName& /*icon*/, CResourceName& /*itemName*/, uint16_t& /*nCount*/)
{
    return FALSE;
}

BOOL CVtxScreenInventory::IsSlotUsable(int32_t /*nControl*/)
{
    return FALSE;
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
    if (pLook->pPicture != nullptr) {
        picture = CResourceName(pLook->pPicture);
    }
    tooltip = pLook->nTooltip;
}

BOOL CVtxScreenInventory::IsEquipmentSlotUsable(int32_t /*nControl*/)
{
    return FALSE;
}

int32_t CVtxScreenInventory::GetSelectedCompanionIndex()
{
    return -1;
}

BOOL CVtxScreenInventory::SwapWithSlot(int32_t /*nControl*/, BOOL /*bFeedback*/, uint16_t /*nCount*/)
{
    return FALSE;
}

BOOL CVtxScreenInventory::GiveCursorItemToMember(int32_t /*nMember*/, BOOL /*bFeedback*/)
{
    return FALSE;
}

BOOL CVtxScreenInventory::EquipCursorItem()
{
    return FALSE;
}

int32_t CVtxScreenInventory::ChooseSlotInRange(int32_t /*nFirst*/, int32_t /*nLast*/)
{
    return -1;
}

int32_t CVtxScreenInventory::ChooseTargetSlot(const int32_t* /*pControls*/, int32_t /*nPreferred*/, int32_t /*nFallback*/)
{
    return -1;
}

CInventoryItemSound CVtxScreenInventory::ReadItemSound(CItem* /*pItem*/, BOOL /*bPutDown*/)
{
    return {};
}

CString CVtxScreenInventory::ChooseItemSound(const CInventoryItemSound& /*putDown*/, const CInventoryItemSound& /*pickedUp*/)
{
    return {};
}

void CVtxScreenInventory::PlayItemSound(const CInventoryItemSound& /*putDown*/, const CInventoryItemSound& /*pickedUp*/)
{
}
