// The streaming sound library.
//
// Locking: g_lock (recursive) guards the library state g, every stream record
// and every fade record. Every entry point takes it; so does the fade tick on
// the multimedia timer thread, and the music manager in its entry points, so
// that the event functions the library calls (which run music-manager code)
// are serialised with the rest.
#include "Sound.h"

#include "Music.h"
#include "StreamPositionMap.h"

#include "crt/Crt.h"
#include "mmsystem/Timers.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// Plays sound files through DirectSound, either loaded whole into one buffer or streamed through a
// ring of equal segments. A stream is created, configured, opened (which makes the buffer and
// loads the first bytes), played, and from then on serviced regularly: the service refills the
// segments the play cursor has left and notices the end. Fades are separate records that a
// periodic tick steps forward, changing the volume and finally pausing, stopping or destroying
// their stream. Event functions run in the middle of this work and may destroy the stream at hand,
// so code that calls them tests the destroyed mark before going on.
struct SndFade;

// One sound, allocated with the library's memory functions and linked into g.streams from creation
// until FreeRecord. A static stream keeps its whole sound in the buffer; a streaming one uses the
// buffer as a ring of segmentCount segments.
struct SndStream {
    // Copied from the library's set at creation, so replacing the library's functions later leaves
    // this stream with the ones it has.
    SndFileFunctions files;
    int handle;
    // Holds one segment on its way from the source to the locked buffer. The first streaming load
    // allocates it; a static load does not.
    uint8_t* work;
    LPDIRECTSOUNDBUFFER buffer;
    DSBUFFERDESC desc;
    WAVEFORMATEX format;
    int flags;
    int state;
    int mode;
    // The stream's own loudness, 0 to SND_MAX_VOLUME, before the master volume is multiplied in.
    int volume;
    // Repeats still to come: -1 repeats without end, 0 not at all, and a positive count falls by
    // one at each return to the start.
    int loopsLeft;
    int loopStart;
    int loopEnd;
    int fileSize;
    // Bytes the play cursor has passed, brought back by the file size when it runs beyond it, so
    // in a repeating file it stays a place in the file.
    int64_t bytesPlayed;
    int segmentCount;
    int segmentSize;
    // Kept equal to segmentCount times segmentSize. A file shorter than the ring makes the first
    // load lower both this and the segment count.
    int bufferBytes;
    // The segment the next refill starts with. The segments from here up to the one being played
    // have been heard and may be overwritten.
    int writeSegment;
    int lastPlayCursor;
    // How far into the current music section the next recorded bytes begin; RecordPosition moves
    // it along.
    int sectionOffset;
    // The fewest played-out segments that make a refill worth a buffer lock.
    int refillThreshold;
    SndEventFunction event;
    void* eventUser;
    SndCloseHook closeHook;
    void* closeUser;
    CStreamPositionMap* map;
    // The buffer's play cursor at the moment of the pause.
    int savedCursor;
    void* userValue;
    SndFade* fade;
    // While a service runs on the stream, a destroy does everything but free
    // the record, which the service frees when it unwinds.
    int serviceDepth;
    bool destroyed;
    SndStream* next;
};

struct SndFade {
    SndStream* stream;
    int target;
    int current;
    // The volume heard when the fade began. A fade that ends in a pause puts it back, so that the
    // stream does not stay silent.
    int restore;
    int mode;
    // Volume change for one tick, negative when fading down.
    int step;
    // The number of the last tick that handled this record. The tick compares it with its own
    // number to find the records it still has to do.
    unsigned serial;
    SndFade* next;
};

