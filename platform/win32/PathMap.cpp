#include "win32/PathMap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Fail(DWORD code, DWORD* error)
{
    if (error != nullptr)
        *error = code;
    SetLastError(code);
    return false;
}

std::string Join(const std::string& dir, const std::string& name)
{
    if (dir == "/")
        return "/" + name;
    return dir + "/" + name;
}

// Finds the entry of dir whose name equals name without regard to (ASCII)
// case. An exact match wins; otherwise the first case-insensitive match in
// byte order of the names, so the answer does not depend on the order in
// which the file system happens to list the folder.
// Names found by a folder scan before: the folder and the name folded to
// lower case, to the entry's name on disc. An entry is confirmed to exist
// still before it is used, so only a scan's answer is saved, never what a
// scan did not find. Guarded by g_entryLock; emptied when it grows past
// kEntryLimit names.
std::mutex g_entryLock;
std::unordered_map<std::string, std::string>* g_entries = new std::unordered_map<std::string, std::string>;
constexpr size_t kEntryLimit = 4096;

std::string EntryKey(const std::string& dir, const std::string& name)
{
    std::string key = dir;
    key += '/';
    for (char c : name)
        key += FoldAscii(c);
    return key;
}

// What a look at an entry (lstat) said of it: a link is left Unknown.
EntryKind KindOf(mode_t mode)
{
    return S_ISDIR(mode) ? EntryKind::Folder : S_ISREG(mode) ? EntryKind::File : EntryKind::Unknown;
}

bool KnownEntry(const std::string& dir, const std::string& key, std::string& found, EntryKind& kind)
{
    std::string entry;
    {
        std::lock_guard<std::mutex> guard(g_entryLock);
        auto it = g_entries->find(key);
        if (it == g_entries->end())
            return false;
        entry = it->second;
    }
    struct stat st;
    if (::lstat(Join(dir, entry).c_str(), &st) == 0) {
        found = entry;
        kind = KindOf(st.st_mode);
        return true;
    }
    std::lock_guard<std::mutex> guard(g_entryLock);
    g_entries->erase(key);
    return false;
}

void RememberEntry(const std::string& key, const std::string& entry)
{
    std::lock_guard<std::mutex> guard(g_entryLock);
    if (g_entries->size() >= kEntryLimit)
        g_entries->clear();
    (*g_entries)[key] = entry;
}

bool FindEntry(const std::string& dir, const std::string& name, std::string& found, EntryKind& kind)
{
    struct stat st;
    if (::lstat(Join(dir, name).c_str(), &st) == 0) {
        found = name;
        kind = KindOf(st.st_mode);
        return true;
    }
    // Another case of the name, found by an earlier scan.
    const std::string key = EntryKey(dir, name);
    if (KnownEntry(dir, key, found, kind))
        return true;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr)
        return false;
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        size_t len = std::strlen(n);
        if (len != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < len && same; ++i)
            same = FoldAscii(n[i]) == FoldAscii(name[i]);
        if (same)
            matches.emplace_back(n, len);
    }
    ::closedir(d);
    if (matches.empty())
        return false;
    found = *std::min_element(matches.begin(), matches.end());
    kind = EntryKind::Unknown;
    RememberEntry(key, found);
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        size_t start = i;
        while (i < path.size() && path[i] != '/')
            ++i;
        if (i > start)
            parts.emplace_back(path, start, i - start);
    }
    return parts;
}

// Folders resolved before: the absolute folder as asked (its components
// joined by '/', in the case given) to its path on disc, so that a path in a
// known folder costs one stat instead of two per component. A folder found
// here is confirmed to be a folder still before it is used, so one deleted or
// renamed since (by this layer or by anyone) is resolved again. Guarded by
// g_folderLock; emptied when it grows past kFolderLimit entries.
std::mutex g_folderLock;
std::unordered_map<std::string, std::string>* g_folders = new std::unordered_map<std::string, std::string>;
constexpr size_t kFolderLimit = 512;

std::string FolderKey(const std::vector<std::string>& parts, size_t count)
{
    std::string key;
    for (size_t i = 0; i < count; ++i) {
        key += '/';
        key += parts[i];
    }
    return key;
}

// The disc path of the folder of the key when it is known, not yet confirmed.
bool KnownFolder(const std::string& key, std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    auto it = g_folders->find(key);
    if (it == g_folders->end())
        return false;
    folder = it->second;
    return true;
}

void ForgetFolder(const std::string& key)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_folders->erase(key);
}

void RememberFolder(const std::string& key, const std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    if (g_folders->size() >= kFolderLimit)
        g_folders->clear();
    (*g_folders)[key] = folder;
}

