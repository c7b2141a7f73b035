// The remark table: which talk-table line each of the protagonist and the
// seven companions speaks in a situation.
#include "game/CVtxGame.h"

#include "projectile/ZvGlobals.h"

namespace {

constexpr DWORD kNone = 0xFFFFFFFF;
constexpr int32_t kUnknown = -1;
constexpr int32_t kCharacters = 8;

// The line of each character index within a regular category's block;
// anyone else takes the ninth line where the category has one.
constexpr int32_t kOffsets[kCharacters] = {0, 2, 6, 4, 5, 7, 1, 3};
constexpr int32_t kOtherOffset = 8;

// Regular categories: base of the block, and whether anyone else has a line.
struct RegularCategory {
    int32_t first;
    int32_t last;
    DWORD base;       // of the first category; each next one adds step
    DWORD step;
    bool others;
};

constexpr RegularCategory kRegular[] = {
    {1, 8, 34849, 8, false},   {10, 18, 35621, 8, false}, {19, 20, 35693, 0, false},
    {22, 23, 35709, 9, true},  {25, 26, 36626, 9, true},  {32, 36, 36933, 8, false},
    {37, 38, 36973, 9, true},  {39, 41, 36991, 8, false}, {42, 45, 37015, 9, true},
    {46, 47, 37051, 8, false}, {54, 55, 37079, 8, false},
};

// Categories with their own lines: by character index 0..7, then anyone else.
struct OwnCategory {
    int32_t category;
    DWORD lines[kCharacters + 1];
};

constexpr OwnCategory kOwn[] = {
    {0, {29454, 34843, 34847, 34845, 34846, 34848, 34243, 34844, kNone}},
    {21, {kNone, 35702, 35706, 35704, 35705, 35707, 35701, 35703, 35708}},
    {24, {35727, 35729, 35735, 35732, 35733, 35736, 35728, 35731, 35737}},
    {27, {19265, 36644, kNone, kNone, kNone, kNone, kNone, kNone, 36928}},
    {48, {37067, 37068, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {49, {37069, 37070, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {50, {37071, 37072, kNone, kNone, kNone, kNone, kNone, kNone, 37073}},
    {51, {37074, 37075, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {52, {37076, 37077, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {53, {37078, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {56, {37095, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {57, {37096, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {66, {19306, 68466, kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
};

DWORD LookUp(int32_t category, int32_t index)
{
    const int32_t nColumn = index == kUnknown ? kCharacters : index;
    for (const OwnCategory& own : kOwn)
        if (own.category == category)
            return own.lines[nColumn];
    for (const RegularCategory& regular : kRegular) {
        if (category < regular.first || category > regular.last)
            continue;
        const DWORD nBase = regular.base + regular.step * static_cast<DWORD>(category - regular.first);
        if (index == kUnknown)
            return regular.others ? nBase + kOtherOffset : kNone;
        return nBase + kOffsets[index];
    }
    // 9: regular, but companion 7 has a line of its own.
    if (category == 9)
        return index == 7 ? 35616 : (index == kUnknown ? kNone : 34913 + kOffsets[index]);
    // 28..31: anyone else, the protagonist and companion 1 each step on.
    if (category >= 28 && category <= 31) {
        const DWORD k = static_cast<DWORD>(category - 27);
        switch (index) {
        case kUnknown: return 36928 + k;
        case 0: return 19265 + k;
        case 1: return 36923 + k;
        default: return kNone;
        }
    }
    if (category == 58)
        return 66292;
    if (category >= 59 && category <= 65)
        return 68459 + static_cast<DWORD>(category - 59);
    return kNone;
}

} // namespace

DWORD CVtxGame::GetStrrefByName(CString sScriptName, int32_t nCategory)
{
    if (nCategory < 0 || nCategory > 66)
        return kNone;
    return LookUp(nCategory, GetCompanionIndex(sScriptName));
}
