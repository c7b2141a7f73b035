// The saved-game archive of the resource manager: the writer that packs a
// save folder's files into "VESHARN.SAV" and the reader that expands an
// archive into a folder again.
//
// Archive, little-endian: the signature "SAV V1.0", then one record per file
// up to the end of the file: the name length n including its NUL (32 bits),
// the name with its NUL, the raw length (32 bits), the packed length (32
// bits) and the packed bytes, one zlib stream as compress2 writes it at
// level 1 (the writer keeps one compressor for all files, which gives the
// same bytes without an allocation per file).
//
// Record names become file names in the target folder, so the reader refuses
// a name that is empty, "." or "..", holds a folder separator or a drive, or
// names one of the two archives; and a record whose lengths run past the
// archive's end. Either stops the reading with 0.
//
// Both operations run on the thread that saves or loads the game while the
// tick is not running; they touch only the given folder. The writer lists
// the folder once, gathers the records in an output buffer and writes them
// in large pieces; its compressor and buffers live in the manager's save
// workspace, under the workspace's own lock, so that a pack faults no fresh
// memory in. The reader's buffers are local to one call.
#include "resource/DkDimm.h"
#include "resource/DkSavePacker.h"

#include "frame/DkAssert.h"
#include "frame/Dravek.h"

#include "crt/Crt.h"
#include "util/ByteOrder.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Raw buffers are never smaller than this, so small files cause no
// allocations after the first.
constexpr uint32_t kMinimumCapacity = 65535;

// Names the archive leaves loose.
constexpr const char* kSavedGameFile = "VESHARN.GAM";
constexpr size_t kSavedGamePrefix = 10;
constexpr const char* kWorldMapFile = "WORLDMAP.WMP";
constexpr size_t kWorldMapPrefix = 12;
constexpr const char* kBitmapSuffix = "BMP";

constexpr const char* kReportLine = "Please report this error and look at kelvor.log file, too!";

// Whether the file stays loose beside the archive: the archive itself, the
// saved-game file, the world map and the bitmaps (names without case).
bool StaysLoose(const char* szName)
{
    const size_t length = std::strlen(szName);
    return _stricmp(szName, CDimm::SaveArchiveName) == 0 ||
           _strnicmp(szName, kSavedGameFile, kSavedGamePrefix) == 0 ||
           (length >= 3 && _stricmp(szName + length - 3, kBitmapSuffix) == 0) ||
           _strnicmp(szName, kWorldMapFile, kWorldMapPrefix) == 0;
}

// Calls act(name) for every file (not sub-folder) of the folder (which ends
// in a separator), in listing order, until act answers false. -1 when the
// folder cannot be listed, 0 when act stopped the walk, 1 otherwise.
template <class Action>
int ForEachFile(const CString& folder, Action act)
{
    WIN32_FIND_DATAA data{};
    HANDLE hFind = FindFirstFileA((LPCSTR)(folder + "*.*"), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return -1;
    int result = 1;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && !act(data.cFileName)) {
            result = 0;
            break;
        }
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    return result;
}

// Closes a file handle when it goes.
class CHandleCloser {
public:
    explicit CHandleCloser(HANDLE h) : m_h(h) {}
    ~CHandleCloser() { Close(); }
    CHandleCloser(const CHandleCloser&) = delete;
    CHandleCloser& operator=(const CHandleCloser&) = delete;
    HANDLE Get() const { return m_h; }
    bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_h;
};

