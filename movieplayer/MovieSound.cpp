// The movie's frame clock and sound: the create-timer, sound set-up,
// start-frame and sound records, the delta coding of compressed sound, and
// the synchronisation that keeps the pictures in step with the sound.
//
// Runs on the caller's thread only (see MoviePlayer.h); the sound device
// plays the buffer on its own and is only asked for its status and cursor.
#include "MovieInternal.h"

#include "mmsystem/MMSystem.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace movieplayer {

namespace {

// Entries 0 to 127 of the delta table; the upper half mirrors it.
constexpr int16_t kDeltaLow[128] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47, 51, 56, 61,
    66, 72, 79, 86, 94, 102, 112, 122, 133, 145, 158, 173, 189, 206, 225, 245,
    267, 292, 318, 348, 379, 414, 452, 493, 538, 587, 640, 699, 763, 832, 908, 991,
    1081, 1180, 1288, 1405, 1534, 1673, 1826, 1993, 2175, 2373, 2590, 2826, 3084, 3365, 3672, 4008,
    4373, 4772, 5208, 5683, 6202, 6767, 7385, 8059, 8794, 9597, 10472, 11428, 12471, 13609, 14851, 16206,
    17685, 19298, 21060, 22981, 25078, 27367, 29864, 32589, -29973, -26728, -23186, -19322, -15105, -10503, -5481, -1,
};

struct DeltaTable {
    int16_t entries[256];
    constexpr DeltaTable() : entries{}
    {
        for (int k = 0; k < 128; ++k)
            entries[k] = kDeltaLow[k];
        entries[128] = 1;
        for (int k = 1; k < 128; ++k)
            entries[256 - k] = static_cast<int16_t>(static_cast<uint16_t>(-static_cast<int32_t>(kDeltaLow[k])));
    }
};
constexpr DeltaTable kDelta;

// v mod size, for any sign.
uint32_t Wrap(int64_t v, uint32_t size)
{
    const int64_t m = v % static_cast<int64_t>(size);
    return static_cast<uint32_t>(m < 0 ? m + size : m);
}

// Whether v lies in the circular span from a up to (not including) b.
bool InSpan(int64_t v, int64_t a, int64_t b, uint32_t size)
{
    return Wrap(v - a, size) < Wrap(b - a, size);
}

// The longest frame period a timer record may set, in microseconds.
constexpr int64_t kMaxFramePeriod = 1000000;

} // namespace

int16_t SoundDelta(uint8_t code) { return kDelta.entries[code]; }

int64_t NowMicroseconds()
{
    // A reading below the one before means the 32-bit clock wrapped (about
    // every 49.7 days): the high part counts the wraps, so that a frame
    // wait never meets a clock that starts again from 0.
    static std::mutex lock;
    static uint32_t last = 0;
    static int64_t high = 0;
    std::lock_guard<std::mutex> guard(lock);
    const uint32_t ms = timeGetTime();
    if (ms < last)
        high += int64_t(1) << 32;
    last = ms;
    return (high + ms) * 1000;
}

void Idle(MoviePlayerState& st)
{
    if (st.idle != nullptr)
        st.idle();
    else
        std::this_thread::yield();
}

int64_t WaitForFrame(MoviePlayerState& st, int64_t extra, bool advance)
{
    if (!st.timerRunning)
        return 0;
    int64_t lateBy = NowMicroseconds() + st.dueOffset - extra;
    if (lateBy < 0) {
        while (NowMicroseconds() + st.dueOffset - extra < 0)
            Idle(st);
        lateBy = 0;
    }
    if (advance)
        st.dueOffset += st.framePeriod;
    return lateBy;
}

int CreateTimerRecord(MoviePlayerState& st, const uint8_t* data, uint32_t length)
{
    if (length < 6)
        return MOVIE_ERR_INVALID;
    const int64_t rate = platform::ReadLE32(data);
    const int64_t subdivision = platform::ReadLE16(data + 4);
    const int64_t period = -(rate * subdivision + subdivision / 2);
    // A frame period above a second is a damaged record: the frame wait
    // would outlast any movie.
    if (period < -kMaxFramePeriod)
        return MOVIE_ERR_INVALID;
    if (st.timerRunning && st.framePeriod == period)
        return 0;
    WaitForFrame(st, 0, false);
    st.framePeriod = period;
    st.dueOffset = period - NowMicroseconds();
    st.timerRunning = true;
    return 0;
}

