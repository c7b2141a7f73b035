// The variable database "var.var": 44-byte records (8-byte scope, 32-byte
// name, 32-bit value) that declare the game's and every area's script
// variables with their starting values. A reader takes the records of one
// scope; its users copy them into a variable table and throw it away.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

// One record in memory: scope and name without trailing blanks, upper case.
class CVariableDatabaseRecord {
public:
    static constexpr uint32_t kSize = 44;

    // Reads the next 44 bytes; false (the record unchanged) when fewer arrive.
    BOOL Read(CFile& cFile);
    const CString& GetName() const { return name; }

    int32_t value = 0;
    CString scope;
    CString name;
    int32_t useCount = 0;
};

// The records of one scope ("ALL": every record), in file order; owned.
class CVariableDatabase : public CPtrArray {
public:
    CVariableDatabase(const CString& sFileName, const CString& sScope, BOOL bLoadNow);
    ~CVariableDatabase();
    CVariableDatabase(const CVariableDatabase&) = delete;
    CVariableDatabase& operator=(const CVariableDatabase&) = delete;

    // Replaces the contents by the first unbroken run of records of the
    // scope (the new one when given and not empty).
    void Load(const CString& sNewScope = CString());
    void Clear();
    CVariableDatabaseRecord* GetRecord(INT_PTR nIndex) const
    {
        return static_cast<CVariableDatabaseRecord*>(GetAt(nIndex));
    }

    CString fileName;
    CString scope;
};
