// Sound resources (type 4): the parse of a compressed sound or a RIFF wave
// demanded through the resource manager, and the copy of its samples into
// two buffer regions, as a sound buffer takes them.
#include "FuzzResources.h"

#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SoundResourceWriter.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CWavResource>(4, fuzz::Bytes(data, size), [](CWavResource& wav) {
        if (wav.Demand() == nullptr)
            return;
        // At most 64 KiB of samples, split in two regions as a wrapped lock.
        const int32_t n = static_cast<int32_t>(std::min<DWORD>(wav.GetSize(), 65536));
        std::vector<uint8_t> first(static_cast<size_t>(n / 2) + 1), second(static_cast<size_t>(n - n / 2) + 1);
        wav.GetFormat();
        wav.CopyData(first.data(), n / 2, second.data(), n - n / 2);
        wav.Release();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    std::vector<int16_t> samples(300);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 97);
    const std::string stream = fixtures::CompressedPcm(samples, 1, 22050, 64);
    fixtures::CompressedSoundHeader header;
    header.decodedSize = static_cast<uint32_t>(samples.size() * 2);
    seeds.push_back(fixtures::CompressedSound(header, stream));
    seeds.push_back(fixtures::RiffWaveWriter()
                        .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                        .AddChunk("data", fixtures::PcmBytes(samples))
                        .Bytes());
}
