// Streaming of one RIFF wave file from disk through a DirectSound buffer of
// about 1.2 seconds, split into six segments; TimeFunc, run by a periodic
// timer, refills the segment the play cursor has left with the next bytes of
// the file.
//
// The state is shared between the caller's thread (open, play, stop) and the
// timer's thread (TimeFunc); a mutex guards it, and an atomic flag keeps
// TimeFunc from running inside itself.

#include "RiffWave.h"

#include "win32/System.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSegments = 6;

struct WaveStreamState {
    std::string path;
    HMMIO file = nullptr;
    WAVEFORMATEX* format = nullptr;
    MMCKINFO riff{};
    MMCKINFO data{};
    IDirectSoundBuffer* buffer = nullptr;
    DWORD bufferSize = 0;
    DWORD segmentSize = 0;
    DWORD nextWrite = 0;       // the segment to refill once the play cursor leaves it
    DWORD bytesPlayed = 0;
    DWORD silentSegments = 0;  // segments still to play once the data ended
    bool loaded = false;
    bool playing = false;
    bool stopRequested = false;
    bool dataEnded = false;
    bool loop = false;
};

std::recursive_mutex& StateLock()
{
    static std::recursive_mutex lock;
    return lock;
}

WaveStreamState& State()
{
    static WaveStreamState state;
    return state;
}

std::atomic<bool> g_inTimeFunc{false};

BYTE SilenceByte(const WaveStreamState& s)
{
    return s.format != nullptr && s.format->wBitsPerSample == 8 ? 128 : 0;
}

// Fills out with the next count bytes of the file; at its end a looping file
// starts again at its data, any other leaves the rest silent and marks the
// data ended. Answers the file bytes delivered.
DWORD ReadData(WaveStreamState& s, BYTE* out, DWORD count)
{
    DWORD done = 0;
    DWORD sinceStart = 1;  // bytes since the last restart (a restart that gives none ends the loop)
    while (done < count) {
        UINT got = 0;
        if (RiffWaveRead(s.file, count - done, out + done, &s.data, &got) != RIFF_OK)
            got = 0;
        done += got;
        sinceStart += got;
        if (done >= count)
            break;
        if (s.loop && sinceStart > 0 && RiffWaveStartRead(s.file, &s.data, &s.riff) == RIFF_OK) {
            sinceStart = 0;
            continue;
        }
        std::memset(out + done, SilenceByte(s), count - done);
        s.dataEnded = true;
        break;
    }
    return done;
}

void Release(WaveStreamState& s)
{
    if (s.buffer != nullptr) {
        s.buffer->Release();
        s.buffer = nullptr;
    }
    RiffWaveClose(&s.file, &s.format);
    s.loaded = false;
    s.playing = false;
}

// Locks count bytes at offset, restoring a lost buffer once.
bool LockRange(IDirectSoundBuffer* buffer, DWORD offset, DWORD count, void** first, DWORD* firstBytes,
               void** second, DWORD* secondBytes)
{
    HRESULT hr = buffer->Lock(offset, count, first, firstBytes, second, secondBytes, 0);
    if (hr == DSERR_BUFFERLOST && SUCCEEDED(buffer->Restore()))
        hr = buffer->Lock(offset, count, first, firstBytes, second, secondBytes, 0);
    return SUCCEEDED(hr);
}

// Writes bytes into the buffer at offset (both regions of the lock).
bool WriteBuffer(IDirectSoundBuffer* buffer, DWORD offset, const BYTE* bytes, DWORD count)
{
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    if (!LockRange(buffer, offset, count, &first, &firstBytes, &second, &secondBytes))
        return false;
    const DWORD a = std::min(firstBytes, count);
    std::memcpy(first, bytes, a);
    if (second != nullptr && a < count)
        std::memcpy(second, bytes + a, std::min(secondBytes, count - a));
    buffer->Unlock(first, firstBytes, second, secondBytes);
    return true;
}

} // namespace

void WaveStreamSetPath(const char* path)
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    State().path = path != nullptr ? path : "";
}

const char* WaveStreamGetPath()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().path.c_str();
}

void WaveStreamSetLoop(bool loop)
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    State().loop = loop;
}

