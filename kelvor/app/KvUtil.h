// Small utilities the game shares: the random number all game randomness goes
// through, the packed dice roll, two text splitters, two byte-wise readers
// over framework files, the Chebyshev distance, and two records.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

// GetRandomInRange, the random number all game randomness goes through, is
// the frame's (Dravek.h).
#include "frame/Dravek.h"

// A packed roll: bits 12-15 the number of dice, bits 4-11 their sides, bits
// 0-3 a bonus added once. A die with no sides counts 1.
int32_t RollDice(int32_t nDice);

// The text before the first ch (all of it when ch does not occur).
CString GetTextBefore(const CString& sText, char ch);
// The text after the first ch (empty when ch does not occur).
CString GetTextAfter(const CString& sText, char ch);

// Reads one line into sLine, without its line feed (carriage returns stay):
// 1 after a line feed, 0 at the end of the file (sLine then holds what there
// was of an unfinished last line).
BOOL ReadLine(CFile& file, CString& sLine);

// Reads past the first occurrence of sDelimiter and answers what follows it
// up to and including the next occurrence; empty at the end of the file.
CString ReadDelimited(CFile& file, const CString& sDelimiter);

// max(|a.x - b.x|, |a.y - b.y|).
int32_t GetChebyshevDistance(const POINT& a, const POINT& b);

// The colour set-up handed to the animation factory.
class CColorSetup {
public:
    CColorSetup() { Init(nullptr); }

    // Copies pOther, or clears every field when it is null.
    void Init(const CColorSetup* pOther);
    void Copy(const CColorSetup& other);

    bool operator==(const CColorSetup& other) const;
    bool operator!=(const CColorSetup& other) const { return !(*this == other); }

    int32_t m_levelA;
    int32_t m_levelB;
    int32_t m_levelC;
    uint8_t m_rangeFlags[7];
    uint16_t m_rangeColors[7];
};

// Seven optional arrays of 32-bit values sharing one length, and two rows of
// seven values. The record owns its arrays.
class CSevenSlotArrays {
public:
    static constexpr int SLOTS = 7;

    CSevenSlotArrays();
    CSevenSlotArrays(const CSevenSlotArrays& other);
    ~CSevenSlotArrays();

    // Frees the own arrays and copies the other's (a slot stays empty when the
    // other has none there or the length is not positive). Assigning a record
    // to itself changes nothing.
    CSevenSlotArrays& operator=(const CSevenSlotArrays& other);

    // Equal when the lengths, both rows and every array's contents agree.
    bool operator==(const CSevenSlotArrays& other) const;
    bool operator!=(const CSevenSlotArrays& other) const { return !(*this == other); }

    // Frees every array and sets the shared length; AllocateSlot then gives
    // a slot its array.
    void Reset(int32_t nLength);
    // Gives the slot a zeroed array of the current length (none when the
    // length is not positive); answers it.
    int32_t* AllocateSlot(int nSlot);

    int32_t* m_arrays[SLOTS];
    int32_t m_values[SLOTS];
    int32_t m_moreValues[SLOTS];
    int32_t m_length;
};
