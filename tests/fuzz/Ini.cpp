// INI texts (resource type 2050): the game's INI reader over its resource,
// demanded through the resource manager, and its lookups.
#include "FuzzResources.h"

#include "app/CIniFile.h"

#include "fixtures/IniWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WriteResource(2050, fuzz::Bytes(data, size));
    fuzz::RunInput([] {
        CIniFile ini;
        ini.LoadFromResource("FUZZ");
        ini.FindSection("spawn");
        ini.GetValue("spawn", "count");
        ini.SetValue("spawn", "count", "3");
        ini.FindEntry("spawn", "count");
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(fixtures::IniWriter()
                        .Section("spawn")
                        .Set("count", 2)
                        .Set("name", "first")
                        .Comment("a comment")
                        .Section("other")
                        .Set("x", "y")
                        .Text());
    seeds.push_back("key=without section\n[open\n=empty key\n");
}
