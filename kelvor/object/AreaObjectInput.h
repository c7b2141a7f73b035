// What the mouse handling of the game objects shares: the pointer, the
// game's click record and interaction mode, and the story counters clicks
// raise.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

class CVtxGame;

namespace areaobject {

// Shows the pointer of that number (nothing without a cursor).
void SetPointer(int32_t pointer);
// Object clicks forget the last ground click.
void ClearClickRecord(CVtxGame& game);
// Back to interaction mode 0 with no highlighted action button.
void ResetInteractionMode(CVtxGame& game);
// Adds 1 to a "GLOBAL" variable when it exists.
void AddToGlobal(LPCSTR szName);

} // namespace areaobject
