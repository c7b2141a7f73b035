// The movie player: plays the program's own movie format (a stream of chunks
// of typed records carrying timing, sound, palette and video) through
// host-supplied callbacks, one frame per StepMovie call.
//
// The player is a module of plain functions over one process-wide state
// (MoviePlayerState). The host configures it with the set-up calls, then
// drives a movie with PrepMovie, one StepMovie per display frame, and
// EndMovie. Failures are negative codes; MovieErrorText names them.
//
// Threads: the player takes no lock. Every call comes from one thread (the
// projector's draw step); the sound device plays the movie's buffer on its own
// and the player only reads its status and play cursor.
#pragma once

#include "ddraw/DDraw.h"
#include "dsound/DSound.h"

#include <cstddef>
#include <cstdint>

// ---- Callbacks the host supplies ------------------------------------------
// All memory of the player (chunk buffer, memory frame buffers).
using MovieAllocCallback = void* (*)(size_t size);
using MovieFreeCallback = void (*)(void* memory);
// Delivers exactly size bytes of the movie; non-zero when all were delivered.
using MovieReadCallback = int (*)(void* reader, void* buffer, uint32_t size);
// Puts a decoded frame on the screen. frameBuffer is the target buffer: an
// IDirectDrawSurface (unlocked; lock it to read, its pitch is the row
// distance) or, in memory-buffer mode, the memory block itself (rows
// lineLength bytes apart). With the bytes-per-pixel factor 4 the arguments
// after lines are the updated x, y, width and height (x and width in bytes of
// a buffer line, y and height in lines), the screen x (bytes) and y (lines)
// and the high-colour flag; with factor 3 the updated x, y, width and height
// are (0, updated y, display width, updated height).
using MovieDrawCallback = void (*)(void* frameBuffer, int lineLength, int lines, int x, int y, int width, int height,
                                   int screenX, int screenY, int highColour);
// Palette changes of an 8-bit movie: 256 entries of three 6-bit components
// (red, green, blue), the first changed entry and the count (0: none).
using MoviePaletteCallback = void (*)(const uint8_t* palette, int first, int count);
// Blocking play only: 0 goes on, -1 pauses, anything else ends with that value.
using MovieKeyCallback = int (*)();
// Called on every round of the player's busy waits (frame clock, sound
// synchronisation). Without one the waiting thread yields the processor.
// Tests install one that moves the test clock or mixes sound by hand.
using MovieIdleCallback = void (*)();

// ---- Error codes -------------------------------------------------------------
constexpr int MOVIE_END = -1;               // end-of-movie record
constexpr int MOVIE_ERR_IO = -2;            // reading a chunk failed, or no memory
constexpr int MOVIE_ERR_TIMER = -3;         // never happens: the frame clock cannot fail
constexpr int MOVIE_ERR_SOUND = -4;         // the sound buffer could not be created
constexpr int MOVIE_ERR_VIDEO = -5;         // video set-up failed
constexpr int MOVIE_ERR_SCREEN = -6;        // screen too small, or high colour on a palette screen
constexpr int MOVIE_ERR_VIDEOMODE = -7;     // setting the video mode failed
constexpr int MOVIE_ERR_INVALID = -8;       // bad header or record
constexpr int MOVIE_ERR_COLORMODE = -9;
constexpr int MOVIE_ERR_NOTPREPARED = -10;  // StepMovie without PrepMovie
constexpr int MOVIE_ERR_NODIRECTDRAW = -11; // PrepMovie without a DirectDraw object
constexpr int MOVIE_ERR_LOCK = -12;         // locking the frame buffers failed

// ---- Set-up calls (none fails) -----------------------------------------------
void SetMovieMemory(MovieAllocCallback allocate, MovieFreeCallback release);
void SetMovieReader(MovieReadCallback read);
// A chunk buffer the player uses but does not own (the owned one is freed).
void SetMovieIOBuffer(void* buffer, uint32_t size);
// Two frame-buffer blocks for memory-buffer mode (used when large enough).
void SetMovieVideoBuffers(void* bufferA, void* bufferB, uint32_t size);
void SetMovieSound(LPDIRECTSOUND sound);
// DirectSound volume and pan; also applied at once to a current sound buffer.
void SetMovieVolume(LONG volume);
void SetMoviePan(LONG pan);
// The screen: width and height in pixels and lines (the picture is centred in
// it and must fit), the line length of a directly addressed frame buffer, the
// bank-switch argument, frame-buffer window address and size, the bank
// granularity, the bank-switch routine (none: 0) and the direct-colour flag.
// Also switches video-mode records off.
void SetMovieScreen(int width, int height, int lineLength, int bankArgument, void* window, uint32_t windowSize,
                    uint32_t granularity, void (*bankSwitch)(int argument, int bank), int directColour);
