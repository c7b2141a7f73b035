/*
 * Implements file access in the MFC style over POSIX descriptors and stdio streams. A Windows path
 * goes through platform::MapPath to a POSIX name, OpenRaw opens it and keeps the descriptor in
 * m_hFile, and CStdioFile then wraps that same descriptor in a FILE* and does the CR LF
 * translation itself. Failures travel from errno to a Windows error code and from there to a
 * CFileException cause, which is either stored in the caller's exception object or thrown by
 * pointer. A file must be open before it is read, written or positioned; OpenDescriptor throws
 * invalidFile otherwise. The closing paths reset m_hFile, so a descriptor is given back once.
 */
#include "mfc/File.h"

#include "win32/PathMap.h"
#include "win32/Threads.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD kErrorLockViolation = 33;
// Reported by both Seek methods when the target lies before the start of the file;
// OsErrorToException turns it into badSeek.
constexpr DWORD kErrorNegativeSeek = 131;

// First half of the error translation; OsErrorToException is the second. ENOSPC, for example,
// becomes ERROR_DISK_FULL here and diskFull there. An errno not listed becomes
// ERROR_INVALID_FUNCTION, which ends as the generic cause. EIO maps to a write fault for reads as
// well, and both fault codes give hardIO.
DWORD ErrnoToWinError(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EIO:
        return ERROR_WRITE_FAULT;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Takes the errno value as an argument, so a caller can save it before other calls overwrite it.
[[noreturn]] void ThrowErrno(int err, const CString& fileName)
{
    CFileException::ThrowOsError(static_cast<LONG>(ErrnoToWinError(err)), fileName);
}

// Sets the thread's last error as well as the exception, so code that looks at either sees the
// same code. The exception is made with new and thrown as a pointer, so handlers catch
// CFileException* and release it through Delete.
[[noreturn]] void ThrowCause(int cause, LONG osError, const CString& fileName)
{
    SetLastError(static_cast<DWORD>(osError));
    throw new CFileException(cause, osError, fileName);
}

// The lseek/fseek origin of a seek's from-argument; anything else is a bad seek.
int SeekOrigin(UINT nFrom, const CString& fileName)
{
    switch (nFrom) {
    case CFile::begin:
        return SEEK_SET;
    case CFile::current:
        return SEEK_CUR;
    case CFile::end:
        return SEEK_END;
    default:
        ThrowCause(CFileException::badSeek, static_cast<LONG>(ERROR_INVALID_PARAMETER), fileName);
    }
}

// The absolute Windows form of a path as the code wrote it: C:\ for the root,
// the current folder in front of a relative path, "." and ".." resolved. The
// current folder is the path layer's unless the caller has it (currentFolder).
CString FullWindowsPath(LPCSTR path, const std::string* currentFolder = nullptr)
{
    // A null path counts as an empty relative path and so yields the current folder.
    std::string p = path == nullptr ? std::string() : std::string(path);
    for (char& c : p)
        if (c == '/')
            c = '\\';
    std::string drive = "C:";
    std::string rest;
    // A drive letter is kept in upper case, and what follows it is taken from the root even
    // without a backslash: "c:data/x.txt" gives drive "C:" and rest "\data\x.txt", hence
    // "C:\data\x.txt".
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        drive = p.substr(0, 2);
        if (drive[0] >= 'a')
            drive[0] = static_cast<char>(drive[0] - 'a' + 'A');
        rest = p.substr(2);
        if (rest.empty() || rest[0] != '\\')
            rest = "\\" + rest;
    } else if (!p.empty() && p[0] == '\\') {
        rest = p;
    } else {
        std::string here;
        if (currentFolder != nullptr) {
            here = *currentFolder;
        } else if (!platform::CurrentFolder(here)) {
            here = "/";
        }
        for (char& c : here)
            if (c == '/')
                c = '\\';
        if (here.empty() || here.back() != '\\')
            here += '\\';
        rest = here + p;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes rest.size(), where the last part may be empty; start then moves to one
    // past the size and the loop ends. Empty parts from doubled or trailing backslashes are
    // dropped, and ".." at the root has nothing to remove and is ignored.
    while (start <= rest.size()) {
        size_t stop = rest.find('\\', start);
        if (stop == std::string::npos)
            stop = rest.size();
        const std::string part = rest.substr(start, stop - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = stop + 1;
    }
    std::string full = drive;
    for (const std::string& part : parts)
        full += "\\" + part;
    // With no parts left the result would be a bare "C:", so the root's backslash is added here.
    if (parts.empty())
        full += "\\";
    return CString(full.c_str());
}

// Shared by both forms of GetStatus, which differ just in how they obtain the stat data and the
// full name.
void FillStatus(const struct stat& st, const CString& fullName, CFileStatus& status)
{
    status.m_ctime = CTime(static_cast<int64_t>(st.st_ctime));
    status.m_mtime = CTime(static_cast<int64_t>(st.st_mtime));
    status.m_atime = CTime(static_cast<int64_t>(st.st_atime));
    // m_size is a signed 32-bit value here, so a larger file is reported as 0x7FFFFFFF: a 3 GB
    // file shows 2147483647 bytes, not a negative size.
    status.m_size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(st.st_size);
    BYTE attribute = CFile::normal;
    if (S_ISDIR(st.st_mode))
        attribute |= CFile::directory;
    // Just the owner's write bit decides readOnly, the same bit that SetStatus gives back when it
    // clears the attribute.
    if ((st.st_mode & S_IWUSR) == 0)
        attribute |= CFile::readOnly;
    status.m_attribute = attribute;
    status.m_padding = 0;
    // A name too long for the fixed buffer is cut, leaving room for the terminator written below.
    const size_t n = std::min(static_cast<size_t>(fullName.GetLength()), sizeof(status.m_szFullName) - 1);
    std::memcpy(status.m_szFullName, static_cast<LPCSTR>(fullName), n);
    status.m_szFullName[n] = '\0';
}

} // namespace

// ---- CFileException ---------------------------------------------------------

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

// The buffer is optional: without one the help context is still zeroed and the answer is FALSE. A
// message longer than nMaxError is cut and still terminated by snprintf.
BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    // Indexed directly by m_cause, so the order of the texts must follow the numbering of the
    // causes. A cause outside the table uses the generic text.
    static const char* const kTexts[] = {
        "No error occurred",
        "An unspecified error occurred while accessing %s",
        "%s was not found",
        "%s contains an invalid path",
        "%s could not be opened because there are too many open files",
        "Access to %s was denied",
        "An invalid file handle was associated with %s",
        "%s could not be removed because it is the current directory",
        "%s could not be created because the directory is full",
        "Seek failed on %s",
        "A hardware I/O error was reported while accessing %s",
        "A sharing violation occurred while accessing %s",
        "A locking violation occurred while accessing %s",
        "Disk full while accessing %s",
        "An attempt was made to access %s past its end",
    };
    const int count = static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]));
    const char* text = (m_cause >= 0 && m_cause < count) ? kTexts[m_cause] : kTexts[generic];
    const char* name = m_strFileName.IsEmpty() ? "an unnamed file" : static_cast<LPCSTR>(m_strFileName);
    std::snprintf(lpszError, nMaxError, text, name);
    return TRUE;
}

