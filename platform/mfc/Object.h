// The root of the class library: CObject, its run-time class record, and the
// controlled stop that the collections use when the caller breaks a contract.
#pragma once

#include "win32/WinTypes.h"

class CArchive; // serialisation is never used; the slot keeps its empty default

// What GetRuntimeClass answers. The library has no dynamic-creation or
// serialisation machinery; the record only names the class and its base.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    const CRuntimeClass* m_pBaseClass;

    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

// The base of the library's classes and of many of the program's. Its three
// virtual operations come first in every derived class's table: the run-time
// class query, the destructor and serialisation (an empty default).
// Like the original, a CObject cannot be copied unless the derived class
// says how.
class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;

public:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

namespace platform {

// A fault of the caller (an index out of range, the head of an empty list, a
// null POSITION): prints what happened to standard error and aborts, rather
// than touching memory that is not there.
[[noreturn]] void MfcFault(const char* what);

} // namespace platform