void SetMovieDrawCallback(MovieDrawCallback draw);
void SetMoviePaletteCallback(MoviePaletteCallback palette);
// These three release the frame buffers; set them before PrepMovie.
void SetMovieDirectDraw(LPDIRECTDRAW directDraw);
void SetMovieScreenSurface(LPDIRECTDRAWSURFACE surface);
// Memory-buffer mode, with the 32-byte pixel format high-colour movies use
// (null: zeros).
void SetMovieMemoryBuffers(const DDPIXELFORMAT* format);
// 0 normally; 1 or 2 halve the frame buffers (line-doubled screens); bit 2
// doubles the screen line length and halves the drawing y.
void SetMovieModeFlags(int flags);
// 3 or 4 (anything else counts as 4).
void SetMovieBytesPerPixel(int n);
void EnableMovieVideoModes();
void SetMovieKeyCallback(MovieKeyCallback key);
void SetMovieIdleCallback(MovieIdleCallback idle);

// ---- Driving calls -------------------------------------------------------------
// Prepares the movie the read callback delivers from reader. x and y place the
// picture on the screen (negative: centred); track selects the sound track.
int PrepMovie(void* reader, int x, int y, int track);
// 0 when a frame was shown, else a negative code (-1 at the end of the movie).
int StepMovie();
// Stops the movie and releases its chunk buffer and frame buffers.
void EndMovie();
// Stops the sound, marks the player paused, waits for the current frame.
int PauseMovie();
void GetMovieFrameCounts(uint32_t* shown, uint32_t* dropped);
// Microseconds since the next frame became due (negative before); 0 without a timer.
int64_t GetMovieTime();
// Blocking play with the key callback; 0 when the movie ran to its end.
// RunMovie stops the movie afterwards, RunMovieNoStop leaves it prepared.
int RunMovie(void* reader, int x, int y, int track);
int RunMovieNoStop(void* reader, int x, int y, int track);
// The text of a code (codes above 2 count as 2, below -13 as -13).
const char* MovieErrorText(int code);

// ---- Frame reader (MovieFrames.cpp) --------------------------------------------------
// Decodes the 8-bit frames of a movie one at a time, without timing, sound or
// drawing, in a context of its own: the global movie state is never touched,
// so its calls may come between the calls for a movie being played. The
// context takes its memory callbacks and DirectDraw object (or memory-buffer
// mode) from the set-up calls at the time it is opened; the screen does not
// matter to it.

// Receives the records the reader does not run itself (timer, sound, the
// older video codings, show-frame records with a field selector, ...): the
// type, version and the record's data. A non-zero result ends the
// ReadMovieFrame call with that result.
using MovieRecordCallback = int (*)(int type, int version, const uint8_t* data, uint32_t length);
struct MovieFrameReader;

// Opens a movie that read delivers from reader: allocates the context
// through the allocation callback, checks the header and reads the first
// chunk. Null without a DirectDraw object, without memory, on a bad header or
// a failed read.
MovieFrameReader* OpenMovieFrames(MovieReadCallback read, void* reader, MovieRecordCallback record);
// Runs records up to the next shown frame. 0 for a frame: *frameBuffer is the
// target buffer as the draw callback receives it (an unlocked surface, or the
// memory block in memory-buffer mode), with its line length in bytes and its
// number of lines. -1 at the end (again on every later call), -2 on a read
// failure, -5 for a video set-up that is not 8-bit with one field, -8 for a
// bad record, -12 when the buffers cannot be locked, or a record callback's
// non-zero result. A -2, -5, -8 or -12 is returned again by every later call.
int ReadMovieFrame(MovieFrameReader* context, void** frameBuffer, int* lineLength, int* lines);
// The context's palette (256 entries of three 6-bit components, valid until
// the next call on the context) and the range the last frame changed (a
// count of 0 when it changed nothing or the last call ended in a record
// callback's result).
void GetMovieFramePalette(MovieFrameReader* context, const uint8_t** palette, int* first, int* count);
// Frees the context's chunk buffer, frame buffers and the context.
void CloseMovieFrames(MovieFrameReader* context);

