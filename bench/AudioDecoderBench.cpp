// Decoding 10 seconds of 22050 Hz stereo compressed audio (441000 values) at
// 0, 5 and 7 levels, from memory, read in 16 KB pieces as the music streamer
// does.
#include "AudioDecoder.h"
#include "fixtures/AudioWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A stream of random music-like blocks: a mix of silent columns, the small
// zero-run and grouped codes, and plain 7- and 9-bit columns. The random
// draws are the codes as they go into the stream; each column hands the
// values they stand for to the writer (which pads a group cut short by the
// column's end with its lowest digit).
std::string MakeStream(int levels)
{
    const int columns = 1 << levels;
    const int rows = std::max(1, 2048 / columns);
    const uint32_t total = 441000;
    const uint32_t blockSize = static_cast<uint32_t>(columns * rows);
    const uint32_t blocks = (total + blockSize - 1) / blockSize;

    fixtures::AudioStreamHeader header;
    header.valueCount = total;
    header.channels = 2;
    header.sampleRate = 22050;
    header.levels = levels;
    header.rows = rows;
    fixtures::AudioWriter w(header);

    std::mt19937 rng(1234);
    std::vector<int> values;
    // The digits of a grouped code, offset back to values, up to the
    // column's last row.
    auto group = [&](uint32_t code, int base, int offset, int count) {
        for (int k = 0; k < count && static_cast<int>(values.size()) < rows; ++k, code /= static_cast<uint32_t>(base))
            values.push_back(static_cast<int>(code % static_cast<uint32_t>(base)) - offset);
    };
    for (uint32_t k = 0; k < blocks; ++k) {
        w.BeginBlock(9, static_cast<int16_t>(20 + k % 50));
        for (int c = 0; c < columns; ++c) {
            values.clear();
            int method = 0;
            switch (rng() % 6) {
            case 0:
                break;
            case 1: // method 17: zero pairs and +-1
                method = 17;
                while (static_cast<int>(values.size()) < rows) {
                    const uint32_t x = rng() % 4;
                    if (x == 0) {
                        values.push_back(0);
                        if (static_cast<int>(values.size()) < rows)
                            values.push_back(0);
                    } else {
                        values.push_back((x & 1u) ? 1 : -1);
                    }
                }
                break;
            case 2: // method 22: three values in 7 bits
                method = 22;
                for (int r = 0; r < rows; r += 3)
                    group(rng() % 125, 5, 2, 3);
                break;
            case 3: // method 29: two values in 7 bits
                method = 29;
                for (int r = 0; r < rows; r += 2)
                    group(rng() % 121, 11, 5, 2);
                break;
            case 4:
                method = 7;
                for (int r = 0; r < rows; ++r)
                    values.push_back(static_cast<int>(rng() & 0x7F) - 64);
                break;
            default:
                method = 9;
                for (int r = 0; r < rows; ++r)
                    values.push_back(static_cast<int>(rng() & 0x1FF) - 256);
                break;
            }
            w.Column(method, values);
        }
    }
    return w.Ok() ? w.Bytes() : std::string();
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

// The first 300 values of a stream that declares far more values than it
// holds, in blocks of 2^levels columns by 4,095 rows, its input all zero bits
// after the header: a sound resource reads that much and stops, and pays only
// for the rows it reads out, not for the whole block's filter.
void FirstValuesOfAHugeBlock(benchmark::State& state)
{
    fixtures::AudioStreamHeader header;
    header.valueCount = 0x40000000;
    header.levels = static_cast<int>(state.range(0));
    header.rows = 4095;
    fixtures::AudioWriter w(header);
    const std::string stream = w.Bytes();
    std::vector<char> out(600);
    for (auto _ : state) {
        Memory m{&stream, 0};
        AudioDecoder* d = AudioDecoderOpen(ReadMemory, &m, nullptr, nullptr, nullptr);
        if (!d) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(AudioDecoderRead(d, out.data(), static_cast<int>(out.size())));
        AudioDecoderClose(d);
    }
}

BENCHMARK(FirstValuesOfAHugeBlock)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);

} // namespace