void ReleaseSound(MoviePlayerState& st)
{
    if (st.soundBuffer != nullptr) {
        st.soundBuffer->Stop();
        st.soundBuffer->Release();
        st.soundBuffer = nullptr;
    }
    st.soundSize = 0;
}

int SoundSetupRecord(MoviePlayerState& st, int version, const uint8_t* data, uint32_t length)
{
    const uint32_t needed = version == 0 ? 8 : 10;
    if (length < needed)
        return MOVIE_ERR_INVALID;
    if (st.sound == nullptr)
        return 0;
    WaitForFrame(st, 0, false);
    ReleaseSound(st);

    const uint16_t flags = platform::ReadLE16(data + 2);
    const uint32_t rate = platform::ReadLE16(data + 4);
    const uint32_t bufferLength = version == 0 ? platform::ReadLE16(data + 6) : platform::ReadLE32(data + 6);
    st.stereo = (flags & 1) != 0;
    st.sixteenBit = (flags & 2) != 0;
    st.compressed = version >= 1 && (flags & 4) != 0;

    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = st.stereo ? 2 : 1;
    format.wBitsPerSample = st.sixteenBit ? 16 : 8;
    format.nSamplesPerSec = rate;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    format.cbSize = 0;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = static_cast<DWORD>((static_cast<uint64_t>(bufferLength) + bufferLength / 2) & ~uint64_t{3});
    desc.lpwfxFormat = &format;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    if (st.sound->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK || buffer == nullptr)
        return MOVIE_ERR_SOUND;
    st.soundBuffer = buffer;
    buffer->SetVolume(st.volume);
    buffer->SetPan(st.pan);
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    st.soundSize = buffer->GetCaps(&caps) == DS_OK ? caps.dwBufferBytes : desc.dwBufferBytes;
    st.writeOffset = 0;
    st.ringRead = 0;
    st.ringWrite = 0;
    std::memset(st.ring, 0, sizeof(st.ring)); // no entry of an earlier buffer is read
    st.lastLength = 0;
    return 0;
}

void DecodeCompressed(SoundDecoder& dec, uint8_t* out, uint32_t n)
{
    uint32_t i = 0;
    if (dec.hasPending && n > 0) {
        out[i++] = dec.pending;
        dec.hasPending = false;
    }
    while (i < n) {
        const int channel = static_cast<int>(dec.sampleIndex % static_cast<uint32_t>(dec.channels));
        uint16_t sample = 0;
        if (dec.sampleIndex < static_cast<uint32_t>(dec.channels)) {
            sample = platform::ReadLE16(dec.in + dec.inPos);
            dec.inPos += 2;
        } else {
            const uint8_t code = dec.in[dec.inPos++];
            sample = static_cast<uint16_t>(static_cast<uint16_t>(dec.current[channel]) + static_cast<uint16_t>(kDelta.entries[code]));
        }
        dec.current[channel] = static_cast<int16_t>(sample);
        ++dec.sampleIndex;
        out[i++] = static_cast<uint8_t>(sample & 0xFF);
        if (i < n) {
            out[i++] = static_cast<uint8_t>(sample >> 8);
        } else {
            dec.pending = static_cast<uint8_t>(sample >> 8);
            dec.hasPending = true;
        }
    }
}

namespace {

// The data bytes a record of decoded length n needs after its 6-byte head.
uint64_t SoundBytesNeeded(const MoviePlayerState& st, int type, uint32_t n)
{
    if (type == 9)
        return 0;
    if (!st.compressed)
        return n;
    const uint64_t samples = (n + 1) / 2;
    const uint64_t raw = std::min<uint64_t>(samples, st.stereo ? 2 : 1);
    return 2 * raw + (samples - raw);
}

} // namespace

