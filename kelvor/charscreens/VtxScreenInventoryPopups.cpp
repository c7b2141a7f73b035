// The inventory screen: the pop-up stack, its keys and the message boxes.
#include "charscreens/VtxScreenInventory.h"

#include "screen/VtxScreenCharacterData.h"
#include "charscreens/VtxScreenInventoryAssert.h"
#include "charscreens/VtxScreenInventoryControls.h"
#include "screen/VtxScreenInventoryData.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "resource/DkTlkTbl.h"
#include "ui/DkUI.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextArea.h"
#include "win32/Input.h"

#include <algorithm>

namespace inventorypopups {

// Stands for no text: GetOptionText returns it for an index outside 0 to 2, and RequestRest hands
// it to CanRest as the reason to be filled in.
constexpr DWORD kNoText = 0xFFFFFFFF;
constexpr DWORD kRestQuestion = 4241;
constexpr DWORD kRestYes = 4242;
constexpr DWORD kCancelText = 4196;
constexpr DWORD kOkText = 28641;

// Rest as the rest question's Yes asks for it: no dream chosen, the usual
// amount, not in a store.
constexpr BYTE kRestDream = 255;
constexpr int32_t kRestAmount = 1;

// A member's voice plays on the channel after the first eight.
constexpr int32_t kFirstVoiceChannel = 8;

// Controls of the pop-ups that the keys reach.
constexpr uint32_t kSplitCancel = 1;
constexpr uint32_t kSplitDone = 2;
constexpr uint32_t kInfoDone = 4;
constexpr uint32_t kInfoScroller = 6;
// One button under two keys: OnPopupKey lets 'A' or 'I' click it depending on
// m_abilitiesButtonMode.
constexpr uint32_t kInfoAbilities = 8;
// Shared in the same way by 'U', 'C' and 'T', chosen by m_actionButtonMode.
constexpr uint32_t kInfoAction = 9;
constexpr uint32_t kInfoPrevious = 13;
constexpr uint32_t kInfoNext = 14;
constexpr uint32_t kAbilityDone = 7;
constexpr uint32_t kAbilityCancel = 10;
constexpr uint32_t kMessageTextArea = 3;

// The scroll bar's arrow directions (StopScroll).
constexpr uint8_t kArrowUp = 1;
constexpr uint8_t kArrowDown = 2;

// Clicks a push button of a panel as the pointer would (at (0, 0)); false
// when the panel has no such button.
bool ClickButton(CUILayoutPanel* pPanel, uint32_t nControl)
{
    // The cast gives null both for a missing control and for a control of another type, so either
    // case ends as false, which OnPopupKey passes on as its own result.
    CUIControlPushButton* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(nControl));
    if (pButton == nullptr)
        return false;
    pButton->OnLButtonClick(0, 0);
    return true;
}

// The description's scroll bar steps once and lets go of its arrow.
bool StepScroller(CUILayoutPanel* pPanel, void (CUIControlScroller::*pfnStep)(), uint8_t nArrow)
{
    CUIControlScroller* pScroller = dynamic_cast<CUIControlScroller*>(pPanel->GetControl(kInfoScroller));
    if (pScroller == nullptr)
        return false;
    (pScroller->*pfnStep)();
    // The page keys name an arrow as well: PageUp is paired with kArrowUp and PageDown with
    // kArrowDown.
    pScroller->StopScroll(nArrow);
    return true;
}

} // namespace inventorypopups

// ---- the stack ----

CUILayoutPanel* CVtxScreenInventory::GetTopPopup()
{
    if (m_popupStack.IsEmpty())
        return nullptr;
    return m_popupStack.GetTail();
}

// Callers must fill in the state the pop-up shows (m_popupSlot and m_splitAmount, or the message
// kind, text and options) before calling, because InitPopup and RefreshPopup read it at once. The
// pop-up underneath is only made inactive and keeps its place in the stack; the main panels are
// disabled by the first push alone.
void CVtxScreenInventory::PushPopup(uint32_t nPanel)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    INVENTORY_ASSERT(pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel == nullptr)
        return;
    // Mouse capture ends before the panels change, so that a button pressed on the panel below
    // does not keep it while that panel is covered.
    m_manager.EndCapture();
    if (CUILayoutPanel* pTop = GetTopPopup())
        ActivatePopup(pTop->m_nID, FALSE);
    else
        EnableMainPanels(FALSE);
    // The panel joins the stack before it is set up, so whatever the calls below ask of
    // GetTopPopup concerns the new pop-up and not the one it covers.
    m_popupStack.AddTail(pPanel);
    InitPopup(pPanel);
    ShowPopup(nPanel, TRUE);
    ActivatePopup(nPanel, TRUE);
    RefreshPopup(nPanel);
}

