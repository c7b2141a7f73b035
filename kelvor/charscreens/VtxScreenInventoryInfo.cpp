// The inventory screen: the item information pop-up and the refresh of pop-ups 4 to 6.
#include "charscreens/VtxScreenInventory.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"

#include <cstdio>

namespace inventoryinfo {

// Controls of the information pop-up (panel 5).
constexpr uint32_t kIconControl = 2;
constexpr uint32_t kDescriptionControl = 5;
constexpr uint32_t kPictureControl = 7;
constexpr uint32_t kAbilitiesButton = 8;
constexpr uint32_t kActionButton = 9;
// The ids from 0x10000000 up go to SetLabelText, while the small numbers are looked up with
// GetControl.
constexpr uint32_t kCaptionItemName = 0x10000000;
constexpr uint32_t kCaptionUnidentified = 0x1000000B;
constexpr DWORD kUnidentifiedText = 4279;

// Controls of the split pop-up (panel 4).
constexpr uint32_t kSplitIconControl = 0;
constexpr uint32_t kSplitAmountControl = 6;

// Controls of the ability pop-up (panel 6).
constexpr uint32_t kFirstAbilityButton = 1;
// RefreshAbilityPanel fills this many rows, so a fourth record in the list would not be shown.
constexpr int32_t kAbilityButtonCount = 3;
constexpr uint32_t kCaptionAbilityTitle = 0x1000000A;
constexpr uint32_t kCaptionFirstAbility = 0x10000003;
constexpr DWORD kAbilityCaptionText = 53296;

// The message shown when the described item has left its slot.
constexpr DWORD kItemGoneText = 4257;
// The identify question: its text and its three options.
constexpr DWORD kIdentifyQuestion = 4258;
constexpr DWORD kIdentifyOptions[3] = {4259, 4260, 4196};

// Item type that never offers an ability choice.
constexpr uint16_t kNoAbilityChoiceType = 11;
// The item resource's flag of items used from the information pop-up.
constexpr uint32_t kUsableFlag = 0x800;

// The kinds of ability button lists a creature builds.
constexpr int16_t kWeaponList = 1;
constexpr int16_t kQuickItemList = 3;

// Both ends of these two ranges are inclusive. IsAbilitiesButtonEnabled uses them to pick the kind
// of list to build, and a control outside both has no ability choice.
constexpr int32_t kFirstWeaponControl = 10;
constexpr int32_t kLastWeaponControl = 13;
constexpr int32_t kFirstQuickItemControl = 14;
constexpr int32_t kLastQuickItemControl = 18;

// The order the browse buttons step through: equipment in pairs, quick
// items and quiver, weapons, backpack, ground.
constexpr int32_t kBrowseOrder[] = {
    0,  5,  1,  6,  2,  7,  3,  8,  4,  9,  14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 10, 11, 12, 13, 24, 25, 26,
    27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
};
constexpr int32_t kBrowseCount = static_cast<int32_t>(sizeof(kBrowseOrder) / sizeof(kBrowseOrder[0]));
// The order holds controls 0 to 43 and 47 to 56, which is 44 + 10 entries. Controls 44 to 46 are
// not item slots and must stay out, since each entry is passed to GetControlItem.
static_assert(kBrowseCount == 54);

// Texts of the modes of buttons 8 and 9 (-1: the mode has no text).
DWORD AbilitiesModeText(int32_t nMode)
{
    switch (nMode) {
    case CVtxScreenInventory::AbilitiesMode:
        return 4255;
    case CVtxScreenInventory::IdentifyMode:
        return 4256;
    default:
        return 0xFFFFFFFF;
    }
}

DWORD ActionModeText(int32_t nMode)
{
    // Two modes share one text, so a change between them alters the mode but not the label.
    switch (nMode) {
    case CVtxScreenInventory::UseMode:
    case CVtxScreenInventory::TalkAsUseMode:
        return 4251;
    case CVtxScreenInventory::CopyMode:
        return 4252;
    case CVtxScreenInventory::TalkMode:
        return 4254;
    default:
        return 0xFFFFFFFF;
    }
}

// An item the member knows enough about is identified on sight.
void IdentifyByLore(CItem* pItem, CGameSprite* pMember)
{
    // Callers may pass the result of GetControlItem straight in, so an empty slot has to be
    // accepted here.
    if (pItem == nullptr)
        return;
    const int32_t nNeeded = pItem->GetLoreValue();
    const int32_t nLore = pMember->GetDerivedStats().m_lore;
    // Equal lore is enough: a needed value of 30 is met by a member with 30. The flag is only ever
    // set here, so repeated calls do no harm and a less learned member does not undo it.
    if (nNeeded <= nLore)
        pItem->m_flags |= CItem::FlagIdentified;
}

// The number of lines an area's text runs beside a picture as tall as the
// font's tallest capital: a zero or negative line step gives none.
uint16_t LinesBesidePicture(int32_t nGlyphHeight, int32_t nBaseline)
{
    // A zero line step would divide by zero below. Both values are also zero when the font could
    // not be measured, which then gives no lines beside the picture.
    if (nBaseline <= 0 || nGlyphHeight <= 0)
        return 0;
    // The division rounds up, so a line only partly beside the picture counts too. With a height
    // of 20 and a step of 12 this is 31 / 12 = 2 lines.
    return static_cast<uint16_t>((nGlyphHeight + nBaseline - 1) / nBaseline);
}

// The number of records a member's list for a slot holds (the list is
// freed again).
int32_t CountAbilityButtons(CGameSprite* pMember, int32_t nSlot, int16_t nKind)
{
    CAbilityButtonList* pList = pMember->BuildItemAbilityButtonList(nSlot, nKind, -1);
    const int32_t nCount = pList != nullptr ? static_cast<int32_t>(pList->GetCount()) : 0;
    // The count has to be read before this, as the list is gone afterwards.
    inventorydata::FreeAbilityList(pList);
    return nCount;
}

// The two settings are kept opposite, so a disabled control is marked for inactive drawing instead
// of just being switched off. A null control is ignored, which lets callers pass an unchecked
// lookup.
void SetButtonEnabledLook(CUIControl* pControl, BOOL bEnabled)
{
    if (pControl == nullptr)
        return;
    pControl->SetActive(bEnabled);
    pControl->SetInactiveRender(!bEnabled);
    pControl->Invalidate();
}

} // namespace inventoryinfo

