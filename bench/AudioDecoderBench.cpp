// Decoding 10 seconds of 22050 Hz stereo compressed audio (441000 values) at
// 0, 5 and 7 levels, from memory, read in 16 KB pieces as the music streamer
// does.
#include "AudioDecoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Least-significant-bit-first packing, as the stream is read.
class Bits {
public:
    void Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_partial |= ((value >> i) & 1u) << m_used;
            if (++m_used == 8) {
                m_bytes.push_back(static_cast<char>(m_partial));
                m_partial = 0;
                m_used = 0;
            }
        }
    }
    std::string Bytes() const { return m_used ? m_bytes + static_cast<char>(m_partial) : m_bytes; }

private:
    std::string m_bytes;
    uint32_t m_partial = 0;
    int m_used = 0;
};

// A stream of random music-like blocks: a mix of silent columns, the small
// zero-run and grouped codes, and plain 7- and 9-bit columns.
std::string MakeStream(int levels)
{
    const int columns = 1 << levels;
    const int rows = std::max(1, 2048 / columns);
    const uint32_t total = 441000;
    const uint32_t blockSize = static_cast<uint32_t>(columns * rows);
    const uint32_t blocks = (total + blockSize - 1) / blockSize;

    Bits b;
    b.Put(0x032897, 24);
    b.Put(1, 8);
    b.Put(total & 0xFFFF, 16);
    b.Put(total >> 16, 16);
    b.Put(2, 16);
    b.Put(22050, 16);
    b.Put(static_cast<uint32_t>(levels), 4);
    b.Put(static_cast<uint32_t>(rows), 12);

    std::mt19937 rng(1234);
    for (uint32_t k = 0; k < blocks; ++k) {
        b.Put(9, 4);
        b.Put(static_cast<uint32_t>(20 + k % 50), 16);
        for (int c = 0; c < columns; ++c) {
            const int kind = static_cast<int>(rng() % 6);
            switch (kind) {
            case 0:
                b.Put(0, 5);
                break;
            case 1: // method 17: zero pairs and +-1
                b.Put(17, 5);
                for (int r = 0; r < rows;) {
                    const uint32_t x = rng() % 4;
                    if (x == 0) {
                        b.Put(0, 1);
                        r += 2;
                    } else {
                        b.Put(3u | (x & 1u) << 2, 3);
                        ++r;
                    }
                }
                break;
            case 2: // method 22: three values in 7 bits
                b.Put(22, 5);
                for (int r = 0; r < rows; r += 3)
                    b.Put(rng() % 125, 7);
                break;
            case 3: // method 29: two values in 7 bits
                b.Put(29, 5);
                for (int r = 0; r < rows; r += 2)
                    b.Put(rng() % 121, 7);
                break;
            case 4:
                b.Put(7, 5);
                for (int r = 0; r < rows; ++r)
                    b.Put(rng() & 0x7F, 7);
                break;
            default:
                b.Put(9, 5);
                for (int r = 0; r < rows; ++r)
                    b.Put(rng() & 0x1FF, 9);
                break;
            }
        }
    }
    return b.Bytes();
}

struct Memory {
    const std::string* data;
    size_t pos;
};

int ReadMemory(void* user, void* buffer, int bytes)
{
    auto* m = static_cast<Memory*>(user);
    const size_t n = std::min(static_cast<size_t>(bytes), m->data->size() - m->pos);
    std::memcpy(buffer, m->data->data() + m->pos, n);
    m->pos += n;
    return static_cast<int>(n);
}

void DecodeTenSecondsOfStereo(benchmark::State& state)
{
    const std::string stream = MakeStream(static_cast<int>(state.range(0)));
    std::vector<char> out(16384);
    int64_t bytes = 0;
    for (auto _ : state) {
        Memory m{&stream, 0};
        AudioDecoder* d = AudioDecoderOpen(ReadMemory, &m, nullptr, nullptr, nullptr);
        if (!d) {
            state.SkipWithError("open failed");
            return;
        }
        int got;
        while ((got = AudioDecoderRead(d, out.data(), static_cast<int>(out.size()))) > 0)
            bytes += got;
        benchmark::DoNotOptimize(out.data());
        AudioDecoderClose(d);
    }
    state.SetBytesProcessed(bytes);
}

BENCHMARK(DecodeTenSecondsOfStereo)->Arg(0)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

} // namespace
