/*
 * Checks the answers the Win32 system calls give on version, memory, libraries, page protection
 * and the registry. Memory is tested in two ways: FillMemoryStatus gets chosen byte amounts and
 * must give exact figures, while GlobalMemoryStatus reads the running machine, so only bounds can
 * be asserted. Library and registry look-ups are mostly expected to fail, with null results and
 * particular error codes. The tests share no variables and need no order among themselves.
 */
#include "win32/System.h"

#include <gtest/gtest.h>

namespace {

TEST(System, VersionIsTheNtFamilyAndTheSizeIsChecked)
{
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwPlatformId, 2u);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 2600u);

    // The size field stays 0, so the call must refuse the structure; the platform id still being 0
    // shows that nothing was filled in.
    OSVERSIONINFOA unsized = {};
    EXPECT_FALSE(GetVersionExA(&unsized));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(unsized.dwPlatformId, 0u);
}

TEST(System, MemoryAmountsAreCappedForA32BitProgram)
{
    constexpr uint64_t MiB = 1024 * 1024;
    struct Case {
        uint64_t totalPhys, availPhys, totalSwap, availSwap;
        SIZE_T wantTotal, wantAvail, wantPageTotal, wantPageAvail;
        DWORD wantLoad;
    };
    // Page-file figures are physical memory plus swap, capped at 0x7FFFFFFF. In the second row
    // 1024 + 1024 MiB is 0x80000000, one above the cap, while 512 + 1024 = 1536 MiB fits. The load
    // is the used share of physical memory, (64 - 16) / 64 = 75 percent in the first row. It must
    // come from the uncapped amounts: in the third row both capped values are equal and would give
    // 0 instead of 50.
    const Case cases[] = {
        {64 * MiB, 16 * MiB, 0, 0, 64 * MiB, 16 * MiB, 64 * MiB, 16 * MiB, 75},
        {1024 * MiB, 512 * MiB, 1024 * MiB, 1024 * MiB, 1024 * MiB, 512 * MiB, 0x7FFFFFFF, 1536 * MiB, 50},
        {16384 * MiB, 8192 * MiB, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 50},
        {2048 * MiB, 4096 * MiB, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0}, // avail > total
    };
    for (const Case& c : cases) {
        MEMORYSTATUS ms = {};
        platform::FillMemoryStatus(&ms, c.totalPhys, c.availPhys, c.totalSwap, c.availSwap);
        EXPECT_EQ(ms.dwLength, sizeof(MEMORYSTATUS));
        EXPECT_EQ(ms.dwTotalPhys, c.wantTotal) << c.totalPhys;
        EXPECT_EQ(ms.dwAvailPhys, c.wantAvail) << c.totalPhys;
        EXPECT_EQ(ms.dwTotalPageFile, c.wantPageTotal) << c.totalPhys;
        EXPECT_EQ(ms.dwAvailPageFile, c.wantPageAvail) << c.totalPhys;
        EXPECT_EQ(ms.dwMemoryLoad, c.wantLoad) << c.totalPhys;
        EXPECT_LE(ms.dwTotalVirtual, 0x7FFFFFFFu);
    }

    MEMORYSTATUS real = {};
    GlobalMemoryStatus(&real);
    EXPECT_GT(real.dwTotalPhys, 0u);
    EXPECT_LE(real.dwTotalPhys, 0x7FFFFFFFu);
    EXPECT_LE(real.dwAvailPhys, real.dwTotalPhys);
    EXPECT_LE(real.dwMemoryLoad, 100u);
}

TEST(System, LibraryLookUpsFindNoFunction)
{
    // The name matches without regard to case and with or without the extension, and both
    // spellings give the same handle.
    HMODULE kernel = LoadLibraryA("Kernel32");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(LoadLibraryA("KERNEL32.DLL"), kernel);
    EXPECT_EQ(GetProcAddress(kernel, "SetProcessAffinityMask"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(kernel));

    EXPECT_EQ(LoadLibraryA("ddraw.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(System, VirtualProtectAnswersTheOldProtection)
{
    static char code[16];
    DWORD old = 0;
    EXPECT_TRUE(VirtualProtect(code, sizeof code, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_EQ(old, PAGE_EXECUTE_READWRITE);
    // The old protection needs somewhere to go, so a null pointer for it fails the call.
    EXPECT_FALSE(VirtualProtect(code, sizeof code, PAGE_READONLY, nullptr));
    OutputDebugStringA("not shown unless VESHARN_DEBUG is set\n");
}

TEST(System, RegistryHoldsNoModemKeys)
{
    // The walk the modem detection makes: every step below the root fails.
    HKEY key = reinterpret_cast<HKEY>(1);
    // The key starts as a non-null dummy, so the null check below proves that the failed open
    // cleared it.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System", 0, KEY_READ, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Class\\Modem", 0, KEY_READ,
                            &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));

    // The root itself opens and is empty.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), static_cast<LONG>(ERROR_SUCCESS));
    // Opening the root with no subkey hands back the predefined key itself, so the RegCloseKey
    // below must accept that key too.
    EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
    char name[64];
    DWORD nameSize = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    // Starts at 99 so that reading 0 afterwards proves the call wrote the count.
    DWORD subKeys = 99;
    EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(subKeys, 0u);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Anything", nullptr, &type, nullptr, &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_SUCCESS));

    EXPECT_EQ(RegCloseKey(nullptr), static_cast<LONG>(ERROR_INVALID_HANDLE));
    HKEY created = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vesharn", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &created, nullptr),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(created, nullptr);
}

} // namespace
