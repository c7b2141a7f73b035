// A door in an area: open or closed, with its lock and trap state in a flag
// word (bit 0 open). Runs on the game-tick thread.
//
// Only what the messages use is here yet; the rest of the door (its search
// map cells, sounds, keys and triggers) comes with the area objects.
#pragma once

#include <cstdint>

#include "object/CGameAIBase.h"

class CGameDoor : public CGameAIBase {
public:
    static constexpr uint32_t FLAG_OPEN = 0x1;

    CGameDoor() { m_objectType = TYPE_DOOR; }

    // The whole state at once, as another machine has it.
    void SetDoorState(uint8_t open, uint32_t flags, uint16_t trapped, uint16_t trapDetected);
    // Opens a closed door or closes an open one on behalf of the actor the
    // selector names. Least body: only the open bit changes; keys, locks,
    // traps, search-map cells, sounds and triggers come with the doors.
    void ToggleOpen(const CAIObjectType& actor);

    // The countdown of the highlight after a trap was found; a change is
    // sent to the other machines unless it came from one.
    void SetHighlightTimer(uint16_t ticks);

    uint32_t m_flags = 0;
    uint16_t m_trapped = 0;
    uint16_t m_trapDetected = 0;
    uint16_t m_highlightTicks = 0;
};
