// The movie frame reader: decodes the 8-bit frames of a movie one at a time,
// without timing, sound or drawing, for a host that wants the pictures
// themselves. Nothing in the program calls it.
//
// Each reader works in a MoviePlayerState of its own, inside its context:
// the record handlers take the state they work on, so the process-wide state
// of a movie being played is never read or written here. A context is used
// from one thread at a time; it has no lock.
#include "MovieInternal.h"

#include "util/ByteOrder.h"

#include <climits>
#include <cstring>
#include <new>

using namespace movieplayer;

struct MovieFrameReader {
    MoviePlayerState state;
    MovieRecordCallback record = nullptr;
    // The palette range the last shown frame changed.
    int paletteFirst = 0;
    int paletteCount = 0;
    // A failure that every later call returns again (0: none).
    int failure = 0;
    // Set at the end-of-movie record, which stays the next record.
    bool ended = false;
};

namespace {

// Video set-up: 8-bit movies of one field only, with the screen mode flags
// taken as 0; the reader has no screen, so any size fits.
int VideoSetup(MoviePlayerState& st, int version, const uint8_t* data, uint32_t length)
{
    const uint32_t needed = version == 0 ? 4 : (version == 1 ? 6 : 8);
    if (length < needed)
        return MOVIE_ERR_INVALID;
    const int fields = version >= 1 ? platform::ReadLE16(data + 4) : 1;
    const bool highColour = version >= 2 && platform::ReadLE16(data + 6) != 0;
    if (fields != 1 || highColour)
        return MOVIE_ERR_VIDEO;
    return VideoSetupRecord(st, version, data, length);
}

// Hands a record to the host's record callback; 0 without one.
int PassOn(MovieFrameReader& context, int type, int version, const uint8_t* data, uint32_t length)
{
    if (context.record == nullptr)
        return 0;
    const int result = context.record(type, version, data, length);
    if (result != 0) {
        context.paletteFirst = 0;
        context.paletteCount = 0;
    }
    return result;
}

} // namespace

MovieFrameReader* OpenMovieFrames(MovieReadCallback read, void* reader, MovieRecordCallback record)
{
    const MoviePlayerState& global = GetMoviePlayerState();
    if ((global.directDraw == nullptr && !global.memoryBuffers) || global.allocate == nullptr ||
        global.release == nullptr || read == nullptr)
        return nullptr;
    void* memory = global.allocate(sizeof(MovieFrameReader));
    if (memory == nullptr)
        return nullptr;
    MovieFrameReader* context = new (memory) MovieFrameReader;
    context->record = record;

    // The configuration the reader needs, and nothing of the played movie.
    MoviePlayerState& st = context->state;
    st.allocate = global.allocate;
    st.release = global.release;
    st.directDraw = global.directDraw;
    st.memoryBuffers = global.memoryBuffers;
    st.storedFormat = global.storedFormat;
    st.screenWidth = INT_MAX / 2;
    st.screenHeight = INT_MAX / 2;
    st.directColour = true;
    st.modeFlags = 0;
    st.bytesPerPixelFactor = 4;
    st.read = read;
    st.reader = reader;

    if (ReadMovieHeader(st) != 0 || !ReadNextChunk(st)) {
        CloseMovieFrames(context);
        return nullptr;
    }
    st.prepared = true;
    return context;
}

int ReadMovieFrame(MovieFrameReader* context, void** frameBuffer, int* lineLength, int* lines)
{
    if (context == nullptr)
        return MOVIE_ERR_NOTPREPARED;
    if (context->failure != 0)
        return context->failure;
    if (context->ended)
        return MOVIE_END;
    MoviePlayerState& st = context->state;
    ClearMaps(st);
    for (;;) {
        // Every record must lie inside its chunk's body.
        MovieRecord record;
        if (!TakeRecord(st, record))
            return context->failure = MOVIE_ERR_INVALID;
        const auto [type, version, data, length] = record;
        if (type == 0) {
            context->ended = true;
            return MOVIE_END;
        }
        int result = 0;
        switch (type) {
        case 1:
            if (!ReadNextChunk(st))
                return context->failure = MOVIE_ERR_IO;
            break;
        case 5:
            result = VideoSetup(st, version, data, length);
            break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            result = PaletteOrMapRecord(st, record);
            break;
        case 17:
            result = version < 3 ? MOVIE_ERR_INVALID : VideoRecord(st, type, version, data, length);
            break;
        case 7: {
            if (length < (version >= 1 ? 6u : 4u))
                return context->failure = MOVIE_ERR_INVALID;
            const int selector = version >= 1 ? platform::ReadLE16(data + 4) : 0;
            if (selector != 0) {
                const int passed = PassOn(*context, type, version, data, length);
                if (passed != 0)
                    return passed;
                break;
            }
            const int first = platform::ReadLE16(data);
            const int count = platform::ReadLE16(data + 2);
            if (first + count > 256 || !st.videoReady)
                return context->failure = MOVIE_ERR_INVALID;
            context->paletteFirst = first;
            context->paletteCount = count;
            const MovieFrameBuffer& target = st.buffers[st.targetIndex];
            if (frameBuffer != nullptr)
                *frameBuffer = target.surface != nullptr ? static_cast<void*>(target.surface)
                                                         : static_cast<void*>(target.memory);
            if (lineLength != nullptr)
                *lineLength = st.lineLength;
            if (lines != nullptr)
                *lines = st.lines;
            ++st.shownFrames;
            return 0;
        }
        default: {
            const int passed = PassOn(*context, type, version, data, length);
            if (passed != 0)
                return passed;
            break;
        }
        }
        if (result != 0)
            return context->failure = result;
    }
}

void GetMovieFramePalette(MovieFrameReader* context, const uint8_t** palette, int* first, int* count)
{
    if (palette != nullptr)
        *palette = context != nullptr ? context->state.palette : nullptr;
    if (first != nullptr)
        *first = context != nullptr ? context->paletteFirst : 0;
    if (count != nullptr)
        *count = context != nullptr ? context->paletteCount : 0;
}

void CloseMovieFrames(MovieFrameReader* context)
{
    if (context == nullptr)
        return;
    MoviePlayerState& st = context->state;
    const MovieFreeCallback release = st.release;
    if (st.chunkOwned && st.chunk != nullptr)
        release(st.chunk);
    st.chunk = nullptr;
    ReleaseFrameBuffers(st);
    context->~MovieFrameReader();
    release(context);
}
