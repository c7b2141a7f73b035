// Decoder of the program's compressed audio streams into 16-bit signed PCM.
//
// A stream begins with a 14-byte header (signature 0x97 0x28 0x03, version 1,
// the number of 16-bit values it decodes to, channels, sample rate, levels and
// rows) followed by blocks of R rows by 2^levels columns, each column coded by
// its own unpacking method as multiples of the block's step and rebuilt by an
// integer synthesis filter of `levels` stages.
//
// The decoder reads its input only through the caller's read callback, so one
// decoder serves sounds held in memory and music read from files alike.
//
// Threads: a decoder takes no lock and is used by one thread at a time. Every
// decoder keeps its own value table, so decoders on different threads (sound
// resources on the resource thread, music on the tick) never disturb each
// other; the digit tables of the grouped codes are shared, built once on first
// use and only read afterwards.
#pragma once

#include <cstdint>

// Supplies up to `bytes` bytes of input into `buffer`; returns the number of
// bytes delivered, 0 (or less) at the end of the input.
typedef int (*AudioReadCallback)(void* user, void* buffer, int bytes);

// The state of one open stream; opaque to callers.
struct AudioDecoder;

// Reads and checks the header and allocates the decoder. On success reports
// the header's channel count, sample rate and total number of 16-bit values
// (any output pointer may be null). On failure (wrong signature or version,
// a header with no rows but values to decode, a failed allocation) every
// output is set to 0 and the result is null.
AudioDecoder* AudioDecoderOpen(AudioReadCallback read, void* user, int* channels, int* sampleRate,
                               uint32_t* totalValues);

// Writes 16-bit samples (two bytes each, little-endian) into `buffer` up to
// `bytes` bytes (an odd count is taken down to even), decoding blocks as
// needed. Returns the bytes written: fewer than asked only when the stream's
// values are used up or a block has an invalid method (the next call goes on
// with the block after it); 0 after the end.
int AudioDecoderRead(AudioDecoder* decoder, void* buffer, int bytes);

// Frees the decoder and everything it allocated. Null is allowed.
void AudioDecoderClose(AudioDecoder* decoder);