// Prepares the pop-up for the item in m_popupSlot: it may identify the item and sets how the
// description wraps. The contents themselves are written by RefreshInfoPanel, which reads the
// identified flag and so shows the result of this step.
void CVtxScreenInventory::InitInfoPanel(CUILayoutPanel* pPanel)
{
    INVENTORY_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    // The returns inside the lambda leave only the lambda. The item is fetched inside it, so the
    // lookup and the flag change both happen while the member is held.
    inventorydata::WithMemberDenied(GetSelectedMemberId(), [&](CGameSprite* pMember) {
        CItem* pItem = GetControlItem(m_popupSlot);
        if (pItem == nullptr)
            return;
        inventoryinfo::IdentifyByLore(pItem, pMember);

        auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(inventoryinfo::kDescriptionControl));
        INVENTORY_ASSERT(pArea != nullptr);
        if (pArea == nullptr)
            return;
        // The description starts beside the item's picture, which stands as
        // tall as the font's '@'.
        int32_t nGlyphHeight = 0;
        // Both measures start at zero and stay so without a loaded font, in which case
        // LinesBesidePicture answers 0.
        int32_t nBaseline = 0;
        if (pArea->m_cTextFont.GetResourceObject() != nullptr) {
            SIZE size{0, 0};
            // The index is one less than the character code: '@' is 64, so 63 is asked for.
            if (pArea->m_cTextFont.GetFrameSizeAt('@' - 1, 0, size, FALSE))
                nGlyphHeight = size.cy;
            nBaseline = pArea->m_cTextFont.GetBaseline(FALSE);
        }
        pArea->m_sLabelSeparator = " ";
        pArea->m_nHangingLines = inventoryinfo::LinesBesidePicture(nGlyphHeight, nBaseline);
    });
}

