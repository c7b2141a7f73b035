/*
 * Instantiates once the three CList forms that the header declares extern, and words list faults
 * before MfcFault aborts.
 */
#include "mfc/Lists.h"

#include <string>

template class CList<void*, void*>;
template class CList<CObject*, CObject*>;
template class CList<CString, const CString&>;

namespace platform {

void MfcListFault(const char* operation, const char* problem)
{
    const std::string message = std::string("CList::") + operation + ": " + problem;
    MfcFault(message.c_str());
}

} // namespace platform