// Undoes one PushPopup. It does not reset m_popupSlot or the ability list; OnPopupConfirm and
// OnPopupCancel do that before they call it.
void CVtxScreenInventory::PopPopup()
{
    m_manager.EndCapture();
    INVENTORY_ASSERT(!m_popupStack.IsEmpty(), "no pop-up to close");
    // Repeats the assert's condition, so that an empty stack leaves here and RemoveTail is not
    // reached.
    if (m_popupStack.IsEmpty())
        return;
    CUILayoutPanel* pClosed = m_popupStack.RemoveTail();
    ShowPopup(pClosed->m_nID, FALSE);
    if (CUILayoutPanel* pTop = GetTopPopup()) {
        // The uncovered pop-up is shown, activated and refreshed but does not go through InitPopup
        // again, so a message box does not fetch its text or play its voice a second time.
        ShowPopup(pTop->m_nID, TRUE);
        ActivatePopup(pTop->m_nID, TRUE);
        RefreshPopup(pTop->m_nID);
    } else {
        EnableMainPanels(TRUE);
        RefreshMainPanel(TRUE);
    }
}

// A shown pop-up stays drawn while another one covers it; hiding one leaves
// a hole in panel 3 that is redrawn.
void CVtxScreenInventory::ShowPopup(uint32_t nPanel, BOOL bShow)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    INVENTORY_ASSERT(pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel == nullptr)
        return;
    if (bShow)
        m_manager.ClearTooltip(0);
    ShowPopupPanel(pPanel, bShow, m_manager.GetPanel(PanelInventory));
}

void CVtxScreenInventory::ActivatePopup(uint32_t nPanel, BOOL bActive)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel);
    INVENTORY_ASSERT(pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel == nullptr)
        return;
    pPanel->SetActive(bActive);
    // Runs whichever pop-up changed, and for both directions, so the info panel's buttons are also
    // brought up to date when another pop-up covers or uncovers it.
    RefreshInfoButtons();
}

// Setup done once per push. What must also be renewed when a pop-up is uncovered belongs in
// RefreshPopup.
void CVtxScreenInventory::InitPopup(CUILayoutPanel* pPanel)
{
    INVENTORY_ASSERT(pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel == nullptr)
        return;
    switch (pPanel->m_nID) {
    // Nothing to prepare: whoever opens the split has already set the slot and the starting
    // amount.
    case PanelSplit:
        break;
    case PanelInfo:
        InitInfoPanel(pPanel);
        break;
    case PanelAbility:
        InitAbilityPanel(pPanel);
        break;
    case PanelMessage1:
    case PanelMessage2:
    case PanelMessage3:
        InitMessagePanel(pPanel);
        break;
    default:
        INVENTORY_ASSERT(false, "a pop-up is panel 4 to 9");
        break;
    }
}

void CVtxScreenInventory::RefreshPopup(uint32_t nPanel)
{
    switch (nPanel) {
    case PanelSplit:
        RefreshSplitPanel();
        break;
    case PanelInfo:
        RefreshInfoPanel(TRUE);
        break;
    case PanelAbility:
        RefreshAbilityPanel();
        break;
    case PanelMessage1:
    case PanelMessage2:
    case PanelMessage3:
        RefreshMessageOptions(m_manager.GetPanel(nPanel));
        break;
    default:
        INVENTORY_ASSERT(false, "a pop-up is panel 4 to 9");
        break;
    }
}

// ---- Done and Cancel ----

