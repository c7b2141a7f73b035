// Resource names. CResourceName is the eight-character name of a resource:
// exactly eight bytes, no terminator, letters a to z stored as A to Z, padded
// with NUL bytes; the empty name is eight NULs. No shared state.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

class CResourceName {
public:
    CResourceName();
    explicit CResourceName(const CString& s);
    // Text of at most eight characters; longer text is an assertion failure.
    explicit CResourceName(LPCSTR sz);

    CResourceName& operator=(const CString& s);
    CResourceName& operator=(LPCSTR sz);
    CResourceName& operator=(const CResourceName& other) = default;
    CResourceName(const CResourceName& other) = default;

    // From an 8-byte field of a file record: the bytes after the first NUL
    // become NUL, the ones before it are upper-cased.
    void SetFromField(const uint8_t* field);
    static CResourceName FromField(const uint8_t* field);

    // The name as text (at most eight characters).
    CString GetString() const;
    const uint8_t* GetData() const { return m_name; }
    // The eight bytes and four NULs (a buffer of at least 12 bytes).
    void CopyTerminated(char* out) const;
    // The eight bytes into an 8-byte field of a file record.
    void CopyTo(uint8_t* field) const;

    BOOL IsValid() const { return m_name[0] != 0; }
    BOOL IsEmpty() const { return m_name[0] == 0; }

    // All eight bytes.
    bool operator==(const CResourceName& other) const;
    bool operator!=(const CResourceName& other) const { return !(*this == other); }
    // Letters without case, up to eight characters or the text's end.
    bool operator==(LPCSTR sz) const;
    bool operator!=(LPCSTR sz) const { return !(*this == sz); }
    // The first min(length + 1, 8) bytes exactly, case included.
    bool operator==(const CString& s) const;
    bool operator!=(const CString& s) const { return !(*this == s); }

private:
    void SetText(const char* text, size_t length);
    uint8_t m_name[8];
};
