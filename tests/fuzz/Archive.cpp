// Archive files: resources of an archive that the key table indexes,
// demanded through the resource manager (the archive opened, its tables read
// and the entries read through the platform's file layer), plain files and
// the tiles of a tile set.
#include "FuzzResources.h"

#include "frame/DkDriveAlias.h"

#include "fixtures/ArchiveWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"

namespace {

struct Indexed {
    const char* name;
    uint16_t type;
    uint32_t file;
    uint32_t tileSet;
};

// What the key table says the archive holds.
constexpr Indexed kIndexed[] = {
    {"FILE0", 1, 0, 0}, {"FILE1", 1000, 1, 0}, {"FILE2", 4, 2, 0}, {"TILES", 1003, 0, 1}, {"TILES2", 1003, 1, 2}};

// Makes "hd0:" the folder "hd" of the bench's folder and loads a key table
// that indexes "data\fuzz.bif" there.
void IndexArchive(fuzz::ResourceBench& bench)
{
    const std::string definition = "hd0:=" + fixtures::WindowsPathOf(bench.Folder() / "hd") + "\\";
    bench.App().m_driveAliasList.Add(new CDriveAlias(definition.c_str()));
    fixtures::KeyFileWriter key;
    key.AddArchive("data\\fuzz.bif", 0);
    for (const Indexed& r : kIndexed)
        key.AddResource(r.name, r.type, fixtures::KeyFileWriter::ArchiveLocator(0, r.file, r.tileSet));
    bench.Folder().WriteFile("Archive.key", key.Bytes());
    bench.Dimm().LoadKeyTable(".\\Archive.key");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    static const bool indexed = (IndexArchive(bench), true);
    (void)indexed;
    bench.Folder().WriteFile("hd/data/fuzz.bif", fuzz::Bytes(data, size));
    for (const Indexed& r : kIndexed) {
        CResource* pResource = bench.Dimm().GetResourceObject(CResourceName(r.name), r.type);
        if (pResource == nullptr)
            continue;
        fuzz::RunInput([&] { bench.Dimm().Demand(pResource); });
        bench.Discard(pResource);
    }
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    seeds.push_back(fixtures::ArchiveWriter()
                        .AddFile(std::string(60, 'a'), 1)
                        .AddFile("", 1000)
                        .AddFile("1234567", 4)
                        .AddPatternTileSet(64, 3)
                        .AddPatternTileSet(16, 1)
                        .Bytes());
    seeds.push_back(fixtures::ArchiveWriter().AddFile("only", 1).Bytes());
}