void CVtxScreenInventory::OnPopupConfirm()
{
    CUILayoutPanel* pTop = GetTopPopup();
    INVENTORY_ASSERT(pTop != nullptr, "no pop-up to confirm");
    if (pTop == nullptr)
        return;
    // Message boxes are handled before the lock and the member hold below, because OnOption takes
    // the lock itself and IsOptionEnabled asks for its own shared hold on the member. Confirming
    // means option 0, so on the rest question it answers Yes.
    if (pTop->m_nID == PanelMessage1 || pTop->m_nID == PanelMessage2) {
        OnOption(0);
        return;
    }
    // The three-option question has no default answer.
    if (pTop->m_nID == PanelMessage3)
        return;

    // The lock comes first and the member second, as in OnOption. Two threads taking them in
    // opposite orders could block each other for good.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    inventorydata::WithMemberDenied(GetSelectedMemberId(), [this](CGameSprite* pMember) {
        // The top pop-up is read again because the first look was made without the lock and the
        // stack may have changed since. A message box found here falls to the default case and
        // stays open.
        CUILayoutPanel* pPanel = GetTopPopup();
        INVENTORY_ASSERT(pPanel != nullptr, "no pop-up to confirm");
        if (pPanel == nullptr)
            return;
        switch (pPanel->m_nID) {
        case PanelSplit:
            // The swap needs m_popupSlot, so it comes before the reset to -1. With an amount of 3
            // it asks for 3 pieces; with 0 the pop-up just closes.
            if (m_splitAmount > 0)
                SwapWithSlot(m_popupSlot, FALSE, static_cast<uint16_t>(m_splitAmount));
            m_popupSlot = -1;
            PopPopup();
            break;
        case PanelInfo:
            m_popupSlot = -1;
            PopPopup();
            break;
        case PanelAbility:
            // This is the step that sets Done apart from Cancel: OnPopupCancel drops the list and
            // closes without applying anything.
            ApplyAbilityChoice(pMember);
            SetAbilityList(nullptr);
            PopPopup();
            break;
        default:
            break;
        }
    });
}

// Closes the top pop-up without carrying out what it offered; a cancelled rest question does not
// reach RestParty. Unlike OnPopupConfirm it needs no hold on the member.
void CVtxScreenInventory::OnPopupCancel()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CUILayoutPanel* pTop = GetTopPopup();
    INVENTORY_ASSERT(pTop != nullptr, "no pop-up to cancel");
    if (pTop == nullptr)
        return;
    switch (pTop->m_nID) {
    case PanelSplit:
    case PanelInfo:
        m_popupSlot = -1;
        break;
    case PanelAbility:
        SetAbilityList(nullptr);
        break;
    default:
        break;
    }
    // The range covers all pop-ups only while PanelSplit has the lowest and PanelMessage3 the
    // highest of their ids.
    if (pTop->m_nID >= PanelSplit && pTop->m_nID <= PanelMessage3)
        PopPopup();
}

// ---- the split amount ----

void CVtxScreenInventory::IncreaseSplitCount()
{
    uint16_t nCount = 0;
    if (GetControlItem(m_popupSlot, &nCount) == nullptr)
        return;
    // With a stack of 5, an amount of 4 becomes 5; at 5 the test fails and nothing is redrawn. As
    // the count is 16 bits wide, the amount stays within what OnPopupConfirm casts it to.
    if (m_splitAmount < static_cast<int32_t>(nCount)) {
        m_splitAmount = std::min(m_splitAmount + 1, static_cast<int32_t>(nCount));
        RefreshSplitPanel();
    }
}

void CVtxScreenInventory::DecreaseSplitCount()
{
    uint16_t nCount = 0;
    if (GetControlItem(m_popupSlot, &nCount) == nullptr)
        return;
    // Stepping down stops at 1, since an amount of 1 fails this test.
    if (m_splitAmount >= 2) {
        // The limit matters when the stack has shrunk meanwhile: an amount of 9 with 5 pieces left
        // gives min(8, 5) = 5.
        m_splitAmount = std::min(m_splitAmount - 1, static_cast<int32_t>(nCount));
        RefreshSplitPanel();
    }
}

// ---- the message boxes ----

void CVtxScreenInventory::SetOptionText(int32_t nIndex, DWORD nStrRef)
{
    INVENTORY_ASSERT(nIndex >= 0 && nIndex < 3, "a message box has options 0 to 2");
    if (nIndex >= 0 && nIndex < 3)
        m_optionTexts[nIndex] = nStrRef;
}

DWORD CVtxScreenInventory::GetOptionText(int32_t nIndex)
{
    INVENTORY_ASSERT(nIndex >= 0 && nIndex < 3, "a message box has options 0 to 2");
    return nIndex >= 0 && nIndex < 3 ? m_optionTexts[nIndex] : inventorypopups::kNoText;
}

