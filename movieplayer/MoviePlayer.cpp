// The movie player's interface and chunk interpreter: the set-up calls, the
// chunk reader, PrepMovie, StepMovie, EndMovie, the palette and show-frame
// records, blocking play and the error texts.
//
// The one MoviePlayerState of the process is used from one thread only (see
// MoviePlayer.h); no lock guards it.
#include "MovieInternal.h"

#include "util/ByteOrder.h"

#include <cstring>

using namespace movieplayer;

namespace {

// The 20 bytes a movie must begin with, the closing 0x1A and 0x00 included; ReadMovieHeader
// compares them all.
constexpr uint8_t kSignature[20] = {'Q', 'u', 'o', 'r', 'v', 'e', 'l', 'l', 'e', ' ', 'M',
                                    'V', 'E', ' ', 'F', 'i', 'l', 'e', 0x1A, 0x00};
// 20 signature bytes plus three 16-bit words: this size itself, the version and the check. The
// size word in the file must equal 26 too.
constexpr uint16_t kHeaderSize = 26;
constexpr uint16_t kVersion = 0x0100;
// Worked through: ~0x0100 is 0xFEFF, and 0x1234 + 0xFEFF = 0x11133, which leaves 0x1133 in 16
// bits.
constexpr uint16_t kCheck = 0x1133; // 0x1234 + ~version, modulo 2^16

} // namespace

namespace movieplayer {

// Reads n bytes into the chunk buffer, growing it (to n + 100) when it is
// too small.
bool ReadBytes(MoviePlayerState& st, uint32_t n)
{
    if (st.read == nullptr)
        return false;
    // A buffer that is too small is replaced, not resized: its old contents are lost and pointers
    // into it become stale. One the host supplied is only forgotten, never released, and an owned
    // one takes its place.
    if (st.chunk == nullptr || st.chunkCapacity < n) {
        if (st.chunkOwned && st.chunk != nullptr && st.release != nullptr)
            st.release(st.chunk);
        // Cleared before the allocation is tried, so that a failure leaves no pointer that
        // EndMovie would release a second time.
        st.chunk = nullptr;
        st.chunkCapacity = 0;
        st.chunkOwned = false;
        if (st.allocate == nullptr)
            return false;
        st.chunk = static_cast<uint8_t*>(st.allocate(static_cast<size_t>(n) + 100));
        if (st.chunk == nullptr)
            return false;
        // The 100 spare bytes let a slightly longer chunk reuse the buffer. Chunk lengths are
        // 16-bit, so the requests made for chunks stay far from overflowing here.
        st.chunkCapacity = n + 100;
        st.chunkOwned = true;
    }
    return st.read(st.reader, st.chunk, n) != 0;
}

void ClearMaps(MoviePlayerState& st)
{
    // Both maps point into the chunk buffer and own nothing. They have to be dropped before that
    // buffer is overwritten or released.
    st.changeMap = nullptr;
    st.changeMapLength = 0;
    st.codingMap = nullptr;
    st.codingMapLength = 0;
}

// Reads the body of the chunk whose header is kept and the next chunk's
// header. On failure the current chunk is empty, so that nothing of it runs.
bool ReadNextChunk(MoviePlayerState& st)
{
    // Kept in a local because the header read below overwrites nextChunkLength with the length of
    // the chunk after this one.
    const uint32_t length = st.nextChunkLength;
    ClearMaps(st);
    st.chunkLength = 0;
    st.recordPos = 0;
    // One read fetches the body and the four header bytes behind it. For a body of 10 bytes it
    // asks for 14: the next length then lies at offset 10 and the next kind at 12. The last chunk
    // too must be followed by four readable bytes, or the read fails.
    if (!ReadBytes(st, length + 4))
        return false;
    st.chunkLength = length;
    st.nextChunkLength = platform::ReadLE16(st.chunk + length);
    st.nextChunkKind = platform::ReadLE16(st.chunk + length + 2);
    return true;
}

// Reads the 26-byte movie header and the first chunk's header. 0, or the
// error: MOVIE_ERR_IO when the bytes cannot be read, MOVIE_ERR_INVALID for a
// header that is not a movie's.
int ReadMovieHeader(MoviePlayerState& st)
{
    // 30 bytes: the 26 of the movie header and the first chunk's length and kind. ReadNextChunk
    // relies on that length having been stored here.
    if (!ReadBytes(st, kHeaderSize + 4))
        return MOVIE_ERR_IO;
    if (std::memcmp(st.chunk, kSignature, sizeof(kSignature)) != 0 || platform::ReadLE16(st.chunk + 20) != kHeaderSize ||
        platform::ReadLE16(st.chunk + 22) != kVersion || platform::ReadLE16(st.chunk + 24) != kCheck)
        return MOVIE_ERR_INVALID;
    st.nextChunkLength = platform::ReadLE16(st.chunk + 26);
    st.nextChunkKind = platform::ReadLE16(st.chunk + 28);
    return 0;
}

// ---- Palette records (shared with the frame reader) -------------------------------------------------------------

int PaletteRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length)
{
    // The record is a 16-bit first entry, a 16-bit count, then three bytes per entry.
    if (length < 4)
        return MOVIE_ERR_INVALID;
    const uint32_t first = platform::ReadLE16(data);
    const uint32_t count = platform::ReadLE16(data + 2);
    // Both values come from 16 bits, so the sum cannot wrap. First 250 with count 6 just fits;
    // count 7 is refused. Bytes beyond the entries are ignored.
    if (first + count > 256 || length - 4 < 3 * count)
        return MOVIE_ERR_INVALID;
    std::memcpy(st.palette + 3 * first, data + 4, 3 * count);
    return 0;
}