namespace {

// What happens when a fade arrives. Stopping and pausing take effect just for a target of 0; with
// another target the stream plays on whatever the mode.
constexpr int kFadeModeStop = 0;
constexpr int kFadeModePause = 1;
constexpr int kFadeModeKeep = 2;

int DefaultOpen(const char* name, int flags) { return _open(name, flags); }
int DefaultClose(int handle) { return _close(handle); }
int DefaultRead(int handle, void* buffer, int bytes)
{
    // A count of 0 or less reads nothing; cast to unsigned, a negative one would become a huge
    // request.
    return bytes > 0 ? _read(handle, buffer, static_cast<unsigned>(bytes)) : 0;
}
int DefaultWrite(int handle, const void* buffer, int bytes)
{
    return bytes > 0 ? _write(handle, buffer, static_cast<unsigned>(bytes)) : 0;
}
int DefaultSeek(int handle, int offset, int origin) { return _lseek(handle, offset, origin); }
int DefaultTell(int handle) { return _tell(handle); }
int DefaultSize(int handle) { return _filelength(handle); }
const char* IdentityPath(const char* name) { return name; }
void EmptyMessageHook(const char*) {}

// The library's state, with defaults that let the file and memory functions and the message hook
// be called before SndInit. The function pointers survive a shutdown; the device, streams and
// fades do not.
struct Library {
    bool started = false;
    bool fadesEnabled = false;
    // True when SndInit created the device itself. A device handed in by the caller is not
    // released at shutdown.
    bool ownDevice = false;
    LPDIRECTSOUND ds = nullptr;
    LPDIRECTSOUNDBUFFER primary = nullptr;
    int segmentSize = 32768;
    int segmentCount = 8;
    int rate = 22050;
    int lastError = 0;
    int master = SND_MAX_VOLUME;
    // Streams whose state has the playing bit. A paused stream keeps that bit and is still
    // counted.
    int playingCount = 0;
    SndStream* streams = nullptr;
    SndFade* fades = nullptr;
    SndFade* freeFades = nullptr;
    UINT timer = 0;
    // Kept apart from the timer id, because with the manual timer a fade counts as running while
    // the id stays 0.
    bool timerRunning = false;
    bool manualTimer = false;
    unsigned tickSerial = 0;
    // Filler segments received in a row, counted across the streams; one segment of real data sets
    // it back to 0.
    int dryCount = 0;
    SndAllocFunction alloc = std::malloc;
    SndReallocFunction realloc = std::realloc;
    SndFreeFunction free = std::free;
    SndFileFunctions files = {DefaultOpen, DefaultClose, DefaultRead, DefaultWrite,
                              DefaultSeek, DefaultTell,  DefaultSize, IdentityPath};
    SndMessageHook hook = EmptyMessageHook;
};

std::recursive_mutex g_lock;
Library g;

// Indexed directly by error code, so the order must follow the SND_ERR_ values, with the text for
// SND_ERR_UNKNOWN last.
const char* const kErrorTexts[] = {
    "sound: No error",
    "sound: SOS driver not loaded",
    "sound: SOS invalid pointer",
    "sound: SOS detect initialized",
    "sound: SOS fail on file open",
    "sound: SOS memory fail",
    "sound: SOS invalid driver ID",
    "sound: SOS no driver found",
    "sound: SOS detection failure",
    "sound: SOS driver loaded",
    "sound: SOS invalid handle",
    "sound: SOS no handles",
    "sound: SOS paused",
    "sound: SOS not paused",
    "sound: SOS invalid data",
    "sound: SOS drv file fail",
    "sound: SOS invalid port",
    "sound: SOS invalid IRQ",
    "sound: SOS invalid DMA",
    "sound: SOS invalid DMA IRQ",
    "sound: no device",
    "sound: not initialized",
    "sound: no sound",
    "sound: function not supported",
    "sound: no buffers available",
    "sound: file not found",
    "sound: already playing",
    "sound: not playing",
    "sound: already paused",
    "sound: not paused",
    "sound: invalid handle",
    "sound: no memory available",
    "sound: unknown error",
};

// Stores the code for SndGetLastError and hands it back, so that a return statement can do both.
// Success goes through here too and so clears an earlier error.
int Fail(int code)
{
    g.lastError = code;
    return code;
}

// A stream the caller hands in must be one of the library's live streams.
bool IsLive(SndStream* stream)
{
    if (stream == nullptr)
        return false;
    // The argument is compared and not read through, so a pointer to a record already freed can be
    // tested here.
    for (SndStream* s = g.streams; s != nullptr; s = s->next) {
        if (s == stream)
            return !s->destroyed;
    }
    return false;
}

// 21 when not started, 22 for a stream that is not live; 0 otherwise.
int Check(SndStream* stream)
{
    if (!g.started)
        return Fail(SND_ERR_NOT_INIT);
    if (!IsLive(stream))
        return Fail(SND_ERR_NO_SOUND);
    return SND_OK;
}

// Turns a linear volume into DirectSound's hundredths of a decibel, where halving the volume costs
// 1000 (10 dB). Full volume gives 0, half gives -1000 and a quarter -2000. Zero has no logarithm
// and is answered with the minimum beforehand.
LONG Attenuation(int64_t volume)
{
    if (volume <= 0)
        return DSBVOLUME_MIN;
    if (volume > SND_MAX_VOLUME)
        volume = SND_MAX_VOLUME;
    double att = -1000.0 * std::log2(static_cast<double>(SND_MAX_VOLUME) / static_cast<double>(volume));
    long rounded = std::lround(att);
    return static_cast<LONG>(std::clamp<long>(rounded, DSBVOLUME_MIN, DSBVOLUME_MAX));
}

// Sets the buffer to the stream's volume scaled by the master: half of each makes a quarter, or
// -2000. Without a buffer there is nothing to set yet, which counts as success, since
// SndStreamPlay applies the volume again before it starts.
int ApplyVolume(SndStream* s)
{
    if (s->buffer == nullptr)
        return SND_OK;
    // The product is formed in 64 bits before the division, so that two large volumes cannot
    // overflow an int.
    LONG att = Attenuation(int64_t{s->volume} * g.master / SND_MAX_VOLUME);
    if (s->buffer->SetVolume(att) != DS_OK)
        return Fail(SND_ERR_UNKNOWN);
    return SND_OK;
}

// 8-bit PCM is unsigned and rests at 0x80, while 16-bit PCM is signed and rests at 0. Filling with
// the wrong byte would give a constant offset instead of silence.
uint8_t SilenceByte(const SndStream* s)
{
    return (s->flags & SND_FLAG_16BIT) ? 0 : 0x80;
}

// Locks a range of the stream's buffer, restoring a lost buffer once.
bool LockRange(SndStream* s, int offset, int bytes, void** a1, DWORD* n1, void** a2, DWORD* n2)
{
    // A range that runs past the end of the buffer comes back in two parts, the second one
    // starting at the front of the buffer.
    HRESULT hr = s->buffer->Lock(static_cast<DWORD>(offset), static_cast<DWORD>(bytes), a1, n1, a2, n2, 0);
    if (hr == DSERR_BUFFERLOST) {
        s->buffer->Restore();
        hr = s->buffer->Lock(static_cast<DWORD>(offset), static_cast<DWORD>(bytes), a1, n1, a2, n2, 0);
    }
    return hr == DS_OK;
}

// Records bytes read from the music source in the position map: 'bytes' read
// at 'position' of the ring, of the song and section taken before the read.
void RecordPosition(SndStream* s, int songBefore, int sectionBefore, int position, int bytes, int offset)
{
    // The last part is the tail of the read that already belongs to the song and section now
    // current. With 32768 bytes and a last part of 8192, the first 24576 are recorded under the
    // old pair and the tail under the new one at offset 0. The clamp keeps both parts inside the
    // read.
    int lastPart = std::clamp(MusGetLastPart(), 0, bytes);
    int recorded = bytes - lastPart;
    if (s->map != nullptr && recorded > 0)
        s->map->Insert(songBefore, sectionBefore, position, recorded, offset);
    if (lastPart > 0) {
        if (s->map != nullptr)
            s->map->Insert(MusGetCurrentSong(), MusGetCurrentSection(), position + recorded, lastPart, 0);
        // The new section has been read this far, so its next bytes follow on from here.
        s->sectionOffset = lastPart;
    } else if (MusGetCurrentSection() == sectionBefore) {
        s->sectionOffset += recorded;
    } else {
        // The section changed exactly at the end of the read, so the next read begins the new one
        // at 0.
        s->sectionOffset = 0;
    }
}

void CallEvent(SndStream* s, int code)
{
    if (s->event != nullptr)
        s->event(s->eventUser, code);
}

// Takes the stream's fade record off the fade list onto the free list.
void DropFade(SndStream* s)
{
    SndFade* f = s->fade;
    if (f == nullptr)
        return;
    for (SndFade** link = &g.fades; *link != nullptr; link = &(*link)->next) {
        if (*link == f) {
            *link = f->next;
            break;
        }
    }
    // The record is kept for the next fade. The volume stays where the fade left it; a caller that
    // wants another one sets it afterwards.
    f->stream = nullptr;
    f->next = g.freeFades;
    g.freeFades = f;
    s->fade = nullptr;
    s->state &= ~SND_STATE_FADING;
}

// Undoes SndStreamCreate: unlinks the record, then runs the destructor by hand and frees the
// memory, because the record was built in place in a block from g.alloc. The buffer is still
// present here when the destroy came during a service.
void FreeRecord(SndStream* s)
{
    for (SndStream** link = &g.streams; *link != nullptr; link = &(*link)->next) {
        if (*link == s) {
            *link = s->next;
            break;
        }
    }
    if (s->buffer != nullptr)
        s->buffer->Release();
    g.free(s->work);
    delete s->map;
    s->~SndStream();
    g.free(s);
}

void StopTimer()
{
    if (!g.timerRunning)
        return;
    g.timerRunning = false;
    if (g.timer != 0) {
        // The id is cleared before the timer is killed, so a callback still waiting for the lock
        // no longer matches g.timer and returns without ticking.
        UINT id = g.timer;
        g.timer = 0;
        timeKillEvent(id);
    }
}

void FadeTimerProc(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started || g.manualTimer || id != g.timer)
        return;
    SndRunFadeTick();
}

// Shared by the three fade functions. Starts a fade from the volume heard now, or redirects the
// one already running on the stream, and makes sure that the stream plays and something ticks.
int StartFade(SndStream* stream, int ms, int target, int mode)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started || !g.fadesEnabled)
        return Fail(SND_ERR_NOT_INIT);
    if (!IsLive(stream))
        return Fail(SND_ERR_NO_SOUND);
    target = std::clamp(target, 0, SND_MAX_VOLUME);

    // A stream has at most one fade record. A second request overwrites its values and leaves it
    // at its place in the list.
    SndFade* f = stream->fade;
    if (f == nullptr) {
        if (g.freeFades != nullptr) {
            f = g.freeFades;
            g.freeFades = f->next;
        } else {
            f = static_cast<SndFade*>(g.alloc(sizeof(SndFade)));
            if (f == nullptr)
                return Fail(SND_ERR_NO_MEMORY);
        }
        *f = SndFade{};
        f->next = g.fades;
        g.fades = f;
    }
    f->stream = stream;
    f->target = target;
    f->current = SndStreamGetVolume(stream);
    f->restore = f->current;
    f->mode = mode;
    // A fade never ticks twice in the period it was (re)started in.
    f->serial = g.tickSerial;
    const int64_t duration = int64_t{std::max(ms, 1)} * SND_FADE_TICK_MS;
    // Positive when fading up, negative when fading down, and the step takes the same sign. A
    // difference of 0 gives a step of 0, which the first tick treats as arrived.
    const int64_t diff = int64_t{target} - f->current;
    int64_t step = diff * 1000 / duration;
    // A step of 0 would never reach the target.
    if (step == 0 && diff != 0)
        step = diff > 0 ? 1 : -1;
    f->step = static_cast<int>(step);
    stream->fade = f;
    stream->state |= SND_STATE_FADING;

    // A stream that is not playing is started from its beginning, since SndStreamPlay takes -1 as
    // 0. The fade is registered first, so the tick finds it as soon as the lock is released.
    if (!(stream->state & SND_STATE_PLAYING)) {
        int rc = SndStreamPlay(stream, -1);
        if (rc != SND_OK)
            return rc;
    }
    if (!g.timerRunning) {
        // With the manual timer no system timer is made; whoever set it calls SndRunFadeTick
        // instead.
        if (!g.manualTimer) {
            // The callback takes g_lock first, so it cannot compare its id with g.timer before the
            // new id has been stored here.
            g.timer = timeSetEvent(SND_FADE_TICK_MS, 10, FadeTimerProc, 0, TIME_PERIODIC);
            if (g.timer == 0)
                return Fail(SND_ERR_UNKNOWN);
        }
        g.timerRunning = true;
    }
    return Fail(SND_OK);
}

