/*
 * Keeps text in a heap block whose header, just before the characters, records length and
 * capacity; a string without a block points at g_empty. Reserve, SetLength, Assign and Append do
 * the buffer work, and the other operations clamp or check their arguments and build on them. Text
 * that outgrows its block is mostly assembled in a temporary CString whose pointer is then swapped
 * in, so the source stays readable during the copy and the temporary's destructor frees the old
 * block. A buffer must be reserved before a non-zero length is set.
 */
#include "mfc/String.h"
#include "mfc/Object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The empty string: a header with length and capacity 0 and the NUL. Never
// written: every writer first reserves a buffer of its own.
struct EmptyBlock {
    int32_t length;
    int32_t capacity;
    char text[8];
};
// Laid out like a heap block, so GetHeader works on an empty string too. It is initialised at
// compile time, so global CStrings can point here before main runs.
alignas(8) EmptyBlock g_empty = {0, 0, {0}};

char FoldLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char FoldUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Folds only A to Z. Bytes compare as unsigned, so those above 127 sort after the ASCII ones, as
// in strcmp.
int CompareFolded(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = static_cast<unsigned char>(FoldLower(*a));
        const int cb = static_cast<unsigned char>(FoldLower(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

int SafeLength(const char* text)
{
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

} // namespace

CString::CString() : m_pchData(g_empty.text) {}

CString::CString(const CString& other) : m_pchData(g_empty.text)
{
    Assign(other.m_pchData, other.GetLength());
}

// Takes over the block and leaves other on g_empty, so that its destructor frees nothing.
CString::CString(CString&& other) noexcept : m_pchData(other.m_pchData)
{
    other.m_pchData = g_empty.text;
}

CString::CString(LPCSTR text) : m_pchData(g_empty.text)
{
    Assign(text, SafeLength(text));
}

CString::CString(const unsigned char* text) : CString(reinterpret_cast<const char*>(text)) {}

// Copies exactly length chars, embedded NULs included, so that many must be readable at text. A
// null text or a negative length gives an empty string.
CString::CString(LPCSTR text, int length) : m_pchData(g_empty.text)
{
    if (text == nullptr || length < 0)
        length = 0;
    Assign(text, length);
}

CString::CString(char ch, int repeat) : m_pchData(g_empty.text)
{
    if (repeat > 0) {
        // The buffer comes first: g_empty must not be written, and SetLength faults on a non-zero
        // length without a block.
        Reserve(repeat, 0);
        std::memset(m_pchData, ch, static_cast<size_t>(repeat));
        SetLength(repeat);
    }
}

CString::~CString()
{
    if (!IsShared())
        ::operator delete(GetHeader());
}

// Tells by address whether this string has no block of its own. Blocks are never shared between
// strings; only g_empty is.
bool CString::IsShared() const
{
    return m_pchData == g_empty.text;
}

// Ensures an owned block with room for capacity chars plus the NUL, carrying over the first keep
// chars when it has to allocate. A block that is already large enough stays untouched, length
// included, and keep is then ignored. The caller ensures that keep exceeds neither the current
// length nor capacity.
void CString::Reserve(int capacity, int keep)
{
    if (capacity < 0)
        platform::MfcFault("CString: negative buffer size");
    if (!IsShared() && GetHeader()->capacity >= capacity)
        return;
    const size_t bytes = sizeof(Header) + static_cast<size_t>(capacity) + 1;
    Header* h = static_cast<Header*>(::operator new(bytes));
    h->length = 0;
    h->capacity = capacity;
    char* text = reinterpret_cast<char*>(h + 1);
    if (keep > 0)
        std::memcpy(text, m_pchData, static_cast<size_t>(keep));
    text[keep] = '\0';
    h->length = keep;
    // Freed only after the memcpy above, which reads from the old block.
    if (!IsShared())
        ::operator delete(GetHeader());
    m_pchData = text;
}

// Records the length and writes the NUL behind it. The caller must have reserved at least length
// chars; that is not checked here.
void CString::SetLength(int length)
{
    if (IsShared()) {
        if (length != 0)
            platform::MfcFault("CString: length without a buffer");
        // Length 0 is already true of g_empty, and returning here keeps it unwritten.
        return;
    }
    GetHeader()->length = length;
    m_pchData[length] = '\0';
}

void CString::Assign(const char* text, int length)
{
    // Keeps the block for reuse, unlike Empty, which frees it. A null text arrives here with
    // length 0 and is never read.
    if (length == 0) {
        SetLength(0);
        return;
    }
    // text may point into our own buffer (s = s.Mid(...) goes through a
    // temporary, but s = (LPCSTR)s + 2 does not): copy before freeing.
    if (!IsShared() && GetHeader()->capacity >= length) {
        std::memmove(m_pchData, text, static_cast<size_t>(length));
        SetLength(length);
        return;
    }
    CString fresh;
    fresh.Reserve(length, 0);
    std::memcpy(fresh.m_pchData, text, static_cast<size_t>(length));
    fresh.SetLength(length);
    std::swap(m_pchData, fresh.m_pchData);
}

// Adds length chars of text, which may lie inside this string: s += s works both in place and
// through a new block.
void CString::Append(const char* text, int length)
{
    if (length <= 0)
        return;
    const int old = GetLength();
    if (!IsShared() && GetHeader()->capacity >= old + length) {
        std::memmove(m_pchData + old, text, static_cast<size_t>(length));
        SetLength(old + length);
        return;
    }
    // Grow geometrically so that repeated += stays linear.
    int capacity = old + length;
    // Takes the larger of the exact need and double the old length: 10 chars plus 3 reserve 20,
    // while 10 plus 15 reserve 25.
    if (capacity < old * 2)
        capacity = old * 2;
    CString fresh;
    fresh.Reserve(capacity, 0);
    std::memcpy(fresh.m_pchData, m_pchData, static_cast<size_t>(old));
    std::memcpy(fresh.m_pchData + old, text, static_cast<size_t>(length));
    fresh.SetLength(old + length);
    std::swap(m_pchData, fresh.m_pchData);
}

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        Assign(other.m_pchData, other.GetLength());
    return *this;
}

// Swaps blocks instead of freeing: other carries the old text away and releases it when it is
// destroyed. Moving a string onto itself changes nothing.
CString& CString::operator=(CString&& other) noexcept
{
    std::swap(m_pchData, other.m_pchData);
    return *this;
}

CString& CString::operator=(LPCSTR text)
{
    Assign(text, SafeLength(text));
    return *this;
}

CString& CString::operator=(const unsigned char* text)
{
    return *this = reinterpret_cast<const char*>(text);
}

CString& CString::operator=(char ch)
{
    Assign(&ch, 1);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    Append(other.m_pchData, other.GetLength());
    return *this;
}

CString& CString::operator+=(LPCSTR text)
{
    Append(text, SafeLength(text));
    return *this;
}

CString& CString::operator+=(char ch)
{
    Append(&ch, 1);
    return *this;
}

int CString::GetLength() const
{
    return GetHeader()->length;
}

// Gives the block back, so pointers obtained earlier from GetBuffer are dead afterwards.
void CString::Empty()
{
    if (!IsShared()) {
        ::operator delete(GetHeader());
        m_pchData = g_empty.text;
    }
}

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        platform::MfcFault("CString::GetAt: index out of range");
    return m_pchData[index];
}

void CString::SetAt(int index, char ch)
{
    if (index < 0 || index >= GetLength())
        platform::MfcFault("CString::SetAt: index out of range");
    m_pchData[index] = ch;
}

int CString::Compare(LPCSTR text) const
{
    return std::strcmp(m_pchData, text == nullptr ? "" : text);
}

int CString::CompareNoCase(LPCSTR text) const
{
    return CompareFolded(m_pchData, text == nullptr ? "" : text);
}

// Follows the C locale's collating order, where Compare goes by byte values.
int CString::Collate(LPCSTR text) const
{
    return std::strcoll(m_pchData, text == nullptr ? "" : text);
}

// Uses the same order as CompareNoCase, whatever the locale.
int CString::CollateNoCase(LPCSTR text) const
{
    return CompareFolded(m_pchData, text == nullptr ? "" : text);
}

CString CString::Mid(int first) const
{
    // A negative first counts as 0 here too, or the count would come out too large. A first beyond
    // the end makes the count negative, which the other Mid turns into 0.
    return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

CString CString::Mid(int first, int count) const
{
    const int length = GetLength();
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    // first is clamped before count, because the room left depends on it. With length 5, Mid(3,
    // 10) becomes first 3, count 2, and Mid(9, 2) becomes first 5, count 0.
    if (first > length)
        first = length;
    if (count > length - first)
        count = length - first;
    return CString(m_pchData + first, count);
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    const int length = GetLength();
    if (count < 0)
        count = 0;
    if (count > length)
        count = length;
    return CString(m_pchData + length - count, count);
}

CString CString::SpanIncluding(LPCSTR charSet) const
{
    return Left(static_cast<int>(std::strspn(m_pchData, charSet == nullptr ? "" : charSet)));
}

// Answers the leading part up to the first char found in charSet. A null set stops nothing, so the
// text comes back up to its first NUL.
CString CString::SpanExcluding(LPCSTR charSet) const
{
    return Left(static_cast<int>(std::strcspn(m_pchData, charSet == nullptr ? "" : charSet)));
}

int CString::Find(char ch) const
{
    return Find(ch, 0);
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    // Starting at or past the end finds nothing, so a search for NUL never reports the terminator.
    if (start >= GetLength())
        return -1;
    const char* hit = std::strchr(m_pchData + start, ch);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

int CString::Find(LPCSTR sub) const
{
    return Find(sub, 0);
}

int CString::Find(LPCSTR sub, int start) const
{
    if (sub == nullptr)
        return -1;
    if (start < 0)
        start = 0;
    // start may equal the length, unlike in the char search: an empty sub is then found at the
    // very end.
    if (start > GetLength())
        return -1;
    const char* hit = std::strstr(m_pchData + start, sub);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

int CString::ReverseFind(char ch) const
{
    const char* hit = std::strrchr(m_pchData, ch);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

int CString::FindOneOf(LPCSTR charSet) const
{
    if (charSet == nullptr)
        return -1;
    const char* hit = std::strpbrk(m_pchData, charSet);
    return hit == nullptr ? -1 : static_cast<int>(hit - m_pchData);
}

void CString::MakeUpper()
{
    // An empty string has length 0, so the loop never writes to g_empty.
    for (int i = 0, n = GetLength(); i < n; ++i)
        m_pchData[i] = FoldUpper(m_pchData[i]);
}

void CString::MakeLower()
{
    for (int i = 0, n = GetLength(); i < n; ++i)
        m_pchData[i] = FoldLower(m_pchData[i]);
}

void CString::MakeReverse()
{
    for (int i = 0, j = GetLength() - 1; i < j; ++i, --j)
        std::swap(m_pchData[i], m_pchData[j]);
}

void CString::TrimLeft()
{
    int n = 0;
    while (n < GetLength() && IsBlank(m_pchData[n]))
        ++n;
    Delete(0, n);
}

void CString::TrimLeft(char target)
{
    int n = 0;
    while (n < GetLength() && m_pchData[n] == target)
        ++n;
    Delete(0, n);
}

void CString::TrimLeft(LPCSTR targets)
{
    if (targets == nullptr)
        return;
    int n = 0;
    // strchr also matches the terminator of targets, so without the NUL test an embedded NUL would
    // be trimmed as if it were listed.
    while (n < GetLength() && m_pchData[n] != '\0' && std::strchr(targets, m_pchData[n]) != nullptr)
        ++n;
    Delete(0, n);
}

// Only shortens the length within the same block. The capacity stays until FreeExtra.
void CString::TrimRight()
{
    int n = GetLength();
    while (n > 0 && IsBlank(m_pchData[n - 1]))
        --n;
    if (n != GetLength())
        SetLength(n);
}

void CString::TrimRight(char target)
{
    int n = GetLength();
    while (n > 0 && m_pchData[n - 1] == target)
        --n;
    if (n != GetLength())
        SetLength(n);
}

void CString::TrimRight(LPCSTR targets)
{
    if (targets == nullptr)
        return;
    int n = GetLength();
    while (n > 0 && m_pchData[n - 1] != '\0' && std::strchr(targets, m_pchData[n - 1]) != nullptr)
        --n;
    if (n != GetLength())
        SetLength(n);
}

int CString::Replace(char oldCh, char newCh)
{
    int count = 0;
    for (int i = 0, n = GetLength(); i < n; ++i) {
        if (m_pchData[i] == oldCh) {
            m_pchData[i] = newCh;
            ++count;
        }
    }
    return count;
}

// Builds the result aside and searches only the unchanged original, so inserted text is never
// matched again and both arguments may point into this string. Replacing "X" by "--" in "aXbX"
// hits at 1 and 3, gives "a--b--" and answers 2. A null or empty oldText answers 0; a null newText
// deletes the matches.
int CString::Replace(LPCSTR oldText, LPCSTR newText)
{
    const int oldLength = SafeLength(oldText);
    if (oldLength == 0)
        return 0;
    const int newLength = SafeLength(newText);
    CString result;
    int count = 0;
    int from = 0;
    for (;;) {
        const int hit = Find(oldText, from);
        if (hit < 0)
            break;
        result.Append(m_pchData + from, hit - from);
        result.Append(newText, newLength);
        from = hit + oldLength;
        ++count;
    }
    if (count > 0) {
        result.Append(m_pchData + from, GetLength() - from);
        *this = std::move(result);
    }
    return count;
}

// Compacts in place: kept never runs ahead of i, so no char is overwritten before it is read.
// Answers the number removed.
int CString::Remove(char ch)
{
    const int length = GetLength();
    int kept = 0;
    for (int i = 0; i < length; ++i)
        if (m_pchData[i] != ch)
            m_pchData[kept++] = m_pchData[i];
    if (kept != length)
        SetLength(kept);
    return length - kept;
}

int CString::Insert(int index, char ch)
{
    return Insert(index, CString(ch, 1));
}

// Clamps index to the ends, so an index of 9 in a 4-char string appends. The result is built in a
// separate block because text may point into this one. Answers the new length.
int CString::Insert(int index, LPCSTR text)
{
    const int length = GetLength();
    const int add = SafeLength(text);
    if (index < 0)
        index = 0;
    if (index > length)
        index = length;
    if (add > 0) {
        CString result;
        result.Reserve(length + add, 0);
        std::memcpy(result.m_pchData, m_pchData, static_cast<size_t>(index));
        std::memcpy(result.m_pchData + index, text, static_cast<size_t>(add));
        std::memcpy(result.m_pchData + index + add, m_pchData + index, static_cast<size_t>(length - index));
        result.SetLength(length + add);
        *this = std::move(result);
    }
    return GetLength();
}

// Closes the gap in place: Delete(1, 3) on "hello" moves the "o" to index 1 and sets length 2,
// giving "ho". An index past the end makes count negative, and nothing changes.
int CString::Delete(int index, int count)
{
    const int length = GetLength();
    if (index < 0)
        index = 0;
    if (count > length - index)
        count = length - index;
    if (count > 0) {
        std::memmove(m_pchData + index, m_pchData + index + count, static_cast<size_t>(length - index - count));
        SetLength(length - count);
    }
    return GetLength();
}

void CString::FormatArgs(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args)
{
    if (format == nullptr) {
        Empty();
        return;
    }
    // Formatting consumes a va_list, so the measuring pass works on a copy and args stays fresh
    // for the real one.
    va_list probe;
    va_copy(probe, args);
    const int needed = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    // Covers both a formatting error (negative) and an empty result.
    if (needed <= 0) {
        Empty();
        return;
    }
    // Formatted aside, since an argument may be this string's own text, which must stay intact
    // until it has been read.
    CString result;
    result.Reserve(needed, 0);
    std::vsnprintf(result.m_pchData, static_cast<size_t>(needed) + 1, format, args);
    result.SetLength(needed);
    *this = std::move(result);
}

// Answers a writable buffer for at least minLength chars plus the NUL, with the present text kept.
// The recorded length does not follow what the caller writes; ReleaseBuffer must set it.
LPSTR CString::GetBuffer(int minLength)
{
    if (minLength < 0)
        minLength = 0;
    const int length = GetLength();
    // Always a buffer of our own, even for 0 chars: the caller may write to it.
    Reserve(minLength > length ? minLength : length, length);
    return m_pchData;
}

// Sets the length at once, so no ReleaseBuffer is needed for it. When the string grows, the chars
// past the old text are not initialised and the caller must fill them.
LPSTR CString::GetBufferSetLength(int length)
{
    if (length < 0)
        length = 0;
    GetBuffer(length);
    SetLength(length);
    return m_pchData;
}

// Ends a GetBuffer: a negative newLength measures the text up to its NUL, any other value is taken
// as the length. Without an owned block there is nothing to update.
void CString::ReleaseBuffer(int newLength)
{
    if (IsShared())
        return;
    const int capacity = GetHeader()->capacity;
    if (newLength < 0) {
        // The caller wrote a NUL-terminated text; never look past the buffer.
        const void* nul = std::memchr(m_pchData, 0, static_cast<size_t>(capacity) + 1);
        // With no NUL in the whole block, the text is cut at capacity and SetLength puts the
        // terminator in the last byte.
        newLength = nul == nullptr ? capacity : static_cast<int>(static_cast<const char*>(nul) - m_pchData);
    }
    if (newLength > capacity)
        platform::MfcFault("CString::ReleaseBuffer: length beyond the buffer");
    SetLength(newLength);
}

void CString::FreeExtra()
{
    const int length = GetLength();
    if (IsShared() || GetHeader()->capacity == length)
        return;
    if (length == 0) {
        Empty();
        return;
    }
    // The copy reserves exactly length chars; after the swap, fresh frees the roomy block. Earlier
    // buffer pointers become invalid.
    CString fresh(m_pchData, length);
    std::swap(m_pchData, fresh.m_pchData);
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b)
{
    CString r(a);
    r += b;
    return r;
}

// Starts from a one-char string, since ch alone has no terminator to be read as text.
CString operator+(char a, const CString& b)
{
    CString r(a, 1);
    r += b;
    return r;
}