// Chooses the modes of buttons 8 and 9 from the described item, then their enabled looks. In both
// cases the mode must come first, and for button 8 this shows directly: IsAbilitiesButtonEnabled
// decides by m_abilitiesButtonMode.
void CVtxScreenInventory::RefreshInfoButtons()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelInfo);
    if (pPanel == nullptr)
        return;
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr)
        return;

    const bool bIdentified = (pItem->m_flags & CItem::FlagIdentified) != 0;
    SetAbilitiesButtonMode(bIdentified ? AbilitiesMode : IdentifyMode);
    inventoryinfo::SetButtonEnabledLook(pPanel->GetControl(inventoryinfo::kAbilitiesButton),
                                        IsAbilitiesButtonEnabled());

    const bool bUsable = (pItem->GetItemFlags() & inventoryinfo::kUsableFlag) != 0;
    // A dialog and the usable flag together select one of four modes: both give TalkAsUseMode, a
    // dialog alone TalkMode, the flag alone UseMode, and neither CopyMode.
    if (!pItem->m_dialogResRef.IsEmpty())
        SetActionButtonMode(bUsable ? TalkAsUseMode : TalkMode);
    else
        SetActionButtonMode(bUsable ? UseMode : CopyMode);
    inventoryinfo::SetButtonEnabledLook(pPanel->GetControl(inventoryinfo::kActionButton), IsActionButtonEnabled());
}

// The mode is stored only once the button is found. If the lookup fails the old mode stays, so a
// later call with the same mode tries again instead of returning early.
void CVtxScreenInventory::SetAbilitiesButtonMode(int32_t nMode)
{
    if (nMode == m_abilitiesButtonMode)
        return;
    CUIControlPushButton* pButton = characterdata::FindButton(m_manager, PanelInfo, inventoryinfo::kAbilitiesButton);
    if (pButton == nullptr)
        return;
    m_abilitiesButtonMode = nMode;
    const DWORD nText = inventoryinfo::AbilitiesModeText(nMode);
    // A mode without a text leaves the label as it was.
    if (nText != 0xFFFFFFFF)
        pButton->SetText(FetchString(nText));
}

// Works like SetAbilitiesButtonMode: an unchanged mode returns at once, and a missing button
// leaves the stored mode alone.
void CVtxScreenInventory::SetActionButtonMode(int32_t nMode)
{
    if (nMode == m_actionButtonMode)
        return;
    CUIControlPushButton* pButton = characterdata::FindButton(m_manager, PanelInfo, inventoryinfo::kActionButton);
    if (pButton == nullptr)
        return;
    m_actionButtonMode = nMode;
    const DWORD nText = inventoryinfo::ActionModeText(nMode);
    if (nText != 0xFFFFFFFF)
        pButton->SetText(FetchString(nText));
}

BOOL CVtxScreenInventory::IsAbilitiesButtonEnabled()
{
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr)
        return FALSE;
    // Identifying is offered whatever the item's type or slot; the tests below concern only the
    // ability choice.
    if (m_abilitiesButtonMode == IdentifyMode)
        return TRUE;
    if (m_abilitiesButtonMode != AbilitiesMode)
        return FALSE;
    if (pItem->GetItemType() == inventoryinfo::kNoAbilityChoiceType)
        return FALSE;

    // The control decides the list: 12 asks for the weapon list, 16 for the quick item list, and
    // 25, a backpack slot, ends with FALSE.
    int16_t nKind = 0;
    if (m_popupSlot >= inventoryinfo::kFirstWeaponControl && m_popupSlot <= inventoryinfo::kLastWeaponControl)
        nKind = inventoryinfo::kWeaponList;
    else if (m_popupSlot >= inventoryinfo::kFirstQuickItemControl &&
             m_popupSlot <= inventoryinfo::kLastQuickItemControl)
        nKind = inventoryinfo::kQuickItemList;
    else
        return FALSE;

    // The list is built by slot number, which is not the control number, so it is translated
    // first.
    const int32_t nSlot = GetControlSlot(m_popupSlot);
    BOOL bEnabled = FALSE;
    inventorydata::WithMemberShared(GetSelectedMemberId(), [&](CGameSprite* pMember) {
        // A single ability leaves nothing to choose, so at least two records are needed.
        bEnabled = inventoryinfo::CountAbilityButtons(pMember, nSlot, nKind) > 1;
    });
    return bEnabled;
}

