// CString: the class library's counted string of chars, a value type.
//
// Layout: the only data member is m_pchData, which points at the text. The
// length and capacity sit in a small header just before the text, so a
// CString has the size of a char pointer and (LPCSTR)s is m_pchData. The text
// is always NUL-terminated; it may hold NUL bytes inside it only when built
// with an explicit length or through GetBufferSetLength/ReleaseBuffer(n), as
// in the original, and the C-string operations (comparisons, Find) stop at
// the first one.
//
// Through a C variadic function ("...") a CString cannot travel as its text on
// this ABI: a class with a destructor is passed as a pointer to a temporary
// copy. Format is therefore a template that hands every CString argument over
// as its text before the arguments reach the printf engine, so
// s.Format("%s", other) works as the code expects. Other variadic functions
// must be given (LPCSTR)s.
//
// No copy-on-write: each CString owns its own buffer. The empty string shares
// one static, never written, buffer.
#pragma once

#include "win32/WinTypes.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class CString {
public:
    CString();
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString(LPCSTR text); // nullptr gives the empty string
    CString(std::nullptr_t) : CString() {}
    CString(const unsigned char* text);
    CString(LPCSTR text, int length); // exactly length chars, NULs included
    CString(char ch, int repeat = 1);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(LPCSTR text);
    CString& operator=(const unsigned char* text);
    CString& operator=(char ch);

    CString& operator+=(const CString& other);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);

    operator LPCSTR() const { return m_pchData; }

    int GetLength() const;
    BOOL IsEmpty() const { return GetLength() == 0; }
    void Empty();

    // Index faults (outside 0..length-1) stop the program.
    char GetAt(int index) const;
    // A template, so that an index of any integer type is an exact match and
    // never competes with the built-in subscript of operator LPCSTR.
    template <class Index>
        requires std::is_integral_v<Index>
    char operator[](Index index) const
    {
        bool inside = static_cast<uint64_t>(index) < static_cast<uint64_t>(GetLength());
        if constexpr (std::is_signed_v<Index>)
            inside = inside && index >= 0;
        if (!inside)
            GetAt(-1); // the fault of an index out of range
        return m_pchData[index];
    }
    void SetAt(int index, char ch);

    // strcmp / _stricmp (folding to lower case) / strcoll orders: <0, 0, >0.
    int Compare(LPCSTR text) const;
    int CompareNoCase(LPCSTR text) const;
    int Collate(LPCSTR text) const;
    int CollateNoCase(LPCSTR text) const;

    // Substrings, clamped: a negative count gives nothing, a count past the
    // end gives the rest, a start past the end gives the empty string.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCSTR charSet) const;
    CString SpanExcluding(LPCSTR charSet) const;

    // Searches answer the zero-based index, or -1.
    int Find(char ch) const;
    int Find(char ch, int start) const;
    int Find(LPCSTR sub) const;
    int Find(LPCSTR sub, int start) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR charSet) const;

    // ASCII only.
    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    // Without an argument: white space (space, tab, CR, LF, VT, FF).
    void TrimLeft();
    void TrimLeft(char target);
    void TrimLeft(LPCSTR targets);
    void TrimRight();
    void TrimRight(char target);
    void TrimRight(LPCSTR targets);

    // Answer the number of replacements / removals.
    int Replace(char oldCh, char newCh);
    int Replace(LPCSTR oldText, LPCSTR newText);
    int Remove(char ch);
    // Answer the new length. The index is clamped into the string.
    int Insert(int index, char ch);
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);

    // printf formats. CString arguments are passed as their text.
    template <class... Args>
    void Format(LPCSTR format, const Args&... args)
    {
        FormatArgs(format, FormatArg(args)...);
    }
    void FormatV(LPCSTR format, va_list args);

    // A writable buffer of at least minLength chars plus the NUL, holding the
    // current text. ReleaseBuffer(-1) takes the length from the NUL;
    // ReleaseBuffer(n) makes it n.
    LPSTR GetBuffer(int minLength);
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void FreeExtra();
    LPSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}

private:
    struct Header {
        int32_t length;
        int32_t capacity;
    };
    Header* GetHeader() const { return reinterpret_cast<Header*>(m_pchData) - 1; }
    bool IsShared() const;
    // Makes room for capacity chars (plus NUL), keeping the first keep chars.
    void Reserve(int capacity, int keep);
    void Assign(const char* text, int length);
    void Append(const char* text, int length);
    void SetLength(int length);

    static LPCSTR FormatArg(const CString& s) { return s.m_pchData; }
    template <class T>
    static const T& FormatArg(const T& value) { return value; }
    void FormatArgs(LPCSTR format, ...);

    char* m_pchData;
};

// The layout promise: a CString is exactly its text pointer.
static_assert(sizeof(CString) == sizeof(char*), "CString must be only its text pointer");

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

// Comparisons as strcmp.
inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }
