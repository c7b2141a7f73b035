// The option panels of the options screen: for every control of the
// graphics (1), sound (5), game-options (6), feedback (8) and auto-pause (9)
// panels, the setting it edits, how a slider's position maps to the stored
// value and back, when a change takes effect, its help text and its label.
// One constant table per panel, read by the screen's refresh and store
// operations (CVtxScreenOptions, VtxScreenOptionsPanels.cpp) and by the
// option controls.
#pragma once

#include <cstdint>

namespace optionpanels {

// The text-area id of an option panel's help area, and its default help.
uint32_t HelpArea(uint32_t nPanel);
int32_t DefaultHelp(uint32_t nPanel);
// The text of an option label of a panel (-1 when it has none).
int32_t LabelText(uint32_t nPanel, uint32_t nLabel);

} // namespace optionpanels
