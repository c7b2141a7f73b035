// The program's module: its handle, its file name and its version block.
//
// There is no executable resource to read the version block from; the
// program registers its version strings at start and the version calls answer
// from them, for the program's own file only.
#pragma once

#include "win32/WinTypes.h"

#include <map>
#include <string>

// The program's own file name as "C:\...". Answers the characters copied
// without the NUL; when nSize is too small the name is cut to nSize - 1
// characters, NUL-terminated, nSize is answered and the last error is
// ERROR_INSUFFICIENT_BUFFER. hModule null means the program.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// Null answers the program's module, a fixed non-null handle; "kernel32" (with
// or without ".dll", any case) answers a handle of its own; anything else null.
HMODULE GetModuleHandleA(LPCSTR lpModuleName);

// The size of the program's version block, 0 (ERROR_RESOURCE_TYPE_NOT_FOUND)
// when no strings are registered or the file is not the program.
// *lpdwHandle is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Writes the version block into lpData (dwLen bytes at least the size above).
BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Looks up a string such as "\StringFileInfo\040904B0\ProductName" (without
// regard to case) in a block that GetFileVersionInfoA filled. *lplpBuffer
// points into that block at the NUL-terminated text; *puLen is its length in
// characters including the NUL, as Windows counts a string value.
BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

namespace platform {

// Registers the version strings the version block answers, keyed by the full
// query ("\\StringFileInfo\\040904B0\\ProductName"). An empty map removes the
// registration.
void RegisterVersionStrings(std::map<std::string, std::string> strings);

} // namespace platform
