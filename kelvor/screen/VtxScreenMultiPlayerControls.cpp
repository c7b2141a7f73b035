/*
 * Defines the controls of the multiplayer session screen: push buttons, toggle buttons and the
 * chat line. The constructors hand the panel and control record straight to the base class, and
 * the buttons also ask for the left mouse button. Click overrides are empty and do not call their
 * base, so a click handled here changes neither the control nor the screen. The option toggles add
 * one layer, passing a set of frame numbers through a shared state toggle class that keeps one of
 * them.
 */
#include "screen/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
CUIControlButtonMultiPlayerPortrait::CUIControlButtonMultiPlayerPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerPortrait::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// Replaces the push button's drawing without calling it, so nothing is painted here even when
// bForce is set. The plain push buttons below define no Render in this group and differ from the
// portrait in that.
void CUIControlButtonMultiPlayerPortrait::Render(BOOL /*bForce*/) {}
// The name is not stored, so a later Render has no portrait to look up from this call.
void CUIControlButtonMultiPlayerPortrait::SetPortrait(const CString& /*sName*/) {}
// Uses the same four base arguments as the other plain push buttons; the class differs from them
// in its type and click handler, not in how it is set up.
CUIControlButtonMultiPlayerPlayer::CUIControlButtonMultiPlayerPlayer(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerPlayer::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerCharacter::CUIControlButtonMultiPlayerCharacter(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerCharacter::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerDone::CUIControlButtonMultiPlayerDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerPermissions::CUIControlButtonMultiPlayerPermissions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerPermissions::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerLeave::CUIControlButtonMultiPlayerLeave(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerLeave::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerOptions::CUIControlButtonMultiPlayerOptions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerOptions::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerPartySetup::CUIControlButtonMultiPlayerPartySetup(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerPartySetup::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerKick::CUIControlButtonMultiPlayerKick(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
// Calls neither ShowKickConfirmation nor KickPlayer on the screen, so the click leaves the player
// slots as they were.
void CUIControlButtonMultiPlayerKick::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerCreate::CUIControlButtonMultiPlayerCreate(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerCreate::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerDelete::CUIControlButtonMultiPlayerDelete(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerDelete::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerChoosePlayer::CUIControlButtonMultiPlayerChoosePlayer(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerChoosePlayer::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerMessage::CUIControlButtonMultiPlayerMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerAccept::CUIControlButtonMultiPlayerAccept(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerAccept::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerCancel::CUIControlButtonMultiPlayerCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerSummaryDone::CUIControlButtonMultiPlayerSummaryDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonMultiPlayerSummaryDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// Built on CUIControlToggleButton rather than the push button used above, though the mouse
// constant is still taken from CUIControlPushButton.
CUIControlButtonMultiPlayerReady::CUIControlButtonMultiPlayerReady(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
// The toggle base's click handler is not called from here, so a selected state that depends on it
// will not flip through this override.
void CUIControlButtonMultiPlayerReady::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// Takes five frame numbers in the order pressed, disabled, selected, unselected, disabled while
// selected. The first four parameters are unnamed and dropped; the last is kept in
// m_nDisabledSelectedFrame. Since all five have the same type, the compiler will not catch swapped
// arguments. The toggle base is constructed before the member is set, so code run by that base
// constructor must not read the frame.
CUIControlButtonMultiPlayerStateToggle::CUIControlButtonMultiPlayerStateToggle(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint16_t /*nPressed*/,
    uint16_t /*nDisabled*/, uint16_t /*nSelected*/, uint16_t /*nUnselected*/, uint16_t nDisabledSelected)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE), m_nDisabledSelectedFrame(nDisabledSelected)
{
}
// Overrides the toggle's drawing for every class derived from this one that does not replace it
// again; the stored frame is not read here.
void CUIControlButtonMultiPlayerStateToggle::Render(BOOL /*bForce*/) {}
// The numbers mean pressed 2, disabled 0, selected 3, unselected 1 and disabled while selected 4,
// so m_nDisabledSelectedFrame ends up as 4. The three toggles that follow pass the same set, so a
// change to the frame layout has to be made in all four constructors.
CUIControlButtonMultiPlayerPermission::CUIControlButtonMultiPlayerPermission(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 2, 0, 3, 1, 4)
{
}
void CUIControlButtonMultiPlayerPermission::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerFlagA::CUIControlButtonMultiPlayerFlagA(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 2, 0, 3, 1, 4)
{
}
void CUIControlButtonMultiPlayerFlagA::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerImport::CUIControlButtonMultiPlayerImport(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 2, 0, 3, 1, 4)
{
}
void CUIControlButtonMultiPlayerImport::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonMultiPlayerRestrictStores::CUIControlButtonMultiPlayerRestrictStores(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlButtonMultiPlayerStateToggle(pPanel, pRecord, 2, 0, 3, 1, 4)
{
}
void CUIControlButtonMultiPlayerRestrictStores::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// Unlike the buttons, the text entry base takes no mouse button argument, just the panel, the
// record and a flag.
CUIControlEditMultiPlayerChat::CUIControlEditMultiPlayerChat(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, FALSE)
{
}
// Kept out of line to match the header, which declares the destructor as an override without a
// body.
CUIControlEditMultiPlayerChat::~CUIControlEditMultiPlayerChat() = default;
// The text arrives by value, so the handler has its own CString, which is destroyed on return; the
// entered line goes no further from here.
void CUIControlEditMultiPlayerChat::OnTextEntered(CString /*sText*/) {}