// Several codes share one cause, so the original code stays in m_lOsError for callers that need
// the difference. Codes without a case, such as ERROR_DIR_NOT_EMPTY or ERROR_INVALID_PARAMETER,
// come out as generic.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (static_cast<DWORD>(lOsError)) {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case kErrorLockViolation:
        return lockViolation;
    case kErrorNegativeSeek:
        return badSeek;
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return hardIO;
    default:
        return generic;
    }
}

// Public way to raise an error when just the Windows code is known; the cause is derived from it.
// It does not return.
void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    ThrowCause(OsErrorToException(lOsError), lOsError, CString(lpszFileName));
}

// ---- CFile ------------------------------------------------------------------

CFile::CFile() : m_hFile(hFileNull) {}

// Open fills the local exception object instead of throwing. ThrowCause then builds a new one on
// the heap from its fields, because the local one is gone once the constructor is left.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        ThrowCause(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// A destructor must not throw, so an error from close is dropped here. Callers who need to hear of
// it call Close first.
CFile::~CFile()
{
    CloseRaw(false);
}

// Turns the stored handle into a descriptor, or throws invalidFile when nothing is open.
// CStdioFile's methods call it just for that check and ignore the result.
int CFile::OpenDescriptor() const
{
    if (m_hFile == hFileNull)
        ThrowCause(CFileException::invalidFile, static_cast<LONG>(ERROR_INVALID_HANDLE), m_strFileName);
    return static_cast<int>(m_hFile);
}

