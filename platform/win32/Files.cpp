/*
 * Carries out Win32 file, folder, search, time and drive calls with POSIX system calls. A typical
 * call maps its Windows name to a path, runs the system call and turns errno into a last-error
 * code. Open files and running searches are kernel objects behind handles; a call acquires the
 * object, uses it and releases it. Many steps that change the disc first pass through FileStep,
 * where a test hook can act, and calls that may change names report it through NoteNameChange
 * afterwards.
 */
#include "win32/Files.h"

#include "backend/TestHooks.h"
#include "win32/Handles.h"
#include "win32/PathMap.h"
#include "win32/Threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// ---- File steps ----------------------------------------------------------------

// The test's hook on the steps that change the disc (testhooks::
// SetFileStepHook). A step reads the flag alone on the usual path; the hook
// and the count are taken under the lock, the hook called outside it, so that
// a hook may itself use files.
std::atomic<bool> g_fileStepHooked{false};
std::mutex g_fileStepLock;
std::function<void(uint64_t)> g_fileStepHook;
uint64_t g_fileSteps = 0;

// testhooks::RefuseNameExchange.
std::atomic<bool> g_exchangeRefused{false};

// ---- Errors ----------------------------------------------------------------

DWORD ErrorFromErrno(int err, DWORD fallback)
{
    // Several errno values share one code, so a caller that needs a finer answer tests errno
    // itself. EEXIST gives ERROR_ALREADY_EXISTS here, while CreateFileA and CopyRegularFile answer
    // ERROR_FILE_EXISTS for it.
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBADF:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return fallback;
    }
}

// Must run straight after the failed call, since a later system call such as close may overwrite
// errno.
void SetErrnoError(DWORD fallback = ERROR_ACCESS_DENIED)
{
    SetLastError(ErrorFromErrno(errno, fallback));
}

// ---- Times -------------------------------------------------------------------

// 100-nanosecond steps between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;
// A FILETIME counts in steps of 100 ns, ten million to the second.
constexpr int64_t kTicksPerSecond = 10000000LL;

uint64_t ToU64(const FILETIME& ft)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FromU64(uint64_t v)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
}

FILETIME FileTimeFromTimespec(const timespec& ts)
{
    // One second and 500 ns after 1970 gives 10000000 + 5 + 116444736000000000 =
    // 116444736010000005. Moments before 1601 come out negative and are clamped to 0 below.
    int64_t ticks = static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 + kEpochDifference;
    return FromU64(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

timespec TimespecFromFileTime(const FILETIME& ft)
{
    // Dropping the top bit keeps the signed value from turning negative before the epoch is
    // subtracted.
    int64_t ticks = static_cast<int64_t>(ToU64(ft) & 0x7FFFFFFFFFFFFFFFull) - kEpochDifference;
    int64_t sec = ticks / kTicksPerSecond;
    int64_t rest = ticks % kTicksPerSecond;
    // C++ division rounds toward zero, but tv_nsec must not be negative. One tick before 1970
    // gives sec 0 and rest -1, which becomes sec -1 and rest 9999999, or 999999900 ns.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --sec;
    }
    timespec ts;
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rest * 100);
    return ts;
}

// Days from 1970-01-01 to the civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as months of the year before, so the year starts in March and a
    // leap day falls at its very end.
    y -= m <= 2;
    // The era is a block of 400 years, which has 146097 days. The shift by 399 makes the division
    // round down for negative years as well.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
    // March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, so era is 4, yoe 369, doy 306 and doe 135080. Then 4 *
    // 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Undoes DaysFromCivil: day 0 becomes 719468, which is era 4 and day 135080 of that era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before dividing by 365, so the last day of a leap year does not
    // spill into the next year. Day 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Finds the month from the day of the March-based year: day 306 gives 1532 / 153 = 10, which
    // is January, and the day works out as 306 - 306 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February move back into the next calendar year: 369 + 1600 + 1 = 1970.
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(unsigned y)
{
    // So 2000 is a leap year and 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The local zone's offset from UTC now, in seconds east. Windows converts
// with the bias in force now, not the one of the converted moment.
int64_t LocalOffsetSeconds()
{
    // A zone one hour east of UTC gives 3600. If the local time cannot be worked out the offset is
    // 0, and conversions leave the time as it is.
    time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}

// ---- Attributes ------------------------------------------------------------

DWORD AttributesFromStat(const struct stat& st)
{
    // A folder answers before its write bit is looked at, so it is not reported as read-only.
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    // The read-only attribute stands for the owner's write permission; the
    // owner is who the program runs as, and root writes regardless, so the
    // bit is what counts, not whether a write would succeed.
    if ((st.st_mode & S_IWUSR) == 0)
        return FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_NORMAL;
}

// Links are followed first, so a working link shows its target's status. After a false answer
// errno is the one lstat left.
bool StatPath(const std::string& path, struct stat& st)
{
    if (::stat(path.c_str(), &st) == 0)
        return true;
    // A dangling link is still a name in its folder.
    return ::lstat(path.c_str(), &st) == 0;
}

// True for a system call's zero result; otherwise sets the error from errno.
bool SysOk(int rc, DWORD fallback = ERROR_ACCESS_DENIED)
{
    if (rc == 0)
        return true;
    SetErrnoError(fallback);
    return false;
}

// Maps an existing name and reads its status: of a link itself, or of what
// it leads to. Sets the error on failure.
bool MapAndStat(LPCSTR name, std::string& path, struct stat& st, bool ofLink)
{
    if (!MapPath(name, path, PathUse::Existing))
        return false;
    return SysOk(ofLink ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st));
}

// ---- Copying ---------------------------------------------------------------

bool WriteAll(int fd, const char* data, size_t size)
{
    // write may take fewer bytes than offered, so the loop goes on with the rest. A signal that
    // interrupts it is no failure, and after a false answer errno still holds the cause.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the bytes, the permission bits and the write time of src to dst,
// creating dst (exclusively when failIfExists). A failed copy leaves no dst.
bool CopyRegularFile(const std::string& src, const std::string& dst, bool failIfExists)
{
    // The source is opened and examined before the target is created, so an unreadable source
    // leaves an existing target untouched.
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetErrnoError();
        return false;
    }
    struct stat st;
    if (::fstat(in, &st) != 0) {
        SetErrnoError();
        ::close(in);
        return false;
    }
    // O_EXCL also catches a target that appears after the caller's own check; without it O_TRUNC
    // empties a file that is already there.
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    FileStep();
    int out = ::open(dst.c_str(), flags, 0666);
    if (out < 0) {
        // The code is worked out before the source is closed, as close may change errno.
        DWORD code = errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno, ERROR_ACCESS_DENIED);
        ::close(in);
        SetLastError(code);
        return false;
    }
    // A second step, so that a hook can act while the target exists but is still empty.
    FileStep();
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    DWORD code = NO_ERROR;
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            code = ErrorFromErrno(errno, ERROR_READ_FAULT);
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            code = ErrorFromErrno(errno, ERROR_WRITE_FAULT);
            break;
        }
    }
    // Done after the last write, because writing would move the write time again. The mode is set
    // on the open descriptor, so a read-only source can be matched without blocking the copy, and
    // the umask does not trim it.
    if (ok) {
        ::fchmod(out, st.st_mode & 07777);
        timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // Some file systems report a failed write only at close, so this counts as a failed copy. An
    // earlier failure keeps its own code.
    if (::close(out) != 0 && ok) {
        ok = false;
        code = ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    }
    if (!ok)
        ::unlink(dst.c_str());
    NoteNameChange();
    // Set last, after the clean-up calls, so that none of them can replace it.
    if (!ok)
        SetLastError(code);
    return ok;
}

