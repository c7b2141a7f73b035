#include "screen/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
void CVtxScreenMultiPlayer::RefreshPermissionsPanel() {}
void CVtxScreenMultiPlayer::RefreshPermissionsRow(CUILayoutPanel* /*pPanel*/, int32_t /*nPlayerSlot*/) {}
void CVtxScreenMultiPlayer::SetPermissionToggle(CUILayoutPanel* /*pPanel*/, uint32_t /*nControl*/, BOOL /*bEnabled*/, BOOL /*bSelected*/) {}
void CVtxScreenMultiPlayer::RefreshOptionsPanel() {}
void CVtxScreenMultiPlayer::ShowKickConfirmation(int32_t /*nPlayerSlot*/) {}
void CVtxScreenMultiPlayer::KickPlayer(int32_t /*nPlayerSlot*/) {}
void CVtxScreenMultiPlayer::OnPermissionToggle(uint32_t /*nControl*/, BOOL /*bSelected*/) {}
int32_t CVtxScreenMultiPlayer::PermissionOfToggle(uint32_t /*nControl*/, int32_t& /*nPlayerSlot*/) { return 0; }
void CVtxScreenMultiPlayer::OnImportChoice(CUILayoutPanel* /*pPanel*/, uint32_t /*nControl*/) {}
void CVtxScreenMultiPlayer::OnRestrictStores(CUILayoutPanel* /*pPanel*/, uint32_t /*nControl*/) {}
void CVtxScreenMultiPlayer::OnOptionsHelp(CUILayoutPanel* /*pPanel*/, uint32_t /*nControl*/) {}
void CVtxScreenMultiPlayer::RefreshCharacterSlotPanel() {}
void CVtxScreenMultiPlayer::RefreshPlayerChoicePanel() {}
void CVtxScreenMultiPlayer::CreateCharacter() {}
void CVtxScreenMultiPlayer::DeleteCharacter() {}
void CVtxScreenMultiPlayer::ChoosePlayer(int32_t /*nPlayerSlot*/) {}
void CVtxScreenMultiPlayer::WaitForSlotStatusChange(int32_t /*nSlot*/, uint8_t /*nStatus*/) {}
