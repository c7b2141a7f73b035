// What the character and container exchanges share about stacks.
#pragma once

#include <cstdint>

class CItem;
class CVtxGame;

// Takes nAmount off the slot's stack onto the empty cursor, as a new item
// of the same name and identified state.
void SplitItemStack(CItem* pSlotItem, CItem*& pCursor, uint16_t nAmount);
// Moves up to nAmount of the cursor's stack onto the slot's stack of the
// same item, as far as the stack has room; an emptied cursor item goes to
// the game's disposable items and the cursor becomes null.
void MergeItemStack(CVtxGame& game, CItem* pSlotItem, CItem*& pCursor, uint16_t nAmount);