// Covers the 256 entries as 32 groups of 8. Each group has a mask byte, lowest bit first, followed
// by three bytes for each set bit. In group 2 a mask of 0x05 changes entries 16 and 18 and takes
// six bytes. A record that ends early is refused, but the entries already copied stay changed.
int PackedPaletteRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length)
{
    uint32_t pos = 0;
    for (int group = 0; group < 32; ++group) {
        if (pos >= length)
            return MOVIE_ERR_INVALID;
        const uint8_t mask = data[pos++];
        for (int k = 0; k < 8; ++k) {
            if ((mask & (1 << k)) == 0)
                continue;
            // pos never passes length, so this unsigned subtraction cannot wrap.
            if (length - pos < 3)
                return MOVIE_ERR_INVALID;
            std::memcpy(st.palette + 3 * (8 * group + k), data + pos, 3);
            pos += 3;
        }
    }
    return 0;
}

// One gradient block: the first component runs down the rows (red for block
// A, green for block B), blue across the columns. A block of one row or one
// column gives component 0 where the formula would divide by zero.
int GradientBlock(MoviePlayerState& st, int base, int rows, int columns, int firstComponent)
{
    // An empty block is not an error, which lets a record use only one of its two blocks.
    if (rows == 0 || columns == 0)
        return 0;
    // Checked before anything is written, so a refused block changes no entry.
    if (base + rows * columns > 256)
        return MOVIE_ERR_INVALID;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            uint8_t* entry = st.palette + 3 * (base + i * columns + j);
            // Runs from 0 to the 6-bit maximum: four rows give 0, 21, 42 and 63.
            const int down = rows > 1 ? 63 * i / (rows - 1) : 0;
            // Blue is held to five eighths of the range, and each division truncates in turn. With
            // three columns the values are 0, 31 * 5 / 8 = 19 and 63 * 5 / 8 = 39.
            const int across = columns > 1 ? (63 * j / (columns - 1)) * 5 / 8 : 0;
            entry[0] = static_cast<uint8_t>(firstComponent == 0 ? down : 0);
            entry[1] = static_cast<uint8_t>(firstComponent == 1 ? down : 0);
            entry[2] = static_cast<uint8_t>(across);
        }
    }
    return 0;
}

int GradientRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length)
{
    if (length < 6)
        return MOVIE_ERR_INVALID;
    // Each block takes three bytes: first entry, rows, columns. If the second block is refused,
    // the first has already been written.
    const int result = GradientBlock(st, data[0], data[1], data[2], 0);
    if (result != 0)
        return result;
    return GradientBlock(st, data[3], data[4], data[5], 1);
}

bool TakeRecord(MoviePlayerState& st, MovieRecord& record)
{
    // The first test keeps the subtraction from wrapping; the second makes sure of a whole
    // four-byte record header. After a failed chunk read chunkLength is 0, so this fails at once.
    if (st.recordPos > st.chunkLength || st.chunkLength - st.recordPos < 4)
        return false;
    const uint8_t* head = st.chunk + st.recordPos;
    record.length = platform::ReadLE16(head);
    record.type = head[2];
    record.version = head[3];
    // With a chunk of 20 bytes and a record at 12, four bytes remain behind the header: a body of
    // 4 passes, one of 5 does not.
    if (st.chunkLength - st.recordPos - 4 < record.length)
        return false;
    // Points into the chunk buffer, so the body is lost once the next chunk is read.
    record.data = head + 4;
    // The position moves on before the record is run. A type 1 record makes ReadNextChunk set it
    // to 0, and advancing afterwards would skip the start of the new chunk.
    if (record.type != 0)
        st.recordPos += 4 + record.length;
    return true;
}

int PaletteOrMapRecord(MoviePlayerState& st, const MovieRecord& record)
{
    switch (record.type) {
    case 11:
        return GradientRecord(st, record.data, record.length);
    case 12:
        return PaletteRecord(st, record.data, record.length);
    case 13:
        return PackedPaletteRecord(st, record.data, record.length);
    case 14:
        // Only the pointer is kept; ClearMaps drops it at the next chunk or the next step.
        st.changeMap = record.data;
        st.changeMapLength = record.length;
        return 0;
    case 15:
        st.codingMap = record.data;
        st.codingMapLength = record.length;
        return 0;
    default:
        return 0;
    }
}

} // namespace movieplayer

namespace {

MoviePlayerState g_state;

// Does nothing unless a movie is prepared, so it may be called repeatedly. The chunk buffer and
// frame buffers stay for a following movie; EndMovie releases them.
void Stop(MoviePlayerState& st)
{
    if (!st.prepared)
        return;
    // Gives the last frame its full time on screen. This has to come before timerRunning is
    // cleared, since without a timer there is no wait.
    WaitForFrame(st, 0, false);
    st.timerRunning = false;
    ReleaseSound(st);
    st.prepared = false;
}

int Fail(MoviePlayerState& st, int code)
{
    Stop(st);
    return code;
}


// ---- Show frame ------------------------------------------------------------------------

int ShowFrameRecord(MoviePlayerState& st, int version, const uint8_t* data, uint32_t length)
{
    // From version 1 on, a field selector follows the first entry and the count; version 0 counts
    // as selector 0.
    if (length < (version >= 1 ? 6u : 4u))
        return MOVIE_ERR_INVALID;
    const int first = platform::ReadLE16(data);
    const int count = platform::ReadLE16(data + 2);
    const int selector = version >= 1 ? platform::ReadLE16(data + 4) : 0;
    if (first + count > 256)
        return MOVIE_ERR_INVALID;
    // Counts each accepted show-frame record, including frames dropped below or not drawn because
    // of a change map.
    ++st.shownFrames;
    const bool eightBit = !st.highColour;
    // A palette change goes through black: black entries first, then the picture, then the real
    // colours, so the new picture is not seen in the old palette. With a change map nothing is
    // drawn, so the real palette is sent directly.
    const bool viaBlack = count != 0 && st.changeMap == nullptr && !st.directColour;
    if (eightBit && st.paletteChanged != nullptr)
        st.paletteChanged(viaBlack ? st.black : st.palette, first, count);
    if (st.changeMap != nullptr) {
        // nothing is drawn
    } else if (st.late && count == 0) {
        // Only a late frame without a palette change is dropped; one that changes the palette is
        // drawn even when late.
        st.justDropped = true;
        ++st.droppedFrames;
    } else {
        DrawFrame(st, selector);
    }
    if (viaBlack && eightBit && st.paletteChanged != nullptr)
        st.paletteChanged(st.palette, first, count);
    return 0;
}

int RunLoop(void* reader, int x, int y, int track, bool stop)
{
    MoviePlayerState& st = g_state;
    int result = PrepMovie(reader, x, y, track);
    if (result == 0) {
        for (;;) {
            result = StepMovie();
            if (result != 0)
                break;
            // Stays 0 without a key callback, so the movie then runs on to its end or an error.
            int key = 0;
            // Polls the callback for as long as it answers -1. The first PauseMovie stops the
            // sound; later rounds only wait on the frame clock.
            while (st.key != nullptr && (key = st.key()) == -1)
                PauseMovie();
            if (key != 0) {
                result = key;
                break;
            }
        }
    }
    // After a failed step the movie is stopped already, and this does nothing.
    if (stop)
        Stop(st);
    return result == MOVIE_END ? 0 : result;
}

} // namespace

