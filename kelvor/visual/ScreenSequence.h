// The start and end that the screen-taking spell visual sequences share:
// they ask for the global spell-visual mode and wait for it (update mask
// 90), run with update mask 2 once they hold it (or a cut scene runs, or the
// game mode word is the cut-scene word), and end at once on the
// protagonist's death countdown or a change of the cut-scene flag. Each
// sequence calls these in its own order of steps. Game-tick thread.
#pragma once

#include <cstdint>

class CProjectile;

namespace screensequence {

constexpr uint8_t WAIT_MASK = 90;
constexpr uint8_t RUN_MASK = 2;

// The game's cut-scene flag now; a sequence keeps it at construction.
int32_t CutSceneFlag();
// Whether the sequence holds the spell-visual mode.
bool HoldsMode(const CProjectile& sequence);
// Whether the sequence may go on this update: it holds the mode, or a cut
// scene runs, or the game mode word is the cut-scene word; it then runs
// with update mask 2. Otherwise it asks for the mode (value 1, music kept
// playing, its own id), waits with update mask 90 and answers false.
bool MayRun(CProjectile& sequence);
// Whether the sequence must end now: the protagonist's death countdown is
// above 0, or the cut-scene flag differs from the one kept at construction.
bool MustAbort(int32_t cutSceneAtStart);
// Leaves the spell-visual mode on the sequence's behalf when it holds it.
void LeaveModeIfHeld(CProjectile& sequence);

} // namespace screensequence
