// The story checks and the party's talk that the world screen's tick runs:
// the game-over check, the protagonist's death, the alignment drift, the
// area comments, the banter between companions and the queued reactions.
#include "screen/ZvVtxScreenWorld.h"

// Least body: stands in for the game-over check; the game never ends here.
int32_t CZvVtxScreenWorld::CheckGameOver()
{
    return 0;
}

// Least body: stands in for the banter between two companions.
void CZvVtxScreenWorld::UpdateBanter() {}

// Least body: stands in for a companion's comment on the area.
void CZvVtxScreenWorld::MakeAreaComment() {}

// Least body: stands in for the protagonist's alignment drift.
void CZvVtxScreenWorld::UpdateProtagonistAlignment() {}

// Least body: stands in for speaking the queued reactions; the queue keeps
// its records.
void CZvVtxScreenWorld::PlayReactionQueue() {}

// Least body: stands in for the protagonist's death handling after the
// death movie.
void CZvVtxScreenWorld::HandleProtagonistDeath() {}
