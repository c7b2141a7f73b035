// The stream reader over music section files, and the buffered file
// functions with their one read-ahead cache.
#include "AudioFile.h"

#include "AudioDecoder.h"
#include "Sound.h"

#include "crt/Crt.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// ---- Buffered file functions -------------------------------------------------
// The cache belongs to at most one file at a time (guarded, like the reader's
// table, by the sound library's lock that the music manager holds).
struct FileCache {
    // Null while the cache is free; the next successful AudioBufOpen then claims it.
    FILE* file = nullptr;
    int pos = 0;        // next unread byte
    // The C library's position in the file lies len - pos bytes past what the reader has taken.
    // AudioBufSeek and AudioBufTell correct for that distance.
    int len = 0;        // bytes held
    bool atEnd = false; // the last refill came short
    unsigned char bytes[AUDIO_FILE_CACHE_BYTES];
};
FileCache g_cache;

// Replaceable at run time. AudioFileInit swaps the test, AudioFileSetFileFunctions the five
// others; the stream reader calls its file through these pointers, so a replacement also changes
// how section files are read.
AudioCompressionTest g_test = AudioFileDefaultCompressionTest;
AudioBufOpenFunction g_open = AudioBufOpen;
AudioBufReadFunction g_read = AudioBufRead;
AudioBufReadLineFunction g_readLine = AudioBufReadLine;
AudioBufSeekFunction g_seek = AudioBufSeek;
AudioBufCloseFunction g_close = AudioBufClose;

// Refills the cache; false when nothing more came.
bool RefillCache()
{
    // After a short read the file is not asked again until a seek or a new claim of the cache
    // clears atEnd.
    if (g_cache.atEnd)
        return false;
    size_t got = std::fread(g_cache.bytes, 1, sizeof(g_cache.bytes), g_cache.file);
    g_cache.pos = 0;
    g_cache.len = static_cast<int>(got);
    if (got < sizeof(g_cache.bytes))
        g_cache.atEnd = true;
    return got > 0;
}

// ---- Reader file table ---------------------------------------------------------
constexpr unsigned kInUse = 1;
// Set once the head and the decoder have both opened, so an entry with this flag had a valid
// stream.
constexpr unsigned kCompressed = 2;
// Four tag bytes and four length bytes.
constexpr size_t kSfadBytes = 8;

// One slot of the table; a handle is the slot's index plus 1. The default values describe a free
// slot, which is how ReleaseEntry gives one back.
struct ReaderEntry {
    unsigned flags = 0;
    FILE* file = nullptr;
    AudioDecoder* decoder = nullptr;
    // Head bytes already delivered; goes back to 0 when a backward seek restarts the stream.
    int headPos = 0;
    int headLen = 0;
    uint8_t* head = nullptr;
    long dataStart = 0;  // where the compressed stream begins in the file
    // The size told to the library: decoded bytes for a compressed file, the plain file size
    // otherwise.
    int total = 0;
    int rate = 0;
    int channels = 0;
    int position = 0;
};
// Opening a file may grow the vector and move its entries, so a ReaderEntry pointer must not be
// kept across AudioFileOpen.
std::vector<ReaderEntry> g_table;

ReaderEntry* EntryOf(int handle)
{
    if (handle < 1 || static_cast<size_t>(handle) > g_table.size())
        return nullptr;
    ReaderEntry& e = g_table[static_cast<size_t>(handle) - 1];
    // Closed slots stay in the table, so a handle inside the range can still be stale; the flag
    // tells.
    return (e.flags & kInUse) ? &e : nullptr;
}

// The decoder pulls its coded bytes through this; user is the FILE that OpenDecoder passed along.
int DecoderInput(void* user, void* buffer, int bytes)
{
    if (bytes <= 0)
        return 0;
    return static_cast<int>(g_read(buffer, 1, static_cast<size_t>(bytes), static_cast<FILE*>(user)));
}

bool ReadExact(void* buffer, size_t bytes, FILE* file)
{
    return g_read(buffer, 1, bytes, file) == bytes;
}

// The file's size in bytes, the position put back at 'restore'; -1 on failure.
long FileSize(FILE* file, long restore)
{
    if (g_seek(file, 0, SEEK_END) != 0)
        return -1;
    // The seek to the end emptied the cache if this file owns it, so the position is the true file
    // size.
    long size = AudioBufTell(file);
    if (g_seek(file, restore, SEEK_SET) != 0)
        return -1;
    return size;
}

void ReleaseEntry(ReaderEntry& e)
{
    // The decoder goes before the file, because its input callback reads from that file.
    if (e.decoder != nullptr)
        AudioDecoderClose(e.decoder);
    std::free(e.head);
    if (e.file != nullptr)
        g_close(e.file);
    e = ReaderEntry{};
}