// Fills the work buffer with one segment from the source (up to the loop end
// when one is set), looping a looping source. Answers the bytes that came,
// segmentSize + 1 when the source delivered filler.
int ReadSegment(SndStream* s)
{
    const int size = s->segmentSize;
    int got = 0;
    bool emptyLoop = false;
    for (;;) {
        int want = size - got;
        if (s->loopEnd >= 0 && s->files.tell != nullptr) {
            int pos = s->files.tell(s->handle);
            want = std::clamp(s->loopEnd - pos, 0, want);
        }
        int n = want > 0 && s->files.read != nullptr ? s->files.read(s->handle, s->work + got, want) : 0;
        // More bytes than were asked for is the source's signal for filler. At the start of a
        // segment it is passed on to the caller; after real data the request counts as met.
        if (n > want) {
            if (got == 0)
                return size + 1;
            n = want;
        }
        n = std::max(n, 0);
        got += n;
        if (got >= size)
            return got;
        // SND_FLAG_ONCE marks a stream whose buffer loops as a ring although its source is read a
        // single time, so SND_FLAG_LOOPING alone does not decide.
        const bool looping = (s->flags & SND_FLAG_LOOPING) && !(s->flags & SND_FLAG_ONCE) && s->loopsLeft != 0;
        // A loop that delivers nothing would go round for ever.
        if (!looping || (n == 0 && emptyLoop))
            return got;
        // One empty read is normal when the previous segment ended exactly at the end of the data.
        // A second one straight after returning to the start means there is nothing to repeat.
        emptyLoop = n == 0;
        if (s->files.seek != nullptr)
            s->files.seek(s->handle, s->loopStart, SEEK_SET);
        CallEvent(s, SND_EVENT_LOOPED);
        // The record itself is still valid here, because the service depth holds it, but its file
        // is closed and must not be read.
        if (s->destroyed)
            return got;
        // The return to the start has already happened, so a count of 1 plays the data once more;
        // at the next end the loop above answers a short segment. A count of -1 is never lowered.
        if (s->loopsLeft > 0 && --s->loopsLeft == 0) {
            s->loopStart = 0;
            s->loopEnd = -1;
        }
    }
}

// Refills the segments the play cursor has left. The stream may be destroyed
// by an event function it calls; the caller holds the service depth.
void Refill(SndStream* s)
{
    if (s->flags & SND_FLAG_END)
        return;
    DWORD play = 0;
    DWORD write = 0;
    if (s->buffer->GetCurrentPosition(&play, &write) != DS_OK)
        return;
    const int cursor = static_cast<int>(play);
    // The cursor runs round the ring, so a negative difference means that it wrapped. In a ring of
    // 262144 bytes, going from 250000 to 10000 gives -240000, corrected to 22144. A whole lap
    // between two services cannot be seen, so services must come more often than that.
    int distance = cursor - s->lastPlayCursor;
    if (distance < 0)
        distance += s->bufferBytes;
    s->bytesPlayed += distance;
    // A source read once ends in one of two ways: when it has delivered a short segment, noted by
    // an earlier refill, or when as many bytes as the file holds have been played. SND_FLAG_END is
    // acted on by the next service, which finishes the stream.
    if (s->flags & SND_FLAG_ONCE) {
        if (s->mode & SND_MODE_UNTIL_EXHAUSTED) {
            if (s->flags & SND_FLAG_EXHAUSTED)
                s->flags |= SND_FLAG_END;
        } else if (s->bytesPlayed >= s->fileSize) {
            s->flags |= SND_FLAG_EXHAUSTED | SND_FLAG_END;
        }
    }
    s->lastPlayCursor = cursor;
    // Brings the count back into the file after a repeat: with a file of 100000 bytes, 100500
    // becomes 500. The test for a size above 0 keeps the loop from running for ever.
    while (s->fileSize > 0 && s->bytesPlayed > s->fileSize)
        s->bytesPlayed -= s->fileSize;

    const int size = s->segmentSize;
    // The segment under the cursor is being heard and must not be overwritten, so refilling stops
    // just before it. While the cursor is still in the segment due next, nothing is free.
    const int playSegment = cursor / size;
    if (playSegment == s->writeSegment)
        return;
    // Counts the segments played out, across the wrap. With 8 segments, the next write at 6 and
    // the cursor in 1, (1 - 6 + 8) % 8 gives 3: segments 6, 7 and 0.
    int n = (playSegment - s->writeSegment + s->segmentCount) % s->segmentCount;
    const int ring = (s->bufferBytes + size - 1) / size;
    n = std::min(n, ring);
    if (n < s->refillThreshold)
        return;

    void* a1 = nullptr;
    void* a2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    if (!LockRange(s, s->writeSegment * size, n * size, &a1, &n1, &a2, &n2))
        return;
    const int locked = static_cast<int>(n1 + n2);
    if (locked < n * size) {
        n = locked / size;
        if (n < s->refillThreshold) {
            s->buffer->Unlock(a1, n1, a2, n2);
            return;
        }
    }

    for (int i = 0; i < n; ++i) {
        const int ringPos = ((s->writeSegment + i) % s->segmentCount) * size;
        if (s->flags & SND_FLAG_EXHAUSTED) {
            std::memset(s->work, SilenceByte(s), static_cast<size_t>(size));
        } else {
            // Taken before the read, because reading may carry the music on into another section,
            // and the bytes have to be recorded under the one they began in.
            const int songBefore = MusGetCurrentSong();
            const int sectionBefore = MusGetCurrentSection();
            int got = ReadSegment(s);
            // An event function destroyed the stream during the read. The destroy kept the buffer,
            // since a service is under way, so the lock can still be given back.
            if (s->destroyed) {
                s->buffer->Unlock(a1, n1, a2, n2);
                return;
            }
            if (got > size) {
                got = size;
                // With 8 segments the tenth filler segment in a row raises the event. The count is
                // not reset, so further filler raises it again until real data arrives. The buffer
                // is unlocked first, because the event function may act on the stream.
                if (++g.dryCount > s->segmentCount + 1) {
                    s->buffer->Unlock(a1, n1, a2, n2);
                    CallEvent(s, SND_EVENT_RAN_DRY);
                    return;
                }
            } else {
                g.dryCount = 0;
            }
            RecordPosition(s, songBefore, sectionBefore, ringPos, size, s->sectionOffset);
            // The source ended within this segment. The rest becomes silence, as the work buffer
            // still holds bytes of the segment before.
            if (got < size) {
                std::memset(s->work + got, SilenceByte(s), static_cast<size_t>(size - got));
                if ((s->flags & SND_FLAG_ONCE) && (s->mode & SND_MODE_UNTIL_EXHAUSTED))
                    s->flags |= SND_FLAG_EXHAUSTED;
            }
        }
        // Copy the segment into the locked regions.
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(size);
        // Splits the segment between the two locked parts. When segments 6, 7 and 0 of 8 are
        // locked, the first part holds two segments; for the third, first is 0 and the copy starts
        // at offset 0 of the second part.
        size_t first = at < n1 ? std::min<size_t>(size, n1 - at) : 0;
        if (first > 0)
            std::memcpy(static_cast<uint8_t*>(a1) + at, s->work, first);
        if (first < static_cast<size_t>(size) && a2 != nullptr) {
            size_t at2 = at + first - n1;
            std::memcpy(static_cast<uint8_t*>(a2) + at2, s->work + first, size - first);
        }
    }
    s->buffer->Unlock(a1, n1, a2, n2);
    s->writeSegment = playSegment;
}

} // namespace

