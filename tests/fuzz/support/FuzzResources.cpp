#include "FuzzResources.h"

#include "fixtures/KeyFileWriter.h"

namespace fuzz {

namespace {

// Every type with a file extension (the movie has none).
constexpr uint16_t kTypes[] = {1,    4,    1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010,
                               1011, 1012, 1013, 1014, 1015, 1016, 1017, 2050, 2051};

} // namespace

ResourceBench& ResourceBench::Get()
{
    static ResourceBench bench;
    return bench;
}

ResourceBench::ResourceBench()
{
    // The loose files must be there when the key table is read: its scan of
    // the override folder registers them.
    for (uint16_t type : kTypes)
        WriteResource(type, "");
    m_folder.WriteFile("Dravek.key",
                       fixtures::KeyFileWriter().AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0)).Bytes());
    Dimm().AddIndexedFolder(".\\override\\", FALSE);
    Dimm().LoadKeyTable(".\\Dravek.key");
    Dimm().SetMemoryBudget(100000000);
}

void ResourceBench::WriteResource(uint16_t nType, const std::string& bytes)
{
    CString extension;
    m_app.GetResourceExtension(nType, extension);
    m_folder.WriteFile("override/FUZZ." + std::string(static_cast<LPCSTR>(extension)), bytes);
}

CResource* ResourceBench::GetResource(uint16_t nType)
{
    return Dimm().GetResourceObject(CResourceName("FUZZ"), nType);
}

void ResourceBench::Discard(CResource* pResource)
{
    while (pResource->GetDemandCount() > 0)
        Dimm().Release(pResource);
    Dimm().Unload(pResource, TRUE, FALSE);
    Dimm().ReleaseResourceObject(pResource);
}

} // namespace fuzz