HANDLE OpenForReading(const CString& sPath)
{
    return CreateFileA((LPCSTR)sPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE CreateForWriting(const CString& sPath)
{
    return CreateFileA((LPCSTR)sPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads exactly n bytes; false on a failure or a short read.
bool ReadExactly(HANDLE h, void* pBuffer, uint32_t n)
{
    DWORD done = 0;
    return n == 0 || (ReadFile(h, pBuffer, n, &done, nullptr) && done == n);
}

// Writes exactly n bytes; false on a failure or a short write.
bool WriteExactly(HANDLE h, const void* pBuffer, uint32_t n)
{
    DWORD done = 0;
    return n == 0 || (WriteFile(h, pBuffer, n, &done, nullptr) && done == n);
}

// The size of an open file, false for one of 4 GiB or more.
bool GetSize(HANDLE h, uint32_t& size)
{
    DWORD high = 0;
    const DWORD low = GetFileSize(h, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    if (high != 0)
        return false;
    size = low;
    return true;
}

// A byte buffer that may fail to grow; its contents are not kept on growth.
class CByteBuffer {
public:
    BYTE* Data() const { return m_data.get(); }
    uint64_t Size() const { return m_size; }
    // Replaces the buffer by one of n bytes; false (leaving it empty) when
    // the allocation fails.
    bool Replace(uint64_t n)
    {
        m_data.reset();
        m_size = 0;
        if (n > SIZE_MAX)
            return false;
        m_data.reset(new (std::nothrow) BYTE[n == 0 ? 1 : static_cast<size_t>(n)]);
        if (!m_data)
            return false;
        m_size = n;
        return true;
    }

private:
    std::unique_ptr<BYTE[]> m_data;
    uint64_t m_size = 0;
};

// Writes all n bytes, in pieces a single write can take; false on a
// failure or a short write.
bool WriteAll(HANDLE h, const BYTE* pData, uint64_t n)
{
    constexpr uint64_t kPiece = uint64_t(1) << 30;
    for (uint64_t done = 0; done < n; done += kPiece) {
        const uint64_t piece = n - done < kPiece ? n - done : kPiece;
        if (!WriteExactly(h, pData + done, static_cast<uint32_t>(piece)))
            return false;
    }
    return true;
}

// The archive gathered in the workspace's output buffer and written out in
// large pieces, so that a small record costs no write call of its own.
// Records are built in place: the caller reserves room, fills it and
// commits what it used.
class CArchiveOut {
public:
    CArchiveOut(HANDLE h, CByteBuffer& buffer) : m_h(h), m_buffer(buffer) {}
    CArchiveOut(const CArchiveOut&) = delete;
    CArchiveOut& operator=(const CArchiveOut&) = delete;

    // Room for n bytes after what is gathered: what is gathered is written
    // out first when they do not fit, and the buffer grows when it is
    // smaller than n. Null when a write or the allocation fails.
    BYTE* Reserve(uint64_t n)
    {
        if (m_buffer.Size() - m_used >= n)
            return m_buffer.Data() + m_used;
        if (!Flush())
            return nullptr;
        if (m_buffer.Size() < n && !m_buffer.Replace(n > kOutCapacity ? n : kOutCapacity))
            return nullptr;
        return m_buffer.Data();
    }
    // Counts n bytes of the last reserved room as gathered.
    void Commit(uint64_t n) { m_used += n; }
    bool Append(const void* pData, uint32_t n)
    {
        BYTE* room = Reserve(n);
        if (room == nullptr)
            return false;
        std::memcpy(room, pData, n);
        Commit(n);
        return true;
    }
    // Writes out what is gathered.
    bool Flush()
    {
        const uint64_t n = m_used;
        m_used = 0;
        return WriteAll(m_h, m_buffer.Data(), n);
    }

private:
    // The output buffer's least size: the records of a usual save fit.
    static constexpr uint64_t kOutCapacity = 256 * 1024;
    HANDLE m_h;
    CByteBuffer& m_buffer;
    uint64_t m_used = 0;
};

// The folder (which ends in a separator) as a full path, so that the path
// of each of its files is found without asking for the current folder
// again; unchanged when it is full already or cannot be made full.
CString FullFolder(const CString& sFolder)
{
    if (sFolder.IsEmpty() || sFolder.Find(':') >= 0 || sFolder[0] == '\\' || sFolder[0] == '/')
        return sFolder;
    char full[MAX_PATH];
    const DWORD n = GetFullPathNameA((LPCSTR)sFolder, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return sFolder;
    return CDimm::WithSeparator(CString(full));
}

// Whether a record's name may become a file name in the target folder: not
// empty, not "." or "..", and without a folder separator or a drive.
bool IsSafeRecordName(const char* szName)
{
    if (szName[0] == '\0' || std::strcmp(szName, ".") == 0 || std::strcmp(szName, "..") == 0)
        return false;
    return std::strpbrk(szName, "\\/:") == nullptr;
}

// Whether deflate can expand packed bytes to the raw length at all: it
// reaches at most 1032:1, and a stream's header and check value add a few
// bytes. A larger raw length is a damaged record and must not size a buffer.
bool IsReachableRawLength(uint32_t rawLength, uint32_t packedLength)
{
    constexpr uint64_t kMaxRatio = 1032;
    constexpr uint64_t kSlack = 1024;
    return rawLength <= static_cast<uint64_t>(packedLength) * kMaxRatio + kSlack;
}

// The assertion of a failed expansion: the message filled with zlib's code
// and followed by the request to report it.
void FailUncompress(int nLine, const char* szFormat, int nError)
{
    CString message;
    message.Format(szFormat, nError);
    message += kReportLine;
    ReportAssertionFailure(nLine, __FILE__, (LPCSTR)message);
}

} // namespace

// What one pack needs, kept between packs: the compressor, the raw buffer
// and the archive's output buffer (both only grow), and the list of the
// files packed. m_lock is held for a whole pack.
class CSaveWorkspace {
public:
    std::mutex m_lock;
    CSavePacker m_packer;
    CByteBuffer m_raw;
    // The raw length the raw buffer has room for; 0 before the first file.
    uint32_t m_capacity = 0;
    CByteBuffer m_out;
    std::vector<CString> m_names;
};

void CDimm::CSaveWorkspaceDeleter::operator()(CSaveWorkspace* p) const { delete p; }

namespace {

// Reads the file into the raw buffer and adds its record to the archive:
// the name length with the name, the raw length, the packed length and the
// packed bytes, which the compressor writes straight into the record.
bool PackFile(CSaveWorkspace& work, const CString& folder, const CString& name, CArchiveOut& out)
{
    CHandleCloser source(OpenForReading(folder + name));
    uint32_t length = 0;
    if (!source.IsOpen() || !GetSize(source.Get(), length))
        return false;

    // The raw buffer is made on the first file, even an empty one, so that
    // zlib never reads through a null buffer.
    if (work.m_capacity == 0 || length > work.m_capacity) {
        work.m_capacity = length > kMinimumCapacity ? length : kMinimumCapacity;
        if (!work.m_raw.Replace(work.m_capacity)) {
            work.m_capacity = 0;
            return false;
        }
    }
    if (!ReadExactly(source.Get(), work.m_raw.Data(), length))
        return false;
    source.Close();

    const uint32_t nameLength = static_cast<uint32_t>(name.GetLength()) + 1;
    // What zlib may need for the raw length, which can exceed the raw
    // length itself.
    const uint64_t room = CSavePacker::Bound(length);
    BYTE* record = out.Reserve(uint64_t(4) + nameLength + 8 + room);
    if (record == nullptr)
        return false;
    BYTE* lengths = record + 4 + nameLength;
    uint32_t packedLength = 0;
    if (!work.m_packer.Pack(work.m_raw.Data(), length, lengths + 8, room, packedLength))
        return false;
    platform::WriteLE32(record, nameLength);
    std::memcpy(record + 4, (LPCSTR)name, nameLength);
    platform::WriteLE32(lengths, length);
    platform::WriteLE32(lengths + 4, packedLength);
    out.Commit(uint64_t(4) + nameLength + 8 + packedLength);
    return true;
}

} // namespace

// ---- Names ---------------------------------------------------------------------------

CString CDimm::GetSaveName(const CString& sSaveFolder)
{
    CString path = sSaveFolder;
    while (!path.IsEmpty() && (path.Right(1) == "\\" || path.Right(1) == "/"))
        path = path.Left(path.GetLength() - 1);
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i) {
        if (path[i] == '\\' || path[i] == '/')
            cut = i;
    }
    CString name = path.Mid(cut + 1);

    // A leading run of digits followed directly by the first "-" goes.
    const int dash = name.Find('-');
    if (dash > 0) {
        int digits = 0;
        while (digits < name.GetLength() && name[digits] >= '0' && name[digits] <= '9')
            ++digits;
        if (digits == dash)
            name = name.Mid(dash + 1);
    }
    return name;
}

// ---- Writing -------------------------------------------------------------------------

BOOL CDimm::WriteSaveArchive(const CString& sFolder)
{
    const CString folder = FullFolder(WithSeparator(ResolveFolder(sFolder)));

    {
        // Two threads packing through one manager make one workspace.
        static std::mutex creation;
        std::lock_guard<std::mutex> guard(creation);
        if (!m_pSaveWorkspace)
            m_pSaveWorkspace.reset(new (std::nothrow) CSaveWorkspace);
    }
    if (!m_pSaveWorkspace)
        return FALSE;
    std::lock_guard<std::mutex> workspaceLock(m_pSaveWorkspace->m_lock);
    CSaveWorkspace& work = *m_pSaveWorkspace;

    // The folder is listed once, before anything is created: the files
    // packed are the files deleted afterwards, so a file that turns up
    // during the pack stays, as it is not in the archive.
    work.m_names.clear();
    if (ForEachFile(folder, [&](const char* szName) {
            if (!StaysLoose(szName))
                work.m_names.emplace_back(szName);
            return true;
        }) < 0) {
        return FALSE;
    }

    const CString archivePath = folder + SaveArchiveName;
    CHandleCloser archive(CreateForWriting(archivePath));
    if (!archive.IsOpen())
        return FALSE;
    CArchiveOut out(archive.Get(), work.m_out);
    bool ok = work.m_packer.IsReady() && out.Append(SaveArchiveSignature, 8);
    for (const CString& name : work.m_names) {
        if (!ok)
            break;
        ok = PackFile(work, folder, name, out);
    }
    ok = ok && out.Flush();
    archive.Close();

    if (!ok) {
        DeleteFileA((LPCSTR)archivePath);
        return FALSE;
    }
    for (const CString& name : work.m_names)
        DeleteFileA((LPCSTR)(folder + name));
    return TRUE;
}

// ---- Reading -------------------------------------------------------------------------

BOOL CDimm::ReadSaveArchive(const CString& sTargetFolder, const CString& sSaveFolder)
{
    const CString folder = WithSeparator(ResolveFolder(sTargetFolder));
    const CString savedName = GetSaveName(sSaveFolder) + ".SAV";

    // Clean the target: everything goes but sub-folders, the two archives
    // and the files that stay loose.
    ForEachFile(folder, [&](const char* szName) {
        if (!StaysLoose(szName) && _stricmp(szName, (LPCSTR)savedName) != 0)
            DeleteFileA((LPCSTR)(folder + szName));
        return true;
    });

    HANDLE hArchive = OpenForReading(folder + savedName);
    if (hArchive == INVALID_HANDLE_VALUE)
        hArchive = OpenForReading(folder + SaveArchiveName);
    CHandleCloser archive(hArchive);
    if (!archive.IsOpen())
        return savedName == "default.SAV" ? TRUE : FALSE;

    uint32_t archiveLength = 0;
    char signature[8];
    if (!GetSize(archive.Get(), archiveLength) || !ReadExactly(archive.Get(), signature, 8) ||
        _strnicmp(signature, SaveArchiveSignature, 8) != 0) {
        return FALSE;
    }

    CByteBuffer raw;
    CByteBuffer packed;
    uint32_t capacity = 0;
    BOOL result = TRUE;
    uint32_t position = 8;

    while (position < archiveLength) {
        const uint32_t left = archiveLength - position;

        // The record's name: its length must leave room for the two lengths
        // after it, and it must end in its NUL and name a file of this folder.
        BYTE field[8];
        if (left < 4 || !ReadExactly(archive.Get(), field, 4)) {
            result = FALSE;
            break;
        }
        const uint32_t nameLength = platform::ReadLE32(field);
        if (nameLength == 0 || nameLength > left - 4 || left - 4 - nameLength < 8) {
            result = FALSE;
            break;
        }
        std::unique_ptr<char[]> name(new (std::nothrow) char[nameLength]);
        // A record may not overwrite the archive being read either.
        if (!name || !ReadExactly(archive.Get(), name.get(), nameLength) || name[nameLength - 1] != '\0' ||
            !IsSafeRecordName(name.get()) || _stricmp(name.get(), SaveArchiveName) == 0 ||
            _stricmp(name.get(), (LPCSTR)savedName) == 0) {
            result = FALSE;
            break;
        }

        // The two lengths; the packed bytes must lie inside the archive.
        if (!ReadExactly(archive.Get(), field, 8)) {
            result = FALSE;
            break;
        }
        const uint32_t rawLength = platform::ReadLE32(field);
        const uint32_t packedLength = platform::ReadLE32(field + 4);
        const uint32_t afterLengths = left - 4 - nameLength - 8;
        if (packedLength > afterLengths || !IsReachableRawLength(rawLength, packedLength)) {
            result = FALSE;
            break;
        }
        position += 4 + nameLength + 8 + packedLength;

        CHandleCloser output(CreateForWriting(folder + name.get()));
        if (!output.IsOpen()) {
            result = FALSE;
            break;
        }

        if (capacity == 0 || rawLength > capacity) {
            capacity = rawLength > kMinimumCapacity ? rawLength : kMinimumCapacity;
            if (!raw.Replace(capacity) || !packed.Replace(packedLength > capacity ? packedLength : capacity)) {
                result = FALSE;
                break;
            }
        }
        if (packed.Size() < packedLength && !packed.Replace(packedLength)) {
            result = FALSE;
            break;
        }
        if (!ReadExactly(archive.Get(), packed.Data(), packedLength)) {
            result = FALSE;
            break;
        }

        uLongf produced = rawLength;
        int error = uncompress(raw.Data(), &produced, packed.Data(), packedLength);
        if (error == Z_BUF_ERROR) {
            // The raw length was too small: try again with twice the room.
            const uint64_t doubled = uint64_t(capacity) * 2;
            if (doubled > 0xFFFFFFFFu || !raw.Replace(doubled)) {
                result = FALSE;
                break;
            }
            capacity = static_cast<uint32_t>(doubled);
            produced = capacity;
            error = uncompress(raw.Data(), &produced, packed.Data(), packedLength);
            if (error != Z_OK)
                FailUncompress(__LINE__, "After expansion, uncompress in load game failed.  Error code %d.\n", error);
            if (!packed.Replace(packedLength > capacity ? packedLength : capacity)) {
                result = FALSE;
                break;
            }
        } else if (error != Z_OK) {
            FailUncompress(__LINE__, "Uncompress in load game failed.  Error code %d.\n", error);
        }

        if (!WriteExactly(output.Get(), raw.Data(), static_cast<uint32_t>(produced))) {
            result = FALSE;
            break;
        }
    }

    archive.Close();

    DeleteFileA((LPCSTR)(folder + savedName));
    DeleteFileA((LPCSTR)(folder + SaveArchiveName));
    return result;
}
