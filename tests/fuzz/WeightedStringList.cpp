// The weighted string list (type 2051): the load with its count cut to the
// data, and a draw over what was read.
#include "FuzzResources.h"

#include "app/KvResTypes.h"
#include "game/CWeightedStringList.h"

#include "fixtures/WeightedStringListWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CSrcResource>(
        CWeightedStringList::ResourceType, fuzz::Bytes(data, size), [](CSrcResource&) {
            CWeightedStringList list;
            list.Load(CResourceName("FUZZ"));
            list.PickRandom();
            list.GetStrRefForDraw(list.GetTotalWeight());
        });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::WeightedStringListWriter;
    seeds.push_back(WeightedStringListWriter().Add(100, 1).Add(200, 1).Bytes());
    seeds.push_back(WeightedStringListWriter().Add(7, -5).SetCount(5).Bytes());
    seeds.push_back(WeightedStringListWriter().Add(1, 0x7FFFFFFF).Add(2, 0x7FFFFFFF).Bytes());
}
