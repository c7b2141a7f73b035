// What the movie player's source files share: the record handlers of the
// frame clock and sound (MovieSound.cpp) and of video (MovieVideo.cpp), called
// by the chunk interpreter (MoviePlayer.cpp).
#pragma once

#include "MoviePlayer.h"

#include <cstdint>

namespace movieplayer {

// ---- Chunks and palette records (MoviePlayer.cpp) -------------------------------
// Reads n bytes into the state's chunk buffer, growing it (to n + 100) when
// it is too small; false when they cannot be read.
bool ReadBytes(MoviePlayerState& st, uint32_t n);
void ClearMaps(MoviePlayerState& st);
// Reads the body of the chunk whose header is kept and the next chunk's
// header; on failure the current chunk is empty.
bool ReadNextChunk(MoviePlayerState& st);
// The movie header and the first chunk's header: 0, MOVIE_ERR_IO or
// MOVIE_ERR_INVALID.
int ReadMovieHeader(MoviePlayerState& st);
int PaletteRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length);
int PackedPaletteRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length);
// Two gradient blocks (red and green down the rows, blue across).
int GradientRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length);
// A record of the current chunk: its type, version and body.
struct MovieRecord {
    int type = 0;
    int version = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};
// Takes the next record of the current chunk, and moves past it unless it is
// the end-of-movie record (type 0), which stays the next record; false when
// the record does not lie inside the chunk's body.
bool TakeRecord(MoviePlayerState& st, MovieRecord& record);
// Types 11 to 15, the gradient, palette and map records: 0 or a negative
// code.
int PaletteOrMapRecord(MoviePlayerState& st, const MovieRecord& record);

// ---- Frame clock and sound (MovieSound.cpp) ----------------------------------
// The system time in microseconds (milliseconds × 1000), carried on past the
// wrap of the 32-bit millisecond clock.
int64_t NowMicroseconds();
// Runs the host's idle callback, or yields the processor.
void Idle(MoviePlayerState& st);
// Busy-waits until the current frame is due (plus extra microseconds); with
// advance the due time moves one period on. Answers how late the wait found
// the target (0 when it had to wait, or without a timer).
int64_t WaitForFrame(MoviePlayerState& st, int64_t extra, bool advance);
// Type 2. Never fails.
int CreateTimerRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length);
// Type 3: 0, MOVIE_ERR_SOUND, or MOVIE_ERR_INVALID for a record too short.
int SoundSetupRecord(MoviePlayerState& st, int version, const uint8_t* data, uint32_t length);
// Type 4: the frame clock, the late flag and the sound synchronisation.
void StartFrameRecord(MoviePlayerState& st);
// Types 8 and 9: a record that cannot be written is dropped.
void SoundDataRecord(MoviePlayerState& st, int type, const uint8_t* data, uint32_t length);
// Stops and releases the sound buffer.
void ReleaseSound(MoviePlayerState& st);
// Decodes a compressed sound record's samples: the raw start values of each
// channel, then one delta byte per sample. Writes n bytes into out, carrying
// the state over between calls (the second region of a record).
struct SoundDecoder {
    const uint8_t* in = nullptr;
    uint32_t inLength = 0;
    uint32_t inPos = 0;
    int channels = 1;
    uint32_t sampleIndex = 0; // samples output so far (raw ones included)
    int16_t current[2] = {0, 0};
    uint8_t pending = 0;      // high byte of a sample split across regions
    bool hasPending = false;
};
void DecodeCompressed(SoundDecoder& dec, uint8_t* out, uint32_t n);
// The delta table of the compressed coding.
int16_t SoundDelta(uint8_t code);

// ---- Video (MovieVideo.cpp) --------------------------------------------------
// Type 5: 0, MOVIE_ERR_VIDEO, MOVIE_ERR_SCREEN or MOVIE_ERR_INVALID.
int VideoSetupRecord(MoviePlayerState& st, int version, const uint8_t* data, uint32_t length);
// Types 6, 16 and 17: 0 or a negative code.
int VideoRecord(MoviePlayerState& st, int type, int version, const uint8_t* data, uint32_t length);
// Shows the target with the draw callback (field selector 0; other selectors
// have no screen to draw on and draw nothing).
void DrawFrame(MoviePlayerState& st, int fieldSelector);
// The drawing position of the picture (x in bytes, y in lines).
void DrawPosition(const MoviePlayerState& st, int& x, int& y);
int DisplayWidth(const MoviePlayerState& st);
void ReleaseFrameBuffers(MoviePlayerState& st);

} // namespace movieplayer