// ---- The player's state ----------------------------------------------------------
// One frame buffer: a system-memory surface, or a memory block in
// memory-buffer mode. bits and pitch are valid while the buffers are locked.
struct MovieFrameBuffer {
    LPDIRECTDRAWSURFACE surface = nullptr;
    uint8_t* memory = nullptr;
    bool ownsMemory = false;
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
};

// Everything the player keeps, for the one movie of the process. No lock: the
// player is called from one thread only.
struct MoviePlayerState {
    // Configuration.
    MovieAllocCallback allocate = nullptr;
    MovieFreeCallback release = nullptr;
    MovieReadCallback read = nullptr;
    LPDIRECTSOUND sound = nullptr;
    LONG volume = 0;
    LONG pan = 0;
    LPDIRECTDRAW directDraw = nullptr;
    LPDIRECTDRAWSURFACE screenSurface = nullptr;
    bool memoryBuffers = false;
    DDPIXELFORMAT storedFormat{};
    uint8_t* givenBufferA = nullptr; // SetMovieVideoBuffers
    uint8_t* givenBufferB = nullptr;
    uint32_t givenBufferSize = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int screenLineLength = 0;
    int bankArgument = 0;
    void* window = nullptr;
    uint32_t windowSize = 0;
    uint32_t granularity = 0;
    uint32_t banksPerWindow = 1;
    void (*bankSwitch)(int, int) = nullptr;
    bool directColour = false;
    MovieDrawCallback draw = nullptr;
    MoviePaletteCallback paletteChanged = nullptr;
    MovieKeyCallback key = nullptr;
    MovieIdleCallback idle = nullptr;
    int modeFlags = 0;
    int bytesPerPixelFactor = 4;
    bool videoModes = false;

    // Input.
    void* reader = nullptr;
    uint8_t* chunk = nullptr;
    uint32_t chunkCapacity = 0;
    bool chunkOwned = false;
    uint16_t nextChunkLength = 0; // header of the next chunk
    uint16_t nextChunkKind = 0;
    uint32_t chunkLength = 0;     // body length of the current chunk
    uint32_t recordPos = 0;       // next record in the current chunk
    // Maps given earlier in this chunk and step (offset into the chunk, length).
    const uint8_t* changeMap = nullptr;
    uint32_t changeMapLength = 0;
    const uint8_t* codingMap = nullptr;
    uint32_t codingMapLength = 0;

    // Control.
    bool prepared = false;
    bool paused = false;
    uint32_t shownFrames = 0;
    uint32_t droppedFrames = 0;
    bool late = false;
    bool justDropped = false;

    // Frame clock.
    bool timerRunning = false;
    int64_t framePeriod = 0; // microseconds, negative
    int64_t dueOffset = 0;   // + now in µs reaches 0 when the next frame is due

    // Sound.
    LPDIRECTSOUNDBUFFER soundBuffer = nullptr;
    uint32_t soundSize = 0;
    uint32_t writeOffset = 0;
    bool stereo = false;
    bool sixteenBit = false;
    bool compressed = false;
    uint32_t lastLength = 0;
    static constexpr int kRingSize = 60;
    uint32_t ring[kRingSize] = {};
    int ringRead = 0;
    int ringWrite = 0;
    uint16_t trackMask = 1;

    // Video.
    MovieFrameBuffer buffers[2];
    int targetIndex = 0; // the other is the reference
    bool videoReady = false;
    int blocksWide = 0;
    int blocksHigh = 0;
    int fields = 1;
    bool highColour = false;
    bool halfHeight = false;
    int width = 0;      // pixels
    int lineLength = 0; // bytes
    int lines = 0;
    int updatedX = 0;
    int updatedY = 0;
    int updatedWidth = 0;
    int updatedHeight = 0;
    int x = 0; // as given to PrepMovie
    int y = 0;
    uint16_t lowTable[256] = {};
    uint16_t highTable[256] = {};

    // Palette: 256 entries of red, green, blue (6 bits each), and an all-black one.
    uint8_t palette[768] = {};
    uint8_t black[768] = {};
};

// The process-wide state (tests read it).
MoviePlayerState& GetMoviePlayerState();
