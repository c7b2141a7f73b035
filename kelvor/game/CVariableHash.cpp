#include "game/CVariableHash.h"

#include <cstring>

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
    if (szName != nullptr)
        std::memcpy(m_name, szName, strnlen(szName, NameLength));
}

CVariableHash::CVariableHash(int32_t nSlotCount)
    : m_slots(new CGameVariable[static_cast<size_t>(nSlotCount > 0 ? nSlotCount : 1)]),
      m_slotCount(nSlotCount > 0 ? nSlotCount : 1)
{
}

CVariableHash::~CVariableHash()
{
    delete[] m_slots;
}

// The lookups below compare names exactly and scan every slot; the hashed
// probing with upper-cased names comes with the variables' own work.
BOOL CVariableHash::AddVariable(CGameVariable& cVariable)
{
    CGameVariable* pFree = nullptr;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        CGameVariable& cEntry = m_slots[i];
        if (cEntry.m_name[0] == '\0') {
            if (pFree == nullptr)
                pFree = &cEntry;
        } else if (std::strncmp(cEntry.m_name, cVariable.m_name, CGameVariable::NameLength) == 0) {
            cEntry = cVariable;
            return TRUE;
        }
    }
    if (pFree == nullptr || cVariable.m_name[0] == '\0')
        return FALSE;
    *pFree = cVariable;
    return TRUE;
}

CGameVariable* CVariableHash::FindVariable(LPCSTR szName)
{
    if (szName == nullptr || szName[0] == '\0')
        return nullptr;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        CGameVariable& cEntry = m_slots[i];
        if (cEntry.m_name[0] != '\0' && std::strncmp(cEntry.m_name, szName, CGameVariable::NameLength) == 0)
            return &cEntry;
    }
    return nullptr;
}

void CVariableHash::Clear()
{
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i].m_name[0] != '\0')
            m_slots[i] = CGameVariable();
}
