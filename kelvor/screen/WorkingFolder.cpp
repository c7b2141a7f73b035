#include "screen/WorkingFolder.h"

#include "win32/Files.h"

#include <vector>

CString GetWorkingFolderFile(LPCSTR szFile)
{
    // The folder may change between the two calls; the second answers the
    // size again when it no longer fits.
    for (int nTry = 0; nTry < 4; ++nTry) {
        const DWORD nNeeded = GetCurrentDirectoryA(0, nullptr);
        if (nNeeded == 0)
            return CString();
        std::vector<char> buffer(nNeeded + 1, '\0');
        const DWORD nCopied = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (nCopied == 0)
            return CString();
        if (nCopied < buffer.size())
            return CString(buffer.data()) + "\\" + szFile;
    }
    return CString();
}
