/*
 * Answers Win32 system queries from fixed values and, for memory, from the Linux kernel's
 * counters. GlobalMemoryStatus gathers byte amounts and hands them to FillMemoryStatus, which does
 * the arithmetic and capping without asking the system, so it can be run on chosen numbers. The
 * registry calls share one test, IsPredefined, and give their error as the return value, whereas
 * the version, library and protection calls report it through SetLastError. No call keeps state
 * for a later one, so no order of calls is needed.
 */
#include "win32/System.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <sys/sysinfo.h>

namespace {

constexpr uint64_t kCap = 0x7FFFFFFF;
// The user address space of a 32-bit process.
constexpr uint64_t kVirtualSpace = 0x7FFE0000;

// The minimum is taken in 64 bits before the cast, so 8 GiB gives 0x7FFFFFFF even where a narrower
// SIZE_T would have cut it to 0.
SIZE_T Capped(uint64_t bytes) { return static_cast<SIZE_T>(std::min(bytes, kCap)); }

// The one library that answers; its handle only has to be unique and non-null.
char g_kernelModule;

// Compares the whole name, so a path that ends in kernel32.dll does not match.
bool IsKernelName(const char* name)
{
    if (name == nullptr)
        return false;
    return strcasecmp(name, "kernel32") == 0 || strcasecmp(name, "kernel32.dll") == 0;
}

HKEY const kPredefined[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                            HKEY_CURRENT_CONFIG};

// RegOpenKeyExA hands out no other keys, so this is the full validity test for a key handle.
bool IsPredefined(HKEY key)
{
    return std::find(std::begin(kPredefined), std::end(kPredefined), key) != std::end(kPredefined);
}

} // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

BOOL GetVersionEx(LPOSVERSIONINFOA info) { return GetVersionExA(info); }

namespace platform {

void FillMemoryStatus(LPMEMORYSTATUS status, uint64_t totalPhys, uint64_t availPhys, uint64_t totalSwap,
                      uint64_t availSwap)
{
    // Must come before the subtraction below: the amounts are unsigned and may be sampled at
    // different moments, and an available amount above the total would wrap to a huge load.
    availPhys = std::min(availPhys, totalPhys);
    availSwap = std::min(availSwap, totalSwap);
    status->dwLength = sizeof(MEMORYSTATUS);
    // Uses the uncapped amounts, so the percentage stays true when both fields below are capped: 8
    // GiB with 6 GiB available gives 25.
    status->dwMemoryLoad = totalPhys == 0 ? 0 : static_cast<DWORD>((totalPhys - availPhys) * 100 / totalPhys);
    status->dwTotalPhys = Capped(totalPhys);
    status->dwAvailPhys = Capped(availPhys);
    // The page file counts the physical memory too, as Windows reports it.
    status->dwTotalPageFile = Capped(totalPhys + totalSwap);
    status->dwAvailPageFile = Capped(availPhys + availSwap);
    status->dwTotalVirtual = Capped(kVirtualSpace);
    status->dwAvailVirtual = Capped(kVirtualSpace);
}

} // namespace platform

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (status == nullptr)
        return;
    // If sysinfo fails the totals stay 0, and FillMemoryStatus then cuts any MemAvailable figure
    // to 0 as well.
    uint64_t totalPhys = 0, availPhys = 0, totalSwap = 0, availSwap = 0;
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        // sysinfo counts in units of mem_unit bytes; a unit of 0 is taken as plain bytes, since
        // multiplying by it would wipe out every amount.
        uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
        totalPhys = static_cast<uint64_t>(info.totalram) * unit;
        availPhys = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
        totalSwap = static_cast<uint64_t>(info.totalswap) * unit;
        availSwap = static_cast<uint64_t>(info.freeswap) * unit;
    }
    // The kernel's own estimate of what can be had without swapping is better
    // than free + buffers when it is there.
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, meminfo) != nullptr) {
            unsigned long long kib = 0;
            // The result is 1 only when the label matches and a number follows, so other lines are
            // passed over and the earlier estimate stands if none fits.
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                availPhys = static_cast<uint64_t>(kib) * 1024;
                break;
            }
        }
        std::fclose(meminfo);
    }
    platform::FillMemoryStatus(status, totalPhys, availPhys, totalSwap, availSwap);
}

HMODULE LoadLibraryA(LPCSTR name)
{
    // Each load answers the same address and counts nothing, which is why FreeLibrary has nothing
    // to undo.
    if (IsKernelName(name))
        return reinterpret_cast<HMODULE>(&g_kernelModule);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE, LPCSTR)
{
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL VirtualProtect(LPVOID, SIZE_T, DWORD, PDWORD oldProtect)
{
    if (oldProtect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *oldProtect = PAGE_EXECUTE_READWRITE;
    return TRUE;
}

void OutputDebugStringA(LPCSTR text)
{
    // The environment is looked up on each call, and the text goes out as given, with no line
    // break added.
    if (text != nullptr && std::getenv("VESHARN_DEBUG") != nullptr)
        std::fputs(text, stderr);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!IsPredefined(key))
        return ERROR_INVALID_HANDLE;
    if (subKey == nullptr || subKey[0] == '\0') {
        *result = key;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return IsPredefined(key) ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_HANDLE;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, FILETIME*)
{
    // The index is not looked at, so an enumeration loop ends on its first call, with its buffers
    // untouched.
    return IsPredefined(key) ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                         FILETIME* lastWriteTime)
{
    if (!IsPredefined(key))
        return ERROR_INVALID_HANDLE;
    // Has to run before the loop below, which sets *classSize to 0: here it still holds the
    // buffer's size, and the terminator needs room for one character.
    if (className != nullptr && classSize != nullptr && *classSize > 0)
        className[0] = '\0';
    for (LPDWORD count : {classSize, subKeys, maxSubKeyLength, maxClassLength, values, maxValueNameLength,
                          maxValueLength, securityDescriptorSize})
        if (count != nullptr)
            *count = 0;
    if (lastWriteTime != nullptr)
        *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    // Closing changes nothing, so a predefined key stays usable afterwards.
    return IsPredefined(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// The key is not checked, so even an invalid handle gets ERROR_ACCESS_DENIED, and the disposition
// is left unwritten.
LSTATUS RegCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                        LPDWORD)
{
    if (result != nullptr)
        *result = nullptr;
    return ERROR_ACCESS_DENIED;
}

LSTATUS RegSetValueExA(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD)
{
    return ERROR_ACCESS_DENIED;
}
