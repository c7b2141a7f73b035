/*
 * Defines the connection screen's life cycle, input, pop-up and message calls. Apart from the
 * constructor, which selects video mode 0, and Network(), which reaches into the application
 * object, the calls do nothing or return a fixed 0 or null. The input handlers do not pass their
 * events on to a base class.
 */
#include "screen/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
CVtxScreenConnection::CVtxScreenConnection()
{
    // Runs while the object is still being built, after its base classes and members exist.
    SelectVideoMode(0);
}

// Defaulted in the source file, so the code that destroys the members is generated here and not
// wherever the header is included.
CVtxScreenConnection::~CVtxScreenConnection() = default;

// Returns null for any label and never reads the record, so a caller must be ready for a null
// control.
CUIControl* CVtxScreenConnection::CreateLayoutControl(int32_t /*nLabel*/, CUILayoutPanel* /*pPanel*/, const uint8_t* /*pRecord*/, uint32_t /*nAvailable*/) { return nullptr; }
// Rejects any text, well formed or not.
BOOL CVtxScreenConnection::IsValidIpAddress(const CString& /*sText*/) { return 0; }
void CVtxScreenConnection::OnActivate() {}
void CVtxScreenConnection::OnDeactivate() {}
void CVtxScreenConnection::OnShutdown() {}
void CVtxScreenConnection::OnStartup() {}
void CVtxScreenConnection::SetCtrlKey(BOOL /*bDown*/) {}
void CVtxScreenConnection::SetShiftKey(BOOL /*bDown*/) {}
// Reports the key as up even straight after SetShiftKey(TRUE), as that call stores nothing.
BOOL CVtxScreenConnection::GetShiftKey() { return 0; }
void CVtxScreenConnection::SetToggleKey(BOOL /*bToggled*/) {}
BOOL CVtxScreenConnection::GetToggleKey() { return 0; }
void CVtxScreenConnection::OnMouseMove(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenConnection::OnLButtonDblClk(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenConnection::OnLButtonDown(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenConnection::OnLButtonUp(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenConnection::OnRButtonDown(LONG /*x*/, LONG /*y*/) {}
void CVtxScreenConnection::OnRButtonUp(LONG /*x*/, LONG /*y*/) {}
// The count of 0 agrees with the null GetKeyMap: a loop bounded by it never touches the map.
SHORT CVtxScreenConnection::GetKeyMapCount() { return 0; }
CKeyInfo* CVtxScreenConnection::GetKeyMap() { return nullptr; }
BYTE* CVtxScreenConnection::GetKeyBuffer() { return nullptr; }
void CVtxScreenConnection::OnKeysPressed(SHORT /*nKeys*/) {}
void CVtxScreenConnection::UpdateAsync() {}
void CVtxScreenConnection::Render() {}
void CVtxScreenConnection::OnLeave() {}
void CVtxScreenConnection::PrepareEntry(int32_t /*nLobby*/) {}
void CVtxScreenConnection::SetReleasePending(int32_t /*nFlag*/) {}
// Stays null after OpenPopup too, so test the result before using it.
CUILayoutPanel* CVtxScreenConnection::GetTopPopup() { return nullptr; }
void CVtxScreenConnection::OpenPopup(uint32_t /*nPanel*/) {}
void CVtxScreenConnection::ClosePopup() {}
void CVtxScreenConnection::InitPopup(uint32_t /*nPanel*/) {}
void CVtxScreenConnection::UpdatePopup(uint32_t /*nPanel*/) {}
void CVtxScreenConnection::ShowPanel(uint32_t /*nPanel*/, BOOL /*bShow*/) {}
void CVtxScreenConnection::SetPanelActive(uint32_t /*nPanel*/, BOOL /*bActive*/) {}
void CVtxScreenConnection::SetMainPanelActive(BOOL /*bActive*/) {}
BOOL CVtxScreenConnection::IsDoneEnabled() { return 0; }
void CVtxScreenConnection::OnDone() {}
void CVtxScreenConnection::OnCancel() {}
void CVtxScreenConnection::OnMessageButtonClick(int32_t /*nIndex*/) {}
void CVtxScreenConnection::InitMessagePanel(uint32_t /*nPanel*/) {}
void CVtxScreenConnection::SetButtonStrref(int32_t /*nIndex*/, int32_t /*nStrref*/) {}
int32_t CVtxScreenConnection::GetButtonStrref(int32_t /*nIndex*/) { return 0; }
void CVtxScreenConnection::SetCaption(uint32_t /*nPanel*/, uint32_t /*nControl*/, int32_t /*nStrref*/) {}
void CVtxScreenConnection::ShowNotice(int32_t /*nReason*/) {}
void CVtxScreenConnection::ShowWaitAndWaitForFrame(int32_t /*nReason*/) {}
void CVtxScreenConnection::SetPointerShown(BOOL /*bShown*/) {}
// Returns a reference to the application's own network object, not a copy. g_pDravek is
// dereferenced without a test, so the application object must exist before this call and outlive
// the reference.
CNetwork& CVtxScreenConnection::Network() { return g_pDravek->m_network; }