MoviePlayerState& GetMoviePlayerState() { return g_state; }

// ---- Set-up calls -------------------------------------------------------------------

void SetMovieMemory(MovieAllocCallback allocate, MovieFreeCallback release)
{
    g_state.allocate = allocate;
    g_state.release = release;
}

void SetMovieReader(MovieReadCallback read) { g_state.read = read; }

void SetMovieIOBuffer(void* buffer, uint32_t size)
{
    MoviePlayerState& st = g_state;
    if (st.chunkOwned && st.chunk != nullptr && st.release != nullptr)
        st.release(st.chunk);
    st.chunk = static_cast<uint8_t*>(buffer);
    // A null buffer leaves a capacity of 0, so the next ReadBytes allocates an owned one.
    st.chunkCapacity = buffer != nullptr ? size : 0;
    st.chunkOwned = false;
}

void SetMovieVideoBuffers(void* bufferA, void* bufferB, uint32_t size)
{
    g_state.givenBufferA = static_cast<uint8_t*>(bufferA);
    g_state.givenBufferB = static_cast<uint8_t*>(bufferB);
    g_state.givenBufferSize = size;
}

void SetMovieSound(LPDIRECTSOUND sound) { g_state.sound = sound; }

void SetMovieVolume(LONG volume)
{
    g_state.volume = volume;
    if (g_state.soundBuffer != nullptr)
        g_state.soundBuffer->SetVolume(volume);
}

void SetMoviePan(LONG pan)
{
    g_state.pan = pan;
    if (g_state.soundBuffer != nullptr)
        g_state.soundBuffer->SetPan(pan);
}

void SetMovieScreen(int width, int height, int lineLength, int bankArgument, void* window, uint32_t windowSize,
                    uint32_t granularity, void (*bankSwitch)(int argument, int bank), int directColour)
{
    MoviePlayerState& st = g_state;
    st.screenWidth = width;
    st.screenHeight = height;
    st.screenLineLength = lineLength;
    st.bankArgument = bankArgument;
    st.window = window;
    st.windowSize = windowSize;
    st.granularity = granularity;
    // A 64 KB window with 4 KB granularity gives 16; a granularity of 0 gives 1 and avoids the
    // division.
    st.banksPerWindow = granularity != 0 ? windowSize / granularity : 1;
    st.bankSwitch = bankSwitch;
    st.directColour = directColour != 0;
    // EnableMovieVideoModes therefore has to be called after this, not before.
    st.videoModes = false;
}

void SetMovieDrawCallback(MovieDrawCallback draw) { g_state.draw = draw; }
void SetMoviePaletteCallback(MoviePaletteCallback palette) { g_state.paletteChanged = palette; }

