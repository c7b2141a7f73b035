// Multimedia file functions: RIFF files read and written chunk by chunk.
//
// A file is opened by Windows path through the path layer. Chunk headers are
// read field by field, little-endian. A chunk that runs past the end of its
// parent or of the file is refused by mmioDescend (MMIOERR_INVALIDFILE), so a
// reader that stays inside the chunks it descended into never reads past the
// end. Functions answer MMSYSERR_NOERROR or one of the MMIOERR_ codes
// (MMSYSERR_INVALHANDLE for a handle that is not open, MMSYSERR_INVALPARAM for
// a bad argument).
#pragma once

#include "mmsystem/Devices.h"
#include "win32/WinTypes.h"

#include <cstdio>

// The wave format record is shared with the DirectSound stand-in, which
// defines it identically under the same guard, so either header may come
// first. Its size in memory is not the file's 18 bytes: read and write its
// fields one by one.
#ifndef VESHARN_WAVEFORMATEX_DEFINED
#define VESHARN_WAVEFORMATEX_DEFINED
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
using LPWAVEFORMATEX = WAVEFORMATEX*;
using PWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;
constexpr WORD WAVE_FORMAT_PCM = 1;
#endif

// The older format records, packed to their file sizes (14 and 16 bytes), as
// code reads the "fmt " chunk into them with sizeof.
#pragma pack(push, 2)
struct WAVEFORMAT {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
};
struct PCMWAVEFORMAT {
    WAVEFORMAT wf;
    WORD wBitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMAT) == 14 && sizeof(PCMWAVEFORMAT) == 16);
using LPWAVEFORMAT = WAVEFORMAT*;
using LPPCMWAVEFORMAT = PCMWAVEFORMAT*;

using FOURCC = DWORD;
using HPSTR = char*;
struct HMMIO__;
using HMMIO = HMMIO__*;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<BYTE>(a)) | (static_cast<FOURCC>(static_cast<BYTE>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<BYTE>(c)) << 16) | (static_cast<FOURCC>(static_cast<BYTE>(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

// Errors.
constexpr MMRESULT MMIOERR_BASE = 256;
constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = MMIOERR_BASE + 4;
constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
constexpr MMRESULT MMIOERR_CANNOTWRITE = MMIOERR_BASE + 6;
constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
constexpr MMRESULT MMIOERR_CANNOTEXPAND = MMIOERR_BASE + 8;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;
constexpr MMRESULT MMIOERR_UNBUFFERED = MMIOERR_BASE + 10;
constexpr MMRESULT MMIOERR_PATHNOTFOUND = MMIOERR_BASE + 11;
constexpr MMRESULT MMIOERR_ACCESSDENIED = MMIOERR_BASE + 12;
constexpr MMRESULT MMIOERR_SHARINGVIOLATION = MMIOERR_BASE + 13;
constexpr MMRESULT MMIOERR_NETWORKERROR = MMIOERR_BASE + 14;
constexpr MMRESULT MMIOERR_TOOMANYOPENFILES = MMIOERR_BASE + 15;
constexpr MMRESULT MMIOERR_INVALIDFILE = MMIOERR_BASE + 16;

// mmioOpenA flags. The sharing modes are accepted and mean nothing here.
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_COMPAT = 0x00000000;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr DWORD MMIO_DENYREAD = 0x00000030;
constexpr DWORD MMIO_DENYNONE = 0x00000040;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
// The size of the buffer MMIO_ALLOCBUF gives when the caller names none.
constexpr LONG MMIO_DEFAULTBUFFER = 8192;

// MMIOINFO.dwFlags and MMCKINFO.dwFlags: the buffer or the chunk was written.
constexpr DWORD MMIO_DIRTY = 0x10000000;

// mmioDescend flags.
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
// mmioCreateChunk flags.
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;
// mmioAdvance flags (MMIO_READ, MMIO_WRITE above).

struct MMCKINFO {
    FOURCC ckid;         // chunk id
    DWORD cksize;        // bytes of data, not counting the 8-byte header
    FOURCC fccType;      // form or list type of "RIFF" and "LIST" chunks
    DWORD dwDataOffset;  // file offset of the data
    DWORD dwFlags;       // MMIO_DIRTY: created here, size fixed by mmioAscend
};
using LPMMCKINFO = MMCKINFO*;
using LPCMMCKINFO = const MMCKINFO*;

using LPMMIOPROC = LRESULT (*)(LPSTR info, UINT message, LPARAM param1, LPARAM param2);

// The state of the file's buffer, lent to the caller by mmioGetInfo: bytes
// are read at pchNext up to pchEndRead, written at pchNext up to pchEndWrite;
// mmioAdvance moves the buffer on, mmioSetInfo hands it back. Custom I/O
// procedures and memory files are not supported.
struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    LPMMIOPROC pIOProc;
    UINT wErrorRet;     // mmioOpenA's error when it answers null
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;    // file offset of pchBuffer
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;
using LPCMMIOINFO = const MMIOINFO*;

// Opens a file: MMIO_READ, MMIO_WRITE or MMIO_READWRITE, with MMIO_CREATE to
// create or empty it, MMIO_ALLOCBUF for a buffer (info->cchBuffer bytes, or
// MMIO_DEFAULTBUFFER). Answers null on failure, with info->wErrorRet set when
// info is given.
HMMIO mmioOpenA(LPCSTR fileName, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Answer the bytes moved (0 at the end of the file) or -1.
LONG mmioRead(HMMIO file, HPSTR buffer, LONG count);
LONG mmioWrite(HMMIO file, const char* buffer, LONG count);
// origin SEEK_SET, SEEK_CUR or SEEK_END; answers the new offset or -1.
LONG mmioSeek(HMMIO file, LONG offset, int origin);

// From the current position, finds the next chunk (no flag), the next chunk
// with chunk->ckid (MMIO_FINDCHUNK), or the next "RIFF" or "LIST" chunk with
// chunk->fccType (MMIO_FINDRIFF, MMIO_FINDLIST), staying inside parent when
// given. Fills chunk and leaves the position at its data (after the type of a
// "RIFF" or "LIST" chunk). MMIOERR_CHUNKNOTFOUND when the search reaches the
// end; MMIOERR_INVALIDFILE when the chunk found runs past the end.
MMRESULT mmioDescend(HMMIO file, LPMMCKINFO chunk, LPCMMCKINFO parent, UINT flags);
// Moves past the end of the chunk (and its pad byte). For a chunk made by
// mmioCreateChunk, first writes its size as the bytes written since and a pad
// byte when that size is odd.
MMRESULT mmioAscend(HMMIO file, LPMMCKINFO chunk, UINT flags);
// Writes a chunk header at the current position (MMIO_CREATERIFF,
// MMIO_CREATELIST: a "RIFF" or "LIST" chunk with chunk->fccType).
MMRESULT mmioCreateChunk(HMMIO file, LPMMCKINFO chunk, UINT flags);

MMRESULT mmioGetInfo(HMMIO file, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO file, LPCMMIOINFO info, UINT flags);
// MMIO_READ: refills the buffer from the file at pchNext's offset.
// MMIO_WRITE: writes what the caller put in the buffer (when it marked
// info->dwFlags MMIO_DIRTY) and empties it.
MMRESULT mmioAdvance(HMMIO file, LPMMIOINFO info, UINT flags);
MMRESULT mmioFlush(HMMIO file, UINT flags);
