/*
 * Small helpers for packed dice values, splitting strings, reading text from a file byte by byte
 * and measuring tile or pixel distance, plus two value classes with copy and comparison. Both file
 * readers pull single bytes through ReadByte, so they share one notion of the end of input and
 * leave the file just past what they consumed. CSevenSlotArrays owns its heap arrays under one
 * common length: Reset sets that length, and AllocateSlot then creates arrays of it.
 */
#include "app/KvUtil.h"

#include "crt/Crt.h"

#include <cstdlib>
#include <cstring>

int32_t RollDice(int32_t nDice)
{
    // The roll is packed into the low 16 bits: 0x3062 gives count 3, sides 6 and a flat bonus of
    // 2. A count of 0 yields the bonus alone.
    int32_t count = (nDice >> 12) & 0xF;
    int32_t sides = (nDice >> 4) & 0xFF;
    int32_t total = nDice & 0xF;
    for (int32_t i = 0; i < count; ++i)
        total += GetRandomInRange(sides, 0) + 1;
    return total;
}

CString GetTextBefore(const CString& sText, char ch)
{
    int at = sText.Find(ch);
    // Splits at the first match: "a=b=c" at '=' gives "a" here and "b=c" from GetTextAfter.
    // Without a match this answers the whole text, GetTextAfter an empty one.
    return at < 0 ? sText : sText.Left(at);
}

CString GetTextAfter(const CString& sText, char ch)
{
    int at = sText.Find(ch);
    return at < 0 ? CString() : sText.Mid(at + 1);
}

namespace {

// One byte of the file; false at its end or when it cannot be read.
bool ReadByte(CFile& file, char& ch)
{
    try {
        return file.Read(&ch, 1) == 1;
    } catch (CFileException* e) {
        // MFC throws this exception by pointer, so the catcher must delete it. To callers, a
        // failed read then looks like the end of the file.
        e->Delete();
        return false;
    }
}

bool EndsWith(const CString& s, const CString& tail)
{
    int n = tail.GetLength();
    // The length test must come first, or the pointer would start before the text.
    return s.GetLength() >= n && std::memcmp(static_cast<LPCSTR>(s) + s.GetLength() - n, static_cast<LPCSTR>(tail), n) == 0;
}

} // namespace

BOOL ReadLine(CFile& file, CString& sLine)
{
    sLine.Empty();
    char ch;
    while (ReadByte(file, ch)) {
        if (ch == '\n')
            return TRUE;
        sLine += ch;
    }
    // A last line without '\n' also ends here: its text is in sLine although the result is FALSE.
    return FALSE;
}

CString ReadDelimited(CFile& file, const CString& sDelimiter)
{
    if (sDelimiter.IsEmpty())
        return CString();
    CString buffer;
    char ch;
    // The first pass skips through the opening delimiter, the second collects up to and including
    // the closing one: with "~", "ab~cd~ef" gives "cd~".
    for (int pass = 0; pass < 2; ++pass) {
        buffer.Empty();
        do {
            if (!ReadByte(file, ch))
                return CString();
            buffer += ch;
        } while (!EndsWith(buffer, sDelimiter));
    }
    return buffer;
}

int32_t GetChebyshevDistance(const POINT& a, const POINT& b)
{
    // Widened before subtracting, since the difference of two 32-bit coordinates can overflow.
    int64_t dx = std::llabs(static_cast<int64_t>(a.x) - b.x);
    int64_t dy = std::llabs(static_cast<int64_t>(a.y) - b.y);
    return static_cast<int32_t>(dx > dy ? dx : dy);
}

// ---- CColorSetup -------------------------------------------------------------

void CColorSetup::Init(const CColorSetup* pOther)
{
    if (pOther != nullptr) {
        Copy(*pOther);
        return;
    }
    m_levelA = 0;
    m_levelB = 0;
    m_levelC = 0;
    for (int i = 0; i < 7; ++i) {
        m_rangeFlags[i] = 0;
        m_rangeColors[i] = 0;
    }
}

void CColorSetup::Copy(const CColorSetup& other)
{
    m_levelA = other.m_levelA;
    m_levelB = other.m_levelB;
    m_levelC = other.m_levelC;
    for (int i = 0; i < 7; ++i) {
        m_rangeFlags[i] = other.m_rangeFlags[i];
        m_rangeColors[i] = other.m_rangeColors[i];
    }
}

bool CColorSetup::operator==(const CColorSetup& other) const
{
    if (m_levelA != other.m_levelA || m_levelB != other.m_levelB || m_levelC != other.m_levelC)
        return false;
    for (int i = 0; i < 7; ++i) {
        if (m_rangeColors[i] != other.m_rangeColors[i] || m_rangeFlags[i] != other.m_rangeFlags[i])
            return false;
    }
    return true;
}

// ---- CSevenSlotArrays --------------------------------------------------------

CSevenSlotArrays::CSevenSlotArrays() : m_length(0)
{
    for (int i = 0; i < SLOTS; ++i) {
        m_arrays[i] = nullptr;
        m_values[i] = 0;
        m_moreValues[i] = 0;
    }
}

// The default constructor must null the pointers first, because the assignment deletes them
// through Reset.
CSevenSlotArrays::CSevenSlotArrays(const CSevenSlotArrays& other) : CSevenSlotArrays() { *this = other; }

CSevenSlotArrays::~CSevenSlotArrays() { Reset(0); }

void CSevenSlotArrays::Reset(int32_t nLength)
{
    for (int i = 0; i < SLOTS; ++i) {
        delete[] m_arrays[i];
        m_arrays[i] = nullptr;
    }
    // Only the arrays go; m_values and m_moreValues keep their contents.
    m_length = nLength;
}

int32_t* CSevenSlotArrays::AllocateSlot(int nSlot)
{
    if (nSlot < 0 || nSlot >= SLOTS)
        return nullptr;
    delete[] m_arrays[nSlot];
    // The parentheses zero the new elements; the slot's previous contents are lost.
    m_arrays[nSlot] = m_length > 0 ? new int32_t[m_length]() : nullptr;
    return m_arrays[nSlot];
}

CSevenSlotArrays& CSevenSlotArrays::operator=(const CSevenSlotArrays& other)
{
    if (this == &other)
        return *this; // freeing first would lose the arrays being copied
    Reset(other.m_length);
    for (int i = 0; i < SLOTS; ++i) {
        if (other.m_arrays[i] != nullptr && m_length > 0) {
            m_arrays[i] = new int32_t[m_length];
            std::memcpy(m_arrays[i], other.m_arrays[i], sizeof(int32_t) * static_cast<size_t>(m_length));
        }
        m_values[i] = other.m_values[i];
        m_moreValues[i] = other.m_moreValues[i];
    }
    return *this;
}

bool CSevenSlotArrays::operator==(const CSevenSlotArrays& other) const
{
    if (m_length != other.m_length)
        return false;
    for (int i = 0; i < SLOTS; ++i) {
        if (m_values[i] != other.m_values[i] || m_moreValues[i] != other.m_moreValues[i])
            return false;
        // An unallocated slot differs from a zero-filled one; past this test both pointers are
        // null or neither is.
        if ((m_arrays[i] == nullptr) != (other.m_arrays[i] == nullptr))
            return false;
        if (m_arrays[i] != nullptr && m_length > 0 &&
            std::memcmp(m_arrays[i], other.m_arrays[i], sizeof(int32_t) * static_cast<size_t>(m_length)) != 0)
            return false;
    }
    return true;
}