void SetMovieDirectDraw(LPDIRECTDRAW directDraw)
{
    ReleaseFrameBuffers(g_state);
    g_state.memoryBuffers = false;
    g_state.directDraw = directDraw;
}

void SetMovieScreenSurface(LPDIRECTDRAWSURFACE surface)
{
    ReleaseFrameBuffers(g_state);
    // Leaving memory-buffer mode this way does not bring back a DirectDraw object:
    // SetMovieMemoryBuffers cleared it, so PrepMovie fails until SetMovieDirectDraw supplies one.
    g_state.memoryBuffers = false;
    g_state.screenSurface = surface;
}

void SetMovieMemoryBuffers(const DDPIXELFORMAT* format)
{
    ReleaseFrameBuffers(g_state);
    // Memory-buffer mode stands in for the DirectDraw object and surface in
    // every presence check; neither is used in it.
    g_state.directDraw = nullptr;
    g_state.screenSurface = nullptr;
    // The format is copied, so the caller's structure need not outlive the call.
    g_state.storedFormat = format != nullptr ? *format : DDPIXELFORMAT{};
    g_state.memoryBuffers = true;
}

void SetMovieModeFlags(int flags) { g_state.modeFlags = flags; }
void SetMovieBytesPerPixel(int n) { g_state.bytesPerPixelFactor = n == 3 ? 3 : 4; }
void EnableMovieVideoModes() { g_state.videoModes = true; }
void SetMovieKeyCallback(MovieKeyCallback key) { g_state.key = key; }
void SetMovieIdleCallback(MovieIdleCallback idle) { g_state.idle = idle; }

// ---- Driving calls ------------------------------------------------------------------

int PrepMovie(void* reader, int x, int y, int track)
{
    MoviePlayerState& st = g_state;
    // Tested before Stop, so a refused call leaves a movie already prepared as it was.
    if (st.directDraw == nullptr && !st.memoryBuffers)
        return MOVIE_ERR_NODIRECTDRAW;
    Stop(st);
    st.x = x;
    st.y = y;
    // Track 3 gives the mask 0x0008; a number outside 0 to 15 falls back to track 0, which also
    // keeps the shift within 16 bits.
    st.trackMask = track >= 0 && track < 16 ? static_cast<uint16_t>(1u << track) : 1;
    st.reader = reader;
    ClearMaps(st);
    st.chunkLength = 0;
    st.recordPos = 0;
    if (const int header = ReadMovieHeader(st); header != 0)
        return Fail(st, header);
    if (!ReadNextChunk(st))
        return Fail(st, MOVIE_ERR_IO);
    // Set only once the first chunk is loaded, so StepMovie has records to run. The counters are
    // reset here too, and a failed call keeps those of the previous movie.
    st.prepared = true;
    st.paused = false;
    st.shownFrames = 0;
    st.droppedFrames = 0;
    st.late = false;
    st.justDropped = false;
    return 0;
}

