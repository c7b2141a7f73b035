// RIFF WAVE files over the multimedia file functions, and the streaming of
// one wave file from disk through a DirectSound buffer refilled by a timer
// function (WaveStream.cpp).
//
// Results of the RIFF functions: 0 success, RIFF_ERR_* below, or a
// multimedia file error passed on. The format block that RiffWaveOpen and
// RiffWaveLoad hand out is a WAVEFORMATEX followed by its cbSize extra bytes,
// allocated with malloc (free it with free()).
#pragma once

#include "dsound/DSound.h"
#include "mmsystem/MMSystem.h"

#include <cstdint>

constexpr int RIFF_OK = 0;
constexpr int RIFF_ERR_NOMEMORY = 0xE000;
constexpr int RIFF_ERR_CANNOTOPEN = 0xE100;
constexpr int RIFF_ERR_NOTWAVEFILE = 0xE101;
constexpr int RIFF_ERR_READING = 0xE102;
constexpr int RIFF_ERR_CORRUPT = 0xE103;
constexpr int RIFF_ERR_WRITING = 0xE104;

// Reading: opens the file, checks the "RIFF" chunk of form "WAVE" and reads
// the "fmt " chunk (at least 16 bytes; for formats other than PCM its extra
// bytes too) into a new format block. On success *file is open, *format
// allocated, *riff the "RIFF" chunk; on failure both are null.
int RiffWaveOpen(const char* path, HMMIO* file, WAVEFORMATEX** format, MMCKINFO* riff);
// Descends from the start of the form into its "data" chunk.
int RiffWaveStartRead(HMMIO file, MMCKINFO* data, const MMCKINFO* riff);
// Copies up to the chunk's remaining bytes, lowering data->cksize by what it
// copied; *bytesRead receives that count.
int RiffWaveRead(HMMIO file, UINT bytes, BYTE* buffer, MMCKINFO* data, UINT* bytesRead);
// Closes the file and frees the format block (each may be null); both set null.
int RiffWaveClose(HMMIO* file, WAVEFORMATEX** format);

// Writing: a new "WAVE" file with its "fmt " chunk and a "fact" chunk
// holding -1 (filled in by RiffWaveCloseWrite).
int RiffWaveCreate(const char* path, HMMIO* file, const WAVEFORMATEX* format, MMCKINFO* riff);
int RiffWaveStartWrite(HMMIO file, MMCKINFO* data);
int RiffWaveWrite(HMMIO file, UINT bytes, const BYTE* buffer, MMCKINFO* data, UINT* bytesWritten);
// Closes the "data" and "RIFF" chunks, writes the sample count into "fact"
// and closes the file (*file set null).
int RiffWaveCloseWrite(HMMIO* file, MMCKINFO* riff, MMCKINFO* data, DWORD samples);

// Copies the "DISP" and "plst" chunks of the source form to the destination
// (at its current position).
int RiffWaveCopyExtraChunks(HMMIO source, HMMIO destination);
// Copies one chunk (header and data) that the source has just descended into.
int RiffCopyChunk(HMMIO source, HMMIO destination, const MMCKINFO* chunk);

// A whole file's format and data into memory (both malloc'd; *samples from
// its "fact" chunk, or the data bytes / block alignment without one).
int RiffWaveLoad(const char* path, UINT* samples, WAVEFORMATEX** format, UINT* size, BYTE** data);
// A whole file from memory.
int RiffWaveSave(const char* path, UINT samples, UINT size, const WAVEFORMATEX* format, const BYTE* data);

// Wave streaming (nothing in the game calls these). Results: 0, -100 the
// file does not open, 155 not PCM, -102 no buffer, or a RIFF code.
constexpr int WAVESTREAM_ERR_OPEN = -100;
constexpr int WAVESTREAM_ERR_BUFFER = -102;
constexpr int WAVESTREAM_ERR_NOTPCM = 155;

// The file that WaveStreamOpen opens (the mixer resolves and stores it).
void WaveStreamSetPath(const char* path);
const char* WaveStreamGetPath();
// Whether the file is read again from its data start when it ends.
void WaveStreamSetLoop(bool loop);
int WaveStreamOpen(IDirectSound* directSound);
void WaveStreamPlay();
void WaveStreamStop();
// The refill function for a periodic multimedia timer.
void TimeFunc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

// For tests: the stream's buffer, its size and segment size, and its flags.
IDirectSoundBuffer* WaveStreamGetBuffer();
DWORD WaveStreamGetBufferSize();
DWORD WaveStreamGetSegmentSize();
bool WaveStreamIsLoaded();
bool WaveStreamIsPlaying();
bool WaveStreamIsDataEnded();
DWORD WaveStreamGetBytesPlayed();
