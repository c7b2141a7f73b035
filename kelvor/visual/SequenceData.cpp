// The sequences' own resource names.
#include "visual/SequenceData.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace sequencedatanames {

const sequencedata::DataNames kNames = {
    "RUNES",        // rune sounds RUNES03 .. RUNES06
    4, "BRST", "BST",
    5, "TNT",
};

// The first letters of the script name (fewer when it is shorter) followed
// by the ending; resource names hold eight letters, so the ending is kept
// whole and the letters give way.
CResourceName Joined(const char* scriptName, int32_t letters, const char* ending)
{
    const std::string name = scriptName != nullptr ? scriptName : "";
    const std::string tail = ending;
    const size_t room = tail.size() < 8 ? 8 - tail.size() : 0;
    const size_t take = std::min<size_t>({name.size(), static_cast<size_t>(letters < 0 ? 0 : letters), room});
    return CResourceName((name.substr(0, take) + tail).c_str());
}

} // namespace sequencedatanames

namespace sequencedata {

const DataNames& Names()
{
    return sequencedatanames::kNames;
}

CResourceName RuneSound(int32_t n)
{
    char suffix[8];
    std::snprintf(suffix, sizeof(suffix), "%02d", static_cast<int>(n + 2));
    return CResourceName((std::string(Names().runeSoundStem) + suffix).c_str());
}

CResourceName CompanionBurstCell(const char* scriptName)
{
    return sequencedatanames::Joined(scriptName, Names().burstNameLetters, Names().burstCellEnding);
}

CResourceName CompanionBurstSound(const char* scriptName)
{
    return sequencedatanames::Joined(scriptName, Names().burstNameLetters, Names().burstSoundEnding);
}

CResourceName TauntListName(const char* scriptName)
{
    return sequencedatanames::Joined(scriptName, Names().tauntNameLetters, Names().tauntListEnding);
}

} // namespace sequencedata
