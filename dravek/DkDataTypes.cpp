/*
 * Turns text or an eight-byte record field into a fixed, NUL-padded, upper-case name and back, and
 * compares names. Non-null text is stored through SetText, record fields through SetFromField.
 * Because both fold case and pad, two names can be compared as raw bytes. The text comparisons
 * differ: the LPCSTR one ignores case, the CString one does not.
 */
#include "DkDataTypes.h"

#include "DkAssert.h"

#include <cstring>

namespace {

uint8_t UpperLetter(uint8_t c)
{
    // Only a to z change; no locale is consulted.
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

uint8_t LowerLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

} // namespace

CResourceName::CResourceName()
{
    std::memset(m_name, 0, sizeof(m_name));
}

CResourceName::CResourceName(const CString& s) : CResourceName()
{
    *this = s;
}

CResourceName::CResourceName(LPCSTR sz) : CResourceName()
{
    *this = sz;
}

void CResourceName::SetText(const char* text, size_t length)
{
    // Clearing first supplies the padding: "ab" becomes A, B and six NULs, with nothing left of a
    // longer earlier name.
    std::memset(m_name, 0, sizeof(m_name));
    for (size_t i = 0; i < length && i < sizeof(m_name); ++i)
        m_name[i] = UpperLetter(static_cast<uint8_t>(text[i]));
}

CResourceName& CResourceName::operator=(const CString& s)
{
    // The first eight characters, fewer when shorter.
    SetText(static_cast<LPCSTR>(s), static_cast<size_t>(s.GetLength()));
    return *this;
}

CResourceName& CResourceName::operator=(LPCSTR sz)
{
    if (sz == nullptr) {
        std::memset(m_name, 0, sizeof(m_name));
        return *this;
    }
    size_t length = std::strlen(sz);
    DK_ASSERT_MSG(length <= sizeof(m_name), "Resource name longer than eight characters");
    SetText(sz, length);
    return *this;
}

void CResourceName::SetFromField(const uint8_t* field)
{
    bool ended = false;
    for (size_t i = 0; i < sizeof(m_name); ++i) {
        // Whatever follows the first NUL in the field is dropped, so that equal names also match
        // in the eight-byte comparison.
        if (field[i] == 0)
            ended = true;
        m_name[i] = ended ? 0 : UpperLetter(field[i]);
    }
}

CResourceName CResourceName::FromField(const uint8_t* field)
{
    CResourceName name;
    name.SetFromField(field);
    return name;
}

CString CResourceName::GetString() const
{
    // One byte more than the name, since an eight-character name has no terminator of its own.
    char text[9];
    std::memcpy(text, m_name, sizeof(m_name));
    text[8] = 0;
    return CString(text);
}

void CResourceName::CopyTerminated(char* out) const
{
    std::memcpy(out, m_name, sizeof(m_name));
    std::memset(out + sizeof(m_name), 0, 4);
}

void CResourceName::CopyTo(uint8_t* field) const
{
    std::memcpy(field, m_name, sizeof(m_name));
}

bool CResourceName::operator==(const CResourceName& other) const
{
    return std::memcmp(m_name, other.m_name, sizeof(m_name)) == 0;
}

bool CResourceName::operator==(LPCSTR sz) const
{
    if (sz == nullptr)
        return IsEmpty();
    // Position by position, up to eight characters or the text's terminator
    // (which is compared too, so "AB" differs from "ABC").
    for (size_t i = 0; i < sizeof(m_name); ++i) {
        uint8_t c = static_cast<uint8_t>(sz[i]);
        if (LowerLetter(m_name[i]) != LowerLetter(c))
            return false;
        // Both ended together here; going on would read past the text's terminator.
        if (c == 0)
            break;
    }
    return true;
}

bool CResourceName::operator==(const CString& s) const
{
    size_t length = static_cast<size_t>(s.GetLength());
    // The extra byte takes in the terminator: "AB" compares 3 bytes and so differs from "ABC".
    // From eight characters on, only the first eight count.
    size_t count = length + 1 < sizeof(m_name) ? length + 1 : sizeof(m_name);
    return std::memcmp(m_name, static_cast<LPCSTR>(s), count) == 0;
}
