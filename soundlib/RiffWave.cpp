// RIFF WAVE files over the multimedia file functions.
//
// Every field is read and written one by one, little-endian; the reader stays
// inside the chunks it descended into (mmioDescend refuses a chunk that runs
// past its parent or the file), so a bad file ends in an error code, never in
// a read past its end.

#include "RiffWave.h"

#include "util/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Loads, saves and streams WAVE audio through buffered mmio handles. Reading goes RiffWaveOpen,
// RiffWaveStartRead, RiffWaveRead as often as needed, RiffWaveClose; writing goes RiffWaveCreate,
// RiffWaveStartWrite, RiffWaveWrite, RiffWaveCloseWrite. The caller holds the handle and the
// MMCKINFO records between these calls, and the records carry state: the form's offsets, the bytes
// left to read, the chunk sizes still to be patched. RiffWaveLoad and RiffWaveSave run a whole
// sequence in one call. Failures of the mmio functions are mostly passed on unchanged, next to the
// RIFF_ERR codes.
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');
// RiffWaveCopyExtraChunks carries over chunks of these two types only.
constexpr FOURCC kDisp = mmioFOURCC('D', 'I', 'S', 'P');
constexpr FOURCC kPlst = mmioFOURCC('p', 'l', 's', 't');

// The "fmt " chunk's fixed part: 16 bytes of PCM fields, then (other formats)
// the 2-byte count of extra bytes.
constexpr DWORD kPcmFormatBytes = 16;
constexpr DWORD kFormatExBytes = 18;

// The extra bytes lie directly behind the structure in the same allocation, so a format block must
// be allocated with cbSize bytes of room after it.
BYTE* ExtraBytes(WAVEFORMATEX* format)
{
    return reinterpret_cast<BYTE*>(format) + sizeof(WAVEFORMATEX);
}

const BYTE* ExtraBytes(const WAVEFORMATEX* format)
{
    return reinterpret_cast<const BYTE*>(format) + sizeof(WAVEFORMATEX);
}

// Comparing with the full count catches both a failed read (-1) and one cut short by the end of
// the file.
bool ReadExact(HMMIO file, void* buffer, LONG count)
{
    return mmioRead(file, static_cast<HPSTR>(buffer), count) == count;
}

bool WriteExact(HMMIO file, const void* buffer, LONG count)
{
    return mmioWrite(file, static_cast<const char*>(buffer), count) == count;
}

// The bytes of the "fmt " chunk for a format block: 16 for PCM, else 18 plus
// the extra bytes.
DWORD FormatChunkBytes(const WAVEFORMATEX* format)
{
    // A PCM block's cbSize is ignored here and in WriteFormat. Another format with cbSize 32 gives
    // 18 + 32 = 50 bytes.
    return format->wFormatTag == WAVE_FORMAT_PCM ? kPcmFormatBytes : kFormatExBytes + format->cbSize;
}

// Must write exactly as many bytes as FormatChunkBytes returns, because RiffWaveCreate declares
// that size for the chunk beforehand.
bool WriteFormat(HMMIO file, const WAVEFORMATEX* format)
{
    BYTE fixed[kFormatExBytes];
    platform::WriteLE16(fixed, format->wFormatTag);
    platform::WriteLE16(fixed + 2, format->nChannels);
    platform::WriteLE32(fixed + 4, format->nSamplesPerSec);
    platform::WriteLE32(fixed + 8, format->nAvgBytesPerSec);
    platform::WriteLE16(fixed + 12, format->nBlockAlign);
    platform::WriteLE16(fixed + 14, format->wBitsPerSample);
    if (format->wFormatTag == WAVE_FORMAT_PCM)
        return WriteExact(file, fixed, kPcmFormatBytes);
    platform::WriteLE16(fixed + 16, format->cbSize);
    return WriteExact(file, fixed, kFormatExBytes) &&
           (format->cbSize == 0 || WriteExact(file, ExtraBytes(format), format->cbSize));
}

