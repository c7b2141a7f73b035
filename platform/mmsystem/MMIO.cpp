/*
 * Reads and writes RIFF files through handles, each naming an MmioFile in a shared table. A call
 * looks up its file under the table lock, releases that lock, then takes the file's own lock for
 * the work, so the two are not held together. Reads, writes and chunk calls share one position,
 * kept in the file record and not in the descriptor. Chunks are written by mmioCreateChunk, then
 * the data, then mmioAscend, inner chunks before outer ones. A lent buffer goes from mmioGetInfo
 * through mmioAdvance to mmioSetInfo, which puts the shared position where the caller stopped.
 */
#include "mmsystem/MMIO.h"
#include "util/ByteOrder.h"

#include "win32/PathMap.h"
#include "win32/Threads.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr MMRESULT kNoError = MMSYSERR_NOERROR;
constexpr MMRESULT kInvalidHandle = MMSYSERR_INVALHANDLE;
constexpr MMRESULT kInvalidParam = MMSYSERR_INVALPARAM;

// One open file. The file works unbuffered on the descriptor at 'pos'; the
// buffer exists only to be lent out by mmioGetInfo.
struct MmioFile {
    std::mutex lock; // guards every member below
    int fd = -1;
    bool writable = false;
    int64_t pos = 0;
    // Sized once in mmioOpenA and not resized afterwards, so the pointers lent to the caller stay
    // valid while the file is open. Empty means the file was opened without MMIO_ALLOCBUF.
    std::vector<char> buffer;

