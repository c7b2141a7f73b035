// IDS symbol lists (resource type 1008): the parse with its index and the
// lookups by id and by name, the list demanding its text resource through the
// resource manager.
#include "FuzzResources.h"

#include "script/CCompiledScript.h"

#include "fixtures/TextResourceWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WriteResource(CIdsSymbolList::RESOURCE_TYPE, fuzz::Bytes(data, size));
    fuzz::RunInput([] {
        CIdsSymbolList list;
        list.Load(CResourceName("FUZZ"), TRUE);
        for (int32_t id : {-1, 0, 1, 5, 0x4000})
            list.FindById(id);
        list.FindByName("Name", FALSE);
        list.FindByName("Name", TRUE);
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back("IDS V1.0\r\n0x4000 Name(O:Object*)\r\n  012   Octal\r\n-3 Minus\r\n\r\n7\r\n5 Last");
    seeds.push_back("1 One\n2 Two\n3 Three\n");
    seeds.push_back(fixtures::ScrambledText("0 ZERO\r\n1 ONE\r\n"));
}