// Reads the "fmt " chunk the file has descended into.
int ReadFormat(HMMIO file, const MMCKINFO& chunk, WAVEFORMATEX** format)
{
    if (chunk.cksize < kPcmFormatBytes)
        return RIFF_ERR_NOTWAVEFILE;
    BYTE fixed[kFormatExBytes] = {};
    if (!ReadExact(file, fixed, kPcmFormatBytes))
        return RIFF_ERR_READING;
    const WORD tag = platform::ReadLE16(fixed);
    WORD extra = 0;
    if (tag != WAVE_FORMAT_PCM) {
        // This test also keeps the subtraction below from wrapping around, as cksize is unsigned.
        if (chunk.cksize < kFormatExBytes)
            return RIFF_ERR_NOTWAVEFILE;
        if (!ReadExact(file, fixed + 16, 2))
            return RIFF_ERR_READING;
        extra = platform::ReadLE16(fixed + 16);
        // The count comes from the file and must fit in the chunk: with a chunk of 20 bytes, 2
        // extra bytes pass and 3 are refused.
        if (extra > chunk.cksize - kFormatExBytes)
            return RIFF_ERR_NOTWAVEFILE;
    }
    // One zeroed allocation holds the structure and its extra bytes. On success it belongs to the
    // caller, who releases it with free() or through RiffWaveClose.
    auto* block = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX) + extra));
    if (block == nullptr)
        return RIFF_ERR_NOMEMORY;
    block->wFormatTag = tag;
    block->nChannels = platform::ReadLE16(fixed + 2);
    block->nSamplesPerSec = platform::ReadLE32(fixed + 4);
    block->nAvgBytesPerSec = platform::ReadLE32(fixed + 8);
    block->nBlockAlign = platform::ReadLE16(fixed + 12);
    block->wBitsPerSample = platform::ReadLE16(fixed + 14);
    // Stays 0 for PCM, even if the chunk is longer than 16 bytes.
    block->cbSize = extra;
    if (extra > 0 && !ReadExact(file, ExtraBytes(block), extra)) {
        std::free(block);
        return RIFF_ERR_READING;
    }
    *format = block;
    return RIFF_OK;
}

} // namespace

