// The game's variables: one record per variable and the table that finds
// them by name.
#pragma once

#include "mfc/Afx.h"
#include "win32/Win32.h"

#include <cstdint>
#include <vector>

// One variable of a variable table: a name of up to 32 characters and its
// integer value (the game's full record comes with the variables subsystem).
class CGameVariable {
public:
    enum { NameLength = 32 };

    CGameVariable();
    // Copies at most 32 characters of the name.
    void SetName(LPCSTR szName);

    char m_name[NameLength + 1];   // NUL-terminated copy
    int32_t m_intValue;
};

// A table of variables by name (names compared exactly, at most 32
// characters). Used by the thread that runs the game state's scripts.
class CVariableHash {
public:
    explicit CVariableHash(int32_t nBuckets = 512);
    ~CVariableHash();
    CVariableHash(const CVariableHash&) = delete;
    CVariableHash& operator=(const CVariableHash&) = delete;

    // Inserts the record or overwrites the one of the same name; 0 when the
    // table is full, else 1.
    BOOL AddVariable(const CGameVariable& cVariable);
    // The record of that name, or null.
    CGameVariable* FindVariable(LPCSTR szName);
    // Empties every entry.
    void Clear();

private:
    std::vector<CGameVariable> m_entries;   // fixed capacity, empty name: free
};
