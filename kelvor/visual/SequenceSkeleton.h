// The steps the spell visual sequences share beyond the start and abort
// tests (visual/ScreenSequence.h) and the game look-ups
// (visual/SequenceSupport.h): the standard fizzle, damage through an instant
// delivery projectile, borrowing the view, hiding the interface, keeping the
// display corrections, placing a child cell with the usual values, the
// wait for the mode's tint, taking creatures out of the picture and cutting
// the sight range. Each sequence calls them in its own order.
// Game-tick thread (registry thread 0).
#pragma once

#include <cstdint>
#include <vector>

#include "win32/Win32.h"

class CGameArea;
class CGameSprite;
class CProjectile;
class CResourceName;
class CSpellVisualCell;
class CVisibility;

namespace sequenceskeleton {

// The view's scroll speed unless a sequence says otherwise.
constexpr int32_t DEFAULT_SCROLL_SPEED = 1024;

// The standard fizzle: "SE10FIZZ" (luminance, played once and removed) in the
// front list at the point and height, with "MAGIC01" on channel 3, not
// looping. Answers the placed cell, or null when there was nothing to place
// it in (it has deleted itself then).
CSpellVisualCell* Fizzle(CGameArea* area, const POINT& point, int32_t height);
// The same at the object's position and height; null, and nothing shown,
// when the id names nothing now.
CSpellVisualCell* Fizzle(CGameArea* area, int32_t casterId);

// Damages the creature: an instant delivery projectile carrying copies of the
// sequence's effects, its hostile-notification flag and its source, fired at
// the creature's point. With skipDead a creature whose derived state says it
// is dead gets nothing; an id that names nothing is skipped either way.
// Answers whether a delivery was made.
bool DeliverDamage(CProjectile& sequence, CGameArea* area, int32_t creatureId, int32_t x, int32_t y,
                   bool skipDead = false);

// Stops the view following its creature and scrolls the view's top-left
// corner to the point less the offset at the speed (0 jumps).
void BorrowView(const POINT& point, const POINT& offset, int32_t speed = DEFAULT_SCROLL_SPEED);
// The view follows its creature again.
void ReturnView();

// The view follows again when the sequence had taken it, and the interface
// shows when the sequence had hidden it; both marks are cleared.
void GiveBackViewAndInterface(CGameArea* area, int32_t& viewTaken, int32_t& interfaceHidden);

// Sets the area's sequence flag and hides the pointer; ShowInterface clears
// the flag and shows the pointer. A null area leaves the flag alone.
void HideInterface(CGameArea* area);
void ShowInterface(CGameArea* area);
// Whether the pointer shows (it is hidden while a movie plays).
bool PointerShown();

// The current display mode's gamma and brightness corrections, read into
// the sequence's saved bytes and written back from them. Without a display
// mode nothing is read or written.
void SaveCorrections(uint8_t& savedGamma, uint8_t& savedBrightness);
void RestoreCorrections(uint8_t savedGamma, uint8_t savedBrightness);
// Whether the display's corrections equal the saved ones (true without a
// display mode).
bool CorrectionsRestored(uint8_t savedGamma, uint8_t savedBrightness);

// A child cell with the usual values (luminance draw, no occlusion, no blend)
// and the end mode, placed at the point, height 0, front list, no sound,
// channel 3, not looping. Answers the cell, or null once it has deleted
// itself.
CSpellVisualCell* PlaceChild(const CResourceName& cell, int32_t endMode, CGameArea* area, const POINT& point);

// The wait for the tint the spell-visual mode holds: while one is held and
// no cut scene runs it is faded back and the answer is true (wait another
// update); false once the sequence may go on.
bool TintWait();

// A creature out of the picture for a scene while its render flag is clear;
// a party member (the id is the creature's) first stops walking and leaves
// the front list. ShowCreature undoes it, a party member back to the front
// list.
void HideCreature(CGameSprite& creature, int32_t id);
void ShowCreature(CGameSprite& creature, int32_t id);
// Hides every creature within the range of the point, the excepted one
// apart, that is drawn and present, and notes its id.
void HideCreaturesAround(CGameArea& area, const POINT& point, int16_t range, const uint8_t* terrainTable,
                         int32_t exceptId, std::vector<int32_t>& hidden);
// Shows again each noted creature that still exists; the notes are emptied.
void ShowHidden(std::vector<int32_t>& hidden);

// The sight range, three quarters of it vertically, with the tables rebuilt.
void SetSightRange(CVisibility& sight, int16_t range);

} // namespace sequenceskeleton
