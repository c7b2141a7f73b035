/*
 * Implements text helpers of the C run time: comparison without regard to case, case conversion in
 * place, number formatting and parsing, path splitting and joining, and bounded printf. The public
 * functions are mostly thin wrappers. Comparisons end in CompareFolded, except the exact _mbscmp,
 * number output goes through NumberToText, and path pieces are cut to their limits by CopyCut. No
 * state is kept between calls, and callers own every buffer.
 */
#include "crt/Crt.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

int FoldLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Returns the difference of the first two folded bytes that differ, so "abc" against "ABD" gives
// 'c' - 'd' = -1. Folding is to lower case, which puts '_' (95) before the letters.
int CompareFolded(const unsigned char* a, const unsigned char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        int ca = FoldLower(a[i]);
        int cb = FoldLower(b[i]);
        // Equal bytes that are 0 mean both strings ended together. Stopping here keeps an
        // unlimited count from reading past the NUL.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

// Comparing as unsigned makes bytes from 0x80 up sort after ASCII, whatever the sign of plain
// char.
const unsigned char* Bytes(const char* s)
{
    return reinterpret_cast<const unsigned char*>(s);
}

// Writes magnitude in radix, after a '-' when negative. buffer must hold the
// longest form: 64 binary digits, a sign and the NUL.
char* NumberToText(uint64_t magnitude, bool negative, char* buffer, int radix)
{
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char digits[65];
    int n = 0;
    // Digits come out lowest first and are reversed below. The test at the end lets 0 still
    // produce "0".
    do {
        int d = static_cast<int>(magnitude % static_cast<unsigned>(radix));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    char* out = buffer;
    if (negative)
        *out++ = '-';
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
    return buffer;
}

// Copies at most max - 1 characters and always adds the NUL, so max must be at least 1. A null out
// skips a piece the caller does not want.
void CopyCut(char* out, const char* begin, const char* end, int max)
{
    if (out == nullptr)
        return;
    size_t n = std::min<size_t>(static_cast<size_t>(end - begin), static_cast<size_t>(max - 1));
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

} // namespace

int _stricmp(const char* a, const char* b)
{
    // The largest size_t serves as no limit; the NUL ends the loop.
    return CompareFolded(Bytes(a), Bytes(b), static_cast<size_t>(-1));
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    return CompareFolded(Bytes(a), Bytes(b), count);
}

int _strcmpi(const char* a, const char* b)
{
    return _stricmp(a, b);
}

// The "C" locale collates as it compares.
int _stricoll(const char* a, const char* b)
{
    return _stricmp(a, b);
}

char* _strupr(char* s)
{
    for (char* p = s; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    return s;
}

char* _strlwr(char* s)
{
    for (char* p = s; *p != '\0'; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

// Compares byte by byte, with no treatment of lead bytes.
int _mbscmp(const unsigned char* a, const unsigned char* b)
{
    for (;; ++a, ++b) {
        if (*a != *b || *a == 0)
            return static_cast<int>(*a) - static_cast<int>(*b);
    }
}

int _mbsicmp(const unsigned char* a, const unsigned char* b)
{
    return CompareFolded(a, b, static_cast<size_t>(-1));
}

int _mbscmp(const char* a, const char* b)
{
    return _mbscmp(Bytes(a), Bytes(b));
}

int _mbsicmp(const char* a, const char* b)
{
    return _mbsicmp(Bytes(a), Bytes(b));
}

char* _itoa(int value, char* buffer, int radix)
{
    // Only radix 10 shows a sign. Widening before negating lets INT_MIN become 2147483648 without
    // overflow.
    if (radix == 10 && value < 0)
        return NumberToText(static_cast<uint64_t>(-static_cast<int64_t>(value)), true, buffer, radix);
    // In other radices a negative value shows its 32-bit pattern: -1 in radix 16 gives "ffffffff".
    return NumberToText(static_cast<uint32_t>(value), false, buffer, radix);
}

char* _ltoa(LONG value, char* buffer, int radix)
{
    return _itoa(value, buffer, radix);
}

char* _ultoa(ULONG value, char* buffer, int radix)
{
    return NumberToText(value, false, buffer, radix);
}

char* _i64toa(int64_t value, char* buffer, int radix)
{
    // Unsigned subtraction yields the magnitude even for the lowest int64_t, which has no positive
    // counterpart.
    if (radix == 10 && value < 0)
        return NumberToText(0u - static_cast<uint64_t>(value), true, buffer, radix);
    return NumberToText(static_cast<uint64_t>(value), false, buffer, radix);
}

int64_t _atoi64(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    // Takes a single sign; "+-5" stops at the second one and gives 0.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    // Wraps at 64 bits instead of overflowing.
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        v = v * 10u + static_cast<uint64_t>(*p - '0');
    return static_cast<int64_t>(negative ? 0u - v : v);
}

// "C:\dir\a.b.txt" splits into "C:", "\dir\", "a.b" and ".txt". Absent pieces come back as empty
// strings.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':') {
        CopyCut(drive, p, p + 2, _MAX_DRIVE);
        p += 2;
    } else {
        CopyCut(drive, p, p, _MAX_DRIVE);
    }
    const char* nameStart = p;
    for (const char* q = p; *q != '\0'; ++q)
        if (*q == '\\' || *q == '/')
            nameStart = q + 1;
    const char* end = nameStart + std::strlen(nameStart);
    const char* dot = end;
    // Starting at the name keeps a dot in a directory from counting. The last dot wins, and
    // without one dot stays at end, leaving ext empty.
    for (const char* q = nameStart; q < end; ++q)
        if (*q == '.')
            dot = q;
    CopyCut(dir, p, nameStart, _MAX_DIR);
    CopyCut(fname, nameStart, dot, _MAX_FNAME);
    CopyCut(ext, dot, end, _MAX_EXT);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    // Joining in a separate string means all inputs are read before path is written, and the
    // length is cut once at the end.
    std::string out;
    if (drive != nullptr && drive[0] != '\0') {
        out += drive[0];
        out += ':';
    }
    if (dir != nullptr && dir[0] != '\0') {
        out += dir;
        if (out.back() != '\\' && out.back() != '/')
            out += '\\';
    }
    if (fname != nullptr)
        out += fname;
    if (ext != nullptr && ext[0] != '\0') {
        if (ext[0] != '.')
            out += '.';
        out += ext;
    }
    CopyCut(path, out.data(), out.data() + out.size(), _MAX_PATH);
}

// With count 5, "hello" fills the buffer without a NUL and returns 5; "hello!" leaves the same
// five characters and returns -1. Only shorter text is terminated.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args)
{
    va_list again;
    // The first formatting pass uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(buffer, count, format, args);
    if (n < 0 || static_cast<size_t>(n) < count) {
        va_end(again);
        return n;
    }
    // vsnprintf put a NUL in the last place; the original puts the text's
    // next character there instead.
    if (count > 0) {
        std::string whole(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(whole.data(), whole.size(), format, again);
        std::memcpy(buffer, whole.data(), count);
    }
    va_end(again);
    return static_cast<size_t>(n) == count ? n : -1;
}

int _snprintf(char* buffer, size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}
