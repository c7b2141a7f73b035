/*
 * Stores named variables in a table whose size is fixed at construction, at least one entry, and
 * searches it linearly. An empty name marks a free entry, and adding, finding and clearing all
 * rest on that.
 */
#include "CVariableHash.h"

#include <cstring>

CGameVariable::CGameVariable() : m_name{}, m_intValue(0) {}

void CGameVariable::SetName(LPCSTR szName)
{
    std::memset(m_name, 0, sizeof(m_name));
    if (szName != nullptr)
        std::strncpy(m_name, szName, NameLength);
}

CVariableHash::CVariableHash(int32_t nBuckets) : m_entries(static_cast<size_t>(nBuckets > 0 ? nBuckets : 1)) {}

CVariableHash::~CVariableHash() = default;

BOOL CVariableHash::AddVariable(const CGameVariable& cVariable)
{
    CGameVariable* pFree = nullptr;
    for (CGameVariable& cEntry : m_entries) {
        if (cEntry.m_name[0] == '\0') {
            // Keep scanning after the first free entry: the same name may sit further on, and
            // stopping here would store it twice.
            if (pFree == nullptr)
                pFree = &cEntry;
        } else if (std::strncmp(cEntry.m_name, cVariable.m_name, CGameVariable::NameLength) == 0) {
            cEntry = cVariable;
            return TRUE;
        }
    }
    // A full table still updates a name it already holds; a new one fails.
    if (pFree == nullptr || cVariable.m_name[0] == '\0')
        return FALSE;
    *pFree = cVariable;
    return TRUE;
}

CGameVariable* CVariableHash::FindVariable(LPCSTR szName)
{
    if (szName == nullptr || szName[0] == '\0')
        return nullptr;
    for (CGameVariable& cEntry : m_entries)
        if (cEntry.m_name[0] != '\0' && std::strncmp(cEntry.m_name, szName, CGameVariable::NameLength) == 0)
            return &cEntry;
    return nullptr;
}

void CVariableHash::Clear()
{
    for (CGameVariable& cEntry : m_entries)
        cEntry = CGameVariable();
}

