#include "screen/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"

// Stand-in bodies: each is replaced by the screen's own code.
void CVtxScreenMultiPlayer::RefreshSummaryPanel(CUILayoutPanel* /*pPanel*/) {}
void CVtxScreenMultiPlayer::DisplayClassLines(CUIControlTextArea* /*pArea*/, CGameSprite* /*pCreature*/) {}
void CVtxScreenMultiPlayer::DisplayClassLevelLine(CUIControlTextArea* /*pArea*/, CAIObjectType& /*cSelector*/, uint32_t /*nFlags*/, CComputedStats& /*cStats*/, uint8_t /*nFirst*/, uint8_t /*nSecond*/, uint8_t /*nClass*/, uint32_t /*nKitValue*/) {}
