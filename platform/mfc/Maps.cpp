/*
 * Hashes C strings for the string-keyed maps and instantiates the CMap forms that the header
 * declares extern.
 */
#include "mfc/Maps.h"

UINT HashKey(LPCSTR key)
{
    UINT hash = 2166136261u; // FNV-1a
    if (key != nullptr)
        for (; *key != '\0'; ++key)
            hash = (hash ^ static_cast<unsigned char>(*key)) * 16777619u;
    // A null key, like an empty string, leaves the starting value.
    return hash;
}

template class CMap<WORD, WORD, void*, void*>;
template class CMap<WORD, WORD, CObject*, CObject*>;
template class CMap<void*, void*, void*, void*>;
template class CMap<void*, void*, WORD, WORD>;
template class CMap<CString, LPCSTR, void*, void*>;
template class CMap<CString, LPCSTR, CObject*, CObject*>;
template class CMap<CString, LPCSTR, CString, LPCSTR>;