// Does the work of both Open methods. It reports failure by returning FALSE, with the reason in
// the last error and, if given, in pError; m_hFile and m_strFileName are set only after the last
// check has passed, so a failed open leaves the object closed. Opening an object that already
// holds a file is a fault of the caller and goes to MfcFault.
BOOL CFile::OpenRaw(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    platform::ThreadCheckpoint();
    if (m_hFile != hFileNull)
        platform::MfcFault("CFile::Open: a file is already open");

    const CString displayName(lpszFileName);
    // Single exit for failures, so that the last error and the caller's exception object agree.
    auto fail = [&](DWORD err) -> BOOL {
        SetLastError(err);
        if (pError != nullptr) {
            pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(err));
            pError->m_lOsError = static_cast<LONG>(err);
            pError->m_strFileName = displayName;
        }
        return FALSE;
    };

    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return fail(ERROR_PATH_NOT_FOUND);

    int access;
    // The low two bits hold the access mode; a value that matches none of the three modes is
    // refused before the path is looked at.
    switch (nOpenFlags & 3) {
    case modeRead:
        access = O_RDONLY;
        break;
    case modeWrite:
        access = O_WRONLY;
        break;
    case modeReadWrite:
        access = O_RDWR;
        break;
    default:
        return fail(ERROR_INVALID_PARAMETER);
    }
    int oflags = access | O_CLOEXEC;
    // An existing file is emptied when modeCreate stands alone and kept when modeNoTruncate is
    // added. Without modeCreate, modeNoTruncate has no effect and a missing file is an error.
    if (nOpenFlags & modeCreate) {
        oflags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            oflags |= O_TRUNC;
    }

    std::string posix;
    DWORD mapError = ERROR_PATH_NOT_FOUND;
    const platform::PathUse use = (nOpenFlags & modeCreate) ? platform::PathUse::Create : platform::PathUse::Existing;
    // The current folder a relative name was resolved against also makes
    // the file's full name below.
    std::string here;
    platform::EntryKind kind = platform::EntryKind::Unknown;
    if (!platform::MapPath(lpszFileName, posix, use, &mapError, &here, &kind))
        return fail(mapError);
    if (kind == platform::EntryKind::Folder)
        return fail(ERROR_ACCESS_DENIED); // a folder is not a file, as on Windows

    if (nOpenFlags & modeCreate)
        platform::FileStep();
    // The process umask still takes bits away from 0666, so a new file usually ends up as 0644
    // under a mask of 022.
    const int fd = ::open(posix.c_str(), oflags, 0666);
    if (fd < 0)
        return fail(ErrnoToWinError(errno));
    // Called even if the file was there before, since open with O_CREAT does not tell whether it
    // made one.
    if (nOpenFlags & modeCreate)
        platform::NoteNameChange();
    // The look-up saw a plain file already; otherwise the open one is asked
    // (its size is asked by GetLength alone, when wanted).
    struct stat st {};
    // POSIX lets a folder be opened for reading, so without this check a folder of unknown kind
    // would pass as a file and fail later, at the first read.
    if (kind != platform::EntryKind::File && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(fd);
        return fail(ERROR_ACCESS_DENIED);
    }
    m_hFile = static_cast<UINT>(fd);
    // Uses the folder MapPath resolved against, so the stored name belongs to the opened file even
    // if the current folder has changed since.
    m_strFileName = FullWindowsPath(lpszFileName, here.empty() ? nullptr : &here);
    if (pError != nullptr) {
        pError->m_cause = CFileException::none;
        pError->m_lOsError = -1;
    }
    return TRUE;
}

