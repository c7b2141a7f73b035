/*
 * Supplies the root class record, the defaults that classes inherit from CObject, and the
 * message-and-abort stop for broken contracts.
 */
#include "mfc/Object.h"

#include <cstdio>
#include <cstdlib>

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr};

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The walk starts at this, so a class counts as derived from itself; a null base answers
    // FALSE.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}

namespace platform {

void MfcFault(const char* what)
{
    std::fprintf(stderr, "class library: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
