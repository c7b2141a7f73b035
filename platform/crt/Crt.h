// The C run-time behaviour the code relies on where glibc differs.
//
// Random numbers: the game calls crt::rand() and crt::srand() (one generator
// per thread, each starting from seed 1, as the original run time): glibc owns the
// unqualified names and its generator gives another sequence and range.
// RAND_MAX is redefined to the original's 0x7FFF once <cstdlib> is in.
//
// Case-insensitive comparisons fold to lower case, so '_' (0x5F) sorts before
// the letters: _stricmp("A_", "AB") < 0.
//
// Files: the MSVC low-level calls (_open, _read, ...) and crt::fopen take
// Windows paths and map them through the path layer; handles are POSIX file
// descriptors and FILE* streams of glibc, so fread, fseek, ftell and fclose
// work on the latter as usual. Text mode is accepted and read as binary.
#pragma once

#include "win32/WinTypes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#undef RAND_MAX
#define RAND_MAX 0x7FFF

namespace crt {

// The original's linear congruential generator, one per process, seed 1 at
// start: state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF.
int rand();
void srand(unsigned int seed);

// Flushes the standard streams and ends the process at once with exit code 3,
// the original's abnormal-exit code; static destructors and atexit handlers
// do not run.
[[noreturn]] void AbortProcess();

// fopen of a Windows path. The mode's 'b' and 't' are accepted; a mode that
// reads needs the file to exist, one that writes or appends may create it.
FILE* fopen(const char* path, const char* mode);

} // namespace crt

// ---- Strings --------------------------------------------------------------
constexpr int _MAX_PATH = 260;
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;

// Compare folding ASCII letters to lower case; answer <0, 0 or >0.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
int _strcmpi(const char* a, const char* b);
int _stricoll(const char* a, const char* b);
// Convert ASCII letters in place; answer s.
char* _strupr(char* s);
char* _strlwr(char* s);

// Multibyte comparisons over single-byte text: bytes compared unsigned;
// _mbsicmp folds ASCII letters.
int _mbscmp(const unsigned char* a, const unsigned char* b);
int _mbsicmp(const unsigned char* a, const unsigned char* b);
int _mbscmp(const char* a, const char* b);
int _mbsicmp(const char* a, const char* b);

// Number to text in radix 2..36 (lower-case digits). A negative value gets a
// '-' only in radix 10; in other radixes its 32-bit pattern is written as
// unsigned. Another radix writes "". Answer buffer.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);
char* _ultoa(ULONG value, char* buffer, int radix);
char* _i64toa(int64_t value, char* buffer, int radix);
int64_t _atoi64(const char* text);

// Splits a path into drive ("X:"), folder (up to and including the last '\'
// or '/'), name and extension (from the last '.' of the name on); any output
// may be null and each is cut to its _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts: a ':' after the drive letter, a '\' after a folder that
// lacks one, a '.' before an extension that lacks one. At most _MAX_PATH - 1
// characters are written.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// As snprintf, except: when the text fills the buffer exactly no NUL is
// written and the answer is count; when it does not fit, count characters are
// written without NUL and the answer is -1.
int _snprintf(char* buffer, size_t count, const char* format, ...) __attribute__((format(printf, 3, 4)));
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// ---- Low-level files --------------------------------------------------------
constexpr int _O_RDONLY = 0x0000;
constexpr int _O_WRONLY = 0x0001;
constexpr int _O_RDWR = 0x0002;
constexpr int _O_APPEND = 0x0008;
constexpr int _O_CREAT = 0x0100;
constexpr int _O_TRUNC = 0x0200;
constexpr int _O_EXCL = 0x0400;
constexpr int _O_TEXT = 0x4000;
constexpr int _O_BINARY = 0x8000;
constexpr int _S_IREAD = 0x0100;
constexpr int _S_IWRITE = 0x0080;

// Answers a file descriptor, or -1 with errno set (ENOENT when the file or a
// folder is missing). pmode (_S_IREAD, _S_IWRITE) is read only with _O_CREAT.
int _open(const char* path, int oflag, ...);
int _close(int fd);
// Answer the bytes moved, 0 at the end, -1 on error.
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
// origin is SEEK_SET, SEEK_CUR or SEEK_END; answer the new position or -1.
LONG _lseek(int fd, LONG offset, int origin);
LONG _tell(int fd);
LONG _filelength(int fd);
// mode 0 exists, 2 writable, 4 readable, 6 both; answer 0 or -1.
int _access(const char* path, int mode);
int _unlink(const char* path);