// Safe to call on a closed object, where it does nothing. The object is marked closed before any
// error is thrown, so neither a later Close nor the destructor can close the number again after
// another open has reused it.
void CFile::CloseRaw(bool mayThrow)
{
    if (m_hFile == hFileNull)
        return;
    const int fd = static_cast<int>(m_hFile);
    m_hFile = hFileNull;
    const int rc = ::close(fd);
    // Saved at once, because the string work below may change errno. The name is copied for the
    // same reason of order: it is cleared before the exception needs it.
    const int err = errno;
    const CString name = m_strFileName;
    m_strFileName.Empty();
    // EINTR is not reported: on Linux the descriptor is already released by then, and a retry
    // could hit a file opened elsewhere.
    if (rc != 0 && mayThrow && err != EINTR)
        ThrowErrno(err, name);
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    return OpenRaw(lpszFileName, nOpenFlags, pError);
}

void CFile::Close()
{
    platform::ThreadCheckpoint();
    CloseRaw(true);
}

void CFile::Abort()
{
    CloseRaw(false);
}

// Keeps reading until nCount bytes are there or the file ends, so a short count means the end, not
// a partial read. With 60 bytes left and 100 asked for, one read gives 60, the next gives 0, and
// the answer is 60.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    platform::ThreadCheckpoint();
    const int fd = OpenDescriptor();
    if (nCount == 0)
        return 0;
    if (lpBuf == nullptr)
        platform::MfcFault("CFile::Read: null buffer");
    char* out = static_cast<char*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        const ssize_t n = ::read(fd, out + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            // OpenDescriptor has already ruled out a closed file, so EBADF is reported as denied
            // access and not as an invalid handle.
            if (err == EBADF) // open for writing only
                ThrowCause(CFileException::accessDenied, static_cast<LONG>(ERROR_ACCESS_DENIED), m_strFileName);
            ThrowErrno(err == EIO ? EIO : err, m_strFileName);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Returns only when all nCount bytes have been handed to the system; a partial write continues
// from where it stopped. If it throws, the bytes before the failure may already be in the file.
void CFile::Write(const void* lpBuf, UINT nCount)
{
    platform::ThreadCheckpoint();
    const int fd = OpenDescriptor();
    if (nCount == 0)
        return;
    if (lpBuf == nullptr)
        platform::MfcFault("CFile::Write: null buffer");
    platform::FileStep();
    const char* in = static_cast<const char*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(fd, in + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            if (err == EBADF) // open for reading only
                ThrowCause(CFileException::accessDenied, static_cast<LONG>(ERROR_ACCESS_DENIED), m_strFileName);
            ThrowErrno(err, m_strFileName);
        }
        // A write that makes no progress would loop forever, so it is treated as a full disk.
        if (n == 0)
            ThrowCause(CFileException::diskFull, static_cast<LONG>(ERROR_DISK_FULL), m_strFileName);
        done += static_cast<UINT>(n);
    }
}

// Answers the new position from the start of the file. Seeking past the end is allowed and does
// not change the length by itself; a later write there does.
LONG CFile::Seek(LONG lOff, UINT nFrom)
{
    platform::ThreadCheckpoint();
    const int fd = OpenDescriptor();
    const int whence = SeekOrigin(nFrom, m_strFileName);
    const off_t pos = ::lseek(fd, static_cast<off_t>(lOff), whence);
    if (pos < 0) {
        if (errno == EINVAL) // before the start; the position is unchanged
            ThrowCause(CFileException::badSeek, static_cast<LONG>(kErrorNegativeSeek), m_strFileName);
        ThrowErrno(errno, m_strFileName);
    }
    return static_cast<LONG>(pos);
}

DWORD CFile::GetPosition() const
{
    const int fd = OpenDescriptor();
    const off_t pos = ::lseek(fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno, m_strFileName);
    return static_cast<DWORD>(pos);
}