// The last component looked up in a known folder. The entry is looked for
// first: when it is there, so is the folder, and the folder costs no stat of
// its own. Only when the entry is missing is the folder confirmed, so that a
// folder deleted or renamed since is resolved again from the root (answers
// false, the folder forgotten).
bool MapInKnownFolder(const std::string& folder, const std::string& name, std::string& posixPath, PathUse use,
                      DWORD* error, bool& failed, EntryKind& kind)
{
    failed = false;
    std::string found;
    if (FindEntry(folder, name, found, kind)) {
        posixPath = Join(folder, found);
        return true;
    }
    if (!IsDirectory(folder))
        return false;
    if (use == PathUse::Existing) {
        failed = true;
        return Fail(ERROR_FILE_NOT_FOUND, error);
    }
    posixPath = Join(folder, name);
    return true;
}

std::atomic<uint64_t> g_nameChanges{0};

// The current folder as getcwd gave it, asked for once and kept until
// SetCurrentDirectory changes it (ForgetCurrentFolder); empty while not
// known. Guarded by g_folderNowLock.
std::mutex g_folderNowLock;
std::string* g_folderNow = new std::string;

} // namespace

bool CurrentFolder(std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_folderNowLock);
    if (g_folderNow->empty()) {
        std::vector<char> buffer(256);
        while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE)
                return false;
            buffer.resize(buffer.size() * 2);
        }
        *g_folderNow = buffer.data();
    }
    folder = *g_folderNow;
    return true;
}

void ForgetCurrentFolder()
{
    std::lock_guard<std::mutex> guard(g_folderNowLock);
    g_folderNow->clear();
}

uint64_t NameChangeCount()
{
    return g_nameChanges.load();
}

void NoteNameChange()
{
    g_nameChanges.fetch_add(1);
}

bool MapPath(const char* winPath, std::string& posixPath, PathUse use, DWORD* error, std::string* currentFolder,
             EntryKind* lastKind)
{
    EntryKind ignored = EntryKind::Unknown;
    EntryKind& kind = lastKind != nullptr ? *lastKind : ignored;
    kind = EntryKind::Unknown;
    if (winPath == nullptr || *winPath == '\0')
        return Fail(ERROR_PATH_NOT_FOUND, error);
    // A path mapped for creating is about to change a name.
    if (use == PathUse::Create)
        NoteNameChange();

    std::string path(winPath);
    std::replace(path.begin(), path.end(), '\\', '/');

    // A drive prefix is whatever precedes a ':' in the first component. Only
    // C: is known here; aliases such as "hd0:" must have been resolved by the
    // caller, and other drive letters do not exist.
    bool absolute = false;
    size_t colon = path.find(':');
    size_t firstSep = path.find('/');
    if (colon != std::string::npos && (firstSep == std::string::npos || colon < firstSep)) {
        if (colon != 1 || FoldAscii(path[0]) != 'c')
            return Fail(ERROR_PATH_NOT_FOUND, error);
        path.erase(0, 2);
        absolute = true;
    } else if (!path.empty() && path[0] == '/') {
        absolute = true;
    }

    // Windows folds "." and ".." by text before it looks anything up, so
    // "missing\.." is the folder itself; so do we. ".." stops at the root.
    std::vector<std::string> parts;
    if (!absolute) {
        std::string here;
        if (!CurrentFolder(here))
            return Fail(ERROR_PATH_NOT_FOUND, error);
        parts = SplitComponents(here);
        if (currentFolder != nullptr)
            *currentFolder = std::move(here);
    }
    for (std::string& part : SplitComponents(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }

    // The folder holding the last component may be known already.
    std::string current;
    const size_t folders = parts.empty() ? 0 : parts.size() - 1;
    const std::string key = folders > 0 ? FolderKey(parts, folders) : std::string();
    if (folders > 0 && KnownFolder(key, current)) {
        bool failed = false;
        if (MapInKnownFolder(current, parts.back(), posixPath, use, error, failed, kind))
            return true;
        if (failed)
            return false;
        ForgetFolder(key);
    }
    current = "/";
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        if (!IsDirectory(current))
            return Fail(ERROR_PATH_NOT_FOUND, error);
        if (last && folders > 0)
            RememberFolder(key, current);
        std::string found;
        kind = EntryKind::Unknown;
        if (!FindEntry(current, parts[i], found, kind)) {
            kind = EntryKind::Unknown;
            if (!last)
                return Fail(ERROR_PATH_NOT_FOUND, error);
            if (use == PathUse::Existing)
                return Fail(ERROR_FILE_NOT_FOUND, error);
            found = parts[i];
        }
        current = Join(current, found);
    }

    posixPath = current;
    return true;
}

std::string WindowsPathOf(const std::string& posixPath)
{
    std::string out = "C:";
    std::vector<std::string> parts = SplitComponents(posixPath);
    if (parts.empty())
        return "C:\\";
    for (const std::string& part : parts) {
        out += '\\';
        out += part;
    }
    return out;
}

} // namespace platform
