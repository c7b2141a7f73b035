// A debug tool of the world screen: builds a visual effect on a creature from
// a section of the private-profile file ".\test.txt", so that a cell
// animation can be tried with every render, loop and attachment setting
// without a spell. Nothing in the game calls it.
#pragma once

#include <cstdint>

#include "resource/DkDataTypes.h"

namespace worldeffecttest {

// The file the sections are read from (the current folder).
constexpr const char* kFileName = ".\\test.txt";
// The "Attachment" values: carried by the creature, or placed in its area.
enum : int32_t { ATTACH_CREATURE = 0, ATTACH_AREA = 1 };

// What one section describes, already checked: a section that passes the
// reader names a render code of the table and a placement it knows.
struct Settings {
    CResourceName cell;                // the section's own name
    int32_t renderCode = 0;            // the draw flags of the visuals
    int32_t visualCount = 1;           // 2 for "M" (in front and behind), else 1
    int32_t behind = 0;                // one visual: "B" puts it behind the creature
    int32_t endMode = 3;               // 1 once, 2 repeated, 3 start, loop and end
    int32_t loopCount = 0;             // the loop plays of end mode 3
    int32_t attachment = 1;            // "A" 0: carried by the creature; "U" 1: placed in the area
    int32_t translucency = 0;
    int32_t clip = 0;
    int32_t sequence = 0;              // the "Sequence" key; the first sequence is this times visualCount
};

// Reads section "TEST<digit>" of the file. False (and nothing to build) for a
// test number that is not one digit, a render type without a render code, or
// an attachment that is neither "A" nor "U".
bool ReadSettings(const char* fileName, int32_t testNumber, Settings& out);

} // namespace worldeffecttest

// Builds the visual(s) of test section testNumber on the creature; answers
// how many visuals it made (0 when the section, its cell animation, its
// sequences or the creature are not there).
int32_t RunVisualEffectTest(int32_t creatureId, int32_t testNumber);
// The fixed calls: section 1 on the first party member; section 2 on it,
// which is also given script action 113 (a spell at an object).
int32_t RunVisualEffectTestOne();
int32_t RunVisualEffectTestTwo();