// Asks the system for the size and so leaves the file position alone.
DWORD CFile::GetLength() const
{
    platform::ThreadCheckpoint();
    const int fd = OpenDescriptor();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowErrno(errno, m_strFileName);
    return static_cast<DWORD>(st.st_size);
}

// Shortens the file or extends it with zero bytes; the file position does not move.
void CFile::SetLength(DWORD dwNewLen)
{
    platform::ThreadCheckpoint();
    const int fd = OpenDescriptor();
    platform::FileStep();
    // Linux answers EINVAL for a descriptor not open for writing, so it is turned into EACCES to
    // come out as accessDenied instead of generic.
    if (::ftruncate(fd, static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(errno == EINVAL ? EACCES : errno, m_strFileName);
}

void CFile::Flush()
{
    // Writes go straight to the system; there is no buffer of our own.
}

CString CFile::GetFileName() const
{
    // Without a backslash ReverseFind gives -1, and Mid(0) then answers the whole name.
    const int slash = m_strFileName.ReverseFind('\\');
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    // Just the last extension goes: "a.tar.gz" gives "a.tar".
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

// Does not throw. On FALSE the status has been reset, unlike in the static form, which leaves
// rStatus untouched when it fails.
BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    platform::ThreadCheckpoint();
    rStatus = CFileStatus{};
    if (m_hFile == hFileNull)
        return FALSE;
    struct stat st {};
    if (::fstat(static_cast<int>(m_hFile), &st) != 0)
        return FALSE;
    FillStatus(st, m_strFileName, rStatus);
    return TRUE;
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus)
{
    platform::ThreadCheckpoint();
    std::string posix;
    if (lpszFileName == nullptr || !platform::MapPath(lpszFileName, posix, platform::PathUse::Existing))
        return FALSE;
    struct stat st {};
    if (::stat(posix.c_str(), &st) != 0) {
        SetLastError(ErrnoToWinError(errno));
        return FALSE;
    }
    FillStatus(st, FullWindowsPath(lpszFileName), rStatus);
    return TRUE;
}

// Applies the access time, the modification time and the readOnly attribute; the other fields of
// status are not used. The times are set first, so a failure in chmod leaves them changed.
void CFile::SetStatus(LPCSTR lpszFileName, const CFileStatus& status)
{
    platform::ThreadCheckpoint();
    const CString name(lpszFileName);
    std::string posix;
    DWORD err = ERROR_PATH_NOT_FOUND;
    if (lpszFileName == nullptr || !platform::MapPath(lpszFileName, posix, platform::PathUse::Existing, &err))
        CFileException::ThrowOsError(static_cast<LONG>(err), name);
    struct stat st {};
    if (::stat(posix.c_str(), &st) != 0)
        ThrowErrno(errno, name);

    // A time of zero means "leave as it is": UTIME_OMIT makes utimensat skip that one, and with
    // both zero the call is not made.
    if (status.m_mtime.GetTime() != 0 || status.m_atime.GetTime() != 0) {
        struct timespec times[2] = {};
        times[0].tv_sec = static_cast<time_t>(status.m_atime.GetTime());
        times[0].tv_nsec = status.m_atime.GetTime() != 0 ? 0 : UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(status.m_mtime.GetTime());
        times[1].tv_nsec = status.m_mtime.GetTime() != 0 ? 0 : UTIME_OMIT;
        if (::utimensat(AT_FDCWD, posix.c_str(), times, 0) != 0)
            ThrowErrno(errno, name);
    }
    // Folders keep their mode. For a file, setting readOnly takes write permission from everyone,
    // and clearing it returns it to the owner alone: 0664 becomes 0444 and then 0644. The chmod is
    // skipped when nothing changes.
    if (!S_ISDIR(st.st_mode)) {
        mode_t mode = st.st_mode & 07777;
        if (status.m_attribute & readOnly)
            mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
        else
            mode |= S_IWUSR;
        if (mode != (st.st_mode & 07777)) {
            platform::FileStep();
            if (::chmod(posix.c_str(), mode) != 0)
                ThrowErrno(errno, name);
        }
    }
}

void CFile::Remove(LPCSTR lpszFileName)
{
    platform::ThreadCheckpoint();
    const CString name(lpszFileName);
    std::string posix;
    DWORD err = ERROR_PATH_NOT_FOUND;
    if (lpszFileName == nullptr || !platform::MapPath(lpszFileName, posix, platform::PathUse::Existing, &err))
        CFileException::ThrowOsError(static_cast<LONG>(err), name);
    platform::FileStep();
    const int rc = ::unlink(posix.c_str());
    // Kept before NoteNameChange runs, since that call may overwrite errno. The note is made
    // whether or not unlink succeeded.
    const int unlinkError = errno;
    platform::NoteNameChange();
    if (rc != 0)
        ThrowErrno(unlinkError, name);
}

// Moves or renames without replacing an existing target. Errors carry the old name, also when the
// new one is at fault.
void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    platform::ThreadCheckpoint();
    const CString oldName(lpszOldName);
    std::string from;
    std::string to;
    DWORD err = ERROR_PATH_NOT_FOUND;
    if (lpszOldName == nullptr || !platform::MapPath(lpszOldName, from, platform::PathUse::Existing, &err))
        CFileException::ThrowOsError(static_cast<LONG>(err), oldName);
    if (lpszNewName == nullptr || !platform::MapPath(lpszNewName, to, platform::PathUse::Create, &err))
        CFileException::ThrowOsError(static_cast<LONG>(err), oldName);
    // Both names lead to the same entry, so the mapped new name would make the rename do nothing.
    // With from "/d/readme.txt" and the new name "C:\d\README.TXT", the part after the last
    // separator gives "/d/README.TXT". If the spelling is equal too, there is nothing to do.
    if (to == from) {
        // Only the case changes: the new name's last component as written.
        std::string given(lpszNewName);
        const size_t cut = given.find_last_of("\\/");
        const size_t slash = from.find_last_of('/');
        to = from.substr(0, slash + 1) + (cut == std::string::npos ? given : given.substr(cut + 1));
        if (to == from)
            return;
    } else {
        // POSIX rename silently replaces an existing file, so a taken name is refused here. lstat
        // also notices a symbolic link whose target is gone.
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0)
            CFileException::ThrowOsError(static_cast<LONG>(ERROR_ALREADY_EXISTS), oldName);
    }
    platform::FileStep();
    const int rc = ::rename(from.c_str(), to.c_str());
    const int renameError = errno;
    platform::NoteNameChange();
    if (rc != 0)
        ThrowErrno(renameError, oldName);
}