    // Closes the descriptor when the record goes away without mmioClose, which sets fd to -1 first
    // so that it is not closed twice.
    ~MmioFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Guards the table of open files. A call holds its own reference to the file,
// so a close on another thread never frees it under the call.
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<HMMIO, std::shared_ptr<MmioFile>>& OpenFiles()
{
    // Allocated and not deleted, so files still open at exit are not torn down by static
    // destruction.
    static auto* files = new std::unordered_map<HMMIO, std::shared_ptr<MmioFile>>;
    return *files;
}

// Returns a counted reference, or null for a handle not in the table. The handle serves only as a
// key and is not dereferenced, so a stale value is simply not found.
std::shared_ptr<MmioFile> Find(HMMIO h)
{
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = OpenFiles().find(h);
    return it == OpenFiles().end() ? nullptr : it->second;
}

// Reads at an absolute offset without moving the descriptor's own offset. Short reads are
// continued, so a result below count means the file ended there; an error gives -1 even when some
// bytes had already arrived.
int64_t ReadAt(int fd, int64_t offset, void* out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, static_cast<char*>(out) + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

// Writes all of count or reports failure, in which case a leading part of the data may already be
// in the file.
bool WriteAt(int fd, int64_t offset, const void* data, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n =
            ::pwrite(fd, static_cast<const char*>(data) + done, count - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, as going on without progress could loop forever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int64_t FileSize(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

MMRESULT OpenError(int error)
{
    switch (error) {
    case ENOENT:
        return MMIOERR_FILENOTFOUND;
    case ENOTDIR:
        return MMIOERR_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return MMIOERR_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
        return MMIOERR_TOOMANYOPENFILES;
    default:
        return MMIOERR_CANNOTOPEN;
    }
}

// Checks that info describes this file's buffer with pchNext inside it.
bool BufferMatches(const MmioFile& file, const MMIOINFO& info)
{
    // pchNext may equal the end, one past the last byte: that is where it stands once the caller
    // has used the whole buffer.
    if (file.buffer.empty() || info.pchBuffer != file.buffer.data() ||
        info.cchBuffer != static_cast<LONG>(file.buffer.size()))
        return false;
    const char* begin = file.buffer.data();
    const char* end = begin + file.buffer.size();
    return info.pchNext >= begin && info.pchNext <= end;
}

// Writes the bytes the caller put in the lent buffer, [pchBuffer, pchNext),
// at the buffer's file offset.
bool FlushLent(MmioFile& file, const MMIOINFO& info)
{
    // Without MMIO_DIRTY there is nothing to write, so this succeeds on a read-only file as well.
    if ((info.dwFlags & MMIO_DIRTY) == 0)
        return true;
    // Only bytes before pchNext are written: with lBufOffset 8192 and pchNext 100 bytes into the
    // buffer, 100 bytes go to offsets 8192 to 8291.
    size_t count = static_cast<size_t>(info.pchNext - info.pchBuffer);
    return file.writable && WriteAt(file.fd, info.lBufOffset, info.pchBuffer, count);
}

// Takes back a lent buffer: checks that info describes it and writes what
// the caller put in it.
MMRESULT SettleLent(MmioFile& file, const MMIOINFO& info)
{
    // Must come before FlushLent, which subtracts the caller's pointers and reads through them
    // without checking.
    if (!BufferMatches(file, info) || info.lBufOffset < 0)
        return kInvalidParam;
    if (!FlushLent(file, info))
        return MMIOERR_CANNOTWRITE;
    return kNoError;
}

// The open file behind a handle, for a call that takes a record: an error
// when either is missing.
MMRESULT FindFor(HMMIO h, const void* record, std::shared_ptr<MmioFile>& file)
{
    // A bad handle is reported ahead of a missing record. On kNoError the caller holds a reference
    // but not yet the file's lock.
    file = Find(h);
    if (file == nullptr)
        return kInvalidHandle;
    return record == nullptr ? kInvalidParam : kNoError;
}

} // namespace

HMMIO mmioOpenA(LPCSTR fileName, LPMMIOINFO info, DWORD flags)
{
    platform::ThreadCheckpoint();
    auto fail = [info](MMRESULT error) -> HMMIO {
        if (info != nullptr)
            info->wErrorRet = error;
        return nullptr;
    };
    if (fileName == nullptr || (info != nullptr && (info->fccIOProc != 0 || info->pIOProc != nullptr)))
        return fail(kInvalidParam);

    int access;
    // MMIO_READ is 0, so no access bit means reading; both bits together match no case and are
    // refused.
    switch (flags & (MMIO_WRITE | MMIO_READWRITE)) {
    case MMIO_READ:
        access = O_RDONLY;
        break;
    case MMIO_WRITE:
        access = O_WRONLY;
        break;
    case MMIO_READWRITE:
        access = O_RDWR;
        break;
    default:
        return fail(kInvalidParam);
    }
    const bool create = (flags & MMIO_CREATE) != 0;
    std::string posixPath;
    DWORD error = 0;
    if (!platform::MapPath(fileName, posixPath, create ? platform::PathUse::Create : platform::PathUse::Existing,
                           &error))
        return fail(error == ERROR_FILE_NOT_FOUND ? MMIOERR_FILENOTFOUND : MMIOERR_PATHNOTFOUND);

    auto file = std::make_shared<MmioFile>();
    if (create)
        platform::FileStep();
    // An open interrupted by a signal is retried and not reported as a failure.
    do {
        file->fd = ::open(posixPath.c_str(), access | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0), 0666);
    } while (file->fd < 0 && errno == EINTR);
    if (file->fd < 0)
        return fail(OpenError(errno));
    if (create)
        platform::NoteNameChange();
    file->writable = access != O_RDONLY;
    if ((flags & MMIO_ALLOCBUF) != 0) {
        // A missing info or a cchBuffer of zero or less falls back to the default, so a file
        // opened with MMIO_ALLOCBUF never has an empty buffer.
        LONG size = (info != nullptr && info->cchBuffer > 0) ? info->cchBuffer : MMIO_DEFAULTBUFFER;
        file->buffer.resize(static_cast<size_t>(size));
    }

    // The record's address becomes the handle. It is taken here because the move into the table
    // below leaves 'file' null.
    HMMIO handle = reinterpret_cast<HMMIO>(file.get());
    {
        std::lock_guard<std::mutex> guard(TableLock());
        OpenFiles()[handle] = std::move(file);
    }
    if (info != nullptr) {
        info->wErrorRet = kNoError;
        info->hmmio = handle;
    }
    return handle;
}

MMRESULT mmioClose(HMMIO h, UINT)
{
    // Declared before the lock guard further down, so it is destroyed after it: the mutex is
    // unlocked before the last reference can free it. The other calls keep the same order.
    std::shared_ptr<MmioFile> file;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        auto it = OpenFiles().find(h);
        if (it == OpenFiles().end())
            return kInvalidHandle;
        file = std::move(it->second);
        OpenFiles().erase(it);
    }
    std::lock_guard<std::mutex> guard(file->lock);
    int fd = file->fd;
    // A call that found the file before it left the table may still be waiting for the lock. It
    // then sees -1, and its reads and writes fail instead of reaching a descriptor number that has
    // been reused.
    file->fd = -1;
    return ::close(fd) == 0 ? kNoError : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO h, HPSTR buffer, LONG count)
{
    std::shared_ptr<MmioFile> file = Find(h);
    if (file == nullptr || count < 0 || (buffer == nullptr && count > 0))
        return -1;
    std::lock_guard<std::mutex> guard(file->lock);
    int64_t n = ReadAt(file->fd, file->pos, buffer, static_cast<size_t>(count));
    if (n < 0)
        return -1;
    // Advances by what was actually read, so a read cut short by the end of the file leaves the
    // position at that end.
    file->pos += n;
    return static_cast<LONG>(n);
}

LONG mmioWrite(HMMIO h, const char* buffer, LONG count)
{
    std::shared_ptr<MmioFile> file = Find(h);
    if (file == nullptr || count < 0 || (buffer == nullptr && count > 0))
        return -1;
    std::lock_guard<std::mutex> guard(file->lock);
    // Offsets are handed out as LONG, so a write may not end beyond INT32_MAX: at position
    // 2147483640, 7 bytes fit and 8 are refused. The position stays put on failure.
    if (!file->writable || file->pos + count > INT32_MAX ||
        !WriteAt(file->fd, file->pos, buffer, static_cast<size_t>(count)))
        return -1;
    file->pos += count;
    return count;
}

LONG mmioSeek(HMMIO h, LONG offset, int origin)
{
    std::shared_ptr<MmioFile> file = Find(h);
    if (file == nullptr)
        return -1;
    std::lock_guard<std::mutex> guard(file->lock);
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = file->pos;
        break;
    case SEEK_END:
        base = FileSize(file->fd);
        if (base < 0)
            return -1;
        break;
    default:
        return -1;
    }
    // Added in 64 bits, so the range check sees the true sum. With SEEK_END on a 100-byte file,
    // offset -4 gives 96. A target past the end of the file is accepted.
    int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX)
        return -1;
    file->pos = target;
    return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO h, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags)
{
    std::shared_ptr<MmioFile> file;
    if (MMRESULT rc = FindFor(h, chunk, file); rc != kNoError)
        return rc;
    std::lock_guard<std::mutex> guard(file->lock);

    int64_t limit = FileSize(file->fd);
    if (limit < 0)
        return MMIOERR_CANNOTREAD;
    // The search ends at the parent's end or the file's, whichever comes first: a parent with data
    // at 8 and size 36 gives a limit of 44.
    if (parent != nullptr)
        limit = std::min<int64_t>(limit, static_cast<int64_t>(parent->dwDataOffset) + parent->cksize);

    // MMIO_FINDRIFF wins over MMIO_FINDLIST, and both override the id in chunk->ckid.
    const FOURCC wantId = (flags & MMIO_FINDRIFF) != 0   ? FOURCC_RIFF
                          : (flags & MMIO_FINDLIST) != 0 ? FOURCC_LIST
                                                         : chunk->ckid;
    const bool byType = (flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    const bool anyChunk = (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) == 0;

    // The search moves this local offset; the file's position and the caller's chunk change only
    // on a match, so a failed search can be repeated from the same place.
    int64_t at = file->pos;
    for (;;) {
        // Fewer than 8 bytes left cannot hold a header. A skipped chunk whose size runs past the
        // limit also ends the search here.
        if (at + 8 > limit)
            return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[12];
        if (ReadAt(file->fd, at, header, 8) != 8)
            return MMIOERR_CANNOTREAD;
        const FOURCC id = platform::ReadLE32(header);
        const uint32_t size = platform::ReadLE32(header + 4);
        const int64_t data = at + 8;
        const int64_t end = data + size;
        const bool container = id == FOURCC_RIFF || id == FOURCC_LIST;
        FOURCC type = 0;
        // The type is read only when it lies inside both the chunk and the limit; otherwise it
        // stays 0.
        if (container && size >= 4 && data + 4 <= limit) {
            if (ReadAt(file->fd, data, header + 8, 4) != 4)
                return MMIOERR_CANNOTREAD;
            type = platform::ReadLE32(header + 8);
        }

        const bool match = anyChunk || (id == wantId && (!byType || (type == chunk->fccType && size >= 4)));
        if (match) {
            // Only a matching chunk is checked for size, and a container must have room for its
            // 4-byte type.
            if (end > limit || (container && size < 4))
                return MMIOERR_INVALIDFILE;
            chunk->ckid = id;
            chunk->cksize = size;
            chunk->fccType = type;
            chunk->dwDataOffset = static_cast<DWORD>(data);
            chunk->dwFlags = 0;
            // dwDataOffset still points at a container's type, because cksize counts those 4
            // bytes; only the position skips them, to the first inner chunk.
            file->pos = container ? data + 4 : data;
            return kNoError;
        }
        // Chunks start on even offsets relative to their parent's data, so an odd size is followed
        // by a pad byte: data at 20 with size 5 ends at 25 and the next header is at 26.
        // Containers that do not match are stepped over whole, without searching inside.
        at = end + (size & 1);
    }
}

MMRESULT mmioAscend(HMMIO h, LPMMCKINFO chunk, UINT)
{
    std::shared_ptr<MmioFile> file;
    if (MMRESULT rc = FindFor(h, chunk, file); rc != kNoError)
        return rc;
    std::lock_guard<std::mutex> guard(file->lock);

    if ((chunk->dwFlags & MMIO_DIRTY) != 0) {
        // The size comes from the current position, not the file's length, so the caller must be
        // at the end of the chunk's data. A "RIFF" chunk created at 0 has its data at 8; with the
        // position at 44 its size is 36.
        int64_t written = file->pos - static_cast<int64_t>(chunk->dwDataOffset);
        // The size field occupies the 4 bytes before the data, so a smaller data offset has no
        // room for it.
        if (written < 0 || chunk->dwDataOffset < 4 || !file->writable)
            return MMIOERR_CANNOTWRITE;
        uint32_t size = static_cast<uint32_t>(written);
        // The header is rewritten only when the size given to mmioCreateChunk turned out
        // different.
        if (size != chunk->cksize) {
            unsigned char field[4];
            platform::WriteLE32(field, size);
            if (!WriteAt(file->fd, chunk->dwDataOffset - 4, field, 4))
                return MMIOERR_CANNOTWRITE;
            chunk->cksize = size;
        }
        // The pad byte is left out of this chunk's size, but the position set below passes it, so
        // an enclosing chunk counts it.
        if ((size & 1) != 0) {
            const char pad = 0;
            if (!WriteAt(file->fd, file->pos, &pad, 1))
                return MMIOERR_CANNOTWRITE;
        }
        // Cleared so that ascending again only moves the position and does not measure the size
        // anew.
        chunk->dwFlags &= ~MMIO_DIRTY;
    }
    file->pos = static_cast<int64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    return kNoError;
}

MMRESULT mmioCreateChunk(HMMIO h, LPMMCKINFO chunk, UINT flags)
{
    std::shared_ptr<MmioFile> file;
    if (MMRESULT rc = FindFor(h, chunk, file); rc != kNoError)
        return rc;
    std::lock_guard<std::mutex> guard(file->lock);
    if (!file->writable)
        return MMIOERR_CANNOTWRITE;

    if ((flags & MMIO_CREATERIFF) != 0)
        chunk->ckid = FOURCC_RIFF;
    else if ((flags & MMIO_CREATELIST) != 0)
        chunk->ckid = FOURCC_LIST;
    const bool container = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
    unsigned char header[12];
    // The caller's cksize goes out as a provisional size, which mmioAscend corrects if needed.
    platform::WriteLE32(header, chunk->ckid);
    platform::WriteLE32(header + 4, chunk->cksize);
    platform::WriteLE32(header + 8, chunk->fccType);
    const size_t headerBytes = container ? 12 : 8;
    if (file->pos + static_cast<int64_t>(headerBytes) > INT32_MAX ||
        !WriteAt(file->fd, file->pos, header, headerBytes))
        return MMIOERR_CANNOTWRITE;
    // Set just past the id and size for containers too, so the type counts toward the size
    // mmioAscend works out.
    chunk->dwDataOffset = static_cast<DWORD>(file->pos + 8);
    chunk->dwFlags = MMIO_DIRTY;
    file->pos += static_cast<int64_t>(headerBytes);
    return kNoError;
}

MMRESULT mmioGetInfo(HMMIO h, LPMMIOINFO info, UINT)
{
    std::shared_ptr<MmioFile> file;
    if (MMRESULT rc = FindFor(h, info, file); rc != kNoError)
        return rc;
    std::lock_guard<std::mutex> guard(file->lock);
    *info = MMIOINFO{};
    info->dwFlags = file->writable ? MMIO_READWRITE : MMIO_READ;
    info->hmmio = h;
    info->cchBuffer = static_cast<LONG>(file->buffer.size());
    info->pchBuffer = file->buffer.empty() ? nullptr : file->buffer.data();
    // The buffer starts empty at the current position: the first read
    // advances it.
    info->pchNext = info->pchBuffer;
    // Nothing is readable until mmioAdvance fills the buffer. Without a buffer, all the pointers
    // are null and cchBuffer is 0.
    info->pchEndRead = info->pchBuffer;
    info->pchEndWrite = info->pchBuffer == nullptr ? nullptr : info->pchBuffer + file->buffer.size();
    info->lBufOffset = static_cast<LONG>(file->pos);
    info->lDiskOffset = static_cast<LONG>(file->pos);
    return kNoError;
}

MMRESULT mmioSetInfo(HMMIO h, LPCMMIOINFO info, UINT)
{
    std::shared_ptr<MmioFile> file;
    if (MMRESULT rc = FindFor(h, info, file); rc != kNoError)
        return rc;
    std::lock_guard<std::mutex> guard(file->lock);
    // A file without a buffer has nothing to take back, and its position is left alone.
    if (info->pchBuffer == nullptr && file->buffer.empty())
        return kNoError;
    if (MMRESULT rc = SettleLent(*file, *info); rc != kNoError)
        return rc;
    // After mmioAdvance the position is at the end of the buffered data; this brings it back to
    // the caller's place. With lBufOffset 8192 and pchNext 100 bytes in, it becomes 8292.
    file->pos = static_cast<int64_t>(info->lBufOffset) + (info->pchNext - info->pchBuffer);
    return kNoError;
}

MMRESULT mmioAdvance(HMMIO h, LPMMIOINFO info, UINT flags)
{
    std::shared_ptr<MmioFile> file;
    if (MMRESULT rc = FindFor(h, info, file); rc != kNoError)
        return rc;
    std::lock_guard<std::mutex> guard(file->lock);
    if (file->buffer.empty())
        return MMIOERR_UNBUFFERED;
    if (MMRESULT rc = SettleLent(*file, *info); rc != kNoError)
        return rc;

    // The new buffer starts at pchNext, so bytes not yet consumed are read again: stopping at 8000
    // of 8192 from offset 0 refills from 8000. This must be worked out before the fields are
    // overwritten below.
    const int64_t at = static_cast<int64_t>(info->lBufOffset) + (info->pchNext - info->pchBuffer);
    if (at > INT32_MAX)
        return MMIOERR_CANNOTSEEK;
    int64_t got = 0;
    if ((flags & MMIO_WRITE) == 0) {
        // At the end of the file this reads 0 bytes and the call still succeeds; the caller sees
        // it as pchEndRead equal to pchNext.
        got = ReadAt(file->fd, at, file->buffer.data(), file->buffer.size());
        if (got < 0)
            return MMIOERR_CANNOTREAD;
    }
    // The bytes were written by SettleLent above; a flag left set would have the next call write
    // the buffer again.
    info->dwFlags &= ~MMIO_DIRTY;
    info->lBufOffset = static_cast<LONG>(at);
    info->lDiskOffset = static_cast<LONG>(at + got);
    info->pchNext = info->pchBuffer;
    info->pchEndRead = info->pchBuffer + got;
    info->pchEndWrite = info->pchBuffer + file->buffer.size();
    file->pos = at + got;
    return kNoError;
}

MMRESULT mmioFlush(HMMIO h, UINT)
{
    // Reads and writes go straight to the file; nothing waits in a buffer.
    return Find(h) == nullptr ? kInvalidHandle : kNoError;
}