// ---- Lock ----------------------------------------------------------------------

void SndLock() { g_lock.lock(); }
// Must be called by the thread that called SndLock, once for each such call. The mutex is
// recursive, so library functions may be called in between.
void SndUnlock() { g_lock.unlock(); }

// ---- Library ---------------------------------------------------------------------

int SndInit(HWND window, LPDIRECTSOUND directSound, int segmentCount, int segmentSize, int rate)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g.rate = rate > 0 ? rate : 22050;
    g.segmentCount = segmentCount > 0 ? segmentCount : 8;
    g.segmentSize = segmentSize > 0 ? segmentSize : 32768;
    g.master = SND_MAX_VOLUME;
    g.dryCount = 0;
    // A caller's device is used as it is: neither its cooperative level nor a primary buffer is
    // touched here.
    if (directSound != nullptr) {
        g.ds = directSound;
        g.primary = nullptr;
        g.ownDevice = false;
    } else {
        LPDIRECTSOUND ds = nullptr;
        if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK || ds == nullptr)
            return Fail(SND_ERR_DETECTION);
        // DirectSound refuses a change of the primary buffer's format at the normal cooperative
        // level, so a higher one is set before SetFormat below.
        if (ds->SetCooperativeLevel(window, DSSCL_EXCLUSIVE) != DS_OK) {
            ds->Release();
            return Fail(SND_ERR_UNKNOWN);
        }
        // A primary buffer is described without a size or a format, both left 0 here; its format
        // is set separately afterwards.
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
        LPDIRECTSOUNDBUFFER primary = nullptr;
        if (ds->CreateSoundBuffer(&desc, &primary, nullptr) != DS_OK || primary == nullptr) {
            ds->Release();
            return Fail(SND_ERR_UNKNOWN);
        }
        DSCAPS caps{};
        caps.dwSize = sizeof(caps);
        // If the capabilities cannot be read, the primary buffer keeps the format it has and the
        // start goes on.
        if (ds->GetCaps(&caps) == DS_OK) {
            WAVEFORMATEX format{};
            format.wFormatTag = WAVE_FORMAT_PCM;
            format.nChannels = (caps.dwFlags & DSCAPS_PRIMARYSTEREO) ? 2 : 1;
            format.wBitsPerSample = (caps.dwFlags & DSCAPS_PRIMARY16BIT) ? 16 : 8;
            format.nSamplesPerSec = static_cast<DWORD>(g.rate);
            // Bytes per sample frame: stereo with 16 bits gives 2 * 16 / 8 = 4, which at 22050
            // frames makes 88200 bytes a second.
            format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
            format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
            if (primary->SetFormat(&format) != DS_OK) {
                primary->Release();
                ds->Release();
                return Fail(SND_ERR_UNKNOWN);
            }
        }
        // Stored once the steps above have succeeded. A failed one has released what was created
        // and leaves the device fields as they were.
        g.ds = ds;
        g.primary = primary;
        g.ownDevice = true;
    }
    g.started = true;
    g.fadesEnabled = true;
    return Fail(SND_OK);
}

int SndShutdown()
{
    UINT timer = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        if (!g.started)
            return Fail(SND_ERR_NOT_INIT);
        while (g.streams != nullptr) {
            SndStream* s = g.streams;
            if (s->destroyed || SndStreamDestroy(s) != SND_OK)
                FreeRecord(s);
        }
        // The timer is killed outside the lock: its callback may be waiting
        // for it, and finds the library stopped.
        timer = g.timer;
        g.timer = 0;
        g.timerRunning = false;
        while (g.fades != nullptr) {
            SndFade* f = g.fades;
            g.fades = f->next;
            g.free(f);
        }
        // Destroying the streams above moved their fade records onto this list, so it is emptied
        // after them.
        while (g.freeFades != nullptr) {
            SndFade* f = g.freeFades;
            g.freeFades = f->next;
            g.free(f);
        }
        // The streams and their buffers are gone by now; the device is released after what was
        // created from it.
        if (g.ownDevice) {
            if (g.primary != nullptr)
                g.primary->Release();
            if (g.ds != nullptr)
                g.ds->Release();
        }
        g.primary = nullptr;
        g.ds = nullptr;
        g.ownDevice = false;
        g.started = false;
        g.fadesEnabled = false;
        g.playingCount = 0;
        g.lastError = SND_OK;
    }
    if (timer != 0)
        timeKillEvent(timer);
    return SND_OK;
}

int SndSetMasterVolume(int volume)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (volume < 0 || volume > SND_MAX_VOLUME)
        return Fail(SND_ERR_UNKNOWN);
    g.master = volume;
    int rc = SND_OK;
    // The streams keep their own volumes and are only applied anew. One that fails does not keep
    // the rest from being updated; the error is reported at the end.
    for (SndStream* s = g.streams; s != nullptr; s = s->next) {
        if (!s->destroyed && ApplyVolume(s) != SND_OK)
            rc = SND_ERR_UNKNOWN;
    }
    return Fail(rc);
}

int SndServiceAll()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started)
        return Fail(SND_ERR_NOT_INIT);
    // A service may destroy streams (its own, or others through an event
    // function): walk by taking the next live stream not yet serviced.
    SndStream* s = g.streams;
    while (s != nullptr) {
        SndStream* next = s->next;
        // Holds the record across the service, so that the destroyed mark can still be read
        // afterwards even if the stream destroyed itself.
        ++s->serviceDepth;
        SndStreamService(s);
        --s->serviceDepth;
        if (s->destroyed && s->serviceDepth == 0) {
            FreeRecord(s);
        }
        // The next one may have gone meanwhile; find it again in the list.
        bool found = false;
        for (SndStream* t = g.streams; t != nullptr; t = t->next) {
            if (t == next) {
                found = true;
                break;
            }
        }
        // When the remembered stream is gone this pass ends, and the streams after it are serviced
        // by the next call.
        s = found ? next : nullptr;
    }
    return Fail(SND_OK);
}

bool SndIsAnyFadeRunning()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g.fades != nullptr;
}

int SndSetFileFunctions(SndOpenFunction open, SndCloseFunction close, SndReadFunction read,
                        SndWriteFunction write, SndSeekFunction seek, SndTellFunction tell,
                        SndSizeFunction size)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // A null argument keeps the current function. Streams that exist already have their own copies
    // and are not affected.
    if (open != nullptr)
        g.files.open = open;
    if (close != nullptr)
        g.files.close = close;
    if (read != nullptr)
        g.files.read = read;
    if (write != nullptr)
        g.files.write = write;
    if (seek != nullptr)
        g.files.seek = seek;
    if (tell != nullptr)
        g.files.tell = tell;
    if (size != nullptr)
        g.files.size = size;
    return Fail(SND_OK);
}

void SndSetMessageHook(SndMessageHook hook)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // Null puts the empty hook back, so SndMessage can call the pointer without a test.
    g.hook = hook != nullptr ? hook : EmptyMessageHook;
}

const char* SndGetErrorText(int code)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // -1 asks for the text of the last error. Other codes outside the table get the text for an
    // unknown error.
    if (code == -1)
        code = g.lastError;
    if (code < 0 || code > SND_ERR_UNKNOWN)
        code = SND_ERR_UNKNOWN;
    return kErrorTexts[code];
}

int SndGetLastError()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g.lastError;
}

// ---- Streams ---------------------------------------------------------------------