// ---- CStdioFile -------------------------------------------------------------

CStdioFile::CStdioFile() : m_pStream(nullptr), m_bText(true) {}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_pStream(nullptr), m_bText(true)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        ThrowCause(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// fclose writes out the buffer and closes the descriptor too. m_hFile must be reset here, or the
// base destructor would close the same number a second time.
CStdioFile::~CStdioFile()
{
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
    }
}

// Opens the descriptor first and then puts a stream on it; from then on the stream owns the
// descriptor. If the stream cannot be made, the descriptor is closed again and the failure is
// reported just as OpenRaw does.
BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (!OpenRaw(lpszFileName, nOpenFlags, pError))
        return FALSE;
    const char* mode = "rb";
    if ((nOpenFlags & 3) == modeWrite)
        mode = "wb"; // fdopen never truncates: modeCreate did that already
    else if ((nOpenFlags & 3) == modeReadWrite)
        mode = "r+b";
    m_pStream = ::fdopen(static_cast<int>(m_hFile), mode);
    if (m_pStream == nullptr) {
        // Taken before CloseRaw, whose close call may change errno.
        const DWORD err = ErrnoToWinError(errno);
        CloseRaw(false);
        SetLastError(err);
        if (pError != nullptr) {
            pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(err));
            pError->m_lOsError = static_cast<LONG>(err);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // Text mode is the default; only typeBinary turns the CR LF translation off.
    m_bText = (nOpenFlags & typeBinary) == 0;
    return TRUE;
}