// The slot is read again at the click because the item may have left it while the pop-up was open.
// Otherwise the button's mode decides between the ability pop-up and the identify question.
void CVtxScreenInventory::OnAbilitiesButton()
{
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr) {
        // The lock covers both the closing of the pop-up and the message that replaces it, and is
        // released on return.
        CSingleLock lock(&GetUIManager()->m_critSect, TRUE);
        PopPopup();
        ShowMessage(inventoryinfo::kItemGoneText, kWhite);
        return;
    }
    if (!IsAbilitiesButtonEnabled())
        return;
    CSingleLock lock(&GetUIManager()->m_critSect, TRUE);
    if (m_abilitiesButtonMode == AbilitiesMode) {
        PushPopup(PanelAbility);
    } else if (m_abilitiesButtonMode == IdentifyMode) {
        // The kind, the text and all three options are set before the push, so the message pop-up
        // opens with its contents in place.
        m_messageKind = MessageIdentify;
        m_messageText = inventoryinfo::kIdentifyQuestion;
        for (int32_t i = 0; i < 3; ++i)
            SetOptionText(i, inventoryinfo::kIdentifyOptions[i]);
        PushPopup(PanelMessage3);
    }
}

// Moves m_popupSlot to the next control in kBrowseOrder that holds an item and returns it. It
// redraws nothing, so the caller has to refresh the pop-up. Direction 0 returns the given control
// and changes nothing.
int32_t CVtxScreenInventory::SelectNextInfoItem(int32_t nControl, int32_t nDirection)
{
    if (nDirection == 0)
        return nControl;
    const int32_t nStep = nDirection < 1 ? -1 : 1;
    const int32_t nCount = inventoryinfo::kBrowseCount;

    int32_t nIndex = -1;
    for (int32_t i = 0; i < nCount; ++i)
        if (inventoryinfo::kBrowseOrder[i] == nControl) {
            nIndex = i;
            break;
        }
    if (nIndex < 0)
        nIndex = nStep > 0 ? 0 : nCount - 1;

    // Each pass tests one entry and the last pass comes back to the starting entry. If only the
    // starting control holds an item, it is therefore chosen again, and the loop ends even when
    // every slot is empty.
    for (int32_t n = 0; n < nCount; ++n) {
        // Adding nCount keeps the sum from going negative, since % would then give a negative
        // index. Stepping back from index 0 gives (0 - 1 + 54) % 54 = 53, control 56; stepping on
        // from control 9 gives index 10, control 14.
        nIndex = (nIndex + nStep + nCount) % nCount;
        const int32_t nCandidate = inventoryinfo::kBrowseOrder[nIndex];
        if (GetControlItem(nCandidate) == nullptr)
            continue;
        m_popupSlot = nCandidate;
        inventorydata::WithMemberDenied(GetSelectedMemberId(), [&](CGameSprite* pMember) {
            // The newly shown item gets the same lore test as the one the pop-up was opened on.
            inventoryinfo::IdentifyByLore(GetControlItem(nCandidate), pMember);
        });
        return nCandidate;
    }
    return m_popupSlot;
}

void CVtxScreenInventory::RefreshSplitPanel()
{
    CResourceName icon;
    uint16_t nCount = 0;
    if (GetControlItem(m_popupSlot, &nCount, &icon) == nullptr)
        return;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelSplit);
    if (pPanel == nullptr)
        return;
    // The stack may have shrunk since the amount was set: 8 chosen with 5 left becomes 5. Only the
    // upper bound is enforced here.
    if (m_splitAmount > static_cast<int32_t>(nCount))
        m_splitAmount = nCount;

    if (auto* pEntry =
            dynamic_cast<CUIControlTextEntry*>(pPanel->GetControl(inventoryinfo::kSplitAmountControl))) {
        CString sAmount;
        sAmount.Format("%d", m_splitAmount);
        pEntry->SetText(sAmount);
        pEntry->Invalidate();
    }
    if (auto* pIcon =
            dynamic_cast<CUIControlButtonInventorySplitIcon*>(pPanel->GetControl(inventoryinfo::kSplitIconControl)))
        pIcon->SetIcon(icon);
}

