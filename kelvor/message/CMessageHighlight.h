// The highlight countdown of doors, containers and trigger regions travels
// to the other machines; the echo guard keeps a countdown that came from
// another machine from being sent back by the object's own setter.
#pragma once

#include <cstdint>

// Sends a changed countdown of the object to the other machines, unless the
// change came from one.
void SendHighlightChange(int32_t objectId, uint16_t oldTicks, uint16_t newTicks);
// Whether a received countdown is being applied now.
bool IsHighlightEchoGuardUp();