// Reads the optional head at the start of the file into the entry; leaves the
// file at the start of the compressed stream. False for a head cut short or
// longer than the file.
bool ReadHead(ReaderEntry& e)
{
    uint8_t tag[4];
    if (!ReadExact(tag, sizeof(tag), e.file))
        return false;
    // Without the tag these four bytes already belong to the compressed stream, so the file is
    // rewound and the stream starts at 0.
    if (std::memcmp(tag, "SFAD", 4) != 0) {
        e.dataStart = 0;
        return g_seek(e.file, 0, SEEK_SET) == 0;
    }
    uint8_t lenBytes[4];
    if (!ReadExact(lenBytes, sizeof(lenBytes), e.file))
        return false;
    // Big-endian: the bytes 00 00 10 00 give 4096.
    const uint32_t length = (uint32_t{lenBytes[0]} << 24) | (uint32_t{lenBytes[1]} << 16) |
                            (uint32_t{lenBytes[2]} << 8) | uint32_t{lenBytes[3]};
    const long size = FileSize(e.file, static_cast<long>(kSfadBytes));
    // Eight bytes have been read by now, so the subtraction cannot wrap for a valid size. In a
    // file of 108 bytes the head may be at most 100 long.
    if (size < 0 || length > static_cast<uint64_t>(size) - kSfadBytes || length > INT_MAX)
        return false;
    if (length > 0) {
        e.head = static_cast<uint8_t*>(std::malloc(length));
        // A buffer allocated before a failed read stays in the entry; AudioFileOpen frees it
        // through ReleaseEntry.
        if (e.head == nullptr || !ReadExact(e.head, length, e.file))
            return false;
    }
    e.headLen = static_cast<int>(length);
    e.dataStart = static_cast<long>(kSfadBytes + length);
    return true;
}

// Serves the first open and the restart after a backward seek; the file must already stand at
// dataStart.
bool OpenDecoder(ReaderEntry& e)
{
    int channels = 0;
    int rate = 0;
    uint32_t values = 0;
    e.decoder = AudioDecoderOpen(DecoderInput, e.file, &channels, &rate, &values);
    // The limit of INT_MAX / 2 values keeps the byte total below within an int.
    if (e.decoder == nullptr || values > static_cast<uint32_t>(INT_MAX / 2))
        return false;
    e.channels = channels;
    e.rate = rate;
    // Two bytes per 16-bit value: 22050 values make 44100 bytes.
    e.total = static_cast<int>(values * 2);
    return true;
}

// Decodes and drops 'bytes' bytes in pieces of 'piece'.
void Discard(int handle, int bytes, int piece)
{
    uint8_t scratch[4096];
    piece = std::min<int>(piece, sizeof(scratch));
    while (bytes > 0) {
        // Reading through AudioFileRead moves position and headPos just as a real read would, so
        // the next read continues correctly.
        int got = AudioFileRead(handle, scratch, std::min(bytes, piece));
        // The stream ended or failed early; without this stop the loop would never finish.
        if (got <= 0)
            break;
        bytes -= got;
    }
}

} // namespace

// ---- Buffered file functions ---------------------------------------------------

FILE* AudioBufOpen(const char* name, const char* mode)
{
    FILE* file = crt::fopen(name, mode);
    // A file opened while another holds the cache is read straight from the C library, and stays
    // so even after the cache falls free.
    if (file != nullptr && g_cache.file == nullptr) {
        g_cache.file = file;
        g_cache.pos = 0;
        g_cache.len = 0;
        g_cache.atEnd = false;
        std::memset(g_cache.bytes, 0, sizeof(g_cache.bytes));
    }
    return file;
}

int AudioBufClose(FILE* file)
{
    if (file == nullptr)
        return EOF;
    if (file == g_cache.file)
        g_cache.file = nullptr;
    return std::fclose(file);
}

size_t AudioBufRead(void* buffer, size_t size, size_t count, FILE* file)
{
    if (file == nullptr || size == 0 || count == 0)
        return 0;
    if (file != g_cache.file)
        return std::fread(buffer, size, count, file);
    // Keeps size * count from overflowing.
    if (count > SIZE_MAX / size)
        count = SIZE_MAX / size;
    const size_t want = size * count;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    // With 100 bytes unread, a request for 40000 copies those 100, refills and copies 32768, then
    // refills and copies the last 7132.
    while (done < want) {
        if (g_cache.pos >= g_cache.len && !RefillCache())
            break;
        size_t n = std::min(want - done, static_cast<size_t>(g_cache.len - g_cache.pos));
        std::memcpy(out + done, g_cache.bytes + g_cache.pos, n);
        g_cache.pos += static_cast<int>(n);
        done += n;
    }
    // Whole elements are counted, as with fread: 10 bytes left and a size of 4 answer 2, though
    // all 10 bytes are used up.
    return done / size;
}

