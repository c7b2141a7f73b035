#include "screen/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
void CVtxScreenMultiPlayer::OnDone() {}
void CVtxScreenMultiPlayer::RequestPartySetup() {}
BOOL CVtxScreenMultiPlayer::DownloadParty() { return 0; }
