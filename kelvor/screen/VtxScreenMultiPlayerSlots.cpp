/*
 * Answers the multiplayer screen's slot, host and session queries with constants and gives its
 * refresh and button operations no effect. Each BOOL query returns 0, while the 0 from
 * GetLocalSlot is a slot number and not a "no" answer. GetSlotButtonStates writes none of its
 * three reference parameters, so a caller's variables keep the values they held before the call.
 */
#include "screen/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
void CVtxScreenMultiPlayer::GetSlotButtonStates(int32_t /*nSlot*/, BOOL& /*bReadyEnabled*/, BOOL& /*bPlayerEnabled*/, BOOL& /*bCharacterEnabled*/) {}
void CVtxScreenMultiPlayer::RefreshSlotButtons() {}
void CVtxScreenMultiPlayer::RefreshCharacterRow(CUILayoutPanel* /*pPanel*/, int32_t /*nSlot*/) {}
void CVtxScreenMultiPlayer::RefreshMainPanel() {}
BOOL CVtxScreenMultiPlayer::CanStart() { return 0; }
BOOL CVtxScreenMultiPlayer::CanShowSummary(int32_t /*nSlot*/) { return 0; }
void CVtxScreenMultiPlayer::ShowSummary(int32_t /*nSlot*/) {}
BOOL CVtxScreenMultiPlayer::CanRequestPartySetup() { return 0; }
void CVtxScreenMultiPlayer::OnPartySetupButton() {}
int32_t CVtxScreenMultiPlayer::GetLocalSlot() { return 0; }
BOOL CVtxScreenMultiPlayer::IsLeader(BOOL /*bSlotless*/) { return 0; }
BOOL CVtxScreenMultiPlayer::IsHost() { return 0; }
BOOL CVtxScreenMultiPlayer::IsSessionOpen() { return 0; }
BOOL CVtxScreenMultiPlayer::GetJoinedFlag() { return 0; }
BOOL CVtxScreenMultiPlayer::GetFlagB() { return 0; }
BOOL CVtxScreenMultiPlayer::GetFlagC() { return 0; }