char* AudioBufReadLine(char* buffer, int size, FILE* file)
{
    if (file == nullptr || buffer == nullptr || size <= 0)
        return nullptr;
    if (file != g_cache.file)
        return std::fgets(buffer, size, file);
    int n = 0;
    // One place is kept for the terminator. A last line without a line feed is still delivered.
    while (n < size - 1) {
        if (g_cache.pos >= g_cache.len && !RefillCache())
            break;
        char c = static_cast<char>(g_cache.bytes[g_cache.pos++]);
        buffer[n++] = c;
        if (c == '\n')
            break;
    }
    // Nothing read means the end of the file, except for a size of 1, which has room for the
    // terminator alone and answers an empty string.
    if (n == 0 && size > 1)
        return nullptr;
    buffer[n] = '\0';
    return buffer;
}

int AudioBufSeek(FILE* file, long offset, int origin)
{
    if (file == nullptr)
        return -1;
    if (file == g_cache.file) {
        // The file stands past the bytes still held: a relative seek counts
        // from what the reader has taken.
        if (origin == SEEK_CUR)
            offset -= g_cache.len - g_cache.pos;
        // The held bytes no longer match the new position. Clearing atEnd lets reading resume
        // after the end was reached. Example of the correction above: 32768 held and 100 taken, a
        // relative seek of 10 becomes -32658 and lands at 110.
        g_cache.pos = 0;
        g_cache.len = 0;
        g_cache.atEnd = false;
    }
    return std::fseek(file, offset, origin) == 0 ? 0 : -1;
}

long AudioBufTell(FILE* file)
{
    if (file == nullptr)
        return -1;
    long pos = std::ftell(file);
    if (pos >= 0 && file == g_cache.file)
        pos -= g_cache.len - g_cache.pos;
    return pos;
}

int AudioBufIsCompressed(char* path)
{
    return g_test != nullptr ? g_test(path) : 0;
}

int AudioFileDefaultCompressionTest(char* path)
{
    if (path == nullptr)
        return 0;
    char* dot = std::strrchr(path, '.');
    // The dot, three letters and the terminator must fit: in 272 bytes the dot may stand at index
    // 267 at the latest. The four bytes copied include the terminator, so a longer extension is
    // cut.
    if (dot != nullptr && static_cast<size_t>(dot - path) + 5 <= AUDIO_PATH_BYTES)
        std::memcpy(dot + 1, "raw", 4);
    return 0;
}

void AudioFileSetFileFunctions(AudioBufOpenFunction open, AudioBufReadFunction read,
                               AudioBufReadLineFunction readLine, AudioBufSeekFunction seek,
                               AudioBufCloseFunction close)
{
    // A null argument keeps the function in use.
    if (open != nullptr)
        g_open = open;
    if (read != nullptr)
        g_read = read;
    if (readLine != nullptr)
        g_readLine = readLine;
    if (seek != nullptr)
        g_seek = seek;
    if (close != nullptr)
        g_close = close;
}

AudioBufOpenFunction AudioFileGetOpen() { return g_open; }
AudioBufReadFunction AudioFileGetRead() { return g_read; }
AudioBufReadLineFunction AudioFileGetReadLine() { return g_readLine; }
AudioBufSeekFunction AudioFileGetSeek() { return g_seek; }
AudioBufCloseFunction AudioFileGetClose() { return g_close; }

// ---- Stream reader -------------------------------------------------------------

void AudioFileInit(AudioCompressionTest test)
{
    // Closes files left from an earlier start before the hooks are set up again.
    AudioFileFree();
    if (test != nullptr)
        g_test = test;
    SndSetFileFunctions(AudioFileOpen, AudioFileClose, AudioFileRead, AudioFileWrite, AudioFileSeek,
                        AudioFileTell, AudioFileSize);
    // Detaches the cache without closing the file.
    g_cache.file = nullptr;
}