SndStream* SndStreamCreate(int mode, int soundFlags)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started) {
        Fail(SND_ERR_NOT_INIT);
        return nullptr;
    }
    void* memory = g.alloc(sizeof(SndStream));
    if (memory == nullptr) {
        Fail(SND_ERR_NO_MEMORY);
        return nullptr;
    }
    std::memset(memory, 0, sizeof(SndStream));
    SndStream* s = new (memory) SndStream{};
    s->map = new (std::nothrow) CStreamPositionMap;
    if (s->map == nullptr) {
        s->~SndStream();
        g.free(memory);
        Fail(SND_ERR_NO_MEMORY);
        return nullptr;
    }
    // From here on the stream has its own set, which SndStreamSetFileFunctions can change one by
    // one.
    s->files = g.files;
    s->handle = -1;
    // The position map flag is set on every stream, and with it the buffer gets volume control
    // below, which SetVolume and the fades need.
    s->flags = soundFlags | SND_FLAG_POSMAP;
    s->mode = mode;
    s->volume = SND_MAX_VOLUME;
    s->loopsLeft = 0;
    s->loopStart = 0;
    s->loopEnd = -1;
    if (mode & SND_MODE_LOOP) {
        s->flags |= SND_FLAG_LOOPING;
        s->loopsLeft = -1;
    }
    s->segmentCount = g.segmentCount;
    s->segmentSize = g.segmentSize;
    s->bufferBytes = g.segmentCount * g.segmentSize;
    s->refillThreshold = 1;

    const WORD bits = (s->flags & SND_FLAG_16BIT) ? 16 : 8;
    // Streams start as mono; SndStreamSetFormat can make them stereo before the buffer is created.
    s->format.wFormatTag = WAVE_FORMAT_PCM;
    s->format.nChannels = 1;
    s->format.nSamplesPerSec = static_cast<DWORD>(g.rate);
    s->format.wBitsPerSample = bits;
    s->format.nBlockAlign = static_cast<WORD>(bits / 8);
    s->format.nAvgBytesPerSec = s->format.nBlockAlign * s->format.nSamplesPerSec;
    s->format.cbSize = 0;

    s->desc.dwSize = sizeof(s->desc);
    // Asks for the more exact play cursor, on which Refill bases the choice of segments it may
    // overwrite.
    s->desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2;
    if (s->flags & SND_FLAG_POSMAP)
        s->desc.dwFlags |= DSBCAPS_CTRLVOLUME;
    if (s->flags & SND_FLAG_PAN)
        s->desc.dwFlags |= DSBCAPS_CTRLPAN;
    if (s->flags & SND_FLAG_FREQUENCY)
        s->desc.dwFlags |= DSBCAPS_CTRLFREQUENCY;
    s->desc.lpwfxFormat = &s->format;

    // New streams go to the head of the list, so a walk already under way does not meet them.
    s->next = g.streams;
    g.streams = s;
    Fail(SND_OK);
    return s;
}

int SndStreamSetBuffer(SndStream* stream, int count, int size)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    // The product is checked in 64 bits before it is stored as an int. The default 8 segments of
    // 32768 bytes make 262144.
    if (count <= 0 || size <= 0 || int64_t{count} * size > 0x0FFFFFFF)
        return Fail(SND_ERR_NOT_SUPPORTED);
    stream->segmentCount = count;
    stream->segmentSize = size;
    stream->bufferBytes = count * size;
    return Fail(SND_OK);
}

int SndStreamSetFormat(SndStream* stream, int mode)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    // Mode 3 means stereo; other modes leave the format as it is and still succeed. Two channels
    // of bits / 8 bytes make bits / 4: 4 bytes a frame for 16 bits, 2 for 8.
    if (mode == 3) {
        stream->format.nChannels = 2;
        stream->format.nBlockAlign = static_cast<WORD>(stream->format.wBitsPerSample / 4);
        stream->format.nAvgBytesPerSec = stream->format.nBlockAlign * stream->format.nSamplesPerSec;
    }
    return Fail(SND_OK);
}

int SndStreamSetFileFunctions(SndStream* stream, SndOpenFunction open, SndCloseFunction close,
                              SndReadFunction read, SndWriteFunction write, SndSeekFunction seek,
                              SndTellFunction tell, SndSizeFunction size)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    if (open != nullptr)
        stream->files.open = open;
    if (close != nullptr)
        stream->files.close = close;
    if (read != nullptr)
        stream->files.read = read;
    if (write != nullptr)
        stream->files.write = write;
    if (seek != nullptr)
        stream->files.seek = seek;
    if (tell != nullptr)
        stream->files.tell = tell;
    if (size != nullptr)
        stream->files.size = size;
    return Fail(SND_OK);
}

int SndStreamSetEventFunction(SndStream* stream, SndEventFunction function, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    stream->event = function;
    stream->eventUser = user;
    return Fail(SND_OK);
}

int SndStreamOpen(SndStream* stream, const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    if (name == nullptr || stream->files.open == nullptr)
        return Fail(SND_ERR_FILE_NOT_FOUND);
    const char* mapped = stream->files.mapPath != nullptr ? stream->files.mapPath(name) : name;
    // The new file is opened before the old one is closed, so a failed open leaves the stream with
    // the file it had.
    int handle = stream->files.open(mapped != nullptr ? mapped : name, SND_OPEN_BINARY);
    if (handle < 0)
        return Fail(SND_ERR_FILE_NOT_FOUND);
    if (stream->handle >= 0 && stream->files.close != nullptr)
        stream->files.close(stream->handle);
    stream->handle = handle;
    // The load creates the buffer from the sizes, flags and format as they stand now, so these
    // have to be set before the first open.
    return SndStreamLoad(stream);
}

int SndStreamLoad(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    SndStream* s = stream;
    if (s->handle < 0)
        return Fail(SND_ERR_FILE_NOT_FOUND);
    const int songBefore = MusGetCurrentSong();
    const int sectionBefore = MusGetCurrentSection();
    s->fileSize = s->files.size != nullptr ? std::max(s->files.size(s->handle), 0) : 0;

    int loadSize = 0;
    if (s->mode & SND_MODE_STREAM) {
        // A ring has to loop in DirectSound even when the sound plays once, so both flags are set:
        // one loops the buffer, the other keeps ReadSegment from repeating the source.
        if (!(s->flags & SND_FLAG_LOOPING))
            s->flags |= SND_FLAG_ONCE | SND_FLAG_LOOPING;
        loadSize = s->bufferBytes;
        if (s->fileSize < s->bufferBytes) {
            // Rounds a short file up to whole segments. With segments of 32768 bytes, a file of
            // 70000 needs 3, so 98304 bytes are loaded and the ring has 3 segments.
            int segments = std::max((s->fileSize + s->segmentSize - 1) / s->segmentSize, 1);
            loadSize = segments * s->segmentSize;
        }
        // The ring is the buffer that is created: a smaller first load makes
        // a smaller ring for good.
        if (s->buffer == nullptr && loadSize < s->bufferBytes) {
            s->bufferBytes = loadSize;
            s->segmentCount = loadSize / s->segmentSize;
        } else {
            loadSize = std::min(loadSize, s->bufferBytes);
        }
    } else {
        s->mode = (s->mode | SND_MODE_STATIC) & ~SND_MODE_STREAM;
        loadSize = s->fileSize;
        // An existing buffer cannot grow, so the load is cut to the size it was created with.
        if (s->buffer != nullptr) {
            DSBCAPS caps{};
            caps.dwSize = sizeof(caps);
            if (s->buffer->GetCaps(&caps) == DS_OK)
                loadSize = std::min(loadSize, static_cast<int>(caps.dwBufferBytes));
        }
    }
    const int align = std::max<int>(s->format.nBlockAlign, 1);
    // Cuts off a partial sample frame at the end: 10003 bytes with 4 bytes a frame become 10000.
    loadSize -= loadSize % align;
    if (loadSize <= 0)
        return Fail(SND_ERR_NO_SOUND);

    if (s->buffer == nullptr) {
        s->desc.dwBufferBytes = static_cast<DWORD>(loadSize);
        s->desc.lpwfxFormat = &s->format;
        if (g.ds == nullptr || g.ds->CreateSoundBuffer(&s->desc, &s->buffer, nullptr) != DS_OK) {
            s->buffer = nullptr;
            return Fail(SND_ERR_UNKNOWN);
        }
    }
    void* a1 = nullptr;
    DWORD n1 = 0;
    // The range starts at the front of the buffer and cannot wrap, so no second part is asked for.
    if (!LockRange(s, 0, loadSize, &a1, &n1, nullptr, nullptr))
        return Fail(SND_ERR_UNKNOWN);
    uint8_t* data = static_cast<uint8_t*>(a1);
    const int size = static_cast<int>(n1);
    int got = s->files.read != nullptr ? s->files.read(s->handle, data, size) : 0;
    int recorded = 0;
    // The source answered with filler. Silence is loaded instead, yet recorded at full length.
    if (got > size) {
        std::memset(data, SilenceByte(s), static_cast<size_t>(size));
        recorded = size;
    } else {
        got = std::max(got, 0);
        recorded = got;
        if (got < size) {
            const bool looping = (s->flags & SND_FLAG_LOOPING) && !(s->flags & SND_FLAG_ONCE);
            if (looping && got > 0) {
                // Repeats the data until the buffer is full. With 3000 bytes in a buffer of 8000,
                // copies go to 3000 and 6000, the last one cut to 2000.
                for (int at = got; at < size; at += got)
                    std::memcpy(data + at, data, static_cast<size_t>(std::min(got, size - at)));
            } else {
                std::memset(data + got, SilenceByte(s), static_cast<size_t>(size - got));
            }
        }
    }
    if (recorded > 0)
        RecordPosition(s, songBefore, sectionBefore, 0, recorded, s->sectionOffset);
    s->buffer->Unlock(a1, n1, nullptr, 0);

    if (s->mode & SND_MODE_STATIC) {
        // The whole sound is in the buffer, so the file is no longer needed. Loading again takes a
        // new SndStreamOpen.
        if (s->files.close != nullptr)
            s->files.close(s->handle);
        s->handle = -1;
    } else if (s->work == nullptr) {
        s->work = static_cast<uint8_t*>(g.alloc(static_cast<size_t>(s->segmentSize)));
        if (s->work == nullptr)
            return Fail(SND_ERR_NO_MEMORY);
    }
    return Fail(SND_OK);
}

