// The compressed audio decoder: a stream opened over the input through the
// read callback, read in pieces until its values are used up (at most 1 MiB
// of samples).
#include "FuzzSupport.h"

#include "AudioDecoder.h"

#include "fixtures/MusicSectionWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The read position over the borrowed input. It starts at 0 and moves only in ReadSource, which
// never takes it past size, so size - pos cannot wrap.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadSource(void* user, void* buffer, int bytes)
{
    auto* s = static_cast<Source*>(user);
    // A request larger than the remainder is cut to it: with 10 bytes left, a request for 64
    // copies 10, and the next one returns 0.
    const size_t n = std::min(static_cast<size_t>(bytes), s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Source source{data, size, 0};
    int channels = 0, rate = 0;
    uint32_t total = 0;
    AudioDecoder* d = AudioDecoderOpen(ReadSource, &source, &channels, &rate, &total);
    if (d == nullptr)
        return 0;
    std::vector<uint8_t> out(4096);
    size_t produced = 0;
    // Piece sizes run 2, 8, 26, 80, 242, 728, 2186, 2466 and so on. The remainder keeps them even
    // and at most 4094, so a request always fits the 4096-byte buffer.
    for (int piece = 2; produced < (1u << 20); piece = piece * 3 % 4094 + 2) {
        const int got = AudioDecoderRead(d, out.data(), piece);
        if (got <= 0)
            break;
        produced += static_cast<size_t>(got);
    }
    AudioDecoderClose(d);
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    std::vector<int16_t> samples(600);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i * 733) & 0x7FFF);
    seeds.push_back(fixtures::CompressedPcm(samples, 2, 22050, 64));
    seeds.push_back(fixtures::CompressedPcm(samples, 1, 11025, 7));
}