int AudioFileOpen(const char* path, int flags)
{
    if (path == nullptr || std::strlen(path) >= static_cast<size_t>(_MAX_PATH))
        return -1;
    char name[AUDIO_PATH_BYTES] = {};
    std::strcpy(name, path);
    // Must come before the open, since the test may rewrite name and the rewritten path is the one
    // opened.
    const bool compressed = AudioBufIsCompressed(name) != 0;
    name[AUDIO_PATH_BYTES - 1] = '\0';

    // The longest mode, "w+" with "t" or "b", fills the four bytes with its terminator. The write
    // flag wins over read-write.
    char mode[4] = {};
    if (flags & SND_OPEN_WRITE)
        std::strcpy(mode, "w");
    else if (flags & SND_OPEN_READWRITE)
        std::strcpy(mode, "w+");
    else
        std::strcpy(mode, "r");
    if (flags & SND_OPEN_TEXT)
        std::strcat(mode, "t");
    else if (flags & SND_OPEN_BINARY)
        std::strcat(mode, "b");

    FILE* file = g_open(name, mode);
    if (file == nullptr)
        return -1;

    // Takes the first free slot, so a closed handle's number is given out again.
    size_t index = 0;
    while (index < g_table.size() && (g_table[index].flags & kInUse))
        ++index;
    if (index == g_table.size())
        g_table.emplace_back();
    ReaderEntry& e = g_table[index];
    e = ReaderEntry{};
    e.flags = kInUse;
    e.file = file;

    if (compressed) {
        if (!ReadHead(e) || !OpenDecoder(e)) {
            // Also closes the file and frees the slot, so a failed open leaves nothing behind.
            ReleaseEntry(e);
            return -1;
        }
        e.flags |= kCompressed;
    } else {
        // Leaves the file at its start, ready for the first read.
        long size = FileSize(file, 0);
        if (size < 0 || size > INT_MAX) {
            ReleaseEntry(e);
            return -1;
        }
        e.total = static_cast<int>(size);
    }
    e.position = 0;
    return static_cast<int>(index) + 1;
}

int AudioFileClose(int handle)
{
    ReaderEntry* e = EntryOf(handle);
    if (e != nullptr)
        ReleaseEntry(*e);
    return 0;
}

int AudioFileRead(int handle, void* buffer, int bytes)
{
    ReaderEntry* e = EntryOf(handle);
    if (e == nullptr || buffer == nullptr || bytes <= 0)
        return 0;
    int got = 0;
    if (e->flags & kCompressed) {
        if (e->decoder == nullptr)
            return 0;
        // The decoder runs even while the head still supplies the data; it has to advance in step
        // so that the decoded bytes after the head are the right ones.
        got = AudioDecoderRead(e->decoder, buffer, bytes);
        if (got < 0)
            got = 0;
        // The head's bytes stand in for the first decoded bytes.
        if (e->headPos < e->headLen && got > 0) {
            // With a head of 4096 bytes and reads of 3000, the first read is replaced whole, the
            // second in its first 1096 bytes; the other 1904 stay as decoded.
            int n = std::min(e->headLen - e->headPos, got);
            std::memcpy(buffer, e->head + e->headPos, static_cast<size_t>(n));
            e->headPos += n;
        }
    } else {
        got = static_cast<int>(g_read(buffer, 1, static_cast<size_t>(bytes), e->file));
    }
    e->position += got;
    return got;
}

int AudioFileWrite(int, const void*, int)
{
    return 0;
}

int AudioFileSeek(int handle, int offset, int origin)
{
    ReaderEntry* e = EntryOf(handle);
    if (e == nullptr)
        return -1;
    // Held in 64 bits so that position or size plus offset cannot overflow before the clamp.
    int64_t target = offset;
    if (origin == SEEK_CUR)
        target += e->position;
    else if (origin == SEEK_END)
        target += e->total;
    target = std::clamp<int64_t>(target, 0, INT_MAX);

    if (!(e->flags & kCompressed)) {
        // If the seek fails, the old position stands and is answered.
        if (g_seek(e->file, static_cast<long>(target), SEEK_SET) == 0)
            e->position = static_cast<int>(target);
        return e->position;
    }
    if (target > e->total)
        target = e->total;
    // Going forward needs no restart: the bytes between are decoded and dropped.
    if (target >= e->position) {
        Discard(handle, static_cast<int>(target - e->position), 1024);
        return e->position;
    }
    // Coded data cannot be sought: start the file again and decode up to the
    // target.
    AudioDecoderClose(e->decoder);
    // Cleared before the reopen, so that a failure leaves a null that AudioFileRead checks for and
    // not a closed decoder.
    e->decoder = nullptr;
    e->position = 0;
    // Decoding begins again at byte 0, where the head's bytes must replace the decoded ones once
    // more.
    e->headPos = 0;
    if (g_seek(e->file, e->dataStart, SEEK_SET) != 0 || !OpenDecoder(*e))
        return e->position;  // reads now deliver nothing
    Discard(handle, static_cast<int>(target), 4096);
    return e->position;
}

int AudioFileTell(int handle)
{
    ReaderEntry* e = EntryOf(handle);
    return e != nullptr ? e->position : -1;
}

int AudioFileSize(int handle)
{
    ReaderEntry* e = EntryOf(handle);
    return e != nullptr ? e->total : -1;
}

void AudioFileFree()
{
    for (ReaderEntry& e : g_table) {
        if (e.flags & kInUse)
            ReleaseEntry(e);
    }
    // Swapping with an empty vector also gives back the storage; handles then start at 1 again.
    std::vector<ReaderEntry>().swap(g_table);
}