// On success the caller owns the handle and the format block, and must keep riff, since
// RiffWaveStartRead finds the chunks through it. On failure both outputs are null and nothing
// stays open.
int RiffWaveOpen(const char* path, HMMIO* file, WAVEFORMATEX** format, MMCKINFO* riff)
{
    *file = nullptr;
    *format = nullptr;
    // RiffWaveRead copies straight out of the handle's I/O buffer, so the file has to be opened
    // with one.
    HMMIO h = mmioOpenA(path, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (h == nullptr)
        return RIFF_ERR_CANNOTOPEN;

    // With no parent and no search flag this takes whatever chunk comes first, so its id and form
    // type are checked afterwards.
    int error = static_cast<int>(mmioDescend(h, riff, nullptr, 0));
    if (error == RIFF_OK && (riff->ckid != FOURCC_RIFF || riff->fccType != kWave))
        error = RIFF_ERR_NOTWAVEFILE;
    MMCKINFO chunk{};
    if (error == RIFF_OK) {
        chunk.ckid = kFmt;
        error = static_cast<int>(mmioDescend(h, &chunk, riff, MMIO_FINDCHUNK));
    }
    WAVEFORMATEX* block = nullptr;
    if (error == RIFF_OK)
        error = ReadFormat(h, chunk, &block);
    // Skips what ReadFormat left unread: of a 20-byte PCM chunk it reads 16 bytes, and this steps
    // over the other 4.
    if (error == RIFF_OK)
        error = static_cast<int>(mmioAscend(h, &chunk, 0));
    if (error != RIFF_OK) {
        // Still null if the failure came before ReadFormat succeeded, which free() accepts.
        std::free(block);
        mmioClose(h, 0);
        return error;
    }
    *file = h;
    *format = block;
    return RIFF_OK;
}

// Seeks from the start of the form, so it works wherever the file stands and can be called again
// to rewind. For a form at offset 0, dwDataOffset is 8 and the first chunk is at 12. Afterwards
// data->cksize is the number of bytes RiffWaveRead may still deliver.
int RiffWaveStartRead(HMMIO file, MMCKINFO* data, const MMCKINFO* riff)
{
    // Back to the first chunk of the form (after its type).
    if (mmioSeek(file, static_cast<LONG>(riff->dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
        return RIFF_ERR_READING;
    data->ckid = kData;
    return static_cast<int>(mmioDescend(file, data, riff, MMIO_FINDCHUNK));
}

// Copies from the handle's I/O buffer and counts data->cksize down, so successive calls continue
// where the last one ended. With 1000 bytes left, a request for 4096 delivers 1000, and the next
// call delivers 0 and still succeeds. After an error bytesRead tells how much was copied before
// it.
int RiffWaveRead(HMMIO file, UINT bytes, BYTE* buffer, MMCKINFO* data, UINT* bytesRead)
{
    *bytesRead = 0;
    MMIOINFO info{};
    int error = static_cast<int>(mmioGetInfo(file, &info, 0));
    if (error != RIFF_OK)
        return error;
    const UINT count = std::min<UINT>(bytes, data->cksize);
    UINT done = 0;
    while (done < count) {
        if (info.pchNext == info.pchEndRead) {
            error = static_cast<int>(mmioAdvance(file, &info, MMIO_READ));
            // At the end of the file the advance can succeed without supplying bytes. Without this
            // test a file shorter than its data chunk claims would keep the loop running forever.
            if (error == RIFF_OK && info.pchNext == info.pchEndRead)
                error = RIFF_ERR_CORRUPT;
            if (error != RIFF_OK)
                break;
        }
        const UINT run = std::min<UINT>(count - done, static_cast<UINT>(info.pchEndRead - info.pchNext));
        std::memcpy(buffer + done, info.pchNext, run);
        info.pchNext += run;
        done += run;
    }
    // Hands the moved buffer pointer back to the handle, after a failed advance too; otherwise the
    // next read would start at the old position.
    const int setError = static_cast<int>(mmioSetInfo(file, &info, 0));
    if (error == RIFF_OK)
        error = setError;
    data->cksize -= done;
    *bytesRead = done;
    return error;
}

// Either argument may be null to leave that part alone, as RiffWaveLoad does to keep the format
// block. The pointers are cleared, so a second call does nothing.
int RiffWaveClose(HMMIO* file, WAVEFORMATEX** format)
{
    if (format != nullptr) {
        std::free(*format);
        *format = nullptr;
    }
    if (file != nullptr && *file != nullptr) {
        mmioClose(*file, 0);
        *file = nullptr;
    }
    return RIFF_OK;
}

// Leaves the file standing after the "fact" chunk, inside the still open form, ready for
// RiffWaveStartWrite. On failure the handle is already closed and *file is null.
int RiffWaveCreate(const char* path, HMMIO* file, const WAVEFORMATEX* format, MMCKINFO* riff)
{
    *file = nullptr;
    HMMIO h = mmioOpenA(path, nullptr, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
    if (h == nullptr)
        return RIFF_ERR_CANNOTOPEN;

    riff->fccType = kWave;
    // The final size is not known yet; the ascend in RiffWaveCloseWrite writes it.
    riff->cksize = 0;
    int error = static_cast<int>(mmioCreateChunk(h, riff, MMIO_CREATERIFF));
    MMCKINFO chunk{};
    if (error == RIFF_OK) {
        chunk.ckid = kFmt;
        chunk.cksize = FormatChunkBytes(format);
        error = static_cast<int>(mmioCreateChunk(h, &chunk, 0));
    }
    if (error == RIFF_OK && !WriteFormat(h, format))
        error = RIFF_ERR_WRITING;
    if (error == RIFF_OK)
        error = static_cast<int>(mmioAscend(h, &chunk, 0));
    if (error == RIFF_OK) {
        chunk = MMCKINFO{};
        chunk.ckid = kFact;
        chunk.cksize = 4;
        error = static_cast<int>(mmioCreateChunk(h, &chunk, 0));
    }
    if (error == RIFF_OK) {
        // Holds the place of the sample count, which RiffWaveCloseWrite overwrites once it is
        // known.
        BYTE unknown[4];
        platform::WriteLE32(unknown, 0xFFFFFFFFu);
        if (!WriteExact(h, unknown, 4))
            error = RIFF_ERR_WRITING;
    }
    if (error == RIFF_OK)
        error = static_cast<int>(mmioAscend(h, &chunk, 0));
    if (error != RIFF_OK) {
        mmioClose(h, 0);
        return error;
    }
    *file = h;
    return RIFF_OK;
}

// Opens the data chunk with size 0. RiffWaveCloseWrite needs this same record to put in the real
// size.
int RiffWaveStartWrite(HMMIO file, MMCKINFO* data)
{
    data->ckid = kData;
    data->cksize = 0;
    return static_cast<int>(mmioCreateChunk(file, data, 0));
}

// Copies into the handle's I/O buffer, so bytes may reach the disk only when the buffer is
// advanced or the file is closed. On any error bytesWritten is 0, even if part of the data was
// taken.
int RiffWaveWrite(HMMIO file, UINT bytes, const BYTE* buffer, MMCKINFO* /*data*/, UINT* bytesWritten)
{
    *bytesWritten = 0;
    MMIOINFO info{};
    int error = static_cast<int>(mmioGetInfo(file, &info, 0));
    if (error != RIFF_OK)
        return error;
    UINT done = 0;
    while (done < bytes) {
        if (info.pchNext == info.pchEndWrite) {
            // Without the dirty flag the advance would drop the full buffer instead of writing it
            // out.
            info.dwFlags |= MMIO_DIRTY;
            error = static_cast<int>(mmioAdvance(file, &info, MMIO_WRITE));
            // No room after a successful advance would otherwise loop without end.
            if (error == RIFF_OK && info.pchNext == info.pchEndWrite)
                error = RIFF_ERR_WRITING;
            if (error != RIFF_OK)
                break;
        }
        const UINT run = std::min<UINT>(bytes - done, static_cast<UINT>(info.pchEndWrite - info.pchNext));
        std::memcpy(info.pchNext, buffer + done, run);
        info.pchNext += run;
        info.dwFlags |= MMIO_DIRTY;
        done += run;
    }
    const int setError = static_cast<int>(mmioSetInfo(file, &info, 0));
    if (error == RIFF_OK && setError != RIFF_OK)
        error = RIFF_ERR_WRITING;
    *bytesWritten = error == RIFF_OK ? done : 0;
    return error;
}

// Closes the handle and clears *file whatever the result, so the caller must not close it again
// after an error.
int RiffWaveCloseWrite(HMMIO* file, MMCKINFO* riff, MMCKINFO* data, DWORD samples)
{
    HMMIO h = *file;
    // The inner chunk is ended first: each ascend patches the size of its chunk, and the form's
    // size has to include the finished data chunk with its padding.
    int error = static_cast<int>(mmioAscend(h, data, 0));
    if (error == RIFF_OK)
        error = static_cast<int>(mmioAscend(h, riff, 0));
    // Fill in the sample count of the "fact" chunk.
    if (error == RIFF_OK && mmioSeek(h, 0, SEEK_SET) == -1)
        error = RIFF_ERR_WRITING;
    MMCKINFO form{};
    if (error == RIFF_OK) {
        form.fccType = kWave;
        error = static_cast<int>(mmioDescend(h, &form, nullptr, MMIO_FINDRIFF));
    }
    MMCKINFO fact{};
    if (error == RIFF_OK) {
        fact.ckid = kFact;
        // A file without a usable "fact" chunk is not an error. The size test keeps the 4 bytes
        // from running into the following chunk.
        if (mmioDescend(h, &fact, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && fact.cksize >= 4) {
            BYTE count[4];
            platform::WriteLE32(count, samples);
            if (!WriteExact(h, count, 4))
                error = RIFF_ERR_WRITING;
        }
    }
    // Closing flushes the buffer, so a write failure may show up only here. An earlier error keeps
    // precedence.
    if (mmioClose(h, 0) != MMSYSERR_NOERROR && error == RIFF_OK)
        error = RIFF_ERR_WRITING;
    *file = nullptr;
    return error;
}

// Copies one chunk to the destination's current position. The source must have just descended into
// it and is left at the end of the copied data; ascending is up to the caller.
int RiffCopyChunk(HMMIO source, HMMIO destination, const MMCKINFO* chunk)
{
    MMCKINFO out{};
    out.ckid = chunk->ckid;
    out.fccType = chunk->fccType;
    const bool container = chunk->ckid == FOURCC_RIFF || chunk->ckid == FOURCC_LIST;
    UINT flags = chunk->ckid == FOURCC_RIFF ? MMIO_CREATERIFF : chunk->ckid == FOURCC_LIST ? MMIO_CREATELIST : 0;
    int error = static_cast<int>(mmioCreateChunk(destination, &out, flags));
    if (error != RIFF_OK)
        return error;
    // The source stands at the chunk's data (after the type of a container).
    DWORD left = container ? chunk->cksize - 4 : chunk->cksize;
    char piece[4096];
    while (left > 0) {
        const LONG n = static_cast<LONG>(std::min<DWORD>(left, sizeof(piece)));
        if (!ReadExact(source, piece, n))
            return RIFF_ERR_READING;
        if (!WriteExact(destination, piece, n))
            return RIFF_ERR_WRITING;
        left -= static_cast<DWORD>(n);
    }
    // Writes the real size, as the chunk was created with size 0, and pads it to an even length.
    return static_cast<int>(mmioAscend(destination, &out, 0));
}

// Walks the chunks directly inside the source's form, moving the source's position. The
// destination must stand where a new chunk may begin, not inside an open data chunk.
int RiffWaveCopyExtraChunks(HMMIO source, HMMIO destination)
{
    if (mmioSeek(source, 0, SEEK_SET) == -1)
        return RIFF_ERR_READING;
    MMCKINFO form{};
    form.fccType = kWave;
    int error = static_cast<int>(mmioDescend(source, &form, nullptr, MMIO_FINDRIFF));
    if (error != RIFF_OK)
        return error;
    for (;;) {
        MMCKINFO chunk{};
        const MMRESULT found = mmioDescend(source, &chunk, &form, 0);
        // Running out of chunks is the normal end of the walk.
        if (found == MMIOERR_CHUNKNOTFOUND)
            return RIFF_OK;
        if (found != MMSYSERR_NOERROR)
            return static_cast<int>(found);
        if (chunk.ckid == kDisp || chunk.ckid == kPlst) {
            error = RiffCopyChunk(source, destination, &chunk);
            if (error != RIFF_OK)
                return error;
        }
        // Needed for skipped chunks as well, since the next descend starts from the current
        // position.
        error = static_cast<int>(mmioAscend(source, &chunk, 0));
        if (error != RIFF_OK)
            return error;
    }
}

// On success the caller owns the format block and the data, each to be released with free(). The
// outputs are filled only at the end, so after an error they are null and 0.
int RiffWaveLoad(const char* path, UINT* samples, WAVEFORMATEX** format, UINT* size, BYTE** data)
{
    *format = nullptr;
    *data = nullptr;
    *size = 0;
    *samples = 0;
    HMMIO file = nullptr;
    WAVEFORMATEX* block = nullptr;
    MMCKINFO riff{};
    int error = RiffWaveOpen(path, &file, &block, &riff);
    if (error != RIFF_OK)
        return error;

    MMCKINFO chunk{};
    error = RiffWaveStartRead(file, &chunk, &riff);
    // Kept apart because RiffWaveRead counts chunk.cksize down to 0.
    const UINT bytes = error == RIFF_OK ? chunk.cksize : 0;
    BYTE* bytesIn = nullptr;
    if (error == RIFF_OK) {
        // malloc(0) may return null, which would make an empty data chunk look like a lack of
        // memory.
        bytesIn = static_cast<BYTE*>(std::malloc(bytes > 0 ? bytes : 1));
        if (bytesIn == nullptr)
            error = RIFF_ERR_NOMEMORY;
    }
    UINT got = 0;
    if (error == RIFF_OK)
        error = RiffWaveRead(file, bytes, bytesIn, &chunk, &got);
    if (error == RIFF_OK && got != bytes)
        error = RIFF_ERR_CORRUPT;

    UINT count = 0;
    if (error == RIFF_OK) {
        MMCKINFO fact{};
        fact.ckid = kFact;
        // Searches again from the first chunk, as "fact" usually stands before the data just read.
        if (mmioSeek(file, static_cast<LONG>(riff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) != -1 &&
            mmioDescend(file, &fact, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && fact.cksize >= 4) {
            BYTE field[4] = {};
            if (!ReadExact(file, field, 4))
                error = RIFF_ERR_READING;
            count = platform::ReadLE32(field);
        } else {
            // Without a "fact" chunk the count follows from the block size: 176400 bytes in blocks
            // of 4 give 44100. A block size of 0 gives 0 rather than a division by zero.
            count = block->nBlockAlign > 0 ? bytes / block->nBlockAlign : 0;
        }
    }
    if (error != RIFF_OK) {
        std::free(bytesIn);
        RiffWaveClose(&file, &block);
        return error;
    }
    RiffWaveClose(&file, nullptr);
    *format = block;
    *data = bytesIn;
    *size = bytes;
    *samples = count;
    return RIFF_OK;
}

// Here samples goes into the "fact" chunk as given; it is not checked against size.
int RiffWaveSave(const char* path, UINT samples, UINT size, const WAVEFORMATEX* format, const BYTE* data)
{
    HMMIO file = nullptr;
    MMCKINFO riff{};
    int error = RiffWaveCreate(path, &file, format, &riff);
    if (error != RIFF_OK)
        return error;
    MMCKINFO chunk{};
    error = RiffWaveStartWrite(file, &chunk);
    UINT written = 0;
    if (error == RIFF_OK)
        error = RiffWaveWrite(file, size, data, &chunk, &written);
    if (error != RIFF_OK) {
        // RiffWaveCreate closes its own handle when it fails, but from here on the handle belongs
        // to this function.
        mmioClose(file, 0);
        return error;
    }
    return RiffWaveCloseWrite(&file, &riff, &chunk, samples);
}