// Rewrites every part of the pop-up from the item in m_popupSlot. With bFull the description
// starts at its top; without it the reader's scroll position is kept, which suits a refresh of the
// same item.
void CVtxScreenInventory::RefreshInfoPanel(BOOL bFull)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelInfo);
    if (pPanel == nullptr)
        return;
    CItem* pItem = GetControlItem(m_popupSlot);
    if (pItem == nullptr)
        return;

    if (auto* pPicture =
            dynamic_cast<CUIControlButtonInventoryInfoPicture*>(pPanel->GetControl(inventoryinfo::kPictureControl)))
        pPicture->SetPicture(pItem->GetIcon());

    if (auto* pArea = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(inventoryinfo::kDescriptionControl))) {
        // The top line has to be read before RemoveAll empties the area.
        const int32_t nTop = bFull ? 0 : pArea->GetTopLineIndex();
        pArea->RemoveAll();
        const CString sDescription = FetchString(pItem->GetDescription());
        // The description goes in as an argument, not as the format, so a percent sign in it is
        // printed as it stands.
        DisplayText(pArea, "%s", static_cast<LPCSTR>(sDescription));
        // The line index is turned into a position only now, because the lines it refers to have
        // just been rebuilt.
        pArea->SetTopLine(pArea->GetLinePosition(nTop));
    }

    if (auto* pIcon =
            dynamic_cast<CUIControlButtonInventoryInfoIcon*>(pPanel->GetControl(inventoryinfo::kIconControl)))
        pIcon->SetItem(pItem);

    CString sName = FetchString(pItem->GetName());
    sName.MakeUpper();
    SetLabelText(pPanel, inventoryinfo::kCaptionItemName, "%s", static_cast<LPCSTR>(sName));

    // An identified item writes an empty text, which clears the caption a previously shown item
    // may have left.
    const CString sState = (pItem->m_flags & CItem::FlagIdentified) != 0
                               ? CString()
                               : FetchString(inventoryinfo::kUnidentifiedText);
    SetLabelText(pPanel, inventoryinfo::kCaptionUnidentified, "%s", static_cast<LPCSTR>(sState));

    RefreshInfoButtons();
    pPanel->InvalidateRect(nullptr);
}

// Lays the records of m_pAbilityList over the three rows of button and caption. The list is only
// read here, so it has to be built before this call.
void CVtxScreenInventory::RefreshAbilityPanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelAbility);
    INVENTORY_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    const CString sCaption = FetchString(inventoryinfo::kAbilityCaptionText);
    SetLabelText(pPanel, inventoryinfo::kCaptionAbilityTitle, "%s", static_cast<LPCSTR>(sCaption));
    if (GetControlItem(m_popupSlot) == nullptr)
        return;

    // Without a list the position is null from the start, and all three rows take the empty
    // branch.
    POSITION pos = m_pAbilityList != nullptr ? m_pAbilityList->GetHeadPosition() : nullptr;
    for (int32_t i = 0; i < inventoryinfo::kAbilityButtonCount; ++i) {
        auto* pButton = dynamic_cast<CUIControlButtonInventoryAbility*>(
            pPanel->GetControl(inventoryinfo::kFirstAbilityButton + static_cast<uint32_t>(i)));
        const uint32_t nCaption = inventoryinfo::kCaptionFirstAbility + static_cast<uint32_t>(i);
        if (pos != nullptr) {
            // GetNext returns the current record and moves pos on. It runs once per row even if
            // the button is missing, which keeps the captions in step with the records.
            const CActionButtonRecord* pRecord = m_pAbilityList->GetNext(pos);
            if (pButton != nullptr) {
                pButton->SetRecord(*pRecord);
                pButton->SetEnabled(TRUE);
                pButton->SetSelected(m_abilityChoice == i);
            }
            const CString sTip = FetchString(pRecord->m_key.m_tooltip);
            SetLabelText(pPanel, nCaption, "%s", static_cast<LPCSTR>(sTip));
        } else {
            // Rows beyond the end of the list are disabled and their captions cleared: with two
            // records this is the row for i = 2.
            if (pButton != nullptr) {
                pButton->SetRecord(CActionButtonRecord());
                pButton->SetEnabled(FALSE);
            }
            SetLabelText(pPanel, nCaption, "%s", "");
        }
    }
}