// Takes the sound back to its start. A streaming one seeks its source, clears the end marks and
// counters and loads the ring again; a static one still has its data and just moves the cursor.
int SndStreamRewind(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    SndStream* s = stream;
    int rc = SND_OK;
    if (s->mode & SND_MODE_STREAM) {
        if (s->files.seek != nullptr)
            s->files.seek(s->handle, 0, SEEK_SET);
        s->flags &= ~(SND_FLAG_EXHAUSTED | SND_FLAG_END);
        s->writeSegment = 0;
        s->lastPlayCursor = 0;
        s->bytesPlayed = 0;
        // The entries describe ring contents that the load below replaces.
        if (s->map != nullptr)
            s->map->Clear();
        s->sectionOffset = 0;
        if (s->buffer != nullptr && s->buffer->SetCurrentPosition(0) != DS_OK)
            return Fail(SND_ERR_UNKNOWN);
        rc = SndStreamLoad(s);
    } else if (s->buffer != nullptr) {
        if (s->buffer->SetCurrentPosition(0) != DS_OK)
            return Fail(SND_ERR_UNKNOWN);
    }
    s->state &= ~SND_STATE_FINISHED;
    return Fail(rc);
}

int SndStreamSetPosition(SndStream* stream, int position)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    SndStream* s = stream;
    position = std::max(position, 0);
    if (s->mode & SND_MODE_STREAM) {
        if (s->files.size != nullptr)
            s->fileSize = s->files.size(s->handle);
        // Loads begin on a segment boundary. With segments of 32768 bytes, position 100000 lies
        // 1696 bytes into its segment, so reading starts at 98304.
        const int start = position - position % s->segmentSize;
        if (s->files.seek != nullptr)
            s->files.seek(s->handle, start, SEEK_SET);
        s->writeSegment = (position / s->segmentSize) % s->segmentCount;
        s->flags &= ~(SND_FLAG_EXHAUSTED | SND_FLAG_END);
        s->bytesPlayed = position;
        if (s->map != nullptr)
            s->map->Clear();
        // The load starts at the segment that holds the position: its bytes
        // are recorded from there on, and the refills that follow go on
        // from where the load ended.
        s->sectionOffset = start;
        int rc = SndStreamLoad(s);
        if (rc != SND_OK)
            return rc;
        if (s->buffer != nullptr && s->buffer->SetCurrentPosition(0) != DS_OK)
            return Fail(SND_ERR_UNKNOWN);
        s->lastPlayCursor = 0;
        return Fail(SND_OK);
    }
    if (s->buffer == nullptr)
        return Fail(SND_ERR_NO_SOUND);
    // In a static stream the position is a byte offset into the buffer.
    if (s->buffer->SetCurrentPosition(static_cast<DWORD>(position)) != DS_OK)
        return Fail(SND_ERR_UNKNOWN);
    return Fail(SND_OK);
}

int SndStreamPlay(SndStream* stream, int position)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    SndStream* s = stream;
    position = std::max(position, 0);
    // The rewind clears the end marks and the finished state, then the position is loaded. A
    // negative position has become 0 and means the beginning.
    int rc = SndStreamRewind(s);
    if (rc == SND_OK)
        rc = SndStreamSetPosition(s, position);
    if (rc != SND_OK)
        return rc;
    if (s->buffer == nullptr)
        return Fail(SND_ERR_NO_SOUND);
    if (ApplyVolume(s) != SND_OK)
        return Fail(SND_ERR_UNKNOWN);
    const DWORD flags = (s->flags & SND_FLAG_LOOPING) ? DSBPLAY_LOOPING : 0;
    HRESULT hr = s->buffer->Play(0, 0, flags);
    // Another program can take the buffer's memory away; it is restored and started once more
    // before giving up.
    if (hr == DSERR_BUFFERLOST) {
        s->buffer->Restore();
        hr = s->buffer->Play(0, 0, flags);
    }
    if (hr != DS_OK)
        return Fail(SND_ERR_UNKNOWN);
    DWORD play = 0;
    DWORD write = 0;
    if (s->buffer->GetCurrentPosition(&play, &write) == DS_OK)
        s->writeSegment = static_cast<int>(play) / s->segmentSize;
    // A stream started again while it plays is not counted a second time.
    if (!(s->state & SND_STATE_PLAYING)) {
        s->state |= SND_STATE_PLAYING;
        ++g.playingCount;
    }
    s->state &= ~SND_STATE_FINISHED;
    return Fail(SND_OK);
}

int SndStreamStop(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    if (!(stream->state & SND_STATE_PLAYING))
        return Fail(SND_ERR_NOT_PLAYING);
    if (stream->buffer != nullptr)
        stream->buffer->Stop();
    stream->state &= ~SND_STATE_PLAYING;
    --g.playingCount;
    return Fail(SND_OK);
}

int SndStreamPause(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    if (!(stream->state & SND_STATE_PLAYING))
        return Fail(SND_ERR_NOT_PLAYING);
    if (stream->state & SND_STATE_PAUSED)
        return Fail(SND_ERR_ALREADY_PAUSED);
    // Read before the buffer stops and kept for the resume. The playing mark stays set, and the
    // service skips the stream because of the paused mark.
    stream->savedCursor = SndStreamGetPlayCursor(stream);
    stream->state |= SND_STATE_PAUSED;
    if (stream->buffer != nullptr)
        stream->buffer->Stop();
    return Fail(SND_OK);
}

int SndStreamResume(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    // A paused stream keeps its playing mark, so being paused is the test.
    if (!(stream->state & SND_STATE_PAUSED))
        return Fail(SND_ERR_NOT_PAUSED);
    if (stream->buffer != nullptr && stream->savedCursor >= 0)
        stream->buffer->SetCurrentPosition(static_cast<DWORD>(stream->savedCursor));
    stream->state &= ~SND_STATE_PAUSED;
    return SndStreamPlay(stream, -1);
}

