/*
 * Defines the controls of the connection screen: push buttons, toggle buttons, text areas and text
 * entries. A constructor hands the owning panel and the layout record to its base class and fixes
 * the options for that kind of control. The event handlers are empty overrides, so an event that
 * arrives at one ends there, without reaching the base class or the screen. Apart from the setting
 * entry, which keeps a kind number, the constructors here set no state of their own.
 */
#include "screen/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
CUIControlButtonConnectionProtocol::CUIControlButtonConnectionProtocol(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
// The click stops here: the base handler is not called, so nothing it would do for a click takes
// place.
void CUIControlButtonConnectionProtocol::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// The mouse mask names the left button alone, unlike the inventory portrait, which adds
// MouseRight.
CUIControlButtonConnectionBack::CUIControlButtonConnectionBack(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionBack::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionCreate::CUIControlButtonConnectionCreate(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionCreate::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionJoin::CUIControlButtonConnectionJoin(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionJoin::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionDone::CUIControlButtonConnectionDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionCancel::CUIControlButtonConnectionCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionCancel::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// Derives from the toggle button, yet the mouse mask still comes from CUIControlPushButton, where
// the constants are declared.
CUIControlButtonConnectionProtocolChoice::CUIControlButtonConnectionProtocolChoice(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
// The base toggle handler is not called, so a click here does not run the toggle's own click code.
void CUIControlButtonConnectionProtocolChoice::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionSettings::CUIControlButtonConnectionSettings(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionSettings::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// A toggle button like the protocol choice, built with the same mask and flag.
CUIControlButtonConnectionPort::CUIControlButtonConnectionPort(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionPort::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// Gives 0 for any control id, so two different port buttons cannot be told apart by this value.
int32_t CUIControlButtonConnectionPort::PortOf(uint32_t /*nControl*/) { return 0; }
CUIControlButtonConnectionBaud::CUIControlButtonConnectionBaud(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlToggleButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionBaud::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// Gives 0 for any control id, just as PortOf does; a caller must not take it for a usable rate.
int32_t CUIControlButtonConnectionBaud::RateOf(uint32_t /*nControl*/) { return 0; }
CUIControlButtonConnectionNewGame::CUIControlButtonConnectionNewGame(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionNewGame::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionLoadGame::CUIControlButtonConnectionLoadGame(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionLoadGame::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionMessage::CUIControlButtonConnectionMessage(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
// Does not look up which message button was hit; the click coordinates are ignored as well.
void CUIControlButtonConnectionMessage::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
CUIControlButtonConnectionLobbyHost::CUIControlButtonConnectionLobbyHost(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE)
{
}
void CUIControlButtonConnectionLobbyHost::OnLButtonClick(int32_t /*x*/, int32_t /*y*/) {}
// The three text areas here pass TRUE as the last base argument; keep them alike if one is
// changed.
CUIControlTextAreaConnectionModems::CUIControlTextAreaConnectionModems(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, TRUE)
{
}
// The value attached to the clicked line is dropped, so a click selects no modem.
void CUIControlTextAreaConnectionModems::OnStringClicked(int32_t /*nData*/) {}
CUIControlTextAreaConnectionAddressSessions::CUIControlTextAreaConnectionAddressSessions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, TRUE)
{
}
void CUIControlTextAreaConnectionAddressSessions::OnStringClicked(int32_t /*nData*/) {}
CUIControlTextAreaConnectionSessions::CUIControlTextAreaConnectionSessions(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, TRUE)
{
}
// Ends the click without passing nData to SelectSessionListSession.
void CUIControlTextAreaConnectionSessions::OnStringClicked(int32_t /*nData*/) {}
// Passes FALSE as the last base argument, where the inventory's split amount entry passes TRUE.
CUIControlTextEntryConnection::CUIControlTextEntryConnection(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextEntry(pPanel, pRecord, FALSE)
{
}
// Swallows the key: as CUIControlTextEntry::OnKeyDown is not called, a key that comes in through
// this override gets none of the base class's handling.
void CUIControlTextEntryConnection::OnKeyDown(uint16_t /*nKey*/) {}
// Takes a third argument besides panel and record, so code that creates controls must supply the
// kind itself. The kind is stored as given, with no range check.
CUIControlTextEntryConnectionSetting::CUIControlTextEntryConnectionSetting(CUILayoutPanel* pPanel, const uint8_t* pRecord, int32_t nKind)
    : CUIControlTextEntry(pPanel, pRecord, FALSE), m_nKind(nKind)
{
}
// Ends the key press for every kind alike, since m_nKind is not consulted.
void CUIControlTextEntryConnectionSetting::OnKeyDown(uint16_t /*nKey*/) {}