// Sets m_optionCount, which RefreshMessageOptions relies on afterwards, so it has to run first, as
// PushPopup arranges. A panel that is no message box leaves the count, the text and the buttons
// untouched.
void CVtxScreenInventory::InitMessagePanel(CUILayoutPanel* pPanel)
{
    INVENTORY_ASSERT(pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel == nullptr)
        return;
    switch (pPanel->m_nID) {
    case PanelMessage1:
        m_optionCount = 1;
        break;
    case PanelMessage2:
        m_optionCount = 2;
        break;
    case PanelMessage3:
        m_optionCount = 3;
        break;
    default:
        INVENTORY_ASSERT(false, "a message box is panel 7, 8 or 9");
        return;
    }

    CTalkEntry entry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(m_messageText, entry);
    // The message's own voice, whatever plays on the member's channel.
    if (entry.m_sound.GetResRef().IsValid()) {
        const CString sSound = entry.m_sound.GetResRef().GetString();
        // Each member index gets a channel of its own: index 2 plays on 8 + 2 = 10.
        PlaySound(sSound, inventorypopups::kFirstVoiceChannel + GetSelectedMember(), nullptr);
    }

    CUIControlTextArea* pArea =
        dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(inventorypopups::kMessageTextArea));
    INVENTORY_ASSERT(pArea != nullptr, "a message box has its text area");
    if (pArea != nullptr) {
        // The panel is used again for later messages, so the previous text has to go first.
        pArea->RemoveAll();
        // The text is passed as an argument and not as the format, so a percent sign in a message
        // is shown as it is.
        DisplayText(pArea, "%s", static_cast<LPCSTR>(entry.m_text));
    }

    // Control id, option index and position in m_optionTexts are the same number; OnPopupKey
    // counts on this too when it clicks controls 0 to 2.
    for (int32_t i = 0; i < m_optionCount; ++i) {
        CUIControlPushButton* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(uint32_t(i)));
        INVENTORY_ASSERT(pButton != nullptr, "a message box has its option buttons");
        if (pButton != nullptr)
            pButton->SetText(FetchString(m_optionTexts[i]));
    }
}

void CVtxScreenInventory::RefreshMessageOptions(CUILayoutPanel* pPanel)
{
    INVENTORY_ASSERT(pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel == nullptr)
        return;
    for (int32_t i = 0; i < m_optionCount; ++i) {
        CUIControlPushButton* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(uint32_t(i)));
        INVENTORY_ASSERT(pButton != nullptr, "a message box has its option buttons");
        if (pButton != nullptr)
            pButton->SetEnabled(IsOptionEnabled(i));
    }
}

// The answer depends on the message kind and not on the panel, so a new kind needs a case here or
// all its options stay disabled and OnOption ignores them.
BOOL CVtxScreenInventory::IsOptionEnabled(int32_t nIndex)
{
    // The callback is empty because only the result counts: when the member cannot be held, no
    // option is enabled.
    if (!inventorydata::WithMemberShared(GetSelectedMemberId(), [](CGameSprite*) {}))
        return FALSE;
    switch (m_messageKind) {
    case MessageRestRefused:
    case MessageCopyResult:
    case MessageCopyRefused:
        return nIndex == 0;
    case MessageRest:
        return nIndex == 0 || nIndex == 1;
    case MessageIdentify:
        return IsIdentifyOptionEnabled(nIndex);
    default:
        return FALSE;
    }
}

void CVtxScreenInventory::OnOption(int32_t nIndex)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    // Asked again here because OnPopupConfirm passes option 0 without looking at the button's
    // state.
    if (!IsOptionEnabled(nIndex))
        return;
    switch (m_messageKind) {
    case MessageRest:
        // The question closes for either answer, and before the rest begins, so the party does not
        // rest with the question still on the stack.
        PopPopup();
        if (nIndex == 0)
            RequiredGame().RestParty(inventorypopups::kRestDream, inventorypopups::kRestAmount, 0);
        break;
    case MessageIdentify:
        // Options 0 and 1 identify after the box has closed; any other enabled option only closes
        // it.
        PopPopup();
        if (nIndex == 0) {
            IdentifyBySpell();
            PlayInterfaceSound("IDENT03");
        } else if (nIndex == 1) {
            IdentifyByScroll();
            PlayInterfaceSound("IDENT03");
        }
        break;
    case MessageRestRefused:
    case MessageCopyResult:
    case MessageCopyRefused:
        if (nIndex == 0)
            PopPopup();
        break;
    default:
        break;
    }
}