void SoundDataRecord(MoviePlayerState& st, int type, const uint8_t* data, uint32_t length)
{
    if (length < 6)
        return;
    if ((platform::ReadLE16(data + 2) & st.trackMask) == 0)
        return;
    if (st.soundBuffer == nullptr)
        return;
    const uint32_t n = platform::ReadLE16(data + 4);
    st.lastLength = n;
    if ((st.ringWrite + 1) % MoviePlayerState::kRingSize == st.ringRead)
        return;
    // A record shorter than its decoded length, or longer than the buffer,
    // is dropped rather than read past its end.
    if (n == 0 || n > st.soundSize || SoundBytesNeeded(st, type, n) > length - 6)
        return;

    void* region1 = nullptr;
    void* region2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    if (st.soundBuffer->Lock(st.writeOffset, n, &region1, &bytes1, &region2, &bytes2, 0) != DS_OK)
        return;
    const uint32_t before = st.writeOffset;
    const uint8_t* in = data + 6;
    if (type == 9) {
        const int fill = st.sixteenBit ? 0 : 0x80;
        std::memset(region1, fill, bytes1);
        if (region2 != nullptr)
            std::memset(region2, fill, bytes2);
    } else if (!st.compressed) {
        std::memcpy(region1, in, bytes1);
        if (region2 != nullptr)
            std::memcpy(region2, in + bytes1, bytes2);
    } else {
        SoundDecoder dec;
        dec.in = in;
        dec.inLength = length - 6;
        dec.channels = st.stereo ? 2 : 1;
        DecodeCompressed(dec, static_cast<uint8_t*>(region1), bytes1);
        if (region2 != nullptr)
            DecodeCompressed(dec, static_cast<uint8_t*>(region2), bytes2);
    }
    st.writeOffset += bytes1;
    if (region2 != nullptr && bytes2 > 0)
        st.writeOffset = bytes2;
    if (st.writeOffset >= st.soundSize)
        st.writeOffset = 0;
    st.soundBuffer->Unlock(region1, bytes1, region2, bytes2);
    st.ring[st.ringWrite] = before;
    st.ringWrite = (st.ringWrite + 1) % MoviePlayerState::kRingSize;
}

void StartFrameRecord(MoviePlayerState& st)
{
    // The frame clock: a quarter period after the frame is due.
    const int64_t period = -st.framePeriod;
    const int64_t lateBy = WaitForFrame(st, period / 4, true);
    st.late = st.timerRunning && lateBy > period / 2 && !st.justDropped;
    st.justDropped = false;

    LPDIRECTSOUNDBUFFER buffer = st.soundBuffer;
    if (buffer == nullptr || st.soundSize == 0)
        return;
    const uint32_t size = st.soundSize;
    DWORD status = 0;
    DWORD play = 0;
    DWORD write = 0;
    if (buffer->GetStatus(&status) != DS_OK || buffer->GetCurrentPosition(&play, &write) != DS_OK)
        return;
    const int64_t w = st.writeOffset;
    const int64_t e = st.ring[st.ringRead];
    const int64_t last = st.lastLength;

    // Wait while this frame's sound is still ahead of the play cursor.
    bool waited = false;
    while ((status & DSBSTATUS_PLAYING) != 0 && InSpan(e - last, play, w, size)) {
        waited = true;
        Idle(st);
        if (buffer->GetStatus(&status) != DS_OK || buffer->GetCurrentPosition(&play, &write) != DS_OK)
            return;
    }
    if (waited)
        st.dueOffset = st.framePeriod + st.framePeriod / 4 - NowMicroseconds();

    if ((status & DSBSTATUS_PLAYING) != 0) {
        const int64_t unplayed = Wrap(w - play, size);
        const int64_t margin = std::min<int64_t>(size - unplayed - 1, size / 2);
        if (!InSpan(e + last, static_cast<int64_t>(play) - margin, w, size))
            buffer->Stop(); // it has run out of data
    } else if (InSpan(e, play, w, size)) {
        buffer->SetCurrentPosition(Wrap(e, size));
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        st.dueOffset = st.framePeriod - NowMicroseconds();
    }
    if (st.ringRead != st.ringWrite)
        st.ringRead = (st.ringRead + 1) % MoviePlayerState::kRingSize;
}

} // namespace movieplayer
