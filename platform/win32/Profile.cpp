#include "win32/Profile.h"

#include "win32/PathMap.h"
#include "win32/Threads.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One lock around every profile call: a write is read-modify-write of the
// whole file, so two writers must not interleave, and a reader must not see
// a file half replaced.
std::mutex& ProfileLock()
{
    static std::mutex lock;
    return lock;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// The file as lines, without their line ends.
struct ProfileText {
    std::vector<std::string> lines;
};

// Answers the section name when line is a header: '[' as the first non-blank
// character, the name up to the first ']' (or the end of the line).
bool ParseHeader(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    size_t close = line.find(']');
    name = Trim(line.substr(0, close));
    return true;
}

// Answers the key and value when line is a key line: not a header, not a
// comment, holding a '='. Both are trimmed.
bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == '[' || t.front() == ';')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// A value in a matching pair of quotes loses them.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

enum class ReadResult { Ok, Missing, Failed };

// Reads the file behind a Windows path into lines; LF and CR LF both end a
// line.
ReadResult ReadProfile(const std::string& posixPath, ProfileText& text)
{
    text.lines.clear();
    FILE* f = std::fopen(posixPath.c_str(), "rb");
    if (f == nullptr)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    std::string all;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        all.append(chunk, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return ReadResult::Failed;

    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        size_t next = end == std::string::npos ? all.size() : end + 1;
        if (end == std::string::npos)
            end = all.size();
        size_t stop = end;
        if (stop > start && all[stop - 1] == '\r')
            --stop;
        text.lines.emplace_back(all, start, stop - start);
        start = next;
    }
    return ReadResult::Ok;
}

// The lines [begin, end) of a section: begin is the line after its header,
// end the next header or the end of the file. Answers false when absent.
struct SectionRange {
    size_t header;
    size_t begin;
    size_t end;
};

bool FindSection(const ProfileText& text, std::string_view section, SectionRange& range)
{
    const size_t count = text.lines.size();
    for (size_t i = 0; i < count; ++i) {
        std::string_view name;
        if (!ParseHeader(text.lines[i], name) || !SameName(name, section))
            continue;
        range.header = i;
        range.begin = i + 1;
        range.end = range.begin;
        std::string_view other;
        while (range.end < count && !ParseHeader(text.lines[range.end], other))
            ++range.end;
        return true;
    }
    return false;
}

bool FindKey(const ProfileText& text, const SectionRange& range, std::string_view key, size_t& line,
             std::string_view& value)
{
    for (size_t i = range.begin; i < range.end; ++i) {
        std::string_view k;
        std::string_view v;
        if (ParseKeyLine(text.lines[i], k, v) && SameName(k, key)) {
            line = i;
            value = v;
            return true;
        }
    }
    return false;
}

