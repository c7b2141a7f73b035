/*
 * Backs the multiplayer session screen with bodies that mostly do nothing or return zero or null.
 * The overrides do not forward to CGameScreen, so base handling of these events does not run from
 * here, unlike the movies screen, which passes its events on. Beyond the video mode chosen at
 * construction, the state written is the entry mode in InitMode and the two chat counts in
 * ClearChatDisplays. Callers that ask for a panel, key map or control must be ready for null.
 */
#include "screen/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
CVtxScreenMultiPlayer::CVtxScreenMultiPlayer()
{
    // Chosen during construction, so the mode is already set before the screen can be activated.
    SelectVideoMode(0);
}

CVtxScreenMultiPlayer::~CVtxScreenMultiPlayer() = default;

// Null for every label, with the panel and record left unread, whereas the movies screen builds a
// control for labels 1 to 4.
CUIControl* CVtxScreenMultiPlayer::CreateLayoutControl(int32_t /*nLabel*/, CUILayoutPanel* /*pPanel*/, const uint8_t* /*pRecord*/, uint32_t /*nAvailable*/) { return nullptr; }
void CVtxScreenMultiPlayer::OnActivate() {}
void CVtxScreenMultiPlayer::OnDeactivate() {}
void CVtxScreenMultiPlayer::OnShutdown() {}
void CVtxScreenMultiPlayer::OnStartup() {}
void CVtxScreenMultiPlayer::SetCtrlKey(BOOL /*bDown*/) {}
void CVtxScreenMultiPlayer::SetShiftKey(BOOL /*bDown*/) {}
// Does not reflect SetShiftKey, which drops its argument: after SetShiftKey(1) this still returns
// 0. The toggle key pair below behaves the same way.
BOOL CVtxScreenMultiPlayer::GetShiftKey() { return 0; }
void CVtxScreenMultiPlayer::SetToggleKey(BOOL /*bToggled*/) {}
BOOL CVtxScreenMultiPlayer::GetToggleKey() { return 0; }
void CVtxScreenMultiPlayer::OnMouseMove(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenMultiPlayer::OnLButtonDblClk(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenMultiPlayer::OnLButtonDown(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenMultiPlayer::OnLButtonUp(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenMultiPlayer::OnRButtonDown(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenMultiPlayer::OnRButtonUp(LONG /*x*/, LONG /*y*/) {}
// The zero count agrees with the null key map and key buffer below; a nonzero count would need
// both pointers to be valid.
SHORT CVtxScreenMultiPlayer::GetKeyMapCount() { return 0; }
CKeyInfo* CVtxScreenMultiPlayer::GetKeyMap() { return nullptr; }
BYTE* CVtxScreenMultiPlayer::GetKeyBuffer() { return nullptr; }
void CVtxScreenMultiPlayer::OnKeysPressed(SHORT /*nKeys*/) {}
void CVtxScreenMultiPlayer::UpdateAsync() {}
void CVtxScreenMultiPlayer::Render() {}
void CVtxScreenMultiPlayer::OnLeave() {}
// Leaves both references untouched, so a caller must initialise them first: an nValue of 5 going
// in is still 5 afterwards.
void CVtxScreenMultiPlayer::GetHandOver(CString& /*sText*/, int32_t& /*nValue*/) {}
void CVtxScreenMultiPlayer::ReceiveHandOver(const CString& /*sText*/, int32_t /*nValue*/) {}
// Stores the mode without a range check; 1 and 2 are the expected values, and 0 is what the field
// holds before any call.
void CVtxScreenMultiPlayer::InitMode(int32_t nMode) { m_entryMode = nMode; }
void CVtxScreenMultiPlayer::ClearChatDisplays() { m_mainChatCount = 0; m_permissionsChatCount = 0; }
CUILayoutPanel* CVtxScreenMultiPlayer::GetTopPopupPanel() { return nullptr; }
CUILayoutPanel* CVtxScreenMultiPlayer::GetActivePanel() { return nullptr; }
void CVtxScreenMultiPlayer::ShowPopupPanel(uint32_t /*nPanel*/) {}
void CVtxScreenMultiPlayer::HidePopupPanel() {}
void CVtxScreenMultiPlayer::OnPopupDone() {}
void CVtxScreenMultiPlayer::OnPopupCancel() {}
void CVtxScreenMultiPlayer::OnPopupButton(int32_t /*nIndex*/) {}
void CVtxScreenMultiPlayer::SetPopupButton(int32_t /*nIndex*/, int32_t /*nStrref*/) {}
int32_t CVtxScreenMultiPlayer::GetPopupButton(int32_t /*nIndex*/) { return 0; }
void CVtxScreenMultiPlayer::RefreshPanelContent(uint32_t /*nPanel*/) {}
void CVtxScreenMultiPlayer::RefreshPanelControls(uint32_t /*nPanel*/) {}
void CVtxScreenMultiPlayer::SetPanelEnabled(uint32_t /*nPanel*/, BOOL /*bEnabled*/) {}
void CVtxScreenMultiPlayer::SetPanelActive(uint32_t /*nPanel*/, BOOL /*bActive*/) {}
void CVtxScreenMultiPlayer::SetMainPanelActive(BOOL /*bActive*/) {}
void CVtxScreenMultiPlayer::RefreshMessagePanel(uint32_t /*nPanel*/) {}
void CVtxScreenMultiPlayer::TransferChatEntry(CUILayoutPanel* /*pFrom*/, CUILayoutPanel* /*pTo*/) {}
void CVtxScreenMultiPlayer::SetTextAreaFromString(uint32_t /*nPanel*/, uint32_t /*nControl*/, int32_t /*nStrref*/) {}
void CVtxScreenMultiPlayer::OnEscape() {}
void CVtxScreenMultiPlayer::ShowLeaveConfirmation() {}
void CVtxScreenMultiPlayer::LeaveToStartScreen() {}
CUIControlTextEntry* CVtxScreenMultiPlayer::GetChatEntry(CUILayoutPanel* /*pPanel*/) { return nullptr; }
void CVtxScreenMultiPlayer::SetTooltips(uint32_t /*nPanel*/, uint32_t /*nControl*/, uint32_t /*nFirst*/, uint32_t /*nLast*/, int32_t /*nStrref*/) {}
void CVtxScreenMultiPlayer::FocusChatEntry() {}
void CVtxScreenMultiPlayer::AppendRatingLine(CUIControlTextArea* /*pArea*/, int32_t /*nStrref*/, int32_t /*nPlusSigns*/) {}
void CVtxScreenMultiPlayer::AppendMainChatNotice(int32_t /*nStrref*/) {}