int WaveStreamOpen(IDirectSound* directSound)
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    WaveStreamState& s = State();
    if (s.loaded)
        Release(s);
    s.stopRequested = false;
    s.dataEnded = false;
    s.bytesPlayed = 0;
    s.nextWrite = 0;
    s.silentSegments = 0;

    if (directSound == nullptr || RiffWaveOpen(s.path.c_str(), &s.file, &s.format, &s.riff) != RIFF_OK)
        return WAVESTREAM_ERR_OPEN;
    if (s.format->wFormatTag != WAVE_FORMAT_PCM) {
        Release(s);
        return WAVESTREAM_ERR_NOTPCM;
    }
    const int error = RiffWaveStartRead(s.file, &s.data, &s.riff);
    if (error != RIFF_OK) {
        Release(s);
        return error;
    }

    // About 1.2 seconds, a whole number of segments.
    s.bufferSize = s.format->nAvgBytesPerSec * 120 / 100;
    s.bufferSize -= s.bufferSize % kSegments;
    s.segmentSize = s.bufferSize / kSegments;

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = s.bufferSize;
    desc.lpwfxFormat = s.format;
    if (s.bufferSize == 0 || FAILED(directSound->CreateSoundBuffer(&desc, &s.buffer, nullptr)) ||
        s.buffer == nullptr) {
        s.buffer = nullptr;
        Release(s);
        return WAVESTREAM_ERR_BUFFER;
    }

    std::vector<BYTE> bytes(s.bufferSize);
    const DWORD got = ReadData(s, bytes.data(), s.bufferSize);
    if (s.dataEnded)
        s.silentSegments = std::max<DWORD>((got + s.segmentSize - 1) / s.segmentSize, 1);
    if (!WriteBuffer(s.buffer, 0, bytes.data(), s.bufferSize)) {
        Release(s);
        return WAVESTREAM_ERR_BUFFER;
    }
    s.loaded = true;
    return 0;
}

void WaveStreamPlay()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    WaveStreamState& s = State();
    if (!s.loaded)
        return;
    s.buffer->SetCurrentPosition(0);
    if (SUCCEEDED(s.buffer->Play(0, 0, DSBPLAY_LOOPING)))
        s.playing = true;
}

void WaveStreamStop()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    WaveStreamState& s = State();
    s.stopRequested = true;
    if (s.playing && s.buffer != nullptr)
        s.buffer->Stop();
    Release(s);
}

void TimeFunc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    if (g_inTimeFunc.exchange(true))
        return;
    struct Leave {
        ~Leave() { g_inTimeFunc = false; }
    } leave;

    std::lock_guard<std::recursive_mutex> guard(StateLock());
    WaveStreamState& s = State();
    if (!s.loaded || !s.playing || s.stopRequested || s.segmentSize == 0)
        return;
    DWORD playCursor = 0;
    DWORD writeCursor = 0;
    if (FAILED(s.buffer->GetCurrentPosition(&playCursor, &writeCursor)))
        return;
    // Still playing the segment that is to be refilled next.
    if (playCursor / s.segmentSize == s.nextWrite)
        return;

    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    if (!LockRange(s.buffer, s.nextWrite * s.segmentSize, s.segmentSize, &first, &firstBytes, &second,
                   &secondBytes)) {
        OutputDebugStringA("TimeFunc() could not lock DirectSoundBuffer");
        return;
    }
    s.bytesPlayed += s.segmentSize;

    std::vector<BYTE> bytes(s.segmentSize, SilenceByte(s));
    if (s.dataEnded) {
        if (s.silentSegments > 0)
            --s.silentSegments;
    } else {
        ReadData(s, bytes.data(), s.segmentSize);
        // The data ended in this segment: every segment of the ring still
        // holds data to play before the silence.
        if (s.dataEnded)
            s.silentSegments = kSegments;
    }
    const DWORD a = std::min(firstBytes, s.segmentSize);
    std::memcpy(first, bytes.data(), a);
    if (second != nullptr && a < s.segmentSize)
        std::memcpy(second, bytes.data() + a, std::min(secondBytes, s.segmentSize - a));
    s.buffer->Unlock(first, firstBytes, second, secondBytes);
    s.nextWrite = (s.nextWrite + 1) % kSegments;

    if (s.dataEnded && s.silentSegments == 0) {
        s.buffer->Stop();
        s.playing = false;
    }
}

IDirectSoundBuffer* WaveStreamGetBuffer()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().buffer;
}

DWORD WaveStreamGetBufferSize()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().bufferSize;
}

DWORD WaveStreamGetSegmentSize()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().segmentSize;
}

bool WaveStreamIsLoaded()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().loaded;
}

bool WaveStreamIsPlaying()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().playing;
}

bool WaveStreamIsDataEnded()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().dataEnded;
}

DWORD WaveStreamGetBytesPlayed()
{
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    return State().bytesPlayed;
}
