/*
 * Answers the Windows calls for module handles, the module file name and version information on
 * top of /proc/self/exe and a locked map of registered strings. Registration replaces the map; the
 * version calls serialise it into a self-describing block, which the caller then owns and queries
 * without touching the map or its lock again. The usual order is therefore register, ask for the
 * size, fill a buffer, look strings up in it. The size and fill calls first check that the named
 * file resolves to the running executable.
 */
#include "win32/Module.h"

#include "win32/PathMap.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorResourceTypeNotFound = 1813;

// Handles that only need to be distinct and non-null; nothing reads them.
HMODULE const kProgramModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));
HMODULE const kKernelModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7C800000));

// Guards the registered version strings.
std::mutex& VersionLock()
{
    // Constructed on first use, so registration also works from another file's static initialiser.
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::string>& VersionStrings()
{
    // Allocated once and not freed, so the map stays usable while static destructors run at exit.
    static auto* strings = new std::map<std::string, std::string>;
    return *strings;
}

// The block GetFileVersionInfoA writes, little-endian:
//   0  4  signature "VSTB"
//   4  4  total size of the block in bytes
//   8  4  number of entries
//   12 .. entries: key length (with NUL, 4 bytes), key, NUL,
//                  value length (with NUL, 4 bytes), value, NUL
constexpr char kSignature[4] = {'V', 'S', 'T', 'B'};
constexpr size_t kHeaderSize = 12;

// Appends the low byte first whatever the host's byte order: 24 becomes the bytes 18 00 00 00 in
// hex. GetU32 is its inverse.
void PutU32(std::vector<char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::vector<char> BuildBlock()
{
    std::vector<char> block(kSignature, kSignature + 4);
    // Held until the block is complete, so the entry count and the entries come from the same map.
    std::lock_guard<std::mutex> guard(VersionLock());
    const auto& strings = VersionStrings();
    PutU32(block, 0); // size, filled in below
    PutU32(block, static_cast<uint32_t>(strings.size()));
    for (const auto& [key, value] : strings) {
        // The stored length counts the NUL. A key "A" with the value "1" takes 4 + 2 + 4 + 2 = 12
        // bytes, which makes a block of 24 with the header.
        PutU32(block, static_cast<uint32_t>(key.size() + 1));
        block.insert(block.end(), key.begin(), key.end());
        block.push_back('\0');
        PutU32(block, static_cast<uint32_t>(value.size() + 1));
        block.insert(block.end(), value.begin(), value.end());
        block.push_back('\0');
    }
    // The total is known only once the entries are in. It covers the header too and overwrites the
    // zero at bytes 4 to 7.
    uint32_t size = static_cast<uint32_t>(block.size());
    for (int i = 0; i < 4; ++i)
        block[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return block;
}

bool HasVersionStrings()
{
    std::lock_guard<std::mutex> guard(VersionLock());
    return !VersionStrings().empty();
}

bool ProgramPath(std::string& out)
{
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return false;
    // readlink writes no NUL, so the length has to come from its result.
    out.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

bool SameFile(const std::string& a, const std::string& b)
{
    // Both names are resolved through symbolic links before comparing, so a link to the program
    // counts as the program. A name that cannot be resolved matches nothing.
    char ra[PATH_MAX];
    char rb[PATH_MAX];
    if (::realpath(a.c_str(), ra) == nullptr || ::realpath(b.c_str(), rb) == nullptr)
        return false;
    return std::strcmp(ra, rb) == 0;
}

// Whether the name is the program's own file; sets the last error when not.
bool IsProgramFile(LPCSTR name)
{
    std::string path;
    // MapPath sets the last error itself when it fails, so its code is left in place here.
    if (name == nullptr || !MapPath(name, path, PathUse::Existing))
        return false;
    std::string self;
    if (!ProgramPath(self) || !SameFile(path, self)) {
        SetLastError(kErrorResourceTypeNotFound);
        return false;
    }
    return true;
}

// a is counted and need not end in a NUL, while b must. Only ASCII letters are folded, so the
// answer does not depend on the locale.
bool EqualNoCase(const char* a, size_t alen, const char* b)
{
    size_t blen = std::strlen(b);
    if (alen != blen)
        return false;
    for (size_t i = 0; i < alen; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Replaces the whole set instead of merging. Blocks filled earlier are copies and keep the old
// strings.
void RegisterVersionStrings(std::map<std::string, std::string> strings)
{
    std::lock_guard<std::mutex> guard(VersionLock());
    VersionStrings() = std::move(strings);
}

} // namespace platform

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    // The kernel32 handle from GetModuleHandleA is refused here as well; only null and the
    // program's handle have a file name.
    if (hModule != nullptr && hModule != platform::kProgramModule) {
        SetLastError(platform::kErrorModNotFound);
        return 0;
    }
    std::string self;
    if (!platform::ProgramPath(self)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // A program at /opt/app/run is reported as C:\opt\app\run.
    std::string name = platform::WindowsPathOf(self);
    // Must come before the copy below, where nSize - 1 would wrap for a size of 0.
    if (lpFilename == nullptr || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equal is already too small because of the NUL. "C:\app" has 6 characters: nSize 7 holds it,
    // while nSize 6 yields "C:\ap" and answers 6.
    if (name.size() >= nSize) {
        std::memcpy(lpFilename, name.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size());
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    if (lpModuleName == nullptr)
        return platform::kProgramModule;
    size_t len = std::strlen(lpModuleName);
    if (platform::EqualNoCase(lpModuleName, len, "kernel32") || platform::EqualNoCase(lpModuleName, len, "kernel32.dll"))
        return platform::kKernelModule;
    SetLastError(platform::kErrorModNotFound);
    return nullptr;
}

DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle)
{
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    if (!platform::IsProgramFile(lptstrFilename))
        return 0;
    if (!platform::HasVersionStrings()) {
        SetLastError(platform::kErrorResourceTypeNotFound);
        return 0;
    }
    // Measures a block that is really built, so the size follows any change to the layout.
    return static_cast<DWORD>(platform::BuildBlock().size());
}

BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD /*dwHandle*/, DWORD dwLen, LPVOID lpData)
{
    if (lpData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!platform::IsProgramFile(lptstrFilename))
        return FALSE;
    if (!platform::HasVersionStrings()) {
        SetLastError(platform::kErrorResourceTypeNotFound);
        return FALSE;
    }
    std::vector<char> block = platform::BuildBlock();
    // A larger buffer is fine, and bytes past the block are left alone. Nothing is written when it
    // is too small.
    if (dwLen < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpData, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen)
{
    // Cleared before any check, so a failed call leaves no stale pointer or length with the
    // caller.
    if (lplpBuffer != nullptr)
        *lplpBuffer = nullptr;
    if (puLen != nullptr)
        *puLen = 0;
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* base = static_cast<const unsigned char*>(pBlock);
    // No buffer length is passed in, so the caller must hand over a complete block; its own size
    // field bounds the walk.
    if (std::memcmp(base, platform::kSignature, 4) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every read stays within the size the block declares.
    const size_t size = platform::GetU32(base + 4);
    if (size < platform::kHeaderSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint32_t count = platform::GetU32(base + 8);
    size_t pos = platform::kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // pos never exceeds size, because it only advances after a check like this one. That keeps
        // the unsigned subtraction from wrapping.
        if (size - pos < 4)
            break;
        size_t keyLen = platform::GetU32(base + pos);
        pos += 4;
        // Lengths include the NUL, so even an empty key has length 1. Zero means a malformed
        // block, and keyLen - 1 below would wrap.
        if (keyLen == 0 || size - pos < keyLen)
            break;
        const char* key = reinterpret_cast<const char*>(base + pos);
        pos += keyLen;
        if (size - pos < 4)
            break;
        size_t valueLen = platform::GetU32(base + pos);
        pos += 4;
        if (valueLen == 0 || size - pos < valueLen)
            break;
        const unsigned char* value = base + pos;
        pos += valueLen;
        // The query must equal a whole key; there is no walk through a tree, so a parent path
        // finds nothing unless registered itself. If keys differ only in case, the first in map
        // order wins.
        if (platform::EqualNoCase(key, keyLen - 1, lpSubBlock)) {
            *lplpBuffer = const_cast<unsigned char*>(value);
            if (puLen != nullptr)
                *puLen = static_cast<UINT>(valueLen);
            return TRUE;
        }
    }
    // Reached by a missing key and by a walk cut short on a malformed entry alike.
    SetLastError(platform::kErrorResourceTypeNotFound);
    return FALSE;
}
