// The game's variables: one 84-byte record per variable and the fixed-size
// open-addressing table that finds them by name. The game state holds three
// tables (global variables, the object-name table, the special variables);
// every area holds one of its own. Used on the game thread only.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>

// One variable: its name, type words, value and companion fields. Also the
// record of the saved game and of the area file; it is read and written there
// field by field. A new record has an empty name, zero fields and an empty
// script name; an empty name marks a free slot of a table.
class CGameVariable {
public:
    static constexpr int NameLength = 32;
    static constexpr int RecordSize = 84;   // bytes in a file or saved game

    CGameVariable();
    // Copies at most 32 characters of the name (NUL-padded).
    void SetName(LPCSTR szName);
    // The 84-byte stored record, field by field, little-endian: name (32),
    // type, second type word (16 bits each), first extra value, value,
    // second and third extra values (32 bits each), script name (32).
    void WriteRecord(uint8_t* pRecord) const;
    void ReadRecord(const uint8_t* pRecord);

    char m_name[NameLength];          // upper case, NUL-padded, not terminated when 32 long
    int16_t m_type;                   // 0 for plain integer variables
    int16_t m_secondTypeWord;
    int32_t m_firstExtraValue;
    int32_t m_intValue;               // the variable's value
    int32_t m_secondExtraValue;
    int32_t m_thirdExtraValue;
    char m_scriptName[NameLength];    // NUL-padded text
};

// A table of variable records stored by value in slots; a name hashes to a
// start slot and is probed linearly. There is no removal of single variables.
class CVariableHash {
public:
    explicit CVariableHash(int32_t nSlotCount);
    ~CVariableHash();
    CVariableHash(const CVariableHash&) = delete;
    CVariableHash& operator=(const CVariableHash&) = delete;

    // The start slot 0..count - 1 of a name.
    int32_t Hash(LPCSTR szName);
    // Stores the record as a new variable or over the one of the same name;
    // 1 when stored, 0 when refused (empty name, table full).
    BOOL AddVariable(CGameVariable& cVariable);
    // The stored record of that name, or null.
    CGameVariable* FindVariable(LPCSTR szName);
    // Empties every slot.
    void Clear();
    // Copies the used records, in slot order, into a new array that the caller
    // frees; the count as an unsigned 16-bit number. No array when 0.
    void Marshal(CGameVariable*& pRecords, uint16_t& nCount);

    // Hash multipliers, one per character position 0..31.
    static constexpr uint32_t kMultipliers[CGameVariable::NameLength] = {
        2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,  41,  43,  47,  53,
        59, 61, 67, 71, 73, 79, 83, 89, 91, 93, 97, 101, 103, 107, 113, 127};

    CGameVariable* m_slots;   // the slot array, m_slotCount records
    int32_t m_slotCount;

private:
    // The start slot of a name already in its stored form (upper case,
    // 32 bytes, zero-padded).
    int32_t HashStored(const char* aName) const;
};
