#include "screen/VtxScreenOptionsPanels.h"

#include "screen/VtxScreenOptions.h"

// Stand-ins until the option panels' tables are built.
namespace optionpanels {
uint32_t HelpArea(uint32_t nPanel) { return nPanel == 6 ? 12 : nPanel == 9 ? 1 : 9; }
int32_t DefaultHelp(uint32_t /*nPanel*/) { return -1; }
int32_t LabelText(uint32_t /*nPanel*/, uint32_t /*nLabel*/) { return -1; }
} // namespace optionpanels

void CVtxScreenOptions::UpdatePopup(uint32_t /*nPanel*/, BOOL /*bFirstTime*/) {}
void CVtxScreenOptions::UpdateGraphicsPanel(BOOL /*bFirstTime*/) {}
void CVtxScreenOptions::UpdateSoundPanel() {}
void CVtxScreenOptions::UpdateGamePanel() {}
void CVtxScreenOptions::UpdateFeedbackPanel() {}
void CVtxScreenOptions::UpdateAutoPausePanel() {}
void CVtxScreenOptions::OnToggleChanged(uint32_t /*nPanel*/, uint32_t /*nControl*/, BOOL /*bSelected*/) {}
void CVtxScreenOptions::OnSliderChanged(uint32_t /*nPanel*/, uint32_t /*nControl*/, int32_t /*nPosition*/) {}
void CVtxScreenOptions::ShowControlHelp(uint32_t /*nPanel*/, uint32_t /*nControl*/) {}
void CVtxScreenOptions::ShowLabelHelp(uint32_t /*nPanel*/, uint32_t /*nLabel*/) {}
void CVtxScreenOptions::SaveBlitSettings() {}
void CVtxScreenOptions::ApplyBlitSettings() {}
void CVtxScreenOptions::ApplyRestoredSound(const CGameOptions& /*cCancelled*/) {}
