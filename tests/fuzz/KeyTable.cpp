// Key files: the program's key-table load of a key file opened through the
// platform's file layer, then lookups and the resource objects of what it
// indexes.
#include "FuzzResources.h"

#include "fixtures/KeyFileWriter.h"

// Writes the whole input, without a selector byte, as a key file and loads it; a refused load ends
// the input there. After a load it makes two fixed lookups, queries up to four archives, then
// walks the table's entries and requests and releases the object of each valid one it counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    bench.Folder().WriteFile("Fuzz.key", fuzz::Bytes(data, size));
    fuzz::RunInput([&] {
        CDimm& dimm = bench.Dimm();
        if (!dimm.LoadKeyTable(".\\Fuzz.key"))
            return;
        dimm.GetResourceLocator(CResourceName("FUZZ"), 1);
        dimm.GetResourceLocator(CResourceName("A"), 1000);
        for (uint32_t k = 0; k < dimm.m_archiveCount && k < 4; ++k) {
            CString name;
            dimm.GetArchiveName(k, name);
            dimm.GetArchiveSize(k);
            dimm.GetArchiveFlags(k);
        }
        // The first few entries and their objects.
        int found = 0;
        // Two limits: n bounds the slots looked at, found the valid names. Slots without a valid
        // name use up only n, while a valid name counts even if no object comes back for it.
        for (uint32_t n = 0; found < 4 && n < 4096; ++n) {
            CResourceName name;
            uint16_t type = 0;
            if (!dimm.m_keyTable.GetEntryAt(n, name, type))
                break;
            if (!name.IsValid())
                continue;
            ++found;
            if (CResource* pResource = dimm.GetResourceObject(name, type))
                dimm.ReleaseResourceObject(pResource);
        }
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::KeyFileWriter;
    // Holds both pairs the fixed lookups ask for, FUZZ of type 1 and A of type 1000.
    seeds.push_back(KeyFileWriter()
                        .AddArchive("data\\a.bif", 1000)
                        .AddArchive("data\\b.bif", 20, KeyFileWriter::OnDisc(1))
                        .AddResource("A", 1000, KeyFileWriter::ArchiveLocator(0, 1))
                        .AddResource("TILES", 1003, KeyFileWriter::ArchiveLocator(1, 0, 1))
                        .AddResource("FUZZ", 1, KeyFileWriter::FolderLocator(0))
                        .Bytes());
    seeds.push_back(KeyFileWriter().AddResource("LOOSE", 1012, KeyFileWriter::FolderLocator(0)).Bytes());
}
