// The stream reader: the sound library's file layer for music section files,
// and beneath it the buffered file functions with a 32768-byte read-ahead
// cache that the music manager also reads its song list and song files with.
//
// A music section file is an optional head ("SFAD", a big-endian length L and
// L bytes of the first decoded 16-bit PCM, stored plain) followed by a
// compressed audio stream (AudioDecoder.h). The reader hands the library the
// decoded bytes as if the file held raw PCM: the head's bytes replace the
// first L decoded bytes, and the size is the stream's value count x 2.
//
// Threads: none of it is locked itself. The reader and the cache are used on
// the thread that services the music, under the sound library's lock.
#pragma once

#include <cstddef>
#include <cstdio>

// Says whether a file is compressed; may rewrite the path in place (a buffer
// of AUDIO_PATH_BYTES bytes). Answers non-zero for compressed.
using AudioCompressionTest = int (*)(char* path);
constexpr size_t AUDIO_PATH_BYTES = 272;

// Size of the read-ahead cache of the buffered file functions.
constexpr int AUDIO_FILE_CACHE_BYTES = 32768;

// ---- Stream reader (the library's file functions for music) --------------------
// Empties the file table, installs the test (when not null) and the reader's
// functions as the sound library's default file functions; forgets the
// cached file.
void AudioFileInit(AudioCompressionTest test);
// Answers a handle (1 and up), or -1 when the file cannot be opened, its head
// is cut short or longer than the file, or its compressed stream is invalid.
int AudioFileOpen(const char* path, int flags);
int AudioFileClose(int handle);
// Decoded bytes; fewer than asked at the end of the section.
int AudioFileRead(int handle, void* buffer, int bytes);
int AudioFileWrite(int handle, const void* buffer, int bytes);
// origin 0 from the start, 1 from the position, 2 from the end; answers the
// new position (-1 for a bad handle).
int AudioFileSeek(int handle, int offset, int origin);
int AudioFileTell(int handle);
int AudioFileSize(int handle);
// Frees the file table (closing what is still open).
void AudioFileFree();

// The default compression test: replaces the text after the last "." of the
// path with "raw" and answers not compressed.
int AudioFileDefaultCompressionTest(char* path);

// ---- Buffered file functions ---------------------------------------------------
// Files are the C library's FILE, opened through the platform's path layer
// (Windows paths, any case on disc). The first file opened while no file is
// cached becomes the cached file; reads of it come from the cache.
using AudioBufOpenFunction = FILE* (*)(const char* name, const char* mode);
using AudioBufReadFunction = size_t (*)(void* buffer, size_t size, size_t count, FILE* file);
using AudioBufReadLineFunction = char* (*)(char* buffer, int size, FILE* file);
using AudioBufSeekFunction = int (*)(FILE* file, long offset, int origin);
using AudioBufCloseFunction = int (*)(FILE* file);

FILE* AudioBufOpen(const char* name, const char* mode);
int AudioBufClose(FILE* file);
size_t AudioBufRead(void* buffer, size_t size, size_t count, FILE* file);
// As fgets: up to size - 1 characters, through the first line feed; null at
// the end of the file.
char* AudioBufReadLine(char* buffer, int size, FILE* file);
// Answers 0 or -1; the cache is emptied.
int AudioBufSeek(FILE* file, long offset, int origin);
// The position as the reader sees it (the cache's unread bytes excluded).
long AudioBufTell(FILE* file);
// The installed compression test over a copy of the path it may rewrite.
int AudioBufIsCompressed(char* path);

// Replaces the given (non-null) buffered file functions.
void AudioFileSetFileFunctions(AudioBufOpenFunction open, AudioBufReadFunction read,
                               AudioBufReadLineFunction readLine, AudioBufSeekFunction seek,
                               AudioBufCloseFunction close);
// The functions in use (the defaults above unless replaced).
AudioBufOpenFunction AudioFileGetOpen();
AudioBufReadFunction AudioFileGetRead();
AudioBufReadLineFunction AudioFileGetReadLine();
AudioBufSeekFunction AudioFileGetSeek();
AudioBufCloseFunction AudioFileGetClose();
