/*
 * Holds the connection screen's calls for choosing a protocol and for its modem, serial, address,
 * session and phone panels, together with reading and writing settings. Panel calls change
 * nothing, and reads return a fixed value whatever was written before.
 */
#include "screen/VtxScreenConnection.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
void CVtxScreenConnection::UpdateMainPanel() {}
void CVtxScreenConnection::OnBack() {}
void CVtxScreenConnection::InitProtocolPanel() {}
void CVtxScreenConnection::UpdateProtocolPanel() {}
BOOL CVtxScreenConnection::HasProtocolSettings() { return 0; }
void CVtxScreenConnection::OnProtocolSettings() {}
void CVtxScreenConnection::InitModemPanel() {}
void CVtxScreenConnection::UpdateModemPanel() {}
void CVtxScreenConnection::InitSerialPanel() {}
void CVtxScreenConnection::UpdateSerialPanel() {}
void CVtxScreenConnection::InitAddressPanel() {}
void CVtxScreenConnection::UpdateAddressPanel() {}
void CVtxScreenConnection::SelectAddressPanelSession(int32_t /*nValue*/) {}
void CVtxScreenConnection::InitSessionPanel() {}
void CVtxScreenConnection::UpdateSessionPanel() {}
void CVtxScreenConnection::SelectSessionListSession(int32_t /*nValue*/) {}
void CVtxScreenConnection::InitPhonePanel() {}
void CVtxScreenConnection::UpdatePhonePanel() {}
// Returns at once for both values of bAsync and starts no search.
void CVtxScreenConnection::EnumerateSessions(BOOL /*bAsync*/) {}
void CVtxScreenConnection::FillSessionList(uint32_t /*nPanel*/, uint32_t /*nControl*/) {}
void CVtxScreenConnection::RestoreLastProtocol() {}
void CVtxScreenConnection::OnProtocolDone() {}
void CVtxScreenConnection::OnModemDone() {}
void CVtxScreenConnection::OnSerialDone() {}
void CVtxScreenConnection::OnAddressDone() {}
void CVtxScreenConnection::OnSessionListDone() {}
void CVtxScreenConnection::OnPhoneDone() {}
void CVtxScreenConnection::OnProtocolChoice(int32_t /*nChoice*/) {}
void CVtxScreenConnection::OnModemClicked(int32_t /*nValue*/) {}
void CVtxScreenConnection::OnPortChosen(int32_t /*nPort*/) {}
void CVtxScreenConnection::OnBaudChosen(int32_t /*nRate*/) {}
// Maps any protocol to 0, and ProtocolOfKind does the same in reverse, so a round trip loses the
// value: protocol 2 gives kind 0, which gives protocol 0.
int32_t CVtxScreenConnection::ProviderKindOf(int32_t /*nProtocol*/) { return 0; }
int32_t CVtxScreenConnection::ProtocolOfKind(int32_t /*nKind*/) { return 0; }
void CVtxScreenConnection::ApplyStoredSerialSettings() {}
void CVtxScreenConnection::ApplyStoredModem() {}
// Answers 0 and selects no provider.
BOOL CVtxScreenConnection::ChooseProviderOfKind(int32_t /*nKind*/, int32_t /*nProtocol*/) { return 0; }
// Returns a newly built CString by value, so the caller owns it and may change it freely.
CString CVtxScreenConnection::ReadSetting(LPCSTR /*szKey*/) { return CString(); }
// The default is not consulted: a call with nDefault 6 returns 0.
int32_t CVtxScreenConnection::ReadSettingInt(LPCSTR /*szKey*/, int32_t /*nDefault*/) { return 0; }
void CVtxScreenConnection::WriteSetting(LPCSTR /*szKey*/, const CString& /*sValue*/) {}
void CVtxScreenConnection::WriteSettingInt(LPCSTR /*szKey*/, int32_t /*nValue*/) {}
// The 0 is a null pointer here, not an empty string, so test it before treating it as text.
LPCSTR CVtxScreenConnection::SettingKeyOf(int32_t /*nKind*/) { return 0; }
// Neither the panel nor the control is looked up, so ids that do not exist cause no failure.
CString CVtxScreenConnection::GetEntryText(uint32_t /*nPanel*/, uint32_t /*nControl*/, BOOL /*bTrim*/) { return CString(); }