// Buffered data is written here at the latest, so an error from an earlier Write may first show up
// in this call. The members are cleared before fclose, and the object is closed even when it
// throws.
void CStdioFile::Close()
{
    platform::ThreadCheckpoint();
    if (m_pStream == nullptr) {
        CFile::Close();
        return;
    }
    FILE* stream = m_pStream;
    const CString name = m_strFileName;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_strFileName.Empty();
    if (std::fclose(stream) != 0)
        ThrowErrno(errno, name);
}

// Ignores errors, but fclose still tries to write what is buffered. The base call finds m_hFile
// already reset and does nothing, unless there was no stream.
void CStdioFile::Abort()
{
    if (m_pStream != nullptr) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
        m_hFile = hFileNull;
        m_strFileName.Empty();
    }
    CFile::Abort();
}

// Source of characters for text reads and both ReadString methods; the caller has checked that the
// file is open. In text mode "a\r\nb" comes out as a, LF, b, while a CR without LF stays: the
// character after it is pushed back for the next call. The result is an int so that byte 0xFF
// stays distinct from EOF.
int CStdioFile::GetChar()
{
    int c = std::getc(m_pStream);
    if (c == EOF) {
        if (std::ferror(m_pStream)) {
            // Clears the sticky error flag, so that a later read is judged on its own result.
            std::clearerr(m_pStream);
            ThrowCause(CFileException::hardIO, static_cast<LONG>(ERROR_READ_FAULT), m_strFileName);
        }
        return EOF;
    }
    if (c == '\r' && m_bText) {
        const int next = std::getc(m_pStream);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            std::ungetc(next, m_pStream);
    }
    return c;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    platform::ThreadCheckpoint();
    OpenDescriptor();
    if (nCount == 0)
        return 0;
    if (lpBuf == nullptr)
        platform::MfcFault("CStdioFile::Read: null buffer");
    char* out = static_cast<char*>(lpBuf);
    if (!m_bText) {
        const size_t n = std::fread(out, 1, nCount, m_pStream);
        if (n < nCount && std::ferror(m_pStream)) {
            const int err = errno;
            std::clearerr(m_pStream);
            ThrowErrno(err == EBADF ? EACCES : err, m_strFileName);
        }
        return static_cast<UINT>(n);
    }
    // nCount counts characters after translation: asking for 3 from "a\r\nb" returns 3 but moves 4
    // bytes through the file.
    UINT done = 0;
    while (done < nCount) {
        const int c = GetChar();
        if (c == EOF)
            break;
        out[done++] = static_cast<char>(c);
    }
    return done;
}

// Passes bytes on untranslated. They may stay in the stream's buffer, so success here does not yet
// mean they have reached the system.
void CStdioFile::WriteRaw(const void* data, size_t size)
{
    if (size == 0)
        return;
    if (std::fwrite(data, 1, size, m_pStream) != size) {
        const int err = errno;
        std::clearerr(m_pStream);
        ThrowErrno(err == EBADF ? EACCES : err, m_strFileName);
    }
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    platform::ThreadCheckpoint();
    OpenDescriptor();
    if (nCount == 0)
        return;
    if (lpBuf == nullptr)
        platform::MfcFault("CStdioFile::Write: null buffer");
    const char* in = static_cast<const char*>(lpBuf);
    if (!m_bText) {
        WriteRaw(in, nCount);
        return;
    }
    // Writes the runs between line feeds in one piece and puts CR LF for each LF: "a\nb" goes out
    // as "a", CR LF, "b". An empty run is fine, as WriteRaw ignores size 0. A CR already in front
    // of an LF is written as well, so text callers pass LF alone.
    UINT start = 0;
    for (UINT i = 0; i < nCount; ++i) {
        if (in[i] == '\n') {
            WriteRaw(in + start, i - start);
            WriteRaw("\r\n", 2);
            start = i + 1;
        }
    }
    WriteRaw(in + start, nCount - start);
}

