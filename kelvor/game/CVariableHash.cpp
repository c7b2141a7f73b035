/*
 * Stores named variable records in a fixed array and finds them again by hashing the name and
 * walking forward from the start slot. Adding and finding reduce a name to the same upper-case,
 * zero-padded form first, so lookups ignore ASCII case. An empty name marks a free slot, which is
 * why such a record is refused and why a probe may stop there. The record also converts itself to
 * and from its byte layout, and the table can hand out a compact copy of its used slots.
 */
#include "game/CVariableHash.h"

#include "util/ByteOrder.h"

#include <cstring>

namespace {

// The name as the table keeps it: upper case, at most 32 characters,
// zero-padded.
void ToStoredName(LPCSTR szName, char (&aOut)[CGameVariable::NameLength])
{
    std::memset(aOut, 0, sizeof(aOut));
    if (szName == nullptr)
        return;
    // The bound means an unterminated 32-byte field can be passed too; longer names that share
    // their first 32 characters become the same name.
    const size_t nLength = strnlen(szName, CGameVariable::NameLength);
    for (size_t i = 0; i < nLength; ++i) {
        const char c = szName[i];
        aOut[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

bool SameName(const char* a, const char* b)
{
    // Compares the padding as well, so both names need zeros after their last character.
    return std::memcmp(a, b, CGameVariable::NameLength) == 0;
}

} // namespace

CGameVariable::CGameVariable()
    : m_name{}, m_type(0), m_secondTypeWord(0), m_firstExtraValue(0), m_intValue(0), m_secondExtraValue(0),
      m_thirdExtraValue(0), m_scriptName{}
{
}

void CGameVariable::SetName(LPCSTR szName)
{
    // The stored name is a 32-byte field: zero-padded, with no terminator
    // when it fills the field.
    std::memset(m_name, 0, sizeof(m_name));
    // Letter case is kept here; AddVariable upper-cases the record before storing it.
    if (szName != nullptr)
        std::memcpy(m_name, szName, strnlen(szName, NameLength));
}

// A count of zero or less becomes 1, so the modulo steps never divide by zero.
CVariableHash::CVariableHash(int32_t nSlotCount)
    : m_slots(new CGameVariable[static_cast<size_t>(nSlotCount > 0 ? nSlotCount : 1)]),
      m_slotCount(nSlotCount > 0 ? nSlotCount : 1)
{
}

CVariableHash::~CVariableHash()
{
    delete[] m_slots;
}

int32_t CVariableHash::Hash(LPCSTR szName)
{
    char aName[CGameVariable::NameLength];
    ToStoredName(szName, aName);
    return HashStored(aName);
}

// With 2048 slots, "AB" masks to 1 and 2, multiplies to 2 and 6, and gives (8 + 12) % 2048 = 20.
// The mask drops bit 4, so "A" and "Q" collide. A "P" masks to 0 and zeroes the product for good,
// leaving the sum alone to choose the slot.
int32_t CVariableHash::HashStored(const char* aName) const
{
    const uint32_t n = static_cast<uint32_t>(m_slotCount);
    uint32_t nSum = 0;
    uint32_t nProduct = 1;
    for (int i = 0; i < CGameVariable::NameLength && aName[i] != '\0'; ++i) {
        // The character as a signed byte, widened, then masked.
        const uint32_t c =
            (static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(aName[i]))) & 0x2F) * kMultipliers[i];
        nSum += c;
        nProduct *= c % n;
    }
    return static_cast<int32_t>((nSum + nProduct) % n);
}

BOOL CVariableHash::AddVariable(CGameVariable& cVariable)
{
    // The record's own name is upper-cased in place.
    for (char& c : cVariable.m_name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (cVariable.m_name[0] == '\0')
        return FALSE;
    const int32_t nStart = HashStored(cVariable.m_name);
    int32_t i = nStart;
    do {
        CGameVariable& cSlot = m_slots[i];
        // The same name cannot lie beyond a free slot, so taking the first free one creates no
        // duplicate. A match replaces the whole record, not just its value.
        if (cSlot.m_name[0] == '\0' || SameName(cSlot.m_name, cVariable.m_name)) {
            cSlot = cVariable;
            return TRUE;
        }
        i = (i + 1) % m_slotCount;
    } while (i != nStart);
    // Back at the start: every slot holds some other name.
    return FALSE;
}

CGameVariable* CVariableHash::FindVariable(LPCSTR szName)
{
    char aName[CGameVariable::NameLength];
    ToStoredName(szName, aName);
    // A null or empty name hashes to 1 % count and matches no used slot, so the answer is null.
    const int32_t nStart = HashStored(aName);
    int32_t i = nStart;
    do {
        CGameVariable& cSlot = m_slots[i];
        if (cSlot.m_name[0] == '\0')
            return nullptr;   // no single removal: a free slot ends every probe
        if (SameName(cSlot.m_name, aName))
            return &cSlot;
        i = (i + 1) % m_slotCount;
    } while (i != nStart);
    return nullptr;
}

void CVariableHash::Clear()
{
    // Emptying all slots together leaves no probe chain with a gap in it.
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].m_name[0] != '\0')
            m_slots[i] = CGameVariable();
}

// The buffer must hold RecordSize bytes: the script name starts at 52 and ends at 84.
void CGameVariable::WriteRecord(uint8_t* pRecord) const
{
    std::memcpy(pRecord, m_name, NameLength);
    platform::WriteLE16(pRecord + 32, static_cast<uint16_t>(m_type));
    platform::WriteLE16(pRecord + 34, static_cast<uint16_t>(m_secondTypeWord));
    platform::WriteLE32(pRecord + 36, static_cast<uint32_t>(m_firstExtraValue));
    platform::WriteLE32(pRecord + 40, static_cast<uint32_t>(m_intValue));
    platform::WriteLE32(pRecord + 44, static_cast<uint32_t>(m_secondExtraValue));
    platform::WriteLE32(pRecord + 48, static_cast<uint32_t>(m_thirdExtraValue));
    std::memcpy(pRecord + 52, m_scriptName, NameLength);
}

void CGameVariable::ReadRecord(const uint8_t* pRecord)
{
    std::memcpy(m_name, pRecord, NameLength);
    m_type = static_cast<int16_t>(platform::ReadLE16(pRecord + 32));
    m_secondTypeWord = static_cast<int16_t>(platform::ReadLE16(pRecord + 34));
    m_firstExtraValue = platform::ReadLE32s(pRecord + 36);
    m_intValue = platform::ReadLE32s(pRecord + 40);
    m_secondExtraValue = platform::ReadLE32s(pRecord + 44);
    m_thirdExtraValue = platform::ReadLE32s(pRecord + 48);
    std::memcpy(m_scriptName, pRecord + 52, NameLength);
}

void CVariableHash::Marshal(CGameVariable*& pRecords, uint16_t& nCount)
{
    int32_t nUsed = 0;
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].m_name[0] != '\0')
            ++nUsed;
    nCount = static_cast<uint16_t>(nUsed);
    if (nUsed == 0)
        return;   // no array; the out pointer is left as it was
    // The caller's array is in slot order, not the order of adding.
    pRecords = new CGameVariable[static_cast<size_t>(nUsed)];
    int32_t n = 0;
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].m_name[0] != '\0')
            pRecords[n++] = m_slots[i];
}
