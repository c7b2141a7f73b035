// System facts: the version, memory status, library look-ups, memory
// protection, debugger output and the registry.
//
// The system presents itself as the NT family (version 5.1, build 2600). No
// library function is ever found by name, and the registry holds no keys.
#pragma once

#include "win32/WinTypes.h"

#include <cstdint>

// Only ever passed as null by the code; declared, not defined, so that any
// other header may give the full definition.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

// ---- Version -------------------------------------------------------------
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using OSVERSIONINFO = OSVERSIONINFOA;
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
using LPOSVERSIONINFO = OSVERSIONINFOA*;

// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOA) (set by the caller);
// otherwise FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
BOOL GetVersionEx(LPOSVERSIONINFOA info);

// ---- Memory --------------------------------------------------------------
struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

// The memory of the machine as a 32-bit program sees it: every amount is
// capped at 0x7FFFFFFF bytes; the virtual space is that of a 32-bit process.
void GlobalMemoryStatus(LPMEMORYSTATUS status);

namespace platform {

// Fills status from the machine's amounts in bytes, capping as above.
void FillMemoryStatus(LPMEMORYSTATUS status, uint64_t totalPhys, uint64_t availPhys, uint64_t totalSwap,
                      uint64_t availSwap);

} // namespace platform

// ---- Libraries -----------------------------------------------------------
// "Kernel32" (any case, with or without ".dll") answers a module handle; any
// other library is missing (ERROR_MOD_NOT_FOUND). The module handle of the
// program itself, GetModuleHandleA, is in win32/Module.h.
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// Nothing is ever found: nullptr with ERROR_PROC_NOT_FOUND, so callers take
// their "function not offered" path.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// ---- Memory protection ---------------------------------------------------
constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;

// Accepted without effect; *oldProtect receives PAGE_EXECUTE_READWRITE.
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect);

// ---- Debugger output -----------------------------------------------------
// Written to standard error when VESHARN_DEBUG is set, else dropped.
void OutputDebugStringA(LPCSTR text);

// ---- Registry ------------------------------------------------------------
using REGSAM = DWORD;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005u));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

// The predefined keys exist and are empty; nothing below them exists. Opening
// a sub-key answers ERROR_FILE_NOT_FOUND and sets *result to null; opening a
// predefined key with an empty or null sub-key answers that key.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// ERROR_FILE_NOT_FOUND: no values exist.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
// ERROR_NO_MORE_ITEMS: no sub-keys exist.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR className,
                      LPDWORD classSize, FILETIME* lastWriteTime);
// Counts of a predefined key: all 0.
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                         FILETIME* lastWriteTime);
// ERROR_SUCCESS for a predefined key, ERROR_INVALID_HANDLE otherwise.
LSTATUS RegCloseKey(HKEY key);
// The registry cannot be written: ERROR_ACCESS_DENIED (and *result null).
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