// Offsets are bytes in the file, so a CR LF counts as two even in text mode. fseek also writes out
// pending output, and it or a flush is needed when switching from writing to reading on a
// read-write stream.
LONG CStdioFile::Seek(LONG lOff, UINT nFrom)
{
    platform::ThreadCheckpoint();
    OpenDescriptor();
    const int whence = SeekOrigin(nFrom, m_strFileName);
    if (std::fseek(m_pStream, static_cast<long>(lOff), whence) != 0) {
        if (errno == EINVAL)
            ThrowCause(CFileException::badSeek, static_cast<LONG>(kErrorNegativeSeek), m_strFileName);
        ThrowErrno(errno, m_strFileName);
    }
    return static_cast<LONG>(std::ftell(m_pStream));
}

DWORD CStdioFile::GetPosition() const
{
    OpenDescriptor();
    const long pos = std::ftell(m_pStream);
    if (pos < 0)
        ThrowErrno(errno, m_strFileName);
    return static_cast<DWORD>(pos);
}

DWORD CStdioFile::GetLength() const
{
    platform::ThreadCheckpoint();
    OpenDescriptor();
    // Through the stream, so that buffered writes count.
    const long here = std::ftell(m_pStream);
    // Moves to the end to learn the length; the old position is put back below, so the caller
    // notices no move.
    if (here < 0 || std::fseek(m_pStream, 0, SEEK_END) != 0)
        ThrowErrno(errno, m_strFileName);
    const long length = std::ftell(m_pStream);
    std::fseek(m_pStream, here, SEEK_SET);
    return static_cast<DWORD>(length < 0 ? 0 : length);
}

void CStdioFile::SetLength(DWORD dwNewLen)
{
    platform::ThreadCheckpoint();
    OpenDescriptor();
    // Buffered bytes must go out before the cut; written afterwards, they could make the file
    // longer again.
    if (std::fflush(m_pStream) != 0)
        ThrowErrno(errno, m_strFileName);
    CFile::SetLength(dwNewLen);
}

void CStdioFile::Flush()
{
    platform::ThreadCheckpoint();
    if (m_pStream != nullptr && std::fflush(m_pStream) != 0)
        ThrowErrno(errno, m_strFileName);
}

// Reads one line without its ending. FALSE means that the end was reached with nothing read, so an
// empty line still gives TRUE: "a\n\nb" yields "a", "", "b" and then FALSE.
BOOL CStdioFile::ReadString(CString& rString)
{
    platform::ThreadCheckpoint();
    OpenDescriptor();
    std::string line;
    bool ended = false;
    for (;;) {
        const int c = GetChar();
        if (c == EOF)
            break;
        if (c == '\n') {
            ended = true;
            break;
        }
        line += static_cast<char>(c);
    }
    // In binary mode the CR of a CR LF is still there.
    if (ended && !line.empty() && line.back() == '\r')
        line.pop_back();
    // The length is passed along, so a zero byte within the line does not cut it short.
    rString = CString(line.data(), static_cast<int>(line.size()));
    return (ended || !line.empty()) ? TRUE : FALSE;
}

// Unlike the CString form it keeps the LF, and it stores at most nMax - 1 characters plus the
// terminator. With nMax 4, "abcdef\n" arrives as "abc", "def" and "\n", so a missing LF tells the
// caller that the line goes on or the file has ended. Null is answered only at the end with
// nothing read.
LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    platform::ThreadCheckpoint();
    OpenDescriptor();
    if (lpsz == nullptr || nMax == 0)
        platform::MfcFault("CStdioFile::ReadString: no buffer");
    UINT n = 0;
    bool atEnd = false;
    while (n + 1 < nMax) {
        const int c = GetChar();
        if (c == EOF) {
            atEnd = true;
            break;
        }
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    return (n == 0 && atEnd) ? nullptr : lpsz;
}

// Adds no line ending of its own; an LF in the text is translated by Write in text mode.
void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (lpsz == nullptr)
        platform::MfcFault("CStdioFile::WriteString: null text");
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}