int SndStreamDestroy(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    SndStream* s = stream;
    if (s->handle >= 0 && s->files.close != nullptr)
        s->files.close(s->handle);
    s->handle = -1;
    DropFade(s);
    if (s->state & SND_STATE_PLAYING) {
        if (s->buffer != nullptr)
            s->buffer->Stop();
        s->state &= ~SND_STATE_PLAYING;
        --g.playingCount;
    }
    // From here on the stream is gone for every caller, the event function
    // included.
    s->destroyed = true;
    SndEventFunction event = s->event;
    void* user = s->eventUser;
    // Cleared before the call, so the finished event cannot be delivered twice. The function runs
    // with the stream already refused by the library's other calls.
    s->event = nullptr;
    if (event != nullptr)
        event(user, SND_EVENT_FINISHED);
    // A service under way may still hold a lock on the buffer: it goes with
    // the record then.
    if (s->buffer != nullptr && s->serviceDepth == 0) {
        s->buffer->Release();
        s->buffer = nullptr;
    }
    if (s->closeHook != nullptr)
        s->closeHook(s, s->closeUser);
    if (s->serviceDepth == 0)
        FreeRecord(s);
    return Fail(SND_OK);
}

int SndStreamService(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    SndStream* s = stream;
    if (!(s->state & SND_STATE_PLAYING) || (s->state & SND_STATE_PAUSED))
        return Fail(SND_ERR_NOT_PLAYING);
    if (s->buffer == nullptr)
        return Fail(SND_ERR_NO_SOUND);
    // Keeps the record and its buffer in existence while Refill and the event functions run, even
    // if one of them destroys the stream.
    ++s->serviceDepth;
    int rc = SND_OK;
    // Assumed ended unless shown otherwise: by a buffer that still plays without the end flag, or
    // by a status that could not be read, which is reported as an error and not taken for the end.
    bool ended = true;
    if (!(s->state & SND_STATE_FINISHED)) {
        DWORD status = 0;
        if (s->buffer->GetStatus(&status) != DS_OK) {
            rc = SND_ERR_UNKNOWN;
            ended = false;
        } else if (!(s->flags & SND_FLAG_END) && (status & DSBSTATUS_PLAYING)) {
            if (s->mode & SND_MODE_STREAM)
                Refill(s);
            ended = false;
        }
    }
    if (ended && !s->destroyed && !(s->state & SND_STATE_PAUSED)) {
        SndEventFunction event = s->event;
        // The finished event is delivered once; for another run the function has to be set again.
        s->event = nullptr;
        if (event != nullptr)
            event(s->eventUser, SND_EVENT_FINISHED);
        if (!s->destroyed) {
            if (s->mode & SND_MODE_AUTODESTROY) {
                // The raised depth makes this leave the record in place. It is freed below, or by
                // SndServiceAll when that is the caller.
                SndStreamDestroy(s);
            } else {
                s->state |= SND_STATE_FINISHED;
                if (s->state & SND_STATE_PLAYING) {
                    s->buffer->Stop();
                    s->state &= ~SND_STATE_PLAYING;
                    --g.playingCount;
                }
            }
        }
    }
    --s->serviceDepth;
    if (s->destroyed && s->serviceDepth == 0)
        FreeRecord(s);
    return Fail(rc);
}

int SndStreamSetVolume(SndStream* stream, int volume)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    stream->volume = std::clamp(volume, 0, SND_MAX_VOLUME);
    return Fail(ApplyVolume(stream));
}

int SndStreamGetVolume(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (Check(stream) != SND_OK)
        return 0;
    if (stream->buffer == nullptr)
        return stream->volume;
    // A master of 0 would mean dividing by zero below; nothing can be heard then in any case.
    if (g.master <= 0)
        return 0;
    LONG att = 0;
    if (stream->buffer->GetVolume(&att) != DS_OK) {
        Fail(SND_ERR_UNKNOWN);
        return 0;
    }
    // The reverse of Attenuation: -1000 gives half the full volume. Dividing by the master
    // afterwards leaves the stream's own share.
    double volume = att <= DSBVOLUME_MIN ? 0.0 : SND_MAX_VOLUME / std::exp2(-att / 1000.0);
    long scaled = std::lround(volume * SND_MAX_VOLUME / g.master);
    scaled = std::clamp<long>(scaled, 0, SND_MAX_VOLUME);
    // The device stores whole hundredths of a decibel, so the way there and back is not exact. A
    // result within 20 of the set volume counts as that volume, which keeps repeated reads from
    // drifting.
    if (std::labs(scaled - stream->volume) <= 20)
        return stream->volume;
    return static_cast<int>(scaled);
}

int SndStreamFade(SndStream* stream, int ms, int target)
{
    return StartFade(stream, ms, target, kFadeModeKeep);
}

int SndStreamFadeAndPause(SndStream* stream, int ms, int target)
{
    return StartFade(stream, ms, target, kFadeModePause);
}

int SndStreamFadeAndStop(SndStream* stream, int ms, int target)
{
    return StartFade(stream, ms, target, kFadeModeStop);
}

int SndStreamGetPlayCursor(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (Check(stream) != SND_OK || stream->buffer == nullptr)
        return 0;
    DWORD play = 0;
    DWORD write = 0;
    if (stream->buffer->GetCurrentPosition(&play, &write) != DS_OK) {
        Fail(SND_ERR_UNKNOWN);
        return 0;
    }
    // A byte offset in the buffer; for a streaming sound that is a place in the ring and not in
    // the file.
    return static_cast<int>(play);
}

bool SndStreamIsPlaying(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return IsLive(stream) && (stream->state & SND_STATE_PLAYING);
}

bool SndStreamIsFinished(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return IsLive(stream) && (stream->state & SND_STATE_FINISHED);
}

bool SndStreamIsPaused(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return IsLive(stream) && (stream->state & SND_STATE_PAUSED);
}

CStreamPositionMap* SndStreamGetPositionMap(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // The map still belongs to the stream and is deleted with it. Callers should hold SndLock
    // while they use it.
    return IsLive(stream) ? stream->map : nullptr;
}

// ---- Fades -------------------------------------------------------------------

void SndRunFadeTick()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started)
        return;
    // A new number for this tick. Records that carry an older one are still due, and a fade
    // started by an event function during the tick takes this number and waits for the next.
    const unsigned serial = ++g.tickSerial;
    for (;;) {
        // An event function may add or end fades: take the first record that
        // has not had this period yet, from the head each time.
        SndFade* f = g.fades;
        while (f != nullptr && f->serial == serial)
            f = f->next;
        if (f == nullptr)
            break;
        f->serial = serial;
        SndStream* s = f->stream;
        const int64_t next = int64_t{f->current} + f->step;
        // The direction follows the sign of the step, so passing the target counts as arriving:
        // from 100 with a step of -300, the next value is -200 and a target of 0 is reached. A
        // step of 0 arrives at once.
        const bool reached = f->step > 0 ? next >= f->target : f->step < 0 ? next <= f->target : true;
        if (!reached) {
            f->current = static_cast<int>(next);
            SndStreamSetVolume(s, f->current);
            continue;
        }
        // The fade ends: its record leaves the list before anything else
        // runs, so that nothing below can free or reuse it under us.
        const int target = f->target;
        const int mode = f->mode;
        const int restore = f->restore;
        DropFade(s);
        bool alive = true;
        if (target == 0 && mode == kFadeModePause) {
            // Paused before the volume is put back; the other way round the sound would be heard
            // at its old loudness for a moment.
            SndStreamPause(s);
            SndStreamSetVolume(s, restore);
        } else if (target == 0 && mode == kFadeModeStop) {
            if (s->mode & SND_MODE_AUTODESTROY) {
                // The record may be freed by this, so alive is cleared and the stream is not
                // looked at again.
                SndStreamDestroy(s);
                alive = false;
            } else {
                SndStreamStop(s);
                SndStreamSetVolume(s, 0);
            }
        }
        if (alive && IsLive(s))
            CallEvent(s, SND_EVENT_FADE_DONE);
    }
    // Tested after the loop, because an event function may have started a new fade that still
    // needs the timer.
    if (g.fades == nullptr)
        StopTimer();
}

