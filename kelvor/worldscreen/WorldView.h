// Small helpers the world screen's topic files share; defined beside the
// screen's class operations.
#pragma once

#include <cstdint>

class CGameArea;
class CVtxGame;

namespace worldview {

// A fading or black area takes no input.
bool AreaRefusesInput(CGameArea* pArea);

// Stopping play: the clock's stop step and the screen's paused byte.
void StopPlay(uint8_t& bPaused);

// Resuming play: the clock runs and the game's paused flag is cleared.
void ResumePlay(uint8_t& bPaused);

} // namespace worldview