DWORD CopyString(std::string_view s, char* out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
    size_t n = std::min<size_t>(s.size(), size - 1);
    std::copy_n(s.data(), n, out);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// Names one after another, each NUL-terminated, then one more NUL. Names cut
// short by the buffer still end in two NULs, and the answer is size - 2.
DWORD CopyList(const std::vector<std::string_view>& names, char* out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
    std::string all;
    for (std::string_view name : names) {
        all.append(name);
        all.push_back('\0');
    }
    if (all.empty()) {
        out[0] = '\0';
        if (size >= 2)
            out[1] = '\0';
        return 0;
    }
    all.push_back('\0');
    if (all.size() <= size) {
        std::copy(all.begin(), all.end(), out);
        return static_cast<DWORD>(all.size() - 1);
    }
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    std::copy_n(all.data(), size, out);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

// Replaces the file with lines, written with CR LF. The new text goes to a
// temporary file beside it first, so that a failed write leaves the old file.
bool WriteProfile(const std::string& posixPath, const ProfileText& text)
{
    std::string all;
    for (const std::string& line : text.lines) {
        all += line;
        all += "\r\n";
    }

    // One fixed name beside the file: a write cut short (the program killed
    // meanwhile) leaves at most this one, which the next write replaces.
    // Every write is under the profile lock, so no two use it at once.
    const std::string tempPath = posixPath + ".tmp";
    platform::FileStep();
    ::unlink(tempPath.c_str());
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    ::fchmod(fd, ::stat(posixPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    size_t done = 0;
    bool ok = true;
    platform::FileStep();
    while (ok && done < all.size()) {
        ssize_t n = ::write(fd, all.data() + done, all.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        platform::FileStep();
        ok = ::rename(tempPath.c_str(), posixPath.c_str()) == 0;
        platform::NoteNameChange();
    }
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

// Text up to the first line end: a value or key must not break the file into
// extra lines.
std::string_view OneLine(const char* s)
{
    std::string_view v(s);
    return v.substr(0, v.find_first_of("\r\n"));
}

DWORD GetStringLocked(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size, LPCSTR fileName)
{
    std::string_view fallback = defaultValue != nullptr ? std::string_view(defaultValue) : std::string_view();
    while (!fallback.empty() && IsBlank(fallback.back()))
        fallback.remove_suffix(1);
    const bool listing = section == nullptr || key == nullptr;

    ProfileText text;
    std::string posixPath;
    bool haveFile = fileName != nullptr && platform::MapPath(fileName, posixPath, platform::PathUse::Existing) &&
                    ReadProfile(posixPath, text) == ReadResult::Ok;
    if (!haveFile)
        return listing ? CopyList({}, out, size) : CopyString(fallback, out, size);

    if (section == nullptr) {
        std::vector<std::string_view> names;
        for (const std::string& line : text.lines) {
            std::string_view name;
            if (ParseHeader(line, name))
                names.push_back(name);
        }
        return CopyList(names, out, size);
    }

    SectionRange range;
    if (!FindSection(text, Trim(section), range))
        return listing ? CopyList({}, out, size) : CopyString(fallback, out, size);

    if (key == nullptr) {
        // An empty key name would end the list early; it is not listed.
        std::vector<std::string_view> names;
        for (size_t i = range.begin; i < range.end; ++i) {
            std::string_view k;
            std::string_view v;
            if (ParseKeyLine(text.lines[i], k, v) && !k.empty())
                names.push_back(k);
        }
        return CopyList(names, out, size);
    }

    size_t line;
    std::string_view value;
    if (!FindKey(text, range, Trim(key), line, value))
        return CopyString(fallback, out, size);
    return CopyString(Unquote(value), out, size);
}

UINT ParseProfileInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    // Arithmetic wraps at 32 bits, as the original's unsigned result does.
    uint32_t v = 0;
    auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && hexDigit(s[i + 2]) >= 0) {
        for (i += 2; i < s.size() && hexDigit(s[i]) >= 0; ++i)
            v = v * 16u + static_cast<uint32_t>(hexDigit(s[i]));
    } else {
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    }
    return negative ? 0u - v : v;
}

BOOL WriteLocked(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    std::string posixPath;
    if (!platform::MapPath(fileName, posixPath, platform::PathUse::Create))
        return FALSE;
    ProfileText text;
    ReadResult read = ReadProfile(posixPath, text);
    if (read == ReadResult::Failed) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool deleting = key == nullptr || value == nullptr;
    if (read == ReadResult::Missing && deleting)
        return TRUE;

    std::string_view sectionName = Trim(OneLine(section));
    SectionRange range;
    const bool haveSection = FindSection(text, sectionName, range);

    if (key == nullptr) {
        if (!haveSection)
            return TRUE;
        text.lines.erase(text.lines.begin() + static_cast<ptrdiff_t>(range.header),
                         text.lines.begin() + static_cast<ptrdiff_t>(range.end));
        return WriteProfile(posixPath, text) ? TRUE : FALSE;
    }

    std::string_view keyName = Trim(OneLine(key));
    size_t line = 0;
    std::string_view oldValue;
    const bool haveKey = haveSection && FindKey(text, range, keyName, line, oldValue);

    if (value == nullptr) {
        if (!haveKey)
            return TRUE;
        text.lines.erase(text.lines.begin() + static_cast<ptrdiff_t>(line));
        return WriteProfile(posixPath, text) ? TRUE : FALSE;
    }

    if (haveKey) {
        // A value written again as it stands changes nothing: the file is
        // left alone, as Windows leaves it.
        if (oldValue == OneLine(value))
            return TRUE;
        // The key keeps the spelling it has in the file.
        std::string_view stored;
        ParseKeyLine(text.lines[line], stored, oldValue);
        text.lines[line] = std::string(stored) + "=" + std::string(OneLine(value));
        return WriteProfile(posixPath, text) ? TRUE : FALSE;
    }
    std::string newLine = std::string(keyName) + "=" + std::string(OneLine(value));
    if (haveSection) {
        // After the section's last non-blank line, so that a blank line that
        // separates it from the next section stays where it is.
        size_t at = range.begin;
        for (size_t i = range.begin; i < range.end; ++i)
            if (!Trim(text.lines[i]).empty())
                at = i + 1;
        text.lines.insert(text.lines.begin() + static_cast<ptrdiff_t>(at), std::move(newLine));
    } else {
        text.lines.push_back("[" + std::string(sectionName) + "]");
        text.lines.push_back(std::move(newLine));
    }
    return WriteProfile(posixPath, text) ? TRUE : FALSE;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                               LPCSTR fileName)
{
    platform::ThreadCheckpoint();
    std::lock_guard<std::mutex> guard(ProfileLock());
    return GetStringLocked(section, key, defaultValue, out, size, fileName);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    platform::ThreadCheckpoint();
    if (section == nullptr || key == nullptr)
        return static_cast<UINT>(defaultValue);
    char buffer[256];
    DWORD n;
    {
        std::lock_guard<std::mutex> guard(ProfileLock());
        n = GetStringLocked(section, key, "", buffer, sizeof buffer, fileName);
    }
    if (n == 0)
        return static_cast<UINT>(defaultValue);
    return ParseProfileInt(std::string_view(buffer, n));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    platform::ThreadCheckpoint();
    if (section == nullptr) {
        // All null asks Windows to flush its cache; there is none to flush.
        if (key == nullptr && value == nullptr)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(ProfileLock());
    return WriteLocked(section, key, value, fileName);
}