void SndSetManualFadeTimer(bool manual)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // Decides how later fades are driven. A system timer already running goes on firing, but
    // FadeTimerProc ignores it while this is set.
    g.manualTimer = manual;
}

int SndStreamGetAttenuation(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    LONG att = 0;
    // 0 is also the value for full volume, so the result does not show whether the stream had a
    // buffer to ask.
    if (!IsLive(stream) || stream->buffer == nullptr || stream->buffer->GetVolume(&att) != DS_OK)
        return 0;
    return static_cast<int>(att);
}

bool SndIsFadeTimerRunning()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g.timerRunning;
}

// ---- Facilities the game does not call ------------------------------------------

int SndSetMemoryFunctions(SndAllocFunction alloc, SndReallocFunction realloc, SndFreeFunction free)
{
    // Used fade records stay on the free list until shutdown, so after a fade has run this
    // succeeds again only once SndShutdown has emptied it.
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // Blocks already handed out must go back to the functions that gave them.
    if (g.streams != nullptr || g.fades != nullptr || g.freeFades != nullptr)
        return Fail(SND_ERR_NOT_SUPPORTED);
    if (alloc != nullptr)
        g.alloc = alloc;
    if (realloc != nullptr)
        g.realloc = realloc;
    if (free != nullptr)
        g.free = free;
    return Fail(SND_OK);
}

int SndGetFileFunctions(SndFileFunctions* functions)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (functions == nullptr)
        return Fail(SND_ERR_NO_SOUND);
    *functions = g.files;
    return Fail(SND_OK);
}

int SndSetPathMapper(SndPathMapper mapper)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    // Null goes back to using names unchanged. Like the file functions, the mapper is copied at
    // creation and so reaches the streams made from now on.
    g.files.mapPath = mapper != nullptr ? mapper : IdentityPath;
    return Fail(SND_OK);
}

int SndGetPlayingCount()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g.playingCount;
}

bool SndStreamIsFading(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return IsLive(stream) && (stream->state & SND_STATE_FADING);
}

bool SndStreamTestFlags(SndStream* stream, int flags)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return IsLive(stream) && (stream->flags & flags) != 0;
}

bool SndStreamTestMode(SndStream* stream, int mode)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return IsLive(stream) && (stream->mode & mode) != 0;
}

int SndStreamGetSeconds(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (Check(stream) != SND_OK)
        return 0;
    const int perSecond = static_cast<int>(stream->format.nAvgBytesPerSec);
    if (perSecond <= 0)
        return 0;
    // Rounded up, so a started second counts whole: 50000 bytes at 22050 a second give 3.
    return static_cast<int>((int64_t{stream->fileSize} + perSecond - 1) / perSecond);
}

int SndStreamSetUserValue(SndStream* stream, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    stream->userValue = user;
    return Fail(SND_OK);
}

void* SndStreamGetUserValue(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return IsLive(stream) ? stream->userValue : nullptr;
}

int SndStreamSetLoopCount(SndStream* stream, int count)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    if (count != 0) {
        // Dropping SND_FLAG_ONCE makes ReadSegment repeat the source. A negative count repeats
        // without end, as it is never lowered.
        stream->flags |= SND_FLAG_LOOPING;
        stream->flags &= ~SND_FLAG_ONCE;
        stream->loopsLeft = count;
    } else {
        stream->flags &= ~SND_FLAG_LOOPING;
        stream->loopsLeft = 0;
        stream->loopStart = 0;
        stream->loopEnd = -1;
    }
    return Fail(SND_OK);
}

int SndStreamSetLoop(SndStream*, int, int, int)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return Fail(SND_ERR_NO_SOUND);
}

int SndStreamSetPan(SndStream* stream, int pan)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    if (stream->buffer == nullptr)
        return Fail(SND_ERR_NO_SOUND);
    pan = std::clamp(pan, 0, 65535);
    // Maps 0 to 65535 onto DirectSound's -10000 (left) to 10000 (right); 32768 comes out as 0, the
    // centre. The buffer takes it only if the stream was created with SND_FLAG_PAN.
    const LONG value = static_cast<LONG>(-10000 + int64_t{pan} * 20000 / 65535);
    if (stream->buffer->SetPan(value) != DS_OK)
        return Fail(SND_ERR_UNKNOWN);
    return Fail(SND_OK);
}

int SndStreamSetBufferBytes(SndStream* stream, int bytes)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    // The size can change just until the buffer is created, and must leave room for at least one
    // segment.
    if (bytes < stream->segmentSize || stream->buffer != nullptr)
        return Fail(SND_ERR_NOT_SUPPORTED);
    // Rounds down to whole segments: 100000 bytes with segments of 32768 make 3, or 98304 bytes.
    stream->segmentCount = bytes / stream->segmentSize;
    stream->bufferBytes = stream->segmentCount * stream->segmentSize;
    return Fail(SND_OK);
}

int SndStreamGetPosition(SndStream* stream)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (Check(stream) != SND_OK)
        return 0;
    // Advanced by Refill, so for a streaming sound the position moves with the services and not
    // continuously.
    if (stream->mode & SND_MODE_STREAM)
        return static_cast<int>(stream->bytesPlayed);
    return SndStreamGetPlayCursor(stream);
}

int SndStreamSetRefillThreshold(SndStream* stream, int threshold)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    // Limited to the number of segments at the time of the call. A higher value means fewer,
    // larger refills and less sound left in reserve when they come.
    stream->refillThreshold = std::clamp(threshold, 1, std::max(stream->segmentCount, 1));
    return Fail(SND_OK);
}

int SndStreamSetCloseHook(SndStream* stream, SndCloseHook hook, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (int rc = Check(stream))
        return rc;
    stream->closeHook = hook;
    stream->closeUser = user;
    return Fail(SND_OK);
}

int SndPauseAll()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started)
        return Fail(SND_ERR_NOT_INIT);
    for (SndStream* s = g.streams; s != nullptr; s = s->next) {
        if (!s->destroyed && (s->state & SND_STATE_PLAYING) && !(s->state & SND_STATE_PAUSED))
            SndStreamPause(s);
    }
    return Fail(SND_OK);
}

int SndResumeAll()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started)
        return Fail(SND_ERR_NOT_INIT);
    for (SndStream* s = g.streams; s != nullptr; s = s->next) {
        // Resumes whatever is paused, including streams that were paused one by one and not
        // through SndPauseAll.
        if (!s->destroyed && (s->state & SND_STATE_PAUSED))
            SndStreamResume(s);
    }
    return Fail(SND_OK);
}

int SndFadeAllAndPause(int ms)
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started)
        return Fail(SND_ERR_NOT_INIT);
    for (SndStream* s = g.streams; s != nullptr; s = s->next) {
        if (!s->destroyed && (s->state & SND_STATE_PLAYING) && !(s->state & SND_STATE_PAUSED))
            SndStreamFadeAndPause(s, ms, 0);
    }
    return Fail(SND_OK);
}

int SndDestroyAllStreams()
{
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!g.started)
        return Fail(SND_ERR_NOT_INIT);
    for (;;) {
        // Starts from the head again each time, because an event function or close hook may
        // destroy other streams. Records already destroyed but still held by a service are passed
        // over, or the loop would not end.
        SndStream* s = g.streams;
        while (s != nullptr && s->destroyed)
            s = s->next;
        if (s == nullptr)
            break;
        SndStreamDestroy(s);
    }
    return Fail(SND_OK);
}

void SndMessage(const char* format, ...)
{
    if (format == nullptr)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters and still terminated. The text is formatted before
    // the lock is taken, so the lock covers just the call of the hook.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g.hook(text);
}
