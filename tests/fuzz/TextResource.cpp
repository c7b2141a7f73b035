// Text resources (compiled scripts, type 1007, read as text): the fetch of a
// plain or scrambled text demanded through the resource manager.
#include "FuzzResources.h"

#include "fixtures/TextResourceWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CTextResource>(1007, fuzz::Bytes(data, size), [](CTextResource& text) {
        // The fetch demands; the bench drops the demand afterwards.
        if (text.Fetch())
            text.GetText().GetLength();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(fixtures::PlainText("SC\nCR\nCO\nTR\n16400 0 0 0 0 \"\" \"\" OB\n"));
    seeds.push_back(fixtures::ScrambledText("a scrambled script text"));
}
