// The game's resource types checked by signature only (creatures, areas,
// dialogues, saved games, stores, world maps, characters: one reader): a file
// demanded through the resource manager. The first byte picks the type; the
// rest is the file.
#include "FuzzResources.h"

#include "app/KvResTypes.h"

#include "fixtures/GameFormatWriter.h"

namespace {

template <class TResource>
void Demand(uint16_t nType, const std::string& file)
{
    fuzz::ResourceBench::Get().WithResource<TResource>(nType, file, [](TResource& res) {
        if (res.Demand() != nullptr)
            res.IsParsed();
        res.Release();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string file = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 7) {
    case 0: Demand<CCreResource>(1009, file); break;
    case 1: Demand<CAreResource>(1010, file); break;
    case 2: Demand<CDlgResource>(1011, file); break;
    case 3: Demand<CGamResource>(1013, file); break;
    case 4: Demand<CStoResource>(1014, file); break;
    case 5: Demand<CWmpResource>(1015, file); break;
    default: Demand<CChrResource>(1016, file); break;
    }
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    const char* signatures[][2] = {{"CRE ", "V1.2"}, {"AREA", "V1.0"}, {"DLG ", "V1.0"}, {"GAME", "V1.1"},
                                   {"STOR", "V1.1"}, {"WMAP", "V1.0"}, {"CHR ", "V1.0"}};
    for (char k = 0; k < 7; ++k)
        seeds.push_back(std::string(1, k) + fixtures::SignedGameFile(signatures[int(k)][0], signatures[int(k)][1], "body"));
}
