// Resource names of the spell visual sequences that no cell or sound table
// gives: the rune's sound stem, the companion burst's sound and cell, and
// the rule that names a companion's taunt list. Kept in one table so that
// the data and the code that reads it change together.
#pragma once

#include <cstdint>

#include "resource/DkDataTypes.h"

namespace sequencedata {

struct DataNames {
    // The rune's four sounds are this stem followed by "03" to "06".
    const char* runeSoundStem;
    // A companion's burst: its cell and its sound are the first letters of
    // the companion's script name followed by these endings.
    int32_t burstNameLetters;
    const char* burstCellEnding;
    const char* burstSoundEnding;
    // A companion's taunt list (a weighted string list) is the first letters
    // of its script name followed by this ending.
    int32_t tauntNameLetters;
    const char* tauntListEnding;
};

const DataNames& Names();

// The rune's sound n (1 to 4): the stem followed by "03" to "06".
CResourceName RuneSound(int32_t n);
// The burst cell and sound of the companion of the script name.
CResourceName CompanionBurstCell(const char* scriptName);
CResourceName CompanionBurstSound(const char* scriptName);
// The taunt list of the companion of the script name.
CResourceName TauntListName(const char* scriptName);

} // namespace sequencedata