// Runs records until one shows a frame, crossing into further chunks where type 1 records ask for
// it. The position is kept in the state, so the next call goes on behind that show-frame record.
int StepMovie()
{
    MoviePlayerState& st = g_state;
    if (!st.prepared)
        return MOVIE_ERR_NOTPREPARED;
    st.paused = false;
    // A map serves only the step that delivered it; one left over would keep the next frame from
    // being drawn.
    ClearMaps(st);
    for (;;) {
        // Every record must lie inside its chunk's body.
        MovieRecord record;
        // Also reached when a chunk runs out without a next-chunk or end-of-movie record.
        if (!TakeRecord(st, record))
            return Fail(st, MOVIE_ERR_INVALID);
        const auto [type, version, data, length] = record;
        if (type == 0)
            return MOVIE_END; // stays prepared, at this record, until EndMovie
        int result = 0;
        switch (type) {
        case 1:
            // Overwrites the buffer that data points into, so the record must not be used after
            // this.
            if (!ReadNextChunk(st))
                return Fail(st, MOVIE_ERR_IO);
            break;
        case 2:
            result = CreateTimerRecord(st, data, length);
            break;
        case 3:
            result = SoundSetupRecord(st, version, data, length);
            break;
        case 4:
            StartFrameRecord(st);
            break;
        case 5:
            result = VideoSetupRecord(st, version, data, length);
            break;
        case 6:
        case 16:
        case 17:
            result = VideoRecord(st, type, version, data, length);
            break;
        case 7:
            result = ShowFrameRecord(st, version, data, length);
            if (result == 0)
                return 0;
            break;
        case 8:
        case 9:
            SoundDataRecord(st, type, data, length);
            break;
        case 10:
            // The mode routine this platform could use always fails.
            if (st.videoModes)
                result = MOVIE_ERR_VIDEOMODE;
            break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            result = PaletteOrMapRecord(st, record);
            break;
        default:
            break; // unknown types are skipped by their length
        }
        // Any failure stops the movie, and further calls answer MOVIE_ERR_NOTPREPARED until
        // PrepMovie succeeds again.
        if (result != 0)
            return Fail(st, result);
    }
}

void EndMovie()
{
    MoviePlayerState& st = g_state;
    Stop(st);
    if (st.chunkOwned && st.chunk != nullptr && st.release != nullptr)
        st.release(st.chunk);
    // A buffer given by SetMovieIOBuffer stays in place for the next movie.
    if (st.chunkOwned) {
        st.chunk = nullptr;
        st.chunkCapacity = 0;
        st.chunkOwned = false;
    }
    ClearMaps(st);
    ReleaseFrameBuffers(st);
}

int PauseMovie()
{
    MoviePlayerState& st = g_state;
    // The flag keeps the sound from being stopped again on repeated calls; StepMovie clears it.
    if (!st.paused) {
        if (st.soundBuffer != nullptr)
            st.soundBuffer->Stop();
        st.paused = true;
    }
    WaitForFrame(st, 0, false);
    return 0;
}

void GetMovieFrameCounts(uint32_t* shown, uint32_t* dropped)
{
    if (shown != nullptr)
        *shown = g_state.shownFrames;
    if (dropped != nullptr)
        *dropped = g_state.droppedFrames;
}

int64_t GetMovieTime()
{
    if (!g_state.timerRunning)
        return 0;
    // With a dueOffset of -5000000, a clock of 5002000 gives 2000, two milliseconds past due, and
    // 4999000 gives -1000.
    return NowMicroseconds() + g_state.dueOffset;
}

int RunMovie(void* reader, int x, int y, int track) { return RunLoop(reader, x, y, track, true); }
int RunMovieNoStop(void* reader, int x, int y, int track) { return RunLoop(reader, x, y, track, false); }

const char* MovieErrorText(int code)
{
    // Both limits keep the index code + 13 within the table's 16 texts: -13 gives 0, -8 gives 5
    // and 2 gives 15.
    if (code > 2)
        code = 2;
    if (code < -13)
        code = -13;
    static const char* const kTexts[] = {
        "Unknown movie error code",                         // -13
        "DirectDraw Surface Lost",                          // -12
        "Unable to initialize DirectDraw",                  // -11
        "StepMovie() without PrepMovie()",                  // -10
        "Incorrect screen color mode",                      // -9
        "Invalid movie file",                               // -8
        "Unable to setup graphics mode used by movie",      // -7
        "Insufficient screen resolution for movie",         // -6
        "Unable to allocate video buffers",                 // -5
        "Unable to allocate sound buffers",                 // -4
        "Unable to create timer",                           // -3
        "File I/O error or Unable to allocate I/O buffers", // -2
        "Movie completed normally",                         // -1
        "Movie completed normally",                         // 0
        "Movie aborted",                                    // 1
        "Movie aborted with special code",                  // 2
    };
    return kTexts[code + 13];
}
