// The screen-wide spell effects: a tint laid over the whole view that fades
// in, holds and fades out again; and the spell visual of one cell animation
// that scripts place at a point or start towards a creature. Runs on the
// game tick.
//
// Only what the cut-scene message and the script actions use is here yet;
// the tint's drawing and timing and the visual's animation come with the
// spell visuals.
#pragma once

#include <cstdint>

#include "projectile/CProjectile.h"
#include "resource/DkDataTypes.h"

class CGameScreenTint {
public:
    // Turns a tint that is fading in or holding into one that fades out.
    // Least body: marks the tint as reversed.
    void Reverse();

    int32_t m_reversed = 0;   // 1 once Reverse ran
    // The release flag: while 0 the tint holds as long as its owner casts;
    // a script cast that has released its spell sets it to 1.
    int32_t keepUntilEnd = 0;
};

// A spell visual playing one cell animation: placed in an area at a point,
// or started as a projectile towards a target, where it plays on the
// target's position. Once placed it belongs to its area and the registry;
// until then to whoever made it. Least form: the cell, the construction
// values and the control values are kept; the drawing comes with the spell
// visuals.
class CSpellVisualCell : public CProjectile {
public:
    static constexpr int CONTROL_COUNT = 3;
    static constexpr int VALUE_COUNT = 5;

    CSpellVisualCell(const CResourceName& cell, int32_t value1, int32_t value2, int32_t value3, int32_t value4,
                     int32_t value5);

    // Registers the visual and adds it to the area at the point, where it
    // starts. False when there is no area or the registry refuses it: the
    // visual then still belongs to the caller.
    BOOL PlaceInArea(CGameArea* area, const POINT& point, int32_t unused1, int32_t unused2,
                     const CResourceName& name);
    // The visual plays on the target's point; the caller gives it up (it is
    // deleted when it cannot be placed).
    void Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y, int32_t height,
              int16_t extra) override;

    CResourceName m_cell;
    int32_t m_values[VALUE_COUNT] = {};      // the construction values
    int32_t m_controls[CONTROL_COUNT] = {};  // the three control values the script actions set
    int32_t m_reversedFlag = 0;              // 1 for a visual built in its negative form
};