// The last component of a Windows name as written ("a\B.txt" gives "B.txt").
std::string LastComponent(const char* name)
{
    // Closing separators are stripped first, so "a\dir\" gives "dir" rather than nothing. The
    // colon counts as a cut too: "C:x" gives "x".
    std::string s(name);
    while (!s.empty() && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    size_t cut = s.find_last_of("\\/:");
    return cut == std::string::npos ? s : s.substr(cut + 1);
}

// "/a/b" gives "/a"; "/a" and a name without a slash both give "/".
std::string ParentOf(const std::string& posixPath)
{
    size_t cut = posixPath.find_last_of('/');
    if (cut == std::string::npos || cut == 0)
        return "/";
    return posixPath.substr(0, cut);
}

// ---- Answers into caller buffers -------------------------------------------

// The Windows convention of the path queries: the characters copied without
// the NUL when the text fits, else the size needed with the NUL.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer)
{
    // The size must exceed the text length to leave room for the NUL. For five characters, size 5
    // writes nothing and answers 6, while size 6 copies the text and answers 5.
    if (buffer == nullptr || size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool CurrentPosixDirectory(std::string& out)
{
    if (!CurrentFolder(out)) {
        SetErrnoError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// ---- Kernel objects ----------------------------------------------------------

// An open file. The descriptor and the path are set at construction and never
// change, so no lock is needed: the kernel keeps each read, write and seek on
// the descriptor whole, and the file position is shared by every thread using
// the handle, as on Windows.
class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string path, bool deleteOnClose, bool folderForWriting = false)
        : m_fd(fd), m_path(std::move(path)), m_deleteOnClose(deleteOnClose), m_folderForWriting(folderForWriting)
    {
    }
    // Delete-on-close is carried out here: the descriptor is closed first, then the name kept from
    // the open is removed.
    ~FileObject() override
    {
        ::close(m_fd);
        if (m_deleteOnClose) {
            ::unlink(m_path.c_str());
            NoteNameChange();
        }
    }
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // A folder opened with write access, which may be flushed (its
    // descriptor itself is read-only, as every folder's is).
    bool IsFolderForWriting() const { return m_folderForWriting; }

private:
    const int m_fd;
    const std::string m_path;
    const bool m_deleteOnClose;
    const bool m_folderForWriting;
};

// One match with its status already in Windows form, so FindNextFileA can answer without going
// back to the disc.
struct FindEntry {
    std::string name;
    DWORD attributes;
    FILETIME created;
    FILETIME accessed;
    FILETIME written;
    uint64_t size;
};

// A folder search: the matching entries, taken whole when the search starts.
class FindObject : public KernelObject {
public:
    explicit FindObject(std::vector<FindEntry> entries) : m_entries(std::move(entries)) {}

    // Hands out the next entry; false at the end.
    bool Next(FindEntry& out)
    {
        // Reading and advancing happen under one lock, so two threads stepping the same search get
        // different entries.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_next >= m_entries.size())
            return false;
        out = m_entries[m_next++];
        return true;
    }

private:
    std::mutex m_lock; // guards m_next
    const std::vector<FindEntry> m_entries;
    size_t m_next = 0;
};

// ---- Wildcards ---------------------------------------------------------------

char Fold(char c)
{
    // Folds ASCII letters alone; other bytes, such as those of UTF-8 text, must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Windows turns the wildcards of a search into a richer form before matching,
// which is where its special cases come from:
//   '?'              -> AnyOne:  one character, or nothing at a '.' or the end
//   '.' before '?', '*' or the end -> DotOrEnd: a '.', or nothing at the end
//   '*' before '.'   -> StarToDot: any run that does not take the name's last '.'
//   "*.*" as the whole pattern becomes '*'.
// So "*." finds names without an extension and "name.*" finds "name" too.
enum class Token : char { Literal, Star, StarToDot, AnyOne, DotOrEnd };

// The character counts for Literal alone, and is stored already folded so that only the name's
// side needs folding while matching.
struct PatternItem {
    Token token;
    char c;
};

std::vector<PatternItem> CompilePattern(const std::string& pattern)
{
    std::vector<PatternItem> items;
    if (pattern == "*.*") {
        items.push_back({Token::Star, 0});
        return items;
    }
    // One character of look-ahead picks the token. "*.txt" becomes StarToDot and the literals
    // ".txt", "name.*" becomes four literals, DotOrEnd and Star, and "*." becomes StarToDot and
    // DotOrEnd.
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // The end of the pattern reads as a zero, which is how a closing '.' becomes DotOrEnd.
        char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '?')
            items.push_back({Token::AnyOne, 0});
        else if (c == '*')
            items.push_back({next == '.' ? Token::StarToDot : Token::Star, 0});
        else if (c == '.' && (next == '?' || next == '*' || next == '\0'))
            items.push_back({Token::DotOrEnd, 0});
        else
            items.push_back({Token::Literal, Fold(c)});
    }
    return items;
}

// Matches one name against one compiled pattern. It keeps references to both, so they must outlive
// it, and the memo table makes it good for that pair alone.
class Matcher {
public:
    Matcher(const std::vector<PatternItem>& pattern, const std::string& name)
        : m_pattern(pattern), m_name(name), m_lastDot(name.find_last_of('.')),
          m_memo((pattern.size() + 1) * (name.size() + 1), 0)
    {
    }
    bool Run() { return Match(0, 0); }

private:
    // Whether pattern items from p on match the name from n on. Memoised, so
    // a pattern of many stars stays linear in practice.
    bool Match(size_t p, size_t n)
    {
        // One row per pattern position and one cell per name position, each with an extra one for
        // the end. With a name of 4 characters, position (2, 3) is cell 2 * 5 + 3 = 13.
        char& memo = m_memo[p * (m_name.size() + 1) + n];
        if (memo != 0)
            return memo == 1;
        bool result = Compute(p, n);
        // The reference is still good after the recursion, because the table gets its full size in
        // the constructor and does not grow.
        memo = result ? 1 : 2;
        return result;
    }

    bool Compute(size_t p, size_t n)
    {
        const size_t len = m_name.size();
        // With the pattern used up, the name must be used up as well; a remainder means no match.
        if (p == m_pattern.size())
            return n == len;
        const PatternItem& item = m_pattern[p];
        switch (item.token) {
        case Token::Literal:
            return n < len && Fold(m_name[n]) == item.c && Match(p + 1, n + 1);
        case Token::Star:
            // The star either ends here or takes one character and stays in force.
            return Match(p + 1, n) || (n < len && Match(p, n + 1));
        case Token::StarToDot:
            if (Match(p + 1, n))
                return true;
            // For "*." and "readme.txt" the star stops at the dot at index 6; DotOrEnd takes that
            // dot, and "txt" remains, so there is no match. In "readme" there is no dot, the star
            // runs to the end and DotOrEnd matches nothing.
            return n < len && n != m_lastDot && Match(p, n + 1);
        case Token::AnyOne:
            // Taking nothing is allowed here, so "a?.txt" finds "a.txt" as well as "ab.txt", but
            // not "abc.txt".
            if (n == len || m_name[n] == '.')
                return Match(p + 1, n);
            return Match(p + 1, n + 1);
        case Token::DotOrEnd:
            // At the end of the name the missing dot is accepted, so "name.*" also finds "name".
            if (n == len)
                return Match(p + 1, n);
            return m_name[n] == '.' && Match(p + 1, n + 1);
        }
        return false;
    }

    const std::vector<PatternItem>& m_pattern;
    const std::string& m_name;
    const size_t m_lastDot;
    std::vector<char> m_memo; // 0 unknown, 1 match, 2 no match
};

// Orders "." and ".." first, then the rest without regard to ASCII case, a shorter name before a
// longer one that begins with it. Names that differ only in case fall to the exact comparison, so
// "A.txt" comes before "a.txt" and two different names are never ties.
bool NameOrder(const std::string& a, const std::string& b)
{
    auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
    int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb;
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char fa = Fold(a[i]), fb = Fold(b[i]);
        // Compared as unsigned, so that bytes above 127 sort after ASCII even where char is
        // signed.
        if (fa != fb)
            return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

void FillFindData(const FindEntry& entry, LPWIN32_FIND_DATAA data)
{
    // Clearing first supplies the NUL behind the copied name and zeroes the fields not filled
    // below.
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = entry.attributes;
    data->ftCreationTime = entry.created;
    data->ftLastAccessTime = entry.accessed;
    data->ftLastWriteTime = entry.written;
    // A size of 5 GiB, 0x140000000, splits into high 1 and low 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
    // A longer name is cut, so that the last byte keeps the zero from the memset.
    size_t n = std::min<size_t>(entry.name.size(), MAX_PATH - 1);
    std::memcpy(data->cFileName, entry.name.data(), n);
}

// Kept so that SetErrorMode can answer the previous value; no other code here reads it.
std::atomic<UINT> g_errorMode{0};

} // namespace

void FileStep()
{
    if (!g_fileStepHooked.load())
        return;
    // A copy, so that replacing the hook meanwhile does not destroy the function while it runs.
    std::function<void(uint64_t)> hook;
    uint64_t step = 0;
    {
        std::lock_guard<std::mutex> guard(g_fileStepLock);
        hook = g_fileStepHook;
        // Installing a hook sets the count back to 0, so the first step it sees has number 1.
        step = ++g_fileSteps;
    }
    // The hook may have been removed between the flag test and the lock, which leaves the copy
    // empty.
    if (hook)
        hook(step);
}

bool WildcardMatch(const char* pattern, const char* name)
{
    std::vector<PatternItem> compiled = CompilePattern(pattern);
    std::string text(name);
    return Matcher(compiled, text).Run();
}

} // namespace platform

namespace testhooks {

void SetFileStepHook(std::function<void(uint64_t step)> hook)
{
    std::lock_guard<std::mutex> guard(platform::g_fileStepLock);
    // The flag is taken from the hook before the move, because a moved-from function has no
    // dependable state. An empty hook thus switches the steps back to the short path.
    platform::g_fileStepHooked.store(static_cast<bool>(hook));
    platform::g_fileStepHook = std::move(hook);
    platform::g_fileSteps = 0;
}

void RefuseNameExchange(bool refuse)
{
    platform::g_exchangeRefused.store(refuse);
}

} // namespace testhooks

using platform::FileObject;
using platform::FindObject;

// ---- Open, read, write --------------------------------------------------------

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/)
{
    platform::ThreadCheckpoint();
    if (lpFileName == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Decides how the name is mapped: a disposition that may create must accept a name that is not
    // there yet.
    bool creates = dwCreationDisposition == CREATE_NEW || dwCreationDisposition == CREATE_ALWAYS ||
                   dwCreationDisposition == OPEN_ALWAYS;
    if (!creates && dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool wantRead = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
    bool wantWrite = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    // Truncation changes the file, so it needs write access, and is refused before the disc is
    // touched.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    std::string path;
    if (!platform::MapPath(lpFileName, path, creates ? platform::PathUse::Create : platform::PathUse::Existing))
        return INVALID_HANDLE_VALUE;

    struct stat st;
    // Remembered from before the open, since afterwards a file just created could not be told from
    // one that was there.
    bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS and a disposition that neither
        // insists on a new file nor empties an old one, which leaves OPEN_EXISTING and
        // OPEN_ALWAYS.
        if ((dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0 || dwCreationDisposition == CREATE_NEW ||
            dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) {
            SetLastError(dwCreationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // POSIX opens folders for reading alone, so the wish to write is carried by the object
        // instead, where FlushFileBuffers looks for it.
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            platform::SetErrnoError();
            return INVALID_HANDLE_VALUE;
        }
        SetLastError(dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : NO_ERROR);
        return platform::MakeHandle(new FileObject(fd, path, false, wantWrite));
    }
    // Comes before the read-only test so that an existing read-only file is reported as existing.
    // A file that appears after the stat is still caught by O_EXCL.
    if (dwCreationDisposition == CREATE_NEW && existed) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    // Windows refuses to open a read-only file for writing, whoever asks.
    if (existed && wantWrite && (st.st_mode & S_IWUSR) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    int flags = O_CLOEXEC;
    // Creating without any access falls to O_RDONLY rather than O_PATH, because O_PATH makes open
    // ignore O_CREAT.
    if (wantRead && wantWrite)
        flags |= O_RDWR;
    else if (wantWrite)
        flags |= O_WRONLY;
    else if (wantRead || creates)
        flags |= O_RDONLY;
    else
        flags |= O_PATH; // no access: existence, size and times only
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        break;
    }
    // Counts only when open really creates the file. Mode 0444 has no owner write bit, which is
    // what AttributesFromStat reports as read-only, yet the descriptor opened here can still
    // write.
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // A plain OPEN_EXISTING changes nothing on the disc and so is not a step.
    if (creates || dwCreationDisposition == TRUNCATE_EXISTING)
        platform::FileStep();
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            platform::SetErrnoError();
        return INVALID_HANDLE_VALUE;
    }
    if (creates)
        platform::NoteNameChange();
    // CREATE_ALWAYS and OPEN_ALWAYS tell the caller that the file was there.
    SetLastError(existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : NO_ERROR);
    bool deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    return platform::MakeHandle(new FileObject(fd, path, deleteOnClose));
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    platform::ThreadCheckpoint();
    // Cleared before the checks, so that a caller who ignores a FALSE answer still sees no bytes.
    if (lpNumberOfBytesRead != nullptr)
        *lpNumberOfBytesRead = 0;
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return FALSE;
    auto* out = static_cast<char*>(lpBuffer);
    DWORD total = 0;
    BOOL ok = TRUE;
    // Repeats because read may return less than asked. With 100 bytes wanted and 40 left, the
    // first read gives 40 and the second 0, so the call answers TRUE with 40. At the end of the
    // file it answers TRUE with 0, which is how Windows callers recognise the end.
    while (total < nNumberOfBytesToRead) {
        ssize_t n = ::read(file->Fd(), out + total, nNumberOfBytesToRead - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            platform::SetErrnoError(ERROR_READ_FAULT);
            ok = FALSE;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    file->Release();
    // Written on failure too, so bytes read before the error are still counted.
    if (lpNumberOfBytesRead != nullptr)
        *lpNumberOfBytesRead = total;
    return ok;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    platform::ThreadCheckpoint();
    if (lpNumberOfBytesWritten != nullptr)
        *lpNumberOfBytesWritten = 0;
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return FALSE;
    const auto* in = static_cast<const char*>(lpBuffer);
    DWORD total = 0;
    BOOL ok = TRUE;
    // An empty write skips both the step and the loop, and succeeds without touching the file.
    if (nNumberOfBytesToWrite > 0)
        platform::FileStep();
    // A short write is continued from where it stopped, so TRUE means that the whole buffer was
    // taken.
    while (total < nNumberOfBytesToWrite) {
        ssize_t n = ::write(file->Fd(), in + total, nNumberOfBytesToWrite - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            platform::SetErrnoError(ERROR_WRITE_FAULT);
            ok = FALSE;
            break;
        }
        total += static_cast<DWORD>(n);
    }
    file->Release();
    if (lpNumberOfBytesWritten != nullptr)
        *lpNumberOfBytesWritten = total;
    return ok;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    platform::ThreadCheckpoint();
    int whence;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the low part is signed, so -1 moves back one byte. With one, both halves
    // form a 64-bit number: high 1 and low 0 mean 4294967296. The low half then goes through
    // uint32_t, as sign extension would overwrite the high half.
    int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh != nullptr)
        distance = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                        static_cast<uint32_t>(lDistanceToMove));
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return INVALID_SET_FILE_POINTER;
    // Work out the target first: a negative target is refused and the
    // pointer stays where it was, as on Windows.
    int64_t base = 0;
    bool ok = true;
    // FILE_BEGIN keeps the base of 0; the other two methods ask the descriptor for theirs.
    if (whence == SEEK_CUR) {
        off_t cur = ::lseek(file->Fd(), 0, SEEK_CUR);
        ok = cur >= 0;
        base = cur;
    } else if (whence == SEEK_END) {
        struct stat st;
        ok = ::fstat(file->Fd(), &st) == 0;
        base = ok ? st.st_size : 0;
    }
    if (!ok) {
        platform::SetErrnoError(ERROR_INVALID_HANDLE);
        file->Release();
        return INVALID_SET_FILE_POINTER;
    }
    // Both limits are tested without doing the addition, which could overflow. From position 10 a
    // move of -20 fails because 10 < 20, and is reported as a negative seek.
    if ((distance < 0 && base < -distance) || (distance > 0 && base > INT64_MAX - distance)) {
        SetLastError(distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        file->Release();
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = base + distance;
    // 0xFFFFFFFE is the largest position that cannot be mistaken for INVALID_SET_FILE_POINTER,
    // which is 0xFFFFFFFF.
    if (lpDistanceToMoveHigh == nullptr && target > 0xFFFFFFFELL) {
        // Without the high part the answer could not say where it went.
        SetLastError(ERROR_INVALID_PARAMETER);
        file->Release();
        return INVALID_SET_FILE_POINTER;
    }
    // The target is already absolute, so it is set from the start whatever the caller's method
    // was.
    off_t now = ::lseek(file->Fd(), static_cast<off_t>(target), SEEK_SET);
    file->Release();
    if (now < 0) {
        platform::SetErrnoError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    uint64_t pos = static_cast<uint64_t>(now);
    if (lpDistanceToMoveHigh != nullptr)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint32_t>(pos >> 32));
    DWORD low = static_cast<DWORD>(pos & 0xFFFFFFFFu);
    // A position such as 0x1FFFFFFFF has the same low half as the failure value. Clearing the last
    // error lets the caller tell the two apart.
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(NO_ERROR);
    return low;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    platform::ThreadCheckpoint();
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return INVALID_FILE_SIZE;
    // fstat also works on an O_PATH descriptor, so a handle opened without access can still be
    // asked for the size.
    struct stat st;
    int rc = ::fstat(file->Fd(), &st);
    file->Release();
    if (!platform::SysOk(rc))
        return INVALID_FILE_SIZE;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (lpFileSizeHigh != nullptr)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    DWORD low = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // A file of 0x1FFFFFFFF bytes has the failure value as its low half, so the cleared last error
    // marks the answer as good.
    if (low == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);
    return low;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    platform::ThreadCheckpoint();
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return FALSE;
    // The object does not store the access it was opened with, so the descriptor's own flags are
    // asked. O_PATH is tested apart, as its access bits say nothing about writing.
    int flags = ::fcntl(file->Fd(), F_GETFL);
    bool writable = file->IsFolderForWriting() ||
                    (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && (flags & O_PATH) == 0);
    int rc = writable ? ::fsync(file->Fd()) : -1;
    // Gives SysOk an errno to translate: EBADF becomes ERROR_ACCESS_DENIED, the answer for a
    // handle without write access.
    if (!writable)
        errno = EBADF;
    file->Release();
    if (!platform::SysOk(rc, ERROR_WRITE_FAULT))
        return FALSE;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile)
{
    platform::ThreadCheckpoint();
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return FALSE;
    // The end is put at the handle's current position, which may lie past the old end: position
    // 100 in a file of 40 bytes extends it to 100 with zeros.
    off_t pos = ::lseek(file->Fd(), 0, SEEK_CUR);
    // If the position cannot be read nothing will change, so no step is counted.
    if (pos >= 0)
        platform::FileStep();
    int rc = pos < 0 ? -1 : ::ftruncate(file->Fd(), pos);
    file->Release();
    if (!platform::SysOk(rc))
        return FALSE;
    return TRUE;
}

// ---- File times ------------------------------------------------------------

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime)
{
    platform::ThreadCheckpoint();
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return FALSE;
    struct stat st;
    int rc = ::fstat(file->Fd(), &st);
    file->Release();
    if (!platform::SysOk(rc))
        return FALSE;
    // Linux keeps no creation time that every file system answers; the
    // write time stands in for it.
    if (lpCreationTime != nullptr)
        *lpCreationTime = platform::FileTimeFromTimespec(st.st_mtim);
    if (lpLastAccessTime != nullptr)
        *lpLastAccessTime = platform::FileTimeFromTimespec(st.st_atim);
    if (lpLastWriteTime != nullptr)
        *lpLastWriteTime = platform::FileTimeFromTimespec(st.st_mtim);
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* /*lpCreationTime*/, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime)
{
    platform::ThreadCheckpoint();
    FileObject* file = platform::AcquireHandleAs<FileObject>(hFile);
    if (file == nullptr)
        return FALSE;
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT makes futimens leave a time alone, so a null argument keeps the value already
    // stored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    if (lpLastAccessTime != nullptr)
        times[0] = platform::TimespecFromFileTime(*lpLastAccessTime);
    if (lpLastWriteTime != nullptr)
        times[1] = platform::TimespecFromFileTime(*lpLastWriteTime);
    int rc = ::futimens(file->Fd(), times);
    if (rc != 0 && errno == EBADF) // opened without access: go by the name
        rc = ::utimensat(AT_FDCWD, file->Path().c_str(), times, 0);
    file->Release();
    if (!platform::SysOk(rc))
        return FALSE;
    return TRUE;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    // Joined into 64 bits first, so that the high half decides before the low one.
    uint64_t a = platform::ToU64(*lpFileTime1);
    uint64_t b = platform::ToU64(*lpFileTime2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (lpFileTime == nullptr || lpSystemTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t ticks = platform::ToU64(*lpFileTime);
    // A FILETIME with its top bit set is refused here, whereas the local-time conversions below
    // mask that bit off.
    if (ticks > 0x7FFFFFFFFFFFFFFFull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    uint64_t totalSeconds = ticks / platform::kTicksPerSecond;
    // Days are counted from 1601, the start of FILETIME. The 134774 below is kEpochDifference in
    // days: 116444736000000000 / 864000000000.
    uint64_t days = totalSeconds / 86400;
    uint64_t secondOfDay = totalSeconds % 86400;
    // Day 0 is Monday 1601-01-01, which lies 134774 days before 1970-01-01.
    int64_t unixDays = static_cast<int64_t>(days) - 134774;
    int64_t year;
    unsigned month, day;
    platform::CivilFromDays(unixDays, year, month, day);
    lpSystemTime->wYear = static_cast<WORD>(year);
    lpSystemTime->wMonth = static_cast<WORD>(month);
    lpSystemTime->wDay = static_cast<WORD>(day);
    // Sunday is 0 in SYSTEMTIME, so day 0, a Monday, must give 1.
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    lpSystemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
    lpSystemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    lpSystemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
    // The ticks within the second are cut to whole milliseconds: 12345678 leaves 2345678, which
    // gives 234.
    lpSystemTime->wMilliseconds = static_cast<WORD>(ticks % platform::kTicksPerSecond / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    if (lpSystemTime == nullptr || lpFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& t = *lpSystemTime;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // FILETIME starts in 1601, and 30827 is the last year that a 63-bit tick count reaches. The
    // weekday field is not looked at, and the upper limit of the day waits for the month test
    // below.
    bool valid = t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
                 t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
    // Entered only once the month is known to be 1 to 12, as it indexes kDays.
    if (valid) {
        // February gains a day in leap years, so 2000-02-29 passes and 1900-02-29 would not, were
        // that year in question for 1601-based dates only by the leap rule.
        unsigned monthDays = kDays[t.wMonth - 1] + (t.wMonth == 2 && platform::IsLeap(t.wYear) ? 1 : 0);
        valid = t.wDay <= monthDays;
    }
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Moves the day count from 1970 back to 1601, so 1601-01-01 gives 0. The range check above
    // keeps the result from being negative, which makes the unsigned cast below sound.
    int64_t days = platform::DaysFromCivil(t.wYear, t.wMonth, t.wDay) + 134774;
    uint64_t seconds = static_cast<uint64_t>(days) * 86400 + t.wHour * 3600u + t.wMinute * 60u + t.wSecond;
    // A millisecond is 10000 ticks.
    uint64_t ticks = seconds * platform::kTicksPerSecond + t.wMilliseconds * 10000ull;
    *lpFileTime = platform::FromU64(ticks);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t ticks = static_cast<int64_t>(platform::ToU64(*lpFileTime) & 0x7FFFFFFFFFFFFFFFull);
    // Two hours east of UTC adds 7200 * 10000000 = 72000000000 ticks. A result before 1601 is
    // clamped to 0 below.
    ticks += platform::LocalOffsetSeconds() * platform::kTicksPerSecond;
    *lpLocalFileTime = platform::FromU64(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t ticks = static_cast<int64_t>(platform::ToU64(*lpLocalFileTime) & 0x7FFFFFFFFFFFFFFFull);
    // Subtracts what FileTimeToLocalFileTime adds, with the same clamp at 0.
    ticks -= platform::LocalOffsetSeconds() * platform::kTicksPerSecond;
    *lpFileTime = platform::FromU64(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
    return TRUE;
}

// ---- Names in folders ------------------------------------------------------

BOOL DeleteFileA(LPCSTR lpFileName)
{
    platform::ThreadCheckpoint();
    std::string path;
    struct stat st;
    // Looks at a link itself, so deleting a link removes the link and leaves its target. That is
    // also why the write-bit test below passes links over: their mode bits say nothing about
    // permission.
    if (!platform::MapAndStat(lpFileName, path, st, true))
        return FALSE;
    // A folder is not a file, and a read-only file is not deleted.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    platform::FileStep();
    // SysOk records the error before NoteNameChange runs, while errno is still the one from
    // unlink.
    const bool deleted = platform::SysOk(::unlink(path.c_str()));
    platform::NoteNameChange();
    return deleted ? TRUE : FALSE;
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    platform::ThreadCheckpoint();
    std::string src, dst;
    if (!platform::MapPath(lpExistingFileName, src, platform::PathUse::Existing))
        return FALSE;
    if (!platform::MapPath(lpNewFileName, dst, platform::PathUse::Create))
        return FALSE;
    struct stat srcStat, dstStat;
    // Follows links, so copying a link copies the contents it leads to.
    if (!platform::SysOk(::stat(src.c_str(), &srcStat)))
        return FALSE;
    if (S_ISDIR(srcStat.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::stat(dst.c_str(), &dstStat) == 0) {
        // Tested ahead of the folder and read-only cases, so bFailIfExists answers
        // ERROR_FILE_EXISTS whatever holds the name.
        if (bFailIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(dstStat.st_mode) || (dstStat.st_mode & S_IWUSR) == 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Device and inode together identify a file, so hard links and symbolic links to the
        // source are caught as well as equal names.
        if (dstStat.st_dev == srcStat.st_dev && dstStat.st_ino == srcStat.st_ino) {
            // Truncating the target would destroy the source.
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    return platform::CopyRegularFile(src, dst, bFailIfExists != FALSE) ? TRUE : FALSE;
}

namespace {

// MoveFileA and MoveFileExA: with bReplace a file may take the name of
// another file, which it replaces in one step; a folder is never replaced.
BOOL MoveName(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, bool bReplace)
{
    platform::ThreadCheckpoint();
    std::string src, dst;
    if (!platform::MapPath(lpExistingFileName, src, platform::PathUse::Existing))
        return FALSE;
    if (!platform::MapPath(lpNewFileName, dst, platform::PathUse::Create))
        return FALSE;
    struct stat srcStat, dstStat;
    // lstat, because a move renames the link itself and a dangling link can be moved too.
    if (!platform::SysOk(::lstat(src.c_str(), &srcStat)))
        return FALSE;
    bool bReplacing = false;
    if (::lstat(dst.c_str(), &dstStat) == 0) {
        // A different inode means that another file holds the new name; the same one means that
        // both names lead to the moved file.
        if (dstStat.st_dev != srcStat.st_dev || dstStat.st_ino != srcStat.st_ino) {
            if (!bReplace || S_ISDIR(dstStat.st_mode) || S_ISDIR(srcStat.st_mode)) {
                SetLastError(ERROR_ALREADY_EXISTS);
                return FALSE;
            }
            bReplacing = true;
        } else {
            // The new name finds the file itself: a change of case only.
            // Rename to the name as written.
            dst = platform::ParentOf(dst) + "/" + platform::LastComponent(lpNewFileName);
            // The spelling already matches, so the move succeeds without a step or a rename.
            if (dst == src)
                return TRUE;
        }
    }
    platform::FileStep();
    const int renamed = ::rename(src.c_str(), dst.c_str());
    // Saved because NoteNameChange may overwrite errno, and put back below for the translation.
    const int renameError = errno;
    platform::NoteNameChange();
    if (renamed == 0)
        return TRUE;
    errno = renameError;
    // rename cannot cross file systems. A regular file is copied instead; a folder or link falls
    // through to SetErrnoError, where EXDEV has no code of its own and becomes
    // ERROR_ACCESS_DENIED.
    if (errno == EXDEV && S_ISREG(srcStat.st_mode)) {
        // Another file system: copy, then delete the original.
        if (!platform::CopyRegularFile(src, dst, !bReplacing))
            return FALSE;
        // The copy is complete at this point and the source still exists, so a hook here sees both
        // names.
        platform::FileStep();
        const int unlinked = ::unlink(src.c_str());
        platform::NoteNameChange();
        if (unlinked != 0) {
            // The error is recorded before the copy is removed, as that unlink may change errno.
            platform::SetErrnoError();
            ::unlink(dst.c_str());
            return FALSE;
        }
        return TRUE;
    }
    platform::SetErrnoError();
    return FALSE;
}

} // namespace

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    return MoveName(lpExistingFileName, lpNewFileName, false);
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    // Other flags have no effect; in particular, a move to another file system copies the file
    // whether or not the caller asked for that.
    return MoveName(lpExistingFileName, lpNewFileName, (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0);
}

BOOL platform::ExchangeFileNames(LPCSTR lpFirstName, LPCSTR lpSecondName)
{
    platform::ThreadCheckpoint();
    std::string first, second;
    if (!platform::MapPath(lpFirstName, first, platform::PathUse::Existing) ||
        !platform::MapPath(lpSecondName, second, platform::PathUse::Existing))
        return FALSE;
    // Both names mapping to one path leaves nothing to exchange, and is treated as a caller's
    // mistake.
    if (first == second) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Answers with the same code as a file system that lacks the exchange, so callers take their
    // fallback path.
    if (platform::g_exchangeRefused.load()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    platform::FileStep();
    // The kernel swaps the two names in one step, so neither name is missing at any moment. Two
    // plain renames could not give that.
    const int rc = ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE);
    const int err = errno;
    platform::NoteNameChange();
    if (rc == 0)
        return TRUE;
    // A file system (or kernel) without the exchange refuses the flag.
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)
        SetLastError(ERROR_NOT_SUPPORTED);
    else if (err == EXDEV)
        SetLastError(ERROR_NOT_SAME_DEVICE);
    else
        SetLastError(platform::ErrorFromErrno(err, ERROR_ACCESS_DENIED));
    return FALSE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/)
{
    platform::ThreadCheckpoint();
    std::string path;
    if (!platform::MapPath(lpPathName, path, platform::PathUse::Create))
        return FALSE;
    platform::FileStep();
    // An existing name fails with EEXIST and is reported as ERROR_ALREADY_EXISTS. The mode 0777 is
    // narrowed by the process's umask.
    const bool made = platform::SysOk(::mkdir(path.c_str(), 0777), ERROR_PATH_NOT_FOUND);
    platform::NoteNameChange();
    return made ? TRUE : FALSE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    platform::ThreadCheckpoint();
    std::string path;
    struct stat st;
    if (!platform::MapAndStat(lpPathName, path, st, true))
        return FALSE;
    // The status is that of the name itself, so a link to a folder is refused here rather than
    // followed.
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    platform::FileStep();
    // rmdir removes empty folders alone; ENOTEMPTY comes back as ERROR_DIR_NOT_EMPTY.
    const bool removed = platform::SysOk(::rmdir(path.c_str()));
    platform::NoteNameChange();
    return removed ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    platform::ThreadCheckpoint();
    std::string path;
    if (!platform::MapPath(lpFileName, path, platform::PathUse::Existing))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // Uses StatPath so that a dangling link still has attributes instead of seeming absent.
    if (!platform::StatPath(path, st)) {
        platform::SetErrnoError();
        return INVALID_FILE_ATTRIBUTES;
    }
    return platform::AttributesFromStat(st);
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    platform::ThreadCheckpoint();
    if (dwFileAttributes == INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path;
    struct stat st;
    if (!platform::MapAndStat(lpFileName, path, st, false))
        return FALSE;
    // Only the read-only attribute has an effect. Setting it turns 0664 into 0444; clearing it
    // then gives 0644, as only the owner's write bit is put back.
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    // Nothing to change, so neither chmod nor a file step takes place.
    if (mode == (st.st_mode & 07777))
        return TRUE;
    platform::FileStep();
    return platform::SysOk(::chmod(path.c_str(), mode)) ? TRUE : FALSE;
}

// ---- Searches ---------------------------------------------------------------

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    platform::ThreadCheckpoint();
    if (lpFileName == nullptr || lpFindFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string text(lpFileName);
    std::string folder, pattern;
    // Splits the folder from the pattern: "data\*.txt" gives "data\" and "*.txt", "C:*.txt" gives
    // "C:" and "*.txt", and a bare "*.txt" searches the current folder.
    size_t cut = text.find_last_of("\\/");
    if (cut != std::string::npos) {
        folder = text.substr(0, cut + 1);
        pattern = text.substr(cut + 1);
    } else if (size_t colon = text.find(':'); colon != std::string::npos) {
        folder = text.substr(0, colon + 1);
        pattern = text.substr(colon + 1);
    } else {
        folder = ".";
        pattern = text;
    }
    std::string dir;
    if (!platform::MapPath(folder.c_str(), dir, platform::PathUse::Existing)) {
        // Replaces whatever error the mapping left, so a missing folder reads differently from a
        // folder without matches.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        SetLastError(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                         : platform::ErrorFromErrno(errno, ERROR_ACCESS_DENIED));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<platform::PatternItem> compiled = platform::CompilePattern(pattern);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name(e->d_name);
        // An empty pattern, as in "data\", matches nothing, and the search ends with
        // ERROR_FILE_NOT_FOUND.
        if (!pattern.empty() && platform::Matcher(compiled, name).Run())
            names.push_back(std::move(name));
    }
    ::closedir(d);
    // readdir gives no particular order, so sorting makes the sequence of answers repeatable.
    std::sort(names.begin(), names.end(), platform::NameOrder);

    std::vector<platform::FindEntry> entries;
    entries.reserve(names.size());
    for (std::string& name : names) {
        struct stat st;
        std::string full = dir == "/" ? "/" + name : dir + "/" + name;
        if (!platform::StatPath(full, st))
            continue; // gone since the listing
        platform::FindEntry entry;
        entry.name = std::move(name);
        entry.attributes = platform::AttributesFromStat(st);
        // The write time stands for the creation time, the same choice as in GetFileTime, so both
        // calls agree about a file.
        entry.created = platform::FileTimeFromTimespec(st.st_mtim);
        entry.accessed = platform::FileTimeFromTimespec(st.st_atim);
        entry.written = platform::FileTimeFromTimespec(st.st_mtim);
        entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        entries.push_back(std::move(entry));
    }
    // A search without entries gets no handle, so the first Next below has an entry to give.
    if (entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new FindObject(std::move(entries));
    platform::FindEntry first;
    search->Next(first);
    platform::FillFindData(first, lpFindFileData);
    return platform::MakeHandle(search);
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    platform::ThreadCheckpoint();
    if (lpFindFileData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FindObject* search = platform::AcquireHandleAs<FindObject>(hFindFile);
    if (search == nullptr)
        return FALSE;
    platform::FindEntry entry;
    // The entry is copied out, so the search can be released before the caller's structure is
    // filled.
    bool found = search->Next(entry);
    search->Release();
    if (!found) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    platform::FillFindData(entry, lpFindFileData);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // Only a search handle may be closed here.
    FindObject* search = platform::AcquireHandleAs<FindObject>(hFindFile);
    if (search == nullptr)
        return FALSE;
    // This reference served only to check the kind of handle; it is given back before the handle
    // itself is closed.
    search->Release();
    return CloseHandle(hFindFile);
}

// ---- Current folder and full names -----------------------------------------

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::string cwd;
    if (!platform::CurrentPosixDirectory(cwd))
        return 0;
    return platform::CopyOut(platform::WindowsPathOf(cwd), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    platform::ThreadCheckpoint();
    std::string path;
    struct stat st;
    if (!platform::MapAndStat(lpPathName, path, st, false))
        return FALSE;
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // The error is taken from errno before the two notices run. They run after a failed chdir as
    // well.
    const bool changed = platform::SysOk(::chdir(path.c_str()));
    platform::ForgetCurrentFolder();
    platform::NoteNameChange();
    return changed ? TRUE : FALSE;
}

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (lpFilePart != nullptr)
        *lpFilePart = nullptr;
    if (lpFileName == nullptr || *lpFileName == '\0') {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    // Works on the text alone: the name need not exist, and only a relative name needs the current
    // folder.
    std::string name(lpFileName);
    std::replace(name.begin(), name.end(), '/', '\\');
    std::string drive = "C:";
    std::vector<std::string> parts;
    size_t colon = name.find(':');
    size_t sep = name.find('\\');
    // A colon marks a drive only when it comes before the first separator, and must then follow a
    // single letter.
    if (colon != std::string::npos && (sep == std::string::npos || colon < sep)) {
        bool letter = colon == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
        if (!letter) {
            SetLastError(ERROR_INVALID_NAME);
            return 0;
        }
        // Clearing bit 0x20 turns an ASCII letter into a capital: 'c' is 0x63 and 'C' is 0x43.
        drive = std::string(1, static_cast<char>(name[0] & ~0x20)) + ":";
        name.erase(0, 2);
    } else if (name[0] != '\\') {
        std::string cwd;
        if (!platform::CurrentPosixDirectory(cwd))
            return 0;
        // The current folder's first two characters, its drive, are cut off because drive already
        // holds "C:". In "C:\game", the name "a.txt" becomes "\game\a.txt".
        std::string win = platform::WindowsPathOf(cwd);
        name = win.substr(2) + "\\" + name;
    }
    // Remembered now, because splitting into parts loses a closing separator.
    bool trailing = !name.empty() && name.back() == '\\';
    size_t i = 0;
    while (i < name.size()) {
        // A run of separators counts as one.
        while (i < name.size() && name[i] == '\\')
            ++i;
        size_t start = i;
        while (i < name.size() && name[i] != '\\')
            ++i;
        // Only separators were left, so there is no further part.
        if (i == start)
            break;
        std::string part = name.substr(start, i - start);
        if (part == ".")
            continue;
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so the name cannot climb
            // above the drive. "C:\a\.\b\..\c" leaves the parts "a" and "c".
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::string full = drive;
    for (const std::string& part : parts)
        full += "\\" + part;
    // Without parts this gives "C:\" rather than "C:", and a closing separator in the input is
    // kept.
    if (parts.empty() || trailing)
        full += "\\";
    DWORD result = platform::CopyOut(full, nBufferLength, lpBuffer);
    // A result below the buffer size means that the text was copied; otherwise the pointer would
    // lead into unwritten memory. For "C:\a\c" it is 6 - 1 = 5 characters in. A name that ends in
    // a separator has no file part and keeps the null.
    if (result < nBufferLength && lpBuffer != nullptr && lpFilePart != nullptr && !parts.empty() && !trailing)
        *lpFilePart = lpBuffer + (full.size() - parts.back().size());
    return result;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const char* tmp = ::getenv("TMPDIR");
    // TMPDIR counts only when it is an absolute path; unset, empty or relative values fall back to
    // /tmp.
    std::string dir = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
    std::string win = platform::WindowsPathOf(dir);
    // Callers append a file name directly, so the answer has to end with a separator.
    if (win.back() != '\\')
        win += '\\';
    return platform::CopyOut(win, nBufferLength, lpBuffer);
}

// ---- Drives and volumes -----------------------------------------------------

namespace {

// The folder a drive query is about: the current folder for null.
bool DriveFolder(LPCSTR root, std::string& path)
{
    if (root == nullptr)
        return platform::CurrentPosixDirectory(path);
    return platform::MapPath(root, path, platform::PathUse::Existing);
}

// The file system a drive query is about; sets the error on failure.
bool DriveStatvfs(LPCSTR root, struct statvfs& vfs)
{
    std::string path;
    if (!DriveFolder(root, path))
        return false;
    // A failure without a code of its own in ErrorFromErrno is reported as a drive that is not
    // ready.
    return platform::SysOk(::statvfs(path.c_str(), &vfs), ERROR_NOT_READY);
}

DWORD Clamp32(uint64_t v)
{
    // Holds at the maximum instead of wrapping: 5000000000 clusters give 4294967295, where a plain
    // cast would give 705032704.
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}

} // namespace

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters)
{
    platform::ThreadCheckpoint();
    struct statvfs vfs;
    if (!DriveStatvfs(lpRootPathName, vfs))
        return FALSE;
    // f_blocks and f_bavail are counted in units of f_frsize, so that is the cluster size; f_bsize
    // serves when it is 0.
    uint64_t cluster = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    // Sectors are 512 bytes unless the cluster itself is smaller. A cluster of 4096 bytes gives 8
    // sectors of 512. The sector size is never 0, so the divisions below are defined.
    uint64_t sector = cluster >= 512 ? 512 : (cluster == 0 ? 512 : cluster);
    uint64_t sectorsPerCluster = cluster / sector == 0 ? 1 : cluster / sector;
    if (lpSectorsPerCluster != nullptr)
        *lpSectorsPerCluster = Clamp32(sectorsPerCluster);
    if (lpBytesPerSector != nullptr)
        *lpBytesPerSector = Clamp32(sector);
    // Free is what the caller may use, as Windows counts it under quotas.
    if (lpNumberOfFreeClusters != nullptr)
        *lpNumberOfFreeClusters = Clamp32(vfs.f_bavail);
    if (lpTotalNumberOfClusters != nullptr)
        *lpTotalNumberOfClusters = Clamp32(vfs.f_blocks);
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
    platform::ThreadCheckpoint();
    struct statvfs vfs;
    if (!DriveStatvfs(lpDirectoryName, vfs))
        return FALSE;
    uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out the blocks reserved for privileged users, while f_bfree further down
    // includes them, so the two free counts may differ.
    if (lpFreeBytesAvailableToCaller != nullptr)
        lpFreeBytesAvailableToCaller->QuadPart = static_cast<uint64_t>(vfs.f_bavail) * unit;
    if (lpTotalNumberOfBytes != nullptr)
        lpTotalNumberOfBytes->QuadPart = static_cast<uint64_t>(vfs.f_blocks) * unit;
    if (lpTotalNumberOfFreeBytes != nullptr)
        lpTotalNumberOfFreeBytes->QuadPart = static_cast<uint64_t>(vfs.f_bfree) * unit;
    return TRUE;
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                           LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize)
{
    platform::ThreadCheckpoint();
    if (lpRootPathName != nullptr) {
        size_t len = std::strlen(lpRootPathName);
        // The root must end in a separator, so "C:\" is accepted and "C:" is refused.
        if (len == 0 || (lpRootPathName[len - 1] != '\\' && lpRootPathName[len - 1] != '/')) {
            SetLastError(ERROR_INVALID_NAME);
            return FALSE;
        }
    }
    std::string path;
    if (!DriveFolder(lpRootPathName, path))
        return FALSE;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    static const char kVolumeName[] = "VESHARN";
    static const char kFileSystem[] = "NTFS";
    // Both buffers are checked before either is written, so a refusal leaves them as they were.
    // The sizes include the NUL: 8 bytes for the volume name and 5 for the file system.
    if ((lpVolumeNameBuffer != nullptr && nVolumeNameSize < sizeof(kVolumeName)) ||
        (lpFileSystemNameBuffer != nullptr && nFileSystemNameSize < sizeof(kFileSystem))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (lpVolumeNameBuffer != nullptr)
        std::memcpy(lpVolumeNameBuffer, kVolumeName, sizeof(kVolumeName));
    if (lpFileSystemNameBuffer != nullptr)
        std::memcpy(lpFileSystemNameBuffer, kFileSystem, sizeof(kFileSystem));
    if (lpVolumeSerialNumber != nullptr) {
        // Folds the device number's halves into 32 bits: 0x100000002 gives 2 ^ 1 = 3. Paths on the
        // same device therefore share a serial number.
        uint64_t dev = static_cast<uint64_t>(st.st_dev);
        *lpVolumeSerialNumber = static_cast<DWORD>((dev ^ (dev >> 32)) & 0xFFFFFFFFu);
    }
    if (lpMaximumComponentLength != nullptr)
        *lpMaximumComponentLength = 255;
    if (lpFileSystemFlags != nullptr)
        *lpFileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK | FILE_PERSISTENT_ACLS;
    return TRUE;
}

UINT GetDriveTypeA(LPCSTR lpRootPathName)
{
    platform::ThreadCheckpoint();
    if (lpRootPathName == nullptr)
        return DRIVE_FIXED;
    // The answer alone tells the result, so an error set while mapping the name is undone and the
    // caller's last error survives.
    DWORD saved = GetLastError();
    std::string path;
    struct stat st;
    bool folder = platform::MapPath(lpRootPathName, path, platform::PathUse::Existing) &&
                  ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    SetLastError(saved);
    return folder ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

UINT SetErrorMode(UINT uMode)
{
    // Stores the new mode and fetches the old one in one atomic step, so of two threads calling at
    // once neither loses the other's value.
    return platform::g_errorMode.exchange(uMode);
}