void CVtxScreenInventory::RequestRest()
{
    // A rest is asked for only from the bare screen, so a repeated request cannot stack a second
    // question on the first.
    if (GetTopPopup() != nullptr)
        return;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    DWORD nReason = inventorypopups::kNoText;
    if (RequiredGame().CanRest(nReason, 0)) {
        m_messageKind = MessageRest;
        m_messageText = inventorypopups::kRestQuestion;
        SetOptionText(0, inventorypopups::kRestYes);
        SetOptionText(1, inventorypopups::kCancelText);
        PushPopup(PanelMessage2);
    } else {
        m_messageKind = MessageRestRefused;
        // After a refusal the reason from CanRest becomes the message itself, in a box with a
        // single OK.
        m_messageText = nReason;
        SetOptionText(0, inventorypopups::kOkText);
        PushPopup(PanelMessage1);
    }
}

// ---- keys ----

BOOL CVtxScreenInventory::OnPopupKey(BYTE nKey)
{
    // Letters and arrows arrive as virtual-key codes, in which a letter has the value of its
    // capital, hence 'D' and not 'd'. FALSE means the key did nothing in the top pop-up; pop-ups
    // beneath it are not tried.
    CUILayoutPanel* pTop = GetTopPopup();
    if (pTop == nullptr)
        return FALSE;
    using namespace inventorypopups;
    switch (pTop->m_nID) {
    case PanelSplit:
        if (nKey == 'D')
            return ClickButton(pTop, kSplitDone);
        if (nKey == 'C')
            return ClickButton(pTop, kSplitCancel);
        return FALSE;
    case PanelInfo:
        switch (nKey) {
        case 'D':
            return ClickButton(pTop, kInfoDone);
        case VK_LEFT:
            return ClickButton(pTop, kInfoPrevious);
        case VK_RIGHT:
            return ClickButton(pTop, kInfoNext);
        case VK_UP:
            return StepScroller(pTop, &CUIControlScroller::ScrollUp, kArrowUp);
        case VK_DOWN:
            return StepScroller(pTop, &CUIControlScroller::ScrollDown, kArrowDown);
        case VK_PRIOR:
            return StepScroller(pTop, &CUIControlScroller::PageUp, kArrowUp);
        case VK_NEXT:
            return StepScroller(pTop, &CUIControlScroller::PageDown, kArrowDown);
        case 'A':
            return m_abilitiesButtonMode == AbilitiesMode && ClickButton(pTop, kInfoAbilities);
        case 'I':
            return m_abilitiesButtonMode == IdentifyMode && ClickButton(pTop, kInfoAbilities);
        case 'U':
            // Two modes of the action button answer to 'U'; in any other mode the key is refused,
            // though the button may be there.
            return (m_actionButtonMode == UseMode || m_actionButtonMode == TalkAsUseMode) &&
                   ClickButton(pTop, kInfoAction);
        case 'C':
            // 'C' copies here, while in the other pop-ups that take it, it clicks their cancel or
            // last button.
            return m_actionButtonMode == CopyMode && ClickButton(pTop, kInfoAction);
        case 'T':
            return m_actionButtonMode == TalkMode && ClickButton(pTop, kInfoAction);
        default:
            return FALSE;
        }
    case PanelAbility:
        if (nKey == 'D')
            return ClickButton(pTop, kAbilityDone);
        if (nKey == 'C')
            return ClickButton(pTop, kAbilityCancel);
        return FALSE;
    case PanelMessage1:
        return nKey == 'D' && ClickButton(pTop, 0);
    case PanelMessage2:
        // Clicks the first option whatever m_messageKind is; OnPopupKey does not look at the kind
        // of question.
        if (nKey == 'R')
            return ClickButton(pTop, 0);
        if (nKey == 'C')
            return ClickButton(pTop, 1);
        return FALSE;
    case PanelMessage3:
        // Only the last option has a key, in keeping with OnPopupConfirm, which gives this box no
        // default answer.
        return nKey == 'C' && ClickButton(pTop, 2);
    default:
        return FALSE;
    }
}
