/*
 * Carries the low-level file calls and crt::fopen over to POSIX. Calls that take a path first go
 * through Map, which leaves errno set on failure. Opens that may create or truncate, non-empty
 * writes and deletions announce themselves with platform::FileStep just before acting; where a
 * name may have appeared or gone, platform::NoteNameChange follows, with errno kept across it.
 */
#include "crt/Crt.h"

#include "win32/PathMap.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Map(const char* path, std::string& posixPath, platform::PathUse use)
{
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (!platform::MapPath(path, posixPath, use)) {
        errno = ENOENT;
        return false;
    }
    return true;
}

// Positions past 2 GiB do not fit the original's 32-bit answer.
LONG Narrow(off_t pos)
{
    // A failed seek passes through with the errno it set. 2147483647 is the last position that
    // fits; one more gives -1 with EOVERFLOW.
    if (pos < 0)
        return -1;
    if (pos > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    return static_cast<LONG>(pos);
}

} // namespace

int _open(const char* path, int oflag, ...)
{
    int pmode = _S_IREAD | _S_IWRITE;
    // The third argument may be read only when _O_CREAT says the caller passed one; otherwise
    // va_arg would be undefined.
    if ((oflag & _O_CREAT) != 0) {
        va_list args;
        va_start(args, oflag);
        pmode = va_arg(args, int);
        va_end(args);
    }
    int flags = O_CLOEXEC;
    switch (oflag & (_O_WRONLY | _O_RDWR)) {
    case _O_WRONLY:
        flags |= O_WRONLY;
        break;
    case _O_RDWR:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if ((oflag & _O_APPEND) != 0)
        flags |= O_APPEND;
    if ((oflag & _O_CREAT) != 0)
        flags |= O_CREAT;
    if ((oflag & _O_TRUNC) != 0)
        flags |= O_TRUNC;
    if ((oflag & _O_EXCL) != 0)
        flags |= O_EXCL;

    std::string posixPath;
    // Mapping comes before the step is announced, so a path that cannot be mapped counts as no
    // step.
    if (!Map(path, posixPath, (oflag & _O_CREAT) != 0 ? platform::PathUse::Create : platform::PathUse::Existing))
        return -1;
    // A file created without _S_IWRITE is read-only, as on Windows.
    mode_t mode = (pmode & _S_IWRITE) != 0 ? 0666 : 0444;
    // Opening without creating or truncating changes nothing on disc and is therefore no step.
    const bool changes = (flags & (O_CREAT | O_TRUNC)) != 0;
    if (changes)
        platform::FileStep();
    int fd;
    do {
        fd = ::open(posixPath.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    // O_CREAT does not tell whether the file was new, so each successful open with it is reported.
    if (fd >= 0 && (flags & O_CREAT) != 0) {
        const int err = errno;
        platform::NoteNameChange();
        errno = err;
    }
    return fd;
}

int _close(int fd)
{
    return ::close(fd);
}

int _read(int fd, void* buffer, unsigned int count)
{
    // The answer is an int, so a larger request is cut to what it can express; callers must expect
    // fewer bytes than asked.
    if (count > INT_MAX)
        count = INT_MAX;
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return static_cast<int>(n);
}

int _write(int fd, const void* buffer, unsigned int count)
{
    if (count > INT_MAX)
        count = INT_MAX;
    const char* p = static_cast<const char*>(buffer);
    unsigned int done = 0;
    if (count > 0)
        platform::FileStep();
    // Continues after short writes and interruptions. If 60 of 100 bytes are written before an
    // error, the answer is 60; -1 means that nothing was written.
    while (done < count) {
        ssize_t n = ::write(fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? static_cast<int>(done) : -1;
        done += static_cast<unsigned int>(n);
    }
    return static_cast<int>(done);
}

LONG _lseek(int fd, LONG offset, int origin)
{
    // Other origins are refused here, as Linux's lseek knows further ones such as SEEK_DATA.
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) {
        errno = EINVAL;
        return -1;
    }
    return Narrow(::lseek(fd, offset, origin));
}

LONG _tell(int fd)
{
    return Narrow(::lseek(fd, 0, SEEK_CUR));
}

LONG _filelength(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return -1;
    // Taking the size from fstat leaves the file position alone.
    return Narrow(st.st_size);
}

int _access(const char* path, int mode)
{
    // Only bits 2 and 4 are allowed, so mode 1 fails with EINVAL. F_OK is 0, so mode 0 tests
    // existence alone.
    if ((mode & ~6) != 0) {
        errno = EINVAL;
        return -1;
    }
    std::string posixPath;
    if (!Map(path, posixPath, platform::PathUse::Existing))
        return -1;
    int how = F_OK;
    if ((mode & 2) != 0)
        how |= W_OK;
    if ((mode & 4) != 0)
        how |= R_OK;
    return ::access(posixPath.c_str(), how) == 0 ? 0 : -1;
}

int _unlink(const char* path)
{
    std::string posixPath;
    if (!Map(path, posixPath, platform::PathUse::Existing))
        return -1;
    platform::FileStep();
    const int rc = ::unlink(posixPath.c_str());
    // The caller must see unlink's own errno, whatever the notification does to it; the
    // notification is made even when unlink fails.
    const int err = errno;
    platform::NoteNameChange();
    errno = err;
    return rc;
}

namespace crt {

FILE* fopen(const char* path, const char* mode)
{
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        errno = EINVAL;
        return nullptr;
    }
    // Keep what glibc reads the same way; 't' (text) and the original's
    // commit flags mean nothing here.
    std::string posixMode(1, mode[0]);
    // "r+b" becomes "r+be" and "wt" becomes "we".
    for (const char* p = mode + 1; *p != '\0'; ++p)
        if (*p == '+' || *p == 'b')
            posixMode += *p;
    // glibc's 'e' sets close-on-exec, matching the O_CLOEXEC in _open.
    posixMode += 'e';
    std::string posixPath;
    // "r+" does not count here: it can neither create nor empty the file on opening.
    const bool writes = mode[0] != 'r';
    if (!Map(path, posixPath, writes ? platform::PathUse::Create : platform::PathUse::Existing))
        return nullptr;
    // The stream's own writes are buffered past this layer; only its opening
    // (which may make or empty the file) is a step.
    if (writes)
        platform::FileStep();
    FILE* file = std::fopen(posixPath.c_str(), posixMode.c_str());
    if (file != nullptr && writes) {
        const int err = errno;
        platform::NoteNameChange();
        errno = err;
    }
    return file;
}

} // namespace crt
