/*
 * Instantiates CArray for a fixed set of element types and turns a bad index into a readable
 * message for MfcFault.
 */
#include "mfc/Arrays.h"

#include <string>

template class CArray<void*, void*>;
template class CArray<CObject*, CObject*>;
template class CArray<BYTE, BYTE>;
template class CArray<WORD, WORD>;
template class CArray<DWORD, DWORD>;
template class CArray<CString, const CString&>;

namespace platform {

void MfcArrayFault(const char* operation, int index, int size)
{
    // Index 5 in an array of 3 ends as "index 5 outside an array of 3".
    const std::string message = std::string("CArray::") + operation + ": index " + std::to_string(index) +
                                " outside an array of " + std::to_string(size);
    MfcFault(message.c_str());
}

} // namespace platform
