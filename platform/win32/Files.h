// Files and folders: open, read, write, seek, copy, delete, attributes, folder
// searches with Windows wildcards, the current folder, free space, volume facts
// and file times.
//
// Every name is a Windows path and goes through platform::MapPath, so ".\x"
// and "C:\game\x" work and names are found without regard to case. Failures
// set the thread's last error as Windows does.
#pragma once

#include "win32/WinTypes.h"

// Error codes of the file calls that the base list does not carry.
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIRECTORY = 267;

// Only ever passed as null by the code; declared, not defined, so that any
// other header may give the full definition.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Asynchronous I/O is not supported: the parameter must be null.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// ---- Access, sharing, creation -------------------------------------------
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Accepted and ignored, except FILE_FLAG_BACKUP_SEMANTICS, which lets
// CreateFileA open a folder.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// ---- Open, read, write ----------------------------------------------------
// dwDesiredAccess 0 opens for existence and size queries only. A folder opens
// only with FILE_FLAG_BACKUP_SEMANTICS (else ERROR_ACCESS_DENIED). Sharing
// flags are accepted and not enforced. Answers INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reading at or past the end answers TRUE with 0 bytes read.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
// With lpDistanceToMoveHigh null the distance is a signed 32-bit value; with
// it the two form one signed 64-bit distance and the high part of the new
// position is written back. Answers the low part of the new position, or
// INVALID_SET_FILE_POINTER with the last error set (a valid low part equal to
// 0xFFFFFFFF leaves the last error at NO_ERROR).
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
// Answers the low 32 bits of the size and stores the high part when asked.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
// Writes the file's data through to the disc. A handle needs write access; a
// folder opened with GENERIC_WRITE and FILE_FLAG_BACKUP_SEMANTICS may be
// flushed too, which makes the names made in it last.
BOOL FlushFileBuffers(HANDLE hFile);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE hFile);

// ---- File times ------------------------------------------------------------
// FILETIME counts 100-nanosecond steps since 1 January 1601 (UTC).
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                 LPFILETIME lpLastWriteTime);
// Sets the access and write times; the creation time cannot be set here and
// is ignored. Null leaves a time as it is.
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);

// ---- Names in folders ------------------------------------------------------
BOOL DeleteFileA(LPCSTR lpFileName);
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// Renames a file or folder; fails with ERROR_ALREADY_EXISTS when the new name
// is taken.
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
// MoveFileA; with MOVEFILE_REPLACE_EXISTING a file that has the new name is
// replaced in one step (a folder is not). No other flag has an effect.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryA(LPCSTR lpPathName);
// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_READONLY when the
// owner may not write, FILE_ATTRIBUTE_NORMAL for a plain writable file.
DWORD GetFileAttributesA(LPCSTR lpFileName);
// Only FILE_ATTRIBUTE_READONLY has an effect: it clears or restores the
// owner's write permission.
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

// ---- Searches ---------------------------------------------------------------
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using PWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// The folder part of the pattern is a path; the last part is a wildcard
// ('*' any run, '?' one character) matched without regard to case, where
// "*.*" matches every name and "*." the names without an extension. Entries
// come sorted by name, "." and ".." first when they match. The listing is
// taken whole at FindFirstFileA. ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder is missing; FindNextFileA ends with
// ERROR_NO_MORE_FILES. The handle is freed by FindClose.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// ---- Current folder and full names -----------------------------------------
// Answers "C:\..." with backslashes: the characters copied without the NUL,
// or, when the buffer is too small, the size needed including the NUL (the
// buffer is then left alone).
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// Makes a name absolute ("C:\..."), folding "." and ".." by text; nothing
// needs to exist. *lpFilePart (when asked) points at the last component in
// the buffer, or is null when the name ends in a separator.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
// The temporary folder ($TMPDIR or /tmp) as "C:\...\", ending in a backslash.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// ---- Drives and volumes -----------------------------------------------------
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x1;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x2;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x4;
constexpr DWORD FILE_PERSISTENT_ACLS = 0x8;

// The root null means the current folder's disc. Each count is clamped to
// 32 bits.
BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;
BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
// Answers for "C:\" and for any existing folder given as a root; the name
// must end in a backslash, as on Windows.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
// DRIVE_FIXED for C: and for existing folders, DRIVE_NO_ROOT_DIR otherwise.
// Null means the current folder.
UINT GetDriveTypeA(LPCSTR lpRootPathName);

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// Stores the mode and answers the previous one; there are no system error
// boxes to switch off here.
UINT SetErrorMode(UINT uMode);

namespace platform {

// Exchanges what two existing names stand for (files or folders, on one file
// system) in one step: at no moment does either name stand for nothing, or
// for both. Windows has no such call; the save relies on it to replace a
// folder whole. FALSE with ERROR_NOT_SUPPORTED where the file system cannot
// exchange (the caller then does without), ERROR_NOT_SAME_DEVICE across file
// systems, ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a missing name.
BOOL ExchangeFileNames(LPCSTR lpFirstName, LPCSTR lpSecondName);

// The name test of FindFirstFileA: whether name matches the Windows wildcard
// pattern, without regard to case.
bool WildcardMatch(const char* pattern, const char* name);

} // namespace platform
